// The crystal structure factor of the fast constant-wavelength route: the
// sum itself (scattering::Nuclear_SF_Crystal_Fast) with its derivatives
// added to DERIV and its parts stored in the job's reflection arrays.
#include "refine/pattern/pattern.h"
#include "refine/scattering/scattering.h"

namespace refine::pattern {

void Nuclear_SF_Crystal_Opt(int n, int k, int p, int nsym, int nat, int offset, int cen,
                            const std::array<float, 3>& h, float s2, float& f2) {
  scattering::Nuclear_SF_Crystal_Fast(n, k, p, nsym, nat, offset, cen, h, s2, f2, {}, nullptr);
}

}  // namespace refine::pattern
