// Conversions with a cell: Cartesian components of direct and reciprocal
// vectors, displacement tensors between U, B and beta (8 pi^2 = 78.95683,
// 2 pi^2 = 19.739208), the equivalent isotropic U, rotations about an axis and
// the basis of a lattice plane. Pure functions; the error state is not touched.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "crystal/cell.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_state.h"

namespace tavelox::cell {

namespace {

// Converts vectors, displacement tensors and rotation axes using matrices and reciprocal lengths
// that the cell record already holds, so the record must be built before most of these calls. U
// and B differ by one scalar factor, while beta also takes in the reciprocal lengths of its two
// indices. The plane search at the end is separate: it enumerates integer triples, measures them
// with the direct or reciprocal metric and keeps two short independent ones.
constexpr float kEightPi2 = 78.95683f;
constexpr float kTwoPi2 = 19.739208f;

Vec3<float> mat_vec(const Mat3<float>& m, const Vec3<float>& v) noexcept {
  Vec3<float> r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

float norm(const Vec3<float>& v) noexcept { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

Vec3<float> Cartesian_Components(std::string_view mode, const Vec3<float>& v, const Cell_Type& cell) noexcept {
  const std::string_view m = textio::trim_right(mode);
  if (m == "d" || m == "D") return mat_vec(cell.Cr_Orth_cel, v);
  // Cr_Orth_cel takes direct components, so the reciprocal metric first turns the reciprocal ones
  // into direct ones.
  if (m == "r" || m == "R") return mat_vec(cell.Cr_Orth_cel, mat_vec(cell.GR, v));
  if (m == "bl" || m == "BL") return mat_vec(cell.BL_M, v);
  // The mirror case: BL_M takes reciprocal components, so GD converts the direct ones first.
  if (m == "bld" || m == "BLD") return mat_vec(cell.BL_M, mat_vec(cell.GD, v));
  return {};
}

Vec3<float> Cartesian_Unit_Vector(std::string_view mode, const Vec3<float>& v, const Cell_Type& cell) noexcept {
  Vec3<float> r = Cartesian_Components(mode, v, cell);
  const float len = norm(r);
  // A zero vector, also the result of an unknown mode, is returned as zero rather than divided
  // into NaN.
  if (len > 0.0f) {
    for (float& x : r) x /= len;
  }
  return r;
}

std::array<float, 6> Bij_To_Betaij(const std::array<float, 6>& b, const Cell_Type& cell) noexcept {
  const Vec3<float>& rl = cell.Recip_Lengths;
  // The off-diagonal terms use the plain product of reciprocal lengths, not GR, whose off-diagonal
  // elements would bring in a cosine. With B11 = 2 and GR[0][0] = 0.01, beta11 is 0.005.
  return {b[0] * 0.25f * cell.GR[0][0], b[1] * 0.25f * cell.GR[1][1], b[2] * 0.25f * cell.GR[2][2],
          b[3] * 0.25f * rl[0] * rl[1], b[4] * 0.25f * rl[0] * rl[2], b[5] * 0.25f * rl[1] * rl[2]};
}

std::array<float, 6> Betaij_To_Bij(const std::array<float, 6>& beta, const Cell_Type& cell) noexcept {
  const Vec3<float>& rl = cell.Recip_Lengths;
  // Term-by-term inverse of Bij_To_Betaij; the reciprocal lengths and the diagonal of GR must be
  // nonzero, as they are divisors here.
  return {4.0f * beta[0] / cell.GR[0][0],   4.0f * beta[1] / cell.GR[1][1],   4.0f * beta[2] / cell.GR[2][2],
          4.0f * beta[3] / (rl[0] * rl[1]), 4.0f * beta[4] / (rl[0] * rl[2]), 4.0f * beta[5] / (rl[1] * rl[2])};
}

std::array<float, 6> Bij_To_Uij(const std::array<float, 6>& b) noexcept {
  std::array<float, 6> u{};
  for (int i = 0; i < 6; ++i) u[i] = b[i] / kEightPi2;
  return u;
}

std::array<float, 6> Uij_To_Bij(const std::array<float, 6>& u) noexcept {
  std::array<float, 6> b{};
  for (int i = 0; i < 6; ++i) b[i] = kEightPi2 * u[i];
  return b;
}

std::array<float, 6> Uij_To_Betaij(const std::array<float, 6>& u, const Cell_Type& cell) noexcept {
  const Vec3<float>& rl = cell.Recip_Lengths;
  // 2 pi^2 is 8 pi^2 / 4, so this equals Uij_To_Bij followed by Bij_To_Betaij, up to rounding.
  return {kTwoPi2 * u[0] * cell.GR[0][0], kTwoPi2 * u[1] * cell.GR[1][1], kTwoPi2 * u[2] * cell.GR[2][2],
          kTwoPi2 * u[3] * rl[0] * rl[1], kTwoPi2 * u[4] * rl[0] * rl[2], kTwoPi2 * u[5] * rl[1] * rl[2]};
}

std::array<float, 6> Betaij_To_Uij(const std::array<float, 6>& beta, const Cell_Type& cell) noexcept {
  const Vec3<float>& rl = cell.Recip_Lengths;
  return {beta[0] / (cell.GR[0][0] * kTwoPi2), beta[1] / (cell.GR[1][1] * kTwoPi2),
          beta[2] / (cell.GR[2][2] * kTwoPi2), beta[3] / (rl[0] * kTwoPi2 * rl[1]),
          beta[4] / (rl[0] * kTwoPi2 * rl[2]), beta[5] / (rl[1] * kTwoPi2 * rl[2])};
}

std::array<float, 6> Biso_To_Betaij(float b, const Cell_Type& cell) noexcept {
  const Mat3<float>& o = cell.Orth_Cr_cel;
  const float q = b * 0.25f;
  // Dot products of rows carry the angle between them, so an isotropic B gives nonzero
  // off-diagonal betas in an oblique cell.
  auto dot = [&o](int i, int j) { return o[i][0] * o[j][0] + o[i][1] * o[j][1] + o[i][2] * o[j][2]; };
  return {q * dot(0, 0), q * dot(1, 1), q * dot(2, 2), q * dot(0, 1), q * dot(0, 2), q * dot(2, 1)};
}

float Uij_To_Uequiv(const Cell_Type& cell, const std::array<float, 6>& u) noexcept {
  const float a = cell.Cell_Lengths[0], b = cell.Cell_Lengths[1], c = cell.Cell_Lengths[2];
  const float as = cell.Recip_Lengths[0], bs = cell.Recip_Lengths[1], cs = cell.Recip_Lengths[2];
  const float ca = maths::Cos_Deg_sp(cell.Cell_Angles[0]), cb = maths::Cos_Deg_sp(cell.Cell_Angles[1]),
              cg = maths::Cos_Deg_sp(cell.Cell_Angles[2]);
  // Each mixed term pairs with the angle between its two axes (12 gamma, 13 beta, 23 alpha) and is
  // doubled because the tensor holds it once. With right angles, a times a* is 1 and the result is
  // the mean of the diagonal: 0.01, 0.02, 0.03 give 0.02.
  const float sum = u[0] * a * a * as * as + u[1] * b * b * bs * bs + u[2] * c * c * cs * cs +
                    2.0f * u[3] * a * b * as * bs * cg + 2.0f * u[4] * a * c * as * cs * cb +
                    2.0f * u[5] * b * c * bs * cs * ca;
  return 0.33333334f * sum;
}

Mat3<float> Metric_Tensor_From_Params(const Vec3<float>& lengths, const Vec3<float>& angles) noexcept {
  const float a = lengths[0], b = lengths[1], c = lengths[2];
  const float ca = maths::Cos_Deg_sp(angles[0]), cb = maths::Cos_Deg_sp(angles[1]), cg = maths::Cos_Deg_sp(angles[2]);
  Mat3<float> g{};
  g[0] = {a * a, a * b * cg, a * c * cb};
  g[1] = {a * b * cg, b * b, b * c * ca};
  g[2] = {a * c * cb, b * c * ca, c * c};
  return g;
}

Mat3<float> Rotation_About_Axis(const Vec3<float>& axis, float angle) noexcept {
  Vec3<float> u = axis;
  const float len = norm(u);
  // An axis too short to normalise, zero included, is replaced by z, so the result is still a
  // rotation.
  if (len < std::numeric_limits<float>::min()) {
    u = {0.0f, 0.0f, 1.0f};
  } else {
    for (float& x : u) x /= len;
  }
  const float c = maths::Cos_Deg_sp(angle), s = maths::Sin_Deg_sp(angle), o = 1.0f - c;
  Mat3<float> r{};
  // The signs of the s terms set the handedness: 90 degrees about z gives r[1][0] = 1, which takes
  // x to y.
  r[0] = {u[0] * u[0] * o + c, u[0] * u[1] * o - s * u[2], u[0] * u[2] * o + s * u[1]};
  r[1] = {u[0] * u[1] * o + s * u[2], u[1] * u[1] * o + c, u[1] * u[2] * o - s * u[0]};
  r[2] = {u[0] * u[2] * o - s * u[1], u[1] * u[2] * o + s * u[0], u[2] * u[2] * o + c};
  return r;
}

Mat3<float> Rotation_About_Axis(const Vec3<float>& axis, float angle, const Cell_Type& cell) noexcept {
  // The axis may have any length, since the Cartesian form normalises it.
  return Rotation_About_Axis(mat_vec(cell.Cr_Orth_cel, axis), angle);
}

// Solves h.t = 0 by looping over two components of t and computing the third from them, dividing
// by the largest component of h.
void Plane_Basis_From_Hkl(float limit, const Vec3<int>& h_in, const Cell_Type& cell, Lattice_Plane_Type& plane,
                          bool& ok, bool direct_space) noexcept {
  plane.code = 0;
  plane.hkl = h_in;
  ok = false;

  // Wide integers: components near the int limits must not overflow below.
  std::array<std::int64_t, 3> h = {h_in[0], h_in[1], h_in[2]};
  int p = 0;
  for (int i = 1; i < 3; ++i) {
    // Strict comparison keeps the first index on ties, so (1,1,1) has pivot 0.
    if (std::llabs(h[i]) > std::llabs(h[p])) p = i;
  }
  const std::int64_t hmax = std::llabs(h[p]);
  // Negating h leaves h.t = 0 unchanged.
  if (h[p] < 0) {
    for (auto& x : h) x = -x;
  }
  const int ib = p == 0 ? 1 : 0;
  const int ia = p == 2 ? 1 : 2;
  const Mat3<float>& g = direct_space ? cell.GD : cell.GR;
  // q below is a squared length, so the limit is squared too; a minimum d-spacing becomes a
  // maximum reciprocal length 1/limit.
  const float bound = direct_space ? limit * limit : 1.0f / (limit * limit);
  const float lb = cell.Cell_Lengths[ib], la = cell.Cell_Lengths[ia];
  const std::int64_t m = 3 * hmax;
  // The range follows from the limit and the axis length, capped at three times the largest index:
  // limit 10 over an edge of 5 gives 3 steps each way.
  const std::int64_t nb = std::min<std::int64_t>(m, direct_space ? nint(limit / lb + 1.0f) : nint(lb / limit + 1.0f));
  const std::int64_t na = std::min<std::int64_t>(m, direct_space ? nint(limit / la + 1.0f) : nint(la / limit + 1.0f));

  // Placeholders; when the search falls short they can still reach v1 and v2, so callers must test
  // ok.
  Vec3<int> best1 = {71, 121, 113}, best2 = {117, 91, -111};
  float q1 = 100000.0f, q2 = 100000.0f;
  int n1 = 0, n2 = 0;
  // A zero triple has no pivot to divide by: nothing qualifies.
  if (hmax != 0) {
    constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
    // Counting down with strict comparisons below keeps the first of equally long vectors, so t
    // wins over its opposite.
    for (std::int64_t tb = nb; tb >= -nb; --tb) {
      for (std::int64_t ta = na; ta >= -na; --ta) {
        if (tb == 0 && ta == 0) continue;
        const std::int64_t k = -(tb * h[ib] + ta * h[ia]);
        // The pivot component must be an integer. For h = (2,1,0), tb = 1 with ta = 0 gives k = -1
        // and is skipped, while tb = 2 gives t = (-1,2,0).
        if (k % h[p] != 0) continue;
        const std::int64_t tp = k / h[p];
        if (std::llabs(tp) > kIntMax) continue;
        Vec3<int> t{};
        t[p] = static_cast<int>(tp);
        t[ib] = static_cast<int>(tb);
        t[ia] = static_cast<int>(ta);
        const Vec3<float> tf = {static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2])};
        const Vec3<float> gt = mat_vec(g, tf);
        const float q = tf[0] * gt[0] + tf[1] * gt[1] + tf[2] * gt[2];
        // Written as a negation so that a NaN length is rejected as well.
        if (!(q >= 1.0e-20f && q <= bound)) continue;
        if (q < q1) {
          // The old shortest vector moves to second place only if it is independent of the new
          // one; a mere multiple is dropped and best2 stays. n2 counts the move only when best1
          // was a found vector, not the placeholder.
          if (!maths::Collinear_I(t, best1, 3)) {
            best2 = best1;
            q2 = q1;
            if (n1 > 0) ++n2;
          }
          best1 = t;
          q1 = q;
          ++n1;
        } else if (q < q2 && !maths::Collinear_I(t, best1, 3)) {
          best2 = t;
          q2 = q;
          ++n2;
        }
      }
    }
  }
  ok = n1 > 0 && n2 > 0;

  auto sign_rule = [](Vec3<int>& v) {
    int neg = 0, zero = 0;
    for (int x : v) {
      if (x < 0) ++neg;
      if (x == 0) ++zero;
    }
    // Picks one of v and -v: (-1,-1,2) becomes (1,1,-2) and (0,-1,0) becomes (0,1,0), but (-1,2,0)
    // stays.
    if (neg > 1 || (neg == 1 && zero == 2)) {
      for (int& x : v) x = -x;
    }
  };
  sign_rule(best1);
  sign_rule(best2);
  plane.v1 = best1;
  plane.v2 = best2;
}

}  // namespace tavelox::cell
