// Radial functions: spherical Bessel functions and derivatives against scipy
// (tests/data/harm/bessel_reference.txt), their recurrences, the starting-order
// searches, and the Slater-Bessel integrals against numerical quadrature and the
// closed form with l! (tests/data/harm/slater_reference.txt), with the error state.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_numparse.h"
#include "scattering/harmonics_radial.h"
#include "test_harmonics_support.h"

namespace th = tavelox::harmonics;

namespace {

using Rows = std::vector<std::vector<double>>;

// Groups the rows of a reference file by their first word and parses the remaining words as
// numbers. A file that cannot be opened gives an empty map, so the callers' at("J") or at("S")
// throws and the test fails instead of passing with nothing compared.
std::map<std::string, Rows> load(const std::string& name) {
  std::map<std::string, Rows> out;
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/" + name);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string tag, w;
    words >> tag;
    std::vector<double> v;
    while (words >> w) v.push_back(tavelox::textio::parse_double(w).value());
    out[tag].push_back(std::move(v));
  }
  return out;
}

// Orders are read from the reference files as doubles; rounding instead of truncating keeps a
// value such as 2.9999999 at order 3.
int as_int(double v) { return static_cast<int>(std::lround(v)); }

// GoogleTest builds a new fixture for each test, so sj and dj start out full of the sentinel.
// Within one test they keep what earlier calls wrote, so a check for untouched slots may need a
// refill first. The error flag and text are global to the library and have to be cleared in SetUp.
class RadialTest : public ::testing::Test {
 protected:
  void SetUp() override { th::Clear_Error_Harmonics(); }
  static std::string error_text() { return std::string(th::Harmonics_Error_Text.view()); }
  // No spherical Bessel function of a real argument exceeds 1 in magnitude, so a slot still
  // holding -777 was not written.
  static constexpr double kSentinel = -777.0;
  std::vector<double> sj = std::vector<double>(200, kSentinel);
  std::vector<double> dj = std::vector<double>(200, kSentinel);
};

// ---------------------------------------------------------------------------
// Spherical Bessel functions
// ---------------------------------------------------------------------------

TEST_F(RadialTest, BesselFunctionsAgreeWithScipy) {
  // Columns are n, x, j_n(x) and j_n'(x). The rows are copied out of the map on purpose: load()
  // returns a temporary, and a reference into it would dangle after this statement.
  const Rows rows = load("bessel_reference.txt").at("J");
  // Without a minimum count, a truncated file would let the loops below pass with few comparisons
  // or none.
  ASSERT_GT(rows.size(), 600u);
  // One call per argument for all orders of the file.
  std::map<double, std::vector<const std::vector<double>*>> by_x;
  // The pointers stay valid because rows is not changed afterwards. Grouping by exact double works
  // since equal text parses to equal values.
  for (const auto& r : rows) by_x[r[1]].push_back(&r);
  for (const auto& [x, list] : by_x) {
    int nm = -1;
    th::Spher_Bessel_Array(60, x, nm, sj, dj);
    for (const auto* r : list) {
      const int n = as_int((*r)[0]);
      // nm is the highest order the call delivered; slots above it hold nothing for this x, and
      // the second loop deals with them.
      if (n > nm) continue;
      SCOPED_TRACE("x=" + std::to_string(x) + " n=" + std::to_string(n));
      // The relative part governs large values and the fixed 1e-15 small ones. They are equal at
      // |j_n| = 1e-4, and the fixed part keeps the bound meaningful near a zero of j_n.
      EXPECT_NEAR(sj[static_cast<std::size_t>(n)], (*r)[2], 1e-11 * std::abs((*r)[2]) + 1e-15);
      EXPECT_NEAR(dj[static_cast<std::size_t>(n)], (*r)[3], 1e-11 * std::abs((*r)[3]) + 1e-15);
    }
    // Everything the reference keeps above 1e-280 but the routine dropped must lie below 1e-200.
    for (const auto* r : list) {
      if (as_int((*r)[0]) > nm) {
        EXPECT_LT(std::abs((*r)[2]), 1e-195) << "x=" << x;
      }
    }
    // From x = 2.5 on, j_60 stays far above 1e-200: every order is computed.
    if (std::abs(x) >= 2.5) {
      EXPECT_EQ(nm, 60) << "x=" << x;
    }
  }
  EXPECT_FALSE(th::Harmonics_Error);
}

