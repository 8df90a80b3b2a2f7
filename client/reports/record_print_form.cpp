/*
 * Builds a two-page print form that renders the rich-text editor's content onto plain pages or
 * label sheets, or, in mode 3, composes label text from chosen record fields with an optional
 * barcode picture. The constructor creates every control and wires its handlers, and most changes
 * end in Rebuild. Rebuild renders either pages (SetPageSetup, through RtfPreview) or labels
 * (LabelSetup, then SetLabelSetup, then LabelPrint->DrawLabels, which calls DrawLabel once per
 * label). FormActivate reads PrintMode and the handed-in template, grid position, text and lists,
 * then picks the panel and does the first render. FieldCodes stays index-aligned with the Fields
 * list items.
 */
#include "client/reports/record_print_form.h"

#include <algorithm>

#include "client/core/record_window.h"
#include "client/reports/form_parts.h"
#include "client/reports/record_print.h"
#include "client/reports/report_windows.h"
#include "controls/font_combos.h"
#include "controls/html_convert.h"
#include "controls/rich_format_buttons.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/containers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/edits.h"
#include "platform/ui/image.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_service.h"
#include "platform/ui/page_control.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/spin_edit.h"
#include "platform/ui/std_buttons.h"
#include "platform/ui/std_painted.h"
#include "print/label_printer.h"
#include "print/page_canvas.h"
#include "print/preview.h"
#include "print/preview_companions.h"
#include "print/rtf_preview.h"

// An empty Fields vector passes the all_of test, so the result then rests on Data alone.
bool PrintsNoAddress(const PrintRecord& Entry) {
  return std::all_of(Entry.Fields.begin(), Entry.Fields.end(), [](const std::string& F) { return Trim(F).empty(); }) &&
         Trim(Entry.Data).empty();
}

using namespace form_parts;
using namespace record_print;

