/*
 * Sends one plain-text message separately to each eligible recipient over SMTP, keeping a status
 * per recipient. It also stores the connection settings in an ini section. The client and message
 * are created together and linked in the constructor, and the destructor unlinks them. Send
 * refills the message from the public fields on each call, then swaps in one recipient at a time.
 * LoadEmailList fills recipients from the server's e-mail list.
 */
#include "client/reports/email_window.h"

#include "client/core/server_requests.h"
#include "client/reports/reminder_report.h"
#include "client/reports/search_list.h"
#include "net/smtp_client.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/modal_service.h"

namespace {
// Header and envelope texts: no line breaks, at most 255 characters.
std::string HeaderText(const std::string& S) {
  // Line breaks are removed before the cut, so the 255 limit counts only the kept characters.
  std::string Out;
  for (char c : S)
    if (c != '\r' && c != '\n') Out += c;
  return Out.substr(0, 255);
}
bool HasControl(const std::string& S) {
  for (unsigned char c : S)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}
}  // namespace

TEmailSender::TEmailSender() : FClient(std::make_unique<TNetSMTPClient>()), FMessage(std::make_unique<TNetMessage>()) {
  FClient->SetMailMessage(FMessage.get());
  FMessage->SetContentType("text/plain");
}

TEmailSender::~TEmailSender() { FClient->SetMailMessage(nullptr); }

bool TEmailSender::Eligible(const TEmailRecipient& R) {
  // Needs a check mark, an @ and no control characters; other addresses are skipped and stay not
  // sent.
  return R.Checked && R.Address.find('@') != std::string::npos && !HasControl(R.Address);
}

int TEmailSender::Send() {
  for (auto& I : Items) I.Status = NotSent;
  TNetMessage& M = *FMessage;
  M.Body().Clear();
  M.Recipients().Clear();
  M.Priority = Priority == "High" ? ptHigh : Priority == "Low" ? ptLow : ptNormal;
  int Port = 0;
  // A port that is not a number falls back to 80.
  if (!TryStrToInt(MailPort, Port)) Port = 80;
  FClient->SetHost(MailServer.substr(0, 255));
  FClient->SetPort(static_cast<short>(Port));
  M.Sender().SetName(HeaderText(SenderName));
  M.Sender().SetAddress(HeaderText(SenderEmail));
  M.SetSubject(HeaderText(Subject));
  for (const auto& L : Body) M.Body().Add(L);
  int Count = 0;
  bool Failed = false;
  for (auto& I : Items) {
    if (!Eligible(I)) continue;
    // Once a send has failed with none yet sent, the rest are skipped and stay not sent; after a
    // success, failures do not stop the loop. Example: if the first fails, every other recipient
    // is left untried.
    if (Failed && Count == 0) continue;
    M.Recipients().Clear();
    auto* A = new TNetMailAddress;
    A->SetName(HeaderText(I.Name));
    A->SetAddress(I.Address.substr(0, 255));
    M.Recipients().Add(A);
    try {
      FClient->Send();
      ++Count;
      I.Status = Sent;
    } catch (const std::exception&) {
      Failed = true;
      I.Status = Error;
    }
  }
  if (OnStatus) OnStatus();
  // Four outcomes: nothing eligible, all failed, some failed, or all sent.
  if (Count == 0 && !Failed) MessageDlg(NoRecipientsText, mtError, TMsgDlgButtons{mbOK});
  else if (Count == 0) MessageDlg(FailedText, mtError, TMsgDlgButtons{mbOK});
  else if (Failed) MessageDlg(PartlyText, mtError, TMsgDlgButtons{mbOK});
  else MessageDlg(SentText, mtInformation, TMsgDlgButtons{mbOK});
  M.Recipients().Clear();
  return Count;
}

void TEmailSender::SelectAll() {
  for (auto& I : Items) I.Checked = true;
}

bool TEmailSender::SelectSearchList(const TSearchList& List) {
  // Answering No leaves the checks unchanged and returns false; Yes checks exactly the recipients
  // whose code is in the list.
  if (MessageDlg(SearchListQuestion, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes) return false;
  bool Any = false;
  for (auto& I : Items) {
    I.Checked = List.Contains(I.Code);
    Any = Any || I.Checked;
  }
  if (!Any) MessageDlg(NoSearchListText, mtInformation, TMsgDlgButtons{mbOK});
  return true;
}

void TEmailSender::ReadSettings(TCustomIniFile& Key) {
  // Missing keys fall back to the client's current host and port.
  MailServer = Key.ReadString("SETTINGS", "MailServer", FClient->Host());
  MailPort = Key.ReadString("SETTINGS", "MailPort", std::to_string(FClient->Port()));
  SenderEmail = Key.ReadString("SETTINGS", "SenderEmail", "");
  SenderName = Key.ReadString("SETTINGS", "SenderName", "");
}

void TEmailSender::WriteSettings(TCustomIniFile& Key) const {
  Key.WriteString("SETTINGS", "MailServer", MailServer);
  Key.WriteString("SETTINGS", "MailPort", MailPort);
  Key.WriteString("SETTINGS", "SenderEmail", SenderEmail);
  Key.WriteString("SETTINGS", "SenderName", SenderName);
}

bool TEmailSender::LoadEmailList(TServerSession& S, int E, int N, std::vector<TEmailRecipient>& Out) {
  Out.clear();
  S.InitializeRequest();
  S.SetParameter("Function", "EmailList", true);
  S.SetParameter("EmailField", std::to_string(E), false);
  S.SetParameter("NameField", std::to_string(N), false);
  std::vector<std::string> Lines;
  if (!S.GetServerPath() || !S.CheckResult("EmailList", &Lines)) return false;
  // Each block gives code, name and address; Out stays empty when the request fails.
  for (const auto& B : ReadReplyBlocks(Lines, 3, "*** Email Data End ***")) {
    TEmailRecipient R;
    R.Code = B[0];
    R.Name = B[1];
    R.Address = B[2];
    Out.push_back(std::move(R));
  }
  return true;
}
