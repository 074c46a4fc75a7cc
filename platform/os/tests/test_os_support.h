// Test support of the os module: the resets of its kept state (the process
// runner, the command-line arguments) registered with the shared listener.
#ifndef PLATFORM_OS_TESTS_TEST_OS_SUPPORT_H
#define PLATFORM_OS_TESTS_TEST_OS_SUPPORT_H

#include "platform/os/os_args.h"
#include "platform/os/os_process.h"
#include "testing/test_support_resets.h"

namespace platform::os::test {

inline void Reset_Os_State() {
  Reset_Process_Runner();
  Reset_Arguments();
}

inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Os_State);

}  // namespace platform::os::test

#endif
