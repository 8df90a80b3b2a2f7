/*
 * Connects the main window to a single TReportWindows that is built on first use and stored in the
 * view's Reports member. Windows() builds it with callbacks back into the view for the record
 * window, tools, date menu, status line and user activity. Every later call refreshes its
 * captions, session and record so they match what the view holds now. The openers that work on the
 * database call SaveShown first and stop when the save fails. PermittedDateFormat checks a new
 * date format against the stored dates before allowing it.
 */
#include "client/view_reports.h"

#include "client/core/record_window.h"
#include "client/reports/date_format_switch.h"
#include "client/reports/image_report_form.h"
#include "client/reports/report_windows.h"
#include "client/reports/search_form.h"
#include "client/reports/search_results_form.h"
#include "client/view.h"
#include "controls/grid/qn_grid.h"
#include "controls/grid/qn_list_view.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/modal_service.h"
#include "platform/ui/screen.h"

namespace {

// The captions the record window shows now, and the kinds and trees of its configuration.
TFieldCaptions CaptionsOf(TView& V) {
  // Starts from the configuration's captions when a record logic exists, then overwrites each slot
  // whose control exists with that control's current caption.
  TFieldCaptions C;
  if (V.Logic) C = CaptionsFromConfiguration(V.Logic->Buffers.Configuration);
  for (int i = 0; i < 10; ++i) {
    if (V.Desc[i]) C.DescriptionNames[i] = V.Desc[i]->Caption();
    if (V.sn[i]) C.DetailNames[i] = V.sn[i]->Caption();
  }
  for (int i = 0; i < 6; ++i)
    if (V.OtherC[i]) C.OtherNames[i] = V.OtherC[i]->Caption();
  if (V.boxname) C.StatusCaption = V.boxname->Caption();
  if (V.RecordTitle) C.RecordTitle = V.RecordTitle->Caption();
  const TLabel* Notes[] = {V.Notes1Title, V.Notes2Title, V.Notes3Title};
  const TCheckBox* Checks[] = {V.CheckBox1, V.CheckBox2, V.CheckBox3};
  for (int i = 0; i < 3; ++i) {
    if (Notes[i]) C.NotesTitles[i] = Notes[i]->Caption();
    if (Checks[i]) C.CheckBoxCaptions[i] = Checks[i]->Caption();
    // Only the first three item-list columns are copied, and only those the list actually has.
    if (V.ItemList && i < V.ItemList->Columns().Count()) C.ItemColumns[i] = V.ItemList->Columns().Items(i)->Caption();
  }
  if (V.RecordBook)
    for (int p = 0; p < 8 && p < V.RecordBook->PageCount(); ++p) C.PageCaptions[p] = V.RecordBook->Pages(p)->Caption();
  auto Grid = [](const std::vector<std::string>& Captions, const std::array<std::array<std::string, 4>, 10>& Columns,
                 std::vector<std::string>& Headers, std::vector<std::string>& Kinds) {
    // Each grid's header list begins with a fixed LINE ID column of kind Text, then one entry per
    // caption, up to ten. Three captions give four headers and four kinds, each kind taken from
    // the second cell of that column's settings.
    Headers.assign(1, "LINE ID");
    Kinds.assign(1, "Text");
    for (std::size_t c = 0; c < Captions.size() && c < 10; ++c) {
      Headers.push_back(Captions[c]);
      Kinds.push_back(GridColumnKind(Columns[c][1]));
    }
  };
  Grid(V.Grid3Captions, V.Grid3Columns, C.Grid3Headers, C.Grid3Kinds);
  Grid(V.Grid4Captions, V.Grid4Columns, C.Grid4Headers, C.Grid4Kinds);
  return C;
}

TReportWindows& Windows(TView& V) {
  // The callbacks below capture the view by reference, so the view has to outlive the report
  // windows it owns.
  if (!V.Reports) {
    TReportHost Host;
    Host.Session = V.Session.get();
    Host.Record = V.Logic.get();
    Host.ShowRecordWindow = [&V] { V.ViewRecordClick(); };
    Host.OpenTool = [&V](const std::string& Tool) {
      // Calculator and Calendar replay the menu item's click handler, CD Player uses the tool
      // button instead, and any other name does nothing.
      TMenuItem* Item = Tool == "Calculator" ? V.Calculator1 : Tool == "Calendar" ? V.Calander1 : nullptr;
      if (Item && Item->OnClick) Item->OnClick(Item);
      if (Tool == "CD Player" && V.CDTBtn && V.CDTBtn->OnClick) V.CDTBtn->OnClick(V.CDTBtn);
    };
    Host.PopupDateMenu = [&V](TCustomEdit* Target) {
      if (!V.DateMenu) return;
      // Another window's date box has no reminder report.
      if (auto* Reminder = dynamic_cast<TMenuItem*>(V.Find("ReminderReport"))) Reminder->SetVisible(false);
      // The menu pops up at the mouse position, bound to the edit that asked for it.
      V.DateMenu->SetPopupComponent(Target);
      TPoint P{0, 0};
      GetCursorPos(&P);
      V.DateMenu->Popup(P.X, P.Y);
    };
    Host.SetStatus = [&V](const std::string& Text, bool Busy) {
      if (!V.Status) return;
      V.Status->SetCaption(Text);
      V.Status->Font().SetColor(Busy ? clRed : clGreen);
    };
    Host.UserActivity = [&V] {
      if (V.Logic) V.Logic->UserActivity();
    };
    Host.Settings = V.Settings;
    // The search results ask for their columns as they are made.
    Host.Captions = CaptionsOf(V);
    V.Reports = std::make_unique<TReportWindows>(Host);
  }
  // The captions follow the database shown now.
  V.Reports->Host.Captions = CaptionsOf(V);
  // Session and record are reassigned as well, since the view may have replaced them after the
  // windows were made.
  V.Reports->Host.Session = V.Session.get();
  V.Reports->Host.Record = V.Logic.get();
  return *V.Reports;
}

}  // namespace

