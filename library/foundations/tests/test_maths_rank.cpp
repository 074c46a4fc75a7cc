// Numerical rank and linear dependence: cases worked by hand, the dimension
// and incompatibility messages, and agreement with numpy's matrix_rank
// (tolerance 1e-6) on seeded random integer and Gaussian-integer data.
#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <vector>

#include "data/maths/linalg/linalg_reference.h"
#include "foundations/maths_rank.h"
#include "foundations/tests/test_maths_support.h"

namespace tavelox::maths {
namespace {

using cf = std::complex<float>;

// The width is taken from the first row, so at least one row is required, and the rows must be
// equally long: a longer one would write past the last column.
template <typename T>
Matrix<T> rows_of(std::initializer_list<std::initializer_list<T>> rows) {
  Matrix<T> m(rows.size(), rows.begin()->size());
  std::size_t i = 0;
  for (const auto& r : rows) {
    std::size_t j = 0;
    for (T v : r) m(i, j++) = v;
    ++i;
  }
  return m;
}

TEST(LinearDependent, SquareMatrixIsDependentWithoutWork) {
  const Matrix<float> b = rows_of<float>({{1, 0}, {0, 1}});
  const std::vector<float> a = {1, 1};
  bool info = false;
  // The flag is raised beforehand to show that a successful call clears it, so callers need not
  // reset it first.
  Maths_Error = true;
  Linear_DependentR(a, 2, b, 2, 2, info);
  EXPECT_TRUE(info);
  EXPECT_FALSE(Maths_Error);
}

TEST(LinearDependent, RowsOfPartialIdentity) {
  const Matrix<float> b = rows_of<float>({{1, 0, 0}, {0, 1, 0}});
  // Starting from the opposite of the expected answer shows that the routine really writes info.
  bool info = true;
  Linear_DependentR(std::vector<float>{0, 0, 1}, 3, b, 2, 3, info);
  EXPECT_FALSE(info);
  Linear_DependentR(std::vector<float>{1, 1, 0}, 3, b, 2, 3, info);
  EXPECT_TRUE(info);
  const Matrix<int> bi = rows_of<int>({{1, 0, 0}, {0, 1, 0}});
  Linear_DependentI(std::vector<int>{0, 0, 7}, 3, bi, 2, 3, info);
  EXPECT_FALSE(info);
  // The same as columns: b^T with a of length nb.
  const Matrix<int> bt = rows_of<int>({{1, 0}, {0, 1}, {0, 0}});
  // The length of the vector decides the direction: 3 matches the row count nb and not the column
  // count 2, so the columns are the set tested. The vector (3, -2, 0) below is 3 times the first
  // column minus 2 times the second.
  Linear_DependentI(std::vector<int>{0, 0, 7}, 3, bt, 3, 2, info);
  EXPECT_FALSE(info);
  Linear_DependentI(std::vector<int>{3, -2, 0}, 3, bt, 3, 2, info);
  EXPECT_TRUE(info);
}

// An empty set spans only the zero vector, so the answer depends on whether the vector counts as
// zero. The cases put that limit between 5e-7 and 2e-6.
TEST(LinearDependent, EmptyMatrixTestsLengthOfVector) {
  const Matrix<float> b(0, 3);
  bool info = false;
  Linear_DependentR(std::vector<float>{0, 0, 0}, 3, b, 0, 3, info);
  EXPECT_TRUE(info);
  Linear_DependentR(std::vector<float>{0, 2e-6f, 0}, 3, b, 0, 3, info);
  EXPECT_FALSE(info);
  Linear_DependentR(std::vector<float>{0, 5e-7f, 0}, 3, b, 0, 3, info);
  EXPECT_TRUE(info);
}

TEST(LinearDependent, ComplexMultipleIsDependent) {
  Matrix<cf> b(1, 2);
  b(0, 0) = {1, 0};
  b(0, 1) = {0, 1};
  bool info = false;
  // i times (1, i) is (i, -1), which is this vector. In the second call the last component is 1,
  // and no single factor gives both components.
  Linear_DependentC(std::vector<cf>{{0, 1}, {-1, 0}}, 2, b, 1, 2, info);
  EXPECT_TRUE(info);  // i times the row, although independent as real vectors
  Linear_DependentC(std::vector<cf>{{0, 1}, {1, 0}}, 2, b, 1, 2, info);
  EXPECT_FALSE(info);
}

TEST(LinearDependent, Messages) {
  // na, nb and mb are the sizes claimed in the call, while alen, brows and bcols are the sizes
  // really allocated, so that the two can disagree.
  struct Case {
    int na, nb, mb;
    std::size_t alen, brows, bcols;
    const char* suffix;
  };
  // In the first case the sizes fit their arrays but 2 equals neither 3 nor 4. The others claim
  // more rows, columns or elements than exist, or a negative length. Since -1 also matches neither
  // dimension yet gives the second message, the size check comes before the match.
  const std::vector<Case> cases = {
      {2, 3, 4, 4, 3, 4, ": input dimension of vector incompatible with matrix"},
      {3, 4, 3, 3, 3, 3, ": Error in dimension of input matrix or vector"},
      {3, 2, 3, 3, 2, 2, ": Error in dimension of input matrix or vector"},
      {4, 2, 4, 3, 2, 4, ": Error in dimension of input matrix or vector"},
      {-1, 2, 3, 3, 2, 3, ": Error in dimension of input matrix or vector"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    bool info = false;
    Linear_DependentR(std::vector<float>(c.alen, 1.0f), c.na, Matrix<float>(c.brows, c.bcols, 1.0f), c.nb, c.mb,
                      info);
    EXPECT_TRUE(info);
    EXPECT_TRUE(Maths_Error);
    // The expected text is built through ErrorText too, so both sides are compared in the form
    // that type stores. The leading blank is part of the message.
    EXPECT_EQ(Maths_Error_Text.view(), ErrorText(std::string(" Linear_DependentR") + c.suffix).view());
    info = false;
    Linear_DependentI(std::vector<int>(c.alen, 1), c.na, Matrix<int>(c.brows, c.bcols, 1), c.nb, c.mb, info);
    EXPECT_TRUE(info);
    EXPECT_EQ(Maths_Error_Text.view(), ErrorText(std::string(" Linear_DependentI") + c.suffix).view());
    info = false;
    Linear_DependentC(std::vector<cf>(c.alen, 1.0f), c.na, Matrix<cf>(c.brows, c.bcols, 1.0f), c.nb, c.mb, info);
    EXPECT_TRUE(info);
    EXPECT_EQ(Maths_Error_Text.view(), ErrorText(std::string(" Linear_DependentC") + c.suffix).view());
  }
  // The error state is shared by the whole program, so it is cleared before another test can see
  // it.
  Clear_Error_Maths();
}

TEST(MatrixRank, EdgeCases) {
  int rank = -1;
  Matrix_Rank_dp(Matrix<double>(3, 0), 1e-6, rank);
  EXPECT_EQ(rank, 0);
  EXPECT_FALSE(Maths_Error);
  Matrix_Rank_sp(Matrix<float>(3, 0), 1e-6f, rank);
  EXPECT_EQ(rank, 0);
  const Matrix<double> zero(3, 4, 0.0);
  // Singular values are never negative, so all of them exceed a tolerance of -1. The result for
  // this 3 by 4 matrix is the column count 4, not the smaller dimension 3.
  Matrix_Rank_dp(zero, -1.0, rank);
  EXPECT_EQ(rank, 4);  // every singular value counts
  Matrix_Rank_sp(rows_of<float>({{1, 2}, {2, 4}}), 1e-6f, rank);
  EXPECT_EQ(rank, 1);
  const Matrix<double> m = rows_of<double>({{1, 2}, {2, 4}});
  Matrix_Rank_dp(m, 1e-6, rank);
  EXPECT_EQ(rank, 1);
  EXPECT_EQ(m, rows_of<double>({{1, 2}, {2, 4}}));
  Matrix<double> bad(2, 2, 1.0);
  bad(0, 1) = std::numeric_limits<double>::quiet_NaN();
  Matrix_Rank_dp(bad, 1e-6, rank);
  // Rank 0 alone does not tell failure from a true rank of 0: the matrix without columns above
  // gives 0 with the flag down, and NaN gives 0 with it raised.
  EXPECT_EQ(rank, 0);
  EXPECT_TRUE(Maths_Error);
  Clear_Error_Maths();
}

class RankReference : public ::testing::Test {
 protected:
  // The file is read once for the suite, before its first test, and the tests share the cases, so
  // they must not alter them.
  static void SetUpTestSuite() { cases_ = linalg_test::read_reference("rank_reference.txt"); }
  static inline std::vector<linalg_test::RefCase> cases_;
};

TEST_F(RankReference, RankOfProducts) {
  // Without cases the loop would check nothing. The counts at the end of these tests guard in the
  // same way against names or keys that no longer match.
  ASSERT_FALSE(cases_.empty());
  int count = 0;
  for (const linalg_test::RefCase& c : cases_) {
    if (!c.has("rank")) continue;
    ++count;
    SCOPED_TRACE(c.name);
    const int want = static_cast<int>(c.scalar("rank"));
    int rank = -1;
    Matrix_Rank_dp(c.matrix<double>("M"), 1e-6, rank);
    EXPECT_EQ(rank, want);
    // Entries are small integers; in float the zero singular values stay
    // near 1e-6 times the norm, so a tolerance of 1e-3 separates them.
    Matrix_Rank_sp(c.matrix<float>("M"), 1e-3f, rank);
    EXPECT_EQ(rank, want);
  }
  EXPECT_GE(count, 7);
}

TEST_F(RankReference, DependenceRealAndInteger) {
  int count = 0;
  for (const linalg_test::RefCase& c : cases_) {
    // Searching backwards from position 0 can only match at the start, so this selects names
    // beginning with the prefix.
    if (c.name.rfind("depreal", 0) != 0) continue;
    ++count;
    SCOPED_TRACE(c.name);
    const bool want = c.scalar("info") != 0.0;
    const Matrix<float> b = c.matrix<float>("b");
    const std::vector<float> a = c.vector<float>("a");
    const int nb = static_cast<int>(b.rows());
    const int mb = static_cast<int>(b.cols());
    const int na = static_cast<int>(a.size());
    bool info = !want;
    Linear_DependentR(a, na, b, nb, mb, info);
    EXPECT_FALSE(Maths_Error);
    EXPECT_EQ(info, want);
    info = !want;
    // The same case is read again as integers, so both routines must reach the same answer.
    Linear_DependentI(c.vector<int>("a"), na, c.matrix<int>("b"), nb, mb, info);
    EXPECT_EQ(info, want);
  }
  EXPECT_GE(count, 12);
}

TEST_F(RankReference, DependenceComplex) {
  int count = 0;
  for (const linalg_test::RefCase& c : cases_) {
    if (c.name.rfind("depcomplex", 0) != 0) continue;
    ++count;
    SCOPED_TRACE(c.name);
    const bool want = c.scalar("info") != 0.0;
    const Matrix<cf> b = c.complex_matrix<float>("b");
    const Matrix<cf> a = c.complex_matrix<float>("a");
    // The reference keeps the vector as a matrix, so one row's worth of entries is copied from the
    // start of its storage.
    const std::vector<cf> av(a.data(), a.data() + a.cols());
    bool info = !want;
    Linear_DependentC(av, static_cast<int>(av.size()), b, static_cast<int>(b.rows()), static_cast<int>(b.cols()),
                      info);
    EXPECT_FALSE(Maths_Error);
    EXPECT_EQ(info, want);
  }
  EXPECT_GE(count, 10);
}

}  // namespace
}  // namespace tavelox::maths
