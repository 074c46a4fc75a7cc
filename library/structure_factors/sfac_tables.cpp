// The list route: allocation and first fill of the per-reflection tables, the
// geometric and thermal tables, the cosine and sine sums, the summations into
// the reflection list, the update of a few moved atoms, and the single-
// reflection set-up. Centring and the centre of symmetry are folded into the
// form-factor tables once, here. Error state: Sfac_Error / Sfac_Error_Text.
#include <array>
#include <cmath>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "foundations/maths_state.h"
#include "foundations/strings_text.h"
#include "structure_factors/sfac_internal.h"

namespace tavelox::structure_factors {

namespace {

using detail::Radiation;

// A table larger than this many elements is storage that cannot be obtained
// (a corrupt count must not exhaust the memory).
constexpr long long kMax_Table_Elements = 1LL << 31;

// Old storage is given up before the new is requested, so a large table need not coexist with its
// predecessor. On failure the caller's message goes into the error state and false comes back,
// which lets a chain of calls stop at the first table that does not fit.
template <typename T>
bool allocate(std::vector<T>& v, long long n, const char* message) {
  v.clear();
  v.shrink_to_fit();
  // The count arrives as a 64-bit product, so an oversized request is still seen at its true size:
  // 50000 atoms by 50000 reflections is 2.5e9, above 2147483648, and is refused before any memory
  // is asked for.
  if (n > kMax_Table_Elements) {
    detail::set_sfac_error(message);
    return false;
  }
  try {
    detail::zeroed(v, n);
  } catch (const std::bad_alloc&) {
    detail::set_sfac_error(message);
    return false;
  }
  return true;
}

// Row-major position: r picks a row of n entries and j the place within it, so r = 2, n = 5, j = 3
// gives 13. Both factors are widened before the multiplication, which keeps a large table from
// overflowing int.
std::size_t idx(int r, int n, int j) noexcept {
  return static_cast<std::size_t>(r) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j);
}

// The extents are -1 while a set-up is under way or after a failed allocation, so the test on N
// turns such a state away whatever counts are passed.
bool extents_match(const Sfac_Module_Data& d, int n, int m, int p) noexcept {
  return d.N == n && d.M == m && d.P == p && d.N >= 0;
}

// Multiplies in place, so it may run only once per fill; a second call would apply the factor
// again. Centric_Code 2 with Num_Centring 2 gives 4, while a Num_Centring of 0 or 1 changes
// nothing.
void scale(std::vector<float>& v, const symmetry::SpaceGroup_Type& grp) {
  for (float& x : v) {
    if (grp.Centric_Code == 2) x *= 2.0f;
    if (grp.Num_Centring >= 2) x *= static_cast<float>(grp.Num_Centring);
  }
}

// Cosine and sine sums of atom j for reflection r (anisotropic factor of an
// "aniso" atom included).
void ab_entry(Sfac_Module_Data& d, const atoms::Atom_Type& a, int j, int r, int code) noexcept {
  const int p = d.P;
  const bool aniso = detail::is_aniso(a);
  double c = 0.0;
  double s = 0.0;
  for (int k = 0; k < p; ++k) {
    const std::size_t o = idx(r, p, k);
    const Vec3<int>& hr = d.HR[o];
    const float phi = detail::phase_angle(hr, d.HTR[o], a.X);
    // The anisotropic factor depends on the rotated indices and so differs from operator to
    // operator. It has to multiply each term here and cannot be taken out of the sum into
    // Occ_DW_Table.
    const float t = aniso ? detail::aniso_factor(a.U, static_cast<float>(hr[0]), static_cast<float>(hr[1]),
                                                 static_cast<float>(hr[2]))
                          : 1.0f;
    float cp = 0.0f, sp = 0.0f;
    detail::cos_sin(phi, cp, sp);
    c += static_cast<double>(t * cp);
    // With code 2 the inverse of each operator would cancel its sine, so s stays zero and Bj is
    // stored as 0.
    if (code != 2) s += static_cast<double>(t * sp);
  }
  const std::size_t e = idx(r, d.N, j);
  d.Aj[e] = static_cast<float>(c);
  d.Bj[e] = static_cast<float>(s);
}

// Scratch arrays of Build_AB_Tables: coordinates split by axis, double-precision sums per atom,
// and the indices of the anisotropic atoms.
struct Soa_Work {
  std::vector<float> x, y, z;
  std::vector<double> c, s;
  std::vector<int> aniso;
};

// Each thread owns one work area whose capacity survives between calls, so repeated table builds
// need no fresh allocation. The contents survive too, and the user must reset whatever it
// accumulates into.
Soa_Work& soa_work() {
  thread_local Soa_Work w;
  return w;
}

// One operator's terms for n isotropic atoms: the phase as phase_angle forms
// it, cosine and sine added into c and s (for a group centric at the origin
// the sines are dropped afterwards: the loop vectorises only with both).
// AVX2 where the processor has it (no FMA: the same roundings on every
// machine).
__attribute__((target_clones("avx2", "default"))) void cos_sin_sums(float h0, float h1, float h2, float t,
                                                                    const float* x, const float* y, const float* z,
                                                                    double* c, double* s, std::size_t n) noexcept {
  for (std::size_t j = 0; j < n; ++j) {
    // The order of the operations matters for the rounding: a regrouped sum could differ in the
    // last bits from the phase that ab_entry gets for the same atom.
    const float arg = h0 * x[j] + h1 * y[j] + h2 * z[j] + t;
    const auto phi = static_cast<float>(static_cast<double>(arg) * detail::kTwoPi);
    float cp = 0.0f, sp = 0.0f;
    detail::cos_sin(phi, cp, sp);
    c[j] += static_cast<double>(cp);
    s[j] += static_cast<double>(sp);
  }
}

// Sums over the atoms of one reflection in four independent chains (the
// order of the additions is free; each term is formed as the layout says).
__attribute__((target_clones("avx2", "default"))) void xray_sums(const float* w, const float* f, const float* fpp,
                                                                 const float* aj, const float* bj, std::size_t n,
                                                                 bool centric, double& a, double& b) noexcept {
  double a0 = 0, a1 = 0, a2 = 0, a3 = 0, b0 = 0, b1 = 0, b2 = 0, b3 = 0;
  auto term = [&](std::size_t j, double& pa, double& pb) {
    // Each term is the product (f + i f'')(wa + i wb), with wa and wb the weighted cosine and sine
    // sums. In the centric case wb is zero, which leaves wa f for the real part and wa f'' for the
    // imaginary part.
    const double wa = static_cast<double>(w[j]) * aj[j];
    if (centric) {
      pa += wa * f[j];
      pb += wa * fpp[j];
    } else {
      const double wb = static_cast<double>(w[j]) * bj[j];
      pa += wa * f[j] - wb * fpp[j];
      pb += wb * f[j] + wa * fpp[j];
    }
  };
  std::size_t j = 0;
  // Atoms are taken in blocks of four, one per chain, and the remainder goes into the first chain.
  // With n = 10 the blocks start at 0 and 4, and atoms 8 and 9 are added to a0 and b0.
  for (; j + 4 <= n; j += 4) {
    term(j, a0, b0);
    term(j + 1, a1, b1);
    term(j + 2, a2, b2);
    term(j + 3, a3, b3);
  }
  for (; j < n; ++j) term(j, a0, b0);
  a = (a0 + a1) + (a2 + a3);
  b = (b0 + b1) + (b2 + b3);
}

// Same four-chain scheme as xray_sums, but the scattering length is real and independent of the
// reflection: len has one entry per atom, and there is no cross term between cosine and sine sums.
// In the centric case b comes out as exactly 0.
void neutron_sums(const float* w, const float* len, const float* aj, const float* bj, std::size_t n, bool centric,
                  double& a, double& b) noexcept {
  double a0 = 0, a1 = 0, a2 = 0, a3 = 0, b0 = 0, b1 = 0, b2 = 0, b3 = 0;
  auto term = [&](std::size_t j, double& pa, double& pb) {
    const double wb = static_cast<double>(w[j]) * len[j];
    pa += aj[j] * wb;
    if (!centric) pb += bj[j] * wb;
  };
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    term(j, a0, b0);
    term(j + 1, a1, b1);
    term(j + 2, a2, b2);
    term(j + 3, a3, b3);
  }
  for (; j < n; ++j) term(j, a0, b0);
  a = (a0 + a1) + (a2 + a3);
  b = (b0 + b1) + (b2 + b3);
}

