// Quantities the console program zt2k derives from the covariance of the
// recovery job (recovery_derived.vmf on recovery_xray.dat,
// scripts/refine_recovery/gen_recovery_derived.py): the cell volume's
// deviation, the listed correlations and the distance report's deviations,
// against the listed inverse matrix and the scatter over 200 noise
// realisations of the job.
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

using refine::testkit::inverse_matrix;
using refine::testkit::read_file;
using refine::testkit::Refined;
using refine::testkit::refined_parameters;

int run_zt2k(const std::string& code) { return refine::testkit::run_program(ZT2K_PATH, code); }

class Console_Recovery_Derived : public refine::testkit::Run_Folder_Test {
 protected:
  std::string out_;
  std::map<std::string, Refined> got_;
  void SetUp() override {
    Run_Folder_Test::SetUp();
    if (HasFatalFailure()) return;
    for (const char* f : {"recovery_derived.vmf", "recovery_xray.dat"}) fs::copy_file(kData / f, f);
    ASSERT_EQ(run_zt2k("recovery_derived"), 0) << read_file("console.txt");
    out_ = read_file("recovery_derived.out");
    got_ = refined_parameters(out_);
    ASSERT_EQ(got_.size(), 21u);
  }
  // The correlation of two refined parameters from the listed inverse matrix.
  double correlation(const std::string& p, const std::string& q) const {
    const auto r = inverse_matrix(out_, static_cast<int>(got_.size()));
    const auto i = static_cast<std::size_t>(got_.at(p).number - 1), j = static_cast<std::size_t>(got_.at(q).number - 1);
    if (r.size() != got_.size()) return NAN;
    return r[i][j] / std::sqrt(std::fabs(r[i][i] * r[j][j]));
  }
};

// Hexagonal cell: V = sqrt(3)/2 a^2 c with a = b one parameter, so
// (sV/V)^2 = 4 (sa/a)^2 + (sc/c)^2 + 4 rho sa sc/(a c); for this job the
// correlation rho of a and c (of the metric coefficients A and C alike) is
// about 0.5 and the deviation 0.0071, where the three sides taken as
// independent give 0.0048. Over the realisations V scattered by 0.00677
// (about 5 % sampling error).
TEST_F(Console_Recovery_Derived, VolumeDeviationCountsTheSharedSideAndTheCellCorrelation) {
  const Refined a = got_.at("Cell_A_ph1_pat1"), c = got_.at("Cell_C_ph1_pat1");
  static const std::regex vol(R"(Vol:\s*(\S+)\(\s*(\S+)\))");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out_, m, vol));
  const double listed = std::stod(m[1]), listed_sigma = std::stod(m[2]);
  const double v = std::sqrt(3.0) / 2.0 * a.value * a.value * c.value;
  EXPECT_NEAR(listed, v, 1e-3);
  const double rho = correlation("Cell_A_ph1_pat1", "Cell_C_ph1_pat1");
  ASSERT_TRUE(std::isfinite(rho)) << "no inverse matrix listed";
  EXPECT_GT(rho, 0.3);
  const double ra = a.sigma / a.value, rc = c.sigma / c.value;
  const double sigma = v * std::sqrt(4.0 * ra * ra + rc * rc + 4.0 * rho * ra * rc);
  // The listing prints three decimals of the deviation.
  EXPECT_NEAR(listed_sigma, sigma, 6e-4) << "propagated " << sigma;
  EXPECT_NEAR(listed_sigma, 0.00677, 0.0015) << "scatter over the realisations";
}