bool SaveShown(TView& V) {
  // True when there is nothing to save (no logic, or not logged in); otherwise the result of
  // saving the current buffer.
  return !V.Logic || !V.Logic->LoggedIn() || V.Logic->SaveRecord(V.Logic->Buffers.Current, true);
}

void OpenSearchWindow(TView& V) {
  if (!SaveShown(V)) return;
  Windows(V).ShowSearchWindow();
}

void OpenSearchResults(TView& V) { Windows(V).ShowSearchResults(); }

std::string PermittedDateFormat(TView& V, const std::string& Chosen) {
  if (!V.Logic) return Chosen;
  std::string Current = V.Logic->Buffers.Configuration.DateFormat;
  // An unset stored format is compared as mm/dd/yyyy, so choosing that format while none is stored
  // returns at once without any check.
  if (Current.empty()) Current = "mm/dd/yyyy";
  if (SameText(Current, Chosen)) return Chosen;
  // A record the save refused keeps its edits on the screen, where no check reads its dates.
  if (!SaveShown(V)) return V.Logic->Buffers.Configuration.DateFormat;
  TReportWindows& W = Windows(V);
  TDateFormatSwitch Switch(*W.Host.Session, W.Host.Captions);
  // When the stored dates cannot be gathered, the switch is refused with the unread message for
  // the current format; otherwise Refusal decides, and an empty string means the change is
  // allowed.
  const std::string Refusal =
      Switch.GatherDates() ? Switch.Refusal(Current, Chosen) : TDateFormatSwitch::UnreadRefusal(Current);
  if (Refusal.empty()) return Chosen;
  // The warning is shown between BeginModal and EndModal, and the stored format is returned so the
  // caller keeps it.
  V.Logic->BeginModal();
  MessageDlg(Refusal, mtWarning, TMsgDlgButtons{mbOK});
  V.Logic->EndModal();
  return V.Logic->Buffers.Configuration.DateFormat;
}

