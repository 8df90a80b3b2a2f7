/*
 * Implements the top-level form. It registers with Screen() for its lifetime and mirrors its
 * caption, border, stay-on-top style, window state, menu and input block onto the backend's
 * TFormPeer. CreateWnd pushes all of that state at once, and each setter pushes its own part when
 * a handle exists. Showing places the form once and activates it through Screen().SetActiveForm;
 * hiding hands activation to another visible, enabled form. Close runs OnCloseQuery and then
 * OnClose and acts on the resulting TCloseAction, while Release defers deletion to a posted
 * CM_RELEASE. ShowModal disables the other shown forms and loops on ModalService().ModalRound
 * until a ModalResult survives CloseModal.
 */
#include "platform/ui/forms.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_service.h"
#include "platform/ui/screen.h"
#include "platform/ui/std_buttons.h"

// Starts hidden, 320 by 240 and clBtnFace. It is registered at once so that Screen().Forms lists
// it.
TCustomForm::TCustomForm(TComponent* AOwner) : TCustomControl(AOwner) {
  SetVisible(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 320, 240);
  Screen().AddForm(this);
}

// Order matters. First OnDestroy runs (once, through BeforeDestruction) while the form is whole.
// Then active status is given up, the menu's back pointer is cleared, the form leaves the screen
// list and stops being the main form, and only then are the owned components destroyed.
TCustomForm::~TCustomForm() {
  BeforeDestruction();
  if (FActive) {
    FActive = false;
    Screen().SetActiveForm(nullptr);
  }
  if (FMenu) FMenu->FForm = nullptr;
  Screen().RemoveForm(this);
  if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
  // The owned controls go while the form is still a form.
  DestroyComponents();
}

// FCreated makes OnCreate fire once even when both a constructor and CreateForm call this.
void TCustomForm::AfterConstruction() {
  if (FCreated) return;
  FCreated = true;
  if (OnCreate) OnCreate(this);
}

// FDestroyed keeps OnDestroy to one run. An exception from the handler goes to
// Application->HandleException, because one escaping the destructor that calls this would end the
// program.
void TCustomForm::BeforeDestruction() {
  if (FDestroyed) return;
  FDestroyed = true;
  Destroying();
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
      if (Application) Application->HandleException(this);
    }
  }
}

// Null when there is no handle or the handle is not a TFormPeer. Every setter goes through this,
// so setting properties before a handle exists only stores them.
TFormPeer* TCustomForm::FormPeer() { return HandleAllocated() ? dynamic_cast<TFormPeer*>(Handle()) : nullptr; }

// Blocks are counted and never go below zero, and the peer is told only when the blocked state
// flips. Going 0→1 sends true, 1→2 and 2→1 send nothing, 1→0 sends false, and an extra unblock at
// 0 does nothing.
void TCustomForm::BlockInput(bool Block) {
  const bool Was = InputBlocked();
  FInputBlocks = std::max(FInputBlocks + (Block ? 1 : -1), 0);
  if (InputBlocked() == Was) return;
  if (TFormPeer* p = FormPeer()) p->SetInputBlocked(InputBlocked());
}

// Only forms visible right now are blocked, and each is recorded so the destructor unblocks
// exactly those.
TUserInputBlock::TUserInputBlock() {
  for (int i = 0; i < Screen().FormCount(); ++i) {
    TCustomForm* f = Screen().Forms(i);
    if (!f->Visible()) continue;
    f->BlockInput(true);
    FForms.push_back(f);
  }
}

TUserInputBlock::~TUserInputBlock() {
  // A window freed meanwhile has left the screen's list.
  for (TCustomForm* f : FForms)
    for (int i = 0; i < Screen().FormCount(); ++i)
      if (Screen().Forms(i) == f) {
        // Swallowed so that no exception leaves the destructor and the remaining forms still get
        // unblocked.
        try {
          f->BlockInput(false);
        } catch (...) {
          // (The backend's filter is taken away without raising.)
        }
        break;
      }
}

// Setters called before the handle existed only stored their values; this sends them all to the
// new peer.
void TCustomForm::CreateWnd() {
  TCustomControl::CreateWnd();
  PushStateToPeer();
}

