// Contour graphics of a rectilinear grid z(x_i, y_j), evenly spaced between
// its ends or at given column and row values: contour lines with a pen per
// level, filled colour bands with their key, and the projected 3-D surface,
// plain or as a contour surface (bands and level lines on it).
// Each grid cell is split along its diagonal from (i, j) to (i + 1, j + 1)
// into two triangles over which z is linear, so lines and bands are exact
// for a surface linear in each triangle and always agree with each other.
#ifndef PLATFORM_PLOT_CONTOUR_H
#define PLATFORM_PLOT_CONTOUR_H

#include <span>
#include <string>
#include <vector>

#include "platform/gfx/gfx_canvas.h"
#include "platform/plot/plot_graph.h"

namespace platform::plot {

struct Grid {
  int nx = 0;  // points along x (at least 2)
  int ny = 0;  // points along y (at least 2)
  std::span<const double> z;  // z[j * nx + i] at (x_i, y_j)
  // The first and last column's x (x_min may be the larger: a falling axis)
  // and likewise the rows' y; the points between are evenly spaced.
  double x_min = 0.0;
  double x_max = 1.0;
  double y_min = 0.0;
  double y_max = 1.0;
  // The value of each column (nx of them) and of each row (ny), for uneven
  // spacing such as logarithmic bins or a series of temperatures: monotonic,
  // rising or falling, with distinct ends. Given, they replace the even
  // spacing and the ends above.
  std::span<const double> xs = {};
  std::span<const double> ys = {};
  bool valid() const noexcept;
  double x(int i) const noexcept {
    return xs.empty() ? x_min + (x_max - x_min) * i / (nx - 1) : xs[static_cast<std::size_t>(i)];
  }
  double y(int j) const noexcept {
    return ys.empty() ? y_min + (y_max - y_min) * j / (ny - 1) : ys[static_cast<std::size_t>(j)];
  }
  // The first and last column's x and row's y.
  double x_first() const noexcept { return xs.empty() ? x_min : xs.front(); }
  double x_last() const noexcept { return xs.empty() ? x_max : xs.back(); }
  double y_first() const noexcept { return ys.empty() ? y_min : ys.front(); }
  double y_last() const noexcept { return ys.empty() ? y_max : ys.back(); }
  double at(int i, int j) const noexcept {
    return z[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i)];
  }
};

struct Segment {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The pieces of the level line z = level (a point counts as above when its
// z is not below the level, so a line through grid points is drawn once).
// A cell with a value that is not finite (missing data) has no pieces.
void contour_segments(const Grid& grid, double level, std::vector<Segment>& out);

// A pen of the pen table: colour and width in pixels (1..5).
struct ContourPen {
  gfx::Colour colour = gfx::kBlack;
  int width = 1;
};

// The level lines in plot units of graph, level k drawn with pen k (the
// table repeats when it is shorter than the levels).
void draw_contours(Graph& graph, const Grid& grid, std::span<const double> levels, std::span<const ContourPen> pens);

// The band of a value: the number of levels (ascending) not above it, 0..n.
int band_of(double z, std::span<const double> levels) noexcept;

enum class BandDrawing { Automatic, Polygons, Sampled };

// Filled bands: band k (levels[k-1] <= z < levels[k]) in colours[k], so
// colours has one more entry than levels. Polygons are the exact band
// shapes; Sampled colours each pixel by the z interpolated at its centre
// (what Automatic picks when the cells are smaller than two pixels). A
// cell with a value that is not finite (missing data) is left blank.
void fill_bands(Graph& graph, const Grid& grid, std::span<const double> levels, std::span<const gfx::Colour> colours,
                BandDrawing how = BandDrawing::Automatic);

// The key of the bands in window units (x1, y1)-(x2, y2) of the graph's
// window: one box per band from the bottom up, outlined, with each level's
// value beside the boundary it makes.
void band_key(Graph& graph, float x1, float y1, float x2, float y2, std::span<const double> levels,
              std::span<const gfx::Colour> colours);

struct SurfaceStyle {
  double azimuth = 35.0;    // degrees, turning about the vertical axis
  double elevation = 30.0;  // degrees above the x-y plane
  double height = 0.6;      // the z range's height relative to the x and y extents (each 1)
  gfx::Colour fill = gfx::kWhite;  // cells' colour when there are no bands
  bool mesh = true;
  gfx::Colour mesh_colour = gfx::kBlack;
  // A contour surface: cells filled by band, the level lines on the surface.
  std::vector<double> levels;
  std::vector<gfx::Colour> colours;  // levels.size() + 1 when given
  std::vector<ContourPen> pens;      // level lines (none drawn when empty)
};

// The surface projected into the canvas's graphics area (units are set to
// fit it), drawn back to front, each cell filled then outlined.
void draw_surface(gfx::Canvas& canvas, const Grid& grid, const SurfaceStyle& style);

}  // namespace platform::plot

#endif
