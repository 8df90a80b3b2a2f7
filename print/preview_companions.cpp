/*
 * Implements the companions of a print preview: a picture with orientation or pages-per-sheet
 * buttons, an owner-drawn paper or printer list, and a bar of paging and zoom buttons. Each holds
 * a TPgPreviewLink that registers its owner with the preview and forgets the preview when it is
 * removed. A user action calls a preview setter, then refreshes from the preview. Later preview
 * messages reach WndProc, which re-reads the preview through FromPreview, Rebuild or
 * UpdateButtons. The navigator's glyphs, hints and groups all come from one table, kNav.
 */
#include "print/preview_companions.h"

#include <algorithm>

#include "platform/gfx/resources.h"
#include "print/preview_art.h"

namespace {

// One row per navigator button kind: bitmap resource name, default hint, and the group that Layout
// uses to insert spacing.
struct TNavKind {
  const char* Glyph;
  const char* Hint;
  int Group;
};

// Indexed by TPgNavigateBtn value, so the rows must stay in enum order; groups are paging (0),
// page editing (1), zoom (2) and fit (3).
const TNavKind kNav[kPgNavButtonCount] = {
    {"FIRST", "First Page", 0},          {"PREV", "Previous Page", 0},        {"NEXT", "Next Page", 0},
    {"LAST", "Last Page", 0},            {"ADDPAGE", "Add Page", 1},          {"DELETEPAGE", "Delete Current Page", 1},
    {"CLEAR", "Clear", 1},               {"ZOOMIN", "Zoom In", 2},            {"ZOOMOUT", "Zoom Out", 2},
    {"ACTUALSIZE", "Actual Size", 2},    {"FITWIDTH", "Fit Width", 3},        {"FITHEIGHT", "Fit Height", 3},
    {"FITWHOLEPAGE", "Fit Whole Page", 3},
};

// Covers every value from 7034 to 7047 but not PG_SHOWN (7048), so the navigator refreshes on any
// change report and ignores the one-off shown message.
bool IsPreviewMessage(UINT msg) { return msg >= PG_PAGESPERSHEET && msg <= PG_CURRENTPAGE; }

// A missing resource leaves the button's current glyph unchanged.
void SetGlyph(TSpeedButton& b, const char* name) {
  if (const TBitmap* g = FindBitmapResource(name)) b.SetGlyph(*g);
}

}  // namespace

// These read the kNav row at the kind's enum value.
const char* NavButtonGlyph(TPgNavigateBtn kind) { return kNav[kind].Glyph; }
const char* NavButtonHint(TPgNavigateBtn kind) { return kNav[kind].Hint; }
int NavButtonGroup(TPgNavigateBtn kind) { return kNav[kind].Group; }

// ---- TPgPreviewLink -------------------------------------------------------------------------

TPgPreviewLink::~TPgPreviewLink() { Set(nullptr); }

// Returns false for the same preview so callers skip a needless refresh; otherwise moves the
// owner's registration from the old preview to the new one, and nullptr just detaches.
bool TPgPreviewLink::Set(TPgPreview* preview) {
  if (preview == FPreview) return false;
  if (FPreview) FPreview->RemoveAssociatedComponent(&FOwner);
  FPreview = preview;
  if (FPreview) FPreview->AddAssociatedComponent(&FOwner);
  return true;
}

// Only drops the pointer: the preview is being removed, so it is not asked to unregister the
// owner.
void TPgPreviewLink::Removed(TComponent* component) {
  if (component == FPreview) FPreview = nullptr;
}

// ---- TPgPropertyGraphic ---------------------------------------------------------------------

