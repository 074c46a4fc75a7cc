// Tests of the maths module state, the tolerance tests and the degree
// trigonometry. Expected values: examples worked by hand, identities and the
// exact IEEE results of the named operations.
#include "foundations/maths_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "foundations/tests/test_maths_support.h"

namespace tavelox::maths {
namespace {

// Exercises the shared error flag, its text and the tolerance, then the comparisons that read that
// tolerance, and last the degree trigonometry. Set_Tolerance changes a global that later
// comparisons see, so the MathsState fixture restores the default before and after its tests. The
// comparison tests vary the element count n from negative to beyond the arrays and include NaN.
// The DegreeTrig tests set no tolerance and use no fixture.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Restores the default tolerance whatever a test did with it.
class MathsState : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Tolerance();
    Clear_Error_Maths();
  }
  // Only the tolerance is put back here; SetUp clears the error state before the next test of this
  // fixture.
  void TearDown() override { Reset_Tolerance(); }
};

TEST_F(MathsState, ErrorStateClearsToBlanks) {
  set_error(Maths_Error, Maths_Error_Text, std::string(200, 'x'));
  EXPECT_TRUE(Maths_Error);
  // The text holds 150 characters, so the 200 given are cut at the end. len_trim ignores trailing
  // blanks and thus counts just the x characters.
  EXPECT_EQ(Maths_Error_Text.len_trim(), 150u);
  Clear_Error_Maths();
  EXPECT_FALSE(Maths_Error);
  EXPECT_TRUE(Maths_Error_Text.blank());
}

TEST_F(MathsState, SetAndResetTolerance) {
  EXPECT_EQ(Maths_Tolerance, 1.0e-5f);
  EXPECT_TRUE(Below_Tolerance_R(1.0e-5f));  // not-greater-than
  EXPECT_FALSE(Below_Tolerance_R(5.0e-4f));
  Set_Tolerance(0.001f);
  EXPECT_TRUE(Below_Tolerance_R(5.0e-4f));
  Set_Tolerance(0.01f);  // no stack: a nested pair restores the default
  Reset_Tolerance();
  EXPECT_EQ(Maths_Tolerance, 1.0e-5f);
  EXPECT_FALSE(Below_Tolerance_R(5.0e-4f));
}

TEST_F(MathsState, SetToleranceAcceptsAnyValue) {
  // A negative tolerance is stored as given, neither refused nor made positive, and then even zero
  // fails the test.
  Set_Tolerance(-1.0f);
  EXPECT_EQ(Maths_Tolerance, -1.0f);
  EXPECT_FALSE(Below_Tolerance_R(0.0f));  // 0 > -1
  Set_Tolerance(0.0f);
  EXPECT_TRUE(Below_Tolerance_R(0.0f));
  EXPECT_TRUE(Is_Integer_R(3.0f));
  // The literal becomes the next float above 3, about 2.4e-7 away, so a zero tolerance accepts
  // exact integers only.
  EXPECT_FALSE(Is_Integer_R(3.0000002f));
}

TEST_F(MathsState, BelowToleranceComplexUsesModulus) {
  // |(6e-6, 8e-6)| = 1e-5 exactly in double: within.
  EXPECT_TRUE(Below_Tolerance_C({6.0e-6f, 8.0e-6f}));
  // The modulus is about 1.08e-5 although each part alone is below 1e-5; testing the parts
  // separately would wrongly accept this number.
  EXPECT_FALSE(Below_Tolerance_C({6.0e-6f, 9.0e-6f}));
  EXPECT_FALSE(Below_Tolerance_C({0.0f, -2.0e-5f}));
  // The modulus is NaN, and NaN > tolerance is false, so a not-greater-than test accepts it.
  // Rewriting the test as "less or equal" would change this result.
  EXPECT_TRUE(Below_Tolerance_C({kNaN, 0.0f}));
}

struct IntegerCase {
  float x;
  bool expected;
};

TEST_F(MathsState, IsIntegerR) {
  // 2.999995 is 5e-6 from 3 and passes, while 2.0e-5 is too far from 0. NaN is refused here,
  // unlike in the plain tolerance tests.
  const IntegerCase cases[] = {
      {2.999995f, true},   {2.5f, false},       {-2.5f, false},     {3.0f, true},
      {-7.000009f, true},  {0.49999997f, false}, {1.0e-5f, true},   {2.0e-5f, false},
      {8388609.0f, true},  // 2^23 + 1: adding 0.5 before a floor would round it away
      {2147483520.0f, true}, {-2147483648.0f, true},
      {1.0e10f, true},     {-3.0e38f, true},    // integral beyond 32 bits, no conversion
      {kNaN, false},       {kInf, false},       {-kInf, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Is_Integer_R(c.x), c.expected);
  }
}

