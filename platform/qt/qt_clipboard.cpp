// Qt backend: clipboard, drag and drop and the shell.
#include <QByteArray>
#include <QClipboard>
#include <QDesktopServices>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <map>

#include "platform/qt/qt_backend_parts.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_window_peer.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/application.h"
#include "platform/ui/shell.h"

namespace {

// CF_TEXT is written as plain text through setText and read back through text().
const char* const kTextMime = "text/plain";
const char* const kRtfMime = "text/rtf";
// Accepted only when reading rich text, as a fallback to text/rtf.
const char* const kRtfMimeOther = "application/rtf";
const char* const kUriListMime = "text/uri-list";
// Registered format names other than rich text become this prefix followed by PrivateMimeName of
// the name.
const char* const kPrivatePrefix = "application/x-qn-";

// "Grid Column" -> "grid-column".
std::string PrivateMimeName(const std::string& formatName) {
  // Spaces, slashes, semicolons and quotes become hyphens so the name can serve as a MIME subtype;
  // all other characters stay, lower-cased.
  std::string out = LowerCase(formatName);
  for (char& c : out)
    if (c == ' ' || c == '/' || c == ';' || c == '"') c = '-';
  return out;
}

// Returns an empty string for a format with no registered name, and every caller skips such
// formats.
QString MimeOfFormat(UINT format) {
  if (format == CF_TEXT) return kTextMime;
  if (format == CF_HDROP) return kUriListMime;
  std::string name = GetClipboardFormatName(format);
  if (name.empty()) return {};
  // The name is compared case-insensitively, so any spelling of "Rich Text Format" maps to
  // text/rtf.
  if (SameText(name, "Rich Text Format")) return kRtfMime;
  return QString::fromStdString(kPrivatePrefix + PrivateMimeName(name));
}

}  // namespace

// The returned QMimeData is newly allocated; setMimeData and QDrag::setMimeData take it over.
QMimeData* MimeDataFromFormats(const TClipboardFormats& formats) {
  auto* mime = new QMimeData;
  for (const auto& [format, bytes] : formats) {
    if (format == CF_TEXT) {
      // Text bytes are UTF-8 ended by a NUL. Only the part before the first NUL is used, or all
      // bytes when there is none.
      std::size_t nul = bytes.find('\0');
      mime->setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(nul == std::string::npos ? bytes.size() : nul)));
    } else if (format == CF_HDROP) {
      QList<QUrl> urls;
      // Each file name decoded from the CF_HDROP bytes becomes a local-file URL.
      for (const std::string& f : DropFilesFromBytes(bytes)) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f)));
      mime->setUrls(urls);
    } else {
      QString type = MimeOfFormat(format);
      // Formats with no MIME type are silently left out of the data.
      if (!type.isEmpty()) mime->setData(type, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
  }
  return mime;
}

