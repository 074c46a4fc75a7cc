// Invert_Normal_Matrix: the small cases (n = 1, identity, diag(1,
// 1e-6), pivot ties, a zero leading element), the zero-pivot stop through the
// orderly stop, values that are not finite, and equilibrated SPD matrices up
// to n = 500 against numpy (scripts/cycle/driver_normal_reference.py).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "foundations/maths_threads.h"
#include "refine/cycle/cycle_normal.h"
#include "refine/cycle/tests/test_cycle_driver_support.h"
#include "testing/test_support_fixture_table.h"

namespace refine::cycle {
namespace {

const std::string kData = TAVELOX_TEST_DATA;

struct Dense {
  int n = 0;
  std::vector<float> a, b;  // column-major, leading dimension n
  explicit Dense(int size) : n(size), a(static_cast<std::size_t>(size * size), 0.0f), b(static_cast<std::size_t>(size), 0.0f) {}
  float& operator()(int i, int j) { return a[static_cast<std::size_t>(i + n * j)]; }
  Solution_Status solve(float& cond) { return Invert_Normal_Matrix(a.data(), n, b.data(), n, cond); }
};

TEST(CycleNormal, OneParameterIsItsReciprocalWithConditionOne) {
  Dense m(1);
  m(0, 0) = 4.0f;
  m.b[0] = 2.0f;
  float cond = -1.0f;
  ASSERT_EQ(m.solve(cond), Solution_Status::Solved);
  EXPECT_EQ(m(0, 0), 0.25f);
  EXPECT_EQ(m.b[0], 0.5f);
  EXPECT_EQ(cond, 1.0f);
}

TEST(CycleNormal, NoParameterGivesConditionZero) {
  float cond = -1.0f;
  float a = 1.0f, b = 1.0f;
  EXPECT_EQ(Invert_Normal_Matrix(&a, 1, &b, 0, cond), Solution_Status::Solved);
  EXPECT_EQ(cond, 0.0f);
}

TEST(CycleNormal, IdentityOfEveryOrderReturnsItself) {
  for (int n = 2; n <= 8; ++n) {
    SCOPED_TRACE(n);
    Dense m(n);
    for (int i = 0; i < n; ++i) {
      m(i, i) = 1.0f;
      m.b[static_cast<std::size_t>(i)] = static_cast<float>(i) - 1.5f;
    }
    float cond = 0.0f;
    ASSERT_EQ(m.solve(cond), Solution_Status::Solved);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(m.b[static_cast<std::size_t>(i)], static_cast<float>(i) - 1.5f);
      for (int j = 0; j < n; ++j) EXPECT_EQ(m(i, j), i == j ? 1.0f : 0.0f);
    }
    EXPECT_EQ(cond, 1.0f);
  }
}

TEST(CycleNormal, DiagonalOneAndOneMillionthGivesReciprocalsAndCondition1e6) {
  Dense m(2);
  m(0, 0) = 1.0f;
  m(1, 1) = 1.0e-6f;
  m.b = {3.0f, 2.0e-6f};
  float cond = 0.0f;
  ASSERT_EQ(m.solve(cond), Solution_Status::Solved);
  EXPECT_FLOAT_EQ(m(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(m(1, 1), 1.0e6f);
  EXPECT_FLOAT_EQ(m.b[0], 3.0f);
  EXPECT_FLOAT_EQ(m.b[1], 2.0f);
  EXPECT_FLOAT_EQ(cond, 1.0e6f);
}

// A symmetric matrix with a zero leading element is solved through the
// index list (an exchange), without a singular report.
TEST(CycleNormal, ZeroLeadingElementIsSolvedByAnExchange) {
  Dense m(2);
  m(0, 1) = m(1, 0) = 2.0f;
  m(1, 1) = 1.0f;
  m.b = {4.0f, 3.0f};
  float cond = 0.0f;
  ASSERT_EQ(m.solve(cond), Solution_Status::Solved);
  // [[0 2][2 1]]^-1 = [[-1/4 1/2][1/2 0]]; x = (1/2, 2).
  EXPECT_FLOAT_EQ(m(0, 0), -0.25f);
  EXPECT_FLOAT_EQ(m(0, 1), 0.5f);
  EXPECT_FLOAT_EQ(m(1, 0), 0.5f);
  EXPECT_NEAR(m(1, 1), 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(m.b[0], 0.5f);
  EXPECT_FLOAT_EQ(m.b[1], 2.0f);
  EXPECT_FALSE(job::recording_front_end().stop_requested());
}

// Equal candidates: the earlier stays pivot. [[1 1][1 -1]] pivots on row 1
// in column 1; the result is the inverse either way, but the order shows in
// the last bit of the off-diagonal entries only through the identity
// A * inv = I, so the check is that it holds exactly for this case.
TEST(CycleNormal, TiedPivotsKeepTheEarlierRow) {
  Dense m(2);
  m(0, 0) = 1.0f;
  m(0, 1) = m(1, 0) = 1.0f;
  m(1, 1) = -1.0f;
  m.b = {2.0f, 0.0f};
  float cond = 0.0f;
  ASSERT_EQ(m.solve(cond), Solution_Status::Solved);
  EXPECT_EQ(m(0, 0), 0.5f);
  EXPECT_EQ(m(0, 1), 0.5f);
  EXPECT_EQ(m(1, 0), 0.5f);
  EXPECT_EQ(m(1, 1), -0.5f);
  EXPECT_EQ(m.b[0], 1.0f);
  EXPECT_EQ(m.b[1], 1.0f);
  EXPECT_EQ(cond, 2.0f);
}

TEST(CycleNormal, ZeroPivotStopsThroughTheOrderlyStop) {
  tavelox::textio::open_unit_capture(7);
  tavelox::textio::open_unit_capture(8);
  Dense m(2);
  m(0, 0) = m(0, 1) = m(1, 0) = m(1, 1) = 1.0f;  // singular
  float cond = 0.0f;
  EXPECT_EQ(m.solve(cond), Solution_Status::Singular);
  const auto& r = job::recording_front_end();
  EXPECT_TRUE(r.stop_requested());
  EXPECT_EQ(r.stop_text(), " Singular Matrix!!");
  EXPECT_FALSE(tavelox::textio::unit_is_open(7));
  EXPECT_FALSE(tavelox::textio::unit_is_open(8));
  const auto texts = r.texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), " Singular matrix!!, fix some parameters!");
}

TEST(CycleNormal, ValuesThatAreNotFiniteAreReportedNotSolved) {
  const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
  for (float v : bad) {
    for (int where = 0; where < 3; ++where) {
      SCOPED_TRACE(std::to_string(v) + " at " + std::to_string(where));
      Dense m(3);
      for (int i = 0; i < 3; ++i) m(i, i) = 2.0f;
      m.b = {1.0f, 1.0f, 1.0f};
      if (where == 0) m(1, 1) = v;
      if (where == 1) m(0, 2) = m(2, 0) = v;
      if (where == 2) m.b[2] = v;
      float cond = 0.0f;
      EXPECT_EQ(m.solve(cond), Solution_Status::Not_Finite);
      EXPECT_FALSE(job::recording_front_end().stop_requested());
    }
  }
  Dense one(1);
  one.b[0] = 1.0f;
  float cond = 0.0f;
  EXPECT_EQ(one.solve(cond), Solution_Status::Not_Finite);  // 1/0
}

struct Spd_Case {
  int n = 0;
  double cond = 0, x0 = 0, xl = 0, xm = 0, i00 = 0, il0 = 0, imk = 0;
};
void PrintTo(const Spd_Case& c, std::ostream* os) { *os << "n=" << c.n; }

std::vector<Spd_Case> spd_cases() {
  std::vector<Spd_Case> out;
  for (const auto& r : tavelox::test_support::read_fixture_rows(kData + "/driver_normal_reference.tsv")) {
    Spd_Case c;
    c.n = std::stoi(r[0]);
    c.cond = std::stod(r[1]);
    c.x0 = std::stod(r[2]);
    c.xl = std::stod(r[3]);
    c.xm = std::stod(r[4]);
    c.i00 = std::stod(r[5]);
    c.il0 = std::stod(r[6]);
    c.imk = std::stod(r[7]);
    out.push_back(c);
  }
  return out;
}

class CycleNormalSpd : public ::testing::TestWithParam<Spd_Case> {};

TEST_P(CycleNormalSpd, InverseSolutionAndConditionEqualNumpy) {
  const Spd_Case& c = GetParam();
  const int n = c.n;
  Dense m(n);
  std::vector<double> B(static_cast<std::size_t>(n * n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      B[static_cast<std::size_t>(i * n + j)] = std::sin(0.37 * (i + 1) * (j + 2) + 0.11 * i);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += B[static_cast<std::size_t>(k * n + i)] * B[static_cast<std::size_t>(k * n + j)];
      m(i, j) = static_cast<float>(s / n + (i == j ? 0.05 : 0.0));
    }
  for (int i = 0; i < n; ++i) m.b[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(0.3 * i));
  const Dense given = m;
  float cond = 0.0f;
  ASSERT_EQ(m.solve(cond), Solution_Status::Solved);
  const double tol = 2e-4;
  EXPECT_NEAR(cond, c.cond, tol * c.cond);
  auto near = [&](double got, double want) { EXPECT_NEAR(got, want, tol * std::max(1.0, std::fabs(want))); };
  near(m.b[0], c.x0);
  near(m.b[static_cast<std::size_t>(n - 1)], c.xl);
  near(m.b[static_cast<std::size_t>(n / 2)], c.xm);
  near(m(0, 0), c.i00);
  near(m(n - 1, 0), c.il0);
  near(m(n / 2, n / 3), c.imk);
  // The identity A * inv = I over every entry.
  Dense g = given;
  double worst = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += static_cast<double>(g(i, k)) * m(k, j);
      worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  EXPECT_LT(worst, 1e-3);
}

// The elimination of a large matrix goes over the cores: the inverse, the
// solution and the condition are the same bits for 1, 2, 3 and 8 threads
// (orders on both sides of the threshold).
TEST(CycleNormal, LargeMatrixSameBitsForAnyThreadCount) {
  for (int n : {319, 320, 401, 470}) {
    SCOPED_TRACE("n " + std::to_string(n));
    Dense m(n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        const double v = std::sin(0.31 * (i + 1) * (j + 3)) * std::exp(-0.02 * (i - j)) + (i == j ? 2.0 + 0.01 * i : 0.0);
        m(i, j) = m(j, i) = static_cast<float>(v * (1.0 + 1e3 * (i % 5 == 0)));
      }
    for (int i = 0; i < n; ++i) m.b[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(0.7 * i));
    std::vector<Dense> out;
    std::vector<float> conds;
    for (int threads : {1, 2, 3, 8}) {
      tavelox::maths::Set_Thread_Count(threads);
      Dense d = m;
      float cond = 0.0f;
      ASSERT_EQ(d.solve(cond), Solution_Status::Solved);
      out.push_back(d);
      conds.push_back(cond);
    }
    tavelox::maths::Set_Thread_Count(0);
    for (std::size_t t = 1; t < out.size(); ++t) {
      EXPECT_EQ(std::memcmp(out[t].a.data(), out[0].a.data(), out[0].a.size() * sizeof(float)), 0) << t;
      EXPECT_EQ(std::memcmp(out[t].b.data(), out[0].b.data(), out[0].b.size() * sizeof(float)), 0) << t;
      EXPECT_EQ(conds[t], conds[0]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Numpy, CycleNormalSpd, ::testing::ValuesIn(spd_cases()),
                         [](const auto& p) { return "n" + std::to_string(p.param.n); });

}  // namespace
}  // namespace refine::cycle
