// Symmetric and Hermitian diagonalisation: small cases worked by hand, the
// orthonormal eigenvectors of degenerate Hermitian spectra, matrices of extreme
// scale, and agreement with float64 references (scipy eigh) on seeded random
// float32 input, with orthonormality and A.v = lambda.v as identities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "data/maths/linalg/linalg_reference.h"
#include "foundations/maths_eigen.h"
#include "foundations/tests/test_maths_support.h"

namespace tavelox::maths {
namespace {

using cf = std::complex<float>;
using cd = std::complex<double>;
// Held as a double, about 1.19e-7, so that tolerances such as 8 * kEpsF (about 9.5e-7) and the
// sums they judge are formed without float rounding.
constexpr double kEpsF = std::numeric_limits<float>::epsilon();

// Frobenius norm for real and complex elements alike: each is widened to a complex double and
// std::norm gives its squared magnitude. The rows (2, i) and (-i, 2) give sqrt(4 + 1 + 1 + 4),
// about 3.16. Squaring in double matters for the scaled matrices below, where an element near
// 2^-100 has a square near 2^-200, which a float cannot hold.
template <typename T>
double norm_of(const Matrix<T>& a) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.rows(); ++i) {
    for (std::size_t j = 0; j < a.cols(); ++j) s += std::norm(cd(a(i, j)));
  }
  return std::sqrt(s);
}

// Largest deviation of R^H.R from the identity, and of A.R - R.diag(E) in
// units of the norm of A.
template <typename T>
void check_eigensystem(const Matrix<T>& a, const std::vector<float>& e, const Matrix<T>& r, double tol) {
  const std::size_t n = a.rows();
  double ortho = 0.0;
  double resid = 0.0;
  for (std::size_t p = 0; p < n; ++p) {
    // Both orders of each pair are visited, and p == q as well, so the unit length of every column
    // is checked along with the right angles between them.
    for (std::size_t q = 0; q < n; ++q) {
      cd s = 0.0;
      for (std::size_t k = 0; k < n; ++k) s += std::conj(cd(r(k, p))) * cd(r(k, q));
      ortho = std::max(ortho, std::abs(s - (p == q ? 1.0 : 0.0)));
    }
    for (std::size_t i = 0; i < n; ++i) {
      cd s = 0.0;
      for (std::size_t k = 0; k < n; ++k) s += cd(a(i, k)) * cd(r(k, p));
      // Value p is paired with column p, so eigenvalues sorted without moving their vectors along
      // would fail here even if both sets were right.
      resid = std::max(resid, std::abs(s - static_cast<double>(e[p]) * cd(r(i, p))));
    }
  }
  // The floor keeps the division below defined for a zero matrix, whose norm is 0.
  const double anorm = std::max(norm_of(a), 1e-300);
  EXPECT_LT(ortho, tol);
  EXPECT_LT(resid / anorm, tol);
}

TEST(DiagonalizeSymm, OrderOne) {
  Matrix<float> a(1, 1, 7.5f);
  // Longer than the order on purpose: the entries past the first must come back as 0, not keep
  // their -1. The empty r must be given its size by the call, since r(0, 0) is read afterwards.
  std::vector<float> e(3, -1.0f);
  Matrix<float> r;
  Diagonalize_SYMM(a, 1, e, &r);
  EXPECT_FALSE(Maths_Error);
  EXPECT_EQ(e, (std::vector<float>{7.5f, 0.0f, 0.0f}));
  EXPECT_EQ(r(0, 0), 1.0f);
}

TEST(DiagonalizeSymm, OrderZeroOnlyClears) {
  // Maths_Error is shared by all the routines; raising it first shows that a successful call
  // lowers it again.
  Maths_Error = true;
  std::vector<float> e(2, 4.0f);
  Diagonalize_SYMM(Matrix<float>(), 0, e);
  EXPECT_FALSE(Maths_Error);
  EXPECT_EQ(e, (std::vector<float>{0.0f, 0.0f}));
}

// A diagonal matrix with its expected result: the eigenvalues in descending order and, for each
// column of R, the diagonal position its value came from.
struct DiagonalCase {
  std::vector<float> diag;
  std::vector<float> values;
  std::vector<std::size_t> unit_of_column;  // R(:, j) = unit vector unit_of_column[j]
};