TPgPropertyGraphic::TPgPropertyGraphic(TComponent* AOwner) : TPgWinControl(AOwner) {
  // Default size is 137 by 105. All three buttons share group index 1, so pressing one releases
  // the others; in orientation mode the third gets no glyph and Layout hides it.
  RegisterPreviewResources();
  SetBounds(Left(), Top(), 137, 105);
  SetColor(clBtnFace);
  FShadow.Width = 2;
  const char* glyphs[] = {"Portrait", "Landscape", nullptr};
  for (int i = 0; i < 3; ++i) {
    FButtons[static_cast<std::size_t>(i)] = std::make_unique<TSpeedButton>(nullptr);
    TSpeedButton& b = *FButtons[static_cast<std::size_t>(i)];
    b.SetGroupIndex(1);
    b.SetParent(this);
    if (glyphs[i]) SetGlyph(b, glyphs[i]);
    b.OnClick = [this, i](TObject*) { Pressed(i); };
  }
  // Button 0 down matches the default portrait orientation and one page per sheet.
  FButtons[0]->SetDown(true);
  // Layout's guard on FButtons[2] makes earlier calls, such as those from SetBounds, do nothing
  // until all three buttons exist.
  Layout();
}

TPgPropertyGraphic::~TPgPropertyGraphic() {
  for (auto& b : FButtons) b.reset();
}

void TPgPropertyGraphic::SetPreview(TPgPreview* value) {
  // Refreshes only when the link really changed.
  if (FLink.Set(value)) FromPreview();
}

void TPgPropertyGraphic::Notification(TComponent* AComponent, TOperation Operation) {
  TPgWinControl::Notification(AComponent, Operation);
  // Lets the link clear its pointer before a freed preview could be used.
  if (Operation == opRemove) FLink.Removed(AComponent);
}

void TPgPropertyGraphic::SetPreviewProperty(TPgGraphicPropertyType value) {
  FProperty = value;
  const char* glyphs[3] = {"Portrait", "Landscape", nullptr};
  // Multipage mode gives all three buttons page-count glyphs; orientation mode skips the nullptr
  // and leaves the third button's glyph as it was.
  if (value == gmMultipageGraphic) {
    glyphs[0] = "OnePage";
    glyphs[1] = "TwoPage";
    glyphs[2] = "FourPage";
  }
  for (int i = 0; i < 3; ++i)
    if (glyphs[i]) SetGlyph(*FButtons[static_cast<std::size_t>(i)], glyphs[i]);
  Layout();
  FromPreview();
}

void TPgPropertyGraphic::SetShowButtons(bool value) {
  FShowButtons = value;
  Layout();
}

void TPgPropertyGraphic::SetButtonSpacing(int value) {
  FSpacing = std::max(0, value);
  Layout();
}

void TPgPropertyGraphic::Resize() {
  TPgWinControl::Resize();
  Layout();
}

void TPgPropertyGraphic::Layout() {
  if (!FButtons[2]) return;  // still being made
  int n = ButtonCount();
  for (int i = 0; i < 3; ++i) {
    TSpeedButton& b = *FButtons[static_cast<std::size_t>(i)];
    b.SetVisible(FShowButtons && i < n);
    // Buttons are 23 pixels square, stacked down the right edge 4 pixels in; with spacing 8 their
    // tops are 4, 35 and 66.
    b.SetBounds(ClientWidth() - 23 - 4, 4 + i * (23 + FSpacing), 23, 23);
  }
  Invalidate();
}

// Without a preview the stored values stay. The enum value picks the button to press, which
// releases the rest of its group.
void TPgPropertyGraphic::FromPreview() {
  if (TPgPreview* p = Preview()) {
    FOrientation = p->Orientation();
    FPagesPerSheet = p->PagesPerSheet();
  }
  // Orientation mode presses the button at the orientation's enum value, multipage mode the one at
  // the pages-per-sheet value.
  int down = FProperty == gmOrientationGraphic ? static_cast<int>(FOrientation) : static_cast<int>(FPagesPerSheet);
  FButtons[static_cast<std::size_t>(down)]->SetDown(true);
  Invalidate();
}

// The preview is set first; FromPreview then shows whatever the preview reports back.
void TPgPropertyGraphic::Pressed(int index) {
  if (FProperty == gmOrientationGraphic) {
    FOrientation = static_cast<TPgOrientation>(index);
    if (TPgPreview* p = Preview()) p->SetOrientation(FOrientation);
  } else {
    FPagesPerSheet = static_cast<TPgPagesPerSheet>(index);
    if (TPgPreview* p = Preview()) p->SetPagesPerSheet(FPagesPerSheet);
  }
  FromPreview();
}