TRTFForm::TRTFForm(TReportWindows& Windows) : TForm(nullptr), FWindows(Windows) {
  SetName("RTFForm");
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 760, 560);
  ImageBook = Make<TPageControl>(this, this, "ImageBook", 0, 0, 760, 470);
  auto Sheet = [this](const std::string& Name, const std::string& Caption) {
    auto* S = new TTabSheet(this);
    S->SetName(Name);
    S->SetCaption(Caption);
    S->SetPageControl(ImageBook);
    return S;
  };
  TTabSheet* EditPage = Sheet("EditPage", "Edit");
  TTabSheet* PreviewPage = Sheet("PreviewPage", "Preview");

  RTFPanel = Make<TPanel>(this, EditPage, "RTFPanel", 0, 0, 750, 440);
  RTFPanel->SetCaption("");
  // The three arrays are read by the same index; Margins holds the members' addresses so the loop
  // assigns the members themselves, e.g. i = 2 puts TopMargin's label at x 228 and its edit at x
  // 272.
  const char* MarginNames[] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"};
  const char* MarginCaptions[] = {"Left", "Right", "Top", "Bottom"};
  TEdit** Margins[] = {&LeftMargin, &RightMargin, &TopMargin, &BottomMargin};
  for (int i = 0; i < 4; ++i) {
    MakeCaptioned<TLabel>(this, RTFPanel, std::string(MarginNames[i]) + "Label", MarginCaptions[i], 8 + i * 110, 8, 44, 17);
    *Margins[i] = Make<TEdit>(this, RTFPanel, MarginNames[i], 52 + i * 110, 6, 50, 21);
    (*Margins[i])->SetText("1");
  }
  // X advances 28 per button, so after the eight buttons it is 8 + 8 * 28 = 232, placing the font
  // box at 240, the size box at 396 and the colour box at 452.
  int X = 8;
  std::vector<TCustomRichButton*> FormatButtons;
  // The buttons draw their own glyphs.
  auto Fmt = [&](TCustomRichButton* B) {
    FormatButtons.push_back(B);
    B->SetParent(RTFPanel);
    B->SetBounds(X, 34, 26, 24);
    X += 28;
  };
  Fmt(new TBoldButton(this));
  Fmt(new TItalicButton(this));
  Fmt(new TUnderlineButton(this));
  Fmt(new TStrikeoutButton(this));
  Fmt(new TAlignLeftButton(this));
  Fmt(new TAlignCenterButton(this));
  Fmt(new TAlignRightButton(this));
  Fmt(new TBulletButton(this));
  FontBox = Make<TVcFontComboBox>(this, RTFPanel, "FontBox", X + 8, 34, 150, 21);
  FontSize = Make<TFontSizeComboBox>(this, RTFPanel, "FontSize", X + 164, 34, 50, 21);
  FontColor = Make<TVcColorComboBox>(this, RTFPanel, "FontColor", X + 220, 34, 100, 21);
  FillFontCombos(*FontBox, *FontSize, *FontColor);
  CopyBtn = MakeCaptioned<TButton>(this, RTFPanel, "CopyBtn", "Copy to Clipboard", 560, 4, 130, 25);
  ExportBtn = MakeCaptioned<TButton>(this, RTFPanel, "ExportBtn", "Export", 696, 4, 50, 25);
  RTFEdit = Make<TRichEdit>(this, RTFPanel, "RTFEdit", 8, 64, 734, 370);
  // The buttons were created before RTFEdit existed, so they are bound to it only here.
  for (TCustomRichButton* B : FormatButtons) B->SetRichEdit(RTFEdit);
  FFormatButtons = FormatButtons;
  RTFEdit->OnSelectionChange = [this](TObject*) { RTFEditSelectionChange(); };
  // A hidden second editor: SetLabelSetup copies the editor's content into it, and DrawLabel draws
  // from that copy.
  RTFBuffer = Make<TRichEdit>(this, this, "RTFBuffer", 0, 0, 10, 10);
  RTFBuffer->SetVisible(false);
  ExportMenu = new TPopupMenu(this);
  TMenuItem* ToRtf = AddItem(this, ExportMenu->Items(), "ExporttoRTF1", "Export to RTF");
  TMenuItem* ToHtml = AddItem(this, ExportMenu->Items(), "ExportToHTML1", "Export To HTML");
  // A cancelled dialog does nothing. The extension given is only the dialog's default; ExportRTF
  // chooses RTF or HTML from the chosen file name's extension, not from the menu item.
  auto Export = [this](const std::string& Ext) {
    TSaveDialog Dialog(this);
    Dialog.SetDefaultExt(Ext);
    Dialog.SetFileName("");
    if (Dialog.Execute()) ExportRTF(Dialog.FileName());
  };
  ToRtf->OnClick = [Export](TObject*) { Export("RTF"); };
  ToHtml->OnClick = [Export](TObject*) { Export("HTM"); };
  ExportBtn->OnClick = [this](TObject*) {
    const TPoint P = CursorPosition();
    ExportMenu->Popup(P.X, P.Y);
  };
  CopyBtn->OnClick = [this](TObject*) {
    RTFEdit->SelectAll();
    RTFEdit->CopyToClipboard();
  };
  // FShowingSelection is set while RTFEditSelectionChange fills these combos, so these handlers
  // don't write the selection's own values back into it.
  FontBox->OnChange = [this](TObject*) {
    if (FShowingSelection) return;
    RTFEdit->SelAttributes().SetName(FontBox->FontName());
    FontSize->SetFontName(FontBox->FontName());
  };
  FontSize->OnChange = [this](TObject*) {
    // Text that doesn't parse as a number sets size 10.
    if (!FShowingSelection) RTFEdit->SelAttributes().SetSize(StrToIntDef(FontSizeText(FontSize->Text()), 10));
  };
  FontColor->OnChange = [this](TObject*) {
    if (!FShowingSelection) RTFEdit->SelAttributes().SetColor(FontColor->ColorValue());
  };

  BarcodePanel = Make<TPanel>(this, EditPage, "BarcodePanel", 0, 0, 750, 440);
  BarcodePanel->SetCaption("");
  BarcodePanel->SetVisible(false);
  MakeCaptioned<TLabel>(this, BarcodePanel, "TextFontLabel", "Text Font", 8, 8, 100, 17);
  BFontBox = Make<TVcFontComboBox>(this, BarcodePanel, "BFontBox", 8, 28, 150, 21);
  BFontColor = Make<TVcColorComboBox>(this, BarcodePanel, "BFontColor", 164, 28, 100, 21);
  BFontSize = Make<TFontSizeComboBox>(this, BarcodePanel, "BFontSize", 270, 28, 50, 21);
  FillFontCombos(*BFontBox, *BFontSize, *BFontColor);
  BFontBox->OnChange = [this](TObject*) { BFontSize->SetFontName(BFontBox->FontName()); };
  MakeCaptioned<TLabel>(this, BarcodePanel, "TextLineLabel", "Text Line", 8, 60, 100, 17);
  Fields = Make<TListBox>(this, BarcodePanel, "Fields", 8, 80, 300, 300);
  AddBtn = MakeCaptioned<TButton>(this, BarcodePanel, "AddBtn", "Add", 320, 80, 90, 25);
  RemoveBtn = MakeCaptioned<TButton>(this, BarcodePanel, "RemoveBtn", "Remove", 320, 110, 90, 25);
  RemoveBtn->SetEnabled(false);
  MoveUpBtn = MakeCaptioned<TButton>(this, BarcodePanel, "MoveUpBtn", "Move Up", 320, 140, 90, 25);
  MoveDownBtn = MakeCaptioned<TButton>(this, BarcodePanel, "MoveDownBtn", "Move Down", 320, 170, 90, 25);

  ritems = new TPopupMenu(this);
  ritems->SetName("ritems");
  const TFieldCaptions& C = Windows.Host.Captions;
  // Each field gets a code: the record title RecordNameItem, descriptions 100 to 190, details 300
  // to 390 and others 500 to 550, in steps of 10; e.g. the third detail is 320, which DrawLabel
  // turns back into index (320 - 300) / 10 = 2.
  std::vector<std::pair<std::string, int>> Entries = {{C.RecordTitle, RecordNameItem}};
  for (int i = 0; i < 10; ++i) Entries.emplace_back(C.DescriptionNames[static_cast<std::size_t>(i)], 100 + 10 * i);
  for (int i = 0; i < 10; ++i) Entries.emplace_back(C.DetailNames[static_cast<std::size_t>(i)], 300 + 10 * i);
  for (int i = 0; i < 6; ++i) Entries.emplace_back(C.OtherNames[static_cast<std::size_t>(i)], 500 + 10 * i);
  Entries.emplace_back("Space", SpaceItem);
  Entries.emplace_back("Comma", CommaItem);
  Entries.emplace_back("New Line", NewLineItem);
  for (const auto& [Caption, Code] : Entries) {
    TMenuItem* Item = AddItem(this, ritems->Items(), "", Caption, Code);
    // Structured bindings can't be captured by a lambda before C++20, so the caption and code are
    // copied into plain locals for the capture.
    const std::string Cap = Caption;
    const int Cd = Code;
    // The list item and its code are appended together, keeping Fields and FieldCodes aligned by
    // index.
    Item->OnClick = [this, Cap, Cd](TObject*) {
      Fields->Items().Add(Cap);
      FieldCodes.push_back(Cd);
      RemoveBtn->SetEnabled(true);
      Rebuild();
    };
  }
  AddBtn->OnClick = [this](TObject*) {
    const TPoint P = CursorPosition();
    ritems->Popup(P.X, P.Y);
  };
  RemoveBtn->OnClick = [this](TObject*) {
    const int I = Fields->ItemIndex();
    // Returns with no selection (index -1) or an index past the codes.
    if (I < 0 || I >= static_cast<int>(FieldCodes.size())) return;
    Fields->Items().Delete(I);
    FieldCodes.erase(FieldCodes.begin() + I);
    RemoveBtn->SetEnabled(!FieldCodes.empty());
    Rebuild();
  };
  // Step -1 moves the selected field up, +1 down; at either end J falls outside the range and
  // nothing happens, e.g. I = 0 with Step -1 gives J = -1. The moved item stays selected.
  auto Move = [this](int Step) {
    const int I = Fields->ItemIndex(), J = I + Step;
    if (I < 0 || J < 0 || J >= static_cast<int>(FieldCodes.size())) return;
    Fields->Items().Exchange(I, J);
    std::swap(FieldCodes[static_cast<std::size_t>(I)], FieldCodes[static_cast<std::size_t>(J)]);
    Fields->SetItemIndex(J);
    Rebuild();
  };
  MoveUpBtn->OnClick = [Move](TObject*) { Move(-1); };
  MoveDownBtn->OnClick = [Move](TObject*) { Move(1); };

  PrintPreview = Make<TPgPreview>(this, PreviewPage, "PrintPreview", 0, 34, 750, 400);
  Navigator = MakePageNavigator(this, PreviewPage, 4, 3, PrintPreview);
  // The label fills the gap from the navigator's right edge to x 316, just before the printer list
  // at 320.
  PageNumber = MakeCaptioned<TLabel>(this, PreviewPage, "PageNumber", "", Navigator->Left() + Navigator->Width() + 6, 8,
                                     316 - (Navigator->Left() + Navigator->Width() + 6), 17);
  PrinterCombo = MakePreviewList(this, PreviewPage, "PgPropertyComboBox3", 320, 4, 150, PrintPreview, gmPrinterList);
  PaperCombo = MakePreviewList(this, PreviewPage, "PgPropertyComboBox4", 476, 4, 120, PrintPreview, gmPaperList);
  PrintBtn = MakeCaptioned<TButton>(this, PreviewPage, "BitBtn1", "Print", 602, 2, 60, 25);
  SetupBtn = MakeCaptioned<TButton>(this, PreviewPage, "BitBtn2", "Printer Setup", 666, 2, 84, 25);
  // Prints only after the print dialog is confirmed; the printer setup dialog's result is not
  // checked.
  PrintBtn->OnClick = [this](TObject*) {
    TPrintDialog Dialog(this);
    if (Dialog.Execute()) PrintPreview->Print();
  };
  SetupBtn->OnClick = [this](TObject*) {
    TPrinterSetupDialog Dialog(this);
    Dialog.Execute();
  };
  PrintPreview->OnPageChanged = [this](TObject*) { UpdatePageNumber(); };
  RtfPreview = new TPgRtfPreview(this);
  RtfPreview->SetPreview(PrintPreview);
  LabelPrint = new TPgLabelPrinter(this);
  LabelPrint->SetPreview(PrintPreview);
  // The label's rectangle is passed to DrawLabel in inches.
  LabelPrint->OnDrawLabel = [this](TObject*, int N, TPgValueRect& R, TPgCanvas&) {
    DrawLabel(N, R.Left().AsInches(), R.Top().AsInches(), R.Right().AsInches(), R.Bottom().AsInches());
  };
  ConvertRTF = new TVcRichEditToHtml(this);

  OKPanel = Make<TPanel>(this, this, "OKPanel", 0, 474, 760, 80);
  OKPanel->SetCaption("");
  PlainPaperBtn = MakeCaptioned<TRadioButton>(this, OKPanel, "PlainPaperBtn", "Plain Paper", 8, 8, 100, 20);
  LabelBtn = MakeCaptioned<TRadioButton>(this, OKPanel, "LabelBtn", "Labels", 8, 32, 100, 20);
  PlainPaperBtn->SetChecked(true);
  SelectTemplateList = Make<TComboBox>(this, OKPanel, "SelectTemplateList", 120, 8, 220, 21);
  MakeCaptioned<TLabel>(this, OKPanel, "ColumnLabel", "Column", 350, 10, 50, 17);
  PrintColumn = Make<TSpinEdit>(this, OKPanel, "PrintColumn", 404, 6, 50, 21);
  MakeCaptioned<TLabel>(this, OKPanel, "RowLabel", "Row", 464, 10, 40, 17);
  PrintRow = Make<TSpinEdit>(this, OKPanel, "PrintRow", 504, 6, 50, 21);
  record_print::ResetLabelStart(*PrintColumn, *PrintRow);
  AllPageBtn = MakeCaptioned<TCheckBox>(this, OKPanel, "AllPageBtn", "Page", 570, 8, 60, 20);
  OKButton = MakeCaptioned<TButton>(this, OKPanel, "OKButton", "OK", 670, 40, 80, 27);
  // Marked as the form's cancel button; it only closes the form.
  OKButton->SetCancel(true);
  OKButton->OnClick = [this](TObject*) { Close(); };
  auto Changed = [this](TObject*) { Rebuild(); };
  PlainPaperBtn->OnClick = Changed;
  LabelBtn->OnClick = Changed;
  PrintColumn->OnChange = Changed;
  PrintRow->OnChange = Changed;
  // While the box is checked the start column and row are disabled; DrawLabel passes the box's
  // state to DrawsOnLabel.
  AllPageBtn->OnClick = [this](TObject*) {
    PrintColumn->SetEnabled(!AllPageBtn->Checked());
    PrintRow->SetEnabled(!AllPageBtn->Checked());
    Rebuild();
  };
  SelectTemplateList->OnChange = [this](TObject*) {
    LoadLabelInfo();
    Rebuild();
  };
  ImageBook->OnChange = [this](TObject*) { Rebuild(); };
  OnActivate = [this](TObject*) { FormActivate(); };
}

