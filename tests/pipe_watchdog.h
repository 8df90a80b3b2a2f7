// A bound on work that opens a file which may be a pipe: an open or read that waits for the pipe's
// other end fails the test instead of holding it forever.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

// A pipe (FIFO) at Path, made anew.
inline void MakePipe(const std::string& Path) {
  ::unlink(Path.c_str());
  ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0) << Path;
}

// Runs Work on a thread of its own.  When it has not ended within BoundMs (a bound for a busy
// machine, not an expected time) the test fails, and the other end of the pipe is opened and
// closed again and again, which releases an open or a read that waits on it, until Work ends.
inline void WithinBoundOfPipe(const std::string& Pipe, const std::function<void()>& Work, int BoundMs = 20000) {
  std::future<void> Done = std::async(std::launch::async, Work);
  if (Done.wait_for(std::chrono::milliseconds(BoundMs)) == std::future_status::ready) return Done.get();
  ADD_FAILURE() << "the work waited for the other end of the pipe " << Pipe;
  while (Done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    const int Other = ::open(Pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (Other >= 0) {
      (void)Done.wait_for(std::chrono::milliseconds(50));
      ::close(Other);
    }
  }
  Done.get();
}