TEST(DiagonalizeSymm, DiagonalMatricesSortAndPermute) {
  // In the first case 3 stands at index 1, 2 at index 2 and 1 at index 0, so the columns are unit
  // vectors 1, 2 and 0. In the second the two fives stand at 1 and 2, and index 2 comes first.
  const std::vector<DiagonalCase> cases = {
      {{1, 3, 2}, {3, 2, 1}, {1, 2, 0}},
      {{2, 5, 5}, {5, 5, 2}, {2, 1, 0}},  // of equal values the one found last comes first
  };
  for (const DiagonalCase& c : cases) {
    Matrix<float> a(3, 3);
    for (std::size_t i = 0; i < 3; ++i) a(i, i) = c.diag[i];
    std::vector<float> e(3);
    Matrix<float> r;
    Diagonalize_SYMM(a, 3, e, &r);
    EXPECT_EQ(e, c.values);
    for (std::size_t j = 0; j < 3; ++j) {
      // Exact comparison, sign included: a diagonal matrix must yield the positive unit vectors
      // without any rounding.
      for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(r(i, j), i == c.unit_of_column[j] ? 1.0f : 0.0f);
    }
  }
}

TEST(DiagonalizeSymm, DimensionFaultLeavesROutAndZeroesE) {
  // Two rows cannot hold order 3. The fills of 9 and 5 tell the outputs apart afterwards: e must
  // be zeroed, while r must keep every 5.
  Matrix<float> a(2, 3, 1.0f);
  std::vector<float> e(3, 9.0f);
  Matrix<float> r(3, 3, 5.0f);
  Diagonalize_SYMM(a, 3, e, &r);
  EXPECT_TRUE(Maths_Error);
  EXPECT_EQ(Maths_Error_Text.view(),
            ErrorText(" Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n ").view());
  EXPECT_EQ(e, (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(r, Matrix<float>(3, 3, 5.0f));

  Matrix<cf> h(2, 2);
  Diagonalize_HERM(h, 3, e);
  EXPECT_TRUE(Maths_Error);
  EXPECT_EQ(Maths_Error_Text.view(),
            ErrorText(" Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n ").view());

  // An eigenvalue vector shorter than the order is a fault too, even though the matrix itself is
  // large enough.
  std::vector<float> short_e(1);
  Diagonalize_SYMM(Matrix<float>(2, 2, 1.0f), 2, short_e);
  EXPECT_TRUE(Maths_Error);

  // The reduction and QL routines refuse arguments shorter than N.
  Matrix<float> w(3, 3, 1.0f);
  // e2 is one short for order 3. The matrix is compared afterwards because the refusal has to come
  // before the reduction starts overwriting it.
  std::vector<float> d(3), e2(2);
  // Cleared by hand before each of these calls, so that a raised flag can only come from the call
  // just made and not from the fault before it.
  Clear_Error_Maths();
  Householder_Tridiag2(w, 3, d, e2);
  EXPECT_TRUE(Maths_Error);
  EXPECT_EQ(w, Matrix<float>(3, 3, 1.0f));
  Clear_Error_Maths();
  // Order 4 exceeds both the three entries of d and the 3 x 3 matrix.
  TQLI2(d, d, 4, w);
  EXPECT_TRUE(Maths_Error);
  // Leaves the shared flag down for the tests that run after this one.
  Clear_Error_Maths();
}

TEST(DiagonalizeSymm, UpperTriangleIsIgnored) {
  Matrix<float> a(3, 3);
  const float lower[3][3] = {{2, 0, 0}, {1, 3, 0}, {0.5f, -1, 4}};
  for (std::size_t i = 0; i < 3; ++i) {
    // The lower triangle is mirrored, so a starts truly symmetric: a(0, 2) takes lower[2][0],
    // which is 0.5.
    for (std::size_t j = 0; j < 3; ++j) a(i, j) = j <= i ? lower[i][j] : lower[j][i];
  }
  Matrix<float> b = a;
  b(0, 1) = 100.0f;
  b(0, 2) = -7.0f;
  b(1, 2) = 1e6f;
  std::vector<float> ea(3), eb(3);
  Diagonalize_SYMM(a, 3, ea);
  Diagonalize_SYMM(b, 3, eb);
  // Exact equality is right here: if the entries above the diagonal are never read, both runs do
  // the same arithmetic. A single read of the 1e6 would show at once.
  EXPECT_EQ(ea, eb);
}

TEST(DiagonalizeHerm, OrderOneGivesImaginaryUnit) {
  Matrix<cf> a(1, 1, cf(2.5f, 0.0f));
  std::vector<float> e(1);
  Matrix<cf> r;
  Diagonalize_HERM(a, 1, e, &r);
  EXPECT_EQ(e[0], 2.5f);
  // Any number of modulus 1 is a valid eigenvector of order one; this pins the phase the routine
  // returns, which is i and not 1.
  EXPECT_EQ(r(0, 0), cf(0.0f, 1.0f));
}

TEST(DiagonalizeHerm, TwoByTwo) {
  // The trace is 4 and the determinant 2 * 2 - i * (-i) = 3, so the eigenvalues are 3 and 1.
  Matrix<cf> a(2, 2);
  a(0, 0) = {2, 0};
  a(0, 1) = {0, 1};
  a(1, 0) = {0, -1};
  a(1, 1) = {2, 0};
  std::vector<float> e(2);
  Matrix<cf> r;
  Diagonalize_HERM(a, 2, e, &r);
  EXPECT_FALSE(Maths_Error);
  EXPECT_NEAR(e[0], 3.0f, 8 * kEpsF);
  EXPECT_NEAR(e[1], 1.0f, 8 * kEpsF);
  check_eigensystem(a, e, r, 16 * kEpsF);
}

TEST(DiagonalizeHerm, RealInputMatchesSymmetric) {
  Matrix<float> s(4, 4);
  Matrix<cf> h(4, 4);
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      s(i, j) = 1.0f / static_cast<float>(i + j + 1);
      h(i, j) = s(i, j);
    }
  }
  std::vector<float> es(4), eh(4);
  Diagonalize_SYMM(s, 4, es);
  Diagonalize_HERM(h, 4, eh);
  // The factor 1.5 is about the largest eigenvalue of this 4 x 4 Hilbert matrix, which makes the
  // bound relative to the matrix's size.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(eh[i], es[i], 8 * kEpsF * 1.5);
}

