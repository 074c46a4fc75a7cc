// LU factorisation, determinants, inverse, back-substitution and Gauss-Jordan
// inverse: small cases worked by hand, the row-scaled singularity test, and
// agreement with float64 references (numpy) on seeded random float32 input.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "data/maths/linalg/linalg_reference.h"
#include "foundations/maths_lu.h"
#include "foundations/tests/test_maths_support.h"

namespace tavelox::maths {
namespace {

constexpr double kEpsF = std::numeric_limits<float>::epsilon();

// Fills an n x n matrix row by row: with n = 3 the value at position 5 goes to (1, 2). The list
// may hold at most n * n values, since a longer one would index past the last row.
Matrix<float> make(std::size_t n, std::initializer_list<float> values) {
  Matrix<float> m(n, n);
  std::size_t k = 0;
  for (float v : values) {
    m(k / n, k % n) = v;
    ++k;
  }
  return m;
}

TEST(LUDecomposition, ZeroRowLeavesMatrixUntouched) {
  Matrix<float> a = make(3, {1, 2, 3, 0, 0, 0, 4, 5, 7});
  const Matrix<float> before = a;
  // The -7 entries are markers: the zero row must be found before any pivot is recorded or any
  // element changed, so they have to survive the call.
  std::vector<int> indx = {-7, -7, -7};
  float d = 0.0f;
  bool singular = false;
  LU_Decomposition_R(a, d, singular, indx);
  EXPECT_TRUE(singular);
  EXPECT_EQ(d, 1.0f);
  EXPECT_EQ(a, before);
  EXPECT_EQ(indx, (std::vector<int>{-7, -7, -7}));

  Matrix<float> inv;
  LU_Inverse_R(before, inv, singular);
  EXPECT_TRUE(singular);
  // On a singular matrix the inverse's place receives the factors as far as they got; here nothing
  // was factored, so that is the input itself.
  EXPECT_EQ(inv, before);
}

TEST(LUDecomposition, TiedScoresKeepFirstRowAndStopAtZeroPivot) {
  // Scaled by its row's largest element, the first column scores 1/2 and 2/4, a tie, so row 0
  // stays the pivot. The multiplier is 2/1 = 2 and the last pivot 4 - 2 * 2 = 0, which is stored
  // as kLU_Tiny while singular is raised.
  Matrix<float> a = make(2, {1, 2, 2, 4});
  std::vector<int> indx(2, -1);
  float d = 0.0f;
  bool singular = false;
  LU_Decomposition_R(a, d, singular, indx);
  EXPECT_TRUE(singular);
  EXPECT_EQ(d, 1.0f);
  EXPECT_EQ(indx[0], 0);
  EXPECT_EQ(a(1, 0), 2.0f);
  EXPECT_EQ(a(1, 1), kLU_Tiny);
  float det = -1.0f;
  Determinant_R(make(2, {1, 2, 2, 4}), 2, det);
  EXPECT_EQ(det, 0.0f);
}

TEST(LUDecomposition, ExchangeGivesNegativeParity) {
  const Matrix<float> swap = make(2, {0, 1, 1, 0});
  Matrix<float> a = swap;
  std::vector<int> indx(2, -1);
  float d = 0.0f;
  // Starts as true so that the check below proves the call resets it.
  bool singular = true;
  LU_Decomposition_R(a, d, singular, indx);
  EXPECT_FALSE(singular);
  EXPECT_EQ(d, -1.0f);
  // Each entry names the row exchanged at that step: step 0 takes row 1, step 1 keeps its own. One
  // exchange makes the parity -1.
  EXPECT_EQ(indx, (std::vector<int>{1, 1}));
  float det = 0.0f;
  Determinant_R(swap, 2, det);
  EXPECT_FLOAT_EQ(det, -1.0f);
  Matrix<float> inv;
  LU_Inverse_R(swap, inv, singular);
  EXPECT_FALSE(singular);
  EXPECT_EQ(inv, swap);

  std::vector<float> b = {3, 5};
  // By now a holds the factors and not the matrix, and indx replays the exchange on b. The
  // solution overwrites b: swapping (3, 5) gives (5, 3).
  LU_Backsubstitution_R(a, indx, b);
  EXPECT_EQ(b, (std::vector<float>{5, 3}));
}

TEST(LUDecomposition, NonSquareInputIsRefused) {
  Matrix<float> a(2, 3, 1.0f);
  float d = 0.0f;
  bool singular = false;
  Clear_Error_Maths();
  LU_Decomposition_R(a, d, singular);
  // A refusal raises singular as well as the error flag, so a caller that looks only at singular
  // does not go on to use the factors.
  EXPECT_TRUE(singular);
  EXPECT_TRUE(Maths_Error);
  // One pivot entry for a matrix of order 2. The flag is cleared first, as it is still up from the
  // refusal above.
  std::vector<int> shortindx(1);
  Matrix<float> sq(2, 2, 1.0f);
  Clear_Error_Maths();
  LU_Decomposition_R(sq, d, singular, shortindx);
  EXPECT_TRUE(Maths_Error);
  Clear_Error_Maths();
}

TEST(Determinant, ComplexAndEmpty) {
  Matrix<std::complex<float>> c(2, 2);
  c(0, 0) = {2, 0};
  c(0, 1) = {1, 0};
  c(1, 0) = {3, 0};
  c(1, 1) = {4, 0};
  float det = 0.0f;
  Determinant_C(c, 2, det);
  // The result is the squared modulus of the determinant, a real number: 2 * 4 - 1 * 3 = 5 gives
  // 25. For the single element i below it is 1.
  EXPECT_NEAR(det, 25.0f, 25.0f * 8 * kEpsF);

  Matrix<std::complex<float>> i1(1, 1, {0.0f, 1.0f});
  Determinant_C(i1, 1, det);
  EXPECT_FLOAT_EQ(det, 1.0f);

  // Order 0 is valid and gives the empty product, 1.
  Determinant_R(Matrix<float>(), 0, det);
  EXPECT_EQ(det, 1.0f);
  Determinant_C(Matrix<std::complex<float>>(), 0, det);
  EXPECT_EQ(det, 1.0f);

  Matrix<float> empty;
  bool singular = true;
  // The same empty matrix serves as input and output, and counts as regular.
  LU_Inverse_R(empty, empty, singular);
  EXPECT_FALSE(singular);
}

TEST(Determinant, OrderBeyondExtentsIsRefused) {
  Clear_Error_Maths();
  // Starts at 5 to show that a refused call writes 0 and does not leave the old value standing.
  float det = 5.0f;
  Determinant_R(Matrix<float>(2, 2, 1.0f), 3, det);
  EXPECT_TRUE(Maths_Error);
  EXPECT_EQ(det, 0.0f);
  Clear_Error_Maths();
}

TEST(LUInverse, InPlaceGivesTheInverse) {
  Matrix<float> a = make(3, {4, -2, 1, -2, 4, -2, 1, -2, 4});
  // The call overwrites a with its inverse, so the product check needs this copy.
  const Matrix<float> orig = a;
  bool singular = true;
  std::vector<int> perm(3, -1);
  LU_Inverse_R(a, a, singular, perm);
  ASSERT_FALSE(singular);
  // The -1 entries must all have been replaced by valid row indices.
  for (int p : perm) EXPECT_TRUE(p >= 0 && p < 3);
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      double s = 0.0;
      for (std::size_t k = 0; k < 3; ++k) s += static_cast<double>(orig(i, k)) * a(k, j);
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 16 * kEpsF);
    }
  }
}

