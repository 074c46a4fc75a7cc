// Tests of the small geometry routines: products, determinants, inverses,
// rotations, coordinate conversions, planes and polyhedron volumes. Expected
// values: examples worked by hand, identities (M M^-1 = I, round trips) and numpy
// 1.24 inverses (tests/data/small_geometry/inverse3_numpy.txt, scripts/foundations/small_geometry_eigen_reference.py).
#include "foundations/small_geometry_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/tests/test_small_geometry_support.h"
#include "foundations/textio_numparse.h"

namespace tavelox::small_geometry {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// The tolerance and the error flag are state of the module, not of one call, so a test that
// changes them would otherwise influence the tests that run after it in the same process.
class GeomVectors : public ::testing::Test {
 protected:
  // The error is cleared here because several tests check that Geom_Error is false after calls
  // that should leave it alone, which proves something only from a known start.
  void SetUp() override {
    Reset_Tolerance_Geom();
    Clear_Error_Geom();
  }
  // Only the tolerance is put back at the end. An error raised by a test stays set until the next
  // SetUp clears it.
  void TearDown() override { Reset_Tolerance_Geom(); }
};

// Plain row-by-column product, written out here so that the product matrices are checked against
// independent arithmetic and not against another routine of the module.
template <typename T>
Vec3<T> mat_vec(const Mat3<T>& m, const Vec3<T>& v) {
  Vec3<T> w{};
  for (int i = 0; i < 3; ++i) w[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return w;
}

template <typename T>
Mat3<T> mat_mul(const Mat3<T>& a, const Mat3<T>& b) {
  // The value initialisation matters: the triple loop adds into c, so its elements have to start
  // at zero.
  Mat3<T> c{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    }
  }
  return c;
}

// ---------------------------------------------------------------------------
// Products
// ---------------------------------------------------------------------------

TEST_F(GeomVectors, CrossProductsOfAllKindsAgree) {
  // The third pair gives (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3, 6, -3). In the last pair the factors
  // are parallel, so the product is the zero vector.
  const std::vector<std::pair<Vec3<int>, Vec3<int>>> cases = {
      {{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}}, {{1, 2, 3}, {4, 5, 6}}, {{-3, 7, 2}, {5, -1, 4}}, {{2, 4, 6}, {1, 2, 3}}};
  for (const auto& [u, v] : cases) {
    SCOPED_TRACE(::testing::Message() << "u=(" << u[0] << "," << u[1] << "," << u[2] << ") v=(" << v[0] << ","
                                      << v[1] << "," << v[2] << ")");
    const Vec3<int> w = Vector_Product_I(u, v);
    // Orthogonal to both factors and anticommutative.
    EXPECT_EQ(w[0] * u[0] + w[1] * u[1] + w[2] * u[2], 0);
    EXPECT_EQ(w[0] * v[0] + w[1] * v[1] + w[2] * v[2], 0);
    const Vec3<int> wr = Vector_Product_I(v, u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(wr[k], -w[k]);
    // The integers are small enough for float to hold them and their products exactly, so the real
    // and complex kinds can be compared with the integer result by equality, without a tolerance.
    const Vec3<float> uf = {float(u[0]), float(u[1]), float(u[2])};
    const Vec3<float> vf = {float(v[0]), float(v[1]), float(v[2])};
    const Vec3<double> ud = {double(u[0]), double(u[1]), double(u[2])};
    const Vec3<double> vd = {double(v[0]), double(v[1]), double(v[2])};
    const Vec3<std::complex<float>> uc = {uf[0], uf[1], uf[2]};
    const Vec3<std::complex<float>> vc = {vf[0], vf[1], vf[2]};
    const Vec3<std::complex<double>> ucd = {ud[0], ud[1], ud[2]};
    const Vec3<std::complex<double>> vcd = {vd[0], vd[1], vd[2]};
    const auto ws = Vector_Product_sp(uf, vf);
    const auto wd = Vector_Product_dp(ud, vd);
    const auto wc = Vector_Product_C(uc, vc);
    const auto wcd = Vector_Product_C_dp(ucd, vcd);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(ws[k], float(w[k]));
      EXPECT_EQ(wd[k], double(w[k]));
      EXPECT_EQ(wc[k], std::complex<float>(float(w[k]), 0.0f));
      EXPECT_EQ(wcd[k], std::complex<double>(double(w[k]), 0.0));
    }
  }
  // Orthogonality and anticommutation also hold for a product of the opposite sign. This case
  // fixes the handedness: e_x x e_y is +e_z.
  const Vec3<int> z = Vector_Product_I({1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(z, (Vec3<int>{0, 0, 1}));
}

TEST_F(GeomVectors, ComplexProductsDoNotConjugate) {
  const std::complex<float> i(0.0f, 1.0f);
  // i e_x x i e_y = (i*i) e_z = -e_z; a conjugating product would give +e_z.
  const auto w = Vector_Product_C({i, 0.0f, 0.0f}, {0.0f, i, 0.0f});
  EXPECT_EQ(w[2], std::complex<float>(-1.0f, 0.0f));
  const std::complex<double> id(0.0, 1.0);
  // Element [i][j] is u[i] * v[j] with neither factor conjugated: [0][0] is i*i = -1, [0][1] is
  // i*2 and [1][0] is 1*i.
  const auto m = Outer_Product_C_dp({id, 1.0, 0.0}, {id, 2.0, 0.0});
  EXPECT_EQ(m[0][0], std::complex<double>(-1.0, 0.0));
  EXPECT_EQ(m[0][1], std::complex<double>(0.0, 2.0));
  EXPECT_EQ(m[1][0], std::complex<double>(0.0, 1.0));
}

TEST_F(GeomVectors, CrossProductMatrixActsAsRightProduct) {
  // The vector sits in the matrix as [0][1] = v[2], [0][2] = -v[1] and [1][2] = v[0], with the
  // opposite signs across the diagonal. Multiplying by e_z picks the last column, (-2, 1, 0),
  // which is e_z x v and not v x e_z.
  const Mat3<float> m = Vector_Product_Matrix_sp({1.0f, 2.0f, 3.0f});
  const Mat3<float> expected = {{{0.0f, 3.0f, -2.0f}, {-3.0f, 0.0f, 1.0f}, {2.0f, -1.0f, 0.0f}}};
  EXPECT_EQ(m, expected);
  EXPECT_EQ(mat_vec(m, {0.0f, 0.0f, 1.0f}), (Vec3<float>{-2.0f, 1.0f, 0.0f}));

  // M(v) w = w x v for every kind.
  const Vec3<int> v = {4, -1, 7};
  const Vec3<int> w = {-2, 5, 3};
  // Note the swapped arguments: the vector stored in the matrix is the right factor of the cross
  // product. Exchanging them flips the sign of the result.
  EXPECT_EQ(mat_vec(Vector_Product_Matrix_I(v), w), Vector_Product_I(w, v));
  const Vec3<double> vd = {0.3, -1.7, 2.9};
  const Vec3<double> wd = {1.1, 0.4, -0.6};
  const auto md = mat_vec(Vector_Product_Matrix_dp(vd), wd);
  const auto cd = Vector_Product_dp(wd, vd);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(md[k], cd[k], 1e-15);
  const Vec3<std::complex<float>> vc = {{{1.0f, 2.0f}, {0.0f, -1.0f}, {3.0f, 0.5f}}};
  const Vec3<std::complex<float>> wc = {{{-1.0f, 1.0f}, {2.0f, 0.0f}, {0.0f, 1.0f}}};
  const auto mc = mat_vec(Vector_Product_Matrix_C(vc), wc);
  const auto cc = Vector_Product_C(wc, vc);
  for (int k = 0; k < 3; ++k) EXPECT_LT(std::abs(mc[k] - cc[k]), 1e-6f);
  // The vector is (i, 2, -1), so [0][1] = v[2] = -1, [1][2] = v[0] = i and [2][1] = -v[0] = -i.
  // The lower half is the negative of the upper one, not its conjugate.
  const auto mcd = Vector_Product_Matrix_C_dp({std::complex<double>(0, 1), 2.0, -1.0});
  EXPECT_EQ(mcd[0][1], std::complex<double>(-1.0, 0.0));
  EXPECT_EQ(mcd[1][2], std::complex<double>(0.0, 1.0));
  EXPECT_EQ(mcd[2][1], std::complex<double>(0.0, -1.0));
}

TEST_F(GeomVectors, OuterProducts) {
  // The first vector selects the row and the second the column. [1][0] is 2*4 = 8, where a
  // transposed result would have 1*5 = 5.
  const Mat3<int> m = Outer_Product_I({1, 2, 3}, {4, 5, 6});
  EXPECT_EQ(m[0], (std::array<int, 3>{4, 5, 6}));
  EXPECT_EQ(m[2], (std::array<int, 3>{12, 15, 18}));
  EXPECT_EQ(m[1][0], 8);
  const Mat3<float> ms = Outer_Product_sp({1.0f, -2.0f, 0.5f}, {2.0f, 1.0f, 4.0f});
  EXPECT_EQ(ms[1][2], -8.0f);
  EXPECT_EQ(ms[2][0], 1.0f);
  const Mat3<double> md = Outer_Product_dp({1.0, -2.0, 0.5}, {2.0, 1.0, 4.0});
  EXPECT_EQ(md[1][2], -8.0);
  const Mat3<std::complex<float>> mc = Outer_Product_C({std::complex<float>(0, 1), 1.0f, 0.0f}, {2.0f, 0.0f, 1.0f});
  EXPECT_EQ(mc[0][0], std::complex<float>(0.0f, 2.0f));
}

TEST_F(GeomVectors, IntegerProductsSaturateInsteadOfOverflowing) {
  const Vec3<int> big = {kIntMax, kIntMin, 0};
  // Doubling either limit leaves the int range, so each component has to be clamped to the nearest
  // limit. Wrapping would turn 2 INT_MIN into 0.
  const Vec3<int> w = Vector_Product_I(big, {0, 0, 2});
  EXPECT_EQ(w, (Vec3<int>{kIntMin, kIntMin, 0}));  // (2 INT_MIN, -2 INT_MAX, 0)
  EXPECT_EQ(Outer_Product_I(big, {2, 1, 0})[0][0], kIntMax);
  EXPECT_EQ(Outer_Product_I(big, {2, 1, 0})[1][0], kIntMin);
  const Mat3<int> mv = Vector_Product_Matrix_I({kIntMin, 0, 0});
  EXPECT_EQ(mv[2][1], kIntMax);  // -INT_MIN saturated
}

// ---------------------------------------------------------------------------
// Determinants and triple products
// ---------------------------------------------------------------------------

struct IntDetCase {
  const char* name;
  Mat3<int> a;
  // The value expected after clamping to int. The case whose true determinant is -2^48 therefore
  // carries INT_MIN.
  int det;
};

TEST_F(GeomVectors, IntegerDeterminantsAndTripleProducts) {
  // The asymmetric case expands along its first row to 70 + 87 + 28 = 185; having no symmetry, it
  // exposes a wrong index or sign that the regular matrices could hide.
  const std::vector<IntDetCase> cases = {
      {"identity", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1},
      {"inversion", {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, -1},
      {"hexagonal 3-fold", {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, 1},
      {"mirror y,x,z", {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}, -1},
      {"F to P setting", {{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}}, 2},
      {"asymmetric", {{{2, -3, 1}, {4, 0, -5}, {1, 7, 6}}}, 2 * (0 + 35) + 3 * (24 + 5) + (28 - 0)},
      {"singular", {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}, 0},
      // Exact although the products pass 64 bits: rows 1 and 2 are equal.
      {"huge singular", {{{kIntMax, kIntMin, kIntMax}, {kIntMax, kIntMin, kIntMax}, {kIntMin, 5, kIntMax}}}, 0},
      {"saturated", {{{1 << 16, 0, 0}, {0, 1 << 16, 0}, {0, 0, -(1 << 16)}}}, kIntMin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Determinant_3x3_I(c.a), c.det);
    // a . (b x c) of the rows is the determinant.
    EXPECT_EQ(Triple_Product_I(c.a[0], c.a[1], c.a[2]), c.det);
    // The comparison with kIntMin has to come first, because std::abs of INT_MIN is not
    // representable. The bound 2^20 keeps the expected value within the integers a float holds
    // exactly. The huge singular case passes as well: in float its kIntMax entries round to 2^31,
    // and the first two rows stay equal.
    if (c.det != kIntMin && std::abs(c.det) < (1 << 20)) {
      Mat3<float> f{};
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) f[i][j] = float(c.a[i][j]);
      }
      EXPECT_EQ(Determinant_3x3_R(f), float(c.det));
      EXPECT_EQ(Triple_Product_sp(f[0], f[1], f[2]), float(c.det));
    }
  }
}

TEST_F(GeomVectors, RealDeterminantOfAMonoclinicSetting) {
  // Cell-volume-like determinant; double reference by hand expansion.
  const Mat3<float> a = {{{5.1f, 0.0f, -1.3f}, {0.0f, 7.25f, 0.0f}, {0.4f, 0.0f, 9.8f}}};
  // Expansion along the middle row, which has a single non-zero element: 7.25 * (49.98 + 0.52) =
  // 366.125. Neighbouring floats are about 3e-5 apart at this size, so the tolerance of 1e-4
  // allows some three steps.
  const double ref = 7.25 * (5.1 * 9.8 + 1.3 * 0.4);
  EXPECT_NEAR(Determinant_3x3_R(a), ref, 1e-4);
  // The second and third vectors have the cross product (0.5, 6.5, 3.125), and its dot product
  // with (1, 2, 3) is 0.5 + 13 + 9.375 = 22.875.
  EXPECT_NEAR(Triple_Product_sp({1.0f, 2.0f, 3.0f}, {0.5f, -1.0f, 2.0f}, {3.0f, 0.25f, -1.0f}),
              1.0 * (1.0 - 0.5) + 2.0 * (6.0 + 0.5) + 3.0 * (0.125 + 3.0), 1e-5);
}

// ---------------------------------------------------------------------------
// Inverses
// ---------------------------------------------------------------------------

struct InverseCase {
  std::string name;
  // Stored by rows, as is the inverse below.
  Mat3<double> a;
  double det;
  Mat3<double> inv;
};

// Reads one case per line: a name, then nine elements of the matrix by rows, the determinant and
// nine elements of the inverse. Empty lines and lines starting with # are passed over. A file that
// cannot be opened gives an empty list, not an error.
std::vector<InverseCase> load_inverse_cases() {
  std::vector<InverseCase> out;
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/inverse3_numpy.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    InverseCase c;
    words >> c.name;
    std::vector<double> v;
    std::string w;
    while (words >> w) v.push_back(textio::parse_double(w).value_or(std::nan("")));
    // 9 + 1 + 9 numbers make 19; a line with another count is left out. A word that does not parse
    // was stored as NaN and still counts, so a bad matrix element keeps its case in the list and
    // makes the comparisons fail.
    if (v.size() != 19) continue;
    // k / 3 is the row and k % 3 the column, so k = 5 goes to [1][2].
    for (int k = 0; k < 9; ++k) c.a[k / 3][k % 3] = v[k];
    c.det = v[9];
    for (int k = 0; k < 9; ++k) c.inv[k / 3][k % 3] = v[10 + k];
    out.push_back(c);
  }
  return out;
}

TEST_F(GeomVectors, InversesAgreeWithNumpyAndInvert) {
  const auto cases = load_inverse_cases();
  // Fatal on purpose: with a missing or shortened data file the loop below would run over few
  // cases or none, and the test would pass without checking much.
  ASSERT_GE(cases.size(), 10u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mat3<float> af{};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) af[i][j] = float(c.a[i][j]);
    }
    const Mat3<double> id = Inverse_3x3_dp(c.a);
    const Mat3<float> is = Inverse_3x3_sp(af);
    const Mat3<double> pd = mat_mul(c.a, id);
    const Mat3<float> ps = mat_mul(af, is);
    // The largest element of the reference inverse, in magnitude. Rounding errors grow with it, so
    // the tolerances are multiples of it: an inverse with elements up to 1e5 is compared to within
    // 1e-7 in double.
    double scale = 0.0;
    for (const auto& row : c.inv) {
      for (double x : row) scale = std::max(scale, std::fabs(x));
    }
    // Single precision loses about cond(A) ulps; near_singular has cond ~ 1e5.
    const double tol_s = (c.name == "near_singular" ? 5e-2 : 2e-6) * scale;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(id[i][j], c.inv[i][j], 1e-12 * scale);
        EXPECT_NEAR(is[i][j], c.inv[i][j], tol_s);
        EXPECT_NEAR(pd[i][j], i == j ? 1.0 : 0.0, 1e-12 * scale);
        // For this case the single-precision product with the original matrix is not checked
        // against the identity, since the errors of the inverse are magnified in it. Its elements
        // are still compared above, with the wider tolerance.
        if (c.name != "near_singular") {
          EXPECT_NEAR(ps[i][j], i == j ? 1.0f : 0.0f, 1e-5f * float(scale));
        }
      }
    }
  }
}

