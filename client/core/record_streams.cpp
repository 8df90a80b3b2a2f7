/*
 * Builds and reads the client's record and configuration streams, wraps grid text for sending,
 * turns grid rows or an "A" stream into address print entries, and computes the reports' number
 * texts. Both stream readers parse into a scratch value and take it only after the whole parse
 * succeeded, so a failed or cut reply leaves the caller's data unchanged. The configuration writer
 * reuses the server's writer and splices the client's own leading pair in front of its output. The
 * number helpers read every operand through ReadNumberText, count unreadable text as 0 and write
 * two decimals.
 */
#include "client/core/record_streams.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "controls/grid/grid_utils.h"
#include "controls/grid/qn_grid.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/plain_numbers.h"
#include "platform/rtl/sysutils.h"

// ---- Record and configuration streams ----------------------------------------------------------

std::string WriteRecordStream(const TChangeMask& Mask, const ItemRecord& Record) {
  std::string Buffer;
  // A capacity hint only; the stream is correct without it, it just avoids regrowing the buffer
  // for large grids and rich text.
  Buffer.reserve(4096 + Record.Grid3.size() * 2 + Record.Grid4.size() * 2 +
                 Record.RichText.size() * 2);
  TValueWriter W(Buffer);
  Mask.Write(W);
  WriteItemRecord(W, Record, TRecordForm::Stream);
  return Buffer;
}

bool ReadRecordStream(const std::string& Reply, ItemRecord& Record) {
  ItemRecord Scratch;
  try {
    TValueReader R(Reply);
    // An Exception thrown partway through leaves only Scratch half-filled; Record is not touched
    // until the read has finished.
    ReadItemRecord(R, Scratch, TRecordForm::Stream);
  } catch (const Exception&) {
    return false;
  }
  // A longer code is cut, so "ABCDEFGHIJ" is taken as "ABCDEFGH".
  if (Scratch.Code.size() > 8) Scratch.Code.resize(8);
  Record = std::move(Scratch);
  return true;
}

std::string WriteConfigurationStream(const TChangeMask& Mask, const TConfiguration& C) {
  // The server's writer, with the client's leading pair in place of its two empty strings and
  // the record count as the configuration holds it.
  std::string Stream;
  TValueWriter SW(Stream);
  // atoi turns record-count text that is not a number into 0.
  WriteConfiguration(SW, C, std::atoi(C.DatabaseInfo[diRecords].c_str()));
  std::string Buffer;
  TValueWriter W(Buffer);
  Mask.Write(W);
  W.WriteString("1.05");
  W.WriteString("Quillon");
  // The server's output starts with two strings; skipping them leaves Position() at the first byte
  // after them, so only the rest is appended behind the client's "1.05" and "Quillon".
  TValueReader Lead(Stream);
  Lead.SkipString();
  Lead.SkipString();
  Buffer.append(Stream, Lead.Position());
  return Buffer;
}

bool ReadConfigurationStream(const std::string& Reply, TConfiguration& Config) {
  // With every mask bit set, the merge takes each field the stream carries; Scratch starts as a
  // copy of Config, so fields the merge does not fill keep Config's values.
  TChangeMask Everything;
  Everything.SetAll(true);
  TConfiguration Scratch = Config;
  try {
    TValueReader R(Reply);
    MergeConfiguration(R, Everything, Scratch);
  } catch (const Exception&) {
    return false;
  }
  // A reply with an empty date format still leaves the configuration with a usable one.
  if (Scratch.DateFormat.empty()) Scratch.DateFormat = "mm/dd/yyyy";
  Config = std::move(Scratch);
  return true;
}

void SetDefaultFieldNames(TConfiguration& C) {
  // Details are numbered from 1 but descriptions from 0: index 0 gives "Detail 1" and "Description
  // 0".
  for (int i = 0; i < 10; ++i) {
    C.DetailNames[i] = "Detail " + std::to_string(i + 1);
    C.DescriptionNames[i] = "Description " + std::to_string(i);
  }
  for (int i = 0; i < 6; ++i) C.OtherNames[i] = "Other " + std::to_string(i + 1);
  for (int i = 0; i < 100; ++i) C.ItemNames[i] = "Feature " + std::to_string(i + 1);
}

