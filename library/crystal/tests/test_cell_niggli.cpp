// Niggli reduction against the independent reference (cell_niggli.tsv, whose
// inputs are regenerated here from the generator's random stream), the
// transformation matrix T with T.G.T^T = reduced metric, the worked cases of
// the reduction entries, cell transformations and primitive cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "test_cell_support.h"

namespace tc = tavelox::cell;
using tavelox::Mat3;
using tavelox::Vec3;
using Mat3d = tavelox::Mat3<double>;

namespace {

// The lattices of scripts/crystal/cell_reference.py, reproduced operation for
// operation in double precision (splitmix64 stream, same draws and order).
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int uniform(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }

 private:
  std::uint64_t state_;
};

double radians(double x) { return x * (std::numbers::pi / 180.0); }

Mat3d metric(const std::array<double, 6>& p) {
  const double a = p[0], b = p[1], c = p[2];
  const double ca = std::cos(radians(p[3])), cb = std::cos(radians(p[4])), cg = std::cos(radians(p[5]));
  return {{{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}}};
}

Mat3d congruent(const Mat3d& m, const Mat3d& g) {
  Mat3d p{}, o{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) p[i][j] = m[i][0] * g[0][j] + m[i][1] * g[1][j] + m[i][2] * g[2][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) o[i][j] = p[i][0] * m[j][0] + p[i][1] * m[j][1] + p[i][2] * m[j][2];
  return o;
}

Mat3d centring(char letter) {
  switch (letter) {
    case 'A': return {{{1, 0, 0}, {0, 0.5, 0.5}, {0, -0.5, 0.5}}};
    case 'B': return {{{0.5, 0, 0.5}, {0, 1, 0}, {-0.5, 0, 0.5}}};
    case 'C': return {{{0.5, 0.5, 0}, {-0.5, 0.5, 0}, {0, 0, 1}}};
    case 'I': return {{{1, 0, 0}, {0, 1, 0}, {0.5, 0.5, 0.5}}};
    case 'F': return {{{0.5, 0, 0.5}, {0.5, 0.5, 0}, {0, 0.5, 0.5}}};
    default:
      return {
          {{2.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}, {-1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}, {-1.0 / 3.0, -2.0 / 3.0, 1.0 / 3.0}}};
  }
}

std::vector<Mat3d> niggli_inputs(int n) {
  SplitMix64 rng(20261221);
  std::vector<Mat3d> out;
  for (int i = 0; i < n; ++i) {
    std::array<double, 6> p{};
    for (;;) {
      for (int k = 0; k < 3; ++k) p[k] = rng.uniform(300, 1200) / 100.0;
      for (int k = 3; k < 6; ++k) p[k] = rng.uniform(6000, 12000) / 100.0;
      const double ca = std::cos(radians(p[3])), cb = std::cos(radians(p[4])), cg = std::cos(radians(p[5]));
      if (1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg > 0.05) break;
    }
    Mat3d g{};
    if (i % 5 >= 3) {
      const char letter = "ABCIFR"[rng.uniform(0, 5)];
      const int sub = rng.uniform(0, 2);
      if (letter == 'R') {
        p = {p[0], p[0], p[2], 90.0, 90.0, 120.0};
      } else if (letter == 'A' || letter == 'B' || letter == 'C') {
        if (sub > 0) p = {p[0], p[1], p[2], 90.0, p[4], 90.0};
      } else if (sub == 1) {
        p = {p[0], p[1], p[2], 90.0, 90.0, 90.0};
      } else if (sub == 2) {
        p = {p[0], p[0], p[0], 90.0, 90.0, 90.0};
      }
      g = congruent(centring(letter), metric(p));
    } else {
      g = metric(p);
    }
    Mat3d skewed{};
    for (;;) {
      Mat3d m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
      const int steps = rng.uniform(1, 4);
      for (int s = 0; s < steps; ++s) {
        const int r = rng.uniform(0, 2);
        const int q = (r + rng.uniform(1, 2)) % 3;
        const double f = std::array<double, 4>{-2.0, -1.0, 1.0, 2.0}[static_cast<std::size_t>(rng.uniform(0, 3))];
        for (int k = 0; k < 3; ++k) m[r][k] = m[r][k] + f * m[q][k];
      }
      skewed = congruent(m, g);
      double big = 0.0;
      for (const auto& row : skewed)
        for (double x : row) big = std::max(big, std::fabs(x));
      if (big <= 3000.0) break;
    }
    out.push_back(skewed);
  }
  return out;
}

