/*
 * Builds the search results window and its column chooser dialog. TSnapShot lays out the tool bar,
 * the Highlight and Select Fields controls and the results grid. It then hands the grid to a
 * TSearchResults, which fills it from the shared search list, and to a THeaderSort; grid events
 * call back into those two. Select Fields opens TSelectSpreadsheetForm modally on the settings'
 * column map. Its TSpreadsheetChooser edits that map and writes it back only on OK, and the
 * display is rebuilt afterwards either way.
 */
#include "client/reports/search_results_form.h"

#include "client/core/client_settings.h"
#include "platform/rtl/ini_files.h"
#include "client/reports/form_parts.h"
#include "client/reports/header_sort.h"
#include "client/reports/report_windows.h"
#include "client/reports/search_form.h"
#include "controls/grid/qn_grid.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_buttons.h"
#include "platform/ui/std_painted.h"
#include "platform/ui/tool_bar.h"

using namespace form_parts;

TSnapShot::TSnapShot(TReportWindows& Windows) : TForm(nullptr), FWindows(Windows) {
  SetName("SnapShot");
  SetCaption("Search Results");
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 640, 420);
  ToolBar = MakeToolBar(this, this);
  PrintTBtn = AddToolButton(this, ToolBar, "PrintTBtn", "Print", "Print a screenshot",
                            [this] { FWindows.PrintGrid(*SearchDisplay); });
  SearchTBtn = AddToolButton(this, ToolBar, "SearchTBtn", "Search", "Perform Search", [this] { FWindows.ShowSearchWindow(); });
  GraphTBtn = AddToolButton(this, ToolBar, "GraphTBtn", "Graph", "Generate Graph", [this] { FWindows.OpenGraph(); });
  ReportTBtn = AddToolButton(this, ToolBar, "ReportTBtn", "Report", "Generate Report",
                             [this] { FWindows.OpenQuickReportSetup(); });
  const TToolButtons Tools = AddRecordTools(this, ToolBar, FWindows.Host);
  CalculatorTBtn = Tools.Calculator;
  CalendarTBtn = Tools.Calendar;
  CDTBtn = Tools.CD;
  CloseTBtn = AddToolButton(this, ToolBar, "CloseTBtn", "Close", "Close Search Results Window", [this] { Close(); });
  PrintMenu = new TPopupMenu(this);
  PrintMenu->SetName("PrintMenu");
  // SpreadPrintDialog: the print settings of the display.
  AddItem(this, PrintMenu->Items(), "PrintSettings1", "Print Settings")->OnClick = [this](TObject*) {
    RunPrintSettings(*SearchDisplay);
  };
  AddItem(this, PrintMenu->Items(), "Print1", "Print")->OnClick = [this](TObject*) { PrintGridDirectly(*SearchDisplay); };

  auto* Top = Make<TPanel>(this, this, "TopPanel", 0, 28, 640, 32);
  Top->SetAlign(alTop);
  Top->SetCaption("");
  Hbox = MakeCaptioned<TCheckBox>(this, Top, "Hbox", "Highlight", 8, 8, 90, 17);
  Hbox->SetChecked(true);
  SelectListBTN = MakeCaptioned<TButton>(this, Top, "SelectListBTN", "Select Fields", 104, 4, 100, 25);
  Status = MakeCaptioned<TLabel>(this, Top, "Status", "", 214, 8, 300, 17);
  auto* Bottom = Make<TPanel>(this, this, "StatusPanel", 0, 390, 640, 24);
  Bottom->SetAlign(alBottom);
  Bottom->SetCaption("");
  Progress = MakeProgressBar(this, Bottom, "Progress", 4, 4, 200, 16);
  PStatus = MakeCaptioned<TLabel>(this, Bottom, "PStatus", "", 212, 4, 200, 17);
  SearchDisplay = Make<TQnStringGrid>(this, this, "SearchDisplay", 0, 60, 640, 330);
  SearchDisplay->SetAlign(alClient);
  SearchDisplay->SetDefaultColWidth(150);
  SearchDisplay->SetOptions(SearchDisplay->Options() << goRowSelect << goColSizing);
  SearchDisplay->SetFixedCols(0);
  SearchDisplay->SetLeftCol(0);
  // Results and sorting both work on this one grid, with the host and search list shared by the
  // other report windows.
  FResults = std::make_unique<TSearchResults>(Windows.Host, Windows.List, *SearchDisplay);
  FSort = std::make_unique<THeaderSort>(*SearchDisplay, Windows.Host);
  // A right click on the display opens its print menu, as on the search window's grid.
  SearchDisplay->SetPopupMenu(PrintMenu);
  // Ctrl+C (and Ctrl+Insert) copies the selected rows as tab-separated text; the display takes
  // no cut or paste.
  SearchDisplay->Navigation().AllowClipboardShortCuts = true;
  SearchDisplay->OnClipboardCut = [](TObject*, bool& Allow) { Allow = false; };
  SearchDisplay->OnClipboardPaste = [](TObject*, bool& Allow) { Allow = false; };
  // The display has its header before the first search.
  FResults->LoadSearchDisplay();

  Hbox->OnClick = [this](TObject*) {
    FResults->Highlight = Hbox->Checked();
    SearchDisplay->Invalidate();
  };
  SelectListBTN->OnClick = [this](TObject*) { SelectListBTNClick(); };
  SearchDisplay->OnDblClickCell = [this](TObject*, int Row, int) { FResults->SearchDisplayDblClickCell(Row); };
  // Enter on a row opens its record, as a double click does; the rows have the keyboard when the
  // window opens.
  SearchDisplay->OnKeyDown = [this](TObject*, WORD& Key, TShiftState Shift) {
    // Only a plain Enter opens the record; zeroing Key stops the grid from handling it as well.
    if (Key != VK_RETURN || !Shift.Empty()) return;
    Key = 0;
    FResults->SearchDisplayDblClickCell(SearchDisplay->Row());
  };
  SetActiveControl(SearchDisplay);
  // The widths land in the settings, so the next rebuild's ShowDisplay restores them.
  SearchDisplay->OnEndColumnSize = [this](TObject*, int) { FResults->KeepColumnWidths(); };
  SearchDisplay->OnGetCellColor = [this](TObject*, int Row, int, TGridDrawState State, TBrush& Brush, TFont&) {
    // Header cells keep their own colour. Other rows are tinted by whether their record code
    // appears in column 0 of the search window's last reply grid. clNone (header, Highlight
    // unchecked, or a row with no record) leaves the default brush.
    if (State.Contains(gdFixed)) return;
    const TColor C = FResults->RowColor(Row, FWindows.Search().Terms().ListGrid());
    if (C != clNone) Brush.SetColor(C);
  };
  OnActivate = [this](TObject*) { FormActivate(); };
  OnMouseMove = [this](TObject*, TShiftState, int, int) {
    if (FWindows.Host.UserActivity) FWindows.Host.UserActivity();
  };
}

