// Tests of the 3x3 Jacobi eigen-analysis, the checked inverse and the
// centroid. Expected values: examples worked by hand, eigen-decompositions by
// numpy 1.24 (tests/data/small_geometry/eigen3_numpy.txt, generated once by
// scripts/foundations/small_geometry_eigen_reference.py) and the identities A v = lambda v, V^T V = I.
#include "foundations/small_geometry_eigen3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <numeric>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/tests/test_small_geometry_support.h"
#include "foundations/textio_numparse.h"

namespace tavelox::small_geometry {
namespace {

// Geom_Error, Geom_Error_Text and the tolerance are shared state that outlives a single call, so
// the fixture restores them before each test; a failure left behind by one test would otherwise
// look like the result of the next.
class GeomEigen : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Tolerance_Geom();
    Clear_Error_Geom();
  }
};

// Narrows a reference matrix to the precision the solver takes. The rounding is at most about 6e-8
// of an entry, well below the 4e-6 relative tolerance used in the numpy comparison, so the double
// references remain valid for the rounded input.
Mat3<float> to_float(const Mat3<double>& a) {
  Mat3<float> f{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) f[i][j] = static_cast<float>(a[i][j]);
  }
  return f;
}

// ---------------------------------------------------------------------------
// Eigen_Symmetric_3x3
// ---------------------------------------------------------------------------

