// The three multi-pattern graphs of a fixed set of four profiles against
// golden rasters (exact: the drawing is deterministic), the corrections of
// the custom contour levels and granularity, the key labels, and what the
// map records of the window it was drawn for. With VIEWS_UPDATE_GOLDEN set
// the golden rasters are written instead.
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "plot/views/contour/tests/test_contour_support.h"

namespace {

namespace gfx = platform::gfx;
namespace pt = plot::profile_tools;
using namespace plot::views::contour;
using plot::views::Plot;
using plot::views::contour::test::add_peak_profile;

void build_four() {
  for (int j = 1; j <= 4; ++j) add_peak_profile(j, 40, 100.0f + 50.0f * static_cast<float>(j));
  Plot().Pixel_Width = 600;
  Plot().Pixel_Height = 400;
  bool failed = true;
  std::string message;
  Build_Contour_Data(10.0f, 30.0f, 1, 4, failed, message);
  ASSERT_FALSE(failed) << message;
}

struct Drawing {
  const char* name;
  int type;  // contour or surface type
  void (*draw)();
};
void PrintTo(const Drawing& d, std::ostream* os) { *os << d.name; }

const Drawing kDrawings[] = {
    {"Lines3D", 0, [] { Plot_Graph3D(4, 10.0f, 30.0f, 0.0f, 120.0f, 30.0f, 22.0f); }},
    {"Lines3DTurned", 0, [] { Plot_Graph3D(4, 10.0f, 30.0f, 0.0f, 120.0f, -90.0f, 60.0f); }},
    {"SurfaceGraduatedContouring", 1, [] { Plot_Graph3DSurf(30.0f, 22.0f); }},
    {"SurfaceUniform", 2, [] { Plot_Graph3DSurf(30.0f, 22.0f); }},
    {"SurfaceGraduated", 3, [] { Plot_Graph3DSurf(30.0f, 22.0f); }},
    {"SurfaceVariable", 4, [] { Plot_Graph3DSurf(30.0f, 22.0f); }},
    {"ContourLineFine", 1, [] { Plot_Graph2DContour(10.0f, 30.0f, 1, 4); }},
    {"ContourLineGross", 2, [] { Plot_Graph2DContour(10.0f, 30.0f, 1, 4); }},
    {"ContourFillGranulated", 3, [] { Plot_Graph2DContour(10.0f, 30.0f, 1, 4); }},
    {"ContourFillSmooth", 4, [] { Plot_Graph2DContour(10.0f, 30.0f, 1, 4); }},
    {"ContourFillCustom", 5, [] { Plot_Graph2DContour(10.0f, 30.0f, 1, 4); }},
};

class ContourGraphGolden : public ::testing::TestWithParam<Drawing> {};

TEST_P(ContourGraphGolden, PictureEqualsGoldenRaster) {
  build_four();
  Multi_Prefs().Contour_Type = GetParam().type;
  Multi_Prefs().Surface_Type = GetParam().type;
  Multi_Prefs().Contour_Levels = 12;
  GetParam().draw();
  const gfx::Raster* r = gfx::picture_raster(Plot().Plot_Bitmap);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->width(), 600);
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/" + GetParam().name + ".png";
  plot::views::test::Expect_Golden_Raster(*r, golden);
}

INSTANTIATE_TEST_SUITE_P(Graphs, ContourGraphGolden, ::testing::ValuesIn(kDrawings),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ContourLevels, CorrectedValuesAreKeptInPreferences) {
  build_four();
  Multi_Prefs().Contour_Type = 5;
  const struct {
    int levels, granularity, want_levels, want_granularity;
  } cases[] = {{7, 1, 4, 3}, {21, 60, 20, 50}, {0, 3, 4, 3}, {12, 50, 12, 50}, {15, 20, 12, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "levels " << c.levels << " granularity " << c.granularity);
    Multi_Prefs().Contour_Levels = c.levels;
    Multi_Prefs().Contour_Granularity = c.granularity;
    Plot_Graph2DContour(10.0f, 30.0f, 1, 4);
    EXPECT_EQ(Multi_Prefs().Contour_Levels, c.want_levels);
    EXPECT_EQ(Multi_Prefs().Contour_Granularity, c.want_granularity);
  }
}

