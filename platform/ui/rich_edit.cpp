/*
 * Implements a rich text edit control on top of a document object (FDocument), with an optional
 * native peer window that shows it. TCustomRichEdit owns the selection, a pending insert format,
 * the default format and a maximum length. TRichEditStrings presents the document's paragraphs as
 * lines, and TTextAttributes and TParaAttributes read and write character and paragraph formats at
 * the selection or the defaults. Every text change goes through ReplaceRange, which trims to the
 * maximum length and holds FChanging up so the document's own change callback stays quiet; it then
 * calls DocumentChanged once to clamp the selection and fire Change. WndProc serves the edit
 * messages, and keys from a backend without a native editor reach KeyPress and KeyDown.
 */
#include "platform/ui/rich_edit.h"

#include <algorithm>

#include "platform/rtl/streams.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/ole_drag.h"
#include "platform/ui/rtf_charset.h"
#include "platform/ui/rtf_reader.h"
#include "platform/ui/rtf_writer.h"

namespace {

// Size of each buffer handed to the EDITSTREAM callback, in both StreamIn and StreamOut.
constexpr std::size_t kStreamChunk = 4096;
// 256 << 20 bytes (256 MiB); LoadFromStream and StreamIn refuse input larger than this.
constexpr std::size_t kMaxStreamBytes = std::size_t(256) << 20;

// Text from outside: valid UTF-8 stays, a byte that is not is taken as Windows-1252.
std::string CleanText(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[at]);
    if (b < 0x80) {
      // NUL bytes are dropped; every other ASCII byte passes through unchanged.
      if (b != 0) out.push_back(static_cast<char>(b));
      ++at;
      continue;
    }
    std::size_t next = at;
    char32_t cp = NextCodePoint(bytes, next);
    // A U+FFFD from NextCodePoint counts as a decode failure unless the bytes really are its
    // three-byte encoding EF BF BD. On failure only the lead byte is mapped through Windows-1252
    // and decoding resumes at the next byte, so "caf" followed by a lone 0xE9 becomes "café".
    if (cp == 0xFFFD && !(next - at == 3 && bytes.compare(at, 3, "\xEF\xBF\xBD") == 0)) {
      AppendUtf8(out, Windows1252ToUnicode(b));
      ++at;
    } else {
      out.append(bytes, at, next - at);
      at = next;
    }
  }
  return out;
}

// Keeps the paragraph format of the paragraph text goes into.
TRichContent PlainContent(const std::string& text, const TRichCharFormat& f, const TRichParaFormat& para) {
  return ContentFromText(CleanText(text), f, para);
}

// The point size is clamped to 1..1638 and stored doubled as half-points, so 12 pt gives 24 and
// 2000 gives 3276.
TRichCharFormat CharFormatOfFont(const TFont& font) {
  TRichCharFormat f;
  f.Name = font.Name();
  f.HalfPoints = std::clamp(font.Size(), 1, 1638) * 2;
  f.Color = font.Color();
  f.Style = font.Style();
  f.Charset = font.Charset();
  f.Pitch = font.Pitch();
  return f;
}

// Starting set for ConsistentAttributes; attributes are removed from it as runs differ.
TConsistentAttributes AllConsistent() {
  return {caBold, caColor, caFace, caItalic, caSize, caStrikeOut, caUnderline, caProtected};
}

}  // namespace

// ---- Lines ---------------------------------------------------------------------------------

class TRichEditStrings : public TStrings {
public:
  // Line i is paragraph i of the owner's document, and every edit goes back through the owner's
  // ReplaceRange. FEdit is a reference, so the owning control must outlive this object.
  explicit TRichEditStrings(TCustomRichEdit& edit) : FEdit(edit) {}

  std::string Get(int index) const override {
    if (index < 0 || index >= GetCount()) throw EListError::OutOfBounds(index);
    return Doc().ParagraphText(index);
  }
  // Example: "a\rb\r" has the paragraphs "a", "b" and "", which gives 2 lines.
  int GetCount() const override {
    int n = Doc().ParagraphCount();
    if (n > 0 && Doc().ParagraphText(n - 1).empty()) --n;  // a last empty paragraph is no line
    return n;
  }
  void Put(int index, const std::string& s) override {
    if (index < 0 || index >= GetCount()) throw EListError::OutOfBounds(index);
    int start = Doc().ParagraphStart(index);
    // Lengths and starts are counted in code points, not bytes. Only the paragraph's characters
    // are replaced; the break after it stays.
    int length = CodePointCount(Doc().ParagraphText(index));
    FEdit.ReplaceRange(start, length, LineContent(s, start));
  }
  void Insert(int index, const std::string& s) override {
    int count = GetCount();
    if (index < 0 || index > count) throw EListError::OutOfBounds(index);
    int paragraphs = Doc().ParagraphCount();
    // Three cases: an empty document takes the text alone; otherwise the line plus a break goes
    // before paragraph index, which also covers appending in front of a trailing empty paragraph.
    // Failing both, a break plus the line is appended, so Insert(2, "c") on "a\rb" gives
    // "a\rb\rc".
    if (Doc().Length() == 0) {
      FEdit.ReplaceRange(0, 0, LineContent(s, 0));
    } else if (index < count || count < paragraphs) {
      int start = Doc().ParagraphStart(index);
      FEdit.ReplaceRange(start, 0, LineContent(s + "\r", start));
    } else {
      int end = Doc().Length();
      FEdit.ReplaceRange(end, 0, LineContent("\r" + s, end));
    }
  }
  void Delete(int index) override {
    if (index < 0 || index >= GetCount()) throw EListError::OutOfBounds(index);
    int start = Doc().ParagraphStart(index);
    int length = CodePointCount(Doc().ParagraphText(index));
    // A paragraph with a successor loses its text plus the following break. The last one loses the
    // break before it. A lone paragraph loses only its text.
    if (index + 1 < Doc().ParagraphCount()) FEdit.ReplaceRange(start, length + 1, TRichContent{});
    else if (start > 0) FEdit.ReplaceRange(start - 1, length + 1, TRichContent{});
    else FEdit.ReplaceRange(0, length, TRichContent{});
  }
  void Clear() override { FEdit.Clear(); }
  void SetText(const std::string& value) override { FEdit.SetText(value); }

