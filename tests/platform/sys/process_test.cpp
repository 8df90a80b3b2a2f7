/*
 * Tests the process layer: the program's own path and arguments, environment variables, splitting
 * a command line into words, and finding a program file. It also covers starting children
 * detached, with a handle or tied to their starter, the replaceable process starter, exit-time
 * flushing, quit signals, tick clocks and the module file name. Several tests change process-wide
 * state, such as the current folder, the installed starter or the library flag, and set it back
 * within the test. Children report through files, pipes or exit statuses, which the helpers here
 * wait for within bounds.
 */
#include "platform/sys/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/sys/sys_test_util.h"

// The process's environment array, compared entry by entry with GetEnvironmentStrings.
extern char** environ;

namespace {

// Waits (bounded) until a file has content, for programs started without a handle.
std::string WaitForFile(const std::string& path, int timeoutMs = 5000) {
  // Polls every 10 ms. A file counts as complete only once its text ends with a newline, so a
  // half-written line is not taken. After the timeout it returns whatever is there, possibly
  // empty.
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    std::string text = ReadWhole(path);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ReadWhole(path);
}

}  // namespace

TEST(ProgramPath, ArgumentZeroIsMadeAbsoluteWithoutResolvingLinks) {
  TScratchDir dir;
  ForceDirectories(dir / "bin");
  const std::string saved = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(dir / "bin"));
  // The sub folder does not exist, so the relative argument zero is cleaned up lexically, sub/..
  // dropping out, against the current folder at InitProcess time.
  char arg0[] = "./sub/../qnserver.exe";
  char arg1[] = "START_SERVER";
  char* argv[] = {arg0, arg1, nullptr};
  InitProcess(2, argv);
  // The current folder is restored right away; ParamStr(0) was already made absolute and does not
  // change.
  SetCurrentDir(saved);
  EXPECT_EQ(ParamStr(0), dir / "bin/qnserver.exe");
  // ParamCount leaves argument zero out, and indexes outside 0..ParamCount give an empty string.
  EXPECT_EQ(ParamCount(), 1);
  EXPECT_EQ(ParamStr(1), "START_SERVER");
  EXPECT_EQ(ParamStr(2), "");
  EXPECT_EQ(ParamStr(-1), "");
  EXPECT_FALSE(IsLibrary());
  EXPECT_EQ(GetModuleFileName(), ParamStr(0));

  // A symbolic link stays as named, so the program's folder is the link's folder.
  ::symlink("/bin/true", (dir / "bin/link").c_str());
  std::string linkPath = dir / "bin/link";
  char* argv2[] = {linkPath.data(), nullptr};
  InitProcess(1, argv2);
  // The link's own path comes back unchanged rather than its target /bin/true.
  EXPECT_EQ(ParamStr(0), linkPath);
  EXPECT_EQ(ParamCount(), 0);
}

TEST(Environment, SingleVariablesAndTheWholeBlockInOrder) {
  // An equals sign in a value is kept as is; only the name may not contain one.
  EXPECT_TRUE(SetEnvironmentVariable("QN_TEST_VAR", "a=b c"));
  EXPECT_EQ(GetEnvironmentVariable("QN_TEST_VAR"), "a=b c");
  EXPECT_TRUE(EnvironmentVariableExists("QN_TEST_VAR"));
  // An empty value still counts as set, which EnvironmentVariableExists tells apart from an unset
  // name, since both read back as the same empty string.
  EXPECT_TRUE(SetEnvironmentVariable("QN_TEST_EMPTY", ""));
  EXPECT_TRUE(EnvironmentVariableExists("QN_TEST_EMPTY"));
  EXPECT_EQ(GetEnvironmentVariable("QN_TEST_EMPTY"), "");
  EXPECT_FALSE(SetEnvironmentVariable("BAD=NAME", "x"));
  EXPECT_FALSE(SetEnvironmentVariable("", "x"));

  std::vector<std::string> block = GetEnvironmentStrings();
  std::vector<std::string> expected;
  for (char** e = environ; *e; ++e) expected.emplace_back(*e);
  // The block follows environ entry for entry, in the same order.
  EXPECT_EQ(block, expected);
  EXPECT_NE(std::find(block.begin(), block.end(), "QN_TEST_VAR=a=b c"), block.end());

  EXPECT_TRUE(RemoveEnvironmentVariable("QN_TEST_VAR"));
  EXPECT_TRUE(RemoveEnvironmentVariable("QN_TEST_EMPTY"));
  EXPECT_FALSE(EnvironmentVariableExists("QN_TEST_VAR"));
  EXPECT_EQ(GetEnvironmentVariable("QN_TEST_VAR"), "");
}

