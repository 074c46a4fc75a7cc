// The final writing with its neighbours: the .bac file read back by the run
// set-up's background, the seeded .sim file read by the measured-pattern
// reader (INSTR 0), the structure-viewer targets of magnetic phases, the
// installed writers called at their steps, the driver over several kinds of
// job, and the parameter box of the cycle through which shifts pass.
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/data/data_patterns.h"
#include "refine/job/job_data.h"
#include "refine/results/results.h"
#include "refine/results/tests/test_results_final_support.h"
#include "refine/setup/setup_run.h"

namespace refine::results {
namespace {

namespace tx = tavelox::textio;
using test::allocate_arrays;
using test::packed;
using test::split_lines;

// Runs the final writing on a small job held in memory and checks the results from outside: files
// go back through their readers, installed functions record how they are called, and the listing
// is captured as text. The tests work on the shared state behind job::Job(), so order matters: the
// fixture first lays down one pattern of 25 points, small_job then adds phases with reflections,
// and each test changes its own switches before it calls the driver. The limit tests at the end
// use a separate fixture that fills just the parameter arrays.
class Connection_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    job::test::Temp_Dir_Test::SetUp();
    auto& j = job::Job();
    j.Files.Control_Code = "job";
    j.Files.Data_File_Names[0] = "scan";
    allocate_arrays(25, 4);
    auto& p = job::Pattern(1);
    p.Thmin = 10.0f;
    p.Step = 0.25f;
    // Must agree with the 25 points allocated: 10 + 24 * 0.25 = 16. Multiples of 0.25 are exact in
    // a float, so the abscissae carry no rounding.
    p.Thmax = 16.0f;
    p.Const_Step = 1;
    auto& a = j.Arrays;
    for (std::size_t i = 0; i < 25; ++i) {
      a.TXV(i) = 10.0f + 0.25f * static_cast<float>(i);
      // Whole numbers from 80 to 128, because the constant-step background file keeps no decimals;
      // a value such as 100.4 would come back as 100 and break the round trip.
      a.BK(i) = 80.0f + 2.0f * static_cast<float>(i);
    }
  }
};

TEST_F(Connection_Test, BackgroundFileReadsBackThroughTheRunSetUp) {
  // Constant step first, then free abscissae. The second turn writes the background that the first
  // one read back, so Nba has to return to 0 at the top of the loop.
  for (int cs : {1, 0}) {
    SCOPED_TRACE(cs);
    auto& p = job::Pattern(1);
    p.Const_Step = cs;
    p.Ppl = 2;
    p.Nba = 0;  // the stored background while writing
    // The second argument moves the written abscissae (0.05 would turn a start of 10 into 9.95).
    // Zero keeps the file on the grid of the pattern, so the values can be compared point by
    // point.
    ASSERT_TRUE(Write_Background_File(1, 0.0f));
    std::vector<float> before(25);
    auto& a = job::Job().Arrays;
    for (std::size_t i = 0; i < 25; ++i) {
      before[i] = a.BK(i);
      // Cleared after the copy is taken, so the comparison below can succeed only with values
      // brought in from the file.
      a.BK(i) = 0.0f;
    }
    p.Nba = 1;
    p.Nba_Sign = 1;
    ASSERT_TRUE(setup::Starting_Background(1)) << job::test::run_error();
    for (std::size_t i = 0; i < 25; ++i) EXPECT_FLOAT_EQ(a.BK(i), before[i]) << i;
  }
}

