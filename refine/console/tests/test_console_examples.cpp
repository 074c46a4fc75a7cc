// The shipped examples, refined end to end by the console program zt2k
// started as a child process in a temporary folder of its own: each job
// converges, recovers every refined parameter within 3 sigma of the value
// that made its pattern (examples/<job>/true_values.txt, written by
// scripts/examples/simulate_examples.py), reaches chi2 0.8..1.3 and an Rwp
// within 10 % of the expected R of counting statistics, and leaves the
// listing, summary, profile and new control files; the profile file's
// columns are the observed counts and a calculated profile whose chi2 is the
// job's; the new control file starts a run that converges at once and moves
// no parameter by more than 0.1 sigma, as does a second start at the true
// values; the two-stage job reaches the values in two runs; the far start
// reaches them in one; an impossible start (a scale
// that overflows the first cycle's chi2) ends with the divergence message and
// leaves its control file byte for byte; a result file that cannot be
// written fails the run; a sequence of three files gives at each step the
// results of a single job started from the previous step's new control
// file, and a step that fails ends the sequence keeping the previous step's
// control file.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "refine/testing/testing_job_runs.h"
#include "testing/test_support_other_user.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(TAVELOX_EXAMPLES_DIR);
const fs::path kData = fs::path(TAVELOX_TEST_DATA);

using refine::testkit::read_file;
using refine::testkit::Refined;
using refine::testkit::refined_parameters;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// What one run of zt2k left.
struct Job_Run {
  int status = -1;
  std::string console;  // standard output and standard error
  double seconds = 0.0;
  std::vector<std::string> lines() const { return split_lines(console); }
  bool says(const std::string& text) const { return console.find(text) != std::string::npos; }
  std::string last_line() const {
    const auto l = lines();
    for (auto it = l.rbegin(); it != l.rend(); ++it)
      if (it->find_first_not_of(' ') != std::string::npos) return *it;
    return "";
  }
};

// zt2k with the given arguments in the current folder, its standard output
// and error going to a file, its standard input empty.
Job_Run run_zt2k(const std::vector<std::string>& args) {
  std::cout.flush();
  const auto t0 = std::chrono::steady_clock::now();
  const int status = refine::testkit::run_program(ZT2K_PATH, args);
  const auto t1 = std::chrono::steady_clock::now();
  Job_Run run;
  run.status = status;
  run.console = read_file("console.txt");
  run.seconds = std::chrono::duration<double>(t1 - t0).count();
  return run;
}

// The true values of an example, by the program's symbolic names.
std::map<std::string, double> true_values(const fs::path& file) {
  std::map<std::string, double> v;
  std::istringstream in(read_file(file));
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream f(l);
    std::string name;
    double x = 0.0;
    if (f >> name >> x) v[name] = x;
  }
  return v;
}

// The first agreement line of the summary: profile R-factors over all
// points (not corrected for background) and the chi2.
struct Agreement {
  double Rp = -1, Rwp = -1, Rexp = -1, Chi2 = -1;
};
Agreement agreement(const std::string& summary) {
  static const std::regex line(R"(=> Rp:\s*(\S+)\s+Rwp:\s*(\S+)\s+Rexp:\s*(\S+)\s+Chi2:\s*(\S+))");
  std::smatch m;
  Agreement a;
  if (std::regex_search(summary, m, line))
    a = {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
  return a;
}

// Weight fractions (%) and their sigmas in the order of the phases.
std::vector<Refined> fractions(const std::string& listing) {
  static const std::regex f(R"(Fract\(%\):\s*(\S+)\(\s*(\S+)\))");
  std::vector<Refined> out;
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), f); it != std::sregex_iterator(); ++it)
    out.push_back({.value = std::stod((*it)[1]), .sigma = std::stod((*it)[2])});
  return out;
}

// The points of an X,Y,Sigma file.
struct Points {
  std::vector<double> x, y, s;
};
Points data_points(const fs::path& file) {
  Points p;
  std::istringstream in(read_file(file));
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '!' || l.rfind("XYDATA", 0) == 0) continue;
    std::istringstream f(l);
    double a = 0, b = 0, c = 0;
    if (f >> a >> b >> c) {
      p.x.push_back(a);
      p.y.push_back(b);
      p.s.push_back(c);
    }
  }
  return p;
}

// The first cycle's largest shift over eps sigma, as the console reports it
// ("Conv. not yet reached -> [Max] Shift(name)/(eps*Sigma)= r"); 0 when the
// first cycle converged.
double first_shift_ratio(const Job_Run& r) {
  static const std::regex shift(R"(Shift\(\S+\)/\(eps\*Sigma\)=\s*(\S+))");
  for (const std::string& l : r.lines()) {
    if (l.find("Convergence reached at this CYCLE") != std::string::npos) return 0.0;
    std::smatch m;
    if (std::regex_search(l, m, shift)) return std::stod(m[1]);
  }
  return 1.0e9;
}

int cycles_to_convergence(const Job_Run& r) {
  static const std::regex conv(R"(Convergence reached at this CYCLE !+: CYCLE No\.\s+(\d+))");
  std::smatch m;
  if (std::regex_search(r.console, m, conv)) return std::stoi(m[1]);
  return -1;
}

