/*
 * Builds a quick report from chosen record fields and filters the rows the server sends back.
 * TQuickReportSetup keeps a 29-entry field menu and the ordered Items picked from it, and disables
 * each picked entry so no code is chosen twice. ReportRequest turns Items into a two-row grid,
 * which Generate posts as command "3" before loading the reply into the report's data grid; the
 * format file stores Items and the scope flag. TQuickReport then copies into the display grid each
 * data row that passes every column filter, and the search list when asked, leaving out column 0,
 * which holds the record IDs.
 */
#include "client/reports/quick_report.h"

#include <algorithm>
#include <set>

#include "client/core/server_requests.h"
#include "client/reports/search_list.h"
#include "controls/grid/qn_grid.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/typed_stream.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal_service.h"

// ---- Setup -------------------------------------------------------------------------------------

namespace {
// Item codes are 10, 20, ... 290, one per menu entry, and ValidItemCode accepts exactly those, so
// a format file cannot name a code the menu lacks.
constexpr int kMenuItems = 29;
bool ValidItemCode(int Code) { return Code >= 10 && Code <= 10 * kMenuItems && Code % 10 == 0; }
}  // namespace

TQuickReportSetup::TQuickReportSetup(TReportHost& Host) : FHost(Host) { Activate(); }

// Captions come from the host's current field names, but enabled flags carry over by position, so
// fields already in Items stay disabled when the names change. Codes 10-100 take
// DescriptionNames[0-9], 110-200 DetailNames[0-9], 210 the notes page, 220 "Record ID", 230 the
// record title and 240-290 OtherNames[0-5]; for example i = 25 gives code 260 and OtherNames[2].
void TQuickReportSetup::Activate() {
  const TFieldCaptions& C = FHost.Captions;
  std::vector<TFieldMenuItem> Old = std::move(Menu);
  Menu.clear();
  for (int i = 0; i < kMenuItems; ++i) {
    const int Code = 10 * i + 10;
    std::string Caption;
    if (Code <= 100) Caption = C.DescriptionNames[i];
    else if (Code <= 200) Caption = C.DetailNames[i - 10];
    else if (Code == 210) Caption = C.PageCaptions[TFieldCaptions::NotesPage];
    else if (Code == 220) Caption = "Record ID";
    else if (Code == 230) Caption = C.RecordTitle;
    else Caption = C.OtherNames[(Code - 240) / 10];
    // On the first activation there is no old menu, so every entry starts enabled.
    const bool Enabled = static_cast<int>(Old.size()) > i ? Old[i].Enabled : true;
    Menu.push_back({Code, Caption, Enabled});
  }
}

void TQuickReportSetup::SetItemEnabled(int Code, bool Enabled) {
  for (auto& Item : Menu)
    if (Item.Code == Code) Item.Enabled = Enabled;
}

// Remove, Generate and Save can be used only while at least one item is listed.
void TQuickReportSetup::UpdateButtons() {
  RemoveEnabled = GenerateEnabled = SaveEnabled = !Items.empty();
}

// A disabled or unknown code is ignored. Otherwise the item is appended and its entry disabled,
// which is what keeps each code in Items at most once.
void TQuickReportSetup::OnItemClick(int Code) {
  for (const auto& Item : Menu)
    if (Item.Code == Code && Item.Enabled) {
      Items.push_back({Item.Caption, Code});
      SetItemEnabled(Code, false);
      UpdateButtons();
      return;
    }
}

// An out-of-range index, including -1 for no selection, does nothing. The entry is re-enabled
// before the erase so the field can be picked again.
void TQuickReportSetup::RemoveBtnClick(int Index) {
  if (Index < 0 || Index >= static_cast<int>(Items.size())) return;
  SetItemEnabled(Items[Index].Code, true);
  Items.erase(Items.begin() + Index);
  UpdateButtons();
}

