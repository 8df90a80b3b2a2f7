/*
 * Connects the record window's field editors, labels, description buttons, pictures, attachment,
 * grid buttons and tool windows to the record logic. The constructor points the line commands'
 * callbacks back at this object, and Wire then chains new handlers onto the controls. Most wrapped
 * handlers run the handler already set before their own work. Field clicks are dispatched on the
 * field's kind in the current configuration. Per-field state lives here: the barcode type-ahead,
 * the field a URL menu acts on, the saved colours of flagged amounts and the open row editor. Each
 * modal window runs between the logic's BeginModal and EndModal.
 */
#include "client/view_fields.h"

#include <algorithm>
#include <utility>

#include "client/bulk_forms.h"
#include "client/cd_form.h"
#include "client/core/data_import.h"
#include "client/core/relationship.h"
#include "client/core/replace_logic.h"
#include "client/relationship_form.h"
#include "client/reports/main_commands.h"
#include "client/view_reports.h"
#include "client/row_editor.h"
#include "client/small_dialogs.h"
#include "client/view.h"
#include "client/view_layout.h"
#include "controls/calendar_popup.h"
#include "controls/grid/qn_grid.h"
#include "controls/grid/qn_list_view.h"
#include "net/http_client.h"
#include "platform/gfx/bitmap.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/modal_service.h"
#include "platform/ui/screen.h"

// Fields and Lines both bind to View.Logic, so the window's logic must exist before this object is
// built. Wire runs last, once the callbacks are in place.
TViewFields::TViewFields(TView& View) : Fields(*View.Logic), Lines(*View.Logic), V(View) {
  GetDate = std::make_unique<TCalendarPopup>(nullptr);
  Lines.GridInput = [this](int G) { return GridInput(G); };
  Lines.OpenRowEditor = [this](int G, int Row) { return OpenRowEditor(G, Row); };
  Lines.SelectRow = [this](int G, int Row) {
    TQnStringGrid* Grid = G == 3 ? V.DirGrid : V.Grid4;
    // Row 0 is the header row, so only data rows are selected. A row outside the grid leaves the
    // selection as it was.
    if (Row > 0 && Row < Grid->RowCount()) Grid->SetRow(Row);
  };
  Lines.ReadOnly = [this] { return V.ReadonlyBox->Checked(); };
  Wire();
}

TViewFields::~TViewFields() = default;

