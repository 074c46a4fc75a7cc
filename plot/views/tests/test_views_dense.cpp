// Curves of more points than pixel columns: a lone spike among 10^5 points
// still reaches its height, and many staggered profiles drawn last to first
// through the mask (each pixel written once) give the picture of drawing
// them first to last.
#include <cmath>

#include <gtest/gtest.h>

#include "test_views_support.h"

namespace plot::views {
namespace {

namespace gfx = platform::gfx;
namespace pt = plot::profile_tools;

class PlotDense : public ::testing::Test {
 protected:
  void SetUp() override { test::Reset_Views_State(); }
};

// The pixel row of a data y in the drawn window, and the raster.
int row_of(float y) {
  const Plot_State& ps = Plot();
  const double h = ps.Pixel_Height - 1;
  const double top = (1.0 - Graph_Frame::Top) * h, bottom = (1.0 - Graph_Frame::Bottom) * h;
  return static_cast<int>(std::floor(bottom - (y - ps.Drawn_Ymin) / (ps.Drawn_Ymax - ps.Drawn_Ymin) * (bottom - top) + 0.5));
}

TEST_F(PlotDense, LoneSpikeReachesItsHeightInLineAndMarkers) {
  // 10^5 points at 100, one at 1100: the curve's column there reaches the top.
  test::add_profile(100000, 0.0f, 0.001f, [](int i) { return i == 51234 ? 1100.0f : 100.0f; });
  Plot_ReMake();
  const gfx::Raster* r = gfx::picture_raster(Plot().Plot_Bitmap);
  ASSERT_NE(r, nullptr);
  const int top = row_of(1100.0f);
  const gfx::Colour red = gfx::rgb(255, 0, 0);
  int red_near_top = 0;
  for (int x = 180; x <= 1020; ++x)
    for (int y = top - 3; y <= top + 3; ++y) red_near_top += r->at(x, y) == red ? 1 : 0;
  EXPECT_GT(red_near_top, 3);
  // And the whole span from the base up to the spike is drawn in one column.
  int column = -1;
  for (int x = 180; x <= 1020 && column < 0; ++x)
    if (r->at(x, top) == red) column = x;
  ASSERT_GE(column, 0);
  const int base = row_of(100.0f);
  int gaps = 0;
  for (int y = top + 3; y < base - 3; ++y) {
    bool any = false;
    for (int dx = -3; dx <= 3; ++dx) any = any || r->at(column + dx, y) == red;
    gaps += any ? 0 : 1;
  }
  EXPECT_EQ(gaps, 0);
}

// Twelve staggered profiles of 5000 points: drawn last to first through the
// mask, and first to last (a calculated curve without points on one profile
// keeps the drawing in order), the rasters are equal.
TEST_F(PlotDense, LastToFirstThroughTheMaskEqualsFirstToLast) {
  for (int k = 0; k < 12; ++k) {
    test::add_profile(5000, 5.0f, 0.02f, [k](int i) {
      const float x = 5.0f + 0.02f * static_cast<float>(i);
      return 100.0f + 8.0f * static_cast<float>(k) + 600.0f * std::exp(-std::pow(std::fmod(x, 9.1f) - 4.0f, 2.0f) / 0.05f) +
             static_cast<float>((i * 7 + k) % 13);
    });
  }
  Plot_ReMake();
  const gfx::Raster masked = *gfx::picture_raster(Plot().Plot_Bitmap);
  Plot().Calc_Shown[7] = true;  // profile 7 has no calculated points: nothing more is drawn
  Plot_Redraw();
  const gfx::Raster ordered = *gfx::picture_raster(Plot().Plot_Bitmap);
  const gfx::RasterDifference d = gfx::compare_rasters(masked, ordered, 0);
  EXPECT_EQ(d.differing, 0) << "largest channel difference " << d.largest;
  // The last profile lies over the others: its colour (row 12: cyan) shows.
  long cyan = 0;
  for (int y = 0; y < ordered.height(); ++y)
    for (int x = 0; x < ordered.width(); ++x) cyan += ordered.at(x, y) == gfx::rgb(0, 255, 255) ? 1 : 0;
  EXPECT_GT(cyan, 1000);
}

// Zoomed in between two of 10^4 points, both far outside the picture: the
// joining line still crosses the window (as the straight line between them).
TEST_F(PlotDense, JoinBetweenPointsFarOutsideTheWindowIsDrawn) {
  test::add_profile(10000, 0.0f, 1.0f, [](int i) { return static_cast<float>(i); });
  Plot_ReMake();
  Plot().Profile_Shown[1] = true;
  // One unit is 6720 pixels here: the neighbours lie thousands of columns out.
  plot_graph2d(1, 5000.4375f, 5000.5625f, 5000.375f, 5000.625f);
  const gfx::Raster* r = gfx::picture_raster(Plot().Plot_Bitmap);
  ASSERT_NE(r, nullptr);
  // On the line y = x, a fraction f of the window's width is at 0.25 + 0.5 f
  // of its height.
  const gfx::Colour red = gfx::rgb(255, 0, 0);
  const double w = Plot().Pixel_Width - 1, h = Plot().Pixel_Height - 1;
  struct Probe {
    double fx, fy;  // fractions of the graph area
  };
  for (const Probe p : {Probe{0.05, 0.275}, Probe{0.5, 0.5}, Probe{0.95, 0.725}}) {
    SCOPED_TRACE(p.fx);
    const int px = static_cast<int>(std::lround((0.15 + 0.7 * p.fx) * w));
    const int py = static_cast<int>(std::lround((1.0 - (0.15 + 0.7 * p.fy)) * h));
    int found = 0;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) found += r->at(px + dx, py + dy) == red ? 1 : 0;
    EXPECT_GT(found, 0);
  }
}

}  // namespace
}  // namespace plot::views
