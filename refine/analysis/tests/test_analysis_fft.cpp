// Fourier filtering: the half-complex layout against scipy.fft.rfft (imaginary
// parts negated), the complex transform against numpy's +i convention, round
// trips of both transforms, the padded lengths at the edges of a doubling, w = 0
// giving the input back, the filtered profiles against numpy fixtures and the
// capacity stop with the array untouched past n.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/analysis/analysis.h"
#include "refine/job/tests/test_job_support.h"
#include "testing/test_support_fixture_table.h"

namespace refine::analysis {
namespace {

const std::string kData = TAVELOX_TEST_DATA;

std::vector<std::vector<double>> numeric_rows(const std::string& file) {
  std::vector<std::vector<double>> out;
  for (const auto& row : tavelox::test_support::read_fixture_rows(kData + "/" + file)) {
    std::vector<double> v;
    for (const auto& f : row) v.push_back(std::stod(f));
    out.push_back(v);
  }
  return out;
}

double max_abs(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::fmax(m, std::fabs(x));
  return m;
}

TEST(AnalysisFft, RealForwardEqualsRfftWithNegatedImaginaryParts) {
  const auto rows = numeric_rows("rfft_64.tsv");
  ASSERT_EQ(rows.size(), 64u);
  std::vector<float> d;
  std::vector<double> expected;
  for (const auto& r : rows) {
    d.push_back(static_cast<float>(r[1]));
    expected.push_back(r[2]);
  }
  ASSERT_TRUE(Real_FFT_Pow2(d, 64, 1));
  const double scale = max_abs(expected);
  for (std::size_t i = 0; i < d.size(); ++i) {
    SCOPED_TRACE("element " + std::to_string(i));
    EXPECT_NEAR(d[i], expected[i], 2e-6 * scale);
  }
}

TEST(AnalysisFft, ComplexForwardEqualsPlusIConvention) {
  const auto rows = numeric_rows("cfft_32.tsv");
  ASSERT_EQ(rows.size(), 32u);
  std::vector<float> d;
  std::vector<double> expected;
  for (const auto& r : rows) {
    d.push_back(static_cast<float>(r[1]));
    d.push_back(static_cast<float>(r[2]));
    expected.push_back(r[3]);
    expected.push_back(r[4]);
  }
  ASSERT_TRUE(Complex_FFT_Pow2(d, 32, 1));
  const double scale = max_abs(expected);
  for (std::size_t i = 0; i < d.size(); ++i) {
    SCOPED_TRACE("real " + std::to_string(i));
    EXPECT_NEAR(d[i], expected[i], 2e-6 * scale);
  }
}

// Forward then inverse: the complex pair gives nn times the input, the real
// pair n/2 times the input, for every length from 2 to 2^14.
TEST(AnalysisFft, RoundTripsScaleByTheirLength) {
  for (int p = 1; p <= 14; ++p) {
    const int n = 1 << p;
    SCOPED_TRACE("n = " + std::to_string(n));
    std::vector<float> in(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) in[static_cast<std::size_t>(i)] = std::sin(0.37f * static_cast<float>(i)) + 0.01f * static_cast<float>(i % 17);
    std::vector<float> r = in;
    ASSERT_TRUE(Real_FFT_Pow2(r, n, 1));
    ASSERT_TRUE(Real_FFT_Pow2(r, n, -1));
    for (int i = 0; i < n; ++i) EXPECT_NEAR(r[static_cast<std::size_t>(i)] / (0.5f * static_cast<float>(n)), in[static_cast<std::size_t>(i)], 2e-5f * static_cast<float>(p));
    if (n >= 2) {
      std::vector<float> c = in;
      ASSERT_TRUE(Complex_FFT_Pow2(c, n / 2, 1));
      ASSERT_TRUE(Complex_FFT_Pow2(c, n / 2, -1));
      for (int i = 0; i < n; ++i) EXPECT_NEAR(c[static_cast<std::size_t>(i)] / (0.5f * static_cast<float>(n)), in[static_cast<std::size_t>(i)], 2e-5f * static_cast<float>(p));
    }
  }
}

TEST(AnalysisFft, BadLengthsTouchNothing) {
  std::vector<float> d(12, 3.0f);
  EXPECT_FALSE(Real_FFT_Pow2(d, 12, 1));
  EXPECT_FALSE(Real_FFT_Pow2(d, 0, 1));
  EXPECT_FALSE(Real_FFT_Pow2(d, 16, 1));  // more than the span holds
  EXPECT_FALSE(Complex_FFT_Pow2(d, 8, 1));
  EXPECT_FALSE(Complex_FFT_Pow2(d, -4, 1));
  for (float v : d) EXPECT_EQ(v, 3.0f);
}

struct Length_Case {
  int n;
  float w;
  long long L;
};

TEST(AnalysisFft, PaddedLengths) {
  const Length_Case cases[] = {{100, 10.0f, 128}, {100, 14.0f, 128}, {100, 14.5f, 256}, {1, 0.0f, 2},
                               {2, 0.0f, 2},      {3, 0.0f, 4},      {200, 0.0f, 256},  {256, 0.0f, 256},
                               {257, 0.0f, 512},  {10, -20.0f, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + " w " + std::to_string(c.w));
    EXPECT_EQ(Fourier_Filter_Padded_Length(c.n, c.w), c.L);
  }
  EXPECT_EQ(Fourier_Filter_Padded_Length(100, 1.0e30f), 0);
}

// w = 0 keeps every frequency with the factor 1/m: the input comes back,
// a constant too (summing the zero and Nyquist terms doubled it and zeroed
// every other point).
TEST(AnalysisFft, ZeroWindowReturnsTheInput) {
  const std::vector<std::vector<float>> inputs = {
      std::vector<float>(64, 5.0f),
      [] {
        std::vector<float> v(100);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = 100.0f + 40.0f * std::cos(0.2f * static_cast<float>(i)) + (i % 2 ? 3.0f : -3.0f);
        return v;
      }()};
  for (const auto& in : inputs) {
    SCOPED_TRACE("n = " + std::to_string(in.size()));
    std::vector<float> y(256, 0.0f);
    std::copy(in.begin(), in.end(), y.begin());
    ASSERT_TRUE(Filter_Pattern_FFT(y, static_cast<int>(in.size()), 0.0f, 0, 256));
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(y[i], in[i], 1e-5f * std::fabs(in[i]) + 1e-5f);
  }
}

class AnalysisFilterFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(AnalysisFilterFixture, EqualsNumpyLowPass) {
  const auto rows = numeric_rows(GetParam());
  const int L = static_cast<int>(rows.size());
  int n = 0;
  for (int i = 0; i < L; ++i)
    if (rows[static_cast<std::size_t>(i)][1] != 0.0) n = i + 1;
  n *= 2;  // the caller's values followed by as many zeros
  std::vector<float> y(static_cast<std::size_t>(L) + 5, 0.0f);
  std::vector<double> expected;
  for (int i = 0; i < L; ++i) {
    y[static_cast<std::size_t>(i)] = i < n ? static_cast<float>(rows[static_cast<std::size_t>(i)][1]) : 99.0f;
    expected.push_back(rows[static_cast<std::size_t>(i)][2]);
  }
  const std::string& name = GetParam();
  const float w = std::stof(name.substr(name.rfind('_') + 1));
  ASSERT_TRUE(Filter_Pattern_FFT(y, n, w, 7, L));
  const double scale = max_abs(expected);
  for (int i = 0; i < L; ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    EXPECT_NEAR(y[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 1e-5 * scale);
  }
  for (int i = L; i < L + 5; ++i) EXPECT_EQ(y[static_cast<std::size_t>(i)], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Profiles, AnalysisFilterFixture,
                         ::testing::Values("filter_100_10.tsv", "filter_100_14.5.tsv", "filter_150_6.tsv",
                                           "filter_150_1.5.tsv"),
                         [](const auto& p) {
                           std::string s = p.param.substr(0, p.param.size() - 4);
                           for (char& c : s)
                             if (c == '.') c = 'p';
                           return s;
                         });

TEST(AnalysisFft, CapacityBelowLengthStopsWithTheArrayUntouched) {
  // n = 200, w = 10: L = 256; a capacity of 255 (and a span of 300) stops.
  std::vector<float> y(300);
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = static_cast<float>(i);
  const std::vector<float> before = y;
  EXPECT_FALSE(Filter_Pattern_FFT(y, 200, 10.0f, 0, 255));
  EXPECT_TRUE(job::test::recorder().stop_requested());
  EXPECT_EQ(job::test::recorder().stop_text(), "=> Too many points for Fourier filtering!");
  EXPECT_EQ(y, before);
  // A span shorter than the stated capacity caps it.
  job::test::recorder().clear();
  std::vector<float> z(200, 1.0f);
  EXPECT_FALSE(Filter_Pattern_FFT(z, 200, 10.0f, 0, 4096));
  EXPECT_TRUE(job::test::recorder().stop_requested());
  EXPECT_EQ(z, std::vector<float>(200, 1.0f));
}

}  // namespace
}  // namespace refine::analysis
