// The mixed-radix transform against a direct transform in double precision for
// every length from 2 to 1000 and a sample of primes up to 10^4 (the chirp
// path), both directions. Slow: a few seconds.
#include <gtest/gtest.h>

#include <string>

#include "scattering/fft.h"
#include "test_fft_support.h"

namespace tf = tavelox::fft;
using namespace tavelox::fft::test;

namespace {

// Single-precision rounding grows with the number of radix steps (about
// log2 n); the chirp path adds two transforms of twice the length.
double tolerance(int n) { return 1.2e-7 * (4.0 + std::log2(static_cast<double>(n))); }

void check_length(int n) {
  const auto x = random_complex(static_cast<std::size_t>(n), static_cast<unsigned>(n) * 7U + 1U);
  for (bool inverse : {false, true}) {
    SCOPED_TRACE(std::to_string(n) + (inverse ? " inverse" : " forward"));
    const auto want = direct_dft(x, inverse ? 1 : -1, 1.0 / std::sqrt(static_cast<double>(n)));
    int status = -1;
    const auto got = tf::FFT_1D_Complex(x, inverse, &status);
    ASSERT_EQ(status, 0);
    EXPECT_LT(relative_error(got, want), tolerance(n));
  }
}

TEST(TransformSweep, EveryLengthFrom2To1000) {
  for (int n = 2; n <= 1000; ++n) check_length(n);
}

TEST(TransformSweep, PrimesUpTo10000) {
  std::vector<bool> composite(10001, false);
  std::vector<int> primes;
  for (int p = 2; p <= 10000; ++p) {
    if (composite[static_cast<std::size_t>(p)]) continue;
    primes.push_back(p);
    for (int q = p * p; q <= 10000; q += p) composite[static_cast<std::size_t>(q)] = true;
  }
  // Every 60th prime above 1000, the primes on both sides of the largest general radix
  // (61) and the largest prime below 10^4.
  std::vector<int> sample = {59, 61, 67, 71, 9973};
  for (std::size_t i = 0; i < primes.size(); i += 60)
    if (primes[i] > 1000) sample.push_back(primes[i]);
  for (int p : sample) check_length(p);
}

}  // namespace