void TQuickReportSetup::MoveUpBtnClick(int Index) {
  // Index 0 has nothing above it, and a bad index does nothing.
  if (Index <= 0 || Index >= static_cast<int>(Items.size())) return;
  std::swap(Items[Index], Items[Index - 1]);
}

void TQuickReportSetup::MoveDownBtnClick(int Index) {
  // The last item cannot move down; with an empty list the upper bound is -1, so every index is
  // rejected.
  if (Index < 0 || Index >= static_cast<int>(Items.size()) - 1) return;
  std::swap(Items[Index], Items[Index + 1]);
}

// Column 0 is always "Record ID" over "220", so the reply's first column carries the record IDs.
// Passes matches those against the search list, and LoadReportRows leaves that column out. The
// items follow from column 1, so two items give a grid of 3 columns by 2 rows.
std::string TQuickReportSetup::ReportRequest() const {
  TQnStringGrid Grid(nullptr);
  Grid.SetColCount(static_cast<int>(Items.size()) + 1);
  Grid.SetRowCount(2);
  Grid.SetCells(0, 0, "Record ID");
  Grid.SetCells(0, 1, "220");
  for (std::size_t i = 0; i < Items.size(); ++i) {
    Grid.SetCells(static_cast<int>(i) + 1, 0, Items[i].Caption);
    Grid.SetCells(static_cast<int>(i) + 1, 1, std::to_string(Items[i].Code));
  }
  return GridStreamText(Grid);
}

