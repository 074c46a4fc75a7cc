// Density-map boxes, plane sections and contour lines. Boxes and sections
// interpolate the periodic map trilinearly and bilinearly; the contours are
// the CONREC triangulation of each grid box about its centre (P. Bourke,
// Byte, June 1987), with its 27-entry case table.
#include <algorithm>
#include <cmath>

#include "patterns/maps/maps.h"

namespace tavelox::maps {

namespace {

// Absolute tolerance in fractional units; it decides when box limits count as exactly 0 and 1, and
// when a coordinate or a cell fraction is snapped.
constexpr float kBoxTolerance = 1.0e-5f;

// The map cell (l, l + 1) holding x in [0, 1] along an axis of n points, and
// the fraction in it: l is the first index with (l-1)/n < x <= l/n, or 1 at
// x = 0. Found by its floor rather than a scan; the comparisons then settle
// the rounding of x*n on the same terms as the scan's.
int cell_of(float x, int n, float& fraction) noexcept {
  const float fn = static_cast<float>(n);
  int l = static_cast<int>(std::ceil(x * fn));
  // The clamp matters at x = 0, where the ceiling gives 0 although map indices start at 1.
  l = std::clamp(l, 1, n);
  while (l > 1 && !(static_cast<float>(l - 1) / fn < x)) --l;
  while (l < n && !(x <= static_cast<float>(l) / fn)) ++l;
  // Map point l sits at (l-1)/n, so a grid point is reached from below with fraction 1, not 0.
  // With n = 4 and x = 0.5, l is 2 and the fraction (0.5 - 0.25) * 4 = 1, which puts all the
  // weight on point 3.
  fraction = (x - static_cast<float>(l - 1) / fn) * fn;
  return l;
}

// Maps onto [0, 1): 1.25 gives 11.25 - 11 = 0.25 and -0.25 gives 9.75 - 9 = 0.75. An exact 1
// becomes 0, which is the same point of the periodic map.
float reduce_unit(float x) noexcept { return (x + 10.0f) - std::floor(x + 10.0f); }

// A box coordinate folded once into [0, 1].
float fold_box(float x) noexcept {
  if (std::fabs(x) <= kBoxTolerance) return 0.0f;
  // The upper end stays 1 instead of folding to 0; cell_of then returns the last cell with
  // fraction 1, whose upper neighbour wraps to point 1.
  if (std::fabs(x - 1.0f) <= kBoxTolerance) return 1.0f;
  // At most one cell is added or removed: 1.3 gives 0.3, but 2.5 gives 1.5 and is clamped to 1.
  if (x < 0.0f) x += 1.0f;
  if (x > 1.0f) x -= 1.0f;
  return std::clamp(x, 0.0f, 1.0f);
}

}  // namespace

// Fills box with (nx+1)(ny+1)(nz+1) values, first index fastest, so that both ends of each limit
// pair are sampled. An unusable map leaves the box empty.
void Resample_Map_Box(const Map_View& Rho, const std::array<float, 6>& limits, std::vector<float>& box) {
  if (!Rho.usable()) {
    box.clear();
    return;
  }
  const int nx = Rho.nx;
  const int ny = Rho.ny;
  const int nz = Rho.nz;
  const auto px = static_cast<std::size_t>(nx + 1);
  const auto py = static_cast<std::size_t>(ny + 1);
  box.assign(px * py * static_cast<std::size_t>(nz + 1), 0.0f);
  auto out = [&](int i, int j, int k) -> float& {
    return box[static_cast<std::size_t>(i - 1) + px * (static_cast<std::size_t>(j - 1) + py * static_cast<std::size_t>(k - 1))];
  };
  const bool whole = std::fabs(limits[0]) <= kBoxTolerance && std::fabs(limits[1] - 1.0f) <= kBoxTolerance &&
                     std::fabs(limits[2]) <= kBoxTolerance && std::fabs(limits[3] - 1.0f) <= kBoxTolerance &&
                     std::fabs(limits[4]) <= kBoxTolerance && std::fabs(limits[5] - 1.0f) <= kBoxTolerance;
  // The whole cell is copied point by point without interpolation, so the map values come through
  // unchanged; the extra layer at n + 1 repeats point 1.
  if (whole) {
    for (int k = 1; k <= nz + 1; ++k)
      for (int j = 1; j <= ny + 1; ++j)
        for (int i = 1; i <= nx + 1; ++i) out(i, j, k) = Rho(i <= nx ? i : 1, j <= ny ? j : 1, k <= nz ? k : 1);
    return;
  }
  const std::array<int, 3> n{nx, ny, nz};
  // Per axis and box index: the lower map index and the fraction.
  std::array<std::vector<int>, 3> lower;
  std::array<std::vector<float>, 3> frac;
  // Cells and fractions depend on one axis at a time, so they are tabulated here once per axis
  // instead of being found again for each box point.
  for (std::size_t a = 0; a < 3; ++a) {
    const float x1 = limits[2 * a];
    // The span is a magnitude, so sampling runs upward from the first limit whichever limit is
    // larger.
    const float span = std::fabs(limits[2 * a + 1] - x1);
    lower[a].resize(static_cast<std::size_t>(n[a] + 1));
    frac[a].resize(static_cast<std::size_t>(n[a] + 1));
    for (int i = 1; i <= n[a] + 1; ++i) {
      const float x = fold_box(x1 + static_cast<float>(i - 1) * span / static_cast<float>(n[a]));
      float f = 0.0f;
      const int l = cell_of(x, n[a], f);
      // Rounding can place a grid point just above its own position; dropping the tiny fraction
      // returns that point's value without a trace of its neighbour.
      if (std::fabs(f) <= kBoxTolerance) f = 0.0f;
      lower[a][static_cast<std::size_t>(i - 1)] = l;
      frac[a][static_cast<std::size_t>(i - 1)] = f;
    }
  }
  for (int k = 1; k <= nz + 1; ++k) {
    const int l3 = lower[2][static_cast<std::size_t>(k - 1)];
    // The point after the last one is point 1 of the next period.
    const int u3 = l3 + 1 > nz ? 1 : l3 + 1;
    const float w = frac[2][static_cast<std::size_t>(k - 1)];
    for (int j = 1; j <= ny + 1; ++j) {
      const int l2 = lower[1][static_cast<std::size_t>(j - 1)];
      const int u2 = l2 + 1 > ny ? 1 : l2 + 1;
      const float u = frac[1][static_cast<std::size_t>(j - 1)];
      for (int i = 1; i <= nx + 1; ++i) {
        const int l1 = lower[0][static_cast<std::size_t>(i - 1)];
        const int u1 = l1 + 1 > nx ? 1 : l1 + 1;
        const float t = frac[0][static_cast<std::size_t>(i - 1)];
        out(i, j, k) = Interpolate_Trilinear(t, u, w, Rho(l1, l2, l3), Rho(l1, l2, u3), Rho(l1, u2, l3), Rho(l1, u2, u3),
                                             Rho(u1, l2, l3), Rho(u1, l2, u3), Rho(u1, u2, l3), Rho(u1, u2, u3));
      }
    }
  }
}

void Calc_Map_Section(const Map_View& Rho, int axis, int plane, const std::array<float, 4>& rect, int p1, int p2,
                      Matrix<float>& section) {
  if (p1 >= 1 && p2 >= 1 &&
      (section.rows() < static_cast<std::size_t>(p1) || section.cols() < static_cast<std::size_t>(p2)))
    section.assign(static_cast<std::size_t>(p1), static_cast<std::size_t>(p2), 0.0f);
  // Clearing comes before the argument checks, so a rejected call returns zeros rather than an
  // earlier section. A matrix larger than p1 by p2 keeps its size and stays zero outside the
  // leading block.
  section.fill(0.0f);
  // At least two points per direction are needed because the steps divide by p1 - 1 and p2 - 1.
  if (axis < 1 || axis > 3 || p1 < 2 || p2 < 2 || !Rho.usable()) return;
  // Extents along the first and second in-plane axes and the normal.
  const int n1 = axis == 1 ? Rho.nx : axis == 2 ? Rho.ny : Rho.nz;
  // The in-plane axes follow cyclic order: x, y for axis 1, y, z for axis 2 and z, x for axis 3.
  // These extents must agree with the argument order in value.
  const int n2 = axis == 1 ? Rho.ny : axis == 2 ? Rho.nz : Rho.nx;
  const int nn = axis == 1 ? Rho.nz : axis == 2 ? Rho.nx : Rho.ny;
  const int pl = wrap_index(plane, nn);
  auto value = [&](int a, int b) {
    switch (axis) {
      case 1: return Rho(a, b, pl);
      case 2: return Rho(pl, a, b);
      default: return Rho(b, pl, a);
    }
  };
  // The first cell within the tolerance of a grid point, or holding u: for
  // fewer than 1e4 points per axis that is the cell of the box routine.
  auto locate = [](float u, int n, int& lo, int& hi, float& f) {
    lo = cell_of(u, n, f);
    hi = lo + 1 > n ? 1 : lo + 1;
  };
  for (int i = 1; i <= p1; ++i) {
    // rect holds both starts and then both ends, so entries 0 and 2 bound the first direction and
    // 1 and 3 the second.
    const float u = reduce_unit(rect[0] + (rect[2] - rect[0]) * static_cast<float>(i - 1) / static_cast<float>(p1 - 1));
    int a1 = 0;
    int a2 = 0;
    float t = 0.0f;
    locate(u, n1, a1, a2, t);
    for (int j = 1; j <= p2; ++j) {
      const float w =
          reduce_unit(rect[1] + (rect[3] - rect[1]) * static_cast<float>(j - 1) / static_cast<float>(p2 - 1));
      int b1 = 0;
      int b2 = 0;
      float s = 0.0f;
      locate(w, n2, b1, b2, s);
      section(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j - 1)) =
          Interpolate_Bilinear(t, s, value(a1, b1), value(a1, b2), value(a2, b1), value(a2, b2));
    }
  }
}