TEST_F(GeomVectors, SingularMatricesGiveTheZeroMatrix) {
  const Mat3<float> zero{};
  // det = 1.0e-39 is below the smallest normal single (1.18e-38).
  const Mat3<float> tiny = {{{1.0e-13f, 0.0f, 0.0f}, {0.0f, 1.0e-13f, 0.0f}, {0.0f, 0.0f, 1.0e-13f}}};
  EXPECT_EQ(Inverse_3x3_sp(tiny), zero);
  // The second row is twice the first, so the determinant is exactly zero in these small integers.
  // This is the truly singular case, next to the one that is only too small.
  EXPECT_EQ(Inverse_3x3_sp({{{1, 2, 3}, {2, 4, 6}, {0, 0, 1}}}), zero);
  // Just above the limit it is still inverted.
  const Mat3<float> small = {{{1.0e-12f, 0.0f, 0.0f}, {0.0f, 1.0e-12f, 0.0f}, {0.0f, 0.0f, 1.0e-12f}}};
  // The determinant is 1e-36 here, above the smallest normal single. The tolerance of 1e6 is one
  // part in a million of the expected 1e12.
  EXPECT_NEAR(Inverse_3x3_sp(small)[1][1], 1.0e12f, 1.0e6f);
  const Mat3<double> zd{};
  // The determinant would be 1e-330, which is below even the smallest subnormal double and
  // underflows to zero.
  EXPECT_EQ(Inverse_3x3_dp({{{1e-110, 0, 0}, {0, 1e-110, 0}, {0, 0, 1e-110}}}), zd);
  EXPECT_FALSE(Geom_Error);  // the plain inverses never report
}

