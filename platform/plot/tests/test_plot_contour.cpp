// Contours and charts: level lines of a linear ramp against the lines
// worked out by hand and of analytic fields against contourpy's, on even and
// uneven grids, the pen table per level, the bands of a Gaussian against the
// areas of its level discs and of a plane on an uneven grid against its
// values, and golden rasters (made once with
// PLOT_GOLDEN_DIR set and looked at before they were committed) of the
// bands with their key, the 3-D contour surface, a polar and a pie graph;
// the pie's sectors and a polar circle are also checked by geometry.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/plot/plot_charts.h"
#include "platform/plot/plot_contour.h"
#include "platform/plot/plot_graph.h"

namespace platform::plot {
namespace {

struct RampLevel {
  const char* name;
  double level;
  friend void PrintTo(const RampLevel& r, std::ostream* os) { *os << r.name; }
};

// z = 2x + 3y over [0, 4] x [0, 3] on a 9 x 7 grid: the level line
// 2x + 3y = L inside the rectangle, clipped by hand.
class PlotRampContour : public ::testing::TestWithParam<RampLevel> {};

TEST_P(PlotRampContour, TheLevelLineIsExactAndDrawnOnce) {
  std::vector<double> z;
  for (int j = 0; j < 7; ++j) {
    for (int i = 0; i < 9; ++i) z.push_back(2.0 * (0.5 * i) + 3.0 * (0.5 * j));
  }
  const Grid g{9, 7, z, 0.0, 4.0, 0.0, 3.0};
  const double L = GetParam().level;
  std::vector<Segment> segs;
  contour_segments(g, L, segs);
  ASSERT_FALSE(segs.empty());
  double total = 0.0;
  for (const Segment& s : segs) {
    EXPECT_NEAR(2 * s.x1 + 3 * s.y1, L, 1e-12);
    EXPECT_NEAR(2 * s.x2 + 3 * s.y2, L, 1e-12);
    for (double x : {s.x1, s.x2}) EXPECT_TRUE(x >= -1e-12 && x <= 4 + 1e-12);
    for (double y : {s.y1, s.y2}) EXPECT_TRUE(y >= -1e-12 && y <= 3 + 1e-12);
    total += std::hypot(s.x2 - s.x1, s.y2 - s.y1);
  }
  // The line's ends on the rectangle's edges: x from max(0, (L - 9) / 2) to min(4, L / 2).
  const double xa = std::max(0.0, (L - 9.0) / 2.0);
  const double xb = std::min(4.0, L / 2.0);
  const double want = (xb - xa) * std::sqrt(1.0 + 4.0 / 9.0);
  EXPECT_NEAR(total, want, 1e-9) << "pieces missing or drawn twice";
}

INSTANTIATE_TEST_SUITE_P(Levels, PlotRampContour,
                         ::testing::Values(RampLevel{"Low", 0.7}, RampLevel{"Middle", 8.3},
                                           RampLevel{"ThroughGridPoints", 7.0}, RampLevel{"High", 15.9},
                                           RampLevel{"AlongTheCorner", 16.5}),
                         [](const ::testing::TestParamInfo<RampLevel>& i) { return std::string(i.param.name); });

TEST(PlotContour, NoLinesOutsideTheRangeOrOnABadGrid) {
  const std::vector<double> z = {0, 1, 2, 3};
  std::vector<Segment> segs;
  contour_segments({2, 2, z}, 5.0, segs);
  contour_segments({2, 2, z}, -1.0, segs);
  contour_segments({2, 2, z}, NAN, segs);
  contour_segments({1, 4, z}, 1.5, segs);               // one column
  contour_segments({3, 2, z}, 1.5, segs);               // fewer values than points
  contour_segments({2, 2, z, 1.0, 1.0, 0, 1}, 1.5, segs);  // no x extent
  EXPECT_TRUE(segs.empty());
}

// Level lines of analytic fields against contourpy's (serial algorithm,
// committed by scripts/plot_contour/gen_contourpy_refs.py): square, tall
// and non-square cells, reversed axes, a saddle, several peaks, and missing
// points. Both contourers cut the grid's rows and columns at the same
// points, so those points agree both ways; our pieces join exactly into as
// many closed and open lines as contourpy traces.
struct ContourpyLevel {
  double level = 0;
  int closed = 0, open = 0;
  std::vector<std::array<double, 2>> points;
};
struct ContourpyCase {
  std::string name;
  int nx = 0, ny = 0;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  std::vector<double> xs, ys;  // the columns' and rows' values of an uneven grid
  std::vector<std::pair<int, int>> missing;
  std::vector<ContourpyLevel> levels;
};

std::vector<ContourpyCase> contourpy_cases(const std::string& file = "contour_lines.txt") {
  std::vector<ContourpyCase> out;
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string tag;
    row >> tag;
    if (tag == "case") {
      ContourpyCase c;
      row >> c.name >> c.nx >> c.ny >> c.x0 >> c.x1 >> c.y0 >> c.y1;
      out.push_back(c);
    } else if ((tag == "xs" || tag == "ys") && !out.empty()) {
      std::vector<double>& values = tag == "xs" ? out.back().xs : out.back().ys;
      for (double v; row >> v;) values.push_back(v);
    } else if (tag == "nan" && !out.empty()) {
      std::pair<int, int> ij;
      row >> ij.first >> ij.second;
      out.back().missing.push_back(ij);
    } else if (tag == "level" && !out.empty()) {
      ContourpyLevel l;
      row >> l.level >> l.closed >> l.open;
      out.back().levels.push_back(l);
    } else if (tag == "p" && !out.empty() && !out.back().levels.empty()) {
      std::array<double, 2> p{};
      row >> p[0] >> p[1];
      out.back().levels.back().points.push_back(p);
    }
  }
  return out;
}

double contourpy_field(const std::string& name, double x, double y) {
  if (name == "gaussian") return std::exp(-(x * x + y * y) / 2.0);
  if (name == "saddle") return x * x - y * y;
  if (name == "sin_cos") return std::sin(x) * std::cos(y);
  if (name == "log_peak") {
    const double l = std::log(x / 4000.0);
    return std::exp(-(l * l / 0.3 + (y - 80.0) * (y - 80.0) / 3600.0));
  }
  if (name == "two_peaks") {
    return std::exp(-((x + 1) * (x + 1) + y * y)) +
           0.8 * std::exp(-((x - 1.2) * (x - 1.2) + (y - 0.5) * (y - 0.5)) / 0.5);
  }
  return std::exp(-((x - 0.7) * (x - 0.7) / 1.5 + (y + 0.4) * (y + 0.4) / 0.8));  // the offset Gaussian
}

// Closed and open lines made of the pieces, joined where their ends are equal.
std::pair<int, int> joined_lines(const std::vector<Segment>& segs) {
  std::map<std::pair<double, double>, std::vector<std::size_t>> at;
  for (std::size_t k = 0; k < segs.size(); ++k) {
    at[{segs[k].x1, segs[k].y1}].push_back(k);
    at[{segs[k].x2, segs[k].y2}].push_back(k);
  }
  std::vector<bool> used(segs.size(), false);
  auto walk = [&](std::size_t k, std::pair<double, double> from) {
    while (true) {
      used[k] = true;
      const Segment& s = segs[k];
      from = from == std::pair{s.x1, s.y1} ? std::pair{s.x2, s.y2} : std::pair{s.x1, s.y1};
      std::size_t next = segs.size();
      for (std::size_t m : at[from]) {
        if (!used[m]) next = m;
      }
      if (next == segs.size()) return;
      k = next;
    }
  };
  int open = 0;
  int closed = 0;
  for (auto& [p, ks] : at) {
    if (ks.size() == 1 && !used[ks[0]]) {
      walk(ks[0], p);
      ++open;
    }
  }
  for (std::size_t k = 0; k < segs.size(); ++k) {
    if (!used[k]) {
      walk(k, {segs[k].x1, segs[k].y1});
      ++closed;
    }
  }
  return {closed, open};
}

TEST(PlotContour, LevelLinesAgreeWithContourpy) {
  const std::vector<ContourpyCase> cases = contourpy_cases();
  ASSERT_EQ(cases.size(), 7u);
  for (const ContourpyCase& c : cases) {
    std::vector<double> z;
    for (int j = 0; j < c.ny; ++j) {
      for (int i = 0; i < c.nx; ++i) {
        const double x = c.x0 + (c.x1 - c.x0) * i / (c.nx - 1);
        z.push_back(contourpy_field(c.name, x, c.y0 + (c.y1 - c.y0) * j / (c.ny - 1)));
      }
    }
    for (const auto& [i, j] : c.missing) z[static_cast<std::size_t>(j * c.nx + i)] = NAN;
    const Grid g{c.nx, c.ny, z, c.x0, c.x1, c.y0, c.y1};
    for (const ContourpyLevel& l : c.levels) {
      SCOPED_TRACE(c.name + " level " + std::to_string(l.level));
      std::vector<Segment> segs;
      contour_segments(g, l.level, segs);
      std::vector<std::array<double, 2>> ours;
      for (const Segment& s : segs) {
        ASSERT_TRUE(std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2));
        ours.push_back({s.x1, s.y1});
        ours.push_back({s.x2, s.y2});
      }
      auto nearest = [](const std::array<double, 2>& p, const std::vector<std::array<double, 2>>& set) {
        double d = INFINITY;
        for (const auto& q : set) d = std::min(d, std::hypot(p[0] - q[0], p[1] - q[1]));
        return d;
      };
      for (const auto& p : l.points) EXPECT_LT(nearest(p, ours), 1e-9) << p[0] << "," << p[1];
      for (const auto& p : ours) {
        const double u = (p[0] - c.x0) / (c.x1 - c.x0) * (c.nx - 1);
        const double v = (p[1] - c.y0) / (c.y1 - c.y0) * (c.ny - 1);
        if (std::fabs(u - std::round(u)) > 1e-9 && std::fabs(v - std::round(v)) > 1e-9) continue;  // on a diagonal
        EXPECT_LT(nearest(p, l.points), 1e-9) << p[0] << "," << p[1];
      }
      const std::pair<int, int> lines = joined_lines(segs);
      EXPECT_EQ(lines.first, l.closed) << "closed lines";
      EXPECT_EQ(lines.second, l.open) << "open lines";
    }
  }
}

