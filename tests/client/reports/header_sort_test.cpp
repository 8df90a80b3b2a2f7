// Header clicks that sort the report grids: each column as what it holds (text, numbers, dates
// in the database's date format, amounts), the same header again reversing the order, the order
// kept when the grid is filled again; and the five windows whose grids sort so, with their rows
// still opening their own records and their closing rows left last.  Besides, the print menus
// of the quick order, value and search results windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "client/core/record_window.h"
#include "client/reports/data_summary_forms.h"
#include "client/reports/header_sort.h"
#include "client/reports/quick_report_forms.h"
#include "client/reports/reminder_report_forms.h"
#include "client/reports/report_windows.h"
#include "client/reports/search_results_form.h"
#include "controls/grid/grid_utils.h"
#include "controls/grid/qn_grid.h"
#include "platform/headless/headless_peer.h"
#include "platform/headless/headless_printing.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menus.h"
#include "tests/client/reports/reports_fixture.h"
#include "tests/platform/headless/modal_script_check.h"

namespace {

// A click on the header cell of a grid's visible column.
void ClickHeader(TQnStringGrid& Grid, int VisibleCol) {
  Grid.HandleNeeded();
  const TRect R = Grid.CellRect(VisibleCol, 0);
  HeadlessInput::Click(Grid, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
}

std::vector<std::string> Column(TQnStringGrid& Grid, int Col, int FirstRow, int LastRow) {
  std::vector<std::string> Out;
  for (int r = FirstRow; r <= LastRow; ++r) Out.push_back(Grid.Cells(Col, r));
  return Out;
}

std::vector<std::string> Reversed(std::vector<std::string> V) { return {V.rbegin(), V.rend()}; }

struct THeadless {
  THeadless() { InstallHeadlessBackend(); }
};

// Four rows of a name, a count, a day in the database's format and a price.
struct SortGrid : THeadless, ::testing::Test {
  TQnStringGrid Grid{nullptr};
  std::string Format = "dd/mm/yyyy";
  THeaderSort Sort{Grid, [this] { return Format; }, [](const std::string& Header) { return Header == "Price"; }};
  void SetUp() override {
    Grid.SetBounds(0, 0, 600, 200);
    Grid.SetColCount(4);
    Grid.SetRowCount(5);
    Grid.SetFixedCols(0);
    const std::vector<std::vector<std::string>> Rows = {
        {"Name", "Count", "Day", "Price"},
        {"pear", "10", "02/03/2024", "$1,200.00"},
        {"Apple", "9", "31/01/2024", "$95.50"},
        {"fig", "", "15/12/2023", "$5.00"},
        {"banana", "100", "01/03/2024", "$40.00"},
    };
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 4; ++c) Grid.SetCells(c, r, Rows[r][c]);
  }
  std::vector<std::string> Col(int C) { return Column(Grid, C, 1, 4); }
};

TEST_F(SortGrid, EachColumnSortsAsWhatItHoldsAndTheSameHeaderReverses) {
  EXPECT_TRUE(Grid.SortShow());
  EXPECT_TRUE(Grid.SortAutoFormat);
  EXPECT_TRUE(Grid.SortFull);
  const std::vector<std::string> Counts = {"", "9", "10", "100"};                        // empty is 0
  const std::vector<std::string> Days = {"15/12/2023", "31/01/2024", "01/03/2024", "02/03/2024"};
  const std::vector<std::string> Prices = {"$5.00", "$40.00", "$95.50", "$1,200.00"};
  const std::vector<std::string> Names = {"Apple", "banana", "fig", "pear"};             // byte order
  struct TCase {
    int Col;
    std::vector<std::string> Ascending;
  };
  for (const TCase& C : {TCase{1, Counts}, TCase{2, Days}, TCase{3, Prices}}) {
    ClickHeader(Grid, C.Col);
    EXPECT_EQ(Grid.SortDirection, sdAscending);
    EXPECT_EQ(Col(C.Col), C.Ascending) << "column " << C.Col;
    ClickHeader(Grid, C.Col);
    EXPECT_EQ(Grid.SortDirection, sdDescending);
    EXPECT_EQ(Col(C.Col), Reversed(C.Ascending)) << "column " << C.Col;
  }
  // Whole rows move: the price of the latest day stays beside it.
  ClickHeader(Grid, 2);
  EXPECT_EQ(Grid.Cells(3, 4), "$1,200.00");
  ClickHeader(Grid, 0);
  EXPECT_EQ(Grid.SortColumn(), 0);
  EXPECT_EQ(Col(0), Names);
  ClickHeader(Grid, 0);
  EXPECT_EQ(Col(0), Reversed(Names));
}

TEST_F(SortGrid, DatesFollowTheDatabaseFormatWhenItSaysMonthFirst) {
  Format = "mm/dd/yyyy";
  for (auto [r, Day] : std::vector<std::pair<int, const char*>>{{1, "03/02/2024"}, {2, "01/31/2024"},
                                                               {3, "12/15/2023"}, {4, "03/01/2024"}})
    Grid.SetCells(2, r, Day);
  EXPECT_EQ(Sort.ColumnKind(2), THeaderSort::ckDate);
  EXPECT_EQ(Sort.StyleOf(THeaderSort::ckDate), sortDateMDY);
  ClickHeader(Grid, 2);
  EXPECT_EQ(Col(2), (std::vector<std::string>{"12/15/2023", "01/31/2024", "03/01/2024", "03/02/2024"}));
  // The same texts under a day-first format are no dates ("31" is no month): text order.
  Format = "dd/mm/yyyy";
  EXPECT_EQ(Sort.ColumnKind(2), THeaderSort::ckText);
}

TEST_F(SortGrid, AColumnWithOneStrangerKeepsItsKindAndAnEmptyColumnIsText) {
  // Names with a number inside are text, not amounts with words around them; the same
  // amounts under a header that names no money are text too.
  for (int r = 1; r < 5; ++r) Grid.SetCells(0, r, "Record " + std::vector<std::string>{"10", "9", "3", "20"}[r - 1] + " Gold");
  EXPECT_EQ(Sort.ColumnKind(0), THeaderSort::ckText);
  // (Column 0 is the grid's sort column from the start: its first click reverses.)
  ClickHeader(Grid, 0);
  EXPECT_EQ(Col(0), (std::vector<std::string>{"Record 9 Gold", "Record 3 Gold", "Record 20 Gold", "Record 10 Gold"}));
  EXPECT_EQ(Sort.ColumnKind(3), THeaderSort::ckAmount);
  Grid.SetCells(3, 0, "Remark");
  EXPECT_EQ(Sort.ColumnKind(3), THeaderSort::ckText);
  Grid.SetCells(3, 0, "Price");
  Grid.SetCells(3, 2, "call us");
  EXPECT_EQ(Sort.ColumnKind(3), THeaderSort::ckAmount);  // most cells are amounts
  Grid.SetCells(3, 1, "ask");
  EXPECT_EQ(Sort.ColumnKind(3), THeaderSort::ckText);  // half of them are not
  EXPECT_EQ(Sort.ColumnKind(1), THeaderSort::ckNumber);
  for (int r = 1; r < 5; ++r) Grid.SetCells(1, r, "");
  EXPECT_EQ(Sort.ColumnKind(1), THeaderSort::ckText);
  // A format hook the grid had before is asked after the kinds: it may keep a column text.
  TQnStringGrid Codes(nullptr);
  Codes.SetColCount(2);
  Codes.SetRowCount(3);
  Codes.SetCells(1, 0, "Code");
  Codes.SetCells(1, 1, "0012");
  Codes.SetCells(1, 2, "9");
  Codes.OnGetFormat = [](TObject*, int, TSortStyle& Style, std::string&, std::string&) { Style = sortText; };
  THeaderSort CodeSort(Codes, nullptr, nullptr);
  TSortStyle Style = sortAuto;
  std::string Prefix, Suffix;
  Codes.GetCellFormat(1, Style, Prefix, Suffix);
  EXPECT_EQ(Style, sortText);
}

TEST_F(SortGrid, TheOrderHoldsWhenTheGridIsFilledAgainUnderTheSameHeader) {
  ClickHeader(Grid, 1);
  ClickHeader(Grid, 1);  // descending
  // Filled again in the first order: the rows take the chosen order back.
  SetUp();
  Sort.Reapply();
  EXPECT_EQ(Col(1), (std::vector<std::string>{"100", "10", "9", ""}));
  // Other columns now: the order is forgotten and the header shows none chosen.
  Grid.SetCells(1, 0, "Weight");
  Grid.SetCells(1, 1, "3");
  Sort.Reapply();
  EXPECT_EQ(Grid.SortColumn(), 0);
  EXPECT_EQ(Grid.SortDirection, sdAscending);
  EXPECT_EQ(Grid.Cells(1, 1), "3");
  Sort.Reapply();
  EXPECT_EQ(Grid.Cells(1, 1), "3");
}

// A grid of one sorted column under Header and a column beside it, sorted by header clicks.
struct TClickedGrid : THeadless {
  TQnStringGrid Grid{nullptr};
  THeaderSort Sort{Grid, [] { return std::string("dd/mm/yyyy"); },
                   [](const std::string& Header) { return Header == "Current Value"; }};
  TClickedGrid(const std::string& Header, const std::vector<std::vector<std::string>>& Rows) {
    Grid.SetBounds(0, 0, 600, 200);
    Grid.SetColCount(3);
    Grid.SetFixedCols(0);
    Grid.SetRowCount(static_cast<int>(Rows.size()) + 1);
    Grid.SetCells(0, 0, "Group");
    Grid.SetCells(1, 0, Header);
    Grid.SetCells(2, 0, "Next");
    for (std::size_t r = 0; r < Rows.size(); ++r)
      for (int c = 0; c < 3; ++c) Grid.SetCells(c, static_cast<int>(r) + 1, Rows[r][static_cast<std::size_t>(c)]);
  }
  std::vector<std::vector<std::string>> Rows() {
    std::vector<std::vector<std::string>> Out;
    for (int r = 1; r < Grid.RowCount(); ++r) Out.push_back({Grid.Cells(0, r), Grid.Cells(1, r), Grid.Cells(2, r)});
    return Out;
  }
  std::vector<std::string> Sorted() { return Column(Grid, 1, 1, Grid.RowCount() - 1); }
};

// The report grids' columns that did not order: an amount an older program wrote with a decimal
// comma, a text among serial numbers, phone numbers, amounts under a header that names no money.
TEST(HeaderSortOrders, TheCellsThatAreNotOfTheColumnsKindSortApartAsText) {
  const auto rows = [](std::vector<std::string> Cells) {
    std::vector<std::vector<std::string>> Rows;
    for (std::size_t i = 0; i < Cells.size(); ++i) Rows.push_back({"g", Cells[i], std::to_string(Cells.size() - i)});
    return Rows;
  };
  TClickedGrid Value("Current Value", rows({"12.50", "110.00", "25.00", "1.234,50", "45.00", "12.50"}));
  EXPECT_EQ(Value.Sort.ColumnKind(1), THeaderSort::ckNumber);  // most are plain figures
  ClickHeader(Value.Grid, 1);
  EXPECT_EQ(Value.Sorted(), (std::vector<std::string>{"1.234,50", "12.50", "12.50", "25.00", "45.00", "110.00"}));
  const auto Ascending = Value.Rows();
  ClickHeader(Value.Grid, 1);
  EXPECT_EQ(Value.Rows(), decltype(Ascending)(Ascending.rbegin(), Ascending.rend()));

  TClickedGrid Serials("Serial", rows({"100", "45", "1000", "n/a", "3", "250", "100"}));
  ClickHeader(Serials.Grid, 1);
  ClickHeader(Serials.Grid, 1);
  EXPECT_EQ(Serials.Sorted(), (std::vector<std::string>{"1000", "250", "100", "100", "45", "3", "n/a"}));

  // The next column runs the other way: the phone numbers themselves decide.
  TClickedGrid Phones("Phone", rows({"555-9876", "555-1234", "555-0099"}));
  EXPECT_EQ(Phones.Sort.ColumnKind(1), THeaderSort::ckText);
  ClickHeader(Phones.Grid, 1);
  EXPECT_EQ(Phones.Sorted(), (std::vector<std::string>{"555-0099", "555-1234", "555-9876"}));

  TClickedGrid Remarks("Remark", rows({"$5", "abc", "$40"}));
  ClickHeader(Remarks.Grid, 1);
  EXPECT_EQ(Remarks.Sorted(), (std::vector<std::string>{"$40", "$5", "abc"}));  // by bytes
}

// Random columns of amounts, numbers, dates and texts, under a money header and under another,
// clicked from several starting orders: every start gives the same rows in the same order, the
// second click gives exactly the reverse, and the cells of the column's kind stand together,
// ordered by value, apart from the others, which are ordered by their bytes.
TEST(HeaderSortOrders, RandomMixedColumnsOrderTheSameFromAnyStart) {
  const std::vector<std::string> Pool = {"12.50", "110", "$40.00", "-3", "1,234.50", "", "0", "1.234,50", "n/a",
                                         "555-1234", "abc", "Abc", "31/01/2024", "02/03/2024", "2\xC2\xBD", "$5",
                                         "\xE2\x88\x92" "7", "99,95", "7"};
  std::mt19937 Random(572);
  for (int Round = 0; Round < 60; ++Round) {
    const std::string Header = Round % 2 ? "Current Value" : "Remark";
    // Some rounds draw most cells from the numbers, some from the dates.
    const std::size_t Bias = Round % 3 == 0 ? 5 : Round % 3 == 1 ? 12 : Pool.size();
    std::vector<std::vector<std::string>> Rows;
    for (int r = 0; r < 24; ++r) {
      const std::size_t Pick = Random() % 3 ? Random() % Bias : Random() % Pool.size();
      const std::size_t Index = Bias == 12 && Random() % 3 ? 12 + Random() % 2 : Pick;
      Rows.push_back({std::string(1, "xy"[Random() % 2]), Pool[Index], std::string(1, "ab"[Random() % 2])});
    }
    std::vector<std::vector<std::string>> Ascending;
    THeaderSort::TColumnKind Kind = THeaderSort::ckText;
    for (int Start = 0; Start < 4; ++Start) {
      std::shuffle(Rows.begin(), Rows.end(), Random);
      TClickedGrid G(Header, Rows);
      Kind = G.Sort.ColumnKind(1);
      ClickHeader(G.Grid, 1);
      if (Start == 0) Ascending = G.Rows();
      ASSERT_EQ(G.Rows(), Ascending) << "round " << Round << " start " << Start;
      ClickHeader(G.Grid, 1);
      ASSERT_EQ(G.Rows(), decltype(Ascending)(Ascending.rbegin(), Ascending.rend())) << "round " << Round;
    }
    // What the column's kind reads of a cell.
    const auto Read = [Kind](const std::string& Text, double& Value) {
      if (Kind == THeaderSort::ckDate) return (Value = ReadGridDate(Text, true)) != 0;
      return ReadColumnNumber(Text, "", "", Value);
    };
    for (std::size_t r = 0; r + 1 < Ascending.size(); ++r) {
      const std::string &A = Ascending[r][1], &B = Ascending[r + 1][1];
      double X = 0, Y = 0;
      if (Kind == THeaderSort::ckText) {
        ASSERT_LE(A, B) << "round " << Round;
        continue;
      }
      const bool ReadA = Read(A, X), ReadB = Read(B, Y);
      ASSERT_FALSE(ReadA && !ReadB) << "round " << Round << ": " << A << " before " << B;
      if (ReadA && ReadB) {
        ASSERT_LE(X, Y) << A << " / " << B;
      }
      if (!ReadA && !ReadB) {
        ASSERT_LE(A, B) << "round " << Round;
      }
    }
  }
}

// ---- The windows ----------------------------------------------------------------------------

class HeaderSortWindows : public ReportsTest {};

TEST_F(HeaderSortWindows, TheQuickOrderReportSortsAndItsRowsStillOpenTheirRecords) {
  TReportWindows Windows(Host);
  TFaxReportForm Form(Windows, true);
  Form.QuantityLogic().QuantityFieldNo = 0;
  Form.QuantityLogic().DesiredFieldNo = 8;
  Form.GenerateReport();
  TQnStringGrid& G = *Form.RGrid;
  ASSERT_EQ(G.RowCount(), 41);
  // "Required", the fifth column shown (the barcode column is hidden): whole numbers.
  ClickHeader(G, 4);
  EXPECT_EQ(G.SortColumn(), 5);
  std::vector<double> Required;
  for (int r = 1; r < 41; ++r) Required.push_back(std::stod(G.Cells(5, r)));
  EXPECT_TRUE(std::is_sorted(Required.begin(), Required.end()));
  ClickHeader(G, 4);
  Required.clear();
  for (int r = 1; r < 41; ++r) Required.push_back(std::stod(G.Cells(5, r)));
  EXPECT_TRUE(std::is_sorted(Required.rbegin(), Required.rend()));
  // The row shown first opens its own record.
  const std::string First = G.Cells(0, 1);
  Form.RGridDblClickCell(1);
  EXPECT_EQ(Window->Number(), First);
  // Made again at the next activation, the report keeps the order chosen.
  Form.OnActivate(&Form);
  EXPECT_EQ(G.Cells(0, 1), First);
}

TEST_F(HeaderSortWindows, TheValueReportKeepsItsTotalLast) {
  TReportWindows Windows(Host);
  TValueReportForm Form(Windows, false);
  Form.ValueLogic().FieldList = {"8"};
  Form.GenerateReport();
  TQnStringGrid& G = *Form.RGrid;
  const int Last = G.RowCount() - 1;
  ASSERT_EQ(G.Cells(0, Last), "Total");
  const std::string Total = G.Cells(2, Last);
  for (int Click = 0; Click < 2; ++Click) {
    ClickHeader(G, 2);
    std::vector<double> Values;
    for (int r = 1; r < Last; ++r) Values.push_back(std::stod(G.Cells(2, r)));
    if (Click == 0)
      EXPECT_TRUE(std::is_sorted(Values.begin(), Values.end()));
    else
      EXPECT_TRUE(std::is_sorted(Values.rbegin(), Values.rend()));
    EXPECT_EQ(G.Cells(0, Last), "Total");
    EXPECT_EQ(G.Cells(2, Last), Total);
  }
}

TEST_F(HeaderSortWindows, TheGridDataSummaryKeepsItsEmptyLastRowLast) {
  TReportWindows Windows(Host);
  TGridDataSummaryForm Form(Windows, true, "All");
  Form.FormActivate();
  TQnStringGrid& G = *Form.GridSummary;
  ASSERT_EQ(G.RowCount(), 42);
  const std::string Header = G.Cells(3, 0);
  ClickHeader(G, 3);
  ClickHeader(G, 3);  // descending: "Part 5" first
  EXPECT_EQ(G.Cells(3, 1), "Part 5");
  EXPECT_EQ(G.Cells(0, 41), "");
  EXPECT_EQ(G.Cells(3, 41), "");
  const std::string First = G.Cells(0, 1);
  Form.GridSummaryDblClickCell(1);
  EXPECT_EQ(Window->Number(), First);
}

TEST_F(HeaderSortWindows, TheSearchResultsRowsOpenTheirOwnRecordsAfterASort) {
  TReportWindows Windows(Host);
  TSnapShot& Results = Windows.SnapShot();
  TSearchList& List = Windows.List;
  const auto Records = AllRecords();
  for (int i = 0; i < 5; ++i) List.Add(Records[static_cast<std::size_t>(i)].first, Records[static_cast<std::size_t>(i)].second);
  // Without chosen columns the codes and names show, the list's empty row last.
  Results.LoadSearchDisplay();
  TQnStringGrid& G = *Results.SearchDisplay;
  ASSERT_EQ(G.RowCount(), 7);
  ClickHeader(G, 1);
  ClickHeader(G, 1);
  EXPECT_EQ(G.Cells(0, 6), "");
  for (int r = 1; r < 6; ++r) EXPECT_EQ(List.Code(Results.Results().ListRow(r)), G.Cells(0, r)) << r;
  // With columns: the record ID and the name from the server, sorted by name descending.
  Results.Results().ColumnMap()[0] = 28;
  Results.Results().ColumnMap()[1] = 21;
  Results.LoadSearchDisplay();
  ASSERT_EQ(G.RowCount(), 6);
  std::vector<std::string> Names = Column(G, 1, 1, 5);
  EXPECT_TRUE(std::is_sorted(Names.rbegin(), Names.rend()));
  for (int r = 1; r < 6; ++r) EXPECT_EQ(List.Code(Results.Results().ListRow(r)), G.Cells(0, r)) << r;
  const std::string First = G.Cells(0, 1);
  Results.Results().SearchDisplayDblClickCell(1);
  EXPECT_EQ(Window->Number(), First);
}

TEST_F(HeaderSortWindows, TheQuickReportSortsItsShownRowsAndKeepsTheOrderThroughAFilter) {
  TReportWindows Windows(Host);
  TQuickReportForm Form(Windows, nullptr);
  TQnStringGrid& Data = Form.Report().DataGrid();
  const std::vector<std::vector<std::string>> Rows = {
      {"Record ID", "Maker", "Bought"}, {"1", "Bolt", "12/31/2023"}, {"2", "Acme", "01/05/2024"},
      {"3", "Acme", "02/11/2023"},      {"4", "Bolt", ""}};
  Data.SetColCount(3);
  Data.SetRowCount(5);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c) Data.SetCells(c, r, Rows[r][c]);
  Form.FormActivate();
  TQnStringGrid& G = Form.Report().DisplayGrid();
  ClickHeader(G, 1);
  EXPECT_EQ(Column(G, 1, 1, 4), (std::vector<std::string>{"", "02/11/2023", "12/31/2023", "01/05/2024"}));
  // A filter typed on the maker keeps the order.
  {
    TCheckedModalScript Script;
    Script.ExpectInput("Enter Value", "Acme");
    Form.SelectGridMouseDown(1);
  }
  EXPECT_EQ(Column(G, 1, 1, 2), (std::vector<std::string>{"02/11/2023", "01/05/2024"}));
}

