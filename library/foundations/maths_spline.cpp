// Cubic splines, profile smoothing and segment points, in single precision as
// the pattern readers and the background search expect. The tridiagonal
// system of the spline is solved by one forward and one backward sweep.
// No error state is used.
#include "foundations/maths_spline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavelox::maths {

namespace {

std::size_t common_count(int n, std::initializer_list<std::size_t> sizes) noexcept {
  if (n <= 0) return 0;
  return std::min(static_cast<std::size_t>(n), std::min(sizes));
}

// Forward and backward sweeps. The start is given as (y2(1), u(1)) and the
// end as (qn, un); u holds n work values.
void solve_curvatures(std::span<const float> x, std::span<const float> y, std::size_t n, float y2_first,
                      float u_first, float qn, float un, std::span<float> y2, std::span<float> u) noexcept {
  y2[0] = y2_first;
  u[0] = u_first;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const float p = sig * y2[i - 1] + 2.0f;
    y2[i] = (sig - 1.0f) / p;
    u[i] = (6.0f * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
                (x[i + 1] - x[i - 1]) -
            sig * u[i - 1]) /
           p;
  }
  y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0f);
  for (std::size_t k = n - 1; k-- > 0;) y2[k] = y2[k] * y2[k + 1] + u[k];
}

// Runs the sweeps with a work vector on the stack for the usual short tables.
template <typename Setup>
void with_work(std::size_t n, Setup&& run) {
  constexpr std::size_t kLocal = 256;
  if (n <= kLocal) {
    std::array<float, kLocal> u{};
    run(std::span<float>(u.data(), n));
  } else {
    std::vector<float> u(n);
    run(std::span<float>(u));
  }
}

float spline_at(std::span<const float> x, std::span<const float> y, std::span<const float> y2, std::size_t n,
                float x0) noexcept {
  std::size_t klo = 0;
  std::size_t khi = n - 1;
  while (khi - klo > 1) {
    const std::size_t k = (khi + klo) / 2;
    if (x[k] > x0) {
      khi = k;
    } else {
      klo = k;
    }
  }
  const float h = x[khi] - x[klo];
  // Coincident knots have no cubic between them; their ordinate is the answer.
  if (h == 0.0f) return y[klo];
  const float a = (x[khi] - x0) / h;
  const float b = (x0 - x[klo]) / h;
  return a * y[klo] + b * y[khi] + h * h * ((a * a * a - a) * y2[klo] + (b * b * b - b) * y2[khi]) / 6.0f;
}

}  // namespace

void Spline_Curvatures(std::span<const float> x, std::span<const float> y, int n, float yp1, float ypn,
                       std::span<float> y2) {
  const std::size_t m = common_count(n, {x.size(), y.size(), y2.size()});
  if (m == 0) return;
  if (m == 1) {
    y2[0] = 0.0f;
    return;
  }
  float y2_first = 0.0f;
  float u_first = 0.0f;
  if (!(yp1 > kNaturalEndSlope)) {
    y2_first = -0.5f;
    u_first = (3.0f / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - yp1);
  }
  float qn = 0.0f;
  float un = 0.0f;
  if (!(ypn > kNaturalEndSlope)) {
    qn = 0.5f;
    un = (3.0f / (x[m - 1] - x[m - 2])) * (ypn - (y[m - 1] - y[m - 2]) / (x[m - 1] - x[m - 2]));
  }
  with_work(m, [&](std::span<float> u) { solve_curvatures(x, y, m, y2_first, u_first, qn, un, y2, u); });
}

void Spline_Curvatures_Secant(std::span<const float> x, std::span<const float> y, int n, std::span<float> y2) {
  const std::size_t m = common_count(n, {x.size(), y.size(), y2.size()});
  if (m == 0) return;
  if (m == 1) {
    y2[0] = 0.0f;
    return;
  }
  with_work(m, [&](std::span<float> u) { solve_curvatures(x, y, m, -0.5f, 0.0f, 0.5f, 0.0f, y2, u); });
}

void Spline_Value(std::span<const float> x, std::span<const float> y, std::span<const float> y2, int n, float x0,
                  float& value) noexcept {
  const std::size_t m = common_count(n, {x.size(), y.size(), y2.size()});
  if (m == 0) return;
  if (m == 1) {
    value = y[0];
    return;
  }
  value = spline_at(x, y, y2, m, x0);
}

