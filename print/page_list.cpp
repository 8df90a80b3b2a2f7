/*
 * Keeps a document of printable pages. The list owns the pages, and each page owns its drawing
 * objects and one rich-text range, while the header, footer and margins are shared by every page.
 * Sizes are held in inches and turned into pixels only at draw time through Px at the target
 * resolution. Changes flow from fonts, pens and values to Changed on their header, footer or
 * margins, then to the list's Fire, which drops them while an update is open. BeginUpdate and
 * EndUpdate hold back OnPageAddedDeleted until the outermost EndUpdate. Printing draws each chosen
 * page with DrawPage onto the printer canvas.
 */
#include "print/page_list.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/regions.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"

namespace {

// Rounds to the nearest pixel: 1.5 inches at 96 ppi gives 144.
int Px(double inches, int ppi) { return static_cast<int>(std::lround(inches * ppi)); }

}  // namespace

// ---- Header and footer ----------------------------------------------------------------------

TPgHeaderFooterCaption::TPgHeaderFooterCaption() {
  FFont.SetName("Arial");
  FFont.SetSize(12);
  FFont.SetColor(clBlack);
  // A change to the font is reported as a change to the caption.
  FFont.OnChange = [this](TGraphicsObject*) { if (OnChange) OnChange(); };
}

void TPgHeaderFooterCaption::SetCaption(const std::string& value) {
  if (value == FCaption) return;
  FCaption = value;
  if (OnChange) OnChange();
}

// The fields are set directly, so the caption text itself raises no OnChange here.
void TPgHeaderFooterCaption::Assign(const TPgHeaderFooterCaption& source) {
  FCaption = source.FCaption;
  FFont.Assign(source.FFont);
}

TPgHeaderFooter::TPgHeaderFooter(bool isHeader) : FIsHeader(isHeader) {
  // Every caption, the pen and the height report through Changed.
  for (TPgHeaderFooterCaption* c : {&CaptionLeft, &CaptionCenter, &CaptionRight}) c->OnChange = [this] { Changed(); };
  FPen.OnChange = [this](TGraphicsObject*) { Changed(); };
  FHeight.OnChange = [this] { Changed(); };
}

void TPgHeaderFooter::SetShowLine(bool value) {
  if (value == FShowLine) return;
  FShowLine = value;
  Changed();
}

void TPgHeaderFooter::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  Changed();
}

double TPgHeaderFooter::GetHeight(TPgMeasurement unit) const {
  // A nonzero explicit height wins. Otherwise the height comes from the largest font size among
  // the three captions, counting empty captions too; on a tie the earlier caption (left, then
  // centre) is kept.
  if (FHeight.AsInches() != 0) return FHeight.AsUnit(unit);
  const TFont* largest = &CaptionLeft.Font();
  if (CaptionCenter.Font().Size() > largest->Size()) largest = &CaptionCenter.Font();
  if (CaptionRight.Font().Size() > largest->Size()) largest = &CaptionRight.Font();
  return ConvertValue(FontHeightInches(*largest), gmInches, unit);
}