// Amplitude and phase are formed from the values already narrowed to single precision, so they
// agree with the A and B stored beside them. Negative angles are moved up by a full turn: A = 0, B
// = -2 gives Fc = 2 and a phase of 270 rather than -90.
void store(reflections::Reflection_Type& ref, double a, double b) noexcept {
  const auto af = static_cast<float>(a);
  const auto bf = static_cast<float>(b);
  ref.Fc = std::sqrt(af * af + bf * bf);
  float phase = maths::ArcTan2_Deg_sp(bf, af);
  if (phase < 0.0f) phase += 360.0f;
  ref.Phase = phase;
  ref.A = af;
  ref.B = bf;
}

// Electrons share the X-ray summation because their form factors also vary with the reflection and
// sit in AF0; only neutrons use the per-atom lengths in AFP.
void sum_by(Radiation rad, reflections::Reflection_List_Type& reflex, const atoms::Atom_List_Type& atm, int code) {
  if (rad == Radiation::Neutron) {
    Sum_SF_List_Neutron(reflex, atm, code);
  } else {
    Sum_SF_List_Xray(reflex, atm, code);
  }
}

std::string_view setup_code(Radiation rad) noexcept {
  switch (rad) {
    case Radiation::Electron: return "ELE";
    case Radiation::Neutron: return "NUC";
    default: return "XRA";
  }
}

}  // namespace

