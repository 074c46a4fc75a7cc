// Test support of tavelox::harmonics: its state is reset before every test.
#ifndef TAVELOX_SCATTERING_TESTS_TEST_HARMONICS_SUPPORT_H
#define TAVELOX_SCATTERING_TESTS_TEST_HARMONICS_SUPPORT_H

#include "scattering/harmonics.h"
#include "testing/test_support_resets.h"

namespace tavelox::harmonics::test {

inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Harmonics_State);

}  // namespace tavelox::harmonics::test

#endif
