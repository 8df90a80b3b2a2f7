// The grid as a person sees it, on the headless backend: scroll bars and scroll hints, the
// wheel, the painted texts, window messages and short cuts, selection text and autosizing.
#include <gtest/gtest.h>

#include "controls/grid/qn_grid.h"
#include "platform/headless/headless_peer.h"
#include "platform/sys/libraries.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/scroll_bars.h"

namespace {

// A grid of Rows rows (one fixed) with a window as high as Visible data rows need.
void MakeTall(TQnStringGrid& g, int Rows, int Visible) {
  // The backend and the common controls module are put in place before HandleNeeded creates the
  // window, and the scroll bars are updated only once the row count and bounds are both set. The
  // height allows 22 pixels a row, one row for the fixed header and 8 spare pixels: for 21 visible
  // rows that is 22 * 22 + 8 = 492.
  InstallHeadlessBackend();
  RegisterCommonControlsModule();
  g.SetRowCount(Rows);
  g.SetBounds(0, 0, 400, 22 * (Visible + 1) + 8);
  g.HandleNeeded();
  g.UpdateScrollBars();
}

std::vector<const TPaintCall*> Texts(TQnStringGrid& g) {
  THeadlessPeer* peer = HeadlessPeer(g);
  // The recorder is cleared first, so only the text calls of this one repaint are returned.
  peer->Recorder().Clear();
  g.Repaint();
  return peer->Recorder().TextCalls();
}

const TPaintCall* TextRun(TQnStringGrid& g, const std::string& text) {
  // Gives the first run whose text matches exactly, or nullptr; each call repaints the grid.
  for (const TPaintCall* c : Texts(g))
    if (c->Text == text) return c;
  return nullptr;
}

TEST(GridScrolling, ThumbHintsNameTheRowAndColumnTheyReach) {
  TQnStringGrid g(nullptr);
  MakeTall(g, 101, 21);
  ASSERT_EQ(g.VisibleRowCount(), 21);
  EXPECT_TRUE(g.ScrollBarState(SB_VERT).Visible);
  EXPECT_FALSE(g.ScrollBarState(SB_HORZ).Visible);
  g.ScrollHints = shVertical;
  // Thumb position 127 is the end of the track, and the hint names row 80, the top row that leaves
  // the last of the 100 data rows at the bottom of 21 visible rows (101 - 21).
  SendScrollAction(&g, SB_VERT, SB_THUMBTRACK, 127);
  EXPECT_TRUE(g.ScrollHintShowing());
  EXPECT_EQ(g.ScrollHintText(), "Row : 80");
  SendScrollAction(&g, SB_VERT, SB_THUMBTRACK, 0);
  EXPECT_EQ(g.ScrollHintText(), "Row : 1");
  // The handler is handed the row the thumb reaches, and its text replaces the default hint.
  g.OnScrollHint = [](TObject*, int row, std::string& text) { text = "at " + std::to_string(row); };
  SendScrollAction(&g, SB_VERT, SB_THUMBTRACK, 127);
  EXPECT_EQ(g.ScrollHintText(), "at 80");
  // SB_ENDSCROLL only closes the hint; as the next check shows, the tracking before it left the
  // top row at 1.
  SendScrollAction(&g, SB_VERT, SB_ENDSCROLL);
  EXPECT_FALSE(g.ScrollHintShowing());
  // Without thumb tracking the view waits for the release; ScrollSynch follows at once.
  EXPECT_EQ(g.TopRow(), 1);
  g.ScrollSynch = true;
  SendScrollAction(&g, SB_VERT, SB_THUMBTRACK, 127);
  EXPECT_EQ(g.TopRow(), 80);
}

TEST(GridScrolling, LinesPagesAndThumbMoveTheView) {
  TQnStringGrid g(nullptr);
  MakeTall(g, 101, 21);
  SendScrollAction(&g, SB_VERT, SB_LINEDOWN);
  EXPECT_EQ(g.TopRow(), 2);
  // A line moves the top row from 1 to 2; a page moves it by the 21 visible rows, from 2 to 23.
  SendScrollAction(&g, SB_VERT, SB_PAGEDOWN);
  EXPECT_EQ(g.TopRow(), 23);
  SendScrollAction(&g, SB_VERT, SB_THUMBPOSITION, 127);
  // The last row stands at the bottom of the view, not beyond it.
  EXPECT_EQ(g.TopRow(), 101 - 21);
  // The vertical thumb position agrees with the nPos that GetScrollInfo reports.
  EXPECT_EQ(g.ThumbPosition(true), 127);
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  GetScrollInfo(&g, SB_VERT, &info);
  EXPECT_EQ(info.nPos, 127);
  SendScrollAction(&g, SB_VERT, SB_TOP);
  EXPECT_EQ(g.TopRow(), 1);
  EXPECT_EQ(g.ThumbPosition(true), 0);
}

TEST(GridScrolling, ProportionalThumbNeedsTheFlatScrollBarFunctions) {
  TQnStringGrid g(nullptr);
  MakeTall(g, 100, 20);
  ASSERT_EQ(g.VisibleRowCount(), 20);
  // Without the library's initialisation function only the stored values change.
  RemoveBuiltinProc("comctl32.dll", "InitializeFlatSB");
  g.SetScrollProportional(true);
  g.SetScrollType(ssFlat);
  EXPECT_FALSE(g.FlatScrollBarsOn());
  EXPECT_FALSE(g.ScrollBarState(SB_VERT).Flat);
  EXPECT_EQ(g.ScrollType, ssFlat);
  // Proportional is turned off and on again so that its setter runs once more, now with the
  // function present.
  RegisterBuiltinProc("comctl32.dll", "InitializeFlatSB", reinterpret_cast<FARPROC>(&InitializeFlatSB));
  g.SetScrollProportional(false);
  g.SetScrollProportional(true);
  ASSERT_TRUE(g.FlatScrollBarsOn());
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  GetScrollInfo(&g, SB_VERT, &info);
  EXPECT_EQ(info.nPage, 26u);  // round(20 * 128 / 100)
  EXPECT_EQ(g.ScrollBarState(SB_VERT).FlatStyle, FSB_FLAT_MODE);
  // No colour leaves the bars' colour alone; a colour reaches both.
  g.SetScrollColor(clNone);
  EXPECT_EQ(g.ScrollBarState(SB_VERT).BkColor, clNone);
  g.SetScrollColor(clRed);
  EXPECT_EQ(g.ScrollBarState(SB_HORZ).BkColor, clRed);
  // Turning proportional off switches the flat bars off again.
  g.SetScrollProportional(false);
  EXPECT_FALSE(g.FlatScrollBarsOn());
}

TEST(GridScrolling, WheelMovesTheCurrentRowByTheLinesPerNotch) {
  TQnStringGrid g(nullptr);
  MakeTall(g, 12, 5);
  // One footer makes row 11 fixed, so row 10 is the last row the wheel can reach.
  g.SetFixedFooters(1);
  HeadlessInput::Wheel(g, 50, 50, -120);
  // One notch moves the current row three rows; later notches show the same step, 10 to 7, and
  // clamp at row 10.
  EXPECT_EQ(g.Row(), 4);
  for (int i = 0; i < 5; ++i) HeadlessInput::Wheel(g, 50, 50, -120);
  EXPECT_EQ(g.Row(), 10);  // the last data row; the footer stays out of reach
  HeadlessInput::Wheel(g, 50, 50, 120);
  EXPECT_EQ(g.Row(), 7);
  // With the wheel disabled, a notch leaves the row where it is.
  g.EnableWheel = false;
  HeadlessInput::Wheel(g, 50, 50, 120);
  EXPECT_EQ(g.Row(), 7);
}

TEST(GridPainting, AlignmentEllipsisLinksAndSortGlyph) {
  InstallHeadlessBackend();
  TQnStringGrid g(nullptr);
  g.SetBounds(0, 0, 400, 200);
  g.HandleNeeded();
  g.SetCells(1, 1, "123");
  g.SetCells(2, 1, "a text far too wide for its cell");
  g.SetCells(3, 1, "http://host/page");
  // Numbers are right-aligned only with AutoNumAlign.
  const TRect cell = g.CellRect(1, 1);
  const TPaintCall* number = TextRun(g, "123");
  ASSERT_NE(number, nullptr);
  // Without AutoNumAlign, the number starts within 6 pixels of the cell's left edge.
  EXPECT_LT(number->Rect.Left, cell.Left + 6);
  g.AutoNumAlign = true;
  number = TextRun(g, "123");
  ASSERT_NE(number, nullptr);
  // With AutoNumAlign, it starts more than 20 pixels in and still ends inside the cell.
  EXPECT_GT(number->Rect.Left, cell.Left + 20);
  EXPECT_LE(number->Rect.Right, cell.Right);
  // A text wider than its cell ends in "..." only with EnhTextSize.
  EXPECT_NE(TextRun(g, "a text far too wide for its cell"), nullptr);
  g.EnhTextSize = true;
  bool ellipsis = false;
  // The prefix test runs first, so a matching text has at least three characters by the time its
  // last three are compared.
  for (const TPaintCall* c : Texts(g))
    if (c->Text.rfind("a t", 0) == 0 && c->Text.compare(c->Text.size() - 3, 3, "...") == 0) {
      ellipsis = true;
      EXPECT_LE(c->Rect.Right, g.CellRect(2, 1).Right) << c->Text;
    }
  EXPECT_TRUE(ellipsis);
  // Links: the short form, underlined, in the link colour.
  g.EnhTextSize = false;
  // Links show by default without their protocol, as StripURLProtocol leaves them; SetURLFull
  // brings back the whole address.
  g.SetURLShow(true);
  g.SetURLColor(clRed);
  const TPaintCall* link = TextRun(g, "host/page");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->Font.Style.Contains(fsUnderline));
  // Recorded colours are RGB values, so colour constants pass through ColorToRGB before they are
  // compared.
  EXPECT_EQ(link->Color, ColorToRGB(clRed));
  g.SetURLFull(true);
  EXPECT_NE(TextRun(g, "http://host/page"), nullptr);

