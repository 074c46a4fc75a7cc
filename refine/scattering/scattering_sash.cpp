// Form factor of an object whose density is expanded in real spherical
// harmonics ("ylmp") or cubic harmonics ("klj") with spherical-Bessel radial
// factors: sqrt(4 pi) N (f + i f'') sum_k i^l c_k y_k(u) j_l(Q R), u the
// direction of the scattering vector in the model's local frame, Q = 4 pi
// sin(theta)/lambda. Odd terms change sign with u, so the form factor at -h'
// is P times the conjugate of the sum (the caller takes it at -h').
#include <algorithm>
#include <cmath>

#include "refine/job/job_data.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_internal.h"
#include "refine/scattering/scattering_objects.h"
#include "scattering/harmonics.h"
#include "scattering/harmonics_radial.h"

namespace refine::scattering {
namespace {
constexpr int kMaxOrder = 40;

bool model_known(const job::Atom_Record& a) noexcept {
  const auto& models = job::Job().Phase_Areas.Models;
  return a.Spc >= 1 && a.Spc <= models.Sash_Count && a.Spc <= job::kMaxModelRecords;
}
}  // namespace

bool Sash_Form_Factor_Ready(int g) noexcept {
  return g < 1 || g > job::kMaxAtoms || model_known(job::Atom(g));
}

template <class T>
void Sash_Form_Factor(int n, int p, int sigma, int g, T s2, const std::array<T, 3>& hp, T& ffr, T& ffi,
                      std::span<T> dffr, std::span<T> dffi) {
  ffr = T(1), ffi = T(0);
  const bool have = dffr.size() >= static_cast<std::size_t>(kObjectItems) &&
                    dffi.size() >= static_cast<std::size_t>(kObjectItems);
  if (dffr.size() >= static_cast<std::size_t>(kObjectItems)) std::fill(dffr.begin(), dffr.begin() + kObjectItems, T(0));
  if (dffi.size() >= static_cast<std::size_t>(kObjectItems)) std::fill(dffi.begin(), dffi.begin() + kObjectItems, T(0));
  if (g < 1 || g > job::kMaxAtoms || n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return;
  const auto& a = job::Atom(g);
  const auto& models = job::Job().Phase_Areas.Models;
  if (!model_known(a)) {
    detail::stop_for_atom(g, "SASH model number ", a.Spc);
    return;
  }
  const auto& model = models.Sash[static_cast<std::size_t>(a.Spc - 1)];
  const int terms = std::clamp(model.H, 0, job::kMaxSashHarmonics);
  // The scattering factor of the species the object is made of.
  const int row = -sigma;
  T f, fpp;
  detail::species_factor<T>(n, p, row, s2, f, fpp);
  const T root4pi = static_cast<T>(3.5449077018110318);
  const T nn = static_cast<T>(a.P[(job::atom_index::kFormFactorFirst + 1)]),
          radius = static_cast<T>(a.P[job::atom_index::kFormFactorFirst]);
  const T p0r = root4pi * f, p0i = root4pi * fpp;  // P / N
  const T pr = p0r * nn, pi = p0i * nn;
  const double s = std::sqrt(static_cast<double>(s2 > T(0) ? s2 : T(0)));
  const double Q = 12.566370614359172 * s;
  const double x = Q * static_cast<double>(radius);
  // Direction of h' in the model's frame.
  const auto& m = job::Job().Cycle.Phase_Recip_Cart_Matrix[static_cast<std::size_t>(p - 1)];
  std::array<double, 3> v{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) v[i] += static_cast<double>(m[i][j]) * static_cast<double>(hp[j]);
  std::array<double, 3> u{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) u[i] += static_cast<double>(model.Matrix[i + 3 * j]) * v[j];
  const double un = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  tavelox::Vec3<float> dir{0.0f, 0.0f, 1.0f};
  if (un > 0.0)
    dir = {static_cast<float>(u[0] / un), static_cast<float>(u[1] / un), static_cast<float>(u[2] / un)};
  int lmax = 0;
  for (int k = 0; k < terms; ++k) lmax = std::max(lmax, model.Indices[static_cast<std::size_t>(k)][0]);
  lmax = std::clamp(lmax, 0, kMaxOrder);
  std::array<double, kMaxOrder + 1> sj{}, dj{};
  int nm = 0;
  tavelox::harmonics::Spher_Bessel_Array(lmax, x, nm, sj, dj);
  const bool ylm = model.Model_Type.view().substr(0, 4) == std::string_view("ylmp");
  // S = sum i^l c_k y_k j_l; dS/dx the same with j_l'.
  double sr = 0.0, si_ = 0.0, dr = 0.0, di = 0.0;
  std::array<double, job::kMaxSashHarmonics> yj{}, yl{};  // y_k j_l and its l (per term)
  for (int k = 0; k < terms; ++k) {
    const auto& ix = model.Indices[static_cast<std::size_t>(k)];
    const int l = std::clamp(ix[0], 0, kMaxOrder);
    const double y = ylm ? static_cast<double>(tavelox::harmonics::Real_Spher_Harmonic(l, ix[1], ix[2], dir))
                         : static_cast<double>(tavelox::harmonics::Cubic_Harmonic(l, ix[1], dir));
    const double c = static_cast<double>(a.P[static_cast<std::size_t>((job::atom_index::kFormFactorFirst + 2) + k)]);
    const double j = l <= nm ? sj[static_cast<std::size_t>(l)] : 0.0;
    const double jd = l <= nm ? dj[static_cast<std::size_t>(l)] : 0.0;
    yj[static_cast<std::size_t>(k)] = y * j;
    yl[static_cast<std::size_t>(k)] = l;
    const double t = c * y * j, td = c * y * jd;
    switch (l % 4) {  // i^l
      case 0: sr += t, dr += td; break;
      case 1: si_ += t, di += td; break;
      case 2: sr -= t, dr -= td; break;
      default: si_ -= t, di -= td; break;
    }
  }
  const T Sr = static_cast<T>(sr), Si = static_cast<T>(si_);
  ffr = pr * Sr - pi * Si;
  ffi = pr * Si + pi * Sr;
  if (!(have && detail::derivatives_wanted(p))) return;
  auto refined = [&](int item) { return a.N[static_cast<std::size_t>(item - 1)] != 0; };
  if (refined(19)) {
    const T qr = static_cast<T>(Q * dr), qi = static_cast<T>(Q * di);
    dffr[18] = pr * qr - pi * qi;
    dffi[18] = pr * qi + pi * qr;
  }
  if (refined(20)) {
    // P0 S: the true partial by N, also where N = 0.
    dffr[19] = p0r * Sr - p0i * Si;
    dffi[19] = p0r * Si + p0i * Sr;
  }
  for (int k = 0; k < terms && 20 + k < kObjectItems; ++k) {
    if (!refined(21 + k)) continue;
    const T t = static_cast<T>(yj[static_cast<std::size_t>(k)]);
    T tr = T(0), ti = T(0);
    switch (static_cast<int>(yl[static_cast<std::size_t>(k)]) % 4) {
      case 0: tr = t; break;
      case 1: ti = t; break;
      case 2: tr = -t; break;
      default: ti = -t; break;
    }
    dffr[static_cast<std::size_t>(20 + k)] = pr * tr - pi * ti;
    dffi[static_cast<std::size_t>(20 + k)] = pr * ti + pi * tr;
  }
}

template void Sash_Form_Factor<float>(int, int, int, int, float, const std::array<float, 3>&, float&, float&,
                                      std::span<float>, std::span<float>);
template void Sash_Form_Factor<double>(int, int, int, int, double, const std::array<double, 3>&, double&, double&,
                                       std::span<double>, std::span<double>);

}  // namespace refine::scattering
