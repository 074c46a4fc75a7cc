// Test support of the magnetic structure factors: the cases of
// magsf_reference.tsv (numpy, scripts/scattering/magsf_reference.py), a job
// phase built from one of them, and central differences of an atom column.
#ifndef REFINE_SCATTERING_TESTS_TEST_SCATTERING_MAGNETIC_SF_SUPPORT_H
#define REFINE_SCATTERING_TESTS_TEST_SCATTERING_MAGNETIC_SF_SUPPORT_H

#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "testing/test_support_fixture_table.h"
#include "testing/test_support_resets.h"

namespace refine::scattering::test {

// Reads reference cases from a table, writes one of them into the global job areas and runs the
// intensity routine that the case names. The parsed cases are shared and constant, while the job
// state is global, so one build replaces much of what the previous one set. A build must come
// before any intensity call, because it sizes the arrays and fills the phase, atom and species
// data. Refinement numbers, derivative switches and hand-made changes to atoms come after the
// build, and the stored vectors are read last.
inline const bool kMagneticSfResets = tavelox::test_support::register_reset([] {
  codes::Reset_Codes();
  Reset_Magnetic_SF();
});

inline constexpr int kMagPattern = 1;
inline constexpr int kMagPhase = 1;
inline constexpr int kMaxRefl = 64;
// Length of DERIV. A parameter number n has its derivative at index n - 1, so numbers given to
// atoms must stay within 1..200.
inline constexpr int kParams = 200;
// Three amplitude and exponent pairs followed by a constant, summed as a exp(-b s2). At s2 = 0
// this gives 0.3972 + 0.6295 - 0.0314 + 0.0044 = 0.9997, close to 1.
inline constexpr std::array<float, 7> kJ0 = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};

struct Mag_Op {
  std::array<int, 9> R{};
  std::array<float, 3> t{};
  int code = 0, tr = 1;
  float phase = 0.0f;
};
struct Mag_Atom {
  std::string label;
  std::array<float, 3> x{};
  float biso = 0, occ = 1;
  std::array<float, 7> m{};
  std::array<float, 6> beta{};
  int mag = 1, vek = 0, nt = 1;
};
struct Mag_Refl {
  int b = 0, chir = 0;
  std::array<float, 3> h{};
  float s2 = 0, intensity = 0;
  std::array<double, 3> mr{}, mi{};
};
// op, k and slot count from 1; the build subtracts 1 from each to find the place in the flat basis
// arrays.
struct Mag_Basis {
  int op = 0, k = 0, slot = 0;
  std::array<float, 3> re{}, im{};
};
struct Mag_Case {
  std::string name, routine;
  int jbt = 0, isy = 0, hel = 0, cen = 1, nvk = 0, magmat = 0, nbas = 0;
  char aug = 'N';
  float pif = 1, paf = 1;
  std::array<float, 6> cell{};
  std::array<int, 12> ci{};
  std::vector<Mag_Op> ops, inv;
  std::vector<std::array<float, 3>> vecs;
  std::vector<Mag_Atom> atoms;
  std::vector<Mag_Basis> basis;
  std::vector<Mag_Refl> refl;
};
inline void PrintTo(const Mag_Case& c, std::ostream* os) { *os << c.name << " (" << c.routine << ")"; }

// Rows depend on their order: a "case" row opens a new case and each other known kind is added to
// the latest one, so a "case" row has to come first. Rows of an unknown kind are skipped.
inline std::vector<Mag_Case> read_magnetic_cases() {
  const auto rows = tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/magsf_reference.tsv");
  std::vector<Mag_Case> out;
  for (const auto& r : rows) {
    auto f = [&](std::size_t i) { return std::stof(r[i]); };
    // Goes through a double and rounds, so an integer written as 2.0 or 1.9999999 still becomes 2
    // instead of being cut to 1.
    auto n = [&](std::size_t i) { return static_cast<int>(std::lround(std::stod(r[i]))); };
    const std::string& kind = r[0];
    if (kind == "case") {
      Mag_Case c;
      c.name = r[1], c.routine = r[2];
      c.jbt = n(3), c.isy = n(4), c.hel = n(5), c.cen = n(6), c.nvk = n(7), c.aug = r[8][0];
      c.magmat = n(9), c.nbas = n(10), c.pif = f(11), c.paf = f(12);
      for (std::size_t i = 0; i < 6; ++i) c.cell[i] = f(13 + i);
      out.push_back(c);
    } else if (kind == "ci") {
      for (std::size_t i = 0; i < 12; ++i) out.back().ci[i] = n(1 + i);
    } else if (kind == "op" || kind == "inv") {
      Mag_Op o;
      for (std::size_t i = 0; i < 9; ++i) o.R[i] = n(1 + i);
      for (std::size_t i = 0; i < 3; ++i) o.t[i] = f(10 + i);
      o.code = n(13), o.phase = f(14), o.tr = n(15);
      (kind == "op" ? out.back().ops : out.back().inv).push_back(o);
    } else if (kind == "vec") {
      out.back().vecs.push_back({f(1), f(2), f(3)});
    } else if (kind == "atom") {
      Mag_Atom a;
      a.label = r[1];
      for (std::size_t i = 0; i < 3; ++i) a.x[i] = f(2 + i);
      a.biso = f(5), a.occ = f(6);
      for (std::size_t i = 0; i < 7; ++i) a.m[i] = f(7 + i);
      for (std::size_t i = 0; i < 6; ++i) a.beta[i] = f(14 + i);
      a.mag = n(20), a.vek = n(21), a.nt = n(22);
      out.back().atoms.push_back(a);
    } else if (kind == "bas") {
      Mag_Basis b;
      b.op = n(1), b.k = n(2), b.slot = n(3);
      for (std::size_t i = 0; i < 3; ++i) b.re[i] = f(4 + i), b.im[i] = f(7 + i);
      out.back().basis.push_back(b);
    } else if (kind == "refl") {
      Mag_Refl x;
      x.b = n(1);
      for (std::size_t i = 0; i < 3; ++i) x.h[i] = f(2 + i);
      x.s2 = f(5), x.chir = n(6), x.intensity = f(7);
      // Read as doubles, unlike the other real columns, to keep the reference digits that a float
      // would lose.
      for (std::size_t i = 0; i < 3; ++i) x.mr[i] = std::stod(r[8 + i]), x.mi[i] = std::stod(r[11 + i]);
      out.back().refl.push_back(x);
    }
  }
  return out;
}

