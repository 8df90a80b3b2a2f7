/*
 * Shows a diagram of how records relate around one center record, with a diagram pane on top and a
 * bottom panel to re-center on a selected box, change the depth, view a box or close. Each build
 * asks the free GenerateDiagram for a model of boxes and links sized to the pane, then copies that
 * model into the diagram control. FCenterCaption and FCenterCode hold the current center between
 * builds. ReturnCode starts as the opener's code and is changed only by View.
 */
#include "client/relationship_form.h"

#include "client/view_layout.h"
#include "controls/diagram.h"

using namespace view_layout;

TRelationshipForm::TRelationshipForm(TComponent* AOwner, TRelateData Data, std::string OpenerCaption,
                                     std::string OpenerCode)
    : TForm(AOwner), ReturnCode(OpenerCode), FData(std::move(Data)), FCenterCaption(std::move(OpenerCaption)),
      FCenterCode(std::move(OpenerCode)) {
  SetName("RelationshipForm");
  SetCaption("Relationship Diagram");
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
  SetBounds(0, 0, 792, 600);
  PaintFormBackground(this);
  Diagram = Make<TDgDiagram>(this, this, "Diagram", 0, 0, 792, 500);
  Diagram->SetAlign(alTop);
  Diagram->SetBorderStyle(bsSingle);
  Diagram->SetDiagramWidth(700);
  Diagram->SetDiagramHeight(400);
  // A dragged scroll thumb moves the view while it is dragged.
  Diagram->ThumbTrack = true;
  Panel = Make<TPanel>(this, this, "Panel", 0, 512, 560, 40);
  Panel->SetCaption("");
  MakeCaptioned<TLabel>(this, Panel, "CenterTitle", "Center", 8, 12, 45, 15);
  CenterLabel = MakeCaptioned<TLabel>(this, Panel, "CenterLabel", "", 56, 12, 150, 15);
  CenterBtn = MakeCaptioned<TButton>(this, Panel, "CenterBtn", "Center", 210, 8, 70, 25);
  MakeCaptioned<TLabel>(this, Panel, "DepthTitle", "Depth", 290, 12, 40, 15);
  Depth = Make<TSpinEdit>(this, Panel, "Depth", 332, 9, 45, 22);
  Depth->SetMinValue(1);
  Depth->SetMaxValue(5);
  Depth->SetValue(3);
  ViewBtn = MakeCaptioned<TButton>(this, Panel, "ViewBtn", "View", 390, 8, 75, 25);
  OKButton = MakeCaptioned<TButton>(this, Panel, "OKButton", "Close", 475, 8, 75, 25);
  CenterBtn->OnClick = [this](TObject*) { CenterBtnClick(); };
  ViewBtn->OnClick = [this](TObject*) { View(); };
  OKButton->OnClick = [this](TObject*) { SetModalResult(mrOk); };
  // Until the first activation FActivated is false, so depth changes made before the window shows
  // build nothing; Activate then builds once at whatever depth is set.
  Depth->OnChange = [this](TObject*) {
    if (FActivated) GenerateDiagram(FCenterCaption, FCenterCode);
  };
  // The window's first size came before its panel and diagram: they are placed for it now.
  FormResize();
}

void TRelationshipForm::Activate() {
  TForm::Activate();
  // Activate runs each time the window regains focus; only the first builds, so later activations
  // keep the current center, depth and selection.
  if (FActivated) return;
  FActivated = true;
  GenerateDiagram(FCenterCaption, FCenterCode);
}

void TRelationshipForm::GenerateDiagram(const std::string& Caption, const std::string& Code) {
  CenterLabel->SetCaption(Caption);
  // A box is as wide as its record's name in the caption bar's font, with room for the bar's
  // margins.
  Diagram->Canvas().Font().Assign(Diagram->Font());
  // A box is the name's pixel width plus 16; e.g. a name 84 pixels wide gets a box 100 wide.
  FModel = ::GenerateDiagram(FData, Code, Depth->Value(), Diagram->ClientWidth(), Diagram->ClientHeight(),
                             [this](const std::string& Name) { return Diagram->Canvas().TextWidth(Name) + 16; });
  // Links name their items, so they are cleared first and added after the new items exist.
  Diagram->Links().Clear();
  Diagram->Items().Clear();
  Diagram->Items().BeginUpdate();
  for (const TDiagramBox& B : FModel.Boxes) {
    TDgDiagramItem* Item = Diagram->Items().Add();
    Item->SetName(B.Name);
    Item->SetCaption(B.Caption);
    Item->SetBounds(B.Left, B.Top, B.Width, B.Height);
  }
  Diagram->Items().EndUpdate();
  Diagram->Links().BeginUpdate();
  for (const TDiagramLink& L : FModel.Links) {
    TDgDiagramLink* Link = Diagram->Links().Add();
    Link->SetBeginItemName(L.Begin);
    Link->SetEndItemName(L.End);
  }
  Diagram->Links().EndUpdate();
  // The scroll area takes the model's extent, which replaces the 700 by 400 set at construction.
  Diagram->SetDiagramWidth(FModel.Width);
  Diagram->SetDiagramHeight(FModel.Height);
}

// With no selected box nothing changes; otherwise the box's caption and name become the new center
// and the diagram is rebuilt around it.
void TRelationshipForm::CenterBtnClick() {
  TDgDiagramItem* Item = Diagram->SelectedItem();
  if (!Item) return;
  FCenterCaption = Item->Caption();
  FCenterCode = Item->Name();
  GenerateDiagram(FCenterCaption, FCenterCode);
}

// Close also ends with mrOk, so ReturnCode is what tells the two apart: the opener's code after
// Close, the selected box's name after View.
void TRelationshipForm::View() {
  TDgDiagramItem* Item = Diagram->SelectedItem();
  if (!Item) return;
  FCenterCaption = Item->Caption();
  ReturnCode = Item->Name();
  SetModalResult(mrOk);
}

void TRelationshipForm::Resize() {
  TForm::Resize();
  FormResize();
}

void TRelationshipForm::FormResize() {
  // Guards against a resize that arrives before the constructor has made the panel and diagram.
  if (!Panel || !Diagram) return;
  // The panel is centered across and sits 88 pixels above the form's bottom; the diagram takes all
  // but 100 pixels of height, never under 50. At height 600 this gives panel top 512 and diagram
  // height 500, the constructor's own bounds.
  Panel->SetLeft(std::max(0, (ClientWidth() - Panel->Width()) / 2));
  Panel->SetTop(std::max(0, Height() - 88));
  Diagram->SetHeight(std::max(50, Height() - 100));
}