// The same on uneven grids, contourpy given the columns' and rows' values:
// logarithmic time-of-flight bins against a series of temperatures, both
// axes falling and stretched, a wavy spacing with missing points. Our
// points on the grid's rows and columns are those with an x or y of the grid.
TEST(PlotContour, LevelLinesOnAnUnevenGridAgreeWithContourpy) {
  const std::vector<ContourpyCase> cases = contourpy_cases("contour_lines_uneven.txt");
  ASSERT_EQ(cases.size(), 3u);
  for (const ContourpyCase& c : cases) {
    ASSERT_EQ(c.xs.size(), static_cast<std::size_t>(c.nx)) << c.name;
    ASSERT_EQ(c.ys.size(), static_cast<std::size_t>(c.ny)) << c.name;
    std::vector<double> z;
    for (int j = 0; j < c.ny; ++j) {
      for (int i = 0; i < c.nx; ++i) {
        z.push_back(contourpy_field(c.name, c.xs[static_cast<std::size_t>(i)], c.ys[static_cast<std::size_t>(j)]));
      }
    }
    for (const auto& [i, j] : c.missing) z[static_cast<std::size_t>(j * c.nx + i)] = NAN;
    // The ends given are not the grid's: the values replace them.
    Grid g{c.nx, c.ny, z, 0.0, 1.0, 0.0, 1.0};
    g.xs = c.xs;
    g.ys = c.ys;
    ASSERT_TRUE(g.valid()) << c.name;
    const double tol = 1e-9 * std::max({1.0, std::fabs(c.x1 - c.x0), std::fabs(c.y1 - c.y0)});
    for (const ContourpyLevel& l : c.levels) {
      SCOPED_TRACE(c.name + " level " + std::to_string(l.level));
      std::vector<Segment> segs;
      contour_segments(g, l.level, segs);
      ASSERT_FALSE(segs.empty());
      std::vector<std::array<double, 2>> ours;
      for (const Segment& s : segs) {
        ours.push_back({s.x1, s.y1});
        ours.push_back({s.x2, s.y2});
      }
      auto nearest = [](const std::array<double, 2>& p, const std::vector<std::array<double, 2>>& set) {
        double d = INFINITY;
        for (const auto& q : set) d = std::min(d, std::hypot(p[0] - q[0], p[1] - q[1]));
        return d;
      };
      for (const auto& p : l.points) EXPECT_LT(nearest(p, ours), tol) << p[0] << "," << p[1];
      for (const auto& p : ours) {
        const bool on_column = std::find(c.xs.begin(), c.xs.end(), p[0]) != c.xs.end();
        const bool on_row = std::find(c.ys.begin(), c.ys.end(), p[1]) != c.ys.end();
        if (!on_column && !on_row) continue;  // on a diagonal
        EXPECT_LT(nearest(p, l.points), tol) << p[0] << "," << p[1];
      }
      const std::pair<int, int> lines = joined_lines(segs);
      EXPECT_EQ(lines.first, l.closed) << "closed lines";
      EXPECT_EQ(lines.second, l.open) << "open lines";
    }
  }
}

