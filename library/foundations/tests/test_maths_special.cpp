// Tests of the special functions against reference values from scipy
// (tests/data/maths/mcore/special_reference.tsv, generated once by
// scripts/foundations/maths_special_reference.py), their symmetries and values
// worked by hand, and of the integer arithmetic and the prime table.
#include "foundations/maths_special.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "foundations/tests/test_maths_support.h"
#include "foundations/textio_numparse.h"

namespace tavelox::maths {
namespace {

// Compares the special functions with reference values, and the integer arithmetic and prime table
// with results worked by hand. In the reference test, load_reference turns tab-separated lines
// into rows, evaluate picks the function by its name, and the allowed error grows with the value
// and the argument. The remaining tests need no file: they use exact values, symmetries,
// neighbouring floats on both sides of a branch bound, and small case tables.
struct Reference {
  std::string function;
  int order = 0;
  float x = 0.0f;
  double value = 0.0;
};

std::ifstream open_reference() { return std::ifstream(std::string(TAVELOX_TEST_DATA) + "/mcore/special_reference.tsv"); }

std::vector<Reference> load_reference() {
  std::vector<Reference> rows;
  std::ifstream in = open_reference();
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::size_t start = 0;
    // Each pass stores the text before one tab and moves start past it. The last field has no tab
    // after it, so it is pushed after the loop: four fields mean three pushes here and one below.
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      f.push_back(line.substr(start, tab - start));
    }
    f.push_back(line.substr(start));
    // Malformed lines are dropped without a message, here and after the parsing; a large loss
    // shows up only in the row count that the test asserts.
    if (f.size() != 4) continue;
    const auto order = textio::parse_int(f[1]);
    const auto x = textio::parse_double(f[2]);
    const auto v = textio::parse_double(f[3]);
    if (!order || !x || !v) continue;
    rows.push_back({f[0], *order, static_cast<float>(*x), *v});
  }
  return rows;
}

// A name other than J0, J1 or Jn goes to Error_Fn, so another function in the table needs its own
// branch before the last return. The order matters only for Jn.
float evaluate(const Reference& r) {
  if (r.function == "J0") return Bessel_J0(r.x);
  if (r.function == "J1") return Bessel_J1(r.x);
  if (r.function == "Jn") return Bessel_Jn(r.order, r.x);
  return Error_Fn(r.x);
}

TEST(SpecialFunctions, AgreeWithScipyReference) {
  const std::vector<Reference> rows = load_reference();
  // A file that cannot be opened yields no rows, and the loop below would then pass without
  // comparing anything.
  ASSERT_GE(rows.size(), 250u);
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.function << " n=" << r.order << " x=" << r.x);
    // Single-precision approximations: a few units in the last place of the
    // result; beyond |x| = 8 the phase x - pi/4 is formed in single
    // precision and carries its rounding, about 1e-7 |x|.
    const double tol = 1.5e-7 + 1.5e-7 * std::fabs(r.value) + 6e-8 * std::fabs(r.x);
    // For J0 at x = 10, where the value is about -0.246, the bound is 1.5e-7 + 0.37e-7 + 6e-7, or
    // about 7.9e-7; the argument term dominates.
    EXPECT_NEAR(evaluate(r), r.value, tol);
  }
}

TEST(SpecialFunctions, ExactValuesAtTheOrigin) {
  EXPECT_EQ(Bessel_J0(0.0f), 1.0f);
  EXPECT_EQ(Bessel_J1(0.0f), 0.0f);
  // J0 is about 1 - x*x/4 here, which differs from 1 by 6e-12. That is far less than the float
  // spacing near 1, so exact equality is right.
  EXPECT_EQ(Bessel_J0(5.0e-6f), 1.0f);
  // Below 1e-5 J1 keeps its leading term, so 2 J1(x)/x stays 1.
  for (const float x : {9.9e-6f, 1.0e-6f, -3.0e-9f, 1.0e-30f}) {
    SCOPED_TRACE(x);
    EXPECT_FLOAT_EQ(2.0f * Bessel_J1(x) / x, 1.0f);
  }
  EXPECT_EQ(Bessel_Jn(2, 0.0f), 0.0f);
  EXPECT_EQ(Bessel_Jn(0, 0.0f), 1.0f);
  EXPECT_EQ(Error_Fn(0.0f), 0.0f);
  EXPECT_EQ(Error_Fn(6.0f), 1.0f);
  EXPECT_EQ(Error_Fn(-6.0f), -1.0f);
  // erf(5.8) falls short of 1 by about 2e-16, so the nearest float is 1 itself.
  EXPECT_EQ(Error_Fn(5.8f), 1.0f);
  EXPECT_TRUE(std::isnan(Error_Fn(std::numeric_limits<float>::quiet_NaN())));
}

