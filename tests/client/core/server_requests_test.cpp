#include "client/core/server_requests.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "client/core/local_server.h"
#include "client/core/port_holder.h"
#include "client/core/recording_transport.h"
#include "net/http_client.h"
#include "platform/headless/headless_peer.h"
#include "platform/sys/process.h"
#include "platform/ui/shell.h"
#include "tests/client/core/client_fixture.h"
#include "tests/loopback_listener.h"
#include "tests/net/net_test_support.h"

TEST(RequestTextTest, QueryEncodingAndDecoding) {
  TRecordingTransport T;
  TServerSession S(T);
  S.InitializeRequest();
  S.SetParameter("Function", "Add", true);
  S.SetParameter("Amount", "-1", false);
  EXPECT_EQ(S.RequestParameters, "?Function=Add&Amount=%2D1");
  EXPECT_EQ(URLEncodeValue("a b:c"), "a+b%3Ac");
  EXPECT_EQ(URLEncodeValue("a b", false), "a%20b");
  EXPECT_EQ(URLEncodeValue("./\\\xE9"), "%2E%2F%5C%E9");
  EXPECT_EQ(URLEncodeValue(""), "");
  EXPECT_EQ(URLDecodeValue("a+b%41"), "a bA");
  EXPECT_EQ(URLDecodeValue("%zz!"), std::string(1, '\0') + "!");
  EXPECT_EQ(HexTextToInt64("ffH"), 255);
  EXPECT_EQ(HexTextToInt64("1g"), 0);
  EXPECT_EQ(HexTextToInt64("7FFFFFFFFFFFFFFF"), INT64_MAX);
  std::string Target = "base";
  AddURLParameter(Target, "Name", "x&y", true);
  EXPECT_EQ(Target, "base?Name=x%26y");
}

TEST(RequestTextTest, ReplyLinesAndJudgement) {
  const std::string Jump = "<HTML>\r\nBarcode Field: x\r\nSUCCESS\r\nABCDEFGH\r\n</HTML>\r\n";
  auto Lines = SplitReplyLines(Jump);
  ASSERT_EQ(Lines.size(), 6u);
  EXPECT_EQ(Lines.back(), "");
  EXPECT_TRUE(JudgeReply("Jump", Lines));
  // Without the closing line end line 1 is tested.
  EXPECT_FALSE(JudgeReply("Jump", SplitReplyLines(Jump.substr(0, Jump.size() - 2))));
  // Decoding applies only to lines ended by CR.
  Lines = SplitReplyLines("a+b%41\r\na+b%41");
  EXPECT_EQ(Lines, (std::vector<std::string>{"a bA", "a+b%41"}));
  EXPECT_EQ(SplitReplyLines("no breaks").size(), 1u);
  EXPECT_FALSE(JudgeReply("Quantity", SplitReplyLines("SUCCESS")));
  EXPECT_TRUE(JudgeReply("Quantity", SplitReplyLines("x\r\nsuccess\r\n")));
  EXPECT_TRUE(JudgeReply("Anything", {}));
  EXPECT_FALSE(JudgeReply("Replace", SplitReplyLines("<HTML>\r\nSuccess")));  // 2 lines
  EXPECT_TRUE(JudgeReply("Replace", SplitReplyLines("<HTML>\r\nSuccess\r\n")));
  EXPECT_FALSE(JudgeReply("EmailList", SplitReplyLines("a\r\nb\r\nc\r\n")));

  TRecordingTransport T;
  TServerSession S(T);
  T.Reply = [&](const TClientRequest&) { return Jump; };
  S.InitializeRequest();
  S.SetParameter("Barcode", "x", true);
  ASSERT_TRUE(S.GetServerPath());
  EXPECT_EQ(T.Requests[0].UserAgent, "Z:");
  EXPECT_EQ(T.Requests[0].URL, "?Barcode=x");
  std::string Code;
  EXPECT_TRUE(S.CheckResult("Jump", nullptr, &Code));
  EXPECT_EQ(Code, "ABCDEFGH");
}

TEST(RequestTextTest, SaveRepliesNamesAndDatabaseNames) {
  EXPECT_TRUE(IsSaveReply("<HTML>12</HTML>"));
  EXPECT_TRUE(IsSaveReply("<HTML>0</HTML>\r\n"));
  EXPECT_FALSE(IsSaveReply("<HTML></HTML>"));
  EXPECT_FALSE(IsSaveReply("<HTML>Error in record save.</HTML>"));
  EXPECT_FALSE(IsSaveReply("<HTML>Load Error120<HTML>"));
  EXPECT_FALSE(IsSaveReply(""));
  EXPECT_TRUE(IsErrorReply("<HTML>Error in file retreive for x.res</HTML>"));
  EXPECT_FALSE(IsErrorReply("<HTML>ResumeABC.res3</HTML>"));

  EXPECT_EQ(SafeBaseName("../../etc/passwd"), "passwd");
  EXPECT_EQ(SafeBaseName("c:\\docs\\cv.doc"), "cv.doc");
  EXPECT_EQ(SafeBaseName(".."), "");
  EXPECT_EQ(SafeBaseName("a/."), "");
  EXPECT_EQ(SafeBaseName("dir/"), "");
  EXPECT_EQ(SafeBaseName(""), "");

  EXPECT_TRUE(ValidDatabaseName("Demo 2"));
  for (const char* Bad : {"", "a;b", "a:b", "a/b", "a\\b", "a\nb", "a\x7f"})
    EXPECT_FALSE(ValidDatabaseName(Bad)) << Bad;
}

