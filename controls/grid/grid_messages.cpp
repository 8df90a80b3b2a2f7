// The grid's window messages and key handling: the timer (hovering, blinking), cursors, typing
// that opens the editor, clipboard and row short cuts, right clicks on links, double clicks on
// header borders, focus, moved columns and rows, and validation of an edited cell.
#include <algorithm>

#include "controls/grid/grid_cell_editors.h"
#include "controls/grid/grid_inplace.h"
#include "controls/grid/grid_utils.h"
#include "controls/grid/qn_grid.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/hints.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_bars.h"

namespace {
// DispatchMessage sends a WM_TIMER with this id to TimerTick and returns; a WM_TIMER with any
// other id goes on to the base grid.
constexpr UINT kGridTimerId = 111;

// The cheap search for '<' runs first, so only text that could hold a tag is upper-cased. The tag
// test ignores case, so "<blink>" and "<BLINK>" both match.
bool ContainsBlink(const std::string& text) {
  return text.find('<') != std::string::npos && UpperCase(text).find("<BLI") != std::string::npos;
}
}  // namespace

// ---- the cell-change hooks ----

void TQnStringGrid::CellEnter() {
  // Col() is a display index, which ValidateCell later maps through RealColIndex. The text is read
  // through the real column, the same way ValidateCell reads it.
  FEnteredCol = Col();
  FEnteredRow = Row();
  FEnteredText = Cells(RealColIndex(Col()), Row());
}

// Acts only while FEditPending is set. Unchanged text just records the cell again. OnCellValidate
// may rewrite value and clear valid. On rejection the cell is restored and focused again, the edit
// stays pending and the editor reopens. The early return skips CellEnter, so the entered text
// stays the baseline for the next try.
bool TQnStringGrid::ValidateCell(const std::string& NewValue) {
  bool valid = true;
  if (FEditPending) {
    FEditPending = false;
    // A negative entered column or row means no cell was recorded, so the current cell is used
    // instead.
    const int col = RealColIndex(FEnteredCol >= 0 ? FEnteredCol : Col());
    const int row = FEnteredRow >= 0 ? FEnteredRow : Row();
    if (NewValue != FEnteredText) {
      // CellsChanged fires before the handler runs, so it fires even for a value that is then
      // rejected.
      CellsChanged(Rect(col, row, col, row));
      std::string value = NewValue;
      if (OnCellValidate) OnCellValidate(this, col, row, value, valid);
      if (valid) {
        if (value != Cells(col, row)) SetCells(col, row, value);
      } else {
        // Example: the cell was "5" on entry and "x" was typed. If the handler rejects and leaves
        // value as "x", the cell goes back to "5". If it rejects and sets value to "0", the cell
        // becomes "0".
        SetCells(col, row, value != NewValue ? value : FEnteredText);
        const int displayCol = DisplColIndex(col);
        // With FInternalChange set, DoEnter and DoExit return at once, so the refocus cannot
        // validate again inside this call.
        FInternalChange = true;
        if (displayCol != Col() || row != Row()) FocusCell(displayCol, row, true);
        FInternalChange = false;
        // Leaving the cell again therefore runs validation again through DoExit.
        FEditPending = true;
        if (FInplaceEdit && FInplaceEdit->Visible()) FInplaceEdit->SetText(Cells(col, row));
        else ShowInplaceEdit();
        return false;
      }
    }
  }
  CellEnter();
  return valid;
}

// Returns -1 when the grid has fewer than two rows or no row matches. Only ASCII a-z in the cell
// is upper-cased and Key is compared as given, so an upper-case Key is needed for a match.
// Example: Key "AB" matches a cell holding "abc". The search runs from the first non-fixed row to
// RowCount(), footers included.
int TQnStringGrid::LookupRow(const std::string& Key) {
  if (RowCount() < 2) return -1;
  const int col = FSortShow ? FSortColumn : 1;
  for (int r = TStringGrid::FixedRows(); r < RowCount(); ++r) {
    std::string cell = Cells(col, r).substr(0, Key.size());
    for (char& c : cell)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (cell == Key) return r;
  }
  return -1;
}

// The clipboard operations themselves are in grid_clipboard.cpp.

// ---- keys ----

