/*
 * Push buttons, check boxes, radio buttons, group boxes and radio groups, each keeping its state
 * in its own fields and copying it to its native button peer whenever one exists. Keys and button
 * messages arrive through the WndProc chain and end in UserClick, which each kind overrides: a
 * check box toggles, a radio button becomes checked. The change then reaches Click. A radio group
 * builds one radio button per line of its item list. The buttons' clicks feed back into ItemIndex,
 * and FUpdating mutes them while the group itself rewrites their checks.
 */
#include "platform/ui/std_buttons.h"

#include <algorithm>
#include <vector>

#include "platform/ui/forms.h"

// ---- TButtonControl -------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TNativeControl(AOwner) { SetColor(clBtnFace); }

// Equal text returns early, so the peer is never sent a caption it already shows.
void TButtonControl::SetText(const std::string& value) {
  if (value == Text()) return;
  TNativeControl::SetText(value);
  if (auto* peer = NativePeer<TButtonPeer>()) peer->SetCaption(value);
}

// Sends the whole state at once: CheckState is 0 here, the TCheckBoxState value for a check box,
// and 1 or 0 for a radio button.
void TButtonControl::PushState() {
  if (auto* peer = NativePeer<TButtonPeer>()) {
    peer->SetCaption(Text());
    peer->SetCheckState(CheckState());
  }
}

void TButtonControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    // A Space key-down is only marked handled when the base left it unhandled; the click itself
    // waits for the key-up below.
    case WM_KEYDOWN:
      TNativeControl::WndProc(m);
      // Space clicks when it is released.
      if (m.Result == 0 && m.WParam == VK_SPACE) m.Result = 1;
      return;
    case WM_KEYUP:
      TNativeControl::WndProc(m);
      if (m.WParam == VK_SPACE && Enabled()) {
        m.Result = 1;
        UserClick();
      }
      return;
    case WM_CHAR:
      TNativeControl::WndProc(m);
      if (m.WParam == ' ') m.Result = 1;
      return;
    // BM_CLICK and BM_GETCHECK are answered here and never reach the base; a disabled button
    // ignores BM_CLICK.
    case BM_CLICK:
      if (Enabled()) UserClick();
      return;
    case BM_GETCHECK: m.Result = CheckState(); return;
    default:
      TNativeControl::WndProc(m);
  }
}

// ---- TButton --------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 75, 25); }

// The window is destroyed here, while the object is still a TButton.
TButton::~TButton() { DestroyHandle(); }

// The flag is kept even with no peer; PushState sends it again together with the caption and check
// state.
void TButton::SetDefault(bool value) {
  FDefault = value;
  if (auto* peer = NativePeer<TButtonPeer>()) peer->SetDefault(value);
}

void TButton::PushState() {
  TButtonControl::PushState();
  if (auto* peer = NativePeer<TButtonPeer>()) peer->SetDefault(FDefault);
}

// The base click runs first, then a ModalResult other than mrNone goes to the parent form; with no
// parent form nothing more happens.
void TButton::Click() {
  TButtonControl::Click();
  // A button with a ModalResult ends the modal run of its form.
  if (FModalResult == mrNone) return;
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
}

void TButton::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGKEY: {
      // Enter presses the default button, Escape the cancel button.
      WORD key = static_cast<WORD>(m.WParam);
      // Fires only with no Shift, Ctrl or Alt held and when the button can take the focus;
      // Ctrl+Enter, for one, goes on to the base.
      if (((key == VK_RETURN && (FDefault || Focused())) || (key == VK_ESCAPE && FCancel)) &&
          KeyboardShiftState().Empty() && CanFocus()) {
        Click();
        m.Result = 1;
        return;
      }
      TButtonControl::WndProc(m);
      return;
    }
    case WM_KEYDOWN:
      TButtonControl::WndProc(m);
      // Enter clicks only if the base left the key unhandled and the button is enabled.
      if (m.Result == 0 && m.WParam == VK_RETURN && Enabled()) {
        m.Result = 1;
        Click();
      }
      return;
    default:
      TButtonControl::WndProc(m);
  }
}

// ---- TCustomCheckBox ------------------------------------------------------------------------

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 97, 17);
  SetParentColor(true);
}

TCustomCheckBox::~TCustomCheckBox() { DestroyHandle(); }

// Click fires only on a real change, whether it comes from code or from the user's Toggle.
void TCustomCheckBox::SetState(TCheckBoxState value) {
  if (value == FState) return;
  FState = value;
  if (auto* peer = NativePeer<TButtonPeer>()) peer->SetCheckState(static_cast<int>(value));
  Invalidate();
  Click();
}

