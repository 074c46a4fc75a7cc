// The close of a cycle: the switches of the three result files (Sho, the
// final call, Rpa, the convergence call), the order of the road with its
// recording, the global guards (microabsorption, background transformation),
// the form-factor shift guard, and golden listing, summary and short-results
// blocks of a small job, checked by hand against the layouts.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/tests/test_cycle_support.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/pattern/pattern.h"
#include "refine/setup/setup.h"

namespace refine::cycle {
namespace {

// Short access to the parameter slots, with numbers counted from 1 and phase and pattern 1 as
// defaults. Both return references into the shared job, so an assignment through them changes what
// the next End_Of_Cycle_Results reads. The slot comes first here, while the job's own accessors
// take it last.
job::Parameter_Slot& S(int s, int k = 1, int n = 1) { return job::Job().Phase_Parameters.slot(k, n, s); }
job::Parameter_Slot& G(int s, int n = 1) { return job::Global_Slot(n, s); }

// One crystal phase with one atom in one constant-wavelength pattern; four
// refined parameters: x of the atom (1), the zero shift (2), the scale (3)
// and B of the atom (4).
void small_job() {
  // The arrays must exist before anything below is filled in, since test::solve stores shifts and
  // variances in them.
  test::allocate_arrays(8, 4, 4, 4, 1);
  auto& j = job::Job();
  auto& c = j.Control;
  c.Nph = 1;
  // With three cycles, a call for cycle 3 is the final one and writes the summary; calls for
  // cycles 1 and 2 are ordinary ones unless the convergence flag 123 is passed.
  c.NCY = 3;
  c.Sho = 0;
  c.Rpa = 1;
  c.R_at = c.R_an = c.R_pr = c.R_gl = 1.0f;
  j.Sizes.NPATT = 1;
  auto& pc = job::Phase(1);
  pc.Nat = 1;
  pc.Jbt = 0;
  pc.Spg_Symbol = "P m -3 m";
  codes::Phase_Areas(1).Phase_Name_Line = "Iron";
  auto& pp = job::Phase_Pattern(1, 1);
  pp.Contribution = 1;
  pp.Npr = 5;
  pp.Nrefl = 12;
  job::Pattern(1).Lambda1 = job::Pattern(1).Lambda2 = 1.5406f;
  auto& a = job::Atom(1);
  a.Label = "Fe1";
  // P holds x, y, z, B and the occupancy in this order; N and M hold, under the same index, the
  // number of the refined parameter and the factor on its shift. Only x and B have a number here,
  // so y, z and the occupancy must be listed with zero shift and sigma.
  a.P[0] = 0.125f;
  a.P[1] = 0.25f;
  a.P[2] = 0.5f;
  a.P[3] = 0.4f;
  a.P[4] = 1.0f;
  a.N[0] = 1;
  a.M[0] = 1.0f;
  a.N[3] = 4;
  a.M[3] = 1.0f;
  setup::State().Site_Multiplicity[0] = 8;
  // Slots 6 to 8 are the squared reciprocal axes of the metric: an edge of 4 gives 1/4^2 = 1/16.
  // The direct cell set in the next line is the same cube, and it is what the listings print.
  for (int s = 6; s <= 8; ++s) S(s).Value = 1.0f / 16.0f;
  job::Microstructure(1).Phase_Cell_Table[0] = {4, 4, 4, 90, 90, 90};
  // In these initialisers the first number is the value and the third the parameter number: the
  // scale starts at 2.5 as parameter 3, the zero shift at 0.01 as parameter 2.
  S(1) = {2.5f, 1.0f, 3, 1.0f};
  G(1) = {0.01f, 1.0f, 2, 1.0f};
  // The arguments are the parameter number, its shift and its variance, so the listed sigma is the
  // root of the last one: 1e-8 gives 0.0001. The chi2 of 1.75 set below does not scale it.
  test::solve(1, 0.001f, 1.0e-8f);
  test::solve(2, -0.002f, 1.0e-6f);
  test::solve(3, 0.1f, 1.0e-4f);
  test::solve(4, 0.05f, 4.0f);  // sigma 2 of B: listed as 0.999999
  Run_Statistics().Cycle_Chi2 = 1.75f;
}

// Runs the close of one cycle with fresh captures and an empty screen record, and returns the
// listing (unit 7). The summary (unit 8) and the short results (unit 2) of the same call stay
// readable through test::captured. The job is not rebuilt, so a second call moves the parameters
// again by whatever shifts are then in VX.
std::string run_cycle(int cycle, int flag) {
  test::capture_units();
  job::recording_front_end().clear();
  End_Of_Cycle_Results(cycle, flag);
  return test::captured(7);
}

TEST(EndOfCycleGolden, SummaryAndShortResultsOfTheFinalCall) {
  small_job();
  run_cycle(3, 0);
  // Checked by hand: x 0.125 + 0.001 with sigma 1e-4 (10 in units of 1e-5),
  // B 0.4 + 0.05 with sigma 2 listed as 0.999999 (999 in units of 1e-3), the
  // scale 2.5 + 0.1 with sigma 0.01, the zero 0.01 - 0.002 with sigma 0.001.
  const std::string sum_head =
      "\n"
      " ==> RESULTS OF REFINEMENT:\n"
      "\n"
      "\n"
      " => No. of fitted parameters:    4\n"
      "\n"
      "\n"
      "------------------------------------------------------------------------------\n"
      " => Phase No.  1 Iron                                    P m -3 m            \n"
      "------------------------------------------------------------------------------\n"
      "\n"
      " =>  No. of reflections for pattern#:   1:    12  \n"
      "\n"
      "\n"
      " ==> ATOM PARAMETERS:\n"
      "\n"
      "  Name      x     sx       y     sy       z      sz      B   sB   occ. socc.  Mult\n"
      " Fe1     0.12600(  10)  0.25000(   0)  0.50000(   0)  0.450(999)  1.000(  0)    8\n"
      "\n"
      " ==> PROFILE PARAMETERS FOR PATTERN#  1\n"
      "\n"
      " => Cell parameters      :\n"
      "                              4.00000   0.00000\n";
  // Only the opening of the summary is compared as a block; the scale, the zero point and chi2 are
  // looked for singly below, so the text between them may change without failing here.
  EXPECT_EQ(test::captured(8).substr(0, sum_head.size()), sum_head);
  // The value is a float printed with nine decimals, so 2.5 + 0.1 appears as 2.599999905 and not
  // as 2.6.
  EXPECT_NE(test::captured(8).find(" => overall scale factor :      2.599999905     0.010000000\n"), std::string::npos);
  EXPECT_NE(test::captured(8).find("\n\n => Zero-point:     0.0080    0.0010\n"), std::string::npos);
  EXPECT_NE(test::captured(8).find("\n => Global user-weigthed Chi2 (Bragg contrib.):   1.75    \n"), std::string::npos);
  // The short results are compared whole, so a record added, dropped or moved breaks this test.
  // The sigma 0.999999 of B appears as 1.00000 here, rounded to five decimals, while the summary
  // shows it cut to 999 thousandths.
  const std::string rpa =
      "PHAS1 Iron                          \n"
      "SPGR P m -3 m            \n"
      "NATM    1\n"
      "COND    0   0   0   0\n"
      "ATOM Fe1      0.12600   0.25000   0.50000   0.45000   1.00000  0  0    0\n"
      "SIGM        0.00010   0.00000   0.00000   1.00000   0.00000\n"
      "CELL    4.00000   4.00000   4.00000  90.00000  90.00000  90.00000\n"
      "SIGM    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n"
      "NNVK     0\n"
      "SCAL    2.599999905   0.010000000\n"
      "SHAP   0.00000  0.00000\n"
      "BOVE    0.0000   0.0000\n"
      "HUVW    0.0000   0.0000   0.0000   0.0000   0.0000   0.0000\n"
      "PREF    0.0000   0.0000   0.0000   0.0000\n"
      "ASYM    0.0000   0.0000   0.0000   0.0000   0.0000   0.0000   0.0000   0.0000\n"
      "XYPA    0.0000   0.0000   0.0000   0.0000\n"
      "STRA    0.0000   0.0000   0.0000   0.0000   0.0000   0.0000\n"
      "SIZE    0.0000   0.0000   0.0000   0.0000\n"
      "ZERO    0.00800   0.00100\n"
      "BACK    0.000       0.000       0.000       0.000       0.000       0.000    \n"
      "SIGM    0.000       0.000       0.000       0.000       0.000       0.000    \n"
      "RFAR   0.000      0.000      0.000      0.000    \n"
      "RFAC   0.000      0.000      0.000      0.000          -4\n"
      "DEVA   0.000      0.000      0.000      0.000    \n"
      "RFBR   0.000      0.000      0.000      0.000    \n"
      "RFBC   0.000      0.000      0.000      0.000          -4\n"
      "DEVB   0.000      0.000      0.000      0.000    \n";
  EXPECT_EQ(test::captured(2), rpa);
  // The σ of B in the short results file is the listed 0.999999; SVALX keeps 2.
  EXPECT_NEAR(job::Job().Arrays.SVALX(4), 2.0f, 1e-6f);
}

TEST(EndOfCycleGolden, ListingOpeningAndAtomLine) {
  small_job();
  const auto lines = test::split_lines(run_cycle(3, 0));
  // The assertion stops the test before lines[10] below could be read past the end of a listing
  // that came out too short.
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], " " + std::string(120, '+'));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], " => CYCLE No.:    3");
  EXPECT_EQ(lines[3], " " + std::string(87, '-'));
  EXPECT_EQ(lines[4], " => Phase  1 Name: Iron" + std::string(66, ' '));
  // Each coordinate is listed as value, shift and sigma, with the shift already applied to the
  // value: x is 0.125 + 0.001 = 0.12600, followed by 0.00100 and 0.00010. B follows the same
  // order.
  EXPECT_EQ(lines[10],
            " Fe1      0.12600 0.00100 0.00010  0.25000 0.00000 0.00000  0.50000 0.00000 0.00000  0.45000 0.05000 "
            "1.00000  1.00000 0.00000 0.00000");
}

