#include "platform/qt/qt_input.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "platform/qt/qt_backend_parts.h"
#include "platform/ui/controls.h"

void UpdateModifiers(Qt::KeyboardModifiers m) {
  TShiftState s;
  if (m & Qt::ShiftModifier) s << ssShift;
  if (m & Qt::ControlModifier) s << ssCtrl;
  if (m & Qt::AltModifier) s << ssAlt;
  SetKeyboardShiftState(s);
}

UINT MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers m) {
  UINT k = 0;
  if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
  if (buttons & Qt::RightButton) k |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
  if (m & Qt::ShiftModifier) k |= MK_SHIFT;
  if (m & Qt::ControlModifier) k |= MK_CONTROL;
  return k;
}

// ---- Windows that take no input -------------------------------------------------------------

namespace {

// The window a pop-up (a menu, a list dropped down, and the menus opened from them) belongs to:
// a pop-up takes input as its window does.
const QWindow* OwnerOf(const QWindow* W) {
  if (!W || W->type() != Qt::Popup) return W;
  for (QWidget* Popup : QApplication::topLevelWidgets()) {
    if (Popup->windowHandle() != W) continue;
    QWidget* Owner = Popup;
    while (Owner && Owner->windowType() == Qt::Popup) Owner = Owner->parentWidget() ? Owner->parentWidget()->window() : nullptr;
    return Owner ? Owner->windowHandle() : W;
  }
  return W;
}

class TInputGate : public QObject {
public:
  void Block(QWidget* Window, bool On) {
    std::erase_if(FBlocked, [Window](const TBlocked& b) { return !b.Window || b.Window == Window; });
    if (On) FBlocked.push_back({Window, QGuiApplication::mouseButtons()});
    if (FBlocked.empty() == FInstalled) {
      FInstalled = !FBlocked.empty();
      if (FInstalled) qApp->installEventFilter(this);
      else qApp->removeEventFilter(this);
    }
  }
  bool Blocked(const QWindow* W) const { return Find(W) != nullptr; }

protected:
  bool eventFilter(QObject* Target, QEvent* E) override {
    switch (E->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::TabletPress:
      case QEvent::TouchBegin:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::Drop:
        break;
      case QEvent::ShortcutOverride: {
        // A short cut of the blocked window's menus is not run: the key counts as the focused
        // control's own, and the key itself is taken away.
        auto* W = Target->isWidgetType() ? static_cast<QWidget*>(Target)->window() : nullptr;
        if (!W || !Find(W->windowHandle())) return false;
        E->accept();
        return true;
      }
      default:
        return false;
    }
    // The events are taken at the window, before it hands them to a widget.
    auto* Window = qobject_cast<QWindow*>(Target);
    TBlocked* b = Window ? Find(Window) : nullptr;
    if (!b) return false;
    if (E->type() == QEvent::MouseButtonRelease) {
      const Qt::MouseButton Button = static_cast<QMouseEvent*>(E)->button();
      if (b->Down & Button) {
        b->Down &= ~Button;
        return false;
      }
    }
    if (E->type() == QEvent::DragEnter) static_cast<QDragEnterEvent*>(E)->ignore();
    return true;
  }

private:
  struct TBlocked {
    QPointer<QWidget> Window;
    Qt::MouseButtons Down;  // the buttons down when the block began: their release goes through
  };
  TBlocked* Find(const QWindow* W) const {
    W = OwnerOf(W);
    if (!W) return nullptr;
    for (const TBlocked& b : FBlocked)
      if (b.Window && b.Window->windowHandle() == W) return const_cast<TBlocked*>(&b);
    return nullptr;
  }
  std::vector<TBlocked> FBlocked;
  bool FInstalled = false;
};

TInputGate& Gate() {
  static TInputGate* G = new TInputGate;  // lives as long as the program
  return *G;
}

}  // namespace

void BlockQtWindowInput(QWidget* Window, bool Block) {
  if (!Window || !qApp) return;
  Gate().Block(Window, Block);
  if (!Block) HandOnHeldKeys();
}

bool QtWindowInputBlocked(const QWindow* Window) { return qApp && Gate().Blocked(Window); }

QWindow* QtBlockedKeyWindow() {
  if (!qApp) return nullptr;
  // A pop-up that is open has the keyboard (it grabbed it), whichever window has the focus.
  QWidget* Popup = QApplication::activePopupWidget();
  QWindow* Keys = Popup ? Popup->windowHandle() : QGuiApplication::focusWindow();
  if (!Keys || !Gate().Blocked(Keys)) return nullptr;
  return const_cast<QWindow*>(OwnerOf(Keys));
}