namespace {

// A null mime offers no format.
bool MimeHas(const QMimeData* mime, UINT format) {
  if (!mime) return false;
  if (format == CF_TEXT) return mime->hasText();
  if (format == CF_HDROP) {
    // Files count as offered only when at least one URL is a local file; remote URLs are ignored.
    for (const QUrl& u : mime->urls())
      if (u.isLocalFile()) return true;
    return false;
  }
  QString type = MimeOfFormat(format);
  if (type.isEmpty()) return false;
  // Rich text is found under either text/rtf or application/rtf.
  if (type == kRtfMime) return mime->hasFormat(kRtfMime) || mime->hasFormat(kRtfMimeOther);
  return mime->hasFormat(type);
}

bool MimeGet(const QMimeData* mime, UINT format, std::string& out) {
  if (!MimeHas(mime, format)) return false;
  if (format == CF_TEXT) {
    out = mime->text().toStdString();
    // A NUL is appended so the bytes match the NUL-ended text that MimeDataFromFormats expects.
    out.push_back('\0');
    return true;
  }
  if (format == CF_HDROP) {
    std::vector<std::string> files;
    for (const QUrl& u : mime->urls())
      if (u.isLocalFile()) files.push_back(u.toLocalFile().toStdString());
    out = DropFilesBytes(files);
    return true;
  }
  QString type = MimeOfFormat(format);
  QByteArray data = mime->data(type);
  // When text/rtf holds nothing, the application/rtf data is used instead.
  if (data.isEmpty() && type == kRtfMime) data = mime->data(kRtfMimeOther);
  out.assign(data.constData(), static_cast<std::size_t>(data.size()));
  return true;
}

// The formats a mime data offers: text, files, rich text and the private names registered here.
std::vector<UINT> MimeFormats(const QMimeData* mime) {
  std::vector<UINT> out;
  if (!mime) return out;
  if (MimeHas(mime, CF_TEXT)) out.push_back(CF_TEXT);
  if (MimeHas(mime, CF_HDROP)) out.push_back(CF_HDROP);
  // Registered format numbers are scanned upward from kFirstRegisteredFormat until the first
  // number with no name, so a gap in the numbering ends the scan.
  for (UINT f = kFirstRegisteredFormat; !GetClipboardFormatName(f).empty(); ++f)
    if (MimeHas(mime, f)) out.push_back(f);
  return out;
}

}  // namespace

// Holds one entry per offered format whose bytes could be read.
TClipboardFormats FormatsFromMimeData(const QMimeData* mime) {
  TClipboardFormats out;
  for (UINT f : MimeFormats(mime)) {
    std::string bytes;
    if (MimeGet(mime, f, bytes)) out[f] = std::move(bytes);
  }
  return out;
}

namespace {

class TQtClipboard : public TClipboardBackend {
public:
  // Succeeds only when the application object is a QGuiApplication and it has a clipboard.
  bool Open() override { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::clipboard(); }
  void SetContent(const TClipboardFormats& formats) override {
    // setMimeData replaces the whole clipboard content with the given formats.
    if (QClipboard* c = QGuiApplication::clipboard()) c->setMimeData(MimeDataFromFormats(formats));
  }
  bool HasFormat(UINT format) override { return MimeHas(Mime(), format); }
  bool GetFormat(UINT format, std::string& data) override { return MimeGet(Mime(), format, data); }
  std::vector<UINT> Formats() override { return MimeFormats(Mime()); }

private:
  // The clipboard is asked on every call, so each read sees its current content.
  static const QMimeData* Mime() {
    QClipboard* c = QGuiApplication::clipboard();
    return c ? c->mimeData() : nullptr;
  }
};

// ---- Drag and drop ----------------------------------------------------------------------------

Qt::DropActions ActionsOf(DWORD effects) {
  Qt::DropActions a;
  if (effects & DROPEFFECT_COPY) a |= Qt::CopyAction;
  if (effects & DROPEFFECT_MOVE) a |= Qt::MoveAction;
  if (effects & DROPEFFECT_LINK) a |= Qt::LinkAction;
  return a;
}

DWORD EffectsOf(Qt::DropActions a) {
  DWORD e = DROPEFFECT_NONE;
  if (a & Qt::CopyAction) e |= DROPEFFECT_COPY;
  if (a & Qt::MoveAction) e |= DROPEFFECT_MOVE;
  if (a & Qt::LinkAction) e |= DROPEFFECT_LINK;
  return e;
}

// Picks a single action, preferring move over copy over link. For example, COPY|MOVE gives
// MoveAction.
Qt::DropAction ActionOf(DWORD effect) {
  if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
  if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
  if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

// Alt is not mapped to a key flag.
DWORD KeysOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  DWORD k = 0;
  if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
  if (mods & Qt::ControlModifier) k |= MK_CONTROL;
  if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
  if (buttons & Qt::RightButton) k |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
  return k;
}

// Turns the drag events of widgets with a registered target into IDropTarget calls.
class TDropFilter : public QObject {
public:
  // Entries are keyed by widget and removed when the widget is destroyed or its target is revoked.
  std::map<QObject*, TWinControl*> Controls;
  std::unique_ptr<TFormatDataObject> Entered;  // the data of the drag over a target now

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto t = event->type();
    // Events other than the four drag events pass through untouched.
    if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::DragLeave && t != QEvent::Drop)
      return false;
    auto it = Controls.find(watched);
    if (it == Controls.end()) return false;
    TWinControl* control = it->second;
    IDropTarget* target = DropTargetOf(control);
    // Without a drop target the event stays with the widget.
    if (!target) return false;
    auto* widget = static_cast<QWidget*>(watched);
    try {
      if (t == QEvent::DragLeave) {
        target->DragLeave();
        Entered.reset();
        return true;
      }
      auto* e = static_cast<QDropEvent*>(event);
      DWORD keys = KeysOf(e->modifiers(), e->buttons());
      QPoint global = widget->mapToGlobal(e->position().toPoint());
      TPoint screen{global.x(), global.y()};
      DWORD effect = EffectsOf(e->possibleActions());
      if (t == QEvent::DragEnter) {
        Entered = std::make_unique<TFormatDataObject>(FormatsFromMimeData(e->mimeData()));
        // DragOver gets no data, so the object made at DragEnter stays alive in Entered until
        // DragLeave or Drop.
        target->DragEnter(Entered.get(), keys, screen, &effect);
      } else if (t == QEvent::DragMove) {
        target->DragOver(keys, screen, &effect);
      } else {
        // The drop builds its data again from the event rather than reusing Entered.
        TFormatDataObject data(FormatsFromMimeData(e->mimeData()));
        target->Drop(&data, keys, screen, &effect);
        Entered.reset();
      }
      // The effect the target chose is intersected with what the source allows. For example, the
      // target picks MOVE while the source allows only copy: this gives IgnoreAction, and the
      // event is ignored.
      Qt::DropAction action = ActionOf(effect & EffectsOf(e->possibleActions()));
      if (action == Qt::IgnoreAction) {
        e->ignore();
      } else {
        e->setDropAction(action);
        e->accept();
      }
    } catch (...) {
      // An exception from the target goes to the application's handler, and the event still counts
      // as handled.
      GetApplication().HandleException(control);
    }
    // Returning true keeps the widget's own drag handling from seeing the event.
    return true;
  }
};

