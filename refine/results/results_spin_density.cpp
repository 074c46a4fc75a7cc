// The spin-density map of a multipole phase: the magnetic structure factors
// of the unique reflections up to sin(theta)/lambda = 1/A, expanded by every
// operator of the group into a half-space of Fourier coefficients with their
// Friedel mates, transformed to real space on a power-of-two grid of about
// 0.2 A and written as a single-precision .pgrid for outside viewers.
// rho(x) = (1/V) sum_h F(h) exp(-2 pi i h.x); F(hR) = F(h) exp(-2 pi i h.t).
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/results/results_cif.h"
#include "refine/results/results_cif_internal.h"
#include "refine/scattering/scattering_magnetic.h"
#include "scattering/fft.h"
#include "structure_io/structure_io_export.h"

namespace refine::results {

namespace {

// Same ceiling as the largest power Spin_Density_Axis rounds up to, so an axis it rounded always
// passes the size check in Spin_Density_Fill.
constexpr int kMaxAxis = 1 << 20;
constexpr double kTwoPi = 6.283185307179586;

// The % operator keeps the sign of i, so a negative index needs n added: with n = 16, -1 gives -1
// and is stored at 15.
long long wrap(long long i, long long n) noexcept {
  const long long r = i % n;
  return r < 0 ? r + n : r;
}

// The grid bytes the job may still take (the job's allocation cap).
bool within_cap(std::int64_t bytes) noexcept {
  // An unset limit allows any size. Allocated_Memory is only read here, so a caller must pass the
  // sum of all the buffers it will hold at once.
  const auto& jb = job::Job();
  return !jb.Allocation_Limit || jb.Allocated_Memory + bytes <= *jb.Allocation_Limit;
}

}  // namespace

// Rounds length / spacing to a whole number of points, then takes the next power of two, at least
// 8. A 10 A axis at 0.2 A needs 50 points and gets 64; with max_index 40 it needs 81 and gets 128.
int Spin_Density_Axis(float length, float spacing, int max_index) noexcept {
  long long n = spacing > 0.0f ? static_cast<long long>(length / spacing + 0.5f) : 0;
  const long long m = std::abs(static_cast<long long>(max_index));
  // Indices +m and -m need separate cells. With 64 points, 32 and -32 would both wrap to cell 32,
  // so 64 is raised to 65 and ends as 128.
  if (n <= 2 * m) n = 2 * m + 1;
  for (int k = 3; k <= 20; ++k)
    if ((1LL << k) >= n) return 1 << k;
  // A need above 2^20 is returned unrounded, clamped to int, and Spin_Density_Fill then refuses
  // it.
  return static_cast<int>(std::min<long long>(n, 0x7fffffff));
}

// The finest spacing among the axes with a positive division count: 20 A in 50 and 12 A in 40 give
// 0.4 and 0.3, so 0.3 is used for all three axes. With no usable count it falls back to 0.2.
float Spin_Density_Spacing(const std::array<float, 3>& lengths, const std::array<int, 3>& divisions) noexcept {
  if (divisions[0] + divisions[1] + divisions[2] == 0) return 0.2f;
  float s = 0.0f;
  bool any = false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (divisions[i] <= 0) continue;
    const float v = lengths[i] / static_cast<float>(divisions[i]);
    s = any ? std::min(s, v) : v;
    any = true;
  }
  return any && s > 0.0f ? s : 0.2f;
}

