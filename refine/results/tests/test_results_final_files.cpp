// The files of the final writing: the .bac background, difference and X-Y
// files by hand-checked goldens and their values read back, the seeded .sim
// file with Poisson counts (mean and variance), the updated control file of a
// diverged job (input unchanged, ".new" written, warnings in order), and the
// driver's listing sections in their order.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/strings_scanner.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/control/control_read.h"
#include "refine/control/control_write.h"
#include "refine/control/control_write_detail.h"
#include "refine/cycle/cycle.h"
#include "refine/job/job_data.h"
#include "refine/job/job_run_files.h"
#include "refine/results/results.h"
#include "refine/results/tests/test_results_final_support.h"

namespace refine::results {
namespace {

namespace tx = tavelox::textio;
using test::allocate_arrays;
using test::packed;
using test::split_lines;

class Final_Files_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    job::test::Temp_Dir_Test::SetUp();
    auto& j = job::Job();
    j.Files.Control_Code = "job";
    j.Files.Data_File_Names[0] = "scan";
    allocate_arrays(12, 4);
    auto& p = job::Pattern(1);
    p.Thmin = 10.0f;
    p.Step = 0.5f;
    p.Thmax = 15.5f;
    p.Const_Step = 1;
    auto& a = j.Arrays;
    for (std::size_t i = 0; i < 12; ++i) {
      a.TXV(i) = 10.0f + 0.5f * static_cast<float>(i);
      a.BK(i) = 100.4f + static_cast<float>(i);
      a.YC(i) = 20.0f;
      a.Y(i) = 125.0f + static_cast<float>(i);
      a.VAR(i) = 16.0f;
    }
  }
};

TEST_F(Final_Files_Test, BackgroundFileOfConstantStep) {
  job::Pattern(1).Ppl = 2;
  ASSERT_TRUE(Write_Background_File(1, 0.05f));
  const auto lines = split_lines(read_file("job.bac"));
  ASSERT_EQ(lines.size(), 3u);  // a header and ceil(12/10) records
  // 3F16.6, the text and the 512-character code.
  EXPECT_EQ(lines[0], "        9.950000        0.500000       15.450000  Background of: scan" + std::string(508, ' '));
  EXPECT_EQ(lines[1], "     100     101     102     103     104     105     106     107     108     109");
  EXPECT_EQ(lines[2], "     110     111");
}

TEST_F(Final_Files_Test, DifferenceFileOfFreeAbscissaHoldsZerosForAnExactFit) {
  auto& p = job::Pattern(1);
  p.Ppl = 3;
  p.Const_Step = 0;
  auto& a = job::Job().Arrays;
  for (std::size_t i = 0; i < 12; ++i) {
    a.BK(i) = 100.0f + static_cast<float>(i);
    a.Y(i) = a.BK(i) + a.YC(i);
  }
  ASSERT_TRUE(Write_Background_File(1, 0.0f));
  const auto lines = split_lines(read_file("job.bac"));
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "!  Difference pattern for : job" + std::string(509, ' '));
  EXPECT_EQ(lines[1], "       10.0000        0.0000");
  EXPECT_EQ(lines[12], "       15.5000        0.0000");
}

TEST_F(Final_Files_Test, XYFileListsZeroCorrectedAbscissae) {
  auto& p = job::Pattern(1);
  p.Ppl = 4;
  p.TSAMP = 295.0f;
  ASSERT_TRUE(Write_Background_File(1, 0.05f));
  const auto lines = split_lines(read_file("job.bac"));
  ASSERT_EQ(lines.size(), 6u + 12u);
  EXPECT_EQ(lines[0], "XYDATA");
  EXPECT_EQ(lines[2], "INTER   1.0  1.0  0      0.500000");
  EXPECT_EQ(lines[3], "TEMP      295.0000");
  EXPECT_EQ(lines[5], std::string(45, '-'));
  EXPECT_EQ(lines[6], "           9.9500        105.00          4.00");
}

