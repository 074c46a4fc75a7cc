// Niggli reduction (I. Krivy and B. Gruber, Acta Cryst. A32 (1976) 297, with tolerant comparisons as in
// R. W. Grosse-Kunstleve et al., Acta Cryst. A60 (2004) 1), the integer matrix between two cells, cell
// transformations and primitive cells of centred lattices. Single precision, angstrom and degrees; Cell_Error.
#include <algorithm>
#include <array>
#include <cmath>

#include "crystal/cell.h"
#include "crystal/cell_internal.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"

namespace tavelox::cell {

using maths::ArcCos_Deg_sp;

namespace {

constexpr Mat3<float> kIdentity = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

// Lengths and angles of a metric in the order Set_Unit_Cell stores them: an
// angle below 1e-5 (a cosine that rounded beyond 1) becomes 90.
void params_of_metric(const Mat3<float>& g, Vec3<float>& len, Vec3<float>& ang) noexcept {
  len = {std::sqrt(g[0][0]), std::sqrt(g[1][1]), std::sqrt(g[2][2])};
  ang = {ArcCos_Deg_sp(g[1][2] / (len[1] * len[2])), ArcCos_Deg_sp(g[0][2] / (len[0] * len[2])),
         ArcCos_Deg_sp(g[0][1] / (len[0] * len[1]))};
}

void cell_of_metric(const Mat3<float>& g, Cell_Type& out) noexcept {
  Vec3<float> len{}, ang{};
  params_of_metric(g, len, ang);
  Set_Unit_Cell(len, ang, out);
}

// R.G.R^T, first R.G, then the product with R^T, single precision.
Mat3<float> congruent(const Mat3<float>& r, const Mat3<float>& g) noexcept {
  Mat3<float> p{}, out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) p[i][j] = r[i][0] * g[0][j] + r[i][1] * g[1][j] + r[i][2] * g[2][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = p[i][0] * r[j][0] + p[i][1] * r[j][1] + p[i][2] * r[j][2];
  return out;
}

// The search over integer matrices with entries -2..2 and determinant +1, in
// counter order over the column-major storage (T(1,1) slowest, T(3,3)
// fastest), for a matrix whose parameters lie within tol of the target
// (lengths and angles summed together): the first one, or with best the one
// closest to the target (the first of equals). The candidates' parameters are
// those Transformed_Cell_Parameters would store, without building whole
// records: the rows' products with G and their lengths are tabulated once
// (125 rows), and a candidate whose three lengths already miss the bound is
// not looked at further, since the angle terms can only add to the sum.
// last: the last determinant-+1 candidate tried when none fits.
bool matrix_search(const Mat3<float>& gd, const Vec3<float>& tlen, const Vec3<float>& tang, float tol, bool best,
                   Mat3<float>& found, Mat3<float>& last) noexcept {
  struct Row {
    std::array<int, 3> t;
    std::array<float, 3> tg;  // row . G
    float len;
    float dlen[3];  // |len - target length i|
  };
  std::array<Row, 125> rows{};
  for (int n = 0; n < 125; ++n) {
    Row& r = rows[n];
    r.t = {n / 25 - 2, (n / 5) % 5 - 2, n % 5 - 2};
    const float t0 = static_cast<float>(r.t[0]), t1 = static_cast<float>(r.t[1]), t2 = static_cast<float>(r.t[2]);
    for (int j = 0; j < 3; ++j) r.tg[j] = t0 * gd[0][j] + t1 * gd[1][j] + t2 * gd[2][j];
    r.len = std::sqrt(r.tg[0] * t0 + r.tg[1] * t1 + r.tg[2] * t2);
    for (int i = 0; i < 3; ++i) r.dlen[i] = std::fabs(r.len - tlen[i]);
  }
  auto row_index = [](int x, int y, int z) { return (x + 2) * 25 + (y + 2) * 5 + (z + 2); };
  auto off = [](const Row& p, const Row& q) {
    return p.tg[0] * static_cast<float>(q.t[0]) + p.tg[1] * static_cast<float>(q.t[1]) +
           p.tg[2] * static_cast<float>(q.t[2]);
  };

  float bound = tol;
  bool have = false;
  const Row* lr1 = nullptr;
  const Row* lr2 = nullptr;
  const Row* lr3 = nullptr;
  for (int t11 = -2; t11 <= 2; ++t11)
    for (int t21 = -2; t21 <= 2; ++t21)
      for (int t31 = -2; t31 <= 2; ++t31)
        for (int t12 = -2; t12 <= 2; ++t12)
          for (int t22 = -2; t22 <= 2; ++t22)
            for (int t32 = -2; t32 <= 2; ++t32) {
              const int m1 = t21 * t32 - t31 * t22;  // cofactor of T(1,3)
              const int m2 = t11 * t32 - t31 * t12;  // minus cofactor of T(2,3)
              const int m3 = t11 * t22 - t21 * t12;  // cofactor of T(3,3)
              for (int t13 = -2; t13 <= 2; ++t13)
                for (int t23 = -2; t23 <= 2; ++t23)
                  for (int t33 = -2; t33 <= 2; ++t33) {
                    if (t13 * m1 - t23 * m2 + t33 * m3 != 1) continue;
                    const Row& r1 = rows[row_index(t11, t12, t13)];
                    const Row& r2 = rows[row_index(t21, t22, t23)];
                    const Row& r3 = rows[row_index(t31, t32, t33)];
                    lr1 = &r1;
                    lr2 = &r2;
                    lr3 = &r3;
                    const float dl = r1.dlen[0] + r2.dlen[1] + r3.dlen[2];
                    if (!(dl < bound)) continue;
                    Vec3<float> ang = {ArcCos_Deg_sp(off(r2, r3) / (r2.len * r3.len)),
                                       ArcCos_Deg_sp(off(r1, r3) / (r1.len * r3.len)),
                                       ArcCos_Deg_sp(off(r1, r2) / (r1.len * r2.len))};
                    for (float& x : ang) x = x < 1.0e-5f ? 90.0f : x;
                    const float d =
                        dl + std::fabs(ang[0] - tang[0]) + std::fabs(ang[1] - tang[1]) + std::fabs(ang[2] - tang[2]);
                    if (!(d < bound)) continue;
                    found = {{{static_cast<float>(t11), static_cast<float>(t12), static_cast<float>(t13)},
                              {static_cast<float>(t21), static_cast<float>(t22), static_cast<float>(t23)},
                              {static_cast<float>(t31), static_cast<float>(t32), static_cast<float>(t33)}}};
                    have = true;
                    bound = d;
                    if (!best || d == 0.0f) {
                      last = found;
                      return true;
                    }
                  }
            }
  if (have) {
    last = found;
    return true;
  }
  if (lr1 != nullptr) {
    for (int j = 0; j < 3; ++j) {
      last[0][j] = static_cast<float>(lr1->t[j]);
      last[1][j] = static_cast<float>(lr2->t[j]);
      last[2][j] = static_cast<float>(lr3->t[j]);
    }
  }
  return false;
}

}  // namespace

void Transformed_Cell_Parameters(const Cell_Type& cell, const Mat3<float>& m, Cell_Type& cell_out,
                                 std::optional<std::string_view> mode) noexcept {
  Mat3<float> r = m;
  if (mode && mode->size() >= 2 && (mode->substr(0, 2) == "it" || mode->substr(0, 2) == "IT")) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
  }
  cell_of_metric(congruent(r, cell.GD), cell_out);
}