// One row of the switch table: the two control switches, the cycle and the flag of the call, then
// which outputs must have been written.
struct Switch_Case {
  const char* name;
  int sho, rpa, cycle, flag;
  bool out, sum, short_results, convergence_lines;
};
void PrintTo(const Switch_Case& c, std::ostream* os) { *os << c.name; }
class EndOfCycleSwitches : public ::testing::TestWithParam<Switch_Case> {};

TEST_P(EndOfCycleSwitches, FilesWrittenByTheSwitches) {
  const auto& c = GetParam();
  small_job();
  job::Job().Control.Sho = c.sho;
  job::Job().Control.Rpa = c.rpa;
  const std::string out = run_cycle(c.cycle, c.flag);
  // Comparing with the expected flag checks both directions: a file that must stay empty fails the
  // test when it holds text, just as a missing one does.
  EXPECT_EQ(!out.empty(), c.out);
  EXPECT_EQ(!test::captured(8).empty(), c.sum);
  EXPECT_EQ(!test::captured(2).empty(), c.short_results);
  EXPECT_EQ(out.find(" =>  Convergence reached at this CYCLE !!!!\n =>  Parameter shifts set to zero\n") != std::string::npos,
            c.convergence_lines);
  // The screen chi2 line is written at every call.
  const auto texts = job::recording_front_end().texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), " => Global user-weigthed Chi2 (Bragg contrib.): "), texts.end());
}

