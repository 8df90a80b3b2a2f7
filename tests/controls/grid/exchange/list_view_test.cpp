// The list view: sorting by styles, links that reach the shell, clipboard, column widths and
// printing on the recording printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/grid/qn_grid.h"
#include "controls/grid/qn_list_view.h"
#include "grid_test_support.h"
#include "platform/headless/headless_peer.h"
#include "platform/headless/headless_printing.h"
#include "platform/rtl/ini_files.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/forms.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_bars.h"
#include "platform/ui/shell.h"

namespace {

// Every test starts with three columns captioned C0, C1 and C2 and no items; the helpers add
// items, read the order and set one sort style.
class ListView : public ::testing::Test {
protected:
  void SetUp() override {
    InstallHeadlessBackend();
    for (int c = 0; c < 3; ++c) lv.Columns().Add()->SetCaption("C" + std::to_string(c));
  }
  // The caption fills column 0 and each string fills the next column; an item with fewer strings
  // has no text in its later columns.
  void Add(const std::string& caption, const std::vector<std::string>& subs = {}) {
    TListItem* item = lv.Items().Add();
    item->SetCaption(caption);
    for (const std::string& s : subs) item->SubItems().Add(s);
  }
  // Each cell's text is followed by a comma, so an empty cell still shows as a lone comma.
  std::string Order(int column = 0) {
    std::string out;
    for (int i = 0; i < lv.Items().Count(); ++i) out += lv.CellText(i, column) + ",";
    return out;
  }
  // The handler ignores the column it is asked about, so every column gets this style and prefix;
  // each call replaces the handler that the last call set.
  void Style(TSortStyle style, const std::string& prefix = "") {
    lv.OnGetFormat = [style, prefix](TObject*, int, TSortStyle& s, std::string& p, std::string&) {
      s = style;
      p = prefix;
    };
  }
  TQnListView lv{nullptr};
};

TEST_F(ListView, SortsByCaptionsAndSubItemsMissingSubItemsAreEmpty) {
  Add("b", {"2"});
  Add("a", {"3", "z"});
  Add("c");
  // Setting the sort column sorts at once, ascending, so the captions give a, b, c.
  lv.SetSortColumn(0);
  EXPECT_EQ(Order(), "a,b,c,");
  // Sorted by column 1: c's missing text comes first, then "2", then "3".
  lv.SetSortColumn(1);
  EXPECT_EQ(Order(), "c,b,a,");  // c has no sub-item: its text is empty
  lv.SetSortDirection(sdDescending);
  EXPECT_EQ(Order(), "c,b,a,");  // storing the direction does not sort
  lv.SetSortColumn(2);
  EXPECT_EQ(Order(), "a,c,b,");  // descending: "z" first, then the two empty ones in their order
}

TEST_F(ListView, NumbersWithPrefixCaseFreeTextAndFourDigitYears) {
  Add("$9");
  Add("$10");
  Add("$1,5");
  Style(sortNumber, "$");
  lv.SetSortColumn(0);
  EXPECT_EQ(Order(), "$9,$10,$1,5,");  // "$1,5" does not read: equal to both, so it stays behind
  lv.Items().Clear();
  Add("12");
  Add("abc");
  // Under the number style "abc" does not read, and a text that does not read compares equal to
  // any other.
  EXPECT_EQ(lv.CompareItems(lv.Items()[0], lv.Items()[1]), 0);

  Style(sortTextNoCase);
  lv.Items().Clear();
  Add("apple");
  Add("APPLE");
  // Under sortTextNoCase, texts that differ only in case compare equal.
  EXPECT_EQ(lv.CompareItems(lv.Items()[0], lv.Items()[1]), 0);

  // Day-month-year with four-digit years: 1999 stays 1999 and sorts before 2001.
  Style(sortDateDMY);
  lv.Items().Clear();
  // The two-digit "99" sorts before 31 December 1999, and that date sorts before 1 February 2001.
  Add("01-02-2001");
  Add("31-12-1999");
  Add("15-06-99");
  lv.SetSortColumn(0);
  EXPECT_EQ(Order(), "15-06-99,31-12-1999,01-02-2001,");
  // Month first: 31 December 1999 sorts before 1 February 2001.
  Style(sortDateMDY);
  lv.Items().Clear();
  Add("02-01-2001");
  Add("12-31-1999");
  lv.SetSortColumn(0);
  EXPECT_EQ(Order(), "12-31-1999,02-01-2001,");
}

// The list view and the grid read a number column alike, and as amounts are read everywhere:
// grouped thousands and a currency sign count, a blank cell (or one holding only the column's
// prefix) is 0 in both, and a "-" after the figure reads as nothing.  The grid read " " as
// nothing and the list as 0, and neither read "1,000" or "$7" under the plain number style.
TEST_F(ListView, NumberColumnsReadAsTheGridReadsThem) {
  // With "#" as the prefix these read as 1000, 50, 0.5, 7, 0, -3 and 12.5. Ascending, that gives
  // -3, the blank, 0.5, 7, 12.5, 50 and 1000.
  const std::vector<std::string> cells = {"1,000", "50", "#0.5", "$7", " ", "-#3", "12.50 \xE2\x82\xAC"};
  TQnStringGrid g(nullptr);
  g.SetColCount(2);
  // One row more than there are cells; the cells fill column 1 from row 1.
  g.SetRowCount(static_cast<int>(cells.size()) + 1);
  for (const std::string& c : cells) Add(c);
  for (std::size_t i = 0; i < cells.size(); ++i) g.SetCells(1, static_cast<int>(i) + 1, cells[i]);
  // Both number styles must give the same order in the list and in the grid.
  for (TSortStyle style : {sortNumber, sortNumberGrouped}) {
    Style(style, "#");
    g.OnGetFormat = [style](TObject*, int, TSortStyle& s, std::string& p, std::string&) {
      s = style;
      p = "#";
    };
    lv.SetSortColumn(0);
    g.SetSortColumn(1);
    // The grid sorts only when asked, while the list sorted at SetSortColumn.
    g.SortByColumn();
    std::string grid;
    for (int r = 1; r < g.RowCount(); ++r) grid += g.Cells(1, r) + ",";
    EXPECT_EQ(Order(), "-#3, ,#0.5,$7,12.50 \xE2\x82\xAC,50,1,000,");
    // The grid's cells are joined the same way, so the two orders compare as strings.
    EXPECT_EQ(grid, Order());
  }
  lv.Items().Clear();
  Add("5-");
  Add("2");
  Style(sortNumber);
  EXPECT_EQ(lv.CompareItems(lv.Items()[0], lv.Items()[1]), 0);  // "5-" reads as nothing
}

TEST_F(ListView, UnansweredComparisonsKeepTheOrderAndAnInconsistentOneStaysInBounds) {
  for (const char* s : {"d", "a", "c", "b", "e"}) Add(s);
  Style(sortCustom);
  lv.SetSortColumn(0);
  // sortCustom without an OnCustomCompare, sortRaw and sortAuto all leave the items in the order
  // they were added.
  EXPECT_EQ(Order(), "d,a,c,b,e,");
  Style(sortRaw);
  lv.SetSortColumn(0);
  EXPECT_EQ(Order(), "d,a,c,b,e,");
  Style(sortAuto);
  lv.SetSortColumn(0);
  EXPECT_EQ(Order(), "d,a,c,b,e,");
  // A handler that says "greater" for every pair: every item is kept, once.
  Style(sortCustom);
  lv.OnCustomCompare = [](TObject*, int, const std::string&, const std::string&, int& res) { res = 1; };
  for (int i = 0; i < 200; ++i) Add("x" + std::to_string(i));
  lv.SetSortColumn(0);
  // 5 items plus the 200 added: the always-greater comparison makes the sort neither lose an item
  // nor add one.
  EXPECT_EQ(lv.Items().Count(), 205);
  std::string all = Order();
  for (const char* s : {"d,", "a,", "x0,", "x199,"}) EXPECT_NE(all.find(s), std::string::npos) << s;
  lv.OnCustomCompare = [](TObject*, int, const std::string& a, const std::string& b, int& res) {
    // A positive result puts a after b, so this handler sorts backwards: c, b, a.
    res = a < b ? 1 : a > b ? -1 : 0;
  };
  lv.Items().Clear();
  for (const char* s : {"b", "c", "a"}) Add(s);
  lv.SetSortColumn(0);
  EXPECT_EQ(Order(), "c,b,a,");
}

TEST_F(ListView, HeaderClicksSortAndFlipTheDirection) {
  for (const char* s : {"b", "c", "a"}) Add(s);
  lv.SortShow = true;
  int done = 0;
  lv.OnSortDone = [&done](TObject*, int) { ++done; };
  auto click = [this] {
    // The column click as the header reports it.
    struct Access : TQnListView { using TQnListView::ColClick; };
    (lv.*static_cast<void (TQnListView::*)(TListColumn*)>(&Access::ColClick))(lv.Columns()[0]);
  };
  // The first click sorts ascending and each later click flips the direction; OnSortDone counts
  // the three sorts.
  click();
  EXPECT_EQ(Order(), "a,b,c,");
  click();
  EXPECT_EQ(Order(), "c,b,a,");
  click();
  EXPECT_EQ(Order(), "a,b,c,");
  EXPECT_EQ(done, 3);
  // A refused start sorts nothing and reports no sort done.
  lv.OnSortStart = [](TObject*, int, bool& enable) { enable = false; };
  click();
  EXPECT_EQ(Order(), "a,b,c,");
  EXPECT_EQ(done, 3);
}

TEST_F(ListView, OnlyWebAndMailLinksReachTheShell) {
  // Only http, https (in any case), ftp and mailto count as shell links.
  EXPECT_TRUE(IsShellLink("http://x.example"));
  EXPECT_TRUE(IsShellLink("HTTPS://x.example"));
  EXPECT_TRUE(IsShellLink("ftp://x.example/f"));
  EXPECT_TRUE(IsShellLink("mailto:a@b.example"));
  EXPECT_FALSE(IsShellLink("file:///etc/passwd"));
  EXPECT_FALSE(IsShellLink("javascript://alert(1)"));
  EXPECT_FALSE(IsShellLink("record://42"));
  std::vector<std::string> opened, anchors;
  SetShellHandler([&opened](const TShellRequest& r) {
    opened.push_back(r.File);
    return std::intptr_t{42};
  });
  lv.OnAnchorClick = [&anchors](TObject*, const std::string& a) { anchors.push_back(a); };
  // A shell link goes to the shell handler; any other link, file and custom schemes alike, goes to
  // OnAnchorClick instead.
  lv.ClickLink("http://x.example");
  lv.ClickLink("file:///bin/sh");
  lv.ClickLink("record://42");
  // The handler is removed before `opened` goes out of scope, so no later shell request reaches
  // it.
  SetShellHandler(nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{"http://x.example"}));
  EXPECT_EQ(anchors, (std::vector<std::string>{"file:///bin/sh", "record://42"}));
}

