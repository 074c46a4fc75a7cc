// Setting angles: four-circle (bisecting, geometry codes, fixed nu), normal
// beam and Laue, and the azimuth (psi) rotations.
#include <cmath>
#include <vector>

#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "foundations/textio_units.h"
#include "rawdata/rawdata_geometry.h"
#include "rawdata/rawdata_geometry_internal.h"

namespace tavelox::rawdata {

using namespace geom;

namespace {

// Finds the motor angles that bring a reflection onto the Ewald sphere in four-circle, normal-beam
// and Laue geometry, and turns a crystal about a scattering vector or a lattice axis. The
// fixed-wavelength routines that start from a vector or hkl take theta from sin(theta) = lambda
// |z| / 2, refuse a null or unreachable vector through ierr, then solve the remaining angles in
// double and round to float on output. The azimuth routines compare a triad fixed in the crystal
// with one fixed in the laboratory; Angles_About_Crystal_Axis chains them, reading psi first and
// then asking for the angles at a shifted psi. Setting_Angles_From_Hkl alone reads the current
// instrument and orientation. The ierr numbers differ from routine to routine.
float f(double x) { return static_cast<float>(x); }

}  // namespace

// ---- Four-circle

void Bisecting_Angles(float lambda, const Vec3<float>& z1, float& tth, float& omega, float& chi, float& phi,
                      int& ierr) noexcept {
  const V3 z = to_d(z1);
  double c = 0.0, p = 0.0;
  chi_phi(z, c, p);
  const double r = norm(z);
  // |z| = 1/d, so this is Bragg's sin(theta). With lambda = 1 and |z| = 1, s = 0.5, giving omega =
  // 30 and tth = 60.
  const double s = 0.5 * lambda * r;
  if (r <= 1.0e-4 || std::fabs(s) > 1.0) {
    ierr = r <= 1.0e-4 ? 1 : 2;
    tth = omega = chi = phi = 0.0f;
    return;
  }
  ierr = 0;
  chi = f(c);
  phi = f(p);
  omega = f(asind(s));
  tth = f(2.0 * asind(s));
}

void Setting_Angles_From_Hkl(const Vec3<float>& h, float& tth, float& omega, float& chi, float& phi, int& ierr,
                             std::optional<float> lambda, const std::optional<Mat3<float>>& ub,
                             std::optional<int> geom) noexcept {
  double lam = 0.0, tmin = 0.0, tmax = 180.0, chimax = 170.0;
  M3 u{};
  int code = 0;
  // The explicit values count only as a complete set. If one is absent, wavelength, UB and limits
  // come from the module state even when lambda or ub was passed; a lone geom is still honoured.
  if (lambda && ub && geom) {
    lam = *lambda;
    u = to_d(*ub);
    code = *geom;
    chimax = code == 2 ? 200.0 : 170.0;
  } else {
    const Instrm_Definition_Type& ins = Current_Instrm();
    lam = Current_Orient().Wave;
    u = to_d(Current_Orient().UB);
    tmin = ins.Ang_Limits[0][0];
    tmax = ins.Ang_Limits[0][1];
    chimax = ins.Ang_Limits[2][1];
    code = geom ? *geom : ins.Geom_Code;
  }
  const V3 z = mul(u, to_d(h));
  const double hn = std::sqrt(z[0] * z[0] + z[1] * z[1]);
  const double r = norm(z);
  const double s = 0.5 * lam * r;
  // A null vector has no diffraction position: refused like a reflection out of reach.
  if (std::fabs(s) > 1.0 || r <= 1.0e-6) {
    // The four angles keep the caller's values here. A 2theta outside the limits, tested further
    // down, also gives 1, but by then omega and tth have been written.
    ierr = 1;
    return;
  }
  ierr = 0;
  const double theta = asind(s);
  omega = f(theta);
  tth = f(2.0 * theta);
  if (2.0 * theta < tmin || 2.0 * theta > tmax) {
    ierr = 1;
    return;
  }
  if (code == 1 || code == 2) {
    double p = atan2d(z[1], z[0]);
    double c = atan2d(z[2], hn);
    // Code 2 takes the equivalent setting on the other side of the chi circle, which leaves the
    // vector in the same place: phi 100, chi 30 becomes phi 280, reduced to -80, and chi 150.
    if (code == 2) {
      p += 180.0;
      c = 180.0 - c;
    }
    if (p > 180.0) p -= 360.0;
    if (p < -180.0) p += 360.0;
    if (c > 180.0)
      c -= 360.0;
    else if (c < -180.0)
      c += 360.0;
    // A chi circle that runs past 180 wants the positive name of the angle. With chimax 200, an
    // elevation of -10 in code 2 gives 190, is reduced to -170 above, lies below 200 - 360 = -160
    // and so returns to 190; -150 stays as it is.
    if (chimax > 180.0 && c < chimax - 360.0 && c >= -180.0) c += 360.0;
    chi = f(c);
    phi = f(p);
  } else if (code == 3) {
    // chi = -90: phi puts z in the y-z plane of the chi-axis frame, omega
    // turns (-z3, -hn) of the omega-axis frame to -theta.
    chi = -90.0f;
    phi = f(atan2d(z[0], -z[1]));
    omega = f(theta + atan2d(-hn, -z[2]));
  } else if (code == 4) {
    // Mirror case of code 3: the opposite chi turns z3 to the other side, so only its sign changes
    // in omega while phi is the same.
    chi = 90.0f;
    phi = f(atan2d(z[0], -z[1]));
    omega = f(theta + atan2d(-hn, z[2]));
  }
}

void Omega_Chi_Phi_Gamma_Fixed_Nu(float lambda, const Vec3<float>& z1, float nu, float& chi, float& phi, float& gamma,
                                  float& omega, int& ierr) noexcept {
  const V3 z = to_d(z1);
  double chi0 = 0.0, p = 0.0;
  chi_phi(z, chi0, p);
  auto fail = [&](int code) {
    ierr = code;
    chi = phi = gamma = omega = 0.0f;
  };
  const double r = norm(z);
  if (r <= 1.0e-4) return fail(1);
  const double s = 0.5 * lambda * r;
  if (std::fabs(s) > 1.0) return fail(2);
  const double theta = asind(s);
  ierr = 0;
  // cos(2theta) = cos(gamma) cos(nu) cannot be solved for gamma when cos(nu) vanishes. A beam
  // along the vertical has 2theta = 90 whatever gamma is, so theta must be 45 within 0.01 and
  // gamma is set to 90; other vectors get -1.
  if (std::fabs(cosd(nu)) <= 1.0e-4) {
    if (theta > 44.99 && theta < 45.01) {
      gamma = 90.0f;
      omega = 90.0f;
      chi = f(red(chi0 - sgn(nu) * 45.0));
      phi = f(p);
      return;
    }
    return fail(-1);
  }
  const double x = cosd(2.0 * theta) / cosd(nu);
  if (std::fabs(x) > 1.0) return fail(-2);
  const double g = acosd(x);
  const V3 q = q_lab(lambda, g, nu);
  gamma = f(g);
  omega = f(atan2d(-q[1], q[0]));
  // |q| = 2 sin(theta) / lambda, so the arcsine is the elevation of q above the horizontal plane.
  // Chi is lowered from the value that makes the vector horizontal by just that much. With nu = 0,
  // gamma equals 2theta.
  chi = f(red(chi0 - asind(lambda * q[2] / (2.0 * sind(theta)))));
  phi = f(p);
}

// ---- Normal beam

void Gamma_Omega_Nu_From_Vector(float lambda, const Vec3<float>& zf, float& gamma, float& omega, float& nu,
                                int& ierr) noexcept {
  const V3 z = to_d(zf);
  gamma = omega = nu = 0.0f;
  const double r = norm(z);
  if (r <= 1.0e-4) {
    ierr = 1;
    return;
  }
  const double s = 0.5 * lambda * r;
  // No wavelength (0, negative or not a number) brings a vector onto the
  // Ewald sphere.
  if (!(lambda > 0.0f) || std::fabs(s) > 1.0) {
    ierr = 2;
    return;
  }
  ierr = 0;
  const double theta = asind(s);
  const double hn = std::sqrt(z[0] * z[0] + z[1] * z[1]);
  // A vector along the omega axis is not moved by omega, and hn is a divisor in the next step.
  if (hn <= 1.0e-10) {
    ierr = -1;
    return;
  }
  // On the Ewald sphere the y component must be -lambda |z|^2 / 2 = -2 sin(theta)^2 / lambda.
  // Omega only turns the horizontal part hn, so m is the sine of the angle needed; above 1 the
  // vector never reaches the sphere (-2).
  const double m = 2.0 * sind(theta) * sind(theta) / (hn * lambda);
  if (m > 1.0) {
    ierr = -2;
    return;
  }
  double om = -asind(m) - atan2d(z[1], -z[0]);
  const V3 t = mul(phi_m(om), z);
  // Two omegas give the required y component; this moves to the one with positive x, which matches
  // the positive gamma returned by acosd. For lambda = 1, z = (1, 0, 0): m = 0.5, the first omega
  // is -210 with x = -0.87, the correction subtracts 120, and -330 reduces to 30. Gamma is then 60
  // and nu 0.
  if (t[0] <= 0.0) om -= 2.0 * atan2d(-t[0], -t[1]);
  om = red(om);
  const double n = asind(lambda * z[2]);
  omega = f(om);
  nu = f(n);
  gamma = f(acosd(cosd(2.0 * theta) / cosd(n)));
}

void Gamma_Omega_Nu_From_Vector_Chi_Phi(float lambda, const Vec3<float>& z1, float chi, float phi, float& gamma,
                                        float& omega, float& nu, int& ierr) noexcept {
  Vec3<float> z{};
  // Chi and phi are fixed settings here: they carry z1 into the omega-axis frame, and the
  // normal-beam solution, with its error codes, then applies unchanged.
  Phi_Frame_To_Omega_Frame(z1, chi, phi, z);
  Gamma_Omega_Nu_From_Vector(lambda, z, gamma, omega, nu, ierr);
}

void Gamma_Omega_Nu_From_Hkl(float lambda, const Mat3<float>& ub, const Vec3<float>& h, int& sense,
                             std::array<float, 4>& angles, int& ierr, const std::optional<Vec3<float>>& offsets,
                             std::optional<float> nu_factor) noexcept {
  angles.fill(0.0f);
  const double fac = nu_factor ? *nu_factor : 1.0;
  // A sense of 0 is replaced by 1 in the caller's variable too. The value multiplies gamma and
  // theta directly, so it has to be +1 or -1.
  if (sense == 0) sense = 1;
  const double n = sense;
  const V3 z = mul(to_d(ub), to_d(h));
  const double r = norm(z);
  if (r < 1.0e-6) {
    ierr = 4;
    return;
  }
  const double s = 0.5 * lambda * r;
  if (std::fabs(s) > 1.0) {
    ierr = 1;
    return;
  }
  ierr = 0;
  const double theta = asind(s);
  const double c = fac * lambda * z[2];
  const double hsq = z[0] * z[0] + z[1] * z[1];
  if (std::fabs(c) > 1.0 || hsq < 1.0e-5) {
    ierr = 2;
    return;
  }
  const double cn = std::sqrt(1.0 - c * c);
  // From lambda^2 hsq = 1 + cn^2 - 2 cn cos(gamma), the squared horizontal length of the
  // scattering vector times lambda. For lambda = 1 and z = (1, 0, 0) with factor 1, cn = 1 and
  // cos(gamma) = 0.5, so gamma is 60 times the sense.
  const double cg = (1.0 - static_cast<double>(lambda) * lambda * hsq + cn * cn) / (2.0 * cn);
  if (std::fabs(cg) > 1.0) {
    ierr = 3;
    return;
  }
  const double a = n * n * cn * std::sqrt(1.0 - cg * cg);
  const double b = 1.0 - cn * cg;
  angles[0] = f(n * acosd(cg));
  // a and b are the sizes of the laboratory x and y components of the scattering vector times
  // lambda; omega is the turn that takes the horizontal part of z onto them. Continuing the
  // example, a = 0.87 and b = 0.5 give omega 30, or -30 for sense -1.
  angles[1] = f(atan2d(n * (z[1] * a + z[0] * b), z[0] * a - z[1] * b));
  angles[2] = f(asind(c));
  angles[3] = f(n * theta);
  // Offsets go to gamma, omega and nu, after the solution succeeded; theta in angles[3] stays the
  // true Bragg angle.
  if (offsets)
    for (int i = 0; i < 3; ++i) angles[i] += (*offsets)[i];
}

void Bisecting_To_Gamma_Omega_Nu(const std::array<float, 4>& a, std::array<float, 3>& g, int& ierr) noexcept {
  ierr = 0;
  const double s = sind(0.5 * a[0]);
  const double e = 2.0 * s * sind(a[2]);
  // Until the range test passes, the output holds the sine of nu, not an angle; g[0] likewise
  // holds the cosine of gamma before its own test. After ierr 1 or 2 the caller finds those
  // numbers there. a[1] is not read, since bisecting geometry is assumed.
  g[2] = f(e);
  if (std::fabs(e) > 1.0) {
    ierr = 1;
    return;
  }
  // s carries the sign of 2theta: a negative 2theta mirrors the vector's
  // height, so nu follows sign(chi) sign(2theta).
  const double n = std::fabs(asind(e)) * sgn(a[2]) * sgn(a[0]);
  g[2] = f(n);
  const double x = cosd(a[0]) / cosd(n);
  g[0] = f(x);
  if (std::fabs(x) > 1.0) {
    ierr = 2;
    return;
  }
  g[0] = f(acosd(x) * sgn(a[0]));
  const double m = 2.0 * s * s / std::sqrt(4.0 * s * s - sind(n) * sind(n));
  // The negated test also catches NaN: 2theta = 0 makes m = 0/0 and ends here with ierr 3.
  if (!(std::fabs(m) <= 1.0)) {
    ierr = 3;
    return;
  }
  // 90 - acosd(m) is the omega that a vector with phi = 0 needs, added to phi because both turns
  // act about the same axis. Angles (60, 30, 0, 10) give m = 0.5 and so gamma 60, omega 10 + 30 =
  // 40, nu 0.
  g[1] = f(a[3] - (acosd(m) - 90.0) * sgn(a[0]));
}

void Gamma_Omega_Nu_To_Bisecting(const std::array<float, 3>& g, std::array<float, 4>& a) noexcept {
  const double tth = acosd(cosd(g[0]) * cosd(g[2])) * sgn(g[0]);
  const double s = sind(0.5 * tth);
  if (std::fabs(s) < 1.0e-12) {
    // No scattering: the crystal angles have no meaning; chi and the
    // turn about phi are taken as 0 so that phi = omega.
    a = {0.0f, 0.0f, 0.0f, g[1]};
    return;
  }
  a[0] = f(tth);
  a[1] = f(0.5 * tth);
  // Height of the vector: 2 s sind(chi) = sind(nu) with s signed as 2theta.
  a[2] = f(std::fabs(asind(sind(g[2]) / (2.0 * s))) * sgn(g[2]) * sgn(tth));
  const double m = 2.0 * s * s / std::sqrt(4.0 * s * s - sind(g[2]) * sind(g[2]));
  // Undoes the last step of Bisecting_To_Gamma_Omega_Nu: gamma 60, omega 40, nu 0 returns phi = 40
  // - 30 = 10, with 2theta 60 and omega 30.
  a[3] = f(g[1] + (acosd(m) - 90.0) * sgn(g[0]));
}

void Laue_Wavelength_And_Angles(const Vec3<float>& zf, float& lambda, float& gamma, float& nu, int& ierr) noexcept {
  const V3 z = to_d(zf);
  // The Ewald condition |z|^2 = -2 z[1] / lambda fixes the wavelength, so z must point against the
  // beam (negative y). For z = (1, -1, 0), k = 2 and s = 2 give lambda 1, nu 0 and gamma 90.
  const double k = -2.0 * z[1];
  const double s = dot(z, z);
  ierr = 0;
  if (k <= 0.0 || s <= 0.0) {
    lambda = gamma = nu = 0.0f;
    ierr = 1;
    return;
  }
  const double lam = k / s;
  lambda = f(lam);
  const double x = lam * z[2];
  if (std::fabs(x) > 1.0) {
    gamma = nu = 0.0f;
    ierr = 1;
    return;
  }
  // A beam exactly along the vertical has no gamma, and cn below would be a zero divisor.
  if (std::fabs(x) == 1.0) {
    nu = x > 0.0 ? 90.0f : -90.0f;
    gamma = 0.0f;
    return;
  }
  const double cn = std::sqrt(1.0 - x * x);
  const double sgm = z[0] * lam / cn;
  if (std::fabs(sgm) > 1.0) {
    gamma = nu = 0.0f;
    ierr = 1;
    return;
  }
  nu = f(asind(x));
  gamma = f(atan2d(sgm, (z[1] * lam + 1.0) / cn));
}

// ---- Azimuth

void Psi_Reference_Vector(const Vec3<float>& h, const Mat3<float>& ub, Vec3<float>& reference, Vec3<float>& vertical,
                          int& ierr) noexcept {
  if (std::fabs(h[0]) + std::fabs(h[1]) + std::fabs(h[2]) < 1.0e-4f) {
    ierr = -1;
    return;
  }
  ierr = 0;
  const V3 c = cross(to_d(h), {0.0, 0.0, 1.0});
  // The reference is the 001 reciprocal axis unless h is parallel to it, where the two would span
  // no plane; then 010 is used. Thus (1, 0, 2) takes 001 and (0, 0, 4) takes 010.
  const V3 s = std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) > 1.0e-4 ? V3{0.0, 0.0, 1.0} : V3{0.0, 1.0, 0.0};
  reference = to_f(mul(to_d(ub), s));
  vertical = {0.0f, 0.0f, 1.0f};
}

