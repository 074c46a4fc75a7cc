// Singular value decomposition in both precisions: edge cases worked by hand,
// the dimension and convergence failures, and agreement with scipy's singular
// values on seeded random input, with U.diag(w).V^T = A and the orthogonality
// of U and V as identities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "data/maths/linalg/linalg_reference.h"
#include "foundations/maths_svd.h"
#include "foundations/tests/test_maths_support.h"

namespace tavelox::maths {
namespace {

// Runs the same checks on both precisions of the decomposition, with svdcmp choosing the routine
// from the element size. The call works in place: a enters as the matrix and leaves as U, while w
// and v receive the singular values and V. The typed tests cover empty, zero, diagonal, rank-one
// and faulty input, and SvdReference checks stored cases by multiplying the factors back together.
// Failures arrive through the shared Maths_Error and its text, not through a return value.
template <typename T>
void svdcmp(Matrix<T>& a, std::vector<T>& w, Matrix<T>& v) {
  // The branch not taken is discarded at compile time; with a plain if, both calls would have to
  // accept Matrix<T>.
  if constexpr (sizeof(T) == sizeof(double)) {
    SVDcmp_dp(a, w, v);
  } else {
    SVDcmp_sp(a, w, v);
  }
}

template <typename T>
class SvdBoth : public ::testing::Test {};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(SvdBoth, Precisions);

TYPED_TEST(SvdBoth, NoColumnsChangesNothing) {
  using T = TypeParam;
  Matrix<T> a(3, 0);
  std::vector<T> w;
  Matrix<T> v;
  // The flag is raised beforehand so that the check below proves the call lowers it even when
  // there is nothing to decompose.
  Maths_Error = true;
  svdcmp(a, w, v);
  EXPECT_FALSE(Maths_Error);
  EXPECT_EQ(a.rows(), 3u);
}

TYPED_TEST(SvdBoth, NoRowsGivesZerosAndIdentity) {
  using T = TypeParam;
  Matrix<T> a(0, 3);
  // The fill of 7 shows that the zeros and the identity are written by the call and were not there
  // before.
  std::vector<T> w(3, T(7));
  Matrix<T> v(3, 3, T(7));
  svdcmp(a, w, v);
  EXPECT_FALSE(Maths_Error);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(w[i], T(0));
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(v(i, j), i == j ? T(1) : T(0));
  }
}

// A zero matrix and one of subnormal elements give the same exact result.
TYPED_TEST(SvdBoth, ZeroAndSubnormalMatrices) {
  using T = TypeParam;
  for (T value : {T(0), std::numeric_limits<T>::denorm_min() * T(3)}) {
    SCOPED_TRACE(value);
    Matrix<T> a(4, 3, value);
    std::vector<T> w(3, T(7));
    Matrix<T> v(3, 3);
    svdcmp(a, w, v);
    EXPECT_FALSE(Maths_Error);
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(w[j], T(0));
      // With four rows and three columns, U is the first three columns of the 4 by 4 identity; the
      // fourth row is zero.
      for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(a(i, j), i == j ? T(1) : T(0));
      for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(v(i, j), i == j ? T(1) : T(0));
    }
  }
}

TYPED_TEST(SvdBoth, NegativeDiagonalIsFolded) {
  using T = TypeParam;
  Matrix<T> a(2, 2);
  a(0, 0) = 3;
  a(1, 1) = -2;
  std::vector<T> w(2);
  Matrix<T> v(2, 2);
  svdcmp(a, w, v);
  EXPECT_FALSE(Maths_Error);
  EXPECT_EQ(w, (std::vector<T>{3, 2}));
  // Singular values cannot be negative, so the signs move into the factors. With U = -I and V =
  // diag(-1, 1), the products are -1 * 3 * -1 = 3 and -1 * 2 * 1 = -2, the original diagonal.
  Matrix<T> minus_identity(2, 2);
  minus_identity(0, 0) = -1;
  minus_identity(1, 1) = -1;
  EXPECT_EQ(a, minus_identity);
  EXPECT_EQ(v(0, 0), T(-1));
  EXPECT_EQ(v(1, 1), T(1));
  EXPECT_EQ(v(0, 1), T(0));
  EXPECT_EQ(v(1, 0), T(0));
}