void TSnapShot::WndProc(TMessage& Message) {
  // The base handles the message first; Escape then closes the window.
  TForm::WndProc(Message);
  form_parts::CloseOnEscape(*this, Message);
}

TSnapShot::~TSnapShot() = default;

void TSnapShot::LoadSearchDisplay() {
  FResults->LoadSearchDisplay();
  // This runs after every rebuild, because the reload writes rows in list order and they must go
  // through the header sort again.
  FSort->Reapply();
  Status->SetCaption(FResults->StatusText());
}

void TSnapShot::FormActivate() { Status->SetCaption(FResults->StatusText()); }

void TSnapShot::SelectListBTNClick() {
  {
    // The braces end the dialog's life before the display is rebuilt. On OK the chooser has
    // written the settings' column map in place; after Cancel the map is untouched, but the
    // display is still reloaded.
    TSelectSpreadsheetForm Chooser(FWindows.Host.Captions, FResults->ColumnMap());
    Chooser.ShowModal();
  }
  LoadSearchDisplay();
  FocusControl(SearchDisplay);
}

// ---- The column chooser ----------------------------------------------------------------------

TSelectSpreadsheetForm::TSelectSpreadsheetForm(const TFieldCaptions& Captions, std::array<int, 51>& Map)
    : TForm(nullptr), Chooser(Captions), FMap(Map) {
  SetName("SelectSpreadsheetForm");
  SetCaption("Select Spreadsheet Fields");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 360, 320);
  MakeCaptioned<TLabel>(this, this, "FieldsLabel", "Search List Items", 8, 8, 200, 17);
  Fields = Make<TListBox>(this, this, "Fields", 8, 28, 220, 240);
  AddBtn = MakeCaptioned<TButton>(this, this, "AddBtn", "Add", 240, 28, 100, 25);
  AddBtn->SetHint("Add a new field to the Report");
  RemoveBtn = MakeCaptioned<TButton>(this, this, "RemoveBtn", "Remove", 240, 58, 100, 25);
  RemoveBtn->SetHint("Remove the Last added field");
  MoveUpBtn = MakeCaptioned<TButton>(this, this, "MoveUpBtn", "Move Up", 240, 100, 100, 25);
  MoveDownBtn = MakeCaptioned<TButton>(this, this, "MoveDownBtn", "Move Down", 240, 130, 100, 25);
  OKBtn = MakeCaptioned<TButton>(this, this, "OKBtn", "OK", 190, 280, 75, 25);
  OKBtn->SetDefault(true);
  CancelBtn = MakeCaptioned<TButton>(this, this, "CancelBtn", "Cancel", 270, 280, 75, 25);
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetCancel(true);
  ritems = new TPopupMenu(this);
  ritems->SetName("ritems");
  Chooser.Activate(Map);
  for (const auto& Entry : Chooser.Menu) {
    // Items are added in Chooser.Menu order with the field number as tag.
    TMenuItem* Item = AddItem(this, ritems->Items(), "", Entry.Caption, Entry.Code);
    const int Code = Entry.Code;
    // Code is captured by value, so each item adds its own field. Add disables that field's menu
    // entry, so it cannot be listed twice.
    Item->OnClick = [this, Code](TObject*) {
      Chooser.Add(Code);
      ShowList();
    };
  }
  AddBtn->OnClick = [this](TObject*) {
    // The field menu opens where the mouse is, not beside the button.
    const TPoint P = CursorPosition();
    ritems->Popup(P.X, P.Y);
  };
  RemoveBtn->OnClick = [this](TObject*) {
    // With several entries selected, the last one is removed; an index out of range is ignored by
    // Remove.
    Chooser.Remove(Selected());
    ShowList();
  };
  MoveUpBtn->OnClick = [this](TObject*) {
    const int I = Selected();
    Chooser.MoveUp(I);
    ShowList();
    // ShowList rebuilds the list box and drops its selection, so I - 1 is re-selected to follow
    // the moved entry. For example, moving entry 3 up puts it at 2, which stays selected. At I = 0
    // nothing moves and nothing is selected.
    if (I > 0) Fields->SetItemIndex(I - 1);
  };
  MoveDownBtn->OnClick = [this](TObject*) {
    const int I = Selected();
    Chooser.MoveDown(I);
    ShowList();
    // The bound check leaves the selection empty when the last entry could not move down.
    if (I >= 0 && I + 1 < Fields->Items().Count()) Fields->SetItemIndex(I + 1);
  };
  OKBtn->OnClick = [this](TObject*) {
    // Apply sets the whole map to -1 and then writes the list in order, so removed fields vanish
    // from the settings. The map is written only here.
    Chooser.Apply(FMap);
    SetModalResult(mrOk);
  };
  ShowList();
}

int TSelectSpreadsheetForm::Selected() const { return LastSelected(*Fields); }

void TSelectSpreadsheetForm::ShowList() {
  Fields->Items().Clear();
  for (int Number : Chooser.Fields) Fields->Items().Add(Chooser.Caption(Number));
  // Enabled states are copied by position, which relies on ritems holding exactly Chooser.Menu's
  // items in the same order.
  for (int i = 0; i < ritems->Items()->Count(); ++i)
    ritems->Items()->Items(i)->SetEnabled(Chooser.Menu[i].Enabled);
  // Remove greys out once a removal leaves fewer than two entries, and on opening only when the
  // list is empty.
  RemoveBtn->SetEnabled(Chooser.RemoveEnabled);
}
