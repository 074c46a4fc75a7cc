// Omnira's pictures: the reciprocal plane (nodes, cells, intensity classes,
// absences, resolution circles, axes, title), the 3-D view projected here
// and drawn into an off-screen picture, the title screen, the status texts
// and the fitting of the view to the window.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "crystal/reflections.h"
#include "foundations/core_intrinsics.h"
#include "foundations/core_version.h"
#include "foundations/textio_format.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_widgets.h"
#include "visualiser/omnira.h"
#include "visualiser/omnira_internal.h"

namespace tavelox::visualiser::omnira {

namespace gfx = platform::gfx;
namespace ui = platform::ui;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Keeps the low 24 bits, so a stored int with anything set above them still gives a plain colour
// value.
gfx::Colour colour(int c) { return static_cast<gfx::Colour>(c) & 0xFFFFFFu; }

// Drawing goes to the whole window after this call, but the units stay as they were; a caller that
// needs particular units sets them next.
void select_window() {
  gfx::IGrSelect(gfx::kTargetWindow, detail::Draw_Window());
  gfx::IGrArea(0.0f, 0.0f, 1.0f, 1.0f);
}

// Plot_Units holds left, bottom, right, top as Fit_View_To_Window writes them. They already
// include View_Scale, which is why the drawing code multiplies its coordinates by that scale.
void apply_units() {
  const auto& u = State().Plot_Units;
  gfx::IGrUnits(u[0], u[1], u[2], u[3]);
}

// Computes a·g·b, the dot product of two index vectors under the metric g. The sum runs in double
// so that the cosines derived from it lose less to rounding.
double metric_dot(const Vec3<float>& a, const Vec3<float>& b, const Mat3<float>& g) {
  double s = 0.0;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) s += static_cast<double>(a[i]) * g[i][j] * static_cast<double>(b[j]);
  return s;
}
// Rounding can leave a tiny negative square, so it is cut to zero before the root. A zero vector
// gives 0, and callers test for that before dividing.
double metric_norm(const Vec3<float>& a, const Mat3<float>& g) { return std::sqrt(std::max(0.0, metric_dot(a, a, g))); }

Vec3<float> to_real(const Vec3<int>& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// Strips spaces from both ends, and no other kind of white space.
std::string left_trim(std::string s) {
  std::size_t a = 0;
  while (a < s.size() && s[a] == ' ') ++a;
  s.erase(0, a);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Observed reflections keyed by hkl: indices sorted by key, and each key's
// first position and count in that order.
struct Reflection_Index {
  // Together with count this identifies the list the index was built from. The pointer is
  // compared, not followed.
  const void* data = nullptr;
  // The starting value matches no empty list, so the first call builds the index even when there
  // are no reflections and data is null.
  int count = -1;
  std::vector<int> order;
  std::unordered_map<std::int64_t, std::pair<int, int>> slots;
};
Reflection_Index& reflection_index() {
  static Reflection_Index index;
  return index;
}

// Packs each index into its own 21-bit field after adding 2^20, so h, k and l must lie in
// -1048576..1048575; beyond that the fields overlap and keys can collide. Within the range, keys
// sort by h, then k, then l. For (1, 0, -1) the fields hold 1048577, 1048576 and 1048575.
std::int64_t key_of(int h, int k, int l) {
  constexpr std::int64_t kOff = 1 << 20;
  return ((static_cast<std::int64_t>(h) + kOff) << 42) | ((static_cast<std::int64_t>(k) + kOff) << 21) |
         (static_cast<std::int64_t>(l) + kOff);
}

// Rebuilds when the list's storage address or length has changed, and otherwise returns the cached
// index. Indices edited in place go unnoticed, so such a change needs Invalidate_Reflection_Index.
// Editing Fo, Fc or Coef_Re needs no rebuild, because the index holds positions and not values.
const Reflection_Index& indexed_reflections() {
  Reflection_Index& x = reflection_index();
  const auto& list = Visualiser_Job().Reflections;
  const int n = std::min<int>(list.NRef, static_cast<int>(list.Ref.size()));
  if (x.data == list.Ref.data() && x.count == n) return x;
  x.data = list.Ref.data();
  x.count = n;
  x.order.resize(static_cast<std::size_t>(std::max(n, 0)));
  std::iota(x.order.begin(), x.order.end(), 0);
  std::vector<std::int64_t> keys(x.order.size());
  for (int i = 0; i < n; ++i) {
    const auto& h = list.Ref[static_cast<std::size_t>(i)].H;
    keys[static_cast<std::size_t>(i)] = key_of(h[0], h[1], h[2]);
  }
  // The sort must be stable so that duplicates of one hkl keep their list order inside their slot.
  std::stable_sort(x.order.begin(), x.order.end(),
                   [&](int a, int b) { return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)]; });
  x.slots.clear();
  x.slots.reserve(x.order.size());
  // Walks the runs of equal keys. Sorted keys 5, 5, 9 give slot 5 = {0, 2} and slot 9 = {2, 1}.
  for (int p = 0; p < n;) {
    const std::int64_t k = keys[static_cast<std::size_t>(x.order[static_cast<std::size_t>(p)])];
    int q = p;
    while (q < n && keys[static_cast<std::size_t>(x.order[static_cast<std::size_t>(q)])] == k) ++q;
    x.slots.emplace(k, std::pair<int, int>{p, q - p});
    p = q;
  }
  return x;
}

