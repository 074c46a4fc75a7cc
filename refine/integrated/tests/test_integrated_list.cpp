// Agreement factors of a phase's integrated intensities: RF against cctbx,
// RF2, RF2w, chi2 and the fundamental/satellite split against numpy, the
// edge cases as one table, the screen lines of mode 0 and the blocks of
// mode 1, and the per-phase largest weighted deviation.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "refine/integrated/tests/test_integrated_support.h"
#include "testing/test_support_fixture_table.h"

namespace refine::integrated::test {
namespace {

using job::test::recorder;
namespace tio = tavelox::textio;

// Each row holds h, k, l, the fundamental/satellite mark, FF, CORR, observed intensity and sigma,
// in that order. load_reference reads them by position, so a changed column order in the fixture
// must be followed there.
struct Reference {
  std::vector<std::vector<double>> rows;
  double scale = 0, rf_cctbx = 0;
  int P = 0;
  std::vector<std::vector<double>> schemes;  // iwg, chi2, (rf2, rf, rf2w) x (all, fund, sat)
};
// The function-local static parses the file on the first call; later calls get the same const
// object, so no test can alter another's reference values.
const Reference& reference() {
  static const Reference r = [] {
    Reference out;
    for (const auto& f : tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/agreement_reference.tsv")) {
      std::vector<double> v;
      // Every field after the tag goes through stod, whatever the tag, so a non-numeric field
      // throws even on a line this reader does not keep, such as the flip rows.
      for (std::size_t i = 1; i < f.size(); ++i) v.push_back(std::stod(f[i]));
      if (f[0] == "refl") out.rows.push_back(v);
      if (f[0] == "scale") out.scale = v[0], out.P = static_cast<int>(v[1]);
      if (f[0] == "rf_cctbx") out.rf_cctbx = v[0];
      if (f[0] == "iwg") out.schemes.push_back(v);
    }
    return out;
  }();
  return r;
}

class List_Test : public Integrated_Test {
 protected:
  // The reference rows with their FF and CORR as a calculation left them, and the reader's sums.
  void load_reference() {
    const Reference& ref = reference();
    std::vector<Row> rows;
    for (const auto& r : ref.rows) rows.push_back({{int(r[0]), int(r[1]), int(r[2])}, 1, 0, float(r[6]), float(r[7])});
    set_rows(rows);
    auto& a = job::Job().Arrays;
    auto& pp = job::Phase_Pattern(kPhase, kPattern);
    // The loop below adds with +=, so the sums must start at 0. They serve as the denominators of
    // the factors.
    pp.SumF_Obs = pp.SumF2_Obs = pp.SumF_Obs_Fund = pp.SumF2_Obs_Fund = pp.SumF_Obs_Sat = pp.SumF2_Obs_Sat = 0.0f;
    for (std::size_t i = 0; i < ref.rows.size(); ++i) {
      const int r = top_row(static_cast<int>(i));
      const auto ri = reflections::Row_Index(r, kPattern);
      // 0 marks a fundamental reflection, any other value a satellite; the two conditional sums
      // below depend on this value.
      a.IHKL(ri) = int(ref.rows[i][3]);
      a.FF(ri) = float(ref.rows[i][4]);
      a.CORR(ri) = float(ref.rows[i][5]);
      const float fo = float(ref.rows[i][6]);
      // Observations are intensities, so the sum for RF takes the root and the sum for RF2 the
      // value: 150 adds 12.25 to one and 150 to the other.
      pp.SumF_Obs += std::sqrt(fo);
      pp.SumF2_Obs += fo;
      (a.IHKL(ri) == 0 ? pp.SumF_Obs_Fund : pp.SumF_Obs_Sat) += std::sqrt(fo);
      (a.IHKL(ri) == 0 ? pp.SumF2_Obs_Fund : pp.SumF2_Obs_Sat) += fo;
    }
    pp.Nobs_Int = static_cast<int>(ref.rows.size());
    slot(1).Value = static_cast<float>(ref.scale);
    // Two slots are marked as refined, so P is 2 and chi2 has Nobs_Int - 2 degrees of freedom.
    refine_slot(1, 1);
    refine_slot(13, 2);
    job::Phase(kPhase).Nvk = 1;
  }
};

// The stored factors are read right after each call, because the next weighting scheme replaces
// them. RF uses no weights, so the single cctbx value must hold under both schemes.
TEST_F(List_Test, FactorsEqualNumpyAndCctbx) {
  load_reference();
  const Reference& ref = reference();
  ASSERT_EQ(ref.schemes.size(), 2u);
  for (const auto& s : ref.schemes) {
    SCOPED_TRACE("Iwg " + std::to_string(int(s[0])));
    job::Pattern(kPattern).Iwg = int(s[0]);
    // The argument order differs between calls: pattern then phase here, phase then pattern in
    // Last_Agreement_Factors and Phase_Pattern. Swapped integers would still compile.
    SX_Reflection_List(kPattern, kPhase, 2, 0);
    const Agreement_Factors& f = Last_Agreement_Factors(kPhase, kPattern);
    // A relative bound with a small absolute floor, so that a factor near 0 can be compared too:
    // 4.2 may be off by 8.5e-5, 0 by 1e-6.
    auto near = [](float got, double want) { EXPECT_NEAR(got, want, 2e-5 * std::fabs(want) + 1e-6); };
    near(f.Chi2, s[1]);
    near(f.RF2, s[2]);
    near(f.RF, s[3]);
    near(f.RF, ref.rf_cctbx);
    near(f.RF2w, s[4]);
    near(f.RF2_Fund, s[5]);
    near(f.RF_Fund, s[6]);
    near(f.RF2w_Fund, s[7]);
    near(f.RF2_Sat, s[8]);
    near(f.RF_Sat, s[9]);
    near(f.RF2w_Sat, s[10]);
    near(job::Phase_Pattern(kPhase, kPattern).Chi2_Intens, s[1]);
    // R_Bragg receives RF2 (column 2 of the scheme), not RF (column 3).
    near(job::Phase_Pattern(kPhase, kPattern).R_Bragg, s[2]);
  }
}

TEST_F(List_Test, FlippingRatioFactorsEqualNumpy) {
  std::vector<std::vector<double>> flip;
  std::vector<double> want;
  for (const auto& f : tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/agreement_reference.tsv")) {
    std::vector<double> v;
    for (std::size_t i = 1; i < f.size(); ++i) v.push_back(std::stod(f[i]));
    if (f[0] == "flip") flip.push_back(v);
    if (f[0] == "flip_factors") want = v;
  }
  ASSERT_EQ(want.size(), 5u);
  job::Phase(kPhase).Jbt = 10;
  auto& pp = job::Phase_Pattern(kPhase, kPattern);
  pp.Itypdata = 2;
  std::vector<Row> rows;
  // The fixture columns are observed ratio, calculated ratio and sigma; the calculated one in
  // column 1 goes into FF below.
  for (std::size_t i = 0; i < flip.size(); ++i) rows.push_back({{1, int(i), 0}, 1, 0, float(flip[i][0]), float(flip[i][2])});
  set_rows(rows);
  auto& a = job::Job().Arrays;
  // The reader's sums of flipping ratios: |1 - Fo|, Fo and (Fo / sigma)^2.
  pp.SumF2_Obs = pp.SumR_Obs = pp.SumRw_Obs = 0.0f;
  for (std::size_t i = 0; i < flip.size(); ++i) {
    const auto ri = reflections::Row_Index(top_row(int(i)), kPattern);
    a.FF(ri) = float(flip[i][1]);
    a.CORR(ri) = 1.0f;
    pp.SumF2_Obs += std::fabs(1.0f - float(flip[i][0]));
    pp.SumR_Obs += float(flip[i][0]);
    // An observed ratio of 1.2 with sigma 0.05 adds 24 squared, 576, here, and only 0.2 to
    // SumF2_Obs.
    pp.SumRw_Obs += float(flip[i][0] / flip[i][2] * flip[i][0] / flip[i][2]);
  }
  pp.Nobs_Int = static_cast<int>(flip.size());
  refine_slot(13, 1);
  SX_Reflection_List(kPattern, kPhase, 2, 0);
  const Agreement_Factors& f = Last_Agreement_Factors(kPhase, kPattern);
  EXPECT_NEAR(f.RFlip, want[0], 1e-4 * want[0]);
  EXPECT_NEAR(f.RFlipW, want[1], 1e-4 * want[1]);
  EXPECT_NEAR(f.RF2, want[2], 1e-4 * want[2]);
  EXPECT_NEAR(f.RF2w, want[3], 1e-4 * want[3]);
  EXPECT_NEAR(f.Chi2, want[4], 1e-4 * want[4]);
  EXPECT_EQ(Integrated_Data_Kind(kPhase, kPattern), Data_Kind::Flipping);
}

TEST_F(List_Test, PlotRowsStopAtMaxPoint) {
  load_reference();
  auto& pat = job::Pattern(kPattern);
  pat.Ls2 = 4;
  pat.Ipr = 0;
  job::Job().Control.Plot_Pattern = kPattern;
  // The fixture's point arrays hold 100 points; keep only 5 of them in use.
  job::Job().Sizes.MaxPOINT = 5;
  // The last argument, 3, comes back as iv of the recorded Online_Plot call checked at the end.
  SX_Reflection_List(kPattern, kPhase, 2, 3);
  EXPECT_EQ(job::Job().Sizes.NPTS[kPattern - 1], 5);
  const auto& a = job::Job().Arrays;
  EXPECT_FLOAT_EQ(a.Y(0, kPattern - 1), 150.0f);
  EXPECT_FLOAT_EQ(a.YC(0, kPattern - 1), 1.3f * 120.0f * 0.95f);
  EXPECT_FLOAT_EQ(a.TXV(0, kPattern - 1), reflections::REFS(top_row(0), 4, kPattern));
  // Index 5 is the sixth point. Its 0 shows that the filling stopped at the limit and did not
  // merely report a clipped NPTS.
  EXPECT_EQ(a.Y(5, kPattern - 1), 0.0f);
  bool plotted = false;
  for (const auto& c : job::test::recorder().calls()) plotted |= c.kind == job::Front_End_Call_Kind::Online_Plot && c.iv == 3;
  EXPECT_TRUE(plotted);
}

TEST_F(List_Test, FundamentalSumOfOnePrintsZeros) {
  load_reference();
  // Only this sum changes; SumF2_Obs_Fund keeps its loaded value. All three fundamental factors
  // must still become 0, while the satellite factors are computed as usual.
  job::Phase_Pattern(kPhase, kPattern).SumF_Obs_Fund = 1.0f;
  SX_Reflection_List(kPattern, kPhase, 2, 0);
  const Agreement_Factors& f = Last_Agreement_Factors(kPhase, kPattern);
  EXPECT_EQ(f.RF_Fund, 0.0f);
  EXPECT_EQ(f.RF2_Fund, 0.0f);
  EXPECT_EQ(f.RF2w_Fund, 0.0f);
  EXPECT_GT(f.RF2_Sat, 0.0f);
}

TEST_F(List_Test, SimulationMakesEveryFactorZeroAndObservationsTheCalculation) {
  load_reference();
  job::Job().Control.Cry = 4;
  // Mode 0, not 2, because the check of Max_Weighted_Deviation needs a mode that updates it.
  SX_Reflection_List(kPattern, kPhase, 0, 0);
  const Agreement_Factors& f = Last_Agreement_Factors(kPhase, kPattern);
  EXPECT_EQ(f.RF2, 0.0f);
  EXPECT_EQ(f.RF, 0.0f);
  EXPECT_EQ(f.RF2w, 0.0f);
  EXPECT_EQ(f.Chi2, 0.0f);
  EXPECT_EQ(Max_Weighted_Deviation(kPhase, kPattern), 0.0f);
  const int r = top_row(0);
  // The loaded observation of 150 has been overwritten by scale * FF * CORR = 148.2, which is why
  // every deviation is 0. The original observations are gone from the arrays after such a run.
  EXPECT_FLOAT_EQ(FOBS(r), static_cast<float>(reference().scale) * FF(r) * CORR(r));
}

TEST_F(List_Test, ZeroSumsAndNoFreedomGiveZerosWithOneWarningEach) {
  load_reference();
  auto& pp = job::Phase_Pattern(kPhase, kPattern);
  pp.SumF2_Obs = 0.0f;
  pp.SumF_Obs = 0.0f;
  pp.Nobs_Int = 2;  // P = 2
  SX_Reflection_List(kPattern, kPhase, 0, 0);
  const Agreement_Factors& f = Last_Agreement_Factors(kPhase, kPattern);
  EXPECT_EQ(f.RF2, 0.0f);
  EXPECT_EQ(f.RF, 0.0f);
  // Nobs_Int equals the number of refined slots, so the freedom is 0; a plain division would make
  // chi2 infinite.
  EXPECT_TRUE(std::isfinite(f.Chi2));
  EXPECT_GT(f.Chi2, 0.0f);
  int warnings = 0;
  for (const auto& l : recorder().texts()) warnings += l.find("Warning") != std::string::npos;
  EXPECT_EQ(warnings, 2);
}

TEST_F(List_Test, MaxWeightedDeviationIsKeptPerPhaseAndPattern) {
  load_reference();
  job::Job().Control.Nph = 2;
  // Phase 2: the same rows under phase 1's block are not needed; its own block is empty.
  SX_Reflection_List(kPattern, kPhase, 0, 0);
  const float d1 = Max_Weighted_Deviation(kPhase, kPattern);
  EXPECT_GT(d1, 0.0f);
  // The empty phase runs after phase 1, so the next two checks show both that it gets 0 and that
  // it does not disturb the value stored for phase 1.
  SX_Reflection_List(kPattern, 2, 0, 0);
  EXPECT_EQ(Max_Weighted_Deviation(2, kPattern), 0.0f);
  EXPECT_EQ(Max_Weighted_Deviation(kPhase, kPattern), d1);
  // Mode 2 leaves it as it is.
  SX_Reflection_List(kPattern, kPhase, 2, 0);
  EXPECT_EQ(Max_Weighted_Deviation(kPhase, kPattern), d1);
  // The largest |Delta| / sigma of the fixture (Iwg 0).
  double best = 0.0;
  for (const auto& r : reference().rows)
    best = std::max(best, std::fabs(r[6] - reference().scale * r[4] * r[5]) / r[7]);
  EXPECT_NEAR(d1, best, 1e-5 * best);
}

TEST_F(List_Test, ScreenLinesOfModeZeroAndBlocksOfModeOne) {
  load_reference();
  // load_reference sets Nvk to 1; back at 0, the blocks end after the chi2 line, without the
  // fundamental/satellite lines.
  job::Phase(kPhase).Nvk = 0;
  ASSERT_EQ(tio::open_unit_capture(7), 0);
  ASSERT_EQ(tio::open_unit_capture(8), 0);
  SX_Reflection_List(kPattern, kPhase, 0, 0);
  const std::vector<std::string> texts = recorder().texts();
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], " => Phase:");
  EXPECT_EQ(texts[1], " =>    RF2 -factor : ");
  EXPECT_EQ(texts[3], " =>    RF  -factor : ");
  EXPECT_EQ(texts[4], " =>    Chi2(Intens): ");
  const Agreement_Factors& f = Last_Agreement_Factors(kPhase, kPattern);
  const std::string block = " => Phase:  1\n =>    RF2 -factor : " + tio::fmt_g(f.RF2, 10, 3) + "\n =>    RF2w-factor : " +
                            tio::fmt_g(f.RF2w, 10, 3) + "\n =>    RF  -factor : " + tio::fmt_g(f.RF, 10, 3) +
                            "\n =>    Chi2(Intens): " + tio::fmt_g(f.Chi2, 10, 3) + "\n";
  EXPECT_EQ(tio::captured_text(7), block);
  // The block above is built with the same fmt_g as the code under test, so this literal pins the
  // layout independently: three significant digits in a field of 10 with four trailing blanks.
  EXPECT_EQ(block.substr(0, 46), " => Phase:  1\n =>    RF2 -factor :   4.20    \n");
  tio::close_unit(7);
  tio::close_unit(8);
  ASSERT_EQ(tio::open_unit_capture(7), 0);
  ASSERT_EQ(tio::open_unit_capture(8), 0);
  // The mode 1 output is compared with the block built from the mode 0 factors, so both modes must
  // reach the same numbers from the same data.
  SX_Reflection_List(kPattern, kPhase, 1, 1);
  const std::string head = "\n     -----------------------------------------------------\n"
                           "     R-Factors and Chi2 for Integrated Intensity Pattern #  2\n"
                           "     -----------------------------------------------------\n";
  EXPECT_EQ(tio::captured_text(8), head + block);
  // The listing: the single-crystal lines of the eight reflections, then the blocks.
  const std::string listing = tio::captured_text(7);
  // The sizes are unsigned: with a listing shorter than the expected tail, the subtraction below
  // would wrap and substr would throw.
  ASSERT_GE(listing.size(), (head + block).size());
  EXPECT_EQ(listing.substr(listing.size() - (head + block).size()), head + block);
  std::istringstream in(listing);
  std::string l1, l2, l3;
  std::getline(in, l1);
  std::getline(in, l2);
  std::getline(in, l3);
  EXPECT_EQ(l1, " => F2cal= scale*Corr*F2");
  // h k l v (4I4), code I6, F2obs F2cal F13.4, mag D F14.4, y F12.5, flag, s F14.5, lambda/2 F14.5, 2X, M, 2X, M-perp:
  // D = (150 - 1.3 * 120 * 0.95) / 8 = 0.225, s = 1 / (2 a sin(beta)) = 0.08527.
  std::string zeros = "  ";
  // Six zeros are the real and imaginary parts of three components; the string is used twice, for
  // M and for M-perp.
  for (int i = 0; i < 6; ++i) zeros += "     0.00000";
  EXPECT_EQ(l3, "   1   0   0   0     1     150.0000     148.2000        0.0000        0.2250     0.95000     "
                "       0.08527       0.00000" + zeros + zeros);
  tio::close_unit(7);
  tio::close_unit(8);
}