TEST_F(Final_Files_Test, SeededSimulatedPatternHasPoissonCounts) {
  constexpr int kN = 4000;
  allocate_arrays(kN, 4);
  auto& j = job::Job();
  j.Control.Seed_Random = 12345;
  j.Files.Title = "COMM a simulated test";
  auto& p = job::Pattern(1);
  p.Job = 2;
  const float mean = 400.0f;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kN); ++i) j.Arrays.Y(i) = mean;
  ASSERT_TRUE(Write_Simulated_Pattern(1));
  const auto lines = split_lines(read_file("job.sim"));
  ASSERT_EQ(lines.size(), 1u + kN / 8u);
  EXPECT_EQ(lines[0], "       10.000000        0.500000       15.500000   a simulated test");
  double s = 0.0, s2 = 0.0;
  int n = 0;
  for (std::size_t r = 1; r < lines.size(); ++r) {
    ASSERT_EQ(lines[r].size(), 80u);
    for (std::size_t k = 0; k < 8; ++k) {
      const double v = std::stod(lines[r].substr(10 * k, 10));
      EXPECT_EQ(v, j.Arrays.Y(static_cast<std::size_t>(n)));
      s += v;
      s2 += v * v;
      ++n;
    }
  }
  const double m = s / n, var = s2 / n - m * m;
  // Standard errors: sqrt(400/4000) = 0.32 for the mean, about 400 sqrt(2/4000) = 9 for the variance.
  EXPECT_NEAR(m, mean, 1.5);
  EXPECT_NEAR(var, mean, 45.0);
}

TEST_F(Final_Files_Test, DivergedJobLeavesTheInputAndWritesNew) {
  const std::string input = "COMM input control file\n! kept as it is\n";
  write_file("job.vmf", input);
  ASSERT_EQ(tx::open_unit(1, "job.vmf", tx::OpenMode::Read), 0);
  auto& c = job::Job().Control;
  c.Vmf = 1;
  c.Global_Chi2 = std::numeric_limits<float>::quiet_NaN();
  cycle::Run_Statistics().Initial_Chi2 = 10.0f;
  Save_Updated_Control_File();
  EXPECT_EQ(read_file("job.vmf"), input);
  EXPECT_EQ(c.Vmf, 2);
  const auto lines = job::test::recorder().lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("W A R N I N G!"), std::string::npos);
  EXPECT_NE(lines[1].find("final(Chi2) > 1.2*initial(Chi2)"), std::string::npos);
  if (exists("job.new")) {
    EXPECT_NE(lines.back().find("saved in a file of extension NEW"), std::string::npos);
  } else {
    // The writer failed: the failure is reported, no success line.
    EXPECT_NE(lines.back().find("Error writing the updated control file"), std::string::npos);
  }
  EXPECT_FALSE(tx::unit_is_open(1));
}

// A single-pattern X-ray control file (the control module's fixture).
std::string control_fixture() {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/final_xray_single.vmf", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool read_control(const std::string& name) {
  if (tx::open_unit(1, name, tx::OpenMode::Read) != 0) return false;
  tavelox::strings::FindFMT_Start(0);
  control::Read_Control_File();
  // The shell keeps the title apart from the reader.
  job::Job().Files.Title = "COMM Silicon";
  const auto& m = tavelox::strings::FindFMT_Messages;
  for (int k = 0; k < m.count; ++k) ADD_FAILURE() << m.line[static_cast<std::size_t>(k)].trimmed();
  return tavelox::strings::FindFMT_Error_Code == 0;
}