// ---------------------------------------------------------------------------
// Rotations and lengths
// ---------------------------------------------------------------------------

TEST_F(GeomVectors, AxisRotationsAreRightHanded) {
  // Compares component by component. A NaN makes each comparison with it false, so it counts as a
  // mismatch.
  const auto near = [](const Vec3<float>& a, const Vec3<float>& b) {
    return std::fabs(a[0] - b[0]) < 1e-6f && std::fabs(a[1] - b[1]) < 1e-6f && std::fabs(a[2] - b[2]) < 1e-6f;
  };
  // The three quarter turns follow the cycle x to y, y to z, z to x. A rotation of the wrong sense
  // would give the negative axis, here (0, -1, 0).
  EXPECT_TRUE(near(Vector_Rotated_Z({1, 0, 0}, 90.0f), {0, 1, 0}));
  EXPECT_TRUE(near(Vector_Rotated_X({0, 1, 0}, 90.0f), {0, 0, 1}));
  EXPECT_TRUE(near(Vector_Rotated_Y({0, 0, 1}, 90.0f), {1, 0, 0}));
  // At 30 degrees sine and cosine are both non-zero and differ, so exchanging them shows up.
  EXPECT_TRUE(near(Vector_Rotated_Z({1, 0, 0}, 30.0f), {std::sqrt(3.0f) / 2, 0.5f, 0}));
  // The rotation axis is left alone; the opposite angle undoes the turn.
  const Vec3<float> v = {0.3f, -1.2f, 2.5f};
  for (float angle : {-170.0f, -45.0f, 12.5f, 120.0f, 359.0f}) {
    SCOPED_TRACE(angle);
    // Equality without tolerance: the component along the axis has to come back unchanged, not
    // merely close after a multiplication.
    EXPECT_EQ(Vector_Rotated_X(v, angle)[0], v[0]);
    EXPECT_EQ(Vector_Rotated_Y(v, angle)[1], v[1]);
    EXPECT_EQ(Vector_Rotated_Z(v, angle)[2], v[2]);
    EXPECT_TRUE(near(Vector_Rotated_X(Vector_Rotated_X(v, angle), -angle), v));
    EXPECT_TRUE(near(Vector_Rotated_Y(Vector_Rotated_Y(v, angle), -angle), v));
    EXPECT_TRUE(near(Vector_Rotated_Z(Vector_Rotated_Z(v, angle), -angle), v));
  }
}