void TPgHeaderFooter::Draw(TCanvas& canvas, const TRect& r, int ppi, int page, int pageCount, TMetafile* scratch) {
  if (!FVisible) return;
  TPgDrawInfo info;
  info.ScratchMetafile = scratch;
  info.PixelsPerInch = ppi;
  const TPgHeaderFooterCaption* captions[] = {&CaptionLeft, &CaptionCenter, &CaptionRight};
  for (int i = 0; i < 3; ++i) {
    const TPgHeaderFooterCaption& c = *captions[i];
    // Empty captions are skipped; the others have their page and date tokens replaced before they
    // are measured.
    if (c.Caption().empty()) continue;
    std::string text = ReplaceHeaderTokens(c.Caption(), page, pageCount, PgDateFormat, PgTimeFormat);
    TPoint extent;
    {
      // Measuring is done under the text lock on the shared measuring canvas, and the lock is
      // released before drawing.
      TPgTextLock lock;
      TCanvas& m = PgMeasureCanvas(ppi);
      m.Font().Assign(c.Font());
      m.Font().SetPixelsPerInch(ppi);
      // The size is set again after the resolution so that it is taken at ppi.
      m.Font().SetSize(c.Font().Size());
      extent = m.TextExtent(text);
    }
    // Left, centred and right alignment: r.Left 100, width 1000 and text width 200 put the centre
    // caption at 100 + (1000 - 200) / 2 = 500.
    int x = i == 0 ? r.Left : i == 1 ? r.Left + (r.Width() - extent.X) / 2 : r.Right - extent.X;
    // Header text sits on the bottom edge of its band, next to the line; footer text sits on the
    // top edge.
    int y = FIsHeader ? r.Bottom - extent.Y : r.Top;
    // The target rectangle is at least 1x1 even for text with no extent.
    PgDrawTextIn(canvas, info, Rect(x, y, x + std::max(extent.X, 1), y + std::max(extent.Y, 1)),
                 [&](TCanvas& target, const TRect& local) {
                   target.Brush().SetStyle(bsClear);
                   target.SetBkMode(TRANSPARENT);
                   target.Font().Assign(c.Font());
                   target.Font().SetPixelsPerInch(ppi);
                   target.Font().SetSize(c.Font().Size());
                   target.TextOut(local.Left, local.Top, text);
                 });
  }
  if (FShowLine) {
    canvas.Pen().Assign(FPen);
    // The line is drawn at the inner edge of the band: the bottom for a header, the top for a
    // footer.
    int y = FIsHeader ? r.Bottom : r.Top;
    canvas.MoveTo(r.Left, y);
    canvas.LineTo(r.Right, y);
  }
}

void TPgHeaderFooter::Assign(const TPersistent* source) {
  // A source of any other type goes to TPersistent::Assign. FIsHeader is never copied.
  auto* s = dynamic_cast<const TPgHeaderFooter*>(source);
  if (!s) {
    TPersistent::Assign(source);
    return;
  }
  CaptionLeft.Assign(s->CaptionLeft);
  CaptionCenter.Assign(s->CaptionCenter);
  CaptionRight.Assign(s->CaptionRight);
  FPen.Assign(s->FPen);
  FShowLine = s->FShowLine;
  FVisible = s->FVisible;
  FHeight.Assign(&s->FHeight);
  Changed();
}

// ---- Margins --------------------------------------------------------------------------------

float TPgMarginValues::Left() const { return static_cast<float>(FMargins.Left().AsUnit(ValueMeasurement)); }
float TPgMarginValues::Top() const { return static_cast<float>(FMargins.Top().AsUnit(ValueMeasurement)); }
float TPgMarginValues::Right() const { return static_cast<float>(FMargins.Right().AsUnit(ValueMeasurement)); }
float TPgMarginValues::Bottom() const { return static_cast<float>(FMargins.Bottom().AsUnit(ValueMeasurement)); }
// The setters write into the shared margins in ValueMeasurement units, as the getters read them.
void TPgMarginValues::SetLeft(float v) { FMargins.Left().SetAsUnit(ValueMeasurement, v); }
void TPgMarginValues::SetTop(float v) { FMargins.Top().SetAsUnit(ValueMeasurement, v); }
void TPgMarginValues::SetRight(float v) { FMargins.Right().SetAsUnit(ValueMeasurement, v); }
void TPgMarginValues::SetBottom(float v) { FMargins.Bottom().SetAsUnit(ValueMeasurement, v); }

TPgMargins::TPgMargins() {
  FPen.SetColor(static_cast<TColor>(0xC0C0C0));
  FPen.SetStyle(psDot);
  // The printer margin pen starts as a copy of the light grey dotted pen. The change handlers are
  // hooked up only after these defaults are set.
  FPrinterMarginPen.Assign(FPen);
  for (TPgValue* v : {&FLeft, &FTop, &FRight, &FBottom}) v->OnChange = [this] { Changed(); };
  FPen.OnChange = [this](TGraphicsObject*) { Changed(); };
  FPrinterMarginPen.OnChange = [this](TGraphicsObject*) { Changed(); };
}

void TPgMargins::SetShowPrinterMargins(bool value) {
  if (value == FShowPrinterMargins) return;
  FShowPrinterMargins = value;
  Changed();
}

void TPgMargins::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  Changed();
}

