// Who listens at a port of this machine's loopback address, read from the kernel's socket tables
// and the process table: the local web server's check that what answers on its port is its own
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
// or to every address, IPv4 or IPv6 (an IPv6 one also at ::ffff:127.0.0.1).
std::vector<TPortListener> LoopbackListeners(int Port);
// The processes holding the socket with the inode, among those whose descriptors this process
// may read (its user's, or every one for root).
std::vector<pid_t> SocketHolders(unsigned long Inode);
// The parent's process id; 0 when the process has gone or cannot be read.
pid_t ParentProcess(pid_t Pid);
// The words of the process's command line; empty when it has gone.
std::vector<std::string> ProcessCommandLine(pid_t Pid);
// The process's working folder; empty when it cannot be read.
std::string ProcessFolder(pid_t Pid);
// The user's login name, or the number when the user has none.
std::string UserName(uid_t Uid);
