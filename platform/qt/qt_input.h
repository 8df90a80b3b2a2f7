// What every Qt peer does with the input state of an event: the keyboard's modifiers as our
// shift state, and the buttons and modifiers as the MK_ flags of a mouse message; and the
// windows that take no input while the program waits (TFormPeer::SetInputBlocked).
#pragma once

#include <Qt>

#include "platform/rtl/win_types.h"

class QWidget;
class QWindow;

void UpdateModifiers(Qt::KeyboardModifiers m);
UINT MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers m);

// The top-level widget Window takes no mouse or key input while blocked: the events are taken
// away before Qt hands them to the window (so no click moves the focus either), but for the
// release of a button that was down when the block began.  Keys typed at a blocked window are
// held by the key relay and handed on once it is unblocked (see qt_modal_keys.cpp).
void BlockQtWindowInput(QWidget* Window, bool Block);
// A pop-up (a menu) takes input as the window it belongs to.
bool QtWindowInputBlocked(const QWindow* Window);
// The window that takes no input while it has the keyboard (itself or through a pop-up of its
// that is open); nullptr when the window that has the keyboard takes input.
QWindow* QtBlockedKeyWindow();