// z = x over columns 0..60 of a 61 x 21 raster in pixel units: the level
// lines of 15, 30 and 45 are columns, each in its level's pen.
TEST(PlotContour, EachLevelIsDrawnWithItsPen) {
  std::vector<double> z;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 5; ++i) z.push_back(15.0 * i);
  }
  const Grid g{5, 3, z, 0.0, 60.0, 0.0, 20.0};
  struct Case {
    std::string name;
    std::vector<ContourPen> pens;
    std::map<int, gfx::Colour> columns;  // column -> colour of its pixels
  };
  const std::vector<Case> cases = {
      {"pen_per_level", {{gfx::kRed, 1}, {gfx::kDarkGreen, 1}, {gfx::kBlue, 1}},
       {{15, gfx::kRed}, {30, gfx::kDarkGreen}, {45, gfx::kBlue}}},
      {"short_table_repeats", {{gfx::kRed, 1}, {gfx::kBlue, 1}},
       {{15, gfx::kRed}, {30, gfx::kBlue}, {45, gfx::kRed}}},
      {"wide_pen", {{gfx::kRed, 1}, {gfx::kBlue, 2}, {gfx::kRed, 1}},
       {{15, gfx::kRed}, {30, gfx::kBlue}, {31, gfx::kBlue}, {45, gfx::kRed}}},
  };
  const double levels[] = {15, 30, 45};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gfx::Raster r(61, 21);
    gfx::Canvas canvas(r);
    Graph graph(canvas);
    graph.set_plot_area(0, 0, 1, 1);
    graph.set_units(0, 60, 0, 20);
    draw_contours(graph, g, levels, c.pens);
    for (int x = 0; x < 61; ++x) {
      const auto it = c.columns.find(x);
      for (int y = 0; y < 21; ++y) {
        EXPECT_EQ(r.at(x, y), it == c.columns.end() ? gfx::kWhite : it->second) << x << "," << y;
      }
    }
  }
}