// The rows are read against NCY = 3. Sho = 1 silences the listing in a middle cycle, but the final
// call writes listing and summary regardless of it. The short results need Rpa = 1 as well. Flag
// 123 makes cycle 2 a final call and adds the two convergence lines.
const Switch_Case kSwitches[] = {
    {"ShortListingMiddleCycle", 1, 1, 1, 0, false, false, false, false},
    {"FullListingMiddleCycle", 0, 1, 1, 0, true, false, false, false},
    {"FinalCycle", 1, 1, 3, 0, true, true, true, false},
    {"FinalCycleWithoutShortResults", 0, 0, 3, 0, true, true, false, false},
    {"ConvergenceWithShortListing", 1, 1, 2, 123, true, true, true, true},
};
INSTANTIATE_TEST_SUITE_P(Calls, EndOfCycleSwitches, ::testing::ValuesIn(kSwitches),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(EndOfCycle, ConvergenceAtTheLastCycleGivesTwoFinalBlocks) {
  small_job();
  // The captures are opened once for both calls. run_cycle would open them anew for the second
  // call, and the two blocks could not be counted together.
  test::capture_units();
  End_Of_Cycle_Results(3, 0);
  auto& vx = job::Job().Arrays.VX;
  // The shifts are cleared between the calls because each call applies what VX holds; otherwise x
  // would go on from 0.126 to 0.127.
  for (std::size_t i = 0; i < vx.size(); ++i) vx(i) = 0.0f;
  End_Of_Cycle_Results(3, 123);
  const std::string sum = test::captured(8), rpa = test::captured(2);
  const auto count = [](const std::string& s, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character after each hit and ends when find returns npos, so a text
    // without the phrase counts as zero.
    for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(sum, " ==> RESULTS OF REFINEMENT:"), 2u);
  EXPECT_EQ(count(rpa, "PHAS1"), 2u);
  // The second block lists zero shifts and the same values.
  EXPECT_NEAR(job::Atom(1).P[0], 0.126f, 1e-6f);
}

TEST(EndOfCycle, RecordingFollowsTheRoadAtomsBeforePhaseItemsBeforeGlobals) {
  small_job();
  // Parameter 1 shared by the atom x (m = -1), the scale (m = 0.5) and the zero (m = 1).
  job::Atom(1).M[0] = -1.0f;
  // One shift of 0.001 now serves three items, each through its own factor: x goes to 0.125 -
  // 0.001 = 0.124, the scale to 2.5 + 0.5 * 0.001 = 2.5005 and the zero to 0.01 + 0.001 = 0.011.
  // The atom is visited first, but its negative factor keeps it from being recorded in VALX; the
  // zero, visited last, must not overwrite the scale.
  S(1) = {2.5f, 0.5f, 1, 0.5f};
  G(1) = {0.01f, 1.0f, 1, 1.0f};
  run_cycle(1, 0);
  EXPECT_NEAR(job::Job().Arrays.VALX(1), 2.5005f, 1e-6f);  // the scale: first with m > 0
  EXPECT_NEAR(job::Atom(1).P[0], 0.124f, 1e-6f);
  EXPECT_NEAR(G(1).Value, 0.011f, 1e-6f);
}

TEST(EndOfCycleGuards, MicroabsorptionP0AboveOneRestoredAndHalved) {
  small_job();
  job::Pattern(1).MORE = 1;
  // P0 would become 0.98 + 0.05 = 1.03, above its limit of 1, so the guard has to put 0.98 back
  // and halve the multiplier.
  G(10) = {0.98f, 1.0f, 5, 1.0f};
  G(11) = {0.0f, 0.0f, 0, 0.0f};
  test::solve(5, 0.05f, 1e-4f);
  // This sets the whole of VX to zero, including the shifts from small_job, so the shift of
  // parameter 5 has to be stored after it.
  job::Job().Arrays.VX.assign({8, 1, 1}, 0, 0.0f);
  test::solve(5, 0.05f, 1e-4f);
  // The listing is switched to short and cycle 1 is not final, so finding the warning below shows
  // that it is written independently of Sho.
  job::Job().Control.Sho = 1;
  const std::string out = run_cycle(1, 0);
  EXPECT_NEAR(G(10).Value, 0.98f, 1e-6f);
  EXPECT_EQ(G(10).Multiplier, 0.5f);
  EXPECT_NE(out.find(" ----> Warning! Microabsorption parameter P0 >1 !\n"), std::string::npos);
  // The next cycle moves P0 by half the step: 0.98 + 0.5 * 0.03 (a whole
  // step would pass 1 again).
  test::solve(5, 0.03f, 1e-4f);
  run_cycle(2, 0);
  EXPECT_NEAR(G(10).Value, 0.995f, 1e-6f);
}

TEST(EndOfCycleGuards, OnlyTheFirstNegativeMicroabsorptionParameterIsRestored) {
  small_job();
  job::Pattern(1).MORE = 3;
  G(10) = {0.5f, 1.0f, 0, 1.0f};
  // Both parameters start at 0 and get negative shifts. Slot 11 is restored to 0 with its
  // multiplier halved, whereas slot 12 keeps its -0.01 and its full multiplier: one call corrects
  // just the first offender.
  G(11) = {0.0f, 1.0f, 5, 1.0f};
  G(12) = {0.0f, 1.0f, 6, 1.0f};
  job::Job().Arrays.VX.assign({8, 1, 1}, 0, 0.0f);
  test::solve(5, -0.02f, 1e-4f);
  test::solve(6, -0.01f, 1e-4f);
  run_cycle(1, 0);
  EXPECT_NEAR(G(11).Value, 0.0f, 1e-7f);
  EXPECT_EQ(G(11).Multiplier, 0.5f);
  EXPECT_NEAR(G(12).Value, -0.01f, 1e-7f);
  EXPECT_EQ(G(12).Multiplier, 1.0f);
}

TEST(EndOfCycleGuards, BackgroundTransformationAndWavelength) {
  small_job();
  auto& p = job::Pattern(1);
  p.Nba = 1;
  p.Nba_Sign = 1;
  // Slots 16 and 17 are the coefficients c and d of the background transformation, and slot 9 is
  // the refined wavelength. Each gets a shift that takes it out of its permitted range.
  G(16) = {0.05f, 1.0f, 5, 1.0f};
  G(17) = {2.5f, 1.0f, 6, 1.0f};
  G(9) = {1.54f, 1.0f, 7, 1.0f};
  job::Job().Arrays.VX.assign({8, 1, 1}, 0, 0.0f);
  test::solve(5, 0.1f, 1e-4f);   // c -> 0.15 > 0.1: reset to 0
  test::solve(6, 1.0f, 1e-4f);   // d -> 3.5 > 3: reset to 0
  test::solve(7, -2.0f, 1e-4f);  // a negative wavelength is not copied
  job::Job().Control.Sho = 1;
  // Cycle 3 makes this the final call, which the checks on the summary and the short results need,
  // since Sho = 1 leaves both empty in a middle cycle.
  run_cycle(3, 0);
  EXPECT_EQ(G(16).Value, 0.0f);
  EXPECT_EQ(G(17).Value, 0.0f);
  // The slot would go to 1.54 - 2.0 = -0.46. The pattern keeps the 1.5406 given by small_job, so
  // not even the slot's starting value 1.54 is copied.
  EXPECT_EQ(p.Lambda1, 1.5406f);
  const std::string sum = test::captured(8);
  EXPECT_NE(sum.find("\n => Background transforming coefficients  ==>\n\n         a/Sa          b/Sb          c/Sc          d/Sd \n"),
            std::string::npos);
  // For the two coefficients that were reset, the sigma is listed as 0.9999, not as the 0.01 that
  // their variance of 1e-4 would give.
  EXPECT_NE(test::captured(2).find("BACT    0.000       0.000       0.000       0.000    \nSIGM    0.000       0.000      0.9999      0.9999    \n"),
            std::string::npos)
      << test::captured(2);
}

TEST(EndOfCycleGuards, FormFactorShiftAboveTenKeepsTheValue) {
  small_job();
  job::Job().Control.Sho = 1;
  job::Phase(1).Atom_Data_Level = 3;
  auto& a = job::Atom(1);
  a.N_t = 4;
  a.P[18] = 1.5f;
  a.N[18] = 5;
  a.M[18] = 1.0f;
  // The shift 12.5 exceeds the limit of ten, so P[18] must stay exactly 1.5 instead of going to
  // 14.0. The listing and the screen carry differently worded warnings, and both are checked.
  test::solve(5, 12.5f, 1e-4f);
  const std::string out = run_cycle(1, 0);
  EXPECT_EQ(a.P[18], 1.5f);
  EXPECT_NE(out.find(" ----> Warning! Some form-factor parameter is undergoing a crazy variation!\n"), std::string::npos);
  const auto texts = job::recording_front_end().texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), " Warning! A form-factor parameter is undergoing a crazy variation!"),
            texts.end());
}

