/*
 * Implements a spin edit: a masked text editor with an embedded two-button spinner that steps an
 * integer, float, hex, date or time value. Each button repeats its click while held, first after
 * 400 ms and then every 100 ms. A click goes through TSpinButtonCore::BtnClick to OnUpClick or
 * OnDownClick; the editor binds these to UpClick and DownClick, which call Step with +1 or -1.
 * Step reads the value under the current spin type, changes it, and writes it back through a
 * setter that clamps it to the min/max pair unless the two bounds are equal. While Loading is set,
 * the date, time and hex setters only store their value, and Loaded writes it into the text.
 */
#include "controls/grid/cell_spin.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/bitmap.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/screen.h"

namespace {

// Gives the size as int so it can be compared with the int caret positions used below.
int Len(const std::string& s) { return static_cast<int>(s.size()); }

// The 1-based position of c in s after position `after` (1-based), 0 when none.
int PosAfter(char c, const std::string& s, int after) {
  // A 1-based `after` is also the 0-based index just past that position. For example, with s =
  // "12/05/2020" and '/', after 0 returns 3 and after 3 returns 6.
  const std::size_t p = s.find(c, static_cast<std::size_t>(std::max(after, 0)));
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

int LimitInt(int v, int lo, int hi) {
  // Equal bounds mean no range. Reversed bounds still work: LimitInt(150, 100, 0) gives 100.
  if (lo == hi) return v;
  return std::clamp(v, std::min(lo, hi), std::max(lo, hi));
}

double LimitFloat(double v, double lo, double hi) {
  if (lo == hi) return v;
  return std::clamp(v, std::min(lo, hi), std::max(lo, hi));
}

// Any failure to load the resource is swallowed, so a missing glyph never stops the spinner from
// being built.
void LoadDefaultGlyph(TBitmap& glyph, const char* name) {
  try {
    glyph.LoadFromResourceName(nullptr, name);
  } catch (...) {
    glyph.SetSize(0, 0);  // the button then shows its arrow without a picture
  }
}

}  // namespace

// Keeps the month and clamps the day to that month's length in the new year, so 29 Feb 2024 plus
// one year gives 28 Feb 2025. If the date can't be encoded, the input is returned unchanged.
TDateTime StepYear(TDateTime Date, int Years) {
  WORD y = 0, m = 0, d = 0;
  DecodeDate(Date, y, m, d);
  const int year = y + Years;
  const int day = std::min<int>(d, DaysInAMonth(year, m));
  TDateTime result = 0;
  if (!TryEncodeDate(year, m, day, result)) return Date;
  // EncodeDate drops the time of day, so the input's fractional part is added back.
  return result + (Date - std::floor(Date));
}

// Wraps the result into [0, 1) and drops any day part. For example, 23:30 (0.979) plus one hour
// gives 00:30, and 00:00 minus one hour gives -0.0417, whose floor is -1, so the result is 23:00.
TDateTime StepTime(TDateTime Time, double Step) {
  const double v = Time + Step;
  return v - std::floor(v);
}

// ---- TQnTimerSpeedButton ----

TQnTimerSpeedButton::TQnTimerSpeedButton(TComponent* AOwner) : TSpeedButton(AOwner) {}
TQnTimerSpeedButton::~TQnTimerSpeedButton() = default;

// Makes the repeat timer once, on the first press. Each later press resets the first delay to 400
// ms.
void TQnTimerSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TSpeedButton::MouseDown(Button, Shift, X, Y);
  if (TimeBtnState.Contains(tbAllowTimer)) {
    if (!FTimer) {
      FTimer = std::make_unique<TTimer>(nullptr);
      FTimer->OnTimer = [this](TObject*) { TimerExpired(); };
    }
    FTimer->SetInterval(400);
    FTimer->SetEnabled(true);
  }
  if (Parent()) Parent()->Invalidate();
}

// Stopping the timer ends the repeat, so clicks come only while the button is held.
void TQnTimerSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TSpeedButton::MouseUp(Button, Shift, X, Y);
  if (FTimer) FTimer->SetEnabled(false);
  if (Parent()) Parent()->Invalidate();
}