// Point where the straight line between vertices p1 and p2 reaches height zero, h being measured
// from the level. Heights -1 and 3 at coordinates 0 and 1 give (3 * 0 + 1 * 1) / 4 = 0.25. The
// heights must differ; the contour cases call it only for sides whose ends have opposite signs.
float Level_Crossing_Coordinate(int p1, int p2, std::span<const float> h, std::span<const float> c) noexcept {
  const auto a = static_cast<std::size_t>(p1);
  const auto b = static_cast<std::size_t>(p2);
  return (h[b] * c[a] - h[a] * c[b]) / (h[b] - h[a]);
}

// Appends segments from the incoming npoints onward, so the caller sets the starting count. Levels
// must ascend, since boxes are rejected against the first and last only.
void Calc_Contour_Segments(const Matrix<float>& d, int ilb, int iub, int jlb, int jub, std::span<const float> x,
                           std::span<const float> y, std::span<const float> levels, int nc, int& npoints,
                           Matrix<float>& segs) noexcept {
  // castab[sign at vertex 1][sign at the centre][sign at vertex 3], signs + 1.
  static constexpr int castab[3][3][3] = {
      {{0, 0, 8}, {0, 2, 5}, {7, 6, 9}}, {{0, 3, 4}, {1, 3, 1}, {4, 3, 0}}, {{9, 6, 7}, {5, 2, 0}, {8, 0, 0}}};
  // Corner offsets in order round the box: (i, j), (i+1, j), (i+1, j+1), (i, j+1).
  static constexpr int im[4] = {0, 1, 1, 0};
  static constexpr int jm[4] = {0, 0, 1, 1};
  nc = std::min(nc, static_cast<int>(levels.size()));
  if (nc < 1 || iub <= ilb || jub <= jlb) return;
  const auto ni = static_cast<std::size_t>(iub - ilb + 1);
  const auto nj = static_cast<std::size_t>(jub - jlb + 1);
  if (d.rows() < ni || d.cols() < nj || x.size() < ni || y.size() < nj) return;
  const int capacity = segs.rows() < 3 ? 0 : static_cast<int>(std::min<std::size_t>(segs.cols(), kMaps_Max_Points));
  // Indices run from ilb and jlb, while the storage of d, x and y starts at 0.
  auto val = [&](int i, int j) { return d(static_cast<std::size_t>(i - ilb), static_cast<std::size_t>(j - jlb)); };
  std::array<float, 5> h{};
  std::array<float, 5> xh{};
  std::array<float, 5> yh{};
  std::array<int, 5> sh{};
  auto store = [&](float xa, float ya, float xb, float yb, int k) {
    // A segment is stored with both ends or not at all; once the array is full, later ones are
    // dropped.
    if (npoints < 0 || npoints + 2 > capacity) return;
    const auto c = static_cast<std::size_t>(npoints);
    segs(0, c) = xa;
    segs(1, c) = ya;
    segs(2, c) = static_cast<float>(k + 1);
    segs(0, c + 1) = xb;
    segs(1, c + 1) = yb;
    segs(2, c + 1) = static_cast<float>(k + 1);
    npoints += 2;
  };
  for (int j = jub - 1; j >= jlb; --j) {
    for (int i = ilb; i <= iub - 1; ++i) {
      const float d1 = std::min(val(i, j), val(i, j + 1));
      const float d2 = std::min(val(i + 1, j), val(i + 1, j + 1));
      const float dmin = std::min(d1, d2);
      const float dmax = std::max(std::max(val(i, j), val(i, j + 1)), std::max(val(i + 1, j), val(i + 1, j + 1)));
      if (dmax < levels[0] || dmin > levels[static_cast<std::size_t>(nc - 1)]) continue;
      for (int k = 0; k < nc; ++k) {
        const float z = levels[static_cast<std::size_t>(k)];
        if (z < dmin || z > dmax) continue;
        // Runs downward so that the four corner heights exist before the centre averages them at m
        // = 0.
        for (int m = 4; m >= 0; --m) {
          const auto mm = static_cast<std::size_t>(m);
          if (m > 0) {
            h[mm] = val(i + im[m - 1], j + jm[m - 1]) - z;
            xh[mm] = x[static_cast<std::size_t>(i + im[m - 1] - ilb)];
            yh[mm] = y[static_cast<std::size_t>(j + jm[m - 1] - jlb)];
          } else {
            h[0] = 0.25f * (h[1] + h[2] + h[3] + h[4]);
            xh[0] = 0.5f * (x[static_cast<std::size_t>(i - ilb)] + x[static_cast<std::size_t>(i + 1 - ilb)]);
            yh[0] = 0.5f * (y[static_cast<std::size_t>(j - jlb)] + y[static_cast<std::size_t>(j + 1 - jlb)]);
          }
          sh[mm] = h[mm] > 0.0f ? 1 : h[mm] < 0.0f ? -1 : 0;
        }
        for (int m = 1; m <= 4; ++m) {
          const int m1 = m;
          const int m2 = 0;
          const int m3 = m != 4 ? m + 1 : 1;
          // Adding 1 turns signs -1, 0, 1 into table indices. Corners 0, 0, 1, 1 at level 0.25
          // give heights -0.25, -0.25, 0.75, 0.75 and centre 0.25. The first triangle has signs -,
          // +, -, hence case 7, and in a unit box its segment runs from (0.25, 0.25) to (0.75,
          // 0.25).
          const int cs = castab[sh[static_cast<std::size_t>(m1)] + 1][sh[0] + 1][sh[static_cast<std::size_t>(m3)] + 1];
          // Zero also covers a triangle that touches the level at a single vertex, which yields no
          // segment.
          if (cs == 0) continue;
          const auto a1 = static_cast<std::size_t>(m1);
          const auto a2 = static_cast<std::size_t>(m2);
          const auto a3 = static_cast<std::size_t>(m3);
          auto xs = [&](int p, int q) { return Level_Crossing_Coordinate(p, q, h, xh); };
          auto ys = [&](int p, int q) { return Level_Crossing_Coordinate(p, q, h, yh); };
          switch (cs) {
            case 1: store(xh[a1], yh[a1], xh[a2], yh[a2], k); break;  // vertices 1 and 2
            case 2: store(xh[a2], yh[a2], xh[a3], yh[a3], k); break;  // vertices 2 and 3
            case 3: store(xh[a3], yh[a3], xh[a1], yh[a1], k); break;  // vertices 3 and 1
            case 4: store(xh[a1], yh[a1], xs(m2, m3), ys(m2, m3), k); break;  // vertex 1, side 2-3
            case 5: store(xh[a2], yh[a2], xs(m3, m1), ys(m3, m1), k); break;  // vertex 2, side 3-1
            case 6: store(xh[a3], yh[a3], xs(m1, m2), ys(m1, m2), k); break;  // vertex 3, side 1-2
            case 7: store(xs(m1, m2), ys(m1, m2), xs(m2, m3), ys(m2, m3), k); break;  // sides 1-2, 2-3
            case 8: store(xs(m2, m3), ys(m2, m3), xs(m3, m1), ys(m3, m1), k); break;  // sides 2-3, 3-1
            case 9: store(xs(m3, m1), ys(m3, m1), xs(m1, m2), ys(m1, m2), k); break;  // sides 3-1, 1-2
            default: break;
          }
        }
      }
    }
  }
}

}  // namespace tavelox::maps
