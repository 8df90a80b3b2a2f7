// The search and report windows' logic against the real stack: bin/hmserv on a free loopback
// port, the web server below it and the server program with its resident instance, over a
// generated database of 300 records of several kinds.  What the searches, the report and the
// graph give is checked against the records as "G" reads them, computed here on their own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "client/core/local_server.h"
#include "client/core/login_logic.h"
#include "client/reports/criterion_dialogs.h"
#include "client/reports/graph.h"
#include "client/reports/quick_report.h"
#include "client/reports/search_results.h"
#include "client/reports/search_terms.h"
#include "net/http_client.h"
#include "platform/headless/event_loop_poll.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/chart.h"
#include "tests/client/reports/reports_fixture.h"
#include "tests/client/reports/e2e/stack_client.h"
#include "tests/client/reports/stack_install.h"
#include "tests/outside_programs.h"

namespace {

// Size of the generated database. The code report in ReadAllRecords must have this many rows plus
// its header row, and the graph's scale maximum must equal it.
constexpr int kRecords = 300;

// Each byte goes through unsigned char before std::tolower, because a negative char value passed
// to tolower is undefined.
std::string Lower(std::string S) {
  for (char& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return S;
}

// The cells of column Col of a grid text stream, read line by line.
std::vector<std::string> StreamColumn(const std::string& Stream, int Col) {
  // Text before the first "\r\n" is skipped. Each later line is read as "col,row,text", and the
  // text is kept only when col equals Col and row is above 0, so the header row 0 is left out. For
  // example, the line "1,3,12" with Col 1 yields "12". On the last line End is npos, so substr
  // takes the rest of the stream.
  std::vector<std::string> Out;
  std::size_t At = Stream.find("\r\n");
  while (At != std::string::npos && At + 2 < Stream.size()) {
    const std::size_t End = Stream.find("\r\n", At + 2);
    const std::string Line = Stream.substr(At + 2, End - At - 2);
    const auto A = Line.find(','), B = Line.find(',', A + 1);
    if (A != std::string::npos && B != std::string::npos && std::atoi(Line.substr(0, A).c_str()) == Col &&
        std::atoi(Line.substr(A + 1, B - A - 1).c_str()) > 0)
      Out.push_back(Line.substr(B + 1));
    // Lines are consumed until no "\r\n" remains or the separator ends the stream.
    At = End;
  }
  return Out;
}

// The result is true only when strtod consumed the whole string. So "12abc" and the empty string
// are not numbers; for "" the check !S.empty() decides.
bool Numeric(const std::string& S, double& V) {
  char* End = nullptr;
  V = std::strtod(S.c_str(), &End);
  return !S.empty() && End && *End == 0;
}

class ReportsStackTest : public ::testing::Test, protected TStackClient {
protected:
  // The headless backend and event loop are set up before the stack starts. Logging in has to
  // succeed before ReadAllRecords can fetch anything, and ASSERT_NO_FATAL_FAILURE ends SetUp when
  // it does not.
  void SetUp() override {
    InstallHeadlessBackend();
    SetCurrentEventLoop(&Loop);
    R = TestFolder("reports_e2e");
    Folder = R.string() + "/";
    InstallStack(R, "Test", MakeTestDatabase(kRecords));
    Port = FreeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn(Folder, Port));
    ReadAllRecords();
  }
  // The server is stopped before the event loop is cleared and the folder holding its files is
  // removed.
  void TearDown() override {
    Server.Stop();
    SetCurrentEventLoop(nullptr);
    fs::remove_all(R);
  }
  // Every record as "G" reads it, in list order (the report of codes gives the order).
  void ReadAllRecords() {
    // A one-item quick report of item 230 gives the list order. Each cell in its column 0,
    // prefixed with "G", is fetched through GetRecord. Records therefore follows that order, and
    // the Code check ties each fetched record to its row.
    TQuickReportSetup Setup(Host);
    Setup.OnItemClick(230);
    TQnStringGrid Codes(nullptr);
    ASSERT_TRUE(Setup.Generate(Codes));
    // The extra row is the header in row 0.
    ASSERT_EQ(Codes.RowCount(), kRecords + 1);
    for (int r = 1; r < Codes.RowCount(); ++r) {
      ASSERT_TRUE(Window.GetRecord("G" + Codes.Cells(0, r)));
      Records.push_back(Window.Buffers.Current);
      ASSERT_EQ(Records.back().Code, Codes.Cells(0, r));
    }
  }
  // The expected codes come from the locally read copy. They are returned as a set so that list
  // order does not matter when they are compared with Search.
  std::set<std::string> Where(const std::function<bool(const ItemRecord&)>& Test) {
    std::set<std::string> Out;
    for (const auto& Rec : Records)
      if (Test(Rec)) Out.insert(Rec.Code);
    return Out;
  }
  // A new list and new terms are built on every call, so one search never merges with an earlier
  // one. A failed search is only an EXPECT failure and yields an empty set, which then also fails
  // the comparison.
  std::set<std::string> Search(const std::function<void(TSearchTerms&)>& Build) {
    TSearchList List;
    TSearchTerms Terms(Host, List);
    Terms.BuildFieldMenu();
    Build(Terms);
    EXPECT_TRUE(Terms.PerformSearchBtnClick());
    std::set<std::string> Out;
    // List rows are numbered from 1 through Count.
    for (int r = 1; r <= List.Count(); ++r) Out.insert(List.Code(r));
    return Out;
  }
  // Term rows are added until index Row exists. The field is then chosen and the range dialog is
  // filled with From and To.
  static void Range(TSearchTerms& T, int Row, int Code, const std::string& From, const std::string& To) {
    while (static_cast<int>(T.Rows.size()) <= Row) T.AddTermBtnClick();
    T.SelectField(Row, Code);
    criterion::RangeOK(T.RowTerm(Row), T.Rows[Row].Value, From, To);
  }
  // If the value and both bounds are numbers, they are compared as numbers, so "180" lies in
  // "100".."250". Otherwise the value's leading characters, as many as each bound has, are
  // compared without case. "Dove" against "b".."d" compares "d" <= "d", so any text starting with
  // To is included.
  static bool InRange(const std::string& Value, const std::string& From, const std::string& To) {
    double V, A, B;
    if (Numeric(Value, V) && Numeric(From, A) && Numeric(To, B)) return A <= V && V <= B;
    const std::string L = Lower(Value);
    return L.substr(0, From.size()) >= Lower(From) && L.substr(0, To.size()) <= Lower(To);
  }

  fs::path R;
  std::string Folder;
  int Port = 0;
  std::vector<ItemRecord> Records;
};

TEST_F(ReportsStackTest, SearchesOfEveryTermKindGiveWhatTheRecordsHold) {
  // A description excluded.
  EXPECT_EQ(Search([](TSearchTerms& T) {
              T.SelectField(1, 0);
              T.DescClick(1, {"Books:Books and printed matter"});
              T.Includes1Click(1, "Does Not Include");
            }),
            Where([](const ItemRecord& Rec) { return Rec.Descriptions[0].find("Books:Books and printed matter") == std::string::npos; }));
  // A detail range, an other text range, a status: three terms together.
  EXPECT_EQ(Search([](TSearchTerms& T) {
              // Rows 1 and 2 come from Range, and row 3 is added by hand. Field 180 is checked
              // against Details[8], field 260 against Others[0], and status field 200 with choice
              // 1 against Checks[0] being set.
              Range(T, 1, 180, "100", "250");
              Range(T, 2, 260, "b", "d");
              T.AddTermBtnClick();
              T.SelectField(3, 200);
              T.StatusClick(3, 1);
            }),
            Where([](const ItemRecord& Rec) {
              return InRange(Rec.Details[8], "100", "250") && InRange(Rec.Others[0], "b", "d") && Rec.Checks[0];
            }));
  // A memo line, the record name, grid 3 "All" and a grid 3 column.
  EXPECT_EQ(Search([](TSearchTerms& T) {
              // Field 220 is matched against any memo line and field 210 against the name. Both
              // matches are case-insensitive substrings in the expected set.
              T.SelectField(1, 220);
              T.CellValidate(1, 2, "Velvet");
              T.AddTermBtnClick();
              T.SelectField(2, 210);
              T.CellValidate(2, 2, "Gold");
            }),
            Where([](const ItemRecord& Rec) {
              bool Memo = false;
              for (const auto& Line : Rec.Memos[0]) Memo = Memo || Lower(Line).find("velvet") != std::string::npos;
              return Memo && Lower(Rec.Name).find("gold") != std::string::npos;
            }));
  // Field 400 matches when any grid 3 cell in column 1 falls within 10..14.
  EXPECT_EQ(Search([](TSearchTerms& T) { Range(T, 1, 400, "10", "14"); }), Where([](const ItemRecord& Rec) {
              for (const auto& V : StreamColumn(Rec.Grid3, 1))
                if (InRange(V, "10", "14")) return true;
              return false;
            }));
  // Field 250 ("All") matches the text anywhere in the record's grid 3 stream, using a
  // case-sensitive find.
  EXPECT_EQ(Search([](TSearchTerms& T) {
              T.SelectField(1, 250);
              T.CellValidate(1, 2, "Part 4");
            }),
            Where([](const ItemRecord& Rec) { return Rec.Grid3.find("Part 4") != std::string::npos; }));
  // A skill with a proficiency range and notes.
  EXPECT_EQ(Search([&](TSearchTerms& T) {
              // The expected set uses the first skill slot. It must be checked, hold a number from
              // 2 to 7 in ItemNames[0], and have notes exactly "van".
              T.SelectField(1, 197);
              criterion::SkillsOK(T.RowTerm(1), T.Rows[1].Value, Host.Captions.ItemNames, "Driving", "2", "7", "van", false);
            }),
            Where([](const ItemRecord& Rec) {
              double P = 0;
              return Rec.ItemChecks[0] && Numeric(Rec.ItemNames[0], P) && P >= 2 && P <= 7 && Rec.ItemValues[0] == "van";
            }));
}

// Both searches share one list and one set of terms, so the second search adds to the first.
TEST_F(ReportsStackTest, TheSearchListMergesCountsAndMarks) {
  TSearchList List;
  TSearchTerms Terms(Host, List);
  Terms.BuildFieldMenu();
  Terms.SelectField(1, 210);
  Terms.CellValidate(1, 2, "Gold");
  ASSERT_TRUE(Terms.PerformSearchBtnClick());
  const auto Gold = Where([](const ItemRecord& Rec) { return Rec.Name.find("Gold") != std::string::npos; });
  EXPECT_EQ(Terms.SearchResult(), std::to_string(Gold.size()) + " new records were found in the last search.");
  Terms.CellValidate(1, 2, "Record 1");  // 1, 10-19, 100-199: some are Gold already
  ASSERT_TRUE(Terms.PerformSearchBtnClick());
  const auto Ones = Where([](const ItemRecord& Rec) { return Rec.Name.find("Record 1") != std::string::npos; });
  std::set<std::string> Both = Gold;
  Both.insert(Ones.begin(), Ones.end());
  // Only codes in Ones that Gold did not already hold count as new, which is the size of the union
  // minus the size of Gold.
  EXPECT_EQ(Terms.SearchResult(), std::to_string(Both.size() - Gold.size()) + " new records were found in the last search.");
  EXPECT_EQ(List.Count(), static_cast<int>(Both.size()));
  EXPECT_EQ(List.CountText(), std::to_string(Both.size()) + " records are on the search list.");
  // The display of the list, marked by the last search.
  TQnStringGrid Display(nullptr);
  TSearchResults Results(Host, List, Display);
  // Two columns are chosen for the display. Column 0 is compared with list codes below.
  Results.ColumnMap()[0] = 28;
  Results.ColumnMap()[1] = 21;
  ASSERT_TRUE(Results.LoadSearchDisplay());
  ASSERT_EQ(Display.RowCount(), List.Count() + 1);
  int Green = 0;
  for (int r = 1; r < Display.RowCount(); ++r) {
    // ListRow maps a display row back to its list row, because the display may order rows
    // differently from the list.
    EXPECT_EQ(Display.Cells(0, r), List.Code(Results.ListRow(r)));
    const bool Found = Ones.count(Display.Cells(0, r)) != 0;
    // Records hit by the last search show FoundColor. Records that only the Gold search found show
    // OlderColor.
    EXPECT_EQ(Results.RowColor(r, Terms.ListGrid()), Found ? TSearchResults::FoundColor : TSearchResults::OlderColor);
    Green += Found;
  }
  EXPECT_EQ(Green, static_cast<int>(Ones.size()));
}

TEST_F(ReportsStackTest, AQuickReportOfTenColumnsAndItsExports) {
  TQuickReportSetup Setup(Host);
  // Items are added in this order, so display column 0 holds item 230, column 1 item 10, column 6
  // item 190 and column 9 item 210.
  for (int Code : {230, 10, 20, 30, 110, 120, 190, 240, 250, 210}) Setup.OnItemClick(Code);
  ASSERT_EQ(Setup.Items.size(), 10u);
  TSearchList List;
  TQuickReport Report(&List);
  ASSERT_TRUE(Setup.Generate(Report.DataGrid()));
  Report.FormActivate();
  TQnStringGrid& D = Report.DisplayGrid();
  ASSERT_EQ(D.ColCount(), 10);
  ASSERT_EQ(D.RowCount(), kRecords + 1);
  // Every 37th row is sampled: rows 1, 38, …, 297, which makes nine rows. Display row r holds
  // Records[r - 1] because both follow the list order.
  for (int r = 1; r <= kRecords; r += 37) {
    const ItemRecord& Rec = Records[r - 1];
    EXPECT_EQ(D.Cells(0, r), Rec.Name);
    EXPECT_EQ(D.Cells(1, r), Rec.Descriptions[0].substr(0, Rec.Descriptions[0].find(':')));
    EXPECT_EQ(D.Cells(6, r), Rec.Details[8]);
    EXPECT_EQ(D.Cells(9, r), Rec.Memos[0].front());
  }
  const std::string File = Folder + "report.csv";
  // In this test the format numbers go with the extensions: 1 is CSV, 0 is the workbook and 2 is
  // the HTML page. rows[5] is the fifth data row after the header, which is Records[4].
  ExportGrid(D, 1, File);
  const std::string Out = CaptureCommand("/usr/bin/python3 -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1], newline='')));"
                                  " print(len(rows)); print(rows[0][0]); print(rows[5][0]); print(rows[5][6])\" '" +
                                  File + "'");
  EXPECT_EQ(Out, std::to_string(kRecords + 1) + "\n" + Host.Captions.RecordTitle + "\n" + Records[4].Name + "\n" +
                     Records[4].Details[8] + "\n");
  // The workbook and the HTML table, read back by their own readers.
  const std::string Book = Folder + "report.xlsx";
  ExportGrid(D, 0, Book);
  // openpyxl cells are numbered from 1, so cell(6,1) is the name of Records[4] and cell(6,10) is
  // its tenth column.
  EXPECT_EQ(CaptureCommand("/usr/bin/python3 -c \"import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active;"
                    " print(ws.max_row); print(ws.cell(1,1).value); print(ws.cell(6,1).value); print(ws.cell(6,10).value)\" '" +
                    Book + "'"),
            std::to_string(kRecords + 1) + "\n" + Host.Captions.RecordTitle + "\n" + Records[4].Name + "\n" +
                Records[4].Memos[0].front() + "\n");
  const std::string Page = Folder + "report.htm";
  ExportGrid(D, 2, Page);
  // The parser starts a new list at each tr tag and appends the stripped text of every td or th
  // cell to it, so rows[0] is the header.
  const std::string Script =
      "import sys\n"
      "from html.parser import HTMLParser\n"
      "class P(HTMLParser):\n"
      "  def __init__(s):\n"
      "    super().__init__(); s.rows=[]; s.cell=None\n"
      "  def handle_starttag(s,t,a):\n"
      "    if t=='tr': s.rows.append([])\n"
      "    if t in ('td','th'): s.cell=''\n"
      "  def handle_endtag(s,t):\n"
      "    if t in ('td','th'): s.rows[-1].append(s.cell.strip()); s.cell=None\n"
      "  def handle_data(s,d):\n"
      "    if s.cell is not None: s.cell+=d\n"
      "p=P(); p.feed(open(sys.argv[1],encoding='utf-8',errors='replace').read())\n"
      "print(len(p.rows)); print(p.rows[0][0]); print(p.rows[5][0]); print(p.rows[5][6])\n";
  // The script is written to a file because its class body needs several lines, which a -c
  // argument does not give.
  AtomicWriteFile(Folder + "read_html.py", Script);
  EXPECT_EQ(CaptureCommand("/usr/bin/python3 '" + Folder + "read_html.py' '" + Page + "'"),
            std::to_string(kRecords + 1) + "\n" + Host.Captions.RecordTitle + "\n" + Records[4].Name + "\n" +
                Records[4].Details[8] + "\n");
}

TEST_F(ReportsStackTest, TheGraphsBarsAreTheServersCounts) {
  TGraphLogic Logic(Host);
  TChartfx Chart(nullptr);
  std::vector<std::string> Categories;
  for (const auto& Node : Host.Captions.Trees[0].Nodes) Categories.push_back(Node.Text);
  ASSERT_TRUE(Logic.DrawGraph({1, {Host.Captions.DescriptionNames[0]}, Categories}, Chart));
  EXPECT_EQ(Chart.ScaleMaximum(), kRecords);
  for (std::size_t k = 0; k < Categories.size(); ++k) {
    // Each bar is compared with the number of records whose first description equals the category,
    // ignoring case.
    const auto Count = Where([&](const ItemRecord& Rec) { return Lower(Rec.Descriptions[0]) == Lower(Categories[k]); }).size();
    EXPECT_EQ(Chart.Value(static_cast<short>(k)), static_cast<double>(Count)) << Categories[k];
  }
}

// A database whose date format is day first (as Select Date Format leaves it) and whose Date
// Acquired holds dates written so: records 1, 2 and 3 hold 5 December 2026, 20 January 2026
// and 3 February 2027.
class DayFirstStackTest : public ::testing::Test, protected TStackClient {
protected:
  void SetUp() override {
    InstallHeadlessBackend();
    SetCurrentEventLoop(&Loop);
    R = TestFolder("dayfirst_e2e");
    Folder = R.string() + "/";
    // Only records 1 to 3 get a date. Index 0 of Dates is never read, because i must lie between 1
    // and 3.
    InstallStack(R, "Test", MakeTestDatabaseWithConfig(6, 3, [](ItemRecord& Rec, int i) {
                              const char* Dates[] = {"", "05/12/2026", "20/01/2026", "03/02/2027"};
                              Rec.Others[0] = i >= 1 && i <= 3 ? Dates[i] : "";
                            }).Bytes);
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn(Folder, FreeLoopbackPort()));
    // The format is saved while logged in, then loaded back to show that the server kept it.
    Window.Buffers.Configuration.DateFormat = "dd/mm/yyyy";
    ASSERT_TRUE(Window.SaveServerConfiguration());
    ASSERT_TRUE(Window.LoadServerConfiguration());
    ASSERT_EQ(Window.Buffers.Configuration.DateFormat, "dd/mm/yyyy");
  }
  void TearDown() override {
    Server.Stop();
    SetCurrentEventLoop(nullptr);
    fs::remove_all(R);
  }
  fs::path R;
  std::string Folder;
};

