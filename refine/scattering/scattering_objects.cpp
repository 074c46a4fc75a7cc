// Form factors of atoms and extended objects that stand in place of atoms:
// anomalous terms given per atom ("ANOM"), spherical shells ("SPHS"), solid
// spheres ("SPHE"), the multipole keywords (unit factor), and uniform
// spheroids ("ELLI"), cylinders ("CYLI") and boxes ("PARA") with refinable
// orientation. Q = 4 pi sin(theta)/lambda in 1/Angstrom, sizes in Angstrom,
// angles in radians. Every formula is written in a form that stays exact on
// and near the object's axes and at small Q (sinc, J1(x)/x and the sphere
// function by series). Each shape object keeps its own slot for the run; the
// 101st stops the job. Sphere and spheroid transforms: Guinier & Fournet,
// Small-Angle Scattering of X-rays (1955), ch. 2.
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_internal.h"
#include "refine/scattering/scattering_objects.h"

namespace refine::scattering {
namespace {

constexpr int kListingUnit = 7;
constexpr double kFourPi = 12.566370614359172;
constexpr double kTwoPiD = 6.283185307179586;

Object_Tables_Type& tables() noexcept {
  static Object_Tables_Type t;
  return t;
}

bool keyword_is(std::string_view a, std::string_view k) noexcept {
  for (std::size_t i = 0; i < 4; ++i) {
    char c = i < a.size() ? a[i] : ' ';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != k[i]) return false;
  }
  return true;
}

using Mat3 = std::array<std::array<double, 3>, 3>;

// R = Rz(phi) Ry(theta) Rz(chi), and its partials by phi and by theta.
Mat3 mat_mul(const Mat3& a, const Mat3& b) noexcept {
  Mat3 c{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}
Mat3 rz(double a, bool derivative) noexcept {
  const double c = std::cos(a), s = std::sin(a);
  if (derivative) return Mat3{{{-s, -c, 0.0}, {c, -s, 0.0}, {0.0, 0.0, 0.0}}};
  return Mat3{{{c, -s, 0.0}, {s, c, 0.0}, {0.0, 0.0, 1.0}}};
}
Mat3 ry(double a, bool derivative) noexcept {
  const double c = std::cos(a), s = std::sin(a);
  if (derivative) return Mat3{{{-s, 0.0, c}, {0.0, 0.0, 0.0}, {-c, 0.0, -s}}};
  return Mat3{{{c, 0.0, s}, {0.0, 1.0, 0.0}, {-s, 0.0, c}}};
}
Mat3 orientation(double phi, double theta, double chi, int by = -1) noexcept {
  return mat_mul(mat_mul(rz(phi, by == 0), ry(theta, by == 1)), rz(chi, by == 2));
}

// J1(x)/x and its slope -J2(x)/x, by series below |x| = 0.5.
void bessel_j1_over_x(double x, double& v, double& slope) noexcept {
  if (std::fabs(x) < 0.5) {
    // J1(x)/x = sum_k c_k x^2k, c_k = (-1)^k / (2^(2k+1) k! (k+1)!); slope sum 2k c_k x^(2k-1).
    double c = 0.5, xp = 1.0, xm = 0.0, sum = 0.0, dsum = 0.0;
    for (int k = 0; k < 10; ++k) {
      sum += c * xp;
      dsum += 2.0 * k * c * xm;
      xm = xp * x;
      xp *= x * x;
      c *= -0.25 / (static_cast<double>(k + 1) * static_cast<double>(k + 2));
    }
    v = sum;
    slope = dsum;
    return;
  }
  // The C library's integer orders: they write no shared state (the
  // general-order functions of the standard library set the sign of the
  // gamma function, a global, as they go, which sums on several threads
  // must not) and take a negative argument (J1 odd, J2 even).
  const double j1 = ::j1(x), j2 = ::jn(2, x);
  v = j1 / x;
  slope = -j2 / x;
}

double bessel_j0(double x) noexcept { return ::j0(std::fabs(x)); }

void put_label_value(std::string& line, std::string_view label, float v, int w) {
  line += label;
  tavelox::textio::put_f(line, v, w, 3);
}

void description_lines(int g, std::string_view keyword) {
  const auto& a = job::Atom(g);
  auto out = [](const std::string& s) { tavelox::textio::write_record(kListingUnit, s); };
  auto item = [&](int i) { return a.P[static_cast<std::size_t>(i - 1)]; };
  out("");
  std::string line = " ==> ";
  line += a.Label.view();
  line += "    ";
  for (int i = 1; i <= 3; ++i) tavelox::textio::put_f(line, item(i), 8, 5);
  out(line);
  std::string ang;
  const bool elli = keyword_is(keyword, "ELLI");
  const std::string lead = elli ? "       " : "         ";
  put_label_value(ang, lead + "Th.=", item(27), 6);
  put_label_value(ang, "   Phi=", item(26), 6);
  put_label_value(ang, "   Chi=", item(28), 6);
  if (keyword_is(keyword, "PARA")) {
    line.clear();
    put_label_value(line, "         XL1=", item(19), 6);
    put_label_value(line, "   YL1=", item(20), 6);
    put_label_value(line, "   ZL1=", item(21), 6);
    out(line);
    line.clear();
    put_label_value(line, "         XL2=", item(22), 6);
    put_label_value(line, "   YL2=", item(23), 6);
    put_label_value(line, "   ZL2=", item(24), 6);
    out(line);
    out(ang);
    line.clear();
    put_label_value(line, "         D.Sh1=", item(29), 8);
    put_label_value(line, "   D.sh2=", item(30), 8);
    out(line);
  } else if (keyword_is(keyword, "CYLI")) {
    line.clear();
    put_label_value(line, "         Rint.=", item(19), 7);
    put_label_value(line, "   Rext.=", item(20), 7);
    put_label_value(line, "   Height=", item(21), 7);
    out(line);
    out(ang);
    line.clear();
    put_label_value(line, "         D.Sh1=", item(29), 8);
    put_label_value(line, "   D.sh2=", item(30), 8);
    out(line);
  } else {
    line.clear();
    put_label_value(line, "       R1=", item(19), 6);
    put_label_value(line, "   R2=", item(20), 6);
    put_label_value(line, "   R3=", item(21), 6);
    put_label_value(line, "   Exc.=", item(22), 7);
    out(line);
    out(ang);
    line.clear();
    put_label_value(line, "       D.sh1.=", item(29), 8);
    put_label_value(line, "   D.sh2=", item(30), 8);
    put_label_value(line, "   D.sh3=", item(31), 8);
    out(line);
  }
}

// Keywords whose form factor is formed without the object tables.
bool without_tables(std::string_view key) noexcept {
  for (const char* k : {"ANOM", "SPHS", "SPHE", "DIPO", "DISP", "HXAP", "MPOL", "MULT", "OCTU", "QUAD"})
    if (keyword_is(key, k)) return true;
  return false;
}

// The tables ready for shape object g in this cycle: the ready marks cleared
// when the cycle counter moved, then the object set up unless it is ready.
// The slot (0 when the set-up stopped the job).
int cycle_slot(int g, std::string_view key) {
  auto& t = tables();
  const int cycle = job::Job().Cycle.Cycle_Number;
  if (t.Remembered_Cycle != cycle) {
    t.Ready.fill(false);
    t.Remembered_Cycle = cycle;
  }
  int slot = t.Slot_Of_Atom[static_cast<std::size_t>(g - 1)];
  if (slot == 0 || !t.Ready[static_cast<std::size_t>(slot - 1)]) {
    if (!Object_Setup(g, key)) return 0;
    slot = t.Slot_Of_Atom[static_cast<std::size_t>(g - 1)];
  }
  return slot;
}

}  // namespace

const Object_Tables_Type& Object_Tables() noexcept { return tables(); }

bool Object_Form_Factor_Prepare(int g) {
  if (g < 1 || g > job::kMaxAtoms) return true;
  const std::string_view key = job::Atom(g).Species.view();
  if (without_tables(key)) return true;
  return cycle_slot(g, key) != 0;
}

bool Object_Form_Factor_Ready(int g) noexcept {
  if (g < 1 || g > job::kMaxAtoms) return true;
  const std::string_view key = job::Atom(g).Species.view();
  if (without_tables(key)) return true;
  const auto& t = tables();
  const int slot = t.Slot_Of_Atom[static_cast<std::size_t>(g - 1)];
  return t.Remembered_Cycle == job::Job().Cycle.Cycle_Number && slot >= 1 && slot <= kMaxObjects &&
         t.Ready[static_cast<std::size_t>(slot - 1)];
}

namespace detail {
void reset_object_tables() noexcept { tables() = Object_Tables_Type{}; }
}  // namespace detail

bool Object_Setup(int g, std::string_view keyword) {
  if (g < 1 || g > job::kMaxAtoms) return false;
  auto& t = tables();
  tavelox::textio::write_record(kListingUnit, "");
  tavelox::textio::write_record(kListingUnit, "Form factor option");
  tavelox::textio::write_record(kListingUnit, std::string(52, '='));
  int& slot = t.Slot_Of_Atom[static_cast<std::size_t>(g - 1)];
  if (slot == 0) {
    // Slots go to objects in the order of their first use; the one past
    // the last stops the job before any slot is read.
    if (t.Object_Count >= kMaxObjects) {
      std::string line = " => Number of objects greater than the maximum:";
      tavelox::textio::put_i(line, kMaxObjects, 3);
      job::Write_Screen_Line(line);
      job::Stop_Warning_Message(" Too many form factors ", 1);
      return false;
    }
    slot = ++t.Object_Count;
  }
  const auto s = static_cast<std::size_t>(slot - 1);
  t.Ready[s] = true;
  const auto& a = job::Atom(g);
  auto item = [&](int i) { return a.P[static_cast<std::size_t>(i - 1)]; };
  auto& row = t.Shape_Table[s];
  row = {item(27), item(26), item(28), item(19), item(20), item(21), item(22),
         item(23), item(24), item(22), item(29), item(30), item(31)};
  const Mat3 r = orientation(item(26), item(27), item(28));
  t.Orientation[s] = r;
  if (keyword_is(keyword, "ELLI") || keyword_is(keyword, "CYLI") || keyword_is(keyword, "PARA"))
    description_lines(g, keyword);
  return true;
}

template <class T>
void Spheroid_Term(T R, T eps, T Q, T theta, T& value, T& d_r, T& d_eps, T& d_theta) {
  T st, ct;
  detail::sin_cos(theta, st, ct);
  const T e = st * st + eps * eps * ct * ct;
  const T x = R * Q * std::sqrt(e);
  T f, g;
  detail::sphere_function(x, f, g);  // F'(x) = x G(x): no division by x or sqrt(E)
  value = f;
  d_r = R * Q * Q * e * g;
  d_eps = R * R * Q * Q * eps * ct * ct * g;
  d_theta = R * R * Q * Q * (T(1) - eps * eps) * st * ct * g;
}

template <class T>
void Box_Form_Factor(T& ff, T Q, T a, T b, T c, T theta_q, T phi_q, T& d_a, T& d_b, T& d_c, T& d_theta, T& d_phi,
                     bool derivatives) {
  T st, ct, sp, cp;
  detail::sin_cos(theta_q, st, ct);
  detail::sin_cos(phi_q, sp, cp);
  const T ua = Q * st * cp, ub = Q * st * sp, uc = Q * ct;  // X = size * u
  T sa, sa1, sb, sb1, sc, sc1;
  detail::sinc(a * ua, sa, sa1);
  detail::sinc(b * ub, sb, sb1);
  detail::sinc(c * uc, sc, sc1);
  const T v = T(8) * a * b * c;
  ff = v * sa * sb * sc;
  d_a = d_b = d_c = d_theta = d_phi = T(0);
  if (!derivatives) return;
  // d(a sinc(a u))/da = sinc + a u sinc'.
  d_a = T(8) * b * c * sb * sc * (sa + a * ua * sa1);
  d_b = T(8) * a * c * sa * sc * (sb + b * ub * sb1);
  d_c = T(8) * a * b * sa * sb * (sc + c * uc * sc1);
  d_theta = v * (sa1 * a * Q * ct * cp * sb * sc + sa * sb1 * b * Q * ct * sp * sc - sa * sb * sc1 * c * Q * st);
  d_phi = v * (-sa1 * a * Q * st * sp * sb * sc + sa * sb1 * b * Q * st * cp * sc);
}

template <class T>
void Shape_Form_Factor(std::string_view keyword, const std::array<T, 3>& angles, T Q, const std::array<T, 6>& sizes,
                       T eps, const std::array<T, 3>& rho, T theta_q, T phi_q, bool derivatives,
                       const std::array<T, 3>& q, T& ff, std::array<T, kShapeDerivatives>& d) {
  d.fill(T(0));
  T f_theta = T(0), f_phi = T(0);
  const bool elli = keyword_is(keyword, "ELLI"), cyli = keyword_is(keyword, "CYLI"), para = keyword_is(keyword, "PARA");
  if (!elli && !cyli && !para) return;
  if (elli) {
    const T k = static_cast<T>(4.1887902047863905);  // 4 pi / 3
    ff = T(0);
    for (std::size_t i = 0; i < 3; ++i) {
      const T r = sizes[i];
      T f, dr, de, dt;
      Spheroid_Term(r, eps, Q, theta_q, f, dr, de, dt);
      const T r3 = r * r * r;
      ff += k * eps * rho[i] * r3 * f;
      if (!derivatives) continue;
      d[3 + i] = k * eps * rho[i] * (T(3) * r * r * f + r3 * dr);
      d[6] += k * rho[i] * r3 * (f + eps * de);
      f_theta += k * eps * rho[i] * r3 * dt;
      d[9 + i] = k * eps * r3 * f;
    }
  } else if (cyli) {
    // 2 pi H R^2 rho (sin y / y) J1(x)/x, y = Q H cos(theta_q), x = Q R sin(theta_q):
    // half a cylinder of half-height H, pi R^2 H rho at Q = 0.
    T st, ct;
    detail::sin_cos(theta_q, st, ct);
    const T height = sizes[2];
    const T y = Q * height * ct;
    T sy, sy1;
    detail::sinc(y, sy, sy1);
    const T cy = std::cos(y);
    const T tp = static_cast<T>(kTwoPiD);
    ff = T(0);
    for (std::size_t i = 0; i < 2; ++i) {
      const T r = sizes[i];
      const double xd = static_cast<double>(Q * r * st);
      double jv, js;
      bessel_j1_over_x(xd, jv, js);
      const T j = static_cast<T>(jv), j1s = static_cast<T>(js);
      ff += rho[i] * tp * height * r * r * sy * j;
      if (!derivatives) continue;
      d[3 + i] = rho[i] * tp * height * r * sy * static_cast<T>(bessel_j0(xd));
      d[5] += rho[i] * tp * r * r * j * cy;
      f_theta += rho[i] * tp * height * r * r * (-sy1 * Q * height * st * j + sy * j1s * Q * r * ct);
      d[9 + i] = tp * height * r * r * sy * j;
    }
  } else {
    T b1, b2, da, db, dc, dt, dp;
    Box_Form_Factor(b1, Q, sizes[0], sizes[1], sizes[2], theta_q, phi_q, da, db, dc, dt, dp, derivatives);
    ff = rho[0] * b1;
    d[3] = rho[0] * da, d[4] = rho[0] * db, d[5] = rho[0] * dc;
    f_theta = rho[0] * dt, f_phi = rho[0] * dp;
    Box_Form_Factor(b2, Q, sizes[3], sizes[4], sizes[5], theta_q, phi_q, da, db, dc, dt, dp, derivatives);
    ff += rho[1] * b2;
    d[6] = rho[1] * da, d[7] = rho[1] * db, d[8] = rho[1] * dc;
    f_theta += rho[1] * dt, f_phi += rho[1] * dp;
    if (derivatives) d[9] = b1, d[10] = b2;
  }
  if (!derivatives) return;
  // Orientation: q = R^T u with u fixed, so dq/dangle = (dR/dangle)^T R q.
  const double phi = static_cast<double>(angles[0]), theta = static_cast<double>(angles[1]),
               chi = static_cast<double>(angles[2]);
  const Mat3 r = orientation(phi, theta, chi);
  std::array<double, 3> u{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) u[i] += r[i][j] * static_cast<double>(q[j]);
  const double q1 = static_cast<double>(q[0]), q2 = static_cast<double>(q[1]), q3 = static_cast<double>(q[2]);
  const double qn = std::sqrt(q1 * q1 + q2 * q2 + q3 * q3), rho2 = q1 * q1 + q2 * q2;
  const double st = std::sqrt(rho2) / (qn > 0.0 ? qn : 1.0);
  for (int by = 0; by < 3; ++by) {
    const Mat3 dr = orientation(phi, theta, chi, by);
    std::array<double, 3> dq{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) dq[i] += dr[j][i] * u[j];
    double v = 0.0;
    if (qn > 1e-8 && st > 1e-8) v += static_cast<double>(f_theta) * (-dq[2] / (qn * st));
    if (rho2 > 1e-16) v += static_cast<double>(f_phi) * (q1 * dq[1] - q2 * dq[0]) / rho2;
    d[static_cast<std::size_t>(by)] = static_cast<T>(v);
  }
}

template <class T>
void Object_Form_Factor(int n, int p, int sigma, int g, T s2, const std::array<T, 3>& hp, T& ffr, T& ffi,
                        std::span<T> dffr, std::span<T> dffi) {
  ffr = T(1), ffi = T(0);
  const bool have_r = dffr.size() >= static_cast<std::size_t>(kObjectItems);
  const bool have_i = dffi.size() >= static_cast<std::size_t>(kObjectItems);
  if (have_r) std::fill(dffr.begin(), dffr.begin() + kObjectItems, T(0));
  if (have_i) std::fill(dffi.begin(), dffi.begin() + kObjectItems, T(0));
  if (g < 1 || g > job::kMaxAtoms || n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases) return;
  const auto& a = job::Atom(g);
  const std::string_view key = a.Species.view();
  const T Q = static_cast<T>(kFourPi * std::sqrt(static_cast<double>(s2 > T(0) ? s2 : T(0))));
  const bool want = detail::derivatives_wanted(p);
  auto refined = [&](int item) { return a.N[static_cast<std::size_t>(item - 1)] != 0; };
  auto item = [&](int i) { return static_cast<T>(a.P[static_cast<std::size_t>(i - 1)]); };
  const int row = -sigma;
  if (keyword_is(key, "ANOM")) {
    T f, fpp;
    detail::species_factor<T>(n, p, row, s2, f, fpp);
    // The coefficient sum without the species' f' (item 19 takes its place).
    if (row >= 1 && row <= job::kMaxSpecies && std::abs(job::Phase_Pattern(p, n).Jtyp) != 4)
      f -= static_cast<T>(job::Species_Table(n).Species_F_Prime[static_cast<std::size_t>(row - 1)]);
    ffr = item(19) + f;
    ffi = item(20);
    if (want && have_r && refined(19)) dffr[18] = T(1);
    if (want && have_i && refined(20)) dffi[19] = T(1);
    return;
  }
  for (const char* k : {"DIPO", "DISP", "HXAP", "MPOL", "MULT", "OCTU", "QUAD"})
    if (keyword_is(key, k)) return;
  if (keyword_is(key, "SPHS")) {
    T f, fpp;
    detail::species_factor<T>(n, p, row, s2, f, fpp);
    const T r = item(19), nn = item(20);
    T sv, s1;
    detail::sinc(Q * r, sv, s1);
    ffr = f * nn * sv;
    ffi = fpp;
    if (want && have_r) {
      if (refined(19)) dffr[18] = f * nn * Q * s1;
      if (refined(20)) dffr[19] = f * sv;
    }
    return;
  }
  if (keyword_is(key, "SPHE")) {
    const T r = item(19), nn = item(20);
    // The model number is item 21 taken as an integer (a value that is no
    // number, or far outside the models, selects none).
    const float mv = a.P[(job::atom_index::kFormFactorFirst + 2)];
    const int model = std::fabs(mv) < 1000.0f ? static_cast<int>(mv) : 0;
    const T x = Q * r;
    T fv, fd;
    if (model == 1) {
      T gv;
      detail::sphere_function(x, fv, gv);
      fd = x * gv;
    } else if (model == 2) {
      detail::sphere_model_two(x, fv, fd);
    } else {
      return;  // FFr = 1
    }
    ffr = nn * fv;
    if (want && have_r) {
      if (refined(19)) dffr[18] = nn * fd * Q;
      if (refined(20)) dffr[19] = fv;
    }
    return;
  }
  // Shape objects (after Object_Form_Factor_Prepare in the cycle the tables are only read).
  const int slot = cycle_slot(g, key);
  if (slot == 0) return;
  const auto& t = tables();
  const auto s = static_cast<std::size_t>(slot - 1);
  const auto& m = job::Job().Cycle.Phase_Recip_Cart_Matrix[static_cast<std::size_t>(p - 1)];
  std::array<double, 3> u{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) u[i] += static_cast<double>(m[i][j]) * static_cast<double>(hp[j]);
  const auto& r = t.Orientation[s];
  std::array<T, 3> q{};
  for (std::size_t i = 0; i < 3; ++i) {
    double v = 0.0;
    for (std::size_t j = 0; j < 3; ++j) v += r[j][i] * u[j];
    q[i] = static_cast<T>(v);
  }
  const double q1 = static_cast<double>(q[0]), q2 = static_cast<double>(q[1]), q3 = static_cast<double>(q[2]);
  const double qperp = std::sqrt(q1 * q1 + q2 * q2);
  // atan2 keeps theta_q exact near the axis, where acos(q3/|q|) does not.
  const T theta_q = static_cast<T>(static_cast<double>(Q) > 1e-8 ? std::atan2(qperp, q3) : 0.0);
  T phi_q;
  if (std::fabs(q1) > 1e-8) {
    phi_q = static_cast<T>(std::atan2(q2, q1));
  } else {
    phi_q = static_cast<T>(q2 > 0.0 ? 1.5707963267948966 : -1.5707963267948966);
  }
  const auto& row13 = t.Shape_Table[s];
  auto tv = [&](std::size_t i) { return static_cast<T>(row13[i]); };
  const std::array<T, 3> angles = {tv(1), tv(0), tv(2)};
  const std::array<T, 6> sizes = {tv(3), tv(4), tv(5), tv(6), tv(7), tv(8)};
  const std::array<T, 3> rho = {tv(10), tv(11), tv(12)};
  std::array<T, kShapeDerivatives> d{};
  Shape_Form_Factor<T>(key, angles, Q, sizes, tv(9), rho, theta_q, phi_q, want && have_r, q, ffr, d);
  if (!(want && have_r)) return;
  constexpr int kTargets[kShapeDerivatives] = {26, 27, 28, 19, 20, 21, 22, 23, 24, 29, 30, 31};
  for (std::size_t i = 0; i < static_cast<std::size_t>(kShapeDerivatives); ++i) {
    const int it = kTargets[i];
    if (refined(it)) dffr[static_cast<std::size_t>(it - 1)] = d[i];
  }
}

template void Object_Form_Factor<float>(int, int, int, int, float, const std::array<float, 3>&, float&, float&,
                                        std::span<float>, std::span<float>);
template void Object_Form_Factor<double>(int, int, int, int, double, const std::array<double, 3>&, double&, double&,
                                         std::span<double>, std::span<double>);
template void Shape_Form_Factor<float>(std::string_view, const std::array<float, 3>&, float, const std::array<float, 6>&,
                                       float, const std::array<float, 3>&, float, float, bool,
                                       const std::array<float, 3>&, float&, std::array<float, kShapeDerivatives>&);
template void Shape_Form_Factor<double>(std::string_view, const std::array<double, 3>&, double,
                                        const std::array<double, 6>&, double, const std::array<double, 3>&, double,
                                        double, bool, const std::array<double, 3>&, double&,
                                        std::array<double, kShapeDerivatives>&);
template void Box_Form_Factor<float>(float&, float, float, float, float, float, float, float&, float&, float&, float&,
                                     float&, bool);
template void Box_Form_Factor<double>(double&, double, double, double, double, double, double, double&, double&,
                                      double&, double&, double&, bool);
template void Spheroid_Term<float>(float, float, float, float, float&, float&, float&, float&);
template void Spheroid_Term<double>(double, double, double, double, double&, double&, double&, double&);

}  // namespace refine::scattering