TEST_F(GeomEigen, DiagonalMatrixKeepsItsOrderAndTheIdentity) {
  Vec3<float> val{};
  Mat3<float> vec{};
  // Exact comparison is possible here because a diagonal matrix needs no rotation. The result also
  // fixes that eigenvalues come back in diagonal order, 3, 1, 2, and not sorted; that is why the
  // later tests sort an index array before comparing with ascending references.
  Eigen_Symmetric_3x3({{{3, 0, 0}, {0, 1, 0}, {0, 0, 2}}}, val, vec);
  EXPECT_FALSE(Geom_Error);
  EXPECT_EQ(val, (Vec3<float>{3, 1, 2}));
  EXPECT_EQ(vec, (Mat3<float>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
}

// One Jacobi rotation of the (1,2) pair: eigenvalues 1, 3 and 5, worked by hand.
TEST_F(GeomEigen, PairRotationWorkedByHand) {
  Vec3<float> val{};
  Mat3<float> vec{};
  Eigen_Symmetric_3x3({{{2, 1, 0}, {1, 2, 0}, {0, 0, 5}}}, val, vec);
  EXPECT_FALSE(Geom_Error);
  // The upper block (2 1; 1 2) has eigenvalues 2 + 1 = 3 and 2 - 1 = 1, and the uncoupled third
  // entry stays 5.
  EXPECT_NEAR(val[0], 3.0f, 1e-6f);
  EXPECT_NEAR(val[1], 1.0f, 1e-6f);
  EXPECT_NEAR(val[2], 5.0f, 1e-6f);
  // Columns of a reflection-rotation: (c, s, 0) for 3 and (s, -c, 0) for 1.
  EXPECT_EQ(vec[0][0], 0.70710677f);
  EXPECT_EQ(vec[1][0], 0.70710677f);
  EXPECT_EQ(vec[2][0], 0.0f);
  // The second column is (1, -1, 0)/sqrt 2: A maps (1, -1, 0) to (2 - 1, 1 - 2, 0) = (1, -1, 0),
  // hence eigenvalue 1. Exact equality also fixes the sign, which makes the determinant of the
  // vector matrix -1; a change to the usual rotation form (-s, c, 0) would fail here although it
  // is an equally valid eigenvector.
  EXPECT_EQ(vec[0][1], 0.70710677f);
  EXPECT_EQ(vec[1][1], -0.70710677f);
  EXPECT_EQ(vec[2][1], 0.0f);
  EXPECT_EQ(vec[2][2], 1.0f);
}

TEST_F(GeomEigen, OnlyTheUpperTriangleIsRead) {
  // The entries 99, -7 and 12 below the diagonal contradict their mirror images, so reading even
  // one of them would change the result.
  const Mat3<float> upper = {{{4, 1, -2}, {99, 3, 0.5f}, {-7, 12, 1}}};
  const Mat3<float> symmetric = {{{4, 1, -2}, {1, 3, 0.5f}, {-2, 0.5f, 1}}};
  Vec3<float> v1{}, v2{};
  Mat3<float> e1{}, e2{};
  Eigen_Symmetric_3x3(upper, v1, e1);
  Eigen_Symmetric_3x3(symmetric, v2, e2);
  // Both calls must follow the same arithmetic, so the results are compared for equality and not
  // within a tolerance.
  EXPECT_EQ(v1, v2);
  EXPECT_EQ(e1, e2);
}

// One reference line of the data file. Column k of vectors belongs to values[k], the same column
// layout as the solver's vector output, but in ascending order of eigenvalue, which the solver's
// output does not follow.
struct EigenCase {
  std::string name;
  Mat3<double> a;
  std::array<double, 3> values;  // ascending
  Mat3<double> vectors;          // columns
};

// GoogleTest finds this overload by argument-dependent lookup and then prints the case name in
// place of the raw bytes of the struct. It has to stay in the namespace of EigenCase to be found.
void PrintTo(const EigenCase& c, std::ostream* os) { *os << c.name; }

// Parses one case per line: a name, then 21 numbers, namely the matrix by rows, the three
// ascending eigenvalues and the eigenvector matrix by rows. Blank lines and lines that begin with
// # are passed over.
std::vector<EigenCase> load_eigen_cases() {
  std::vector<EigenCase> out;
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/eigen3_numpy.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    EigenCase c;
    words >> c.name;
    std::vector<double> v;
    // A word that does not parse becomes NaN and is not dropped, so the numbers after it keep
    // their positions. A NaN among the expected eigenvalues then fails EXPECT_NEAR, since a
    // comparison with NaN is false.
    std::string w;
    while (words >> w) v.push_back(textio::parse_double(w).value_or(std::nan("")));
    // 21 = 9 matrix entries + 3 eigenvalues + 9 vector components; the fixed offsets 9 and 12
    // below depend on this count.
    if (v.size() != 21) continue;
    for (int k = 0; k < 9; ++k) c.a[k / 3][k % 3] = v[k];
    for (int k = 0; k < 3; ++k) c.values[k] = v[9 + k];
    // Row-major unpacking: k = 7 takes v[19] to row 2, column 1, which is the third component of
    // the vector that belongs to values[1].
    for (int k = 0; k < 9; ++k) c.vectors[k / 3][k % 3] = v[12 + k];
    out.push_back(c);
  }
  return out;
}

// Has no SetUp of its own, unlike GeomEigen. The tests rely on Eigen_Symmetric_3x3 to clear
// Geom_Error itself, which ZeroMatrixConvergesWithTheIdentity checks by starting from a raised
// flag.
class NumpyEigen : public ::testing::TestWithParam<EigenCase> {};

TEST_P(NumpyEigen, AgreesWithNumpyAndSatisfiesTheEigenEquation) {
  const EigenCase& c = GetParam();
  const Mat3<float> a = to_float(c.a);
  Vec3<float> val{};
  Mat3<float> vec{};
  Eigen_Symmetric_3x3(a, val, vec);
  ASSERT_FALSE(Geom_Error) << Geom_Error_Text.view();
  // The largest absolute eigenvalue is the 2-norm of a symmetric matrix. Rounding errors scale
  // with it and not with the single eigenvalue, so one absolute tolerance serves all three: a norm
  // of 5 gives 2e-5, even for an eigenvalue near zero.
  const double norm = std::max({std::fabs(c.values[0]), std::fabs(c.values[1]), std::fabs(c.values[2])});
  const double tol = 4e-6 * norm;

  // Sorts column indices and leaves val and vec untouched, so that a value and its column stay
  // paired. With val = (3, 1, 5) the order becomes (1, 0, 2), and values[0] is compared with
  // val[1].
  std::array<int, 3> order = {0, 1, 2};
  std::sort(order.begin(), order.end(), [&](int p, int q) { return val[p] < val[q]; });
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const int m = order[k];
    EXPECT_NEAR(val[m], c.values[k], tol);
    // A v = lambda v, in double from the single-precision results.
    for (int i = 0; i < 3; ++i) {
      // Residual of row i, accumulated in double so that the test's own arithmetic adds no visible
      // error to the single-precision results under test.
      double av = 0.0;
      for (int j = 0; j < 3; ++j) av += c.a[i][j] * vec[j][m];
      EXPECT_NEAR(av, double(val[m]) * vec[i][m], tol);
    }
    // An isolated eigenvalue fixes its vector up to sign; compare with numpy.
    const double gap = std::min(k > 0 ? c.values[k] - c.values[k - 1] : 1e300,
                                k < 2 ? c.values[k + 1] - c.values[k] : 1e300);
    // For equal or nearly equal eigenvalues, any orthonormal basis of their common space is a
    // correct answer, so the vectors are compared only where the nearest neighbour is far enough
    // away. The value 1e300 stands in for the neighbour missing at either end, and the minimum
    // then picks the one that exists.
    if (gap > 1e-3 * norm) {
      double dot = 0.0;
      for (int i = 0; i < 3; ++i) dot += c.vectors[i][k] * vec[i][m];
      // The absolute value removes the free sign. The allowance grows as the gap shrinks, because
      // a given error in the matrix turns a vector by about error / gap: norm 5 and gap 0.01 allow
      // 5e-3 + 1e-6.
      EXPECT_NEAR(std::fabs(dot), 1.0, 1e-5 * norm / gap + 1e-6);
    }
  }
  // Orthonormal columns.
  for (int p = 0; p < 3; ++p) {
    for (int q = 0; q < 3; ++q) {
      double d = 0.0;
      for (int i = 0; i < 3; ++i) d += double(vec[i][p]) * vec[i][q];
      EXPECT_NEAR(d, p == q ? 1.0 : 0.0, 2e-6);
    }
  }
}

