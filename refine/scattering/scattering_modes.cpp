// The symmetry-mode structure factor: positions x0 + sum A Coeff V of the
// atoms of a mode phase, built once per phase and cycle with the sparse
// table of dx/dA, and the crystal sum at those positions, whose position
// gradient is carried onto the refined amplitudes by the chain rule.
#include "refine/scattering/scattering_modes.h"

#include <algorithm>
#include <cmath>

#include "refine/codes/codes.h"
#include "refine/job/job_data.h"
#include "refine/scattering/scattering_internal.h"

namespace refine::scattering {
namespace {

// A single area serves all threads, since this static is not thread_local. Building writes it and
// the sums read it, so a build must not overlap a sum running on another thread.
Mode_Positions_Type& positions_area() {
  static Mode_Positions_Type area;
  return area;
}

// The position gradient of the crystal sum, one buffer per precision and
// thread (reflections may be summed on several threads at once).
template <class T>
std::vector<T>& gradient_buffer() {
  thread_local std::vector<T> g;
  return g;
}

// Expects p already in range, and nat and offset clamped as Build_Mode_Positions clamps them, or
// the comparison with the stored values would fail on each call. A changed amplitude or coordinate
// is not noticed by itself: within one cycle the old positions stay until the ready flags are
// cleared.
bool needs_build(int p, int nat, int offset) {
  const auto& a = positions_area();
  const auto pi = static_cast<std::size_t>(p - 1);
  return !a.Ready[pi] || a.Built_Cycle[pi] != job::Job().Cycle.Cycle_Number || a.Built_Nat[pi] != nat ||
         a.Built_Offset[pi] != offset;
}

template <class T>
void modes_sum(int n, int k, int p, int nsym, int nat, int offset, int cen, const std::array<T, 3>& h, T s2,
               T& result, std::span<T> deriv_out, bool to_deriv, Crystal_Stored_Parts* deferred = nullptr) {
  result = T(0);
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return;
  // The offset is clamped first because the room left for nat depends on it: with a limit of 100
  // atoms, offset 90 and nat 20 leave nat = 10.
  offset = std::clamp(offset, 0, job::kMaxAtoms);
  nat = std::clamp(nat, 0, job::kMaxAtoms - offset);
  if (needs_build(p, nat, offset)) Build_Mode_Positions(p, nat, offset);
  auto& area = positions_area();
  auto& deriv_array = job::Job().Arrays.DERIV;
  // A size of zero, from an unallocated DERIV or an empty span, turns the derivatives off while
  // the intensity is still summed.
  const std::size_t deriv_size = to_deriv ? (deriv_array.allocated() ? deriv_array.size() : 0) : deriv_out.size();
  const bool derivatives = detail::derivatives_wanted(p) && deriv_size > 0 && nat > 0;

  std::vector<T>& grad = gradient_buffer<T>();
  const auto ng = 3 * static_cast<std::size_t>(nat);
  // The buffer only grows and still holds the previous reflection's values, so the first ng
  // entries are cleared before use; anything beyond them belongs to a larger earlier call.
  if (grad.size() < ng) grad.resize(ng);
  std::fill(grad.begin(), grad.begin() + static_cast<std::ptrdiff_t>(ng), T(0));
  detail::Crystal_Sum_Hooks<T> hooks;
  hooks.deferred = deferred;
  // Element i of this view is atom offset + i + 1, the same numbering the gradient uses with three
  // entries per atom.
  hooks.positions = std::span<const std::array<double, 3>>(area.Position).subspan(static_cast<std::size_t>(offset),
                                                                                   static_cast<std::size_t>(nat));
  if (derivatives) hooks.position_gradient = std::span<T>(grad.data(), ng);
  detail::crystal_sum_hooked<T>(n, k, p, nsym, nat, offset, cen, h, s2, result, deriv_out, to_deriv, hooks);
  if (!derivatives) return;

  float* const out_run = to_deriv ? deriv_array.data() : nullptr;
  T* const out_own = deriv_out.data();
  for (int i = 0; i < nat; ++i) {
    const int g = offset + i + 1;
    const auto& entries = area.Mode_Position_Derivs[static_cast<std::size_t>(g - 1)];
    if (entries.empty()) continue;
    const auto& atom = job::Atom(g);
    // A coordinate refined by its own parameter carries its own derivative.
    const T* gi = &grad[3 * static_cast<std::size_t>(i)];
    const T gx = atom.N[job::atom_index::kX] != 0 ? T(0) : gi[0], gy = atom.N[job::atom_index::kY] != 0 ? T(0) : gi[1],
            gz = atom.N[job::atom_index::kZ] != 0 ? T(0) : gi[2];
    if (gx == T(0) && gy == T(0) && gz == T(0)) continue;
    for (const Mode_Position_Deriv& e : entries) {
      if (e.Number < 1 || static_cast<std::size_t>(e.Number) > deriv_size) continue;
      // Chain rule for one amplitude: with gradient (2, 0, 1), Dx (0.5, 0, -0.25) and multiplier
      // 1, v = 1 - 0.25 = 0.75. If x has its own parameter, gx is zero and v = -0.25.
      const T v = static_cast<T>(e.Multiplier) *
                  (gx * static_cast<T>(e.Dx[0]) + gy * static_cast<T>(e.Dx[1]) + gz * static_cast<T>(e.Dx[2]));
      const auto idx = static_cast<std::size_t>(e.Number - 1);
      if (out_run != nullptr) {
        // Added rather than assigned, because one amplitude can move several atoms.
        out_run[idx] += static_cast<float>(v);
      } else {
        out_own[idx] += v;
      }
    }
  }
}

}  // namespace

const Mode_Positions_Type& Mode_Positions() noexcept { return positions_area(); }

void Build_Mode_Positions(int p, int nat, int offset) {
  if (p < 1 || p > job::kMaxPhases) return;
  offset = std::clamp(offset, 0, job::kMaxAtoms);
  nat = std::clamp(nat, 0, job::kMaxAtoms - offset);
  auto& area = positions_area();
  auto& jd = job::Job();
  const auto& pc = job::Phase(p);
  auto& table = jd.Phase_Areas.Vector_Modes;
  // Without a table, or with p beyond its columns, nvec is 0 and each atom keeps its listed
  // coordinates with no derivative entries.
  const int nvec = table.allocated && p <= table.Columns ? std::clamp(pc.N_vector_modes, 0, table.Rows) : 0;
  const int namp = std::clamp(pc.N_amp, 0, job::kMaxModeAmplitudes);
  for (int i = 0; i < nat; ++i) {
    const int g = offset + i + 1;
    const auto& atom = job::Atom(g);
    auto& x = area.Position[static_cast<std::size_t>(g - 1)];
    auto& d = area.Mode_Position_Derivs[static_cast<std::size_t>(g - 1)];
    d.clear();  // keeps its capacity: nothing is allocated after the first cycle
    for (std::size_t c = 0; c < 3; ++c) x[c] = static_cast<double>(atom.P[c]);
    for (int r = 1; r <= nvec; ++r) {
      const job::Vector_Mode_Record& v = table.at(r, p);
      // Exact over the 6 blank-padded characters: O1 does not match O11.
      if (v.Atm.view() != atom.Label.view()) continue;
      if (v.Nm < 1 || v.Nm > namp) continue;
      const job::Parameter_Slot& s = jd.Phase_Parameters.slot(p, 1, job::kDefaultSpRefBase + v.Nm);
      const double a = static_cast<double>(s.Value), coeff = static_cast<double>(v.Coeff);
      const std::array<double, 3> vec = {coeff * static_cast<double>(v.Vx), coeff * static_cast<double>(v.Vy),
                                         coeff * static_cast<double>(v.Vz)};
      // The shift applies whether or not the amplitude is refined; only the derivative entry below
      // needs a parameter number. With x = 0.25, A = 0.1, Coeff = 0.5 and Vx = 0.2, vec is 0.1 and
      // x becomes 0.26.
      for (std::size_t c = 0; c < 3; ++c) x[c] += a * vec[c];
      if (s.Number == 0) continue;
      // Several records may give the same amplitude for one label. They share one entry whose Dx
      // is summed, so vectors of 0.1 and 0.3 along x give dx/dA = 0.4.
      auto it = std::find_if(d.begin(), d.end(), [&](const Mode_Position_Deriv& e) { return e.Amplitude == v.Nm; });
      if (it == d.end()) {
        d.push_back({v.Nm, s.Number, static_cast<double>(s.Multiplier), vec});
      } else {
        for (std::size_t c = 0; c < 3; ++c) it->Dx[c] += vec[c];
      }
    }
  }
  // The clamped nat and offset are stored, as needs_build compares against clamped values.
  const auto pi = static_cast<std::size_t>(p - 1);
  area.Ready[pi] = true;
  area.Built_Cycle[pi] = jd.Cycle.Cycle_Number;
  area.Built_Nat[pi] = nat;
  area.Built_Offset[pi] = offset;
}

void Clear_Mode_Ready_Flags() noexcept { positions_area().Ready.fill(false); }

// The outer vectors keep their kMaxAtoms elements, since the build and the sums index them without
// resizing.
void Reset_Mode_State() noexcept {
  auto& a = positions_area();
  a.Ready.fill(false);
  a.Built_Cycle.fill(0);
  a.Built_Nat.fill(0);
  a.Built_Offset.fill(0);
  for (auto& x : a.Position) x = {};
  for (auto& d : a.Mode_Position_Derivs) d.clear();
}
// Registration happens as a side effect of initialising this constant, whose value is not read
// here.
[[maybe_unused]] const bool kRunResetModes = job::Register_Run_Reset("scattering.modes", &Reset_Mode_State);

void Nuclear_SF_Symmetry_Modes(int n, int k, int p, int nsym, int nat, int offset, int cen,
                               const std::array<float, 3>& h, float s2, float& result) {
  modes_sum<float>(n, k, p, nsym, nat, offset, cen, h, s2, result, {}, true);
}

void Nuclear_SF_Symmetry_Modes_dp(int n, int k, int p, int nsym, int nat, int offset, int cen,
                                  const std::array<double, 3>& h, double s2, double& result,
                                  std::span<double> deriv) {
  modes_sum<double>(n, k, p, nsym, nat, offset, cen, h, s2, result, deriv, false);
}

namespace detail {

// Building here, before reflections are summed on other threads, lets their needs_build checks
// find the phase current and leave the shared area unwritten.
bool modes_ahead_ready(int n, int p, int nsym, int nat, int offset) {
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return false;
  offset = std::clamp(offset, 0, job::kMaxAtoms);
  nat = std::clamp(nat, 0, job::kMaxAtoms - offset);
  if (needs_build(p, nat, offset)) Build_Mode_Positions(p, nat, offset);
  return Nuclear_SF_Crystal_Ahead_Ready(n, p, nsym, nat, offset);
}

void modes_ahead(int n, int k, int p, int nsym, int nat, int offset, int cen, const std::array<float, 3>& h, float s2,
                 float& result, std::span<float> deriv, Crystal_Stored_Parts& parts) {
  // Reset first because modes_sum can return on a bad pattern or phase before the crystal sum is
  // reached, which would leave an earlier reflection's parts in place.
  parts = Crystal_Stored_Parts{};
  modes_sum<float>(n, k, p, nsym, nat, offset, cen, h, s2, result, deriv, false, &parts);
}

}  // namespace detail

}  // namespace refine::scattering
