// Space-group symmetry, internals of the build half: the exact operators and
// group closure of symmetry_exact_op.h under the names the build sources use.
// No allocation; no error state.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_BUILD_DETAIL_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_BUILD_DETAIL_H

#include <array>

#include "foundations/core_intrinsics.h"
#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_exact_op.h"

namespace tavelox::symmetry::detail {

using I3 = std::array<int, 3>;

static_assert(kMaxExactGroupOps == kMaxBuildOps, "a build closes at most as many operators as it accepts");

}  // namespace tavelox::symmetry::detail

#endif
