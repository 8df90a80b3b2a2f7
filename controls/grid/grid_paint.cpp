// Cell painting: colours, banding, selection, the background bitmap, markup, rich text, links,
// alignment, word wrap, ellipsis, sort glyphs, cell borders and the fixed cells' frames.
#include <algorithm>

#include "controls/grid/grid_utils.h"
#include "controls/grid/markup.h"
#include "controls/grid/grid_inplace.h"
#include "controls/grid/qn_grid.h"
#include "controls/grid/rich_cell.h"
#include "platform/ui/rtf_reader.h"

namespace {

// The text of a cell split at its line breaks (CR LF, CR or LF).
std::vector<std::string> TextLines(const std::string& text) {
  // Always returns at least one line. Example: "a\r\nb\rc\n" gives "a", "b", "c" and a final empty
  // line; a CR LF pair counts as one break.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

bool SameFont(const TFont& a, const TFont& b) {
  return a.Height() == b.Height() && a.Color() == b.Color() && a.Style() == b.Style() &&
         a.Charset() == b.Charset() && a.Pitch() == b.Pitch() && a.Orientation() == b.Orientation() &&
         a.PixelsPerInch() == b.PixelsPerInch() && a.Name() == b.Name();
}

// Takes the font only when it differs: every change makes the device font anew.
void UseFont(TCanvas& canvas, const TFont& font) {
  if (!SameFont(canvas.Font(), font)) canvas.Font().Assign(font);
}

}  // namespace

// The text as painted: the password form, and the short form of links.
std::string TQnStringGrid::DisplayedText(int ACol, int ARow) {
  // The IsPasswordCell handler decides per cell. FillWithChar then replaces the text's characters
  // with PasswordChar.
  std::string text = Cells(ACol, ARow);
  bool password = false;
  IsPasswordCell(ARow, ACol, password);
  if (password) FillWithChar(text, PasswordChar);
  return text;
}

bool TQnStringGrid::SortGlyphCell(int ACol, int ARow) const {
  // A glyph needs row 0, at least one fixed row and three or more rows. So a grid of a header and
  // one data row shows none.
  if (!FSortShow || ARow != 0 || RowCount() <= 2 || TStringGrid::FixedRows() < 1) return false;
  if (ACol < TStringGrid::FixedCols() && !SortFixedCols) return false;
  if (ACol == FSortColumn && FSortedByColumn) return true;
  // With index display on, any column in the sort index list gets a glyph, not only FSortColumn.
  return FSortIndexShow && FSortIndexes->FindIndex(ACol) >= 0;
}

TRect TQnStringGrid::CellTextRect(int ACol, int ARow, const TRect& R) const {
  // The text is inset 2 pixels at left and top. A glyph cell keeps 10 pixels free on the right for
  // the glyph drawn 8 pixels from the edge.
  TRect r = Rect(R.Left + 2, R.Top + 2, R.Right, R.Bottom);
  if (SortGlyphCell(ACol, ARow)) r.Right -= 10;
  return r;
}

void TQnStringGrid::PaintBackground(TCanvas& Canvas, const TRect& R, int ACol, int ARow, bool Fixed) {
  TBitmap& bitmap = FBackGround->Bitmap();
  const int bw = bitmap.Width(), bh = bitmap.Height();
  // The bitmap has a fixed position in client coordinates. Example: a 100x50 bitmap at (10,10) and
  // a cell (80,40)-(160,60) overlap in (80,40)-(110,60), which is copied from (70,30)-(100,50) in
  // the bitmap.
  if (FBackGround->Display() == bdFixed) {
    // The part of the bitmap lying under the cell; the rest keeps the brush.
    Canvas.FillRect(R);
    const TRect placed = Bounds(FBackGround->Left(), FBackGround->Top(), bw, bh);
    TRect part;
    if (IntersectRect(part, placed, R)) {
      TRect src = part;
      OffsetRect(src, -placed.Left, -placed.Top);
      Canvas.CopyRect(part, bitmap.Canvas(), src);
    }
    return;
  }
  // Tiled: the phase is the cell's offset from the first scrolling (or the corner's) cell.
  int x = 0, y = 0;
  // Fixed cells measure their phase from column and row 0, scrolling cells from LeftCol and
  // TopRow, so tiles join across cells. Example: bw 64 with 100 pixels of columns before the cell
  // gives phaseX 36. DrawCell calls this only for a non-empty bitmap.
  const int firstCol = Fixed ? 0 : LeftCol(), firstRow = Fixed ? 0 : TopRow();
  for (int c = firstCol; c < ACol; ++c) x += ColWidths(c);
  for (int r = firstRow; r < ARow; ++r) y += RowHeights(r);
  const int phaseX = x % bw, phaseY = y % bh;
  // The clip keeps tiles from spilling into neighbouring cells and is then restored.
  const int saved = Canvas.SaveDC();
  Canvas.IntersectClipRect(R.Left, R.Top, R.Right, R.Bottom);
  for (int ty = R.Top - phaseY; ty < R.Bottom; ty += bh)
    for (int tx = R.Left - phaseX; tx < R.Right; tx += bw) Canvas.Draw(tx, ty, bitmap);
  Canvas.RestoreDC(saved);
}

void TQnStringGrid::PaintSortGlyph(TCanvas& Canvas, const TRect& R, int RealCol) {
  const int x = R.Right - 8;
  int y = (R.Top + R.Bottom) / 2;
  if (FVAlignment == vtaTop) y = R.Top + 8;
  else if (FVAlignment == vtaBottom) y = R.Bottom - 8;
  // Each indexed column shows a filled triangle, pointing up when ascending, with its 1-based
  // place in the sort order. Example: the second sort key shows "2".
  if (FSortIndexShow) {
    const int position = FSortIndexes->FindIndex(RealCol);
    if (position < 0) return;
    const bool ascending = !TSortIndexList::Descending(FSortIndexes->Items(position));
    Canvas.Brush().SetColor(0x00FFFF);
    Canvas.Pen().SetColor(0x00FFFF);
    if (ascending) Canvas.Polygon({{x - 6, y + 8}, {x + 6, y + 8}, {x, y - 4}});
    else Canvas.Polygon({{x - 7, y - 5}, {x + 7, y - 5}, {x, y + 8}});
    const TFont saved = Canvas.Font();
    Canvas.Font().SetColor(clBlack);
    Canvas.Font().SetSize(5);
    Canvas.SetBkMode(TRANSPARENT);
    Canvas.TextOut(x - 2, y - 4, IntToStr(position + 1));
    // The canvas font is restored, since DrawCell goes on using it.
    Canvas.Font().Assign(saved);
    return;
  }
  if (RealCol != FSortColumn || !FSortedByColumn) return;
  Canvas.Pen().SetWidth(1);
  // The glyph bitmaps are used only when both are set; otherwise the arrow is drawn as lines.
  if (!FSortUpGlyph.Empty() && !FSortDownGlyph.Empty()) {
    TBitmap& glyph = SortDirection == sdAscending ? FSortUpGlyph : FSortDownGlyph;
    glyph.SetTransparent(true);
    Canvas.Draw(x - 4, y - 4, glyph);
    return;
  }
  if (SortDirection == sdAscending) {
    Canvas.Pen().SetColor(clWhite);
    Canvas.MoveTo(x - 4, y + 4);
    Canvas.LineTo(x + 4, y + 4);
    Canvas.LineTo(x, y - 4);
    Canvas.Pen().SetColor(0x808080);
    Canvas.LineTo(x - 4, y + 4);
  } else {
    Canvas.Pen().SetColor(clWhite);
    Canvas.MoveTo(x + 4, y - 4);
    Canvas.LineTo(x, y + 4);
    Canvas.Pen().SetColor(0x808080);
    Canvas.LineTo(x - 4, y - 4);
    Canvas.LineTo(x + 4, y - 4);
  }
}

void TQnStringGrid::PaintFixedFrame(TCanvas& Canvas, const TRect& R) {
  const bool vert = Options().Contains(goFixedVertLine);
  const bool horz = Options().Contains(goFixedHorzLine);
  if (!vert && !horz) return;
  // A raised edge is drawn only on the sides whose fixed lines are enabled. r starts from R again
  // for the second edge.
  if (!FFlat) {
    TRect r = R;
    UINT br = (vert ? BF_RIGHT : 0u) | (horz ? BF_BOTTOM : 0u);
    UINT tl = (vert ? BF_LEFT : 0u) | (horz ? BF_TOP : 0u);
    Canvas.DrawEdge(r, BDR_RAISEDINNER, br);
    r = R;
    Canvas.DrawEdge(r, BDR_RAISEDINNER, tl);
    return;
  }
  // Flat frames are 1-pixel black lines, left and above just outside the cell, right and below at
  // its edge.
  Canvas.Pen().SetColor(clBlack);
  Canvas.Pen().SetWidth(1);
  if (vert) {
    Canvas.MoveTo(R.Left - 1, R.Top - 1);
    Canvas.LineTo(R.Left - 1, R.Bottom);
    Canvas.MoveTo(R.Right, R.Top - 1);
    Canvas.LineTo(R.Right, R.Bottom);
  }
  if (horz) {
    Canvas.MoveTo(R.Left - 1, R.Top - 1);
    Canvas.LineTo(R.Right + 1, R.Top - 1);
    Canvas.MoveTo(R.Left - 1, R.Bottom);
    Canvas.LineTo(R.Right + 1, R.Bottom);
  }
}

void TQnStringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  TCanvas& canvas = Canvas();
  const int realCol = RealColIndex(ACol);
  const bool fixedArea = ACol < TStringGrid::FixedCols() || ARow < TStringGrid::FixedRows();
  // IsFixedCell can make a data cell look fixed in colour and frame, but only the real fixed area
  // uses the fixed font.
  const bool fixedTest = IsFixedCell(realCol, ARow);
  const bool fixed = fixedArea || fixedTest;
  UseFont(canvas, fixedArea ? FFixedFont : Font());
  canvas.Brush().SetStyle(bsSolid);
  canvas.Brush().SetColor(fixed ? FixedColor() : Color());
  GetCellColor(realCol, ARow, AState, canvas.Brush(), canvas.Font());
  // The editor or a cell control having focus counts as focus, so the selection stays highlighted
  // while editing.
  const bool hasFocus = Focused() || (FInplaceEdit && FInplaceEdit->Focused()) || ActiveCellControl();
  if (AState.Contains(gdSelected) && !hasFocus && FSelectionColor == clNone)
    canvas.Brush().SetColor(clHighlight);
  // The zoom adds to the font size, never below 1. Example: size 8 with FZoom -10 gives 1.
  if (FZoom != 0) canvas.Font().SetSize(std::max(1, canvas.Font().Size() + FZoom));