void TViewFields::Wire() {
  // Replaces the control's OnClick outright; unlike the wrapped handlers below, it drops any
  // earlier handler.
  auto click = [](TControl* C, std::function<void()> F) { C->OnClick = [F](TObject*) { F(); }; };
  // A field's click is its left button released over it: a native edit reports no click of its
  // own, but every backend reports the release.
  auto fieldClick = [this](TEdit* E) {
    E->OnMouseUp = [this, E](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
      // Counts only a release inside the edit: with a width of 100, a release at X = 100 after
      // dragging off the field is not a click.
      if (Button == mbLeft && X >= 0 && Y >= 0 && X < E->Width() && Y < E->Height()) Detail8Click(E);
    };
    E->OnEnter = [this, E](TObject*) { Detail0Enter(E); };
    TKeyPressEvent Pressed = E->OnKeyPress;
    E->OnKeyPress = [this, E, Pressed](TObject* Sender, char32_t& Key) {
      // While a barcode editor is opening for this field, printable keys (32 and up, except DEL)
      // are collected and swallowed, so they reach the editor rather than the field. Control keys
      // still pass through.
      if (E == FOpening && Key >= 32 && Key != 127) {
        FTypedAhead += Key;
        Key = 0;
        return;
      }
      if (Pressed) Pressed(Sender, Key);
    };
    TNotifyEvent Changed = E->OnChange;
    E->OnChange = [this, E, Changed](TObject* Sender) {
      if (Changed) Changed(Sender);
      MarkAmount(E);
    };
  };
  for (TEdit* E : V.Detail) fieldClick(E);
  for (TEdit* E : V.Other) fieldClick(E);
  // Label tags: descriptions 0-9, detail labels 10-19 (sn[i] gives 10 + i), other labels 20-25.
  // The customize methods subtract the base again.
  for (int i = 0; i < 10; ++i) {
    click(V.Desc[i], [this, i] { CustomizeLabels(i); });
    click(V.sn[i], [this, i] { CustomizeDetailLabel(10 + i); });
  }
  for (int i = 0; i < 6; ++i) click(V.OtherC[i], [this, i] { CustomizeLabels(20 + i); });
  // A relational description pops its own menu.
  RelationMenu = new TPopupMenu(&V);
  RelationMenu->SetName("RelationMenu");
  view_layout::AddItem(&V, RelationMenu->Items(), "Diagram1", "Diagram");
  for (int i = 0; i < 10; ++i) {
    // Keeps the button's earlier handler, which drops the description's own menu for every kind
    // but "Relational".
    TNotifyEvent Menu = V.DescBtn[i]->OnClick;
    V.DescBtn[i]->OnClick = [this, i, Menu](TObject* Sender) {
      if (V.Logic->Buffers.Configuration.DescriptionKinds[i] != "Relational") {
        if (Menu) Menu(Sender);
        return;
      }
      // Item 0 is bound again on each pop-up, so it carries the index of the description that was
      // clicked.
      RelationMenu->Items()->Items(0)->OnClick = [this, i](TObject*) { Diagram1Click(i); };
      // A read-only record's relation is shown (the diagram), never chosen or cleared.
      for (const char* Name : {"SelectRelated1", "ClearField1"})
        if (auto* Item = dynamic_cast<TMenuItem*>(V.Find(Name))) Item->SetEnabled(!V.ReadonlyBox->Checked());
      const TPoint P = V.DescBtn[i]->ClientToScreen({0, V.DescBtn[i]->Height()});
      RelationMenu->Popup(P.X, P.Y);
    };
  }
  // The casts assume each named component is a menu item; nothing is bound when the name is not
  // found.
  if (TComponent* C = V.Find("SetURL1")) static_cast<TMenuItem*>(C)->OnClick = [this](TObject*) { SetURL1Click(); };
  if (TComponent* C = V.Find("JumptoURL1"))
    static_cast<TMenuItem*>(C)->OnClick = [this](TObject*) { JumptoURL1Click(); };
  // The item editor opens on a double click only while the record is editable.
  V.ItemList->OnDblClick = [this](TObject*) {
    if (!V.ReadonlyBox->Checked()) V.EditSkillBtnClick();
  };
  // The date menu's item 0 selects a date and item 1 clears it; nothing is bound when it has fewer
  // items.
  if (V.DateMenu->Items()->Count() >= 2) {
    V.DateMenu->Items()->Items(0)->OnClick = [this](TObject*) { SelectDate1Click(); };
    V.DateMenu->Items()->Items(1)->OnClick = [this](TObject*) { ClearDate1Click(); };
  }
  // Pictures.
  TNotifyEvent TabChange = V.ImageBook->OnChange;
  V.ImageBook->OnChange = [this, TabChange](TObject* Sender) {
    if (TabChange) TabChange(Sender);
    DisplayPicture();
  };
  TNotifyEvent TitleChange = V.ImageTitle->OnChange;
  V.ImageTitle->OnChange = [this, TitleChange](TObject* Sender) {
    if (TitleChange) TitleChange(Sender);
    const int Tab = V.ImageBook->TabIndex();
    // The title goes into the current record's picture slot of the shown tab. A tab index outside
    // 0-5, such as -1, is ignored.
    if (Tab >= 0 && Tab < 6) V.Logic->Buffers.Current.Images[Tab].Title = V.ImageTitle->Text();
  };
  click(V.AutoSizeImage, [this] { DisplayPicture(); });
  click(V.SelectPicture, [this] { SelectPictureClick(); });
  click(V.ClearPicture, [this] { ClearPictureClick(); });
  click(V.SelectResumeBtn, [this] { SelectResumeBtnClick(); });
  click(V.ViewResumeBtn, [this] { ViewResumeBtnClick(); });
  click(V.ClearResumeBtn, [this] {
    if (V.ReadonlyBox->Checked()) return;
    // The attachment's name is the first line of Memo2; an empty memo passes an empty name.
    V.Logic->ClearResumeBtnClick(V.Memo2->Lines().Count() > 0 ? V.Memo2->Lines()[0] : std::string(),
                                 V.Notes2Title->Caption());
  });
  // Grids 3 and 4.
  for (int G : {3, 4}) {
    TGridPage& P = G == 3 ? V.Grid3Page : V.Grid4Page;
    TQnStringGrid* Grid = P.Grid;
    click(P.InsertBtn, [this, G] { Lines.InsertClick(G); });
    // Each button reads the grid's current row when it is clicked, not when it is wired.
    click(P.EditBtn, [this, G, Grid] { Lines.EditClick(G, Grid->Row()); });
    click(P.RemoveBtn, [this, G, Grid] { Lines.RemoveClick(G, Grid->Row()); });
    click(P.MoveUpBtn, [this, G, Grid] { Lines.MoveClick(G, Grid->Row(), true); });
    click(P.MoveDownBtn, [this, G, Grid] { Lines.MoveClick(G, Grid->Row(), false); });
  }
  // The windows.
  V.SearchandReplace1->OnClick = [this](TObject*) { SearchandReplace1Click(); };
  V.ImportData1->OnClick = [this](TObject*) { ImportData1Click(); };
  click(V.ImportBTN, [this] { ImportBTNClick(); });
  click(V.CDTBtn, [this] { CDTBtnClick(); });
}