void TPgPropertyGraphic::WndProc(TMessage& message) {
  // The message always goes on to the base handler after the refresh.
  if (message.Msg == PG_ORIENTATION || message.Msg == PG_PAGESPERSHEET || message.Msg == PG_ENDUPDATE) FromPreview();
  TPgWinControl::WndProc(message);
}

// The picture keeps the 8.26 by 11.69 proportions, swapped for landscape, and is centred. At 137
// by 105 with buttons and spacing 8: right is 102, the area is 90 by 93, the scale is min(10.90,
// 7.96), so a portrait sheet is about 65 by 93 at left 18.
TRect TPgPropertyGraphic::PaperRect() const {
  int right = FShowButtons ? ClientWidth() - 23 - 4 - FSpacing : ClientWidth();
  // The max keeps the area's right edge at least 8, so it never turns negative when the control is
  // narrow.
  TRect area = Rect(6, 6, std::max(right - 6, 8), ClientHeight() - 6);
  double w = 8.26, h = 11.69;
  if (FOrientation == gmLandscape) std::swap(w, h);
  double scale = std::min(area.Width() / w, area.Height() / h);
  int pw = static_cast<int>(w * scale), ph = static_cast<int>(h * scale);
  int left = area.Left + (area.Width() - pw) / 2, top = area.Top + (area.Height() - ph) / 2;
  return Rect(left, top, left + pw, top + ph);
}

void TPgPropertyGraphic::Paint() {
  TCanvas& c = Canvas();
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(Color());
  c.FillRect(ClientRect());
  TRect r = PaperRect();
  if (FShadow.Visible) {
    c.Brush().SetColor(FShadow.Color);
    // The shadow is the paper rectangle shifted right and down by the shadow width, drawn before
    // the paper covers most of it.
    c.FillRect(Rect(r.Left + FShadow.Width, r.Top + FShadow.Width, r.Right + FShadow.Width, r.Bottom + FShadow.Width));
  }
  c.Brush().SetColor(clWhite);
  c.Pen().SetColor(clBlack);
  c.Rectangle(r);
  c.Brush().SetStyle(bsClear);
  c.Font().SetName("Arial");
  c.Font().SetColor(clBlack);
  auto centred = [&](const TRect& box, const std::string& text) {
    TRect t = box;
    c.DrawText(text, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  };
  if (FProperty == gmOrientationGraphic) {
    // A negative height is a character height in pixels: half the paper's height, at least 8.
    c.Font().SetHeight(-std::max(8, r.Height() / 2));
    centred(r, FOrientation == gmPortrait ? "P" : "L");
    return;
  }
  std::vector<TRect> parts;
  int mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2;
  // Two pages sit side by side when the sheet is wider than tall and stacked otherwise; four are
  // quadrants numbered row by row.
  if (FPagesPerSheet == gmOnePage) parts = {r};
  else if (FPagesPerSheet == gmTwoPage)
    parts = r.Width() > r.Height() ? std::vector<TRect>{Rect(r.Left, r.Top, mx, r.Bottom), Rect(mx, r.Top, r.Right, r.Bottom)}
                                   : std::vector<TRect>{Rect(r.Left, r.Top, r.Right, my), Rect(r.Left, my, r.Right, r.Bottom)};
  else
    parts = {Rect(r.Left, r.Top, mx, my), Rect(mx, r.Top, r.Right, my), Rect(r.Left, my, mx, r.Bottom),
             Rect(mx, my, r.Right, r.Bottom)};
  // The font size comes from the first cell's smaller side, so every cell's number gets the same
  // size.
  c.Font().SetHeight(-std::max(8, std::min(parts[0].Height(), parts[0].Width()) / 2));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    c.Brush().SetStyle(bsClear);
    c.Rectangle(parts[i]);
    centred(parts[i], std::to_string(i + 1));
  }
}

// ---- TPgPropertyComboBox --------------------------------------------------------------------

TPgPropertyComboBox::TPgPropertyComboBox(TComponent* AOwner) : TComboBox(AOwner) {
  RegisterPreviewResources();
  // Fixed-height owner-drawn items of 18 pixels leave room for the 16-pixel glyphs that DrawItem
  // draws.
  SetStyle(csOwnerDrawFixed);
  SetItemHeight(18);
}