// For View_Axis 1 to 3 the component along that axis is replaced by the current layer number: with
// axis 3 and layer 2, (1, 4, 0) becomes (1, 4, 2). For other values the indices come back
// unchanged. Extinction tests and reflection lookups both depend on this mapping.
Vec3<int> node_indices(const Vec3<int>& h) {
  const Omnira_State& s = State();
  Vec3<int> v = h;
  if (s.View_Axis >= 1 && s.View_Axis <= 3)
    v[static_cast<std::size_t>(s.View_Axis - 1)] = s.Layer_Index[static_cast<std::size_t>(s.View_Axis - 1)];
  return v;
}

// The two head strokes start at the tip and point 150 degrees away from the shaft's direction, so
// they fold back 30 degrees on either side of it. The head length is in the current units.
void arrow(double x1, double y1, double x2, double y2, double head) {
  gfx::IGrMoveTo(x1, y1);
  gfx::IGrLineTo(x2, y2);
  const double a = std::atan2(y2 - y1, x2 - x1);
  for (double d : {kPi * 5.0 / 6.0, -kPi * 5.0 / 6.0}) {
    gfx::IGrMoveTo(x2, y2);
    gfx::IGrLineTo(x2 + head * std::cos(a + d), y2 + head * std::sin(a + d));
  }
}

}  // namespace

// Resetting to a default index puts count back to -1, so the next lookup rebuilds it.
void detail::Invalidate_Reflection_Index() { reflection_index() = Reflection_Index{}; }

// Takes centre and radius in the current units and picks one of three ways to draw from the radius
// in pixels. The two short cuts apply to the solid fill; an outline goes to the polygon whatever
// its size.
void detail::Circle(double x, double y, double r) {
  gfx::Canvas& c = gfx::canvas();
  const gfx::PixelPoint p0 = c.to_pixel(x, y);
  const gfx::PixelPoint p1 = c.to_pixel(x + r, y);
  // The radius is measured along x and then used for rows too, which gives a round disc when both
  // axes have the same scale, as Fit_View_To_Window sets them.
  const double pixels = std::fabs(p1.x - p0.x);
  // A disc smaller than a pixel might cover no pixel centre and vanish, so it is given the one
  // nearest to its centre.
  if (c.fill() == gfx::FillStyle::Solid && pixels < 1.0) {
    const int px = static_cast<int>(std::lround(p0.x)), py = static_cast<int>(std::lround(p0.y));
    c.pixel_run(py, px, px);
    return;
  }
  // A small disc row by row: the pixel centres inside it (the 3-D view's
  // points are a few pixels wide and many).
  if (c.fill() == gfx::FillStyle::Solid && pixels < 8.0) {
    // Rounding inwards keeps rows whose centres lie within the disc: centre 10.3 with radius 2
    // gives rows 9 to 12.
    const int y0 = static_cast<int>(std::ceil(p0.y - pixels)), y1 = static_cast<int>(std::floor(p0.y + pixels));
    for (int row = y0; row <= y1; ++row) {
      const double dy = row - p0.y;
      const double half = std::sqrt(std::max(0.0, pixels * pixels - dy * dy));
      const int x0 = static_cast<int>(std::ceil(p0.x - half)), x1 = static_cast<int>(std::floor(p0.x + half));
      // Near the top or bottom the chord can fall between two pixel centres; then x0 exceeds x1
      // and the row is skipped.
      if (x0 <= x1) c.pixel_run(row, x0, x1);
    }
    return;
  }
  constexpr int kSides = 40;
  std::array<double, kSides> xs{}, ys{};
  for (int i = 0; i < kSides; ++i) {
    const double t = 2.0 * kPi * i / kSides;
    xs[static_cast<std::size_t>(i)] = x + r * std::cos(t);
    ys[static_cast<std::size_t>(i)] = y + r * std::sin(t);
  }
  c.polygon(xs, ys);
}

// Rounds the distance from vmin, in steps, to the nearest whole number and limits it to
// 1..classes. With vmin 0, step 10 and 18 classes, 47 gives 4.7 and class 5, while 4 gives 0 and
// is raised to class 1. Callers index a palette with the result minus one, so it must never be
// below 1.
int Intensity_Class(float value, float vmin, float step, int classes) noexcept {
  // Equal intensities (a zero step) make one class.
  if (!(step > 0.0f) || !std::isfinite(step)) return 1;
  const double q = (static_cast<double>(value) - vmin) / step;
  // A NaN or infinite value has no place on the scale and falls into the lowest class.
  if (!std::isfinite(q)) return 1;
  // The first clamp keeps the number within what a long can hold before rounding; the second
  // applies the real limits.
  const long k = std::lround(std::clamp(q, -1.0e6, 1.0e6));
  return static_cast<int>(std::clamp<long>(k, 1, classes));
}

