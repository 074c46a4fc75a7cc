// Magnetic structure factors: intensities and Mhv of every reference case
// against numpy (ferromagnet across and along Q, antiferromagnet with
// k = 1/2 1/2 1/2, a helix with its -k satellite and both chiralities, the
// same helix in polar form, a combined phase with a time-reversed inversion,
// basis functions acentric and centric, the helical description), the
// identities of the descriptions, the twins against their routines, and
// every derivative column against central differences with multipliers 1
// and -1, and a combined phase with helical satellites and moments on its
// main reflections computed in turn; a centric phase against the whole group.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/scattering/tests/test_scattering_magnetic_sf_support.h"

namespace refine::scattering::test {
namespace {

class Magnetic_Reference : public ::testing::TestWithParam<Mag_Case> {};

TEST_P(Magnetic_Reference, IntensityAndVectorEqualNumpy) {
  const Mag_Case& c = GetParam();
  build_magnetic_phase(c);
  int r = 0;
  for (const auto& x : c.refl) {
    ++r;
    SCOPED_TRACE("reflection " + std::to_string(r) + " b=" + std::to_string(x.b) + " chir=" + std::to_string(x.chir));
    Magnetic_SF_Options o;
    o.Chirality_Flag = x.chir != 0;
    const float I = magnetic_intensity(c, r, x.h, x.s2, x.b, o);
    EXPECT_NEAR(I, x.intensity, 2e-4 * std::max(1.0f, x.intensity) + 1e-6);
    const auto m = mhv_of(r);
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_NEAR(m[j].Re, x.mr[j], 2e-5 + 1e-4 * std::fabs(x.mr[j]));
      EXPECT_NEAR(m[j].Im, x.mi[j], 2e-5 + 1e-4 * std::fabs(x.mi[j]));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Magnetic_Reference, ::testing::ValuesIn(magnetic_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// The ferromagnet's moment along a: nothing at (h00), something elsewhere.
TEST(Magnetic_Identities, MomentAlongQGivesNothing) {
  const Mag_Case& c = magnetic_case("ferro_ortho");
  build_magnetic_phase(c);
  EXPECT_NEAR(magnetic_intensity(c, 1, {1, 0, 0}, c.refl[0].s2, 0), 0.0f, 1e-7f);
  EXPECT_GT(magnetic_intensity(c, 2, {0, 1, 0}, c.refl[2].s2, 0), 0.1f);
}

// Components and the polar form of the same moment, and a helix with Mi = 0
// (either chirality) give one intensity.
TEST(Magnetic_Identities, DescriptionsOfOneMomentAgree) {
  Mag_Case c = magnetic_case("afm_mono");
  c.atoms.resize(1);
  c.atoms[0].beta = {};
  c.atoms[0].m = {2.0f, 0.0f, 0.0f, 0, 0, 0, 0};  // along a, the Cartesian x of the cell's frame
  build_magnetic_phase(c);
  const auto& x = c.refl[3];
  const float comp = magnetic_intensity(c, 1, x.h, x.s2, 1);
  Mag_Case p = c;
  p.jbt = -1;
  p.atoms[0].m = {2.0f, 0.0f, 90.0f, 0, 0, 0, 0};
  build_magnetic_phase(p);
  EXPECT_NEAR(magnetic_intensity(p, 1, x.h, x.s2, 1), comp, 1e-4f * comp);
  // Helix with Mi = 0 is chirality blind.
  Mag_Case h = magnetic_case("helical_mono");
  h.atoms[0].m[1] = 0.0f;
  build_magnetic_phase(h);
  Magnetic_SF_Options o;
  const float plus = magnetic_intensity(h, 1, h.refl[2].h, h.refl[2].s2, 1);
  o.Chirality_Flag = true;
  Clear_Moments_Prepared();
  EXPECT_NEAR(magnetic_intensity(h, 2, h.refl[2].h, h.refl[2].s2, 1, o), plus, 1e-6f + 1e-5f * plus);
}

// Unit basis functions along the axes with real coefficients are moment
// components: one intensity and one Mhv.
TEST(Magnetic_Identities, UnitBasisFunctionsAreComponents) {
  Mag_Case b = magnetic_case("basis_mono");
  b.basis.clear();
  b.ci = {};
  b.nbas = 3;
  for (int op = 1; op <= 2; ++op)
    for (int k = 1; k <= 3; ++k) {
      Mag_Basis e{op, k, 1, {}, {}};
      // the two-fold axis along b turns (x, z) over, as the moment code 3 does
      e.re[static_cast<std::size_t>(k - 1)] = (op == 2 && k != 2) ? -1.0f : 1.0f;
      b.basis.push_back(e);
    }
  b.atoms[0].m = {0.7f, -1.1f, 0.4f, 0, 0, 0, 0.12f};
  b.atoms[1].m = {0.2f, 0.5f, -0.9f, 0, 0, 0, 0.0f};
  // Coefficient C3 sits in column 8; the moment case carries it in R_z.
  Mag_Case m = magnetic_case("basis_mono");
  m.routine = "moments";
  m.isy = 1;
  m.magmat = 1;
  m.ops[0].code = 1, m.ops[1].code = 3;
  m.atoms = b.atoms;
  build_magnetic_phase(b);
  const auto& x = b.refl[2];
  const float ib = magnetic_intensity(b, 1, x.h, x.s2, 1);
  const auto vb = mhv_of(1);
  build_magnetic_phase(m);
  Clear_Moments_Prepared();
  const float im = magnetic_intensity(m, 1, x.h, x.s2, 1);
  const auto vm = mhv_of(1);
  EXPECT_NEAR(ib, im, 1e-5f * im + 1e-7f);
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_NEAR(vb[j].Re, vm[j].Re, 1e-5f);
    EXPECT_NEAR(vb[j].Im, vm[j].Im, 1e-5f);
  }
}

// The satellite of -k in an augmented list is the conjugate of that of k at
// the opposite vector: F(-(h+k)) = conj F(h+k).
TEST(Magnetic_Identities, MinusKGivesTheConjugate) {
  const Mag_Case& c = magnetic_case("helix_hex");
  build_magnetic_phase(c);
  const std::array<float, 3> h{1.0f, 0.0f, 0.31f}, mh{-1.0f, 0.0f, -0.31f};
  const float s2 = c.refl[0].s2;
  const float ip = magnetic_intensity(c, 1, h, s2, 1);
  const auto vp = mhv_of(1);
  const float im = magnetic_intensity(c, 2, mh, s2, 2);
  const auto vm = mhv_of(2);
  EXPECT_NEAR(ip, im, 1e-5f * ip + 1e-7f);
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_NEAR(vp[j].Re, vm[j].Re, 1e-5f);
    EXPECT_NEAR(vp[j].Im, -vm[j].Im, 1e-5f);
  }
}

// Each twin equals its routine when VAR holds the routine's form factors.
TEST(Magnetic_Twins, EqualTheirRoutines) {
  for (const char* name : {"afm_mono", "combined_trev", "helix_hex", "basis_mono", "basis_centric"}) {
    SCOPED_TRACE(name);
    const Mag_Case& c = magnetic_case(name);
    build_magnetic_phase(c);
    const int nat = static_cast<int>(c.atoms.size()), nsym = static_cast<int>(c.ops.size());
    const int row = 5;  // the table starts at reflection 5 and runs downwards
    int r = 0;
    for (const auto& x : c.refl) {
      ++r;
      const int refl = row - (r - 1);
      if (refl < 1) break;
      const float fmag = kJ0[0] * std::exp(-kJ0[1] * x.s2) + kJ0[2] * std::exp(-kJ0[3] * x.s2) +
                         kJ0[4] * std::exp(-kJ0[5] * x.s2) + kJ0[6];
      for (int j = 1; j <= nat; ++j)
        job::Job().Arrays.VAR(static_cast<std::size_t>((row - refl) * nat + j - 1), 1) = fmag;
      Magnetic_SF_Options o;
      o.Chirality_Flag = x.chir != 0;
      const float I = magnetic_intensity(c, refl, x.h, x.s2, x.b, o);
      float J = 0.0f;
      if (c.routine == "basis")
        Magnetic_SF_Basis_SA(kMagPattern, row, refl, kMagPhase, nsym, nat, 0, c.cen, x.h, x.s2, J, o);
      else
        Magnetic_SF_Moments_SA(kMagPattern, row, refl, kMagPhase, nsym, nat, 0, c.cen, x.h, x.s2, J, o);
      EXPECT_NEAR(J, I, 1e-5f * I + 1e-7f) << "reflection " << r;
    }
  }
}

// A refined MagPh is reduced to its fractional part (sign kept) at the
// first reflection after the flag is cleared; an unrefined one is kept.
TEST(Magnetic_Preparation, RefinedMagneticPhaseIsReduced) {
  for (const char* name : {"afm_mono", "basis_mono", "helical_mono"}) {
    SCOPED_TRACE(name);
    const Mag_Case& c = magnetic_case(name);
    build_magnetic_phase(c);
    job::Atom(1).P[11] = 1.25f;
    job::Atom(1).N[11] = 7;
    if (c.atoms.size() > 1) job::Atom(2).P[11] = -1.3f;
    magnetic_intensity(c, 1, c.refl[1].h, c.refl[1].s2, c.refl[1].b);
    EXPECT_FLOAT_EQ(job::Atom(1).P[11], 0.25f);
    if (c.atoms.size() > 1) {
      EXPECT_FLOAT_EQ(job::Atom(2).P[11], -1.3f);
    }
    job::Atom(1).P[11] = -1.25f;
    magnetic_intensity(c, 1, c.refl[1].h, c.refl[1].s2, c.refl[1].b);
    EXPECT_FLOAT_EQ(job::Atom(1).P[11], -1.25f);  // prepared: not seen until cleared
    Clear_Moments_Prepared();
    magnetic_intensity(c, 1, c.refl[1].h, c.refl[1].s2, c.refl[1].b);
    EXPECT_FLOAT_EQ(job::Atom(1).P[11], -0.25f);
  }
}

// Atom selection by Vek: -2 in a list of 3 vectors augmented to 6 counts
// for vectors 2 and 5; in a plain list of 3 only for vector 2.
TEST(Magnetic_Selection, NegativeVekTakesItsVectorAndItsOpposite) {
  Mag_Case c = magnetic_case("afm_mono");
  c.atoms.resize(1);
  c.atoms[0].vek = -2;
  struct Row {
    char aug;
    int nvk;
    std::array<bool, 7> counts;  // b = 0..6
  };
  const Row rows[] = {{'Y', 6, {false, false, true, false, false, true, false}},
                      {'N', 3, {false, false, true, false, false, false, false}}};
  for (const Row& row : rows) {
    c.aug = row.aug, c.nvk = row.nvk;
    c.vecs.assign(static_cast<std::size_t>(row.nvk), {0.5f, 0.5f, 0.5f});
    build_magnetic_phase(c);
    for (int b = 0; b <= 6; ++b) {
      SCOPED_TRACE(std::string(1, row.aug) + " b=" + std::to_string(b));
      Clear_Moments_Prepared();
      const float I = magnetic_intensity(c, 1, {0.5f, 0.5f, 1.5f}, 0.02f, b);
      EXPECT_EQ(I > 0.0f, row.counts[static_cast<std::size_t>(b)]);
    }
  }
}

// ---------------------------------------------------------------------------
// Derivatives against central differences.
// ---------------------------------------------------------------------------
struct Deriv_Case {
  std::string name;
  std::vector<int> columns;  // refined columns of every atom
  int reflection = 1;        // 1-based row of the case's reflections
  bool transform = false;    // with P, an origin shift and mode
  char mode = 'N';
};
void PrintTo(const Deriv_Case& d, std::ostream* os) { *os << d.name << " refl " << d.reflection << " " << d.mode; }

// Steps by column: the intensity is quadratic in Occ and in moment
// components, so their differences are exact at any step.
float step_of(const std::string& routine, int jbt, int col) {
  if (col <= 3 || col == 12) return 1e-3f;
  if (col == 4) return 1e-2f;
  if (col == 5) return 2e-2f;
  if (routine == "moments" && jbt > 0) return 5e-2f;
  return 2e-2f;  // moduli, angles in degrees, coefficients
}

class Magnetic_Derivatives : public ::testing::TestWithParam<Deriv_Case> {};

TEST_P(Magnetic_Derivatives, EqualCentralDifferences) {
  const Deriv_Case& d = GetParam();
  const Mag_Case& c = magnetic_case(d.name);
  build_magnetic_phase(c);
  const auto& x = c.refl[static_cast<std::size_t>(d.reflection - 1)];
  Magnetic_SF_Options o;
  o.Chirality_Flag = x.chir != 0;
  if (d.transform) {
    o.Transform = std::array<std::array<int, 3>, 3>{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};  // a twin of the lattice
    o.Origin_Shift = std::array<float, 3>{0.1f, 0.25f, -0.05f};
    o.Transform_Mode = d.mode;
  }
  struct Item {
    int g, col, n;
    float m;
  };
  std::vector<Item> items;
  int n = 0;
  for (int g = 1; g <= static_cast<int>(c.atoms.size()); ++g)
    for (int col : d.columns) {
      const float m = (n % 2 == 0) ? 1.0f : -1.0f;
      refine_column(g, col, ++n, m);
      items.push_back({g, col, n, m});
    }
  auto& j = job::Job();
  j.Cycle.Derivative_Switch = true;
  std::fill(j.Arrays.DERIV.span().begin(), j.Arrays.DERIV.span().end(), 0.0f);
  Clear_Moments_Prepared();
  const float I0 = magnetic_intensity(c, 1, x.h, x.s2, x.b, o);
  const std::vector<float> analytic(j.Arrays.DERIV.span().begin(), j.Arrays.DERIV.span().end());
  j.Cycle.Derivative_Switch = false;
  for (const Item& it : items) {
    SCOPED_TRACE("atom " + std::to_string(it.g) + " column " + std::to_string(it.col));
    auto& p = job::Atom(it.g).P[static_cast<std::size_t>(it.col - 1)];
    const float v = p, h = step_of(c.routine, c.jbt, it.col);
    p = v + it.m * h;
    Clear_Moments_Prepared();
    const float ip = magnetic_intensity(c, 1, x.h, x.s2, x.b, o);
    p = v - it.m * h;
    Clear_Moments_Prepared();
    const float im = magnetic_intensity(c, 1, x.h, x.s2, x.b, o);
    p = v;
    const double numeric = (static_cast<double>(ip) - im) / (2.0 * h);
    const double a = analytic[static_cast<std::size_t>(it.n - 1)];
    EXPECT_NEAR(a, numeric, 4e-3 * std::fabs(a) + 1e-6 * std::fabs(I0) / h + 1e-6);
  }
}

const std::vector<int> kMomentColumns = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const std::vector<int> kBasisColumns = {1, 2, 3, 4, 5, 6, 7, 12};
const std::vector<int> kHelixColumns = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12};

INSTANTIATE_TEST_SUITE_P(
    Columns, Magnetic_Derivatives,
    ::testing::Values(Deriv_Case{"afm_mono", kMomentColumns, 2}, Deriv_Case{"afm_mono", kMomentColumns, 5},
                      Deriv_Case{"afm_mono", kMomentColumns, 4, true, 'N'},
                      Deriv_Case{"afm_mono", kMomentColumns, 4, true, 'T'}, Deriv_Case{"helix_hex", kMomentColumns, 2},
                      Deriv_Case{"helix_hex", kMomentColumns, 3}, Deriv_Case{"helix_hex_polar", kMomentColumns, 2},
                      Deriv_Case{"helix_hex_polar", kMomentColumns, 3}, Deriv_Case{"combined_trev", kMomentColumns, 3},
                      Deriv_Case{"ferro_ortho", kMomentColumns, 4}, Deriv_Case{"basis_mono", kBasisColumns, 4},
                      Deriv_Case{"basis_mono", kBasisColumns, 5}, Deriv_Case{"basis_mono", kBasisColumns, 3, true, 'N'},
                      Deriv_Case{"basis_centric", kBasisColumns, 3}, Deriv_Case{"helical_mono", kHelixColumns, 2},
                      Deriv_Case{"helical_mono", kHelixColumns, 4}, Deriv_Case{"helical_flat", kHelixColumns, 2},
                      Deriv_Case{"helical_flat", kHelixColumns, 3}),
    [](const auto& param_info) {
      const Deriv_Case& d = param_info.param;
      return d.name + "_r" + std::to_string(d.reflection) + (d.transform ? std::string("_P") + d.mode : std::string());
    });

// A centric moment phase (Cen = 2): MI = 0, imaginary parts do not count,
// and its derivatives (MagPh among them) are those of the cosine sums.
TEST(Magnetic_Centric, CosineSumsAndTheirDerivatives) {
  Mag_Case c = magnetic_case("afm_mono");
  c.cen = 2;
  build_magnetic_phase(c);
  const auto& x = c.refl[3];
  const float I = magnetic_intensity(c, 1, x.h, x.s2, x.b);
  for (const auto& v : mhv_of(1)) EXPECT_EQ(v.Im, 0.0f);
  job::Atom(1).P[8] = 5.0f;  // an imaginary part
  Clear_Moments_Prepared();
  EXPECT_FLOAT_EQ(magnetic_intensity(c, 1, x.h, x.s2, x.b), I);
  int n = 0;
  for (int col : {1, 2, 3, 6, 7, 8, 12}) refine_column(1, col, ++n, 1.0f);
  auto& j = job::Job();
  j.Cycle.Derivative_Switch = true;
  Clear_Moments_Prepared();
  magnetic_intensity(c, 1, x.h, x.s2, x.b);
  j.Cycle.Derivative_Switch = false;
  n = 0;
  for (int col : {1, 2, 3, 6, 7, 8, 12}) {
    SCOPED_TRACE(col);
    auto& p = job::Atom(1).P[static_cast<std::size_t>(col - 1)];
    const float v = p, h = 1e-3f;
    p = v + h;
    Clear_Moments_Prepared();
    const float ip = magnetic_intensity(c, 1, x.h, x.s2, x.b);
    p = v - h;
    Clear_Moments_Prepared();
    const float im = magnetic_intensity(c, 1, x.h, x.s2, x.b);
    p = v;
    const float a = j.Arrays.DERIV(static_cast<std::size_t>(n++));
    EXPECT_NEAR(a, (ip - im) / (2 * h), 4e-3f * std::fabs(a) + 3e-7f * I / h + 1e-6f);
  }
}

// A centric moment phase (Jbt 1, Cen 2) of k = (1/2 0 0) in the monoclinic
// cell, with betas: its intensity against numpy's sum over the whole group
// written out (1, 2_y, -1, m_y, the axial moment keeping its matrix under
// inversion), with the full constant and no operator phase or MagPh
// (numpy 1.24.2, Debian python3-numpy).
TEST(Magnetic_Centric, HalfOfTheGroupWithDoubledCosinesEqualsTheWholeGroup) {
  Mag_Case c = magnetic_case("afm_mono");
  c.cen = 2;
  c.vecs = {{0.5f, 0.0f, 0.0f}};
  c.ops[1].phase = 0.0f;
  for (auto& a : c.atoms) a.m = {a.m[0], a.m[1], a.m[2], 0, 0, 0, 0};
  build_magnetic_phase(c);
  struct Row {
    std::array<int, 3> hkl;
    float s2;
    double intensity;
  };
  const Row rows[] = {
      {{0, 0, 0}, 0.0024615670778566317f, 1.461075558273962},
      {{1, 0, 0}, 0.022154103700709683f, 0.6192763198192541},
      {{0, 1, -1}, 0.012443911706205938f, 0.009340922100433552},
      {{1, 1, 0}, 0.028872727726509197f, 0.42547428943634313},
      {{-1, 2, 1}, 0.03259978378360449f, 0.18210548280024047},
      {{2, 0, -2}, 0.06419967869633027f, 1.2168748103297056},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.hkl));
    const std::array<float, 3> h{float(r.hkl[0]) + 0.5f, float(r.hkl[1]), float(r.hkl[2])};
    EXPECT_NEAR(magnetic_intensity(c, 1, h, r.s2, 1), r.intensity, 2e-5 * r.intensity + 1e-7);
  }
}

}  // namespace
}  // namespace refine::scattering::test

