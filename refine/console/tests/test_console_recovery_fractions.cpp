// The weight fractions of a two-phase job as the console program zt2k lists
// them (recovery_fractions.vmf: the shipped two-phase example, ceria and zinc
// oxide, on its pattern, with the inverse matrix listed;
// scripts/refine_recovery/gen_recovery_fractions.py): each fraction against
// W_i = S_i ATZ_i V_i / sum_j S_j ATZ_j V_j of the listed values, and its
// deviation against the propagation through the listed inverse matrix and
// the scatter over 200 noise realisations of the job.
#include <gtest/gtest.h>

#include <array>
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

using refine::testkit::inverse_matrix;
using refine::testkit::read_file;
using refine::testkit::Refined;
using refine::testkit::refined_parameters;

int run_zt2k(const std::string& code) { return refine::testkit::run_program(ZT2K_PATH, code); }
const fs::path kExample = fs::path(TAVELOX_EXAMPLES_DIR) / "two_phases" / "two_phases.dat";

// One phase of the BRAGG summary: the weight fraction (%), its deviation
// and the cell-content mass.
struct Phase_Fraction {
  double W = 0.0, sW = 0.0, ATZ = 0.0;
};

std::vector<Phase_Fraction> phase_fractions(const std::string& listing) {
  std::vector<Phase_Fraction> out;
  static const std::regex fract(R"(Fract\(%\):\s*(\S+)\(\s*(\S+)\))"), atz(R"(ATZ:\s*(\S+))");
  const std::size_t at = listing.rfind("BRAGG R-Factors and weight fractions for Pattern #");
  if (at == std::string::npos) return out;
  std::istringstream in(listing.substr(at));
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_search(l, m, fract)) out.push_back({std::stod(m[1]), std::stod(m[2]), 0.0});
    if (std::regex_search(l, m, atz) && !out.empty()) out.back().ATZ = std::stod(m[1]);
  }
  return out;
}

class Console_Recovery_Fractions : public refine::testkit::Run_Folder_Test {
 protected:
  std::string out_;
  std::map<std::string, Refined> got_;
  std::vector<Phase_Fraction> fr_;
  void SetUp() override {
    Run_Folder_Test::SetUp();
    if (HasFatalFailure()) return;
    fs::copy_file(kData / "recovery_fractions.vmf", "recovery_fractions.vmf");
    fs::copy_file(kExample, "two_phases.dat");
    ASSERT_EQ(run_zt2k("recovery_fractions"), 0) << read_file("console.txt");
    out_ = read_file("recovery_fractions.out");
    got_ = refined_parameters(out_);
    ASSERT_EQ(got_.size(), 20u);
    fr_ = phase_fractions(out_);
    ASSERT_EQ(fr_.size(), 2u);
  }
  double value(const char* name) const { return got_.at(name).value; }
  // S_i ATZ_i V_i of both phases: cubic ceria, hexagonal zinc oxide.
  std::array<double, 2> masses() const {
    const double a1 = value("Cell_A_ph1_pat1"), a2 = value("Cell_A_ph2_pat1"), c2 = value("Cell_C_ph2_pat1");
    return {value("Scale_ph1_pat1") * fr_[0].ATZ * a1 * a1 * a1,
            value("Scale_ph2_pat1") * fr_[1].ATZ * std::sqrt(3.0) / 2.0 * a2 * a2 * c2};
  }
};

// The listing prints two decimals of each fraction.
TEST_F(Console_Recovery_Fractions, FractionsFollowTheRefinedScalesCellsAndMasses) {
  const auto w = masses();
  EXPECT_NEAR(fr_[0].W, 100.0 * w[0] / (w[0] + w[1]), 0.006);
  EXPECT_NEAR(fr_[1].W, 100.0 * w[1] / (w[0] + w[1]), 0.006);
  EXPECT_NEAR(fr_[0].W + fr_[1].W, 100.0, 0.011);
}

// W_1 + W_2 = 100 %: both fractions have one deviation. Through the listed
// covariance of the two scales and three cell parameters it is 0.383 % here;
// the listing leaves out the scales' correlation (-0.04 for this job). Over
// 200 realisations W_1 scattered by 0.352 % (sampling error about 5 %, the
// listed deviation 0.37 to 0.38 in every one). Without the term of the
// phase's own share in the sum the deviations would be 0.457 % and 0.990 %.
TEST_F(Console_Recovery_Fractions, DeviationMatchesThePropagationAndTheScatter) {
  EXPECT_DOUBLE_EQ(fr_[0].sW, fr_[1].sW);
  const char* names[] = {"Scale_ph1_pat1", "Cell_A_ph1_pat1", "Scale_ph2_pat1", "Cell_A_ph2_pat1", "Cell_C_ph2_pat1"};
  const auto w = masses();
  const double S = w[0] + w[1], d1 = 100.0 * w[1] / (S * S), d2 = -100.0 * w[0] / (S * S);
  // dW_1 / d(parameter) in the order of names.
  const double J[] = {d1 * w[0] / value(names[0]), d1 * 3.0 * w[0] / value(names[1]), d2 * w[1] / value(names[2]),
                      d2 * 2.0 * w[1] / value(names[3]), d2 * w[1] / value(names[4])};
  const auto C = inverse_matrix(out_, static_cast<int>(got_.size()));
  ASSERT_EQ(C.size(), got_.size()) << "no inverse matrix listed";
  double var = 0.0;
  for (int p = 0; p < 5; ++p)
    for (int q = 0; q < 5; ++q) {
      const auto i = static_cast<std::size_t>(got_.at(names[p]).number - 1);
      const auto j = static_cast<std::size_t>(got_.at(names[q]).number - 1);
      var += J[p] * C[i][j] * J[q];
    }
  // Two decimals listed (0.005) and the scales' correlation left out (about 2 %).
  EXPECT_NEAR(fr_[0].sW, std::sqrt(var), 0.015) << "propagated " << std::sqrt(var);
  EXPECT_NEAR(fr_[0].sW, 0.352, 0.05) << "scatter over the realisations";
}

}  // namespace