  // The sort glyph: lines in the header the rows are sorted by, only with more than two rows;
  // none before a sort, whichever column is the sort column.
  g.SetSortShow(true);
  // With no fixed columns, column 0 is an ordinary column, and the check on it finds no glyph
  // before any sort.
  g.SetFixedCols(0);
  // Counts the white polylines whose first point lies in the rightmost 14 pixels of the column's
  // header cell, after a fresh repaint.
  auto glyphLinesAt = [&g](int column) {
    THeadlessPeer* peer = HeadlessPeer(g);
    peer->Recorder().Clear();
    g.Repaint();
    const TRect header = g.CellRect(column, 0);
    int n = 0;
    for (const TPaintCall& c : peer->Recorder().Calls())
      if (c.Kind == TPaintKind::Polyline && c.Pen.Color == ColorToRGB(clWhite) &&
          c.Points.front().X >= header.Right - 14 && c.Points.front().X <= header.Right)
        ++n;
    return n;
  };
  auto glyphLines = [&] { return glyphLinesAt(2); };
  EXPECT_EQ(glyphLinesAt(0), 0) << "the first column, not sorted by yet";
  g.SetSortColumn(2);
  EXPECT_EQ(glyphLines(), 0) << "the sort column set, the rows not sorted by it";
  g.SortByColumn();
  EXPECT_GT(glyphLines(), 0);
  g.SetSortColumn(2);  // forgets the order, as a report grid filled anew does
  EXPECT_EQ(glyphLines(), 0);
  g.SortByColumn();
  // This leaves only the header and one data row, too few for the glyph.
  g.SetRowCount(2);
  EXPECT_EQ(glyphLines(), 0);
}

