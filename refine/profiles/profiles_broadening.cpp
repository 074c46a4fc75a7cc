/*
 * Computes, for one reflection, how much a phase's microstructure model broadens its peak through
 * strain (STRAIN) and crystallite size (Size_Broadening_Refl), and how far it moves the peak
 * (Hkl_Shift_Refl). Each entry point zeroes its result, chooses a scale from the pattern's Uni,
 * picks a model from the phase's Microstructure record and combines refinable coefficients read
 * through job::Phase_Slot with functions of h, k, l. The Laue-class bases are shared: quartic
 * polynomials serve strain and shift, harmonics of the direction serve strain and size. When a
 * derivative array is passed, it receives the partial derivatives with respect to the model's
 * coefficients. Throughout, m is 1/d^2 of the reflection and is used as a divisor, so it has to be
 * positive.
 */
#include "refine/profiles/profiles_broadening.h"

#include <cmath>

#include "crystal/cell.h"
#include "foundations/core_intrinsics.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"

namespace refine::profiles {
namespace {

constexpr float kRadPerDeg = 0.017453292f;
// Size of the local basis buffers. The largest basis written below has 15 terms (quartic, class
// 1), so a new class with more than 21 terms needs a larger value here.
constexpr int kMaxBasis = 21;

// h.G*.u of two reciprocal-lattice vectors from the metric coefficients.
float metric_product(const Metric_Coefficients& v, float h, float k, float l, const std::array<float, 3>& u) noexcept {
  const float hv[3] = {h, k, l};
  float s = 0.0f;
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j) {
      const auto iu = static_cast<std::size_t>(i), ju = static_cast<std::size_t>(j);
      s += 0.5f * v[iu][ju] * (hv[i] * u[ju] + hv[j] * u[iu]);
    }
  }
  return s;
}

// The unit vector along the reciprocal vector in the Cartesian frame of the
// phase's cell record.
std::array<float, 3> cartesian_unit(int phase, float h, float k, float l, float m) noexcept {
  const auto c = tavelox::cell::Cartesian_Components("r", {h, k, l}, codes::Phase_Areas(phase).Cell);
  // Dividing by sqrt(m), the length of the reciprocal vector, gives unit length. A non-positive m
  // yields the zero vector instead of a division by zero, and the harmonics then reduce to their
  // constant parts.
  const float r = m > 0.0f ? 1.0f / std::sqrt(m) : 0.0f;
  return {c[0] * r, c[1] * r, c[2] * r};
}