TEST_F(ListView, ClipboardCopiesSelectedItemsAndPastesLinesAsItems) {
  Add("a", {"1", "x"});
  Add("b", {"2"});
  Add("c");
  lv.SetMultiSelect(true);
  lv.Items()[0]->SetSelected(true);
  lv.Items()[2]->SetSelected(true);
  // Only the selected items are copied, each as one line of tab-separated cells ending in CRLF;
  // c's line is its caption alone.
  lv.CopyToClipboard();
  EXPECT_EQ(Clipboard().AsText(), "a\t1\tx\r\nc\r\n");
  // Cut copies the same text and removes the selected items, leaving b.
  lv.CutToClipboard();
  EXPECT_EQ(Order(), "b,");
  // Each line becomes an item, the last one too though it has no line end. The first line has four
  // cells, one more than there are columns, so a fourth column is added.
  Clipboard().SetAsText("p\tq\tr\ts\r\nlast");
  lv.PasteFromClipboard();
  EXPECT_EQ(Order(), "b,p,last,");
  EXPECT_EQ(lv.Columns().Count(), 4);
  EXPECT_EQ(lv.CellText(1, 3), "s");
  // The last pasted item is left selected.
  EXPECT_TRUE(lv.Items()[2]->Selected());
}

TEST_F(ListView, ASubItemEditWritesTheCellAndKeepsTheCaption) {
  Add("cap", {"one", "two"});
  lv.SubItemEdit = true;
  lv.SetBounds(0, 0, 300, 200);
  bool refuse = true;
  // Refuses sub-item 2 while refuse is set, so the first EditCell opens no editor.
  lv.OnCanEditCell = [&refuse](TObject*, int, int sub, bool& allow) { allow = !(refuse && sub == 2); };
  EXPECT_FALSE(lv.EditCell(0, 2));
  EXPECT_FALSE(lv.IsEditing());
  refuse = false;
  ASSERT_TRUE(lv.EditCell(0, 2));
  ASSERT_NE(lv.EditControl(), nullptr);
  EXPECT_EQ(lv.EditControl()->Text(), "two");
  // The editor opens over the cell's label, holding the cell's text.
  EXPECT_EQ(lv.EditControl()->Left(), lv.GetSubItemRect(0, 2, LVIR_LABEL).Left);
  lv.EditControl()->SetText("changed");
  // EndEdit(true) keeps the typed text: only sub-item 2 changes, while the caption and sub-item 1
  // stay.
  lv.EndEdit(true);
  EXPECT_EQ(lv.CellText(0, 2), "changed");
  EXPECT_EQ(lv.CellText(0, 0), "cap");
  EXPECT_EQ(lv.CellText(0, 1), "one");
}

