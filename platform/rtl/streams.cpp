/*
 * Provides the program's stream classes over byte buffers, strings and file descriptors. TStream
 * builds ReadBuffer, WriteBuffer, Size and CopyFrom on the virtual Read, Write and Seek that each
 * subclass supplies; ReadBuffer and WriteBuffer treat a short transfer as an error. TMemoryStream
 * keeps FData as its capacity and FSize as its length, and its files are read through
 * ReadFileBytes and saved through AtomicWriteFile. TFileStream opens its file through
 * OpenFileHandle, takes the flock of its share mode, and only then empties a file it creates.
 */
#include "platform/rtl/streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/rtl/file_io.h"

// ---- TStream ----

void TStream::ReadBuffer(void* Buffer, long Count) {
  // Repeats Read until Count bytes have arrived; a read of 0 bytes, such as at the end of the
  // stream, raises EReadError.
  if (Count < 0) throw EReadError();
  char* p = static_cast<char*>(Buffer);
  while (Count > 0) {
    long n = Read(p, Count);
    if (n <= 0) throw EReadError();
    p += n;
    Count -= n;
  }
}

void TStream::WriteBuffer(const void* Buffer, long Count) {
  if (Count < 0) throw EWriteError();
  const char* p = static_cast<const char*>(Buffer);
  while (Count > 0) {
    long n = Write(p, Count);
    if (n <= 0) throw EWriteError();
    p += n;
    Count -= n;
  }
}

// The size is found by seeking to the end, so the position moves during the call and is then put
// back.
std::int64_t TStream::Size() {
  std::int64_t pos = Seek(0, soCurrent);
  std::int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

// A stream with no size of its own ignores SetSize.
void TStream::SetSize(std::int64_t) {}

std::int64_t TStream::CopyFrom(TStream& Source, std::int64_t Count) {
  // A Count of 0 means the whole source, copied from its start.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  if (Count < 0) throw EReadError();
  const std::int64_t total = Count;
  // Chunks of at most 0xF000 + 1 bytes: copying 100000 bytes takes one chunk of 61441 bytes and
  // one of 38559.
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(Count, 0xF000)) + 1);
  while (Count > 0) {
    long n = static_cast<long>(std::min<std::int64_t>(Count, static_cast<std::int64_t>(buffer.size())));
    Source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    Count -= n;
  }
  return total;
}

// ---- TMemoryStream ----

void TMemoryStream::SetCapacity(std::size_t NewCapacity) {
  // FData.size() is the capacity, and FSize is the length in use. Needing 40001 bytes with 40000
  // allocated gives max(40001, 50000) = 50000, which is then rounded up to 57344 (seven 8 KiB
  // steps).
  if (NewCapacity <= FData.size()) return;
  // Grow by a quarter at least, in 8 KiB steps, so appending is amortised.
  std::size_t grown = std::max(NewCapacity, FData.size() + FData.size() / 4);
  grown = (grown + 0x1FFF) & ~static_cast<std::size_t>(0x1FFF);
  FData.resize(grown);
}

long TMemoryStream::Read(void* Buffer, long Count) {
  if (Count <= 0 || FPosition >= FSize) return 0;
  std::size_t n = std::min(static_cast<std::size_t>(Count), FSize - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, n);
  FPosition += n;
  return static_cast<long>(n);
}

long TMemoryStream::Write(const void* Buffer, long Count) {
  if (Count <= 0) return 0;
  std::size_t end = FPosition + static_cast<std::size_t>(Count);
  if (end > FData.size()) SetCapacity(end);
  // A Seek past the end leaves a gap, which is filled with zeros so that no stale bytes appear in
  // it.
  if (FPosition > FSize) std::memset(FData.data() + FSize, 0, FPosition - FSize);
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
  FPosition = end;
  if (end > FSize) FSize = end;
  return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  std::int64_t base = 0;
  if (Origin == soCurrent) base = static_cast<std::int64_t>(FPosition);
  if (Origin == soEnd) base = static_cast<std::int64_t>(FSize);
  std::int64_t pos = base + Offset;
  // A Seek past the end is allowed; the gap is filled by the next Write or SetSize.
  if (pos < 0) pos = 0;  // never before the start
  FPosition = static_cast<std::size_t>(pos);
  return pos;
}

void TMemoryStream::SetSize(std::int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  std::size_t size = static_cast<std::size_t>(NewSize);
  if (size > FData.size()) SetCapacity(size);
  // Bytes beyond FSize may still hold old data after an earlier shrink, so the growth is zeroed.
  if (size > FSize) std::memset(FData.data() + FSize, 0, size - FSize);
  FSize = size;
  if (FPosition > FSize) FPosition = FSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  // Clear also gives the memory back, unlike SetSize(0), which keeps the capacity.
  FData.shrink_to_fit();
  FSize = 0;
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  // The whole source is read from its start; a source shorter than its Size raises EReadError in
  // ReadBuffer.
  Stream.SetPosition(0);
  std::int64_t count = Stream.Size();
  if (count < 0) throw EReadError();
  SetSize(count);
  if (count > 0) Stream.ReadBuffer(FData.data(), static_cast<long>(count));
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  // ReadFileBytes applies the process's file access rules, so a Private process refuses files that
  // are not its own.
  std::string data = ReadFileBytes(FileName);
  SetSize(static_cast<std::int64_t>(data.size()));
  if (!data.empty()) std::memcpy(FData.data(), data.data(), data.size());
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& Stream) const {
  // All FSize bytes are written, wherever the position is.
  if (FSize > 0) Stream.WriteBuffer(FData.data(), static_cast<long>(FSize));
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
  // Durable by default: the file is replaced atomically and fsynced.
  AtomicWriteFile(FileName, std::string_view(FData.data(), FSize));
}