namespace refine::scattering::test {
namespace {

// The magnetic part of F^2 has a store of its own: a pattern with more
// points than MaxPOINT - MaxREFLX keeps its whole background.
TEST(Magnetic_Store, KeepsTheBackgroundOfLongPatterns) {
  auto& j = job::Job();
  j.Sizes.MaxPOINT = 20, j.Sizes.MaxREFLX = 8, j.Sizes.NPATT = 2;
  j.Arrays.BK.assign({20, 2, 1}, 0, 0.0f);
  for (std::size_t i = 0; i < 20; ++i) j.Arrays.BK(i, 1) = 100.0f + static_cast<float>(i);
  for (int k = 1; k <= 8; ++k) job::Store_Reflection_Magnetic(k, 2, 0.5f * static_cast<float>(k));
  job::Store_Reflection_Magnetic(9, 2, 7.0f);  // outside: ignored
  job::Store_Reflection_Magnetic(1, 3, 7.0f);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(j.Arrays.BK(i, 1), 100.0f + static_cast<float>(i)) << i;
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(job::Reflection_Magnetic(k, 2), 0.5f * static_cast<float>(k));
  EXPECT_EQ(job::Reflection_Magnetic(1, 1), 0.0f);
  EXPECT_EQ(job::Reflection_Magnetic(9, 2), 0.0f);
  EXPECT_EQ(job::Reflection_Magnetic(1, 3), 0.0f);
  // New sizes: the store is made again, empty.
  j.Sizes.MaxREFLX = 10;
  job::Store_Reflection_Magnetic(10, 1, 2.0f);
  EXPECT_EQ(job::Reflection_Magnetic(10, 1), 2.0f);
  EXPECT_EQ(job::Reflection_Magnetic(1, 2), 0.0f);
}

}  // namespace
}  // namespace refine::scattering::test