// ---- Fields -------------------------------------------------------------------------------------------

int TViewFields::TagOf(TEdit* Field) const {
  // Detail edits map to 0-9 and other edits to 21-26 (Other[2] gives 23), the same numbering
  // FindField uses. Any other edit gives -1.
  for (int i = 0; i < 10; ++i)
    if (V.Detail[i] == Field) return i;
  for (int i = 0; i < 6; ++i)
    if (V.Other[i] == Field) return 21 + i;
  return -1;
}

std::string TViewFields::KindOf(TEdit* Field) const {
  // The kind is looked up by the control's name; a null field looks up an empty name.
  return GetFieldType(V.Logic->Buffers.Configuration, Field ? Field->Name() : std::string());
}

void TViewFields::MarkAmount(TEdit* Field) {
  // A money field whose text AmountRefusal rejects turns red. Its first colour is saved in the
  // map, so repeated bad edits never save red as the original. The colour is restored once the
  // text is accepted.
  const bool Unread = IsMoneyKind(KindOf(Field)) && !AmountRefusal(Field->Text(), "").empty();
  const auto Marked = FUnmarkedColours.find(Field);
  if (Unread && Marked == FUnmarkedColours.end()) {
    FUnmarkedColours[Field] = Field->Font().Color();
    Field->Font().SetColor(clRed);
  } else if (!Unread && Marked != FUnmarkedColours.end()) {
    Field->Font().SetColor(Marked->second);
    FUnmarkedColours.erase(Marked);
  }
}

void TViewFields::Detail0Enter(TEdit* Field) {
  // A record counter field becomes read-only as soon as it is entered.
  if (IsRecordCounter(KindOf(Field))) Field->SetReadOnly(true);
}

void TViewFields::Detail8Click(TEdit* Field) {
  if (V.ReadonlyBox->Checked()) return;
  const std::string Kind = KindOf(Field);
  const TPoint At = view_layout::MousePoint();
  switch (FieldClickOf(Kind)) {
    case TFieldClick::Date: {
      V.DateMenu->SetPopupComponent(Field);
      // The "ReminderReport" item shows only for kinds containing "Reminder". Detail tags index
      // DetailNames, and other tags 21-26 index OtherNames at Tag - 21: Other[1] has tag 22 and
      // uses OtherNames[1].
      if (TComponent* R = V.Find("ReminderReport")) {
        auto* Item = static_cast<TMenuItem*>(R);
        const bool Reminder = Kind.find("Reminder") != std::string::npos;
        Item->SetVisible(Reminder);
        if (Reminder) {
          const int Tag = TagOf(Field);
          const auto& C = V.Logic->Buffers.Configuration;
          Item->SetCaption("Find " + (Tag < 10 ? C.DetailNames[Tag] : C.OtherNames[Tag - 21]));
          Item->SetTag(Tag);
        }
      }
      V.DateMenu->Popup(At.X, At.Y);
      break;
    }
    case TFieldClick::URL:
      // Remembers the field, because "SetURL1" and "JumptoURL1" act on whichever field opened the
      // menu last.
      FURLField = Field;
      V.FieldMenu->Popup(At.X, At.Y);
      break;
    case TFieldClick::Barcode: EditBarcodeField(Field); break;
    case TFieldClick::Quantity: {
      TEditQuantityForm Q(&V);
      Q.FieldName = V.QuantityWord;
      V.Logic->BeginModal();
      Q.ShowModal();
      V.Logic->EndModal();
      // A cancelled form or an amount of 0 leaves the field unchanged.
      if (Q.Accepted && Q.Amount != 0) Fields.AddQuantity(TagOf(Field), Q.Amount);
      break;
    }
    case TFieldClick::RecordCounter: Field->SetReadOnly(true); break;
    default: break;
  }
}