// After the first firing the interval drops to 100 ms. Clicks happen only while the button is
// still pressed. If a click throws, the timer is stopped before rethrowing, so the failing click
// doesn't repeat every 100 ms.
void TQnTimerSpeedButton::TimerExpired() {
  if (!FTimer) return;
  FTimer->SetInterval(100);
  if (Pressing()) {
    try {
      Click();
    } catch (...) {
      FTimer->SetEnabled(false);
      throw;
    }
  }
}

// Arrow kinds 0 and 1 are drawn as the platform's left and right scroll arrows. All other kinds,
// including 2 and 3 for the vertical layout, use the base painting with the glyph.
void TQnTimerSpeedButton::Paint() {
  if (ArrowKind == 0 || ArrowKind == 1) {
    UINT state = ArrowKind == 0 ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT;
    if (Pressing()) state |= DFCS_PUSHED;
    if (Flat()) state |= DFCS_FLAT;
    Canvas().DrawFrameControl(Rect(0, 0, Width(), Height()), DFC_SCROLL, state);
    return;
  }
  TSpeedButton::Paint();
}

// ---- the spinner ----

TSpinButtonCore::TSpinButtonCore(TComponent* AOwner, bool QnFamily)
    : TWinControl(AOwner), FQnFamily(QnFamily) {
  // The raw pointer is captured so BtnClick can tell which button fired; the unique_ptr keeps
  // ownership. Only a left-button press moves the focus.
  auto make = [this](int kind) {
    auto b = std::make_unique<TQnTimerSpeedButton>(nullptr);
    b->TimeBtnState << tbAllowTimer;
    b->ArrowKind = kind;
    b->SetParent(this);
    TQnTimerSpeedButton* raw = b.get();
    b->OnClick = [this, raw](TObject*) { BtnClick(raw); };
    b->OnMouseDown = [this, raw](TObject*, TMouseButton button, TShiftState, int, int) {
      if (button == mbLeft) BtnMouseDown(raw);
    };
    return b;
  };
  // Kinds 2 and 3 are the vertical layout, matching SetDirection(spVertical).
  FUpButton = make(2);
  FDownButton = make(3);
  // Passing null loads the default resource glyphs.
  SetUpGlyph(nullptr);
  SetDownGlyph(nullptr);
  // Space, DoEnter and DoExit use FFocusedButton without a null check, so it has to point at a
  // button from construction on.
  FFocusedButton = FUpButton.get();
  SetTabStop(false);
  // The default size is 15 by 25; SetBounds also lays out the two buttons.
  SetBounds(0, 0, 15, 25);
}

// Detaches the buttons before their unique_ptrs destroy them.
TSpinButtonCore::~TSpinButtonCore() {
  FUpButton->SetParent(nullptr);
  FDownButton->SetParent(nullptr);
}

// FreeNotification makes Notification clear this pointer when that control is destroyed.
void TSpinButtonCore::SetFocusControl(TWinControl* Value) {
  FFocusControl = Value;
  if (Value) Value->FreeNotification(this);
}

void TSpinButtonCore::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

// With null, the default resource is chosen by FQnFamily and shown as a single glyph.
void TSpinButtonCore::SetUpGlyph(const TBitmap* Value) {
  if (Value) {
    FUpButton->SetGlyph(*Value);
  } else {
    LoadDefaultGlyph(FUpButton->Glyph(), FQnFamily ? "QnSpinUp" : "CellSpinUp");
    FUpButton->SetNumGlyphs(1);
  }
  FUpButton->Invalidate();
}

void TSpinButtonCore::SetDownGlyph(const TBitmap* Value) {
  if (Value) {
    FDownButton->SetGlyph(*Value);
  } else {
    LoadDefaultGlyph(FDownButton->Glyph(), FQnFamily ? "QnSpinDown" : "CellSpinDown");
    FDownButton->SetNumGlyphs(1);
  }
  FDownButton->Invalidate();
}

// In the horizontal layout the up button shows the right arrow (kind 1) and the down button the
// left arrow (kind 0). The width is reset to each direction's minimum.
void TSpinButtonCore::SetDirection(TSpinDirection Value) {
  FDirection = Value;
  if (Value == spVertical) {
    FUpButton->ArrowKind = 2;
    FDownButton->ArrowKind = 3;
    SetBounds(Left(), Top(), 15, Height());
  } else {
    FUpButton->ArrowKind = 1;
    FDownButton->ArrowKind = 0;
    SetBounds(Left(), Top(), 20, Height());
  }
  if (HandleAllocated()) RecreateWnd();
}

