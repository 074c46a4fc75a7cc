// Level lines and bands over the grid's triangles, the band key, and the
// projected surface drawn back to front. A grid with uneven columns or rows
// takes a coordinate to its grid position by bisection of their values.
#include "platform/plot/plot_contour.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <numeric>

namespace platform::plot {
namespace {

// A point of the surface: grid coordinates with the value there. Corners made by clipping take the
// same form, so they can be cut again or projected.
struct Vertex {
  double x, y, z;
};

// The two triangles of cell (i, j), split along (i, j)-(i + 1, j + 1).
void cell_triangles(const Grid& g, int i, int j, Vertex tri[2][3]) noexcept {
  const Vertex a{g.x(i), g.y(j), g.at(i, j)};
  const Vertex b{g.x(i + 1), g.y(j), g.at(i + 1, j)};
  const Vertex c{g.x(i + 1), g.y(j + 1), g.at(i + 1, j + 1)};
  const Vertex d{g.x(i), g.y(j + 1), g.at(i, j + 1)};
  // The order matters to draw_surface, which reads the cell's four corners in turn from tri[0][0],
  // tri[0][1], tri[0][2] and tri[1][2].
  tri[0][0] = a;
  tri[0][1] = b;
  tri[0][2] = c;
  tri[1][0] = a;
  tri[1][1] = c;
  tri[1][2] = d;
}

// The same edge gives the same point whichever way round it is cut, so
// neighbouring pieces meet without a crack.
Vertex cut(const Vertex& p0, const Vertex& q0, double level) noexcept {
  // Puts the end with the lower z first, and on equal z the one with the smaller x, then y. The
  // arithmetic below then runs the same way for both neighbours and rounds alike.
  const bool swap = p0.z > q0.z || (p0.z == q0.z && (p0.x > q0.x || (p0.x == q0.x && p0.y > q0.y)));
  const Vertex& p = swap ? q0 : p0;
  const Vertex& q = swap ? p0 : q0;
  // Callers cut an edge when its ends lie on different sides of the level, so the two z differ and
  // the division holds. Between z 2 and 6, level 3 gives t = 0.25.
  const double t = (level - p.z) / (q.z - p.z);
  return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), level};
}

// The level line's piece in one triangle; false when it has none.
bool triangle_segment(const Vertex t[3], double level, Segment& s) noexcept {
  // A value equal to the level counts as above it, as in clip_z and band_of. A triangle that is
  // flat at the level therefore has no line.
  const bool up[3] = {t[0].z >= level, t[1].z >= level, t[2].z >= level};
  const int n = up[0] + up[1] + up[2];
  if (n == 0 || n == 3) return false;
  // The vertex alone on its side.
  int k = 0;
  for (int m = 0; m < 3; ++m) {
    // With one vertex up, the lone one is that vertex; with two up, it is the one that is down.
    // For up = {1, 0, 1}, n is 2 and k becomes 1.
    if ((n == 1) == up[m]) k = m;
  }
  const Vertex& lone = t[k];
  const Vertex& p = t[(k + 1) % 3];
  const Vertex& q = t[(k + 2) % 3];
  const Vertex a = cut(lone, p, level);
  const Vertex b = cut(lone, q, level);
  // A lone vertex exactly on the level puts both cuts on itself, as z 3, 1, 1 does at level 3.
  // That piece has no length and is dropped.
  if (a.x == b.x && a.y == b.y) return false;
  s = {a.x, a.y, b.x, b.y};
  return true;
}

// Clips a convex polygon to z >= level (keep_above) or z < level.
int clip_z(const Vertex* in, int n, double level, bool keep_above, Vertex* out) noexcept {
  // Walks the polygon's edges once. Clipping a convex polygon by one level adds at most one
  // corner, so a triangle clipped twice has at most five and fits the callers' buffers of eight.
  int m = 0;
  for (int k = 0; k < n; ++k) {
    const Vertex& cur = in[k];
    // The corner before the first is the last, which closes the ring.
    const Vertex& prev = in[(k + n - 1) % n];
    const bool ci = keep_above ? cur.z >= level : cur.z < level;
    const bool pi = keep_above ? prev.z >= level : prev.z < level;
    if (ci) {
      // On the way in, the cut comes before the corner itself, and on the way out it stands alone,
      // so the corners stay in order round the polygon.
      if (!pi) out[m++] = cut(prev, cur, level);
      out[m++] = cur;
    } else if (pi) {
      out[m++] = cut(prev, cur, level);
    }
  }
  return m;
}

