// Runs a test under the preloaded shim of tests/nfs_flock_shim.cpp: flock(2) as over NFS (or, with
// "nolock", on a file system that cannot lock).  The calling test calls UnderNfsShim first: in a
// process of its own the test program runs that test alone with the shim preloaded, and its
// result becomes this test's; the test's body runs there (true) and not here (false).  Linked
// statically, the server program cannot be preloaded: its locks are reached in-process this way.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

inline bool UnderNfsShim(const char* Mode = "nfs") {
  if (const char* running = std::getenv("QN_NFS_SHIM_TEST"); running && std::strcmp(running, Mode) == 0) {
    // The shim is in place (a folder, open for reading only, cannot be locked exclusively).
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool locked = ::flock(folder, LOCK_EX | LOCK_NB) == 0;
    const int error = errno;
    ::close(folder);
    EXPECT_FALSE(locked) << "the shim is not preloaded";
    EXPECT_EQ(error, std::strcmp(Mode, "nolock") == 0 ? ENOLCK : EBADF);
    return !locked;
  }
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("LD_PRELOAD", QN_NFS_SHIM_PATH, 1);
    ::setenv("QN_NFS_SHIM", Mode, 1);
    ::setenv("QN_NFS_SHIM_TEST", Mode, 1);
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);  // the shim comes before a sanitizer
    ::execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the test under the shim (" << Mode << ") failed: its output is above";
  return false;
}
