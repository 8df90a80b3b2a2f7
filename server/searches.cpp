/*
 * Runs the search commands: a request body is loaded into a grid, its rows become search terms,
 * and TRecordSearch prepares each term once by deciding its field kind, range test and, for
 * column-backed fields, the database column to read. PerformSearch tests every record index
 * against all terms and replies with the code and name of each match. SendSearchDisplay looks up
 * records by code and fills one result column per requested field code. Grid-column terms first
 * scan the record's stored grid text directly and load the full grid, cached per record in FGrid3
 * or FGrid4, only when that text is not in the simple form.
 */
#include "server/searches.h"

#include <algorithm>

#include "controls/grid/grid_utils.h"
#include "platform/rtl/sysutils.h"

namespace {

// A plain, case-sensitive substring test; an empty Part is found in any text.
bool Contains(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

// The text as a number when all of it reads as one, an amount as everywhere ("$1,234.50").
bool ReadNumber(const std::string& Text, double& Value) { return ReadNumberText(Text, Value); }

// "$1,234.50" keeps its digits and last dot as "1234.50" and reads 1234.5; text that still fails
// to read, such as a lone ".", gives 0 rather than an error.
double FilteredNumber(const std::string& Text) {
  double Value = 0;
  return TryStrToFloat(NumberText(Text), Value) ? Value : 0;
}

// Converts an index for vector subscripts; callers pass indexes that are already known to be
// non-negative.
std::size_t At(int Index) { return static_cast<std::size_t>(Index); }

// The request body loaded into a cleared grid of Cols columns and Rows rows; replies Error and
// keeps the grid as it was when the body is not a grid text stream.
void LoadBodyGrid(const THandlerContext& Context, TQnStringGrid& Grid, int Cols, int Rows, const char* Error) {
  // The grid is cleared before loading, so a failed load leaves the cleared size rather than the
  // previous contents.
  PrepareWorkGrid(Grid);
  ClearGrid(Grid, Cols, Rows);
  // On a bad body the error is replied, but the caller still goes on with the cleared grid.
  try {
    LoadGridText(Grid, Context.ReadBody(), Cols, Rows);
  } catch (const std::exception&) {
    Context.Reply(Error);
  }
}

// The term's field kinds, decided once from its code.
enum class TKind { Description, Detail, Item, Status, Name, Memo, GridCells, GridColumn, Other, None };

// Codes are mostly multiples of ten, with the tens digit choosing the kind and Slot the index
// within it: 120 gives Detail slot 2, 430 GridColumn slot 4 on grid 3, and 510 GridColumn slot 2
// on grid 4. Grid3 defaults to true and is cleared only for codes 255 and 50x.
TKind KindOf(int Code, int& Slot, bool& Grid3) {
  Grid3 = true;
  Slot = 0;
  if (Code < 0) return TKind::None;
  const int Tens = Code / 10;
  const bool Round = Code % 10 == 0;
  // The single codes are checked before the multiple-of-ten test, because 197 and 255 are not
  // multiples of ten and 200, 210 and 250 fall in tens gaps.
  if (Code == 197) return TKind::Item;
  if (Code == 200) return TKind::Status;
  if (Code == 210) return TKind::Name;
  if (Code == 250 || Code == 255) {
    Grid3 = Code == 250;
    return TKind::GridCells;
  }
  // Any other code not ending in 0, such as 25, gets no test.
  if (!Round) return TKind::None;
  // Codes 0 to 90 give description slots 0 to 9, so code 0 is description 0.
  if (Tens <= 9) return Slot = Tens, TKind::Description;
  if (Tens >= 10 && Tens <= 19) return Slot = Tens - 10, TKind::Detail;
  if (Tens >= 22 && Tens <= 24) return Slot = Tens - 22, TKind::Memo;
  if (Tens >= 26 && Tens <= 31) return Slot = Tens - 26, TKind::Other;
  // Grid columns start at slot 1, so code 400 tests column 1 and code 490 tests column 10; column
  // 0 is never searched this way.
  if (Tens >= 40 && Tens <= 49) return Slot = Tens - 39, TKind::GridColumn;
  if (Tens >= 50 && Tens <= 59) return Grid3 = false, Slot = Tens - 49, TKind::GridColumn;
  return TKind::None;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Terms and their tests

std::vector<TSearchTerm> ReadSearchTerms(const TQnStringGrid& Grid) {
  std::vector<TSearchTerm> Terms;
  // Reading stops once MaxSearchTerms terms have been collected; rows after that are ignored even
  // if they are filled.
  for (int Row = 0; Row < Grid.RowCount() && static_cast<int>(Terms.size()) < MaxSearchTerms; ++Row) {
    bool Blank = true;
    // A row counts as blank only when every cell is empty, and blank rows are skipped without
    // using up a term slot.
    for (int Col = 0; Col < Grid.ColCount() && Blank; ++Col) Blank = Grid.Cells(Col, Row).empty();
    if (Blank) continue;
    TSearchTerm T;
    // Column 3 holds the field code, column 4 the invert flag (only "2" inverts), columns 5 and 6
    // the range bounds, and columns 8 to 10 the item name, text and exact flag (only "1" means
    // exact).
    T.Field = StrToInt(Grid.Cells(3, Row));
    T.Invert = StrToInt(Grid.Cells(4, Row)) == 2;
    T.Low = Grid.Cells(5, Row);
    T.High = Grid.Cells(6, Row);
    T.ItemText = Grid.Cells(8, Row);
    T.ItemName = Grid.Cells(9, Row);
    T.ItemExact = StrToInt(Grid.Cells(10, Row)) == 1;
    Terms.push_back(std::move(T));
  }
  return Terms;
}

// Keeps the digits and only the last dot, so "1.2.3" gives "12.3" and "$1,234.50" gives "1234.50";
// text with no digits or dot gives "0". Signs are dropped.
std::string NumberText(const std::string& Text) {
  const std::size_t LastDot = Text.rfind('.');
  std::string Out;
  for (std::size_t i = 0; i < Text.size(); ++i)
    if ((Text[i] >= '0' && Text[i] <= '9') || i == LastDot) Out += Text[i];
  return Out.empty() ? "0" : Out;
}

// The range test with the term's texts already lower-cased and read as numbers.
struct TRange {
  // The lower-cased copies are made once per term so that each test only lower-cases the record
  // value.
  std::string Low, High, LowerLow, LowerHigh;
  bool Numeric = false;
  double LowValue = 0, HighValue = 0;

  TRange() = default;
  TRange(const std::string& L, const std::string& H)
      : Low(L), High(H), LowerLow(LowerCase(L)), LowerHigh(LowerCase(H)) {
    // The range is numeric only when both bounds read as numbers; one numeric bound and one empty
    // bound makes a text range.
    Numeric = ReadNumber(Low, LowValue) && ReadNumber(High, HighValue);
  }

  bool Matches(const std::string& Value) const {
    double v = 0;
    // A numeric range is inclusive at both ends, and a value that does not read as a number falls
    // through to the text comparison below.
    if (Numeric && ReadNumber(Value, v)) return LowValue <= v && v <= HighValue;
    const std::string Lower = LowerCase(Value);
    // With one bound empty, the other bound is tested as a case-insensitive substring; with both
    // empty, the empty string is contained in everything, so every value matches.
    if (Low.empty() || High.empty()) return Contains(Lower, Low.empty() ? LowerHigh : LowerLow);
    // Each bound is compared only over its own length, so Low "b" and High "d" accept "delta" and
    // "dog" but not "apple" or "eagle".
    return Lower.compare(0, LowerLow.size(), LowerLow) >= 0 && Lower.compare(0, LowerHigh.size(), LowerHigh) <= 0;
  }
};

bool RangeMatches(const std::string& Value, const std::string& Low, const std::string& High) {
  return TRange(Low, High).Matches(Value);
}

// One term with everything derived from it ahead of the record loop: kind, slot, grid choice,
// prepared range and lower-cased texts.
struct TRecordSearch::TPrepared {
  TSearchTerm Term;
  TKind Kind = TKind::None;
  int Slot = 0;
  bool Grid3 = true;
  TRange Range;
  std::string LowerLow, LowerItemText;
  int ItemRow = -1;  // the configuration's item row named by the term, -1 when none
  double ItemLow = 0, ItemHigh = 0;
  const TFieldColumn* Column = nullptr;  // the field of every record, for a text field's term
};

// Terms beyond MaxSearchTerms are dropped, and each kept term is prepared in its original order,
// which is the order Matches tests them.
TRecordSearch::TRecordSearch(const TDatabase& Database, std::vector<TSearchTerm> Terms)
    : FDatabase(Database), FGrid3(nullptr), FGrid4(nullptr) {
  PrepareWorkGrid(FGrid3);
  PrepareWorkGrid(FGrid4);
  if (Terms.size() > At(MaxSearchTerms)) Terms.resize(At(MaxSearchTerms));
  for (TSearchTerm& T : Terms) {
    TPrepared P;
    P.Kind = KindOf(T.Field, P.Slot, P.Grid3);
    P.Range = TRange(T.Low, T.High);
    P.LowerLow = LowerCase(T.Low);
    P.LowerItemText = LowerCase(T.ItemText);
    if (P.Kind == TKind::Item) {
      const auto& Names = Database.Config.ItemNames;
      // The scan runs from the last item name backward and stops at the first hit, so when names
      // repeat the highest row wins.
      for (int i = static_cast<int>(Names.size()) - 1; i >= 0 && P.ItemRow < 0; --i)
        if (Names[At(i)] == T.ItemName) P.ItemRow = i;
      P.ItemLow = FilteredNumber(T.Low);
      P.ItemHigh = FilteredNumber(T.High);
    }
    // Description, detail, name and other fields are read from their columns, in record order.
    if (P.Kind == TKind::Description) P.Column = Database.Column(P.Slot);
    if (P.Kind == TKind::Detail) P.Column = Database.Column(10 + P.Slot);
    if (P.Kind == TKind::Name) P.Column = Database.Column(20);
    if (P.Kind == TKind::Other) P.Column = Database.Column(21 + P.Slot);
    P.Term = std::move(T);
    FTerms.push_back(std::move(P));
  }
}

// Keeps the last record loaded into each of the two grids and reloads only when a different record
// is asked for, so several grid terms on one record share a single load.
TQnStringGrid& TRecordSearch::RecordGrid(const ItemRecord& Record, bool Grid3) {
  TQnStringGrid& Grid = Grid3 ? FGrid3 : FGrid4;
  const ItemRecord*& Of = Grid3 ? FGrid3Of : FGrid4Of;
  if (Of != &Record) {
    // The cache mark is cleared before loading, so a load that throws does not leave the grid
    // marked as holding this record.
    Of = nullptr;
    LoadRecordGrid(FDatabase, Record, Grid3 ? TRecordGrid::Grid3 : TRecordGrid::Grid4, Grid);
    Of = &Record;
  }
  return Grid;
}

namespace {

// A decimal number of at most nine digits at the start of Text, taken with the byte after it,
// which must be Stop.
bool TakeNumber(std::string_view& Text, char Stop, int& Value) {
  // Value is at most nine digits, which stays below the int limit, for example 999999999.
  std::size_t i = 0;
  Value = 0;
  // The loop reads at most ten digits so that a run of ten or more can be told apart and rejected.
  for (; i < Text.size() && i < 10 && Text[i] >= '0' && Text[i] <= '9'; ++i) Value = Value * 10 + (Text[i] - '0');
  // "12,3" with Stop ',' gives 12 and leaves "3"; "12" alone or "12;3" fails and leaves Text
  // unchanged.
  if (i == 0 || i > 9 || i >= Text.size() || Text[i] != Stop) return false;
  Text.remove_prefix(i + 1);
  return true;
}

// The next line of a grid text: up to a CR, which goes with the byte after it.
std::string_view TakeLine(std::string_view& Text) {
  const std::size_t Cr = Text.find('\r');
  const std::string_view Line = Text.substr(0, Cr);
  // The CR and the byte after it, normally the LF of a CRLF pair, are both consumed; std::min
  // covers a CR that is the last byte. Without a CR the whole rest is one line and Text becomes
  // empty.
  Text.remove_prefix(Cr == std::string_view::npos ? Text.size() : std::min(Text.size(), Cr + 2));
  return Line;
}

}  // namespace

// Returning false means the text is not in the simple form and Found is unset, and the caller then
// falls back to the loaded grid; returning true means Found holds the answer.
bool TRecordSearch::ScanGridColumn(const TPrepared& P, const ItemRecord& Record, bool& Found) {
  // The grid's own form: "cols,rows", then "col,row,text" lines of plain numbers, texts without
  // coded line breaks, and a size the grid takes as it is.  Anything else is the grid's to read.
  std::string_view Text = P.Grid3 ? Record.Grid3 : Record.Grid4;
  if (Text.empty()) return false;
  std::string_view Head = TakeLine(Text);
  int Cols = 0, Rows = 0;
  std::string_view Size = Head;
  if (!TakeNumber(Size, ',', Cols)) return false;
  for (char C : Size)
    if (C < '0' || C > '9') return false;
  // Row counts above seven digits are rejected before the digits are added up, which keeps Rows
  // within int.
  if (Size.empty() || Size.size() > 7) return false;
  for (char C : Size) Rows = Rows * 10 + (C - '0');
  // The slot must lie inside the stated column count, and grids above two million cells are left
  // to the full loader.
  if (Cols < 1 || Rows < 1 || P.Slot >= Cols || static_cast<long long>(Cols) * Rows > 2000000)
    return false;
  // FColumn is a member reused across calls to avoid reallocating; its views point into Record's
  // grid text and are valid only during this call.
  FColumn.assign(static_cast<std::size_t>(Rows), std::string_view());
  while (!Text.empty()) {
    std::string_view Line = TakeLine(Text);
    int Col = 0, Row = 0;
    if (!TakeNumber(Line, ',', Col) || !TakeNumber(Line, ',', Row)) return false;
    // Any line containing backspace, tab or newline sends the record to the full grid reader.
    if (Line.find_first_of("\b\t\n") != std::string_view::npos) return false;
    // The last line of a cell wins; an empty text is an empty cell.
    if (Col == P.Slot && Row < Rows) FColumn[static_cast<std::size_t>(Row)] = Line.empty() ? std::string_view() : Line;
  }
  // Row 0 is skipped, as in the fallback loop in TestTerm. Empty cells are tested once at the end,
  // since each empty cell would give the same result.
  bool AnyEmpty = false;
  Found = false;
  for (std::size_t Row = 1; Row < FColumn.size() && !Found; ++Row) {
    if (FColumn[Row].empty())
      AnyEmpty = true;
    else
      Found = P.Range.Matches(std::string(FColumn[Row]));
  }
  // An empty cell still counts when the range accepts the empty string, for example when both
  // bounds are empty.
  if (!Found && AnyEmpty) Found = P.Range.Matches(std::string());
  return true;
}

// Column-backed kinds arrive here only from Matches(const ItemRecord&); Matches(int) reads them
// from the column directly.
bool TRecordSearch::TestTerm(const TPrepared& P, const ItemRecord& Record) {
  const TSearchTerm& T = P.Term;
  switch (P.Kind) {
    case TKind::Description:
      // Description terms are case-sensitive substring tests of the raw Low text, with no range;
      // Matches(int) uses the same rule on the column.
      return Contains(Record.Descriptions[At(P.Slot)], T.Low);
    case TKind::Detail:
      return P.Range.Matches(Record.Details[At(P.Slot)]);
    case TKind::Name:
      return P.Range.Matches(Record.Name);
    case TKind::Other:
      return P.Range.Matches(Record.Others[At(P.Slot)]);
    // Passes when Low names a check box that is set on the record; any other Low fails.
    case TKind::Status:
      return (T.Low == "Checkbox1" && Record.Checks[0]) || (T.Low == "Checkbox2" && Record.Checks[1]) ||
             (T.Low == "Checkbox3" && Record.Checks[2]);
    // Memo terms pass when any memo line contains Low, with both sides compared in lower case.
    case TKind::Memo:
      return std::any_of(Record.Memos[At(P.Slot)].begin(), Record.Memos[At(P.Slot)].end(),
                         [&](const std::string& Line) { return Contains(LowerCase(Line), P.LowerLow); });
    case TKind::GridCells:
      // Searches every cell of the chosen grid for Low, using the grid's own FindText; X is
      // negative when nothing is found.
      return RecordGrid(Record, P.Grid3).FindText(T.Low).X >= 0;
    case TKind::GridColumn: {
      bool Found = false;
      // The fast scan is tried first, and a loaded grid is built only when the scan reports the
      // text is not in the simple form.
      if (ScanGridColumn(P, Record, Found)) return Found;
      const TQnStringGrid& Grid = RecordGrid(Record, P.Grid3);
      for (int Row = 1; Row < Grid.RowCount(); ++Row)
        if (P.Range.Matches(Grid.Cells(P.Slot, Row))) return true;
      return false;
    }
    case TKind::Item: {
      // Item terms fail when the named item was not found in the configuration or when the
      // record's check for that row is not set.
      if (P.ItemRow < 0 || !Record.ItemChecks[At(P.ItemRow)]) return false;
      const double Value = FilteredNumber(Record.ItemNames[At(P.ItemRow)]);
      // Each bound is applied only when its text is given, so an empty Low with High "10" tests
      // only Value <= 10.
      const bool HasLow = !T.Low.empty(), HasHigh = !T.High.empty();
      if (HasLow && Value < P.ItemLow) return false;
      if (HasHigh && Value > P.ItemHigh) return false;
      // With no item text the numeric bounds decide alone; otherwise the record's item value must
      // equal the text exactly or contain it, in lower case.
      if (T.ItemText.empty()) return true;
      const std::string Second = LowerCase(Record.ItemValues[At(P.ItemRow)]);
      return T.ItemExact ? Second == P.LowerItemText : Contains(Second, P.LowerItemText);
    }
    case TKind::None:
      break;
  }
  return true;  // a code without a test leaves the previous result, which was a pass
}

bool TRecordSearch::Matches(int Index) {
  // An empty term list matches nothing, not everything.
  if (FTerms.empty()) return false;
  const ItemRecord* Record = nullptr;  // looked up when a term needs more than a column
  for (const TPrepared& P : FTerms) {
    bool Result;
    // Column-backed terms read only the column entry for this index, so the full record is fetched
    // only if some term needs it, and then once per index.
    if (P.Column) {
      const std::string_view Text = P.Column->At(static_cast<std::size_t>(Index));
      // Description keeps its case-sensitive substring rule; the other column kinds use the range
      // test.
      Result = P.Kind == TKind::Description ? Text.find(P.Term.Low) != std::string_view::npos
                                            : P.Range.Matches(std::string(Text));
    } else {
      if (!Record) Record = &FDatabase.Record(Index);
      Result = TestTerm(P, *Record);
    }
    // A term fails the record when its result equals Invert: a plain term must pass and an
    // inverted one must not. None terms are never checked.
    if (P.Kind != TKind::None && Result == P.Term.Invert) return false;
  }
  return true;
}

bool TRecordSearch::Matches(const ItemRecord& Record) {
  if (FTerms.empty()) return false;
  for (const TPrepared& P : FTerms) {
    const bool Result = TestTerm(P, Record);
    if (P.Kind != TKind::None && Result == P.Term.Invert) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Commands "2" and "5"

void LoadSearch(const THandlerContext& Context) {
  // Starts as an 11-column, one-row grid; the body's own size then decides the number of term
  // rows.
  TQnStringGrid SearchGrid(nullptr);
  LoadBodyGrid(Context, SearchGrid, 11, 1, "<HTML>Error in Search Request</HTML>");
  PerformSearch(Context, ReadSearchTerms(SearchGrid));
}

void PerformSearch(const THandlerContext& Context, std::vector<TSearchTerm> Terms) {
  const TDatabase& D = Context.Database;
  TRecordSearch Search(D, std::move(Terms));
  std::vector<int> Found;
  // Every index is tested in database order, so Found and the reply keep that order.
  for (int i = 0; i < D.Count(); ++i)
    if (Search.Matches(i)) Found.push_back(i);

  TQnStringGrid& Result = Context.ResultGrid;
  PrepareWorkGrid(Result);
  // Rows are filled from 0, one per match, with the code and name; the one extra row is left
  // cleared.
  ClearGrid(Result, 2, static_cast<int>(Found.size()) + 1);
  for (std::size_t Row = 0; Row < Found.size(); ++Row) {
    const ItemRecord& R = D.Record(Found[Row]);
    Result.SetCells(0, static_cast<int>(Row), R.Code);
    Result.SetCells(1, static_cast<int>(Row), R.Name);
  }
  ReturnData(Context);
}

// Uses its own field codes, which differ from ReturnValue's: 0-9 descriptions, 10-19 details, 20
// status, 21 name, 22-27 others, 28 the record code; any other code gives an empty value.
std::string DisplayValue(const ItemRecord& Record, int Code) {
  if (Code >= 0 && Code <= 9) return Record.Descriptions[At(Code)];
  if (Code >= 10 && Code <= 19) return Record.Details[At(Code - 10)];
  // Status words are concatenated with trailing spaces, so checks 1 and 3 give "Working Not
  // Available ".
  if (Code == 20) {
    std::string Status;
    if (Record.Checks[0]) Status += "Working ";
    if (Record.Checks[1]) Status += "Available ";
    if (Record.Checks[2]) Status += "Not Available ";
    return Status;
  }
  if (Code == 21) return Record.Name;
  if (Code >= 22 && Code <= 27) return Record.Others[At(Code - 22)];
  if (Code == 28) return Record.Code;
  return {};
}

void SendSearchDisplay(const THandlerContext& Context) {
  TQnStringGrid SearchGrid(nullptr);
  // Row 0 holds the column titles, row 1 the field codes, and rows 2 onward the record codes to
  // display.
  LoadBodyGrid(Context, SearchGrid, 11, 100, "<HTML>Error in Search Display Request</HTML>");
  const TDatabase& D = Context.Database;
  const int Cols = SearchGrid.ColCount();
  TQnStringGrid& Result = Context.ResultGrid;
  PrepareWorkGrid(Result);
  // The title row is copied as is, so the reply has titles even when no record is found.
  ClearGrid(Result, Cols, 1);
  for (int Col = 0; Col < Cols; ++Col) Result.SetCells(Col, 0, SearchGrid.Cells(Col, 0));

  std::vector<int> Found;
  // Codes that match no record are skipped silently, so the output may have fewer rows than the
  // request.
  for (int Row = 2; Row < SearchGrid.RowCount(); ++Row) {
    const int Index = D.FindRecordIndex(SearchGrid.Cells(0, Row));
    if (Index >= 0) Found.push_back(Index);
  }
  try {
    // The column codes are read when the first record needs them.
    std::vector<int> Codes;
    if (!Found.empty())
      for (int Col = 0; Col < Cols; ++Col) Codes.push_back(StrToInt(SearchGrid.Cells(Col, 1)));
    // Each found record gets row k + 1 below the titles; empty values are not written, which
    // leaves the cleared cell.
    Result.SetRowCount(static_cast<int>(Found.size()) + 1);
    for (std::size_t k = 0; k < Found.size(); ++k) {
      const ItemRecord& R = D.Record(Found[k]);
      for (int Col = 0; Col < Cols; ++Col) {
        std::string Value = DisplayValue(R, Codes[At(Col)]);
        if (!Value.empty()) Result.SetCells(Col, static_cast<int>(k) + 1, Value);
      }
    }
  } catch (const std::exception&) {
    // After an error the reply text is followed by whatever the result grid holds so far, because
    // ReturnData still runs.
    Context.Reply("<HTML>Error in search display request</html>");
  }
  ReturnData(Context);
}
