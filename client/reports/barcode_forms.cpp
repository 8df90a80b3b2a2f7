/*
 * Builds the scanner window and the barcode editor window and wires their controls to logic
 * objects that hold the rules. The scanner turns three radio buttons into a mode, passes the mode
 * and the typed code to TBarcodeScan on Enter, and shows the item name, its color and the stock
 * the logic reports. The editor copies its controls into TEditBarcode through ReadControls before
 * each action, loads settings and label templates once, draws the code into an image through a
 * barcode symbol, and hands printing to the OnPrintLabel callback. Each form keeps a flag so its
 * one-time step runs once.
 */
#include "client/reports/barcode_forms.h"

#include "client/core/record_window.h"
#include "client/reports/form_parts.h"
#include "client/reports/record_print.h"
#include "client/reports/report_windows.h"
#include "controls/html_label.h"
#include "platform/gfx/bitmap.h"
#include "platform/ui/edits.h"
#include "platform/ui/image.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/mask_edit.h"
#include "platform/ui/modal_service.h"
#include "platform/ui/spin_edit.h"
#include "platform/ui/std_buttons.h"
#include "platform/ui/std_painted.h"
#include "print/barcode.h"
#include "print/label_printer.h"

using namespace form_parts;

// ---- Scanner station -------------------------------------------------------------------------

TBarCodeForm::TBarCodeForm(TReportWindows& Windows) : TForm(nullptr), FWindows(Windows), FLogic(Windows.Host) {
  SetName("BarCodeForm");
  SetCaption("Scan Barcode");
  SetBorderStyle(bsSingle);
  SetPosition(poScreenCenter);
  SetClientWidth(341);
  SetClientHeight(427);
  MakeCaptioned<TLabel>(this, this, "ScanLabel", "Scan Barcode:", 16, 12, 200, 17);
  JumpToItemBtn = MakeCaptioned<TRadioButton>(this, this, "JumpToItemBtn", "Jump To Item", 24, 36, 200, 20);
  AddtoInventoryBtn = MakeCaptioned<TRadioButton>(this, this, "AddtoInventoryBtn", "Add to Inventory", 24, 60, 200, 20);
  RemoveFromInventoryBtn =
      MakeCaptioned<TRadioButton>(this, this, "RemoveFromInventoryBtn", "Remove From Inventory", 24, 84, 200, 20);
  MakeCaptioned<TLabel>(this, this, "CodeLabel", "Code", 16, 120, 60, 17);
  ScanCode = Make<TEdit>(this, this, "ScanCode", 80, 116, 240, 21);
  MakeCaptioned<TLabel>(this, this, "ItemLabel", "Item", 16, 150, 60, 17);
  ItemName = Make<TEdit>(this, this, "ItemName", 80, 146, 240, 21);
  MakeCaptioned<TLabel>(this, this, "StockLabel", "Stock", 16, 180, 60, 17);
  Quantity = Make<TEdit>(this, this, "Quantity", 80, 176, 100, 21);
  Instructions = Make<TMarkupLabel>(this, this, "Instructions", 16, 214, 310, 150);
  TStringList Html;
  Html.Add("<b><u>Instructions:</u></b><br>");
  Html.Add("1. Choose the activity: jump to the item, add to or remove from the inventory.<br>");
  Html.Add("2. Put the cursor into the Code box.<br>");
  Html.Add("3. Scan the barcode.");
  Instructions->SetHTMLText(Html);
  CloseForm = MakeCaptioned<TButton>(this, this, "CloseForm", "Close", 130, 384, 80, 27);
  // Escape presses Close.
  CloseForm->SetCancel(true);

  // Choosing an activity puts the focus back into the code box, so the next scan's keystrokes land
  // there; CanFocus skips a box that cannot take focus.
  auto Refocus = [this](TObject*) {
    if (ScanCode->CanFocus()) ScanCode->SetFocus();
  };
  JumpToItemBtn->OnClick = Refocus;
  AddtoInventoryBtn->OnClick = Refocus;
  RemoveFromInventoryBtn->OnClick = Refocus;
  CloseForm->OnClick = [this](TObject*) { Close(); };
  ScanCode->OnKeyDown = [this](TObject*, WORD& Key, TShiftState) { ScanCodeKeyDown(Key); };
  OnActivate = [this](TObject*) { FormActivate(); };
}

