// Fourier low-pass filtering of a profile: in-place radix-2 transforms of
// complex and real single-precision data (twiddles advanced by the
// trigonometric recurrence in double precision, one sine per block size) and
// the parabolic window of the cycle's smoothing step. Nothing is allocated.
#include <cmath>
#include <cstddef>
#include <span>
#include <utility>

#include "refine/analysis/analysis.h"
#include "refine/job/job_front_end.h"

namespace refine::analysis {
namespace {

constexpr double kTwoPi = 6.28318530717958647692;
constexpr double kPi = 3.14159265358979323846;

bool is_power_of_two(long long v) noexcept { return v > 0 && (v & (v - 1)) == 0; }

// The transform itself, on data[0 .. 2nn-1] (checked by the callers).
void complex_transform(float* data, std::size_t nn, int isign) noexcept {
  const std::size_t n = nn << 1;
  // Bit-reversal reordering of the pairs.
  std::size_t j = 0;
  for (std::size_t i = 0; i < n; i += 2) {
    if (j > i) {
      std::swap(data[j], data[i]);
      std::swap(data[j + 1], data[i + 1]);
    }
    std::size_t m = nn;
    while (m >= 2 && j >= m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  // Butterflies for block sizes 2, 4, ... 2nn (counted in reals).
  std::size_t mmax = 2;
  while (n > mmax) {
    const std::size_t istep = mmax << 1;
    const double theta = kTwoPi / (static_cast<double>(isign) * static_cast<double>(mmax));
    const double wtemp = std::sin(0.5 * theta);
    const double wpr = -2.0 * wtemp * wtemp;
    const double wpi = std::sin(theta);
    double wr = 1.0;
    double wi = 0.0;
    for (std::size_t m = 0; m < mmax; m += 2) {
      const float fr = static_cast<float>(wr);
      const float fi = static_cast<float>(wi);
      for (std::size_t i = m; i < n; i += istep) {
        const std::size_t k = i + mmax;
        const float tempr = fr * data[k] - fi * data[k + 1];
        const float tempi = fr * data[k + 1] + fi * data[k];
        data[k] = data[i] - tempr;
        data[k + 1] = data[i + 1] - tempi;
        data[i] += tempr;
        data[i + 1] += tempi;
      }
      const double wt = wr;
      wr = wt * wpr - wi * wpi + wr;
      wi = wi * wpr + wt * wpi + wi;
    }
    mmax = istep;
  }
}

}  // namespace

bool Complex_FFT_Pow2(std::span<float> data, int nn, int isign) noexcept {
  if (!is_power_of_two(nn) || data.size() < 2 * static_cast<std::size_t>(nn)) return false;
  complex_transform(data.data(), static_cast<std::size_t>(nn), isign >= 0 ? 1 : -1);
  return true;
}

bool Real_FFT_Pow2(std::span<float> data, int n, int isign) noexcept {
  if (n < 2 || !is_power_of_two(n) || data.size() < static_cast<std::size_t>(n)) return false;
  float* d = data.data();
  const std::size_t half = static_cast<std::size_t>(n) >> 1;
  const bool forward = isign == 1;
  double theta = kPi / static_cast<double>(half);
  const float c1 = 0.5f;
  float c2 = 0.5f;
  if (forward) {
    c2 = -0.5f;
    complex_transform(d, half, 1);
  } else {
    theta = -theta;
  }
  const double wtemp0 = std::sin(0.5 * theta);
  const double wpr = -2.0 * wtemp0 * wtemp0;
  const double wpi = std::sin(theta);
  double wr = 1.0 + wpr;
  double wi = wpi;
  // Points i and n/2 + 2 - i (1-based) combined, i = 2 .. n/4.
  const std::size_t quarter = static_cast<std::size_t>(n) >> 2;
  for (std::size_t i = 2; i <= quarter; ++i) {
    const std::size_t i1 = 2 * i - 2;                                // 0-based real of point i
    const std::size_t i2 = i1 + 1;
    const std::size_t i3 = static_cast<std::size_t>(n) + 2 - 2 * i;  // 0-based real of point n/2+2-i
    const std::size_t i4 = i3 + 1;
    const float fr = static_cast<float>(wr);
    const float fi = static_cast<float>(wi);
    const float h1r = c1 * (d[i1] + d[i3]);
    const float h1i = c1 * (d[i2] - d[i4]);
    const float h2r = -c2 * (d[i2] + d[i4]);
    const float h2i = c2 * (d[i1] - d[i3]);
    d[i1] = h1r + fr * h2r - fi * h2i;
    d[i2] = h1i + fr * h2i + fi * h2r;
    d[i3] = h1r - fr * h2r + fi * h2i;
    d[i4] = -h1i + fr * h2i + fi * h2r;
    const double wt = wr;
    wr = wt * wpr - wi * wpi + wr;
    wi = wi * wpr + wt * wpi + wi;
  }
  const float h1r = d[0];
  if (forward) {
    d[0] = h1r + d[1];
    d[1] = h1r - d[1];
  } else {
    d[0] = c1 * (h1r + d[1]);
    d[1] = c1 * (h1r - d[1]);
    complex_transform(d, half, -1);
  }
  return true;
}

long long Fourier_Filter_Padded_Length(int n, float w) noexcept {
  constexpr long long kLimit = 1LL << 30;
  // trunc(n + 2w), computed wide so that a huge window cannot overflow; a
  // window that is not a number pads nothing.
  const double target = std::isnan(w) ? static_cast<double>(n) : std::trunc(static_cast<double>(n) + 2.0 * w);
  long long L = 2;
  while (static_cast<double>(L) < target) {
    L *= 2;
    if (L > kLimit) return 0;
  }
  return L;
}

bool Filter_Pattern_FFT(std::span<float> y, int n, float w, int /*unused*/, int capacity) {
  if (n <= 0) return true;
  const long long held = static_cast<long long>(y.size());
  const long long cap = capacity < held ? capacity : held;
  const long long L = Fourier_Filter_Padded_Length(n, w);
  if (L == 0 || L > cap || n > cap) {
    job::Stop_Warning_Message("=> Too many points for Fourier filtering!", 1);
    return false;
  }
  const auto len = static_cast<std::size_t>(L);
  for (std::size_t i = static_cast<std::size_t>(n); i < len; ++i) y[i] = 0.0f;
  Real_FFT_Pow2(y, static_cast<int>(L), 1);

  const std::size_t m = len / 2;
  const float fm = static_cast<float>(m);
  const float wf = std::isnan(w) ? 0.0f : w;
  const float c = (wf / static_cast<float>(L)) * (wf / static_cast<float>(L));
  // The zero-frequency term stays apart from the Nyquist term: summing the
  // two would double a constant and zero it at every other point.
  y[0] = y[0] / fm;
  float factor = 1.0f;
  for (std::size_t k = 1; k < m; ++k) {
    const std::size_t re = 2 * k;
    if (std::fabs(factor) <= 1.0e-8f) {
      y[re] = 0.0f;
      y[re + 1] = 0.0f;
      continue;
    }
    const float kk = static_cast<float>(k);
    factor = std::fmax(0.0f, (1.0f - c * kk * kk) / fm);
    y[re] *= factor;
    y[re + 1] *= factor;
  }
  y[1] *= std::fmax(0.0f, (1.0f - 0.25f * wf * wf) / fm);
  Real_FFT_Pow2(y, static_cast<int>(L), -1);
  return true;
}

}  // namespace refine::analysis
