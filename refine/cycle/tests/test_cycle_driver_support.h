// Test support of the job and cycle drivers: the driver's reset registered
// with the shared listener beside the cycle module's and the pattern
// module's, and a small one-pattern constant-wavelength job (the pattern
// tests' fixture) with refined scale and background coefficients whose
// observed pattern is the model at known values.
#ifndef REFINE_CYCLE_TESTS_TEST_CYCLE_DRIVER_SUPPORT_H
#define REFINE_CYCLE_TESTS_TEST_CYCLE_DRIVER_SUPPORT_H

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/tests/test_cycle_support.h"
#include "refine/pattern/tests/test_pattern_support.h"
#include "foundations/strings_scanner.h"
#include "testing/test_support_resets.h"

namespace refine::cycle::test {

inline void Reset_Driver_State() {
  Reset_Cycle_Driver();
  tavelox::strings::Reset_FindFMT_State();
}
inline const bool kDriverResetRegistered = tavelox::test_support::register_reset(&Reset_Driver_State);

}  // namespace refine::cycle::test

#endif
