// Tests of the exponential of many values: every form against the C
// library's own expf, bit for bit, over a sweep of every float's bit patterns
// (one in 97, both signs, NaNs and infinities among them), the ends of the
// vectors' range and runs of every length with values the vectors hand back
// to the library in their midst, in place and not.
#include "foundations/maths_exp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tavelox::maths {
namespace {

struct Form {
  const char* name;
  int code;
  bool (*available)();
};

bool always() { return true; }
bool avx2_fma() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }
bool avx512() { return __builtin_cpu_supports("avx512f"); }

void PrintTo(const Form& f, std::ostream* os) { *os << f.name; }

// The first index whose bits differ from std::exp's, or -1.
int first_difference(const std::vector<float>& x, const std::vector<float>& y) {
  for (std::size_t i = 0; i < x.size(); ++i)
    if (std::bit_cast<std::uint32_t>(std::exp(x[i])) != std::bit_cast<std::uint32_t>(y[i])) return static_cast<int>(i);
  return -1;
}

class ExpForms : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    if (!GetParam().available()) GTEST_SKIP() << "the processor has no " << GetParam().name << " form";
  }
};

TEST_P(ExpForms, EveryFloatPatternInASweepIsTheLibrarysValue) {
  constexpr std::uint64_t kStride = 97;
  constexpr std::size_t kBatch = 1 << 16;
  std::vector<float> x, y(kBatch);
  x.reserve(kBatch);
  for (std::uint64_t u = 0; u < (std::uint64_t{1} << 32); u += kStride) {
    x.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(u)));
    if (x.size() == kBatch || u + kStride >= (std::uint64_t{1} << 32)) {
      y.resize(x.size());
      Exp_Floats_With(GetParam().code, x.data(), y.data(), static_cast<int>(x.size()));
      const int at = first_difference(x, y);
      ASSERT_EQ(at, -1) << "x = " << std::hexfloat << x[static_cast<std::size_t>(at)] << ": "
                        << y[static_cast<std::size_t>(at)] << " against " << std::exp(x[static_cast<std::size_t>(at)]);
      x.clear();
    }
  }
}

TEST_P(ExpForms, RunsOfEveryLengthWithValuesOutsideTheVectorsRange) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  // The range's ends and both sides of them, the arguments whose last bit
  // needs the fused operations, underflow to subnormals and to 0, overflow.
  const std::vector<float> edges = {-103.97f,
                                    std::nextafter(-103.97f, -inf),
                                    -103.28f,
                                    -104.0f,
                                    -150.0f,
                                    88.72f,
                                    std::nextafter(88.72f, inf),
                                    88.73f,
                                    89.0f,
                                    inf,
                                    -inf,
                                    std::numeric_limits<float>::quiet_NaN(),
                                    0x1.04845ep+5f,
                                    -0x1.f8cbb2p+5f,
                                    0.0f,
                                    -0.0f,
                                    1.0e-40f,
                                    -87.33655f};
  for (int n = 0; n <= 40; ++n) {
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      x[static_cast<std::size_t>(i)] = i % 5 == 3
                                           ? edges[static_cast<std::size_t>((i + n) % static_cast<int>(edges.size()))]
                                           : -0.37f * static_cast<float>(i) + 0.11f * static_cast<float>(n);
    std::vector<float> y(x.size(), -7.0f);
    y.push_back(-7.0f);  // past the run: never written
    Exp_Floats_With(GetParam().code, x.data(), y.data(), n);
    EXPECT_EQ(y.back(), -7.0f) << "n = " << n;
    y.pop_back();
    EXPECT_EQ(first_difference(x, y), -1) << "n = " << n;
    std::vector<float> z = x;
    Exp_Floats_With(GetParam().code, z.data(), z.data(), n);
    EXPECT_EQ(first_difference(x, z), -1) << "in place, n = " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, ExpForms,
                         ::testing::Values(Form{"library", 0, always}, Form{"avx2", 2, avx2_fma},
                                           Form{"avx512", 3, avx512}),
                         [](const ::testing::TestParamInfo<Form>& p) { return std::string(p.param.name); });

TEST(ExpFloats, TheChosenFormGivesTheLibrarysValues) {
  std::vector<float> x;
  for (int i = -2080; i <= 1780; ++i) x.push_back(0.05f * static_cast<float>(i) + 0.0123f);
  std::vector<float> y(x.size());
  Exp_Floats(x.data(), y.data(), static_cast<int>(x.size()));
  EXPECT_EQ(first_difference(x, y), -1);
  if (avx2_fma()) {
    EXPECT_TRUE(Exp_Floats_In_Vectors()) << "the first-use check refused the vectors on this machine";
  }
}

}  // namespace
}  // namespace tavelox::maths