std::string TPgMargins::MarginValuesText() const {
  TStringList list;
  // The text holds four twips values, then each pen's colour, width, style and mode as one nested
  // comma-text item.
  for (const TPgValue* v : {&FLeft, &FTop, &FRight, &FBottom}) list.Add(IntToStr(v->AsTwips()));
  for (const TPen* p : {&FPen, &FPrinterMarginPen}) {
    TStringList pen;
    pen.Add(IntToStr(static_cast<std::int32_t>(p->Color())));
    pen.Add(IntToStr(p->Width()));
    pen.Add(IntToStr(p->Style()));
    pen.Add(IntToStr(p->Mode()));
    list.Add(pen.CommaText());
  }
  return list.CommaText();
}

void TPgMargins::SetMarginValuesText(const std::string& text) {
  TStringList list;
  list.SetCommaText(text);
  // Parsing is all or nothing. Fewer than four items, a bad margin (not an integer, negative, or
  // above 1,440,000 twips, that is 1000 inches) or any malformed pen returns before a single value
  // is written.
  if (list.Count() < 4) return;
  int twips[4];
  for (int i = 0; i < 4; ++i)
    if (!TryStrToInt(list[i], twips[i]) || twips[i] < 0 || twips[i] > 1440 * 1000) return;
  TPen pens[2];
  int penCount = 0;
  // Only items 4 and 5 are read as pens, and a missing pen leaves the current one as it is.
  for (int i = 4; i < std::min(list.Count(), 6); ++i) {
    TStringList pen;
    pen.SetCommaText(list[i]);
    int v[4];
    if (pen.Count() != 4) return;
    for (int k = 0; k < 4; ++k)
      if (!TryStrToInt(pen[k], v[k])) return;
    if (v[1] < 0 || v[1] > 1000 || v[2] < psSolid || v[2] > psInsideFrame || v[3] < pmBlack || v[3] > pmNotXor) return;
    pens[penCount].SetColor(static_cast<TColor>(v[0]));
    pens[penCount].SetWidth(v[1]);
    pens[penCount].SetStyle(static_cast<TPenStyle>(v[2]));
    pens[penCount].SetMode(static_cast<TPenMode>(v[3]));
    ++penCount;
  }
  FLeft.SetAsTwips(twips[0]);
  FTop.SetAsTwips(twips[1]);
  FRight.SetAsTwips(twips[2]);
  FBottom.SetAsTwips(twips[3]);
  if (penCount > 0) FPen.Assign(pens[0]);
  if (penCount > 1) FPrinterMarginPen.Assign(pens[1]);
}

void TPgMargins::Draw(TCanvas& canvas, int ppi, double width, double height, TPgOrientation orientation) {
  canvas.Brush().SetStyle(bsClear);
  // The margin rectangle is drawn only when visible; the printer margins are drawn only when a
  // printer is attached.
  if (FVisible) {
    canvas.Pen().Assign(FPen);
    canvas.Rectangle(Px(FLeft.AsInches(), ppi), Px(FTop.AsInches(), ppi), Px(width - FRight.AsInches(), ppi),
                     Px(height - FBottom.AsInches(), ppi));
  }
  if (FShowPrinterMargins && Printer) {
    TPgRectExt m = Printer->GetPrinterMargins(orientation);
    canvas.Pen().Assign(FPrinterMarginPen);
    canvas.Rectangle(Px(m.Left, ppi), Px(m.Top, ppi), Px(width - m.Right, ppi), Px(height - m.Bottom, ppi));
  }
}

void TPgMargins::Assign(const TPersistent* source) {
  auto* s = dynamic_cast<const TPgMargins*>(source);
  if (!s) {
    TPersistent::Assign(source);
    return;
  }
  FLeft.Assign(&s->FLeft);
  FTop.Assign(&s->FTop);
  FRight.Assign(&s->FRight);
  FBottom.Assign(&s->FBottom);
  FPen.Assign(s->FPen);
  FPrinterMarginPen.Assign(s->FPrinterMarginPen);
  ClipMargins = s->ClipMargins;
  FShowPrinterMargins = s->FShowPrinterMargins;
  FVisible = s->FVisible;
  Changed();
}

// ---- Page grid ------------------------------------------------------------------------------

TPgPageGrid::TPgPageGrid() { FGridPen.SetColor(static_cast<TColor>(0xC0C0C0)); }