// ------------------------------------------------------------------ set-up

void Prepare_SF_Tables(const reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm,
                       const symmetry::SpaceGroup_Type& Grp, std::optional<std::string_view> Mode,
                       std::optional<float> Lambda, std::optional<int> Lun) {
  Clear_Error_Sfac();
  auto& d = Sfac_Data();
  // The counts are held in 64 bits so that n * m and p * m below cannot wrap before allocate
  // compares them with its limit.
  const long long n = detail::atom_count(Atm);
  const long long m = detail::reflection_count(Reflex);
  const long long p = detail::operator_count(Grp);
  // Readiness is withdrawn before anything is touched, so that every early exit leaves the list
  // tables marked as unusable.
  d.List_Tables_Ready = false;
  // AFP and AFPP are shared with the single-reflection route, whose data
  // are whole no longer.
  d.Single_Tables_Ready = false;
  // With the extents at -1 the table builders and summations return without indexing into tables
  // that may be only partly allocated.
  d.N = d.M = d.P = -1;
  if (!allocate(d.AF0, n * m, "Error on memory for AF0") || !allocate(d.AFP, n, "Error on memory for AFP") ||
      !allocate(d.AFPP, n, "Error on memory for AFPP") || !allocate(d.HR, p * m, "Error on memory for HR") ||
      !allocate(d.HTR, p * m, "Error on memory for HTR") ||
      !allocate(d.Lattice_Allowed, m, "Error on memory for HTR") ||
      !allocate(d.Occ_DW_Table, n * m, "Error on memory for Occ_DW_Table") ||
      !allocate(d.Aj, n * m, "Error in Memory for Aj(h)") || !allocate(d.Bj, n * m, "Error in Memory for Bj(h)")) {
    return;
  }
  // The extents must be set before the fill, since Build_HR_HTR_Tables compares them with its
  // arguments and would otherwise do nothing.
  d.N = static_cast<int>(n);
  d.M = static_cast<int>(m);
  d.P = static_cast<int>(p);
  Fill_Scattering_Tables(Reflex, Atm, Grp, Mode, Lambda, Lun);
  // The error state was cleared on entry, so an error here stems from this call, for example an
  // electron list that contains the 000 reflection. The extents then stay set but the ready flag
  // does not, and Compute_SF_Of_List will prepare the tables again.
  if (!Sfac_Error) {
    d.Sfac_Tables_Ready = true;
    d.List_Tables_Ready = true;
  }
}

void Prepare_SF_Tables_With_DW(const reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm,
                               const symmetry::SpaceGroup_Type& Grp, std::optional<std::string_view> Mode,
                               std::optional<float> Lambda, std::optional<int> Lun) {
  Prepare_SF_Tables(Reflex, Atm, Grp, Mode, Lambda, Lun);
  // N is negative only if the allocation failed. After an error in the fill alone, the weights are
  // still built.
  if (Sfac_Data().N >= 0) Build_Occ_DW_Table(Reflex, Atm);
}