// A folder of the test's own, entered for the test and removed afterwards.
class Console_Examples : public ::testing::Test {
 protected:
  fs::path home_, folder_;
  void SetUp() override {
    home_ = fs::current_path();
    std::string t = (fs::temp_directory_path() / "tavelox_examples_XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    folder_ = t;
    fs::current_path(folder_);
  }
  void TearDown() override {
    fs::current_path(home_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  void copy_example(const std::string& name) {
    for (const auto& e : fs::directory_iterator(kExamples / name)) fs::copy_file(e.path(), e.path().filename());
  }
};

// The checks of a finished job that should have reached the true values.
void expect_refined_to_the_truth(const std::string& code, const Job_Run& run, const fs::path& truth_file) {
  SCOPED_TRACE(code);
  EXPECT_EQ(run.status, 0) << run.last_line();
  EXPECT_EQ(run.last_line(), " => END");
  EXPECT_TRUE(run.says("Convergence reached at this CYCLE")) << run.console;
  EXPECT_FALSE(run.says("DIVERGENCE"));
  for (const char* ext : {".out", ".sum", ".prf", ".new"}) EXPECT_TRUE(fs::exists(code + ext)) << code << ext;

  const std::map<std::string, double> truth = true_values(truth_file);
  const std::string listing = read_file(code + ".out");
  const std::map<std::string, Refined> got = refined_parameters(listing);
  ASSERT_FALSE(got.empty()) << "no table of refined parameters in " << code << ".out";
  for (const auto& [name, r] : got) {
    const auto t = truth.find(name);
    ASSERT_NE(t, truth.end()) << name << " has no true value";
    EXPECT_GT(r.sigma, 0.0) << name;
    EXPECT_LE(std::fabs(r.value - t->second), 3.0 * r.sigma)
        << name << ": " << r.value << " +/- " << r.sigma << ", true " << t->second;
  }
  // Every parameter the script refines is refined.
  for (const auto& [name, v] : truth) {
    if (name.rfind("Fraction_", 0) == 0 || name == "Chi2_true" || name == "Rexp") continue;
    EXPECT_TRUE(got.count(name)) << name << " is not among the refined parameters";
  }
  // Phase fractions of a multi-phase job.
  const std::vector<Refined> fr = fractions(listing);
  for (std::size_t p = 0; p < fr.size(); ++p) {
    const auto t = truth.find("Fraction_ph" + std::to_string(p + 1));
    if (t == truth.end()) continue;
    EXPECT_LE(std::fabs(fr[p].value - t->second), 3.0 * fr[p].sigma) << "fraction of phase " << p + 1;
  }

  const Agreement a = agreement(read_file(code + ".sum"));
  EXPECT_GE(a.Chi2, 0.8);
  EXPECT_LE(a.Chi2, 1.3);
  ASSERT_GT(a.Rexp, 0.0);
  EXPECT_LE(std::fabs(a.Rwp / a.Rexp - 1.0), 0.10) << "Rwp " << a.Rwp << " Rexp " << a.Rexp;
  // The expected R is the one of counting statistics over these counts.
  EXPECT_NEAR(a.Rexp, truth.at("Rexp"), 0.02 * truth.at("Rexp"));
}

// The profile file (tab-separated columns after four heading lines): the
// observed column holds the data file's counts, the calculated column a
// profile whose weighted residual is the job's chi2, the difference column
// their difference less a constant, the background column below both.
void expect_profile_columns(const std::string& code, const Points& data, int refined) {
  SCOPED_TRACE(code + ".prf");
  const std::vector<std::string> lines = split_lines(read_file(code + ".prf"));
  ASSERT_GT(lines.size(), 4u);
  std::istringstream counts(lines[1]);
  int phases = 0, points = 0;
  counts >> phases >> points;
  ASSERT_EQ(points, static_cast<int>(data.x.size()));
  EXPECT_NE(lines[3].find("2Theta\tYobs\tYcal\tYobs-Ycal\tBackg"), std::string::npos) << lines[3];
  double residual = 0.0, offset = 0.0, scale = 0.0;
  for (int i = 0; i < points; ++i) {
    std::vector<double> c;
    std::istringstream f(lines[static_cast<std::size_t>(4 + i)]);
    std::string cell;
    for (int k = 0; k < 5 && std::getline(f, cell, '\t'); ++k) c.push_back(std::stod(cell));
    ASSERT_EQ(c.size(), 5u) << "line " << 5 + i;
    const auto u = static_cast<std::size_t>(i);
    EXPECT_NEAR(c[0], data.x[u], 5e-5) << i;
    // One scale for all the columns (1 unless the counts need a wider field).
    if (i == 0) scale = c[1] / data.y[u];
    EXPECT_NEAR(c[1], scale * data.y[u], 0.051 * std::max(1.0, scale)) << i;
    const double d = (c[1] - c[2]) - c[3];
    if (i == 0) offset = d;
    EXPECT_NEAR(d, offset, 0.11 * std::max(1.0, scale)) << i;
    const double r = (c[1] - c[2]) / scale / data.s[u];
    residual += r * r;
  }
  const double chi2 = residual / (points - refined);
  const Agreement a = agreement(read_file(code + ".sum"));
  // The file is written from the last cycle's profile, before its shifts.
  EXPECT_NEAR(chi2, a.Chi2, 0.02 + 0.01 * a.Chi2) << "chi2 of the columns " << chi2;
}

struct Example_Case {
  const char* name;
};
void PrintTo(const Example_Case& c, std::ostream* os) { *os << c.name; }

class Console_Example_Jobs : public Console_Examples, public ::testing::WithParamInterface<Example_Case> {};

TEST_P(Console_Example_Jobs, RefinesToTheTrueValuesAndRestartsFromItsNewFile) {
  const std::string code = GetParam().name;
  copy_example(code);
  const Points data = data_points(code + ".dat");
  ASSERT_FALSE(data.x.empty());
  const Job_Run run = run_zt2k({code});
  std::cout << "[ wall time ] " << code << ": " << run.seconds << " s\n";
  expect_refined_to_the_truth(code, run, "true_values.txt");
  if (::testing::Test::HasFatalFailure()) return;
  const int refined = static_cast<int>(refined_parameters(read_file(code + ".out")).size());
  expect_profile_columns(code, data, refined);

  // The new control file read again: the values stand. The intensity factor
  // of each reflection (Lorentz-polarisation, absorption) follows the cell
  // from cycle to cycle, so where a run started does not show in its end.
  const std::string first_out = read_file(code + ".out");
  fs::copy_file(code + ".new", code + ".vmf", fs::copy_options::overwrite_existing);
  const Job_Run again = run_zt2k({code});
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(again.says("Convergence reached at this CYCLE")) << again.console;
  EXPECT_LE(cycles_to_convergence(again), 2);
  // Largest first-cycle shift over sigma (eps = 0.1 in these files).
  EXPECT_LE(std::fabs(first_shift_ratio(again)) * 0.1, 0.5);
  const std::map<std::string, Refined> before = refined_parameters(first_out);
  const std::map<std::string, Refined> after = refined_parameters(read_file(code + ".out"));
  ASSERT_EQ(before.size(), after.size());
  for (const auto& [name, r] : after) {
    const Refined b = before.at(name);
    EXPECT_LE(std::fabs(r.value - b.value), 0.1 * b.sigma) << name;
    EXPECT_NEAR(r.sigma, b.sigma, 0.05 * b.sigma) << name;
  }

  // A second start of the job, at the true values
  // (examples_<job>_true_start.vmf, simulate_examples.py --test-starts):
  // both runs end within 0.1 sigma of each other on every parameter.
  fs::copy_file(kData / ("examples_" + code + "_true_start.vmf"), code + "_second.vmf");
  const Job_Run second = run_zt2k({code + "_second"});
  EXPECT_EQ(second.status, 0) << second.last_line();
  EXPECT_TRUE(second.says("Convergence reached at this CYCLE")) << second.console;
  const std::map<std::string, Refined> other = refined_parameters(read_file(code + "_second.out"));
  ASSERT_EQ(other.size(), before.size());
  for (const auto& [name, r] : other) {
    const Refined b = before.at(name);
    EXPECT_LE(std::fabs(r.value - b.value), 0.1 * b.sigma) << name << ": " << r.value << " and " << b.value;
  }
}

// far_start: every item refined in one run from a far start (cell +0.2 %,
// U V W 30 % off, scale x 0.7, B +0.3 A^2, x(Pb) +0.01).
INSTANTIATE_TEST_SUITE_P(Shipped, Console_Example_Jobs,
                         ::testing::Values(Example_Case{"xray_hexagonal"}, Example_Case{"neutron_orthorhombic"},
                                           Example_Case{"two_phases"}, Example_Case{"far_start"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The first number after a label in a text (the last occurrence when last).
double number_after(const std::string& text, const std::string& label, bool last = false) {
  const std::size_t at = last ? text.rfind(label) : text.find(label);
  if (at == std::string::npos) return std::nan("");
  std::istringstream in(text.substr(at + label.size()));
  double v = std::nan("");
  in >> v;
  return v;
}

// The analysis in the summary reads the statistics of the run's last cycle:
// the observed Rp and cRp, the reduced chi-square and Berar's SCOR are the
// listing's figures for all non-excluded points; the expected Rp of counting
// statistics is about 100 sum(sigma sqrt(2/pi)) / sum(y) (the mean absolute
// deviation of a normal count) and expected cRp / expected Rp is
// sum(y) / sum(y - background), so the ratios agree.
TEST_F(Console_Examples, SummaryAnalysisReadsTheRunsStatistics) {
  const std::string code = "xray_hexagonal";
  copy_example(code);
  const Job_Run run = run_zt2k({code});
  ASSERT_EQ(run.status, 0) << run.last_line();
  const std::string sum = read_file(code + ".sum"), out = read_file(code + ".out");
  const double exp_rp = number_after(sum, "Expected Rp (background uncorrected):");
  // The observed figure follows "Observed->" on each of the two lines.
  const std::size_t rp_line = sum.find("Expected Rp (background uncorrected):");
  const std::size_t crp_line = sum.find("Expected cRp(background   corrected):");
  ASSERT_NE(rp_line, std::string::npos) << sum;
  ASSERT_NE(crp_line, std::string::npos) << sum;
  const double observed_rp = number_after(sum.substr(rp_line), "Observed->");
  const double observed_crp = number_after(sum.substr(crp_line), "Observed->");
  const double exp_crp = number_after(sum, "Expected cRp(background   corrected):");
  const double chi2 = number_after(sum, "Reduced Chi-square :");
  const std::size_t scor_at = sum.find(" { Berar'S FORMULA}");
  ASSERT_NE(scor_at, std::string::npos) << sum;
  const double scor = number_after(sum.substr(sum.rfind("-> SCOR =", scor_at)), "-> SCOR =");

  // The listing's last block of all non-excluded points.
  const std::size_t block = out.rfind(" ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:");
  ASSERT_NE(block, std::string::npos);
  const std::string all = out.substr(block);
  const double out_rp = number_after(all, "=> R-Factors:");
  const double out_chi2 = number_after(all, "Chi2:");
  const double out_crp = number_after(all, "=> Conventional Rietveld Rp,Rwp,Re and Chi2:");
  const double out_scor = number_after(out, "Standard deviations have to be multiplied by:", true);

  EXPECT_NEAR(observed_rp, out_rp, 0.006);
  EXPECT_NEAR(observed_crp, out_crp, 0.0015 * out_crp);  // the listing gives three digits
  EXPECT_NEAR(chi2, out_chi2, 0.006);
  EXPECT_NEAR(scor, out_scor, 1.5e-4);
  EXPECT_GT(scor, 0.5);
  EXPECT_FALSE(sum.find("Reduced Chi-square  TOO LOW") != std::string::npos) << sum;

  // The expected figures from the data alone.
  const Points data = data_points(code + ".dat");
  double s_sigma = 0.0, s_y = 0.0;
  for (std::size_t i = 0; i < data.y.size(); ++i) {
    s_sigma += data.s[i] * std::sqrt(2.0 / M_PI);
    s_y += data.y[i];
  }
  const double poisson_rp = 100.0 * s_sigma / s_y;
  // The analysis draws its own counts (about 1 % apart from run to run).
  EXPECT_NEAR(exp_rp, poisson_rp, 0.04 * poisson_rp) << "expected Rp " << exp_rp;
  ASSERT_GT(exp_rp, 0.0);
  EXPECT_NEAR(exp_crp / exp_rp, observed_crp / observed_rp, 0.02 * observed_crp / observed_rp);
}

// The summary's chi-square on integrated intensities of each phase is the
// sum of ((Iobs - Icalc) / sigma)^2 over the phase's listed reflections
// divided by the degrees of freedom it prints beside it: the listing's
// columns give the numerator (to their rounding), whatever the counts' size.
TEST_F(Console_Examples, SummaryPhaseChiSquareIsThatOfTheListedIntensities) {
  const std::string code = "two_phases";
  copy_example(code);
  const Job_Run run = run_zt2k({code});
  ASSERT_EQ(run.status, 0) << run.last_line();
  const std::string sum = read_file(code + ".sum"), out = read_file(code + ".out");

  // The reflection list of each phase: No. Code H K L Mult Hw ETA/M 2theta
  // Icalc Iobs Sigma F^2 d CORR, the zero sigmas of reflections out of range
  // left out.
  std::map<int, double> chi2_sum;
  int phase = 0;
  for (const std::string& l : split_lines(out.substr(0, out.find("BRAGG R-Factors")))) {
    if (const std::size_t at = l.find("Phase No:");
        at != std::string::npos && l.find("Pattern#") != std::string::npos) {
      phase = std::stoi(l.substr(at + 9));
      continue;
    }
    std::istringstream f(l);
    std::vector<std::string> t;
    for (std::string w; f >> w;) t.push_back(w);
    if (phase == 0 || t.size() != 15 || t[0].find_first_not_of("0123456789") != std::string::npos) continue;
    const double icalc = std::stod(t[9]), iobs = std::stod(t[10]), sigma = std::stod(t[11]);
    if (sigma > 1.0e-6) chi2_sum[phase] += (iobs - icalc) * (iobs - icalc) / (sigma * sigma);
  }
  ASSERT_EQ(chi2_sum.size(), 2u) << out;

  for (const auto& [ph, numerator] : chi2_sum) {
    char label[64];
    std::snprintf(label, sizeof label, "Phase: %2d Degrees of freedom for p=1, 1/2, 1/4:", ph);
    const std::size_t at = sum.find(label);
    ASSERT_NE(at, std::string::npos) << label << "\n" << sum;
    const double dof = number_after(sum.substr(at), label);
    const double chi2 = number_after(sum.substr(at), "Chi2 based on integrated intensities:");
    ASSERT_GT(dof, 0.0);
    EXPECT_NEAR(chi2 * dof, numerator, 0.03 * numerator + 0.05)
        << "phase " << ph << ": chi2 " << chi2 << ", dof " << dof;
  }
}

// The far start in two runs: scale, zero, background and cell first, then
// everything from the first run's new control file with the codes of
// two_stage_all.vmf switched on (the lines where it differs from the stage-1
// file: the codes and their count), as a user edits it.
TEST_F(Console_Examples, TwoStageJobReachesTheTrueValues) {
  copy_example("two_stage");
  const Job_Run first = run_zt2k({"two_stage"});
  EXPECT_EQ(first.status, 0);
  EXPECT_TRUE(first.says("Convergence reached at this CYCLE"));
  ASSERT_TRUE(fs::exists("two_stage.new"));
  const auto stage1 = split_lines(read_file("two_stage.vmf"));
  const auto all = split_lines(read_file("two_stage_all.vmf"));
  const auto refined = split_lines(read_file("two_stage.new"));
  ASSERT_EQ(stage1.size(), all.size());
  ASSERT_EQ(refined.size(), stage1.size()) << "the new file keeps the layout of its input";
  std::string second;
  int edited = 0;
  for (std::size_t i = 0; i < stage1.size(); ++i) {
    const bool edit = stage1[i] != all[i];
    edited += edit ? 1 : 0;
    second += (edit ? all[i] : refined[i]) + "\n";
  }
  EXPECT_GT(edited, 3);
  write_file("two_stage_2.vmf", second);
  const Job_Run run = run_zt2k({"two_stage_2"});
  std::cout << "[ wall time ] two_stage: " << first.seconds << " s + " << run.seconds << " s\n";
  expect_refined_to_the_truth("two_stage_2", run, "true_values.txt");
}

// A scale of 1e30 overflows the first cycle's chi2: the run reports the
// divergence, skips the final writing (no new control file, the input left
// byte for byte) and fails.
TEST_F(Console_Examples, ImpossibleStartEndsWithTheReasonAndKeepsItsControlFile) {
  for (const char* f : {"xray_hexagonal.dat"}) fs::copy_file(kExamples / "xray_hexagonal" / f, f);
  fs::copy_file(kData / "examples_impossible_start.vmf", "impossible.vmf");
  const std::string before = read_file("impossible.vmf");
  ASSERT_FALSE(before.empty());
  const Job_Run run = run_zt2k({"impossible"});
  EXPECT_TRUE(run.says("Strong DIVERGENCE!!, at cycle no.:       1")) << run.console;
  EXPECT_TRUE(run.says("final calculations and writing skipped")) << run.console;
  EXPECT_EQ(read_file("impossible.vmf"), before);
  EXPECT_FALSE(fs::exists("impossible.new"));
  // A failing job ends the program with a failure status.
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.last_line(), " => END");
}

// A result file that cannot take its name (a folder of that name stands in
// the way) fails the run with a message naming it; the listing, summary and
// profile file are still written.
TEST_F(Console_Examples, ResultFileThatCannotBeWrittenFailsTheRun) {
  copy_example("xray_hexagonal");
  fs::create_directory("xray_hexagonal.new");
  const Job_Run run = run_zt2k({"xray_hexagonal"});
  EXPECT_NE(run.status, 0) << run.console;
  EXPECT_NE(run.last_line(), " => END");
  EXPECT_TRUE(run.says("xray_hexagonal.new")) << run.console;
  EXPECT_TRUE(fs::is_directory("xray_hexagonal.new"));
  for (const char* f : {"xray_hexagonal.out", "xray_hexagonal.sum", "xray_hexagonal.prf"})
    EXPECT_TRUE(fs::is_regular_file(f)) << f;
}

// A reflection file on a device that refuses every write (/dev/full): the run
// fails and says so in one line, its last, naming the file.
TEST_F(Console_Examples, ResultFileOnAFullDeviceIsReportedOnceAsTheLastLine) {
  copy_example("xray_hexagonal");
  std::string control = read_file("xray_hexagonal.vmf");
  // The reflection and Fourier files of pattern 1 switched on.
  const std::string flags = "  10   0   0   1  !-> Patt#: 1";
  const std::size_t at = control.find(flags);
  ASSERT_NE(at, std::string::npos);
  control.replace(at, flags.size(), "  10   1   1   1  !-> Patt#: 1");
  write_file("xray_hexagonal.vmf", control);
  fs::create_symlink("/dev/full", "xray_hexagonal.hkl");
  const Job_Run run = run_zt2k({"xray_hexagonal"});
  EXPECT_NE(run.status, 0) << run.console;
  const auto lines = run.lines();
  const auto told = std::ranges::count_if(
      lines, [](const std::string& l) { return l.find("Error writing file") != std::string::npos; });
  EXPECT_EQ(told, 1) << run.console;
  EXPECT_EQ(run.last_line(), " => Error writing file: xray_hexagonal.hkl") << run.console;
}

// The multi-pattern sequential mode advances the number after the last "_"
// of every data-file code for its next step: a code without one
// (xray_hexagonal) fails the control file's update, and the job's log gives
// the reason and the failure, each once.
TEST_F(Console_Examples, SequenceOfACodeWithoutANumberSaysWhyItsControlFileWasNotUpdated) {
  copy_example("xray_hexagonal");
  const std::string before = read_file("xray_hexagonal.vmf");
  const Job_Run run =
      run_zt2k({"seq", "xray_hexagonal", "nof.dat", "1", "2", "n", "n", "n", "n", "n", "n", "multi_pattern"});
  EXPECT_NE(run.status, 0) << run.console;
  const std::string log = read_file("xray_hexagonal.log");
  const auto lines = split_lines(log);
  const auto count = [&lines](const std::string& text) {
    return std::ranges::count_if(lines, [&text](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_EQ(count("The data-file code xray_hexagonal has no number after its last \"_\" to advance"), 1) << log;
  EXPECT_EQ(count("Error writing the updated control file: xray_hexagonal.vmf"), 1) << log;
  EXPECT_EQ(read_file("xray_hexagonal.vmf"), before);
}

// A run on a disk that stops taking its files part way (the files past 48
// KiB refused, as a full disk refuses them; the listing of this job is 66
// KB and its profile file 311 KB): the run fails naming each file it could
// not write, those keep the earlier run's contents, and no temporary or
// staged file is left; the files that fit take the new run's.
TEST_F(Console_Examples, FullDiskKeepsTheEarlierRunsFiles) {
  copy_example("xray_hexagonal");
  ASSERT_EQ(run_zt2k({"xray_hexagonal"}).status, 0);
  const std::string listing = read_file("xray_hexagonal.out"), profile = read_file("xray_hexagonal.prf");
  ASSERT_GT(listing.size(), 49152u);
  fs::remove("xray_hexagonal.new");
  // The shell ignores the signal of a refused size, and the program started
  // in its place keeps it ignored, so that its writes fail instead.
  Job_Run run;
  run.status = refine::testkit::run_program(
      "/bin/bash", {"-c", "trap '' XFSZ; ulimit -f 48; exec \"$0\" \"$@\"", ZT2K_PATH, "xray_hexagonal"});
  run.console = read_file("console.txt");
  EXPECT_NE(run.status, 0) << run.console;
  EXPECT_NE(run.last_line(), " => END");
  for (const char* f : {"xray_hexagonal.out", "xray_hexagonal.prf"})
    EXPECT_TRUE(run.says(std::string(" => Error writing file: ") + f)) << f << "\n" << run.console;
  // The profile file is named by its writer and by the run's stop, not
  // again by its close.
  const auto prf_lines = std::ranges::count(run.lines(), std::string(" => Error writing file: xray_hexagonal.prf"));
  EXPECT_LE(prf_lines, 2) << run.console;
  for (const auto& [name, earlier] : {std::pair{"xray_hexagonal.out", &listing}, {"xray_hexagonal.prf", &profile}}) {
    const std::string now = read_file(name);
    EXPECT_TRUE(now == *earlier) << name << ": " << now.size() << " bytes, the earlier run's " << earlier->size();
  }
  EXPECT_TRUE(fs::is_regular_file("xray_hexagonal.new"));
  EXPECT_TRUE(fs::is_regular_file("xray_hexagonal.sum"));
  for (const auto& e : fs::directory_iterator(".")) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
  }
}

// Files the user protected stay as the user left them, run as a user who may
// not write a read-only file: a summary made read-only stops the run at its
// start, as opening it in place would have, every earlier file kept; a
// listing kept from others (0600) is rewritten keeping its permissions.
TEST_F(Console_Examples, ProtectedFilesStayAsTheUserLeftThem) {
  using tavelox::test_support::run_as_other_user;
  copy_example("xray_hexagonal");
  ASSERT_EQ(run_zt2k({"xray_hexagonal"}).status, 0);
  if (!tavelox::test_support::other_user_available()) GTEST_SKIP() << "no other user to run as";
  if (!run_as_other_user(folder_, [] { return ::access(ZT2K_PATH, X_OK) == 0; }))
    GTEST_SKIP() << "the other user may not run " << ZT2K_PATH;
  fs::permissions("xray_hexagonal.sum", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions("xray_hexagonal.out", fs::perms::owner_read | fs::perms::owner_write);
  tavelox::test_support::hand_over_to_other_user(folder_);
  std::map<std::string, std::string> earlier;
  for (const auto& e : fs::directory_iterator(".")) earlier[e.path().filename().string()] = read_file(e.path());
  EXPECT_TRUE(run_as_other_user(folder_, [] {
    const Job_Run run = run_zt2k({"xray_hexagonal"});
    return run.status != 0 && run.says(" => Error opening file: xray_hexagonal.sum Unit: 8");
  }));
  std::map<std::string, std::string> now;
  for (const auto& e : fs::directory_iterator(".")) now[e.path().filename().string()] = read_file(e.path());
  earlier.erase("console.txt");
  now.erase("console.txt");
  EXPECT_TRUE(now == earlier) << now.size() << " files, " << earlier.size() << " before";
  fs::permissions("xray_hexagonal.sum", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(run_as_other_user(folder_, [] { return run_zt2k({"xray_hexagonal"}).status == 0; }));
  EXPECT_TRUE((fs::status("xray_hexagonal.out").permissions() & fs::perms::all) ==
              (fs::perms::owner_read | fs::perms::owner_write));
  EXPECT_NE(read_file("xray_hexagonal.out"), earlier["xray_hexagonal.out"]);
}

// ---------------------------------------------------------------------------
// The sequential mode against single jobs: a series of three patterns (the
// example's counts, then 1.1 times them 0.004 degrees higher, then 0.9 times
// them 0.003 degrees lower, sigma the square root of the counts) refined in
// one sequence gives for each file the refined values, sigmas, agreement
// factors and chi2 of a single job on that file started from the previous
// job's new control file, as a user would chain them; the last control file
// is the last single job's new one but for the two lines of print and file
// options that the sequential mode sets; each step's profile copy is that
// single job's profile file.
// ---------------------------------------------------------------------------

// The data file of step k (1..3) of the series, from an X,Y,Sigma pattern.
void write_series_file(const Points& p, int k, const std::string& name) {
  const double factor[] = {1.0, 1.1, 0.9}, shift[] = {0.0, 0.004, -0.003};
  const auto u = static_cast<std::size_t>(k - 1);
  std::ostringstream o;
  o << "XYDATA\n! step " << k << " of a series\n";
  char line[80];
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    const double c = p.y[i] * factor[u];
    std::snprintf(line, sizeof line, "%10.4f %12.2f %10.3f\n", p.x[i] + shift[u], c, std::sqrt(std::max(c, 1.0)));
    o << line;
  }
  write_file(name, o.str());
}

// A control file with its (only) data-file name replaced.
std::string with_data_file(const std::string& control, const std::string& data) {
  std::vector<std::string> lines = split_lines(control);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && lines[i - 1].find("!File names of data(patterns) files") != std::string::npos) lines[i] = data;
    out += lines[i] + "\n";
  }
  return out;
}

// One block of the sequential results file.
struct Sequence_Block {
  std::string data;
  int numpar = -1, parval = -1;
  double chi2 = std::nan("");
  std::vector<std::array<double, 3>> phases;  // R-Bragg, volume, weight fraction of each phase
  std::vector<std::pair<std::string, Refined>> parameters;
};
std::vector<Sequence_Block> sequence_blocks(const std::string& text) {
  std::vector<Sequence_Block> out;
  static const std::regex row(R"(^\s*(\d+)\s+(\S+)\s+(\S+)\s+(\S+)\s*$)");
  static const std::regex phase(R"(^\s*\d+\s+(R_Bragg\(%\)|Unit_Cell_Volume|Weight_Fraction):\s+(\S+)\s+\S+\s*$)");
  for (const std::string& l : split_lines(text)) {
    std::smatch m;
    if (l.rfind("NEW_REFINEMENT", 0) == 0) {
      out.emplace_back();
      out.back().data = l.substr(14);
      out.back().data.erase(0, out.back().data.find_first_not_of(' '));
      out.back().data.erase(out.back().data.find_last_not_of(' ') + 1);
    } else if (out.empty()) {
      continue;
    } else if (l.rfind("NUMPAR", 0) == 0) {
      out.back().numpar = std::stoi(l.substr(6));
    } else if (l.rfind("PARVAL", 0) == 0) {
      out.back().parval = std::stoi(l.substr(6));
    } else if (l.rfind("GLOBAL_CHI_2", 0) == 0) {
      out.back().chi2 = std::stod(l.substr(12));
    } else if (std::regex_match(l, m, phase)) {
      if (m[1] == "R_Bragg(%)") out.back().phases.push_back({std::stod(m[2]), 0.0, 0.0});
      if (m[1] == "Unit_Cell_Volume") out.back().phases.back()[1] = std::stod(m[2]);
      if (m[1] == "Weight_Fraction") out.back().phases.back()[2] = std::stod(m[2]);
    } else if (std::regex_match(l, m, row)) {
      out.back().parameters.push_back({m[2], {.value = std::stod(m[3]), .sigma = std::stod(m[4])}});
    }
  }
  return out;
}

// The parameters of the listing's final table in their order.
std::vector<std::pair<std::string, Refined>> ordered_parameters(const std::string& listing) {
  std::vector<std::pair<std::string, Refined>> out;
  const std::size_t table = listing.rfind("SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS");
  if (table == std::string::npos) return out;
  static const std::regex row(R"(Parameter number\s+\d+ :\s+(\S+)\s+(\S+)\s*\( \+/-\s+(\S+)\s*\))");
  for (const std::string& l : split_lines(listing.substr(table))) {
    std::smatch m;
    if (std::regex_search(l, m, row)) out.push_back({m[1], {.value = std::stod(m[2]), .sigma = std::stod(m[3])}});
  }
  return out;
}

// The summary's line of each phase: R-Bragg, volume and weight fraction.
std::vector<std::array<double, 3>> summary_phases(const std::string& summary) {
  static const std::regex f(R"(=> Bragg R-factor:\s*(\S+)\s+Vol:\s*(\S+)\(\s*\S+\)\s+Fract\(%\):\s*(\S+)\()");
  std::vector<std::array<double, 3>> out;
  for (auto it = std::sregex_iterator(summary.begin(), summary.end(), f); it != std::sregex_iterator(); ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
  return out;
}

// The control file without the lines that follow the two headings of the
// options the sequential mode sets (print, matrix, control-file and file
// options).
std::vector<std::string> control_values(const std::string& control) {
  const std::vector<std::string> lines = split_lines(control);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && (lines[i - 1].rfind("!Mat Vmf", 0) == 0 || lines[i - 1].rfind("!Ipr Ppl", 0) == 0)) continue;
    out.push_back(lines[i]);
  }
  return out;
}

// The first jobs of the series as single jobs in the folder "single", each
// started from the previous one's new control file; back in the test's
// folder after.
void run_single_jobs(const std::string& code, const Points& data, int jobs) {
  fs::create_directory("single");
  fs::current_path("single");
  std::string control = read_file(kExamples / code / (code + ".vmf"));
  for (int k = 1; k <= jobs; ++k) {
    const std::string n = std::to_string(k), data_file = "yy" + n + ".dat";
    write_series_file(data, k, data_file);
    write_file("s" + n + ".vmf", with_data_file(control, data_file));
    const Job_Run run = run_zt2k({"s" + n, data_file});
    ASSERT_EQ(run.status, 0) << "single job " << k << ": " << run.last_line();
    control = read_file("s" + n + ".new");
    ASSERT_FALSE(control.empty()) << "single job " << k << " left no new control file";
  }
  fs::current_path("..");
}

// The multi-pattern sequential mode: each step refines a_k and b_k and
// writes the next step's codes into the control file; its copies, its
// calculated patterns and its block of sequential results are named after
// the data it refined (a step 2 whose copies said a_3 would name data that
// do not exist).
TEST_F(Console_Examples, MultiPatternSequenceNamesEachStepsFilesAfterItsData) {
  std::string control = read_file(kData / "recovery_xray_joint.vmf");
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"recovery_xray.dat", "a_1.dat"},
                                 std::pair<std::string, std::string>{"recovery_xray_twin.dat", "b_1.dat"}}) {
    const std::size_t at = control.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    control.replace(at, from.size(), to);
  }
  write_file("jm.vmf", control);
  for (const char* f : {"a_1.dat", "a_2.dat", "b_1.dat", "b_2.dat"}) fs::copy_file(kData / "recovery_xray.dat", f);
  // Profiles and calculated patterns saved, no pause.
  const Job_Run run = run_zt2k({"seq", "jm", "multi_pattern", "1", "2", "y", "n", "n", "n", "y", "n"});
  ASSERT_EQ(run.status, 0) << run.console;
  for (const char* f : {"a_1.prf", "a_2.prf", "b_1.prf", "b_2.prf", "a_1.calc", "a_2.calc", "b_1.calc", "b_2.calc"})
    EXPECT_TRUE(fs::exists(f)) << f;
  for (const char* f : {"a_3.prf", "b_3.prf", "a_3.calc", "b_3.calc"}) EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_NE(read_file("a_1.calc").find("Calculated pattern for data  file: a_1"), std::string::npos)
      << read_file("a_1.calc").substr(0, 200);
  const std::vector<Sequence_Block> blocks = sequence_blocks(read_file("jm.seq"));
  ASSERT_EQ(blocks.size(), 2u) << read_file("jm.seq");
  EXPECT_EQ(blocks[0].data, "a_1");
  EXPECT_EQ(blocks[1].data, "a_2");
  // The control file left for a third step names its data.
  EXPECT_NE(read_file("jm.vmf").find("a_3.dat\nb_3.dat\n"), std::string::npos);
}

// The phase-contribution file of a time-of-flight pattern with its
// background (Ipr 3) is the calculated pattern of its one phase point by
// point: the back-to-back exponentials' tails beyond Wdt widths included, as
// the profile file's Ycal has them (to its two decimals and the last
// cycle's shift, which the contributions take and the profile file not).
TEST_F(Console_Examples, TimeOfFlightPhaseContributionIsTheCalculatedPattern) {
  for (const char* f : {"recovery_tof.dat"}) fs::copy_file(kData / f, f);
  std::string control = read_file(kData / "recovery_tof.vmf");
  const std::string flags = "\n   0   0   1   0   4   0  -3  10   0   0   1  !-> Patt#: 1\n";
  const std::size_t at = control.find(flags);
  ASSERT_NE(at, std::string::npos);
  control.replace(at, flags.size(), "\n   3   0   1   0   4   0  -3  10   0   0   1  !-> Patt#: 1\n");
  write_file("tofsub.vmf", control);
  const Job_Run run = run_zt2k({"tofsub"});
  ASSERT_EQ(run.status, 0) << run.last_line();
  std::vector<double> sub, ycal;
  for (const std::string& l : split_lines(read_file("tofsub1.sub"))) {
    if (l.empty() || l[0] == '!') continue;
    std::istringstream in(l);
    double x = 0, y = 0;
    in >> x >> y;
    sub.push_back(y);
  }
  const std::vector<std::string> prf = split_lines(read_file("tofsub.prf"));
  for (std::size_t k = 4; k < prf.size(); ++k) {
    std::istringstream in(prf[k]);
    double x = 0, yobs = 0, yc = 0;
    if (in >> x >> yobs >> yc) ycal.push_back(yc);
  }
  ASSERT_EQ(sub.size(), ycal.size());
  ASSERT_GT(sub.size(), 1000u);
  for (std::size_t i = 0; i < sub.size(); ++i) EXPECT_NEAR(sub[i], ycal[i], 3e-4 * ycal[i] + 0.03) << "point " << i + 1;
}

class Console_Sequence : public Console_Examples, public ::testing::WithParamInterface<Example_Case> {};

TEST_P(Console_Sequence, EachStepIsTheSingleJobStartedFromThePreviousResult) {
  const std::string code = GetParam().name;
  const Points data = data_points(kExamples / code / (code + ".dat"));
  ASSERT_GT(data.x.size(), 100u);
  run_single_jobs(code, data, 3);
  if (HasFatalFailure()) return;
  for (int k = 1; k <= 3; ++k) write_series_file(data, k, "yy" + std::to_string(k) + ".dat");
  fs::copy_file(kExamples / code / (code + ".vmf"), "c.vmf");
  // Profile copies, no pause, the file count from 4.
  const Job_Run run = run_zt2k({"seq", "c", "yy", "1", "3", "y", "n", "n", "n", "n", "n", "4"});
  ASSERT_EQ(run.status, 0) << run.console;
  EXPECT_TRUE(run.says(" => Number of processed files:     7")) << run.console;

  const std::vector<Sequence_Block> blocks = sequence_blocks(read_file("c.seq"));
  ASSERT_EQ(blocks.size(), 3u) << read_file("c.seq");
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE("step " + std::to_string(k));
    const std::string n = std::to_string(k);
    const Sequence_Block& b = blocks[static_cast<std::size_t>(k - 1)];
    const std::string listing = read_file("single/s" + n + ".out"), summary = read_file("single/s" + n + ".sum");
    EXPECT_EQ(b.data, "yy" + n);
    // The count of files before this one, from the start value.
    EXPECT_EQ(b.parval, 3 + k);
    const auto single = ordered_parameters(listing);
    ASSERT_FALSE(single.empty());
    EXPECT_EQ(b.numpar, static_cast<int>(single.size()));
    ASSERT_EQ(b.parameters.size(), single.size());
    for (std::size_t i = 0; i < single.size(); ++i) {
      const auto& [name, r] = single[i];
      EXPECT_EQ(b.parameters[i].first, name) << "parameter " << i + 1;
      // A parameter lost in its sigma is written as 0 with the value's size.
      const bool lost = r.sigma > 2.0 * std::fabs(r.value);
      const double value = lost ? 0.0 : r.value, sigma = lost ? std::fabs(r.value) : r.sigma;
      // Both files write 8 significant digits.
      EXPECT_NEAR(b.parameters[i].second.value, value, 2e-7 * std::fabs(value) + 1e-30) << name;
      EXPECT_NEAR(b.parameters[i].second.sigma, sigma, 2e-7 * sigma + 1e-30) << name;
    }
    // The chi2 of the control file's heading (4 digits) and the summary's
    // phase lines (R-Bragg 2 decimals, volume 3, fraction 2).
    const std::string new_control = read_file("single/s" + n + ".new");
    const double chi2 = number_after(new_control, "! Current global Chi2 (Bragg contrib.) =");
    EXPECT_NEAR(b.chi2, chi2, 5.1e-4 * std::max(1.0, chi2));
    const auto phases = summary_phases(summary);
    ASSERT_EQ(b.phases.size(), phases.size());
    for (std::size_t p = 0; p < phases.size(); ++p) {
      EXPECT_NEAR(b.phases[p][0], phases[p][0], 0.0051) << "R-Bragg of phase " << p + 1;
      EXPECT_NEAR(b.phases[p][1], phases[p][1], 0.00051) << "volume of phase " << p + 1;
      EXPECT_NEAR(b.phases[p][2], phases[p][2], 0.0051) << "fraction of phase " << p + 1;
    }
    // The console's line of the step: the chi2 of all points.
    const Agreement a = agreement(summary);
    const std::regex step_line("## Zenthrop processing yy" + n + R"(\.dat\s+: Chi2 =\s+(\S+))");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.console, m, step_line)) << run.console;
    EXPECT_NEAR(std::stod(m[1]), a.Chi2, 0.0051 * std::max(1.0, a.Chi2));
    EXPECT_EQ(read_file("yy" + n + ".prf"), read_file("single/s" + n + ".prf"));
  }
  EXPECT_EQ(control_values(read_file("c.vmf")), control_values(read_file("single/s3.new")));
  // The step's listings are removed, the log ends the run.
  EXPECT_FALSE(fs::exists("c.out"));
  EXPECT_FALSE(fs::exists("c.sum"));
  EXPECT_EQ(split_lines(read_file("c.log")).back(), " => END");
}

