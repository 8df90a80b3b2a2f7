/*
 * Tests the main window's report commands on the headless backend. Each test builds a
 * TReportWindows on the fixture's Host and a TMainCommands over it, sets up the fixture window's
 * configuration or editors, then calls a command inside a TCheckedModalScript that names every
 * message or form the command must show. The cases cover refusals for undefined fields, lookups of
 * name and money fields, recipients read from a grid, address order by scope, the barcode editor,
 * and a refused save stopping each command that opens a window.
 */
#include "client/reports/main_commands.h"

#include "client/core/record_window.h"
#include "client/reports/report_windows.h"
#include "platform/headless/headless_modal.h"
#include "reports_fixture.h"

namespace {

class MainCommandsTest : public ReportsTest {};

TEST_F(MainCommandsTest, MissingFieldsAreReportedAndNothingOpens) {
  TReportWindows Windows(Host);
  TMainCommands Commands(Windows);
  // The quantity word stands in the refusal messages, so mode 1 reports "Stock" and mode 2
  // "Desired Stock".
  Commands.QuantityWord = "Stock";
  TConfiguration& C = Window->Buffers.Configuration;
  // A definition without the shipped one's quantity fields.
  for (auto& K : C.DetailKinds) K.clear();
  for (auto& K : C.OtherKinds) K.clear();
  {
    TCheckedModalScript Script;
    Script.ExpectMessage("Stock field is not defined.", mrOk);
    EXPECT_FALSE(Commands.QuickOrderReport1Click(1));
  }
  // With a quantity kind now set on detail index 3, mode 2 is refused for its desired quantity
  // field instead.
  C.DetailKinds[3] = "Quantity";
  {
    TCheckedModalScript Script;
    Script.ExpectMessage("Desired Stock field is not defined.", mrOk);
    EXPECT_FALSE(Commands.QuickOrderReport1Click(2));
  }
  {
    TCheckedModalScript Script;
    Script.ExpectMessage(TMainCommands::EmailFieldMissing, mrOk);
    EXPECT_FALSE(Commands.Email1Click(1));
  }
}

TEST_F(MainCommandsTest, NameFieldMoneyFieldsAndGridRecipients) {
  TReportWindows Windows(Host);
  TMainCommands Commands(Windows);
  TConfiguration& C = Window->Buffers.Configuration;
  C.DetailNames[4] = "Contact NAME";
  C.DetailNames[9] = "Notes";
  // Only the field directly before counts: 5 looks at index 4, whose name holds "NAME" in
  // capitals, so the match ignores case.
  EXPECT_EQ(Commands.NameFieldBefore(5), 4);
  EXPECT_EQ(Commands.NameFieldBefore(21), -1);  // before other 1 comes detail 10
  C.DetailNames[9] = "Full name";
  EXPECT_EQ(Commands.NameFieldBefore(21), 9);
  // Index 0 has no field before it.
  EXPECT_EQ(Commands.NameFieldBefore(0), -1);

  // Clearing both kind lists leaves only the two money fields set below; "money" in lower case
  // still matches, and OtherKinds[1] is reported as "22" beside DetailKinds[2] as "2".
  C.DetailKinds = {};
  C.OtherKinds = {};
  C.DetailKinds[2] = "Money";
  C.OtherKinds[1] = "money";
  EXPECT_EQ(Commands.MoneyFields(), (std::vector<std::string>{"2", "22"}));

  // Row 0 holds the captions and column 0 the codes; row 3 has no code and is left out, so two
  // recipients come back, each checked.
  TQnStringGrid Grid(nullptr);
  Grid.SetColCount(3);
  Grid.SetRowCount(4);
  Grid.SetCells(1, 0, "Price");
  Grid.SetCells(0, 1, "11");
  Grid.SetCells(0, 2, "12");
  auto R = TMainCommands::GridRecipients(Grid);
  ASSERT_EQ(R.size(), 2u);
  EXPECT_EQ(R[1].Code, "12");
  EXPECT_EQ(R[1].Name, "");
  EXPECT_EQ(R[1].Address, "");
  EXPECT_TRUE(R[1].Checked);
  // Columns are found by their captions, so naming column 1 "Email" and column 2 "Customer Name"
  // fills the first recipient's address and name.
  Grid.SetCells(1, 0, "Email");
  Grid.SetCells(2, 0, "Customer Name");
  Grid.SetCells(1, 1, "a@example.com");
  Grid.SetCells(2, 1, "Ann");
  R = TMainCommands::GridRecipients(Grid);
  EXPECT_EQ(R[0].Name, "Ann");
  EXPECT_EQ(R[0].Address, "a@example.com");
}

TEST_F(MainCommandsTest, AddressOrderFollowsTheScope) {
  TReportWindows Windows(Host);
  TMainCommands Commands(Windows);
  TEntryList Entries;
  ReadEntryList(Session->Get("A"), Entries);
  ASSERT_EQ(Entries.size(), 40u);
  // Scope 1 keeps every entry; scope 2 keeps only the keys in Windows.List, which starts empty.
  EXPECT_EQ(Commands.AddressOrder(Entries, 1).size(), 40u);
  EXPECT_TRUE(Commands.AddressOrder(Entries, 2).empty());  // an empty search list
  Windows.List.Add(Entries[7]->Key, "x");
  EXPECT_EQ(Commands.AddressOrder(Entries, 2), (std::vector<std::string>{"7"}));
}

}  // namespace