TEST(GridPainting, SelectionAndFocusFollowTheOptions) {
  InstallHeadlessBackend();
  TQnStringGrid g(nullptr);
  g.SetBounds(0, 0, 400, 200);
  g.HandleNeeded();
  g.SetSelectionColor(clRed);
  g.SetSelection({1, 1, 2, 2});
  const TRect selected = g.CellRect(1, 1);  // (2, 2) is the current cell
  // Gives the brush of the last FillRect that covers exactly r, or 0xFFFFFFFF when there is none,
  // a value no colour checked here equals.
  auto fillAt = [&g](const TRect& r) {
    THeadlessPeer* peer = HeadlessPeer(g);
    peer->Recorder().Clear();
    g.Repaint();
    COLORREF colour = 0xFFFFFFFF;
    for (const TPaintCall& c : peer->Recorder().Calls())
      if (c.Kind == TPaintKind::FillRect && c.Rect == r) colour = c.Brush.Color;
    return colour;
  };
  // Unfocused, a selected cell keeps the selection colour while ShowSelection is on.
  EXPECT_EQ(fillAt(selected), ColorToRGB(clRed));
  g.SetShowSelection(false);
  // With ShowSelection off, the unfocused selected cell is filled in the window colour.
  EXPECT_EQ(fillAt(selected), ColorToRGB(clWindow));
  // Banding colours unselected data rows.
  g.Bands().SetActive(true);
  g.Bands().SetPrimaryColor(clLime);
  g.Bands().SetSecondaryColor(clAqua);
  // Column 3 lies outside the selection, so the band colours show: the primary colour in row 3 and
  // the secondary colour in row 4.
  EXPECT_EQ(fillAt(g.CellRect(3, 3)), ColorToRGB(clLime));
  EXPECT_EQ(fillAt(g.CellRect(3, 4)), ColorToRGB(clAqua));

  // HideFocusRect draws the focus rectangle a second time, which takes it away.
  g.SetFocus();
  auto focusRects = [&g] {
    THeadlessPeer* peer = HeadlessPeer(g);
    peer->Recorder().Clear();
    g.Repaint();
    int n = 0;
    for (const TPaintCall& c : peer->Recorder().Calls()) n += c.Kind == TPaintKind::FocusRect;
    return n;
  };
  // Only the parity of the count is checked, since two draws cancel each other.
  EXPECT_EQ(focusRects() % 2, 1);
  g.HideFocusRect = true;
  EXPECT_EQ(focusRects() % 2, 0);
}

