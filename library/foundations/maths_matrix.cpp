// Vector and matrix utilities of the maths module (see maths_matrix.h).
// All sums are single precision, as the callers' tables were built with.
// Stable norm after J. L. Blue, ACM TOMS 4 (1978) 15-23.
#include "foundations/maths_matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tavelox::maths {

float Stable_Vector_Norm(int n, std::span<const float> x) noexcept {
  if (n <= 0) return 0.0f;
  const std::size_t count = std::min(static_cast<std::size_t>(n), x.size());
  if (count == 0) return 0.0f;
  // Squares of components above r_large (divided by n) or below r_small would
  // overflow or underflow single precision; they are summed scaled by the
  // running maximum of their class instead.
  constexpr float r_small = 3.834e-20f;
  constexpr float r_large = 1.304e19f;
  const float a_large = r_large / static_cast<float>(count);
  float s_large = 0.0f, s_mid = 0.0f, s_small = 0.0f;
  float m_large = 0.0f, m_small = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const float a = std::fabs(x[i]);
    if (a > r_small) {
      if (a < a_large) {
        s_mid += a * a;
      } else if (a > m_large) {
        const float q = m_large / a;
        s_large = 1.0f + s_large * q * q;
        m_large = a;
      } else {
        const float q = a / m_large;
        s_large += q * q;
      }
    } else if (a > m_small) {
      const float q = m_small / a;
      s_small = 1.0f + s_small * q * q;
      m_small = a;
    } else if (a != 0.0f) {
      const float q = a / m_small;
      s_small += q * q;
    }
  }
  if (s_large != 0.0f) return m_large * std::sqrt(s_large + (s_mid / m_large) / m_large);
  if (s_mid != 0.0f) {
    if (s_mid >= m_small) return std::sqrt(s_mid * (1.0f + (m_small / s_mid) * (m_small * s_small)));
    return std::sqrt(m_small * (s_mid / m_small + m_small * s_small));
  }
  return m_small * std::sqrt(s_small);
}

namespace {

// Strict comparison keeps the first of equal extremes; a NaN never compares.
template <typename T, typename Better>
int position_of(std::span<const T> v, T start, Better better) noexcept {
  T best = start;
  int pos = 1;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (better(v[i], best)) {
      best = v[i];
      pos = static_cast<int>(i + 1);
    }
  }
  return pos;
}

template <typename T>
int bisect(std::span<const T> table, int n, T x) noexcept {
  if (n <= 0 || table.empty()) return 0;
  const int count = static_cast<int>(std::min(static_cast<std::size_t>(n), table.size()));
  const T first = table[0];
  const T last = table[static_cast<std::size_t>(count - 1)];
  const bool ascending = !(last < first);
  if (ascending) {
    if (x <= first) return 1;
    if (x >= last) return count;
  } else {
    if (x >= first) return 1;
    if (x <= last) return count;
  }
  // Invariant: x lies beyond table(lo) and not beyond table(hi) in the
  // table's direction; lo and hi are 1-based, the ends 0 and count + 1 virtual.
  int lo = 0;
  int hi = count + 1;
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if ((x > table[static_cast<std::size_t>(mid - 1)]) == ascending) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// w = G v over the rows and columns of G, dotted with u; single precision.
template <typename TU, typename TV, typename M>
float metric_product(std::span<const TU> u, std::span<const TV> v, const M& g) noexcept {
  using S = detail::MatrixShape<M>;
  const std::size_t n = v.size();
  if (u.size() != n || S::rows(g) * S::cols(g) != n * n) return kMetricSizeMismatch;
  float sum = 0.0f;
  for (std::size_t i = 0; i < S::rows(g); ++i) {
    float w = 0.0f;
    for (std::size_t j = 0; j < S::cols(g); ++j) w += S::at(g, i, j) * static_cast<float>(v[j]);
    sum += static_cast<float>(u[i]) * w;
  }
  return sum;
}

template <typename TV, typename M>
float metric_norm(std::span<const TV> v, const M& g) noexcept {
  const float s = metric_product<TV, TV>(v, v, g);
  return s == kMetricSizeMismatch ? s : std::sqrt(s);
}

}  // namespace

int Position_of_Max_I(std::span<const int> v) noexcept {
  return position_of<int>(v, std::numeric_limits<int>::min(), [](int a, int b) { return a > b; });
}
int Position_of_Max_R(std::span<const float> v) noexcept {
  return position_of<float>(v, -std::numeric_limits<float>::infinity(), [](float a, float b) { return a > b; });
}
int Position_of_Min_I(std::span<const int> v) noexcept {
  return position_of<int>(v, std::numeric_limits<int>::max(), [](int a, int b) { return a < b; });
}
int Position_of_Min_R(std::span<const float> v) noexcept {
  return position_of<float>(v, std::numeric_limits<float>::infinity(), [](float a, float b) { return a < b; });
}

int Bisect_Table_N(std::span<const float> table, int n, float x) noexcept { return bisect<float>(table, n, x); }

bool Table_Is_Monotone(std::span<const float> table, int n) noexcept {
  const int count = static_cast<int>(std::min(static_cast<std::size_t>(std::max(n, 0)), table.size()));
  if (count == 0) return true;
  if (std::isnan(table[0])) return false;
  bool up = true, down = true;
  for (std::size_t i = 1; i < static_cast<std::size_t>(count); ++i) {
    up = up && table[i - 1] <= table[i];
    down = down && table[i - 1] >= table[i];
  }
  return up || down;
}

