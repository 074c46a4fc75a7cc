// Points of the view (spots of the electron-diffraction planes, of the
// measured angles and of the reflection list; lattice nodes of a plane
// section or of the whole resolution sphere) and the view geometry (the
// frame matrix of a reciprocal-lattice plane, the cell axes in the view).
// Laboratory frame: beam along +y, z vertical.
#include <algorithm>
#include <cmath>

#include "crystal/geometry.h"
#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "visualiser/visualiser.h"
#include "visualiser/visualiser_internal.h"

namespace tavelox::visualiser {

namespace {

using detail::M3;
using detail::V3;

double metric_dot(const V3& a, const V3& b, const M3& g) { return detail::dot(a, detail::mul(g, b)); }
double metric_norm(const V3& a, const M3& g) { return std::sqrt(std::max(0.0, metric_dot(a, a, g))); }

bool in_box(const V3& p, const Visualiser_Job_Data& job) {
  for (int i = 0; i < 3; ++i) {
    const auto c = static_cast<float>(p[static_cast<std::size_t>(i)]);
    if (c < job.Box_Min[static_cast<std::size_t>(i)] || c > job.Box_Max[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}

void allocate_spots(Spot_List& s, int n) {
  const auto size = static_cast<std::size_t>(std::max(0, n));
  s.Spot_Coords.assign(size, {});
  s.Spot_Active.assign(size, false);
  s.Spot_Hkl.assign(size, {});
  s.Num_Spots = 0;
}

void apply_view(Spot_List& s, const std::optional<Mat3<float>>& view) {
  if (!view) return;
  const M3 m = detail::to_d(*view);
  for (int n = 0; n < s.Num_Spots; ++n) {
    auto& c = s.Spot_Coords[static_cast<std::size_t>(n)];
    const V3 p = detail::mul(m, V3{c[0], c[1], c[2]});
    for (int i = 0; i < 3; ++i) c[static_cast<std::size_t>(i)] = static_cast<float>(p[static_cast<std::size_t>(i)]);
  }
}

// The job's reflection list follows the number of view points, records and
// count together, so that no reader of the list passes its records.
void size_reflections_to_points(Visualiser_Job_Data& job, int points) {
  job.Num_View_Points = points;
  const auto n = static_cast<std::size_t>(std::max(0, points));
  job.Reflections.Ref.resize(n);
  job.Reflections.NRef = static_cast<int>(n);
}

// Lattice nodes h = i u1 + j u2 (+ k u3) within 1/d_min, stored in the view list.
void store_node(const V3& h, double length, const M3& frame, Visualiser_View_Data& view, int& kept) {
  auto& r = view.View_Reflections.Ref[static_cast<std::size_t>(kept)];
  r.H = {nint(h[0]), nint(h[1]), nint(h[2])};
  r.S = static_cast<float>(1.0 / length);
  view.View_Cartesian[static_cast<std::size_t>(kept)] = detail::to_f(detail::mul(frame, h));
  ++kept;
}

// A node on the sphere |h| = 1/d_min is kept; the metric is single precision,
// so the test allows for its rounding.
bool within_sphere(double len, float d_min) {
  return len > 0.0 && static_cast<double>(d_min) * len <= 1.0 + 1e-6;
}

bool count_fails(long long n) {
  if (n > 0 && n <= kMaxViewPoints) return false;
  detail::add_error(n <= 0 ? "Number of estimated reflections was zero!"
                           : "Too many points for the view: increase D_MIN");
  Visualiser_Job().Read_Error = true;
  return true;
}

// Index bound along one row within 1/d_min: the count is bounded first, so
// that a tiny row length cannot overflow it. In a plane a node i u1 + j u2
// inside the sphere has |i| up to s / (|u1| sin g), g the angle between the
// rows (its distance from the u2 row is |i| |u1| sin g), so the row length
// is taken times sin g; the loops run to the bound + 1, which covers the
// rounding down.
long long row_count(double s, double length, double sin_angle = 1.0) {
  if (!(length > 0.0)) return -1;
  const double n = s / (length * sin_angle);
  return n > 1e7 ? 10000000LL : static_cast<long long>(nint(n));
}

// Sine of the angle between two rows of lengths l1 and l2 with the dot
// product d; parallel rows (no plane) keep the plain row counts.
double row_sine(double d, double l1, double l2) {
  if (!(l1 > 0.0) || !(l2 > 0.0)) return 1.0;
  const double c = d / (l1 * l2);
  const double sg = std::sqrt(1.0 - std::min(1.0, c * c));
  return sg < 1e-7 ? 1.0 : sg;
}

}  // namespace

Mat3<float> Plane_Frame_Matrix(const Vec3<float>& u1f, const Vec3<float>& u2f, const cell::Cell_Type& cell) {
  Mat3<float> result{};
  const M3 g = detail::to_d(cell.GR);
  const V3 u1 = detail::to_d(u1f), u2 = detail::to_d(u2f);
  const double l1 = metric_norm(u1, g), l2 = metric_norm(u2, g);
  View_Data().Marker_Length = static_cast<float>(0.7 * l1);
  if (l1 <= 0.0 || l2 <= 0.0) return result;
  const double cg = metric_dot(u1, u2, g) / (l1 * l2);
  const double sg = std::sqrt(1.0 - std::min(1.0, cg * cg));
  // Parallel rows span no plane: no frame (a zero matrix).
  if (sg < 1e-7) return result;
  static constexpr std::array<std::array<int, 3>, 16> kCandidates{{{1, 0, 0},
                                                                    {0, 1, 0},
                                                                    {0, 0, 1},
                                                                    {1, 1, 0},
                                                                    {1, 0, 1},
                                                                    {0, 1, 1},
                                                                    {-1, 1, 0},
                                                                    {-1, 0, 1},
                                                                    {0, -1, 1},
                                                                    {1, 1, 1},
                                                                    {-1, 1, 1},
                                                                    {1, -1, 1},
                                                                    {1, 1, -1},
                                                                    {-1, -1, 1},
                                                                    {-1, 1, -1},
                                                                    {1, -1, -1}}};
  // The first candidate well out of the plane; for short fractional rows,
  // where none reaches 0.1, the one farthest out of it (the frame does not
  // depend on which c is taken, only that it leaves the plane).
  V3 c{};
  double t = 0.0;
  for (const auto& k : kCandidates) {
    const V3 ck{static_cast<double>(k[0]), static_cast<double>(k[1]), static_cast<double>(k[2])};
    const double tk = detail::det(detail::columns(u1, u2, ck));
    if (std::fabs(tk) > std::fabs(t)) c = ck, t = tk;
    if (std::fabs(tk) > 0.1) {
      c = ck, t = tk;
      break;
    }
  }
  if (t < 0.0) {
    c = {-c[0], -c[1], -c[2]};
    t = -t;
  }
  const double lc = metric_norm(c, g);
  const double c1 = metric_dot(u1, c, g) / (l1 * lc);
  const double c2 = metric_dot(u2, c, g) / (l2 * lc);
  const double x = lc * c1;
  const double h = t * std::sqrt(std::max(0.0, detail::det(g))) / (sg * l1 * l2 * lc);
  const double z = lc * h;
  // The signed in-plane component keeps c on its own side of the u1 axis.
  const double y = (lc * c2 - x * cg) / sg;
  const M3 e = detail::columns({l1, 0.0, 0.0}, {l2 * cg, l2 * sg, 0.0}, {x, y, z});
  const M3 u = detail::columns(u1, u2, c);
  return detail::to_f(detail::mul(e, detail::inverse(u)));
}

void ED_Plane_Nodes(std::array<ED_Plane_Type, kMaxPlanes>& planes, int num_planes, float d_min,
                    const std::optional<Mat3<float>>& view) {
  auto& job = Visualiser_Job();
  auto& spots = Spots();
  num_planes = std::clamp(num_planes, 0, kMaxPlanes);
  for (auto& p : planes) p.Spot_U1 = p.Spot_U2 = 0;
  const double s = 1.0 / static_cast<double>(d_min);
  auto counts = [&](const ED_Plane_Type& p, long long& n1, long long& n2) {
    const double sg = std::fabs(std::sin(detail::rad(p.Angle)));
    const double sine = sg < 1e-7 ? 1.0 : sg;
    n1 = std::max(0LL, row_count(s, p.U1_Length, sine));
    n2 = std::max(0LL, row_count(s, p.U2_Length, sine));
  };
  long long capacity = 0;
  for (int k = 0; k < num_planes; ++k) {
    const auto& p = planes[static_cast<std::size_t>(k)];
    if (!p.Active) continue;
    long long n1 = 0, n2 = 0;
    counts(p, n1, n2);
    capacity += (2 * n1 + 3) * (2 * n2 + 3);
    if (capacity > kMaxViewPoints) break;
  }
  if (capacity > kMaxViewPoints) {
    detail::add_error("Too many points for the view: increase D_MIN");
    job.Read_Error = true;
    return;
  }
  allocate_spots(spots, static_cast<int>(capacity));
  int n = 0;
  for (int k = 0; k < num_planes; ++k) {
    auto& p = planes[static_cast<std::size_t>(k)];
    if (!p.Active || p.U1_Length <= 0.0f || p.U2_Length <= 0.0f) continue;
    long long n1 = 0, n2 = 0;
    counts(p, n1, n2);
    const V3 e1{p.U1_Length, 0.0, 0.0};
    const double a = detail::rad(p.Angle);
    const V3 e2{p.U2_Length * std::cos(a), p.U2_Length * std::sin(a), 0.0};
    const M3 r = detail::to_d(geometry::Rotation_Matrix_X(p.Ref_Angle, "D"));
    for (long long i = -(n1 + 1); i <= n1 + 1; ++i) {
      for (long long j = -(n2 + 1); j <= n2 + 1; ++j) {
        if (i == 0 && j == 0) continue;
        const auto di = static_cast<double>(i), dj = static_cast<double>(j);
        const V3 q{di * e1[0] + dj * e2[0], di * e1[1] + dj * e2[1], 0.0};
        const double q2 = detail::dot(q, q);
        if (q2 > s * s * (1.0 + 2e-6) || n >= capacity) continue;
        const V3 pos = detail::mul(r, q);
        auto& c = spots.Spot_Coords[static_cast<std::size_t>(n)];
        c = {static_cast<float>(pos[0]), static_cast<float>(pos[1]), static_cast<float>(pos[2]),
             static_cast<float>(10 * (k + 1)), static_cast<float>(1.0 / std::sqrt(q2))};
        spots.Spot_Active[static_cast<std::size_t>(n)] = in_box(pos, job);
        ++n;
        if (i == 1 && j == 0) p.Spot_U1 = n;
        if (i == 0 && j == 1) p.Spot_U2 = n;
      }
    }
  }
  spots.Num_Spots = n;
  apply_view(spots, view);
  size_reflections_to_points(job, static_cast<int>(capacity));
  detail::add_line(" => D_min=" + textio::fmt_f(d_min, 8, 3) + "   N_refobs=" + textio::fmt_i(n, 6));
}

void Plane_Section_Nodes(const Vec3<float>& u1f, const Vec3<float>& u2f, float d_min) {
  auto& job = Visualiser_Job();
  auto& view = View_Data();
  const cell::Cell_Type& cell = job.Cell[0];
  const Mat3<float> frame = Plane_Frame_Matrix(u1f, u2f, cell);
  view.Frame_Matrix = frame;
  const M3 g = detail::to_d(cell.GR);
  const V3 u1 = detail::to_d(u1f), u2 = detail::to_d(u2f);
  const double l1 = metric_norm(u1, g), l2 = metric_norm(u2, g);
  const double s = 1.0 / static_cast<double>(d_min);
  const double sine = row_sine(metric_dot(u1, u2, g), l1, l2);
  const long long n1 = row_count(s, l1, sine), n2 = row_count(s, l2, sine);
  const long long total = (n1 < 0 || n2 < 0) ? 0 : (2 * n2 + 3) * (2 * n1 + 3);
  if (count_fails(total)) return;
  reflections::Reset_Reflection_List(view.View_Reflections, static_cast<int>(total));
  view.View_Cartesian.assign(static_cast<std::size_t>(total), {});
  const M3 m = detail::to_d(frame);
  int kept = 0;
  for (long long i = -(n1 + 1); i <= n1 + 1; ++i) {
    for (long long j = -(n2 + 1); j <= n2 + 1; ++j) {
      if (i == 0 && j == 0) continue;
      const auto di = static_cast<double>(i), dj = static_cast<double>(j);
      const V3 h{di * u1[0] + dj * u2[0], di * u1[1] + dj * u2[1], di * u1[2] + dj * u2[2]};
      const double len = metric_norm(h, g);
      if (!within_sphere(len, d_min)) continue;
      store_node(h, len, m, view, kept);
    }
  }
  view.View_Reflections.NRef = kept;
  // Nodes were estimated but none lies inside the sphere: the plane is empty.
  if (kept == 0) count_fails(0);
}

void Lattice_Nodes_And_Spots(const std::optional<Mat3<float>>& rotation) {
  auto& job = Visualiser_Job();
  auto& view = View_Data();
  const cell::Cell_Type& cell = job.Cell[0];
  const Mat3<float> frame = Plane_Frame_Matrix({1, 0, 0}, {0, 1, 0}, cell);
  const M3 g = detail::to_d(cell.GR);
  const M3 m = detail::to_d(frame);
  const double s = 1.0 / static_cast<double>(job.D_Min);
  // A node h inside the sphere has |h_k| = |h . a_k| <= s |a_k| (a_k the
  // direct axis, its length from the inverse of the reciprocal metric).
  std::array<long long, 3> n{};
  const bool zero = !(detail::det(g) > 0.0);
  const M3 gd = zero ? M3{} : detail::inverse(g);
  for (std::size_t i = 0; i < 3; ++i) {
    const double a = std::sqrt(std::max(0.0, gd[i][i]));
    n[i] = zero || !(a > 0.0) ? 0 : std::max(0LL, row_count(s, 1.0 / a));
  }
  const long long total =
      zero ? 0 : std::min<long long>((2 * n[0] + 3) * (2 * n[1] + 3), kMaxViewPoints + 1) * (2 * n[2] + 3);
  if (count_fails(total)) return;
  reflections::Reset_Reflection_List(view.View_Reflections, static_cast<int>(total));
  view.View_Cartesian.assign(static_cast<std::size_t>(total), {});
  int kept = 0;
  for (long long h = -(n[0] + 1); h <= n[0] + 1; ++h)
    for (long long k = -(n[1] + 1); k <= n[1] + 1; ++k)
      for (long long l = -(n[2] + 1); l <= n[2] + 1; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const V3 v{static_cast<double>(h), static_cast<double>(k), static_cast<double>(l)};
        const double len = metric_norm(v, g);
        if (!within_sphere(len, job.D_Min)) continue;
        store_node(v, len, m, view, kept);
      }
  view.View_Reflections.NRef = kept;

  const int nref = std::min<int>(job.Reflections.NRef, static_cast<int>(job.Reflections.Ref.size()));
  auto& spots = Spots();
  // No reflections (a job of a cell alone): the nodes are the view, no
  // failure. The spots of an earlier build are no longer this job's and go.
  if (nref <= 0) {
    spots.Num_Spots = 0;
    return;
  }
  allocate_spots(spots, nref);
  for (int i = 0; i < nref; ++i) {
    const auto& r = job.Reflections.Ref[static_cast<std::size_t>(i)];
    const V3 p = detail::mul(m, V3{static_cast<double>(r.H[0]), static_cast<double>(r.H[1]),
                                   static_cast<double>(r.H[2])});
    float tag = 0.0f;
    if (job.Value_Kind == 0) tag = r.Fo;
    if (job.Value_Kind == 1) tag = r.Fc;
    if (job.Value_Kind == 2) tag = r.Coef_Re;
    // S is sin(theta)/lambda = 1/(2d): the spot's value is d.
    const float value = r.S > 0.0f ? 0.5f / r.S : 0.0f;
    spots.Spot_Coords[static_cast<std::size_t>(i)] = {static_cast<float>(p[0]), static_cast<float>(p[1]),
                                                      static_cast<float>(p[2]), tag, value};
    spots.Spot_Active[static_cast<std::size_t>(i)] = true;
    spots.Spot_Hkl[static_cast<std::size_t>(i)] = r.H;
  }
  spots.Num_Spots = nref;
  apply_view(spots, rotation);
}

void Reflection_Index_Ranges() {
  auto& view = View_Data();
  const auto& job = Visualiser_Job();
  view.Index_Min = view.Index_Max = view.Index_Start = {0, 0, 0};
  const int n = std::min<int>(job.Reflections.NRef, static_cast<int>(job.Reflections.Ref.size()));
  if (n <= 0) return;
  view.Index_Min = view.Index_Max = job.Reflections.Ref[0].H;
  for (int i = 1; i < n; ++i) {
    const auto& h = job.Reflections.Ref[static_cast<std::size_t>(i)].H;
    for (std::size_t c = 0; c < 3; ++c) {
      view.Index_Min[c] = std::min(view.Index_Min[c], h[c]);
      view.Index_Max[c] = std::max(view.Index_Max[c], h[c]);
    }
  }
  for (std::size_t c = 0; c < 3; ++c) view.Index_Start[c] = std::max(0, view.Index_Min[c]);
}

namespace {

// Direction of the scattered beam of an area-detector pixel (x, D, z) at the
// detector angles gamma (about the vertical) and nu (elevation); the centre
// pixel gives (sin g cos n, cos g cos n, sin n). Gamma turns the beam towards
// +x, so the detector's x runs the other way: a pixel at positive x lies at
// the smaller angle, 2 theta of (x, D, 0) at gamma and nu 0 being
// gamma - atan(x/D).
// A zero vector when the pixel direction is undefined.
V3 pixel_beam(double gamma, double nu, double px, double dist, double pz) {
  const double len = std::sqrt(px * px + dist * dist + pz * pz);
  if (len <= 0.0) return {0.0, 0.0, 0.0};
  const V3 d{-px / len, dist / len, pz / len};
  const double cn = std::cos(detail::rad(nu)), sn = std::sin(detail::rad(nu));
  const V3 t{d[0], cn * d[1] - sn * d[2], sn * d[1] + cn * d[2]};
  const double cg = std::cos(detail::rad(gamma)), sg = std::sin(detail::rad(gamma));
  return {cg * t[0] + sg * t[1], -sg * t[0] + cg * t[1], t[2]};
}

Vec3<float> lab_vector(const V3& kf, double lambda) {
  if (detail::norm(kf) == 0.0) return {0.0f, 0.0f, 0.0f};
  return detail::to_f(V3{kf[0] / lambda, (kf[1] - 1.0) / lambda, kf[2] / lambda});
}

}  // namespace

void Angles_To_Spots(const std::optional<Mat3<float>>& view) {
  auto& job = Visualiser_Job();
  auto& spots = Spots();
  const double lambda = job.Wavelength;
  const int n = std::min<int>(job.Num_Angle_Records, static_cast<int>(job.Angle_Records.size()));
  for (int i = 0; i < n; ++i) {
    auto& a = job.Angle_Records[static_cast<std::size_t>(i)];
    Vec3<float> s{};
    switch (job.Diffractometer_Geometry) {
      case 0: {
        const Vec3<float> lab = lab_vector(pixel_beam(2.0 * a.Omega, 0.0, 0.0, 1.0, 0.0), lambda);
        rawdata::Lab_To_Phi_Frame(lab, a.Omega, a.Chi, a.Phi, s);
        break;
      }
      case 1:
        rawdata::Scattering_Vector_Gamma_Omega_Chi_Phi(job.Wavelength, a.Gamma, a.Omega, a.Chi, a.Phi, s);
        break;
      case 2: {
        const Vec3<float> lab =
            lab_vector(pixel_beam(a.Gamma, 0.0, a.Pixel_X, job.Detector_Distance, a.Pixel_Z), lambda);
        rawdata::Lab_To_Phi_Frame(lab, a.Omega, a.Chi, a.Phi, s);
        break;
      }
      case 3:
        rawdata::Scattering_Vector_Gamma_Omega_Nu(job.Wavelength, a.Gamma, a.Omega, a.Nu, s);
        break;
      default: {
        // Normal beam with an area detector: the pixel's beam at the detector
        // angles, taken into the sample frame by -omega about the vertical.
        const Vec3<float> lab =
            lab_vector(pixel_beam(a.Gamma, a.Nu, a.Pixel_X, job.Detector_Distance, a.Pixel_Z), lambda);
        rawdata::Lab_To_Phi_Frame(lab, a.Omega, 0.0f, 0.0f, s);
        break;
      }
    }
    a.Scattering_Vector = s;
  }
  allocate_spots(spots, n);
  for (int i = 0; i < n; ++i) {
    const auto& v = job.Angle_Records[static_cast<std::size_t>(i)].Scattering_Vector;
    const double len = detail::norm(detail::to_d(v));
    spots.Spot_Coords[static_cast<std::size_t>(i)] = {v[0], v[1], v[2], 100.0f,
                                                      len > 0.0 ? static_cast<float>(1.0 / len) : 0.0f};
    spots.Spot_Active[static_cast<std::size_t>(i)] = in_box(detail::to_d(v), job);
  }
  spots.Num_Spots = n;
  apply_view(spots, view);
  size_reflections_to_points(job, n);
}

void Cell_Axes_In_View() {
  auto& job = Visualiser_Job();
  auto& view = View_Data();
  const int ncells = std::clamp(job.Num_Cells, 0, kMaxCells);
  for (int k = 0; k < ncells; ++k) {
    const Mat3<float> m = Plane_Frame_Matrix({1, 0, 0}, {0, 1, 0}, job.Cell[static_cast<std::size_t>(k)]);
    auto& rec = view.Cell_Axes[static_cast<std::size_t>(k)];
    rec = {};
    for (int axis = 0; axis < 3; ++axis)
      for (int c = 0; c < 3; ++c)
        rec[static_cast<std::size_t>(3 + 3 * axis + c)] = m[static_cast<std::size_t>(c)][static_cast<std::size_t>(axis)];
    if (k == 0) view.View_Matrix = detail::to_f(detail::inverse(detail::to_d(m)));
  }
  view.Cell_Axes_Work = view.Cell_Axes;
}

}  // namespace tavelox::visualiser
