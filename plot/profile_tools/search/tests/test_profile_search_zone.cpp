// The zone search: its stencil, its counting test, its limits and table.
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

}  // namespace
