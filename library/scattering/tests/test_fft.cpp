// Fourier transforms checked against a direct discrete transform in double
// precision, against the identities of impulses and round trips, and on the
// edge cases of their arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "scattering/fft.h"
#include "scattering/fft_convolution.h"

namespace tf = tavelox::fft;
using tf::Complex;
using CD = std::complex<double>;

namespace {

// The seed fixes the generator, so repeated runs of one build see the same data. The order in
// which the two u(gen) arguments are evaluated is unspecified, so real and imaginary parts may
// swap between compilers; the tests compute their expectations from the data itself and don't
// depend on it.
std::vector<Complex> random_data(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<Complex> v(n);
  for (auto& z : v) z = Complex(u(gen), u(gen));
  return v;
}

// Direct transform of one axis of a column-major array: sign of the exponent
// and scale as given.
std::vector<CD> direct_axis(const std::vector<CD>& x, const std::vector<int>& shape, int axis, int sign, double scale) {
  // Works by the plain sum over j for each output k, at a cost of n steps per element. The stride
  // is the product of the extents before the axis, and a span is one complete run along it. For
  // shape {6, 5, 4} and axis 1 the stride is 6 and the span 30, so base takes 0, 30, 60 and 90.
  // The axis counts from 0 here, while the dims lists of the library count from 1.
  std::vector<CD> out(x.size());
  long long stride = 1;
  for (int d = 0; d < axis; ++d) stride *= shape[static_cast<std::size_t>(d)];
  const int n = shape[static_cast<std::size_t>(axis)];
  const long long span = stride * n;
  for (long long base = 0; base < static_cast<long long>(x.size()); base += span)
    for (long long inner = 0; inner < stride; ++inner)
      for (int k = 0; k < n; ++k) {
        CD sum = 0;
        for (int j = 0; j < n; ++j) {
          // Whole turns drop out of the phase, so reducing j * k modulo n keeps the angle below
          // one turn and the cosine and sine accurate. The product is formed in 64 bits before the
          // reduction.
          const double ang = sign * 2.0 * std::numbers::pi * double((static_cast<long long>(j) * k) % n) / n;
          sum += x[static_cast<std::size_t>(base + inner + j * stride)] * CD(std::cos(ang), std::sin(ang));
        }
        out[static_cast<std::size_t>(base + inner + k * stride)] = scale * sum;
      }
  return out;
}

std::vector<CD> to_double(const std::vector<Complex>& v) { return {v.begin(), v.end()}; }

// Largest absolute difference over the elements of got; want must hold at least as many. The
// single-precision result is widened first, so the subtraction itself is done in double.
double max_error(const std::vector<Complex>& got, const std::vector<CD>& want) {
  double e = 0.0;
  for (std::size_t i = 0; i < got.size(); ++i) e = std::max(e, std::abs(CD(got[i]) - want[i]));
  return e;
}

// Supplies the magnitude of the expected spectrum, by which the tests scale their tolerances:
// rounding errors of a transform grow with the size of its output.
double max_abs(const std::vector<CD>& v) {
  double m = 0.0;
  for (const auto& z : v) m = std::max(m, std::abs(z));
  return m;
}

TEST(MixedRadix, FactorOrder) {
  // Factors that occur in pairs stand mirrored at both ends, with the unpaired ones in between: 48
  // = 16 * 3 gives 4, 3, 4, and 1800 has the pairs 3, 5, 2 around a single 2. Code that relies on
  // this symmetry breaks if the order changes, even when the product stays right.
  EXPECT_EQ(tf::FFT_Factors(48), (std::vector<int>{4, 3, 4}));
  EXPECT_EQ(tf::FFT_Factors(60), (std::vector<int>{2, 3, 5, 2}));
  EXPECT_EQ(tf::FFT_Factors(7), (std::vector<int>{7}));
  EXPECT_EQ(tf::FFT_Factors(8), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(tf::FFT_Factors(1800), (std::vector<int>{3, 5, 2, 2, 2, 5, 3}));
  // Length 1 needs no pass at all, which an empty list expresses; the empty product is still 1.
  EXPECT_TRUE(tf::FFT_Factors(1).empty());
  for (int n = 2; n <= 3000; ++n) {
    long long product = 1;
    for (int f : tf::FFT_Factors(n)) product *= f;
    // The fatal form ends the test at the first wrong length instead of reporting up to 2999 of
    // them.
    ASSERT_EQ(product, n);
  }
}

TEST(MixedRadix, AgreesWithDirectTransform) {
  // The lengths mix small radices, powers of two, primes (7, 101), squares and cubes of primes
  // (121, 343) and composites with a large repeated factor (578 = 2 * 17 * 17).
  for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 16, 25, 32, 48, 60, 64, 101, 121, 210, 256, 343, 578, 1000}) {
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (inverse ? " inverse" : " forward"));
      const auto x = random_data(static_cast<std::size_t>(n), static_cast<unsigned>(n));
      // Forward uses the negative exponent and inverse the positive one, both scaled by 1/sqrt(n).
      // With this symmetric scale a forward and an inverse transform cancel without any further
      // factor.
      const auto want = direct_axis(to_double(x), {n}, 0, inverse ? 1 : -1, 1.0 / std::sqrt(double(n)));
      // Starting from a value other than 0 makes the check below prove that the call wrote the
      // status.
      int status = -5;
      const auto got = tf::FFT_1D_Complex(x, inverse, &status);
      EXPECT_EQ(status, 0);
      // The relative part grows with sqrt(n): for n = 1000 it allows about 6.3e-5 of the largest
      // expected value. The small absolute term covers the short lengths.
      EXPECT_LT(max_error(got, want), 2e-6 * std::sqrt(double(n)) * max_abs(want) + 1e-6);
    }
  }
}