// Returns positions into View_Reflections and View_Cartesian, not indices hkl, of nodes that are
// extinct in the job's space group and whose spacing reaches D_Min.
std::vector<int> Absent_Plane_Nodes() {
  const Visualiser_Job_Data& job = Visualiser_Job();
  const Visualiser_View_Data& view = View_Data();
  // The two arrays are read in parallel, so the count is limited to the shorter of the stated
  // number and the coordinates present.
  const int nodes = std::min<int>(view.View_Reflections.NRef, static_cast<int>(view.View_Cartesian.size()));
  const float limit = job.D_Min * (1.0f - 1e-5f);  // the builder keeps nodes on the sphere
  std::vector<int> out;
  for (int j = 0; j < nodes; ++j) {
    const auto& r = view.View_Reflections.Ref[static_cast<std::size_t>(j)];
    if (r.S >= limit && reflections::Is_Extinct_Hkl_I(node_indices(r.H), job.SpG)) out.push_back(j);
  }
  return out;
}

// Leaves the window selected with units 0 to 1, so a later drawing must apply its own units.
void Clear_Plot_Area() {
  select_window();
  gfx::IGrPlotMode(gfx::DrawMode::Normal);
  gfx::IGrUnits(0.0, 0.0, 1.0, 1.0);
  gfx::IGrAreaClear(gfx::kBlack);
}

// Works in units 0 to 1 so that the small axis cross keeps its place in the lower left corner at
// any zoom, then restores the caller's units. A View_Axis outside 1 to 4 draws nothing.
void Draw_Plane_Axes() {
  const Omnira_State& s = State();
  const gfx::Units saved = gfx::canvas().units();
  gfx::IGrUnits(0.0, 0.0, 1.0, 1.0);
  if (s.View_Axis >= 1 && s.View_Axis <= 4) {
    gfx::IGrColourN(gfx::kWhite);
    gfx::IGrCharSize(0.008f, 0.02f);
    const Mat3<float>& g = Visualiser_Job().Cell[0].GR;
    Vec3<float> u{}, v{};
    std::string l1, l2;
    double cp = 0.0;
    if (s.View_Axis <= 3) {
      // The two axes left in the plane, in cyclic order: axis 1 shows b* and c*, axis 2 shows c*
      // and a*, axis 3 shows a* and b*.
      static constexpr int kFirst[3] = {1, 2, 0}, kSecond[3] = {2, 0, 1};
      static constexpr const char* kNames[3] = {"a*", "b*", "c*"};
      const int a = kFirst[s.View_Axis - 1], b = kSecond[s.View_Axis - 1];
      u[static_cast<std::size_t>(a)] = 1.0f;
      v[static_cast<std::size_t>(b)] = 1.0f;
      l1 = kNames[a];
      l2 = kNames[b];
    } else {
      u = to_real(s.Zone_Basis[0]);
      v = to_real(s.Zone_Basis[1]);
      auto row = [](const Vec3<int>& r) {
        std::string t = textio::fmt_i(r[0], 4) + textio::fmt_i(r[1], 4) + textio::fmt_i(r[2], 4);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
      };
      l1 = row(s.Zone_Basis[0]);
      l2 = row(s.Zone_Basis[1]);
    }
    const double nu = metric_norm(u, g), nv = metric_norm(v, g);
    // Cosine of the angle between the axes. A vector without length gives 0, so the arrows are
    // then drawn at right angles instead of dividing by zero.
    cp = nu > 0.0 && nv > 0.0 ? metric_dot(u, v, g) / (nu * nv) : 0.0;
    // Rounding can push the cosine just past 1, which would make the root below NaN.
    cp = std::clamp(cp, -1.0, 1.0);
    const double sp = std::sqrt(1.0 - cp * cp);
    arrow(0.02, 0.02, 0.08, 0.02, 0.015);
    gfx::IGrCharOut(0.09, 0.02, l1);
    // The second arrow leans by the true angle: a cosine of 0.5 puts its tip at about (0.06,
    // 0.089).
    const double tx = 0.02 + 0.08 * cp, ty = 0.02 + 0.08 * sp;
    arrow(0.02, 0.02, tx, ty, 0.015);
    gfx::IGrCharOut(s.View_Axis == 4 ? tx : tx + 0.01, ty, l2);
    gfx::IGrCharSize(0.013333f, 0.033333f);
  }
  gfx::IGrUnits(saved.x1, saved.y1, saved.x2, saved.y2);
}

