/*
 * Shows the graph window: a tool bar, a tree of description categories on the left, a splitter and
 * a chart on the right. On its first activation the tree is filled with one branch per description
 * from the host's captions, and the first node is drawn. A double click passes the selected node
 * to TGraphLogic::DrawGraph as a TGraphSelection, made up of its description number, its path and
 * its children, and the logic draws into the chart. While the logic reports busy, the chart is
 * hidden and the tree disabled. The window's size is read from the settings when it is built and
 * written back each time it loses focus.
 */
#include "client/reports/graph_form.h"

#include "client/core/client_settings.h"
#include "platform/rtl/ini_files.h"
#include "client/reports/form_parts.h"
#include "client/reports/report_windows.h"
#include "platform/ui/chart.h"
#include "platform/ui/containers.h"
#include "platform/ui/std_painted.h"
#include "platform/ui/tool_bar.h"
#include "platform/ui/tree_view.h"

using namespace form_parts;

// FLogic is built from Windows.Host. FWindows is declared before FLogic, so it is already set when
// FLogic is constructed.
TGraphDisplay::TGraphDisplay(TReportWindows& Windows) : TForm(nullptr), FWindows(Windows), FLogic(Windows.Host) {
  SetName("GraphDisplay");
  SetCaption("Graph Function");
  SetPosition(poScreenCenter);
  int W = 611, H = 414;
  // 611 by 414 is the default when the settings hold no size or cannot be opened.
  if (auto Key = OpenSettingsKey()) ReadFormSize(*Key, "Graph", 611, 414, W, H);
  SetBounds(0, 0, W, H);
  ToolBar = MakeToolBar(this, this);
  PrintTBtn = AddToolButton(this, ToolBar, "PrintTBtn", "Print", "Print a screenshot", [this] { Graph->PrintChart(); });
  SearchTBtn = AddToolButton(this, ToolBar, "SearchTBtn", "Search", "Perform Search", [this] { FWindows.ShowSearchWindow(); });
  SpreadsheetTBtn = AddToolButton(this, ToolBar, "SpreadsheetTBtn", "List", "Generate Spreadsheet",
                                  [this] { FWindows.ShowSearchResults(); });
  ReportTBtn = AddToolButton(this, ToolBar, "ReportTBtn", "Report", "Generate Report",
                             [this] { FWindows.OpenQuickReportSetup(); });
  ViewTBtn = AddToolButton(this, ToolBar, "ViewTBtn", "View", "View the Record Window", [this] {
    if (FWindows.Host.ShowRecordWindow) FWindows.Host.ShowRecordWindow();
  });
  const TToolButtons Tools = AddRecordTools(this, ToolBar, FWindows.Host);
  CalculatorTBtn = Tools.Calculator;
  CalendarTBtn = Tools.Calendar;
  CDTBtn = Tools.CD;
  SaveTBtn = AddToolButton(this, ToolBar, "SaveTBtn", "Save", "Save Database", nullptr);
  CloseTBtn = AddToolButton(this, ToolBar, "CloseTBtn", "Close", "Close Graph Window", [this] { Close(); });

  // These heights and widths only set the first layout; once the alignments take over, FormResize
  // sizes the tree and chart inside their panels.
  TreePanel = Make<TPanel>(this, this, "TreePanel", 0, 28, 200, H - 93);
  TreePanel->SetAlign(alLeft);
  TreePanel->SetCaption("");
  Splitter1 = Make<TSplitter>(this, this, "Splitter1", 200, 28, 3, H - 93);
  Splitter1->SetAlign(alLeft);
  ChartPanel = Make<TPanel>(this, this, "ChartPanel", 203, 28, W - 203, H - 93);
  ChartPanel->SetAlign(alClient);
  ChartPanel->SetCaption("");
  SGraph = Make<TTreeView>(this, TreePanel, "SGraph", 4, 4, 168, H - 113);
  Graph = Make<TChartfx>(this, ChartPanel, "Graph", 4, 4, W - 240, H - 119);

  SGraph->OnDblClick = [this](TObject*) { SGraphDblClick(); };
  // Hiding the chart and disabling the tree while the logic works keeps a second double click from
  // starting another draw.
  FLogic.OnBusy = [this](bool Busy) {
    Graph->SetVisible(!Busy);
    SGraph->SetEnabled(!Busy);
  };
  OnActivate = [this](TObject*) { FormActivate(); };
  OnDeactivate = [this](TObject*) {
    if (auto Key = OpenSettingsKey()) WriteFormSize(*Key, "Graph", Width(), Height());
  };
  OnResize = [this](TObject*) { FormResize(); };
  // A moved splitter changes both panels' sizes, so the inner controls are resized the same way as
  // for the window.
  Splitter1->OnMoved = [this](TObject*) { FormResize(); };
}

