#include "client/core/port_holder.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr const char* kListenState = "0A";

std::string ReadProcFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// "HEX:PORT" of the tables: the address as the kernel prints it, 32-bit words each in this
// machine's byte order, and the port.
bool SplitAddress(const std::string& Field, std::string& Address, int& Port) {
  const std::size_t Colon = Field.find(':');
  if (Colon == std::string::npos) return false;
  Address = Field.substr(0, Colon);
  char* End = nullptr;
  const std::string PortText = Field.substr(Colon + 1);
  Port = static_cast<int>(std::strtol(PortText.c_str(), &End, 16));
  return End && *End == '\0' && !PortText.empty();
}

// The words of an address, each as it lies in memory (network order read as a number).
bool AddressWords(const std::string& Hex, std::vector<std::uint32_t>& Words) {
  if (Hex.size() != 8 && Hex.size() != 32) return false;
  Words.clear();
  for (std::size_t At = 0; At < Hex.size(); At += 8) {
    char* End = nullptr;
    const std::string Word = Hex.substr(At, 8);
    Words.push_back(static_cast<std::uint32_t>(std::strtoul(Word.c_str(), &End, 16)));
    if (!End || *End != '\0') return false;
  }
  return true;
}

// Bound where a connection to 127.0.0.1 arrives.
bool ReachedFromLoopback(const std::vector<std::uint32_t>& W) {
  const std::uint32_t Loopback = htonl(INADDR_LOOPBACK);
  if (W.size() == 1) return W[0] == Loopback || W[0] == 0;
  if (W[0] != 0 || W[1] != 0) return false;
  if (W[2] == 0) return W[3] == 0;                                        // ::
  return W[2] == htonl(0xFFFF) && (W[3] == Loopback || W[3] == 0);       // ::ffff:127.0.0.1
}

}  // namespace

std::vector<TPortListener> LoopbackListeners(int Port) {
  std::vector<TPortListener> Found;
  for (const char* Table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::istringstream Lines(ReadProcFile(Table));
    std::string Line;
    std::getline(Lines, Line);  // the heading
    while (std::getline(Lines, Line)) {
      // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
      std::istringstream Words(Line);
      std::array<std::string, 10> F;
      for (std::string& W : F) Words >> W;
      if (F[9].empty() || F[3] != kListenState) continue;
      std::string Address;
      int At = 0;
      std::vector<std::uint32_t> W;
      if (!SplitAddress(F[1], Address, At) || At != Port || !AddressWords(Address, W) ||
          !ReachedFromLoopback(W))
        continue;
      TPortListener L;
      L.Uid = static_cast<uid_t>(std::strtoul(F[7].c_str(), nullptr, 10));
      L.Inode = std::strtoul(F[9].c_str(), nullptr, 10);
      Found.push_back(L);
    }
  }
  return Found;
}

std::vector<pid_t> SocketHolders(unsigned long Inode) {
  std::vector<pid_t> Holders;
  const std::string Wanted = "socket:[" + std::to_string(Inode) + "]";
  DIR* Proc = ::opendir("/proc");
  if (!Proc) return Holders;
  while (const dirent* E = ::readdir(Proc)) {
    const std::string Pid = E->d_name;
    if (Pid.empty() || Pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string Fds = "/proc/" + Pid + "/fd";
    DIR* D = ::opendir(Fds.c_str());
    if (!D) continue;  // another user's, or gone
    while (const dirent* F = ::readdir(D)) {
      char Target[64];
      const ssize_t N = ::readlinkat(::dirfd(D), F->d_name, Target, sizeof Target);
      if (N > 0 && std::string(Target, static_cast<std::size_t>(N)) == Wanted) {
        Holders.push_back(static_cast<pid_t>(std::atol(Pid.c_str())));
        break;
      }
    }
    ::closedir(D);
  }
  ::closedir(Proc);
  return Holders;
}

pid_t ParentProcess(pid_t Pid) {
  // "pid (name) state ppid ...": the name may hold blanks and parentheses, the last ')' ends it.
  const std::string Stat = ReadProcFile("/proc/" + std::to_string(Pid) + "/stat");
  const std::size_t Close = Stat.rfind(')');
  if (Close == std::string::npos) return 0;
  std::istringstream Rest(Stat.substr(Close + 1));
  std::string State;
  long Parent = 0;
  Rest >> State >> Parent;
  return Rest ? static_cast<pid_t>(Parent) : 0;
}

std::vector<std::string> ProcessCommandLine(pid_t Pid) {
  const std::string Text = ReadProcFile("/proc/" + std::to_string(Pid) + "/cmdline");
  std::vector<std::string> Words;
  std::size_t At = 0;
  while (At < Text.size()) {
    const std::size_t End = Text.find('\0', At);
    Words.push_back(Text.substr(At, End == std::string::npos ? std::string::npos : End - At));
    if (End == std::string::npos) break;
    At = End + 1;
  }
  return Words;
}

std::string ProcessFolder(pid_t Pid) {
  char Target[4096];
  const std::string Link = "/proc/" + std::to_string(Pid) + "/cwd";
  const ssize_t N = ::readlink(Link.c_str(), Target, sizeof Target);
  return N > 0 && N < static_cast<ssize_t>(sizeof Target) ? std::string(Target, static_cast<std::size_t>(N)) : "";
}

std::string UserName(uid_t Uid) {
  std::array<char, 4096> Buffer{};
  passwd Entry{};
  passwd* Result = nullptr;
  if (::getpwuid_r(Uid, &Entry, Buffer.data(), Buffer.size(), &Result) == 0 && Result && Result->pw_name)
    return Result->pw_name;
  return std::to_string(Uid);
}