  void LoadFromStream(TStream& stream) override {
    std::string bytes;
    // Reads from the current position to the end; input over kMaxStreamBytes throws before
    // anything is read or changed.
    std::int64_t left = stream.Size() - stream.Position();
    if (left > static_cast<std::int64_t>(kMaxStreamBytes)) throw EReadError();
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(left, 0)));
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<long>(bytes.size()));
    // RTF is used only when the control is not plain-text and the bytes look like RTF. Anything
    // else goes through SetText and so through CleanText.
    if (!FEdit.PlainText() && IsRtfText(bytes)) FEdit.SetRichText(bytes);
    else FEdit.SetText(bytes);
  }
  void SaveToStream(TStream& stream) const override {
    // Plain text is written with "\r\n" between paragraphs.
    std::string bytes = FEdit.PlainText() ? FEdit.Text() : FEdit.RichText();
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<long>(bytes.size()));
  }

private:
  const TRichTextDocument& Doc() const { return FEdit.Document(); }
  TRichContent LineContent(const std::string& s, int at) const {
    // An empty extract at position at yields the paragraph there, so a new line takes that
    // paragraph's format. Its characters take the control default FDefault, not the pending insert
    // format.
    TRichContent here = Doc().Extract(at, 0);
    return PlainContent(s, FEdit.FDefault, here.Paragraphs.front().Format);
  }

  TCustomRichEdit& FEdit;
};

// ---- Attributes ------------------------------------------------------------------------------

TRichCharFormat TTextAttributes::Get() const {
  // The default set reads FDefault, and a bare caret reads the format the next typed text would
  // get. A selection reads its first run; if it holds no runs, for example only a paragraph break,
  // it reads the first paragraph's end format.
  if (FType == atDefaultText) return FEdit.FDefault;
  if (FEdit.FSelLength == 0) return FEdit.FormatForInsert();
  TRichContent c = FEdit.Document().Extract(FEdit.FSelStart, FEdit.FSelLength);
  for (const TRichParagraph& p : c.Paragraphs)
    if (!p.Runs.empty()) return p.Runs.front().Format;
  return c.Paragraphs.front().EndFormat;
}

void TTextAttributes::Set(const TRichCharFormat& f, TCharFormatParts parts) {
  if (FType == atDefaultText) {
    // Only the parts listed in parts are copied into FDefault.
    SetCharFormatParts(FEdit.FDefault, f, parts);
    // A plain-text control has one format: the default.
    if (FEdit.PlainText()) FEdit.FDocument->SetCharFormat(0, FEdit.Document().Length(), f, parts);
    return;
  }
  // With a bare caret the change is stored in FInsertFormat. SetSelection clears it on any caret
  // move, so it applies only to text typed at this spot.
  if (FEdit.FSelLength == 0) {
    TRichCharFormat next = FEdit.FormatForInsert();
    SetCharFormatParts(next, f, parts);
    FEdit.FInsertFormat = next;
    return;
  }
  FEdit.FDocument->SetCharFormat(FEdit.FSelStart, FEdit.FSelLength, f, parts);
}

void TTextAttributes::SetName(const std::string& value) {
  TRichCharFormat f;
  f.Name = value;
  Set(f, {cfpName});
}

void TTextAttributes::SetSize(int value) {
  TRichCharFormat f;
  f.HalfPoints = std::clamp(value, 1, 1638) * 2;
  Set(f, {cfpSize});
}

// Half-points times 96/144 is points times 96/72, a pixel height at 96 DPI, negated: 24
// half-points (12 pt) gives -16.
int TTextAttributes::Height() const { return -MulDiv(Get().HalfPoints, 96, 144); }
void TTextAttributes::SetHeight(int value) {
  TRichCharFormat f;
  // The inverse of Height: 16 or -16 gives 24 half-points, clamped to the same 1..1638 pt range as
  // SetSize.
  f.HalfPoints = std::clamp(MulDiv(std::abs(value), 144, 96), 2, 3276);
  Set(f, {cfpSize});
}

void TTextAttributes::SetColor(TColor value) {
  TRichCharFormat f;
  // clDefault is stored as clWindowText, which EM_GETCHARFORMAT reports as CFE_AUTOCOLOR.
  f.Color = value == clDefault ? clWindowText : value;
  Set(f, {cfpColor});
}

