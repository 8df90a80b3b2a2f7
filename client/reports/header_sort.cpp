#include "client/reports/header_sort.h"

#include "client/core/record_streams.h"
#include "client/core/record_window.h"
#include "client/reports/report_common.h"
#include "controls/grid/grid_utils.h"
#include "controls/grid/qn_grid.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/sysutils.h"

THeaderSort::THeaderSort(TQnStringGrid& Grid, const TReportHost& Host)
    : THeaderSort(
          Grid, [&Host] { return Host.Record ? Host.Record->Buffers.Configuration.DateFormat : std::string(); },
          [&Host](const std::string& Header) { return IsMoneyColumn(Host.Captions, Header); }) {}

THeaderSort::THeaderSort(TQnStringGrid& Grid, std::function<std::string()> DateFormat,
                         std::function<bool(const std::string& Header)> IsAmountColumn)
    : FGrid(Grid), FDateFormat(std::move(DateFormat)), FIsAmountColumn(std::move(IsAmountColumn)) {
  FGrid.SetSortShow(true);
  FGrid.SortAutoFormat = true;
  FGrid.SortFull = true;
  TGridFormatEvent Before = FGrid.OnGetFormat;
  FGrid.OnGetFormat = [this, Before](TObject* Sender, int ACol, TSortStyle& Style, std::string& Prefix,
                                     std::string& Suffix) {
    const TColumnKind Kind = ColumnKind(ACol);
    Style = StyleOf(Kind);
    if (Before) Before(Sender, ACol, Style, Prefix, Suffix);
  };
  TIndexEvent ClickedBefore = FGrid.OnClickSort;
  FGrid.OnClickSort = [this, ClickedBefore](TObject* Sender, int ACol) {
    FSorted = true;
    FSortedHeader = FGrid.Cells(ACol, 0);
    if (ClickedBefore) ClickedBefore(Sender, ACol);
  };
}

std::string THeaderSort::DateFormat() const {
  std::string Format = FDateFormat ? FDateFormat() : std::string();
  return Format.empty() ? std::string("mm/dd/yyyy") : Format;
}

THeaderSort::TColumnKind THeaderSort::ColumnKind(int ACol) const {
  if (ACol < 0 || ACol >= FGrid.StoreColCount()) return ckText;
  const std::string Format = DateFormat();
  // Any text reads as an amount with a currency word before or after its number ("EUR 5"): only
  // a money column is taken for one.
  const bool Money = FIsAmountColumn && FIsAmountColumn(FGrid.Cells(ACol, 0));
  int Filled = 0, Numbers = 0, Dates = 0, Amounts = 0;
  const int Last = FGrid.RowCount() - 1 - FGrid.FixedFooters();
  for (int r = FGrid.FixedRows(); r <= Last; ++r) {
    const std::string& Cell = FGrid.Cells(ACol, r);
    if (Cell.empty()) continue;
    ++Filled;
    const bool Number = IsNumericText(Cell) < 2;
    Numbers += Number;
    TDateTime Date = 0;
    Dates += TryStrToDate(Cell, Date, Format);
    double Amount = 0;
    Amounts += Money && (Number || ReadAmountText(Cell, Amount));
  }
  // The kind most of the filled cells are; the others sort apart from them, as texts.
  const auto Most = [Filled](int Count) { return Filled > 0 && 2 * Count > Filled; };
  if (Most(Numbers)) return ckNumber;
  if (Most(Dates)) return ckDate;
  return Most(Amounts) ? ckAmount : ckText;
}

TSortStyle THeaderSort::StyleOf(TColumnKind Kind) const {
  switch (Kind) {
    case ckNumber:
    case ckAmount:
      // The grid's number style reads an amount (its currency word, its groups of three) by the
      // one rule the totals use, and a workbook then gets the amount as a number.
      return sortNumber;
    case ckDate: {
      const std::string Format = LowerCase(DateFormat());
      if (Format[0] == 'd') return sortDateDMY;
      if (Format[0] == 'm') return sortDateMDY;
      return sortText;
    }
    case ckText:
      break;
  }
  return sortText;
}

void THeaderSort::Reapply() {
  if (!FSorted) return;
  const int Col = FGrid.SortColumn();
  if (Col < FGrid.StoreColCount() && FGrid.Cells(Col, 0) == FSortedHeader) {
    FGrid.SortByColumn();
    return;
  }
  // Other columns now: no order holds, and the header shows none chosen.
  FSorted = false;
  FSortedHeader.clear();
  FGrid.SortDirection = sdAscending;
  FGrid.SetSortColumn(0);
}
