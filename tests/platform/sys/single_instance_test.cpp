#include "platform/sys/single_instance.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tests/nfs_shim.h"
#include "tests/temp_path.h"
#include "tests/wait_until.h"

namespace {

// A folder of the test's own (mode 0700) for the socket files.
std::string NewFolder() {
  std::string pattern = TempPath("single_instance_XXXXXX");
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

// The token is a file of its folder, so the folder's permissions guard it.
TEST(SingleInstance, NamesAreFilesOfTheFolder) {
  const std::string a = TSingleInstanceToken::SocketName("qnserver.exe_S", "/data/database");
  EXPECT_EQ(a, TSingleInstanceToken::SocketName("qnserver.exe_S", "/data/database/"));
  EXPECT_NE(a, TSingleInstanceToken::SocketName("qnserver.exe_S", "/other/database"));
  EXPECT_NE(a, TSingleInstanceToken::SocketName("qnclient_S", "/data/database"));
  EXPECT_EQ(a.rfind("/data/database/", 0), 0u);
}

TEST(SingleInstance, OneHolderPerName) {
  const std::string folder = NewFolder();
  TSingleInstanceToken first("prog_S", folder);
  EXPECT_FALSE(TSingleInstanceToken::Exists("prog_S", folder));
  ASSERT_TRUE(first.Acquire());
  EXPECT_TRUE(first.Held());
  EXPECT_TRUE(TSingleInstanceToken::Exists("prog_S", folder));
  TSingleInstanceToken second("prog_S", folder);
  EXPECT_FALSE(second.Acquire());
  first.Release();
  EXPECT_FALSE(TSingleInstanceToken::Exists("prog_S", folder));
  EXPECT_TRUE(second.Acquire());
}

// With a lock file outside its folder, the token stays its holder's whatever becomes of its folder:
// emptied, or renamed and made anew, it is taken by no other while the holder lives.  So too over
// NFS, where only a descriptor open for writing can be locked exclusively.
void ExpectTokenOutlivesItsFolder() {
  const std::string anchor = NewFolder();
  const std::string folder = anchor + "/Temp", lock = anchor + "/prog.lock";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  TSingleInstanceToken first("prog_S", folder, lock);
  ASSERT_TRUE(first.Acquire());
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
  TSingleInstanceToken second("prog_S", folder, lock);
  EXPECT_FALSE(second.Acquire());
  ASSERT_EQ(::rename(folder.c_str(), (anchor + "/Temp.old").c_str()), 0);
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  EXPECT_FALSE(second.Acquire());
  EXPECT_FALSE(std::filesystem::exists(folder + "/prog_S_token"));
  first.Release();
  EXPECT_TRUE(second.Acquire());
  EXPECT_TRUE(TSingleInstanceToken::Exists("prog_S", folder));
  second.Release();
  std::filesystem::remove_all(anchor);
}

TEST(SingleInstance, ATokenLockedOutsideItsFolderOutlivesIt) { ExpectTokenOutlivesItsFolder(); }

TEST(SingleInstance, ATokenLockedOutsideItsFolderOutlivesItOverNfs) {
  if (UnderNfsShim()) ExpectTokenOutlivesItsFolder();
}

// Where nothing can be locked the token is taken all the same, says so, and its socket file keeps
// a second holder of the same folder out.
TEST(SingleInstance, WhereNothingCanBeLockedTheSocketFileDecides) {
  if (!UnderNfsShim("nolock")) return;
  const std::string folder = NewFolder();
  TSingleInstanceToken first("prog_S", folder, folder + "/prog.lock");
  ASSERT_TRUE(first.Acquire());
  EXPECT_EQ(first.Unlocked(), ENOLCK);
  TSingleInstanceToken second("prog_S", folder, folder + "/prog.lock");
  EXPECT_FALSE(second.Acquire());
  first.Release();
  EXPECT_TRUE(second.Acquire());
  second.Release();
  std::filesystem::remove_all(folder);
}

// No other account can hold the token: its lock file is this user's alone (0600), and what others
// may open (the folder at 0755, a lock file this user opened to others) decides nothing.
TEST(SingleInstance, NoOtherAccountCanHoldTheToken) {
  const std::string anchor = NewFolder();
  ASSERT_EQ(::chmod(anchor.c_str(), 0755), 0);
  const std::string folder = anchor + "/Temp", lock = anchor + "/prog.lock";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  WriteWholeFile(lock, "");
  ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
  // Someone who opened the lock file while it was open to them, and holds it.
  const int stranger = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(stranger, LOCK_EX | LOCK_NB), 0);
  const int folderLock = ::open(anchor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(folderLock, LOCK_EX | LOCK_NB), 0);
  TSingleInstanceToken token("prog_S", folder, lock);
  EXPECT_TRUE(token.Acquire());
  struct stat info {};
  ASSERT_EQ(::stat(lock.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  TSingleInstanceToken second("prog_S", folder, lock);
  EXPECT_FALSE(second.Acquire()) << "the token's new lock file decides";
  ::close(stranger);
  ::close(folderLock);
  if (::geteuid() != 0) {
    std::filesystem::remove_all(anchor);
    GTEST_SKIP() << "the part as another account (nobody) needs root";
  }
  // Another account cannot open the lock file at all.
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    ::_exit(fd < 0 && errno == EACCES ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "nobody opened the lock file";
  token.Release();
  std::filesystem::remove_all(anchor);
}

// The lock file is never opened through a link: one planted under its name (to a file of the test's
// own, or to nothing) keeps the token from being taken, and nothing is locked or made at its target.
TEST(SingleInstance, ALinkAsTheLockFileIsNeverFollowed) {
  const std::string folder = NewFolder();
  const std::string lock = folder + "/prog_S_lock", target = folder + "/target";
  WriteWholeFile(target, "kept");
  ASSERT_EQ(::symlink(target.c_str(), lock.c_str()), 0);
  {
    TSingleInstanceToken token("prog_S", folder);
    EXPECT_FALSE(token.Acquire());
    const int other = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "the target is locked";
    ::close(other);
  }
  EXPECT_EQ(ReadWholeFile(target), "kept");
  ASSERT_EQ(::unlink(lock.c_str()), 0);
  ASSERT_EQ(::symlink((folder + "/made").c_str(), lock.c_str()), 0);
  TSingleInstanceToken token("prog_S", folder);
  EXPECT_FALSE(token.Acquire());
  EXPECT_FALSE(std::filesystem::exists(folder + "/made"));
  std::filesystem::remove_all(folder);
}

// The token held by another process is seen here, and goes when that process dies, even when
// it is killed without any chance to clean up.
TEST(SingleInstance, SeenFromAnotherProcessAndGoneWhenItDies) {
  const std::string folder = NewFolder();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    TSingleInstanceToken token("qnserver.exe_S", folder);
    char ok = token.Acquire() ? 1 : 0;
    ssize_t ignored = ::write(ready[1], &ok, 1);
    (void)ignored;
    for (int i = 0; i < 600; ++i) ::usleep(50000);  // at most 30 s; the test kills it sooner
    ::_exit(0);
  }
  ::close(ready[1]);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(ok, 1);
  EXPECT_TRUE(TSingleInstanceToken::Exists("qnserver.exe_S", folder));
  TSingleInstanceToken mine("qnserver.exe_S", folder);
  EXPECT_FALSE(mine.Acquire());
  // Many probes without anyone accepting still say "exists" (a full backlog is no absence).
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(TSingleInstanceToken::Exists("qnserver.exe_S", folder));

  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WaitUntil([&] { return !TSingleInstanceToken::Exists("qnserver.exe_S", folder); }));
  EXPECT_TRUE(mine.Acquire());
}

TEST(Doorbell, TheDeskRingsTheLineOfTheNameOnce) {
  const std::string path = NewFolder() + "/x_S_bell";
  TBellDesk desk(path);
  ASSERT_TRUE(desk.Active());
  // One desk a path: a second one stays inactive.
  TBellDesk twin(path);
  EXPECT_FALSE(twin.Active());

  TBellLine a, b;
  ASSERT_TRUE(a.Call(path, "/T/X_C_0001_REQ"));
  ASSERT_TRUE(b.Call(path, "/T/X_C_0002_REQ"));
  EXPECT_TRUE(desk.Accept());
  EXPECT_EQ(desk.Callers(), 2u);
  EXPECT_FALSE(a.Wait(0));
  EXPECT_TRUE(desk.Ring("/T/X_C_0001_REQ"));
  EXPECT_TRUE(a.Wait(1000));
  EXPECT_FALSE(b.Wait(0));  // the other name heard nothing
  EXPECT_EQ(desk.Callers(), 1u);
  // A ring lets the line go: a second ring of the name finds no caller.
  EXPECT_FALSE(desk.Ring("/T/X_C_0001_REQ"));

  // A ring from another thread while the line waits.
  std::thread ringer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    desk.Ring("/T/X_C_0002_REQ");
  });
  EXPECT_TRUE(b.Wait(5000));
  ringer.join();
}