TEST(GridPainting, WordWrapAndMultiLineCells) {
  InstallHeadlessBackend();
  TQnStringGrid g(nullptr);
  g.SetBounds(0, 0, 400, 300);
  g.HandleNeeded();
  // At 60 pixels, the row has room for both lines of the cell.
  g.SetRowHeights(1, 60);
  g.SetCells(1, 1, "one\r\ntwo");
  auto runsInCell = [&g] {
    const TRect r = g.CellRect(1, 1);
    int n = 0;
    // Counts the runs that lie within the cell's rows, with 2 pixels of slack at the bottom.
    for (const TPaintCall* c : Texts(g)) n += c->Rect.Top >= r.Top && c->Rect.Bottom <= r.Bottom + 2;
    return n;
  };
  const int singleLine = runsInCell();
  // Multilinecells splits the text at CR LF, which adds exactly one run.
  g.Multilinecells = true;
  EXPECT_EQ(runsInCell(), singleLine + 1);
}

TEST(GridMessages, UpdatesHoldPaintingAndShortCutsNeedTheirOptions) {
  InstallHeadlessBackend();
  TQnStringGrid g(nullptr);
  g.SetBounds(0, 0, 400, 200);
  g.HandleNeeded();
  g.BeginUpdate();
  g.BeginUpdate();
  g.EndUpdate();
  g.EndUpdate();
  // There is one EndUpdate more than BeginUpdate, and the count stays at 0 rather than going
  // negative.
  g.EndUpdate();
  EXPECT_EQ(g.UpdateCount(), 0);

  g.SetCells(1, 1, "a");
  g.SetCells(2, 1, "b");
  g.SetSelection({1, 1, 2, 1});
  Clipboard().SetAsText("untouched");
  // Without the Ctrl state and without AllowClipboardShortCuts, the key copies nothing.
  g.Perform(WM_KEYDOWN, 'C');
  EXPECT_EQ(Clipboard().AsText(), "untouched");
  g.Navigation().AllowClipboardShortCuts = true;
  // The shift state is set just around each key press so that later keys are not seen with Ctrl
  // held.
  SetKeyboardShiftState({ssCtrl});
  g.Perform(WM_KEYDOWN, 'C');
  SetKeyboardShiftState({});
  // The copy puts a tab between cells and CR LF after each row.
  EXPECT_EQ(Clipboard().AsText(), "a\tb\r\n");
  bool asked = false;
  // The handler vetoes the copy by setting allow to false, so the clipboard keeps its text.
  g.OnClipboardCopy = [&asked](TObject*, bool& allow) { asked = true; allow = false; };
  Clipboard().SetAsText("kept");
  SetKeyboardShiftState({ssCtrl});
  g.Perform(WM_KEYDOWN, 'C');
  SetKeyboardShiftState({});
  EXPECT_TRUE(asked);
  EXPECT_EQ(Clipboard().AsText(), "kept");
}