// One filter is made lazily. The QPointer turns null if the filter is deleted, and the next call
// then makes a new one.
TDropFilter* Filter() {
  static QPointer<TDropFilter> filter;
  if (!filter) filter = new TDropFilter;
  return filter;
}

class TQtDragLoop : public TDragDropBackend {
public:
  HRESULT DoDragDrop(IDataObject& data, IDropSource&, DWORD allowed, DWORD& effect) override {
    // Qt runs the drag loop itself: the source's QueryContinueDrag and GiveFeedback are not
    // called; Escape ends with no action.
    auto* drag = new QDrag(Filter());
    drag->setMimeData(MimeDataFromFormats(DataObjectFormats(data)));
    // Qt's default action is move when move is allowed, and copy otherwise.
    Qt::DropAction defaultAction = (allowed & DROPEFFECT_MOVE) ? Qt::MoveAction : Qt::CopyAction;
    Qt::DropAction done = drag->exec(ActionsOf(allowed), defaultAction);
    effect = EffectsOf(done);
    // A drag Qt ends with IgnoreAction reports cancel with effect DROPEFFECT_NONE.
    return done == Qt::IgnoreAction ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP;
  }
};

}  // namespace

namespace {

std::map<TWinControl*, QPointer<QWidget>>& NativeWidgets() {
  // Entries hold QPointers, which turn null when the widget is destroyed; DropWidgetOf then falls
  // back to the peer.
  static std::map<TWinControl*, QPointer<QWidget>> widgets;
  return widgets;
}

}  // namespace

void SetNativeWidget(TWinControl& control, QWidget* widget) {
  // A null widget removes the control's entry.
  if (widget) NativeWidgets()[&control] = widget;
  else NativeWidgets().erase(&control);
}

