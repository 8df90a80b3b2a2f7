/*
 * Holds the checks behind the range, schedule and skill dialogs, and the dialogs themselves. The
 * criterion functions prefill edits from a search term and, on OK, test the entered values; on
 * success they write them into the term when there is one and into the row's cell text, and on
 * failure they return a message and which edit to refocus. TSelectRangeForm serves both range and
 * schedule, adding day boxes and a time mask for the schedule, while Prepare supplies a plain
 * range's mask and defaults. Finish ends the modal loop with mrOk or shows the message and
 * refocuses. TSelectSkillsForm does the same for a skill from the host's item names.
 */
#include "client/reports/criterion_dialogs.h"

#include "client/reports/form_parts.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/edits.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/mask_edit.h"
#include "platform/ui/modal_service.h"
#include "platform/ui/std_buttons.h"
#include "platform/ui/std_painted.h"

using form_parts::Make;
using form_parts::MakeCaptioned;

namespace criterion {

// Case-insensitive substring test, so "DateTime" and "Birth Date" both count.
bool IsDateKind(const std::string& Kind) { return LowerCase(Kind).find("date") != std::string::npos; }

TRangeEdits RangePrefill(const TSearchTerm& Term, const std::string& LowDefault, const std::string& HighDefault) {
  TRangeEdits E;
  // The specific box is prefilled only when both texts match, the way RangeSpecificOK stores a
  // single value: Text1 = Text2 = "42" gives Record "42", while "10" and "20" give an empty
  // Record, Low "10" and High "20".
  E.Record = Term.Text2 == Term.Text1 ? Term.Text2 : std::string();
  E.Low = Term.Text1.empty() ? LowDefault : Term.Text1;
  E.High = Term.Text2.empty() ? HighDefault : Term.Text2;
  return E;
}

TRangeEdits SchedulePrefill(const TSearchTerm& Term, std::string& Day) {
  TRangeEdits E;
  // Unlike RangePrefill, the specific box always gets the from-time; missing times default to the
  // whole day, 00:00 to 24:00.
  E.Record = E.Low = Term.Text1.empty() ? "00:00" : Term.Text1;
  E.High = Term.Text2.empty() ? "24:00" : Term.Text2;
  Day = Term.Text3.empty() ? "Any Day" : Term.Text3;
  return E;
}

static TCriterionCheck CheckRange(const std::string& From, const std::string& To) {
  // From is tested first, so with both empty only the from message shows and focus goes to the
  // from box.
  if (From.empty()) return {FromMissing, 1};
  if (To.empty()) return {ToMissing, 2};
  return {};
}

TCriterionCheck RangeOK(TSearchTerm* Term, std::string& Cell, const std::string& From, const std::string& To) {
  TCriterionCheck C = CheckRange(From, To);
  if (!C.Message.empty()) return C;
  if (Term) {
    Term->Text1 = From;
    Term->Text2 = To;
  }
  // The cell reads like "10 < 20".
  Cell = From + " < " + To;
  return C;
}

TCriterionCheck RangeSpecificOK(TSearchTerm* Term, std::string& Cell, const std::string& Value) {
  if (Value.empty()) return {ValueMissing, 3};
  // A specific value is stored as a range with equal ends: 42 becomes Text1 = Text2 = "42".
  if (Term) Term->Text1 = Term->Text2 = Value;
  Cell = Value;
  return {};
}

TCriterionCheck ScheduleOK(TSearchTerm* Term, std::string& Cell, const std::string& From, const std::string& To,
                           const std::string& Day) {
  TCriterionCheck C = CheckRange(From, To);
  if (!C.Message.empty()) return C;
  if (Term) {
    Term->Text1 = From;
    Term->Text2 = To;
    Term->Text3 = Day;
  }
  // The cell reads like "09:00 < 17:00 on Monday".
  Cell = From + " < " + To + " on " + Day;
  return C;
}

TCriterionCheck ScheduleSpecificOK(TSearchTerm* Term, std::string& Cell, const std::string& Value,
                                   const std::string& Day) {
  if (Value.empty()) return {ValueMissing, 3};
  if (Term) {
    Term->Text1 = Term->Text2 = Value;
    Term->Text3 = Day;
  }
  Cell = Value + " on " + Day;
  return {};
}

std::string SkillCellText(const std::string& Skill, const std::string& From, const std::string& To,
                          const std::string& Notes) {
  std::string Text = Skill;
  // The wording follows which ends are set: both gives "Welding with proficiency 2 < 5", only From
  // gives "with proficiency >2", only To gives "with proficiency < 5"; neither adds nothing.
  if (!From.empty() && !To.empty())
    Text += " with proficiency " + From + " < " + To;
  else if (!From.empty())
    Text += " with proficiency >" + From;
  else if (!To.empty())
    Text += " with proficiency < " + To;
  if (!Notes.empty()) Text += " Notes " + Notes;
  return Text;
}

TCriterionCheck SkillsOK(TSearchTerm* Term, std::string& Cell, const std::array<std::string, 100>& ItemNames,
                         const std::string& Skill, const std::string& From, const std::string& To,
                         const std::string& Notes, bool Partial) {
  bool Known = false;
  // A skill is known only when it equals one of the 100 item names exactly; an empty skill fails
  // even if some names are empty.
  if (!Skill.empty())
    for (const auto& Name : ItemNames) Known = Known || (Name == Skill);
  if (!Known) return {SkillInvalid, 1};
  if (Term) {
    Term->Text1 = From;
    Term->Text2 = To;
    Term->Text4 = Notes;
    Term->Text5 = Skill;
    // Number keeps the match kind, 2 partial and 1 full; the skills dialog opens on Full Match
    // only for 1.
    Term->Number = Partial ? 2 : 1;
  }
  Cell = SkillCellText(Skill, From, To, Notes);
  return {};
}

}  // namespace criterion

