// Sections of the map display: the limits of the current view, the section
// itself (grid layers and their sums, layers of a non-rectangular cell
// resampled on the Cartesian plot grid, general planes), the contour
// levels, and the read-out at a point of the section. Building is a plain
// loop over layers and points; nothing is allocated per point.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "densmap/window/densmap_window.h"
#include "densmap/window/densmap_window_sections.h"

namespace densmap::window {

namespace {

// Grid count along the u, v, w directions of a view axis, and the offsets
// of (x, y, z) in the axis's (u, v, w).
struct Axis_Frame {
  int u, v, w;  // 0 x, 1 y, 2 z
};
// The three directions are a cyclic turn of x, y, z, so u, v, w stays right-handed: axis 2 looks
// along x with y and z in the section, axis 3 along y with z and x. Any other value is taken as a
// view along z.
Axis_Frame frame_of(int axis) noexcept {
  switch (axis) {
    case 2: return {1, 2, 0};
    case 3: return {2, 0, 1};
    default: return {0, 1, 2};
  }
}

// The shift by 10 absorbs a tiny negative: -1e-9 becomes 10 and then 0, where subtracting its own
// floor would round to 1.0 and leave [0, 1). An ordinary case is -0.25, which gives 9.75 and then
// 0.75. A NaN passes through and is dealt with in pick.
float wrap01(float t) noexcept {
  const float s = t + 10.0f;
  return s - std::floor(s);
}

// Lower cell index (1..n), upper neighbour and offset of a fraction in [0, 1).
// A fraction that is not a number (a cell of a damaged file maps the plot
// to none) takes the first cell.
struct Pick {
  // Both indices count from 1, as the map's density accessor is called with them; t is the weight
  // of hi, and 1 - t that of lo.
  int lo, hi;
  float t;
};
Pick pick(float c, int n) noexcept {
  if (!std::isfinite(c)) c = 0.0f;
  const float fn = static_cast<float>(n);
  // For c = 0.95 and n = 10 the product is 9.5, so lo is 10, hi wraps to 1 and t is 0.5. If the
  // product rounds up to n itself, the clamp holds lo at n and t becomes 1, which reads the
  // wrapped neighbour 1, the same periodic point.
  const int m = std::clamp(static_cast<int>(std::floor(c * fn)) + 1, 1, n);
  return {m, m == n ? 1 : m + 1, c * fn - static_cast<float>(m - 1)};
}

// Zero counts as positive, so the positive and negative rules split the values without overlap.
// Apply_Layer_Sum sets the three flags.
bool take_value(const Map_Display_State_Type& d, float v) noexcept {
  return d.Sum_All || (d.Sum_Positive && v >= 0.0f) || (d.Sum_Negative && v < 0.0f);
}

int nearest(float x) noexcept { return static_cast<int>(std::lround(x)); }

}  // namespace

// Copies the map limits into the section's own u, v, w order and derives the step between nodes.
// It has to run before layer_range, Layer_Plane and set_oblique_window, which turn layer numbers
// into fractions and back with Sect_Wmin and Sect_Wstep.
void Set_Section_Limits() {
  const Density_Map_Data_Type& m = Density_Map_Data();
  Map_Display_State_Type& d = Map_Display_State();
  const Axis_Frame f = frame_of(d.View_Axis);
  const auto& l = m.Map_Limits;
  // Map_Limits holds a minimum and maximum pair per axis, in the order x, y, z. Seen along x, u is
  // y, so the u limits come from entries 2 and 3.
  d.Sect_Umin = l[2 * f.u], d.Sect_Umax = l[2 * f.u + 1];
  d.Sect_Vmin = l[2 * f.v], d.Sect_Vmax = l[2 * f.v + 1];
  d.Sect_Wmin = l[2 * f.w], d.Sect_Wmax = l[2 * f.w + 1];
  // The step divides by the grid count, not by the node count: limits 0 to 1 on 50 grid steps give
  // 0.02 and 51 nodes.
  d.Sect_Ustep = std::fabs(d.Sect_Umax - d.Sect_Umin) / static_cast<float>(m.Map_Grid[f.u]);
  d.Sect_Vstep = std::fabs(d.Sect_Vmax - d.Sect_Vmin) / static_cast<float>(m.Map_Grid[f.v]);
  d.Sect_Wstep = std::fabs(d.Sect_Wmax - d.Sect_Wmin) / static_cast<float>(m.Map_Grid[f.w]);
}

namespace {

int current_layer(const Map_Display_State_Type& d) noexcept {
  return d.View_Axis == 2 ? d.Layer_X : d.View_Axis == 3 ? d.Layer_Y : d.Layer_Z;
}

// Bilinear value of grid layer lw (1..n_w) of the map at the u and v
// components of the fraction x.
float grid_layer_value(const Density_Map_Data_Type& m, const Axis_Frame& f, int lw, const Vec3<float>& x) noexcept {
  const int nu = m.Map_Grid[f.u], nv = m.Map_Grid[f.v];
  // The component of x along the view axis is not used here; the caller has already turned it into
  // lw.
  const Pick pu = pick(wrap01(x[f.u]), nu), pv = pick(wrap01(x[f.v]), nv);
  auto at = [&](int iu, int iv) {
    Vec3<int> idx{};
    idx[f.u] = iu;
    idx[f.v] = iv;
    // The index is filled through the frame, so one lambda serves the three view axes and density
    // still gets its arguments in x, y, z order.
    idx[f.w] = lw;
    return m.density(idx[0], idx[1], idx[2]);
  };
  const float v0 = at(pu.lo, pv.lo) * (1 - pu.t) + at(pu.hi, pv.lo) * pu.t;
  const float v1 = at(pu.lo, pv.hi) * (1 - pu.t) + at(pu.hi, pv.hi) * pu.t;
  return v0 * (1 - pv.t) + v1 * pv.t;
}

// Value of the periodic map at the fraction x, a point of a layer's plane:
// the plane lies at the fraction along the view axis that the limits give
// the layer, so it is interpolated linearly between the grid layers on
// either side (trilinear in all). A plane within rounding of a grid layer,
// as every layer is when the limits along the view axis are the whole cell,
// reads that layer alone.
float layer_value(const Density_Map_Data_Type& m, const Axis_Frame& f, const Vec3<float>& x) noexcept {
  const int nw = m.Map_Grid[f.w];
  if (nw <= 0 || m.Map_Grid[f.u] <= 0 || m.Map_Grid[f.v] <= 0) return 0.0f;
  // A fraction that is not a number (a cell of a damaged file maps the plot
  // to none) takes the first layer.
  const double c = std::isfinite(x[f.w]) ? static_cast<double>(x[f.w]) : 0.0;
  // Grid layer k lies at the fraction (k - 1) / nw, so g is a layer number counted from 0. Taking
  // off the floor folds points outside the cell back into it.
  const double g = (c - std::floor(c)) * static_cast<double>(nw);
  constexpr double kOnLayer = 1e-4;  // of a grid step
  const double near = std::round(g);
  // Rounding can reach nw itself, and the modulo then folds it to the first layer: with nw = 40 a
  // fraction of 0.999999 gives g = 39.99996, near = 40 and layer 1.
  if (std::fabs(g - near) <= kOnLayer) return grid_layer_value(m, f, static_cast<int>(near) % nw + 1, x);
  const int i = static_cast<int>(std::floor(g));
  const auto t = static_cast<float>(g - static_cast<double>(i));
  // The upper neighbour of the last layer is the first: with nw = 40 a fraction of 0.99 gives g =
  // 39.6, so layer 40 weighs 0.4 and layer 1 weighs 0.6.
  return grid_layer_value(m, f, i % nw + 1, x) * (1 - t) + grid_layer_value(m, f, (i + 1) % nw + 1, x) * t;
}

// First and last layer of range r of the section (the current layer when no
// layers are summed).
std::array<int, 2> layer_range(const Map_Display_State_Type& d, int nw, int r) noexcept {
  // Without summing, r has no effect and the same layer comes back for any range.
  int first = current_layer(d), last = first;
  if (d.Layer_Sum_Mode) {
    // Counted from the section's first layer, which the map limits may move
    // off the cell's origin.
    const auto from = d.Layer_Range_From[static_cast<std::size_t>(r)] - d.Sect_Wmin;
    const auto to = d.Layer_Range_To[static_cast<std::size_t>(r)] - d.Sect_Wmin;
    // With a step of 0.02 and a section starting at 0, the range 0.1 to 0.2 gives layers 5 to 10.
    // Both ends are held within 1..nw, so a range start of 0 gives layer 1.
    first = std::max(1, std::min(nw, nearest(from / d.Sect_Wstep)));
    last = std::max(1, std::min(nw, nearest(to / d.Sect_Wstep)));
  }
  return {first, last};
}

// Projects the four corners of the current layer onto its plane and takes their bounding box as
// the plot window. The box is larger than the slanted outline, which is why the corners are kept
// as well. The section limits must already be set.
void set_oblique_window() {
  const Density_Map_Data_Type& m = Density_Map_Data();
  Map_Display_State_Type& d = Map_Display_State();
  Section_Data_Type& s = Section_Data();
  const Axis_Frame f = frame_of(d.View_Axis);
  const int layer = current_layer(d);
  const float w = static_cast<float>(layer - 1) * d.Sect_Wstep + d.Sect_Wmin;
  const Layer_Plane_Frame plane = Layer_Plane(layer);
  // The corners run round the outline, not row by row; Build_Map_Section fills them in the same
  // order for a general plane.
  const std::array<std::array<float, 2>, 4> uv{{{d.Sect_Umin, d.Sect_Vmin},
                                                {d.Sect_Umin, d.Sect_Vmax},
                                                {d.Sect_Umax, d.Sect_Vmax},
                                                {d.Sect_Umax, d.Sect_Vmin}}};
  float xmin = std::numeric_limits<float>::max(), xmax = -xmin, ymin = xmin, ymax = -xmin;
  for (int c = 0; c < 4; ++c) {
    Vec3<float> x{};
    x[f.u] = uv[static_cast<std::size_t>(c)][0];
    x[f.v] = uv[static_cast<std::size_t>(c)][1];
    x[f.w] = w;
    const auto [px, py] = Layer_Plot_Position(plane, x);
    s.Section_Corners[static_cast<std::size_t>(c)] = {px, py};
    xmin = std::min(xmin, px), xmax = std::max(xmax, px), ymin = std::min(ymin, py), ymax = std::max(ymax, py);
  }
  d.Plot_Xmin = xmin, d.Plot_Xmax = xmax, d.Plot_Ymin = ymin, d.Plot_Ymax = ymax;
  // Twice the grid count gives half-size intervals along each direction. Add_Oblique_Layer walks
  // 2n + 1 points with these steps, so the two must change together.
  d.Plot_Xstep = (xmax - xmin) / static_cast<float>(2 * m.Map_Grid[f.u]);
  d.Plot_Ystep = (ymax - ymin) / static_cast<float>(2 * m.Map_Grid[f.v]);
  const auto& sc = s.Section_Corners;
  // Case 2 means the edge along u is level in the plot, case 1 that the edge along v is upright,
  // and 0 that neither holds. If both hold, case 2 wins because it is tested first.
  if (std::fabs(sc[3][1] - sc[0][1]) <= 1e-4f) s.Corner_Case = 2;
  else if (std::fabs(sc[1][0] - sc[0][0]) <= 1e-4f) s.Corner_Case = 1;
  else s.Corner_Case = 0;
}

}  // namespace

// Builds an orthonormal frame for one layer: unit normal n, in-plane axes u and v, and the signed
// distance of the plane from the origin along n. The view axis and the section limits are read
// from the shared display state. A cell matrix that yields no usable normal returns the default
// frame.
Layer_Plane_Frame Layer_Plane(int layer) noexcept {
  const Density_Map_Data_Type& m = Density_Map_Data();
  const Map_Display_State_Type& d = Map_Display_State();
  const Axis_Frame f = frame_of(d.View_Axis);
  const auto& inv = m.Cell.Orth_Cr_cel;
  // The layer is the plane x[w] = w: its normal is row w of the inverse cell
  // matrix, at the distance w / |row| from the origin.
  std::array<double, 3> n{}, u{}, v{};
  for (int i = 0; i < 3; ++i) n[static_cast<std::size_t>(i)] = static_cast<double>(inv[f.w][i]);
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  Layer_Plane_Frame p;
  // Written as a negated comparison so that a NaN length is caught along with zero; dividing by
  // either would spread NaN through the frame.
  if (!(len > 0.0) || !std::isfinite(len)) return p;
  for (double& c : n) c /= len;
  const double nu = n[static_cast<std::size_t>(f.u)];
  // Takes the Cartesian unit vector numbered f.u and removes its part along n, leaving a direction
  // within the plane. For a normal along z and f.u = 0 it stays (1, 0, 0).
  for (std::size_t i = 0; i < 3; ++i) u[i] = (static_cast<int>(i) == f.u ? 1.0 : 0.0) - nu * n[i];
  // The plot's first Cartesian axis is never along the normal: the cell's
  // own vector of that direction has a positive component on it.
  const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  for (double& c : u) c /= ul;
  // The cross product n × u is already of unit length, as both are unit vectors at right angles,
  // and it makes u, v, n right-handed.
  v = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
  for (int i = 0; i < 3; ++i) {
    const auto k = static_cast<std::size_t>(i);
    p.u[i] = static_cast<float>(u[k]), p.v[i] = static_cast<float>(v[k]), p.n[i] = static_cast<float>(n[k]);
  }
  const double w = static_cast<double>(layer - 1) * d.Sect_Wstep + d.Sect_Wmin;
  // The plane equation is row · X = w, so dividing by the row's length turns w into a distance: a
  // row of length 0.1 and w = 0.5 give 5.
  p.depth = static_cast<float>(w / len);
  return p;
}

// Converts the fraction to Cartesian and takes its components along u and v. The part along n is
// dropped, so for a point on the plane Layer_Plane_Point is the inverse, up to rounding.
std::array<float, 2> Layer_Plot_Position(const Layer_Plane_Frame& p, const Vec3<float>& frac) noexcept {
  const auto& a = Density_Map_Data().Cell.Cr_Orth_cel;
  double pu = 0.0, pv = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double X = static_cast<double>(a[i][0]) * frac[0] + static_cast<double>(a[i][1]) * frac[1] +
                     static_cast<double>(a[i][2]) * frac[2];
    pu += X * p.u[i], pv += X * p.v[i];
  }
  return {static_cast<float>(pu), static_cast<float>(pv)};
}