TEST(MixedRadix, ImpulsesRoundTripAndUntouchedArgument) {
  const int n = 60;
  std::vector<Complex> x(n);
  x[0] = 1.0f;
  auto y = tf::FFT_1D_Complex(x);
  // An impulse at index 0 has phase 0 in every output, so all 60 values equal 1/sqrt(60), about
  // 0.129. This checks the scale but cannot tell the two exponent signs apart.
  for (const auto& z : y) EXPECT_NEAR(std::abs(z - Complex(1.0f / std::sqrt(60.0f))), 0.0, 1e-6);
  x[0] = 0.0f;
  // Moving the impulse to index 1 exposes the sign: output k is exp(-2 pi i k/60)/sqrt(60), so k =
  // 15 must give -i/sqrt(60), where the opposite sign would give +i/sqrt(60).
  x[1] = 1.0f;
  y = tf::FFT_1D_Complex(x);
  for (int k = 0; k < n; ++k) {
    const double ang = -2.0 * std::numbers::pi * k / n;
    EXPECT_NEAR(std::abs(CD(y[static_cast<std::size_t>(k)]) - CD(std::cos(ang), std::sin(ang)) / std::sqrt(60.0)), 0.0,
                1e-6);
  }
  EXPECT_EQ(x[1], Complex(1.0f));  // the function form leaves its argument alone
  const auto data = random_data(3 * 5 * 8, 11);
  const std::array<int, 3> shape = {3, 5, 8};
  // The inner call transforms forward over all dimensions and the outer one inverts it. The scales
  // 1/sqrt(120) of the two calls multiply to 1/120, which cancels the gain of the sums, so the
  // data comes back without a correction.
  const auto back = tf::FFT_3D_Complex(tf::FFT_3D_Complex(data, shape), shape, std::nullopt, true);
  for (std::size_t i = 0; i < data.size(); ++i) EXPECT_NEAR(std::abs(back[i] - data[i]), 0.0, 2e-6);
}

TEST(MixedRadix, MultiDimensionalAndSelectedDimensions) {
  const std::vector<int> shape = {6, 5, 4};
  const auto x = random_data(120, 3);
  // All dimensions.
  auto want = to_double(x);
  // The transform is separable, so the reference runs one axis after another, each on the result
  // of the last. The scales 1/sqrt(6), 1/sqrt(5) and 1/sqrt(4) combine to 1/sqrt(120).
  for (int d = 0; d < 3; ++d) want = direct_axis(want, shape, d, -1, 1.0 / std::sqrt(double(shape[static_cast<std::size_t>(d)])));
  auto got = x;
  int status = -1;
  tf::FFT_ND_In_Place(got, shape, std::nullopt, false, &status);
  EXPECT_EQ(status, 0);
  EXPECT_LT(max_error(got, want), 1e-5);
  // Only the second dimension, scaled by 1/sqrt(N2).
  const std::vector<int> shape2 = {4, 9};
  const auto y = random_data(36, 5);
  const auto want2 = direct_axis(to_double(y), shape2, 1, -1, 1.0 / 3.0);
  // Dimensions are numbered from 1 in this list, so {2} names the axis that direct_axis calls 1,
  // the one of extent 9. The first axis must stay untransformed and unscaled.
  const std::array<int, 1> dims = {2};
  const auto got2 = tf::FFT_2D_Complex(y, {4, 9}, std::span<const int>(dims));
  EXPECT_LT(max_error(got2, want2), 1e-5);
  // A seven-dimensional array with some unit extents.
  const std::array<int, 7> shape7 = {2, 1, 3, 1, 2, 1, 2};
  const auto z = random_data(24, 9);
  auto want7 = to_double(z);
  const std::vector<int> s7(shape7.begin(), shape7.end());
  // For an extent of 1 the direct sum has one term with phase 0 and scale 1, so those axes pass
  // through unchanged. The sign 1 matches the inverse flag of the call below.
  for (int d = 0; d < 7; ++d) want7 = direct_axis(want7, s7, d, 1, 1.0 / std::sqrt(double(s7[static_cast<std::size_t>(d)])));
  EXPECT_LT(max_error(tf::FFT_7D_Complex(z, shape7, std::nullopt, true), want7), 1e-5);
}