TEST_F(GeomVectors, MatrixVectorNormIsTheCartesianLength) {
  // Hexagonal a = 3, c = 5 orthogonalisation (a along x): [1,1,0] has length a.
  const float a = 3.0f;
  const float c = 5.0f;
  // The columns are the cell vectors in Cartesian axes. [1,1,0] becomes (1.5, 2.598, 0), of length
  // sqrt(2.25 + 6.75) = 3, and [1,-1,1] becomes (4.5, -2.598, 5), of length sqrt(27 + 25).
  const Mat3<float> m = {{{a, -a / 2, 0}, {0, a * std::sqrt(3.0f) / 2, 0}, {0, 0, c}}};
  EXPECT_NEAR(Matrix_Vector_Norm(m, {1, 1, 0}), 3.0f, 1e-6f);
  EXPECT_NEAR(Matrix_Vector_Norm(m, {1, 0, 0}), 3.0f, 1e-6f);
  EXPECT_NEAR(Matrix_Vector_Norm(m, {0, 0, 2}), 10.0f, 1e-6f);
  EXPECT_NEAR(Matrix_Vector_Norm(m, {1, -1, 1}), std::sqrt(27.0f + 25.0f), 1e-5f);
}

// ---------------------------------------------------------------------------
// Coordinate conversions
// ---------------------------------------------------------------------------