void TTextAttributes::SetStyle(TFontStyles value) {
  TRichCharFormat f;
  f.Style = value;
  // All four style parts are written, so any style missing from value is switched off.
  Set(f, {cfpBold, cfpItalic, cfpUnderline, cfpStrikeOut});
}

void TTextAttributes::SetCharset(int value) {
  TRichCharFormat f;
  f.Charset = value;
  Set(f, {cfpCharset});
}

void TTextAttributes::SetPitch(TFontPitch value) {
  TRichCharFormat f;
  f.Pitch = value;
  Set(f, {cfpPitch});
}

TConsistentAttributes TTextAttributes::ConsistentAttributes() const {
  TConsistentAttributes out = AllConsistent();
  // Default attributes and a bare caret have a single format, so all attributes count as
  // consistent.
  if (FType == atDefaultText || FEdit.FSelLength == 0) return out;
  TRichContent c = FEdit.Document().Extract(FEdit.FSelStart, FEdit.FSelLength);
  const TRichCharFormat* first = nullptr;
  // Each run is compared with the first run only. Name, size, colour and the four styles are
  // checked; charset, pitch and caProtected are never removed.
  for (const TRichParagraph& p : c.Paragraphs)
    for (const TRichRun& r : p.Runs) {
      if (!first) {
        first = &r.Format;
        continue;
      }
      const TRichCharFormat& f = r.Format;
      if (f.Name != first->Name) out.Exclude(caFace);
      if (f.HalfPoints != first->HalfPoints) out.Exclude(caSize);
      if (f.Color != first->Color) out.Exclude(caColor);
      const std::pair<TFontStyle, TConsistentAttribute> styles[] = {
          {fsBold, caBold}, {fsItalic, caItalic}, {fsUnderline, caUnderline}, {fsStrikeOut, caStrikeOut}};
      for (auto [s, a] : styles)
        if (f.Style.Contains(s) != first->Style.Contains(s)) out.Exclude(a);
    }
  return out;
}

void TTextAttributes::Assign(const TFont& font) { Set(CharFormatOfFont(font), AllCharFormatParts()); }

void TTextAttributes::Assign(const TPersistent* Source) {
  if (auto* other = dynamic_cast<const TTextAttributes*>(Source)) {
    Set(other->Get(), AllCharFormatParts());
    return;
  }
  TPersistent::Assign(Source);
}

void TTextAttributes::AssignTo(TFont& font) const {
  TRichCharFormat f = Get();
  font.SetName(f.Name);
  // Half-points are halved with truncation, so 21 half-points gives a 10 pt font.
  font.SetSize(f.HalfPoints / 2);
  font.SetColor(f.Color);
  font.SetStyle(f.Style);
  font.SetCharset(f.Charset);
  font.SetPitch(f.Pitch);
}

TRichParaFormat TParaAttributes::Get() const {
  // The paragraph that holds the selection start.
  return FEdit.Document().Extract(FEdit.FSelStart, 0).Paragraphs.front().Format;
}

void TParaAttributes::Set(const TRichParaFormat& f, TParaFormatParts parts) {
  FEdit.FDocument->SetParaFormat(FEdit.FSelStart, FEdit.FSelLength, f, parts);
}

TAlignment TParaAttributes::Alignment() const {
  switch (Get().Alignment) {
    case raRight: return taRightJustify;
    case raCenter: return taCenter;
    // Any alignment other than right or centre reads as left.
    default: return taLeftJustify;
  }
}

void TParaAttributes::SetAlignment(TAlignment value) {
  TRichParaFormat f;
  f.Alignment = value == taRightJustify ? raRight : value == taCenter ? raCenter : raLeft;
  Set(f, {pfpAlignment});
}

void TParaAttributes::SetNumbering(TNumberingStyle value) {
  TRichParaFormat f;
  // Only nsBullet turns the bullet on; every other numbering style clears it.
  f.Bullet = value == nsBullet;
  Set(f, {pfpBullet});
}

void TParaAttributes::SetFirstIndent(int value) {
  TRichParaFormat f;
  // The value is clamped and scaled by 20, so 36 gives 720. A negative first indent is allowed,
  // unlike the left and right indents.
  f.FirstIndent = std::clamp(value, -1584, 1584) * 20;
  Set(f, {pfpFirstIndent});
}

void TParaAttributes::SetLeftIndent(int value) {
  TRichParaFormat f;
  f.LeftIndent = std::clamp(value, 0, 1584) * 20;
  Set(f, {pfpLeftIndent});
}

void TParaAttributes::SetRightIndent(int value) {
  TRichParaFormat f;
  f.RightIndent = std::clamp(value, 0, 1584) * 20;
  Set(f, {pfpRightIndent});
}

void TParaAttributes::Assign(const TPersistent* Source) {
  if (auto* other = dynamic_cast<const TParaAttributes*>(Source)) {
    // Every paragraph part is copied from the other object's selection paragraph.
    Set(other->Get(), {pfpAlignment, pfpBullet, pfpFirstIndent, pfpLeftIndent, pfpRightIndent});
    return;
  }
  TPersistent::Assign(Source);
}

// ---- The control ----------------------------------------------------------------------------

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  FDocument = NewRichTextDocument();
  FLines = std::make_unique<TRichEditStrings>(*this);
  FSelAttributes = std::make_unique<TTextAttributes>(*this, atSelected);
  FDefAttributes = std::make_unique<TTextAttributes>(*this, atDefaultText);
  FParagraph = std::make_unique<TParaAttributes>(*this);
  // FDefault must be set from the font before the first empty paragraph is built with it. OnChange
  // is hooked last, so setting up fires no Change.
  FontChanged();
  FDocument->Replace(0, 0, ContentFromText("", FDefault));
  FDocument->OnChange = [this] { DocumentChanged(); };
}

