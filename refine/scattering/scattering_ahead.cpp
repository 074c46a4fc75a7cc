// The structure factors computed ahead on other threads: which sum a phase
// needs, and that sum with the caller's own derivative row and stored parts.
#include "refine/job/job_data.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_internal.h"

namespace refine::scattering {

Ahead_Kind Structure_Factor_Ahead_Kind(int n, int p, int nsym, int nat, int offset, bool fast) {
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return Ahead_Kind::None;
  switch (job::Phase(p).Jbt) {
    case 0:
      // The fast sum reads the job alone and keeps its scratch per thread.
      if (fast) return Ahead_Kind::Crystal_Fast;
      return Nuclear_SF_Crystal_Ahead_Ready(n, p, nsym, nat, offset) ? Ahead_Kind::Crystal : Ahead_Kind::None;
    case 6:
    case -6: return detail::modes_ahead_ready(n, p, nsym, nat, offset) ? Ahead_Kind::Symmetry_Modes : Ahead_Kind::None;
    case 15:
    case -15:
      return detail::modulated_ahead_ready(n, p, nsym, nat, offset) ? Ahead_Kind::Modulated_Nuclear : Ahead_Kind::None;
    default: return Ahead_Kind::None;
  }
}

void Structure_Factor_Ahead(Ahead_Kind kind, int n, int k, int p, int nsym, int nat, int offset, int cen,
                            const std::array<float, 3>& h, float s2, float& result, std::span<float> deriv,
                            Crystal_Stored_Parts& parts) {
  result = 0.0f;
  parts = Crystal_Stored_Parts{};
  switch (kind) {
    case Ahead_Kind::Crystal:
      Nuclear_SF_Crystal_Ahead(n, k, p, nsym, nat, offset, cen, h, s2, result, deriv, parts);
      return;
    case Ahead_Kind::Crystal_Fast:
      Nuclear_SF_Crystal_Fast(n, k, p, nsym, nat, offset, cen, h, s2, result, deriv, &parts);
      return;
    case Ahead_Kind::Symmetry_Modes:
      detail::modes_ahead(n, k, p, nsym, nat, offset, cen, h, s2, result, deriv, parts);
      return;
    case Ahead_Kind::Modulated_Nuclear:
      detail::modulated_ahead(n, k, p, nsym, nat, offset, cen, h, s2, result, deriv, parts);
      return;
    case Ahead_Kind::None: return;
  }
}

}  // namespace refine::scattering