// The symmetry-adapted harmonics of a Laue class (numbering of Strain-Model:
// 1 -1, 2 2/m (b), -2 2/m (c), 3 mmm, 4 4/m, 5 4/mmm, 6 and 8 -3, 7, 9 and 10
// -3m, 11 6/m, 12 6/mmm, 13 m-3, 14 m-3m) at the unit vector (x, y, z); the
// number of basis functions, 0 for any other class.
int harmonic_basis(int cls, float x, float y, float z, float* b) noexcept {
  const float x2 = x * x, y2 = y * y, z2 = z * z;
  // p2, p4 and p6 are the Legendre polynomials of degree 2, 4 and 6, written in the square of the
  // direction cosine, so callers pass z2 or y2 and not z or y. Each equals 1 along the polar axis.
  auto p2 = [](float t2) { return 0.5f * (3.0f * t2 - 1.0f); };
  auto p4 = [](float t2) { return (35.0f * t2 * t2 - 30.0f * t2 + 3.0f) / 8.0f; };
  auto p6 = [](float t2) { return (231.0f * t2 * t2 * t2 - 315.0f * t2 * t2 + 105.0f * t2 - 5.0f) / 16.0f; };
  // tt and hex6 are the real parts of (x + iy)^4 and (x + iy)^6, the fourfold and sixfold
  // azimuthal terms about z. The matching imaginary parts appear only in the classes without
  // vertical mirrors, as q in class 4 and b[5] in class 11.
  const float tt = x2 * x2 - 6.0f * x2 * y2 + y2 * y2;
  const float hex6 = (x2 - y2) * (x2 * x2 - 14.0f * x2 * y2 + y2 * y2);
  b[0] = 1.0f;
  switch (cls) {
    case 1:
      b[1] = p2(z2), b[2] = 2.0f * x * z, b[3] = 2.0f * y * z, b[4] = x2 - y2, b[5] = 2.0f * x * y;
      return 6;
    case 2: {
      // With b unique the polar axis is y, so the azimuthal pair d, e is built from z and x. Class
      // -2 below has the same nine functions with z as polar axis and the pair built from x and y.
      const float d = z2 - x2, e = 2.0f * x * z, w = 0.77778f * (7.0f * y2 - 1.0f);
      b[1] = p2(y2), b[2] = d, b[3] = e, b[4] = p4(y2), b[5] = w * d, b[6] = w * e;
      b[7] = d * d - 4.0f * x2 * z2, b[8] = 4.0f * x * z * d;
      return 9;
    }
    case -2: {
      // The factor 0.77778 is 7/9 and scales the peak of w * d to 1. That peak lies at y = 0, z2 =
      // 4/7: 7 * 4/7 - 1 = 3, d = 3/7, and 3 * 3/7 * 7/9 = 1.
      const float d = x2 - y2, e = 2.0f * x * y, w = 0.77778f * (7.0f * z2 - 1.0f);
      b[1] = p2(z2), b[2] = d, b[3] = e, b[4] = p4(z2), b[5] = w * d, b[6] = w * e;
      b[7] = d * d - 4.0f * x2 * y2, b[8] = 4.0f * x * y * d;
      return 9;
    }
    case 3: {
      const float d = x2 - y2;
      b[1] = p2(z2), b[2] = d, b[3] = p4(z2), b[4] = 0.77778f * (7.0f * z2 - 1.0f) * d, b[5] = d * d - 4.0f * x2 * y2;
      return 6;
    }
    case 4: {
      const float q = 4.0f * x * y * (x2 - y2), w = 0.81675f * (11.0f * z2 - 1.0f);
      b[1] = p2(z2), b[2] = p4(z2), b[3] = tt, b[4] = q, b[5] = p6(z2), b[6] = w * tt, b[7] = w * q;
      return 8;
    }
    case 5:
      b[1] = p2(z2), b[2] = p4(z2), b[3] = tt, b[4] = p6(z2), b[5] = 0.81675f * (11.0f * z2 - 1.0f) * tt;
      return 6;
    case 6:
    case 8:
      b[1] = p2(z2), b[2] = p4(z2), b[3] = 3.0792f * x * (x2 - 3.0f * y2) * z, b[4] = 3.0792f * y * (3.0f * x2 - y2) * z;
      return 5;
    case 7:
    case 9:
    case 10: {
      // The threefold term along the mirrors of the class: in the frame of the
      // phase's cell record (x along a, b in the xy plane) the mirrors of
      // -3m R and -3m1 are normal to a, those of -31m contain a.
      const float t3 = cls == 10 ? x * (x2 - 3.0f * y2) * z : y * (3.0f * x2 - y2) * z;
      b[1] = p2(z2), b[2] = p4(z2), b[3] = 3.0792f * t3, b[4] = p6(z2), b[5] = 1.41685f * t3 * (11.0f * z2 - 3.0f);
      b[6] = hex6;
      return 7;
    }
    case 11:
      b[1] = p2(z2), b[2] = p4(z2), b[3] = p6(z2), b[4] = hex6;
      b[5] = 2.0f * x * y * (3.0f * x2 * x2 - 10.0f * x2 * y2 + 3.0f * y2 * y2);
      return 6;
    case 12:
      b[1] = p2(z2), b[2] = p4(z2), b[3] = p6(z2), b[4] = hex6;
      return 5;
    case 13:
    case 14: {
      const float s4 = x2 * x2 + y2 * y2 + z2 * z2;
      const float s6 = x2 * x2 * x2 + y2 * y2 * y2 + z2 * z2 * z2;
      const float s8 = x2 * x2 * x2 * x2 + y2 * y2 * y2 * y2 + z2 * z2 * z2 * z2;
      // The cubic functions use only sums of even powers, so they do not change when the axes are
      // permuted. On the unit sphere k41 and k81 equal 1 along a cube axis; k61 equals 1 along the
      // body diagonal, where s4 = 1/3 and s6 = 1/9.
      const float k41 = 2.5f * s4 - 1.5f;
      const float k61 = 21.65625f * s6 + 8.4375f - 29.53125f * s4;
      const float k81 = (97.5f * s8 - 17.5f - 182.0f * s6 + 105.0f * s4) / 3.0f;
      b[1] = k41, b[2] = k61;
      if (cls == 14) {
        b[3] = k81;
        return 4;
      }
      // Changes sign when two axes are exchanged, so it is allowed in m-3 but not in m-3m. It
      // takes index 3 in class 13, which moves k81 to index 4; class 14 has k81 at index 3.
      b[3] = 10.392304f * (x2 * x2 * (y2 - z2) + y2 * y2 * (z2 - x2) + z2 * z2 * (x2 - y2));
      b[4] = k81;
      return 5;
    }
    default:
      return 0;
  }
}

// The quartic basis of a Laue class (same numbering, classes 1..14 and -2)
// for the strain and the fourth-order shift terms.
int quartic_basis(int cls, float h, float k, float l, float* b) noexcept {
  const float h2 = h * h, k2 = k * k, l2 = l * l;
  // q4 is the square of hh2 = h^2 + hk + k^2 multiplied out. For h = 1, k = 1 it is 1 + 1 + 2 + 2
  // + 3 = 9, and hh2 is 3.
  const float q4 = h2 * h2 + k2 * k2 + 2.0f * h2 * h * k + 2.0f * h * k2 * k + 3.0f * h2 * k2;
  const float hh2 = h2 + h * k + k2;
  switch (cls) {
    case 1:
      b[0] = h2 * h2, b[1] = k2 * k2, b[2] = l2 * l2, b[3] = h2 * k2, b[4] = h2 * l2, b[5] = k2 * l2;
      b[6] = h2 * k * l, b[7] = h * k2 * l, b[8] = h * k * l2, b[9] = h2 * h * k, b[10] = h2 * h * l;
      b[11] = h * k2 * k, b[12] = h * l2 * l, b[13] = k * l2 * l, b[14] = k2 * k * l;
      return 15;
    case 2:
      b[0] = h2 * h2, b[1] = k2 * k2, b[2] = l2 * l2, b[3] = h2 * k2, b[4] = h2 * l2, b[5] = k2 * l2;
      b[6] = h * k2 * l, b[7] = h2 * h * l, b[8] = h * l2 * l;
      return 9;
    case -2:
      b[0] = h2 * h2, b[1] = k2 * k2, b[2] = l2 * l2, b[3] = h2 * k2, b[4] = h2 * l2, b[5] = k2 * l2;
      b[6] = h * k * l2, b[7] = h2 * h * k, b[8] = h * k2 * k;
      return 9;
    case 3:
      b[0] = h2 * h2, b[1] = k2 * k2, b[2] = l2 * l2, b[3] = h2 * k2, b[4] = h2 * l2, b[5] = k2 * l2;
      return 6;
    case 4:
    case 5:
      b[0] = h2 * h2 + k2 * k2, b[1] = l2 * l2, b[2] = h2 * k2, b[3] = (h2 + k2) * l2;
      return 4;
    case 6:
    case 7:
      // (h - k)(2h + k)(h + 2k) l / 3, the threefold-invariant cubic of the
      // hexagonal indices times l.
      b[0] = q4, b[1] = l2 * l2, b[2] = hh2 * l2, b[3] = h2 * k * l - h * k2 * l + (h2 * h - k2 * k) * l / 1.5f;
      return 4;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      b[0] = q4, b[1] = l2 * l2, b[2] = hh2 * l2;
      return 3;
    case 13:
    case 14:
      b[0] = h2 * h2 + k2 * k2 + l2 * l2, b[1] = h2 * k2 + h2 * l2 + k2 * l2;
      return 2;
    default:
      return 0;
  }
}