// Paints in layers: cells, allowed nodes, intensities, absences, circles, axes, title. Later
// layers cover earlier ones, so the order matters. Besides drawing, it stores the title in the
// state and, in difference mode, rewrites Coef_Re in the job's reflections.
void Draw_Reciprocal_Plane() {
  Omnira_State& s = State();
  Visualiser_Job_Data& job = Visualiser_Job();
  const Visualiser_View_Data& view = View_Data();
  select_window();
  apply_units();
  gfx::IGrAreaClear(gfx::kBlack);
  const float scale = s.View_Scale;
  const float node_size = view.Marker_Length;
  const int nodes = std::min<int>(view.View_Reflections.NRef, static_cast<int>(view.View_Cartesian.size()));
  const Mat3<float>& g = job.Cell[0].GR;

  // Reciprocal cells.
  if (s.Show_Cells) {
    const Vec3<float>& u1 = s.Plane_Basis[0];
    const Vec3<float>& u2 = s.Plane_Basis[1];
    const double n1 = metric_norm(u1, g), n2 = metric_norm(u2, g);
    // The lengths and D_Min are divisors below; if one is zero the grid is left out.
    if (n1 > 0.0 && n2 > 0.0 && job.D_Min > 0.0f) {
      const double cg = metric_dot(u1, u2, g) / (n1 * n2);
      const double sg = std::sqrt(1.0 - std::min(cg * cg, 1.0));
      // Number of cells from the origin to the resolution limit, plus one: D_Min 1.0 and a basis
      // length of 0.1 give 10 + 1 = 11. The cap of 2000 bounds the number of lines for very long
      // cells.
      const int m1 = static_cast<int>(std::min(std::lround(1.0 / (job.D_Min * n1)), 2000L)) + 1;
      const int m2 = static_cast<int>(std::min(std::lround(1.0 / (job.D_Min * n2)), 2000L)) + 1;
      // The first basis vector lies along x and the second at its true angle to it, so the first
      // needs no y part.
      const double e1x = n1 * scale, e2x = n2 * cg * scale, e2y = n2 * sg * scale;
      for (int i = -m1; i <= m1; ++i)
        for (int j = -m2; j <= m2; ++j) {
          // The two edges that leave the origin are blue and mark the basis cell.
          gfx::IGrColourN(i == 0 && j == 0 ? gfx::kBlue : colour(s.Cell_Colour));
          const double px = i * e1x + j * e2x, py = j * e2y;
          // A grid point draws just its forward edges, so shared edges are drawn once; the tests
          // on m1 and m2 stop lines from sticking out past the last point.
          if (i < m1) {
            gfx::IGrMoveTo(px, py);
            gfx::IGrLineTo(px + e1x, py);
          }
          if (j < m2) {
            gfx::IGrMoveTo(px, py);
            gfx::IGrLineTo(px + e2x, py + e2y);
          }
        }
    }
  }

  // Allowed nodes.
  gfx::IGrColourN(colour(s.Node_Colour));
  gfx::IGrFillPattern(gfx::FillStyle::Solid);
  for (int j = 0; j < nodes; ++j) {
    const auto& r = view.View_Reflections.Ref[static_cast<std::size_t>(j)];
    if (reflections::Is_Extinct_Hkl_I(node_indices(r.H), job.SpG)) continue;
    const auto& p = view.View_Cartesian[static_cast<std::size_t>(j)];
    // In the units set by Fit_View_To_Window one unit is one window pixel, so this radius takes
    // the single-pixel path and allowed nodes show as dots.
    detail::Circle(p[0] * scale, p[1] * scale, 0.1);
  }
  gfx::IGrFillPattern(gfx::FillStyle::Outline);
  gfx::IGrColourN(gfx::kBlue);
  gfx::IGrMarker(0.0, 0.0, gfx::Marker::Plus);

  // Intensities of the reflections on the plane, by class.
  auto& list = job.Reflections;
  const int nref = std::min<int>(list.NRef, static_cast<int>(list.Ref.size()));
  if (s.Show_Intensities && nref > 0) {
    // Mode 0 reads Fo, mode 1 Fc, and any other mode Coef_Re, which is why the loop below must
    // fill the differences before a value is read.
    auto value = [&](const reflections::Reflection_Type& r) {
      return s.Intensity_Mode == 0 ? r.Fo : s.Intensity_Mode == 1 ? r.Fc : r.Coef_Re;
    };
    if (s.Intensity_Mode == 2)
      for (int i = 0; i < nref; ++i) {
        auto& r = list.Ref[static_cast<std::size_t>(i)];
        r.Coef_Re = r.Fo - r.Fc;
      }
    // The range spans the whole list and not just this plane, so a colour means the same intensity
    // on every layer.
    float vmin = value(list.Ref[0]), vmax = vmin;
    for (int i = 1; i < nref; ++i) {
      const float v = value(list.Ref[static_cast<std::size_t>(i)]);
      vmin = std::min(vmin, v);
      vmax = std::max(vmax, v);
    }
    const float step = std::fabs(vmax - vmin) / 18.0f;
    const Reflection_Index& index = indexed_reflections();
    // Pairs (reflection, node) in the order of the reflections, then nodes.
    static std::vector<std::pair<int, int>> pairs;
    // The static list is emptied but keeps its storage for the next redraw.
    pairs.clear();
    for (int j = 0; j < nodes; ++j) {
      const auto& h = view.View_Reflections.Ref[static_cast<std::size_t>(j)].H;
      // In a zone view (axis 4) the node's own indices are looked up; for axes 1 to 3 the layer
      // number is put in first. In other views no node gets an intensity.
      Vec3<int> k = h;
      if (s.View_Axis >= 1 && s.View_Axis <= 3) {
        k = node_indices(h);
      } else if (s.View_Axis != 4) {
        continue;
      }
      const auto it = index.slots.find(key_of(k[0], k[1], k[2]));
      if (it == index.slots.end()) continue;
      for (int p = 0; p < it->second.second; ++p)
        pairs.emplace_back(index.order[static_cast<std::size_t>(it->second.first + p)], j);
    }
    // Sorting by reflection first makes later reflections in the list paint over earlier ones
    // where they share a node.
    std::sort(pairs.begin(), pairs.end());
    gfx::IGrFillPattern(gfx::FillStyle::Solid);
    for (const auto& [i, j] : pairs) {
      const int k = Intensity_Class(value(list.Ref[static_cast<std::size_t>(i)]), vmin, step, 18);
      gfx::IGrColourN(colour(s.Intensity_Palette[static_cast<std::size_t>(k - 1)]));
      const auto& p = view.View_Cartesian[static_cast<std::size_t>(j)];
      // The radius grows with the class: class 18 gives half of node_size and class 9 a quarter.
      detail::Circle(p[0] * scale, p[1] * scale, static_cast<double>(k) * node_size / 36.0 * scale);
    }
    // Back to outline, so that the absences and resolution circles below are drawn as rings.
    gfx::IGrFillPattern(gfx::FillStyle::Outline);
  }

  // Systematic absences.
  if (s.Show_Absences) {
    gfx::IGrColourN(colour(s.Absence_Colour));
    for (int j : Absent_Plane_Nodes()) {
      const auto& p = view.View_Cartesian[static_cast<std::size_t>(j)];
      detail::Circle(p[0] * scale, p[1] * scale, 0.15 * node_size * scale);
    }
  }

  // Resolution circles through the node nearest to each circle's d.
  if (s.Show_Circles && s.Circle_Count > 0 && nodes > 0) {
    for (int i = 0; i < std::min(s.Circle_Count, 10); ++i) {
      const float d = s.Circle_D[static_cast<std::size_t>(i)];
      // A circle finer than the resolution limit has no nodes to pass through.
      if (d < job.D_Min) continue;
      gfx::IGrColourN(colour(s.Circle_Colour[static_cast<std::size_t>(i)]));
      int best = 0;
      float least = 10000.0f;
      for (int j = 0; j < nodes; ++j) {
        // The first node within 0.001 of the wanted spacing ends the search; otherwise the closest
        // one wins. If none is closer than 10000, node 0 is kept.
        const float diff = std::fabs(view.View_Reflections.Ref[static_cast<std::size_t>(j)].S - d);
        if (diff <= 0.001f) {
          best = j;
          break;
        }
        if (diff < least) {
          least = diff;
          best = j;
        }
      }
      const auto& p = view.View_Cartesian[static_cast<std::size_t>(best)];
      const double radius = std::sqrt(static_cast<double>(p[0]) * p[0] + static_cast<double>(p[1]) * p[1] +
                                      static_cast<double>(p[2]) * p[2]);
      detail::Circle(0.0, 0.0, radius * scale);
    }
  }

  Draw_Plane_Axes();

  // Title.
  if (s.View_Axis >= 1 && s.View_Axis <= 3) {
    static constexpr const char* kLabel[3] = {"H= ", "K= ", "L= "};
    s.Plane_Title = std::string(kLabel[s.View_Axis - 1]) +
                    left_trim(textio::fmt_i(s.Layer_Index[static_cast<std::size_t>(s.View_Axis - 1)], 4));
  } else if (s.View_Axis == 4) {
    s.Plane_Title = "View [uvw]= " + left_trim(textio::fmt_i(s.Zone_Axis[0], 4) + textio::fmt_i(s.Zone_Axis[1], 4) +
                                               textio::fmt_i(s.Zone_Axis[2], 4));
  }
  // The title uses units 0 to 1 to stay in the upper right corner, so the plot units are saved
  // here and put back before the picture is presented. A View_Axis outside 1 to 4 shows whatever
  // title was stored before.
  const gfx::Units saved = gfx::canvas().units();
  gfx::IGrUnits(0.0, 0.0, 1.0, 1.0);
  gfx::IGrCharSize(0.01f, 0.03f);
  gfx::IGrColourN(gfx::rgb(255, 255, 0));
  gfx::IGrCharOut(0.95, 0.95, detail::trim(s.Plane_Title), gfx::Align::Right);
  gfx::IGrCharSize(0.013333f, 0.033333f);
  gfx::IGrUnits(saved.x1, saved.y1, saved.x2, saved.y2);
  gfx::present();
}