TEST_F(Final_Files_Test, DivergedJobOfEveryKindLeavesItsInput) {
  const std::string input = control_fixture();
  ASSERT_FALSE(input.empty());
  for (int cry : {0, 2, 3}) {
    for (int sequential : {0, 1}) {
      SCOPED_TRACE(std::to_string(cry) + " " + std::to_string(sequential));
      job::test::Reset_Job_State();
      codes::Reset_Codes();
      tx::Reset_Units();
      write_file("job.vmf", input);
      std::filesystem::remove("job.new");
      job::Job().Files.Control_Code = "job";
      ASSERT_TRUE(read_control("job.vmf"));
      auto& c = job::Job().Control;
      c.Cry = cry;
      c.Vmf = 1;
      job::Job().Front_End.Sequential_Mode = sequential;
      c.Global_Chi2 = cry == 2 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
      cycle::Run_Statistics().Initial_Chi2 = 10.0f;
      Save_Updated_Control_File();
      EXPECT_EQ(read_file("job.vmf"), input);
      EXPECT_TRUE(exists("job.new"));
    }
  }
}

TEST_F(Final_Files_Test, NewFileReadsBackAndWritesTheSameBytes) {
  write_file("job.vmf", control_fixture());
  job::Job().Files.Control_Code = "job";
  ASSERT_TRUE(read_control("job.vmf"));
  auto& c = job::Job().Control;
  c.Vmf = 1;
  c.Global_Chi2 = 50.0f;
  cycle::Run_Statistics().Initial_Chi2 = 10.0f;
  Save_Updated_Control_File();
  ASSERT_TRUE(exists("job.new"));
  EXPECT_NE(job::test::recorder().lines().back().find("saved in a file of extension NEW"), std::string::npos);
  const std::string first = read_file("job.new");
  const int nph = job::Job().Control.Nph;
  const float a = codes::Phase_Areas(1).Cell.Cell_Lengths[0];
  const float biso = job::Atom(1).P[3];
  job::test::Reset_Job_State();
  codes::Reset_Codes();
  job::Job().Files.Control_Code = "job";
  job::Job().Files.Data_File_Names[0] = "scan";  // kept by the shell, as the title
  ASSERT_TRUE(read_control("job.new"));
  tx::close_unit(1);
  EXPECT_EQ(job::Job().Control.Nph, nph);
  EXPECT_FLOAT_EQ(codes::Phase_Areas(1).Cell.Cell_Lengths[0], a);
  EXPECT_FLOAT_EQ(job::Atom(1).P[3], biso);
  EXPECT_EQ(job::Job().Control.Vmf, 2);
  std::filesystem::rename("job.new", "first.new");
  control::Write_Control_File();
  EXPECT_EQ(read_file("job.new"), first);
}

TEST_F(Final_Files_Test, WriterFailureIsReportedAndNoSavedLine) {
  write_file("job.vmf", control_fixture());
  job::Job().Files.Control_Code = "job";
  ASSERT_TRUE(read_control("job.vmf"));
  auto& c = job::Job().Control;
  c.Vmf = 1;
  c.Global_Chi2 = std::numeric_limits<float>::quiet_NaN();
  control::detail::Fail_Output_From_Record(3);
  Save_Updated_Control_File();
  control::detail::Fail_Output_From_Record(0);
  const auto lines = job::test::recorder().lines();
  EXPECT_NE(job::Take_Result_File_Failure().find("Error writing the updated control file: job.new"), std::string::npos);
  for (const auto& l : lines) EXPECT_EQ(l.find("extension NEW"), std::string::npos) << l;
  EXPECT_EQ(read_file("job.vmf"), control_fixture());
}

TEST_F(Final_Files_Test, VmfZeroWritesNothing) {
  job::Job().Control.Vmf = 0;
  Save_Updated_Control_File();
  EXPECT_FALSE(exists("job.new"));
  EXPECT_TRUE(job::test::recorder().lines().empty());
}

