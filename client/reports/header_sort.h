// Sorting a report grid by a click on a column's header: the same header again reverses the
// order, and each column sorts as what it holds (numbers, dates in the database's date format,
// amounts, or text).
#pragma once

#include <functional>
#include <string>

#include "controls/grid/grid_sort.h"

class TQnStringGrid;
struct TReportHost;

class THeaderSort {
public:
  // Turns header sorting on for Grid; DateFormat gives the database's date format when a sort
  // asks for it ("mm/dd/yyyy" when it gives nothing); IsAmountColumn tells by its header whether
  // a column holds money.  A format hook the grid already has is asked after this one and may
  // change the style (a barcode column stays text).
  THeaderSort(TQnStringGrid& Grid, std::function<std::string()> DateFormat,
              std::function<bool(const std::string& Header)> IsAmountColumn);
  // A report window's grid: the date format of the database the record window has open, and
  // the money fields of its configuration.
  THeaderSort(TQnStringGrid& Grid, const TReportHost& Host);
  // The grid's events point at this object.
  THeaderSort(const THeaderSort&) = delete;
  THeaderSort& operator=(const THeaderSort&) = delete;

  // After the grid was filled again: the rows take the order last chosen by a header, while that
  // column still bears the same header; otherwise the grid forgets the order.
  void Reapply();

  // What a column holds, from its data cells: most of the non-empty cells plain numbers (by the
  // one reading of numbers, "555-1234" is none), or dates in the database's format, or, in a
  // money column, amounts (a currency sign or grouping besides); anything else is text.  The
  // cells that are not of the column's kind sort apart, together, as texts.
  enum TColumnKind { ckText, ckNumber, ckDate, ckAmount };
  TColumnKind ColumnKind(int ACol) const;
  // The style the grid sorts that kind by: numbers as numbers, dates by the grid's day-first or
  // month-first reader as the format puts them (a year-first format orders as its text),
  // amounts by the grid's number reading (which reads their currency words), text by its bytes.
  TSortStyle StyleOf(TColumnKind Kind) const;

private:
  std::string DateFormat() const;

  TQnStringGrid& FGrid;
  std::function<std::string()> FDateFormat;
  std::function<bool(const std::string& Header)> FIsAmountColumn;
  bool FSorted = false;
  std::string FSortedHeader;
};
