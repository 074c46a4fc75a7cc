// Internals of the cell module: sines and cosines of angles in degrees that
// equal maths::Sin_Deg_sp and Cos_Deg_sp bit for bit at a fraction of their
// cost (the record's constructor needs nine of them per cell), and the
// metric part of the constructor. The trigonometry touches no error state.
// Reduction by pi/2 in three parts and the kernels' polynomials as in fdlibm
// (Sun Microsystems, 1993: e_rem_pio2.c, k_sin.c, k_cos.c).
#ifndef TAVELOX_CRYSTAL_CELL_INTERNAL_H
#define TAVELOX_CRYSTAL_CELL_INTERNAL_H

#include <cmath>

#include "foundations/core_matrix.h"
#include "foundations/maths_state.h"

namespace tavelox::cell::detail {

// True when every double within err of p rounds to the same float as p:
// rounding is monotonic, so the two ends of the interval (computed to within
// a unit of the last place of a double, far inside the margin that err
// holds) must round alike. With err above zero an interval around zero has
// ends of either sign, so zero is never certified (the polynomials give +0
// for the sine of -0); nor is NaN, which equals nothing.
inline bool rounds_like(double p, double err) noexcept {
  return static_cast<float>(p - err) == static_cast<float>(p + err);
}

struct Sin_Cos {
  float s;
  float c;
};

// sin and cos of r in double by reduction to |t| <= pi/4 and polynomials,
// with a bound on the distance of each
// from the exact value that is far above the reduction's and the
// polynomials' rounding (a few units of 1e-16) and the library's own error
// (below one unit in the last place). False where the reduction is not
// accurate (|r| >= 1e5, NaN, infinities).
// r = k pi/2 + t, |t| <= pi/4, for |r| < 1e5. pi/2 = kP1 + kP2 + kP3 +
// 8.5e-32; each part has 33 significant bits, so its product with |k| < 2^17
// is exact, and for small t the subtractions are exact as well.
struct Quarter_Turns {
  double k;
  double t;
};

inline Quarter_Turns quarter_turns(double r) noexcept {
  constexpr double kTwoOverPi = 6.36619772367581382433e-01;
  constexpr double kP1 = 1.57079632673412561417e+00;
  constexpr double kP2 = 6.07710050630396597660e-11;
  constexpr double kP3 = 2.02226624871116645580e-21;
  // Adding and removing 1.5 * 2^52 rounds to the nearest integer.
  constexpr double kRound = 6755399441055744.0;
  const double k = (r * kTwoOverPi + kRound) - kRound;
  return {k, ((r - k * kP1) - k * kP2) - k * kP3};
}

// The minimax polynomials of fdlibm's kernels (relative error below 2^-58 on
// |t| <= pi/4), in pairs so that the chain of products is short.
inline double sin_kernel(double t) noexcept {
  constexpr double kS1 = -1.66666666666666324348e-01, kS2 = 8.33333333332248946124e-03,
                   kS3 = -1.98412698298579493134e-04, kS4 = 2.75573137070700676789e-06,
                   kS5 = -2.50507602534068634195e-08, kS6 = 1.58969099521155010221e-10;
  const double z = t * t;
  const double z2 = z * z;
  const double z4 = z2 * z2;
  const double sp = (kS1 + z * kS2) + z2 * (kS3 + z * kS4) + z4 * (kS5 + z * kS6);
  return t + (t * z) * sp;
}

inline double cos_kernel(double t) noexcept {
  constexpr double kC1 = 4.16666666666666019037e-02, kC2 = -1.38888888888741095749e-03,
                   kC3 = 2.48015872894767294178e-05, kC4 = -2.75573143513906633035e-07,
                   kC5 = 2.08757232129817482790e-09, kC6 = -1.13596475577881948265e-11;
  const double z = t * t;
  const double z2 = z * z;
  const double z4 = z2 * z2;
  const double cp = (kC1 + z * kC2) + z2 * (kC3 + z * kC4) + z4 * (kC5 + z * kC6);
  return (1.0 - 0.5 * z) + z2 * cp;
}

// The bound of either value v after k quarter turns: k = 0 leaves r as it
// is; the bound stays above zero (see rounds_like).
inline double kernel_bound(double v, double k) noexcept { return 1.0e-13 * std::fabs(v) + 1.0e-30 * (std::fabs(k) + 1.0); }

// sin and cos of r in double by reduction to |t| <= pi/4 and polynomials,
// with a bound on the distance of each from the exact value that is far
// above the reduction's and the polynomials' rounding (a few units of
// 1e-16) and the library's own error (below one unit in the last place).
// False where the reduction is not accurate (|r| >= 1e5, NaN, infinities).
inline bool sin_cos_bounded(double r, double& s, double& c, double& err_s, double& err_c) noexcept {
  if (!(std::fabs(r) < 1.0e5)) return false;
  const Quarter_Turns q4 = quarter_turns(r);
  const double st = sin_kernel(q4.t), ct = cos_kernel(q4.t);
  const auto q = static_cast<unsigned>(static_cast<long long>(q4.k)) & 3u;
  switch (q) {
    case 0u: s = st; c = ct; break;
    case 1u: s = ct; c = -st; break;
    case 2u: s = -st; c = -ct; break;
    default: s = -ct; c = st; break;
  }
  err_s = kernel_bound(s, q4.k);
  err_c = kernel_bound(c, q4.k);
  return true;
}

// maths::Sin_Deg_sp(angle) and maths::Cos_Deg_sp(angle): the value of the
// polynomials where its rounding to float is certain, else the library's.
inline Sin_Cos sin_cos_deg(float angle) noexcept {
  const double r = static_cast<double>(angle) * maths::kRadPerDeg;
  double s = 0.0, c = 0.0, es = 0.0, ec = 0.0;
  if (sin_cos_bounded(r, s, c, es, ec)) {
    const bool s_ok = rounds_like(s, es), c_ok = rounds_like(c, ec);
    return {s_ok ? static_cast<float>(s) : maths::Sin_Deg_sp(angle),
            c_ok ? static_cast<float>(c) : maths::Cos_Deg_sp(angle)};
  }
  return {maths::Sin_Deg_sp(angle), maths::Cos_Deg_sp(angle)};
}

// The cosine alone: only the kernel its quarter needs.
inline float cos_deg(float angle) noexcept {
  const double r = static_cast<double>(angle) * maths::kRadPerDeg;
  if (!(std::fabs(r) < 1.0e5)) return maths::Cos_Deg_sp(angle);
  const Quarter_Turns q4 = quarter_turns(r);
  const auto q = static_cast<unsigned>(static_cast<long long>(q4.k)) & 3u;
  double c = 0.0;
  if ((q & 1u) != 0u) {
    const double st = sin_kernel(q4.t);
    c = q == 1u ? -st : st;
  } else {
    const double ct = cos_kernel(q4.t);
    c = q == 0u ? ct : -ct;
  }
  if (rounds_like(c, kernel_bound(c, q4.k))) return static_cast<float>(c);
  return maths::Cos_Deg_sp(angle);
}

inline float sin_deg(float angle) noexcept {
  const double r = static_cast<double>(angle) * maths::kRadPerDeg;
  double s = 0.0, c = 0.0, es = 0.0, ec = 0.0;
  if (sin_cos_bounded(r, s, c, es, ec) && rounds_like(s, es)) return static_cast<float>(s);
  return maths::Sin_Deg_sp(angle);
}

// What Set_Unit_Cell(lengths, angles, cell) with the default frame leaves in
// the cell's and the small-geometry error states, and the metric GD it
// stores, without building the rest of the record (for the reductions, which
// read only the metric of their input). False when the error is set; gd is
// then unspecified.
bool unit_cell_metric(const Vec3<float>& lengths, const Vec3<float>& angles, Mat3<float>& gd) noexcept;

// True when the cell with these lengths and the angles ArcCos_Deg_sp gives
// for these cosines is surely one that Set_Unit_Cell builds without an error
// (it then clears the cell's and the small-geometry error states). The
// cosines the constructor recomputes from those angles lie within 5e-7 of
// the given ones (one unit in the last place of the arc cosine, the rounding
// to degrees and of the cosine), which moves the volume radicand by less
// than 1e-5: a radicand above 0.01 here is above the 1e-3 beyond which the
// constructor's matrix is regular for lengths in 1e-3..1e10.
inline bool surely_regular_cell(const Vec3<float>& lengths, const Vec3<float>& cosines) noexcept {
  for (int i = 0; i < 3; ++i) {
    if (!(lengths[i] >= 1.0e-3f && lengths[i] <= 1.0e10f)) return false;
    if (!(std::fabs(cosines[i]) <= 0.999f)) return false;
  }
  const double c1 = cosines[0], c2 = cosines[1], c3 = cosines[2];
  return 1.0 - c1 * c1 - c2 * c2 - c3 * c3 + 2.0 * c1 * c2 * c3 > 0.01;
}

}  // namespace tavelox::cell::detail

#endif
