// The Thompson-Cox-Hastings constant-wavelength route: every phase of the
// pattern with function 7 (axial divergence by the kernel, the Berar-
// Baldinozzi factor when its items are given). The reflection stage is the
// general one without the phase's own zero items, with the sum form of the
// axial-divergence pair decided for each reflection; the point stage sums
// the kernel peaks.
#include <algorithm>
#include <cmath>

#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_frame.h"
#include "refine/pattern/pattern_internal.h"

namespace refine::pattern {

using namespace detail;

void Reflection_Terms_CW_TCH(int k, int n, bool& negative_gauss, bool& negative_lorentz) {
  CW_Variant v;
  v.Tch = true;
  Reflection_Terms_CW_Variant(k, n, negative_gauss, negative_lorentz, v);
}

void Profile_Sum_CW_TCH(int i, int n, float x) { Run_Point_Stage<CW_Peak>(i, n, x); }

}  // namespace refine::pattern