TEST(RequestSessionTest, RequestsNeverNest) {
  TRecordingTransport T;
  TServerSession S(T);
  S.ServerURL = "http://h/database/qnserver.exe";
  S.DatabaseName = "Demo";
  std::vector<bool> Locks;
  S.OnEnableForm = [&](bool Enable) { Locks.push_back(Enable); };
  bool Refused = false;
  T.Reply = [&](const TClientRequest&) {
    EXPECT_TRUE(S.Busy());
    try {
      S.Get("Y");
    } catch (const ERequestBusy&) {
      Refused = true;
    }
    return std::string("ok");
  };
  EXPECT_EQ(S.Get("F"), "ok");
  EXPECT_TRUE(Refused);
  EXPECT_FALSE(S.Busy());
  EXPECT_EQ(T.Commands(), std::vector<std::string>{"F:Demo"});
  EXPECT_EQ(Locks, (std::vector<bool>{false, true}));
  // A failed transfer unlocks the window as well, and the body is empty.
  T.Fail = true;
  EXPECT_THROW(S.Post("S12345678", "x"), ERequestFailed);
  EXPECT_EQ(Locks, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(S.Body(), "");
  EXPECT_FALSE(S.Busy());
  EXPECT_EQ(T.Requests.back().ContentType, "multipart/form-data");
}

class FileTransferTest : public ::testing::Test {
protected:
  void SetUp() override {
    Root = TestFolder("files");
    S.ScratchFolder = (Root / "Work").string() + "/";
    S.DatabaseName = "Demo";
  }
  void TearDown() override { fs::remove_all(Root); }
  fs::path Root;
  TRecordingTransport T;
  TServerSession S{T};
};

TEST_F(FileTransferTest, DownloadsStayInTheScratchFolderUnderTheirBaseName) {
  T.Reply = [](const TClientRequest&) { return std::string("file bytes"); };
  const std::string Path = S.RetreiveFile("../../outside.doc", "RR", "ABCDEFGH");
  EXPECT_EQ(Path, S.ScratchFolder + "outside.doc");
  EXPECT_EQ(ReadWholeFile(Path), "file bytes");
  EXPECT_FALSE(fs::exists(Root / "outside.doc"));
  EXPECT_EQ(T.Commands().back(), "RRABCDEFGH:Demo");
  // Names that name no file are refused before any request.
  T.Clear();
  EXPECT_EQ(S.RetreiveFile("..", "RR", "ABCDEFGH"), "");
  EXPECT_EQ(S.RetreiveFile("", "RR", "ABCDEFGH"), "");
  EXPECT_TRUE(T.Requests.empty());
  // Only what this client downloaded is deleted, by its full path.
  const fs::path Foreign = Root / "Work" / "mine.txt";
  WriteWholeFile(Foreign, "not downloaded");
  EXPECT_FALSE(S.DeleteDownload("mine.txt"));
  EXPECT_TRUE(fs::exists(Foreign));
  EXPECT_TRUE(S.DeleteDownload("x/outside.doc"));
  EXPECT_FALSE(fs::exists(Path));
}

TEST_F(FileTransferTest, ServerErrorsAreFailures) {
  T.Reply = [](const TClientRequest&) {
    return std::string("<HTML>Error in file retreive for ABCDEFGH.res</HTML>\r\n");
  };
  EXPECT_EQ(S.RetreiveFile("cv.doc", "RR", "ABCDEFGH"), "");
  EXPECT_FALSE(fs::exists(Root / "Work" / "cv.doc"));
  const fs::path Upload = Root / "up.bin";
  WriteWholeFile(Upload, std::string("\0\1\2", 3));
  T.Reply = [](const TClientRequest&) { return std::string("<HTML>Error in data save.X</HTML>"); };
  EXPECT_FALSE(S.SendFile(Upload.string(), "RS", "ABCDEFGH"));
  EXPECT_EQ(T.Requests.back().Body, std::string("\0\1\2", 3));
  EXPECT_TRUE(T.Requests.back().Post);
  T.Reply = [](const TClientRequest&) { return std::string("<HTML>ResumeABCDEFGH.res0</HTML>"); };
  EXPECT_TRUE(S.SendFile(Upload.string(), "RS", "ABCDEFGH"));
  EXPECT_FALSE(S.SendFile((Root / "missing").string(), "RS", "ABCDEFGH"));
  T.Fail = true;
  EXPECT_FALSE(S.SendFile(Upload.string(), "RS", "ABCDEFGH"));
}

TEST_F(FileTransferTest, RedirectPageGoesToTheShell) {
  std::vector<std::string> Opened;
  SetShellHandler([&](const TShellRequest& R) {
    Opened.push_back(R.Verb + " " + R.File);
    return std::intptr_t{42};
  });
  ASSERT_TRUE(WriteRedirectPage(S.ScratchFolder, "http://example.invalid/a"));
  SetShellHandler(nullptr);
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0], "open " + S.ScratchFolder + "go.htm");
  const std::string Page = ReadWholeFile(S.ScratchFolder + "go.htm");
  const auto Lines = SplitReplyLines(Page);
  EXPECT_EQ(Lines[0], "<html><head>");
  EXPECT_EQ(Lines[1].rfind("<meta HTTP-EQUIV=\"Refresh\" CONTENT=\"0;", 0), 0u);
  EXPECT_EQ(Lines[2], "URL=http://example.invalid/a\">");
  EXPECT_EQ(Lines[3], "<title></title></head><body></body></html>");
}

