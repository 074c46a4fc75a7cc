// A small Laue job through the job driver: noise-free intensities of a rutile
// crystal at the true parameters (laue_group.vmf, laue_group_set1.lau), with
// one harmonic group (0 0 -4 sharing the observation of 0 0 -2) and ten single
// reflections. The agreement factors the cycles leave, print and hand to the
// next cycle's weights are those of the observation groups.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundations/textio_format.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/reflections/reflections_laue.h"
#include "testing/test_support_resets.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = TAVELOX_TEST_DATA;
const bool kLaueReset = tavelox::test_support::register_reset([] { refine::reflections::Reset_Laue(); });

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Laue_Job_Case {
  const char* name;
  bool chi2_scaled;  // Rmuc 1: the variances scaled by the last Chi2(Intens)
};
void PrintTo(const Laue_Job_Case& c, std::ostream* os) { *os << c.name; }

class Laue_Job : public ::testing::TestWithParam<Laue_Job_Case> {
 protected:
  void SetUp() override {
    refine::job::Reset_Front_End();
    folder_ = fs::temp_directory_path() / ("cycle_laue_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::string control = read_file(kData / "laue_group.vmf");
    if (GetParam().chi2_scaled) {
      const std::string rmuc = "  0.000  0.000  1.000  1.000  1.000  0.000  0.000";
      const std::size_t at = control.find(rmuc);
      ASSERT_NE(at, std::string::npos);
      control.replace(at + rmuc.size() - 5, 5, "1.000");
    }
    std::ofstream(folder_ / "laue_group.vmf", std::ios::binary) << control;
    fs::copy_file(kData / "laue_group_set1.lau", folder_ / "laue_group_set1.lau");
  }
  void TearDown() override {
    refine::job::Reset_Run_Files();
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

// The cycles' Chi2(Intens) and RF2 are the Laue listing's over the groups:
// about 0 for exact data (numpy over the generator's intensities of the file:
// RF2 3.6e-5 %, Chi2 1.8e-9), where the rows compared one by one give RF2
// 1.1 % and Chi2 28. With Rmuc 1 that chi2 scales the next cycle's variances.
// A Laue listing of the same cycle called again finds the same values, and
// the cycle's lines in the run listing show them.
TEST_P(Laue_Job, CycleFactorsAreTheGroupedOnesOfTheLaueListing) {
  using namespace refine;
  const fs::path previous = fs::current_path();
  fs::current_path(folder_);
  auto& files = job::Job().Files;
  files.Control_Code = "laue_group";
  files.Data_File_Names[0] = "laue_group";
  files.Data_File_Extensions[0] = "";
  bool final_called = false;
  cycle::Cycle_Services().Final_Calculations_Output = [&final_called](int) { final_called = true; };
  cycle::Run_Job(0);
  fs::current_path(previous);
  const auto& fe = job::recording_front_end();
  ASSERT_FALSE(fe.stop_requested()) << fe.stop_text();
  ASSERT_TRUE(final_called);
  job::Reset_Run_Files();
  const auto& pp = job::Phase_Pattern(1, 1);
  const float chi2 = pp.Chi2_Intens, rf2 = pp.R_Bragg;
  EXPECT_LT(rf2, 0.01f);
  EXPECT_LT(chi2, 1.0e-3f);
  EXPECT_EQ(pp.Rmuc > 0.9f, GetParam().chi2_scaled);
  // Below 0.1 the chi2 scales nothing: a listing called again is the same one.
  reflections::Laue_Reflection_List(1, 1, 2, 0);
  EXPECT_EQ(pp.Chi2_Intens, chi2);
  EXPECT_EQ(pp.R_Bragg, rf2);
  const std::string out = read_file(folder_ / "laue_group.out");
  EXPECT_NE(out.find(" =>    RF2 -factor : " + tavelox::textio::fmt_g(rf2, 10, 3) + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" =>    Chi2(Intens): " + tavelox::textio::fmt_g(chi2, 10, 3) + "\n"), std::string::npos) << out;
  if (!GetParam().chi2_scaled) return;
  // A previous chi2 of 4 scales the variances by 4; the chi2 kept for the
  // next call is still that of the variances as given, so that the scaling
  // settles instead of swinging between 4 and chi2/4.
  job::Phase_Pattern(1, 1).Chi2_Intens = 4.0f;
  reflections::Laue_Reflection_List(1, 1, 2, 0);
  EXPECT_NEAR(pp.Chi2_Intens, chi2, 1.0e-3 * chi2);
}

INSTANTIATE_TEST_SUITE_P(Weights, Laue_Job,
                         ::testing::Values(Laue_Job_Case{"Plain", false}, Laue_Job_Case{"ScaledByChi2", true}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