TEST_F(ListView, ColumnWidthsAreWrittenWhenTheListGoes) {
  const std::string ini = GridTempPath("lvcols", ".ini");
  {
    TQnListView list(nullptr);
    for (int c = 0; c < 3; ++c) list.Columns().Add()->SetWidth(40 + c);
    // The widths are written to the ini file named by Key, under Section, when the list is
    // destroyed at the end of this block.
    list.ColumnSize().Save = true;
    list.ColumnSize().Key = ini;
    list.ColumnSize().Section = "LIST";
  }
  TIniFile file(ini);
  EXPECT_EQ(file.ReadInteger("LIST", "col0", -1), 40);
  EXPECT_EQ(file.ReadInteger("LIST", "col2", -1), 42);
  // Three columns write only col0 to col2, so col3 reads the -1 default.
  EXPECT_EQ(file.ReadInteger("LIST", "col3", -1), -1);
}

TEST_F(ListView, PrintsCaptionsRepeatedHeadersAndAWideColumnAlone) {
  // Only the recording printer is installed, so the print job lands in its recordings.
  RemovePrintDevices();
  TRecordingPrinter& rec = InstallRecordingPrinter();
  Printer().SetPrinterIndex(-1);
  // 150 items of two columns run over more than one page.
  for (int i = 0; i < 150; ++i) Add("item" + std::to_string(i), {"s" + std::to_string(i)});
  lv.PrintSettings().RepeatHeaders = true;
  lv.PrintSettings().PageNr = ppBottomRight;
  lv.Print();
  ASSERT_FALSE(rec.Jobs().empty());
  const auto& pages = rec.Jobs().back().Pages;
  ASSERT_GE(pages.size(), 2u);
  auto text = [&pages](std::size_t p) {
    std::string out;
    for (const TPaintCall& c : pages[p].Calls)
      if (c.Kind == TPaintKind::Text) out += c.Text + "|";
    return out;
  };
  EXPECT_NE(text(0).find("C1|"), std::string::npos);
  EXPECT_EQ(text(0).find("C1|"), text(0).rfind("C1|"));  // once on the first page
  EXPECT_NE(text(1).find("C1|"), std::string::npos);  // repeated
  // Page numbers print at the bottom right, so the second page holds " 2 ".
  EXPECT_NE(text(1).find(" 2 |"), std::string::npos);
  std::string all;
  for (std::size_t p = 0; p < pages.size(); ++p) all += text(p);
  // Every item prints: the last one is item149, and no item150 exists.
  EXPECT_NE(all.find("item149|"), std::string::npos);
  EXPECT_EQ(all.find("item150|"), std::string::npos);

  lv.Items().Clear();
  // A 500-character sub-item makes column 1 too wide to share a page with the others.
  Add("a", {std::string(500, 'W'), "z"});
  lv.PrintSettings().RepeatHeaders = false;
  lv.Print();
  const auto& bands = rec.Jobs().back().Pages;
  // Without repeated headers, the single row still spreads over three pages.
  ASSERT_EQ(bands.size(), 3u);
  // Removed again so that no later test prints to the recorder.
  RemovePrintDevices();
}