// ---- TStringStream ----

long TStringStream::Read(void* Buffer, long Count) {
  if (Count <= 0 || FPosition >= FDataString.size()) return 0;
  std::size_t n = std::min(static_cast<std::size_t>(Count), FDataString.size() - FPosition);
  std::memcpy(Buffer, FDataString.data() + FPosition, n);
  FPosition += n;
  return static_cast<long>(n);
}

long TStringStream::Write(const void* Buffer, long Count) {
  if (Count <= 0) return 0;
  std::size_t end = FPosition + static_cast<std::size_t>(Count);
  // resize pads with zeros; since Seek never goes past the end here, no gap can appear.
  if (end > FDataString.size()) FDataString.resize(end, '\0');
  std::memcpy(FDataString.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
  FPosition = end;
  return Count;
}

std::int64_t TStringStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  std::int64_t base = 0;
  if (Origin == soCurrent) base = static_cast<std::int64_t>(FPosition);
  if (Origin == soEnd) base = static_cast<std::int64_t>(FDataString.size());
  // Unlike TMemoryStream, the position is clamped to the string's end as well as to its start.
  std::int64_t pos = std::clamp<std::int64_t>(base + Offset, 0,
                                              static_cast<std::int64_t>(FDataString.size()));
  FPosition = static_cast<std::size_t>(pos);
  return pos;
}

void TStringStream::SetSize(std::int64_t NewSize) {
  FDataString.resize(static_cast<std::size_t>(std::max<std::int64_t>(NewSize, 0)), '\0');
  if (FPosition > FDataString.size()) FPosition = FDataString.size();
}

std::string TStringStream::ReadString(long Count) {
  if (Count <= 0 || FPosition >= FDataString.size()) return {};
  std::size_t n = std::min(static_cast<std::size_t>(Count), FDataString.size() - FPosition);
  std::string s = FDataString.substr(FPosition, n);
  FPosition += n;
  return s;
}

// ---- THandleStream ----

long THandleStream::Read(void* Buffer, long Count) {
  if (Count <= 0) return 0;
  long n = ReadRetry(FHandle, Buffer, static_cast<std::size_t>(Count));
  // A read error gives 0 like end of file, so ReadBuffer reports it as EReadError while errno is
  // kept.
  return n < 0 ? 0 : n;
}

long THandleStream::Write(const void* Buffer, long Count) {
  if (Count <= 0) return 0;
  // All or nothing: WriteAll retries short writes, so the result is either Count or 0.
  return WriteAll(FHandle, Buffer, static_cast<std::size_t>(Count)) ? Count : 0;
}

std::int64_t THandleStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  int whence = Origin == soCurrent ? SEEK_CUR : Origin == soEnd ? SEEK_END : SEEK_SET;
  // lseek's -1 on failure is returned unchanged.
  return static_cast<std::int64_t>(::lseek(FHandle, static_cast<off_t>(Offset), whence));
}

void THandleStream::SetSize(std::int64_t NewSize) {
  std::int64_t pos = Position();
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) throw EWriteError();
  // ftruncate does not move the file position, so a position past the new end is brought back to
  // it.
  if (pos > NewSize) Seek(NewSize, soBeginning);
}

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& FileName, std::uint16_t Mode)
    : THandleStream(-1), FFileName(FileName) {
  // All of fmCreate's bits must be present for a create.
  const bool create = (Mode & fmCreate) == fmCreate;
  int flags = O_CLOEXEC;
  if (create) {
    flags |= O_RDWR | O_CREAT;  // no O_TRUNC: empty the file only once it is locked
  } else {
    // The low two bits choose the access; any other value opens the file read-only.
    switch (Mode & 0x0003) {
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: flags |= O_RDONLY; break;
    }
  }
  // A file that is created gets OpenFileHandle's default mode, 0666, narrowed by CreationMode.
  int fd = OpenFileHandle(FileName, flags);
  if (fd < 0) {
    if (create) throw EFCreateError::ForFile(FileName);
    throw EFOpenError::ForFile(FileName);
  }
  // Held by another: refused as a sharing violation.  A file system that cannot lock (some
  // network file systems) opens the file all the same, unlocked.
  if (LockForShareMode(fd, Mode) == TLockOutcome::Held) {
    close(fd);
    if (create) throw EFCreateError::ForFile(FileName);
    throw EFOpenError::ForFile(FileName);
  }
  // The file is emptied only after the lock is held, so a holder of a conflicting lock never sees
  // it cut.
  if (create) {
    struct stat st {};
    // The file may have been deleted (or replaced) between the open and the lock.
    if (fstat(fd, &st) != 0 || st.st_nlink == 0 || ::ftruncate(fd, 0) != 0) {
      close(fd);
      throw EFCreateError::ForFile(FileName);
    }
  }
  // The handle is stored only once every step has succeeded, so a constructor that throws leaves
  // nothing for the destructor to close.
  FHandle = fd;
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) close(FHandle);  // closing drops the flock
}