// Plot position (0, 0) is the foot of the perpendicular from the Cartesian origin to the plane, at
// depth along n.
Vec3<float> Layer_Plane_Point(const Layer_Plane_Frame& p, float u, float v) noexcept {
  Vec3<float> X{};
  for (int i = 0; i < 3; ++i) X[i] = u * p.u[i] + v * p.v[i] + p.depth * p.n[i];
  return X;
}

// Adds one layer to what Section already holds, so the caller must have sized and zeroed it. The
// two sizes are set even when the buffer is too small and nothing is added.
void Add_Oblique_Layer(int layer, int& size_u, int& size_v) {
  const Density_Map_Data_Type& m = Density_Map_Data();
  const Map_Display_State_Type& d = Map_Display_State();
  Section_Data_Type& s = Section_Data();
  const Axis_Frame f = frame_of(d.View_Axis);
  const int nu = m.Map_Grid[f.u], nv = m.Map_Grid[f.v];
  size_u = 2 * nu + 1;
  size_v = 2 * nv + 1;
  if (s.Section.size() < static_cast<std::size_t>(size_u) * static_cast<std::size_t>(size_v)) return;
  // The points of the plot grid on the layer's own plane.
  const Layer_Plane_Frame plane = Layer_Plane(layer);
  for (int j = 1; j <= size_v; ++j) {
    // The window belongs to the current layer, while the plane is that of the layer being added.
    // Layers are parallel and share u and v, so the same plot point on two layers differs by a
    // shift along the normal, and the sum runs straight through the section.
    const float py = d.Plot_Ymin + static_cast<float>(j - 1) * d.Plot_Ystep;
    for (int i = 1; i <= size_u; ++i) {
      const float px = d.Plot_Xmin + static_cast<float>(i - 1) * d.Plot_Xstep;
      const float v = layer_value(m, f, Cart_To_Frac(Layer_Plane_Point(plane, px, py)));
      // The sign rule is applied to each layer's value before it is added, not to the finished
      // sum.
      if (take_value(d, v))
        s.Section[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(size_u) * (j - 1)] += v;
    }
  }
}

