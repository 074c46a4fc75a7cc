// Symmetry codes, orbit sizes and rotation-table indices over a space-group
// record (x' = Rot.x + Trans). Integer tests use the maths tolerance.
#include "crystal/geometry_symmetry_services.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/intrinsics.h"
#include "spacegroups/symmetry_primitives.h"
#include "spacegroups/symmetry_rotations.h"

namespace tavelox::crystal::detail {

textio::FixedText<8> Symmetry_Code_Text(int n, const Vec3<float>& t) noexcept {
  textio::FixedText<8> text;
  if (n < 1) return text;
  const int t1 = nint(t[0]), t2 = nint(t[1]), t3 = nint(t[2]);
  const bool shifted = t1 != 0 || t2 != 0 || t3 != 0;
  // Operator 1 is left blank only without a shift: with t = (1, 0, 0) it still gives "_1.655".
  if (n == 1 && !shifted) return text;
  std::string s = "_" + std::to_string(n);
  if (shifted) {
    s += '.';
    for (const int c : {t1, t2, t3}) {
      // Widened before the 5 is added, so an int near its maximum cannot overflow. Shifts -5..4
      // give the digits 0..9; a shift of 5 gives 10 and prints "*".
      const long long d = static_cast<long long>(c) + 5;
      s += (d >= 0 && d <= 9) ? static_cast<char>('0' + d) : '*';
    }
  }
  // A three-digit n with a shift, as "_192.556", fills the 8 characters exactly.
  text = s;
  return text;
}

int Orbit_Multiplicity(const Vec3<float>& x, const symmetry::SpaceGroup_Type& spg) noexcept {
  // A negative Multiplicity counts as 0, and one above the size of Ops cannot index past its end.
  const int n = std::clamp(spg.Multiplicity, 0, static_cast<int>(spg.Ops.size()));
  // At most 192 operators: the images fit a fixed array.
  std::array<Vec3<float>, 192> images{};
  int count = 0;
  for (int j = 0; j < n && count < 192; ++j) {
    Vec3<float> y = symmetry::Apply_Symmetry_Op(spg.Ops[static_cast<std::size_t>(j)], x);
    // Wraps into the unit cell: -0.25 becomes 9.75 - 9 = 0.75.
    for (float& c : y) c = (c + 10.0f) - std::floor(c + 10.0f);
    bool seen = false;
    for (int k = 0; k < count && !seen; ++k) {
      const Vec3<float>& p = images[static_cast<std::size_t>(k)];
      // Wrapped coordinates of 0.99999 and 0 can be one point across the cell edge, so the
      // difference is tested against integers, not against zero.
      seen = symmetry::Test_Lattice_Translation(Vec3<float>{y[0] - p[0], y[1] - p[1], y[2] - p[2]}, "P");
    }
    if (!seen) images[static_cast<std::size_t>(count++)] = y;
  }
  return count;
}

int Search_Rotation_Table(const Mat3<int>& rot, int first, int last) noexcept {
  return symmetry::detail::find_rotation(rot, first, last);
}

}  // namespace tavelox::crystal::detail
