// Smoothing kernels and radix-2 Fourier transforms of single-precision arrays,
// knowing nothing of profiles: five-point quadratic least-squares smoothing,
// a low-pass Fourier window, and the real and complex power-of-two transforms
// (packed real spectrum: C(0), C(L/2), then Re/Im of C(1..L/2-1), with
// C(k) = sum_j v(j) exp(+2 pi i jk/L)). No error state: callers meet the
// preconditions. Savitzky & Golay, Anal. Chem. 36 (1964) 1627 for the weights.
#ifndef PLOT_PROFILE_TOOLS_OPERATIONS_PROFILE_OPERATIONS_KERNELS_H
#define PLOT_PROFILE_TOOLS_OPERATIONS_PROFILE_OPERATIONS_KERNELS_H

#include <cstddef>
#include <span>

namespace plot::profile_tools {

// y(i) for i = 3 .. n-2 (1-based) becomes (-3, 12, 17, 12, -3) . y / 35 of
// the input values; the two values at each end stay; n <= 4 changes nothing.
void Smooth_5Point(std::span<float> y) noexcept;
// The same on a strided view: y[0], y[stride], .. y[(n-1)*stride] (rows and
// columns of a grid).
void Smooth_5Point(float* y, std::size_t n, std::ptrdiff_t stride) noexcept;

// Low-pass filter of y(1..n) (n >= 2, pts > 0): the zero-padded sequence of
// L points (L the smallest power of two not below n + pts for a whole pts)
// keeps harmonic k < L/2 with weight max(0, 1 - (k pts/2L)^2), harmonic L/2
// with max(0, 1 - pts^2/4), the mean with 1; the end points take their
// filtered neighbours. n < 2 leaves y as it is.
void Smooth_FFT_Window(std::span<float> y, int n, float pts);

// Forward (isign = +1) or inverse (any other isign) transform of data(1..n),
// n a power of two >= 2, in the packed layout; inverse after forward gives
// n/2 times the input.
void Real_FFT_Pow2(std::span<float> data, int n, int isign) noexcept;

// In-place radix-2 transform of nn complex values (re, im interleaved in
// data(1..2nn)), nn a power of two >= 1: sum_q d_q exp(isign 2 pi i qk/nn),
// not normalised.
void Complex_FFT_Pow2(std::span<float> data, int nn, int isign) noexcept;

}  // namespace plot::profile_tools

#endif