// The reply is parsed into a local grid first, so DataGrid is cleared and overwritten only after
// both the post and the parse succeed. The raw reply is written to "testdata.txt" before parsing,
// even when it turns out not to be a grid.
bool TQuickReportSetup::Generate(TQnStringGrid& DataGrid) {
  TServerSession& Session = *FHost.Session;
  std::string Reply;
  try {
    Reply = Session.Post("3", ReportRequest(), false);
  } catch (const std::exception&) {
    MessageDlg(TSearchTerms::RequestProblemText, mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  Session.WriteDiagnostic("testdata.txt", Reply);
  TQnStringGrid Loaded(nullptr);
  Loaded.SetColCount(2);
  Loaded.SetRowCount(1);
  try {
    LoadGridStream(Loaded, Reply);
  } catch (const std::exception& E) {
    MessageDlg(E.what(), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  ClearCells(DataGrid);
  DataGrid.SetColCount(Loaded.ColCount());
  DataGrid.SetRowCount(Loaded.RowCount());
  for (int r = 0; r < Loaded.RowCount(); ++r)
    for (int c = 0; c < Loaded.ColCount(); ++c) DataGrid.SetCells(c, r, Loaded.Cells(c, r));
  return true;
}

// The layout is a list of caption and code pairs followed by the scope flag, and ReadFormatFile
// reads them in the same order. Errors in opening or writing go up to the caller.
void TQuickReportSetup::WriteFormatFile(const std::string& FileName) const {
  TFileStream File(FileName, fmCreate);
  TWriter W(File, 100);
  W.WriteListBegin();
  for (const auto& Item : Items) {
    W.WriteString(Item.Caption);
    W.WriteInteger(Item.Code);
  }
  W.WriteListEnd();
  W.WriteBoolean(SearchListRecords);
}

// Everything is read into Read and SearchList first. A failed open, a bad read, an invalid or
// repeated code, or bytes after the flag makes it return false and leaves Items, Menu and the
// scope untouched.
bool TQuickReportSetup::ReadFormatFile(const std::string& FileName) {
  std::vector<TReportItem> Read;
  bool SearchList = false;
  try {
    TFileStream File(FileName, fmOpenRead);
    TReader Reader(File, 100);
    Reader.ReadListBegin();
    std::set<int> Codes;
    while (!Reader.EndOfList()) {
      TReportItem Item;
      Item.Caption = Reader.ReadString();
      Item.Code = Reader.ReadInteger();
      // Each menu item can be chosen once: at most 29 entries, each code once.
      if (!ValidItemCode(Item.Code) || !Codes.insert(Item.Code).second) throw EReadError("item code");
      Read.push_back(std::move(Item));
    }
    Reader.ReadListEnd();
    SearchList = Reader.ReadBoolean();
    if (Reader.BytesLeft() > 0) throw EReadError("trailing bytes");
  } catch (const std::exception&) {
    MessageDlg(InvalidText, mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  // The menu is reset to all enabled and each loaded code is then disabled, so the menu matches
  // the new list.
  Items.clear();
  for (auto& Item : Menu) Item.Enabled = true;
  for (auto& Item : Read) {
    SetItemEnabled(Item.Code, false);
    Items.push_back(std::move(Item));
  }
  // A file whose flag is false leaves SearchListRecords as it was.
  if (SearchList) SearchListRecords = true;
  MessageDlg(LoadedText, mtInformation, TMsgDlgButtons{mbOK});
  UpdateButtons();
  return true;
}

// A cancelled dialog or an empty name does nothing. A write error shows its message instead of the
// saved notice.
void TQuickReportSetup::SaveQuickReportBtnClick() {
  TSaveDialog Dialog(nullptr);
  Dialog.SetFilter(FormatFilter);
  Dialog.SetDefaultExt("qrf");
  Dialog.SetFileName("");
  if (!Dialog.Execute() || Dialog.FileName().empty()) return;
  try {
    WriteFormatFile(Dialog.FileName());
  } catch (const std::exception& E) {
    MessageDlg(E.what(), mtError, TMsgDlgButtons{mbOK});
    return;
  }
  MessageDlg(SavedText, mtInformation, TMsgDlgButtons{mbOK});
}

void TQuickReportSetup::LoadBtnClick() {
  TOpenDialog Dialog(nullptr);
  Dialog.SetFilter(FormatFilter);
  Dialog.SetDefaultExt("qrf");
  Dialog.SetFileName("");
  if (!Dialog.Execute() || Dialog.FileName().empty()) return;
  // ReadFormatFile shows its own success or error message.
  ReadFormatFile(Dialog.FileName());
}

// ---- Header and footer -------------------------------------------------------------------------

std::array<std::string, 3> HeaderFooterCaptions(const THeaderFooterSettings& S, const std::string& DateText) {
  // p = 0, 1 and 2 stand for rpLeft, rpCenter and rpRight (enum values 1-3), so rpNone matches no
  // position. With Center "Sales" and both PagePosition and DatePosition set to rpCenter, the
  // centre caption is "Sales" + "  {PAGE}" + " " + DateText.
  const std::string* Texts[3] = {&S.Left, &S.Center, &S.Right};
  std::array<std::string, 3> Out;
  for (int p = 0; p < 3; ++p) {
    const auto Position = static_cast<TReportPosition>(p + 1);
    Out[p] = *Texts[p];
    if (S.PagePosition == Position) Out[p] += std::string(" ") + " {PAGE}";
    if (S.DatePosition == Position) Out[p] += " " + DateText;
  }
  return Out;
}

// ---- The report ----------------------------------------------------------------------------

TQuickReport::TQuickReport(TSearchList* List)
    : FList(List), FData(std::make_unique<TQnStringGrid>(nullptr)), FDisplay(std::make_unique<TQnStringGrid>(nullptr)) {
  FData->SetName("DataGrid");
  FData->SetColCount(2);
  FData->SetRowCount(1);
  FDisplay->SetName("DisplayGrid");
  // Today is a replaceable function, so the date filters and the header date can be worked out
  // against a fixed day.
  Today = [] { return Date(); };
}

TQuickReport::~TQuickReport() = default;

// Up to 101 columns get a filter. The existing filters are kept only when their count and every
// caption match row 0 of the data grid. Otherwise all are rebuilt, with Kind 3 for a caption that
// contains "date" in any case and Kind 1 for the rest.
void TQuickReport::FormActivate() {
  // The window is activated again after each filter's dialog: what the person set stays.
  const int Columns = std::min(FData->ColCount(), 101);
  bool Same = static_cast<int>(Filters.size()) == Columns;
  for (int c = 0; Same && c < Columns; ++c) Same = Filters[static_cast<std::size_t>(c)].Caption == FData->Cells(c, 0);
  if (!Same) {
    Filters.clear();
    for (int c = 0; c < Columns; ++c) {
      TColumnFilter F;
      F.Caption = FData->Cells(c, 0);
      F.Kind = LowerCase(F.Caption).find("date") != std::string::npos ? 3 : 1;
      Filters.push_back(F);
    }
  }
  LoadReportRows();
}

std::string TQuickReport::TodayText() const { return DateToStr(Today(), DateFormat); }

// The range is day-first when 'd' comes before 'm' in the lowercased format, or when there is a
// 'd' and no 'm'. "dd/mm/yyyy" gives "DD/MM", while "mm/dd/yyyy" and "yyyy-mm-dd" give "MM/DD".
std::string TQuickReport::RangeOrder() const {
  const std::string F = LowerCase(DateFormat);
  const auto Day = F.find('d'), Month = F.find('m');
  return Day != std::string::npos && (Month == std::string::npos || Day < Month) ? "DD/MM" : "MM/DD";
}

bool TQuickReport::MonthDayDate(const std::string& Text, int Year, TDateTime& Value, bool DayFirst) {
  // Exactly "MM/DD" or "DD/MM" (one-digit parts allowed), a real day of that year.
  const auto Slash = Text.find('/');
  // The slash must sit at index 1 or 2 with one or two characters after it: "1/5" and "12/31" pass
  // the shape check, while "/5", "123/4" and "1/" fail.
  if (Slash == std::string::npos || Slash == 0 || Slash > 2 || Text.size() - Slash - 1 < 1 ||
      Text.size() - Slash - 1 > 2)
    return false;
  int Month = 0, Day = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (i == Slash) continue;
    if (Text[i] < '0' || Text[i] > '9') return false;
    (i < Slash ? Month : Day) = (i < Slash ? Month : Day) * 10 + (Text[i] - '0');
  }
  // The digits before the slash were collected as Month, but with DayFirst they are the day. So
  // "29/02" becomes month 2, day 29, which TryEncodeDate then rejects in a common year.
  if (DayFirst) std::swap(Month, Day);
  return TryEncodeDate(Year, Month, Day, Value);
}

// A row passes only when every filter with non-empty Text accepts it and, when ListCodes is given,
// its record ID in column 0 is in that sorted list. A text filter compares the whole cell,
// ignoring case.
bool TQuickReport::Passes(int Row, const std::vector<std::string>* ListCodes) {
  const TDateTime Now = Today();
  const bool DayFirst = RangeOrder() == "DD/MM";
  WORD Year = 0, Month = 0, Day = 0;
  DecodeDate(Now, Year, Month, Day);
  for (int c = 0; c < static_cast<int>(Filters.size()); ++c) {
    const TColumnFilter& F = Filters[c];
    if (F.Text.empty()) continue;
    const std::string& Cell = FData->Cells(c, Row);
    if (F.Kind == 3) {
      // Dates are compared as month and day of this year: the range in the database's order of
      // day and month, each cell read in the database's date format.
      TDateTime From = 0, To = 0, Value = 0;
      // The range does not wrap around the year end: when From is after To, no value lies between
      // them and every row is rejected.
      bool Ok = MonthDayDate(F.From, Year, From, DayFirst) && MonthDayDate(F.To, Year, To, DayFirst);
      if (Cell.empty()) {
        // An empty date cell counts as today. The cast drops the time of day, so the value equals
        // a From or To of today.
        Value = static_cast<double>(static_cast<long long>(Now));
      } else {
        TDateTime CellDate = 0;
        WORD CellYear = 0, CellMonth = 0, CellDay = 0;
        Ok = Ok && TryStrToDate(Cell, CellDate, DateFormat);
        if (Ok) DecodeDate(CellDate, CellYear, CellMonth, CellDay);
        // 29 February of a leap year falls on 1 March of a common one.
        Ok = Ok && (TryEncodeDate(Year, CellMonth, CellDay, Value) ||
                    (CellMonth == 2 && CellDay == 29 && TryEncodeDate(Year, 3, 1, Value)));
      }
      if (!Ok || Value < From || Value > To) return false;
    } else if (LowerCase(Cell) != LowerCase(F.Text)) {
      return false;
    }
  }
  if (ListCodes && !std::binary_search(ListCodes->begin(), ListCodes->end(), FData->Cells(0, Row))) return false;
  return true;
}

// The display grid takes data columns 1 onward, header included, and keeps one spare empty row at
// its end for the next passing row to fill. Three passing rows grow it from 2 to 5 rows, and it is
// trimmed to 4 afterwards; with none it stays at the header and one empty row.
void TQuickReport::LoadReportRows() {
  ClearCells(*FDisplay);
  // The grid sorts and exports its dates as the database writes them.
  FDisplay->DateFormat = DateFormat;
  // There is at least one column, even when the data grid holds only the record ID column.
  const int Cols = std::max(1, FData->ColCount() - 1);
  FDisplay->SetColCount(Cols);
  FDisplay->SetRowCount(2);
  for (int c = 1; c < FData->ColCount(); ++c) FDisplay->SetCells(c - 1, 0, FData->Cells(c, 0));
  std::vector<std::string> Codes;
  // The search list's codes are sorted here because Passes looks them up by binary search.
  if (SearchListOnly && FList) {
    for (int r = 0; r < FList->RowCount(); ++r) Codes.push_back(FList->Code(r));
    std::sort(Codes.begin(), Codes.end());
  }
  for (int r = 1; r < FData->RowCount(); ++r) {
    if (!Passes(r, SearchListOnly && FList ? &Codes : nullptr)) continue;
    const int Last = FDisplay->RowCount() - 1;
    for (int c = 1; c < FData->ColCount(); ++c) FDisplay->SetCells(c - 1, Last, FData->Cells(c, r));
    FDisplay->SetRowCount(Last + 2);
  }
  if (FDisplay->RowCount() > 2) FDisplay->SetRowCount(FDisplay->RowCount() - 1);
  FDisplay->SetFixedRows(1);
  FDisplay->SetFixedCols(0);  // the first column is data: printed and exported as such
  FitColumnsToText(*FDisplay, true);
}

// Row is the filter index. An empty Text turns the filter off, since Passes skips it.
void TQuickReport::SetTextFilter(int Row, const std::string& Text) {
  if (Row < 0 || Row >= static_cast<int>(Filters.size())) return;
  Filters[Row].Text = Filters[Row].From = Filters[Row].To = Text;
  LoadReportRows();
}

// Text holds the range caption, so an empty RangeText turns the filter off even when From and To
// are set.
void TQuickReport::SetDateFilter(int Row, const std::string& From, const std::string& To, const std::string& RangeText) {
  if (Row < 0 || Row >= static_cast<int>(Filters.size())) return;
  Filters[Row].From = From;
  Filters[Row].To = To;
  Filters[Row].Text = RangeText;
  LoadReportRows();
}

TDateRange DateRangeOK(const std::string& FromText, const std::string& ToText, const std::string& EmptyText) {
  // An edit still showing the mask's empty text counts as unfilled, and a single unfilled edit
  // empties the whole range.
  if (FromText == EmptyText || ToText == EmptyText) return {};
  return {FromText, ToText, FromText + " to " + ToText};
}
