/*
 * Shows and edits the search terms held by a TSearchTerms object, one row each of field, match and
 * value, and passes the buttons' actions to it. After each change ShowRows copies the terms' rows
 * back into the grid. A press on the current cell, or a key, starts a short timer; when it fires
 * the menu or dialog for the cell's column opens, with any characters typed meanwhile handed to
 * the dialog. FBusy, set during a search, makes those cell actions drop their typed characters and
 * do nothing. The window's size is read from the settings key on creation and written there on
 * each deactivation.
 */
#include "client/reports/search_form.h"

#include <utility>

#include "client/core/client_settings.h"
#include "client/core/record_window.h"
#include "client/reports/criterion_dialogs.h"
#include "client/reports/form_parts.h"
#include "client/reports/report_windows.h"
#include "client/reports/search_list.h"
#include "controls/grid/qn_grid.h"
#include "platform/rtl/ini_files.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_service.h"
#include "platform/ui/std_buttons.h"
#include "platform/ui/std_painted.h"
#include "platform/ui/timer.h"
#include "platform/ui/tool_bar.h"

using namespace form_parts;

TSearch::TSearch(TReportWindows& Windows)
    : TForm(nullptr), FWindows(Windows), FTerms(std::make_unique<TSearchTerms>(Windows.Host, Windows.List)) {
  SetName("Search");
  SetCaption("Search");
  SetPosition(poScreenCenter);
  int W = 581, H = 454;
  // Without a settings key, or without a stored size, the window stays 581 by 454.
  if (auto Key = OpenSettingsKey()) ReadFormSize(*Key, "Search", 581, 454, W, H);
  SetBounds(0, 0, W, H);
  SetKeyPreview(true);

  ToolBar = MakeToolBar(this, this);
  PrintTBtn = AddToolButton(this, ToolBar, "PrintTBtn", "Print", "Print a screenshot", [this] {
    const TPoint P = CursorPosition();
    PrintMenu->Popup(P.X, P.Y);
  });
  // This tool button starts disabled and has no action of its own.
  PerformSearchTBtn = AddToolButton(this, ToolBar, "PerformSearchTBtn", "Search", "Perform Search", nullptr);
  PerformSearchTBtn->SetEnabled(false);
  GraphTBtn = AddToolButton(this, ToolBar, "GraphTBtn", "Graph", "Generate Graph", [this] { FWindows.OpenGraph(); });
  ReportTBtn = AddToolButton(this, ToolBar, "ReportTBtn", "Report", "Generate Report",
                             [this] { FWindows.OpenQuickReportSetup(); });
  ViewTBtn = AddToolButton(this, ToolBar, "ViewTBtn", "View", "View the Record Window", [this] {
    if (FWindows.Host.ShowRecordWindow) FWindows.Host.ShowRecordWindow();
  });
  SearchListTBtn = AddToolButton(this, ToolBar, "SearchListTBtn", "List", "View the Search List",
                                 [this] { FWindows.ShowSearchResults(); });
  const TToolButtons Tools = AddRecordTools(this, ToolBar, FWindows.Host);
  CalculatorTBtn = Tools.Calculator;
  CalendarTBtn = Tools.Calendar;
  CDTBtn = Tools.CD;
  CloseTBtn = AddToolButton(this, ToolBar, "CloseTBtn", "Close", "Close Search Window", [this] { Close(); });

  // Three columns, field, match and value; ShowRows writes Rows[0] into the fixed row 0, so terms
  // start at row 1.
  SearchGrid = Make<TQnStringGrid>(this, this, "SearchGrid", 0, 28, W, H - 206);
  SearchGrid->SetColCount(3);
  SearchGrid->SetRowCount(2);
  SearchGrid->SetFixedCols(0);
  SearchGrid->SetFixedRows(1);
  SearchGrid->SetDefaultColWidth(188);
  SearchGrid->SetDefaultRowHeight(21);
  SearchGrid->SetOptions(SearchGrid->Options() << goEditing);
  SearchGrid->SetLeftCol(0);
  SearchGrid->SetCol(0);
  SearchGrid->SetRow(1);

  ControlPanel = Make<TPanel>(this, this, "ControlPanel", 0, H - 177, W, 177);
  ControlPanel->SetCaption("");
  SearchResult = MakeCaptioned<TLabel>(this, ControlPanel, "SearchResult", "", 8, 6, 400, 17);
  ButtonPanel = Make<TPanel>(this, ControlPanel, "ButtonPanel", 0, 28, 560, 70);
  ButtonPanel->SetCaption("");
  PerformSearchBtn = MakeCaptioned<TButton>(this, ButtonPanel, "PerformSearchBtn", "Search", 4, 4, 100, 27);
  AddTermBtn = MakeCaptioned<TButton>(this, ButtonPanel, "AddTermBtn", "Add Term", 110, 4, 100, 27);
  RemoveTermBtn = MakeCaptioned<TButton>(this, ButtonPanel, "RemoveTermBtn", "Remove Term", 216, 4, 100, 27);
  ClearBtn = MakeCaptioned<TButton>(this, ButtonPanel, "ClearBtn", "Clear", 322, 4, 100, 27);
  NewSearchBtn = MakeCaptioned<TButton>(this, ButtonPanel, "NewSearchBtn", "New Search", 428, 4, 100, 27);
  SaveSearchBtn = MakeCaptioned<TButton>(this, ButtonPanel, "SaveSearchBtn", "Save Search To Disk", 4, 36, 160, 27);
  LoadSearchBtn = MakeCaptioned<TButton>(this, ButtonPanel, "LoadSearchBtn", "Load Search From Disk", 170, 36, 160, 27);
  SearchProgress = MakeProgressBar(this, ControlPanel, "SearchProgress", 8, 104, 300, 16);
  Progress = MakeProgressBar(this, ControlPanel, "Progress", 8, 128, 300, 16);
  PStatus = MakeCaptioned<TLabel>(this, ControlPanel, "PStatus", "", 316, 128, 200, 17);

  FieldMenu = new TPopupMenu(this);
  FieldMenu->SetName("FieldMenu");
  TypeMenu = new TPopupMenu(this);
  TypeMenu->SetName("TypeMenu");
  for (const char* Caption : {"Includes", "Does Not Include"}) {
    TMenuItem* Item = AddItem(this, TypeMenu->Items(), "", Caption);
    // The caption itself goes to the terms as the match text.
    Item->OnClick = [this, Caption](TObject*) {
      FTerms->Includes1Click(CurrentRow(), Caption);
      ShowRows();
    };
  }
  StatusMenu = new TPopupMenu(this);
  StatusMenu->SetName("StatusMenu");
  for (int n = 1; n <= 3; ++n) {
    // Items carry tags 1 to 3; FormActivate replaces their captions with the check box captions.
    TMenuItem* Item = AddItem(this, StatusMenu->Items(), "", "Checkbox" + std::to_string(n), n);
    Item->OnClick = [this, n](TObject*) {
      FTerms->StatusClick(CurrentRow(), n);
      ShowRows();
    };
  }
  PrintMenu = new TPopupMenu(this);
  PrintMenu->SetName("PrintMenu");
  AddItem(this, PrintMenu->Items(), "PrintSettings1", "Print Settings")->OnClick = [this](TObject*) {
    RunPrintSettings(*SearchGrid);
  };
  AddItem(this, PrintMenu->Items(), "Print1", "Print")->OnClick = [this](TObject*) { PrintGridDirectly(*SearchGrid); };

  PerformSearchBtn->OnClick = [this](TObject*) { PerformSearchBtnClick(); };
  AddTermBtn->OnClick = [this](TObject*) {
    // Typed values are handed to the terms first, so adding, removing or saving rows does not lose
    // them.
    SyncTypedCells();
    FTerms->AddTermBtnClick();
    ShowRows();
  };
  RemoveTermBtn->OnClick = [this](TObject*) {
    SyncTypedCells();
    FTerms->RemoveTermBtnClick(CurrentRow());
    ShowRows();
  };
  ClearBtn->OnClick = [this](TObject*) { FTerms->ClearClick(); };
  NewSearchBtn->OnClick = [this](TObject*) {
    FTerms->NewSearchBtnClick();
    // A new search resets the progress bar and the field menu as well as the rows.
    SetProgressPosition(SearchProgress, FTerms->SearchProgress);
    BuildFieldMenu();
    ShowRows();
  };
  SaveSearchBtn->OnClick = [this](TObject*) {
    SyncTypedCells();
    FTerms->SaveSearchBtnClick();
  };
  LoadSearchBtn->OnClick = [this](TObject*) {
    FTerms->LoadSearchBtnClick();
    BuildFieldMenu();
    ShowRows();
  };
  SearchGrid->OnCanEditCell = [this](TObject*, int Row, int Col, bool& Can) { Can = FTerms->CanEditCell(Row, Col); };
  // Every value is accepted here; the terms decide what to keep from it.
  SearchGrid->OnCellValidate = [this](TObject*, int Col, int Row, std::string& Value, bool& Valid) {
    Valid = true;
    FTerms->CellValidate(Row, Col, Value);
  };
  SearchGrid->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    // This runs before the grid moves to the pressed cell: a press on the current cell acts.
    int Col = -1, Row = -1;
    SearchGrid->MouseToCell(X, Y, Col, Row);
    if (Button == mbLeft && Col == SearchGrid->Col() && Row == SearchGrid->Row()) ActSoon();
  };
  SearchGrid->OnKeyDown = [this](TObject*, WORD& Key, TShiftState) {
    // While a cell is being edited, or for a moving, cancel or modifier key, nothing opens; on an
    // editable value cell the grid takes the typing itself.
    if (SearchGrid->EditorMode()) return;
    if (Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT || Key == VK_TAB || Key == VK_RETURN ||
        Key == VK_ESCAPE || Key == VK_SHIFT || Key == VK_CONTROL)
      return;
    if (SearchGrid->Col() == 2 && FTerms->CanEditCell(SearchGrid->Row(), 2)) return;  // typed in the cell
    ActSoon();
  };
  // A character the grid does not take while an editor is on its way (the one whose key asked
  // for it, and those typed before it shows) is kept for the editor's box.
  SearchGrid->OnKeyPress = [this](TObject*, char32_t& Key) {
    // Only while the timer is pending, and only printable characters: control characters and 127
    // pass to the grid.
    if (!ActTimer->Enabled() || Key < 32 || Key == 127) return;
    FTypedAhead += Key;
    Key = 0;
  };
  // Menus and dialogs open once the grid has finished with the press or key that asked for them.
  ActTimer = new TTimer(this);
  ActTimer->SetEnabled(false);
  // Each ActSoon gives one call to ActOnCell, about 10 ms later: the timer switches itself off
  // before acting.
  ActTimer->SetInterval(10);
  ActTimer->OnTimer = [this](TObject*) {
    ActTimer->SetEnabled(false);
    ActOnCell();
  };
  OnActivate = [this](TObject*) { FormActivate(); };
  OnDeactivate = [this](TObject*) { FormDeactivate(); };
  OnResize = [this](TObject*) { FormResize(); };
  OnMouseMove = [this](TObject*, TShiftState, int, int) {
    if (FWindows.Host.UserActivity) FWindows.Host.UserActivity();
  };
  OnKeyDown = [this](TObject*, WORD&, TShiftState) {
    if (FWindows.Host.UserActivity) FWindows.Host.UserActivity();
  };
  // Fills the grid and lays the window out before it is first shown.
  ShowRows();
  FormResize();
}

