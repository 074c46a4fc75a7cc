// Orbital form factors ("DIPO", "QUAD", "HXAP"): the generated angular
// constants against the values listed for the models and the L = 0
// orthonormality identity, the form factor against a numerical 3-D Fourier
// transform of occ |psi|^2 (magnetic_ff_reference.tsv, numpy/scipy), the
// invariances (coefficient scale, phases modulo 360, the axial f orbital),
// s2 = 0 and zero-v limits, the tabulated radial model, the zero-norm box once
// per atom and cycle, and every derivative column against central differences.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/tests/test_textio_support.h"
#include "platform/ui/ui_message_box.h"
#include "refine/scattering/scattering_magnetic.h"
#include "refine/scattering/tests/test_scattering_crystal_support.h"

namespace refine::scattering::test {
namespace {

inline const bool kOrbitalResets = tavelox::test_support::register_reset(&Reset_Magnetic_Form_Factors);

constexpr int kAtom = 11;
constexpr int kRecord = 5;
// Counted from 1 like the two above: species 6 is Species_Record[5].
constexpr int kSpecies = 6;

const char* keyword_of(int l) { return l == 1 ? "DIPO" : l == 2 ? "QUAD" : "HXAP"; }
// Zeff follows the last phase, counted from 1: column 25 for p, 29 for d and 33 for f, which are
// P[24], P[28] and P[32].
int zeff_column(int l) { return 21 + 4 * l; }

// Picks the routine by l; another l would leave fr and fi as they were. The empty default spans
// stand for a call without derivatives.
void orbital_form_factor(int l, float s2, const std::array<float, 3>& v, float& fr, float& fi,
                         std::span<float> dr = {}, std::span<float> di = {}) {
  if (l == 1) P_Orbital_Form_Factor(kPattern, kAtom, s2, v, fr, fi, dr, di);
  if (l == 2) D_Orbital_Form_Factor(kPattern, kAtom, s2, v, fr, fi, dr, di);
  if (l == 3) F_Orbital_Form_Factor(kPattern, kAtom, s2, v, fr, fi, dr, di);
}

struct Orbital_Case {
  // A negative model is a Slater function of n = -model and a positive one a hydrogen-like
  // function of n = model. A model equal to l selects the tabulated integrals, which cannot clash
  // because a hydrogen-like n must exceed l.
  int l = 1, model = 0;
  float zeff = 0, occ = 0;
  // Both lists have 2l + 1 entries, but phases[0] is only a placeholder: the atom record has no
  // column for it.
  std::vector<float> coefs, phases;
  std::array<float, 3> v{};
  float s2 = 0;
  double f = 0;
};

std::vector<Orbital_Case> orbital_cases() {
  std::vector<Orbital_Case> out;
  for (const auto& r :
       tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/magnetic_ff_reference.tsv")) {
    if (r[0] != "orbital") continue;
    Orbital_Case c;
    std::size_t i = 1;
    c.l = std::stoi(r[i++]);
    c.model = std::stoi(r[i++]);
    c.zeff = std::stof(r[i++]);
    c.occ = std::stof(r[i++]);
    // The row length depends on l, which must therefore be read first: after the tag come 15
    // numbers for p, 19 for d and 23 for f.
    const int nb = 2 * c.l + 1;
    for (int b = 0; b < nb; ++b) c.coefs.push_back(std::stof(r[i++]));
    for (int b = 0; b < nb; ++b) c.phases.push_back(std::stof(r[i++]));
    for (auto& x : c.v) x = std::stof(r[i++]);
    c.s2 = std::stof(r[i++]);
    c.f = std::stod(r[i++]);
    out.push_back(c);
  }
  return out;
}

// The orbital atom of a case: coefficients and phases in their columns.
job::Atom_Record& set_orbital(const Orbital_Case& c) {
  auto& a = job::Atom(kAtom);
  a = job::Atom_Record{};
  a.Species = keyword_of(c.l);
  a.Spc = kRecord;
  for (int col = 1; col <= 64; ++col) a.N[static_cast<std::size_t>(col - 1)] = col;
  // The model code sits in the second integer; the form factor finds this record through a.Spc.
  job::Job().Phase_Areas.Models.Orbital[kRecord - 1].Integers = {0, c.model, 0, 0, 0, 0};
  a.P[18] = c.occ;
  a.P[19] = c.coefs[0];
  // Starts at 1 because the first coefficient stands alone in P[19]. Then b = 1 fills P[20] and
  // P[21], and b = 2 fills P[22] and P[23].
  for (std::size_t b = 1; b < c.coefs.size(); ++b) {
    a.P[18 + 2 * b] = c.coefs[b];
    a.P[19 + 2 * b] = c.phases[b];
  }
  a.P[static_cast<std::size_t>(zeff_column(c.l) - 1)] = c.zeff;
  return a;
}

// ---------------------------------------------------------------- constants
double gaunt(int l, int k, int kp, int L, int M) {
  for (const auto& g : Orbital_Gaunt_Table())
    if (g.l == l && g.k == k && g.kp == kp && g.L == L && g.M == M) return g.c;
  return 0.0;
}

TEST(Magnetic_Orbital_Constants, EqualTheListedValues) {
  struct Row {
    // An entry with k < kp stands for both orders of the pair and is twice the single integral:
    // for l = 1, L = 2 the pair 0, 1 has 0.4370194, while 0, 0 has 0.2185097.
    int l, k, kp, L, M;
    double c;
  };
  // The density multipoles listed for the models (basis numbered from 0 here).
  const std::vector<Row> rows = {
      {1, 0, 1, 2, -2, 0.4370194}, {1, 1, 2, 2, -1, 0.4370194},  {1, 0, 0, 2, 0, -0.1261566},
      {1, 2, 2, 2, 0, 0.2523133},  {1, 0, 2, 2, 1, 0.4370194},   {1, 0, 0, 2, 2, 0.2185097},
      {1, 1, 1, 2, 2, -0.2185097}, {2, 0, 0, 4, 4, 0.2384136},   {2, 1, 1, 4, 4, -0.2384136},
      {2, 0, 0, 2, 0, -0.1802238}, {2, 2, 2, 2, 0, 0.0901119},   {2, 3, 3, 2, 0, 0.0901119},
      {2, 4, 4, 2, 0, 0.1802238},  {3, 0, 0, 6, 6, 0.2548006},   {3, 1, 1, 6, 6, -0.2548006},
      {3, 0, 1, 6, -6, 0.5096012}, {3, 0, 2, 6, 5, 0.3603424},   {3, 1, 3, 6, 5, -0.3603424},
      {3, 0, 0, 2, 0, -0.2102610}, {3, 4, 4, 2, 0, 0.1261566},   {3, 6, 6, 2, 0, 0.1682088}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.l) + " " + std::to_string(r.k) + " " + std::to_string(r.kp) + " L" +
                 std::to_string(r.L) + " M" + std::to_string(r.M));
    EXPECT_NEAR(gaunt(r.l, r.k, r.kp, r.L, r.M), r.c, 2e-7);
  }
}

