/*
 * Tests the server's request functions by sending form fields through ProcessHTMLRequest with the
 * HandlerTest fixture, splitting each reply into lines, and then checking the records, the
 * fixture's Saves count and its FailSave switch. SetUp builds three records in which A and C both
 * hold "111" in detail 0, so a barcode lookup has a tie to settle. Requests within one test run in
 * order and each sees the changes made by the earlier ones, so later expectations depend on that
 * order. Field codes, AddAmount and the grid loader are also called directly, away from the
 * request path.
 */
#include "server/server_functions.h"
#include "tests/server/handler_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class FunctionsTest : public HandlerTest {
protected:
  // Grid column counts are set before any grid text is built, and Changed is cleared last so that
  // the setup does not count as an unsaved change.
  void SetUp() override {
    Database.Config.Grid3Columns = 2;
    Database.Config.Grid4Columns = 2;
    ItemRecord& A = AddRecord("AAAAAAAA", "Anvil");
    A.Details[0] = "111";
    A.Details[1] = "4";
    A.Others[0] = "a+b%20";
    A.Descriptions[0] = "Red";
    A.Images[1].FileName = "a.jpg";
    A.Grid3 = GridText(3, 5, {{0, 1, "10"}, {1, 1, "x"}, {0, 2, "20"}, {1, 2, "y"}, {0, 3, "30"}, {1, 3, "z"}});
    A.Grid3Rows = 5;
    ItemRecord& B = AddRecord("BBBBBBBB", "Bolt");
    B.Details[0] = "222";
    B.Details[1] = "n/a";
    B.Descriptions[0] = "Blue";
    ItemRecord& C = AddRecord("CCCCCCCC", "Cog");
    C.Details[0] = "111";
    C.Descriptions[0] = "Red red";
    Database.Changed = false;
  }

  // The empty braces pass no extra context. The reply is compared line by line.
  Strings Z(std::map<std::string, std::string> Fields) {
    return Lines(Run(ProcessHTMLRequest, {}, std::move(Fields)));
  }
  // std::as_const selects the read-only Record overload for every check.
  const ItemRecord& Rec(int i) { return std::as_const(Database).Record(i); }

  // Loads record i's Grid3 into a fresh work grid the way the server does and reads column 0 from
  // row 1 down, skipping row 0.
  Strings GridColumn0(int i) {
    TQnStringGrid G(nullptr);
    PrepareWorkGrid(G);
    LoadRecordGrid(Database, Rec(i), TRecordGrid::Grid3, G);
    Strings Out;
    for (int r = 1; r < G.RowCount(); ++r) Out.push_back(G.Cells(0, r));
    return Out;
  }
};

TEST_F(FunctionsTest, AddByBarcodeOrRecordCode) {
  // Barcode 222 finds B. The reply echoes the old quantity, "n/a", before it is replaced.
  EXPECT_EQ(Z({{"Function", "Add"}, {"BarcodeField", "0"}, {"Barcode", "222"}, {"Amount", "3"},
               {"QuantityField", "1"}}),
            (Strings{"<HTML>", "Quantity Field: 1", "AT FIELD", "AT ADD n/a", "SUCCESS</HTML>"}));
  EXPECT_EQ(Rec(1).Details[1], "3");  // not a number: the amount itself
  // One successful add gives one save.
  EXPECT_EQ(Saves, 1);
  // An amount that is not a number leaves A's quantity at 4.
  EXPECT_EQ(Z({{"Function", "Add"}, {"Record", "AAAAAAAA"}, {"Amount", "abc"}, {"QuantityField", "1"}}),
            (Strings{"<HTML>", "Quantity Field: 1", "AT FIELD", "AT ADD 4", "SUCCESS</HTML>"}));
  EXPECT_EQ(Rec(0).Details[1], "4");
  // Barcode 111 is held by A and C: the later record changes.
  Z({{"Function", "Add"}, {"BarcodeField", "0"}, {"Barcode", "111"}, {"Amount", "-2"}, {"QuantityField", "1"}});
  // C's quantity was empty, so the amount alone is stored.
  EXPECT_EQ(Rec(2).Details[1], "-2");
  EXPECT_EQ(Rec(0).Details[1], "4");
  // A quantity field that is no number changes nothing but still saves.
  EXPECT_EQ(Z({{"Function", "Add"}, {"Record", "AAAAAAAA"}, {"Amount", "1"}, {"QuantityField", "q"}}),
            (Strings{"<HTML>", "Quantity Field: q", "SUCCESS</HTML>"}));
}