// A list with check boxes prints each box before the first column's text: the column is that much
// wider, so the text is not cut at the next column, and the boxes show on the paper.
TEST_F(ListView, TheFirstColumnPrintsWideEnoughForTheCheckBoxBeforeItsText) {
  RemovePrintDevices();
  TRecordingPrinter& rec = InstallRecordingPrinter();
  Printer().SetPrinterIndex(-1);
  Add("E1NZCK6Y", {"Record 0 Gold"});
  lv.Print();
  // PrintColWidths holds the column widths of the last print.
  const int plain = lv.PrintColWidths().at(0);
  const int second = lv.PrintColWidths().at(1);
  lv.SetCheckboxes(true);
  lv.Print();
  // With check boxes only the first column grows; the second keeps its width.
  EXPECT_GT(lv.PrintColWidths().at(0), plain);
  EXPECT_EQ(lv.PrintColWidths().at(1), second);
  // The boxes print: a frame for each item, a tick for the checked one only.
  Add("QDNC8IHS", {"Record 18 Silver"});
  lv.Items()[1]->SetChecked(true);
  lv.Print();
  // (Each after its cell's text, whose opaque background would cover it.)
  int frames = 0, ticks = 0, lastText = -1, lastFrame = -1;
  const auto& calls = rec.Jobs().back().Pages.at(0).Calls;
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    const TPaintCall& c = calls[static_cast<std::size_t>(i)];
    // A rectangle counts as a box frame, and a polyline of two or more points counts as a tick.
    frames += c.Kind == TPaintKind::Rectangle;
    ticks += c.Kind == TPaintKind::Polyline && c.Points.size() >= 2;
    if (c.Kind == TPaintKind::Text && c.Text == "QDNC8IHS") lastText = i;
    if (c.Kind == TPaintKind::Rectangle) lastFrame = i;
  }
  // There is one frame per item, a tick for the checked second item, and the last frame is drawn
  // after that item's caption.
  EXPECT_EQ(frames, 2);
  EXPECT_GE(ticks, 1);
  EXPECT_GT(lastFrame, lastText);
  EXPECT_GE(lastText, 0);
  RemovePrintDevices();
}