void Fill_Scattering_Tables(const reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm,
                            const symmetry::SpaceGroup_Type& Grp, std::optional<std::string_view> Mode,
                            std::optional<float> Lambda, std::optional<int> Lun) {
  auto& d = Sfac_Data();
  Build_HR_HTR_Tables(Reflex, Grp);
  // Only the tables that the matching summation reads receive the symmetry factor: AF0 and AFPP
  // for X-rays and electrons, AFP for neutrons. The summations themselves apply no such factor.
  switch (detail::setup_radiation(Mode, true)) {
    case Radiation::Xray:
      Fill_AF0_Xray(Reflex, Atm, Lambda, Lun);
      scale(d.AF0, Grp);
      scale(d.AFPP, Grp);
      break;
    case Radiation::Electron:
      Fill_AF0_Electron(Reflex, Atm, Lun);
      scale(d.AF0, Grp);
      scale(d.AFPP, Grp);
      break;
    case Radiation::Neutron:
      Set_Fermi_Lengths(Atm, Lun);
      scale(d.AFP, Grp);
      break;
    case Radiation::Other: break;
  }
}

// Set-up for computing reflections one at a time: only the per-atom tables are allocated, with no
// table per reflection. Unlike the list route it does not call scale, so the symmetry factor is
// not folded in here.
void Set_Form_Factor_Tables(const atoms::Atom_List_Type& Atm, std::optional<std::string_view> Mode,
                            std::optional<float> Lambda, std::optional<int> Lun) {
  const Radiation rad = detail::setup_radiation(Mode, true);
  Clear_Error_Sfac();
  auto& d = Sfac_Data();
  const long long n = detail::atom_count(Atm);
  d.Single_Tables_Ready = false;
  // AFP and AFPP are shared with the list route: the list tables are no
  // longer whole.
  d.List_Tables_Ready = false;
  // This also disables the list functions: Modify_SF_Tables reports an error, the list summations
  // return without writing, and Compute_SF_Of_List prepares its tables afresh.
  d.N = d.M = d.P = -1;
  if (!allocate(d.AFP, n, "Error on memory for AFP") || !allocate(d.AFPP, n, "Error on memory for AFPP")) return;
  switch (rad) {
    case Radiation::Xray: Set_Xray_Coefficients(Atm, Lambda, false, Lun); break;
    case Radiation::Electron: Set_Xray_Coefficients(Atm, std::nullopt, true, Lun); break;
    case Radiation::Neutron: Set_Fermi_Lengths(Atm, Lun); break;
    case Radiation::Other: break;
  }
  if (!Sfac_Error) {
    d.Sfac_Tables_Ready = true;
    d.Single_Tables_Ready = true;
  }
}

// ------------------------------------------------------------------ tables

void Build_HR_HTR_Tables(const reflections::Reflection_List_Type& Reflex, const symmetry::SpaceGroup_Type& Grp) {
  auto& d = Sfac_Data();
  const int m = detail::reflection_count(Reflex);
  const int p = detail::operator_count(Grp);
  // Tables sized for another list or group are left untouched, and no error is raised.
  if (d.M != m || d.P != p) return;
  for (int r = 0; r < m; ++r) {
    const Vec3<int>& h = Reflex.Ref[static_cast<std::size_t>(r)].H;
    d.Lattice_Allowed[static_cast<std::size_t>(r)] =
        Lattice_Allowed_Hkl({static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])}, Grp);
    for (int s = 0; s < p; ++s) {
      const auto& op = Grp.Ops[static_cast<std::size_t>(s)];
      const std::size_t o = idx(r, p, s);
      // For an operator (R, t) the phase h.(Rx + t) splits into (hR).x + h.t. Neither hR nor h.t
      // depends on the atoms, so both are stored once and remain valid when atoms move. The
      // translation part uses the original h: indices 0 3 0 with a translation of 0, 1/2, 1/2 give
      // 1.5.
      d.HR[o] = reflections::Hkl_Times_Matrix_I(h, op.Rot);
      d.HTR[o] = static_cast<float>(h[0]) * op.Trans[0] + static_cast<float>(h[1]) * op.Trans[1] +
                 static_cast<float>(h[2]) * op.Trans[2];
    }
  }
}