void TCustomForm::PushStateToPeer() {
  TFormPeer* p = FormPeer();
  if (!p) return;
  p->SetCaption(Caption());
  p->SetBorder(FBorderStyle, FBorderIcons);
  p->SetStayOnTop(FFormStyle == fsStayOnTop);
  p->SetWindowState(FWindowState);
  // Re-applies a block that was taken before this handle existed.
  if (InputBlocked()) p->SetInputBlocked(true);
  p->SetMenu(FMenu);
}

// The menu bar's height comes off the bottom, never below zero. A form 240 high with a 20-pixel
// menu gives Bottom 220; one 10 high gives 0.
TRect TCustomForm::ClientRect() const {
  int menu = 0;
  if (HandleAllocated())
    if (auto* p = dynamic_cast<TFormPeer*>(const_cast<TCustomForm*>(this)->Handle())) menu = p->MenuBarHeight();
  TRect r = TCustomControl::ClientRect();
  r.Bottom = std::max(r.Bottom - menu, 0);
  return r;
}

void TCustomForm::SetText(const std::string& value) {
  TCustomControl::SetText(value);
  if (TFormPeer* p = FormPeer()) p->SetCaption(value);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
  FBorderStyle = value;
  if (TFormPeer* p = FormPeer()) p->SetBorder(FBorderStyle, FBorderIcons);
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
  FBorderIcons = value;
  if (TFormPeer* p = FormPeer()) p->SetBorder(FBorderStyle, FBorderIcons);
}

void TCustomForm::SetFormStyle(TFormStyle value) {
  FFormStyle = value;
  if (TFormPeer* p = FormPeer()) p->SetStayOnTop(value == fsStayOnTop);
}

// The early return avoids a redundant peer call.
void TCustomForm::SetWindowState(TWindowState value) {
  if (value == FWindowState) return;
  FWindowState = value;
  if (TFormPeer* p = FormPeer()) p->SetWindowState(value);
}

// A menu belongs to one form at a time. If it is attached elsewhere, that form first drops it,
// which clears menu->FForm, and then both links are set to this form.
void TCustomForm::SetMenu(TMainMenu* menu) {
  if (menu == FMenu) return;
  if (FMenu) FMenu->FForm = nullptr;
  if (menu && menu->FForm && menu->FForm != this) menu->FForm->SetMenu(nullptr);
  FMenu = menu;
  if (FMenu) FMenu->FForm = this;
  MenuChanged();
}

// The client area may have changed height with the menu bar, so the controls are realigned, but
// only when there is a peer.
void TCustomForm::MenuChanged() {
  if (TFormPeer* p = FormPeer()) {
    p->SetMenu(FMenu);
    AlignControls(nullptr);
  }
}

bool TCustomForm::IsShortCut(WORD Key, TShiftState Shift) {
  return FMenu && FMenu->IsShortCut(Key, Shift);
}

// A control outside this form is ignored silently. The focus moves now only if the form is active
// and the control can take it; otherwise the control is remembered for FocusFirstControl.
void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control && !ContainsControl(control)) return;
  FActiveControl = control;
  if (control && FActive && control->CanFocus()) control->SetFocus();
}

void TCustomForm::FocusControl(TWinControl* control) { SetActiveControl(control); }

void TCustomForm::SetFocus() {
  if (!FActive && Visible()) Screen().SetActiveForm(this);
  if (FActiveControl && FActiveControl->CanFocus()) FActiveControl->SetFocus();
  else TCustomControl::SetFocus();
}

// Prefers the remembered active control, then the first control FindNextControl returns, and
// finally the form itself.
void TCustomForm::FocusFirstControl() {
  if (FActiveControl && FActiveControl->CanFocus()) {
    FActiveControl->SetFocus();
    return;
  }
  TWinControl* first = FindNextControl(nullptr, true, true, false);
  if (first) first->SetFocus();
  else if (CanFocus()) TCustomControl::SetFocus();
}

