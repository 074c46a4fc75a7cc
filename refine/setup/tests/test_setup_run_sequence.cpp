// Run_Setup_Report from small jobs: a pattern calculation runs steps 1 to 22
// with NCY forced to 1 and fresh calculation modes, and each stop of broken
// input comes with its text through the recording front end.
#include <functional>

#include <gtest/gtest.h>
#include <ostream>

#include "refine/setup/tests/test_setup_run_support.h"

namespace refine::setup::test {
namespace {

using job::test::Temp_Dir_Test;

// Fixture holding one small pattern calculation that is complete enough to run through without a
// stop. Each case changes only the settings it is about, so a different outcome can be traced to
// that change.
class Run_Sequence : public Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    job::Job_Data& j = job::Job();
    j.Files.Control_Code = "job";
    j.Files.Title = "calculation";
    j.Files.Data_File_Names[0] = "calc";
    // Any value other than 1 would do here: the cases expect 1 after the run, which shows that the
    // run itself overwrote the setting.
    j.Control.NCY = 5;
    // Also sets NPATT to 1 and fills the point arrays with zeros. Room for 1000 points is ample
    // for the 501 of this job; the TooManyPoints case lowers MaxPOINT to 500, one short.
    allocate_points(1000);
    job::Pattern_Control& p = job::Pattern(1);
    p.Job = 2;
    p.Npr = 5;
    p.Nba = 0;
    // Has to be non-zero for this background: the UndefinedBackground case sets it to 0 and
    // expects a stop.
    p.Bkpos = 15.0f;
    // Range and step give the point count: (20 - 10) / 0.02 = 500 steps, hence 501 points with
    // both ends included. The expected NPTS and the "3 of 501 values" text depend on these three
    // numbers.
    p.Thmin = 10.0f;
    p.Thmax = 20.0f;
    p.Step = 0.02f;
    p.Lambda1 = 1.5406f;
    // Lands in global slot 1 + 13 = 14. With only this coefficient set, the background is 100 at
    // each point, so bk(501) at 20 degrees equals 100 although it lies away from the origin at 15.
    set_bk_coefficient(1, 1, 100.0f);
  }
  // Captures units 8 and 7 before the set-up starts, so nothing it prints there is missed. The
  // text of unit 7 is returned; that of unit 8 is kept in summary_. Both are copied out before the
  // captures go out of scope.
  std::string run() {
    Captured sum(8);
    Captured out(7);
    Run_Setup_Report();
    summary_ = sum.text();
    return out.text();
  }
  // Unit 8 text of the latest run() only; a second run in the same case replaces it.
  std::string summary_;
};

TEST_F(Run_Sequence, PatternCalculationRunsToTheNames) {
  const std::string out = run();
  ASSERT_FALSE(stopped()) << stop_text();
  EXPECT_EQ(job::Job().Control.NCY, 1);
  EXPECT_EQ(job::Job().Sizes.NPTS[0], 501);
  EXPECT_FLOAT_EQ(bk(501), 100.0f);
  EXPECT_EQ(Run_State().Anomalous_Column[0], 3);
  EXPECT_NE(out.find(" => Pattern calculation, X-ray\n"), std::string::npos);
  EXPECT_NE(out.find("\n => Number of cycles:     1\n"), std::string::npos);
  // Step 21, then the early return of a calculation with fresh calculation modes.
  const auto texts = job::recording_front_end().texts();
  // Must be fatal, because back() on an empty vector is undefined.
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), " => End of preliminary calculations !");
  // Matching the end, not just searching, proves that nothing is printed on unit 7 after the early
  // return.
  EXPECT_TRUE(out.ends_with("  \n\n => No optimization for routine tasks\n")) << out.substr(out.size() - 200);
  EXPECT_NE(summary_.find(" => DAT file code: calc -> Relative contribution:    1.0000\n => Title:calculation\n"),
            std::string::npos)
      << summary_;
}

