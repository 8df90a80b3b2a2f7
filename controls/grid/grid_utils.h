// Free routines that the grid and its data exchange share: text splitting, cell references and
// links, classification of cell texts, number and date texts, the line-break codings of the grid
// text stream, the CSV quoting helpers and the filter condition matcher.  No state.
//
// Texts are byte strings; positions are 1-based like the class library's string routines.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

#include "platform/rtl/win_types.h"

class TCanvas;
class TBitmap;

using TCharSet = std::bitset<256>;

// Text and number routines.
std::string SplitFirst(std::string& source, const std::string& delimiter);
int VarPos(const std::string& sub, const std::string& text, int& position);
char FirstCharOf(const TCharSet& set, const std::string& text);
bool ParseCellRef(const std::string& text, TPoint& cell);
bool IsURL(const std::string& text);
void StripURLProtocol(std::string& text);
int GetTextKind(const std::string& text, bool htmlEnabled);
// A thousands separator counts only between groups of exactly three digits, after a first group
// of one to three and before any decimal separator: "1,234.50" is grouped, "99,95", "1,2345",
// "12,34" and "1.234,50" are no numbers.  True when every separator of the text stands so (and
// for a text without one).
bool ThousandsGroupsValid(std::string_view text);
// What ReadNumberText finds in a text besides the value: the currency sign or code before and
// after the figure as written (blanks between them and the figure included), the count of
// decimals, whether the decimal separator stands, whether the thousands are grouped, whether the
// whole part starts with a 0 followed by another digit ("007"), and the significant digits.
struct TNumberText {
  double Value = 0;
  bool Negative = false;
  std::string Before, After;
  int Decimals = 0;
  bool Point = false;
  bool Grouped = false;
  bool LeadingZero = false;
  int Significant = 0;
};
// The one reading of an amount or a number in a cell, wherever the program reads one: a figure
// of digits, grouped in threes by the thousands separator or not grouped, with an optional
// decimal separator and decimals (the separators of FormatSettings: "," and "." unless a caller
// sets others, never the desktop's locale), a "-", "+" or minus sign (U+2212) in front of it,
// and at most one currency sign or code before it (the sign may stand before or after that) or
// after it: "$", the currency signs of Unicode such as "€" or "£" (UTF-8), a code of three
// capitals ("EUR"), or capitals joined to a sign ("US$").  Blanks around the parts are allowed.
// Every other text is no number: a "-" after the figure ("5-", "5.-"), separators out of their
// groups ("99,95", "1.234,50"), an exponent ("1e5"), two figures ("1 2"), any other word, mark
// or character ("5 kg", "(5)", "5%", "2½", a dash for the minus), a blank text.  Reading
// into a double allocates nothing.
bool ReadNumberText(const std::string& text, TNumberText& number);
bool ReadNumberText(const std::string& text, double& value);
// A number of a grid or list column whose cells carry the column's prefix and suffix: the first
// occurrence of the suffix, then of the prefix, taken out, the rest read by ReadNumberText; a
// text left blank reads as 0.
bool ReadColumnNumber(std::string text, const std::string& prefix, const std::string& suffix, double& value);
// The same rule as a kind: 0 for a plain whole number ("12", "-7") and for a blank text, 1 for a
// plain number with a decimal separator or grouped thousands ("1,234.5"), 2 for every text that
// ReadNumberText refuses ("555-1234", "12-3") and for an amount, a number with a currency sign or
// code ("$5").
int IsNumericText(const std::string& text);
std::string ColorToHex(int colour);
std::string CRToBR(const std::string& text);
std::string LiteralNLToCR(const std::string& text);
std::string CRToLiteralNL(const std::string& text);
void FillWithChar(std::string& text, char c);
std::string UpperCaseText(const std::string& text);
std::string CutFirstLine(std::string& text, bool keepRest);
int LineCount(const std::string& text, bool multiLine);
double IncDateParts(int years, int months, int days, double step, double date);
void DrawTransparentBitmap(TCanvas* canvas, TPoint position, TBitmap* bitmap);

// Line-break and CSV codings.
std::string EncodeLineBreaks(const std::string& text);
std::string DecodeLineBreaks(const std::string& text, bool multiLine);
void QuoteMultiLine(std::string& text);
void LFToCRLF(std::string& text);
std::string RemoveCR(const std::string& text);
std::string AnsiToOemString(const std::string& text);
std::string OemToAnsiString(const std::string& text);
int FindSingleChar(char c, const std::string& text);
int CountSingleChar(char c, const std::string& text);
std::string UnquoteField(char quote, const std::string& text);

// Filter matching.
bool MatchFilter(const std::string& condition, const std::string& text);
bool MatchCondition(const std::string& part, const std::string& text);
bool ParseFilterDate(const std::string& text, double& date);