std::vector<std::array<double, 6>> load_reference() {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/cell_niggli.tsv");
  std::vector<std::array<double, 6>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::array<double, 6> r{};
    for (double& x : r) s >> x;
    rows.push_back(r);
  }
  return rows;
}

tc::Niggli_Matrix niggli_of(const Mat3d& g) {
  return {{{static_cast<float>(g[0][0]), static_cast<float>(g[1][1]), static_cast<float>(g[2][2])},
           {static_cast<float>(g[1][2]), static_cast<float>(g[0][2]), static_cast<float>(g[0][1])}}};
}

// Two parameter sets describe the same Niggli cell: equal lengths and equal
// angles. On the boundaries of the reduced domain (two lengths that tie, an
// angle at 90 degrees, |a + b + c| = c) two programs whose tolerances differ
// may pick different but equivalent bases: there the lengths must agree and
// the reference cell must be reachable from ours by a unimodular matrix.
bool same_niggli_cell(const tc::Cell_Type& ours, const std::array<double, 6>& ref) {
  constexpr double kLen = 2.5e-3, kAng = 0.03;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(ours.Cell_Lengths[i] - ref[i]) > kLen) return false;
  }
  bool direct = true;
  for (int i = 0; i < 3; ++i) direct = direct && std::fabs(ours.Cell_Angles[i] - ref[3 + i]) <= kAng;
  if (direct) return true;
  Mat3<float> t{};
  bool ok = false;
  std::array<float, 6> target{};
  for (int i = 0; i < 6; ++i) target[i] = static_cast<float>(ref[i]);
  tc::Transformation_Between_Cells(ours, target, t, ok, 0.1f);
  return ok;
}

Mat3<double> transform_metric(const Mat3<float>& t, const Mat3<float>& g) {
  Mat3<double> p{}, o{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) p[i][j] += static_cast<double>(t[i][k]) * g[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) o[i][j] += p[i][k] * t[j][k];
  return o;
}

double det3(const Mat3<float>& m) {
  return static_cast<double>(m[0][0]) * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         static_cast<double>(m[0][1]) * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         static_cast<double>(m[0][2]) * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

tc::Cell_Type make_cell(Vec3<float> len, Vec3<float> ang) {
  tc::Cell_Type c;
  tc::Set_Unit_Cell(len, ang, c);
  return c;
}

Mat3<float> rows(std::array<float, 3> r1, std::array<float, 3> r2, std::array<float, 3> r3) { return {r1, r2, r3}; }

}  // namespace

// The whole reference table: 10^4 lattices, centred ones included.
TEST(NiggliSweep, AgreesWithReference) {
  const auto ref = load_reference();
  ASSERT_EQ(ref.size(), 10000u);
  const auto inputs = niggli_inputs(static_cast<int>(ref.size()));
  int mismatches = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    tc::Niggli_Matrix n = niggli_of(inputs[i]);
    tc::Cell_Type cell;
    tc::Niggli_Point point{};
    tc::Niggli_Cell_NiggliMat(n, &point, &cell);
    ASSERT_FALSE(tc::Cell_Error) << "case " << i << ": " << tc::Cell_Error_Text.trimmed();
    if (!same_niggli_cell(cell, ref[i])) {
      ++mismatches;
      ADD_FAILURE() << "case " << i << ": " << cell.Cell_Lengths[0] << " " << cell.Cell_Lengths[1] << " "
                    << cell.Cell_Lengths[2] << " " << cell.Cell_Angles[0] << " " << cell.Cell_Angles[1] << " "
                    << cell.Cell_Angles[2] << " reference " << ref[i][0] << " " << ref[i][1] << " " << ref[i][2] << " "
                    << ref[i][3] << " " << ref[i][4] << " " << ref[i][5];
      if (mismatches > 10) return;
    }
    // The Niggli point is the reduced matrix over C.
    EXPECT_NEAR(point[0], n[0][0] / n[0][2], 1e-6);
    EXPECT_NEAR(point[4], 2.0f * n[1][2] / n[0][2], 1e-6);
  }
}