void OpenGraphWindow(TView& V) { Windows(V).OpenGraph(); }

void OpenQuickReportSetup(TView& V) {
  if (!SaveShown(V)) return;
  Windows(V).OpenQuickReportSetup();
}

void PrintGridReport(TView& V, TQnStringGrid& Grid) { Windows(V).PrintGrid(Grid); }

TSearchList& ViewSearchList(TView& V) { return Windows(V).List; }

void OpenImageReport(TView& V) {
  if (!V.Logic) return;
  image_report::TReportRecord Text;
  // A missing edit still yields one empty entry, so every key filled this way holds at least one
  // string.
  auto Edit = [](const TCustomEdit* E) { return std::vector<std::string>{E ? E->Text() : ""}; };
  auto Lines = [](TMemo* M, bool FirstOnly) {
    std::vector<std::string> Out;
    if (M)
      for (int i = 0; i < M->Lines().Count() && !(FirstOnly && i > 0); ++i) Out.push_back(M->Lines()[i]);
    return Out;
  };
  Text.Name = V.RecordName ? V.RecordName->Text() : "";
  // The keys step by ten: descriptions at 10 to 100, details at 110 to 200, others at 210 to 260.
  // For i = 2 the description goes to 30 and the detail to 130.
  Text.Values[500] = {Text.Name};
  for (int i = 0; i < 10; ++i) {
    Text.Values[10 * (i + 1)] = Edit(V.DescEdit[i]);
    Text.Values[110 + 10 * i] = Edit(V.Detail[i]);
  }
  for (int i = 0; i < 6; ++i) Text.Values[210 + 10 * i] = Edit(V.Other[i]);
  // Memo1 and Memo2 give only their first line, while Memo3 gives all its lines.
  Text.Values[600] = Lines(V.Memo1, true);
  Text.Values[610] = Lines(V.Memo3, false);
  Text.Values[620] = Lines(V.Memo2, true);
  std::vector<std::string>& Checked = Text.Values[700];
  if (V.ItemList)
    for (int i = 0; i < V.ItemList->Items().Count(); ++i)
      if (V.ItemList->Items()[i]->Checked()) Checked.push_back(V.ItemList->Items()[i]->Caption());
  // With nothing checked, key 700 still gets one empty entry.
  if (Checked.empty()) Checked.push_back("");
  if (V.ItemDetails)
    for (int i = 0; i < V.ItemDetails->Lines().Count(); ++i) Text.Values[800].push_back(V.ItemDetails->Lines()[i]);
  // Windows(V) creates the report windows if needed and refreshes their captions before the shown
  // record and its gathered text are passed on.
  QuickPrintClick(Windows(V), V.Logic->Buffers.Current, Text);
}

void WireReportWindows(TView& V) {
  // Both helpers skip a null control or item. The handlers they install capture the view by
  // reference and call the given opener with it.
  auto Click = [&V](TControl* C, void (*Open)(TView&)) {
    if (C) C->OnClick = [&V, Open](TObject*) { Open(V); };
  };
  auto Item = [&V](TMenuItem* M, void (*Open)(TView&)) {
    if (M) M->OnClick = [&V, Open](TObject*) { Open(V); };
  };
  Click(V.SearchTBtn, OpenSearchWindow);
  Click(V.SearchRecordsTBtn, OpenSearchWindow);
  Click(V.SearchListTBtn, OpenSearchResults);
  Click(V.GraphTBtn, OpenGraphWindow);
  Item(V.ViewtheSearchWindow1, OpenSearchWindow);
  // The spreadsheet entry calls back into the view rather than into an opener of this file.
  if (V.ViewtheSpreadSheet1) V.ViewtheSpreadSheet1->OnClick = [&V](TObject*) { V.ViewtheSpreadSheet1Click(); };
  Click(V.QuickPrint, OpenImageReport);
  Item(V.QuickRecordPrint1, OpenImageReport);
}

TReportWindows& ReportWindowsOf(TView& V) { return Windows(V); }
