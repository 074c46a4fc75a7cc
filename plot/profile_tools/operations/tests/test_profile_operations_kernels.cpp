// Smoothing kernels and transforms against numpy/scipy values (committed by
// scripts/profile_operations/gen_kernel_refs.py), the published weights and
// the round-trip identity of the transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "profile_tools/operations/profile_operations_kernels.h"

namespace plot::profile_tools {
namespace {

// The test sequence the generator uses: float32 division is exactly rounded
// on both sides.
std::vector<float> test_sequence(int n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    // Gives k from 0 to 1008, so values lie from -0.5 to just under 0.5: j = 0 gives 13 and about
    // -0.487, j = 1 gives 7932 % 1009 = 869 and about 0.361. The sequence repeats after 1009
    // points.
    const long long k = (7919LL * j + 13) % 1009;
    v[static_cast<std::size_t>(j)] = static_cast<float>(k) / 1009.0f - 0.5f;
  }
  return v;
}

struct Reference {
  // (kind, n, k) -> coefficient
  std::map<std::tuple<std::string, int, int>, std::complex<double>> bins;
  std::vector<float> savgol_in;
  std::vector<double> savgol_out;
  struct Window {
    int n = 0;
    float pts = 0;
    std::vector<float> in;
    std::vector<double> out;
  };
  std::vector<Window> windows;
};

// Reads until a value fails to parse, so an empty line gives an empty vector.
std::vector<double> numbers(const std::string& line) {
  std::istringstream is(line);
  std::vector<double> v;
  double d = 0;
  while (is >> d) v.push_back(d);
  return v;
}

const Reference& reference() {
  // The file is parsed once, on first use, and shared by the tests. If it cannot be opened the
  // reference stays empty, so tests check how much was found before they trust a comparison.
  static const Reference ref = [] {
    Reference r;
    std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/kernels_ref.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream is(line);
      std::string kind;
      is >> kind;
      // A bin takes a single line, whereas the two other kinds are a header followed by a line of
      // input and a line of expected output.
      if (kind == "real" || kind == "cfwd" || kind == "cinv") {
        int n = 0, k = 0;
        double re = 0, im = 0;
        is >> n >> k >> re >> im;
        r.bins[{kind, n, k}] = {re, im};
      } else if (kind == "savgol") {
        std::getline(in, line);
        // Inputs are narrowed to float, as the kernel receives them; expected values stay in
        // double so that the reference adds no rounding of its own.
        for (double d : numbers(line)) r.savgol_in.push_back(static_cast<float>(d));
        std::getline(in, line);
        r.savgol_out = numbers(line);
      } else if (kind == "window") {
        Reference::Window w;
        is >> w.n >> w.pts;
        std::getline(in, line);
        for (double d : numbers(line)) w.in.push_back(static_cast<float>(d));
        std::getline(in, line);
        w.out = numbers(line);
        r.windows.push_back(w);
      }
    }
    return r;
  }();
  return ref;
}

class TransformSizes : public ::testing::TestWithParam<int> {};

// Test names may hold letters, digits and underscores, so size 4096 runs as "n4096".
std::string size_name(const ::testing::TestParamInfo<int>& info) { return "n" + std::to_string(info.param); }

// Tolerance of a float transform of n values of magnitude <= 0.5.
double tolerance(int n) { return 2e-6 * std::sqrt(static_cast<double>(n)) * std::log2(2.0 * n) + 1e-6; }

TEST_P(TransformSizes, RealForwardIsConjugateOfNumpyRfftInPackedLayout) {
  const int n = GetParam();
  std::vector<float> d = test_sequence(n);
  Real_FFT_Pow2(d, n, 1);
  int checked = 0;
  for (const auto& [key, c] : reference().bins) {
    if (std::get<0>(key) != "real" || std::get<1>(key) != n) continue;
    const int k = std::get<2>(key);
    SCOPED_TRACE("k=" + std::to_string(k));
    // For real input C(0) and C(n/2) have no imaginary part, so the layout keeps both in the first
    // pair. For n = 2 these are the only bins.
    if (k == 0) {
      EXPECT_NEAR(d[0], c.real(), tolerance(n));
    } else if (k == n / 2) {
      EXPECT_NEAR(d[1], c.real(), tolerance(n));
    } else {
      EXPECT_NEAR(d[static_cast<std::size_t>(2 * k)], c.real(), tolerance(n));
      // The kernel sums with exp(+2 pi i jk/n) and numpy with a minus sign, which for real data
      // just flips the imaginary part.
      EXPECT_NEAR(d[static_cast<std::size_t>(2 * k + 1)], -c.imag(), tolerance(n));
    }
    ++checked;
  }
  // Without this, a size absent from the reference file would pass with nothing compared.
  EXPECT_GE(checked, 2) << "reference bins missing";
}