TEST(EndOfCycle, LayerAxisListsTheCoordinateInAngstroms) {
  small_job();
  // Axis 3 selects z, which is then listed as a length: 0.5 * 4.0 = 2.00000. The conversion is for
  // the listing only, and the stored coordinate must remain the fraction 0.5.
  job::Phase(1).Layer_Axis = 3;
  codes::Phase_Areas(1).Cell.Cell_Lengths = {4.0f, 4.0f, 4.0f};
  const auto lines = test::split_lines(run_cycle(3, 0));
  ASSERT_GE(lines.size(), 11u);
  EXPECT_EQ(lines[10].substr(0, 83),
            " Fe1      0.12600 0.00100 0.00010  0.25000 0.00000 0.00000  2.00000 0.00000 0.00000");
  EXPECT_EQ(job::Atom(1).P[2], 0.5f);
}

TEST(EndOfCycle, ProfileMatchingPhaseListsNoAtoms) {
  small_job();
  // Jbt = 2 leaves the atom in the job but takes its lines out of the listing and its table out of
  // the summary; the reflection count of the phase is still written.
  job::Phase(1).Jbt = 2;
  const std::string out = run_cycle(3, 0);
  EXPECT_EQ(out.find(" Fe1 "), std::string::npos);
  EXPECT_EQ(test::captured(8).find("ATOM PARAMETERS"), std::string::npos);
  EXPECT_NE(test::captured(8).find(" =>  No. of reflections for pattern#:   1:    12  "), std::string::npos);
}

