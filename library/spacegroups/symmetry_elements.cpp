// Space-group symmetry: symmetry-element symbols. Fixed points come from the
// integer linear solver of the geometry utilities (its own error state);
// comparisons with 0, 1/4, 1/2 and 1 use 2e-4. Error state: Symmetry_Error
// (cleared on every call). Reference: International Tables for
// Crystallography, Volume A, Section 11.2.1.
#include "spacegroups/symmetry_elements.h"

#include <cmath>

#include "foundations/textio_fixed_text.h"
#include "foundations/small_geometry_intsys.h"
#include "foundations/small_geometry_vectors.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_primitives.h"

namespace tavelox::symmetry {

namespace {

// Turns an operator x' = W.x + t into the text of its symmetry element. The rotation type of W
// selects the case; each case splits off any glide or screw part of t, solves (W - I).x = -t for
// what remains to find the fixed points, and prints them as a locus. Mirrors and glides also need
// a letter from the glide vector, while axes of order above 2 need a sign from the turning sense.
// The overloads with an output string pad the same text into it.
constexpr float kTol = kSymTolerance;

struct Solution {
  Vec3<float> x0{};
  Vec3<float> s{};
  Vec3<int> v{};
};

Solution solve(const Mat3<int>& a, const Vec3<float>& b) {
  Solution r;
  small_geometry::Solve_Integer_System_3x3(a, b, r.x0, r.s, r.v);
  return r;
}

std::string locus(const Solution& s) { return Element_Location_Text(s.x0, s.s, s.v); }
std::string point_locus(const Vec3<float>& p) { return Element_Location_Text(p, {0, 0, 0}, {0, 0, 0}); }

Mat3<int> minus_identity(Mat3<int> w) {
  for (std::size_t i = 0; i < 3; ++i) w[i][i] -= 1;
  return w;
}

Vec3<float> mat_vec(const Mat3<int>& w, const Vec3<float>& t) {
  Vec3<float> y{};
  for (std::size_t i = 0; i < 3; ++i)
    y[i] = static_cast<float>(w[i][0]) * t[0] + static_cast<float>(w[i][1]) * t[1] + static_cast<float>(w[i][2]) * t[2];
  return y;
}

// The tolerance applies to each component separately, and the negated test makes a NaN compare as
// not near.
bool near(const Vec3<float>& a, const Vec3<float>& b) {
  for (std::size_t i = 0; i < 3; ++i)
    if (!(std::fabs(a[i] - b[i]) <= kTol)) return false;
  return true;
}

// +1 when the operation turns counter-clockwise looking down the axis
// direction of the solution, -1 otherwise. A reference point off the axis is
// taken perpendicular to the axis direction, so that the triple product of
// (direction, point, image) cannot vanish for any placement of the axis.
int sense(const Mat3<int>& w, const Vec3<float>& t, const Solution& axis) {
  Vec3<float> p0 = axis.x0;
  Vec3<float> d{};
  // Components without a free parameter are constants of the locus, so they must not contribute to
  // the direction.
  for (std::size_t i = 0; i < 3; ++i) d[i] = axis.v[i] != 0 ? axis.s[i] : 0.0f;
  // The unit vector least aligned with d, crossed with d.
  std::size_t k = 0;
  for (std::size_t i = 1; i < 3; ++i)
    if (std::fabs(d[i]) < std::fabs(d[k])) k = i;
  Vec3<float> e{};
  e[k] = 1.0f;
  const Vec3<float> q = {d[1] * e[2] - d[2] * e[1], d[2] * e[0] - d[0] * e[2], d[0] * e[1] - d[1] * e[0]};
  const Vec3<float> Q = {p0[0] + q[0], p0[1] + q[1], p0[2] + q[2]};
  // For 4+ about z, d = (0,0,1) gives q = (0,1,0), whose image is (-1,0,0); the determinant of (d,
  // q, R) is then +1. A shift along the axis adds only a multiple of d to R and leaves the
  // determinant unchanged.
  const Vec3<float> wq = mat_vec(w, Q);
  const Vec3<float> R = {wq[0] + t[0] - p0[0], wq[1] + t[1] - p0[1], wq[2] + t[2] - p0[2]};
  const Mat3<float> m = {{d, q, R}};
  return small_geometry::Determinant_3x3_R(m) > 0.0f ? 1 : -1;
}

char glide_letter(const Vec3<float>& g) {
  const auto is = [&g](float a, float b, float c) { return near(g, {a, b, c}); };
  const float h = 0.5f;
  if (is(h, 0, 0)) return 'a';
  if (is(0, h, 0)) return 'b';
  if (is(0, 0, h)) return 'c';
  if (is(h, h, 0) || is(0, h, h) || is(h, 0, h) || is(h, h, h) || is(-h, h, h) || is(h, -h, h) || is(h, h, -h))
    return 'n';
  // The quarter tests work on g reduced to -1/2..1/2, whereas the tests above take g as given.
  // Adding 10 keeps the value positive for trunc: 3/4 becomes 10.75, then 0.75, then -1/4, so
  // (3/4,0,1/4) is a 'd'.
  Vec3<float> r{};
  for (std::size_t i = 0; i < 3; ++i) {
    float f = (g[i] + 10.0f) - std::trunc(g[i] + 10.0f);
    if (f > 0.5f) f -= 1.0f;
    r[i] = f;
  }
  const float q = 0.25f;
  const auto rs = [&r](float a, float b, float c) { return near(r, {a, b, c}); };
  const bool d = rs(q, q, 0) || rs(q, -q, 0) || rs(0, q, q) || rs(0, q, -q) || rs(q, 0, q) || rs(-q, 0, q) ||
                 rs(q, q, q) || rs(q, q, -q) || rs(-q, q, q) || rs(q, -q, q) || rs(-q, q, -q) || rs(-q, -q, q) ||
                 rs(q, -q, -q);
  return d ? 'd' : 'g';
}

std::string order_text(int n) { return std::to_string(n); }

}  // namespace

// Doubling the whole direction when a component is a half leaves the locus unchanged, because the
// parameter is free: (1/2,1,0) becomes (1,2,0) and prints as "x,2x,0".
std::string Element_Location_Text(const Vec3<float>& x0, const Vec3<float>& s, const Vec3<int>& v) {
  Vec3<float> c = s;
  for (std::size_t i = 0; i < 3; ++i) {
    if (detail::fraction_wide(s[i]).find("1/2") != std::string::npos) {
      c = {2.0f * s[0], 2.0f * s[1], 2.0f * s[2]};
      break;
    }
  }
  static constexpr char kLetters[4] = {' ', 'x', 'y', 'z'};
  std::string out;
  for (std::size_t j = 0; j < 3; ++j) {
    std::string part;
    if (std::fabs(c[j]) <= kTol) {
      part = detail::fraction_wide(x0[j]);
      if (!part.empty() && part[0] == '+') part.erase(0, 1);
    } else {
      part = detail::fraction_wide(c[j]);
      if (std::fabs(std::fabs(c[j]) - 1.0f) <= kTol) {
        // A coefficient of one is not written: "+1" vanishes and "-1" keeps its sign, giving "x"
        // and "-x".
        if (part.rfind("+1", 0) == 0) part.erase(0, 2);
        if (part.rfind("-1", 0) == 0) part.erase(1, 1);
      } else if (!part.empty() && part[0] == '+') {
        part.erase(0, 1);
      }
      if (v[j] >= 1 && v[j] <= 3) part += kLetters[v[j]];
      // The sign of the offset stays here, since it joins the two terms, as in "x+1/2".
      if (x0[j] != 0.0f) part += detail::fraction_wide(x0[j]);
    }
    if (j > 0) out += ',';
    out += part;
  }
  return out;
}

void Element_Location_Text(const Vec3<float>& x0, const Vec3<float>& s, const Vec3<int>& v, std::string& text) {
  textio::assign_padded(text, Element_Location_Text(x0, s, v));
}

std::string Symmetry_Element_Symbol(const Mat3<int>& w, const Vec3<float>& t) {
  Clear_Error_Symmetry();
  const int n = Rotation_Order_Type(w);
  const Mat3<int> wi = minus_identity(w);
  const Vec3<float> mt = {-t[0], -t[1], -t[2]};
  switch (n) {
    case 1:
      if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) <= 6.0e-4f) return "1";
      return "t (" + point_locus(t) + ")";
    case -1:
      // With W = -I the fixed point solves x = -x + t, so it is t/2: t = (1/2,0,0) gives "-1
      // 1/4,0,0".
      return "-1 " + point_locus({0.5f * t[0], 0.5f * t[1], 0.5f * t[2]});
    case -2: {
      // Applying a reflection twice leaves only the translation W.t + t, which is twice the glide
      // vector; zero means a true mirror.
      const Vec3<float> wt = mat_vec(w, t);
      const Vec3<float> h = {wt[0] + t[0], wt[1] + t[1], wt[2] + t[2]};
      if (near(h, {0, 0, 0})) return "m " + locus(solve(wi, mt));
      const Vec3<float> g = {0.5f * h[0], 0.5f * h[1], 0.5f * h[2]};
      // Without the glide part removed the system has no solution, as a glide fixes no point. For
      // a plane normal to z and t = (1/2,1/2,1/2), g is (1/2,1/2,0) and -2z = -1/2 gives z = 1/4:
      // "n (1/2,1/2,0) x,y,1/4".
      const Vec3<float> tl = {g[0] - t[0], g[1] - t[1], g[2] - t[2]};  // -(t - g)
      const Solution plane = solve(wi, tl);
      const char letter = glide_letter(g);
      if (letter == 'a' || letter == 'b' || letter == 'c') return std::string(1, letter) + " " + locus(plane);
      return std::string(1, letter) + " (" + point_locus(g) + ") " + locus(plane);
    }
    case 2: case 3: case 4: case 6: {
      // u sums W^k.t for k = 0 to n-1, the translation left after n applications, so u/n is the
      // screw part. A twofold axis along z with t = (1/2,0,1/2) has u = (0,0,1), screw part
      // (0,0,1/2) and x = 1/4.
      Vec3<float> u = t;
      Mat3<int> m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
      for (int k = 1; k < n; ++k) {
        m = detail::mat_mul(m, w);
        const Vec3<float> mt2 = mat_vec(m, t);
        for (std::size_t i = 0; i < 3; ++i) u[i] += mt2[i];
      }
      const bool screw = !near(u, {0, 0, 0});
      const Vec3<float> sw = {u[0] / static_cast<float>(n), u[1] / static_cast<float>(n), u[2] / static_cast<float>(n)};
      const Solution axis =
          screw ? solve(wi, {sw[0] - t[0], sw[1] - t[1], sw[2] - t[2]}) : solve(wi, mt);
      std::string sym = order_text(n);
      // A half turn is the same in both senses, so a twofold axis carries no sign.
      if (n != 2) sym += sense(w, t, axis) > 0 ? '+' : '-';
      if (screw) return sym + " (" + point_locus(sw) + ") " + locus(axis);
      return sym + " " + locus(axis);
    }
    case -3: case -4: case -6: {
      // A rotoinversion fixes a single point, so its axis cannot come from this system. The
      // squared operator is a proper rotation about the same axis, with translation W.t + t, and
      // its fixed points give the line.
      const Solution centre = solve(wi, mt);
      const Mat3<int> w2 = detail::mat_mul(w, w);
      const Vec3<float> wt = mat_vec(w, t);
      const Solution axis = solve(minus_identity(w2), {-(wt[0] + t[0]), -(wt[1] + t[1]), -(wt[2] + t[2])});
      std::string sym = order_text(n);
      // The sign is reversed because the inversion carries the reference point to the opposite
      // side of the axis: -4+ about z sends (0,1,0) to (1,0,0), a determinant of -1.
      sym += sense(w, t, axis) > 0 ? '-' : '+';
      return sym + " " + locus(axis) + "; " + locus(centre);
    }
    default:
      return "";
  }
}

void Symmetry_Element_Symbol(const Mat3<int>& w, const Vec3<float>& t, std::string& symbol) {
  textio::assign_padded(symbol, Symmetry_Element_Symbol(w, t));
}

void Element_Symbol_Of_Op(const Symmetry_Op_Type& op, std::string& symbol) {
  Symmetry_Element_Symbol(op.Rot, op.Trans, symbol);
}

void Element_Symbol_From_Text(std::string_view text, std::string& symbol) {
  Mat3<int> w{};
  Vec3<float> t{};
  Read_Symmetry_Op(text, 1, w, &t);
  Symmetry_Element_Symbol(w, t, symbol);
}

}  // namespace tavelox::symmetry