namespace {
// Records the programs started instead of starting them; the handle is a child that has ended.
class TRecordingStarter : public TProcessStarter {
public:
  std::vector<std::string> Started;
  std::unique_ptr<TProcessHandle> Start(const std::string& Path, const std::vector<std::string>& Args,
                                        TChildLife) override {
    std::string Line = Path;
    for (const auto& A : Args) Line += " " + A;
    Started.push_back(Line);
    return TProcessStarter::Start("/bin/true", {});
  }
};
}  // namespace

// A web server that ended is started again before a request to its own address only (the loopback
// address or "localhost" at its port), and never once stopped; the hand-over files stay.
// A server that refuses to serve says why in plain text; the person reads those words, and a web
// server's markup page gives the status alone.
TEST(HttpTransportTest, AFailedRequestNamesTheServersOwnReason) {
  TPollEventLoop Loop{false};
  SetCurrentEventLoop(&Loop);
  const std::string Refusal =
      "The program folder /srv/q/Data/database can be written by others (mode 0775): set its mode "
      "to 0755 or 0700 (chmod go-w /srv/q/Data/database)";
  const std::string Page = "<html><body><h1>500 Internal Server Error</h1></body></html>";
  for (const std::string& Body : {Refusal + "\r\n", Page}) {
    nettest::ScriptedServer Server([&Body](int Fd) {
      nettest::ReadUntil(Fd, "\r\n\r\n");
      nettest::SendAll(Fd, "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain\r\nContent-Length: " +
                               std::to_string(Body.size()) + "\r\n\r\n" + Body);
    });
    TNetHTTPClient Web;
    THttpTransport Transport(Web);
    TClientRequest Request;
    Request.URL = "http://" + Server.Address() + "/database/qnserver.exe";
    std::string Message;
    try {
      Transport.Send(Request);
    } catch (const ERequestFailed& E) {
      Message = E.Message();
    }
    EXPECT_EQ(Message, Body == Page ? std::string("The server answered with status 500")
                                    : "The server answered with status 500: " + Refusal);
  }
  SetCurrentEventLoop(nullptr);
}

TEST(LocalServerTest, AnEndedWebServerIsStartedAgainForItsOwnAddressOnly) {
  const fs::path R = TestFolder("revive");
  const std::string Folder = R.string() + "/";
  fs::create_directories(R / "bin");
  WriteWholeFile(R / "bin" / "hmserv", "#!/bin/sh\n");
  const TLoopbackListener L = OpenLoopbackListener();
  const int Port = L.Port;
  ::close(L.Fd);  // nothing answers there
  const std::string Own = TLocalServer::ServerURL(Port);
  TRecordingStarter Starter;
  SetProcessStarter(&Starter);
  {
    TLocalServer Server;
    EXPECT_FALSE(Server.Revive(Own)) << "never started";
    ASSERT_TRUE(Server.Start(Folder, Port));
    WriteWholeFile(R / "Data" / "database" / "Temp" / "handed_over", "x");
    for (int i = 0; i < 500 && Server.Running(); ++i) Sleep(10);
    ASSERT_FALSE(Server.Running());
    for (const std::string& Other :
         {"http://192.0.2.1:" + std::to_string(Port) + "/database/qnserver.exe",
          "http://127.0.0.1:" + std::to_string(Port) + "0/database/qnserver.exe",
          "http://127.0.0.1:" + std::to_string(Port + 1) + "/database/qnserver.exe"})
      EXPECT_FALSE(Server.Revive(Other)) << Other;
    EXPECT_EQ(Starter.Started.size(), 1u);
    // Its own address, also by name: started again (the stand-in ends at once, so it never answers).
    EXPECT_FALSE(Server.Revive(Own));
    EXPECT_FALSE(Server.Revive("HTTP://LocalHost:" + std::to_string(Port) + "/database/qnserver.exe"));
    EXPECT_EQ(Starter.Started.size(), 3u);
    EXPECT_TRUE(fs::exists(R / "Data" / "database" / "Temp" / "handed_over"));
    Server.Stop();
    EXPECT_FALSE(Server.Revive(Own));
    EXPECT_EQ(Starter.Started.size(), 3u);
  }
  SetProcessStarter(nullptr);
  fs::remove_all(R);
}