TEST_F(ListView, HeaderStylesAndTheSortMarkFromImagesOrGlyphs) {
  lv.SetHeaderHotTrack(true);
  // Each header setter writes its own style bit; the flat style clears HDS_BUTTONS, and the plain
  // style sets it again.
  EXPECT_TRUE(lv.Header().Style() & HDS_HOTTRACK);
  lv.SetHeaderFlatStyle(true);
  EXPECT_FALSE(lv.Header().Style() & HDS_BUTTONS);
  lv.SetHeaderFlatStyle(false);
  EXPECT_TRUE(lv.Header().Style() & HDS_BUTTONS);
  lv.SetHeaderDragDrop(true);
  EXPECT_TRUE(lv.ExtendedStyle() & LVS_EX_HEADERDRAGDROP);
  lv.SetSubImages(true);
  EXPECT_TRUE(lv.ExtendedStyle() & LVS_EX_SUBITEMIMAGES);
  lv.SetSubImages(false);
  EXPECT_TRUE(lv.ExtendedStyle() & LVS_EX_HEADERDRAGDROP);  // the other style stays

  for (const char* s : {"b", "a"}) Add(s, {"x", "y"});
  lv.SortShow = true;
  auto* images = new TImageList(16, 16);
  lv.SetHeaderImages(images);
  EXPECT_EQ(lv.Header().Images(), images);
  // With header images the sort mark is an image index on the sorted column (0 ascending, 1
  // descending), and the header section gets HDF_IMAGE.
  lv.SetSortColumn(1);
  EXPECT_EQ(lv.Columns()[1]->ImageIndex(), 0);
  EXPECT_TRUE(lv.Header().Sections(1)->Format() & HDF_IMAGE);
  lv.SetSortDirection(sdDescending);
  // siRight puts the mark to the right of the caption.
  lv.SortIndicator = siRight;
  lv.SetSortColumn(2);
  EXPECT_EQ(lv.Columns()[1]->ImageIndex(), -1);  // the old column's mark goes
  EXPECT_EQ(lv.Columns()[2]->ImageIndex(), 1);
  EXPECT_TRUE(lv.Header().Sections(2)->ImageOnRight());
  // Freed, the image list is forgotten by the list and its header.
  delete images;
  EXPECT_EQ(lv.HeaderImages(), nullptr);
  EXPECT_EQ(lv.Header().Images(), nullptr);

  // Both glyphs loaded: the glyph of the direction beside the caption.
  TBitmap up, down;
  // The glyph widths differ, 7 for up and 9 for down, so the checks can tell which glyph a section
  // shows.
  up.SetSize(7, 5);
  down.SetSize(9, 5);
  lv.SetSortUpGlyph(up);
  lv.SetSortDownGlyph(down);
  // The direction is still descending from above, so the down glyph shows.
  lv.SetSortColumn(0);
  ASSERT_NE(lv.Header().Sections(0)->Bitmap(), nullptr);
  EXPECT_EQ(lv.Header().Sections(0)->Bitmap()->Width(), 9);
  lv.SetSortDirection(sdAscending);
  lv.SetSortColumn(0);
  EXPECT_EQ(lv.Header().Sections(0)->Bitmap()->Width(), 7);
  // Sorting another column takes the glyph off column 0.
  lv.SetSortColumn(1);
  EXPECT_EQ(lv.Header().Sections(0)->Bitmap(), nullptr);
}

