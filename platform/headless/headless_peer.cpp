/*
 * Implements the headless backend: each window peer paints into a recording painter over the
 * window's image. InstallHeadlessBackend registers the peer and bitmap-painter factories and the
 * other headless services. HeadlessInput turns simulated user input into the messages controls
 * receive. Mouse button messages go through SendMouse, which checks input blocking per button
 * using the shared GButtonDown flags and reroutes to the capture control. Keys, wheel turns and
 * typed text are dropped while the control's form blocks input.
 */
#include "platform/headless/headless_peer.h"

#include "platform/headless/event_loop_poll.h"
#include "platform/headless/headless_backend_parts.h"
#include "platform/sys/event_loop.h"
#include "platform/ui/forms.h"

TRecordingPainter& THeadlessPeer::Recorder() {
  // The painter is made on the first call, and later calls return the same one.
  if (!FRecorder) FRecorder = std::make_unique<TRecordingPainter>(&Image());
  // The image follows the window's size; the painter keeps pointing at it.
  return *FRecorder;
}

void InstallHeadlessBackend() {
  SetWindowPeerFactory([](TWinControl& control) { return std::make_unique<THeadlessPeer>(control); });
  SetBitmapPainterFactory([](TBitmap& bitmap) { return std::make_unique<TRecordingPainter>(&bitmap); });
  // An event loop factory installed before this call is kept; the poll loop is installed only when
  // none exists.
  if (!HasEventLoopFactory()) InstallHeadlessEventLoop();
  InstallHeadlessForms();
  InstallHeadlessRichEdit();
  InstallHeadlessClipboard();
  InstallHeadlessPrinting();
}

// Null when the control's handle is not a THeadlessPeer, since the dynamic_cast fails.
THeadlessPeer* HeadlessPeer(TWinControl& control) { return dynamic_cast<THeadlessPeer*>(control.Handle()); }

namespace {

UINT ButtonKeys(TMouseButton button) {
  // Any button other than left or right maps to the middle button's flag.
  return button == mbLeft ? MK_LBUTTON : button == mbRight ? MK_RBUTTON : MK_MBUTTON;
}

// A window that is blocked (TCustomForm::BlockInput) takes no mouse button, wheel or key, as a
// disabled window; a button's release still goes through when its press did.
bool Blocked(TWinControl& control) {
  TCustomForm* form = GetParentForm(&control);
  return form && form->InputBlocked();
}
// One flag per ButtonIndex value (left 0, right 1, middle 2), set on a press that got through and
// cleared on a release. It is shared by all controls.
bool GButtonDown[3] = {false, false, false};
// Double-click messages count as presses of their button. Moves and other messages give -1 and
// skip the blocking check.
int ButtonIndex(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: return 0;
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: return 1;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: return 2;
    default: return -1;
  }
}

// The message goes to the control holding the capture, in its coordinates.
void SendMouse(TWinControl& control, UINT msg, int x, int y, UINT keys, TShiftState shift) {
  if (const int b = ButtonIndex(msg); b >= 0) {
    const bool up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
    // A press is dropped whenever the form blocks input. A release is dropped only when the form
    // blocks input and no press was recorded. For example, after a left press the form blocks
    // input; the left release still passes because GButtonDown[0] is true.
    if (up ? !GButtonDown[b] && Blocked(control) : Blocked(control)) return;
    GButtonDown[b] = !up;
  }
  TWinControl* target = &control;
  // With capture held by another control, the point is converted through screen coordinates into
  // the capture control's client coordinates.
  if (TWinControl* capture = GetCapture(); capture && capture != &control) {
    TPoint screen = control.ClientToScreen({x, y});
    TPoint p = capture->ScreenToClient(screen);
    x = p.X;
    y = p.Y;
    target = capture;
  }
  SetKeyboardShiftState(shift);
  // Only Shift and Ctrl from shift are added to the button flags in wParam.
  target->Perform(msg, keys | ShiftStateToKeys(shift * TShiftState{ssShift, ssCtrl}), MAKELPARAM(x, y));
}

}  // namespace

namespace HeadlessInput {

void MouseDown(TWinControl& control, int x, int y, TMouseButton button, TShiftState shift) {
  UINT msg = button == mbLeft ? WM_LBUTTONDOWN : button == mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
  SendMouse(control, msg, x, y, ButtonKeys(button), shift);
}

void MouseUp(TWinControl& control, int x, int y, TMouseButton button, TShiftState shift) {
  UINT msg = button == mbLeft ? WM_LBUTTONUP : button == mbRight ? WM_RBUTTONUP : WM_MBUTTONUP;
  SendMouse(control, msg, x, y, 0, shift);
}

void MouseMove(TWinControl& control, int x, int y, TShiftState shift) {
  UINT keys = 0;
  if (shift.Contains(ssLeft)) keys |= MK_LBUTTON;
  if (shift.Contains(ssRight)) keys |= MK_RBUTTON;
  if (shift.Contains(ssMiddle)) keys |= MK_MBUTTON;
  SendMouse(control, WM_MOUSEMOVE, x, y, keys, shift);
}

void Click(TWinControl& control, int x, int y, TShiftState shift) {
  MouseDown(control, x, y, mbLeft, shift);
  MouseUp(control, x, y, mbLeft, shift);
}

void DoubleClick(TWinControl& control, int x, int y, TShiftState shift) {
  Click(control, x, y, shift);
  // The double-click message carries MK_LBUTTON and sets GButtonDown[0], so the following MouseUp
  // is never dropped.
  SendMouse(control, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON, shift);
  MouseUp(control, x, y, mbLeft, shift);
}

void Wheel(TWinControl& control, int x, int y, int delta, TShiftState shift) {
  if (Blocked(control)) return;
  SetKeyboardShiftState(shift);
  TPoint screen = control.ClientToScreen({x, y});
  // Goes to the control itself, not the capture holder. wParam carries the key flags of shift in
  // its low word and delta in its high word; lParam carries screen coordinates.
  control.Perform(WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(ShiftStateToKeys(shift)), delta),
                  MAKELPARAM(screen.X, screen.Y));
}

void Key(TWinControl& control, WORD key, TShiftState shift) {
  if (Blocked(control)) return;
  SetKeyboardShiftState(shift);
  TMessage down{WM_KEYDOWN, key, 0, 0};
  // WndProc is called directly so a handler can zero down.WParam. WM_CHAR is sent only when WParam
  // is still nonzero, no Ctrl or Alt is held, and the key is one of the typed keys.
  control.WndProc(down);
  // Keys that type a character: Enter, Tab, Escape, Backspace.
  bool typed = key == VK_RETURN || key == VK_TAB || key == VK_ESCAPE || key == VK_BACK;
  if (typed && down.WParam != 0 && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt))
    control.Perform(WM_CHAR, key, 0);
  control.Perform(WM_KEYUP, key, 0);
  // The shift state is cleared so later input starts with no modifiers.
  SetKeyboardShiftState({});
}

void Type(TWinControl& control, const std::string& text) {
  if (Blocked(control)) return;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // The UTF-8 lead byte gives the sequence length. For example, 0xC3 >> 5 == 6 gives 2. Stray
    // continuation bytes and invalid lead bytes count as one unit and are sent as they are.
    int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    char32_t cp = n == 1 ? b : b & (0x3F >> (n - 1));
    // For C3 A9, cp starts at 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9. A truncated sequence
    // at the end uses only the bytes present.
    for (int k = 1; k < n && i + k < text.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    control.Perform(WM_CHAR, cp, 0);
    i += static_cast<std::size_t>(n);
  }
}

}  // namespace HeadlessInput