void TPgPageGrid::Draw(TCanvas& canvas, int ppi, double width, double height) {
  double step = FStep.AsInches();
  // Steps of 0.01 inch or less draw nothing. Lines start one step in and stop before the edge:
  // width 8.5 with step 1 gives x = 1 to 8.
  if (GridStyle == gmNoGrid || step <= 0.01) return;
  int w = Px(width, ppi), h = Px(height, ppi);
  canvas.Pen().Assign(FGridPen);
  if (GridStyle == gmLines) {
    for (double x = step; x < width; x += step) {
      canvas.MoveTo(Px(x, ppi), 0);
      canvas.LineTo(Px(x, ppi), h);
    }
    for (double y = step; y < height; y += step) {
      canvas.MoveTo(0, Px(y, ppi));
      canvas.LineTo(w, Px(y, ppi));
    }
    return;
  }
  // The dot style sets one pixel at each crossing of the grid.
  for (double x = step; x < width; x += step)
    for (double y = step; y < height; y += step) canvas.SetPixel(Px(x, ppi), Px(y, ppi), FGridPen.Color());
}

// ---- Rich text on a page --------------------------------------------------------------------

TCanvas& PgRichTextReference() {
  // The probe is used only to read the selected printer's horizontal resolution for the measuring
  // canvas.
  TPgPrinter probe;  // the printer selected now
  return PgMeasureCanvas(probe.Info().PixelsPerInchX);
}

TPgPageRtfInfo::~TPgPageRtfInfo() {
  // The memo taken from the table is given back when this info goes away.
  if (FMemo) FTable.ReleaseResource(FMemo);
}

void TPgPageRtfInfo::SetMemo(TCustomRichEdit* memo) {
  if (memo == FMemo) {
    if (memo) FTable.ReleaseResource(memo);
    return;
  }
  // A different memo releases the previous one from the table before the new one is kept.
  if (FMemo) FTable.ReleaseResource(FMemo);
  FMemo = memo;
}

void TPgPageRtfInfo::Draw(TCanvas& canvas, int ppi, double width, double height) {
  // Nothing is drawn without a memo or with an empty or reversed character range.
  if (!FMemo || RangeEnd <= RangeStart) return;
  auto twips = [](double inches) { return static_cast<int>(std::lround(inches * 1440)); };
  FORMATRANGE fr;
  fr.hdcTarget = &PgRichTextReference();
  // Rect here is the member, in inches, and ::Rect builds the twips rectangle: 1 inch is 1440
  // twips.
  fr.rc = ::Rect(twips(Rect.Left), twips(Rect.Top), twips(Rect.Right), twips(Rect.Bottom) + 1);
  fr.rcPage = ::Rect(0, 0, twips(width), twips(height));
  fr.chrg.cpMin = RangeStart;
  fr.chrg.cpMax = RangeEnd;
  // Rendered at the page's resolution into a metafile, which the canvas then draws: the
  // canvas's own mapping (zoom, sheet areas) scales it.
  TMetafile mf;
  // The metafile is the page at ppi, at least 1x1: 8.5 inches at 600 ppi gives 5100 pixels.
  int w = std::max(1, Px(width, ppi)), h = std::max(1, Px(height, ppi));
  mf.SetWidth(w);
  mf.SetHeight(h);
  {
    TPgTextLock lock;
    // The metafile canvas takes the measuring canvas for ppi as its reference, under the text
    // lock.
    TMetafileCanvas mc(mf, &PgMeasureCanvas(ppi));
    fr.hdc = &mc;
    FMemo->FormatRange(&fr, true);
    mc.Finish();
  }
  canvas.StretchDraw(::Rect(0, 0, w, h), mf);
}

// ---- Pages ----------------------------------------------------------------------------------

TPgPage::TPgPage(TPgPageList& owner) : FOwner(owner), FRtfInfo(owner.FTable) {}
TPgPage::~TPgPage() = default;

void TPgPage::SetOrientation(TPgOrientation value) {
  FOrientation = value;
  // The longer side becomes the width for landscape: 8.5x11 landscape gives 11x8.5. Calling it
  // again with the same value changes nothing.
  double big = std::max(Width, Height), small = std::min(Width, Height);
  if (value == gmLandscape) {
    Width = big;
    Height = small;
  } else {
    Width = small;
    Height = big;
  }
}