  if (!DefaultDrawing()) {
    // With default drawing off, all painting below is skipped and the cell goes straight to the
    // base draw.
    TCustomDrawGrid::DrawCell(ACol, ARow, ARect, AState);
    return;
  }

  // Colours of a selected cell.
  bool selected = !fixed && (AState.Contains(gdSelected) ||
                             (Options().Contains(goRowSelect) && ARow >= Selection().Top &&
                              ARow <= Selection().Bottom));
  // The focused cell is not painted as selected unless goDrawFocusSelected or row select is on.
  if (AState.Contains(gdFocused) && !Options().Contains(goDrawFocusSelected) &&
      !Options().Contains(goRowSelect))
    selected = false;
  // Without FShowSelection, an unfocused grid shows no selection.
  if (selected && !hasFocus && !FShowSelection) selected = false;
  TColor linkColor = FURLColor;
  if (selected) {
    if (FSelectionColor != clNone) canvas.Brush().SetColor(FSelectionColor);
    if (FSelectionTextColor != clNone) canvas.Font().SetColor(FSelectionTextColor);
    linkColor = FSelectionTextColor;
  }

  // Background.
  const bool bitmapCell = !FBackGround->Bitmap().Empty() &&
                          ((FBackGround->Cells() == bcNormal && !fixed) ||
                           (FBackGround->Cells() == bcFixed && fixed)) &&
                          !(selected && FShowSelection);
  // The base grid has filled the cell with its plain colour already.
  const TColor baseFill = fixedArea ? FixedColor() : AState.Contains(gdSelected) ? clHighlight : Color();
  // The cell is refilled only when its brush differs from the base grid's fill, which avoids a
  // second fill.
  if (bitmapCell) PaintBackground(canvas, ARect, ACol, ARow, fixed);
  else if (canvas.Brush().Color() != baseFill) canvas.FillRect(ARect);

