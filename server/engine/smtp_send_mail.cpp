/*
 * Sends one mail message over SMTP on a TCP client connection. Send resets the reply state and
 * sets one deadline for the whole exchange, then SendSteps does the work in order. It checks the
 * address lists for line breaks and reads every attachment into memory. ConnectAndGreet then
 * connects and says HELO, and SendSteps sends MAIL FROM, one RCPT TO for each To, CC and BCC
 * address, and DATA. SendMessageText then sends the header, the body and the Base64 attachment
 * parts, as multipart MIME when there are attachments. Received text collects in FPending and
 * ReadReply takes it one whole reply at a time, while each failure leaves its reason in
 * FReplyText.
 */
#include "server/engine/smtp_send_mail.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/rtl/base64.h"
#include "platform/rtl/file_io.h"
#include "platform/rtl/path_text.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"

namespace {

// The header template for the constructor: SendMessageText trims each line, so the blank after
// %SUBJECT% never reaches the message, and it replaces the tokens with the address lists and
// subject.
const char* const kDefaultHeader[] = {
    "From: %MAILFROM%",   "To: %MAILTO%",      "CC: %MAILCC%",
    "BCC: %MAILBCC%",     "Subject: %SUBJECT% ", "Mime-Version: 1.0",
    "Content-Type: text/plain; charset=iso-8859-1"};

// SendSteps refuses any address list that holds CR or LF, since these lists go into command and
// header lines.
bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Header values stay on their line: CR and LF become blanks.
std::string OneLine(std::string s) {
  std::replace(s.begin(), s.end(), '\r', ' ');
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Only the first occurrence is replaced, so a template that names a token twice keeps the second
// one as written.
void ReplaceFirst(std::string& Text, const std::string& Token, const std::string& Value) {
  const std::size_t at = Text.find(Token);
  if (at != std::string::npos) Text.replace(at, Token.size(), Value);
}

// Doubles the dot that begins a line, so that no line of the data can end it early.
std::string DotStuffed(const std::string& Text) {
  std::string out;
  out.reserve(Text.size() + 16);
  // Starts true, so a dot at the very start of the text is doubled too: "a\n.b" becomes "a\n..b".
  // Only LF marks a new line, which also covers CRLF endings.
  bool lineStart = true;
  for (char c : Text) {
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = c == '\n';
  }
  return out;
}

// An attachment entry: a path, or a name followed by the path in angle brackets.
bool ReadAttachment(const std::string& Entry, TMailAttachment& Result) {
  const std::string entry = Trim(Entry);
  // "Report <\/tmp/r.txt>" takes the last '<' and the closing '>', giving Path "/tmp/r.txt" and
  // Name "Report".
  const std::size_t open = entry.rfind('<');
  if (open != std::string::npos && entry.back() == '>') {
    // The length leaves out both brackets: from the character after '<' up to, but not including,
    // the final '>'.
    Result.Path = Trim(entry.substr(open + 1, entry.size() - open - 2));
    Result.Name = Trim(entry.substr(0, open));
  } else {
    Result.Path = entry;
  }
  // Without a name, the file name part of the path is used.
  if (Result.Name.empty()) Result.Name = ExtractFileName(Result.Path);
  // Quotes and line breaks are removed because the name goes into quoted header parameters of the
  // attachment part.
  Result.Name.erase(std::remove_if(Result.Name.begin(), Result.Name.end(),
                                   [](char c) { return c == '"' || c == '\r' || c == '\n'; }),
                    Result.Name.end());
  const int fd = OpenFileHandle(Result.Path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read = ReadOpenFile(fd, Result.Data);
  ::close(fd);
  return read;
}

}  // namespace

std::vector<TMailAddress> ParseAddressList(const std::string& List) {
  // A comma anywhere makes the comma the only separator. "a@x;b@y,c@z" splits into "a@x;b@y" and
  // "c@z".
  const char separator = List.find(',') != std::string::npos ? ',' : ';';
  std::vector<TMailAddress> result;
  std::size_t start = 0;
  // The test is <= so that the text after the last separator is still read. An empty list gives
  // one empty entry, which is skipped.
  while (start <= List.size()) {
    std::size_t end = List.find(separator, start);
    if (end == std::string::npos) end = List.size();
    const std::string entry = Trim(List.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;
    TMailAddress item;
    const std::size_t cut = entry.find_last_of(" <");
    std::string address = entry;
    if (cut != std::string::npos && cut > 0) {
      item.Name = Trim(entry.substr(0, cut));
      address = entry.substr(cut);
    }
    address.erase(std::remove_if(address.begin(), address.end(),
                                 [](char c) { return c == '<' || c == '>' || c == ','; }),
                  address.end());
    item.Address = Trim(address);
    // An entry that is left with no address once its brackets and commas are removed is dropped.
    if (!item.Address.empty()) result.push_back(item);
  }
  return result;
}

std::string EnvelopeForm(const std::vector<TMailAddress>& List) {
  std::string text;
  // Gives "<a@x>,<b@y>", the form that MAIL FROM carries.
  for (const auto& item : List) text += (text.empty() ? "<" : ",<") + item.Address + ">";
  return text;
}

std::string HeaderForm(const std::vector<TMailAddress>& List) {
  std::string text;
  for (const auto& item : List) {
    if (!text.empty()) text += ',';
    // Names pass through OneLine so that a name cannot break the header line.
    if (!item.Name.empty()) text += OneLine(item.Name) + ' ';
    text += '<' + item.Address + '>';
  }
  return text;
}

std::string Base64Lines(const std::string& Data) { return Base64EncodeLines(Data, 60, "\r\n"); }

TSmtpSendMail::TSmtpSendMail(TComponent* AOwner)
    : TTCPClient(AOwner),
      FMailBody(std::make_unique<TStringList>()),
      FMailHeader(std::make_unique<TStringList>()),
      FAttachments(std::make_unique<TStringList>()) {
  RemoteHost = "mail";
  RemotePort = "25";
  for (const char* line : kDefaultHeader) FMailHeader->Add(line);
}

TSmtpSendMail::~TSmtpSendMail() = default;

void TSmtpSendMail::SetMailBody(const TStringList& Value) { FMailBody->Assign(&Value); }
void TSmtpSendMail::SetMailHeader(const TStringList& Value) { FMailHeader->Assign(&Value); }
void TSmtpSendMail::SetAttachments(const TStringList& Value) { FAttachments->Assign(&Value); }

bool TSmtpSendMail::Send(int TimeoutSeconds) {
  // One deadline covers connecting, every reply and the final QUIT.
  FDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds);
  FReplyCode = -1;
  FReplyText.clear();
  FPending.clear();
  FPeerClosed = false;
  // QUIT is sent only after every step succeeded, and the result then depends on the 221 reply. On
  // a failed step, FReplyText keeps the reason or the server's last reply line.
  if (SendSteps()) {
    const bool quit = Command("QUIT", 221);
    Disconnect();
    return quit;
  }
  Disconnect();
  return false;
}

bool TSmtpSendMail::Fail(const std::string& Reason) {
  // An empty reason keeps the text that ReadReply or an earlier step left.
  if (!Reason.empty()) FReplyText = Reason;
  return false;
}

int TSmtpSendMail::ReadReply() {
  FReplyText.clear();
  FLastError = 0;
  FReplyCode = -1;
  for (;;) {
    // Whole lines: "nnn-" lines continue the reply, the line without the dash ends it.
    std::size_t end;
    while ((end = FPending.find("\r\n")) != std::string::npos) {
      const std::string line = FPending.substr(0, end);
      FPending.erase(0, end + 2);
      // "250-SIZE 100" is skipped and "250 OK" ends the reply. A line shorter than four characters
      // also ends it.
      if (line.size() >= 4 && line[3] == '-') continue;
      FReplyText = line;
      const bool number = line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, ::isdigit);
      // A final line that does not begin with three digits gives -1, which matches no expected
      // code.
      FReplyCode = number ? std::stoi(line.substr(0, 3)) : -1;
      return FReplyCode;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= FDeadline || FPeerClosed || FSocket == winsock::INVALID_SOCKET) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(FDeadline - now).count();
    // Each wait lasts at most about 100 ms, so the deadline and a closed peer are checked often.
    // The +1 keeps a wait from being zero when under a millisecond is left.
    WaitForSocket(static_cast<int>(std::min<long long>(left, 100)) + 1);
    FPending += ReceiveText();
  }
  FReplyText = FPeerClosed ? "Connection closed by the mail server" : "SendMessage timeout";
  return -1;
}

bool TSmtpSendMail::Command(const std::string& Line, int Expected, int Alternative) {
  if (!SendText(Line + "\r\n")) return Fail("Send failed: " + ErrorText());
  const int code = ReadReply();
  // Alternative -1 means that only Expected counts. RCPT TO also accepts 251.
  return code == Expected || (Alternative >= 0 && code == Alternative);
}

bool TSmtpSendMail::ConnectAndGreet() {
  Connect();
  const auto connectLimit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The connect waits 20 seconds or until the overall deadline, whichever comes first, polling
  // every 100 ms.
  while (FState == ssConnecting && std::chrono::steady_clock::now() < std::min(connectLimit, FDeadline))
    WaitForSocket(100);
  if (FState != ssConnected)
    return Fail(FLastError ? "Connect failed: " + ErrorText() : "SendMessage timeout");
  // The greeting is read so that it is not taken as the reply to HELO, but its code is not
  // checked.
  ReadReply();
  // The buffer is zero-filled and one byte longer than the size passed, so the name stays
  // terminated even if it is cut.
  char host[257] = {};
  if (::gethostname(host, 256) != 0) return Fail("Local host name unknown");
  if (Command(std::string("HELO ") + host, 250)) return true;
  // If the server refuses HELO with the host name, a bare HELO is tried.
  return Command("HELO", 250);
}

std::string TSmtpSendMail::BodyText() {
  std::string body;
  for (int i = 0; i < FMailBody->Count(); ++i) {
    const std::string line = FMailBody->Strings(i);
    if (!OnBodyEntry) {
      body += line;
    } else {
      // %NAME% without a blank inside is replaced by what the handler writes.
      std::size_t at = 0;
      // "50 % off %X%": the text between the first two '%' holds blanks, so it is copied as is,
      // and its closing '%' then opens "%X%", which is passed to the handler as "X".
      while (at < line.size()) {
        const std::size_t open = line.find('%', at);
        const std::size_t close = open == std::string::npos ? open : line.find('%', open + 1);
        // A '%' that has no partner is copied with the rest of the line.
        if (close == std::string::npos) {
          body.append(line, at, std::string::npos);
          break;
        }
        const std::string name = line.substr(open + 1, close - open - 1);
        if (name.empty() || name.find(' ') != std::string::npos) {
          body.append(line, at, close - at);
          at = close;
          continue;
        }
        body.append(line, at, open - at);
        std::string text;
        OnBodyEntry(this, name, text);
        body += text;
        at = close + 1;
      }
    }
    body += "\r\n";
  }
  // Dot-stuffing the whole body keeps a body line "." from ending the DATA early.
  return DotStuffed(body);
}

bool TSmtpSendMail::SendMessageText(const std::vector<TMailAttachment>& Attachments) {
  const bool multipart = !Attachments.empty();

  std::string header, partHeader;
  for (int i = 0; i < FMailHeader->Count(); ++i) {
    const std::string line = Trim(FMailHeader->Strings(i));
    if (line.empty()) continue;
    // Blind copies go in the envelope only; a copy line without copies is left out.
    if (line.find("%MAILBCC%") != std::string::npos) continue;
    if (line.find("%MAILCC%") != std::string::npos && Trim(MailCC).empty()) continue;
    const std::string upper = Upper(line);
    // With attachments, Content-* lines move from the message header into the header of the body
    // part.
    if (multipart && upper.rfind("CONTENT", 0) == 0) {
      partHeader += line + "\r\n";
      continue;
    }
    // The header template's Mime-Version line is dropped here, since the multipart block adds its
    // own.
    if (multipart && upper.rfind("MIME-VERSION", 0) == 0) continue;  // the multipart one follows
    header += line + "\r\n";
  }
  ReplaceFirst(header, "%MAILTO%", HeaderForm(ParseAddressList(MailTo)));
  ReplaceFirst(header, "%MAILCC%", HeaderForm(ParseAddressList(MailCC)));
  ReplaceFirst(header, "%MAILFROM%", HeaderForm(ParseAddressList(MailFrom)));
  ReplaceFirst(header, "%MAILSUBJECT%", OneLine(MailSubject));
  // Both %MAILSUBJECT% and %SUBJECT% are filled, so either spelling of the template works.
  ReplaceFirst(header, "%SUBJECT%", OneLine(MailSubject));
  header = DotStuffed(header);

  std::string text = header;
  const std::string boundary = Boundary;
  if (multipart)
    text += "Mime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + boundary +
            "\"\r\n\r\nThis is a multipart message in MIME format\r\n\r\n--" + boundary + "\r\n" +
            partHeader;
  // The blank line ends the header of the message, or of the body part when there are attachments.
  text += "\r\n" + BodyText();
  for (const TMailAttachment& a : Attachments)
    text += "--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"" + a.Name +
            "\"\r\nContent-Transfer-Encoding: Base64\r\nContent-Disposition: attachment; filename=\"" +
            a.Name + "\"\r\n\r\n" + Base64Lines(a.Data) + "\r\n";
  if (multipart) text += "\r\n--" + boundary + "--\r\n";
  // CRLF "." CRLF ends the DATA, and the server answers it with 250 when it accepts the message.
  text += "\r\n.\r\n";
  if (!SendText(text)) return Fail("Send failed: " + ErrorText());
  return ReadReply() == 250;
}

bool TSmtpSendMail::SendSteps() {
  for (const std::string* list : {&MailFrom, &MailTo, &MailCC, &MailBCC})
    if (HasLineBreak(*list)) return Fail("Line break in a mail address");
  // Every attachment is read before the dialogue starts: a missing file sends nothing.
  std::vector<TMailAttachment> attachments(FAttachments->Count());
  for (int i = 0; i < FAttachments->Count(); ++i)
    if (!ReadAttachment(FAttachments->Strings(i), attachments[i]))
      return Fail("Cannot read attachment " + attachments[i].Path);
  if (!ConnectAndGreet()) return false;
  if (!Command("MAIL FROM:" + EnvelopeForm(ParseAddressList(MailFrom)), 250)) return false;
  // Recipients are sent in the order To, CC, BCC, and the first refused one ends the send.
  for (const std::string* list : {&MailTo, &MailCC, &MailBCC})
    for (const TMailAddress& to : ParseAddressList(*list))
      if (!Command("RCPT TO:<" + to.Address + ">", 250, 251)) return false;
  // DATA must be answered with 354 before any message text is sent.
  if (!Command("DATA", 354)) return false;
  return SendMessageText(attachments);
}
