// The map of a job: Fourier coefficients by map type, expanded over every
// operator into a half-space of a complex power-of-two grid, one inverse FFT,
// then F000; or a maximum-entropy density read from a text file and spread
// over the cell by symmetry. rho(x) = Scale (F000 + sum F(h) exp(-2 pi i h.x)) / V.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <new>
#include <string>
#include <vector>

#include "densmap/densmap.h"
#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "patterns/maps/maps.h"
#include "scattering/fft.h"

namespace densmap {

namespace {

bool grid_is_usable(const Vec3<int>& g) {
  std::int64_t points = 1;
  for (int i = 0; i < 3; ++i) {
    if (g[i] < 1 || g[i] > kMaxGridAxis) return false;
    points *= g[i];
  }
  return points <= kMaxGridPoints;
}

std::size_t grid_points(const Vec3<int>& g) {
  return static_cast<std::size_t>(g[0]) * static_cast<std::size_t>(g[1]) * static_cast<std::size_t>(g[2]);
}

void map_statistics(Density_Map_Job_Type& job) {
  const tavelox::maps::Map_View view{job.Density, job.Map_Grid[0], job.Map_Grid[1], job.Map_Grid[2]};
  tavelox::maps::Calc_Rho_Statistics(view, job.Map_Max, job.Map_Min, job.Map_Mean, job.Map_Sigma);
}


// How the operators are expanded: translations in 24ths where they are
// exact (their phases come from a table), and whether the list is a block
// of operators followed by its copies under each centring translation.
struct Expansion_Plan {
  std::vector<Vec3<int>> t24;
  std::vector<char> rational;
  std::vector<Vec3<int>> centring24;
  std::size_t block = 0;
  bool blocked = false;
};

bool to_24ths(const Vec3<float>& t, Vec3<int>& out) {
  for (int i = 0; i < 3; ++i) {
    const double v = static_cast<double>(t[i]) * 24.0;
    out[i] = static_cast<int>(std::lround(v));
    if (std::fabs(v - out[i]) > 1e-3) return false;
  }
  return true;
}

Expansion_Plan plan_expansion(const tavelox::symmetry::SpaceGroup_Type& spg, std::size_t n_ops) {
  Expansion_Plan plan;
  plan.t24.resize(n_ops);
  plan.rational.resize(n_ops);
  for (std::size_t o = 0; o < n_ops; ++o) plan.rational[o] = to_24ths(spg.Ops[o].Trans, plan.t24[o]) ? 1 : 0;
  const int nc = spg.Num_Centring;
  if (nc <= 1 || static_cast<std::size_t>(nc) > spg.Centring_Vectors.size() || n_ops % static_cast<std::size_t>(nc) != 0)
    return plan;
  plan.block = n_ops / static_cast<std::size_t>(nc);
  for (int k = 0; k < nc; ++k) {
    Vec3<int> c{};
    if (!to_24ths(spg.Centring_Vectors[static_cast<std::size_t>(k)], c)) return plan;
    plan.centring24.push_back(c);
  }
  for (std::size_t b = 1; b < static_cast<std::size_t>(nc); ++b)
    for (std::size_t i = 0; i < plan.block; ++i) {
      const std::size_t o = b * plan.block + i;
      if (!plan.rational[o] || !plan.rational[i] || spg.Ops[o].Rot != spg.Ops[i].Rot) return plan;
      for (int a = 0; a < 3; ++a)
        if (((plan.t24[o][a] - plan.t24[i][a] - plan.centring24[b][a]) % 24) != 0) return plan;
    }
  plan.blocked = true;
  return plan;
}

bool obeys_centring(const Vec3<int>& h, const Expansion_Plan& plan) {
  for (const auto& c : plan.centring24)
    if ((h[0] * c[0] + h[1] * c[1] + h[2] * c[2]) % 24 != 0) return false;
  return true;
}

// exp(-2 pi i h.t): from a table of the 24 exact values for a translation in
// 24ths, otherwise as the product of the single-precision dot with -2 pi.
tavelox::fft::Complex translation_phase(const Vec3<int>& h, const Vec3<float>& t, const Vec3<int>& t24, char rational) {
  static const std::array<tavelox::fft::Complex, 24> kTable = [] {
    std::array<tavelox::fft::Complex, 24> table{};
    for (int m = 0; m < 24; ++m) {
      const double theta = -6.283185307179586 * m / 24.0;
      table[static_cast<std::size_t>(m)] = {static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta))};
    }
    return table;
  }();
  if (rational) {
    const long long m = static_cast<long long>(h[0]) * t24[0] + static_cast<long long>(h[1]) * t24[1] +
                        static_cast<long long>(h[2]) * t24[2];
    return kTable[static_cast<std::size_t>(((m % 24) + 24) % 24)];
  }
  const float dot = t[0] * static_cast<float>(h[0]) + t[1] * static_cast<float>(h[1]) + t[2] * static_cast<float>(h[2]);
  const auto theta = static_cast<float>(-6.283185307179586 * static_cast<double>(dot));
  return {std::cos(theta), std::sin(theta)};
}

}  // namespace