TEST_F(RadialTest, BesselEdgeCasesOfTheArray) {
  int nm = -1;
  th::Spher_Bessel_Array(3, 1.0e-31, nm, sj, dj);
  EXPECT_EQ(nm, 3);
  // Order 3 fills slots 0 to 3; the fifth element compared is the first slot past them and must
  // still be the sentinel. The values are the limits at x = 0: j_0 = 1, the higher orders 0, and
  // j_1' = 1/3 as the one nonzero derivative.
  EXPECT_EQ((std::vector<double>(sj.begin(), sj.begin() + 5)), (std::vector<double>{1, 0, 0, 0, kSentinel}));
  EXPECT_EQ((std::vector<double>(dj.begin(), dj.begin() + 5)),
            (std::vector<double>{0, 0.3333333333333333, 0, 0, kSentinel}));

  th::Spher_Bessel_Array(3, 1.0, nm, sj, dj);
  EXPECT_EQ(nm, 3);
  EXPECT_NEAR(sj[0], 0.8414709848, 1e-10);
  EXPECT_NEAR(sj[1], 0.3011686789, 1e-10);
  EXPECT_NEAR(sj[2], 0.0620350520, 1e-10);
  EXPECT_NEAR(dj[0], -0.3011686789, 1e-10);
  EXPECT_NEAR(dj[1], 0.2391336269, 1e-10);

  std::fill(sj.begin(), sj.end(), kSentinel);
  // For x far below n, j_n is close to x^n/(2n + 1)!!. At x = 0.5 and n = 92 that is about 3e-199,
  // so the orders above 92 are dropped, nm reports 92 and slots 93 to 120 stay unwritten.
  th::Spher_Bessel_Array(120, 0.5, nm, sj, dj);
  EXPECT_EQ(nm, 92);
  EXPECT_GT(sj[92], 0.0);
  EXPECT_LT(sj[92], 1e-190);
  for (std::size_t k = 93; k <= 120; ++k) EXPECT_EQ(sj[k], kSentinel) << k;

  // n = 1 takes the closed forms only; j_1 keeps its digits at small x.
  std::fill(sj.begin(), sj.end(), kSentinel);
  th::Spher_Bessel_Array(1, 2.0, nm, sj, dj);
  EXPECT_EQ(nm, 1);
  EXPECT_NEAR(sj[1], (std::sin(2.0) / 2.0 - std::cos(2.0)) / 2.0, 1e-15);
  // This check depends on the refill before the call, because the order-120 call had already
  // written sj[2].
  EXPECT_EQ(sj[2], kSentinel);
  EXPECT_FALSE(th::Harmonics_Error);
}

TEST_F(RadialTest, SmallArgumentsKeepTheirDigits) {
  // (sin x/x - cos x)/x is pure rounding noise at these x; j_1 = x/3, j_0' = -x/3.
  for (const double x : {1e-29, 1e-15, 3e-9, 1e-4, 0.0999, -2e-7}) {
    // Order 1 uses the closed forms alone, so order 4 is run as well to see that asking for more
    // orders leaves j_0 and j_1 equally accurate.
    for (const int n : {1, 4}) {
      SCOPED_TRACE(std::to_string(x) + " n=" + std::to_string(n));
      int nm = -1;
      th::Spher_Bessel_Array(n, x, nm, sj, dj);
      // j_1(x) = sum over k of (-1)^k x^(2k+1) / (2^k k! (2k + 3)!!), summed far past need.
      double j1 = 0.0, term = x / 3.0;
      for (int k = 0; k < 12; ++k) {
        j1 += term;
        // Ratio of consecutive series terms. From k = 0 to 1 it is -x^2/(2 * 1 * 5), which turns
        // x/3 into -x^3/30.
        term *= -x * x / (2.0 * (k + 1) * (2.0 * k + 5.0));
      }
      // The bound is purely relative: with a fixed floor, a wrong j_1 near 3e-30 at x = 1e-29
      // would go unnoticed.
      EXPECT_NEAR(sj[1], j1, 1e-14 * std::abs(j1));
      EXPECT_NEAR(dj[0], -j1, 1e-14 * std::abs(j1));
      EXPECT_NEAR(sj[0], std::sin(x) / x, 1e-16);
    }
  }
}