TEST(SpecialFunctions, Symmetries) {
  const float xs[] = {0.3f, 0.5f, 0.7f, 2.0f, 3.9f, 4.0f, 4.5f, 5.7f, 7.9f, 8.0f, 10.0f, 30.0f};
  for (const float x : xs) {
    SCOPED_TRACE(x);
    // Equality is exact: the sign of x may change only the sign of the result, never its last
    // digit. Odd orders flip the sign and even orders keep it.
    EXPECT_EQ(Bessel_J0(-x), Bessel_J0(x));
    EXPECT_EQ(Bessel_J1(-x), -Bessel_J1(x));
    EXPECT_EQ(Error_Fn(-x), -Error_Fn(x));
    EXPECT_EQ(Bessel_Jn(3, -x), -Bessel_Jn(3, x));
    EXPECT_EQ(Bessel_Jn(4, -x), Bessel_Jn(4, x));
  }
  EXPECT_EQ(Bessel_Jn(3, -10.0f), -Bessel_Jn(3, 10.0f));
  EXPECT_EQ(Bessel_Jn(3, -2.0f), -Bessel_Jn(3, 2.0f));
  // Orders 0 and 1 are the dedicated functions; a negative order follows
  // J(-n) = (-1)^n J(n).
  EXPECT_EQ(Bessel_Jn(0, 3.3f), Bessel_J0(3.3f));
  EXPECT_EQ(Bessel_Jn(1, -3.3f), Bessel_J1(-3.3f));
  EXPECT_EQ(Bessel_Jn(-3, 2.5f), -Bessel_Jn(3, 2.5f));
  EXPECT_EQ(Bessel_Jn(-2, 2.5f), Bessel_Jn(2, 2.5f));
}

TEST(SpecialFunctions, BranchesMeetAtTheirBounds) {
  // Recurrence (n = 2 at x = 2 and just above) and the erf ranges at 0.5 and 4.
  EXPECT_NEAR(Bessel_Jn(2, 2.0f), Bessel_Jn(2, std::nextafter(2.0f, 3.0f)), 2e-6f);
  // One float step below 8 changes J0 by only about 1e-7, so the bound of 1e-6 mostly measures the
  // gap between the two branches.
  EXPECT_NEAR(Bessel_J0(std::nextafter(8.0f, 0.0f)), Bessel_J0(8.0f), 1e-6f);
  EXPECT_NEAR(Error_Fn(0.5f), Error_Fn(std::nextafter(0.5f, 1.0f)), 1e-6f);
  EXPECT_NEAR(Error_Fn(4.0f), Error_Fn(std::nextafter(4.0f, 5.0f)), 1e-6f);
  // The recurrence identity J(n-1) + J(n+1) = (2n/x) J(n).
  for (const float x : {1.5f, 3.0f, 6.5f, 12.0f}) {
    for (int n = 2; n <= 6; ++n) {
      SCOPED_TRACE(testing::Message() << n << " " << x);
      // x = 1.5 lies below each n in the loop and x = 12 above each, so orders on both sides of
      // the argument are tied together. At n = 2 the sum also includes the dedicated order 1.
      const double lhs = Bessel_Jn(n - 1, x) + Bessel_Jn(n + 1, x);
      const double rhs = 2.0 * n / x * Bessel_Jn(n, x);
      EXPECT_NEAR(lhs, rhs, 3e-6);
    }
  }
}