void TViewFields::EditBarcodeField(TEdit* Field) {
  // The guard's destructor clears the opening field and the typed keys on every exit from this
  // method, exceptions included.
  FOpening = Field;
  FTypedAhead.clear();
  struct TOpened {
    TViewFields& F;
    ~TOpened() {
      F.FOpening = nullptr;
      F.FTypedAhead.clear();
    }
  } Opened{*this};
  Fields.EditBarcode(
      Field->Text(), [Field](const std::string& Value) { Field->SetText(Value); },
      [this](const std::string& Value, TConfiguration& Config) {
        // The database's barcode settings travel as the configuration's two strings and flag:
        // the type, the checksum method and the checksum.
        TMainCommands C(ReportWindowsOf(V));
        // The barcode settings are copied from the configuration into the command. They are
        // written back only when the editor reports a change.
        C.BarcodeSettings.Checksum = Config.ConfigFlag;
        C.BarcodeSettings.Type = Config.ConfigString1;
        C.BarcodeSettings.Method = Config.ConfigString2;
        TBarcodeEdit E;
        // Opening ends here, so the key filter stops swallowing keys. std::exchange hands the
        // collected keys to the editor and leaves the buffer empty.
        FOpening = nullptr;
        E.Value = C.EditBarcode(Value, E.SettingsChanged, std::exchange(FTypedAhead, {}));
        if (E.SettingsChanged) {
          Config.ConfigFlag = C.BarcodeSettings.Checksum;
          Config.ConfigString1 = C.BarcodeSettings.Type;
          Config.ConfigString2 = C.BarcodeSettings.Method;
        }
        return E;
      });
}

void TViewFields::SetURL1Click() {
  if (!FURLField) return;
  std::string Url = FURLField->Text();
  V.Logic->BeginModal();
  const bool Given = InputQuery("Enter URL", "Enter URL", Url);
  V.Logic->EndModal();
  if (Given) FURLField->SetText(Url);
}

void TViewFields::JumptoURL1Click() {
  if (FURLField) Fields.JumpToURL(FURLField->Text());
}

void TViewFields::SetReadOnlyState(bool ReadOnly) {
  // Grid lines change only through the line commands, which the server stores: a cell typed in
  // place would show an edit that no save keeps.
  V.DirGrid->SetOptions(V.DirGrid->Options() - goEditing);
  V.Grid4->SetOptions(V.Grid4->Options() - goEditing);
  // Nothing else a read-only record shows takes a change: its boxes, pictures, attached file,
  // items, the rich text's formatting and what a paste would put into it (a copy out of it stays).
  for (TControl* C : std::initializer_list<TControl*>{
           V.CheckBox1, V.CheckBox2, V.CheckBox3, V.SelectPicture, V.ClearPicture, V.SelectResumeBtn,
           V.ClearResumeBtn, V.EditSkillBtn, V.RTF1Font, V.FontRTF1Size, V.RTFColor1, V.BoldBtn, V.ItalicBtn,
           V.UnderlineBtn, V.StrikeOutBtn, V.LeftBtn, V.CenterBtn, V.RightBtn, V.BulletBtn,
           V.PasteFromClipboardBtn})
    if (C) C->SetEnabled(!ReadOnly);
  // Description values come only from their menus; the attachment's name only from its upload.
  for (TEdit* E : V.DescEdit) E->SetReadOnly(true);
  V.Memo2->SetReadOnly(true);
}

// The date menu writes into the box it was opened on: a date field of the record or a box of
// another window (the data summary's range).
TCustomEdit* TViewFields::DateTarget() const { return dynamic_cast<TCustomEdit*>(V.DateMenu->PopupComponent()); }