TEST_F(ListView, HeaderNotificationsReachTheListsEvents) {
  lv.SetBounds(0, 0, 300, 200);
  // The filter bar and its timeout are passed through to the header.
  lv.SetFilterBar(true);
  EXPECT_TRUE(lv.Header().FilterBar());
  lv.SetFilterTimeOut(250);
  EXPECT_EQ(lv.Header().FilterChangeTimeout(), 250u);
  std::vector<int> filtered, sized, rclicked;
  lv.OnFilterChange = [&filtered](TObject*, int c) { filtered.push_back(c); };
  // Editing column 1's filter and then clearing it report one filter change, for column 1.
  ASSERT_TRUE(lv.Header().EditFilter(1));
  lv.Header().FilterEdit()->SetText("abc");
  lv.Header().ClearFilter(1);
  EXPECT_EQ(filtered, (std::vector<int>{1}));

  // Column tracking: the start may be refused; its end puts the sort mark back.
  bool allow = false;
  lv.OnStartColumnTrack = [&allow](TObject*, int, bool& a) { a = allow; };
  NMHEADER begin;
  begin.hdr.code = HDN_BEGINTRACK;
  begin.iItem = 2;
  // A non-zero answer to HDN_BEGINTRACK refuses the tracking; with allow set, the answer is 0 and
  // tracking goes on.
  EXPECT_NE(SendNotify(lv.Header(), begin.hdr), 0);
  allow = true;
  EXPECT_EQ(SendNotify(lv.Header(), begin.hdr), 0);
  auto* images = new TImageList(16, 16);
  lv.SetHeaderImages(images);
  lv.SortShow = true;
  lv.SetSortColumn(2);
  // Column 1 gets an image index that the end of tracking is expected to clear.
  lv.Columns()[1]->SetImageIndex(3);
  lv.OnColumnSized = [&sized](TObject*, int c) { sized.push_back(c); };
  // Ending tracking on columns 1 and 2 tells OnColumnSized for each and puts the sort mark back:
  // column 1 loses its image, and the sorted column 2 gets index 0.
  for (int column : {1, 2}) {
    NMHEADER end;
    end.hdr.code = HDN_ENDTRACK;
    end.iItem = column;
    SendNotify(lv.Header(), end.hdr);
  }
  EXPECT_EQ(sized, (std::vector<int>{1, 2}));
  EXPECT_EQ(lv.Columns()[1]->ImageIndex(), -1);
  EXPECT_EQ(lv.Columns()[2]->ImageIndex(), 0);
  delete images;

  // A right click on the header names the column under the mouse.
  lv.OnColumnRClick = [&rclicked](TObject*, int c) { rclicked.push_back(c); };
  const TRect r = lv.Header().SectionRect(1);
  const TPoint p = lv.Header().ClientToScreen(TPoint{(r.Left + r.Right) / 2, r.Top + 3});
  // NM_RCLICK carries no point, so the cursor is first placed 3 pixels below the top of section 1,
  // at its middle.
  SetCursorPos(p.X, p.Y);
  NMHDR click;
  click.code = NM_RCLICK;
  SendNotify(lv.Header(), click);
  EXPECT_EQ(rclicked, (std::vector<int>{1}));
}

TEST_F(ListView, WallpaperItemHeightAndHoverTime) {
  TBitmap paper;
  paper.SetSize(32, 32);
  // A wallpaper sets the background colour to CLR_NONE and paints through the brush's bitmap; an
  // empty bitmap puts the default colour back and drops the bitmap.
  lv.SetWallpaper(paper);
  EXPECT_EQ(lv.BkColor(), CLR_NONE);
  EXPECT_NE(lv.Brush().Bitmap(), nullptr);
  lv.SetWallpaper(TBitmap());
  EXPECT_EQ(lv.BkColor(), CLR_DEFAULT);
  EXPECT_EQ(lv.Brush().Bitmap(), nullptr);

  Add("a");
  EXPECT_EQ(lv.RowHeight(), 13);
  lv.SetItemHeight(21);
  EXPECT_EQ(lv.RowHeight(), 21);
  lv.SetItemHeight(0);  // ignored
  EXPECT_EQ(lv.ItemHeight(), 21);

  lv.SetHoverTime(123);
  // The hover time can be read back both by the list view message and by the property.
  EXPECT_EQ(lv.Perform(LVM_GETHOVERTIME), 123);
  EXPECT_EQ(lv.HoverTime(), 123);
}

TEST_F(ListView, AutoHintShowsTheWholeTextOfANarrowCellOnly) {
  lv.SetBounds(0, 0, 300, 200);
  lv.Columns()[0]->SetWidth(40);
  lv.Columns()[1]->SetWidth(200);
  // The caption is wider than column 0's 40 pixels, while "short" fits column 1's 200.
  Add("a caption far too long for forty pixels", {"short", "x"});
  Add("<b>bold</b> markup that is long too", {});
  lv.AutoHint = true;
  auto hint = [this](int column, int item) {
    const TRect cell = lv.GetSubItemRect(item, column, LVIR_LABEL);
    THintInfo info;
    info.HintStr = "own";
    info.CursorPos = TPoint{cell.Left + 5, (cell.Top + cell.Bottom) / 2};
    // CM_HINTSHOW takes the THintInfo by address in LPARAM, and the list writes its hint text and
    // position into it.
    lv.Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    return std::make_pair(info.HintStr, info.HintPos);
  };
  const auto [text, at] = hint(0, 0);
  EXPECT_EQ(text, "a caption far too long for forty pixels");
  const TRect cell = lv.GetSubItemRect(0, 0, LVIR_BOUNDS);
  // The hint is placed at the top of the item's whole row, in screen coordinates.
  EXPECT_EQ(at.Y, lv.ClientToScreen(TPoint{0, cell.Top}).Y);
  EXPECT_EQ(hint(1, 0).first, "own");  // wide enough: the control's own hint
  // The markup is left out of the hint, so "<b>bold</b>" shows as "bold".
  EXPECT_EQ(hint(0, 1).first, "bold markup that is long too");
}