// ---- Print menus ----------------------------------------------------------------------------

TEST_F(HeaderSortWindows, TheReportWindowsPrintMenusOpenOverTheirGridsAndAskFirst) {
  TReportWindows Windows(Host);
  TFaxReportForm Form(Windows, true);
  Form.QuantityLogic().QuantityFieldNo = 0;
  Form.GenerateReport();
  EXPECT_EQ(Form.RGrid->PopupMenu(), Form.PrintMenu);
  EXPECT_EQ(Windows.SnapShot().SearchDisplay->PopupMenu(), Windows.SnapShot().PrintMenu);
  TMenuItem* Settings = Form.PrintMenu->Items()->Find("Print Settings");
  TMenuItem* Print = Form.PrintMenu->Items()->Find("Print");
  ASSERT_TRUE(Settings && Print);
  TRecordingPrinter& P = InstallRecordingPrinter();
  {
    TCheckedModalScript Script;
    Script.ExpectForm("Print Settings", [](TCustomForm& F) { F.SetModalResult(mrCancel); });
    Settings->Click();
    // Cancelled in the print dialog: nothing is printed.
    Script.ExpectCancel(mkPrint, "");
    Print->Click();
    EXPECT_EQ(P.Jobs().size(), 0u);
    Script.Expect(mkPrint, "", TModalAnswer{});
    Print->Click();
    EXPECT_EQ(Script.Remaining(), 0);
  }
  EXPECT_EQ(P.Jobs().size(), 1u);
  RemovePrintDevices();
}

}  // namespace
