#include "client/core/port_holder.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

std::string ReadProcFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// Bound where a connection to 127.0.0.1 arrives: 127.0.0.1 or every address over IPv4; over
// IPv6 every address unless the socket takes IPv6 alone, or 127.0.0.1 (or every IPv4 address) as
// a mapped address.  (::1 and the other loopback addresses of IPv4 are not reached.)
bool ReachedFromLoopback(const inet_diag_msg& M, bool V6Only) {
  const std::uint32_t* W = M.id.idiag_src;  // network order, as the kernel keeps them
  const std::uint32_t Loopback = htonl(INADDR_LOOPBACK);
  if (M.idiag_family == AF_INET) return W[0] == Loopback || W[0] == 0;
  if (M.idiag_family != AF_INET6 || W[0] != 0 || W[1] != 0) return false;
  if (W[2] == 0) return W[3] == 0 && !V6Only;                       // ::
  return W[2] == htonl(0xFFFF) && (W[3] == Loopback || W[3] == 0);  // ::ffff:127.0.0.1
}

// Closes the descriptor when it goes out of scope.
struct TFd {
  int Fd;
  ~TFd() {
    if (Fd >= 0) ::close(Fd);
  }
};

[[noreturn]] void Fail(const std::string& What, int Error) {
  throw std::runtime_error("the kernel's list of listening sockets could not be read (" + What + ": " +
                           std::strerror(Error) + ")");
}

// One question to the kernel's socket diagnostics: the listening TCP sockets of the family at
// the port (the kernel leaves out every other socket, so the answer's size does not grow with
// the machine's connections).
void AskForListeners(int Socket, int Family, int Port, std::uint32_t Sequence, std::vector<TPortListener>& Found) {
  struct {
    nlmsghdr Head;
    inet_diag_req_v2 Request;
    rtattr Filter;
    inet_diag_bc_op Code[2];  // source port == Port: accepted at the end, else past it (refused)
  } Question{};
  static_assert(sizeof Question == NLMSG_LENGTH(sizeof(inet_diag_req_v2)) + RTA_LENGTH(2 * sizeof(inet_diag_bc_op)));
  Question.Head.nlmsg_len = sizeof Question;
  Question.Head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  Question.Head.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  Question.Head.nlmsg_seq = Sequence;
  Question.Request.sdiag_family = static_cast<std::uint8_t>(Family);
  Question.Request.sdiag_protocol = IPPROTO_TCP;
  Question.Request.idiag_states = 1u << TCP_LISTEN;
  Question.Request.id.idiag_sport = htons(static_cast<std::uint16_t>(Port));
  Question.Filter.rta_type = INET_DIAG_REQ_BYTECODE;
  Question.Filter.rta_len = RTA_LENGTH(sizeof Question.Code);
  Question.Code[0] = {INET_DIAG_BC_S_EQ, sizeof Question.Code, sizeof Question.Code + 4};
  Question.Code[1] = {0, 0, static_cast<unsigned short>(Port)};
  sockaddr_nl Kernel{};
  Kernel.nl_family = AF_NETLINK;
  if (::sendto(Socket, &Question, sizeof Question, 0, reinterpret_cast<sockaddr*>(&Kernel), sizeof Kernel) < 0)
    Fail("send", errno);
  alignas(nlmsghdr) char Buffer[16384];
  for (;;) {
    sockaddr_nl From{};
    socklen_t FromSize = sizeof From;
    const ssize_t Got = ::recvfrom(Socket, Buffer, sizeof Buffer, 0, reinterpret_cast<sockaddr*>(&From), &FromSize);
    if (Got < 0) {
      if (errno == EINTR) continue;
      Fail("receive", errno);
    }
    if (From.nl_pid != 0) continue;  // only the kernel answers
    std::size_t Left = static_cast<std::size_t>(Got);
    for (const nlmsghdr* H = reinterpret_cast<const nlmsghdr*>(Buffer); NLMSG_OK(H, Left); H = NLMSG_NEXT(H, Left)) {
      if (H->nlmsg_seq != Sequence) continue;
      if (H->nlmsg_type == NLMSG_DONE) {
        // (The end of a dump carries the dump's error, when one cut it short.)
        int Error = 0;
        if (H->nlmsg_len >= NLMSG_LENGTH(sizeof Error)) std::memcpy(&Error, NLMSG_DATA(H), sizeof Error);
        if (Error < 0) Fail("answer", -Error);
        return;
      }
      if (H->nlmsg_type == NLMSG_ERROR) {
        const auto* E = static_cast<const nlmsgerr*>(NLMSG_DATA(H));
        if (H->nlmsg_len < NLMSG_LENGTH(sizeof *E)) Fail("answer", EPROTO);
        if (E->error == 0) continue;
        Fail("question", -E->error);
      }
      if (H->nlmsg_type != SOCK_DIAG_BY_FAMILY || H->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
      const auto* M = static_cast<const inet_diag_msg*>(NLMSG_DATA(H));
      if (M->idiag_state != TCP_LISTEN || ntohs(M->id.idiag_sport) != Port) continue;
      bool V6Only = false;
      int AttrLeft = static_cast<int>(H->nlmsg_len - NLMSG_LENGTH(sizeof *M));
      for (const rtattr* A = reinterpret_cast<const rtattr*>(M + 1); RTA_OK(A, AttrLeft); A = RTA_NEXT(A, AttrLeft))
        if (A->rta_type == INET_DIAG_SKV6ONLY && RTA_PAYLOAD(A) >= 1)
          V6Only = *static_cast<const std::uint8_t*>(RTA_DATA(A)) != 0;
      if (!ReachedFromLoopback(*M, V6Only)) continue;
      TPortListener L;
      L.Uid = static_cast<uid_t>(M->idiag_uid);
      L.Inode = M->idiag_inode;
      Found.push_back(L);
    }
  }
}

// True when the process holds a descriptor of the socket ("socket:[inode]" as its link reads).
bool HoldsSocket(const std::string& Pid, const std::string& Wanted) {
  const std::string Fds = "/proc/" + Pid + "/fd";
  DIR* D = ::opendir(Fds.c_str());
  if (!D) return false;  // another user's, or gone
  bool Held = false;
  while (const dirent* F = ::readdir(D)) {
    char Target[64];
    const ssize_t N = ::readlinkat(::dirfd(D), F->d_name, Target, sizeof Target);
    if (N > 0 && std::string(Target, static_cast<std::size_t>(N)) == Wanted) {
      Held = true;
      break;
    }
  }
  ::closedir(D);
  return Held;
}

std::string SocketLink(unsigned long Inode) { return "socket:[" + std::to_string(Inode) + "]"; }

}  // namespace