void Transformation_Between_Cells(const Cell_Type& cell, const std::array<float, 6>& target, Mat3<float>& trans,
                                  bool& ok, std::optional<float> tol) noexcept {
  ok = false;
  const float t = tol.value_or(0.3f);
  Mat3<float> found{}, last = trans;
  if (matrix_search(cell.GD, {target[0], target[1], target[2]}, {target[3], target[4], target[5]}, t, false, found,
                    last)) {
    trans = found;
    ok = true;
  } else {
    trans = last;
  }
}

namespace {

// ---- The carried matrix ---------------------------------------------------
// Each step of the reduction is a change of basis by an integer matrix of
// determinant +1 (rows: the new vectors in terms of the current ones); their
// product, kept exactly in 64-bit integers, is the matrix from the input
// basis to the reduced one.

using IMat = std::array<std::array<long long, 3>, 3>;

constexpr IMat kIdentityI = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// Beyond this an entry could no longer be multiplied exactly: the carried
// matrix is given up and the search decides.
constexpr long long kMaxCarried = 1LL << 40;

IMat product(const IMat& a, const IMat& b) noexcept {
  IMat out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return out;
}

long long det3(const IMat& m) noexcept {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

long long max_abs(const IMat& m) noexcept {
  long long x = 0;
  for (const auto& row : m)
    for (const long long v : row) x = std::max(x, v < 0 ? -v : v);
  return x;
}

// The metric T.G.T^T in double precision.
Mat3<double> congruent_d(const IMat& t, const Mat3<double>& g) noexcept {
  Mat3<double> p{}, out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      p[i][j] = static_cast<double>(t[i][0]) * g[0][j] + static_cast<double>(t[i][1]) * g[1][j] +
                static_cast<double>(t[i][2]) * g[2][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out[i][j] = p[i][0] * static_cast<double>(t[j][0]) + p[i][1] * static_cast<double>(t[j][1]) +
                  p[i][2] * static_cast<double>(t[j][2]);
  return out;
}

Mat3<double> metric_of(const Niggli_Matrix& n) noexcept {
  const double a = n[0][0], b = n[0][1], c = n[0][2], bc = n[1][0], ac = n[1][1], ab = n[1][2];
  return {{{a, ab, ac}, {ab, b, bc}, {ac, bc, c}}};
}

double largest_diagonal(const Mat3<double>& g) noexcept { return std::max({g[0][0], g[1][1], g[2][2]}); }

bool same_metric(const Mat3<double>& g, const Mat3<double>& h, double tol) noexcept {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!(std::fabs(g[i][j] - h[i][j]) <= tol)) return false;
  return true;
}

// Counter order of the published matrix search: storage order T(1,1), T(2,1), T(3,1),
// T(1,2), ... compared from the first entry (T(1,1) the slowest digit).
bool before_in_counter_order(const IMat& a, const IMat& b) noexcept {
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      if (a[i][j] != b[i][j]) return a[i][j] < b[i][j];
  return false;
}

// Relative tolerance within which two metrics are the same lattice basis: the
// single-precision rounding of the reduction (a few 1e-7 of the largest
// entry, summed over its steps), far below any real pseudo-symmetry.
constexpr double kSameMetric = 2.0e-5;
// The carried matrix against the single-precision reduced metric: a guard of
// the bookkeeping, wide enough for the steps' rounding (up to about 1e-5 of
// the largest entry met) and for the tolerant sign step (a product below
// the reduction's epsilon may end with either sign).
constexpr double kCarriedCheck = 1.0e-4;

// Of the matrices that carry the input onto the reduced cell (the carried one
// times each automorphism of the reduced lattice), the one the published
// matrix search would meet first: entries -2..2, determinant +1, first in counter order;
// when none lies within -2..2, the one with the smallest entries. The
// automorphisms are the integer matrices whose rows are lattice vectors of
// the reduced basis (coefficients -2..2, which hold every vector as short as
// c in a reduced basis) with the lengths and mutual products of a, b, c.
IMat part_order_matrix(const IMat& carried, const Mat3<double>& g) noexcept {
  const double tol = kSameMetric * largest_diagonal(g);
  struct Row {
    std::array<long long, 3> v;
    std::array<double, 3> vg;
  };
  // Only the first count[i] rows of each list are written and read: the
  // 18 KB are not cleared.
  std::array<std::array<Row, 125>, 3> rows;
  std::array<int, 3> count{};
  // Each vector's length is first estimated from the parabola in v2 for
  // fixed v0 and v1, and a vector is only looked at exactly (the sums below,
  // whose rounding the test sees) when its estimate lies within the
  // tolerance plus a margin of one of a, b, c. The margin, 1e-9 of the
  // longest axis, is far above the difference of the two evaluations (some
  // 1e-14 of it), so no vector passed over could have met the exact test.
  // For a fixed v0 the length is at least v0^2 h_a^2 (h_a the height of the
  // cell over the bc face); that bound serves only when the face is far
  // from flat, where its rounding stays as small.
  const double g_max = largest_diagonal(g);
  const double margin = tol + 1.0e-9 * g_max;
  const double reach = g_max + margin;
  const double bc_face = g[1][1] * g[2][2] - g[1][2] * g[1][2];
  const double det = g[0][0] * bc_face - g[0][1] * (g[0][1] * g[2][2] - g[1][2] * g[0][2]) +
                     g[0][2] * (g[0][1] * g[1][2] - g[1][1] * g[0][2]);
  const double h_a2 = bc_face > 0.5 * g[1][1] * g[2][2] && det > 0.0 ? det / bc_face : 0.0;
  const double shortest = std::min({g[0][0], g[1][1], g[2][2]}) - margin;
  // Most vectors are longer than every axis: one comparison rejects them.
  auto near_axis = [&](double q) {
    if (q > reach || q < shortest) return false;
    return std::fabs(q - g[0][0]) <= margin || std::fabs(q - g[1][1]) <= margin || std::fabs(q - g[2][2]) <= margin;
  };
  const double inv_c2 = g[2][2] > 0.0 ? 1.0 / g[2][2] : 0.0;
  // v.G summed as (v0 G0 + v1 G1) + v2 G2 (the products with -2..2 are
  // exact). Only one of v and -v is walked: the sums of -v are those of v
  // negated, exactly, and len2 is the same, so both pass or fail together.
  // The order of the rows does not matter: the matrix kept is the first by
  // size and counter order, and distinct automorphisms give distinct ones.
  // For fixed v0 and v1 the parabola's minimum over a real v2 bounds the
  // five lengths from below.
  for (int v0 = 0; v0 <= 2; ++v0) {
    const auto d0 = static_cast<double>(v0);
    if (d0 * d0 * h_a2 > reach) continue;
    for (int v1 = v0 == 0 ? 0 : -2; v1 <= 2; ++v1) {
      const auto d1 = static_cast<double>(v1);
      const double l = d0 * g[0][2] + d1 * g[1][2];
      const double q01 = d0 * d0 * g[0][0] + 2.0 * d0 * d1 * g[0][1] + d1 * d1 * g[1][1];
      int first = v0 == 0 && v1 == 0 ? 1 : -2, last = 2;
      if (inv_c2 > 0.0) {
        // Only the v2 with a length up to the reach, around the parabola's
        // vertex; the interval is widened by 1e-6, and floor(x) as
        // int(x + 8) - 8 can only round outwards, so none is lost.
        const double lowest = q01 - l * l * inv_c2;
        if (lowest > reach) continue;
        const double centre = -l * inv_c2;
        const double half = std::sqrt((reach - lowest) * inv_c2) + 1.0e-6;
        first = std::max(first, -(static_cast<int>(8.0 - (centre - half)) - 8));
        last = std::min(last, static_cast<int>(centre + half + 8.0) - 8);
      }
      for (int v2 = first; v2 <= last; ++v2) {
        const auto d2 = static_cast<double>(v2);
        if (!near_axis(q01 + d2 * (2.0 * l + d2 * g[2][2]))) continue;
        const std::array<double, 3> vg = {(d0 * g[0][0] + d1 * g[1][0]) + d2 * g[2][0],
                                          (d0 * g[0][1] + d1 * g[1][1]) + d2 * g[2][1],
                                          (d0 * g[0][2] + d1 * g[1][2]) + d2 * g[2][2]};
        const double len2 = vg[0] * d0 + vg[1] * d1 + vg[2] * d2;
        for (int i = 0; i < 3; ++i) {
          if (!(std::fabs(len2 - g[i][i]) <= tol)) continue;
          rows[i][count[i]++] = {{v0, v1, v2}, vg};
          rows[i][count[i]++] = {{-v0, -v1, -v2}, {-vg[0], -vg[1], -vg[2]}};
        }
      }
    }
  }
  auto dot = [](const Row& p, const Row& q) {
    return p.vg[0] * static_cast<double>(q.v[0]) + p.vg[1] * static_cast<double>(q.v[1]) +
           p.vg[2] * static_cast<double>(q.v[2]);
  };
  const long long want_det = det3(carried);  // det(S) * det(carried) must be +1
  bool have = false;
  IMat best = carried;
  long long best_size = 0;
  for (int p = 0; p < count[0]; ++p)
    for (int q = 0; q < count[1]; ++q) {
      if (!(std::fabs(dot(rows[0][p], rows[1][q]) - g[0][1]) <= tol)) continue;
      for (int r = 0; r < count[2]; ++r) {
        if (!(std::fabs(dot(rows[0][p], rows[2][r]) - g[0][2]) <= tol)) continue;
        if (!(std::fabs(dot(rows[1][q], rows[2][r]) - g[1][2]) <= tol)) continue;
        const IMat aut = {rows[0][p].v, rows[1][q].v, rows[2][r].v};
        if (det3(aut) != want_det) continue;
        const IMat t = product(aut, carried);
        const long long size = std::max(2LL, max_abs(t));
        if (!have || size < best_size || (size == best_size && before_in_counter_order(t, best))) {
          best = t;
          best_size = size;
          have = true;
        }
      }
    }
  if (!have && want_det < 0) {
    // The inversion is an automorphism of every lattice.
    for (auto& row : best)
      for (long long& v : row) v = -v;
  }
  return best;
}

// The reduction steps on (A, B, C, xi, eta, zeta) with their matrices.
struct Reduction_State {
  float A, B, C, xi, eta, zeta;
  IMat m = kIdentityI;
  bool exact = true;  // m still carries the whole reduction

  // m = t m for the step matrices t of the reduction, written out as the
  // row operations they are (the same integers as the full product). Only
  // rows that grow are checked against the bound: the others were within it.
  // Rows p and q swap places and every row changes sign.
  void negate_swapping(int p, int q) noexcept {
    if (!exact) return;
    std::swap(m[static_cast<std::size_t>(p)], m[static_cast<std::size_t>(q)]);
    for (auto& row : m)
      for (long long& v : row) v = -v;
  }
  // Row i times f_i.
  void signs(long long f0, long long f1, long long f2) noexcept {
    if (!exact) return;
    const std::array<long long, 3> f = {f0, f1, f2};
    for (std::size_t i = 0; i < 3; ++i)
      for (long long& v : m[i]) v *= f[i];
  }
  // Row target gains factor times row source (t: the identity with factor at
  // [target][source]).
  void add_row(int target, int source, long long factor) noexcept {
    if (!exact) return;
    auto& row = m[static_cast<std::size_t>(target)];
    const auto& from = m[static_cast<std::size_t>(source)];
    for (std::size_t j = 0; j < 3; ++j) row[j] += factor * from[j];
    check_row(row);
  }
  // Row 2 becomes the sum of the three (t: rows e1, e2 and 1 1 1).
  void add_rows_to_last() noexcept {
    if (!exact) return;
    for (std::size_t j = 0; j < 3; ++j) m[2][j] += m[0][j] + m[1][j];
    check_row(m[2]);
  }

 private:
  void check_row(const std::array<long long, 3>& row) noexcept {
    for (const long long v : row)
      if ((v < 0 ? -v : v) > kMaxCarried) exact = false;
  }
};

// What a reduction builds of the reduced cell: nothing; only its lengths and
// angles (for the entries that hand out parameters; the error state is that
// of building the record); or the whole record.
enum class Cell_Output { None, Parameters, Record };

// Reduces n in place (also when the pass limit is hit); the pass limit sets
// the error state. The point, cell and matrix are those of the reduced n.
Niggli_Reduction reduce_core(const Niggli_Matrix& input, Cell_Output cell_output, bool with_trans) noexcept {
  const bool with_cell = cell_output != Cell_Output::None;
  Niggli_Reduction out;
  Reduction_State r{input[0][0], input[0][1], input[0][2], 2.0f * input[1][0], 2.0f * input[1][1], 2.0f * input[1][2]};
  float &A = r.A, &B = r.B, &C = r.C, &xi = r.xi, &eta = r.eta, &zeta = r.zeta;
  const float eps = 1.0e-4f * std::pow(A * B * C, 1.0f / 6.0f);

  auto sgn = [eps](float x) { return std::fabs(x) < eps ? 0 : (x < -eps ? -1 : 1); };
  int passes = 0;
  bool limit_hit = false;
  for (;;) {
    ++passes;
    if (passes > 100) {
      limit_hit = true;
      break;
    }
    if (A > B + eps || (A <= B + eps && B <= A + eps && std::fabs(xi) > std::fabs(eta) + eps)) {
      std::swap(A, B);
      std::swap(xi, eta);
      r.negate_swapping(0, 1);
    }
    if (B > C + eps || (B <= C + eps && C <= B + eps && std::fabs(eta) > std::fabs(zeta) + eps)) {
      std::swap(B, C);
      std::swap(eta, zeta);
      r.negate_swapping(1, 2);
      continue;
    }
    if (sgn(xi) * sgn(eta) * sgn(zeta) > 0) {
      // Sign changes of the axes opposite the negative products.
      r.signs(xi < 0.0f ? -1 : 1, eta < 0.0f ? -1 : 1, zeta < 0.0f ? -1 : 1);
      xi = std::fabs(xi);
      eta = std::fabs(eta);
      zeta = std::fabs(zeta);
    } else {
      // The axes opposite the positive products change sign; with an odd
      // count an axis whose product is zero changes too (the last such),
      // so that the determinant stays +1.
      std::array<long long, 3> f = {1, 1, 1};
      int zero = -1;
      const std::array<float, 3> g = {xi, eta, zeta};
      for (int k = 0; k < 3; ++k) {
        if (g[k] > eps) {
          f[k] = -1;
        } else if (!(g[k] < -eps)) {
          zero = k;
        }
      }
      if (f[0] * f[1] * f[2] < 0 && zero >= 0) f[zero] = -1;
      r.signs(f[0], f[1], f[2]);
      xi = -std::fabs(xi);
      eta = -std::fabs(eta);
      zeta = -std::fabs(zeta);
    }
    float s = xi < -eps ? -1.0f : 1.0f;
    if (std::fabs(xi) > B + eps || (B - eps <= xi && xi <= B + eps && 2.0f * eta < zeta - eps) ||
        (-B - eps <= xi && xi <= -B + eps && zeta < -eps)) {
      C = B + C - xi * s;
      eta = eta - zeta * s;
      xi = xi - 2.0f * B * s;
      r.add_row(2, 1, s < 0.0f ? 1 : -1);
      continue;
    }
    s = eta < -eps ? -1.0f : 1.0f;
    if (std::fabs(eta) > A + eps || (A - eps <= eta && eta <= A + eps && 2.0f * xi < zeta - eps) ||
        (-A - eps <= eta && eta <= -A + eps && zeta < -eps)) {
      C = A + C - eta * s;
      xi = xi - zeta * s;
      eta = eta - 2.0f * A * s;
      r.add_row(2, 0, s < 0.0f ? 1 : -1);
      continue;
    }
    s = zeta < -eps ? -1.0f : 1.0f;
    if (std::fabs(zeta) > A + eps || (A - eps <= zeta && zeta <= A + eps && 2.0f * xi < eta - eps) ||
        (-A - eps <= zeta && zeta <= -A + eps && eta < -eps)) {
      B = A + B - zeta * s;
      xi = xi - eta * s;
      zeta = zeta - 2.0f * A * s;
      r.add_row(1, 0, s < 0.0f ? 1 : -1);
      continue;
    }
    const float sum = B + xi + eta + zeta + A;
    if (sum < -eps || (std::fabs(sum) < eps && 2.0f * (A + eta) + zeta > eps)) {
      C = A + B + C + xi + eta + zeta;
      xi = 2.0f * B + xi + zeta;
      eta = 2.0f * A + eta + zeta;
      r.add_rows_to_last();
      continue;
    }
    break;
  }

  out.n[0] = {A, B, C};
  out.n[1] = {xi / 2.0f, eta / 2.0f, zeta / 2.0f};
  if (limit_hit) {
    set_error(Cell_Error, Cell_Error_Text, " The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
    out.status = Niggli_Status::Pass_Limit;
    return out;
  }
  out.point = {A / C, B / C, xi / C, eta / C, zeta / C};
  if (!with_cell) return out;
  const float a = std::sqrt(A), b = std::sqrt(B), c = std::sqrt(C);
  const Vec3<float> cosines = {xi / (2.0f * b * c), eta / (2.0f * a * c), zeta / (2.0f * a * b)};
  const Vec3<float> angles = {ArcCos_Deg_sp(cosines[0]), ArcCos_Deg_sp(cosines[1]), ArcCos_Deg_sp(cosines[2])};
  if (cell_output == Cell_Output::Record) {
    Set_Unit_Cell({a, b, c}, angles, out.cell);
  } else {
    // The lengths and angles as the record would store them, and the error
    // state its constructor leaves.
    out.cell.Cell_Lengths = {a, b, c};
    for (int i = 0; i < 3; ++i) out.cell.Cell_Angles[i] = angles[i] < 1.0e-5f ? 90.0f : angles[i];
    if (detail::surely_regular_cell({a, b, c}, cosines)) {
      Clear_Error_Cell();
      small_geometry::Clear_Error_Geom();
    } else {
      Mat3<float> unused{};
      detail::unit_cell_metric({a, b, c}, angles, unused);
    }
  }
  if (Cell_Error) {
    out.status = Niggli_Status::Bad_Cell;
    return out;
  }
  if (!with_trans) return out;

  const Mat3<double> g_in = metric_of(input);
  const Mat3<double> g_red = metric_of(out.n);
  // The carried matrix must reproduce the reduced metric; the check guards
  // the bookkeeping, and only a failure of it falls back on the search.
  // Its metric in double precision is the more accurate one: the single-
  // precision steps lose a few 1e-6 of the input's largest entry.
  const double tol = kCarriedCheck * std::max(largest_diagonal(g_red), largest_diagonal(g_in));
  const Mat3<double> g_carried = congruent_d(r.m, g_in);
  if (r.exact && same_metric(g_carried, g_red, tol)) {
    const IMat t = part_order_matrix(r.m, g_carried);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out.trans[i][j] = static_cast<float>(t[i][j]);
    return out;
  }
  Cell_Type source{};
  {
    const float sa = std::sqrt(input[0][0]), sb = std::sqrt(input[0][1]), sc = std::sqrt(input[0][2]);
    Set_Unit_Cell({sa, sb, sc},
                  {ArcCos_Deg_sp(input[1][0] / (sb * sc)), ArcCos_Deg_sp(input[1][1] / (sa * sc)),
                   ArcCos_Deg_sp(input[1][2] / (sa * sb))},
                  source);
  }
  Mat3<float> found{}, last{};
  // Of the matrices within the tolerance the closest is taken: near a right
  // angle or two equal lengths the first one in counter order may carry the
  // input onto a neighbouring basis (an angle of 90.2 for 89.8) instead.
  if (matrix_search(source.GD, out.cell.Cell_Lengths, out.cell.Cell_Angles, 0.3f, true, found, last)) {
    out.trans = found;
    return out;
  }
  // The identity would claim that the input was reduced already.
  out.trans = kIdentity;
  set_error(Cell_Error, Cell_Error_Text,
            " No matrix with entries -2..2 carries the input cell onto its Niggli cell in Niggli_Cell_NiggliMat!");
  out.status = Niggli_Status::No_Matrix;
  return out;
}

// An entry goes on after the reduction unless it failed for want of passes
// or of a valid cell.
bool reduced_ok(const Niggli_Reduction& r) noexcept {
  return r.status == Niggli_Status::Reduced || r.status == Niggli_Status::No_Matrix;
}

// Hands the outputs that were asked for to a named routine's pointers: the
// point of every reduction that ended, the matrix of every reduced cell.
// True when the routine goes on.
bool hand_out(const Niggli_Reduction& r, Niggli_Point* point, Mat3<float>* trans) noexcept {
  if (r.status == Niggli_Status::Pass_Limit) return false;
  if (point != nullptr) *point = r.point;
  if (!reduced_ok(r)) return false;
  if (trans != nullptr) *trans = r.trans;
  return true;
}

Niggli_Matrix matrix_of_metric(const Mat3<float>& g) noexcept {
  return {{{g[0][0], g[1][1], g[2][2]}, {g[1][2], g[0][2], g[0][1]}}};
}

}  // namespace

Niggli_Reduction Niggli_Reduce(const Niggli_Matrix& n, bool with_cell, bool with_trans) noexcept {
  return reduce_core(n, with_cell ? Cell_Output::Record : Cell_Output::None, with_cell && with_trans);
}

void Niggli_Cell_NiggliMat(Niggli_Matrix& n, Niggli_Point* point, Cell_Type* cell, Mat3<float>* trans) noexcept {
  if (trans != nullptr && cell == nullptr) {
    // A matrix is only found towards a cell; the input cell is still built,
    // with the effect on the error state that building it has.
    Cell_Type source{};
    const float a = std::sqrt(n[0][0]), b = std::sqrt(n[0][1]), c = std::sqrt(n[0][2]);
    Set_Unit_Cell(
        {a, b, c},
        {ArcCos_Deg_sp(n[1][0] / (b * c)), ArcCos_Deg_sp(n[1][1] / (a * c)), ArcCos_Deg_sp(n[1][2] / (a * b))}, source);
  }
  const Niggli_Reduction r = Niggli_Reduce(n, cell != nullptr, trans != nullptr);
  n = r.n;
  if (r.status == Niggli_Status::Pass_Limit) return;
  if (point != nullptr) *point = r.point;
  if (cell == nullptr) return;
  *cell = r.cell;
  if (r.status == Niggli_Status::Bad_Cell) return;
  if (trans != nullptr) *trans = r.trans;
}

void Niggli_Reduce_Cell_Constants(std::array<float, 6>& params, Niggli_Point* point, Cell_Type* cell,
                                  Mat3<float>* trans) noexcept {
  const float a = params[0], b = params[1], c = params[2];
  const Niggli_Matrix n = {{{a * a, b * b, c * c},
                            {b * c * maths::Cos_Deg_sp(params[3]), a * c * maths::Cos_Deg_sp(params[4]),
                             a * b * maths::Cos_Deg_sp(params[5])}}};
  const Niggli_Reduction r =
      reduce_core(n, cell != nullptr ? Cell_Output::Record : Cell_Output::Parameters, trans != nullptr);
  if (!hand_out(r, point, trans)) return;
  if (cell != nullptr) *cell = r.cell;
  const float na = std::sqrt(r.n[0][0]), nb = std::sqrt(r.n[0][1]), nc = std::sqrt(r.n[0][2]);
  params = {na,
            nb,
            nc,
            ArcCos_Deg_sp(r.n[1][0] / (nb * nc)),
            ArcCos_Deg_sp(r.n[1][1] / (na * nc)),
            ArcCos_Deg_sp(r.n[1][2] / (na * nb))};
}

void Niggli_Cell_From_Scalars(float& a, float& b, float& c, float& alpha, float& beta, float& gamma,
                              Niggli_Point* point, Cell_Type* cell, Mat3<float>* trans) noexcept {
  Clear_Error_Cell();
  if (gamma + 1.0f > alpha + beta || beta + 1.0f > alpha + gamma || alpha + 1.0f > beta + gamma) {
    set_error(Cell_Error, Cell_Error_Text, " The provided angles cannot set a unit cell!");
    return;
  }
  // Of the input record only its metric is read.
  Mat3<float> gd{};
  if (!detail::unit_cell_metric({a, b, c}, {alpha, beta, gamma}, gd)) return;
  const Niggli_Reduction r =
      reduce_core(matrix_of_metric(gd), cell != nullptr ? Cell_Output::Record : Cell_Output::Parameters,
                  trans != nullptr);
  if (!hand_out(r, point, trans)) return;
  if (cell != nullptr) {
    *cell = r.cell;
  } else {
    a = r.cell.Cell_Lengths[0];
    b = r.cell.Cell_Lengths[1];
    c = r.cell.Cell_Lengths[2];
    alpha = r.cell.Cell_Angles[0];
    beta = r.cell.Cell_Angles[1];
    gamma = r.cell.Cell_Angles[2];
  }
}

void Niggli_Cell_Of_Record(Cell_Type& cell, Niggli_Point* point, Cell_Type* cell_out, Mat3<float>* trans) noexcept {
  Clear_Error_Cell();
  const Niggli_Reduction r = Niggli_Reduce(matrix_of_metric(cell.GD), true, trans != nullptr);
  if (!hand_out(r, point, trans)) return;
  if (cell_out != nullptr) {
    *cell_out = r.cell;
  } else {
    cell = r.cell;
  }
}

void Niggli_Cell_From_Vectors(const Vec3<float>& u, const Vec3<float>& v, const Vec3<float>& w, Niggli_Point* point,
                              Cell_Type* cell, Mat3<float>* trans) noexcept {
  if (std::fabs(small_geometry::Triple_Product_sp(u, v, w)) < 1.0e-4f) {
    set_error(Cell_Error, Cell_Error_Text, " The three input vectors are nor linearly independent!");
    return;
  }
  auto dot = [](const Vec3<float>& p, const Vec3<float>& q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
  const Niggli_Matrix n = {{{dot(u, u), dot(v, v), dot(w, w)}, {dot(v, w), dot(u, w), dot(u, v)}}};
  const Niggli_Reduction r = Niggli_Reduce(n, true, trans != nullptr);
  if (hand_out(r, point, trans) && cell != nullptr) *cell = r.cell;
}

void Primitive_Cell_From_Centred(std::string_view lattice, const Cell_Type& cell, Cell_Type& cell_out,
                                 Mat3<float>& trans) noexcept {
  const std::string_view l = textio::trim_left(lattice);
  const char letter = l.empty() ? ' ' : l[0];
  constexpr float h = 0.5f, t1 = 0.33333334f, t2 = 0.6666667f;
  switch (letter) {
    case 'a':
    case 'A': trans = {{{1, 0, 0}, {0, h, h}, {0, -h, h}}}; break;
    case 'b':
    case 'B': trans = {{{h, 0, h}, {0, 1, 0}, {-h, 0, h}}}; break;
    case 'c':
    case 'C': trans = {{{h, h, 0}, {-h, h, 0}, {0, 0, 1}}}; break;
    case 'i':
    case 'I': trans = {{{1, 0, 0}, {0, 1, 0}, {h, h, h}}}; break;
    case 'r':
    case 'R': trans = {{{t2, t1, t1}, {-t1, t1, t1}, {-t1, -t2, t1}}}; break;
    case 'f':
    case 'F': trans = {{{h, 0, h}, {h, h, 0}, {0, h, h}}}; break;
    default:
      cell_out = cell;
      trans = kIdentity;
      return;
  }
  std::array<Vec3<float>, 3> v{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      v[i][k] = cell.Cr_Orth_cel[k][0] * trans[i][0] + cell.Cr_Orth_cel[k][1] * trans[i][1] +
                cell.Cr_Orth_cel[k][2] * trans[i][2];
  Mat3<float> g{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g[i][j] = v[i][0] * v[j][0] + v[i][1] * v[j][1] + v[i][2] * v[j][2];
  cell_of_metric(g, cell_out);
}

}  // namespace tavelox::cell
