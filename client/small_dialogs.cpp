/*
 * A set of small modal dialogs built on TSmallDialog, which places OK and Cancel, orders tabbing
 * and provides two hooks. Fill runs once per showing, on first activation, to load the controls
 * from the dialog's public fields. Accept runs on OK and can veto closing; only when it returns
 * true does Accepted become true and the modal result become mrOk. Each dialog (date format,
 * database information, mail settings, server settings, quantity, field, skill, drop-down choices,
 * about) sets these hooks. The caller fills the public fields before showing the dialog and reads
 * them back afterwards. The server dialog also fetches the public address from an echo page and
 * builds the online URL from it.
 */
#include "client/small_dialogs.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "client/core/client_settings.h"
#include "client/tree_nodes.h"
#include "client/view_layout.h"
#include "controls/html_label.h"
#include "net/http_client.h"
#include "net/mail_message.h"
#include "net/smtp_client.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"
#include "platform/sys/winsock.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/modal_service.h"
#include "platform/ui/tree_view.h"
#include "records/description_tree.h"

using namespace view_layout;

// The grid's HTML escape (controls/grid/qn_grid.h, whose alignment names clash with the markup
// label's).
std::string HTMLEscape(const std::string& Text);

// Today's date as "yyyy/mm/dd", the stored form that the database information dialog parses its
// dates from.
std::string TodayText() { return FormatDateTime("yyyy/mm/dd", Date()); }

// ---- TSmallDialog --------------------------------------------------------------------------

TSmallDialog::TSmallDialog(TComponent* AOwner, const std::string& caption, int width, int height)
    : TForm(AOwner) {
  SetCaption(caption);
  SetBorderStyle(bsDialog);
  SetBorderIcons({biSystemMenu});
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
  PaintFormBackground(this);
  SetBounds(0, 0, width, height);
  OKBtn = MakeCaptioned<TButton>(this, this, "OKBtn", "OK", 0, 0, 75, 25);
  OKBtn->SetDefault(true);
  OKBtn->OnClick = [this](TObject*) {
    // A veto leaves the dialog open with Accepted unchanged. A dialog that sets no Accept hook
    // always closes on OK.
    if (Accept && !Accept()) return;
    Accepted = true;
    SetModalResult(mrOk);
  };
  CancelBtn = MakeCaptioned<TButton>(this, this, "CancelBtn", "Cancel", 0, 0, 75, 25);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  // The buttons are first placed with Cancel showing. Dialogs without Cancel call
  // PlaceButtons(false) again.
  PlaceButtons(true);
}

void TSmallDialog::PlaceButtons(bool withCancel) {
  // Buttons sit 12 pixels above the bottom edge. For example, a 260 by 130 dialog puts both at top
  // 93: Cancel at left 173 and OK at left 92, so OK ends at 167 and leaves a 6-pixel gap.
  const int top = Height() - 25 - 12;
  CancelBtn->SetVisible(withCancel);
  CancelBtn->SetBounds(Width() - 75 - 12, top, 75, 25);
  OKBtn->SetBounds(withCancel ? Width() - 2 * 75 - 18 : Width() - 75 - 12, top, 75, 25);
}

TEdit* TSmallDialog::AddEditRow(const std::string& name, const std::string& caption, int top, int editLeft,
                               TLabel** label) {
  // The label starts at left 14, sits 3 pixels lower to line up with the edit's text, and stops 4
  // pixels before the edit.
  TLabel* l = MakeCaptioned<TLabel>(this, this, name + "Label", caption, 14, top + 3, editLeft - 18, 15);
  if (label) *label = l;
  return Make<TEdit>(this, this, name, editLeft, top, 236, 21);
}

void TSmallDialog::DoShow() {
  // Clearing the flag on each show makes Fill run again every time the dialog is shown.
  FActivated = false;
  // OK and Cancel, made before the dialog's own controls, come last in the tab order: the
  // keyboard starts in the first box, and Tab goes down the rows before it reaches the buttons.
  OKBtn->SetTabOrder(ControlCount());
  CancelBtn->SetTabOrder(ControlCount());
  TForm::DoShow();
}