TBarCodeForm::~TBarCodeForm() = default;

void TBarCodeForm::FormActivate() {
  // Runs on every activation, not just the first: the name box is recolored, the code box
  // refocused and the setup checked again.
  ItemName->SetColor(clYellow);
  // The window opens on "Jump To Item"; an activity the person chose stays when the window is
  // activated again (a scan after coming back from another window adds or removes as chosen).
  if (!FActivated) JumpToItemBtn->SetChecked(true);
  FActivated = true;
  if (ScanCode->CanFocus()) ScanCode->SetFocus();
  // The record is tested first so Setup never sees a null record; the window closes itself when
  // there is no record or Setup fails.
  if (!FWindows.Host.Record || !FLogic.Setup(FWindows.Host.Record->Buffers.Configuration)) Close();
}

void TBarCodeForm::ScanCodeKeyDown(WORD Key) {
  // Only Enter (key 13) submits; every other key types into the box as usual.
  if (Key != 13) return;
  // The mode is read again at each Enter, so switching the radio between scans takes effect at
  // once; with none checked the logic gets NoMode.
  FLogic.Mode = JumpToItemBtn->Checked()         ? TBarcodeScan::Jump
                : AddtoInventoryBtn->Checked()     ? TBarcodeScan::AddStock
                : RemoveFromInventoryBtn->Checked() ? TBarcodeScan::RemoveStock
                                                    : TBarcodeScan::NoMode;
  const TBarcodeScan::TResult R = FLogic.Enter(ScanCode->Text());
  // The box is emptied whatever the result, ready for the next code.
  ScanCode->SetText("");
  if (R == TBarcodeScan::Jumped) {
    Close();
    return;
  }
  // Nothing leaves the name and stock from the previous scan on screen.
  if (R == TBarcodeScan::Nothing) return;
  ItemName->SetText(FLogic.ItemName);
  ItemName->Font().SetColor(FLogic.ItemNameRed ? clRed : clBlack);
  // Only StockChanged writes the quantity; other results update just the name and its color.
  if (R == TBarcodeScan::StockChanged) Quantity->SetText(FLogic.Quantity);
}

// ---- Barcode editor --------------------------------------------------------------------------