// ---- The range and schedule dialog -------------------------------------------------------------

namespace {
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
}

TSelectRangeForm::TSelectRangeForm(TReportHost& Host, TSearchTerm* Term, std::string& Cell, bool Schedule)
    : TForm(nullptr), FHost(Host), FTerm(Term), FCell(Cell), FSchedule(Schedule) {
  SetName(Schedule ? "SelectScheduleForm" : "SelectRangeForm");
  SetCaption(Schedule ? "Select Schedule" : "Select Range");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 400, 210);
  auto* RangeBox = MakeCaptioned<TGroupBox>(this, this, "RangeBox", "Include Record Range:", 8, 8, 384, 80);
  MakeCaptioned<TLabel>(this, RangeBox, "FromLabel", "From:", 8, 24, 40, 17);
  LowValue = Make<TMaskEdit>(this, RangeBox, "LowValue", 50, 20, 90, 21);
  MakeCaptioned<TLabel>(this, RangeBox, "ToLabel", "To:", 150, 24, 24, 17);
  HighValue = Make<TMaskEdit>(this, RangeBox, "HighValue", 176, 20, 90, 21);
  RangeOKBtn = MakeCaptioned<TButton>(this, RangeBox, "RangeOKBtn", "OK", 300, 18, 75, 25);
  auto* RecordBox = MakeCaptioned<TGroupBox>(this, this, "RecordBox", "Include Specific Record:", 8, 96, 384, 64);
  RecordValue = Make<TMaskEdit>(this, RecordBox, "RecordValue", 50, 24, 216, 21);
  RecordOKBtn = MakeCaptioned<TButton>(this, RecordBox, "RecordOKBtn", "OK", 300, 22, 75, 25);
  CancelBtn = MakeCaptioned<TButton>(this, this, "CancelBtn", "Cancel", 317, 170, 75, 25);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  // The schedule sets its own mask and prefill here; a plain range gets them from Prepare instead.
  if (Schedule) {
    MakeCaptioned<TLabel>(this, RangeBox, "OnLabel", "On:", 8, 52, 30, 17);
    Day2 = Make<TComboBox>(this, RangeBox, "Day2", 50, 48, 120, 21);
    Day1 = Make<TComboBox>(this, RecordBox, "Day1", 150, 24, 116, 21);
    RecordValue->SetWidth(90);
    Day1->Items().Add("Any Day");
    for (const char* D : kDays) {
      Day1->Items().Add(D);
      Day2->Items().Add(D);
    }
    for (TMaskEdit* E : {LowValue, HighValue, RecordValue}) E->SetEditMask("!90:00;1;_");
    std::string Day;
    // With no term an empty one supplies the defaults, so a new row opens on 00:00 to 24:00 and
    // "Any Day".
    const TSearchTerm Empty;
    const auto Edits = criterion::SchedulePrefill(Term ? *Term : Empty, Day);
    LowValue->SetText(Edits.Low);
    HighValue->SetText(Edits.High);
    RecordValue->SetText(Edits.Record);
    Day1->SetText(Day);
    Day2->SetText(Day);
  }
  RangeOKBtn->OnClick = [this](TObject*) {
    // Both ends are trimmed, so a box holding only spaces counts as empty and gets the
    // missing-value message.
    const std::string From = Trim(LowValue->Text()), To = Trim(HighValue->Text());
    Finish(FSchedule ? criterion::ScheduleOK(FTerm, FCell, From, To, Day2->Text())
                     : criterion::RangeOK(FTerm, FCell, From, To));
  };
  RecordOKBtn->OnClick = [this](TObject*) {
    const std::string Value = Trim(RecordValue->Text());
    Finish(FSchedule ? criterion::ScheduleSpecificOK(FTerm, FCell, Value, Day1->Text())
                     : criterion::RangeSpecificOK(FTerm, FCell, Value));
  };
  for (TMaskEdit* E : {LowValue, HighValue, RecordValue}) {
    // A click may open the host's date menu, but only for date fields.
    E->OnClick = [this, E](TObject*) { EditClick(E); };
    // Enter in a box presses the OK of the box's own group: the range's or the specific record's.
    E->OnKeyDown = [this, E](TObject*, WORD& Key, TShiftState Shift) {
      // Only an unmodified Enter acts; Key is zeroed so the edit does not handle it as well.
      if (Key != VK_RETURN || !Shift.Empty()) return;
      Key = 0;
      (E == RecordValue ? RecordOKBtn : RangeOKBtn)->Click();
    };
  }
}