TEST(Magnetic_Orbital_Constants, MonopoleIsOrthonormality) {
  for (int l = 1; l <= 3; ++l)
    for (int k = 0; k <= 2 * l; ++k)
      for (int kp = k; kp <= 2 * l; ++kp) {
        SCOPED_TRACE(std::to_string(l) + " " + std::to_string(k) + " " + std::to_string(kp));
        // Y00 is the constant 1 / sqrt(4 pi) = 0.28209479, so the L = 0 integral is that number
        // times the overlap of the two basis functions: 1 for equal ones, 0 otherwise. This is
        // what lets s2 = 0 return the bare occupancy.
        EXPECT_NEAR(gaunt(l, k, kp, 0, 0), k == kp ? 0.28209479 : 0.0, 1e-7);
      }
}

// ------------------------------------------------------------ form factors
TEST(Magnetic_Orbital, EqualsFourierTransformOfTheDensity) {
  const auto cases = orbital_cases();
  // Guards against a fixture with missing rows, which the loop alone would not notice.
  ASSERT_EQ(cases.size(), 12u);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE("l " + std::to_string(c.l) + " model " + std::to_string(c.model));
    set_orbital(c);
    // fi starts at 1 so that the zero expected below must have been written by the call.
    float fr = 0, fi = 1;
    orbital_form_factor(c.l, c.s2, c.v, fr, fi);
    EXPECT_NEAR(fr, c.f, 1e-4 * (1 + std::fabs(c.f)));
    EXPECT_EQ(fi, 0.0f);
    // Through the dispatcher, after the phases were reduced.
    float gr = 0, gi = 0;
    Multipole_Radial_Integrals(kPattern, kAtom, c.s2, c.v, gr, gi);
    EXPECT_FLOAT_EQ(gr, fr * 0.269542f);
  }
}

