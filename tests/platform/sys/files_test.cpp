/*
 * Exercises the system file layer: existence and size queries, folder creation, renames, file
 * times, mask searches, temporary files, a retry helper, cross-process share-mode locks and
 * memory-mapped files. A process-wide file access setting, Private or Shared, decides two things:
 * the modes given to new files and folders, and which files an open by name accepts.
 * TCreationScope sets that setting together with a umask for one test and puts both back when
 * destroyed. Most tests work inside a TScratchDir and build paths with its / operator.
 */
#include "platform/sys/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/text_file.h"
#include "platform/sys/process.h"
#include "platform/sys/sys_test_util.h"
#include "tests/pipe_watchdog.h"

TEST(Files, QueriesTellFilesFromFolders) {
  TScratchDir dir;
  dir.Write("a.txt", "hello");
  EXPECT_TRUE(FileExists(dir / "a.txt"));
  EXPECT_FALSE(FileExists(dir.Path));
  EXPECT_TRUE(DirectoryExists(dir.Path));
  EXPECT_FALSE(DirectoryExists(dir / "a.txt"));
  EXPECT_EQ(FileSize(dir / "a.txt"), 5);
  // A missing file has size -1, not 0, so it differs from an empty one.
  EXPECT_EQ(FileSize(dir / "missing"), -1);
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(DeleteFile(dir.Path));  // a folder is not deleted as a file
  EXPECT_TRUE(DeleteFile(dir / "a.txt"));
  EXPECT_FALSE(FileExists(dir / "a.txt"));
}

TEST(Files, ForceDirectoriesMakesEveryLevel) {
  TScratchDir dir;
  // The trailing slash is accepted, and each missing level of x/y/z is created in turn.
  const std::string deep = dir / "x/y/z/";
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(dir / "x/y/z"));
  EXPECT_TRUE(ForceDirectories(deep));  // existing: still true
  dir.Write("file", "");
  // A regular file where a folder level should be makes the call fail instead of being replaced.
  EXPECT_FALSE(ForceDirectories(dir / "file/sub"));  // a file in the way
  EXPECT_TRUE(RemoveDir(dir / "x/y/z"));
  EXPECT_FALSE(DirectoryExists(dir / "x/y/z"));
}