void pen_segment(gfx::Canvas& c, const Segment& s, int width) {
  c.line(s.x1, s.y1, s.x2, s.y2);
  if (width <= 1) return;
  // Wider pens: copies of the line moved by whole pixels across it.
  const gfx::PixelPoint a = c.to_pixel(s.x1, s.y1);
  const gfx::PixelPoint b = c.to_pixel(s.x2, s.y2);
  // A steep line is widened sideways and a flat one up and down, so the copies lie beside the line
  // and not along it.
  const bool steep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
  // The offsets run 1, -1, 2, -2. Width 3 draws the line and its copies at 1 and -1, and widths
  // above 5 draw as 5.
  for (int k = 1; k < std::min(width, 5); ++k) {
    const double off = (k % 2 == 1 ? 1 : -1) * ((k + 1) / 2);
    const double dx = steep ? off : 0.0;
    const double dy = steep ? 0.0 : off;
    const gfx::Point p = c.to_units(a.x + dx, a.y + dy);
    const gfx::Point q = c.to_units(b.x + dx, b.y + dy);
    c.line(p.x, p.y, q.x, q.y);
  }
}

// Finite, monotonic (rising or falling, equal neighbours allowed) with
// distinct ends.
bool monotonic_values(std::span<const double> a) noexcept {
  // The ends must differ, as the direction is read from them and callers divide by their distance.
  if (a.size() < 2 || !std::isfinite(a.front()) || !std::isfinite(a.back()) || a.front() == a.back()) return false;
  const bool rising = a.back() > a.front();
  // 0, 1, 1, 2 passes; 0, 2, 1, 3 fails at the third value.
  for (std::size_t k = 1; k < a.size(); ++k) {
    if (!std::isfinite(a[k]) || (rising ? a[k] < a[k - 1] : a[k] > a[k - 1])) return false;
  }
  return true;
}

// The fractional grid position 0..n-1 of t among the monotonic values a:
// k + f between a[k] and a[k + 1], the ends beyond them.
double grid_position(std::span<const double> a, double t) noexcept {
  // Finds the first value beyond t in the direction of the list; a falling list needs the reversed
  // comparison for the search to work.
  const auto past = a.back() > a.front() ? std::upper_bound(a.begin(), a.end(), t)
                                         : std::upper_bound(a.begin(), a.end(), t, std::greater<>());
  const std::size_t k = static_cast<std::size_t>(past - a.begin());
  if (k == 0) return 0.0;
  // A t at or beyond the last value gives the last position, n - 1, and never reads past the end.
  if (k >= a.size()) return static_cast<double>(a.size() - 1);
  // a[k - 1] and a[k] differ: t lies at or past the first and short of the second.
  return static_cast<double>(k - 1) + (t - a[k - 1]) / (a[k] - a[k - 1]);
}

// A cell whose four corners all hold a value.
bool finite_cell(const Grid& grid, int i, int j) noexcept {
  return std::isfinite(grid.at(i, j)) && std::isfinite(grid.at(i + 1, j)) && std::isfinite(grid.at(i + 1, j + 1)) &&
         std::isfinite(grid.at(i, j + 1));
}

}  // namespace

