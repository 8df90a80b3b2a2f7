/*
 * Two modal dialogs for editing one line of a grid. TNotesForm edits multi-line text and hands it
 * back joined into one string. TEditDirListingForm turns one source row on its side: each source
 * column becomes an editor row, with the field name on the left and the value on the right. A
 * click on a value opens the input that the field's definition asks for: a date menu with a
 * calendar, a choice menu, or the notes dialog. A click records FClickedRow and FClickPoint, and
 * the date menu handlers then write to that row. OK sends the values through TGridLineCommands,
 * and the editor closes only if the send succeeds.
 */
#include "client/row_editor.h"

#include "client/view_layout.h"
#include "controls/calendar_popup.h"
#include "controls/grid/qn_grid.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/modal_service.h"
#include "platform/ui/screen.h"

using namespace view_layout;

// ---- Notes -------------------------------------------------------------------------------------

TNotesForm::TNotesForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("NotesForm");
  SetCaption("Notes");
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
  SetBounds(0, 0, 360, 280);
  Notes = Make<TMemo>(this, this, "Notes", 8, 8, 336, 200);
  OKBtn = MakeCaptioned<TButton>(this, this, "OKBtn", "OK", 269, 216, 75, 25);
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
}

// Splits the text into memo lines, shows the dialog modally, then joins whatever the memo holds
// once ShowModal returns and gives that back.
std::string TNotesForm::Edit(const std::string& Text, const std::string& Title) {
  // An empty title keeps the caption "Notes".
  if (!Title.empty()) SetCaption(Title);
  TStringList Shown;
  for (const auto& L : SplitNotesText(Text)) Shown.Add(L);
  Notes->SetLines(Shown);
  ShowModal();
  std::vector<std::string> Lines;
  for (int i = 0; i < Notes->Lines().Count(); ++i) Lines.push_back(Notes->Lines()[i]);
  return JoinNotesLines(Lines);
}

// ---- The row editor --------------------------------------------------------------------------------

TEditDirListingForm::TEditDirListingForm(TComponent* AOwner, TGridLineCommands& Commands, TLineCommandInput In,
                                         int Row, std::string DateFormat)
    : TForm(AOwner), FCommands(Commands), FIn(std::move(In)), FRow(Row), FDateFormat(std::move(DateFormat)) {
  SetName("EditDirListingForm");
  SetCaption("Edit");
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
  SetBounds(0, 0, 420, 360);
  PaintFormBackground(this);
  EditGrid = Make<TQnStringGrid>(this, this, "EditGrid", 8, 8, 396, 270);
  EditGrid->SetColCount(2);
  EditGrid->SetFixedCols(1);
  EditGrid->SetFixedRows(0);
  EditGrid->SetColWidths(0, 130);
  EditGrid->SetColWidths(1, 260);
  // Tab leaves the grid for the buttons, as in any other box of a dialog.
  EditGrid->SetOptions(EditGrid->Options() + goEditing - goTabs);
  // The line ID shows, but the line an edit goes to is the one the editor was opened on.
  EditGrid->OnCanEditCell = [](TObject*, int ARow, int, bool& CanEdit) { CanEdit = CanEdit && ARow > 0; };
  EditGrid->OnClickCell = [this](TObject*, int ARow, int ACol) {
    if (ACol == 1) EditGridClickCell(ARow, MousePoint());
  };
  OKButton = MakeCaptioned<TButton>(this, this, "OKButton", "OK", 248, 290, 75, 25);
  OKButton->OnClick = [this](TObject*) { OKButtonClick(); };
  // Enter ends a cell's edit in the cell's editor; on the grid or a button it finishes the line.
  OKButton->SetDefault(true);
  CancelBtn = MakeCaptioned<TButton>(this, this, "CancelBtn", "Cancel", 329, 290, 75, 25);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  DateMenu = new TPopupMenu(this);
  DateMenu->SetName("DateMenu");
  AddItem(this, DateMenu->Items(), "SelectDate2", "Select Date")->OnClick = [this](TObject*) { SelectDate2Click(); };
  AddItem(this, DateMenu->Items(), "ClearDate2", "Clear Date")->OnClick = [this](TObject*) { ClearDate2Click(); };
  ChoiceMenu = new TPopupMenu(this);
  ChoiceMenu->SetName("ChoiceMenu");
  ChoiceMenu->SetAutoHotkeys(maManual);
  GetDate = std::make_unique<TCalendarPopup>(nullptr);
  // Fills the grid in the constructor, so the rows and values already exist before the form is
  // first shown.
  FormActivate();
}

TEditDirListingForm::~TEditDirListingForm() = default;

void TEditDirListingForm::Activate() {
  TForm::Activate();
  // Only the first activation moves focus to the grid. Returning from a popup, a calendar or the
  // notes dialog leaves focus where the user put it.
  if (!FActivated) FocusControl(EditGrid);
  FActivated = true;
}