inline const std::vector<Mag_Case>& magnetic_cases() {
  // The table is parsed once, at the first call, and the references handed out stay valid until
  // the program ends. A test that needs a variant copies the case first.
  static const std::vector<Mag_Case> cases = read_magnetic_cases();
  return cases;
}
inline const Mag_Case& magnetic_case(const std::string& name) {
  for (const auto& c : magnetic_cases())
    if (c.name == name) return c;
  // A misspelt name ends the test here instead of letting it run on an empty case.
  throw std::runtime_error("no magnetic case " + name);
}

// The job areas of phase 1 in pattern 1 from a case.
inline void build_magnetic_phase(const Mag_Case& c) {
  auto& j = job::Job();
  auto& pc = job::Phase(kMagPhase);
  pc.Jbt = c.jbt, pc.Isy = c.isy, pc.Hel = c.hel, pc.Cen = c.cen, pc.Nvk = c.nvk, pc.Nvk_Negative = c.aug;
  pc.MagMat = c.magmat, pc.N_Bas = c.nbas, pc.Ci_Real_Imag = c.ci;
  pc.Sym_Factor = c.paf, pc.Sym_Factor2 = static_cast<int>(std::lround(c.pif));
  // Counts only the operators in ops. Those in inv are appended behind them below, so 4 ops and 4
  // inv give Nsym = 4 with 8 entries in both lists.
  pc.Nsym = static_cast<int>(c.ops.size());
  pc.Nat = static_cast<int>(c.atoms.size());
  auto& areas = codes::Phase_Areas(kMagPhase);
  // Both operator lists are emptied because the loop below appends; without this a second build
  // would keep the operators of the previous case in front.
  areas.Space_Group.Ops.clear();
  areas.Space_Group.Lattice_Type = "P";
  auto& sym = j.Phase_Areas.Symmetry[0].Ops;
  sym.clear();
  for (const auto* list : {&c.ops, &c.inv})
    for (const auto& o : *list) {
      // R is stored row by row: R[5] goes to row 1, column 2 of the rotation, counted from 0.
      tavelox::symmetry::Symmetry_Op_Type op;
      for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b) op.Rot[a][b] = o.R[3 * a + b];
      op.Trans = o.t;
      areas.Space_Group.Ops.push_back(op);
      job::Operator_Entry e;
      e.Mag_Rot_Index[0] = o.code;
      e.Mag_Phase[0] = o.phase;
      e.Time_Rev = o.tr;
      sym.push_back(e);
    }
  tavelox::cell::Set_Unit_Cell({c.cell[0], c.cell[1], c.cell[2]}, {c.cell[3], c.cell[4], c.cell[5]}, areas.Cell, "A");
  job::Microstructure(kMagPhase).Phase_Cell_Table[kMagPattern - 1] = c.cell;
  for (std::size_t v = 0; v < c.vecs.size(); ++v)
    for (std::size_t q = 0; q < 3; ++q) codes::Vector(kMagPhase, static_cast<int>(v) + 1).K[q].Value = c.vecs[v][q];
  auto& t = job::Species_Table(kMagPattern);
  // Clears the whole record before the seven coefficients are copied in. Every atom is pointed at
  // species 1 below, so all share this form factor.
  t.Species_Record[0].fill(0.0f);
  std::copy(kJ0.begin(), kJ0.end(), t.Species_Record[0].begin());
  for (std::size_t i = 0; i < c.atoms.size(); ++i) {
    const auto& s = c.atoms[i];
    auto& a = job::Atom(static_cast<int>(i) + 1);
    // Replaces the whole record, including the parameter numbers and multipliers of an earlier
    // test, so refine_column has to be called after the build.
    a = job::Atom_Record{};
    a.Label = s.label;
    a.Species = "MFE3";
    a.P[0] = s.x[0], a.P[1] = s.x[1], a.P[2] = s.x[2], a.P[3] = s.biso, a.P[4] = s.occ;
    for (std::size_t k = 0; k < 7; ++k) a.P[5 + k] = s.m[k];
    if (c.routine == "basis") {
      // C1..C6 in columns 6..11; the case gives them first.
      for (std::size_t k = 0; k < 6; ++k) a.P[5 + k] = s.m[k];
      a.P[11] = s.m[6];
    }
    for (std::size_t k = 0; k < 6; ++k) a.P[12 + k] = s.beta[k];
    a.Mag = s.mag, a.Vek = s.vek, a.N_t = s.nt;
    t.Atom_Magnetic_Species[i] = 1;
  }
  if (!c.basis.empty()) {
    j.Phase_Areas.Bas_Real.assign(12 * 9 * job::kMaxOperators, {0, 0, 0});
    j.Phase_Areas.Bas_Imag.assign(12 * 9 * job::kMaxOperators, {0, 0, 0});
    for (const auto& b : c.basis) {
      // k runs fastest, then slot (1..9), then op. For k = 4, slot = 3, op = 2 the index is 3 + 12
      // * (2 + 9 * 1) = 135.
      const std::size_t at = static_cast<std::size_t>(b.k - 1) +
                             12 * (static_cast<std::size_t>(b.slot - 1) + 9 * static_cast<std::size_t>(b.op - 1));
      j.Phase_Areas.Bas_Real[at] = b.re;
      j.Phase_Areas.Bas_Imag[at] = b.im;
    }
  }
  j.Arrays.Mhv.assign({3, kMaxRefl, 1}, 0, job::Complex_SP{});
  j.Arrays.IHKL.assign({kMaxRefl, 1, 1}, 0, 0);
  j.Arrays.DERIV.assign({kParams, 1, 1}, 0, 0.0f);
  j.Arrays.VAR.assign({kMaxRefl * 8, 2, 1}, 0, 0.0f);
  j.Cycle.Derivative_Switch = false;
  // Preparation made for earlier moments must not be reused. A test that changes an atom's
  // parameters after a sum has to call this again before the next one.
  Clear_Moments_Prepared();
}