TEST(EndOfCycle, OutOfLimitsReportAtTheFinalCallInBothFiles) {
  small_job();
  job::Job().Control.Nre = 1;
  // The shift asks for 0.125 + 0.001 = 0.126, above the upper limit 0.1255, so x is set to the
  // limit itself rather than back to its old value.
  test::box(1, 0.0f, 0.1255f);  // x asks for 0.126
  run_cycle(3, 0);
  EXPECT_NEAR(job::Atom(1).P[0], 0.1255f, 1e-7f);
  const std::string report = " => WARNING!! the following parameters have gone out of limits!\n\n"
                             "  -> Parameter no.:   1 Fixed to:     0.1255\n";
  EXPECT_NE(test::captured(7).find(report), std::string::npos) << test::captured(7);
  EXPECT_NE(test::captured(8).find(report), std::string::npos);
}

TEST(EndOfCycle, PhaseTwelveHasAnAsteriskInThePhasRecord) {
  small_job();
  job::Job().Control.Nph = 12;
  // Excluding the first eleven phases makes phase 12 the first one written, so its record opens
  // the file. The number field is one character wide and 12 does not fit, hence the asterisk.
  for (int k = 1; k <= 11; ++k) job::Phase(k).Phase_Excluded = true;
  job::Phase(12).Nat = 0;
  job::Phase(12).Spg_Symbol = "F d -3 m";
  codes::Phase_Areas(12).Phase_Name_Line = "Spinel";
  run_cycle(3, 0);
  EXPECT_EQ(test::captured(2).substr(0, 12), "PHAS* Spinel");
  EXPECT_EQ(test::captured(2).find("PHAS1"), std::string::npos);
}