TPgSizeExt TPgPage::GetPageSize(TPgMeasurement unit) const {
  return {ConvertValue(Width, gmInches, unit), ConvertValue(Height, gmInches, unit)};
}

void TPgPage::ObjectChanged() {
  // Content changes are reported only for the current page and only outside an update.
  if (FOwner.OnPageContentChanged && !FOwner.IsUpdating() && FOwner.Current() == this) FOwner.OnPageContentChanged();
}

void TPgPage::AddObject(std::unique_ptr<TPgBaseObject> object) {
  if (!object) return;
  // The object's changes are routed to this page. Objects are drawn in list order, so a new one is
  // drawn over the older ones.
  object->OnChange = [this](TPgBaseObject*) { ObjectChanged(); };
  FObjects.push_back(std::move(object));
  ObjectChanged();
}

// The number is 1-based, and a page not in its list gives 0.
int TPgPage::PageNumber() const { return FOwner.IndexOf(this) + 1; }

TPgVisibleObject* TPgPage::ObjectAtPos(double x, double y, TPgMeasurement unit) {
  TPgDrawInfo info;
  // Hits are tested at a fixed 600 ppi, with the point converted to inches and then to pixels.
  info.PixelsPerInch = 600;
  info.PageNumber = PageNumber();
  info.PageCount = FOwner.Count();
  int px = Px(ConvertValue(x, unit, gmInches), 600), py = Px(ConvertValue(y, unit, gmInches), 600);
  TPgVisibleObject* hit = nullptr;
  for (auto& o : FObjects) {
    auto* v = dynamic_cast<TPgVisibleObject*>(o.get());
    if (!v || !v->Visible()) continue;
    TRect r = PointsToRect(v->GetBoundingPoints(info));
    // The bounds are inclusive, and the last hit wins, which is the topmost object since later
    // ones are drawn over earlier ones.
    if (px >= r.Left && px <= r.Right && py >= r.Top && py <= r.Bottom) hit = v;
  }
  return hit;
}

void TPgPage::ChangeObjectOrder(TPgBaseObject* object, int order) {
  auto it = std::find_if(FObjects.begin(), FObjects.end(), [&](const auto& p) { return p.get() == object; });
  // An object not on this page is ignored.
  if (it == FObjects.end()) return;
  std::size_t i = static_cast<std::size_t>(it - FObjects.begin());
  std::unique_ptr<TPgBaseObject> taken = std::move(*it);
  FObjects.erase(it);
  std::size_t to = i;
  // The index is taken after the object is removed. Order 0 moves it to the end (front), 1 one
  // step later, 2 one step earlier, 3 to the start (back); any other value puts it back where it
  // was. With 4 objects, index 1 and order 1 give min(2, 3) = 2.
  switch (order) {
    case 0: to = FObjects.size(); break;
    case 1: to = std::min(i + 1, FObjects.size()); break;
    case 2: to = i > 0 ? i - 1 : 0; break;
    case 3: to = 0; break;
    default: break;
  }
  FObjects.insert(FObjects.begin() + static_cast<std::ptrdiff_t>(to), std::move(taken));
  ObjectChanged();
}

