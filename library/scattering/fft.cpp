// Fast Fourier transforms: argument checks, scaling and the dimension loop of
// the mixed-radix transforms, the power-of-two grid transform, and the
// split-radix transform. The radix steps, their plans (rotation factors in
// double, stored in single precision, cached per length and direction) and
// the kernels live in fft_plan.cpp and fft_kernels_*.cpp; all data arithmetic
// is single precision.
// Reference: R. C. Singleton, IEEE Trans. Audio Electroacoust. 17, 93 (1969)
// for the factor order; H. V. Sorensen, M. T. Heideman & C. S. Burrus, IEEE
// Trans. ASSP 34, 152 (1986) for the split-radix transform.
#include "scattering/fft.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundations/textio_fixed_text.h"
#include "scattering/fft_plan.h"

namespace tavelox::fft {
namespace {

// Product of the extents, or -1 for a bad shape (an extent below 1, more than
// seven dimensions, or a product beyond the range of int).
long long total_of(std::span<const int> shape) {
  if (shape.empty() || shape.size() > 7) return -1;
  long long total = 1;
  for (int e : shape) {
    if (e < 1) return -1;
    total *= e;
    if (total > std::numeric_limits<int>::max()) return -1;
  }
  return total;
}

int check(std::size_t size, std::span<const int> shape, std::optional<std::span<const int>> dims) {
  const long long total = total_of(shape);
  if (total < 0) return kFFTBadShape;
  if (dims)
    for (int d : dims->first(std::min(dims->size(), shape.size())))
      if (d < 1 || d > static_cast<int>(shape.size())) return kFFTBadDims;
  if (size < static_cast<std::size_t>(total)) return kFFTShortData;
  return 0;
}

bool power_of_two_exponent(long long n, int lo, int hi, int& m) {
  for (m = lo; m <= hi; ++m)
    if (n == (1LL << m)) return true;
  return false;
}

}  // namespace

std::vector<int> FFT_Factors(int n) {
  std::vector<int> f;
  if (n <= 1) return f;
  int k = n;
  while (k % 16 == 0) {
    f.push_back(4);
    k /= 16;
  }
  for (int j = 3;; j += 2) {
    while (k % (j * j) == 0) {
      f.push_back(j);
      k /= j * j;
    }
    if (static_cast<long long>(j + 2) * (j + 2) > k) break;
  }
  std::size_t kt = 0;
  if (k <= 4) {
    kt = f.size();
    if (k != 1) f.push_back(k);
  } else {
    if (k % 4 == 0) {
      f.push_back(2);
      k /= 4;
    }
    kt = f.size();
    for (int j = 2; j <= k; j = (j == 2 ? 3 : j + 2)) {
      if (k % j == 0) {
        f.push_back(j);
        k /= j;
      }
    }
  }
  for (std::size_t i = kt; i-- > 0;) f.push_back(f[i]);
  return f;
}

void FFT_Radix_Pass(std::span<Complex> data, int ntotal, int npass, int nspan, bool inverse, int* status) {
  if (npass <= 1) return;
  if (nspan < npass || nspan % npass != 0 || ntotal < nspan || ntotal % nspan != 0 ||
      data.size() < static_cast<std::size_t>(ntotal)) {
    if (status != nullptr) *status = kFFTBadShape;
    return;
  }
  detail::transform_lines(data.data(), ntotal, npass, nspan, inverse ? 1 : -1, 1.0f);
  if (status != nullptr) *status = 0;
}

void FFT_ND_In_Place(std::span<Complex> data, std::span<const int> shape, std::optional<std::span<const int>> dims,
                     bool inverse, int* status) {
  if (const int bad = check(data.size(), shape, dims); bad != 0) {
    if (status != nullptr) *status = bad;
    return;
  }
  // The dimension list without allocating: the first min(size, rank) entries
  // of Dims (later ones are ignored), or 1..rank.
  static constexpr std::array<int, 7> kAll = {1, 2, 3, 4, 5, 6, 7};
  const std::span<const int> list =
      dims ? dims->first(std::min(dims->size(), shape.size())) : std::span<const int>(kAll).first(shape.size());
  const long long ntotal = total_of(shape);
  double p = 1.0;
  for (int d : list) p *= shape[static_cast<std::size_t>(d - 1)];
  // The scale factor rides on the first pass that runs (its first radix step
  // multiplies each input before using it); with no pass, P is 1.
  float scale = p != 1.0 ? std::sqrt(static_cast<float>(1.0 / p)) : 1.0f;
  for (int d : list) {
    const int npass = shape[static_cast<std::size_t>(d - 1)];
    long long nspan = 1;
    for (int e = 0; e < d; ++e) nspan *= shape[static_cast<std::size_t>(e)];
    if (npass <= 1) continue;
    detail::transform_lines(data.data(), ntotal, npass, nspan, inverse ? 1 : -1, scale);
    scale = 1.0f;
    if (status != nullptr) *status = 0;
  }
}

std::vector<Complex> FFT_Complex(std::span<const Complex> data, std::span<const int> shape,
                                 std::optional<std::span<const int>> dims, bool inverse, int* status) {
  std::vector<Complex> work(data.begin(), data.end());
  int local = 0;
  FFT_ND_In_Place(work, shape, dims, inverse, &local);
  if (status != nullptr) *status = local;
  return work;
}

std::vector<Complex> FFT_1D_Complex(std::span<const Complex> data, bool inverse, int* status) {
  const std::array<int, 1> shape = {
      static_cast<int>(std::min<std::size_t>(data.size(), std::numeric_limits<int>::max()))};
  if (data.empty()) {
    if (status != nullptr) *status = kFFTBadShape;
    return {};
  }
  return FFT_Complex(data, shape, std::nullopt, inverse, status);
}

void FFT_3D_Pow2(std::span<Complex> grid, int n1, int n2, int n3, int direction, int& error) {
  int m = 0;
  const long long n = static_cast<long long>(n1) * n2 * n3;
  if (!power_of_two_exponent(n1, 3, 20, m) || !power_of_two_exponent(n2, 3, 20, m) ||
      !power_of_two_exponent(n3, 3, 20, m) || direction < -1 || direction > 1 ||
      grid.size() < static_cast<std::size_t>(n)) {
    error = 1;
    return;
  }
  error = 0;
  if (direction == 0) return;
  // Forward carries the positive exponent here (the density-map convention).
  const int sign = direction > 0 ? 1 : -1;
  detail::transform_lines(grid.data(), n, n1, n1, sign, 1.0f);
  detail::transform_lines(grid.data(), n, n2, static_cast<long long>(n1) * n2, sign, 1.0f);
  detail::transform_lines(grid.data(), n, n3, n, sign, 1.0f);
  if (direction < 0) {
    const float scale = 1.0f / static_cast<float>(n);
    for (long long i = 0; i < n; ++i) grid[static_cast<std::size_t>(i)] *= scale;
  }
}

namespace {

// Runs the split-radix transform of src into dst (which may be the same
// storage); false for an invalid length.
bool pow2_transform(std::span<const Complex> src, std::span<Complex> dst, std::string_view mode) {
  int levels = 0;
  if (!power_of_two_exponent(static_cast<long long>(src.size()), 1, 20, levels)) return false;
  const bool inverse = textio::trim_right(mode) == "INV";
  detail::split_radix_transform(detail::split_radix_plan_here(levels), src.data(), dst.data(), inverse);
  return true;
}

}  // namespace

void FFT_1D_Pow2_In_Place(std::span<Complex> data, std::string_view mode, int* error) {
  const bool ok = pow2_transform(data, data, mode);
  if (error != nullptr) *error = ok ? 0 : 1;
}

std::vector<Complex> FFT_1D_Pow2(std::span<const Complex> data, std::string_view mode) {
  std::vector<Complex> out(data.begin(), data.end());
  pow2_transform(data, out, mode);
  return out;
}

}  // namespace tavelox::fft