// The determinant test is made on the row-equilibrated matrix: small scale
// alone no longer makes a matrix singular.
TEST(LUInverse, SmallScaleIsNotSingular) {
  Matrix<float> a(4, 4);
  // The plain determinant is 1e-40, below the smallest normal float. With each row divided by its
  // largest element the matrix is the identity, whose determinant is 1.
  for (std::size_t i = 0; i < 4; ++i) a(i, i) = 1.0e-10f;
  Matrix<float> inv;
  bool singular = true;
  LU_Inverse_R(a, inv, singular);
  ASSERT_FALSE(singular);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(inv(i, i), 1.0e10f, 1.0e10f * 4 * kEpsF);
}

// ... while a matrix that is singular to working precision is still refused
// at any scale, and its factors are returned.
TEST(LUInverse, NearlySingularRefusedAtAnyScale) {
  for (float scale : {1.0f, 1.0e15f, 1.0e-15f}) {
    SCOPED_TRACE(scale);
    Matrix<float> a(8, 8);
    for (std::size_t i = 0; i < 8; ++i) {
      // No pivot is exactly zero here. Dividing each row by its largest element leaves 1 on the
      // diagonal in the first and last rows and 1e-7 in the six between, so the scaled determinant
      // is about 1e-42 whatever the scale.
      a(i, i) = i == 0 ? scale : 1.0e-7f * scale;
      if (i + 1 < 8) a(i, i + 1) = scale;
    }
    Matrix<float> inv;
    bool singular = false;
    LU_Inverse_R(a, inv, singular);
    EXPECT_TRUE(singular);
    // The matrix is upper triangular already, so elimination changes nothing and the returned
    // factors carry its own diagonal.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(inv(i, i), a(i, i));
  }
}