// A request sent as soon as the web server was started (Login pressed as the window shows)
// waits until it listens, instead of failing while it is still on its way up.
TEST(LocalServerTest, TheFirstRequestWaitsForTheWebServerJustStarted) {
  const fs::path R = TestFolder("first_request");
  const std::string Folder = R.string() + "/";
  fs::create_directories(R / "bin");
  const TLoopbackListener L = OpenLoopbackListener();
  const int Port = L.Port;
  ::close(L.Fd);
  // A launcher that listens a while after its start.
  WriteWholeFile(R / "bin" / "hmserv",
                 "#!/bin/sh\nsleep 0.4\nexec /usr/bin/python3 -c 'import socket, time\n"
                 "s = socket.socket()\ns.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                 "s.bind((\"127.0.0.1\", " + std::to_string(Port) + "))\ns.listen()\ntime.sleep(30)'\n");
  fs::permissions(R / "bin" / "hmserv", fs::perms::owner_all);
  {
    TLocalServer Server;
    ASSERT_TRUE(Server.Start(Folder, Port));
    EXPECT_FALSE(TLocalServer::Answers(Port));
    EXPECT_FALSE(Server.Revive(TLocalServer::ServerURL(Port))) << "started once only";
    EXPECT_TRUE(TLocalServer::Answers(Port));
    Server.Stop();
  }
  fs::remove_all(R);
}

namespace {
// Two requests to the local server's port, both refused before anything is sent; the person is
// told once which port is taken, by whom, and how to choose another.
void ExpectRefusedAndToldOnce(TLocalServer& Server, int Port, const std::string& Holder) {
  const std::string URL = TLocalServer::ServerURL(Port);
  TCheckedModalScript Script;
  Script.ExpectMessage("Port " + std::to_string(Port) + " of this machine is taken by " + Holder, mrOk);
  EXPECT_THROW(Server.Revive(URL), ELocalPortTaken);
  EXPECT_THROW(Server.Revive(URL), ELocalPortTaken) << "the idle refresh is refused too, untold";
  ASSERT_EQ(Script.Asked().size(), 1u);
  EXPECT_NE(Script.Asked()[0].Text.find("QN_PORT=" + std::to_string(Port + 1)), std::string::npos)
      << Script.Asked()[0].Text;
}

// An installation whose web server launcher cannot take the port (it ends at once).
fs::path InstallationWithoutWebServer(const std::string& Tag) {
  const fs::path R = TestFolder(Tag);
  fs::create_directories(R / "bin");
  WriteWholeFile(R / "bin" / "hmserv", "#!/bin/sh\nexit 1\n");
  fs::permissions(R / "bin" / "hmserv", fs::perms::owner_all);
  return R;
}
}  // namespace

namespace {
// The inode of a socket's descriptor, as the kernel's socket lists name it.
unsigned long SocketInode(int Fd) {
  struct stat St {};
  return ::fstat(Fd, &St) == 0 ? St.st_ino : 0;
}

// A socket listening at an IPv6 address and port, IPv6 alone when V6Only; -1 with the reason in
// Error when it could not be made (a machine without IPv6).
int ListenSix(const char* Address, int Port, bool V6Only, std::string& Error) {
  const int Fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Fd < 0) {
    Error = std::string("no IPv6 socket: ") + std::strerror(errno);
    return -1;
  }
  sockaddr_in6 A{};
  A.sin6_family = AF_INET6;
  A.sin6_port = ::htons(static_cast<std::uint16_t>(Port));
  const int One = 1, Only = V6Only ? 1 : 0;
  if (::inet_pton(AF_INET6, Address, &A.sin6_addr) != 1 ||
      ::setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One) != 0 ||
      ::setsockopt(Fd, IPPROTO_IPV6, IPV6_V6ONLY, &Only, sizeof Only) != 0 ||
      ::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 || ::listen(Fd, 1) != 0) {
    Error = std::string("no IPv6 listener at ") + Address + ": " + std::strerror(errno);
    ::close(Fd);
    return -1;
  }
  return Fd;
}

// A socket listening at 127.0.0.1:Port (the port free before).
int ListenFour(int Port) {
  const int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  A.sin_port = ::htons(static_cast<std::uint16_t>(Port));
  const int One = 1;
  ::setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
  EXPECT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A), 0) << std::strerror(errno);
  EXPECT_EQ(::listen(Fd, 1), 0);
  return Fd;
}
}  // namespace