void TSelectRangeForm::Prepare(const std::string& LowDefault, const std::string& HighDefault,
                               const std::string& Mask, const std::string& FieldKind) {
  for (TMaskEdit* E : {LowValue, HighValue, RecordValue}) E->SetEditMask(Mask);
  const TSearchTerm Empty;
  // This prefill replaces whatever the boxes held; with no term, the defaults fill From and To and
  // the specific box stays empty.
  const auto Edits = criterion::RangePrefill(FTerm ? *FTerm : Empty, LowDefault, HighDefault);
  LowValue->SetText(Edits.Low);
  HighValue->SetText(Edits.High);
  RecordValue->SetText(Edits.Record);
  FDate = criterion::IsDateKind(FieldKind);
  // Date fields are read-only, so they are not typed into; a click opens the host's date menu when
  // it has one.
  for (TMaskEdit* E : {LowValue, HighValue, RecordValue}) E->SetReadOnly(FDate);
}

void TSelectRangeForm::TypeAhead(const std::u32string& Keys) { form_parts::TypeAheadInto(*this, *LowValue, Keys); }

void TSelectRangeForm::EditClick(TMaskEdit* Edit) {
  // Both are needed: non-date fields ignore clicks, and a host without a date menu does nothing.
  if (FDate && FHost.PopupDateMenu) FHost.PopupDateMenu(Edit);
}