// Samples the map on a square grid of a general plane and adds the values to Section, which must
// be sized and zeroed beforehand. When summing, it repeats this at several depths along the
// plane's normal.
void Plane_Section() {
  const Density_Map_Data_Type& m = Density_Map_Data();
  const Map_Display_State_Type& d = Map_Display_State();
  Section_Data_Type& s = Section_Data();
  const int nx = m.Map_Grid[0], ny = m.Map_Grid[1], nz = m.Map_Grid[2];
  int samples = 1;
  float depth0 = d.Plane_Offset, depth_step = 0.0f;
  if (d.Layer_Sum_Mode) {
    const float lo = d.Plane_Offset - std::fabs(d.Plane_Depth_Below);
    const float thick = std::fabs(d.Plane_Depth_Above) + std::fabs(d.Plane_Depth_Below);
    depth0 = lo;
    // Eleven samples make ten intervals with both faces included: depths of 0.2 below and 0.3
    // above give a step of 0.05, from offset - 0.2 to offset + 0.3. A slab of 0.001 or less keeps
    // the single sample at its lower face.
    if (thick > 1e-3f) samples = 11, depth_step = thick / 10.0f;
  }
  // Section_Value_At derives the same steps, including the fallback to 1 for an empty extent. They
  // must agree, or the read-out shifts against the drawn section.
  float du = (d.Plane_U_Max - d.Plane_U_Min) / 49.0f, dv = (d.Plane_V_Max - d.Plane_V_Min) / 49.0f;
  if (du <= 1e-4f) du = 1.0f;
  if (dv <= 1e-4f) dv = 1.0f;
  for (int k = 0; k < samples; ++k) {
    const float dd = depth0 + static_cast<float>(k) * depth_step;
    for (int j = 1; j <= kPlanePoints; ++j)
      for (int i = 1; i <= kPlanePoints; ++i) {
        const Vec3<float> p{d.Plane_U_Min + static_cast<float>(i - 1) * du, d.Plane_V_Min + static_cast<float>(j - 1) * dv,
                            dd};
        // p holds the plane's own coordinates with the depth as third component; the rotation
        // takes it back to the cell's Cartesian axes before the conversion to fractions.
        const Vec3<float> x = Cart_To_Frac(Rotate_Y_Then_Z(p));
        // Wrapping each fraction lets the plane extend beyond the cell and read the periodic map
        // there.
        const Pick a = pick(wrap01(x[0]), nx), b = pick(wrap01(x[1]), ny), c = pick(wrap01(x[2]), nz);
        const float c00 = m.density(a.lo, b.lo, c.lo) * (1 - a.t) + m.density(a.hi, b.lo, c.lo) * a.t;
        const float c10 = m.density(a.lo, b.hi, c.lo) * (1 - a.t) + m.density(a.hi, b.hi, c.lo) * a.t;
        const float c01 = m.density(a.lo, b.lo, c.hi) * (1 - a.t) + m.density(a.hi, b.lo, c.hi) * a.t;
        const float c11 = m.density(a.lo, b.hi, c.hi) * (1 - a.t) + m.density(a.hi, b.hi, c.hi) * a.t;
        const float v = (c00 * (1 - b.t) + c10 * b.t) * (1 - c.t) + (c01 * (1 - b.t) + c11 * b.t) * c.t;
        s.Section[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(kPlanePoints) * (j - 1)] += v;
      }
  }
}

