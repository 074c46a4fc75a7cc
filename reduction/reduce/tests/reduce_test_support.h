// The reset of the data-reduction state, registered for every test.
#ifndef REDUCTION_REDUCE_TESTS_REDUCE_TEST_SUPPORT_H
#define REDUCTION_REDUCE_TESTS_REDUCE_TEST_SUPPORT_H

#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"
#include "reduction/reduce/reduce.h"
#include "testing/test_support_resets.h"

namespace reduce_test_support {
inline void Reset_All() noexcept {
  reduction::reduce::Reset_Reduce();
  tavelox::maths::Reset_Maths_State();
  tavelox::small_geometry::Reset_Tolerance_Geom();
}
inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_All);
}  // namespace reduce_test_support

#endif