// The launcher could not take the port, which another program holds: a save sent there would be
// answered by whatever listens and stored nowhere.  No request goes there, whether another user
// holds it or a program of this user that is not this installation's web server; once the port is
// free again, requests go on (and nothing answers them).
TEST(LocalServerTest, APortHeldByAnotherProgramGetsNoRequest) {
  InstallHeadlessBackend();
  const fs::path R = InstallationWithoutWebServer("port_taken");
  const std::string Folder = R.string() + "/";
  {
    TLoopbackListener L = OpenLoopbackListener();
    TLocalServer Server;
    ASSERT_TRUE(Server.Start(Folder, L.Port));
    for (int i = 0; i < 500 && Server.Running(); ++i) Sleep(10);
    ASSERT_FALSE(Server.Running());
    ExpectRefusedAndToldOnce(Server, L.Port, "another program");
    // Nothing even connected: a listener that never accepts would hold each connection, and
    // once its queue is full the next would wait for minutes.
    ASSERT_EQ(::fcntl(L.Fd, F_SETFL, O_NONBLOCK), 0);
    EXPECT_LT(::accept(L.Fd, nullptr, nullptr), 0);
    EXPECT_EQ(errno, EAGAIN);
    ::close(L.Fd);
    TCheckedModalScript Script;  // no box once the port is free
    EXPECT_NO_THROW(Server.Revive(TLocalServer::ServerURL(L.Port)));
    Server.Stop();
  }
  const TLoopbackListener Free = OpenLoopbackListener();
  ::close(Free.Fd);
  TOtherUsersListener Other(Free.Port);
  if (!Other.Listening()) {
    fs::remove_all(R);
    GTEST_SKIP() << "the port held by another user is not checked: " << Other.Error;
  }
  {
    TLocalServer Server;
    ASSERT_TRUE(Server.Start(Folder, Free.Port));
    for (int i = 0; i < 500 && Server.Running(); ++i) Sleep(10);
    ASSERT_TRUE(TLocalServer::Answers(Free.Port));
    ExpectRefusedAndToldOnce(Server, Free.Port, "a program of the user " + UserName(Other.Uid));
    Server.Stop();
  }
  fs::remove_all(R);
}