// Picks the value range by precedence: the section's own extremes when summing, then the user's
// sigma or density range, then the extremes of the whole map. When summing it needs the finished
// section, so it runs last in Build_Map_Section.
void Set_Contour_Levels() {
  const Density_Map_Data_Type& m = Density_Map_Data();
  const Map_Display_State_Type& d = Map_Display_State();
  Section_Data_Type& s = Section_Data();
  float lo = 0.0f, hi = 0.0f;
  if (d.Layer_Sum_Mode && !s.Section.empty()) {
    // A sum over layers can go well beyond the values of the map itself, so the range is taken
    // from the section.
    const auto [a, b] = std::minmax_element(s.Section.begin(), s.Section.end());
    lo = *a, hi = *b;
  } else if (d.User_Level_Range && d.Sigma_Levels) {
    lo = d.Sigma_Level_Min, hi = d.Sigma_Level_Max;
  } else if (d.User_Level_Range) {
    lo = d.Density_Level_Min, hi = d.Density_Level_Max;
  } else if (!m.Density.empty()) {
    const auto [a, b] = std::minmax_element(m.Density.begin(), m.Density.end());
    lo = *a, hi = *b;
  }
  const int n = std::clamp(d.Level_Count, 1, kMaxLevels);
  s.Level_Values.fill(0.0f);
  // Dividing by n + 1 keeps the levels strictly between the limits: 0 to 10 with four levels gives
  // 2, 4, 6, 8. Entries past n stay 0 from the fill above.
  for (int i = 1; i <= n; ++i)
    s.Level_Values[static_cast<std::size_t>(i - 1)] = lo + static_cast<float>(i) * (hi - lo) / static_cast<float>(n + 1);
}