void TPgPage::DrawPage(TCanvas& canvas, int ppi, bool directText) {
  // Rich text is drawn first, then the objects, then the header and footer over them.
  FRtfInfo.Draw(canvas, ppi, Width, Height);
  TPgDrawInfo info;
  // Direct text gives the objects no scratch metafile to draw through.
  info.ScratchMetafile = directText ? nullptr : &FOwner.FScratch;
  info.PageNumber = PageNumber();
  info.PixelsPerInch = ppi;
  info.PageCount = FOwner.Count();
  TRegion base;
  // The clip in force before drawing is saved as the base clip for the objects and restored after
  // them; if there was none, the clip is cleared.
  bool clipped = canvas.Clipped();
  if (clipped) {
    base = canvas.ClipRegion();
    info.BaseClip = &base;
  }
  for (auto& o : FObjects) o->Draw(canvas, info);
  canvas.SelectClipRgn(info.BaseClip);
  TPgRectExt m{FOwner.FMargins.Left().AsInches(), FOwner.FMargins.Top().AsInches(), FOwner.FMargins.Right().AsInches(),
               FOwner.FMargins.Bottom().AsInches()};
  // Both heights are worked out even when the bands are not shown. The header band runs from the
  // top margin down hh inches, and the footer band ends at the bottom margin.
  double hh = FOwner.FHeader.GetHeight(gmInches), fh = FOwner.FFooter.GetHeight(gmInches);
  if (ShowHeader)
    FOwner.FHeader.Draw(canvas, Rect(Px(m.Left, ppi), Px(m.Top, ppi), Px(Width - m.Right, ppi), Px(m.Top + hh, ppi)), ppi,
                        info.PageNumber, info.PageCount, info.ScratchMetafile);
  if (ShowFooter)
    FOwner.FFooter.Draw(canvas,
                        Rect(Px(m.Left, ppi), Px(Height - m.Bottom - fh, ppi), Px(Width - m.Right, ppi), Px(Height - m.Bottom, ppi)),
                        ppi, info.PageNumber, info.PageCount, info.ScratchMetafile);
}

// ---- The page list --------------------------------------------------------------------------

TPgPageList::TPgPageList() : FCanvas(FTable, *this) {
  // The margins need the printer to draw its margins.
  FMargins.Printer = &FPrinter;
  FHeader.OnChange = [this] { Fire(OnHeaderFooterChanged, false); };
  FFooter.OnChange = [this] { Fire(OnHeaderFooterChanged, false); };
  FMargins.OnChange = [this] { Fire(OnMarginsChanged, false); };
}

TPgPageList::~TPgPageList() {
  // Pages first: their objects release what they hold in the table.
  FPages.clear();
}

void TPgPageList::Fire(const std::function<void()>& callback, bool) {
  // Changes made during an update are dropped, not held back, and the second parameter is ignored.
  if (FUpdateCount > 0) return;
  if (callback) callback();
}

TPgPage* TPgPageList::GetPage(int number) const {
  // Page numbers are 1-based; any other number gives nullptr.
  return number >= 1 && number <= Count() ? FPages[static_cast<std::size_t>(number - 1)].get() : nullptr;
}

int TPgPageList::IndexOf(const TPgPage* page) const {
  for (std::size_t i = 0; i < FPages.size(); ++i)
    if (FPages[i].get() == page) return static_cast<int>(i);
  return -1;
}

void TPgPageList::SetCurrentPage(int number) {
  // The same page or an out-of-range number is ignored. Otherwise the changing and changed events
  // come before and after the switch.
  if (number == FCurrentPage || number < 1 || number > Count()) return;
  if (OnCurrentPageChanging) OnCurrentPageChanging();
  FCurrentPage = number;
  if (OnCurrentPageChanged) OnCurrentPageChanged();
}

void TPgPageList::InsertPage(int index) {
  auto page = std::make_unique<TPgPage>(*this);
  // A new page takes the list's paper size and orientation.
  page->Width = FPaperWidth;
  page->Height = FPaperHeight;
  page->SetOrientation(FOrientation);
  // A negative index or one at or past Count appends: Count 3 and index 3 make page 4.
  if (index < 0 || index >= Count()) FPages.push_back(std::move(page));
  else FPages.insert(FPages.begin() + index, std::move(page));
  if (FUpdateCount > 0) FAddedDeletedHeld = true;
  else if (OnPageAddedDeleted) OnPageAddedDeleted();
  // After any insert the current page becomes the last page, not the inserted one.
  if (FCurrentPage != Count()) {
    if (OnCurrentPageChanging) OnCurrentPageChanging();
    FCurrentPage = Count();
    if (OnCurrentPageChanged) OnCurrentPageChanged();
  }
  // OnNewPage fires even inside an update.
  if (OnNewPage) OnNewPage();
}

