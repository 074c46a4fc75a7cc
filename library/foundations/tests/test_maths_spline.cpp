// Splines against independent cubic-spline references (natural, clamped and
// chord-slope ends), knot slopes, the seven-point smoothing (impulse
// responses) and points along a segment.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundations/maths_spline.h"
#include "foundations/tests/test_maths_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::maths;

struct SplineRef {
  std::string name;
  std::vector<float> x, y;
  double yp1, ypn;
  std::vector<double> y2_natural, y2_clamped, y2_secant;
  std::vector<float> x_eval;
  std::vector<double> v_natural, v_clamped, v_secant;
  std::vector<double> slopes_natural;
};
#include "data/maths/spline_ref.inc"

// Single-precision sweeps against double references: relative to the scale of
// the quantity over the whole table.
void expect_close(const std::vector<float>& got, const std::vector<double>& want, double rel) {
  ASSERT_EQ(got.size(), want.size());
  double scale = 0;
  for (double w : want) scale = std::max(scale, std::fabs(w));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], rel * std::max(scale, 1.0)) << "entry " << i;
  }
}

std::vector<float> evaluate(const SplineRef& r, const std::vector<float>& y2) {
  std::vector<float> v(r.x_eval.size(), -999.f);
  for (std::size_t i = 0; i < v.size(); ++i) {
    Spline_Value(r.x, r.y, y2, static_cast<int>(r.x.size()), r.x_eval[i], v[i]);
  }
  return v;
}

TEST(Spline, MatchesReferenceSplines) {
  for (const auto& r : kSplineRefs) {
    SCOPED_TRACE(r.name);
    const int n = static_cast<int>(r.x.size());
    std::vector<float> y2(r.x.size());

    Spline_Curvatures(r.x, r.y, n, 2.0e30f, 2.0e30f, y2);
    EXPECT_EQ(y2.front(), 0.0f);
    EXPECT_EQ(y2.back(), 0.0f);
    expect_close(y2, r.y2_natural, 2e-5);
    expect_close(evaluate(r, y2), r.v_natural, 2e-5);
    std::vector<float> slopes(r.x.size());
    Spline_Slopes(r.x, r.y, n, y2, slopes);
    expect_close(slopes, r.slopes_natural, 5e-5);

    Spline_Curvatures(r.x, r.y, n, static_cast<float>(r.yp1), static_cast<float>(r.ypn), y2);
    expect_close(y2, r.y2_clamped, 2e-5);
    expect_close(evaluate(r, y2), r.v_clamped, 2e-5);

    Spline_Curvatures_Secant(r.x, r.y, n, y2);
    expect_close(y2, r.y2_secant, 2e-5);
    expect_close(evaluate(r, y2), r.v_secant, 2e-5);
  }
}

TEST(Spline, SmallExamplesAndEndConventions) {
  const std::vector<float> x = {0.f, 1.f, 2.f}, y = {0.f, 1.f, 0.f};
  std::vector<float> y2(3);
  Spline_Curvatures(x, y, 3, 2.0e30f, 2.0e30f, y2);
  EXPECT_EQ(y2, (std::vector<float>{0.f, -3.f, 0.f}));
  float v = 0;
  Spline_Value(x, y, y2, 3, 0.5f, v);
  EXPECT_FLOAT_EQ(v, 0.6875f);
  for (std::size_t k = 0; k < 3; ++k) {
    Spline_Value(x, y, y2, 3, x[k], v);
    EXPECT_FLOAT_EQ(v, y[k]);
  }
  // 1.0e30 itself is an ordinary (huge) slope, not a natural end.
  Spline_Curvatures(x, y, 3, 1.0e30f, 2.0e30f, y2);
  EXPECT_LT(y2[0], -1.0e29f);
  EXPECT_EQ(y2[2], 0.0f);
}

