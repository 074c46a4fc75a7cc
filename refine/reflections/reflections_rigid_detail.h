// Internals of the rigid-body sources: a forward-mode dual number, the group
// geometry as a template over the scalar (double for values, Dual for the
// exact derivatives of the positions through the set-up), and the per-phase
// placement that mirrors Set_Rigid_Body_Groups and the Z-matrix builder.
#ifndef REFINE_REFLECTIONS_REFLECTIONS_RIGID_DETAIL_H
#define REFINE_REFLECTIONS_REFLECTIONS_RIGID_DETAIL_H

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "refine/reflections/reflections_rigid.h"

namespace refine::reflections::rigid_detail {

// a + b eps with eps^2 = 0: d carries the derivative by one seeded item.
struct Dual {
  double v = 0.0, d = 0.0;
  Dual() = default;
  Dual(double value) : v(value) {}  // NOLINT: constants mix in freely
  Dual(double value, double der) : v(value), d(der) {}
};
inline Dual operator+(Dual a, Dual b) { return {a.v + b.v, a.d + b.d}; }
inline Dual operator-(Dual a, Dual b) { return {a.v - b.v, a.d - b.d}; }
inline Dual operator-(Dual a) { return {-a.v, -a.d}; }
inline Dual operator*(Dual a, Dual b) { return {a.v * b.v, a.d * b.v + a.v * b.d}; }
inline Dual operator/(Dual a, Dual b) { return {a.v / b.v, (a.d * b.v - a.v * b.d) / (b.v * b.v)}; }
inline Dual& operator+=(Dual& a, Dual b) { return a = a + b; }
inline Dual& operator-=(Dual& a, Dual b) { return a = a - b; }
inline Dual& operator*=(Dual& a, Dual b) { return a = a * b; }
inline Dual& operator/=(Dual& a, Dual b) { return a = a / b; }
inline Dual sin(Dual a) { return {std::sin(a.v), a.d * std::cos(a.v)}; }
inline Dual cos(Dual a) { return {std::cos(a.v), -a.d * std::sin(a.v)}; }
inline Dual sqrt(Dual a) {
  const double s = std::sqrt(a.v);
  return {s, s > 0.0 ? a.d / (2.0 * s) : 0.0};
}
inline Dual acos(Dual a) {
  const double q = 1.0 - a.v * a.v;
  return {std::acos(a.v), q > 0.0 ? -a.d / std::sqrt(q) : 0.0};
}
inline Dual atan2(Dual y, Dual x) {
  const double q = x.v * x.v + y.v * y.v;
  return {std::atan2(y.v, x.v), q > 0.0 ? (x.v * y.d - y.v * x.d) / q : 0.0};
}
inline double value(double a) { return a; }
inline double value(Dual a) { return a.v; }
inline double deriv(double) { return 0.0; }
inline double deriv(Dual a) { return a.d; }
using std::acos;
using std::atan2;
using std::cos;
using std::sin;
using std::sqrt;

template <class S>
Vec3<S> mat_vec(const Mat3<S>& m, const Vec3<S>& v) {
  Vec3<S> r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}
template <class S>
Mat3<S> mat_mul(const Mat3<S>& a, const Mat3<S>& b) {
  Mat3<S> r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}
template <class S>
Vec3<S> cross(const Vec3<S>& u, const Vec3<S>& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
template <class S>
S dot(const Vec3<S>& u, const Vec3<S>& v) {
  return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}
template <class S, class F>
Mat3<S> mat_cast(const Mat3<F>& m) {
  Mat3<S> r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i][j] = S(static_cast<double>(m[i][j]));
  return r;
}

// The spherical coordinates of a vector with the library's rules: theta
// from z/r clamped, phi = 0 on the polar axis (within the geometry tolerance).
template <class S>
void xyz_to_spherical(const Vec3<S>& v, S& r, S& theta, S& phi) {
  r = sqrt(dot(v, v));
  if (!(value(r) > 0.0)) {
    r = S(0.0), theta = S(0.0), phi = S(0.0);
    return;
  }
  S c = v[2] / r;
  if (value(c) > 1.0) c = S(1.0);
  if (value(c) < -1.0) c = S(-1.0);
  theta = acos(c);
  if (std::fabs(value(theta)) < 1.0e-5 || std::fabs(value(theta) - 3.141592653589793) < 1.0e-5) {
    phi = S(0.0);
  } else {
    phi = atan2(v[1], v[0]);
  }
}

// R = Rz(phi) Ry(theta), the group matrices and the Euler matrix.
template <class S>
Mat3<S> rz_ry(S theta, S phi) {
  const S ct = cos(theta), st = sin(theta), cp = cos(phi), sp = sin(phi);
  return {{{ct * cp, -sp, st * cp}, {ct * sp, cp, st * sp}, {-st, S(0.0), ct}}};
}
template <class S>
Mat3<S> rz(S chi) {
  const S c = cos(chi), s = sin(chi);
  return {{{c, -s, S(0.0)}, {s, c, S(0.0)}, {S(0.0), S(0.0), S(1.0)}}};
}

// Z-matrix placement in the group frame: coor = (distance, bond angle,
// torsion) in degrees, conn the references (checked by the caller). Atom 3
// with N1 = 1 lies on the side of atom 1, otherwise it is placed from atom 2.
template <class S>
void zmatrix_place(int n, const std::vector<Vec3<S>>& coor, const std::vector<std::array<int, 3>>& conn,
                   std::vector<Vec3<S>>& out) {
  const double kDeg = 0.017453292519943295;
  out.assign(static_cast<std::size_t>(n), Vec3<S>{});
  if (n >= 2) out[1] = {coor[1][0], S(0.0), S(0.0)};
  if (n >= 3) {
    const S d = coor[2][0], a = coor[2][1] * S(kDeg);
    if (conn[2][0] == 1) {
      out[2] = {d * cos(a), d * sin(a), S(0.0)};
    } else {
      const S b = S(3.141592653589793) - a;
      out[2] = {out[1][0] + d * cos(b), d * sin(b), S(0.0)};
    }
  }
  for (int k = 3; k < n; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    const Vec3<S>& A = out[static_cast<std::size_t>(conn[uk][0] - 1)];
    const Vec3<S>& B = out[static_cast<std::size_t>(conn[uk][1] - 1)];
    const Vec3<S>& C = out[static_cast<std::size_t>(conn[uk][2] - 1)];
    const Vec3<S> ba = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const Vec3<S> cb = {C[0] - B[0], C[1] - B[1], C[2] - B[2]};
    const S lba = sqrt(dot(ba, ba));
    const Vec3<S> e = {ba[0] / lba, ba[1] / lba, ba[2] / lba};
    Vec3<S> nn = cross(ba, cb);
    const S ln = sqrt(dot(nn, nn));
    nn = {nn[0] / ln, nn[1] / ln, nn[2] / ln};
    const Vec3<S> m = cross(nn, e);
    const S d = coor[uk][0], th = coor[uk][1] * S(kDeg), tau = coor[uk][2] * S(kDeg);
    // sin(tau) in full (the torsion is reduced to (-180, 180] beforehand).
    const S s1 = d * cos(th), s2 = d * sin(th) * cos(tau), s3 = d * sin(th) * sin(tau);
    out[uk] = {A[0] + s1 * e[0] + s2 * m[0] + s3 * nn[0], A[1] + s1 * e[1] + s2 * m[1] + s3 * nn[1],
               A[2] + s1 * e[2] + s2 * m[2] + s3 * nn[2]};
  }
}

// Into (-180, 180].
inline double reduce_torsion(double t) {
  double r = std::fmod(t, 360.0);
  if (r > 180.0) r -= 360.0;
  if (r <= -180.0) r += 360.0;
  return r;
}

// One item whose value moves the group geometry: the placement is seeded on it.
struct Seed {
  int atom = 0;  // global atom number, 0: none
  int slot = 0;  // 1..64
};

// The phase's atoms placed from the atom table and the group tables of the
// last set-up: fractional positions and, for atoms of TLS groups, the
// Cartesian position relative to the TLS origin of their group.
template <class S>
struct Placement {
  std::vector<Vec3<S>> x;
  std::vector<Vec3<S>> r;
  std::vector<int> tls_group;  // global group number, 0 none
  // Work storage.
  std::vector<Vec3<S>> offset;  // rotated Cartesian offsets of group atoms
  std::vector<Vec3<S>> zcoor, zpos;
  std::vector<std::array<int, 3>> zconn;
};

template <class S>
void place_phase(int p, int na, int a0, const Seed& seed, Placement<S>& out);

// The references of the members of a Z-matrix group (first atom u, n atoms)
// from slots 6..8: atom 2 takes (1, 0, 0), atom 3 (1, 2, 0) or (2, 1, 0), a
// later atom i three distinct atoms among 1 .. i-1. False for a group of
// fewer than three atoms or any other reference, with why (when given)
// naming the group and the atom.
bool zmatrix_conn(int u, int n, std::vector<std::array<int, 3>>& conn, std::string* why);

// Listing helpers: the text through the message writer and on units.
void screen(std::string_view text);
void stop(std::string_view text);

}  // namespace refine::reflections::rigid_detail

#endif