TEST_F(FunctionsTest, AddThatFindsNoRecordChangesAndSavesNothing) {
  // Neither an unknown record code nor an unknown barcode matches anything, so both replies end in
  // FAILURE.
  EXPECT_EQ(Z({{"Function", "Add"}, {"Record", "ZZZZZZZZ"}, {"Amount", "5"}, {"QuantityField", "1"}}),
            (Strings{"<HTML>", "FAILURE</HTML>"}));
  EXPECT_EQ(Z({{"Function", "Add"}, {"BarcodeField", "0"}, {"Barcode", "999"}, {"Amount", "5"}, {"QuantityField", "1"}}),
            (Strings{"<HTML>", "FAILURE</HTML>"}));
  EXPECT_EQ(Rec(0).Details[1], "4");
  EXPECT_EQ(Saves, 0);
}

TEST_F(FunctionsTest, AddWhoseSaveFailsNeverReportsSuccess) {
  FailSave = true;
  // The add itself still runs and echoes 4, but the reply ends with the record code and Failure
  // instead of SUCCESS.
  EXPECT_EQ(Z({{"Function", "Add"}, {"Record", "AAAAAAAA"}, {"Amount", "1"}, {"QuantityField", "1"}}),
            (Strings{"<HTML>", "Quantity Field: 1", "AT FIELD", "AT ADD 4", "<HTML>AAAAAAAA", "Failure</HTML>"}));
}

TEST_F(FunctionsTest, BarcodeLookups) {
  // Jump settles the 111 tie the way Add does and reports C.
  EXPECT_EQ(Z({{"Function", "Jump"}, {"BarcodeField", "0"}, {"Barcode", "111"}}),
            (Strings{"<HTML>", "Barcode Field: 0", "SUCCESS", "CCCCCCCC", "</HTML>"}));
  EXPECT_EQ(Z({{"Function", "Jump"}, {"BarcodeField", "0"}, {"Barcode", "9"}}),
            (Strings{"<HTML>", "Barcode Field: 0", "FAILURE", "</HTML>"}));
  // When the barcode field is not a number, the reply has neither SUCCESS nor FAILURE.
  EXPECT_EQ(Z({{"Function", "Jump"}, {"BarcodeField", "zero"}, {"Barcode", "111"}}),
            (Strings{"<HTML>", "Barcode Field: zero", "</HTML>"}));
  // Each FieldN that is present adds one line in order, and Field2 is absent here. The code "x" in
  // Field10 gives the error marker.
  EXPECT_EQ(Z({{"Function", "BarcodeRequest"}, {"BarcodeField", "0"}, {"Barcode", "222"},
               {"Field1", "27"}, {"Field3", "28"}, {"Field4", "41"}, {"Field10", "x"}}),
            (Strings{"<HTML>", "Barcode Field: 0", "SUCCESS", "BBBBBBBB", "Bolt", "BBBBBBBB", "Blue",
                     "*** Error ***", "</HTML>"}));
  // 111 is also held by A, so C's value is a duplicate. When no other record holds the value, the
  // reply is Okay with -1.
  EXPECT_EQ(Z({{"Function", "DuplicateBarcode"}, {"BarcodeField", "0"}, {"BarcodeValue", "111"},
               {"Record", "CCCCCCCC"}}),
            (Strings{"<HTML>", "Barcode Field: 0", "Duplicate", "1", "</HTML>"}));
  EXPECT_EQ(Z({{"Function", "DuplicateBarcode"}, {"BarcodeField", "0"}, {"BarcodeValue", "222"},
               {"Record", "BBBBBBBB"}}),
            (Strings{"<HTML>", "Barcode Field: 0", "Okay", "-1", "</HTML>"}));
}