TEST_F(ListView, ScrollHintShowsTheCaptionAtTheThumb) {
  lv.SetBounds(0, 0, 200, 120);
  for (int i = 0; i < 60; ++i) Add("item" + std::to_string(i));
  lv.ScrollHint = true;
  lv.Repaint();
  // Thumb tracking at position 40 shows the caption of item 40, and the end of scrolling hides the
  // hint.
  lv.ScrollBarState(SB_VERT).TrackPos = 40;
  lv.Perform(WM_VSCROLL, SB_THUMBTRACK);
  ASSERT_NE(lv.ScrollHintWindow(), nullptr);
  EXPECT_TRUE(lv.ScrollHintWindow()->Active());
  EXPECT_EQ(lv.ScrollHintWindow()->Caption(), "item40");
  lv.Perform(WM_VSCROLL, SB_ENDSCROLL);
  EXPECT_FALSE(lv.ScrollHintWindow()->Active());
}

TEST_F(ListView, ADragScrollsAtTheEdgesAndLeavingTheListForgetsIt) {
  lv.SetBounds(0, 0, 200, 150);
  for (int i = 0; i < 40; ++i) Add("item" + std::to_string(i));
  lv.ReArrangeItems = true;
  lv.Repaint();
  const TRect second = lv.GetSubItemRect(1, 0, LVIR_BOUNDS);
  // With ReArrangeItems, a press on item 1 makes it the drag item.
  lv.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, (second.Top + second.Bottom) / 2));
  EXPECT_EQ(lv.DragItem(), 1);
  // Near the bottom edge each scroll timer tick moves the top down, and two ticks give a top index
  // of 2.
  lv.Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, lv.ClientHeight() - 2));
  lv.Perform(WM_TIMER, TQnListView::kScrollTimer);
  lv.Perform(WM_TIMER, TQnListView::kScrollTimer);
  EXPECT_EQ(lv.TopIndex(), 2);
  // Just below the header, one tick scrolls back up a row.
  lv.Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, lv.HeaderHeight() + 2));
  lv.Perform(WM_TIMER, TQnListView::kScrollTimer);
  EXPECT_EQ(lv.TopIndex(), 1);
  // Leaving the list ends the drag, and later ticks no longer scroll.
  lv.Perform(CM_MOUSELEAVE);
  EXPECT_EQ(lv.DragItem(), -1);
  lv.Perform(WM_TIMER, TQnListView::kScrollTimer);
  EXPECT_EQ(lv.TopIndex(), 1);
  EXPECT_EQ(Order().substr(0, 12), "item0,item1,");  // nothing moved
}

TEST_F(ListView, FollowsItsFormAndGivesTheFormItsHandlerBack) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  int calls = 0;
  form.OnResize = [&calls](TObject*) {
    ++calls;
    // The form's handler throws each time, and the test expects SetBounds to return anyway.
    throw std::runtime_error("a failing handler of the form");
  };
  auto* list = new TQnListView(&form);
  list->SetParent(&form);
  list->SetBounds(10, 10, 100, 80);
  // SizeWithForm makes the list grow with the form. The form grows by 50 by 30, so 100 by 80
  // becomes 150 by 110, and the form's own handler is still called, once.
  list->SizeWithForm = true;
  form.SetBounds(0, 0, 450, 330);
  EXPECT_EQ(list->Width(), 150);
  EXPECT_EQ(list->Height(), 110);
  EXPECT_EQ(calls, 1);
  // Switched off, the list keeps its size, but the form's handler still runs.
  list->SizeWithForm = false;
  form.SetBounds(0, 0, 470, 330);
  EXPECT_EQ(list->Width(), 150);
  EXPECT_EQ(calls, 2);
  delete list;
  // The form calls its own handler again, not the freed list.
  EXPECT_THROW(form.OnResize(&form), std::runtime_error);
  EXPECT_EQ(calls, 3);
  // A handler set after the list came stays when the list goes.
  auto* other = new TQnListView(&form);
  bool later = false;
  form.OnResize = [&later](TObject*) { later = true; };
  // The list gives back only the handler it replaced, so the handler set later stays.
  delete other;
  form.SetBounds(0, 0, 500, 340);
  EXPECT_TRUE(later);
}

