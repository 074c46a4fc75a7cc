// Recovery of known values by the console program zt2k (a child process in
// a temporary folder of its own) for the job kinds beside the constant-
// wavelength one: a neutron time-of-flight pattern and single-crystal
// integrated intensities, each made from the program's own model at known
// values with noise (scripts/refine_recovery/gen_recovery_kinds.py) and
// refined from perturbed values of many parameter kinds at once; every
// refined value lands within 3 sigma of the truth. The agreement factors of
// the intensities at the true values are checked against their definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "refine/testing/testing_job_runs.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TAVELOX_TEST_DATA);

using refine::testkit::named_values;
using refine::testkit::read_file;
using refine::testkit::Refined;
using refine::testkit::refined_parameters;

int run_zt2k(const std::string& code) { return refine::testkit::run_program(ZT2K_PATH, code); }

// The value after the last "label :" of a text, NaN when there is none.
double last_value_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.rfind(label);
  if (at == std::string::npos) return std::nan("");
  std::istringstream in(text.substr(at + label.size()));
  std::string colon;
  double v = std::nan("");
  in >> colon >> v;
  return v;
}

class Console_Recovery_Kinds : public refine::testkit::Run_Folder_Test {
 protected:
  void SetUp() override {
    Run_Folder_Test::SetUp();
    if (HasFatalFailure()) return;
  }

  // Runs the job from its fixtures and compares every refined value with
  // the truth of <code>_true.txt.
  void expect_recovery(const std::string& code, std::initializer_list<const char*> files) {
    for (const char* f : files) fs::copy_file(kData / f, f);
    ASSERT_EQ(run_zt2k(code), 0) << read_file("console.txt");
    EXPECT_NE(read_file("console.txt").find("Convergence reached at this CYCLE"), std::string::npos);
    const std::map<std::string, Refined> got = refined_parameters(read_file(code + ".out"));
    const auto truth = named_values(kData / (code + "_true.txt"));
    ASSERT_FALSE(truth.empty());
    for (const auto& [name, value] : truth) {
      const auto r = got.find(name);
      ASSERT_NE(r, got.end()) << name << " is not among the refined parameters";
      EXPECT_GT(r->second.sigma, 0.0) << name;
      EXPECT_LE(std::fabs(r->second.value - value), 3.0 * r->second.sigma)
          << name << ": " << r->second.value << " +/- " << r->second.sigma << ", true " << value;
    }
    EXPECT_EQ(truth.size(), got.size()) << "refined parameters without a true value";
  }
};

// Over 50 noise realisations of this job the scatter of every refined value
// matched its mean reported sigma within 0.78..1.12 (alph0 and alph1 of the
// rise, beta0 and beta1 of the decay, Sig-1, Sig-2, Gam-1, Zero, Dtt1, Dtt2,
// the absorption, positions and displacements), so 3 sigma is a fair bound.
TEST_F(Console_Recovery_Kinds, TimeOfFlightCalibrationProfileAndAbsorptionReturnToTheTruth) {
  expect_recovery("recovery_tof", {"recovery_tof.vmf", "recovery_tof.dat"});
}

// Over 1500 realisations the scatter of the scale, the extinction, the
// positions and the anisotropic displacements matched the mean reported
// sigma within 0.97..0.99.
TEST_F(Console_Recovery_Kinds, SingleCrystalScaleExtinctionPositionsAndDisplacementsReturnToTheTruth) {
  expect_recovery("recovery_crystal", {"recovery_crystal.vmf", "recovery_crystal.int"});
}

// R(F2), wR(F2), R(F) and the chi-square of the intensities at the true
// values, nothing refined, against the generator's sums over the observed
// reflections; the screen prints them with four decimals.
TEST_F(Console_Recovery_Kinds, SingleCrystalAgreementFactorsAtTheTruthFollowTheirDefinitions) {
  for (const char* f : {"recovery_crystal_truth.vmf", "recovery_crystal.int"}) fs::copy_file(kData / f, f);
  ASSERT_EQ(run_zt2k("recovery_crystal_truth"), 0) << read_file("console.txt");
  const std::string screen = read_file("console.txt");
  const std::map<std::string, std::string> label = {
      {"RF2", "RF2 -factor"}, {"RF2w", "RF2w-factor"}, {"RF", "RF  -factor"}, {"Chi2", "Chi2(Intens)"}};
  const auto expected = named_values(kData / "recovery_crystal_agreement.txt");
  ASSERT_EQ(expected.size(), 4u);
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(last_value_after(screen, label.at(name)), value, 1.0e-4 + 1.0e-5 * value);
  }
}

}  // namespace
