// The search results' spreadsheet columns and their widths are the program's settings: what a
// person chooses in "Select Spreadsheet Fields" or sizes with the mouse is written to the
// settings key at the close, and the next start shows it again; on the headless backend against
// the record server in-process.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/core/client_settings.h"
#include "client/reports/report_windows.h"
#include "client/reports/search_results_form.h"
#include "client/view.h"
#include "client/view_reports.h"
#include "controls/grid/qn_grid.h"
#include "platform/headless/headless_peer.h"
#include "platform/rtl/ini_files.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_buttons.h"
#include "tests/client/view_fixture.h"

namespace {

class SearchColumnsTest : public LoggedInViewTest {
protected:
  SearchColumnsTest() : LoggedInViewTest("searchcolumns") {}
  // The search results window, opened from the main window's tool bar.
  TSnapShot& OpenResults() {
    View->SearchListTBtn->Click();
    return ReportWindowsOf(*View).SnapShot();
  }
  const TFieldCaptions& Captions() { return ReportWindowsOf(*View).Host.Captions; }
  // The program started again once the last one was closed.
  void StartAgain() {
    View.reset();
    StartView();
  }
  // The program closed, the settings key given these values, and started again.
  void StartAgainWith(const std::vector<std::pair<std::string, int>>& Values) {
    View->Close();
    {
      auto Key = OpenSettingsKey();
      for (const auto& [Name, Value] : Values) Key->WriteInteger("SETTINGS", Name, Value);
      Key->UpdateFile();
    }
    StartAgain();
  }
  static int Stored(const std::string& Name) { return OpenSettingsKey()->ReadInteger("SETTINGS", Name, -99); }
  // "Select Spreadsheet Fields" opened by its button: the fields chosen from the Add menu in
  // order, then OK.
  static void ChooseFields(TSnapShot& Results, std::vector<int> Fields) {
    TCheckedModalScript Script;
    Script.ExpectForm("Select Spreadsheet Fields", [Fields](TCustomForm& F) {
      auto& Chooser = dynamic_cast<TSelectSpreadsheetForm&>(F);
      for (int Field : Fields) {
        TMenuItem* Item = nullptr;
        for (int i = 0; i < Chooser.ritems->Items()->Count(); ++i)
          if (Chooser.ritems->Items()->Items(i)->Tag() == Field) Item = Chooser.ritems->Items()->Items(i);
        ASSERT_NE(Item, nullptr) << Field;
        Item->Click();
      }
      Chooser.OKBtn->Click();
    });
    Results.SelectListBTN->Click();
  }
  // The header's border right of the column dragged Pixels to the right.
  static void DragBorder(TQnStringGrid& Grid, int Col, int Pixels) {
    const TRect Cell = Grid.CellRect(Col, 0);
    ASSERT_GT(Cell.Right, Cell.Left) << "column " << Col << " is not in view";
    HeadlessInput::MouseDown(Grid, Cell.Right - 1, Cell.Top + 5);
    HeadlessInput::MouseMove(Grid, Cell.Right + Pixels, Cell.Top + 5, {ssLeft});
    HeadlessInput::MouseUp(Grid, Cell.Right + Pixels, Cell.Top + 5);
  }
};

}  // namespace