TEST_F(MathsState, IsIntegerVecAndMat) {
  EXPECT_TRUE(Is_Integer_Vec(std::span<const float>{}));
  const std::vector<float> good{1.0f, -2.0f, 3.000001f};
  const std::vector<float> bad{1.0f, kNaN, 3.0f};
  EXPECT_TRUE(Is_Integer_Vec(good));
  EXPECT_FALSE(Is_Integer_Vec(bad));

  Mat3<float> m{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  EXPECT_TRUE(Is_Integer_Mat(m));
  m[2][1] = 0.5f;
  EXPECT_FALSE(Is_Integer_Mat(m));
  EXPECT_TRUE(Is_Integer_Mat(Matrix<float>{}));
  // Three rows without columns hold no elements, so nothing can fail.
  EXPECT_TRUE(Is_Integer_Mat(Matrix<float>(3, 0)));
  Matrix<float> g(2, 3, 2.0f);
  EXPECT_TRUE(Is_Integer_Mat(g));
  // This is the last element of a matrix that is not square; a loop that mixed up rows and columns
  // or stopped early would miss it.
  g(1, 2) = 2.1f;
  EXPECT_FALSE(Is_Integer_Mat(g));
}

TEST_F(MathsState, SameVector) {
  const std::vector<int> a{1, 2, 3}, b{1, 2, 4};
  EXPECT_TRUE(Same_Vector_I(a, b, 2));
  EXPECT_FALSE(Same_Vector_I(a, b, 3));
  EXPECT_TRUE(Same_Vector_I({}, {}, 0));  // n = 0 reads nothing
  // A negative n counts as zero, and nothing is compared.
  EXPECT_TRUE(Same_Vector_I({}, {}, -4));
  EXPECT_FALSE(Same_Vector_I(a, b, 4));   // beyond the arrays

  // The first two pairs differ by about 5e-6, within the default tolerance; the third differs by
  // 0.1.
  const std::vector<float> x{1.0f, 2.0f, 3.0f}, y{1.000005f, 1.999995f, 3.1f};
  EXPECT_TRUE(Same_Vector_R(x, y, 2));
  EXPECT_FALSE(Same_Vector_R(x, y, 3));
  EXPECT_TRUE(Same_Vector_R({}, {}, 0));
  const std::vector<float> z{kNaN, 2.0f};
  EXPECT_TRUE(Same_Vector_R(x, z, 2));  // a NaN difference does not fail
}

TEST_F(MathsState, SameMatrix) {
  Mat3<int> a{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Mat3<int> b = a;
  // The changed element is in the third row, outside the leading 2 by 2 block, so n = 2 still
  // finds the matrices equal.
  b[2][0] = 5;
  EXPECT_TRUE(Same_Matrix_I(a, b, 2));
  EXPECT_FALSE(Same_Matrix_I(a, b, 3));
  EXPECT_TRUE(Same_Matrix_I(a, b, 0));
  EXPECT_FALSE(Same_Matrix_I(a, b, 4));

  Matrix<float> p(2, 2, 1.0f), q(2, 2, 1.0f);
  // The difference of 2e-5 fails under the default and passes at 0.001, which shows that the
  // comparison reads the shared tolerance when it is called.
  q(0, 1) = 1.00002f;
  EXPECT_FALSE(Same_Matrix_R(p, q, 2));
  Set_Tolerance(0.001f);
  EXPECT_TRUE(Same_Matrix_R(p, q, 2));
  EXPECT_TRUE(Same_Matrix_R(Matrix<float>{}, Matrix<float>{}, 0));
}

struct CollinearCase {
  std::vector<float> a, b;
  int n;
  bool expected;
};

TEST_F(MathsState, CollinearR) {
  // In the first case the leading elements give the ratio 1/2, but half of 6.1 is 3.05 and not 3.
  // The 1.0e-6 further down is under the tolerance and counts as zero.
  const std::vector<CollinearCase> cases = {
      {{1, 2, 3}, {2, 4, 6.1f}, 3, false},
      {{1, 2, 3}, {2, 4, 6}, 3, true},
      {{1, 2, 3}, {-0.5f, -1, -1.5f}, 3, true},  // opposite direction
      {{0, 1, 2}, {1, 1, 2}, 3, false},           // leading indices 2 and 1
      {{1, 2, 3}, {2, 4, 7}, 2, true},            // only the first two compared
      {{0, 0, 0}, {1.0e-6f, 0, 0}, 3, true},      // nothing significant in either
      {{1, 2}, {2, 4}, 0, true},
      {{1, 2}, {2, 4}, 3, false},                 // beyond the arrays
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Collinear_R(cases[i].a, cases[i].b, cases[i].n), cases[i].expected);
  }
}

TEST_F(MathsState, CollinearI) {
  // a and b both start at index 1 with ratio 2 / -1 = -2, and 4 = -2 * -2 confirms it. c starts at
  // index 0, so it cannot be a multiple of a.
  const std::vector<int> a{0, 2, 4}, b{0, -1, -2}, c{1, -1, -2}, z{0, 0, 0}, d{0, 2, 5};
  EXPECT_TRUE(Collinear_I(a, b, 3));  // ratio -2
  EXPECT_FALSE(Collinear_I(a, c, 3));
  EXPECT_TRUE(Collinear_I(z, z, 3));
  EXPECT_FALSE(Collinear_I(a, d, 3));
  // One vector is all zeros and the other is not, which counts as not collinear; two zero vectors
  // do count.
  EXPECT_FALSE(Collinear_I(a, z, 3));
  EXPECT_TRUE(Collinear_I(a, d, 2));
}

TEST_F(MathsState, CollinearC) {
  using C = std::complex<float>;
  const C i1(0, 1);
  const std::vector<C> a{C(1, 1), C(2, 0), C(0, 3)};
  std::vector<C> b(3);
  // Each element gets the same factor 2i, so the vectors differ by one complex scale even though
  // no ratio between them is real.
  for (std::size_t k = 0; k < 3; ++k) b[k] = a[k] * i1 * 2.0f;  // complex ratio -i/2
  EXPECT_TRUE(Collinear_C(a, b, 3));
  b[2] += C(0, 0.01f);
  EXPECT_FALSE(Collinear_C(a, b, 3));
  const std::vector<C> z{C(0, 0), C(1, 0)}, w{C(1, 0), C(1, 0)};
  EXPECT_FALSE(Collinear_C(z, w, 2));
  EXPECT_TRUE(Collinear_C(z, z, 0));
}

struct Trig1 {
  double x;
  double expected;
};

TEST(DegreeTrig, ArcFunctionsOutOfRange) {
  // std::acos and std::asin return NaN outside -1 to 1, so values beyond the ends must be cut to
  // them first. 1.0000001 stays above 1 as a float too, so the single-precision form meets the
  // same case.
  const Trig1 acos_cases[] = {{1.5, 0.0}, {-1.5, 180.0}, {0.0, 90.0}, {1.0, 0.0}, {-1.0, 180.0}, {1.0000001, 0.0},
                              {-1.0000001, 180.0}};
  for (const auto& c : acos_cases) {
    SCOPED_TRACE(c.x);
    EXPECT_DOUBLE_EQ(ArcCos_Deg_dp(c.x), c.expected);
    EXPECT_FLOAT_EQ(ArcCos_Deg_sp(static_cast<float>(c.x)), static_cast<float>(c.expected));
  }
  const Trig1 asin_cases[] = {{2.0, 90.0}, {-2.0, -90.0}, {1.0, 90.0}, {-1.0, -90.0}, {0.0, 0.0}, {0.5, 30.0}};
  for (const auto& c : asin_cases) {
    SCOPED_TRACE(c.x);
    EXPECT_NEAR(ArcSin_Deg_dp(c.x), c.expected, 1e-12);
    EXPECT_NEAR(ArcSin_Deg_sp(static_cast<float>(c.x)), static_cast<float>(c.expected), 2e-5);
  }
}

TEST(DegreeTrig, KnownAngles) {
  EXPECT_FLOAT_EQ(Cos_Deg_sp(60.0f), 0.5f);
  // The arguments are y, then x. The point (-1, 1) lies in the second quadrant, hence 135; the arc
  // tangent of the quotient alone would give -45.
  EXPECT_DOUBLE_EQ(ArcTan2_Deg_dp(1.0, -1.0), 135.0);
  EXPECT_FLOAT_EQ(ArcTan2_Deg_sp(1.0f, -1.0f), 135.0f);
  EXPECT_FLOAT_EQ(ArcTan2_Deg_sp(-1.0f, 0.0f), -90.0f);
  EXPECT_NEAR(Sin_Deg_dp(30.0), 0.5, 1e-15);
  EXPECT_NEAR(Tan_Deg_dp(45.0), 1.0, 1e-15);
  EXPECT_FLOAT_EQ(Tan_Deg_sp(45.0f), 1.0f);
  EXPECT_FLOAT_EQ(Sin_Deg_sp(90.0f), 1.0f);
  EXPECT_DOUBLE_EQ(ArcTan_Deg_dp(1.0), 45.0);
  EXPECT_FLOAT_EQ(ArcTan_Deg_sp(-1.0f), -45.0f);
}

TEST(DegreeTrig, SinglePrecisionFormsRoundTheDoubleResult) {
  // The direct _sp functions are the double evaluation rounded once.
  for (float x = -720.0f; x <= 720.0f; x += 7.25f) {
    SCOPED_TRACE(x);
    // The step 7.25 is exact in binary, so x gathers no rounding and both forms receive the same
    // angle. Equality is exact because evaluating in float could differ in the last place.
    EXPECT_EQ(Cos_Deg_sp(x), static_cast<float>(Cos_Deg_dp(x)));
    EXPECT_EQ(Sin_Deg_sp(x), static_cast<float>(Sin_Deg_dp(x)));
  }
  // Arc functions invert the direct ones.
  for (double a = 1.0; a < 180.0; a += 3.5) {
    SCOPED_TRACE(a);
    EXPECT_NEAR(ArcCos_Deg_dp(Cos_Deg_dp(a)), a, 1e-9);
    // Near 0 and 180 degrees the cosine is flat: at 1 degree a rounding of 3e-8 in the cosine
    // already moves the angle by about 1e-4 degrees, so the single-precision bound is much wider.
    EXPECT_NEAR(ArcCos_Deg_sp(Cos_Deg_sp(static_cast<float>(a))), a, 2e-2);
  }
}

}  // namespace
}  // namespace tavelox::maths
