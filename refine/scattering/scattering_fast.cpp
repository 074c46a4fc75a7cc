// The crystal structure factor of the fast constant-wavelength route: atoms
// with the Gaussian form factors of their species (plus f', with f''),
// isotropic and anisotropic temperature factors, one pass over atoms and
// operators that keeps per atom the first- and second-order index sums of
// the cosine and sine terms, so that the derivatives of |F|^2 by x, y, z,
// Biso, Occ and the betas need no second pass. The scratch is the calling
// thread's own; with its own derivative row and stored parts a call shares
// nothing it writes, so reflections may be computed on any thread.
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

namespace refine::scattering {

namespace {

constexpr float kTwoPi = 6.2831855f;

inline std::size_t ix(int i) noexcept { return static_cast<std::size_t>(i - 1); }

// The per-atom sums of one reflection: C = sum T cos(phi), S = sum T sin(phi),
// their first-order index sums (x derivatives) and second-order sums (beta
// derivatives).
struct Atom_Sums {
  float C = 0.0f, S = 0.0f;
  std::array<float, 3> hs{}, hc{};  // sum h'_i T sin, sum h'_i T cos
  std::array<float, 6> qc{}, qs{};  // sum q_j T cos, sum q_j T sin; q = h1^2, h2^2, h3^2, 2h1h2, 2h1h3, 2h2h3
};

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

  thread_local std::vector<Atom_Sums> sums;
  thread_local std::vector<std::array<float, 4>> factors;  // f, f'', T_B, occ
  if (sums.size() < static_cast<std::size_t>(nat)) {
    sums.resize(static_cast<std::size_t>(nat));
    factors.resize(static_cast<std::size_t>(nat));
  }
  // Operators: h' = h R and h.t once per reflection.
  thread_local std::vector<std::array<float, 4>> hp;
  if (hp.size() < static_cast<std::size_t>(nsym)) hp.resize(static_cast<std::size_t>(nsym));
  for (int s = 0; s < nsym; ++s) {
    const auto& op = ops[static_cast<std::size_t>(s)];
    auto& o = hp[static_cast<std::size_t>(s)];
    for (std::size_t i = 0; i < 3; ++i)
      o[i] = h[0] * static_cast<float>(op.Rot[0][i]) + h[1] * static_cast<float>(op.Rot[1][i]) +
             h[2] * static_cast<float>(op.Rot[2][i]);
    o[3] = h[0] * op.Trans[0] + h[1] * op.Trans[1] + h[2] * op.Trans[2];
  }

  float Ar = 0.0f, Br = 0.0f, Ai = 0.0f, Bi = 0.0f;
  // Each species' f + f' once per reflection, and exp(-Biso s2) once per run
  // of atoms with the same Biso (the same operations, so the same bits).
  std::array<float, job::kMaxSpecies + 1> f_of{};
  std::array<bool, job::kMaxSpecies + 1> f_known{};
  std::uint32_t last_biso = 0;
  float last_tb = 0.0f;
  bool tb_known = false;
  for (int i = 0; i < nat; ++i) {
    const int g = offset + i + 1;
    const job::Atom_Record& at = job::Atom(g);
    const int sigma = species.Atom_Species[ix(g)];
    float f = 0.0f, fpp = 0.0f;
    if (sigma >= 1 && sigma <= job::kMaxSpecies) {
      const auto si = static_cast<std::size_t>(sigma);
      if (!f_known[si]) {
        const auto& rec = species.Species_Record[ix(sigma)];
        float v = rec[8];
        for (std::size_t q = 0; q < 4; ++q) v += rec[2 * q] * std::exp(-rec[2 * q + 1] * s2);
        f_of[si] = v + species.Species_F_Prime[ix(sigma)];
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
    factors[static_cast<std::size_t>(i)] = {f, fpp, tb, occ};
    const float b11 = at.P[job::atom_index::kBeta11], b22 = at.P[job::atom_index::kBeta22],
                b33 = at.P[job::atom_index::kBeta33], b12 = at.P[job::atom_index::kBeta12],
                b13 = at.P[job::atom_index::kBeta13], b23 = at.P[job::atom_index::kBeta23];
    const bool aniso = b11 != 0.0f || b22 != 0.0f || b33 != 0.0f || b12 != 0.0f || b13 != 0.0f || b23 != 0.0f;
    Atom_Sums& a = sums[static_cast<std::size_t>(i)];
    a = Atom_Sums{};
    // Only an atom with a refined item needs its derivative sums.
    bool refined = false;
    if (derivatives)
      for (int item : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) {
        const int number = at.N[ix(item)];
        refined |= number >= 1 && number <= np && (item < 13 || at.N_t >= 2);
      }
    const float x0 = at.P[job::atom_index::kX], x1 = at.P[job::atom_index::kY], x2 = at.P[job::atom_index::kZ];
    for (int s = 0; s < nsym; ++s) {
      const auto& o = hp[static_cast<std::size_t>(s)];
      const float phi = kTwoPi * (o[0] * x0 + o[1] * x1 + o[2] * x2 + o[3]);
      const std::array<float, 6> q = {o[0] * o[0], o[1] * o[1], o[2] * o[2],
                                      2.0f * o[0] * o[1], 2.0f * o[0] * o[2], 2.0f * o[1] * o[2]};
      const float T = aniso ? std::exp(-(b11 * q[0] + b22 * q[1] + b33 * q[2] + b12 * q[3] + b13 * q[4] + b23 * q[5]))
                            : 1.0f;
      const float sn = std::sin(phi);
      const float tc = T * std::cos(phi), tsf = T * sn;  // the x derivative of C needs the sine in any case
      const float ts = acentric ? tsf : 0.0f;
      a.C += tc;
      a.S += ts;
      if (!refined) continue;
      for (std::size_t c = 0; c < 3; ++c) {
        a.hs[c] += o[c] * tsf;
        a.hc[c] += o[c] * tc;
      }
      for (std::size_t c = 0; c < 6; ++c) {
        a.qc[c] += q[c] * tc;
        a.qs[c] += q[c] * ts;
      }
    }
    if (!acentric) a.hc = {};  // S is 0 for a centric phase: no x derivative through it
    const float u = occ * tb * f, v = occ * tb * fpp;
    Ar += u * a.C;
    Br += u * a.S;
    Ai += v * a.C;
    Bi += v * a.S;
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
  for (int i = 0; i < nat; ++i) {
    const job::Atom_Record& at = job::Atom(offset + i + 1);
    const Atom_Sums& a = sums[static_cast<std::size_t>(i)];
    if (a.hs == std::array<float, 3>{} && a.hc == std::array<float, 3>{} && a.qc == std::array<float, 6>{} &&
        a.qs == std::array<float, 6>{}) {
      // No refined item (or no index sums): only Biso and Occ could act, and they are not refined either.
      bool any = false;
      for (int item : {4, 5}) any |= at.N[ix(item)] >= 1 && at.N[ix(item)] <= np;
      if (!any) continue;
    }
    const auto& fc = factors[static_cast<std::size_t>(i)];
    const float u = fc[3] * fc[2] * fc[0], v = fc[3] * fc[2] * fc[1];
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