INSTANTIATE_TEST_SUITE_P(Shipped, Console_Sequence,
                         ::testing::Values(Example_Case{"xray_hexagonal"}, Example_Case{"two_phases"}),
                         [](const auto& p) { return std::string(p.param.name); });

// A job that fails in the middle of a sequence (its data file unreadable)
// ends the program with a failure and its reason as the log's last line; the
// control file stays as the step before left it, the results file holds that
// step's block only, and no later number runs.
TEST_F(Console_Examples, FailingStepEndsTheSequenceAndKeepsThePreviousResult) {
  const std::string code = "xray_hexagonal";
  const Points data = data_points(kExamples / code / (code + ".dat"));
  run_single_jobs(code, data, 1);
  if (HasFatalFailure()) return;
  write_series_file(data, 1, "yy1.dat");
  write_file("yy2.dat", "XYDATA\n! unreadable\n  15.0000  counts\n");
  write_series_file(data, 3, "yy3.dat");
  fs::copy_file(kExamples / code / (code + ".vmf"), "c.vmf");
  const Job_Run run = run_zt2k({"seq", "c", "yy", "1", "3", "y", "n", "n", "n", "n", "n"});
  EXPECT_EQ(run.status, 1) << run.console;
  EXPECT_TRUE(run.says("## Zenthrop processing yy1.dat")) << run.console;
  EXPECT_FALSE(run.says("## Zenthrop processing yy2.dat")) << run.console;
  EXPECT_FALSE(run.says("Number of processed files")) << run.console;
  const std::vector<std::string> log = split_lines(read_file("c.log"));
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("Error on Intensity file"), std::string::npos) << log.back();
  const std::vector<Sequence_Block> blocks = sequence_blocks(read_file("c.seq"));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].data, "yy1");
  EXPECT_EQ(control_values(read_file("c.vmf")), control_values(read_file("single/s1.new")));
  EXPECT_TRUE(fs::exists("yy1.prf"));
  EXPECT_FALSE(fs::exists("yy2.prf"));
  EXPECT_FALSE(fs::exists("yy3.prf"));
}

