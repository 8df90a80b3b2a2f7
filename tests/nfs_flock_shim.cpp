// Preloaded into a test's process (LD_PRELOAD), flock(2) answers as a file server's client (NFS)
// does: there a flock lock is a whole-file byte-range lock on the server, so an exclusive lock
// needs a descriptor open for writing and a shared one a descriptor open for reading (EBADF
// otherwise, a folder's descriptor included), and such locks meet the byte-range locks of the
// same file.  The locks here are the system's own byte-range locks of open files, which behave so.
// With QN_NFS_SHIM=nolock every lock fails with ENOLCK instead, as on a mount whose server keeps
// no locks.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>

extern "C" __attribute__((visibility("default"))) int flock(int Fd, int Operation) {
  const char* mode = getenv("QN_NFS_SHIM");
  const int kind = Operation & ~LOCK_NB;
  if (mode && strcmp(mode, "nolock") == 0) {
    if (kind == LOCK_UN) return 0;
    errno = ENOLCK;
    return -1;
  }
  struct flock range {};
  range.l_whence = SEEK_SET;
  switch (kind) {
    case LOCK_EX: range.l_type = F_WRLCK; break;
    case LOCK_SH: range.l_type = F_RDLCK; break;
    case LOCK_UN: range.l_type = F_UNLCK; break;
    default: errno = EINVAL; return -1;
  }
  const int done = fcntl(Fd, (Operation & LOCK_NB) ? F_OFD_SETLK : F_OFD_SETLKW, &range);
  if (done != 0 && (errno == EAGAIN || errno == EACCES)) errno = EWOULDBLOCK;
  return done;
}