// Phase 1, named "One", with one reflection (110, at 12 degrees) on
// pattern 1 and a scale of 1.
void one_reflection_phase() {
  auto& j = job::Job();
  auto& pp = job::Phase_Pattern(1, 1);
  pp.Contribution = 1;
  pp.Nrefl = 1;
  pp.Brind = 1.0f;
  codes::Phase_Areas(1).Phase_Name_Line = "One";
  j.Phase_Parameters.slot(1, 1, 1).Value = 1.0f;
  auto& a = j.Arrays;
  a.IREFS(0) = packed(1, 1, 1, 1, 0);
  a.REFS(0, 0, 0) = 0.2f;
  a.REFS(0, 1, 0) = 12.0f;
  a.REFS(0, 2, 0) = 1.0f;
  a.REFS(0, 3, 0) = 3.0f;
  a.FF(0) = 10.0f;
  a.CORR(0) = 1.0f;
}

TEST_F(Final_Files_Test, DriverWritesItsListingSectionsInOrder) {
  auto& j = job::Job();
  j.Control.Nph = 1;
  j.Control.Vmf = 0;
  j.Control.Refined_Parameter_Count = 0;
  auto& p = job::Pattern(1);
  p.Wdt = 4.0f;
  p.Ioc = 1;
  p.Ppl = 3;
  p.Job = 2;  // simulated: Y becomes the total
  one_reflection_phase();
  const auto& a = j.Arrays;
  tx::open_unit_capture(job::kListingUnit);
  tx::open_unit_capture(job::kSummaryUnit);
  Final_Calculations_Output(16);
  const std::string out = tx::captured_text(job::kListingUnit);
  const std::vector<std::string> order = {" Pattern#  1 Phase No:   1 Phase name: One", "      1   1      1   1   0",
                                          "BRAGG R-Factors and weight fractions", "SYMBOLIC NAMES AND FINAL VALUES",
                                          "Dimensions of fixed arrays"};
  std::size_t at = 0;
  for (const auto& s : order) {
    const std::size_t k = out.find(s, at);
    ASSERT_NE(k, std::string::npos) << s << "\n" << out;
    at = k;
  }
  // The difference file (step 2) was written before YC got its background.
  EXPECT_TRUE(exists("job.bac"));
  // Step 9: YC holds the total, Y the same for a simulated pattern; step 15: BK the background used.
  EXPECT_FLOAT_EQ(a.YC(0), 20.0f + 100.4f);
  EXPECT_FLOAT_EQ(a.Y(0), a.YC(0));
  EXPECT_FLOAT_EQ(Pattern_Min_Background()[0], 100.4f);
  // The largest of YC and of Y as observed before the replacement.
  EXPECT_FLOAT_EQ(Pattern_Max_Intensity()[0], 136.0f);
  // No .sim file without Dum.
  EXPECT_FALSE(exists("job.sim"));
  // The summary has the BRAGG block too.
  EXPECT_NE(tx::captured_text(job::kSummaryUnit).find(" => Phase:  1     One"), std::string::npos);
}