void Build_Occ_DW_Table(const reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm) {
  auto& d = Sfac_Data();
  const int n = detail::atom_count(Atm);
  const int m = detail::reflection_count(Reflex);
  if (d.N != n || d.M != m) return;
  for (int r = 0; r < m; ++r) {
    const float s = Reflex.Ref[static_cast<std::size_t>(r)].S;
    const float s2 = s * s;
    for (int j = 0; j < n; ++j) {
      const auto& a = Atm.Atom[static_cast<std::size_t>(j)];
      // Occupancy times the isotropic factor: Occ 0.5, Biso 2 and S 0.5 give 0.5 * exp(-0.5),
      // about 0.303. Anisotropic atoms get this weight too; their own factor is already inside Aj
      // and Bj and multiplies it in the sums.
      d.Occ_DW_Table[idx(r, n, j)] = a.Occ * std::exp(-a.Biso * s2);
    }
  }
}

void Build_AB_Tables(int N_Ref, const atoms::Atom_List_Type& Atm, const symmetry::SpaceGroup_Type& Grp) {
  auto& d = Sfac_Data();
  const int n = detail::atom_count(Atm);
  if (d.N != n || d.P != detail::operator_count(Grp)) return;
  // The whole tables are cleared, not just the rows rebuilt below, so with N_Ref smaller than the
  // list the remaining reflections hold zeros instead of sums from earlier coordinates.
  std::fill(d.Aj.begin(), d.Aj.end(), 0.0f);
  std::fill(d.Bj.begin(), d.Bj.end(), 0.0f);
  const int m = std::clamp(N_Ref, 0, d.M);
  // Isotropic atoms go through one loop over the atoms per operator, with
  // the coordinates side by side so that it vectorises; each phase and sum is
  // formed exactly as ab_entry forms it, which the anisotropic atoms use.
  Soa_Work& w = soa_work();
  const auto nn = static_cast<std::size_t>(n);
  w.x.resize(nn);
  w.y.resize(nn);
  w.z.resize(nn);
  w.c.resize(nn);
  w.s.resize(nn);
  std::vector<int>& aniso = w.aniso;
  // The list still holds the indices of this thread's previous call, which may belong to a
  // different set of atoms.
  aniso.clear();
  for (std::size_t j = 0; j < nn; ++j) {
    const auto& a = Atm.Atom[j];
    w.x[j] = a.X[0];
    w.y[j] = a.X[1];
    w.z[j] = a.X[2];
    if (detail::is_aniso(a)) aniso.push_back(static_cast<int>(j));
  }
  const int code = Grp.Centric_Code;
  const int p = d.P;
  for (int r = 0; r < m; ++r) {
    // The sums run over the operators of one reflection, so they restart from zero for each row.
    std::fill(w.c.begin(), w.c.end(), 0.0);
    std::fill(w.s.begin(), w.s.end(), 0.0);
    for (int k = 0; k < p; ++k) {
      const std::size_t o = idx(r, p, k);
      const float h0 = static_cast<float>(d.HR[o][0]);
      const float h1 = static_cast<float>(d.HR[o][1]);
      const float h2 = static_cast<float>(d.HR[o][2]);
      const float t = d.HTR[o];
      cos_sin_sums(h0, h1, h2, t, w.x.data(), w.y.data(), w.z.data(), w.c.data(), w.s.data(), nn);
    }
    float* aj = d.Aj.data() + idx(r, n, 0);
    float* bj = d.Bj.data() + idx(r, n, 0);
    for (std::size_t j = 0; j < nn; ++j) {
      aj[j] = static_cast<float>(w.c[j]);
      bj[j] = code == 2 ? 0.0f : static_cast<float>(w.s[j]);
    }
    // Anisotropic atoms went through the isotropic loop as well, to keep it free of branches over
    // the atoms. Their entries are wrong until replaced here, so this must follow the copy above.
    for (const int j : aniso) ab_entry(d, Atm.Atom[static_cast<std::size_t>(j)], j, r, code);
  }
}