// ---------------------------------------------------------------------------
// The 3-D view
// ---------------------------------------------------------------------------

void Set_View_Matrix() {
  Omnira_State& s = State();
  const auto& f = View_Data().Cell_Axes[0];
  const Mat3<float>& r = View_Data().View_Matrix;  // the view's rotation
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      double v = 0.0;
      // A cell's axes start at element 3 with three floats per axis, so f[3 + 3 * k + i] is
      // component i of axis k; component 1 of axis 2 is f[10]. The sum multiplies the matrix with
      // these axes as columns by the rotation.
      for (std::size_t k = 0; k < 3; ++k) v += static_cast<double>(f[3 + 3 * k + i]) * r[k][j];
      s.View_Matrix[i][j] = static_cast<float>(v);
    }
}

// Forms the same product as Set_View_Matrix, but from the working copy of the first cell's axes,
// and stores it in Rotated_Cell_Axes.
void Set_Rotated_Cell_Axes() {
  Omnira_State& s = State();
  const auto& f = View_Data().Cell_Axes_Work[0];
  const Mat3<float>& r = View_Data().View_Matrix;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      double v = 0.0;
      for (std::size_t k = 0; k < 3; ++k) v += static_cast<double>(f[3 + 3 * k + i]) * r[k][j];
      s.Rotated_Cell_Axes[i][j] = static_cast<float>(v);
    }
}