// The matrix is carried through the reduction steps, so it exists for every
// lattice (entries beyond -2..2 included) and carries the input basis onto the
// reduced one: T.G.T^T is the reduced metric to single-precision rounding,
// det T = +1. The search it replaced found no matrix for some cells and, for
// others, one within 0.3 A/deg of the target that mapped onto another cell.
TEST(NiggliSweep, TransformationReproducesReducedMetric) {
  const auto inputs = niggli_inputs(10000);
  double worst = 0.0;
  int wide = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    tc::Niggli_Matrix n = niggli_of(inputs[i]);
    const tc::Niggli_Matrix given = n;
    tc::Cell_Type cell;
    Mat3<float> t{};
    tc::Niggli_Cell_NiggliMat(n, nullptr, &cell, &t);
    ASSERT_FALSE(tc::Cell_Error) << tc::Cell_Error_Text.trimmed();
    ASSERT_DOUBLE_EQ(det3(t), 1.0);
    for (const auto& row : t)
      for (float x : row) {
        ASSERT_EQ(x, std::round(x));
        if (std::fabs(x) > 2.0f) ++wide;
      }
    Mat3<float> g{};
    g[0] = {given[0][0], given[1][2], given[1][1]};
    g[1] = {given[1][2], given[0][1], given[1][0]};
    g[2] = {given[1][1], given[1][0], given[0][2]};
    const Mat3<double> tg = transform_metric(t, g);
    const Mat3<double> reduced = {
        {{n[0][0], n[1][2], n[1][1]}, {n[1][2], n[0][1], n[1][0]}, {n[1][1], n[1][0], n[0][2]}}};
    double scale = 0.0;
    for (int k = 0; k < 3; ++k) scale = std::max({scale, static_cast<double>(g[k][k]), reduced[k][k]});
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        worst = std::max(worst, std::fabs(tg[r][c] - reduced[r][c]) / scale);
        ASSERT_NEAR(tg[r][c], reduced[r][c], 2e-5 * scale) << r << c;
      }
  }
  // Some lattices of the sweep need entries beyond 2 (the search had none).
  EXPECT_GT(wide, 0);
  RecordProperty("worst_relative_deviation", std::to_string(worst));
}

TEST(NiggliEntries, ReducedOrthorhombicCell) {
  float a = 3, b = 4, c = 5, al = 90, be = 90, ga = 90;
  Mat3<float> t{};
  tc::Niggli_Cell_From_Scalars(a, b, c, al, be, ga, nullptr, nullptr, &t);
  EXPECT_FALSE(tc::Cell_Error);
  EXPECT_EQ((std::array<float, 6>{a, b, c, al, be, ga}), (std::array<float, 6>{3, 4, 5, 90, 90, 90}));
  // The first determinant +1 matrix in counter order that fits, not the identity.
  EXPECT_EQ(t, rows({-1, 0, 0}, {0, -1, 0}, {0, 0, 1}));

  a = 5, b = 3, c = 4;
  tc::Niggli_Cell_From_Scalars(a, b, c, al, be, ga, nullptr, nullptr, &t);
  EXPECT_FALSE(tc::Cell_Error);
  EXPECT_NEAR(a, 3.0f, 1e-6);
  EXPECT_NEAR(b, 4.0f, 1e-6);
  EXPECT_NEAR(c, 5.0f, 1e-6);
  EXPECT_EQ(t, rows({0, -1, 0}, {0, 0, 1}, {-1, 0, 0}));
}

