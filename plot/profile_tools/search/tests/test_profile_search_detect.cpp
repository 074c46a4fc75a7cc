// The search engine: resampling against an independent spline, Gaussians
// against an independent peak finder, noise, failures, the doublet step and
// the two result files.
#include <cstdint>
#include <random>
#include <sstream>

#include "platform/os/os_files.h"
#include "test_profile_search_support.h"

namespace {

namespace pt = plot::profile_tools;
using search_test::gauss_pattern;
using search_test::SearchDirFixture;

// One reference case: the grid and the Gaussians from which the pattern is built, and in scipy_x
// the positions an independent finder reported for it.
struct Gauss_Case {
  std::string name;
  double step = 0, fwhm = 0;
  int npts = 0;
  std::vector<double> centres, heights;
  std::vector<double> scipy_x;
};
// googletest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const Gauss_Case& c, std::ostream* os) { *os << c.name; }

// Reads blocks from the reference lines: a gauss line with name, step, points, width and peak
// count, then one line with centre and height per peak, then a count line and that many reported
// positions.
std::vector<Gauss_Case> gauss_cases() {
  std::vector<Gauss_Case> out;
  const std::vector<std::string> lines = search_test::reference_lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("gauss ", 0) != 0) continue;
    Gauss_Case c;
    int n = 0;
    std::istringstream(lines[i].substr(6)) >> c.name >> c.step >> c.npts >> c.fwhm >> n;
    for (int k = 0; k < n; ++k) {
      double x = 0, h = 0;
      // The inner loops advance the outer index, so the scan goes on behind the block and never
      // takes a data line for a header.
      std::istringstream(lines[++i]) >> x >> h;
      c.centres.push_back(x);
      c.heights.push_back(h);
    }
    // n is used again, now for the number of reported positions; the 11 characters before it are
    // the line's label.
    std::istringstream(lines[++i].substr(11)) >> n;
    for (int k = 0; k < n; ++k) c.scipy_x.push_back(std::stod(lines[++i]));
    out.push_back(c);
  }
  return out;
}

// The directory fixture and the parameter interface are joined here because googletest's
// ready-made parameter class has no room for another fixture.
class SearchGaussTest : public SearchDirFixture, public ::testing::WithParamInterface<Gauss_Case> {};

TEST_P(SearchGaussTest, FindsEveryCentreAndKeepsBackgroundOutsidePeaks) {
  const Gauss_Case& c = GetParam();
  ASSERT_FALSE(c.centres.empty());
  const auto pat = gauss_pattern(c.step, c.npts, c.fwhm, c.centres, c.heights);
  pt::Search_Result_Type r;
  // The limits 0 and 1.0e6 enclose the whole pattern. The text chooses the mode: a blank searches
  // peaks, and background returns background points in the same result type.
  pt::Detect_Peaks_And_Background(pat, 0.0f, 1.0e6f, " ", r);
  ASSERT_FALSE(pt::Search_Error()) << pt::Search_Error_Text().trimmed();
  // The same set as the independent finder: one found peak per reported
  // sample, within a step of it, and within 0.1 step of the true centre.
  ASSERT_EQ(r.Count, static_cast<int>(c.scipy_x.size()));
  // The counts are asserted before the loop, because it uses one index for the result, the
  // reported positions and the true centres.
  ASSERT_EQ(r.Count, static_cast<int>(c.centres.size()));
  for (int i = 0; i < r.Count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(r.Position[static_cast<std::size_t>(i)], c.scipy_x[static_cast<std::size_t>(i)], c.step);
    EXPECT_NEAR(r.Position[static_cast<std::size_t>(i)], c.centres[static_cast<std::size_t>(i)], 0.1 * c.step);
    const double bgr = 50.0 + 2.0 * (c.centres[static_cast<std::size_t>(i)] - 10.0);
    // The background points sit in the tails of wide close peaks: a few per cent.
    EXPECT_NEAR(r.Background[static_cast<std::size_t>(i)], bgr, 0.05 * c.heights[static_cast<std::size_t>(i)]);
  }
  // No background point within a peak's half-height width.
  pt::Search_Result_Type b;
  pt::Detect_Peaks_And_Background(pat, 0.0f, 1.0e6f, "background", b);
  ASSERT_FALSE(pt::Search_Error()) << pt::Search_Error_Text().trimmed();
  ASSERT_GE(b.Count, 2);
  // Each background point is held against each centre. For a width of 0.2 it must stay at least
  // 0.1 away, otherwise peak counts would raise the background.
  for (int i = 0; i < b.Count; ++i)
    for (const double centre : c.centres)
      EXPECT_GE(std::fabs(b.Position[static_cast<std::size_t>(i)] - centre), 0.5 * c.fwhm) << "point " << i;
}

