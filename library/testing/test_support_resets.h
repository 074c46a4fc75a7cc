// Resets of module state between tests. A module's test-support header
// registers its reset once (an inline variable, so every test file that
// includes the header shares one registration):
//   inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Symmetry);
// and the listener installed by the shared test main calls every registered
// reset before each test, so the cases pass in any order (--gtest_shuffle).
#ifndef TAVELOX_TESTING_TEST_SUPPORT_RESETS_H
#define TAVELOX_TESTING_TEST_SUPPORT_RESETS_H

namespace tavelox::test_support {

using Reset_Routine = void (*)();

// Adds a reset (a second registration of the same routine is ignored);
// returns true so that it can initialise an inline constant.
bool register_reset(Reset_Routine routine);

// Calls every registered reset, in registration order.
void run_resets();

}  // namespace tavelox::test_support

#endif
