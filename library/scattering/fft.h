// Fast Fourier transforms of single-precision complex data, with the three
// conventions the suite relies on:
//  - mixed radix, any length, 1 to 7 dimensions, both directions scaled by
//    1/sqrt(P) (P = product of the transformed extents), forward exp(-2 pi i jk/N);
//  - three-dimensional power-of-two grids (extents 2^3..2^20), forward with the
//    positive exponent and no scaling, inverse with the negative one and 1/N;
//  - one-dimensional power-of-two split radix (2..2^20), forward exp(-2 pi i jk/N)
//    unscaled, inverse with 1/N.
// Multi-dimensional data are flat and column-major (first index fastest).
// Output is in natural order: frequency -m of an axis of length N sits at N - m.
#ifndef TAVELOX_SCATTERING_FFT_H
#define TAVELOX_SCATTERING_FFT_H

#include <array>
#include <complex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tavelox::fft {

using Complex = std::complex<float>;

// Status values of the mixed-radix transforms (0 = success).
inline constexpr int kFFTBadShape = 1;  // an extent below 1, or more than 7 dimensions
inline constexpr int kFFTBadDims = 2;   // a dimension to transform outside 1..rank
inline constexpr int kFFTShortData = 3; // fewer elements than the product of the extents

// The radix steps of one pass, in the order they run: square factors at both
// ends (4 for each 16, then odd squares), the rest ascending in the middle
// (48 -> 4 3 4, 60 -> 2 3 5 2, 7 -> 7). Empty for n <= 1.
std::vector<int> FFT_Factors(int n);

// Transforms data in place along the dimensions in dims (1-based, in the order
// given; only the first min(size, rank) entries count; all dimensions when
// absent). A bad shape, dimension or data length
// sets status and leaves the data untouched; otherwise status is set to 0 by
// every pass of length 2 or more and keeps the caller's value when none runs.
void FFT_ND_In_Place(std::span<Complex> data, std::span<const int> shape,
                     std::optional<std::span<const int>> dims = std::nullopt, bool inverse = false,
                     int* status = nullptr);

// One pass over one dimension: Npass = its extent, Nspan = the product of the
// extents up to and including it; every index combination of the others.
void FFT_Radix_Pass(std::span<Complex> data, int ntotal, int npass, int nspan, bool inverse, int* status = nullptr);

// Function forms: a transformed copy; data keep their values. status (when
// given) reports a bad shape, dimension or length as FFT_ND_In_Place does, and
// the result is then a copy of data.
std::vector<Complex> FFT_Complex(std::span<const Complex> data, std::span<const int> shape,
                                 std::optional<std::span<const int>> dims = std::nullopt, bool inverse = false,
                                 int* status = nullptr);
std::vector<Complex> FFT_1D_Complex(std::span<const Complex> data, bool inverse = false, int* status = nullptr);
template <std::size_t R>
std::vector<Complex> FFT_ND_Complex(std::span<const Complex> data, const std::array<int, R>& shape,
                                    std::optional<std::span<const int>> dims = std::nullopt, bool inverse = false,
                                    int* status = nullptr) {
  static_assert(R >= 1 && R <= 7, "one to seven dimensions");
  return FFT_Complex(data, shape, dims, inverse, status);
}
inline std::vector<Complex> FFT_2D_Complex(std::span<const Complex> data, const std::array<int, 2>& shape,
                                           std::optional<std::span<const int>> dims = std::nullopt,
                                           bool inverse = false, int* status = nullptr) {
  return FFT_ND_Complex(data, shape, dims, inverse, status);
}
inline std::vector<Complex> FFT_3D_Complex(std::span<const Complex> data, const std::array<int, 3>& shape,
                                           std::optional<std::span<const int>> dims = std::nullopt,
                                           bool inverse = false, int* status = nullptr) {
  return FFT_ND_Complex(data, shape, dims, inverse, status);
}
inline std::vector<Complex> FFT_4D_Complex(std::span<const Complex> data, const std::array<int, 4>& shape,
                                           std::optional<std::span<const int>> dims = std::nullopt,
                                           bool inverse = false, int* status = nullptr) {
  return FFT_ND_Complex(data, shape, dims, inverse, status);
}
inline std::vector<Complex> FFT_5D_Complex(std::span<const Complex> data, const std::array<int, 5>& shape,
                                           std::optional<std::span<const int>> dims = std::nullopt,
                                           bool inverse = false, int* status = nullptr) {
  return FFT_ND_Complex(data, shape, dims, inverse, status);
}
inline std::vector<Complex> FFT_6D_Complex(std::span<const Complex> data, const std::array<int, 6>& shape,
                                           std::optional<std::span<const int>> dims = std::nullopt,
                                           bool inverse = false, int* status = nullptr) {
  return FFT_ND_Complex(data, shape, dims, inverse, status);
}
inline std::vector<Complex> FFT_7D_Complex(std::span<const Complex> data, const std::array<int, 7>& shape,
                                           std::optional<std::span<const int>> dims = std::nullopt,
                                           bool inverse = false, int* status = nullptr) {
  return FFT_ND_Complex(data, shape, dims, inverse, status);
}

// Three-dimensional power-of-two grid, column-major (k1 fastest), extents
// n1, n2, n3 each 2^m with 3 <= m <= 20. direction +1 forward, -1 inverse,
// 0 only checks the extents. error = 1 (grid untouched) for a rejected extent,
// a direction other than -1, 0, +1, or a grid shorter than n1*n2*n3.
void FFT_3D_Pow2(std::span<Complex> grid, int n1, int n2, int n3, int direction, int& error);

// One-dimensional split-radix transform, length 2^L with 1 <= L <= 20. mode
// "INV" (trailing blanks ignored, case respected) selects the inverse. An
// invalid length sets error = 1 and leaves the data untouched (also when
// error is not requested).
void FFT_1D_Pow2_In_Place(std::span<Complex> data, std::string_view mode = {}, int* error = nullptr);
// A transformed copy; an invalid length gives an unchanged copy.
std::vector<Complex> FFT_1D_Pow2(std::span<const Complex> data, std::string_view mode = {});

}  // namespace tavelox::fft

// The namespace's other public header: fft.h gives the whole of tavelox::fft.
#include "scattering/fft_convolution.h"

#endif