TEST_F(FunctionsTest, ListsForTheClientReports) {
  // Marks description 0 as relational, so RelateRecords lists it between the Start and Finish
  // markers.
  Database.Config.DescriptionKinds[0] = "Relational";
  EXPECT_EQ(Z({{"Function", "ListRecords"}}),
            (Strings{"<HTML>", "*** Record List Begin ***", "AAAAAAAA", "Anvil", "BBBBBBBB", "Bolt",
                     "CCCCCCCC", "Cog", "*** Record List End ***", "</HTML>"}));
  const Strings Email = Z({{"Function", "EmailList"}, {"NameField", "-1"}, {"EmailField", "21"}});
  // 13 lines = two HTML lines + begin and end markers + 3 records × 3 lines.
  ASSERT_EQ(Email.size(), 13u);
  EXPECT_EQ(Email[1], "*** Email Data Begin ***");
  // NameField -1 gives the name, and the Others value comes back undecoded.
  EXPECT_EQ((Strings{Email[2], Email[3], Email[4]}), (Strings{"AAAAAAAA", "Anvil", "a+b%20"}));
  EXPECT_EQ(Z({{"Function", "EmailList"}, {"NameField", "0"}, {"EmailField", "1"}})[3], "111");
  EXPECT_EQ(Z({{"Function", "ReminderReport"}, {"ReminderField", "1"}})[4], "4");
  const Strings Relate = Z({{"Function", "RelateRecords"}});
  EXPECT_EQ((Strings(Relate.begin() + 2, Relate.begin() + 7)),
            (Strings{"AAAAAAAA", "Anvil", "*** Start ***", "Red", "*** Finish ***"}));
  EXPECT_EQ(Z({{"Function", "QuantityReport"}, {"QuantityField", "1"}, {"DesiredField", "27"},
               {"BarcodeField", "0"}})[4],
            "111");
  // Fields set to -1 add no line, so each record gives its code, its name and three values.
  const Strings Values = Z({{"Function", "ValueReport"}, {"Value1Field", "0"}, {"Value2Field", "-1"},
                            {"Value3Field", "21"}, {"Value4Field", "-1"}, {"Value5Field", "92"}});
  EXPECT_EQ((Strings(Values.begin() + 2, Values.begin() + 7)),
            (Strings{"AAAAAAAA", "Anvil", "111", "a+b%20", ""}));  // 92 is not read here
  // 2 + 3 × 5 + 2 = 19: the opening lines, five lines per record, and the closing lines.
  EXPECT_EQ(Values.size(), 2u + 3 * 5 + 2);
}