namespace {

M3 setting_m(double omega, double chi, double phi) { return mul(phi_m(omega), mul(chi_m(chi), phi_m(phi))); }

// The triads of the reflection in the crystal (T1) and in the laboratory (T2).
bool psi_triads(const Vec3<float>& h, const Vec3<float>& u, const Mat3<float>& ub, double omega, double chi, double phi,
                V3& v, M3& t1, M3& t2) {
  // v is the vector u as it stands in the laboratory at the given angles, so the incoming omega,
  // chi and phi matter to both callers.
  v = mul(setting_m(omega, chi, phi), to_d(u));
  Vec3<float> ref{}, vert{};
  int ierr = 0;
  Psi_Reference_Vector(h, ub, ref, vert, ierr);
  return ierr == 0 && triad(to_d(u), to_d(ref), t1) && triad(v, to_d(vert), t2);
}

}  // namespace

void Angles_At_Psi(const Vec3<float>& h, const Vec3<float>& u, float psi, const Mat3<float>& ub, float& omega,
                   float& chi, float& phi, int& ierr) noexcept {
  V3 v{};
  M3 t1{}, t2{};
  if (!psi_triads(h, u, ub, omega, chi, phi, v, t1, t2)) {
    ierr = -1;
    return;
  }
  ierr = 0;
  const M3 r = mul(mul(t2, psi_m(psi)), transpose(t1));
  // Away from chi 0 and 180 the third column and third row of OMEGA CHI PHI hold sin(chi) times
  // the sines and cosines of omega and phi. The root is taken positive, so chi falls in 0 to 180.
  // Nearer the poles those elements are rounding noise and cannot give angles.
  if (std::fabs(r[2][2]) < 1.0 - 1.0e-12) {
    omega = f(atan2d(-r[1][2], r[0][2]));
    chi = f(atan2d(std::sqrt(r[0][2] * r[0][2] + r[1][2] * r[1][2]), r[2][2]));
    phi = f(atan2d(-r[2][1], -r[2][0]));
  } else {
    // chi at 0 or 180: only omega -/+ phi is fixed; omega is chosen from v.
    const double om = atan2d(-v[1], v[0]) + 90.0;
    // r[0][1] and r[1][1] are the sine and cosine of omega + phi at chi 0, but of omega - phi at
    // chi 180, hence the sign. With 20 from the matrix and om = 50, phi is -30 at chi 0 and 30 at
    // chi 180.
    const double sg = r[2][2] < 0.0 ? -1.0 : 1.0;
    omega = f(om);
    chi = r[2][2] > 0.0 ? 0.0f : 180.0f;
    phi = f(red((atan2d(r[0][1], r[1][1]) - om) * sg));
  }
}