TEST(ContourLevels, KeyLabelsRunFromMinToMax) {
  EXPECT_EQ(Contour_Key_Labels(4), (std::vector<std::string>{"1 Min", "2", "3", "4 Max"}));
  const auto twelve = Contour_Key_Labels(12);
  EXPECT_EQ(twelve.back(), "12 Max");
  EXPECT_EQ(twelve[10], "11");
  EXPECT_EQ(Contour_Key_Labels(20).back(), "20 Max");
}

TEST(ContourMap, RecordsTheWindowItWasDrawnFor) {
  build_four();
  Plot_Graph2DContour(12.5f, 27.0f, 1, 4);
  EXPECT_EQ(Plot().Drawn_Xmin, 12.5f);
  EXPECT_EQ(Plot().Drawn_Xmax, 27.0f);
  EXPECT_EQ(Contour_Data().Contour_Drawn_First, 1);
  EXPECT_EQ(Contour_Data().Contour_Drawn_Last, 4);
}

// Each profile's row lies at its own temperature on the map's y axis,
// whether the temperatures rise or fall: profile j's peak (at x = 14 + 2.5 j)
// takes the top band's colour at (14 + 2.5 j, T_j) and the bottom band's at
// the other profiles' temperatures, worked out from the profiles' values and
// the graph area (0.15..0.85 of the 600 x 400 picture).
TEST(ContourMap, EachProfileIsDrawnAtItsTemperature) {
  for (const bool falling : {false, true}) {
    SCOPED_TRACE(falling ? "falling" : "rising");
    plot::views::contour::test::Reset_Contour_Tests();
    auto temperature = [falling](int j) { return static_cast<float>(falling ? 350 - 50 * j : 100 + 50 * j); };
    for (int j = 1; j <= 4; ++j) add_peak_profile(j, 40, temperature(j));
    Plot().Pixel_Width = 600;
    Plot().Pixel_Height = 400;
    bool failed = true;
    std::string message;
    Build_Contour_Data(10.0f, 30.0f, 1, 4, failed, message);
    ASSERT_FALSE(failed) << message;
    Multi_Prefs().Contour_Type = 3;
    Plot_Graph2DContour(10.0f, 30.0f, 1, 4);
    const gfx::Raster* r = gfx::picture_raster(Plot().Plot_Bitmap);
    ASSERT_NE(r, nullptr);
    // x 10.5..29.5 (the points inside the window), temperatures 150..300;
    // the rows on the border are looked at 3 pixels inside it.
    auto at = [r](double x, double t) {
      const double px = 0.15 * 599 + (x - 10.5) / 19.0 * (0.7 * 599);
      const double py = 0.85 * 399 - (t - 150.0) / 150.0 * (0.7 * 399) + (t == 150.0 ? -3 : t == 300.0 ? 3 : 0);
      return r->at(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)));
    };
    const gfx::Colour top = gfx::rgb(255, 0, 0);     // maximum-Z colour 0x0000FF
    const gfx::Colour bottom = gfx::rgb(0, 0, 255);  // minimum-Z colour 0xFF0000
    for (int j = 1; j <= 4; ++j) {
      for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(testing::Message() << "peak of profile " << j << " at the temperature of " << k);
        EXPECT_EQ(at(14.0 + 2.5 * j, temperature(k)), j == k ? top : bottom);
      }
    }
  }
}

