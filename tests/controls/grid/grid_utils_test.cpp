#include <gtest/gtest.h>

#include <random>

#include "controls/grid/grid_utils.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/format_settings.h"
#include "tests/decimal_comma_locale.h"
#include "tests/heap_count.h"  // this program's operator new counts the heap

namespace {

TEST(GridFilterMatch, ComparisonsPatternsAndCombiners) {
  EXPECT_TRUE(MatchFilter(">10 & <20", "15"));
  EXPECT_FALSE(MatchFilter(">10 & <20", "25"));
  // Numbers compare as the amounts they read as, not as their bytes.
  EXPECT_TRUE(MatchFilter(">100", "$150"));
  EXPECT_TRUE(MatchFilter(">100", "1,500"));
  EXPECT_TRUE(MatchFilter("<1,000", "999"));
  EXPECT_TRUE(MatchFilter("a*;b*", "bob"));
  EXPECT_FALSE(MatchFilter("!a*", "apple"));
  EXPECT_TRUE(MatchFilter("!a*", "pear"));
  EXPECT_TRUE(MatchFilter("a?c", "abc"));
  EXPECT_FALSE(MatchFilter("a*a", "a"));
  EXPECT_TRUE(MatchFilter("*", ""));
  EXPECT_FALSE(MatchFilter("", "x"));
  EXPECT_TRUE(MatchFilter(">=5", "5"));
  EXPECT_FALSE(MatchFilter(">5", "5"));
  // Strictly left to right: (false & true) ; true.
  EXPECT_TRUE(MatchFilter("x & y* ; z", "z"));
}

TEST(GridFilterMatch, OperandsCompareAsNumbersDatesOrBytes) {
  EXPECT_TRUE(MatchCondition(">5", "abc"));   // bytes: "a" > "5"
  EXPECT_TRUE(MatchCondition(">9", "10"));    // numbers, not bytes
  EXPECT_FALSE(MatchCondition("<9", "10"));
  TFormatSettingsScope scope;
  FormatSettings.ShortDateFormat = "d/m/yyyy";
  EXPECT_TRUE(MatchCondition(">1/2/2020", "3/1/2021"));  // dates, though "3" > "1" too
  EXPECT_TRUE(MatchCondition("<1/2/2020", "31/12/2019"));
  double d = 0;
  EXPECT_FALSE(ParseFilterDate("31/2/2020", d));
  EXPECT_TRUE(ParseFilterDate("29/2/2020", d));
  EXPECT_DOUBLE_EQ(d, EncodeDate(2020, 2, 29));
}

TEST(GridTextKinds, NumbersCellReferencesAndLinks) {
  EXPECT_EQ(IsNumericText("1,234.5"), 1);
  EXPECT_EQ(IsNumericText("12-3"), 2);  // the reader's rule: a "-" after a figure makes a text
  EXPECT_EQ(IsNumericText(""), 0);
  EXPECT_EQ(IsNumericText("1.2.3"), 2);
  EXPECT_EQ(IsNumericText("--1"), 2);
  EXPECT_EQ(IsNumericText(",123"), 2);
  EXPECT_EQ(IsNumericText("1,23,456"), 2);
  TPoint cell{};
  EXPECT_TRUE(ParseCellRef("r12c3", cell));
  EXPECT_EQ(cell.X, 3);
  EXPECT_EQ(cell.Y, 12);
  EXPECT_FALSE(ParseCellRef("R12", cell));
  EXPECT_FALSE(ParseCellRef("R1xC2", cell));
  EXPECT_EQ(GetTextKind("=A1", true), 3);
  EXPECT_EQ(GetTextKind("{\\rtf1}", true), 2);
  EXPECT_EQ(GetTextKind("<B>x</B>", true), 1);
  EXPECT_EQ(GetTextKind("<B>x</B>", false), 0);
  std::string url = "http://host/x";
  EXPECT_TRUE(IsURL(url));
  StripURLProtocol(url);
  EXPECT_EQ(url, "host/x");
  EXPECT_EQ(ColorToHex(0x00336699), "996633");
}

// The program's one number format: "," groups exactly three digits (after a first group of one
// to three), "." is the decimal point.  A text with a comma anywhere else is no number: it sorts,
// aligns and exports as the text it is, and nothing reads its digits run together.
TEST(GridTextKinds, ThousandsSeparatorsOnlyBetweenGroupsOfThree) {
  TFormatSettingsScope scope(DefaultFormatSettings());
  for (const char* grouped : {"1,234.50", "1,234", "-1,234.50", "12,345,678.9", "999,999", "1,000"}) {
    EXPECT_TRUE(ThousandsGroupsValid(grouped)) << grouped;
    EXPECT_EQ(IsNumericText(grouped), 1) << grouped;
  }
  for (const char* other : {"99,95", "1.234,50", "12,34", "1,2345", "1234,567", "1,23,456", ",123", "1,", "-,123",
                            "1,234,5", "0.5,000"}) {
    EXPECT_FALSE(ThousandsGroupsValid(other)) << other;
    EXPECT_EQ(IsNumericText(other), 2) << other;
  }
  EXPECT_TRUE(ThousandsGroupsValid("12.5"));
  EXPECT_EQ(IsNumericText(" 12.5"), 1);  // blanks around a figure, as the reader allows them
  EXPECT_EQ(IsNumericText("1 234.50"), 2);
  // What is read of them: well-grouped separators go; a separator out of place reads as nothing.
  double value = 0;
  EXPECT_FALSE(ReadNumberText("99,95", value));
  ASSERT_TRUE(ReadNumberText("1,234.50", value));
  EXPECT_DOUBLE_EQ(value, 1234.5);
}

// The one reading of amounts and cell numbers, wherever one is read: what it takes and what it
// finds around the figure, and every text it refuses, the same under a decimal-comma locale.
TEST(GridTextKinds, OneReadingOfNumbers) {
  TFormatSettingsScope scope(DefaultFormatSettings());
  struct TRead {
    const char* Text;
    double Value;
    const char* Before;
    const char* After;
    int Decimals;
    bool Grouped;
  };
  const TRead Read[] = {
      {"1234.50", 1234.5, "", "", 2, false},       {"1,234.50", 1234.5, "", "", 2, true},
      {"$1,234.50", 1234.5, "$", "", 2, true},     {"-$5.25", -5.25, "$", "", 2, false},
      {"$-5.25", -5.25, "$", "", 2, false},        {"- $5", -5, "$", "", 0, false},
      {"+5", 5, "", "", 0, false},                 {"12.50 \xE2\x82\xAC", 12.5, "", " \xE2\x82\xAC", 2, false},
      {"\xC2\xA3" "3", 3, "\xC2\xA3", "", 0, false}, {"5 EUR", 5, "", " EUR", 0, false},
      {"USD 1,000", 1000, "USD ", "", 0, true},    {"US$ 7", 7, "US$ ", "", 0, false},
      {"  7  ", 7, "", "", 0, false},              {".5", 0.5, "", "", 1, false},
      {"3.", 3, "", "", 0, false},                 {"0", 0, "", "", 0, false},
      {"12,345,678.9", 12345678.9, "", "", 1, true}, {"007", 7, "", "", 0, false},
      // the minus sign U+2212 is a minus; currency signs of Unicode are currency words
      {"\xE2\x88\x92" "5", -5, "", "", 0, false},  {"\xE2\x88\x92$1,234.50", -1234.5, "$", "", 2, true},
      {"\xC2\xA5" "500", 500, "\xC2\xA5", "", 0, false}, {"12.5 \xE2\x82\xB9", 12.5, "", " \xE2\x82\xB9", 1, false},
  };
  for (const auto& r : Read) {
    TNumberText number;
    ASSERT_TRUE(ReadNumberText(r.Text, number)) << r.Text;
    EXPECT_DOUBLE_EQ(number.Value, r.Value) << r.Text;
    EXPECT_EQ(number.Before, r.Before) << r.Text;
    EXPECT_EQ(number.After, r.After) << r.Text;
    EXPECT_EQ(number.Decimals, r.Decimals) << r.Text;
    EXPECT_EQ(number.Grouped, r.Grouped) << r.Text;
  }
  TNumberText zeros;
  ASSERT_TRUE(ReadNumberText("007.50", zeros));
  EXPECT_TRUE(zeros.LeadingZero);
  EXPECT_EQ(zeros.Significant, 3);
  EXPECT_TRUE(zeros.Point);
  const char* Refused[] = {
      // a "-" after the figure is no currency word
      "5-", "5.-", "1,234.50-", "$5 -", "5 - ", "5+",
      // separators out of their groups, two points
      "99,95", "1.000,50", "1,5", "1,0000", ",500", "1,", "1.2.3", "12,34.5",
      // no figure, two figures, signs twice, exponents
      "", "  ", "-", "$", ".", "1 2", "--5", "-$-5", "1e5", "1E-3",
      // words and marks that are no currency: lower case, long, two of them, punctuation
      "5 kg", "Rec 1", "Box 5", "EURO 5", "$5 USD", "(5)", "5%", "#5", "5/12", "10:30", "12-3",
      // characters beyond ASCII that are no currency sign: "½", a minus sign after the figure or
      // twice, an en dash, a no-break space, a letter, bytes that start no character
      "2\xC2\xBD", "\xC2\xBD", "5\xE2\x88\x92", "\xE2\x88\x92\xE2\x88\x92" "5", "\xE2\x80\x93" "5",
      "5\xC2\xA0" "EUR", "5 \xC3\xA9", "\x80" "5", "5\xE2\x82"};
  for (const char* text : Refused) {
    double value = 42;
    EXPECT_FALSE(ReadNumberText(text, value)) << text;
    EXPECT_EQ(value, 42) << text;
  }
  // IsNumericText is the same rule: a plain number is what the reader reads without a currency
  // word; everything it refuses, and every amount, is text.
  for (const auto& r : Read) {
    const int kind = IsNumericText(r.Text);
    EXPECT_EQ(kind == 2, !std::string(r.Before).empty() || !std::string(r.After).empty()) << r.Text;
  }
  for (const char* text : Refused) {
    if (std::string(text).find_first_not_of(' ') == std::string::npos) continue;
    EXPECT_EQ(IsNumericText(text), 2) << text;
  }
  EXPECT_EQ(IsNumericText("555-1234"), 2);
  EXPECT_EQ(IsNumericText("\xE2\x88\x92" "12"), 0);
  // The desktop's locale changes nothing of it.
  TDecimalCommaLocale comma;
  ASSERT_TRUE(comma.Active());
  double value = 0;
  ASSERT_TRUE(ReadNumberText("1,234.50", value));
  EXPECT_DOUBLE_EQ(value, 1234.5);
  EXPECT_FALSE(ReadNumberText("1.234,50", value));
  // Other separators of the program's own settings are followed.
  TFormatSettings comma_settings = DefaultFormatSettings();
  comma_settings.DecimalSeparator = ',';
  comma_settings.ThousandSeparator = '.';
  TFormatSettingsScope german(comma_settings);
  ASSERT_TRUE(ReadNumberText("1.234,50", value));
  EXPECT_DOUBLE_EQ(value, 1234.5);
  EXPECT_FALSE(ReadNumberText("1,234.50", value));
}

// A number of a column with a prefix and suffix: they come off first; what is left blank is 0.
TEST(GridTextKinds, ColumnNumbersLoseTheirPrefixAndSuffix) {
  TFormatSettingsScope scope(DefaultFormatSettings());
  double value = -1;
  ASSERT_TRUE(ReadColumnNumber("5 kg", "", " kg", value));
  EXPECT_EQ(value, 5);
  ASSERT_TRUE(ReadColumnNumber("#1,200", "#", "", value));
  EXPECT_EQ(value, 1200);
  for (const char* blank : {"", " ", "#", "# kg"}) {
    value = -1;
    ASSERT_TRUE(ReadColumnNumber(blank, "#", " kg", value)) << blank;
    EXPECT_EQ(value, 0) << blank;
  }
  EXPECT_FALSE(ReadColumnNumber("5-", "", "", value));
  EXPECT_FALSE(ReadColumnNumber("5 lb", "", " kg", value));
}

TEST(GridTextCodings, LineBreaksAndLiteralNewlines) {
  EXPECT_EQ(EncodeLineBreaks("a\r\nb"), "a\t\bb");
  EXPECT_EQ(EncodeLineBreaks("a\nb\tc"), "a\nb\tc");  // no CR: unchanged
  EXPECT_EQ(DecodeLineBreaks("a\t\bb", true), "a\r\nb");
  EXPECT_EQ(DecodeLineBreaks("a\tb", true), "a\tb");  // no byte 8: unchanged
  EXPECT_EQ(DecodeLineBreaks("a\t\bb", false), "a");
  EXPECT_EQ(CRToLiteralNL("A\r\nB"), "A\\nB");
  EXPECT_EQ(LiteralNLToCR("A\\nB"), "A\rB");
  std::string text = "one\r\ntwo\rthree";
  EXPECT_EQ(CutFirstLine(text, true), "one");
  EXPECT_EQ(text, "two\rthree");
  EXPECT_EQ(LineCount("a\rb\rc", true), 3);
  EXPECT_EQ(LineCount("a\rb\rc", false), 1);
  std::string lf = "x\ny";
  LFToCRLF(lf);
  EXPECT_EQ(lf, "x\r\ny");
}

TEST(GridTextCodings, SingleQuoteSearchAndUnquoting) {
  EXPECT_EQ(FindSingleChar('"', "ab\"\"cd\"\""), 8);  // the doubled pair at the end
  EXPECT_EQ(FindSingleChar('"', "ab\"\"cd"), 0);
  EXPECT_EQ(FindSingleChar('"', "a\"b"), 2);
  EXPECT_EQ(CountSingleChar(';', "a;b;;c;d"), 2);
  EXPECT_EQ(UnquoteField('"', "a\"\"b\"\"\"c"), "a\"b\"c");
  EXPECT_EQ(UnquoteField('"', "\""), "\"");
}

TEST(GridDateParts, StepsYearsMonthsOrDays) {
  const double d = EncodeDate(2020, 1, 31);
  EXPECT_DOUBLE_EQ(IncDateParts(0, 0, 3, 0, d), d + 3);
  EXPECT_DOUBLE_EQ(IncDateParts(1, 0, 0, 0, d), EncodeDate(2021, 1, 31));
  EXPECT_DOUBLE_EQ(IncDateParts(0, 1, 0, 0, d), EncodeDate(2020, 2, 29));  // day kept in range
  EXPECT_DOUBLE_EQ(IncDateParts(0, -1, 0, 0, d), EncodeDate(2019, 12, 31));
  EXPECT_DOUBLE_EQ(IncDateParts(1, 1, 0, 7, d), d + 7);
}

}  // namespace