void TSearch::WndProc(TMessage& Message) {
  TForm::WndProc(Message);
  // The form handles the message first; CloseOnEscape then looks at it.
  form_parts::CloseOnEscape(*this, Message);
}

TSearch::~TSearch() = default;

int TSearch::CurrentRow() const { return SearchGrid->Row(); }

void TSearch::SyncTypedCells() {
  // What a person typed reaches the term also when the editor has not handed it over yet.
  if (SearchGrid->EditorMode()) static_cast<TCustomGrid*>(SearchGrid)->SetEditorMode(false);
  for (int r = 1; r < SearchGrid->RowCount() && r < static_cast<int>(FTerms->Rows.size()); ++r)
    if (FTerms->CanEditCell(r, 2) && SearchGrid->Cells(2, r) != FTerms->Rows[r].Value)
      FTerms->CellValidate(r, 2, SearchGrid->Cells(2, r));
}

void TSearch::ShowRows() {
  const auto& Rows = FTerms->Rows;
  // The grid has exactly as many rows as the terms, header row included.
  SearchGrid->SetRowCount(static_cast<int>(Rows.size()));
  for (int r = 0; r < static_cast<int>(Rows.size()); ++r) {
    SearchGrid->SetCells(0, r, Rows[r].Field);
    SearchGrid->SetCells(1, r, Rows[r].Match);
    SearchGrid->SetCells(2, r, Rows[r].Value);
  }
  SearchResult->SetCaption(FTerms->SearchResult());
  // The grid asks whether a cell takes typing as it steps onto the cell; the terms shown anew may
  // have changed that for the cell it stands on (at first, the Field cell of the empty row).
  TGridOptions Options = SearchGrid->Options();
  // Example: choosing a field can make that row's value cell typeable, and the grid would not ask
  // again until the cursor moved.
  if (FTerms->CanEditCell(SearchGrid->Row(), SearchGrid->Col())) Options << goEditing;
  else Options >> goEditing;
  if (!(Options == SearchGrid->Options())) SearchGrid->SetOptions(Options);
}