TEST_P(TransformSizes, ComplexTransformsMatchNumpyFftAndScaledIfft) {
  // Halved because nn counts complex values of two floats each; the smallest case is nn = 1.
  const int nn = GetParam() / 2;
  for (const int isign : {-1, 1}) {
    SCOPED_TRACE("isign=" + std::to_string(isign));
    std::vector<float> d = test_sequence(2 * nn);
    Complex_FFT_Pow2(d, nn, isign);
    // isign -1 has the sign of numpy's forward transform. With +1 the kernel does not divide by
    // nn, so the reference is the inverse scaled up by nn.
    const std::string kind = isign == -1 ? "cfwd" : "cinv";
    for (const auto& [key, c] : reference().bins) {
      if (std::get<0>(key) != kind || std::get<1>(key) != nn) continue;
      const auto k = static_cast<std::size_t>(std::get<2>(key));
      SCOPED_TRACE("k=" + std::to_string(k));
      EXPECT_NEAR(d[2 * k], c.real(), tolerance(2 * nn));
      EXPECT_NEAR(d[2 * k + 1], c.imag(), tolerance(2 * nn));
    }
  }
}

TEST_P(TransformSizes, RealForwardThenInverseGivesHalfNTimesInput) {
  const int n = GetParam();
  const std::vector<float> v = test_sequence(n);
  std::vector<float> d = v;
  Real_FFT_Pow2(d, n, 1);
  Real_FFT_Pow2(d, n, -1);
  // The pair of transforms is not normalised: with n = 8 a value returns four times as large, so
  // the error bound is scaled by the same factor.
  const double half = n / 2.0;
  double worst = 0;
  // The largest error is collected and checked once, instead of making up to 65536 assertions.
  for (std::size_t j = 0; j < v.size(); ++j) worst = std::max(worst, std::fabs(d[j] - half * v[j]));
  EXPECT_LE(worst, half * tolerance(n));
}

std::vector<int> powers_of_two() {
  std::vector<int> v;
  // Sixteen sizes, from 2 to 65536.
  for (int n = 2; n <= 65536; n *= 2) v.push_back(n);
  return v;
}
INSTANTIATE_TEST_SUITE_P(ProfileOperationsKernels, TransformSizes, ::testing::ValuesIn(powers_of_two()), size_name);

TEST(ProfileOperationsKernels, SmallTransformsFollowTheirDefinition) {
  std::vector<float> one = {3.5f, -1.25f};
  // A single complex value is its own transform: no stage runs, so the equality is exact.
  Complex_FFT_Pow2(one, 1, 1);
  EXPECT_EQ(one, (std::vector<float>{3.5f, -1.25f}));
  std::vector<float> eight = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<float> orig = eight;
  Real_FFT_Pow2(eight, 8, 1);
  EXPECT_FLOAT_EQ(eight[0], 36.0f);  // C(0), the sum
  // 1 - 2 + 3 - 4 + 5 - 6 + 7 - 8 = -4, stored second because C(4) shares the first pair with
  // C(0).
  EXPECT_FLOAT_EQ(eight[1], -4.0f);  // C(4), alternating sum
  Real_FFT_Pow2(eight, 8, -1);
  for (std::size_t j = 0; j < 8; ++j) EXPECT_NEAR(eight[j], 4.0f * orig[j], 1e-4);
}

TEST(ProfileOperationsKernels, FivePointWeightsEndsAndConstants) {
  std::vector<float> four = {1, 9, 2, 7};
  // Four points are too few for a five-point window and come back unchanged.
  Smooth_5Point(four);
  EXPECT_EQ(four, (std::vector<float>{1, 9, 2, 7}));
  std::vector<float> five = {1, 2, 10, 4, 5};
  Smooth_5Point(five);
  EXPECT_EQ(five[0], 1.0f);
  EXPECT_EQ(five[1], 2.0f);
  // Five points have one full window: (-3 + 24 + 170 + 48 - 15) / 35 = 224 / 35 = 6.4. The outer
  // values stay exactly as given.
  EXPECT_FLOAT_EQ(five[2], (-3.0f * 1 + 12 * 2 + 17 * 10 + 12 * 4 - 3 * 5) / 35.0f);
  EXPECT_EQ(five[3], 4.0f);
  EXPECT_EQ(five[4], 5.0f);
  std::vector<float> flat(11, 42.5f);
  Smooth_5Point(flat);
  // The weights sum to 35 / 35 = 1, so a constant is preserved up to rounding.
  for (float v : flat) EXPECT_FLOAT_EQ(v, 42.5f);
}

TEST(ProfileOperationsKernels, FivePointInteriorEqualsSavgolFilter) {
  const Reference& r = reference();
  ASSERT_EQ(r.savgol_in.size(), 20u);
  std::vector<float> y = r.savgol_in;
  Smooth_5Point(y);
  // The two points at each end are left out, since the kernel keeps their input values instead of
  // fitting them.
  for (std::size_t i = 2; i + 2 < y.size(); ++i) EXPECT_NEAR(y[i], r.savgol_out[i], 2e-5 * std::fabs(r.savgol_out[i]));
  // The strided form on a column of a 20 x 3 grid gives the same values.
  std::vector<float> grid(60, -7.0f);
  for (std::size_t i = 0; i < 20; ++i) grid[3 * i + 1] = r.savgol_in[i];
  Smooth_5Point(grid.data() + 1, 20, 3);
  for (std::size_t i = 0; i < 20; ++i) {
    // Exact equality holds because the span form calls the strided form with stride 1.
    EXPECT_EQ(grid[3 * i + 1], y[i]);
    // The neighbouring column keeps its filler, so a wrong stride would show here.
    EXPECT_EQ(grid[3 * i], -7.0f);
  }
}