bool Grid::valid() const noexcept {
  // The counts are widened before they are multiplied, so a large grid does not overflow int. More
  // values than nx * ny are accepted.
  if (nx < 2 || ny < 2 || z.size() < static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny)) return false;
  const bool even_x = std::isfinite(x_min) && std::isfinite(x_max) && x_min != x_max;
  const bool even_y = std::isfinite(y_min) && std::isfinite(y_max) && y_min != y_max;
  // A list of coordinates, when given, replaces the even spacing for that axis, and the limits are
  // then not tested. Either form may fall instead of rise. The drawing functions test this before
  // they divide by an axis's extent.
  return (xs.empty() ? even_x : xs.size() == static_cast<std::size_t>(nx) && monotonic_values(xs)) &&
         (ys.empty() ? even_y : ys.size() == static_cast<std::size_t>(ny) && monotonic_values(ys));
}

void contour_segments(const Grid& grid, double level, std::vector<Segment>& out) {
  // Pieces are appended and out is not cleared, so a caller can gather several levels in one list.
  // An invalid grid or a level that is not finite leaves it as it was.
  if (!grid.valid() || !std::isfinite(level)) return;
  Vertex tri[2][3];
  for (int j = 0; j + 1 < grid.ny; ++j) {
    for (int i = 0; i + 1 < grid.nx; ++i) {
      // A cell with a missing value (not finite) has no line, as it has no band.
      if (!finite_cell(grid, i, j)) continue;
      cell_triangles(grid, i, j, tri);
      for (const auto& t : tri) {
        Segment s;
        // Each triangle gives at most one piece, so a cell gives at most two. The pieces are not
        // joined into longer lines.
        if (triangle_segment(t, level, s)) out.push_back(s);
      }
    }
  }
}

void draw_contours(Graph& graph, const Grid& grid, std::span<const double> levels, std::span<const ContourPen> pens) {
  if (!grid.valid() || levels.empty()) return;
  gfx::Canvas& c = graph.plot_canvas();
  const gfx::Colour keep = c.colour();
  std::vector<Segment> segs;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    // Pens repeat when there are fewer than levels; with none, a default pen serves.
    const ContourPen pen = pens.empty() ? ContourPen{} : pens[k % pens.size()];
    // Needed because contour_segments appends: without it each level would draw the earlier ones
    // again in its own colour.
    segs.clear();
    contour_segments(grid, levels[k], segs);
    c.set_colour(pen.colour);
    for (const Segment& s : segs) pen_segment(c, s, pen.width);
  }
  c.set_colour(keep);
}

// The band is the number of levels at or below z. With levels 10 and 20, z 5 is in band 0, 10 in
// band 1 and 20 in band 2. The levels must be in rising order for the search. A NaN would land in
// the top band, so the drawing code tests for finite values first.
int band_of(double z, std::span<const double> levels) noexcept {
  return static_cast<int>(std::upper_bound(levels.begin(), levels.end(), z) - levels.begin());
}