// The routine of a case for reflection r (IHKL set to b).
inline float magnetic_intensity(const Mag_Case& c, int r, const std::array<float, 3>& h, float s2, int b,
                                Magnetic_SF_Options o = {}) {
  // b is not an argument of the routines called below; it reaches them only through this entry,
  // with reflection r, counted from 1, in row r - 1.
  job::Job().Arrays.IHKL(static_cast<std::size_t>(r - 1), 0) = b;
  const int nat = static_cast<int>(c.atoms.size()), nsym = static_cast<int>(c.ops.size());
  float I = 0.0f;
  // Any name other than "basis" and "helical" ends in the moments routine. The conical user model
  // is not reached from here; its tests call their routine directly.
  if (c.routine == "basis")
    Magnetic_SF_Basis(kMagPattern, r, kMagPhase, nsym, nat, 0, c.cen, h, s2, I, o);
  else if (c.routine == "helical")
    Magnetic_SF_Helical(kMagPattern, r, kMagPhase, nsym, nat, 0, c.cen, h, s2, I, o);
  else
    Magnetic_SF_Moments(kMagPattern, r, kMagPhase, nsym, nat, 0, c.cen, h, s2, I, o);
  return I;
}

inline std::array<job::Complex_SP, 3> mhv_of(int r) {
  // Copies the three components, so a later sum does not alter the result. Until a routine stores
  // vectors for r, the zeros from the build come back.
  const auto& m = job::Job().Arrays.Mhv;
  return {m(0, static_cast<std::size_t>(r - 1)), m(1, static_cast<std::size_t>(r - 1)),
          m(2, static_cast<std::size_t>(r - 1))};
}

// Gives atom column col (1..64) of global atom g parameter number n with
// multiplier m.
inline void refine_column(int g, int col, int n, float m) {
  // Columns count from 1, so column 8 is P[7]. The derivative tests expect DERIV to hold m times
  // the slope in the column: with m = -1 a slope of 2 appears as -2.
  auto& a = job::Atom(g);
  a.N[static_cast<std::size_t>(col - 1)] = n;
  a.M[static_cast<std::size_t>(col - 1)] = m;
}

}  // namespace refine::scattering::test

#endif