// Inverses worked by hand.
TEST(GaussJordan, SmallInversesWorkedByHand) {
  struct Case {
    Matrix<float> a;
    Matrix<float> inv;
  };
  // The first has determinant -2, so its inverse is (4, -2, -3, 1) / -2 = (-2, 1, 1.5, -0.5). The
  // last has zeros on its diagonal and can be inverted only by pivoting away from it.
  const std::vector<Case> cases = {
      {make(2, {1, 2, 3, 4}), make(2, {-2, 1, 1.5f, -0.5f})},
      {make(2, {2, 0, 0, 4}), make(2, {0.5f, 0, 0, 0.25f})},
      {make(2, {0, 1, 1, 0}), make(2, {0, 1, 1, 0})},
  };
  for (const Case& c : cases) {
    Matrix<float> a = c.a;
    Gauss_Jordan_Inverse_R(a, 2);
    for (std::size_t i = 0; i < 2; ++i) {
      for (std::size_t j = 0; j < 2; ++j) EXPECT_NEAR(a(i, j), c.inv(i, j), 4 * kEpsF);
    }
  }
}

TEST(GaussJordan, LeadingBlockOnly) {
  // The nines mark the row and column outside the leading 2 x 2 block, which has to be inverted as
  // if it stood alone.
  Matrix<float> a = make(3, {1, 2, 9, 3, 4, 9, 9, 9, 9});
  Gauss_Jordan_Inverse_R(a, 2);
  EXPECT_NEAR(a(0, 0), -2.0f, 4 * kEpsF);
  EXPECT_NEAR(a(1, 1), -0.5f, 4 * kEpsF);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(a(k, 2), 9.0f);
    EXPECT_EQ(a(2, k), 9.0f);
  }
  Matrix<float> b = make(2, {1, 2, 3, 4});
  const Matrix<float> before = b;
  // Order 0 does nothing, whereas order 3 on a 2 x 2 matrix is an error; in both cases the matrix
  // must stay as it was.
  Gauss_Jordan_Inverse_R(b, 0);
  EXPECT_EQ(b, before);
  Clear_Error_Maths();
  Gauss_Jordan_Inverse_R(b, 3);
  EXPECT_TRUE(Maths_Error);
  EXPECT_EQ(b, before);
  Clear_Error_Maths();
}

TEST(Backsubstitution, LeadingZerosSkippedGiveSameSolution) {
  const Matrix<float> orig = make(3, {2, 1, 1, 4, -6, 0, -2, 7, 2});
  Matrix<float> a = orig;
  std::vector<int> indx(3);
  float d = 0.0f;
  bool singular = true;
  LU_Decomposition_R(a, d, singular, indx);
  ASSERT_FALSE(singular);
  // The unit vectors start with two, one and no zeros. The three solves share one factorisation,
  // so a and indx must come through each of them unchanged.
  for (const std::vector<float>& rhs : {std::vector<float>{0, 0, 1}, std::vector<float>{0, 1, 0},
                                        std::vector<float>{1, 0, 0}}) {
    std::vector<float> x = rhs;
    LU_Backsubstitution_R(a, indx, x);
    for (std::size_t i = 0; i < 3; ++i) {
      double s = 0.0;
      // Multiplied back with the original matrix, because a now holds the factors.
      for (std::size_t k = 0; k < 3; ++k) s += static_cast<double>(orig(i, k)) * x[k];
      EXPECT_NEAR(s, rhs[i], 32 * kEpsF);
    }
  }
}

class LUReference : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { cases_ = linalg_test::read_reference("lu_reference.txt"); }
  static inline std::vector<linalg_test::RefCase> cases_;
};