TEST_F(Connection_Test, SeededSimulatedFileReadsAsAMeasuredPattern) {
  auto& j = job::Job();
  j.Control.Seed_Random = 77;
  j.Files.Title = "simulated";
  auto& a = j.Arrays;
  // The values 50 to 74 are the noise-free pattern. Writing the simulated file replaces them in Y
  // with the drawn counts, which is why they are set again before the second write.
  for (std::size_t i = 0; i < 25; ++i) a.Y(i) = 50.0f + static_cast<float>(i);
  job::Pattern(1).Job = 2;
  ASSERT_TRUE(Write_Simulated_Pattern(1));
  std::vector<float> noisy(25);
  for (std::size_t i = 0; i < 25; ++i) noisy[i] = a.Y(i);
  // The same seed gives the same counts.
  for (std::size_t i = 0; i < 25; ++i) a.Y(i) = 50.0f + static_cast<float>(i);
  // Equal counts here require each call to start its random sequence again from Seed_Random; a
  // sequence carried on from the first call would give other numbers.
  ASSERT_TRUE(Write_Simulated_Pattern(1));
  for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(a.Y(i), noisy[i]);
  // Read back as the pattern's data file in the free layout.
  j.Files.Data_File_Names[0] = "job";
  // Name and extension together point the reader at job.sim, the file just written under the
  // control code.
  j.Files.Data_File_Extensions[0] = ".sim";
  job::Pattern(1).INSTR = 0;
  for (std::size_t i = 0; i < 25; ++i) a.Y(i) = 0.0f;
  tx::open_unit_capture(job::kListingUnit);
  data::Read_Pattern_Data(1);
  ASSERT_FALSE(j.Front_End.Run_Error_Flag) << job::test::run_error();
  EXPECT_EQ(j.Sizes.NPTS[0], 25);
  // Exact equality is meant: Poisson counts are whole numbers, so neither the text of the file nor
  // the float loses anything.
  for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(a.Y(i), noisy[i]) << i;
}

// One situation of phase 3 and the target expected for it. The unit is 130 plus the number of the
// phase whose file is used: 131 when phase 3 joins phase 1, 133 when it has its own.
struct Viewer_Case {
  const char* name;
  int jbt3;                // Jbt of phase 3
  const char* name1;       // name of phase 1
  bool phase1_open;
  int unit, mode;
  bool own;
};
// GoogleTest finds this overload by argument lookup and prints the case's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Viewer_Case& c, std::ostream* os) { *os << c.name; }
class Viewer_Target_Test : public ::testing::TestWithParam<Viewer_Case> {};

TEST_P(Viewer_Target_Test, MagneticPhaseJoinsItsNuclearFileOrGetsItsOwn) {
  const auto& c = GetParam();
  job::Job().Files.Control_Code = "run";
  job::Phase(3).Jbt = c.jbt3;
  codes::Phase_Areas(1).Phase_Name_Line = c.name1;
  std::array<bool, 16> open{};
  // The array is indexed from zero, so entry 0 tells whether the file of phase 1 is open.
  open[0] = c.phase1_open;
  const Viewer_File_Target t = Structure_Viewer_Target(3, open);
  EXPECT_EQ(t.Unit, c.unit);
  EXPECT_EQ(t.Mode, c.mode);
  EXPECT_EQ(t.Own_File, c.own);
  // The name is built from phase 3 in every case, even when Own_File is false and the records go
  // to the file of phase 1.
  EXPECT_EQ(t.Name, "run3.qvb");
}

// Joining needs the tag, an open file and a suitable Jbt together; the cases take away one at a
// time. "magph31" contains "magph3" but belongs to phase 31, so it must not match. With its own
// file, the mode is -1 for Jbt 1 and 5, -10 for 10 and 0 for 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Viewer_Target_Test,
    ::testing::Values(Viewer_Case{"TaggedOpen", 1, "Nuclear magph3 ", true, 131, 1, false},
                      Viewer_Case{"TaggedNotOpen", 1, "Nuclear magph3 ", false, 133, -1, true},
                      Viewer_Case{"Untagged", 5, "Nuclear", true, 133, -1, true},
                      Viewer_Case{"TagOfAnotherPhase", 1, "Nuclear magph31", true, 133, -1, true},
                      Viewer_Case{"KindTen", 10, "Nuclear magph3 ", true, 133, -10, true},
                      Viewer_Case{"Nuclear", 0, "Nuclear magph3 ", true, 133, 0, true}),
    [](const auto& p) { return std::string(p.param.name); });