void TViewFields::SelectDate1Click() {
  TCustomEdit* Target = DateTarget();
  if (!Target) return;
  const TPoint At = view_layout::MousePoint();
  // The calendar opens on today, placed 10 pixels right of and below the cursor.
  GetDate->SetDate(Date());
  GetDate->SetCalLeft(At.X + 10);
  GetDate->SetCalTop(At.Y + 10);
  V.Logic->BeginModal();
  const bool Chosen = GetDate->Execute();
  V.Logic->EndModal();
  if (!Chosen) return;
  std::string Format = V.Logic->Buffers.Configuration.DateFormat;
  // A database with no date format writes dates as mm/dd/yyyy.
  if (Format.empty()) Format = "mm/dd/yyyy";
  Target->SetText(FormatDateTime(Format, EncodeDate(GetDate->Year(), GetDate->Month(), GetDate->Day())));
}

void TViewFields::ClearDate1Click() {
  if (TCustomEdit* Target = DateTarget()) Target->SetText("");
}

void TViewFields::CustomizeLabels(int Tag) {
  // Tags below 10 are description labels; tags 20-25 are other labels at index Tag - 20. The
  // caption is refreshed from the configuration only when the logic reports success.
  TLabel* L = Tag < 10 ? V.Desc[Tag] : V.OtherC[Tag - 20];
  if (Fields.CustomizeLabels(Tag, L->Caption())) {
    const auto& C = V.Logic->Buffers.Configuration;
    L->SetCaption(Tag < 10 ? C.DescriptionNames[Tag] : C.OtherNames[Tag - 20]);
  }
}

void TViewFields::CustomizeDetailLabel(int Tag) {
  const int i = Tag - 10;
  // The server's configuration must load first; if it fails, the method returns before any form
  // shows.
  if (!V.Logic->LoadServerConfiguration()) return;
  TEditFieldForm F(&V);
  F.FieldName = V.sn[i]->Caption();
  F.FieldType = V.Logic->Buffers.Configuration.DetailKinds[i];
  V.Logic->BeginModal();
  F.ShowModal();
  V.Logic->EndModal();
  if (!F.Accepted) return;
  // The label keeps its old caption unless the logic accepts the change.
  if (Fields.CustomizeDetailLabel(Tag, F.FieldName, F.FieldType)) V.sn[i]->SetCaption(F.FieldName);
}

// ---- Pictures and attachment -----------------------------------------------------------------------------

void TViewFields::RecordShown() { DisplayPicture(); }

void TViewFields::DisplayPicture() {
  // The tab is clamped to 0-5 and then shifted to slots 1-6: tab -1 gives slot 1 and tab 7 gives
  // slot 6.
  const int Slot = std::clamp(V.ImageBook->TabIndex(), 0, 5) + 1;
  Fields.ImageWord = V.ImageWord;
  // A fitted picture fills the room inside the panel's bevel (the scroll box's).
  TPictureShow S = Fields.DisplayPicture(Slot, V.AutoSizeImage->Checked(), V.ImageScroll->ClientWidth(),
                                         V.ImageScroll->ClientHeight());
  // With no picture to show, the image is hidden and the status text takes its place.
  if (S.State != TPictureShow::Shown) {
    V.RecordImage->SetVisible(false);
    V.PicStat->SetCaption(S.StatusText);
    V.PicStat->SetVisible(true);
    return;
  }
  V.PicStat->SetVisible(false);
  // A picture larger than the panel (Fit off) shows from its top left, with scroll bars.
  V.ImageScroll->HorzScrollBar().SetPosition(0);
  V.ImageScroll->VertScrollBar().SetPosition(0);
  V.RecordImage->SetBounds(0, 0, S.Bitmap->Width(), S.Bitmap->Height());
  V.RecordImage->Picture().Bitmap().Assign(std::move(*S.Bitmap));
  V.RecordImage->SetVisible(true);
}

void TViewFields::SelectPictureClick() {
  V.Logic->BeginModal();
  const bool Chosen = V.GetPicture->Execute();
  V.Logic->EndModal();
  // A cancelled dialog does nothing.
  if (!Chosen) return;
  // The picture is shown again only when the logic takes the file.
  if (Fields.SelectPicture(std::clamp(V.ImageBook->TabIndex(), 0, 5) + 1, V.GetPicture->FileName())) DisplayPicture();
}

void TViewFields::ClearPictureClick() {
  // Hides the image and empties the dialog's file name before clearing the slot; DisplayPicture
  // then shows the empty slot's status text.
  V.RecordImage->SetVisible(false);
  V.GetPicture->SetFileName("");
  Fields.ClearPicture(std::clamp(V.ImageBook->TabIndex(), 0, 5) + 1);
  DisplayPicture();
}