TEST(Spline, ChordEndsReproduceStraightLinesAndQuadraticsAreExact) {
  const std::vector<float> x = {-1.f, 0.5f, 1.f, 3.f, 4.5f};
  std::vector<float> line(5), y2(5);
  for (std::size_t i = 0; i < 5; ++i) line[i] = 2.f * x[i] - 1.f;
  Spline_Curvatures_Secant(x, line, 5, y2);
  for (float c : y2) EXPECT_NEAR(c, 0.0f, 1e-6f);
  for (float t : {-3.f, 0.f, 2.2f, 7.f}) {
    float v = 0;
    Spline_Value(x, line, y2, 5, t, v);
    EXPECT_NEAR(v, 2.f * t - 1.f, 1e-5f);
  }
  // A clamped spline with the exact end slopes of a quadratic is that
  // quadratic, and a centred difference of a quadratic is its derivative.
  std::vector<float> quad(5), slopes(5);
  for (std::size_t i = 0; i < 5; ++i) quad[i] = 0.5f * x[i] * x[i] - x[i] + 2.f;
  Spline_Curvatures(x, quad, 5, x.front() - 1.f, x.back() - 1.f, y2);
  for (float c : y2) EXPECT_NEAR(c, 1.0f, 1e-5f);
  Spline_Slopes(x, quad, 5, y2, slopes);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(slopes[i], x[i] - 1.f, 1e-5f);
}

TEST(Spline, DegenerateSizesStayInsideTheArrays) {
  const std::vector<float> x = {1.f}, y = {4.f};
  std::vector<float> y2 = {9.f};
  Spline_Curvatures(x, y, 1, 0.f, 0.f, y2);
  EXPECT_EQ(y2[0], 0.0f);
  float v = -1;
  Spline_Value(x, y, y2, 1, 3.f, v);
  EXPECT_EQ(v, 4.f);
  v = -1;
  Spline_Value(x, y, y2, 0, 3.f, v);
  EXPECT_EQ(v, -1.f);
  // n larger than the arrays is cut to them.
  Spline_Curvatures_Secant(x, y, 5, y2);
  EXPECT_EQ(y2[0], 0.0f);
}

// The smoothing is linear, so its response to a unit impulse at each place is
// the table of weights: read off the formulas for the first three, the middle
// and the last three points.
TEST(SmoothProfile, ImpulseResponsesAreTheWeightTable) {
  constexpr int n = 13;
  auto weight = [](int j, int i) -> float {  // new value at j from old value at i (1-based)
    const int d = std::abs(i - j);
    auto mid = [](int dist) { return dist == 1 ? 10.f : dist == 2 ? 5.f : dist == 3 ? 1.f : 0.f; };
    if (j == 1) return i == 2 ? 10.f / 16 : i == 3 ? 5.f / 16 : i == 4 ? 1.f / 16 : 0.f;
    if (j == 2) return (i == 1 || i == 3) ? 10.f / 26 : i == 4 ? 5.f / 26 : i == 5 ? 1.f / 26 : 0.f;
    if (j == 3) return (i == 2 || i == 4) ? 10.f / 31 : (i == 1 || i == 5) ? 5.f / 31 : i == 6 ? 1.f / 31 : 0.f;
    if (j == n) return i == n - 1 ? 10.f / 16 : i == n - 2 ? 5.f / 16 : i == n - 3 ? 1.f / 16 : 0.f;
    if (j == n - 1) return (i == n || i == n - 2) ? 10.f / 26 : i == n - 3 ? 5.f / 26 : i == n - 4 ? 1.f / 26 : 0.f;
    if (j == n - 2)
      return (i == n - 1 || i == n - 3) ? 10.f / 31 : (i == n || i == n - 4) ? 5.f / 31 : i == n - 5 ? 1.f / 31 : 0.f;
    return mid(d) / 32;
  };
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE("impulse at " + std::to_string(i));
    std::vector<float> y(n, 0.f);
    y[static_cast<std::size_t>(i - 1)] = 1.f;
    Smooth_Profile(y, n, 1);
    for (int j = 1; j <= n; ++j) EXPECT_FLOAT_EQ(y[static_cast<std::size_t>(j - 1)], weight(j, i)) << "at " << j;
  }
}

