// Recovery of a known structure by the console program zt2k's simulated
// annealing (a child process in a temporary folder of its own): the F2 of
// two atoms in P 21 21 21, made from the program's own model at the true
// sites with Gaussian noise (scripts/refine_recovery/gen_search_recovery.py),
// searched from a random start over the six coordinates. The best solution
// must be the true structure up to the origins of the group's normaliser and
// the inversion, and its cost must be that of the hand it found (the
// anomalous terms of Cu and Cl tell the hands apart), as computed outside the
// program by direct summation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "refine/testing/testing_job_runs.h"

namespace {

namespace fs = std::filesystem;

using Site = std::array<double, 3>;

const fs::path kData = fs::path(TAVELOX_TEST_DATA);

using refine::testkit::read_file;

int run_zt2k(const std::string& code) { return refine::testkit::run_program(ZT2K_PATH, code); }

// The fixture's truth: cell edges, the images of every true site, the
// normaliser's origin shifts and the reference costs by name.
struct Truth {
  Site cell{};
  std::vector<std::vector<Site>> images;
  std::vector<Site> shifts;
  std::map<std::string, double> costs;
};

Truth read_truth(const fs::path& p) {
  Truth t;
  std::istringstream in(read_file(p));
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream f(l);
    std::string kind;
    f >> kind;
    if (kind == "cell") {
      f >> t.cell[0] >> t.cell[1] >> t.cell[2];
    } else if (kind == "image") {
      std::size_t atom = 0;
      Site s{};
      f >> atom >> s[0] >> s[1] >> s[2];
      if (t.images.size() < atom) t.images.resize(atom);
      t.images[atom - 1].push_back(s);
    } else if (kind == "shift") {
      Site s{};
      f >> s[0] >> s[1] >> s[2];
      t.shifts.push_back(s);
    } else if (kind == "cost") {
      std::string name;
      f >> name >> t.costs[name];
    }
  }
  return t;
}

// The distance (A) between two fractional positions of the orthorhombic
// cell, modulo whole lattice vectors.
double distance(const Site& a, const Site& b, const Site& cell) {
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = a[k] - b[k] - std::round(a[k] - b[k]);
    d2 += (d * cell[k]) * (d * cell[k]);
  }
  return std::sqrt(d2);
}

// The largest distance of the found sites from the true ones under the
// best origin shift, for one hand (+1 as found, -1 inverted through the
// origin).
double worst_distance(const std::vector<Site>& found, const Truth& t, int hand) {
  double best = std::numeric_limits<double>::infinity();
  for (const Site& shift : t.shifts) {
    double worst = 0.0;
    for (std::size_t n = 0; n < found.size(); ++n) {
      const Site q{hand * found[n][0] + shift[0], hand * found[n][1] + shift[1], hand * found[n][2] + shift[2]};
      double nearest = std::numeric_limits<double>::infinity();
      for (const Site& image : t.images[n]) nearest = std::min(nearest, distance(q, image, t.cell));
      worst = std::max(worst, nearest);
    }
    best = std::min(best, worst);
  }
  return best;
}

class Search_Recovery : public refine::testkit::Run_Folder_Test {};

// Over 40 annealing seeds of this job every best solution lay within
// 0.004 A of the true sites or of their inverted image (19 on the true
// hand), its cost at most 0.015 above the lowest near its hand and 0.006
// above the cost at the hand's exact sites (the search fits the noise a
// little, so it is often below that).
TEST_F(Search_Recovery, AnnealingFindsTheTwoSitesAndTheCostOfTheirHand) {
  for (const char* f : {"search_recovery.vmf", "search_recovery.int"}) fs::copy_file(kData / f, f);
  ASSERT_EQ(run_zt2k("search_recovery"), 0) << read_file("console.txt");
  const Truth truth = read_truth(kData / "search_recovery_true.txt");
  ASSERT_EQ(truth.images.size(), 2u);
  ASSERT_EQ(truth.shifts.size(), 8u);
  ASSERT_EQ(truth.costs.size(), 4u);

  // The best solution of the listing: its cost and the value row of its block.
  const std::string listing = read_file("search_recovery.out");
  static const std::regex sol(R"(Sol#: 1 <R-factor\(F2\)>:\s+(\S+) ::\s*\n.*\n.*\n(.*)\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(listing, m, sol)) << "no best solution in the listing";
  const double cost = std::stod(m[1]);
  std::istringstream row(m[2].str());
  std::vector<double> listed;
  for (double v = 0.0; row >> v;) listed.push_back(v);
  ASSERT_EQ(listed.size(), 6u) << m[2];

  // The updated control file carries the same solution.
  const std::string updated = read_file("search_recovery.new");
  std::vector<Site> found;
  for (const char* label : {"Cu1", "Cl1"}) {
    const std::regex line(std::string("\n") + label + R"(\s+\S+\s+(\S+)\s+(\S+)\s+(\S+))");
    ASSERT_TRUE(std::regex_search(updated, m, line)) << label << " is not in the updated control file";
    found.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3])});
  }
  for (std::size_t i = 0; i < listed.size(); ++i)
    EXPECT_NEAR(found[i / 3][i % 3], listed[i], 6e-5) << "coordinate " << i + 1;

  const double as_found = worst_distance(found, truth, 1), inverted = worst_distance(found, truth, -1);
  const bool same_hand = as_found <= inverted;
  EXPECT_LE(std::min(as_found, inverted), 0.01) << "as found " << as_found << " A, inverted " << inverted << " A";
  const double at_sites = truth.costs.at(same_hand ? "truth" : "inverted");
  const double lowest = truth.costs.at(same_hand ? "truth_min" : "inverted_min");
  EXPECT_GE(cost, lowest - 0.002) << (same_hand ? "true" : "inverted") << " hand";
  EXPECT_LE(cost, at_sites + 0.01) << (same_hand ? "true" : "inverted") << " hand";
  EXPECT_GE(cost, truth.costs.at("truth_min") - 0.002) << "a cost below the lowest near the true structure";
}

