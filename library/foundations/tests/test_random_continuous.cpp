// The uniform source (range, reproducibility, the published PCG32 stream), a
// chi-square goodness-of-fit test of every continuous generator on a fixed
// seed against equal-probability bins from the exact distributions, the
// parameter checks, log-gamma and the seed dialogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "foundations/random_continuous.h"
#include "foundations/tests/test_random_support.h"
#include "foundations/textio_units.h"
#include "test_random_reference.h"

namespace {

using namespace tavelox;
using namespace tavelox::random;

using namespace randomtest;

// One million draws give the mean a standard error of about 0.0003, so the 0.002 tolerance is
// roughly seven standard errors wide. The open interval matters to callers that take a logarithm
// of the deviate, where a draw of exactly 0 would give infinity.
TEST(UniformSource, OpenIntervalAndMoments) {
  put_random_seed({1, 2});
  double sum = 0, sum2 = 0;
  const int n = 1000000;
  for (int i = 0; i < n; ++i) {
    const float u = uniform_deviate();
    ASSERT_GT(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    sum += u;
    // The cast comes before the multiplication, so the square is formed and summed in double. A
    // float sum would lose low digits as it grows towards several hundred thousand. The variance
    // below is E[u^2] - E[u]^2 = 1/3 - 1/4 = 1/12.
    sum2 += static_cast<double>(u) * u;
  }
  EXPECT_NEAR(sum / n, 0.5, 0.002);
  EXPECT_NEAR(sum2 / n - (sum / n) * (sum / n), 1.0 / 12.0, 0.001);
}

// A set-up kept from an earlier call (first = false) is forgotten by the reset,
// so the next call makes its own: the same draw as a call with first = true.
TEST(UniformSource, ResetForgetsSetUpsAndTheError) {
  put_random_seed({5, 6});
  float x = 0;
  // The shape-3 set-up and the raised error flag give the reset two separate things to clear.
  Gamma_Deviate(3.0f, true, x);
  Random_Error = true;
  Reset_Random_State();
  EXPECT_FALSE(Random_Error);
  put_random_seed({7, 8});
  float after_reset = 0;
  Gamma_Deviate(9.0f, false, after_reset);
  put_random_seed({7, 8});
  float fresh = 0;
  Gamma_Deviate(9.0f, true, fresh);
  EXPECT_EQ(after_reset, fresh);
  // Without the reset the shape-3 set-up would have served the shape-9 call.
  put_random_seed({5, 6});
  // The shape-9 call with first = true has replaced the kept set-up, so shape 3 must be set up
  // again before the call with first = false can show that it is reused.
  Gamma_Deviate(3.0f, true, x);
  put_random_seed({7, 8});
  float kept = 0;
  Gamma_Deviate(9.0f, false, kept);
  EXPECT_NE(kept, fresh);
}

TEST(UniformSource, SeedsReproduceSequences) {
  // Takes the next count deviates from the shared source and advances it, so the order of seeding
  // and drawing in this test is significant.
  auto draw = [](int count) {
    std::vector<float> v(static_cast<std::size_t>(count));
    uniform_deviates(v);
    return v;
  };
  EXPECT_EQ(random_seed_size(), 2);
  put_random_seed({12345, -678});
  const auto a = draw(200);
  put_random_seed({12345, -678});
  EXPECT_EQ(draw(200), a);
  put_random_seed({12345, -677});
  EXPECT_NE(draw(200), a);
  // The reported seed continues from where the sequence stands.
  put_random_seed({0, 0});
  draw(37);
  // The state is read after 37 discarded draws, so restoring it must resume in mid-sequence and
  // not merely at a freshly seeded start.
  const RandomSeed here = get_random_seed();
  const auto rest = draw(50);
  put_random_seed(here);
  EXPECT_EQ(draw(50), rest);
  // Deviates built on the source follow the seed too.
  put_random_seed({7, 7});
  float g1 = 0, g2 = 0;
  Gamma_Deviate(2.5f, true, g1);
  put_random_seed({7, 7});
  Gamma_Deviate(2.5f, true, g2);
  EXPECT_EQ(g1, g2);
}

TEST(UniformSource, GeneratorMatchesThePublishedStream) {
  // pcg32_srandom(42, 54) from the reference distribution's demo program.
  std::uint64_t state = 0;
  // The stream number is shifted left and its low bit set: 54 becomes 109. The generator's linear
  // step needs an odd increment to reach its full period.
  const std::uint64_t inc = (54u << 1u) | 1u;
  // Seeding follows a fixed order: step from state 0, add the starting state, step again. Both
  // outputs are dropped; skipping a step or adding 42 earlier would shift or change the whole
  // stream compared below.
  detail::pcg32_next(state, inc);
  state += 42u;
  detail::pcg32_next(state, inc);
  const std::uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
  for (std::uint32_t e : expected) EXPECT_EQ(detail::pcg32_next(state, inc), e);
}

using Sampler = std::function<float(bool first)>;

// Builds one sampler for each generator and parameter set, keyed by the name the fit test looks
// up. A key must match its reference name exactly, and a sampler whose name has no reference is
// never run. The %g format keeps names short: 0.05f becomes gamma_0.05 and 1.0f becomes gamma_1.
std::map<std::string, Sampler> continuous_samplers() {
  std::map<std::string, Sampler> m;
  // Turns a routine that writes its deviate through a reference into one that returns it. A
  // routine that writes nothing returns -12345 on every draw, which piles all counts into a single
  // bin and fails the fit.
  auto with = [](auto routine) {
    return [routine](bool first) {
      float x = -12345.f;
      routine(first, x);
      return x;
    };
  };
  m["normal"] = with([](bool, float& x) { Normal_Deviate(x); });
  m["normal_box_muller"] = with([](bool, float& x) { Normal_Deviate_By_Method(2, x); });
  m["normal_ratio"] = with([](bool, float& x) { Normal_Deviate_By_Method(3, x); });
  m["normal_double_bound"] = with([](bool, float& x) { x = detail::normal_deviate_double_bound(); });
  m["exponential"] = with([](bool, float& x) { Exponential_Deviate(x); });
  for (float s : {0.05f, 0.3f, 0.7f, 1.0f, 1.01f, 2.5f, 15.0f}) {
    char name[32];
    std::snprintf(name, sizeof name, "gamma_%g", static_cast<double>(s));
    m[name] = with([s](bool first, float& x) { Gamma_Deviate(s, first, x); });
  }
  m["gamma_large_1.5"] = with([](bool first, float& x) { Gamma_Deviate_Large_Shape(1.5f, first, x); });
  m["gamma_small_0.5"] = with([](bool first, float& x) { Gamma_Deviate_Small_Shape(0.5f, first, x); });
  for (int ndf : {1, 2, 7}) {
    m["chi_squared_" + std::to_string(ndf)] = with([ndf](bool first, float& x) { Chi_Squared_Deviate(ndf, first, x); });
  }
  const std::vector<std::pair<float, float>> betas = {{0.5f, 0.5f}, {2.f, 5.f}, {5.f, 2.f}, {0.3f, 3.f}, {1.5f, 0.8f},
                                                      {30.f, 40.f}};
  for (auto [a, b] : betas) {
    char name[40];
    std::snprintf(name, sizeof name, "beta_%g_%g", static_cast<double>(a), static_cast<double>(b));
    // The init-captures copy the pair into the closure, since the sampler is called long after the
    // loop variables are gone.
    m[name] = with([a = a, b = b](bool first, float& x) { Beta_Deviate(a, b, first, x); });
  }
  for (int df : {1, 2, 3, 10}) {
    m["student_t_" + std::to_string(df)] = with([df](bool, float& x) { Student_T_Deviate(df, x); });
  }
  m["cauchy"] = with([](bool, float& x) { Cauchy_Deviate(x); });
  m["weibull_0.5"] = with([](bool, float& x) { Weibull_Deviate(0.5f, x); });
  m["weibull_2"] = with([](bool, float& x) { Weibull_Deviate(2.0f, x); });
  const std::vector<std::pair<float, float>> gigs = {{0.f, 1.f}, {1.f, 2.f}, {3.f, 0.5f}, {0.5f, 5.f}};
  for (auto [h, b] : gigs) {
    char name[48];
    std::snprintf(name, sizeof name, "inverse_gaussian_%g_%g", static_cast<double>(h), static_cast<double>(b));
    m[name] = with([h = h, b = b](bool first, float& x) { Inverse_Gaussian_Deviate(h, b, first, x); });
  }
  for (float k : {0.0f, 0.3f, 1.0f, 4.0f, 9.5f}) {
    char name[32];
    std::snprintf(name, sizeof name, "von_mises_%g", static_cast<double>(k));
    m[name] = with([k](bool first, float& x) { random_von_Mises(k, first, x); });
  }
  // var = L L^T with L = [[2,0,0],[1,1,0],[-1,0.5,0.5]]; the squared
  // Mahalanobis distance |L^-1 (x - mean)|^2 is chi-squared with 3 degrees.
  m["multivariate_normal_3"] = [](bool first) {
    // The factor is static because only the call with first = true computes it; later draws read
    // it back from the same vector. Six elements hold the packed triangle of a 3 by 3 matrix, 3 *
    // 4 / 2.
    static std::vector<float> fact(6);
    const std::vector<float> mean = {1.f, -2.f, 0.5f};
    // Upper triangle by columns: (1,1) (1,2) (2,2) (1,3) (2,3) (3,3).
    const std::vector<float> var = {4.f, 2.f, 2.f, -2.f, -0.5f, 1.5f};
    std::vector<float> x(3);
    int ier = -1;
    Multivariate_Normal_Deviate(3, mean, var, fact, first, x, ier);
    // Forward substitution solves L z = x - mean without forming an inverse. For differences (2,
    // 2, -0.5) it gives z0 = 1, z1 = 2 - 1 = 1 and z2 = (-0.5 + 1 - 0.5) / 0.5 = 0, so the squared
    // distance is 2.
    const double d0 = x[0] - mean[0], d1 = x[1] - mean[1], d2 = x[2] - mean[2];
    const double z0 = d0 / 2.0;
    const double z1 = d1 - z0;
    const double z2 = (d2 + z0 - 0.5 * z1) / 0.5;
    return static_cast<float>(z0 * z0 + z1 * z1 + z2 * z2);
  };
  return m;
}

// Equal-probability bins: a correct generator's statistic stays far below
// the critical value (tail probability 1e-6), a wrong shape lands far above.
TEST(ContinuousDeviates, EachDistributionFitsItsExactLaw) {
  const auto samplers = continuous_samplers();
  const int draws = 40000;
  std::uint32_t seed = 1;
  for (const auto& ref : kContinuousRefs) {
    SCOPED_TRACE(ref.name);
    const auto it = samplers.find(ref.name);
    ASSERT_NE(it, samplers.end()) << "no generator for this reference";
    // Each reference gets its own seed from its position in the table, so inserting an entry
    // changes the draws of all entries after it.
    put_random_seed({static_cast<std::int32_t>(seed++), 20261221});
    std::vector<int> counts(static_cast<std::size_t>(kQuantileBins), 0);
    for (int i = 0; i < draws; ++i) {
      // Only draw 0 asks for a set-up; the other draws run on the kept constants. The draws of one
      // sampler must therefore not be interleaved with those of another that shares the same
      // routine.
      const float x = it->second(i == 0);
      ASSERT_FALSE(Random_Error) << Random_Error_Text.trimmed();
      ASSERT_TRUE(std::isfinite(x));
      // The bin index is the number of quantiles not above x. With edges 1, 2, 3 a draw of 2 goes
      // to bin 2, and a draw of 3 or more to bin 3. The quantile list must therefore be shorter
      // than kQuantileBins, or the last index would run past counts.
      const auto bin = std::upper_bound(ref.quantiles.begin(), ref.quantiles.end(), static_cast<double>(x)) -
                       ref.quantiles.begin();
      ++counts[static_cast<std::size_t>(bin)];
    }
    const double expected = static_cast<double>(draws) / kQuantileBins;
    double chi2 = 0;
    for (int c : counts) chi2 += (c - expected) * (c - expected) / expected;
    EXPECT_LT(chi2, kContinuousCritical);
  }
}

TEST(ContinuousDeviates, ParameterChecksAndMessages) {
  struct Case {
    std::string what;
    std::function<void()> call;
    std::string message;
  };
  float x = 0;
  int ier = 0;
  std::vector<float> v1(1), f1(1);
  // The closures hold x, ier and the vectors by reference, so the loop can reset x before each
  // call. Shape 1 is refused by both the large-shape and the small-shape routine. The NAN entry
  // matters because every ordered comparison with NaN is false, so a plain test for values at or
  // below zero would miss it.
  const std::vector<Case> cases = {
      {"beta", [&] { Beta_Deviate(0.f, 2.f, true, x); }, "Impermissible Shape Parameter Value(s)"},
      {"beta nan", [&] { Beta_Deviate(1.f, NAN, true, x); }, "Impermissible Shape Parameter Value(s)"},
      {"gamma", [&] { Gamma_Deviate(-1.f, true, x); }, "Shape Parameter Value Must Be Positive"},
      {"chi2", [&] { Chi_Squared_Deviate(0, true, x); }, "Shape Parameter Value Must Be Positive"},
      {"large", [&] { Gamma_Deviate_Large_Shape(1.f, true, x); }, "Impermissible Shape Parameter Value"},
      {"small", [&] { Gamma_Deviate_Small_Shape(1.f, true, x); }, "Shape Parameter Value Outside Permitted Range"},
      {"small tiny", [&] { Gamma_Deviate_Small_Shape(1e-39f, true, x); }, "Shape Parameter Value Too Small"},
      {"gamma tiny", [&] { Gamma_Deviate(1e-39f, true, x); }, "Shape Parameter Value Too Small"},
      {"student", [&] { Student_T_Deviate(0, x); }, "Impermissible Degrees Of Freedom"},
      {"gig h", [&] { Inverse_Gaussian_Deviate(-0.5f, 1.f, true, x); }, "Impermissible Distribution Parameter Values"},
      {"gig b", [&] { Inverse_Gaussian_Deviate(1.f, 0.f, true, x); }, "Impermissible Distribution Parameter Values"},
      {"gig ratio", [&] { Inverse_Gaussian_Deviate(1e20f, 1.f, true, x); }, "The Ratio H:B Is Too Small"},
      {"mvn", [&] { Multivariate_Normal_Deviate(0, v1, v1, f1, true, v1, ier); }, "Size Of Vector Is Non Positive"},
      {"von Mises k<0", [&] { random_von_Mises(-0.1f, true, x); }, "Error in argument k for random_von_Mises"},
      {"von Mises k=10", [&] { random_von_Mises(10.f, true, x); }, "Error in argument k for random_von_Mises"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The flag and text are cleared first, so an error left by the previous case cannot satisfy
    // this one.
    Clear_Error_Random();
    x = 123.f;
    c.call();
    EXPECT_TRUE(Random_Error);
    EXPECT_EQ(Random_Error_Text.trimmed(), c.message);
    EXPECT_EQ(x, 123.f);  // no deviate on failure
  }
  // The next good call clears the state.
  Gamma_Deviate(2.f, true, x);
  EXPECT_FALSE(Random_Error);
  EXPECT_TRUE(Random_Error_Text.blank());
  // The accepted range of k ends below 10: 9.5 passes here, while 10 is among the refused cases
  // above.
  random_von_Mises(9.5f, true, x);
  EXPECT_FALSE(Random_Error);
}

TEST(ContinuousDeviates, IdentitiesBetweenMethods) {
  float x = 77.f;
  // Method 1 draws nothing into x: the caller's value stays as it was.
  Normal_Deviate_By_Method(1, x);
  EXPECT_EQ(x, 77.f);
  float e = 0, g = 0, c = 0;
  put_random_seed({5, 6});
  Exponential_Deviate(e);
  put_random_seed({5, 6});
  Gamma_Deviate(1.0f, true, g);
  put_random_seed({5, 6});
  // A chi-squared deviate with 2 degrees is twice a gamma deviate of shape 1, which is itself
  // exponential. From the same seed the three agree bit for bit, since doubling a float is exact.
  Chi_Squared_Deviate(2, true, c);
  EXPECT_EQ(g, e);
  EXPECT_EQ(c, 2.f * e);
  // first = false before any set-up must not hang on zero constants.
  float y = 0;
  Inverse_Gaussian_Deviate(1.f, 1.f, false, y);
  EXPECT_GT(y, 0.f);
}

TEST(MultivariateNormal, FactorAndNonPositiveDefinite) {
  const std::vector<float> mean = {0.f, 0.f, 0.f};
  const std::vector<float> var = {4.f, 2.f, 2.f, -2.f, -0.5f, 1.5f};
  std::vector<float> fact(6), x(3);
  int ier = -1;
  Multivariate_Normal_Deviate(3, mean, var, fact, true, x, ier);
  EXPECT_EQ(ier, 0);
  // Rows of the upper factor: L^T of the lower factor L used above.
  const std::vector<float> expected = {2.f, 1.f, -1.f, 1.f, 0.5f, 0.5f};
  // The factor is packed by rows, unlike the variance, which is packed by columns: (2, 1, -1),
  // then (1, 0.5), then (0.5).
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(fact[i], expected[i], 1e-6f);
  const std::vector<float> bad = {1.f, 2.f, 1.f};  // [[1,2],[2,1]] is indefinite
  std::vector<float> f2(3), x2 = {9.f, 9.f};
  // The second pivot is 1 - 2 * 2 = -3, so no real factor exists. This failure is reported through
  // ier alone and leaves Random_Error down, whereas a non-positive size raises Random_Error.
  Multivariate_Normal_Deviate(2, std::vector<float>{0.f, 0.f}, bad, f2, true, x2, ier);
  EXPECT_EQ(ier, 1);
  EXPECT_FALSE(Random_Error);
}

TEST(LogGamma, AgreesWithReferenceOnBothHalfAxes) {
  ASSERT_EQ(kLogGammaX.size(), kLogGammaY.size());
  for (std::size_t i = 0; i < kLogGammaX.size(); ++i) {
    SCOPED_TRACE(kLogGammaX[i]);
    double y = 0;
    Log_Gamma(kLogGammaX[i], y);
    // The tolerance is relative for large values and absolute near the zeros of log-gamma at 1 and
    // 2: a reference of 100 allows 1e-7, a reference of 0 allows 1e-9.
    EXPECT_NEAR(y, kLogGammaY[i], 1e-9 * std::max(1.0, std::fabs(kLogGammaY[i])));
  }
  for (double pole : {0.0, -1.0, -4.0}) {
    // Starting from 5 shows that the zero returned at a pole is written by the call.
    double y = 5;
    Log_Gamma(pole, y);
    EXPECT_EQ(y, 0.0);
  }
}

TEST(VonMisesIntegral, HalfPeriodIsPiTimesBesselI0) {
  // Six Gauss points are meant for the short intervals of the von Mises
  // set-up: over 20 of them the half period is pi I0(k).
  for (double k : {0.0, 0.5, 2.0, 9.5}) {
    double sum = 0;
    for (int i = 0; i < 20; ++i) {
      float v = 0;
      // Neighbouring intervals compute their shared end from the same expression, so the 20 pieces
      // join without gap or overlap after rounding to float.
      Von_Mises_Integral(static_cast<float>(std::numbers::pi * i / 20), static_cast<float>(std::numbers::pi * (i + 1) / 20),
                         v, k);
      sum += v;
    }
    const double exact = std::numbers::pi * std::cyl_bessel_i(0.0, k);
    // The error bound scales with the integral, which grows steeply with k, and leaves room for
    // single-precision results. At k = 0 the integrand is 1 and the exact value is pi.
    EXPECT_NEAR(sum, exact, 2e-6 * exact) << k;
  }
}

// Standard output captured; unit 5 is reconnected by the reset of the units.
class SeedDialogue : public ::testing::Test {
 protected:
  // As a member it is built before each test body, so the prompt is already captured when the
  // dialogue starts.
  textio::Captured_Unit stdout_{6};
};

TEST_F(SeedDialogue, PromptReadEchoAndSeed) {
  // The two seeds are separated by a comma and lie on different records, so the read must continue
  // past the end of the first line.
  textio::open_unit_text(5, "  12345,\n -678 \n");
  Set_Random_Seeds();
  EXPECT_FALSE(Random_Error);
  EXPECT_EQ(stdout_.text(),
            " Enter  2 integers for random no. seeds: \n"
            " Random no. seeds:      12345      -678\n");
  // Comparing the next deviate proves that the numbers reached the source and were not only
  // echoed.
  const float next = uniform_deviate();
  put_random_seed({12345, -678});
  EXPECT_EQ(uniform_deviate(), next);
}

TEST_F(SeedDialogue, OtherUnitsAndBadInput) {
  textio::open_unit_text(40, "3 4\n");
  textio::open_unit_capture(41);
  // The arguments redirect the answers and the echo, while the prompt still goes to standard
  // output.
  Set_Random_Seeds(40, 41);
  EXPECT_EQ(stdout_.text(), " Enter  2 integers for random no. seeds: \n");
  EXPECT_EQ(textio::captured_text(41), " Random no. seeds:          3         4\n");
  textio::close_unit(40);
  textio::close_unit(41);

  // Neither unreadable text nor input that ends after one of the two integers may change the
  // source: the seed is replaced only once both numbers are read.
  const RandomSeed before = get_random_seed();
  textio::open_unit_text(5, "seven eight\n");
  Set_Random_Seeds();
  EXPECT_TRUE(Random_Error);
  EXPECT_EQ(get_random_seed(), before);
  textio::close_unit(5);
  textio::open_unit_text(5, "17\n");
  Set_Random_Seeds();
  EXPECT_TRUE(Random_Error);
  EXPECT_EQ(get_random_seed(), before);
}

}  // namespace