// Rebuilds the section from the display state in a fixed order: limits, window and size, zeroed
// buffer, summed values, contour levels. Three kinds are told apart: a general plane, an oblique
// layer on the Cartesian plot grid, and a layer copied node by node from the extended map. Without
// a map it returns and leaves the previous section in place.
void Build_Map_Section() {
  const Density_Map_Data_Type& m = Density_Map_Data();
  Map_Display_State_Type& d = Map_Display_State();
  Section_Data_Type& s = Section_Data();
  if (m.Density.empty() || m.Extended_Map.empty()) return;
  if (!d.Plane_Mode) Set_Section_Limits();
  const Axis_Frame f = frame_of(d.View_Axis);
  const int nu = m.Map_Grid[f.u], nv = m.Map_Grid[f.v], nw = m.Map_Grid[f.w];
  const bool oblique = !d.Plane_Mode && d.Oblique[static_cast<std::size_t>(d.View_Axis - 1)] == 1;
  if (d.Plane_Mode) {
    d.Plot_Xmin = d.Plane_U_Min, d.Plot_Xmax = d.Plane_U_Max, d.Plot_Ymin = d.Plane_V_Min, d.Plot_Ymax = d.Plane_V_Max;
    s.Section_Corners = {{{d.Plane_U_Min, d.Plane_V_Min},
                          {d.Plane_U_Min, d.Plane_V_Max},
                          {d.Plane_U_Max, d.Plane_V_Max},
                          {d.Plane_U_Max, d.Plane_V_Min}}};
    s.Section_Size = {kPlanePoints, kPlanePoints};
  } else if (oblique) {
    set_oblique_window();
    s.Section_Size = {2 * nu + 1, 2 * nv + 1};
  } else {
    // One node more than the grid count, so that both the lower and the upper limit fall on a
    // node.
    s.Section_Size = {nu + 1, nv + 1};
  }
  // Zeroing matters because the branches below add to the buffer and do not overwrite it.
  s.Section.assign(static_cast<std::size_t>(s.Section_Size[0]) * static_cast<std::size_t>(s.Section_Size[1]), 0.0f);
  // layer_range returns the current layer for any range when not summing, so a count of 2 left
  // from an earlier sum would add that layer twice.
  if (!d.Layer_Sum_Mode) d.Layer_Range_Count = 1;
  if (d.Plane_Mode) {
    Plane_Section();
  } else {
    const int ranges = std::clamp(d.Layer_Range_Count, 1, 2);
    for (int r = 0; r < ranges; ++r) {
      const auto [first, last] = layer_range(d, nw, r);
      for (int k = first; k <= last; ++k) {
        if (oblique) {
          int su = 0, sv = 0;
          Add_Oblique_Layer(k, su, sv);
          continue;
        }
        const int size_u = s.Section_Size[0];
        for (int j = 1; j <= nv + 1; ++j)
          for (int i = 1; i <= nu + 1; ++i) {
            // k runs along the view axis, i along u and j along v. Seen along y, u is z and v is
            // x, hence (j, k, i).
            const float v = d.View_Axis == 2 ? m.extended(k, i, j) : d.View_Axis == 3 ? m.extended(j, k, i) : m.extended(i, j, k);
            if (take_value(d, v)) s.Section[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(size_u) * (j - 1)] += v;
          }
      }
    }
  }
  Set_Contour_Levels();
}