// A web server that this installation's launcher runs for another client (given its data folder
// relative to where it was started, and the port with a leading zero) is used as it is; for another
// installation on the same port it is a program that gets no request.
TEST(LocalServerTest, TheWebServerOfThisInstallationsLauncherIsUsed) {
  InstallHeadlessBackend();
  const fs::path R = InstallationWithoutWebServer("launcher_of_another_client");
  fs::create_directories(R / "Data");
  const TLoopbackListener Free = OpenLoopbackListener();
  ::close(Free.Fd);
  // The launcher of the other client: its web server is its child, ended with it.
  fs::create_directories(R / "other_launcher");
  WriteWholeFile(R / "other_launcher" / "hmserv",
                 "#!/bin/sh\n/usr/bin/python3 -c 'import socket, sys, time\n"
                 "s = socket.socket()\ns.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                 "s.bind((\"127.0.0.1\", int(sys.argv[1])))\ns.listen()\ntime.sleep(60)' \"$2\" &\n"
                 "child=$!\ntrap 'kill $child' TERM\nwait $child\n");
  const std::string Before = fs::current_path();
  fs::current_path(R);
  auto Launcher = StartProcess("/bin/sh", {"other_launcher/hmserv", "Data", "0" + std::to_string(Free.Port)});
  fs::current_path(Before);
  ASSERT_TRUE(Launcher);
  for (int i = 0; i < 2000 && Launcher->Running() && !TLocalServer::Answers(Free.Port); ++i) Sleep(10);
  ASSERT_TRUE(TLocalServer::Answers(Free.Port));
  const fs::path Second = InstallationWithoutWebServer("second_installation");
  {
    TLocalServer Server;
    ASSERT_TRUE(Server.Start(Second.string() + "/", Free.Port));
    for (int i = 0; i < 500 && Server.Running(); ++i) Sleep(10);
    ExpectRefusedAndToldOnce(Server, Free.Port, "another program");
    Server.Stop();
  }
  {
    TLocalServer Server;
    ASSERT_TRUE(Server.Start(R.string() + "/", Free.Port));
    for (int i = 0; i < 500 && Server.Running(); ++i) Sleep(10);
    {
      TCheckedModalScript Script;  // no box
      EXPECT_NO_THROW(Server.Revive(TLocalServer::ServerURL(Free.Port)));
      EXPECT_NO_THROW(Server.Revive(TLocalServer::ServerURL(Free.Port)));
    }
    // The web server found there ends and another program takes the port between two requests:
    // the next is refused (what was found holds only while the web server found lives).
    TerminateProcess(*Launcher);
    for (int i = 0; i < 2000 && TLocalServer::Answers(Free.Port); ++i) Sleep(10);
    ASSERT_FALSE(TLocalServer::Answers(Free.Port));
    const int Taker = ListenFour(Free.Port);
    ExpectRefusedAndToldOnce(Server, Free.Port, "another program");
    ::close(Taker);
    Server.Stop();
  }
  fs::remove_all(R);
  fs::remove_all(Second);
}

// The kernel names who listens where a connection to the loopback address arrives, and only
// there: over IPv4 at 127.0.0.1 or every address, over IPv6 at every address when the socket also
// takes IPv4, or at ::ffff:127.0.0.1.
TEST(LocalServerTest, TheListenersOfAPortAreFoundWithTheirOwnerAndHolder) {
  const TLoopbackListener L = OpenLoopbackListener();
  const auto Found = LoopbackListeners(L.Port);
  ASSERT_EQ(Found.size(), 1u);
  EXPECT_EQ(Found[0].Uid, ::geteuid());
  EXPECT_EQ(Found[0].Inode, SocketInode(L.Fd));
  EXPECT_EQ(SocketHolders(Found[0].Inode), std::vector<pid_t>{::getpid()});
  // Bound to another loopback address, or not listening: not reached.
  const int Other = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = ::htonl(0x7F000002);
  A.sin_port = ::htons(L.Port);
  const int One = 1;
  ::setsockopt(Other, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
  ASSERT_EQ(::bind(Other, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
  ASSERT_EQ(::listen(Other, 1), 0);
  EXPECT_EQ(LoopbackListeners(L.Port).size(), 1u);
  ::close(Other);
  // A connection to another port is no listener of this one.
  const TLoopbackListener Beside = OpenLoopbackListener();
  const int Client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  A.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  A.sin_port = ::htons(Beside.Port);
  ASSERT_EQ(::connect(Client, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
  EXPECT_EQ(LoopbackListeners(L.Port).size(), 1u);
  ::close(Client);
  ::close(Beside.Fd);

  // A child's command line word by word, and its parent.
  auto Child = StartProcess("/bin/sleep", {"30"});
  ASSERT_TRUE(Child);
  // (Its words are in place a moment after the start returns: the kernel lets the parent go on
  // before it has set them up.)
  for (int i = 0; i < 1000 && ProcessCommandLine(Child->Pid()).empty(); ++i) Sleep(10);
  EXPECT_EQ(ProcessCommandLine(Child->Pid()), (std::vector<std::string>{"/bin/sleep", "30"}));
  EXPECT_EQ(ParentProcess(Child->Pid()), ::getpid());
  // The holder of a socket is watched while it lives, and only while it holds that socket.
  TSocketHolderWatch Watch;
  EXPECT_FALSE(Watch.Watch(Child->Pid(), Found[0].Inode)) << "the child holds no such socket";
  EXPECT_FALSE(Watch.Holds(Found[0].Inode));
  ASSERT_TRUE(Watch.Watch(::getpid(), Found[0].Inode));
  EXPECT_TRUE(Watch.Holds(Found[0].Inode));
  EXPECT_FALSE(Watch.Holds(Found[0].Inode + 1));
  EXPECT_FALSE(Watch.Holds(0));
  TerminateProcess(*Child);
  EXPECT_TRUE(ProcessCommandLine(Child->Pid()).empty());
  EXPECT_EQ(ParentProcess(Child->Pid()), 0);

  ::close(L.Fd);
  EXPECT_TRUE(LoopbackListeners(L.Port).empty());

  // Over IPv6 (last: a machine without it reports the skip once the rest has passed).
  std::string Error;
  const int Probe = ListenSix("::", L.Port, false, Error);
  if (Probe < 0) GTEST_SKIP() << "the listeners over IPv6 are not checked: " << Error;
  // Every address, taking IPv4 as well: reached, with its owner and holder.
  auto Six = LoopbackListeners(L.Port);
  ASSERT_EQ(Six.size(), 1u);
  EXPECT_EQ(Six[0].Inode, SocketInode(Probe));
  EXPECT_EQ(Six[0].Uid, ::geteuid());
  EXPECT_EQ(SocketHolders(Six[0].Inode), std::vector<pid_t>{::getpid()});
  ::close(Probe);
  // 127.0.0.1 as a mapped address: reached.
  int Fd = ListenSix("::ffff:127.0.0.1", L.Port, false, Error);
  ASSERT_GE(Fd, 0) << Error;
  Six = LoopbackListeners(L.Port);
  ASSERT_EQ(Six.size(), 1u);
  EXPECT_EQ(Six[0].Inode, SocketInode(Fd));
  ::close(Fd);
  // IPv6 alone, at every address or at ::1: no connection to 127.0.0.1 arrives there, not even
  // beside this installation's own listener at 127.0.0.1.
  for (const char* Alone : {"::", "::1"}) {
    Fd = ListenSix(Alone, L.Port, true, Error);
    ASSERT_GE(Fd, 0) << Error;
    EXPECT_TRUE(LoopbackListeners(L.Port).empty()) << Alone;
    const int Four = ListenFour(L.Port);
    Six = LoopbackListeners(L.Port);
    ASSERT_EQ(Six.size(), 1u) << Alone;
    EXPECT_EQ(Six[0].Inode, SocketInode(Four)) << Alone;
    ::close(Four);
    ::close(Fd);
  }
}

TEST(LocalServerTest, LaunchLineAndHandOverFolders) {
  const fs::path R = TestFolder("local");
  const std::string Folder = R.string() + "/";
  fs::create_directories(R / "Data" / "database" / "tEMP" / "sub");
  WriteWholeFile(R / "Data" / "database" / "tEMP" / "qnserver.exe_C_1", "x");
  WriteWholeFile(R / "Data" / "database" / "tEMP" / "sub" / "kept", "x");
  WriteWholeFile(R / "Data" / "database" / "Demo.qnd", "kept");
  fs::create_directories(R / "bin");
  WriteWholeFile(R / "bin" / "hmserv", "#!/bin/sh\n");
  TRecordingStarter Starter;
  SetProcessStarter(&Starter);
  {
    TLocalServer Server;
    EXPECT_TRUE(Server.Start(Folder, 6790));
    EXPECT_EQ(Starter.Started,
              std::vector<std::string>{Folder + "bin/hmserv " + Folder + "Data 6790"});
    // An existing hand-over folder of another case is used, not a second one made.
    EXPECT_FALSE(fs::exists(R / "Data" / "database" / "Temp"));
    Server.Stop();
  }
  SetProcessStarter(nullptr);
  EXPECT_FALSE(fs::exists(R / "Data" / "database" / "tEMP" / "qnserver.exe_C_1"));
  EXPECT_TRUE(fs::exists(R / "Data" / "database" / "tEMP" / "sub" / "kept"));
  EXPECT_TRUE(fs::exists(R / "Data" / "database" / "Demo.qnd"));
  // A link named so is not a hand-over folder: the files of the folder it names stay.
  fs::remove_all(R / "Data" / "database" / "tEMP");
  fs::create_directories(R / "shared");
  WriteWholeFile(R / "shared" / "qnserver.exe_C_2", "x");
  fs::create_directory_symlink(R / "shared", R / "Data" / "database" / "Temp");
  EXPECT_TRUE(TLocalServer::HandOverFolders(Folder).empty());
  EXPECT_EQ(TLocalServer::EmptyHandOverFolders(Folder), 0);
  EXPECT_TRUE(fs::exists(R / "shared" / "qnserver.exe_C_2"));

  // Made by the client, the hand-over folder is private whatever the umask.
  const fs::path Fresh = TestFolder("local_fresh");
  fs::create_directories(Fresh / "bin");
  WriteWholeFile(Fresh / "bin" / "hmserv", "#!/bin/sh\n");
  const mode_t UmaskBefore = ::umask(002);
  SetProcessStarter(&Starter);
  {
    TLocalServer Server;
    EXPECT_TRUE(Server.Start(Fresh.string() + "/", 6791));
    Server.Stop();
  }
  SetProcessStarter(nullptr);
  ::umask(UmaskBefore);
  struct stat Info {};
  ASSERT_EQ(::stat((Fresh / "Data" / "database" / "Temp").c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 07777, 0700u);

  // Every folder the client makes is private under any umask.  One that was there is left as it
  // is: 0755 keeps the server's rule and is served; one its group or others may write to is named
  // with the fix, the web server is not started, and the first request tells the person once.
  // Once mended, the next request starts it.
  InstallHeadlessBackend();
  for (const mode_t Umask : {000, 002}) {
    const fs::path Made = TestFolder(Umask == 0 ? "local_umask_000" : "local_umask_002");
    fs::create_directories(Made / "bin");
    WriteWholeFile(Made / "bin" / "hmserv", "#!/bin/sh\n");
    const mode_t Before = ::umask(Umask);
    SetProcessStarter(&Starter);
    Starter.Started.clear();
    {
      TLocalServer Server;
      EXPECT_TRUE(Server.Start(Made.string() + "/", 6792));
      Server.Stop();
    }
    for (const fs::path& Folder : {Made / "Data", Made / "Data" / "database", Made / "Data" / "database" / "Temp"}) {
      ASSERT_EQ(::stat(Folder.c_str(), &Info), 0) << Folder;
      EXPECT_EQ(Info.st_mode & 07777, 0700u) << Folder << ", umask " << Umask;
    }
    ASSERT_EQ(::chmod((Made / "Data").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((Made / "Data" / "database").c_str(), 0755), 0);
    {
      TLocalServer Server;
      EXPECT_TRUE(Server.Start(Made.string() + "/", 6792));
      EXPECT_EQ(Server.FolderRefusal(), "");
      Server.Stop();
    }
    EXPECT_EQ(Starter.Started.size(), 2u);
    const std::string Database = (Made / "Data" / "database").string();
    ASSERT_EQ(::chmod(Database.c_str(), 0775), 0);
    {
      TLocalServer Server;
      EXPECT_FALSE(Server.Start(Made.string() + "/", 6792));
      const std::string Why = "The program folder " + Database + " can be written by others (mode 0775): set its mode "
                              "to 0755 or 0700 (chmod go-w " + Database + "); the server is not started until then";
      EXPECT_EQ(Server.FolderRefusal(), Why);
      EXPECT_EQ(Starter.Started.size(), 2u) << "the web server was started on an open program folder";
      const std::string URL = TLocalServer::ServerURL(6792);
      {
        TCheckedModalScript Script;
        Script.ExpectMessage(Why, mrOk);
        EXPECT_THROW(Server.Revive(URL), EDataFolderRefused);
        EXPECT_THROW(Server.Revive(URL), EDataFolderRefused) << "the idle refresh is refused too, untold";
        EXPECT_EQ(Script.Asked().size(), 1u);
      }
      EXPECT_EQ(Starter.Started.size(), 2u);
      ASSERT_EQ(::chmod(Database.c_str(), 0755), 0);
      Server.Revive(URL);
      EXPECT_EQ(Server.FolderRefusal(), "");
      // (The stand-in ends at once, so the request may start it a second time.)
      ASSERT_GE(Starter.Started.size(), 3u) << "not started once the folder was mended";
      EXPECT_EQ(Starter.Started[2], Made.string() + "/bin/hmserv " + Made.string() + "/Data 6792");
      Server.Stop();
    }
    // The program the web server would run, when others may write it, is refused the same way.
    const std::string Program = Database + "/qnserver.exe";
    WriteWholeFile(Program, "program");
    ASSERT_EQ(::chmod(Program.c_str(), 0777), 0);
    {
      const size_t Started = Starter.Started.size();
      TLocalServer Server;
      EXPECT_FALSE(Server.Start(Made.string() + "/", 6792));
      EXPECT_EQ(Server.FolderRefusal(), "The server program " + Program + " can be written by others (mode 0777): "
                                        "set its mode to 0755 or 0700 (chmod go-w " + Program +
                                        "); the server is not started until then");
      EXPECT_EQ(Starter.Started.size(), Started);
    }
    SetProcessStarter(nullptr);
    ::umask(Before);
    for (const fs::path& Folder : {Made / "Data", Made / "Data" / "database"}) {
      ASSERT_EQ(::stat(Folder.c_str(), &Info), 0) << Folder;
      EXPECT_EQ(Info.st_mode & 07777, 0755u) << Folder << " changed, umask " << Umask;
    }
    fs::remove_all(Made);
  }
  fs::remove_all(Fresh);

  ::setenv("QN_PORT", "7001", 1);
  EXPECT_EQ(TLocalServer::PortFromEnvironment(), 7001);
  for (const char* Bad : {"", "0", "65536", "12a", "-5"}) {
    ::setenv("QN_PORT", Bad, 1);
    EXPECT_EQ(TLocalServer::PortFromEnvironment(), 6777) << Bad;
  }
  ::unsetenv("QN_PORT");
  EXPECT_EQ(TLocalServer::ServerURL(6777), "http://127.0.0.1:6777/database/qnserver.exe");
  fs::remove_all(R);
}

// The login window offers the server remembered from the last login when it is another
// machine's; this machine's own address gives way to the local web server's (its port may differ).
TEST(LocalServerTest, TheLoginOffersTheRememberedServerOfAnotherMachine) {
  const std::string Local = TLocalServer::ServerURL(7001);
  for (const char* Other : {"http://files.example.org:6777/database/qnserver.exe", "http://192.168.1.20/database/qnserver.exe",
                            "https://[fe80::1]:443/database/qnserver.exe", "10.0.0.5:6777/database/qnserver.exe"})
    EXPECT_EQ(TLocalServer::LoginAddress(Other, Local), Other);
  for (const char* Own : {"", "http://127.0.0.1:6777/database/qnserver.exe", "http://LocalHost:80/database/qnserver.exe",
                          "http://127.1.2.3/x", "http://[::1]:6777/database/qnserver.exe", "http:///database/qnserver.exe"})
    EXPECT_EQ(TLocalServer::LoginAddress(Own, Local), Local) << Own;
}
