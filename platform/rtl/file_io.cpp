/*
 * Gives the program its POSIX file primitives: reading whole files, replacing a file atomically
 * through a temporary and a rename, opening files that must be this user's own, and taking flock
 * locks for share modes or for a lock file. The process-wide access setting stored by
 * SetFileAccess decides, on every open and replace, whether files are created narrowed to their
 * owner and whether names are checked as OpenOwnFile does. WriteLoop, SyncFile and RenameOver
 * first pass through SeamFails, whose per-step counters and failure choice are set by
 * FailFileStepAt or FailFileStepsFrom. TryLockFile runs the test hook, if one is set, before each
 * flock try.
 */
#include "platform/rtl/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace {

// The folder part of a path, for SyncFolderOf: "a/b/c" gives "a/b", "c" gives "." and "/c" gives
// "/".
std::string FolderOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

// Ten base-36 digits from one 64-bit draw, least significant digit first; the generator is per
// thread, so threads never share its state, and it is seeded from the random device, the clock and
// the process id.
std::string RandomSuffix() {
  static thread_local std::mt19937_64 gen(
      std::random_device{}() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(getpid()) << 32));
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  std::uint64_t v = gen();
  // Each pass takes the lowest base-36 digit of v, then drops it.
  for (int i = 0; i < 10; ++i, v /= 36) s += digits[v % 36];
  return s;
}

// Closes a descriptor without losing the errno of the failure being reported.
void CloseKeepErrno(int fd) {
  int saved = errno;
  close(fd);
  errno = saved;
}

// Call counters indexed by the TFileStep value; gFailStep -1 means no step is chosen to fail.
std::atomic<int> gStepCalls[3];
std::atomic<int> gFailStep{-1};
std::atomic<int> gFailAt{0};
std::atomic<bool> gFailOnward{false};

// Counts one call of Step; true when the seam makes it fail (errno is then EIO).
bool SeamFails(TFileStep Step) {
  const int step = static_cast<int>(Step);
  // Every call is counted, even when no failure is set, so FileStepCount works without a failure
  // chosen.
  const int call = ++gStepCalls[step];
  if (gFailStep.load() != step) return false;
  // With N = 3: a single failure fails only call 3 and lets 4 through; onward fails 3 and every
  // later call.
  if (gFailOnward.load() ? call < gFailAt.load() : call != gFailAt.load()) return false;
  errno = EIO;
  return true;
}

// The process starts Shared until SetFileAccess says otherwise.
std::atomic<TFileAccess> gFileAccess{TFileAccess::Shared};

}  // namespace

void SetFileAccess(TFileAccess Access) { gFileAccess.store(Access); }

TFileAccess FileAccess() { return gFileAccess.load(); }

// Under Private, 0666 becomes 0600 and 0777 becomes 0700; under Shared the kernel's umask still
// applies to Mode.
unsigned CreationMode(unsigned Mode) { return FileAccess() == TFileAccess::Private ? Mode & ~077u : Mode; }

namespace {

// A file made before (by another program, or under the system's way) is narrowed as it is taken
// for writing; one of another owner cannot be, and is written as it stands.
void NarrowForWriting(int Fd, int Flags, const struct stat& Info) {
  // Only a file of this user that is opened for writing and has group or other bits loses them;
  // 07700 keeps the special bits and the owner's, so 0644 becomes 0600.
  if (FileAccess() == TFileAccess::Private && (Flags & O_ACCMODE) != O_RDONLY && S_ISREG(Info.st_mode) &&
      (Info.st_mode & 077) != 0 && Info.st_uid == geteuid())
    fchmod(Fd, Info.st_mode & 07700);
}

}  // namespace

namespace {
int OpenOwnFile(const std::string& Name, int Flags, unsigned Mode, struct stat* Info, bool OneName);
}  // namespace

int OpenFileHandle(const std::string& Name, int Flags, unsigned Mode) {
  // A file that is written or truncated must have a single name; a read-only open allows other
  // hard links.
  if (FileAccess() == TFileAccess::Private)
    return OpenOwnFile(Name, Flags, Mode, nullptr, (Flags & O_ACCMODE) != O_RDONLY || (Flags & O_TRUNC));
  return ::open(Name.c_str(), Flags, static_cast<mode_t>(CreationMode(Mode)));
}