TRTFForm::~TRTFForm() = default;

void TRTFForm::FormActivate() {
  // The template list is refilled on every activation.
  SelectTemplateList->Items().Clear();
  LabelPrint->Templates().GetTemplateNames(SelectTemplateList->Items());
  // A handed-in template that is found brings its own column and row limits and start position;
  // otherwise the first template is selected and LoadLabelInfo sets column and row from it.
  if (!TemplateName.empty() && LabelPrint->Templates().FindByName(TemplateName)) {
    SelectTemplateList->SetText(TemplateName);
    LabelPrint->SetTemplate(LabelPrint->Templates().FindByName(TemplateName)->Id);
    PrintColumn->SetMaxValue(HandedColumns);
    PrintRow->SetMaxValue(HandedRows);
    PrintColumn->SetValue(HandedColumn);
    PrintRow->SetValue(HandedRow);
  } else {
    if (SelectTemplateList->Items().Count() > 0) SelectTemplateList->SetItemIndex(0);
    LoadLabelInfo();
  }
  // Modes 3 and 4 force labels and render them here directly; mode 4 also disables the start
  // position and the page box, since its labels come from OrderList.
  if (PrintMode == 3) {
    BarcodePanel->SetVisible(true);
    RTFPanel->SetVisible(false);
    ImageBook->SetActivePageIndex(0);
    PlainPaperBtn->SetEnabled(false);
    LabelBtn->SetChecked(true);
    LabelSetup();
  } else if (PrintMode == 4) {
    RTFPanel->SetVisible(true);
    ImageBook->SetActivePageIndex(1);
    PlainPaperBtn->SetEnabled(false);
    LabelBtn->SetChecked(true);
    AllPageBtn->SetEnabled(false);
    PrintColumn->SetEnabled(false);
    PrintRow->SetEnabled(false);
    LabelSetup();
  } else {
    RTFPanel->SetVisible(true);
    // Mode 1 with rich text loads it as a stream; any other case fills the editor line by line
    // from PlainLines.
    if (PrintMode == 1 && !RichText.empty()) {
      TStringStream S(RichText);
      RTFEdit->Lines().LoadFromStream(S);
    } else {
      RTFEdit->Lines().Clear();
      for (const auto& L : PlainLines) RTFEdit->Lines().Add(L);
    }
    RTFEditSelectionChange();
    SetPageSetup();
  }
}