// A multiple eigenvalue of A appears 2k times in the real form, whose k
// chosen columns must still give k orthonormal complex vectors.
TEST(DiagonalizeHerm, DegenerateEigenvectorsAreOrthonormal) {
  for (std::size_t n : {2u, 3u, 4u, 7u}) {
    SCOPED_TRACE(n);
    Matrix<cf> a(n, n);
    // For twice the identity any orthonormal basis is a valid answer, so the vectors are judged by
    // their identities and not against fixed columns. At n = 7 the value 2 appears 14 times in the
    // real form, and 7 columns have to be chosen from them.
    for (std::size_t i = 0; i < n; ++i) a(i, i) = 2.0f;
    std::vector<float> e(n);
    Matrix<cf> r;
    Diagonalize_HERM(a, static_cast<int>(n), e, &r);
    EXPECT_FALSE(Maths_Error);
    for (float v : e) EXPECT_EQ(v, 2.0f);
    check_eigensystem(a, e, r, 8 * kEpsF);
  }
  // Two degenerate blocks with a coupling that keeps them degenerate.
  Matrix<cf> b(4, 4);
  b(0, 0) = b(1, 1) = 1.0f;
  b(2, 2) = b(3, 3) = 3.0f;
  std::vector<float> e(4);
  Matrix<cf> r;
  Diagonalize_HERM(b, 4, e, &r);
  // The pairs enter as 1, 1, 3, 3 and must come back in descending order.
  EXPECT_EQ(e, (std::vector<float>{3, 3, 1, 1}));
  check_eigensystem(b, e, r, 8 * kEpsF);
}

// The thresholds of 1e-12 are absolute; a matrix of tiny or huge elements
// must still give its eigenvalues to working precision.
TEST(DiagonalizeSymm, ExtremeScales) {
  Matrix<float> a(5, 5);
  for (std::size_t i = 0; i < 5; ++i) {
    // A Hilbert matrix plus the identity: all eigenvalues lie between 1 and 3, so none is small
    // enough to lose its relative accuracy.
    for (std::size_t j = 0; j < 5; ++j) a(i, j) = 1.0f / static_cast<float>(i + j + 1) + (i == j ? 1.0f : 0.0f);
  }
  std::vector<float> ref(5);
  Matrix<float> rref;
  Diagonalize_SYMM(a, 5, ref, &rref);
  for (int shift : {-100, -60, -30, 30, 60}) {
    SCOPED_TRACE(shift);
    Matrix<float> b = a;
    for (std::size_t i = 0; i < 5; ++i) {
      // Scaling by a power of two is exact here, so b has exactly the eigenvalues of a times
      // 2^shift and the same eigenvectors. At shift -60 every element is already below 1e-17, far
      // under the absolute thresholds.
      for (std::size_t j = 0; j < 5; ++j) b(i, j) = std::ldexp(a(i, j), shift);
    }
    std::vector<float> e(5);
    Matrix<float> r;
    Diagonalize_SYMM(b, 5, e, &r);
    EXPECT_FALSE(Maths_Error);
    // Scaled back before comparing, so one tolerance serves every shift; the 3 bounds the largest
    // eigenvalue of a.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(std::ldexp(e[i], -shift), ref[i], 16 * kEpsF * 3);
    check_eigensystem(b, e, r, 32 * kEpsF);
  }
}