int Wrap_Index(int i, int n) noexcept {
  if (n <= 0) return 0;
  const int r = i % n;
  return r < 0 ? r + n : r;
}

std::string Fourier_Type_Name(int type) {
  static constexpr const char* kNames[7] = {"Fourier Fo     ", "Fourier Fc     ", "Differ. (Fo-Fc)", "Patterson (Fo) ",
                                            "Patterson (Fc) ", "Fourier (A,B)  ", "Fourier (A,B)  "};
  return type >= 1 && type <= 7 ? std::string(kNames[type - 1]) : std::string(15, ' ');
}

void Calc_Fourier_Coefficients() {
  Density_Map_Job_Type& job = Density_Map_Job();
  for (auto& r : job.Refl) {
    const float c = tavelox::maths::Cos_Deg_sp(r.Phase);
    const float s = tavelox::maths::Sin_Deg_sp(r.Phase);
    switch (job.Fourier_Type) {
      case 1: r.Coef_Re = r.W * r.Fo * c, r.Coef_Im = r.W * r.Fo * s; break;
      case 2: r.Coef_Re = r.W * r.Fc * c, r.Coef_Im = r.W * r.Fc * s; break;
      case 3: r.Coef_Re = (r.Fo - r.Fc) * c, r.Coef_Im = (r.Fo - r.Fc) * s; break;
      case 4: r.Coef_Re = r.Fo * r.Fo, r.Coef_Im = 0.0f; break;
      case 5: r.Coef_Re = r.Fc * r.Fc, r.Coef_Im = 0.0f; break;
      case 6:
      case 7: r.Coef_Re = r.A, r.Coef_Im = r.B; break;
      default: break;
    }
  }
}