// Slater radial models whose density power 2n is below the orbital's
// highest order 2l: the d orbital of code -1 needs <j4>, the f orbital of
// codes -1 and -2 <j4> and <j6>, beyond the orders the library's
// Slater-Bessel integral forms. Reference: numpy, occ |psi(r^)|^2 times the
// closed radial transform (1 - i t/(2 zeta))^-(2n+3), t = K r^.v^, summed
// over a 96 x 192 Gauss-Legendre by uniform sphere grid (160 x 320 agrees
// to 1e-15).
TEST(Magnetic_Orbital, SlaterDensityBelowTheOrbitalOrdersEqualsFourierTransform) {
  struct Row {
    const char* name;
    Orbital_Case c;
  };
  // The leading 0 in each phase list fills the unused first slot; the phases that count begin at
  // 10 degrees.
  const std::vector<float> d_coefs = {0.3f, 0.2f, 0.5f, 0.1f, 0.6f}, d_phases = {0, 10, 20, 30, 40};
  const std::vector<float> f_coefs = {0.3f, 0.2f, 0.5f, 0.1f, 0.6f, -0.4f, 0.25f},
                           f_phases = {0, 10, 20, 30, 40, 50, 60};
  const std::array<float, 3> v = {0.3f, 0.5f, 0.8f};
  const std::vector<Row> rows = {
      {"d, code -1", {2, -1, 3.0f, 1.0f, d_coefs, d_phases, v, 0.3f, -2.439154842e-02}},
      {"d, code -1, larger K", {2, -1, 3.0f, 1.0f, d_coefs, d_phases, v, 0.8f, -2.170366510e-02}},
      {"f, code -1", {3, -1, 3.0f, 1.0f, f_coefs, f_phases, v, 0.3f, 3.104238435e-02}},
      {"f, code -1, larger K", {3, -1, 3.0f, 1.0f, f_coefs, f_phases, v, 0.8f, -8.833022675e-03}},
      {"f, code -2", {3, -2, 3.0f, 1.0f, f_coefs, f_phases, v, 0.3f, -2.231584652e-02}},
      {"f, code -2, larger K", {3, -2, 3.0f, 1.0f, f_coefs, f_phases, v, 0.8f, -4.700509777e-03}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    set_orbital(r.c);
    float fr = 0, fi = 1;
    orbital_form_factor(r.c.l, r.c.s2, r.c.v, fr, fi);
    // Ten times tighter than the fixture test, because the references are small: 1e-4 would be
    // more than 1 % of -8.83e-03.
    EXPECT_NEAR(fr, r.c.f, 1e-5 * (1 + std::fabs(r.c.f)));
    EXPECT_EQ(fi, 0.0f);
  }
}

TEST(Magnetic_Orbital, ScaleInvarianceAndOrthogonalCoefficientDerivatives) {
  for (const auto& c : orbital_cases()) {
    SCOPED_TRACE("l " + std::to_string(c.l) + " model " + std::to_string(c.model));
    set_orbital(c);
    std::array<float, 64> dr{}, di{};
    float f0 = 0, fi = 0;
    // The derivatives are taken at the original coefficients, before the loop below rescales them.
    orbital_form_factor(c.l, c.s2, c.v, f0, fi, dr, di);
    double dot = 0, size = 0;
    auto& a = job::Atom(kAtom);
    for (int b = 0; b <= 2 * c.l; ++b) {
      // The first coefficient needs its own case: 18 + 2b would give 18 for b = 0, which is the
      // occupancy. For b = 1 and 2 the formula gives 20 and 22.
      const auto col = static_cast<std::size_t>(b == 0 ? 19 : 18 + 2 * b);
      dot += double(dr[col]) * a.P[col];
      // The sum of magnitudes sets the tolerance, since dot is a cancellation of terms that may
      // each be large.
      size += std::fabs(dr[col] * a.P[col]);
      // Comes after both sums have used the old value. The density is quadratic in the
      // coefficients and divided by their norm, so a common factor of -2.5 drops out, sign
      // included.
      a.P[col] *= -2.5f;
    }
    EXPECT_NEAR(dot, 0.0, 1e-5 * (1 + size));
    float f1 = 0;
    orbital_form_factor(c.l, c.s2, c.v, f1, fi);
    EXPECT_NEAR(f1, f0, 2e-6 * (1 + std::fabs(f0)));
  }
}

TEST(Magnetic_Orbital, PhasesAreWrittenBackModulo360) {
  auto c = orbital_cases()[0];  // a p orbital
  // Pairs of a given phase and the value expected back. The sign is kept, as in -370 to -10,
  // several turns are removed at once, as in 725.5 to 5.5, and a full turn becomes 0.
  const std::vector<std::pair<float, float>> phases = {{370.0f, 10.0f}, {-370.0f, -10.0f}, {360.0f, 0.0f},
                                                       {725.5f, 5.5f},  {-20.0f, -20.0f}};
  for (const auto& [given, stored] : phases) {
    SCOPED_TRACE(given);
    // The reference uses the already reduced phase, so the two form factors can differ only by the
    // reduction itself.
    c.phases[1] = stored;
    set_orbital(c);
    float ref = 0, fi = 0;
    orbital_form_factor(1, c.s2, c.v, ref, fi);
    c.phases[1] = given;
    // Fills the record again with the unreduced phase; a then shows what the call stored in P[21],
    // the phase of the second coefficient.
    auto& a = set_orbital(c);
    float f = 0;
    orbital_form_factor(1, c.s2, c.v, f, fi);
    EXPECT_FLOAT_EQ(a.P[21], stored);
    EXPECT_NEAR(f, ref, 2e-6);
  }
}

TEST(Magnetic_Orbital, LimitsOfTheScatteringVector) {
  for (const auto& c : orbital_cases()) {
    SCOPED_TRACE("l " + std::to_string(c.l) + " model " + std::to_string(c.model));
    set_orbital(c);
    float fr = 0, fi = 0;
    // s2 = 0: Occ (normalised radial functions) whatever v is.
    orbital_form_factor(c.l, 0.0f, c.v, fr, fi);
    EXPECT_NEAR(fr, c.occ, 5e-5);
    // A zero v: only the L = 0 term, Occ <j0>.
    std::array<float, 4> jl{}, djl{};
    const float k = 4.0f * 3.14159265f * std::sqrt(c.s2);
    if (c.model < 0)
      Slater_Radial_Integrals(-c.model, 2 * c.l, c.zeff, k, jl, djl);
    else
      Hydrogen_Radial_Integrals(c.model, c.l, 2 * c.l, c.zeff, k, jl, djl);
    // K still comes from s2 and is not zero here; only the direction is undefined, so the angular
    // terms have to drop out without a division by the length of v.
    orbital_form_factor(c.l, c.s2, {0, 0, 0}, fr, fi);
    EXPECT_NEAR(fr, c.occ * jl[0], 2e-6);
  }
}

TEST(Magnetic_Orbital, AxialFOrbitalDependsOnlyOnTheAngleToZ) {
  Orbital_Case c;
  c.l = 3, c.model = -4, c.zeff = 7.0f, c.occ = 1.0f, c.s2 = 0.1f;
  c.coefs.assign(7, 0.0f);
  c.phases.assign(7, 0.0f);
  // Basis function 6 is the one symmetric about z, so by itself it must give the same value at
  // every azimuth.
  c.coefs[6] = 0.8f;
  set_orbital(c);
  float f0 = 0, f1 = 0, fi = 0;
  // Polar angles in radians; 2.0 lies beyond pi / 2 and so covers the lower half space.
  for (const float t : {0.3f, 1.1f, 2.0f}) {
    SCOPED_TRACE(t);
    // The value at azimuth 0 is the reference for the three rotated directions.
    orbital_form_factor(3, c.s2, {std::sin(t), 0.0f, std::cos(t)}, f0, fi);
    for (const float p : {0.7f, 2.9f, -1.3f}) {
      orbital_form_factor(3, c.s2, {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)}, f1, fi);
      EXPECT_NEAR(f1, f0, 2e-6);
    }
  }
}