// The edge cases: each gives the accepted observations (rows in processing
// order closing each group) and RF2 = 100 sum |Delta| / SumF2.
struct List_Case {
  const char* name;
  int ipow;
  float rmub;
  std::vector<float> fobs;
  std::vector<int> icod;
  // Each inner list holds indices into fobs and icod, which must have equal length; its last index
  // is the closing row, whose observation stands for the whole group.
  std::vector<std::vector<int>> groups;
};
void PrintTo(const List_Case& c, std::ostream* os) { *os << c.name; }
class List_Case_Test : public Integrated_Test, public ::testing::WithParamInterface<List_Case> {};

TEST_P(List_Case_Test, GroupsAndExclusions) {
  const List_Case& c = GetParam();
  auto& pp = job::Phase_Pattern(kPhase, kPattern);
  pp.iPow = c.ipow;
  // The acceptance threshold. In the table, 0 accepts an observation of 0 but not -1, -1 accepts
  // -1 as well, and 1 turns 0 away.
  pp.Rmub = c.rmub;
  std::vector<Row> rows;
  for (std::size_t i = 0; i < c.fobs.size(); ++i) rows.push_back({{1, 0, int(i)}, c.icod[i], 0, c.fobs[i], 2.0f});
  set_rows(rows);
  auto& a = job::Job().Arrays;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    a.FF(reflections::Row_Index(top_row(int(i)), kPattern)) = 10.0f + float(i);
    a.CORR(reflections::Row_Index(top_row(int(i)), kPattern)) = 1.0f;
  }
  // With this sum at 100, RF2 = 100 * sum / 100 is the plain sum of absolute deviations, which the
  // check below compares directly.
  pp.SumF2_Obs = 100.0f;
  pp.SumF_Obs = 10.0f;
  pp.Nobs_Int = 10;
  SX_Reflection_List(kPattern, kPhase, 0, 0);
  double ad = 0.0, x2 = 0.0;
  for (const auto& g : c.groups) {
    double ic = 0.0;
    for (int i : g) ic += c.icod[static_cast<std::size_t>(i)] != 0 ? 10.0 + i : 0.0;
    // Only the closing row's observation counts, against the summed calculation. The powder group
    // gives 120 - (10 + 11 + 12) = 87, so RF2 is 87 and chi2 is 87 * 87 / 4 / 10 = 189.2.
    const double d = c.fobs[static_cast<std::size_t>(g.back())] - ic;
    ad += std::fabs(d);
    x2 += d * d / 4.0;
  }
  const Agreement_Factors& f = Last_Agreement_Factors(kPhase, kPattern);
  EXPECT_NEAR(f.RF2, ad, 1e-4 * (ad + 1.0));
  EXPECT_NEAR(f.Chi2, x2 / 10.0, 1e-4 * (x2 + 1.0));  // Nobserv 10, nothing refined
}

// The first two cases differ only in ipow: with 2 the rows at -1 are members of the group closed
// by 120, with 0 they are dropped and the deviation is 120 - 12 = 108. Accepting the negatives
// gives 11 + 12 + 108 = 131.
const List_Case kListCases[] = {
    {"powder_group_of_three", 2, 0.0f, {-1, -1, 120}, {1, 1, 1}, {{0, 1, 2}}},
    {"single_crystal_three_closing", 0, 0.0f, {-1, -1, 120}, {1, 1, 1}, {{2}}},
    {"negative_threshold_accepts_negatives", 0, -1.0f, {-1, -1, 120}, {1, 1, 1}, {{0}, {1}, {2}}},
    {"code_zero_never_accepted", 0, 0.0f, {30, 40}, {0, 1}, {{1}}},
    {"zero_accepted_with_rmub_0", 0, 0.0f, {0, 40}, {1, 1}, {{0}, {1}}},
    {"zero_excluded_with_rmub_1", 0, 1.0f, {0, 40}, {1, 1}, {{1}}},
};
// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, List_Case_Test, ::testing::ValuesIn(kListCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::integrated::test