  // The selection rectangle's edges.
  if (FSelectionRectangle && selected) {
    // Two-pixel black edges go on the sides of cells that lie on the selection's border. Example:
    // the top-left cell of the range gets a top and a left edge.
    const TGridRect sel = Selection();
    const TColor saved = canvas.Brush().Color();
    canvas.Brush().SetColor(clBlack);
    if (ARow == sel.Top) canvas.FillRect(Rect(ARect.Left, ARect.Top, ARect.Right, ARect.Top + 2));
    if (ARow == sel.Bottom) canvas.FillRect(Rect(ARect.Left, ARect.Bottom - 2, ARect.Right, ARect.Bottom));
    if (ACol == sel.Left) canvas.FillRect(Rect(ARect.Left, ARect.Top, ARect.Left + 2, ARect.Bottom));
    if (ACol == sel.Right) canvas.FillRect(Rect(ARect.Right - 2, ARect.Top, ARect.Right, ARect.Bottom));
    canvas.Brush().SetColor(saved);
  }

  // The text.
  TRect textRect = CellTextRect(realCol, ARow, ARect);
  const std::string text = DisplayedText(realCol, ARow);
  const int kind = GetTextKind(text, EnableHTML);
  canvas.SetBkMode(TRANSPARENT);
  // Kind 1 is markup and kind 2 is rich text. Rich text that DrawRichTextCell does not draw falls
  // back to its plain text below.
  if (kind == 1) {
    std::string anchor, stripped;
    int xs = 0, ys = 0;
    RenderCellMarkup(canvas, text, textRect, GridImages, -1, -1, false, false, false, selected,
                     FBlinkOn, 1.0, linkColor, anchor, stripped, xs, ys);
  } else if (kind == 2 && DrawRichTextCell(canvas, text, textRect)) {
    // Drawn with its own fonts, colours and paragraph alignment.
  } else if (!text.empty()) {
    std::string shown = kind == 2 ? RichCellPlainText(text) : text;
    if (FURLShow && IsURL(shown)) {
      canvas.Font().SetStyle(canvas.Font().Style() + TFontStyles{fsUnderline});
      canvas.Font().SetColor(linkColor);
      if (!FURLFull) StripURLProtocol(shown);
    }
    // Characters are dropped one at a time until the text plus "..." fits. This can leave "..."
    // alone. Example: "Hello world" might become "Hell...".
    if (EnhTextSize && canvas.TextWidth(shown) > textRect.Width()) {
      while (!shown.empty() && canvas.TextWidth(shown + "...") > textRect.Width()) shown.pop_back();
      shown += "...";
    }
    TAlignment align = taLeftJustify;
    // Text that IsNumericText does not rate 2 is right-aligned; GetCellAlign may then override the
    // alignment.
    if (AutoNumAlign && IsNumericText(shown) != 2) align = taRightJustify;
    GetCellAlign(realCol, ARow, align);
    UINT flags = DT_NOPREFIX | DT_EXPANDTABS;
    if (FWordWrap) flags |= DT_WORDBREAK | DT_EDITCONTROL;
    else if (!Multilinecells) flags |= DT_SINGLELINE;
    if (align == taRightJustify) flags |= DT_RIGHT;
    else if (align == taCenter) flags |= DT_CENTER;
    if (FVAlignment == vtaCenter) flags |= DT_VCENTER;
    else if (FVAlignment == vtaBottom) flags |= DT_BOTTOM;
    if (align == taRightJustify) textRect.Right -= 2;
    // A single line at the top that fits needs no layout and no clipping.
    const bool plainLine = (flags & DT_SINGLELINE) && FVAlignment == vtaTop &&
                           shown.find('\t') == std::string::npos;
    if (plainLine && align == taLeftJustify) {
      // Left-aligned: no need to measure, the clip cuts what does not fit.
      const int saved = canvas.SaveDC();
      canvas.IntersectClipRect(textRect.Left, textRect.Top, textRect.Right, textRect.Bottom);
      canvas.TextOut(textRect.Left, textRect.Top, shown);
      canvas.RestoreDC(saved);
    } else if (const int width = plainLine ? canvas.TextWidth(shown) : 0;
               plainLine && width <= textRect.Width() && canvas.TextHeight("gh") <= textRect.Height()) {
      int x = textRect.Left;
      if (align == taRightJustify) x = textRect.Right - width;
      else if (align == taCenter) x = textRect.Left + (textRect.Width() - width) / 2;
      canvas.TextOut(x, textRect.Top, shown);
    } else {
      canvas.DrawText(shown, textRect, flags);
    }
  }
  if (SortGlyphCell(realCol, ARow)) PaintSortGlyph(canvas, ARect, realCol);

