/*
 * Runs CGI requests that arrive as profile files: INI-style text that names a request's variables,
 * form fields, content file and output file. A CGI process either runs its profile itself
 * (NormalMode) or queues the profile's name in the shared hand-over folder, starts the resident
 * instance when none runs, and waits. The resident polls on a timer and takes one queued profile
 * per tick, running it on a thread of its own in ServerThreadMode. Each run keeps its state in the
 * thread-local tWin, which RunProfile clears before and after, so the engine's overrides see the
 * request of their own thread. Replies go to the output file.
 */
#include "server/engine/cgi_win_engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/path_text.h"
#include "platform/sys/files.h"
#include "platform/sys/threads.h"
#include "platform/ui/application.h"
#include "platform/ui/timer.h"
#include "server/engine/cgi_handover.h"
#include "platform/rtl/string_list.h"
#include "platform/sys/process.h"
#include "server/engine/cgi_std_engine.h"
#include "server/engine/http_text.h"

namespace {

// The request of the calling thread.
struct TWinRequest {
  // The parsed profile. It is null outside a request, and the variable, cookie and field readers
  // then answer empty.
  std::unique_ptr<TCGIIniFile> Profile;
  // Stays -1 until RunRequest opens the output file, and while it is -1, WriteChannel writes
  // nothing.
  int Output = -1;
  // Stays -1 when the profile names no content file or it cannot be opened, and ReadBytes then
  // returns 0.
  int Content = -1;
  std::string FieldText;  // multipart fields
  bool Multipart = false;
  TThread* RequestThread = nullptr;
};
// Thread-local, so requests running at once on threads in ServerThreadMode each have their own
// state.
thread_local TWinRequest tWin;

// Setting the descriptor to -1 makes a second call do nothing.
void CloseFile(int& Fd) {
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
}

// GetVariable searches the sections in this order and takes the first that holds the key, so a key
// under CGI hides the same key under EXTRA HEADERS.
const char* const kVariableSections[] = {"CGI", "SYSTEM", "EXTRA HEADERS", "ACCEPT"};

// A value of [Form External]: "path length"; the bytes of the file, or false.
bool ReadExternalValue(const std::string& Reference, std::string& Value) {
  const std::string text = TrimBlanks(Reference);
  // The split is at the last blank, so the path may contain blanks: "/tmp/a b 15" gives path
  // "/tmp/a b" and length 15.
  const std::size_t blank = text.rfind(' ');
  if (blank == std::string::npos) return false;
  char* end = nullptr;
  const long long length = std::strtoll(text.c_str() + blank + 1, &end, 10);
  // Trailing text after the number, or a negative length, refuses the value.
  if (*end != '\0' || length < 0) return false;
  const int fd = OpenFileHandle(TrimBlanks(text.substr(0, blank)), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  Value.clear();
  char piece[2048];
  // At most length bytes are read, so a longer file is cut at length; a shorter one leaves Value
  // short and the result false.
  while (static_cast<long long>(Value.size()) < length) {
    const long got = ReadRetry(fd, piece, static_cast<std::size_t>(
                                              std::min<long long>(sizeof piece, length - static_cast<long long>(Value.size()))));
    if (got <= 0) break;
    Value.append(piece, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return static_cast<long long>(Value.size()) == length;
}

}  // namespace

// ---- Profile reader -----------------------------------------------------------------------------

TCGIIniFile::TCGIIniFile(const std::string& FileName) {
  const int fd = OpenFileHandle(FileName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
  std::string text;
  const bool read = ReadOpenFile(fd, text);
  // errno is saved before close, which may overwrite it.
  const int error = errno;
  ::close(fd);
  if (!read) throw EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(error));
  Parse(text);
}

std::unique_ptr<TCGIIniFile> TCGIIniFile::FromText(const std::string& Text) {
  std::unique_ptr<TCGIIniFile> file(new TCGIIniFile());
  file->Parse(Text);
  return file;
}

// Lines end at CR, LF or CR LF, and leading bytes up to blank (32) are dropped; section and key
// names are stored trimmed and in upper case.
void TCGIIniFile::Parse(const std::string& Text) {
  std::map<std::string, std::string>* open = nullptr;
  std::size_t at = 0;
  while (at < Text.size()) {
    std::size_t end = Text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = Text.size();
    std::size_t start = at;
    while (start < end && static_cast<unsigned char>(Text[start]) <= 32) ++start;
    const std::string line = Text.substr(start, end - start);
    // CR LF counts as one break; a lone CR or LF also counts as one.
    at = end + (Text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (line.empty()) continue;
    if (line[0] == '[') {
      std::string name = line.substr(1);
      while (!name.empty() && (name.back() == ']' || name.back() == ' ')) name.pop_back();
      name = AsciiUpper(TrimBlanks(name));
      // A repeated section merges into the earlier one and keeps its first place in the section
      // order.
      if (!FSections.count(name)) FSectionNames.push_back(name);
      open = &FSections[name];
      continue;
    }
    const std::size_t equals = line.find('=');
    // A line without '=', or whose '=' sits at offset 32 or later after the leading blanks, is
    // skipped.
    if (equals == std::string::npos || equals >= 32) continue;
    const std::string key = AsciiUpper(TrimBlanks(line.substr(0, equals)));
    // Keys before the first section header are dropped; a repeated key keeps its last value.
    if (!key.empty() && open) (*open)[key] = TrimBlanks(line.substr(equals + 1));
  }
}

// Lookup ignores case and surrounding blanks. A missing section or key gives an empty string, so
// ValueExists is what tells an empty value from none.
std::string TCGIIniFile::ReadString(const std::string& Section, const std::string& Key) const {
  auto section = FSections.find(AsciiUpper(TrimBlanks(Section)));
  if (section == FSections.end()) return {};
  auto value = section->second.find(AsciiUpper(TrimBlanks(Key)));
  return value == section->second.end() ? std::string() : value->second;
}

bool TCGIIniFile::ValueExists(const std::string& Section, const std::string& Key) const {
  auto section = FSections.find(AsciiUpper(TrimBlanks(Section)));
  return section != FSections.end() && section->second.count(AsciiUpper(TrimBlanks(Key))) > 0;
}

// The keys come back in the map's sorted order, in upper case.
std::vector<std::string> TCGIIniFile::Keys(const std::string& Section) const {
  std::vector<std::string> keys;
  auto section = FSections.find(AsciiUpper(TrimBlanks(Section)));
  if (section != FSections.end())
    for (const auto& item : section->second) keys.push_back(item.first);
  return keys;
}

// ---- The engine ---------------------------------------------------------------------------------

TCGIWinEngine::TCGIWinEngine(TComponent* AOwner, const TCGIEngineSettings& Settings)
    : TChannelEngine(AOwner, Settings) {
  AutoTerminate = Settings.AutoTerminate;
}

TCGIWinEngine::~TCGIWinEngine() = default;

namespace {

class TCGIWinRequestThread : public TThread {
public:
  TCGIWinRequestThread(TCGIWinEngine* Engine, std::string ProfileFile, std::string UpperName)
      : TThread(true), FEngine(Engine), FProfileFile(std::move(ProfileFile)), FUpperName(std::move(UpperName)) {
    // The thread deletes itself when it ends; nothing joins it.
    SetFreeOnTerminate(true);
  }

protected:
  void Execute() override {
    tWin.RequestThread = this;
    FEngine->RunQueuedProfile(FProfileFile, FUpperName);
  }

private:
  TCGIWinEngine* FEngine;
  std::string FProfileFile, FUpperName;
};

}  // namespace

void TCGIWinEngine::Start() {
  // An inactive engine does nothing here.
  if (!IsActive()) return;
  if (IsResidentInstance()) {
    MakeCurrent();
    GetApplication().SetTitle(ProcessHandover().TokenTitle());
    FTimer = std::make_unique<TTimer>();
    // The resident polls the queue every 60 ms.
    FTimer->SetInterval(60);
    FTimer->OnTimer = [this](TObject*) { ResidentTick(); };
    FTimer->SetEnabled(true);
    return;
  }
  // A CGI process started without a profile argument does nothing.
  if (ParamCount() < 1) return;
  MakeCurrent();
  // The profile path is made absolute so the queued name does not depend on this process's working
  // directory.
  const std::string profile = ExpandFileName(ParamStr(1));
  if (CGIMode == NormalMode) {
    RunProfile(profile);
    if (AutoTerminate) TerminateServer();
    return;
  }
  HandOver(profile);
  TerminateServer();
}

void TCGIWinEngine::HandOver(const std::string& ProfileFile) {
  InstallQuitSignals();
  THandoverFolder& folder = ProcessHandover();
  if (!HandoverFolderUsable()) return;
  // Queue names are upper case and are checked against kQueueNameMax before anything is queued.
  const std::string name = AsciiUpper(ProfileFile);
  if (name.size() > kQueueNameMax) {
    WriteLogLine("Profile file name too long: " + ProfileFile);
    return;
  }
  // The resident is started by hand's rules: without arguments where no web server is named in
  // the environment, else with "START_SERVER".
  const std::vector<std::string> args =
      GetEnvVar("SERVER_SOFTWARE").empty() ? std::vector<std::string>() : std::vector<std::string>{"START_SERVER"};
  // Appending is tried only on an existing queue; if the append succeeds but no resident holds the
  // token, one is started.
  bool queued = FileExists(folder.QueueFile()) && Handover::Append(folder, ProfileFile);
  if (queued && !ResidentInstanceAlive()) StartResidentInstance(args);
  // When there is no queue or the append failed, the queue is created, a resident is started, and
  // the append is retried up to ProfileStartAttempts times with a pause before each try.
  if (!queued) {
    Handover::CreateQueue(folder.QueueFile());
    StartResidentInstance(args);
    for (int attempt = 0; attempt < HandoverLimits::ProfileStartAttempts && !queued; ++attempt) {
      Sleep(HandoverLimits::ProfileStartPauseMs);
      queued = Handover::Append(folder, ProfileFile);
    }
  }
  if (!queued) {
    WriteLogLine("CGI server aborted");
    return;
  }
  switch (WaitForQueueEntry(ProfileFile)) {
    case ewFinished:  // the reply is in the output file
    // With the queue gone there is no entry left to withdraw.
    case ewAborted:
      break;
    case ewQuit:
    case ewServerGone:
    case ewStale:
    case ewTimedOut:
      // A request not yet taken is never run.
      Handover::Withdraw(folder, name);
      break;
  }
}

void TCGIWinEngine::ResidentTick() {
  // The timer is off during the round, so a long request is not entered again by the next tick; it
  // is switched back on at the end.
  FTimer->SetEnabled(false);
  if (QuitSignalled()) TerminateServer();
  bool queueLeft = true;
  try {
    queueLeft = ServeNextEntry();
  } catch (...) {
    // A failing round is dropped; the next tick tries again.
  }
  if (!queueLeft || !ResidentHandoverIntact()) TerminateServer();
  FTimer->SetEnabled(true);
}

bool TCGIWinEngine::ServeNextEntry() {
  THandoverFolder& folder = ProcessHandover();
  if (!ResidentHandoverIntact()) return false;
  std::string upperName;
  // With nothing taken, only the hand-over check decides whether the resident goes on.
  if (!Handover::TakeNext(folder, ekProfile, upperName, nullptr, nullptr, ResidentHandover()))
    return ResidentHandoverIntact();
  // The upper-case queue name is matched back to an existing file. When none is found, the entry
  // is finished without a run, so the queue does not stall on it.
  const std::string profile = FindPathNoCase(upperName);
  if (profile.empty()) {
    Handover::Finish(folder, upperName, ResidentHandover());
  } else if (CGIMode == ServerThreadMode) {
    (new TCGIWinRequestThread(this, profile, upperName))->Start();
  } else {
    RunQueuedProfile(profile, upperName);
  }
  return ResidentHandoverIntact();
}

void TCGIWinEngine::RunQueuedProfile(const std::string& ProfileFile, const std::string& UpperName) {
  THandoverFolder& folder = ProcessHandover();
  {
    // The heartbeat lasts only while the profile runs and has ended before Finish.
    TRequestHeartbeat heartbeat(ResidentHandover());
    RunProfile(ProfileFile);
  }
  Handover::Finish(folder, UpperName, ResidentHandover());
}

void TCGIWinEngine::RunProfile(const std::string& ProfileFile) {
  // Clearing here keeps nothing of an earlier request on this thread; clearing again after the run
  // releases the profile.
  tWin = TWinRequest();
  try {
    tWin.Profile = std::make_unique<TCGIIniFile>(ProfileFile);
  } catch (Exception& error) {
    // The request fails as any request does: to OnRequestError or to the log.
    if (OnRequestError)
      OnRequestError(this, error);
    else
      WriteLogLine("Unhandled exception : " + error.Message());
    return;
  }
  ExecuteRequest();
  tWin = TWinRequest();
}

void TCGIWinEngine::RunRequest() {
  // An empty or unwritable output name throws EFCreateError before any request event runs.
  const std::string output = tWin.Profile->ReadString("System", "Output File");
  tWin.Output = OpenFileHandle(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (tWin.Output < 0) throw EFCreateError("Cannot create file \"" + output + "\". " + std::strerror(errno));
  std::string content;
  // GetVariable turns this into the key "CONTENT FILE" and searches the variable sections for it.
  GetVariable("Content File", content);
  if (!content.empty()) tWin.Content = OpenFileHandle(content, O_RDONLY | O_CLOEXEC);
  // Only a multipart body requires the content file; otherwise a failed open leaves -1 and the
  // body reads as empty.
  if (!content.empty() && ContainsNoCase(GetContentType(), "MULTIPART/FORM-DATA;")) {
    if (tWin.Content < 0) throw EFOpenError("Cannot open file \"" + content + "\". " + std::strerror(errno));
    tWin.Multipart = true;
    ReadMultipart(tWin.FieldText);
  }
  // std::exchange passes true only on this engine's first request and stores false for every later
  // one.
  FireRequestEvents(std::exchange(FFirstRequest, false), CGIMode == NormalMode);
}

void TCGIWinEngine::FinishRequest() {
  THttpEngine::FinishRequest();
  // The files are closed after the base FinishRequest, so what it still writes reaches the output
  // file.
  CloseFile(tWin.Content);
  CloseFile(tWin.Output);
}

TThread* TCGIWinEngine::GetRequestThread() { return tWin.RequestThread; }

// The web server makes the status line from the header lines of the output file.
void TCGIWinEngine::WriteStatusLine() {}

void TCGIWinEngine::WriteChannel(const char* Data, size_t Count) {
  while (tWin.Output >= 0 && Count > 0) {
    // Writes go in pieces of at most 1024 bytes; EINTR is retried, and a zero or failed write
    // raises EWriteError.
    const ssize_t n = ::write(tWin.Output, Data, std::min<size_t>(Count, 1024));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EWriteError("Stream write error");
    Data += n;
    Count -= static_cast<size_t>(n);
  }
}

int TCGIWinEngine::ReadBytes(void* Buffer, int Count) {
  if (tWin.Content < 0 || Count <= 0) return 0;
  int done = 0;
  // The loop reads until Count bytes are in, so fewer come back only at end of file or on a read
  // error.
  while (done < Count) {
    const ssize_t n = ::read(tWin.Content, static_cast<char*>(Buffer) + done, static_cast<size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int>(n);
  }
  return done;
}

void TCGIWinEngine::GetVariable(const std::string& Name, std::string& Value) {
  Value.clear();
  if (!tWin.Profile) return;
  std::string name = AsciiUpper(Name);
  // "Content_Length" becomes "CONTENT LENGTH", the form profile keys are written in.
  for (char& c : name)
    if (c == '_') c = ' ';
  if (name == "SCRIPT NAME") name = "EXECUTABLE PATH";
  for (const char* section : kVariableSections)
    if (tWin.Profile->ValueExists(section, name)) {
      Value = tWin.Profile->ReadString(section, name);
      return;
    }
}

std::string TCGIWinEngine::GetCookie() {
  return tWin.Profile ? tWin.Profile->ReadString("EXTRA HEADERS", "COOKIE") : std::string();
}

int TCGIWinEngine::GetContentLength() {
  std::string text;
  GetVariable("Content Length", text);
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // "12" gives 12; "", "12a" and "-3" give 0.
  return text.empty() || *end != '\0' || value < 0 ? 0 : static_cast<int>(value);
}

void TCGIWinEngine::GetField(const std::string& Name, const std::string& Default, std::string& Value) {
  if (tWin.Multipart) {
    Value = GetUrlEncodedField(Name, tWin.FieldText, Default);
    return;
  }
  // GET requests, and calls made with no profile, read fields from the query string.
  if (AsciiUpper(GetRequestMethod()) == "GET" || !tWin.Profile) {
    Value = GetUrlEncodedField(Name, GetQueryString(), Default);
    return;
  }
  // One value, or the repeated form: Name, Name_1, Name_2, ... joined by CR LF.
  auto lookUp = [&](const std::string& Key, std::string& Found) {
    if (tWin.Profile->ValueExists("Form Literal", Key)) {
      Found = tWin.Profile->ReadString("Form Literal", Key);
      return true;
    }
    if (tWin.Profile->ValueExists("Form File", Key)) {
      Found = tWin.Profile->ReadString("Form File", Key);
      return true;
    }
    return tWin.Profile->ValueExists("Form External", Key) &&
           ReadExternalValue(tWin.Profile->ReadString("Form External", Key), Found);
  };
  std::string found;
  if (!lookUp(Name, found)) {
    Value = Default;
    return;
  }
  Value = found;
  // Reading stops at the first missing index: with Name=a, Name_1=b and Name_3=d, the value is
  // "a\r\nb".
  for (int i = 1; lookUp(Name + "_" + std::to_string(i), found); ++i) Value += "\r\n" + found;
}

std::unique_ptr<TStringList> TCGIWinEngine::GetFieldNames() {
  if (tWin.Multipart) return ParseFields(tWin.FieldText);
  if (AsciiUpper(GetRequestMethod()) != "POST" || !tWin.Profile) return ParseFields(GetQueryString());
  auto names = std::make_unique<TStringList>();
  for (const std::string& section : tWin.Profile->Sections()) {
    // Section names are stored in upper case, so this matches FORM LITERAL, FORM FILE and FORM
    // EXTERNAL.
    if (section.rfind("FORM", 0) != 0) continue;
    const std::vector<std::string> keys = tWin.Profile->Keys(section);
    for (const std::string& key : keys) {
      // Name_N repeats an earlier Name.
      const std::size_t cut = key.rfind('_');
      // "COLOR_2" is skipped when "COLOR" is in the same section; "COLOR_" and "COLOR_X" are
      // listed as names of their own.
      if (cut != std::string::npos && cut + 1 < key.size() &&
          key.find_first_not_of("0123456789", cut + 1) == std::string::npos &&
          tWin.Profile->ValueExists(section, key.substr(0, cut)))
        continue;
      names->Add(key);
    }
  }
  return names;
}

bool TCGIWinEngine::IsActive() {
  // Active outside a library, either when no web server is named in the environment or when
  // CGI_VERSION contains "WIN" in any case.
  return !IsLibrary() && (GetEnvVar("SERVER_SOFTWARE").empty() || ContainsNoCase(GetEnvVar("CGI_VERSION"), "WIN"));
}
