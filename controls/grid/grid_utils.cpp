#include "controls/grid/grid_utils.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string_view>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/graphics.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/oem.h"

std::string SplitFirst(std::string& source, const std::string& delimiter) {
  const auto p = source.find(delimiter);
  if (delimiter.empty() || p == std::string::npos) return {};
  std::string head = source.substr(0, p);
  source.erase(0, p + delimiter.size());
  return head;
}

int VarPos(const std::string& sub, const std::string& text, int& position) {
  const auto p = sub.empty() ? std::string::npos : text.find(sub);
  position = p == std::string::npos ? 0 : static_cast<int>(p) + 1;
  return position;
}

char FirstCharOf(const TCharSet& set, const std::string& text) {
  for (char c : text)
    if (set.test(static_cast<unsigned char>(c))) return c;
  return '\0';
}

namespace {

bool ReadWholeInt(const std::string& s, long long& value) {
  if (s.empty() || s.size() > 18) return false;
  std::size_t i = 0;
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (auto p = text.find(from); p != std::string::npos; p = text.find(from, start)) {
    out.append(text, start, p - start);
    out += to;
    start = p + from.size();
  }
  out.append(text, start, std::string::npos);
  text.swap(out);
}

}  // namespace

bool ParseCellRef(const std::string& text, TPoint& cell) {
  const std::string s = UpperCaseText(text);
  if (s.size() < 4 || s[0] != 'R') return false;
  const auto c = s.find('C');
  if (c == std::string::npos) return false;
  long long row = 0, col = 0;
  if (!ReadWholeInt(s.substr(1, c - 1), row) || !ReadWholeInt(s.substr(c + 1), col)) return false;
  if (row < INT32_MIN || row > INT32_MAX || col < INT32_MIN || col > INT32_MAX) return false;
  cell = {static_cast<int>(col), static_cast<int>(row)};
  return true;
}

bool IsURL(const std::string& text) {
  return text.find("://") != std::string::npos || text.find("mailto:") != std::string::npos;
}

void StripURLProtocol(std::string& text) {
  if (auto p = text.find("://"); p != std::string::npos)
    text.erase(0, p + 3);
  else if (auto m = text.find("mailto:"); m != std::string::npos)
    text.erase(0, m + 7);
}

int GetTextKind(const std::string& text, bool htmlEnabled) {
  if (text.size() < 2) return 0;
  if (text[0] == '=') return 3;
  if (text[0] == '{' && text[1] == '\\') return 2;
  if (text.find("</") != std::string::npos || text.find("<B") != std::string::npos ||
      text.find("<I") != std::string::npos)
    return htmlEnabled ? 1 : 0;
  return 0;
}

bool ThousandsGroupsValid(std::string_view text) {
  const char thousand = FormatSettings.ThousandSeparator;
  const char decimal = FormatSettings.DecimalSeparator;
  int digits = 0;         // digits since the last character that is none
  bool grouped = false;   // a separator stands in the current run of digits and separators
  bool fraction = false;  // after the decimal separator
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\0';
    if (i < text.size() && c >= '0' && c <= '9') {
      ++digits;
      continue;
    }
    if (i < text.size() && c == thousand) {
      // One to three digits before the first separator, exactly three between two.
      if (fraction || digits < 1 || digits > 3 || (grouped && digits != 3)) return false;
      grouped = true;
    } else {
      // Exactly three digits after the last separator.
      if (grouped && digits != 3) return false;
      grouped = false;
      if (c == decimal) fraction = true;
    }
    digits = 0;
  }
  return true;
}