void TSmallDialog::Activate() {
  TForm::Activate();
  if (!FActivated) {
    FActivated = true;
    // Fill runs only on the first activation of a showing. Switching to another window and back
    // does not reload the fields over what was typed.
    if (Fill) Fill();
  }
}

// ---- Date format ---------------------------------------------------------------------------

TSelectDateFormatForm::TSelectDateFormatForm(TComponent* AOwner)
    : TSmallDialog(AOwner, "Select Date Format", 260, 130) {
  SetName("SelectDateFormatForm");
  MonthFirst = MakeCaptioned<TRadioButton>(this, this, "MonthFirst", "MM/DD/YYYY", 20, 16, 200, 20);
  DayFirst = MakeCaptioned<TRadioButton>(this, this, "DayFirst", "DD/MM/YYYY", 20, 42, 200, 20);
  Fill = [this] {
    // Any value other than exactly "mm/dd/yyyy" selects day-first, including an empty format.
    TRadioButton* Chosen = DateFormat == "mm/dd/yyyy" ? MonthFirst : DayFirst;
    Chosen->SetChecked(true);
    FocusControl(Chosen);
  };
  Accept = [this] {
    // The result is always one of the two patterns, whatever was stored before.
    DateFormat = MonthFirst->Checked() ? "mm/dd/yyyy" : "dd/mm/yyyy";
    return true;
  };
}

// ---- Database information ------------------------------------------------------------------

TDatabaseInformationForm::TDatabaseInformationForm(TComponent* AOwner)
    : TSmallDialog(AOwner, "Please enter database information:", 400, 318) {
  SetName("DatabaseInformationForm");
  // One table drives creation. Only the type row asks for its label back, which becomes the
  // clickable TypeLabel.
  struct {
    TEdit** edit;
    TLabel** label;
    const char* name;
    const char* caption;
  } const rows[] = {
      {&DatabaseName, nullptr, "DatabaseName", "Database Name"},
      {&DatabaseAuthor, nullptr, "DatabaseAuthor", "Database Author"},
      {&DatabaseDescription, nullptr, "DatabaseDescription", "Database Description"},
      {&DateCreated, nullptr, "DateCreated", "Date Created"},
      {&DateUpdated, nullptr, "DateUpdated", "Date Updated"},
      {&DatabaseType, &TypeLabel, "DatabaseType", "Database Type"},
      {&FileCode, nullptr, "FileCode", "Tallowind Code"},
      {&Size, nullptr, "Size", "Size"},
  };
  // Rows are 29 pixels apart starting at 14, so the eighth row, Size, sits at 14 + 7 × 29 = 217.
  int top = 14;
  for (const auto& r : rows) {
    *r.edit = AddEditRow(r.name, r.caption, top, 148, r.label);
    top += 29;
  }
  // These four boxes are shown read-only and greyed, like the form's background.
  for (TEdit* e : {DateCreated, DateUpdated, FileCode, Size}) {
    e->SetReadOnly(true);
    e->SetColor(clBtnFace);
  }
  TypeLabel->Font().SetStyle({fsUnderline});
  TypeLabel->SetCursor(crHandPoint);
  TypeLabel->OnClick = [this](TObject* s) { TypeLabelClick(s); };
  Fill = [this] {
    // A date is stored as "yyyy/mm/dd" and shown as the database writes its dates.
    const auto Shown = [this](const std::string& Stored) {
      TDateTime D;
      // When no display format is set, or the stored text does not parse as "yyyy/mm/dd", the
      // stored text is shown unchanged.
      return !DateFormat.empty() && TryStrToDate(Stored, D, "yyyy/mm/dd") ? FormatDateTime(DateFormat, D) : Stored;
    };
    DatabaseName->SetText(Info.Name);
    DatabaseAuthor->SetText(Info.Author);
    DatabaseDescription->SetText(Info.Description);
    DateCreated->SetText(Shown(Info.CDate));
    DateUpdated->SetText(Shown(Info.UDate));
    DatabaseType->SetText(Info.Type);
    FileCode->SetText(Info.FileCode);
    Size->SetText(Info.Size);
    // The type is locked once it holds a value other than "Blank" or "Fitness". An empty type or
    // either of those two stays editable.
    DatabaseType->SetReadOnly(!DatabaseType->Text().empty() && Info.Type != "Blank" && Info.Type != "Fitness");
    // The code and the size are the database's own: nothing the user gives.
    FileCode->Clear();
    Size->Clear();
    FocusControl(DatabaseName);
  };
  Accept = [this] {
    if (DatabaseName->Text().empty()) {
      MessageDlg("Please enter a name for your database.", mtInformation, {mbOK});
      return false;
    }
    if (DatabaseType->Text().empty()) {
      MessageDlg("Please enter database type.", mtInformation, {mbOK});
      return false;
    }
    Info.Name = DatabaseName->Text();
    Info.Author = DatabaseAuthor->Text();
    // An empty description takes the database's name.
    Info.Description = DatabaseDescription->Text().empty() ? Info.Name : DatabaseDescription->Text();
    Info.Type = DatabaseType->Text();
    // The dates are the database's own and stay as stored.
    return true;
  };
}

