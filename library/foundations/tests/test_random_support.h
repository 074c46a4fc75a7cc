// Test support of the random-deviate module: error state, saved set-ups and
// the uniform source reset before every test, the source then started from one
// fixed seed so that a test which puts none still draws the same sequence in
// any order; with the maths state and the units.
#ifndef TAVELOX_FOUNDATIONS_TESTS_TEST_RANDOM_SUPPORT_H
#define TAVELOX_FOUNDATIONS_TESTS_TEST_RANDOM_SUPPORT_H

#include "foundations/random_continuous.h"
#include "foundations/tests/test_maths_support.h"
#include "foundations/tests/test_textio_support.h"
#include "testing/test_support_resets.h"

namespace tavelox::random {
inline constexpr RandomSeed kTestStartSeed{20261227, 1};
inline void reset_random_for_tests() noexcept {
  Reset_Random_State();
  put_random_seed(kTestStartSeed);
}
inline const bool kRandomResetRegistered = tavelox::test_support::register_reset(&reset_random_for_tests);
}  // namespace tavelox::random

#endif
