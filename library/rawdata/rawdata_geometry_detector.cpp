// Area and time-of-flight detectors: pixels to detector angles and back, and
// pixels of a frame to phi-axis-frame scattering vectors.
#include <cmath>
#include <vector>

#include "rawdata/rawdata_geometry.h"
#include "rawdata/rawdata_geometry_internal.h"

namespace tavelox::rawdata {

using namespace geom;

namespace {

// Converts pixels to detector angles and back for area and time-of-flight detectors, and pixels to
// scattering vectors in the phi-axis frame. The two detector descriptions are kept per thread, so
// they must be set on the thread that converts. pixel_angles is the forward formula behind the
// single-pixel routines; Frame_Scattering_Vectors repeats that geometry with tabulated rows and
// columns and takes its detector as an argument. The position formulas of the area detector number
// pixels from 0, while Scattering_Vector_From_Pixel takes them from 1. The reverse conversions
// report a beam that misses the detector as ierr -1.
float f(double x) { return static_cast<float>(x); }

// Each thread owns one copy, all zero until Set_Detector_Geometry runs on that thread; a setting
// made elsewhere is not seen.
Area_Detector_Type& area() noexcept {
  static thread_local Area_Detector_Type d;
  return d;
}
TOF_Detector_Type& tof() noexcept {
  static thread_local TOF_Detector_Type d;
  return d;
}

// gamma and nu of pixel (c, r); false for an unknown kind.
bool pixel_angles(const Area_Detector_Type& a, double gamma_det, double c, double r, double& gamma, double& nu) {
  // The centre lies midway between the first and last pixel: 256 columns give xc = 127.5. x is
  // positive for low columns and falls as c grows.
  const double xc = 0.5 * (a.Horiz_Pixels - 1), zc = 0.5 * (a.Vert_Pixels - 1);
  const double rr = a.Distance;
  const double x = (xc - c) * a.Horiz_Pitch + a.X_Offset;
  switch (a.Kind) {
    case 1: {
      // On the horizontal-axis cylinder the vertical pitch is an arc length, so arc over radius is
      // the angle in radians: 100 rows of 2 above the centre at radius 400 give 0.5.
      const double al = (zc - r) * a.Vert_Pitch / rr;
      const double y = rr * std::cos(al) + a.Y_Offset;
      const double z = rr * std::sin(al) + a.Z_Offset;
      gamma = gamma_det + atan2d(x, y);
      nu = atan2d(z, std::sqrt(x * x + y * y));
      return true;
    }
    case 2:
    // The flat detector counts rows upwards, so its z grows with r; both cylinders count them
    // downwards. The reverse formulas and the frame routine carry the same sign.
    case 3: {
      const double y = rr + a.Y_Offset;
      const double z = (a.Kind == 2 ? -1.0 : 1.0) * (zc - r) * a.Vert_Pitch + a.Z_Offset;
      if (a.Kind == 2) {
        gamma = gamma_det + atan2d(x, y);
        nu = atan2d(z, std::sqrt(x * x + y * y));
      } else {
        // Here x is an arc around the vertical axis and x / y is the angle in radians. All columns
        // are equally far from that axis, so nu needs y alone and not the slant distance used
        // above.
        gamma = gamma_det + (x / y) * (180.0 / std::numbers::pi);
        nu = atan2d(z, y);
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace

const Area_Detector_Type& Area_Detector() noexcept { return area(); }
const TOF_Detector_Type& TOF_Detector() noexcept { return tof(); }
void Set_TOF_Detector(const TOF_Detector_Type& detector) noexcept { tof() = detector; }

namespace detail {
void reset_detectors() noexcept {
  area() = {};
  tof() = {};
}
}  // namespace detail

void Set_Detector_Geometry(std::optional<float> distance, std::optional<float> horiz_pitch,
                           std::optional<float> vert_pitch, std::optional<int> horiz_pixels,
                           std::optional<int> vert_pixels, std::optional<int> kind) {
  Area_Detector_Type& a = area();
  if (distance && horiz_pitch && vert_pitch && horiz_pixels && vert_pixels && kind) {
    // The values are positional and follow the member order, in which Z_Offset comes before
    // Distance and Y_Offset after it.
    a = {0.0f, 0.0f, *distance, 0.0f, *horiz_pitch, *vert_pitch, *horiz_pixels, *vert_pixels, *kind};
    return;
  }
  // One missing argument is enough to come here, and the arguments that were given are then
  // ignored.
  const Instrm_Definition_Type& ins = Current_Instrm();
  a.X_Offset = ins.Det_Offset[0];
  a.Y_Offset = ins.Det_Offset[1];
  a.Z_Offset = ins.Det_Offset[2];
  a.Distance = ins.Dist_SDetr;
  // The pitches come from the wire gaps, cathode for horizontal and anode for vertical, not from
  // the detector size divided by the pixel count.
  a.Horiz_Pitch = ins.Cathode_Gap;
  a.Vert_Pitch = ins.Anode_Gap;
  a.Horiz_Pixels = ins.Horiz_Pxel;
  a.Vert_Pixels = ins.Vert_Pxel;
  a.Kind = ins.Ipsd;
}

void Scattering_Vector_From_Pixel(int iv, int ih, int frame, const SXTAL_Numor_Type& numor, Vec3<float>& z) {
  // Cleared first, so both error returns below leave a zero vector.
  z = {0.0f, 0.0f, 0.0f};
  double phi = numor.Angles[0], chi = numor.Angles[1], omega = numor.Angles[2], gdet = numor.Angles[3];
  const std::string_view scan = numor.Scan_Type.trimmed();
  const auto& pf = numor.Per_Frame_Values;
  // Frames count from 1. A frame or row outside the per-frame table falls back to the header
  // angle, so a numor without the table still gives a vector.
  auto value = [&](std::size_t row, double fallback) {
    return (frame >= 1 && row < pf.rows() && static_cast<std::size_t>(frame - 1) < pf.cols())
               ? static_cast<double>(pf(row, static_cast<std::size_t>(frame - 1)))
               : fallback;
  };
  // A one-motor scan keeps its moving angle in row 3; a q-scan keeps gamma, omega, chi and phi in
  // rows 3 to 6. Other scan types use the header angles as they stand.
  if (scan == "omega") {
    omega = value(3, omega);
  } else if (scan == "phi") {
    phi = value(3, phi);
  } else if (scan == "q-scan") {
    gdet = value(3, gdet);
    omega = value(4, omega);
    chi = value(5, chi);
    phi = value(6, phi);
  }
  const double lambda = Current_Orient().Wave;
  if (!(lambda > 0.0)) {
    set_error(Numor_Error, Numor_Error_Text,
              "Scattering_Vector_From_Pixel: no wavelength, set an orientation (UB matrix) first");
    return;
  }
  double gamma = 0.0, nu = 0.0;
  // Pixels are numbered from 1 here, from 0 in the position formula.
  if (!pixel_angles(area(), gdet, ih - 1.0, iv - 1.0, gamma, nu)) {
    set_error(Numor_Error, Numor_Error_Text, "Scattering_Vector_From_Pixel: unknown detector kind ", area().Kind);
    return;
  }
  // The laboratory vector is z4 = OMEGA CHI PHI z1, so the turns are undone from the outside in:
  // omega, chi, then phi. A transpose serves as the inverse of a rotation.
  const V3 w = mul(transpose(phi_m(omega)), q_lab(lambda, gamma, nu));
  z = to_f(mul(transpose(phi_m(phi)), mul(transpose(chi_m(chi)), w)));
}

void Frame_Scattering_Vectors(const Area_Detector_Type& det, float lambda, float gamma_det, float omega, float chi,
                              float phi, std::vector<Vec3<float>>& out) {
  const int nh = det.Horiz_Pixels > 0 ? det.Horiz_Pixels : 0;
  const int nv = det.Vert_Pixels > 0 ? det.Vert_Pixels : 0;
  // Sized before the input is judged: a bad wavelength or kind yields a full frame of zero
  // vectors, and a negative pixel count an empty one.
  out.assign(static_cast<std::size_t>(nh) * static_cast<std::size_t>(nv), Vec3<float>{});
  if (!(lambda > 0.0f) || det.Kind < 1 || det.Kind > 3) return;
  // One matrix takes the laboratory vector to the phi-axis frame.
  const M3 back = mul(transpose(phi_m(phi)), mul(transpose(chi_m(chi)), transpose(phi_m(omega))));
  // The detector angles of a pixel separate: the column fixes x, the row the
  // vertical term; rows and columns are tabulated once.
  const double xc = 0.5 * (nh - 1), zc = 0.5 * (nv - 1);
  std::vector<double> xs(static_cast<std::size_t>(nh));
  for (int c = 0; c < nh; ++c) xs[static_cast<std::size_t>(c)] = (xc - c) * det.Horiz_Pitch + det.X_Offset;
  std::vector<double> ys(static_cast<std::size_t>(nv)), zs(static_cast<std::size_t>(nv));
  for (int r = 0; r < nv; ++r) {
    const auto k = static_cast<std::size_t>(r);
    if (det.Kind == 1) {
      const double al = (zc - r) * det.Vert_Pitch / det.Distance;
      ys[k] = det.Distance * std::cos(al) + det.Y_Offset;
      zs[k] = det.Distance * std::sin(al) + det.Z_Offset;
    } else {
      ys[k] = det.Distance + det.Y_Offset;
      zs[k] = (det.Kind == 2 ? -1.0 : 1.0) * (zc - r) * det.Vert_Pitch + det.Z_Offset;
    }
  }
  const double sg = sind(gamma_det), cg = cosd(gamma_det);
  const double il = 1.0 / lambda;
  for (int r = 0; r < nv; ++r) {
    const double y = ys[static_cast<std::size_t>(r)], zz = zs[static_cast<std::size_t>(r)];
    for (int c = 0; c < nh; ++c) {
      const double x = xs[static_cast<std::size_t>(c)];
      // Unit direction of the diffracted beam in the detector's frame, turned by gamma_det.
      double dx = 0.0, dy = 0.0, dz = 0.0;
      if (det.Kind == 3) {
        // Works from sines and cosines directly where pixel_angles goes through degrees. With t =
        // tan(nu), cn = cos(nu).
        const double g = x / y;  // arc over radius
        const double t = zz / y;
        const double cn = 1.0 / std::sqrt(1.0 + t * t);
        dx = std::sin(g) * cn;
        dy = std::cos(g) * cn;
        dz = t * cn;
      } else {
        const double inv = 1.0 / std::sqrt(x * x + y * y + zz * zz);
        dx = x * inv;
        dy = y * inv;
        dz = zz * inv;
      }
      // Turns the direction by gamma_det, subtracts the incident beam (0, 1, 0) and divides by the
      // wavelength. The straight-ahead direction (0, 1, 0) gives q = 0 at gamma_det 0 and (1, -1,
      // 0) / lambda at 90.
      const V3 q{(cg * dx + sg * dy) * il, (-sg * dx + cg * dy - 1.0) * il, dz * il};
      // Rows run slowest: with 256 columns, row 1 and column 2 go to element 258. The counts of a
      // numor frame are ordered the other way, column by column.
      out[static_cast<std::size_t>(r) * static_cast<std::size_t>(nh) + static_cast<std::size_t>(c)] =
          to_f(mul(back, q));
    }
  }
}

void Pixel_Detector_Angles(int mode, float gamma_det, float& gamma, float& nu, float& x, float& z, float& px, float& pz,
                           int& ierr) noexcept {
  ierr = 0;
  const Area_Detector_Type& a = area();
  const double xc = 0.5 * (a.Horiz_Pixels - 1), zc = 0.5 * (a.Vert_Pixels - 1);
  if (mode >= 0) {
    double g = 0.0, n = 0.0;
    // px and pz count from 0 and may be fractional. The x and z returned below are positions on
    // the detector without its offsets, whereas the angles include them.
    if (!pixel_angles(a, gamma_det, px, pz, g, n)) return;
    gamma = f(g);
    nu = f(n);
    x = f((xc - px) * a.Horiz_Pitch);
    z = f((a.Kind == 2 ? -1.0 : 1.0) * (zc - pz) * a.Vert_Pitch);
    return;
  }
  const double g = static_cast<double>(gamma) - gamma_det;
  const double tg = tand(g), tn = tand(nu);
  const double rr = a.Distance;
  const double yc = rr + a.Y_Offset;
  double xx = 0.0, zz = 0.0;
  // A beam going away from the detector has no pixel; the tangents alone
  // would put it on the pixel of the mirrored direction.
  bool miss = cosd(g) * cosd(nu) <= 0.0;
  switch (a.Kind) {
    case 1: {
      const double k = std::sqrt(1.0 + tg * tg);
      // With k = 1 / |cos(g)|, a beam meets the cylinder where R sin(al) + Z_Offset = tn k (R
      // cos(al) + Y_Offset). Collecting terms gives sin(al - atan(tn k)) = s, solved below;
      // without offsets s is 0 and al is simply atan(tn k).
      const double b = tn * k * a.Y_Offset - a.Z_Offset;
      // Offsets beyond the radius leave some directions off the cylinder.
      const double s = b / (rr * std::sqrt(1.0 + tn * tn * (1.0 + tg * tg)));
      if (!(std::fabs(s) <= 1.0)) miss = true;
      const double al = std::atan(tn * k) + std::asin(s);
      zz = rr * al;
      xx = tg * (a.Y_Offset + rr * std::cos(zz / rr)) - a.X_Offset;
      px = f(xc - xx / a.Horiz_Pitch);
      pz = f(zc - zz / a.Vert_Pitch);
      break;
    }
    case 2:
      xx = tg * yc - a.X_Offset;
      // yc / cosd(g) is the horizontal distance from the sample to the struck point, which tan(nu)
      // turns into a height.
      zz = tn * yc / cosd(g) - a.Z_Offset;
      px = f(xc - xx / a.Horiz_Pitch);
      pz = f(zc + zz / a.Vert_Pitch);
      break;
    case 3:
      xx = g * yc * kDeg - a.X_Offset;
      zz = tn * yc - a.Z_Offset;
      px = f(xc - xx / a.Horiz_Pitch);
      pz = f(zc - zz / a.Vert_Pitch);
      break;
    default: miss = false; break;
  }
  x = f(xx);
  z = f(zz);
  // Every comparison with NaN is false: a pixel that is not finite is a miss.
  if (miss || !std::isfinite(px) || !std::isfinite(pz) || pz <= 0.0f || pz >= static_cast<float>(a.Vert_Pixels - 1) ||
      px <= 0.0f || px >= static_cast<float>(a.Horiz_Pixels - 1))
    ierr = -1;
}

void Pixel_Detector_Angles_Curved(int mode, float& gamma, float& nu, float& px, float& pz, int& ierr) noexcept {
  Area_Detector_Type a = area();
  // Works on a copy, so forcing the horizontal-axis cylinder leaves the stored detector as it was.
  a.Kind = 1;
  const double xc = 0.5 * (a.Horiz_Pixels - 1), zc = 0.5 * (a.Vert_Pixels - 1);
  if (mode >= 0) {
    double g = 0.0, n = 0.0;
    // gamma is read as the detector angle and then overwritten with the angle of the pixel.
    pixel_angles(a, gamma, px, pz, g, n);
    gamma = f(g);
    nu = f(n);
    return;
  }
  // The reverse direction takes the beam in the plane x = 0, so the column follows from X_Offset
  // alone and gamma is not read.
  const double p = xc + a.X_Offset / a.Horiz_Pitch;
  px = f(p);
  if (p > 0.0 && p < a.Horiz_Pixels - 1) {
    // The cylinder equation for x = 0: the arc angle is nu minus asin(t), and with no Y or Z
    // offset it is nu itself.
    const double t = (a.Z_Offset * cosd(nu) - a.Y_Offset * sind(nu)) / a.Distance;
    const double z = zc - a.Distance * (nu * kDeg - std::asin(t)) / a.Vert_Pitch;
    pz = f(z);
    if (z > 0.0 && z < a.Vert_Pixels - 1) return;
  }
  // ierr is written on a miss and otherwise left alone, so a caller that tests it must clear it
  // first; TOF_Pixel_Conversion behaves the same way.
  ierr = -1;
}

void TOF_Pixel_Conversion(int mode, float gamma_det, float& lambda, float& nu, float& gamma, float& x, float& z,
                          float& px, float& tch, float& pz, int& ierr) noexcept {
  const TOF_Detector_Type& t = tof();
  // Pixels are counted from the centre here, so px runs from -hx to hx. The halves are integer
  // divisions: 256 gives 128, 255 gives 127.
  const double hx = t.Horiz_Pixels / 2, hz = t.Vert_Pixels / 2;
  if (mode >= 0) {
    if (std::fabs(px) <= hx && std::fabs(pz) <= hz) {
      // x grows with px, opposite to the area detectors.
      const double xx = static_cast<double>(px) * t.Width / t.Horiz_Pixels;
      const double zz = static_cast<double>(pz) * t.Height / t.Vert_Pixels;
      const double bx = t.X_Offset + xx, by = static_cast<double>(t.Distance) + t.Y_Offset, bz = t.Z_Offset + zz;
      x = f(xx);
      z = f(zz);
      gamma = f(atan2d(bx, by) + gamma_det);
      nu = f(atan2d(bz, std::sqrt(bx * bx + by * by)));
      // The flight path is the primary path plus the distance from sample to pixel, so the same
      // time channel means a shorter wavelength towards the detector's edges.
      const double l = std::sqrt(bx * bx + by * by + bz * bz) + t.Primary_Path;
      lambda = f((static_cast<double>(t.Time_Offset) + tch) * t.Time_To_Wave / l);
    } else {
      ierr = -1;
    }
    return;
  }
  const double g = static_cast<double>(gamma) - gamma_det;
  // At 90 degrees or more from the detector's normal the beam never meets its plane, and the
  // tangent would give a mirrored point.
  if (std::fabs(g) >= 90.0) {
    ierr = -1;
    return;
  }
  const double by = static_cast<double>(t.Distance) + t.Y_Offset;
  const double tg = tand(g);
  const double bx = tg * by;
  const double xx = bx - t.X_Offset;
  const double bz = std::sqrt(tg * tg + 1.0) * by * tand(nu);
  const double zz = bz - t.Z_Offset;
  x = f(xx);
  z = f(zz);
  px = f(xx * t.Horiz_Pixels / t.Width);
  pz = f(zz * t.Vert_Pixels / t.Height);
  // Position and pixel have already been written when the beam misses; the time channel, which
  // inverts the wavelength formula above, is written on a hit only.
  if (std::fabs(px) <= hx && std::fabs(pz) <= hz)
    tch = f((std::sqrt(bx * bx + by * by + bz * bz) + t.Primary_Path) * lambda / t.Time_To_Wave - t.Time_Offset);
  else
    ierr = -1;
}

}  // namespace tavelox::rawdata