void TQnStringGrid::KeyDown(WORD& Key, TShiftState Shift) {
  // End or Home that has no column to move to (the current cell is already the last, or the
  // first) opens the cell's editor with the caret at the text's end or start: what is typed next
  // is added to the cell rather than replacing it.
  if ((Key == VK_END || Key == VK_HOME) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssShift) &&
      !Shift.Contains(ssAlt) && !EditorMode() &&
      Col() == (Key == VK_END ? ColCount() - 1 : TStringGrid::FixedCols())) {
    // ShowInplaceEdit may leave the editor hidden. Only a visible editor consumes the key;
    // otherwise End or Home goes on to the normal handling below.
    ShowInplaceEdit();
    if (FInplaceEdit && FInplaceEdit->Visible()) {
      const int caret = Key == VK_END ? static_cast<int>(FInplaceEdit->Text().size()) : 0;
      FInplaceEdit->SetSelection(caret, caret);
      Key = 0;
      return;
    }
  }
  // These are saved before the base handler runs, because it may move the cell and set Key to 0.
  // The shortcuts below test the saved key.
  const TGridRect before = Selection();
  const int colBefore = Col();
  const WORD key = Key;
  TStringGrid::KeyDown(Key, Shift);
  // The thick selection edges are painted on the cells at the range's border, so both the old and
  // the new range must be repainted.
  if (FSelectionRectangle && !(Selection() == before)) {
    InvalidateCellRange(before);
    InvalidateCellRange(Selection());
  }
  if (Key == 0) return;
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift), alt = Shift.Contains(ssAlt);
  // With no handler the action is allowed; a handler can cancel it by clearing allow. The shortcut
  // returns whether or not it was cancelled.
  auto ask = [this](const TClipboardEvent& event) {
    bool allow = true;
    if (event) event(this, allow);
    return allow;
  };
  if (FNavigation->AllowClipboardShortCuts) {
    if (ctrl && key == 'X') { if (ask(OnClipboardCut)) CutToClipBoard(); return; }
    if (ctrl && key == 'V') { if (ask(OnClipboardPaste)) PasteFromClipBoard(); return; }
    if (ctrl && (key == VK_INSERT || key == 'C')) { if (ask(OnClipboardCopy)) CopyToClipBoard(); return; }
    if (shift && key == VK_INSERT) { if (ask(OnClipboardPaste)) PasteFromClipBoard(); return; }
    if (shift && key == VK_DELETE) { if (ask(OnClipboardCut)) CutToClipBoard(); return; }
  }
  if (key == VK_INSERT && !ctrl && !shift && !alt && FNavigation->AllowInsertRow) {
    bool canInsert = true;
    if (OnCanInsertRow) OnCanInsertRow(this, Row(), canInsert);
    if (!canInsert) return;
    // Example: the current row is 3. With pInsertAfter the blank row goes in at 4 and becomes
    // current; otherwise it goes in at 3.
    const int at = FNavigation->InsertPosition == pInsertAfter ? Row() + 1 : Row();
    InsertRows(at, 1);
    if (at != Row()) SetRow(at);
    if (OnAutoInsertRow) OnAutoInsertRow(this, at);
    return;
  }
  // The key may come with Ctrl or Shift held. Shift+Delete has already been taken above when
  // clipboard shortcuts are allowed. At least one data row must lie between the fixed rows and the
  // footers.
  if (key == VK_DELETE && !alt && FNavigation->AllowDeleteRow &&
      RowCount() - TStringGrid::FixedRows() - FFixedFooters >= 1) {
    bool canDelete = true;
    const int row = Row();
    if (OnCanDeleteRow) OnCanDeleteRow(this, row, canDelete);
    if (!canDelete) return;
    const int dataRows = RowCount() - TStringGrid::FixedRows() - FFixedFooters;
    // The last data row is cleared rather than removed, so a data row always remains. Example: one
    // header, one footer and RowCount 3 gives dataRows 1.
    if (dataRows == 1) {
      ClearRows(row, 1);
    } else {
      RemoveRows(row, 1);
      // Removing the last data row can leave the current row on a footer; it is moved back to the
      // new last data row.
      const int lastData = RowCount() - FFixedFooters - 1;
      if (Row() > lastData && lastData >= TStringGrid::FixedRows()) SetRow(lastData);
    }
    if (OnAutoDeleteRow) OnAutoDeleteRow(this, row);
    return;
  }
  // Handles Tab pressed on the last column before the right-hand fixed columns. It goes to the
  // first scrollable column.
  if (key == VK_TAB && Options().Contains(goTabs) && FFixedRightCols >= 1 && !shift &&
      colBefore == ColCount() - FFixedRightCols - 1) {
    int row = Row();
    if (Col() == colBefore || Col() >= ColCount() - FFixedRightCols) {
      // If the base handler left the column unchanged, the target is the next row; otherwise it
      // stays on the row the base handler chose.
      row = Row() + (Col() == colBefore ? 1 : 0);
    }
    const int lastData = RowCount() - FFixedFooters - 1;
    // Going past the last data row wraps to the first data row.
    if (row > lastData) row = TStringGrid::FixedRows();
    FocusCell(TStringGrid::FixedCols(), std::max(row, TStringGrid::FixedRows()), true);
  }
}