// Enforces the direction's minimum width: a horizontal spinner asked for width 10 gets 20. The
// buttons are laid out again after every call.
void TSpinButtonCore::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const int minimum = FDirection == spVertical ? 15 : 20;
  TWinControl::SetBounds(ALeft, ATop, std::max(AWidth, minimum), AHeight);
  Layout();
}

// Returns while either button is still null. For vertical at h = 25, the up button takes y 0 to 12
// and the down button starts at 11 with height 14, overlapping it by one pixel. For horizontal at
// w = 20, the down button takes x 0 to 10 and the up button starts at 11.
void TSpinButtonCore::Layout() {
  if (!FUpButton || !FDownButton) return;
  const int w = Width(), h = Height();
  if (FDirection == spVertical) {
    const int upHeight = h / 2;
    FUpButton->SetBounds(0, 0, w, upHeight);
    FDownButton->SetBounds(0, upHeight - 1, w, h - upHeight + 1);
  } else {
    FDownButton->SetBounds(0, 0, w / 2, h);
    FUpButton->SetBounds(w / 2 + 1, 0, w / 2, h);
  }
}

// Any button other than the up button counts as down; KeyDown relies on this too.
void TSpinButtonCore::BtnClick(TQnTimerSpeedButton* Button) {
  if (Button == FUpButton.get()) {
    if (OnUpClick) OnUpClick(this);
  } else if (OnDownClick) {
    OnDownClick(this);
  }
}

// The focus marker moves only when the spinner itself is a tab stop. The focus goes to the focus
// control (the editor) if it can take it, so typing continues there.
void TSpinButtonCore::BtnMouseDown(TQnTimerSpeedButton* Button) {
  if (TabStop() && CanFocus() && FFocusedButton != Button) {
    FFocusedButton = Button;
    Invalidate();
  }
  if (FFocusControl && FFocusControl->TabStop() && FFocusControl->CanFocus() && !FFocusControl->Focused())
    FFocusControl->SetFocus();
  else if (TabStop() && CanFocus() && !Focused())
    SetFocus();
}

// Space clicks whichever button has the marker. Up and Down first move the marker, then click.
void TSpinButtonCore::KeyDown(WORD& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  switch (Key) {
    case VK_SPACE: BtnClick(FFocusedButton); break;
    case VK_UP: FFocusedButton = FUpButton.get(); BtnClick(FFocusedButton); break;
    case VK_DOWN: FFocusedButton = FDownButton.get(); BtnClick(FFocusedButton); break;
    default: break;
  }
}

// The focus rectangle follows the focused button. DoExit clears the flag on the same button.
void TSpinButtonCore::DoEnter() {
  TWinControl::DoEnter();
  FFocusedButton->TimeBtnState << tbFocusRect;
  FFocusedButton->Invalidate();
}

void TSpinButtonCore::DoExit() {
  TWinControl::DoExit();
  FFocusedButton->TimeBtnState >> tbFocusRect;
  FFocusedButton->Invalidate();
}

// Claiming the arrow keys keeps dialog navigation from taking them before KeyDown sees them.
void TSpinButtonCore::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    Message.Result = DLGC_WANTARROWS;
    return;
  }
  TWinControl::WndProc(Message);
}

// ---- the editor ----

TSpinEditCore::TSpinEditCore(TComponent* AOwner, bool QnFamily)
    : TCustomMaskEdit(AOwner), FQnFamily(QnFamily) {
  // The editor owns the spinner and is its focus control, so button presses return the focus to
  // the text.
  FButton = std::make_unique<TSpinButtonCore>(nullptr, QnFamily);
  FButton->SetBounds(0, 0, 15, 17);
  FButton->SetParent(this);
  FButton->SetFocusControl(this);
  FButton->OnUpClick = [this](TObject* s) { UpClick(s); };
  FButton->OnDownClick = [this](TObject* s) { DownClick(s); };
  TCustomMaskEdit::SetText("0");
  // Only this variant sets the 0..100 ranges here.
  if (!QnFamily) {
    MinValue = 0;
    MaxValue = 100;
    MinFloatValue = 0.0;
    MaxFloatValue = 100.0;
  }
  SetTabStop(true);
}