void TPgPageList::DeletePage(int index) {
  if (index < 0 || index >= Count()) return;
  FPages.erase(FPages.begin() + index);
  // The list is never left empty: deleting the last page puts a fresh one in its place.
  if (FPages.empty()) {
    auto page = std::make_unique<TPgPage>(*this);
    page->Width = FPaperWidth;
    page->Height = FPaperHeight;
    page->SetOrientation(FOrientation);
    FPages.push_back(std::move(page));
  }
  // The current page is clamped into range: deleting page 3 of 3 while it is current moves to page
  // 2.
  FCurrentPage = std::clamp(FCurrentPage, 1, Count());
  if (FUpdateCount > 0) FAddedDeletedHeld = true;
  else if (OnPageAddedDeleted) OnPageAddedDeleted();
}

void TPgPageList::Clear(bool keepEmpty, bool clearResources) {
  FPages.clear();
  if (clearResources) FTable.Clear();
  // With keepEmpty the list keeps no pages and no current page (0).
  FCurrentPage = 0;
  if (!keepEmpty) {
    // The page is added inside an update, and the held flag is dropped before the count is lowered
    // by hand instead of through EndUpdate. Whatever AddPage holds back is never fired, so OnClear
    // is the one report.
    BeginUpdate();
    AddPage();
    FCurrentPage = 1;
    FAddedDeletedHeld = false;
    --FUpdateCount;
  }
  if (OnClear) OnClear();
}

void TPgPageList::AddObject(std::unique_ptr<TPgBaseObject> object, TPgCoordsRelative relativeTo) {
  if (!object) return;
  // Offsets are in inches from the page corner. With left margin 1, top margin 0.5 and header
  // 0.25, gmFromHeaderLine shifts by (1, 0.75).
  switch (relativeTo) {
    case gmFromPage: break;
    case gmFromPrinterMargins: {
      TPgRectExt m = FPrinter.GetPrinterMargins(FOrientation);
      object->Offset(m.Left, m.Top, gmInches);
      break;
    }
    case gmFromUserMargins: object->Offset(FMargins.Left().AsInches(), FMargins.Top().AsInches(), gmInches); break;
    case gmFromHeaderLine:
      object->Offset(FMargins.Left().AsInches(), FMargins.Top().AsInches() + FHeader.GetHeight(gmInches), gmInches);
      break;
  }
  if (FPages.empty()) AddPage();
  // The object goes to the current page, or to the last page when there is no current one.
  TPgPage* page = Current() ? Current() : FPages.back().get();
  page->AddObject(std::move(object));
}

void TPgPageList::EndUpdate() {
  // Extra EndUpdate calls are ignored, and the held page event fires once at the outermost call.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount > 0) return;
  if (FAddedDeletedHeld) {
    FAddedDeletedHeld = false;
    if (OnPageAddedDeleted) OnPageAddedDeleted();
  }
}

void TPgPageList::PaperDimensions() {
  // A custom size keeps its width and height; a named size is swapped for landscape.
  if (FPaperSize == Custom) return;
  TPgSizeExt s = GetPaperDimensions(FPaperSize);
  FPaperWidth = s.Width;
  FPaperHeight = s.Height;
  if (FOrientation == gmLandscape) std::swap(FPaperWidth, FPaperHeight);
}

void TPgPageList::SetOrientation(TPgOrientation value) {
  // Pages and printer are reoriented inside an update. OnOrientationChanged fires after EndUpdate,
  // even when the orientation is unchanged.
  BeginUpdate();
  FOrientation = value;
  double big = std::max(FPaperWidth, FPaperHeight), small = std::min(FPaperWidth, FPaperHeight);
  FPaperWidth = value == gmLandscape ? big : small;
  FPaperHeight = value == gmLandscape ? small : big;
  for (auto& p : FPages) p->SetOrientation(value);
  FPrinter.SetOrientation(value);
  EndUpdate();
  if (OnOrientationChanged) OnOrientationChanged();
}

void TPgPageList::SetPagesPerSheet(TPgPagesPerSheet value) {
  FPagesPerSheet = value;
  FPrinter.SetPagesPerSheet(value);
}

void TPgPageList::SetPaperSize(TPgPaperSize value) {
  // The pages take the list's width and height exactly as they stand.
  if (value == FPaperSize) return;
  BeginUpdate();
  FPaperSize = value;
  PaperDimensions();
  for (auto& p : FPages) {
    p->Width = FPaperWidth;
    p->Height = FPaperHeight;
  }
  EndUpdate();
  if (OnPaperSizeChanged) OnPaperSizeChanged();
}

