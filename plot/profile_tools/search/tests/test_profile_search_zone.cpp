// The zone search: its stencil, its counting test, its limits and table, and
// a noisy pattern of several peaks against an independent transcription.
#include <cstdint>
#include <utility>

#include "test_profile_search_support.h"

namespace {

namespace pt = plot::profile_tools;

TEST(ProfileSearchZone, StencilIsExactForQuartics) {
  // The five-point derivative is exact up to degree four.
  const double c[5] = {3.0, -1.5, 0.25, 0.125, -0.0625};
  std::vector<float> s(9);
  const auto f = [&](double x) { return c[0] + x * (c[1] + x * (c[2] + x * (c[3] + x * c[4]))); };
  const auto df = [&](double x) { return c[1] + x * (2 * c[2] + x * (3 * c[3] + x * 4 * c[4])); };
  for (int i = 0; i < 9; ++i) s[static_cast<std::size_t>(i)] = static_cast<float>(f(i - 4));
  for (std::size_t k = 2; k < 7; ++k) EXPECT_NEAR(pt::Zone_Derivative(s, k), df(static_cast<double>(k) - 4.0), 2e-5) << k;
}

TEST(ProfileSearchZone, CountingTestExamples) {
  EXPECT_TRUE(pt::Zone_Counts_Test(100, 150, 200, 150, 100));   // 700 - 500 = 200 > 26.5
  EXPECT_FALSE(pt::Zone_Counts_Test(100, 101, 102, 101, 100));  // 504 - 500 = 4 < 22.4
}

class ZoneFixture : public ::testing::Test {
 protected:
  void SetUp() override { pt::Reset_Search_State(); }
  // A peak of 2000 counts on 100 with a sigma of 2 points over 40 points.
  static search_test::Diffraction_Pattern_Type peak_profile() {
    auto p = search_test::gauss_pattern(1.0, 40, 4.71, {29.3}, {2000.0});
    for (float& y : p.Y) y -= 0.0f;
    return p;
  }
};

TEST_F(ZoneFixture, ZoneLimitsAndMessages) {
  const auto p = peak_profile();  // x = 10 .. 49
  int status = 5;
  std::string msg;
  pt::Find_Peaks_In_Zone(p, 60.0f, 70.0f, status, msg);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(msg, "Zone of peak detection out of range");
  pt::Find_Peaks_In_Zone(p, 0.0f, 5.0f, status, msg);
  EXPECT_EQ(msg, "Zone of peak detection out of range");
  pt::Find_Peaks_In_Zone(p, 25.0f, 33.0f, status, msg);  // nine points
  EXPECT_EQ(status, -1);
  EXPECT_EQ(msg, "Number of points < 10");
  EXPECT_EQ(pt::N_Found_Peaks(), 0);
  msg = "untouched";
  pt::Find_Peaks_In_Zone(p, 24.0f, 33.0f, status, msg);  // ten points: searched
  EXPECT_EQ(status, 0);
  EXPECT_EQ(msg, "untouched");
  ASSERT_EQ(pt::N_Found_Peaks(), 1);
  EXPECT_FLOAT_EQ(pt::Found_Peaks().Position[0], 29.0f);
  EXPECT_FLOAT_EQ(pt::Found_Peaks().Intensity[0], p.Y[19]);
}

TEST_F(ZoneFixture, AppendsWithoutClearingAndStopsAtTheTableLimit) {
  const auto p = peak_profile();
  auto flat = p;
  for (float& y : flat.Y) y = 100.0f;
  int status = 0;
  std::string msg;
  pt::Find_Peaks_In_Zone(flat, 0.0f, 100.0f, status, msg);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pt::N_Found_Peaks(), 0);
  for (int i = 0; i < 299; ++i) pt::Found_Peaks().Position[static_cast<std::size_t>(i)] = -1.0f;
  pt::N_Found_Peaks() = 299;
  pt::Find_Peaks_In_Zone(p, 0.0f, 100.0f, status, msg);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pt::N_Found_Peaks(), 300);
  EXPECT_FLOAT_EQ(pt::Found_Peaks().Position[299], 29.0f);
  pt::Find_Peaks_In_Zone(p, 0.0f, 100.0f, status, msg);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(msg, "Max num. peaks");
  EXPECT_EQ(pt::N_Found_Peaks(), 300);
}

// Seven Gaussians on 120 counts, 500 points of 0.1, with a fixed integer noise
// of up to the square root of the counts (a linear congruential generator,
// all in integers so that the pattern is the same everywhere).
search_test::Diffraction_Pattern_Type noisy_zone_pattern() {
  struct Peak {
    double centre, height, sigma;
  };
  const Peak peaks[] = {{25.03, 3000, 0.12}, {33.47, 800, 0.15}, {33.88, 500, 0.15}, {41.2, 60, 0.2},
                        {47.61, 9000, 0.1},  {58.3, 25, 0.2},    {63.95, 1500, 0.3}};
  search_test::Diffraction_Pattern_Type p;
  std::uint64_t state = 12345;
  for (int i = 0; i < 500; ++i) {
    const double x = 20.0 + 0.1 * i;
    double t = 120.0;
    for (const Peak& q : peaks) t += q.height * std::exp(-0.5 * std::pow((x - q.centre) / q.sigma, 2));
    const auto counts = static_cast<std::int64_t>(std::floor(t + 0.5));
    const auto k = static_cast<std::int64_t>(std::sqrt(static_cast<double>(counts)));
    state = (state * 1103515245u + 12345u) % 2147483648u;
    const auto noise = static_cast<std::int64_t>((state >> 8) % static_cast<std::uint64_t>(2 * k + 1)) - k;
    p.X.push_back(static_cast<float>(x));
    p.Y.push_back(static_cast<float>(counts + noise));
  }
  p.Npts = 500;
  return p;
}

TEST_F(ZoneFixture, NoisyPatternOfSeveralPeaksGivesTheReferenceMarks) {
  // Expected marks from an independent numpy (float32) transcription of the
  // search rule on the same pattern. The strong peaks are found within half a
  // step of their centres; the pair 0.41 apart merges into one mark after the
  // double smoothing; the counting test lets two noise bumps on the background
  // either side of the 9000-count peak through.
  struct Zone {
    float xmin, xmax;
    std::vector<std::pair<float, float>> marks;
  };
  const std::vector<Zone> zones = {{20.0f,
                                    69.9f,
                                    {{25.0f, 3081},
                                     {33.5f, 949},
                                     {41.2f, 182},
                                     {47.1f, 125},
                                     {47.6f, 9146},
                                     {48.2f, 128},
                                     {58.3f, 151},
                                     {64.0f, 1634}}},
                                   {30.0f, 45.0f, {{33.5f, 949}, {41.2f, 182}}},
                                   {47.0f, 48.5f, {{47.6f, 9146}, {48.2f, 128}}}};
  const auto p = noisy_zone_pattern();
  for (const Zone& z : zones) {
    SCOPED_TRACE(std::to_string(z.xmin) + " .. " + std::to_string(z.xmax));
    pt::Reset_Search_State();
    int status = -5;
    std::string msg;
    pt::Find_Peaks_In_Zone(p, z.xmin, z.xmax, status, msg);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(pt::N_Found_Peaks(), static_cast<int>(z.marks.size()));
    for (std::size_t i = 0; i < z.marks.size(); ++i) {
      EXPECT_NEAR(pt::Found_Peaks().Position[i], z.marks[i].first, 1e-4f) << i;
      EXPECT_FLOAT_EQ(pt::Found_Peaks().Intensity[i], z.marks[i].second) << i;
    }
  }
}

}  // namespace
