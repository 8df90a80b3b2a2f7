/*
 * Wraps the platform's modal file, font, colour, print and printer-setup dialogs. Each Execute
 * copies the component's fields into a request struct and hands it to ModalService() inside Run.
 * It copies the answers back only when the service reports success, so a cancelled dialog leaves
 * the component unchanged. AddDefaultExt normalises the chosen file names, and UsePrintChoice
 * applies a print request's printer or output file to the shared Printer(). Custom colours
 * round-trip through FCustomColors as sixteen name=value pairs holding six hex digits each.
 */
#include "platform/ui/dialogs.h"

#include "platform/gfx/printer.h"
#include "platform/rtl/path_text.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/application.h"

// Leaves the name unchanged when either argument is empty or ExtractFileExt already finds an
// extension; otherwise it adds the extension, so ("report", "pdf") gives "report.pdf" and
// ("report.txt", "pdf") stays as it is.
std::string AddDefaultExt(const std::string& fileName, const std::string& defaultExt) {
  if (fileName.empty() || defaultExt.empty()) return fileName;
  if (!ExtractFileExt(fileName).empty()) return fileName;
  // "name." is a name without extension that wants none.
  if (fileName.back() == '.') return fileName.substr(0, fileName.size() - 1);
  return fileName + "." + defaultExt;
}

// Asks for a PDF file to save to. On OK with a non-empty name it writes that name, with ".pdf"
// added when it has none, back into fileName and returns true. On cancel or an empty answer
// fileName is left untouched and the result is false.
bool AskPrintFile(const std::string& title, std::string& fileName) {
  TFileDialogRequest r;
  r.Save = true;
  r.Title = title.empty() ? "Print to File" : "Print to File - " + title;
  r.Filter = "PDF files (*.pdf)|*.pdf";
  r.FileName = fileName;
  r.DefaultExt = "pdf";
  r.Options = TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofPathMustExist};
  if (!ModalService().FileDialog(r) || r.FileName.empty()) return false;
  fileName = AddDefaultExt(r.FileName, "pdf");
  return true;
}

// ---- File dialogs ---------------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
TOpenDialog::~TOpenDialog() = default;

// Drops one leading dot because AddDefaultExt adds its own, so ".txt" is stored as "txt" and never
// yields "name..txt".
void TOpenDialog::SetDefaultExt(const std::string& v) {
  FDefaultExt = !v.empty() && v[0] == '.' ? v.substr(1) : v;
}

// On success FFileName, FFilterIndex and FFiles are all replaced. FFiles holds every selected file
// when multi-select returned a list, and otherwise just FFileName.
bool TOpenDialog::Execute() {
  return Run([this] {
    TFileDialogRequest r;
    r.Save = IsSave();
    r.Title = FTitle;
    r.Filter = FFilter;
    r.FilterIndex = FFilterIndex;
    r.FileName = FFileName;
    r.InitialDir = FInitialDir;
    r.DefaultExt = FDefaultExt;
    r.Options = FOptions;
    if (!ModalService().FileDialog(r)) return false;
    FFileName = AddDefaultExt(r.FileName, FDefaultExt);
    FFilterIndex = r.FilterIndex;
    FFiles.Clear();
    if (FOptions.Contains(ofAllowMultiSelect) && !r.Files.empty())
      for (const std::string& f : r.Files) FFiles.Add(AddDefaultExt(f, FDefaultExt));
    else
      FFiles.Add(FFileName);
    return true;
  });
}

// ---- Font, colour, print --------------------------------------------------------------------

bool TFontDialog::Execute() {
  // The dialog edits a copy, so cancelling leaves FFont exactly as it was.
  return Run([this] {
    TFont font;
    font.Assign(FFont);
    TFontRequest r{&font, FMin, FMax};
    if (!ModalService().FontDialog(r)) return false;
    FFont.Assign(font);
    return true;
  });
}

namespace {

// Slot i maps to the letter 'A' + i, so slots 0 to 15 give the keys "ColorA" to "ColorP".
std::string CustomColorKey(std::size_t i) { return std::string("Color") + static_cast<char>('A' + i); }

}  // namespace

bool TColorDialog::Execute() {
  return Run([this] {
    TColorRequest r;
    r.Color = FColor;
    r.Options = FOptions;
    // Always sends 16 slots. A missing or unparsable entry becomes clWhite, and the stored text is
    // read as hex through the "$" prefix, to match IntToHex on the way back.
    for (std::size_t i = 0; i < 16; ++i) {
      std::string v = FCustomColors.Values(CustomColorKey(i));
      int c = 0;
      r.CustomColors.push_back(!v.empty() && TryStrToInt("$" + v, c) ? static_cast<TColor>(c) : clWhite);
    }
    if (!ModalService().ColorDialog(r)) return false;
    FColor = r.Color;
    FCustomColors.Clear();
    // Keeps only the low 24 bits, as six hex digits, and ignores any colours past 16. For example
    // 0x00FF8000 in slot 0 is stored as "ColorA=FF8000".
    for (std::size_t i = 0; i < r.CustomColors.size() && i < 16; ++i)
      FCustomColors.Add(CustomColorKey(i) + "=" + IntToHex(static_cast<int>(r.CustomColors[i] & 0xFFFFFF), 6));
    return true;
  });
}

// An output file selects the printer named kFilePrinterName; otherwise the request's PrinterName
// is used. The index changes only when a listed printer matches that name and is not already
// current, so an empty or unknown name keeps the current printer.
void UsePrintChoice(const TPrintRequest& r) {
  TPrinter& p = Printer();
  const std::string name = r.OutputFile.empty() ? r.PrinterName : kFilePrinterName;
  const std::vector<std::string> names = p.Printers();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!name.empty() && names[i] == name && static_cast<int>(i) != p.PrinterIndex()) p.SetPrinterIndex(static_cast<int>(i));
  if (!r.OutputFile.empty()) p.SetOutputFile(r.OutputFile, true);
  else if (!r.PrinterName.empty() && p.OutputFileForNextJobOnly()) p.SetOutputFile("");
}

bool TPrintDialog::Execute() {
  // Checked before any dialog is shown. For example, with poPageNums, MinPage 1, MaxPage 10,
  // FromPage 3 and ToPage 2, this throws. With MaxPage 0 no range is checked.
  if (FRequest.Options.Contains(poPageNums) && FRequest.MaxPage > 0 &&
      (FRequest.FromPage < FRequest.MinPage || FRequest.ToPage > FRequest.MaxPage || FRequest.FromPage > FRequest.ToPage))
    throw EInvalidOperation("Invalid page range");
  return Run([this] {
    TPrintRequest r = FRequest;
    // Cleared so that UsePrintChoice only acts on a printer name the dialog itself filled in, not
    // one left from an earlier run.
    r.PrinterName.clear();
    if (!ModalService().PrintDialog(r)) return false;
    // A copy count below one from the dialog is stored as one.
    if (r.Copies < 1) r.Copies = 1;
    FRequest = r;
    UsePrintChoice(r);
    return true;
  });
}

bool TPrinterSetupDialog::Execute() {
  return Run([this] {
    TPrintRequest r = FRequest;
    r.PrinterName.clear();
    if (!ModalService().PrinterSetupDialog(r)) return false;
    FRequest = r;
    UsePrintChoice(r);  // the printer chosen is the one the next job goes to
    return true;
  });
}