TEST(ProfileOperationsKernels, FourierWindowEqualsNumpyReimplementation) {
  const Reference& r = reference();
  ASSERT_GE(r.windows.size(), 5u);
  for (const auto& w : r.windows) {
    SCOPED_TRACE("n=" + std::to_string(w.n) + " pts=" + std::to_string(w.pts));
    ASSERT_EQ(w.in.size(), static_cast<std::size_t>(w.n));
    std::vector<float> y = w.in;
    // The span is then one longer than n, which the kernel accepts; it must work on n points, not
    // on the size of the span.
    y.push_back(12345.0f);  // beyond n: untouched
    Smooth_FFT_Window(y, w.n, w.pts);
    double scale = 0;
    // The tolerance follows the largest expected value, as a transform spreads rounding error over
    // all points, including those near zero.
    for (double v : w.out) scale = std::max(scale, std::fabs(v));
    for (std::size_t j = 0; j < w.in.size(); ++j) EXPECT_NEAR(y[j], w.out[j], 2e-5 * scale) << "j=" << j;
    EXPECT_EQ(y.back(), 12345.0f);
  }
}

TEST(ProfileOperationsKernels, FourierWindowEndRulesAndOnePoint) {
  std::vector<float> two = {3.0f, 8.0f};
  Smooth_FFT_Window(two, 2, 3.0f);
  // With two points no interior value is written back: y[0] takes the 8 of y[1], and y[1] then
  // takes it from y[0].
  EXPECT_EQ(two[0], 8.0f);
  EXPECT_EQ(two[1], 8.0f);
  std::vector<float> three = {1.0f, 5.0f, 2.0f};
  Smooth_FFT_Window(three, 3, 1.0f);
  // Only the middle point gets a filtered value, and both ends copy it.
  EXPECT_EQ(three[0], three[1]);
  EXPECT_EQ(three[2], three[1]);
  std::vector<float> one = {4.0f};
  Smooth_FFT_Window(one, 1, 5.0f);
  EXPECT_EQ(one[0], 4.0f);
}

TEST(ProfileOperationsKernels, FourierWindowOfOnePointKeepsNyquistAtThreeQuarters) {
  // An alternating sequence of 6 values padded to L = 8 (t = 14, m = 16): with
  // pts = 1 the Nyquist harmonic keeps 0.75; with pts = 5 it is removed, as
  // every harmonic above 51 is in the n = 100 case.
  std::vector<float> y(6);
  for (std::size_t j = 0; j < y.size(); ++j) y[j] = (j % 2 == 0) ? 1.0f : -1.0f;
  // Padded as the kernel pads it. The six alternating values give C(4) = 6, the term whose weight
  // is under test.
  std::vector<float> z(8, 0.0f);
  std::copy(y.begin(), y.end(), z.begin());
  Real_FFT_Pow2(z, 8, 1);
  const float nyquist = z[1];
  std::vector<float> a = y;
  Smooth_FFT_Window(a, 6, 1.0f);
  // Reconstruct from the known weights: the filtered interior must carry 0.75
  // of the Nyquist term (1/8 . C(4) . (-1)^j per point).
  const float c = (1.0f / 16.0f) * (1.0f / 16.0f);
  std::vector<float> spec = z;
  // The mean has weight 1 and is just divided by L = 8.
  spec[0] /= 8.0f;
  for (int k = 1; k < 4; ++k) {
    // c = (1/16)^2 for pts = 1 and m = 16, so k = 1 is weighted 255/256 and k = 3 is weighted 1 -
    // 9/256, about 0.965. None is negative, so the kernel's cut at zero is not needed here.
    spec[static_cast<std::size_t>(2 * k)] *= (1.0f - c * static_cast<float>(k * k)) / 8.0f;
    spec[static_cast<std::size_t>(2 * k + 1)] *= (1.0f - c * static_cast<float>(k * k)) / 8.0f;
  }
  spec[1] = nyquist * 0.75f / 8.0f;
  Real_FFT_Pow2(spec, 8, -1);
  // The inverse returns L/2 = 4 times the data and the weights divided by 8, so the factor 2
  // restores the scale. Points 0 and 5 are left out because they are copies of their neighbours.
  for (std::size_t j = 1; j + 1 < 6; ++j) EXPECT_NEAR(a[j], 2.0f * spec[j], 1e-5f) << "j=" << j;
}

}  // namespace
}  // namespace plot::profile_tools
