// Points whose file gives a sigma <= 0 among points that carry one: they get
// weight zero (a variance no counted point comes near, and the integer
// weight 0 for the scheme that takes the variance from the calculated
// intensity), stay out of Cnorm and of the interpolation, and one note gives
// their count and the line of the first. A file without any positive sigma
// keeps its old variances (counting statistics where it has none at all).
#include <ostream>
#include <string>
#include <vector>

#include "refine/data/data_detail.h"
#include "refine/data/tests/test_data_support.h"

namespace refine::data::test {
namespace test_data_sigma {

bool holds(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

struct Sigma_Case {
  const char* name;
  const char* file;
  int instr;
  int job;  // the pattern's Job (negative: time of flight)
  int npts;
  float cnorm;             // < 0: not checked
  std::vector<float> var;  // the variances of the first points, in order
  std::vector<float> y;
  std::vector<int> iww;  // the integer weights of the first points
  const char* note;      // "" when no note is written
};
void PrintTo(const Sigma_Case& c, std::ostream* os) { *os << c.name; }

constexpr float kZero = detail::kLeftOutVariance;

std::vector<Sigma_Case> sigma_cases() {
  return {
      // Lines 8 (sigma 0) and 9 (sigma -1) of the file; sigma 10 and 40 elsewhere.
      {"weight_zero_in_place",
       "xys_sigma_zero.xy",
       10,
       0,
       4,
       (100.0f / 100 + 1600.0f / 400) / 2,
       {100, kZero, kZero, 1600},
       {100, 200, 300, 400},
       {1, 0, 0, 1},
       " => 2 points with sigma <= 0 get weight 0 (the first at line 8) in data file "},
      // The point of line 8 leaves the spline: at 10.25 the straight line and sigma 10 of its neighbours.
      {"left_out_of_the_interpolation",
       "xys_sigma_zero_inter.xy",
       10,
       0,
       7,
       (1.0f + 0.5f + 1.0f / 3 + 0.25f) / 4,
       {100, 100, 100, 100, 100, 100, 100},
       {100, 150, 200, 250, 300, 350, 400},
       {1, 1, 1, 1, 1, 1, 1},
       " => 1 points with sigma <= 0 get weight 0 (the first at line 8) in data file "},
      // Triplets (five a line): point 4 on line 2 has sigma 0; variance sigma^2/2.
      {"triplet_with_sigma_zero",
       "triplets.dat",
       7,
       0,
       7,
       (8.0f / 100 + 8.0f / 110 + 8.0f / 120 + 8.0f / 140 + 8.0f / 150 + 8.0f / 160) / 6,
       {8, 8, 8, kZero, 8, 8, 8},
       {100, 110, 120, 130, 140, 150, 160},
       {1, 1, 1, 0, 1, 1, 1},
       " => 1 points with sigma <= 0 get weight 0 (the first at line 2) in data file "},
      // Ten intensities a line, then their ten sigmas: point 5's sigma 0 on line 5.
      {"sigma_line_with_sigma_zero",
       "sigma_lines.dat",
       4,
       0,
       25,
       -1.0f,
       {4, 9, 16, 4, kZero, 16, 4},
       {100, 101, 102, 103, 104, 105, 105},
       {1, 1, 1, 1, 0, 1, 1},
       " => 1 points with sigma <= 0 get weight 0 (the first at line 5) in data file "},
      // Monitor layout: the free-format sigmas 10 0 / -2 20 / 10 over lines 8 to 10.
      {"monitor_sigmas_with_zero_and_negative",
       "monitor_sigma_zero.dat",
       5,
       0,
       5,
       (100.0f / 100 + 400.0f / 400 + 100.0f / 500) / 3,
       {100, kZero, kZero, 400, 100},
       {100, 200, 300, 400, 500},
       {1, 0, 0, 1, 1},
       " => 2 points with sigma <= 0 get weight 0 (the first at line 8) in data file "},
      // Blocks layout: sigmas on lines 6 and 7, ten a line; 0 at point 13 and -1 at 20 (line 7).
      {"block_sigmas_on_the_second_line",
       "blocks_sigma_zero.dat",
       8,
       0,
       20,
       (400.0f / 100 + 17 * 1.0f) / 18,
       {400, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, kZero, 100},
       {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1},
       " => 2 points with sigma <= 0 get weight 0 (the first at line 7) in data file "},
      // Time-of-flight bank (fac_y 1): sigma 0 on line 5, -1 on line 6; weights nint(Y/var).
      {"tof_bank_sigmas_zero_and_negative",
       "tof_sigma_zero.dat",
       14,
       -1,
       5,
       1.0f,
       {1, kZero, kZero, 4, 25},
       {10, 20, 30, 40, 50},
       {10, 0, 0, 10, 2},
       " => 2 points with sigma <= 0 get weight 0 (the first at line 5) in data file "},
      // RALF bank: bins of 10, 20, 30; the dropped last point's sigma 0 is no point left out.
      {"tof_ralf_bank_sigma_zero",
       "tof_ralf_sigma_zero.dat",
       14,
       -1,
       3,
       1.0f,
       {0.01f, kZero, 0.01f},
       {1, 1, 1},
       {100, 0, 100},
       " => 1 points with sigma <= 0 get weight 0 (the first at line 5) in data file "},
      // Bank format, ESD: sigmas 10..50 (variance/Y = 1..5), then sigma 0 alone on line 4.
      {"bank_esd_sigma_zero",
       "bank_esd_sigma_zero.gsa",
       12,
       0,
       6,
       (1.0f + 2 + 3 + 4 + 5) / 5,
       {100, 400, 900, 1600, 2500, kZero},
       {100, 200, 300, 400, 500, 600},
       {1, 1, 1, 1, 1, 0},
       " => 1 points with sigma <= 0 get weight 0 (the first at line 4) in data file "},
      // Bank format, ALT of constant binning: point 2's sigma 0.00 on line 3.
      {"bank_alt_sigma_zero",
       "bank_alt.gsa",
       12,
       -1,
       5,
       (9.0f / 10 + 4.0f / 14 + 16.0f / 16 + 9.0f / 18) / 4,
       {9, kZero, 4, 16, 9},
       {10, 12, 14, 16, 18},
       {1, 0, 1, 1, 1},
       " => 1 points with sigma <= 0 get weight 0 (the first at line 3) in data file "},
      // Bank format, RALF: times 1000, 1010, 1030, 1050 (bins 10, 20, 20); Y 1000/bin,
      // sigma 1000*0.1/bin; point 2 left out, the dropped last one not; Cnorm over
      // the four points read less the one left out.
      {"bank_ralf_sigma_zero",
       "bank_ralf_sigma_zero.gsa",
       12,
       -1,
       3,
       (100.0f / 100 + 25.0f / 50) / 3,
       {100, kZero, 25},
       {100, 50, 50},
       {1, 0, 1},
       " => 1 points with sigma <= 0 get weight 0 (the first at line 3) in data file "},
      // No sigma at all: counting statistics, no note.
      {"no_sigmas_counting_statistics",
       "xys_plain.xy",
       10,
       0,
       3,
       1.0f,
       {100, 200, 300},
       {100, 200, 300},
       {1, 1, 1},
       ""},
      // A bank whose sigmas are all 0 carries none: counting statistics, no note.
      {"tof_bank_without_sigmas",
       "tof_sigmas_all_zero.dat",
       14,
       -1,
       3,
       1.0f,
       {10, 20, 30},
       {10, 20, 30},
       {1, 1, 1},
       ""},
  };
}

class Sigma_Points : public Data_Test, public ::testing::WithParamInterface<Sigma_Case> {};

TEST_P(Sigma_Points, GetWeightZeroWithOneNote) {
  const Sigma_Case& c = GetParam();
  make_job(1, 500);
  use_file(1, fixture(c.file), c.instr);
  job::Pattern(1).Job = c.job;
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  ASSERT_EQ(npts(1), c.npts);
  if (c.cnorm > 0.0f) {
    EXPECT_NEAR(job::Pattern(1).Cnorm, c.cnorm, 1e-5f * c.cnorm);
  }
  for (int i = 1; i <= static_cast<int>(c.var.size()); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    const float v = c.var[static_cast<std::size_t>(i - 1)];
    EXPECT_NEAR(var(i, 1), v, 1e-4f * v);
    EXPECT_NEAR(y(i, 1), c.y[static_cast<std::size_t>(i - 1)], 1e-3f);
    EXPECT_EQ(iww(i, 1), c.iww[static_cast<std::size_t>(i - 1)]);
  }
  const std::string note = c.note;
  int notes = 0;
  for (const std::string& l : screen())
    if (l.find("sigma <= 0") != std::string::npos) ++notes;
  EXPECT_EQ(notes, note.empty() ? 0 : 1);
  if (!note.empty()) {
    EXPECT_TRUE(holds(screen(), note + fixture(c.file))) << note;
    EXPECT_NE(listing().find(note), std::string::npos) << listing();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Sigma_Points, ::testing::ValuesIn(sigma_cases()),
                         [](const ::testing::TestParamInfo<Sigma_Case>& i) { return std::string(i.param.name); });

// The time-of-flight window of a bank moves a point left out with its integer
// weight and names it only while the window keeps it; Cnorm is taken before
// the window. Bank points at 10.00, 10.05 ... 10.25, the last with sigma 0.
struct Window_Case {
  const char* name;
  float low, high;
  int npts;
  std::vector<int> iww;  // rows 1 .. 6
  const char* note;      // "" when no note is written
};
void PrintTo(const Window_Case& c, std::ostream* os) { *os << c.name; }

class Sigma_Window : public Data_Test, public ::testing::WithParamInterface<Window_Case> {};

TEST_P(Sigma_Window, KeepsTheLeftOutPointWithItsWeight) {
  const Window_Case& c = GetParam();
  make_job(1, 50);
  use_file(1, fixture("bank_esd_sigma_zero.gsa"), 12);
  job::Resolution(1).Tof_Range_Low = c.low;
  job::Resolution(1).Tof_Range_High = c.high;
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  ASSERT_EQ(npts(1), c.npts);
  EXPECT_NEAR(job::Pattern(1).Cnorm, 3.0f, 3e-5f);
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(iww(i, 1), c.iww[static_cast<std::size_t>(i - 1)]);
  }
  EXPECT_FLOAT_EQ(var(c.npts, 1), c.note[0] != '\0' ? kZero : 1600.0f);
  const std::string note = c.note;
  EXPECT_EQ(holds(screen(), "sigma <= 0"), !note.empty());
  if (!note.empty()) {
    EXPECT_TRUE(holds(screen(), note)) << note;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Sigma_Window,
    ::testing::Values(Window_Case{"kept_and_moved_down",
                                  10.12f,
                                  10.3f,
                                  3,
                                  {1, 1, 0, 1, 1, 1},
                                  " => 1 points with sigma <= 0 get weight 0 (the first at line 4)"},
                      Window_Case{"cut_off_by_the_window", 9.0f, 10.17f, 4, {1, 1, 1, 1, 1, 1}, ""}),
    [](const ::testing::TestParamInfo<Window_Case>& i) { return std::string(i.param.name); });

// Deviations far below 1 (normalised intensities 0.05, 0.09 and 0.16 with
// sigma 0.001, 0.003 and 0.004, in the layouts that take a file's sigma as it
// stands: X,Y,Sigma, triplets, blocks, ESD and ALT banks, time-of-flight
// banks) keep their variances: sigma squared (half of it in the triplet layout),
// not 1.0 below some floor, which cut the weight of the first two points by
// five orders of magnitude beside the third. Cnorm is the mean of
// variance/intensity, (2e-5 + 1e-4 + 1e-4)/3 (halved for the triplets), save
// in the time-of-flight bank, whose Cnorm is 1.
struct Small_Sigma_Case {
  const char* name;
  const char* file;
  int instr;
  int job;
  float half;  // 0.5 for the triplet layout, else 1
  bool cnorm_is_mean = true;
};
void PrintTo(const Small_Sigma_Case& c, std::ostream* os) { *os << c.name; }

class Small_Sigma : public Data_Test, public ::testing::WithParamInterface<Small_Sigma_Case> {};

TEST_P(Small_Sigma, KeepTheirVariances) {
  const Small_Sigma_Case& c = GetParam();
  make_job(1, 50);
  use_file(1, fixture(c.file), c.instr);
  job::Pattern(1).Job = c.job;
  Read_Pattern_Data(1);
  ASSERT_FALSE(stopped()) << stop_text();
  ASSERT_EQ(npts(1), 3);
  const std::vector<float> ys{0.05f, 0.09f, 0.16f}, vars{1.0e-6f, 9.0e-6f, 1.6e-5f};
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    const auto k = static_cast<std::size_t>(i - 1);
    EXPECT_NEAR(y(i, 1), ys[k], 1e-6f);
    EXPECT_NEAR(var(i, 1), c.half * vars[k], 1e-4f * vars[k]);
  }
  const float cnorm = c.cnorm_is_mean ? c.half * (2.0e-5f + 1.0e-4f + 1.0e-4f) / 3.0f : 1.0f;
  EXPECT_NEAR(job::Pattern(1).Cnorm, cnorm, 1e-4f * cnorm);
  EXPECT_FALSE(holds(screen(), "sigma <= 0"));
}

INSTANTIATE_TEST_SUITE_P(Files, Small_Sigma,
                         ::testing::Values(Small_Sigma_Case{"x_y_sigma", "xys_sigma_small.xy", 10, 0, 1.0f},
                                           Small_Sigma_Case{"triplets", "triplets_sigma_small.dat", 7, 0, 0.5f},
                                           Small_Sigma_Case{"blocks", "blocks_sigma_small.dat", 8, 0, 1.0f},
                                           Small_Sigma_Case{"bank_esd", "bank_esd_sigma_small.gsa", 12, -1, 1.0f},
                                           Small_Sigma_Case{"bank_alt", "bank_alt_sigma_small.gsa", 12, -1, 1.0f},
                                           Small_Sigma_Case{"time_of_flight_bank", "tof_sigma_small.dat", 14, -1, 1.0f,
                                                            false}),
                         [](const ::testing::TestParamInfo<Small_Sigma_Case>& i) { return std::string(i.param.name); });

}  // namespace test_data_sigma
}  // namespace refine::data::test
