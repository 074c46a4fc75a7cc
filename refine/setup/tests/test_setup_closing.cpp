// Reflections and the closing checks: the dispatch by Cry and Irf, the
// listing headers at list positions 1 and 61 for blocks of 50 and 30, the
// Lorentz factor times multiplicity applied once, the hole test (every hole
// reported before the stop, the single pass equal to the search per number),
// the zero-count repair, the capacity test and the flipping-ratio rescale.
#include <cmath>
#include <ostream>

#include "refine/job/job_dimensions.h"
#include "refine/setup/tests/test_setup_support.h"

namespace refine::setup::test {
namespace {

using job::Job;

// Shared fixture for the closing tests: one pattern with two contributing phases, on arrays sized
// small enough that the limits can be reached by hand. Tests derived from it start from this state
// and set only the fields their case turns on.
class Closing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sizes must be in place before the allocation below, which is asserted because everything
    // after it writes to the allocated arrays. MaxREFLX of 100 leaves room for the 50 + 30
    // reflections of the listing test, and MaxPOINT of 200 is the limit that the capacity test
    // approaches.
    auto& s = Job().Sizes;
    s.NPATT = 1;
    s.MaxPOINT = 200;
    s.MaxREFLX = 100;
    s.MaxPARAM = 40;
    s.MaxOVERL = 10;
    ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
    Job().Control.Nph = 2;
    job::Phase_Pattern(1, 1).Contribution = 1;
    job::Phase_Pattern(2, 1).Contribution = 1;
  }
  // n reflections of the phase with Lorentz factor 2 and multiplicity 3.
  static void fill_block(int phase, int n, int first) {
    // The argument first is a position in the reflection list shared by both phases, counted from
    // 1, so a second block has to start right after the first one ends.
    auto& a = Job().Arrays;
    job::Phase_Pattern(phase, 1).Nrefl = n;
    for (int j = first; j < first + n; ++j) {
      const std::size_t r = static_cast<std::size_t>(j - 1);
      // Packs code and indices into one word: the code from bit 24 up, then h, k and l in one byte
      // each, stored with 128 added so that negative indices fit. For j = 1 this gives code 1 and
      // the indices 1 1 -2, as the listed row shows; k runs through 0 to 4 with j.
      a.IREFS(r, 0) = ((1 + 128) << 16) | ((j % 5 + 128) << 8) | (128 - 2) | (1 << 24);
      a.MLT(r, 0) = 3;
      a.REFS(r, 0, 0) = 0.1f;
      a.REFS(r, 1, 0) = static_cast<float>(j);
      a.REFS(r, 2, 0) = 2.0f;
      a.REFS(r, 3, 0) = 1.5f;
    }
  }
};

TEST_F(Closing, HeadersAtListPositionsOneAndSixtyOneAndOneMultiplication) {
  job::Pattern(1).Ls1 = 1;
  fill_block(1, 50, 1);
  // Phase 2 takes positions 51 to 80, so position 61 is its 11th reflection. The second header can
  // only fall there if the row count runs on from one phase to the next.
  fill_block(2, 30, 51);
  Captured c(kListingUnit);
  List_Phase_Reflections(1, 1);
  List_Phase_Reflections(2, 1);
  const auto lines = c.lines();
  std::vector<std::size_t> headers;
  // A match at position 0 only, so a header counts when the line begins with it.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("1No.", 0) == 0) headers.push_back(i);
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0], 0u);
  EXPECT_EQ(headers[1], 2u + 60u);  // header, blank, 60 rows
  // 80 reflection rows plus a header and a blank line at each of the two positions.
  EXPECT_EQ(lines.size(), 80u + 4u);
  EXPECT_EQ(lines[0], "1No.  Code    H   K   L   Mult       Hw     2theta/TOF       L-factor    d-spacing      TOF_alpha      TOF_Beta");
  // The row prints the Lorentz factor as filled in, 2.0000, although the stored value is 6 after
  // the listing.
  EXPECT_EQ(lines[2], "    1   1      1   1  -2     3       0.100       1.000        2.0000        1.5000        0.0000        0.0000");
  // 2 times the multiplicity 3 gives 6; a second multiplication, for instance when the other phase
  // is listed, would leave 18.
  for (int j = 1; j <= 80; ++j) EXPECT_FLOAT_EQ(Job().Arrays.REFS(static_cast<std::size_t>(j - 1), 2, 0), 6.0f) << j;
}

