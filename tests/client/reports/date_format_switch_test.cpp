#include "client/reports/date_format_switch.h"

#include "reports_fixture.h"

namespace {

TEST(DateFormatSwitch, ADateMovesWhenTheOtherFormatReadsAnotherDayOrNone) {
  EXPECT_TRUE(ReadsAsAnotherDay("12/05/2026", "mm/dd/yyyy", "dd/mm/yyyy"));
  EXPECT_TRUE(ReadsAsAnotherDay("12/31/2026", "mm/dd/yyyy", "dd/mm/yyyy"));  // no day at all
  EXPECT_TRUE(ReadsAsAnotherDay("2026/12/05", "yyyy/mm/dd", "dd/mm/yyyy"));
  EXPECT_TRUE(ReadsAsAnotherDay("5/12/26", "dd/mm/yyyy", "mm/dd/yyyy"));
  // The same day either way, and texts that are no date in the format they were written in.
  EXPECT_FALSE(ReadsAsAnotherDay("05/05/2026", "mm/dd/yyyy", "dd/mm/yyyy"));
  EXPECT_FALSE(ReadsAsAnotherDay("13/05/2026", "mm/dd/yyyy", "dd/mm/yyyy"));
  EXPECT_FALSE(ReadsAsAnotherDay("", "mm/dd/yyyy", "dd/mm/yyyy"));
  EXPECT_FALSE(ReadsAsAnotherDay("soon", "mm/dd/yyyy", "dd/mm/yyyy"));
  EXPECT_FALSE(ReadsAsAnotherDay("12/05/2026", "mm/dd/yyyy", "MM/DD/YYYY"));
}

class DateFormatSwitchTest : public ReportsTest {};

// The generated records hold their Review Date (a reminder date) as "yyyy/mm/dd".
TEST_F(DateFormatSwitchTest, TheDatesOfEveryRecordAreGatheredAndTheMovedOnesNamed) {
  TDateFormatSwitch Switch(*Host.Session, Host.Captions);
  ASSERT_TRUE(Switch.GatherDates());
  int ReviewDates = 0;
  for (const auto& D : Switch.Dates)
    if (D.Field == "Review Date") {
      ++ReviewDates;
      EXPECT_EQ(D.Text.size(), 10u) << D.Text;
      EXPECT_FALSE(D.Code.empty());
      EXPECT_EQ(D.Name.rfind("Record ", 0), 0u) << D.Name;
    }
  EXPECT_EQ(ReviewDates, RecordCount());
  // Month first they are no days, so no switch between the other two formats moves one.
  EXPECT_EQ(Switch.Refusal("mm/dd/yyyy", "dd/mm/yyyy"), "");
  const std::string Words = Switch.Refusal("yyyy/mm/dd", "dd/mm/yyyy");
  EXPECT_EQ(Words.rfind("The date format stays YYYY/MM/DD: records hold dates that DD/MM/YYYY would read as "
                        "other days:",
                        0),
            0u)
      << Words;
  // Ten are named, the others counted.
  EXPECT_EQ(std::count(Words.begin(), Words.end(), '\n'), 11);
  EXPECT_NE(Words.find("\n... and " + std::to_string(RecordCount() - 10) + " more."), std::string::npos) << Words;
}

TEST_F(DateFormatSwitchTest, AFailedRequestGathersNothingToRelyOn) {
  Recorder->Fail = true;
  TDateFormatSwitch Switch(*Host.Session, Host.Captions);
  EXPECT_FALSE(Switch.GatherDates());
  EXPECT_NE(TDateFormatSwitch::UnreadRefusal("mm/dd/yyyy").find("MM/DD/YYYY"), std::string::npos);
}

}  // namespace
