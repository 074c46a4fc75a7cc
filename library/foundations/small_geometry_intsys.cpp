// Geometry utilities: integer linear systems of up to three equations in up
// to three variables, solved by case analysis on zero rows and columns, with
// at most one free parameter per variable. Integer work in 64 bits (no
// overflow for 32-bit input), quotients in single precision; errors to Geom_Error.
#include "foundations/small_geometry_intsys.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace tavelox::small_geometry {

namespace {

using I64 = std::int64_t;

template <std::size_t N>
struct Answer {
  std::array<float, N>& ts;
  std::array<float, N>& x1;
  std::array<int, N>& ix;

  void init() noexcept {
    ts.fill(0.0f);
    x1.fill(1.0f);
    ix.fill(0);
  }
  void set_free(std::size_t k) noexcept {
    ts[k] = 0.0f;
    x1[k] = 1.0f;
    ix[k] = static_cast<int>(k) + 1;
  }
  void set_fixed(std::size_t k, float value) noexcept {
    ts[k] = value;
    x1[k] = 0.0f;
    ix[k] = 0;
  }
  void fail(std::string_view message) noexcept {
    init();
    set_error(Geom_Error, Geom_Error_Text, message);
  }
};

inline float fq(I64 a) noexcept { return static_cast<float>(a); }
inline I64 iabs(I64 a) noexcept { return a < 0 ? -a : a; }

// Copies the answer of a smaller solver into variables map[0], map[1], ...
// of this one, renumbering the free-parameter references the same way.
template <std::size_t M, std::size_t N>
void map_answer(const std::array<float, M>& ts, const std::array<float, M>& x1, const std::array<int, M>& ix,
                const std::array<std::size_t, M>& map, Answer<N>& out) noexcept {
  for (std::size_t m = 0; m < M; ++m) {
    const std::size_t k = map[m];
    out.ts[k] = ts[m];
    out.x1[k] = x1[m];
    out.ix[k] = ix[m] == 0 ? 0 : static_cast<int>(map[static_cast<std::size_t>(ix[m] - 1)]) + 1;
  }
}

// True when the parametric answer satisfies every equation sum_j a(i,j) x_j =
// t_i for all values of the free parameters: the constant parts reproduce
// the right-hand sides and the terms of each free parameter cancel. This is
// what catches a dropped row whose right-hand side disagrees with the kept
// ones (a screw or glide component). The bound is Geom_Tolerance, widened in
// proportion to the size of the terms and never below the rounding of the
// single-precision quotients that built the answer. As with the zero
// right-hand sides, the 3x3 solver wants residuals strictly below the bound,
// the 2x2 and 2x3 solvers accept them equal to it.
template <std::size_t R, std::size_t N>
bool satisfies(const std::array<std::array<I64, N>, R>& a, const std::array<float, R>& t, const Answer<N>& ans,
               bool strict) noexcept {
  const auto within = [strict](double q, double bound) { return strict ? q < bound : q <= bound; };
  const double tol = std::max(static_cast<double>(Geom_Tolerance), 8.0 * std::numeric_limits<float>::epsilon());
  for (std::size_t i = 0; i < R; ++i) {
    double c = 0.0;
    double size = std::fabs(static_cast<double>(t[i]));
    for (std::size_t j = 0; j < N; ++j) {
      const double term = static_cast<double>(a[i][j]) * ans.ts[j];
      c += term;
      size += std::fabs(term);
    }
    if (!within(std::fabs(c - t[i]), tol * std::max(1.0, size))) return false;
    for (std::size_t f = 1; f <= N; ++f) {
      double coef = 0.0;
      double fsize = 0.0;
      for (std::size_t j = 0; j < N; ++j) {
        if (ans.ix[j] != static_cast<int>(f)) continue;
        const double term = static_cast<double>(a[i][j]) * ans.x1[j];
        coef += term;
        fsize += std::fabs(term);
      }
      if (!within(std::fabs(coef), tol * std::max(1.0, fsize))) return false;
    }
  }
  return true;
}

// --- one equation in two variables -----------------------------------------

void solve_1x2(I64 a1, I64 a2, float t, Answer<2>& out) noexcept {
  Clear_Error_Geom();
  out.init();
  if (a1 != 0 && a2 != 0) {
    out.set_free(0);
    out.ts[1] = t / fq(a2);
    out.x1[1] = -(fq(a1) / fq(a2));
    out.ix[1] = 1;
  } else if (a1 == 0 && a2 != 0) {
    out.set_free(0);
    out.set_fixed(1, t / fq(a2));
  } else if (a1 != 0) {
    out.set_fixed(0, t / fq(a1));
    out.set_free(1);
  } else if (std::fabs(t) < Geom_Tolerance) {
    out.set_free(0);
    out.set_free(1);
  } else {
    out.fail("Inconsistent solution (1x2)");
  }
}

// a_j x_j + a_k x_k = t inside a larger system, j and k its variable slots.
template <std::size_t N>
void solve_1x2_into(I64 aj, I64 ak, float t, std::size_t j, std::size_t k, Answer<N>& out) noexcept {
  std::array<float, 2> ts{};
  std::array<float, 2> x1{};
  std::array<int, 2> ix{};
  Answer<2> sub{ts, x1, ix};
  solve_1x2(aj, ak, t, sub);
  if (Geom_Error) {
    out.init();
    return;
  }
  map_answer(ts, x1, ix, std::array<std::size_t, 2>{j, k}, out);
}

// --- one equation in three variables ---------------------------------------

void solve_1x3(const std::array<I64, 3>& a, float t, Answer<3>& out) noexcept {
  Clear_Error_Geom();
  out.init();
  const int zeros = static_cast<int>(std::count(a.begin(), a.end(), I64{0}));
  if (zeros == 3) {
    if (std::fabs(t) < Geom_Tolerance) {
      for (std::size_t k = 0; k < 3; ++k) out.set_free(k);
    } else {
      out.fail("Inconsistent solution (1 x 3)");
    }
  } else if (zeros == 2) {
    for (std::size_t k = 0; k < 3; ++k) {
      if (a[k] != 0) {
        out.set_fixed(k, t / fq(a[k]));
      } else {
        out.set_free(k);
      }
    }
  } else if (zeros == 1) {
    const auto i = static_cast<std::size_t>(std::find(a.begin(), a.end(), I64{0}) - a.begin());
    const std::size_t j = i == 0 ? 1 : 0;
    const std::size_t k = i == 2 ? 1 : 2;
    solve_1x2_into(a[j], a[k], t, j, k, out);
    if (!Geom_Error) out.set_free(i);
  } else {
    out.fail("Inconsistent case ax+by+cz=t (1x3)");
  }
}

// --- two equations in two variables ----------------------------------------

void solve_2x2(const std::array<std::array<I64, 2>, 2>& a, const std::array<float, 2>& t, Answer<2>& out) noexcept {
  Clear_Error_Geom();
  out.init();
  const I64 det = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  if (det != 0) {
    out.set_fixed(0, (fq(a[1][1]) * t[0] - fq(a[0][1]) * t[1]) / fq(det));
    out.set_fixed(1, (fq(a[0][0]) * t[1] - fq(a[1][0]) * t[0]) / fq(det));
    return;
  }
  const bool row0 = a[0][0] == 0 && a[0][1] == 0;
  const bool row1 = a[1][0] == 0 && a[1][1] == 0;
  if (row0 && row1) {
    if (std::fabs(t[0]) <= Geom_Tolerance && std::fabs(t[1]) <= Geom_Tolerance) {
      out.set_free(0);
      out.set_free(1);
    } else {
      out.fail("Inconsistent solution (2x2)");
    }
    return;
  }
  const bool col0 = a[0][0] == 0 && a[1][0] == 0;
  const bool col1 = a[0][1] == 0 && a[1][1] == 0;
  if (row0 || row1) {
    const std::size_t r = row0 ? 1 : 0;
    solve_1x2(a[r][0], a[r][1], t[r], out);
  } else if (col0 || col1) {
    const std::size_t k = col0 ? 1 : 0;
    out.set_fixed(k, a[0][k] != 0 ? t[0] / fq(a[0][k]) : t[1] / fq(a[1][k]));
    out.set_free(1 - k);
  } else {
    solve_1x2(a[0][0], a[0][1], t[0], out);
  }
  if (Geom_Error) return;
  if (!satisfies(a, t, out, false)) out.fail("Inconsistent solution (2x2)");
}

// --- two equations in three variables --------------------------------------

void solve_2x3(const std::array<std::array<I64, 3>, 2>& a, const std::array<float, 2>& t, Answer<3>& out) noexcept {
  Clear_Error_Geom();
  out.init();
  int zero_cols = 0;
  std::size_t zero_col = 0;
  std::size_t live_col = 0;
  for (std::size_t j = 0; j < 3; ++j) {
    if (a[0][j] == 0 && a[1][j] == 0) {
      ++zero_cols;
      zero_col = j;
    } else {
      live_col = j;
    }
  }
  const auto row_zeros = [&](std::size_t r) { return static_cast<int>(std::count(a[r].begin(), a[r].end(), I64{0})); };

  if (zero_cols == 3) {
    if (std::fabs(t[0]) <= Geom_Tolerance && std::fabs(t[1]) <= Geom_Tolerance) {
      for (std::size_t k = 0; k < 3; ++k) out.set_free(k);
    } else {
      out.fail("Inconsistent solution in (2x3)");
    }
    return;
  }
  if (zero_cols == 2) {
    const std::size_t k = live_col;
    for (std::size_t j = 0; j < 3; ++j) out.set_free(j);
    out.set_fixed(k, a[0][k] != 0 ? t[0] / fq(a[0][k]) : t[1] / fq(a[1][k]));
  } else if (zero_cols == 1) {
    const std::size_t i = zero_col;
    const std::size_t j = i == 0 ? 1 : 0;
    const std::size_t k = i == 2 ? 1 : 2;
    std::array<float, 2> ts{};
    std::array<float, 2> x1{};
    std::array<int, 2> ix{};
    Answer<2> sub{ts, x1, ix};
    solve_2x2({{{a[0][j], a[0][k]}, {a[1][j], a[1][k]}}}, t, sub);
    if (Geom_Error) {
      out.init();
      return;
    }
    map_answer(ts, x1, ix, std::array<std::size_t, 2>{j, k}, out);
    out.set_free(i);
  } else if ((row_zeros(0) == 3) != (row_zeros(1) == 3)) {
    const std::size_t r = row_zeros(0) == 3 ? 1 : 0;
    solve_1x3(a[r], t[r], out);
  } else {
    // The pivot row has more zero coefficients (the first row on a tie).
    const std::size_t zr = row_zeros(1) > row_zeros(0) ? 1 : 0;
    const std::size_t orow = 1 - zr;
    const auto& z = a[zr];
    const auto& o = a[orow];
    const float tz = t[zr];
    const float to = t[orow];
    const int jz = row_zeros(zr);
    if (jz == 0) {
      solve_1x3(z, tz, out);
    } else if (jz == 2) {
      const auto i = static_cast<std::size_t>(std::find_if(z.begin(), z.end(), [](I64 v) { return v != 0; }) - z.begin());
      const std::size_t j = i == 0 ? 1 : 0;
      const std::size_t k = i == 2 ? 1 : 2;
      const float xi = tz / fq(z[i]);
      solve_1x2_into(o[j], o[k], to - fq(o[i]) * xi, j, k, out);
      if (!Geom_Error) out.set_fixed(i, xi);
    } else {
      // A line: x is the parameter unless row o's y and z coefficients are
      // proportional to row z's, in which case x is fixed and y runs.
      const auto i = static_cast<std::size_t>(std::find(z.begin(), z.end(), I64{0}) - z.begin());
      out.set_free(0);
      out.ix[1] = 1;
      out.ix[2] = 1;
      if (i == 0) {
        const float z23 = fq(z[1]) / fq(z[2]);
        const float q = to - fq(o[2]) * tz / fq(z[2]);
        if (o[1] * z[2] - o[2] * z[1] == 0) {
          out.set_fixed(0, q / fq(o[0]));
          out.set_free(1);
          out.ts[2] = tz / fq(z[2]);
          out.x1[2] = -z23;
          out.ix[2] = 2;
        } else {
          const float l = fq(o[1]) - fq(o[2]) * fq(z[1]) / fq(z[2]);
          out.ts[1] = q / l;
          out.x1[1] = -fq(o[0]) / l;
          out.ts[2] = tz / fq(z[2]) - z23 * (q / l);
          out.x1[2] = z23 * (fq(o[0]) / l);
        }
      } else if (i == 1) {
        const float q = to - fq(o[2]) * tz / fq(z[2]);
        out.ts[1] = q / fq(o[1]);
        out.x1[1] = (fq(o[2]) * fq(z[0]) / fq(z[2]) - fq(o[0])) / fq(o[1]);
        out.ts[2] = tz / fq(z[2]);
        out.x1[2] = -fq(z[0]) / fq(z[2]);
      } else {
        const float q = to - fq(o[1]) * tz / fq(z[1]);
        out.ts[1] = tz / fq(z[1]);
        out.x1[1] = -fq(z[0]) / fq(z[1]);
        out.ts[2] = q / fq(o[2]);
        out.x1[2] = (fq(o[1]) * fq(z[0]) / fq(z[1]) - fq(o[0])) / fq(o[2]);
      }
    }
  }
  if (Geom_Error) {
    out.init();
    return;
  }
  if (!satisfies(a, t, out, false)) out.fail("Inconsistent solution in (2x3)");
}

// --- three equations in three variables ------------------------------------

void solve_3x3(const std::array<std::array<I64, 3>, 3>& a, const Vec3<float>& t, Answer<3>& out) noexcept {
  Clear_Error_Geom();
  out.init();
  const I64 c0 = a[1][1] * a[2][2] - a[2][1] * a[1][2];
  const I64 c1 = a[2][1] * a[0][2] - a[0][1] * a[2][2];
  const I64 c2 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  // Each cofactor is below 2^63 but the sum of the three products is not;
  // only whether it vanishes and its value as a float are needed.
  __extension__ typedef __int128 Int128;
  const Int128 det = static_cast<Int128>(a[0][0]) * c0 + static_cast<Int128>(a[1][0]) * c1 +
                     static_cast<Int128>(a[2][0]) * c2;
  if (det != 0) {
    const auto d = static_cast<float>(det);
    for (std::size_t k = 0; k < 3; ++k) {
      Mat3<float> m{};
      for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) m[i][j] = j == k ? t[i] : fq(a[i][j]);
      }
      out.set_fixed(k, Determinant_3x3_R(m) / d);
    }
    return;
  }

  const auto is_zero_row = [](const std::array<I64, 3>& r) { return r[0] == 0 && r[1] == 0 && r[2] == 0; };
  int zero_rows = 0;
  for (const auto& r : a) zero_rows += is_zero_row(r) ? 1 : 0;

  if (zero_rows == 3) {
    if (std::fabs(t[0]) < Geom_Tolerance && std::fabs(t[1]) < Geom_Tolerance && std::fabs(t[2]) < Geom_Tolerance) {
      for (std::size_t k = 0; k < 3; ++k) out.set_free(k);
    } else {
      out.fail("Inconsistent system (3 x 3)");
    }
    return;
  }
  if (zero_rows == 2) {
    for (std::size_t r = 0; r < 3; ++r) {
      if (!is_zero_row(a[r])) solve_1x3(a[r], t[r], out);
    }
  } else if (zero_rows == 1) {
    std::array<std::array<I64, 3>, 2> b{};
    std::array<float, 2> tb{};
    std::size_t n = 0;
    for (std::size_t r = 0; r < 3; ++r) {
      if (is_zero_row(a[r])) continue;
      b[n] = a[r];
      tb[n] = t[r];
      ++n;
    }
    solve_2x3(b, tb, out);
  } else {
    // Rows that are integer multiples of each other are made identical, the
    // one with the larger entries taking the other's row and right-hand side.
    auto b = a;
    Vec3<float> tb = t;
    constexpr std::size_t kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    const auto multiple = [](const std::array<I64, 3>& big, const std::array<I64, 3>& small, I64 k) {
      return big[0] == k * small[0] && big[1] == k * small[1] && big[2] == k * small[2];
    };
    for (const auto& pair : kPairs) {
      const std::size_t p = pair[0];
      const std::size_t q = pair[1];
      for (std::size_t j = 0; j < 3; ++j) {
        const I64 x = b[p][j];
        const I64 y = b[q][j];
        if (iabs(x) > iabs(y) && y != 0) {
          const I64 k = x / y;
          if (k != 0 && multiple(b[p], b[q], k)) {
            b[p] = b[q];
            tb[p] = tb[q];
            break;
          }
        } else if (iabs(x) <= iabs(y) && x != 0) {
          const I64 k = y / x;
          if (k != 0 && multiple(b[q], b[p], k)) {
            b[q] = b[p];
            tb[q] = tb[p];
            break;
          }
        }
      }
    }
    // Dependent rows are found by their cross product, which also catches
    // rows proportional by a fraction, such as (2,4,6) and (3,6,9): keeping
    // both of those would lose the third, independent row.
    const auto parallel = [&](std::size_t p, std::size_t q) {
      const auto& u = b[p];
      const auto& v = b[q];
      return u[1] * v[2] == u[2] * v[1] && u[2] * v[0] == u[0] * v[2] && u[0] * v[1] == u[1] * v[0];
    };
    if (parallel(0, 1) && parallel(0, 2)) {
      solve_1x3(b[0], tb[0], out);
    } else if (parallel(0, 1)) {
      solve_2x3({b[1], b[2]}, {tb[1], tb[2]}, out);
    } else {
      solve_2x3({b[0], b[1]}, {tb[0], tb[1]}, out);
    }
  }
  if (Geom_Error) {
    out.init();
    return;
  }
  // The rows dropped above must agree with the answer of the kept ones.
  if (!satisfies(a, t, out, true)) out.fail("Inconsistent system (3 x 3)");
}