  // Borders asked of the application.
  TPen pen;
  pen.Assign(canvas.Pen());
  TCellBorders borders;
  // The handler gets a copy of the current pen and may change it and pick the sides.
  GetCellBorder(realCol, ARow, pen, borders);
  if (!borders.Empty()) {
    canvas.Pen().Assign(pen);
    // Lines are shifted inward by half the pen width to stay inside the cell. Example: width 3
    // gives 1, so the top line is drawn at Top+1.
    const int h = pen.Width() / 2;
    if (borders.Contains(cbTop)) { canvas.MoveTo(ARect.Left, ARect.Top + h); canvas.LineTo(ARect.Right, ARect.Top + h); }
    if (borders.Contains(cbBottom)) { canvas.MoveTo(ARect.Left, ARect.Bottom - 1 - h); canvas.LineTo(ARect.Right, ARect.Bottom - 1 - h); }
    if (borders.Contains(cbLeft)) { canvas.MoveTo(ARect.Left + h, ARect.Top); canvas.LineTo(ARect.Left + h, ARect.Bottom); }
    if (borders.Contains(cbRight)) { canvas.MoveTo(ARect.Right - 1 - h, ARect.Top); canvas.LineTo(ARect.Right - 1 - h, ARect.Bottom); }
  }
  if (fixed) PaintFixedFrame(canvas, ARect);

