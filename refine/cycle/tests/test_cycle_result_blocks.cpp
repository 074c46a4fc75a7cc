// Golden blocks of the cycle's results, checked by hand against the layouts:
// the global parameters of a pattern for every background model and
// calibration kind and for Laue patterns (the part of each file from the
// pattern's heading to its reliability factors), and the atom blocks of
// anisotropic atoms, rigid-body descriptions, displacement groups,
// form-factor objects and restraint sums (the part before the phase items).
#include <array>
#include <cstdio>
#include <utility>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/tests/test_cycle_support.h"
#include "refine/setup/setup.h"

namespace refine::cycle {
namespace {

job::Parameter_Slot& G(int s) { return job::Global_Slot(1, s); }

void base_job(int nph) {
  test::allocate_arrays(40, 30, 4, 4, 1);
  auto& j = job::Job();
  auto& c = j.Control;
  c.Nph = nph;
  c.NCY = 1;
  c.Rpa = 1;
  c.R_at = c.R_an = c.R_pr = c.R_gl = 1.0f;
  j.Sizes.NPATT = 1;
  Run_Statistics().Cycle_Chi2 = 2.0f;
  Run_Statistics().Cycle_Residual_Sum = 500.0f;
}

// Items 14.. refined with numbers from 1: value 10 k, shift k/100, variance (k/10)^2.
void refine_globals(int first, int last) {
  for (int s = first; s <= last; ++s) {
    const int p = s - first + 1;
    G(s) = {10.0f * static_cast<float>(p), 1.0f, p, 1.0f};
    test::solve(p, 0.01f * static_cast<float>(p), 0.01f * static_cast<float>(p * p));
  }
}

void polynomial_wavelength_micro() {
  base_job(0);
  auto& p = job::Pattern(1);
  p.Shift_Form_Flag = true;
  p.MORE = 1;
  refine_globals(14, 19);
  G(9) = {1.5406f, 1.0f, 7, 1.0f};
  test::solve(7, 0.0001f, 1e-8f);
  G(13) = {0.5f, 1.0f, 8, 1.0f};
  G(10) = {0.9f, 0.0f, 0, 0.0f};
  G(11) = {0.1f, 0.0f, 0, 0.0f};
  G(12) = {0.2f, 0.0f, 0, 0.0f};
}
void debye() {
  base_job(0);
  job::Pattern(1).Nba = 1;
  job::Pattern(1).Nba_Sign = -1;
  refine_globals(14, 37);
}
void polynomial12() {
  base_job(0);
  job::Pattern(1).Nba = 3;
  job::Pattern(1).Nba_Sign = -1;
  refine_globals(14, 25);
}
void cosine() {
  base_job(0);
  job::Pattern(1).Nba = 4;
  job::Pattern(1).Nba_Sign = -1;
  refine_globals(14, 31);
}
void chebychev() {
  base_job(0);
  job::Pattern(1).Nba = 5;
  job::Pattern(1).Nba_Sign = -1;
  refine_globals(14, 37);
}
void points_and_profiles() {
  base_job(0);
  auto& p = job::Pattern(1);
  p.Nba = 3;
  p.Nba_Sign = 1;
  p.MORE = 2;
  p.N_Back_Profiles = 2;
  refine_globals(14, 16);
  G(291).Value = 0.5f;
  G(292).Value = 1.5f;
}
void tof_thermal() {
  base_job(0);
  auto& p = job::Pattern(1);
  p.Uni = 1;
  p.Npr = 10;
  job::Resolution(1).Dtt1_i = 5000.0f;
  job::Resolution(1).Dtt1t_i = 100.0f;
  G(2) = {1.5f, 1.0f, 1, 1.0f};
  test::solve(1, 0.5f, 0.04f);
  G(5).Value = 2.0f;
  G(7).Value = 0.3f;
}
void energy() {
  base_job(0);
  job::Pattern(1).Uni = 2;
  G(2) = {0.25f, 1.0f, 1, 1.0f};
  G(3).Value = 0.001f;
  test::solve(1, 0.01f, 1e-6f);
}
void laue_none() {
  base_job(0);
  job::Pattern(1).Uni = 10;
}
void laue_models() {
  base_job(0);
  auto& p = job::Pattern(1);
  p.Uni = 10;
  p.Abs_Model = 1;
  p.Det_Eff = 1;
  p.Inc_Spect = 3;  // histogram of three points
  p.Histogram_Wavelength[0] = 0.8f;
  p.Histogram_Wavelength[1] = 1.2f;
  p.Histogram_Wavelength[2] = 1.6f;
  refine_globals(1, 12);
  G(41).Value = 100.0f;
  G(13).Value = 0.5f;
  G(17).Value = 0.25f;
  job::Job().Files.Int[0] = true;  // a Laue pattern holds integrated data
}

struct Block_Case {
  const char* name;
  void (*setup)();
  const char* out;
  const char* sum;
  const char* rpa;
};
void PrintTo(const Block_Case& c, std::ostream* os) { *os << c.name; }

// From the pattern heading to the reliability factors (or the end).
std::string global_block(const std::string& s) {
  const std::size_t a = s.find(" ==> GLOBAL PARAMETERS FOR PATTERN#");
  if (a == std::string::npos) return "";
  const std::size_t b = s.find(" ==> RELIABILITY", a);
  const std::size_t c = s.find(" => Global user-weigthed", a);
  return s.substr(a, std::min(b, c) - a);
}
std::string global_records(const std::string& s) {
  const std::size_t b = s.find("RFAR ");
  return s.substr(0, b);
}

void dump(const char* name, const std::string& a, const std::string& b, const std::string& c) {
  // CYCLE_PRINT_GOLDEN=dir writes the texts for review.
  const char* dir = std::getenv("CYCLE_PRINT_GOLDEN");
  if (dir == nullptr) return;
  const std::string parts[3] = {a, b, c};
  for (int u = 0; u < 3; ++u) {
    const std::string path = std::string(dir) + "/" + name + "." + std::to_string(u);
    if (FILE* f = std::fopen(path.c_str(), "w")) {
      std::fputs(parts[u].c_str(), f);
      std::fclose(f);
    }
  }
}

class GlobalBlockGolden : public ::testing::TestWithParam<Block_Case> {};

TEST_P(GlobalBlockGolden, ListingSummaryAndShortResults) {
  const auto& c = GetParam();
  c.setup();
  test::capture_units();
  End_Of_Cycle_Results(1, 0);
  const std::string out = global_block(test::captured(7)), sum = global_block(test::captured(8)),
                    rpa = global_records(test::captured(2));
  dump(c.name, out, sum, rpa);
  EXPECT_EQ(out, c.out);
  EXPECT_EQ(sum, c.sum);
  EXPECT_EQ(rpa, c.rpa);
}

// Atom blocks: one phase, two atoms.
void atoms_job(int jbt, int level) {
  base_job(1);
  auto& pc = job::Phase(1);
  pc.Nat = 2;
  pc.Jbt = jbt;
  pc.Atom_Data_Level = level;
  pc.Spg_Symbol = "P 1";
  codes::Phase_Areas(1).Phase_Name_Line = "Test";
  codes::Phase_Areas(1).Cell.Cell_Lengths = {5.0f, 6.0f, 7.0f};
  for (int g = 1; g <= 2; ++g) {
    auto& a = job::Atom(g);
    a.Label = g == 1 ? "O1" : "C2";
    for (int i = 0; i < 5; ++i) a.P[static_cast<std::size_t>(i)] = 0.1f * static_cast<float>(i + g);
  }
  setup::State().Site_Multiplicity[0] = 2;
  setup::State().Site_Multiplicity[1] = 4;
}
// Items a..b of atom g refined with consecutive numbers from p.
void refine_items(int g, int a, int b, int p) {
  auto& at = job::Atom(g);
  for (int i = a; i <= b; ++i, ++p) {
    at.N[static_cast<std::size_t>(i - 1)] = p;
    at.M[static_cast<std::size_t>(i - 1)] = 1.0f;
    if (at.P[static_cast<std::size_t>(i - 1)] == 0.0f) at.P[static_cast<std::size_t>(i - 1)] = 0.001f * static_cast<float>(i);
    test::solve(p, 0.0001f * static_cast<float>(i), 1e-8f * static_cast<float>(i * i));
  }
}

void anisotropic() {
  atoms_job(0, 1);
  refine_items(1, 13, 18, 1);
}
void rigid_body() {
  atoms_job(4, 1);
  auto& a = job::Atom(2);
  a.Vek = 1;  // described by rigid-body coordinates
  a.Mag = 2;  // theta in degrees, phi as stored
  refine_items(2, 7, 15, 1);
  refine_items(1, 9, 15, 10);
}
void displacements() {
  atoms_job(15, 0);
  job::Phase(1).DepMat = 1;
  job::Atom(1).Nki = 2;
  refine_items(1, 19, 32, 1);
}
void multipole_object() {
  atoms_job(0, 3);
  auto& a = job::Atom(1);
  a.N_t = 5;
  a.Species = "MULT";
  refine_items(1, 19, 21, 1);
  refine_items(1, 33, 34, 4);
  job::Atom(2).N_t = 0;
}
void restraints() {
  atoms_job(0, 0);
  auto& pc = job::Phase(1);
  pc.Dis = 1;
  pc.Ang = 1;
  auto& sym = job::Job().Phase_Areas.Symmetry[0];
  job::Distance_Restraint d;
  d.At1 = "O1";
  d.At2 = "C2";
  d.DIST = 1.43f;
  d.SIGMA = 0.01f;
  sym.Distances = {d};
  job::Angle_Restraint an;
  an.At1 = "O1";
  an.At2 = "C2";
  an.At3 = "O1";
  an.ANGLE = 109.5f;
  an.SIGMA = 0.5f;
  sym.Angles = {an};
  auto& st = Phase_Restraint_Statistics(1);
  st.Distance_Calc = {1.4475f};
  st.Angle_Calc = {110.25f};
  st.Kind[0] = {1, 3.0625f, 0.0175f};
  st.Kind[1] = {1, 2.25f, 0.75f};
}

// From the phase heading to the phase items (or the global parameters).
std::string atom_block(const std::string& s) {
  const std::size_t a = s.find(" => Phase");
  if (a == std::string::npos) return "";
  std::size_t b = s.find(" ==> PROFILE PARAMETERS", a);
  if (b == std::string::npos) b = s.find(" ==> GLOBAL PARAMETERS", a);
  return s.substr(a, b - a);
}
std::string atom_records(const std::string& s) { return s.substr(0, s.find("CELL ")); }

class AtomBlockGolden : public ::testing::TestWithParam<Block_Case> {};

TEST_P(AtomBlockGolden, ListingSummaryAndShortResults) {
  const auto& c = GetParam();
  c.setup();
  test::capture_units();
  End_Of_Cycle_Results(1, 0);
  const std::string out = atom_block(test::captured(7)), sum = atom_block(test::captured(8)),
                    rpa = atom_records(test::captured(2));
  dump(c.name, out, sum, rpa);
  EXPECT_EQ(out, c.out);
  EXPECT_EQ(sum, c.sum);
  EXPECT_EQ(rpa, c.rpa);
}

TEST(GlobalResults, EffectiveCalibrationIsTheRefinedItemPlusTheInstrumentalValue) {
  tof_thermal();
  test::capture_units();
  End_Of_Cycle_Results(1, 0);
  EXPECT_FLOAT_EQ(job::Pattern(1).Dtt1_Eff, 5002.0f);
  EXPECT_FLOAT_EQ(job::Pattern(1).Dtt1t_Eff, 102.0f);
}

TEST(GlobalResults, LaueWithoutModelsListsOneLineAndNoReliabilityFactors) {
  laue_none();
  test::capture_units();
  End_Of_Cycle_Results(1, 0);
  EXPECT_EQ(test::captured(7).find("RELIABILITY"), std::string::npos);
  EXPECT_NE(test::captured(7).find(" => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS\n"),
            std::string::npos);
}

std::vector<std::pair<int, std::array<float, 6>>> g_ellipsoids;
void record_ellipsoids(int phase, const std::array<float, 6>& b) { g_ellipsoids.emplace_back(phase, b); }

TEST(AtomResults, ThermalEllipsoidsOfEachAnisotropicAtomAtTheFinalCall) {
  anisotropic();
  g_ellipsoids.clear();
  Set_Thermal_Ellipsoids(&record_ellipsoids);
  test::capture_units();
  End_Of_Cycle_Results(1, 0);  // NCY 1: the final call
  ASSERT_EQ(g_ellipsoids.size(), 2u);
  EXPECT_EQ(g_ellipsoids[0].first, 1);
  EXPECT_NEAR(g_ellipsoids[0].second[0], job::Atom(1).P[12] * 1.0e4f, 1e-3f);
  g_ellipsoids.clear();
  job::Job().Control.NCY = 5;
  End_Of_Cycle_Results(1, 0);  // not the final call: no eigen-analysis
  EXPECT_TRUE(g_ellipsoids.empty());
}

// Every refined atom item takes its shift once, whichever blocks list it:
// the betas of a phase with a form-factor atom (listed by the betas block
// and again by the form-factor block) and the off-diagonal betas of a free
// anisotropic atom in a rigid-body phase. With relaxation 1 and multiplier 1
// item i moves by the solution 0.0001 i that refine_items gives it.
struct Shift_Case {
  const char* name;
  int jbt, level, n_t;
  int first, last;
};
void PrintTo(const Shift_Case& c, std::ostream* os) { *os << c.name; }
class EachItemShiftedOnce : public ::testing::TestWithParam<Shift_Case> {};

TEST_P(EachItemShiftedOnce, ByItsOwnSolution) {
  const Shift_Case& c = GetParam();
  atoms_job(c.jbt, c.level);
  auto& a = job::Atom(1);
  a.N_t = c.n_t;
  if (c.n_t >= 4) a.Species = "MULT";
  refine_items(1, c.first, c.last, 1);
  const std::array<float, job::kAtomSlots> before = a.P;
  test::capture_units();
  End_Of_Cycle_Results(1, 0);
  for (int i = c.first; i <= c.last; ++i) {
    const auto q = static_cast<std::size_t>(i - 1);
    EXPECT_NEAR(a.P[q], before[q] + 0.0001f * static_cast<float>(i), 1e-7f) << "item " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Atoms, EachItemShiftedOnce,
                         ::testing::Values(Shift_Case{"betas_beside_a_form_factor", 0, 3, 4, 13, 21},
                                           Shift_Case{"betas_of_a_multipole_atom", 0, 3, 5, 13, 18},
                                           Shift_Case{"betas_alone", 0, 1, 2, 13, 18},
                                           Shift_Case{"free_atom_of_a_rigid_body_phase", 4, 1, 2, 13, 18},
                                           Shift_Case{"free_atom_with_a_form_factor_in_a_rigid_body_phase", 4, 3, 4, 13,
                                                      21}),
                         [](const ::testing::TestParamInfo<Shift_Case>& p) { return std::string(p.param.name); });

#include "refine/cycle/tests/test_cycle_result_blocks_goldens.inc"

INSTANTIATE_TEST_SUITE_P(Patterns, GlobalBlockGolden, ::testing::ValuesIn(kGlobalCases),
                         [](const auto& i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(Atoms, AtomBlockGolden, ::testing::ValuesIn(kAtomCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::cycle
