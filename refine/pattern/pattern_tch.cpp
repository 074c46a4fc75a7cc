// The Thompson-Cox-Hastings constant-wavelength route: every phase of the
// pattern with function 7 (axial divergence by the kernel, the Berar-
// Baldinozzi factor when its items are given). The reflection stage is the
// general one without the phase's own zero items, with the sum form of the
// axial-divergence pair decided for each reflection; the point stage sums
// the kernel peaks.
#include <algorithm>
#include <cmath>

#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_internal.h"

namespace refine::pattern {

using namespace detail;

void Reflection_Terms_CW_TCH(int k, int n, bool& negative_gauss, bool& negative_lorentz) {
  CW_Variant v;
  v.Tch = true;
  Reflection_Terms_CW_Variant(k, n, negative_gauss, negative_lorentz, v);
}

void Profile_Sum_CW_TCH(int i, int n, float x) {
  job::Job_Data& j = job::Job();
  Module_State& st = State();
  if (st.Store_Pattern != n) Prepare_Pattern_Cycle(n);
  const Column_Table& t = st.Tables[ix(n)];
  const int np = t.NP;
  float* deriv = j.Arrays.DERIV.data();
  std::fill(deriv, deriv + np, 0.0f);
  job::Current_Profile().Point_Position = x;
  const job::Pattern_Control& pc = job::Pattern(n);
  const Pattern_Statistics_Type& ps = st.Statistics[ix(n)];
  const bool want = std::abs(pc.Job) < 2 && np >= 1 && t.Columns > 0;
  float* sums = st.Column_Sums.data();
  if (want) std::fill(sums, sums + t.Columns, 0.0f);
  const float wdt2 = pc.Wdt * pc.Wdt;
  float y = 0.0f;
  std::array<float, kKindCount> phi{};
  const int first = ps.Point_First_Reflection, last = ps.Point_Last_Reflection;
  for (int k = first; first > 0 && k <= last; ++k) {
    const int slot = Slot_Of(k);
    float peak = 0.0f;
    if (CW_Peak_At(n, slot, x, want, wdt2, y, phi, peak) == 2)
      Accumulate_Slot(t, Slot_Row(slot), peak, st.Slots[static_cast<std::size_t>(slot)].Scale, phi, sums);
  }
  if (want)
    for (int c = 0; c < t.Columns; ++c) deriv[t.Column_Param[static_cast<std::size_t>(c)]] += sums[c];
  Point_Background_And_Normal_Equations(i, n, x, y, st.Caches[ix(n)]);
}

}  // namespace refine::pattern