void fill_bands(Graph& graph, const Grid& grid, std::span<const double> levels, std::span<const gfx::Colour> colours,
                BandDrawing how) {
  // Levels divide the values into one band more than their number, counting those below the first
  // and from the last up.
  if (!grid.valid() || colours.size() != levels.size() + 1) return;
  gfx::Canvas& c = graph.plot_canvas();
  const gfx::Colour keep_colour = c.colour();
  const gfx::FillStyle keep_fill = c.fill();
  c.set_fill(gfx::FillStyle::Solid);
  const gfx::PixelPoint p00 = c.to_pixel(grid.x(0), grid.y(0));
  const gfx::PixelPoint p11 = c.to_pixel(grid.x(1), grid.y(1));
  // Judged by the first cell alone. Below two pixels each way, colouring pixels replaces drawing
  // polygons hardly larger than a pixel.
  const bool small_cells = std::abs(p11.x - p00.x) < 2.0 && std::abs(p11.y - p00.y) < 2.0;
  if (how == BandDrawing::Sampled || (how == BandDrawing::Automatic && small_cells)) {
    // Each pixel centre inside the grid takes the band of z interpolated there.
    const gfx::PixelPoint a = c.to_pixel(grid.x_first(), grid.y_first());
    const gfx::PixelPoint b = c.to_pixel(grid.x_last(), grid.y_last());
    // Pixel centres have whole coordinates: an extent from 10.2 to 14.7 covers pixels 11 to 14.
    // The smaller end is sought because an axis may run either way.
    const int px0 = static_cast<int>(std::ceil(std::min(a.x, b.x)));
    const int px1 = static_cast<int>(std::floor(std::max(a.x, b.x)));
    const int py0 = static_cast<int>(std::ceil(std::min(a.y, b.y)));
    const int py1 = static_cast<int>(std::floor(std::max(a.y, b.y)));
    const gfx::Raster* r = c.target();
    if (r == nullptr) return;
    const int x0 = std::max(px0, 0);
    const int x1 = std::min(px1, r->width() - 1);
    const int y0 = std::max(py0, 0);
    const int y1 = std::min(py1, r->height() - 1);
    const double sx = (grid.nx - 1) / (grid.x_max - grid.x_min);
    const double sy = (grid.ny - 1) / (grid.y_max - grid.y_min);
    // Takes a coordinate to a grid position from 0 to nx - 1. The clamp keeps a pixel that
    // rounding puts just outside the edge from reading outside the grid.
    auto along_x = [&grid, sx](double x) {
      return grid.xs.empty() ? std::clamp((x - grid.x_min) * sx, 0.0, grid.nx - 1.0) : grid_position(grid.xs, x);
    };
    auto along_y = [&grid, sy](double y) {
      return grid.ys.empty() ? std::clamp((y - grid.y_min) * sy, 0.0, grid.ny - 1.0) : grid_position(grid.ys, y);
    };
    for (int py = y0; py <= y1; ++py) {
      const gfx::Point row = c.to_units(0.0, py);
      const double v = along_y(row.y);
      // The last grid line belongs to the last cell: with ny = 5, v = 4 gives j = 3 and fv = 1, so
      // row j + 1 still exists.
      const int j = std::min(static_cast<int>(v), grid.ny - 2);
      const double fv = v - j;
      int run_start = x0;
      // -1 means there is nothing to draw, either at the start of a row or over a cell with a
      // missing value.
      int run_band = -1;
      // Goes one pixel past the end, where band stays -2 and differs from whatever run is open, so
      // the last run of the row is drawn too.
      for (int px = x0; px <= x1 + 1; ++px) {
        int band = -2;
        if (px <= x1) {
          const gfx::Point pt = c.to_units(px, py);
          const double u = along_x(pt.x);
          const int i = std::min(static_cast<int>(u), grid.nx - 2);
          const double fu = u - i;
          const double z00 = grid.at(i, j);
          const double z11 = grid.at(i + 1, j + 1);
          // Triangle (00, 10, 11) below the diagonal, (00, 11, 01) above it.
          const double z = fu >= fv ? z00 + fu * (grid.at(i + 1, j) - z00) + fv * (z11 - grid.at(i + 1, j))
                                    : z00 + fv * (grid.at(i, j + 1) - z00) + fu * (z11 - grid.at(i, j + 1));
          const bool complete = std::isfinite(z00) && std::isfinite(z11) && std::isfinite(grid.at(i + 1, j)) &&
                                std::isfinite(grid.at(i, j + 1));
          band = complete ? band_of(z, levels) : -1;
        }
        // Equal neighbours are gathered into one run, so the canvas gets one call for a stretch of
        // colour and not one for each pixel.
        if (band != run_band) {
          if (run_band >= 0) {
            c.set_colour(colours[static_cast<std::size_t>(run_band)]);
            c.pixel_run(py, run_start, px - 1);
          }
          run_band = band;
          run_start = px;
        }
      }
    }
  } else {
    Vertex tri[2][3];
    Vertex buf1[8];
    Vertex buf2[8];
    double xs[8];
    double ys[8];
    const int nb = static_cast<int>(levels.size());
    // Pixel centres on the grid's outer edges belong to the grid: its edges
    // move out by half a pixel (inner edges stay, so cells tile exactly).
    const double gx0 = grid.x_first(), gx1 = grid.x_last(), gy0 = grid.y_first(), gy1 = grid.y_last();
    const gfx::PixelPoint e0 = c.to_pixel(gx0, gy0);
    const gfx::PixelPoint e1 = c.to_pixel(gx1, gy1);
    // Half a pixel in grid units, with the sign of the axis: on a falling axis it is negative, so
    // subtracting it at the first edge still moves outward. The lower limit avoids a division by
    // zero when the grid has no extent in pixels.
    const double half_x = 0.5 * (gx1 - gx0) / std::max(std::abs(e1.x - e0.x), 1e-9);
    const double half_y = 0.5 * (gy1 - gy0) / std::max(std::abs(e1.y - e0.y), 1e-9);
    auto widen_x = [&](double x) { return x == gx0 ? x - half_x : x == gx1 ? x + half_x : x; };
    auto widen_y = [&](double y) { return y == gy0 ? y - half_y : y == gy1 ? y + half_y : y; };
    for (int j = 0; j + 1 < grid.ny; ++j) {
      for (int i = 0; i + 1 < grid.nx;) {
        // A cell with a missing value (not finite) is left blank.
        if (!finite_cell(grid, i, j)) {
          ++i;
          continue;
        }
        // A run of cells whose corners all lie in one band is one rectangle.
        const int b = band_of(grid.at(i, j), levels);
        // The corner (k, j) is already known to be in band b, from the start or from the step
        // before, so three corners are left to test. Values on a triangle lie between those of its
        // corners, so such cells have one colour throughout.
        int k = i;
        while (k + 1 < grid.nx && finite_cell(grid, k, j) && band_of(grid.at(k + 1, j), levels) == b &&
               band_of(grid.at(k + 1, j + 1), levels) == b && band_of(grid.at(k, j + 1), levels) == b) {
          ++k;
        }
        if (k > i) {
          const double rx[4] = {widen_x(grid.x(i)), widen_x(grid.x(k)), widen_x(grid.x(k)), widen_x(grid.x(i))};
          const double ry[4] = {widen_y(grid.y(j)), widen_y(grid.y(j)), widen_y(grid.y(j + 1)), widen_y(grid.y(j + 1))};
          c.set_colour(colours[static_cast<std::size_t>(b)]);
          c.polygon(rx, ry);
          // k is the first cell not taken into the rectangle, so the scan goes on there and i is
          // not advanced again.
          i = k;
          continue;
        }
        cell_triangles(grid, i, j, tri);
        for (const auto& t : tri) {
          // The triangle has a part in each band from its lowest corner to its highest, and none
          // outside them.
          const int lo = std::min({band_of(t[0].z, levels), band_of(t[1].z, levels), band_of(t[2].z, levels)});
          const int hi = std::max({band_of(t[0].z, levels), band_of(t[1].z, levels), band_of(t[2].z, levels)});
          for (int band = lo; band <= hi; ++band) {
            int n = 3;
            std::copy(t, t + 3, buf1);
            // Band b keeps z from levels[b - 1] up to, but not including, levels[b]. Band 0 has no
            // lower limit and the top band no upper one, so that clip is replaced by a copy.
            // Corners 5, 15 and 25 with levels 10 and 20 give three pieces. Each path leaves its
            // result in buf1.
            if (band > 0) n = clip_z(buf1, n, levels[static_cast<std::size_t>(band - 1)], true, buf2);
            else std::copy(buf1, buf1 + 3, buf2);
            if (band < nb && n > 0) {
              n = clip_z(buf2, n, levels[static_cast<std::size_t>(band)], false, buf1);
            } else {
              std::copy(buf2, buf2 + n, buf1);
            }
            // Fewer than three corners enclose no area, as when a single corner lies exactly on
            // the band's lower limit.
            if (n < 3) continue;
            for (int m = 0; m < n; ++m) {
              xs[m] = widen_x(buf1[m].x);
              ys[m] = widen_y(buf1[m].y);
            }
            c.set_colour(colours[static_cast<std::size_t>(band)]);
            c.polygon(std::span<const double>(xs, static_cast<std::size_t>(n)),
                      std::span<const double>(ys, static_cast<std::size_t>(n)));
          }
        }
        ++i;
      }
    }
  }
  c.set_colour(keep_colour);
  c.set_fill(keep_fill);
}