// A caller queues its entry before it names itself to the desk, so the resident may finish the
// entry first: that ring waits for the name, for a while.
TEST(Doorbell, ARingBeforeTheNameIsKeptForAWhile) {
  const std::string path = NewFolder() + "/x_S_bell";
  TBellDesk desk(path);
  ASSERT_TRUE(desk.Active());
  EXPECT_FALSE(desk.Ring("EARLY"));
  TBellLine line;
  ASSERT_TRUE(line.Call(path, "EARLY"));
  desk.Accept();
  EXPECT_TRUE(line.Wait(1000));
  EXPECT_EQ(desk.Callers(), 0u);

  EXPECT_FALSE(desk.Ring("FORGOTTEN"));
  desk.Sweep(0);
  TBellLine late;
  ASSERT_TRUE(late.Call(path, "FORGOTTEN"));
  desk.Accept();
  EXPECT_FALSE(late.Wait(20));
  EXPECT_EQ(desk.Callers(), 1u);
}

// A CGI process judges by its call whether the resident lives, and hears the resident's end.
TEST(Doorbell, ALineHearsWhetherADeskIsThereAndCallsItsSuccessor) {
  const std::string path = NewFolder() + "/x_S_bell";
  TBellLine line;
  EXPECT_FALSE(line.Call(path, "N"));
  EXPECT_FALSE(line.Connected());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(line.Wait(20));  // no desk: it only sleeps
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
  {
    TBellDesk desk(path);
    ASSERT_TRUE(desk.Active());
    EXPECT_FALSE(line.Wait(0));  // calls the desk that came meanwhile
    EXPECT_TRUE(line.Connected());
    desk.Accept();
    EXPECT_EQ(desk.Callers(), 1u);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(line.Wait(1000));  // the desk went: look
  EXPECT_FALSE(line.Connected());
  TBellDesk next(path);
  ASSERT_TRUE(next.Active());
  EXPECT_FALSE(line.Wait(0));
  next.Accept();
  EXPECT_TRUE(next.Ring("N"));
  EXPECT_TRUE(line.Wait(1000));
}

TEST(Doorbell, TheDeskLetsGoOfCallersThatHungUp) {
  const std::string path = NewFolder() + "/x_S_bell";
  TBellDesk desk(path);
  ASSERT_TRUE(desk.Active());
  {
    TBellLine gone;
    ASSERT_TRUE(gone.Call(path, "GONE"));
    desk.Accept();
  }
  TBellLine stays;
  ASSERT_TRUE(stays.Call(path, "STAYS"));
  desk.Accept();
  EXPECT_EQ(desk.Callers(), 2u);
  desk.Sweep(5);
  EXPECT_EQ(desk.Callers(), 1u);
  // A new caller of a name whose old caller hung up unseen takes its place.
  TBellLine again, other;
  ASSERT_TRUE(again.Call(path, "STAYS"));
  desk.Accept();
  EXPECT_EQ(desk.Callers(), 1u);
  EXPECT_TRUE(stays.Wait(1000));  // its line was let go
  EXPECT_TRUE(desk.Ring("STAYS"));
  EXPECT_TRUE(again.Wait(1000));
}

// A wait that looks awake first hears a ring that comes while it looks and one that comes after,
// when it sleeps; with no ring it ends with the time.
TEST(Doorbell, AWaitThatLooksAwakeFirstHearsEveryRing) {
  const std::string path = NewFolder() + "/x_S_bell";
  TBellDesk desk(path);
  ASSERT_TRUE(desk.Active());
  TBellLine early, late, never;
  ASSERT_TRUE(early.Call(path, "EARLY"));
  ASSERT_TRUE(late.Call(path, "LATE"));
  ASSERT_TRUE(never.Call(path, "NEVER"));
  desk.Accept();
  // Rung before the wait: heard by the first look.
  EXPECT_TRUE(desk.Ring("EARLY"));
  EXPECT_TRUE(early.Wait(0, 1000000));
  // Rung long after the awake part (1 ms): the sleeping part hears it.
  std::thread ringer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    desk.Ring("LATE");
  });
  EXPECT_TRUE(late.Wait(5000, 1000));
  ringer.join();
  EXPECT_FALSE(late.Connected());
  // Nothing comes: false, and the line stays for a later ring.
  EXPECT_FALSE(never.Wait(10, 2000));
  EXPECT_TRUE(never.Connected());
  EXPECT_TRUE(desk.Ring("NEVER"));
  EXPECT_TRUE(never.Wait(1000, 2000));
}