TEST(Files, HandOverFolderModeIsKept) {
  TScratchDir dir;
  // The explicit 0700 is kept as given; only the low nine bits are compared.
  ASSERT_TRUE(CreateDir(dir / "Temp", 0700));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "Temp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

namespace {

// Masks st_mode with 07777; a failed stat is reported as a test failure naming the path.
unsigned ModeOf(const std::string& Path) {
  struct stat st {};
  EXPECT_EQ(::stat(Path.c_str(), &st), 0) << Path;
  return st.st_mode & 07777;
}

// A umask and a file access for one test, the process's own put back afterwards.
class TCreationScope {
public:
  // umask returns the mask it replaces, so FMask holds the process's own mask, and FAccess is read
  // before SetFileAccess changes it. The destructor puts both back.
  TCreationScope(mode_t Mask, TFileAccess Access) : FMask(::umask(Mask)), FAccess(FileAccess()) {
    SetFileAccess(Access);
  }
  ~TCreationScope() {
    ::umask(FMask);
    SetFileAccess(FAccess);
  }

private:
  mode_t FMask;
  TFileAccess FAccess;
};

}  // namespace

// Under Private every way of making a file or folder gives it to its owner alone, whatever the
// umask; files made before lose their group's and others' access once written.
TEST(FileAccess, PrivateFilesAndFoldersAreTheOwnersAlone) {
  // Three umasks, from none to 022, each in a fresh folder, show that Private gives the same modes
  // under any mask.
  for (const mode_t Mask : {mode_t{000}, mode_t{002}, mode_t{022}}) {
    SCOPED_TRACE(Mask);
    TScratchDir dir;
    TCreationScope Scope(Mask, TFileAccess::Private);

    unsigned TemporaryMode = 0;
    // The writer's fstat looks at the temporary copy itself, so 0600 is checked before the rename
    // puts the copy under the target name.
    AtomicReplaceFile(dir / "new.qnd", [&](int Fd) {
      struct stat st {};
      ASSERT_EQ(::fstat(Fd, &st), 0);
      TemporaryMode = st.st_mode & 07777;
      ASSERT_TRUE(WriteAll(Fd, "x", 1));
    });
    EXPECT_EQ(TemporaryMode, 0600u);
    EXPECT_EQ(ModeOf(dir / "new.qnd"), 0600u);
    // Files that were 0644, 0660 or 0666 come out 0600 after a replace, even a non-durable one.
    for (const mode_t Old : {mode_t{0644}, mode_t{0660}, mode_t{0666}}) {
      dir.Write("old", "before");
      ASSERT_EQ(::chmod((dir / "old").c_str(), Old), 0);
      AtomicWriteFile(dir / "old", "after", false);
      EXPECT_EQ(ModeOf(dir / "old"), 0600u) << Old;
      EXPECT_EQ(ReadWhole(dir / "old"), "after");
    }

    { TFileStream Stream(dir / "stream", fmCreate); }
    EXPECT_EQ(ModeOf(dir / "stream"), 0600u);
    { TLockFileScope Lock(dir / "ini"); EXPECT_TRUE(Lock.Locked()); }
    // The .lock file that TLockFileScope creates beside the name is made private too.
    EXPECT_EQ(ModeOf(dir / "ini.lock"), 0600u);
    {
      TextFile Text;
      AssignFile(Text, dir / "text");
      Rewrite(Text);
      WriteLn(Text, "line");
      CloseFile(Text);
      AssignFile(Text, dir / "appended");
      // Append on a name that does not exist yet creates it, and that file is private as well.
      Append(Text);
      CloseFile(Text);
    }
    EXPECT_EQ(ModeOf(dir / "text"), 0600u);
    EXPECT_EQ(ModeOf(dir / "appended"), 0600u);

    // The 0644 asked for here is overridden: under Private the new file still gets 0600.
    int Fd = OpenFileHandle(dir / "log", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(Fd, 0);
    ::close(Fd);
    EXPECT_EQ(ModeOf(dir / "log"), 0600u);
    // A file made before is narrowed when taken for writing, not when only read.
    dir.Write("journal", "j");
    ASSERT_EQ(::chmod((dir / "journal").c_str(), 0664), 0);
    Fd = OpenFileHandle(dir / "journal", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Fd, 0);
    ::close(Fd);
    EXPECT_EQ(ModeOf(dir / "journal"), 0664u);
    Fd = OpenFileHandle(dir / "journal", O_RDWR | O_CLOEXEC);
    ASSERT_GE(Fd, 0);
    ::close(Fd);
    EXPECT_EQ(ModeOf(dir / "journal"), 0600u);

    // Folders get 0700 under Private, whatever mode CreateDir is asked for.
    ASSERT_TRUE(CreateDir(dir / "Log", 0755));
    EXPECT_EQ(ModeOf(dir / "Log"), 0700u);
    // ForceDirectories gives every level it creates 0700, not just the last.
    ASSERT_TRUE(ForceDirectories(dir / "a/b/c"));
    for (const char* Folder : {"a", "a/b", "a/b/c"}) EXPECT_EQ(ModeOf(dir / Folder), 0700u) << Folder;
  }
}

// The system's way (the start, and the client's): the umask decides, and a replaced file keeps
// its mode.
TEST(FileAccess, SharedFollowsTheUmaskAndKeepsModes) {
  TScratchDir dir;
  // With umask 002 a new file comes out 0664 and a new folder 0775, which is 0666 and 0777 with
  // the others' write bit cleared.
  TCreationScope Scope(002, TFileAccess::Shared);
  AtomicWriteFile(dir / "export.csv", "a,b\r\n", false);
  EXPECT_EQ(ModeOf(dir / "export.csv"), 0664u);
  ASSERT_EQ(::chmod((dir / "export.csv").c_str(), 0644), 0);
  // Under Shared a replace copies the existing 0644 onto the new copy instead of applying the
  // umask.
  AtomicWriteFile(dir / "export.csv", "c,d\r\n", false);
  EXPECT_EQ(ModeOf(dir / "export.csv"), 0644u);
  { TFileStream Stream(dir / "stream", fmCreate); }
  EXPECT_EQ(ModeOf(dir / "stream"), 0664u);
  ASSERT_TRUE(ForceDirectories(dir / "a/b"));
  EXPECT_EQ(ModeOf(dir / "a/b"), 0775u);
  // An explicit 0700 survives, since 0700 with 002 cleared is still 0700.
  ASSERT_TRUE(CreateDir(dir / "Temp", 0700));
  EXPECT_EQ(ModeOf(dir / "Temp"), 0700u);
}

// Under Private a file is opened by name only as a regular file of this user, and no open waits:
// a pipe and a link are refused by every way of opening, a second name of another file by every
// way of writing (the message says why), and what they stand for is left as it was; a file only
// read may have other names.
TEST(FileAccess, PrivateOpensOnlyItsOwnRegularFilesWithOneName) {
  TScratchDir dir;
  TCreationScope Scope(022, TFileAccess::Private);
  // Three names Private refuses: a named pipe, a second hard link to kept, and a symbolic link to
  // kept.
  const std::string Pipe = dir / "piped.qnd", Twin = dir / "twin.qnd.jnl", Link = dir / "linked.Log";
  MakePipe(Pipe);
  dir.Write("kept", "someone's bytes");
  ASSERT_EQ(::link((dir / "kept").c_str(), Twin.c_str()), 0);
  ASSERT_EQ(::symlink((dir / "kept").c_str(), Link.c_str()), 0);
  const std::pair<std::string, std::string> Refused[] = {
      {Pipe, "it is not a regular file"}, {Twin, "it has another name as well (a hard link)"}, {Link, "it is a link"}};
  WithinBoundOfPipe(Pipe, [&] {
    for (const auto& [Name, Why] : Refused) {
      SCOPED_TRACE(Name);
      // Both writing opens fail with -1 for all three names, and so does OpenOwnRegularFile even
      // when it only reads.
      EXPECT_EQ(OpenFileHandle(Name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC), -1);
      EXPECT_EQ(OpenFileHandle(Name, O_RDWR | O_TRUNC | O_CLOEXEC), -1);
      EXPECT_EQ(OpenOwnRegularFile(Name, O_RDONLY | O_CLOEXEC), -1);
      // The twin is skipped for the reads below, because reading by those ways accepts a file with
      // other names, as the checks after the loop show.
      if (Name == Twin) continue;
      try {
        ReadFileBytes(Name);
        ADD_FAILURE() << "read";
      } catch (const EFOpenError& E) {
        // The message gives the name and, after a colon, the reason paired with that name in
        // Refused.
        EXPECT_EQ(E.Message(), "Cannot open file " + Name + ": " + Why);
      }
      // A mapping of a refused name reports not mapped instead of throwing; a stream throws
      // EFOpenError, and Reset on a text file throws EInOutError.
      EXPECT_FALSE(TMappedFile(Name).Mapped());
      EXPECT_THROW(TFileStream(Name, fmOpenRead), EFOpenError);
      TextFile Text;
      AssignFile(Text, Name);
      EXPECT_THROW(Reset(Text), EInOutError);
    }
  });
  // None of the refused opens touched the target, so kept still holds its bytes.
  EXPECT_EQ(ReadWhole(dir / "kept"), "someone's bytes");
  EXPECT_EQ(ReadFileBytes(Twin), "someone's bytes");
  EXPECT_TRUE(TMappedFile(Twin).Mapped());

  // A file of its own with one name is opened, and its descriptor blocks as any other.
  dir.Write("own", "mine");
  const int Fd = OpenFileHandle(dir / "own", O_RDWR | O_CLOEXEC);
  ASSERT_GE(Fd, 0);
  EXPECT_EQ(::fcntl(Fd, F_GETFL) & O_NONBLOCK, 0);
  ::close(Fd);
  EXPECT_EQ(ReadFileBytes(dir / "own"), "mine");
  // The client's way: a file with two names is written as it is.
  SetFileAccess(TFileAccess::Shared);
  // Under Shared, the same writing open of the twin that was refused above succeeds.
  const int Written = OpenFileHandle(Twin, O_WRONLY | O_APPEND | O_CLOEXEC);
  EXPECT_GE(Written, 0);
  if (Written >= 0) ::close(Written);
}

TEST(Files, RenameRefusesAnExistingTarget) {
  TScratchDir dir;
  dir.Write("old", "1");
  dir.Write("taken", "2");
  // Unlike rename(2), which would replace taken, RenameFile refuses and leaves the target's
  // contents alone.
  EXPECT_FALSE(RenameFile(dir / "old", dir / "taken"));
  EXPECT_EQ(ReadWhole(dir / "taken"), "2");
  EXPECT_TRUE(RenameFile(dir / "old", dir / "new"));
  EXPECT_EQ(ReadWhole(dir / "new"), "1");
  EXPECT_FALSE(FileExists(dir / "old"));
}

TEST(Files, TimesRoundTripAndTouch) {
  TScratchDir dir;
  dir.Write("f", "x");
  const std::int64_t past = 1000000000;  // 2001-09-09
  // FileSetDate returns 0 on success and non-zero on failure, as the missing file below shows.
  EXPECT_EQ(FileSetDate(dir / "f", past), 0);
  EXPECT_EQ(FileAge(dir / "f"), past);
  // The date was set far back, so the age in seconds is well above 30; after FileTouch it falls
  // under 5.
  EXPECT_GT(FileModifiedAgeSeconds(dir / "f"), 30.0);
  EXPECT_TRUE(FileTouch(dir / "f"));
  EXPECT_LT(FileModifiedAgeSeconds(dir / "f"), 5.0);
  EXPECT_GE(FileModifiedAgeSeconds(dir / "f"), 0.0);
  // For a missing file, FileAge gives -1, the age is negative and FileTouch returns false.
  EXPECT_EQ(FileAge(dir / "missing"), -1);
  EXPECT_LT(FileModifiedAgeSeconds(dir / "missing"), 0.0);
  EXPECT_FALSE(FileTouch(dir / "missing"));
  EXPECT_NE(FileSetDate(dir / "missing", past), 0);

  int fd = ::open((dir / "f").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // The descriptor overloads set and read the date of an open file without going through its name.
  EXPECT_EQ(FileSetDate(fd, past + 60), 0);
  EXPECT_EQ(FileGetDate(fd), past + 60);
  ::close(fd);
}

TEST(Files, FileDateToDateTimeUsesTheLocalClock) {
  // TZ is saved and later restored, with tzset after each change, because the conversion follows
  // the local clock.
  const char* oldTz = std::getenv("TZ");
  std::string saved = oldTz ? oldTz : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // 1970-01-01 00:00 is day 25569; noon of 2000-01-01 is 36526.5.
  EXPECT_DOUBLE_EQ(FileDateToDateTime(0), 25569.0);
  EXPECT_DOUBLE_EQ(FileDateToDateTime(946728000), 36526.5);
  ::setenv("TZ", "EST5", 1);
  ::tzset();
  // In EST5 local time is five hours behind, so the same instant converts to 36526.5 - 5/24, about
  // 36526.2917.
  EXPECT_DOUBLE_EQ(FileDateToDateTime(946728000), 36526.5 - 5.0 / 24.0);
  if (oldTz) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

TEST(FileSearch, MasksMatchWithoutCaseAndResultsComeSorted) {
  TScratchDir dir;
  // The .qnd names differ in case, and sub.qnd is a folder, so the searches test case-blind
  // matching and the folder filter.
  for (const char* name : {"b.QND", "a.qnd", "C.qnd", "notes.txt", "qnserver.exe_C_12AB_REQ",
                           "qnserver.exe_C_12AB_out", "qnserver.exe_S"})
    dir.Write(name, "data");
  ForceDirectories(dir / "sub.qnd");

  // Results are sorted by bytes, so upper-case C.qnd comes before a.qnd, and b.QND matches *.qnd
  // despite its case.
  EXPECT_EQ(FindFiles(dir / "*.qnd"),
            (std::vector<std::string>{dir / "C.qnd", dir / "a.qnd", dir / "b.QND"}));
  EXPECT_EQ(FindFiles(dir / "qnserver.exe_C_*"),
            (std::vector<std::string>{dir / "qnserver.exe_C_12AB_REQ", dir / "qnserver.exe_C_12AB_out"}));
  // ? stands for exactly one character, so it cannot match the five letters of notes.
  EXPECT_EQ(FindFiles(dir / "?.TXT").size(), 0u);
  EXPECT_EQ(FindFiles(dir / "n?tes.TXT").size(), 1u);
  EXPECT_EQ(FindFiles(dir / "*.*").size(), 7u);  // folders excluded
  // With faAnyFile the folder sub.qnd and the entries . and .. join the 7 files, giving 10.
  EXPECT_EQ(FindFiles(dir / "*.*", faAnyFile).size(), 10u);  // with sub.qnd, "." and ".."

  TSearchRec rec;
  // faDirectory adds folders to the files, so the sub.qnd folder comes last in the loop with its
  // directory bit set.
  ASSERT_EQ(FindFirst(dir / "*.qnd", faDirectory, rec), 0);
  std::vector<std::string> names;
  std::vector<int> attrs;
  do {
    names.push_back(rec.Name);
    attrs.push_back(rec.Attr);
  } while (FindNext(rec) == 0);
  FindClose(rec);
  EXPECT_EQ(names, (std::vector<std::string>{"C.qnd", "a.qnd", "b.QND", "sub.qnd"}));
  EXPECT_EQ(attrs.back() & faDirectory, faDirectory);
  EXPECT_EQ(attrs.front() & faDirectory, 0);

  // A search with no matches, and one in a folder that does not exist, both return non-zero.
  EXPECT_NE(FindFirst(dir / "*.none", faAnyFile, rec), 0);
  EXPECT_NE(FindFirst(dir / "nofolder/*", faAnyFile, rec), 0);
}

TEST(FileSearch, MaskEdgeCases) {
  EXPECT_TRUE(MatchesMask("anything", "*.*"));
  // *.* matches a name without any dot, so it stands for every name.
  EXPECT_TRUE(MatchesMask("noext", "*.*"));
  EXPECT_TRUE(MatchesMask("ABC", "a*c"));
  // Consecutive stars act as one.
  EXPECT_TRUE(MatchesMask("abc", "a**c"));
  EXPECT_FALSE(MatchesMask("abcd", "a*c"));
  EXPECT_TRUE(MatchesMask("a", "?"));
  EXPECT_FALSE(MatchesMask("", "?"));
  EXPECT_FALSE(MatchesMask("ab", "?"));
  // A long name against many stars stays quick (no exponential backtracking).
  const std::string name(5000, 'a');
  EXPECT_FALSE(MatchesMask(name, "*a*a*a*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(MatchesMask(name + "b", "*a*a*a*a*a*a*a*a*a*a*b"));
}

TEST(FileSearch, DeleteMatchingFilesLeavesOthers) {
  TScratchDir dir;
  dir.Write("prog_C_1_REQ", "");
  dir.Write("prog_C_2_out", "");
  dir.Write("prog_S", "");
  // The count returned is the number of files removed, here the two names matching prog_C_*.
  EXPECT_EQ(DeleteMatchingFiles(dir / "prog_C_*"), 2);
  EXPECT_TRUE(FileExists(dir / "prog_S"));
  EXPECT_FALSE(FileExists(dir / "prog_C_1_REQ"));
}

TEST(Files, NameLookupWithoutCase) {
  TScratchDir dir;
  dir.Write("QNSERVER.EXE_C_00FF_out", "reply");
  // The name comes back as it is stored on disk, whatever case was asked for.
  EXPECT_EQ(FindFileNoCase(dir / "qnserver.exe_C_00FF_OUT"), dir / "QNSERVER.EXE_C_00FF_out");
  EXPECT_EQ(FindFileNoCase(dir / "QNSERVER.EXE_C_00FF_out"), dir / "QNSERVER.EXE_C_00FF_out");
  // No match, or a folder that does not exist, gives an empty string.
  EXPECT_EQ(FindFileNoCase(dir / "other"), "");
  EXPECT_EQ(FindFileNoCase(dir / "missing/x"), "");
}

TEST(TempFiles, MadeInTheTempFolderAndDeletedWhenFreed) {
  TScratchDir dir;
  const char* oldTmp = std::getenv("TMPDIR");
  std::string saved = oldTmp ? oldTmp : "";
  ::setenv("TMPDIR", dir.Path.c_str(), 1);
  EXPECT_EQ(GetTempDir(), dir.Path + "/");
  std::string name;
  {
    // The argument is a name prefix; the file exists at once and is removed when the object is
    // destroyed.
    TTempFile temp("ms");
    name = temp.Name();
    EXPECT_EQ(name.rfind(dir.Path + "/ms", 0), 0u);
    EXPECT_TRUE(FileExists(name));
    EXPECT_EQ(::write(temp.Handle(), "abc", 3), 3);
  }
  EXPECT_FALSE(FileExists(name));
  {
    TTempFile kept("up", dir / "");
    // Release hands over the name and leaves the file in place when the object goes away.
    name = kept.Release();
  }
  EXPECT_TRUE(FileExists(name));
  ::setenv("TMPDIR", (dir / "does-not-exist").c_str(), 1);
  // A TMPDIR naming a missing folder is passed over for /tmp/.
  EXPECT_EQ(GetTempDir(), "/tmp/");
  if (oldTmp) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
  // An explicit folder that does not exist makes construction throw EFCreateError.
  EXPECT_THROW(TTempFile("x", dir / "missing-folder"), EFCreateError);
  // A prefix cannot climb out of its folder.
  TTempFile sly("../escape", dir.Path);
  // The slash in the prefix becomes an underscore, so the file stays directly in dir.Path.
  EXPECT_EQ(sly.Name().rfind(dir.Path + "/.._escape", 0), 0u);
}

TEST(RetryLoops, CountsAttemptsAndPauses) {
  int calls = 0;
  auto start = std::chrono::steady_clock::now();
  // Three failing attempts with a pause of 10 take at least 30 ms, so a pause goes with every
  // attempt, the last one included.
  EXPECT_FALSE(RetryWithPause(3, 10, [&] { ++calls; return false; }));
  EXPECT_EQ(calls, 3);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

  calls = 0;
  // The loop stops at the first true, after 4 of the 11 allowed calls.
  EXPECT_TRUE(RetryWithPause(11, 1, [&] { return ++calls == 4; }));
  EXPECT_EQ(calls, 4);

  calls = 0;
  EXPECT_TRUE(RetryWithPause(3, 1, [&] {
    // An exception in an attempt that is not the last counts as a failure and is retried; on the
    // final attempt it passes out to the caller, as the next call shows.
    if (++calls < 3) throw EFOpenError("busy");
    return true;
  }));
  EXPECT_THROW(RetryWithPause(2, 1, [&]() -> bool { throw EFOpenError("busy"); }), EFOpenError);
}

// A share-mode lock taken by one process refuses the same share mode in another.
TEST(ShareLocks, AnotherProcessIsRefusedWhileLocked) {
  constexpr std::uint16_t Exclusive = 0x0012;  // fmOpenReadWrite | fmShareExclusive
  constexpr std::uint16_t DenyWrite = 0x0022;  // fmOpenReadWrite | fmShareDenyWrite
  TScratchDir dir;
  dir.Write("queue", "");
  const std::string path = dir / "queue";
  int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // The parent holds an exclusive share-mode lock on its own descriptor before forking.
  ASSERT_EQ(LockForShareMode(fd, Exclusive), TLockOutcome::Locked);
  pid_t child = ::fork();
  // The child ends through _exit with a status the parent checks, so it never returns into the
  // test framework.
  if (child == 0) {
    // The child opens the file again, making a separate open of the same file whose lock requests
    // meet the parent's lock.
    int other = ::open(path.c_str(), O_RDWR);
    // Held means another holder has the lock; the child reports success only if both the exclusive
    // and the deny-write requests are refused.
    bool refused = other >= 0 && LockForShareMode(other, Exclusive) == TLockOutcome::Held;
    bool shareRefused = other >= 0 && LockForShareMode(other, DenyWrite) == TLockOutcome::Held;
    ::_exit(refused && shareRefused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(fd);  // the lock goes with the descriptor
  child = ::fork();
  if (child == 0) {
    // Once the parent has closed its descriptor, a fresh open in a new child gets the exclusive
    // lock.
    int other = ::open(path.c_str(), O_RDWR);
    ::_exit(other >= 0 && LockForShareMode(other, Exclusive) == TLockOutcome::Locked ? 0 : 1);
  }
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Files, MappedFileShowsTheBytesAndSurvivesBeingCutShort) {
  TScratchDir dir;
  // 3 * 4096 + 100 = 12388 bytes, with markers at the first and last byte.
  std::string Bytes(3 * 4096 + 100, 'x');
  Bytes[0] = 'a';
  Bytes.back() = 'z';
  dir.Write("db", Bytes);
  dir.Write("empty", "");
  // An empty file, a missing name and a folder all give no mapping rather than an exception.
  EXPECT_FALSE(TMappedFile(dir / "empty").Mapped());
  EXPECT_FALSE(TMappedFile(dir / "missing").Mapped());
  EXPECT_FALSE(TMappedFile(dir.Path).Mapped());

  TMappedFile Map(dir / "db");
  ASSERT_TRUE(Map.Mapped());
  EXPECT_EQ(Map.Bytes(), Bytes);
  // Cut short by another writer while mapped: a guarded read of the lost part fails instead
  // of ending the process, and a guarded read of what is left still works.
  ASSERT_EQ(::truncate((dir / "db").c_str(), 100), 0);
  char Seen = 0;
  // After the truncation, offset 8192 lies far beyond the 100 bytes left.
  EXPECT_FALSE(RunGuardingMappedReads([&] { Seen = Map.Bytes()[2 * 4096]; }));
  EXPECT_TRUE(RunGuardingMappedReads([&] { Seen = Map.Bytes()[0]; }));
  EXPECT_EQ(Seen, 'a');
  // Guards nest, and an exception passes through with the guard taken down.
  EXPECT_TRUE(RunGuardingMappedReads([&] {
    // The inner guard catches the read of the last byte, offset 12387, and returns false; the
    // outer guard then completes and returns true.
    EXPECT_FALSE(RunGuardingMappedReads([&] { Seen = Map.Bytes().back(); }));
  }));
  EXPECT_THROW(RunGuardingMappedReads([] { throw Exception("x"); }), Exception);
  // A guard still works after the exception above.
  EXPECT_FALSE(RunGuardingMappedReads([&] { Seen = Map.Bytes()[3 * 4096]; }));
}
