// Test support of tavelox::peaks: its state is reset before every test.
#ifndef TAVELOX_SCATTERING_TESTS_TEST_PEAKS_SUPPORT_H
#define TAVELOX_SCATTERING_TESTS_TEST_PEAKS_SUPPORT_H

#include "scattering/peaks.h"
#include "testing/test_support_resets.h"

namespace tavelox::peaks::test {

inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Peaks_State);

}  // namespace tavelox::peaks::test

#endif
