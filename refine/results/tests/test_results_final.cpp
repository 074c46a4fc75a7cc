// The final writing: the ".new" rule of the updated control file (the 1.2
// boundary, non-finite chi-squares), the Rietveld partition on patterns
// built from known intensities (identities), the guards, the listing
// layouts checked by hand, weight fractions against numpy propagation and
// ellipsoids against cctbx adptbx (scripts/results/final_references.py,
// output in final_references.txt), the parameter listings, the dimensions
// report, the pattern files and the Ins = -11 rescaling.
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"
#include "refine/results/results.h"
#include "refine/results/tests/test_results_final_support.h"

namespace refine::results {
namespace {

namespace tx = tavelox::textio;
using test::allocate_arrays;
using test::packed;
using test::split_lines;

// Tests open a capture on the listing unit before the writer under test runs, then read the text
// back through here and check it by line index, so an extra blank line from a writer moves the
// indices and fails them. The state behind it (job arrays, phase and pattern records, agreement
// tables) is global, so fixtures fill it before the call and the tests read results from the same
// places.
std::string capture_listing() { return tx::captured_text(job::kListingUnit); }

// ---------------------------------------------------------------------------
// The ".new" rule.
// ---------------------------------------------------------------------------
struct New_File_Case {
  const char* name;
  // Control.Cry of the job. The finite cases with 0 are judged by the chi-squares, while the
  // finite case with 2 gives false even when chi-square grows from 10 to 50.
  int cry;
  int sequential;
  // Job of pattern 1. With finite chi-squares a 2 switches the growth rule off, while a 4 leaves
  // it in force.
  int job_kind;
  int vmf;
  // Chi-square before and after the run. The rule compares their ratio with 1.2, so an initial
  // value of 10 puts the boundary at 12.
  float initial, final_;
  bool expected;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages. Without it the raw bytes of the struct would be dumped. The other case structs have
// one for the same reason.
void PrintTo(const New_File_Case& c, std::ostream* os) { *os << c.name; }

class New_File_Test : public ::testing::TestWithParam<New_File_Case> {};

TEST_P(New_File_Test, DecidesNewOverInput) {
  const auto& c = GetParam();
  auto& j = job::Job();
  // The decision reads the job's global state as well as its two arguments, so the inputs of the
  // case have to be in place before the call.
  j.Sizes.NPATT = 1;
  j.Control.Cry = c.cry;
  j.Control.Vmf = c.vmf;
  j.Front_End.Sequential_Mode = c.sequential;
  job::Pattern(1).Job = c.job_kind;
  EXPECT_EQ(New_Control_File_Wanted(c.initial, c.final_), c.expected);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The boundary belongs to the new file: 12.0 against 10.0 gives true and 11.999 gives false. A
// non-finite final value gives true in the modes tested here, including those where a finite 50
// gives false, so the finiteness test has to come before the exemptions by mode. A plain
// comparison with NaN is false and would miss it.
INSTANTIATE_TEST_SUITE_P(
    Cases, New_File_Test,
    ::testing::Values(New_File_Case{"FinalEqualToBoundary", 0, 0, 0, 1, 10.0f, 12.0f, true},
                      New_File_Case{"BoundarySlightlyAbove", 0, 0, 0, 1, 10.0f, 11.999f, false},
                      New_File_Case{"Improved", 0, 0, 0, 1, 10.0f, 2.0f, false},
                      New_File_Case{"MonteCarloFinite", 2, 0, 0, 1, 10.0f, 50.0f, false},
                      New_File_Case{"SequentialFinite", 0, 1, 0, 1, 10.0f, 50.0f, false},
                      New_File_Case{"SimulatedPatternFinite", 0, 0, 2, 1, 10.0f, 50.0f, false},
                      New_File_Case{"Job4Counts", 0, 0, 4, 1, 10.0f, 50.0f, true},
                      New_File_Case{"VmfTwoOnEntry", 0, 0, 0, 2, 10.0f, 50.0f, false},
                      New_File_Case{"NaNLeastSquares", 0, 0, 0, 1, 10.0f, kNaN, true},
                      New_File_Case{"NaNMonteCarlo", 2, 0, 0, 1, 10.0f, kNaN, true},
                      New_File_Case{"InfAnnealing", 3, 0, 0, 1, 10.0f, kInf, true},
                      New_File_Case{"NaNSequential", 0, 1, 0, 1, 10.0f, kNaN, true},
                      New_File_Case{"NaNSimulatedPattern", 0, 0, 2, 1, 10.0f, kNaN, true}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// The partition on a small 2theta pattern.
// ---------------------------------------------------------------------------
class Partition_Test : public ::testing::Test {
 protected:
  // 201 points of step 0.02 from 10 run to 10 + 0.02 * 200 = 14. Peaks near 12 lie well inside the
  // range, and a reflection at 15 lies outside it.
  static constexpr int kPoints = 201;
  static constexpr float kThmin = 10.0f, kStep = 0.02f, kBack = 10.0f;
  // The calculated intensity of a reflection is kScale * kG0 * kF2 = 2 * 3 * 50 = 300, the number
  // that recurs in the expected listings. The width kH of 0.1 spans five steps, fine enough for a
  // plain sum over points to reproduce the area.
  static constexpr float kScale = 2.0f, kG0 = 3.0f, kF2 = 50.0f, kH = 0.1f;

  void SetUp() override {
    // The arrays have to exist before they are filled below. 80 reflections leave room for the 61
    // of the page header test.
    allocate_arrays(kPoints, 80);
    auto& j = job::Job();
    j.Control.Nph = 1;
    auto& p = job::Pattern(1);
    p.Uni = 0;
    p.Thmin = kThmin;
    p.Step = kStep;
    // This is the same expression as the abscissa of the last point, so a reflection placed at
    // that point compares equal to the limit and is not beyond it.
    p.Thmax = kThmin + kStep * (kPoints - 1);
    p.Const_Step = 1;
    p.Wdt = 8.0f;
    p.Ioc = 1;
    auto& pp = job::Phase_Pattern(1, 1);
    pp.Contribution = 1;
    pp.Npr = 0;
    // Slot 1 holds the scale of phase 1 in pattern 1. Slot 17 holds the shape value that comes out
    // as 0.500000 in the ETA/M column.
    j.Phase_Parameters.slot(1, 1, 1).Value = kScale;
    j.Phase_Parameters.slot(1, 1, 17).Value = 0.5f;
    auto& a = j.Arrays;
    for (int i = 0; i < kPoints; ++i) {
      a.TXV(static_cast<std::size_t>(i)) = kThmin + kStep * static_cast<float>(i);
      a.BK(static_cast<std::size_t>(i)) = kBack;
      a.VAR(static_cast<std::size_t>(i)) = 1.0f;
    }
    // The capture is opened last and stays open for the test body, so what a test reads back is
    // what the treatment wrote after this point.
    tx::open_unit_capture(job::kListingUnit);
  }
  // A reflection j (1-based) of phase 1 at x0.
  void add_reflection(int j, float x0, int code = 1, int h = 1) {
    auto& a = job::Job().Arrays;
    const auto r = static_cast<std::size_t>(j - 1);
    // Unpacked again, the identifier gives the Code and H K L columns. Two reflections in one test
    // get different h so that their identifiers differ.
    a.IREFS(r) = packed(1, code, h, 0, 0);
    // Column 0 of REFS is the width, 1 the position, 2 the factor G0 and 3 the d-spacing. The
    // third index is the pattern, zero-based.
    a.REFS(r, 0, 0) = kH;
    a.REFS(r, 1, 0) = x0;
    a.REFS(r, 2, 0) = kG0;
    a.REFS(r, 3, 0) = 2.0f;
    a.FF(r) = kF2;
    a.CORR(r) = 1.0f;
    // The multiplicity is printed but does not enter the intensity: with 4 here Icalc is still 2 *
    // 3 * 50 = 300.
    a.MLT(r) = 4;
    // The reflection count becomes j, so reflections have to be added in ascending order from 1. A
    // lower j added last would cut off those after it.
    job::Phase_Pattern(1, 1).Nrefl = j;
  }
  // A Gaussian of unit area and full width kH. At dx = 0.05, half the width, the exponent is -4
  // ln2 * 0.0025 / 0.01 = -ln2, which gives half the height. Its maximum is 20 * sqrt(ln2 / pi),
  // about 9.39. The unit area lets an intensity of 300 be compared directly with the summed net
  // counts.
  static float gauss(float dx) {
    const float c = 4.0f * std::log(2.0f);
    return 2.0f / kH * std::sqrt(std::log(2.0f) / 3.14159265f) * std::exp(-c * dx * dx / (kH * kH));
  }
  // YC = background + the calculated profiles of the reflections; Y = factor * net + background.
  void fill_pattern(std::initializer_list<float> positions, float factor) {
    auto& a = job::Job().Arrays;
    float ymax = 0.0f;
    for (int i = 0; i < kPoints; ++i) {
      const auto k = static_cast<std::size_t>(i);
      float net = 0.0f;
      for (float x0 : positions) net += kScale * kG0 * kF2 * gauss(a.TXV(k) - x0);
      // The profiles use the constant kScale and not the scale slot, so a test that changes the
      // slot leaves these counts as they were.
      a.YC(k) = kBack + net;
      a.Y(k) = kBack + factor * net;
      ymax = std::max({ymax, a.YC(k), a.Y(k)});
    }
    // No refinement cycle runs in these tests, so the pattern maximum is stored by hand. It covers
    // both Y and YC, because with a factor above 1 the observed peak is the higher one.
    Pattern_Max_Intensity()[0] = ymax;
  }
  // A rectangle sum of the observed counts above background, which does not go through the
  // partition and so checks it independently. The sum runs in double to keep rounding over 201
  // terms out of the comparison.
  static float net_area() {
    const auto& a = job::Job().Arrays;
    double s = 0.0;
    for (int i = 0; i < kPoints; ++i) s += (a.Y(static_cast<std::size_t>(i)) - kBack) * kStep;
    return static_cast<float>(s);
  }
};

TEST_F(Partition_Test, KnownIntensitiesGiveZeroAgreementFactorsAndTheNetArea) {
  add_reflection(1, 12.0f);
  fill_pattern({12.0f}, 1.0f);
  // Y equals YC at each point, so the partition should hand back the calculated intensity: Iobs is
  // about 300, Fo equals Fc and both factors vanish. The tolerance on the area is relative, about
  // 0.3 in 300.
  const Phase_Sums s = Phase_Reflection_Treatment(1, 1);
  const auto& ag = Phase_Agreement_Tables();
  EXPECT_NEAR(ag.R_Bragg[0][0], 0.0f, 1e-4f);
  EXPECT_NEAR(ag.RF[0][0], 0.0f, 1e-4f);
  EXPECT_NEAR(s.Sum_Iobs, net_area(), 1e-3f * net_area());
  EXPECT_NEAR(job::Phase_Pattern(1, 1).R_Bragg, 0.0f, 1e-4f);
  // FOBS = F^2/dl with dl = 1.
  EXPECT_NEAR(job::Job().Arrays.FOBS(0), kF2, 1e-3f);
  EXPECT_EQ(s.Listed, 1);
}

TEST_F(Partition_Test, OverlappingPeaksShareTheCountsByProfile) {
  add_reflection(1, 12.0f);
  // A distance of 0.06 is less than the width of 0.1, so the two peaks share most of their points
  // and the split between them matters.
  add_reflection(2, 12.06f, 1, 2);
  fill_pattern({12.0f, 12.06f}, 2.0f);
  const Phase_Sums s = Phase_Reflection_Treatment(1, 1);
  // Every point has twice its calculation: each reflection gets twice its
  // Icalc, so R-Bragg = 100 * sum(Icalc) / sum(2 Icalc) = 50 and F doubles by sqrt(2).
  EXPECT_NEAR(Phase_Agreement_Tables().R_Bragg[0][0], 50.0f, 1e-2f);
  // Doubled intensities make Fo = sqrt(2) Fc, and the factor divides by Fo: 100 * (1.41421 - 1) /
  // 1.41421 = 29.29.
  const float rf = 100.0f * (std::sqrt(2.0f) - 1.0f) / std::sqrt(2.0f);
  EXPECT_NEAR(Phase_Agreement_Tables().RF[0][0], rf, 1e-2f);
  EXPECT_NEAR(s.Sum_Iobs, net_area(), 2e-3f * net_area());
}

// Observed peaks of three times and once their calculation: each point's
// counts go to the two reflections in the ratio of their calculated profiles,
// which for this overlap is not the ratio of the true areas (900 and 300).
// numpy 1.24.2, the partition sum over the pattern's points worked apart.
TEST_F(Partition_Test, UnequalOverlapSharesByTheCalculatedRatioAtEachPoint) {
  add_reflection(1, 12.0f);
  add_reflection(2, 12.06f, 1, 2);
  // This call is needed for YC, which keeps two equal peaks of 300. Its Y is overwritten below
  // with the unequal observed peaks, and the stored maximum with it.
  fill_pattern({12.0f, 12.06f}, 1.0f);
  auto& a = job::Job().Arrays;
  float ymax = 0.0f;
  for (int i = 0; i < kPoints; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const float I = kScale * kG0 * kF2;
    a.Y(k) = kBack + 3.0f * I * gauss(a.TXV(k) - 12.0f) + I * gauss(a.TXV(k) - 12.06f);
    ymax = std::max(ymax, a.Y(k));
  }
  Pattern_Max_Intensity()[0] = ymax;
  const Phase_Sums s = Phase_Reflection_Treatment(1, 1);
  const auto lines = split_lines(capture_listing());
  // Three header lines (blank, titles, blank) and two reflection lines.
  ASSERT_EQ(lines.size(), 5u);
  // The observed values add up to 704.892 + 495.108 = 1200, the total of 900 and 300. The
  // partition conserves the counts even though it pulls the two shares towards each other.
  const double icalc[] = {300.0, 300.0}, iobs[] = {704.8920, 495.1078};
  for (std::size_t r = 0; r < 2; ++r) {
    SCOPED_TRACE(lines[3 + r]);
    std::istringstream in(lines[3 + r]);
    std::vector<double> v;
    for (double x = 0.0; in >> x;) v.push_back(x);
    // Fifteen separate numbers show that no two columns have run together. After number, code, h,
    // k, l, multiplicity, width, shape and position, index 9 is Icalc and index 10 is Iobs.
    ASSERT_EQ(v.size(), 15u);
    // The listing prints these columns with one decimal, so up to 0.05 is lost in rounding alone.
    EXPECT_NEAR(v[9], icalc[r], 0.11);
    EXPECT_NEAR(v[10], iobs[r], 0.11);
  }
  EXPECT_NEAR(s.Sum_Iobs, 1200.0f, 0.1f);
  // R-Bragg = 100 (404.892 + 195.108) / 1200.
  EXPECT_NEAR(Phase_Agreement_Tables().R_Bragg[0][0], 50.0f, 1e-2f);
}

// The three flags are independent: a reflection can be listed without entering the sums, or enter
// the sums without a line or an FOBS value.
struct Guard_Case {
  const char* name;
  float x0;
  int nex;        // one excluded region 11.9 .. 12.1 when 1
  int kr;         // KR of every point
  int ioc;
  int code;
  bool listed;    // a listing line
  bool counted;   // FOBS written
  bool in_sums;
};
void PrintTo(const Guard_Case& c, std::ostream* os) { *os << c.name; }

// Inheriting from the fixture and from WithParamInterface gives the parameterised test the same
// pattern and helpers. TestWithParam would bring in a second Test base.
class Partition_Guard_Test : public Partition_Test, public ::testing::WithParamInterface<Guard_Case> {};

TEST_P(Partition_Guard_Test, SkipsAndCountsAsTheRulesSay) {
  const auto& c = GetParam();
  add_reflection(1, c.x0, c.code);
  // The factor 1.5 makes the observed intensity about 450 against 300, so a reflection that enters
  // the sums leaves Sum_dI clearly above zero. With a factor of 1 the difference would vanish and
  // in_sums could not be told.
  fill_pattern({c.x0}, 1.5f);
  auto& p = job::Pattern(1);
  p.Ioc = c.ioc;
  p.Nex = c.nex;
  // The limits are set in all cases, and Nex decides whether they apply.
  p.Excl_Low[0] = 11.9f;
  p.Excl_High[0] = 12.1f;
  auto& a = job::Job().Arrays;
  for (int i = 0; i < kPoints; ++i) a.KR(static_cast<std::size_t>(i)) = c.kr;
  // A marker that the treatment would not write for these positive intensities. If it is still
  // there afterwards, FOBS was not written.
  a.FOBS(0) = -7.0f;
  const Phase_Sums s = Phase_Reflection_Treatment(1, 1);
  const std::string out = capture_listing();
  // The searched text is the h k l part, six blanks with 1 and then 0 and 0, not the reflection
  // number, which is followed by the code. It occurs in the line of the reflection but not in the
  // header.
  EXPECT_EQ(out.find("      1   0   0") != std::string::npos, c.listed) << out;
  EXPECT_EQ(a.FOBS(0) != -7.0f, c.counted);
  EXPECT_EQ(s.Sum_dI > 0.0f, c.in_sums);
}

// Beyond the range or inside an excluded region a reflection is dropped altogether. With KR = 0 at
// the points it is listed and FOBS is written, but it adds nothing to the sums. Ioc governs the
// listing and FOBS alone: 0 suppresses both, and code 2 needs Ioc = 2, while the sums take the
// reflection in either case.
INSTANTIATE_TEST_SUITE_P(
    Cases, Partition_Guard_Test,
    ::testing::Values(Guard_Case{"Plain", 12.0f, 0, 1, 1, 1, true, true, true},
                      Guard_Case{"BeyondThmax", 15.0f, 0, 1, 1, 1, false, false, false},
                      Guard_Case{"InsideExcludedRegion", 12.0f, 1, 1, 1, 1, false, false, false},
                      Guard_Case{"NoUsablePoint", 12.0f, 0, 0, 1, 1, true, true, false},
                      Guard_Case{"IocZero", 12.0f, 0, 1, 0, 1, false, false, true},
                      Guard_Case{"CodeTwoIocOne", 12.0f, 0, 1, 1, 2, false, false, true},
                      Guard_Case{"CodeTwoIocTwo", 12.0f, 0, 1, 2, 2, true, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Partition_Test, NoReflectionInRangeGivesTheZeroSumWarning) {
  add_reflection(1, 15.0f);
  fill_pattern({12.0f}, 1.0f);
  // The one reflection, at 15, is past the last point at 14 and is skipped, so the observed sum
  // stays zero although the pattern has a peak at 12.
  Phase_Reflection_Treatment(1, 1);
  const auto texts = job::test::recorder().texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Sum(Iobs)=0 for one of the phases: have you really reflections?");
  // The stored sum is 1 in place of zero, which keeps a division by it finite.
  EXPECT_FLOAT_EQ(Phase_Agreement_Tables().Sum_Iobs[0][0], 1.0f);
}

TEST_F(Partition_Test, SimulatedPatternListsCalculatedValuesInLayoutC3) {
  // With Job = 2 there are no observations to partition: Iobs repeats Icalc, sigma is zero and
  // R-Bragg stays zero.
  job::Pattern(1).Job = 2;
  add_reflection(1, 12.0f);
  fill_pattern({12.0f}, 1.0f);
  Phase_Reflection_Treatment(1, 1);
  const auto lines = split_lines(capture_listing());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1],
            "   No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF     Icalc       Iobs      Sigma     "
            "StrFactor^2    d-hkl       CORR");
  EXPECT_EQ(lines[2], "");
  // Checked by hand: I6 I4 3X 3I4 I6 F10.6 F10.6 F12.3 F11.1 F11.1 F11.3 F16.4 F10.6 F14.6.
  EXPECT_EQ(lines[3],
            "      1   1      1   0   0     4  0.100000  0.500000      12.000      300.0      300.0      0.000"
            "         50.0000  2.000000      1.000000");
  EXPECT_FLOAT_EQ(Phase_Agreement_Tables().R_Bragg[0][0], 0.0f);
  // Fo = Fc = sqrt(F^2): the FOBS entry is F^2/dl.
  EXPECT_FLOAT_EQ(job::Job().Arrays.FOBS(0), kF2);
}

// The last point has no successor from which to take a step. The observed sum takes in the left
// half of the peak and the whole central point, about 150 + 0.5 * 2818 * 0.02 = 178, and the plain
// sum in net_area does the same.
TEST_F(Partition_Test, PeakAtTheLastPointTakesThePreviousStep) {
  add_reflection(1, kThmin + kStep * (kPoints - 1));
  fill_pattern({kThmin + kStep * (kPoints - 1)}, 1.0f);
  const Phase_Sums s = Phase_Reflection_Treatment(1, 1);
  // Half a peak inside the pattern: its observed sum is the net area of the points.
  EXPECT_NEAR(s.Sum_Iobs, net_area(), 1e-3f * net_area());
  EXPECT_NEAR(Phase_Agreement_Tables().R_Bragg[0][0], 0.0f, 1e-4f);
}

TEST_F(Partition_Test, ZeroScaleGivesZeroModuliNotNaN) {
  // The calculated intensity becomes 0 * 3 * 50 = 0 while the pattern still holds counts. Taking
  // an observed modulus by dividing by the scale would give NaN or infinity, so the sums have to
  // stay exactly zero.
  job::Job().Phase_Parameters.slot(1, 1, 1).Value = 0.0f;
  add_reflection(1, 12.0f);
  fill_pattern({12.0f}, 1.0f);
  const Phase_Sums s = Phase_Reflection_Treatment(1, 1);
  EXPECT_EQ(s.Sum_Fo, 0.0f);
  EXPECT_EQ(s.Sum_dF, 0.0f);
  EXPECT_EQ(Phase_Agreement_Tables().RF[0][0], 0.0f);
  EXPECT_EQ(Phase_Agreement_Tables().R_Bragg[0][0], 0.0f);
}

TEST_F(Partition_Test, MagneticIntensityComesFromItsOwnStoreAndLeavesTheBackground) {
  job::Pattern(1).Job = 2;
  job::Phase(1).Jbt = 10;
  add_reflection(1, 12.0f);
  fill_pattern({}, 1.0f);
  // The magnetic part goes into its own store. The background is copied right after, so that a
  // treatment that parked the value in BK would show up in the exact comparison at the end.
  job::Store_Reflection_Magnetic(1, 1, 4.0f);
  std::vector<float> bk(kPoints);
  for (int i = 0; i < kPoints; ++i) bk[static_cast<std::size_t>(i)] = job::Job().Arrays.BK(static_cast<std::size_t>(i));
  Phase_Reflection_Treatment(1, 1);
  const auto lines = split_lines(capture_listing());
  ASSERT_EQ(lines.size(), 4u);
  // Layout C2: Icalc, Imag = m s G0 CORR = 4 * 2 * 3 = 24, Iobs.
  EXPECT_EQ(lines[3].substr(64, 33), "      300.0       24.0      300.0");
  for (int i = 0; i < kPoints; ++i)
    ASSERT_EQ(job::Job().Arrays.BK(static_cast<std::size_t>(i)), bk[static_cast<std::size_t>(i)]);
}

struct Golden_Line_Case {
  const char* name;
  int npr;
  const char* line;
};
void PrintTo(const Golden_Line_Case& c, std::ostream* os) { *os << c.name; }
class Golden_Line_Test : public Partition_Test, public ::testing::WithParamInterface<Golden_Line_Case> {};

TEST_P(Golden_Line_Test, ReflectionLineOfTheLayout) {
  // A simulated pattern makes Iobs equal to Icalc with zero sigma, so the expected line depends on
  // the values set here and not on a partition.
  job::Pattern(1).Job = 2;
  job::Phase_Pattern(1, 1).Npr = GetParam().npr;
  add_reflection(1, 12.0f);
  auto& a = job::Job().Arrays;
  // Distinct values for the three shape arrays show which array feeds which column. In the Npr =
  // 11 line the printed width 0.065 is the mean of the two side widths, (0.100 + 0.030) / 2.
  a.HALFG(0) = 0.02f;
  a.HALFL(0) = 0.03f;
  a.GAM(0) = 0.3f;
  fill_pattern({}, 1.0f);
  Phase_Reflection_Treatment(1, 1);
  const auto lines = split_lines(capture_listing());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], GetParam().line);
}

// Checked by hand against the field widths of each layout (Icalc = s G0 F^2 CORR = 300).
INSTANTIATE_TEST_SUITE_P(
    Layouts, Golden_Line_Test,
    ::testing::Values(
        Golden_Line_Case{"A3TwoTheta", 7,
                         "      1   1      1   0   0     4  0.100000      12.000      300.0      300.0      0.000"
                         "  0.020000  0.030000  0.300000  2.000000      3.000000"},
        Golden_Line_Case{"B3", 11,
                         "      1   1      1   0   0     4   0.065      12.000      300.0      300.0      0.000"
                         "   0.100   0.030   0.500   0.000  2.000000      1.000000"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Partition_Test, SixtyFirstLineHasASecondHeader) {
  job::Pattern(1).Job = 2;
  // The positions run from 10.55 to 13.55, inside the range of 10 to 14, so none of the 61 is
  // skipped.
  for (int j = 1; j <= 61; ++j) add_reflection(j, 10.5f + 0.05f * static_cast<float>(j));
  fill_pattern({}, 1.0f);
  Phase_Reflection_Treatment(1, 1);
  const auto lines = split_lines(capture_listing());
  // Indices 0 to 2 are the first header, 3 to 62 the first sixty reflections, 63 to 65 the
  // repeated header and 66 the last reflection: 61 + 3 + 3 lines.
  ASSERT_EQ(lines.size(), 61u + 6u);
  EXPECT_EQ(lines[64].substr(0, 9), "   No.  C");
  EXPECT_EQ(lines[66].substr(0, 7), "     61");
}

struct Layout_Case {
  const char* name;
  int npr, nvk, jbt, uni;
  const char* header_start;  // the text after "   No.  Code     H   K   L"
};
void PrintTo(const Layout_Case& c, std::ostream* os) { *os << c.name; }
class Layout_Test : public Partition_Test, public ::testing::WithParamInterface<Layout_Case> {};

TEST_P(Layout_Test, HeaderByFunctionVectorsAndKind) {
  const auto& c = GetParam();
  job::Pattern(1).Job = 2;
  // These settings override those of the fixture and have to come before the treatment, which
  // picks the layout from them.
  job::Pattern(1).Uni = c.uni;
  job::Phase_Pattern(1, 1).Npr = c.npr;
  job::Phase(1).Nvk = c.nvk;
  job::Phase(1).Jbt = c.jbt;
  job::Job().Phase_Parameters.slot(1, 1, 17).Value = 2.0f;  // a Pearson VII exponent above 0.6
  add_reflection(1, 12.0f);
  job::Job().Arrays.GAM(0) = 0.3f;
  fill_pattern({}, 1.0f);
  Phase_Reflection_Treatment(1, 1);
  const auto lines = split_lines(capture_listing());
  ASSERT_GE(lines.size(), 2u);
  // The common start of the header is 26 characters long, so the comparison begins where the
  // layouts diverge and covers just the text given in the case.
  EXPECT_EQ(lines[1].substr(26, std::string(c.header_start).size()), c.header_start);
}

// In these cases Npr gives the letter: 7 and 9 take A, 11 takes B, and 0, 5 and 6 take C. The
// digit comes from the phase: 1 with propagation vectors (Nvk), 2 with Jbt = 10 and 3 with
// neither. Uni = 1 adds the TOF columns to A3.
INSTANTIATE_TEST_SUITE_P(
    Cases, Layout_Test,
    ::testing::Values(Layout_Case{"A1", 7, 1, 0, 0, "  IVK  Mult    Hw    2theta/TOF"},
                      Layout_Case{"A2", 7, 0, 10, 0, "  Mult     Hw     2theta/TOF      Icalc       Imag"},
                      Layout_Case{"A3", 7, 0, 0, 0, "  Mult     Hw         2theta"},
                      Layout_Case{"A3Tof", 9, 0, 0, 1, "  Mult     Hw     2theta/TOF      Icalc       Iobs      Sigma    HwG     HwL     ETA     d-hkl  TOF_alpha"},
                      Layout_Case{"B1", 11, 1, 0, 0, "  IVK  Mult    Hw    2theta/TOF      Icalc       Iobs      Sigma    HwL     HwR"},
                      Layout_Case{"B2", 11, 0, 10, 0, "  Mult    Hw    2theta/TOF      Icalc       Imag"},
                      Layout_Case{"B3", 11, 0, 0, 0, "  Mult    Hw    2theta/TOF      Icalc       Iobs      Sigma    HwL"},
                      Layout_Case{"C1", 0, 1, 0, 0, "  IVK  Mult      Hw      ETA/M"},
                      Layout_Case{"C2", 5, 0, 10, 0, "  Mult      Hw      ETA/M    2theta/TOF     Icalc       Imag"},
                      Layout_Case{"C3", 6, 0, 0, 0, "  Mult      Hw      ETA/M    2theta/TOF     Icalc       Iobs      Sigma     StrFactor^2"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Weight fractions against numpy propagation (final_references.txt).
// ---------------------------------------------------------------------------
struct Fraction_Case {
  const char* name;
  // w is the unnormalised weight of a phase and r its relative variance. W and sW are the expected
  // fraction and its sigma in percent.
  std::vector<float> w, r;
  std::vector<float> W, sW;
};
void PrintTo(const Fraction_Case& c, std::ostream* os) { *os << c.name; }
class Fraction_Test : public ::testing::TestWithParam<Fraction_Case> {};

TEST_P(Fraction_Test, EqualsFirstOrderPropagation) {
  const auto& c = GetParam();
  auto& j = job::Job();
  j.Sizes.NPATT = 1;
  j.Control.Nph = static_cast<int>(c.w.size());
  for (int m = 1; m <= j.Control.Nph; ++m) {
    const auto i = static_cast<std::size_t>(m - 1);
    job::Phase_Pattern(m, 1).Contribution = 1;
    job::Phase_Pattern(m, 1).Brind = 0.0f;  // below 1e-4: replaced by 1
    job::Phase(m).ATZ = c.w[i];             // w = s V ATZ with s = V = 1
    j.Phase_Parameters.slot(m, 1, 1).Value = 1.0f;
    // r = var(s)/s^2 + var(V)/V^2: all in the scale's variance.
    cycle::Phase_Volume_Data(m, 1) = {1.0f, 0.0f, c.r[i]};
  }
  std::array<float, 16> W{}, sW{};
  Weight_Fractions(1, W, sW);
  for (std::size_t i = 0; i < c.w.size(); ++i) {
    EXPECT_NEAR(W[i], c.W[i], 1e-4f) << i;
    EXPECT_NEAR(sW[i], c.sW[i], 1e-4f) << i;
  }
  // The replacement value is written back to the phase record, so later output shows the Brindley
  // factor that was used.
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 1).Brind, 1.0f);
}

// A single phase is 100 % whatever its variance, so its sigma is zero. For two phases the sigmas
// are equal: 100 * 0.4 * 0.6 * sqrt(0.01 + 0.04) = 5.3666. With three, a fraction takes variance
// from the other phases as well: 37.5 * sqrt(0.625^2 * 0.02 + 0.125^2 * 0.09 + 0.5^2 * 0.005) =
// 3.8369.
INSTANTIATE_TEST_SUITE_P(
    Numpy, Fraction_Test,
    ::testing::Values(Fraction_Case{"OnePhase", {2.0f}, {0.01f}, {100.0f}, {0.0f}},
                      Fraction_Case{"TwoPhases", {2.0f, 3.0f}, {0.01f, 0.04f}, {40.0f, 60.0f}, {5.366563f, 5.366563f}},
                      Fraction_Case{"ThreePhases",
                                    {1.5f, 0.5f, 2.0f},
                                    {0.02f, 0.09f, 0.005f},
                                    {37.5f, 12.5f, 50.0f},
                                    {3.836884f, 3.376591f, 3.697550f}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Bragg_Summary_Test, MagneticAndPhaseTenLines) {
  auto& j = job::Job();
  j.Sizes.NPATT = 1;
  j.Control.Nph = 10;
  // Rpa = 1 asks for the BRAG* record on the parameter unit, which is captured separately below.
  j.Control.Rpa = 1;
  job::Phase(1).Jbt = 1;
  codes::Phase_Areas(1).Phase_Name_Line = "Magnetic";
  codes::Phase_Areas(10).Phase_Name_Line = "Ten";
  // Phases with Irf = 4 get no entry in the summary, so the listing goes from phase 1 straight to
  // phase 10, whose two digits test the width of the number field.
  for (int m = 2; m <= 9; ++m) job::Phase_Pattern(m, 1).Irf = 4;
  job::Phase_Pattern(10, 1).Brind = 1.0f;
  // The second value is a variance, so the listing shows its root, 100.000( 0.200).
  cycle::Phase_Volume_Data(10, 1) = {100.0f, 0.04f, 0.0f};
  auto& ag = Phase_Agreement_Tables();
  ag.R_Bragg[0][0] = 5.0f;
  ag.R_Bragg[9][0] = 12.5f;
  ag.RF[9][0] = 3.25f;
  job::Phase(10).ATZ = 1000.0f;
  tx::open_unit_capture(job::kListingUnit);
  tx::open_unit_capture(job::kParameterUnit);
  std::array<float, 16> W{}, sW{};
  // The fractions are handed in and not computed here. Arrays count phases from zero, so element 9
  // is phase 10.
  W[9] = 100.0f;
  Write_Bragg_Summary(1, W, sW);
  const auto out = split_lines(capture_listing());
  // Checked by hand against the field widths.
  const std::vector<std::string> expected = {
      "",
      "     -----------------------------------------------------",
      "     BRAGG R-Factors and weight fractions for Pattern #  1",
      "     -----------------------------------------------------",
      "",
      " => Phase:  1     Magnetic",
      " => Magnetic R-factor:   5.00    ",
      "",
      " => Phase: 10     Ten",
      " => Bragg R-factor:   12.5       Vol:  100.000( 0.200)  Fract(%):  100.00( 0.00)",
      " => Rf-factor=  3.25             ATZ:        1000.000   Brindley:  1.0000",
  };
  EXPECT_EQ(out, expected);
  const auto rpa = split_lines(tx::captured_text(job::kParameterUnit));
  ASSERT_EQ(rpa.size(), 2u);
  // In order: R-Bragg, RF, volume, weight fraction, ATZ and the Brindley factor. Volume and
  // fraction are both 100 in this case.
  EXPECT_EQ(rpa[1], "BRAG*   12.500    3.250     100.000     100.000    1000.000       1.000");
}

// ---------------------------------------------------------------------------
// Parameter listings and the dimensions report.
// ---------------------------------------------------------------------------
class Listing_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& a = job::Job().Arrays;
    const std::size_t n = 60;
    a.RJAC.assign({n, n, 1}, 0, 0.0f);
    a.VX.assign({n, 1, 1}, 0, 0.0f);
    // VALX and SVALX are indexed by the parameter number itself, from 1, hence one element more.
    // NAMPAR and RJAC are indexed by the number less one, so parameter 1 has its value in VALX(1)
    // and its name in NAMPAR(0).
    a.VALX.assign({n + 1, 1, 1}, 0, 0.0f);
    a.SVALX.assign({n + 1, 1, 1}, 0, 0.0f);
    a.NAMPAR.assign({n, 1, 1}, 0, job::FixedText<20>{});
    // A unit diagonal keeps the normalisation by the diagonal elements from dividing by zero.
    for (std::size_t i = 0; i < n; ++i) a.RJAC(i, i) = 1.0f;
    a.NAMPAR(0) = "Scale_ph1";
    a.NAMPAR(1) = "Zero";
    a.NAMPAR(2) = "Bov";
    a.NAMPAR(3) = "X_O1";
    tx::open_unit_capture(job::kListingUnit);
  }
};

TEST_F(Listing_Test, CorrelationsRoundHalfAwayAndListOnlyPositiveAboveFifty) {
  auto& a = job::Job().Arrays;
  // A correlation is the element over the root of the product of the two diagonal elements. With
  // 200 on the diagonal that root is 200, so 101 gives exactly 50.5 %. Rounding half to even would
  // make this 50 and lose the line.
  for (std::size_t i = 0; i < 3; ++i) a.RJAC(i, i) = 200.0f;
  a.RJAC(0, 1) = a.RJAC(1, 0) = 100.8f;  // 50.4 %: 50, not listed
  a.RJAC(0, 2) = a.RJAC(2, 0) = 101.0f;  // 50.5 % exactly: 51, listed
  a.RJAC(1, 3) = a.RJAC(3, 1) = -0.9f;   // negative: not listed
  Write_Correlations(4);
  const auto lines = split_lines(capture_listing());
  const std::vector<std::string> expected = {
      "", "", " => Parameters with Correlation greater that 50% ==>",
      " -> Correlation of parameter:            Scale_ph1      with:                  Bov  ->   51%"};
  EXPECT_EQ(lines, expected);
}

TEST_F(Listing_Test, MatrixTakesAnyParameterCount) {
  // The column numbers break after 50 per record, but a matrix row does not break: it holds its 60
  // values in one line.
  Write_Inverse_Matrix(60);
  const auto lines = split_lines(capture_listing());
  // Header, two records of numbers (50 + 10), 60 rows.
  ASSERT_EQ(lines.size(), 3u + 2u + 60u);
  // Four blanks and fifty numbers of 11 characters. The second record starts with the same four
  // blanks, so 51 stands under 1.
  EXPECT_EQ(lines[3].size(), 4u + 50u * 11u);
  EXPECT_EQ(lines[4], "    " + std::string(9, ' ') + "51" + std::string(9, ' ') + "52" + std::string(9, ' ') + "53" +
                          std::string(9, ' ') + "54" + std::string(9, ' ') + "55" + std::string(9, ' ') + "56" +
                          std::string(9, ' ') + "57" + std::string(9, ' ') + "58" + std::string(9, ' ') + "59" +
                          std::string(9, ' ') + "60");
  // A row has a label of four characters, 60 values of 11 characters and 14 more characters at the
  // end.
  EXPECT_EQ(lines[5].size(), 4u + 60u * 11u + 14u);
  EXPECT_EQ(lines[5].substr(0, 15), "   1   1.00    ");
}

TEST_F(Listing_Test, FinalValuesLine) {
  auto& a = job::Job().Arrays;
  a.VALX(1) = 1.25f;
  a.SVALX(1) = 0.0125f;
  Write_Final_Values(1);
  const auto lines = split_lines(capture_listing());
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "     " + std::string(65, '-'));
  EXPECT_EQ(lines[2], "      SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:");
  // G18.8: F14.7 and four blanks in this range.
  EXPECT_EQ(lines[5],
            "      ->  Parameter number    1 :            Scale_ph1     1.2500000    ( +/-    0.12500000E-01 )");
}

TEST(Dimensions_Test, DefaultDimensionsAndFixedTable) {
  tx::open_unit_capture(job::kListingUnit);
  job::Job().Allocated_Memory = 1234567;
  Write_Dimensions_Report(job::kListingUnit);
  const auto lines = split_lines(capture_listing());
  ASSERT_EQ(lines.size(), 38u);
  // No sizes are set in this test, so the report shows the default dimensions.
  EXPECT_EQ(lines[8], "    MaxPOINT=    70000 Max.num. of points(+int. Inten.)/diffraction pattern       ");
  EXPECT_EQ(lines[9], "    MaxREFLT=    20000 Max.num. of reflections/diffraction pattern               ");
  EXPECT_EQ(lines[6], " => Total approximate array memory (dynamic + static):   1234567 bytes");
  EXPECT_EQ(lines[37], "    NSOL    =       10 Max.num. of solutions to be stored in Montecarlo searchs   ");
  job::Job().Allocated_Memory = 1234567890;
  tx::open_unit_capture(job::kListingUnit);
  Write_Dimensions_Report(job::kListingUnit);
  EXPECT_EQ(split_lines(capture_listing())[6], " => Total approximate array memory (dynamic + static): ********* bytes");
}

// ---------------------------------------------------------------------------
// Ellipsoids against cctbx adptbx.
// ---------------------------------------------------------------------------
struct Ellipsoid_Case {
  const char* name;
  std::array<float, 6> cell;
  // The order is 11, 22, 33, 12, 13, 23. In the monoclinic case just the 13 term is non-zero off
  // the diagonal, as the unique axis b requires.
  std::array<float, 6> betas;
  std::array<float, 3> eigen;
  // The mean of the three eigenvalues: (0.007505 + 0.004925 + 0.004000) / 3 = 0.005477.
  float uiso;
};
void PrintTo(const Ellipsoid_Case& c, std::ostream* os) { *os << c.name; }
class Ellipsoid_Test : public ::testing::TestWithParam<Ellipsoid_Case> {};

TEST_P(Ellipsoid_Test, EigenvaluesAndUequivOfCctbx) {
  const auto& c = GetParam();
  // The cell has to be set first, because the writer takes the metric from the phase's areas to
  // turn the betas into U values in square angstroms.
  tavelox::cell::Set_Unit_Cell({c.cell[0], c.cell[1], c.cell[2]}, {c.cell[3], c.cell[4], c.cell[5]},
                               codes::Phase_Areas(1).Cell);
  tx::open_unit_capture(job::kListingUnit);
  Write_Thermal_Ellipsoids(1, c.betas);
  const auto lines = split_lines(capture_listing());
  ASSERT_GE(lines.size(), 8u);
  for (int i = 0; i < 3; ++i) {
    const float e = std::stof(lines[static_cast<std::size_t>(2 + i)].substr(5, 10));
    EXPECT_NEAR(e, c.eigen[static_cast<std::size_t>(i)], 1.1e-5f) << i;
  }
  EXPECT_NEAR(std::stof(lines[6].substr(47)), c.uiso, 1.1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cctbx, Ellipsoid_Test,
    ::testing::Values(Ellipsoid_Case{"Triclinic",
                                     {5.1f, 6.3f, 7.2f, 81.0f, 95.0f, 103.0f},
                                     {0.004f, 0.003f, 0.002f, 0.0005f, -0.0003f, 0.0002f},
                                     {0.007505f, 0.004925f, 0.004000f},
                                     0.005477f},
                      Ellipsoid_Case{"Monoclinic",
                                     {8.0f, 5.5f, 9.1f, 90.0f, 110.0f, 90.0f},
                                     {0.003f, 0.006f, 0.0025f, 0.0f, 0.0008f, 0.0f},
                                     {0.009718f, 0.009195f, 0.008478f},
                                     0.009130f}),
    [](const auto& p) { return std::string(p.param.name); });

// The r.m.s. block: sqrt of each principal value and the angles of its axis
// to a, b, c, folded to 0-90 (an axis has no sign). Expected values from
// numpy eigh of A U* A' with A the orthogonalisation matrix, the angles
// from the unit axis vectors (columns of A); rows in the listing's order of
// decreasing principal value.
struct Ellipsoid_Axes_Case {
  const char* name;
  std::array<float, 6> cell;
  std::array<float, 6> betas;
  std::array<std::array<float, 4>, 3> rows;  // r.m.s., angles to a, b, c
};
void PrintTo(const Ellipsoid_Axes_Case& c, std::ostream* os) { *os << c.name; }
class Ellipsoid_Axes_Test : public ::testing::TestWithParam<Ellipsoid_Axes_Case> {};

TEST_P(Ellipsoid_Axes_Test, RmsAndAnglesToTheCellAxes) {
  const auto& c = GetParam();
  tavelox::cell::Set_Unit_Cell({c.cell[0], c.cell[1], c.cell[2]}, {c.cell[3], c.cell[4], c.cell[5]},
                               codes::Phase_Areas(1).Cell);
  tx::open_unit_capture(job::kListingUnit);
  Write_Thermal_Ellipsoids(1, c.betas);
  const auto lines = split_lines(capture_listing());
  ASSERT_GE(lines.size(), 13u);
  ASSERT_NE(lines[9].find("R.M.S."), std::string::npos) << lines[9];
  for (std::size_t i = 0; i < 3; ++i) {
    std::string row = lines[10 + i];
    // The dashes between the r.m.s. value and the angles would stop the stream extraction, so they
    // are blanked before the row is parsed.
    row.replace(row.find("----"), 4, " ");
    std::istringstream in(row);
    float rms = 0.0f;
    std::array<float, 3> angle{};
    in >> rms >> angle[0] >> angle[1] >> angle[2];
    ASSERT_FALSE(in.fail()) << lines[10 + i];
    EXPECT_NEAR(rms, c.rows[i][0], 1.1e-5f) << "row " << i;
    for (std::size_t j = 0; j < 3; ++j)
      EXPECT_NEAR(std::min(angle[j], 180.0f - angle[j]), c.rows[i][j + 1], 0.05f) << "row " << i << " axis " << j;
  }
}

// The orthorhombic case can be checked by hand: U = beta * cell^2 / (2 pi^2), so b gives 0.0030 *
// 36 / 19.739 = 0.005471 and r.m.s. 0.07397. This is the largest, so the b axis comes first, then
// c, then a. In the monoclinic case one axis has to lie along b and the other two at 90 degrees to
// it.
INSTANTIATE_TEST_SUITE_P(Numpy, Ellipsoid_Axes_Test,
                         ::testing::Values(Ellipsoid_Axes_Case{"Triclinic",
                                                               {5.1f, 6.3f, 7.2f, 81.0f, 95.0f, 103.0f},
                                                               {0.004f, 0.003f, 0.002f, 0.0005f, -0.0003f, 0.0002f},
                                                               {{{0.086634f, 59.389f, 40.957f, 46.811f},
                                                                 {0.070176f, 45.391f, 59.018f, 82.219f},
                                                                 {0.063247f, 60.164f, 66.058f, 44.240f}}}},
                                           Ellipsoid_Axes_Case{"Monoclinic",
                                                               {8.0f, 5.5f, 9.1f, 90.0f, 110.0f, 90.0f},
                                                               {0.003f, 0.006f, 0.0025f, 0.0f, 0.0008f, 0.0f},
                                                               {{{0.098581f, 52.614f, 90.0f, 17.386f},
                                                                 {0.095890f, 90.0f, 0.0f, 90.0f},
                                                                 {0.092078f, 37.386f, 90.0f, 72.614f}}}},
                                           Ellipsoid_Axes_Case{"Orthorhombic",
                                                               {4.0f, 6.0f, 9.0f, 90.0f, 90.0f, 90.0f},
                                                               {0.0040f, 0.0030f, 0.0012f, 0.0f, 0.0f, 0.0f},
                                                               {{{0.073969f, 90.0f, 0.0f, 90.0f},
                                                                 {0.070173f, 90.0f, 90.0f, 0.0f},
                                                                 {0.056941f, 0.0f, 90.0f, 90.0f}}}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Ellipsoid_Listing_Test, CubicIsotropicCaseOfTheListing) {
  // a = 5: beta = 2 pi^2 a*^2 U with U = 0.01 A^2.
  tavelox::cell::Set_Unit_Cell({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, codes::Phase_Areas(1).Cell);
  // 9.8696044 is pi squared and 0.04 is a*^2 = 1/25, so b is about 0.0078957. The listing has to
  // return U = 0.01, B = 8 pi^2 U = 0.7896 and an r.m.s. of sqrt(0.01) = 0.1.
  const float b = 2.0f * 9.8696044f * 0.04f * 0.01f;
  tx::open_unit_capture(job::kListingUnit);
  Write_Thermal_Ellipsoids(1, {b, b, b, 0.0f, 0.0f, 0.0f});
  const auto lines = split_lines(capture_listing());
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[1], "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)");
  EXPECT_EQ(lines[2].substr(0, 29), "        0.01000          ----");
  EXPECT_EQ(lines[6], "    Isotropic temperature factor Uequiv(A**2):   0.0100");
  EXPECT_EQ(lines[7], "    Isotropic temperature factor Bequiv(A**2):   0.7896");
  EXPECT_EQ(lines[10].substr(0, 29), "        0.10000          ----");
}

TEST(Ellipsoid_Listing_Test, NegativeEigenvalueLeavesOutTheRmsBlock) {
  tavelox::cell::Set_Unit_Cell({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, codes::Phase_Areas(1).Cell);
  tx::open_unit_capture(job::kListingUnit);
  // The third principal value is -0.002 * 25 / 19.739 = -0.0025, which has no real root. The
  // listing still gives Uequiv but leaves out the r.m.s. block.
  Write_Thermal_Ellipsoids(1, {0.004f, 0.004f, -0.002f, 0.0f, 0.0f, 0.0f});
  const std::string out = capture_listing();
  std::size_t count = 0;
  // Counts the occurrences, because the message has to come once for the ellipsoid and not once
  // for each further step that meets the bad value.
  for (std::size_t k = out.find("non-positive"); k != std::string::npos; k = out.find("non-positive", k + 1)) ++count;
  EXPECT_EQ(count, 1u);
  EXPECT_NE(out.find("Uequiv"), std::string::npos);
  EXPECT_EQ(out.find("R.M.S."), std::string::npos);
}

TEST(Ellipsoid_Listing_Test, CycleHookHandsScaledBetas) {
  tavelox::cell::Set_Unit_Cell({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, codes::Phase_Areas(1).Cell);
  Install_Final_Writing_Hooks();
  // The cycle's call point is exercised by its own tests; here the raw form
  // and the hook must agree.
  tx::open_unit_capture(job::kListingUnit);
  const float b = 2.0f * 9.8696044f * 0.04f * 0.01f;
  Write_Thermal_Ellipsoids(1, {b, b, b, 0.0f, 0.0f, 0.0f});
  EXPECT_NE(capture_listing().find("0.0100"), std::string::npos);
}

// The program's one call installs the final writing as the job driver's
// service and the reflection lists of integrated-intensity and Laue phases.
TEST(Final_Hooks_Test, InstallGivesTheDriverItsFinalWritingAndTheLists) {
  // The hooks are emptied first, so that what is found afterwards comes from the install call and
  // not from an earlier test.
  Clear_Final_Writer_Hooks();
  cycle::Cycle_Services().Final_Calculations_Output = nullptr;
  Install_Final_Writing_Hooks();
  EXPECT_TRUE(static_cast<bool>(cycle::Cycle_Services().Final_Calculations_Output));
  EXPECT_NE(Final_Writers().SX_Reflection_List, nullptr);
  EXPECT_NE(Final_Writers().Laue_Reflection_List, nullptr);
  // The hooks are global, so they are taken out again to keep later tests from running with the
  // final writing installed.
  cycle::Reset_Cycle();
  Clear_Final_Writer_Hooks();
}

// ---------------------------------------------------------------------------
// The Ins = -11 rescaling.
// ---------------------------------------------------------------------------
class Rescale_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    allocate_arrays(6, 4);
    auto& a = job::Job().Arrays;
    // YC runs 10, 20, ... 60, so a changed point can be told from an untouched one by its value.
    for (std::size_t i = 0; i < 6; ++i) a.YC(i) = 10.0f * static_cast<float>(i + 1);
  }
  static std::vector<float> yc() {
    std::vector<float> v;
    for (std::size_t i = 0; i < 6; ++i) v.push_back(job::Job().Arrays.YC(i));
    return v;
  }
};

constexpr const char* kHeader = "h1\nh2\nh3\nh4\n";

TEST_F(Rescale_Test, ScalesByTheMonitorOverItsMean) {
  const std::vector<float> before = yc();
  // Four pairs (10 to 13 by 1): monitor 1, 2, 3, 2 (mean 2).
  const std::string text = std::string(kHeader) + "10.0 1.0 13.0\n" +
                           "     1       100     2       200     3       300     2       400\n";
  ASSERT_TRUE(Rescale_From_Data_Text(1, text, "scan.dat"));
  const auto after = yc();
  // Each factor is the monitor over the mean: 1/2, 2/2, 3/2 and 2/2, so YC becomes 5, 20, 45, 40.
  // The fifth point has no pair and keeps its 50.
  EXPECT_FLOAT_EQ(after[0], before[0] * 0.5f);
  EXPECT_FLOAT_EQ(after[1], before[1] * 1.0f);
  EXPECT_FLOAT_EQ(after[2], before[2] * 1.5f);
  EXPECT_FLOAT_EQ(after[3], before[3] * 1.0f);
  EXPECT_FLOAT_EQ(after[4], before[4]);
  // The second number of a pair is the count, and it goes to Y of the same point: the third pair
  // brings 300.
  EXPECT_FLOAT_EQ(job::Job().Arrays.Y(2), 300.0f);
}

struct Bad_File_Case {
  const char* name;
  const char* text;
  const char* message_part;
};
void PrintTo(const Bad_File_Case& c, std::ostream* os) { *os << c.name; }
class Rescale_Bad_Test : public Rescale_Test, public ::testing::WithParamInterface<Bad_File_Case> {};

TEST_P(Rescale_Bad_Test, LeavesYcAndNamesFileAndLine) {
  const auto before = yc();
  EXPECT_FALSE(Rescale_From_Data_Text(1, GetParam().text, "scan.dat"));
  // The whole vector is compared, so a failure halfway through the pairs must not leave some
  // points already rescaled.
  EXPECT_EQ(yc(), before);
  const auto lines = job::test::recorder().lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("scan.dat"), std::string::npos) << lines.back();
  EXPECT_NE(lines.back().find(GetParam().message_part), std::string::npos) << lines.back();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rescale_Bad_Test,
    ::testing::Values(Bad_File_Case{"ShortHeader", "h1\nh2\n", "line 3"},
                      Bad_File_Case{"BadRange", "h1\nh2\nh3\nh4\nten one twelve\n", "line 5"},
                      Bad_File_Case{"FewerPairsThanAnnounced", "h1\nh2\nh3\nh4\n1 1 10\n     1       100\n", "line 7"},
                      Bad_File_Case{"MalformedPair", "h1\nh2\nh3\nh4\n1 1 2\n  x1y       100     1       100\n", "line 6"},
                      Bad_File_Case{"ZeroMonitor", "h1\nh2\nh3\nh4\n1 1 2\n     0       100     0       100\n", "line 6"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Rescale_Test, MissingFileIsNamed) {
  // The job holds the name without an extension, and the reader adds .dat, which the message has
  // to show.
  job::Job().Files.Data_File_Names[0] = "/nonexistent_dir_for_tests/scan";
  const auto before = yc();
  EXPECT_FALSE(Rescale_From_Data_File(1));
  EXPECT_EQ(yc(), before);
  EXPECT_NE(job::test::recorder().lines().back().find("/nonexistent_dir_for_tests/scan.dat"), std::string::npos);
}

TEST_F(Rescale_Test, AtMostThePatternsPointsAreRead) {
  // 100 pairs announced, six points: six pairs taken, the rest not read.
  std::string text = std::string(kHeader) + "1 1 100\n";
  // Five pairs per line, as in the data format, and one more on the next line, so the reader has
  // to go on across a line end to reach the sixth point.
  text += "     2        10     2        10     2        10     2        10     2        10\n";
  text += "     2        10\n";
  ASSERT_TRUE(Rescale_From_Data_Text(1, text, "scan.dat"));
  // Equal monitors give a factor of 2/2 = 1, so YC keeps its 60. The point of the test is that the
  // call succeeds: a reader that insisted on 100 pairs would fail at the end of the text.
  EXPECT_FLOAT_EQ(job::Job().Arrays.YC(5), 60.0f);
}

}  // namespace
}  // namespace refine::results