TEST_F(Run_Sequence, PatternCalculationGolden) {
  // Requests the job.rpa file compared at the end of this case, so it has to be set before run().
  job::Job().Control.Rpa = 1;
  const std::string out = run();
  ASSERT_FALSE(stopped()) << stop_text();
  // Unit 8 is compared whole, so one extra or missing line fails. Unit 7 is pinned only at its
  // head and in one later block; text between and after those may change freely.
  EXPECT_EQ(summary_, R"( => DAT file code: calc -> Relative contribution:    1.0000
 => Title:calculation

 ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1

    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)
 => The  5th default profile function was selected

 => Data supplied in free format for pattern:  1
 => Wavelengths:  1.54060 0.00000
 => Cos(Monochromator angle)=   0.0000
 => Absorption correction (AC), muR-eff =   0.0000  0.0000
 => Base of peaks: 2.0*HW*    0.00
)");
  // The conditions of the run up to the pattern's global section (the phase stretch's).
  EXPECT_TRUE(out.starts_with(R"( => DAT file code: calc -> Relative contribution:    1.0000

 ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1

 => Pattern calculation, X-ray
    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)
 => Title:calculation
 => Number of phases:    0
 => Number of excluded regions:    0
 => Number of scattering factors supplied:    0
 => Conventional weights: w=1.0/Variance(yobs)
 => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)
 => Background refined by polynomial function
 => The  5th default profile function was selected
 => Pseudo-Voigt function (ETA variable)
                 X-parameter correspond to: ETA=ETA0+X*2theta
                       pV(x)= ETA*L(x)+(1-ETA)*G(x)
)")) << out;
  // The cycle count of 1 in this block is the forced value, not the 5 given in SetUp.
  EXPECT_NE(out.find(R"(
 ==> INPUT/OUTPUT OPTIONS:


 => Data supplied in free format for pattern:  1
 => Wavelengths:  1.54060 0.00000
 => Alpha2/Alpha1 ratio:   0.0000
 => Cos(Monochromator angle)=   0.0000
 => Asymmetry correction for angles lower than    0.000 degrees
 => Absorption correction (AC), muR-eff =   0.0000  0.0000
 => Base of peaks: 2.0*HW*    0.00

 => Number of cycles:     1
 => Relaxation factors ==>
    for coordinates:   0.0000
 => for anisotropic temperature factors:   0.0000
 => for halfwidth/strain/size parameters:   0.0000
 => for lattice constants and propagation vectors:   0.0000
 => EPS-value for convergence:   0.0000
 => Number of Least-Squares parameters varied:     0
)"), std::string::npos) << out;
  // Comes before the read, so that the comparison does not depend on a unit still open on the
  // file.
  tavelox::textio::Reset_Units();
  // The file name is Control_Code plus the extension. The first two GLB1 values, 2 and 5, are the
  // Job and Npr set in SetUp.
  EXPECT_EQ(read_file("job.rpa"), R"(TITL calculation
FILES => VMF-file : job
FILES => DAT-files: calc
DATE & TIME                                                                       
REM   NPHASE    IDUM   IASG    NRELL   ICRYG 
GLB1        0       0       0       0       0
REM   JOBTYP   NPROF  NBCKGD   NEXCRG   NSCAT   NORI
GLB1        2       5       0       0       0       0
REM    IWGT    ILOR   IRESO    ISTEP    IXUNIT  ICORR 
GLB2        0       0       0       0       0       0
REM   IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  NLIN  PL_PRF
OUT1      0     0     0     0     0     0     0     0     0     0
REM   instr  JCIL  JSY  jlkh  jfou ISHOR ianaly
OUT2      0     1     0     0     0     0     0
REM    MAT   NXT   NLIN  JCIL  JSY  ISHOR 
OUT1      0     0     0     1     0     0
REM    IOT   IPL   IPC  LST1  LST2  LST3  
OUT2      0     0     0     0     0     0
REM  PL_PRF INSTR  JLKH JFOU  IANALY
OUT3      0     0     0     0     0
)");
}