TEST(PlotContour, BandsCountLevelsNotAbove) {
  const double levels[] = {1.0, 2.0, 4.0};
  struct Case {
    double z;
    int band;
  };
  for (const Case& c : {Case{0.5, 0}, Case{1.0, 1}, Case{1.5, 1}, Case{2.0, 2}, Case{3.9, 2}, Case{4.0, 3},
                        Case{99.0, 3}, Case{-INFINITY, 0}}) {
    EXPECT_EQ(band_of(c.z, levels), c.band) << c.z;
  }
}

// The Gaussian exp(-(x^2 + y^2) / (2 s^2)), s = 1, over [-3, 3]^2.
std::vector<double> gaussian(int n) {
  std::vector<double> z;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double x = -3.0 + 6.0 * i / (n - 1);
      const double y = -3.0 + 6.0 * j / (n - 1);
      z.push_back(std::exp(-(x * x + y * y) / 2.0));
    }
  }
  return z;
}

const std::vector<double> kGaussLevels = {0.1, 0.3, 0.5, 0.7, 0.9};
const std::vector<gfx::Colour> kGaussColours = {gfx::rgb(40, 40, 160),  gfx::rgb(40, 120, 220), gfx::rgb(60, 190, 120),
                                                gfx::rgb(200, 220, 60), gfx::rgb(250, 150, 40), gfx::rgb(220, 40, 30)};

