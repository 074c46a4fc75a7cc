// Tests of the vector and matrix utilities: examples worked by hand, the
// extremes of single precision for the stable norm, identities of the
// bisection search and the metric forms.
#include "foundations/maths_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "foundations/tests/test_maths_support.h"

namespace tavelox::maths {
namespace {

// Ordered comparisons with NaN are false, so the way a routine writes its comparison decides
// whether NaN passes or fails. The extremes and bounds tests use this constant to fix that
// outcome.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The count n is kept apart from x because the cases need it shorter than the vector, longer than
// it, zero and negative.
struct NormCase {
  std::vector<float> x;
  int n;
  float expected;
};

// Squaring in single precision would spoil these inputs: 3e20 squared is 9e40, above the float
// maximum of about 3.4e38, and 3e-25 squared is 9e-50, which rounds to zero. The routine must
// scale its components to return 5e20 and 5e-25.
TEST(StableVectorNorm, ExtremesWithoutOverflowOrUnderflow) {
  const std::vector<NormCase> cases = {
      {{3.0f, 4.0f}, 2, 5.0f},
      {{3.0e20f, 4.0e20f}, 2, 5.0e20f},
      {{3.0e-25f, 4.0e-25f}, 2, 5.0e-25f},
      {{3.0e-25f, 4.0e-25f}, 0, 0.0f},
      {{3.0f, 4.0f}, -1, 0.0f},
      {{1.0f, 2.0f, 2.0f, 100.0f}, 3, 3.0f},  // only the first n
      {{3.0e30f, 1.0f, 4.0e30f}, 3, 5.0e30f},  // large with mid ignored at this scale
      {{1.0e-30f, 1.0f}, 2, 1.0f},             // small with mid
      {{0.0f, 0.0f}, 2, 0.0f},
      {{-3.0f, 0.0f, -4.0f}, 3, 5.0f},
      {{3.0f, 4.0f}, 5, 5.0f},                 // count cut to the vector
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    // The tolerance is relative, about three float epsilons, so one rule serves 5e-25 and 5e30
    // alike. Where the expected norm is 0 it shrinks to 0, and the result must be exactly zero.
    EXPECT_NEAR(Stable_Vector_Norm(c.n, c.x), c.expected, 4e-7f * c.expected);
  }
}

TEST(StableVectorNorm, AgreesWithDoubleSumAcrossScales) {
  // Mixed small, intermediate and large components against the norm in double.
  const std::vector<float> x{2.0e-20f, 3.0e-21f, 1.5f, -2.5f, 1.0e-21f};
  double s = 0.0;
  // The cast makes the product a double. In float, 2e19 squared (4e38) would overflow in the
  // second sum and 2e-20 squared (4e-40) would lose digits here.
  for (float v : x) s += static_cast<double>(v) * v;
  EXPECT_NEAR(Stable_Vector_Norm(5, x), std::sqrt(s), 1e-6 * std::sqrt(s));
  const std::vector<float> big{2.0e19f, 1.0e19f, 5.0e18f, 7.0f};
  s = 0.0;
  for (float v : big) s += static_cast<double>(v) * v;
  EXPECT_NEAR(Stable_Vector_Norm(4, big), std::sqrt(s), 1e-6 * std::sqrt(s));
  // These are 1, 2, 2 scaled by 1e-30, so the norm is 3e-30. The tolerance has to be scaled too:
  // with 1e-6 even a result of zero would pass.
  const std::vector<float> tiny{1.0e-30f, 2.0e-30f, 2.0e-30f};
  EXPECT_NEAR(Stable_Vector_Norm(3, tiny), 3.0e-30f, 1e-36f);
}

// Positions count from 1, so the first 5, at subscript 1, is reported as 2. An empty vector also
// gives 1, so a caller must check for emptiness before using the result as a subscript.
TEST(PositionOfExtremes, FirstOfTiesAndNaNSkipped) {
  const std::vector<float> r{1, 5, 5, 2};
  EXPECT_EQ(Position_of_Max_R(r), 2);
  EXPECT_EQ(Position_of_Min_R(r), 1);
  const std::vector<int> i{4, 1, 1};
  EXPECT_EQ(Position_of_Min_I(i), 2);
  EXPECT_EQ(Position_of_Max_I(i), 1);
  EXPECT_EQ(Position_of_Max_R({}), 1);
  EXPECT_EQ(Position_of_Min_I({}), 1);
  // The leading NaN must not become the starting value, since no later comparison against it would
  // succeed. The maximum is 3 at position 2 and the minimum -1 at position 4.
  const std::vector<float> n{kNaN, 3.0f, kNaN, -1.0f};
  EXPECT_EQ(Position_of_Max_R(n), 2);
  EXPECT_EQ(Position_of_Min_R(n), 4);
  // A search that starts from the lowest int and looks for something greater finds nothing here,
  // yet the answer must still be a valid position.
  const std::vector<int> lows{std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
  EXPECT_EQ(Position_of_Max_I(lows), 1);
}

TEST(WithinBounds, AllFormsAndNaN) {
  // Row 0 holds the lower limits and row 1 the upper ones, with one column per component. Both
  // limits are inclusive: 0.0 and 1.0 in the inside vector pass.
  Matrix<float> lim(2, 3);
  for (std::size_t j = 0; j < 3; ++j) {
    lim(0, j) = 0.0f;
    lim(1, j) = 1.0f;
  }
  const std::vector<float> inside{0.0f, 0.5f, 1.0f}, outside{0.0f, 1.5f, 1.0f}, nan{0.0f, kNaN, 1.0f};
  EXPECT_TRUE(Within_Bounds_R(3, lim, inside));
  EXPECT_FALSE(Within_Bounds_R(3, lim, outside));
  // Only the first component is tested, so the 1.5 in second place has no effect. In the same way
  // a count of 0 accepts even the vector with NaN below.
  EXPECT_TRUE(Within_Bounds_R(1, lim, outside));
  EXPECT_FALSE(Within_Bounds_R(3, lim, nan));
  EXPECT_TRUE(Within_Bounds_R(0, lim, nan));
  EXPECT_FALSE(Within_Bounds_R(4, lim, inside));  // beyond the arrays

  const std::array<std::array<int, 2>, 2> ilim{{{-1, -1}, {1, 1}}};
  EXPECT_TRUE(Within_Bounds_I(2, ilim, std::vector<int>{-1, 1}));
  EXPECT_FALSE(Within_Bounds_I(2, ilim, std::vector<int>{-2, 0}));
  Matrix<double> dlim(2, 1);
  dlim(0, 0) = -0.5;
  dlim(1, 0) = 0.5;
  EXPECT_TRUE(Within_Bounds_dp(1, dlim, std::vector<double>{0.5}));
  EXPECT_FALSE(Within_Bounds_dp(1, dlim, std::vector<double>{0.5000001}));
}

struct BisectCase {
  float x;
  int expected;
};

// Inside the table the result j satisfies table(j) < x <= table(j+1), counted from 1, so x = 3
// gives 2 and not 3. The ends differ: x at or below the first entry gives 1, and x at or above the
// last gives n.
TEST(BisectTable, AscendingExamples) {
  const std::vector<float> t{1, 2, 3, 4};
  const std::vector<int> ti{1, 2, 3, 4};
  const BisectCase cases[] = {{0.5f, 1}, {1.0f, 1}, {1.5f, 1}, {2.0f, 1}, {2.5f, 2},
                              {3.0f, 2}, {3.5f, 3}, {4.0f, 4}, {9.0f, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Bisect_Table_N(t, 4, c.x), c.expected);
    EXPECT_EQ(Bisect_Table(t, c.x), c.expected);
  }
  EXPECT_EQ(Bisect_Table_I(ti, 3), 2);
  // The count moves the upper end: with n = 3 the value 3 is the last entry and gives 3, while the
  // search of all four entries above gives 2.
  EXPECT_EQ(Bisect_Table_N_I(ti, 3, 3), 3);  // x = table(n)
  EXPECT_EQ(Bisect_Table_N(t, 1, 7.0f), 1);
  EXPECT_EQ(Bisect_Table_N(t, 0, 7.0f), 0);   // empty range
  EXPECT_EQ(Bisect_Table_N(t, 10, 3.5f), 3);  // count cut to the table
}

// The entries within [low, high] of (1, 2, 3, 4): limits on entries take
// them, limits between entries take the entries inside; none gives an empty
// range, and so does a limit that is not a number.
TEST(TableRangeWithin, LimitsOnAndBetweenEntries) {
  const std::vector<float> t{1, 2, 3, 4};
  struct Case {
    float low, high;
    std::pair<int, int> expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Pairs are first and last positions, both included, so last - first + 1 is the number of
  // entries. For 2.2 to 2.8 the first entry not below is at 3 and the last not above is at 2,
  // giving {3, 2} and a count of 0.
  const Case cases[] = {{2.0f, 3.0f, {2, 3}}, {1.5f, 3.5f, {2, 3}}, {0.0f, 9.0f, {1, 4}},
                        {2.2f, 2.8f, {3, 2}}, {5.0f, 6.0f, {5, 4}}, {nan, 3.0f, {1, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.low << " " << c.high);
    EXPECT_EQ(Table_Range_Within(t, c.low, c.high), c.expected);
  }
}

TEST(BisectTable, BracketsEveryPointOfALongTable) {
  std::vector<float> t(1000);
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = 10.0f + 0.02f * static_cast<float>(i);
  // Starting just above the first entry and stopping before the last keeps x off the ends, where
  // the result would not bracket it.
  for (float x = 10.001f; x < t.back(); x += 0.377f) {
    const int j = Bisect_Table(t, x);
    // These two checks must stop the test on failure, because j - 1 and j are used as subscripts
    // next: j = 0 or j = 1000 would read outside the table.
    ASSERT_GE(j, 1);
    ASSERT_LT(j, 1000);
    EXPECT_LT(t[static_cast<std::size_t>(j - 1)], x);
    EXPECT_LE(x, t[static_cast<std::size_t>(j)]);
  }
}

// Here the bracket is table(j) >= x > table(j+1), so an x equal to an entry gives that entry's own
// position: 3.0 is at position 2 and gives 2. The ends still give 1 and n.
TEST(BisectTable, DescendingTableIsMirrored) {
  const std::vector<float> t{4, 3, 2, 1};
  const BisectCase cases[] = {{9.0f, 1}, {4.0f, 1}, {3.5f, 1}, {3.0f, 2}, {2.5f, 2}, {1.5f, 3}, {1.0f, 4}, {0.0f, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Bisect_Table(t, c.x), c.expected);
  }
}

// Monotone tables of both directions, with runs of equal entries, a
// value not a number and a single entry: the hinted search gives the
// bisection's position for every probe (the table's own entries, the
// points between them, beyond both ends, NaN) from every kind of hint.
TEST(BisectTable, HintedSearchOfAMonotoneTableGivesTheBisectionsPosition) {
  std::mt19937 gen(17);
  std::uniform_int_distribution<int> step_of(0, 3);
  for (const int n : {1, 2, 3, 7, 64, 1000}) {
    for (const bool ascending : {true, false}) {
      std::vector<float> t(static_cast<std::size_t>(n));
      float v = -3.0f;
      for (float& e : t) {
        // Multiples of 0.25 of this size are exact in float, so repeated entries are truly equal
        // and the offset of 0.125 used for the probes never lands on an entry.
        v += 0.25f * static_cast<float>(step_of(gen));  // steps of 0 make runs of equal entries
        e = ascending ? v : -v;
      }
      // The hinted search is only compared on monotone tables, so a table that breaks this
      // condition ends the test here.
      ASSERT_TRUE(Table_Is_Monotone(t, n));
      std::vector<float> probes{std::numeric_limits<float>::quiet_NaN(), -1.0e9f, 1.0e9f};
      for (const float e : t) {
        probes.push_back(e);
        // The neighbouring floats on either side of an entry expose a < used in place of <=, which
        // wider probes would miss.
        probes.push_back(std::nextafter(e, -1.0e9f));
        probes.push_back(std::nextafter(e, 1.0e9f));
        probes.push_back(e + 0.125f);
      }
      for (const float x : probes)
        for (const int hint : {-5, 0, 1, n / 2, n - 1, n, n + 7}) {
          SCOPED_TRACE(::testing::Message() << "n=" << n << (ascending ? " ascending" : " descending") << " x=" << x
                                            << " hint=" << hint);
          EXPECT_EQ(Locate_In_Monotone_Table(t, n, x, hint), Bisect_Table_N(t, n, x));
        }
      // The count cut to the table, and a shorter range of it.
      EXPECT_EQ(Locate_In_Monotone_Table(t, n + 10, t.back(), 1), Bisect_Table_N(t, n + 10, t.back()));
      // For n = 1 the range is n / 2 = 0, so the empty range is compared as well. The hint n lies
      // beyond the shortened range.
      EXPECT_EQ(Locate_In_Monotone_Table(t, n / 2, t[0], n), Bisect_Table_N(t, n / 2, t[0]));
    }
  }
}

TEST(BisectTable, MonotoneTablesAreTold) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(Table_Is_Monotone(std::vector<float>{}, 0));
  EXPECT_TRUE(Table_Is_Monotone(std::vector<float>{1, 1, 2, 5}, 4));
  EXPECT_TRUE(Table_Is_Monotone(std::vector<float>{5, 2, 2, 1}, 4));
  EXPECT_TRUE(Table_Is_Monotone(std::vector<float>{3, 3, 3}, 3));
  EXPECT_FALSE(Table_Is_Monotone(std::vector<float>{1, 3, 2, 4}, 4));
  EXPECT_TRUE(Table_Is_Monotone(std::vector<float>{1, 3, 2, 4}, 2));  // only the range counted
  EXPECT_FALSE(Table_Is_Monotone(std::vector<float>{1, nan, 4}, 3));
  // With one entry there is no pair to compare, so the check has to look at the entry itself to
  // refuse NaN.
  EXPECT_FALSE(Table_Is_Monotone(std::vector<float>{nan}, 1));
}

TEST(Triangles, PaddedAndCut) {
  Matrix<float> a(2, 2);
  a(0, 0) = 1;
  a(0, 1) = 2;
  a(1, 0) = 3;
  a(1, 1) = 4;
  // The size asked for sets the shape of the result, not the input: a 2 by 2 matrix gives 3 by 3,
  // with zeros where there is no source entry. Asking for 2 from a 3 by 3 matrix keeps the leading
  // block.
  const Matrix<float> lo = Keep_Lower_Triangle_R(a, 3);
  ASSERT_EQ(lo.rows(), 3u);
  ASSERT_EQ(lo.cols(), 3u);
  const float expected_lo[3][3] = {{1, 0, 0}, {3, 4, 0}, {0, 0, 0}};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(lo(i, j), expected_lo[i][j]) << i << "," << j;

  const Mat3<int> m{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  const Matrix<int> up = Keep_Upper_Triangle_I(m, 2);
  ASSERT_EQ(up.rows(), 2u);
  EXPECT_EQ(up(0, 0), 1);
  EXPECT_EQ(up(0, 1), 2);
  EXPECT_EQ(up(1, 0), 0);
  EXPECT_EQ(up(1, 1), 5);
  const Matrix<int> low = Keep_Lower_Triangle_I(m, 3);
  EXPECT_EQ(low(2, 0), 7);
  EXPECT_EQ(low(0, 2), 0);
  EXPECT_EQ(Keep_Upper_Triangle_R(a, 0).rows(), 0u);
}

TEST(ReduceToUnitCell, ExamplesAndOffsetRounding) {
  const std::vector<float> v{-0.25f, 1.0f, 2.75f, -10.25f, 1.0e-8f, -10.0f, 0.999999f};
  const std::vector<float> r = Reduce_To_Unit_Cell_Vec(v);
  // The values fit adding 10 and keeping the fraction with its sign: -0.25 becomes 9.75 and then
  // 0.75, but -10.25 becomes -0.25. A component below -10 can thus stay negative.
  const std::vector<float> expected{0.75f, 0.0f, 0.75f, -0.25f, 0.0f, 0.0f, 0.999999f};
  ASSERT_EQ(r.size(), v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    SCOPED_TRACE(v[i]);
    EXPECT_NEAR(r[i], expected[i], 1e-6f);
  }
  const Vec3<float> p = Reduce_To_Unit_Cell_Vec(Vec3<float>{-0.25f, 1.0f, 2.75f});
  EXPECT_EQ(p[0], 0.75f);
  EXPECT_EQ(p[1], 0.0f);
  EXPECT_EQ(p[2], 0.75f);
}

TEST(Metric, NormAndScalarProduct) {
  const std::vector<float> x{1, 0, 0};
  EXPECT_EQ(Metric_Norm_R(x, Matrix<float>(2, 2, 1.0f)), kMetricSizeMismatch);
  // This is the smallest positive normal float, not the most negative one. A caller that does not
  // compare with the constant would take a size mismatch for a length close to zero.
  EXPECT_EQ(kMetricSizeMismatch, std::numeric_limits<float>::min());
  Mat3<float> id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  EXPECT_EQ(Metric_Norm_R(x, id), 1.0f);

  // Hexagonal metric a = b = 2, c = 5, gamma = 120: |(1,1,0)| = a.
  const Mat3<float> g{{{4, -2, 0}, {-2, 4, 0}, {0, 0, 25}}};
  // The sum over x(i) g(i,j) x(j) is 4 - 2 - 2 + 4 = 4, whose root is 2.
  EXPECT_NEAR(Metric_Norm_I(std::vector<int>{1, 1, 0}, g), 2.0f, 1e-6f);
  EXPECT_NEAR(Metric_Norm_I(std::vector<int>{0, 0, 2}, g), 10.0f, 1e-6f);
  EXPECT_NEAR(Metric_Scalar_I(std::vector<int>{1, 0, 0}, std::vector<int>{0, 1, 0}, g), -2.0f, 1e-6f);
  // The product of a vector with itself is its norm squared, here 4 - 8 + 16 + 225 = 237. The
  // wider tolerance leaves room for taking the root and squaring again in float.
  EXPECT_NEAR(Metric_Scalar_R(std::vector<float>{1, 2, 3}, std::vector<float>{1, 2, 3}, g),
              Metric_Norm_R(std::vector<float>{1, 2, 3}, g) * Metric_Norm_R(std::vector<float>{1, 2, 3}, g), 1e-3f);
  EXPECT_EQ(Metric_Scalar_R(std::vector<float>{1, 2}, std::vector<float>{1, 2, 3}, g), kMetricSizeMismatch);
  Matrix<float> gm(3, 3, 0.0f);
  gm(0, 0) = gm(1, 1) = gm(2, 2) = 4.0f;
  EXPECT_EQ(Metric_Norm_R(std::vector<float>{0, 1, 0}, gm), 2.0f);
  EXPECT_EQ(Metric_Scalar_I(std::vector<int>{1, 1}, std::vector<int>{1, 1, 0}, gm), kMetricSizeMismatch);
}

struct PolarCase {
  double y, x;
  bool degrees;
  double expected;
};

TEST(PolarAngle, QuadrantsAndDegrees) {
  const double pi = std::numbers::pi;
  // The case {1, 1e-6} expects exactly pi/2 although the true angle is 1e-6 less, so an x this
  // small counts as zero. A y of -1e-6 is not treated so and keeps its true angle.
  const PolarCase cases[] = {
      {0, -1, false, pi},     {-1, 0, false, -pi / 2}, {0, 0, true, 0},           {1, 1, true, 45},
      {1, -1, true, 135},     {-1, -1, true, -135},    {-1e-6, -1, false, std::atan2(-1e-6, -1.0)},   {1, 1e-6, false, pi / 2},
      {2, 1, false, std::atan2(2.0, 1.0)},  {1, 2, false, std::atan2(1.0, 2.0)}, {0.5, -3, false, std::atan2(0.5, -3.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "," << c.x);
    // No angle reaches -99 in these cases, so an output left unwritten fails the comparison.
    double a = -99.0;
    float af = -99.0f;
    if (c.degrees) {
      // Giving the last argument selects degrees, whatever its value: true here and false in the
      // next call both yield degrees. Leaving it out yields radians.
      Polar_Angle_dp(c.y, c.x, a, true);
      Polar_Angle_sp(static_cast<float>(c.y), static_cast<float>(c.x), af, false);  // given: degrees
    } else {
      Polar_Angle_dp(c.y, c.x, a);
      Polar_Angle_sp(static_cast<float>(c.y), static_cast<float>(c.x), af);
    }
    EXPECT_NEAR(a, c.expected, 1e-12);
    EXPECT_NEAR(af, c.expected, 2e-5 * std::max(1.0, std::fabs(c.expected)));
  }
}

TEST(DiagonalSum, ShapesAndKinds) {
  // The sum runs along the shorter side of a matrix that is not square, here two entries. The fill
  // of 7 would show if an entry off the diagonal were added.
  Matrix<int> a(2, 3, 7);
  a(0, 0) = 1;
  a(1, 1) = 2;
  EXPECT_EQ(Diagonal_Sum_I(a), 3);
  EXPECT_EQ(Diagonal_Sum_I(Matrix<int>{}), 0);
  const Mat3<int> rot{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};  // threefold axis: trace 0
  EXPECT_EQ(Diagonal_Sum_I(rot), 0);
  const Mat3<float> f{{{0.5f, 9, 9}, {9, 0.25f, 9}, {9, 9, 1}}};
  EXPECT_EQ(Diagonal_Sum_R(f), 1.75f);
  Matrix<std::complex<float>> c(2, 2, {5, 5});
  c(0, 0) = {1, 2};
  c(1, 1) = {3, -1};
  EXPECT_EQ(Diagonal_Sum_C(c), std::complex<float>(4, 1));
  Matrix<int> big(2, 2, 0);
  big(0, 0) = big(1, 1) = std::numeric_limits<int>::max();
  EXPECT_EQ(Diagonal_Sum_I(big), std::numeric_limits<int>::max());  // saturates, no wrap
}

}  // namespace
}  // namespace tavelox::maths