TEST_F(Closing, ListingVariantsNegativeWordsAndEmptyBlocks) {
  job::Pattern(1).Ls1 = 1;
  fill_block(1, 1, 1);
  // Together with Nvk below, this selects the wider layout, with the IVK column and the HwL, HwG
  // and ETA columns in place of d-spacing and the TOF columns.
  job::Phase_Pattern(1, 1).Npr = 7;
  job::Phase(1).Nvk = 1;
  auto& a = Job().Arrays;
  // The sign has to be taken off before the bytes are unpacked, since the bits of a negated word
  // no longer hold the indices directly. The expected row still shows code 1 and 1 1 -2.
  a.IREFS(0, 0) = -a.IREFS(0, 0);
  a.IHKL(0, 0) = 2;
  a.HALFL(0, 0) = 0.25f;
  a.HALFG(0, 0) = 0.5f;
  a.GAM(0, 0) = 0.75f;
  Captured c(kListingUnit);
  List_Phase_Reflections(1, 1);
  List_Phase_Reflections(2, 1);  // no reflections: nothing
  const auto lines = c.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "1No.  Code    H   K   L  IVK    Mult     Hw     2theta/TOF       L-factor       HwL       HwG     ETA ");
  EXPECT_EQ(lines[2], "    1   1      1   1  -2    2     3       0.100       1.000        2.0000   0.250   0.500   0.750");
}

// One row of the dispatch table. The field refined goes into the pattern flag, and an empty stop
// text also means that the call must return true, even when no service is called.
struct Dispatch_Case {
  std::string name;
  int cry, irf, uni, refined;
  std::string called;  // the service called ("" none)
  std::string stop;    // the stop text ("" none)
};
// Found by GoogleTest through argument lookup, so a failing case is shown by its name and not as
// raw bytes.
void PrintTo(const Dispatch_Case& c, std::ostream* os) { *os << c.name; }

class Reflection_Dispatch : public Closing, public ::testing::WithParamInterface<Dispatch_Case> {};

TEST_P(Reflection_Dispatch, ByCryAndIrf) {
  const Dispatch_Case& t = GetParam();
  std::string called;
  // Each service is replaced by a stub that only notes its name. The stubs refer to the local
  // string above, so they may be called only while this test body runs.
  Services().Generate_Phase_Reflections = [&](int, int, int) { called = "generate"; };
  Services().Read_Phase_Reflections = [&](int, int, int) { called = "read"; };
  Services().Read_Integrated_Intensities = [&](int, int) { called = "integrated"; };
  Services().Read_Laue_Intensities = [&](int, int) { called = "laue"; };
  Services().Generate_Reflections_Dmin = [&](int, int, const Mat3<float>*) { called = "dmin"; };
  Job().Control.Cry = t.cry;
  job::Phase_Pattern(1, 1).Irf = t.irf;
  job::Pattern(1).Uni = t.uni;
  Job().Sizes.Pattern_Flag[0] = t.refined;
  EXPECT_EQ(Obtain_Phase_Reflections(1, 1), t.stop.empty());
  EXPECT_EQ(called, t.called);
  EXPECT_EQ(job::test::recorder().stop_text(), t.stop);
}

// The rows fix the precedence. Cry = 4 goes to the dmin generator whatever Irf and the flag say
// (Irf = 9 is accepted there). Irf of 4 or -4 reads intensities, even with the flag at 0, and Uni
// = 10 turns that into the Laue reader. With the flag at 0, Irf of 0 or 2 calls nothing and still
// succeeds. GoogleTest needs the names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reflection_Dispatch,
    ::testing::Values(Dispatch_Case{"Generate", 0, 0, 0, 1, "generate", ""},
                      Dispatch_Case{"MinusOneGenerates", 0, -1, 0, 1, "generate", ""},
                      Dispatch_Case{"NotRefinedNothing", 0, 0, 0, 0, "", ""},
                      Dispatch_Case{"OneReads", 0, 1, 0, 1, "read", ""},
                      Dispatch_Case{"MinusTwoReads", 0, -2, 0, 1, "read", ""},
                      Dispatch_Case{"MinusThreeReads", 0, -3, 0, 1, "read", ""},
                      Dispatch_Case{"ReadNotRefinedNothing", 0, 2, 0, 0, "", ""},
                      Dispatch_Case{"IntegratedEvenNotRefined", 0, 4, 0, 0, "integrated", ""},
                      Dispatch_Case{"MinusFourIntegrated", 0, -4, 0, 1, "integrated", ""},
                      Dispatch_Case{"Laue", 0, 4, 10, 1, "laue", ""},
                      Dispatch_Case{"CryFourGenerates", 4, 9, 0, 0, "dmin", ""},
                      Dispatch_Case{"IllegalIrf", 0, 5, 0, 1, "", " Illegal IRF value"},
                      Dispatch_Case{"IllegalNegativeIrf", 0, -7, 0, 1, "", " Illegal IRF value"}),
    [](const auto& p) { return p.param.name; });