// Each band's pixel count against the annulus between its level circles,
// r^2 = -2 ln L, for both ways of filling; and the two agree pixel by pixel
// but for the band edges.
TEST(PlotContour, TheBandsOfAGaussianHaveTheAreasOfItsLevelDiscs) {
  const int n = 41;
  const std::vector<double> z = gaussian(n);
  const Grid g{n, n, z, -3, 3, -3, 3};
  auto draw = [&](BandDrawing how) {
    gfx::Raster r(301, 301);
    gfx::Canvas c(r);
    Graph graph(c);
    graph.set_plot_area(0, 0, 1, 1);
    graph.set_units(-3, 3, -3, 3);
    fill_bands(graph, g, kGaussLevels, kGaussColours, how);
    return r;
  };
  const gfx::Raster poly = draw(BandDrawing::Polygons);
  const gfx::Raster sampled = draw(BandDrawing::Sampled);
  const double pixel_area = (6.0 / 300.0) * (6.0 / 300.0);
  for (std::size_t k = 1; k < kGaussColours.size(); ++k) {
    SCOPED_TRACE("band " + std::to_string(k));
    const double outer = -2.0 * std::log(kGaussLevels[k - 1]);
    const double inner = k < kGaussLevels.size() ? -2.0 * std::log(kGaussLevels[k]) : 0.0;
    const double want = std::numbers::pi * (outer - inner);
    long count = 0;
    for (int y = 0; y < 301; ++y) {
      for (int x = 0; x < 301; ++x) count += poly.at(x, y) == kGaussColours[k];
    }
    // The grid's triangles cut the circles' arcs short: 3 % and 0.05 of area.
    EXPECT_NEAR(static_cast<double>(count) * pixel_area, want, 0.03 * want + 0.05);
  }
  EXPECT_LE(gfx::compare_rasters(poly, sampled, 0).differing, 900) << "the two fillings disagree";
  // No pixel left unfilled.
  EXPECT_EQ(gfx::compare_rasters(poly, gfx::Raster(301, 301, gfx::kWhite), 0).differing, 301 * 301);
}

// A missing value (NaN) blanks the cells around it, and only those, in
// both ways of filling: a 3 x 3 grid of cells over a 31 x 31 raster, the
// middle point missing, so the four middle cells stay white.
TEST(PlotContour, CellsWithAMissingValueStayBlank) {
  std::vector<double> z(16, 0.5);
  z[1 * 4 + 1] = NAN;
  const Grid g{4, 4, z, 0, 3, 0, 3};
  const double levels[] = {1.0};
  const gfx::Colour colours[] = {gfx::kBlue, gfx::kRed};
  for (BandDrawing how : {BandDrawing::Polygons, BandDrawing::Sampled}) {
    SCOPED_TRACE(how == BandDrawing::Polygons ? "polygons" : "sampled");
    gfx::Raster r(31, 31);
    gfx::Canvas c(r);
    Graph graph(c);
    graph.set_plot_area(0, 0, 1, 1);
    graph.set_units(0, 3, 0, 3);
    fill_bands(graph, g, levels, colours, how);
    // Point (1, 1) is pixel (10, 20): cells 0..2 in x and y touch it.
    EXPECT_EQ(r.at(5, 25), gfx::kWhite);   // cell (0, 0)
    EXPECT_EQ(r.at(15, 15), gfx::kWhite);  // cell (1, 1)
    EXPECT_EQ(r.at(25, 5), gfx::kBlue);    // cell (2, 2)
    EXPECT_EQ(r.at(25, 25), gfx::kBlue);   // cell (2, 0)
  }
}