struct Recorded_Call {
  int phase, offset, unit, mode;
};
// The static vector outlives a single test, so a test that counts calls has to clear it first.
std::vector<Recorded_Call>& qvb_calls() {
  static std::vector<Recorded_Call> v;
  return v;
}
// Besides noting its arguments it writes one record to the unit, so the contents of the file later
// show which phases shared it.
void record_qvb(int phase, int offset, int unit, int mode) {
  qvb_calls().push_back({phase, offset, unit, mode});
  tx::write_record(unit, "phase " + std::to_string(phase));
}
std::vector<std::pair<int, int>>& sx_calls() {
  static std::vector<std::pair<int, int>> v;
  return v;
}
// The flag is taken by reference to fit the type of the installed pointer; it is checked here but
// not changed.
void record_sx(int pattern, int phase, int& flag, int mode) {
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(mode, 1);
  sx_calls().push_back({pattern, phase});
}

// A job of one pattern and the given phases with one reflection each.
void small_job(int nph) {
  auto& j = job::Job();
  j.Control.Nph = nph;
  // With Vmf at 0 no updated control file is written, which leaves that step out of these tests.
  j.Control.Vmf = 0;
  auto& p = job::Pattern(1);
  p.Wdt = 4.0f;
  p.Ioc = 1;
  auto& a = j.Arrays;
  for (int S = 1; S <= nph; ++S) {
    auto& pp = job::Phase_Pattern(S, 1);
    pp.Contribution = 1;
    pp.Nrefl = 1;
    pp.Brind = 1.0f;
    j.Phase_Parameters.slot(S, 1, 1).Value = 1.0f;
    // Two atoms in each phase make the offsets predictable: 0 for phase 1, 2 for phase 2 and 4 for
    // phase 3.
    job::Phase(S).Nat = 2;
    const auto r = static_cast<std::size_t>(S - 1);
    // Phase S gets the reflection S00; row r is S - 1 because phases count from one and the arrays
    // from zero.
    a.IREFS(r) = packed(S, 1, S, 0, 0);
    a.REFS(r, 0, 0) = 0.3f;
    // Phases 1, 2 and 3 put their reflection at 12, 13 and 14 degrees, inside the range of 10 to
    // 16.
    a.REFS(r, 1, 0) = 11.0f + static_cast<float>(S);
    a.REFS(r, 2, 0) = 1.0f;
    a.REFS(r, 3, 0) = 2.0f;
    a.FF(r) = 10.0f;
    a.CORR(r) = 1.0f;
  }
}

TEST_F(Connection_Test, InstalledWritersAreCalledAtTheirSteps) {
  qvb_calls().clear();
  sx_calls().clear();
  // The pointers must be in place before the driver runs, since it calls the writers through this
  // table.
  Final_Writers().Write_QVB_Files = &record_qvb;
  Final_Writers().SX_Reflection_List = &record_sx;
  small_job(3);
  job::Phase(3).Jbt = 1;
  codes::Phase_Areas(1).Phase_Name_Line = "Nuclear magph3 ";
  // Set for phase 2 alone, which is why exactly one call with pattern 1 and phase 2 is expected
  // below.
  job::Phase_Pattern(2, 1).Irf = 4;  // integrated intensities
  tx::open_unit_capture(job::kListingUnit);
  Final_Calculations_Output(16);
  ASSERT_EQ(qvb_calls().size(), 3u);
  EXPECT_EQ(qvb_calls()[0].unit, 131);
  EXPECT_EQ(qvb_calls()[0].mode, 0);
  EXPECT_EQ(qvb_calls()[1].offset, 2);
  EXPECT_EQ(qvb_calls()[2].unit, 131);
  EXPECT_EQ(qvb_calls()[2].mode, 1);
  EXPECT_EQ(qvb_calls()[2].offset, 4);
  // Both records in one file show that unit 131 stays open from phase 1 until phase 3 has been
  // written, with phase 2 going to its own file in between.
  EXPECT_EQ(read_file("job1.qvb"), "phase 1\nphase 3\n");
  EXPECT_TRUE(exists("job2.qvb"));
  EXPECT_FALSE(exists("job3.qvb"));
  ASSERT_EQ(sx_calls().size(), 1u);
  EXPECT_EQ(sx_calls()[0], std::make_pair(1, 2));
}

