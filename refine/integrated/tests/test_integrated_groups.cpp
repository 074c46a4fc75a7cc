// Observations of the calculation: the recovered scale, grouped intensities,
// the Rmub threshold, the half-wavelength companions and their rows, the
// refusal of phase kinds the dispatch does not evaluate, and the nuclear
// F^2 through the dispatch against cctbx.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "refine/integrated/tests/test_integrated_support.h"

namespace refine::integrated::test {
namespace {

using job::test::recorder;

TEST_F(Integrated_Test, OneSolveRecoversTheScaleOfObservationsAt17TimesTheCalculation) {
  refine_slot(1, 1);
  job::Job().Control.Refined_Parameter_Count = 1;
  std::vector<Row> rows = {{{1, 1, 0}}, {{2, 0, 0}}, {{0, 2, 1}}, {{1, 1, 2}}, {{2, 1, -1}}};
  set_rows(rows);
  Integrated_Intensities_Calc(kPattern, 1, 2);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int r = top_row(static_cast<int>(i));
    rows[i].fobs = 1.7f * FF(r) * CORR(r);
    rows[i].sigm = 0.05f * rows[i].fobs;
  }
  set_rows(rows);
  clear_normal();
  Integrated_Intensities_Calc(kPattern, 1, 3);
  ASSERT_GT(RJAC(1, 1), 0.0f);
  EXPECT_NEAR(slot(1).Value + VX(1) / RJAC(1, 1), 1.7, 1e-5);
}

// ---------------------------------------------------------------------------
// Grouping and thresholds: the normal-matrix entry of the scale is
// w (sum of the group's F^2 CORR)^2 for each observation formed.
// ---------------------------------------------------------------------------
struct Group_Case {
  const char* name;
  int ipow;
  float rmub;
  std::vector<float> fobs;
  std::vector<std::vector<int>> groups;  // the rows (processing order) of each observation
};
void PrintTo(const Group_Case& c, std::ostream* os) { *os << c.name; }

class Group_Test : public Integrated_Test, public ::testing::WithParamInterface<Group_Case> {};

TEST_P(Group_Test, ObservationsFormed) {
  const Group_Case& c = GetParam();
  refine_slot(1, 1);
  job::Job().Control.Refined_Parameter_Count = 1;
  auto& pp = job::Phase_Pattern(kPhase, kPattern);
  pp.iPow = c.ipow;
  job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = c.ipow;
  pp.Rmub = c.rmub;
  const std::array<std::array<int, 3>, 3> hkl = {{{1, 1, 0}, {2, 0, 0}, {0, 2, 1}}};
  std::vector<Row> rows;
  for (std::size_t i = 0; i < c.fobs.size(); ++i) rows.push_back({hkl[i], 1, 0, c.fobs[i], 2.0f});
  set_rows(rows);
  Integrated_Intensities_Calc(kPattern, 1, 2);
  double rjac = 0.0, vx = 0.0;
  for (const auto& g : c.groups) {
    double ic = 0.0, d = 0.0;
    for (int i : g) ic += static_cast<double>(FF(top_row(i))) * CORR(top_row(i));
    d = c.fobs[static_cast<std::size_t>(g.back())] - ic;
    rjac += ic * ic / 4.0;
    vx += d * ic / 4.0;
  }
  EXPECT_NEAR(RJAC(1, 1), rjac, 1e-5 * (rjac + 1.0));
  EXPECT_NEAR(VX(1), vx, 1e-5 * (std::fabs(vx) + rjac + 1.0));
}

const Group_Case kGroupCases[] = {
    {"grouped_powder_one_observation", 2, 0.0f, {-1, -1, 120}, {{0, 1, 2}}},
    {"grouped_intensities_one_observation", 1, 0.0f, {-1, -1, 120}, {{0, 1, 2}}},
    {"single_crystal_negatives_close", 0, 0.0f, {-1, -1, 120}, {{2}}},
    {"single_crystal_negative_accepted_below_negative_threshold", 0, -1.0f, {-1, -1, 120}, {{0}, {1}, {2}}},
    {"zero_accepted_with_rmub_0", 0, 0.0f, {0, 50}, {{0}, {1}}},
    {"zero_rejected_with_rmub_1_opens_no_group", 0, 1.0f, {0, 50}, {{1}}},
    {"grouped_zero_rejected_with_rmub_1", 2, 1.0f, {0, 50}, {{1}}},
};
INSTANTIATE_TEST_SUITE_P(Table, Group_Test, ::testing::ValuesIn(kGroupCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Half-wavelength companions.
// ---------------------------------------------------------------------------
struct Companion_Case {
  const char* name;
  float fraction;
  int number;  // its parameter number (0 not refined)
  bool active;
};
void PrintTo(const Companion_Case& c, std::ostream* os) { *os << c.name; }

class Companion_Test : public Integrated_Test, public ::testing::WithParamInterface<Companion_Case> {};

TEST_P(Companion_Test, RowsIndicesAndWavelength) {
  const Companion_Case& c = GetParam();
  slot(kHalfLambdaSlot).Value = c.fraction;
  if (c.number != 0) refine_slot(kHalfLambdaSlot, c.number);
  const std::vector<Row> rows = {{{1, 1, 0}, 1, 1}, {{2, 0, 0}, 1, 0}, {{0, 1, 1}, 1, 1}};
  set_rows(rows);
  const int maxr = job::Job().Sizes.MaxREFLX;
  const int T = 3;
  for (int n = 1; n <= 2; ++n) job::Job().Arrays.FF(reflections::Row_Index(maxr - T - n, kPattern)) = -7.0f;
  Integrated_Intensities_Calc(kPattern, 12, 2);
  const std::array<std::array<int, 3>, 2> doubled = {{{2, 2, 0}, {0, 2, 2}}};
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    const int cr = maxr - T - n;
    if (!c.active) {
      EXPECT_EQ(FF(cr), -7.0f);
      continue;
    }
    const auto& h = doubled[static_cast<std::size_t>(n - 1)];
    const float expected = scattering::test::sf_float(ps_, {double(h[0]), double(h[1]), double(h[2])}, s2_of(h), cr);
    EXPECT_FLOAT_EQ(FF(cr), expected);
    const auto dec = reflections::Decode_Reflection_Code(job::Job().Arrays.IREFS(reflections::Row_Index(cr, kPattern)));
    EXPECT_EQ(dec.H, h);
    EXPECT_NEAR(reflections::REFS(cr, 4, kPattern), std::sqrt(s2_of(h)), 1e-5);
  }
}

const Companion_Case kCompanionCases[] = {
    {"fraction_5e_5_unrefined_off", 5.0e-5f, 0, false},
    {"fraction_2e_4_on", 2.0e-4f, 0, true},
    {"fraction_5e_5_refined_on", 5.0e-5f, 3, true},
};
INSTANTIATE_TEST_SUITE_P(Table, Companion_Test, ::testing::ValuesIn(kCompanionCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Integrated_Test, CompanionOfCodeZeroSendsItsScaleDerivativeToTheScaleOfIww) {
  slot(kHalfLambdaSlot).Value = 0.1f;
  refine_slot(1, 1);
  slot(2).Value = 0.9f;
  refine_slot(2, 2);
  job::Job().Control.Refined_Parameter_Count = 2;
  job::Phase_Pattern(kPhase, kPattern).iPow = 1;
  // A code-0 member seen only through its companion, closed by a reflection of code 1.
  set_rows({{{1, 1, 0}, 0, 2, -1.0f, 3.0f}, {{2, 0, 0}, 1, 0, 40.0f, 3.0f}});
  Integrated_Intensities_Calc(kPattern, 2, 2);
  const int cr = job::Job().Sizes.MaxREFLX - 2 - 1;
  const double g = 0.1 * FF(cr) * CORR(cr);
  const double f = static_cast<double>(FF(top_row(1))) * CORR(top_row(1));
  EXPECT_GT(g, 0.0);
  const double ic = 0.9 * g + f;
  EXPECT_NEAR(RJAC(1, 1), f * f / 9.0, 1e-5 * f * f);
  EXPECT_NEAR(RJAC(2, 2), g * g / 9.0, 1e-5 * g * g);
  EXPECT_NEAR(RJAC(1, 2), f * g / 9.0, 1e-5 * f * g);
  EXPECT_NEAR(VX(2), (40.0 - ic) * g / 9.0, 1e-4 * (std::fabs(40.0 - ic) + 1.0) * g);
  // A closing row of code 0 is no observation.
  clear_normal();
  set_rows({{{1, 1, 0}, 0, 2, 40.0f, 3.0f}});
  Integrated_Intensities_Calc(kPattern, 2, 2);
  EXPECT_EQ(RJAC(2, 2), 0.0f);
  EXPECT_EQ(VX(2), 0.0f);
}

TEST_F(Integrated_Test, TooFewRowsForTheCompanionsStopBeforeAnyWrite) {
  // Rows 60 .. 3 hold 58 reflections, two companions would need rows 2 and 1 and one more.
  std::vector<Row> rows(59, Row{{1, 1, 0}, 1, 0});
  rows[0].iww = rows[1].iww = 1;
  set_rows(rows);
  slot(kHalfLambdaSlot).Value = 0.01f;
  auto& a = job::Job().Arrays;
  for (int r = 1; r <= 60; ++r) a.FF(reflections::Row_Index(r, kPattern)) = -3.0f;
  Integrated_Intensities_Calc(kPattern, 12, 2);
  EXPECT_TRUE(recorder().stop_requested());
  EXPECT_NE(recorder().stop_text().find("pattern:  2"), std::string::npos) << recorder().stop_text();
  EXPECT_NE(recorder().stop_text().find("rows needed:      62"), std::string::npos) << recorder().stop_text();
  for (int r = 1; r <= 60; ++r) EXPECT_EQ(a.FF(reflections::Row_Index(r, kPattern)), -3.0f) << r;
  // Without the companions the same rows fit.
  recorder().clear();
  slot(kHalfLambdaSlot).Value = 0.0f;
  Integrated_Intensities_Calc(kPattern, 12, 2);
  EXPECT_FALSE(recorder().stop_requested());
}

// ---------------------------------------------------------------------------
// The dispatch.
// ---------------------------------------------------------------------------
TEST_F(Integrated_Test, KindsTheDispatchDoesNotEvaluateAreRefusedAndGiveZero) {
  for (int jbt : {2, 3, -4, 7, 16}) {
    SCOPED_TRACE(jbt);
    recorder().clear();
    job::Phase(kPhase).Jbt = jbt;
    float f = 123.0f;
    Structure_Factor_Dispatch(kPattern, 60, kPhase, ps_.nsym, ps_.nat, 0, ps_.cen, {1, 1, 0}, {1, 1, 0}, 0.05f, f);
    EXPECT_EQ(f, 0.0f);
    EXPECT_FALSE(Check_Integrated_Phase_Kinds(kPattern));
    EXPECT_TRUE(recorder().stop_requested());
    EXPECT_NE(recorder().stop_text().find("phase  1 of pattern  2"), std::string::npos) << recorder().stop_text();
  }
  for (int jbt : {0, 1, -1, 4, 5, -5, 6, -6, 10, -10, 15, -15}) EXPECT_TRUE(Dispatch_Supports(jbt)) << jbt;
  // A phase that takes no integrated intensities is not checked.
  recorder().clear();
  job::Phase_Pattern(kPhase, kPattern).Irf = 0;
  EXPECT_TRUE(Check_Integrated_Phase_Kinds(kPattern));
}

// |F(h)|^2 (anomalous) for single-crystal data, the Friedel mean for powder data.
TEST(Dispatch_Reference, NuclearF2EqualsCctbx) {
  for (const char* name : {"p1_xray", "p21c_xray", "p212121_neutron"}) {
    const auto& st = scattering::test::reference(name);
    for (int ipow : {0, 1, 2}) {
      SCOPED_TRACE(std::string(name) + " iPow " + std::to_string(ipow));
      tavelox::test_support::run_resets();
      job::Job_Data& j = job::Job();
      j.Sizes.MaxREFLX = 60;
      j.Sizes.NPATT = 2;
      j.Sizes.MaxPARAM = 4;
      ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
      const auto ps = scattering::test::set_up(st, 60);
      job::Phase(kPhase).Jbt = 0;
      job::Microstructure(kPhase).Irf[kPattern - 1] = 4;
      job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = ipow;
      for (const auto& r : st.reflections) {
        const std::array<int, 3> ih = {int(r.h[0]), int(r.h[1]), int(r.h[2])};
        if (!scattering::test::lattice_allowed(st, r.h)) continue;
        float f = -1.0f;
        Structure_Factor_Dispatch(kPattern, 5, kPhase, ps.nsym, ps.nat, 0, ps.cen, ih,
                                  {float(r.h[0]), float(r.h[1]), float(r.h[2])}, float(r.s2), f);
        const double expected = ipow < 2 ? std::norm(r.fp) : r.mean;
        EXPECT_NEAR(f, expected, 1e-4 * expected + 1e-3);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Simulated flipping ratios (ratios of observed to calculated sums).
// ---------------------------------------------------------------------------
TEST_F(Integrated_Test, SimulatedRatiosOfSums) {
  const std::vector<Row> base = {{{1, 1, 0}, 1, 1}, {{2, 0, 0}, 1, 0}, {{0, 2, 1}, 1, 0}};
  set_rows(base);
  slot(kHalfLambdaSlot).Value = 0.3f;
  std::array<float, job::kMaxPhases> ratios{};
  ratios.fill(-5.0f);
  Simulate_Flipping_Ratios(kPattern, ratios);
  std::vector<Row> rows = base;
  double calc = 0.0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int r = top_row(static_cast<int>(i));
    rows[i].fobs = 2.5f * FF(r) * CORR(r);
    calc += static_cast<double>(FF(r)) * CORR(r);
  }
  set_rows(rows);
  Simulate_Flipping_Ratios(kPattern, ratios);
  // The companion of the first row (30 % of a strong reflection) leaves the ratio as it is.
  EXPECT_NEAR(ratios[0], 2.5, 1e-5);
  EXPECT_EQ(ratios[1], -5.0f);
  // A group of two: the second one's value once, their summed calculation.
  rows[0].fobs = -1.0f;
  rows[1].fobs = 10.0f;
  rows[2].fobs = 20.0f;
  job::Phase_Pattern(kPhase, kPattern).iPow = 1;
  set_rows(rows);
  Simulate_Flipping_Ratios(kPattern, ratios);
  EXPECT_NEAR(ratios[0], 30.0 / calc, 1e-5 * 30.0 / calc);
  // All below Rmub sigma: ratio 0.
  for (Row& r : rows) r.fobs = 1.0f, r.sigm = 5.0f;
  job::Phase_Pattern(kPhase, kPattern).Rmub = 1.0f;
  set_rows(rows);
  Simulate_Flipping_Ratios(kPattern, ratios);
  EXPECT_EQ(ratios[0], 0.0f);
}

}  // namespace
}  // namespace refine::integrated::test

namespace refine::integrated::test {
namespace {

// A simulation run of a flipping-ratio phase: the observations become the
// calculated ratios and the returned ratio is exactly 1.
TEST_F(Integrated_Test, SimulationOfFlippingRatiosLeavesObservationsEqualToTheCalculation) {
  job::Job().Control.Cry = 4;
  job::Phase(kPhase).Jbt = 10;
  job::Phase_Pattern(kPhase, kPattern).Itypdata = 2;
  set_rows({{{1, 1, 0}, 1, 0, 0.5f, 0.01f}, {{2, 0, 0}, 1, 0, 3.0f, 0.01f}, {{0, 2, 1}, 1, 0, 1.2f, 0.01f}});
  std::array<float, job::kMaxPhases> ratios{};
  Simulate_Flipping_Ratios(kPattern, ratios);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const int r = top_row(i);
    EXPECT_EQ(FOBS(r), FF(r));
    EXPECT_EQ(CORR(r), 1.0f);
    EXPECT_GT(FF(r), 0.0f);
  }
  EXPECT_EQ(ratios[0], 1.0f);
}

}  // namespace
}  // namespace refine::integrated::test

namespace refine::integrated::test {
namespace {

// The data kind of a pattern is that of phase 1: its .int file in the
// pattern, or the control file's single-crystal line of a simulation job
// (which reads no .int file); a flipping-ratio file of another phase, or of
// phase 1 in another pattern, does not make the pattern's data flipping
// ratios.
TEST_F(Integrated_Test, FlippingRatioDataAreToldByPhaseOneOfThePattern) {
  struct Kind_Case {
    const char* name;
    int phase1, phase2, phase1_in_pattern1, control_line;
    bool flipping;
  };
  for (const Kind_Case& c : {Kind_Case{"squared amplitudes", 0, 0, 0, 0, false},
                             Kind_Case{"amplitudes", 1, 2, 2, 0, false},
                             Kind_Case{"flipping ratios", 2, 0, 0, 0, true},
                             Kind_Case{"flipping ratios of both phases", 2, 2, 0, 0, true},
                             Kind_Case{"an unknown kind, taken as squared amplitudes", 7, 2, 2, 0, false},
                             Kind_Case{"flipping ratios of a simulation's control file", 0, 0, 0, 2, true},
                             Kind_Case{"amplitudes of a simulation's control file", 0, 2, 0, 1, false}}) {
    SCOPED_TRACE(c.name);
    job::Phase_Pattern(1, 2).Itypdata = c.phase1;
    job::Phase_Pattern(2, 2).Itypdata = c.phase2;
    job::Phase_Pattern(1, 1).Itypdata = c.phase1_in_pattern1;
    job::Phase(1).itypd = c.control_line;
    EXPECT_EQ(Flipping_Ratio_Data(2), c.flipping);
    EXPECT_EQ(Flipping_Ratio_Data(1), c.phase1_in_pattern1 == 2 || c.control_line == 2);
  }
  job::Phase(1).itypd = 0;
  EXPECT_FALSE(Flipping_Ratio_Data(0));
  EXPECT_FALSE(Flipping_Ratio_Data(job::kMaxPatterns + 1));
}

}  // namespace
}  // namespace refine::integrated::test