void TSearch::BuildFieldMenu() {
  // Rebuilt from the terms' menu each time, and again after each pick, since a pick can change
  // which entries are enabled.
  FieldMenu->Items()->Clear();
  for (const auto& Entry : FTerms->FieldMenu) {
    TMenuItem* Item = AddItem(this, FieldMenu->Items(), "", Entry.Caption, Entry.Code);
    Item->SetEnabled(Entry.Enabled);
    const int Code = Entry.Code;
    Item->OnClick = [this, Code](TObject*) {
      if (Code == TSearchTerms::RemoveCode)
        FTerms->RemoveTermBtnClick(CurrentRow());
      else
        FTerms->SelectField(CurrentRow(), Code);
      BuildFieldMenu();
      ShowRows();
    };
  }
}

void TSearch::CreateMenu(int Description) {
  // Description runs from 1 to 10 and picks SearchMenu[Description - 1]; the previous menu is
  // deleted before it is replaced.
  TPopupMenu*& Menu = SearchMenu[Description - 1];
  delete Menu;
  Menu = new TPopupMenu(this);
  Menu->SetName("SearchMenu" + std::to_string(Description));
  // Each level shows in reverse tree order: every node is inserted at the top of its level.
  std::function<void(TMenuItem*, const TDescriptionNode&)> AddNode = [&](TMenuItem* Parent, const TDescriptionNode& Node) {
    auto* Item = new TMenuItem(this);
    Item->SetCaption(Node.Text);
    Item->SetTag(Description);
    Parent->Insert(0, Item);
    Item->OnClick = [this, Item](TObject*) {
      std::vector<std::string> Path;
      // Collects captions from the top level down to the clicked item: in a tree A with child B,
      // clicking B gives {"A", "B"}.
      for (TMenuItem* I = Item; I && I->Parent(); I = I->Parent()) Path.insert(Path.begin(), I->Caption());
      FTerms->DescClick(CurrentRow(), Path);
      ShowRows();
    };
    for (const auto& Child : Node.Children) AddNode(Item, Child);
  };
  for (const auto& Node : FWindows.Host.Captions.Trees[Description - 1].Nodes) AddNode(Menu->Items(), Node);
}

