// Preferred orientation and intensity corrections: model 1's normalisation
// over the pole sphere, model 3 against scipy quad over the azimuth, oblique
// cells and their equivalents against gemmi, the time-of-flight extinction
// against its closed forms, the documented special values, every derivative
// against central differences of the double-precision instantiation, and the
// stops of illegal models.
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "refine/data/data_corrections.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/tests/test_reflections_support.h"
#include "spacegroups/symmetry_build.h"
#include "testing/test_support_fixture_table.h"

namespace refine::reflections {
namespace {

using tavelox::test_support::Fixture_Table;
using test::kData;

constexpr int kN = 2, kP = 1, kRow = 5;
enum class Fam { CW, TOF, Energy };

job::Parameter_Slot& PS(int s) { return job::Job().Phase_Parameters.slot(kP, kN, s); }
job::Parameter_Slot& GS(int s) { return job::Global_Slot(kN, s); }

class Pref_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    test::allocate_table(20, 2, 20, 40);
    set_phase("P 1", 5.0f);
    job::Phase_Pattern(kP, kN).PO_Axes = {0.0f, 0.0f, 1.0f, 0.0f};
    direction(0, {0.0f, 0.0f, 1.0f});
  }
  static void set_phase(const char* symbol, float a) {
    auto& pa = codes::Phase_Areas(kP);
    tavelox::symmetry::Set_SpaceGroup(symbol, pa.Space_Group);
    tavelox::cell::Set_Unit_Cell({a, a, a}, {90.0f, 90.0f, 90.0f}, pa.Cell);
  }
  // Axis `ax` (0-based) of the phase in the pattern with its squared length.
  static void direction(int ax, std::array<float, 3> v) {
    auto& pp = job::Phase_Pattern(kP, kN);
    const auto M = Phase_Form_Matrix(kP);
    const float q = M[0][0] * v[0] * v[0] + M[1][1] * v[1] * v[1] + M[2][2] * v[2] * v[2];
    for (int c = 0; c < 3; ++c) pp.PO_Axes[static_cast<std::size_t>(4 * ax + c)] = v[static_cast<std::size_t>(c)];
    pp.PO_Axes[static_cast<std::size_t>(4 * ax + 3)] = q;
  }
  // The correction of the reflection at angle alpha (degrees) to the axis,
  // in the a*-c* plane, |h| = 2 reciprocal units.
  static double corr_at(Fam f, double alpha, int k = 1, double g = 0.3) {
    const double a = alpha * 3.141592653589793 / 180.0;
    const std::array<double, 3> h{2.0 * std::sin(a), 0.0, 2.0 * std::cos(a)};
    return run(f, h, k, g, false, {});
  }
  static double run(Fam f, const std::array<double, 3>& h, int k, double g, bool want, std::span<double> d) {
    const auto Mf = Phase_Form_Matrix(kP);
    Form_Matrix<double> M{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) M[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = Mf[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    const double q = M[0][0] * h[0] * h[0] + M[1][1] * h[1] * h[1] + M[2][2] * h[2] * h[2] + M[0][1] * h[0] * h[1] +
                     M[0][2] * h[0] * h[2] + M[1][2] * h[1] * h[2];
    double I = 2.5;
    switch (f) {
      case Fam::CW: Pref_Orientation_CW_dp(kN, k, kRow, kP, q, q / 4, h, M, g, I, want, d); break;
      case Fam::TOF: Pref_Orientation_TOF_dp(kN, kRow, kP, q, q / 4, h, M, I, want, d); break;
      case Fam::Energy: Pref_Orientation_Energy_dp(kN, kRow, kP, q, q / 4, h, M, I, want, d); break;
    }
    return I / 2.5;
  }
};

TEST_F(Pref_Test, MarchDollaseIsNormalisedOverThePoleSphere) {
  job::Pattern(kN).Nor = 1;
  for (float r : {0.5f, 0.8f, 1.0f, 1.25f, 2.0f}) {
    SCOPED_TRACE(r);
    PS(12).Value = r;
    // Simpson over alpha of P(alpha) sin(alpha) on [0, 90] degrees.
    const int m = 2000;
    double sum = 0.0;
    for (int i = 0; i <= m; ++i) {
      const double a = 90.0 * i / m, w = (i == 0 || i == m) ? 1.0 : (i % 2 ? 4.0 : 2.0);
      sum += w * corr_at(Fam::Energy, a) * std::sin(a * 3.141592653589793 / 180.0);
    }
    EXPECT_NEAR(sum * (3.141592653589793 / 2.0) / (3.0 * m), 1.0, 1e-5);
  }
}

TEST_F(Pref_Test, WrightModelEqualsTheAzimuthalIntegral) {
  job::Pattern(kN).Nor = 3;
  auto& pp = job::Phase_Pattern(kP, kN);
  pp.naxes = 1;
  pp.N_Int_steps = 64;
  const Fixture_Table t(kData + "/wright_azimuth.tsv");
  for (std::size_t i = 0; i < t.size(); ++i) {
    const double alpha = t.number(i, "alpha"), theta = t.number(i, "theta");
    SCOPED_TRACE(testing::Message() << "alpha " << alpha << " theta " << theta << " r " << t.at(i, "r"));
    PS(85).Value = static_cast<float>(t.number(i, "r"));
    const double g = std::pow(std::sin(theta * 3.141592653589793 / 180.0), 2);
    EXPECT_NEAR(corr_at(Fam::CW, alpha, 1, g), t.number(i, "mean"), 1e-6);
  }
}

TEST_F(Pref_Test, SpecialValuesOfTheModels) {
  auto& pc = job::Pattern(kN);
  PS(2).Value = 0.3f;  // Bov
  const double s2 = 1.0 / 25.0;  // |h| = 2 in a 5 A cubic cell: q = 4/25
  const double B = std::exp(-2.0 * 0.3 * s2);
  for (int nor : {0, 1}) {
    SCOPED_TRACE(nor);
    pc.Nor = nor;
    PS(12).Value = PS(13).Value = 0.0f;
    EXPECT_NEAR(corr_at(Fam::CW, 33.0), B, 1e-7);
    EXPECT_NEAR(corr_at(Fam::Energy, 33.0), B, 1e-7);
  }
  PS(12).Value = 0.4f;
  PS(13).Value = 0.1f;
  pc.Nor = 0;
  EXPECT_NEAR(corr_at(Fam::CW, 90.0) / B, 0.1 + 0.9 * std::exp(2.4674013 * 0.4), 1e-6);
  EXPECT_NEAR(corr_at(Fam::CW, 0.0) / B, 1.0, 1e-7);
  pc.Nor = 1;
  EXPECT_NEAR(corr_at(Fam::Energy, 90.0) / B, 0.1 + 0.9 * std::pow(0.4, 1.5), 1e-6);
  EXPECT_NEAR(corr_at(Fam::Energy, 0.0) / B, 0.1 + 0.9 * std::pow(0.4, -3.0), 1e-4);
  // A centric group averages over the same reflections as its acentric subgroup.
  set_phase("P 4", 5.0f);
  const double acentric = corr_at(Fam::CW, 37.0);
  set_phase("P 4/m", 5.0f);
  EXPECT_NEAR(corr_at(Fam::CW, 37.0), acentric, 1e-12);
  // One axis of model 2 has fraction 1 whatever its stored value.
  pc.Nor = 2;
  job::Phase_Pattern(kP, kN).naxes = 1;
  PS(85).Value = 0.4f;
  PS(86).Value = 0.3f;
  const double one_axis = corr_at(Fam::CW, 37.0);
  pc.Nor = 1;
  PS(13).Value = 0.0f;
  EXPECT_NEAR(one_axis, corr_at(Fam::CW, 37.0), 1e-7);
}

// Oblique cells: the angle to the axis through the reciprocal metric and the
// equivalents h R of hexagonal, trigonal, monoclinic and triclinic groups
// (where R h would give other reflections), against gemmi's cell and
// operators (po_metric.tsv, scripts/reflections/po_metric_references.py).
TEST_F(Pref_Test, FactorsInObliqueCellsEqualGemmiReferences) {
  const Fixture_Table t(kData + "/po_metric.tsv");
  auto& pc = job::Pattern(kN);
  auto& pp = job::Phase_Pattern(kP, kN);
  for (std::size_t i = 0; i < t.size(); ++i) {
    SCOPED_TRACE(t.at(i, "name"));
    auto f = [&](const char* c) { return static_cast<float>(t.number(i, c)); };
    auto& pa = codes::Phase_Areas(kP);
    tavelox::symmetry::Set_SpaceGroup(t.at(i, "group"), pa.Space_Group);
    tavelox::cell::Set_Unit_Cell({f("a"), f("b"), f("c")}, {f("alpha"), f("beta"), f("gamma")}, pa.Cell);
    pc.Nor = static_cast<int>(t.number(i, "nor"));
    pc.MORE = 0;
    pp.PO_Axes = {f("p1"), f("p2"), f("p3"), f("pq")};
    pp.naxes = 1;
    pp.N_Int_steps = 64;
    PS(2).Value = 0.0f;
    PS(12).Value = f("r");
    PS(13).Value = f("g2");
    PS(85).Value = f("r");
    const double g = std::pow(std::sin(t.number(i, "theta") * 3.141592653589793 / 180.0), 2);
    const double expected = t.number(i, "factor");
    EXPECT_NEAR(run(Fam::CW, {t.number(i, "h"), t.number(i, "k"), t.number(i, "l")}, 1, g, false, {}), expected,
                2e-6 * expected);
  }
}

// The direction's length follows the refined cell as the reflections do: the
// axis is stored with c = 5.32 A, the cell then refines to c = 5.30 A. Along
// the axis cos^2 alpha stays 1 (G1^-3 for March-Dollase, 1 for the
// exponential model); oblique reflections against numpy 1.24 on the new
// metric: cos^2 = (h G* P)^2 / ((h G* h)(P G* P)), model 1
// (G1^2 cos^2 + sin^2 / G1)^-1.5, model 0 exp(G1 alpha^2).
TEST_F(Pref_Test, DirectionLengthFollowsTheRefinedCell) {
  struct Case {
    const char* name;
    int nor;
    std::array<double, 3> h;
    double expected;
  };
  const Case cases[] = {{"march_dollase_along_the_axis", 1, {0.0, 0.0, 2.0}, std::pow(0.7, -3.0)},
                        {"multi_axial_along_the_axis", 2, {0.0, 0.0, 2.0}, std::pow(0.7, -3.0)},
                        {"exponential_along_the_axis", 0, {0.0, 0.0, 2.0}, 1.0},
                        {"march_dollase_oblique_102", 1, {1.0, 0.0, 2.0}, 1.4620552399735465},
                        {"exponential_oblique_111", 0, {1.0, 1.0, 1.0}, 2.264508754545969}};
  auto& pa = codes::Phase_Areas(kP);
  auto& pp = job::Phase_Pattern(kP, kN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tavelox::symmetry::Set_SpaceGroup("P 4/m m m", pa.Space_Group);
    tavelox::cell::Set_Unit_Cell({4.0f, 4.0f, 5.32f}, {90.0f, 90.0f, 90.0f}, pa.Cell);
    direction(0, {0.0f, 0.0f, 1.0f});
    tavelox::cell::Set_Unit_Cell({4.0f, 4.0f, 5.30f}, {90.0f, 90.0f, 90.0f}, pa.Cell);
    job::Pattern(kN).Nor = c.nor;
    pp.naxes = 1;
    PS(2).Value = PS(13).Value = 0.0f;
    PS(12).Value = PS(85).Value = 0.7f;
    EXPECT_NEAR(run(Fam::CW, c.h, 1, 0.3, false, {}), c.expected, 1e-6 * c.expected);
  }
}

// Time-of-flight extinction against the closed forms it approximates:
// E_L = exp(-x) (I0(x) + I1(x)) and E_B = (1 + x)^(-1/2), mixed by
// sin^2(theta_bank) = b^2/4 (b = 0.5); E by scipy 1.10.1 special.ive. The
// series (x < 1) and asymptotic (x >= 1) forms hold them within 1.5 %.
TEST_F(Pref_Test, TimeOfFlightExtinctionFollowsItsClosedForms) {
  struct Case {
    double x, E;
  };
  const Case cases[] = {{0.30, 0.870401925}, {0.60, 0.772683985}, {0.90, 0.697166794}, {0.99, 0.677827313},
                        {1.00, 0.675759820}, {1.50, 0.589346905}, {3.00, 0.443587876}};
  job::Pattern(kN).Iabscor = 0;
  job::Pattern(kN).Nor = 0;
  PS(2).Value = PS(12).Value = PS(13).Value = 0.0f;
  GS(9).Value = 0.5f;  // bank factor b = 2 sin(theta_bank)
  REFS(kRow, 4, kN) = 1.3f;
  job::Job().Arrays.FF(Row_Index(kRow, kN)) = 1.0e4f;
  const double per_ext = 1.0e4 * std::pow(1.3 * 0.5 / 125.0, 2);  // x per unit of Extinc
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    PS(17).Value = static_cast<float>(c.x / per_ext);
    EXPECT_NEAR(run(Fam::TOF, {1.0, 2.0, 3.0}, 1, 1.0, false, {}), c.E, 0.015 * c.E);
  }
}

// Time-of-flight absorption model 2 beyond its two-term range (muR lambda
// 0.95, where the form turns up again and passes 1) is the wide-range form
// of model 4, which follows the cylinder's transmission; within it the two
// stay close. The factor falls with muR everywhere and stays below 1.
TEST_F(Pref_Test, TimeOfFlightTwoTermAbsorptionHandsOverToTheWideRangeForm) {
  auto& pc = job::Pattern(kN);
  pc.Nor = 0;
  PS(2).Value = PS(12).Value = PS(13).Value = PS(17).Value = PS(42).Value = 0.0f;
  GS(9).Value = 1.0f;  // bank factor b
  REFS(kRow, 4, kN) = 1.0f;
  data::Cylinder_Absorption_Coeffs(0.75f);
  const auto factor = [&](int model, float y) {
    pc.Iabscor = model;
    PS(41).Value = y;  // y = A1 d b
    return run(Fam::TOF, {1.0, 2.0, 3.0}, 1, 1.0, false, {});
  };
  double last = 1.0;
  for (const float y : {0.2f, 0.5f, 0.9f, 1.2f, 1.7f, 2.5f, 3.5f, 4.1f, 6.0f}) {
    SCOPED_TRACE(y);
    const double two = factor(2, y), wide = factor(4, y);
    if (y > 0.95f) {
      EXPECT_EQ(two, wide);
    } else {
      EXPECT_NEAR(two, wide, 0.02 * wide);
    }
    EXPECT_LT(two, last);
    last = two;
  }
}

// A refinable item: its float storage and a parameter number.
struct Item {
  std::string name;
  std::function<float&()> ref;
};

struct Deriv_Case {
  std::string name;
  Fam fam;
  int nor = 0, k = 1, iabscor = 0, more = 0;
  float ext = 0.0f, ff = 0.0f;
  std::vector<std::string> items;
};
void PrintTo(const Deriv_Case& c, std::ostream* os) { *os << c.name; }

std::vector<Deriv_Case> deriv_cases() {
  return {
      {"cw_exponential_ratio_micro", Fam::CW, 0, 2, 0, 1, 0, 0, {"G1", "G2", "Bov", "Ratio", "P0", "Cp", "Tau"}},
      {"cw_march_dollase", Fam::CW, 1, 1, 0, 3, 0, 0, {"G1", "G2", "Bov", "P0", "Cp", "Tau"}},
      {"cw_multi_axial", Fam::CW, 2, 1, 0, 0, 0, 0, {"R1", "R2", "R3", "F1", "F2", "Bov"}},
      {"cw_wright", Fam::CW, 3, 1, 0, 0, 0, 0, {"R1", "R2", "R3", "F1", "F2"}},
      {"tof_abs1", Fam::TOF, 1, 1, 1, 0, 0, 0, {"G1", "G2", "Bov", "A1", "A2"}},
      {"tof_abs1_series", Fam::TOF, 1, 1, 1, 0, 0, 0, {"A1", "A2"}},
      {"tof_abs2", Fam::TOF, 0, 1, 2, 0, 0, 0, {"A1", "G1"}},
      {"tof_abs2_high", Fam::TOF, 0, 1, 2, 0, 0, 0, {"A1"}},
      {"tof_abs3", Fam::TOF, 2, 1, 3, 0, 0, 0, {"A1", "R1", "F1"}},
      {"tof_abs4_low", Fam::TOF, 1, 1, 4, 0, 0, 0, {"A1"}},
      {"tof_abs4_high", Fam::TOF, 1, 1, 4, 0, 0, 0, {"A1"}},
      {"tof_extinction_series", Fam::TOF, 1, 1, 0, 0, 0.02f, 40.0f, {"Ext", "G1"}},
      {"tof_extinction_asymptotic", Fam::TOF, 1, 1, 0, 0, 0.5f, 400.0f, {"Ext"}},
      {"energy_exponential", Fam::Energy, 0, 1, 0, 0, 0, 0, {"G1", "G2", "Bov"}},
      {"energy_march_dollase", Fam::Energy, 1, 1, 0, 0, 0, 0, {"G1", "G2", "Bov"}},
  };
}

class Deriv_Test : public Pref_Test, public ::testing::WithParamInterface<Deriv_Case> {};

TEST_P(Deriv_Test, EveryDerivativeEqualsCentralDifferences) {
  const Deriv_Case& c = GetParam();
  auto& pc = job::Pattern(kN);
  auto& pp = job::Phase_Pattern(kP, kN);
  set_phase("P 2/m", 5.0f);
  pc.Nor = c.nor;
  pc.MORE = c.more;
  pc.Ilo = 0;
  pc.Job = 0;
  pc.Iabscor = c.iabscor;
  pc.Ratio = {1.0f, 0.45f};
  pp.naxes = 3;
  pp.N_Int_steps = 12;
  direction(0, {0.0f, 0.0f, 1.0f});
  direction(1, {1.0f, 0.0f, 1.0f});
  direction(2, {0.0f, 1.0f, 0.0f});
  PS(12).Value = 0.7f;
  PS(13).Value = 0.2f;
  PS(2).Value = 0.4f;
  PS(85).Value = 0.8f, PS(87).Value = 1.2f, PS(89).Value = 0.9f;
  PS(86).Value = 0.5f, PS(88).Value = 0.3f;
  GS(10).Value = 0.05f, GS(11).Value = 0.3f, GS(12).Value = 0.2f;
  GS(9).Value = 1.5f;  // bank factor
  PS(41).Value = c.name == "tof_abs1_series" ? 0.0002f
                 : c.name == "tof_abs4_high" ? 2.5f
                 : c.name == "tof_abs2_high" ? 1.0f
                                             : 0.3f;
  PS(42).Value = c.name == "tof_abs1_series" ? 0.0001f : 0.05f;
  PS(17).Value = c.ext;
  data::Cylinder_Absorption_Coeffs(0.75f);
  REFS(kRow, 4, kN) = 1.3f;
  job::Job().Arrays.FF(Row_Index(kRow, kN)) = c.ff;
  std::map<std::string, std::function<float&()>> refs = {
      {"G1", []() -> float& { return PS(12).Value; }}, {"G2", []() -> float& { return PS(13).Value; }},
      {"Bov", []() -> float& { return PS(2).Value; }}, {"Ratio", []() -> float& { return job::Pattern(kN).Ratio[1]; }},
      {"P0", []() -> float& { return GS(10).Value; }}, {"Cp", []() -> float& { return GS(11).Value; }},
      {"Tau", []() -> float& { return GS(12).Value; }}, {"R1", []() -> float& { return PS(85).Value; }},
      {"R2", []() -> float& { return PS(87).Value; }},  {"R3", []() -> float& { return PS(89).Value; }},
      {"F1", []() -> float& { return PS(86).Value; }},  {"F2", []() -> float& { return PS(88).Value; }},
      {"A1", []() -> float& { return PS(41).Value; }},  {"A2", []() -> float& { return PS(42).Value; }},
      {"Ext", []() -> float& { return PS(17).Value; }},
  };
  std::map<std::string, job::Parameter_Slot*> slots = {
      {"G1", &PS(12)}, {"G2", &PS(13)}, {"Bov", &PS(2)}, {"Ratio", &GS(13)}, {"P0", &GS(10)},
      {"Cp", &GS(11)}, {"Tau", &GS(12)}, {"R1", &PS(85)}, {"R2", &PS(87)}, {"R3", &PS(89)},
      {"F1", &PS(86)}, {"F2", &PS(88)}, {"A1", &PS(41)}, {"A2", &PS(42)}, {"Ext", &PS(17)}};
  // Parameter 1 stands for a structure parameter: its entry is scaled by CORR.
  // The items carry multipliers 1, -1 and 0.5 in turn: an item moves by its
  // multiplier times its parameter's shift, so each entry is m dI/d(item).
  const std::array<float, 3> multipliers = {1.0f, -1.0f, 0.5f};
  int number = 1;
  for (const auto& it : c.items) {
    slots.at(it)->Multiplier = multipliers[static_cast<std::size_t>(number - 1) % 3];
    slots.at(it)->Number = ++number;
  }
  job::Job().Control.Refined_Parameter_Count = number;
  const std::array<double, 3> h{1.0, 2.0, 3.0};
  const double g = 0.3;
  std::vector<double> d(static_cast<std::size_t>(number), 0.0);
  d[0] = 1.0;
  const double corr = run(c.fam, h, c.k, g, true, d);
  EXPECT_NEAR(d[0], corr, 1e-12);
  for (std::size_t j = 0; j < c.items.size(); ++j) {
    SCOPED_TRACE(c.items[j]);
    float& v = refs.at(c.items[j])();
    const float v0 = v;
    const float step = std::max(std::fabs(v0) * 1e-3f, 1e-5f);
    v = v0 + step;
    const double up = v;
    std::vector<double> none;
    const double iu = 2.5 * run(c.fam, h, c.k, g, false, none);
    v = v0 - step;
    const double dn = v;
    const double id = 2.5 * run(c.fam, h, c.k, g, false, none);
    v = v0;
    const double fd = multipliers[j % 3] * (iu - id) / (up - dn);
    EXPECT_NEAR(d[j + 1], fd, 1e-5 * std::max(1.0, std::fabs(fd)));
  }
}

INSTANTIATE_TEST_SUITE_P(Corrections, Deriv_Test, ::testing::ValuesIn(deriv_cases()),
                         [](const auto& tp) { return tp.param.name; });

struct Stop_Case {
  std::string name;
  Fam fam;
  int nor;
  bool evaluated;  // G1 non-zero
  bool want;
  std::string text;  // "" no stop
};
void PrintTo(const Stop_Case& c, std::ostream* os) { *os << c.name; }

class Stop_Test : public Pref_Test, public ::testing::WithParamInterface<Stop_Case> {};

TEST_P(Stop_Test, IllegalModelsStopTheRun) {
  const Stop_Case& c = GetParam();
  job::Pattern(kN).Nor = c.nor;
  job::Phase_Pattern(kP, kN).naxes = 1;
  PS(12).Value = c.evaluated ? 0.5f : 0.0f;
  PS(85).Value = 1.0f;
  PS(2).Number = 1;
  job::Job().Control.Refined_Parameter_Count = 1;
  std::vector<double> d(1, 0.0);
  (void)run(c.fam, {1.0, 0.0, 1.0}, 1, 0.3, c.want, d);
  auto& rec = job::test::recorder();
  EXPECT_EQ(rec.stop_requested(), !c.text.empty());
  EXPECT_EQ(rec.stop_text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Models, Stop_Test,
    ::testing::Values(Stop_Case{"cw_nor4", Fam::CW, 4, true, false, " Illegal value of NORI"},
                      Stop_Case{"cw_nor4_derivatives_only", Fam::CW, 4, false, true, " P.Orient. Model not available"},
                      Stop_Case{"cw_nor4_nothing", Fam::CW, 4, false, false, ""},
                      Stop_Case{"tof_nor3", Fam::TOF, 3, false, false, " Illegal value of NORI for TOF"},
                      Stop_Case{"tof_nor5", Fam::TOF, 5, true, false, " Illegal value of NORI"},
                      Stop_Case{"energy_nor2", Fam::Energy, 2, true, false, " P.Orient. Model not available"},
                      Stop_Case{"energy_nor3", Fam::Energy, 3, true, false, " Illegal value of NORI"},
                      Stop_Case{"energy_nor2_derivatives", Fam::Energy, 2, false, true,
                                " P.Orient. Model not available"},
                      Stop_Case{"cw_nor3_fine", Fam::CW, 3, true, true, ""}),
    [](const auto& tp) { return tp.param.name; });

}  // namespace
}  // namespace refine::reflections