// Without AllowGrayed the cycle is unchecked to checked to unchecked; with it, unchecked goes to
// grayed, then checked. A grayed state set from code moves on to checked either way.
void TCustomCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

// ---- TRadioButton ---------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 113, 17);
  SetParentColor(true);
}

TRadioButton::~TRadioButton() { DestroyHandle(); }

void TRadioButton::SetChecked(bool value) {
  // With an unchanged value the peer is still sent the state so that it matches again. No click
  // follows and the siblings are left alone.
  if (value == FChecked) {
    // The peer may have changed its look on its own (a click on a checked button).
    if (auto* peer = NativePeer<TButtonPeer>()) peer->SetCheckState(value ? 1 : 0);
    return;
  }
  FChecked = value;
  SetTabStop(value);
  if (auto* peer = NativePeer<TButtonPeer>()) peer->SetCheckState(value ? 1 : 0);
  Invalidate();
  // Unchecking stops here, with no click. A sibling's SetChecked(false) also ends here, so turning
  // the others off never recurses.
  if (!value) return;
  // The radio buttons on the same parent form one group, whose checked button is its tab stop.
  if (TWinControl* parent = Parent())
    for (int i = 0; i < parent->ControlCount(); ++i)
      if (auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i)); sibling && sibling != this) {
        sibling->SetChecked(false);
        sibling->SetTabStop(false);
      }
  Click();
}

void TRadioButton::WndProc(TMessage& m) {
  // The arrows are the group's own (not the dialog's moves from control to control).
  if (m.Msg == WM_GETDLGCODE) {
    // The base's answer is kept and the arrow flag is added to it.
    TButtonControl::WndProc(m);
    m.Result |= DLGC_WANTARROWS;
    return;
  }
  TButtonControl::WndProc(m);
}

void TRadioButton::KeyDown(WORD& Key, TShiftState Shift) {
  TButtonControl::KeyDown(Key, Shift);
  const bool forward = Key == VK_RIGHT || Key == VK_DOWN;
  // Only the four arrows with no modifier keys, on a button that has a parent, move within the
  // group.
  if ((!forward && Key != VK_LEFT && Key != VK_UP) || !Shift.Empty() || !Parent()) return;
  // The buttons of the group that can take the focus, in tab order.
  std::vector<TWinControl*> order;
  Parent()->GetTabOrderList(order);
  std::vector<TRadioButton*> group;
  for (TWinControl* c : order)
    if (auto* b = dynamic_cast<TRadioButton*>(c); b && b->Parent() == Parent() && (b == this || b->CanFocus()))
      group.push_back(b);
  const auto at = std::find(group.begin(), group.end(), this);
  if (at == group.end()) return;
  // Once this button is found in the group the arrow is consumed.
  Key = 0;
  const std::size_t n = group.size(), i = static_cast<std::size_t>(at - group.begin());
  // The index wraps at both ends: with n = 3 and i = 0, Left gives (0 + 3 - 1) % 3 = 2, the last
  // button.
  TRadioButton* next = group[forward ? (i + 1) % n : (i + n - 1) % n];
  if (next == this) return;  // a group of one: nowhere to go
  next->SetFocus();
  // UserClick checks the new button, which unchecks the others and fires its click.
  next->UserClick();
}

// ---- TCustomGroupBox ------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 105);
  SetColor(clBtnFace);
}

TRect TCustomGroupBox::InnerRect() {
  // The caption height is measured on a throwaway 1x1 bitmap, not on the group's own canvas.
  TBitmap scratch(1, 1);
  scratch.Canvas().Font().Assign(Font());
  int h = scratch.Canvas().TextHeight("0");
  scratch.ReleaseCanvas();
  // Right and bottom are clamped so the rectangle never turns inside out: 185x105 with h = 13
  // gives (2, 15, 183, 103).
  return Rect(2, h + 2, std::max(Width() - 2, 2), std::max(Height() - 2, h + 2));
}

void TCustomGroupBox::Paint() {
  TCanvas& c = Canvas();
  c.Brush().SetColor(Color());
  c.FillRect(ClientRect());
  c.Font().Assign(Font());
  int h = c.TextHeight("0");
  // The frame's top edge sits at half the text height, so the etched line runs through the middle
  // of the caption.
  TRect frame = Rect(0, h / 2, Width(), Height());
  c.DrawEdge(frame, EDGE_ETCHED, BF_RECT);
  if (!Caption().empty()) {
    // The caption breaks the frame line: its background is cleared first.
    c.FillRect(Rect(6, 0, 10 + c.TextWidth(Caption()), h));
    if (!Enabled()) c.Font().SetColor(clGrayText);
    c.TextOut(8, 0, Caption());
  }
}