namespace refine::scattering::test {
namespace {

// The routine of a reflection by the phase's columns.
struct Dispatch_Case {
  std::string name;
  int jbt, hel, isy, magmat, nvk, b, vek;
  const char* routine;  // nullptr: no magnetic part
};
void PrintTo(const Dispatch_Case& d, std::ostream* os) { *os << d.name; }

class Magnetic_Dispatch : public ::testing::TestWithParam<Dispatch_Case> {};

TEST_P(Magnetic_Dispatch, ChoosesTheRoutineOfThePhase) {
  const Dispatch_Case& d = GetParam();
  Mag_Case c = magnetic_case("afm_mono");
  c.jbt = d.jbt, c.hel = d.hel, c.isy = d.isy, c.magmat = d.magmat, c.nvk = d.nvk;
  for (auto& a : c.atoms) a.vek = d.vek;
  if (d.isy == -2) {
    c.nbas = 1;
    c.basis = {{1, 1, 1, {1, 0.5f, 0}, {}}, {2, 1, 1, {-1, 0.5f, 0}, {}}};
  }
  build_magnetic_phase(c);
  const auto& x = c.refl[3];
  job::Job().Arrays.IHKL(0, 0) = d.b;
  float via = -1.0f;
  const bool used = Magnetic_SF_Of_Phase(kMagPattern, 1, kMagPhase, x.h, x.s2, via);
  EXPECT_EQ(used, d.routine != nullptr);
  if (d.routine == nullptr) {
    EXPECT_EQ(via, 0.0f);
    return;
  }
  Clear_Moments_Prepared();
  float direct = 0.0f;
  const int nat = static_cast<int>(c.atoms.size()), nsym = static_cast<int>(c.ops.size());
  const std::string r = d.routine;
  if (r == "moments")
    Magnetic_SF_Moments(kMagPattern, 1, kMagPhase, nsym, nat, 0, c.cen, x.h, x.s2, direct);
  else if (r == "helical")
    Magnetic_SF_Helical(kMagPattern, 1, kMagPhase, nsym, nat, 0, c.cen, x.h, x.s2, direct);
  else if (r == "basis")
    Magnetic_SF_Basis(kMagPattern, 1, kMagPhase, nsym, nat, 0, c.cen, x.h, x.s2, direct);
  else
    Magnetic_SF_User(kMagPattern, 1, kMagPhase, nsym, nat, 0, c.cen, {0, 0, 0}, x.h, x.s2, direct);
  EXPECT_FLOAT_EQ(via, direct);
  EXPECT_GT(direct, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Phases, Magnetic_Dispatch,
                         ::testing::Values(Dispatch_Case{"Moments", 1, 0, 1, 1, 1, 1, 0, "moments"},
                                           Dispatch_Case{"Helical", 1, 2, 1, 1, 1, 1, 0, "helical"},
                                           Dispatch_Case{"Basis", 1, 0, -2, 1, 1, 1, 0, "basis"},
                                           Dispatch_Case{"CombinedSatellite", 10, 0, 1, 1, 1, 1, 0, "moments"},
                                           Dispatch_Case{"CombinedMainWithMatrices", 10, 0, 1, 1, 0, 0, 0, "moments"},
                                           Dispatch_Case{"CombinedMainWithVectors", 10, 0, 1, 1, 1, 0, 0, nullptr},
                                           Dispatch_Case{"CombinedMainWithoutMatrices", 10, 0, 1, 0, 0, 0, 0, nullptr},
                                           Dispatch_Case{"ModulatedVectorOfAnAtom", 15, 0, 1, 1, 1, 1, 1, "moments"},
                                           Dispatch_Case{"ModulatedOtherVector", 15, 0, 1, 1, 2, 2, 1, nullptr},
                                           Dispatch_Case{"UserModel", 5, 0, 1, 1, 1, 1, 0, "user"},
                                           Dispatch_Case{"Nuclear", 0, 0, 1, 1, 1, 1, 0, nullptr}),
                         [](const auto& param_info) { return param_info.param.name; });

TEST(Magnetic_Checks, AtomsOutsideTheirMatrixSetsAreRefused) {
  struct Row {
    const char* name;
    int isy, magmat, nbas, mag;
    bool ok;
  };
  const Row rows[] = {{"MomentsInRange", 1, 2, 0, 2, true}, {"MomentsBeyond", 1, 1, 0, 2, false},
                      {"MomentsZero", 1, 1, 0, 0, false},   {"BasisInRange", -2, -2, 3, 2, true},
                      {"BasisBeyond", -2, 1, 3, 2, false},  {"BasisTooManyFunctions", -2, 1, 10, 1, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    job::Reset_Front_End();
    Mag_Case c = magnetic_case("afm_mono");
    c.isy = r.isy, c.magmat = r.magmat, c.nbas = r.nbas;
    c.atoms[1].mag = r.mag;
    build_magnetic_phase(c);
    EXPECT_EQ(Check_Magnetic_Atoms(kMagPhase, 2, 0), r.ok);
    EXPECT_EQ(job::test::recorder().stop_requested(), !r.ok);
    if (!r.ok && r.nbas <= 9) {
      EXPECT_NE(job::test::recorder().stop_text().find("Fe2"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace refine::scattering::test

namespace refine::scattering::test {
namespace {

// Two patterns in which a polar phase has different cells: each pattern's
// intensity is that of its own cell, whichever pattern comes first.
TEST(Magnetic_Patterns, PolarMomentsConvertedWithEachPatternsCell) {
  const Mag_Case& c = magnetic_case("helix_hex_polar");
  build_magnetic_phase(c);
  job::Microstructure(kMagPhase).Phase_Cell_Table[1] = {5.6f, 5.6f, 4.1f, 90.0f, 90.0f, 120.0f};
  job::Species_Table(2) = job::Species_Table(kMagPattern);
  const auto& x = c.refl[2];
  const int nat = static_cast<int>(c.atoms.size()), nsym = static_cast<int>(c.ops.size());
  Magnetic_SF_Options o;
  o.Kvec_Index = x.b;
  o.Chirality_Flag = x.chir != 0;
  auto intensity = [&](int pattern) {
    float I = 0.0f;
    Magnetic_SF_Moments(pattern, 1, kMagPhase, nsym, nat, 0, c.cen, x.h, x.s2, I, o);
    return I;
  };
  Clear_Moments_Prepared();
  const float first2 = intensity(2);
  Clear_Moments_Prepared();
  const float first1 = intensity(1);
  const float then2 = intensity(2);  // same cycle, the other pattern's cell
  const float then1 = intensity(1);
  EXPECT_NEAR(first1, x.intensity, 2e-4f * x.intensity);
  EXPECT_FLOAT_EQ(then2, first2);
  EXPECT_FLOAT_EQ(then1, first1);
  EXPECT_GT(std::fabs(first2 - first1), 1e-3f * first1);
}

}  // namespace
}  // namespace refine::scattering::test

namespace refine::scattering::test {
namespace {

// Input the routines never get from a reflection list still gives a finite
// zero: S2 = 0, no operators, no atoms, a phase or reflection number outside.
TEST(Magnetic_Edges, OutOfRangeInputGivesZero) {
  for (const char* name : {"afm_mono", "basis_mono", "helical_mono"}) {
    SCOPED_TRACE(name);
    const Mag_Case& c = magnetic_case(name);
    build_magnetic_phase(c);
    const auto& x = c.refl[1];
    EXPECT_EQ(magnetic_intensity(c, 1, {0, 0, 0}, 0.0f, x.b), 0.0f);
    for (const auto& v : mhv_of(1)) EXPECT_EQ(v.Re, 0.0f);
    float I = 1.0f;
    Magnetic_SF_Moments(kMagPattern, 1, kMagPhase, 0, 2, 0, 1, x.h, x.s2, I);
    EXPECT_EQ(I, 0.0f);
    I = 1.0f;
    Magnetic_SF_Basis(kMagPattern, 1, kMagPhase, 2, 0, 0, 1, x.h, x.s2, I);
    EXPECT_EQ(I, 0.0f);
    I = 1.0f;
    Magnetic_SF_Helical(kMagPattern, 1, 17, 2, 1, 0, 1, x.h, x.s2, I);
    EXPECT_EQ(I, 0.0f);
    I = -1.0f;
    Magnetic_SF_Moments(kMagPattern, kMaxRefl + 5, kMagPhase, 2, 1, 0, 1, x.h, x.s2, I);  // Mhv has no row
    EXPECT_TRUE(std::isfinite(I));
  }
}

}  // namespace
}  // namespace refine::scattering::test

namespace refine::scattering::test {
namespace {

// Mode "T" turns the scattering vector alone; an origin shift with the unit
// matrix moves every atom by t; any other mode turns the moments by P.
TEST(Magnetic_Domains, TransformAndShiftAreTheirDefinitions) {
  const Mag_Case& c = magnetic_case("afm_mono");
  build_magnetic_phase(c);
  const auto& x = c.refl[4];
  const std::array<std::array<int, 3>, 3> P{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, E{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Magnetic_SF_Options t;
  t.Transform = P, t.Transform_Mode = 'T';
  const float turned = magnetic_intensity(c, 1, x.h, x.s2, x.b, t);
  const std::array<float, 3> ph{-x.h[0], x.h[1], -x.h[2]};
  EXPECT_NEAR(magnetic_intensity(c, 1, ph, x.s2, x.b), turned, 1e-6f + 1e-5f * turned);
  Magnetic_SF_Options s;
  s.Transform = E, s.Origin_Shift = std::array<float, 3>{0.1f, -0.2f, 0.05f};
  const float shifted = magnetic_intensity(c, 1, x.h, x.s2, x.b, s);
  for (int g = 1; g <= 2; ++g) {
    job::Atom(g).P[0] += 0.1f, job::Atom(g).P[1] -= 0.2f, job::Atom(g).P[2] += 0.05f;
  }
  EXPECT_NEAR(magnetic_intensity(c, 1, x.h, x.s2, x.b), shifted, 1e-6f + 1e-5f * shifted);
  // Moments turned by -1: the intensity is unchanged, Mhv changes sign.
  build_magnetic_phase(c);
  const float plain = magnetic_intensity(c, 1, x.h, x.s2, x.b);
  const auto v = mhv_of(1);
  Magnetic_SF_Options m;
  m.Transform = std::array<std::array<int, 3>, 3>{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  m.Transform_Mode = 'M';
  EXPECT_NEAR(magnetic_intensity(c, 1, x.h, x.s2, x.b, m), plain, 1e-6f + 1e-5f * plain);
  const auto w = mhv_of(1);
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_FLOAT_EQ(w[j].Re, -v[j].Re);
    EXPECT_FLOAT_EQ(w[j].Im, -v[j].Im);
  }
}

}  // namespace
}  // namespace refine::scattering::test

namespace refine::scattering::test {
namespace {

// The half factor: a vector equivalent to its opposite takes f = 1, unless
// Hel = 1, which halves it as for any other vector (a quarter of the intensity).
TEST(Magnetic_Identities, HalfFactorOfHelOne) {
  Mag_Case c = magnetic_case("afm_mono");
  build_magnetic_phase(c);
  const auto& x = c.refl[2];
  const float whole = magnetic_intensity(c, 1, x.h, x.s2, x.b);
  EXPECT_NEAR(whole, x.intensity, 2e-4f * x.intensity);
  c.hel = 1;
  build_magnetic_phase(c);
  EXPECT_NEAR(magnetic_intensity(c, 1, x.h, x.s2, x.b), 0.25f * whole, 1e-5f * whole);
  EXPECT_TRUE(Minus_K_Equivalent(kMagPhase, 1));
  EXPECT_TRUE(Minus_K_Equivalent(kMagPhase, 0));
  build_magnetic_phase(magnetic_case("helix_hex"));
  EXPECT_FALSE(Minus_K_Equivalent(kMagPhase, 1));
}

}  // namespace
}  // namespace refine::scattering::test

namespace refine::scattering::test {
namespace {

// A combined phase (Jbt 10) whose satellites are helices (Hel 2) and whose
// main reflections carry moments (magnetic matrices, no vectors) or basis
// functions (Isy -2): a list where both come in turn gives each reflection
// the values it has when its kind is computed alone from a cleared state,
// in every order, after the ready question of the sums on other threads,
// and after the parameters move and the preparation is cleared (a new
// cycle), whichever kind comes first in it.
struct Mixed_Forms_Case {
  const char* name;
  const char* steps;  // M main reflection, S satellite, R the ready question, | new cycle
  bool basis_mains;   // the main reflections by basis functions
};
void PrintTo(const Mixed_Forms_Case& m, std::ostream* os) {
  *os << m.name << " " << m.steps << (m.basis_mains ? " (basis functions)" : " (moments)");
}

class Magnetic_Mixed_Forms : public ::testing::TestWithParam<Mixed_Forms_Case> {
 protected:
  void SetUp() override { Reset_Magnetic_SF(); }
  void TearDown() override { Reset_Magnetic_SF(); }
};

// What a call leaves: the intensity, Mhv of its row and every derivative.
struct Call_Values {
  float intensity = 0.0f;
  std::array<job::Complex_SP, 3> mhv{};
  std::vector<float> deriv;
};

// The phase with the moment (and helix) columns of cycle 0 or 1, MagPh
// refined with a value the preparation reduces.
Mag_Case mixed_phase(int cycle, bool basis_mains) {
  Mag_Case c = magnetic_case("helical_mono");
  c.jbt = 10, c.hel = 2, c.nvk = 0;
  if (basis_mains) {
    c.isy = -2, c.nbas = 1;
    c.basis = {{1, 1, 1, {1.0f, 0.5f, 0.0f}, {}}, {2, 1, 1, {-1.0f, 0.5f, 0.0f}, {}}};
  }
  c.atoms[0].m = cycle == 0 ? std::array<float, 7>{2.5f, 1.7f, 25.0f, 40.0f, 65.0f, 0.4f, 1.3f}
                            : std::array<float, 7>{2.1f, 1.2f, 31.0f, 52.0f, 58.0f, -0.6f, 1.3f};
  return c;
}

void build_mixed(const Mag_Case& c) {
  build_magnetic_phase(c);
  for (int col : {6, 7, 8, 9, 10, 12}) refine_column(1, col, col, col % 2 == 0 ? 1.0f : -1.0f);
  job::Job().Arrays.IHKL(1, 0) = 1;  // row 2 a satellite, row 1 a main reflection
  job::Job().Cycle.Derivative_Switch = true;
}

Call_Values call_row(const Mag_Case& c, bool satellite) {
  const int row = satellite ? 2 : 1;
  const auto& x = c.refl[2];
  const std::array<float, 3> h = satellite ? x.h : std::array<float, 3>{x.h[0], x.h[1] - 0.27f, x.h[2]};
  auto& d = job::Job().Arrays.DERIV;
  std::fill(d.span().begin(), d.span().end(), 0.0f);
  Call_Values v;
  EXPECT_TRUE(Magnetic_SF_Of_Phase(kMagPattern, row, kMagPhase, h, x.s2, v.intensity));
  v.mhv = mhv_of(row);
  v.deriv.assign(d.span().begin(), d.span().end());
  return v;
}

void expect_same_bits(const Call_Values& got, const Call_Values& want) {
  EXPECT_EQ(std::memcmp(&got.intensity, &want.intensity, sizeof(float)), 0)
      << got.intensity << " against " << want.intensity;
  EXPECT_EQ(std::memcmp(got.mhv.data(), want.mhv.data(), sizeof(got.mhv)), 0) << "Mhv differs";
  ASSERT_EQ(got.deriv.size(), want.deriv.size());
  for (std::size_t m = 0; m < got.deriv.size(); ++m)
    EXPECT_EQ(std::memcmp(&got.deriv[m], &want.deriv[m], sizeof(float)), 0)
        << "derivative " << m + 1 << ": " << got.deriv[m] << " against " << want.deriv[m];
}

TEST_P(Magnetic_Mixed_Forms, EachKindReadsItsOwnFreshForm) {
  const Mixed_Forms_Case& t = GetParam();
  // Each kind alone, from a cleared state, with the columns of each cycle.
  std::array<std::array<Call_Values, 2>, 2> alone;
  for (int cycle : {0, 1})
    for (bool satellite : {false, true}) {
      Reset_Magnetic_SF();
      const Mag_Case c = mixed_phase(cycle, t.basis_mains);
      build_mixed(c);
      alone[static_cast<std::size_t>(cycle)][satellite ? 1 : 0] = call_row(c, satellite);
      EXPECT_GT(alone[static_cast<std::size_t>(cycle)][satellite ? 1 : 0].intensity, 0.0f);
    }
  // The two cycles' columns give other values of both kinds.
  EXPECT_NE(alone[0][0].intensity, alone[1][0].intensity);
  EXPECT_NE(alone[0][1].intensity, alone[1][1].intensity);
  Reset_Magnetic_SF();
  Mag_Case c = mixed_phase(0, t.basis_mains);
  build_mixed(c);
  int cycle = 0;
  for (const char* s = t.steps; *s != '\0'; ++s) {
    SCOPED_TRACE(std::string("step ") + std::to_string(s - t.steps) + " '" + *s + "'");
    if (*s == '|') {
      // The moments move as a cycle's shifts move them (MagPh not reduced
      // yet), then the preparation is cleared.
      cycle = 1;
      const Mag_Case next = mixed_phase(1, t.basis_mains);
      for (std::size_t k = 0; k < 7; ++k) job::Atom(1).P[5 + k] = next.atoms[0].m[k];
      c = next;
      Clear_Moments_Prepared();
    } else if (*s == 'R') {
      EXPECT_TRUE(Magnetic_SF_Ahead_Ready(kMagPattern, kMagPhase));
    } else {
      const bool satellite = *s == 'S';
      expect_same_bits(call_row(c, satellite), alone[static_cast<std::size_t>(cycle)][satellite ? 1 : 0]);
    }
  }
  EXPECT_FLOAT_EQ(job::Atom(1).P[11], 0.3f);  // MagPh reduced once per cycle
}

const Mixed_Forms_Case kMixedFormsCases[] = {
    {"moments_first", "MSMS", false},
    {"helix_first", "SMSM", false},
    {"ready_then_both", "RSMMS", false},
    {"ready_each_cycle", "RMS|RSM", false},
    {"new_cycle_moments_first", "MS|MS", false},
    {"new_cycle_helix_first", "SM|SM", false},
    {"new_cycle_other_kind_first", "MS|SM", false},
    {"new_cycle_one_kind_then_other", "MMS|MMS", false},
    {"basis_new_cycle_basis_first", "SM|MS", true},
    {"basis_new_cycle_helix_first", "MS|SM", true},
    {"basis_ready_each_cycle", "RSM|RMS", true},
};

INSTANTIATE_TEST_SUITE_P(Orders, Magnetic_Mixed_Forms, ::testing::ValuesIn(kMixedFormsCases),
                         [](const ::testing::TestParamInfo<Mixed_Forms_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::scattering::test
