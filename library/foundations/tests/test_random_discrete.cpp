// Random counts: a chi-square goodness-of-fit test of every counting method on
// a fixed seed against the exact probabilities, the binomial probability, the
// guarded edge cases (negative means, huge means, endless-loop inputs) and the
// random permutation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/random_discrete.h"
#include "foundations/tests/test_random_support.h"
#include "test_random_reference.h"

namespace {

using namespace tavelox;
using namespace tavelox::random;

using namespace randomtest;

using Counter = std::function<int(bool first)>;

// Builds the counting samplers under the names used by the reference table. Each closure starts k
// at -1, so a method that writes nothing is looked up as -1 instead of as a plausible count.
std::map<std::string, Counter> discrete_samplers() {
  std::map<std::string, Counter> m;
  auto poisson = [](float a) {
    return [a](bool) {
      int k = -1;
      Poisson_Deviate(a, k);
      return k;
    };
  };
  // The means lie on both sides of the points where Poisson_Deviate changes method: 29.5 and 30,
  // 60 and 87, 250 and 500.
  m["poisson_0.5"] = poisson(0.5f);
  m["poisson_5"] = poisson(5.f);
  m["poisson_29.5"] = poisson(29.5f);
  m["poisson_30"] = poisson(30.f);
  m["poisson_60"] = poisson(60.f);
  m["poisson_87"] = poisson(87.f);
  m["poisson_250"] = poisson(250.f);
  m["poisson_500"] = poisson(500.f);
  m["poisson_5000"] = poisson(5000.f);
  for (float a : {3.f, 60.f, 150.f}) {
    // The mean is cast to int so that the name reads poisson_small_3; to_string of a float would
    // append decimals and miss the reference.
    m["poisson_small_" + std::to_string(static_cast<int>(a))] = [a](bool) {
      int k = -1;
      const int r = Poisson_Deviate_Small(a, k);
      EXPECT_EQ(r, k);
      return k;
    };
  }
  m["poisson_approx_200_ratio_mode1"] = [](bool) {
    int k = -1;
    Poisson_Deviate_Approx(200.f, 3, 1, k);
    return k;
  };
  m["poisson_approx_400_boxmuller_mode0"] = [](bool) {
    int k = -1;
    Poisson_Deviate_Approx(400.f, 2, 0, k);
    return k;
  };
  auto search = [](int n, float p) {
    return [n, p](bool first) {
      int k = -1;
      Binomial_Deviate_Search(n, p, first, k);
      return k;
    };
  };
  m["binomial_search_20_0.3"] = search(20, 0.3f);
  m["binomial_search_1000_0.02"] = search(1000, 0.02f);
  m["binomial_search_50_0.8"] = search(50, 0.8f);
  // The cases cover both branches of the method. The products n p of 6, 30 and 10 stay at or below
  // 30 and use inversion, 400 and 5000 go beyond it, and p = 0.7 with n = 200 is reflected to 200
  // * 0.3 = 60.
  auto btpe = [](int n, float p) {
    return [n, p](bool first) {
      int k = -1;
      Binomial_Deviate_BTPE(n, p, first, k);
      return k;
    };
  };
  m["binomial_btpe_20_0.3"] = btpe(20, 0.3f);
  m["binomial_btpe_100_0.3"] = btpe(100, 0.3f);
  m["binomial_btpe_1000_0.4"] = btpe(1000, 0.4f);
  m["binomial_btpe_200_0.7"] = btpe(200, 0.7f);
  m["binomial_btpe_100000_0.05"] = btpe(100000, 0.05f);
  m["binomial_btpe_1000000000_1e-8"] = btpe(1000000000, 1e-8f);
  auto negbin = [](float sk, float p) {
    return [sk, p](bool) {
      int k = -1;
      Negative_Binomial_Deviate(sk, p, k);
      // The fit loop does not look at the error flag for counts, so it is checked here on each
      // draw.
      EXPECT_FALSE(Random_Error) << Random_Error_Text.trimmed();
      return k;
    };
  };
  m["negative_binomial_3_0.5"] = negbin(3.f, 0.5f);
  m["negative_binomial_2.5_0.8"] = negbin(2.5f, 0.8f);
  m["negative_binomial_0.7_0.3"] = negbin(0.7f, 0.3f);
  m["negative_binomial_10_0.9"] = negbin(10.f, 0.9f);
  // The rank (0..23) of a random permutation of four among all 24.
  m["random_order_4"] = [](bool) {
    std::vector<int> order(4);
    Random_Order(order, 4);
    std::vector<int> rest = {1, 2, 3, 4};
    int rank = 0;
    const int fact[] = {6, 2, 1, 1};
    for (std::size_t i = 0; i < 4; ++i) {
      const auto it = std::find(rest.begin(), rest.end(), order[i]);
      // Each position among the numbers still unused is weighted by the count of arrangements of
      // those that follow. The order 3, 1, 4, 2 gives 2 * 6 + 0 * 2 + 1 * 1 + 0 = 13; 1, 2, 3, 4
      // gives 0 and 4, 3, 2, 1 gives 23.
      rank += static_cast<int>(it - rest.begin()) * fact[i];
      // Removing the number makes later positions count only what remains, which keeps the ranks
      // unique and within 0 to 23.
      rest.erase(it);
    }
    return rank;
  };
  return m;
}

TEST(CountDeviates, EachMethodFitsItsExactLaw) {
  const auto samplers = discrete_samplers();
  const int draws = 40000;
  std::int32_t seed = 100;
  for (const auto& ref : kDiscreteRefs) {
    SCOPED_TRACE(ref.name);
    const auto it = samplers.find(ref.name);
    ASSERT_NE(it, samplers.end()) << "no generator for this reference";
    put_random_seed({seed++, 4242});
    // From a mean of 30 on, Poisson counts come from normal approximations by
    // design; a sample of 40000 resolves their small bias, 10000 does not
    // (while a wrong mean or width would still stand out by far).
    const bool approximate = ref.name.rfind("poisson", 0) == 0 && ref.name != "poisson_0.5" &&
                             ref.name != "poisson_5" && ref.name != "poisson_29.5" && ref.name != "poisson_small_3" &&
                             ref.name != "poisson_small_60";
    // A reference whose name starts with poisson gets the smaller sample unless it is listed
    // above, so a new Poisson entry with an exact method must be added to that list to be tested
    // on all 40000 draws.
    const int n = approximate ? draws / 4 : draws;
    std::vector<int> counts(ref.bins.size(), 0);
    for (int i = 0; i < n; ++i) {
      const int k = it->second(i == 0);
      // Bins include both ends, and a count outside all of them fails at once, so the bins of a
      // reference must cover every count its generator can return, tails included.
      const auto bin = std::find_if(ref.bins.begin(), ref.bins.end(),
                                    [k](const DiscreteRef::Bin& b) { return k >= b.lo && k <= b.hi; });
      ASSERT_NE(bin, ref.bins.end()) << k;
      ++counts[static_cast<std::size_t>(bin - ref.bins.begin())];
    }
    double chi2 = 0;
    for (std::size_t b = 0; b < counts.size(); ++b) {
      const double e = n * ref.bins[b].prob;
      chi2 += (counts[b] - e) * (counts[b] - e) / e;
    }
    // The critical value belongs to the reference because the number of bins, and with it the
    // degrees of freedom, can differ between entries.
    EXPECT_LT(chi2, ref.critical);
  }
}

TEST(CountDeviates, PoissonEdges) {
  struct Case {
    float a;
    int expected;
  };
  // No counts from a mean that is not positive: a negative count would be
  // nonsense noise on a calculated pattern.
  for (const Case c : std::vector<Case>{{0.f, 0}, {-2.7f, 0}, {-1e30f, 0}, {NAN, 0}}) {
    // The -5 shows that the zero is written by the call and not left over from before.
    int k = -5;
    Poisson_Deviate(c.a, k);
    EXPECT_EQ(k, c.expected) << c.a;
    k = -5;
    Poisson_Deviate_Small(c.a, k);
    EXPECT_EQ(k, c.expected) << c.a;
  }
  // Far too large for products of uniforms (exp(-a) is 0): still a count.
  int k = -1;
  Poisson_Deviate_Small(1.0e6f, k);
  // A Poisson count of mean 1e6 has a standard deviation of 1000, so the tolerance is six of them.
  EXPECT_NEAR(k, 1.0e6, 6000.0);
  // A mean of 3e9 lies above the largest 32-bit int, 2147483647; the result stops at that limit
  // instead of overflowing in the conversion.
  Poisson_Deviate(3.0e9f, k);
  EXPECT_EQ(k, std::numeric_limits<int>::max());

  for (float a : {1.f, 50.f, 5000.f}) {
    // With 2 as the third argument the count is 0 whatever the mean.
    Poisson_Deviate_Approx(a, 3, 2, k);
    EXPECT_EQ(k, 0);
  }
  Poisson_Deviate_Approx(12.5f, 5, 0, k);
  // Method 5 adds no noise, so the result is the mean rounded to the nearest integer. A half goes
  // up to 13, not to the even 12.
  EXPECT_EQ(k, 13);
  Poisson_Deviate_Approx(12.4f, 5, 0, k);
  EXPECT_EQ(k, 12);
  Poisson_Deviate_Approx(-4.f, 2, 0, k);
  EXPECT_EQ(k, 0);
}

// Which method serves which mean: 30 already takes the square root of a
// Box-Muller draw, 87 the ratio-of-uniforms draw, 500 the plain approximation.
TEST(CountDeviates, MethodsChangeAtMeans30And87And500) {
  // Recomputes the count from one normal draw n as (sqrt(a) + n / 2)^2 - 0.33, rounded and never
  // negative. For a = 30 and n = 1 this is 5.977^2 - 0.33 = 35.40, so 35. The narrowing of c to
  // float is part of the calculation, because the counts are compared for equality.
  auto square_root_form = [](float a, int method) {
    put_random_seed({3, 4});
    float n = 0;
    Normal_Deviate_By_Method(method, n);
    const auto c = static_cast<float>(std::sqrt(static_cast<double>(a)) + 0.5 * n);
    return std::max(nint(c * c - 0.33f), 0);
  };
  struct Case {
    float a;
    int method;
  };
  for (const Case c : std::vector<Case>{{30.f, 2}, {86.99f, 2}, {87.f, 3}, {499.9f, 3}}) {
    const int expected = square_root_form(c.a, c.method);
    // The helper has already used up a draw, so the seed is put back to give Poisson_Deviate the
    // same normal deviate.
    put_random_seed({3, 4});
    int k = -1;
    Poisson_Deviate(c.a, k);
    EXPECT_EQ(k, expected) << c.a;
  }
  put_random_seed({3, 4});
  // The two uniforms are drawn in separate statements because their order matters: the first feeds
  // the logarithm, the second the angle. Inside one expression the compiler could choose either
  // order.
  const float u1 = uniform_deviate();
  const float u2 = uniform_deviate();
  const double n = std::sqrt(-2.0 * std::log(u1)) * std::cos(6.2831855 * u2);
  put_random_seed({3, 4});
  int k = -1;
  Poisson_Deviate(500.f, k);
  // From 500 on the deviate is applied directly to the mean with width sqrt(500) = 22.36, so n = 1
  // would give 522.
  EXPECT_EQ(k, nint(500.0 + std::sqrt(500.0) * n));
  // Below 30 the product of uniforms uses about a + 1 draws, not two.
  put_random_seed({3, 4});
  std::vector<float> two(2);
  uniform_deviates(two);
  const RandomSeed after_two = get_random_seed();
  put_random_seed({3, 4});
  Poisson_Deviate(29.9f, k);
  // The seed reports how far the source has moved, so a different state means that the call did
  // not use exactly two draws, as a Box-Muller pair would.
  EXPECT_NE(get_random_seed(), after_two);
}

TEST(CountDeviates, BinomialEdges) {
  int k = -1;
  // The degenerate inputs must give the same answers whether or not a set-up is requested, so they
  // cannot depend on constants kept from other parameters.
  for (bool first : {true, false}) {
    Binomial_Deviate_BTPE(10, 0.f, first, k);
    EXPECT_EQ(k, 0);
    Binomial_Deviate_BTPE(10, 1.f, first, k);
    EXPECT_EQ(k, 10);
    Binomial_Deviate_Search(10, 1.f, first, k);
    EXPECT_EQ(k, 10);
    Binomial_Deviate_Search(0, 0.5f, first, k);
    EXPECT_EQ(k, 0);
    Binomial_Deviate_Search(-3, 0.5f, first, k);
    EXPECT_EQ(k, 0);
  }
  // n p = 30 exactly takes the inversion; the reflection gives n - k.
  put_random_seed({1, 1});
  double sum = 0;
  for (int i = 0; i < 20000; ++i) {
    Binomial_Deviate_BTPE(100, 0.7f, i == 0, k);
    ASSERT_GE(k, 0);
    ASSERT_LE(k, 100);
    sum += k;
  }
  // One count has a standard deviation of sqrt(100 * 0.7 * 0.3) = 4.58, and the mean of 20000
  // about 0.032, so 0.2 is some six standard errors. A missing reflection would give a mean near
  // 30.
  EXPECT_NEAR(sum / 20000, 70.0, 0.2);
}

TEST(CountDeviates, BinomialProbabilityAgreesWithReference) {
  for (const auto& r : kBinomialProbabilityRefs) {
    float prob = -1;
    Binomial_Probability(r.n, r.p, r.r, prob);
    // The relative part suits a single-precision result; the small absolute part keeps the bound
    // usable where the probability is almost zero.
    EXPECT_NEAR(prob, r.prob, 2e-5 * r.prob + 1e-12) << r.n << " " << r.p << " " << r.r;
  }
  float prob = -1;
  // Counts outside 0 to n have probability exactly 0. At p = 0 or 1 all the probability sits on
  // one count, so the results are exact as well.
  Binomial_Probability(10, 0.3f, 11, prob);
  EXPECT_EQ(prob, 0.f);
  Binomial_Probability(10, 0.3f, -1, prob);
  EXPECT_EQ(prob, 0.f);
  Binomial_Probability(5, 0.f, 0, prob);
  EXPECT_EQ(prob, 1.f);
  Binomial_Probability(5, 1.f, 4, prob);
  EXPECT_EQ(prob, 0.f);
}

TEST(CountDeviates, NegativeBinomialChecks) {
  struct Case {
    float sk, p;
    std::string message;
  };
  const std::vector<Case> cases = {
      {0.f, 0.5f, "impermissible distribution parameter values"},
      {2.f, 0.f, "impermissible distribution parameter values"},
      {2.f, 1.f, "impermissible distribution parameter values"},
      {NAN, 0.5f, "impermissible distribution parameter values"},
      {200.f, 0.5f, " P Is Too Large For This Value Of Sk"},
      {1.0e9f, 0.9f, " Negative_Binomial_Deviate: the mean count is too large for an integer count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    int k = -77;
    Negative_Binomial_Deviate(c.sk, c.p, k);
    EXPECT_TRUE(Random_Error);
    // Trimming removes trailing blanks only, so the leading blank of some messages is part of the
    // comparison.
    EXPECT_EQ(Random_Error_Text.trimmed(), std::string_view(c.message).substr(0, c.message.size()));
    EXPECT_EQ(k, -77);
  }
  int k = -1;
  // The last refused case left the error flag up, so this also shows that a good call lowers it.
  Negative_Binomial_Deviate(3.f, 0.5f, k);
  EXPECT_FALSE(Random_Error);
  EXPECT_GE(k, 0);
}

TEST(RandomOrder, PermutationsAndSizes) {
  std::vector<int> one = {9};
  const RandomSeed before = get_random_seed();
  Random_Order(one, 1);
  // A list of one is written as 1 whatever it held before, because the routine fills in the
  // numbers 1 to n and does not shuffle existing contents.
  EXPECT_EQ(one, std::vector<int>{1});
  EXPECT_EQ(get_random_seed(), before);  // nothing drawn
  std::vector<int> none = {5, 6};
  Random_Order(none, 0);
  EXPECT_EQ(none, (std::vector<int>{5, 6}));
  // Long lists: every draw must land inside the list.
  for (int n : {1000, 300000}) {
    std::vector<int> order(static_cast<std::size_t>(n));
    Random_Order(order, n);
    // Sorting a copy and comparing it with 1 to n proves that no number is missing or repeated,
    // while the original is kept to show that the order did change.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> ident(static_cast<std::size_t>(n));
    std::iota(ident.begin(), ident.end(), 1);
    EXPECT_EQ(sorted, ident);
    EXPECT_NE(order, ident);
  }
  // n beyond the array is cut to it.
  std::vector<int> three(3);
  Random_Order(three, 10);
  std::sort(three.begin(), three.end());
  EXPECT_EQ(three, (std::vector<int>{1, 2, 3}));
}

}  // namespace