void TDatabaseInformationForm::TypeLabelClick(TObject*) {
  std::string type = DatabaseType->Text();
  // The prompt starts from the current type. Cancel leaves the box unchanged.
  if (InputQuery("type", "type", type)) DatabaseType->SetText(type);
}

// ---- E-mail settings -----------------------------------------------------------------------

namespace {
// Pairs an edit box, through a pointer to a member, with its settings key. The same table drives
// creation, loading and saving, so its order must match the captions array.
struct TMailKey {
  TEdit* TEmailSettingsForm::*Edit;
  const char* Key;
};
const TMailKey kMailKeys[] = {
    {&TEmailSettingsForm::MailServer, "MailServer"},   {&TEmailSettingsForm::MailPort, "MailPort"},
    {&TEmailSettingsForm::SenderName, "SenderName"},   {&TEmailSettingsForm::SenderEmail, "SenderEmail"},
    {&TEmailSettingsForm::RecipientName, "RecipientName"}, {&TEmailSettingsForm::RecipientEmail, "RecipientEmail"},
};
}  // namespace

TEmailSettingsForm::TEmailSettingsForm(TComponent* AOwner) : TSmallDialog(AOwner, "Email Settings", 380, 252) {
  SetName("EmailSettingsForm");
  const char* captions[] = {"Mail Server", "Mail Port", "Sender Name", "Sender Email", "Recipient Name",
                            "Recipient Email"};
  int top = 14;
  // The count of 6 matches the entries in both kMailKeys and captions.
  for (int i = 0; i < 6; ++i) {
    this->*kMailKeys[i].Edit = AddEditRow(kMailKeys[i].Key, captions[i], top, 128);
    top += 29;
  }
  MailText = new TNetMessage(this);
  MailText->SetName("MailText");
  MailText->SetContentType("text/plain");
  SendMail = new TNetSMTPClient(this);
  SendMail->SetName("SendMail");
  SendMail->SetMailMessage(MailText);
  // OpenKey returns a freshly opened settings file on each call, so Fill and Accept each open
  // their own.
  OpenKey = [] { return OpenSettingsKey(); };
  Fill = [this] {
    std::unique_ptr<TCustomIniFile> key = OpenKey();
    for (const TMailKey& k : kMailKeys) {
      std::string fallback;
      // When a key is missing, the server and the port fall back to what the SMTP client currently
      // holds. Other keys fall back to empty.
      if (std::string(k.Key) == "MailServer") fallback = SendMail->Host();
      if (std::string(k.Key) == "MailPort") fallback = std::to_string(SendMail->Port());
      (this->*k.Edit)->SetText(key->ReadString("SETTINGS", k.Key, fallback));
    }
  };
  Accept = [this] {
    std::unique_ptr<TCustomIniFile> key = OpenKey();
    // All six values are written under SETTINGS, then UpdateFile writes them out.
    for (const TMailKey& k : kMailKeys) key->WriteString("SETTINGS", k.Key, (this->*k.Edit)->Text());
    key->UpdateFile();
    return true;
  };
}