TPgPropertyComboBox::~TPgPropertyComboBox() = default;

void TPgPropertyComboBox::SetPreview(TPgPreview* value) {
  // Rebuilds only when the link really changed.
  if (FLink.Set(value)) Rebuild();
}

void TPgPropertyComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  TComboBox::Notification(AComponent, Operation);
  if (Operation == opRemove) FLink.Removed(AComponent);
}

void TPgPropertyComboBox::SetPreviewProperty(TPgComboPropertyType value) {
  FProperty = value;
  Rebuild();
}

void TPgPropertyComboBox::Rebuild() {
  // ApplyChoice returns early while this is set, so clearing and reselecting items never pushes a
  // choice back to the preview.
  FRebuilding = true;
  Items().Clear();
  TPgPreview* p = Preview();
  // Asking the system for its printers loads its printing plug-in: the printer list is filled once
  // its preview has shown, or when it is opened or keyed before that.
  if (p && (FProperty == gmPaperList || FPrintersWanted)) {
    TStringList names;
    if (FProperty == gmPaperList) p->GetPaperNames(names);
    else p->GetPrinterNames(names);
    // For a printer list the current name is the one at the preview's printer index, else the
    // first name, else an empty string.
    std::string current = FProperty == gmPaperList ? PaperSizeToString(p->PaperSize())
                          : p->PrinterIndex() >= 0 && p->PrinterIndex() < names.Count() ? names[p->PrinterIndex()]
                          : names.Count() > 0 ? names[0] : std::string();
    int selected = -1;
    for (int i = 0; i < names.Count(); ++i) {
      bool add = true;
      // OnAddItem may drop an item. If the current name is dropped, nothing is selected (-1).
      if (OnAddItem) OnAddItem(this, names[i], add);
      if (!add) continue;
      // The count before the add is the new item's index among the items actually kept.
      if (names[i] == current) selected = Items().Count();
      Items().Add(names[i]);
    }
    SetItemIndex(selected);
  } else {
    SetItemIndex(-1);
  }
  FRebuilding = false;
}

// The chosen item reaches the preview before the window's own handlers hear of the choice: a
// handler that lays the pages out again (which rebuilds this list from the preview) then works
// on the paper or printer chosen, and the list keeps showing it.
void TPgPropertyComboBox::Click() {
  ApplyChoice();
  TComboBox::Click();
}

void TPgPropertyComboBox::Change() {
  ApplyChoice();
  TComboBox::Change();
}

void TPgPropertyComboBox::ApplyChoice() {
  TPgPreview* p = Preview();
  // Nothing happens mid-rebuild, without a preview, or with no selection.
  if (FRebuilding || !p || ItemIndex() < 0) return;
  std::string item = Items()[ItemIndex()];
  if (FProperty == gmPaperList) {
    const TPgPaperSize size = StringToPaperSize(item);
    // Setting only on a real change avoids a change report, and the rebuild it triggers, when the
    // user picks the current paper again.
    if (size != p->PaperSize()) p->SetPaperSize(size);
    return;
  }
  TStringList names;
  // The printer is matched by name in a fresh list, because OnAddItem filtering makes item indexes
  // differ from the preview's printer indexes.
  p->GetPrinterNames(names);
  int index = names.IndexOf(item);
  if (index >= 0 && index != p->PrinterIndex()) p->SetPrinterIndex(index);
}

void TPgPropertyComboBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  if (index < 0 || index >= Items().Count()) return;
  TCanvas& c = Canvas();
  bool selected = state.Contains(odSelected);
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(selected ? clHighlight : clWindow);
  c.FillRect(rect);
  std::string item = Items()[index];
  // Printer lists use the printer picture; paper lists use the envelope picture for envelope-style
  // sizes, the paper picture otherwise.
  const char* picture = FProperty == gmPrinterList ? "Printer"
                        : IsEnvelopeStylePaper(StringToPaperSize(item)) ? "Envelope" : "Paper";
  if (const TBitmap* g = FindBitmapResource(picture)) DrawGlyph(c, *g, 1, 0, rect.Left + 2, rect.Top + (rect.Height() - 16) / 2, false);
  c.Brush().SetStyle(bsClear);
  c.Font().SetColor(selected ? clHighlightText : clWindowText);
  // The text starts 22 pixels in, clear of the 16-pixel glyph drawn at 2.
  TRect t = Rect(rect.Left + 22, rect.Top, rect.Right, rect.Bottom);
  c.DrawText(item, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TPgPropertyComboBox::WantPrinters() {
  // A one-way latch: once set it stays set, and paper lists ignore it.
  if (FPrintersWanted || FProperty != gmPrinterList) return;
  FPrintersWanted = true;
  Rebuild();
}

void TPgPropertyComboBox::DropDown() {
  WantPrinters();
  TComboBox::DropDown();
}

void TPgPropertyComboBox::KeyDown(WORD& Key, TShiftState Shift) {
  WantPrinters();
  TComboBox::KeyDown(Key, Shift);
}

void TPgPropertyComboBox::WndProc(TMessage& message) {
  // The shown message lets a printer list fill itself. Paper and printer changes rebuild only the
  // matching kind of list; an end of update rebuilds either.
  if (message.Msg == PG_SHOWN) WantPrinters();
  if ((message.Msg == PG_PAPERSIZE && FProperty == gmPaperList) ||
      (message.Msg == PG_PRINTER && FProperty == gmPrinterList) || message.Msg == PG_ENDUPDATE)
    Rebuild();
  TComboBox::WndProc(message);
}

// ---- TPgPageNavigator -----------------------------------------------------------------------

TPgPageNavigator::TPgPageNavigator(TComponent* AOwner) : TPgWinControl(AOwner) {
  RegisterPreviewResources();
  SetColor(clBtnFace);
  for (int i = 0; i < kPgNavButtonCount; ++i) {
    auto kind = static_cast<TPgNavigateBtn>(i);
    // Every button starts visible, and each button keeps its kind for hints and enabling.
    FVisible.Include(kind);
    FButtons[static_cast<std::size_t>(i)] = std::make_unique<TPgNavButton>(nullptr, kind);
    TPgNavButton& b = *FButtons[static_cast<std::size_t>(i)];
    b.SetParent(this);
    SetGlyph(b, kNav[i].Glyph);
    b.OnClick = [this, kind](TObject*) { Press(kind); };
  }
  UpdateHints();
  Layout();
  // With no preview yet, UpdateButtons disables every button.
  UpdateButtons();
}

TPgPageNavigator::~TPgPageNavigator() {
  for (auto& b : FButtons) b.reset();
}

void TPgPageNavigator::SetPreview(TPgPreview* value) {
  if (FLink.Set(value)) UpdateButtons();
}

void TPgPageNavigator::Notification(TComponent* AComponent, TOperation Operation) {
  TPgWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove) {
    FLink.Removed(AComponent);
    // Once the preview is gone every button is disabled.
    if (!FLink.Preview()) UpdateButtons();
  }
}

void TPgPageNavigator::SetNavAutoSize(bool v) { FAutoSize = v; Layout(); }
// Border width and group spacing are clamped to 0 or more; button width and height to at least 1.
void TPgPageNavigator::SetBorderWidth(int v) { FBorderWidth = std::max(0, v); Layout(); }
void TPgPageNavigator::SetButtonWidth(int v) { FButtonWidth = std::max(1, v); Layout(); }
void TPgPageNavigator::SetButtonHeight(int v) { FButtonHeight = std::max(1, v); Layout(); }
void TPgPageNavigator::SetGroupButtons(bool v) { FGroupButtons = v; Layout(); }
void TPgPageNavigator::SetGroupSpacing(int v) { FGroupSpacing = std::max(0, v); Layout(); }
void TPgPageNavigator::SetVisibleButtons(TPgNavigateBtns v) { FVisible = v; Layout(); }

void TPgPageNavigator::SetFlat(bool value) {
  FFlat = value;
  for (auto& b : FButtons) b->SetFlat(value);
}

void TPgPageNavigator::SetShowButtonHints(bool value) {
  FShowHints = value;
  UpdateHints();
}