void TQnStringGrid::KeyUp(WORD& Key, TShiftState Shift) {
  switch (Key) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_UP:
    case VK_RIGHT: case VK_DOWN: case VK_INSERT: case VK_DELETE:
      // Navigation keys end an incremental type-ahead search, so the next typed letter starts a
      // new prefix.
      FTypedText.clear();
      break;
    default: break;
  }
  const WORD key = Key;
  TStringGrid::KeyUp(Key, Shift);
  // With AlwaysEdit the editor is reopened after each arrow move. The test uses the key saved
  // before the base call, which may clear Key.
  if ((key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) && FNavigation->AlwaysEdit)
    ShowInplaceEdit();
}

void TQnStringGrid::KeyPress(char32_t& Key) {
  if (Key == 27) {
    // Escape puts back the text the edit started with, and it is not passed on to the base grid.
    if (Options().Contains(goEditing)) SetCells(RealColIndex(Col()), Row(), FEditStartText);
    return;
  }
  if (Key == 13) {
    // Enter on the grid itself opens the editor of the current cell.
    if (Options().Contains(goEditing) && !EditorMode()) {
      ShowInplaceEdit();
      Key = 0;
      return;
    }
  }
  // Type-ahead works only when the grid is not editable. It covers codes 8 (backspace) to 255.
  if (!Options().Contains(goEditing) && FNavigation->AutoGotoWhenSorted && Key >= 8 && Key < 256) {
    const char ch = static_cast<char>(Key);
    const std::string up = UpperCaseText(std::string(1, ch));
    // Without incremental mode each key replaces the search text. With it, keys add to the text
    // and backspace removes the last character. Example: typing "a" then "b" searches for "AB".
    if (!FNavigation->AutoGotoIncremental) {
      FTypedText = up;
    } else if (Key == 8) {
      if (!FTypedText.empty()) FTypedText.pop_back();
    } else {
      FTypedText += up;
    }
    // Finds the first data row, footers excluded, whose sort-column text starts with FTypedText.
    // An emptied search text matches the first data row.
    for (int r = TStringGrid::FixedRows(); r < RowCount() - FFixedFooters; ++r) {
      if (UpperCaseText(Cells(FSortColumn, r)).rfind(FTypedText, 0) == 0) {
        SetRow(r);
        break;
      }
    }
  }
  TStringGrid::KeyPress(Key);
}

void TQnStringGrid::WMChar(TMessage& Message) {
  const auto ch = static_cast<char32_t>(Message.WParam);
  // Only backspace and printable characters open the editor; other control characters go to the
  // base grid.
  if (Options().Contains(goEditing) && (ch == 8 || ch >= 32) && !FNoEditor) {
    // FLastTypedChar is set only while ShowInplaceEdit runs and is reset right after it.
    FLastTypedChar = ch;
    ShowInplaceEdit();
    if (FInplaceEdit && FInplaceEdit->Visible()) {
      // Selecting all first makes the forwarded character replace the whole cell text.
      FInplaceEdit->SelectAll();
      FInplaceEdit->Perform(WM_CHAR, ch);
    } else if (TWinControl* control = ActiveCellControl()) {
      if (control == FCombo || control == FSpin) control->Perform(WM_CHAR, ch);
    }
    FLastTypedChar = 0;
    // The character is marked handled and never reaches the base grid's own processing.
    Message.Result = 1;
    return;
  }
  TStringGrid::WndProc(Message);
}

// ---- mouse messages handled by number ----

