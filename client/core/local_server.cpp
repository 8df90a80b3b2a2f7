#include "client/core/local_server.h"

#include <arpa/inet.h>
#include <limits.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "client/core/port_holder.h"
#include "platform/rtl/file_io.h"
#include "platform/rtl/path_text.h"
#include "platform/rtl/sysutils.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/ui/modal_service.h"

namespace {

// The web servers this process started and has not stopped. An exit that leaves the windows
// standing (the display went away under the running program) still ends them, and so the
// resident server instance behind them.
std::set<TLocalServer*>& Started() {
  static auto* Servers = new std::set<TLocalServer*>;
  return *Servers;
}

void StopStartedServers() {
  const std::vector<TLocalServer*> Servers(Started().begin(), Started().end());
  for (TLocalServer* Server : Servers) Server->Stop();
}

}  // namespace

TLocalServer::TLocalServer() = default;
TLocalServer::~TLocalServer() { Stop(); }

int TLocalServer::PortFromEnvironment() {
  const std::string Text = GetEnvironmentVariable("QN_PORT");
  if (Text.empty() || Text.size() > 5 || Text.find_first_not_of("0123456789") != std::string::npos)
    return 6777;
  const int Port = std::atoi(Text.c_str());
  return Port >= 1 && Port <= 65535 ? Port : 6777;
}

std::string TLocalServer::ServerURL(int Port) {
  return "http://127.0.0.1:" + std::to_string(Port) + "/database/qnserver.exe";
}

std::string TLocalServer::LoginAddress(const std::string& Remembered, const std::string& LocalURL) {
  const std::size_t Scheme = Remembered.find("://");
  const std::size_t Start = Scheme == std::string::npos ? 0 : Scheme + 3;
  std::string Host = Remembered.substr(Start, Remembered.find('/', Start) - Start);
  if (!Host.empty() && Host.front() == '[') Host = Host.substr(1, Host.find(']') - 1);  // [::1]:6777
  else Host = Host.substr(0, Host.find(':'));
  for (char& C : Host) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  const bool Loopback = Host == "localhost" || Host == "::1" || Host.rfind("127.", 0) == 0;
  return Host.empty() || Loopback ? LocalURL : Remembered;
}

static std::string DatabaseFolder(const std::string& ProgramFolder) {
  return ProgramFolder + "Data/database/";
}

std::vector<std::string> TLocalServer::HandOverFolders(const std::string& ProgramFolder) {
  std::vector<std::string> Folders;
  // A link is never the hand-over folder: what it names is not emptied.
  for (const std::string& Path : FindFiles(DatabaseFolder(ProgramFolder) + "temp", faDirectory)) {
    struct stat St {};
    if (::lstat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) Folders.push_back(Path);
  }
  return Folders;
}

int TLocalServer::EmptyHandOverFolders(const std::string& ProgramFolder) {
  int Deleted = 0;
  for (const std::string& Folder : HandOverFolders(ProgramFolder)) {
    for (const std::string& File : FindFiles(Folder + "/*")) {
      struct stat St {};
      if (::lstat(File.c_str(), &St) == 0 && S_ISREG(St.st_mode) && DeleteFile(File)) ++Deleted;
    }
  }
  return Deleted;
}

