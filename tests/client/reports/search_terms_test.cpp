// The search window's logic: the search terms grid it posts, the merge of the replies into the
// search list with its messages, the field menu, the saved search file and the refusal of files
// that do not hold a search, against the real dispatcher in-process.
#include "client/reports/search_terms.h"

#include <set>

#include "client/reports/criterion_dialogs.h"
#include "client/reports/image_report_format.h"
#include "client/reports/quick_report.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/typed_stream.h"
#include "tests/client/reports/reports_fixture.h"
#include "tests/nfs_shim.h"

namespace {

// A fresh TSearchTerms over the fixture's host and search list, with helpers that choose a range
// term and turn record indexes or search list rows into sets of codes, so results compare without
// regard to order.
class SearchTermsTest : public ReportsTest {
protected:
  // The base SetUp runs first so Host and List exist; the field menu is built before any test
  // selects a field, as each new TSearchTerms in these tests is.
  void SetUp() override {
    ReportsTest::SetUp();
    Terms = std::make_unique<TSearchTerms>(Host, List);
    Terms->BuildFieldMenu();
  }
  // Row r: the field, then a range or a value.
  void Range(int Row, int Code, const std::string& From, const std::string& To) {
    // The field is chosen first, then the row's term and value cell go to criterion::RangeOK with
    // the two bounds.
    Terms->SelectField(Row, Code);
    criterion::RangeOK(Terms->RowTerm(Row), Terms->Rows[Row].Value, From, To);
  }
  // Codes of the fixture records whose index i satisfies Match, the expected side of a search.
  std::set<std::string> Codes(const std::function<bool(int)>& Match) {
    std::set<std::string> Out;
    const auto All = AllRecords();
    for (int i = 0; i < static_cast<int>(All.size()); ++i)
      if (Match(i)) Out.insert(All[i].first);
    return Out;
  }
  std::set<std::string> ListCodes() {
    std::set<std::string> Out;
    // Search list rows are numbered from 1 to Count.
    for (int r = 1; r <= List.Count(); ++r) Out.insert(List.Code(r));
    return Out;
  }
  // Held by pointer so a test can replace it with a fresh one.
  std::unique_ptr<TSearchTerms> Terms;
};

// The request is a header of 11 columns and 3 rows, then one "column,row,text" line per cell: grid
// row 1 posts as request row 0, the unchosen row 2 as row 1 with code -1, and row 3 as row 2.
TEST_F(SearchTermsTest, PostsEveryRowWithItsOwnTermAndAFreeEntryForUnchosenRows) {
  Range(1, 180, "10", "20");
  Terms->Includes1Click(1, "Does Not Include");
  Terms->AddTermBtnClick();  // row 2: no field chosen
  Terms->AddTermBtnClick();
  Terms->SelectField(3, 210);
  Terms->CellValidate(3, 2, "Gold");
  const std::string Price = Host.Captions.DetailNames[8];
  EXPECT_EQ(Terms->SearchRequest(),
            "11,3\r\n0,0," + Price + "\r\n1,0,Does Not Include\r\n2,0,10 < 20\r\n3,0,180\r\n4,0,2\r\n5,0,10\r\n"
            "6,0,20\r\n10,0,0\r\n3,1,-1\r\n4,1,0\r\n10,1,0\r\n0,2,Name\r\n1,2,Includes\r\n2,2,Gold\r\n"
            "3,2,210\r\n4,2,1\r\n5,2,Gold\r\n10,2,0\r\n");
  // Removing the middle row keeps each remaining row with its own term.
  Terms->RemoveTermBtnClick(2);
  // Rows counts row 0 too, so a size of 3 is two term rows.
  ASSERT_EQ(Terms->Rows.size(), 3u);
  EXPECT_EQ(Terms->RowTerm(1)->FieldCode, 180);
  EXPECT_EQ(Terms->RowTerm(2)->FieldCode, 210);
  EXPECT_EQ(Terms->RowTerm(2)->Text1, "Gold");
  // A match chosen before the field stays the term's match.
  Terms->AddTermBtnClick();
  Terms->Includes1Click(3, "Does Not Include");
  Terms->SelectField(3, 220);
  // Here "Does Not Include" is stored as match 2, although the field came after it.
  EXPECT_EQ(Terms->RowTerm(3)->Match, 2);
}

// Each search runs on a fresh TSearchTerms and an emptied list, because searches add to the list
// and earlier results would otherwise remain.
TEST_F(SearchTermsTest, SearchesOfEveryKindFindWhatTheRecordsHold) {
  const auto Run = [&](const std::function<void()>& Build) {
    Terms = std::make_unique<TSearchTerms>(Host, List);
    Terms->BuildFieldMenu();
    List.Clear();
    Build();
    EXPECT_TRUE(Terms->PerformSearchBtnClick());
    return ListCodes();
  };
  // A description, then the same excluded.
  EXPECT_EQ(Run([&] {
              Terms->SelectField(1, 0);
              Terms->DescClick(1, {"Books:Books and printed matter"});
            }),
            Codes([](int i) { return i % 4 == 1; }));
  EXPECT_EQ(Run([&] {
              Terms->SelectField(1, 0);
              Terms->DescClick(1, {"Books:Books and printed matter"});
              Terms->Includes1Click(1, "Does Not Include");
            }),
            Codes([](int i) { return i % 4 != 1; }));
  // A numeric detail range and a text range of an other field, together.
  EXPECT_EQ(Run([&] {
              // Two rows must both hold: the expected set is the intersection of the price range
              // and the text range.
              Range(1, 180, "100", "200");
              Terms->AddTermBtnClick();
              Range(2, 260, "b", "d");
            }),
            Codes([](int i) { return (i * 37) % 500 >= 100 && (i * 37) % 500 <= 200 && i % 3 == 0; }));
  // Status, memo and a grid 3 column.
  EXPECT_EQ(Run([&] {
              Terms->SelectField(1, 200);
              Terms->StatusClick(1, 2);
              Terms->AddTermBtnClick();
              Terms->SelectField(2, 220);
              Terms->CellValidate(2, 2, "VELVET");
            }),
            Codes([](int i) { return i % 3 == 0 && i % 4 == 0; }));
  // Code 400 is the menu's "Grid Three - Column 1".
  EXPECT_EQ(Run([&] { Range(1, 400, "10", "12"); }), Codes([](int i) { return i % 50 >= 10 && i % 50 <= 12; }));
  // A skill with a proficiency range.
  EXPECT_EQ(Run([&] {
              Terms->SelectField(1, 197);
              // Arguments after the item name are the proficiency bounds 3 and 6, an empty note
              // and false.
              criterion::SkillsOK(Terms->RowTerm(1), Terms->Rows[1].Value, Host.Captions.ItemNames, "Driving", "3",
                                  "6", "", false);
            }),
            Codes([](int i) { return i % 3 == 1 && i % 10 >= 3 && i % 10 <= 6; }));
  // Notes matched partly, without regard to case.
  EXPECT_EQ(Run([&] {
              Terms->SelectField(1, 197);
              criterion::SkillsOK(Terms->RowTerm(1), Terms->Rows[1].Value, Host.Captions.ItemNames, "Driving", "",
                                  "", "VA", true);
            }),
            Codes([](int i) { return i % 3 == 1 && i % 2 == 1; }));
  EXPECT_EQ(Recorder->Requests.back().UserAgent, "2:Test");
}

// Each search adds only the codes the list lacks, and SearchResult counts those.
TEST_F(SearchTermsTest, SearchesAreCumulativeAndTellHowManyAreNew) {
  Terms->SelectField(1, 210);
  Terms->CellValidate(1, 2, "Record 10 ");
  ASSERT_TRUE(Terms->PerformSearchBtnClick());
  EXPECT_EQ(Terms->SearchResult(), "1 new record was found in the last search.");
  ASSERT_TRUE(Terms->PerformSearchBtnClick());
  EXPECT_EQ(Terms->SearchResult(), "0 new records were found in the last search.");
  EXPECT_EQ(List.Count(), 1);
  Terms->CellValidate(1, 2, "Gold");
  ASSERT_TRUE(Terms->PerformSearchBtnClick());
  // Eight records hold "Gold"; one of them was already on the list from the first search.
  EXPECT_EQ(Terms->SearchResult(), "7 new records were found in the last search.");  // 0, 5, ..., 35; 10 held
  EXPECT_EQ(List.Count(), 8);
  // RowCount is Count plus 2: row 0 and an empty last row, so 8 records give 10 rows and an empty
  // list gives 2.
  EXPECT_EQ(List.RowCount(), 10);
  EXPECT_TRUE(List.Code(List.RowCount() - 1).empty());
  EXPECT_EQ(List.CountText(), "8 records are on the search list.");
  {
    TCheckedModalScript Script;
    Script.ExpectMessage(TSearchTerms::ClearListQuestion, mrNo);
    Script.ExpectMessage(TSearchTerms::ClearListQuestion, mrYes);
    // The first answer, No, leaves the 8 records; the second, Yes, empties the list.
    Terms->ClearClick();
    EXPECT_EQ(List.Count(), 8);
    Terms->ClearClick();
  }
  EXPECT_EQ(List.RowCount(), 2);
  EXPECT_EQ(List.CountText(), "0 records are on the search list.");
}

TEST_F(SearchTermsTest, FailedTransfersAndErrorPagesLeaveTheListAsItWas) {
  Terms->SelectField(1, 210);
  Terms->CellValidate(1, 2, "Gold");
  ASSERT_TRUE(Terms->PerformSearchBtnClick());
  const int Held = List.Count();
  // The list grid's streamed text before the failures, to show neither failure rewrites it.
  const std::string LastReply = GridStreamText(Terms->ListGrid());
  TRecordingTransport Scripted;
  // This reply is an error page instead of the counted grid text a search reply holds.
  Scripted.Reply = [](const TClientRequest&) { return std::string("<HTML>Error in Search Request</HTML>"); };
  TServerSession Other(Scripted);
  Host.Session = &Other;
  {
    TCheckedModalScript Script;
    Script.ExpectMessage("is not a valid integer", mrOk);
    // The error page is refused with a message naming an invalid integer.
    EXPECT_FALSE(Terms->PerformSearchBtnClick());
    // Set after the first attempt, so the second fails in the transport and shows
    // RequestProblemText.
    Scripted.Fail = true;
    Script.ExpectMessage(TSearchTerms::RequestProblemText, mrOk);
    EXPECT_FALSE(Terms->PerformSearchBtnClick());
  }
  EXPECT_EQ(List.Count(), Held);
  EXPECT_EQ(GridStreamText(Terms->ListGrid()), LastReply);
}

TEST_F(SearchTermsTest, ARequestStartedWhileOneRunsIsRefused) {
  TRecordingTransport Scripted;
  TServerSession Other(Scripted);
  Host.Session = &Other;
  bool Inner = false;
  // The reply is built while the outer request is still in progress, so this inner click happens
  // during a running request.
  Scripted.Reply = [&](const TClientRequest&) {
    // The person presses Search again while the reply is awaited.
    Inner = Terms->PerformSearchBtnClick();
    return std::string("2,2\r\n0,0,AAAAAAAA\r\n1,0,One\r\n");
  };
  Terms->SelectField(1, 210);
  TCheckedModalScript Script;
  // Only the inner click is refused; the outer search still adds the one record of the reply.
  Script.ExpectMessage(TSearchTerms::RequestProblemText, mrOk);
  EXPECT_TRUE(Terms->PerformSearchBtnClick());
  EXPECT_FALSE(Inner);
  EXPECT_EQ(Scripted.Requests.size(), 1u);
  EXPECT_EQ(List.Count(), 1);
}

// Index 0 is the removal item; the field codes follow in blocks, and the menu ends with code 310.
TEST_F(SearchTermsTest, FieldMenuOrderAndEnableState) {
  const auto& Menu = Terms->FieldMenu;
  ASSERT_GE(Menu.size(), 30u);
  EXPECT_EQ(Menu[0].Caption, "REMOVE SEARCH TERM");
  EXPECT_EQ(Menu[1].Code, 0);
  EXPECT_EQ(Menu[11].Code, 100);
  EXPECT_EQ(Menu[21].Code, 200);
  EXPECT_EQ(Menu[22].Code, 210);
  EXPECT_EQ(Menu[26].Caption, "Grid Three - All");
  EXPECT_EQ(Menu[27].Caption, "Grid Three - Column 1");
  EXPECT_EQ(Menu[27].Code, 400);
  EXPECT_EQ(Menu.back().Code, 310);
  // Each code goes to a newly added row.
  for (int Code : {250, 197, 100}) {
    Terms->AddTermBtnClick();
    Terms->SelectField(static_cast<int>(Terms->Rows.size()) - 1, Code);
  }
  // Codes 250 and 197 remain available once chosen, while 100 is disabled after use.
  EXPECT_TRUE(Terms->MenuItem(250)->Enabled);
  EXPECT_TRUE(Terms->MenuItem(197)->Enabled);
  EXPECT_FALSE(Terms->MenuItem(100)->Enabled);
  // Removing the only term row clears it and keeps two rows.
  while (Terms->Rows.size() > 2) Terms->RemoveTermBtnClick(1);
  // Removing the last term row resets it to an empty TCriteriaRow instead of dropping it, and
  // re-enables code 100.
  Terms->RemoveTermBtnClick(1);
  EXPECT_EQ(Terms->Rows.size(), 2u);
  EXPECT_EQ(Terms->Rows[1], TCriteriaRow{});
  EXPECT_TRUE(Terms->MenuItem(100)->Enabled);
  // Typing is for codes 210 and above, in column 2 only.
  Terms->SelectField(1, 100);
  EXPECT_FALSE(Terms->CanEditCell(1, 2));
  Terms->SelectField(1, 220);
  EXPECT_TRUE(Terms->CanEditCell(1, 2));
  EXPECT_FALSE(Terms->CanEditCell(1, 1));
}

TEST_F(SearchTermsTest, FiftyTermsAtMost) {
  while (Terms->Rows.size() < 51) Terms->AddTermBtnClick();
  TCheckedModalScript Script;
  Script.ExpectMessage(TSearchTerms::TooManyText, mrOk);
  // A 51st term row is refused with TooManyText and nothing is added.
  Terms->AddTermBtnClick();
  EXPECT_EQ(Terms->Rows.size(), 51u);
  // Fifty rows with the same code each get a term index of their own, filling the 50 entries.
  for (int r = 1; r <= 50; ++r) Terms->SelectField(r, 250);
  std::set<int> Indexes;
  for (int r = 1; r <= 50; ++r) Indexes.insert(Terms->Rows[r].Term);
  EXPECT_EQ(Indexes.size(), 50u);
}

TEST_F(SearchTermsTest, ValueEditorsAndTheKindsTheRangeDialogGets) {
  // These captions make FieldKind observable: code 130 takes DetailKinds[3] and code 310 takes
  // OtherKinds[5].
  Host.Captions.OtherKinds[5] = "Date";
  Host.Captions.DetailKinds[3] = "date bought";
  EXPECT_EQ(Terms->ValueEditorOf(30).Editor, veDescriptionMenu);
  EXPECT_EQ(Terms->ValueEditorOf(30).Description, 4);
  // Code 120 has an input mask and code 110 has none.
  EXPECT_EQ(Terms->ValueEditorOf(120).Mask, "!999;1;_");
  EXPECT_EQ(Terms->ValueEditorOf(110).Mask, "");
  EXPECT_EQ(Terms->ValueEditorOf(130).FieldKind, "date bought");
  EXPECT_EQ(Terms->ValueEditorOf(310).FieldKind, "Date");
  EXPECT_EQ(Terms->ValueEditorOf(290).Editor, veTyped);
  EXPECT_EQ(Terms->ValueEditorOf(195).Editor, veSchedule);
  EXPECT_EQ(Terms->ValueEditorOf(200).Editor, veStatusMenu);
  // 320..329 names a field that only a file can hold: plain text, not an entry past the list.
  EXPECT_EQ(Terms->ValueEditorOf(320).Editor, veRange);
  EXPECT_EQ(Terms->FieldKindOf(320), "Text");
  EXPECT_EQ(Terms->FieldKindOf(335), "Text");
  EXPECT_EQ(Terms->FieldKindOf(590), "Text");
  EXPECT_EQ(Terms->ValueEditorOf(777).Editor, veNone);
}

// Loads the saved search File into Into, as the user answers the window's questions.
void LoadSavedSearch(TSearchTerms& Into, const std::string& File) {
  // The script expects the question before the open dialog; Yes lets loading go on to ask for the
  // file.
  TCheckedModalScript Script;
  Script.ExpectMessage(TSearchTerms::NewSearchQuestion, mrYes);
  Script.ExpectOpenFile("", File);
  Into.LoadSearchBtnClick();
}

TEST_F(SearchTermsTest, SavedSearchReloadsWithItsRowsTermsAndIndexes) {
  Range(1, 180, "10", "20");
  Terms->AddTermBtnClick();
  Terms->AddTermBtnClick();
  Terms->SelectField(3, 220);
  Terms->CellValidate(3, 2, "velvet");
  Terms->RemoveTermBtnClick(1);  // row 2 (term 2) now comes first; term 1 is free
  Terms->SelectField(1, 200);
  Terms->StatusClick(1, 3);
  // Rows and terms are copied before saving, to compare with what a fresh TSearchTerms loads.
  const auto Rows = Terms->Rows;
  const auto Saved = Terms->Terms;
  const std::string File = (Root / "search.srh").string();
  {
    TCheckedModalScript Script;
    // The save dialog returns a name without an extension; the file then exists as search.srh.
    Script.ExpectSaveFile("", (Root / "search").string());
    Script.ExpectMessage(TSearchTerms::SavedText, mrOk);
    Terms->SaveSearchBtnClick();
  }
  ASSERT_TRUE(fs::exists(File));
  TSearchTerms Fresh(Host, List);
  Fresh.BuildFieldMenu();
  LoadSavedSearch(Fresh, File);
  EXPECT_EQ(Fresh.Rows, Rows);
  EXPECT_EQ(Fresh.Terms, Saved);
  // The loaded row with code 220 disables that menu item, as choosing it would.
  EXPECT_FALSE(Fresh.MenuItem(220)->Enabled);
  // The file: row count, each row's match, value and index, then 50 entries, match before code.
  TFileStream In(File, fmOpenRead);
  TReader R(In, 100);
  // Three rows: row 0 and the two term rows.
  EXPECT_EQ(R.ReadInteger(), 3);
  EXPECT_EQ(R.ReadString(), "Includes");
  // StatusClick(1, 3) stored CheckBoxCaptions[2] as the status row's value.
  EXPECT_EQ(R.ReadString(), Host.Captions.CheckBoxCaptions[2]);
  EXPECT_EQ(R.ReadInteger(), Rows[1].Term);
}

// A saved search, a quick report format and an image report format load while another reader
// has the file open, over NFS (where a lock needs a descriptor opened for it), and on a file
// system that cannot lock at all.
void ExpectSavedFilesLoad(TSearchTerms& Terms, TReportHost& Host, TSearchList& List, const fs::path& Root) {
  Terms.SelectField(1, 200);
  const std::string Search = (Root / "shared.srh").string();
  {
    TCheckedModalScript Script;
    Script.ExpectSaveFile("", (Root / "shared").string());
    Script.ExpectMessage(TSearchTerms::SavedText, mrOk);
    Terms.SaveSearchBtnClick();
  }
  TQuickReportSetup Setup(Host);
  // One item is chosen so the saved layout holds something to compare after loading.
  Setup.OnItemClick(110);
  const std::string Layout = (Root / "shared.qrf").string();
  {
    TCheckedModalScript Script;
    Script.ExpectSaveFile("", (Root / "shared").string());
    Script.ExpectMessage(TQuickReportSetup::SavedText, mrOk);
    Setup.SaveQuickReportBtnClick();
  }
  image_report::TImageReportFormat Format;
  // A value other than the default so the loaded format shows it was read from the file.
  Format.ImageSpace = 35;
  const std::string Images = (Root / "shared.rp1").string();
  image_report::SaveImageReportFile(Images, Format);

  // The three read streams stay open until the function returns, so every load below runs while
  // another reader holds its file.
  const TFileStream Reading[] = {TFileStream(Search, fmOpenRead), TFileStream(Layout, fmOpenRead),
                                 TFileStream(Images, fmOpenRead)};
  TSearchTerms Fresh(Host, List);
  Fresh.BuildFieldMenu();
  LoadSavedSearch(Fresh, Search);
  EXPECT_EQ(Fresh.Rows, Terms.Rows);
  TQuickReportSetup Other(Host);
  {
    TCheckedModalScript Script;
    Script.ExpectOpenFile("", Layout);
    Script.ExpectMessage(TQuickReportSetup::LoadedText, mrOk);
    Other.LoadBtnClick();
  }
  EXPECT_EQ(Other.Items, Setup.Items);
  image_report::TImageReportFormat Loaded;
  EXPECT_TRUE(image_report::LoadImageReportFile(Images, Loaded));
  EXPECT_EQ(Loaded.ImageSpace, 35);
}

TEST_F(SearchTermsTest, SavedFilesLoadWhileAnotherReads) { ExpectSavedFilesLoad(*Terms, Host, List, Root); }

TEST_F(SearchTermsTest, SavedFilesLoadOverNfs) {
  // Without the NFS shim this returns at once and checks nothing.
  if (!UnderNfsShim()) return;
  ExpectSavedFilesLoad(*Terms, Host, List, Root);
}

TEST_F(SearchTermsTest, SavedFilesLoadWhereNothingCanBeLocked) {
  // The same, for a shim mount on which nothing can be locked.
  if (!UnderNfsShim("nolock")) return;
  ExpectSavedFilesLoad(*Terms, Host, List, Root);
}

// A file written value by value.
void WriteValues(const std::string& File, const std::function<void(TWriter&)>& Write) {
  // Out is declared before W, so W is destroyed first while the stream is still open.
  TFileStream Out(File, fmCreate);
  TWriter W(Out, 100);
  Write(W);
}

// Writes Count term entries of eight values each; only entry 1 has field code 210, the others -1.
void WriteTerms(TWriter& W, int Count) {
  for (int i = 1; i <= Count; ++i) {
    W.WriteString("");
    W.WriteString("");
    W.WriteInteger(1);
    W.WriteInteger(i == 1 ? 210 : -1);
    W.WriteString("");
    W.WriteString("");
    W.WriteString("");
    W.WriteInteger(0);
  }
}

TEST_F(SearchTermsTest, FilesThatHoldNoSearchChangeNothing) {
  Terms->SelectField(1, 230);
  Terms->CellValidate(1, 2, "kept");
  const auto Rows = Terms->Rows;
  const auto Saved = Terms->Terms;
  const std::string File = (Root / "bad.srh").string();
  const std::vector<std::function<void(TWriter&)>> Bad = {
      [](TWriter& W) { W.WriteInteger(52); },  // more rows than terms
      [](TWriter& W) { W.WriteInteger(0); },
      [](TWriter& W) {  // a term index past the table
        W.WriteInteger(2);
        W.WriteString("Includes");
        W.WriteString("x");
        // Index 51 falls past the 50 entries that follow.
        W.WriteInteger(51);
        WriteTerms(W, 50);
      },
      [](TWriter& W) {  // one index in two rows
        W.WriteInteger(3);
        for (int r = 0; r < 2; ++r) {
          W.WriteString("Includes");
          W.WriteString("x");
          // Both rows claim term 1.
          W.WriteInteger(1);
        }
        WriteTerms(W, 50);
      },
      [](TWriter& W) {  // cut short
        W.WriteInteger(2);
        W.WriteString("Includes");
        W.WriteString("x");
        W.WriteInteger(1);
        // Only 20 of the 50 entries follow the rows.
        WriteTerms(W, 20);
      },
  };
  // Each bad file is refused with InvalidFileText, and the rows and terms read before stay as they
  // were.
  for (const auto& Write : Bad) {
    WriteValues(File, Write);
    TCheckedModalScript Script;
    Script.ExpectMessage(TSearchTerms::InvalidFileText, mrOk);
    EXPECT_FALSE(Terms->ReadSearchFile(File));
    EXPECT_EQ(Terms->Rows, Rows);
    EXPECT_EQ(Terms->Terms, Saved);
  }
  // A valid file: two rows, row 1 on term 1, and term 1 with code 210.
  WriteValues(File, [](TWriter& W) {
    W.WriteInteger(2);
    W.WriteString("Includes");
    W.WriteString("Gold");
    W.WriteInteger(1);
    WriteTerms(W, 50);
  });
  EXPECT_TRUE(Terms->ReadSearchFile(File));
  // Term 1's code 210 gives row 1 the RecordTitle caption as its field.
  EXPECT_EQ(Terms->Rows[1].Field, Host.Captions.RecordTitle);
  EXPECT_EQ(Terms->RowTerm(1)->FieldCode, 210);
}

TEST_F(SearchTermsTest, NewSearchFreesEveryTermButKeepsTheList) {
  List.Add("AAAAAAAA", "kept");
  Terms->SelectField(1, 210);
  Terms->AddTermBtnClick();
  TCheckedModalScript Script;
  // No leaves all three rows; Yes returns to two rows and frees each of the 50 terms to code -1,
  // while the search list keeps its record.
  Script.ExpectMessage(TSearchTerms::NewSearchQuestion, mrNo);
  Script.ExpectMessage(TSearchTerms::NewSearchQuestion, mrYes);
  Terms->NewSearchBtnClick();
  EXPECT_EQ(Terms->Rows.size(), 3u);
  Terms->NewSearchBtnClick();
  EXPECT_EQ(Terms->Rows.size(), 2u);
  for (int i = 1; i <= 50; ++i) EXPECT_EQ(Terms->Terms[i].FieldCode, -1);
  EXPECT_EQ(List.Count(), 1);
}

}  // namespace
