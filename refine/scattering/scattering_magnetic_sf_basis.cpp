// Magnetic structure factor of phases described by basis functions of
// irreducible representations, and its annealing twin: per atom and operator
// the complex moment T_j = P_m sum_k c_k a_k b_kj (c_k the coefficients times
// the half factor, a_k 1 or -i s_phi, b_kj = BASR - i s_c s_phi BASI) and the
// phase factor exp(i phi_j), formed in one pass with the operator sums that
// every derivative reuses. A centric phase (effective Cen 2) keeps, as the
// moment description does, Cen times the cosine sums and no imaginary part.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "refine/scattering/scattering_internal.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "refine/scattering/scattering_magnetic_sf_internal.h"

namespace refine::scattering {
namespace {

using detail::Magnetic_Call;
using detail::V3;

// Sums the complex magnetic structure factor of one reflection over the atoms and operators of a
// phase and turns it into an intensity and, where wanted, derivatives. Both public entries go
// through basis_call, which takes the call's quantities from detail::begin_call, fills per-atom
// sums in a thread-local scratch and stores Mhv. A second atom loop then reuses those sums to feed
// detail::add_derivative. The magnetic phases of refined atoms are reduced before the sums, under
// the phase's shared prepared flag; prepare_basis can do that ahead of time.
constexpr int kBasisFunctions = 12;
constexpr int kSlots = 9;

std::size_t ix(int n) noexcept { return static_cast<std::size_t>(n - 1); }

struct Basis_Atom {
  bool counted = false;
  // p includes the occupancy and p_occ leaves it out, so the occupancy derivative needs no
  // division and holds at occupancy zero.
  float p = 0, p_occ = 0;
  V3 Ar{}, Ai{};                               // sum_j exp(i phi_j) T_j (centric: Cen sum cos phi Re T, 0)
  V3 Bs{};                                     // centric: sum_j sin phi_j Re T_j
  // Indexed by the component of h R first and the moment component second. The factors 2 pi, p and
  // Cen are left out here and put in by the derivative loop.
  std::array<V3, 3> Pr{}, Pi{};                // position sums (see the derivative table)
  std::array<V3, kBasisFunctions> Dr{}, Di{};  // P_m D_k
};

struct Basis_Work {
  detail::Operator_Work ops;
  std::vector<Basis_Atom> atoms;
  std::vector<float> cs, sn;
};
// The scratch of one call, the calling thread's own.
Basis_Work& work() noexcept {
  thread_local Basis_Work w;
  return w;
}

// The MagPh values of the phase's refined atoms reduced once per cycle.
void reduce_phases(int phase, int nat, int offset) {
  int& prepared = Moments_Prepared(phase);
  if (prepared != 0) return;
  for (int i = 1; i <= nat; ++i) {
    auto& a = job::Atom(offset + i);
    if (a.N[job::atom_index::kMagneticPhase] != 0)
      a.P[job::atom_index::kMagneticPhase] = detail::fractional_part(a.P[job::atom_index::kMagneticPhase]);
  }
  prepared = 1;
}

// Looks up the vector of function k (from 0), slot (from 1) and operator (from 0), with k running
// fastest: k = 2, slot = 3, op = 1 gives 2 + 12 * (2 + 9 * 1) = 134. Anything outside the ranges
// or the table gives null, which the caller reads as a zero vector.
const std::array<float, 3>* basis_entry(const std::vector<std::array<float, 3>>& t, int k, int slot, int op) noexcept {
  if (slot < 1 || slot > kSlots || k < 0 || k >= kBasisFunctions || op < 0 || op >= job::kMaxOperators) return nullptr;
  const std::size_t at =
      static_cast<std::size_t>(k) +
      static_cast<std::size_t>(kBasisFunctions) *
          (static_cast<std::size_t>(slot - 1) + static_cast<std::size_t>(kSlots) * static_cast<std::size_t>(op));
  return at < t.size() ? &t[at] : nullptr;
}

float coefficient(const job::Atom_Record& a, int k, bool combined) noexcept {
  if (k < 6) return a.P[static_cast<std::size_t>(job::atom_index::kRx + k)];
  if (k < 9 && !combined) return a.P[static_cast<std::size_t>(job::atom_index::kBeta11 + k - job::atom_index::kRy)];
  return 0.0f;
}
// One-based parameter column of coefficient k: 0..5 map to 6..11 and 6..8 to 13..15, stepping over
// 12, the column of the magnetic phase.
int coefficient_column(int k) noexcept { return k < 6 ? 6 + k : 13 + (k - 6); }

// In mode T begin_call has already transformed h, so the moment must stay as it is; otherwise P
// would be applied to both.
V3 mat_apply(const Magnetic_Call& c, const V3& v) noexcept {
  if (!c.transform || c.mode_t) return v;
  V3 r{};
  for (std::size_t a = 0; a < 3; ++a) r[a] = c.P[a][0] * v[0] + c.P[a][1] * v[1] + c.P[a][2] * v[2];
  return r;
}

void basis_call(int pattern, int reflection, int phase, int nsym, int nat, int offset, int cen, const V3& H, float s2,
                float& intensity, const Magnetic_SF_Options& o, bool sa, int row) {
  intensity = 0.0f;
  if (phase < 1 || phase > job::kMaxPhases) return;
  Magnetic_Call c = detail::begin_call(pattern, reflection, phase, nsym, nat, offset, cen, H, s2, o, !sa);
  const auto& pc = job::Phase(phase);
  reduce_phases(phase, c.nat, c.offset);
  V3 MR{}, MI{};
  auto& w = work();
  const bool cen1 = c.cen == 1;
  const float cenf = static_cast<float>(c.cen);
  const int nbas = std::clamp(pc.N_Bas, 0, kBasisFunctions);
  const int ireps = std::abs(pc.MagMat);
  // Slots are numbered across phases: if phases 1 and 2 have MagMat 2 and -1, the offset of phase
  // 3 is 3 and its atoms with Mag = 1 read slot 4.
  int slot_offset = 0;
  // The slots of the phases before it, counted as the control-file reader stores them.
  for (int q = 1; q < phase; ++q) slot_offset += std::abs(job::Phase(q).MagMat);
  // perp_square and perp_gradient divide by s2, and the negated test also catches NaN. Zeros are
  // still stored, so that Mhv does not keep the values of an earlier call.
  if (c.nop <= 0 || c.nat <= 0 || !(s2 > 0.0f)) {
    detail::store_mhv(c, MR, MI);
    return;
  }
  detail::fill_operators(w.ops, c, false);
  const int nop = w.ops.nop;
  if (w.atoms.size() < static_cast<std::size_t>(c.nat)) w.atoms.resize(static_cast<std::size_t>(c.nat));
  if (w.cs.size() < static_cast<std::size_t>(w.ops.npad))
    w.cs.resize(static_cast<std::size_t>(w.ops.npad)), w.sn.resize(static_cast<std::size_t>(w.ops.npad));
  const auto& basr = job::Job().Phase_Areas.Bas_Real;
  const auto& basi = job::Job().Phase_Areas.Bas_Imag;
  for (int j = 1; j <= c.nat; ++j) {
    Basis_Atom& s = w.atoms[ix(j)];
    s = Basis_Atom{};
    const auto& a = job::Atom(c.offset + j);
    if (!detail::atom_selected(a, phase, c.b) || a.Mag < 1 || a.Mag > ireps) continue;
    s.counted = true;
    const float fmag = [&] {
      if (!sa) return detail::magnetic_form_factor(pattern, c.offset + j, s2);
      const auto& var = job::Job().Arrays.VAR;
      // One-based position of the atom's form factor: row 5, reflection 3, nat 4 and atom 2 give 2
      // * 4 + 2 = 10, read at index 9. A position outside the table yields 0, so the atom
      // contributes nothing.
      const long long r = (static_cast<long long>(row) - reflection) * c.nat + j;
      if (!var.allocated() || var.extent(1) < 2 || r < 1 || static_cast<std::size_t>(r) > var.extent(0)) return 0.0f;
      return var(static_cast<std::size_t>(r - 1), 1);
    }();
    detail::atom_factor(a, c, fmag, s.p, s.p_occ);
    const V3 x = detail::atom_position(a, c);
    const int slot = a.Mag + slot_offset;
    std::array<float, kBasisFunctions> coef{}, kind{};
    for (int k = 0; k < nbas; ++k) {
      coef[static_cast<std::size_t>(k)] = c.f * coefficient(a, k, c.combined);
      kind[static_cast<std::size_t>(k)] = static_cast<float>(pc.Ci_Real_Imag[static_cast<std::size_t>(k)] != 0);
    }
    for (int i = 0; i < nop; ++i) {
      const auto u = static_cast<std::size_t>(i);
      const float r = w.ops.hr[0][u] * x[0] + w.ops.hr[1][u] * x[1] + w.ops.hr[2][u] * x[2] + w.ops.ht[u] +
                      c.sphi * a.P[job::atom_index::kMagneticPhase];
      detail::sin_cos_cycles(r, w.sn[u], w.cs[u]);
    }
    for (int i = 0; i < nop; ++i) {
      const auto u = static_cast<std::size_t>(i);
      const float cs = w.cs[u], sn = w.sn[u];
      // S_j = sum_k c_k a_k b_kj with a_k = 1 - r_k - i s_phi r_k.
      V3 Sr{}, Si{};
      std::array<V3, kBasisFunctions> ar{}, ai{};  // a_k b_kj
      for (int k = 0; k < nbas; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const auto* br = basis_entry(basr, k, slot, i);
        const auto* bi = basis_entry(basi, k, slot, i);
        V3 re = br ? *br : V3{}, im{};
        if (bi)
          for (std::size_t e = 0; e < 3; ++e) im[e] = -c.sc * c.sphi * (*bi)[e];
        // a = (1 - r) - i s_phi r
        const float are = 1.0f - kind[kk], aim = -c.sphi * kind[kk];
        // Complex product a b. With kind = 1 and s_phi = -1, a is +i, so the real part becomes -im
        // and the imaginary part re; with kind = 0, a is 1 and b passes unchanged.
        for (std::size_t e = 0; e < 3; ++e) {
          ar[kk][e] = are * re[e] - aim * im[e];
          ai[kk][e] = are * im[e] + aim * re[e];
          Sr[e] += coef[kk] * ar[kk][e];
          Si[e] += coef[kk] * ai[kk][e];
        }
      }
      const V3 Tr = mat_apply(c, Sr), Ti = mat_apply(c, Si);
      const float* hr[3] = {&w.ops.hr[0][u], &w.ops.hr[1][u], &w.ops.hr[2][u]};
      for (std::size_t e = 0; e < 3; ++e) {
        if (cen1) {
          const float er = cs * Tr[e] - sn * Ti[e], ei = sn * Tr[e] + cs * Ti[e];
          s.Ar[e] += er, s.Ai[e] += ei;
          if (c.derivs)
            for (std::size_t k = 0; k < 3; ++k) s.Pr[k][e] += *hr[k] * ei, s.Pi[k][e] += *hr[k] * er;
        } else {
          s.Ar[e] += cenf * cs * Tr[e];
          // The sine sum is no part of the centric intensity; it is kept because differentiating
          // cos phi by the magnetic phase yields it.
          s.Bs[e] += sn * Tr[e];
          if (c.derivs)
            for (std::size_t k = 0; k < 3; ++k) s.Pr[k][e] += *hr[k] * sn * Tr[e];
        }
      }
      // Summed before the transform: mat_apply is linear, so it is enough to apply it once to the
      // finished sums after the operator loop.
      if (c.derivs)
        for (int k = 0; k < nbas; ++k) {
          const auto kk = static_cast<std::size_t>(k);
          for (std::size_t e = 0; e < 3; ++e) {
            if (cen1) {
              s.Dr[kk][e] += cs * ar[kk][e] - sn * ai[kk][e];
              s.Di[kk][e] += sn * ar[kk][e] + cs * ai[kk][e];
            } else {
              s.Dr[kk][e] += cenf * cs * ar[kk][e];
            }
          }
        }
    }
    if (c.derivs)
      for (int k = 0; k < nbas; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        s.Dr[kk] = mat_apply(c, s.Dr[kk]);
        s.Di[kk] = mat_apply(c, s.Di[kk]);
      }
    for (std::size_t e = 0; e < 3; ++e) {
      MR[e] += s.p * s.Ar[e];
      MI[e] += s.p * s.Ai[e];
    }
  }
  intensity = c.pif * detail::perp_square(c, MR, MI, cen1);
  detail::store_mhv(c, MR, MI);
  if (!c.derivs) return;
  const V3 gR = detail::perp_gradient(c, MR);
  const V3 gI = cen1 ? detail::perp_gradient(c, MI) : V3{};
  const float tp = kTwoPiSp;
  auto sc3 = [](const V3& v, float f) { return V3{v[0] * f, v[1] * f, v[2] * f}; };
  for (int j = 1; j <= c.nat; ++j) {
    const Basis_Atom& s = w.atoms[ix(j)];
    if (!s.counted) continue;
    const auto& a = job::Atom(c.offset + j);
    if (a.N[job::atom_index::kX] != 0 || a.N[job::atom_index::kY] != 0 || a.N[job::atom_index::kZ] != 0) {
      std::array<V3, 3> dr{}, di{};
      for (std::size_t k = 0; k < 3; ++k) {
        // The derivative of cos is -sin and that of sin is cos, so the real part uses sums of the
        // imaginary part and the other way round. Cen enters here since the centric Pr was summed
        // without it.
        dr[k] = sc3(s.Pr[k], -tp * s.p * (cen1 ? 1.0f : cenf));
        di[k] = cen1 ? sc3(s.Pi[k], tp * s.p) : V3{};
      }
      for (int k = 1; k <= 3; ++k) {
        if (a.N[ix(k)] == 0) continue;
        V3 vr = dr[ix(k)], vi = di[ix(k)];
        // The sums are derivatives by the transformed position y = P x + t, while the parameters
        // are x, so the chain rule goes down the columns of P: dM/dx_k = sum_q P_qk dM/dy_q.
        if (c.shift) {
          vr = vi = V3{};
          for (std::size_t q = 0; q < 3; ++q)
            for (std::size_t e = 0; e < 3; ++e) {
              vr[e] += c.P[q][ix(k)] * dr[q][e];
              vi[e] += c.P[q][ix(k)] * di[q][e];
            }
        }
        detail::add_derivative(a, k, c, gR, gI, vr, vi);
      }
    }
    if (a.N[job::atom_index::kBiso] != 0)
      detail::add_derivative(a, 4, c, gR, gI, sc3(s.Ar, -s2 * s.p), sc3(s.Ai, -s2 * s.p));
    if (a.N[job::atom_index::kOcc] != 0)
      detail::add_derivative(a, 5, c, gR, gI, sc3(s.Ar, s.p_occ), sc3(s.Ai, s.p_occ));
    for (int k = 0; k < nbas; ++k) {
      const int col = coefficient_column(k);
      // The tests on k stand before the lookup of the code: k = 9 would give column 16, which
      // coefficient() does not read, and a combined phase takes no coefficient from columns
      // 13..15.
      if (k >= 9 || (c.combined && k >= 6) || a.N[ix(col)] == 0) continue;
      // The operator sums were formed for a unit coefficient, so the half factor c.f has to be
      // multiplied in here.
      detail::add_derivative(a, col, c, gR, gI, sc3(s.Dr[static_cast<std::size_t>(k)], c.f * s.p),
                             sc3(s.Di[static_cast<std::size_t>(k)], c.f * s.p));
    }
    if (a.N[job::atom_index::kMagneticPhase] != 0) {
      const V3 vr = cen1 ? sc3(s.Ai, -tp * c.sphi * s.p) : sc3(s.Bs, -tp * c.sphi * s.p * cenf);
      const V3 vi = cen1 ? sc3(s.Ar, tp * c.sphi * s.p) : V3{};
      detail::add_derivative(a, 12, c, gR, gI, vr, vi);
    }
  }
}

}  // namespace

void Magnetic_SF_Basis(int Pattern, int Reflection, int Phase, int Nsym, int Nat, int Atom_Offset, int Cen,
                       const std::array<float, 3>& H, float S2, float& Intensity, const Magnetic_SF_Options& options) {
  basis_call(Pattern, Reflection, Phase, Nsym, Nat, Atom_Offset, Cen, H, S2, Intensity, options, false, 0);
}

// Takes the form factors from VAR by row and adds no derivatives. Kvec_Index is cleared in a copy,
// so begin_call looks for the vector index in IHKL and the caller's options stay unchanged.
void Magnetic_SF_Basis_SA(int Pattern, int Row, int Reflection, int Phase, int Nsym, int Nat, int Atom_Offset, int Cen,
                          const std::array<float, 3>& H, float S2, float& Intensity,
                          const Magnetic_SF_Options& options) {
  Magnetic_SF_Options o = options;
  o.Kvec_Index.reset();
  basis_call(Pattern, Reflection, Phase, Nsym, Nat, Atom_Offset, Cen, H, S2, Intensity, o, true, Row);
}

namespace detail {
void reset_basis_work() noexcept { work() = Basis_Work{}; }

// Clamps as begin_call does, offset before nat, so that the same atoms are reduced and offset +
// nat stays within kMaxAtoms. A later basis_call finds the flag set and leaves the atom records
// alone.
void prepare_basis(int phase, int nat, int offset) {
  if (phase < 1 || phase > job::kMaxPhases) return;
  offset = std::clamp(offset, 0, job::kMaxAtoms);
  nat = std::clamp(nat, 0, job::kMaxAtoms - offset);
  reduce_phases(phase, nat, offset);
}
}  // namespace detail

}  // namespace refine::scattering
