// A switch of the database's date format keeps every stored date on its day. Dates are stored
// as the texts the date picker wrote in the format of the time, and every reader (reports,
// reminders, workbooks, sorting) reads them in the database's format; so a switch is refused
// while a record holds a date that the new format reads as another day, or as none.
#pragma once

#include <string>
#include <vector>

#include "client/reports/report_common.h"

class TServerSession;

// Whether Text, a date in the format From, reads in To as another day or as no date. A text that
// is no date in From is none of its concern.
bool ReadsAsAnotherDay(const std::string& Text, const std::string& From, const std::string& To);

class TDateFormatSwitch {
public:
  struct TStoredDate {
    std::string Code, Name;  // the record
    std::string Field;       // the field's caption, or the grid's page and column header
    std::string Text;
  };

  TDateFormatSwitch(TServerSession& Session, const TFieldCaptions& Captions) : FSession(Session), FCaptions(Captions) {}

  // Reads from the server every record's date fields (the details and others whose kind names
  // a date) and the date columns of grid 3 and grid 4 into Dates. False when a request failed.
  bool GatherDates();
  std::vector<TStoredDate> Dates;

  // The words that refuse the switch from From to To, naming the dates it would move; empty
  // when none would.
  std::string Refusal(const std::string& From, const std::string& To) const;
  // The words that refuse it when the dates could not be read.
  static std::string UnreadRefusal(const std::string& From);

private:
  bool GatherFields();
  bool GatherGrid(bool Grid3);

  TServerSession& FSession;
  const TFieldCaptions& FCaptions;
};