TEST(DiagonalizeSymm, NaNInputReportsNonConvergence) {
  Matrix<float> a(3, 3, 1.0f);
  // Placed below the diagonal, in the triangle that is read; above it the NaN would go unnoticed.
  a(1, 0) = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> e(3);
  Matrix<float> r;
  Diagonalize_SYMM(a, 3, e, &r);
  EXPECT_TRUE(Maths_Error);
  // The text shows which iteration ran: TQLI2 when eigenvectors are asked for, TQLI1 in the call
  // without r.
  EXPECT_EQ(Maths_Error_Text.view(), ErrorText(" Too many iterations in TQLI2").view());
  Diagonalize_SYMM(a, 3, e);
  EXPECT_EQ(Maths_Error_Text.view(), ErrorText(" Too many iterations in TQLI1").view());
  Clear_Error_Maths();
}

// Reads the reference file once for the whole suite; the tests share the cases and only read them.
class EigenReference : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { cases_ = linalg_test::read_reference("eigen_reference.txt"); }
  static inline std::vector<linalg_test::RefCase> cases_;
};

// Gap between eigenvalue j of a descending list and its neighbours.
double gap_of(const std::vector<double>& e, std::size_t j) {
  // Stays infinite for a list of one value, which removes the gap term from the callers'
  // tolerance. For {5, 3, 2.5} and j = 1 the result is min(2, 0.5) = 0.5. The list must be
  // descending, or the differences turn negative.
  double g = std::numeric_limits<double>::infinity();
  if (j > 0) g = std::min(g, e[j - 1] - e[j]);
  if (j + 1 < e.size()) g = std::min(g, e[j] - e[j + 1]);
  return g;
}

TEST_F(EigenReference, Symmetric) {
  ASSERT_FALSE(cases_.empty());
  int count = 0;
  for (const linalg_test::RefCase& c : cases_) {
    // rfind with start 0 can match only at the beginning, so this keeps the names that start with
    // "symm".
    if (c.name.rfind("symm", 0) != 0) continue;
    ++count;
    SCOPED_TRACE(c.name);
    const Matrix<float> a = c.matrix<float>("A");
    const std::size_t n = a.rows();
    const std::vector<double> eref = c.vector<double>("E");
    const double anorm = norm_of(a);
    // Relative to the norm of A: for n = 10 it is about 9.5e-6.
    const double tol = 8.0 * static_cast<double>(n) * kEpsF;
    std::vector<float> e(n), e_only(n);
    Matrix<float> r;
    Diagonalize_SYMM(a, static_cast<int>(n), e, &r);
    EXPECT_FALSE(Maths_Error);
    Diagonalize_SYMM(a, static_cast<int>(n), e_only);
    for (std::size_t j = 0; j < n; ++j) {
      EXPECT_NEAR(e[j], eref[j], tol * anorm);
      EXPECT_NEAR(e_only[j], eref[j], tol * anorm);
    }
    check_eigensystem(a, e, r, tol);
    if (!c.has("V")) continue;
    const linalg_test::RefArray& v = c.at("V");
    for (std::size_t j = 0; j < n; ++j) {
      double dot = 0.0;
      for (std::size_t k = 0; k < n; ++k) dot += v(k, j) * r(k, j);
      // An eigenvector's sign is arbitrary, hence the modulus of the dot product. Rounding turns a
      // vector in proportion to the error over the distance to the nearest eigenvalue, so close
      // neighbours loosen the bound.
      EXPECT_NEAR(std::fabs(dot), 1.0, tol * anorm / gap_of(eref, j) + tol);
    }
  }
  // Guards against a pass by default, should the file hold too few cases or the prefix stop
  // matching.
  EXPECT_GE(count, 6);
}