// b = 3a + b' needs an entry 3, which the search over -2..2 could not find
// (it reported " No matrix with entries -2..2 ..." and gave the identity):
// the carried matrix has it.
TEST(NiggliEntries, MatrixBeyondTwoIsFound) {
  float a = 4, b = 13, c = 6, al = 90, be = 90,
        ga = static_cast<float>(std::acos(12.0 / 13.0) * 180.0 / std::numbers::pi);
  Mat3<float> t = rows({5, 5, 5}, {5, 5, 5}, {5, 5, 5});
  tc::Niggli_Cell_From_Scalars(a, b, c, al, be, ga, nullptr, nullptr, &t);
  EXPECT_FALSE(tc::Cell_Error) << tc::Cell_Error_Text.trimmed();
  // New b = b - 3a; of the sign choices the first in counter order.
  EXPECT_EQ(t, rows({-1, 0, 0}, {-3, 1, 0}, {0, 0, -1}));
  EXPECT_NEAR(a, 4.0f, 1e-4);
  EXPECT_NEAR(b, 5.0f, 1e-4);
  EXPECT_NEAR(c, 6.0f, 1e-4);
  for (float x : {al, be, ga}) EXPECT_NEAR(x, 90.0f, 2e-3);
}

// A lattice with two nearly equal edges, given in a basis far from reduced
// (rows (1,0,0), (3,1,0), (1,-2,1) of the reduced basis): the matrix back has
// entries up to 7, and matrices within -2..2 reach only neighbouring cells
// such as 7.776 7.765 10.406 101.42 101.08 118.60. The matrix found must give
// the reduced cell itself.
TEST(NiggliEntries, PseudoSymmetricCellGetsItsOwnMatrix) {
  const auto reduced = make_cell({7.765f, 7.776f, 10.400f}, {101.43f, 100.99f, 118.60f});
  const Mat3<float> skew = rows({1, 0, 0}, {3, 1, 0}, {1, -2, 1});
  tc::Cell_Type given;
  tc::Transformed_Cell_Parameters(reduced, skew, given);
  ASSERT_FALSE(tc::Cell_Error);
  tc::Cell_Type out;
  Mat3<float> t{};
  tc::Niggli_Cell_Of_Record(given, nullptr, &out, &t);
  ASSERT_FALSE(tc::Cell_Error) << tc::Cell_Error_Text.trimmed();
  EXPECT_DOUBLE_EQ(det3(t), 1.0);
  const Mat3<double> g = transform_metric(t, given.GD);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(g[r][c], out.GD[r][c], 2e-5 * out.GD[2][2]) << r << c;
  const std::array<float, 6> want = {7.765f, 7.776f, 10.400f, 101.43f, 100.99f, 118.60f};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.Cell_Lengths[i], want[i], 2e-3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.Cell_Angles[i], want[3 + i], 2e-2);
}

TEST(NiggliEntries, AngleTest) {
  float a = 5, b = 6, c = 7, al = 60, be = 60, ga = 130;
  tc::Niggli_Cell_From_Scalars(a, b, c, al, be, ga);
  EXPECT_TRUE(tc::Cell_Error);
  EXPECT_EQ(tc::Cell_Error_Text.trimmed(), " The provided angles cannot set a unit cell!");
  EXPECT_EQ(ga, 130.0f);
  ga = 119;
  tc::Cell_Type out;
  tc::Niggli_Cell_From_Scalars(a, b, c, al, be, ga, nullptr, &out);
  EXPECT_FALSE(tc::Cell_Error);
  EXPECT_EQ(ga, 119.0f);  // with a cell given the scalars keep their input
  EXPECT_EQ(out.Cart_Frame, "C");
}