TEditBarcodeForm::TEditBarcodeForm(TReportWindows& Windows, TBarcodeSettings& Database)
    : TForm(nullptr), FWindows(Windows), FLogic(Windows.Host, Database) {
  SetName("EditBarcodeForm");
  SetCaption("Edit Barcode");
  SetPosition(poScreenCenter);
  SetClientWidth(632);
  SetClientHeight(354);
  MakeCaptioned<TLabel>(this, this, "TypeLabel", "Barcode Type", 12, 12, 120, 17);
  BarcodeType = Make<TComboBox>(this, this, "BarcodeType", 140, 8, 200, 21);
  // These texts are the starting choices only; FormActivate replaces them with the saved settings.
  for (const char* N : TEditBarcode::TypeNames) BarcodeType->Items().Add(N);
  BarcodeType->SetText("bcCode_2_5_interleaved");
  MakeCaptioned<TLabel>(this, this, "ChecksumLabel", "Checksum", 12, 40, 120, 17);
  Checksum = Make<TComboBox>(this, this, "Checksum", 140, 36, 200, 21);
  Checksum->Items().Add("Yes");
  Checksum->Items().Add("No");
  Checksum->SetText("No");
  MakeCaptioned<TLabel>(this, this, "MethodLabel", "Checksum method", 12, 68, 120, 17);
  CheckSumMethod = Make<TComboBox>(this, this, "CheckSumMethod", 140, 64, 200, 21);
  CheckSumMethod->Items().Add("csmModulo10");
  CheckSumMethod->Items().Add("None");
  CheckSumMethod->SetText("None");
  MakeCaptioned<TLabel>(this, this, "ValueLabel", "Barcode", 12, 100, 120, 17);
  BarCodeValue = Make<TMaskEdit>(this, this, "BarCodeValue", 140, 96, 200, 21);
  EnsureUnique = MakeCaptioned<TCheckBox>(this, this, "EnsureUnique", "Ensure Unique Barcode", 140, 124, 200, 20);
  EnsureUnique->SetChecked(true);
  MakeCaptioned<TLabel>(this, this, "ImageLabel", "Image", 360, 12, 120, 17);
  BarCodeImage = Make<TImage>(this, this, "BarCodeImage", 360, 32, 260, 120);
  MakeCaptioned<TLabel>(this, this, "PrintLabel", "Print Selected", 12, 172, 120, 17);
  MakeCaptioned<TLabel>(this, this, "LabelTypeLabel", "Label Type", 12, 200, 120, 17);
  SelectTemplateList = Make<TComboBox>(this, this, "SelectTemplateList", 140, 196, 200, 21);
  MakeCaptioned<TLabel>(this, this, "ColumnLabel", "Print Column", 12, 228, 120, 17);
  PrintColumn = Make<TSpinEdit>(this, this, "PrintColumn", 140, 224, 60, 21);
  MakeCaptioned<TLabel>(this, this, "RowLabel", "Print Row", 12, 256, 120, 17);
  PrintRow = Make<TSpinEdit>(this, this, "PrintRow", 140, 252, 60, 21);
  record_print::ResetLabelStart(*PrintColumn, *PrintRow);
  GenerateBarCodeBtn = MakeCaptioned<TButton>(this, this, "GenerateBarCodeBtn", "Generate", 360, 164, 120, 27);
  BarCodeScanbtn = MakeCaptioned<TButton>(this, this, "BarCodeScanbtn", "Scan Barcode", 490, 164, 120, 27);
  PrintBarCodeBtn = MakeCaptioned<TButton>(this, this, "PrintBarCodeBtn", "Print Selected Barcode", 360, 224, 250, 27);
  OKBtn = MakeCaptioned<TButton>(this, this, "OKBtn", "OK", 440, 312, 80, 27);
  OKBtn->SetDefault(true);
  CancelBtn = MakeCaptioned<TButton>(this, this, "CancelBtn", "Cancel", 530, 312, 80, 27);
  CancelBtn->SetCancel(true);
  Barcode1 = new TBarcodeSymbol(this);
  Barcode1->SetModul(1);
  Barcode1->SetRatio(2);
  LabelPrint = new TPgLabelPrinter(this);

  GenerateBarCodeBtn->OnClick = [this](TObject*) { GenerateBarCodeBtnClick(); };
  // A code entered in the input box replaces the value; the controls are synced, DuplicateBarCode
  // may change FLogic.Value, and the box shows the outcome. Unlike Generate, this runs
  // DuplicateBarCode whether or not Ensure Unique is checked. An empty or cancelled entry changes
  // nothing.
  BarCodeScanbtn->OnClick = [this](TObject*) {
    const std::string Code = InputBox("Scan Code", "Scan Code", "");
    if (Code.empty()) return;
    BarCodeValue->SetText(Code);
    ReadControls();
    FLogic.DuplicateBarCode();
    BarCodeValue->SetText(FLogic.Value);
  };
  PrintBarCodeBtn->OnClick = [this](TObject*) { PrintBarCodeBtnClick(); };
  OKBtn->OnClick = [this](TObject*) { OKBtnClick(); };
  CancelBtn->OnClick = [this](TObject*) { Close(); };
  SelectTemplateList->OnChange = [this](TObject*) { LoadLabelInfo(); };
  // Changing type, checksum or method redraws the code in the box; an empty box draws nothing.
  auto Redraw = [this](TObject*) { DisplayBarcode(BarCodeValue->Text()); };
  BarcodeType->OnChange = Redraw;
  Checksum->OnChange = Redraw;
  CheckSumMethod->OnChange = Redraw;
  // The code is what a person comes to edit: keys typed as the window opens go into its box,
  // whose text the window has set by the time it takes them.
  SetActiveControl(BarCodeValue);
  // Both events call FormActivate, and FSetUp makes whichever comes first the only one that loads.
  OnShow = [this](TObject*) { FormActivate(); };
  OnActivate = [this](TObject*) { FormActivate(); };
}

