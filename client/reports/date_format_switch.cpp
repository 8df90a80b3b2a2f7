/*
 * Collects every stored date text from the server and checks how a new format would read it.
 * GatherDates clears Dates and fills it from the detail and other fields, then grid 3, then grid
 * 4, stopping at the first failed request. Refusal must run after it and reads only Dates;
 * ReadsAsAnotherDay decides for one text.
 */
#include "client/reports/date_format_switch.h"

#include <algorithm>

#include "client/core/server_requests.h"
#include "client/reports/reminder_report.h"
#include "controls/grid/qn_grid.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/sysutils.h"

bool ReadsAsAnotherDay(const std::string& Text, const std::string& From, const std::string& To) {
  TDateTime Day = 0, Other = 0;
  // A text that is no date in From is left out. Example: 03/04 read day-first is 3 April and
  // month-first is 4 March, so it counts as moved.
  if (!TryStrToDate(Text, Day, From)) return false;
  return !TryStrToDate(Text, Other, To) || Other != Day;
}

bool TDateFormatSwitch::GatherDates() {
  Dates.clear();
  return GatherFields() && GatherGrid(true) && GatherGrid(false);
}

// The date fields go five at a time through the value report, which reads any field of every
// record by its code (details 0-9, others 21-26).
bool TDateFormatSwitch::GatherFields() {
  std::vector<std::pair<int, std::string>> Fields;
  const auto IsDate = [](const std::string& Kind) { return LowerCase(Kind).find("date") != std::string::npos; };
  for (int i = 0; i < 10; ++i)
    if (IsDate(FCaptions.DetailKinds[i])) Fields.emplace_back(i, FCaptions.DetailNames[i]);
  for (int i = 0; i < 6; ++i)
    if (IsDate(FCaptions.OtherKinds[i])) Fields.emplace_back(21 + i, FCaptions.OtherNames[i]);
  const char* const EndMarker = "*** Value Data End ***";
  // Fields go in batches of five, and unused slots send -1. Example: seven fields make a batch of
  // five and one of two, the second sending -1 three times.
  for (std::size_t First = 0; First < Fields.size(); First += 5) {
    const std::size_t Count = std::min<std::size_t>(5, Fields.size() - First);
    FSession.InitializeRequest();
    FSession.SetParameter("Function", "ValueReport", true);
    for (std::size_t k = 0; k < 5; ++k)
      FSession.SetParameter("Value" + std::to_string(k + 1) + "Field",
                            std::to_string(k < Count ? Fields[First + k].first : -1), false);
    std::vector<std::string> Lines;
    if (!FSession.GetServerPath() || !FSession.CheckResult("ValueReport", &Lines)) return false;
    // A reply cut short would hide the dates of the records it lost.
    const auto Ends = [&](const std::string& L) { return L.find(EndMarker) != std::string::npos; };
    // Without the end marker the reply counts as failed.
    if (std::none_of(Lines.begin(), Lines.end(), Ends)) return false;
    // Each block is the record's code and name followed by one value per requested field; empty
    // values are skipped.
    for (const auto& B : ReadReplyBlocks(Lines, 2 + Count, EndMarker))
      for (std::size_t k = 0; k < Count; ++k)
        if (!Trim(B[2 + k]).empty()) Dates.push_back({B[0], B[1], Fields[First + k].second, B[2 + k]});
  }
  return true;
}

// The lines of one grid of every record come in one table: the record's code and name, then the
// line's columns from column 1 on.
bool TDateFormatSwitch::GatherGrid(bool Grid3) {
  const auto& Kinds = Grid3 ? FCaptions.Grid3Kinds : FCaptions.Grid4Kinds;
  const auto& Headers = Grid3 ? FCaptions.Grid3Headers : FCaptions.Grid4Headers;
  std::vector<std::size_t> Columns;
  for (std::size_t c = 1; c < Kinds.size(); ++c)
    if (Kinds[c] == "Date") Columns.push_back(c);
  // A grid without date columns needs no request.
  if (Columns.empty()) return true;
  TQnStringGrid Table(nullptr);
  try {
    LoadGridStream(Table, FSession.Post(Grid3 ? "B3" : "B4", "All\r\n", true));
  } catch (const std::exception&) {
    return false;
  }
  const std::string Page = FCaptions.PageCaptions[Grid3 ? 2 : 3];
  for (int r = 1; r < Table.RowCount(); ++r)
    for (std::size_t c : Columns) {
      // Table columns sit one past the grid's own because the code and name lead each line.
      const std::string Text = Table.Cells(static_cast<int>(c) + 1, r);
      if (Trim(Text).empty()) continue;
      const std::string Header = c < Headers.size() ? Headers[c] : std::string();
      Dates.push_back({Table.Cells(0, r), Table.Cells(1, r), Page.empty() ? Header : Page + " " + Header, Text});
    }
  return true;
}

std::string TDateFormatSwitch::Refusal(const std::string& From, const std::string& To) const {
  std::vector<const TStoredDate*> Moved;
  for (const auto& D : Dates)
    if (ReadsAsAnotherDay(D.Text, From, To)) Moved.push_back(&D);
  if (Moved.empty()) return "";
  std::string Text = "The date format stays " + UpperCase(From) + ": records hold dates that " + UpperCase(To) +
                     " would read as other days:";
  // At most ten moved dates are listed. Example: thirteen give ten lines and then "... and 3
  // more."
  const std::size_t Shown = std::min<std::size_t>(Moved.size(), 10);
  for (std::size_t i = 0; i < Shown; ++i)
    Text += "\n" + Moved[i]->Code + " " + Moved[i]->Name + ", " + Moved[i]->Field + ": " + Moved[i]->Text;
  if (Moved.size() > Shown) Text += "\n... and " + std::to_string(Moved.size() - Shown) + " more.";
  return Text;
}

std::string TDateFormatSwitch::UnreadRefusal(const std::string& From) {
  return "The date format stays " + UpperCase(From) + ": the dates the records hold could not be read from the server.";
}