// The caller's map is replaced only on success; on failure it keeps its contents and message holds
// the reason.
bool Spin_Density_Fill(const tavelox::symmetry::SpaceGroup_Type& spg, float volume,
                       std::span<const Spin_Density_Reflection> refl, const std::array<int, 3>& n,
                       std::vector<float>& map, std::string& message) {
  message.clear();
  for (int v : n)
    if (v < 8 || v > kMaxAxis || (v & (v - 1)) != 0) {
      message = " => Spin density grid refused: each axis must be a power of two from 8 to 2^20 (" + std::to_string(n[0]) +
                " x " + std::to_string(n[1]) + " x " + std::to_string(n[2]) + ")";
      return false;
    }
  const auto total = static_cast<unsigned long long>(n[0]) * static_cast<unsigned long long>(n[1]) *
                     static_cast<unsigned long long>(n[2]);
  std::vector<float> rho;
  std::vector<std::complex<float>> grid;
  // Three axes of at most 2^20 give at most 2^60 points, so the byte count reaches 2^62 at most
  // and fits the signed type.
  const auto rho_bytes = static_cast<std::int64_t>(std::min<unsigned long long>(total * 4ULL, 1ULL << 62));
  if (total > (1ULL << 40) || !within_cap(rho_bytes)) {
    message = " => Error Allocating memory for RHO array";
    return false;
  }
  try {
    rho.assign(static_cast<std::size_t>(total), 0.0f);
  } catch (const std::bad_alloc&) {
    message = " => Error Allocating memory for RHO array";
    return false;
  }
  // Both buffers are alive together: 4 bytes per point for rho and 8 for the complex grid, hence
  // three times rho_bytes.
  if (!within_cap(rho_bytes * 3)) {
    message = " => Error Allocating memory for Re[RHO]";
    return false;
  }
  try {
    grid.assign(static_cast<std::size_t>(total), std::complex<float>{});
  } catch (const std::bad_alloc&) {
    message = " => Error Allocating memory for Re[RHO]";
    return false;
  }
  const long long na = n[0], nb = n[1], nc = n[2];
  auto at = [&](long long h, long long k, long long l) -> std::complex<float>& {
    // h runs fastest and l slowest, the same order in which rho is later copied out.
    return grid[static_cast<std::size_t>(wrap(h, na) + na * (wrap(k, nb) + nb * wrap(l, nc)))];
  };
  const float inv_v = volume > 0.0f ? 1.0f / volume : 0.0f;
  const std::size_t nops = std::min(static_cast<std::size_t>(std::max(spg.Multiplicity, 0)), spg.Ops.size());
  for (const auto& r : refl) {
    const std::complex<float> f = r.F * inv_v;
    for (std::size_t o = 0; o < nops; ++o) {
      const auto& op = spg.Ops[o];
      std::array<long long, 3> hp{};
      // The index is a row vector multiplied from the left, so the sum runs down a column of Rot.
      // For -y,x,z, (1,2,3) becomes (2,-1,3).
      for (std::size_t j = 0; j < 3; ++j)
        hp[j] = static_cast<long long>(r.H[0]) * op.Rot[0][j] + static_cast<long long>(r.H[1]) * op.Rot[1][j] +
                static_cast<long long>(r.H[2]) * op.Rot[2][j];
      // The phase takes the original index, not the rotated one: l = 1 with a translation of 1/2
      // along c gives -pi and flips the sign.
      const double phi = -kTwoPi * (r.H[0] * static_cast<double>(op.Trans[0]) + r.H[1] * static_cast<double>(op.Trans[1]) +
                                    r.H[2] * static_cast<double>(op.Trans[2]));
      std::complex<float> fp = f * std::complex<float>(static_cast<float>(std::cos(phi)), static_cast<float>(std::sin(phi)));
      // Picks one index of each Friedel pair, with (0,0,0) counted as upper. (-1,2,0) fails, so it
      // is stored as (1,-2,0) with the conjugate value.
      const bool upper = hp[2] > 0 || (hp[2] == 0 && hp[0] > 0) || (hp[2] == 0 && hp[0] == 0 && hp[1] >= 0);
      if (!upper) {
        hp = {-hp[0], -hp[1], -hp[2]};
        fp = std::conj(fp);
      }
      // Assigned, not added: when several operators lead to the same index, the reflection still
      // enters the sum once.
      at(hp[0], hp[1], hp[2]) = fp;
      at(-hp[0], -hp[1], -hp[2]) = std::conj(fp);
    }
  }
  int error = 0;
  tavelox::fft::FFT_3D_Pow2(grid, n[0], n[1], n[2], -1, error);
  if (error != 0) {
    message = " => Error in the Fourier transform of the spin density: no map written";
    return false;
  }
  const auto scale = static_cast<float>(total);
  // 1/V is already in the coefficients, so only the point count is applied here. The conjugate
  // mates make the density real, which is why the imaginary part can be dropped.
  for (std::size_t i = 0; i < rho.size(); ++i) rho[i] = grid[i].real() * scale;
  map.swap(rho);
  return true;
}