TEST_F(RadialTest, BesselRecurrencesHold) {
  for (const double x : {0.3, 1.7, 9.0, 41.0, -6.5}) {
    int nm = -1;
    th::Spher_Bessel_Array(40, x, nm, sj, dj);
    ASSERT_EQ(nm, 40);
    // The loop stops at 39 because the recurrence reads order n + 1, and 40 is the last one
    // computed.
    for (int n = 1; n < 40; ++n) {
      SCOPED_TRACE("x=" + std::to_string(x) + " n=" + std::to_string(n));
      const auto i = static_cast<std::size_t>(n);
      // The two neighbours can nearly cancel, so the error is measured against the sum of their
      // magnitudes and not against their sum. The tiny addend keeps the scale above zero.
      const double scale = std::abs(sj[i - 1]) + std::abs(sj[i + 1]) + 1e-300;
      EXPECT_NEAR(sj[i - 1] + sj[i + 1], (2.0 * n + 1.0) / x * sj[i], 1e-12 * scale);
      // The derivative by the symmetric formula, which the routine does not use.
      const double d = (n * sj[i - 1] - (n + 1.0) * sj[i + 1]) / (2.0 * n + 1.0);
      EXPECT_NEAR(dj[i], d, 1e-12 * (std::abs(d) + std::abs(sj[i - 1])));
    }
  }
}

TEST_F(RadialTest, LargeArgumentsFollowTheClosedForms) {
  for (const double x : {3.0e3, 1.0e5, -2.5e4}) {
    SCOPED_TRACE(x);
    int nm = -1;
    th::Spher_Bessel_Array(2, x, nm, sj, dj);
    ASSERT_EQ(nm, 2);
    const double s = std::sin(x), c = std::cos(x);
    // For large x the functions oscillate with amplitude about 1/|x|. Tolerances scaled by that
    // amplitude still work where the sine or cosine comes close to zero.
    EXPECT_NEAR(sj[0], s / x, 1e-13 / std::abs(x));
    EXPECT_NEAR(sj[1], s / (x * x) - c / x, 1e-13 / std::abs(x));
    EXPECT_NEAR(sj[2], (3.0 / (x * x) - 1.0) * s / x - 3.0 * c / (x * x), 1e-12 / std::abs(x));
  }
}

TEST_F(RadialTest, StartingOrders) {
  // With the envelope E(n, x) tested below, E(105, 1) is about 199.6 and E(106, 1) about 201.9, so
  // 105 is the last order before the magnitude drops under 1e-200.
  EXPECT_EQ(th::Bessel_Start_Order(1.0, 200), 105);
  // This result and the next lie ten orders above the last one whose envelope is below 15. E(13,
  // 1) is about 13.7 and E(14, 1) about 15.1, giving 23; E(50, 20) is about 14.5 and E(51, 20)
  // about 15.2, giving 60.
  EXPECT_EQ(th::Bessel_Start_Order_Prec(1.0, 3, 15), 23);
  EXPECT_EQ(th::Bessel_Start_Order_Prec(20.0, 10, 15), 60);
  EXPECT_EQ(th::Bessel_Start_Order(-1.0, 200), 105);
  // Arguments at or below 1e-30 are searched there; the secant stays at order >= 1.
  EXPECT_EQ(th::Bessel_Start_Order(0.0, 200), th::Bessel_Start_Order(1e-30, 200));
  EXPECT_GE(th::Bessel_Start_Order(1e-300, 200), 1);
  EXPECT_GE(th::Bessel_Start_Order(1e-29, 300), 1);
  EXPECT_GE(th::Bessel_Start_Order_Prec(0.0, 0, 15), 11);
  // The largest argument: the order grows as 1.36 x.
  const int big = th::Bessel_Start_Order(th::kMaxBesselArgument, 200);
  // Below n = 1.36 x the logarithmic term of the envelope is negative, so a target of 200 can only
  // be met past that order.
  EXPECT_GT(big, 1300000);
  EXPECT_LT(big, 1400000);
  EXPECT_FALSE(th::Harmonics_Error);
}