// ---- Server settings -----------------------------------------------------------------------

namespace {
// Why a page could not be reached, in a person's words, by the socket library's error number.
std::string UnreachedReason(int code) {
  // Groups the socket error codes by what the user can act on. Any other code gets the general
  // wording.
  switch (code) {
    case winsock::WSAECONNREFUSED: return "nothing answers at that address";
    case winsock::WSAETIMEDOUT: return "it did not answer in time";
    case winsock::WSAENETDOWN:
    case winsock::WSAENETUNREACH:
    case winsock::WSAEHOSTDOWN:
    case winsock::WSAEHOSTUNREACH: return "this computer's network does not reach it";
    case winsock::WSAHOST_NOT_FOUND:
    case winsock::WSATRY_AGAIN:
    case winsock::WSANO_RECOVERY:
    case winsock::WSANO_DATA: return "no computer of that name was found";
    default: return "it could not be reached";
  }
}
}  // namespace

TServerSettingsForm::TServerSettingsForm(TComponent* AOwner) : TSmallDialog(AOwner, "Server Settings", 460, 350) {
  SetName("ServerSettingsForm");
  URLLabel = MakeCaptioned<TLabel>(this, this, "URLLabel", "Online URL:", 14, 17, 120, 15);
  URLBox = Make<TEdit>(this, this, "URLBox", 14, 36, 346, 21);
  URLBox->SetReadOnly(true);
  CopyURLBtn = MakeCaptioned<TButton>(this, this, "CopyURLBtn", "Copy URL", 366, 34, 80, 25);
  CopyURLBtn->OnClick = [this](TObject* s) { CopyURLBtnClick(s); };
  // Room for the explanation, why the public address is not known and what is shown instead.
  Explanation = Make<TMarkupLabel>(this, this, "Explanation", 14, 68, 432, 142);
  MakeCaptioned<TLabel>(this, this, "AddressTitle", "This computer's addresses:", 14, 218, 200, 15);
  AddressList = Make<TListBox>(this, this, "AddressList", 14, 236, 200, 60);
  CancelBtn->SetVisible(false);
  PlaceButtons(false);
  const char* listen = std::getenv("QN_LISTEN");
  // An unset or empty QN_LISTEN means the loopback address.
  ListenAddress = listen && *listen ? listen : "127.0.0.1";
  Web = new TNetHTTPClient(this);
  Web->SetName("Web");
  // A page that does not answer holds the window up a quarter of a minute at most.
  Web->SetTimeOut(15);
  const char* echo = std::getenv("QN_ADDRESS_ECHO_URL");
  // QN_ADDRESS_ECHO_URL, when set and not empty, replaces the built-in echo page.
  EchoURL = echo && *echo ? echo : AddressEchoURL;
  FetchPublicAddress = [this](std::string& Reply) {
    // Each attempt starts without a reason, so an earlier failure is never shown for a later
    // success.
    FetchError.clear();
    try {
      Web->SetURL(EchoURL);
      Web->Body().Clear();
      const int status = Web->Get();
      // A status outside 200–299 counts as a failure, and Reply is left untouched.
      if (status < 200 || status > 299) {
        FetchError = "the page answered with status " + std::to_string(status);
        return false;
      }
      Reply = Web->Body().DataString();
      return true;
    } catch (const ENetTimedOutError&) {
      FetchError = "it did not answer within " + std::to_string(Web->TimeOut()) + " seconds";
    } catch (const EWinsockError& e) {
      FetchError = UnreachedReason(e.Code);
    } catch (const std::exception& e) {
      FetchError = e.what();
    }
    return false;
  };
  LocalAddresses = [] {
    std::vector<std::string> addresses;
    char host[256] = {};
    // A buffer that starts zeroed and a length one short keep a terminating zero. If the host name
    // cannot be read, the list comes back empty.
    if (winsock::gethostname(host, sizeof host - 1) != 0) return addresses;
    if (hostent* entry = winsock::gethostbyname(host))
      for (char** a = entry->h_addr_list; a && *a; ++a) {
        in_addr address;
        std::memcpy(&address, *a, sizeof address);
        addresses.push_back(winsock::inet_ntoa(address));
      }
    return addresses;
  };
  Fill = [this] {
    if (DatabaseType == "Library") URLLabel->SetCaption("Online Search URL:");
    std::string reply;
    // The fetch runs only if the hook is set. On failure the reply is emptied, so URLFromReply
    // falls back to a local address.
    const bool fetched = FetchPublicAddress && FetchPublicAddress(reply);
    if (!fetched) reply.clear();
    URLBox->SetText(URLFromReply(reply));
    TStringList html;
    const std::string port = std::to_string(Port);
    // A listen address that is empty or starts with "127." counts as this computer only.
    if (ListenAddress.empty() || ListenAddress.rfind("127.", 0) == 0) {
      // The web server answers this computer alone: say so, and how to open it.
      // The heading a size above the text: bold alone hardly shows at the text's small size.
      html.Add("<font size=\"10\"><b>This server answers this computer only</b></font><br>");
      html.Add("The web server listens on the loopback address " + (ListenAddress.empty() ? std::string("127.0.0.1") : ListenAddress) +
               ", so other computers cannot reach it.  To open it to your network, start the program with "
               "QN_LISTEN set to one of this computer's addresses below (or 0.0.0.0 for all of them) and "
               "let port <b>" + port + "</b> through the firewall.");
    } else {
      html.Add("<font size=\"10\"><b>Reaching this server from other computers</b></font><br>");
      html.Add("The web server listens on " + ListenAddress + ", port " + port +
               ".  Other computers on your network reach it at one of this computer's addresses below.  To "
               "reach it from the Internet, your router must forward port <b>" + port +
               "</b> to this computer; the address above is then the one to give out.");
    }
    std::string unknown;
    // The error text is escaped before it goes into the markup.
    if (!fetched)
      unknown = "could not be fetched" + (FetchError.empty() ? std::string(".") : " (" + HTMLEscape(FetchError) + ").");
    else if (const std::string problem = ReplyProblem(reply); !problem.empty())
      unknown = "answered " + HTMLEscape(problem) + ".";
    if (!unknown.empty())
      html.Add("<br><br>The public address of this computer is not known: the page at " + HTMLEscape(EchoURL) + " " +
               unknown +
               (URLBox->Text() == "Not Available" ? "" : "  The Online URL above uses this computer's network address instead."));
    Explanation->SetHTMLText(html);
    AddressList->Items().Clear();
    // The address list is emptied and refilled on each showing.
    if (LocalAddresses)
      for (const std::string& a : LocalAddresses()) AddressList->Items().Add(a);
  };
}