TEST_F(GeomVectors, DegreesModeIsRecognisedByItsFirstLetterOnly) {
  struct ModeCase {
    const char* mode;
    bool degrees;
  };
  // A leading blank counts as the first letter, so " D" means radians, as do the empty mode and
  // unknown letters.
  const std::vector<ModeCase> modes = {{"D", true}, {"d", true}, {"Degrees", true}, {"deg", true}, {"", false},
                                       {"R", false}, {"radians", false}, {" D", false}, {"x", false}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    Vec3<double> xyz{};
    // The same point is described in the unit the mode should select. If the mode were misread, 90
    // would be taken as radians and the point would land far from (0, 2).
    Cylindrical_To_XYZ_dp(2.0, m.degrees ? 90.0 : kPi / 2, 1.0, xyz, m.mode);
    EXPECT_NEAR(xyz[0], 0.0, 1e-12);
    EXPECT_NEAR(xyz[1], 2.0, 1e-12);
    float r = 0, phi = 0, z = 0;
    XYZ_To_Cylindrical_sp({0.0f, 2.0f, 1.0f}, r, phi, z, m.mode);
    EXPECT_NEAR(phi, m.degrees ? 90.0f : float(kPi / 2), 1e-5f);
  }
}

TEST_F(GeomVectors, SphericalEdgeCases) {
  // Starting from -1 shows that each output is really written, also where the expected value is 0.
  float r = -1, theta = -1, phi = -1;
  XYZ_To_Spherical_sp({0.0f, 0.0f, -2.0f}, r, theta, phi);
  EXPECT_EQ(r, 2.0f);
  EXPECT_NEAR(theta, float(kPi), 1e-6f);
  EXPECT_EQ(phi, 0.0f);
  XYZ_To_Spherical_sp({0.0f, 0.0f, -2.0f}, r, theta, phi, "D");
  EXPECT_NEAR(theta, 180.0f, 1e-4f);
  EXPECT_EQ(phi, 0.0f);
  XYZ_To_Spherical_sp({0.0f, 0.0f, 0.0f}, r, theta, phi, "D");
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(theta, 0.0f);
  EXPECT_EQ(phi, 0.0f);
  double rd = -1, td = -1, pd = -1;
  XYZ_To_Spherical_dp({0.0, 0.0, 0.0}, rd, td, pd);
  EXPECT_EQ(rd, 0.0);
  EXPECT_EQ(td, 0.0);
  EXPECT_EQ(pd, 0.0);
  // Near the axis the azimuth is pinned to 0; just off it, it is kept.
  XYZ_To_Spherical_dp({1.0e-7, 1.0e-7, 3.0}, rd, td, pd);
  EXPECT_EQ(pd, 0.0);
  // Both components are now above the default tolerance of 1e-5, where 1e-7 was below it, so the
  // azimuth is computed.
  XYZ_To_Spherical_dp({1.0e-3, 1.0e-3, 3.0}, rd, td, pd, "d");
  EXPECT_NEAR(pd, 45.0, 1e-9);
  // Points on and next to the axis never give NaN (z/r clamped to +-1).
  for (float zz : {1.0e-30f, 3.0f, 7.0e5f, -1.0e10f}) {
    for (float xx : {0.0f, 1.0e-30f}) {
      SCOPED_TRACE(zz);
      XYZ_To_Spherical_sp({xx, 0.0f, zz}, r, theta, phi);
      EXPECT_FALSE(std::isnan(theta));
      // For x = z = 1e-30 the geometric angle would be 45 degrees, but the squares of such values
      // underflow in single precision. The test asks for 0 there, the same as on the axis.
      EXPECT_NEAR(theta, zz > 0 ? 0.0f : float(kPi), 1e-6f);
    }
  }
}