// Clears the callbacks and the focus control first, so the spinner can't call back into a
// half-destroyed editor.
TSpinEditCore::~TSpinEditCore() {
  FButton->OnUpClick = nullptr;
  FButton->OnDownClick = nullptr;
  FButton->SetFocusControl(nullptr);
  FButton->SetParent(nullptr);
}

// EM_SETRECTNP, used by SetEditRect, applies only to multiline edit controls.
DWORD TSpinEditCore::EditStyle() const { return TCustomMaskEdit::EditStyle() | ES_MULTILINE; }

// -- values --

int TSpinEditCore::Value() const {
  int v = 0;
  // Text that doesn't parse, the empty text included, reads as MinValue.
  return TryStrToInt(EditText(), v) ? v : MinValue;
}

void TSpinEditCore::SetValue(int NewValue) {
  TCustomMaskEdit::SetText(IntToStr(LimitInt(NewValue, MinValue, MaxValue)));
  // When the text can't be typed in, the new value is left fully selected.
  if (!EditorEnabled) SelectAll();
}

double TSpinEditCore::FloatValue() const {
  double v = 0;
  std::string text = EditText();
  // Every thousand-separator character becomes the decimal separator. With ',' and '.', "1,5"
  // parses as 1.5. The comparison keeps the character when both separators are the same.
  if (!FQnFamily) {
    for (char& c : text)
      if (c == FormatSettings.ThousandSeparator && c != FormatSettings.DecimalSeparator)
        c = FormatSettings.DecimalSeparator;
  }
  return TryStrToFloat(text, v) ? v : MinFloatValue;
}

void TSpinEditCore::SetFloatValue(double NewValue) {
  const double v = LimitFloat(NewValue, MinFloatValue, MaxFloatValue);
  // A nonzero precision gives fixed decimals: 2.5 at precision 2 becomes "2.50".
  TCustomMaskEdit::SetText(FPrecision != 0 ? FloatToStrF(v, ffFixed, 15, FPrecision) : FloatToStr(v));
}

TDateTime TSpinEditCore::DateValue() const {
  const std::string text = EditText();
  // Empty text or "0" reads as the current date and time. Unparsable text reads as MinDateValue.
  if (text.empty() || text == "0") return Now();
  TDateTime v = 0;
  return TryStrToDate(text, v) ? v : MinDateValue;
}

// The value is always stored so Loaded can write it later. The caret is restored, limited to the
// new length, so repeated Steps keep changing the same date field.
void TSpinEditCore::SetDateValue(TDateTime NewValue) {
  FDateValue = NewValue;
  if (Loading) return;
  double v = NewValue;
  if (MinDateValue != MaxDateValue) v = LimitFloat(v, MinDateValue, MaxDateValue);
  const int caret = SelStart();
  TCustomMaskEdit::SetText(DateToStr(v));
  SetSelStart(std::min(caret, Len(EditText())));
}

TDateTime TSpinEditCore::TimeValue() const {
  TDateTime v = 0;
  // Unparsable text reads as 0, that is midnight.
  return TryStrToTime(EditText(), v) ? v : 0;
}

void TSpinEditCore::SetTimeValue(TDateTime NewValue) {
  FTimeValue = NewValue;
  if (Loading) return;
  const int caret = SelStart();
  TCustomMaskEdit::SetText(FormatDateTime(FormatSettings.LongTimeFormat, NewValue));
  SetSelStart(std::min(caret, Len(EditText())));
}

// Skips the first two characters, the "0x" that SetHexValue writes; two or fewer characters read
// as 0. Digits are taken in pairs, then any odd last one. For "0x1A3", the pair "1A" gives 26,
// then 26*16+3 = 419.
int TSpinEditCore::HexValue() const {
  const std::string text = EditText();
  const std::string digits = text.size() > 2 ? text.substr(2) : std::string();
  auto digit = [](char c) {
    // Lowercase is raised first. 'A' - '0' is 17, and subtracting 7 gives 10.
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    int v = c - '0';
    if (v > 10) v -= 7;
    return v;
  };
  unsigned value = 0;
  std::size_t i = 0;
  for (; i + 1 < digits.size(); i += 2) value = value * 256 + static_cast<unsigned>(digit(digits[i]) * 16 + digit(digits[i + 1]));
  if (i < digits.size()) value = value * 16 + static_cast<unsigned>(digit(digits[i]));
  return static_cast<int>(value);
}

