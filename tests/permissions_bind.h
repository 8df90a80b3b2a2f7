// Permissions that bind the superuser too, for tests that need an access check to fail.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

// The superuser writes where permissions forbid it through one capability, the override of
// access checks: for the guard's life this thread goes without it (a thread's capabilities are
// its own), keeping the one that lets it search every folder on the way.  Any other user is bound
// by permissions anyway.
class TPermissionsBind {
public:
  TPermissionsBind() {
    if (geteuid() != 0) return;
    Header.version = _LINUX_CAPABILITY_VERSION_3;
    Header.pid = 0;
    EXPECT_EQ(syscall(SYS_capget, &Header, Held), 0) << std::strerror(errno);
    __user_cap_data_struct without[2] = {Held[0], Held[1]};
    without[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    FChanged = syscall(SYS_capset, &Header, without) == 0;
    EXPECT_TRUE(FChanged) << std::strerror(errno);
  }
  ~TPermissionsBind() {
    if (FChanged) syscall(SYS_capset, &Header, Held);
  }

private:
  __user_cap_header_struct Header{};
  __user_cap_data_struct Held[2]{};
  bool FChanged = false;
};