TEST_F(FunctionsTest, BulkChanges) {
  // A ("Red") and C ("Red red") match, so the count is 2.
  EXPECT_EQ(Z({{"Function", "Replace"}, {"field", "0"}, {"oldvalue", "Red"}, {"newvalue", "Pink"}}),
            (Strings{"<HTML>", "success", "2", "</HTML>"}));
  EXPECT_EQ(Rec(2).Descriptions[0], "Pink red");  // only the first occurrence
  EXPECT_EQ(Rec(1).Descriptions[0], "Blue");
  // Rebuilt from every record's description 0: sorted, space-joined, with a trailing space.
  EXPECT_EQ(Database.Config.DistinctValues[0], "Blue Pink Pink red ");
  // An empty oldvalue matches each record, so all 3 get the new value.
  EXPECT_EQ(Z({{"Function", "Replace"}, {"field", "24"}, {"oldvalue", ""}, {"newvalue", "v"}})[2], "3");
  EXPECT_EQ(Rec(1).Others[1], "v");
  // Only A and C hold "111" in cfield 10, so only they take the new value. B keeps its name.
  EXPECT_EQ(Z({{"Function", "SetConditional"}, {"cfield", "10"}, {"field", "30"}, {"oldvalue", "111"},
               {"newvalue", "Same"}}),
            (Strings{"<HTML>", "success", "2", "</HTML>"}));
  EXPECT_EQ(Rec(0).Name, "Same");
  EXPECT_EQ(Rec(1).Name, "Bolt");
  // SetDefault writes to every record, so B's "n/a" becomes "0".
  EXPECT_EQ(Z({{"Function", "SetDefault"}, {"field", "11"}, {"oldvalue", "x"}, {"newvalue", "0"}})[2], "3");
  EXPECT_EQ(Rec(1).Details[1], "0");
  // Codes 20-22 and 29 name no field: nothing changes, the count is still every record.
  EXPECT_EQ(Z({{"Function", "SetDefault"}, {"field", "20"}, {"newvalue", "z"}})[2], "3");
  EXPECT_EQ(Rec(0).Name, "Same");
  EXPECT_EQ(Z({{"Function", "Replace"}, {"field", "29"}, {"oldvalue", ""}, {"newvalue", "z"}})[2], "0");
  // Each of the six bulk requests above saved once, including those that changed nothing.
  EXPECT_EQ(Saves, 6);
  // A field code that is not a number is answered with "not found" and saves nothing.
  EXPECT_EQ(Z({{"Function", "Replace"}, {"field", "one"}, {"oldvalue", ""}, {"newvalue", "v"}}),
            (Strings{"<HTML>not found", "Failure</HTML>"}));
  EXPECT_EQ(Saves, 6);
  // A failed save is never reported as a success.
  FailSave = true;
  // On a failed save the reply echoes the Record field, "R", before Failure.
  EXPECT_EQ(Z({{"Function", "SetDefault"}, {"field", "11"}, {"newvalue", "1"}, {"Record", "R"}}),
            (Strings{"<HTML>R", "Failure</HTML>"}));
  EXPECT_EQ(Z({{"Function", "Replace"}, {"field", "11"}, {"oldvalue", ""}, {"newvalue", "1"}}),
            (Strings{"<HTML>not found", "Failure</HTML>"}));
}

TEST_F(FunctionsTest, GridLineMoves) {
  EXPECT_TRUE(Z({{"Function", "MoveUpLine"}, {"Record", "AAAAAAAA"}, {"GridID", "3"}, {"LineID", "20"}}).empty());
  EXPECT_EQ(GridColumn0(0), (Strings{"20", "10", "30", ""}));
  EXPECT_EQ(Saves, 1);
  // The first line cannot go up: nothing moves, but the grid is stored and saved.
  Z({{"Function", "MoveUpLine"}, {"Record", "AAAAAAAA"}, {"GridID", "3"}, {"LineID", "20"}});
  EXPECT_EQ(GridColumn0(0), (Strings{"20", "10", "30", ""}));
  EXPECT_EQ(Saves, 2);
  Z({{"Function", "MoveDownLine"}, {"Record", "AAAAAAAA"}, {"GridID", "3"}, {"LineID", "10"}});
  EXPECT_EQ(GridColumn0(0), (Strings{"20", "30", "10", ""}));
  Z({{"Function", "MoveDownLine"}, {"Record", "AAAAAAAA"}, {"GridID", "3"}, {"LineID", "10"}});
  EXPECT_EQ(GridColumn0(0), (Strings{"20", "30", "10", ""}));
  // Removing a row drops Grid3Rows from 5 to 4.
  Z({{"Function", "RemoveLine"}, {"Record", "AAAAAAAA"}, {"GridID", "3"}, {"LineID", "30"}});
  EXPECT_EQ(GridColumn0(0), (Strings{"20", "10", ""}));
  EXPECT_EQ(Rec(0).Grid3Rows, 4);
  // All five move and remove requests saved, including the one that moved nothing.
  EXPECT_EQ(Saves, 5);
  // An unknown line changes and saves nothing; so does an unknown record, which is answered.
  Z({{"Function", "RemoveLine"}, {"Record", "AAAAAAAA"}, {"GridID", "3"}, {"LineID", "99"}});
  EXPECT_EQ(Z({{"Function", "RemoveLine"}, {"Record", "ZZZZZZZZ"}, {"GridID", "3"}, {"LineID", "20"}}),
            (Strings{"<HTML>ZZZZZZZZ", "Failure</HTML>"}));
  EXPECT_EQ(GridColumn0(0), (Strings{"20", "10", ""}));
  EXPECT_EQ(Saves, 5);
}