// Takes the 1-based coefficient number and does nothing for a null array, which lets the models
// write derivatives without testing for them.
void set_entry(Broadening_Derivatives* d, int i, float value) noexcept {
  if (d != nullptr) (*d)[static_cast<std::size_t>(i - 1)] = value;
}

// Special strain models (Str = 0).
float special_strain(int model, int n, int phase, float h, float k, float l, float m, float s0,
                     const Metric_Coefficients& v, Broadening_Derivatives* d) noexcept {
  float c[9] = {};
  // Index 0 stays unused so that c[i] carries the same number as the coefficient and as the
  // derivative entry. All eight slots are read whatever the model.
  for (int i = 1; i <= 8; ++i) c[i] = job::Phase_Slot(phase, n, (job::phase_slot::kStrain1 - 1) + i).Value;
  const auto& cell = job::Microstructure(phase).Phase_Cell_Table[static_cast<std::size_t>(n - 1)];
  const float a = cell[0], b = cell[1], cc = cell[2], gamma = cell[5];
  const float m2 = m * m;
  // Shared by the models with a single coefficient: the result is s0 * (c[1] * w)^2, whose
  // derivative with respect to c[1] is 2 * s0 * w * t. Only the directional weight w differs
  // between them.
  auto one_coefficient = [&](float w) {
    const float t = c[1] * w;
    set_entry(d, 1, 2.0f * s0 * w * t);
    return s0 * t * t;
  };
  const float f = h / a, e = k / b, g = l / cc;
  const float f2 = f * f, e2 = e * e, g2 = g * g;
  switch (model) {
    case 1:
      // The weight vanishes for h = k and is largest along the axes: for 200 with m = 4/a^2 it is
      // 2 * 4 / 4 = 2, while 220 gives 0.
      return one_coefficient(2.0f * std::fabs(h * h - k * k) / (a * a * m));
    case 2:
      return one_coefficient(2.0f * h * h / (a * a * m));
    case 3: {
      const float cg = std::cos(0.5f * gamma * kRadPerDeg);
      return one_coefficient((h + k) * (h + k) / (2.0f * a * a * cg * cg * m));
    }
    case 4: {
      // p and q are the components of the reflection along the two diagonals of the ab plane,
      // which is why half of gamma enters. For a = b, gamma = 90 and reflection 110, p^4 = 64/a^4,
      // 16 * m2 = 64/a^4 and q = 0, so only c[1] contributes, with weight 1.
      const float half = 0.5f * gamma * kRadPerDeg;
      const float p = std::fabs(h + k) / (a * std::cos(half));
      const float q = std::fabs(h - k) / (b * std::sin(half));
      const float p4 = p * p * p * p, q4 = q * q * q * q;
      const float r = s0 / (16.0f * m2);
      set_entry(d, 1, 2.0f * r * c[1] * p4);
      set_entry(d, 2, 2.0f * r * c[2] * q4);
      return r * (c[1] * c[1] * p4 + c[2] * c[2] * q4);
    }
    case 5: {
      // A variance of c[1] * f2 + c[2] * e2 in which c[3] weights the cross term like a
      // correlation: c[3] = 1 gives the perfect square, c[3] = 0 leaves two independent squares.
      const float r = 4.0f * s0 / m2;
      const float fe = f2 * e2;
      set_entry(d, 1, r * (2.0f * c[1] * f2 * f2 + 2.0f * c[2] * c[3] * fe));
      set_entry(d, 2, r * (2.0f * c[1] * c[3] * fe + 2.0f * c[2] * e2 * e2));
      set_entry(d, 3, r * 2.0f * c[1] * c[2] * fe);
      return r * (c[1] * c[1] * f2 * f2 + 2.0f * c[1] * c[2] * c[3] * fe + c[2] * c[2] * e2 * e2);
    }
    case 6: {
      const float r = 4.0f * s0 / m2;
      const float fe = f2 * e2, fg = f2 * g2;
      set_entry(d, 1, r * (2.0f * c[1] * f2 * f2 - 2.0f * c[2] * fe + 2.0f * c[3] * fg));
      set_entry(d, 2, r * (2.0f * c[2] * e2 * e2 - 2.0f * c[1] * fe));
      set_entry(d, 3, r * (2.0f * c[3] * g2 * g2 + 2.0f * c[1] * fg));
      return r * (c[1] * c[1] * f2 * f2 - 2.0f * c[1] * c[2] * fe + 2.0f * c[1] * c[3] * fg + c[2] * c[2] * e2 * e2 +
                  c[3] * c[3] * g2 * g2);
    }
    case 7: {
      const auto& u = job::Microstructure(phase).Strain_Direction;
      const float hvu = metric_product(v, h, k, l, u.V);
      // The ratio is the squared cosine between the reflection and the chosen direction. A
      // direction with zero Q would give 0/0, so the weight is set to 0 then.
      const float denom = m * u.Q;
      return one_coefficient(denom > 0.0f ? hvu * hvu / denom : 0.0f);
    }
    case 8: {
      // The hexagonal counterpart of model 5: q and l2 take the place of f2 and e2, and c[3] again
      // scales the cross term.
      const float q = h * h + h * k + k * k, l2 = l * l;
      const float r = s0 / m2;
      set_entry(d, 1, r * (2.0f * c[1] * q * q + 2.0f * c[2] * c[3] * q * l2));
      set_entry(d, 2, r * (2.0f * c[1] * c[3] * q * l2 + 2.0f * c[2] * l2 * l2));
      set_entry(d, 3, r * 2.0f * c[1] * c[2] * q * l2);
      return r * (c[1] * c[1] * q * q + 2.0f * c[1] * c[2] * c[3] * q * l2 + c[2] * c[2] * l2 * l2);
    }
    case 9: {
      const float h2 = h * h, k2 = k * k, l2 = l * l;
      const float nn = h2 + k2 + l2;
      // nn is zero only when all three indices are zero; the divisor 1 then keeps the ratios
      // finite. This model is linear in its coefficients, so the derivatives are the basis
      // functions themselves.
      const float n2 = nn * nn > 0.0f ? nn * nn : 1.0f;
      const float b2 = l2 * l2 / n2;
      // The third basis function: both mixed products with l and h, normalised.
      const float b3 = (h2 * k2 + k2 * l2) / n2;
      const float b4 = h2 * k2 / n2;
      set_entry(d, 1, 1.0f);
      set_entry(d, 2, b2);
      set_entry(d, 3, b3);
      set_entry(d, 4, b4);
      return c[1] + c[2] * b2 + c[3] * b3 + c[4] * b4;
    }
    case 10: {
      const float h2 = h * h, k2 = k * k, l2 = l * l;
      const float a4 = h2 * h2, b4 = k2 * k2, c4 = l2 * l2, hk = h2 * k2, hl = h2 * l2, kl = k2 * l2;
      // c[1] to c[3] are the amplitudes of h^2, k^2 and l^2, and c[4] to c[6] weight the cross
      // terms hk, hl and kl in that order. The derivative of a weight therefore contains the
      // product of its two amplitudes and is zero as long as one of them is zero.
      const float r = s0 / m2;
      set_entry(d, 1, r * (2.0f * c[1] * a4 + 2.0f * c[2] * c[4] * hk + 2.0f * c[3] * c[5] * hl));
      set_entry(d, 2, r * (2.0f * c[2] * b4 + 2.0f * c[1] * c[4] * hk + 2.0f * c[3] * c[6] * kl));
      set_entry(d, 3, r * (2.0f * c[3] * c4 + 2.0f * c[1] * c[5] * hl + 2.0f * c[2] * c[6] * kl));
      set_entry(d, 4, r * 2.0f * c[1] * c[2] * hk);
      set_entry(d, 5, r * 2.0f * c[1] * c[3] * hl);
      set_entry(d, 6, r * 2.0f * c[2] * c[3] * kl);
      return r * (c[1] * c[1] * a4 + c[2] * c[2] * b4 + c[3] * c[3] * c4 + 2.0f * c[1] * c[2] * c[4] * hk +
                  2.0f * c[1] * c[3] * c[5] * hl + 2.0f * c[2] * c[3] * c[6] * kl);
    }
    case 11: {
      const float h2 = h * h, k2 = k * k, l2 = l * l;
      const float a4 = h2 * h2, b4 = k2 * k2, c4 = l2 * l2, hk = h2 * k2, hl = h2 * l2, kl = k2 * l2;
      // Model 11 extends model 10 by an amplitude c[4] on the product h * k. This moves the cross
      // weights up to c[5] to c[7], and c[8] couples c[3] with c[4]; h * l2 * k is the product of
      // their two index terms and keeps the sign of hk.
      const float hkl = h * k * l2;
      const float r = s0 / m2;
      set_entry(d, 1, r * (2.0f * c[1] * a4 + 2.0f * c[2] * c[5] * hk + 2.0f * c[3] * c[6] * hl));
      set_entry(d, 2, r * (2.0f * c[2] * b4 + 2.0f * c[1] * c[5] * hk + 2.0f * c[3] * c[7] * kl));
      set_entry(d, 3, r * (2.0f * c[3] * c4 + 2.0f * c[1] * c[6] * hl + 2.0f * c[2] * c[7] * kl + 2.0f * c[4] * c[8] * hkl));
      set_entry(d, 4, r * (2.0f * c[4] * hk + 2.0f * c[3] * c[8] * hkl));
      set_entry(d, 5, r * 2.0f * c[1] * c[2] * hk);
      set_entry(d, 6, r * 2.0f * c[1] * c[3] * hl);
      set_entry(d, 7, r * 2.0f * c[2] * c[3] * kl);
      set_entry(d, 8, r * 2.0f * c[3] * c[4] * hkl);
      return r * (c[1] * c[1] * a4 + c[2] * c[2] * b4 + c[3] * c[3] * c4 + c[4] * c[4] * hk +
                  2.0f * c[1] * c[2] * c[5] * hk + 2.0f * c[1] * c[3] * c[6] * hl + 2.0f * c[2] * c[3] * c[7] * kl +
                  2.0f * c[3] * c[4] * c[8] * hkl);
    }
    default:
      return 0.0f;
  }
}