#include "platform/gfx/bitmap.h"
#include "platform/gfx/graphics.h"

namespace {

TEST(GridTransparentBitmap, BottomLeftColourLetsTheBackgroundThrough) {
  TBitmap target(4, 4);
  target.Canvas().Brush().SetColor(clBlue);
  target.Canvas().FillRect(Rect(0, 0, 4, 4));
  TBitmap glyph(2, 2);
  glyph.SetPixelAt(0, 0, clRed);
  glyph.SetPixelAt(1, 0, clWhite);
  glyph.SetPixelAt(0, 1, clWhite);  // bottom-left: the key colour
  glyph.SetPixelAt(1, 1, clWhite);
  DrawTransparentBitmap(&target.Canvas(), {1, 1}, &glyph);
  target.ReleaseCanvas();
  EXPECT_EQ(target.PixelAt(1, 1), static_cast<COLORREF>(clRed));
  EXPECT_EQ(target.PixelAt(2, 1), static_cast<COLORREF>(clBlue));
  EXPECT_EQ(target.PixelAt(2, 2), static_cast<COLORREF>(clBlue));
  EXPECT_FALSE(glyph.Transparent());
}

// A search reads every cell of a range with the reader: it takes no memory for a number, an
// amount or a text it refuses, however long; and the value is the double nearest the figure, as
// the standard conversion reads it, for short figures and long ones.
TEST(GridTextKinds, ReadingANumberIsExactAndTakesNoMemory) {
  TFormatSettingsScope scope(DefaultFormatSettings());
  std::mt19937_64 random(56);
  for (int i = 0; i < 5000; ++i) {
    std::string figure = std::to_string(random() % 1000000000000000000ull);
    figure.resize(1 + random() % figure.size());
    if (random() % 2) figure.insert(random() % (figure.size() + 1), ".");
    double value = 0;
    ASSERT_TRUE(ReadNumberText(figure, value)) << figure;
    ASSERT_EQ(value, std::strtod(figure.c_str(), nullptr)) << figure;
  }
  const std::string texts[] = {"1234.50", "1,234,567,890.1234567", "USD 1,234,567,890.50", "  -42   ",
                               "Category 3:Long text of a description", "12,34,56,78,90,12,34", "\xE2\x88\x92" "5"};
  for (const std::string& text : texts) {
    double value = 0;
    const long before = heap_count::Allocations;
    const bool read = ReadNumberText(text, value);
    const int kind = IsNumericText(text);
    EXPECT_EQ(heap_count::Allocations, before) << text << (read ? " read" : " refused") << ", kind " << kind;
  }
}

}  // namespace