TEST(CommandLine, SplitsLikeWindows) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitCommandLine("/data/qnserver.exe START_SERVER"),
            (V{"/data/qnserver.exe", "START_SERVER"}));
  EXPECT_EQ(SplitCommandLine("  \"/my data/prog\"   a\tb  "), (V{"/my data/prog", "a", "b"}));
  // Quotes inside a word only turn off splitting at spaces and are themselves dropped, so the
  // pieces join into ab cd.
  EXPECT_EQ(SplitCommandLine("a\"b c\"d"), (V{"ab cd"}));
  EXPECT_EQ(SplitCommandLine("\"\""), (V{""}));
  // Inside quotes, a doubled quote yields one literal quote.
  EXPECT_EQ(SplitCommandLine("\"say \"\"hi\"\"\""), (V{"say \"hi\""}));
  // One backslash before a quote makes the quote literal, giving a"b. Two backslashes before a
  // quote give one backslash, and the quote then opens a quoted part, giving c\d e.
  EXPECT_EQ(SplitCommandLine("a\\\"b c\\\\\"d e\""), (V{"a\"b", "c\\d e"}));
  // A backslash not followed by a quote stays as it is.
  EXPECT_EQ(SplitCommandLine("dir\\file"), (V{"dir\\file"}));
  EXPECT_EQ(SplitCommandLine("   "), V{});
  // Shell syntax has no meaning here: the text splits only at spaces.
  EXPECT_EQ(SplitCommandLine("$(rm -rf x); echo"), (V{"$(rm", "-rf", "x);", "echo"}));
}

TEST(CommandLine, ExeNameFallsBackToTheBareName) {
  TScratchDir dir;
  dir.Write("qnserver", "");
  // With only the bare file present, the .exe suffix, in any case, is dropped to find it.
  EXPECT_EQ(ResolveProgramPath(dir / "qnserver.exe"), dir / "qnserver");
  EXPECT_EQ(ResolveProgramPath(dir / "qnserver.EXE"), dir / "qnserver");
  dir.Write("both.exe", "");
  // When the .exe name itself exists, it is preferred.
  EXPECT_EQ(ResolveProgramPath(dir / "both.exe"), dir / "both.exe");
  EXPECT_EQ(ResolveProgramPath(dir / "missing.exe"), "");
  EXPECT_EQ(ResolveProgramPath(dir.Path), "");  // a folder is no program
}