TEST(EndOfCycle, LinearRestraintsListTheEquationWithValuesBeforeTheShift) {
  small_job();
  auto& j = job::Job();
  j.Control.NLI = 1;
  auto& r = j.Linear_Restraints[0];
  r.Name = "occsum";
  r.N_Coef = 2;
  r.Value = 1.0f;
  r.Sigma = 0.01f;
  // The calculated value is printed as stored and not worked out again from the terms, which here
  // give 0.125 - 0.5 * 0.4 = -0.075. The last column of the heading line is (1.00 - 0.99) / 0.01 =
  // 1.
  r.Calculated = 0.99f;
  r.Coef = {1.0f, -0.5f};
  r.Par = {1, 4};
  // The sum already contains chi2, so the report divides it out: 3.5 / 1.75 = 2.00 for the single
  // restraint. The ratio LR/S2 is 3.5 / 700 = 0.005.
  Run_Statistics().Linear_Restraint_Sum = 3.5f;
  Run_Statistics().Cycle_Residual_Sum = 700.0f;
  const std::string out = run_cycle(3, 0);
  // VALX - DVX of parameters 1 and 4: x 0.125 and B 0.4 before this cycle's shifts.
  EXPECT_NE(out.find("\n\n ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm\n\n"
                     "    Indentifier: occsum           1.00000   0.99000     1.00000\n"
                     "    - Equation# 1 ->    1.00000*   0.12500+  -0.50000*   0.40000 =    0.99000        Obs:   1.00000\n"),
            std::string::npos)
      << out;
  const std::string sums =
      "\n => Sum Restraints(linear):\n"
      "         Sum{W(Vobs-Vcal)**2}/  1 =    2.00         LR/S2 =     0.00500\n"
      "    LR= Chi2*Sum{W(Vobs-Vcal)**2} =    3.50    \n"
      "    S2=      Sum{w(yobs-ycal)**2} =    700.    \n";
  EXPECT_NE(out.find(sums), std::string::npos) << out;
  EXPECT_NE(test::captured(8).find(sums), std::string::npos);
}