// ---- TCustomRadioGroup ----------------------------------------------------------------------

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner)
    : TCustomGroupBox(AOwner), FItems(std::make_unique<TStringList>()) {
  // Every change to the item list rebuilds the buttons.
  FItems->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomRadioGroup::~TCustomRadioGroup() {
  // The callbacks are cut so that nothing reaches ItemsChanged or ButtonClicked while the list and
  // the owned buttons are torn down after this body.
  FItems->OnChange = nullptr;
  for (TRadioButton* b : FButtons) b->OnClick = nullptr;
}

TRadioButton* TCustomRadioGroup::Buttons(int index) const {
  // Out-of-range indexes, including -1, give nullptr.
  return index >= 0 && index < ButtonCount() ? FButtons[static_cast<std::size_t>(index)] : nullptr;
}

void TCustomRadioGroup::ItemsChanged() {
  // Checking a button below fires its click; FUpdating makes ButtonClicked ignore it, so a rebuild
  // never fires the group's Click.
  FUpdating = true;
  int n = FItems->Count();
  while (ButtonCount() > n) {
    TRadioButton* b = FButtons.back();
    FButtons.pop_back();
    delete b;  // a component: it leaves its owner's list
  }
  while (ButtonCount() < n) {
    auto* b = new TRadioButton(this);
    b->SetParent(this);
    b->OnClick = [this](TObject* sender) { ButtonClicked(static_cast<TRadioButton*>(sender)); };
    FButtons.push_back(b);
    // If the group has no window yet, CreateWnd makes the new buttons' handles later.
    if (HandleAllocated()) b->HandleNeeded();
  }
  for (int i = 0; i < n; ++i) FButtons[static_cast<std::size_t>(i)]->SetCaption((*FItems)[i]);
  // An ItemIndex past the new end drops to -1, leaving no button checked.
  if (FItemIndex >= n) FItemIndex = -1;
  for (int i = 0; i < n; ++i) FButtons[static_cast<std::size_t>(i)]->SetChecked(i == FItemIndex);
  FUpdating = false;
  ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
  int n = ButtonCount();
  if (n == 0) return;
  TRect inner = InnerRect();
  int columns = std::max(FColumns, 1);
  // Buttons fill columns top to bottom: n = 5 and 2 columns give 3 rows, with buttons 0 to 2 in
  // column 0 and 3 to 4 in column 1.
  int rows = (n + columns - 1) / columns;
  int columnWidth = std::max((inner.Width() - 8) / columns, 1);
  int rowHeight = std::max(inner.Height() / rows, 1);
  for (int i = 0; i < n; ++i) {
    int col = i / rows, row = i % rows;
    // A button is at most 17 high and is centred in its row.
    int h = std::min(rowHeight, 17);
    FButtons[static_cast<std::size_t>(i)]->SetBounds(inner.Left + 6 + col * columnWidth,
                                                     inner.Top + row * rowHeight + (rowHeight - h) / 2,
                                                     columnWidth, h);
  }
}

void TCustomRadioGroup::CreateWnd() {
  TCustomGroupBox::CreateWnd();
  // The buttons' handles are made after the group's window exists, since they are its children.
  for (TRadioButton* b : FButtons) b->HandleNeeded();
}

void TCustomRadioGroup::Resize() {
  TCustomGroupBox::Resize();
  ArrangeButtons();
}

void TCustomRadioGroup::SetColumns(int value) {
  // The column count is kept between 1 and 16.
  FColumns = std::clamp(value, 1, 16);
  ArrangeButtons();
}

void TCustomRadioGroup::SetItemIndex(int value) {
  // Values are clamped: 10 with 3 buttons gives 2, and any negative value gives -1. For -1 the
  // group clicks itself. Otherwise checking the button fires its click, and ButtonClicked sets
  // FItemIndex and clicks the group.
  value = std::clamp(value, -1, ButtonCount() - 1);
  if (value == FItemIndex) return;
  if (value < 0) {
    // No button stays checked; the group's click reports the change.
    FUpdating = true;
    if (TRadioButton* b = Buttons(FItemIndex)) b->SetChecked(false);
    FUpdating = false;
    FItemIndex = -1;
    Click();
    return;
  }
  // Checking the button clicks it, and its click sets ItemIndex and clicks the group.
  FButtons[static_cast<std::size_t>(value)]->SetChecked(true);
}

void TCustomRadioGroup::ButtonClicked(TRadioButton* button) {
  // Clicks during ItemsChanged or the reset to -1 are ignored, and so are buttons not in the list.
  if (FUpdating) return;
  auto it = std::find(FButtons.begin(), FButtons.end(), button);
  if (it == FButtons.end()) return;
  FItemIndex = static_cast<int>(it - FButtons.begin());
  Click();
}