bool IsOwnSingleFile(const struct stat& Info) {
  return S_ISREG(Info.st_mode) && Info.st_uid == geteuid() && Info.st_nlink == 1;
}

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

bool NamesFile(const std::string& Name, const struct stat& Info) {
  struct stat named {};
  return ::lstat(Name.c_str(), &named) == 0 && SameFile(named, Info);
}

int OpenOwnRegularFile(const std::string& Name, int Flags, unsigned Mode, struct stat* Info) {
  return OpenOwnFile(Name, Flags, Mode, Info, true);
}

namespace {
// O_TRUNC is taken out of the open so that nothing is cut before the file has passed the checks
// below.
int OpenOwnFile(const std::string& Name, int Flags, unsigned Mode, struct stat* Info, bool OneName) {
  // Not blocking: a pipe planted under the name would hold the open forever.  Not as a
  // controlling terminal either: the resident has none, and a terminal under the name would
  // become its own.
  const int fd = ::open(Name.c_str(), (Flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                        static_cast<mode_t>(CreationMode(Mode)));
  if (fd < 0) return -1;
  struct stat st {};
  // One name only for what is written: what is written through a second name changes a file that
  // someone else keeps elsewhere.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (OneName && st.st_nlink != 1)) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  // O_NONBLOCK was only for the open itself; it stays only when the caller asked for it.
  if (!(Flags & O_NONBLOCK)) {
    const int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
      CloseKeepErrno(fd);
      return -1;
    }
  }
  // The truncation happens only after the checks; st_size is set to match so that *Info describes
  // the file as it is now.
  if ((Flags & O_TRUNC) && st.st_size > 0) {
    if (ftruncate(fd, 0) != 0) {
      CloseKeepErrno(fd);
      return -1;
    }
    st.st_size = 0;
  }
  NarrowForWriting(fd, Flags, st);
  if (Info) *Info = st;
  return fd;
}
}  // namespace

// Only the refusals that OpenOwnFile produces (EPERM, ELOOP from O_NOFOLLOW, ENXIO) are explained.
// A link is checked first because lstat sees the link itself; when the name cannot be found any
// more, the system's text for Errno is used.
std::string OwnFileRefusal(const std::string& Name, int Errno) {
  struct stat st {};
  if ((Errno == EPERM || Errno == ELOOP || Errno == ENXIO) && lstat(Name.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return "it is a link";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_uid != geteuid()) return "it belongs to another user";
    if (st.st_nlink != 1) return "it has another name as well (a hard link)";
  }
  return std::strerror(Errno);
}

// Resets the counters of all three steps; an N of 0 or less leaves gFailStep at -1, so nothing
// fails.
void FailFileStepAt(TFileStep Step, int N) {
  for (auto& calls : gStepCalls) calls = 0;
  gFailAt = N;
  gFailOnward = false;
  gFailStep = N > 0 ? static_cast<int>(Step) : -1;
}

void FailFileStepsFrom(TFileStep Step, int N) {
  FailFileStepAt(Step, N);
  gFailOnward = true;
}

int FileStepCount(TFileStep Step) { return gStepCalls[static_cast<int>(Step)].load(); }

