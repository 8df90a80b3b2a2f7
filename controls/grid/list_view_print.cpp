// Printing of TQnListView: the captions row and the items in column bands, in tenths of a
// millimetre with y growing upwards.
#include <algorithm>
#include <cmath>

#include "controls/grid/grid_utils.h"
#include "controls/grid/markup.h"
#include "controls/grid/qn_list_view.h"
#include "controls/grid/rich_cell.h"
#include "platform/gfx/mapping.h"
#include "platform/gfx/printer.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/screen.h"

// The state of one print run that PrintPages fills in and hands to MeasurePrintCell, PrintRow and
// PrintHeaderFooter. All sizes are in the canvas's logical units. Page is the zero-based page
// index, and callers add 1 when they show it. Ratio is printer pixels per inch over screen pixels
// per inch. PageH is the lower edge of the clip rectangle, so it is negative when y grows upwards.
struct TQnListView::TPrintRun {
  TCanvas* C = nullptr;
  int LineGap = 0, Indent = 0, HeaderLine = 0, FooterLine = 0;
  int PageW = 0, PageH = 0, Spacing = 0, HeaderH = 0, FooterH = 0;
  int Page = 0;
  double Ratio = 0;
  int CheckSize = 0;
};


namespace {

// A printed cell is rich text when it holds "{\" anywhere (the screen asks for it at the start).
bool IsPrintedRich(const std::string& Text) { return Text.find("{\\") != std::string::npos; }

}  // namespace

// Converts points to tenths of a millimetre: a point is 1/72 inch and an inch is 254 tenths, so 10
// pt gives 10 * 254 / 72 = 35.3, rounded to 35 and returned as -35. The negative sign asks for the
// character height, as with font heights of the Windows API.
int TQnListView::PrintFontHeight(int Points) const {
  return -static_cast<int>(std::lround(Points * 254.0 / 72.0));
}

// Row -1 is the row of column captions.
TPoint TQnListView::MeasurePrintCell(TPrintRun& Run, int Row, int Column) {
  TCanvas& c = *Run.C;
  // A column index past the last caption measures as an empty text.
  std::string text = Row < 0 ? (Column < Columns().Count() ? Columns()[Column]->Caption() : std::string())
                             : CellText(Row, Column);
  // Rich text takes the room of its own fonts (a plain measure would cut the larger ones).
  TPoint extent;
  // When the rich text cannot be measured, the code falls through to the markup and plain measures
  // below.
  if (IsPrintedRich(text) && RichTextCellExtent(c, text, extent)) return extent;
  // Markup is laid out in device pixels in MM_TEXT inside a 1000 by 1000 box. The extent it
  // reports in xs and ys is then turned back into tenths of a millimetre: 300 pixels at 600 dpi
  // give 300 * 254 / 600 = 127.
  if (text.find("</") != std::string::npos) {
    const int saved = c.MapMode();
    c.SetMapMode(MM_TEXT);
    c.Font().Assign(FPrintSettings->Font());
    std::string anchor, strip;
    int xs = 0, ys = 0;
    RenderCellMarkup(c, text, TRect{0, 0, 1000, 1000}, SmallImages(), 0, 0, false, true, false, false, false, 0,
                     URLColor, anchor, strip, xs, ys);
    c.SetMapMode(saved);
    // The floor of 1 keeps the conversion from dividing by zero.
    const int dpi = std::max(1, c.DeviceCaps(LOGPIXELSX));
    return TPoint{static_cast<int>(std::lround(xs * 254.0 / dpi)), static_cast<int>(std::lround(ys * 254.0 / dpi))};
  }
  TBrush brush;
  c.Font().Assign(FPrintSettings->Font());
  // The owner-draw handler may change the font before the text is measured. The print height is
  // then taken from the size the font has after that call.
  DoDrawItemProp(Row, Column - 1, text, c.Font(), brush, TOwnerDrawState());
  c.Font().SetHeight(PrintFontHeight(c.Font().Size()));
  // The height comes from "gh" rather than from the text, so that ascenders and descenders are
  // counted and an empty cell still gets a line.
  return TPoint{c.TextWidth(text), c.TextHeight("gh")};
}