// Draws to whichever target is selected, so the caller selects the picture first. Projection is
// along z: x and y are shifted, then scaled, and z serves just to order the spots.
void Draw_Lattice_3D_On_Canvas() {
  const Omnira_State& s = State();
  const Visualiser_Job_Data& job = Visualiser_Job();
  const Spot_List& spots = Spots();
  const Visualiser_View_Data& view = View_Data();
  gfx::IGrArea(0.0f, 0.0f, 1.0f, 1.0f);
  apply_units();
  gfx::IGrAreaClear(gfx::kBlack);
  gfx::IGrColourN(gfx::kWhite);
  gfx::IGrFillPattern(gfx::FillStyle::Solid);
  const double scale = s.View_Scale;
  const double sx = s.View_Shift[0], sy = s.View_Shift[1];
  const int n = std::min<int>(spots.Num_Spots, static_cast<int>(spots.Spot_Coords.size()));
  if (s.Show_Intensities && n > 0) {
    // In a spot row, 0 to 2 are the coordinates, 3 the intensity and 4 the spacing compared with
    // D_Min. Hidden spots count in the range too, so switching spots off does not recolour the
    // rest.
    float imin = spots.Spot_Coords[0][3], imax = imin;
    for (int j = 1; j < n; ++j) {
      imin = std::min(imin, spots.Spot_Coords[static_cast<std::size_t>(j)][3]);
      imax = std::max(imax, spots.Spot_Coords[static_cast<std::size_t>(j)][3]);
    }
    const float step = std::fabs(imax - imin) / 20.0f;
    // The rows by increasing z (ties in row order), in a list kept between
    // drawings so that a drag allocates nothing.
    static std::vector<std::pair<float, int>> order;
    order.resize(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
      order[static_cast<std::size_t>(j)] = {spots.Spot_Coords[static_cast<std::size_t>(j)][2], j};
    // Spots with the largest z are painted last and so lie on top.
    std::sort(order.begin(), order.end());
    const double radius = 0.004 * scale;
    for (const auto& [z, j] : order) {
      const auto& c = spots.Spot_Coords[static_cast<std::size_t>(j)];
      if (c[4] < job.D_Min || !spots.Spot_Active[static_cast<std::size_t>(j)]) continue;
      const int k = Intensity_Class(c[3], imin, step, 20);
      gfx::IGrColourN(colour(s.Intensity_Palette[static_cast<std::size_t>(k - 1)]));
      detail::Circle((c[0] + sx) * scale, (c[1] + sy) * scale, radius);
    }
  }
  gfx::IGrFillPattern(gfx::FillStyle::Outline);
  const int cells = std::clamp(job.Num_Cells, 0, kMaxCells);
  auto at = [&](double x, double y) { return std::array<double, 2>{(x + sx) * scale, (y + sy) * scale}; };
  if (cells >= 1) {
    // The first cell's three axes are drawn from the origin even when its Plot_Cell flag is off.
    const auto& f = view.Cell_Axes_Work[0];
    for (std::size_t k = 0; k < 3; ++k) {
      gfx::IGrColourN(colour(s.Cell_Axis_Colours[0][k]));
      const auto o = at(0.0, 0.0);
      const auto e = at(f[3 + 3 * k], f[3 + 3 * k + 1]);
      gfx::IGrMoveTo(o[0], o[1]);
      gfx::IGrLineTo(e[0], e[1]);
    }
  }
  for (int c = 0; c < cells; ++c) {
    if (!s.Plot_Cell[static_cast<std::size_t>(c)]) continue;
    const auto& f = view.Cell_Axes_Work[static_cast<std::size_t>(c)];
    const std::array<double, 2> A{f[3], f[4]}, B{f[6], f[7]}, C{f[9], f[10]};
    // Lowest and highest cell number along the three axes, in pairs. With 0..1 in all three, the
    // loops below draw four lines per direction, the twelve edges of one cell.
    const auto& r = s.Cell_Range[static_cast<std::size_t>(c)];
    auto seg = [&](double a1, double b1, double c1, double a2, double b2, double c2) {
      const auto p = at(a1 * A[0] + b1 * B[0] + c1 * C[0], a1 * A[1] + b1 * B[1] + c1 * C[1]);
      const auto q = at(a2 * A[0] + b2 * B[0] + c2 * C[0], a2 * A[1] + b2 * B[1] + c2 * C[1]);
      gfx::IGrMoveTo(p[0], p[1]);
      gfx::IGrLineTo(q[0], q[1]);
    };
    const auto& cc = s.Cell_Axis_Colours[static_cast<std::size_t>(c)];
    gfx::IGrColourN(colour(cc[0]));
    for (int i3 = r[4]; i3 <= r[5]; ++i3)
      for (int i2 = r[2]; i2 <= r[3]; ++i2)
        seg(r[0], i2, i3, r[1], i2, i3);
    gfx::IGrColourN(colour(cc[1]));
    for (int i3 = r[4]; i3 <= r[5]; ++i3)
      for (int i1 = r[0]; i1 <= r[1]; ++i1)
        seg(i1, r[2], i3, i1, r[3], i3);
    gfx::IGrColourN(colour(cc[2]));
    for (int i1 = r[0]; i1 <= r[1]; ++i1)
      for (int i2 = r[2]; i2 <= r[3]; ++i2)
        seg(i1, i2, r[4], i1, i2, r[5]);
  }
}

// Drawing into a picture and copying it over in one go keeps half-finished views off the window.
// The window is selected again afterwards so that later drawing does not land in the picture.
void Draw_Lattice_3D() {
  Omnira_State& s = State();
  // The picture takes the window's size at the moment it is created and is then reused while its
  // handle stays positive.
  if (s.Plot_Bitmap <= 0) {
    const ui::WindowSize w = ui::window_size(detail::Draw_Window());
    s.Plot_Bitmap = gfx::WBitmapCreate(w.width, w.height);
  }
  gfx::IGrSelect(gfx::kTargetPicture, s.Plot_Bitmap);
  Draw_Lattice_3D_On_Canvas();
  if (Visualiser_Job().Num_Cells >= 1) Set_Rotated_Cell_Axes();
  gfx::IGrSelect(gfx::kTargetWindow, detail::Draw_Window());
  // During a hard copy the drawing is not copied to the window.
  if (!gfx::hard_copy_active()) gfx::WBitmapPut(s.Plot_Bitmap, detail::Draw_Window(), 0, 0);
}

// ---------------------------------------------------------------------------
// Status texts, title screen, fitting
// ---------------------------------------------------------------------------

namespace {
// Parts are numbered from 1 but stored from 0, so part must be at least 1. The text is also kept
// in the state.
void status_part(int part, const std::string& text) {
  State().Status_Parts[static_cast<std::size_t>(part - 1)] = text;
  ui::WStatusBarPutText(kStatusBar, part, text);
}
}  // namespace

// Three lengths of width 12 and three angles of width 8 make 60 characters, so the cut at 80
// matters just for fields that outgrow their width.
void Show_Cell_Status(const cell::Cell_Type& cell) {
  std::string t;
  for (std::size_t i = 0; i < 3; ++i) t += textio::fmt_f(cell.Cell_Lengths[i], 12, 4);
  for (std::size_t i = 0; i < 3; ++i) t += textio::fmt_f(cell.Cell_Angles[i], 8, 2);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  status_part(2, t.substr(0, 80));
}

void Show_Space_Group_Status(const symmetry::SpaceGroup_Type& group) {
  std::string t = detail::trim(group.HM_Symbol.view());
  // Falls back from the Hermann-Mauguin symbol to the Hall symbol, then to a fixed word, so the
  // status part is never blank.
  if (t.empty()) t = detail::trim(group.Hall_Symbol.view());
  if (t.empty()) t = "Unknown";
  status_part(4, t);
}

// Joins the trimmed indices with two spaces, as in "1  -2  3".
std::string Hkl_Text(const Vec3<int>& h) {
  std::string t;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) t += "  ";
    t += left_trim(textio::fmt_i(h[i], 5));
  }
  return t;
}

