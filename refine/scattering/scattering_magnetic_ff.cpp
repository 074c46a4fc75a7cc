// Magnetic form factors: the "MPOL" weighted <jl> sum, the radial integrals
// of normalised Slater-type and hydrogen-like densities, the "MULT"
// multipole expansion and the dispatcher of the aspherical models. Work in
// single precision except the normalisations and factorials, formed in
// double (they pass the single range, and 32-bit factorials wrap past 12!),
// and the Slater radial integrals of orders above the library's, formed in
// double from their hypergeometric form.
// Bad hydrogen-like functions go to the front end's stop box.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "refine/job/job_front_end.h"
#include "refine/scattering/scattering_magnetic.h"
#include "scattering/harmonics.h"
#include "scattering/harmonics_radial.h"

namespace refine::scattering {
namespace {

namespace hm = tavelox::harmonics;

constexpr double kFourPi = 12.566370614359172;
constexpr int kMaxRadialN = 40;

std::size_t idx(int one_based) noexcept { return static_cast<std::size_t>(one_based - 1); }

Multipole_Atom_Table_Type& table() noexcept {
  static Multipole_Atom_Table_Type t;
  return t;
}

bool valid_atom(int atom) noexcept { return atom >= 1 && atom <= job::kMaxAtoms; }

// The last model column of a species keyword, 0 for none.
int model_last_column(std::string_view species) noexcept {
  const std::string_view key = species.substr(0, std::min<std::size_t>(4, species.size()));
  if (key == "DIPO") return 25;
  if (key == "QUAD") return 29;
  if (key == "HXAP") return 33;
  if (key == "DISP") return 28;
  if (key == "MULT") return 50;
  return 0;
}

float sbi(int n, int l, double zeta, float k) noexcept {
  return hm::Slater_Bessel_Integral(n, l, static_cast<float>(zeta), k);
}

// Gauss series 2F1(a, b; c; y) for a, c > 0, b >= 0 and 0 <= y <= 1/2:
// positive terms falling at least as 2^-k once k passes a + b.
double gauss_series(double a, double b, double c, double y) noexcept {
  double sum = 1.0, term = 1.0;
  for (int k = 0; k < 400 && term > 1.0e-17 * sum; ++k) {
    term *= (a + k) * (b + k) / ((c + k) * (k + 1)) * y;
    sum += term;
  }
  return sum;
}

// The integral of r^N e^(-a r) j_L(K r) over r from 0 to infinity, a > 0,
// K >= 0, for N <= L + 1 (the orders the Slater-Bessel integral leaves
// out), in double:
//   sqrt(pi)/2 (N+L)!/(2^L Gamma(L+3/2)) K^L a^-(N+L+1) 2F1(al, be; L+3/2; -K^2/a^2)
// with al = (N+L+1)/2, be = al + 1/2. For K^2 <= a^2 the series after
// Pfaff's transformation in x = K^2/(a^2+K^2); above, the two series in 1/z
// (be - al = 1/2, no logarithmic case) each turned the same way, in
// y = a^2/(a^2+K^2). Both arguments stay at or below 1/2.
double slater_bessel_high(int big_n, int l, double a, double k) noexcept {
  if (!(k > 0.0)) return 0.0;
  constexpr double kPi = 3.141592653589793, kSqrtPi = 1.7724538509055160;
  const double al = 0.5 * (big_n + l + 1), be = al + 0.5, ga = l + 1.5;
  const double q = a * a + k * k;
  const double common = std::pow(k, l) * std::pow(q, -al) * Factorial_dp(big_n + l) / std::ldexp(1.0, l);
  const double x = k * k / q;
  if (x <= 0.5) return common * 0.5 * kSqrtPi / std::tgamma(ga) * gauss_series(al, ga - be, ga, x);
  const double y = a * a / q;
  const double first = 0.5 * kPi / (std::tgamma(be) * std::tgamma(ga - al)) * gauss_series(al, ga - be, 0.5, y);
  // 1/Gamma(ga - be) vanishes when ga - be = 0 (N = L + 1).
  const double second = ga - be > 0.0 ? -kPi / (std::tgamma(al) * std::tgamma(ga - be)) * a / std::sqrt(q) *
                                            gauss_series(be, ga - al, 1.5, y)
                                      : 0.0;
  return common * (first + second);
}

// N(l, m) of the orthonormal real harmonics (m > 0: sqrt((2l+1)/(2 pi)
// (l-m)!/(l+m)!), m = 0: sqrt((2l+1)/(4 pi))) and the density factors
// D(l, m, +/-) of the library, read once as the ratio of its two harmonics.
struct Harmonic_Factors {
  std::array<std::array<double, detail::kBatchOrder + 1>, detail::kBatchOrder + 1> n{};
  std::array<std::array<std::array<double, 2>, detail::kBatchOrder + 1>, detail::kBatchOrder + 1> density{};
};
const Harmonic_Factors& harmonic_factors() noexcept {
  static const Harmonic_Factors f = [] {
    Harmonic_Factors h;
    constexpr double kPi = 3.141592653589793;
    for (int l = 0; l <= detail::kBatchOrder; ++l)
      for (int m = 0; m <= l; ++m) {
        const double r = Factorial_dp(l - m) / Factorial_dp(l + m);
        h.n[static_cast<std::size_t>(l)][static_cast<std::size_t>(m)] =
            std::sqrt((2 * l + 1) / ((m == 0 ? 4.0 : 2.0) * kPi) * r);
        for (int p = 0; p < 2; ++p) {
          if (m == 0 && p == 1) continue;
          const int parity = p == 0 ? 1 : -1;
          // A direction where no harmonic up to order 6 vanishes.
          double ratio = 0.0;
          for (const std::array<float, 3> v0 : {std::array<float, 3>{0.31f, 0.52f, 0.79f},
                                                std::array<float, 3>{-0.47f, 0.23f, 0.61f}}) {
            const double y = hm::Real_Spher_Harmonic(l, m, parity, v0);
            if (std::fabs(y) > 1.0e-3) {
              ratio = hm::Density_Spher_Harmonic(l, m, parity, v0) / y;
              break;
            }
          }
          h.density[static_cast<std::size_t>(l)][static_cast<std::size_t>(m)][static_cast<std::size_t>(p)] = ratio;
        }
      }
    return h;
  }();
  return f;
}

}  // namespace

void detail::Real_Harmonics_Batch(int l_max, const std::array<float, 3>& v, Harmonic_Batch& y) noexcept {
  l_max = std::clamp(l_max, 0, kBatchOrder);
  for (auto& row : y) row.fill(0.0);
  const auto& f = harmonic_factors();
  y[0][static_cast<std::size_t>(kBatchOrder)] = f.n[0][0];
  const double r2 = double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2];
  if (!(r2 > 1.0e-5)) return;
  const double r = std::sqrt(r2), x = v[0] / r, yv = v[1] / r, z = v[2] / r;
  // (x + i y)^m = sin^m(theta) e^(i m phi); Q(l, m) = P_lm(z)/sin^m(theta) by
  // the upward recurrence in l (Condon-Shortley phase in Q(m, m)).
  double am = 1.0, bm = 0.0, qmm = 1.0;
  for (int m = 0; m <= l_max; ++m) {
    if (m > 0) {
      const double a = am * x - bm * yv, b = am * yv + bm * x;
      am = a, bm = b;
      qmm *= -(2.0 * m - 1.0);
    }
    double q2 = 0.0, q1 = qmm;
    for (int l = m; l <= l_max; ++l) {
      double q = q1;
      if (l == m + 1) q = z * (2.0 * m + 1.0) * qmm;
      if (l >= m + 2) q = ((2.0 * l - 1.0) * z * q1 - (l + m - 1.0) * q2) / (l - m);
      if (l > m) q2 = q1, q1 = q;
      const double nq = f.n[static_cast<std::size_t>(l)][static_cast<std::size_t>(m)] * (l == m ? qmm : q);
      const auto lu = static_cast<std::size_t>(l);
      y[lu][static_cast<std::size_t>(kBatchOrder + m)] = nq * (m == 0 ? 1.0 : am);
      if (m > 0) y[lu][static_cast<std::size_t>(kBatchOrder - m)] = nq * bm;
    }
  }
}