int Locate_In_Monotone_Table(std::span<const float> table, int n, float x, int hint) noexcept {
  const int count = static_cast<int>(std::min(static_cast<std::size_t>(std::max(n, 0)), table.size()));
  // The ends, and a value that is not a number, as the bisection takes them.
  if (count < 2 || hint < 1 || std::isnan(x)) return bisect<float>(table, n, x);
  const float first = table[0];
  const float last = table[static_cast<std::size_t>(count - 1)];
  const bool ascending = !(last < first);
  if (ascending ? (x <= first || x >= last) : (x >= first || x <= last)) return bisect<float>(table, n, x);
  // beyond(m): x lies beyond table(m) in the table's direction. On a
  // monotone table it holds up to one position, the one sought, and not
  // after it; here beyond(1) holds and beyond(count) does not.
  const auto beyond = [&](int m) { return (x > table[static_cast<std::size_t>(m - 1)]) == ascending; };
  // From the hint outwards by steps that double, to a pair with beyond(lo)
  // and not beyond(hi); then halves between them.
  int lo = 1, hi = count;
  const int h = std::min(hint, count);
  if (beyond(h)) {
    lo = h;
    for (int step = 1;; step *= 2) {
      const int m = lo + step;
      if (m >= count) break;
      if (!beyond(m)) {
        hi = m;
        break;
      }
      lo = m;
    }
  } else {
    hi = h;
    for (int step = 1;; step *= 2) {
      const int m = hi - step;
      if (m <= 1) break;
      if (beyond(m)) {
        lo = m;
        break;
      }
      hi = m;
    }
  }
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (beyond(mid))
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

int Bisect_Table_N_I(std::span<const int> table, int n, int x) noexcept { return bisect<int>(table, n, x); }

std::pair<int, int> Table_Range_Within(std::span<const float> table, float low, float high) noexcept {
  if (std::isnan(low) || std::isnan(high)) return {1, 0};
  return {1 + static_cast<int>(std::lower_bound(table.begin(), table.end(), low) - table.begin()),
          static_cast<int>(std::upper_bound(table.begin(), table.end(), high) - table.begin())};
}

std::vector<float> Reduce_To_Unit_Cell_Vec(std::span<const float> v) {
  std::vector<float> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = Reduce_To_Unit_Cell(v[i]);
  return out;
}

float Metric_Norm_I(std::span<const int> v, const Matrix<float>& g) noexcept { return metric_norm<int>(v, g); }
float Metric_Norm_R(std::span<const float> v, const Matrix<float>& g) noexcept { return metric_norm<float>(v, g); }
float Metric_Norm_I(std::span<const int> v, const Mat3<float>& g) noexcept { return metric_norm<int>(v, g); }
float Metric_Norm_R(std::span<const float> v, const Mat3<float>& g) noexcept { return metric_norm<float>(v, g); }
float Metric_Scalar_I(std::span<const int> u, std::span<const int> v, const Matrix<float>& g) noexcept {
  return metric_product<int, int>(u, v, g);
}
float Metric_Scalar_R(std::span<const float> u, std::span<const float> v, const Matrix<float>& g) noexcept {
  return metric_product<float, float>(u, v, g);
}
float Metric_Scalar_I(std::span<const int> u, std::span<const int> v, const Mat3<float>& g) noexcept {
  return metric_product<int, int>(u, v, g);
}
float Metric_Scalar_R(std::span<const float> u, std::span<const float> v, const Mat3<float>& g) noexcept {
  return metric_product<float, float>(u, v, g);
}

void Polar_Angle_dp(double y, double x, double& angle, std::optional<bool> deg) noexcept {
  constexpr double half_pi = std::numbers::pi / 2.0;
  constexpr double small = static_cast<double>(1.0e-5f);
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  double e = 0.0;
  if (ax < small) {
    if (ay < small) {
      angle = 0.0;
      return;
    }
    e = half_pi;
  } else {
    const double f = ax > ay ? std::atan(ay / ax) : half_pi - std::atan(ax / ay);
    e = x < 0.0 ? std::numbers::pi - f : f;
  }
  angle = y < 0.0 ? -e : e;
  if (deg.has_value()) angle *= kDegPerRad;
}

void Polar_Angle_sp(float y, float x, float& angle, std::optional<bool> deg) noexcept {
  constexpr double half_pi = std::numbers::pi / 2.0;
  const float ax = std::fabs(x);
  const float ay = std::fabs(y);
  float e = 0.0f;
  if (ax < 1.0e-5f) {
    if (ay < 1.0e-5f) {
      angle = 0.0f;
      return;
    }
    e = static_cast<float>(half_pi);
  } else {
    const float f = ax > ay ? static_cast<float>(std::atan(static_cast<double>(ay / ax)))
                            : static_cast<float>(half_pi - std::atan(static_cast<double>(ax / ay)));
    e = x < 0.0f ? static_cast<float>(std::numbers::pi - static_cast<double>(f)) : f;
  }
  angle = y < 0.0f ? -e : e;
  if (deg.has_value()) angle = static_cast<float>(static_cast<double>(angle) * kDegPerRad);
}

}  // namespace tavelox::maths