TEST_F(SearchColumnsTest, FieldsChosenAreWrittenAtTheCloseAndShownAtTheNextStart) {
  TSnapShot& First = OpenResults();
  ChooseFields(First, {22, 0, 28});
  EXPECT_EQ(First.SearchDisplay->Cells(0, 0), Captions().OtherNames[0]);
  View->Close();
  EXPECT_EQ(Stored("SEARCHCOL:0"), 22);
  EXPECT_EQ(Stored("SEARCHCOL:1"), 0);
  EXPECT_EQ(Stored("SEARCHCOL:2"), 28);
  EXPECT_EQ(Stored("SEARCHCOL:3"), -1);
  EXPECT_EQ(Stored("SEARCHCOL:50"), -1);

  StartAgain();
  TQnStringGrid& Display = *OpenResults().SearchDisplay;
  ASSERT_EQ(Display.ColCount(), 3);
  EXPECT_EQ(Display.Cells(0, 0), Captions().OtherNames[0]);
  EXPECT_EQ(Display.Cells(1, 0), Captions().DescriptionNames[0]);
  EXPECT_EQ(Display.Cells(2, 0), "Record ID");
  // The chooser opens on them; Move Down and OK change the map the settings hold.
  TSnapShot& Again = ReportWindowsOf(*View).SnapShot();
  {
    TCheckedModalScript Script;
    Script.ExpectForm("Select Spreadsheet Fields", [](TCustomForm& F) {
      auto& Chooser = dynamic_cast<TSelectSpreadsheetForm&>(F);
      EXPECT_EQ(Chooser.Fields->Items().Count(), 3);
      Chooser.Fields->SetItemIndex(0);
      Chooser.MoveDownBtn->Click();
      Chooser.OKBtn->Click();
    });
    Again.SelectListBTN->Click();
  }
  EXPECT_EQ(Display.Cells(0, 0), Captions().DescriptionNames[0]);
  View->Close();
  EXPECT_EQ(Stored("SEARCHCOL:0"), 0);
  EXPECT_EQ(Stored("SEARCHCOL:1"), 22);
  EXPECT_EQ(Stored("SEARCHCOL:2"), 28);
}

TEST_F(SearchColumnsTest, AStoredMapWithGapsGivesItsColumnsInMapOrderAtTheStart) {
  StartAgainWith({{"SEARCHCOL:0", 21}, {"SEARCHCOL:4", 10}, {"SEARCHCOL:50", 28}});
  TSnapShot& Results = OpenResults();
  TQnStringGrid& Display = *Results.SearchDisplay;
  ASSERT_EQ(Display.ColCount(), 3);
  EXPECT_EQ(Display.Cells(0, 0), Captions().RecordTitle);
  EXPECT_EQ(Display.Cells(1, 0), Captions().DetailNames[0]);
  EXPECT_EQ(Display.Cells(2, 0), "Record ID");
  EXPECT_NE(Results.Results().LastRequest(), "");
}

TEST_F(SearchColumnsTest, StoredWidthsSizeTheColumnsAndAWidthDraggedIsWrittenAtTheClose) {
  StartAgainWith({{"SPREADSHEET SIZE:0", 90}, {"SPREADSHEET SIZE:1", 210}});
  TSnapShot& Results = OpenResults();
  TQnStringGrid& Display = *Results.SearchDisplay;
  // Without fields chosen the display shows the list's codes and names, in the stored widths.
  ASSERT_EQ(Display.ColCount(), 2);
  EXPECT_EQ(Display.ColWidths(0), 90);
  EXPECT_EQ(Display.ColWidths(1), 210);

  DragBorder(Display, 0, 40);
  ASSERT_EQ(Display.ColWidths(0), 130);
  // Fields chosen rebuild the display: its columns keep the widths the settings hold.  (The
  // shown record put on the search list gives the display a row under its header: only a
  // fixed header row sizes columns.)
  View->SearchListBox->SetChecked(true);
  ChooseFields(Results, {21, 28, 0});
  ASSERT_EQ(Display.ColCount(), 3);
  EXPECT_EQ(Display.ColWidths(0), 130);
  EXPECT_EQ(Display.ColWidths(1), 210);
  EXPECT_EQ(Display.ColWidths(2), 136);
  DragBorder(Display, 2, -30);
  ASSERT_EQ(Display.ColWidths(2), 106);
  View->Close();
  EXPECT_EQ(Stored("SPREADSHEET SIZE:0"), 130);
  EXPECT_EQ(Stored("SPREADSHEET SIZE:1"), 210);
  EXPECT_EQ(Stored("SPREADSHEET SIZE:2"), 106);
  EXPECT_EQ(Stored("SPREADSHEET SIZE:3"), 136);

  StartAgain();
  TQnStringGrid& Next = *OpenResults().SearchDisplay;
  ASSERT_EQ(Next.ColCount(), 3);
  EXPECT_EQ(Next.ColWidths(0), 130);
  EXPECT_EQ(Next.ColWidths(2), 106);
}