TEST(SmoothProfile, SpikeConstantPassesAndOutput) {
  std::vector<float> spike(20, 0.f);
  spike[9] = 32.f;
  Smooth_Profile(spike, 20, 1);
  EXPECT_EQ(spike[9], 0.f);
  EXPECT_EQ(spike[8], 10.f);
  EXPECT_EQ(spike[10], 10.f);
  EXPECT_EQ(spike[7], 5.f);
  EXPECT_EQ(spike[11], 5.f);
  EXPECT_EQ(spike[6], 1.f);
  EXPECT_EQ(spike[12], 1.f);

  std::vector<float> ones(9, 1.f);
  Smooth_Profile(ones, 9, 3);
  for (float v : ones) EXPECT_FLOAT_EQ(v, 1.f);

  // Passes compound; with out, y stays and out gets the last pass.
  std::vector<float> y(15);
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = static_cast<float>((i * 7) % 5) + 0.25f * static_cast<float>(i);
  const std::vector<float> y0 = y;
  std::vector<float> twice = y;
  Smooth_Profile(twice, 15, 1);
  Smooth_Profile(twice, 15, 1);
  std::vector<float> out(15, -1.f);
  Smooth_Profile(y, 15, 2, out);
  EXPECT_EQ(y, y0);
  EXPECT_EQ(out, twice);
  Smooth_Profile(y, 15, 2);
  EXPECT_EQ(y, twice);

  std::vector<float> untouched(15, -1.f);
  Smooth_Profile(y, 15, 0, untouched);
  EXPECT_EQ(untouched, std::vector<float>(15, -1.f));
  std::vector<float> short_profile = {1.f, 5.f, 1.f, 5.f, 1.f};
  Smooth_Profile(short_profile, 5, 1);
  EXPECT_EQ(short_profile, (std::vector<float>{1.f, 5.f, 1.f, 5.f, 1.f}));
}

TEST(SegmentPoints, HorizontalVerticalAndOblique) {
  Matrix<float> pts(2, 7, 9.f);
  Segment_Points_2D({0.f, 0.f}, {4.f, 0.f}, 5, pts);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_FLOAT_EQ(pts(0, k), static_cast<float>(k));
    EXPECT_EQ(pts(1, k), 0.f);
  }
  EXPECT_EQ(pts(0, 5), 0.f);  // the whole array is cleared
  EXPECT_EQ(pts(1, 6), 0.f);

  Segment_Points_2D({2.f, 5.f}, {2.f, -1.f}, 4, pts);
  const float ys[] = {5.f, 3.f, 1.f, -1.f};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(pts(0, k), 2.f);
    EXPECT_FLOAT_EQ(pts(1, k), ys[k]);
  }

  struct Seg {
    std::array<float, 2> p1, p2;
  };
  // Both directions, and far from the origin as detector pixels are.
  const std::vector<Seg> segs = {{{0.f, 0.f}, {3.f, 4.f}},
                                 {{3.f, 4.f}, {0.f, 0.f}},
                                 {{-1.f, 2.f}, {5.f, -1.f}},
                                 {{2000.f, 1500.f}, {2003.f, 1504.f}},
                                 {{2047.5f, 12.25f}, {10.f, 2000.f}}};
  for (const auto& sg : segs) {
    SCOPED_TRACE(std::to_string(sg.p1[0]) + "," + std::to_string(sg.p1[1]));
    const int n = 6;
    Segment_Points_2D(sg.p1, sg.p2, n, pts);
    const double dx = sg.p2[0] - sg.p1[0], dy = sg.p2[1] - sg.p1[1];
    const double len = std::hypot(dx, dy);
    for (int k = 0; k < n; ++k) {
      const double f = static_cast<double>(k) / (n - 1);
      const auto uk = static_cast<std::size_t>(k);
      EXPECT_NEAR(pts(0, uk), sg.p1[0] + f * dx, 2e-3 + 2e-6 * len);
      EXPECT_NEAR(pts(1, uk), sg.p1[1] + f * dy, 2e-3 + 2e-6 * len);
    }
  }
}

TEST(SegmentPoints, DegenerateSegmentsGiveZeros) {
  Matrix<float> pts(2, 4, 7.f);
  Segment_Points_2D({1.f, 1.f}, {1.f, 1.f}, 4, pts);
  EXPECT_EQ(pts, Matrix<float>(2, 4, 0.f));
  pts.fill(7.f);
  Segment_Points_2D({1.f, 1.f}, {1.00005f, 1.00005f}, 4, pts);
  EXPECT_EQ(pts, Matrix<float>(2, 4, 0.f));
  pts.fill(7.f);
  Segment_Points_2D({0.f, 0.f}, {3.f, 3.f}, 1, pts);
  EXPECT_EQ(pts, Matrix<float>(2, 4, 0.f));
  Segment_Points_2D({0.f, 0.f}, {3.f, 3.f}, 2, pts);
  EXPECT_EQ(pts(0, 1), 3.f);
  EXPECT_EQ(pts(1, 1), 3.f);
  // More points than columns: cut to the array, the last column is p2.
  Segment_Points_2D({0.f, 0.f}, {3.f, 0.f}, 10, pts);
  EXPECT_EQ(pts(0, 3), 3.f);
}

}  // namespace
