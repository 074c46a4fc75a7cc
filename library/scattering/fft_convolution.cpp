// Convolution of profile functions on a grid. The first function's samples
// are rotated by half the grid so that the circular convolution comes out
// centred; the half-step averaging then puts E(k) at x_k for a grid
// symmetric about zero.
#include "scattering/fft_convolution.h"

#include <cmath>

#include "scattering/fft.h"

namespace tavelox::fft {
namespace {

// Also the longest length is_grid_length accepts, so the doubling in Convolve_By_Width cannot pass
// it or overflow int.
constexpr int kMaxPoints = 1 << 20;

// Accepts 2, 4, 8 up to 1048576. Leaving out 1 also keeps the n - 1 in the caller's step division
// from being zero.
bool is_grid_length(int n) {
  for (int c = 1; c <= 20; ++c)
    if (n == (1 << c)) return true;
  return false;
}

// Steps common to both routines; false when the normalisation fails.
bool convolve_core(const Profile_Function& F1, std::span<const float> P1, const Profile_Function& F2,
                   std::span<const float> P2, int n, float x0, float h, std::vector<float>& out) {
  std::vector<Complex> c(static_cast<std::size_t>(n)), b(static_cast<std::size_t>(n));
  const int half = n / 2;
  for (int k = 0; k < n; ++k) {
    const float x = x0 + static_cast<float>(k) * h;
    // Sample 0 of F1 lands at index n/2 and the upper half wraps to the front: for n = 4 the
    // samples 0 1 2 3 go to 2 3 0 1. Only one factor is rotated; rotating both would shift the
    // result by a full period.
    c[static_cast<std::size_t>((k + half) % n)] = Complex(F1(x, P1), 0.0f);
    b[static_cast<std::size_t>(k)] = Complex(F2(x, P2), 0.0f);
  }
  FFT_1D_Pow2_In_Place(c);
  FFT_1D_Pow2_In_Place(b);
  for (int k = 0; k < n; ++k) {
    const Complex u = b[static_cast<std::size_t>(k)], v = c[static_cast<std::size_t>(k)];
    b[static_cast<std::size_t>(k)] = Complex(u.real() * v.real() - u.imag() * v.imag(),
                                             u.real() * v.imag() + u.imag() * v.real());
  }
  FFT_1D_Pow2_In_Place(b, "INV");
  // With n = 4, h = 1 and x = -1.5, -0.5, 0.5, 1.5, b[1] and b[2] belong to 0 and 1, so their mean
  // belongs to 0.5 = x_2.
  out.assign(static_cast<std::size_t>(n), 0.0f);
  out[0] = b[0].real();
  for (int k = 1; k < n; ++k)
    out[static_cast<std::size_t>(k)] = 0.5f * (b[static_cast<std::size_t>(k - 1)].real() + b[static_cast<std::size_t>(k)].real());
  // The area in double: a running float sum over a long grid drifts by
  // parts in 1e4 (2^20 points), and every value with it.
  double sum = 0.0;
  for (float v : out) sum += static_cast<double>(v);
  // A plain sum times h, taken after the averaging, so constant factors missing from or left in
  // the transforms cancel in the division.
  const float norm = static_cast<float>(sum * static_cast<double>(h));
  // NaN passes the first test and is caught by the second. A zero step h ends here too, as a zero
  // norm.
  if (!(norm != 0.0f) || !std::isfinite(norm)) return false;
  for (float& v : out) v /= norm;
  return true;
}

void report(int* status, int value) {
  if (status != nullptr) *status = value;
}

}  // namespace

std::vector<float> Convolve_On_Grid(const Profile_Function& F1, std::span<const float> P1,
                                    const Profile_Function& F2, std::span<const float> P2,
                                    const Sampling_Grid_Type& Sampling, int* status) {
  const int n = Sampling.Npts;
  if (!is_grid_length(n)) {
    report(status, kConvolutionBadGrid);
    // Clamped because a negative count cast to size_t would ask for a huge vector.
    return std::vector<float>(static_cast<std::size_t>(std::max(n, 0)), 0.0f);
  }
  const float h = (Sampling.Xmax - Sampling.Xmin) / static_cast<float>(n - 1);
  std::vector<float> out;
  if (!convolve_core(F1, P1, F2, P2, n, Sampling.Xmin, h, out)) {
    report(status, kConvolutionNotFinite);
    return std::vector<float>(static_cast<std::size_t>(n), 0.0f);
  }
  report(status, 0);
  return out;
}

std::vector<float> Convolve_By_Width(const Profile_Function& F1, std::span<const float> P1,
                                     const Profile_Function& F2, std::span<const float> P2, float Width, int Npts,
                                     int* status) {
  // P1 must not be empty because P1[0] sets the half-width a below.
  if (Npts < 1 || P1.empty()) {
    report(status, kConvolutionBadGrid);
    return std::vector<float>(static_cast<std::size_t>(std::max(Npts, 0)), 0.0f);
  }
  // Rounds up to a power of two: 1 gives 2, 100 gives 128. Above 2^20 points the grid stays at the
  // cap and is interpolated more finely.
  int n = 2;
  while (n < Npts && n < kMaxPoints) n *= 2;
  const float a = Width * P1[0];
  const float h = 2.0f * a / static_cast<float>(n - 1);
  std::vector<float> grid;
  if (!convolve_core(F1, P1, F2, P2, n, -a, h, grid)) {
    report(status, kConvolutionNotFinite);
    return std::vector<float>(static_cast<std::size_t>(Npts), 0.0f);
  }
  report(status, 0);
  if (n == Npts) return grid;
  std::vector<float> out(static_cast<std::size_t>(Npts), 0.0f);
  out[static_cast<std::size_t>(Npts - 1)] = grid[static_cast<std::size_t>(n - 1)];
  const float step = Npts > 1 ? 2.0f * a / static_cast<float>(Npts - 1) : 0.0f;
  // For a positive a, x grows with i, so j only moves forward; stopping at n - 2 keeps grid[j + 1]
  // valid. With a = 1, Npts = 3 and n = 4, i = 1 gives x = 0 and j = 1, halfway between grid[1]
  // and grid[2].
  int j = 0;
  for (int i = 0; i < Npts - 1; ++i) {
    const float x = -a + static_cast<float>(i) * step;
    while (j < n - 2 && -a + static_cast<float>(j + 1) * h <= x) ++j;
    const float xj = -a + static_cast<float>(j) * h;
    out[static_cast<std::size_t>(i)] =
        grid[static_cast<std::size_t>(j)] + (x - xj) * (grid[static_cast<std::size_t>(j + 1)] - grid[static_cast<std::size_t>(j)]) / h;
  }
  return out;
}

}  // namespace tavelox::fft