void TCustomForm::PlaceOnScreen() {
  // Set first, so placement happens at most once even for positions that return at the default
  // case and keep their designed bounds.
  FPlaced = true;
  TCustomForm* center = nullptr;
  switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
      break;
    case poMainFormCenter:
      center = Application ? Application->MainForm() : nullptr;
      break;
    case poOwnerFormCenter:
      center = dynamic_cast<TCustomForm*>(Owner());
      break;
    default:
      return;
  }
  TScreen& s = Screen();
  // A form to centre on that is not shown (or is this one) counts as none: the screen.
  TRect around = Rect(0, 0, s.Width(), s.Height());
  if (center && center != this && center->Visible()) around = center->BoundsRect();
  // For example, a 400 by 300 form on a 1920 by 1080 screen gets x 760 and y 390.
  int x = around.Left + (around.Width() - Width()) / 2;
  int y = around.Top + (around.Height() - Height()) / 2;
  // The whole form within the work area where it fits; one larger than the area starts at its
  // top-left corner, so that the caption stays within reach.
  const TRect area = s.WorkArea();
  // With a work area from 0,0 to 1920,1040, a form 2000 wide has min(x, -80) = -80 raised to 0, so
  // its left edge is kept visible.
  x = std::max(area.Left, std::min(x, area.Right - Width()));
  y = std::max(area.Top, std::min(y, area.Bottom - Height()));
  SetBounds(x, y, Width(), Height());
}

void TCustomForm::SetVisible(bool value) {
  if (value == Visible()) return;
  if (value) {
    // The handle comes first so the peer exists, with its state pushed, before OnShow runs.
    HandleNeeded();
    DoShow();
    // Placed at its first showing, with the size that OnShow may have given it.
    if (!FPlaced) PlaceOnScreen();
    TCustomControl::SetVisible(true);
    FFormState << fsVisible;
    // A disabled form is shown but not made active.
    if (Enabled()) Screen().SetActiveForm(this);
  } else {
    DoHide();
    // A press that began on the form ends with it (a click that closes the form hides it before
    // the release is handled): the mouse is never left captured by a hidden window.
    if (TWinControl* captured = GetCapture(); captured && ContainsControl(captured)) ::ReleaseCapture();
    TCustomControl::SetVisible(false);
    FFormState >> fsVisible;
    if (FActive) {
      Screen().SetActiveForm(nullptr);
      // Another shown form becomes the active window.
      for (int i = Screen().FormCount() - 1; i >= 0; --i) {
        TCustomForm* f = Screen().Forms(i);
        if (f != this && f->Visible() && f->Enabled()) {
          Screen().SetActiveForm(f);
          break;
        }
      }
    }
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::DoShow() { if (OnShow) OnShow(this); }
void TCustomForm::DoHide() { if (OnHide) OnHide(this); }
void TCustomForm::DoClose(TCloseAction& Action) { if (OnClose) OnClose(this, Action); }

// Order: state flag, peer activation, keyboard focus, and then the OnActivate handler.
void TCustomForm::Activate() {
  FFormState << fsActivated;
  if (TFormPeer* p = FormPeer()) p->Activate();
  FocusFirstControl();
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

// Only forwards to Screen().SetActiveForm; activating a hidden form is ignored.
void TCustomForm::Activated(bool active) {
  if (active) {
    if (!FActive && Visible()) Screen().SetActiveForm(this);
  } else if (FActive) {
    Screen().SetActiveForm(nullptr);
  }
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  // A modal form only gets mrCancel here. The modal loop in ShowModal then asks OnCloseQuery and
  // OnClose through CloseModal.
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  // The main form ends the program whatever the action except caNone; caFree additionally releases
  // it.
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    if (action == caFree) Release();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

void TCustomForm::Release() {
  // FReleasing makes repeated calls post a single CM_RELEASE, so the form is deleted only once.
  if (FReleasing) return;
  FReleasing = true;
  PostMessage(CM_RELEASE);
}

// A veto, either a false CloseQuery or caNone from OnClose, resets FModalResult to mrNone so the
// modal loop goes on. caFree posts the release, which is handled after the loop has ended. Returns
// whether the loop should end.
bool TCustomForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caNone) FModalResult = mrNone;
  else if (action == caFree) Release();
  return FModalResult != mrNone;
}

TModalResult TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || FFormState.Contains(fsModal))
    throw EInvalidOperation("Cannot make a visible window modal");
  ::ReleaseCapture();
  // Remembered so that it can be made active again after the modal run.
  TCustomForm* previous = Screen().ActiveForm();
  // The other shown forms take no input while this one runs.
  std::vector<TCustomForm*> disabled;
  for (int i = 0; i < Screen().FormCount(); ++i) {
    TCustomForm* f = Screen().Forms(i);
    if (f != this && f->Visible() && f->Enabled()) {
      f->SetEnabled(false);
      disabled.push_back(f);
    }
  }
  // Shared by the normal and the exceptional exit. Forms are re-enabled, and the previous form
  // reactivated, only when they are still in the screen's list, since one may have been freed
  // during the loop.
  auto restore = [&] {
    FFormState >> fsModal;
    for (TCustomForm* f : disabled)
      for (int i = 0; i < Screen().FormCount(); ++i)
        if (Screen().Forms(i) == f) f->SetEnabled(true);
    // Hidden before it stops being modal: a shown window would be shown again by the change.
    Hide();
    if (TFormPeer* p = FormPeer()) p->SetModal(false);
    bool previousAlive = false;
    for (int i = 0; i < Screen().FormCount(); ++i) previousAlive |= Screen().Forms(i) == previous;
    if (previousAlive && previous->Visible() && previous->Enabled()) Screen().SetActiveForm(previous);
  };
  // fsModal is set before Show, so a Close from OnShow already just sets mrCancel.
  FFormState << fsModal;
  FModalResult = mrNone;
  try {
    HandleNeeded();
    if (TFormPeer* p = FormPeer()) p->SetModal(true);
    Show();
    ModalService().BeginModal(*this);
    // A round runs only while there is no result. A pending quit forces mrCancel and leaves
    // without consulting CloseModal; otherwise a result that CloseModal vetoes is reset and the
    // loop keeps running.
    for (;;) {
      if (FModalResult == mrNone) ModalService().ModalRound(*this);
      if (Application && Application->QuitPending()) FModalResult = mrCancel;
      else if (FModalResult != mrNone) CloseModal();
      if (FModalResult != mrNone) break;
    }
  } catch (...) {
    restore();
    throw;
  }
  // Read before restore, whose Hide runs OnHide.
  TModalResult result = FModalResult;
  restore();
  return result;
}

