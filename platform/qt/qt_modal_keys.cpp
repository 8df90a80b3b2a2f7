// Keys typed while a modal window opens.  The X server gives a key to the window that has the
// keyboard when it is pressed; a window that opens takes the keyboard only once the window
// manager has mapped and activated it, which on a busy desktop can take seconds, and one that
// keeps new windows from taking the keyboard never gives it.  The keys pressed in between come
// to the window under it, which the modal window blocks, and Qt drops them.  Here they are held,
// in order, for as long as that modal window is shown without the keyboard, and handed to it
// once it has the keyboard, followed by whatever was typed meanwhile: a person who clicks and
// types at once loses no key.  Keys held for a modal window that closes before it got the
// keyboard are dropped, never handed to the window under it (they were not typed for that one).
// Keys typed at a window that takes no input while the program waits (BlockQtWindowInput) are
// held the same way and handed on once it takes input again, to the window that has the
// keyboard then: the box the wait ended in, or the same window.
#include "platform/qt/qt_backend_parts.h"
#include "platform/qt/qt_input.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <deque>

namespace {

class TModalKeyRelay : public QAbstractNativeEventFilter {
public:
  explicit TModalKeyRelay(xcb_connection_t* connection) : FConnection(connection) {
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [this] { HandOn(); });
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const int kind = event->response_type & 0x7f;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // A key handed on comes back from the X server marked: it goes its way now, unless a modal
    // window has opened meanwhile and has not got the keyboard yet, or the window that has the
    // keyboard takes no input again; it is then held again, before the keys typed since.
    if ((event->response_type & 0x80) && key->pad0 == Mark && FUnderWay > 0) {
      --FUnderWay;
      QWindow* waiting = Waiting();
      QWindow* hold = waiting ? waiting : BlockedFocus();
      if (!hold) return false;
      if (FHeld.size() < MaxHeld) {
        FRequeued = std::min(FRequeued, FHeld.size());
        FHeld.insert(FHeld.begin() + static_cast<std::ptrdiff_t>(FRequeued++), *key);
      }
      FFor = hold;
      return true;
    }
    ForgetClosed();
    QWindow* waiting = Waiting();
    QWindow* blocked = waiting ? nullptr : BlockedFocus();
    if (!waiting && !blocked && FHeld.empty() && FUnderWay == 0) return false;
    // Behind the keys held or under way: a key never overtakes one typed before it.
    if (FHeld.size() < MaxHeld) FHeld.push_back(*key);
    if (waiting || blocked) FFor = waiting ? waiting : blocked;
    else Send();
    return true;
  }

  // Once the modal window has the keyboard, or the window takes input again, the keys held for
  // it go there.
  void HandOn() {
    ForgetClosed();
    if (!Waiting() && !BlockedFocus()) Send();
  }

private:
  static constexpr quint8 Mark = 0x51;
  // A modal window that never gets the keyboard does not gather keys without end.
  static constexpr std::size_t MaxHeld = 4096;

  // The modal window that is shown and has not got the keyboard yet; nullptr when the keys reach
  // it (or no modal window is shown).
  static QWindow* Waiting() {
    QWindow* modal = QGuiApplication::modalWindow();
    if (!modal || !modal->isVisible()) return nullptr;
    QWindow* focus = QGuiApplication::focusWindow();
    if (!focus) return modal;
    if (focus->type() == Qt::Popup || focus->type() == Qt::ToolTip) return nullptr;
    for (QWindow* w = focus; w; w = w->transientParent())
      if (w == modal) return nullptr;
    return modal;
  }

  // Keys held for a modal window that closed without the keyboard are for no window now.
  void ForgetClosed() {
    if (!FHeld.empty() && (!FFor || !FFor->isVisible())) {
      FHeld.clear();
      FRequeued = 0;
    }
  }

  // The window that has the keyboard when it takes no input (the program waits), also when a
  // menu of its that is open has the keyboard.
  static QWindow* BlockedFocus() { return QtBlockedKeyWindow(); }

  // The keys held go to the window that has the keyboard now, through the X server, so that
  // they come in order before any key typed afterwards.
  void Send() {
    if (FHeld.empty()) return;
    QWindow* target = QGuiApplication::focusWindow();
    for (xcb_key_press_event_t key : FHeld) {
      // With no window of ours that has the keyboard a key goes to its own window, as it came.
      const xcb_window_t window = target ? static_cast<xcb_window_t>(target->winId()) : key.event;
      key.event = window;
      key.child = XCB_NONE;
      key.pad0 = Mark;
      xcb_send_event(FConnection, false, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&key));
      ++FUnderWay;
    }
    FHeld.clear();
    FRequeued = 0;
    xcb_flush(FConnection);
  }

  xcb_connection_t* FConnection;
  std::deque<xcb_key_press_event_t> FHeld;
  QPointer<QWindow> FFor;  // the window the keys held wait for: a modal one, or one blocked from input
  int FUnderWay = 0;       // keys handed on that have not come back yet
  std::size_t FRequeued = 0;  // keys held again on their way back, at the front of FHeld
};

TModalKeyRelay* Relay = nullptr;

}  // namespace

void HandOnHeldKeys() {
  if (Relay) Relay->HandOn();
}

void InstallQtModalKeys() {
  if (Relay || QGuiApplication::platformName() != "xcb") return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  Relay = new TModalKeyRelay(x11->connection());
  qGuiApp->installNativeEventFilter(Relay);
}