// The temperature file of "-temp": each step takes the temperature of the
// line that names its data file; a file without a line keeps the pattern's
// own (0 here), not the previous step's. The results file and the
// calculated-pattern files show them.
TEST_F(Console_Examples, TemperatureFileGivesEachStepItsOwnTemperature) {
  const std::string code = "xray_hexagonal";
  const Points data = data_points(kExamples / code / (code + ".dat"));
  for (int k = 1; k <= 3; ++k) write_series_file(data, k, "yy" + std::to_string(k) + ".dat");
  fs::copy_file(kExamples / code / (code + ".vmf"), "c.vmf");
  write_file("temps.txt", "yy1.dat TSAMP 10.5\nyy2.dat no temperature here\nTSAMP 30.25 for yy3.dat\n");
  const Job_Run run = run_zt2k({"seq", "c", "yy", "1", "3", "n", "n", "n", "n", "y", "n", "-temp", "temps.txt"});
  ASSERT_EQ(run.status, 0) << run.console;
  const double want[] = {10.5, 0.0, 30.25};
  std::vector<double> got;
  for (const std::string& l : split_lines(read_file("c.seq"))) {
    if (l.rfind("PARVAL", 0) != 0) continue;
    std::istringstream f(l.substr(6));
    int count = -1;
    double t = std::nan("");
    f >> count >> t;
    EXPECT_EQ(count, static_cast<int>(got.size()));
    got.push_back(t);
  }
  ASSERT_EQ(got.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(got[k], want[k], 1e-4) << "step " << k + 1;
    const std::string calc = read_file("yy" + std::to_string(k + 1) + ".calc");
    EXPECT_NEAR(number_after(calc, "TEMP"), want[k], 1e-3) << "step " << k + 1;
  }
}