// Q^T.A.Q is the tridiagonal form (d, e) with e(i) coupling i-1 and i, Q is
// orthogonal, and both reductions give the same form.
TEST_F(EigenReference, HouseholderReduction) {
  const linalg_test::RefCase* c = linalg_test::find_case(cases_, "symm10");
  ASSERT_NE(c, nullptr);
  const Matrix<float> a = c->matrix<float>("A");
  const std::size_t n = a.rows();
  const int N = static_cast<int>(n);
  // The reductions overwrite their matrix, and q comes back as Q; a stays intact for the product
  // below.
  Matrix<float> q = a;
  Matrix<float> w1 = a;
  std::vector<float> d(n), e(n), d1(n), e1(n);
  Householder_Tridiag2(q, N, d, e);
  Householder_Tridiag1(w1, N, d1, e1);
  EXPECT_EQ(e[0], 0.0f);
  const double tol = 16.0 * static_cast<double>(n) * kEpsF * norm_of(a);
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_NEAR(d1[i], d[i], tol);
    EXPECT_NEAR(e1[i], e[i], tol);
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      // t gathers element (i, j) of Q^T.A.Q and o that of Q^T.Q.
      double t = 0.0;
      double o = 0.0;
      for (std::size_t k = 0; k < n; ++k) {
        o += static_cast<double>(q(k, i)) * q(k, j);
        for (std::size_t l = 0; l < n; ++l) t += static_cast<double>(q(k, i)) * a(k, l) * q(l, j);
      }
      // The coupling sits at the larger of the two indices, so (1, 2) and (2, 1) both expect e[2];
      // everything further from the diagonal must vanish.
      double want = 0.0;
      if (i == j) want = d[i];
      if (j == i + 1) want = e[j];
      if (i == j + 1) want = e[i];
      EXPECT_NEAR(t, want, tol);
      EXPECT_NEAR(o, i == j ? 1.0 : 0.0, 16.0 * static_cast<double>(n) * kEpsF);
    }
  }
  // The QL iteration of the form alone gives the spectrum.
  TQLI1(d1, e1, N);
  EXPECT_FALSE(Maths_Error);
  // The iteration has replaced d1 by the eigenvalues; sorting them here avoids relying on their
  // order.
  std::sort(d1.begin(), d1.end(), std::greater<>());
  const std::vector<double> eref = c->vector<double>("E");
  for (std::size_t j = 0; j < n; ++j) EXPECT_NEAR(d1[j], eref[j], tol);
}

TEST_F(EigenReference, Hermitian) {
  int count = 0;
  for (const linalg_test::RefCase& c : cases_) {
    if (c.name.rfind("herm", 0) != 0) continue;
    ++count;
    SCOPED_TRACE(c.name);
    const Matrix<cf> a = c.complex_matrix<float>("A");
    const std::size_t n = a.rows();
    const std::vector<double> eref = c.vector<double>("E");
    const double anorm = norm_of(a);
    const double tol = 16.0 * static_cast<double>(n) * kEpsF;
    std::vector<float> e(n), e_only(n);
    Matrix<cf> r;
    Diagonalize_HERM(a, static_cast<int>(n), e, &r);
    EXPECT_FALSE(Maths_Error);
    Diagonalize_HERM(a, static_cast<int>(n), e_only);
    for (std::size_t j = 0; j < n; ++j) {
      EXPECT_NEAR(e[j], eref[j], tol * anorm);
      EXPECT_NEAR(e_only[j], eref[j], tol * anorm);
    }
    check_eigensystem(a, e, r, tol);
    if (!c.has("Vre")) continue;
    const Matrix<cd> v = c.complex_matrix<double>("V");
    for (std::size_t j = 0; j < n; ++j) {
      cd dot = 0.0;
      // A complex eigenvector is fixed only up to a phase, so the modulus of the conjugated
      // product is compared with 1.
      for (std::size_t k = 0; k < n; ++k) dot += std::conj(v(k, j)) * cd(r(k, j));
      EXPECT_NEAR(std::abs(dot), 1.0, tol * anorm / gap_of(eref, j) + tol);
    }
  }
  EXPECT_GE(count, 8);
}

}  // namespace
}  // namespace tavelox::maths