#include "client/reports/barcode_forms.h"
#include "client/reports/record_print_form.h"
#include "platform/ui/mask_edit.h"
#include "platform/ui/std_buttons.h"

namespace {

TEST_F(MainCommandsTest, BarcodeEditorTakesAUniqueValueAndPrintsItsLabel) {
  Window->Buffers.Configuration.DetailKinds[0] = "Barcode";
  TReportWindows Windows(Host);
  TMainCommands Commands(Windows);
  TCheckedModalScript Script;
  int Drawn = -1;
  // The print form is expected second because the editor's Print button opens it before OK closes
  // the editor.
  Script.ExpectForm("Edit Barcode", [](TCustomForm& C) {
    auto& F = dynamic_cast<TEditBarcodeForm&>(C);
    F.BarCodeValue->SetText("40063813");
    F.PrintBarCodeBtn->Click();
    F.OKBtn->Click();
  });
  Script.ExpectForm("Print Selected Barcode", [&](TCustomForm& C) {
    auto& F = dynamic_cast<TRTFForm&>(C);
    EXPECT_EQ(F.PrintMode, 3);
    Drawn = F.LabelsDrawn();
    F.OKButton->Click();
  });
  // Changed starts true so the check shows the call set it false.
  bool Changed = true;
  EXPECT_EQ(Commands.EditBarcode("1", Changed), "40063813");
  EXPECT_FALSE(Changed);
  EXPECT_EQ(Drawn, 1);  // the one label at column 1, row 1
}

}  // namespace

namespace {

// Every command that opens a window on the database saves the record shown first.  A save
// refused for a typed amount that no total reads stops the command there: no window, no request,
// no reload (the scanner station's), and the edits stay on the screen to be mended.
TEST_F(MainCommandsTest, ARefusedSaveOpensNoWindowAndKeepsTheEdits) {
  TReportWindows Windows(Host);
  TMainCommands Commands(Windows);
  // An email field is set so the email command gets past the missing-field refusal and reaches the
  // save.
  Commands.EmailFields = {4, -1, -1};
  TQnStringGrid Grid(nullptr);
  Grid.SetColCount(2);
  Grid.SetRowCount(2);
  const std::string Shown = Window->Number();
  // A comma amount in a money field; the change handlers mark the record edited, so each command
  // tries to save it first.
  View.Editors.Details[8] = "77,70";  // Price Paid, a money field
  Window->Detail8Change(8);
  View.Editors.Name = "typed name";
  Window->RecordChange();
  const std::vector<std::pair<std::string, std::function<void()>>> Openers = {
      {"reminders", [&] { Commands.ReminderReportClick("Reminders", 0); }},
      {"quick order report", [&] { EXPECT_FALSE(Commands.QuickOrderReport1Click(1)); }},
      {"financial report", [&] { Commands.TotalMoneyClick(1); }},
      {"email", [&] { EXPECT_FALSE(Commands.Email1Click(0)); }},
      {"scanner station", [&] { Commands.BarcodeClick(); }},
      {"grid summary", [&] { Commands.GridSummaryBtnClick(Grid, {}); }},
      {"grid summary of all records", [&] { Commands.GridDSClick(true, true); }},
      {"rich text print", [&] { Commands.PrintRTF1BtnClick("Print"); }},
      {"address print", [&] { Commands.PrintAddressBTNClick("Print"); }},
      {"address labels", [&] { Commands.AllRecords1Click(1, "Address Labels"); }},
  };
  for (const auto& [Name, Open] : Openers) {
    SCOPED_TRACE(Name);
    Recorder->Clear();
    {
      TCheckedModalScript Script;
      Script.ExpectMessage("\"77,70\" of Price Paid", mrOk);
      Open();
    }
    // No request of any kind reached the server.
    EXPECT_TRUE(Recorder->Verbs().empty());
    EXPECT_EQ(Window->Number(), Shown);
    EXPECT_EQ(View.Editors.Details[8], "77,70");
    EXPECT_EQ(View.Editors.Name, "typed name");
  }
  // Mended, the record is stored, the station opens and the reload after it shows the edits.
  View.Editors.Details[8] = "77.70";
  Recorder->Clear();
  {
    TCheckedModalScript Script;
    // Cancelling the station window ends it at once, leaving only the save before it and the
    // reload after it.
    Script.ExpectForm("", [](TCustomForm& F) { F.SetModalResult(mrCancel); });
    Commands.BarcodeClick();
  }
  const auto Verbs = Recorder->Verbs();
  ASSERT_FALSE(Verbs.empty());
  // "S" stores the shown record first and "G" fetches it again last, so the edits survive the
  // round trip.
  EXPECT_EQ(Verbs.front(), "S" + Shown);
  EXPECT_EQ(Verbs.back(), "G" + Shown);
  EXPECT_EQ(View.Editors.Name, "typed name");
  EXPECT_EQ(View.Editors.Details[8], "77.70");
}

}  // namespace