// One unscaled pass over one dimension, every other index held, as the
// in-place driver runs it.
TEST(MixedRadix, SinglePassOverEachDimension) {
  const std::vector<int> shape = {6, 10, 7};
  const auto x = random_data(420, 17);
  for (int d = 0; d < 3; ++d) {
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(std::to_string(d + 1) + (inverse ? " inverse" : " forward"));
      int nspan = 1;
      // The span is the product of the extents up to and including the one transformed: 6, 60 and
      // 420 for the three dimensions. The pass derives from it how far apart neighbouring elements
      // of the dimension lie, here 1, 6 and 60.
      for (int e = 0; e <= d; ++e) nspan *= shape[static_cast<std::size_t>(e)];
      const auto want = direct_axis(to_double(x), shape, d, inverse ? 1 : -1, 1.0);
      auto got = x;
      int status = -1;
      tf::FFT_Radix_Pass(got, 420, shape[static_cast<std::size_t>(d)], nspan, inverse, &status);
      EXPECT_EQ(status, 0);
      EXPECT_LT(max_error(got, want), 2e-6 * max_abs(want));
    }
  }
  // Spans that do not tile the data, or data shorter than Ntotal, leave the data as they were.
  struct Bad {
    int ntotal, npass, nspan;
  };
  // Each case breaks a different rule: 55 is no multiple of the length 10, 40 is one but does not
  // divide 420, a total of 840 exceeds the 420 elements present, and a span of 5 is shorter than
  // one pass of 10.
  for (const Bad& b : {Bad{420, 10, 55}, Bad{420, 10, 40}, Bad{840, 10, 60}, Bad{420, 10, 5}}) {
    SCOPED_TRACE(std::to_string(b.ntotal) + " " + std::to_string(b.npass) + " " + std::to_string(b.nspan));
    auto y = x;
    int status = -1;
    tf::FFT_Radix_Pass(y, b.ntotal, b.npass, b.nspan, false, &status);
    EXPECT_EQ(status, tf::kFFTBadShape);
    EXPECT_EQ(y, x);
  }
  // A pass of length 1 does nothing and leaves status alone.
  auto y = x;
  // The odd starting value shows that a call with nothing to do returns without writing status,
  // unlike a transform that succeeds and sets 0.
  int status = -4;
  tf::FFT_Radix_Pass(y, 420, 1, 6, false, &status);
  EXPECT_EQ(status, -4);
  EXPECT_EQ(y, x);
}

