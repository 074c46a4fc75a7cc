// Density-map statistics and the point interpolation formulas. The sums run
// in double: in 32 bits s2/n - mean^2 of a map of large values with a small
// spread cancels to noise.
#include <algorithm>
#include <cmath>

#include "patterns/maps/maps.h"

namespace tavelox::maps {

void Calc_Rho_Statistics(const Map_View& Rho, float& maximum, float& minimum, float& mean, float& sigma) noexcept {
  Clear_Error_Maps();
  const std::size_t n = Rho.points();
  if (n == 0) {
    set_error(Maps_Error, Maps_Error_Text, "Some dimension on Rho is zero");
    return;
  }
  if (Rho.values.size() < n) {
    set_error(Maps_Error, Maps_Error_Text, "Rho holds fewer values than its dimensions in Calc_Rho_Statistics");
    return;
  }
  const std::span<const float> v = Rho.values.first(n);
  float vmax = v[0];
  float vmin = v[0];
  double s1 = 0.0;
  for (const float x : v) {
    vmax = std::max(vmax, x);
    vmin = std::min(vmin, x);
    s1 += x;
  }
  const double m = s1 / static_cast<double>(n);
  // Second pass about the mean: exact to rounding whatever the offset of the map.
  double s2 = 0.0;
  for (const float x : v) {
    const double d = static_cast<double>(x) - m;
    s2 += d * d;
  }
  maximum = vmax;
  minimum = vmin;
  mean = static_cast<float>(m);
  sigma = static_cast<float>(std::sqrt(std::max(s2 / static_cast<double>(n), 0.0)));
}

float Interpolate_Linear(float t, float a, float b) noexcept { return (1.0f - t) * a + t * b; }

float Interpolate_Bilinear(float t, float u, float f00, float f01, float f10, float f11) noexcept {
  return f00 + t * (f10 - f00) + u * ((f01 - f00) + t * (f00 - f01 - f10 + f11));
}

float Interpolate_Trilinear(float t, float u, float w, float f000, float f001, float f010, float f011, float f100,
                            float f101, float f110, float f111) noexcept {
  const float a = Interpolate_Bilinear(t, u, f000, f010, f100, f110);
  const float b = Interpolate_Bilinear(t, u, f001, f011, f101, f111);
  return Interpolate_Linear(w, a, b);
}

}  // namespace tavelox::maps