// The name generator uses the first word of the data line as the test name. GoogleTest wants such
// names unique and made of letters, digits and underscores, so the names in the data file have to
// keep to that.
INSTANTIATE_TEST_SUITE_P(Reference, NumpyEigen, ::testing::ValuesIn(load_eigen_cases()),
                         [](const ::testing::TestParamInfo<EigenCase>& param_info) { return param_info.param.name; });

// Nearly scalar matrices (an almost isotropic displacement tensor is one):
// the diagonal's sum of squares settles long before the off-diagonal elements
// are gone, and stopping there left eigenvectors 5 to 12 degrees off. The
// references are numpy 1.24 eigh of the single-precision matrices, in double:
// eigenvalues ascending, eigenvectors as rows.
TEST_F(GeomEigen, NearlyScalarMatricesAreFullyDiagonalised) {
  // Here the reference vectors are rows, so component i of vector k is vectors[k][i]; in EigenCase
  // it is vectors[i][k].
  struct Case {
    const char* name;
    Mat3<float> a;
    Vec3<double> values;
    Mat3<double> vectors;
  };
  // Why the sum of squares settles early: removing an off-diagonal element e adds 2 e^2 to it. For
  // e = 2e-4 that is 8e-8, less than half the float spacing of 2.4e-7 near 3, so the sum need not
  // change at all while the vectors are still far off.
  const std::vector<Case> cases = {
      {"equal diagonal",
       {{{1.0f, -2.8166102e-04f, -1.6064412e-04f},
         {-2.8166102e-04f, 1.0f, 2.3683402e-04f},
         {-1.6064412e-04f, 2.3683402e-04f, 1.0f}}},
       {0.9997005838717073, 0.9998431264195955, 1.0004562897086975},
       {{{0.55816186, 0.769856254, -0.309478086},
         {-0.600156008, 0.117037627, -0.791274264},
         {-0.57294686, 0.627394247, 0.527359796}}}},
      {"equal diagonal, larger splitting",
       {{{1.0f, -1.10989466e-04f, 6.86744635e-04f},
         {-1.10989466e-04f, 1.0f, -9.67368484e-04f},
         {6.86744635e-04f, -9.67368484e-04f, 1.0f}}},
       {0.9988642647091157, 0.999895321995779, 1.0012404132951052},
       {{{-0.380172233, 0.577925467, 0.722129647},
         {0.816614397, 0.57633276, -0.03132853},
         {-0.434292528, 0.577791229, -0.691047969}}}},
      {"diagonal differing by 1e-7",
       {{{1.0000003f, 2.0e-4f, -1.0e-4f}, {2.0e-4f, 0.9999998f, 1.5e-4f}, {-1.0e-4f, 1.5e-4f, 1.0000001f}}},
       {0.9996963477690977, 1.000094523527539, 1.0002094297033628},
       {{{-0.584042295, 0.634895549, -0.505768958},
         {-0.544398273, 0.155802948, 0.824230527},
         {0.602100588, 0.756725236, 0.254640528}}}},
      // Of the size of a displacement tensor in A^2.
      {"near-isotropic tensor of 0.0125",
       {{{0.0125f, 2.0e-6f, -1.5e-6f}, {2.0e-6f, 0.0125f, 3.0e-6f}, {-1.5e-6f, 3.0e-6f, 0.0125f}}},
       {0.012495602162322336, 0.012501337273823574, 0.012503061163854098},
       {{{-0.491707024, 0.63211268, -0.598880424},
         {0.85410094, 0.216224604, -0.473031188},
         {0.169516329, 0.744097091, 0.646207191}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3<float> val{};
    Mat3<float> vec{};
    Eigen_Symmetric_3x3(c.a, val, vec);
    ASSERT_FALSE(Geom_Error) << Geom_Error_Text.view();
    // The eigenvalues are positive and ascending, so values[2] is the largest. For the 0.0125
    // tensor the tolerance is about 1.25e-8, still far below its smallest eigenvalue splitting of
    // about 1.7e-6, so neighbouring eigenvalues cannot be confused.
    const double tol = 1e-6 * c.values[2];
    std::array<int, 3> order = {0, 1, 2};
    std::sort(order.begin(), order.end(), [&](int p, int q) { return val[p] < val[q]; });
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      const int m = order[k];
      EXPECT_NEAR(val[m], c.values[k], tol);
      double dot = 0.0;
      for (int i = 0; i < 3; ++i) {
        double av = 0.0;
        // Uses the float matrix itself, widened to double, because the references belong to
        // exactly these rounded entries.
        for (int j = 0; j < 3; ++j) av += double(c.a[i][j]) * vec[j][m];
        EXPECT_NEAR(av, double(val[m]) * vec[i][m], tol);
        dot += c.vectors[k][i] * vec[i][m];
      }
      // 2e-6 is an angle of 0.11 degrees; the splittings (1e-4 to 1e-3)
      // allow about 0.01 degrees in single precision.
      EXPECT_NEAR(std::fabs(dot), 1.0, 2e-6);
    }
  }
}

// Rows (5, 2, 0), (2, 2, 0), (0, 0, 3): eigenvalues 6, 1 and 3 with the
// vectors (2, 1, 0)/sqrt 5, (1, -2, 0)/sqrt 5 and (0, 0, 1), worked by hand.
// Scaled by a small factor the answer scales with it; the Jacobi thresholds
// are fixed numbers and must not decide which elements count.
TEST_F(GeomEigen, SmallMatricesScaleTheirEigenvalues) {
  const double r5 = std::sqrt(5.0);
  const std::array<double, 3> values = {1.0, 3.0, 6.0};
  // Rows follow the ascending values 1, 3, 6, not the order in the comment above.
  const Mat3<double> vectors = {{{1 / r5, -2 / r5, 0.0}, {0.0, 0.0, 1.0}, {2 / r5, 1 / r5, 0.0}}};
  for (const float scale : {1e-11f, 1e-8f, 1e-6f, 3e-4f, 0.01f}) {
    SCOPED_TRACE(scale);
    const Mat3<float> a = {{{5 * scale, 2 * scale, 0}, {2 * scale, 2 * scale, 0}, {0, 0, 3 * scale}}};
    Vec3<float> val{};
    Mat3<float> vec{};
    Eigen_Symmetric_3x3(a, val, vec);
    ASSERT_FALSE(Geom_Error) << Geom_Error_Text.view();
    std::array<int, 3> order = {0, 1, 2};
    std::sort(order.begin(), order.end(), [&](int p, int q) { return val[p] < val[q]; });
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      const int m = order[k];
      // Dividing by the scale lets one absolute tolerance serve all factors. At the eigenvalue 6
      // it amounts to about four float steps, so an off-diagonal element treated as zero because
      // it is small, such as 2e-11 at scale 1e-11, would show: the diagonal would then read 5, 2,
      // 3.
      EXPECT_NEAR(val[m] / scale, values[k], 2e-6);
      double dot = 0.0;
      for (int i = 0; i < 3; ++i) dot += vectors[k][i] * vec[i][m];
      EXPECT_NEAR(std::fabs(dot), 1.0, 1e-6);
    }
  }
}

TEST_F(GeomEigen, ZeroMatrixConvergesWithTheIdentity) {
  // The raised flag and the nines in val are there to be overwritten; they show that the solver
  // resets the error and writes its outputs even when there is nothing to rotate.
  Geom_Error = true;
  Vec3<float> val = {9, 9, 9};
  Mat3<float> vec{};
  Eigen_Symmetric_3x3(Mat3<float>{}, val, vec);
  EXPECT_FALSE(Geom_Error);
  EXPECT_EQ(val, (Vec3<float>{0, 0, 0}));
  EXPECT_EQ(vec, (Mat3<float>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
}

TEST_F(GeomEigen, EntriesWhoseSquaresUnderOrOverflowStillConverge) {
  // The pair rotation above (eigenvalues 1, 3, 5) scaled far down and far up.
  for (const float scale : {1e-25f, 1e-30f, 1e22f, 1e30f}) {
    // The square of 1e-25 is 1e-50, below the smallest float, and the square of 1e22 is 1e44,
    // above the largest. A convergence test on plain float squares would see zero or infinity,
    // although the entries and eigenvalues themselves are representable.
    SCOPED_TRACE(scale);
    Vec3<float> val{};
    Mat3<float> vec{};
    const float a = 2 * scale;
    const float b = scale;
    const float c = 5 * scale;
    Eigen_Symmetric_3x3({{{a, b, 0}, {b, a, 0}, {0, 0, c}}}, val, vec);
    EXPECT_FALSE(Geom_Error);
    EXPECT_NEAR(val[0] / scale, 3.0f, 1e-5f);
    EXPECT_NEAR(val[1] / scale, 1.0f, 1e-5f);
    EXPECT_NEAR(val[2] / scale, 5.0f, 1e-5f);
    // Scaling a matrix leaves its eigenvectors alone, so this component is compared without
    // dividing by the scale.
    EXPECT_NEAR(vec[0][0], 0.70710677f, 1e-6f);
  }
}

TEST_F(GeomEigen, NaNInputEndsWithTheConvergenceMessage) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Vec3<float> val{};
  Mat3<float> vec{};
  // The NaN has to sit above the diagonal; below it, the solver would not read it and the matrix
  // would count as diagonal.
  Eigen_Symmetric_3x3({{{1, nan, 0}, {0, 2, 0}, {0, 0, 3}}}, val, vec);
  EXPECT_TRUE(Geom_Error);
  EXPECT_EQ(textio::trim_right(Geom_Error_Text.view()), " Convergence not reached in diagonalization");
  // The message is 43 characters long including its leading blank; the two further characters show
  // that the text buffer is padded with blanks, which trim_right hides in the line before.
  EXPECT_EQ(Geom_Error_Text.view().substr(0, 45), " Convergence not reached in diagonalization  ");
}

// ---------------------------------------------------------------------------
// Inverse_3x3_Checked
// ---------------------------------------------------------------------------

TEST_F(GeomEigen, CheckedInverseOfRegularMatrices) {
  // The third matrix has a zero diagonal but determinant 2, so an inverse that divided by diagonal
  // entries without exchanging rows would fail on it.
  const std::vector<Mat3<float>> cases = {
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {{{1, -0.5f, 0}, {-0.5f, 1, 0}, {0, 0, 1.6f}}},
      {{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}},
      {{{2.5f, -1.25f, 0.75f}, {0.5f, 3.0f, -2.0f}, {1.0f, 0.25f, 4.0f}}},
      {{{1e-6f, 0, 0}, {0, 1e-6f, 0}, {0, 0, 1e-6f}}},  // det 1e-18: still regular
  };
  for (const auto& a : cases) {
    SCOPED_TRACE(a[0][0]);
    // Starting from a raised flag and ier = -1 shows that success writes both results and does not
    // just leave them alone.
    Geom_Error = true;
    Mat3<float> inv{};
    int ier = -1;
    Inverse_3x3_Checked(a, inv, ier);
    EXPECT_EQ(ier, 0);
    EXPECT_FALSE(Geom_Error);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        double s = 0.0;
        // Checks the product A * inv against the identity, which needs no separately computed
        // reference inverse.
        for (int k = 0; k < 3; ++k) s += double(a[i][k]) * inv[k][j];
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 2e-6);
      }
    }
  }
}

