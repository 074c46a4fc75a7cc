// Find_Peaks_In_Zone: twice five-point-smoothed intensities, their five-point
// derivative, a sign change from positive to non-positive and the counting
// test on the smoothed values; the peaks are appended to Found_Peaks.
#include <cmath>
#include <vector>

#include "plot/profile_tools/search/profile_search.h"

namespace plot::profile_tools {

namespace {

// Quadratic five-point least-squares smoothing (-3, 12, 17, 12, -3) / 35 of
// the whole array from its input values; the two end points of each side stay.
void smooth_5point(std::vector<float>& y, std::vector<float>& w) {
  const std::size_t n = y.size();
  if (n < 5) return;
  w = y;
  for (std::size_t i = 2; i + 2 < n; ++i)
    w[i] = (12.0f * (y[i - 1] + y[i + 1]) + (-3.0f * y[i - 2] + 17.0f * y[i] - 3.0f * y[i + 2])) / 35.0f;
  y.swap(w);
}

}  // namespace

bool Zone_Counts_Test(float s_m2, float s_m1, float s0, float s_p1, float s_p2) noexcept {
  const float sum = s_m2 + s_m1 + s0 + s_p1 + s_p2;
  return sum - 2.5f * (s_m2 + s_p2) > std::sqrt(sum);
}

void Find_Peaks_In_Zone(const tavelox::patterns::Diffraction_Pattern_Type& profile, float xmin, float xmax,
                        int& status, std::string& message) {
  status = -1;
  const int n = std::max(0, std::min({profile.Npts, static_cast<int>(profile.X.size()),
                                      static_cast<int>(profile.Y.size())}));
  const auto x = [&](int i) { return profile.X[static_cast<std::size_t>(i - 1)]; };
  const auto y = [&](int i) { return profile.Y[static_cast<std::size_t>(i - 1)]; };
  if (n == 0 || xmin > x(n) || x(1) > xmax) {
    message = "Zone of peak detection out of range";
    return;
  }
  int a = 0, b = 0;
  for (int i = 1; i <= n; ++i)
    if (x(i) >= xmin) {
      a = i;
      break;
    }
  for (int i = n; i >= 1; --i)
    if (x(i) <= xmax) {
      b = i;
      break;
    }
  if (a == 0 || b == 0 || b - a < 9) {
    message = "Number of points < 10";
    return;
  }
  std::vector<float> s(profile.Y.begin(), profile.Y.begin() + n), work;
  smooth_5point(s, work);
  smooth_5point(s, work);
  std::vector<float> d = s;
  for (int k = a + 3; k <= b - 2; ++k) d[static_cast<std::size_t>(k - 1)] = Zone_Derivative(s, static_cast<std::size_t>(k - 1));
  const auto S = [&](int i) { return s[static_cast<std::size_t>(i - 1)]; };
  const auto D = [&](int i) { return d[static_cast<std::size_t>(i - 1)]; };
  Found_Peaks_Table& table = Found_Peaks();
  for (int j = a + 3; j <= b - 2; ++j) {
    // At j = b-2 the next derivative is the one the stencil gives at b-1
    // (inside the profile as long as b+1 <= n), not the smoothed value.
    const float next = (j + 1 <= b - 2 || j + 3 > n) ? D(j + 1) : Zone_Derivative(s, static_cast<std::size_t>(j));
    if (!(D(j) > 0.0f && next <= 0.0f)) continue;
    if (!Zone_Counts_Test(S(j - 2), S(j - 1), S(j), S(j + 1), S(j + 2))) continue;
    if (N_Found_Peaks() >= kMaxSearchMarks) {
      message = "Max num. peaks";
      return;
    }
    const int p = (y(j + 1) > y(j) && y(j + 1) > y(j + 2)) ? j + 1 : j;
    const auto e = static_cast<std::size_t>(N_Found_Peaks());
    table.Position[e] = x(p);
    table.Intensity[e] = y(p);
    ++N_Found_Peaks();
  }
  status = 0;
}

}  // namespace plot::profile_tools