// A simulation of single-crystal intensities reads no data file: the
// wavelength of its single-crystal line (Mo, 0.7107 A) becomes the phase's
// data wavelength, so that its extinction and its anomalous column (the
// fourth, Mo's) are those of that wavelength.
TEST_F(Closing, SimulationTakesTheSingleCrystalWavelengthForItsData) {
  Services().Generate_Reflections_Dmin = [](int, int, const Mat3<float>*) {};
  Job().Control.Cry = 4;
  Job().Control.SX_Lambda = 0.7107f;
  job::Phase_Pattern(1, 1).Irf = 4;
  job::Phase_Pattern(1, 1).Jtyp = 0;
  // Starts at zero, so the value expected below can only have come from SX_Lambda.
  job::Phase_Pattern(1, 1).Lambda = 0.0f;
  ASSERT_TRUE(Obtain_Phase_Reflections(1, 1));
  EXPECT_FLOAT_EQ(job::Phase_Pattern(1, 1).Lambda, 0.7107f);
  // Asked only after the reflections are obtained, because the column follows from the wavelength
  // set by that call.
  EXPECT_EQ(Phase_Anomalous_Column(1, 1), 4);
}

// Nor does a simulation read a data kind: a single-crystal line of
// flipping ratios makes them the data of a combined nuclear and magnetic
// phase, so that its ratios are simulated and listed as such, while a phase
// of another kind keeps its intensities (a corundum X-ray phase is listed
// with F2, not as ratios).
TEST_F(Closing, SimulationOfFlippingRatiosGivesTheMagneticPhasesTheirDataKind) {
  Services().Generate_Reflections_Dmin = [](int, int, const Mat3<float>*) {};
  Job().Control.Cry = 4;
  job::Phase(1).Jbt = 10;
  job::Phase(2).Jbt = 0;
  struct Kind_Case {
    const char* name;
    int itypd, phase1, phase2;
  };
  // Only the kind 2 is handed on, and only to the phase with Jbt = 10; the kinds 0 and 1 leave
  // both phases at 0.
  for (const Kind_Case& c : {Kind_Case{"flipping ratios", 2, 2, 0}, Kind_Case{"squared amplitudes", 0, 0, 0},
                             Kind_Case{"amplitudes", 1, 0, 0}}) {
    SCOPED_TRACE(c.name);
    // Set on phase 1 alone: the single-crystal line's kind is kept there.
    job::Phase(1).itypd = c.itypd;
    for (int k = 1; k <= 2; ++k) {
      // Cleared for each case, or the 2 given by the first case would still stand in the later
      // ones.
      job::Phase_Pattern(k, 1).Itypdata = 0;
      ASSERT_TRUE(Obtain_Phase_Reflections(k, 1));
    }
    EXPECT_EQ(job::Phase_Pattern(1, 1).Itypdata, c.phase1);
    EXPECT_EQ(job::Phase_Pattern(2, 1).Itypdata, c.phase2);
  }
}

TEST_F(Closing, MissingGeneratorStopsNamingIt) {
  // An empty service must end in a stop that names it and a false return, not in the exception
  // that calling an empty function object throws.
  Services().Generate_Phase_Reflections = nullptr;
  EXPECT_FALSE(Obtain_Phase_Reflections(1, 1));
  EXPECT_NE(job::test::recorder().stop_text().find("Generate_Phase_Reflections"), std::string::npos);
}