void Spline_Slopes(std::span<const float> x, std::span<const float> y, int n, std::span<const float> y2,
                   std::span<float> slopes) noexcept {
  const std::size_t m = common_count(n, {x.size(), y.size(), y2.size(), slopes.size()});
  if (m < 2) return;
  float h = 0.0f;
  for (std::size_t i = 0; i < m; ++i) {
    if (i + 1 < m) h = x[i + 1] - x[i];
    const float half = 0.5f * h;
    slopes[i] = (spline_at(x, y, y2, m, x[i] + half) - spline_at(x, y, y2, m, x[i] - half)) / h;
  }
}

namespace {

// One smoothing pass in place. Each new value needs the old values up to
// three places back, which are kept in a small window as the pass overwrites
// them; this gives the same numbers as writing into a second array.
void smooth_pass(std::span<float> y) noexcept {
  const std::size_t n = y.size();
  const float y1 = y[0], y2 = y[1], y3 = y[2], y4 = y[3], y5 = y[4], y6 = y[5];
  const float t1 = (10.0f * y2 + 5.0f * y3 + y4) * 0.0625f;
  const float t2 = (10.0f * (y1 + y3) + 5.0f * y4 + y5) / 26.0f;
  const float t3 = (10.0f * (y2 + y4) + 5.0f * (y1 + y5) + y6) / 31.0f;
  // Old values of the three points behind j, and the tail values needed by
  // the last three formulas, are taken before anything there is overwritten.
  const float yn = y[n - 1], yn1 = y[n - 2], yn2 = y[n - 3], yn3 = y[n - 4], yn4 = y[n - 5], yn5 = y[n - 6];
  float back3 = y1, back2 = y2, back1 = y3;
  for (std::size_t j = 3; j + 3 < n; ++j) {
    const float old = y[j];
    y[j] = ((back3 + y[j + 3]) + 5.0f * (back2 + y[j + 2]) + 10.0f * (back1 + y[j + 1])) * 0.03125f;
    back3 = back2;
    back2 = back1;
    back1 = old;
  }
  y[0] = t1;
  y[1] = t2;
  y[2] = t3;
  y[n - 3] = (10.0f * (yn1 + yn3) + 5.0f * (yn + yn4) + yn5) / 31.0f;
  y[n - 2] = (10.0f * (yn + yn2) + 5.0f * yn3 + yn4) / 26.0f;
  y[n - 1] = (10.0f * yn1 + 5.0f * yn2 + yn3) * 0.0625f;
}

}  // namespace

void Smooth_Profile(std::span<float> y, int n, int passes, std::optional<std::span<float>> out) noexcept {
  if (passes < 1 || n < 6) return;
  std::size_t m = std::min(static_cast<std::size_t>(n), y.size());
  if (out) m = std::min(m, out->size());
  if (m < 6) return;
  std::span<float> work = y.first(m);
  if (out) {
    std::copy_n(y.begin(), m, out->begin());
    work = out->first(m);
  }
  for (int pass = 0; pass < passes; ++pass) smooth_pass(work);
}

void Segment_Points_2D(const std::array<float, 2>& p1, const std::array<float, 2>& p2, int n,
                       Matrix<float>& points) noexcept {
  points.fill(0.0f);
  if (n <= 1 || points.rows() < 2) return;
  const std::size_t m = std::min(static_cast<std::size_t>(n), points.cols());
  if (m < 2) return;
  const float x1 = p1[0], y1 = p1[1], x2 = p2[0], y2 = p2[1];
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (!(d > 1.0e-4f)) return;
  points(0, 0) = x1;
  points(1, 0) = y1;
  points(0, m - 1) = x2;
  points(1, m - 1) = y2;
  if (m == 2) return;
  const auto intervals = static_cast<float>(m - 1);
  if (std::fabs(dy) <= 1.0e-4f) {
    const float step = std::fabs(dx) / intervals;
    for (std::size_t k = 1; k + 1 < m; ++k) {
      points(0, k) = x2 > x1 ? points(0, k - 1) + step : points(0, k - 1) - step;
      points(1, k) = y1;
    }
  } else if (std::fabs(dx) <= 1.0e-4f) {
    const float step = std::fabs(dy) / intervals;
    for (std::size_t k = 1; k + 1 < m; ++k) {
      points(0, k) = x1;
      points(1, k) = y2 > y1 ? points(1, k - 1) + step : points(1, k - 1) - step;
    }
  } else {
    // The point at distance f*d from p1 towards p2. Solving the line's
    // quadratic for it in single precision (as the routine once did) cancels
    // away the digits of coordinates in the thousands, leaving points a
    // sizeable part of a pixel off a short segment; the direct form is exact
    // to rounding.
    for (std::size_t k = 1; k + 1 < m; ++k) {
      const float f = static_cast<float>(k) / intervals;
      points(0, k) = x1 + f * dx;
      points(1, k) = y1 + f * dy;
    }
  }
}

}  // namespace tavelox::maths