void Psi_From_Angles(const Vec3<float>& h, const Vec3<float>& u, float omega, float chi, float phi,
                     const Mat3<float>& ub, float& psi, int& ierr) noexcept {
  V3 v{};
  M3 t1{}, t2{};
  if (!psi_triads(h, u, ub, omega, chi, phi, v, t1, t2)) {
    ierr = -1;
    return;
  }
  ierr = 0;
  // Inverts the product built in Angles_At_Psi: stripping both triads from the setting matrix
  // leaves the bare psi rotation.
  const M3 m = mul(mul(transpose(t2), setting_m(omega, chi, phi)), t1);
  psi = f(atan2d(-m[1][2], m[1][1]));
}

void Psi_Scan_Angles(const Vec3<float>& u, float a, float psi1, float psi2, int n,
                     const std::array<std::array<float, 3>, 2>& limits, std::vector<float>& psi,
                     std::vector<float>& omega, std::vector<float>& chi, std::vector<float>& phi, std::vector<bool>& ok,
                     Mat3<float>* m) {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  psi.assign(count, 0.0f);
  omega.assign(count, 0.0f);
  chi.assign(count, 0.0f);
  phi.assign(count, 0.0f);
  ok.assign(count, false);
  // Both ends are included: 0 to 90 with n = 4 steps by 30. A single point has step 0, which
  // avoids dividing by n - 1 = 0.
  const double step = n > 1 ? (static_cast<double>(psi2) - psi1) / (n - 1) : 0.0;
  const Vec3<float> w{0.0f, f(sind(a)), f(cosd(a))};
  Mat3<float> m0{};
  // m0 turns u onto w, the direction in the y-z plane at angle a from z. Each step then adds a
  // rotation about w, which leaves u in place.
  geometry::Rotation_Between_Vectors(u, w, m0);
  if (m != nullptr) *m = m0;
  auto inside = [&](float o, float c, float p) {
    const float v[3] = {o, c, p};
    for (int k = 0; k < 3; ++k)
      if (v[k] < limits[0][k] || v[k] > limits[1][k]) return false;
    return true;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const float p = f(psi1 + static_cast<double>(i) * step);
    const Mat3<float> pm = to_f(mul(to_d(cell::Rotation_About_Axis(w, p)), to_d(m0)));
    float om = 0.0f, ch = 0.0f, ph = 0.0f;
    // The library's flag is sticky; each step is judged on its own.
    geometry::Clear_Error_Geometry();
    geometry::Get_OmegaChiPhi(pm, om, ch, ph, "D");
    if (geometry::Geometry_Error) {
      textio::write_record(textio::kStdOut, geometry::Geometry_Error_Text.trimmed());
      geometry::Clear_Error_Geometry();
      continue;
    }
    if (inside(om, ch, ph)) {
      omega[i] = om;
      chi[i] = ch;
      phi[i] = ph;
      psi[i] = p;
      // This equivalent setting, omega and phi turned by 180 with chi negated, describes the same
      // orientation and is tried when the first breaks a limit. If both fail, the first set of
      // angles is still stored, but ok stays false and psi stays 0.
      ok[i] = true;
    } else if (inside(Angle_Within_180(om + 180.0f), Angle_Within_180(-ch), Angle_Within_180(ph + 180.0f))) {
      omega[i] = om + 180.0f;
      chi[i] = -ch;
      phi[i] = ph + 180.0f;
      psi[i] = p;
      ok[i] = true;
    } else {
      omega[i] = om;
      chi[i] = ch;
      phi[i] = ph;
    }
  }
}