TEST(Magnetic_Orbital, TabulatedRadialModel) {
  // Radial model code l takes the tabulated integrals of the magnetic species.
  auto& t = job::Species_Table(kPattern);
  auto& rec = t.Species_Record[kSpecies - 1];
  // The record is shared job state, so it is cleared before the 28 numbers, four sets of seven,
  // are copied to its start.
  rec.fill(0.0f);
  const std::array<float, 28> sets = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f,
                                      1.3602f, 11.998f,  1.5188f, 5.003f,  0.4705f,  1.991f,  0.0038f,
                                      -0.5507f, 11.493f, 0.2153f, 4.906f,  0.3468f,  1.523f,  0.0095f,
                                      0.5f,     3.0f,    0.2f,    1.0f,    0.1f,     0.5f,    0.01f};
  std::copy(sets.begin(), sets.end(), rec.begin());
  // The atom's entry holds the species number with a minus sign, while the integrals are called
  // with the positive number.
  t.Atom_Magnetic_Species[kAtom - 1] = -kSpecies;
  std::array<float, 4> jl{}, djl{};
  // Filled with 3 so that the zeros checked below prove the call writes them: tabulated integrals
  // have no Zeff to differentiate by.
  djl.fill(3.0f);
  Tabulated_Radial_Integrals(kPattern, kSpecies, 0.09f, jl, djl);
  for (std::size_t i = 0; i < 4; ++i) {
    const float* s = sets.data() + 7 * i;
    // Each set is three amplitude and exponent pairs followed by a constant, s[6].
    const double g = s[6] + s[0] * std::exp(-s[1] * 0.09) + s[2] * std::exp(-s[3] * 0.09) + s[4] * std::exp(-s[5] * 0.09);
    // Orders above 0 carry an extra factor s2, here 0.09, so they vanish at s2 = 0.
    EXPECT_NEAR(jl[i], i == 0 ? g : 0.09 * g, 1e-6) << i;
    EXPECT_EQ(djl[i], 0.0f);
  }
  for (int l = 1; l <= 3; ++l) {
    SCOPED_TRACE(l);
    Orbital_Case c;
    c.l = l, c.model = l, c.occ = 0.8f, c.s2 = 0.0f;
    c.coefs.assign(static_cast<std::size_t>(2 * l + 1), 0.3f);
    c.phases.assign(static_cast<std::size_t>(2 * l + 1), 15.0f);
    set_orbital(c);
    float fr = 0, fi = 0;
    orbital_form_factor(l, 0.0f, {1, 2, 3}, fr, fi);
    // At s2 = 0 the exponentials are 1 and only <j0> remains: the first set adds up to 0.9997, and
    // times 0.8 this gives 0.79976 for each l, whatever the coefficients, phases and v.
    EXPECT_NEAR(fr, 0.8 * (0.3972 + 0.6295 - 0.0314 + 0.0044), 2e-6);
  }
  // A short output asks only for <j0> and <j2>.
  std::array<float, 2> two{};
  Tabulated_Radial_Integrals(kPattern, kSpecies, 0.09f, two, djl);
  EXPECT_NEAR(two[1], jl[1], 1e-7);
  // Species 0 gives zeros; two[0] still held a value from the call before, so the zero was
  // written.
  Tabulated_Radial_Integrals(kPattern, 0, 0.09f, two, djl);
  EXPECT_EQ(two[0], 0.0f);
}