void TPgPageList::SetPageSize(double width, double height, TPgMeasurement unit) {
  // The size is kept in its own unit as a custom size, with the list's dimensions in inches. It is
  // not swapped for orientation and not wrapped in an update, and it always fires
  // OnPaperSizeChanged.
  FPaperSize = Custom;
  FCustomSize.Width().SetAsUnit(unit, width);
  FCustomSize.Height().SetAsUnit(unit, height);
  FPaperWidth = FCustomSize.Width().AsInches();
  FPaperHeight = FCustomSize.Height().AsInches();
  for (auto& p : FPages) {
    p->Width = FPaperWidth;
    p->Height = FPaperHeight;
  }
  if (OnPaperSizeChanged) OnPaperSizeChanged();
}

TPgRectExt TPgPageList::PageContentRect() const {
  TPgPage* p = Current();
  // The rectangle lies between the margins, below the header and above the footer, in inches as
  // left, top, right, bottom: 8.5x11 with 1-inch margins, header 0.5 and footer 0.25 gives (1,
  // 1.5, 7.5, 9.75).
  double w = p ? p->Width : FPaperWidth, h = p ? p->Height : FPaperHeight;
  return {FMargins.Left().AsInches(), FMargins.Top().AsInches() + FHeader.GetHeight(gmInches),
          w - FMargins.Right().AsInches(), h - FMargins.Bottom().AsInches() - FFooter.GetHeight(gmInches)};
}

TPgRectExt TPgPageList::HeaderRect() const {
  TPgPage* p = Current();
  double w = p ? p->Width : FPaperWidth;
  return {FMargins.Left().AsInches(), FMargins.Top().AsInches(), w - FMargins.Right().AsInches(),
          FMargins.Top().AsInches() + FHeader.GetHeight(gmInches)};
}

TPgRectExt TPgPageList::FooterRect() const {
  TPgPage* p = Current();
  double w = p ? p->Width : FPaperWidth, h = p ? p->Height : FPaperHeight;
  return {FMargins.Left().AsInches(), h - FMargins.Bottom().AsInches() - FFooter.GetHeight(gmInches),
          w - FMargins.Right().AsInches(), h - FMargins.Bottom().AsInches()};
}

void TPgPageList::PrintRange(int from, int to) {
  std::vector<int> pages;
  // Both ends are clamped, and a reversed range prints backwards: from 5 to 3 prints 5, 4, 3. With
  // no pages GetPage(1) is null and nothing prints.
  from = std::clamp(from, 1, std::max(Count(), 1));
  to = std::clamp(to, 1, std::max(Count(), 1));
  if (from <= to)
    for (int i = from; i <= to; ++i) pages.push_back(i);
  else
    for (int i = from; i >= to; --i) pages.push_back(i);
  if (pages.empty() || !GetPage(pages.front())) return;
  // The sheets are of the paper the pages were laid out on.
  const bool turned = FOrientation == gmLandscape;
  // The list's landscape dimensions are held already turned, so they are turned back for the
  // paper; the orientation comes from the first page.
  FPrinter.SetPaper(FPaperSize, turned ? FPaperHeight : FPaperWidth, turned ? FPaperWidth : FPaperHeight);
  FPrinter.SetOrientation(GetPage(pages.front())->Orientation());
  FPrinter.SetPagesPerSheet(FPagesPerSheet);
  FPrinter.BeginDoc();
  // If BeginDoc does not start printing, nothing more is done.
  if (!FPrinter.Printing()) return;
  int total = static_cast<int>(pages.size());
  int ppi = FPrinter.Info().PixelsPerInchX;
  for (int i = 0; i < total; ++i) {
    // Abort is checked before each page. NewPage comes only between pages, progress reports pages
    // done out of total, and EndDoc runs even after an abort.
    if (FPrinter.Aborted()) {
      if (FPrinter.OnAbortPrint) FPrinter.OnAbortPrint(&FPrinter);
      break;
    }
    GetPage(pages[static_cast<std::size_t>(i)])->DrawPage(FPrinter.PrinterCanvas(), ppi, false);
    if (i < total - 1) FPrinter.NewPage();
    if (OnPrintProgress) OnPrintProgress(i + 1, total);
  }
  FPrinter.EndDoc();
}