void Angles_About_Crystal_Axis(float lambda, const Vec3<float>& z1, const Mat3<float>& ub, Vec3<float>& uvw, float& psi,
                               float& chi, float& phi, float& gamma, float& omega, float& nu, int& ierr) noexcept {
  auto fail = [&](int code) {
    ierr = code;
    psi = chi = phi = gamma = omega = nu = 0.0f;
  };
  // The columns of UB are reciprocal axes, so its inverse transpose takes lattice indices uvw to
  // the direct-space direction in the phi-axis frame.
  V3 d = mul(inverse(transpose(to_d(ub))), to_d(uvw));
  const double dd = dot(d, d);
  if (!(dd > 0.0)) return fail(-1);
  for (double& c : d) c /= std::sqrt(dd);
  const V3 z = to_d(z1);
  double p0 = dot(z, d);
  if (p0 < 0.0) {
    for (double& c : d) c = -c;
    // The axis is reversed in the caller's uvw as well, so that the projection of z on it is never
    // negative and the returned angles belong to the returned uvw.
    for (float& c : uvw) c = -c;
    p0 = -p0;
  }
  const double r = norm(z);
  if (r <= 1.0e-4) return fail(1);
  const double x = 0.5 * lambda * r;
  if (!(lambda > 0.0f) || std::fabs(x) > 1.0) return fail(2);
  const double theta = asind(x);
  const double p = lambda * p0;
  if (p > 1.0) return fail(-1);
  const double g = std::fabs(theta) <= 45.0 ? asind(p) : 180.0 - asind(p);
  double n = 0.0;
  // At p = 1, cos(g) is zero and the quotient undefined, so nu stays 0.
  if (p < 1.0) {
    const double c = cosd(2.0 * theta) / cosd(g);
    if (std::fabs(c) > 1.0) return fail(-2);
    n = acosd(c);
  }
  double c0 = 0.0, f0 = 0.0;
  // chi c0 and phi f0 lay the axis along x of the omega-axis frame. Turning about it then leaves x
  // alone and changes only the y-z part of z.
  chi_phi(d, c0, f0);
  const double om = g;
  float psi0 = 0.0f;
  int e = 0;
  const Vec3<float> df = to_f(d);
  Psi_From_Angles(uvw, df, f(om), f(c0), f(f0), ub, psi0, e);
  if (e != 0) return fail(-1);
  const V3 t = mul(chi_m(c0), mul(phi_m(f0), z));
  const double beta = atan2d(t[2], t[1]);
  const V3 s = mul(transpose(phi_m(om)), q_lab(lambda, g, n));
  const double alpha = atan2d(s[2], s[1]);
  // beta is where z lies around the axis, alpha where the diffracting vector has to lie in the
  // same frame; their difference is the turn still missing from psi0.
  const double ps = red(psi0 + alpha - beta);
  float o = f(om), ch = f(c0), ph = f(f0);
  Angles_At_Psi(uvw, df, f(ps), ub, o, ch, ph, e);
  if (e != 0) return fail(-1);
  ierr = 0;
  psi = f(ps);
  chi = ch;
  phi = ph;
  omega = o;
  gamma = f(g);
  nu = f(n);
}

}  // namespace tavelox::rawdata