// The same array goes through all the rejected calls and is compared with the original after each
// one, so a call that altered data before finding the error would be caught.
TEST(MixedRadix, ArgumentChecks) {
  auto x = random_data(8, 1);
  const auto original = x;
  const std::array<int, 1> shape = {8};
  const std::array<int, 2> shape_big = {3, 4};
  const std::array<int, 1> zero = {0};
  const std::array<int, 1> bad_dim = {2};
  const std::array<int, 0> no_dims{};
  struct Case {
    const char* what;
    std::span<const int> shape;
    // An absent list selects all dimensions, while a list that is present but empty selects none;
    // the two must not be merged.
    std::optional<std::span<const int>> dims;
    int status;
  };
  // The bad dimension is 2 for a one-dimensional shape, and the shape 3 x 4 needs 12 elements
  // where only 8 exist. Each kind of error has its own status code.
  for (const Case& c : {Case{"dimension out of range", shape, std::span<const int>(bad_dim), tf::kFFTBadDims},
                        Case{"data shorter than the shape", shape_big, std::nullopt, tf::kFFTShortData},
                        Case{"zero extent", zero, std::nullopt, tf::kFFTBadShape}}) {
    SCOPED_TRACE(c.what);
    int status = -1;
    tf::FFT_ND_In_Place(x, c.shape, c.dims, false, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(x, original);
  }
  // An empty list of dimensions and a length-1 transform change nothing and leave status alone.
  int status = -7;
  tf::FFT_ND_In_Place(x, shape, std::span<const int>(no_dims), false, &status);
  EXPECT_EQ(status, -7);
  EXPECT_EQ(x, original);
  std::vector<Complex> one = {Complex(2.0f, -1.0f)};
  const std::array<int, 1> shape1 = {1};
  tf::FFT_ND_In_Place(one, shape1, std::nullopt, false, &status);
  EXPECT_EQ(status, -7);
  EXPECT_EQ(one[0], Complex(2.0f, -1.0f));
}

TEST(Pow2Grid, AgreesWithDirectTransform) {
  const int n1 = 8, n2 = 16, n3 = 8;
  const std::vector<int> shape = {n1, n2, n3};
  const auto x = random_data(static_cast<std::size_t>(n1 * n2 * n3), 21);
  for (int direction : {1, -1}) {
    SCOPED_TRACE(direction);
    auto want = to_double(x);
    // The direction serves directly as the sign of the exponent. Forward (1) therefore uses the
    // positive exponent, opposite to the mixed-radix and split-radix transforms, so results of
    // these families can't be exchanged without minding the sign.
    for (int d = 0; d < 3; ++d) want = direct_axis(want, shape, d, direction, 1.0);
    // The whole scale sits on the inverse: it divides by n1 n2 n3 = 1024, while the forward
    // direction leaves the sum as it is.
    if (direction < 0)
      for (auto& z : want) z /= double(n1 * n2 * n3);
    auto got = x;
    int error = -1;
    tf::FFT_3D_Pow2(got, n1, n2, n3, direction, error);
    EXPECT_EQ(error, 0);
    EXPECT_LT(max_error(got, want), 2e-6 * max_abs(want) * 40);
  }
}

// Plane waves exp(2 pi i (a j1/n1 + b j2/n2 + c j3/n3)) on long, unequal axes: the
// forward transform (positive exponent) gathers n1 n2 n3 at (-a, -b, -c), the
// inverse 1 at (a, b, c), every other point 0.
TEST(Pow2Grid, PlaneWavesOnLongUnequalAxes) {
  struct Case {
    std::array<int, 3> n;
    std::array<int, 3> freq;
  };
  for (const Case& c :
       {Case{{1 << 14, 16, 8}, {5, 3, 7}}, Case{{8, 8, 1 << 15}, {1, 6, 12345}}, Case{{32, 2048, 8}, {31, 1000, 4}}}) {
    const int n1 = c.n[0], n2 = c.n[1], n3 = c.n[2];
    const long long n = static_cast<long long>(n1) * n2 * n3;
    std::vector<Complex> wave(static_cast<std::size_t>(n));
    for (int j3 = 0; j3 < n3; ++j3)
      for (int j2 = 0; j2 < n2; ++j2)
        for (int j1 = 0; j1 < n1; ++j1) {
          // Only the fraction of a turn matters, so each product of frequency and index is reduced
          // modulo its extent before dividing. Every term stays in [0, 1) even on the axis of
          // 32768 points, which keeps the double-precision phase accurate.
          const double t = static_cast<double>(static_cast<long long>(c.freq[0]) * j1 % n1) / n1 +
                           static_cast<double>(static_cast<long long>(c.freq[1]) * j2 % n2) / n2 +
                           static_cast<double>(static_cast<long long>(c.freq[2]) * j3 % n3) / n3;
          wave[static_cast<std::size_t>(j1 + static_cast<long long>(n1) * (j2 + static_cast<long long>(n2) * j3))] =
              Complex(static_cast<float>(std::cos(2.0 * std::numbers::pi * t)),
                      static_cast<float>(std::sin(2.0 * std::numbers::pi * t)));
        }
    for (int direction : {1, -1}) {
      SCOPED_TRACE(std::to_string(n1) + "x" + std::to_string(n2) + "x" + std::to_string(n3) + " direction " +
                   std::to_string(direction));
      const int s = direction > 0 ? -1 : 1;
      // Maps a signed frequency to its index in 0 to len - 1. The remainder of a negative number
      // is negative or zero in C++, hence the added len and the second remainder. For the first
      // case going forward, 5 becomes 16379, 3 becomes 13 and 7 becomes 1, so the peak lies at
      // 16379 + 16384 * (13 + 16 * 1) = 491515.
      const auto at = [&](int f, int len) { return static_cast<long long>(((s * f) % len + len) % len); };
      const long long peak = at(c.freq[0], n1) + n1 * (at(c.freq[1], n2) + n2 * at(c.freq[2], n3));
      const double height = direction > 0 ? static_cast<double>(n) : 1.0;
      auto g = wave;
      int error = -1;
      tf::FFT_3D_Pow2(g, n1, n2, n3, direction, error);
      ASSERT_EQ(error, 0);
      // Keeps the largest leakage away from the peak in one number, so a bad transform gives one
      // failure rather than up to two million.
      double off = 0.0;
      for (long long i = 0; i < n; ++i)
        if (i != peak) off = std::max(off, static_cast<double>(std::abs(g[static_cast<std::size_t>(i)])));
      EXPECT_NEAR(std::abs(CD(g[static_cast<std::size_t>(peak)]) - height), 0.0, 2e-6 * height);
      EXPECT_LT(off, 2e-6 * height);
    }
  }
}

TEST(Pow2Grid, ImpulsesExtentsAndDirections) {
  std::vector<Complex> g(512);
  g[0] = 1.0f;
  int error = -1;
  tf::FFT_3D_Pow2(g, 8, 8, 8, 1, error);
  EXPECT_EQ(error, 0);
  // With the impulse at the origin no output carries a phase, so the unscaled forward result is
  // compared exactly.
  for (const auto& z : g) EXPECT_EQ(z, Complex(1.0f));
  std::fill(g.begin(), g.end(), Complex());
  g[0] = 1.0f;
  tf::FFT_3D_Pow2(g, 8, 8, 8, -1, error);
  for (const auto& z : g) EXPECT_NEAR(std::abs(z - Complex(1.0f / 512.0f)), 0.0, 1e-9);
  // Unit value at (1, 0, 0) of 64 x 8 x 8.
  std::vector<Complex> h(64 * 8 * 8);
  // The first index runs fastest, so element 1 is (1, 0, 0). The output then varies with j1 alone,
  // and j1 = 16 must give +i, which fixes the positive exponent of the forward direction.
  h[1] = 1.0f;
  tf::FFT_3D_Pow2(h, 64, 8, 8, 1, error);
  for (int j3 = 0; j3 < 8; ++j3)
    for (int j2 = 0; j2 < 8; ++j2)
      for (int j1 = 0; j1 < 64; ++j1) {
        const double ang = 2.0 * std::numbers::pi * j1 / 64.0;
        ASSERT_NEAR(std::abs(CD(h[static_cast<std::size_t>(j1 + 64 * (j2 + 8 * j3))]) - CD(std::cos(ang), std::sin(ang))),
                    0.0, 1e-6);
      }
  // Round trip.
  const auto x = random_data(8 * 16 * 32, 4);
  auto y = x;
  tf::FFT_3D_Pow2(y, 8, 16, 32, 1, error);
  // Forward gathers a factor 8 * 16 * 32 = 4096 that the inverse divides out again, so running
  // both restores the input.
  tf::FFT_3D_Pow2(y, 8, 16, 32, -1, error);
  for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(std::abs(y[i] - x[i]), 0.0, 5e-6);
  // Rejected extents and directions leave the grid as it was; direction 0 only checks.
  auto z = random_data(16 * 8 * 8, 2);
  const auto before = z;
  // The grid holds 1024 elements. An extent of 4 is refused although 8 is accepted, 12 is no power
  // of two, 8 x 8 x 2^21 needs far more data than there is, 2 and -3 are not directions, and 16 x
  // 16 x 16 needs 4096 elements.
  for (auto [a, b, c, d] : std::vector<std::array<int, 4>>{{4, 8, 8, 1}, {12, 8, 8, 1}, {8, 8, 1 << 21, 1},
                                                           {16, 8, 8, 2}, {16, 8, 8, -3}, {16, 16, 16, 1}}) {
    tf::FFT_3D_Pow2(z, a, b, c, d, error);
    EXPECT_EQ(error, 1) << a << " " << b << " " << c << " " << d;
    EXPECT_EQ(z, before);
  }
  // The arguments are valid here, so error must change from the 1 left by the loop to 0 although
  // no transform is run.
  tf::FFT_3D_Pow2(z, 16, 8, 8, 0, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(z, before);
}

TEST(SplitRadix, AgreesWithDirectTransform) {
  for (int n : {2, 4, 8, 16, 32, 64, 128, 1024}) {
    SCOPED_TRACE(n);
    const auto x = random_data(static_cast<std::size_t>(n), static_cast<unsigned>(n) + 7);
    const auto fwd = direct_axis(to_double(x), {n}, 0, -1, 1.0);
    EXPECT_LT(max_error(tf::FFT_1D_Pow2(x), fwd), 3e-6 * std::sqrt(double(n)) * max_abs(fwd));
    // These transforms are unscaled going forward with the negative exponent, and the inverse
    // carries the full 1/n. This differs from the mixed-radix form, which splits the scale evenly
    // between both directions.
    const auto inv = direct_axis(to_double(x), {n}, 0, 1, 1.0 / n);
    auto y = x;
    int error = -1;
    tf::FFT_1D_Pow2_In_Place(y, "INV", &error);
    EXPECT_EQ(error, 0);
    EXPECT_LT(max_error(y, inv), 3e-6 * std::sqrt(double(n)) * max_abs(inv));
  }
}

// Two tones A exp(2 pi i a j/N) + B exp(2 pi i b j/N) on the long lengths: the
// forward transform holds N A at a and N B at b, the inverse A at -a and B at -b.
TEST(SplitRadix, TonesOfLongTransforms) {
  for (int levels : {11, 13, 15, 17, 19}) {
    const long long n = 1LL << levels;
    // For n = 2048 the tones lie at 682 and 2043. The inverse, with the opposite exponent, finds
    // them at 2048 - 682 = 1366 and 2048 - 2043 = 5. The frequencies are 64-bit because a * j
    // passes 2^31 on the longest lengths.
    const long long a = n / 3, b = n - 5;
    // The two amplitudes differ in size and phase, so exchanged peaks or a conjugated result would
    // show up as errors.
    const CD amp_a(1.0, 0.0), amp_b(0.25, -0.5);
    std::vector<Complex> x(static_cast<std::size_t>(n));
    for (long long j = 0; j < n; ++j) {
      const double ta = 2.0 * std::numbers::pi * static_cast<double>(a * j % n) / static_cast<double>(n);
      const double tb = 2.0 * std::numbers::pi * static_cast<double>(b * j % n) / static_cast<double>(n);
      const CD z = amp_a * CD(std::cos(ta), std::sin(ta)) + amp_b * CD(std::cos(tb), std::sin(tb));
      x[static_cast<std::size_t>(j)] = Complex(static_cast<float>(z.real()), static_cast<float>(z.imag()));
    }
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (inverse ? " inverse" : " forward"));
      const auto y = tf::FFT_1D_Pow2(x, inverse ? "INV" : "");
      const double scale = inverse ? 1.0 : static_cast<double>(n);
      const long long ka = inverse ? n - a : a, kb = inverse ? n - b : b;
      double err = 0.0;
      for (long long k = 0; k < n; ++k) {
        // Everything outside the two peaks must vanish, so the single maximum taken here covers
        // both wrong peak values and leakage. The bound below scales with n going forward, as the
        // peaks do.
        const CD want = k == ka ? scale * amp_a : k == kb ? scale * amp_b : CD(0.0);
        err = std::max(err, std::abs(CD(y[static_cast<std::size_t>(k)]) - want));
      }
      EXPECT_LT(err, 2e-6 * scale);
    }
  }
}