  // The base grid's cell drawing runs after the grid's own painting.
  TCustomDrawGrid::DrawCell(ACol, ARow, ARect, AState);
  if (HideFocusRect && AState.Contains(gdFocused) && !Options().Contains(goRowSelect))
    canvas.DrawFocusRect(ARect);
}

void TQnStringGrid::Paint() {
  // Painting is skipped entirely while updates are batched.
  if (UpdateCount() > 0) return;
  TStringGrid::Paint();
  const int anyRow = TStringGrid::FixedRows() > 0 ? 0 : TopRow();
  const int anyCol = TStringGrid::FixedCols() > 0 ? 0 : LeftCol();
  int right = 0, bottom = 0;
  for (int c = LeftCol(); c < ColCount(); ++c) {
    const TRect r = CellRect(c, anyRow);
    // The walk stops at the first column that CellRect reports as empty at the origin, meaning it
    // is not shown. right becomes the last shown column's edge plus a grid line.
    if (r.Width() <= 0 && r.Right == 0) break;
    right = r.Right + GridLineWidth();
  }
  // When no scrolling column is shown, the edge of the fixed columns is used.
  if (TStringGrid::FixedCols() > 0 && right == 0) right = CellRect(TStringGrid::FixedCols() - 1, anyRow).Right + GridLineWidth();
  for (int r = TopRow(); r < RowCount(); ++r) {
    const TRect rc = CellRect(anyCol, r);
    if (rc.Height() <= 0 && rc.Bottom == 0) break;
    bottom = rc.Bottom + GridLineWidth();
  }
  if (TStringGrid::FixedRows() > 0 && bottom == 0) bottom = CellRect(anyCol, TStringGrid::FixedRows() - 1).Bottom + GridLineWidth();
  TCanvas& canvas = Canvas();
  canvas.Brush().SetStyle(bsSolid);
  canvas.Brush().SetColor(Color());
  if (right < ClientWidth()) canvas.FillRect(Rect(right, 0, ClientWidth(), ClientHeight()));
  // The strip below the rows stops at right, so the area on the right is not filled twice.
  if (bottom < ClientHeight()) canvas.FillRect(Rect(0, bottom, std::min(right, ClientWidth()), ClientHeight()));
  // While panning its origin mark stays on top of what is painted.
  if (FPanning) DrawPanMark();
}