TEST_F(Closing, EveryHoleIsReportedBeforeTheStop) {
  // Numbers 1 to 6 are expected. A global slot holds 1, an atom 2, a propagation vector 4 and a
  // magnetic domain 6, each a different kind of holder that the search has to visit; 3 and 5 are
  // left out.
  Job().Control.Refined_Parameter_Count = 6;
  job::Global_Slot(1, 1).Number = 1;
  job::Phase(1).Nat = 1;
  job::Atom(1).N[0] = 2;
  job::Atom(1).N[1] = 2;  // a second item of the same number counts once
  job::Phase(1).Nvk = 1;
  codes::Vector(1, 1).K[2].Number = 4;
  job::Phase(2).MagDom_Set = 1;
  codes::Phase_Areas(2).Domains.N_Domains = 2;
  // Here the number is kept as a float, unlike the integer numbers of the other holders.
  codes::Phase_Areas(2).Domains.Pop[1][1].Number = 6.0f;
  Captured c(kListingUnit);
  EXPECT_FALSE(Hole_Test());
  EXPECT_EQ(c.text(), " => Hole in the matrix!, element   3in the Normal matrix is missing\n"
                      " => Hole in the matrix!, element   5in the Normal matrix is missing\n");
  EXPECT_EQ(job::test::recorder().stop_text(), " Hole(s) in the Normal Matrix");
  // Number 2 stands in two items of the atom but is one parameter, so the counter is 1 and not 2.
  EXPECT_EQ(State().Refined_Atom_Parameters[0], 1);
  const auto texts = job::test::recorder().texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], " => Hole in the matrix!, missing element:");
}

TEST_F(Closing, HoleTestSkippedForGlobalSearchAndWithoutParameters) {
  // No slot holds a number, so 1, 2 and 3 would all be holes; true shows that Cry = 2 skips the
  // test.
  Job().Control.Refined_Parameter_Count = 3;
  Job().Control.Cry = 2;
  EXPECT_TRUE(Hole_Test());
  // Back to 0, so that the next call passes because of the zero count alone.
  Job().Control.Cry = 0;
  Job().Control.Refined_Parameter_Count = 0;
  EXPECT_TRUE(Hole_Test());
}

TEST_F(Closing, SinglePassAgreesWithTheSearchPerNumber) {
  // A first hit in a phase slot before the atom slot keeps the atom counter unchanged.
  Job().Control.Refined_Parameter_Count = 30;
  // Puts 1, 4, 7 up to 28 in phase slots. The atoms below hold 2 to 21, so numbers such as 4 and 7
  // occur in both places, which is where the order of the search matters for the counters.
  for (int p = 1; p <= 30; p += 3) Job().Phase_Parameters.slot(1, 1, p).Number = p;
  job::Phase(1).Nat = 2;
  job::Phase(2).Nat = 1;
  // Deals the numbers out in turn to atoms 1, 2 and 3, of which the first two belong to phase 1
  // and the third to phase 2. What remains missing is 23, 24, 26, 27, 29 and 30.
  for (int s = 0; s < 20; ++s) job::Atom(1 + s % 3).N[static_cast<std::size_t>(s)] = 2 + s;
  const auto fast = Find_Parameter_Holes();
  // A copy, taken before the second search writes the same counters again.
  const auto counters = State().Refined_Atom_Parameters;
  const auto naive = Find_Parameter_Holes_Naive();
  EXPECT_EQ(fast, naive);
  EXPECT_EQ(counters, State().Refined_Atom_Parameters);
  EXPECT_FALSE(fast.empty());
}