// Prints one row of the columns First to Last, with Row -1 meaning the captions, and returns the
// height it used. Y is the row's top; the row hangs down to Y - occupied. The height is the fixed
// height or the tallest cell across all columns, not only this band, so a row keeps one height in
// every band. An eighth is added, plus a line gap above and below: a measured 40 becomes 45 + 2 *
// LineGap.
int TQnListView::PrintRow(TPrintRun& Run, int Y, int First, int Last, int Row) {
  const auto& ps = *FPrintSettings;
  TCanvas& c = *Run.C;
  int h = 0;
  if (ps.UseFixedHeight) {
    h = ps.FixedHeight;
  } else {
    for (int col = 0; col < Columns().Count(); ++col) h = std::max(h, MeasurePrintCell(Run, Row, col).Y);
  }
  h += h / 8;
  const int occupied = h + 2 * Run.LineGap;
  TBrush brush;
  for (int col = First; col <= Last; ++col) {
    std::string text = Row < 0 ? Columns()[col]->Caption() : CellText(Row, col);
    c.Font().Assign(FPrintSettings->Font());
    // The brush is reset to white for each column so that a colour one handler call sets does not
    // carry over to the next cell.
    brush.SetColor(clWhite);
    DoDrawItemProp(Row, col - 1, text, c.Font(), brush, TOwnerDrawState());
    c.Font().SetHeight(PrintFontHeight(c.Font().Size()));
    c.Brush().Assign(brush);
    // With y growing upwards, the cell's Bottom lies below its Top.
    const TRect cell{FPrintColPos[col], Y, FPrintColPos[col + 1], Y - occupied};
    // Rich text on the cell's brush, in its own fonts and colours; a text that is no RTF is
    // printed as it is.
    if (IsPrintedRich(text)) {
      c.FillRect(cell);
      // A rich text that draws ends the cell here. Otherwise its already filled background stays,
      // and the text goes on to the markup or plain printing.
      if (DrawRichCellText(c, text, cell, clNone)) continue;
    }
    if (text.find("</") != std::string::npos) {
      // Markup is rendered in device pixels, so the cell's corners are converted before the
      // mapping mode is switched to MM_TEXT. The mode is restored afterwards for the following
      // cells.
      const TPoint a = c.LPtoDP(TPoint{cell.Left, cell.Top}), b = c.LPtoDP(TPoint{cell.Right, cell.Bottom});
      const int saved = c.MapMode();
      c.SetMapMode(MM_TEXT);
      c.Font().Assign(FPrintSettings->Font());
      std::string anchor, strip;
      int xs = 0, ys = 0;
      RenderCellMarkup(c, text, TRect{a.X, a.Y, b.X, b.Y}, SmallImages(), 0, 0, false, false, true, false, false,
                       Run.Ratio, URLColor, anchor, strip, xs, ys);
      c.SetMapMode(saved);
      continue;
    }
    // Plain text starts one indent in and, for an item's first column with check boxes, after the
    // box. Right alignment measures from the right edge less the indent. Centring uses the whole
    // cell width and ignores both the indent and the box.
    int x = cell.Left + Run.Indent;
    const bool box = Row >= 0 && col == 0 && Checkboxes() && Run.CheckSize > 0;
    if (box) x += Run.CheckSize;
    const TAlignment align = Columns()[col]->Alignment();
    const int w = c.TextWidth(text);
    if (align == taRightJustify) x = cell.Right - Run.Indent - w;
    else if (align == taCenter) x = cell.Left + (cell.Right - cell.Left - w) / 2;
    c.SetBkMode(OPAQUE);
    // TextRect clips the text to the cell; its top sits one line gap below the row's top.
    c.TextRect(cell, x, Y - Run.LineGap, text);
    if (box) {
      // The check box over the cell's background, to the paper's scale (y grows upwards: the
      // row hangs below Y): a frame, and a tick when the item is checked.
      const int s = Run.CheckSize, m = s / 5, l = cell.Left;
      c.Brush().SetStyle(bsClear);
      c.Rectangle(l + m, Y - m, l + s - m, Y - s + m);
      if (Items()[Row]->Checked()) {
        c.MoveTo(l + s * 3 / 10, Y - s / 2);
        c.LineTo(l + s * 9 / 20, Y - s * 7 / 10);
        c.LineTo(l + s * 7 / 10, Y - s * 3 / 10);
      }
      c.Brush().SetStyle(bsSolid);
    }
  }
  // Single, double and horizontal borders draw a line under the row across the band.
  if (ps.Borders == pbSingle || ps.Borders == pbDouble || ps.Borders == pbHorizontal) {
    c.MoveTo(FPrintColPos[First], Y - occupied);
    c.LineTo(FPrintColPos[Last + 1], Y - occupied);
  }
  // Single, double and vertical borders draw a line at each column edge, Last + 1 included, so the
  // band is closed on the right.
  if (ps.Borders == pbSingle || ps.Borders == pbDouble || ps.Borders == pbVertical) {
    for (int col = First; col <= Last + 1; ++col) {
      c.MoveTo(FPrintColPos[col], Y);
      c.LineTo(FPrintColPos[col], Y - occupied);
    }
  }
  return occupied;
}

