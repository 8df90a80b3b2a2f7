// The editor controls on their own: spin editors, edits with a button, the flat combo box.
#include <gtest/gtest.h>

#include "controls/grid/cell_edit_btn.h"
#include "controls/grid/cell_spin.h"
#include "controls/grid/qn_combo.h"
#include "platform/headless/headless_modal.h"
#include "platform/headless/headless_peer.h"
#include "platform/rtl/format_settings.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/screen.h"

namespace {

// Date and time formats for one test, put back afterwards.
struct TFormats {
  // Default member initialisers run before the constructor body, so `saved` keeps the settings as
  // they were before the changes. The destructor copies them back.
  TFormatSettings saved = FormatSettings;
  TFormats(const char* date, const char* time) {
    FormatSettings.ShortDateFormat = date;
    FormatSettings.DateSeparator = '/';
    FormatSettings.LongTimeFormat = time;
    FormatSettings.TimeSeparator = ':';
    FormatSettings.DecimalSeparator = '.';
    FormatSettings.ThousandSeparator = ',';
  }
  ~TFormats() { FormatSettings = saved; }
};

// Counts beeps so far. Tests compare the count before and after an action to see whether it
// beeped.
int Beeps() { return ScreenService().Beeps(); }

TEST(SpinEdit, IntegerLimitsAndTheFloatFallback) {
  InstallHeadlessBackend();
  TCellSpinEdit spin(nullptr);
  spin.SetValue(100);
  spin.UpClick(nullptr);
  EXPECT_EQ(spin.Value(), 100);  // the cell family's 0..100
  // Equal limits switch the range check off, so the step passes 100.
  spin.MinValue = spin.MaxValue = 0;
  spin.UpClick(nullptr);
  EXPECT_EQ(spin.Value(), 101);  // equal limits: none
  TQnSpinEdit free(nullptr);
  free.SetValue(-5);
  EXPECT_EQ(free.Value(), -5);

  // A text that is no number falls back to the float lower limit, not the integer one.
  spin.SetSpinType(sptFloat);
  spin.MinValue = 7;
  spin.MinFloatValue = 2.5;
  spin.MaxFloatValue = 10;
  spin.SetText("abc");
  EXPECT_DOUBLE_EQ(spin.FloatValue(), 2.5);
}

TEST(SpinEdit, FloatPrecisionRefusesAThirdDecimal) {
  InstallHeadlessBackend();
  TFormats formats("dd/mm/yyyy", "hh:nn:ss");
  TCellSpinEdit spin(nullptr);
  spin.SetSpinType(sptFloat);
  spin.SetPrecision(2);
  spin.SetFloatValue(1.5);
  EXPECT_EQ(spin.Text(), "1.50");
  // Position 4 is the end of "1.50". A '7' there would add a third decimal, so it is refused with
  // one beep. A digit before the point is accepted.
  spin.SetSelection(4, 4);
  int beeps = Beeps();
  spin.Perform(WM_CHAR, '7');
  EXPECT_EQ(spin.Text(), "1.50");
  EXPECT_EQ(Beeps(), beeps + 1);
  spin.SetSelection(0, 0);
  spin.Perform(WM_CHAR, '2');
  EXPECT_EQ(spin.Text(), "21.50");
  // Backspace (8) and escape (27) are valid characters, but Enter (13) is not.
  EXPECT_TRUE(spin.IsValidChar(8));
  EXPECT_TRUE(spin.IsValidChar(27));
  EXPECT_FALSE(spin.IsValidChar(13));
  // The thousand separator becomes the decimal one in the cell family; the other refuses it.
  spin.SetText("3");
  spin.SetSelection(1, 1);
  spin.Perform(WM_CHAR, ',');
  EXPECT_EQ(spin.Text(), "3.");
  TQnSpinEdit other(nullptr);
  other.SetSpinType(sptFloat);
  EXPECT_FALSE(other.IsValidChar(','));
}

TEST(SpinEdit, DateStepsByThePartUnderTheCaret) {
  InstallHeadlessBackend();
  TFormats formats("dd/mm/yyyy", "hh:nn:ss");
  TCellSpinEdit spin(nullptr);
  spin.SetSpinType(sptDate);
  spin.MinDateValue = spin.MaxDateValue = 0;
  // Both limits are 0, and the text "0" gives a date within an hour of now.
  spin.SetText("0");
  EXPECT_NEAR(spin.DateValue(), Now(), 1.0 / 24);
  spin.SetText("12/05/2000");
  // Caret 4 is in the month of "12/05/2000", caret 1 in the day, and caret 8 in the year. Each
  // step changes only that part.
  spin.SetSelection(4, 4);
  spin.UpClick(nullptr);
  EXPECT_EQ(spin.Text(), "12/06/2000");
  spin.SetSelection(1, 1);
  spin.UpClick(nullptr);
  EXPECT_EQ(spin.Text(), "13/06/2000");
  spin.SetSelection(8, 8);
  spin.UpClick(nullptr);
  EXPECT_EQ(spin.Text(), "13/06/2001");
  // A year step from 29 February clamps to 28 February instead of raising.
  spin.SetText("29/02/2000");
  spin.SetSelection(8, 8);
  EXPECT_NO_THROW(spin.UpClick(nullptr));
  // One year from 29/02/2000 gives 28/02/2001 upward and 28/02/1999 downward.
  EXPECT_EQ(spin.Text(), "28/02/2001");
  spin.SetText("29/02/2000");
  spin.SetSelection(8, 8);
  spin.DownClick(nullptr);
  EXPECT_EQ(spin.Text(), "28/02/1999");
}

TEST(SpinEdit, MonthDayOrderStillStepsDaysFirst) {
  InstallHeadlessBackend();
  TFormats formats("mm/dd/yyyy", "hh:nn:ss");
  TCellSpinEdit spin(nullptr);
  spin.SetSpinType(sptDate);
  spin.SetText("05/12/2000");
  // Caret 0 sits in the month here, yet the step changes the day from 12 to 13.
  spin.SetSelection(0, 0);
  spin.UpClick(nullptr);
  EXPECT_EQ(spin.Text(), "05/13/2000");
}

TEST(SpinEdit, TimeStepsWrapAroundMidnightBothWays) {
  InstallHeadlessBackend();
  TFormats formats("dd/mm/yyyy", "hh:nn:ss");
  TCellSpinEdit spin(nullptr);
  spin.SetSpinType(sptTime);
  spin.SetText("23:30:00");
  spin.SetSelection(0, 0);
  spin.UpClick(nullptr);
  // Hour steps wrap: 23:30 plus one hour gives 00:30, and two steps down from there give 22:30.
  EXPECT_EQ(spin.Text(), "00:30:00");
  // Below 00:00:00 the time wraps to the day's end instead of turning negative.
  spin.SetSelection(0, 0);
  spin.DownClick(nullptr);
  spin.SetSelection(0, 0);
  spin.DownClick(nullptr);
  EXPECT_EQ(spin.Text(), "22:30:00");
  spin.SetText("00:00:10");
  spin.SetSelection(7, 7);
  // Caret 7 is in the seconds. Eleven steps down from 00:00:10 pass 00:00:00 and end at 23:59:59,
  // and TimeValue stays non-negative.
  for (int i = 0; i < 11; ++i) spin.DownClick(nullptr);
  EXPECT_EQ(spin.Text(), "23:59:59");
  EXPECT_GE(spin.TimeValue(), 0.0);
}

TEST(SpinEdit, HexadecimalTextAndItsPrefix) {
  InstallHeadlessBackend();
  TQnSpinEdit spin(nullptr);
  spin.SetSpinType(sptHex);
  spin.SetText("0x1F");
  EXPECT_EQ(spin.HexValue(), 31);
  spin.SetText("0x1f");
  EXPECT_EQ(spin.HexValue(), 31);
  spin.SetText("0x1A2");
  EXPECT_EQ(spin.HexValue(), 0x1A2);
  // Caret 1 lies inside the "0x" prefix. A digit is refused there, and Delete leaves the text as
  // it was.
  spin.SetSelection(1, 1);
  EXPECT_FALSE(spin.IsValidChar('5'));
  spin.Perform(WM_KEYDOWN, VK_DELETE);
  EXPECT_EQ(spin.Text(), "0x1A2");
  spin.SetHexValue(255);
  EXPECT_EQ(spin.Text(), "0xFF");
  // The cell family has no hexadecimal kind.
  TCellSpinEdit cell(nullptr);
  cell.SetSpinType(sptHex);
  // Setting sptHex on the cell spin edit leaves it at sptNormal.
  EXPECT_EQ(cell.SpinType(), sptNormal);
}

// An arrow key steps a standalone spin edit once and goes no further: the platform's edit would
// hand a key left unused to the window around it.
TEST(SpinEdit, TheArrowKeysAreTakenByTheStepTheyMake) {
  InstallHeadlessBackend();
  TQnSpinEdit spin(nullptr);
  spin.SetSpinType(sptFloat);
  spin.IncrementFloat = 0.1;
  spin.MaxFloatValue = 4;
  spin.SetFloatValue(0.5);
  // A handled arrow returns non-zero: 0.5 + 0.1 gives 0.6, and two steps down give 0.4.
  EXPECT_NE(spin.Perform(WM_KEYDOWN, VK_UP), 0);
  EXPECT_EQ(spin.Text(), "0.6");
  EXPECT_NE(spin.Perform(WM_KEYDOWN, VK_DOWN), 0);
  EXPECT_NE(spin.Perform(WM_KEYDOWN, VK_DOWN), 0);
  EXPECT_EQ(spin.Text(), "0.4");
  EXPECT_EQ(spin.Perform(WM_KEYDOWN, VK_F5), 0) << "a key it does not use is passed on";
}

TEST(SpinEdit, EditorDisabledStillStepsAndReadOnlyBeeps) {
  InstallHeadlessBackend();
  TCellSpinEdit spin(nullptr);
  // With the editor disabled, typing and pasting change nothing, but the up arrow still steps 5 to
  // 6.
  spin.EditorEnabled = false;
  spin.SetValue(5);
  spin.SetSelection(1, 1);
  spin.Perform(WM_CHAR, '3');
  EXPECT_EQ(spin.Text(), "5");
  spin.Perform(WM_KEYDOWN, VK_UP);
  EXPECT_EQ(spin.Value(), 6);
  Clipboard().SetAsText("9");
  spin.Perform(WM_PASTE);
  EXPECT_EQ(spin.Value(), 6);
  spin.SetReadOnly(true);
  const int beeps = Beeps();
  // When read-only, a click neither steps nor stays silent: it beeps once.
  spin.UpClick(nullptr);
  EXPECT_EQ(spin.Value(), 6);
  EXPECT_EQ(Beeps(), beeps + 1);
}

TEST(SpinEdit, HeldButtonRepeatsAfter400AndEvery100Milliseconds) {
  InstallHeadlessBackend();
  TCellSpinEdit spin(nullptr);
  spin.SetBounds(0, 0, 80, 24);
  TQnTimerSpeedButton& up = spin.Button().UpButton();
  int clicks = 0;
  spin.Button().OnUpClick = [&clicks](TObject*) { ++clicks; };
  // Pressing the up button starts its repeat timer at 400 ms. After the first expiry the interval
  // is 100 ms, and releasing the button stops the timer.
  up.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  ASSERT_NE(up.RepeatTimer(), nullptr);
  EXPECT_EQ(up.RepeatTimer()->Interval(), 400u);
  EXPECT_TRUE(up.RepeatTimer()->Enabled());
  for (int tick = 0; tick < 7; ++tick) up.TimerExpired();  // 400, 500, ... 1000 ms
  EXPECT_EQ(up.RepeatTimer()->Interval(), 100u);
  up.Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_FALSE(up.RepeatTimer()->Enabled());
  EXPECT_EQ(clicks, 7 + 1);  // the timer's clicks and the button's own
}

TEST(EditButton, SizesUnitsAndTheClipboardSwitch) {
  InstallHeadlessBackend();
  TCellEditButton button(nullptr);
  button.SetWidth(10);
  // A width of 10 comes back as 15.
  EXPECT_EQ(button.Width(), 15);

  TCellEditBtn edit(nullptr);
  EXPECT_EQ(edit.Text(), "0");
  // With the editor disabled, paste and cut leave "kept" alone, but a typed 's' still goes in at
  // caret 4.
  edit.EditorEnabled = false;
  edit.SetText("kept");
  edit.SelectAll();
  Clipboard().SetAsText("pasted");
  edit.Perform(WM_PASTE);
  edit.Perform(WM_CUT);
  EXPECT_EQ(edit.Text(), "kept");
  edit.SetSelection(4, 4);
  edit.Perform(WM_CHAR, 's');
  EXPECT_EQ(edit.Text(), "kepts");
  int clicked = 0;
  edit.OnClickBtn = [&clicked](TObject*) { ++clicked; };
  // F4 fires OnClickBtn once.
  edit.Perform(WM_KEYDOWN, VK_F4);
  EXPECT_EQ(clicked, 1);

  TCellUnitEditBtn unit(nullptr);
  unit.SetBounds(0, 0, 120, 24);
  EXPECT_TRUE(unit.RightAlign());
  const int right = unit.FormatRect().Right;
  // A unit space of 40 moves the format rectangle's right edge in by 20.
  unit.SetUnitSpace(40);
  EXPECT_EQ(unit.FormatRect().Right, right - 20);
  // The units menu: an empty list leaves the unit as it is; a choice takes that unit.
  unit.SetUnitID("kg");
  {
    THeadlessModalScript script;
    // With an empty units list, the scripted popup is cancelled and the unit stays "kg". Once
    // units exist, choosing "lb" sets it.
    script.ExpectCancel(mkPopupMenu, "");
    unit.ClickButton();
  }
  EXPECT_EQ(unit.UnitID(), "kg");
  unit.Units().Add("kg");
  unit.Units().Add("lb");
  {
    THeadlessModalScript script;
    script.ExpectMenu("", "lb");
    unit.ClickButton();
  }
  EXPECT_EQ(unit.UnitID(), "lb");
}

TEST(FlatCombo, ButtonWidthColoursAndTheSimpleStyle) {
  InstallHeadlessBackend();
  TQnComboBox combo(nullptr);
  const int width = combo.ButtonWidth();
  // Widths 13 and 33 are ignored, and the limits 14 and 32 are accepted.
  combo.SetButtonWidth(13);
  combo.SetButtonWidth(33);
  EXPECT_EQ(combo.ButtonWidth(), width);
  combo.SetButtonWidth(14);
  EXPECT_EQ(combo.ButtonWidth(), 14);
  combo.SetButtonWidth(32);
  EXPECT_EQ(combo.ButtonWidth(), 32);

  TCustomControl parent(nullptr);
  parent.SetColor(clGray);
  combo.SetParent(&parent);
  combo.SetColor(clYellow);
  // While disabled, the combo shows its parent's gray. On enabling it again, its own yellow
  // returns and ParentColor reads false, even though it was set to true while disabled.
  combo.SetEnabled(false);
  EXPECT_EQ(combo.Color(), clGray);
  combo.SetParentColor(true);
  combo.SetEnabled(true);
  EXPECT_EQ(combo.Color(), clYellow);
  EXPECT_FALSE(combo.ParentColor());

  // The flat button face lies right; a simple combo box gets the frame only.
  combo.SetButtonWidth(18);
  combo.SetBounds(0, 0, 100, 24);
  auto buttonFace = [&combo](TComboBoxStyle style) {
    combo.SetStyle(style);
    TBitmap image(100, 24);
    image.Canvas().Brush().SetColor(clWhite);
    image.Canvas().FillRect(Rect(0, 0, 100, 24));
    combo.DrawFlat(image.Canvas());
    // With an 18 px button in a 100 px wide box, x = 83 falls inside the button (82–99). A
    // drop-down paints the button face there, while a simple combo leaves the white fill.
    const COLORREF px = image.PixelAt(83, 12);
    image.ReleaseCanvas();
    return px;
  };
  EXPECT_EQ(buttonFace(csDropDown), ColorToRGB(clBtnFace));
  EXPECT_EQ(buttonFace(csSimple), ColorToRGB(clWhite));
  // `parent` is declared after `combo`, so it is destroyed first. Detaching here keeps `combo`
  // from outliving its parent while still attached.
  combo.SetParent(nullptr);
}

}  // namespace