ItemRecord EmptyRecord() { return ItemRecord{}; }

// ---- Grid stream wrapper -------------------------------------------------------------------

std::string GridToStream(int ColCount, int RowCount, const std::string& Text) {
  std::string Buffer;
  TValueWriter W(Buffer);
  W.WriteInteger(ColCount);
  W.WriteInteger(RowCount);
  W.WriteChars(Text);
  return Buffer;
}

std::string GridText(TQnStringGrid& Grid) {
  TMemoryStream S;
  Grid.SaveToStream(S);
  return S.DataString();
}

std::string GridToStream(TQnStringGrid& Grid) {
  return GridToStream(Grid.ColCount(), Grid.RowCount(), GridText(Grid));
}

// ---- Address entries -------------------------------------------------------------------------

std::vector<std::string> SplitFields(const std::string& Text) {
  std::vector<std::string> Pieces;
  std::string Piece;
  for (char C : Text) {
    // Adjacent separators yield empty pieces: "a\r\tb" gives "a", "", "b", while "a\r" gives only
    // "a", because a trailing empty piece is dropped.
    if (C == '\r' || C == '\t') {
      Pieces.push_back(std::move(Piece));
      Piece.clear();
    } else {
      Piece += C;
    }
  }
  if (!Piece.empty()) Pieces.push_back(std::move(Piece));
  return Pieces;
}

static std::string LinesText(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const auto& L : Lines) Text += L + "\r\n";
  return Text;
}

static std::vector<std::string> TextLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::string Line;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char C = Text[i];
    if (C == '\r' || C == '\n') {
      // CR LF counts as one break, and a lone CR or LF each end a line: "x\r\n\ny" gives "x", "",
      // "y".
      if (C == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      Lines.push_back(std::move(Line));
      Line.clear();
    } else {
      Line += C;
    }
  }
  if (!Line.empty()) Lines.push_back(std::move(Line));
  return Lines;
}

void BuildAddressList(int NameColumn, int AddressColumn, TEntryList& List, TQnStringGrid& Grid,
                      int Row) {
  // Row 0 and the last row are never read; with RowCount 5 the rows are 1 to 3, and a Row other
  // than -1 keeps only that one.
  for (int r = 1; r <= Grid.RowCount() - 2; ++r) {
    if (Row != -1 && Row != r) continue;
    auto Entry = std::make_unique<PrintRecord>();
    Entry->Key = Grid.Cells(0, r);
    Entry->Title = Grid.Cells(NameColumn, r);
    const std::vector<std::string> Pieces = SplitFields(Grid.Cells(AddressColumn, r));
    // Data holds each piece followed by CR LF, and Fields holds Title followed by the same pieces;
    // ReadEntryList builds entries of the same shape.
    Entry->Data = LinesText(Pieces);
    Entry->Fields.push_back(Entry->Title);
    Entry->Fields.insert(Entry->Fields.end(), Pieces.begin(), Pieces.end());
    List.push_back(std::move(Entry));
  }
}

void ReadEntryList(const std::string& Stream, TEntryList& List) {
  TValueReader R(Stream);
  // A Count of zero or below yields no entries; a Count larger than the stream holds makes a later
  // read throw, after earlier entries were already pushed into List.
  const std::int32_t Count = R.ReadInteger();
  for (std::int32_t i = 0; i < Count; ++i) {
    auto Entry = std::make_unique<PrintRecord>();
    Entry->Key = R.ReadString();
    Entry->Title = R.ReadString();
    Entry->Data = R.ReadChars();
    // Fields is rebuilt from Data's lines with Title put in front.
    Entry->Fields = TextLines(Entry->Data);
    Entry->Fields.insert(Entry->Fields.begin(), Entry->Title);
    List.push_back(std::move(Entry));
  }
}

// ---- Number texts --------------------------------------------------------------------------

