// Frames, rotation matrices, scattering vectors, Bragg relations, UB matrices
// from reflections and the cell of a UB matrix.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "rawdata/rawdata_geometry.h"
#include "rawdata/rawdata_geometry_internal.h"

namespace tavelox::rawdata {

using namespace geom;

namespace {

// Converts vectors between the laboratory, omega and phi frames, derives scattering vectors,
// d-spacings and theta, and builds UB matrices from reflections or takes a cell back out of one.
// The public functions take and return single precision, while the arithmetic in between runs in
// double on V3 and M3. The routes to a UB matrix meet in UB_From_Two_Vectors, which matches two
// orthonormal triads made by geom::triad. Nothing is kept between calls; failures come back
// through ierr, or through ok and msg.
float f(double x) { return static_cast<float>(x); }

void set_m(Mat3<float>& m, const M3& d) { m = to_f(d); }

}  // namespace

// Builds right-handed orthonormal axes as the columns of t: p along p0, w along p0 x q0, and q = w
// x p, which lies in their common plane on q0's side. For p0 = (2,0,0) and q0 = (1,1,0) the
// columns are (1,0,0), (0,1,0) and (0,0,1). When it returns false, t is left untouched.
bool geom::triad(const V3& p0, const V3& q0, M3& t) {
  const double sp = dot(p0, p0);
  if (sp <= 0.0) return false;
  const V3 p{p0[0] / std::sqrt(sp), p0[1] / std::sqrt(sp), p0[2] / std::sqrt(sp)};
  V3 w = cross(p, q0);
  // Since p has unit length, sw is |q0|^2 times the squared sine of the angle between the vectors.
  // The bound below therefore means about 1e-6 rad whatever the length of q0, and a zero q0 is
  // refused as well (0 <= 0).
  const double sw = dot(w, w);
  // Parallel within rounding counts as parallel.
  if (sw <= 1.0e-12 * dot(q0, q0)) return false;
  for (double& c : w) c /= std::sqrt(sw);
  V3 q = cross(w, p);
  const double sq = dot(q, q);
  if (sq <= 0.0) return false;
  for (double& c : q) c /= std::sqrt(sq);
  for (int i = 0; i < 3; ++i) {
    t[i][0] = p[i];
    t[i][1] = q[i];
    t[i][2] = w[i];
  }
  return true;
}

// ---- Frames

float Angle_Within_180(float a) noexcept {
  // Whole turns are added or taken off one at a time, and both ends of the range are kept: 540
  // becomes 180 and -540 becomes -180.
  double d = a;
  while (true) {
    if (d > 180.0)
      d -= 360.0;
    else if (d < -180.0)
      d += 360.0;
    else
      break;
  }
  return f(d);
}

float Turn_Reduction(float d) noexcept { return f(red(d)); }

void Phi_Rotation_Matrix(float a, Mat3<float>& m) noexcept { set_m(m, phi_m(a)); }
void Chi_Rotation_Matrix(float a, Mat3<float>& m) noexcept { set_m(m, chi_m(a)); }
void Psi_Rotation_Matrix(float a, Mat3<float>& m) noexcept { set_m(m, psi_m(a)); }

// A zero vector is left as it is and reported with ierr = -1.
void Normalize_Vector(Vec3<float>& v, int& ierr) noexcept {
  const V3 d = to_d(v);
  const double s = dot(d, d);
  if (s <= 0.0) {
    ierr = -1;
    return;
  }
  const double r = std::sqrt(s);
  v = to_f(V3{d[0] / r, d[1] / r, d[2] / r});
  ierr = 0;
}

// Phi is applied first and chi second; Omega_Frame_To_Phi_Frame undoes them in the opposite order,
// with the transposes serving as inverses of the rotations.
void Phi_Frame_To_Omega_Frame(const Vec3<float>& v, float chi, float phi, Vec3<float>& w) noexcept {
  w = to_f(mul(chi_m(chi), mul(phi_m(phi), to_d(v))));
}
void Omega_Frame_To_Phi_Frame(const Vec3<float>& v, float chi, float phi, Vec3<float>& w) noexcept {
  w = to_f(mul(transpose(phi_m(phi)), mul(transpose(chi_m(chi)), to_d(v))));
}
// Omega turns about the same axis as phi, which is why phi_m is used for both angles.
void Lab_To_Omega_Frame(const Vec3<float>& v, float omega, Vec3<float>& w) noexcept {
  w = to_f(mul(transpose(phi_m(omega)), to_d(v)));
}
void Omega_Frame_To_Lab(const Vec3<float>& v, float omega, Vec3<float>& w) noexcept {
  w = to_f(mul(phi_m(omega), to_d(v)));
}
// Undoes omega, then chi, then phi. This order must stay the mirror image of Phi_Frame_To_Lab, or
// a round trip no longer gives the vector back.
void Lab_To_Phi_Frame(const Vec3<float>& v, float omega, float chi, float phi, Vec3<float>& w) noexcept {
  const V3 a = mul(transpose(phi_m(omega)), to_d(v));
  w = to_f(mul(transpose(phi_m(phi)), mul(transpose(chi_m(chi)), a)));
}
void Phi_Frame_To_Lab(const Vec3<float>& v, float omega, float chi, float phi, Vec3<float>& w) noexcept {
  w = to_f(mul(phi_m(omega), mul(chi_m(chi), mul(phi_m(phi), to_d(v)))));
}
void Chi_Phi_Of_Vector(const Vec3<float>& v, float& chi, float& phi) noexcept {
  double c = 0.0, p = 0.0;
  chi_phi(to_d(v), c, p);
  chi = f(c);
  phi = f(p);
}

// ---- Scattering vectors

void Scattering_Vector_Gamma_Nu(float lambda, float gamma, float nu, Vec3<float>& q) noexcept {
  q = to_f(q_lab(lambda, gamma, nu));
}
void Scattering_Vector_Gamma_Omega_Nu(float lambda, float gamma, float omega, float nu, Vec3<float>& z) noexcept {
  z = to_f(mul(transpose(phi_m(omega)), q_lab(lambda, gamma, nu)));
}
void Scattering_Vector_Gamma_Omega_Chi_Phi(float lambda, float gamma, float omega, float chi, float phi,
                                           Vec3<float>& z) noexcept {
  // The in-plane case, nu = 0. The callee takes chi and phi before gamma and omega, unlike this
  // function, and since they are plain floats a swap would compile.
  Scattering_Vector_Gamma_Omega_Nu_Chi_Phi(lambda, chi, phi, gamma, omega, 0.0f, z);
}
void Scattering_Vector_Gamma_Omega_Nu_Chi_Phi(float lambda, float chi, float phi, float gamma, float omega, float nu,
                                              Vec3<float>& z) noexcept {
  const V3 w = mul(transpose(phi_m(omega)), q_lab(lambda, gamma, nu));
  z = to_f(mul(transpose(phi_m(phi)), mul(transpose(chi_m(chi)), w)));
}
void Scattering_Vector_Four_Circle(float lambda, float tth, float omega, float chi, float phi,
                                   Vec3<float>& z) noexcept {
  const double th = 0.5 * tth;
  const double dstar = 2.0 * sind(th) / lambda;
  // Offset of omega from the bisecting position. With lambda = 1, tth = 60, omega = 30 and chi =
  // phi = 0, th is 30, dstar is 1, w is 0 and z is (1,0,0); chi = 90 turns it to (0,0,1).
  const double w = omega - th;
  z = to_f(V3{dstar * (cosd(w) * cosd(chi) * cosd(phi) - sind(w) * sind(phi)),
              dstar * (cosd(w) * cosd(chi) * sind(phi) + sind(w) * cosd(phi)), dstar * cosd(w) * sind(chi)});
}

// Uses d = 1/|z| and sin(theta) = lambda |z| / 2. ierr = 1 means z is too short to give a
// d-spacing, and ierr = 2 that the wavelength cannot reach it; in the second case d is still
// valid. For lambda = 1, |z| = 1 gives d = 1 and theta = 30, while |z| = 3 gives a sine of 1.5 and
// ierr = 2.
void D_Spacing_And_Theta(float lambda, const Vec3<float>& z, float& d, float& theta, int& ierr) noexcept {
  const double r = norm(to_d(z));
  if (r <= 1.0e-4) {
    ierr = 1;
    d = 0.0f;
    theta = 0.0f;
    return;
  }
  d = f(1.0 / r);
  const double s = 0.5 * lambda * r;
  if (std::fabs(s) > 1.0) {
    ierr = 2;
    theta = 0.0f;
    return;
  }
  ierr = 0;
  theta = f(asind(s));
}

void D_Spacing_And_Theta_Cell(float lambda, const Vec3<float>& hkl, const std::array<float, 6>& cell, float& d,
                              float& theta, int& ierr) noexcept {
  const double u = hkl[0] / static_cast<double>(cell[0]);
  const double v = hkl[1] / static_cast<double>(cell[1]);
  const double w = hkl[2] / static_cast<double>(cell[2]);
  const double ca = cosd(cell[3]), cb = cosd(cell[4]), cg = cosd(cell[5]);
  // Squared cell volume divided by (abc)^2. It is 1 for a cell with right angles and falls to 0
  // when the three axes lie in one plane, where the division by dd below would break down.
  const double dd = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
  if (dd == 0.0 || std::fabs(dd) < 1.0e-12) {
    ierr = -1;
    d = 0.0f;
    theta = 0.0f;
    return;
  }
  // s is 1/d^2 for a general cell. With right angles the cross terms vanish: a = b = c = 5 and hkl
  // = (1,0,0) give u = 0.2, s = 0.04 and d = 5.
  const double s = ((1.0 - ca * ca) * u * u + (1.0 - cb * cb) * v * v + (1.0 - cg * cg) * w * w +
                    2.0 * u * v * (ca * cb - cg) + 2.0 * u * w * (ca * cg - cb) + 2.0 * v * w * (cb * cg - ca)) /
                   dd;
  // hkl = (0,0,0) ends here with d = 0 and ierr = 1, before the square root is used as a divisor.
  if (s <= 0.0) {
    d = f(s);
    ierr = 1;
    theta = 0.0f;
    return;
  }
  const double dv = 1.0 / std::sqrt(s);
  d = f(dv);
  const double x = lambda / (2.0 * dv);
  if (std::fabs(x) > 1.0) {
    ierr = 2;
    theta = 0.0f;
    return;
  }
  theta = f(asind(x));
  ierr = 0;
}

// ---- UB matrices

void Busing_Levy_B_Matrix(const cell::Cell_Type& c, Mat3<float>& b) noexcept {
  const auto& rl = c.Recip_Lengths;
  const auto& ra = c.Recip_Angles;
  // The columns are a*, b* and c* in a Cartesian frame with x along a* and b* in the xy plane,
  // hence the zeros below the diagonal. The last element is 1/c, so lengths carry no factor 2 pi.
  // Right angles reduce the matrix to diag(1/a, 1/b, 1/c).
  const M3 m{{{rl[0], rl[1] * cosd(ra[2]), rl[2] * cosd(ra[1])},
              {0.0, rl[1] * sind(ra[2]), -rl[2] * sind(ra[1]) * cosd(c.Cell_Angles[0])},
              {0.0, 0.0, 1.0 / static_cast<double>(c.Cell_Lengths[2])}}};
  b = to_f(m);
}

// Works in place: p becomes the unit vector and q the second axis, so the caller's q is replaced.
// The columns of t are p, q and their normal.
void Orthonormal_Triad(Vec3<float>& p, Vec3<float>& q, Mat3<float>& t, int& ierr) noexcept {
  V3 pd = to_d(p);
  const double sp = dot(pd, pd);
  ierr = 0;
  if (sp <= 0.0) {
    ierr = -1;
  } else {
    for (double& c : pd) c /= std::sqrt(sp);
    p = to_f(pd);
  }
  V3 w = cross(pd, to_d(q));
  const double sw = dot(w, w);
  if (sw <= 0.0) {
    ierr = -1;
  } else {
    for (double& c : w) c /= std::sqrt(sw);
    ierr = 0;
  }
  V3 tv = cross(w, pd);
  const double st = dot(tv, tv);
  // This test settles the result: a zero p, or a q parallel to it, makes w zero and with it tv.
  // Then q is returned as zero and t is not written.
  if (st <= 0.0) {
    q = to_f(tv);
    ierr = -1;
    return;
  }
  for (double& c : tv) c /= std::sqrt(st);
  ierr = 0;
  q = to_f(tv);
  for (int i = 0; i < 3; ++i) {
    t[i][0] = f(pd[i]);
    t[i][1] = f(tv[i]);
    t[i][2] = f(w[i]);
  }
}

// U turns the triad of B h1 and B h2 onto the triad of u1 and u2, and UB = U B. The direction of
// h1 is met exactly, while h2 just fixes the plane, so small errors in the measured angle fall on
// the second vector. The lengths of u1 and u2 do not matter.
void UB_From_Two_Vectors(const Mat3<float>& b, const Vec3<float>& h1, const Vec3<float>& h2, const Vec3<float>& u1,
                         const Vec3<float>& u2, Mat3<float>& ub, int& ierr) noexcept {
  const M3 bd = to_d(b);
  M3 tc{}, tp{};
  if (!triad(mul(bd, to_d(h1)), mul(bd, to_d(h2)), tc) || !triad(to_d(u1), to_d(u2), tp)) {
    // A failed call hands back a zero matrix, not the caller's old one.
    ub = Mat3<float>{};
    ierr = -1;
    return;
  }
  ub = to_f(mul(mul(tp, transpose(tc)), bd));
  ierr = 0;
}

namespace {

// Linear dependence does not depend on the axes, so the test may run directly on indices. A zero
// vector counts as collinear with everything.
bool collinear(const V3& a, const V3& b) {
  const V3 c = cross(a, b);
  const double scale = norm(a) * norm(b);
  return scale <= 0.0 || norm(c) <= 1.0e-6 * scale;
}

double recip_norm(const Mat3<float>& gr, const V3& h) { return std::sqrt(dot(h, mul(to_d(gr), h))); }

// Two reflections of the equatorial plane in diffraction position: the second
// at omega, the first a12 away about z.
void ub_from_pair(float lambda, const cell::Cell_Type& cell, const V3& h1, const V3& h2, double omega, bool first_fixed,
                  Mat3<float>& ub, bool& ok, std::string& msg) {
  // r1 and r2 are 1/d from the reciprocal metric, and sin(theta) = lambda r / 2 gives the Bragg
  // angles.
  const double r1 = recip_norm(cell.GR, h1), r2 = recip_norm(cell.GR, h2);
  const double t1 = asind(0.5 * lambda * r1), t2 = asind(0.5 * lambda * r2);
  const double a12 = acosd(dot(h1, mul(to_d(cell.GR), h2)) / (r1 * r2));
  // In the laboratory frame a reflecting vector lies theta below the x axis: lambda = 1 and r1 = 1
  // give t1 = 30 and q1 = (0.866, -0.5, 0).
  const V3 q1{r1 * cosd(t1), -r1 * sind(t1), 0.0};
  const V3 q2{r2 * cosd(t2), -r2 * sind(t2), 0.0};
  V3 w1{}, w2{};
  // first_fixed puts h1 at omega instead of h2. The theta terms cancel the different starting
  // angles, so w1 and w2 stay a12 apart: omega = 20, a12 = 90, t1 = 10 and t2 = 15 place w1 at 20
  // - 10 = 10 and w2 at 115 - 15 = 100 degrees.
  if (first_fixed) {
    w1 = mul(transpose(phi_m(omega)), q1);
    w2 = mul(transpose(phi_m(omega + a12 - t1 + t2)), q2);
  } else {
    w2 = mul(transpose(phi_m(omega)), q2);
    w1 = mul(transpose(phi_m(omega + a12 + t1 - t2)), q1);
  }
  int ierr = 0;
  UB_From_Two_Vectors(cell.BL_M, to_f(h1), to_f(h2), to_f(w1), to_f(w2), ub, ierr);
  // ok is only ever lowered here, so callers must set it to true beforehand.
  if (ierr != 0) {
    ok = false;
    msg = "Error in the calculation of UB-matrix ";
  }
}

}  // namespace

void UB_From_Two_Reflections(float lambda, const cell::Cell_Type& cell, const Vec3<float>& h1, const Vec3<float>& h2,
                             float omega, Mat3<float>& ub, bool& ok, std::string& msg) {
  ok = true;
  msg = " ";
  if (collinear(to_d(h1), to_d(h2))) {
    ok = false;
    msg = "The two provided reflections are co-linear, no UB-matrix can be calculated";
    return;
  }
  // false: omega belongs to the second reflection.
  ub_from_pair(lambda, cell, to_d(h1), to_d(h2), omega, false, ub, ok, msg);
}

void UB_From_Reflection_And_Zone(float lambda, const cell::Cell_Type& cell, cell::Lattice_Plane_Type& zone,
                                 const Vec3<float>& h, float omega, Mat3<float>& ub, bool& ok, std::string& msg) {
  ok = true;
  msg = " ";
  // The zone law: h belongs to the zone when this sum is 0. Zone (0,0,1) accepts (1,0,0) and
  // refuses (1,0,1), whose sum is 1.
  const double x = zone.hkl[0] * static_cast<double>(h[0]) + zone.hkl[1] * static_cast<double>(h[1]) +
                   zone.hkl[2] * static_cast<double>(h[2]);
  if (std::fabs(x) > 0.01) {
    ok = false;
    msg = "The given reflection: ";
    for (float v : h) msg += textio::fmt_f(v, 8, 3);
    msg += " is not perpendicular to: ";
    for (int v : zone.hkl) msg += textio::fmt_f(static_cast<float>(v), 8, 3);
    return;
  }
  // Copied because zone itself is handed to the same call as a modifiable argument.
  const Vec3<int> index = zone.hkl;
  cell::Plane_Basis_From_Hkl(1.0f, index, cell, zone, ok);
  if (!ok) {
    msg = "Error in the calculation of reflection plane ";
    return;
  }
  V3 h2{static_cast<double>(zone.v1[0]), static_cast<double>(zone.v1[1]), static_cast<double>(zone.v1[2])};
  // If the first basis vector runs along h, it cannot fix the orientation, and the second is
  // taken.
  if (collinear(to_d(h), h2))
    h2 = {static_cast<double>(zone.v2[0]), static_cast<double>(zone.v2[1]), static_cast<double>(zone.v2[2])};
  ub_from_pair(lambda, cell, to_d(h), h2, omega, true, ub, ok, msg);
}

void Cell_From_UB(const Mat3<float>& ub, std::optional<int> unit, std::array<float, 6>* direct,
                  std::array<float, 6>* recip) {
  const M3 u = to_d(ub);
  // U is a rotation and drops out of (UB)^T UB, which leaves the reciprocal metric tensor; its
  // inverse is the direct one. UB = diag(0.2, 0.1, 0.1) gives reciprocal lengths 0.2, 0.1, 0.1 and
  // direct lengths 5, 10, 10.
  const M3 gs = mul(transpose(u), u);
  auto params = [](const M3& g) {
    std::array<double, 6> p{};
    for (int j = 0; j < 3; ++j) p[j] = std::sqrt(std::max(0.0, g[j][j]));
    p[3] = acosd(g[1][2] / (p[1] * p[2]));
    p[4] = acosd(g[2][0] / (p[2] * p[0]));
    p[5] = acosd(g[0][1] / (p[0] * p[1]));
    return p;
  };
  const std::array<double, 6> rp = params(gs);
  const std::array<double, 6> dp = params(inverse(gs));
  if (direct != nullptr)
    for (int i = 0; i < 6; ++i) (*direct)[i] = f(dp[i]);
  if (recip != nullptr)
    for (int i = 0; i < 6; ++i) (*recip)[i] = f(rp[i]);
  // Without a unit the function has done its work once the requested arrays are filled; the rest
  // is printing.
  if (!unit) return;
  const int un = *unit;
  using textio::fmt_e;
  using textio::fmt_f;
  auto put3 = [](std::string& s, const auto& v, int b, int w, int d) {
    for (int i = b; i < b + 3; ++i) s += fmt_f(f(v[i]), w, d);
  };
  textio::write_record(un, "");
  textio::write_record(un, " => Parameters deduced from the UB matrix ");
  std::string s = " => Direct     cell dimensions: ";
  put3(s, dp, 0, 12, 5);
  s += "    ";
  put3(s, dp, 3, 9, 4);
  textio::write_record(un, s);
  s = " => Reciprocal cell dimensions: ";
  put3(s, rp, 0, 12, 8);
  s += "    ";
  put3(s, rp, 3, 9, 4);
  textio::write_record(un, s);
  textio::write_record(un, "");
  textio::write_record(un, " =>  Inverse of UB-Matrix ");
  textio::write_record(un, "");
  textio::write_record(un, "             X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)");
  const M3 inv = inverse(u);
  const char* hkl[3] = {"          H", "          K", "          L"};
  for (int i = 0; i < 3; ++i) {
    s = hkl[i];
    put3(s, inv[i], 0, 14, 8);
    textio::write_record(un, s);
  }
  // Angles between the reciprocal axes and the frame axes; a cosine just
  // above 1 (rounding) is reported and shown as 0 degrees.
  std::array<std::array<double, 3>, 3> ang{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // rp[j] is the length of column j, so the quotient is a direction cosine. Rounding to float
      // first lets a tiny excess collapse to exactly 1.
      const double x = f(u[i][j] / rp[j]);
      if (x > 1.0) {
        textio::write_record(un, " Error x >1.0! Values of x,ub,acal: " + fmt_e(f(x), 12, 4) +
                                     fmt_e(f(u[i][j]), 12, 4) + fmt_e(f(rp[j]), 12, 4));
        ang[i][j] = 0.0;
      } else {
        ang[i][j] = acosd(x);
      }
    }
  textio::write_record(un, "");
  textio::write_record(un, "    With all diffractometer angles set to 0, the angles between the ");
  textio::write_record(un, "    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...");
  const char* lab[3] = {"    (A*-X  B*-X  C*-X)  (", "    (A*-Y  B*-Y  C*-Y)  (", "    (A*-Z  B*-Z  C*-Z)  ("};
  for (int i = 0; i < 3; ++i) {
    s = lab[i];
    put3(s, ang[i], 0, 12, 4);
    s += ")";
    textio::write_record(un, s);
  }
}

}  // namespace tavelox::rawdata
