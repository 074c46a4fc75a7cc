// Shared pieces of the Fourier-transform tests: random and reproducible
// inputs, and direct transforms in double precision.
#ifndef TAVELOX_SCATTERING_TESTS_TEST_FFT_SUPPORT_H
#define TAVELOX_SCATTERING_TESTS_TEST_FFT_SUPPORT_H

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace tavelox::fft::test {

using CF = std::complex<float>;
using CD = std::complex<double>;

inline std::vector<CF> random_complex(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<CF> v(n);
  for (auto& z : v) z = CF(u(gen), u(gen));
  return v;
}

// The input of scripts/scattering/fft_benchmark_reference.py: a 64-bit linear
// congruential sequence started at n, 24 bits per part, exact in float.
inline std::vector<CF> lcg_input(std::size_t n) {
  std::vector<CF> v(n);
  std::uint64_t s = n;
  for (auto& z : v) {
    s = 6364136223846793005ULL * s + 1442695040888963407ULL;
    const auto re = static_cast<float>(s >> 40) / 16777216.0f - 0.5f;
    const auto im = static_cast<float>((s >> 16) & 0xFFFFFFULL) / 16777216.0f - 0.5f;
    z = CF(re, im);
  }
  return v;
}

// Direct transform of one line in double: sum_j x(j) exp(sign 2 pi i jk/n) * scale.
inline std::vector<CD> direct_dft(const std::vector<CF>& x, int sign, double scale) {
  const std::size_t n = x.size();
  std::vector<CD> w(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double a = sign * 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    w[k] = CD(std::cos(a), std::sin(a));
  }
  std::vector<CD> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    CD sum = 0.0;
    std::size_t idx = 0;
    for (std::size_t j = 0; j < n; ++j) {
      sum += CD(x[j]) * w[idx];
      idx += k;
      if (idx >= n) idx -= n;
    }
    out[k] = sum * scale;
  }
  return out;
}

// Largest |got - want| over the largest |want|.
inline double relative_error(const std::vector<CF>& got, const std::vector<CD>& want) {
  double e = 0.0, m = 0.0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    e = std::max(e, std::abs(CD(got[i]) - want[i]));
    m = std::max(m, std::abs(want[i]));
  }
  return m > 0.0 ? e / m : e;
}

}  // namespace tavelox::fft::test

#endif
