// Test support of the maths module: its state (error and tolerance) reset
// before every test, and the printers of the core's matrices.
#ifndef TAVELOX_FOUNDATIONS_TESTS_TEST_MATHS_SUPPORT_H
#define TAVELOX_FOUNDATIONS_TESTS_TEST_MATHS_SUPPORT_H

#include "foundations/maths_state.h"
#include "foundations/tests/test_core_support.h"
#include "testing/test_support_resets.h"

namespace tavelox::maths {
inline const bool kMathsResetRegistered = tavelox::test_support::register_reset(&Reset_Maths_State);
}  // namespace tavelox::maths

#endif