TEST_F(Closing, ZeroCountsAtVarianceOneMillionth) {
  Job().Sizes.NPTS[0] = 3;
  auto& a = Job().Arrays;
  // The first value lies on the limit, the second just above it and the third is zero: points 1
  // and 3 are repaired, while point 2 keeps its zero count and its variance.
  const float var[] = {1.0e-6f, 2.0e-6f, 0.0f};
  for (std::size_t i = 0; i < 3; ++i) {
    a.VAR(i, 0) = var[i];
    a.Y(i, 0) = 0.0f;
    a.TXV(i, 0) = 10.0f + static_cast<float>(i);
  }
  Captured c(kListingUnit);
  Zero_Count_Test();
  EXPECT_EQ(c.text(), " => Zero counts at step no.      1 at 2theta/TOF/E(KeV):        10.0000  Intensity fixed to 1.0 and variance to 1E6\n"
                      " => Zero counts at step no.      3 at 2theta/TOF/E(KeV):        12.0000  Intensity fixed to 1.0 and variance to 1E6\n");
  EXPECT_FLOAT_EQ(a.Y(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(a.VAR(0, 0), 1.0e6f);
  EXPECT_FLOAT_EQ(a.VAR(1, 0), 2.0e-6f);
  EXPECT_FLOAT_EQ(a.Y(1, 0), 0.0f);
}

TEST_F(Closing, CapacityPassesOnePointBelowTheLimitAndStopsAtIt) {
  job::Phase_Pattern(1, 1).Nrefl = 40;
  job::Phase_Pattern(2, 1).Nrefl_Int = 10;
  // The 40 and 10 reflections of the two counts add up to 50. With 149 points the total is 199 and
  // passes; with 150 it equals MaxPOINT and stops.
  Job().Sizes.NPTS[0] = 200 - 50 - 1;
  EXPECT_TRUE(Closing_Pass());
  EXPECT_FALSE(job::test::recorder().stop_requested());
  Job().Sizes.NPTS[0] = 200 - 50;
  EXPECT_FALSE(Closing_Pass());
  EXPECT_EQ(job::test::recorder().stop_text(), " Too many reflections or too many points!");
}

TEST_F(Closing, ProfileMatchingPhasesAreForcedToReadTheirList) {
  job::Phase(2).Jbt = -2;
  // Left at 0, this would select the generator in the dispatch.
  job::Phase_Pattern(2, 1).Irf = 0;
  EXPECT_TRUE(Closing_Pass());
  EXPECT_EQ(job::Phase_Pattern(2, 1).Irf, 2);
}

TEST_F(Closing, FlippingRatiosRescaleMomentsOrScaleFactors) {
  // The numbers 1 and 2 on the atom and 3, 4 and 5 on the phase slots fill this count without a
  // hole.
  Job().Control.Refined_Parameter_Count = 5;
  job::Phase(1).Jbt = 1;
  job::Phase(1).Nat = 1;
  job::Phase_Pattern(1, 1).Irf = 4;
  job::Atom_Record& a = job::Atom(1);
  a.N_t = 1;
  for (int s = 6; s <= 11; ++s) a.P[static_cast<std::size_t>(s - 1)] = 1.0f;
  a.N[5] = 1;  // slot 6 refined
  a.N[8] = 2;  // slot 9 refined
  job::Phase(2).Jbt = 0;
  job::Phase_Pattern(2, 1).Irf = 4;
  Job().Phase_Parameters.slot(2, 1, 1) = {2.0f, 11.0f, 3};
  Job().Phase_Parameters.slot(2, 1, 20) = {1.0f, 21.0f, 4};
  Job().Phase_Parameters.slot(2, 1, 35) = {1.0f, 31.0f, 5};  // slot 35 is no scale factor
  int calls = 0;
  Services().Simulate_Flipping_Ratios = [&](int n, Flipping_Ratios& r) {
    ++calls;
    EXPECT_EQ(n, 1);
    // Phase 1 has ratio 4 and its refined moments go from 1 to 2, the square root of the ratio.
    // Phase 2 has ratio 2, applied directly to its scale factors: 2 becomes 4 and 1 becomes 2.
    r[0] = 4.0f;
    r[1] = 2.0f;
  };
  EXPECT_TRUE(Closing_Pass());
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(a.P[5], 2.0f);
  EXPECT_FLOAT_EQ(a.P[8], 2.0f);
  EXPECT_FLOAT_EQ(a.P[6], 1.0f);  // not refined
  EXPECT_FLOAT_EQ(Job().Phase_Parameters.slot(2, 1, 1).Value, 4.0f);
  EXPECT_FLOAT_EQ(Job().Phase_Parameters.slot(2, 1, 20).Value, 2.0f);
  EXPECT_FLOAT_EQ(Job().Phase_Parameters.slot(2, 1, 35).Value, 1.0f);
  // A ratio within 50 % changes nothing.
  Flipping_Ratios near{};
  // If applied, 1.4 would turn the scale factor 4 into 5.6.
  near[1] = 1.4f;
  Rescale_By_Flipping_Ratios(1, near);
  EXPECT_FLOAT_EQ(Job().Phase_Parameters.slot(2, 1, 1).Value, 4.0f);
}

// Every service of the stages above the set-up is there from the start.
TEST(Setup_Services_Test, EveryServiceIsInstalledFromTheStart) {
  // A fresh object, so the stubs that other tests install in the shared services have no effect
  // here. The test looks only at whether each member is filled and calls none of them.
  const Setup_Services s;
  EXPECT_TRUE(static_cast<bool>(s.Generate_Phase_Reflections));
  EXPECT_TRUE(static_cast<bool>(s.Read_Phase_Reflections));
  EXPECT_TRUE(static_cast<bool>(s.Read_Integrated_Intensities));
  EXPECT_TRUE(static_cast<bool>(s.Read_Laue_Intensities));
  EXPECT_TRUE(static_cast<bool>(s.Generate_Reflections_Dmin));
  EXPECT_TRUE(static_cast<bool>(s.Simulate_Flipping_Ratios));
  EXPECT_TRUE(static_cast<bool>(s.Laue_Wavelength_Setup));
}

}  // namespace
}  // namespace refine::setup::test