class Magnetic_Orbital_Box : public ::testing::Test {
 protected:
  tavelox::textio::Captured_Unit unit6_{6};
  platform::ui::RecordingBackend backend_;
  // Must stay below backend_: members are destroyed in reverse order, so the scope ends while the
  // backend it was given still exists.
  platform::ui::ScopedMessageBackend scoped_{backend_};
};

TEST_F(Magnetic_Orbital_Box, ZeroNormOncePerAtomAndCycle) {
  Orbital_Case c;
  c.l = 2, c.model = -3, c.zeff = 5.0f, c.occ = 1.0f, c.s2 = 0.1f;
  // With no coefficient left the norm is zero and the density cannot be normalised.
  c.coefs.assign(5, 0.0f);
  c.phases.assign(5, 370.0f);
  auto& a = set_orbital(c);
  std::array<float, 64> dr{}, di{};
  for (int cycle = 1; cycle <= 2; ++cycle) {
    // The cycle number is what allows a new message: 2 cycles of 20 calls each make 40 failing
    // calls but only two boxes.
    job::Job().Cycle.Cycle_Number = cycle;
    for (int call = 0; call < 20; ++call) {  // reflections and operators of one cycle
      // Refilled before each call, as fr and fi are set to 1, so the zeros must be written every
      // time, also when no box is shown.
      dr.fill(2.0f), di.fill(2.0f);
      float fr = 1, fi = 1;
      Multipole_Radial_Integrals(kPattern, kAtom, c.s2, {1, 0, 0}, fr, fi, dr, di);
      EXPECT_EQ(fr, 0.0f);
      EXPECT_EQ(fi, 0.0f);
      for (std::size_t j = 0; j < 64; ++j) EXPECT_EQ(dr[j] + di[j], 0.0f);
    }
  }
  EXPECT_FLOAT_EQ(a.P[21], 10.0f);  // phases reduced before the norm test
  const auto boxes = backend_.message_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "Error Message");
  EXPECT_EQ(boxes[0].message, "Zero norm of an orbital, nothing is calculated");
  EXPECT_NE(unit6_.text().find("**** ERROR: Zero norm of an orbital, nothing is calculated"), std::string::npos);
  // The cycle number is global job state, so it is put back for the tests that follow.
  job::Job().Cycle.Cycle_Number = 0;
}