void Calc_Fourier_Map() {
  Density_Map_Job_Type& job = Density_Map_Job();
  job.Job_Error = false;
  job.Map_Done = false;
  job.Refl_Used = 0;
  job.Coef_Stored = 0;
  const Vec3<int> g = job.Map_Grid;
  if (!grid_is_usable(g)) {
    return detail::job_error("Grid dimensions out of range: " + std::to_string(g[0]) + " x " + std::to_string(g[1]) +
                             " x " + std::to_string(g[2]));
  }
  job.Map_Limits = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
  job.Map_Steps = {1.0f / static_cast<float>(g[0]), 1.0f / static_cast<float>(g[1]), 1.0f / static_cast<float>(g[2])};
  Calc_Fourier_Coefficients();
  const std::size_t n_points = grid_points(g);
  job.Density.clear();
  std::vector<tavelox::fft::Complex> work;
  try {
    job.Density.assign(n_points, 0.0f);
  } catch (const std::bad_alloc&) {
    return detail::job_error("Allocating memory for RHO array");
  }
  try {
    work.assign(n_points, tavelox::fft::Complex{});
  } catch (const std::bad_alloc&) {
    job.Density.clear();
    return detail::job_error("Allocating memory for Re[RHO]");
  }
  const float volume = job.Cell.Cell_Volume;
  // A Patterson map has the Laue symmetry of the group without its
  // translations: |F(hR)|^2 = |F(h)|^2, so no translation phase enters.
  const bool patterson = job.Fourier_Type == 4 || job.Fourier_Type == 5;
  const auto& ops = job.Space_Group.Ops;
  const std::size_t n_ops = std::min(ops.size(), static_cast<std::size_t>(std::max(0, job.Space_Group.Multiplicity)));
  const Expansion_Plan plan = plan_expansion(job.Space_Group, n_ops);
  // The transform takes powers of two only; refuse others before the work.
  for (int i = 0; i < 3; ++i)
    if ((g[i] & (g[i] - 1)) != 0 || g[i] < 8) {
      job.Density.clear();
      return detail::job_error("The FFT of the map failed: grid sizes must be powers of two from 8 to 2^20");
    }
  // On a power-of-two axis the mathematical modulo is a mask (two's complement).
  const int mx = g[0] - 1, my = g[1] - 1, mz = g[2] - 1;
  const std::size_t gx = static_cast<std::size_t>(g[0]);
  const std::size_t gxy = gx * static_cast<std::size_t>(g[1]);
  auto slot = [&](int h, int k, int l) {
    return static_cast<std::size_t>(h & mx) + gx * static_cast<std::size_t>(k & my) + gxy * static_cast<std::size_t>(l & mz);
  };
  for (const auto& r : job.Refl) {
    if (!(job.S_Min <= r.S && r.S <= job.S_Max && job.Sigma_Cut * r.SFo <= r.Fo)) continue;
    ++job.Refl_Used;
    const tavelox::fft::Complex c(r.Coef_Re / volume, r.Coef_Im / volume);
    // The copies of an operator by a centring translation store the same
    // coefficient again at the same index when the reflection obeys the
    // centring, and they come in the same order: the first block alone
    // leaves the grid as the whole list does.
    const std::size_t used_ops = plan.blocked && obeys_centring(r.H, plan) ? plan.block : n_ops;
    for (std::size_t o = 0; o < used_ops; ++o) {
      const auto& R = ops[o].Rot;
      int hp = r.H[0] * R[0][0] + r.H[1] * R[1][0] + r.H[2] * R[2][0];
      int kp = r.H[0] * R[0][1] + r.H[1] * R[1][1] + r.H[2] * R[2][1];
      int lp = r.H[0] * R[0][2] + r.H[1] * R[1][2] + r.H[2] * R[2][2];
      tavelox::fft::Complex cp = c;
      if (!patterson) cp = c * translation_phase(r.H, ops[o].Trans, plan.t24[o], plan.rational[o]);
      if (lp < 0 || (lp == 0 && hp < 0) || (lp == 0 && hp == 0 && kp < 0)) {
        hp = -hp, kp = -kp, lp = -lp;
        cp = std::conj(cp);
      }
      work[slot(hp, kp, lp)] = cp;
      ++job.Coef_Stored;
      if (hp != 0 || kp != 0 || lp != 0) {
        work[slot(-hp, -kp, -lp)] = std::conj(cp);
        ++job.Coef_Stored;
      }
    }
  }
  if (job.Refl_Used == 0) {
    job.Density.clear();
    return detail::job_error("No reflection lies inside the sin(theta)/lambda window and the sigma cut");
  }
  int fft_error = 0;
  tavelox::fft::FFT_3D_Pow2(work, g[0], g[1], g[2], -1, fft_error);
  if (fft_error != 0) {
    job.Density.clear();
    return detail::job_error("The FFT of the map failed: grid sizes must be powers of two from 8 to 2^20");
  }
  const auto n_total = static_cast<float>(n_points);
  const float f000 = job.F000 / volume;
  for (std::size_t p = 0; p < n_points; ++p) job.Density[p] = (work[p].real() * n_total + f000) * job.Scale;
  map_statistics(job);
  job.Map_Done = true;
}

}  // namespace densmap