template <std::size_t R, std::size_t N>
std::array<std::array<I64, N>, R> widen(const std::array<std::array<int, N>, R>& a) noexcept {
  std::array<std::array<I64, N>, R> w{};
  for (std::size_t i = 0; i < R; ++i) {
    for (std::size_t j = 0; j < N; ++j) w[i][j] = a[i][j];
  }
  return w;
}

}  // namespace

void Solve_Integer_System_3x3(const Mat3<int>& a, const Vec3<float>& t, Vec3<float>& ts, Vec3<float>& x1,
                              Vec3<int>& ix) noexcept {
  Answer<3> out{ts, x1, ix};
  solve_3x3(widen(a), t, out);
}

void Solve_Integer_System_2x3(const Mat2x3I& a, const std::array<float, 2>& t, Vec3<float>& ts, Vec3<float>& x1,
                              Vec3<int>& ix) noexcept {
  Answer<3> out{ts, x1, ix};
  solve_2x3(widen(a), t, out);
}

void Solve_Integer_System_2x2(const Mat2x2I& a, const std::array<float, 2>& t, std::array<float, 2>& ts,
                              std::array<float, 2>& x1, std::array<int, 2>& ix) noexcept {
  Answer<2> out{ts, x1, ix};
  solve_2x2(widen(a), t, out);
}

void Solve_Integer_System_1x3(const Vec3<int>& a, float t, Vec3<float>& ts, Vec3<float>& x1, Vec3<int>& ix) noexcept {
  Answer<3> out{ts, x1, ix};
  solve_1x3({a[0], a[1], a[2]}, t, out);
}

void Solve_Integer_System_1x2(const std::array<int, 2>& a, float t, std::array<float, 2>& ts,
                              std::array<float, 2>& x1, std::array<int, 2>& ix) noexcept {
  Answer<2> out{ts, x1, ix};
  solve_1x2(a[0], a[1], t, out);
}

}  // namespace tavelox::small_geometry