void band_key(Graph& graph, float x1, float y1, float x2, float y2, std::span<const double> levels,
              std::span<const gfx::Colour> colours) {
  if (colours.size() != levels.size() + 1) return;
  gfx::Canvas& c = graph.window_canvas();
  const gfx::Colour keep_colour = c.colour();
  const gfx::FillStyle keep_fill = c.fill();
  const std::size_t n = colours.size();
  // The boxes have equal height whatever the distances between the levels, with the first colour
  // at y1.
  const double h = (y2 - y1) / static_cast<double>(n);
  double step = 0.0;
  for (std::size_t k = 1; k < levels.size(); ++k) {
    const double d = std::abs(levels[k] - levels[k - 1]);
    // The smallest distance between neighbouring levels is handed to tick_label, so that close
    // levels can still be told apart: 1, 1.5 and 5 give 0.5. Repeated levels are passed over.
    if (d > 0.0 && (step == 0.0 || d < step)) step = d;
  }
  // With a single level, or all of them equal, there is no distance to use, so the level's own
  // size serves, but at least 1.
  if (step == 0.0) step = levels.empty() ? 1.0 : std::max(std::abs(levels[0]), 1.0);
  for (std::size_t k = 0; k < n; ++k) {
    const double lo = y1 + h * static_cast<double>(k);
    c.set_fill(gfx::FillStyle::Solid);
    c.set_colour(colours[k]);
    c.rectangle(x1, lo, x2, lo + h);
    c.set_fill(gfx::FillStyle::Outline);
    c.set_colour(gfx::kBlack);
    c.rectangle(x1, lo, x2, lo + h);
    // The lower edge of box k is the level between bands k - 1 and k. The first box has no level
    // below it and so no label.
    if (k > 0) {
      const double cap = c.char_height_pixels();
      const gfx::PixelPoint at = c.to_pixel(x2, lo);
      const gfx::Point label = c.to_units(at.x + 0.6 * cap, at.y + 0.5 * cap);
      c.text(label.x, label.y, tick_label(levels[k - 1], step));
    }
  }
  c.set_colour(keep_colour);
  c.set_fill(keep_fill);
}

