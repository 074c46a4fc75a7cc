// Smoothing kernels and radix-2 transforms. The trigonometric recurrences run
// in double precision and each twiddle factor is rounded to float where it
// multiplies data, so the results match the single-precision program that
// wrote the efficiency files this module's users compare against.
#include "profile_tools/operations/profile_operations_kernels.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace plot::profile_tools {

void Smooth_5Point(float* y, std::size_t n, std::ptrdiff_t stride) noexcept {
  if (n < 5) return;
  // A rolling window of the input values replaces the work copy: the new
  // value of point i is formed from y(i-2) .. y(i+2) before any of them is
  // overwritten (only i-2 and i-1 have been, and their inputs are kept).
  auto at = [&](std::size_t i) -> float& { return y[static_cast<std::ptrdiff_t>(i) * stride]; };
  float m2 = at(0);
  float m1 = at(1);
  for (std::size_t i = 2; i + 2 < n; ++i) {
    const float c = at(i);
    const float p1 = at(i + 1);
    const float p2 = at(i + 2);
    at(i) = (12.0f * (m1 + p1) + (-3.0f * m2 + 17.0f * c - 3.0f * p2)) / 35.0f;
    m2 = m1;
    m1 = c;
  }
}

void Smooth_5Point(std::span<float> y) noexcept { Smooth_5Point(y.data(), y.size(), 1); }

void Complex_FFT_Pow2(std::span<float> data, int nn, int isign) noexcept {
  // 1-based indices as in the published method: d(i) is data[i - 1].
  float* d = data.data();
  auto D = [d](int i) -> float& { return d[i - 1]; };
  const int n = 2 * nn;
  int j = 1;
  for (int i = 1; i < n; i += 2) {
    if (j > i) {
      std::swap(D(j), D(i));
      std::swap(D(j + 1), D(i + 1));
    }
    int m = nn;
    while (m >= 2 && j > m) {
      j -= m;
      m /= 2;
    }
    j += m;
  }
  int mmax = 2;
  while (n > mmax) {
    const int istep = 2 * mmax;
    const double theta = 6.28318530717959 / static_cast<double>(isign * mmax);
    const double wtemp = std::sin(0.5 * theta);
    const double wpr = -2.0 * wtemp * wtemp;
    const double wpi = std::sin(theta);
    double wr = 1.0;
    double wi = 0.0;
    for (int m = 1; m < mmax; m += 2) {
      const float wrf = static_cast<float>(wr);
      const float wif = static_cast<float>(wi);
      for (int i = m; i <= n; i += istep) {
        const int jj = i + mmax;
        const float tempr = wrf * D(jj) - wif * D(jj + 1);
        const float tempi = wrf * D(jj + 1) + wif * D(jj);
        D(jj) = D(i) - tempr;
        D(jj + 1) = D(i + 1) - tempi;
        D(i) += tempr;
        D(i + 1) += tempi;
      }
      const double wr_old = wr;
      wr = wr * wpr - wi * wpi + wr;
      wi = wi * wpr + wr_old * wpi + wi;
    }
    mmax = istep;
  }
}

void Real_FFT_Pow2(std::span<float> data, int n, int isign) noexcept {
  float* d = data.data();
  auto D = [d](int i) -> float& { return d[i - 1]; };
  double theta = 3.141592653589793 / static_cast<double>(n / 2);
  const float c1 = 0.5f;
  float c2 = 0.0f;
  if (isign == 1) {
    c2 = -0.5f;
    Complex_FFT_Pow2(data, n / 2, 1);
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  const double wtemp = std::sin(0.5 * theta);
  const double wpr = -2.0 * wtemp * wtemp;
  const double wpi = std::sin(theta);
  double wr = 1.0 + wpr;
  double wi = wpi;
  for (int i = 2; i <= n / 4; ++i) {
    const int i1 = 2 * i - 1;
    const int i2 = i1 + 1;
    const int i3 = n + 3 - i2;
    const int i4 = i3 + 1;
    const float wrf = static_cast<float>(wr);
    const float wif = static_cast<float>(wi);
    const float h1r = c1 * (D(i1) + D(i3));
    const float h1i = c1 * (D(i2) - D(i4));
    const float h2r = -c2 * (D(i2) + D(i4));
    const float h2i = c2 * (D(i1) - D(i3));
    D(i1) = h1r + wrf * h2r - wif * h2i;
    D(i2) = h1i + wrf * h2i + wif * h2r;
    D(i3) = h1r - wrf * h2r + wif * h2i;
    D(i4) = -h1i + wrf * h2i + wif * h2r;
    const double wr_old = wr;
    wr = wr * wpr - wi * wpi + wr;
    wi = wi * wpr + wr_old * wpi + wi;
  }
  const float h = D(1);
  if (isign == 1) {
    D(1) = h + D(2);
    D(2) = h - D(2);
  } else {
    D(1) = c1 * (h + D(2));
    D(2) = c1 * (h - D(2));
    Complex_FFT_Pow2(data, n / 2, -1);
  }
}

void Smooth_FFT_Window(std::span<float> y, int n, float pts) {
  // A one-point profile has no neighbour to take its end value from: it is
  // left as it is.
  if (n < 2 || static_cast<std::size_t>(n) > y.size()) return;
  const auto t = static_cast<long long>(static_cast<float>(2 * n) + 2.0f * pts);
  int m = 2;
  while (m < t) m *= 2;
  const int L = m / 2;
  std::vector<float> z(static_cast<std::size_t>(m), 0.0f);
  std::copy_n(y.begin(), n, z.begin());
  float c = pts / static_cast<float>(m);
  c = c * c;
  const std::span<float> zs(z);
  Real_FFT_Pow2(zs, L, 1);
  const auto Lf = static_cast<float>(L);
  z[0] = z[0] / Lf;
  float f = 1.0f;
  for (int k = 1; k <= L / 2 - 1; ++k) {
    const auto i = static_cast<std::size_t>(2 * k);
    if (std::fabs(f) <= 1e-8f) {
      z[i] = 0.0f;
      z[i + 1] = 0.0f;
    } else {
      const auto kf = static_cast<float>(k);
      f = std::max(0.0f, (1.0f - c * kf * kf) / Lf);
      z[i] *= f;
      z[i + 1] *= f;
    }
  }
  z[1] = z[1] * std::max(0.0f, (1.0f - 0.25f * pts * pts) / Lf);
  Real_FFT_Pow2(zs, L, -1);
  for (int j = 1; j < n - 1; ++j) y[static_cast<std::size_t>(j)] = 2.0f * z[static_cast<std::size_t>(j)];
  y[0] = y[1];
  y[static_cast<std::size_t>(n - 1)] = y[static_cast<std::size_t>(n - 2)];
}

}  // namespace plot::profile_tools