// ---- the size a cell's text needs ----

TPoint TQnStringGrid::CellTextSize(int ACol, int ARow) {
  TCanvas& canvas = Canvas();
  // Measures in the same font and zoom as painting, so a fitted column matches what DrawCell
  // shows.
  CellFont(ACol, ARow, canvas);
  const int realCol = RealColIndex(ACol);
  std::string text = Cells(realCol, ARow);
  const int kind = GetTextKind(text, EnableHTML);
  if (kind == 1) {
    std::string anchor, stripped;
    int xs = 0, ys = 0;
    // Markup is laid out in a very large rectangle so it does not wrap, and the size comes back in
    // xs and ys.
    RenderCellMarkup(canvas, text, Rect(0, 0, 0x7FFF, 0x7FFF), GridImages, -1, -1, false, true,
                     false, false, true, 1.0, FURLColor, anchor, stripped, xs, ys);
    return {xs, ys};
  }
  if (kind == 2) text = RichCellPlainText(text);
  // Without Multilinecells, line breaks are not split and the text counts as one line.
  std::vector<std::string> lines = Multilinecells ? TextLines(text) : std::vector<std::string>{text};
  int width = 0;
  for (std::string& line : lines) {
    // Links are measured in the short form DrawCell shows when FURLFull is off.
    if (FURLShow && !FURLFull && IsURL(line)) StripURLProtocol(line);
    width = std::max(width, canvas.TextWidth(line));
  }
  // The height is one "gh" line height per line. Example: 3 lines of height 16 give 48.
  return {width, canvas.TextHeight("gh") * static_cast<int>(lines.size())};
}

// The font a cell is measured in: the fixed font for fixed cells, the grid's otherwise, as
// the cell colour query and the zoom leave it.
void TQnStringGrid::CellFont(int ACol, int ARow, TCanvas& Canvas) {
  const bool fixed = ACol < TStringGrid::FixedCols() || ARow < TStringGrid::FixedRows();
  Canvas.Font().Assign(fixed ? FFixedFont : Font());
  // An empty draw state is passed, so selection colours do not affect the measuring font.
  GetCellColor(RealColIndex(ACol), ARow, TGridDrawState(), Canvas.Brush(), Canvas.Font());
  if (FZoom != 0) Canvas.Font().SetSize(std::max(1, Canvas.Font().Size() + FZoom));
}

void TQnStringGrid::InvalidateCellRange(const TGridRect& Cells) {
  TRect a = CellRect(Cells.Left, Cells.Top), b = CellRect(Cells.Right, Cells.Bottom);
  TRect u;
  UnionRect(u, a, b);
  // The union of the two corner cells' rectangles is invalidated without erasing. An empty union,
  // or a grid without a window, does nothing.
  if (HandleAllocated() && u.Width() > 0) InvalidateRect(u, false);
}
