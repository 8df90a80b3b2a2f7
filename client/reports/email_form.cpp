/*
 * Builds the e-mail window in code: a Message page with subject, priority and plain-text body, and
 * a Send page with server, port, sender and a checked recipient list. TEmailSender holds all the
 * data, and the form copies the edits into it before sending and on close. The list view and Items
 * are kept in step by two calls: ReadList pulls check marks into Items, and ShowList rebuilds the
 * view from Items. Settings are read on every activation and written on close.
 */
#include "client/reports/email_form.h"

#include "client/core/client_settings.h"
#include "client/reports/form_parts.h"
#include "client/reports/report_windows.h"
#include "controls/grid/qn_list_view.h"
#include "platform/rtl/ini_files.h"
#include "platform/ui/edits.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/list_view.h"
#include "platform/ui/page_control.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/std_buttons.h"
#include "platform/ui/std_painted.h"

using namespace form_parts;

TEmailForm::TEmailForm(TReportWindows& Windows) : TForm(nullptr), FWindows(Windows) {
  SetName("EmailForm");
  SetCaption("Email");
  SetBorderStyle(bsSingle);
  SetPosition(poScreenCenter);
  SetClientWidth(569);
  SetClientHeight(438);
  MailBook = Make<TPageControl>(this, this, "MailBook", 4, 4, 561, 430);
  auto Sheet = [this](const std::string& Name, const std::string& Caption) {
    auto* S = new TTabSheet(this);
    S->SetName(Name);
    S->SetCaption(Caption);
    S->SetPageControl(MailBook);
    return S;
  };
  TTabSheet* MessagePage = Sheet("MessagePage", "Message");
  TTabSheet* SendPage = Sheet("SendPage", "Send Email");
  MakeCaptioned<TLabel>(this, MessagePage, "SubjectLabel", "Subject", 8, 10, 60, 17);
  Subject = Make<TEdit>(this, MessagePage, "Subject", 70, 6, 300, 21);
  MakeCaptioned<TLabel>(this, MessagePage, "PriorityLabel", "Priority", 390, 10, 60, 17);
  pMail = Make<TComboBox>(this, MessagePage, "pMail", 450, 6, 90, 21);
  // Send maps these texts, and anything but High or Low goes out at normal priority.
  for (const char* P : {"Normal", "High", "Low"}) pMail->Items().Add(P);
  pMail->SetItemIndex(0);
  MakeCaptioned<TLabel>(this, MessagePage, "MessageLabel", "Message ", 8, 36, 80, 17);
  MessageBody = Make<TRichEdit>(this, MessagePage, "MessageBody", 8, 56, 536, 330);
  // Plain text, so the lines sent carry no formatting.
  MessageBody->SetPlainText(true);

  MakeCaptioned<TLabel>(this, SendPage, "ServerLabel", "Mail Server", 8, 10, 90, 17);
  MailServer = Make<TEdit>(this, SendPage, "MailServer", 100, 6, 170, 21);
  MakeCaptioned<TLabel>(this, SendPage, "PortLabel", "Mail Port", 290, 10, 70, 17);
  MailPort = Make<TEdit>(this, SendPage, "MailPort", 370, 6, 60, 21);
  MakeCaptioned<TLabel>(this, SendPage, "SenderEmailLabel", "Sender (Email)", 8, 38, 90, 17);
  SenderEmail = Make<TEdit>(this, SendPage, "SenderEmail", 100, 34, 170, 21);
  MakeCaptioned<TLabel>(this, SendPage, "SenderNameLabel", "Sender (Name)", 290, 38, 90, 17);
  SenderName = Make<TEdit>(this, SendPage, "SenderName", 380, 34, 160, 21);
  MakeCaptioned<TLabel>(this, SendPage, "RecipientsLabel", "Recipients", 8, 66, 90, 17);
  RList = Make<TQnListView>(this, SendPage, "RList", 8, 86, 536, 260);
  RList->SetViewStyle(vsReport);
  // The check boxes stand for TEmailRecipient::Checked and are read back only by ReadList.
  RList->SetCheckboxes(true);
  const std::pair<const char*, int> Columns[] = {{"Record ID", 100}, {"Name", 150}, {"Email", 125}, {"Status", 125}};
  for (const auto& [Caption, Width] : Columns) {
    TListColumn* C = RList->Columns().Add();
    C->SetCaption(Caption);
    C->SetWidth(Width);
  }
  BitBtn1 = MakeCaptioned<TButton>(this, SendPage, "BitBtn1", "Send", 8, 356, 80, 27);
  SelectAllBtn = MakeCaptioned<TButton>(this, SendPage, "SelectAllBtn", "Select All", 100, 356, 90, 27);
  SearchListBtn = MakeCaptioned<TButton>(this, SendPage, "SearchListBtn", "Search List", 200, 356, 90, 27);
  CloseEmail = MakeCaptioned<TButton>(this, SendPage, "CloseEmail", "Close", 460, 356, 80, 27);
  CloseEmail->SetHint("Close the Report Window");
  BitBtn1->OnClick = [this](TObject*) { BitBtn1Click(); };
  // Check marks set by hand are read first so the logic works from the current view, then the view
  // is rebuilt.
  SelectAllBtn->OnClick = [this](TObject*) {
    ReadList();
    FLogic.SelectAll();
    ShowList();
  };
  SearchListBtn->OnClick = [this](TObject*) {
    ReadList();
    FLogic.SelectSearchList(FWindows.List);
    ShowList();
  };
  CloseEmail->OnClick = [this](TObject*) { Close(); };
  OnActivate = [this](TObject*) { FormActivate(); };
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
  // Send reports through OnStatus so the status column shows each outcome.
  FLogic.OnStatus = [this] { ShowList(); };
}