// The cell-variance model: the spread of 1/d^2 from the standard deviations
// of the cell parameters and their correlations (sines of angle coefficients).
float cell_variance_strain(int n, int phase, float h, float k, float l, float m, float s0,
                           Broadening_Derivatives* d) noexcept {
  const auto& cell = job::Microstructure(phase).Phase_Cell_Table[static_cast<std::size_t>(n - 1)];
  const float a = cell[0], b = cell[1], c = cell[2];
  const float r = s0 / (m * m);
  const int laue = job::Phase(phase).Laue;
  // Trigonal and hexagonal classes have two free cell lengths, so two deviations and one
  // correlation are enough. The gradients follow from 1/d^2 = 4(h^2 + hk + k^2)/(3a^2) + l^2/c^2.
  if (laue >= 6 && laue <= 12) {
    const float da = -8.0f * (h * h + h * k + k * k) / (3.0f * a * a * a);
    const float dc = -2.0f * l * l / (c * c * c);
    const float sa = job::Phase_Slot(phase, n, job::phase_slot::kStrain1).Value,
                sc = job::Phase_Slot(phase, n, job::phase_slot::kStrain2).Value,
                ang = job::Phase_Slot(phase, n, job::phase_slot::kStrain3).Value;
    // The correlation is refined as an angle in degrees and used as its sine, so it stays within
    // -1 to 1 whatever value the refinement reaches: 30 gives 0.5, 90 gives full correlation. The
    // derivative for the angle therefore needs cos(ang) and the degree-to-radian factor.
    const float rho = std::sin(ang * kRadPerDeg);
    set_entry(d, 1, 2.0f * r * da * (sa * da + rho * sc * dc));
    set_entry(d, 2, 2.0f * r * dc * (sc * dc + rho * sa * da));
    set_entry(d, 3, 2.0f * r * sa * sc * da * dc * std::cos(ang * kRadPerDeg) * kRadPerDeg);
    return r * (sa * sa * da * da + 2.0f * rho * sa * sc * da * dc + sc * sc * dc * dc);
  }
  // All remaining classes go through the monoclinic metric with four parameters a, b, c and beta.
  // At beta = 90 the cosine terms drop out and dp[0] to dp[2] are the plain orthogonal gradients,
  // such as -2h^2/a^3.
  const float beta = cell[4] * kRadPerDeg;
  const float cb = std::cos(beta), sb = std::sin(beta);
  const float s2 = sb * sb;
  float dp[4];
  dp[0] = (-2.0f * h * h / (a * a * a) + 2.0f * h * l * cb / (a * a * c)) / s2;
  dp[1] = -2.0f * k * k / (b * b * b);
  dp[2] = (-2.0f * l * l / (c * c * c) + 2.0f * h * l * cb / (a * c * c)) / s2;
  // d(1/d^2)/d(beta) per degree of the monoclinic metric (b unique).
  dp[3] = 2.0f * kRadPerDeg * ((k * k / (b * b) - m) / std::tan(beta) + h * l / (a * c * sb));
  float sig[4];
  for (int i = 0; i < 4; ++i) sig[i] = job::Phase_Slot(phase, n, job::phase_slot::kStrain1 + i).Value;
  // Pairs ab, ac, a-beta, bc, b-beta, c-beta: coefficients 5..10.
  constexpr int kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  float rho[4][4] = {};
  float ang[6];
  for (int p = 0; p < 6; ++p) {
    ang[p] = job::Phase_Slot(phase, n, job::phase_slot::kStrain5 + p).Value;
    const float s = std::sin(ang[p] * kRadPerDeg);
    // Stored in both triangles because the derivative loop below sums over every j other than i,
    // while the value loop visits each pair once and doubles it instead.
    rho[kPairs[p][0]][kPairs[p][1]] = rho[kPairs[p][1]][kPairs[p][0]] = s;
  }
  float value = 0.0f;
  for (int i = 0; i < 4; ++i) value += sig[i] * sig[i] * dp[i] * dp[i];
  for (int p = 0; p < 6; ++p) {
    const int i = kPairs[p][0], j = kPairs[p][1];
    value += 2.0f * rho[i][j] * sig[i] * sig[j] * dp[i] * dp[j];
  }
  if (d != nullptr) {
    for (int i = 0; i < 4; ++i) {
      float s = sig[i] * dp[i];
      // For one deviation the variance gives twice its gradient times the correlated sum of all
      // the others plus its own term, which is what s collects.
      for (int j = 0; j < 4; ++j)
        if (j != i) s += rho[i][j] * sig[j] * dp[j];
      set_entry(d, i + 1, 2.0f * r * dp[i] * s);
    }
    for (int p = 0; p < 6; ++p) {
      const int i = kPairs[p][0], j = kPairs[p][1];
      set_entry(d, 5 + p, 2.0f * r * sig[i] * sig[j] * dp[i] * dp[j] * std::cos(ang[p] * kRadPerDeg) * kRadPerDeg);
    }
  }
  return r * value;
}