TEST(SplitRadix, EdgeCases) {
  std::vector<Complex> two = {Complex(1.0f, 2.0f), Complex(3.0f, -1.0f)};
  // Length 2 is just the sum and the difference: (1, 2) + (3, -1) = (4, 1) and (1, 2) - (3, -1) =
  // (-2, 3). The inverse halves both. These values are exact in single precision, so equality can
  // be asked for.
  EXPECT_EQ(tf::FFT_1D_Pow2(two), (std::vector<Complex>{Complex(4.0f, 1.0f), Complex(-2.0f, 3.0f)}));
  EXPECT_EQ(tf::FFT_1D_Pow2(two, "INV"), (std::vector<Complex>{Complex(2.0f, 0.5f), Complex(-1.0f, 1.5f)}));
  // Mode: "INV" with trailing blanks is the inverse; lower case or a leading blank is the forward transform.
  EXPECT_EQ(tf::FFT_1D_Pow2(two, "INV   "), tf::FFT_1D_Pow2(two, "INV"));
  EXPECT_EQ(tf::FFT_1D_Pow2(two, "inv"), tf::FFT_1D_Pow2(two));
  EXPECT_EQ(tf::FFT_1D_Pow2(two, " INV"), tf::FFT_1D_Pow2(two));
  std::vector<Complex> imp(16);
  imp[0] = 1.0f;
  for (const auto& z : tf::FFT_1D_Pow2(imp)) EXPECT_EQ(z, Complex(1.0f));
  // 1/16 is a power of two and thus exactly representable, which permits an exact comparison.
  for (const auto& z : tf::FFT_1D_Pow2(imp, "INV")) EXPECT_EQ(z, Complex(1.0f / 16.0f));
  const auto x = random_data(256, 8);
  auto y = x;
  tf::FFT_1D_Pow2_In_Place(y);
  tf::FFT_1D_Pow2_In_Place(y, "INV");
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(std::abs(y[i] - x[i]), 0.0, 2e-6);
  // Lengths 0 and 1, lengths that are no power of two, and 2^21 are all refused. On refusal the
  // in-place form leaves the data alone and the value form returns its argument unchanged.
  for (std::size_t n : {0u, 1u, 3u, 6u, (1u << 21)}) {
    SCOPED_TRACE(n);
    std::vector<Complex> bad(n, Complex(0.5f, 0.25f));
    int error = -1;
    tf::FFT_1D_Pow2_In_Place(bad, {}, &error);
    EXPECT_EQ(error, 1);
    EXPECT_TRUE(std::all_of(bad.begin(), bad.end(), [](Complex z) { return z == Complex(0.5f, 0.25f); }));
    EXPECT_EQ(tf::FFT_1D_Pow2(bad), bad);
  }
  // 2^20 is accepted while 2^21 above is not, which places the upper limit on the length between
  // them.
  std::vector<Complex> big(1u << 20);
  int error = -1;
  tf::FFT_1D_Pow2_In_Place(big, {}, &error);
  EXPECT_EQ(error, 0);
}

