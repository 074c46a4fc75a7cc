// Code multipliers of the items of the integrated-intensity routes: a code
// such as 70.50 refines the parameter p with Ext1 = 0.5 p, so that the shift
// of the item is the multiplier times that of p and its listed sigma the
// multiplier's size times that of p. A whole job with an item coded 0.50
// lists the same value and sigma of the item as the job coded 1.00. The jobs
// (code_multipliers/): noise-free corundum intensities, monochromatic
// (mono.vmf), an obverse/reverse twin of two domains (twin.vmf) and a Laue
// set with no corrections but extinction (laue.vmf), all started away from
// the generating values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

struct Listed {
  double value = 0.0, sigma = 0.0;
};

struct Multiplier_Case {
  const char* name;
  const char* job;   // control file of code_multipliers/ (and its data files)
  const char* code;  // the item's code line in the control file, coded 1.00
  const char* half;  // the same line coded 0.50
  int number;        // the item's parameter number
};
void PrintTo(const Multiplier_Case& c, std::ostream* os) { *os << c.name; }

class Code_Multiplier : public ::testing::TestWithParam<Multiplier_Case> {
 protected:
  void TearDown() override {
    refine::job::Reset_Run_Files();
    for (const fs::path& f : folders_) fs::remove_all(f);
  }
  // Runs the job with the control text as given, or with the item coded 0.50,
  // and returns the item's value and sigma the cycles leave for the listing.
  Listed run(bool half) {
    const Multiplier_Case& c = GetParam();
    refine::job::Reset_Front_End();
    folder_ = fs::temp_directory_path() /
              ("integrated_multiplier_" + std::to_string(::getpid()) + "_" + c.name + (half ? "_half" : "_one"));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    folders_.push_back(folder_);
    std::string control = read_file(kData / "code_multipliers" / (std::string(c.job) + ".vmf"));
    if (half) {
      const std::size_t at = control.find(c.code);
      EXPECT_NE(at, std::string::npos) << c.code;
      if (at != std::string::npos) control.replace(at, std::string(c.code).size(), c.half);
    }
    std::ofstream(folder_ / (std::string(c.job) + ".vmf"), std::ios::binary) << control;
    for (const auto& f : fs::directory_iterator(kData / "code_multipliers"))
      if (f.path().extension() != ".vmf" && f.path().stem().string().rfind(c.job, 0) == 0)
        fs::copy_file(f.path(), folder_ / f.path().filename());
    const fs::path previous = fs::current_path();
    fs::current_path(folder_);
    auto& files = refine::job::Job().Files;
    files.Control_Code = c.job;
    files.Data_File_Names[0] = c.job;
    files.Data_File_Extensions[0] = "";
    refine::cycle::Cycle_Services().Final_Calculations_Output = [](int) {};
    refine::cycle::Run_Job(0);
    fs::current_path(previous);
    const auto& fe = refine::job::recording_front_end();
    EXPECT_FALSE(fe.stop_requested()) << fe.stop_text();
    refine::job::Reset_Run_Files();
    const auto& a = refine::job::Job().Arrays;
    const auto n = static_cast<std::size_t>(c.number);
    if (n >= a.VALX.size() || n >= a.SVALX.size()) return {};
    return {a.VALX(n), a.SVALX(n)};
  }
  fs::path folder_;
  std::vector<fs::path> folders_;  // every run's, taken away at the end
};

TEST_P(Code_Multiplier, HalfCodedItemListsTheValueAndSigmaOfTheItemCodedOne) {
  const Listed a = run(false);
  const Listed b = run(true);
  ASSERT_GT(a.sigma, 0.0);
  EXPECT_NEAR(b.sigma, a.sigma, 1.0e-3 * a.sigma);
  EXPECT_NEAR(b.value, a.value, 1.0e-3 * a.sigma);
}

INSTANTIATE_TEST_SUITE_P(
    Items, Code_Multiplier,
    ::testing::Values(Multiplier_Case{"MonochromaticScale", "mono", "    61.00      0.00", "    60.50      0.00", 6},
                      Multiplier_Case{"MonochromaticExt1", "mono", "    71.00      0.00", "    70.50      0.00", 7},
                      Multiplier_Case{"TwinScale", "twin", "    61.00     81.00", "    60.50     81.00", 6},
                      Multiplier_Case{"TwinDomainFraction", "twin", "    61.00     81.00", "    61.00     80.50", 8},
                      Multiplier_Case{"TwinExt1", "twin", "    71.00      0.00", "    70.50      0.00", 7},
                      Multiplier_Case{"LaueScale", "laue", "    61.00      0.00      0.00", "    60.50      0.00      0.00", 6},
                      Multiplier_Case{"LaueExt1", "laue", "    71.00      0.00", "    70.50      0.00", 7}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