void TCustomForm::Paint() {
  // The form's background is its colour; OnPaint draws over it.
  Canvas().Brush().SetColor(Color());
  Canvas().FillRect(ClientRect());
  if (OnPaint) OnPaint(this);
}

namespace {
// The enabled Cancel button among the controls within `parent` that is not shown.
TButton* HiddenCancelButton(const TWinControl& parent) {
  // Depth-first in child order. A disabled control is skipped together with everything inside it.
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* c = parent.Controls(i);
    if (!c->Enabled()) continue;
    if (auto* b = dynamic_cast<TButton*>(c); b && b->Cancel() && !b->Visible()) return b;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (TButton* b = HiddenCancelButton(*w)) return b;
  }
  return nullptr;
}
}  // namespace

void TCustomForm::WndProc(TMessage& message) {
  switch (message.Msg) {
    case CM_RELEASE:
      // Nothing is touched after the delete; the return follows at once.
      delete this;
      return;
    case WM_CLOSE:
      Close();
      return;
    case WM_ACTIVATE:
      Activated(LOWORD(message.WParam) != WA_INACTIVE);
      return;
    case CM_DIALOGKEY: {
      // With Alt held, dialog keys go to the base handling.
      if (GetKeyState(VK_MENU) < 0) break;
      WORD key = static_cast<WORD>(message.WParam);
      // Tab without Ctrl cycles through the form's controls, and Shift reverses the direction;
      // Ctrl+Tab falls through to the base.
      if (key == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
        SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
        message.Result = 1;
        return;
      }
      // Arrows move only among the siblings of the active control. Without an active control the
      // key is neither marked handled nor passed to the base.
      if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
        if (FActiveControl && FActiveControl->Parent()) {
          FActiveControl->Parent()->SelectNext(FActiveControl, key == VK_RIGHT || key == VK_DOWN, false);
          message.Result = 1;
        }
        return;
      }
      if (key == VK_ESCAPE) {
        // A shown Cancel button takes it; a dialog whose Cancel button is hidden (a window with
        // OK alone) is cancelled by it all the same, whichever control has the focus.
        TCustomControl::WndProc(message);
        // The hidden Cancel button is not clicked when the base handled the key or any modifier is
        // held.
        if (message.Result != 0 || !KeyboardShiftState().Empty()) return;
        if (TButton* cancel = HiddenCancelButton(*this)) {
          cancel->Click();
          message.Result = 1;
        }
        return;
      }
      break;
    }
    default:
      break;
  }
  TCustomControl::WndProc(message);
}