TEST_F(GeomVectors, CylindricalAzimuthBelowToleranceIsZero) {
  float r = 0, phi = -1, z = 0;
  XYZ_To_Cylindrical_sp({1.0e-6f, 1.0e-6f, 5.0f}, r, phi, z);
  EXPECT_EQ(phi, 0.0f);
  EXPECT_EQ(z, 5.0f);
  // Only the azimuth is set to zero below the tolerance. The radius keeps its small value, about
  // 1.4e-6.
  EXPECT_NEAR(r, std::sqrt(2.0f) * 1.0e-6f, 1e-12f);
  // The tolerance is the module's, not a constant.
  Set_Tolerance_Geom(1.0e-7f);
  // With the tolerance lowered to 1e-7 the same point lies above it, and its azimuth of 45 degrees
  // appears.
  XYZ_To_Cylindrical_sp({1.0e-6f, 1.0e-6f, 5.0f}, r, phi, z, "D");
  EXPECT_NEAR(phi, 45.0f, 1e-4f);
  Reset_Tolerance_Geom();
  EXPECT_EQ(Geom_Tolerance, 1.0e-5f);
  double rd = 0, pd = -1, zd = 0;
  // On the negative x axis the quadrant has to come from the signs of both coordinates; the ratio
  // y/x alone is zero and would give 0 instead of 180.
  XYZ_To_Cylindrical_dp({-1.0, 0.0, 2.0}, rd, pd, zd, "D");
  EXPECT_NEAR(pd, 180.0, 1e-12);
}

