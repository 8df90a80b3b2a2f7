/*
 * File and folder services over POSIX calls: queries, deletion, renaming that refuses an existing
 * target, folder creation, owner and mode checks, file times, lookup without case, wildcard
 * search, temporary files, retries, inotify watches and mapped files. FindFirst reads a whole
 * folder into a shared TState, which FindNext walks in name order and FindClose drops.
 * FolderOpenToOthers and ProgramOpenToOthers resolve the real path, check each folder above it
 * with Breach and then the target, and return the first breach found. RunGuardingMappedReads
 * installs one SIGBUS handler and keeps a per-thread jump buffer, so a fault during a guarded read
 * returns false.
 */
#include "platform/sys/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <mutex>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/rtl/exceptions.h"
#include "platform/sys/process.h"

namespace {

// An empty name is refused without calling stat. stat follows links, so a link counts as what it
// leads to.
bool StatPath(const std::string& name, struct stat& st) {
  return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

// Only ASCII letters are folded; every other byte, UTF-8 included, must match exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Folder and last component of a path; the folder is "." for a bare name.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  // Examples: "/a/b" gives "/a" and "b", "/b" gives "/" and "b", and "b" gives "." and "b". A
  // trailing slash leaves the name empty.
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder = ".";
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder yields the bare name, and a folder that already ends in '/' (such as "/") gets
  // no second slash.
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Folder names of a FindFirst path keep the caller's form ("" for a bare mask).
std::string ResultFolder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// After a mismatch that follows a '*', that star is retried one name byte further on, so only the
// latest star is backtracked. Example: "ab.txt" against "*.txt": '.' fails against 'a', then
// against 'b', then matches. Stars left at the end of the mask match the empty rest.
bool WildMatch(const char* name, const char* mask) {
  // Iterative '*' backtracking: linear in practice, no recursion depth to attack.
  const char* starMask = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*mask == '*') {
      starMask = ++mask;
      starName = name;
    } else if (*mask == '?' || (*mask && LowerAscii(*mask) == LowerAscii(*name))) {
      ++mask;
      ++name;
    } else if (starMask) {
      mask = starMask;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*mask == '*') ++mask;
  return *mask == '\0';
}

int AttrOf(const struct stat& st, const std::string& path) {
  int attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= faDirectory;
  // Read-only is set only when access reports EACCES for writing, so other failures, such as
  // EROFS, leave it clear.
  if (::access(path.c_str(), W_OK) != 0 && errno == EACCES) attr |= faReadOnly;
  return attr;
}

}  // namespace

// Holds the whole result list of one search and the index of the next match to hand out. Because
// it sits behind a shared_ptr, copies of a TSearchRec share one position.
struct TSearchRec::TState {
  std::vector<TSearchRec> Matches;
  size_t Next = 0;
};

