// Recovery of known values by the console program zt2k (a child process in
// a temporary folder of its own): a corundum pattern made from the program's
// own model at known values with Poisson counts
// (scripts/refine_recovery/gen_recovery_job.py) is refined from perturbed
// values of every kind the shipped examples leave fixed (Thompson-Cox-Hastings
// X and Y, asymmetry, preferred orientation, an occupancy) together with the
// usual ones; every refined value lands within 3 sigma of the truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "refine/testing/testing_job_runs.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TAVELOX_TEST_DATA);

using refine::testkit::read_file;
using refine::testkit::Refined;
using refine::testkit::refined_parameters;

int run_zt2k(const std::string& code) { return refine::testkit::run_program(ZT2K_PATH, code); }

class Console_Recovery : public refine::testkit::Run_Folder_Test {};

// Over 40 noise realisations of this job the scatter of every refined value
// matched its mean reported sigma within 0.81..1.21, so 3 sigma is a fair
// bound for the one committed realisation.
TEST_F(Console_Recovery, ProfileShapeAsymmetryOrientationAndOccupancyReturnToTheTruth) {
  for (const char* f : {"recovery_xray.vmf", "recovery_xray.dat"}) fs::copy_file(kData / f, f);
  ASSERT_EQ(run_zt2k("recovery_xray"), 0) << read_file("console.txt");
  EXPECT_NE(read_file("console.txt").find("Convergence reached at this CYCLE"), std::string::npos);
  const std::map<std::string, Refined> got = refined_parameters(read_file("recovery_xray.out"));
  std::istringstream truth(read_file(kData / "recovery_xray_true.txt"));
  int compared = 0;
  for (std::string l; std::getline(truth, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream f(l);
    std::string name;
    double value = 0.0;
    ASSERT_TRUE(static_cast<bool>(f >> name >> value)) << l;
    const auto r = got.find(name);
    ASSERT_NE(r, got.end()) << name << " is not among the refined parameters";
    EXPECT_GT(r->second.sigma, 0.0) << name;
    EXPECT_LE(std::fabs(r->second.value - value), 3.0 * r->second.sigma)
        << name << ": " << r->second.value << " +/- " << r->second.sigma << ", true " << value;
    ++compared;
  }
  EXPECT_EQ(compared, static_cast<int>(got.size())) << "refined parameters without a true value";
}

// The last "Global user-weigthed Chi2 (Bragg contrib.)" of a listing.
double global_chi2(const std::string& listing) {
  static const std::regex line(R"(Global user-weigthed Chi2 \(Bragg contrib\.\):\s+(\S+))");
  double chi2 = -1.0;
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), line); it != std::sregex_iterator(); ++it)
    chi2 = std::stod((*it)[1]);
  return chi2;
}

// The same pattern twice, as two patterns of equal weight sharing every
// parameter (scripts/refine_recovery/gen_recovery_joint.py): twice the data,
// so the same values with standard deviations 1/sqrt(2) of the single job's
// (each scaled by the root of its chi2 where that exceeds 1). The pattern
// weights add up to 1, and their mean normal matrix had listed the single
// job's deviations.
TEST_F(Console_Recovery, ThePatternTwiceHalvesEveryVariance) {
  for (const char* f : {"recovery_xray.vmf", "recovery_xray.dat", "recovery_xray_joint.vmf"})
    fs::copy_file(kData / f, f);
  fs::copy_file("recovery_xray.dat", "recovery_xray_twin.dat");
  ASSERT_EQ(run_zt2k("recovery_xray"), 0) << read_file("console.txt");
  ASSERT_EQ(run_zt2k("recovery_xray_joint"), 0) << read_file("console.txt");
  const std::string single_out = read_file("recovery_xray.out"), joint_out = read_file("recovery_xray_joint.out");
  const std::map<std::string, Refined> single = refined_parameters(single_out);
  const std::map<std::string, Refined> joint = refined_parameters(joint_out);
  const double chi2_single = global_chi2(single_out), chi2_joint = global_chi2(joint_out);
  ASSERT_GT(chi2_single, 0.0);
  ASSERT_GT(chi2_joint, 0.0);
  const double expect = std::sqrt(std::max(1.0, chi2_joint) / (2.0 * std::max(1.0, chi2_single)));
  ASSERT_EQ(single.size(), 21u);
  ASSERT_EQ(joint.size(), single.size());
  for (const auto& [name, s] : single) {
    const auto j = joint.find(name);
    ASSERT_NE(j, joint.end()) << name;
    EXPECT_LE(std::fabs(j->second.value - s.value), 0.01 * s.sigma)
        << name << ": " << j->second.value << " for " << s.value;
    // The listing prints about five digits of each deviation.
    EXPECT_NEAR(j->second.sigma / s.sigma, expect, 2e-3 * expect)
        << name << ": " << j->second.sigma << " against " << s.sigma;
  }
}

}  // namespace