TYPED_TEST(SvdBoth, RankOneMatrixSmallValueFirst) {
  using T = TypeParam;
  Matrix<T> a(2, 2);
  a(0, 0) = 1;
  a(0, 1) = 2;
  a(1, 0) = 2;
  a(1, 1) = 4;
  std::vector<T> w(2);
  Matrix<T> v(2, 2);
  svdcmp(a, w, v);
  // The second row is twice the first, so the exact values are 0 and 5. Rounding may leave a tiny
  // residue in place of 0, and the result is not sorted: the small value stays first.
  const T small = sizeof(T) == sizeof(double) ? T(1e-15) : T(1e-6);
  EXPECT_LT(std::fabs(w[0]), small);
  EXPECT_NEAR(w[1], T(5), T(8) * std::numeric_limits<T>::epsilon() * T(5));
}

TYPED_TEST(SvdBoth, DimensionFaultChangesNothing) {
  using T = TypeParam;
  const char* text = sizeof(T) == sizeof(double)
                         ? " => Physical dimensions of arguments in SVDcmp_dp are not compatible "
                         : " => Physical dimensions of arguments in SVDcmp_sp are not compatible ";
  struct Shape {
    std::size_t wlen, vrows, vcols;
  };
  // A 4 by 3 matrix needs three values in w and a 3 by 3 v. Each shape breaks just one of these:
  // the length of w, the columns of v or its rows.
  for (const Shape s : {Shape{4, 3, 3}, Shape{3, 3, 4}, Shape{3, 4, 3}}) {
    Matrix<T> a(4, 3, T(1));
    std::vector<T> w(s.wlen, T(9));
    Matrix<T> v(s.vrows, s.vcols, T(9));
    svdcmp(a, w, v);
    EXPECT_TRUE(Maths_Error);
    // The expected message goes through ErrorText as well, so both sides are held in the same text
    // type before they are compared.
    EXPECT_EQ(Maths_Error_Text.view(), ErrorText(text).view());
    // The ones and nines must survive, so the dimensions have to be checked before anything is
    // written.
    EXPECT_EQ(a, Matrix<T>(4, 3, T(1)));
    EXPECT_EQ(w, std::vector<T>(s.wlen, T(9)));
    EXPECT_EQ(v, Matrix<T>(s.vrows, s.vcols, T(9)));
  }
  Clear_Error_Maths();
}

TYPED_TEST(SvdBoth, NaNInputStopsWithConvergenceMessage) {
  using T = TypeParam;
  const char* text = sizeof(T) == sizeof(double) ? " => SVDcmp_dp: convergence not reached ! "
                                                 : " => SVDcmp_sp: convergence not reached ! ";
  Matrix<T> a(3, 3, T(1));
  // One NaN must end in the convergence error, neither in an endless iteration nor in values
  // returned as if they were valid.
  a(1, 1) = std::numeric_limits<T>::quiet_NaN();
  std::vector<T> w(3);
  Matrix<T> v(3, 3);
  svdcmp(a, w, v);
  EXPECT_TRUE(Maths_Error);
  EXPECT_EQ(Maths_Error_Text.view(), ErrorText(text).view());
  Clear_Error_Maths();
}

TEST(ScaledHypot, OrderMattersBelowTheSmallestNormal) {
  // Both arguments are below the smallest normal double, about 2.2e-308. With the smaller one
  // first the result is 0, with the larger one first it is about sqrt(5) * 1e-310, so swapping the
  // arguments in a caller can change its result.
  EXPECT_EQ(Scaled_Hypot_dp(1.0e-310, 2.0e-310), 0.0);
  EXPECT_NEAR(Scaled_Hypot_dp(2.0e-310, 1.0e-310), 2.236e-310, 1e-313);
  EXPECT_EQ(Scaled_Hypot_dp(3.0, -4.0), 5.0);
  EXPECT_EQ(Scaled_Hypot_sp(-3.0f, 4.0f), 5.0f);
  // The square of 3e300 overflows a double, as that of 3e30 does a float, so a plain root of the
  // sum of squares would give infinity.
  EXPECT_NEAR(Scaled_Hypot_dp(3e300, 4e300), 5e300, 1e285);
  EXPECT_NEAR(Scaled_Hypot_sp(3e30f, 4e30f), 5e30f, 1e24f);
}