void Sum_SF_List_Xray(reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm, int Code) {
  auto& d = Sfac_Data();
  const int n = detail::atom_count(Atm);
  const int m = detail::reflection_count(Reflex);
  if (d.N != n || d.M != m) return;
  const auto nn = static_cast<std::size_t>(n);
  // AFPP has one value per atom for all reflections and is passed from its start, whereas the
  // other tables are entered at the row of the reflection.
  const float* fpp = d.AFPP.data();
  for (int r = 0; r < m; ++r) {
    const std::size_t e0 = idx(r, n, 0);
    double a = 0.0;
    double b = 0.0;
    xray_sums(d.Occ_DW_Table.data() + e0, d.AF0.data() + e0, fpp, d.Aj.data() + e0, d.Bj.data() + e0, nn, Code == 2, a,
              b);
    // The sums cover only the reduced operators, with centring present as a constant factor. The
    // cancellation between centring translations therefore never shows up in them, and a
    // reflection forbidden by the lattice has to be set to zero explicitly.
    if (d.Lattice_Allowed[static_cast<std::size_t>(r)] == 0) a = b = 0.0;
    store(Reflex.Ref[static_cast<std::size_t>(r)], a, b);
  }
}

void Sum_SF_List_Neutron(reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm, int Code) {
  auto& d = Sfac_Data();
  const int n = detail::atom_count(Atm);
  const int m = detail::reflection_count(Reflex);
  if (d.N != n || d.M != m) return;
  const auto nn = static_cast<std::size_t>(n);
  const float* len = d.AFP.data();
  for (int r = 0; r < m; ++r) {
    const std::size_t e0 = idx(r, n, 0);
    double a = 0.0;
    double b = 0.0;
    neutron_sums(d.Occ_DW_Table.data() + e0, len, d.Aj.data() + e0, d.Bj.data() + e0, nn, Code == 2, a, b);
    if (d.Lattice_Allowed[static_cast<std::size_t>(r)] == 0) a = b = 0.0;
    auto& ref = Reflex.Ref[static_cast<std::size_t>(r)];
    // With real scattering lengths a centric sum has no imaginary part, so the phase follows from
    // the sign alone: A = -3 gives Fc = 3 and phase 180. The X-ray sum cannot take this shortcut,
    // because f'' can make B nonzero.
    if (Code == 2) {
      const auto af = static_cast<float>(a);
      ref.Fc = std::fabs(af);
      ref.Phase = af < 0.0f ? 180.0f : 0.0f;
      ref.A = af;
      ref.B = 0.0f;
    } else {
      store(ref, a, b);
    }
  }
}

// Recomputes only the table entries of the listed atoms, then sums over all atoms again. The form
// factors and the operator tables are used as they stand, so the tables must already have been
// prepared for the same list, atom count and operators.
void Modify_SF_Tables(reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm,
                      const symmetry::SpaceGroup_Type& Grp, std::span<const int> List, int N_List,
                      std::optional<std::string_view> Mode, std::optional<std::string_view> Rad) {
  auto& d = Sfac_Data();
  const int n = detail::atom_count(Atm);
  const int m = detail::reflection_count(Reflex);
  if (!extents_match(d, n, m, detail::operator_count(Grp))) {
    detail::set_sfac_error("Modify_SF_Tables: the structure-factor tables are not prepared for this list");
    return;
  }
  const Radiation rad = detail::sum_radiation(Rad);
  if (rad == Radiation::Other) {
    detail::set_sfac_error("Modify_SF_Tables: unknown radiation code ", textio::trim_right(*Rad));
    return;
  }
  const std::string mode = strings::Upper_Case_Copy(textio::padded(Mode ? *Mode : "CO", 2));
  const int count = std::clamp(N_List, 0, static_cast<int>(List.size()));
  for (int i = 0; i < count; ++i) {
    // List holds atom numbers counted from 1, so an entry of 1 means index 0. Numbers outside the
    // atom list are passed over without an error.
    const int j = List[static_cast<std::size_t>(i)] - 1;
    if (j < 0 || j >= n) continue;
    const auto& a = Atm.Atom[static_cast<std::size_t>(j)];
    // A moved atom changes only its cosine and sine sums. Its weights are not refreshed in this
    // mode, so a changed Occ or Biso needs the "TH" branch.
    if (mode == "CO") {
      for (int r = 0; r < m; ++r) ab_entry(d, a, j, r, Grp.Centric_Code);
    } else if (mode == "TH") {
      for (int r = 0; r < m; ++r) {
        const float s = Reflex.Ref[static_cast<std::size_t>(r)].S;
        d.Occ_DW_Table[idx(r, n, j)] = a.Occ * std::exp(-a.Biso * s * s);
        // The anisotropic factor is part of Aj and Bj, so a thermal change of such an atom needs
        // those entries as well as its weight.
        if (detail::is_aniso(a)) ab_entry(d, a, j, r, Grp.Centric_Code);
      }
    }
  }
  // Runs even if no atom was updated, so an empty List still rewrites the calculated values in
  // Reflex.
  sum_by(rad, Reflex, Atm, Grp.Centric_Code);
}