// The calculations below the cycle are its services from the start; the
// stages above it are the program's to install.
TEST(Cycle_Hooks, LaueAndIntegratedCalculationsAreThereFromTheStart) {
  // The reset removes services installed earlier in the same process, so the checks see the
  // initial state whatever ran before.
  Reset_Cycle();
  const Cycle_Services_Type& s = Cycle_Services();
  EXPECT_TRUE(static_cast<bool>(s.Laue_Intensities_Calc));
  EXPECT_TRUE(static_cast<bool>(s.Laue_Intensities_Calc_Domains));
  EXPECT_TRUE(static_cast<bool>(s.Laue_Reflection_List));
  EXPECT_TRUE(static_cast<bool>(s.Integrated_Intensities_Calc));
  EXPECT_TRUE(static_cast<bool>(s.Integrated_Intensities_Calc_Domains));
  EXPECT_TRUE(static_cast<bool>(s.Simulate_Flipping_Ratios));
  EXPECT_TRUE(static_cast<bool>(s.Phase_Intensity_Chi2));
  EXPECT_FALSE(static_cast<bool>(s.Final_Calculations_Output));
  EXPECT_FALSE(static_cast<bool>(s.Monte_Carlo_Search));
}

// From the start, the point background of the profile sums is the pattern
// route's: for the transformed background file it is a*BK(x') + b, not BK.
TEST(Cycle_Hooks, PointBackgroundIsThePatternRoutesFromTheStart) {
  job::Job_Data& j = job::Job();
  // The sizes have to be set before the allocation, which takes the array extents from them; the
  // nine points used below fit within the 16 allowed.
  j.Sizes.MaxPOINT = 16, j.Sizes.MaxREFLX = 4, j.Sizes.MaxPARAM = 4, j.Sizes.MaxOVERL = 4, j.Sizes.NPATT = 1;
  ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
  j.Sizes.NPTS[0] = 9;
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Thmin = 10.0f, pc.Step = 0.5f, pc.Thmax = 14.0f, pc.Const_Step = 1, pc.Bkpos = 12.0f;
  pc.Nba = 1, pc.Nba_Sign = 1;
  for (std::size_t i = 0; i < 9; ++i) {
    j.Arrays.TXV(i, 0) = 10.0f + 0.5f * static_cast<float>(i);
    j.Arrays.BK(i, 0) = 10.0f;
  }
  job::Global_Slot(1, 14).Value = 2.0f;  // a
  job::Global_Slot(1, 15).Value = 7.0f;  // b
  // Points count from 1, so point 5 is index 4 at 10.0 + 4 * 0.5 = 12.0, exactly the origin Bkpos.
  // With BK = 10 at every point, the result is 2 * 10 + 7 = 27, clearly apart from the
  // untransformed 10.
  EXPECT_FLOAT_EQ(Point_Background(5, 1), pattern::Get_Point_Background(5, 1));
  EXPECT_FLOAT_EQ(Point_Background(5, 1), 27.0f);
  // An installed routine replaces it; a reset brings the route's back.
  Set_Point_Background([](int, int) { return -1.0f; });
  EXPECT_EQ(Point_Background(5, 1), -1.0f);
  // After the reset the same call must give 27 again, which shows that the replacement does not
  // leak into later tests that start with a reset.
  Reset_Cycle();
  EXPECT_FLOAT_EQ(Point_Background(5, 1), 27.0f);
}

}  // namespace
}  // namespace refine::cycle
