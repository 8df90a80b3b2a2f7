// A listening TCP socket on 127.0.0.1 at a free port, for tests and benchmarks that play the
// server end.  Every step is checked: a socket that could not be bound or put to listen raises
// instead of leaving the test to talk to nothing.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

struct TLoopbackListener {
  int Fd = -1;
  unsigned short Port = 0;
};

inline TLoopbackListener OpenLoopbackListener(int Backlog = 8) {
  TLoopbackListener L;
  auto fail = [&L](const char* step) {
    const std::string text = std::string("loopback listener: ") + step + ": " + std::strerror(errno);
    if (L.Fd >= 0) ::close(L.Fd);
    throw std::runtime_error(text);
  };
  L.Fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (L.Fd < 0) fail("socket");
  const int one = 1;
  if (::setsockopt(L.Fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) fail("setsockopt");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  if (::bind(L.Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) fail("bind");
  if (::listen(L.Fd, Backlog) != 0) fail("listen");
  socklen_t len = sizeof a;
  if (::getsockname(L.Fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) fail("getsockname");
  L.Port = ::ntohs(a.sin_port);
  return L;
}

// A listener on 127.0.0.1 at Port held by a child process running as another user (nobody),
// for the checks of a port another local user took first; with a Reply, it answers every
// connection with it once it has read from it.  Only root can start it: Error then says why there
// is none (the test reports a skip with it).  The child ends with the object.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

struct TOtherUsersListener {
  pid_t Child = -1;
  uid_t Uid = 65534;
  std::string Error;

  explicit TOtherUsersListener(unsigned short Port, const std::string& Reply = "") {
    if (::geteuid() != 0) {
      Error = "holding a port as another user needs root";
      return;
    }
    int Ready[2], Hold[2];
    if (::pipe2(Ready, O_CLOEXEC) != 0 || ::pipe2(Hold, O_CLOEXEC) != 0) {
      Error = std::string("pipe: ") + std::strerror(errno);
      return;
    }
    Child = ::fork();
    if (Child == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
      ::close(Ready[0]);
      ::close(Hold[1]);
      char Step = 'u';
      int Fd = -1;
      if (::setgroups(0, nullptr) == 0 && ::setgid(Uid) == 0 && ::setuid(Uid) == 0) {
        Step = 's';
        Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        a.sin_port = ::htons(Port);
        if (Fd >= 0 && ::setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
            ::bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(Fd, 8) == 0)
          Step = 'k';
      }
      if (::write(Ready[1], &Step, 1) != 1) ::_exit(1);
      char Byte;
      if (Reply.empty() || Step != 'k') {
        while (::read(Hold[0], &Byte, 1) > 0) {
        }  // until the test closes its end (or kills it)
        ::_exit(0);
      }
      for (;;) {
        const int Peer = ::accept(Fd, nullptr, nullptr);
        if (Peer < 0) ::_exit(0);
        char Request[65536];
        if (::read(Peer, Request, sizeof Request) > 0 &&
            ::send(Peer, Reply.data(), Reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(Reply.size()))
          ::_exit(1);
        ::close(Peer);
      }
    }
    ::close(Ready[1]);
    ::close(Hold[0]);
    FHold = Hold[1];
    char Step = 0;
    if (Child < 0 || ::read(Ready[0], &Step, 1) != 1) Step = 'f';
    ::close(Ready[0]);
    if (Step != 'k')
      Error = Step == 'u' ? "cannot become the user nobody" : Step == 's' ? "nobody cannot listen on the port"
                                                                          : "the child did not start";
  }
  ~TOtherUsersListener() {
    if (FHold >= 0) ::close(FHold);
    if (Child > 0) {
      ::kill(Child, SIGKILL);
      ::waitpid(Child, nullptr, 0);
    }
  }
  TOtherUsersListener(const TOtherUsersListener&) = delete;
  TOtherUsersListener& operator=(const TOtherUsersListener&) = delete;
  bool Listening() const { return Error.empty(); }

private:
  int FHold = -1;
};
