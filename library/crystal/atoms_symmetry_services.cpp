// Site stabiliser and site multiplicity of a fractional point over the
// operators of a space-group record (x' = Rot.x + Trans). The lattice test is
// the symmetry module's Test_Lattice_Translation with the lattice letter.
#include "crystal/atoms_symmetry_services.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "spacegroups/symmetry_primitives.h"

namespace tavelox::crystal::detail {

// Both services run through the operators in order, apply each to the point and compare the image:
// the stabiliser with the point itself, the multiplicity with the images kept so far. The count
// returned here bounds both loops, so a Multiplicity above the size of Ops cannot index past its
// end, and a negative one yields no operators. Nothing is stored between calls.
int Usable_Ops(const symmetry::SpaceGroup_Type& spg) noexcept {
  return std::clamp(spg.Multiplicity, 0, static_cast<int>(spg.Ops.size()));
}

void Site_Stabilizer_Ops(const Vec3<float>& x, const symmetry::SpaceGroup_Type& spg, int& count,
                         std::array<int, kMax_Stabilizer_Ops>& ops,
                         std::array<Vec3<float>, kMax_Stabilizer_Ops>& translations) noexcept {
  count = 0;
  const int n = Usable_Ops(spg);
  for (int j = 0; j < n && count < kMax_Stabilizer_Ops; ++j) {
    const Vec3<float> y = symmetry::Apply_Symmetry_Op(spg.Ops[static_cast<std::size_t>(j)], x);
    Vec3<float> L{};
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
      const float d = y[i] - x[i];
      // L cancels the whole-cell part of the shift: d = 0.9999 gives L = -1 and a residue of
      // 0.0001.
      L[i] = -std::round(d);
      sum += std::fabs(d + L[i]);
    }
    // The tolerance covers the three axes together, not each one; a NaN coordinate fails the
    // comparison.
    if (sum <= 4.0e-4f) {
      ops[static_cast<std::size_t>(count)] = j + 1;
      translations[static_cast<std::size_t>(count)] = L;
      ++count;
    }
  }
}

int Get_Site_Multiplicity(const Vec3<float>& x, const symmetry::SpaceGroup_Type& spg) {
  const int n = Usable_Ops(spg);
  std::vector<Vec3<float>> images;
  images.reserve(static_cast<std::size_t>(n));
  const std::string_view letter = spg.Lattice_Type.view();
  for (int j = 0; j < n; ++j) {
    const Vec3<float> y = symmetry::Apply_Symmetry_Op(spg.Ops[static_cast<std::size_t>(j)], x);
    const bool seen = std::any_of(images.begin(), images.end(), [&](const Vec3<float>& p) {
      return symmetry::Test_Lattice_Translation(Vec3<float>{y[0] - p[0], y[1] - p[1], y[2] - p[2]}, letter);
    });
    if (!seen) images.push_back(y);
  }
  // Images that differ by a lattice translation were kept once, so the centring factor counts them
  // again: 3 images with Num_Centring 2 give 6. A Num_Centring of 0 counts as 1; no usable
  // operators give 0.
  return static_cast<int>(images.size()) * std::max(spg.Num_Centring, 1);
}

}  // namespace tavelox::crystal::detail