// Fills the header and footer slots with the time, the date, the one-based page number and the
// title (when it has a text), then prints each slot that holds text. Slots up to ppTopCenter go
// into the header at one header margin below the top. The others are printed upwards from the
// page's lower edge by the footer line, a gap and the footer margin.
void TQnListView::PrintHeaderFooter(TPrintRun& Run) {
  const auto& ps = *FPrintSettings;
  TCanvas& c = *Run.C;
  TPrintSlots slots;
  slots.AddTimeDate(ps.Time, ps.Date, ps.DateFormat);
  slots.Add(ps.PageNr, ps.PagePrefix + " " + std::to_string(Run.Page + 1) + " " + ps.PageSuffix);
  if (!ps.TitleText.empty()) slots.Add(ps.Title, ps.TitleText);
  for (int p = ppTopLeft; p <= ppBottomCenter; ++p) {
    if (slots.Text[p].empty()) continue;
    const bool top = p <= ppTopCenter;
    TFont& f = top ? FPrintSettings->HeaderFont() : FPrintSettings->FooterFont();
    c.Font().Assign(f);
    c.Font().SetHeight(PrintFontHeight(f.Size()));
    const int y = top ? -ps.HeaderSize : Run.PageH + Run.FooterLine + Run.LineGap + ps.FooterSize;
    const int x = TPrintSlots::TextX(p, Run.PageW, ps.LeftSize, ps.RightSize, c.TextWidth(slots.Text[p]));
    c.SetBkMode(TRANSPARENT);
    c.TextOut(x, y, slots.Text[p]);
  }
}