// The same at uneven temperatures (10, 20, 50, 100, 300 K), rising and
// falling, and over logarithmic time-of-flight bins x_i = 1000 * 1.06^i:
// profile j's peak (at point i = 8 + 5 j) takes the top band's colour at
// its own x and temperature on the axes, and another at the other profiles'
// temperatures. An 800-pixel-high picture keeps the 10 K and 20 K rows 19
// pixels apart; the rows on the border are looked at 1 pixel inside.
TEST(ContourMap, EachProfileIsDrawnAtItsUnevenTemperature) {
  struct Case {
    const char* name;
    std::array<float, 5> temperatures;
    bool log_bins;
  };
  const Case cases[] = {{"rising", {10, 20, 50, 100, 300}, false},
                        {"falling", {300, 100, 50, 20, 10}, false},
                        {"rising over logarithmic bins", {10, 20, 50, 100, 300}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plot::views::contour::test::Reset_Contour_Tests();
    auto x_of = [&c](int i) {
      return c.log_bins ? 1000.0f * std::pow(1.06f, static_cast<float>(i)) : 10.0f + 0.5f * static_cast<float>(i);
    };
    for (int j = 1; j <= 5; ++j) {
      auto& m = pt::Profile_Table().Mono(add_peak_profile(j, 40, c.temperatures[static_cast<std::size_t>(j - 1)]));
      for (int i = 0; i < 40; ++i) m.X[static_cast<std::size_t>(i)] = x_of(i);
      m.X_Min = m.X.front();
      m.X_Max = m.X.back();
    }
    Plot().Pixel_Width = 600;
    Plot().Pixel_Height = 800;
    const float x_from = c.log_bins ? 999.0f : 10.0f, x_to = c.log_bins ? 10000.0f : 30.0f;
    bool failed = true;
    std::string message;
    Build_Contour_Data(x_from, x_to, 1, 5, failed, message);
    ASSERT_FALSE(failed) << message;
    Multi_Prefs().Contour_Type = 3;
    Plot_Graph2DContour(x_from, x_to, 1, 5);
    const gfx::Raster* r = gfx::picture_raster(Plot().Plot_Bitmap);
    ASSERT_NE(r, nullptr);
    // The x axis runs over the points inside the window, the y axis over 10..300 K.
    const double xa = c.log_bins ? x_of(0) : x_of(1), xb = x_of(39);
    auto at = [r, xa, xb](double x, double t) {
      const double px = 0.15 * 599 + (x - xa) / (xb - xa) * (0.7 * 599);
      const double py = 0.85 * 799 - (t - 10.0) / 290.0 * (0.7 * 799);
      const int inside = t == 10.0 ? -1 : t == 300.0 ? 1 : 0;
      return r->at(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)) + inside);
    };
    const gfx::Colour top = gfx::rgb(255, 0, 0);
    for (int j = 1; j <= 5; ++j) {
      for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(testing::Message() << "peak of profile " << j << " at the temperature of " << k);
        EXPECT_EQ(at(x_of(8 + 5 * j), c.temperatures[static_cast<std::size_t>(k - 1)]) == top, j == k);
      }
    }
  }
}

// A title position of 1 leaves the band above the graph area blank, while
// the axis titles below it are still drawn.
TEST(ContourMap, TitlePositionOneDrawsNoTitle) {
  build_four();
  Multi_Prefs().Contour_Background = 0xFFFFFF;
  auto band_ink = [](int y0, int y1) {
    const gfx::Raster* r = gfx::picture_raster(Plot().Plot_Bitmap);
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < r->width(); ++x) n += r->at(x, y) != gfx::kWhite;
    return n;
  };
  Multi_Prefs().Title.position = 3;
  Plot_Graph2DContour(10.0f, 30.0f, 1, 4);
  EXPECT_GT(band_ink(0, 50), 0);
  Multi_Prefs().Title.position = 1;
  Plot_Graph2DContour(10.0f, 30.0f, 1, 4);
  EXPECT_EQ(band_ink(0, 50), 0);
  EXPECT_GT(band_ink(370, 400), 0);
}

// Turning: rotations beyond a full turn start again at 0, negative ones
// come round by 360, the elevation stays within 0..45.
TEST(ContourGraph3D, AnglesAreNormalised) {
  build_four();
  auto picture = [](float rotation, float elevation) {
    Plot_Graph3D(4, 10.0f, 30.0f, 0.0f, 120.0f, rotation, elevation);
    return *gfx::picture_raster(Plot().Plot_Bitmap);
  };
  EXPECT_EQ(picture(360.0f, 22.0f), picture(0.0f, 22.0f));
  EXPECT_EQ(picture(-90.0f, 22.0f), picture(270.0f, 22.0f));
  EXPECT_EQ(picture(30.0f, 80.0f), picture(30.0f, 45.0f));
  EXPECT_EQ(picture(30.0f, -5.0f), picture(30.0f, 0.0f));
  EXPECT_FALSE(picture(30.0f, 22.0f) == picture(40.0f, 22.0f));
}

// Without a matrix the surface and the map draw their frames and nothing
// from the (absent) data.
TEST(ContourMap, NoMatrixDrawsNoData) {
  Plot().Pixel_Width = 600;
  Plot().Pixel_Height = 400;
  Plot_Graph2DContour(10.0f, 30.0f, 1, 4);
  Plot_Graph3DSurf(0.0f, 22.0f);
  EXPECT_NE(gfx::picture_raster(Plot().Plot_Bitmap), nullptr);
}

}  // namespace
