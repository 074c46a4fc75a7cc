// The structure factor of one reflection of a crystal phase, summed over the
// atoms and the operators of the phase's space group in one pass: each atom
// keeps the index sums its derivatives need, so no second operator loop runs.
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_internal.h"

namespace refine::scattering {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr int kListingUnit = 7;

// Atom items whose derivatives the routine forms: x, y, z, Biso, Occ and the
// six betas (items 1..5 and 13..18).
constexpr int kPositionItems = 3;
constexpr int kBetaItems = 6;
constexpr int kObjectItemsPastBeta = kObjectItems - 18;  // items 19..64

// The per-atom sums over the operators.
struct Atom_Sums {
  float c = 0.0f, s = 0.0f;                                // sum T cos(phi), T sin(phi)
  float dc_x[kPositionItems] = {}, ds_x[kPositionItems] = {};  // by x, y, z
  float dc_b[kBetaItems] = {}, ds_b[kBetaItems] = {};          // by beta11..beta23
  float dc_o[kObjectItemsPastBeta] = {}, ds_o[kObjectItemsPastBeta] = {};  // by items 19..64 of an object
};

// The derivatives need the totals, so each atom's operator sums are kept
// (in a fixed area: nothing is allocated per call) and combined afterwards.
struct Atom_Terms {
  Atom_Sums sums;
  float u = 0.0f, v = 0.0f, tb = 0.0f, f = 0.0f, fpp = 0.0f;
  bool used = false;
};

// f (with f') and f'' of species sigma at s2: the species table of a
// pattern with Nsc < 0, else the Gaussian sum (as an electron factor for
// electron diffraction).
void species_factor(int n, int sigma, float s2, bool electron, float& f, float& fpp) {
  const auto& species = job::Species_Table(n);
  const int nsc = job::Pattern(n).Nsc;
  const auto si = static_cast<std::size_t>(sigma - 1);
  fpp = species.Species_F_Double_Prime[si];
  if (nsc < 0 && sigma <= -nsc && species.Species_Table_Points[si] > 0) {
    float y = 1.0f;
    Interpolate_Species_Table(n, 2000.0f * std::sqrt(s2), sigma, y);
    f = y + species.Species_F_Prime[si];
  } else {
    const auto& rec = species.Species_Record[si];
    f = rec[8];
    for (std::size_t j = 0; j < 4; ++j) f += rec[2 * j] * std::exp(-rec[2 * j + 1] * s2);
    f += species.Species_F_Prime[si];
    if (electron) f = (rec[10] - f) * 0.023934f / s2;
  }
}

// One atom's sums over its operators In..Fin (all when not both given),
// with their parts by x, y, z, the betas and an object's own items; an
// object's form factor (and f'') comes from its model per operator.
void operator_sums(int n, int p, int ga, int sigma, int nsym, const std::array<float, 3>& h, float s2, bool acentric,
                   bool derivatives, float& fpp, Atom_Sums& sm) {
  const auto& ops = codes::Phase_Areas(p).Space_Group.Ops;
  const auto& atom = job::Atom(ga);
  const bool object = sigma < 0;
  int first = 1, last = nsym;
  if (atom.In != 0 && atom.Fin != 0) {
    first = atom.In;
    last = atom.Fin < nsym ? atom.Fin : nsym;
  }
  if (first < 1) first = 1;
  const float x[3] = {atom.P[job::atom_index::kX], atom.P[job::atom_index::kY], atom.P[job::atom_index::kZ]};
  const float* beta = &atom.P[job::atom_index::kBeta11];
  for (int u = first; u <= last; ++u) {
    const auto& op = ops[static_cast<std::size_t>(u - 1)];
    float hp[3];
    for (std::size_t c = 0; c < 3; ++c)
      hp[c] = h[0] * static_cast<float>(op.Rot[0][c]) + h[1] * static_cast<float>(op.Rot[1][c]) +
              h[2] * static_cast<float>(op.Rot[2][c]);
    const float phi = kTwoPi * (x[0] * hp[0] + x[1] * hp[1] + x[2] * hp[2] + h[0] * op.Trans[0] +
                                h[1] * op.Trans[1] + h[2] * op.Trans[2]);
    const float hh[kBetaItems] = {hp[0] * hp[0],        hp[1] * hp[1],        hp[2] * hp[2],
                                  2.0f * hp[0] * hp[1], 2.0f * hp[0] * hp[2], 2.0f * hp[1] * hp[2]};
    float q = 0.0f;
    for (int b = 0; b < kBetaItems; ++b) q += beta[b] * hh[b];
    float t = std::exp(-q);
    if (object) {
      std::array<float, kObjectItems> d{};
      float ff = 1.0f;
      const std::array<float, 3> hpa = {hp[0], hp[1], hp[2]};
      Object_Form_Factor<float>(n, p, sigma, ga, s2, hpa, ff, fpp, derivatives ? std::span<float>(d) : std::span<float>(),
                                {});
      const float cp = std::cos(phi), sp = std::sin(phi);
      for (int o = 0; o < kObjectItemsPastBeta; ++o) {
        const float dv = d[static_cast<std::size_t>(18 + o)];
        if (dv == 0.0f) continue;
        sm.dc_o[o] += dv * t * cp;
        if (acentric) sm.ds_o[o] += dv * t * sp;
      }
      t *= ff;
    }
    const float tc = t * std::cos(phi), ts = t * std::sin(phi);
    sm.c += tc;
    for (int c = 0; c < kPositionItems; ++c) sm.dc_x[c] -= kTwoPi * hp[c] * ts;
    for (int b = 0; b < kBetaItems; ++b) sm.dc_b[b] -= hh[b] * tc;
    if (acentric) {
      sm.s += ts;
      for (int c = 0; c < kPositionItems; ++c) sm.ds_x[c] += kTwoPi * hp[c] * tc;
      for (int b = 0; b < kBetaItems; ++b) sm.ds_b[b] -= hh[b] * ts;
    }
  }
}

// The phase of A + iB into FHASEN (radians, 0 to 2 pi).
void store_phase(int k, int n, float ar, float br) {
  const float t = ar * ar + br * br;
  float sphi = std::fabs(t) < 1e-5f ? 0.0f : br / std::sqrt(t);
  if (sphi > 1.0f) sphi = 1.0f;
  if (sphi < -1.0f) sphi = -1.0f;
  float phase = std::fabs(t) >= 1e-6f ? std::asin(sphi) : 0.0f;
  if (ar < 0.0f) phase = kPi - phase;
  if (phase < 0.0f) {
    phase += kTwoPi;
    // A phase just below 0 rounds to 2 pi in single precision: the same angle as 0.
    if (phase >= kTwoPi) phase = 0.0f;
  }
  if (float* fh = detail::reflection_entry(job::Job().Arrays.FHASEN, k, n)) *fh = phase;
}

// The derivatives of F^2 by the atoms' items into DERIV, from dF^2 by the
// four sums.
void add_atom_derivatives(const std::array<Atom_Terms, job::kMaxAtoms>& terms, int nat, int offset, float s2,
                          float d_ar, float d_br, float d_ai, float d_bi) {
  auto& job_data = job::Job();
  auto& deriv = job_data.Arrays.DERIV;
  const std::size_t deriv_size = deriv.size();
  auto add = [&](const job::Atom_Record& atom, int item, float dc_u, float ds_u, float dc_v, float ds_v) {
    const auto it = static_cast<std::size_t>(item - 1);
    const int number = atom.N[it];
    if (number < 1 || static_cast<std::size_t>(number) > deriv_size) return;
    // The item moves by its multiplier times the shift of its parameter.
    const float multiplier = atom.M[it];
    deriv(static_cast<std::size_t>(number - 1)) +=
        multiplier * (d_ar * dc_u + d_br * ds_u + d_ai * dc_v + d_bi * ds_v);
  };
  for (int i = 1; i <= nat; ++i) {
    const auto& at = terms[static_cast<std::size_t>(i - 1)];
    if (!at.used) continue;
    const auto& atom = job::Atom(offset + i);
    const Atom_Sums& sm = at.sums;
    for (int c = 0; c < kPositionItems; ++c)
      add(atom, 1 + c, at.u * sm.dc_x[c], at.u * sm.ds_x[c], at.v * sm.dc_x[c], at.v * sm.ds_x[c]);
    add(atom, 4, -s2 * at.u * sm.c, -s2 * at.u * sm.s, -s2 * at.v * sm.c, -s2 * at.v * sm.s);
    const float du = at.tb * at.f, dv = at.tb * at.fpp;
    add(atom, 5, du * sm.c, du * sm.s, dv * sm.c, dv * sm.s);
    if (atom.N_t >= 2) {
      for (int b = 0; b < kBetaItems; ++b)
        add(atom, 13 + b, at.u * sm.dc_b[b], at.u * sm.ds_b[b], at.v * sm.dc_b[b], at.v * sm.ds_b[b]);
      for (int o = 0; o < kObjectItemsPastBeta; ++o)
        add(atom, 19 + o, at.u * sm.dc_o[o], at.u * sm.ds_o[o], at.v * sm.dc_o[o], at.v * sm.ds_o[o]);
    }
  }
}

}  // namespace

