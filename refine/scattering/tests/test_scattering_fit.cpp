// Fit of X-ray coefficients to tabulated points: the stored record by the
// number of points, the gradient against central differences of the
// objective, the three iterations lowering the objective, and the guards
// (no non-finite coefficient stored; n outside 1..60 refused).
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/scattering/scattering.h"

namespace refine::scattering {
namespace {

constexpr int kPattern = 3;

// Points of f(s) = 6 exp(-12 s^2) + 3 exp(-1.5 s^2) + 1.2 exp(-40 s^2) + 0.5 exp(-0.3 s^2) + 0.8.
void set_points(int n, float scale = 1.0f) {
  auto& t = job::Species_Table(kPattern);
  for (int j = 0; j < n; ++j) {
    const float s = 0.06f * static_cast<float>(j);
    const float s2 = s * s;
    t.FF_Fit_Abscissa[static_cast<std::size_t>(j)] = s;
    t.FF_Fit_Values[static_cast<std::size_t>(j)] =
        scale * (6.0f * std::exp(-12.0f * s2) + 3.0f * std::exp(-1.5f * s2) + 1.2f * std::exp(-40.0f * s2) +
                 0.5f * std::exp(-0.3f * s2) + 0.8f);
  }
}

float objective_at(const Fit_Vector& p) {
  float f = 0.0f;
  FF_Fit_Objective(p, f);
  return f;
}

TEST(Fit_Xray_Coefficients_Test, RecordByTheNumberOfPoints) {
  struct Case {
    int n;
    int free;  // items 1..free fitted, the rest of 1..9 stored as 0
  };
  for (const Case c : {Case{12, 9}, Case{9, 9}, Case{5, 5}, Case{4, 4}}) {
    SCOPED_TRACE(c.n);
    set_points(c.n);
    auto& rec = job::Species_Table(kPattern).Species_Record[1];
    rec.fill(-7.0f);
    rec[10] = 26.0f;
    Fit_Xray_Coefficients(2, c.n, kPattern);
    const auto& p = FF_Fit_Work().Fit_Coefficients;
    EXPECT_EQ(FF_Fit_Work().Fit_Point_Count, c.n);
    for (int i = 0; i < 9; ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_TRUE(std::isfinite(rec[static_cast<std::size_t>(i)]));
      EXPECT_EQ(rec[static_cast<std::size_t>(i)], p[static_cast<std::size_t>(i)]);
      if (i >= c.free) {
        EXPECT_EQ(rec[static_cast<std::size_t>(i)], 0.0f);
      }
    }
    EXPECT_EQ(p[9], 0.0f);
    EXPECT_FLOAT_EQ(rec[9], rec[0] + rec[2] + rec[4] + rec[6] + rec[8]);
    EXPECT_EQ(rec[10], 26.0f);  // Z untouched
    // The three iterations lower the objective from the start values.
    Fit_Vector start{};
    for (int k = 0; k < c.free; ++k) start[static_cast<std::size_t>(k)] = static_cast<float>(k + 1);
    EXPECT_LT(objective_at(p), objective_at(start));
  }
}

TEST(Fit_Xray_Coefficients_Test, SecondAmplitudeAtZeroIsStoredAsMinusOneMillionth) {
  set_points(2);
  Fit_Xray_Coefficients(1, 2, kPattern);
  const auto& rec = job::Species_Table(kPattern).Species_Record[0];
  EXPECT_EQ(rec[2], -1e-6f);
  EXPECT_EQ(FF_Fit_Work().Fit_Coefficients[2], -1e-6f);
  EXPECT_FLOAT_EQ(rec[9], rec[0] - 1e-6f);
}

TEST(FF_Fit_Gradient_Test, EqualsCentralDifferencesOfTheObjective) {
  for (const int n : {3, 6, 9, 20}) {
    SCOPED_TRACE(n);
    set_points(n);
    Fit_Xray_Coefficients(1, n, kPattern);  // fills the work area
    const Fit_Vector p = {2.5f, 8.0f, 1.7f, 0.9f, 1.1f, 25.0f, 0.4f, 0.2f, 0.6f, 0.0f};
    Fit_Vector g{};
    FF_Fit_Gradient(p, g);
    const int free = n < 9 ? n : 9;
    for (int i = 0; i < 10; ++i) {
      SCOPED_TRACE(i + 1);
      if (i >= free) {
        EXPECT_EQ(g[static_cast<std::size_t>(i)], 0.0f);
        continue;
      }
      Fit_Vector up = p, down = p;
      const float e = 1e-3f;
      up[static_cast<std::size_t>(i)] += e;
      down[static_cast<std::size_t>(i)] -= e;
      const double num = (objective_at(up) - objective_at(down)) / (2.0 * e);
      EXPECT_NEAR(g[static_cast<std::size_t>(i)], num, 2e-3 * std::fabs(num) + 1e-2);
    }
  }
}

TEST(Variable_Metric_Minimise_Test, IterationCountsAndNonFiniteSteps) {
  set_points(9);
  Fit_Xray_Coefficients(1, 9, kPattern);
  Fit_Vector x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  const Fit_Vector x0 = x;
  Variable_Metric_Minimise(x, 0, 10);
  EXPECT_EQ(x, x0);
  Variable_Metric_Minimise(x, -2, 10);
  EXPECT_EQ(x, x0);
  // Values whose squares overflow: no step can be formed, the start stays.
  set_points(9, 3e19f);
  Fit_Xray_Coefficients(4, 9, kPattern);
  const auto& rec = job::Species_Table(kPattern).Species_Record[3];
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(std::isfinite(rec[static_cast<std::size_t>(i)])) << i;
  // Identical points give a zero slope after the first step: still finite.
  auto& t = job::Species_Table(kPattern);
  for (int j = 0; j < 9; ++j) {
    t.FF_Fit_Abscissa[static_cast<std::size_t>(j)] = 0.0f;
    t.FF_Fit_Values[static_cast<std::size_t>(j)] = 45.0f;
  }
  Fit_Xray_Coefficients(5, 9, kPattern);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(std::isfinite(t.Species_Record[4][static_cast<std::size_t>(i)])) << i;
}

TEST(Fit_Xray_Coefficients_Test, PointCountsOutsideTheTablesAreRefused) {
  set_points(9);
  auto& rec = job::Species_Table(kPattern).Species_Record[0];
  rec.fill(3.0f);
  for (const int n : {0, -4, 61}) {
    SCOPED_TRACE(n);
    job::Reset_Front_End();
    Fit_Xray_Coefficients(1, n, kPattern);
    for (const float v : rec) EXPECT_EQ(v, 3.0f);
    ASSERT_EQ(job::test::recorder().texts().size(), 1u);
    EXPECT_NE(job::test::recorder().texts()[0].find("Fit_Xray_Coefficients"), std::string::npos);
  }
  job::Reset_Front_End();
  Fit_Xray_Coefficients(17, 9, kPattern);
  EXPECT_EQ(job::test::recorder().texts().size(), 1u);
}

}  // namespace
}  // namespace refine::scattering