bool laue_class_model(int model) noexcept { return model == -2 || (model >= 1 && model <= 14); }

// The nearest integers of the indices.
struct Nearest_Indices {
  int h, k, l;
};
Nearest_Indices nearest(float h, float k, float l) noexcept {
  return {tavelox::nint(h), tavelox::nint(k), tavelox::nint(l)};
}

int sign_of(int v) noexcept { return (v > 0) - (v < 0); }
// Comparing with 0 and not with 1 matters for negative indices: in C++ -3 % 2 is -1.
bool odd(int v) noexcept { return v % 2 != 0; }

// S - n5 is a multiple of n4 (with n4 = 0: S equals n5), in 64 bits so that
// no user value can overflow.
bool multiple_of(long long s, long long n4, long long n5) noexcept { return n4 == 0 ? s == n5 : (s - n5) % n4 == 0; }

float size_scale(int n, int iwave) noexcept {
  const auto& pc = job::Pattern(n);
  switch (pc.Uni) {
    case 0:
      return 0.036475625f * (iwave == 2 ? pc.Lambda2 : pc.Lambda1);
    case 1:
      return 0.00063661975f * pc.Dtt1_Eff;
    case 2: return 0.00063661975f * job::Global_Slot(n, job::global_slot::kSyCos).Value;
    default:
      return 0.0f;
  }
}