void TQnStringGrid::WMRButtonDown(TMessage& Message) {
  // Base handling runs first; the cell under the mouse is found afterwards.
  TStringGrid::WndProc(Message);
  const TGridCoord cell = MouseCoord(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
  // The handler gets the row before the column. It is called even outside any cell, where the
  // coordinates are negative.
  if (OnRightClickCell) OnRightClickCell(this, cell.Y, cell.X);
  if (cell.X < 0 && cell.Y < 0) return;
  if (cell.X < 0 || cell.Y < 0) return;
  // Opens the editor only for a link cell in the data area, and only when both FURLShow and
  // URLEdit are set.
  if (FURLShow && URLEdit && IsURL(Cells(RealColIndex(cell.X), cell.Y)) &&
      !IsFixedCell(RealColIndex(cell.X), cell.Y) && cell.X >= TStringGrid::FixedCols() &&
      cell.Y >= TStringGrid::FixedRows()) {
    FocusCell(cell.X, cell.Y, true);
    ShowInplaceEdit();
  }
}

// Returns true when the double click fitted a column. DispatchMessage then skips the base grid and
// OnDblClickCell.
bool TQnStringGrid::WMLButtonDblClk(TMessage& Message) {
  const int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
  const TGridCoord cell = MouseCoord(x, y);
  if (cell.Y == 0 && cell.X >= 0 && Options().Contains(goColSizing)) {
    const TRect r = CellRect(cell.X, cell.Y);
    // A double click on a column border fits the column left of it, told as the end of a
    // sizing as a drag there is; the release that follows is no header click.
    const bool OnLeft = x - r.Left < 4, OnRight = r.Right - x < 4;
    if (OnLeft || OnRight) {
      const int Fitted = OnLeft ? cell.X - 1 : cell.X;
      // A border left of the first scrollable column would fit a fixed column, so nothing is
      // sized. The click is still consumed.
      if (Fitted >= TStringGrid::FixedCols()) {
        AutoSizeColumn(Fitted);
        if (OnEndColumnSize) OnEndColumnSize(this, Fitted);
      }
      FSuppressClick = true;
      return true;
    }
  }
  return false;
}

// ---- the grid's timer ----

void TQnStringGrid::TimerTick() {
  // While hovering, each tick makes the data cell under the mouse current. Fixed cells and points
  // outside the client area are left alone.
  if (Hovering && !HasState(csDesigning)) {
    TPoint screen;
    GetCursorPos(&screen);
    const TPoint p = ScreenToClient(screen);
    if (p.X >= 0 && p.Y >= 0 && p.X < ClientWidth() && p.Y < ClientHeight()) {
      const TGridCoord cell = MouseCoord(p.X, p.Y);
      if (cell.X >= TStringGrid::FixedCols() && cell.Y >= TStringGrid::FixedRows() &&
          !IsFixedCell(RealColIndex(cell.X), cell.Y)) {
        // Row and column are set only when they differ, so an unmoved mouse changes nothing.
        if (cell.Y != Row()) SetRow(cell.Y);
        if (cell.X != Col()) SetCol(cell.X);
      }
    }
  }
  // The phase flips on every tick, and DrawCell passes it to markup painting. Only cells whose
  // text holds a blink tag are repainted.
  FBlinkOn = !FBlinkOn;
  auto each = [&](int c, int r) {
    if (ContainsBlink(Cells(RealColIndex(c), r))) InvalidateCell(c, r);
  };
  for (int r = 0; r < RowCount(); ++r) {
    // Fixed rows and columns are always scanned; scrollable ones only in the visible range.
    // Because the test uses > rather than >=, one extra partly shown row is included. Example:
    // TopRow 5 and VisibleRowCount 10 scan rows 5 to 15.
    if (r >= TStringGrid::FixedRows() && r < TopRow()) continue;
    if (r >= TStringGrid::FixedRows() && r > TopRow() + VisibleRowCount()) break;
    for (int c = 0; c < ColCount(); ++c) {
      if (c >= TStringGrid::FixedCols() && c < LeftCol()) continue;
      if (c >= TStringGrid::FixedCols() && c > LeftCol() + VisibleColCount()) break;
      each(c, r);
    }
  }
}

// ---- focus, clicks and moves ----

void TQnStringGrid::Click() {
  TStringGrid::Click();
  // A click drops the pending flag and records the clicked cell, so DoExit does not validate the
  // earlier edit.
  FEditPending = false;
  CellEnter();
}

void TQnStringGrid::DoEnter() {
  // Set while ValidateCell refocuses a rejected cell, so entering does nothing then.
  if (FInternalChange) return;
  TStringGrid::DoEnter();
  if (OnSelectCell) {
    bool can = true;
    OnSelectCell(this, Col(), Row(), can);
  }
  CellEnter();
}

void TQnStringGrid::DoExit() {
  if (FInternalChange) return;
  // A pending edit is validated with the cell's current text before focus leaves. A rejection
  // refocuses the cell.
  if (FEditPending) ValidateCell(Cells(RealColIndex(Col()), Row()));
  TStringGrid::DoExit();
}

// FromIndex and ToIndex are display indices, but FSortColumn is a real index. When columns are
// hidden, the indices are mapped first.
void TQnStringGrid::ColumnMoved(int FromIndex, int ToIndex) {
  int from = FromIndex, to = ToIndex;
  if (FNumHidden > 0) {
    from = RealColIndex(from);
    to = RealColIndex(to);
  }
  // Example: moving column 2 to 5 makes sort column 2 become 5, and sort column 4 become 3. Moving
  // 5 to 2 makes sort column 3 become 4.
  if (FSortColumn == from) FSortColumn = to;
  else if (from < to && FSortColumn > from && FSortColumn <= to) --FSortColumn;
  else if (from > to && FSortColumn >= to && FSortColumn < from) ++FSortColumn;
  // The base grid still receives the display indices.
  TStringGrid::ColumnMoved(FromIndex, ToIndex);
}

void TQnStringGrid::RowMoved(int FromIndex, int ToIndex) { TStringGrid::RowMoved(FromIndex, ToIndex); }

void TQnStringGrid::CalcSizingState(int X, int Y, TGridState& State, int& Index) {
  TStringGrid::CalcSizingState(X, Y, State, Index);
  bool allow = true;
  if (State == gsColSizing && OnColumnSize) OnColumnSize(this, Index, allow);
  else if (State == gsRowSizing && OnRowSize) OnRowSize(this, Index, allow);
  // A veto resets the state to gsNormal with no index, so no sizing starts at this point.
  if (!allow) {
    State = gsNormal;
    Index = -1;
  }
}

// ---- the window procedure ----

void TQnStringGrid::RecoverFromError() {
  // An open editor is hidden and the cell gets back the text the edit started with. An active cell
  // control is treated the same way.
  if (FInplaceEdit && FInplaceEdit->Visible()) {
    FEditPending = false;
    FInplaceEdit->SetVisible(false);
    SetCells(RealColIndex(Col()), Row(), FEditStartText);
  }
  if (FInCellControl) {
    TWinControl* control = ActiveCellControl();
    FInCellControl = false;
    if (control) control->SetVisible(false);
    SetCells(RealColIndex(Col()), Row(), FEditStartText);
  }
  FEditPending = false;
  FEditing = FTextEditorInUse = false;
  TStringGrid::SetEditorMode(false);
  // The cursor is reset only when a column or row move left the drag cursor showing.
  if ((GridState() == gsColMoving || GridState() == gsRowMoving) && Screen().Cursor() == crDrag)
    Screen().SetCursor(crDefault);
  HideArrows();
  HideDragImage();
  SetGridState(gsNormal);
  FSizingCol = FSizingRow = -1;
  FMoveSource = -1;
  FSelectionPending = FDeselectOnUp = FPressedFixed = false;
  FInternalChange = false;
  // Releasing capture stops mouse input from going on to a grid that is no longer dragging.
  if (MouseCapture()) ReleaseCapture();
  Invalidate();
}

void TQnStringGrid::WMSetFocus() {
  // The flag is read and cleared first, so it affects only this one focus change.
  const bool fromEditor = FFocusFromEditor;
  FFocusFromEditor = false;
  bool canEdit = Options().Contains(goEditing);
  // CanEditCell gets the row first and the real column, and may clear canEdit for this cell.
  if (canEdit && Col() >= 0 && Row() >= 0) CanEditCell(Row(), RealColIndex(Col()), canEdit);
  if (canEdit && FNavigation->AlwaysEdit && !FNoEditor) {
    // Back from its own editor: the edit has just ended and stays so.
    if (fromEditor && FInplaceEdit) return;
    ShowInplaceEdit();
  }
  // A grid that is only its fixed line (one row with FixedRowAlways, one column with
  // FixedColAlways) has no cell to stand on: nothing shows as current or selected there.
  if ((FixedRowAlways && RowCount() == 1) || (FixedColAlways && ColCount() == 1)) {
    HideInplaceEdit();
    if (Selection().Left < ColCount()) HideSelection();
    Invalidate();
  }
}

void TQnStringGrid::WMCommand(TMessage& Message) {
  // Only notifications from FCombo are handled, and only when a change handler is set.
  if (!OnComboChange || !FCombo || Message.LParam != reinterpret_cast<LPARAM>(FCombo)) return;
  switch (HIWORD(Message.WParam)) {
    case CBN_SELCHANGE: {
      const int index = FCombo->ItemIndex();
      // An index outside the item list gives empty text.
      const std::string text = index >= 0 && index < FCombo->Items().Count() ? FCombo->Items()[index] : std::string();
      OnComboChange(this, Col(), Row(), index, text);
      break;
    }
    case CBN_EDITCHANGE:
      // Typing in the combo reports index -1 with the typed text.
      OnComboChange(this, Col(), Row(), -1, FCombo->Text());
      break;
    default:
      break;
  }
}

bool IsInputMessage(UINT Msg) {
  // Matches the keyboard messages from WM_KEYDOWN to WM_SYSCHAR and every mouse message.
  return (Msg >= WM_KEYDOWN && Msg <= WM_SYSCHAR) || (Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST);
}

// An error raised by a key or mouse handler goes on to the application's guard, with the grid
// back in its normal state: no cell left half edited, no capture kept.
void TQnStringGrid::WndProc(TMessage& Message) {
  GuardInput(*this, Message, [&] { DispatchMessage(Message); });
}

void TQnStringGrid::DispatchMessage(TMessage& Message) {
  // A message taken by panning is not handled any further.
  if (PanMessage(Message)) return;
  switch (Message.Msg) {
    case WM_PAINT:
    case WM_ERASEBKGND:
      // While updates are batched, paint and erase messages are answered without painting. Paint
      // makes the same check.
      if (UpdateCount() > 0) {
        Message.Result = 0;
        return;
      }
      break;
    case WM_TIMER:
      if (Message.WParam == kGridTimerId) {
        TimerTick();
        return;
      }
      break;
    case WM_SETCURSOR:
      // A nonzero FCursorMode picks one of three cursors, which EnsureGridCursors makes available
      // first. Column and row sizing keep the base grid's cursors.
      if (FCursorMode != 0 && GridState() != gsColSizing && GridState() != gsRowSizing) {
        // Marks the next CM_CURSORCHANGED as caused by this call.
        FCursorGuard = true;
        EnsureGridCursors();
        SetCursor(FCursorMode == 1 ? 8011 : FCursorMode == 2 ? 8010 : 8012);
        Message.Result = 1;
        return;
      }
      break;
    case CM_CURSORCHANGED:
      TStringGrid::WndProc(Message);
      // Any cursor change not made here clears FCursorMode, so a cursor set elsewhere wins. The
      // guard lasts for one change only.
      if (!FCursorGuard) FCursorMode = 0;
      FCursorGuard = false;
      return;
    case WM_SIZE:
      TStringGrid::WndProc(Message);
      // Once the base grid has resized, the columns are stretched, then the scroll bars are
      // updated and the editor placed again.
      if (FColumnSize->Stretch()) StretchColumns();
      UpdateScrollBars();
      PlaceInplaceEdit();
      return;
    case WM_CHAR:
      WMChar(Message);
      return;
    case WM_RBUTTONDOWN:
      WMRButtonDown(Message);
      return;
    case WM_LBUTTONDBLCLK: {
      if (WMLButtonDblClk(Message)) return;
      TStringGrid::WndProc(Message);
      const TGridCoord cell = MouseCoord(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      // The handler gets the row before the column, as OnRightClickCell does.
      if (OnDblClickCell) OnDblClickCell(this, cell.Y, cell.X);
      return;
    }
    case WM_SETFOCUS:
      TStringGrid::WndProc(Message);
      WMSetFocus();
      return;
    case WM_COMMAND:
      WMCommand(Message);
      // Unlike most cases here, WM_COMMAND also goes on to the base grid.
      break;
    case CM_HINTSHOW:
      HandleCellHint(Message);
      return;
    case WM_VSCROLL:
      WMScroll(Message, true);
      return;
    case WM_HSCROLL:
      WMScroll(Message, false);
      return;
    default:
      break;
  }
  TStringGrid::WndProc(Message);
}