// Every column from "Occ" to "Zeff" against central differences.
TEST(Magnetic_Orbital, DerivativesEqualCentralDifferences) {
  for (const auto& c : orbital_cases()) {
    set_orbital(c);
    std::array<float, 64> dr{}, di{};
    float fr = 0, fi = 0;
    orbital_form_factor(c.l, c.s2, c.v, fr, fi, dr, di);
    for (int col = 19; col <= zeff_column(c.l); ++col) {
      SCOPED_TRACE("l " + std::to_string(c.l) + " model " + std::to_string(c.model) + " column " + std::to_string(col));
      auto& p = job::Atom(kAtom).P[static_cast<std::size_t>(col - 1)];
      const float p0 = p;
      // Phases are the even columns from 22 up to Zeff: 22 and 24 for p. Column 20 is even too but
      // is the first coefficient, hence the lower bound.
      const bool phase = col >= 22 && col < zeff_column(c.l) && col % 2 == 0;
      // Half a degree for a phase; otherwise 1 % of the value with a floor of 0.003, so a
      // coefficient of 2 moves by 0.02 and one of 0 still moves.
      const float h = phase ? 0.5f : 1e-2f * std::max(0.3f, std::fabs(p0));
      float fp = 0, fm = 0;
      p = p0 + h;
      orbital_form_factor(c.l, c.s2, c.v, fp, fi);
      p = p0 - h;
      orbital_form_factor(c.l, c.s2, c.v, fm, fi);
      // Put back at once, so the next column is shifted from the same point at which dr was
      // computed.
      p = p0;
      const double fd = (double(fp) - fm) / (2.0 * h);
      EXPECT_NEAR(dr[static_cast<std::size_t>(col - 1)], fd, 3e-4 + 3e-3 * std::fabs(fd));
    }
    // The orbital form factor is real, so no column has an imaginary derivative.
    for (float x : di) EXPECT_EQ(x, 0.0f);
  }
}

}  // namespace
}  // namespace refine::scattering::test