// ------------------------------------------------------------ convolution

float gaussian(float x, std::span<const float> p) {
  // Only p[1], the standard deviation, is read; p[0] is a place holder, so the centre stays at 0.
  // The prefactor gives the curve unit area.
  const float s = p[1];
  return std::exp(-0.5f * x * x / (s * s)) / (s * std::sqrt(2.0f * std::numbers::pi_v<float>));
}

TEST(Convolution, TwoGaussiansGiveTheirQuadratureSum) {
  const std::vector<float> p1 = {1.0f, 0.3f};
  const std::vector<float> p2 = {1.0f, 0.4f};
  const tf::Sampling_Grid_Type grid{256, -5.0f, 5.0f};
  int status = -1;
  const auto r = tf::Convolve_On_Grid(gaussian, p1, gaussian, p2, grid, &status);
  ASSERT_EQ(status, 0);
  const float h = 10.0f / 255.0f;
  // Variances add under convolution: sqrt(0.3^2 + 0.4^2) = 0.5. The grid reaches ten of these
  // widths to either side, so the truncated tails don't matter.
  const std::vector<float> p = {1.0f, 0.5f};
  float area = 0.0f;
  for (int k = 1; k < 256; ++k) {
    const float x = -5.0f + static_cast<float>(k) * h;
    EXPECT_NEAR(r[static_cast<std::size_t>(k)], gaussian(x, p), 2e-3f) << k;
  }
  for (float v : r) area += v * h;
  EXPECT_NEAR(area, 1.0f, 1e-5f);
}