// Takes new map limits and rebuilds the display grid. Layer numbers and summed ranges count in
// steps of the old limits, so they are reset first.
void Apply_Map_Limits(const std::array<float, 6>& limits) {
  Density_Map_Data_Type& m = Density_Map_Data();
  Map_Display_State_Type& d = Map_Display_State();
  d.Layer_X = d.Layer_Y = d.Layer_Z = 1;
  d.Layer_Sum_Mode = false;
  d.Layer_Range_Count = 1;
  m.Map_Limits = limits;
  for (int a = 0; a < 3; ++a) {
    float step = m.Map_Grid[a] > 0 ? std::fabs(limits[static_cast<std::size_t>(2 * a + 1)] - limits[static_cast<std::size_t>(2 * a)]) /
                                         static_cast<float>(m.Map_Grid[a])
                                   : 1.0f;
    // Coinciding limits would give a zero step; 1 takes its place, as it does for an axis without
    // grid points.
    if (step <= 1e-4f) step = 1.0f;
    m.Map_Steps[a] = step;
  }
  // Comes last, once the new limits and steps are stored.
  Build_Display_Grid();
}

// Turns an interval along the view axis into one or two ascending ranges within the unit cell, for
// layer_range to convert to layers. An interval that crosses a cell boundary is split in two. When
// it returns false the ranges, depths and sum mode are as they were.
bool Apply_Layer_Sum(float from, float to, int rule) {
  Map_Display_State_Type& d = Map_Display_State();
  d.Sum_All = rule == 1, d.Sum_Positive = rule == 2, d.Sum_Negative = rule == 3;
  if (rule < 1 || rule > 3) d.Sum_All = true;
  float f = from, t = to;
  if (f >= 0 && t >= 0) {
    // An interval wholly in a later cell is moved back by its whole part: 1.2 to 1.4 becomes 0.2
    // to 0.4.
    if (f > 1 && t > 1) f -= std::trunc(f), t -= std::trunc(t);
    const float lo = std::min(f, t), hi = std::max(f, t);
    f = lo, t = hi;
    if (t <= 1) {
      d.Layer_Range_Count = 1, d.Layer_Range_From = {f, 0}, d.Layer_Range_To = {t, 0};
    } else {
      // An interval crossing 1 continues from the start of the cell: 0.8 to 1.2 becomes 0.8 to 1
      // and 0 to 0.2.
      d.Layer_Range_Count = 2, d.Layer_Range_From = {f, 0.0f}, d.Layer_Range_To = {1.0f, t - std::trunc(t)};
    }
  } else if (f < 0 && t < 0) {
    // One cell up is the same density: -0.3 to -0.1 becomes 0.7 to 0.9.
    f += 1, t += 1;
    d.Layer_Range_Count = 1, d.Layer_Range_From = {std::min(f, t), 0}, d.Layer_Range_To = {std::max(f, t), 0};
  } else {
    const float hi = std::max(f, t), lo = std::min(f, t);
    if (hi - lo > 2) {
      Show_Error("Interval exceedes 2 units");
      return false;
    }
    if (hi > 1) {
      Show_Error("Upper conditions exceedes the unit");
      return false;
    }
    // The negative part is read at the top of the cell: -0.2 to 0.3 becomes 0 to 0.3 and 0.8 to 1.
    d.Layer_Range_Count = 2, d.Layer_Range_From = {0.0f, lo + 1}, d.Layer_Range_To = {hi, 1.0f};
  }
  // Plane_Section uses the absolute values of these two, so -0.2 and 0.3 make a slab from 0.2
  // below the plane to 0.3 above it.
  d.Plane_Depth_Below = f, d.Plane_Depth_Above = t;
  d.Layer_Sum_Mode = true;
  return true;
}

