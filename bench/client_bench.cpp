// The client's logic against the real stack (bin/hmserv, the web server, the server program with
// its resident instance) on a generated database of 20,000 records: the launcher's start until
// the port answers; login to the first record shown (server cold start included); one hand-over
// round trip (a handshake); Next (save, configuration, next) with an edit each time; and the
// logic's share of filling the window from a record buffer.
//
//   client_bench [RECORDS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/core/local_server.h"
#include "client/core/login_logic.h"
#include "client/core/record_window.h"
#include "net/http_client.h"
#include "platform/headless/event_loop_poll.h"
#include "platform/headless/headless_peer.h"
#include "platform/rtl/file_io.h"
#include "server/database_store.h"
#include "bench/bench_client.h"
#include "tests/loopback_listener.h"
#ifdef QN_BENCH_VIEW
#include "client/view.h"
#include "controls/grid/qn_list_view.h"
#endif

namespace fs = std::filesystem;
using qn_bench::Clock;
using qn_bench::Median;
constexpr auto Ms = qn_bench::MsSince;

namespace {

// Times every request it passes on.
class TTimingTransport : public TServerTransport {
public:
  explicit TTimingTransport(TServerTransport& Inner) : FInner(Inner) {}
  std::vector<double> Times;
  std::string Send(const TClientRequest& Request) override {
    const auto T0 = Clock::now();
    std::string Reply = FInner.Send(Request);
    Times.push_back(Ms(T0));
    return Reply;
  }

private:
  TServerTransport& FInner;
};

}  // namespace

int main(int argc, char** argv) {
  const int Records = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20000;
  THeadlessRun Headless;

  TBenchStack Stack("client_bench", FilledShippedDatabase(Records));
  const fs::path& R = Stack.Root;
  auto T0 = Clock::now();
  if (!Stack.Start()) return 1;
  const double StartMs = Ms(T0);

  TNetHTTPClient Web;
  Web.SetTimeOut(300);
  THttpTransport Http(Web);
  TTimingTransport Transport(Http);
  TServerSession Session(Transport);
  Stack.Aim(Session);
  TModelView View;
  TRecordWindow Window(Session, View);
  TLoginLogic Login(Session);

  T0 = Clock::now();
  const bool LoggedIn = Login.Login("Bench") == 1 && Window.OpenDatabase(nullptr);
  const double LoginMs = Ms(T0);
  if (!LoggedIn) {
    std::fprintf(stderr, "client_bench: the login failed\n");
    return 1;
  }

  const double ColdMs = Transport.Times.at(0);
  const std::size_t LoginRequests = Transport.Times.size();
  const std::vector<double> Trips = HandshakeTimes(Login, 50);
  std::vector<double> Nexts, Fills;
  for (int i = 0; i < 50; ++i) {
    View.Editors.Details[3] = "edited " + std::to_string(i);
    Window.Detail8Change(3);
    T0 = Clock::now();
    Window.nextClick();
    Nexts.push_back(Ms(T0));
  }
  Window.Buffers.Spare = Window.Buffers.Current;
  for (int i = 0; i < 2000; ++i) {
    T0 = Clock::now();
    Window.GetRecord("Insert");
    Fills.push_back(Ms(T0));
  }

#ifdef QN_BENCH_VIEW
  // The record window itself on the headless backend, filled from the same record buffer.  Its
  // folder has no web server, so its own start of the local server does nothing.
  std::vector<double> ViewFills;
  bool ViewShown = false;
  double ViewCreateMs = 0;
  {
    fs::create_directories(R / "view");
    T0 = Clock::now();
    TView Real(nullptr, TViewOptions{&Transport, (R / "view").string() + "/"});
    ViewCreateMs = Ms(T0);
    Real.ShowConfiguration(Window.Buffers.Configuration);
    std::array<std::string, 10> Texts;
    for (int i = 0; i < 10; ++i) Texts[i] = Window.Buffers.Current.Descriptions[i];
    for (int i = 0; i < 200; ++i) {
      T0 = Clock::now();
      Real.ShowRecord(Window.Buffers.Current, Texts);
      ViewFills.push_back(Ms(T0));
    }
    ViewShown = Real.RecordName->Text() == Window.Buffers.Current.Name &&
                Real.ItemList->Items().Count() == 100;
  }
#endif
  const double Trip = Median(Trips), Next = Median(Nexts);
  std::printf("records                                %d\n", Records);
  std::printf("web server start to port answering     %8.1f ms\n", StartMs);
  std::printf("login to first record (cold server)    %8.1f ms   target <= 1000 ms\n", LoginMs);
  std::printf("  of it: first request (server start)   %8.1f ms; %zu requests in all\n", ColdMs,
              LoginRequests);
  std::printf("hand-over round trip (handshake)       %8.2f ms   median of 50\n", Trip);
  std::printf("Next (save, configuration, next)       %8.2f ms   median of 50; target <= %.2f ms "
              "(3 round trips + 20 ms)\n",
              Next, 3 * Trip + 20);
  std::printf("window fill, logic's share             %8.4f ms   median of 2000; target <= 5 ms\n",
              Median(Fills));
#ifdef QN_BENCH_VIEW
  std::printf("window fill, TView on the headless back %8.3f ms   median of 200; target <= 5 ms\n",
              Median(ViewFills));
  std::printf("TView created (headless, no display)    %8.1f ms\n", ViewCreateMs);
  if (!ViewShown) std::fprintf(stderr, "client_bench: the window did not show the record\n");
#endif

  Window.CloseSequence({nullptr, nullptr, nullptr, [&] { Stack.Server.Stop(); }});
  TLocalServer::WaitForServerProgramEnd(Stack.Folder, 5000);
#ifdef QN_BENCH_VIEW
  return ViewShown ? 0 : 1;
#else
  return 0;
#endif
}