TEditBarcodeForm::~TEditBarcodeForm() = default;

// Each action calls this first, so the logic always works on what the controls show now.
void TEditBarcodeForm::ReadControls() {
  FLogic.Value = BarCodeValue->Text();
  FLogic.EnsureUnique = EnsureUnique->Checked();
  FLogic.Checksum = Checksum->Text();
  FLogic.Type = BarcodeType->Text();
  FLogic.Method = CheckSumMethod->Text();
}

void TEditBarcodeForm::FormActivate() {
  if (FSetUp) return;
  FSetUp = true;
  // Settings are loaded before the logic's checksum, type and method are read back into the boxes.
  FLogic.LoadSettings();
  Checksum->SetText(FLogic.Checksum);
  BarcodeType->SetText(FLogic.Type);
  CheckSumMethod->SetText(FLogic.Method);
  SelectTemplateList->Items().Clear();
  LabelPrint->Templates().GetTemplateNames(SelectTemplateList->Items());
  // With no templates the list stays unselected and LoadLabelInfo is handed empty text.
  if (SelectTemplateList->Items().Count() > 0) SelectTemplateList->SetItemIndex(0);
  LoadLabelInfo();
  BarCodeValue->SetText(FLogic.CurrentBarcode);
  DisplayBarcode(FLogic.CurrentBarcode);
}

// Setup runs first so its writing of the current barcode comes before the typed keys, which then
// replace that code instead of being overwritten by it.
void TEditBarcodeForm::TypeAhead(const std::u32string& Keys) {
  if (Keys.empty()) return;
  FormActivate();
  form_parts::TypeAheadInto(*this, *BarCodeValue, Keys);
}

void TEditBarcodeForm::LoadLabelInfo() {
  record_print::LoadLabelInfo(*LabelPrint, SelectTemplateList->Text(), *PrintColumn, *PrintRow);
}

void TEditBarcodeForm::DisplayBarcode(const std::string& Value) {
  // The bitmap is emptied before Configure, so when Configure rejects the settings the image goes
  // blank rather than keep an old code.
  if (Value.empty()) return;
  ReadControls();
  // Value wins over the box text ReadControls just copied.
  FLogic.Value = Value;
  TBitmap& B = BarCodeImage->Picture().Bitmap();
  B.SetSize(0, 0);
  if (!FLogic.Configure(*Barcode1, BarCodeImage->Height())) return;
  // Width comes from the configured symbol, at least 1 pixel; height is the image's own.
  B.SetSize(std::max(1, Barcode1->Width()), BarCodeImage->Height());
  B.Canvas().FillRect(TRect{0, 0, B.Width(), B.Height()});
  Barcode1->DrawOnCanvas(B.Canvas());
  BarCodeImage->Invalidate();
}

void TEditBarcodeForm::GenerateBarCodeBtnClick() {
  ReadControls();
  // An empty value does nothing; with Ensure Unique checked DuplicateBarCode may adjust the value
  // before it is shown and drawn.
  if (FLogic.Value.empty()) return;
  if (FLogic.EnsureUnique) FLogic.DuplicateBarCode();
  BarCodeValue->SetText(FLogic.Value);
  DisplayBarcode(FLogic.Value);
}

void TEditBarcodeForm::OKBtnClick() {
  ReadControls();
  FLogic.OKBtnClick();
  // The window closes after the logic's OK step, whatever that step did.
  Close();
}

void TEditBarcodeForm::PrintBarCodeBtnClick() {
  ReadControls();
  // Printing needs a value; the code is redrawn first so the image matches the controls, and
  // nothing prints when no OnPrintLabel is set.
  if (FLogic.Value.empty()) {
    MessageDlg(TEditBarcode::EnterFirstText, mtError, TMsgDlgButtons{mbOK});
    return;
  }
  DisplayBarcode(FLogic.Value);
  if (OnPrintLabel) OnPrintLabel(*this);
}