// Defines a general plane through three fractional points: its normal, the two angles that turn
// the normal onto z, and a square window around the points. It returns false, without entering
// plane mode, when the normal lies along z or the points do not span a plane.
bool Apply_Plane_Points(const Vec3<float>& p1, const Vec3<float>& p2, const Vec3<float>& p3, float radius) {
  Map_Display_State_Type& d = Map_Display_State();
  const Vec3<float> a = Frac_To_Cart(p1), b = Frac_To_Cart(p2), c = Frac_To_Cart(p3);
  const Vec3<float> n{(b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]),
                      (b[2] - a[2]) * (c[0] - a[0]) - (c[2] - a[2]) * (b[0] - a[0]),
                      (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])};
  d.Plane_Normal = n;
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (std::fabs(n[0]) <= 1e-4f && std::fabs(n[1]) <= 1e-4f && std::fabs(n[2]) >= 1e-4f) {
    Show_Info("For these points you don't need define a plane");
    return false;
  }
  // The length is twice the area of the triangle in Cartesian space, so points that coincide or
  // lie on one line end here.
  if (len <= 1e-4f) {
    Show_Info("The points aren't defining a plane");
    return false;
  }
  constexpr float kDeg = 180.0f / 3.14159265358979f;
  // Angle 2 is the direction of the normal in the xy plane, angle 1 its tilt from z. Adding 360
  // before the remainder makes negative angles positive: a normal along -y gives 270 and 90. The
  // clamp keeps rounding from pushing the argument of acos past 1, which would give NaN.
  d.Rot_Angle_2 = std::fmod(std::atan2(n[1], n[0]) * kDeg + 360.0f, 360.0f);
  d.Rot_Angle_1 = std::fmod(std::acos(std::clamp(n[2] / len, -1.0f, 1.0f)) * kDeg + 360.0f, 360.0f);
  // The rotations take just the point, so both angles have to be stored before this line.
  std::array<Vec3<float>, 3> q{Rotate_Z_Then_Y(a), Rotate_Z_Then_Y(b), Rotate_Z_Then_Y(c)};
  float umin = q[0][0], umax = umin, vmin = q[0][1], vmax = vmin;
  for (const auto& p : q) umin = std::min(umin, p[0]), umax = std::max(umax, p[0]), vmin = std::min(vmin, p[1]), vmax = std::max(vmax, p[1]);
  // The window is centred on the middle of the points' extent, not on their mean: u from 1 to 3
  // with radius 5 gives -3 to 7.
  d.Plane_U_Min = 0.5f * (umin + umax) - radius, d.Plane_U_Max = 0.5f * (umin + umax) + radius;
  d.Plane_V_Min = 0.5f * (vmin + vmax) - radius, d.Plane_V_Max = 0.5f * (vmin + vmax) + radius;
  // Once the normal is turned onto z the three points share one third coordinate, so any of them
  // gives the offset.
  d.Plane_Offset = q[2][2];
  d.Plane_Constant = -(n[0] * d.Plane_U_Min + n[1] * d.Plane_V_Min + n[2] * d.Plane_Offset);
  d.Plane_Mode = true;
  const std::array<Vec3<float>, 3> points{p1, p2, p3};
  for (std::size_t i = 0; i < 3; ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f   %.4f   %.4f", static_cast<double>(points[i][0]), static_cast<double>(points[i][1]),
                  static_cast<double>(points[i][2]));
    d.Plane_Point_Texts[i] = std::string(buf).substr(0, 40);
  }
  return true;
}