TEST(ProcessStart, DetachedChildHasNewSessionNullHandlesAndNoInheritedDescriptors) {
  TScratchDir dir;
  // A descriptor without close-on-exec that a careless start would pass on.
  int leaked = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(leaked, 3);
  const std::string out = dir / "report";
  // The probe looks at its own descriptors before it opens any file.
  const std::string probe =
      "import os\n"
      "fds = []\n"
      "for fd in range(1024):\n"
      "    try:\n"
      "        os.fstat(fd); fds.append(fd)\n"
      "    except OSError:\n"
      "        pass\n"
      "links = [os.readlink('/proc/self/fd/%d' % fd) for fd in (0, 1, 2)]\n"
      "text = 'fds %s\\nsid %d\\nleader %d\\nlinks %s\\ncwd %s\\n' % (' '.join(map(str, fds)),\n"
      "    os.getsid(0), os.getsid(0) == os.getpid(), ' '.join(links), os.getcwd())\n"
      "open(" "'" + out + ".tmp', 'w').write(text)\n"
      "os.rename('" + out + ".tmp', '" + out + "')\n";
  // The probe lists its descriptors from 0 to 1023 before opening anything. It writes to a
  // temporary name and renames it, so WaitForFile never reads a partial report.
  ASSERT_TRUE(StartProcessDetached("/usr/bin/python3", {"-c", probe}));
  std::string report = WaitForFile(out);
  ::close(leaked);
  std::map<std::string, std::string> fields;
  std::istringstream lines(report);
  // Each report line is a key, a space, and the rest as the value.
  for (std::string line; std::getline(lines, line);) {
    auto space = line.find(' ');
    if (space != std::string::npos) fields[line.substr(0, space)] = line.substr(space + 1);
  }
  ASSERT_FALSE(fields.empty()) << report;
  // Only the three standard descriptors reach the child; leaked does not.
  EXPECT_EQ(fields["fds"], "0 1 2");
  // A session id different from the test's shows the child started a new session.
  EXPECT_NE(fields["sid"], std::to_string(::getsid(0)));
  // The second fork leaves a process that leads no session, so it can never get a terminal.
  EXPECT_EQ(fields["leader"], "0");
  // All three standard streams point at /dev/null.
  EXPECT_EQ(fields["links"], "/dev/null /dev/null /dev/null");
  EXPECT_EQ(fields["cwd"], GetCurrentDir());
}

TEST(ProcessStart, DetachedStartReportsAMissingProgram) {
  // A missing program, an empty command line and a plain text file all give false instead of a
  // started process.
  EXPECT_FALSE(StartProcessDetached("/nonexistent/prog.exe", {}));
  EXPECT_FALSE(StartCommandLineDetached(""));
  TScratchDir dir;
  dir.Write("notexec", "plain text");
  EXPECT_FALSE(ProcessStarter().StartDetached(dir / "notexec", {}));
}

TEST(ProcessStart, ChildWithHandleKeepsOnlyTheStandardHandles) {
  int leaked = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(leaked, 3);
  // The shell exits 1 if the leaked descriptor number exists under its own /proc fd folder, so
  // exit code 0 means it was not passed on.
  auto child = StartProcess("/bin/sh", {"-c", "ls /proc/$$/fd/" + std::to_string(leaked) +
                                                  " >/dev/null 2>&1 && exit 1; exit 0"});
  ::close(leaked);
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->WaitFor(5000));
  EXPECT_EQ(child->ExitCode(), 0) << "descriptor " << leaked << " reached the child";
}

TEST(ProcessStart, HandleGivesWaitAndExitCode) {
  auto child = StartProcess("/bin/sh", {"-c", "exit 3"});
  ASSERT_TRUE(child);
  EXPECT_TRUE(child->WaitFor(5000));
  EXPECT_EQ(child->ExitCode(), 3);
  EXPECT_EQ(StartProcess("/nonexistent", {}), nullptr);

  auto sleeper = StartProcess("/bin/sleep", {"30"});
  ASSERT_TRUE(sleeper);
  EXPECT_FALSE(sleeper->WaitFor(50));
  // While the child runs, ExitCode gives STILL_ACTIVE.
  EXPECT_EQ(sleeper->ExitCode(), STILL_ACTIVE);
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(TerminateProcess(*sleeper));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // A child ended by SIGTERM reports 128 plus the signal number, 143 on Linux.
  EXPECT_EQ(sleeper->ExitCode(), 128 + SIGTERM);
}

