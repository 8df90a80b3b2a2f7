/*
 * Checks what the three replace dialogs were given and runs the chosen replacement on the server.
 * Each OK handler turns field names into codes through the list that ReplaceFieldList builds,
 * stops with an error box on an unknown field or a missing value, asks for confirmation and then
 * fills a TReplaceChoice. SearchandReplace saves the shown record, lets ShowWindow collect a
 * choice, sends it through the session's server-function steps (InitializeRequest, SetParameter,
 * GetServerPath, CheckResult) and reloads the record.
 */
#include "client/core/replace_logic.h"

#include "client/core/record_window.h"
#include "platform/ui/modal_service.h"

namespace {

const std::string Q = "\"";

void ErrorBox(const std::string& Text) { MessageDlg(Text, mtError, {mbOK}); }
bool Confirmed(const std::string& Text) { return MessageDlg(Text, mtConfirmation, mbYesNo) != mrNo; }

}  // namespace

std::vector<TReplaceField> ReplaceFieldList(const TConfiguration& Config) {
  std::vector<TReplaceField> List;
  // Field codes are 0-9 for the description names, 10-19 for the detail names and 23-28 for the
  // other names. Codes 20-22 are never produced.
  for (int i = 0; i < 10; ++i) List.push_back({Config.DescriptionNames[i], i});
  for (int i = 0; i < 10; ++i) List.push_back({Config.DetailNames[i], 10 + i});
  for (int i = 0; i < 6; ++i) List.push_back({Config.OtherNames[i], 23 + i});
  return List;
}

// This is a linear search by display name, and the first match wins. A name that is not in the
// list, including an empty selection, gives -1, which each OK handler treats as "no field chosen".
int TReplaceChecks::CodeOf(const std::string& Text) const {
  for (const auto& F : FFields)
    if (F.Name == Text) return F.Code;
  return -1;
}

bool TReplaceChecks::OKBtnClick(const std::string& Field, const std::string& OldValue,
                                const std::string& NewValue, TReplaceChoice& Choice) const {
  const int Code = CodeOf(Field);
  if (Code < 0) {
    ErrorBox("Please select a field from the field list.");
    return false;
  }
  // An empty OldValue is allowed here, unlike the values checked in the other two handlers.
  if (!Confirmed("All occurrences of " + Q + OldValue + Q + " will be replaced by " + Q + NewValue + Q +
                 " in field " + Field + ". Are you sure you want to continue ?"))
    return false;
  // The leading 1 here, the 2 in OKDefaultClick and the 3 in ConditionalOKClick select Replace,
  // SetDefault and SetConditional in SearchandReplace. The -1 marks that there is no conditional
  // field.
  Choice = {1, true, Code, -1, OldValue, NewValue};
  return true;
}

bool TReplaceChecks::OKDefaultClick(const std::string& Field, const std::string& Value,
                                    TReplaceChoice& Choice) const {
  const int Code = CodeOf(Field);
  if (Code < 0) {
    ErrorBox("Please select a field from the field list.");
    return false;
  }
  if (Value.empty()) {
    ErrorBox("Please enter default value.");
    return false;
  }
  if (!Confirmed(Field + " will be loaded with " + Value + ".  Are you sure you want to continue ?")) return false;
  Choice = {2, true, Code, -1, "", Value};
  return true;
}

bool TReplaceChecks::ConditionalOKClick(const std::string& ConditionalField, const std::string& LoadField,
                                        const std::string& Conditional, const std::string& LoadValue,
                                        TReplaceChoice& Choice) const {
  const int CCode = CodeOf(ConditionalField), LCode = CodeOf(LoadField);
  if (CCode < 0) {
    ErrorBox("Please select a conditional field from the field list.");
    return false;
  }
  if (LCode < 0) {
    ErrorBox("Please select a load field from the field list.");
    return false;
  }
  if (Conditional.empty()) {
    ErrorBox("Please enter a conditional value.");
    return false;
  }
  if (LoadValue.empty()) {
    ErrorBox("Please enter a load value.");
    return false;
  }
  if (!Confirmed(LoadField + " will be loaded with " + LoadValue +
                 " when the condition is met.  Are you sure you want to continue ?"))
    return false;
  Choice = {3, true, LCode, CCode, Conditional, LoadValue};
  return true;
}

std::string ReplaceCountText(const std::string& Count, const std::string& OldValue) {
  if (Count == "0") return OldValue + " was not found.";
  if (Count == "1") return "1 replacement was made.";
  return Count + " replacements were made.";
}

void SearchandReplace(TRecordWindow& W, const std::function<TReplaceChoice()>& ShowWindow) {
  // The record is reloaded at the end: edits that could not be saved would go with it.
  if (!W.SaveRecord(W.Buffers.Current, true)) return;
  W.BeginModal();
  const TReplaceChoice Choice = ShowWindow ? ShowWindow() : TReplaceChoice{};
  W.EndModal();
  // The range check keeps Functions[Choice.Mode - 1] inside the three names.
  if (Choice.Accepted && Choice.Mode >= 1 && Choice.Mode <= 3) {
    static const char* const Functions[] = {"Replace", "SetDefault", "SetConditional"};
    TServerSession& S = W.Session();
    S.InitializeRequest();
    S.SetParameter("Function", Functions[Choice.Mode - 1], true);
    S.SetParameter("field", std::to_string(Choice.Field), false);
    // cfield is sent empty unless the mode is 3.
    S.SetParameter("cfield", Choice.Mode == 3 ? std::to_string(Choice.ConditionalField) : "", false);
    S.SetParameter("oldvalue", Choice.OldValue, false);
    S.SetParameter("newvalue", Choice.NewValue, false);
    std::vector<std::string> Lines;
    W.BeginModal();
    // CheckResult("Replace") succeeds only when the reply has more than two lines, so Lines[2]
    // always exists here.
    if (S.GetServerPath() && S.CheckResult("Replace", &Lines))
      MessageDlg(ReplaceCountText(Lines[2], Choice.OldValue), mtInformation, {mbOK});
    else
      MessageDlg(TRecordWindow::RequestProblemText, mtError, {mbOK});
    W.EndModal();
  }
  // The record is reloaded whether the window was accepted, cancelled or the request failed.
  W.GetRecord("G" + W.Number());
}