int TLocalServer::ServerProgramInstances(const std::string& ProgramFolder) {
  const std::string Program = DatabaseFolder(ProgramFolder) + "qnserver.exe";
  const std::string Prefix = Program + std::string(1, '\0');
  int Count = 0;
  for (const std::string& Entry : FindFiles("/proc/*", faDirectory)) {
    const std::string Pid = Entry.substr(Entry.rfind('/') + 1);
    if (Pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string Cmd;
    try {
      Cmd = ReadFileBytes(Entry + "/cmdline");
    } catch (const std::exception&) {
      continue;  // ended meanwhile
    }
    if (Cmd.rfind(Prefix, 0) == 0) ++Count;
  }
  return Count;
}

bool TLocalServer::WaitForServerProgramEnd(const std::string& ProgramFolder, int TimeoutMs) {
  for (int Waited = 0;; Waited += 50) {
    if (ServerProgramInstances(ProgramFolder) == 0) return true;
    if (Waited >= TimeoutMs) return false;
    Sleep(50);
  }
}

namespace {
// Why the installation's data folder, program folder or server program may not be served (the
// server's rule, which holds for every folder above them too); empty when all keep it.
std::string InstallationFolderRefusal(const std::string& ProgramFolder) {
  const std::string Database = DatabaseFolder(ProgramFolder);
  std::string Why;
  for (const auto& [What, Folder] : {std::pair<const char*, std::string>{"data folder", ProgramFolder + "Data"},
                                     {"program folder", Database.substr(0, Database.size() - 1)}})
    if (Why.empty()) Why = FolderOpenToOthers(What, Folder);
  if (Why.empty()) Why = ProgramOpenToOthers(Database + "qnserver.exe");
  return Why.empty() ? Why : Why + "; the server is not started until then";
}
}  // namespace

bool TLocalServer::Start(const std::string& ProgramFolder, int Port) {
  Stop();
  FFolder = ProgramFolder;
  FPort = Port;
  FRefusalShown = false;
  // The data folders and the hand-over folder as the server program names it (unless one of
  // another case is there) hold the databases and every client's requests and replies: those
  // made here are this user's alone, whatever the umask.  One that was there is left as it is:
  // when it breaks the server's rule the web server is not started, and the person is told.
  const std::string Database = DatabaseFolder(ProgramFolder);
  if (ForceDirectories(Database, 0700)) {
    FFolderRefusal = InstallationFolderRefusal(ProgramFolder);
    if (!FFolderRefusal.empty()) return false;
    if (HandOverFolders(ProgramFolder).empty()) CreateDir(Database + "Temp", 0700);
  }
  return Launch();
}

bool TLocalServer::Launch() {
  FProcess = StartProcess(FFolder + "bin/hmserv", {FFolder + "Data", std::to_string(FPort)}, TChildLife::EndsWithStarter);
  if (!FProcess) return false;
  static const bool AtExit = std::atexit(StopStartedServers) == 0;
  (void)AtExit;
  Started().insert(this);
  FOwned = true;
  FWaitedFor = false;
  FCheckedSocket = 0;
  return true;
}

void TLocalServer::RefuseAnOpenFolder() {
  FFolderRefusal = InstallationFolderRefusal(FFolder);
  if (FFolderRefusal.empty()) {
    FRefusalShown = false;
    Launch();
    return;
  }
  if (!FRefusalShown) {
    FRefusalShown = true;  // once, not at every idle refresh
    MessageDlg(FFolderRefusal, mtError, TMsgDlgButtons{mbOK});
  }
  throw EDataFolderRefused(FFolderRefusal);
}

bool TLocalServer::LocalURL(const std::string& URL, int Port) {
  const std::string Lower = LowerCase(URL);
  for (const char* Host : {"http://127.0.0.1:", "http://localhost:"}) {
    const std::string Prefix = Host + std::to_string(Port);
    if (Lower.rfind(Prefix, 0) == 0 && (Lower.size() == Prefix.size() || Lower[Prefix.size()] == '/'))
      return true;
  }
  return false;
}

namespace {
// How long the first request waits for a web server that runs but does not listen yet.
constexpr int kFirstRequestWaitMs = 5000;
}  // namespace

bool TLocalServer::Revive(const std::string& URL, int TimeoutMs) {
  if (FFolder.empty() || !LocalURL(URL, FPort)) return false;
  if (!FFolderRefusal.empty()) RefuseAnOpenFolder();
  // Whatever listens on the port gets the request only when it is this installation's web server
  // (a save sent to another user's listener would be acknowledged and stored nowhere).  It is
  // looked at before anything connects there (a listener that never accepts would hold each
  // connection), and again once a web server of ours was waited for.  A listener found to be this
  // installation's web server (this object's, or a first client's for a second) is not looked at
  // again while the process found holding it lives: no other program can take the port from a
  // listening socket, so each start of a web server is looked at once, not each request.
  if (!FHolder.Holds(FCheckedSocket)) RefuseATakenPort();
  bool Revived = false;
  if (FOwned && Running()) {
    // Started moments ago (Login pressed as soon as the window shows): the first request waits
    // until it listens; the later ones go at once.
    if (!FWaitedFor) {
      FWaitedFor = true;
      WaitWhileRunning(std::min(TimeoutMs, kFirstRequestWaitMs));
      RefuseATakenPort();
    }
  } else if (FOwned && !Answers(FPort)) {
    // The hand-over files stay: the resident instance may still serve another client.
    if (Launch()) {
      FWaitedFor = true;
      Revived = WaitWhileRunning(TimeoutMs);
      RefuseATakenPort();
    }
  }
  return Revived;
}

void TLocalServer::RefuseATakenPort() {
  const std::string Taken = PortTakenMessage();
  if (Taken.empty()) {
    FTakenShown = false;
    return;
  }
  if (!FTakenShown) {
    FTakenShown = true;  // once, not at every idle refresh
    MessageDlg(Taken, mtError, TMsgDlgButtons{mbOK});
  }
  throw ELocalPortTaken(Taken);
}

namespace {
// The real path of an existing folder; empty when it cannot be resolved.
std::string RealFolder(const std::string& Path) {
  char Resolved[PATH_MAX];
  return ::realpath(Path.c_str(), Resolved) ? std::string(Resolved) : std::string();
}
}  // namespace

bool TLocalServer::ServesThisInstallation(pid_t Holder) const {
  const pid_t Ours = FProcess && FOwned ? FProcess->Pid() : 0;
  const std::string Data = RealFolder(FFolder + "Data");
  // The launcher runs the web server as its child: "sh .../bin/hmserv DATAFOLDER PORT".
  for (pid_t Pid = Holder; Pid > 1; Pid = ParentProcess(Pid)) {
    if (Pid == Ours) return true;
    const std::vector<std::string> Words = ProcessCommandLine(Pid);
    for (std::size_t i = 0; i + 2 < Words.size(); ++i) {
      const std::string& PortWord = Words[i + 2];
      if (ExtractFileName(Words[i]) != "hmserv" || PortWord.empty() || PortWord.size() > 9 ||
          PortWord.find_first_not_of("0123456789") != std::string::npos || std::atoi(PortWord.c_str()) != FPort)
        continue;
      std::string Folder = Words[i + 1];
      if (Folder.empty()) continue;
      if (Folder.front() != '/') Folder = ProcessFolder(Pid) + "/" + Folder;
      if (!Data.empty() && RealFolder(Folder) == Data) return true;
    }
  }
  return false;
}

std::string TLocalServer::PortTakenMessage() {
  const uid_t Self = ::geteuid();
  std::string Holder;
  std::vector<TPortListener> Listeners;
  try {
    Listeners = LoopbackListeners(FPort);
  } catch (const std::runtime_error& E) {
    return "Port " + std::to_string(FPort) + " of this machine could not be checked: " + E.what() +
           ", so nothing is sent there.";
  }
  for (const TPortListener& L : Listeners) {
    if (L.Uid != Self) {
      Holder = "a program of the user " + UserName(L.Uid);
      break;
    }
    if (L.Inode == FCheckedSocket) continue;
    bool Ours = false;
    for (pid_t Pid : SocketHolders(L.Inode))
      if (!Ours && ServesThisInstallation(Pid)) {
        Ours = true;
        FHolder.Watch(Pid, L.Inode);  // (when it cannot be watched, the next request looks again)
      }
    if (!Ours) {
      Holder = "another program";
      break;
    }
    FCheckedSocket = L.Inode;
  }
  if (Holder.empty()) return "";
  const int Other = FPort < 65535 ? FPort + 1 : FPort - 1;
  return "Port " + std::to_string(FPort) + " of this machine is taken by " + Holder +
         ", not by this installation's server, so nothing is sent there.  Choose another port: "
         "close the program and start it again with QN_PORT set to a free port, for example\n\n"
         "QN_PORT=" + std::to_string(Other) + " " + FFolder + "qnclient";
}

bool TLocalServer::WaitWhileRunning(int TimeoutMs) {
  // A web server that cannot start (its program missing, the port taken meanwhile) ends: the
  // request then fails at once rather than after the whole wait.
  for (int Waited = 0;; Waited += 5) {
    if (Answers(FPort)) return true;
    if (Waited >= TimeoutMs || !Running()) return false;
    Sleep(5);
  }
}

bool TLocalServer::Answers(int Port) {
  const int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Fd < 0) return false;
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_port = htons(static_cast<std::uint16_t>(Port));
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool Ok = ::connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
  ::close(Fd);
  return Ok;
}

bool TLocalServer::WaitUntilAnswering(int Port, int TimeoutMs) {
  for (int Waited = 0;; Waited += 5) {
    if (Answers(Port)) return true;
    if (Waited >= TimeoutMs) return false;
    Sleep(5);
  }
}

bool TLocalServer::Running() const { return FProcess && FProcess->Running(); }

void TLocalServer::Stop() {
  Started().erase(this);
  FOwned = false;
  FFolderRefusal.clear();
  if (FProcess) {
    TerminateProcess(*FProcess, 0);
    FProcess.reset();
  }
  if (!FFolder.empty()) EmptyHandOverFolders(FFolder);
}