// Biso and occupancy of the oxygen: the listed correlation is the one of the
// listed inverse matrix and the one of the realisations (0.824 over 200 of
// them, sampling error about 0.023).
TEST_F(Console_Recovery_Derived, ListedCorrelationMatchesTheMatrixAndTheScatter) {
  static const std::regex line(R"(Correlation of parameter:\s+Biso_O_ph1\s+with:\s+Occ_O_ph1\s+->\s+(-?\d+)%)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out_, m, line)) << "Biso_O_ph1 with Occ_O_ph1 not listed";
  const int listed = std::stoi(m[1]);
  const double rho = correlation("Biso_O_ph1", "Occ_O_ph1");
  ASSERT_TRUE(std::isfinite(rho)) << "no inverse matrix listed";
  EXPECT_NEAR(listed, 100.0 * rho, 1.0);
  EXPECT_NEAR(listed, 82.4, 7.0) << "correlation over the realisations";
}

// The listed "value(esd)" of each "(  A   )-(  B   ):" row of the distances
// to atom `at` in the distance report, as (label B, value, esd).
struct Listed_Distance {
  std::string to;
  double d = 0.0, sd = 0.0;
};
std::vector<Listed_Distance> listed_distances(const std::string& report, const std::string& at) {
  std::vector<Listed_Distance> out;
  const std::size_t from = report.find("Distances less than  3.2000  to atom: " + at);
  if (from == std::string::npos) return out;
  const std::size_t to = report.find("Angles around atom", from);
  static const std::regex row(R"(\(\s*\S+\s*\)-\(\s*(\S+)\s*\):\s*(\d+\.(\d+))\((\d+)\))");
  const std::string block = report.substr(from, to - from);
  for (auto it = std::sregex_iterator(block.begin(), block.end(), row); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    out.push_back({m[1], std::stod(m[2]), std::stod(m[4]) * std::pow(10.0, -static_cast<double>(m[3].length()))});
  }
  return out;
}

// The distance report of the refined corundum (recovery_derived_1.dis): the
// deviations of the O-O and Al-O distances around O, one for all the
// symmetry-equivalent rows. O-O 2.8650 depends on x_O alone: over 200
// realisations of the job it scattered by 0.00122 with x_O scattering by
// 0.000265, so with the report's x_O deviation 0.0003 (rounded to one digit
// when written) it is 0.00122 * 0.0003 / 0.000265 = 0.00138 (about 10 %
// sampling error). The Al-O distances also depend on z_Al, which correlates
// with x_O by -0.53 over the realisations, a correlation the report cannot
// know (its inputs are deviations only; with it the scatter 0.00079 and
// 0.00053 is reproduced): they are checked against the numpy propagation of
// the report's own inputs (x_O 0.3064(3), z_Al 0.35219(6), a = b 4.75893(5),
// c 12.99102(15); scripts/crystal/geometry_image_sigma.py), 0.00118 and
// 0.00079. The 60-degree angles of the O triangle around the three-fold axis
// are listed without deviation.
TEST_F(Console_Recovery_Derived, DistanceReportDeviationsFollowTheAtomsOwnCoordinates) {
  const std::string report = read_file("recovery_derived_1.dis");
  const auto rows = listed_distances(report, "  O ");
  ASSERT_FALSE(rows.empty()) << report.substr(0, 2000);
  struct Case {
    const char* to;
    double d, expected, tolerance;
  };
  // Two digits of each deviation are listed: 1.378 -> (14), 1.179 -> (12), 0.792 -> (8).
  for (const Case& c : {Case{"O", 2.8650, 0.00122 * 0.0003 / 0.000265, 0.10 * 0.00138},
                        Case{"Al", 1.9719, 0.001179, 0.00006}, Case{"Al", 1.8541, 0.000792, 0.00006}}) {
    SCOPED_TRACE(std::string(c.to) + " " + std::to_string(c.d));
    int n = 0;
    for (const Listed_Distance& r : rows) {
      if (r.to != c.to || std::fabs(r.d - c.d) > 2e-4) continue;
      ++n;
      EXPECT_NEAR(r.sd, c.expected, c.tolerance) << r.d;
    }
    EXPECT_GE(n, 2);
  }
  static const std::regex sixty(R"(\(  O   \)-\(  O   \)-\(  O   \): 60\.0+\s*\n)");
  EXPECT_TRUE(std::regex_search(report, sixty)) << "the 60-degree angles fixed by the three-fold axis";
}

}  // namespace