// The cosine of the angle between the reciprocal vector and a direction.
float direction_cosine(const Metric_Coefficients& v, float h, float k, float l, float m,
                       const job::Phase_Direction& dir) noexcept {
  const float denom = m * dir.Q;
  // A zero denominator gives cosine 0, as if the reflection were perpendicular to the direction:
  // weights built on the cosine vanish, those built on the sine become 1.
  return denom > 0.0f ? metric_product(v, h, k, l, dir.V) / std::sqrt(denom) : 0.0f;
}

// An entry of the per-reflection arrays (MaxREFLX x NPATT), or nothing.
template <class T>
const T* reflection_entry(const job::Dynamic_Array<T>& a, int irefl, int n) noexcept {
  if (!a.allocated() || irefl < 1 || n < 1) return nullptr;
  const auto r = static_cast<std::size_t>(irefl - 1), p = static_cast<std::size_t>(n - 1);
  if (r >= a.extent(0) || p >= a.extent(1)) return nullptr;
  return &a(r, p);
}

}  // namespace

void STRAIN(int n, int irefl, float h, float k, float l, int phase, float& dst2, float m, const Metric_Coefficients& v,
            Broadening_Derivatives* deriv) {
  dst2 = 0.0f;
  const auto& pc = job::Pattern(n);
  float s0 = 0.0f;
  switch (pc.Uni) {
    case 0:
      s0 = 0.00018203743f;
      break;
    case 1:
      s0 = 2.5e-9f * pc.Dtt1_Eff * pc.Dtt1_Eff;
      break;
    case 2:
      s0 = 1e-8f * pc.Dtt1_Eff;
      break;
    default:
      break;
  }
  // Reflections beyond the dimensioned maximum are reported and leave with dst2 = 0.
  if (irefl > job::Job().Sizes.MaxREFLX) {
    job::Stop_Warning_Message("  Too many reflections passed to STRAIN!", 1);
    return;
  }
  if (deriv != nullptr) deriv->fill(0.0f);
  const auto& ms = job::Microstructure(phase);
  const int model = ms.Strain_Model;
  switch (ms.Str) {
    case 0:
      dst2 = special_strain(model, n, phase, h, k, l, m, s0, v, deriv);
      return;
    case 1: {
      // A model number outside the Laue classes does not end the calculation here: it leaves the
      // switch and reaches the cell-variance model at the end, as do the values of Str without a
      // case of their own. Under Str = 4 the same test returns zero strain.
      if (!laue_class_model(model)) break;
      float b[kMaxBasis];
      const int nb = quartic_basis(model, h, k, l, b);
      const float r = s0 / (m * m);
      float sum = 0.0f;
      for (int i = 0; i < nb; ++i) {
        sum += job::Phase_Slot(phase, n, job::phase_slot::kStrain1 + i).Value * b[i];
        set_entry(deriv, i + 1, r * b[i]);
      }
      dst2 = r * sum;
      return;
    }
    case 4: {
      if (!laue_class_model(model)) return;
      const auto u = cartesian_unit(phase, h, k, l, m);
      float b[kMaxBasis];
      const int nb = harmonic_basis(model, u[0], u[1], u[2], b);
      float sum = 0.0f;
      for (int i = 0; i < nb; ++i) sum += job::Phase_Slot(phase, n, job::phase_slot::kStrain1 + i).Value * b[i];
      // The result is quadratic in the coefficients, so each derivative needs the finished sum and
      // cannot be set in the first loop, unlike the linear quartic form above.
      for (int i = 0; i < nb; ++i) set_entry(deriv, i + 1, 2.0f * s0 * sum * b[i]);
      dst2 = s0 * sum * sum;
      return;
    }
    default:
      break;
  }
  dst2 = cell_variance_strain(n, phase, h, k, l, m, s0, deriv);
}