TEST(ProcessStart, TerminateKillsAProgramThatIgnoresSigterm) {
  // The program tells through a pipe that its trap is set.
  TScratchDir dir;
  const std::string ready = dir / "ready";
  ASSERT_EQ(mkfifo(ready.c_str(), 0600), 0);
  // Opening the reader first, non-blocking, lets this open return at once and lets the shell's
  // write open of the FIFO proceed.
  const int fd = open(ready.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  auto stubborn = StartProcess(
      "/bin/sh", {"-c", "trap '' TERM; echo set > '" + ready + "'; while :; do sleep 0.05; done"});
  ASSERT_TRUE(stubborn);
  pollfd pfd{fd, POLLIN, 0};
  // Waiting for the shell's message makes sure the trap is set before TerminateProcess runs; a
  // SIGTERM arriving earlier would still end the shell.
  ASSERT_EQ(poll(&pfd, 1, 10000), 1);
  close(fd);
  EXPECT_TRUE(TerminateProcess(*stubborn));
  // SIGTERM is ignored, so the end comes from SIGKILL and the code is 128 + 9 = 137.
  EXPECT_EQ(stubborn->ExitCode(), 128 + SIGKILL);
}

namespace {
// Ended (or a zombie waiting for whoever adopted it), within a bounded wait.
bool EndsWithin(pid_t Pid, int TimeoutMs) {
  for (int waited = 0;; waited += 10) {
    const std::string stat = ReadWhole("/proc/" + std::to_string(Pid) + "/stat");
    // The state letter follows the last closing parenthesis, searched from the end because the
    // program name may itself contain one.
    const size_t close = stat.rfind(')');
    // An empty read means the /proc entry is gone; a Z state means only a zombie is left.
    if (stat.empty() || (close != std::string::npos && stat.compare(close, 4, ") Z ") == 0)) return true;
    // With a timeout of 0 the state is checked once.
    if (waited >= TimeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
}  // namespace

// A child tied to its starter leads a group of its own, which TerminateProcess ends whole, and it
// is told to end when its starter is killed; a program that cannot run gives no handle.
TEST(ProcessStart, ATiedChildEndsWithItsStarterAndTakesItsGroupAlong) {
  TScratchDir dir;
  const std::string below = dir / "below";
  // The shell starts sleep in the background, writes its pid to below and waits for it.
  auto child = StartProcess("/bin/sh", {"-c", "sleep 60 & echo $! > '" + below + "'; wait"}, TChildLife::EndsWithStarter);
  ASSERT_TRUE(child);
  // The tied child leads its own process group.
  EXPECT_EQ(::getpgid(child->Pid()), child->Pid());
  const pid_t sleeper = std::stoi(WaitForFile(below));
  EXPECT_FALSE(EndsWithin(sleeper, 0));
  // TerminateProcess ends the whole group, so the background sleep must end too.
  EXPECT_TRUE(TerminateProcess(*child));
  EXPECT_TRUE(EndsWithin(sleeper, 10000)) << "what the child started outlived it";

  const std::string tied = dir / "tied";
  const pid_t starter = ::fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    // exec makes the pid written by $$ the sleep itself.
    auto held = StartProcess("/bin/sh", {"-c", "echo $$ > '" + tied + "'; exec sleep 60"}, TChildLife::EndsWithStarter);
    if (!held) ::_exit(1);
    // The starter only waits here until the test kills it.
    for (;;) ::pause();
  }
  const std::string text = WaitForFile(tied);
  ASSERT_FALSE(text.empty());
  const pid_t orphan = std::stoi(text);
  // SIGKILL gives the starter no chance to clean up, so the child's end must come from its tie to
  // the starter.
  ASSERT_EQ(::kill(starter, SIGKILL), 0);
  ::waitpid(starter, nullptr, 0);
  const bool ended = EndsWithin(orphan, 10000);
  // A child that outlived its starter is killed, so it does not linger for its 60 seconds.
  if (!ended) ::kill(orphan, SIGKILL);
  EXPECT_TRUE(ended) << "the child outlived its starter's SIGKILL";

  dir.Write("notexec", "plain text");
  // A file that cannot run gives nullptr on this path as well.
  EXPECT_EQ(StartProcess(dir / "notexec", {}, TChildLife::EndsWithStarter), nullptr);
}

class TRecordingStarter : public TProcessStarter {
public:
  // Records the path and each argument in one flat list and reports success without starting
  // anything.
  bool StartDetached(const std::string& Path, const std::vector<std::string>& Args) override {
    Starts.push_back(Path);
    for (const auto& a : Args) Starts.push_back(a);
    return true;
  }
  std::vector<std::string> Starts;
};

TEST(ProcessStart, StartsGoThroughTheInstalledStarter) {
  TScratchDir dir;
  dir.Write("qnserver", "");
  TRecordingStarter recorder;
  SetProcessStarter(&recorder);
  // The command line is split, and the .exe name resolved to the bare file that exists, before the
  // installed starter is called.
  EXPECT_TRUE(StartCommandLineDetached("\"" + dir / "qnserver.exe" + "\" START_SERVER"));
  // The recorder is in place for this one call only.
  SetProcessStarter(nullptr);
  EXPECT_EQ(recorder.Starts, (std::vector<std::string>{dir / "qnserver", "START_SERVER"}));
}

TEST(Exit, ExitProcessFlushesBufferedOutput) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    // Full buffering of 4096 bytes keeps buffered in the stdio buffer, so it reaches the pipe only
    // if ExitProcess flushes.
    std::setvbuf(stdout, nullptr, _IOFBF, 4096);
    std::printf("buffered");
    // The registered flush runs before the final flush of stdout, since its text follows buffered
    // in the same output.
    AddExitFlush([] { std::printf(" and flushed"); });
    ExitProcess(7);
  }
  ::close(out[1]);
  std::string text;
  char buffer[256];
  // The parent closed its write end first, so the read loop ends once the child has exited.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(text, "buffered and flushed");
}

// The pipe is made when an event loop first asks for it; a quit signal that came before still
// wakes the loop.  (Run in a fresh process, where no pipe exists yet.)
TEST(Signals, QuitSignalBeforeThePipeIsMadeStillWakesItsWatcher) {
  // The threadsafe style runs the statement in a freshly started process, where no quit pipe
  // exists yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InstallQuitSignals();
        ::raise(SIGTERM);
        const int fd = QuitSignalFd();
        char byte;
        std::_Exit(fd >= 0 && QuitSignalled() && ::read(fd, &byte, 1) == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Signals, QuitSignalSetsTheFlagAndThePipe) {
  InstallQuitSignals();
  // The flag is cleared first because an earlier test in the process may have left it set.
  ClearQuitSignal();
  ASSERT_GE(QuitSignalFd(), 0);
  EXPECT_FALSE(QuitSignalled());
  ::raise(SIGHUP);
  EXPECT_TRUE(QuitSignalled());
  EXPECT_EQ(LastQuitSignal(), SIGHUP);
  char byte;
  EXPECT_EQ(::read(QuitSignalFd(), &byte, 1), 1);
  ClearQuitSignal();
  EXPECT_FALSE(QuitSignalled());
  // ClearQuitSignal also empties the pipe, and the read fails at once because the pipe does not
  // block.
  EXPECT_EQ(::read(QuitSignalFd(), &byte, 1), -1);  // empty, non-blocking
  // SIGPIPE is ignored: a write to a closed pipe fails instead of killing us.
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ::close(p[0]);
  // With SIGPIPE ignored, the write returns -1 and errno is EPIPE.
  EXPECT_EQ(::write(p[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(p[1]);
}

TEST(Clocks, TickCountIsMonotonicMilliseconds) {
  const auto before = GetTickCount64();
  Sleep(20);
  const auto after = GetTickCount64();
  EXPECT_GE(after - before, 20u);
  EXPECT_LT(after - before, 2000u);
  // GetTickCount is a 32-bit DWORD; subtracting the truncated earlier value in unsigned arithmetic
  // stays correct even if the counter wrapped between the two calls.
  EXPECT_LE(GetTickCount() - static_cast<DWORD>(before), 3000u);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
}

TEST(ProgramPath, LoadedAsALibraryTheModuleFileComesFromTheLoader) {
  // The flag is reset before any ASSERT, since a failing ASSERT leaves the test and would keep the
  // flag set for later tests.
  SetIsLibrary(true);
  const std::string module = GetModuleFileName();
  SetIsLibrary(false);
  ASSERT_FALSE(module.empty());
  EXPECT_EQ(module[0], '/');
  EXPECT_TRUE(FileExists(module)) << module;
  // An absolute path without /./ shows the name comes out normalized.
  EXPECT_EQ(module.find("/./"), std::string::npos);
}