TEST(NiggliEntries, EntriesAgree) {
  // A skewed monoclinic-like cell given four ways.
  const Vec3<float> u = {5.0f, 0.0f, 0.0f}, v = {11.0f, 6.0f, 0.0f}, w = {-4.0f, 1.0f, 7.0f};
  tc::Cell_Type from_vectors;
  tc::Niggli_Cell_From_Vectors(u, v, w, nullptr, &from_vectors);
  ASSERT_FALSE(tc::Cell_Error);
  auto len = [](const Vec3<float>& x) { return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]); };
  auto ang = [&](const Vec3<float>& x, const Vec3<float>& y) {
    return static_cast<float>(std::acos((x[0] * y[0] + x[1] * y[1] + x[2] * y[2]) / (len(x) * len(y))) * 180.0 /
                              std::numbers::pi);
  };
  std::array<float, 6> params = {len(u), len(v), len(w), ang(v, w), ang(u, w), ang(u, v)};
  const auto given = params;
  tc::Cell_Type from_constants;
  tc::Niggli_Reduce_Cell_Constants(params, nullptr, &from_constants);
  ASSERT_FALSE(tc::Cell_Error);
  tc::Cell_Type rec = make_cell({given[0], given[1], given[2]}, {given[3], given[4], given[5]});
  rec.Cell_Lengths_Std = {0.1f, 0.1f, 0.1f};
  tc::Niggli_Cell_Of_Record(rec);
  ASSERT_FALSE(tc::Cell_Error);
  EXPECT_EQ(rec.Cell_Lengths_Std, (Vec3<float>{}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(from_constants.Cell_Lengths[i], from_vectors.Cell_Lengths[i], 1e-4);
    EXPECT_NEAR(params[i], from_vectors.Cell_Lengths[i], 1e-4);
    EXPECT_NEAR(rec.Cell_Lengths[i], from_vectors.Cell_Lengths[i], 1e-4);
    EXPECT_NEAR(from_constants.Cell_Angles[i], from_vectors.Cell_Angles[i], 2e-3);
    EXPECT_NEAR(params[3 + i], from_vectors.Cell_Angles[i], 2e-3);
    EXPECT_NEAR(rec.Cell_Angles[i], from_vectors.Cell_Angles[i], 2e-3);
  }
  EXPECT_NEAR(from_vectors.Cell_Volume, 5.0f * 6.0f * 7.0f, 1e-3);
  EXPECT_LE(from_vectors.Cell_Lengths[0], from_vectors.Cell_Lengths[1]);
  EXPECT_LE(from_vectors.Cell_Lengths[1], from_vectors.Cell_Lengths[2]);
}

TEST(NiggliEntries, DependentVectorsAndPassLimit) {
  tc::Clear_Error_Cell();
  tc::Cell_Type out;
  out.Cell_Volume = -1.0f;
  tc::Niggli_Cell_From_Vectors({1, 2, 3}, {0, 1, 5}, {1, 3, 8}, nullptr, &out);
  EXPECT_TRUE(tc::Cell_Error);
  EXPECT_EQ(tc::Cell_Error_Text.trimmed(), " The three input vectors are nor linearly independent!");
  EXPECT_EQ(out.Cell_Volume, -1.0f);

  // b = 500 a + b' needs far more than 100 passes (each takes off one 2A).
  tc::Clear_Error_Cell();
  tc::Niggli_Point point = {7, 7, 7, 7, 7};
  tc::Niggli_Cell_From_Vectors({1, 0, 0}, {500, 1, 0}, {0, 0, 1}, &point, &out);
  EXPECT_TRUE(tc::Cell_Error);
  EXPECT_EQ(tc::Cell_Error_Text.trimmed(), " The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
  EXPECT_EQ(point[0], 7.0f);
  EXPECT_EQ(out.Cell_Volume, -1.0f);
}

TEST(CellTransform, RowsOrColumns) {
  const auto cubic = make_cell({4, 4, 4}, {90, 90, 90});
  const Mat3<float> m = rows({1, 1, 0}, {-1, 1, 0}, {0, 0, 1});
  for (std::optional<std::string_view> mode : {std::optional<std::string_view>{}, std::optional<std::string_view>{"it"},
                                               std::optional<std::string_view>{"It"}}) {
    tc::Cell_Type out;
    tc::Transformed_Cell_Parameters(cubic, m, out, mode);
    EXPECT_NEAR(out.Cell_Lengths[0], 5.656854f, 1e-5);
    EXPECT_NEAR(out.Cell_Lengths[1], 5.656854f, 1e-5);
    EXPECT_NEAR(out.Cell_Lengths[2], 4.0f, 1e-6);
    for (float x : out.Cell_Angles) EXPECT_NEAR(x, 90.0f, 1e-4);
  }
  // Rows against columns on a cell where they differ.
  const auto tri = make_cell({5, 6, 7}, {80, 95, 105});
  const Mat3<float> s = rows({1, 2, 0}, {0, 1, 0}, {0, 0, 1});
  tc::Cell_Type by_rows, by_cols;
  tc::Transformed_Cell_Parameters(tri, s, by_rows);
  tc::Transformed_Cell_Parameters(tri, s, by_cols, "IT");
  EXPECT_NEAR(by_rows.Cell_Lengths[0] * by_rows.Cell_Lengths[0], tri.GD[0][0] + 4 * tri.GD[0][1] + 4 * tri.GD[1][1],
              1e-3);
  EXPECT_NEAR(by_cols.Cell_Lengths[1] * by_cols.Cell_Lengths[1], 4 * tri.GD[0][0] + 4 * tri.GD[0][1] + tri.GD[1][1],
              1e-3);
  tc::Cell_Type mixed_case;
  tc::Transformed_Cell_Parameters(tri, s, mixed_case, "It");  // only "it" and "IT" mean columns
  EXPECT_EQ(mixed_case.Cell_Lengths, by_rows.Cell_Lengths);
  EXPECT_NE(by_cols.Cell_Lengths, by_rows.Cell_Lengths);
}

TEST(CellTransform, PrimitiveOfCentred) {
  const auto cubic = make_cell({4, 4, 4}, {90, 90, 90});
  tc::Cell_Type out;
  Mat3<float> t{};
  tc::Primitive_Cell_From_Centred("F", cubic, out, t);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(out.Cell_Lengths[i], 2.828427f, 1e-5);
    EXPECT_NEAR(out.Cell_Angles[i], 60.0f, 1e-4);
  }
  EXPECT_NEAR(out.Cell_Volume, 16.0f, 1e-4);
  const struct {
    const char* letter;
    float volume_ratio;
  } cases[] = {{"a", 0.5f}, {" B", 0.5f}, {"c", 0.5f}, {"I", 0.5f}, {"r", 1.0f / 3.0f}, {"f", 0.25f}};
  const auto hex = make_cell({5, 5, 13}, {90, 90, 120});
  const auto ortho = make_cell({5, 6, 7}, {90, 90, 90});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    const auto& src = c.letter[0] == 'r' ? hex : ortho;
    tc::Primitive_Cell_From_Centred(c.letter, src, out, t);
    EXPECT_FALSE(tc::Cell_Error);
    EXPECT_NEAR(out.Cell_Volume, c.volume_ratio * src.Cell_Volume, 1e-4 * src.Cell_Volume);
  }
  for (const char* letter : {"P", " ", ""}) {
    tc::Primitive_Cell_From_Centred(letter, cubic, out, t);
    EXPECT_EQ(out.GD, cubic.GD);
    EXPECT_EQ(t, rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  }
}