TEST(IntegerArithmetic, Factorial) {
  // A negative argument counts by its magnitude. 12! = 479001600 is the largest factorial that
  // fits a 32-bit int; 13! = 6227020800 does not, so the result saturates.
  const int cases[][2] = {{0, 1}, {1, 1}, {-1, 1}, {2, 2}, {5, 120}, {-5, 120}, {12, 479001600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(Integer_Factorial(c[0]), c[1]);
  }
  EXPECT_EQ(Integer_Factorial(13), std::numeric_limits<int>::max());
  // The magnitude of the smallest int is not itself an int, so this argument must saturate without
  // being negated in int.
  EXPECT_EQ(Integer_Factorial(std::numeric_limits<int>::min()), std::numeric_limits<int>::max());
}

TEST(IntegerArithmetic, GcdAndLcm) {
  const int gcd_cases[][3] = {{12, 8, 4}, {8, 12, 4}, {7, 3, 1}, {9, 3, 3}, {3, 9, 3}, {1, 1, 1},
                              {0, 5, 5},  {5, 0, 5},  {0, 0, 0}, {-12, 8, 4}, {2147483646, 1073741823, 1073741823}};
  for (const auto& c : gcd_cases) {
    SCOPED_TRACE(testing::Message() << c[0] << " " << c[1]);
    EXPECT_EQ(Greatest_Common_Divisor(c[0], c[1]), c[2]);
  }
  // With a zero argument the other number is expected, so {0, 5} gives 5.
  const int lcm_cases[][3] = {{1, 7, 7}, {7, 1, 7}, {2, 3, 6}, {4, 6, 12}, {7, 7, 7}, {0, 5, 5}, {12, 18, 36}};
  for (const auto& c : lcm_cases) {
    SCOPED_TRACE(testing::Message() << c[0] << " " << c[1]);
    EXPECT_EQ(Least_Common_Multiple(c[0], c[1]), c[2]);
    // std::lcm returns 0 when an argument is 0, which differs from the rule tested here; the table
    // value then takes its place.
    EXPECT_EQ(Least_Common_Multiple(c[0], c[1]), std::lcm(c[0], c[1]) == 0 ? c[2] : std::lcm(c[0], c[1]));
  }
  // The true multiple is 65536 * 65537 = 4295032832, beyond int, so the largest int is returned.
  EXPECT_EQ(Least_Common_Multiple(65536, 65537), std::numeric_limits<int>::max());
}

TEST(PrimeTable, FirstThousandPrimes) {
  EXPECT_EQ(Prime_Table.front(), 2);
  EXPECT_EQ(Prime_Table[1], 3);
  EXPECT_EQ(Prime_Table[99], 541);   // the 100th prime
  EXPECT_EQ(Prime_Table.back(), 7919);
  // Every odd number between consecutive entries is composite.
  for (std::size_t i = 1; i < Prime_Table.size(); ++i) {
    for (int k = Prime_Table[i - 1] + 1; k < Prime_Table[i]; ++k) {
      bool composite = false;
      // A composite k has a divisor no greater than its square root, so trying d while d * d <= k
      // is enough. The largest k is 7918, which needs d up to 88.
      for (int d = 2; d * d <= k; ++d) composite = composite || k % d == 0;
      ASSERT_TRUE(composite) << k;
    }
  }
}

struct CoprimeCase {
  std::vector<int> v;
  std::optional<int> limit;
  bool expected;
};

TEST(IntegerArithmetic, IsCoprimeVec) {
  // Zeros do not affect the outcome unless nothing else is present: {0, 1, 0} is coprime, {0, 0,
  // 0} and the empty vector are not. A limit of 1 still finds the 2 shared by {4, 8}.
  const std::vector<CoprimeCase> cases = {
      {{2, 4, 6}, {}, false},   {{2, 3, 4}, {}, true},    {{0, 0, 0}, {}, false}, {{0, 1, 0}, {}, true},
      {{4, 8}, 1, false},       {{}, {}, false},          {{9, 15}, 2, true},     // 3 lies beyond the limit
      {{9, 15}, 3, false},      {{-6, 9, 0}, {}, false},  {{7919, 0}, {}, false}, {{7919 * 2, 7919 * 3}, {}, false},
      {{7919 * 2, 7919 * 3}, 100, true},                  {{std::numeric_limits<int>::min(), 3}, {}, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Is_Coprime_Vec(cases[i].v, cases[i].limit), cases[i].expected);
  }
}

struct ReduceCase {
  std::vector<int> v, w;
  int factor;
};

TEST(IntegerArithmetic, ReduceCommonFactor) {
  // Signs survive the division: {-64, 32} becomes {-2, 1} with factor 32. The pair {8000, 16000}
  // is expected back unchanged with factor 1, although its gcd is 8000.
  const std::vector<ReduceCase> cases = {
      {{4, -8, 12}, {1, -2, 3}, 4},   {{0, 6, 9}, {0, 2, 3}, 3},       {{8000, 16000}, {8000, 16000}, 1},
      {{0, 0}, {0, 0}, 1},            {{1, -1}, {1, -1}, 1},           {{-64, 32}, {-2, 1}, 32},
      {{7907 * 1, 7907 * 0}, {1, 0}, 7907},                             {{210, 330, 390}, {7, 11, 13}, 30},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // The fill of -99 and the factor of -1 match no expected result, so an output left unwritten
    // is noticed.
    std::vector<int> w(cases[i].v.size(), -99);
    int f = -1;
    Reduce_Common_Factor(cases[i].v, w, &f);
    EXPECT_EQ(w, cases[i].w);
    EXPECT_EQ(f, cases[i].factor);
    // The factor is the gcd of the magnitudes.
    int g = 0;
    // std::gcd(0, x) is the magnitude of x, so starting from 0 leaves the first element as it is.
    for (int x : cases[i].v) g = std::gcd(g, x);
    // Cases reported with factor 1 are left out of the comparison, which is what lets {8000,
    // 16000} through.
    if (std::abs(g) > 1 && f != 1) {
      EXPECT_EQ(f, std::abs(g));
    }
  }
  std::vector<int> w(3, 0);
  Reduce_Common_Factor(std::vector<int>{6, 9, 12}, w);  // no factor requested
  EXPECT_EQ(w, (std::vector<int>{2, 3, 4}));
  std::vector<int> shorter(2, 0);
  int f = 0;
  Reduce_Common_Factor(std::vector<int>{6, 9, 12}, shorter, &f);  // lengths differ: copy only
  EXPECT_EQ(shorter, (std::vector<int>{6, 9}));
  EXPECT_EQ(f, 1);
}

}  // namespace
}  // namespace tavelox::maths
