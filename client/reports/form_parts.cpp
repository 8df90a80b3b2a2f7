/*
 * Builds single controls in code and wires their events: a top tool bar and its buttons, the
 * record tools, list and progress helpers, Escape handling and type-ahead for forms, and the
 * preview window's sheets, lists, page navigator and inch spin edits. Each builder creates its
 * control with the given owner, which frees it, parents and places it, and returns the pointer for
 * the caller to keep. The record tools call through TReportHost only when clicked, so its OpenTool
 * may be set after the buttons exist. MakeInchSpin and InchValue are used as a pair: one sets the
 * range, the other reads a checked value back.
 */
#include "client/reports/form_parts.h"

#include <algorithm>
#include <cmath>

#include "client/reports/report_common.h"
#include "controls/grid/cell_spin.h"
#include "platform/rtl/sysutils.h"
#include "print/preview.h"
#include "print/preview_companions.h"
#include "platform/ui/edits.h"
#include "platform/ui/forms.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/page_control.h"
#include "platform/ui/screen.h"
#include "platform/ui/small_controls.h"
#include "platform/ui/tool_bar.h"

namespace form_parts {

TToolBar* MakeToolBar(TComponent* Owner, TWinControl* Form) {
  auto* Bar = new TToolBar(Owner);
  Bar->SetName("ToolBar");
  Bar->SetParent(Form);
  Bar->SetAlign(alTop);
  Bar->SetFlat(true);
  Bar->SetShowCaptions(true);
  // Buttons 24 high in a bar 28 high leave 2 pixels above and below each button.
  Bar->SetButtonHeight(24);
  Bar->SetButtonWidth(40);
  Bar->SetHeight(28);
  return Bar;
}

TToolButton* AddToolButton(TComponent* Owner, TToolBar* Bar, const std::string& Name, const std::string& Caption,
                           const std::string& Hint, std::function<void()> Click) {
  auto* B = new TToolButton(Owner);
  B->SetName(Name);
  B->SetCaption(Caption);
  B->SetHint(Hint);
  B->SetShowHint(true);
  // A Left of 100 pixels per control already on the bar puts the new button past all of them when
  // it is parented, so buttons appear in the order they were added.
  B->SetLeft(Bar->ControlCount() * 100);
  B->SetParent(Bar);
  // An empty Click leaves OnClick unset, and the button does nothing when pressed.
  if (Click) B->OnClick = [Click](TObject*) { Click(); };
  return B;
}

TToolButtons AddRecordTools(TComponent* Owner, TToolBar* Bar, TReportHost& Host) {
  // Host is captured by reference, so it must outlive the bar's buttons; Name is a string literal
  // and lives for the whole program.
  auto Tool = [&Host](const char* Name) {
    return [&Host, Name] {
      // OpenTool is looked up at click time, not when the button is built, so a host that sets it
      // later still works.
      if (Host.OpenTool) Host.OpenTool(Name);
    };
  };
  TToolButtons B;
  B.Calculator = AddToolButton(Owner, Bar, "CalculatorTBtn", "Calc", "Display Calculator", Tool("Calculator"));
  B.Calendar = AddToolButton(Owner, Bar, "CalendarTBtn", "Date", "Display Calendar", Tool("Calendar"));
  B.CD = AddToolButton(Owner, Bar, "CDTBtn", "CD", "Display CD Player", Tool("CD Player"));
  return B;
}

int LastSelected(TListBox& List) {
  // In a multi-select list the loop keeps the highest selected index (items 1 and 4 selected gives
  // 4); with none selected the result stays ItemIndex.
  int Last = List.ItemIndex();
  if (List.MultiSelect())
    for (int i = 0; i < List.Items().Count(); ++i)
      if (List.Selected(i)) Last = i;
  return Last;
}

TControl* MakeProgressBar(TComponent* Owner, TWinControl* Parent, const std::string& Name, int Left, int Top,
                          int Width, int Height) {
  // The result is typed as TControl so callers can hold the bar without including the progress bar
  // header.
  auto* Bar = new TProgressBar(Owner);
  Bar->SetName(Name);
  Bar->SetParent(Parent);
  Bar->SetBounds(Left, Top, Width, Height);
  return Bar;
}

void SetProgressPosition(TControl* Bar, int Position) {
  // dynamic_cast yields null for a null pointer or any other kind of control, and the call then
  // does nothing.
  if (auto* P = dynamic_cast<TProgressBar*>(Bar)) P->SetPosition(Position);
}

void CloseOnEscape(TCustomForm& Form, TMessage& Message) {
  // Acts only on an Escape dialog key whose Result is still 0, meaning nothing in the form's own
  // handling claimed it.
  if (Message.Msg != CM_DIALOGKEY || Message.WParam != VK_ESCAPE || Message.Result != 0) return;
  // Shift-Escape, Ctrl-Escape and similar combinations are left alone.
  if (!KeyboardShiftState().Empty()) return;
  // Result 1 marks the key as handled before the form closes.
  Message.Result = 1;
  Form.Close();
}

TPoint CursorPosition() {
  TPoint P{0, 0};
  GetCursorPos(&P);
  return P;
}

void TypeAheadInto(TCustomForm& Form, TCustomEdit& Box, const std::u32string& Keys) {
  // Nothing happens for no keys or a read-only box, and its text stays as it is.
  if (Keys.empty() || Box.ReadOnly()) return;
  Form.SetActiveControl(&Box);
  // With all text selected, the first WM_CHAR replaces it: a box holding "abc" given "xy" ends
  // with "xy".
  Box.SelectAll();
  for (char32_t Key : Keys) Box.Perform(WM_CHAR, Key);
  // Turned off after the keys go in, so focusing the box later does not select the typed text for
  // the next key to replace.
  Box.SetAutoSelect(false);
}

}  // namespace form_parts