// A press anywhere on an item's check box toggles its mark once, and the mark tells the list's
// change event; a double click toggles it once, a press on the caption not at all.
TEST_F(ListView, APressOnTheCheckBoxTogglesTheMarkOnce) {
  lv.SetBounds(0, 0, 300, 200);
  lv.SetCheckboxes(true);
  for (int c = 0; c < 3; ++c) lv.Columns()[c]->SetWidth(80);
  Add("first");
  Add("second");
  int changes = 0;
  // Only state changes count, and the six presses below give at least six.
  lv.OnChange = [&changes](TObject*, TListItem*, TItemChange change) { changes += change == ctState; };
  const TRect row = lv.GetSubItemRect(1, 0, LVIR_BOUNDS);
  const int y = (row.Top + row.Bottom) / 2;
  auto press = [this, y](int x, WPARAM keys = MK_LBUTTON, UINT message = WM_LBUTTONDOWN) {
    lv.Perform(message, keys, MAKELPARAM(x, y));
    lv.Perform(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  };
  for (int x : {3, 9, 15}) {  // the box's left edge, its middle, its right edge
    press(x);
    EXPECT_TRUE(lv.Items()[1]->Checked()) << "a press at " << x;
    press(x);
    EXPECT_FALSE(lv.Items()[1]->Checked()) << "the second press at " << x;
  }
  EXPECT_GE(changes, 6);
  EXPECT_FALSE(lv.Items()[0]->Checked());
  press(9);
  // The double click's first press already checked the item, and the WM_LBUTTONDBLCLK that follows
  // must not toggle it back.
  lv.Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(9, y));
  lv.Perform(WM_LBUTTONUP, 0, MAKELPARAM(9, y));
  EXPECT_TRUE(lv.Items()[1]->Checked());
  // x 40 is on the caption, past the box, so the mark does not change.
  press(40);
  EXPECT_TRUE(lv.Items()[1]->Checked());
}

// A list that counts the items it was told became selected.
class TCountingList : public TQnListView {
public:
  using TQnListView::TQnListView;
  // Each index that ItemSelected is called with, in call order.
  std::vector<int> Selected;

protected:
  // Records the index without calling the base, so the test sees every call.
  void ItemSelected(int ItemIndex) override { Selected.push_back(ItemIndex); }
};

TEST_F(ListView, ClicksNameTheCellAndSelectionsAreTold) {
  TCountingList list(nullptr);
  list.SetBounds(0, 0, 300, 200);
  for (int c = 0; c < 3; ++c) list.Columns().Add()->SetWidth(80);
  for (int i = 0; i < 3; ++i) {
    TListItem* item = list.Items().Add();
    item->SetCaption("i" + std::to_string(i));
    item->SubItems().Add("a");
    item->SubItems().Add("b");
  }
  std::vector<std::string> clicks;
  list.OnLeftClickCell = [&clicks](TObject*, int item, int sub) { clicks.push_back("L" + std::to_string(item) + "." + std::to_string(sub)); };
  list.OnRightClickCell = [&clicks](TObject*, int item, int sub) { clicks.push_back("R" + std::to_string(item) + "." + std::to_string(sub)); };
  // The middle of sub-item 2 of item 2; the click events name both the item and the sub-item.
  const TRect cell = list.GetSubItemRect(2, 2, LVIR_LABEL);
  const LPARAM at = MAKELPARAM((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  list.Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
  list.Perform(WM_LBUTTONUP, 0, at);
  list.Perform(WM_RBUTTONDOWN, MK_RBUTTON, at);
  list.Perform(WM_RBUTTONUP, 0, at);
  EXPECT_EQ(clicks, (std::vector<std::string>{"L2.2", "R2.2"}));
  EXPECT_TRUE(list.Selected.empty());  // a press beside the caption selects nothing
  const TRect caption = list.GetSubItemRect(1, 0, LVIR_LABEL);
  const LPARAM on = MAKELPARAM(caption.Left + 10, (caption.Top + caption.Bottom) / 2);
  list.Perform(WM_LBUTTONDOWN, MK_LBUTTON, on);
  list.Perform(WM_LBUTTONUP, 0, on);
  // A press on item 1's caption selects that item and names sub-item 0.
  EXPECT_EQ(clicks.back(), "L1.0");
  // Told for each change that leaves the item selected (the selection, then the focus).
  ASSERT_FALSE(list.Selected.empty());
  EXPECT_EQ(std::count(list.Selected.begin(), list.Selected.end(), 1), static_cast<long>(list.Selected.size()));
  list.Selected.clear();
  list.Items()[0]->SetSelected(true);
  // Selecting item 0 tells once, and deselecting it tells nothing.
  EXPECT_EQ(list.Selected, (std::vector<int>{0}));
  list.Items()[0]->SetSelected(false);
  EXPECT_EQ(list.Selected, (std::vector<int>{0}));  // a change away from the selection is not told
  EXPECT_EQ(list.GetVersionNr() & 0xFFFF, 1);
  EXPECT_EQ(list.GetVersionNr() >> 16, 52);
}

}  // namespace