void TEmailForm::WndProc(TMessage& Message) {
  // The base handling runs before the Escape check.
  TForm::WndProc(Message);
  form_parts::CloseOnEscape(*this, Message);
}

TEmailForm::~TEmailForm() = default;

void TEmailForm::SetRecipients(const std::vector<TEmailRecipient>& Items) {
  // Any statuses and check marks the caller passed are replaced.
  FLogic.Items = Items;
  for (auto& I : FLogic.Items) {
    I.Checked = true;
    I.Status = TEmailSender::NotSent;
  }
  ShowList();
}

void TEmailForm::ShowList() {
  // The whole view is rebuilt, so its order always follows Items.
  RList->Items().Clear();
  for (const auto& I : FLogic.Items) {
    TListItem* Item = RList->Items().Add();
    Item->SetCaption(I.Code);
    Item->SubItems().Add(I.Name);
    Item->SubItems().Add(I.Address);
    Item->SubItems().Add(I.Status);
    Item->SetChecked(I.Checked);
  }
}

void TEmailForm::ReadList() {
  // Rows and Items are matched by index, and the shorter of the two bounds the loop.
  for (int i = 0; i < RList->Items().Count() && i < static_cast<int>(FLogic.Items.size()); ++i)
    FLogic.Items[static_cast<std::size_t>(i)].Checked = RList->Items().Item(i)->Checked();
}

void TEmailForm::FormActivate() {
  // Runs on every activation: the connection fields are reloaded from the stored settings, and the
  // window returns to the Message page.
  if (auto Key = OpenSettingsKey()) FLogic.ReadSettings(*Key);
  MailServer->SetText(FLogic.MailServer);
  MailPort->SetText(FLogic.MailPort);
  SenderEmail->SetText(FLogic.SenderEmail);
  SenderName->SetText(FLogic.SenderName);
  MailBook->SetActivePageIndex(0);
}

void TEmailForm::BitBtn1Click() {
  ReadList();
  FLogic.MailServer = MailServer->Text();
  FLogic.MailPort = MailPort->Text();
  FLogic.SenderEmail = SenderEmail->Text();
  FLogic.SenderName = SenderName->Text();
  FLogic.Subject = Subject->Text();
  FLogic.Priority = pMail->Text();
  FLogic.Body.clear();
  // The body goes line by line, in the order of the edit's lines.
  for (int i = 0; i < MessageBody->Lines().Count(); ++i) FLogic.Body.push_back(MessageBody->Lines()[i]);
  FLogic.Send();
}

// The connection fields are saved whether or not anything was sent.
void TEmailForm::FormClose() {
  FLogic.MailServer = MailServer->Text();
  FLogic.MailPort = MailPort->Text();
  FLogic.SenderEmail = SenderEmail->Text();
  FLogic.SenderName = SenderName->Text();
  if (auto Key = OpenSettingsKey()) FLogic.WriteSettings(*Key);
}
