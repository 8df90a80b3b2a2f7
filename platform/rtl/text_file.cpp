/*
 * Pascal-style text file routines over a stdio FILE. AssignFile records a name; Reset, Rewrite and
 * Append open it through OpenFileHandle and fdopen; ReadLn, Write, WriteLn, Eof and CloseFile then
 * act on the open handle. Each failure raises EInOutError with a numeric code, either one of the
 * fixed codes or an errno mapped by CodeOfErrno. The TextFile's Assigned, Handle and Output fields
 * are the shared state, and the checks use them to refuse reading an output file or writing an
 * input one.
 */
#include "platform/rtl/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_io.h"

namespace {

// The known codes get a fixed message. Any other code, such as an errno that CodeOfErrno passed on
// unchanged, gets the text "I/O error N".
[[noreturn]] void InOutError(int code) {
  const char* text;
  switch (code) {
    case 2: text = "File not found"; break;
    case 3: text = "Invalid filename"; break;
    case 4: text = "Too many open files"; break;
    case 5: text = "File access denied"; break;
    case 100: text = "Read beyond end of file"; break;
    case 101: text = "Disk full"; break;
    case 102: text = "File not assigned"; break;
    case 103: text = "File not open"; break;
    case 104: text = "File not open for input"; break;
    case 105: text = "File not open for output"; break;
    default: throw EInOutError("I/O error " + std::to_string(code), code);
  }
  throw EInOutError(text, code);
}

int CodeOfErrno(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    case ENOSPC: return 101;
    default: return err;
  }
}

// Opening a file that is already open closes the old handle first, so Reset after Rewrite starts a
// fresh read. Output files are created and truncated, or appended to when mode starts with 'a';
// fdopen's mode must agree with these open flags.
void Open(TextFile& F, const char* mode, bool output) {
  if (!F.Assigned) InOutError(102);
  if (F.Handle) {
    std::fclose(F.Handle);
    F.Handle = nullptr;
  }
  // Made and opened as the process's file access says.
  const int flags = output ? O_WRONLY | O_CREAT | O_CLOEXEC | (mode[0] == 'a' ? O_APPEND : O_TRUNC) : O_RDONLY | O_CLOEXEC;
  const int fd = OpenFileHandle(F.Name, flags);
  if (fd < 0) InOutError(CodeOfErrno(errno));
  F.Handle = ::fdopen(fd, mode);
  if (!F.Handle) {
    // errno is saved before close, which may overwrite it.
    const int err = errno;
    ::close(fd);
    InOutError(CodeOfErrno(err));
  }
  F.Output = output;
}

void CheckInput(TextFile& F) {
  if (!F.Handle) InOutError(103);
  if (F.Output) InOutError(104);
}

void CheckOutput(TextFile& F) {
  if (!F.Handle) InOutError(103);
  if (!F.Output) InOutError(105);
}

}  // namespace

TextFile::~TextFile() {
  if (Handle) std::fclose(Handle);
}

void AssignFile(TextFile& F, const std::string& FileName) {
  if (F.Handle) {
    std::fclose(F.Handle);
    F.Handle = nullptr;
  }
  F.Name = FileName;
  F.Assigned = true;
  F.Output = false;
}

void Reset(TextFile& F) { Open(F, "rb", false); }
void Rewrite(TextFile& F) { Open(F, "wb", true); }
void Append(TextFile& F) { Open(F, "ab", true); }

void ReadLn(TextFile& F, std::string& Line) {
  CheckInput(F);
  Line.clear();
  for (;;) {
    int c = std::getc(F.Handle);
    if (c == EOF) break;
    if (c == '\n') break;
    // A lone CR, a CR LF pair or a lone LF each end one line. After a CR the next byte is read and
    // pushed back unless it is the LF of a pair. Example: "a\r\rb" gives the lines "a", "" and
    // "b".
    if (c == '\r') {
      int next = std::getc(F.Handle);
      if (next != '\n' && next != EOF) std::ungetc(next, F.Handle);
      break;
    }
    Line += static_cast<char>(c);
  }
  // Reaching the end is not an error and returns what was read so far; only a stream error raises
  // code 100.
  if (std::ferror(F.Handle)) InOutError(100);
}

void ReadLn(TextFile& F) {
  std::string ignored;
  ReadLn(F, ignored);
}

void Write(TextFile& F, const std::string& Text) {
  CheckOutput(F);
  if (!Text.empty() && std::fwrite(Text.data(), 1, Text.size(), F.Handle) != Text.size())
    InOutError(101);
}

void WriteLn(TextFile& F, const std::string& Line) {
  Write(F, Line);
  // Lines are always ended with CR LF, which ReadLn also accepts.
  Write(F, "\r\n");
}

void WriteLn(TextFile& F) { Write(F, "\r\n"); }

bool Eof(TextFile& F) {
  if (!F.Handle) InOutError(103);
  if (F.Output) return true;
  // One byte is read and pushed back, so Eof consumes no input.
  int c = std::getc(F.Handle);
  if (c == EOF) return true;
  std::ungetc(c, F.Handle);
  return false;
}

void CloseFile(TextFile& F) {
  if (!F.Handle) InOutError(103);
  std::FILE* h = F.Handle;
  // Handle is cleared before flushing, so the file counts as closed even when CloseFile raises. A
  // failure on an input file is ignored.
  F.Handle = nullptr;
  bool failed = std::fflush(h) != 0;
  // fclose runs even when fflush has failed, so the FILE is released in both cases.
  failed = std::fclose(h) != 0 || failed;
  if (failed && F.Output) InOutError(101);
}
