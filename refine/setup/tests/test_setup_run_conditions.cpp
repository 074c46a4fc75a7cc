// The conditions of the run: job lines, the per-pattern conditions of an
// X-ray doublet, a neutron, a time-of-flight and an integrated-intensity job
// (golden texts checked by hand), the .rpa block, linear restraints, the
// calculation modes of routine tasks and the anomalous-dispersion column.
#include <functional>
#include <ostream>
#include <sstream>

#include <gtest/gtest.h>

#include "refine/setup/tests/test_setup_run_support.h"

namespace refine::setup::test {
namespace {

// Runs f while the given output unit is captured and returns what was written. The capture ends
// with this function, so settings and checks may stand outside it. Unit 7 is the listing, 8 the
// summary and 2 the parameter block in these tests.
std::string run_text(const std::function<void()>& f, int unit = 7) {
  Captured out(unit);
  f();
  return out.text();
}

// ---------------------------------------------------------------------------
// Job lines.
// ---------------------------------------------------------------------------
struct Job_Line_Case {
  const char* name;
  // The job type and the Cry setting; together with intg they decide which lines are written.
  int job, cry;
  bool intg;
  // The complete expected output, in order. An empty list means that the job type writes no line
  // at all.
  std::vector<std::string> lines;
};
void PrintTo(const Job_Line_Case& c, std::ostream* os) { *os << c.name; }
class Run_Job_Lines : public ::testing::TestWithParam<Job_Line_Case> {};
TEST_P(Run_Job_Lines, ListingAndSummary) {
  const auto& c = GetParam();
  job::Pattern(1).Job = c.job;
  job::Job().Control.Cry = c.cry;
  job::Job().Files.Int[0] = c.intg;
  // Both units are captured during one call, because the job lines go to the listing and the
  // summary alike.
  Captured sum(8);
  Captured out(7);
  Write_Job_Lines(1);
  EXPECT_EQ(out.lines(), c.lines);
  EXPECT_EQ(sum.lines(), c.lines);
}
// The integrated-intensity wording is reached either through Cry (X-ray case) or through the Int
// flag (neutron case), while an electron job keeps its usual line with the flag set. Job types -1
// and -4 each add a second line to the first one.
INSTANTIATE_TEST_SUITE_P(
    RunCases, Run_Job_Lines,
    ::testing::Values(
        Job_Line_Case{"Xray", 0, 0, false, {" => Global Refinement of X-ray powder diffraction data"}},
        Job_Line_Case{"XrayIntegrated", 0, 1, false,
                      {" => Refinement/Calculation of X-ray integrated intensity data (Laue or Monochromatic)"}},
        Job_Line_Case{"NeutronIntSet", 1, 0, true,
                      {" => Refinement/Calculation of Neutron integrated intensity(Laue or monochromatic) data or Flipping Ratios"}},
        Job_Line_Case{"TimeOfFlight", -1, 0, false,
                      {" => Global Refinement of neutron powder data ", " => Neutron Time-Of-Flight data"}},
        Job_Line_Case{"ElectronIntKeeps", 4, 0, true, {" => Global Refinement of Electron diffraction data "}},
        Job_Line_Case{"ElectronFactors", -4, 0, false,
                      {" => Global Refinement of Electron diffraction data ",
                       " => Calculation of Electron Diffraction structure factors"}},
        Job_Line_Case{"Calculation", 2, 0, false, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Pattern conditions, golden.
// ---------------------------------------------------------------------------
void xray_doublet() {
  job::Job_Data& j = job::Job();
  j.Control.Nph = 1;
  // The listing drops the leading COMM and keeps the rest with its blanks, so "Title:" is followed
  // by two spaces. A title without COMM, as in the time-of-flight golden text, follows the colon
  // directly.
  j.Files.Title = "COMM  Y2O3 test";
  job::Pattern_Control& p = job::Pattern(1);
  p.Job = 0;
  p.Npr = 7;
  p.Nba = 4;
  p.Nba_Sign = 1;
  p.Nex = 2;
  p.Nsc = 0;
  p.Nor = 1;
  p.Iwg = 0;
  p.Ilo = 0;
  p.Uni = 0;
  p.INSTR = 10;
  // Asks for the merged reflection list, which a single phase does not get. The golden test checks
  // at its end that the request has been cleared.
  p.Ls3 = 1;
  p.Lambda1 = 1.54056f;
  p.Lambda2 = 1.54439f;
  // The listing shows the second entry, 0.5, as the Alpha2/Alpha1 ratio.
  p.Ratio = {1.0f, 0.5f};
  p.Cthm = 0.8f;
  p.AsyLim = 40.0f;
  p.Wdt = 8.0f;
}

// Compares whole texts, so a changed blank, a moved line or an extra line fails the test. The
// conditions are written before the instrument block because the golden text holds the two blocks
// one after the other.
TEST(Run_Pattern_Conditions, XrayDoubletGolden) {
  xray_doublet();
  Captured sum(8);
  Captured out(7);
  ASSERT_TRUE(Write_Pattern_Conditions(1));
  Write_Instrument_Block(1);
  // The line break right after the opening parenthesis belongs to the raw string: it is the blank
  // line with which the block starts. Trailing blanks, as after "Pseudo-Voigt function", count as
  // well.
  EXPECT_EQ(out.text(), R"(
 ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1

 => Global Refinement of X-ray powder diffraction data
    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)
 => Title:  Y2O3 test
 => Number of phases:    1
 => Number of excluded regions:    2
 => Number of scattering factors supplied:    0
 => March-Dollase model for preferred orientation
 => Conventional weights: w=1.0/Variance(yobs)
 => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)
 => Background linearly interpolated between the    4 points given
 => The  7th default profile function was selected
 => T-C-H Pseudo-Voigt function 
    This function is convoluted with asymmetry due to axial 
    divergence as formulated by: 
    the published treatment of axial divergence in powder diffraction (J. Appl. Cryst. 1994)
    and using the method of:
    the published convolution method for axial-divergence asymmetry (J. Appl. Cryst. 27, 892, 1994)
    the asymmetry code was adapted from the routine published with that method
    (the same article, J. Appl. Cryst. 27, 892, 1994)

 => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:  1
 => Wavelengths:  1.54056 1.54439
 => Alpha2/Alpha1 ratio:   0.5000
 => Cos(Monochromator angle)=   0.8000
 => Asymmetry correction for angles lower than   40.000 degrees
 => Absorption correction (AC), muR-eff =   0.0000  0.0000
 => Base of peaks: 2.0*HW*    8.00
)");
  // The summary is a shorter selection from the same calls. It leaves out the title, the counts,
  // the weighting, the background and the description of the profile function, and of the
  // instrument lines the Alpha2/Alpha1 ratio and the asymmetry limit.
  EXPECT_EQ(sum.text(), R"(
 ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1

 => Global Refinement of X-ray powder diffraction data
    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)
 => The  7th default profile function was selected

 => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:  1
 => Wavelengths:  1.54056 1.54439
 => Cos(Monochromator angle)=   0.8000
 => Absorption correction (AC), muR-eff =   0.0000  0.0000
 => Base of peaks: 2.0*HW*    8.00
)");
  // A single phase: no merged list, and Ls3 cleared.
  EXPECT_EQ(job::Pattern(1).Ls3, 0);
}

TEST(Run_Pattern_Conditions, NeutronAndTimeOfFlight) {
  // Two phases, unlike the golden X-ray case: the merged list asked for through Ls3 is kept and
  // its line is expected below.
  job::Job().Control.Nph = 2;
  job::Pattern_Control& p = job::Pattern(1);
  p.Job = 1;
  p.Npr = 5;
  p.Nba = 2;
  p.Nba_Sign = -1;
  p.Iwg = 1;
  p.Ilo = 2;  // no geometry line for neutrons
  p.Ls3 = 1;
  p.Ls2 = 4;
  p.Ana = 1;
  p.INSTR = 4;
  p.Rpolarz = 0.1f;
  // A failed ASSERT_TRUE inside the lambda leaves only the lambda. The instrument block is then
  // not written, but the text captured so far is returned and the expectations below still run.
  const std::string out = run_text([] {
    ASSERT_TRUE(Write_Pattern_Conditions(1));
    Write_Instrument_Block(1);
  });
  EXPECT_EQ(out.find("Geometry"), std::string::npos);
  EXPECT_NE(out.find(" => Maximum Likelihood weighting scheme ( w=1/(calculated variance) )\n"), std::string::npos);
  EXPECT_NE(out.find(" => Background adjusted by Fourier filtering \n"), std::string::npos);
  // The test does not set Ppl itself. Writing the conditions is expected to leave it at 2 for this
  // pattern, so the call does more than print.
  EXPECT_EQ(p.Ppl, 2);
  EXPECT_NE(out.find(" => Pseudo-Voigt function (ETA variable)\n"), std::string::npos);
  // Searching for both lines as one string also checks that they follow each other directly.
  EXPECT_NE(out.find(" => Print merged reflection list\n => Plot pattern at each cycle\n"), std::string::npos);
  EXPECT_NE(out.find(" => Polarization=   0.1000\n"), std::string::npos);
  EXPECT_EQ(out.find("Analysis of refinement"), std::string::npos);  // summary only

  // Time of flight: two job lines, the abscissa line, the absorption type.
  job::Reset_Front_End();
  // The second half goes on with the same pattern and changes only the fields named here. Two
  // phases, Iwg, INSTR and the rest carry over from the neutron half.
  p.Job = -1;
  p.Uni = 1;
  p.Npr = 9;
  p.Nba = 7;
  p.Nba_Sign = -1;
  p.Iabscor = 3;
  const std::string tof = run_text([] {
    ASSERT_TRUE(Write_Pattern_Conditions(1));
    Write_Instrument_Block(1);
  });
  // The three lines are matched as one block: the abscissa line has to come straight after the two
  // job lines. On a mismatch the whole text is printed.
  EXPECT_NE(tof.find(" => Global Refinement of neutron powder data \n => Neutron Time-Of-Flight data\n"
                     " => Abcisa variable is T.O.F. in microsecs\n"),
            std::string::npos)
      << tof;
  EXPECT_NE(tof.find(" => Background interpolated by cubic splines between the    7 points given\n"), std::string::npos);
  EXPECT_NE(tof.find(" => T.O.F Profile Function #1 \n"), std::string::npos);
  EXPECT_NE(tof.find(" => Absorption correction type:  3\n"), std::string::npos);
  // A time-of-flight pattern gets no wavelength line in the listing.
  EXPECT_EQ(tof.find("Wavelengths"), std::string::npos);
}

TEST(Run_Pattern_Conditions, TimeOfFlightGolden) {
  job::Job().Control.Nph = 1;
  job::Job().Files.Title = "Ni TOF bank";
  job::Pattern_Control& p = job::Pattern(1);
  p.Job = -1;
  p.Uni = 1;
  // Profile 10 shares the "Function #1" text with profile 9 but brings the thermal and cross-over
  // lines at the end of the calibration block.
  p.Npr = 10;
  // Background type 5 with a negative sign selects the Chebychev series. Its 24 coefficients are
  // printed as four rows of six values, each followed by a row with the six codes.
  p.Nba = 5;
  p.Nba_Sign = -1;
  p.Iwg = 0;
  p.INSTR = 12;
  p.Iabscor = 2;
  p.Wdt = 12.0f;
  // The float nearest to 7476.9 is about 7476.89990, so four decimals print as 7476.8999. A change
  // to double would print 7476.9000 and break the golden text.
  p.Dtt1_Eff = 7476.9f;
  p.Dtt2_Eff = -1.2f;
  p.TwoThetaBank = 145.0f;
  Captured sum(8);
  Captured out(7);
  ASSERT_TRUE(Write_Pattern_Conditions(1));
  Write_Instrument_Block(1);
  // Comes last because the golden listing ends with the calibration lines. For this pattern they
  // go to the listing only: the summary below ends with the base of peaks.
  Write_Calibration_Lines(1);
  EXPECT_EQ(out.text(), R"(
 ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1

 => Global Refinement of neutron powder data 
 => Neutron Time-Of-Flight data
 => Abcisa variable is T.O.F. in microsecs
 => Title:Ni TOF bank
 => Number of phases:    1
 => Number of excluded regions:    0
 => Number of scattering factors supplied:    0
 => Conventional weights: w=1.0/Variance(yobs)
 => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)
 => Background adjusted by 24-terms Chebychev polynomials 
 => The 10th default profile function was selected
 => T.O.F Profile Function #1 
    Decay double Exponential convoluted with pseudo-Voigt:
    Omega(DT) = (1-eta)N {Exp(u).Erfc(y)+ Exp(v).Erfc(z)} +  
                2N eta/pi{-Im[Exp(p)E1(p)]-Im[Exp(q)E1(q)]}  

 => Data read from GSAS file for pattern:  1
 => Absorption correction type:  2
 => Base of peaks: 2.0*HW*   12.00
 => Background parameters and codes for Chebychev polynomials ==>
        0.0000      0.0000      0.0000      0.0000      0.0000      0.0000
          0.00        0.00        0.00        0.00        0.00        0.00
        0.0000      0.0000      0.0000      0.0000      0.0000      0.0000
          0.00        0.00        0.00        0.00        0.00        0.00
        0.0000      0.0000      0.0000      0.0000      0.0000      0.0000
          0.00        0.00        0.00        0.00        0.00        0.00
        0.0000      0.0000      0.0000      0.0000      0.0000      0.0000
          0.00        0.00        0.00        0.00        0.00        0.00
 => D-spacing to T.O.F. coefficient dtt1 and code:    7476.8999    0.00
 => D-spacing to T.O.F. coefficient dtt2 and code:      -1.2000    0.00
 => T.O.F. 2theta average detector angle      :   145.0000
 => T.O.F. Zero for Thermal spectrum and code :       0.0000    0.00
 => D-spacing to T.O.F. coefficient 1 and code:       0.0000    0.00
 => D-spacing to T.O.F. coefficient 2 and code:       0.0000    0.00
 => Cross-over position in s=1/d      and code:       0.0000    0.00
 => Width of the cross-over region    and code:       0.0000    0.00
)");
  EXPECT_EQ(sum.text(), R"(
 ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1

 => Global Refinement of neutron powder data 
 => Neutron Time-Of-Flight data
 => Abcisa variable is T.O.F. in microsecs
 => The 10th default profile function was selected

 => Data read from GSAS file for pattern:  1
 => Absorption correction type:  2
 => Base of peaks: 2.0*HW*   12.00
)");
}

// With Cry set, the conditions end after the job line: no title, counts, background or profile
// lines follow, yet the call still reports success.
TEST(Run_Pattern_Conditions, IntegratedIntensityJobStopsAfterTheJobLine) {
  job::Job().Control.Cry = 1;
  job::Pattern(1).Job = 1;
  job::Pattern(1).Cor = 0;
  EXPECT_EQ(run_text([] { ASSERT_TRUE(Write_Pattern_Conditions(1)); }), R"(
 ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1

 => Refinement/Calculation of Neutron integrated intensity(Laue or monochromatic) data or Flipping Ratios
)");
  // Cycle control is a separate writer with its own leading blank line. Nothing is set for it
  // here, so the expected numbers are zeros.
  EXPECT_EQ(run_text([] { Write_Cycle_Control(); }), R"(
 => Number of cycles:     0
 => Relaxation factors ==>
    for coordinates:   0.0000
 => for anisotropic temperature factors:   0.0000
 => EPS-value for convergence:   0.0000
)");
}

TEST(Run_Pattern_Conditions, InvalidJobStops) {
  // Job type 5 is not accepted. The call has to return false and also leave the stop text, since a
  // caller sees the one and the user the other.
  job::Pattern(1).Job = 5;
  EXPECT_FALSE(Write_Pattern_Conditions(1));
  EXPECT_EQ(stop_text(), " Invalid JOBTYP");
}

TEST(Run_Linear_Restraints, TermsAndLastArrow) {
  job::Job().Control.NLI = 1;
  job::Linear_Restraint& r = job::Job().Linear_Restraints[0];
  r.Name = "occ_sum";
  // Sets how many entries of Coef and Par are used; the expected text contains three terms.
  r.N_Coef = 3;
  // The terms are always joined with a plus sign, so the negative coefficient prints as "+
  // -0.5000". The last parameter is followed directly by the arrow, with no plus and no blank
  // between them.
  r.Coef = {1.0f, 1.0f, -0.5f};
  r.Par = {12, 13, 140};
  r.Value = 1.0f;
  r.Sigma = 0.01f;
  EXPECT_EQ(run_text(Write_Linear_Restraints), R"(
 ==>  GLOBAL LINEAR RESTRAINTS

 =>  A set of   1 linear restraints have been provided:
    Restraint named: occ_sum  with   3 coefficients
   1.0000 * Par( 12) +   1.0000 * Par( 13) +  -0.5000 * Par(140)->    1.0000+/-   0.0100
)");
}

TEST(Run_Parameter_Block, KeywordRecordsInOrder) {
  // Reuses the X-ray pattern, so the numbers in the second GLB1 record can be traced back to that
  // function.
  xray_doublet();
  job::Job().Files.Control_Code = "y2o3";
  job::Job().Files.Data_File_Names[0] = "y2o3.dat";
  job::Job().Control.Rpa = 1;
  // The parameter block goes to unit 2, not to the listing.
  const auto text = run_text(Write_Parameter_Summary_Block, 2);
  std::vector<std::string> heads;
  std::istringstream in(text);
  // Keeps at most the first 20 characters of each record, enough to recognise its keyword without
  // fixing the long file names or column heads behind it.
  for (std::string l; std::getline(in, l);) heads.push_back(l.substr(0, std::min<std::size_t>(l.size(), 20)));
  // Fatal on purpose: the checks below index into the list and need the records to be there.
  ASSERT_EQ(heads.size(), 20u);
  EXPECT_EQ(heads[0], "TITL   Y2O3 test");
  EXPECT_EQ(heads[1], "FILES => VMF-file : ");
  EXPECT_EQ(heads[4], "REM   NPHASE    IDUM");
  // The 53 characters are the 45 of the first GLB1 record, its line break and the first seven of
  // the next record. This shows that the record ends after five numbers and that a REM line
  // follows.
  EXPECT_EQ(text.substr(text.find("GLB1 "), 53), "GLB1        1       0       0       0       0\nREM   J");
  // The second GLB1 record repeats the settings in the order Job 0, Npr 7, Nba 4, Nex 2, Nsc 0,
  // Nor 1.
  EXPECT_NE(text.find("GLB1        0       7       4       2       0       1\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Calculation modes.
// ---------------------------------------------------------------------------
struct Mode_Case {
  const char* name;
  int jtyp;
  // One entry per phase; the length of the list also sets the number of phases.
  std::vector<int> jbt;
  int npr, uni, size_model;
  // The expected mode, which is also the index into kCalculationModeNames.
  int mode;
};
void PrintTo(const Mode_Case& c, std::ostream* os) { *os << c.name; }
class Run_Calculation_Mode : public ::testing::TestWithParam<Mode_Case> {};
TEST_P(Run_Calculation_Mode, Chosen) {
  const auto& c = GetParam();
  // Without this switch every pattern gets mode 0, as the edge test below shows.
  job::Job().Control.Opt = true;
  job::Job().Sizes.NPATT = 1;
  job::Job().Control.Nph = static_cast<int>(c.jbt.size());
  job::Pattern(1).Uni = c.uni;
  // Phases are numbered from 1 and the list from 0. All phases of a case share the job type, the
  // profile and the size model and differ only in Jbt.
  for (int k = 1; k <= static_cast<int>(c.jbt.size()); ++k) {
    job::Phase(k).Jbt = c.jbt[static_cast<std::size_t>(k - 1)];
    job::Phase_Pattern(k, 1).Contribution = 1;
    job::Phase_Pattern(k, 1).Jtyp = c.jtyp;
    job::Phase_Pattern(k, 1).Npr = c.npr;
    job::Microstructure(k).Size_Model = c.size_model;
  }
  const auto text = run_text(Set_Task_Optimizations);
  EXPECT_EQ(Run_State().Calculation_Mode[0], c.mode);
  // The name as its 15-character entry of the table.
  std::string name(kCalculationModeNames[static_cast<std::size_t>(c.mode)]);
  // Pads a shorter name with blanks, because the report prints the entry at its full width and the
  // comparison covers the blanks too.
  name.resize(15, ' ');
  EXPECT_EQ(text, "\n => Optimizations for routine tasks applied:\n => Calculation mode for patter#:   1  " + name + "\n\n");
}
// Neighbouring cases differ in one setting. With Npr 7, a size model or time of flight turns mode
// 11 into 10. A second phase with Jbt 1 instead of 2 takes the X-ray pattern from mode 5 to 0, and
// job type -1 instead of 1 takes the neutron case from 1 to 0.
INSTANTIATE_TEST_SUITE_P(RunCases, Run_Calculation_Mode,
                         ::testing::Values(Mode_Case{"NeutronNuclear", 1, {0}, 5, 0, 0, 1},
                                           Mode_Case{"NeutronPV", 1, {0}, 7, 0, 0, 11},
                                           Mode_Case{"NeutronPVSize", 1, {0}, 7, 0, 1, 10},
                                           Mode_Case{"XrayTwoSimple", 0, {0, 2}, 12, 0, 0, 5},
                                           Mode_Case{"XrayWithMagnetic", 0, {0, 1}, 12, 0, 0, 0},
                                           Mode_Case{"PVOnTimeOfFlight", 1, {0}, 7, 1, 0, 10},
                                           Mode_Case{"NegativeJobType", -1, {0}, 5, 0, 0, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Run_Calculation_Mode_Edges, OffAndNoPattern) {
  job::Job().Control.Opt = false;
  // Fills the table with a value that is not the expected one, so that a call which leaves old
  // modes in place is noticed.
  Run_State().Calculation_Mode.fill(7);
  EXPECT_EQ(run_text(Set_Task_Optimizations), "\n => No optimization for routine tasks\n");
  // Entry 5 belongs to a later pattern than the first, so switching the optimization off has to
  // clear more than the entry of pattern 1.
  EXPECT_EQ(Run_State().Calculation_Mode[5], 0);
  job::Job().Control.Opt = true;
  job::Job().Sizes.NPATT = 0;
  // With no pattern the heading and the closing blank line remain, and no mode line stands between
  // them.
  EXPECT_EQ(run_text(Set_Task_Optimizations), "\n => Optimizations for routine tasks applied:\n\n");
}


// ---------------------------------------------------------------------------
// Calibration, background-model and Laue lines; background points; species.
// ---------------------------------------------------------------------------
struct Lines_Case {
  const char* name;
  // Prepares the state before the capture starts; anything it wrote to the listing would not be in
  // the text.
  std::function<void()> setup;
  // Runs inside the capture. Several cases also put expectations here, after the writer call, to
  // check state which that call changes.
  std::function<void()> write;
  std::vector<std::string> present;  // lines of the listing, in order
  std::vector<std::string> absent;   // texts that must not appear
};
void PrintTo(const Lines_Case& c, std::ostream* os) { *os << c.name; }
class Run_Report_Lines : public ::testing::TestWithParam<Lines_Case> {};
TEST_P(Run_Report_Lines, AsThePartsSay) {
  const auto& c = GetParam();
  c.setup();
  const std::string text = run_text(c.write);
  std::size_t at = 0;
  for (const auto& line : c.present) {
    // The added line break means that nothing may follow the expected text on its line. Each
    // search starts behind the previous match, so the order is checked while other lines may stand
    // between.
    const std::size_t p = text.find(line + "\n", at);
    // Has to be fatal: the next step computes the new start from p, which is no position in the
    // text when nothing was found.
    ASSERT_NE(p, std::string::npos) << line << "\n---\n" << text;
    at = p + line.size();
  }
  for (const auto& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a;
}
INSTANTIATE_TEST_SUITE_P(
    RunCases, Run_Report_Lines,
    ::testing::Values(
        Lines_Case{"MicroabsorptionNeedsGeometry",
                   [] {
                     // MORE 3 with Ilo 1 gives no microabsorption line, while the next case gets
                     // one with MORE 1 and Ilo left alone.
                     job::Pattern(1).MORE = 3;
                     job::Pattern(1).Ilo = 1;
                   },
                   [] { Write_Calibration_Lines(1); },
                   {},
                   {"Microabsorption"}},
        Lines_Case{"Microabsorption",
                   [] {
                     job::Pattern(1).MORE = 1;
                     // Slot 10 holds P0, the first of the three parameters. Its 0.5 is followed in
                     // the line by its code and then by the value and code pairs of Cp and Tau.
                     job::Global_Slot(1, 10).Value = 0.5f;
                   },
                   [] { Write_Calibration_Lines(1); },
                   {" => Microabsorption parameters P0,Cp,Tau:     0.5000    0.00    0.0000    0.00    0.0000    0.00"},
                   {}},
        Lines_Case{"TimeOfFlightNpr9",
                   [] {
                     job::Pattern(1).Uni = 1;
                     // Profile 9 gets the two dtt coefficients and the detector angle but not the
                     // thermal lines, which the next case expects for profile 10.
                     job::Pattern(1).Npr = 9;
                     job::Pattern(1).Dtt1_Eff = 7000.5f;
                   },
                   [] { Write_Calibration_Lines(1); },
                   {" => D-spacing to T.O.F. coefficient dtt1 and code:    7000.5000    0.00",
                    " => D-spacing to T.O.F. coefficient dtt2 and code:       0.0000    0.00",
                    " => T.O.F. 2theta average detector angle      :     0.0000"},
                   {"Thermal"}},
        Lines_Case{"TimeOfFlightNpr10",
                   [] {
                     job::Pattern(1).Uni = 1;
                     job::Pattern(1).Npr = 10;
                   },
                   [] { Write_Calibration_Lines(1); },
                   {" => T.O.F. Zero for Thermal spectrum and code :       0.0000    0.00",
                    " => Width of the cross-over region    and code:       0.0000    0.00"},
                   {}},
        Lines_Case{"ChebychevRows",
                   [] {
                     job::Pattern(1).Nba = 5;
                     job::Pattern(1).Nba_Sign = -1;
                     // The coefficients start at slot 14, so slot 37 is number 24, the last one:
                     // sixth column of the fourth row. Its code 41 has to appear in the same
                     // column of the row below.
                     job::Global_Slot(1, 37).Value = 2.5f;
                     job::Global_Slot(1, 37).Code = 41.0f;
                   },
                   [] { Write_Calibration_Lines(1); },
                   {" => Background parameters and codes for Chebychev polynomials ==>",
                    "        0.0000      0.0000      0.0000      0.0000      0.0000      2.5000",
                    "          0.00        0.00        0.00        0.00        0.00       41.00"},
                   {}},
        Lines_Case{"LaueEfficiencyXray",
                   [] {
                     job::Pattern(1).Uni = 10;
                     job::Pattern(1).Det_Eff = 1;
                     // The job type decides about the polarisation line: X-ray data get it here,
                     // and the neutron case below must not mention it.
                     job::Pattern(1).Job = 0;
                   },
                   [] { ASSERT_TRUE(Write_Laue_Lines(1)); },
                   {" => Incident spectrum assumed to be constant and equal to 1.0 for all wavelegths",
                    " => No absorption correction (Transmission factor A=1)",
                    " => Detector Efficiency correction coefficients and codes",
                    " -> The First coefficient is the synchrotron polarisation: rho "},
                   {}},
        Lines_Case{"LaueEfficiencyNeutron",
                   [] {
                     job::Pattern(1).Uni = 10;
                     job::Pattern(1).Det_Eff = 1;
                     job::Pattern(1).Job = 1;
                   },
                   [] { ASSERT_TRUE(Write_Laue_Lines(1)); },
                   {" => Detector Efficiency correction coefficients and codes"},
                   {"synchrotron"}},
        Lines_Case{"LaueRefinedHistogram",
                   [] {
                     job::Pattern(1).Uni = 10;
                     // Five wavelengths are set, 0.5 to 1.5 in steps of 0.25. The row for 1.5 has
                     // to be there, and a row for 1.75 would mean that the writer ran past the
                     // fifth.
                     job::Pattern(1).Inc_Spect = 5;
                     // Where the control file's histogram lines put the
                     // wavelengths (the background points stay zero).
                     for (int k = 0; k < 5; ++k)
                       job::Pattern(1).Histogram_Wavelength[static_cast<std::size_t>(k)] =
                           0.5f + 0.25f * static_cast<float>(k);
                   },
                   [] {
                     ASSERT_TRUE(Write_Laue_Lines(1));
                     // Checked after the writer call, which derives this value. The middle
                     // wavelength, the mean and the centre of the range are all 1.0 for this
                     // histogram.
                     EXPECT_FLOAT_EQ(job::Pattern(1).Lambda_norm, 1.0f);
                   },
                   {"=> Histogram coefficients for interpolating the incident spectrum ",
                    "       1.50000        0.0000      0.00"},
                   {"       1.75000"}},
        Lines_Case{"LaueAbsorptionOwnSlots",
                   [] {
                     job::Pattern(1).Uni = 10;
                     job::Pattern(1).Abs_Model = 2;
                     // The absorption coefficient is put into the Laue slots and a different
                     // number into global slot 13. The listing has to show 0.75 and not 9, which
                     // proves where the values are read from.
                     codes::Laue_Absorption_Slot(1, 1).Value = 0.75f;
                     job::Global_Slot(1, 13).Value = 9.0f;
                   },
                   [] { ASSERT_TRUE(Write_Laue_Lines(1)); },
                   {" =>  Absorption Coefficients for pseudo-spherical correction ",
                    "        0.7500      0.0000      0.0000      0.0000      0.0000      0.0000"},
                   {"9.0000"}},
        // Model 1's vertical block no longer shares the spectrum's slots 41.. .
        Lines_Case{"LaueAbsorptionBesideSpectrum",
                   [] {
                     job::Pattern(1).Uni = 10;
                     job::Pattern(1).Abs_Model = 1;
                     // The first two numbers are the value and the code, printed in separate rows
                     // as 0.7500 and 11.00.
                     codes::Laue_Absorption_Slot(1, codes::kLaueVerticalFirst) = {0.75f, 11.0f, 1};
                     // A marker in the spectrum's slot: if the vertical block were read from
                     // there, 7.0000 would show up in the listing.
                     job::Global_Slot(1, 41).Value = 7.0f;
                   },
                   [] { ASSERT_TRUE(Write_Laue_Lines(1)); },
                   {" -> Absorption Chebychev coefficients for vertical variable ",
                    "        0.7500      0.0000      0.0000      0.0000      0.0000      0.0000",
                    "         11.00        0.00        0.00        0.00        0.00        0.00"},
                   {"7.0000"}},
        Lines_Case{"PointOnExcludedLimitFixed",
                   [] {
                     job::Job().Sizes.NPATT = 1;
                     job::Pattern_Control& p = job::Pattern(1);
                     // Six points are listed one by one; the case with four points further down
                     // gets no listing.
                     p.Nba = 6;
                     p.Nex = 1;
                     p.Excl_Low[0] = 0.0f;
                     // The first point lies at 10, exactly on the upper limit, and still counts as
                     // excluded: the limits belong to the region.
                     p.Excl_High[0] = 10.0f;
                     for (int k = 0; k < 6; ++k) {
                       p.Bkg_Position[static_cast<std::size_t>(k)] = 10.0f * static_cast<float>(k + 1);
                       job::Global_Slot(1, 14 + k).Value = 100.0f;
                       job::Global_Slot(1, 14 + k).Code = 11.0f;
                     }
                   },
                   [] {
                     Write_Background_Points(1);
                     // The height of the excluded point is fixed by clearing its code, while the
                     // point at 20 keeps 11. The table row is printed before that, so it still
                     // shows the code 11.00.
                     EXPECT_EQ(job::Global_Slot(1, 14).Code, 0.0f);
                     EXPECT_EQ(job::Global_Slot(1, 15).Code, 11.0f);
                   },
                   {" => Background ==> ", "    Position   Intensity", "     10.0000    100.0000     11.00",
                    " => Background height fixed to    100.0000 at point (in excluded region):    10.0000", "",
                    " => Excluded regions for Pattern#  1", "    From     to", "    0.0000   10.0000"},
                   {}},
        Lines_Case{"SeriesCoefficientsNotFixed",
                   [] {
                     job::Pattern_Control& p = job::Pattern(1);
                     p.Nba = 5;
                     // With the negative sign, type 5 is a series and slot 14 holds a coefficient,
                     // not the height at a position. An excluded region must therefore not clear
                     // its code.
                     p.Nba_Sign = -1;
                     p.Nex = 1;
                     p.Excl_High[0] = 10.0f;
                     job::Global_Slot(1, 14).Code = 11.0f;
                   },
                   [] {
                     Write_Background_Points(1);
                     EXPECT_EQ(job::Global_Slot(1, 14).Code, 11.0f);
                   },
                   {" => Excluded regions for Pattern#  1"},
                   {"fixed"}},
        Lines_Case{"FourPointsNoListing",
                   [] { job::Pattern(1).Nba = 4; },
                   [] { Write_Background_Points(1); },
                   {},
                   {"Background ==>"}},
        Lines_Case{"ElectronSpeciesLoseDfp",
                   [] {
                     job::Pattern_Control& p = job::Pattern(1);
                     p.Job = 4;
                     p.Nsc = 3;
                     for (int s = 0; s < 3; ++s) {
                       p.Scatt[static_cast<std::size_t>(s)].Name = "Xx";
                       p.Scatt[static_cast<std::size_t>(s)].Kind = 1;
                       // Starts from values other than zero, so that the clearing for electron
                       // diffraction can be seen both in the pattern and in the species table.
                       p.Scatt[static_cast<std::size_t>(s)].Value1 = 0.3f;
                       p.Scatt[static_cast<std::size_t>(s)].Value2 = 0.2f;
                     }
                   },
                   [] {
                     Write_Species_Data(1);
                     for (int s = 0; s < 3; ++s) {
                       EXPECT_EQ(job::Pattern(1).Scatt[static_cast<std::size_t>(s)].Value1, 0.0f);
                       EXPECT_EQ(job::Pattern(1).Scatt[static_cast<std::size_t>(s)].Value2, 0.0f);
                       // The species table holds what the listing shows.
                       const auto& table = job::Species_Table(1);
                       // The table keeps names at a width of four characters, so "Xx" comes back
                       // with two blanks.
                       EXPECT_EQ(table.Species_Name[static_cast<std::size_t>(s)].view(), "Xx  ");
                       EXPECT_EQ(table.Species_F_Prime[static_cast<std::size_t>(s)], 0.0f);
                       EXPECT_EQ(table.Species_F_Double_Prime[static_cast<std::size_t>(s)], 0.0f);
                     }
                   },
                   {" => Scattering factors ==>",
                    " => Electron diffraction, scattering factors calculated using the Mott formula fe=(Z-fx(s))/s^2",
                    " -> For Xx   Dfp=  0.000000 Dfpp=  0.000000"},
                   {}},
        Lines_Case{"NeutronLengths",
                   [] {
                     job::Pattern_Control& p = job::Pattern(1);
                     p.Job = 1;
                     p.Nsc = 1;
                     p.Scatt[0].Name = "Ni";
                     p.Scatt[0].Value1 = 1.03f;
                     // A neutron species has no use for form-factor coefficients. The 5 set here
                     // has to be gone from the pattern and must not reach the species record.
                     p.Scatt[0].Coef[0] = 5.0f;
                   },
                   [] {
                     Write_Species_Data(1);
                     EXPECT_EQ(job::Pattern(1).Scatt[0].Coef[0], 0.0f);
                     // The length is species 1's, without coefficients.
                     const auto& table = job::Species_Table(1);
                     EXPECT_EQ(table.Species_Name[0].view(), "Ni  ");
                     // For neutrons this field of the species table carries the real part of the
                     // scattering length.
                     EXPECT_EQ(table.Species_F_Prime[0], 1.03f);
                     EXPECT_EQ(table.Species_Record[0][0], 0.0f);
                   },
                   {" => Scattering lengths (real & imaginary parts) ==>", "    For Ni     1.03000   0.00000"},
                   {}},
        Lines_Case{"LowAngleScale",
                   [] {
                     // The reference angle t0 of the printed scale factor, shown with two
                     // decimals.
                     job::Pattern(1).Sent0 = 15.0f;
                     job::Pattern(1).Xray_Pattern = 1;
                   },
                   [] { Write_Low_Angle_Scale(1); },
                   {" => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=   15.00"},
                   {}}),
    [](const auto& p) { return std::string(p.param.name); });

// Unlike the other calibration lines tested here, the window line is expected in the summary as
// well as in the listing.
TEST(Run_Report_Lines_Window, ListingBeforeSummary) {
  job::Pattern(1).Nba = 2;
  job::Pattern(1).Nba_Sign = -1;
  job::Pattern(1).Fourier_Window = 10.5f;
  Captured sum(8);
  Captured out(7);
  Write_Calibration_Lines(1);
  EXPECT_EQ(out.text(), " => Window for Fourier filtering :     10.50\n");
  EXPECT_EQ(sum.text(), " => Window for Fourier filtering :     10.50\n");
}

// For job types 0, 2 and 4 the column rises as the wavelength falls: 2.2897 gives 1, 1.9360 gives
// 2, 1.5406 gives 3, 0.7093 gives 4, and 0.3 or shorter gives 5. The neutron types 1 and -1 give 0
// whatever the wavelength.
TEST(Run_Anomalous_Column, ByWavelength) {
  struct Case {
    int job;
    float lambda;
    int column;
  };
  const Case cases[] = {{0, 1.5406f, 3}, {0, 0.3f, 5}, {2, 2.2897f, 1}, {4, 0.0251f, 5},
                        {0, 1.9360f, 2}, {0, 0.7093f, 4}, {1, 1.5406f, 0}, {-1, 1.5f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.job) + " " + std::to_string(c.lambda));
    EXPECT_EQ(Anomalous_Column_For(c.job, c.lambda), c.column);
  }
}

}  // namespace
}  // namespace refine::setup::test