void TRTFForm::SetPageSetup() {
  TPgMargins& M = PrintPreview->Margins();
  // Unparsable text gives 1 inch, and values are kept within 0 to 4 inches, e.g. "6" gives 4 and
  // "abc" gives 1.
  auto Inches = [](TEdit* E) { return std::clamp(StrToFloatDef(E->Text(), 1.0), 0.0, 4.0); };
  M.Left().SetAsUnit(gmInches, Inches(LeftMargin));
  M.Right().SetAsUnit(gmInches, Inches(RightMargin));
  M.Top().SetAsUnit(gmInches, Inches(TopMargin));
  M.Bottom().SetAsUnit(gmInches, Inches(BottomMargin));
  // The text's own room above and below follows the margins as they are now.
  RtfPreview->TopSpace().SetAsInches(M.Top().AsInches() + PrintPreview->Header().GetHeight(gmInches));
  RtfPreview->BottomSpace().SetAsInches(M.Bottom().AsInches() + PrintPreview->Footer().GetHeight(gmInches));
  // The preview is cleared before the editor is rendered again, and then shows page 1.
  PrintPreview->Clear();
  RtfPreview->RichEditToPreview(*RTFEdit);
  PrintPreview->SetCurrentPage(1);
  PageNumber->SetVisible(true);
  UpdatePageNumber();
}