// The cases are read when the tests are registered, before any test runs. The names become parts
// of test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, SearchGaussTest, ::testing::ValuesIn(gauss_cases()),
                         [](const ::testing::TestParamInfo<Gauss_Case>& p) { return p.param.name; });

TEST(ProfileSearchSpline, ResamplingEqualsSecantEndSpline) {
  const std::vector<std::string> lines = search_test::reference_lines();
  ASSERT_EQ(lines[0].rfind("spline ", 0), 0u);
  const int n = std::stoi(lines[0].substr(7));
  std::vector<float> xr, yr;
  for (int i = 1; i <= n; ++i) {
    float x = 0, y = 0;
    std::istringstream(lines[static_cast<std::size_t>(i)]) >> x >> y;
    xr.push_back(x);
    yr.push_back(y);
  }
  std::vector<float> xs, ys;
  pt::Resample_Profile(xr, yr, xs, ys);
  const int m = std::stoi(lines[static_cast<std::size_t>(n + 1)].substr(10));
  ASSERT_EQ(static_cast<int>(xs.size()), m);
  // As many points as the n inputs and one more for each of the n - 1 gaps: 5 inputs give 9.
  ASSERT_EQ(m, 2 * n - 1);
  for (int k = 0; k < m; ++k) {
    double x = 0, y = 0;
    std::istringstream(lines[static_cast<std::size_t>(n + 2 + k)]) >> x >> y;
    SCOPED_TRACE(k);
    EXPECT_NEAR(xs[static_cast<std::size_t>(k)], x, 1e-6);
    // The tolerance grows with the value but does not vanish at 0: for y = 1000 it is about 0.02,
    // for y = 0 it is 2e-5.
    EXPECT_NEAR(ys[static_cast<std::size_t>(k)], y, 2e-5 * (1.0 + std::fabs(y)));
  }
}

// Counting noise: x, y from a fixed generator, Gaussian noise of sqrt(y).
void add_noise(search_test::Diffraction_Pattern_Type& p, std::uint32_t seed) {
  // The output of mt19937 for a seed is fixed by the C++ standard, whereas
  // std::normal_distribution may differ between libraries. The normal values are therefore formed
  // by hand below, from two uniform ones.
  std::mt19937 gen(seed);
  for (float& y : p.Y) {
    // Adding 1 keeps u1 above 0, so the logarithm below is finite: a generator value of 0 gives 1
    // / (2^32 + 1). The largest value still stays below 1.
    const double u1 = (static_cast<double>(gen()) + 1.0) / 4294967297.0;
    const double u2 = static_cast<double>(gen()) / 4294967296.0;
    const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    // A height below 1 is treated as 1, so the root never sees a negative number. At y = 20000 the
    // spread is about 141 counts.
    y = static_cast<float>(y + z * std::sqrt(std::max(1.0f, y)));
  }
}

TEST_F(SearchDirFixture, NoisyPatternStillGivesItsStrongPeaks) {
  std::vector<double> centres, heights;
  for (int k = 0; k < 8; ++k) {
    centres.push_back(14.0 + 3.0 * k + 0.0037);
    heights.push_back(k % 2 == 0 ? 20000.0 : 8000.0);
  }
  auto pat = gauss_pattern(0.01, 4000, 0.15, centres, heights);
  // The start of the pattern is raised from 50 to 1000 counts, where the noise is about 32, so the
  // peaks of 8000 and 20000 stand far above it.
  for (float& y : pat.Y) y += 950.0f;  // counting level of a real pattern
  add_noise(pat, 12345u);
  pt::Auto_Search_Settings().peak_threshold = 0.05f;
  pt::Search_Result_Type r;
  pt::Detect_Peaks_And_Background(pat, 0.0f, 1.0e6f, " ", r);
  ASSERT_FALSE(pt::Search_Error()) << pt::Search_Error_Text().trimmed();
  for (const double c : centres) {
    bool found = false;
    // Noise may add peaks of its own, so the count is not checked, only that some found peak lies
    // within two steps of each true centre.
    for (float p : r.Position) found = found || std::fabs(p - c) < 0.02;
    EXPECT_TRUE(found) << "peak at " << c;
  }
}