TEST_F(GeomEigen, CheckedInverseOfASingularMatrixKeepsTheAdjugate) {
  // det = 1e-21 < 1e-20: the adjugate diag(1e-14) comes back undivided.
  const Mat3<float> a = {{{1e-7f, 0, 0}, {0, 1e-7f, 0}, {0, 0, 1e-7f}}};
  Mat3<float> inv{};
  int ier = 0;
  Inverse_3x3_Checked(a, inv, ier);
  EXPECT_EQ(ier, 1);
  EXPECT_TRUE(Geom_Error);
  EXPECT_EQ(textio::trim_right(Geom_Error_Text.view()), "Singular Matrix: inversion imposible");
  EXPECT_EQ(inv[0][0], 1e-7f * 1e-7f);
  EXPECT_EQ(inv[0][1], 0.0f);
  EXPECT_EQ(inv[2][2], 1e-7f * 1e-7f);

  // The rows are linearly dependent, so the determinant is zero. The first cofactor is 45 - 48 =
  // -3 and must come back as it is.
  Inverse_3x3_Checked({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}, inv, ier);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(inv[0][0], 5.0f * 9 - 6.0f * 8);  // cofactor C11, undivided
  // A NaN determinant is reported as singular too.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // An ordered comparison with NaN is false, so a bare check for a determinant below the limit
  // would let this matrix through as regular.
  Inverse_3x3_Checked({{{nan, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, inv, ier);
  EXPECT_EQ(ier, 1);
}

// ---------------------------------------------------------------------------
// Get_Centroid
// ---------------------------------------------------------------------------

void expect_vec_near(const Vec3<float>& a, const Vec3<float>& b, float tol) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << "component " << k;
}

// The circumcentre has the same distance to the three points and lies in their plane. For a right
// triangle it is the midpoint of the hypotenuse, (2, 1.5, 0) in the first case; for the obtuse one
// it is (1, 2, 0), outside the triangle, at distance sqrt 5 from each corner.
TEST_F(GeomEigen, CentroidOfThreePointsIsTheCircumcentre) {
  struct Case {
    const char* name;
    std::vector<Vec3<float>> p;
    Vec3<float> centre;
  };
  // Half of sqrt 3 puts the equilateral corners on a unit circle around the axis x = y = 0, at
  // height 2.
  const float h = std::sqrt(3.0f) / 2;
  const std::vector<Case> cases = {
      {"right triangle", {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, {2, 1.5f, 0}},
      {"right triangle, tilted", {{1, 1, 1}, {1, 5, 1}, {1, 1, 4}}, {1, 3, 2.5f}},
      {"equilateral", {{1, 0, 2}, {-0.5f, h, 2}, {-0.5f, -h, 2}}, {0, 0, 2}},
      {"obtuse", {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}}, {1, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3<float> centroid{9, 9, 9}, bary{9, 9, 9};
    Get_Centroid(3, c.p, centroid, bary);
    ASSERT_FALSE(Geom_Error) << Geom_Error_Text.view();
    expect_vec_near(centroid, c.centre, 1e-5f);
    // The plain mean of the corners is the second output. For the first triangle it is (4/3, 1, 0)
    // against a centre of (2, 1.5, 0), so exchanged outputs would be noticed.
    const Vec3<float> mean = {(c.p[0][0] + c.p[1][0] + c.p[2][0]) / 3, (c.p[0][1] + c.p[1][1] + c.p[2][1]) / 3,
                              (c.p[0][2] + c.p[1][2] + c.p[2][2]) / 3};
    expect_vec_near(bary, mean, 1e-6f);
  }
}

TEST_F(GeomEigen, CentroidOfManyPointsIsTheSphereCentre) {
  const Vec3<float> c = {0.5f, -1.25f, 2.0f};
  const float r = 1.5f;
  std::vector<Vec3<float>> pts;
  // Octahedron vertices plus four points off the axes, all on the sphere.
  for (int k = 0; k < 3; ++k) {
    for (float sgn : {1.0f, -1.0f}) {
      Vec3<float> p = c;
      p[k] += sgn * r;
      pts.push_back(p);
    }
  }
  // Three equal offsets q give a distance of sqrt(3 q^2) = r; the offsets 0.6 r and 0.8 r below
  // work because 0.36 + 0.64 = 1. These four points are unevenly spread, which moves the mean off
  // the sphere centre, by about 0.17 in y, and keeps the two outputs apart.
  const float q = r / std::sqrt(3.0f);
  pts.push_back({c[0] + q, c[1] + q, c[2] + q});
  pts.push_back({c[0] - q, c[1] + q, c[2] - q});
  pts.push_back({c[0] + 0.6f * r, c[1] + 0.8f * r, c[2]});
  pts.push_back({c[0], c[1] - 0.8f * r, c[2] + 0.6f * r});
  Vec3<float> centroid{}, bary{};
  Get_Centroid(static_cast<int>(pts.size()), pts, centroid, bary);
  ASSERT_FALSE(Geom_Error) << Geom_Error_Text.view();
  expect_vec_near(centroid, c, 2e-4f);
  Vec3<float> mean{};
  for (const auto& p : pts) {
    for (int k = 0; k < 3; ++k) mean[k] += p[k] / float(pts.size());
  }
  expect_vec_near(bary, mean, 1e-5f);
}

TEST_F(GeomEigen, CentroidFailures) {
  struct Case {
    const char* name;
    int n;
    std::vector<Vec3<float>> p;
    const char* message;
  };
  // Each row reaches a different reason to refuse. Points 5e-5 apart still get past the plane
  // check but are reported as equal, and four coplanar points on one circle lie on infinitely many
  // spheres, so no single centre exists.
  const std::vector<Case> cases = {
      {"two points", 2, {{0, 0, 0}, {1, 0, 0}}, "Centroid calculation needs 3 vertives as minimum"},
      {"coincident points", 3, {{1, 2, 3}, {1, 2, 3}, {4, 0, 0}}, "Imposible to define a Plane with the three given points "},
      {"collinear points", 3, {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}}, "Imposible to define a Plane with the three given points "},
      {"nearly equal points",
       3,
       {{1, 1, 1}, {1.00005f, 1, 1}, {1, 11, 1}},
       "Check your points! Seems that two of them are equal"},
      {"four coplanar points",
       4,
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
       "Determinant is singular to calculate Centroid point"},
      {"count beyond the list", 4, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3<float> centroid{9, 9, 9}, bary{9, 9, 9};
    Get_Centroid(c.n, c.p, centroid, bary);
    EXPECT_TRUE(Geom_Error);
    // A null message means that the case demands a failure but leaves its wording open. Otherwise
    // just the beginning is compared, because the text buffer is longer than the message.
    if (c.message != nullptr) {
      EXPECT_EQ(Geom_Error_Text.view().substr(0, std::string(c.message).size()), c.message);
    }
    // A refused call must zero both outputs; the nines set above would reveal values left
    // untouched.
    EXPECT_EQ(centroid, (Vec3<float>{0, 0, 0}));
    EXPECT_EQ(bary, (Vec3<float>{0, 0, 0}));
  }
}

}  // namespace
}  // namespace tavelox::small_geometry
