// Low-level file primitives over POSIX: reading a whole file, replacing a file atomically, and the
// flock locks that stand in for share modes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <cstdint>

struct stat;

// ---- Who may read what this process makes ---------------------------------------------------
// Shared (the start): a new file gets 0666 and a new folder 0777 less the umask, and a replaced
// file keeps its mode.  Private: what the process makes is its user's alone, whatever the umask:
// new files 0600 (a temporary of an atomic replace from its start), new folders 0700, and a file
// replaced or opened for writing loses what its group and others could do with it; and every file
// it opens by name (OpenFileHandle, ReadFileBytes, the mapped and the picture files) is opened as
// OpenOwnRegularFile does.  The server program makes its files Private (its databases, journals,
// attachments, pictures, definitions and log); the client keeps the system's way for what its
// user exports and imports.
enum class TFileAccess { Shared, Private };
void SetFileAccess(TFileAccess Access);
TFileAccess FileAccess();
// The mode for open(2) or mkdir(2) of a new file or folder asked for with Mode: Mode when
// Shared, Mode without the group's and others' bits when Private.
unsigned CreationMode(unsigned Mode);
// open(2) under the process's file access: a file it makes (O_CREAT) gets CreationMode(Mode);
// when Private the file is opened as OpenOwnRegularFile does (and so narrowed to its owner when
// opened for writing), except that a file only read may have other names (a backup that links
// the data folder's files keeps them readable).  -1 on failure (errno set).
int OpenFileHandle(const std::string& Name, int Flags, unsigned Mode = 0666);
// OpenFileHandle for a file that must be this user's own: the open never waits (a pipe or a
// device under the name cannot hold it), a link at Name is never followed (errno ELOOP), and
// anything but a regular file of this process's user with no other name is not used (errno
// EPERM; a pipe opened for writing that nobody reads: ENXIO).  The descriptor then blocks as
// usual unless Flags ask for O_NONBLOCK; O_TRUNC cuts the file only once it was found so.  -1 on
// failure.  *Info: its status as opened.
int OpenOwnRegularFile(const std::string& Name, int Flags, unsigned Mode = 0666, struct stat* Info = nullptr);
// What OpenOwnRegularFile takes: a regular file of this process's user with one name.
bool IsOwnSingleFile(const struct stat& Info);
// The two statuses are of one file (its device and inode).  Only a file held open keeps its
// inode: the number of one that was removed may pass to a new file at once.
bool SameFile(const struct stat& A, const struct stat& B);
// Name (a link not followed) names the file of Info now.
bool NamesFile(const std::string& Name, const struct stat& Info);
// Why OpenOwnRegularFile refused Name with Errno: "it is a link", "it is not a regular file", "it
// belongs to another user", "it has another name as well (a hard link)", or the system's reason.
// For messages only: the name may stand for another file by now.
std::string OwnFileRefusal(const std::string& Name, int Errno);

// The whole file; raises EFOpenError "Cannot open file <name>" when it cannot be read (in a
// Private process followed by ": " and OwnFileRefusal's reason, when it was refused).
std::string ReadFileBytes(const std::string& FileName);
// The rest of an open file, from its position to its end; false when a read fails.
bool ReadOpenFile(int Fd, std::string& Data);

// Writes a new version of FileName: the bytes go to "<name>.tmp<random>" in the same folder
// (written by Writer through the descriptor), which is fsynced and renamed over the name; then the
// folder is fsynced.  The old file's mode is kept (0666 less the umask for a new file), as the
// process's file access says (Private: the owner's bits alone, 0600 for a new file).  On any
// failure, Writer's exceptions included, the temporary is removed, the old file stays as it was,
// and the error is raised (EFCreateError "Cannot create file <name>" for the system's failures).
// Without Durable nothing is fsynced: readers still see the old file or the new one whole, but a
// crash of the machine may lose the new one (for copies kept only to be looked at, such as the
// last request's diagnostics, which are written on every request and must not wait on the disk).
void AtomicReplaceFile(const std::string& FileName, const std::function<void(int Fd)>& Writer, bool Durable = true);
void AtomicWriteFile(const std::string& FileName, std::string_view Data, bool Durable = true);

// Writes all of Data to Fd, retrying EINTR and short writes; false on an error (errno set).
bool WriteAll(int Fd, const void* Data, std::size_t Size);
// The same at a file offset (pwrite), leaving the descriptor's position alone.
bool WriteAllAt(int Fd, const void* Data, std::size_t Size, std::int64_t Offset);
// fsync; false on an error (errno set).
bool SyncFile(int Fd);
// fsync of the folder that holds FileName, so that a rename or a new name in it is durable.
void SyncFolderOf(const std::string& FileName);
// rename(2): NewName is replaced when it exists.  False on an error (errno set).
bool RenameOver(const std::string& OldName, const std::string& NewName);

// The failure seam of file writing, for tests: every WriteAll/WriteAllAt, SyncFile and RenameOver
// call is counted per step, and the call numbered N (1-based, counted from FailFileStepAt) of the
// chosen step fails with EIO without touching the file.  N = 0 fails nothing.
enum class TFileStep { Write, Sync, Rename };
void FailFileStepAt(TFileStep Step, int N);
// The same for the call numbered N and every one after it (a disk that has filled up), until the
// next FailFileStepAt.
void FailFileStepsFrom(TFileStep Step, int N);
// Calls of Step since the last FailFileStepAt.
int FileStepCount(TFileStep Step);
// Reads up to Size bytes, retrying EINTR; returns the count or -1.
long ReadRetry(int Fd, void* Data, std::size_t Size);

// ---- Locks on files -------------------------------------------------------------------------
// flock(2) locks.  Where a file system keeps them as whole-file byte-range locks of a file server
// (NFS), an exclusive lock needs a descriptor open for writing and a shared one a descriptor open
// for reading, so every lock here is taken so; and some file systems cannot lock at all.
enum class TLockOutcome {
  Locked,       // taken
  Held,         // another open file holds a lock in the way
  Unsupported,  // this file system cannot lock Fd so (errno says why: ENOLCK, EOPNOTSUPP, EBADF...)
};
// One try, without waiting (an interrupted call is tried again).
TLockOutcome TryLockFile(int Fd, bool Exclusive);
// The seam of locking, for tests: Hook (when set) runs before every try of TryLockFile, with its
// descriptor, as if another process acted between a caller's open and its lock.
void SetLockTryHook(std::function<void(int Fd)> Hook);

// The flock operation for a share mode of TFileStream (an access mode or fmCreate, or-ed with a
// share mode, fmShare...), or 0 for no lock: deny-none takes no lock; a file opened for reading
// only takes a shared lock (readers never keep each other out, and a shared lock is what a
// read-only descriptor can hold everywhere); a file opened for writing takes an exclusive lock,
// or with deny-write a shared one when it is open for reading as well.
int ShareModeToFlock(std::uint16_t Mode);
// Takes the lock of a share mode on Fd.
TLockOutcome LockForShareMode(int Fd, std::uint16_t Mode);

// An exclusive flock on "<FileName>.lock", held while the object lives: the scope of one
// read-change-replace of a shared file (the INI files).  Waits for the lock up to TimeoutMs
// (bounded; then goes on unlocked rather than hang).  The lock file is left in place.
class TLockFileScope {
public:
  explicit TLockFileScope(const std::string& FileName, int TimeoutMs = 5000);
  ~TLockFileScope();
  TLockFileScope(const TLockFileScope&) = delete;
  TLockFileScope& operator=(const TLockFileScope&) = delete;
  bool Locked() const { return FFd >= 0; }

private:
  int FFd = -1;
};
