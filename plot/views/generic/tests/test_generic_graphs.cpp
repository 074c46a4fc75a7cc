// The generic graphs: their limits (error bars widen the y range by the
// largest sigma, a histogram starts at 0 or below), error bars of plus and
// minus one sigma, and the four kinds and the title screen against golden
// rasters of 1000 x 600 pictures (exact; VIEWS_UPDATE_GOLDEN writes them).
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_raster.h"
#include "plot/views/generic/tests/test_generic_support.h"

namespace {

namespace gfx = platform::gfx;
using namespace plot::views::generic;
using plot::views::generic::test::fixture;

int new_picture() {
  const int h = gfx::WBitmapCreate(1000, 600);
  gfx::IGrSelect(gfx::kTargetPicture, h);
  return h;
}

void load(const char* name) {
  std::string message;
  ASSERT_EQ(Read_Generic_Data_File(fixture(name), message), 0) << message;
}

TEST(GenericLimits, ErrorBarsWidenByLargestSigmaOfTable) {
  // The largest sigma (3) belongs to the second curve, which has no bars.
  const std::vector<std::string> lines{"N_PLOTS 2", "{/ a", "N_POINTS 2", "0 10 1", "1 12 0.5", "errbar", "/}",
                                       "{/ b", "N_POINTS 1", "0.5 11 3", "/}"};
  std::string message;
  ASSERT_EQ(Read_Generic_Data_Lines(lines, "w.gdf", message), 0) << message;
  const Generic_Limits l = Generic_XY_Limits();
  EXPECT_DOUBLE_EQ(l.y0, 7.0);
  EXPECT_DOUBLE_EQ(l.y1, 15.0);
  EXPECT_DOUBLE_EQ(l.x0, 0.0);
  EXPECT_DOUBLE_EQ(l.x1, 1.0);
}

TEST(GenericLimits, HistogramStartsAtZeroOrItsLowestValue) {
  std::string message;
  const std::vector<std::string> positive{"N_PLOTS 1", "PLOT_TYPE histogram", "{/ a", "N_POINTS 3", "1 3", "2 5", "3 4",
                                          "/}"};
  ASSERT_EQ(Read_Generic_Data_Lines(positive, "h.gdf", message), 0) << message;
  EXPECT_DOUBLE_EQ(Generic_Histogram_Limits().y0, 0.0);
  EXPECT_DOUBLE_EQ(Generic_Histogram_Limits().y1, 5.0);
  const std::vector<std::string> negative{"N_PLOTS 1", "PLOT_TYPE histogram", "{/ a", "N_POINTS 3", "1 3", "2 -2", "3 4",
                                          "/}"};
  ASSERT_EQ(Read_Generic_Data_Lines(negative, "h.gdf", message), 0) << message;
  EXPECT_DOUBLE_EQ(Generic_Histogram_Limits().y0, -2.0);
  // Two curves of 5 and 3 points: the unused rows are 0 and count for x.
  load("histogram.gdf");
  EXPECT_DOUBLE_EQ(Generic_Histogram_Limits().x0, 0.0);
  EXPECT_DOUBLE_EQ(Generic_Histogram_Limits().x1, 5.0);
}

// A bar of plus and minus sigma: with sigma 2 at y 10 (all y equal: 9.5 to
// 10.5, widened by 2) the range is 7.5..12.5 and the bar reaches y 8.2 and
// 11.8, which half a sigma would not.
TEST(GenericXY, ErrorBarIsPlusMinusSigma) {
  const std::vector<std::string> lines{"N_PLOTS 1", "{/ a", "N_POINTS 3", "0 10 0", "5 10 2", "10 10 0", "errbar", "/}"};
  std::string message;
  ASSERT_EQ(Read_Generic_Data_Lines(lines, "e.gdf", message), 0) << message;
  plot::views::Graph_Prefs().Profile_Style[0].line_colour = plot::views::colour_of(255, 0, 0);
  const int h = new_picture();
  Draw_Generic_XY();
  const gfx::Raster& r = *gfx::picture_raster(h);
  // Plot area 0.15..0.85 of 1000 x 600; x 5 at the centre column.
  const int cx = 500;
  auto row_of = [](double y) { return static_cast<int>(600.0 - (0.15 + 0.7 * (y - 7.5) / 5.0) * 600.0); };
  bool ink_low = false, ink_high = false;
  for (int dx = -1; dx <= 1; ++dx) {
    ink_low = ink_low || r.at(cx + dx, row_of(8.2)) == gfx::rgb(255, 0, 0);
    ink_high = ink_high || r.at(cx + dx, row_of(11.8)) == gfx::rgb(255, 0, 0);
  }
  EXPECT_TRUE(ink_low);
  EXPECT_TRUE(ink_high);
}

struct Golden {
  const char* name;
  const char* file;  // nullptr: nothing loaded
  void (*draw)();
};
void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }

const Golden kGoldens[] = {
    {"XYErrorBars", "xy_errbars.gdf", [] { Draw_Generic_Graph(); }},
    {"Histogram", "histogram.gdf", [] { Draw_Generic_Graph(); }},
    {"Pie", "pie_five.gdf", [] { Draw_Generic_Graph(); }},
    {"PolarOfXYFile", "xy_errbars.gdf", [] { Draw_Generic_Polar(); }},
    {"TitleScreen", nullptr, [] { Draw_Generic_Title_Screen(); }},
};

class GenericGraphGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(GenericGraphGolden, PictureEqualsGoldenRaster) {
  if (GetParam().file != nullptr) load(GetParam().file);
  const int h = new_picture();
  GetParam().draw();
  const gfx::Raster* r = gfx::picture_raster(h);
  ASSERT_NE(r, nullptr);
  const std::string golden = fixture(GetParam().name) + ".png";
  if (std::getenv("VIEWS_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(gfx::write_png(*r, golden));
    GTEST_SKIP() << "golden raster written";
  }
  std::string error;
  const auto want = gfx::read_png(golden, &error);
  ASSERT_TRUE(want) << error;
  const gfx::RasterDifference d = gfx::compare_rasters(*r, *want, 0);
  EXPECT_EQ(d.differing, 0) << "largest channel difference " << d.largest;
}

INSTANTIATE_TEST_SUITE_P(Graphs, GenericGraphGolden, ::testing::ValuesIn(kGoldens),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(GenericGraph, UnknownKindDrawsNothing) {
  Generic_State().Plot_Type = "bars ";
  const int h = new_picture();
  gfx::canvas().clear(gfx::rgb(1, 2, 3));
  EXPECT_FALSE(Draw_Generic_Graph());
  EXPECT_EQ(gfx::picture_raster(h)->at(10, 10), gfx::rgb(1, 2, 3));
}

}  // namespace