void TSelectRangeForm::Finish(const TCriterionCheck& Check) {
  if (Check.Message.empty()) {
    SetModalResult(mrOk);
    return;
  }
  MessageDlg(Check.Message, mtInformation, TMsgDlgButtons{mbOK});
  // Focus 1 and 2 pick the from and to boxes; 3, or any other value, picks the specific-value box.
  TMaskEdit* Target = Check.Focus == 1 ? LowValue : Check.Focus == 2 ? HighValue : RecordValue;
  if (Target->CanFocus()) Target->SetFocus();
}

// ---- The skills dialog -------------------------------------------------------------------------

TSelectSkillsForm::TSelectSkillsForm(TReportHost& Host, TSearchTerm* Term, std::string& Cell)
    : TForm(nullptr), FHost(Host), FTerm(Term), FCell(Cell) {
  SetName("SelectSkillsForm");
  SetCaption("Select Skill");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 380, 220);
  const TFieldCaptions& C = Host.Captions;
  // Each label takes the host's column caption when one is set, else a fixed default.
  SkillLabel = MakeCaptioned<TLabel>(this, this, "SkillLabel", C.ItemColumns[0].empty() ? "Select Skill:" : C.ItemColumns[0], 8, 12, 100, 17);
  Skill = Make<TComboBox>(this, this, "Skill", 110, 8, 250, 21);
  // The list holds all 100 item names, empty ones included.
  for (const auto& Name : C.ItemNames) Skill->Items().Add(Name);
  ProficiencyLabel = MakeCaptioned<TLabel>(this, this, "ProficiencyLabel", C.ItemColumns[1].empty() ? "Proficiency" : C.ItemColumns[1], 8, 44, 100, 17);
  MakeCaptioned<TLabel>(this, this, "PFromLabel", "From", 110, 44, 36, 17);
  PLowValue = Make<TEdit>(this, this, "PLowValue", 148, 40, 70, 21);
  MakeCaptioned<TLabel>(this, this, "PToLabel", "To", 226, 44, 20, 17);
  pHighValue = Make<TEdit>(this, this, "pHighValue", 250, 40, 70, 21);
  NotesLabel = MakeCaptioned<TLabel>(this, this, "NotesLabel", C.ItemColumns[2].empty() ? "Notes:" : C.ItemColumns[2], 8, 76, 100, 17);
  Notes = Make<TEdit>(this, this, "Notes", 110, 72, 250, 21);
  FullMatch = MakeCaptioned<TRadioButton>(this, this, "FullMatch", "Full Match", 110, 104, 100, 17);
  PartialMatch = MakeCaptioned<TRadioButton>(this, this, "PartialMatch", "Partial Match", 220, 104, 110, 17);
  OKBtn = MakeCaptioned<TButton>(this, this, "OKBtn", "OK", 204, 150, 75, 25);
  OKBtn->SetDefault(true);
  CancelBtn = MakeCaptioned<TButton>(this, this, "CancelBtn", "Cancel", 285, 150, 75, 25);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  // Without a term every edit starts empty.
  if (Term) {
    PLowValue->SetText(Term->Text1);
    pHighValue->SetText(Term->Text2);
    Notes->SetText(Term->Text4);
    Skill->SetText(Term->Text5);
  }
  (Term && Term->Number == 1 ? FullMatch : PartialMatch)->SetChecked(true);
  OKBtn->OnClick = [this](TObject*) {
    // On failure the term and cell are untouched and only the skill box is refocused, since the
    // skill is the only value checked.
    const auto Check = criterion::SkillsOK(FTerm, FCell, FHost.Captions.ItemNames, Skill->Text(), PLowValue->Text(),
                                           pHighValue->Text(), Notes->Text(), PartialMatch->Checked());
    if (Check.Message.empty()) {
      SetModalResult(mrOk);
      return;
    }
    MessageDlg(Check.Message, mtInformation, TMsgDlgButtons{mbOK});
    if (Skill->CanFocus()) Skill->SetFocus();
  };
}