void TRTFForm::UpdatePageNumber() {
  // Shows the current page and the page count, e.g. "3 of 7".
  PageNumber->SetCaption(std::to_string(PrintPreview->CurrentPage()) + " of " + std::to_string(PrintPreview->NumPages()));
}

void TRTFForm::LoadLabelInfo() {
  record_print::LoadLabelInfo(*LabelPrint, SelectTemplateList->Text(), *PrintColumn, *PrintRow);
}

void TRTFForm::LabelSetup() {
  TPgLabelTemplateInfo* T = LabelPrint->CurrentTemplate();
  // The target label comes from the chosen row and column and the template's column count, which
  // is 1 when no template is set.
  TargetLabel = record_print::TargetLabel(PrintRow->Value(), PrintColumn->Value(), T ? T->Columns : 1);
  SetLabelSetup();
  PageNumber->SetVisible(false);
}

void TRTFForm::SetLabelSetup() {
  // Falls back to the first template when the typed name matches none.
  TPgLabelTemplateInfo* T = LabelPrint->Templates().FindByName(SelectTemplateList->Text());
  if (!T) T = LabelPrint->Templates().GetTemplate(0);
  if (T) LabelPrint->SetTemplate(T->Id);
  // The editor's content is copied through a stream into RTFBuffer, so DrawLabel reads a fixed
  // snapshot while the labels are drawn.
  TStringStream S;
  RTFEdit->Lines().SaveToStream(S);
  S.SetPosition(0);
  RTFBuffer->Lines().LoadFromStream(S);
  FLabelsDrawn = 0;
  PrintPreview->Clear();
  T = LabelPrint->CurrentTemplate();
  // Mode 4 draws one label per OrderList entry; the other modes draw a full sheet, e.g. 3 columns
  // by 10 rows gives 30, or 1 label without a template. A count of 0 draws nothing.
  const int Count = PrintMode == 4 ? static_cast<int>(OrderList.size()) : (T ? T->Columns * T->Rows : 1);
  if (Count > 0) LabelPrint->DrawLabels(Count);
  PrintPreview->SetCurrentPage(1);
}