void TSpinEditCore::SetHexValue(int NewValue) {
  FHexValue = NewValue;
  if (Loading) return;
  // No clamping here. The unsigned cast writes a negative value in two's complement, so -1 gives
  // "0xFFFFFFFF"; 255 gives "0xFF".
  TCustomMaskEdit::SetText("0x" + IntToHex(static_cast<unsigned>(NewValue), 1));
}

void TSpinEditCore::SetPrecision(int Value) {
  FPrecision = Value;
  // Rewrites the current float so the text shows the new number of decimals.
  if (FSpinType == sptFloat) SetFloatValue(FloatValue());
}

void TSpinEditCore::SetSpinType(TQnSpinType Value) {
  // Hex is available only when FQnFamily is set; otherwise it falls back to sptNormal.
  if (Value == sptHex && !FQnFamily) Value = sptNormal;
  FSpinType = Value;
  // Loaded calls this again once loading ends.
  if (Loading && FQnFamily) return;
  switch (Value) {
    case sptNormal: SetValue(Value == sptNormal ? this->Value() : 0); break;
    case sptFloat: SetFloatValue(FloatValue()); break;
    case sptDate: SetDateValue(DateValue()); break;
    case sptTime: SetTimeValue(TimeValue()); break;
    case sptHex: SetHexValue(HexValue()); break;
  }
}

void TSpinEditCore::SetDirection(TSpinDirection Value) {
  FButton->SetDirection(Value);
  // Growing and then shrinking by one pixel forces BoundsChanged, which places the spinner for its
  // new width.
  SetWidth(Width() + 1);
  SetWidth(Width() - 1);
}

void TSpinEditCore::Loaded() {
  TCustomMaskEdit::Loaded();
  Loading = false;
  // Writes the values the setters only stored while Loading was set, then formats them again under
  // the spin type.
  if (FSpinType == sptDate) TCustomMaskEdit::SetText(DateToStr(FDateValue));
  else if (FSpinType == sptTime) TCustomMaskEdit::SetText(FormatDateTime(FormatSettings.LongTimeFormat, FTimeValue));
  else if (FSpinType == sptHex) TCustomMaskEdit::SetText("0x" + IntToHex(static_cast<unsigned>(FHexValue), 1));
  SetSpinType(FSpinType);
}

// -- stepping --

void TSpinEditCore::Step(int Sign) {
  // A read-only editor beeps instead of stepping.
  if (ReadOnly()) {
    MessageBeep(0);
    return;
  }
  // The text and caret are read before any setter rewrites them.
  const std::string text = EditText();
  const int caret = SelStart();
  switch (FSpinType) {
    case sptNormal: SetValue(Value() + Sign * Increment); break;
    case sptFloat: SetFloatValue(FloatValue() + Sign * IncrementFloat); break;
    case sptHex: SetHexValue(HexValue() + Sign * Increment); break;
    case sptDate: {
      // The unit depends only on which separator-bounded field holds the caret, not on the order
      // of the date format. With "12/05/2020" (p1 = 3, p2 = 6), caret 1 steps days, caret 4 steps
      // months and caret 7 steps years.
      const int p1 = PosAfter(FormatSettings.DateSeparator, text, 0);
      const int p2 = p1 > 0 ? PosAfter(FormatSettings.DateSeparator, text, p1) : 0;
      const TDateTime d = DateValue();
      if (caret < p1 || p1 == 0) SetDateValue(d + Sign);
      else if (p2 > caret) SetDateValue(IncMonth(d, Sign));
      else SetDateValue(StepYear(d, Sign));
      break;
    }
    case sptTime: {
      // Same field rule for time. With "10:30:00", caret 1 steps hours (1/24 day), caret 4 steps
      // minutes and caret 7 steps seconds.
      const int p1 = PosAfter(FormatSettings.TimeSeparator, text, 0);
      const int p2 = p1 > 0 ? PosAfter(FormatSettings.TimeSeparator, text, p1) : 0;
      double unit = 1.0 / 86400;
      if (caret < p1 || p1 == 0) unit = 1.0 / 24;
      else if (p2 > caret) unit = 1.0 / 1440;
      SetTimeValue(StepTime(TimeValue(), Sign * unit));
      break;
    }
  }
}