TCustomRichEdit::~TCustomRichEdit() {
  // Unhooked first, so the document cannot call back into a control that is being destroyed.
  FDocument->OnChange = nullptr;
  // The peer shows the document: it goes first.
  DestroyHandle();
}

void TCustomRichEdit::FontChanged() {
  TWinControl::FontChanged();
  // FDefault is rebuilt in full from the font. Text that already exists keeps its formats.
  FDefault = CharFormatOfFont(Font());
}

TStrings& TCustomRichEdit::Lines() { return *FLines; }

// GetTextLen counts each paragraph break as one character, while this string uses two, so "a" and
// "b" in two paragraphs is 4 bytes but length 3.
std::string TCustomRichEdit::Text() const { return ContentText(FDocument->Content(), "\r\n"); }

int TCustomRichEdit::GetTextLen() const { return FDocument->Length(); }

void TCustomRichEdit::SetText(const std::string& value) {
  // The first paragraph's format survives a full replacement, the pending insert format is
  // dropped, and the caret goes to the start.
  TRichParaFormat para = FDocument->Extract(0, 0).Paragraphs.front().Format;
  FInsertFormat.reset();
  ReplaceRange(0, FDocument->Length(), PlainContent(value, FDefault, para));
  SetSelection(0, 0);
}

void TCustomRichEdit::SetReadOnly(bool value) {
  FReadOnly = value;
  // With no window yet the value is only stored; CreateWnd replays it.
  if (TRichEditPeer* p = Peer()) p->SetReadOnly(value);
}

void TCustomRichEdit::SetWordWrap(bool value) {
  FWordWrap = value;
  if (TRichEditPeer* p = Peer()) p->SetWordWrap(value);
}

TRichEditPeer* TCustomRichEdit::Peer() {
  // Null when no handle exists or the handle is not a rich edit peer.
  return HandleAllocated() ? dynamic_cast<TRichEditPeer*>(Handle()) : nullptr;
}

void TCustomRichEdit::CreateWnd() {
  TWinControl::CreateWnd();
  // A new peer starts blank, so read-only, word wrap, selection and a non-default background are
  // pushed to it here.
  if (TRichEditPeer* p = Peer()) {
    p->SetReadOnly(FReadOnly);
    p->SetWordWrap(FWordWrap);
    p->SetSelection(FSelStart, FSelLength);
    if (Color() != clWindow) p->SetBackground(Color());
  }
}

void TCustomRichEdit::ColorChanged() {
  TWinControl::ColorChanged();
  if (TRichEditPeer* p = Peer()) p->SetBackground(Color());
}

void TCustomRichEdit::SetSelection(int start, int length, bool tellPeer) {
  int total = FDocument->Length();
  // A negative length selects backwards from start.
  if (length < 0) {
    // Example: start 10 with length -4 becomes start 6 with length 4, and both are then clamped
    // into the document.
    start += length;
    length = -length;
  }
  start = std::clamp(start, 0, total);
  length = std::clamp(length, 0, total - start);
  // The peer is told before the no-change check, so it is corrected even when the stored selection
  // already matches.
  if (tellPeer)
    if (TRichEditPeer* p = Peer()) p->SetSelection(start, length);
  if (start == FSelStart && length == FSelLength) return;
  FSelStart = start;
  FSelLength = length;
  // A real move drops the pending insert format and fires SelectionChange.
  FInsertFormat.reset();
  SelectionChange();
}

// tellPeer is false because the peer already shows this selection; telling it again would echo the
// change back.
void TCustomRichEdit::PeerSelectionChanged(int start, int length) { SetSelection(start, length, false); }

namespace {

// Dispatches a key message with the control's own editing switched off.
TMessage PeerKey(TCustomRichEdit& edit, bool& typing, UINT msg, WPARAM key) {
  // FPeerTyping is true while WndProc runs, so KeyPress and KeyDown leave editing to the peer. It
  // is reset even when the handler throws.
  TMessage m{msg, key, 0, 0};
  typing = true;
  try {
    edit.WndProc(m);
  } catch (...) {
    typing = false;
    throw;
  }
  typing = false;
  return m;
}

}  // namespace

bool TCustomRichEdit::PeerKeyDown(WORD Key) {
  TMessage m = PeerKey(*this, FPeerTyping, WM_KEYDOWN, Key);
  // True means handled: the message got a nonzero Result or its WParam came back 0.
  return m.Result != 0 || m.WParam == 0;
}

bool TCustomRichEdit::PeerKeyUp(WORD Key) {
  TMessage m = PeerKey(*this, FPeerTyping, WM_KEYUP, Key);
  return m.Result != 0 || m.WParam == 0;
}

bool TCustomRichEdit::PeerChar(char32_t& Key) {
  TMessage m = PeerKey(*this, FPeerTyping, WM_CHAR, Key);
  // Key is written back, so a character replaced by a handler reaches the peer.
  Key = static_cast<char32_t>(m.WParam);
  return m.Result != 0 || Key == 0;
}