TEST_F(DayFirstStackTest, TheQuickReportsWorkbookAndSortReadEachDateAsTheDatabaseWritesIt) {
  TQuickReportSetup Setup(Host);
  Setup.OnItemClick(230);  // the name
  Setup.OnItemClick(240);  // Date Acquired
  TSearchList List;
  TQuickReport Report(&List);
  // The format has to be set before Generate and FormActivate for the dates to be read day first.
  Report.DateFormat = Window.Buffers.Configuration.DateFormat;  // as the report window hands it over
  ASSERT_TRUE(Setup.Generate(Report.DataGrid()));
  Report.FormActivate();
  TQnStringGrid& D = Report.DisplayGrid();
  // Six records plus the header row.
  ASSERT_EQ(D.RowCount(), 7);
  const std::string Book = Folder + "dates.xlsx";
  ExportGrid(D, 0, Book);
  // Each dated record's cell, read by the workbook's own reader: a date of that day (a text would
  // show quoted).
  AtomicWriteFile(Folder + "read_book.py",
                  "import openpyxl, sys\n"
                  "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                  "for name, day in sorted(ws.iter_rows(min_row=2, values_only=True)):\n"
                  "  print(name + ': ' + (day.date().isoformat() if hasattr(day, 'date') else repr(day)))\n");
  // The script sorts rows by name. A dated cell prints as an ISO day, so "05/12/2026" becomes
  // 2026-12-05, and an empty cell prints None.
  EXPECT_EQ(CaptureCommand("/usr/bin/python3 '" + Folder + "read_book.py' '" + Book + "'"),
            "Record 0 Gold: None\nRecord 1 Silver: 2026-12-05\nRecord 2 Silver: 2026-01-20\n"
            "Record 3 Silver: 2027-02-03\nRecord 4 Silver: None\nRecord 5 Gold: None\n");
  // Sorted by the date, the days come in their order (the empty cells first).
  D.SetSortColumn(1);
  // The three empty cells take rows 1 to 3. Sorted as dates, 20/01/2026 comes before 05/12/2026
  // and then 03/02/2027, whereas sorting as text would put "03/02/2027" first.
  D.SortByColumn();
  EXPECT_EQ(D.Cells(1, 4), "20/01/2026");
  EXPECT_EQ(D.Cells(1, 5), "05/12/2026");
  EXPECT_EQ(D.Cells(1, 6), "03/02/2027");
}

}  // namespace