// A phase's symmetry lines are followed on the listing by the library's
// report of its space group (operators and positions only in the .sym file).
TEST_F(Run_Sequence, PhaseSymmetryThenTheGroupReport) {
  make_phase(1, "P m m m", {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f}, 2);
  const std::string out = run();
  const std::size_t report = out.find("Information on Space Group:");
  // Fatal because npos is the largest size_t: without a report, the order check below would pass
  // for nothing, and report + 1 would wrap to 0.
  ASSERT_NE(report, std::string::npos) << out;
  // Also fails when the atom line is absent, since npos is not less than any position.
  EXPECT_LT(out.find(" => Number of atoms"), report) << out;
  // Searching from one past the first hit shows that the report is printed exactly once.
  EXPECT_EQ(out.find("Information on Space Group:", report + 1), std::string::npos) << out;
}

// Sym = 1: the title heads the .sym file; Sym = 2 opens it without the title.
TEST_F(Run_Sequence, SymmetryListing) {
  job::Job().Control.Sym = 1;
  run();
  ASSERT_FALSE(stopped()) << stop_text();
  tavelox::textio::Reset_Units();
  EXPECT_EQ(read_file("job.sym"), "\ncalculation\n");
  job::Job().Control.Sym = 2;
  // Clears the recorder between the two runs of this case, so the second does not start with the
  // records of the first.
  job::Reset_Front_End();
  run();
  tavelox::textio::Reset_Units();
  // Empty, although the first run left the title in the same file: the second run replaces the old
  // content and does not append to it.
  EXPECT_EQ(read_file("job.sym"), "");
}

TEST(Run_Sequence_Ends, CalculationsOnlyEndAfterTheNames) {
  struct Case {
    int job;
    bool ends;
  };
  // The sign matters: 3 and -3 both end the set-up, while of 4 and -4 only -4 does.
  for (const Case c : {Case{2, true}, Case{3, true}, Case{-3, true}, Case{-4, true}, Case{4, false}, Case{1, false},
                       Case{-1, false}, Case{0, false}}) {
    SCOPED_TRACE(c.job);
    job::Job().Sizes.NPATT = 2;
    // Held at 0, which does not end the set-up by itself (last row), so the answer follows pattern
    // 2. One calculation beside it is enough for true.
    job::Pattern(1).Job = 0;
    job::Pattern(2).Job = c.job;
    EXPECT_EQ(Setup_Ends_After_Names(), c.ends);
  }
}

// Each stop of the set-up from a broken job.
struct Stop_Case {
  // Becomes the suffix of the test name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::function<void(Temp_Dir_Test&)> breakit;
  // Fragment looked for anywhere in the stop text, not the full message.
  const char* text;
};
// Found by GoogleTest through argument-dependent lookup; otherwise a failing parameter would be
// shown as raw bytes.
void PrintTo(const Stop_Case& c, std::ostream* os) { *os << c.name; }
class Run_Sequence_Stop : public Run_Sequence, public ::testing::WithParamInterface<Stop_Case> {};
TEST_P(Run_Sequence_Stop, StopsWithItsText) {
  // Runs after the fixture's SetUp and before run(), so it damages an otherwise working job.
  GetParam().breakit(*this);
  Run_State().Calculation_Mode[0] = 15;  // left by an earlier job
  run();
  // Holds even though the run stops, so the modes are cleared before any of these stops is
  // reached.
  EXPECT_EQ(Run_State().Calculation_Mode[0], 0);
  // The lambda is called only when the assertion fails; it then joins the recorded lines to show
  // how far the run got.
  ASSERT_TRUE(stopped()) << [] {
    std::string t;
    for (const auto& l : job::recording_front_end().lines()) t += l + "\n";
    return t;
  }();
  EXPECT_NE(stop_text().find(GetParam().text), std::string::npos) << stop_text();
}