void TCustomRichEdit::SetSelStart(int value) { SetSelection(value, 0); }
// Keeps the start; a negative value selects backwards from it.
void TCustomRichEdit::SetSelLength(int value) { SetSelection(FSelStart, value); }
void TCustomRichEdit::SelectAll() { SetSelection(0, FDocument->Length()); }

std::string TCustomRichEdit::SelText() const {
  return ContentText(FDocument->Extract(FSelStart, FSelLength), "\r\n");
}

TRichCharFormat TCustomRichEdit::FormatForInsert() const {
  // A stored insert format wins. Otherwise the caret takes the format of the character before it,
  // and at position 0 that of the first character, or the first paragraph's end format when it is
  // empty.
  if (FInsertFormat) return *FInsertFormat;
  int pos = FSelStart;
  TRichContent around = FDocument->Extract(std::max(0, pos - 1), pos > 0 ? 1 : 0);
  if (pos == 0) {
    TRichContent first = FDocument->Extract(0, 1);
    const TRichParagraph& p = first.Paragraphs.front();
    return p.Runs.empty() ? p.EndFormat : p.Runs.front().Format;
  }
  return CharFormatAt(around, 1);
}

void TCustomRichEdit::SetSelText(const std::string& value) {
  TRichParaFormat para = FDocument->Extract(FSelStart, 0).Paragraphs.front().Format;
  // Goes through CleanText. The text takes the paragraph format at the selection start and the
  // format the caret would type with.
  TRichContent content = PlainContent(value, FormatForInsert(), para);
  int start = FSelStart;
  ReplaceRange(start, FSelLength, content);
  // The caret lands after the insertion; SetSelection clamps it into the document.
  SetSelection(start + ContentLength(content), 0);
}

void TCustomRichEdit::ClearSelection() {
  if (FSelLength == 0) return;
  int start = FSelStart;
  ReplaceRange(start, FSelLength, TRichContent{});
  SetSelection(start, 0);
}

void TCustomRichEdit::Clear() { SetText(""); }

void TCustomRichEdit::ReplaceRange(int start, int length, const TRichContent& content) {
  const TRichContent* insert = &content;
  TRichContent cut;
  if (FMaxLength > 0) {
    // room is the length left after the replaced range is removed. Example: limit 10, length 8,
    // replacing 2 leaves room 4, so inserting 6 characters keeps the first 4. A negative room
    // inserts nothing.
    int room = FMaxLength - (FDocument->Length() - length);
    if (ContentLength(content) > room) {
      cut = ExtractContent(content, 0, std::max(room, 0));
      insert = &cut;
    }
  }
  // While FChanging is positive, the document's OnChange reaches DocumentChanged and returns at
  // once. It runs exactly once below, and not at all if Replace throws.
  ++FChanging;
  try {
    FDocument->Replace(start, length, *insert);
  } catch (...) {
    --FChanging;
    throw;
  }
  --FChanging;
  DocumentChanged();
}

void TCustomRichEdit::DocumentChanged() {
  if (FChanging > 0) return;
  int total = FDocument->Length();
  // A selection past the new end collapses to a caret at the clamped start, without telling the
  // peer.
  if (FSelStart > total || FSelStart + FSelLength > total)
    SetSelection(std::min(FSelStart, total), 0, false);
  Change();
}

void TCustomRichEdit::Change() {
  // Set on every change, including ones made by code rather than by typing.
  FModified = true;
  if (OnChange) OnChange(this);
}

void TCustomRichEdit::SelectionChange() {
  if (OnSelectionChange) OnSelectionChange(this);
}

std::string TCustomRichEdit::RichText(bool selectionOnly) const {
  // Selection mode writes only the selected range.
  return WriteRtf(selectionOnly ? FDocument->Extract(FSelStart, FSelLength) : FDocument->Content());
}

void TCustomRichEdit::SetRichText(const std::string& rtf, bool selectionOnly) {
  TRichContent content = ReadRtf(rtf);  // a bad document stops here, before any change
  FInsertFormat.reset();
  if (selectionOnly) {
    int start = FSelStart;
    ReplaceRange(start, FSelLength, content);
    SetSelection(start + ContentLength(content), 0);
  } else {
    ReplaceRange(0, FDocument->Length(), content);
    SetSelection(0, 0);
  }
}

// ---- Clipboard ------------------------------------------------------------------------------

void TCustomRichEdit::CopyToClipboard() {
  // Nothing is copied when nothing is selected. RTF goes on the clipboard only for a rich control,
  // and the clipboard is closed on every path.
  if (FSelLength == 0) return;
  std::string text = SelText();
  std::string rtf = RichText(true);
  TClipboard& c = Clipboard();
  c.Open();
  try {
    c.SetAsText(text);
    if (!FPlainText) c.SetAsHandle(CF_RTF(), GlobalAllocBytes(rtf, true));
  } catch (...) {
    c.Close();
    throw;
  }
  c.Close();
}

void TCustomRichEdit::CutToClipboard() {
  // Copies before clearing, so a failed copy leaves the text in place.
  if (FReadOnly || FSelLength == 0) return;
  CopyToClipboard();
  ClearSelection();
}