// A coordinate's limits that send it past the float range (limits of 1e38
// and 3e38) leave its phases without a finite value: every cost is then NaN, and
// the search says so on the screen and rejects such moves to its end (under
// the sanitizers the phase's quadrant was converted from NaN).
TEST_F(Search_Recovery, LimitsPastTheFloatRangeGiveNoFiniteCostAndTheSearchEnds) {
  fs::copy_file(kData / "search_recovery.int", "search_recovery.int");
  std::string vmf = read_file(kData / "search_recovery.vmf");
  const std::string row = "   5      0.0000      1.0000      0.1000   1  Y_Cl1";
  const std::size_t at = vmf.find(row);
  ASSERT_NE(at, std::string::npos);
  vmf.replace(at, row.size(), "   5      1e38        3e38        0.1000   1  Y_Cl1");
  std::ofstream("search_recovery.vmf") << vmf;
  ASSERT_EQ(run_zt2k("search_recovery"), 0) << read_file("console.txt");
  EXPECT_NE(read_file("console.txt").find("a configuration gave no finite cost; such moves are rejected"),
            std::string::npos);
}

// The sign of Cry chooses the data of the search, not the search: Cry -2
// is the grid search, which draws its trials as the Monte Carlo search does,
// and Cry -3 runs the annealing of Cry 3 (its seed fixed, the same solutions).
std::string with_cry(std::string vmf, const char* cry) {
  const std::string row = "   1   0   0   6   3   0   0\n";
  const std::size_t at = vmf.find(row);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) vmf.replace(at, row.size(), std::string("   1   0   0   6") + cry + "   0   0\n");
  return vmf;
}

std::string solution_lines(const std::string& listing) {
  std::string lines;
  std::istringstream in(listing);
  for (std::string l; std::getline(in, l);)
    if (l.find(" Sol#: ") != std::string::npos) lines += l + "\n";
  return lines;
}

TEST_F(Search_Recovery, GridSearchOfCryMinus2DrawsItsTrials) {
  fs::copy_file(kData / "search_recovery.int", "search_recovery.int");
  std::string vmf = with_cry(read_file(kData / "search_recovery.vmf"), "  -2");
  const std::size_t at = vmf.find("!  T_ini");
  ASSERT_NE(at, std::string::npos);
  vmf = vmf.substr(0, at) + "! Nconfg   Nsolu  Num_Ref  Nscalef\n     200       3       0       1\n";
  std::ofstream("search_recovery.vmf") << vmf;
  ASSERT_EQ(run_zt2k("search_recovery"), 0) << read_file("console.txt");
  const std::string console = read_file("console.txt");
  EXPECT_NE(console.find("**** GRID SEARCH FOR STARTING CONFIGURATION ****"), std::string::npos) << console;
  EXPECT_EQ(console.find("No configuration was kept"), std::string::npos) << console;
  const std::string listing = read_file("search_recovery.out");
  EXPECT_NE(listing.find(" => Montecarlo search for a number of "), std::string::npos);
  EXPECT_NE(listing.find("random configurations will be tested"), std::string::npos);
  for (const char* sol : {" Sol#: 1 ", " Sol#: 2 ", " Sol#: 3 "})
    EXPECT_NE(listing.find(sol), std::string::npos) << sol << " is not in the listing";
  EXPECT_NE(
      read_file("search_recovery.new").find("! Nconfg   Nsolu  Num_Ref  Nscalef\n     200       3       0       1\n"),
      std::string::npos);
}

TEST_F(Search_Recovery, AnnealingOfCryMinus3FindsTheSolutionsOfCry3) {
  fs::copy_file(kData / "search_recovery.int", "search_recovery.int");
  const std::string vmf = read_file(kData / "search_recovery.vmf");
  std::ofstream("search_recovery.vmf") << vmf;
  ASSERT_EQ(run_zt2k("search_recovery"), 0) << read_file("console.txt");
  const std::string plus = solution_lines(read_file("search_recovery.out"));
  ASSERT_NE(plus.find(" Sol#: 3 "), std::string::npos) << plus;
  std::ofstream("search_recovery.vmf") << with_cry(vmf, "  -3");
  ASSERT_EQ(run_zt2k("search_recovery"), 0) << read_file("console.txt");
  const std::string listing = read_file("search_recovery.out");
  EXPECT_EQ(solution_lines(listing), plus);
  EXPECT_NE(listing.find(" => Simulated Annealing for a number of "), std::string::npos);
  EXPECT_NE(listing.find("SYMBOLIC NAMES AND AVERAGE VALUES AND SIGMA OF PARAMETERS USED IN SIMULATED ANNEALING:"),
            std::string::npos);
  EXPECT_NE(read_file("search_recovery.new").find("! NCyclM   Nsolu Num_Ref Nscalef  NAlgor\n      30       3"),
            std::string::npos);
}

}  // namespace
