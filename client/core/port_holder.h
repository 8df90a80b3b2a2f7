// Who listens at a port of this machine's loopback address, asked of the kernel's socket
// diagnostics and read from the process table: the local web server's check that what answers on its port is its own
// before any request goes there.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct TPortListener {
  unsigned long Inode = 0;
  uid_t Uid = 0;
};

// The listening TCP sockets a connection to 127.0.0.1:Port reaches: those bound to that address
// or to every address over IPv4, to every address over IPv6 unless the socket takes IPv6 alone, or
// to ::ffff:127.0.0.1.  The kernel is asked for the listeners of that port alone, so the look costs
// the same whatever number of connections the machine holds.  Raises std::runtime_error, saying
// why, when the kernel cannot be asked.
std::vector<TPortListener> LoopbackListeners(int Port);
// The processes holding the socket with the inode, among those whose descriptors this process
// may read (its user's, or every one for root).
std::vector<pid_t> SocketHolders(unsigned long Inode);
// Whether a process found holding a listening socket still lives: through a descriptor of the
// process itself, so that another process given its id later is never taken for it, and a look
// costs one system call.
class TSocketHolderWatch {
public:
  TSocketHolderWatch() = default;
  ~TSocketHolderWatch();
  TSocketHolderWatch(const TSocketHolderWatch&) = delete;
  TSocketHolderWatch& operator=(const TSocketHolderWatch&) = delete;
  // Watches the process while it holds the socket with the inode; false (nothing watched) when
  // it does not hold it or has ended.
  bool Watch(pid_t Pid, unsigned long Inode);
  // True while the watched process, found holding the socket with this inode, has not ended.
  bool Holds(unsigned long Inode) const;
  void Clear();

private:
  int FFd = -1;
  unsigned long FInode = 0;
};
// The parent's process id; 0 when the process has gone or cannot be read.
pid_t ParentProcess(pid_t Pid);
// The words of the process's command line; empty when it has gone.
std::vector<std::string> ProcessCommandLine(pid_t Pid);
// The process's working folder; empty when it cannot be read.
std::string ProcessFolder(pid_t Pid);
// The user's login name, or the number when the user has none.
std::string UserName(uid_t Uid);
