/*
 * Helpers that the search and report windows share. Field captions are built from a configuration
 * with fixed defaults, and field kinds are sorted by the words they contain (date, money, numeric,
 * barcode, menu). Grids move to and from text streams, go to print and export to files, and
 * columns are widened to fit their texts. HTML export wraps the table in a page that names UTF-8
 * and restores the grid's own tags afterwards.
 */
#include "client/reports/report_common.h"

#include "controls/grid/print_settings_dialog.h"
#include "controls/grid/qn_grid.h"
#include "platform/rtl/path_text.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

TFieldCaptions CaptionsFromConfiguration(const TConfiguration& Config) {
  TFieldCaptions C;
  C.DescriptionNames = Config.DescriptionNames;
  C.DetailNames = Config.DetailNames;
  C.DetailKinds = Config.DetailKinds;
  C.OtherNames = Config.OtherNames;
  C.OtherKinds = Config.OtherKinds;
  C.ItemNames = Config.ItemNames;
  C.Trees = Config.DescriptionTrees;
  // An empty status word falls back to "Status".
  C.StatusCaption = Config.StatusWord.empty() ? "Status" : Config.StatusWord;
  C.RecordTitle = "Name";
  C.NotesTitles = {"Notes 1", "Notes 2", "Notes 3"};
  C.CheckBoxCaptions = {"Working", "Available", "Not Available"};
  C.ItemColumns = {"Item", "Value", "Notes"};
  C.PageCaptions = {"Record", "Items", "Grid 3", "Grid 4", "Notes", "Text", "Pictures", ""};
  // Grids 3 and 4 both get an "ID" column, then "Column n" for n up to the configured count capped
  // at 10, all of kind "Text": a count of 12 gives ID and Column 1 to 10, and zero gives ID alone.
  for (int g = 0; g < 2; ++g) {
    auto& Headers = g == 0 ? C.Grid3Headers : C.Grid4Headers;
    auto& Kinds = g == 0 ? C.Grid3Kinds : C.Grid4Kinds;
    const int Count = g == 0 ? Config.Grid3Columns : Config.Grid4Columns;
    Headers.assign(1, "ID");
    Kinds.assign(1, "Text");
    for (int c = 1; c <= std::min(Count, 10); ++c) {
      Headers.push_back("Column " + std::to_string(c));
      Kinds.push_back("Text");
    }
  }
  return C;
}

std::string GridColumnKind(const std::string& InputKind) {
  const std::string K = LowerCase(InputKind);
  // A kind holding "menu=" is always "Text", even when it names a date; "date" is tested before
  // money, and money or numeric kinds come back in their original casing.
  if (K.find("menu=") == std::string::npos) {
    if (K.find("date") != std::string::npos) return "Date";
    if (K.find("money") != std::string::npos || K.find("numeric") != std::string::npos) return InputKind;
  }
  return "Text";
}

namespace {
// Whether a field named Caption among Names has a kind that contains Word.
template <class TNames, class TKinds>
bool NamedOfKind(const TNames& Names, const TKinds& Kinds, const std::string& Caption, const char* Word) {
  // Names and kinds are paired up to the shorter list; a name must match exactly, the kind only
  // contain Word in any case; empty names never match.
  for (std::size_t i = 0; i < Names.size() && i < Kinds.size(); ++i)
    if (!Names[i].empty() && Names[i] == Caption && LowerCase(Kinds[i]).find(Word) != std::string::npos) return true;
  return false;
}
}  // namespace

bool IsBarcodeColumn(const TFieldCaptions& C, const std::string& Caption) {
  // Barcodes are looked for only among detail and other fields; IsMoneyColumn also searches the
  // grid 3 and grid 4 headers.
  return !Caption.empty() &&
         (NamedOfKind(C.DetailNames, C.DetailKinds, Caption, "barcode") || NamedOfKind(C.OtherNames, C.OtherKinds, Caption, "barcode"));
}