// The scattering data a control file supplies (Nsc not 0) are those its
// atoms take: the corundum job of the xray_hexagonal example calculated
// (Job 2 or 3, Hkl 5) with the oxygen's X-ray coefficients (0.8 of IT92's,
// f' 0.047, f'' 0.032), the same as a table, the IT92 coefficients looked up
// by name (kind 2), and a neutron length of 1.0. The reference F^2 are
// summed over the whole group with gemmi's operators and numpy
// (scripts/setup/user_species_reference.py; gemmi 0.5.7, numpy 1.24.2);
// before the user's data reached the species table, every job gave the
// internal oxygen and the look-up stopped on a blank name.
struct User_Species_Case {
  const char* name;
  std::array<double, 8> f2;
};
void PrintTo(const User_Species_Case& c, std::ostream* os) { *os << c.name; }

class Console_User_Species : public Console_Examples, public ::testing::WithParamInterface<User_Species_Case> {};

TEST_P(Console_User_Species, AtomsTakeTheSuppliedScattering) {
  const User_Species_Case& c = GetParam();
  const std::string code = std::string("user_species_") + c.name;
  fs::copy_file(kData / (code + ".vmf"), code + ".vmf");
  fs::copy_file(kExamples / "xray_hexagonal" / "xray_hexagonal.dat", "data.dat");
  const Job_Run run = run_zt2k({code});
  ASSERT_EQ(run.status, 0) << run.console;
  const std::array<std::array<int, 3>, 8> hkl = {
      {{0, 1, 2}, {1, 0, 4}, {1, 1, 0}, {0, 0, 6}, {1, 1, 3}, {2, 0, 2}, {1, 1, 6}, {3, 0, 0}}};
  std::map<std::array<int, 3>, double> listed;
  for (const std::string& l : split_lines(read_file(code + ".hkl"))) {
    std::istringstream f(l);
    std::array<int, 3> h{};
    int m = 0;
    double sf = 0, tt = 0, d = 0, q = 0, f2 = 0;
    if (f >> h[0] >> h[1] >> h[2] >> m >> sf >> tt >> d >> q >> f2) listed.emplace(h, f2);
  }
  for (std::size_t k = 0; k < hkl.size(); ++k) {
    const auto it = listed.find(hkl[k]);
    ASSERT_NE(it, listed.end()) << hkl[k][0] << hkl[k][1] << hkl[k][2];
    EXPECT_NEAR(it->second, c.f2[k], 2e-4 * c.f2[k]) << hkl[k][0] << hkl[k][1] << hkl[k][2];
  }
}