// A calculated pattern that has received Poisson noise says so in the
// waves file written after it; the job's next final writing without noise
// does not.
TEST_F(Connection_Test, WavesOfANoisySimulationSayItIsRandomized) {
  small_job(1);
  auto& p = job::Pattern(1);
  p.Job = 2;
  p.Prf = 2;
  job::Job().Control.Dum = 1;
  job::Job().Control.Seed_Random = 5;
  tx::open_unit_capture(job::kListingUnit);
  Final_Calculations_Output(16);
  EXPECT_NE(read_file("job.prf").find("Randomized with Poisson noise"), std::string::npos) << read_file("job.prf");
  // The second run uses the same job with the noise off, so a noise mark left over from the first
  // run would show in the new file.
  job::Job().Control.Dum = 0;
  Final_Calculations_Output(16);
  const std::string waves = read_file("job.prf");
  // Checked first, so that the missing noise text cannot be explained by an empty waves file.
  EXPECT_NE(waves.find("Pattern calculation"), std::string::npos) << waves;
  EXPECT_EQ(waves.find("Randomized with Poisson noise"), std::string::npos) << waves;
}

// The structure exports, the CIF files and the per-phase writers of other
// files at their steps of the final writing, chosen by the job's items.
struct Export_Case {
  const char* name;
  int fou, rpa, jvi, jdi;
  std::vector<std::string> files;   // written
  std::vector<std::string> absent;  // not written
};
void PrintTo(const Export_Case& c, std::ostream* os) { *os << c.name; }
// The parameter comes in through WithParamInterface because TestWithParam would bring a second
// ::testing::Test base beside the one of Connection_Test.
class Export_Test : public Connection_Test, public ::testing::WithParamInterface<Export_Case> {};