TEST_F(SearchDirFixture, FlatPatternGivesNoPeak) {
  // Noise-free: the flatness limit is 0 and no point is flat "enough".
  auto flat = gauss_pattern(0.02, 1000, 0.1, {}, {});
  for (float& y : flat.Y) y = 500.0f;
  pt::Search_Result_Type r;
  pt::Detect_Peaks_And_Background(flat, 0.0f, 1.0e6f, " ", r);
  EXPECT_TRUE(pt::Search_Error());
  EXPECT_EQ(pt::Search_Error_Text().trimmed(),
            " The number of determined background points is too low, peak search impossible!");
  EXPECT_EQ(r.Count, 0);
  // With counting noise on a high level nothing stands out of the noise.
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    // add_noise changes the pattern in place, so the level is set again for each seed; otherwise
    // the noise would pile up.
    for (float& y : flat.Y) y = 20000.0f;
    add_noise(flat, seed);
    pt::Search_Result_Type q;
    pt::Detect_Peaks_And_Background(flat, 0.0f, 1.0e6f, " ", q);
    // Which message such a pattern gives is left open: only the empty result and the missing file
    // are required.
    EXPECT_EQ(q.Count, 0);
    EXPECT_FALSE(std::filesystem::exists("peak.aps"));
  }
}

TEST_F(SearchDirFixture, StepWithoutPeakGivesNoPeakDetected) {
  // A smooth step: flat on both sides (background points) and a rising
  // flank whose derivative never changes sign nor has a shoulder.
  auto step = gauss_pattern(0.02, 1000, 0.1, {}, {});
  for (std::size_t i = 0; i < step.Y.size(); ++i) {
    const double x = step.X[i];
    step.Y[i] = static_cast<float>(100.0 + 50.0 * std::tanh((x - 20.0) / 2.0));
  }
  pt::Search_Result_Type r;
  pt::Detect_Peaks_And_Background(step, 0.0f, 1.0e6f, " ", r);
  EXPECT_TRUE(pt::Search_Error());
  EXPECT_EQ(pt::Search_Error_Text().trimmed(), " ! No peak detected !");
  EXPECT_EQ(r.Count, 0);
  // Background points were found here, yet a search that ends without a peak must not leave a
  // result file.
  EXPECT_FALSE(std::filesystem::exists("peak.aps"));
}

TEST_F(SearchDirFixture, ShortRangesFailWithTooFewBackgroundPoints) {
  auto pat = gauss_pattern(0.02, 1000, 0.1, {15.0}, {100.0});
  // On the 0.02 grid 12.0 to 12.03 holds the samples 12.00 and 12.02, and 12.05 adds 12.04. The
  // first range lies wholly below the pattern, which starts at 10.
  for (const auto& [lo, hi] : {std::pair{-5.0f, -4.0f}, std::pair{12.0f, 12.03f}, std::pair{12.0f, 12.05f}}) {
    SCOPED_TRACE(lo);
    pt::Search_Result_Type r;
    // xmax below the pattern: no point; a range of 2 or 3 points: one segment.
    pt::Detect_Peaks_And_Background(pat, lo, hi, "background", r);
    EXPECT_TRUE(pt::Search_Error());
    EXPECT_EQ(r.Count, 0);
  }
  pt::Search_Result_Type empty_pattern;
  // A pattern without points must end in the error as well, not in an access to its first sample.
  pt::Detect_Peaks_And_Background(search_test::Diffraction_Pattern_Type{}, 0.0f, 1.0f, " ", empty_pattern);
  EXPECT_TRUE(pt::Search_Error());
}