void TRTFForm::DrawLabel(int LabelNum, double Left, double Top, double Right, double Bottom) {
  TPgCanvas& Canvas = PrintPreview->Canvas();
  // The label clips what is drawn to its shape: text keeps clear of rounded corners.
  const TPgLabelTemplateInfo* T = LabelPrint->CurrentTemplate();
  // The same inset is taken from all four sides.
  const double Inset = LabelTextInset(T ? T->CornerRadius : 0);
  Left += Inset;
  Top += Inset;
  Right -= Inset;
  Bottom -= Inset;
  if (PrintMode == 4) {
    // EntryOfLabel maps the label number to an address entry; a negative result leaves the label
    // blank.
    const int E = EntryOfLabel(OrderList, LabelNum, static_cast<int>(AddressList.size()));
    if (E < 0) return;
    TRichContent Content;
    Content.Paragraphs.clear();
    const PrintRecord& Entry = *AddressList[static_cast<std::size_t>(E)];
    // The entry's lines: its title, then its address lines.
    const std::vector<std::string> Lines = Entry.Fields.empty() ? SplitFields(Entry.Data) : Entry.Fields;
    for (const auto& Line : Lines) {
      TRichParagraph P;
      P.Runs.push_back(TRichRun{Line, TRichCharFormat{}});
      Content.Paragraphs.push_back(P);
    }
    // An entry with no lines is not drawn and not counted in FLabelsDrawn.
    if (Content.Paragraphs.empty()) return;
    DrawRichText(Canvas, Content, Left, Top, Right, Bottom);
    ++FLabelsDrawn;
    return;
  }
  // Outside mode 4, DrawsOnLabel decides from the target label and the page box whether this label
  // gets content.
  if (!DrawsOnLabel(LabelNum, TargetLabel, AllPageBtn->Checked())) return;
  ++FLabelsDrawn;
  if (PrintMode != 3) {
    DrawRichText(Canvas, RTFBuffer->Document().Content(), Left, Top, Right, Bottom);
    return;
  }
  // A caller-supplied ItemValue takes precedence; otherwise codes are read from the current
  // record's buffer, and no record or an unknown code gives an empty string.
  auto Value = ItemValue ? ItemValue : [this](int Code) -> std::string {
    if (!FWindows.Host.Record) return "";
    const ItemRecord& R = FWindows.Host.Record->Buffers.Current;
    if (Code == RecordNameItem) return R.Name;
    if (Code >= 100 && Code <= 190) return R.Descriptions[static_cast<std::size_t>((Code - 100) / 10)];
    if (Code >= 300 && Code <= 390) return R.Details[static_cast<std::size_t>((Code - 300) / 10)];
    if (Code >= 500 && Code <= 550) return R.Others[static_cast<std::size_t>((Code - 500) / 10)];
    return "";
  };
  const std::vector<std::string> Lines = GenerateLabelText(FieldCodes, Value);
  // An empty font name falls back to Arial, and unparsable sizes to 10.
  Canvas.Font().SetName(BFontBox->FontName().empty() ? "Arial" : BFontBox->FontName());
  Canvas.Font().SetColor(BFontColor->ColorValue());
  Canvas.Font().SetSize(StrToIntDef(FontSizeText(BFontSize->Text()), 10));
  double Y = Top;
  // Empty lines are skipped but still advance Y, so blank lines keep their spacing.
  for (const auto& L : Lines) {
    if (!L.empty()) Canvas.TextOut(Left, Y, L, gmInches);
    Y += Canvas.TextHeight("Xg");
  }
  // Without a barcode picture the label holds only text.
  if (!BarcodeImage || !BarcodeImage->Picture().Graphic()) return;
  const TGraphic& G = *BarcodeImage->Picture().Graphic();
  // The space below the text (the label already inset), in thousandths of an inch.
  const double Gap = 0.05;
  // The rectangle is in thousandths of an inch, e.g. Left 0.25 becomes 250; it starts 0.05 inch
  // below the last text line.
  const TRect Space{static_cast<int>(Left * 1000), static_cast<int>((Y + Gap) * 1000), static_cast<int>(Right * 1000),
                    static_cast<int>(Bottom * 1000)};
  const TRect Fit = FitPicture(G.Width(), G.Height(), Space);
  // FitPicture may leave no room when the text fills the label; then the picture is not drawn.
  if (Fit.Right > Fit.Left && Fit.Bottom > Fit.Top)
    Canvas.Draw(Fit.Left / 1000.0, Fit.Top / 1000.0, Fit.Right / 1000.0, Fit.Bottom / 1000.0, G, gmInches);
}