class SvdReference : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the suite; the tests then share the loaded
  // cases and only read them.
  static void SetUpTestSuite() { cases_ = linalg_test::read_reference("svd_reference.txt"); }
  static inline std::vector<linalg_test::RefCase> cases_;

  template <typename T>
  static void check(const linalg_test::RefCase& c) {
    SCOPED_TRACE(c.name);
    const Matrix<T> a0 = c.matrix<T>("A");
    const std::size_t m = a0.rows();
    const std::size_t n = a0.cols();
    const std::vector<double> sref = c.vector<double>("S");
    const double eps = std::numeric_limits<T>::epsilon();
    // For a 7 by 7 matrix in double this is 8 * 7 * 2.2e-16, about 1.2e-14. Comparisons with
    // values or elements of A multiply it by the largest singular value, while orthogonality needs
    // no scale.
    const double tol = 8.0 * static_cast<double>(std::max(m, n)) * eps;
    const double smax = sref.empty() ? 0.0 : sref[0];

    // The decomposition overwrites its input, so a0 is kept for the product check.
    Matrix<T> u = a0;
    std::vector<T> w(n);
    Matrix<T> v(n, n);
    svdcmp(u, w, v);
    // A failed ASSERT leaves only this function, so the caller's loop goes on to the next case.
    ASSERT_FALSE(Maths_Error);
    for (T x : w) EXPECT_GE(x, T(0));
    // A copy is sorted because column k of u and v belongs to w[k]; sorting w itself would break
    // the product below.
    std::vector<double> sorted(w.begin(), w.end());
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    // numpy lists min(m, n) values; the others must be zero.
    for (std::size_t j = 0; j < n; ++j) {
      const double want = j < sref.size() ? sref[j] : 0.0;
      EXPECT_NEAR(sorted[j], want, tol * smax);
    }
    // U.diag(w).V^T = A.
    for (std::size_t i = 0; i < m; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        double s = 0.0;
        // V is not returned transposed, hence v(j, k). The sum runs in double so that the test
        // adds little rounding of its own to single-precision factors.
        for (std::size_t k = 0; k < n; ++k) s += static_cast<double>(u(i, k)) * w[k] * v(j, k);
        EXPECT_NEAR(s, a0(i, j), tol * smax);
      }
    }
    // V^T.V = I, and U^T.U = I when m >= n.
    for (std::size_t p = 0; p < n; ++p) {
      for (std::size_t q = 0; q < n; ++q) {
        double sv = 0.0;
        double su = 0.0;
        for (std::size_t k = 0; k < n; ++k) sv += static_cast<double>(v(k, p)) * v(k, q);
        for (std::size_t k = 0; k < m; ++k) su += static_cast<double>(u(k, p)) * u(k, q);
        EXPECT_NEAR(sv, p == q ? 1.0 : 0.0, tol);
        // With fewer rows than columns, U has more columns than its space has dimensions: five
        // columns of length two cannot all be orthonormal.
        if (m >= n) {
          EXPECT_NEAR(su, p == q ? 1.0 : 0.0, tol);
        }
      }
    }
  }
};

TEST_F(SvdReference, DoublePrecision) {
  int count = 0;
  for (const linalg_test::RefCase& c : cases_) {
    // rfind with position 0 can match only at the start of the name, so this is a prefix test.
    if (c.name.rfind("double", 0) != 0) continue;
    ++count;
    check<double>(c);
  }
  // Without a minimum count, a file with no matching names would pass with nothing checked.
  EXPECT_GE(count, 9);
}

TEST_F(SvdReference, SinglePrecision) {
  int count = 0;
  for (const linalg_test::RefCase& c : cases_) {
    if (c.name.rfind("single", 0) != 0) continue;
    ++count;
    check<float>(c);
  }
  EXPECT_GE(count, 9);
}

// Small singular values of a graded matrix are found to an accuracy relative
// to the largest one, not lost altogether.
TEST_F(SvdReference, GradedSingularValues) {
  const linalg_test::RefCase* c = linalg_test::find_case(cases_, "doublegraded7x7");
  ASSERT_NE(c, nullptr);
  Matrix<double> a = c->matrix<double>("A");
  std::vector<double> w(7);
  Matrix<double> v(7, 7);
  SVDcmp_dp(a, w, v);
  // Sorting w directly is fine here, since the vectors are not used afterwards.
  std::sort(w.begin(), w.end(), std::greater<>());
  const std::vector<double> sref = c->vector<double>("S");
  // The bound is absolute, about 1.4e-14 for each value, so the smallest ones are not held to full
  // relative accuracy.
  for (std::size_t j = 0; j < 7; ++j) EXPECT_NEAR(w[j], sref[j], 64 * std::numeric_limits<double>::epsilon());
}

}  // namespace
}  // namespace tavelox::maths