namespace {
// A host address as a URL takes it: letters, digits, "." and "-" (a name or dotted address), or
// hexadecimal digits with ":" (an IPv6 address, put in brackets); "" for anything else.
std::string URLHost(std::string text) {
  // Trims spaces and tabs at both ends and rejects text that is empty or longer than 253
  // characters. For example, " box-7 " becomes "box-7", "a:b::1" becomes "[a:b::1]", and "a b"
  // becomes "" because of the inner space.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t from = 0;
  while (from < text.size() && blank(text[from])) ++from;
  text.erase(0, from);
  if (text.empty() || text.size() > 253) return "";
  bool colon = false;
  for (char c : text) {
    colon = colon || c == ':';
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':') return "";
  }
  return colon ? "[" + text + "]" : text;
}

// Loopback means an IPv4 address starting with "127." or exactly "::1".
bool Loopback(const std::string& address) { return address.rfind("127.", 0) == 0 || address == "::1"; }

// The lines of an address-echo reply: they end at carriage returns; bytes below 16 are dropped.
std::vector<std::string> ReplyLines(const std::string& Reply) {
  // Starts with one empty line, and each carriage return opens a new one. A line feed (10) is
  // below 16 and dropped, so "ok\r\nX\r\n" gives "ok", "X", "". Index 1 is the second line.
  std::vector<std::string> lines(1);
  for (char c : Reply) {
    if (c == '\r')
      lines.emplace_back();
    else if (static_cast<unsigned char>(c) >= 16)
      lines.back() += c;
  }
  return lines;
}
}  // namespace

