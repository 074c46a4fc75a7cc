// The crystal structure factor of the fast constant-wavelength route: atoms
// with the Gaussian form factors of their species (plus f', with f''),
// isotropic and anisotropic temperature factors. The phase terms of every
// atom and operator of a reflection are formed in flat element-wise loops
// (the phases, then sin and cos of 2 pi r by a branch-free polynomial and the
// anisotropic factors), which the compiler vectorises whatever the number of
// operators; each atom's cosine and sine sums follow, operator by operator.
// Only the atoms with a refined item keep the first- and second-order index
// sums of the terms, so that the derivatives of |F|^2 by x, y, z, Biso, Occ
// and the betas need no second pass; F^2 alone does no work for them. The
// scratch is the calling thread's own; with its own derivative row and
// stored parts a call shares nothing it writes, so reflections may be
// computed on any thread.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_internal.h"

namespace refine::scattering {

namespace {

constexpr float kTwoPi = 6.2831855f;

inline std::size_t ix(int i) noexcept { return static_cast<std::size_t>(i - 1); }
inline std::size_t uz(int i) noexcept { return static_cast<std::size_t>(i); }

// The index sums of one refined atom: sum h'_i T sin, sum h'_i T cos (x
// derivatives), sum q_j T cos, sum q_j T sin (beta derivatives) with
// q = h1^2, h2^2, h3^2, 2h1h2, 2h1h3, 2h2h3, and C = sum T cos, S = sum T sin.
struct Atom_Sums {
  float C = 0.0f, S = 0.0f;
  std::array<float, 3> hs{}, hc{};
  std::array<float, 6> qc{}, qs{};
};

// The per-thread scratch of one reflection, grown only. Per operator: h' = h R
// (h0, h1, h2), h.t and the six index products; per atom: position, betas,
// occ T_B f and occ T_B f'', the cosine and sine sums; per operator and atom
// (operator-major, index s nat + i): the phases, then the terms T cos, T sin.
struct Scratch {
  std::vector<float> h0, h1, h2, th;
  std::array<std::vector<float>, 6> hq;
  std::vector<float> x, y, z;
  std::array<std::vector<float>, 6> beta;
  std::vector<float> u, v, C, S;
  std::vector<float> r, q, tc, ts;
  std::vector<std::array<float, 3>> factors;  // f, f'', T_B of a refined atom
  std::vector<Atom_Sums> sums;                // of a refined atom
  std::vector<int> refined;                   // the refined atoms, 0-based
  void size_for(int nsym, int nat) {
    const auto ns = uz(nsym), na = uz(nat), terms = ns * na;
    for (auto* w : {&h0, &h1, &h2, &th, &hq[0], &hq[1], &hq[2], &hq[3], &hq[4], &hq[5]})
      if (w->size() < ns) w->resize(ns);
    for (auto* w : {&x, &y, &z, &beta[0], &beta[1], &beta[2], &beta[3], &beta[4], &beta[5], &u, &v, &C, &S})
      if (w->size() < na) w->resize(na);
    for (auto* w : {&r, &q, &tc, &ts})
      if (w->size() < terms) w->resize(terms);
    if (sums.size() < na) {
      sums.resize(na);
      factors.resize(na);
    }
    refined.clear();
    if (refined.capacity() < na) refined.reserve(na);
  }
};

// The phases r = x.h' + h.t of the atoms for one operator and, with Aniso,
// the exponents h'.beta.h'. Restrict-qualified element-wise loops.
template <bool Aniso>
void operator_phases(int nat, float h0, float h1, float h2, float t, const std::array<float, 6>& hq,
                     const float* __restrict__ x, const float* __restrict__ y, const float* __restrict__ z,
                     const float* __restrict__ b0, const float* __restrict__ b1, const float* __restrict__ b2,
                     const float* __restrict__ b3, const float* __restrict__ b4, const float* __restrict__ b5,
                     float* __restrict__ r, float* __restrict__ q) noexcept {
  for (int i = 0; i < nat; ++i) r[i] = h0 * x[i] + h1 * y[i] + h2 * z[i] + t;
  if constexpr (Aniso) {
    const float q0 = hq[0], q1 = hq[1], q2 = hq[2], q3 = hq[3], q4 = hq[4], q5 = hq[5];
    for (int i = 0; i < nat; ++i)
      q[i] = b0[i] * q0 + b1[i] * q1 + b2[i] * q2 + b3[i] * q3 + b4[i] * q4 + b5[i] * q5;
  }
}

// The terms T cos(2 pi r), T sin(2 pi r) of n phases (T = exp(-q) with Aniso,
// else 1); the sines only With_Sine.
template <bool Aniso, bool With_Sine>
void phase_terms(int n, const float* __restrict__ r, const float* __restrict__ q, float* __restrict__ tc,
                 float* __restrict__ ts) noexcept {
  for (int j = 0; j < n; ++j) {
    float sn, cs;
    detail::sin_cos_cycles(r[j], sn, cs);
    if constexpr (Aniso) {
      const float t = detail::exp_fast(-q[j]);
      cs *= t;
      sn *= t;
    }
    tc[j] = cs;
    if constexpr (With_Sine) ts[j] = sn;
  }
}

// Each atom's sums over the operators, in operator order.
void atom_term_sums(int nsym, int nat, const float* __restrict__ t, float* __restrict__ sum) noexcept {
  for (int i = 0; i < nat; ++i) sum[i] = t[i];
  for (int s = 1; s < nsym; ++s) {
    const float* ts = t + uz(s) * uz(nat);
    for (int i = 0; i < nat; ++i) sum[i] += ts[i];
  }
}

// Entry (k, n) of a reflection-by-pattern array by its flat index, or nothing.
float* reflection_entry(job::Dynamic_Array<float>& a, int k, int n) {
  if (!a.allocated()) return nullptr;
  const std::size_t r = static_cast<std::size_t>(k - 1) +
                        static_cast<std::size_t>(job::Job().Sizes.MaxREFLX) * ix(n);
  return r < a.size() ? &a.data()[r] : nullptr;
}

}  // namespace

void Nuclear_SF_Crystal_Fast(int n, int k, int p, int nsym, int nat, int offset, int cen,
                             const std::array<float, 3>& h, float s2, float& f2, std::span<float> deriv_out,
                             Crystal_Stored_Parts* parts) {
  if (parts != nullptr) *parts = Crystal_Stored_Parts{};
  f2 = 0.0f;
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return;
  job::Job_Data& j = job::Job();
  const auto& ops = codes::Phase_Areas(p).Space_Group.Ops;
  nsym = std::clamp(nsym, 0, static_cast<int>(ops.size()));
  offset = std::clamp(offset, 0, job::kMaxAtoms);
  nat = std::clamp(nat, 0, job::kMaxAtoms - offset);
  const job::Phase_Control& ph = job::Phase(p);
  const float m = ph.Sym_Factor, m2 = static_cast<float>(ph.Sym_Factor2);
  const auto& species = job::Species_Table(n);
  const int np = std::clamp(j.Control.Refined_Parameter_Count, 0, std::max(j.Sizes.MaxPARAM, 0));
  // The derivatives go to deriv_out when the parts are held, else to DERIV.
  const bool own = parts != nullptr;
  const bool derivatives = np > 0 && j.Cycle.Derivative_Switch && std::abs(j.Control.Cry) != 2 &&
                           !j.Cycle.No_Refined_Atoms_Flag[ix(p)] &&
                           (own ? !deriv_out.empty() : j.Arrays.DERIV.allocated());
  const bool acentric = cen != 2;

  thread_local Scratch w;
  w.size_for(nsym, nat);
  // Operators: h' = h R, h.t and the index products once per reflection.
  for (int s = 0; s < nsym; ++s) {
    const auto& op = ops[uz(s)];
    const auto o = uz(s);
    float hp[3];
    for (std::size_t i = 0; i < 3; ++i)
      hp[i] = h[0] * static_cast<float>(op.Rot[0][i]) + h[1] * static_cast<float>(op.Rot[1][i]) +
              h[2] * static_cast<float>(op.Rot[2][i]);
    w.h0[o] = hp[0], w.h1[o] = hp[1], w.h2[o] = hp[2];
    w.th[o] = h[0] * op.Trans[0] + h[1] * op.Trans[1] + h[2] * op.Trans[2];
    w.hq[0][o] = hp[0] * hp[0], w.hq[1][o] = hp[1] * hp[1], w.hq[2][o] = hp[2] * hp[2];
    w.hq[3][o] = 2.0f * hp[0] * hp[1], w.hq[4][o] = 2.0f * hp[0] * hp[2], w.hq[5][o] = 2.0f * hp[1] * hp[2];
  }

  // The atoms: each species' f + f' once per reflection, exp(-Biso s2) once
  // per run of atoms with the same Biso (the same operations, so the same
  // bits), position, betas and weights; which atoms have a refined item.
  std::array<float, job::kMaxSpecies + 1> f_of{};
  std::array<bool, job::kMaxSpecies + 1> f_known{};
  std::uint32_t last_biso = 0;
  float last_tb = 0.0f;
  bool tb_known = false, any_aniso = false;
  for (int i = 0; i < nat; ++i) {
    const int g = offset + i + 1;
    const job::Atom_Record& at = job::Atom(g);
    const int sigma = species.Atom_Species[ix(g)];
    float f = 0.0f, fpp = 0.0f;
    if (sigma >= 1 && sigma <= job::kMaxSpecies) {
      const auto si = uz(sigma);
      if (!f_known[si]) {
        const auto& rec = species.Species_Record[ix(sigma)];
        float val = rec[8];
        for (std::size_t c = 0; c < 4; ++c) val += rec[2 * c] * std::exp(-rec[2 * c + 1] * s2);
        f_of[si] = val + species.Species_F_Prime[ix(sigma)];
        f_known[si] = true;
      }
      f = f_of[si];
      fpp = species.Species_F_Double_Prime[ix(sigma)];
    }
    const float biso = at.P[job::atom_index::kBiso];
    if (!tb_known || std::bit_cast<std::uint32_t>(biso) != last_biso) {
      last_tb = std::exp(-biso * s2);
      last_biso = std::bit_cast<std::uint32_t>(biso);
      tb_known = true;
    }
    const float tb = last_tb, occ = at.P[job::atom_index::kOcc];
    const auto a = uz(i);
    w.u[a] = occ * tb * f, w.v[a] = occ * tb * fpp;
    w.x[a] = at.P[job::atom_index::kX], w.y[a] = at.P[job::atom_index::kY], w.z[a] = at.P[job::atom_index::kZ];
    const float b[6] = {at.P[job::atom_index::kBeta11], at.P[job::atom_index::kBeta22],
                        at.P[job::atom_index::kBeta33], at.P[job::atom_index::kBeta12],
                        at.P[job::atom_index::kBeta13], at.P[job::atom_index::kBeta23]};
    for (std::size_t c = 0; c < 6; ++c) {
      w.beta[c][a] = b[c];
      any_aniso |= b[c] != 0.0f;
    }
    if (!derivatives) continue;
    // Only an atom with a refined item needs its index sums.
    bool refined = false;
    for (int item : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) {
      const int number = at.N[ix(item)];
      refined |= number >= 1 && number <= np && (item < 13 || at.N_t >= 2);
    }
    if (refined) {
      w.refined.push_back(i);
      w.factors[a] = {f, fpp, tb};
    }
  }

  // The terms of every operator and atom. An isotropic atom among
  // anisotropic ones has T = exp(-0) = 1 exactly, as on its own.
  const int terms = nsym * nat;
  for (int s = 0; s < nsym; ++s) {
    const auto o = uz(s) * uz(nat);
    const std::array<float, 6> hq = {w.hq[0][uz(s)], w.hq[1][uz(s)], w.hq[2][uz(s)],
                                     w.hq[3][uz(s)], w.hq[4][uz(s)], w.hq[5][uz(s)]};
    auto phases = any_aniso ? &operator_phases<true> : &operator_phases<false>;
    phases(nat, w.h0[uz(s)], w.h1[uz(s)], w.h2[uz(s)], w.th[uz(s)], hq, w.x.data(), w.y.data(), w.z.data(),
           w.beta[0].data(), w.beta[1].data(), w.beta[2].data(), w.beta[3].data(), w.beta[4].data(),
           w.beta[5].data(), w.r.data() + o, w.q.data() + o);
  }
  // The sines for S, and for the x derivatives of C in any case.
  const bool sines = acentric || !w.refined.empty();
  if (any_aniso) {
    if (sines) phase_terms<true, true>(terms, w.r.data(), w.q.data(), w.tc.data(), w.ts.data());
    else phase_terms<true, false>(terms, w.r.data(), w.q.data(), w.tc.data(), w.ts.data());
  } else {
    if (sines) phase_terms<false, true>(terms, w.r.data(), w.q.data(), w.tc.data(), w.ts.data());
    else phase_terms<false, false>(terms, w.r.data(), w.q.data(), w.tc.data(), w.ts.data());
  }
  if (nsym > 0) {
    atom_term_sums(nsym, nat, w.tc.data(), w.C.data());
    if (acentric) atom_term_sums(nsym, nat, w.ts.data(), w.S.data());
  }

  float Ar = 0.0f, Br = 0.0f, Ai = 0.0f, Bi = 0.0f;
  for (int i = 0; i < nat; ++i) {
    const auto a = uz(i);
    const float C = nsym > 0 ? w.C[a] : 0.0f, S = nsym > 0 && acentric ? w.S[a] : 0.0f;
    Ar += w.u[a] * C;
    Br += w.u[a] * S;
    Ai += w.v[a] * C;
    Bi += w.v[a] * S;
  }
  // The index sums of the refined atoms (S is 0 for a centric phase: no x
  // derivative through it).
  for (const int i : w.refined) {
    const auto a = uz(i);
    Atom_Sums sm;
    sm.C = nsym > 0 ? w.C[a] : 0.0f;
    sm.S = nsym > 0 && acentric ? w.S[a] : 0.0f;
    for (int s = 0; s < nsym; ++s) {
      const auto o = uz(s);
      const std::size_t t = o * uz(nat) + a;
      const float tc = w.tc[t], tsf = w.ts[t], ts = acentric ? tsf : 0.0f;
      const float hp[3] = {w.h0[o], w.h1[o], w.h2[o]};
      for (std::size_t c = 0; c < 3; ++c) {
        sm.hs[c] += hp[c] * tsf;
        if (acentric) sm.hc[c] += hp[c] * tc;
      }
      for (std::size_t c = 0; c < 6; ++c) {
        sm.qc[c] += w.hq[c][o] * tc;
        sm.qs[c] += w.hq[c][o] * ts;
      }
    }
    w.sums[a] = sm;
  }

  const auto& ms = job::Microstructure(p);
  const int irf = ms.Irf[ix(n)];
  float* asfa = reflection_entry(j.Arrays.ASFA, k, n);
  float* bsfa = reflection_entry(j.Arrays.BSFA, k, n);
  if (irf == 3 || irf == -4) {
    const float mm = m != 0.0f ? m : 1.0f;
    if (asfa != nullptr) Ar += *asfa / mm;
    if (bsfa != nullptr) Br += *bsfa / mm;
  } else if (parts != nullptr) {
    parts->Has_A = asfa != nullptr, parts->A = (Ar - Bi) * m;
    parts->Has_B = bsfa != nullptr, parts->B = (Br + Ai) * m;
  } else {
    if (asfa != nullptr) *asfa = (Ar - Bi) * m;
    if (bsfa != nullptr) *bsfa = (Br + Ai) * m;
  }
  const bool single = std::abs(irf) == 4 && std::abs(ms.Intensity_Data_Type[ix(n)]) < 2;
  const float cross = 2.0f * (Br * Ai - Bi * Ar);
  const float y = Ar * Ar + Br * Br + Ai * Ai + Bi * Bi + (single ? cross : 0.0f);
  if (job::Pattern(n).Fou != 0) {
    const float t = cross + Ar * Ar + Br * Br + Ai * Ai + Bi * Bi;
    // The phase of (Ar - Bi) + i (Br + Ai) in [0, 2 pi).
    float phase = 0.0f;
    if (std::fabs(t) >= 1.0e-5f) phase = std::atan2(Br + Ai, Ar - Bi);
    else if (Ar - Bi < 0.0f) phase = 3.1415927f;
    if (phase < 0.0f) phase += kTwoPi;
    if (phase >= kTwoPi) phase = 0.0f;
    if (float* fh = reflection_entry(j.Arrays.FHASEN, k, n)) {
      if (parts != nullptr) {
        parts->Has_Phase = true, parts->Phase = phase;
      } else {
        *fh = phase;
      }
    }
  }
  f2 = y * m2;
  if (!derivatives) return;

  // dY = 2 [(Ar + s Bi) dAr + (Br - s Ai) dBr + (Ai - s Br) dAi + (Bi + s Ar) dBi] with s = 1 for
  // the single-wavelength |F(h)|^2 (cross term kept), else 0.
  const float sg = single ? 1.0f : 0.0f;
  const float gAr = 2.0f * (Ar - sg * Bi), gBr = 2.0f * (Br + sg * Ai);
  const float gAi = 2.0f * (Ai + sg * Br), gBi = 2.0f * (Bi - sg * Ar);
  float* deriv = own ? deriv_out.data() : j.Arrays.DERIV.data();
  const std::size_t deriv_size = own ? deriv_out.size() : j.Arrays.DERIV.size();
  for (const int i : w.refined) {
    const job::Atom_Record& at = job::Atom(offset + i + 1);
    const auto ai = uz(i);
    const Atom_Sums& a = w.sums[ai];
    const auto& fc = w.factors[ai];
    const float u = w.u[ai], v = w.v[ai];
    // dY by C and S of the atom (times dC, dS).
    const float yc = gAr * u + gAi * v, ys = gBr * u + gBi * v;
    auto add = [&](int item, float value) {
      const int number = at.N[ix(item)];
      if (number >= 1 && number <= np && ix(number) < deriv_size) deriv[ix(number)] += at.M[ix(item)] * value * m2;
    };
    for (std::size_t c = 0; c < 3; ++c) add(static_cast<int>(c) + 1, kTwoPi * (-yc * a.hs[c] + ys * a.hc[c]));
    add(4, -s2 * (yc * a.C + ys * a.S));
    // By Occ directly (well defined at occ = 0).
    {
      const float du = fc[2] * fc[0], dv = fc[2] * fc[1];
      add(5, (gAr * du + gAi * dv) * a.C + (gBr * du + gBi * dv) * a.S);
    }
    if (at.N_t >= 2)
      for (std::size_t c = 0; c < 6; ++c) add(13 + static_cast<int>(c), -(yc * a.qc[c] + ys * a.qs[c]));
  }
}

}  // namespace refine::scattering
