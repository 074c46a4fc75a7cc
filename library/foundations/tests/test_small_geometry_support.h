// Test support of the small-geometry module: its error state and tolerance
// reset before every test, with the maths state.
#ifndef TAVELOX_FOUNDATIONS_TESTS_TEST_SMALL_GEOMETRY_SUPPORT_H
#define TAVELOX_FOUNDATIONS_TESTS_TEST_SMALL_GEOMETRY_SUPPORT_H

#include "foundations/small_geometry_vectors.h"
#include "foundations/tests/test_maths_support.h"
#include "testing/test_support_resets.h"

namespace tavelox::small_geometry {
inline const bool kSmallGeometryResetRegistered =
    tavelox::test_support::register_reset(&Reset_Small_Geometry_State);
}  // namespace tavelox::small_geometry

#endif