double detail::Density_Factor(int l, int m, int parity) noexcept {
  if (l < 0 || l > kBatchOrder || m < 0 || m > l) return 0.0;
  return harmonic_factors().density[static_cast<std::size_t>(l)][static_cast<std::size_t>(m)][parity > 0 ? 0 : 1];
}

double Factorial_dp(int n) noexcept {
  if (n < 0) return 0.0;
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

Multipole_Atom_Table_Type& Multipole_Atom_Table() noexcept { return table(); }

void Reset_Magnetic_Form_Factors() noexcept {
  table() = Multipole_Atom_Table_Type{};
  detail::reset_orbital_state();
}
[[maybe_unused]] const bool kRunResetMagneticFormFactors = job::Register_Run_Reset("scattering.magnetic_form_factors", &Reset_Magnetic_Form_Factors);

int Multipole_Atom_Index(int atom) noexcept {
  if (!valid_atom(atom)) return 0;
  const int r = job::Atom(atom).Spc;
  return r >= 1 && r <= kMaxMultipoleAtoms ? r : 0;
}

std::array<int, 6> Multipole_Atom_Integers(int atom) noexcept {
  const int r = Multipole_Atom_Index(atom);
  if (r == 0) return {};
  return job::Job().Phase_Areas.Models.Orbital[idx(r)].Integers;
}

bool Set_Multipole_Axes_From_Angle(int r, float angle, const std::array<float, 3>& axis) noexcept {
  if (r < 1 || r > kMaxMultipoleAtoms) return false;
  Local_Matrix& m = table().Rotation[idx(r)];
  m = Local_Matrix{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  const double len = std::sqrt(double(axis[0]) * axis[0] + double(axis[1]) * axis[1] + double(axis[2]) * axis[2]);
  if (!(len > 1.0e-7)) return true;
  const double n[3] = {axis[0] / len, axis[1] / len, axis[2] / len};
  const double a = angle * 0.017453292519943295, c = std::cos(a), s = std::sin(a);
  // cos a I - sin a [n]x + (1 - cos a) n n^T: its rows are the Cartesian axes
  // turned by a about n, so M u gives local components.
  const double cross[3][3] = {{0, -n[2], n[1]}, {n[2], 0, -n[0]}, {-n[1], n[0], 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
          static_cast<float>((i == j ? c : 0.0) - s * cross[i][j] + (1.0 - c) * n[i] * n[j]);
  return true;
}

bool Set_Multipole_Axes_From_Atoms(int r, int a, int b, const std::array<std::array<float, 3>, 4>& xyz) noexcept {
  if (r < 1 || r > kMaxMultipoleAtoms) return false;
  Local_Matrix& m = table().Rotation[idx(r)];
  m = Local_Matrix{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  if (a < 1 || a > 3 || b < 1 || b > 3 || a == b) return false;
  auto sub = [](const std::array<float, 3>& p, const std::array<float, 3>& q) {
    return std::array<double, 3>{double(p[0]) - q[0], double(p[1]) - q[1], double(p[2]) - q[2]};
  };
  auto cross = [](const std::array<double, 3>& p, const std::array<double, 3>& q) {
    return std::array<double, 3>{p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
  };
  auto unit = [](std::array<double, 3>& p) {
    const double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (!(l >= 1.0e-7)) return false;
    for (double& x : p) x /= l;
    return true;
  };
  auto e = sub(xyz[1], xyz[0]);
  if (!unit(e)) return false;
  auto w = sub(xyz[3], xyz[2]);
  if (!unit(w)) return false;
  auto n = cross(e, w);
  if (!unit(n)) return false;
  const auto ne = cross(n, e);
  const int c = 6 - a - b;
  // The local axes as rows (the transpose of the columns a, b, c), the
  // same orientation as the angle-and-axis construction.
  for (std::size_t j = 0; j < 3; ++j) {
    m[idx(a)][j] = static_cast<float>(e[j]);
    m[idx(b)][j] = static_cast<float>(ne[j]);
    m[idx(c)][j] = static_cast<float>(n[j]);
  }
  return true;
}

void Magnetic_Form_Factor_Jl(int pattern, int entry, int atom, float s2, float& f_re, float& f_im,
                             std::span<float> d_re, std::span<float> d_im) noexcept {
  f_re = 0.0f;
  f_im = 0.0f;
  std::fill(d_re.begin(), d_re.end(), 0.0f);
  std::fill(d_im.begin(), d_im.end(), 0.0f);
  if (pattern < 1 || pattern > job::kMaxPatterns || entry < 1 || entry > job::kMaxSpecies || !valid_atom(atom)) return;
  const auto& rec = job::Species_Table(pattern).Species_Record[idx(entry)];
  const auto& a = job::Atom(atom);
  std::array<float, 4> jl{};
  for (std::size_t l = 0; l < 4; ++l) {
    const float* c = rec.data() + 7 * l;
    const float g = c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) + c[6];
    jl[l] = l == 0 ? g : s2 * g;
  }
  float sum = 0.0f;
  for (std::size_t l = 0; l < 4; ++l) sum += a.P[job::atom_index::kFormFactorFirst + l] * jl[l];
  f_re = kMagneticScatteringFactor * sum;
  for (std::size_t l = 0; l < 4; ++l)
    if (a.N[job::atom_index::kFormFactorFirst + l] != 0 && 18 + l < d_re.size())
      d_re[18 + l] = kMagneticScatteringFactor * jl[l];
}

void Slater_Radial_Integrals(int n, int l_max, float zeta, float k, std::span<float> jl,
                             std::span<float> djl) noexcept {
  std::fill(jl.begin(), jl.end(), 0.0f);
  std::fill(djl.begin(), djl.end(), 0.0f);
  if (n < 0 || n > kMaxRadialN || !(zeta > 0.0f) || l_max < 0) return;
  const double z2 = 2.0 * static_cast<double>(zeta);
  const double norm = std::pow(z2, 2 * n + 3) / Factorial_dp(2 * n + 2);
  // Orders up to 2n + 1 by the library's Slater-Bessel integral; the higher
  // ones, which it does not form, by the hypergeometric form in double.
  for (int i = 0; i <= l_max / 2; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    if (ii >= jl.size() && ii >= djl.size()) break;
    const bool library = i <= n;
    const double j = norm * (library ? sbi(2 * n, 2 * i, z2, k) : slater_bessel_high(2 * n + 2, 2 * i, z2, k));
    const double next = library ? sbi(2 * n + 1, 2 * i, z2, k) : slater_bessel_high(2 * n + 3, 2 * i, z2, k);
    if (ii < jl.size()) jl[ii] = static_cast<float>(j);
    if (ii < djl.size()) djl[ii] = static_cast<float>(j * (2 * n + 3) / zeta - 2.0 * norm * next);
  }
}

void Hydrogen_Radial_Integrals(int n, int l, int l_max, float zeff, float k, std::span<float> jl,
                               std::span<float> djl) noexcept {
  std::fill(jl.begin(), jl.end(), 0.0f);
  std::fill(djl.begin(), djl.end(), 0.0f);
  const double zeta = (2.0 * static_cast<double>(zeff) / (n != 0 ? n : 1)) / kBohrRadius;
  if (n <= l || l < 0 || n > kMaxRadialN) {
    job::Stop_Warning_Message(" Invalid n in hydrogen-like radial function", 1);
    return;
  }
  if (!(zeta > 0.0)) {
    job::Stop_Warning_Message("Zeff smaller or equal zero in hydrogen-like radial function", 1);
    return;
  }
  if (l_max < 0) return;
  const int nu = n - l - 1;
  const int top = l_max / 2;
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(top + 1), std::max(jl.size(), djl.size()));
  // Sums in double, at most 11 orders (l_max <= 20 is all the models need).
  std::array<double, 11> sj{}, sd{};
  // Orders above 2l + 1 would need Slater-Bessel integrals of an order above
  // the power of the k = 0 term, which the library does not form; they stay
  // 0 rather than a sum with missing terms (the models ask for 2l at most).
  const std::size_t used = std::min<std::size_t>({count, sj.size(), static_cast<std::size_t>(l + 1)});
  for (int kk = 0; kk <= 2 * nu; ++kk) {
    double c = 0.0;
    for (int i = std::max(0, kk - nu); i <= std::min(kk, nu); ++i)
      c += 1.0 / (Factorial_dp(kk - i) * Factorial_dp(i) * Factorial_dp(kk - i + 2 * l + 1) *
                  Factorial_dp(i + 2 * l + 1) * Factorial_dp(nu - kk + i) * Factorial_dp(nu - i));
    const double t = (kk % 2 != 0 ? -c : c);
    const int p = kk + 2 * l;
    const double zp = std::pow(zeta, p + 3);
    for (std::size_t i = 0; i < used; ++i) {
      const int order = 2 * static_cast<int>(i);
      const double b0 = sbi(p, order, zeta, k);
      const double b1 = sbi(p + 1, order, zeta, k);
      sj[i] += t * zp * b0;
      sd[i] += t * ((p + 3) * zp / zeta * b0 - zp * b1);
    }
  }
  const double scale = Factorial_dp(n + l) * Factorial_dp(n - l - 1) / (2.0 * n);
  for (std::size_t i = 0; i < used; ++i) {
    if (i < jl.size()) jl[i] = static_cast<float>(sj[i] * scale);
    if (i < djl.size()) djl[i] = static_cast<float>(sd[i] * 2.0 * scale / (n * static_cast<double>(kBohrRadius)));
  }
}

void Slater_Multipole_Form_Factor(int atom, float s2, const std::array<float, 3>& v, float& f_re, float& f_im,
                                  std::span<float> d_re, std::span<float> d_im) noexcept {
  f_re = 0.0f;
  f_im = 0.0f;
  const bool derivs = d_re.size() >= 50 && d_im.size() >= 50;
  if (derivs) {
    std::fill(d_re.begin() + 18, d_re.begin() + 50, 0.0f);
    std::fill(d_im.begin() + 18, d_im.begin() + 50, 0.0f);
  }
  if (!valid_atom(atom)) return;
  const auto& a = job::Atom(atom);
  const auto ints = Multipole_Atom_Integers(atom);
  const float k = static_cast<float>(kFourPi * std::sqrt(static_cast<double>(std::max(s2, 0.0f))));

  // Terms in the order l = 4, 3, 2, 1, second and first spherical: first
  // population column, exponent column, exponent index, order, sign, part.
  struct Term {
    int first, zed, n_index, l, sign;
    bool imag;
  };
  static constexpr std::array<Term, 6> kTerms = {{{41, 50, 5, 4, 1, false},
                                                  {33, 40, 4, 3, -1, true},
                                                  {27, 32, 3, 2, -1, false},
                                                  {23, 26, 2, 1, 1, true},
                                                  {21, 22, 1, 0, 1, false},
                                                  {19, 20, 0, 0, 1, false}}};
  // The radial integrals depend on s2, the exponents and the orders only:
  // kept from the last call (the operators of one reflection reuse them).
  struct Radial_Cache {
    bool valid = false;
    int atom = 0;
    float s2 = 0.0f;
    std::array<float, 6> zed{};
    std::array<int, 6> n{};
    std::array<double, 6> j{}, dj{};
  };
  static Radial_Cache cache;
  std::array<float, 6> zed{};
  for (std::size_t i = 0; i < 6; ++i) zed[i] = a.P[idx(kTerms[i].zed)];
  const std::array<int, 6> order_n = {ints[5], ints[4], ints[3], ints[2], ints[1], ints[0]};
  if (!(cache.valid && cache.atom == atom && cache.s2 == s2 && cache.zed == zed && cache.n == order_n)) {
    cache.valid = true, cache.atom = atom, cache.s2 = s2, cache.zed = zed, cache.n = order_n;
    for (std::size_t i = 0; i < 6; ++i) {
      const Term& t = kTerms[i];
      const double zeta = static_cast<double>(zed[i]) / kBohrRadius;
      const int n = order_n[i];
      cache.j[i] = cache.dj[i] = 0.0;
      // l > n + 1: no Slater-Bessel integral, the term contributes nothing.
      if (!(zeta > 0.0) || n < -1 || n > kMaxRadialN || t.l > n + 1) continue;
      const double norm = std::pow(zeta, n + 3) / Factorial_dp(n + 2);
      cache.j[i] = norm * sbi(n, t.l, zeta, k);
      cache.dj[i] = (n + 3) * cache.j[i] / zeta - norm * sbi(n + 1, t.l, zeta, k);
    }
  }
  detail::Harmonic_Batch ylm;
  detail::Real_Harmonics_Batch(4, v, ylm);
  double re = 0.0, im = 0.0;
  for (std::size_t ti = 0; ti < kTerms.size(); ++ti) {
    const Term& t = kTerms[ti];
    const double zeta = static_cast<double>(zed[ti]) / kBohrRadius;
    const int n = order_n[ti];
    if (!(zeta > 0.0) || n < -1 || n > kMaxRadialN || t.l > n + 1) continue;
    const double j = cache.j[ti];
    double s = 0.0;
    for (int m = -t.l; m <= t.l; ++m) {
      const int col = t.first + m + t.l;
      const double d = t.l == 0 ? 1.0 / kFourPi
                                : detail::Density_Factor(t.l, std::abs(m), m < 0 ? -1 : 1) *
                                      ylm[static_cast<std::size_t>(t.l)][static_cast<std::size_t>(detail::kBatchOrder + m)];
      s += a.P[idx(col)] * d;
      if (derivs) (t.imag ? d_im : d_re)[idx(col)] = static_cast<float>(t.sign * j * d * kFourPi);
    }
    (t.imag ? im : re) += t.sign * j * s;
    if (derivs) (t.imag ? d_im : d_re)[idx(t.zed)] = static_cast<float>(t.sign * s * cache.dj[ti] / kBohrRadius * kFourPi);
  }
  f_re = static_cast<float>(re * kFourPi);
  f_im = static_cast<float>(im * kFourPi);
}

void Multipole_Radial_Integrals(int pattern, int atom, float s2, const std::array<float, 3>& v, float& f_re,
                                float& f_im, std::span<float> d_re, std::span<float> d_im) noexcept {
  // The result is set here, whatever the caller left in it.
  f_re = 0.0f;
  f_im = 0.0f;
  std::fill(d_re.begin(), d_re.end(), 0.0f);
  std::fill(d_im.begin(), d_im.end(), 0.0f);
  if (!valid_atom(atom)) return;
  const auto& a = job::Atom(atom);
  const std::string_view species = a.Species.view();
  const int last = model_last_column(species);
  if (last == 0) return;
  const bool derivs = d_re.size() >= static_cast<std::size_t>(kFormFactorColumns) &&
                      d_im.size() >= static_cast<std::size_t>(kFormFactorColumns);
  const std::span<float> dr = derivs ? d_re : std::span<float>{};
  const std::span<float> di = derivs ? d_im : std::span<float>{};
  float re = 0.0f, im = 0.0f;
  const std::string_view key = species.substr(0, 4);
  if (key == "MULT") {
    Slater_Multipole_Form_Factor(atom, s2, v, re, im, dr, di);
  } else if (key == "DISP") {
    Hybrid_SP_Form_Factor(atom, s2, v, re, im, dr, di);
  } else if (key == "DIPO") {
    P_Orbital_Form_Factor(pattern, atom, s2, v, re, im, dr, di);
  } else if (key == "QUAD") {
    D_Orbital_Form_Factor(pattern, atom, s2, v, re, im, dr, di);
  } else if (key == "HXAP") {
    F_Orbital_Form_Factor(pattern, atom, s2, v, re, im, dr, di);
  }
  f_re = re * kMagneticScatteringFactor;
  f_im = im * kMagneticScatteringFactor;
  if (!derivs) return;
  // Every model column of an unrefined parameter is cleared (up to 50 for "MULT").
  for (int c = 19; c <= last; ++c)
    if (a.N[idx(c)] == 0) d_re[idx(c)] = d_im[idx(c)] = 0.0f;
  for (float& x : d_re) x *= kMagneticScatteringFactor;
  for (float& x : d_im) x *= kMagneticScatteringFactor;
}

}  // namespace refine::scattering