bool IsMoneyColumn(const TFieldCaptions& C, const std::string& Caption) {
  if (Caption.empty()) return false;
  return NamedOfKind(C.DetailNames, C.DetailKinds, Caption, "money") ||
         NamedOfKind(C.OtherNames, C.OtherKinds, Caption, "money") ||
         NamedOfKind(C.Grid3Headers, C.Grid3Kinds, Caption, "money") ||
         NamedOfKind(C.Grid4Headers, C.Grid4Kinds, Caption, "money");
}

std::string GridStreamText(TQnStringGrid& Grid) {
  TStringStream S;
  Grid.SaveToStream(S);
  return S.DataString();
}

void LoadGridStream(TQnStringGrid& Grid, const std::string& Text) {
  TStringStream S(Text);
  Grid.LoadFromStream(S);
}

void PrintGridDirectly(TQnStringGrid& Grid) { Grid.Print(); }

bool RunPrintSettings(TQnStringGrid& Grid) {
  TQnGridPrintSettingsDialog Dialog(nullptr);
  Dialog.SetGrid(&Grid);
  return Dialog.Execute();
}

void ClearCells(TStringGrid& Grid) {
  // Row 0 and the objects of every cell are cleared too.
  for (int r = 0; r < Grid.RowCount(); ++r)
    for (int c = 0; c < Grid.ColCount(); ++c) {
      if (!Grid.Cells(c, r).empty()) Grid.SetCells(c, r, "");
      Grid.SetObjects(c, r, nullptr);
    }
}

TStringGrid& AsStringGrid(TQnStringGrid& Grid) { return Grid; }

std::string ExportFileName(const std::string& FileName, int Kind) {
  const std::string Ext = ExtractFileExt(FileName);
  // Kind 0 is ".xlsx", 1 ".csv", anything else ".htm": "report" with kind 2 gives "report.htm",
  // "report.xls" with kind 0 gives "report.xlsx", "report.txt" with kind 1 stays as it is.
  const char* Own = Kind == 0 ? ".xlsx" : Kind == 1 ? ".csv" : ".htm";
  if (Ext.empty()) return FileName + Own;
  if (Kind == 0 && SameText(Ext, ".xls")) return FileName.substr(0, FileName.size() - Ext.size()) + Own;
  return FileName;
}

void FitColumnsToText(TStringGrid& Grid, bool OnlyGrow) {
  // Only a report grid can size its columns; any other string grid is left as it is.
  auto* Report = dynamic_cast<TQnStringGrid*>(&Grid);
  if (!Report) return;
  // A grid that cannot measure (not on any window on the desktop backend) keeps its widths.
  try {
    for (int c = 0; c < Report->ColCount(); ++c) Report->AutoSizeColumn(c, OnlyGrow);
  } catch (const std::exception&) {
  }
}

void ExportGrid(TQnStringGrid& Grid, int Kind, const std::string& FileName) {
  switch (Kind) {
    case 0: Grid.SaveToXLS(FileName, "Report"); break;
    case 1: Grid.SaveToCSV(FileName); break;
    default: {
      // The table goes out as a whole page that names its encoding: the cells are UTF-8, and a
      // browser left to guess reads every accented letter as two others.
      THTMLSettings& Settings = Grid.HTMLSettings();
      // The grid's own tags are saved so they can be restored after a failed or a finished save;
      // the grid keeps these settings. A prefix "<p>" becomes the page head, a line break, then
      // "<p>".
      const std::string Prefix = Settings.PrefixTag, Suffix = Settings.SuffixTag;
      Settings.PrefixTag =
          "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"></head><body>" + (Prefix.empty() ? "" : "\r\n" + Prefix);
      Settings.SuffixTag = (Suffix.empty() ? "" : Suffix + "\r\n") + "</body></html>";
      try {
        Grid.SaveToHTML(FileName);
      } catch (...) {
        Settings.PrefixTag = Prefix;
        Settings.SuffixTag = Suffix;
        throw;
      }
      Settings.PrefixTag = Prefix;
      Settings.SuffixTag = Suffix;
      break;
    }
  }
}