// On a long grid the result still has unit area (the sum taken in double
// here): two unit Gaussians of sigma 0.4 and 0.1 on 2^20 points over
// [-4, 4], whose convolution is the unit Gaussian of sigma sqrt(0.17).
TEST(Convolution, LongGridKeepsUnitArea) {
  const std::vector<float> p1 = {1.0f, 0.4f};
  const std::vector<float> p2 = {1.0f, 0.1f};
  const int n = 1 << 20;
  int status = -1;
  const auto r = tf::Convolve_On_Grid(gaussian, p1, gaussian, p2, tf::Sampling_Grid_Type{n, -4.0f, 4.0f}, &status);
  ASSERT_EQ(status, 0);
  const double h = 8.0 / (n - 1);
  double area = 0.0;
  for (float v : r) area += static_cast<double>(v) * h;
  EXPECT_NEAR(area, 1.0, 1e-5);
  const double s = std::sqrt(0.17);
  // Index n/2 lies half a step above zero, about 4e-6, so the value there is practically the peak,
  // 1/(sqrt(0.17) sqrt(2 pi)), about 0.968.
  EXPECT_NEAR(r[static_cast<std::size_t>(n / 2)], 1.0 / (s * std::sqrt(2.0 * std::numbers::pi)), 1e-4);
}

// Off-centre profiles on a grid that is not symmetric about zero: the result at
// index k is the convolution at x_k + (x_0 + x_last)/2, here a Gaussian centred at
// c1 + c2 (a correlation would put it at c1 - c2, a mirrored profile at c2 - c1).
TEST(Convolution, OffCentreProfilesOnAnOffCentreGrid) {
  // Unlike gaussian, this profile uses p[0] as its centre, which lets the test notice a shifted or
  // mirrored result.
  const auto shifted = [](float x, std::span<const float> p) {
    const float t = (x - p[0]) / p[1];
    return std::exp(-0.5f * t * t) / (p[1] * std::sqrt(2.0f * std::numbers::pi_v<float>));
  };
  const std::vector<float> p1 = {0.4f, 0.3f};
  const std::vector<float> p2 = {-0.7f, 0.4f};
  const tf::Sampling_Grid_Type grid{256, -3.0f, 5.0f};
  int status = -1;
  const auto r = tf::Convolve_On_Grid(shifted, p1, shifted, p2, grid, &status);
  ASSERT_EQ(status, 0);
  const float h = 8.0f / 255.0f;
  const std::vector<float> p = {-0.3f, 0.5f};
  for (int k = 1; k < 256; ++k) {
    const float x = -3.0f + static_cast<float>(k) * h;
    // The grid midpoint (-3 + 5)/2 = 1 is the offset added to x. The expected centre 0.4 - 0.7 =
    // -0.3 is thus reached at x = -1.3, near index 54.
    EXPECT_NEAR(r[static_cast<std::size_t>(k)], shifted(x + 1.0f, p), 2e-3f) << k;
  }
}

TEST(Convolution, DeltaAveragesNeighbours) {
  const int n = 64;
  const tf::Sampling_Grid_Type grid{n, -2.0f, 2.0f};
  const float h = 4.0f / (n - 1);
  const auto f1 = [](float x, std::span<const float>) { return 1.0f + x + 0.1f * x * x; };
  // Picks out grid point 32 alone; the half-step window keeps rounding of x from missing it. That
  // point is h/2 above the grid midpoint, because 64 points have their middle between indices 31
  // and 32.
  const auto delta = [h](float x, std::span<const float>) { return std::abs(x - (-2.0f + 32 * h)) < 0.5f * h ? 1.0f : 0.0f; };
  const auto r = tf::Convolve_On_Grid(f1, {}, delta, {}, grid, nullptr);
  std::vector<double> want(n);
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    const float x = -2.0f + static_cast<float>(k) * h, xm = -2.0f + static_cast<float>(k - 1) * h;
    // A spike half a step off the middle makes each result the mean of a point and its left
    // neighbour. Index 0 has no left neighbour and keeps its own value.
    want[static_cast<std::size_t>(k)] = k == 0 ? f1(x, {}) : 0.5 * (f1(xm, {}) + f1(x, {}));
    sum += want[static_cast<std::size_t>(k)];
  }
  // The convolution is normalised to unit area, so the expected values are divided by their sum
  // times the step. This also removes the arbitrary height of the spike.
  for (int k = 0; k < n; ++k) EXPECT_NEAR(r[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)] / (sum * h), 1e-4) << k;
}