TEST_F(LUReference, InverseDeterminantAndSolve) {
  ASSERT_FALSE(cases_.empty());
  int real_cases = 0;
  for (const linalg_test::RefCase& c : cases_) {
    // Only cases with a reference inverse belong here; those carrying "detsq" are taken by the
    // complex test below.
    if (!c.has("inv")) continue;
    ++real_cases;
    SCOPED_TRACE(c.name);
    const Matrix<float> a = c.matrix<float>("A");
    const linalg_test::RefArray& ref = c.at("inv");
    const std::size_t n = a.rows();
    const double cond = c.scalar("condeq");
    // Forward error bound of a backward-stable solve in float; with scaled
    // pivoting each column of the inverse is accurate relative to itself.
    const double tol = 8.0 * static_cast<double>(n) * kEpsF * cond;
    std::vector<double> col_norm(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      // The largest magnitude in each column of the reference inverse, used below as the unit of
      // error for that column.
      for (std::size_t j = 0; j < n; ++j) col_norm[j] = std::max(col_norm[j], std::fabs(ref(i, j)));
    }

    Matrix<float> inv;
    bool singular = true;
    LU_Inverse_R(a, inv, singular);
    ASSERT_FALSE(singular);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) EXPECT_NEAR(inv(i, j), ref(i, j), tol * col_norm[j]);
    }
    // A.A^-1 = I, each row in units of its own size.
    for (std::size_t i = 0; i < n; ++i) {
      double row = 0.0;
      for (std::size_t k = 0; k < n; ++k) row = std::max(row, std::fabs(static_cast<double>(a(i, k))));
      for (std::size_t j = 0; j < n; ++j) {
        double s = 0.0;
        for (std::size_t k = 0; k < n; ++k) s += static_cast<double>(a(i, k)) * inv(k, j);
        // An element of the product sums n terms, each at most row * col_norm[j], so the permitted
        // error grows with all three.
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, tol * row * col_norm[j] * static_cast<double>(n));
      }
    }

    float det = 0.0f;
    Determinant_R(a, static_cast<int>(n), det);
    const double det_ref = c.scalar("det");
    // The small absolute term leaves room for determinants in the subnormal range of float, where
    // steps of about 1.4e-45 rule out a relative bound.
    EXPECT_NEAR(det, det_ref, tol * std::fabs(det_ref) + 1e-44);

    Matrix<float> gj = a;
    Gauss_Jordan_Inverse_R(gj, static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) {
      // Dividing by cond takes "condeq" out of the tolerance and puts the case's "cond" in its
      // place, so this inverse is judged by a different condition number from the one above.
      for (std::size_t j = 0; j < n; ++j) EXPECT_NEAR(gj(i, j), ref(i, j), tol * c.scalar("cond") / cond * col_norm[j]);
    }

    // Factored afresh, since the solve needs the factors together with their pivots. x starts as
    // the right-hand side and is overwritten by the solution.
    Matrix<float> lu = a;
    std::vector<int> indx(n);
    float d = 0.0f;
    LU_Decomposition_R(lu, d, singular, indx);
    ASSERT_FALSE(singular);
    std::vector<float> x = c.vector<float>("b");
    LU_Backsubstitution_R(lu, indx, x);
    const std::vector<double> xref = c.vector<double>("x");
    double xnorm = 0.0;
    for (double v : xref) xnorm = std::max(xnorm, std::fabs(v));
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(x[i], xref[i], tol * xnorm);
  }
  // Keeps the loop from passing without having tested enough cases.
  EXPECT_GT(real_cases, 5);
}

TEST_F(LUReference, ComplexDeterminant) {
  int complex_cases = 0;
  for (const linalg_test::RefCase& c : cases_) {
    if (!c.has("detsq")) continue;
    ++complex_cases;
    SCOPED_TRACE(c.name);
    const Matrix<std::complex<float>> a = c.complex_matrix<float>("C");
    float det = 0.0f;
    Determinant_C(a, static_cast<int>(a.rows()), det);
    const double ref = c.scalar("detsq");
    // Relative to the squared modulus, in which a small relative error of the determinant itself
    // counts twice.
    EXPECT_NEAR(det, ref, 1e-4 * ref);
  }
  EXPECT_GT(complex_cases, 0);
}

// The 20 x 20 matrix with 0.01 on its diagonal has a determinant near 1e-40
// and a condition number near 1: it must be inverted.
TEST_F(LUReference, SmallDiagonalMatrixIsInverted) {
  const linalg_test::RefCase* c = linalg_test::find_case(cases_, "smalldiag20");
  ASSERT_NE(c, nullptr);
  EXPECT_LT(std::fabs(c->scalar("det")), 1e-36);
  EXPECT_LT(c->scalar("cond"), 2.0);
  Matrix<float> a = c->matrix<float>("A");
  bool singular = true;
  LU_Inverse_R(a, a, singular);
  EXPECT_FALSE(singular);
  const linalg_test::RefArray& ref = c->at("inv");
  for (std::size_t i = 0; i < 20; ++i) {
    // The entries to match are near 1 / 0.01 = 100, so the tolerance is 64 epsilons at that size,
    // about 7.6e-4.
    for (std::size_t j = 0; j < 20; ++j) EXPECT_NEAR(a(i, j), ref(i, j), 100.0 * 64 * kEpsF);
  }
}

}  // namespace
}  // namespace tavelox::maths
