// Form factor of a hybrid sp orbital ("DISP"): the density of
// x p_x + y e^(i phi_y) p_y + z e^(i phi_z) p_z + s e^(i phi_s) s expanded on
// the real harmonics up to L = 2: the p and s densities (L = 0, 2) in the
// real part, the s-p overlap (L = 1) in the imaginary part. Radial functions
// hydrogen-like (third integer >= 0) or normalised Slater r^n exp(-zeta r);
// the overlap norm is the product of the square roots of the s and p norms.
// Phases in degrees, reduced modulo 360 and written back.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "refine/job/job_front_end.h"
#include "refine/scattering/scattering_magnetic.h"
#include "scattering/harmonics.h"
#include "scattering/harmonics_radial.h"

namespace refine::scattering {
namespace {

namespace hm = tavelox::harmonics;

constexpr double kPi = 3.141592653589793;
constexpr double kY00 = 0.28209479177387814;

std::size_t idx(int one_based) noexcept { return static_cast<std::size_t>(one_based - 1); }

// Coefficients of the hydrogen-like R_nl(r) = sum_j a_j r^(j+l) exp(-kappa r/2),
// kappa = 2 Z/(n a0): a_j = N kappa^(j+l) (-1)^j C(n+l, n-l-1-j)/j!, with
// N = sqrt(kappa^3 (n-l-1)!/(2n (n+l)!)); returned without the factor
// kappa^(1.5+j+l) (so that the Z dependence stays explicit).
struct Hydrogen_Poly {
  std::array<double, 16> a{};
  int terms = 0;
};
Hydrogen_Poly hydrogen_poly(int n, int l) noexcept {
  Hydrogen_Poly p;
  const int nu = n - l - 1;
  if (nu < 0 || nu >= static_cast<int>(p.a.size())) return p;
  const double norm = std::sqrt(Factorial_dp(nu) / (2.0 * n * Factorial_dp(n + l)));
  for (int j = 0; j <= nu; ++j) {
    const double binom = Factorial_dp(n + l) / (Factorial_dp(nu - j) * Factorial_dp(2 * l + 1 + j));
    p.a[static_cast<std::size_t>(j)] = norm * ((j % 2) != 0 ? -binom : binom) / Factorial_dp(j);
  }
  p.terms = nu + 1;
  return p;
}

// <j1> of the s-p overlap density R_s R_p of hydrogen-like functions (both
// of principal number n) and its derivatives by Zeff(s), Zeff(p).
void hydrogen_overlap(int n, double zs, double zp, float k, double& j1, double& dj_s, double& dj_p) noexcept {
  j1 = dj_s = dj_p = 0.0;
  const double ks = 2.0 * zs / (n * static_cast<double>(kBohrRadius));
  const double kp = 2.0 * zp / (n * static_cast<double>(kBohrRadius));
  const auto s = hydrogen_poly(n, 0), p = hydrogen_poly(n, 1);
  const double zeta = 0.5 * (ks + kp);
  for (int i = 0; i < s.terms; ++i) {
    for (int j = 0; j < p.terms; ++j) {
      // r^i * r^(j+1) * r^2 exp(-zeta r) j1(K r): power i + j + 1 beyond r^2.
      const int power = i + j + 1;
      const double c = s.a[static_cast<std::size_t>(i)] * p.a[static_cast<std::size_t>(j)] *
                       std::pow(ks, 1.5 + i) * std::pow(kp, 2.5 + j);
      const double b0 = hm::Slater_Bessel_Integral(power, 1, static_cast<float>(zeta), k);
      const double b1 = hm::Slater_Bessel_Integral(power + 1, 1, static_cast<float>(zeta), k);
      j1 += c * b0;
      dj_s += c * ((1.5 + i) / ks * b0 - 0.5 * b1);
      dj_p += c * ((2.5 + j) / kp * b0 - 0.5 * b1);
    }
  }
  const double dk = 2.0 / (n * static_cast<double>(kBohrRadius));
  dj_s *= dk;
  dj_p *= dk;
}

}  // namespace

void Hybrid_SP_Form_Factor(int atom, float s2, const std::array<float, 3>& v, float& f_re, float& f_im,
                           std::span<float> d_re, std::span<float> d_im) noexcept {
  f_re = 0.0f;
  f_im = 0.0f;
  if (atom < 1 || atom > job::kMaxAtoms) return;
  auto& a = job::Atom(atom);
  const bool derivs = d_re.size() >= 28 && d_im.size() >= 28;
  const float k = static_cast<float>(4.0 * kPi * static_cast<double>(std::sqrt(std::max(s2, 0.0f))));

  // x, y, z, s with their phases (x is the reference).
  const std::array<float, 4> coef = {
      a.P[idx(job::atom_slot::kFormFactorFirst + 1)], a.P[idx(job::atom_slot::kFormFactorFirst + 2)],
      a.P[idx(job::atom_slot::kFormFactorFirst + 4)], a.P[idx(job::atom_slot::kFormFactorFirst + 6)]};
  std::array<double, 4> phase{};
  phase[1] = detail::reduce_phase(a.P[idx(job::atom_slot::kFormFactorFirst + 3)]);
  phase[2] = detail::reduce_phase(a.P[idx(job::atom_slot::kFormFactorFirst + 5)]);
  phase[3] = detail::reduce_phase(a.P[idx(job::atom_slot::kFormFactorFirst + 7)]);
  double norm2 = 0.0;
  for (float c : coef) norm2 += double(c) * c;
  const double norm = std::sqrt(norm2);
  if (norm <= 1.0e-5) {
    detail::report_zero_norm(atom);
    std::fill(d_re.begin(), d_re.end(), 0.0f);
    std::fill(d_im.begin(), d_im.end(), 0.0f);
    return;
  }
  std::array<double, 4> c{};
  for (std::size_t i = 0; i < 4; ++i) c[i] = coef[i] / norm;

  // Radial integrals: <j0>_p, <j2>_p, <j0>_s, <j1>_sp and their parameter derivatives.
  const auto ints = Multipole_Atom_Integers(atom);
  const int np = std::abs(ints[0]), ns = std::abs(ints[1]);
  const float zp = a.P[idx(job::atom_slot::kFormFactorFirst + 8)], zs = a.P[idx(job::atom_slot::kFormFactorFirst + 9)];
  // The radial integrals depend on s2 and the radial parameters only: kept
  // from the last call for the same atom (the operators of one reflection).
  struct Radial_Cache {
    int generation = -1, atom = 0;
    std::array<int, 3> ints{};
    float s2 = 0.0f, zp = 0.0f, zs = 0.0f;
    std::array<float, 2> jp{}, djp{};
    std::array<float, 1> js{}, djs{};
    double j1 = 0.0, dj1_p = 0.0, dj1_s = 0.0;
  };
  static Radial_Cache cache;
  const std::array<int, 3> key = {ints[0], ints[1], ints[2]};
  const bool reuse = cache.generation == detail::radial_generation() && cache.atom == atom && cache.ints == key &&
                     cache.s2 == s2 && cache.zp == zp && cache.zs == zs;
  std::array<float, 2>& jp = cache.jp;
  std::array<float, 2>& djp = cache.djp;
  std::array<float, 1>& js = cache.js;
  std::array<float, 1>& djs = cache.djs;
  double& j1 = cache.j1;
  double& dj1_p = cache.dj1_p;
  double& dj1_s = cache.dj1_s;
  if (reuse) {
    // jp, js and the overlap hold the integrals of this s2 and these parameters.
  } else if (ints[2] >= 0) {
    j1 = dj1_p = dj1_s = 0.0;
    Hydrogen_Radial_Integrals(np, 1, 2, zp, k, jp, djp);
    Hydrogen_Radial_Integrals(ns, 0, 0, zs, k, js, djs);
    if (ns < 2) {
      job::Stop_Warning_Message(" Invalid n in hydrogen-like radial function ", 1);
    } else if (!(zs > 0.0f) || !(zp > 0.0f)) {
      job::Stop_Warning_Message("Zeff smaller or equal zero in hydrogen-like radial function", 1);
    } else {
      hydrogen_overlap(ns, zs, zp, k, j1, dj1_s, dj1_p);
    }
  } else {
    j1 = dj1_p = dj1_s = 0.0;
    Slater_Radial_Integrals(np, 2, zp, k, jp, djp);
    Slater_Radial_Integrals(ns, 0, zs, k, js, djs);
    if (zs > 0.0f && zp > 0.0f && np <= 40 && ns <= 40) {
      // The product of the square roots of the s and p normalisations.
      const double nsp = std::pow(2.0 * zs, ns + 1.5) * std::pow(2.0 * zp, np + 1.5) /
                         std::sqrt(Factorial_dp(2 * ns + 2) * Factorial_dp(2 * np + 2));
      const auto zeta = static_cast<float>(double(zs) + zp);
      j1 = nsp * hm::Slater_Bessel_Integral(np + ns, 1, zeta, k);
      const double b1 = nsp * hm::Slater_Bessel_Integral(np + ns + 1, 1, zeta, k);
      dj1_p = zp > 1.0e-4f ? (np + 1.5) * j1 / zp - b1 : 0.0;
      dj1_s = zs > 1.0e-4f ? (ns + 1.5) * j1 / zs - b1 : 0.0;
    }
  }
  cache.generation = detail::radial_generation(), cache.atom = atom, cache.ints = key;
  cache.s2 = s2, cache.zp = zp, cache.zs = zs;

  // Harmonics of v: y(2, m) in the order of the l = 1 Gaunt table's M, y(1, m).
  detail::Harmonic_Batch batch;
  detail::Real_Harmonics_Batch(2, v, batch);
  std::array<double, 5> y2{};
  for (int M = -2; M <= 2; ++M)
    y2[static_cast<std::size_t>(M + 2)] = batch[2][static_cast<std::size_t>(detail::kBatchOrder + M)];
  // The p functions x, y, z are y(1,1,+), y(1,1,-), y(1,0,+).
  const std::array<double, 3> y1 = {batch[1][detail::kBatchOrder + 1], batch[1][detail::kBatchOrder - 1],
                                    batch[1][detail::kBatchOrder]};

  // Real part: p density (L = 0 and the L = 2 populations of the p orbital)
  // and s density; derivatives by the normalised coefficients, the phases
  // (radians) and the two radial parameters.
  double re = 0.0, im = 0.0;
  std::array<double, 4> g_re{}, g_im{}, gp_re{}, gp_im{};
  double dre_zp = 0.0, dre_zs = 0.0, dim_zp = 0.0, dim_zs = 0.0;
  for (const auto& e : Orbital_Gaunt_Table()) {
    if (e.l != 1) continue;
    const bool quad = e.L == 2;
    const double y = quad ? y2[static_cast<std::size_t>(e.M + 2)] : kY00;
    const double w = (quad ? -double(jp[1]) : double(jp[0])) * y;
    const double wz = (quad ? -double(djp[1]) : double(djp[0])) * y;
    const auto i = static_cast<std::size_t>(e.k), j = static_cast<std::size_t>(e.kp);
    if (i == j) {
      const double t = e.c * c[i] * c[i];
      re += w * t;
      dre_zp += wz * t;
      g_re[i] += w * 2.0 * e.c * c[i];
    } else {
      const double d = phase[i] - phase[j], cs = std::cos(d), sn = std::sin(d);
      const double t = e.c * c[i] * c[j];
      re += w * t * cs;
      dre_zp += wz * t * cs;
      g_re[i] += w * e.c * c[j] * cs;
      g_re[j] += w * e.c * c[i] * cs;
      gp_re[i] -= w * t * sn;
      gp_re[j] += w * t * sn;
    }
  }
  {
    const double w = double(js[0]) * kY00 * kY00;
    re += w * c[3] * c[3];
    dre_zs += double(djs[0]) * kY00 * kY00 * c[3] * c[3];
    g_re[3] += w * 2.0 * c[3];
  }
  // Imaginary part: 2 y00 c_p c_s cos(phi_p - phi_s) <j1> y1(p).
  for (std::size_t p = 0; p < 3; ++p) {
    const double d = phase[p] - phase[3], cs = std::cos(d), sn = std::sin(d);
    const double w = 2.0 * kY00 * y1[p];
    const double t = w * c[p] * c[3];
    im += j1 * t * cs;
    dim_zp += dj1_p * t * cs;
    dim_zs += dj1_s * t * cs;
    g_im[p] += j1 * w * c[3] * cs;
    g_im[3] += j1 * w * c[p] * cs;
    gp_im[p] -= j1 * t * sn;
    gp_im[3] += j1 * t * sn;
  }
  const float occ = a.P[idx(job::atom_slot::kFormFactorFirst)];
  f_re = static_cast<float>((4.0 * re) * (kPi * occ));
  f_im = static_cast<float>((4.0 * im) * (kPi * occ));
  if (!derivs) return;
  const double scale = 4.0 * kPi * occ;
  d_re[idx(19)] = static_cast<float>(4.0 * kPi * re);
  d_im[idx(19)] = static_cast<float>(4.0 * kPi * im);
  constexpr std::array<int, 4> kCoefColumn = {20, 21, 23, 25};
  constexpr std::array<int, 4> kPhaseColumn = {0, 22, 24, 26};
  double gc_re = 0.0, gc_im = 0.0;
  for (std::size_t i = 0; i < 4; ++i) gc_re += g_re[i] * c[i], gc_im += g_im[i] * c[i];
  for (std::size_t i = 0; i < 4; ++i) {
    d_re[idx(kCoefColumn[i])] += static_cast<float>(scale * (g_re[i] - gc_re * c[i]) / norm);
    d_im[idx(kCoefColumn[i])] += static_cast<float>(scale * (g_im[i] - gc_im * c[i]) / norm);
    if (i == 0) continue;
    d_re[idx(kPhaseColumn[i])] += static_cast<float>(scale * gp_re[i] * (kPi / 180.0));
    d_im[idx(kPhaseColumn[i])] += static_cast<float>(scale * gp_im[i] * (kPi / 180.0));
  }
  d_re[idx(27)] += static_cast<float>(scale * dre_zp);
  d_re[idx(28)] += static_cast<float>(scale * dre_zs);
  d_im[idx(27)] += static_cast<float>(scale * dim_zp);
  d_im[idx(28)] += static_cast<float>(scale * dim_zs);
}

}  // namespace refine::scattering