TEST(CellTransform, BetweenCells) {
  const auto ortho = make_cell({3, 4, 5}, {90, 90, 90});
  Mat3<float> t{};
  bool ok = false;
  tc::Transformation_Between_Cells(ortho, {3, 4, 5, 90, 90, 90}, t, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(t, rows({-1, 0, 0}, {0, -1, 0}, {0, 0, 1}));
  // The basis (a + b, b, c) of a tetragonal cell, found again.
  const auto tetra = make_cell({4, 4, 6}, {90, 90, 90});
  tc::Transformation_Between_Cells(tetra, {5.656854f, 4, 6, 90, 90, 45}, t, ok, 0.01f);
  EXPECT_TRUE(ok);
  EXPECT_DOUBLE_EQ(det3(t), 1.0);
  const Mat3<double> g = transform_metric(t, tetra.GD);
  EXPECT_NEAR(g[0][0], 32.0, 1e-4);
  EXPECT_NEAR(g[0][1], 16.0, 1e-4);
  EXPECT_NEAR(g[1][1], 16.0, 1e-4);
  // No fit: ok false and the last determinant +1 candidate in counter order.
  tc::Transformation_Between_Cells(ortho, {100, 4, 5, 90, 90, 90}, t, ok);
  EXPECT_FALSE(ok);
  Mat3<int> last{};
  for (int code = 1953124; code >= 0; --code) {
    int x = code;
    std::array<int, 9> d{};
    for (int k = 8; k >= 0; --k) {
      d[k] = x % 5 - 2;
      x /= 5;
    }
    const Mat3<int> m = {{{d[0], d[3], d[6]}, {d[1], d[4], d[7]}, {d[2], d[5], d[8]}}};
    const long det = long(m[0][0]) * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     long(m[0][1]) * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     long(m[0][2]) * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (det == 1) {
      last = m;
      break;
    }
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(t[i][j], static_cast<float>(last[i][j]));
}