bool SyncFile(int Fd) {
  // The seam is checked before fsync, so a chosen failure leaves the file untouched; EINTR is
  // retried.
  if (SeamFails(TFileStep::Sync)) return false;
  for (;;) {
    if (::fsync(Fd) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Failures to open or sync the folder are not reported.
void SyncFolderOf(const std::string& FileName) {
  int dfd = ::open(FolderOf(FileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    close(dfd);
  }
}

bool RenameOver(const std::string& OldName, const std::string& NewName) {
  if (SeamFails(TFileStep::Rename)) return false;
  return ::rename(OldName.c_str(), NewName.c_str()) == 0;
}

namespace {

// write(2) at the position, or pwrite(2) at Offset when it is not negative, until all is out.
bool WriteLoop(int Fd, const void* Data, std::size_t Size, std::int64_t Offset) {
  // The seam counts one call for each WriteAll or WriteAllAt, however many write(2) calls the loop
  // needs. A zero-byte write is turned into EIO so that the loop cannot spin forever.
  if (SeamFails(TFileStep::Write)) return false;
  const char* p = static_cast<const char*>(Data);
  while (Size > 0) {
    ssize_t n = Offset < 0 ? ::write(Fd, p, Size) : ::pwrite(Fd, p, Size, static_cast<off_t>(Offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    // Only pwrite needs its offset moved; write(2) advances the descriptor's position itself.
    if (Offset >= 0) Offset += n;
    Size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteAllAt(int Fd, const void* Data, std::size_t Size, std::int64_t Offset) {
  // A negative Offset is taken as 0, because WriteLoop reads a negative offset as "at the current
  // position".
  return WriteLoop(Fd, Data, Size, Offset < 0 ? 0 : Offset);
}

bool WriteAll(int Fd, const void* Data, std::size_t Size) { return WriteLoop(Fd, Data, Size, -1); }

long ReadRetry(int Fd, void* Data, std::size_t Size) {
  for (;;) {
    ssize_t n = ::read(Fd, Data, Size);
    // Returns 0 at end of file and -1 with errno set on any error other than EINTR.
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

bool ReadOpenFile(int Fd, std::string& Data) {
  struct stat st {};
  // Read straight into the string at its expected size; a file that grows meanwhile is read on
  // in pieces, one that shrinks is cut where it ended.
  std::size_t expected = 0;
  // A pipe, an empty file or a failed fstat gives 0, so everything is read through `more`. With a
  // reported size of 100 and 150 bytes present, 100 go in place and 50 are appended; with only 60
  // present, the string is cut to 60.
  if (fstat(Fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    expected = static_cast<std::size_t>(st.st_size);
  Data.assign(expected, '\0');
  std::size_t size = 0;
  char more[65536];
  for (;;) {
    // Into the string while it has room, then into a piece that is appended.
    const bool inPlace = size < Data.size();
    long n = inPlace ? ReadRetry(Fd, Data.data() + size, Data.size() - size) : ReadRetry(Fd, more, sizeof more);
    if (n < 0) return false;
    if (n == 0) break;
    if (!inPlace) Data.append(more, static_cast<std::size_t>(n));
    size += static_cast<std::size_t>(n);
  }
  Data.resize(size);
  return true;
}

std::string ReadFileBytes(const std::string& FileName) {
  int fd = OpenFileHandle(FileName, O_RDONLY | O_CLOEXEC);
  // Under Private, OwnFileRefusal reads errno straight after the failed open, before anything else
  // can change it.
  if (fd < 0) {
    if (FileAccess() == TFileAccess::Private)
      throw EFOpenError(EFOpenError::ForFile(FileName).Message() + ": " + OwnFileRefusal(FileName, errno));
    throw EFOpenError::ForFile(FileName);
  }
  std::string data;
  const bool read = ReadOpenFile(fd, data);
  // The descriptor is closed before a read failure is thrown.
  close(fd);
  if (!read) throw EFOpenError::ForFile(FileName);
  return data;
}

void AtomicReplaceFile(const std::string& FileName, const std::function<void(int Fd)>& Writer, bool Durable) {
  mode_t mode = 0;
  struct stat st {};
  // stat follows a link, so the mode is taken from the file it points to.
  bool existed = ::stat(FileName.c_str(), &st) == 0;
  if (FileAccess() == TFileAccess::Private) {
    // Under Private the owner and special bits are kept; a new file gets 0600.
    mode = existed ? st.st_mode & 07700 : 0600;
  } else if (existed) {
    mode = st.st_mode & 07777;
  } else {
    // The umask cannot be read without setting it, so it is set to 0 and put back at once.
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }

  std::string temp;
  int fd = -1;
  // Up to 16 random names are tried. O_EXCL never reuses an existing name, and any error other
  // than EEXIST stops the loop at once. The temporary is always 0600 until fchmod gives it its
  // final mode.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = FileName + ".tmp" + RandomSuffix();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw EFCreateError::ForFile(FileName);

  // Closes while keeping the errno of the failure, then removes the temporary; the target is never
  // touched.
  auto fail = [&]() {
    CloseKeepErrno(fd);
    ::unlink(temp.c_str());
  };
  try {
    if (Writer) Writer(fd);
  } catch (...) {
    fail();
    throw;
  }
  // The mode is set before the rename, so the new file never appears under its name with a
  // different mode.
  if (fchmod(fd, mode) != 0 || (Durable && !SyncFile(fd))) {
    fail();
    throw EFCreateError::ForFile(FileName);
  }
  // A failing close counts as a failed write, since close may report an error.
  if (close(fd) != 0) {
    ::unlink(temp.c_str());
    throw EFCreateError::ForFile(FileName);
  }
  // The temporary is in the same folder as the target, so rename(2) replaces the target in one
  // step.
  if (!RenameOver(temp, FileName)) {
    ::unlink(temp.c_str());
    throw EFCreateError::ForFile(FileName);
  }
  // The folder fsync makes the rename itself durable.
  if (Durable) SyncFolderOf(FileName);
}

void AtomicWriteFile(const std::string& FileName, std::string_view Data, bool Durable) {
  AtomicReplaceFile(
      FileName,
      [&](int fd) {
        if (!WriteAll(fd, Data.data(), Data.size())) throw EFCreateError::ForFile(FileName);
      },
      Durable);
}

namespace {
std::function<void(int)> gLockTryHook;
}  // namespace

void SetLockTryHook(std::function<void(int Fd)> Hook) { gLockTryHook = std::move(Hook); }

TLockOutcome TryLockFile(int Fd, bool Exclusive) {
  if (gLockTryHook) {
    const auto hook = gLockTryHook;  // a hook may take itself away
    hook(Fd);
  }
  for (;;) {
    // EWOULDBLOCK means another open file holds a conflicting lock; every other error means this
    // file system or descriptor cannot lock.
    if (flock(Fd, (Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return TLockOutcome::Locked;
    if (errno == EWOULDBLOCK) return TLockOutcome::Held;
    if (errno != EINTR) return TLockOutcome::Unsupported;
  }
}

// Bits 0x0003 are the access mode and 0x00F0 the share mode. For example, fmOpenRead with any
// share mode other than deny-none gets a shared lock; fmOpenWrite with deny-write gets an
// exclusive lock; fmOpenReadWrite or fmCreate with deny-write gets a shared lock; any other
// writing mode gets an exclusive lock.
int ShareModeToFlock(std::uint16_t Mode) {
  if ((Mode & 0x00F0) == fmShareDenyNone) return 0;
  const bool readOnly = (Mode & fmCreate) != fmCreate && (Mode & 0x0003) == fmOpenRead;
  const bool writeOnly = (Mode & fmCreate) != fmCreate && (Mode & 0x0003) == fmOpenWrite;
  if (readOnly || ((Mode & 0x00F0) == fmShareDenyWrite && !writeOnly)) return LOCK_SH | LOCK_NB;
  return LOCK_EX | LOCK_NB;
}

TLockOutcome LockForShareMode(int Fd, std::uint16_t Mode) {
  const int op = ShareModeToFlock(Mode);
  // Deny-none takes no lock at all and is reported as Locked.
  if (op == 0) return TLockOutcome::Locked;
  return TryLockFile(Fd, (op & LOCK_EX) != 0);
}

TLockFileScope::TLockFileScope(const std::string& FileName, int TimeoutMs) {
  std::string lockName = FileName + ".lock";
  // The lock file is opened for reading and writing, so that an exclusive lock is possible where
  // locks need a writable descriptor; under Private a lock name that fails the own-file checks is
  // not used either.
  int fd = OpenFileHandle(lockName, O_RDWR | O_CREAT | O_CLOEXEC);
  if (fd < 0) return;  // a folder we cannot write to: the write itself will report it
  // The lock is tried every 10 ms until the deadline; with a TimeoutMs of 0 it is tried once.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    const TLockOutcome outcome = TryLockFile(fd, true);
    if (outcome == TLockOutcome::Locked) {
      FFd = fd;
      return;
    }
    // A file system that cannot lock: the replace goes on unlocked, as it would after the wait.
    if (outcome == TLockOutcome::Unsupported) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // FFd stays -1 in this case, so Locked() is false and the destructor does nothing.
  close(fd);
}

TLockFileScope::~TLockFileScope() {
  if (FFd >= 0) {
    flock(FFd, LOCK_UN);
    close(FFd);
  }
}