TEST_P(Export_Test, WritersRunAtTheirSteps) {
  const auto& c = GetParam();
  Install_Structure_File_Writers();
  small_job(1);
  auto& ph = job::Phase(1);
  job::Pattern(1).Fou = c.fou;
  job::Job().Control.Rpa = c.rpa;
  ph.Jvi = c.jvi;
  ph.Jdi = c.jdi;
  tx::open_unit_capture(job::kListingUnit);
  Final_Calculations_Output(16);
  for (const auto& f : c.files) EXPECT_TRUE(exists(f)) << f;
  for (const auto& f : c.absent) EXPECT_FALSE(exists(f)) << f;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Export_Test,
    ::testing::Values(Export_Case{"ViewerFileOnly", 0, 0, 0, 0, {"job1.qvb"}, {"job.ins", "job1.sch", "job.cif"}},
                      Export_Case{"InstructionFile", 2, 0, 0, 0, {"job.ins", "job1.qvb"}, {"job.spf"}},
                      Export_Case{"ChargeFlipping", 7, 0, 0, 0, {"job.spf", "edma.input"}, {"job.ins"}},
                      Export_Case{"DrawingInsteadOfViewer", 0, 0, 1, 0, {"job1.sch"}, {"job1.qvb"}},
                      Export_Case{"AtomsFile", 0, 0, 0, -1, {"job1.atm"}, {}},
                      Export_Case{"CifFilesAndProject", 0, -1, 0, 0, {"job.cif", "scan_prof.cif", "job.vesta"}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// Files of the directory with the extension.
std::vector<std::string> files_with(const std::string& ext) {
  std::vector<std::string> out;
  // Looks in the working directory, whose iteration order is unspecified, so callers may rely on
  // the set of names but not on their order. The extension includes its dot.
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.path().extension() == ext) out.push_back(e.path().filename().string());
  return out;
}

TEST_F(Connection_Test, ProfileIntensityAndPhaseContributionFilesByIpr) {
  for (int ipr : {-1, 0, 2}) {
    SCOPED_TRACE(ipr);
    // Files of the previous turn would otherwise be counted again. The names are collected before
    // anything is removed, so no directory is changed while it is being iterated.
    for (const auto& f : files_with(".sub")) std::filesystem::remove(f);
    for (const auto& f : files_with(".spr")) std::filesystem::remove(f);
    small_job(2);
    job::Pattern(1).Ipr = ipr;
    // Has to follow small_job, which sets the contribution of both phases to 1. With phase 2 out,
    // Ipr 2 must give one .sub file rather than two.
    job::Phase_Pattern(2, 1).Contribution = 0;
    tx::open_unit_capture(job::kListingUnit);
    Final_Calculations_Output(16);
    EXPECT_EQ(files_with(".sub").size(), ipr == 2 ? 1u : 0u);
    EXPECT_EQ(files_with(".spr").size(), ipr == -1 ? 1u : 0u);
  }
}

TEST_F(Connection_Test, ProfileCalculatedAndExtractedFilesAtTheirSteps) {
  small_job(1);
  auto& j = job::Job();
  auto& p = job::Pattern(1);
  p.Prf = 1;
  j.Front_End.Sequential_Mode = 1;
  // Together with the sequential mode this asks for scan.calc, which is named after the data file
  // and not after the control code.
  j.Front_End.Save_Calc_Files = true;
  job::Phase(1).Jbt = 2;  // profile matching with the extraction of |Jvi| = 11
  job::Phase(1).Jvi = 11;
  tx::open_unit_capture(job::kListingUnit);
  Final_Calculations_Output(16);
  EXPECT_TRUE(exists("job.prf"));
  EXPECT_TRUE(exists("scan.calc"));
  EXPECT_EQ(files_with(".int").size(), 1u);
  // The extraction store: the reflection's number and its observed value.
  EXPECT_FLOAT_EQ(j.Arrays.FHASEN(0), 1.0f);
  EXPECT_GT(j.Arrays.FOBS(0), 0.0f);
}

struct Job_Kind_Case {
  const char* name;
  int job_kind, uni, cry, npatt, ppl, dum;
  std::vector<std::string> files;     // written
  std::vector<std::string> absent;    // not written
  int bragg_blocks;                   // BRAGG summaries in the listing
};
void PrintTo(const Job_Kind_Case& c, std::ostream* os) { *os << c.name; }
class Job_Kind_Test : public Connection_Test, public ::testing::WithParamInterface<Job_Kind_Case> {};

TEST_P(Job_Kind_Test, WritesTheFilesOfItsSteps) {
  const auto& c = GetParam();
  auto& j = job::Job();
  small_job(1);
  j.Sizes.NPATT = c.npatt;
  j.Control.Cry = c.cry;
  j.Control.Dum = c.dum;
  j.Control.Seed_Random = 5;
  if (c.npatt == 2) {
    // The second pattern shares the arrays' one column: give it none.
    j.Sizes.NPTS[1] = 0;
    // Gives each pattern its own file name, job_1.bac and job_2.bac, where a single name would
    // serve both.
    j.Front_End.Per_Pattern_Naming = true;
  }
  // Repeats the settings for every pattern, because small_job and the fixture fill the first one
  // only.
  for (int n = 1; n <= c.npatt; ++n) {
    auto& p = job::Pattern(n);
    p.Job = c.job_kind;
    p.Uni = c.uni;
    p.Ppl = c.ppl;
    p.Thmin = 10.0f;
    p.Step = 0.25f;
    p.Thmax = 16.0f;
    p.Wdt = 4.0f;
    p.Ioc = 1;
    p.Const_Step = 1;
    auto& pp = job::Phase_Pattern(1, n);
    pp.Contribution = 1;
    pp.Brind = 1.0f;
    j.Phase_Parameters.slot(1, n, 1).Value = 1.0f;
  }
  tx::open_unit_capture(job::kListingUnit);
  Final_Calculations_Output(16);
  for (const auto& f : c.files) EXPECT_TRUE(exists(f)) << f;
  for (const auto& f : c.absent) EXPECT_FALSE(exists(f)) << f;
  const std::string out = tx::captured_text(job::kListingUnit);
  int blocks = 0;
  // Restarts one character after each hit, so every heading is counted and the search moves on
  // until npos.
  for (std::size_t k = out.find("BRAGG R-Factors"); k != std::string::npos; k = out.find("BRAGG R-Factors", k + 1)) ++blocks;
  EXPECT_EQ(blocks, c.bragg_blocks);
  EXPECT_NE(out.find("Dimensions of fixed arrays"), std::string::npos);
  // The flag of the first pattern must follow Uni: true for 1, false for 0.
  EXPECT_EQ(TOF_Table_Flags()[0], c.uni == 1);
}

// Ppl 0 gives no .bac file, and the .sim file appears in the case that has both Job 2 and Dum 1.
// With Cry 2 the BRAGG summaries drop out even for two patterns, while the closing section on the
// array dimensions is still expected.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Job_Kind_Test,
    ::testing::Values(Job_Kind_Case{"XRay", 0, 0, 0, 1, 2, 0, {"job.bac"}, {"job.sim"}, 1},
                      Job_Kind_Case{"Neutron", 1, 0, 0, 1, 3, 0, {"job.bac"}, {"job.sim"}, 1},
                      Job_Kind_Case{"TimeOfFlightWithoutResolution", -1, 1, 0, 1, 0, 0, {}, {"job.bac", "job.sim"}, 1},
                      Job_Kind_Case{"TwoPatterns", 0, 0, 0, 2, 2, 0, {"job_1.bac", "job_2.bac"}, {"job.sim"}, 2},
                      Job_Kind_Case{"JobTwoSimulated", 2, 0, 0, 1, 0, 1, {"job.sim"}, {"job.bac"}, 1},
                      Job_Kind_Case{"CryNotZeroFirstPatternOnly", 0, 0, 2, 2, 0, 0, {}, {"job.bac"}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// The parameter box through which the cycle applies every shift.
// ---------------------------------------------------------------------------
class Limits_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& a = job::Job().Arrays;
    // Integer and float arrays need separate loops, since a braced list of pointers must have a
    // single type.
    for (auto* arr : {&a.NUMPAR, &a.IANA, &a.JPOUT}) arr->assign({4, 1, 1}, 0, 0);
    for (auto* arr : {&a.SHF, &a.VLIM1, &a.VLIM2}) arr->assign({4, 1, 1}, 0, 0.0f);
    // Ties the first entry to parameter number 1, whose box is then 0 to 1.
    a.NUMPAR(0) = 1;
    a.VLIM1(0) = 0.0f;
    a.VLIM2(0) = 1.0f;
  }
};

// The shift is the change of the value itself, with the multiplier already in it: 0.5 and 0.2 give
// 0.7 even for a multiplier of 0.5.
struct Limit_Case {
  const char* name;
  float value, shift, m1;
  float expected;
  // The sign tells which side stopped the parameter: 1 for the upper limit, -1 for the lower.
  int listed;          // JPOUT(1), 0 for none
  float second_value;  // a second item of multiplier -1
  float second_expected;
};
void PrintTo(const Limit_Case& c, std::ostream* os) { *os << c.name; }
class Limit_Case_Test : public Limits_Test, public ::testing::WithParamInterface<Limit_Case> {};

TEST_P(Limit_Case_Test, StopsAtTheBoxAndSharesTheShiftPerUnitMultiplier) {
  const auto& c = GetParam();
  float v = c.value;
  int count = 0;
  cycle::Apply_Shift_With_Limits(v, c.shift, c.m1, 1, count);
  EXPECT_FLOAT_EQ(v, c.expected);
  EXPECT_EQ(count, c.listed != 0 ? 1 : 0);
  if (c.listed != 0) {
    EXPECT_EQ(job::Job().Arrays.JPOUT(0), c.listed);
  }
  float w = c.second_value;
  // The shift of 99 must be ignored: a second item of the same parameter moves by the shift stored
  // at the first call, times its own multiplier of -1.
  cycle::Apply_Shift_With_Limits(w, 99.0f, -1.0f, 1, count);
  // An absolute tolerance, because one expected value is 0, where a comparison in units of last
  // place would leave almost no room for rounding.
  EXPECT_NEAR(w, c.second_expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Limit_Case_Test,
    ::testing::Values(Limit_Case{"UpperWithMultiplierOne", 0.9f, 0.3f, 1.0f, 1.0f, 1, 0.5f, 0.4f},
                      Limit_Case{"LowerWithMultiplierOne", 0.2f, -0.5f, 1.0f, 0.0f, -1, 0.5f, 0.7f},
                      Limit_Case{"UpperWithMultiplierMinusOne", 0.9f, 0.3f, -1.0f, 1.0f, 1, 0.5f, 0.6f},
                      Limit_Case{"UpperWithMultiplierHalf", 0.9f, 0.3f, 0.5f, 1.0f, 1, 0.5f, 0.3f},
                      Limit_Case{"EqualToLimitNotListed", 0.5f, 0.5f, 1.0f, 1.0f, 0, 0.5f, 0.0f},
                      Limit_Case{"InsideWithHalf", 0.5f, 0.2f, 0.5f, 0.7f, 0, 0.5f, 0.1f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Limits_Test, RandomShiftsStayInTheBox) {
  std::mt19937 gen(42);
  // Shifts reach twice the width of the box, so both limits are hit often. The standard fixes the
  // sequence of mt19937 but not that of the distribution, so the test checks bounds and no
  // particular values.
  std::uniform_real_distribution<float> shift(-2.0f, 2.0f);
  float v = 0.5f;
  for (int cycle = 0; cycle < 500; ++cycle) {
    // Back to the fixture's starting value on each turn, so that the call takes its new shift as a
    // first call does and does not reuse the stored one.
    job::Job().Arrays.IANA(0) = 0;
    int count = 0;
    // The loop variable has the name of the namespace, but lookup before :: ignores variables, so
    // this still reaches the function.
    cycle::Apply_Shift_With_Limits(v, shift(gen), 1.0f, 1, count);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

TEST_F(Limits_Test, ListingOfTheStoppedParameters) {
  float v = 0.2f;
  int count = 0;
  // 0.2 - 0.5 = -0.3 lies below the box, so the value stops at 0, the number the listing shows
  // after "Fixed to:".
  cycle::Apply_Shift_With_Limits(v, -0.5f, 1.0f, 1, count);
  tx::open_unit_capture(job::kListingUnit);
  // Captured as well, so that the test can show that nothing reaches the summary when the first
  // argument below is false.
  tx::open_unit_capture(job::kSummaryUnit);
  cycle::Write_Out_Of_Limits(false, count, 4);
  EXPECT_EQ(tx::captured_text(job::kListingUnit),
            "\n => WARNING!! the following parameters have gone out of limits!\n\n  -> Parameter no.:   1 Fixed to:     0.0000\n \n");
  EXPECT_EQ(tx::captured_text(job::kSummaryUnit), "");
}

}  // namespace
}  // namespace refine::results