void TCustomRichEdit::PasteFromClipboard() {
  if (FReadOnly) return;
  TClipboard& c = Clipboard();
  std::string rtf;
  if (!FPlainText && c.HasFormat(CF_RTF()) && c.GetBuffer(CF_RTF(), rtf)) {
    // Cuts at the first NUL; with none, find returns npos and the min keeps the whole buffer.
    rtf.resize(std::min(rtf.size(), rtf.find('\0')));
    try {
      SetRichText(rtf, true);
      return;
    } catch (const ERtfError&) {
      // Not readable as rich text: the plain text below is pasted instead.
    }
  }
  // Plain text also serves plain-text controls, and clipboards with no RTF.
  if (c.HasFormat(CF_TEXT)) SetSelText(c.AsText());
}

// ---- Formatting for a device ----------------------------------------------------------------

int TCustomRichEdit::FormatRange(const FORMATRANGE* range, bool render) {
  // A null range only clears the document's format cache and returns 0.
  if (!range) {
    FDocument->ClearFormatCache();
    return 0;
  }
  TFormatRange r;
  r.hdc = range->hdc;
  r.hdcTarget = range->hdcTarget;
  r.rc = range->rc;
  r.rcPage = range->rcPage;
  r.cpMin = range->chrg.cpMin;
  r.cpMax = range->chrg.cpMax;
  // Nothing is drawn without a device context, even when render is asked for.
  return FDocument->FormatRange(r, render && range->hdc);
}

// ---- Messages -----------------------------------------------------------------------------------

LRESULT TCustomRichEdit::StreamIn(UINT format, EDITSTREAM& stream) {
  // Chunks are read until the callback fails, returns nothing or passes kMaxStreamBytes. Input
  // over the limit reports E_OUTOFMEMORY and leaves the document unchanged.
  stream.dwError = 0;
  if (!stream.pfnCallback) return 0;
  std::string bytes;
  std::vector<BYTE> buffer(kStreamChunk);
  while (true) {
    LONG got = 0;
    DWORD error = stream.pfnCallback(stream.dwCookie, buffer.data(), static_cast<LONG>(buffer.size()), &got);
    // The reported count is clamped to the buffer, so a wrong count cannot read past it.
    got = std::clamp<LONG>(got, 0, static_cast<LONG>(buffer.size()));
    bytes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(got));
    if (error != 0) {
      // What came before the failure is still read.
      stream.dwError = error;
      break;
    }
    if (got == 0) break;
    if (bytes.size() > kMaxStreamBytes) {
      stream.dwError = static_cast<DWORD>(E_OUTOFMEMORY);
      return 0;
    }
  }
  bool selection = (format & SFF_SELECTION) != 0;
  int before = FDocument->Length();
  try {
    // RTF is parsed only when the format asks for it, the control is rich and the bytes look like
    // RTF; otherwise the bytes load as plain text. Unreadable RTF reports E_FAIL and changes
    // nothing.
    if ((format & SF_RTF) && !FPlainText && IsRtfText(bytes)) {
      SetRichText(bytes, selection);
    } else if (selection) {
      SetSelText(bytes);
    } else {
      SetText(bytes);
    }
  } catch (const ERtfError&) {
    stream.dwError = static_cast<DWORD>(E_FAIL);
    return 0;
  }
  return std::max(0, FDocument->Length() - (selection ? before - FSelLength : 0));
}

LRESULT TCustomRichEdit::StreamOut(UINT format, EDITSTREAM& stream) {
  stream.dwError = 0;
  if (!stream.pfnCallback) return 0;
  bool selection = (format & SFF_SELECTION) != 0;
  std::string bytes;
  if ((format & SF_RTF) && !FPlainText) bytes = RichText(selection);
  else bytes = selection ? SelText() : Text();
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Each callback gets at most one chunk. A callback error or a zero take stops the loop, and a
    // take larger than offered counts as n.
    LONG n = static_cast<LONG>(std::min(kStreamChunk, bytes.size() - at));
    LONG taken = 0;
    DWORD error = stream.pfnCallback(stream.dwCookie, reinterpret_cast<BYTE*>(bytes.data() + at), n, &taken);
    if (error != 0) {
      stream.dwError = error;
      break;
    }
    if (taken <= 0) break;
    at += static_cast<std::size_t>(std::min(taken, n));
  }
  // The result is the number of bytes the callback accepted.
  return static_cast<LRESULT>(at);
}

void TCustomRichEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // A multi-line editor: the arrows move the caret and Return breaks the paragraph.
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTALLKEYS;
      return;
    case EM_STREAMIN:
      m.Result = m.LParam ? StreamIn(static_cast<UINT>(m.WParam), *reinterpret_cast<EDITSTREAM*>(m.LParam)) : 0;
      return;
    case EM_STREAMOUT:
      m.Result = m.LParam ? StreamOut(static_cast<UINT>(m.WParam), *reinterpret_cast<EDITSTREAM*>(m.LParam)) : 0;
      return;
    case EM_EXGETSEL:
      if (auto* r = reinterpret_cast<CHARRANGE*>(m.LParam)) {
        r->cpMin = FSelStart;
        r->cpMax = FSelStart + FSelLength;
      }
      m.Result = 0;
      return;
    case EM_EXSETSEL:
      if (auto* r = reinterpret_cast<const CHARRANGE*>(m.LParam)) {
        int total = FDocument->Length();
        // cpMin 0 with cpMax -1 selects everything, and a negative cpMin collapses to the end of
        // the current selection. Otherwise the ends may come in either order: 8 and 3 select start
        // 3, length 5, and a negative cpMax means the document end.
        if (r->cpMin == 0 && r->cpMax == -1) SetSelection(0, total);
        else if (r->cpMin < 0) SetSelection(FSelStart + FSelLength, 0);
        else {
          int end = r->cpMax < 0 ? total : r->cpMax;
          SetSelection(std::min<int>(r->cpMin, end), std::abs(end - r->cpMin));
        }
      }
      m.Result = FSelStart + FSelLength;
      return;
    case EM_GETTEXTLENGTHEX: {
      DWORD flags = m.WParam ? reinterpret_cast<const GETTEXTLENGTHEX*>(m.WParam)->flags : GTL_DEFAULT;
      // The byte count is the UTF-8 length of the text with CRLF or CR breaks. The character count
      // adds one per break for CRLF, so three paragraphs of length 10 give 12.
      if (flags & GTL_NUMBYTES) m.Result = static_cast<LRESULT>(((flags & GTL_USECRLF) ? Text() : ContentText(FDocument->Content(), "\r")).size());
      else if (flags & GTL_USECRLF) m.Result = FDocument->Length() + std::max(0, FDocument->ParagraphCount() - 1);
      else m.Result = FDocument->Length();
      return;
    }
    case EM_FORMATRANGE:
      m.Result = FormatRange(reinterpret_cast<const FORMATRANGE*>(m.LParam), m.WParam != 0);
      return;
    case EM_EXLIMITTEXT:
      SetMaxLength(static_cast<int>(m.LParam));
      m.Result = 0;
      return;
    case EM_SETBKGNDCOLOR: {
      TColor old = Color();
      // A nonzero WParam restores the system window colour; the previous colour is returned.
      SetColor(m.WParam ? clWindow : static_cast<TColor>(m.LParam));
      m.Result = static_cast<LRESULT>(old);
      return;
    }
    case EM_SETCHARFORMAT:
    case EM_GETCHARFORMAT: {
      auto* cf = reinterpret_cast<CHARFORMAT*>(m.LParam);
      if (!cf) {
        m.Result = 0;
        return;
      }
      TTextAttributes& attrs = m.WParam == SCF_DEFAULT ? DefAttributes() : SelAttributes();
      if (m.Msg == EM_GETCHARFORMAT) {
        TRichCharFormat f = attrs.Get();
        TConsistentAttributes same = attrs.ConsistentAttributes();
        auto bit = [](bool on, DWORD value) -> DWORD { return on ? value : 0; };
        // Only attributes that are consistent across the selection are flagged in the mask;
        // charset is always flagged.
        cf->dwMask = bit(same.Contains(caBold), CFM_BOLD) | bit(same.Contains(caItalic), CFM_ITALIC) |
                     bit(same.Contains(caUnderline), CFM_UNDERLINE) | bit(same.Contains(caStrikeOut), CFM_STRIKEOUT) |
                     bit(same.Contains(caSize), CFM_SIZE) | bit(same.Contains(caColor), CFM_COLOR) |
                     bit(same.Contains(caFace), CFM_FACE) | CFM_CHARSET;
        cf->dwEffects = bit(f.Style.Contains(fsBold), CFE_BOLD) | bit(f.Style.Contains(fsItalic), CFE_ITALIC) |
                        bit(f.Style.Contains(fsUnderline), CFE_UNDERLINE) |
                        bit(f.Style.Contains(fsStrikeOut), CFE_STRIKEOUT) | bit(f.Color == clWindowText, CFE_AUTOCOLOR);
        // Half-points times 10 is twips: 12 pt gives 24 half-points and 240.
        cf->yHeight = f.HalfPoints * 10;
        cf->crTextColor = f.Color == clWindowText ? static_cast<TColor>(ColorToRGB(clWindowText)) : f.Color;
        cf->bCharSet = static_cast<BYTE>(f.Charset);
        cf->szFaceName = f.Name;
        m.Result = static_cast<LRESULT>(cf->dwMask);
        return;
      }
      // Only parts whose mask bit is set are changed. Size is twips/10 clamped to 2..3276
      // half-points, an empty face name is ignored and a longer one is cut to 31 characters.
      TRichCharFormat f;
      TCharFormatParts parts;
      const std::tuple<DWORD, DWORD, TCharFormatPart, TFontStyle> styles[] = {
          {CFM_BOLD, CFE_BOLD, cfpBold, fsBold}, {CFM_ITALIC, CFE_ITALIC, cfpItalic, fsItalic},
          {CFM_UNDERLINE, CFE_UNDERLINE, cfpUnderline, fsUnderline}, {CFM_STRIKEOUT, CFE_STRIKEOUT, cfpStrikeOut, fsStrikeOut}};
      for (auto [mask, effect, part, style] : styles)
        if (cf->dwMask & mask) {
          parts.Include(part);
          if (cf->dwEffects & effect) f.Style.Include(style);
        }
      if (cf->dwMask & CFM_SIZE) {
        parts.Include(cfpSize);
        f.HalfPoints = std::clamp<int>(cf->yHeight / 10, 2, 3276);
      }
      if (cf->dwMask & CFM_COLOR) {
        parts.Include(cfpColor);
        f.Color = (cf->dwEffects & CFE_AUTOCOLOR) ? clWindowText : cf->crTextColor;
      }
      if ((cf->dwMask & CFM_FACE) && !cf->szFaceName.empty()) {
        parts.Include(cfpName);
        f.Name = cf->szFaceName.substr(0, 31);
      }
      if (cf->dwMask & CFM_CHARSET) {
        parts.Include(cfpCharset);
        f.Charset = cf->bCharSet;
      }
      // SCF_ALL formats the whole document directly. Otherwise only a WParam exactly equal to
      // SCF_DEFAULT picks the default attributes; any other value picks the selection.
      if (m.WParam & SCF_ALL) FDocument->SetCharFormat(0, FDocument->Length(), f, parts);
      else attrs.Set(f, parts);
      m.Result = 1;
      return;
    }
    case WM_COPY: CopyToClipboard(); m.Result = 0; return;
    case WM_CUT: CutToClipboard(); m.Result = 0; return;
    case WM_PASTE: PasteFromClipboard(); m.Result = 0; return;
    case WM_CLEAR:
      // Read-only blocks deletion here, just as it does for cut and paste.
      if (!FReadOnly) ClearSelection();
      m.Result = 0;
      return;
    default: break;
  }
  TWinControl::WndProc(m);
}