TEST(GridMessages, DeleteOnTheOnlyDataRowClearsIt) {
  InstallHeadlessBackend();
  TQnStringGrid g(nullptr);
  g.SetRowCount(3);
  g.Navigation().AllowDeleteRow = true;
  g.SetCells(1, 1, "first");
  g.SetCells(1, 2, "second");
  g.SetRow(1);
  int removed = -1;
  g.OnAutoDeleteRow = [&removed](TObject*, int row) { removed = row; };
  // Delete removes current row 1, "second" moves up into it, and OnAutoDeleteRow receives 1.
  g.Perform(WM_KEYDOWN, VK_DELETE);
  EXPECT_EQ(g.RowCount(), 2);
  EXPECT_EQ(g.Cells(1, 1), "second");
  EXPECT_EQ(removed, 1);
  // Once only one data row is left, Delete clears it instead, and the row count stays at 2.
  g.Perform(WM_KEYDOWN, VK_DELETE);
  EXPECT_EQ(g.RowCount(), 2);
  EXPECT_EQ(g.Cells(1, 1), "");
  // Insert adds a row before the current one.
  g.Navigation().AllowInsertRow = true;
  g.SetCells(1, 1, "x");
  // Insert puts a new row at row 1, so "x" moves down to row 2.
  g.Perform(WM_KEYDOWN, VK_INSERT);
  EXPECT_EQ(g.RowCount(), 3);
  EXPECT_EQ(g.Cells(1, 2), "x");
}

TEST(GridMessages, MovedColumnsCarryTheSortColumn) {
  TQnStringGrid g(nullptr);
  g.SetColCount(7);
  g.SetSortColumn(3);
  // Moving column 2 to column 5 shifts columns 3 to 5 left by one, so sort column 3 becomes column
  // 2.
  g.MoveColumn(2, 5);
  EXPECT_EQ(g.SortColumn(), 2);
  // The moved column is now the sort column itself, so the sort column follows it to column 4.
  g.MoveColumn(2, 4);
  EXPECT_EQ(g.SortColumn(), 4);
  // Columns 5 and 6 do not include column 4, so the sort column stays where it is.
  g.MoveColumn(5, 6);
  EXPECT_EQ(g.SortColumn(), 4);
}