TEST_F(SearchDirFixture, FilesHaveTheirLayoutsAndMatchTheResult) {
  auto pat = gauss_pattern(0.02, 1500, 0.2, {20.0037, 25.0037, 31.0037}, {900.0, 400.0, 250.0});
  pt::Search_Result_Type b;
  pt::Detect_Peaks_And_Background(pat, 0.0f, 1.0e6f, "background", b);
  ASSERT_FALSE(pt::Search_Error());
  // In background mode the heights are in Intensity and Background stays empty, so code that reads
  // the result must not index it.
  EXPECT_TRUE(b.Background.empty());
  auto lines = search_test::read_lines("background.xy");
  // Three header lines, then one line per point in the order of the result.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(3 + b.Count));
  EXPECT_EQ(lines[0], "! Data file: gauss.dat");
  EXPECT_EQ(lines[1], "! Format:    XYSIGMA");
  EXPECT_EQ(lines[2], "! position      background_value");
  for (int i = 0; i < b.Count; ++i)
    EXPECT_EQ(lines[static_cast<std::size_t>(3 + i)], search_test::f15_5(b.Position[static_cast<std::size_t>(i)]) +
                                                          search_test::f15_5(b.Intensity[static_cast<std::size_t>(i)]));
  pt::Search_Result_Type p;
  pt::Detect_Peaks_And_Background(pat, 0.0f, 1.0e6f, " ", p);
  ASSERT_FALSE(pt::Search_Error());
  ASSERT_EQ(p.Count, 3);
  lines = search_test::read_lines("peak.aps");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "! Data file: gauss.dat");
  EXPECT_EQ(lines[1], "! Format:    XYSIGMA");
  EXPECT_EQ(lines[2], "! peak_position   peak_intensity   background");
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(lines[3 + i], search_test::f15_5(p.Position[i]) + search_test::f15_5(p.Intensity[i]) +
                                search_test::f15_5(p.Background[i]));
  // No temporary file is left behind.
  int files = 0;
  // The two result files must be the whole content of the working directory, so this also depends
  // on the test starting in an empty one.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(".")) ++files;
  EXPECT_EQ(files, 2);
}

TEST_F(SearchDirFixture, FileThatCannotBeOpenedOrWrittenIsReported) {
  // A folder in the way cannot be opened as the file; a link to the full
  // device opens, but the bytes do not reach it. Each failure has its text.
  struct Case {
    const char* name;
    bool folder;
    const char* peak_text;
    const char* background_text;
  };
  const Case cases[] = {
      {"folder_in_the_way", true, " Problem opening the 'peak.aps' file: please check the file properties.",
       " Problem opening the 'background.xy' file"},
      {"full_device", false, " Problem writing in the 'peak.aps' file: please check the file properties !",
       " Problem writing in the 'background.xy' file: please check file properties !"},
  };
  auto pat = gauss_pattern(0.02, 1500, 0.2, {20.0037, 25.0037}, {900.0, 400.0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* file : {"peak.aps", "background.xy"}) {
      // Clears what the previous case put there: a folder with content or a link. remove_all
      // deletes the link itself, not the device behind it.
      std::filesystem::remove_all(file);
      if (c.folder) {
        // The inner folder keeps the obstacle from being empty, so a plain remove or a rename onto
        // it fails as well.
        std::filesystem::create_directories(std::string(file) + "/inner");
      } else {
        // On Linux each write to this device fails for lack of space although opening it succeeds,
        // which separates the writing error from the opening error.
        std::filesystem::create_symlink("/dev/full", file);
      }
    }
    // Clears the error flag and text of the previous run, so the checks below cannot pass on old
    // values.
    pt::Reset_Search_State();
    pt::Search_Result_Type r;
    pt::Detect_Peaks_And_Background(pat, 0.0f, 1.0e6f, " ", r);
    EXPECT_TRUE(pt::Search_Error());
    EXPECT_EQ(pt::Search_Error_Text().trimmed(), c.peak_text);
    // The peaks themselves were found, but a result that could not be saved is not handed on
    // either.
    EXPECT_EQ(r.Count, 0);
    pt::Reset_Search_State();
    pt::Detect_Peaks_And_Background(pat, 0.0f, 1.0e6f, "background", r);
    EXPECT_TRUE(pt::Search_Error());
    EXPECT_EQ(pt::Search_Error_Text().trimmed(), c.background_text);
    EXPECT_EQ(r.Count, 0);
    // The result is written under a temporary name first; after a failure that file must be gone
    // too.
    EXPECT_EQ(platform::os::list_files(".", "peak.aps.tmp*;background.xy.tmp*"), std::vector<std::string>{});
  }
}