void TViewFields::SelectResumeBtnClick() {
  V.Logic->BeginModal();
  const bool Chosen = V.SelectResume->Execute();
  V.Logic->EndModal();
  if (Chosen) Fields.SelectResume(V.SelectResume->FileName(), V.Notes2Title->Caption());
}

void TViewFields::ViewResumeBtnClick() {
  const bool Has = V.Memo2->Lines().Count() > 0;
  Fields.ViewResume(Has ? V.Memo2->Lines()[0] : std::string(), Has, V.Notes2Title->Caption());
}

// ---- Grids 3 and 4 --------------------------------------------------------------------------------------

TLineCommandInput TViewFields::GridInput(int GridNumber) {
  // Snapshots every cell row by row, header row 0 included, together with a copy of the grid's
  // column definitions. FieldNumber asks the logic only when it is called.
  TQnStringGrid* Grid = GridNumber == 3 ? V.DirGrid : V.Grid4;
  TLineCommandInput In;
  In.RecordCode = V.Logic->Number();
  In.GridNumber = GridNumber;
  for (int r = 0; r < Grid->RowCount(); ++r) {
    In.Grid.emplace_back();
    for (int c = 0; c < Grid->ColCount(); ++c) In.Grid.back().push_back(Grid->Cells(c, r));
  }
  In.Defs = GridNumber == 3 ? V.Grid3Columns : V.Grid4Columns;
  In.FieldNumber = [this](const std::string& Caption) { return V.Logic->ReturnFieldString(Caption); };
  return In;
}

bool TViewFields::OpenRowEditor(int GridNumber, int Row) {
  // The editor gets a fresh snapshot of the grid. RowEditor points at this stack form only while
  // it is modal, and the method returns whether the editor sent a change.
  TEditDirListingForm Editor(&V, Lines, GridInput(GridNumber), Row, V.Logic->Buffers.Configuration.DateFormat);
  RowEditor = &Editor;
  Editor.ShowModal();
  RowEditor = nullptr;
  return Editor.Sent;
}

// ---- Windows --------------------------------------------------------------------------------------------

void TViewFields::SearchandReplace1Click() {
  // The shared replace logic gets the form's choice back through this callback.
  SearchandReplace(*V.Logic, [this] {
    TReplaceForm F(&V, V.Logic->Buffers.Configuration);
    F.ShowModal();
    return F.Choice;
  });
}

void TViewFields::ImportData1Click() {
  // The import form may change the timeout of the window's shared HTTP client. The scratch folder
  // is made before the form shows.
  TImportForm F(&V, *V.Session, V.Logic->Buffers.Configuration, V.RecordTitle->Caption(), V.Session->ScratchFolder);
  F.SetTimeOut = [this](int S) { V.Web->SetTimeOut(S); };
  V.Session->ForceScratchFolder();
  V.Logic->BeginModal();
  F.ShowModal();
  V.Logic->EndModal();
}

void TViewFields::ImportBTNClick() {
  std::string Url;
  V.Logic->BeginModal();
  const bool Given = InputQuery("Import URL", "Library of Congress URL", Url);
  V.Logic->EndModal();
  // A cancelled dialog or an empty URL does nothing.
  if (!Given || Url.empty()) return;
  std::string Reply;
  try {
    // Uses its own HTTP client with a 60-second timeout. A status outside 200-299 or any
    // std::exception leaves the record's fields untouched.
    TNetHTTPClient Import(nullptr);
    Import.SetTimeOut(60);
    Import.SetURL(Url);
    const int Status = Import.Get();
    if (Status < 200 || Status > 299) return;
    Reply = Import.Body().DataString();
  } catch (const std::exception&) {
    return;
  }
  const TBookFields B = ParseBookPage(BookPageText(Reply));
  // Only the record name and the first six details are filled from the parsed page.
  V.RecordName->SetText(B.RecordName);
  for (int i = 0; i < 6; ++i) V.Detail[i]->SetText(B.Details[i]);
}

// The description index is not used: the diagram is of the shown record.
void TViewFields::Diagram1Click(int) {
  RelationshipDiagram(*V.Logic, [this](const TRelateData& Data) {
    TRelationshipForm F(&V, Data, V.RecordName->Text(), V.number->Text());
    F.ShowModal();
    return F.ReturnCode;
  });
}

void TViewFields::CDTBtnClick() { TCDForm::Display(&V); }
