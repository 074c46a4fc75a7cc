// Test support of tavelox::chemtables: its state is reset before every test.
#ifndef TAVELOX_SCATTERING_TESTS_TEST_CHEMTABLES_SUPPORT_H
#define TAVELOX_SCATTERING_TESTS_TEST_CHEMTABLES_SUPPORT_H

#include "scattering/chemtables.h"
#include "testing/test_support_resets.h"

namespace tavelox::chemtables::test {

inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Chemtables_State);

}  // namespace tavelox::chemtables::test

#endif