TEST_F(SearchDirFixture, SatelliteModeSearchesTheClippedDifference) {
  // Observed = background + two peaks; calculated = background + the first
  // peak + a large bump where nothing was observed: only the second peak
  // is left in the difference and the bump gives 0, not a negative dip.
  auto obs = gauss_pattern(0.02, 1500, 0.2, {20.0037, 30.0037}, {900.0, 300.0});
  const auto calc = gauss_pattern(0.02, 1500, 0.2, {20.0037, 25.0037}, {900.0, 5000.0});
  const auto bgr = gauss_pattern(0.02, 1500, 0.2, {}, {});
  // The three patterns share one grid, so their heights can be subtracted sample by sample. Near
  // 20 the difference is 900 - 900 = 0, near 25 it is 0 - 5000 and is clipped to 0, and near 30
  // the 300 remain.
  obs.Ycalc = calc.Y;
  obs.Bgr = bgr.Y;
  pt::Search_Result_Type r;
  pt::Detect_Peaks_And_Background(obs, 0.0f, 1.0e6f, "satellites", r);
  ASSERT_FALSE(pt::Search_Error()) << pt::Search_Error_Text().trimmed();
  ASSERT_EQ(r.Count, 1);
  EXPECT_NEAR(r.Position[0], 30.0037, 0.002);
}

// second_height is the net height of the second line beside a first line of 100; expected is how
// many of the two remain.
struct Doublet_Case {
  const char* name;
  int peak_type;
  double second_height;
  int expected;
};
void PrintTo(const Doublet_Case& c, std::ostream* os) { *os << c.name; }
class SearchDoubletTest : public SearchDirFixture, public ::testing::WithParamInterface<Doublet_Case> {};

// By Bragg's law the second copper wavelength puts the partner of a line at 40 degrees near 40.10,
// so 40.104 fits the doublet. The heights then decide: 50 of 100 counts as the partner, 80 of 100
// as a peak of its own.
TEST_P(SearchDoubletTest, CopperPairAtFortyDegrees) {
  const Doublet_Case& c = GetParam();
  // The list step alone on the pair of the example.
  std::vector<float> pos = {40.000f, 40.104f}, inten = {150.0f, static_cast<float>(50.0 + c.second_height)},
                     bgr = {50.0f, 50.0f};
  // The three lists are shortened in place and together; the stronger first line must be the one
  // that stays.
  pt::Remove_Alpha2_Peaks(c.peak_type, pos, inten, bgr);
  EXPECT_EQ(static_cast<int>(pos.size()), c.expected);
  EXPECT_FLOAT_EQ(pos[0], 40.0f);
  // The whole search on narrow Gaussians at the same places.
  pt::Auto_Search_Settings().Peak_Type = c.peak_type;
  // With a width of 0.03 the pair, 0.104 apart, gives two separate maxima, so the search finds
  // both before the doublet step.
  const auto pat = gauss_pattern(0.005, 8000, 0.03, {32.0012, 40.0012, 40.1052, 48.0012}, {300.0, 100.0, c.second_height, 200.0});
  pt::Search_Result_Type r;
  pt::Detect_Peaks_And_Background(pat, 0.0f, 1.0e6f, " ", r);
  ASSERT_FALSE(pt::Search_Error()) << pt::Search_Error_Text().trimmed();
  // The lines at 32 and 48 have no partner and always remain, hence 2 more than the pair leaves.
  EXPECT_EQ(r.Count, 2 + c.expected);
}

// Half height is removed for the doublet types 2 and 3, while types 1 and 9 keep the same pair.
INSTANTIATE_TEST_SUITE_P(Pairs, SearchDoubletTest,
                         ::testing::Values(Doublet_Case{"cu_half_removed", 2, 50.0, 1},
                                           Doublet_Case{"cu_strong_kept", 2, 80.0, 2},
                                           Doublet_Case{"single_kept", 1, 50.0, 2},
                                           Doublet_Case{"mo_wide_tolerance_removed", 3, 50.0, 1},
                                           Doublet_Case{"other_type_kept", 9, 50.0, 2}),
                         [](const ::testing::TestParamInfo<Doublet_Case>& p) { return std::string(p.param.name); });

// In the first pair the stronger line has net height 50 - 50 = 0, so no height ratio can be
// formed. In the second the net heights are 100 and 50, a perfect doublet ratio, and the zero
// position alone must prevent the removal.
TEST(ProfileSearchDoublet, ZeroNetHeightOrZeroPositionNeverDrops) {
  std::vector<float> pos = {40.0f, 40.104f}, inten = {50.0f, 75.0f}, bgr = {50.0f, 50.0f};
  pt::Remove_Alpha2_Peaks(2, pos, inten, bgr);
  EXPECT_EQ(pos.size(), 2u);
  std::vector<float> p0 = {0.0f, 0.0f}, i0 = {150.0f, 100.0f}, b0 = {50.0f, 50.0f};
  pt::Remove_Alpha2_Peaks(2, p0, i0, b0);
  EXPECT_EQ(p0.size(), 2u);
}

}  // namespace