void TSearch::FormActivate() {
  // On every activation the terms' field menu and all ten description menus are rebuilt from the
  // current captions.
  FTerms->BuildFieldMenu();
  for (int n = 1; n <= 10; ++n) CreateMenu(n);
  BuildFieldMenu();
  for (int n = 0; n < 3; ++n) StatusMenu->Items()->Items(n)->SetCaption(FWindows.Host.Captions.CheckBoxCaptions[n]);
  ShowRows();
  // ShowRows has just set the result caption; it is emptied here.
  SearchResult->SetCaption("");
}

void TSearch::ActSoon() { ActTimer->SetEnabled(true); }

void TSearch::ActOnCell() {
  // During a search the cell action is dropped along with its typed characters.
  if (FBusy) {
    FTypedAhead.clear();
    return;
  }
  switch (SearchGrid->Col()) {
    case 0: GetField(); break;
    case 1: {
      const TPoint P = CursorPosition();
      TypeMenu->Popup(P.X, P.Y);
      break;
    }
    case 2: GetValue(); break;
    default: break;
  }
  FTypedAhead.clear();
}

void TSearch::GetField() {
  const TPoint P = CursorPosition();
  FieldMenu->Popup(P.X, P.Y);
}

void TSearch::GetValue() {
  const int Row = CurrentRow();
  // A row without a term gets no editor.
  TSearchTerm* Term = FTerms->RowTerm(Row);
  if (!Term) return;
  const TValueEditorInfo Info = FTerms->ValueEditorOf(Term->FieldCode);
  // A typed value belongs to the grid's own editor.
  if (Info.Editor == veTyped || Info.Editor == veNone) return;
  std::string& Cell = FTerms->Rows[Row].Value;
  const TPoint P = CursorPosition();
  switch (Info.Editor) {
    case veRemove:
      FTerms->RemoveTermBtnClick(Row);
      break;
    case veDescriptionMenu:
      if (SearchMenu[Info.Description - 1]) SearchMenu[Info.Description - 1]->Popup(P.X, P.Y);
      break;
    case veStatusMenu:
      StatusMenu->Popup(P.X, P.Y);
      break;
    case veRange:
    case veSchedule: {
      auto Dialog = std::make_unique<TSelectRangeForm>(FWindows.Host, Term, Cell, Info.Editor == veSchedule);
      if (Info.Editor == veRange) Dialog->Prepare("", "", Info.Mask, Info.FieldKind);
      // The characters typed while the timer was pending start the range dialog's text, and the
      // buffer is emptied.
      Dialog->TypeAhead(std::exchange(FTypedAhead, {}));
      Dialog->ShowModal();
      break;
    }
    case veSkills: {
      auto Dialog = std::make_unique<TSelectSkillsForm>(FWindows.Host, Term, Cell);
      Dialog->ShowModal();
      break;
    }
    default:
      break;
  }
  ShowRows();
}

void TSearch::PerformSearchBtnClick() {
  // FBusy keeps a second search from starting while one runs.
  if (FBusy) return;
  // The buttons that start requests stay disabled while this one runs.
  SyncTypedCells();
  FBusy = true;
  PerformSearchBtn->SetEnabled(false);
  FTerms->PerformSearchBtnClick();
  PerformSearchBtn->SetEnabled(true);
  FBusy = false;
  ShowRows();
}

void TSearch::FormResize() {
  const int H = ClientHeight();
  SearchGrid->SetBounds(0, ToolBar->Height(), ClientWidth(), std::max(40, H - 206));
  // The value column takes the width the field and match columns leave.
  SearchGrid->SetColWidths(2, std::max(188, SearchGrid->ClientWidth() - 2 * 188 - 4));
  ControlPanel->SetBounds(0, H - 177, ClientWidth(), 177);
  ButtonPanel->SetLeft(std::max(0, (ControlPanel->Width() - ButtonPanel->Width()) / 2));
}

void TSearch::FormDeactivate() {
  // Writes the size on each deactivation, so the next window opens at the last size.
  if (auto Key = OpenSettingsKey()) WriteFormSize(*Key, "Search", Width(), Height());
}