void Size_Broadening_Refl(int n, int irefl, int iwave, float h, float k, float l, int phase, float& hz, float m,
                          const Metric_Coefficients& v, Broadening_Derivatives* deriv) noexcept {
  hz = 0.0f;
  const float r = size_scale(n, iwave);
  // Zero, parity and sign tests need whole numbers, while the indices arrive as floats; the forms
  // that depend on direction use the unrounded values.
  const Nearest_Indices ix = nearest(h, k, l);
  if (deriv != nullptr) deriv->fill(0.0f);
  const auto& ms = job::Microstructure(phase);
  const int model = ms.Size_Model;
  if (ms.Str == 2 || ms.Str == 3 || model == 30) {
    const float rm = r / m;
    // Six tensor components in the order 11, 22, 33, 23, 13, 12. The mixed products are doubled
    // because each component stands for two symmetric elements.
    const float b[6] = {h * h, k * k, l * l, 2.0f * k * l, 2.0f * h * l, 2.0f * h * k};
    float sum = 0.0f;
    for (int i = 0; i < 6; ++i) {
      sum += job::Phase_Slot(phase, n, job::phase_slot::kSize1 + i).Value * b[i];
      set_entry(deriv, i + 1, rm * b[i]);
    }
    hz = rm * sum;
    return;
  }
  if (model == 0 || model < -14 || model > 22) return;
  if (model >= 15) {
    std::array<float, 3> u{};
    if (model == 19 || model == 20) {
      const float rs = 1.0f / std::sqrt(m);
      // These two models build the unit vector from the metric with x along a*, not from the cell
      // record: the second hexagonal axis is 60 degrees away, hence k/2 along x and 0.8660254 * k
      // along y. The azimuthal harmonics depend on this choice, so swapping in cartesian_unit
      // would change what the coefficients mean.
      u = {std::sqrt(v[0][0]) * (h + 0.5f * k) * rs, std::sqrt(v[1][1]) * 0.8660254f * k * rs,
           std::sqrt(v[2][2]) * l * rs};
    } else if (model == 21) {
      const float rs = 1.0f / std::sqrt(m);
      u = {std::sqrt(v[0][0]) * h * rs, std::sqrt(v[1][1]) * k * rs, std::sqrt(v[2][2]) * l * rs};
    } else {
      u = cartesian_unit(phase, h, k, l, m);
    }
    // Indexed by model - 15, so its order must follow the model numbers: model 17, for example,
    // takes element 2, class 13. The range test above limits the index to 0 to 7.
    constexpr int kClassOfModel[8] = {2, 7, 13, 3, 11, 6, 4, 1};  // models 15..22
    float b[kMaxBasis];
    const int nb = harmonic_basis(kClassOfModel[model - 15], u[0], u[1], u[2], b);
    float sum = 0.0f;
    for (int i = 0; i < nb; ++i) {
      sum += job::Phase_Slot(phase, n, job::phase_slot::kSize1 + i).Value * b[i];
      set_entry(deriv, i + 1, r * b[i]);
    }
    hz = r * sum;
    return;
  }
  if (model == 1 || model == -1) {
    const float c = direction_cosine(v, h, k, l, m, ms.Size_Direction);
    // Model 1 weights by the cosine and model -1 by the sine of the angle to the direction, so a
    // cosine of 0.6 gives 0.6 or 0.8. The absolute value under the root absorbs a slightly
    // negative argument when rounding puts c * c above 1.
    const float w = model == 1 ? std::fabs(c) : std::sqrt(std::fabs(1.0f - c * c));
    hz = r * job::Phase_Slot(phase, n, job::phase_slot::kSize1).Value * w;
    set_entry(deriv, 1, r * w);
    return;
  }
  if (model >= -9 && model <= -2) {
    // The model number encodes the number of conditions, less an offset kept with the phase. The
    // count is capped at the list size, and zero or less skips the loop, leaving no broadening.
    int count = -model - ms.Size_Condition_Offset;
    if (count > job::kMaxSizeConditions) count = job::kMaxSizeConditions;
    for (int i = 1; i <= count; ++i) {
      const auto& cond = ms.Size_Condition_List[static_cast<std::size_t>(i - 1)];
      const bool any = cond.Signs[0] == 0 && cond.Signs[1] == 0 && cond.Signs[2] == 0;
      // Signs are coded by position as 1, 2 and 3 times the sign of h, k and l, so {1, -2, 0}
      // accepts only h > 0, k < 0, l = 0. Three zeros accept every reflection.
      const bool signs = cond.Signs[0] == sign_of(ix.h) && cond.Signs[1] == 2 * sign_of(ix.k) &&
                         cond.Signs[2] == 3 * sign_of(ix.l);
      if (!any && !signs) continue;
      const long long s = tavelox::nint(cond.Values[0] * h + cond.Values[1] * k + cond.Values[2] * l);
      const long long n4 = tavelox::nint(cond.Values[3]), n5 = tavelox::nint(cond.Values[4]);
      // The first matching condition wins and uses the coefficient with its own number, so the
      // order of the list decides when conditions overlap.
      if ((n4 == n5 && s == 0) || multiple_of(s, n4, n5)) {
        hz = r * job::Phase_Slot(phase, n, (job::phase_slot::kSize1 - 1) + i).Value;
        set_entry(deriv, i, r);
        return;
      }
    }
    return;
  }
  bool broadened = false;
  // The remaining models share one coefficient and differ only in which reflections it applies to.
  // Models -13 to -10 reach the default branch and broaden every reflection.
  switch (model) {
    case 2: broadened = ix.h == 0 && ix.k == 0 && ix.l != 0; break;
    case 3: broadened = ix.h == 0 && ix.k != 0 && ix.l == 0; break;
    case 4: broadened = ix.h != 0 && ix.k == 0 && ix.l == 0; break;
    case 5: broadened = ix.h != 0 && ix.k != 0 && ix.l == 0; break;
    case 6: broadened = ix.h != 0 && ix.k == 0 && ix.l != 0; break;
    case 7: broadened = ix.h == 0 && ix.k != 0 && ix.l != 0; break;
    case 8: {
      const int* sat = reflection_entry(job::Job().Arrays.IHKL, irefl, n);
      broadened = sat != nullptr && *sat != 0;
      break;
    }
    case 9: broadened = odd(ix.h) && odd(ix.k); break;
    case 10: broadened = !odd(ix.h + ix.l) && ix.k == 0; break;
    case 11: broadened = ix.h != ix.k; break;
    case 12: broadened = odd(ix.h); break;
    case 13: broadened = !odd(ix.h) && odd(ix.k); break;
    case 14: broadened = odd(ix.l) && (odd(ix.h) || odd(ix.k)); break;
    case -14: {
      const bool all_even = !odd(ix.h) && !odd(ix.k) && !odd(ix.l);
      const bool all_odd = odd(ix.h) && odd(ix.k) && odd(ix.l);
      // Selects indices of mixed parity: 211 is broadened, 111 and 200 are not.
      broadened = !all_even && !all_odd;
      break;
    }
    default:
      broadened = model >= -13 && model <= -10;
      break;
  }
  if (broadened) {
    hz = r * job::Phase_Slot(phase, n, job::phase_slot::kSize1).Value;
    set_entry(deriv, 1, r);
  }
}