void TSpinEditCore::UpClick(TObject*) { Step(1); }
void TSpinEditCore::DownClick(TObject*) { Step(-1); }

// -- typing --

bool TSpinEditCore::IsValidChar(char32_t Key) {
  const TFormatSettings& fs = FormatSettings;
  // In hex mode nothing may be typed before position 2, and Backspace may not be used at position
  // 2, so the "0x" prefix stays. Enter is never accepted.
  if (FSpinType == sptHex) {
    bool ok = (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'F') || (Key >= 'a' && Key <= 'f') ||
              (Key < 32 && Key != 13);
    if (SelStart() < 2) ok = false;
    if (Key == 8 && SelStart() == 2) ok = false;
    if (!EditorEnabled) ok = Key < 32 && Key != 8 && Key != 13;
    return ok;
  }
  bool ok = Key == '+' || Key == '-' || (Key >= '0' && Key <= '9') ||
            Key == static_cast<unsigned char>(fs.DecimalSeparator) ||
            Key == static_cast<unsigned char>(fs.TimeSeparator) ||
            Key == static_cast<unsigned char>(fs.DateSeparator) ||
            (!FQnFamily && Key == static_cast<unsigned char>(fs.ThousandSeparator)) ||
            (Key < 32 && Key != 13);
  // The time separator is accepted only for times, and the date separator only for dates, unless
  // that separator is also the decimal separator.
  if (Key == static_cast<unsigned char>(fs.TimeSeparator) && FSpinType != sptTime &&
      fs.TimeSeparator != fs.DecimalSeparator)
    ok = false;
  if (Key == static_cast<unsigned char>(fs.DateSeparator) && FSpinType != sptDate &&
      fs.DateSeparator != fs.DecimalSeparator)
    ok = false;
  const std::string text = EditText();
  // A second decimal separator is refused. With a precision set, typing after the separator
  // without a selection is refused once the precision is filled. For example, "3.14" at precision
  // 2 has p = 2 and length 4 >= 4.
  if (FSpinType == sptFloat && Key != 8 && Key != 13 && Key != 27) {
    char32_t k = Key;
    if (!FQnFamily && k == static_cast<unsigned char>(fs.ThousandSeparator)) k = static_cast<unsigned char>(fs.DecimalSeparator);
    const std::size_t sep = text.find(fs.DecimalSeparator);
    if (k == static_cast<unsigned char>(fs.DecimalSeparator) && sep != std::string::npos) ok = false;
    if (FPrecision >= 1 && sep != std::string::npos) {
      const int p = static_cast<int>(sep) + 1;
      if (SelStart() >= p && SelLength() == 0 && Len(text) >= p + FPrecision) ok = false;
    }
  }
  // Only one time separator is allowed in the text.
  if (FSpinType == sptTime && Key == static_cast<unsigned char>(fs.TimeSeparator) &&
      text.find(fs.TimeSeparator) != std::string::npos)
    ok = false;
  // When the text isn't editable, only control characters other than Backspace get through.
  if (!EditorEnabled) ok = Key < 32 && Key != 8;
  return ok;
}

void TSpinEditCore::KeyPress(char32_t& Key) {
  TCustomMaskEdit::KeyPress(Key);
  // A zero key was already consumed by the base handler.
  if (Key == 0) return;
  if (!IsValidChar(Key)) {
    Key = 0;
    MessageBeep(0);
    return;
  }
  // The text only ever holds the decimal separator, which FloatValue and IsValidChar expect.
  if (FSpinType == sptFloat && !FQnFamily &&
      Key == static_cast<unsigned char>(FormatSettings.ThousandSeparator))
    Key = static_cast<unsigned char>(FormatSettings.DecimalSeparator);
}