std::string NumberTextOf(const std::string& Text) {
  std::string Kept;
  bool Point = false;
  // The scan runs from the end, so the first "." it meets is the text's last one and any earlier
  // ones are dropped: "1.2.3" gives "12.3".
  for (auto it = Text.rbegin(); it != Text.rend(); ++it) {
    const char C = *it;
    if ((C >= '0' && C <= '9') || C == '-') {
      Kept.insert(Kept.begin(), C);
    } else if (C == '.' && !Point) {
      Point = true;
      Kept.insert(Kept.begin(), C);
    }
  }
  return Kept.empty() ? "0" : Kept;
}

// Every amount and number text is read by the one reading of numbers (ReadNumberText), whatever
// the desktop's locale; a text that does not read counts as 0.
static double NumberOf(const std::string& Text) {
  double Value = 0;
  return ReadNumberText(Text, Value) ? Value : 0.0;
}

bool ReadAmountText(const std::string& Text, double& Value) { return ReadNumberText(Text, Value); }

std::string AmountRefusal(const std::string& Text, const std::string& FieldName) {
  double Value = 0;
  // Empty text and text made only of spaces pass with no refusal.
  if (Text.find_first_not_of(' ') == std::string::npos || ReadAmountText(Text, Value)) return "";
  return "The value \"" + Text + "\" of " + FieldName +
         " is not an amount as this program reads numbers: write it as 1234.50 or 1,234.50.";
}

bool IsMoneyKind(const std::string& Kind) { return LowerCase(Kind) == "money"; }

std::string TypedAmountRefusal(const TConfiguration& Config, const ItemRecord& Record,
                               const std::array<std::string, 10>& DetailsBefore,
                               const std::array<std::string, 6>& OthersBefore) {
  // Details are checked before others, and only fields whose text changed since before; the first
  // refusal found is the one returned.
  for (std::size_t i = 0; i < 10; ++i)
    if (IsMoneyKind(Config.DetailKinds[i]) && Record.Details[i] != DetailsBefore[i])
      if (std::string Refusal = AmountRefusal(Record.Details[i], Config.DetailNames[i]); !Refusal.empty())
        return Refusal;
  for (std::size_t i = 0; i < 6; ++i)
    if (IsMoneyKind(Config.OtherKinds[i]) && Record.Others[i] != OthersBefore[i])
      if (std::string Refusal = AmountRefusal(Record.Others[i], Config.OtherNames[i]); !Refusal.empty())
        return Refusal;
  return "";
}

static std::string TwoDecimals(double Value) { return FixedPointText(Value, 2); }

std::string RoundNumberText(const std::string& Text) {
  const double Value = NumberOf(Text);
  // The current rounding mode is saved and restored, so the caller's mode is unchanged; in
  // between, ties go to even: 2.5 gives "2" and 3.5 gives "4".
  const int Old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double Rounded = std::nearbyint(Value);
  std::fesetround(Old);
  // -0.4 rounds to negative zero, which compares equal to 0 and is written as plain 0.
  return FixedPointText(Rounded == 0 ? 0.0 : Rounded, 0);
}

std::string AddNumberText(const std::string& A, const std::string& B) {
  return TwoDecimals(NumberOf(A) + NumberOf(B));
}
std::string SubtractNumberText(const std::string& A, const std::string& B) {
  return TwoDecimals(NumberOf(A) - NumberOf(B));
}
std::string MaxNumberText(const std::string& A, const std::string& B) {
  return TwoDecimals(std::max(NumberOf(A), NumberOf(B)));
}
std::string MinNumberText(const std::string& A, const std::string& B) {
  return TwoDecimals(std::min(NumberOf(A), NumberOf(B)));
}
std::string DivideNumberText(const std::string& A, const std::string& B) {
  const double D = NumberOf(B);
  // An unreadable B also reads as 0, so it gives "NA" too.
  if (D == 0) return "NA";
  return TwoDecimals(NumberOf(A) / D);
}

std::string SumNumberList(const std::vector<std::string>& List) {
  double Sum = 0;
  for (const auto& Line : List) {
    double Value = 0;
    // Lines that do not read as amounts add nothing: "1,000.50", "abc", "2" sum to 1002.5.
    if (ReadNumberText(Line, Value)) Sum += Value;
  }
  return TwoDecimals(Sum);
}