TEST_F(FunctionsTest, UnknownFunction) {
  // Function names are matched case-sensitively, so "add" is not "Add".
  EXPECT_EQ(Z({{"Function", "add"}}), (Strings{"<HTML>Function not defined</HTML>"}));
}

// Writes values by field code and reads them back. Code 43 is ignored on write.
TEST(RecordFieldCodes, ReadAndWrite) {
  ItemRecord R;
  UpdateValue(R, 9, "d10");
  UpdateValue(R, 26, "o6");
  UpdateValue(R, 27, "Name");
  UpdateValue(R, 33, "e3");
  UpdateValue(R, 35, "-17");
  UpdateValue(R, 41, "On");
  UpdateValue(R, 43, "ignored");
  R.Descriptions[9] = "desc10";
  EXPECT_EQ(ReturnValue(R, 9), "d10");
  // Code 40 reads the same value as code 9.
  EXPECT_EQ(ReturnValue(R, 40), "d10");
  EXPECT_EQ(ReturnValue(R, 26), "o6");
  EXPECT_EQ(ReturnValue(R, 27), "Name");
  EXPECT_EQ(ReturnValue(R, 33), "e3");
  EXPECT_EQ(ReturnValue(R, 35), "-17");
  // Code 50 reads Descriptions[9].
  EXPECT_EQ(ReturnValue(R, 50), "desc10");
  EXPECT_EQ(ReturnValue(R, 28), "");
  EXPECT_EQ(ReturnValue(R, 20), "");
  EXPECT_TRUE(R.Checks[1]);
  // A text that is neither On nor Off leaves the check as it was.
  UpdateValue(R, 41, "maybe");
  EXPECT_TRUE(R.Checks[1]);
  UpdateValue(R, 41, "Off");
  EXPECT_FALSE(R.Checks[1]);
  // Code 34 takes numbers only, and "ten" throws.
  EXPECT_THROW(UpdateValue(R, 34, "ten"), EConvertError);
}

}  // namespace

namespace {

// AddAmount is run through a handler context. It echoes "AT ADD" with the current text and returns
// the new value.
TEST_F(FunctionsTest, AddAmountOnIntegersAndOtherTexts) {
  std::string Result;
  auto Add = [&](const std::string& Current, int Amount) {
    const std::string Reply = Run([&](const THandlerContext& C) { Result = AddAmount(C, Current, Amount); });
    EXPECT_EQ(Reply, "AT ADD " + Current + "\r\n");
    return Result;
  };
  EXPECT_EQ(Add("12", 30), "42");
  EXPECT_EQ(Add("-5", 2), "-3");
  // The sum is not limited to 32 bits.
  EXPECT_EQ(Add("2147483647", 1), "2147483648");
  // The value is read as every amount is: it is added to, never replaced by the amount alone
  // (these were "2", "2", "5" and "3": the stored value was lost).
  EXPECT_EQ(Add("99999999999", 2), "100000000001");
  // A decimal input gives a result with two decimals.
  EXPECT_EQ(Add("1.5", 2), "3.50");
  // The thousands comma is dropped and the result stays an integer.
  EXPECT_EQ(Add("1,000", 5), "1005");
  // The currency sign is dropped when the value is read and is not written back.
  EXPECT_EQ(Add("$12.25", 3), "15.25");
  // Adding 0 to a negative decimal keeps the sign and the two decimals.
  EXPECT_EQ(Add("-0.5", 0), "-0.50");
  // What no amount reading takes is still replaced by the amount.
  EXPECT_EQ(Add("", 7), "7");
  EXPECT_EQ(Add("n/a", 3), "3");
  // A trailing minus is not read as a number, so the amount replaces the text.
  EXPECT_EQ(Add("5-", 3), "3");
}

}  // namespace