bool TRTFForm::ExportRTF(const std::string& FileName) {
  // An empty kind shows a warning and returns false; "rtf" saves the editor as it is, and any
  // other kind is converted to HTML.
  const std::string Kind = ExportKind(FileName);
  if (Kind.empty()) {
    MessageDlg(NotExportedText(FileName), mtWarning, TMsgDlgButtons{mbOK});
    return false;
  }
  try {
    if (Kind == "rtf") RTFEdit->Lines().SaveToFile(FileName);
    else ConvertRTF->ConvertToHtml(*RTFEdit, FileName);
  } catch (const std::exception& E) {
    MessageDlg(E.what(), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  MessageDlg(ExportedText(FileName), mtInformation, TMsgDlgButtons{mbOK});
  return true;
}

void TRTFForm::FillFontCombos(TVcFontComboBox& Font, TFontSizeComboBox& Size, TVcColorComboBox& Colour) {
  // "Arial" is the rich text's own font (the desktop stands a like face in for it).
  Font.SetOptions(TFontComboOptions{foDisableVerify});
  // Loaded is called after the options are set, before a font is chosen.
  Font.Loaded();
  Font.SetFontName("Arial");
  Size.SetFontName("Arial");
  Size.SetText("10");
  LoadFormColorBox(Colour, clBlack);
}

void TRTFForm::RTFEditSelectionChange() {
  // While the flag is set, the font, size and colour handlers skip writing to the editor.
  FShowingSelection = true;
  TTextAttributes& A = RTFEdit->SelAttributes();
  // A selection with no single font name leaves the font combos as they are.
  if (!A.Name().empty()) {
    FontBox->SetFontName(A.Name());
    FontSize->SetFontName(A.Name());
  }
  FontSize->SetText(std::to_string(A.Size()));
  // The default window text colour is shown as black.
  FontColor->SetColorValue(A.Color() == clWindowText ? clBlack : A.Color());
  FShowingSelection = false;
  // The format buttons refresh after the flag is cleared.
  for (TCustomRichButton* B : FFormatButtons) B->UpdateState();
}

void TRTFForm::Rebuild() {
  // Rendering runs only while the preview page is shown, except in mode 3, where the label also
  // updates while the Edit page is in front.
  if (ImageBook->ActivePageIndex() != 1 && PrintMode != 3) return;
  // Column and row keep what the user chose: only a new template starts them at 1.
  if (LabelBtn->Checked()) LabelSetup();
  else SetPageSetup();
}