bool FileExists(const std::string& Name) {
  struct stat st {};
  return StatPath(Name, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& Name) {
  struct stat st {};
  return StatPath(Name, st) && S_ISDIR(st.st_mode);
}

std::int64_t FileSize(const std::string& Name) {
  struct stat st {};
  // A folder gives -1, the same as a missing file.
  if (!StatPath(Name, st) || S_ISDIR(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool DeleteFile(const std::string& Name) {
  // Folders are refused here; RemoveDir is the call for them.
  if (Name.empty() || DirectoryExists(Name)) return false;
  return ::unlink(Name.c_str()) == 0;
}

bool RenameFile(const std::string& OldName, const std::string& NewName) {
  if (OldName.empty() || NewName.empty()) return false;
  // renameat2(RENAME_NOREPLACE) refuses an existing target atomically.
  if (::renameat2(AT_FDCWD, OldName.c_str(), AT_FDCWD, NewName.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // Only a kernel or file system that lacks the flag (EINVAL, ENOSYS) falls back. Any other error,
  // EEXIST for an existing target included, is final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: check, then rename.
  struct stat st {};
  // lstat also counts a dangling link at NewName as an existing target.
  if (::lstat(NewName.c_str(), &st) == 0) return false;
  return ::rename(OldName.c_str(), NewName.c_str()) == 0;
}

bool CreateDir(const std::string& Name, unsigned Mode) {
  return !Name.empty() && ::mkdir(Name.c_str(), static_cast<mode_t>(CreationMode(Mode))) == 0;
}

bool ForceDirectories(const std::string& Name, unsigned Mode) {
  if (Name.empty()) return false;
  std::string path = Name;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (DirectoryExists(path)) return true;
  // Prefixes grow one component at a time: "/a/b" tries "/a" and then "/a/b", and "x/y" tries "x"
  // and then "x/y". The loop ends once pos passes the end of the path.
  size_t pos = path[0] == '/' ? 1 : 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && !DirectoryExists(prefix)) {
      // EEXIST is accepted because the prefix may have appeared since it was checked. A file in
      // its place makes the final DirectoryExists check fail.
      if (!CreateDir(prefix, Mode) && errno != EEXIST) return false;
    }
    pos = slash + 1;
  }
  return DirectoryExists(path);
}

bool FolderKeptFromOthers(const struct stat& Info) {
  // Only the group and other write bits (022) are tested, together with ownership by the effective
  // user. Example: 0755 and 0700 pass, while 0775 and 0757 fail.
  return S_ISDIR(Info.st_mode) && Info.st_uid == ::geteuid() && (Info.st_mode & 022) == 0;
}

std::string FileSystemWithoutModes(const std::string& Path) {
  struct statfs info {};
  // Masking to 32 bits lets a magic number whose top bit is set, and which the field holds as a
  // negative value, still compare equal.
  if (Path.empty() || ::statfs(Path.c_str(), &info) != 0) return {};
  // The kernel's magic numbers of these file systems (linux/magic.h; exFAT and SMB 2 and 3 have
  // theirs in their drivers).
  switch (static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul) {
    case 0x4d44ul:      // msdos, vfat
    case 0x2011bab0ul:  // exfat
      return "FAT";
    case 0x517bul:      // smb
    case 0xfe534d42ul:  // smb2, smb3
    case 0xff534d42ul:  // cifs
      return "SMB";
    default:
      return {};
  }
}

namespace {

// What the rule asks of one thing on the way to what it protects.
enum class TKept {
  Folder,  // the folder itself: this user's, writable by no one else
  Above,   // a folder above it: this user's or root's, writable by no one else unless sticky
  Program  // the program file: this user's or root's, writable by no one else
};

// Why Path (Info: what stat says of it, "Named" its sentence's start) breaks the rule of its
// kind; empty when it keeps it.  A sticky folder lets others rename or remove only what they
// own, and everything on the way is looked at in turn, so it is root's or this user's.
std::string Breach(const std::string& Named, const std::string& Path, const struct stat& Info, TKept Kind) {
  // Root may own everything except the protected folder itself. A sticky folder above passes even
  // when others can write to it, but only if it is owned as required. Example: /srv owned by root
  // with mode 0777 and no sticky bit gives "The folder /srv above the … can be written by others
  // (mode 0777): set its mode to 0755 or 0700 …, or make it sticky …".
  const std::string uid = std::to_string(::geteuid());
  const bool rootMayOwn = Kind != TKept::Folder;
  const bool owned = Info.st_uid == ::geteuid() || (rootMayOwn && Info.st_uid == 0);
  const bool sticky = Kind == TKept::Above && (Info.st_mode & S_ISVTX) != 0;
  if (owned && ((Info.st_mode & 022) == 0 || sticky)) return {};
  const std::string noun = Kind == TKept::Program ? "file" : "folder";
  std::string wrong, fix;
  if (!owned) {
    wrong = Named + " is not a " + noun + " of this server's user (uid " + uid + ")" + (rootMayOwn ? " or of root" : "");
    fix = ": its owner must be uid " + uid + (rootMayOwn ? " or root" : "") + " and its mode 0755 or 0700";
  } else {
    char mode[8];
    // Keeps the permission, setuid, setgid and sticky bits and prints them as four octal digits,
    // such as "0775".
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(Info.st_mode & 07777));
    wrong = Named + " can be written by others (mode " + mode + ")";
    fix = ": set its mode to 0755 or 0700 (chmod go-w " + Path + ")";
    if (Kind == TKept::Above) fix += ", or make it sticky (chmod +t " + Path + ")";
  }
  const std::string modeless = FileSystemWithoutModes(Path);
  // On FAT or SMB the advice is replaced rather than extended, because chmod has no effect there;
  // the sentence saying what is wrong stays.
  if (!modeless.empty())
    fix = ", and it lies on a file system without modes of its own (" + modeless +
          "), where chmod cannot change that: mount it for uid " + uid +
          " with umask 022 or 077, or choose a folder on another file system";
  return wrong + fix;
}

std::string CannotBeLookedAt(const std::string& Named) {
  // Reads the errno of the call that has just failed, so it must be called directly after that
  // call.
  return Named + " cannot be looked at: " + std::strerror(errno);
}

// Why a folder from the root down to the one that holds Real (a path without links) lets others
// rename what lies below it; Below names what is protected ("the program folder /srv/Data/...").
std::string FoldersAboveOpenToOthers(const std::string& Real, const std::string& Below) {
  // The prefix up to each '/' is checked in turn. Example: "/srv/data/x" checks "/", "/srv" and
  // "/srv/data", but not the full path. The end + 1 < size test keeps the path "/" from checking
  // anything.
  for (std::size_t end = Real.find('/'); end != std::string::npos && end + 1 < Real.size();
       end = Real.find('/', end + 1)) {
    const std::string folder = end == 0 ? "/" : Real.substr(0, end);
    const std::string named = "The folder " + folder + " above the " + Below;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return CannotBeLookedAt(named);
    std::string why = Breach(named, folder, info, TKept::Above);
    if (!why.empty()) return why;
  }
  return {};
}

// The path without links, "." or ".." ("" when it cannot be had; errno says why).
std::string RealPath(const std::string& Path) {
  // With a null buffer, realpath allocates the result; it is copied and then freed here.
  char* real = ::realpath(Path.c_str(), nullptr);
  if (!real) return {};
  std::string result = real;
  std::free(real);
  return result;
}

}  // namespace

// The folders above are checked before the folder itself, so the breach reported is the highest
// one on the path. info comes from stat on Folder as given, which follows links.
std::string FolderOpenToOthers(const std::string& What, const std::string& Folder) {
  struct stat info {};
  const std::string named = "The " + What + " " + Folder;
  if (::stat(Folder.c_str(), &info) != 0) return CannotBeLookedAt(named);
  if (!S_ISDIR(info.st_mode)) return named + " is not a folder";
  const std::string real = RealPath(Folder);
  if (real.empty()) return CannotBeLookedAt(named);
  std::string why = FoldersAboveOpenToOthers(real, What + " " + Folder);
  return why.empty() ? Breach(named, Folder, info, TKept::Folder) : why;
}

std::string ProgramOpenToOthers(const std::string& Program) {
  const std::string named = "The server program " + Program;
  struct stat info {};
  // A missing program is no breach, since there is nothing to run; any other stat failure is
  // reported.
  if (::stat(Program.c_str(), &info) != 0) return errno == ENOENT ? std::string() : CannotBeLookedAt(named);
  if (!S_ISREG(info.st_mode)) return named + " is not a file";
  const std::string real = RealPath(Program);
  if (real.empty()) return CannotBeLookedAt(named);
  std::string why = FoldersAboveOpenToOthers(real, "server program " + Program);
  return why.empty() ? Breach(named, Program, info, TKept::Program) : why;
}

bool RemoveDir(const std::string& Name) { return !Name.empty() && ::rmdir(Name.c_str()) == 0; }

std::string GetCurrentDir() {
  // Starts with 4096 bytes and doubles the buffer while getcwd reports ERANGE; any other error
  // gives an empty string. The final resize cuts the string at the terminating NUL.
  std::string dir(4096, '\0');
  while (!::getcwd(dir.data(), dir.size())) {
    if (errno != ERANGE) return {};
    dir.resize(dir.size() * 2);
  }
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}

bool SetCurrentDir(const std::string& Name) { return !Name.empty() && ::chdir(Name.c_str()) == 0; }

std::int64_t FileAge(const std::string& Name) {
  struct stat st {};
  if (!StatPath(Name, st) || S_ISDIR(st.st_mode)) return -1;
  // Only whole seconds are returned; the nanoseconds are dropped.
  return static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

std::int64_t FileGetDate(int Fd) {
  struct stat st {};
  if (::fstat(Fd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

int FileSetDate(const std::string& Name, std::int64_t Age) {
  // Both the access and the modification time are set to Age, with zero nanoseconds.
  timespec times[2] = {{static_cast<time_t>(Age), 0}, {static_cast<time_t>(Age), 0}};
  return ::utimensat(AT_FDCWD, Name.c_str(), times, 0) == 0 ? 0 : errno;
}

int FileSetDate(int Fd, std::int64_t Age) {
  timespec times[2] = {{static_cast<time_t>(Age), 0}, {static_cast<time_t>(Age), 0}};
  return ::futimens(Fd, times) == 0 ? 0 : errno;
}

double FileDateToDateTime(std::int64_t Age) {
  time_t t = static_cast<time_t>(Age);
  struct tm local {};
  ::localtime_r(&t, &local);
  // Local wall-clock seconds since 1970, then days since 30 December 1899 (25569 days earlier).
  const double localSeconds = static_cast<double>(Age) + static_cast<double>(local.tm_gmtoff);
  return localSeconds / 86400.0 + 25569.0;
}

bool FileTouch(const std::string& Name) {
  // A null times argument sets both times to the current time.
  return !Name.empty() && ::utimensat(AT_FDCWD, Name.c_str(), nullptr, 0) == 0;
}

bool FileTouch(int Fd) { return ::futimens(Fd, nullptr) == 0; }

double FileModifiedAgeSeconds(const std::string& Name) {
  struct stat st {};
  if (!StatPath(Name, st)) return -1.0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The nanosecond difference may be negative, and adding it as a fraction still gives the right
  // total: 5 s and -0.3 s make 4.7 s.
  double age = static_cast<double>(now.tv_sec - st.st_mtim.tv_sec) +
               static_cast<double>(now.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
  return age < 0 ? 0.0 : age;
}

std::string FindFileNoCase(const std::string& Path) {
  struct stat st {};
  // When the exact path exists, whether file or folder, it is returned without reading the folder.
  if (StatPath(Path, st)) return Path;
  std::string folder, name;
  SplitPath(Path, folder, name);
  // A path that ends in '/' has no name to look up.
  if (name.empty()) return {};
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  std::string found;
  while (dirent* entry = ::readdir(dir)) {
    if (EqualNoCase(entry->d_name, name)) {
      // Several spellings: the smallest by bytes, so the answer does not depend on readdir order.
      if (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
    }
  }
  ::closedir(dir);
  if (found.empty()) return {};
  size_t slash = Path.rfind('/');
  // The folder part is kept as the caller wrote it; only the last component takes the spelling
  // found.
  return slash == std::string::npos ? found : Path.substr(0, slash + 1) + found;
}

bool MatchesMask(const std::string& Name, const std::string& Mask) {
  // Without this shortcut, "*.*" would need a dot in the name; here it also matches names that
  // have none.
  if (Mask == "*.*" || Mask == "*") return true;
  return WildMatch(Name.c_str(), Mask.c_str());
}

int FindFirst(const std::string& Path, int Attr, TSearchRec& F) {
  // Any earlier search held in F is dropped first.
  FindClose(F);
  std::string folder, mask;
  SplitPath(Path, folder, mask);
  if (mask.empty()) mask = "*";
  DIR* dir = ::opendir(folder.c_str());
  // Any failure of opendir, not only a missing folder, gives code 3.
  if (!dir) return 3;  // ERROR_PATH_NOT_FOUND
  auto state = std::make_shared<TSearchRec::TState>();
  // Every entry is tested, "." and ".." included. Both are folders, so they appear only when Attr
  // asks for folders and the mask matches them.
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (!MatchesMask(name, mask)) continue;
    std::string full = JoinPath(folder, name);
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) continue;  // vanished, or a dangling link
    const bool isDir = S_ISDIR(st.st_mode);
    // Of Attr, only faDirectory filters anything; the other bits have no effect here.
    if (isDir && !(Attr & faDirectory)) continue;
    TSearchRec rec;
    rec.Name = name;
    rec.Size = isDir ? 0 : static_cast<std::int64_t>(st.st_size);
    rec.Time = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    rec.Attr = AttrOf(st, full);
    state->Matches.push_back(std::move(rec));
  }
  ::closedir(dir);
  // Sorting by bytes keeps the order independent of readdir.
  std::sort(state->Matches.begin(), state->Matches.end(),
            [](const TSearchRec& a, const TSearchRec& b) { return a.Name < b.Name; });
  if (state->Matches.empty()) return 2;  // ERROR_FILE_NOT_FOUND
  F.FindData = state;
  // FindNext copies the first match into F, so FindFirst returns 0 here.
  return FindNext(F);
}

int FindNext(TSearchRec& F) {
  // Code 18 is also returned when no search is active, for example after FindClose.
  if (!F.FindData || F.FindData->Next >= F.FindData->Matches.size()) return 18;  // no more files
  auto state = F.FindData;
  // Next moves on as each match is copied, so every match is handed out once.
  const TSearchRec& next = state->Matches[state->Next++];
  F.Name = next.Name;
  F.Size = next.Size;
  F.Time = next.Time;
  F.Attr = next.Attr;
  return 0;
}

void FindClose(TSearchRec& F) { F.FindData.reset(); }

std::vector<std::string> FindFiles(const std::string& Path, int Attr) {
  std::vector<std::string> result;
  // The prefix keeps the caller's spelling of the folder, relative or absolute.
  const std::string prefix = ResultFolder(Path);
  TSearchRec rec;
  // The loop stops at the first non-zero code; 2, 3 and 18 all end it.
  for (int rc = FindFirst(Path, Attr, rec); rc == 0; rc = FindNext(rec))
    result.push_back(prefix + rec.Name);
  FindClose(rec);
  return result;
}

int DeleteMatchingFiles(const std::string& Path) {
  int count = 0;
  // Attr 0 leaves folders out. A file that cannot be deleted is skipped and not counted.
  for (const std::string& name : FindFiles(Path, 0))
    if (DeleteFile(name)) ++count;
  return count;
}

std::string GetTempDir() {
  std::string dir = GetEnvironmentVariable("TMPDIR");
  // A TMPDIR that is empty or is not an existing folder falls back to /tmp.
  if (dir.empty() || !DirectoryExists(dir)) dir = "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

TTempFile::TTempFile(const std::string& Prefix, const std::string& Folder) {
  std::string folder = Folder.empty() ? GetTempDir() : Folder;
  if (folder.back() != '/') folder += '/';
  std::string prefix = Prefix;
  // A prefix is a name part, never a path.
  std::replace(prefix.begin(), prefix.end(), '/', '_');
  // mkostemp replaces the six X characters with unique ones and creates the file exclusively.
  // O_CLOEXEC keeps the descriptor out of child processes.
  std::string pattern = folder + prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  FFd = ::mkostemp(buffer.data(), O_CLOEXEC);
  // The message names the pattern, because no file name was produced.
  if (FFd < 0) throw EFCreateError::ForFile(pattern);
  FName = buffer.data();
}

TTempFile::~TTempFile() {
  CloseHandle();
  // Release sets FKeep, so a released file stays on disk; the descriptor is closed in both cases.
  if (!FKeep && !FName.empty()) ::unlink(FName.c_str());
}

void TTempFile::CloseHandle() {
  // A second call does nothing, because FFd is already -1.
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

std::string TTempFile::Release() {
  FKeep = true;
  return FName;
}

bool RetryWithPause(int Attempts, unsigned PauseMs, const std::function<bool()>& Attempt,
                    bool PauseAfterSuccess) {
  bool ok = false;
  for (int i = 0; i < Attempts; ++i) {
    // Only the last try runs outside the try/catch, so its exception reaches the caller.
    const bool last = i + 1 >= Attempts;
    if (last) {
      ok = Attempt();
    } else {
      try {
        ok = Attempt();
      } catch (...) {
        ok = false;
      }
    }
    if (ok) {
      if (PauseAfterSuccess) Sleep(PauseMs);
      return true;
    }
    // The pause also follows the last failed try before false is returned. Example: 3 attempts of
    // 100 ms that all fail sleep 300 ms in all; Attempts 0 returns false without calling Attempt.
    Sleep(PauseMs);
  }
  return ok;
}

// ---- Folder events ---------------------------------------------------------------------------

TFolderWatch::TFolderWatch(const std::string& Folder, unsigned Events) {
  std::uint32_t mask = 0;
  if (Events & fwWritten) mask |= IN_MODIFY;  // not IN_CLOSE_WRITE: every open for writing gives one
  if (Events & fwArrived) mask |= IN_CREATE | IN_MOVED_TO;
  if (Events & fwTouched) mask |= IN_ATTRIB;
  FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // On failure FFd stays -1, so Active is false and Wait only sleeps.
  if (FFd < 0) return;
  // IN_ONLYDIR makes the watch fail when Folder is not a folder.
  if (inotify_add_watch(FFd, Folder.c_str(), mask | IN_ONLYDIR) < 0) {
    ::close(FFd);
    FFd = -1;
  }
}

TFolderWatch::~TFolderWatch() {
  if (FFd >= 0) ::close(FFd);
}

bool WaitReadable(int Fd, int TimeoutMs) {
  if (Fd < 0) {
    if (TimeoutMs > 0) Sleep(static_cast<unsigned>(TimeoutMs));
    return false;
  }
  // An interrupted poll is started again with the whole TimeoutMs.
  pollfd p{Fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, TimeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

bool TFolderWatch::Wait(int TimeoutMs, std::vector<std::string>* Names) {
  // The descriptor is non-blocking, so the loop reads until read fails with EAGAIN or returns 0,
  // and one call takes every queued event.
  if (!WaitReadable(FFd, TimeoutMs)) return false;
  alignas(inotify_event) char buffer[16384];
  bool any = false;
  for (;;) {
    ssize_t got = ::read(FFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    any = true;
    // Each event is a fixed header followed by len bytes of padded name. The loop stops when a
    // full header no longer fits in what was read.
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (Names) {
        // An overflow adds an empty string, which marks lost events.
        if (event->mask & IN_Q_OVERFLOW)
          Names->emplace_back();
        else if (event->len > 0)
          Names->emplace_back(event->name, strnlen(event->name, event->len));
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return any;
}

// ---- Mapped files --------------------------------------------------------------------------------

TMappedFile::TMappedFile(const std::string& FileName) {
  const int Fd = OpenFileHandle(FileName, O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return;
  struct stat Info {};
  // Only a non-empty regular file is mapped. For anything else, or when mmap fails, Mapped stays
  // false. The descriptor is closed in every case, since the mapping does not need it to stay
  // open.
  if (::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_size > 0) {
    // MAP_POPULATE reads the pages in ahead. PROT_READ with MAP_PRIVATE gives a read-only view.
    void* Data = ::mmap(nullptr, static_cast<std::size_t>(Info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, Fd, 0);
    if (Data != MAP_FAILED) {
      FData = Data;
      FSize = static_cast<std::size_t>(Info.st_size);
    }
  }
  ::close(Fd);
}

TMappedFile::~TMappedFile() {
  if (FData) ::munmap(FData, FSize);
}

namespace {

// Points to this thread's innermost active guard, and is null outside RunGuardingMappedReads.
thread_local sigjmp_buf* tMappedReadGuard = nullptr;

void OnBusError(int Signal, siginfo_t*, void*) {
  // Jumps back to the sigsetjmp of the guarded call running on this thread.
  if (sigjmp_buf* Guard = tMappedReadGuard) siglongjmp(*Guard, 1);
  // Not a guarded read: the fault of the program as it would have been.
  ::signal(Signal, SIG_DFL);
  ::raise(Signal);
}

}  // namespace

bool RunGuardingMappedReads(const std::function<void()>& Work) {
  static std::once_flag Installed;
  // The handler is installed once per process. SA_SIGINFO selects the three-argument handler form.
  std::call_once(Installed, [] {
    struct sigaction Action {};
    Action.sa_sigaction = OnBusError;
    Action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&Action.sa_mask);
    ::sigaction(SIGBUS, &Action, nullptr);
  });
  sigjmp_buf Guard;
  // Outer holds any enclosing guard, so nested calls restore it on every exit: the jump, an
  // exception and a normal return.
  sigjmp_buf* const Outer = tMappedReadGuard;
  // sigsetjmp returns 0 on the first pass and 1 when OnBusError jumps back. Its second argument
  // saves the signal mask, which the jump then restores.
  if (sigsetjmp(Guard, 1) != 0) {
    tMappedReadGuard = Outer;
    return false;
  }
  tMappedReadGuard = &Guard;
  try {
    Work();
  } catch (...) {
    tMappedReadGuard = Outer;
    throw;
  }
  tMappedReadGuard = Outer;
  return true;
}