// Prepares the run, measures every column over the captions and all items, and fits the widths to
// the page. It then prints the columns in bands that fit across the page, each band starting at
// the captions on a fresh page. Returns the number of pages.
int TQnListView::PrintPages(TCanvas& Canvas) {
  const auto& ps = *FPrintSettings;
  TPrintRun run;
  run.C = &Canvas;
  TCanvas& c = Canvas;
  const int screenDpi = Screen().PixelsPerInch();
  const int saved = c.MapMode();
  c.SetMapMode(MM_TEXT);
  // Ratio is measured in MM_TEXT so that LOGPIXELSX gives the printer's true pixels per inch: 600
  // over 96 gives 6.25. With no screen resolution it stays 0.
  run.Ratio = screenDpi > 0 ? static_cast<double>(c.DeviceCaps(LOGPIXELSX)) / screenDpi : 0.0;
  // A canvas in MM_TEXT is switched to MM_LOMETRIC, with tenths of a millimetre and y growing
  // upwards; any other mapping mode is kept.
  c.SetMapMode(saved == MM_TEXT ? MM_LOMETRIC : saved);
  // The check box is 16 screen pixels scaled by Ratio, 100 at a Ratio of 6.25, and 0 without check
  // boxes.
  run.CheckSize = Checkboxes() ? static_cast<int>(std::lround(16 * run.Ratio)) : 0;
  c.Pen().SetColor(clBlack);
  c.Pen().SetStyle(ps.BorderStyle);
  c.Pen().SetWidth(ps.Borders == pbDouble ? 10 : 2);
  run.HeaderLine = SelectPrintFont(c, FPrintSettings->HeaderFont(), PrintFontHeight(FPrintSettings->HeaderFont().Size()));
  run.FooterLine = SelectPrintFont(c, FPrintSettings->FooterFont(), PrintFontHeight(FPrintSettings->FooterFont().Size()));
  // The line gap is an eighth of what SelectPrintFont returns for the body font. That font also
  // stays selected for the indent, the width of "a".
  run.LineGap = SelectPrintFont(c, FPrintSettings->Font(), PrintFontHeight(FPrintSettings->Font().Size())) / 8;
  run.Indent = c.TextWidth("a");
  const TRect clip = c.ClipRect();
  run.PageW = std::abs(clip.Right - clip.Left);
  run.PageH = std::min(clip.Top, clip.Bottom);
  // Each column gets ColumnSpacing plus 20 of space after it unless fixed widths are used.
  run.Spacing = ps.UseFixedWidth ? 0 : ps.ColumnSpacing + 20;

  const int cols = Columns().Count();
  FPrintColWidths.assign(static_cast<std::size_t>(cols), 0);
  FPrintColPos.assign(static_cast<std::size_t>(cols) + 1, 0);
  for (int col = 0; col < cols; ++col) {
    if (ps.UseFixedWidth) {
      FPrintColWidths[col] = ps.FixedWidth;
      continue;
    }
    // Row -1 brings the captions into each column's width.
    for (int row = -1; row < Items().Count(); ++row) {
      int w = MeasurePrintCell(run, row, col).X + run.Indent;
      // An item's check box stands before the first column's text, which it pushes right.
      if (row >= 0 && col == 0) w += run.CheckSize;
      FPrintColWidths[col] = std::max(FPrintColWidths[col], w);
    }
  }
  long long total = 0;
  for (int w : FPrintColWidths) total += w + run.Spacing;
  if (cols > 0) {
    const long long spacingTotal = static_cast<long long>(cols) * run.Spacing;
    const double factor = PrintFitFactor(ps.FitToPage, total, spacingTotal, run.PageW - ps.RightSize - ps.LeftSize,
                                         [this](double& f, bool& allow) { if (OnFitToPage) OnFitToPage(this, f, allow); });
    // Only the column widths are scaled, truncated toward zero; the spacing stays as it was.
    if (factor != 1)
      for (int& w : FPrintColWidths) w = static_cast<int>(std::trunc(w * factor));
  }
  // The handler sees the fitted widths and may change them before the bands are laid out.
  if (OnPrintSetColumnWidth)
    for (int col = 0; col < cols; ++col) OnPrintSetColumnWidth(this, col, FPrintColWidths[col]);

  const bool anyTop = TPrintSlots::AtTop(ps.Time) || TPrintSlots::AtTop(ps.Date) || TPrintSlots::AtTop(ps.PageNr) || TPrintSlots::AtTop(ps.Title);
  const bool anyBottom = TPrintSlots::AtBottom(ps.Time) || TPrintSlots::AtBottom(ps.Date) || TPrintSlots::AtBottom(ps.PageNr) || TPrintSlots::AtBottom(ps.Title);
  // The header reserves a line and a gap only when some slot is at the top. The footer always
  // reserves one line and gap, and a second one when some slot is at the bottom.
  run.HeaderH = anyTop ? run.LineGap + run.HeaderLine + ps.HeaderSize : ps.HeaderSize;
  run.FooterH = anyBottom ? (run.LineGap + run.FooterLine) * 2 + ps.FooterSize
                          : run.LineGap + run.FooterLine + ps.FooterSize;

  // A real page break is made only on the printer's canvas while it prints; any other canvas only
  // counts the page. After NewPage the mapping mode is set to MM_LOMETRIC again for the new page.
  auto newPage = [&]() {
    if (&c == &Printer().Canvas() && Printer().Printing()) {
      Printer().NewPage();
      c.SetMapMode(MM_LOMETRIC);
    }
    ++run.Page;
    if (OnPrintPage) OnPrintPage(this, c, run.Page + 1, run.PageW, run.PageH);
  };
  // The height a row would take, for the page break test.
  auto rowHeight = [&](int row) {
    int h = 0;
    if (ps.UseFixedHeight) h = ps.FixedHeight;
    else
      for (int col = 0; col < cols; ++col) h = std::max(h, MeasurePrintCell(run, row, col).Y);
    return h + h / 8 + 2 * run.LineGap;
  };

  int first = 0;
  while (first < cols) {
    if (OnPrintPage) OnPrintPage(this, c, 0, run.PageW, run.PageH);
    // The first column of a band is always taken, even when it is wider than the page. Further
    // columns join while the running width stays within PageW - RightSize.
    long long width = FPrintColWidths[first] + run.Spacing;
    int last = first;
    while (last + 1 < cols && width + FPrintColWidths[last + 1] + run.Spacing <= run.PageW - ps.RightSize) {
      ++last;
      width += FPrintColWidths[last] + run.Spacing;
    }
    FPrintedWidth = static_cast<int>(width);
    // Positions start at the left margin, or at 0 when centred. When centred, the band is then
    // shifted by half the free width: a band of 1600 on a page of 2000 moves 200 right.
    FPrintColPos[first] = ps.Centered ? 0 : ps.LeftSize;
    for (int col = first + 1; col <= last + 1; ++col)
      FPrintColPos[col] = FPrintColPos[col - 1] + FPrintColWidths[col - 1] + run.Spacing;
    if (ps.Centered && FPrintedWidth < run.PageW)
      for (int col = first; col <= last + 1; ++col) FPrintColPos[col] += (run.PageW - FPrintedWidth) / 2;

    // Each band starts with the captions row, -1, on its first page.
    int row = -1;
    bool pageStart = true;
    int y = 0;
    while (row < Items().Count()) {
      if (pageStart) {
        y = -run.HeaderH;
        PrintHeaderFooter(run);
        // Pages after the first of a band repeat the captions when RepeatHeaders is set.
        if (row >= 0 && ps.RepeatHeaders) y -= PrintRow(run, y, first, last, -1);
        pageStart = false;
      }
      y -= PrintRow(run, y, first, last, row);
      ++row;
      bool force = false;
      if (OnPrintNewPage) OnPrintNewPage(this, row, force);
      // A page break comes when the handler forces one or when the next row's bottom would fall
      // below PageH + FooterH. It never comes after the band's last row, so no empty page follows.
      if (row < Items().Count() && (force || y - rowHeight(row) < run.PageH + run.FooterH)) {
        newPage();
        pageStart = true;
      }
    }
    first = last + 1;
    // A new band begins on a new page.
    if (first < cols) newPage();
  }
  return run.Page + 1;
}

void TQnListView::Print() {
  // The orientation is set on the printer before the job starts.
  Printer().SetOrientation(FPrintSettings->Orientation);
  RunMetricPrintJob(PrintJobTitle(FPrintSettings->JobName, *this), [this](TCanvas& canvas) { PrintPages(canvas); });
}