void draw_surface(gfx::Canvas& canvas, const Grid& grid, const SurfaceStyle& style) {
  if (!grid.valid()) return;
  double zmin = 0.0;
  double zmax = 0.0;
  bool any = false;
  for (int j = 0; j < grid.ny; ++j) {
    for (int i = 0; i < grid.nx; ++i) {
      const double z = grid.at(i, j);
      if (!std::isfinite(z)) continue;
      // The first finite value sets both limits, so the zeros they begin with don't count as data.
      zmin = any ? std::min(zmin, z) : z;
      zmax = any ? std::max(zmax, z) : z;
      any = true;
    }
  }
  if (!any) return;
  // A flat surface gets a range of 1, which keeps the division in project valid and puts all of it
  // at height 0.
  const double zr = zmax > zmin ? zmax - zmin : 1.0;
  const double az = style.azimuth * std::numbers::pi / 180.0;
  const double el = style.elevation * std::numbers::pi / 180.0;
  const double ca = std::cos(az), sa = std::sin(az), ce = std::cos(el), se = std::sin(el);
  // Model coordinates: x and y over -0.5..0.5, z over 0..height; the view
  // turns by the azimuth about z, then tilts by the elevation.
  struct Projected {
    double u, v, depth;
  };
  // At elevation 0 the view is from the side: v is the height and depth the turned y. At 90 it is
  // from above: v is the turned y and depth is -mz, so higher points are nearer.
  auto project = [&](double x, double y, double z) {
    const double mx = (x - grid.x_first()) / (grid.x_last() - grid.x_first()) - 0.5;
    const double my = (y - grid.y_first()) / (grid.y_last() - grid.y_first()) - 0.5;
    const double mz = (z - zmin) / zr * style.height;
    const double rx = ca * mx - sa * my;
    const double ry = sa * mx + ca * my;
    // Screen: u to the right, v up; depth grows away from the viewer.
    return Projected{rx, mz * ce + ry * se, ry * ce - mz * se};
  };
  // Units that fit the projected box of the grid's corners at both z limits.
  double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
  // The three bits of corner choose the x, y and z ends: 5 is binary 101, the last x, the first y
  // and zmax. The projection is linear, so these eight points bound all of the surface.
  for (int corner = 0; corner < 8; ++corner) {
    const Projected p = project((corner & 1) ? grid.x_last() : grid.x_first(),
                                (corner & 2) ? grid.y_last() : grid.y_first(), (corner & 4) ? zmax : zmin);
    u0 = std::min(u0, p.u);
    u1 = std::max(u1, p.u);
    v0 = std::min(v0, p.v);
    v1 = std::max(v1, p.v);
  }
  const double margin = 0.04 * std::max(u1 - u0, v1 - v0);
  // Keep the aspect: equal units per pixel in both directions.
  const gfx::Raster* r = canvas.target();
  if (r == nullptr) return;
  const gfx::Area a = canvas.area();
  const double wpx = std::max(1.0, (a.x2 - a.x1) * (r->width() - 1.0));
  const double hpx = std::max(1.0, (a.y2 - a.y1) * (r->height() - 1.0));
  double uw = u1 - u0 + 2 * margin;
  double vh = v1 - v0 + 2 * margin;
  // The direction that needs more units per pixel decides and the other is widened. 2 units over
  // 400 pixels and 1.5 over 150 need 0.005 and 0.01, so uw grows to 0.01 * 400 = 4.
  if (uw / wpx > vh / hpx) {
    vh = uw / wpx * hpx;
  } else {
    uw = vh / hpx * wpx;
  }
  const double uc = 0.5 * (u0 + u1);
  const double vc = 0.5 * (v0 + v1);
  const gfx::Units keep_units = canvas.units();
  const gfx::Colour keep_colour = canvas.colour();
  const gfx::FillStyle keep_fill = canvas.fill();
  // The widened window keeps the box's centre, so the spare room is shared by both sides.
  canvas.set_units({uc - uw / 2, vc - vh / 2, uc + uw / 2, vc + vh / 2});

  // Cells back to front.
  struct Cell {
    double depth;
    int i, j;
  };
  std::vector<Cell> cells;
  cells.reserve(static_cast<std::size_t>(grid.nx - 1) * static_cast<std::size_t>(grid.ny - 1));
  for (int j = 0; j + 1 < grid.ny; ++j) {
    for (int i = 0; i + 1 < grid.nx; ++i) {
      const double zc = 0.25 * (grid.at(i, j) + grid.at(i + 1, j) + grid.at(i + 1, j + 1) + grid.at(i, j + 1));
      // One corner that is not finite makes the mean so too, which leaves the whole cell out as in
      // the flat drawings.
      if (!std::isfinite(zc)) continue;
      cells.push_back({project(0.5 * (grid.x(i) + grid.x(i + 1)), 0.5 * (grid.y(j) + grid.y(j + 1)), zc).depth, i, j});
    }
  }
  // The farthest cells are drawn first and nearer ones paint over them; this order is all that
  // hides the surface's far parts. Each cell is judged by the depth of its centre.
  std::sort(cells.begin(), cells.end(), [](const Cell& p, const Cell& q) { return p.depth > q.depth; });
  // When the number of colours does not fit the levels, the surface is drawn in the plain fill
  // colour instead of being left out.
  const bool banded = !style.levels.empty() && style.colours.size() == style.levels.size() + 1;
  Vertex tri[2][3];
  Vertex buf1[8];
  Vertex buf2[8];
  double xs[8];
  double ys[8];
  const int nb = static_cast<int>(style.levels.size());
  for (const Cell& cell : cells) {
    cell_triangles(grid, cell.i, cell.j, tri);
    canvas.set_fill(gfx::FillStyle::Solid);
    if (!banded) {
      // The corners in order round the cell. The second triangle adds just its last one, as its
      // other two are shared with the first.
      const Vertex q[4] = {tri[0][0], tri[0][1], tri[0][2], tri[1][2]};
      for (int m = 0; m < 4; ++m) {
        const Projected p = project(q[m].x, q[m].y, q[m].z);
        xs[m] = p.u;
        ys[m] = p.v;
      }
      canvas.set_colour(style.fill);
      canvas.polygon(std::span<const double>(xs, 4), std::span<const double>(ys, 4));
    } else {
      for (const auto& t : tri) {
        const int lo = std::min({band_of(t[0].z, style.levels), band_of(t[1].z, style.levels),
                                 band_of(t[2].z, style.levels)});
        const int hi = std::max({band_of(t[0].z, style.levels), band_of(t[1].z, style.levels),
                                 band_of(t[2].z, style.levels)});
        for (int band = lo; band <= hi; ++band) {
          int n = 3;
          std::copy(t, t + 3, buf1);
          // Clipping is done on grid coordinates and values, as in fill_bands, and each corner is
          // projected afterwards: once projected, a point no longer holds the z that is compared
          // with the levels.
          if (band > 0) n = clip_z(buf1, n, style.levels[static_cast<std::size_t>(band - 1)], true, buf2);
          else std::copy(buf1, buf1 + 3, buf2);
          if (band < nb && n > 0) {
            n = clip_z(buf2, n, style.levels[static_cast<std::size_t>(band)], false, buf1);
          } else {
            std::copy(buf2, buf2 + n, buf1);
          }
          if (n < 3) continue;
          for (int m = 0; m < n; ++m) {
            const Projected p = project(buf1[m].x, buf1[m].y, buf1[m].z);
            xs[m] = p.u;
            ys[m] = p.v;
          }
          canvas.set_colour(style.colours[static_cast<std::size_t>(band)]);
          canvas.polygon(std::span<const double>(xs, static_cast<std::size_t>(n)),
                         std::span<const double>(ys, static_cast<std::size_t>(n)));
        }
      }
    }
    // The level lines on this cell, then its outline.
    if (!style.pens.empty()) {
      // The lines need levels and pens but not matching colours, so they appear on a plain surface
      // as well. They are drawn with their cell, so that nearer cells cover them.
      for (std::size_t k = 0; k < style.levels.size(); ++k) {
        const ContourPen& pen = style.pens[k % style.pens.size()];
        canvas.set_colour(pen.colour);
        for (const auto& t : tri) {
          Segment s;
          if (!triangle_segment(t, style.levels[k], s)) continue;
          // Each point of the piece has the level as its height, so that value serves as z for
          // both ends.
          const Projected p = project(s.x1, s.y1, style.levels[k]);
          const Projected q = project(s.x2, s.y2, style.levels[k]);
          pen_segment(canvas, {p.u, p.v, q.u, q.v}, pen.width);
        }
      }
    }
    if (style.mesh) {
      const Vertex q[4] = {tri[0][0], tri[0][1], tri[0][2], tri[1][2]};
      for (int m = 0; m < 4; ++m) {
        const Projected p = project(q[m].x, q[m].y, q[m].z);
        xs[m] = p.u;
        ys[m] = p.v;
      }
      // Changes the fill style for the outline; the next cell sets it back to solid before it
      // paints.
      canvas.set_fill(gfx::FillStyle::Outline);
      canvas.set_colour(style.mesh_colour);
      canvas.polygon(std::span<const double>(xs, 4), std::span<const double>(ys, 4));
    }
  }
  // The caller's units come back last, as everything above was drawn in the projected ones.
  canvas.set_units(keep_units);
  canvas.set_colour(keep_colour);
  canvas.set_fill(keep_fill);
}

}  // namespace platform::plot