void Hkl_Shift_Refl(int n, int irefl, int iwave, float h, float k, float l, int phase, float x, float& shift,
                    float m, const Metric_Coefficients& v, Broadening_Derivatives* deriv) noexcept {
  shift = 0.0f;
  if (deriv != nullptr) deriv->fill(0.0f);
  const auto& ms = job::Microstructure(phase);
  const int mods = ms.ModS;
  if (mods == 0) return;
  const auto& pc = job::Pattern(n);
  // a converts a coefficient into a shift for the condition lists and the general form below.
  // Another Uni leaves it at zero, and with it those shifts.
  float a = 0.0f;
  switch (pc.Uni) {
    case 0:
      a = 2.0f * x / m * 0.01f;
      break;
    case 1:
      a = -0.01f * x * pc.Dtt1_Eff / m;
      break;
    case 2: a = 0.5f * job::Global_Slot(n, job::global_slot::kSyCos).Value / x * 0.01f; break;
    default:
      break;
  }
  if (mods == 1 || mods == -1) {
    const float c = std::fabs(direction_cosine(v, h, k, l, m, ms.Shift_Direction));
    const float w = mods == 1 ? c : std::sqrt(std::fabs(1.0f - c * c));
    shift = job::Phase_Slot(phase, n, job::phase_slot::kShift1).Value * w;
    set_entry(deriv, 1, w);
    return;
  }
  if (mods == 2) {
    const float lambda = iwave == 2 ? pc.Lambda2 : pc.Lambda1;
    // t is the squared sine of the Bragg angle, from m = 1/d^2 and the wavelength, so the root of
    // t / (1 - t) is its tangent: t = 0.25 gives 0.577, the tangent of 30 degrees.
    const float t = m * lambda * lambda / 4.0f;
    const float tan_theta = std::sqrt(std::fabs(t / (1.0f - t)));
    const float* cf = reflection_entry(job::Job().Arrays.FHASEN, irefl, n);
    const float c = cf != nullptr ? *cf : 0.0f;
    shift = job::Phase_Slot(phase, n, job::phase_slot::kShift1).Value * tan_theta * c;
    set_entry(deriv, 1, tan_theta * c);
    return;
  }
  if (mods <= -2 && mods >= -10) {
    int count = -mods - ms.Shift_Condition_Offset;
    if (count > job::kMaxShiftConditions) count = job::kMaxShiftConditions;
    for (int i = 1; i <= count; ++i) {
      const auto& cn = ms.Shift_Condition_List[static_cast<std::size_t>(i - 1)].N;
      const long long s = tavelox::nint(static_cast<float>(cn[0]) * h + static_cast<float>(cn[1]) * k +
                                        static_cast<float>(cn[2]) * l);
      bool selected = false;
      // A zero sum settles the reflection at once: it is selected if the last two numbers are
      // equal, otherwise the search ends with no shift and later conditions are not tried.
      if (s == 0) {
        if (cn[3] != cn[4]) return;
        selected = true;
      } else {
        selected = multiple_of(s, cn[3], cn[4]);
      }
      if (selected) {
        shift = a * job::Phase_Slot(phase, n, (job::phase_slot::kShiftModel1 - 1) + i).Value;
        set_entry(deriv, i, a);
        return;
      }
    }
    return;
  }
  // The general form: quadratic terms from item 64, quartic terms from item 70.
  int cls = 0;
  // The class is coded as 100 plus its number, with -102 for the c-unique monoclinic setting;
  // other values leave the shift at zero.
  if (mods == -102) cls = -2;
  else if (mods >= 101 && mods <= 114) cls = mods - 100;
  else return;
  const float h2 = h * h, k2 = k * k, l2 = l * l;
  float q[6];
  int nq = 0;
  switch (cls) {
    case 1: q[0] = h2, q[1] = k2, q[2] = l2, q[3] = k * l, q[4] = h * l, q[5] = h * k, nq = 6; break;
    case 2: q[0] = h2, q[1] = k2, q[2] = l2, q[3] = h * l, nq = 4; break;
    case -2: q[0] = h2, q[1] = k2, q[2] = l2, q[3] = h * k, nq = 4; break;
    case 3: q[0] = h2, q[1] = k2, q[2] = l2, nq = 3; break;
    case 4: case 5: q[0] = h2 + k2, q[1] = l2, nq = 2; break;
    case 13: case 14: q[0] = h2 + k2 + l2, nq = 1; break;  // the one cubic invariant
    default: q[0] = h2 + h * k + k2, q[1] = l2, nq = 2; break;  // trigonal and hexagonal classes
  }
  float r4[kMaxBasis];
  const int n4 = quartic_basis(cls, h, k, l, r4);
  float sum = 0.0f;
  for (int i = 0; i < nq; ++i) {
    sum += job::Phase_Slot(phase, n, job::phase_slot::kShiftModel1 + i).Value * q[i];
    set_entry(deriv, 1 + i, a * q[i]);
  }
  // The quartic terms start at coefficient 7 even when a class has fewer than six quadratic ones.
  // Class 3 uses 1 to 3 and 7 to 12, and derivatives 4 to 6 keep the zero from the initial fill.
  // Class 1 reaches the highest entry, 7 + 14 = 21.
  for (int i = 0; i < n4; ++i) {
    sum += job::Phase_Slot(phase, n, job::phase_slot::kShiftModel7 + i).Value * r4[i];
    set_entry(deriv, 7 + i, a * r4[i]);
  }
  shift = a * sum;
}

}  // namespace refine::profiles
