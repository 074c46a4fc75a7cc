// Statistics against numpy float64 and the interpolation formulas against
// their corner identities and scipy's linear map_coordinates.
#include <cmath>
#include <limits>

#include "test_maps_support.h"

namespace test_maps_statistics {

using namespace tavelox::maps;
using namespace tavelox::maps::testing;
using tavelox::Matrix;

// The extremes are values taken from the map, so they are compared exactly; the mean and sigma are
// accumulated over all points and get a tolerance.
TEST(MapsStatistics, EqualNumpyFloat64) {
  const tavelox::test_support::Fixture_Table ref(data_path("stats_reference.tsv"));
  // A table that lost its rows would otherwise pass, because the loop below would run zero times.
  ASSERT_EQ(ref.size(), 3u);
  for (std::size_t r = 0; r < ref.size(); ++r) {
    const std::string name = ref.at(r, "map");
    SCOPED_TRACE(name);
    const Test_Map m = read_map("map_" + name + ".txt");
    float mx = 0, mn = 0, mean = 0, sigma = 0;
    Calc_Rho_Statistics(m.view(), mx, mn, mean, sigma);
    ASSERT_FALSE(Maps_Error) << Maps_Error_Text.trimmed();
    const double emean = std::stod(ref.at(r, "mean"));
    EXPECT_EQ(mx, num(ref.at(r, "maximum")));
    EXPECT_EQ(mn, num(ref.at(r, "minimum")));
    // The tolerance is relative above magnitude 1 and absolute below it: a mean of 1000 may differ
    // by 1e-3, a mean of 0.01 by 1e-6.
    EXPECT_NEAR(mean, emean, 1e-6 * std::max(1.0, std::fabs(emean)));
    // the narrow map: sigma 0.001 on a mean of 1000 must survive
    EXPECT_NEAR(sigma, std::stod(ref.at(r, "sigma")), 1e-6);
  }
}

// The negative single point catches a maximum that starts from 0 instead of from the data. The
// square of 1.0e6 has no exact 32-bit float form, so a sigma of exactly 0 is a demanding check
// there.
TEST(MapsStatistics, ConstantAndSinglePointMaps) {
  for (const auto& [dims, value] : {std::pair{std::array{4, 3, 5}, 2.5f}, std::pair{std::array{1, 1, 1}, -7.25f},
                                    std::pair{std::array{3, 3, 3}, 1.0e6f}}) {
    SCOPED_TRACE(value);
    const Test_Map m(dims[0], dims[1], dims[2], value);
    // Sigma starts at 1 because the expected result is 0, so an output that was not written shows
    // up.
    float mx = 0, mn = 0, mean = 0, sigma = 1;
    Calc_Rho_Statistics(m.view(), mx, mn, mean, sigma);
    EXPECT_EQ(mx, value);
    EXPECT_EQ(mn, value);
    EXPECT_EQ(mean, value);
    EXPECT_EQ(sigma, 0.0f);
  }
}

TEST(MapsStatistics, ZeroExtentSetsErrorAndKeepsOutputsUntilNextCall) {
  const Test_Map empty(4, 4, 0);
  // Four different start values reveal a write to any one of the outputs.
  float mx = 11, mn = 12, mean = 13, sigma = 14;
  Calc_Rho_Statistics(empty.view(), mx, mn, mean, sigma);
  EXPECT_TRUE(Maps_Error);
  EXPECT_EQ(Maps_Error_Text.trimmed(), "Some dimension on Rho is zero");
  EXPECT_EQ(mx, 11);
  EXPECT_EQ(mn, 12);
  EXPECT_EQ(mean, 13);
  EXPECT_EQ(sigma, 14);
  // a view whose extents promise more values than its array holds
  std::vector<float> few(5, 1.0f);
  // The extents ask for 2 * 2 * 2 = 8 values and the array has 5, so the call must report an error
  // and leave the outputs alone.
  Calc_Rho_Statistics(Map_View{few, 2, 2, 2}, mx, mn, mean, sigma);
  EXPECT_TRUE(Maps_Error);
  EXPECT_EQ(mx, 11);
  // No reset happens between the calls: a valid map must itself clear the flag and the text left
  // by the failure.
  const Test_Map ok(2, 2, 2, 3.0f);
  Calc_Rho_Statistics(ok.view(), mx, mn, mean, sigma);
  EXPECT_FALSE(Maps_Error);
  EXPECT_TRUE(Maps_Error_Text.blank());
  EXPECT_EQ(mean, 3.0f);
}

TEST(MapsInterpolation, CornersAndLinearity) {
  // 2 + 0.25 * (6 - 2) = 3; with 1.5 as the fraction the same formula gives 8, so the fraction is
  // not clamped to [0, 1].
  EXPECT_FLOAT_EQ(Interpolate_Linear(0.25f, 2.0f, 6.0f), 3.0f);
  EXPECT_FLOAT_EQ(Interpolate_Linear(1.5f, 2.0f, 6.0f), 8.0f);  // extrapolates
  const float f00 = 1, f01 = -2, f10 = 4, f11 = 7;
  EXPECT_FLOAT_EQ(Interpolate_Bilinear(0, 0, f00, f01, f10, f11), f00);
  // The first fraction belongs to the first index digit, so (1, 0) selects f10 and not f01.
  EXPECT_FLOAT_EQ(Interpolate_Bilinear(1, 0, f00, f01, f10, f11), f10);
  EXPECT_FLOAT_EQ(Interpolate_Bilinear(0, 1, f00, f01, f10, f11), f01);
  EXPECT_FLOAT_EQ(Interpolate_Bilinear(1, 1, f00, f01, f10, f11), f11);
  // All eight values differ, so two swapped corners cannot cancel out. For a = 1, b = 0, d = 1 the
  // index is 4 + 0 + 1 = 5 and the expected value 11.
  const std::array<float, 8> c{1, 2, 3, 5, 7, 11, 13, 17};  // fabc, c fastest
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(std::to_string(a) + std::to_string(b) + std::to_string(d));
        EXPECT_FLOAT_EQ(Interpolate_Trilinear(static_cast<float>(a), static_cast<float>(b), static_cast<float>(d),
                                              c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]),
                        c[static_cast<std::size_t>(4 * a + 2 * b + d)]);
      }
}

TEST(MapsInterpolation, TrilinearEqualsScipy) {
  const tavelox::test_support::Fixture_Table ref(data_path("trilinear_reference.tsv"));
  ASSERT_GT(ref.size(), 5u);
  for (std::size_t r = 0; r < ref.size(); ++r) {
    SCOPED_TRACE(r);
    // Columns are fetched by name, so the column order of the table does not matter.
    auto f = [&](const char* col) { return num(ref.at(r, col)); };
    EXPECT_NEAR(Interpolate_Trilinear(f("t"), f("u"), f("w"), f("f000"), f("f001"), f("f010"), f("f011"),
                                      f("f100"), f("f101"), f("f110"), f("f111")),
                f("value"), 1e-5);
  }
}

}  // namespace test_maps_statistics