void TSpinEditCore::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomMaskEdit::KeyDown(Key, Shift);
  switch (Key) {
    case VK_RETURN:
      if (ReturnIsTab) {
        Key = VK_TAB;
        // Posting a Tab key-down moves the focus on as Tab would.
        PostMessage(WM_KEYDOWN, VK_TAB, 0);
      }
      break;
    // A standalone spin edit takes the arrow keys it steps by: passed on, the platform's edit
    // hands them to the window around it, which stepped the value a second time.
    case VK_UP:
      UpClick(this);
      if (FQnFamily) Key = 0;
      break;
    case VK_DOWN:
      DownClick(this);
      if (FQnFamily) Key = 0;
      break;
    case VK_DELETE:
      // Delete is blocked when editing is disabled or the caret is inside the "0x" prefix.
      if (!EditorEnabled || (FSpinType == sptHex && SelStart() < 2)) Key = 0;
      break;
    default: break;
  }
}

void TSpinEditCore::DoCut() {
  // Cut and paste are blocked both here and in WndProc, so neither the methods nor the messages
  // can change a text that is locked.
  if (EditorEnabled && !ReadOnly()) TCustomMaskEdit::DoCut();
}

void TSpinEditCore::DoPaste() {
  if (EditorEnabled && !ReadOnly()) TCustomMaskEdit::DoPaste();
}

void TSpinEditCore::DoEnter() {
  TCustomMaskEdit::DoEnter();
  // A left-button press into editable text keeps the caret where it was clicked; other entries
  // select everything.
  if (AutoSelect() && !(GetKeyState(VK_LBUTTON) < 0 && EditorEnabled)) SelectAll();
}

void TSpinEditCore::DoExit() {
  TCustomMaskEdit::DoExit();
  switch (FSpinType) {
    // Out-of-range values are set again so the setters clamp them. Unparsable integer text reads
    // as MinValue, which is in range, so it is left as typed. Time is never clamped; hex is always
    // clamped.
    case sptNormal: if (MinValue != MaxValue && (Value() < MinValue || Value() > MaxValue)) SetValue(Value()); break;
    case sptFloat: if (MinFloatValue != MaxFloatValue && (FloatValue() < MinFloatValue || FloatValue() > MaxFloatValue)) SetFloatValue(FloatValue()); break;
    case sptDate: if (MinDateValue != MaxDateValue && (DateValue() < MinDateValue || DateValue() > MaxDateValue)) SetDateValue(DateValue()); break;
    case sptHex: SetHexValue(LimitInt(HexValue(), MinValue, MaxValue)); break;
    default: break;
  }
}

void TSpinEditCore::SetEditRect() {
  // Narrows the text area by the spinner's width plus 2 pixels so text doesn't run under the
  // buttons.
  TRect r = Rect(0, 0, ClientWidth() - FButton->Width() - 2, ClientHeight() + 1);
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

void TSpinEditCore::BoundsChanged(bool resized) {
  TCustomMaskEdit::BoundsChanged(resized);
  if (!resized || !FButton) return;
  // A scratch bitmap measures the editor's font against the default font.
  TBitmap scratch(1, 1);
  scratch.Canvas().Font().Assign(Font());
  const int own = scratch.Canvas().TextHeight("gh");
  scratch.Canvas().Font().Assign(TFont());
  const int system = scratch.Canvas().TextHeight("gh");
  scratch.ReleaseCanvas();
  // For example, own = system = 16 with a 1-pixel border gives 16 + 4 + 2 + 4 = 26. While the
  // control is shorter than this it is made taller and the spinner isn't placed.
  const int minimum = own + std::min(own, system) / 4 + 2 + 4 * GetSystemMetrics(SM_CYBORDER);
  if (Height() < minimum) {
    SetHeight(minimum);
    return;
  }
  constexpr int b = 5;
  // The spinner sits 5 pixels in from the right edge and is 5 pixels shorter than the editor, with
  // a height of at least 1.
  FButton->SetBounds(Width() - FButton->Width() - b, 0, FButton->Width(), std::max(Height() - b, 1));
  SetEditRect();
}

void TSpinEditCore::WndProc(TMessage& Message) {
  if ((Message.Msg == WM_CUT || Message.Msg == WM_PASTE) && (!EditorEnabled || ReadOnly())) return;
  TCustomMaskEdit::WndProc(Message);
}
