// Tests of the run of the stacking-fault program: the run modes and their
// files, the copy of an updated input file, the observed data and the
// background, the refinement, the profile file and the stacked-crystal
// files. Reference values come from scripts/laminex/make_run_fixture.py
// (scipy, cctbx), written once to data/laminex_run/run_reference.txt.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "foundations/textio_units.h"
#include "laminex/driver/laminex_driver.h"
#include "patterns/lsq/lsq.h"
#include "platform/os/os_files.h"
#include "spacegroups/symmetry_build.h"
#include "testing/test_support_resets.h"

namespace fs = std::filesystem;

namespace {

inline const bool kResetRegistered = tavelox::test_support::register_reset(&laminex::Reset_Driver);

std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

// Reference values: "key value..." lines.
const std::multimap<std::string, std::vector<double>>& reference() {
  static const std::multimap<std::string, std::vector<double>> ref = [] {
    std::multimap<std::string, std::vector<double>> r;
    std::ifstream in(data_path("run_reference.txt"));
    EXPECT_TRUE(in.good()) << "missing run_reference.txt";
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream ls(line);
      std::string key;
      ls >> key;
      std::vector<double> v;
      double x = 0;
      while (ls >> x) v.push_back(x);
      r.emplace(key, v);
    }
    return r;
  }();
  return ref;
}

std::vector<std::vector<double>> ref_rows(const std::string& key) {
  std::vector<std::vector<double>> out;
  auto [a, b] = reference().equal_range(key);
  for (auto it = a; it != b; ++it) out.push_back(it->second);
  return out;
}

// The fit job with its placeholders filled.
std::string fit_job(double a11, double tz, const std::string& codes_a, const std::string& code_z,
                    const std::string& mode) {
  std::string s = read_file(data_path("fit.flts"));
  s = replace_all(s, "@A11", std::to_string(a11));
  s = replace_all(s, "@A12", std::to_string(1.0 - a11));
  s = replace_all(s, "@TZ", std::to_string(tz));
  s = replace_all(s, "@C11", codes_a);
  s = replace_all(s, "@C12", codes_a == "0" ? "0" : "-" + codes_a);
  s = replace_all(s, "@CZ", code_z);
  return replace_all(s, "@MODE", mode);
}

const std::string kSimMode = "SIMULATION\nPOWDER 20 80 0.05 SCALEF 2.0 BCKG_LEVEL 50\nREPLACE_FILES\n";

std::string lma_mode(const std::string& extra = "") {
  return "LMA\nCORRMAX 50\nMAXFUN 60\nTOL 0.0001\nNPRINT 0\nREPLACE_FILES\nEXPERIMENTAL\nFILE obs.xys 1.8 31.0\n"
         "FFORMAT XYSIGMA\nBGRCHEB 1\n45.0\n41.0\n" +
         extra;
}

class LaminexRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    laminex::Reset_Driver();
    old_dir_ = platform::os::current_directory();
    // One folder per test: a parameterised test's name holds a '/', kept out
    // so the folder is one level under the temporary one.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::temp_directory_path() / ("laminex_run_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(data_path("data.sfc"), dir_ / "data.sfc");
    platform::os::change_directory(dir_.string());
    platform::os::set_env("ZENTHROP", std::nullopt);
    laminex::Set_Console_Capture(&console_);
    tavelox::textio::open_unit_text(tavelox::textio::kStdIn, "");
  }
  void TearDown() override {
    laminex::Reset_Driver();
    tavelox::textio::close_unit(tavelox::textio::kStdIn);
    platform::os::change_directory(old_dir_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A fresh run of the program (every module reset, console kept).
  int run(const std::vector<std::string>& args) {
    laminex::Reset_Driver();
    laminex::Set_Console_Capture(&console_);
    tavelox::textio::open_unit_text(tavelox::textio::kStdIn, "");
    return laminex::Run_Laminex(args);
  }
  bool said(const std::string& text) const {
    return std::any_of(console_.begin(), console_.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  std::string all() const {
    std::string s;
    for (const auto& l : console_) s += l + "\n";
    return s;
  }
  // Writes the observed pattern of the true model (the program's own
  // simulation with counting noise) as obs.xys.
  void simulate_observed() {
    write_file(dir_ / "sim.flts", fit_job(0.7, 0.5, "0", "0", kSimMode));
    ASSERT_EQ(run({"laminex", "sim.flts"}), 0) << all();
    const auto dat = lines_of(read_file(dir_ / "sim.dat"));
    ASSERT_GE(dat.size(), 3u);
    std::vector<double> y;
    for (std::size_t i = 2; i < dat.size(); ++i) {
      std::istringstream ls(dat[i]);
      double v = 0;
      while (ls >> v) y.push_back(v);
    }
    ASSERT_EQ(y.size(), 1201u);
    std::string xys =
        "XYDATA\nTITLE Simulated close packing\nCOND: none\nFILE: none\nTEMP 295.0 300.0\n"
        "INTER 1.0 1.0 0 0.0\n! x y sigma\n";
    // the standard deviations of the counting distribution of the true
    // means (those of the observed counts would bias the fit low)
    const auto& B = laminex::Stacking_State().Broadened_Spectrum;
    char buf[96];
    for (std::size_t i = 0; i < y.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%12.5f %14.4f %12.5f\n", 20.0 + 0.05 * static_cast<double>(i), y[i],
                    std::sqrt(50.0 + 2.0 * B[i]));
      xys += buf;
    }
    write_file(dir_ / "obs.xys", xys);
    console_.clear();
  }
  // Layers of finite lateral width in the hcp example: the powder spectrum
  // of a run with "LWIDTH <widths>" (INFINITE for none), over the pattern's
  // points.
  std::vector<double> width_spectrum(const std::string& widths) {
    const std::string job = read_file(data_path("hcp.flts"));
    EXPECT_NE(job.find("LWIDTH INFINITE\n"), std::string::npos);
    write_file(dir_ / "width.flts",
               replace_all(job, "LWIDTH INFINITE\n", "LWIDTH " + widths + (widths == "INFINITE" ? "\n" : "\n0 0\n")));
    EXPECT_EQ(run({"laminex", "width.flts"}), 0) << widths << "\n" << all();
    const int n = laminex::Spectrum_Points();
    EXPECT_EQ(n, 1201) << widths;  // 20 to 80 degrees at 0.05
    const auto& P = laminex::Stacking_State().Powder_Spectrum;
    return std::vector<double>(P.begin(), P.begin() + std::max(n, 0));
  }
  std::vector<std::string> console_;
  fs::path dir_;
  std::string old_dir_;
};

// ---------------------------------------------------------------- the run

TEST_F(LaminexRunTest, PowderSimulationWritesNumberedListingAndPattern) {
  fs::copy_file(data_path("hcp.flts"), dir_ / "hcp.flts");
  EXPECT_EQ(run({"laminex", "hcp.flts"}), 0) << all();
  EXPECT_TRUE(fs::exists(dir_ / "hcp1.out"));
  EXPECT_TRUE(fs::exists(dir_ / "hcp1.dat"));
  EXPECT_TRUE(said(" => LAMINEX ended normally...."));
  EXPECT_TRUE(said(" => Total CPU-time: "));
  EXPECT_EQ(console_.back(), " => Press <Enter> to finish ...");
  // the banner names the program and the suite's version
  EXPECT_TRUE(said("LAMINEX (Zenthrop 1.0)")) << all();
  EXPECT_FALSE(said("2015"));
  const auto listing = lines_of(read_file(dir_ / "hcp1.out"));
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(listing.back().rfind(" => Total CPU-time: ", 0), 0u);
  // no file is left under a temporary name
  for (const auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos);
  // a second run takes the next number
  EXPECT_EQ(run({"laminex", "hcp.flts"}), 0);
  EXPECT_TRUE(fs::exists(dir_ / "hcp2.out"));
  EXPECT_TRUE(fs::exists(dir_ / "hcp2.dat"));
  // the same noise in both runs: the generator starts from a fixed state
  const auto d1 = lines_of(read_file(dir_ / "hcp1.dat")), d2 = lines_of(read_file(dir_ / "hcp2.dat"));
  ASSERT_EQ(d1.size(), d2.size());
  EXPECT_TRUE(std::equal(d1.begin() + 1, d1.end(), d2.begin() + 1));
}

// SYMM UNKNOWN: the point symmetry the program finds is reported once, by
// the driver, with its tolerance.
TEST_F(LaminexRunTest, FoundPointSymmetryIsReportedOnce) {
  std::string job = read_file(data_path("hcp.flts"));
  const std::size_t at = job.find("SYMM -3M");
  ASSERT_NE(at, std::string::npos);
  job.replace(at, 8, "SYMM UNKNOWN");
  write_file(dir_ / "unknown.flts", job);
  EXPECT_EQ(run({"laminex", "unknown.flts"}), 0) << all();
  const auto count = [&](const std::string& text) {
    return std::count_if(console_.begin(), console_.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_EQ(count(" => Diffraction point symmetry is -3M"), 1) << all();
  EXPECT_EQ(count("to within a tolerance of one part in"), 1) << all();
}

TEST_F(LaminexRunTest, FaultyStartsEndWithErrorAndStatus) {
  EXPECT_EQ(run({"laminex", "missing.flts"}), 1);
  EXPECT_TRUE(said(" => ERROR in missing.flts: ")) << all();
  EXPECT_TRUE(said("doesn't exist"));
  EXPECT_FALSE(said("LAMINEX ended normally"));
  EXPECT_EQ(console_.back(), " => Press <Enter> to finish ...");
  // the name from an empty standard input: no hang, a report
  console_.clear();
  EXPECT_EQ(run({"laminex"}), 1);
  EXPECT_TRUE(said(" => ERROR in "));
  // no scattering-factor file
  console_.clear();
  fs::remove(dir_ / "data.sfc");
  fs::copy_file(data_path("hcp.flts"), dir_ / "hcp.flts");
  EXPECT_EQ(run({"laminex", "hcp.flts"}), 1);
  EXPECT_TRUE(said("data.sfc doesn't exist")) << all();
}

TEST_F(LaminexRunTest, ListingThatCannotBeCompletedEndsAbnormally) {
  // the listing's name is taken by a folder: the listing cannot replace it
  write_file(dir_ / "hcp.flts", read_file(data_path("hcp.flts")) + "REPLACE_FILES\n");
  fs::create_directory(dir_ / "hcp.out");
  EXPECT_EQ(run({"laminex", "hcp.flts"}), 1) << all();
  EXPECT_TRUE(said(" => ERROR: the file hcp.out could not be completed")) << all();
  EXPECT_TRUE(said(" => LAMINEX was terminated abnormally!"));
  EXPECT_FALSE(said("LAMINEX ended normally"));
  EXPECT_TRUE(said(" => Total CPU-time: "));
  EXPECT_EQ(console_.back(), " => Press <Enter> to finish ...");
  EXPECT_TRUE(fs::is_directory(dir_ / "hcp.out"));
}

TEST_F(LaminexRunTest, ACellWhoseRodsPassTheIndexRangeEndsAbnormally) {
  // a = 1e30: the powder spectrum's rods would reach indices far past the
  // range of int (their conversion was undefined): the spectrum refuses
  // the cell and nothing is written.
  const std::string job = read_file(data_path("hcp.flts"));
  write_file(dir_ / "wide.flts", replace_all(job, "CELL 2.51 2.51 4.07 120", "CELL 1e30 2.51 4.07 120"));
  EXPECT_EQ(run({"laminex", "wide.flts"}), 1) << all();
  EXPECT_TRUE(said(" Illegal cell parameters in GETSPC.")) << all();
  EXPECT_TRUE(said(" => The rods reach indices h, k up to")) << all();
  EXPECT_FALSE(fs::exists(dir_ / "wide1.dat"));
  EXPECT_TRUE(said(" => LAMINEX was terminated abnormally!"));
}

TEST_F(LaminexRunTest, UnbroadenedOrFailedPowderWritesNoPattern) {
  const std::string job = read_file(data_path("hcp.flts"));
  // a stacking vector without z: the spectrum fails, nothing is written
  write_file(dir_ / "nob.flts", replace_all(job, "LT 0.7 2/3 1/3 1/2", "LT 0.7 2/3 1/3 0"));
  EXPECT_EQ(run({"laminex", "nob.flts"}), 1) << all();
  EXPECT_FALSE(fs::exists(dir_ / "nob1.dat"));
  EXPECT_TRUE(said(" => LAMINEX was terminated abnormally!")) << all();
  // U = V = W = 0: the pseudo-Voigt broadening is left out, the spectrum
  // stays unbroadened and is not written either
  console_.clear();
  write_file(dir_ / "unb.flts", replace_all(job, "PSEUDO-VOIGT 0.1 -0.036 0.009", "PSEUDO-VOIGT 0 0 0"));
  EXPECT_EQ(run({"laminex", "unb.flts"}), 1) << all();
  EXPECT_TRUE(said("pseudo-Voigt instrumental broadening not added")) << all();
  EXPECT_FALSE(fs::exists(dir_ / "unb1.dat"));
  EXPECT_TRUE(said(" => LAMINEX was terminated abnormally!"));
}

// A width of 1e12 A (or 1e30) puts each step's intensity into its own
// index, as infinite layers do; its int(i*u) had overflowed to a negative
// table position.
TEST_F(LaminexRunTest, HugeLayerWidthGivesTheSpectrumOfInfiniteLayers) {
  const std::vector<double> infinite = width_spectrum("INFINITE");
  ASSERT_FALSE(infinite.empty());
  const double top = *std::max_element(infinite.begin(), infinite.end());
  ASSERT_GT(top, 0.0);
  for (const char* widths : {"1e12 1e12", "1e30 1e30"}) {
    SCOPED_TRACE(widths);
    console_.clear();
    const std::vector<double> wide = width_spectrum(widths);
    ASSERT_EQ(wide.size(), infinite.size());
    EXPECT_TRUE(said(" => LAMINEX ended normally....")) << all();
    for (std::size_t i = 0; i < wide.size(); ++i) ASSERT_NEAR(wide[i], infinite[i], 1e-12 * top) << i;
  }
}

// A width of 0.01 A spreads each step over some 800,000 indices, far past
// the spectrum (the profile was stored past its room, a crash): the run
// ends normally with a finite spectrum that holds no more intensity than
// infinite layers put into the pattern (the rest of each step falls
// outside it).
TEST_F(LaminexRunTest, TinyLayerWidthEndsNormallyWithAFiniteSpectrum) {
  const std::vector<double> infinite = width_spectrum("INFINITE");
  console_.clear();
  const std::vector<double> narrow = width_spectrum("0.01 0.01");
  ASSERT_EQ(narrow.size(), infinite.size());
  EXPECT_TRUE(said(" => LAMINEX ended normally....")) << all();
  EXPECT_TRUE(fs::exists(dir_ / "width1.dat"));
  double total = 0.0, total_infinite = 0.0;
  for (std::size_t i = 0; i < narrow.size(); ++i) {
    ASSERT_TRUE(std::isfinite(narrow[i])) << i;
    ASSERT_GE(narrow[i], 0.0) << i;
    total += narrow[i];
    total_infinite += infinite[i];
  }
  EXPECT_GT(total, 0.0);
  EXPECT_LE(total, total_infinite * (1.0 + 1e-12));
}

struct Code_Case {
  const char* name;
  const char* input;
  const char* code;
};
void PrintTo(const Code_Case& c, std::ostream* os) { *os << c.name; }

class FileCodeTest : public ::testing::TestWithParam<Code_Case> {};

TEST_P(FileCodeTest, CodeKeepsDirectoryAndCutsOnlyNewFlts) {
  EXPECT_EQ(laminex::Driver_File_Code(GetParam().input), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileCodeTest,
    ::testing::Values(Code_Case{"plain", "job.flts", "job"}, Code_Case{"dot_dir", "./job.flts", "./job"},
                      Code_Case{"dotted_dir", "run.1/job.flts", "run.1/job"}, Code_Case{"two_dots", "a.b.flts", "a.b"},
                      Code_Case{"new", "job_new.flts", "job"}, Code_Case{"new_in_dir", "./w/job_new.flts", "./w/job"},
                      Code_Case{"new_inside", "my_newdata.flts", "my_newdata"},
                      Code_Case{"no_extension", "job", "job"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LaminexRunTest, ResultNamesInADottedDirectory) {
  fs::create_directories(dir_ / "w.1");
  fs::copy_file(data_path("hcp.flts"), dir_ / "w.1" / "hcp.flts");
  EXPECT_EQ(run({"laminex", "./w.1/hcp.flts"}), 0) << all();
  EXPECT_TRUE(fs::exists(dir_ / "w.1" / "hcp1.out"));
  EXPECT_TRUE(fs::exists(dir_ / "w.1" / "hcp1.dat"));
}

// ---------------------------------------------------------------- .dat files

// Counts of a constant mean (no spectrum: scale 0) binned against the
// Poisson probabilities of scipy.stats; every branch of the deviate.
TEST_F(LaminexRunTest, PowderNoiseFollowsTheCountingDistribution) {
  const std::string job = read_file(data_path("hcp.flts"));
  for (const auto& row : ref_rows("poisson")) {
    // row: mean, critical chi2 (1 %), then bin upper edges and probabilities
    const double mean = row[0], critical = row[1];
    const std::size_t nb = (row.size() - 2) / 2;
    SCOPED_TRACE("mean " + std::to_string(mean));
    std::ostringstream level;
    level << "SCALEF 0.0 BCKG_LEVEL " << mean;
    write_file(dir_ / "flat.flts", replace_all(replace_all(job, "SCALEF 1.0 BCKG_LEVEL 50", level.str()),
                                               "POWDER 20 80 0.05", "POWDER 10 100 0.01"));
    fs::remove(dir_ / "flat1.dat");
    fs::remove(dir_ / "flat1.out");
    ASSERT_EQ(run({"laminex", "flat.flts"}), 0) << all();
    const auto& sim = laminex::Driver().Simulated_Pattern;
    ASSERT_EQ(sim.size(), 9001u);
    std::vector<double> observed(nb, 0.0);
    for (float k : sim) {
      std::size_t b = 0;
      while (b + 1 < nb && k > row[2 + b]) ++b;
      observed[b] += 1.0;
    }
    double chi2 = 0.0;
    for (std::size_t b = 0; b < nb; ++b) {
      const double e = row[2 + nb + b] * static_cast<double>(sim.size());
      chi2 += (observed[b] - e) * (observed[b] - e) / e;
    }
    EXPECT_LT(chi2, critical);
  }
}

TEST_F(LaminexRunTest, PowderPatternIsTheBroadenedSpectrumWithCounts) {
  fs::copy_file(data_path("hcp.flts"), dir_ / "hcp.flts");
  ASSERT_EQ(run({"laminex", "hcp.flts"}), 0);
  const auto dat = lines_of(read_file(dir_ / "hcp1.dat"));
  ASSERT_GE(dat.size(), 3u);
  EXPECT_EQ(dat[0], " !hcp1.dat");
  EXPECT_EQ(dat[1], "     20.0000      0.0500     80.0000");
  EXPECT_EQ(dat[2].size(), 96u);
  // (k - m)^2 / m summed over the points against the chi-square quantiles
  // of 1201 degrees of freedom (scipy.stats.chi2.ppf 0.005 and 0.995)
  const auto& B = laminex::Stacking_State().Broadened_Spectrum;
  std::vector<double> k;
  for (std::size_t i = 2; i < dat.size(); ++i) {
    std::istringstream ls(dat[i]);
    double v = 0;
    while (ls >> v) k.push_back(v);
  }
  ASSERT_EQ(k.size(), 1201u);
  double stat = 0.0, peak = 0.0;
  for (std::size_t i = 0; i < k.size(); ++i) {
    const double m = 50.0 + B[i];
    stat += (k[i] - m) * (k[i] - m) / m;
    peak = std::max(peak, B[i]);
  }
  EXPECT_GT(peak, 1000.0);
  const auto q = ref_rows("chi2_1201").at(0);
  EXPECT_GT(stat, q[0]);
  EXPECT_LT(stat, q[1]);
}

TEST(LaminexStreakTest, LogarithmsOfTheStreakWithoutNonPositivePoints) {
  const std::vector<double> y = {1.0, 0.0, -2.0, std::exp(1.0), 0.5};
  std::vector<float> out(y.size());
  laminex::Streak_Logarithms(y, out);
  EXPECT_FLOAT_EQ(out[0], 20.0f);  // a streak point of intensity 1 is 20.00000
  EXPECT_FLOAT_EQ(out[1], static_cast<float>(std::log(0.5) + 20.0));
  EXPECT_FLOAT_EQ(out[2], static_cast<float>(std::log(0.5) + 20.0));
  EXPECT_FLOAT_EQ(out[3], 21.0f);
  for (float v : out) EXPECT_TRUE(std::isfinite(v));
  const std::vector<double> none = {0.0, -1.0};
  std::vector<float> o2(2);
  laminex::Streak_Logarithms(none, o2);
  EXPECT_FLOAT_EQ(o2[0], 20.0f);
}

TEST_F(LaminexRunTest, StreakSimulationWritesFiniteLogarithms) {
  std::string job = read_file(data_path("hcp.flts"));
  job = replace_all(job, "POWDER 20 80 0.05 SCALEF 1.0 BCKG_LEVEL 50", "STREAK 0 1 0 0 4 0.01");
  write_file(dir_ / "str.flts", job);
  ASSERT_EQ(run({"laminex", "str.flts"}), 0) << all();
  const auto dat = lines_of(read_file(dir_ / "str1.dat"));
  ASSERT_GE(dat.size(), 3u);
  EXPECT_NE(dat[0].find("h = "), std::string::npos);
  for (std::size_t i = 2; i < dat.size(); ++i) {
    EXPECT_EQ(dat[i].find("NaN"), std::string::npos) << dat[i];
    EXPECT_EQ(dat[i].find("Inf"), std::string::npos) << dat[i];
  }
}

// ---------------------------------------------------------------- updated input copy

TEST_F(LaminexRunTest, UpdatedInputCopiedOnlyWhenCompleteAndNamedNewFlts) {
  const std::string job = read_file(data_path("hcp.flts"));
  const std::string plain = "{ the plain input\n" + job;
  write_file(dir_ / "job.flts", plain);
  // a truncated updated file is not a job: the plain file stays
  write_file(dir_ / "job_new.flts", job.substr(0, job.find("TRANSITIONS")));
  EXPECT_NE(run({"laminex", "job_new.flts"}), 0);
  EXPECT_EQ(read_file(dir_ / "job.flts"), plain);
  // a complete one replaces it, line for line (a line beyond 256 characters
  // is not cut)
  const std::string updated = "{ " + std::string(300, 'x') + "\n" + job;
  write_file(dir_ / "job_new.flts", updated);
  EXPECT_EQ(run({"laminex", "job_new.flts"}), 0) << all();
  EXPECT_EQ(read_file(dir_ / "job.flts"), updated);
  EXPECT_TRUE(fs::exists(dir_ / "job1.out"));
  // "_new" inside a name is no updated file
  write_file(dir_ / "my_newdata.flts", job);
  write_file(dir_ / "my.flts", plain);
  EXPECT_EQ(run({"laminex", "my_newdata.flts"}), 0);
  EXPECT_EQ(read_file(dir_ / "my.flts"), plain);
  EXPECT_TRUE(fs::exists(dir_ / "my_newdata1.out"));
}

// ---------------------------------------------------------------- background

TEST_F(LaminexRunTest, ChebyshevBackgroundOverTheWholeRange) {
  auto& dr = laminex::Driver();
  auto& job = laminex::Laminex_State().job;
  dr.pattern.Npts = 5;
  dr.pattern.X = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f};
  job.cheb_coef.assign(laminex::kMaxCheb, 0.0f);
  job.cheb_coef[0] = 3.0f;
  job.cheb_coef[1] = 0.5f;
  job.cheb_coef[2] = -0.25f;
  job.n_cheb = 3;
  std::vector<float> b(5);
  laminex::Chebyshev_Background(b);
  // t = 2 (x - 30) / 40; background c1 + c2 T2(t) + c3 T3(t)
  for (std::size_t i = 0; i < 5; ++i) {
    const double t = (dr.pattern.X[i] - 30.0) / 20.0;
    const double T2 = 2 * t * t - 1, T3 = 4 * t * t * t - 3 * t;
    EXPECT_NEAR(b[i], 3.0 + 0.5 * T2 - 0.25 * T3, 1e-5) << i;
  }
  // more coefficients than the table holds are not read
  job.n_cheb = laminex::kMaxCheb + 5;
  laminex::Chebyshev_Background(b);
}

TEST_F(LaminexRunTest, BackgroundPatternFilesReadOrNamedWithLine) {
  auto& dr = laminex::Driver();
  auto& job = laminex::Laminex_State().job;
  laminex::Reset_Job_Record();
  dr.pattern.Npts = 4;
  job.n_bgr_patterns = 2;
  job.bgr_pattern_file[0] = "b1.dat";
  job.bgr_pattern_file[1] = "b2.dat";
  job.bgr_hkl_file[1] = "b2.hkl";
  write_file(dir_ / "b1.dat", "1 2 3\n10 11 12 13\n");
  write_file(dir_ / "b2.dat", "0 0 0\n5\n6\n7\n8\n");
  write_file(dir_ / "b2.hkl", "h\nh\nh\n1 0 0 1 2.0 20.5\n0 0 2 1 3.0 31.25\n");
  ASSERT_TRUE(laminex::Read_Background_Patterns()) << all();
  EXPECT_EQ(dr.Background_Pattern_Table, (std::vector<float>{10, 11, 12, 13, 5, 6, 7, 8}));
  EXPECT_EQ(dr.bgr_refl.room, 5);
  EXPECT_EQ(dr.bgr_refl.count, (std::vector<int>{0, 2}));
  EXPECT_FLOAT_EQ(dr.bgr_refl.position[5 + 1], 31.25f);
  // faults name the file and the line
  const std::vector<std::pair<std::string, std::string>> bad = {{"1 2 3\n10 x 12 13\n", "b1.dat, line 2"},
                                                                {"1 2 3\n10 11\n", "b1.dat, line 2"}};
  for (const auto& [text, where] : bad) {
    SCOPED_TRACE(where);
    console_.clear();
    write_file(dir_ / "b1.dat", text);
    EXPECT_FALSE(laminex::Read_Background_Patterns());
    EXPECT_TRUE(said(" => ERROR in " + where)) << all();
  }
  write_file(dir_ / "b1.dat", "1 2 3\n10 11 12 13\n");
  write_file(dir_ / "b2.hkl", "h\nh\nh\n1 0 0 1 2.0 20.5\n0 0 two 1 3.0 31.25\n");
  console_.clear();
  EXPECT_FALSE(laminex::Read_Background_Patterns());
  EXPECT_TRUE(said(" => ERROR in b2.hkl, line 5")) << all();
}

// ---------------------------------------------------------------- profile file

TEST_F(LaminexRunTest, ProfileScalingAndLayout) {
  auto& st = laminex::Laminex_State();
  st.data.lambda = 1.5406;
  st.calc.excl_low = {12.0f};
  st.calc.excl_high = {13.0f};
  laminex::Reset_Job_Record();
  tavelox::patterns::Diffraction_Pattern_Type pat;
  pat.Title = "scaled pattern";
  pat.Npts = 3;
  pat.X = {11.0f, 12.5f, 14.0f};
  pat.Y = {5.0e7f, 1.0e7f, 2.0e7f};
  pat.Ycalc = {4.0e7f, 1.0e7f, 1.0e7f};
  pat.Bgr = {1.0e6f, 1.0e6f, 1.0e6f};
  pat.Y_Min = 1.0e7f;
  tavelox::textio::open_unit_capture(40);
  ASSERT_TRUE(laminex::Write_Prf(pat, 40));
  const auto l = lines_of(tavelox::textio::captured_text(40));
  tavelox::textio::close_unit(40);
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0], "scaled pattern");
  EXPECT_EQ(l[1], "  1      3     1.54060     0.00000     0.00000     0.00000     0.00000    0");
  EXPECT_EQ(l[2], "     0     0     1");  // no SPGR: one phase of no marker
  EXPECT_EQ(l[3], "      12.00000      13.00000");
  // M = 5e7: s = 0.01, M = 5e4, f8.1; difference shifted by 1.25e4, the
  // background by 0.0025 ymin
  EXPECT_EQ(l[5], "     11.0000\t500000.0\t400000.0\t 87500.0\t-15000.0");
  EXPECT_EQ(l[6], "     12.5000\t100000.0\t100000.0\t-12500.0\t-15000.0");  // excluded point
  // a non-finite calculated pattern is reported, not looped on
  pat.Ycalc[1] = std::numeric_limits<float>::infinity();
  tavelox::textio::open_unit_capture(40);
  EXPECT_FALSE(laminex::Write_Prf(pat, 40));
  tavelox::textio::close_unit(40);
  pat.Ycalc[1] = std::numeric_limits<float>::quiet_NaN();
  tavelox::textio::open_unit_capture(40);
  EXPECT_FALSE(laminex::Write_Prf(pat, 40));
  tavelox::textio::close_unit(40);
  EXPECT_TRUE(said("not finite"));
}

TEST_F(LaminexRunTest, BraggMarkersOfTheAverageCellAgreeWithCctbx) {
  auto& st = laminex::Laminex_State();
  auto& c = st.calc;
  laminex::Reset_Job_Record();
  st.data.lambda = 1.5406;
  c.req_avercell = c.req_spgr = true;
  c.th2_max_deg = 80.0f;
  tavelox::cell::Set_Unit_Cell({2.51f, 2.51f, 8.14f}, {90.0f, 90.0f, 120.0f}, c.aver_cell_record);
  tavelox::symmetry::Set_SpaceGroup("P 63/m m c", c.aver_spg);
  tavelox::patterns::Diffraction_Pattern_Type pat;
  pat.Npts = 1;
  pat.X = {20.0f};
  pat.Y = {10.0f};
  pat.Ycalc = {10.0f};
  pat.Bgr = {0.0f};
  tavelox::textio::open_unit_capture(40);
  ASSERT_TRUE(laminex::Write_Prf(pat, 40));
  tavelox::textio::close_unit(40);
  const auto ref = ref_rows("bragg");
  const auto& dr = laminex::Driver();
  ASSERT_EQ(static_cast<std::size_t>(dr.bragg_count), ref.size());
  // cctbx sorts by d; the list runs by increasing s: compare as sorted sets
  std::vector<double> mine(dr.bragg_two_theta.begin(), dr.bragg_two_theta.end()), theirs;
  for (const auto& r : ref) theirs.push_back(r[3]);
  std::sort(mine.begin(), mine.end());
  std::sort(theirs.begin(), theirs.end());
  for (std::size_t i = 0; i < mine.size(); ++i) EXPECT_NEAR(mine[i], theirs[i], 1e-4) << i;
}

// ---------------------------------------------------------------- refinement

// The observed pattern: the model simulated by an independent numpy
// recursion with pseudo-Voigt peaks and counting noise
// (scripts/laminex/make_fit_fixture.py).
TEST_F(LaminexRunTest, RefinementRecoversTheModelAndWritesItsFiles) {
  fs::copy_file(data_path("fit_obs.xys"), dir_ / "obs.xys");
  write_file(dir_ / "fit.flts", fit_job(0.6, 0.49, "11.0", "21.0", lma_mode()));
  ASSERT_EQ(run({"laminex", "fit.flts"}), 0) << all();
  const int n = laminex::Laminex_State().refinement.n_params;
  ASSERT_EQ(n, 4);
  // the refined entries against the true model; an entry's esd is its
  // multiplier times its parameter's
  const std::map<std::string, double> truth = {
      {"alpha0101", 0.7}, {"alpha0102", 0.3}, {"tz0101", 0.5}, {"Scale_Factor", 2.0}, {"ChebCoeff_01", 50.0}};
  auto entry_values = [] {
    std::map<std::string, std::pair<double, double>> out;
    const auto& st = laminex::Laminex_State();
    for (const auto& e : st.refinement.entries)
      out[e.name] = {e.value, std::fabs(e.mult) * st.lsq_state.std_devs[static_cast<std::size_t>(e.param - 1)]};
    return out;
  };
  const auto fitted = entry_values();
  ASSERT_EQ(fitted.size(), truth.size());
  for (const auto& [name, t] : truth) {
    SCOPED_TRACE(name);
    ASSERT_EQ(fitted.count(name), 1u);
    const auto [v, e] = fitted.at(name);
    EXPECT_GT(e, 0.0);
    EXPECT_LE(std::fabs(v - t), 2.0 * e) << v << " +- " << e;
  }
  const double m = 1201;
  const float chi2 = laminex::Driver().chi2;
  EXPECT_NEAR(chi2, 1.0, 3.0 * std::sqrt(2.0 / (m - n))) << chi2;
  // R recomputed from the profile columns equals the final R of the listing
  const auto prf = lines_of(read_file(dir_ / "fit.prf"));
  ASSERT_GT(prf.size(), 1201u + 4u);
  double so = 0, sd = 0;
  std::size_t row = 0;
  while (row < prf.size() && prf[row].rfind(" 2Theta", 0) != 0) ++row;
  for (std::size_t i = row + 1; i < row + 1 + 1201; ++i) {
    std::istringstream ls(prf[i]);
    double x = 0, yo = 0, yc = 0;
    ls >> x >> yo >> yc;
    so += yo;
    sd += std::fabs(yo - yc);
  }
  EXPECT_NEAR(100.0 * sd / so, laminex::Driver().r_factor, 0.01);
  const std::string listing = read_file(dir_ / "fit.out");
  char buf[64];
  std::snprintf(buf, sizeof buf, "R-Factor = %12.5f", static_cast<double>(laminex::Driver().r_factor));
  EXPECT_NE(listing.find(buf), std::string::npos) << buf;
  // the updated input file, rerun, gives the same model
  ASSERT_TRUE(fs::exists(dir_ / "fit_new.flts"));
  const std::string updated = read_file(dir_ / "fit_new.flts");
  ASSERT_EQ(run({"laminex", "fit_new.flts"}), 0) << all();
  EXPECT_EQ(read_file(dir_ / "fit.flts"), updated);  // the copy under the plain name
  const auto again = entry_values();
  for (const auto& [name, ve] : fitted) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(again.at(name).first, ve.first, ve.second);  // a fit from the fitted model stays within one esd
  }
}

TEST_F(LaminexRunTest, RefinementWithoutObservedPatternEndsAbnormally) {
  const std::string good = read_file(data_path("fit_obs.xys"));
  const auto lines = lines_of(good);
  ASSERT_GT(lines.size(), 300u);
  std::string letter, back, past_180;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    letter += (i + 1 == 300 ? "   34.6000       5x.0      7.10000" : lines[i]) + "\n";
    back += (i + 1 == 300 ? "   2147483648       51.0      7.10000" : lines[i]) + "\n";
    past_180 += (i + 1 == lines.size() ? "   190.0000       69.0      7.91089" : lines[i]) + "\n";
  }
  // No 2theta span: one point, or every abscissa the same (their range gave
  // a step of zero, and the calculation divided by it).
  const std::string head = "XYDATA\nTITLE flat\nCOND: none\nFILE: none\nTEMP 295.0 300.0\nINTER 1.0 1.0 0 0.0\n";
  const std::string one_point = head + "   34.6000       51.0      7.10000\n";
  const std::string same_abscissa =
      one_point + "   34.6000       52.0      7.20000\n   34.6000       53.0      7.30000\n";
  // More points than the calculation holds (200001), at a step of 0.0001.
  std::string fine = "XYDATA\nTITLE fine\nCOND: none\nFILE: none\nTEMP 295.0 300.0\nINTER 1.0 1.0 0 0.0\n";
  for (int i = 0; i < 200010; ++i) fine += std::to_string(20.0 + 0.0001 * i) + " 50.0 7.0\n";
  struct Obs_Case {
    const char* name;
    std::optional<std::string> text;  // none: no file
    const char* said;
  };
  const std::vector<Obs_Case> cases = {
      {"no file", std::nullopt, "obs.xys"},
      {"empty file", std::string(), "obs.xys"},
      {"a letter in a number", letter, "(file obs.xys, line 300)"},
      {"an abscissa out of order", back,
       " => ERROR: the pattern file obs.xys has its abscissae out of order at point 294: 34.6500 after 0.214748E+10"},
      {"past 180 degrees", past_180, " => ERROR: the pattern file obs.xys reaches 2theta = 190.000 degrees, past 180"},
      {"one point", one_point,
       " => ERROR: the pattern file obs.xys has no 2theta range: from 34.6000 to 34.6000 at a step of 0.00000"},
      {"every abscissa the same", same_abscissa,
       " => ERROR: the pattern file obs.xys has no 2theta range: from 34.6000 to 34.6000 at a step of 0.00000"},
      {"more points than the calculation holds", fine,
       " => ERROR: the pattern file obs.xys needs 200010 points at its step, more than the 200001 the calculation "
       "holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* f : {"obs.xys", "fit.out", "fit.prf", "fit_new.flts", "fit.qvb"}) fs::remove(dir_ / f);
    if (c.text) write_file(dir_ / "obs.xys", *c.text);
    write_file(dir_ / "fit.flts", fit_job(0.6, 0.49, "11.0", "21.0", lma_mode()));
    console_.clear();
    EXPECT_EQ(run({"laminex", "fit.flts"}), 1) << all();
    EXPECT_TRUE(said(c.said)) << all();
    EXPECT_TRUE(said("number of observations:     0")) << all();
    EXPECT_TRUE(said(" => LAMINEX was terminated abnormally!")) << all();
    EXPECT_FALSE(said("LAMINEX ended normally"));
    // nothing was fitted: no profile and no updated input file; the run
    // still goes on to the stacked-crystal file of the model
    EXPECT_FALSE(fs::exists(dir_ / "fit.prf"));
    EXPECT_FALSE(fs::exists(dir_ / "fit_new.flts"));
    EXPECT_TRUE(fs::exists(dir_ / "fit.qvb"));
    EXPECT_TRUE(fs::exists(dir_ / "fit.out"));
  }
}

// Two observed points and more free parameters: the fit is refused, so the
// run ends abnormally without a profile or an updated input file.
TEST_F(LaminexRunTest, RefinementWithFewerPointsThanParametersEndsAbnormally) {
  write_file(dir_ / "obs.xys",
             "XYDATA\nTITLE two\nCOND: none\nFILE: none\nTEMP 295.0 300.0\nINTER 1.0 1.0 0 0.0\n"
             "   34.6000       51.0      7.10000\n   34.7000       52.0      7.20000\n");
  write_file(dir_ / "fit.flts", fit_job(0.6, 0.49, "11.0", "21.0", lma_mode()));
  EXPECT_EQ(run({"laminex", "fit.flts"}), 1) << all();
  EXPECT_TRUE(said("number of observations:     2")) << all();
  EXPECT_TRUE(said(" => LAMINEX was terminated abnormally!")) << all();
  EXPECT_FALSE(fs::exists(dir_ / "fit.prf"));
  EXPECT_FALSE(fs::exists(dir_ / "fit_new.flts"));
}

TEST_F(LaminexRunTest, RefinementTakesARepeatedAbscissa) {
  // Merged data may give one abscissa twice: that is no fault, the fit runs.
  const auto lines = lines_of(read_file(data_path("fit_obs.xys")));
  ASSERT_GT(lines.size(), 300u);
  std::string repeated;
  for (std::size_t i = 0; i < lines.size(); ++i) repeated += (i + 1 == 300 ? lines[i - 1] : lines[i]) + "\n";
  write_file(dir_ / "obs.xys", repeated);
  write_file(dir_ / "fit.flts", fit_job(0.6, 0.49, "11.0", "21.0", lma_mode()));
  EXPECT_EQ(run({"laminex", "fit.flts"}), 0) << all();
  EXPECT_FALSE(said("out of order")) << all();
  EXPECT_TRUE(fs::exists(dir_ / "fit.prf"));
}

TEST_F(LaminexRunTest, RefinementOfAModelThatCannotBeCalculatedEndsAbnormally) {
  // a stacking vector without z: no spectrum at any point of the fit, so
  // the engine sees zero residuals and reports convergence
  fs::copy_file(data_path("fit_obs.xys"), dir_ / "obs.xys");
  write_file(dir_ / "fit.flts", fit_job(0.6, 0.0, "11.0", "0", lma_mode()));
  EXPECT_EQ(run({"laminex", "fit.flts"}), 1) << all();
  EXPECT_TRUE(said(" => Error calculating spectrum, please check the input parameters"));
  EXPECT_FALSE(said(" => Final model:"));
  EXPECT_TRUE(said(" => LAMINEX was terminated abnormally!")) << all();
  EXPECT_FALSE(said("LAMINEX ended normally"));
}

TEST_F(LaminexRunTest, RefinementFromAPatternThatIsNotFiniteIsNotStarted) {
  // A background coefficient of Inf: the pattern at the starting values is
  // not a number, and the engine would spend its whole budget of
  // evaluations on it. The fit stops at its first evaluation; the run then
  // writes no profile, keeps a former run's as it was and ends abnormally.
  fs::copy_file(data_path("fit_obs.xys"), dir_ / "obs.xys");
  write_file(dir_ / "fit.prf", "a former run's profile\n");
  std::string job = fit_job(0.6, 0.49, "11.0", "21.0", lma_mode());
  const std::string background = "BGRCHEB 1\n45.0\n";
  ASSERT_NE(job.find(background), std::string::npos);
  job.replace(job.find(background), background.size(), "BGRCHEB 1\nInf\n");
  write_file(dir_ / "fit.flts", job);
  EXPECT_EQ(run({"laminex", "fit.flts"}), 1) << all();
  EXPECT_TRUE(said(" => ERROR: the calculated pattern at the starting values is not finite: the fit is not started"))
      << all();
  EXPECT_EQ(laminex::Driver().evaluation_count, 1);
  EXPECT_TRUE(said(" => ERROR: the calculated pattern is not finite: no profile file is written")) << all();
  EXPECT_TRUE(said(" => LAMINEX was terminated abnormally!")) << all();
  EXPECT_EQ(read_file(dir_ / "fit.prf"), "a former run's profile\n");
}

// ---------------------------------------------------------------- stacked crystal

TEST_F(LaminexRunTest, StackedCrystalFilesOfTheViewerCommands) {
  fs::copy_file(data_path("crystal.flts"), dir_ / "crystal.flts");
  ASSERT_EQ(run({"laminex", "crystal.flts"}), 0) << all();
  // alpha(1->1) = 0: the two trailing layers 1 go
  EXPECT_TRUE(said(" => The final number of layers is:   4"));
  EXPECT_TRUE(said("    SEQ:   2  1  2  1"));
  EXPECT_TRUE(said(" => Number of layers and atoms for ZT_Studio:     4   10"));
  const auto qvb = lines_of(read_file(dir_ / "crystal.qvb"));
  ASSERT_EQ(qvb.size(), 21u);
  EXPECT_EQ(qvb[1], "!File Generated by the program LAMINEX");
  // h = 2 * 0.3 + 3 * 0.5 = 2.1, c_box = 2.1 * 4.8
  EXPECT_EQ(qvb[4], "CELL      2.90000     2.90000    10.08000    90.00000    90.00000   120.00000");
  EXPECT_EQ(qvb[5], "box -0.5 1.5 -0.5 1.5 0 1");  // the last BOX
  EXPECT_EQ(qvb[6], "Atom O1_2_1          O        0.33333     0.66667     0.23810");
  EXPECT_EQ(qvb[7], "Atom O1_2_1c          O       0.66667     0.33333     0.04762");
  EXPECT_EQ(qvb[10], "Atom Fe1_1_2         Fe       0.66667     0.33333     0.38095");
  EXPECT_EQ(qvb[17], "conn Fe O 0.0 2.3");
  EXPECT_EQ(qvb[18], " poly Fe" + std::string(180 - 18 - 8, ' '));
  EXPECT_EQ(qvb[20], "stack_vect 0 0 0.3");
  // the CIF: ten atoms, Uiso = Biso / 8 pi^2, layer-to-layer steps of R
  const auto cif = lines_of(read_file(dir_ / "crystal_flts.cif"));
  std::vector<std::vector<std::string>> rows;
  for (const auto& l : cif) {
    std::istringstream ls(l);
    std::vector<std::string> w;
    std::string x;
    while (ls >> x) w.push_back(x);
    if (w.size() == 8 && w[6] == "Uiso") rows.push_back(w);
  }
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0][0], "O1_2_1");
  EXPECT_EQ(rows[1][0], "O1_2_1c");
  EXPECT_NEAR(std::stod(rows[0][4]), 0.8 / (8 * M_PI * M_PI), 1e-5);
  EXPECT_NEAR(std::stod(rows[2][4]), 1.2 / (8 * M_PI * M_PI), 1e-5);
  EXPECT_NEAR((std::stod(rows[9][3]) - std::stod(rows[4][3])) * 10.08 / 4.8, 1.0, 1e-4);
  EXPECT_NEAR(std::stod(rows[4][1]), 2.0 / 3.0, 1e-5);
  for (const auto& l : cif) EXPECT_LE(l.rfind("data_", 0) == 0 ? l.size() : 0u, 80u) << l;
  // the VESTA file: the first BOX, the CONN line with its polyhedron flag
  const auto vesta = lines_of(read_file(dir_ / "crystal_flts.vesta"));
  ASSERT_EQ(vesta.size(), 22u);
  EXPECT_EQ(vesta[0], "#VESTA_FORMAT_VERSION 3.1.9");
  EXPECT_EQ(vesta[8], "crystal_flts.cif");
  EXPECT_EQ(vesta[11], " -0.2 1.2 -0.2 1.2 -0.1 1.1");
  EXPECT_EQ(vesta[14], "  1  Fe     O 0.0 2.3; poly Fe  0  1  1  0  1");
  EXPECT_EQ(vesta[21], "POLYS  1");
  // ions: the second character of the symbol is blanked when a digit
  auto& d = laminex::Laminex_State().data;
  d.atom_name[laminex::Stacking_Data::at(2, 1)] = "O2- ";
  d.atom_name[laminex::Stacking_Data::at(1, 1)] = "Fe3+";
  tavelox::textio::open_unit_capture(40);
  ASSERT_TRUE(laminex::Write_Stacked_Crystal(40));
  const auto again = lines_of(tavelox::textio::captured_text(40));
  tavelox::textio::close_unit(40);
  EXPECT_EQ(again.at(6).substr(0, 25), "Atom O1_2_1          O   ");
  EXPECT_EQ(again.at(10).substr(0, 25), "Atom Fe1_1_2         Fe  ");
}

TEST_F(LaminexRunTest, StackedCrystalCommandFaultsNameFileAndLine) {
  const std::string job = read_file(data_path("crystal.flts"));
  struct Fault {
    std::string from, to, message;
  };
  const std::vector<Fault> faults = {
      {"QVB_CMD seq 4 2 1 2 1", "QVB_CMD seq 4 2 1 3 1", "crystal.flts, line 15: the layer 3"},
      {"QVB_CMD seq 4 2 1 2 1", "QVB_CMD seq -2 1 1", "crystal.flts, line 15: a SEQ command"},
      {"QVB_CMD seq 4 2 1 2 1\nQVB_CMD seq 2 1 1", "QVB_CMD seq 1 1\nQVB_CMD conn Fe Fe 0 3",
       "crystal.flts, line 18: more CONN commands"},
      {"QVB_CMD poly Fe", "QVB_CMD poly Fe\nQVB_CMD poly O", "crystal.flts, line 19: more POLY commands"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.to);
    console_.clear();
    write_file(dir_ / "crystal.flts", replace_all(job, f.from, f.to));
    // N = 1 atom for the sequence of one layer 1 in the CONN case; POLY: 10
    std::string text = replace_all(job, f.from, f.to);
    if (f.message.find("POLY") != std::string::npos)
      text = replace_all(text, "QVB_CMD seq 4 2 1 2 1\nQVB_CMD seq 2 1 1", "QVB_CMD seq 1 1");
    write_file(dir_ / "crystal.flts", text);
    EXPECT_NE(run({"laminex", "crystal.flts"}), 0);
    EXPECT_TRUE(said(" => ERROR in " + f.message)) << all();
  }
}

// ---------------------------------------------------------------- model function

struct Kind_Case {
  const char* name;
  const char* from;
  const char* to;
  double step;       // relative to the value
  double tolerance;  // on |central - forward| / |central|
};
void PrintTo(const Kind_Case& c, std::ostream* os) { *os << c.name; }

class JacobianColumnTest : public LaminexRunTest, public ::testing::WithParamInterface<Kind_Case> {};

// One refined kind at a time: its column of the Jacobian, by the model
// function at x + h and x - h (central) and at x + h and x (forward, as the
// engine forms it), is not zero and the two agree. The steps are the ones
// at which the single-precision residuals resolve the change; the lateral
// width's column is only required to be non-zero (its broadening is not
// smooth in the width: the two differences part by some 20 % at any step).
TEST_P(JacobianColumnTest, EveryRefinedKindChangesThePattern) {
  simulate_observed();
  const std::string mode =
      "LOCAL_OPTIMIZER SIMPLEX\nMXFUN 10\nEPS 0.1\nIOUT 0\nACC 0.1\nREPLACE_FILES\nEXPERIMENTAL\n"
      "FILE obs.xys 1.8 0.0\nFFORMAT XYSIGMA\nBGRCHEB 1\n45.0\n0.0\n";
  std::string job = fit_job(0.6, 0.49, "0", "0", mode);
  job = replace_all(job, GetParam().from, GetParam().to);
  write_file(dir_ / "kind.flts", job);
  ASSERT_EQ(run({"laminex", "kind.flts"}), 0) << all();  // run mode 3: the set-up without a fit
  auto& st = laminex::Laminex_State();
  ASSERT_EQ(st.refinement.n_params, 1) << all();
  const int m = laminex::Driver().pattern.Npts;
  ASSERT_EQ(m, 1201);
  const float x0 = st.refinement.param_value[0];
  const float h = static_cast<float>(GetParam().step) * std::max(std::fabs(x0), 0.05f);
  std::vector<float> f0(static_cast<std::size_t>(m)), fp(f0.size()), fm(f0.size());
  int iflag = 1;
  laminex::Driver().last_values = {x0};
  std::vector<float> x = {x0};
  laminex::LMA_Model_Function(m, 1, x, f0, iflag);  // the first evaluation rebuilds everything
  iflag = 2;
  x = {x0 + h};
  laminex::LMA_Model_Function(m, 1, x, fp, iflag);
  x = {x0 - h};
  laminex::LMA_Model_Function(m, 1, x, fm, iflag);
  double norm = 0.0, diff = 0.0;
  for (std::size_t i = 0; i < f0.size(); ++i) {
    const double central = (fp[i] - fm[i]) / (2.0 * h), forward = (fp[i] - f0[i]) / h;
    norm += central * central;
    diff += (central - forward) * (central - forward);
  }
  EXPECT_GT(norm, 0.0) << GetParam().name << " does not change the pattern";
  EXPECT_LT(std::sqrt(diff / norm), GetParam().tolerance) << GetParam().name;
  // a Jacobian point leaves the entries at the accepted point
  EXPECT_FLOAT_EQ(st.refinement.entries[0].value, x0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JacobianColumnTest,
    ::testing::Values(
        Kind_Case{"alpha", "LT 0.600000 2/3 1/3 0.490000\n0 0 0 0", "LT 0.600000 2/3 1/3 0.490000\n11.0 0 0 0", 2e-05,
                  0.001},
        Kind_Case{"tz", "LT 0.600000 2/3 1/3 0.490000\n0 0 0 0", "LT 0.600000 2/3 1/3 0.490000\n0 0 0 11.0", 2e-05,
                  0.01},
        Kind_Case{"FW_11", "LT 0.600000 2/3 1/3 0.490000\n0 0 0 0\n",
                  "LT 0.600000 2/3 1/3 0.490000\n0 0 0 0\nFW 0.02 0.02 0 0 0 0\n11.0 0 0 0 0 0\n", 0.002, 0.05},
        Kind_Case{"Occ", "ATOM CO 1 0 0 0 0.5 1\n0 0 0 0 0", "ATOM CO 1 0 0 0 0.5 1\n0 0 0 0 11.0", 0.0002, 0.002},
        Kind_Case{"Biso", "ATOM CO 1 0 0 0 0.5 1\n0 0 0 0 0", "ATOM CO 1 0 0 0 0.5 1\n0 0 0 11.0 0", 0.002, 0.002},
        Kind_Case{"diameter_a", "LWIDTH INFINITE", "LWIDTH 300 300\n11.0 0", 0.0002, 1},
        Kind_Case{"U", "3000 3000\n0 0 0 0 0 0", "3000 3000\n11.0 0 0 0 0 0", 0.0002, 0.005},
        Kind_Case{"Scale_Factor", "FILE obs.xys 1.8 0.0", "FILE obs.xys 1.8 11.0", 0.002, 0.001},
        Kind_Case{"ChebCoeff", "45.0\n0.0\n", "45.0\n11.0\n", 0.002, 0.001}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LaminexRunTest, ZeroVarianceWeightedOnceWithWarning) {
  auto& dr = laminex::Driver();
  auto& st = laminex::Laminex_State();
  laminex::Reset_Job_Record();
  st.job.scale_factor = 1.0f;
  auto& pat = dr.pattern;
  pat.Npts = 3;
  pat.X = {1.0f, 2.0f, 3.0f};
  pat.Y = {10.0f, 20.0f, 30.0f};
  pat.Sigma = {4.0f, 0.0f, 0.0f};
  auto& Y = laminex::Stacking_State().Broadened_Spectrum;
  Y[0] = 8.0;
  Y[1] = 21.0;
  Y[2] = 27.0;
  std::vector<float> fvec(3);
  float chi2 = 0, r = 0;
  laminex::Assemble_Calculated_Pattern(pat, fvec, chi2, r);
  EXPECT_FLOAT_EQ(fvec[0], 1.0f);   // (10 - 8) / 2
  EXPECT_FLOAT_EQ(fvec[1], -1.0f);  // variance 1
  EXPECT_FLOAT_EQ(fvec[2], 3.0f);
  EXPECT_FLOAT_EQ(r, 100.0f * 6.0f / 60.0f);
  EXPECT_FLOAT_EQ(chi2, 11.0f / 3.0f);
  EXPECT_EQ(std::count_if(console_.begin(), console_.end(),
                          [](const std::string& l) { return l.find("zero variance") != std::string::npos; }),
            1);
}

TEST_F(LaminexRunTest, AverageCellFromTheLayerList) {
  auto& d = laminex::Laminex_State().data;
  d.cell_a = 2.5;
  d.cell_b = 2.5;
  d.cell_c = 2.06;
  d.cell_gamma = 120.0 * d.to_rad;
  d.layer_type_count = 2;
  d.Stacking_Vector[laminex::Stacking_Data::pair(1, 1)] = {0.0, 0.0, 1.0};
  d.Stacking_Vector[laminex::Stacking_Data::pair(1, 2)] = {1.0 / 3.0, 2.0 / 3.0, 1.0};
  d.Stacking_Vector[laminex::Stacking_Data::pair(2, 1)] = {2.0 / 3.0, 1.0 / 3.0, 1.0};
  auto& cell = laminex::Laminex_State().calc.aver_cell;
  bool done = false;
  // v = (0, 0, 1): c' = c, alpha' = beta' = 90
  laminex::Calc_Average_Cell(1, std::vector<int>{1, 1}, done);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(cell[2], 2.06f);
  EXPECT_NEAR(cell[3], 90.0f, 1e-4);
  EXPECT_NEAR(cell[4], 90.0f, 1e-4);
  EXPECT_NEAR(cell[5], 120.0f, 1e-4);
  // the list 1, 2: v = R(1->2) + R(2->1) = (1, 1, 2); |v| from the metric
  laminex::Calc_Average_Cell(2, std::vector<int>{1, 2, 1}, done);
  const auto& v = laminex::Driver().average_c;
  EXPECT_NEAR(v[0], 1.0f, 1e-6);
  EXPECT_NEAR(v[1], 1.0f, 1e-6);
  EXPECT_NEAR(v[2], 2.0f, 1e-6);
  const double g = 120.0 * M_PI / 180.0;
  const double cc = std::sqrt(2.5 * 2.5 + 2.5 * 2.5 + 2 * 2.5 * 2.5 * std::cos(g) + 4 * 2.06 * 2.06);
  EXPECT_NEAR(cell[2], cc, 1e-4);
  // angle between a and v: (a.v) / (|a| |v|)
  const double av = 2.5 * 2.5 + 2.5 * 2.5 * std::cos(g);
  EXPECT_NEAR(cell[4], std::acos(av / (2.5 * cc)) * 180.0 / M_PI, 1e-3);
  // no stack height: no cell, a message
  d.Stacking_Vector[laminex::Stacking_Data::pair(1, 1)] = {0.0, 0.0, 0.0};
  laminex::Calc_Average_Cell(1, std::vector<int>{1, 1}, done);
  EXPECT_FALSE(done);
  EXPECT_TRUE(said("no length"));
}

TEST_F(LaminexRunTest, ProfileOfNinePhasesTakesTwoCountLines) {
  auto& st = laminex::Laminex_State();
  auto& dr = laminex::Driver();
  laminex::Reset_Job_Record();
  st.data.lambda = 1.5406;
  st.job.bgr_patterns = true;
  st.job.n_bgr_patterns = 8;
  dr.bgr_refl.room = 2;
  dr.bgr_refl.count.assign(8, 1);
  dr.bgr_refl.hkl.assign(16, {1, 0, 0});
  dr.bgr_refl.position.assign(16, 30.0f);
  for (int k = 0; k < 8; ++k) st.job.bgr_hkl_file[static_cast<std::size_t>(k)] = "p.hkl";
  tavelox::patterns::Diffraction_Pattern_Type pat;
  pat.Npts = 1;
  pat.X = {20.0f};
  pat.Y = {50.0f};
  pat.Ycalc = {40.0f};
  pat.Bgr = {0.0f};
  tavelox::textio::open_unit_capture(40);
  ASSERT_TRUE(laminex::Write_Prf(pat, 40));
  const auto l = lines_of(tavelox::textio::captured_text(40));
  tavelox::textio::close_unit(40);
  ASSERT_GE(l.size(), 14u);
  EXPECT_EQ(l[1].substr(0, 3), "  9");
  EXPECT_EQ(l[2], "     0     1     1     1     1     1     1     1     0     0     0     0     0     0     0     0");
  EXPECT_EQ(l[3], "     1     0     0");
  // M = 50: t = int(3.125) = 3; phase 2 at -3, phase 9 at -24
  EXPECT_NE(l[6].find("\t      -3\t(  1  0  0)\t  0  1"), std::string::npos) << l[6];
  EXPECT_NE(l[13].find("\t     -24\t("), std::string::npos) << l[13];
  EXPECT_EQ(l[6].substr(0, 12), "     30.0000");
}

TEST_F(LaminexRunTest, ExperimentalStreakModelIsFiniteAtZeroIntensity) {
  auto& dr = laminex::Driver();
  auto& st = laminex::Laminex_State();
  laminex::Reset_Job_Record();
  st.job.scale_factor = 2.0f;
  st.calc.exp_streak = true;
  auto& pat = dr.pattern;
  pat.Npts = 2;
  pat.X = {1.0f, 2.0f};
  pat.Y = {40.0f, 40.0f};
  pat.Sigma = {1.0f, 1.0f};
  auto& Y = laminex::Stacking_State().Broadened_Spectrum;
  Y[0] = 1.0;
  Y[1] = 0.0;
  std::vector<float> fvec(2);
  float chi2 = 0, r = 0;
  laminex::Assemble_Calculated_Pattern(pat, fvec, chi2, r);
  EXPECT_FLOAT_EQ(pat.Ycalc[0], 40.0f);  // (ln 1 + 20) * 2
  EXPECT_FLOAT_EQ(pat.Ycalc[1], 40.0f);  // the smallest positive value stands in
  EXPECT_TRUE(std::isfinite(chi2));
}

// The spectrum behind the simulated pattern (without noise) against the
// independent numpy model of scripts/laminex/make_fit_fixture.py.
TEST_F(LaminexRunTest, SimulatedSpectrumEqualsTheIndependentModel) {
  simulate_observed();
  std::ifstream in(data_path("fit_spectrum.txt"));
  std::vector<double> ref;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') ref.push_back(std::stod(line));
  ASSERT_EQ(ref.size(), 1201u);
  const auto& B = laminex::Stacking_State().Broadened_Spectrum;
  double peak = 0.0, worst = 0.0, sum_ref = 0.0, sum_b = 0.0;
  for (double r : ref) peak = std::max(peak, r);
  for (std::size_t i = 0; i < ref.size(); ++i) {
    worst = std::max(worst, std::fabs(B[i] - ref[i]) / peak);
    sum_ref += ref[i];
    sum_b += B[i];
  }
  EXPECT_LT(worst, 2e-4);  // of the highest peak
  EXPECT_NEAR(sum_b / sum_ref, 1.0, 1e-4);
}

TEST_F(LaminexRunTest, SelectedAreaImageTakesTheListingNumber) {
  write_file(dir_ / "hcp.flts", replace_all(read_file(data_path("hcp.flts")),
                                            "POWDER 20 80 0.05 SCALEF 1.0 BCKG_LEVEL 50", "SADP 1 2.0 1 1.0"));
  ASSERT_EQ(run({"laminex", "hcp.flts"}), 0) << all();
  EXPECT_TRUE(fs::exists(dir_ / "hcp1.sadp"));
  EXPECT_FALSE(fs::exists(dir_ / "hcp1.sadp.sadp"));
  EXPECT_EQ(fs::file_size(dir_ / "hcp1.sadp"), 131072u);  // 256 x 256 16-bit pixels
}

}  // namespace
