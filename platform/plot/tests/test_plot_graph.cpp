// Presentation graphics: axis ticks on a table of ranges (nice numbers
// worked out by hand: a fifth of the range rounded to 1, 2 or 5 times a
// power of ten, below 1.5, 3 and 7), tick labels, window <-> plot coordinates, and what a
// plot leaves on the raster (data inside the frame, ticks under the axis).
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_canvas.h"
#include "platform/plot/plot_graph.h"

namespace platform::plot {
namespace {

struct TickCase {
  const char* name;
  double lo;
  double hi;
  std::vector<double> ticks;
};
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

const TickCase kTickCases[] = {
    {"ZeroToTen", 0, 10, {0, 2, 4, 6, 8, 10}},
    {"UnitRange", 0, 1, {0, 0.2, 0.4, 0.6, 0.8, 1.0}},
    {"InnerTwenties", 10, 90, {20, 40, 60, 80}},
    {"AcrossZero", -3, 7, {-2, 0, 2, 4, 6}},
    {"Reversed", 7, -3, {-2, 0, 2, 4, 6}},
    {"ShortOfOne", 0, 0.7, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}},
    {"Offset", 5, 6, {5, 5.2, 5.4, 5.6, 5.8, 6}},
    {"Large", 100000, 250000, {100000, 150000, 200000, 250000}},
    {"Small", 0.001, 0.0042, {0.001, 0.0015, 0.002, 0.0025, 0.003, 0.0035, 0.004}},
    {"Symmetric", -1e-3, 1e-3, {-0.001, -0.0005, 0, 0.0005, 0.001}},
    {"NinetyNine", 0, 99, {0, 20, 40, 60, 80}},
    {"TwoTheta", 4.98, 119.7, {20, 40, 60, 80, 100}},
    {"Empty", 1, 1, {}},
    {"NotFinite", 0, INFINITY, {}},
};

class PlotTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(PlotTicks, FallOnTheExpectedValues) {
  const TickCase& c = GetParam();
  const std::vector<double> got = axis_ticks(c.lo, c.hi);
  // Exact: each tick is the double nearest to its decimal value.
  EXPECT_EQ(got, c.ticks);
}

INSTANTIATE_TEST_SUITE_P(Ranges, PlotTicks, ::testing::ValuesIn(kTickCases),
                         [](const ::testing::TestParamInfo<TickCase>& i) { return std::string(i.param.name); });

TEST(PlotTicks, LabelsCarryTheDecimalsOfTheStep) {
  struct Case {
    double value;
    double step;
    const char* label;
  };
  const Case cases[] = {
      {0.6, 0.2, "0.6"},     {0.0, 0.2, "0.0"},         {150000, 50000, "150000"}, {-0.0005, 0.0005, "-0.0005"},
      {-0.0, 1.0, "0"},      {1.5e7, 5e6, "1.5E+07"},   {-2.0e8, 1e8, "-2E+08"},   {20, 20, "20"},
      {5.25, 0.05, "5.25"},  {-1e-12, 0.5, "0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(tick_label(c.value, c.step), c.label);
  }
  // Steps far below any that fit a short buffer keep their fixed form.
  EXPECT_EQ(tick_label(3e-70, 1e-70), "0." + std::string(69, '0') + "3");
  EXPECT_EQ(tick_label(-2.5e-300, 5e-301), "-0." + std::string(299, '0') + "25");
  EXPECT_EQ(tick_step(0, 10), 2.0);
  EXPECT_EQ(tick_step(3, 3), 0.0);
}

class PlotCoordinates : public ::testing::Test {
 protected:
  PlotCoordinates() : raster_(1400, 900), canvas_(raster_), graph_(canvas_) {
    graph_.set_plot_area(0.15f, 0.15f, 0.85f, 0.85f);
    EXPECT_TRUE(graph_.set_units(10.0, 20.0, -50.0, 150.0));
  }
  gfx::Raster raster_;
  gfx::Canvas canvas_;
  Graph graph_;
};

TEST_F(PlotCoordinates, TheAreaCornersAndCentreAreTheUnitsCornersAndCentre) {
  struct Case {
    gfx::Point window;
    gfx::Point plot;
  };
  const Case cases[] = {{{0.15, 0.15}, {10, -50}}, {{0.85, 0.85}, {20, 150}}, {{0.5, 0.5}, {15, 50}},
                        {{0.15, 0.85}, {10, 150}}, {{0.0, 0.0}, {10 - 0.15 / 0.7 * 10, -50 - 0.15 / 0.7 * 200}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window.x);
    const gfx::Point p = graph_.window_to_plot(c.window);
    EXPECT_NEAR(p.x, c.plot.x, 1e-4);
    EXPECT_NEAR(p.y, c.plot.y, 2e-3);
  }
}

TEST_F(PlotCoordinates, WindowToPlotAndBackReturnsThePoint) {
  for (double wx = 0.0; wx <= 1.0; wx += 0.125) {
    for (double wy = 0.05; wy <= 1.0; wy += 0.3) {
      SCOPED_TRACE(wx);
      const gfx::Point back = graph_.plot_to_window(graph_.window_to_plot({wx, wy}));
      EXPECT_NEAR(back.x, wx, 1e-12);
      EXPECT_NEAR(back.y, wy, 1e-12);
      const gfx::PixelPoint px = graph_.plot_to_pixel(12.5, wy * 100);
      const gfx::Point p = graph_.pixel_to_plot(px.x, px.y);
      EXPECT_NEAR(p.x, 12.5, 1e-9);
      EXPECT_NEAR(p.y, wy * 100, 1e-9);
    }
  }
  // A pixel on the frame's left column is the plot's lower x limit.
  EXPECT_NEAR(graph_.plot_to_pixel(10.0, 0.0).x, 0.15 * 1399, 1e-3);
}

TEST(PlotGraph, CurvesStayInsideTheFrameAndTicksSitUnderTheAxis) {
  gfx::Raster r(201, 101);
  gfx::Canvas c(r);
  Graph g(c);
  g.set_plot_area(0.1f, 0.2f, 0.9f, 0.8f);  // columns 20..180, rows 20..80
  ASSERT_TRUE(g.set_units(0.0, 10.0, 0.0, 1.0));
  // A line from far below to far above the range, in red.
  const std::vector<double> xs = {-5, 5, 15};
  const std::vector<double> ys = {-3, 0.5, 4};
  g.data_set(xs, ys, {DataKind::Line, gfx::Marker::Plus, 5, gfx::kRed});
  for (int y = 0; y < 101; ++y) {
    for (int x = 0; x < 201; ++x) {
      if (r.at(x, y) == gfx::kRed) {
        EXPECT_TRUE(x >= 20 && x <= 180 && y >= 20 && y <= 80) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(r.at(100, 50), gfx::kRed);  // (5, 0.5) is the area's centre
  g.frame();
  g.axes();
  // The x axis ticks at 0, 2, ..., 10 lie at columns 20, 52, ..., 180 and
  // reach 3 pixels below row 80 (1 % of 101 rows, at least 3).
  for (int col : {20, 52, 84, 116, 148, 180}) {
    SCOPED_TRACE(col);
    EXPECT_EQ(r.at(col, 83), gfx::kBlack);
    EXPECT_EQ(r.at(col + 2, 83), gfx::kWhite);
  }
  // The y ticks at 0, 0.2, ..., 1 lie at rows 80, 68, ..., 20 left of column 20.
  for (int row : {80, 68, 56, 44, 32, 20}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(r.at(17, row), gfx::kBlack);
  }
  EXPECT_FALSE(g.set_units(1.0, 1.0, 0.0, 1.0));
  EXPECT_EQ(g.units().x2, 10.0);
}

// Texts are drawn in the window, so they are measured there too: in a plot
// area of half the window's width, the y title stays clear of the widest
// tick label and the x title below the tick labels.
TEST(PlotGraph, TitlesStayClearOfTheTickLabelsInANarrowPlotArea) {
  gfx::Raster r(600, 400);
  gfx::Canvas c(r);
  Graph g(c);
  g.set_plot_area(0.45f, 0.3f, 0.95f, 0.8f);
  ASSERT_TRUE(g.set_units(0.0, 10.0, 0.0, 12345.0));
  g.axes();
  int leftmost_label = 600;
  int lowest_label = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 600; ++x) {
      if (r.at(x, y) != gfx::kBlack) continue;
      leftmost_label = std::min(leftmost_label, x);
      lowest_label = std::max(lowest_label, y);
    }
  }
  c.set_colour(gfx::kRed);
  g.y_title("Intensity");
  g.x_title("2Theta");
  int rightmost_y_title = -1;
  int highest_x_title = 400;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 600; ++x) {
      if (r.at(x, y) != gfx::kRed) continue;
      if (x < leftmost_label + 5) rightmost_y_title = std::max(rightmost_y_title, x);
      else highest_x_title = std::min(highest_x_title, y);
    }
  }
  ASSERT_GE(rightmost_y_title, 0);
  EXPECT_LT(rightmost_y_title, leftmost_label);
  EXPECT_GT(highest_x_title, lowest_label);
}

}  // namespace
}  // namespace platform::plot