std::vector<TPortListener> LoopbackListeners(int Port) {
  std::vector<TPortListener> Found;
  const TFd Socket{::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)};
  if (Socket.Fd < 0) Fail("socket", errno);
  // The kernel answers at once; a second is beyond any wait it could need.
  const timeval Bound{1, 0};
  ::setsockopt(Socket.Fd, SOL_SOCKET, SO_RCVTIMEO, &Bound, sizeof Bound);
  AskForListeners(Socket.Fd, AF_INET, Port, 1, Found);
  // A kernel without IPv6 has no family to ask about, and no listener of it.
  try {
    AskForListeners(Socket.Fd, AF_INET6, Port, 2, Found);
  } catch (const std::runtime_error&) {
    if (::access("/proc/net/if_inet6", F_OK) == 0) throw;
  }
  return Found;
}

std::vector<pid_t> SocketHolders(unsigned long Inode) {
  std::vector<pid_t> Holders;
  const std::string Wanted = SocketLink(Inode);
  DIR* Proc = ::opendir("/proc");
  if (!Proc) return Holders;
  while (const dirent* E = ::readdir(Proc)) {
    const std::string Pid = E->d_name;
    if (Pid.empty() || Pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (HoldsSocket(Pid, Wanted)) Holders.push_back(static_cast<pid_t>(std::atol(Pid.c_str())));
  }
  ::closedir(Proc);
  return Holders;
}

TSocketHolderWatch::~TSocketHolderWatch() { Clear(); }

void TSocketHolderWatch::Clear() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FInode = 0;
}

bool TSocketHolderWatch::Watch(pid_t Pid, unsigned long Inode) {
  Clear();
  const int Fd = static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
  if (Fd < 0) return false;  // (closed at an exec, as every process descriptor)
  // Held by the process the descriptor names, not by one that got its id since it was found.
  if (!HoldsSocket(std::to_string(Pid), SocketLink(Inode))) {
    ::close(Fd);
    return false;
  }
  FFd = Fd;
  FInode = Inode;
  return true;
}

bool TSocketHolderWatch::Holds(unsigned long Inode) const {
  if (FFd < 0 || Inode == 0 || Inode != FInode) return false;
  pollfd P{FFd, POLLIN, 0};
  return ::poll(&P, 1, 0) == 0;  // readable once the process has ended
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