void TGraphDisplay::WndProc(TMessage& Message) {
  // The base handling runs first, so a control that takes Escape sets Result and CloseOnEscape
  // then leaves the window open.
  TForm::WndProc(Message);
  form_parts::CloseOnEscape(*this, Message);
}

TGraphDisplay::~TGraphDisplay() = default;

void TGraphDisplay::FormResize() {
  // The tree is inset 32 pixels across and 20 down, and the chart 23 and 26; a 200-pixel tree
  // panel gives a 168-wide tree. Each size has a floor of 20 so a squeezed panel never gets a zero
  // or negative size.
  SGraph->SetBounds(4, 4, std::max(20, TreePanel->Width() - 32), std::max(20, TreePanel->Height() - 20));
  Graph->SetBounds(4, 4, std::max(20, ChartPanel->Width() - 23), std::max(20, ChartPanel->Height() - 26));
}

void TGraphDisplay::MakeBranch(int Description) {
  const TFieldCaptions& C = FWindows.Host.Captions;
  // Description is counted from 1 and indexes DescriptionNames and Trees at Description - 1, so it
  // must be 1 to 10 as FormActivate passes.
  TTreeNode* Root = SGraph->Items().AddChild(nullptr, C.DescriptionNames[Description - 1]);
  Root->SetData(reinterpret_cast<void*>(static_cast<std::intptr_t>(Description)));
  // A std::function lets the lambda call itself for each level. Every node, not just the root,
  // stores the description number, so SelectionOf can read it from whichever node is selected.
  std::function<void(TTreeNode*, const TDescriptionNode&)> Copy = [&](TTreeNode* Parent, const TDescriptionNode& Node) {
    TTreeNode* N = SGraph->Items().AddChild(Parent, Node.Text);
    N->SetData(reinterpret_cast<void*>(static_cast<std::intptr_t>(Description)));
    for (const auto& Child : Node.Children) Copy(N, Child);
  };
  for (const auto& Node : C.Trees[Description - 1].Nodes) Copy(Root, Node);
}

void TGraphDisplay::FormActivate() {
  const bool HadSelection = SGraph->Selected() != nullptr;
  // A tree that still has a selection is kept as it is when the window regains focus; only an
  // empty or unselected tree is rebuilt.
  if (HadSelection) return;
  SGraph->Items().Clear();
  for (int d = 1; d <= 10; ++d) MakeBranch(d);
  if (SGraph->Items().Count() > 0) {
    // Item(0) is the first description's root, and it is drawn at once, so the chart is never
    // blank after activation.
    SGraph->SetSelected(SGraph->Items().Item(0));
    SGraphDblClick();
  }
}

TGraphSelection TGraphDisplay::SelectionOf(TTreeNode* Node) {
  TGraphSelection S;
  // With no node, a default TGraphSelection is returned.
  if (!Node) return S;
  S.Description = static_cast<int>(reinterpret_cast<std::intptr_t>(Node->Data()));
  // Walking up through the parents while inserting at the front gives the path from the root down,
  // for example {"Category", "Sub", "Leaf"}.
  for (TTreeNode* N = Node; N; N = N->Parent()) S.Path.insert(S.Path.begin(), N->Text());
  // Only the node's direct children are collected; their own subtrees are not.
  for (int i = 0; i < Node->Count(); ++i) S.Children.push_back(Node->Item(i)->Text());
  return S;
}

void TGraphDisplay::SGraphDblClick() { FLogic.DrawGraph(SelectionOf(SGraph->Selected()), *Graph); }
