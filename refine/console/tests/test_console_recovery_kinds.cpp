// Recovery of known values by the console program zt2k (a child process in
// a temporary folder of its own) for the job kinds beside the constant-
// wavelength one: a neutron time-of-flight pattern and single-crystal
// integrated intensities, each made from the program's own model at known
// values with noise (scripts/refine_recovery/gen_recovery_kinds.py) and
// refined from perturbed values of many parameter kinds at once; every
// refined value lands within 3 sigma of the truth. The agreement factors of
// the intensities at the true values are checked against their definitions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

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

#include "platform/os/os_process.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TAVELOX_TEST_DATA);

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// zt2k with one argument in the current folder, its output to a file.
int run_zt2k(const std::string& code) {
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = dup(1), saved_err = dup(2), saved_in = dup(0);
  const int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = open("/dev/null", O_RDONLY);
  dup2(out, 1);
  dup2(out, 2);
  dup2(in, 0);
  const platform::os::StartResult r = platform::os::start_program({ZT2K_PATH, code}, platform::os::Wait::ForExit);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  dup2(saved_in, 0);
  for (int fd : {saved_out, saved_err, saved_in, out, in}) close(fd);
  return r.started ? r.exit_status : -2;
}

struct Refined {
  double value = 0.0, sigma = 0.0;
};

// The listing's last table of refined parameters.
std::map<std::string, Refined> refined_parameters(const std::string& listing) {
  std::map<std::string, Refined> out;
  const std::size_t table = listing.rfind("SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS");
  if (table == std::string::npos) return out;
  static const std::regex row(R"(Parameter number\s+\d+ :\s+(\S+)\s+(\S+?)\s*\( \+/-\s+(\S+)\s*\))");
  std::istringstream in(listing.substr(table));
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_search(l, m, row)) out[m[1]] = {std::stod(m[2]), std::stod(m[3])};
  }
  return out;
}

// "name value" lines of a fixture, '#' lines skipped.
std::vector<std::pair<std::string, double>> named_values(const fs::path& p) {
  std::vector<std::pair<std::string, double>> out;
  std::istringstream in(read_file(p));
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream f(l);
    std::string name;
    double value = 0.0;
    if (f >> name >> value) out.emplace_back(name, value);
  }
  return out;
}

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

class Console_Recovery_Kinds : public ::testing::Test {
 protected:
  fs::path home_, folder_;
  void SetUp() override {
    home_ = fs::current_path();
    std::string t = (fs::temp_directory_path() / "tavelox_recovery_kinds_XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    folder_ = t;
    fs::current_path(folder_);
  }
  void TearDown() override {
    fs::current_path(home_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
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
