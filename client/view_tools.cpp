/*
 * Holds the main window's help links, calculator, calendar and reset commands in a TViewTools that
 * keeps a reference to the view, and wires them to its menu items and tool buttons. Each dialog
 * shown here is bracketed by the record logic's BeginModal and EndModal. A reset restores fixed
 * sizes and defaults in the settings, the view and the report windows, then writes the resulting
 * sizes to the settings key when one opens.
 */
#include "client/view_tools.h"

#include "client/core/client_settings.h"
#include "client/core/record_window.h"
#include "client/reports/report_windows.h"
#include "client/reports/search_form.h"
#include "client/reports/search_results_form.h"
#include "client/view.h"
#include "client/view_fields.h"
#include "client/view_reports.h"
#include "controls/calculator.h"
#include "controls/calendar_popup.h"
#include "platform/rtl/ini_files.h"
#include "platform/ui/modal_service.h"
#include "platform/ui/screen.h"

TViewTools::TViewTools(TView& View) : V(View) {}

TViewTools::~TViewTools() = default;

// ---- Links --------------------------------------------------------------------------------------

bool TViewTools::OpenLink(const std::string& Url) { return V.Fields->Fields.JumpToURL(Url); }

// Spaces are dropped from the topic to form the anchor, so Getting Started gives HelpPage followed
// by #GettingStarted.
std::string TViewTools::HelpTopicURL(const std::string& Topic) {
  std::string Anchor;
  for (const char C : Topic)
    if (C != ' ') Anchor += C;
  return std::string(HelpPage) + "#" + Anchor;
}

// ---- Tools --------------------------------------------------------------------------------------

void TViewTools::Calculator1Click() {
  // The calculator is made on first use with no owner and kept for later clicks.
  if (!FCalculator) FCalculator = std::make_unique<TCalculator>(nullptr);
  V.Logic->BeginModal();
  FCalculator->Execute();
  V.Logic->EndModal();
}

void TViewTools::Calander1Click() {
  // The position is computed from the screen size; a 1920 by 1080 screen gives left 910 and top
  // 440.
  V.Calendar->SetCalLeft((Screen().Width() - 100) / 2);
  V.Calendar->SetCalTop((Screen().Height() - 200) / 2);
  V.Logic->BeginModal();
  V.Calendar->Execute();  // shown only: the chosen day goes nowhere
  V.Logic->EndModal();
}

bool TViewTools::ResetApplication1Click() {
  V.Logic->BeginModal();
  const int Answer = MessageDlg(ResetQuestion, mtInformation, TMsgDlgButtons{mbYes, mbNo});
  V.Logic->EndModal();
  // Any answer other than Yes leaves everything unchanged and returns false.
  if (Answer != mrYes) return false;
  // Every search column entry becomes -1 and every spreadsheet size 136, and the short description
  // flag is cleared in the settings, the logic and the menu check alike.
  V.Settings->SearchColumns.fill(-1);
  V.Settings->SpreadsheetSizes.fill(136);
  V.Settings->ShortDescriptionValues = false;
  V.Logic->SetShortDescriptionValues(false);
  V.ShortDescriptionValues1->SetChecked(false);
  V.SetBounds(V.Left(), V.Top(), 634, 482);
  // ReportWindowsOf creates the report windows on first use, so a reset works even before they
  // were ever opened.
  TReportWindows& Windows = ReportWindowsOf(V);
  TSearch& Search = Windows.Search();
  Search.SetBounds(Search.Left(), Search.Top(), 581, 454);
  TSnapShot& Results = Windows.SnapShot();
  Results.SetBounds(Results.Left(), Results.Top(), 640, 475);
  const TComponent* Panel = Results.FindComponent("TopPanel");
  // A results window without a TopPanel records a panel size of 0.
  const int PanelSize = Panel ? static_cast<const TControl*>(Panel)->Height() : 0;
  // Sizes are read back after SetBounds, so the stored values are the ones the windows actually
  // took. Without a settings key nothing is written, but the reset still reports that it is done.
  if (auto Key = OpenSettingsKey()) {
    TResetSizes Sizes;
    Sizes.ViewW = V.Width();
    Sizes.ViewH = V.Height();
    Sizes.SpreadsheetW = Results.Width();
    Sizes.SpreadsheetH = Results.Height();
    Sizes.SpreadsheetS = PanelSize;
    ResetSettings(*Key, *V.Settings, Sizes);
    Key->UpdateFile();
  }
  V.Logic->BeginModal();
  MessageDlg(ResetDoneText, mtInformation, TMsgDlgButtons{mbOK});
  V.Logic->EndModal();
  return true;
}

// ---- Wiring -------------------------------------------------------------------------------------

void WireToolCommands(TView& V) {
  // Each call makes a new TViewTools and points every handler below at it.
  V.Tools = std::make_unique<TViewTools>(V);
  TViewTools& T = *V.Tools;
  // Item wires only components that are menu items, and Click skips a null control. The reset's
  // true or false result is dropped by its handler.
  auto Item = [](TComponent* C, std::function<void()> F) {
    if (auto* M = dynamic_cast<TMenuItem*>(C)) M->OnClick = [F](TObject*) { F(); };
  };
  auto Click = [](TControl* C, std::function<void()> F) {
    if (C) C->OnClick = [F](TObject*) { F(); };
  };
  Item(V.Contents1, [&T] { T.Contents1Click(); });
  Item(V.GettingStarted1, [&T] { T.GettingStarted1Click(); });
  Item(V.ContactHarrowmere1, [&T] { T.ContactHarrowmere1Click(); });
  Item(V.Calculator1, [&T] { T.Calculator1Click(); });
  Click(V.CalculatorTBtn, [&T] { T.Calculator1Click(); });
  Item(V.Calander1, [&T] { T.Calander1Click(); });
  Click(V.CalendarTBtn, [&T] { T.Calander1Click(); });
  Item(V.ResetApplication1, [&T] { T.ResetApplication1Click(); });
}