void Show_Hkl_Status(const Vec3<int>& h) { status_part(6, Hkl_Text(h)); }

void Draw_Title_Screen() {
  select_window();
  gfx::IGrUnits(0.0, 0.0, 1.0, 1.0);
  gfx::IGrAreaClear(gfx::kBlack);
  gfx::IGrColourN(gfx::rgb(255, 255, 0));
  gfx::IGrCharSize(0.04f, 0.06f);
  gfx::IGrCharOut(0.5, 0.65, "Omnira", gfx::Align::Centre);
  gfx::IGrCharSize(0.015f, 0.03f);
  gfx::IGrCharOut(0.5, 0.35, program_version_text(""), gfx::Align::Centre);
  gfx::IGrCharSize(0.013333f, 0.033333f);
  gfx::present();
}

// Finds the data range of the active view, then sets Plot_Range, View_Scale and Plot_Units
// together; drawing relies on these agreeing. It applies the units to the window but draws
// nothing.
void Fit_View_To_Window() {
  Omnira_State& s = State();
  s.View_Scale = 1.0f;
  const ui::WindowSize w = ui::window_size(detail::Draw_Window());
  // A window reported with no width or height counts as one pixel, which keeps the scale above
  // zero.
  const double W = std::max(w.width, 1), H = std::max(w.height, 1);
  // Starts from the previous range, which stays in use when no view is on or the view has no
  // points.
  std::array<float, 4> r = s.Plot_Range;
  const Visualiser_View_Data& view = View_Data();
  if (s.Plane_View_On) {
    const int n = std::min<int>(view.View_Reflections.NRef, static_cast<int>(view.View_Cartesian.size()));
    if (n > 0) {
      r = {view.View_Cartesian[0][0], view.View_Cartesian[0][0], view.View_Cartesian[0][1], view.View_Cartesian[0][1]};
      for (int k = 1; k < n; ++k) {
        const auto& p = view.View_Cartesian[static_cast<std::size_t>(k)];
        r[0] = std::min(r[0], p[0]);
        r[1] = std::max(r[1], p[0]);
        r[2] = std::min(r[2], p[1]);
        r[3] = std::max(r[3], p[1]);
      }
    }
  } else if (s.Space_View_On) {
    const Visualiser_Job_Data& job = Visualiser_Job();
    const Spot_List& spots = Spots();
    const int n = std::min<int>(spots.Num_Spots, static_cast<int>(spots.Spot_Coords.size()));
    if (job.ED_Planes_Loaded) {
      // With electron diffraction planes loaded the range is the resolution sphere: D_Min 0.8
      // gives -1.25 to 1.25 on both axes.
      const float e = job.D_Min > 0.0f ? 1.0f / job.D_Min : 1.0f;
      r = {-e, e, -e, e};
    } else if (n > 0) {
      r = {spots.Spot_Coords[0][0], spots.Spot_Coords[0][0], spots.Spot_Coords[0][1], spots.Spot_Coords[0][1]};
      for (int k = 1; k < n; ++k) {
        const auto& p = spots.Spot_Coords[static_cast<std::size_t>(k)];
        r[0] = std::min(r[0], p[0]);
        r[1] = std::max(r[1], p[0]);
        r[2] = std::min(r[2], p[1]);
        r[3] = std::max(r[3], p[1]);
      }
      // Makes each axis symmetric about the origin by mirroring its larger end: -3..5 becomes
      // -5..5 and -7..2 becomes -7..7.
      for (int a = 0; a < 4; a += 2) {
        if (std::fabs(r[static_cast<std::size_t>(a + 1)]) > std::fabs(r[static_cast<std::size_t>(a)]))
          r[static_cast<std::size_t>(a)] = -r[static_cast<std::size_t>(a + 1)];
        else
          r[static_cast<std::size_t>(a + 1)] = -r[static_cast<std::size_t>(a)];
      }
    }
  }
  // A range of no width (one node, or nodes on a line) widens to a unit range.
  for (int a = 0; a < 4; a += 2) {
    auto& lo = r[static_cast<std::size_t>(a)];
    auto& hi = r[static_cast<std::size_t>(a + 1)];
    // Written as a negated test so that NaN is caught as well. A single node at x = 2 gets the
    // range 1.5 to 2.5, and the divisions below never see zero.
    if (!(hi - lo > 0.0f) || !std::isfinite(hi - lo)) {
      const float mid = std::isfinite(lo + hi) ? 0.5f * (lo + hi) : 0.0f;
      lo = mid - 0.5f;
      hi = mid + 0.5f;
    }
  }
  s.Plot_Range = r;
  const double dx = r[1] - r[0], dy = r[3] - r[2];
  // One scale for both axes keeps angles true, and the smaller one lets the range fit in 90% of
  // the window. For 1000 by 600 pixels and -5..5 on both axes, min(90, 54) gives 54.
  const double sc = std::min(0.9 * W / dx, 0.9 * H / dy);
  s.View_Scale = static_cast<float>(sc);
  // Shares the remaining space equally between the two sides. In the same example mx is 230 and my
  // is 30, so the units run from -500 to 500 and from -300 to 300, one unit per pixel.
  const double mx = (W - dx * sc) / 2.0, my = (H - dy * sc) / 2.0;
  s.Plot_Units = {r[0] * sc - mx, r[2] * sc - my, r[1] * sc + mx, r[3] * sc + my};
  select_window();
  apply_units();
}

}  // namespace tavelox::visualiser::omnira