// Binary mode keeps "\n" unchanged on each platform. The stream closes on return, so the file is
// complete before the run opens it.
void file(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

INSTANTIATE_TEST_SUITE_P(
    RunCases, Run_Sequence_Stop,
    ::testing::Values(
        Stop_Case{"ShapeFileMissing", [](Temp_Dir_Test&) { job::Pattern(1).Npr = 8; }, "global.shp"},
        Stop_Case{"ShapeFileTooLong",
                  [](Temp_Dir_Test&) {
                    job::Pattern(1).Npr = 8;
                    file("job.shp", "title\n151 1 1.0\n");
                  },
                  " => Too many points in numerical profile!"},
        Stop_Case{"CorrectionFileMissing", [](Temp_Dir_Test&) { job::Pattern(1).Cor = 1; }, ".cor"},
        Stop_Case{"InvalidJob", [](Temp_Dir_Test&) { job::Pattern(1).Job = -5; }, " Invalid JOBTYP"},
        Stop_Case{"MonteCarloWithoutParameters", [](Temp_Dir_Test&) { job::Job().Control.Cry = 2; },
                  "Montecarlo search for 0 parameters???"},
        Stop_Case{"AnnealingWithoutParameters", [](Temp_Dir_Test&) { job::Job().Control.Cry = 3; },
                  "Simulated Annealing for 0 parameters???"},
        Stop_Case{"SymmetryFileUnwritable",
                  [](Temp_Dir_Test&) {
                    job::Job().Control.Sym = 1;
                    // The directory does not exist, so opening the listing fails. The expected
                    // "job.sym" matches the tail of the path.
                    job::Job().Files.Control_Code = "no/such/dir/job";
                  },
                  "job.sym"},
        Stop_Case{"TooManyPoints", [](Temp_Dir_Test&) { job::Job().Sizes.MaxPOINT = 500; }, " Too many data points"},
        Stop_Case{"FourierTooLong",
                  [](Temp_Dir_Test&) {
                    job::Pattern(1).Nba = 2;
                    job::Pattern(1).Nba_Sign = -1;
                    job::Pattern(1).Fourier_Window = 400.0f;
                    file("job.bac", "title\n");
                  },
                  " You should diminish your maximum 2Theta/TOF/En !"},
        Stop_Case{"BackgroundFileShort",
                  [](Temp_Dir_Test&) {
                    job::Pattern(1).Nba = 1;
                    file("job.bac", "title\n1 2 3\n");
                  },
                  " End of file *.BAC : 3 of 501 values (file job.bac, line 2)"},
        Stop_Case{"BackgroundFileBad",
                  [](Temp_Dir_Test&) {
                    job::Pattern(1).Nba = 1;
                    file("job.bac", "title\n1 2 x3\n");
                  },
                  " Unreadable value in *.BAC at point 3 (file job.bac, line 2)"},
        Stop_Case{"UndefinedBackground", [](Temp_Dir_Test&) { job::Pattern(1).Bkpos = 0.0f; }, "non-zero origin Bkpos"},
        Stop_Case{"ZeroStep", [](Temp_Dir_Test&) { job::Pattern(1).Step = 0.0f; }, "must be positive"},
        Stop_Case{"IntegratedFileMissing",
                  [](Temp_Dir_Test&) {
                    make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
                    job::Phase_Pattern(1, 1).Contribution = 1;
                    job::Phase_Pattern(1, 1).Npr = 5;
                    // An accepted value, unlike the 7 of the next case: the stop here comes from
                    // the reflection file that was never written.
                    job::Phase_Pattern(1, 1).Irf = 4;
                  },
                  " cannot be read: no reflection table for the pattern"},
        Stop_Case{"IllegalIrf",
                  [](Temp_Dir_Test&) {
                    make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
                    job::Phase_Pattern(1, 1).Contribution = 1;
                    job::Phase_Pattern(1, 1).Npr = 5;
                    job::Phase_Pattern(1, 1).Irf = 7;
                  },
                  " Illegal IRF value"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace refine::setup::test