void Nuclear_SF_Crystal_Phase(int n, int k, int p, int nsym, int nat, int offset, int cen,
                              const std::array<float, 3>& h, float s2, float& f2) {
  f2 = 0.0f;
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return;
  auto& job_data = job::Job();
  const auto& species = job::Species_Table(n);
  const auto& pattern = job::Pattern(n);
  const auto& ms = job::Microstructure(p);
  const int jtyp = std::abs(job::Phase_Pattern(p, n).Jtyp);
  const int irf = ms.Irf[static_cast<std::size_t>(n - 1)];
  const bool electron = jtyp == 4;
  if (electron && !(s2 > 0.0f)) {
    std::string line = " => Electron structure factor not calculated at s = 0, reflection: ";
    tavelox::textio::put_i(line, k, 6);
    tavelox::textio::write_record(kListingUnit, line);
    return;
  }
  const auto& ops = codes::Phase_Areas(p).Space_Group.Ops;
  if (nsym > static_cast<int>(ops.size())) nsym = static_cast<int>(ops.size());
  if (offset < 0) offset = 0;
  if (offset + nat > job::kMaxAtoms) nat = job::kMaxAtoms - offset;
  const bool acentric = cen == 1;
  const int np = job_data.Control.Refined_Parameter_Count;
  const bool derivatives = np != 0 && std::abs(job_data.Control.Cry) < 2 && nat > 0 &&
                           job_data.Arrays.DERIV.allocated();

  // The sums A and B of f and of f'' over the atoms.
  float ar = 0.0f, br = 0.0f, ai = 0.0f, bi = 0.0f;
  static thread_local std::array<Atom_Terms, job::kMaxAtoms> terms;
  for (int i = 1; i <= nat; ++i) {
    const int ga = offset + i;
    auto& at = terms[static_cast<std::size_t>(i - 1)];
    at = Atom_Terms{};
    const auto& atom = job::Atom(ga);
    const int sigma = species.Atom_Species[static_cast<std::size_t>(ga - 1)];
    // Extended objects take their form factor, and their f'', from the
    // object models, once per operator.
    const bool object = sigma < 0;
    const float biso = atom.P[job::atom_index::kBiso], occ = atom.P[job::atom_index::kOcc];
    const float tb = std::exp(-biso * s2);
    float f = 1.0f, fpp = 0.0f;
    if (sigma >= 1 && sigma <= job::kMaxSpecies) species_factor(n, sigma, s2, electron, f, fpp);
    if ((object && sigma < job::kObjectWithoutSpecies) || sigma > job::kMaxSpecies) {
      detail::stop_for_atom(ga, "species number ", sigma);
      f2 = 0.0f;
      return;
    }
    Atom_Sums& sm = at.sums;
    operator_sums(n, p, ga, sigma, nsym, h, s2, acentric, derivatives, fpp, sm);
    at.u = occ * tb * f;
    at.v = occ * tb * fpp;
    at.tb = tb;
    at.f = f;
    at.fpp = fpp;
    at.used = true;
    ar += at.u * sm.c;
    ai += at.v * sm.c;
    br += at.u * sm.s;
    bi += at.v * sm.s;
  }

  // The given part of a phase with fixed contributions, or the values kept
  // for the listings; F^2 (with the cross term of single-crystal data).
  float* asfa = detail::reflection_entry(job_data.Arrays.ASFA, k, n);
  float* bsfa = detail::reflection_entry(job_data.Arrays.BSFA, k, n);
  if (irf == 3) {
    if (asfa != nullptr) ar += *asfa;
    if (bsfa != nullptr) br += *bsfa;
  } else {
    if (asfa != nullptr) *asfa = ar - bi;
    if (bsfa != nullptr) *bsfa = br + ai;
  }
  const bool cross = std::abs(irf) == 4 && std::abs(ms.Intensity_Data_Type[static_cast<std::size_t>(n - 1)]) < 2;
  f2 = ar * ar + br * br + ai * ai + bi * bi;
  if (cross) f2 += 2.0f * (ai * br - bi * ar);
  if (pattern.Fou != 0 || job_data.Control.Rpa == -1) store_phase(k, n, ar, br);

  if (!derivatives) return;
  // dF2 by the four sums.
  const float cr = cross ? 1.0f : 0.0f;
  const float d_ar = 2.0f * ar - 2.0f * cr * bi;
  const float d_br = 2.0f * br + 2.0f * cr * ai;
  const float d_ai = 2.0f * ai + 2.0f * cr * br;
  const float d_bi = 2.0f * bi - 2.0f * cr * ar;
  add_atom_derivatives(terms, nat, offset, s2, d_ar, d_br, d_ai, d_bi);
}

}  // namespace refine::scattering