TEST(Convolution, ByWidthGridAndInterpolation) {
  const std::vector<float> p1 = {0.2f, 0.2f};
  const std::vector<float> p2 = {0.15f, 0.15f};
  int status = -1;
  // Npts a power of two: the grid values themselves.
  const auto g = tf::Convolve_By_Width(gaussian, p1, gaussian, p2, 20.0f, 128, &status);
  EXPECT_EQ(status, 0);
  // The half-range is the factor 20 times the width 0.2 of the first profile, giving a grid over
  // [-4, 4]. Both entries of p1 are equal, so this test does not show which of them is read.
  const float a = 20.0f * 0.2f;
  const auto same = tf::Convolve_On_Grid(gaussian, p1, gaussian, p2, tf::Sampling_Grid_Type{128, -a, a});
  EXPECT_EQ(g, same);
  // Npts = 100 interpolates the 128-point grid.
  const auto r = tf::Convolve_By_Width(gaussian, p1, gaussian, p2, 20.0f, 100, &status);
  ASSERT_EQ(r.size(), 100u);
  const std::vector<float> p = {1.0f, 0.25f};
  for (int i = 1; i < 99; ++i) {
    // 100 output points span the range in 99 steps, so they mostly fall between the 128 grid
    // points. Interpolation makes the looser bound of 0.03 necessary. The expected width is
    // sqrt(0.2^2 + 0.15^2) = 0.25.
    const float x = -a + static_cast<float>(i) * 2.0f * a / 99.0f;
    EXPECT_NEAR(r[static_cast<std::size_t>(i)], gaussian(x, p), 0.03f) << i;
  }
  // The last output point coincides with the end of the grid at +a, so it must equal grid value
  // 127 exactly, without an interpolation error.
  EXPECT_EQ(r[99], g.empty() ? 0.0f : tf::Convolve_On_Grid(gaussian, p1, gaussian, p2, tf::Sampling_Grid_Type{128, -a, a})[127]);
  // Npts = 1: a two-point grid, the value at +a.
  const auto one = tf::Convolve_By_Width(gaussian, p1, gaussian, p2, 20.0f, 1, &status);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], tf::Convolve_On_Grid(gaussian, p1, gaussian, p2, tf::Sampling_Grid_Type{2, -a, a})[1]);
}

TEST(Convolution, FailuresAreReported) {
  int status = -1;
  const auto bad = tf::Convolve_On_Grid(gaussian, std::vector<float>{1, 1}, gaussian, std::vector<float>{1, 1},
                                        tf::Sampling_Grid_Type{100, -1.0f, 1.0f}, &status);
  EXPECT_EQ(status, tf::kConvolutionBadGrid);
  // A grid of 100 points is refused for not being a power of two, yet the result keeps the
  // requested length and is filled with zeros, so callers may still index it.
  EXPECT_EQ(bad, std::vector<float>(100, 0.0f));
  const auto zero = [](float, std::span<const float>) { return 0.0f; };
  // Two zero functions give zero area, and normalising by it has no finite result. The call
  // reports this and returns zeros instead of NaN values.
  const auto z = tf::Convolve_On_Grid(zero, {}, zero, {}, tf::Sampling_Grid_Type{16, -1.0f, 1.0f}, &status);
  EXPECT_EQ(status, tf::kConvolutionNotFinite);
  for (float v : z) EXPECT_EQ(v, 0.0f);
  // Equal ends make the step 0, so the area vanishes even though the profiles themselves do not.
  tf::Convolve_On_Grid(gaussian, std::vector<float>{1, 1}, gaussian, std::vector<float>{1, 1},
                       tf::Sampling_Grid_Type{16, 1.0f, 1.0f}, &status);
  EXPECT_EQ(status, tf::kConvolutionNotFinite);
  // Zero requested points yield an empty vector together with the bad-grid status, so a caller
  // must check one of them before indexing.
  EXPECT_TRUE(tf::Convolve_By_Width(gaussian, std::vector<float>{1, 1}, gaussian, std::vector<float>{1, 1}, 1.0f, 0,
                                    &status).empty());
  EXPECT_EQ(status, tf::kConvolutionBadGrid);
}

}  // namespace