// Phase and pattern count from 1; a number out of range returns false without a screen message,
// while later failures write one.
bool Write_Spin_Density_Map(int pattern, int phase, int atom_offset, int n_atoms) {
  if (phase < 1 || phase > job::kMaxPhases || pattern < 1 || pattern > job::kMaxPatterns) return false;
  const auto& jb = job::Job();
  const auto& pc = job::Phase(phase);
  const auto& spg = codes::Phase_Areas(phase).Space_Group;
  const tavelox::cell::Cell_Type cell = Cif_Phase_Cell(phase, pattern);
  const int cap = std::max(1, jb.Sizes.MaxREFLX);
  std::vector<tavelox::reflections::Reflection_Type> list(static_cast<std::size_t>(cap));
  int count = cap;
  tavelox::reflections::Unique_Hkl_List_Ref(cell, spg, true, 0.0f, 1.0f, "s", count, list);
  // count goes in as the capacity and comes back as the number found; the clamp keeps it within
  // list before it sizes refl and bounds the loop.
  count = std::clamp(count, 0, cap);
  std::vector<Spin_Density_Reflection> refl(static_cast<std::size_t>(count));
  std::array<int, 3> mx{};
  for (int i = 0; i < count; ++i) {
    const auto& r = list[static_cast<std::size_t>(i)];
    std::array<float, 2> F{}, AB{};
    const std::array<float, 3> h{static_cast<float>(r.H[0]), static_cast<float>(r.H[1]), static_cast<float>(r.H[2])};
    // The map uses the real and imaginary parts returned in AB; F is required by the call but not
    // read afterwards.
    scattering::Magnetic_SF_Multipoles_Map(pattern, phase, pc.Nsym, n_atoms, atom_offset, pc.Cen, h, r.S * r.S, F, &AB);
    auto& e = refl[static_cast<std::size_t>(i)];
    e.H = {r.H[0], r.H[1], r.H[2]};
    e.F = {AB[0], AB[1]};
    for (std::size_t c = 0; c < 3; ++c) mx[c] = std::max(mx[c], std::abs(r.H[c]));
  }
  const std::array<float, 3> lengths{cell.Cell_Lengths[0], cell.Cell_Lengths[1], cell.Cell_Lengths[2]};
  const float spacing = Spin_Density_Spacing(lengths, pc.NN_Grid);
  std::array<int, 3> n{};
  for (std::size_t c = 0; c < 3; ++c) n[c] = Spin_Density_Axis(lengths[c], spacing, mx[c]);
  std::vector<float> map;
  std::string message;
  if (!Spin_Density_Fill(spg, cell.Cell_Volume, refl, n, map, message)) {
    job::Write_Screen_Line(message);
    return false;
  }
  namespace sio = tavelox::structure_io;
  const std::string stem = cif_detail::trim(jb.Files.Control_Code.view()) + "_dens";
  sio::Write_Grid_Stream_sp(sio::Grid_View<float>::contiguous(map, n[0], n[1], n[2]), cell,
                            "Spin Density Generated by Zenthrop", stem, "P");
  // The writer reports failure through this shared flag, so it must be read straight after the
  // call.
  if (sio::Export_Error) {
    job::Write_Screen_Line(std::string(sio::Export_Error_Text.view()));
    return false;
  }
  return true;
}

}  // namespace refine::results