// ---- Typing (a backend without a native editor sends the keys here) -------------------------

void TCustomRichEdit::InsertTyped(const std::string& text) {
  if (FReadOnly) return;
  TRichCharFormat f = FormatForInsert();
  TRichParaFormat para = FDocument->Extract(FSelStart, 0).Paragraphs.front().Format;
  // Typed text is not passed through CleanText; it is taken as already valid.
  TRichContent content = ContentFromText(text, f, para);
  int start = FSelStart;
  ReplaceRange(start, FSelLength, content);
  SetSelection(start + ContentLength(content), 0);
  // Set after SetSelection, which clears the insert format, so the next keystroke keeps this
  // format.
  FInsertFormat = f;  // typing goes on in the same format
}

void TCustomRichEdit::KeyPress(char32_t& Key) {
  TWinControl::KeyPress(Key);
  // Returns when a handler swallowed the key, the control is read-only, or a native peer is doing
  // the editing.
  if (Key == 0 || FReadOnly || FPeerTyping) return;
  if (Key == '\b') {
    // Backspace at a bare caret selects the character before it and deletes it; at position 0 it
    // does nothing.
    if (FSelLength == 0 && FSelStart > 0) SetSelection(FSelStart - 1, 1);
    ClearSelection();
  } else if (Key == '\r') {
    InsertTyped("\r");
  } else if (Key == '\t' || Key >= 0x20) {
    std::string s;
    AppendUtf8(s, Key);
    InsertTyped(s);
  }
}

void TCustomRichEdit::KeyDown(WORD& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  bool ctrl = Shift.Contains(ssCtrl);
  // Ctrl+B, Ctrl+I and Ctrl+U switch bold, italic and underline: off when the whole selection
  // has it, on otherwise; with nothing selected, for what is typed next.
  if (ctrl && !Shift.Contains(ssAlt) && !FReadOnly && (Key == 'B' || Key == 'I' || Key == 'U')) {
    const TFontStyle style = Key == 'B' ? fsBold : Key == 'I' ? fsItalic : fsUnderline;
    const TConsistentAttribute same = Key == 'B' ? caBold : Key == 'I' ? caItalic : caUnderline;
    TTextAttributes& selected = SelAttributes();
    // Counts as on only when the style is consistent across the selection and the first run has
    // it.
    const bool has = selected.ConsistentAttributes().Contains(same) && selected.Style().Contains(style);
    TRichCharFormat f;
    if (!has) f.Style = TFontStyles{style};
    selected.Set(f, {Key == 'B' ? cfpBold : Key == 'I' ? cfpItalic : cfpUnderline});
    // Key is zeroed so later handlers and the peer do not act on it again.
    Key = 0;
    return;
  }
  // With a peer the keys below are its own to handle.
  if (FPeerTyping) return;
  int caret = FSelStart + FSelLength;
  switch (Key) {
    case VK_DELETE:
      if (FReadOnly) break;
      if (Shift.Contains(ssShift)) CutToClipboard();
      else {
        // Delete at a bare caret selects the next character; at the end SetSelection clamps that
        // to nothing, so nothing is removed.
        if (FSelLength == 0) SetSelection(FSelStart, 1);
        ClearSelection();
      }
      break;
    case VK_INSERT:
      if (ctrl) CopyToClipboard();
      else if (Shift.Contains(ssShift)) PasteFromClipboard();
      break;
    // Left collapses a selection to its start, or moves the caret one character back, but not
    // below 0.
    case VK_LEFT: SetSelection(std::max(0, (FSelLength ? FSelStart : FSelStart - 1)), 0); break;
    // Right collapses a selection to its end, or moves one forward; SetSelection stops it at the
    // document end.
    case VK_RIGHT: SetSelection(FSelLength ? caret : caret + 1, 0); break;
    // Home and End go to the start and end of the whole document, not of the line.
    case VK_HOME: SetSelection(0, 0); break;
    case VK_END: SetSelection(FDocument->Length(), 0); break;
    case 'A': if (ctrl) SelectAll(); break;
    case 'C': if (ctrl) CopyToClipboard(); break;
    case 'X': if (ctrl) CutToClipboard(); break;
    case 'V': if (ctrl) PasteFromClipboard(); break;
    default: break;
  }
}