std::string TServerSettingsForm::ReplyProblem(const std::string& Reply) const {
  const std::vector<std::string> lines = ReplyLines(Reply);
  // Fewer than two lines means the reply held no carriage return at all.
  if (lines.size() < 2) return "no second line, where the address belongs";
  if (!URLHost(lines[1]).empty()) return "";
  std::string said = lines[1];
  // Long text is cut to 57 bytes plus "...". The cut backs off over UTF-8 continuation bytes
  // (10xxxxxx) so that no character is split.
  if (said.size() > 60) {
    std::size_t cut = 57;
    while (cut > 0 && (static_cast<unsigned char>(said[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    said = said.substr(0, cut) + "...";
  }
  // A line that is empty or holds only spaces and tabs is reported as empty rather than quoted.
  return said.find_first_not_of(" \t") == std::string::npos ? "an empty second line, where the address belongs"
                                                              : "\"" + said + "\" where the address belongs";
}

std::string TServerSettingsForm::URLFromReply(const std::string& Reply) const {
  const std::vector<std::string> lines = ReplyLines(Reply);
  // The public address the echo page saw; without one, an address of this machine that other
  // computers of its network reach; without that, none is known.
  std::string host = lines.size() < 2 ? "" : URLHost(lines[1]);
  if (host.empty() && LocalAddresses)
    for (const std::string& a : LocalAddresses())
      if (!Loopback(a) && !(host = URLHost(a)).empty()) break;
  if (host.empty()) return "Not Available";
  std::string url = "http://" + host + ":" + std::to_string(Port) + "/database/qnserver.exe";
  if (DatabaseType == "Library")
    url += "?Catalog=Yes&Database=" + DatabaseName;
  else
    url += "?IM=Yes&F=N&Database=" + DatabaseName;
  return url;
}

void TServerSettingsForm::CopyURLBtnClick(TObject*) {
  // Selecting the text shows the user what went to the clipboard.
  URLBox->SelectAll();
  Clipboard().SetAsText(URLBox->Text());
}

// ---- Quantity --------------------------------------------------------------------------------

TEditQuantityForm::TEditQuantityForm(TComponent* AOwner) : TSmallDialog(AOwner, "Edit Quantity", 280, 150) {
  SetName("EditQuantityForm");
  FieldLabel = MakeCaptioned<TLabel>(this, this, "FieldLabel", "Amount", 14, 17, 90, 15);
  AmountBox = Make<TEdit>(this, this, "AmountBox", 108, 14, 150, 21);
  AddBtn = MakeCaptioned<TRadioButton>(this, this, "AddBtn", "Add", 108, 44, 70, 20);
  RemoveBtn = MakeCaptioned<TRadioButton>(this, this, "RemoveBtn", "Remove", 180, 44, 80, 20);
  AddBtn->SetChecked(true);
  Fill = [this] {
    SetCaption("Edit " + FieldName);
    FieldLabel->SetCaption(FieldName);
    // Amount is reset on each showing, so a dialog that is cancelled leaves 0.
    Amount = 0;
    FocusControl(AmountBox);
  };
  Accept = [this] {
    // Remove puts a minus sign in front, so "5" becomes -5. Text that does not parse, such as
    // "abc" or "-5" under Remove (which becomes "--5"), gives 0.
    const std::string text = (RemoveBtn->Checked() ? "-" : "") + AmountBox->Text();
    int value = 0;
    Amount = TryStrToInt(text, value) ? value : 0;
    return true;
  };
}

namespace {
// A label that wraps its caption within Width: the lines it needs, never wider than that.
TLabel* WrappedLabel(TForm* Form, const std::string& Name, const std::string& Caption, int Left, int Top, int Width) {
  auto* L = Make<TLabel>(Form, Form, Name, Left, Top, Width, 15);
  L->SetWordWrap(true);
  L->SetCaption(Caption);
  // Sets the bounds again with the height the label reports once its wrapped caption is set,
  // keeping the width fixed.
  L->SetBounds(Left, Top, Width, L->Height());
  return L;
}
}  // namespace

// ---- Field name and type -------------------------------------------------------------------

TEditFieldForm::TEditFieldForm(TComponent* AOwner) : TSmallDialog(AOwner, "Edit Text Field", 330, 180) {
  SetName("EditFieldForm");
  MakeCaptioned<TLabel>(this, this, "NameLabel", "Field Name", 14, 17, 80, 15);
  NameBox = Make<TEdit>(this, this, "NameBox", 100, 14, 212, 21);
  MakeCaptioned<TLabel>(this, this, "TypeLabel", "Field Type", 14, 46, 80, 15);
  TypeBox = Make<TComboBox>(this, this, "TypeBox", 100, 43, 212, 21);
  // Every kind the record window reacts to; a reminder date is a date the reminder report finds.
  for (const char* kind : {"Text", "Date", "Reminder Date", "Money", "Quantity", "Desired Quantity", "Barcode",
                           "Email Address", "URL", "Record Counter"})
    TypeBox->Items().Add(kind);
  WrappedLabel(this, "Note", "Note: Field type should only be changed when the database is empty.", 14, 76, 300);
  Fill = [this] {
    NameBox->SetText(FieldName);
    TypeBox->SetText(FieldType);
    FocusControl(NameBox);
  };
  Accept = [this] {
    FieldName = NameBox->Text();
    FieldType = TypeBox->Text();
    return true;
  };
}

// ---- Item editing --------------------------------------------------------------------------

TEditSkillForm::TEditSkillForm(TComponent* AOwner) : TSmallDialog(AOwner, "Edit Skill", 380, 300) {
  SetName("EditSkillForm");
  SkillTitle = MakeCaptioned<TLabel>(this, this, "SkillTitle", "Skill Title", 14, 12, 350, 20);
  SkillTitle->Font().SetSize(11);
  SkillTitle->Font().SetStyle({fsBold, fsUnderline});
  SkillTitle->OnDblClick = [this](TObject* s) { SkillTitleDblClick(s); };
  Value1Label = MakeCaptioned<TLabel>(this, this, "Value1Label", "Version/Model", 14, 42, 350, 15);
  Value1Box = Make<TEdit>(this, this, "Value1Box", 14, 60, 350, 21);
  Value2Label = MakeCaptioned<TLabel>(this, this, "Value2Label", "Notes", 14, 88, 350, 15);
  Value2Box = Make<TMemo>(this, this, "Value2Box", 14, 106, 350, 80);
  FlagBox = MakeCaptioned<TCheckBox>(this, this, "FlagBox", "Uses Product/Service", 14, 192, 250, 20);
  auto* hint = MakeCaptioned<TLabel>(this, this, "Hint",
                                     "To change title double-click underlined area at the top of this window.",
                                     14, 216, 350, 15);
  hint->Font().SetColor(clGray);
  Fill = [this] {
    SkillTitle->SetCaption(ItemName);
    FlagBox->SetChecked(Flag);
    Value1Box->SetText(Value1);
    Value2Box->SetText(Value2);
    // Each part is named as the item list names its column: the check mark is the first column's
    // (the item is selected), the two strings are the second and third columns.
    if (ColumnCaptions.size() > 0) FlagBox->SetCaption("Select " + ColumnCaptions[0]);
    if (ColumnCaptions.size() > 1) Value1Label->SetCaption(ColumnCaptions[1]);
    if (ColumnCaptions.size() > 2) Value2Label->SetCaption(ColumnCaptions[2]);
  };
  Accept = [this] {
    Value1 = Value1Box->Text();
    Value2 = Value2Box->Text();
    Flag = FlagBox->Checked();
    return true;
  };
}

void TEditSkillForm::SkillTitleDblClick(TObject*) {
  std::string name = SkillTitle->Caption();
  // Cancel keeps the old title. OnRename hears the new name only after ItemName holds it.
  if (!InputQuery("Skill Name:", "Enter New Skill Name", name)) return;
  SkillTitle->SetCaption(name);
  ItemName = name;
  if (OnRename) OnRename(name);
}

// ---- Drop-down choices ---------------------------------------------------------------------

TDropDownMenuForm::TDropDownMenuForm(TComponent* AOwner)
    : TSmallDialog(AOwner, "Edit Drop Down Menu Options", 380, 360) {
  SetName("DropDownMenuForm");
  WrappedLabel(this, "Instructions",
               "Instructions:  Enter each menu choice on a separate line.  Indent sub-items with <TAB>.", 14, 10,
               350);
  Choices = Make<TMemo>(this, this, "Choices", 14, 46, 350, 230);
  Choices->SetWantTabs(true);
  Choices->SetScrollBars(ssBoth);
  TreeViewBtn = MakeCaptioned<TButton>(this, this, "TreeViewBtn", "Tree View", 14, 0, 90, 25);
  // Puts the button on the row of OK and Cancel, at the dialog's left edge.
  TreeViewBtn->SetTop(OKBtn->Top());
  TreeViewBtn->OnClick = [this](TObject* s) { TreeViewBtnClick(s); };
  Fill = [this] { LoadChoices(); };
  Accept = [this] {
    // Without a Tree nothing is stored, but the dialog still closes.
    if (Tree) *Tree = TreeFromLines(Choices->Text());
    return true;
  };
}

void TDropDownMenuForm::LoadChoices() {
  Choices->Lines().Clear();
  // Clearing first leaves the memo empty when there is no Tree.
  if (Tree) Choices->SetText(TreeToLines(*Tree));
}

void TDropDownMenuForm::TreeViewBtnClick(TObject*) {
  // The tree opens from the lines as typed: what was typed is not lost on the way.
  if (Tree) *Tree = TreeFromLines(Choices->Text());
  // The memo is reloaded after the callback, so any change the tree view made to Tree shows up in
  // the lines.
  if (OnTreeView) OnTreeView();
  LoadChoices();
}

// ---- About -----------------------------------------------------------------------------------

TAboutBox::TAboutBox(TComponent* AOwner) : TSmallDialog(AOwner, "About", 300, 150) {
  SetName("AboutBox");
  ProductName = MakeCaptioned<TLabel>(this, this, "ProductName", "", 20, 20, 260, 22);
  ProductName->Font().SetSize(13);
  ProductName->Font().SetStyle({fsBold});
  Version = MakeCaptioned<TLabel>(this, this, "Version", "", 20, 52, 260, 15);
  CancelBtn->SetVisible(false);
  PlaceButtons(false);
  Fill = [this] {
    ProductName->SetCaption(Title);
    // The caption is rebuilt on each showing from ProgramName.
    Version->SetCaption("Version 1.05 " + ProgramName);
  };
}