void TPgPageNavigator::UpdateHints() {
  for (int i = 0; i < kPgNavButtonCount; ++i) {
    TPgNavButton& b = *FButtons[static_cast<std::size_t>(i)];
    std::string hint = kNav[i].Hint;
    // OnGetButtonHint may replace the table's default hint for each kind.
    if (OnGetButtonHint) OnGetButtonHint(this, b.Kind, hint);
    b.SetHint(hint);
    b.SetShowHint(FShowHints);
  }
}

void TPgPageNavigator::Layout() {
  // Calls made before every button exists do nothing.
  if (!FButtons[kPgNavButtonCount - 1]) return;  // still being made
  int x = FBorderWidth, lastGroup = -1;
  for (int i = 0; i < kPgNavButtonCount; ++i) {
    TPgNavButton& b = *FButtons[static_cast<std::size_t>(i)];
    bool visible = FVisible.Contains(b.Kind);
    b.SetVisible(visible);
    if (!visible) continue;
    // Spacing goes only between consecutive visible buttons of different groups, never before the
    // first one shown.
    if (FGroupButtons && lastGroup >= 0 && kNav[i].Group != lastGroup) x += FGroupSpacing;
    lastGroup = kNav[i].Group;
    b.SetBounds(x, FBorderWidth, FButtonWidth, FButtonHeight);
    x += FButtonWidth;
  }
  // With defaults and every button visible: x ends at 6 + 13·34 + 3·8 = 472, so the bar becomes
  // 478 wide and 46 high.
  if (FAutoSize) SetBounds(Left(), Top(), x + FBorderWidth, FButtonHeight + 2 * FBorderWidth);
  UpdateHints();
  Invalidate();
}

void TPgPageNavigator::UpdateButtons() {
  if (!FButtons[kPgNavButtonCount - 1]) return;
  TPgPreview* p = Preview();
  for (int i = 0; i < kPgNavButtonCount; ++i) {
    TPgNavButton& b = *FButtons[static_cast<std::size_t>(i)];
    bool on = false;
    if (p) {
      switch (b.Kind) {
        // First and previous are enabled past page 1, next and last before the final page, zoom
        // buttons inside the zoom limits; the others are always enabled while a preview is set.
        case gmFirstPage: case gmPrevPage: on = p->CurrentPage() > 1; break;
        case gmNextPage: case gmLastPage: on = p->CurrentPage() < p->NumPages(); break;
        case gmZoomIn: on = p->Zoom() < p->MaxZoom(); break;
        case gmZoomOut: on = p->Zoom() > p->MinZoom(); break;
        default: on = true; break;
      }
    }
    b.SetEnabled(on);
  }
}

// Without a preview a press does nothing but refresh the buttons and raise OnClickButton.
void TPgPageNavigator::Press(TPgNavigateBtn kind) {
  if (TPgPreview* p = Preview()) {
    switch (kind) {
      case gmFirstPage: p->FirstPage(); break;
      case gmPrevPage: p->PrevPage(); break;
      case gmNextPage: p->NextPage(); break;
      case gmLastPage: p->LastPage(); break;
      case gmAddPage: p->NewPage(); break;
      case gmDeletePage: p->DeleteCurrentPage(); break;
      case gmClear: p->Clear(); break;
      case gmZoomIn: p->ZoomIn(); break;
      case gmZoomOut: p->ZoomOut(); break;
      // Zoom 100 is the paper image's scale of 96 pixels per inch.
      case gmActualSize: p->SetZoom(100); break;
      case gmFitWidth: p->FitWidth(); break;
      case gmFitHeight: p->FitHeight(); break;
      case gmFitWholePage: p->FitWholePage(); break;
    }
  }
  // Buttons refresh right after the action as well as on the preview's messages, and OnClickButton
  // sees the new state.
  UpdateButtons();
  if (OnClickButton) OnClickButton(this, kind);
}

void TPgPageNavigator::WndProc(TMessage& message) {
  if (IsPreviewMessage(message.Msg)) UpdateButtons();
  TPgWinControl::WndProc(message);
}

void TPgPageNavigator::Paint() {
  // Only the background is filled; the buttons are child controls and paint themselves.
  TCanvas& c = Canvas();
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(Color());
  c.FillRect(ClientRect());
}