TEST(GridMessages, BlinkingCellsRepaintOnTheTimer) {
  InstallHeadlessBackend();
  TQnStringGrid g(nullptr);
  g.SetBounds(0, 0, 400, 200);
  g.HandleNeeded();
  g.SetCells(1, 1, "<blink>on</blink>");
  const bool before = g.BlinkPhase();
  // Each timer message with this id flips the blink phase, so two of them bring it back.
  g.Perform(WM_TIMER, 111);
  EXPECT_NE(g.BlinkPhase(), before);
  g.Perform(WM_TIMER, 111);
  EXPECT_EQ(g.BlinkPhase(), before);
}

TEST(GridMessages, LookupRowComparesTheUpperCasedStart) {
  TQnStringGrid g(nullptr);
  g.SetCells(1, 1, "apple");
  g.SetCells(1, 2, "Banana");
  g.SetCells(1, 3, "berry");
  // The upper-cased start of "berry" matches "BE"; "Banana" in row 2 does not.
  EXPECT_EQ(g.LookupRow("BE"), 3);
  EXPECT_EQ(g.LookupRow("BA"), 2);
  // The key itself is not upper-cased, so a lower-case key matches no row and gives -1.
  EXPECT_EQ(g.LookupRow("ba"), -1);
  EXPECT_EQ(g.LookupRow("X"), -1);
}

TEST(GridAutoSize, ColumnsRowsAndSelectionText) {
  InstallHeadlessBackend();
  TQnStringGrid g(nullptr);
  g.SetBounds(0, 0, 400, 200);
  g.HandleNeeded();
  // The fixed metrics advance 7 pixels a character: 7 characters are 49 pixels, plus 4.
  g.SetCells(1, 2, "1234567");
  g.AutoSizeColumn(1);
  EXPECT_EQ(g.ColWidths(1), 53);
  g.SetColWidths(1, 80);
  // With the second argument true, a column already wider than its text keeps its 80 pixels rather
  // than shrinking to 53.
  g.AutoSizeColumn(1, true);
  EXPECT_EQ(g.ColWidths(1), 80);
  // Lines: (h + h div 4) * lines + extra with h = 13.
  g.SetRowHeightForLines(2, 3, 4);
  // That is 16 * 3 + 4 = 52 pixels, since 13 div 4 is 3.
  EXPECT_EQ(g.RowHeights(2), (13 + 3) * 3 + 4);
  g.SetRowHeights(2, 21);
  // A single-line row is left at its height of 21.
  g.AutoSizeRow(2);
  EXPECT_EQ(g.RowHeights(2), 21);
  g.SetCells(2, 2, "one\r\ntwo");
  g.AutoSizeRow(2);
  // Two lines of 13 pixels plus 4 give a height of 30.
  EXPECT_EQ(g.RowHeights(2), 26 + 4);

  g.SetCells(1, 1, "a");
  g.SetCells(2, 1, "b");
  g.SetCells(1, 2, "c");
  g.SetCells(2, 2, "d");
  g.SetSelection({1, 1, 2, 2});
  // Selection text uses the same layout as the clipboard copy: tabs between cells, CR LF after
  // each row.
  EXPECT_EQ(g.SelectionToText(), "a\tb\r\nc\td\r\n");
  // A negative column is never selected.
  EXPECT_FALSE(g.IsCellSelected(-1, 0));
  EXPECT_TRUE(g.IsCellSelected(2, 2));
  EXPECT_FALSE(g.IsCellSelected(3, 2));
  // SwapRows exchanges the whole contents of rows 1 and 2.
  g.SwapRows(1, 2);
  EXPECT_EQ(g.Cells(1, 1), "c");
  EXPECT_EQ(g.Cells(2, 2), "b");
  g.ClearAll();
  EXPECT_EQ(g.Cells(1, 1), "");
}

}  // namespace