// A result file that cannot take its name (a folder stands there) fails the
// job: the run's error names it, and the other files and the listing's later
// sections are written all the same, also those opened after it (the
// phase's contribution after the profile file). The first case blocks
// nothing.
class Final_Blocked_Result : public Final_Files_Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(Final_Blocked_Result, FailsTheJobAfterTheRestOfTheWriting) {
  const std::string blocked = GetParam();
  auto& j = job::Job();
  j.Control.Nph = 1;
  j.Control.Vmf = 2;  // the updated control file goes to job.new
  j.Control.Refined_Parameter_Count = 0;
  auto& p = job::Pattern(1);
  p.Wdt = 4.0f;
  p.Ioc = 1;
  p.Ppl = 3;  // job.bac
  p.Hkl = 1;  // job.hkl
  p.Fou = 1;  // job.fou
  p.Prf = 1;  // job.prf
  p.Ipr = 2;  // the phase's contribution, opened after the profile file
  j.Control.Rpa = -1;  // the CIF set: job.vesta, job.cif, scan_prof.cif
  one_reflection_phase();
  if (!blocked.empty()) std::filesystem::create_directory(blocked);
  tx::open_unit_capture(job::kListingUnit);
  tx::open_unit_capture(job::kSummaryUnit);
  Final_Calculations_Output(16);
  for (const std::string name :
       {"job.bac", "job.hkl", "job.fou", "job.new", "job.prf", "job1.sub", "job.vesta", "job.cif", "scan_prof.cif"}) {
    if (name == blocked) continue;
    EXPECT_TRUE(std::filesystem::is_regular_file(name)) << name;
  }
  EXPECT_NE(tx::captured_text(job::kListingUnit).find("Dimensions of fixed arrays"), std::string::npos);
  const auto& fe = job::Job().Front_End;
  if (blocked.empty()) {
    EXPECT_FALSE(fe.Run_Error_Flag) << fe.Run_Error_Text.trimmed();
    return;
  }
  // The difference file has a second name, the data file's: it goes there.
  if (blocked == "job.bac") {
    EXPECT_FALSE(fe.Run_Error_Flag) << fe.Run_Error_Text.trimmed();
    EXPECT_TRUE(std::filesystem::is_regular_file("scan.bac"));
    return;
  }
  ASSERT_TRUE(fe.Run_Error_Flag);
  EXPECT_NE(fe.Run_Error_Text.view().find("Error writing"), std::string::npos) << fe.Run_Error_Text.trimmed();
  EXPECT_NE(fe.Run_Error_Text.view().find(blocked), std::string::npos) << fe.Run_Error_Text.trimmed();
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
}

// An error the run had already (a profile file of an earlier pattern its
// disk refused) is not taken for the failure of a later file's opening:
// every file is written, and the job fails with the earlier error.
TEST_F(Final_Files_Test, AnEarlierFailureLeavesTheLaterFilesWritten) {
  auto& j = job::Job();
  j.Control.Nph = 1;
  j.Control.Vmf = 2;
  j.Control.Refined_Parameter_Count = 0;
  auto& p = job::Pattern(1);
  p.Wdt = 4.0f;
  p.Ioc = 1;
  p.Ppl = 3;
  p.Hkl = 1;
  p.Fou = 1;
  p.Prf = 1;
  p.Ipr = 2;
  one_reflection_phase();
  const std::string earlier = " => Error writing file: earlier.prf";
  job::Set_Run_Error(earlier);
  tx::open_unit_capture(job::kListingUnit);
  tx::open_unit_capture(job::kSummaryUnit);
  Final_Calculations_Output(16);
  for (const std::string name : {"job.bac", "job.hkl", "job.fou", "job.new", "job.prf", "job1.sub"})
    EXPECT_TRUE(std::filesystem::is_regular_file(name)) << name;
  EXPECT_NE(tx::captured_text(job::kListingUnit).find("Dimensions of fixed arrays"), std::string::npos);
  const auto& fe = job::Job().Front_End;
  EXPECT_TRUE(fe.Run_Error_Flag);
  EXPECT_EQ(tx::trim_right(fe.Run_Error_Text.view()), earlier);
}

INSTANTIATE_TEST_SUITE_P(Files, Final_Blocked_Result,
                         ::testing::Values("", "job.bac", "job.hkl", "job.fou", "job.new", "job.prf", "job1.sub",
                                           "job.vesta", "job.cif", "scan_prof.cif"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           std::string name = *p.param == '\0' ? "nothing_blocked" : p.param;
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

TEST_F(Final_Files_Test, DriverSwitchedOffStepsWriteNoFiles) {
  auto& j = job::Job();
  j.Control.Nph = 0;
  j.Control.Vmf = 0;
  tx::open_unit_capture(job::kListingUnit);
  Final_Calculations_Output(16);
  EXPECT_FALSE(exists("job.bac"));
  EXPECT_FALSE(exists("job.sim"));
  EXPECT_FALSE(exists("job.new"));
  EXPECT_FALSE(exists("job.prf"));
}

}  // namespace
}  // namespace refine::results