QWidget* DropWidgetOf(TWinControl& control) {
  // A control without a window gets no widget here; nothing is created.
  if (!control.HandleAllocated()) return nullptr;
  auto it = NativeWidgets().find(&control);
  // A registered native widget is preferred over the peer's own widget.
  if (it != NativeWidgets().end() && it->second) return it->second.data();
  if (TQtWindowPeer* peer = QtPeer(control)) return peer->Widget();
  return nullptr;
}

void AttachQtDropTarget(TWinControl& control, bool attach) {
  // A target needs the window; a revoke never makes one.
  if (attach) control.HandleNeeded();
  QWidget* w = DropWidgetOf(control);
  if (!w) return;
  TDropFilter* f = Filter();
  if (attach) {
    // A second attach keeps the first control mapping and does not install the filter again.
    if (!f->Controls.count(w)) {
      f->Controls[w] = &control;
      w->installEventFilter(f);
      // Removes the entry when the widget is destroyed, so the map never keeps a freed widget as a
      // key.
      QObject::connect(w, &QObject::destroyed, f, [f, w] { f->Controls.erase(w); });
    }
    w->setAcceptDrops(true);
  } else {
    f->Controls.erase(w);
    w->removeEventFilter(f);
    w->setAcceptDrops(false);
  }
}

namespace {
// Whether the desktop has a program to open the link or document with, as the toolkit looks for
// one: the desktop's opener, for a web address a browser the environment names, a desktop's own
// opener, or a browser it knows.  Without one the toolkit would only complain on standard error;
// the caller tells the person instead.
bool DesktopCanOpen(const QUrl& url) {
  // A program counts as found when QStandardPaths can locate it as an executable.
  const auto found = [](const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); };
  if (found(QStringLiteral("xdg-open"))) return true;
  if (!url.isLocalFile() && url.scheme() != QLatin1String("mailto")) {
    // DEFAULT_BROWSER is preferred over BROWSER; both are consulted only for addresses that are
    // neither local files nor mailto.
    QByteArray named = qgetenv("DEFAULT_BROWSER");
    if (named.isEmpty()) named = qgetenv("BROWSER");
    if (!named.isEmpty() && found(QString::fromLocal8Bit(named))) return true;
  }
  // The fixed programs are checked in order, and the first one found is enough.
  for (const char* program : {"kde-open5", "kfmclient", "gnome-open", "google-chrome", "firefox", "mozilla", "opera"})
    if (found(QLatin1String(program))) return true;
  return false;
}
}  // namespace

void InstallQtClipboard() {
  SetClipboardBackend(std::make_unique<TQtClipboard>());
  SetDragDropBackend(std::make_unique<TQtDragLoop>());
  SetDropTargetHook([](TWinControl& control, bool attach) { AttachQtDropTarget(control, attach); });
  SetShellHandler([](const TShellRequest& r) -> std::intptr_t {
    // The verb is compared case-insensitively, and only an empty verb or "open" is handled.
    std::string verb = LowerCase(r.Verb);
    if (!verb.empty() && verb != "open") return SE_ERR_NOASSOC;
    QString target = QString::fromStdString(r.File);
    QUrl url(target);
    // A plain file name (or a relative one in the given folder) opens as a local file.
    if (url.scheme().size() <= 1) {
      QFileInfo info(target);
      // A relative name is resolved against the request's directory when one is given.
      if (info.isRelative() && !r.Directory.empty()) info = QFileInfo(QDir(QString::fromStdString(r.Directory)), target);
      if (!info.exists()) return SE_ERR_FNF;
      url = QUrl::fromLocalFile(info.absoluteFilePath());
    }
    if (!DesktopCanOpen(url)) return SE_ERR_NOASSOC;
    // Returns 42 when Qt opens the URL, and SE_ERR_NOASSOC when it fails.
    return QDesktopServices::openUrl(url) ? std::intptr_t(42) : std::intptr_t(SE_ERR_NOASSOC);
  });
}
