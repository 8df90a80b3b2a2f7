// The client's look at who listens on its port, on a machine whose TCP table holds many
// connections: the look itself, beside a read of the kernel's whole text tables (what the look
// cost before it asked for the one port), and a request of a second client of the installation
// (which uses the first client's web server) beside the same request of the first, against the
// real stack.
//
//   port_look_bench [ENTRIES]      ENTRIES: the table's connection ends held (default 30,000)
//
// The connections are made on the loopback address and ended before the program ends: each is
// held by its client end alone, its server end waiting in a listener's queue, so that ENTRIES
// entries take half as many descriptors.  (The second client's own web server, which finds the
// port taken, says so on standard error before it ends, as it does beside a real first client.)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_client.h"
#include "client/core/port_holder.h"
#include "platform/sys/process.h"
#include "tests/loopback_listener.h"

using qn_bench::Clock;
using qn_bench::Median;
constexpr auto Ms = qn_bench::MsSince;

namespace {

// Connections on the loopback address, ended with the object: their client ends held open,
// their server ends left in the queues of listeners that never accept.
class THeldConnections {
public:
  explicit THeldConnections(int Connections) {
    constexpr int kQueue = 4096;  // the kernel's usual bound of a listener's queue
    while (static_cast<int>(FClients.size()) < Connections) {
      const TLoopbackListener L = OpenLoopbackListener(kQueue);
      FListeners.push_back(L.Fd);
      sockaddr_in A{};
      A.sin_family = AF_INET;
      A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      A.sin_port = htons(L.Port);
      for (int i = 0; i < kQueue && static_cast<int>(FClients.size()) < Connections; ++i) {
        const int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (Fd < 0) return;
        if (::connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0) {
          ::close(Fd);
          return;
        }
        FClients.push_back(Fd);
      }
    }
  }
  ~THeldConnections() {
    // The listeners first: their queued ends are reset, so the client ends close without
    // lingering in the table.
    for (const int Fd : FListeners) ::close(Fd);
    for (const int Fd : FClients) ::close(Fd);
  }
  THeldConnections(const THeldConnections&) = delete;
  THeldConnections& operator=(const THeldConnections&) = delete;
  int Count() const { return static_cast<int>(FClients.size()); }

private:
  std::vector<int> FListeners;
  std::vector<int> FClients;
};

std::size_t ReadWhole(const char* Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>()).size();
}

// The lines of the kernel's text tables of TCP sockets (each a socket, besides the headings).
int TableEntries() {
  int Lines = 0;
  for (const char* Table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream In(Table);
    std::string Line;
    std::getline(In, Line);
    while (std::getline(In, Line)) ++Lines;
  }
  return Lines;
}

}  // namespace

int main(int argc, char** argv) {
  const int Entries = argc > 1 ? std::max(2, std::atoi(argv[1])) : 30000;
  THeadlessRun Headless;
  // Each held connection takes one descriptor of this process.
  rlimit Files{};
  ::getrlimit(RLIMIT_NOFILE, &Files);
  Files.rlim_cur = Files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &Files);

  TBenchStack Stack("port_look_bench", FilledShippedDatabase(50));
  if (!Stack.Start()) return 1;
  // A second client of the installation: its own web server cannot take the port, held by the
  // first client's, which it then uses.
  TLocalServer Second;
  Second.Start(Stack.Folder, Stack.Port);
  for (int i = 0; i < 2000 && Second.Running(); ++i) Sleep(5);
  if (Second.Running()) {
    std::fprintf(stderr, "port_look_bench: the second client's web server did not end\n");
    return 1;
  }
  TBenchClient<> First(Stack), Other(Stack);
  const std::string URL = TLocalServer::ServerURL(Stack.Port);
  First.Session.BeforeSend = [&](const std::string& U) { Stack.Server.Revive(U); };
  Other.Session.BeforeSend = [&](const std::string& U) { Second.Revive(U); };
  if (!First.Open(argv[0]) || !Other.Open(argv[0])) return 1;

  const THeldConnections Held(Entries / 2);
  const int InTable = TableEntries();
  bool Found = false;
  const std::vector<double> Looks = [&] {
    std::vector<double> Times;
    for (int i = 0; i < 200; ++i) {
      const auto T0 = Clock::now();
      Found = LoopbackListeners(Stack.Port).size() == 1;
      Times.push_back(Ms(T0));
    }
    return Times;
  }();
  std::size_t TextBytes = 0;
  const double TextRead = Median([&] {
    std::vector<double> Times;
    for (int i = 0; i < 10; ++i) {
      const auto T0 = Clock::now();
      TextBytes = ReadWhole("/proc/net/tcp") + ReadWhole("/proc/net/tcp6");
      Times.push_back(Ms(T0));
    }
    return Times;
  }());
  // The same request (a handshake) of each client in turns.
  std::vector<double> Firsts, Seconds;
  for (int i = 0; i < 100; ++i) {
    auto T0 = Clock::now();
    First.Login.Handshake("Bench");
    Firsts.push_back(Ms(T0));
    T0 = Clock::now();
    Other.Login.Handshake("Bench");
    Seconds.push_back(Ms(T0));
  }

  std::printf("TCP table entries                        %d (%d connections held here, both ends)\n", InTable,
              Held.Count());
  std::printf("look at the port's listeners             %8.3f ms   median of 200 (max %.3f); target < 1 ms%s\n",
              Median(Looks), *std::max_element(Looks.begin(), Looks.end()),
              Found ? "" : "; THE WEB SERVER WAS NOT FOUND");
  std::printf("  the kernel's text tables read whole    %8.3f ms   median of 10 (%zu bytes)\n", TextRead, TextBytes);
  std::printf("request of the first client (handshake)  %8.3f ms   median of 100\n", Median(Firsts));
  std::printf("the same of a second client              %8.3f ms   median of 100, in turns with the first\n",
              Median(Seconds));
  std::printf("load                                     %s\n", qn_bench::LoadAverage().c_str());
  Stack.Server.Stop();
  TLocalServer::WaitForServerProgramEnd(Stack.Folder, 5000);
  return Found ? 0 : 1;
}