void TEditDirListingForm::FormActivate() {
  // Makes one editor row per source column. The minimum of 1 keeps the grid from having no rows
  // when the source grid reports no columns.
  const int Cols = std::max(ColCountOf(FIn.Grid), 1);
  EditGrid->SetRowCount(Cols);
  // The ID's row stands above the values: arrows and clicks stay among the values.
  EditGrid->SetFixedRows(Cols > 1 ? 1 : 0);
  for (int k = 0; k < Cols; ++k) {
    EditGrid->SetCells(0, k, k == 0 ? std::string("LINE ID") : CellOf(FIn.Grid, k, 0));
    // FRow of -1 means a new line: the ID cell reads "NEW" and every other value is blank.
    // Otherwise editor row k shows source cell (k, FRow). For example, a 5-column source row gives
    // editor rows 0 to 4, with row 0 labelled "LINE ID".
    EditGrid->SetCells(1, k, FRow == -1 ? std::string(k == 0 ? "NEW" : "") : CellOf(FIn.Grid, k, FRow));
  }
}

// Reads column 1 from top to bottom, including row 0 (the ID or "NEW"). Index k of the result
// therefore matches source column k.
std::vector<std::string> TEditDirListingForm::Values() const {
  std::vector<std::string> V;
  for (int k = 0; k < EditGrid->RowCount(); ++k) V.push_back(EditGrid->Cells(1, k));
  return V;
}

void TEditDirListingForm::EditGridClickCell(int Row, TPoint At) {
  // Only rows 1 to 10 have a definition. Editor row k uses Defs[k-1], and element [1] of that
  // entry is the kind string, so a click on row 3 looks at Defs[2][1].
  if (Row <= 0 || Row > 10) return;
  FClickedRow = Row;
  FClickPoint = At;
  const std::string& Kind = FIn.Defs[Row - 1][1];
  switch (CellInputOf(Kind)) {
    case TCellInput::Date: DateMenu->Popup(At.X, At.Y); break;
    case TCellInput::Menu: {
      // The grid stays disabled while the menu is rebuilt and shown, so no other cell can be
      // clicked in the meantime.
      EditGrid->SetEnabled(false);
      // Clearing first keeps the choices of an earlier click from piling up in the menu.
      ChoiceMenu->Items()->Clear();
      for (const auto& Choice : ParseChoiceList(Kind)) {
        auto* Item = new TMenuItem(this);
        Item->SetCaption(Choice);
        Item->SetAutoHotkeys(maManual);
        // Each item captures its own choice by value. A click writes that text into the row
        // recorded when the menu opened.
        Item->OnClick = [this, Choice](TObject*) {
          if (FClickedRow > 0) EditGrid->SetCells(1, FClickedRow, Choice);
        };
        ChoiceMenu->Items()->Add(Item);
      }
      ChoiceMenu->Popup(At.X, At.Y);
      EditGrid->SetEnabled(true);
      break;
    }
    case TCellInput::MultiLine: {
      TNotesForm Notes(this);
      // Opens the notes dialog with the cell's current text and the field's name (column 0) as its
      // title. The returned text replaces the cell.
      EditGrid->SetCells(1, Row, Notes.Edit(EditGrid->Cells(1, Row), EditGrid->Cells(0, Row)));
      break;
    }
    case TCellInput::Plain: break;
  }
}

void TEditDirListingForm::SelectDate2Click() {
  // Does nothing until a value row (above zero) has been clicked.
  if (FClickedRow <= 0) return;
  EditGrid->SetEnabled(false);
  GetDate->SetDate(Date());
  // The calendar opens 10 pixels right of and below the point that was clicked.
  GetDate->SetCalLeft(FClickPoint.X + 10);
  GetDate->SetCalTop(FClickPoint.Y + 10);
  if (GetDate->Execute()) {
    // An empty date format falls back to month/day/year. The picked year, month and day are
    // encoded and then formatted in that pattern.
    const std::string Format = FDateFormat.empty() ? std::string("mm/dd/yyyy") : FDateFormat;
    EditGrid->SetCells(1, FClickedRow,
                       FormatDateTime(Format, EncodeDate(static_cast<WORD>(GetDate->Year()),
                                                         static_cast<WORD>(GetDate->Month()),
                                                         static_cast<WORD>(GetDate->Day()))));
  }
  EditGrid->SetEnabled(true);
}

void TEditDirListingForm::ClearDate2Click() {
  if (FClickedRow > 0) EditGrid->SetCells(1, FClickedRow, "");
}

void TEditDirListingForm::OKButtonClick() {
  // The grid and both buttons are disabled for the whole send, so nothing can be edited and OK
  // cannot fire a second send while it is running.
  for (TControl* C : std::initializer_list<TControl*>{EditGrid, OKButton, CancelBtn}) C->SetEnabled(false);
  // FRow is passed unchanged, so -1 tells the command that this is a new line.
  Sent = FCommands.SendRowEditor(FIn.GridNumber, FRow, Values());
  for (TControl* C : std::initializer_list<TControl*>{EditGrid, OKButton, CancelBtn}) C->SetEnabled(true);
  // A line the server would not take keeps the editor open with what was typed.
  if (Sent) SetModalResult(mrOk);
}