namespace form_parts {

TTabSheet* AddSheet(TComponent* Owner, TPageControl* Book, const std::string& Name, const std::string& Caption) {
  auto* S = new TTabSheet(Owner);
  S->SetName(Name);
  S->SetCaption(Caption);
  S->SetPageControl(Book);
  return S;
}

TPgPropertyComboBox* MakePreviewList(TComponent* Owner, TWinControl* Parent, const std::string& Name, int Left, int Top,
                                     int Width, TPgPreview* Preview, TPgComboPropertyType Property) {
  auto* List = Make<TPgPropertyComboBox>(Owner, Parent, Name, Left, Top, Width, 21);
  List->SetPreviewProperty(Property);
  List->SetPreview(Preview);
  return List;
}

TPgPageNavigator* MakePageNavigator(TComponent* Owner, TWinControl* Parent, int Left, int Top, TPgPreview* Preview) {
  // Small buttons leave the window's other tools their room; printing has buttons of its own.
  auto* Navigator = Make<TPgPageNavigator>(Owner, Parent, "Navigator", Left, Top, 232, 28);
  // Ten buttons of 22 pixels plus a border of 3 and a group spacing of 4 fit the 232 by 28 area
  // given above.
  Navigator->SetButtonWidth(22);
  Navigator->SetButtonHeight(22);
  Navigator->SetBorderWidth(3);
  Navigator->SetGroupSpacing(4);
  TPgNavigateBtns Shown;
  for (TPgNavigateBtn B : {gmFirstPage, gmPrevPage, gmNextPage, gmLastPage, gmZoomIn, gmZoomOut, gmActualSize,
                           gmFitWidth, gmFitHeight, gmFitWholePage})
    Shown.Include(B);
  Navigator->SetVisibleButtons(Shown);
  // Auto size is turned on only after the button set is final, so the size is worked out from the
  // ten shown buttons.
  Navigator->SetNavAutoSize(true);
  Navigator->SetPreview(Preview);
  return Navigator;
}

TQnSpinEdit* MakeInchSpin(TComponent* Owner, TWinControl* Parent, const std::string& Name, int Left, int Top,
                          int Width, double Value, double Max) {
  auto* Spin = Make<TQnSpinEdit>(Owner, Parent, Name, Left, Top, Width, 21);
  // Float mode makes the edit use the MinFloatValue, MaxFloatValue and IncrementFloat fields set
  // below.
  Spin->SetSpinType(sptFloat);
  Spin->MinFloatValue = 0;
  Spin->MaxFloatValue = Max;
  Spin->IncrementFloat = 0.1;
  // The value is set after the range, so it is taken against 0 to Max.
  Spin->SetFloatValue(Value);
  return Spin;
}

double InchValue(const TQnSpinEdit* Spin, double Low, double High, double Fallback) {
  double V = Fallback;
  // Text that does not parse, or parses to infinity or NaN, gives Fallback; otherwise the spin's
  // own FloatValue is used.
  if (!TryStrToFloat(Spin->Text(), V) || !std::isfinite(V)) V = Fallback;
  else V = Spin->FloatValue();
  // std::clamp needs Low no greater than High; for example text "7" with a range of 0 to 4 gives
  // 4, and text "abc" with Fallback 0.5 gives 0.5.
  return std::clamp(V, Low, High);
}

}  // namespace form_parts