TEST_F(GeomVectors, ConversionsRoundTrip) {
  // The points cover the four quadrants of the xy plane and two of its half-axes, with z of either
  // sign and zero.
  const std::vector<Vec3<double>> points = {{1.0, 2.0, 3.0},   {-1.5, 0.25, -4.0}, {0.0, -3.0, 0.5},
                                            {-2.0, -2.0, 1.0}, {5.0, 0.0, 0.0},    {0.3, -0.7, -0.2}};
  for (const auto& p : points) {
    for (const char* mode : {"", "D"}) {
      SCOPED_TRACE(::testing::Message() << p[0] << "," << p[1] << "," << p[2] << " mode '" << mode << "'");
      // The angle variables change meaning between the two systems: a and b are azimuth and z for
      // the cylindrical calls, then theta and phi for the spherical ones. Each pair of calls must
      // therefore pass them in the same order.
      double r = 0, a = 0, b = 0;
      Vec3<double> back{};
      XYZ_To_Cylindrical_dp(p, r, a, b, mode);
      Cylindrical_To_XYZ_dp(r, a, b, back, mode);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], p[k], 1e-12);
      XYZ_To_Spherical_dp(p, r, a, b, mode);
      Spherical_To_XYZ_dp(r, a, b, back, mode);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], p[k], 1e-12);

      const Vec3<float> pf = {float(p[0]), float(p[1]), float(p[2])};
      float rs = 0, as = 0, bs = 0;
      Vec3<float> bf{};
      XYZ_To_Cylindrical_sp(pf, rs, as, bs, mode);
      Cylindrical_To_XYZ_sp(rs, as, bs, bf, mode);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(bf[k], pf[k], 2e-6f * 5);
      XYZ_To_Spherical_sp(pf, rs, as, bs, mode);
      Spherical_To_XYZ_sp(rs, as, bs, bf, mode);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(bf[k], pf[k], 2e-6f * 5);
    }
  }
  // theta from +z, phi from +x.
  Vec3<float> xyz{};
  Spherical_To_XYZ_sp(2.0f, 90.0f, 90.0f, xyz, "D");
  EXPECT_NEAR(xyz[0], 0.0f, 1e-6f);
  EXPECT_NEAR(xyz[1], 2.0f, 1e-6f);
  EXPECT_NEAR(xyz[2], 0.0f, 1e-6f);
}

// ---------------------------------------------------------------------------
// Planes and polyhedra
// ---------------------------------------------------------------------------