void Compute_SF_Of_List(const atoms::Atom_List_Type& Atm, const symmetry::SpaceGroup_Type& Grp,
                        reflections::Reflection_List_Type& Reflex, std::optional<std::string_view> Mode,
                        std::optional<float> Lambda) {
  auto& d = Sfac_Data();
  const Radiation rad = detail::sum_radiation(Mode);
  if (rad == Radiation::Other) {
    detail::set_sfac_error("Compute_SF_Of_List: unknown radiation code ", textio::trim_right(*Mode));
    return;
  }
  // Lambda matters only when the tables are prepared here. If they are already marked ready, it is
  // ignored and Mode merely selects the summation, not new form factors.
  if (!d.List_Tables_Ready) Prepare_SF_Tables(Reflex, Atm, Grp, setup_code(rad), Lambda);
  const int n = detail::atom_count(Atm);
  const int m = detail::reflection_count(Reflex);
  if (!extents_match(d, n, m, detail::operator_count(Grp))) {
    // A failed allocation in the preparation, or a list, atom count or group
    // other than those the tables were prepared for.
    if (!Sfac_Error) {
      detail::set_sfac_error("Compute_SF_Of_List: the structure-factor tables are not prepared for this list");
    }
    return;
  }
  // Weights and cosine and sine sums are rebuilt on every call, so changes in position, occupancy
  // or thermal parameters take effect without a new preparation. Both must be done before the
  // summation reads them.
  Build_Occ_DW_Table(Reflex, Atm);
  Build_AB_Tables(m, Atm, Grp);
  sum_by(rad, Reflex, Atm, Grp.Centric_Code);
}

void List_SF_Reflections(int Lun, const reflections::Reflection_List_Type& Reflex,
                         std::optional<std::string_view> Mode) {
  std::string_view title = "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)";
  // The underline has the length of the title without its four leading blanks, so rule has to
  // change together with the title text.
  std::size_t rule = 49;
  if (Mode) {
    const std::string code = textio::padded(*Mode, 3);
    if (code == "NUC" || code == "nuc") {
      title = "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)";
      rule = 51;
    } else if (code == "ELE" || code == "ele") {
      title = "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(ELECTRONS)";
      rule = 52;
    }
    textio::write_record(Lun, "");
    textio::write_record(Lun, "");
  }
  textio::write_record(Lun, title);
  textio::write_record(Lun, "    " + std::string(rule, '='));
  textio::write_record(Lun, "");
  textio::write_record(Lun,
                       "   H   K   L   Mult    SinTh/Lda       dspc          |Fc|         Phase          F-Real        "
                       "F-Imag       |Fc|^2      Num");
  textio::write_record(Lun, "");
  const int m = detail::reflection_count(Reflex);
  for (int i = 0; i < m; ++i) {
    const auto& r = Reflex.Ref[static_cast<std::size_t>(i)];
    std::string line;
    for (int k = 0; k < 3; ++k) textio::put_i(line, r.H[static_cast<std::size_t>(k)], 4);
    textio::put_i(line, r.Mult, 5);
    // S is sin(theta)/lambda, so the spacing printed after it is 1/(2S): an S of 0.25 gives 2.0.
    textio::put_f(line, r.S, 14, 5);
    // A 000 reflection has no spacing: the field shows asterisks.
    textio::put_f(line, r.S != 0.0f ? 0.5f / r.S : 1.0e30f, 14, 5);
    textio::put_f(line, r.Fc, 14, 5);
    textio::put_f(line, r.Phase, 14, 5);
    textio::put_f(line, r.A, 14, 5);
    textio::put_f(line, r.B, 14, 5);
    textio::put_f(line, r.Fc * r.Fc, 14, 3);
    textio::put_i(line, i + 1, 8);
    textio::write_record(Lun, line);
  }
}

}  // namespace tavelox::structure_factors