TEST_F(RadialTest, EnvelopeEstimatesTheMagnitude) {
  // The formula is 0.5 log10(6.28 n) - n log10(1.36 x/n). For n = 10 and x = 2 the arguments are
  // 62.8 and 0.272, and the result is about 6.55, a magnitude near 3e-7.
  EXPECT_NEAR(th::Bessel_Order_Envelope(10, 2.0), 0.5 * std::log10(62.8) - 10.0 * std::log10(0.272), 1e-13);
  // Well above x, 10^-E follows j_n (scipy) within an order of magnitude.
  const Rows rows = load("bessel_reference.txt").at("J");
  int checked = 0;
  for (const auto& r : rows) {
    const int n = as_int(r[0]);
    if (r[1] != 1.0 || n < 20) continue;
    EXPECT_NEAR(th::Bessel_Order_Envelope(n, 1.0), -std::log10(r[2]), 1.0) << n;
    ++checked;
  }
  // Orders 20 to 60 at x = 1 make 41 rows; the count shows that the exact comparison with 1.0 did
  // select them.
  EXPECT_EQ(checked, 41);
  for (const auto& bad : {std::pair{0, 1.0}, std::pair{-3, 1.0}, std::pair{5, 0.0}, std::pair{5, -1.0},
                          std::pair{5, std::nan("")}, std::pair{5, HUGE_VAL}}) {
    th::Clear_Error_Harmonics();
    EXPECT_EQ(th::Bessel_Order_Envelope(bad.first, bad.second), 0.0);
    EXPECT_TRUE(th::Harmonics_Error);
    EXPECT_NE(error_text().find("Bessel_Order_Envelope"), std::string::npos);
  }
}