// Returns the section's value at a plot position. Plane and plain grid sections are interpolated
// from the stored nodes; an oblique layer is evaluated afresh from the map. Without a usable
// section or step the result is 0.
float Section_Value_At(float x, float y) noexcept {
  const Map_Display_State_Type& d = Map_Display_State();
  const Section_Data_Type& s = Section_Data();
  const int n1 = s.Section_Size[0], n2 = s.Section_Size[1];
  if (n1 < 2 || n2 < 2 || s.Section.size() < static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2)) return 0.0f;
  float x0 = d.Sect_Umin, y0 = d.Sect_Vmin, sx = d.Sect_Ustep, sy = d.Sect_Vstep;
  if (d.Plane_Mode) {
    x0 = d.Plane_U_Min, y0 = d.Plane_V_Min;
    sx = (d.Plane_U_Max - d.Plane_U_Min) / 49.0f, sy = (d.Plane_V_Max - d.Plane_V_Min) / 49.0f;
    if (sx <= 1e-4f) sx = 1.0f;
    if (sy <= 1e-4f) sy = 1.0f;
  } else if (d.Oblique[static_cast<std::size_t>(std::clamp(d.View_Axis, 1, 3) - 1)] == 1) {
    // A layer of an oblique cell: the map on the layers' own planes at the
    // point, so that a node of the frame reads the map's value there.
    const Density_Map_Data_Type& m = Density_Map_Data();
    if (m.Density.empty()) return 0.0f;
    const Axis_Frame f = frame_of(d.View_Axis);
    const int nw = m.Map_Grid[f.w];
    float sum = 0.0f;
    // Repeats the layer loop and sign rule of Build_Map_Section for this single point, so a change
    // to one must be made in the other.
    for (int r = 0; r < (d.Layer_Sum_Mode ? std::clamp(d.Layer_Range_Count, 1, 2) : 1); ++r) {
      const auto [first, last] = layer_range(d, nw, r);
      for (int k = first; k <= last; ++k) {
        const float v = layer_value(m, f, Cart_To_Frac(Layer_Plane_Point(Layer_Plane(k), x, y)));
        if (take_value(d, v)) sum += v;
      }
    }
    return sum;
  }
  if (sx <= 0.0f || sy <= 0.0f) return 0.0f;
  // Outside the section the nearest edge value is read.
  const float fx = std::clamp((x - x0) / sx, 0.0f, static_cast<float>(n1 - 1));
  const float fy = std::clamp((y - y0) / sy, 0.0f, static_cast<float>(n2 - 1));
  // The cap at n - 2 keeps a right and upper neighbour available: on the far edge of 51 nodes fx
  // is 50, i is 49 and t is 1, which reads the last node exactly.
  const int i = std::min(static_cast<int>(fx), n1 - 2), j = std::min(static_cast<int>(fy), n2 - 2);
  const float t = fx - static_cast<float>(i), u = fy - static_cast<float>(j);
  const float a = s.at(i + 1, j + 1), b = s.at(i + 2, j + 1), c = s.at(i + 1, j + 2), e = s.at(i + 2, j + 2);
  return (a * (1 - t) + b * t) * (1 - u) + (c * (1 - t) + e * t) * u;
}

}  // namespace densmap::window