// z = x + y on uneven columns and rows, one axis rising and one falling:
// z is linear in every triangle, so each pixel takes the band of x + y at
// its centre, in both ways of filling, wherever the grid's values put their
// points; only pixels within a pixel and a half of a level are let pass.
TEST(PlotContour, BandsOfAnUnevenGridLieAtItsValues) {
  std::vector<double> rising, falling;
  for (int k = 0; k < 12; ++k) rising.push_back(10.0 * (k / 11.0) * (k / 11.0));
  for (int k = 0; k < 9; ++k) falling.push_back(10.0 - 10.0 * std::sqrt(k / 8.0));
  const double levels[] = {4.0, 8.0, 12.0, 16.0};
  const gfx::Colour colours[] = {gfx::kBlue, gfx::kRed, gfx::kDarkGreen, gfx::kBlack, gfx::rgb(250, 150, 40)};
  struct Case {
    const char* name;
    const std::vector<double>* xs;
    const std::vector<double>* ys;
    BandDrawing how;
  };
  for (const Case& c : {Case{"x rising, y falling, polygons", &rising, &falling, BandDrawing::Polygons},
                        Case{"x rising, y falling, sampled", &rising, &falling, BandDrawing::Sampled},
                        Case{"x falling, y rising, polygons", &falling, &rising, BandDrawing::Polygons},
                        Case{"x falling, y rising, sampled", &falling, &rising, BandDrawing::Sampled}}) {
    SCOPED_TRACE(c.name);
    std::vector<double> z;
    for (double y : *c.ys) {
      for (double x : *c.xs) z.push_back(x + y);
    }
    Grid g{static_cast<int>(c.xs->size()), static_cast<int>(c.ys->size()), z};
    g.xs = *c.xs;
    g.ys = *c.ys;
    gfx::Raster r(201, 201);
    gfx::Canvas canvas(r);
    Graph graph(canvas);
    graph.set_plot_area(0, 0, 1, 1);
    graph.set_units(0, 10, 0, 10);
    fill_bands(graph, g, levels, colours, c.how);
    int wrong = 0;
    for (int py = 0; py < 201; ++py) {
      for (int px = 0; px < 201; ++px) {
        const gfx::Point p = graph.plot_canvas().to_units(px, py);
        const double v = p.x + p.y;
        if (std::any_of(std::begin(levels), std::end(levels), [v](double l) { return std::fabs(v - l) < 0.075; })) {
          continue;
        }
        const gfx::Colour want = colours[std::upper_bound(std::begin(levels), std::end(levels), v) - levels];
        wrong += r.at(px, py) != want;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A grid's values must be one per column or row, finite and monotonic with
// distinct ends; equal neighbours (two patterns at one temperature) are kept.
TEST(PlotContour, GridValuesAreCheckedForOrder) {
  const std::vector<double> z(12, 1.0);
  struct Case {
    const char* name;
    std::vector<double> values;  // for 4 columns, or 4 rows
    bool valid;
  };
  const std::vector<Case> cases = {
      {"rising", {1, 2, 4, 8}, true},
      {"falling", {300, 100, 20, 10}, true},
      {"equal neighbours", {1, 2, 2, 3}, true},
      {"one too few", {1, 2, 4}, false},
      {"one too many", {1, 2, 4, 8, 16}, false},
      {"not monotonic", {1, 3, 2, 4}, false},
      {"equal ends", {1, 2, 2, 1}, false},
      {"all equal", {5, 5, 5, 5}, false},
      {"not finite", {1, 2, NAN, 4}, false},
      {"infinite end", {1, 2, 3, INFINITY}, false},
  };
  for (const Case& c : cases) {
    Grid columns{4, 3, z};
    columns.xs = c.values;
    EXPECT_EQ(columns.valid(), c.valid) << "columns " << c.name;
    Grid rows{3, 4, z};
    rows.ys = c.values;
    EXPECT_EQ(rows.valid(), c.valid) << "rows " << c.name;
  }
}

struct GoldenPicture {
  const char* name;
  std::function<void(gfx::Canvas&)> draw;
  friend void PrintTo(const GoldenPicture& g, std::ostream* os) { *os << g.name; }
};

void bands_picture(gfx::Canvas& c) {
  static const std::vector<double> z = gaussian(31);
  const Grid g{31, 31, z, -3, 3, -3, 3};
  c.set_char_size(0.018f, 0.035f);
  Graph graph(c);
  graph.set_plot_area(0.12f, 0.12f, 0.72f, 0.9f);
  graph.set_units(-3, 3, -3, 3);
  fill_bands(graph, g, kGaussLevels, kGaussColours);
  const std::vector<ContourPen> pens = {{gfx::kBlack, 1}};
  draw_contours(graph, g, kGaussLevels, pens);
  graph.frame();
  graph.axes();
  graph.title("Gaussian bands");
  band_key(graph, 0.8f, 0.2f, 0.86f, 0.8f, kGaussLevels, kGaussColours);
}

void surface_picture(gfx::Canvas& c) {
  static std::vector<double> z = [] {
    std::vector<double> v;
    for (int j = 0; j < 21; ++j) {
      for (int i = 0; i < 25; ++i) {
        const double x = -3.0 + 6.0 * i / 24, y = -2.5 + 5.0 * j / 20;
        v.push_back(std::exp(-(x * x + y * y) / 2.0) + 0.5 * std::exp(-((x - 1.8) * (x - 1.8) + (y + 1) * (y + 1))));
      }
    }
    return v;
  }();
  const Grid g{25, 21, z, -3, 3, -2.5, 2.5};
  SurfaceStyle s;
  s.levels = {0.2, 0.4, 0.6, 0.8};
  s.colours = {gfx::rgb(40, 120, 220), gfx::rgb(60, 190, 120), gfx::rgb(200, 220, 60), gfx::rgb(250, 150, 40),
               gfx::rgb(220, 40, 30)};
  s.pens = {{gfx::kBlack, 1}};
  s.mesh_colour = gfx::rgb(90, 90, 90);
  c.set_area({0.05f, 0.05f, 0.95f, 0.95f});
  draw_surface(c, g, s);
}

// The plain surface: white cells under a black mesh, seen from further round.
void plain_surface_picture(gfx::Canvas& c) {
  static std::vector<double> z = [] {
    std::vector<double> v;
    for (int j = 0; j < 16; ++j) {
      for (int i = 0; i < 20; ++i) v.push_back(std::sin(0.5 * i) * std::cos(0.4 * j));
    }
    return v;
  }();
  const Grid g{20, 16, z, 0, 19, 0, 15};
  SurfaceStyle s;
  s.azimuth = 120.0;
  s.elevation = 40.0;
  s.height = 0.3;
  draw_surface(c, g, s);
}

std::vector<double> rose_angles() {
  std::vector<double> a;
  for (int k = 0; k <= 360; k += 2) a.push_back(k);
  return a;
}

void polar_picture(gfx::Canvas& c) {
  const std::vector<double> a = rose_angles();
  std::vector<double> r;
  for (double t : a) r.push_back(2.0 + 1.5 * std::cos(3.0 * t * std::numbers::pi / 180.0));
  c.set_char_size(0.025f, 0.035f);
  polar_graph(c, a, r);
}

const std::vector<double> kPieValues = {45, 25, 15, 10, 5};
const std::vector<gfx::Colour> kPieColours = {gfx::rgb(220, 40, 30), gfx::rgb(40, 120, 220), gfx::rgb(60, 190, 120),
                                              gfx::rgb(250, 150, 40), gfx::rgb(150, 80, 200)};

void pie_picture(gfx::Canvas& c) {
  const std::vector<std::string> labels = {"Nuclear", "Magnetic", "Diffuse", "Texture", "Other"};
  c.set_char_size(0.018f, 0.035f);
  PieStyle s;
  s.radius = 0.55;
  pie_graph(c, kPieValues, kPieColours, labels, s);
}

class PlotGolden : public ::testing::TestWithParam<GoldenPicture> {};

TEST_P(PlotGolden, TheRasterEqualsTheGolden) {
  const GoldenPicture& p = GetParam();
  gfx::Raster r(320, 240);
  gfx::Canvas c(r);
  p.draw(c);
  const std::string name = std::string(p.name) + ".png";
  if (const char* dir = std::getenv("PLOT_GOLDEN_DIR")) gfx::write_png(r, std::string(dir) + "/" + name);
  std::string error;
  const std::optional<gfx::Raster> want = gfx::read_png(std::string(TAVELOX_TEST_DATA) + "/" + name, &error);
  ASSERT_TRUE(want) << error;
  // Our own rasteriser, exactly: no pixel may differ.
  const gfx::RasterDifference d = gfx::compare_rasters(r, *want, 0);
  EXPECT_EQ(d.differing, 0) << name << ": largest difference " << d.largest;
}

INSTANTIATE_TEST_SUITE_P(Pictures, PlotGolden,
                         ::testing::Values(GoldenPicture{"bands_and_key", bands_picture},
                                           GoldenPicture{"contour_surface", surface_picture},
                                           GoldenPicture{"surface_mesh", plain_surface_picture},
                                           GoldenPicture{"polar", polar_picture}, GoldenPicture{"pie", pie_picture}),
                         [](const ::testing::TestParamInfo<GoldenPicture>& i) { return std::string(i.param.name); });

// Pixel shares of the sectors against the values' shares.
TEST(PlotCharts, PieSectorsHaveTheValuesShares) {
  gfx::Raster r(401, 401);
  gfx::Canvas c(r);
  const std::vector<std::string> none;
  PieStyle s;
  s.percentages = false;
  pie_graph(c, kPieValues, kPieColours, none, s);
  std::map<gfx::Colour, long> counts;
  for (int y = 0; y < 401; ++y) {
    for (int x = 0; x < 401; ++x) ++counts[r.at(x, y)];
  }
  long inside = 0;
  for (gfx::Colour col : kPieColours) inside += counts[col];
  for (std::size_t k = 0; k < kPieValues.size(); ++k) {
    EXPECT_NEAR(static_cast<double>(counts[kPieColours[k]]) / static_cast<double>(inside), kPieValues[k] / 100.0, 0.01) << k;
  }
  // The first sector starts at 12 o'clock and runs clockwise: just right of
  // the top is the first colour, just left of it the last.
  // The pie's radius is 0.7 of the way from the centre to the nearer edge.
  const int top = static_cast<int>(200.0 - 0.9 * 200.0 * 0.7);
  EXPECT_EQ(r.at(200 + 6, top), kPieColours[0]);
  EXPECT_EQ(r.at(200 - 6, top), kPieColours[4]);
  // Nothing for values that sum to nothing.
  gfx::Raster blank(50, 50);
  gfx::Canvas b(blank);
  const std::vector<double> zeros = {0.0, -1.0, NAN};
  pie_graph(b, zeros, kPieColours, none);
  EXPECT_EQ(gfx::compare_rasters(blank, gfx::Raster(50, 50), 0).differing, 0);
}

// A curve of constant radius lies on its circle: each of its pixels within
// a pixel of radius 2 in the polar units.
TEST(PlotCharts, APolarCircleIsRound) {
  gfx::Raster r(301, 201);
  gfx::Canvas c(r);
  const std::vector<double> a = rose_angles();
  const std::vector<double> radius(a.size(), 2.0);
  PolarStyle s;
  s.labels = false;
  s.spoke_step = 0.0;
  s.grid_colour = gfx::kWhite;
  s.curve_colour = gfx::kRed;
  s.r_max = 3.0;
  polar_graph(c, a, radius, s);
  set_polar_units(c, 3.0);
  const gfx::PixelPoint centre = c.to_pixel(0, 0);
  const gfx::PixelPoint edge = c.to_pixel(2, 0);
  const double want = edge.x - centre.x;
  long n = 0;
  for (int y = 0; y < 201; ++y) {
    for (int x = 0; x < 301; ++x) {
      if (r.at(x, y) != gfx::kRed) continue;
      EXPECT_NEAR(std::hypot(x - centre.x, y - centre.y), want, 1.0) << x << "," << y;
      ++n;
    }
  }
  EXPECT_GT(n, static_cast<long>(5.5 * want));  // about 2 pi r pixels
}

}  // namespace
}  // namespace platform::plot