TEST_F(RadialTest, BesselBadArgumentsTouchNothing) {
  struct Case {
    int n;
    double x;
    std::size_t room;
    const char* why;
  };
  // Order n needs n + 1 slots, so order 10 with room for 10 and order 0 with no room are both one
  // short. The room applies to the value array only; the derivative array keeps 200 slots here.
  for (const Case& c : {Case{-1, 1.0, 200, "order n = -1"}, Case{10, 1.0, 10, "cannot hold"},
                        Case{0, 1.0, 0, "cannot hold"}, Case{3, NAN, 200, "not a finite"},
                        Case{3, INFINITY, 200, "not a finite"}, Case{3, 2.0e6, 200, "not a finite"}}) {
    SCOPED_TRACE(c.why);
    th::Clear_Error_Harmonics();
    std::vector<double> a(c.room, kSentinel), b(200, kSentinel);
    // Starting from 5 makes the -1 below proof that the failing call set nm itself.
    int nm = 5;
    th::Spher_Bessel_Array(c.n, c.x, nm, a, b);
    EXPECT_EQ(nm, -1);
    EXPECT_TRUE(th::Harmonics_Error);
    EXPECT_NE(error_text().find(" Spher_Bessel_Array:"), std::string::npos) << error_text();
    EXPECT_NE(error_text().find(c.why), std::string::npos) << error_text();
    for (double v : a) EXPECT_EQ(v, kSentinel);
    for (double v : b) EXPECT_EQ(v, kSentinel);
  }
  // The derivative array is checked as well as the values.
  th::Clear_Error_Harmonics();
  std::vector<double> small(4, kSentinel);
  int nm = 0;
  th::Spher_Bessel_Array(5, 1.0, nm, sj, small);
  EXPECT_EQ(nm, -1);
  // Order 5 needs six slots and the derivative array has four. The value array is large enough,
  // yet it must stay untouched, so both sizes have to be checked before the first write.
  EXPECT_EQ(sj[0], kSentinel);

  for (const auto& [x, mp] : {std::pair{std::nan(""), 200}, std::pair{1.5e6, 200}, std::pair{1.0, 0}, std::pair{1.0, 301}}) {
    th::Clear_Error_Harmonics();
    EXPECT_EQ(th::Bessel_Start_Order(x, mp), 0);
    EXPECT_TRUE(th::Harmonics_Error);
    // Cleared between the two calls, or the second check would pass on the flag raised by the
    // first.
    th::Clear_Error_Harmonics();
    EXPECT_EQ(th::Bessel_Start_Order_Prec(x, 3, mp), 0);
    EXPECT_TRUE(th::Harmonics_Error);
  }
  th::Clear_Error_Harmonics();
  EXPECT_EQ(th::Bessel_Start_Order_Prec(1.0, -1, 15), 0);
  EXPECT_NE(error_text().find("order n = -1"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Slater-Bessel integrals
// ---------------------------------------------------------------------------

TEST_F(RadialTest, SlaterIntegralsAgreeWithQuadrature) {
  const auto ref = load("slater_reference.txt");
  // A reference is enough here because the map is kept in ref, which must outlive both rows and
  // closed.
  const Rows& rows = ref.at("S");
  ASSERT_GT(rows.size(), 400u);
  for (const auto& r : rows) {
    const int n = as_int(r[0]), l = as_int(r[1]);
    SCOPED_TRACE("n=" + std::to_string(n) + " l=" + std::to_string(l) + " zeta=" + std::to_string(r[2]) +
                 " k=" + std::to_string(r[3]));
    // Columns are n, l, zeta, k and the integral of r^(n+2) e^(-zeta r) j_l(kr) over r from 0 to
    // infinity.
    const float got = th::Slater_Bessel_Integral(n, l, static_cast<float>(r[2]), static_cast<float>(r[3]));
    // Single precision resolves about 1.2e-7 relative, so 2e-7 leaves room for little more than
    // rounding of the result. The 1e-37 covers values close to the smallest normal float.
    EXPECT_NEAR(got, r[4], 2e-7 * std::abs(r[4]) + 1e-37);
  }
  // n = l - 1 beyond l = 12, where l! no longer fits 32 bits.
  const Rows& closed = ref.at("C");
  ASSERT_EQ(closed.size(), 18u);
  for (const auto& r : closed) {
    const int n = as_int(r[0]), l = as_int(r[1]);
    SCOPED_TRACE("l=" + std::to_string(l) + " zeta=" + std::to_string(r[2]));
    EXPECT_NEAR(th::Slater_Bessel_Integral(n, l, static_cast<float>(r[2]), static_cast<float>(r[3])), r[4],
                3e-7 * std::abs(r[4]));
  }
  EXPECT_FALSE(th::Harmonics_Error);
}

TEST_F(RadialTest, SlaterClosedFormsOfTheLowestPowers) {
  for (const auto& [zeta, k] : {std::pair{1.3f, 0.0f}, std::pair{2.0f, 5.0f}, std::pair{0.0f, 1.5f},
                                std::pair{7.5f, 0.25f}}) {
    SCOPED_TRACE(std::to_string(zeta) + "," + std::to_string(k));
    // With j_0(kr) = sin(kr)/(kr), the integral is 1/g for power n = -1 and 2 zeta/g^2 for n = 0.
    // The latter vanishes at zeta = 0, where the added 1e-30 keeps its tolerance above zero.
    const double g = static_cast<double>(zeta) * zeta + static_cast<double>(k) * k;
    EXPECT_NEAR(th::Slater_Bessel_Integral(-1, 0, zeta, k), 1.0 / g, 1e-7 / g);
    EXPECT_NEAR(th::Slater_Bessel_Integral(0, 0, zeta, k), 2.0 * zeta / (g * g), 1e-7 / (g * g) * (zeta + 1e-30));
  }
  // k = 0: only l = 0 survives, as (n + 2)!/zeta^(n + 3).
  EXPECT_NEAR(th::Slater_Bessel_Integral(4, 0, 2.0f, 0.0f), 720.0 / 128.0, 1e-6);
  EXPECT_EQ(th::Slater_Bessel_Integral(4, 2, 2.0f, 0.0f), 0.0f);
  // j_l(-kr) = (-1)^l j_l(kr).
  EXPECT_FLOAT_EQ(th::Slater_Bessel_Integral(5, 3, 2.0f, -1.5f), -th::Slater_Bessel_Integral(5, 3, 2.0f, 1.5f));
  EXPECT_FALSE(th::Harmonics_Error);
}

TEST_F(RadialTest, SlaterDerivativeInZetaLowersThePower) {
  // d/dzeta of the integral of r^(n+2) e^(-zeta r) j_l is minus the one of power n + 1.
  for (const auto& c : {std::array{2, 0}, std::array{3, 2}, std::array{6, 4}, std::array{5, 5}}) {
    for (const float k : {0.7f, 4.0f}) {
      const int n = c[0], l = c[1];
      const float zeta = 3.0f, h = 0.01f;
      // One operand is widened to double so that the subtraction adds no rounding. The float
      // results are good to about 1e-7, and dividing by a step of 0.01 raises that to roughly
      // 1e-5, well inside the 1e-3 allowed.
      const double fd =
          (static_cast<double>(th::Slater_Bessel_Integral(n, l, zeta + h, k)) -
           th::Slater_Bessel_Integral(n, l, zeta - h, k)) /
          (2.0 * h);
      const double want = -th::Slater_Bessel_Integral(n + 1, l, zeta, k);
      SCOPED_TRACE(std::to_string(n) + "," + std::to_string(l) + " k=" + std::to_string(k));
      EXPECT_NEAR(fd, want, 1e-3 * std::abs(want));
    }
  }
}

TEST_F(RadialTest, SlaterBadArgumentsAreZeroWithError) {
  struct Case {
    int n, l;
    float zeta, k;
    const char* why;
  };
  // The powers must satisfy l >= 0 and l - 1 <= n <= 100: n = 0 with l = 2 falls one short, and
  // 101 is one too many. For the range error, n = 60, l = 0, zeta = 0.05, k = 0 gives 62!/0.05^63,
  // about 3e167, against a largest float of about 3.4e38.
  for (const Case& c : {Case{0, 2, 1.0f, 1.0f, "powers n = 0, l = 2"}, Case{-2, 0, 1.0f, 1.0f, "powers"},
                        Case{3, -1, 1.0f, 1.0f, "powers"}, Case{101, 3, 1.0f, 1.0f, "powers"},
                        Case{101, 101, 1.0f, 1.0f, "powers"}, Case{2, 1, -1.0f, 1.0f, "no convergent"},
                        Case{2, 1, 0.0f, 0.0f, "no convergent"}, Case{2, 1, NAN, 1.0f, "no convergent"},
                        Case{2, 1, 1.0f, INFINITY, "no convergent"},
                        Case{60, 0, 0.05f, 0.0f, "single-precision range"},
                        Case{39, 40, 0.01f, 0.01f, "single-precision range"}}) {
    SCOPED_TRACE(c.why);
    th::Clear_Error_Harmonics();
    EXPECT_EQ(th::Slater_Bessel_Integral(c.n, c.l, c.zeta, c.k), 0.0f);
    EXPECT_TRUE(th::Harmonics_Error);
    EXPECT_NE(error_text().find(" Slater_Bessel_Integral:"), std::string::npos) << error_text();
    EXPECT_NE(error_text().find(c.why), std::string::npos) << error_text();
  }
  // Powers and l at the bound still evaluate.
  th::Clear_Error_Harmonics();
  EXPECT_TRUE(std::isfinite(th::Slater_Bessel_Integral(100, 100, 40.0f, 3.0f)));
  EXPECT_FALSE(th::Harmonics_Error);
}

}  // namespace