// A calculation (no least-squares cycle) reports its phase's cell volume
// and weight fraction: the corundum cell a^2 c sqrt(3)/2, one phase 100 %
// (they were 0 when only the cycle's shifts filled the volumes).
TEST_F(Console_Examples, CalculationReportsTheVolumeAndFraction) {
  const std::string code = "user_species_xray_lookup";
  fs::copy_file(kData / (code + ".vmf"), code + ".vmf");
  fs::copy_file(kExamples / "xray_hexagonal" / "xray_hexagonal.dat", "data.dat");
  const Job_Run run = run_zt2k({code});
  ASSERT_EQ(run.status, 0) << run.console;
  const std::string summary = read_file(code + ".sum");
  const std::size_t at = summary.find("Vol:");
  ASSERT_NE(at, std::string::npos) << summary;
  std::istringstream f(summary.substr(at + 4));
  double volume = 0;
  f >> volume;
  const double a = 4.761279, c = 12.997495;
  EXPECT_NEAR(volume, a * a * c * std::sqrt(3.0) / 2.0, 2e-3);
  const std::size_t fr = summary.find("Fract(%):", at);
  ASSERT_NE(fr, std::string::npos);
  std::istringstream g(summary.substr(fr + 9));
  double fraction = 0;
  g >> fraction;
  EXPECT_NEAR(fraction, 100.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Supplied, Console_User_Species,
    ::testing::Values(
        User_Species_Case{"xray_coefficients", {2320.94, 6701.39, 5137.41, 227.39, 3530.73, 484.936, 10687.6, 16398.1}},
        User_Species_Case{"xray_table", {2320.64, 6701.31, 5135.72, 226.583, 3534.54, 484.75, 10692.8, 16409.6}},
        User_Species_Case{"xray_lookup", {2530.45, 6406.31, 3886.16, 11.8385, 5490.89, 377.855, 12083.1, 19179.9}},
        User_Species_Case{"neutron_length", {8.58991, 2.75799, 20.0017, 199.034, 218.142, 2.0377, 135.847, 384.64}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