TEST_F(GeomVectors, PlaneThroughThreePoints) {
  // 2x + 3y - z = 4.
  const Vec3<float> p1 = {2, 0, 0};
  const Vec3<float> p2 = {0, 0, -4};
  const Vec3<float> p3 = {1, 1, 1};
  float a = 0, b = 0, c = 0, d = 0;
  Plane_From_Points(p1, p2, p3, a, b, c, d);
  // The routine may return the coefficients with an arbitrary common factor, so only their ratios
  // are compared. They belong to ax + by + cz + d = 0, which makes d/a = -4/2 = -2.
  EXPECT_NE(a, 0.0f);
  EXPECT_NEAR(b / a, 1.5f, 1e-6f);
  EXPECT_NEAR(c / a, -0.5f, 1e-6f);
  EXPECT_NEAR(d / a, -2.0f, 1e-6f);
  for (const auto& p : {p1, p2, p3}) EXPECT_NEAR(a * p[0] + b * p[1] + c * p[2] + d, 0.0f, 1e-5f);
  // Collinear points define no plane. The variables still hold the previous plane, so the zeros
  // also show that all four are overwritten.
  Plane_From_Points({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, a, b, c, d);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(c, 0.0f);
  EXPECT_EQ(d, 0.0f);
}

struct PolyCase {
  const char* name;
  // Bare points without a list of faces, so the routine has to work from the points alone,
  // including faces with more than three corners such as those of the cube.
  std::vector<Vec3<float>> vertices;
  // The test cases use points inside the solid. The off-centre cube shows that the volume must not
  // depend on which one: (0.3, 1.5, 0.9) still gives 8.
  Vec3<float> centre;
  float volume;
};

TEST_F(GeomVectors, PolyhedronVolumes) {
  const float s = 1.0f / std::sqrt(2.0f);
  // The other volumes are quick to verify: the octahedron is two pyramids of base 2 and height 1,
  // the square pyramid 4*3/3, the prism 2*3. The rotated tetrahedron has two perpendicular
  // opposite edges of length 2s at distance 1, hence (2s)^2/6 = 2s^2/3.
  const std::vector<PolyCase> cases = {
      {"unit cube",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}},
       {0.5f, 0.5f, 0.5f},
       1.0f},
      // Edge length 2 sqrt 2: volume (2 sqrt 2)^3 / (6 sqrt 2) = 8/3.
      {"regular tetrahedron", {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}}, {0, 0, 0}, 8.0f / 3.0f},
      {"octahedron", {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}, {0, 0, 0}, 4.0f / 3.0f},
      {"square pyramid", {{1, 1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, -1, 0}, {0, 0, 3}}, {0, 0, 1}, 4.0f},
      {"triangular prism", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 3}, {2, 0, 3}, {0, 2, 3}}, {0.5f, 0.5f, 1.5f}, 6.0f},
      {"off-centre cube", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}, {0, 0, 2}, {2, 0, 2}, {0, 2, 2}, {2, 2, 2}},
       {0.3f, 1.5f, 0.9f}, 8.0f},
      {"rotated tetrahedron", {{s, 0, 0}, {-s, 0, 0}, {0, s, 1}, {0, -s, 1}}, {0, 0, 0.5f}, 2.0f * s * s / 3.0f},
      // A vertex in the middle of an edge makes collinear triples, which
      // span no triangle and must not turn the sum into NaN.
      {"tetrahedron with edge midpoint",
       {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, 0, 0}},
       {0, 0, 0},
       8.0f / 3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Raised beforehand because SetUp has left the flag false. Otherwise the check after the call
    // could not tell a cleared flag from an untouched one.
    Geom_Error = true;
    const float v = Polyhedron_Volume(static_cast<int>(c.vertices.size()), c.vertices, c.centre);
    EXPECT_FALSE(Geom_Error);  // cleared on entry
    EXPECT_NEAR(v, c.volume, 2e-5f * c.volume);
  }
}

TEST_F(GeomVectors, PolyhedronVolumeRejectsBadCounts) {
  // Four points, enough for a tetrahedron of volume 1/6. In the first call it is therefore the
  // count of 3 that is refused, not the array.
  const std::vector<Vec3<float>> tri = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  EXPECT_EQ(Polyhedron_Volume(3, tri, {0.1f, 0.1f, 0.1f}), 0.0f);
  EXPECT_TRUE(Geom_Error);
  EXPECT_EQ(Geom_Error_Text.view().substr(0, 59), "The number of vertices for polyhedron volume is less than 4");
  // The text is padded with blanks to a fixed width. A trimmed length of 59 shows that nothing
  // follows the message compared above.
  EXPECT_EQ(Geom_Error_Text.len_trim(), 59u);
  EXPECT_EQ(Polyhedron_Volume(-7, tri, {0, 0, 0}), 0.0f);
  EXPECT_TRUE(Geom_Error);
  // A count beyond the array is refused rather than read past its end.
  EXPECT_EQ(Polyhedron_Volume(5, tri, {0.1f, 0.1f, 0.1f}), 0.0f);
  EXPECT_TRUE(Geom_Error);
  // A valid count on the same array succeeds and also clears the error left by the refused calls.
  EXPECT_NEAR(Polyhedron_Volume(4, tri, {0.1f, 0.1f, 0.1f}), 1.0f / 6.0f, 1e-6f);
  EXPECT_FALSE(Geom_Error);
}

TEST_F(GeomVectors, ErrorStateClearsToBlanks) {
  // The text holds 150 characters, so the last 30 of the 180 are cut off. Filling it completely
  // lets the blank check below catch a clear that wipes only a part.
  set_error(Geom_Error, Geom_Error_Text, std::string(180, 'g'));
  EXPECT_EQ(Geom_Error_Text.len_trim(), 150u);
  Clear_Error_Geom();
  EXPECT_FALSE(Geom_Error);
  EXPECT_TRUE(Geom_Error_Text.blank());
}

}  // namespace
}  // namespace tavelox::small_geometry