namespace {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// A character of the figure itself: a digit or one of the two separators.
bool IsFigureChar(char c) {
  return IsDigitChar(c) || c == FormatSettings.ThousandSeparator || c == FormatSettings.DecimalSeparator;
}

// The length of the sign at p: "-", "+" or the minus sign U+2212; 0 when none stands there.
std::size_t SignAt(std::string_view text, std::size_t p, bool& negative) {
  if (p >= text.size()) return 0;
  if (text[p] == '-' || text[p] == '+') {
    negative = text[p] == '-';
    return 1;
  }
  if (text.substr(p, 3) == "\xE2\x88\x92") {
    negative = true;
    return 3;
  }
  return 0;
}

// The length of the currency sign at p, in UTF-8: "$" and the signs of the currency block
// (U+20A0 to U+20C0, "€" among them) and of the other blocks ("¢", "£", "¤", "¥", "฿", "﹩",
// "＄", ...); 0 for any other character, and for a byte that starts no character.
std::size_t CurrencySignAt(std::string_view text, std::size_t p) {
  const auto byte = [&](std::size_t k) { return p + k < text.size() ? static_cast<unsigned char>(text[p + k]) : 0u; };
  const unsigned b0 = byte(0);
  if (b0 == '$') return 1;
  const auto follows = [&](std::size_t k) { return (byte(k) & 0xC0u) == 0x80u; };
  if (b0 >= 0xC2 && b0 <= 0xDF && follows(1)) {
    const unsigned code = ((b0 & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    return (code >= 0xA2 && code <= 0xA5) || code == 0x58F || code == 0x60B || code == 0x7FE || code == 0x7FF ? 2 : 0;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF && follows(1) && follows(2)) {
    const unsigned code = ((b0 & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    const bool sign = (code >= 0x20A0 && code <= 0x20C0) || code == 0x9F2 || code == 0x9F3 || code == 0x9FB ||
                      code == 0xAF1 || code == 0xBF9 || code == 0xE3F || code == 0x17DB || code == 0xA838 ||
                      code == 0xFDFC || code == 0xFE69 || code == 0xFF04 || code == 0xFFE0 || code == 0xFFE1 ||
                      code == 0xFFE5 || code == 0xFFE6;
    return sign ? 3 : 0;
  }
  return 0;
}

// A currency word from p: up to three capitals joined before signs ("US$"), signs alone ("$",
// "€"), or three capitals alone ("EUR").  Its end, or npos when the characters from p up to the
// next blank, sign or figure are no such word (a lower-case letter, a mark, "½", a fourth capital).
std::size_t CurrencyWordEnd(std::string_view text, std::size_t p) {
  std::size_t i = p;
  while (i < text.size() && text[i] >= 'A' && text[i] <= 'Z') ++i;
  const std::size_t capitals = i - p;
  if (capitals > 3) return std::string_view::npos;
  std::size_t signs = 0;
  for (std::size_t n = CurrencySignAt(text, i); n > 0; n = CurrencySignAt(text, i)) {
    i += n;
    ++signs;
  }
  if (signs == 0 && capitals != 0 && capitals != 3) return std::string_view::npos;
  // The word ends where a blank, a sign, a figure or the text does.
  bool negative = false;
  if (i < text.size() && text[i] != ' ' && !IsFigureChar(text[i]) && SignAt(text, i, negative) == 0)
    return std::string_view::npos;
  return i;
}

std::size_t SkipBlanks(std::string_view text, std::size_t p) {
  while (p < text.size() && text[p] == ' ') ++p;
  return p;
}

// Where the parts of a number text stand: the currency word before the figure (with the blanks
// up to the next sign or figure) or after it (with the blanks before it), the figure, its decimal
// separator (npos when none).
struct TNumberParts {
  std::size_t BeforeStart = 0, BeforeEnd = 0, AfterStart = 0, AfterEnd = 0;
  std::size_t FigureStart = 0, FigureEnd = 0, Point = std::string_view::npos;
  bool Negative = false;
  bool Grouped = false;
};

// The one rule: finds the parts and reads the value; false for any text that is no number.
// Nothing is allocated unless the figure has more than a hundred characters.
bool ReadNumberParts(std::string_view text, TNumberParts& parts, double& value) {
  const std::size_t n = text.size();
  std::size_t i = SkipBlanks(text, 0);
  // The word before the sign, the sign, the word after the sign: one of the words at most.
  const auto word = [&](std::size_t& p) {
    const std::size_t start = p;
    const std::size_t end = CurrencyWordEnd(text, p);
    if (end == std::string_view::npos) return false;
    p = SkipBlanks(text, end);
    if (end > start) {
      parts.BeforeStart = start;
      parts.BeforeEnd = p;
    }
    return true;
  };
  if (!word(i)) return false;
  const bool wordFirst = parts.BeforeEnd > parts.BeforeStart;
  if (const std::size_t sign = SignAt(text, i, parts.Negative); sign > 0) {
    i = SkipBlanks(text, i + sign);
    const std::size_t before = parts.BeforeEnd;
    if (!word(i)) return false;
    if (wordFirst && parts.BeforeEnd != before) return false;
  }
  parts.FigureStart = i;
  while (i < n && IsFigureChar(text[i])) ++i;
  parts.FigureEnd = i;
  i = SkipBlanks(text, i);
  if (i < n) {
    if (parts.BeforeEnd > parts.BeforeStart) return false;
    parts.AfterStart = parts.FigureEnd;
    const std::size_t end = CurrencyWordEnd(text, i);
    if (end == std::string_view::npos || end == i) return false;
    parts.AfterEnd = end;
    if (SkipBlanks(text, end) != n) return false;
  }
  // The figure: one decimal separator at most, thousands separators only in groups of three
  // before it.
  const std::string_view figure = text.substr(parts.FigureStart, parts.FigureEnd - parts.FigureStart);
  const char thousand = FormatSettings.ThousandSeparator, decimal = FormatSettings.DecimalSeparator;
  parts.Point = figure.find(decimal);
  const std::size_t wholeEnd = parts.Point == std::string_view::npos ? figure.size() : parts.Point;
  std::size_t digits = 0;
  for (std::size_t k = 0; k < figure.size(); ++k) {
    if (IsDigitChar(figure[k])) ++digits;
    else if (k > wholeEnd || (figure[k] == decimal && k != wholeEnd)) return false;  // a mark among the decimals
  }
  if (digits == 0 || !ThousandsGroupsValid(figure)) return false;
  parts.Grouped = figure.substr(0, wholeEnd).find(thousand) != std::string_view::npos;
  double read = 0;
  if (digits <= 15) {
    // Digits and a power of ten both exact in a double: their quotient is the correctly rounded
    // value, as the conversion below would give it.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t mantissa = 0;
    for (char c : figure)
      if (IsDigitChar(c)) mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
    const std::size_t decimals = parts.Point == std::string_view::npos ? 0 : figure.size() - parts.Point - 1;
    read = static_cast<double>(mantissa) / kPowers[decimals];
  } else {
    // The digits with "." for the decimal separator, as the conversion reads them.
    char local[101];
    std::string spill;
    char* plain = local;
    if (figure.size() >= sizeof local) {
      spill.resize(figure.size() + 1);
      plain = spill.data();
    }
    std::size_t length = 0;
    for (std::size_t k = 0; k < figure.size(); ++k) {
      if (IsDigitChar(figure[k])) plain[length++] = figure[k];
      else if (k == wholeEnd) plain[length++] = '.';
    }
    if (plain[0] == '.') {  // ".5": the conversion wants a digit first
      std::memmove(plain + 1, plain, length++);
      plain[0] = '0';
    }
    const auto result = std::from_chars(plain, plain + length, read);
    if (result.ec != std::errc() || result.ptr != plain + length || !std::isfinite(read)) return false;
  }
  value = parts.Negative ? -read : read;
  return true;
}

}  // namespace

bool ReadNumberText(const std::string& text, TNumberText& number) {
  TNumberParts parts;
  double value = 0;
  if (!ReadNumberParts(text, parts, value)) return false;
  const std::string_view figure = std::string_view(text).substr(parts.FigureStart, parts.FigureEnd - parts.FigureStart);
  const std::size_t wholeEnd = parts.Point == std::string_view::npos ? figure.size() : parts.Point;
  number.Value = value;
  number.Negative = parts.Negative;
  number.Before = text.substr(parts.BeforeStart, parts.BeforeEnd - parts.BeforeStart);
  number.After = text.substr(parts.AfterStart, parts.AfterEnd - parts.AfterStart);
  number.Decimals = parts.Point == std::string_view::npos ? 0 : static_cast<int>(figure.size() - parts.Point - 1);
  number.Point = parts.Point != std::string_view::npos;
  number.Grouped = parts.Grouped;
  // The whole part's digits: a leading zero before another digit, and the significant digits.
  int wholeDigits = 0, significant = 0;
  bool leadingZero = false, nonZero = false;
  for (std::size_t k = 0; k < figure.size(); ++k) {
    if (!IsDigitChar(figure[k])) continue;
    if (k < wholeEnd) {
      if (wholeDigits == 1 && !nonZero) leadingZero = true;
      ++wholeDigits;
    }
    nonZero = nonZero || figure[k] != '0';
    if (nonZero) ++significant;
  }
  number.LeadingZero = leadingZero;
  number.Significant = significant;
  return true;
}

bool ReadNumberText(const std::string& text, double& value) {
  TNumberParts parts;
  return ReadNumberParts(text, parts, value);
}

bool ReadColumnNumber(std::string text, const std::string& prefix, const std::string& suffix, double& value) {
  if (!suffix.empty())
    if (auto p = text.find(suffix); p != std::string::npos) text.erase(p, suffix.size());
  if (!prefix.empty())
    if (auto p = text.find(prefix); p != std::string::npos) text.erase(p, prefix.size());
  if (text.find_first_not_of(' ') == std::string::npos) {
    value = 0;
    return true;
  }
  return ReadNumberText(text, value);
}

int IsNumericText(const std::string& text) {
  if (text.find_first_not_of(' ') == std::string::npos) return 0;
  TNumberParts parts;
  double value = 0;
  // An amount (a currency word beside the figure) is no plain number.
  if (!ReadNumberParts(text, parts, value) || parts.BeforeEnd > parts.BeforeStart || parts.AfterEnd > parts.AfterStart)
    return 2;
  return parts.Point != std::string_view::npos || parts.Grouped ? 1 : 0;
}

std::string ColorToHex(int colour) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (int shift : {0, 8, 16}) {
    const int b = (colour >> shift) & 0xFF;
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string CRToBR(const std::string& text) {
  if (text.find('\r') == std::string::npos) return text;
  std::string out = text;
  ReplaceAll(out, "\r", "<br>");
  return out;
}

std::string LiteralNLToCR(const std::string& text) {
  std::string out = text;
  ReplaceAll(out, "\\n", "\r");
  return out;
}

std::string CRToLiteralNL(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\r')
      out += "\\n";
    else if (c != '\n')
      out += c;
  }
  return out;
}

void FillWithChar(std::string& text, char c) { text.assign(text.size(), c); }

std::string UpperCaseText(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string CutFirstLine(std::string& text, bool keepRest) {
  const auto p = text.find('\r');
  if (p == std::string::npos) {
    std::string all;
    all.swap(text);
    return all;
  }
  std::string first = text.substr(0, p);
  std::size_t cut = p + 1;
  if (cut < text.size() && text[cut] == '\n') ++cut;
  if (keepRest)
    text.erase(0, cut);
  else
    text.clear();
  return first;
}

int LineCount(const std::string& text, bool multiLine) {
  if (!multiLine) return 1;
  int n = 1;
  for (char c : text)
    if (c == '\r') ++n;
  return n;
}

double IncDateParts(int years, int months, int days, double step, double date) {
  if (days != 0 && years == 0 && months == 0) return date + days;
  const bool onlyYears = years != 0 && months == 0 && days == 0;
  const bool onlyMonths = months != 0 && years == 0 && days == 0;
  if (!onlyYears && !onlyMonths) return date + step;
  WORD y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  int year = y, month = m;
  if (onlyYears) {
    year += years;
  } else {
    month += months;
    if (month <= 0) {
      month += 12;
      --year;
    } else if (month > 12) {
      month -= 12;
      ++year;
    }
  }
  if (month < 1 || month > 12 || year < 1 || year > 9999) return date + step;
  TDateTime result = 0;
  if (!TryEncodeDate(year, month, std::min<int>(d, DaysInAMonth(year, month)), result))
    return date + step;
  return result + (date - std::floor(date));
}

std::string EncodeLineBreaks(const std::string& text) {
  if (text.find('\r') == std::string::npos) return text;
  std::string out = text;
  for (char& c : out) {
    if (c == '\r')
      c = '\t';
    else if (c == '\n')
      c = '\b';
  }
  return out;
}

std::string DecodeLineBreaks(const std::string& text, bool multiLine) {
  std::string out = text;
  if (out.find('\b') != std::string::npos) {
    for (char& c : out) {
      if (c == '\t')
        c = '\r';
      else if (c == '\b')
        c = '\n';
    }
  }
  if (!multiLine) return CutFirstLine(out, false);
  return out;
}

void QuoteMultiLine(std::string& text) {
  ReplaceAll(text, "\r\n", "\n");
  text = "\"" + text + "\"";
}

void LFToCRLF(std::string& text) {
  if (text.find('\n') == std::string::npos) return;
  ReplaceAll(text, "\n", "\r\n");
}

std::string RemoveCR(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

int FindSingleChar(char c, const std::string& text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (text[i] != c) {
      ++i;
      continue;
    }
    std::size_t run = i;
    while (run < n && text[run] == c) ++run;
    if (run - i == 1) return static_cast<int>(i) + 1;  // lone occurrence
    if (run == n) return static_cast<int>(n);           // a run that ends the text
    i = run;
  }
  return 0;
}

int CountSingleChar(char c, const std::string& text) {
  int count = 0;
  std::string rest = text;
  for (int p = FindSingleChar(c, rest); p > 0; p = FindSingleChar(c, rest)) {
    ++count;
    rest.erase(0, static_cast<std::size_t>(p));
  }
  return count;
}

std::string UnquoteField(char quote, const std::string& text) {
  if (text.size() <= 1 || text.find(quote) == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  out += text[0];
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == quote && text[i - 1] == quote) continue;
    out += text[i];
  }
  return out;
}

bool ParseFilterDate(const std::string& text, double& date) {
  const std::string fmt = UpperCaseText(FormatSettings.ShortDateFormat);
  const auto dp = fmt.find('D'), mp = fmt.find('M'), yp = fmt.find('Y');
  if (dp == std::string::npos || mp == std::string::npos || yp == std::string::npos) return false;
  const char sep = FormatSettings.DateSeparator;
  const auto s1 = text.find(sep);
  if (s1 == std::string::npos) return false;
  const auto s2 = text.find(sep, s1 + 1);
  if (s2 == std::string::npos || text.find(sep, s2 + 1) != std::string::npos) return false;
  long long parts[3];
  if (!ReadWholeInt(text.substr(0, s1), parts[0]) ||
      !ReadWholeInt(text.substr(s1 + 1, s2 - s1 - 1), parts[1]) ||
      !ReadWholeInt(text.substr(s2 + 1), parts[2]))
    return false;
  // Rank of each field by its place in the format.
  auto rank = [&](std::size_t p) { return (p > dp) + (p > mp) + (p > yp); };
  const long long day = parts[rank(dp)], month = parts[rank(mp)], year = parts[rank(yp)];
  if (day >= 32 || month >= 13) return false;
  if (year < 1 || year > 9999 || month < 1 || day < 1) return false;
  TDateTime value = 0;
  if (!TryEncodeDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), value))
    return false;
  date = value;
  return true;
}

namespace {

// Compares a text with a comparison operand: numbers, then dates, then bytes.
int CompareOperand(const std::string& text, const std::string& operand) {
  double a = 0, b = 0;
  if (ReadNumberText(text, a) && ReadNumberText(operand, b)) return (a > b) - (a < b);
  if (ParseFilterDate(text, a) && ParseFilterDate(operand, b)) return (a > b) - (a < b);
  const int r = std::strncmp(text.substr(0, 255).c_str(), operand.substr(0, 255).c_str(), 255);
  return (r > 0) - (r < 0);
}

std::string OperandAfter(const std::string& part, std::size_t signPos, bool& orEqual) {
  std::size_t i = signPos + 1;
  orEqual = i < part.size() && part[i] == '=';
  if (orEqual) ++i;
  while (i < part.size() && part[i] == ' ') ++i;
  std::size_t end = i;
  while (end < part.size() && part[end] != ' ' && part[end] != '&' && part[end] != '|') ++end;
  return part.substr(i, end - i);
}

// "?" matches one byte, a run of "*" any sequence (the shortest suffix tried first).
bool MatchPattern(const char* p, const char* pe, const char* t, const char* te) {
  while (p < pe) {
    if (*p == '*') {
      while (p < pe && *p == '*') ++p;
      if (p == pe) return true;
      for (const char* s = te;; --s) {
        if (MatchPattern(p, pe, s, te)) return true;
        if (s == t) return false;
      }
    }
    if (t == te || (*p != '?' && *p != *t)) return false;
    ++p;
    ++t;
  }
  return t == te;
}

}  // namespace

bool MatchCondition(const std::string& part, const std::string& text) {
  const auto gt = part.find('>');
  const auto lt = part.find('<');
  if (gt != std::string::npos) {
    bool orEqual = false;
    const std::string operand = OperandAfter(part, gt, orEqual);
    const int r = CompareOperand(text, operand);
    if (r > 0 || (orEqual && r == 0)) return true;
  }
  if (lt != std::string::npos) {
    bool orEqual = false;
    const std::string operand = OperandAfter(part, lt, orEqual);
    const int r = CompareOperand(text, operand);
    if (r < 0 || (orEqual && r == 0)) return true;
  }
  // "!" anywhere negates the match and is not part of the pattern.
  std::string pattern;
  pattern.reserve(part.size());
  for (char ch : part)
    if (ch != '!') pattern += ch;
  const bool negate = pattern.size() != part.size();
  const bool match = MatchPattern(pattern.data(), pattern.data() + pattern.size(), text.data(),
                                  text.data() + text.size());
  return negate ? !match : match;
}

bool MatchFilter(const std::string& condition, const std::string& text) {
  std::string c = condition;
  // Trim.
  const auto first = c.find_first_not_of(' ');
  c = first == std::string::npos ? std::string() : c.substr(first, c.find_last_not_of(' ') - first + 1);
  for (bool changed = true; changed;) {
    changed = false;
    for (const char* pair : {" &", " ;", " ^"}) {
      if (auto p = c.find(pair); p != std::string::npos) { c.erase(p, 1); changed = true; }
    }
    for (const char* pair : {"& ", "; ", "^ "}) {
      if (auto p = c.find(pair); p != std::string::npos) { c.erase(p + 1, 1); changed = true; }
    }
  }
  bool total = false;
  char combiner = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= c.size(); ++i) {
    if (i < c.size() && c[i] != '&' && c[i] != ';' && c[i] != '^') continue;
    const bool r = MatchCondition(c.substr(start, i - start), text);
    if (combiner == 0)
      total = r;
    else if (combiner == '&')
      total = total && r;
    else
      total = total || r;
    if (i < c.size()) combiner = c[i];
    start = i + 1;
  }
  return total;
}

std::string AnsiToOemString(const std::string& text) { return AnsiToOem(text); }
std::string OemToAnsiString(const std::string& text) { return OemToAnsi(text); }

void DrawTransparentBitmap(TCanvas* canvas, TPoint position, TBitmap* bitmap) {
  if (!canvas || !bitmap || bitmap->Width() == 0 || bitmap->Height() == 0) return;
  // A copy keyed on its bottom-left pixel, so the caller's bitmap keeps its settings.
  TBitmap keyed;
  keyed.Assign(*bitmap);
  keyed.SetTransparentMode(tmAuto);
  keyed.SetTransparent(true);
  canvas->Draw(position.X, position.Y, keyed);
}
