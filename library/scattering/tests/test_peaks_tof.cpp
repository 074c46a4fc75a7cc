// Time-of-flight kernels: special functions against scipy references and
// the C++ library, kernel values against a direct numerical convolution,
// unit area, every derivative against central differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_numparse.h"
#include "scattering/peaks_tof.h"
#include "test_peaks_support.h"

namespace tp = tavelox::peaks;
namespace td = tavelox::peaks::detail;

namespace {

// Errors are measured relative to erfc itself, since the loop runs from values near 2 down to
// about 2e-45 at x = 10, where an absolute tolerance would accept anything.
TEST(TofSpecialFunctions, ComplementaryErrorFunction) {
  for (double x = -5.0; x <= 10.0; x += 0.173) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(tp::Compl_Error_Fn_dp(x), std::erfc(x), 1.2e-7 * std::erfc(x));
    // In single precision the exponent -x^2 - 1.27 + ... carries a relative error of about x^2 * 1e-7.
    EXPECT_NEAR(tp::Compl_Error_Fn_sp(static_cast<float>(x)), std::erfc(static_cast<float>(x)),
                3e-7 * (1.0 + x * x) * std::erfc(x) + 1e-30);
    // The reflection erfc(-x) = 2 - erfc(x) is checked within the function itself, to about two
    // spacings of a double between 1 and 2, far tighter than the 1.2e-7 allowed against the
    // library.
    EXPECT_NEAR(tp::Compl_Error_Fn_dp(-x), 2.0 - tp::Compl_Error_Fn_dp(x), 5e-16);
    // The derivative is a plain exponential, so it is held to 1e-12 and does not inherit the
    // 1.2e-7 error of the function value.
    EXPECT_NEAR(tp::Compl_Error_Fn_Deriv_dp(x), -2.0 / std::sqrt(M_PI) * std::exp(-x * x), 1e-12);
    EXPECT_NEAR(tp::Compl_Error_Fn_Deriv_sp(static_cast<float>(x)), -2.0 / std::sqrt(M_PI) * std::exp(-x * x), 1e-6);
  }
  // The loop steps over zero (its nearest point is -5 + 29 * 0.173 = 0.017), so the centre gets a
  // check of its own.
  EXPECT_NEAR(tp::Compl_Error_Fn_dp(0.0), 1.0, 1.2e-7);
  EXPECT_EQ(tp::Compl_Error_Fn_dp(std::nan("")) != tp::Compl_Error_Fn_dp(std::nan("")), true);  // NaN passes through
}

// Rows of the reference file by tag: e1 holds Re z, Im z and the real and imaginary parts of e^z
// E1(z); ec holds u, y and e^u erfc(y).
struct Reference {
  std::vector<std::array<double, 4>> e1;
  std::vector<std::array<double, 3>> ec;
};

// Reads one tagged row per line and skips blank lines and those starting with #. If the file can't
// be opened the loop ends at once and both lists come back empty.
Reference load_reference() {
  Reference ref;
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/e1_erfc_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string tag, w;
    words >> tag;
    std::vector<double> v;
    while (words >> w) v.push_back(*tavelox::textio::parse_double(w));
    // The columns are taken by position, so an E1 row needs at least four numbers and an EC row
    // three; rows with another tag are parsed but not kept.
    if (tag == "E1") ref.e1.push_back({v[0], v[1], v[2], v[3]});
    if (tag == "EC") ref.ec.push_back({v[0], v[1], v[2]});
  }
  return ref;
}

TEST(TofSpecialFunctions, ScaledExponentialIntegralAgainstReference) {
  const Reference ref = load_reference();
  // Pins the number of rows, so that an unreadable or shortened file fails here instead of leaving
  // the loop with nothing to compare. Adding E1 rows to the file means changing this count.
  ASSERT_EQ(ref.e1.size(), 18u);
  for (const auto& r : ref.e1) {
    SCOPED_TRACE(std::to_string(r[0]) + "," + std::to_string(r[1]));
    const std::complex<double> got = tp::Exp_Times_E1_Complex({r[0], r[1]});
    const std::complex<double> want(r[2], r[3]);
    // The error is the modulus of the complex difference, so a real or imaginary part that is
    // nearly zero is judged against the size of the whole value.
    EXPECT_LT(std::abs(got - want), 1e-8 * std::abs(want) + 1e-10);
  }
  // E1 has a logarithmic singularity at zero; the function answers there with a large finite
  // number, which callers can rely on exactly.
  EXPECT_EQ(tp::Exp_Times_E1_Complex({0.0, 0.0}), std::complex<double>(1.0e300, 0.0));
  // Just off the negative real axis the continued fraction takes the -i pi e^z branch term.
  const auto below = tp::Exp_Times_E1_Complex({-25.0, 1.0e-10});
  // The expected value is about -4.4e-11, some forty times the tolerance. Without the branch term
  // the imaginary part would be only about -1.6e-13, so the check does tell the two apart.
  EXPECT_NEAR(below.imag(), -M_PI * std::exp(-25.0), 1e-12);
}

// The split count is the number of factors into which e^u is broken to keep each one finite: 1500
// over 5 factors is 300 apiece, while exp(1500) overflows a double. Of the values tested 500 is
// the lowest that is split, and negative exponents keep a single factor.
TEST(TofSpecialFunctions, SplitAndAsymptoticProducts) {
  EXPECT_EQ(td::exp_split_count(1500.0), 5);
  EXPECT_EQ(td::exp_split_count(500.0), 2);
  EXPECT_EQ(td::exp_split_count(499.0), 1);
  EXPECT_EQ(td::exp_split_count(-2000.0), 1);
  const Reference ref = load_reference();
  for (const auto& r : ref.ec) {
    SCOPED_TRACE(std::to_string(r[0]) + "," + std::to_string(r[1]));
    // Purely relative, with no absolute floor, and just wide enough for the 1.2e-7 error of the
    // erfc approximation.
    EXPECT_NEAR(td::exp_erfc(r[0], r[1]), r[2], 2e-7 * r[2]);
  }
  // Both sides of the switch to the asymptotic form (y = 20) and of y = 0 agree.
  const double below = td::exp_erfc(400.0, 20.0 - 1e-12), above = td::exp_erfc(400.0, 20.0);
  // Here e^400 is about 5e173 and erfc(20) about 5e-176, yet the product is an ordinary 0.0282.
  // Moving y by 1e-12 changes it by a relative 2y * 1e-12 = 4e-11, so the tolerance of 1e-10
  // leaves little room for a real step.
  EXPECT_NEAR(below, above, 1e-10 * above);
  const double left = td::exp_erfc(-0.5, -1e-15), right = td::exp_erfc(-0.5, 0.0);
  // The shift of 1e-15 in y alters erfc by about 1.1e-15, a tenth of what is allowed, so anything
  // larger would come from the change of branch.
  EXPECT_NEAR(left, right, 1e-14 * right);
}

TEST(TofSpecialFunctions, SplitProductsOfHugeExponentsEndAtOnce) {
  // Below zero erfc(y) lies in (1, 2], so e^u erfc(y) overflows past
  // u = 709.78; a huge u asks for up to 2^31 factors, each a multiplication.
  // erfc(-1) = 1 + erf(1).
  const double erfc_m1 = 1.8427007929497148;
  // The product is about 1.9e304, close to the largest double but still finite: an early exit for
  // overflow must not trigger yet.
  EXPECT_NEAR(td::exp_erfc(700.0, -1.0), std::exp(700.0) * erfc_m1, 1e-13 * std::exp(700.0) * erfc_m1);
  // A steady clock, so that an adjustment of the system time can't fail or pass the time limit
  // below.
  const auto from = std::chrono::steady_clock::now();
  // From just past the overflow to the largest double, where a factor count taken from u no longer
  // fits an int.
  for (const double u : {710.5, 1.0e6, 1.0e12, 1.0e300, std::numeric_limits<double>::max()}) {
    SCOPED_TRACE(u);
    EXPECT_EQ(td::exp_erfc(u, -1.0), std::numeric_limits<double>::infinity());
  }
  // NaN has to win over the early exit: a shortcut that looked at u alone would answer infinity
  // here.
  EXPECT_TRUE(std::isnan(td::exp_erfc(1.0e300, std::nan(""))));
  // Each call is a handful of multiplications (2^31 of them take seconds).
  EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::milliseconds(500));
}

TEST(TofSpecialFunctions, ScaledExponentialIntegralIsContinuousAcrossItsSwitches) {
  // Series on one side, continued fraction on the other: the two agree.
  const std::complex<double> at[] = {{2.0, 0.3}, {1.2, 1.6}, {-3.0, 12.5}, {-39.0, 8.88}, {0.0, 10.0}};
  // For example 1.2 + 1.6i has |z| = 2 and 10i has |z| + Re z = 10, both exactly on a switch.
  for (const auto& z : at) {
    SCOPED_TRACE(std::to_string(z.real()) + "," + std::to_string(z.imag()));
    // The step runs along the ray from the origin, so z - dz has the smaller modulus and z + dz
    // the larger, at the same angle.
    const std::complex<double> dz = z / std::abs(z) * 1e-12;
    const auto a = tp::Exp_Times_E1_Complex(z - dz), b = tp::Exp_Times_E1_Complex(z + dz);
    // The bound also has to hold the function's own change over the gap of 2e-12. At 10i, where
    // the function is close to 1/z, that is a relative 2e-13.
    EXPECT_LT(std::abs(a - b), 1e-12 * std::abs(b));
  }
}

// The one-at-a-time function is the reference, and the array version has to reproduce it bit for
// bit, not just closely, whatever neighbours an argument has in its group.
TEST(TofSpecialFunctions, ManyArgumentsGiveEachOneItsOwnBits) {
  // Both methods and their switches (|z| = 2 on the right, |z| + Re z = 10
  // and |z| = 40 on the left), the negative real axis and its branch term,
  // the series' many terms at |z| near 40, zero, arguments too large for the
  // fraction in line, and values that are not numbers, in an order that
  // mixes the methods within a group of lanes.
  std::vector<std::complex<double>> z;
  // The grid reaches 44 on the real and 43 on the imaginary axis, so it covers both sides of the
  // switch at |z| = 40.
  for (double x = -44.0; x <= 44.0; x += 1.37)
    for (double y = -43.0; y <= 43.0; y += 2.11) z.emplace_back(x, y);
  // Circles in steps of 0.05 rad through nearly a full turn; radii 2 and 2 + 1e-12, and 39.999999
  // and 40, lie close together around the switches.
  for (double a = 0.0; a < 6.3; a += 0.05)
    for (const double r : {2.0, 2.0 + 1e-12, 5.0, 39.999999, 40.0, 0.3}) z.push_back(std::polar(r, a));
  // Both signs of zero are needed, as the sign of a zero imaginary part can tell the two sides of
  // the branch cut apart.
  for (double x = -60.0; x < 0.0; x += 0.7)
    for (const double y : {0.0, -0.0, 1.0e-10, -1.0e-10, 1.0e-9, 1.0e-300}) z.emplace_back(x, y);
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // The square of 1e200 overflows a double, while 1e149 in both parts gives a squared modulus of
  // 2e298, which still fits.
  for (const std::complex<double> w : std::initializer_list<std::complex<double>>{{0.0, 0.0},
                                                                                  {1.0e200, 1.0},
                                                                                  {-1.0e200, 3.0},
                                                                                  {1.0e149, 1.0e149},
                                                                                  {nan, 1.0},
                                                                                  {1.0, nan},
                                                                                  {inf, 0.0},
                                                                                  {-inf, 1.0},
                                                                                  {0.0, inf},
                                                                                  {1.0e-300, 1.0e-300},
                                                                                  {3.0, 4.0},
                                                                                  {-6.0, 8.0}})
    z.push_back(w);
  // The seed is fixed so that a failure comes back with the same grouping on the next run.
  std::mt19937 rng(20270102);
  std::shuffle(z.begin(), z.end(), rng);
  // Comparing bytes tells +0 from -0, which == would not. NaNs may differ in their bits, so when
  // both real parts are NaN the imaginary parts need only agree on being NaN or not.
  const auto same = [](std::complex<double> a, std::complex<double> b) {
    return std::memcmp(&a, &b, sizeof a) == 0 ||
           (std::isnan(a.real()) && std::isnan(b.real()) && (std::isnan(a.imag()) == std::isnan(b.imag())));
  };
  // Whole sets and short ones, so that every group size has its turn; in
  // each form of the lanes the processor has.
  for (const int level : {2, 1, 0})
    for (const std::size_t n : {z.size(), std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7},
                                std::size_t{8}, std::size_t{9}, std::size_t{17}}) {
      SCOPED_TRACE("lane form " + std::to_string(level));
      // The limit stays in force after the call, so it is set before each batch. Sizes 7, 8, 9 and
      // 17 lie around multiples of eight and leave remainders of different lengths; zero checks
      // that an empty set is accepted.
      td::Limit_E1_Lanes(level);
      // Prefilled with -1 - i, so that an element the function never writes shows up as a
      // difference.
      std::vector<std::complex<double>> got(n, {-1.0, -1.0});
      tp::Exp_Times_E1_Complex_Many(z.data(), got.data(), static_cast<int>(n));
      int differ = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const std::complex<double> want = tp::Exp_Times_E1_Complex(z[i]);
        // All differences are counted, but only the first five are printed, to keep a broad
        // failure readable.
        if (!same(got[i], want) && ++differ <= 5)
          ADD_FAILURE() << "z = " << z[i] << ": " << std::hexfloat << got[i] << " against " << want;
      }
      EXPECT_EQ(differ, 0) << "of " << n;
    }
  // The loop ends at form 0; without this line later tests in the same process would go on with
  // that limit.
  td::Limit_E1_Lanes(2);
}

// Back-to-back exponential convoluted with a Gaussian, by Simpson's rule.
double b2b_direct(double t, double alpha, double beta, double sigma2) {
  // Half the normalisation; the factor 2 in the sum completes it. With alpha 0.5 and beta 0.05, 2n
  // = 0.04545, and the two exponentials have areas 2 and 20, so the pulse integrates to 1.
  const double n = 0.5 * alpha * beta / (alpha + beta);
  const double sigma = std::sqrt(sigma2);
  // At the ends the exponentials have fallen to e^-40 and the Gaussian to e^-72. For alpha 0.5,
  // beta 0.05 and sigma2 4 the range is -104 to 824, with a step of 0.00464.
  const double lo = -40.0 / alpha - 12.0 * sigma, hi = 40.0 / beta + 12.0 * sigma;
  // Simpson's rule needs an even number of steps; with an odd one the weights 1, 4, 2, ..., 4, 1
  // would not close.
  const int steps = 200000;
  const double h = (hi - lo) / steps;
  double sum = 0.0;
  for (int i = 0; i <= steps; ++i) {
    const double x = lo + i * h;
    const double ex = x < 0 ? std::exp(alpha * x) : std::exp(-beta * x);
    const double g = std::exp(-0.5 * (t - x) * (t - x) / sigma2) / (sigma * std::sqrt(2.0 * M_PI));
    sum += (i == 0 || i == steps ? 1 : (i % 2 ? 4 : 2)) * 2.0 * n * ex * g;
  }
  return sum * h / 3.0;
}

TEST(TofKernels, BackToBackAgreesWithDirectConvolution) {
  struct Case {
    double alpha, beta, sigma2;
  };
  // The last case has exponentials much sharper than the Gaussian: erfc of
  // both terms underflows near the centre, where the kernel is a Gaussian.
  for (const Case& c : {Case{0.5, 0.05, 4.0}, Case{2.0, 0.3, 0.5}, Case{50.0, 50.0, 1.0}}) {
    for (double t : {-6.0, -1.0, 0.0, 0.7, 3.0, 12.0}) {
      SCOPED_TRACE(std::to_string(c.alpha) + " t=" + std::to_string(t));
      const double want = b2b_direct(t, c.alpha, c.beta, c.sigma2);
      const double got = td::back_to_back_gauss(t, c.alpha, c.beta, c.sigma2, false).v;
      // The absolute part matters far from the centre: for sigma2 = 1 and t = 12 the value is of
      // the order of 1e-32, below what a relative test can usefully resolve.
      EXPECT_NEAR(got, want, 1e-6 * want + 1e-12);
      float v = 0.0f;
      tp::Tof_BackToBack_Gauss(static_cast<float>(t), static_cast<float>(c.alpha), static_cast<float>(c.beta),
                               static_cast<float>(c.sigma2), v);
      EXPECT_NEAR(v, want, 1e-5 * want + 1e-12);
    }
  }
}

// Both parts of the pseudo-Voigt kernels against a direct convolution by
// adaptive quadrature (scipy 1.10.1, scripts/peaks/peaks_convolution_reference.py):
// the unit-area pulse (the back-to-back exponentials doubled, the moderator's
// split-rate pulse) with a unit-area Gaussian (eta = 0) and Lorentzian
// (eta = 1) of FWHM H, narrow and wide peaks, both sides of the peak and the
// tails.
struct Convolution_Row {
  // Picks the kernel under test. Back-to-back rows leave d, Tm and f at 0, as that kernel does not
  // take them.
  bool moderator;
  double d, alpha, beta, H, Tm, f, t;
  double gauss, lorentz;  // eta = 0 and eta = 1
};

const Convolution_Row kConvolutionRows[] = {
    // BEGIN GENERATED
    {false, 0, 0.9, 0.12, 2.5, 0, 0, -6.0, 0.000754881944664163, 0.00557323656260674},
    {false, 0, 0.9, 0.12, 2.5, 0, 0, -1.0, 0.0507545014131497, 0.0439768455471911},
    {false, 0, 0.9, 0.12, 2.5, 0, 0, 0.0, 0.0763191266348393, 0.0602694321651258},
    {false, 0, 0.9, 0.12, 2.5, 0, 0, 0.7, 0.0856450437601716, 0.0663504484969446},
    {false, 0, 0.9, 0.12, 2.5, 0, 0, 3.0, 0.0744080944774505, 0.0626260889868039},
    {false, 0, 0.9, 0.12, 2.5, 0, 0, 15.0, 0.0176448465298534, 0.018239543007788},
    {false, 0, 0.3, 0.05, 8.0, 0, 0, -6.0, 0.0107501143359882, 0.0112530288676358},
    {false, 0, 0.3, 0.05, 8.0, 0, 0, -1.0, 0.0271871893546899, 0.0214140099411053},
    {false, 0, 0.3, 0.05, 8.0, 0, 0, 0.0, 0.0299061268871563, 0.0231422778262756},
    {false, 0, 0.3, 0.05, 8.0, 0, 0, 0.7, 0.0313961508099827, 0.0240836989030781},
    {false, 0, 0.3, 0.05, 8.0, 0, 0, 3.0, 0.0335841993628103, 0.0255252655640827},
    {false, 0, 0.3, 0.05, 8.0, 0, 0, 15.0, 0.0205384151729098, 0.0184391304282161},
    {false, 0, 2.0, 0.5, 0.6, 0, 0, -6.0, 2.79844072957541e-06, 0.00201371663281803},
    {false, 0, 2.0, 0.5, 0.6, 0, 0, -1.0, 0.0616369834968996, 0.078785178289454},
    {false, 0, 2.0, 0.5, 0.6, 0, 0, 0.0, 0.320181305468562, 0.255335363964948},
    {false, 0, 2.0, 0.5, 0.6, 0, 0, 0.7, 0.283962494644341, 0.243404030941319},
    {false, 0, 2.0, 0.5, 0.6, 0, 0, 3.0, 0.0899793056540091, 0.0912763092176874},
    {false, 0, 2.0, 0.5, 0.6, 0, 0, 15.0, 0.000223036399744803, 0.000808512386248053},
    {true, 1.7, 0.6, 0.08, 2.0, 30.0, 2.1, -6.0, 3.76403607604219e-16, 0.00147567110381555},
    {true, 1.7, 0.6, 0.08, 2.0, 30.0, 2.1, -1.0, 0.000482087608217127, 0.00553767131992332},
    {true, 1.7, 0.6, 0.08, 2.0, 30.0, 2.1, 0.0, 0.0040710703464146, 0.00940634008959859},
    {true, 1.7, 0.6, 0.08, 2.0, 30.0, 2.1, 0.7, 0.0109231218025848, 0.0146589885296774},
    {true, 1.7, 0.6, 0.08, 2.0, 30.0, 2.1, 3.0, 0.0447071813678183, 0.0382743114814841},
    {true, 1.7, 0.6, 0.08, 2.0, 30.0, 2.1, 15.0, 0.0300795321635872, 0.0292080064923923},
    {true, 2.2, 0.037, 0.0125, 55.0, 300.0, 1.6, -6.0, 0.000231960428994161, 0.000696992643447454},
    {true, 2.2, 0.037, 0.0125, 55.0, 300.0, 1.6, -1.0, 0.000329355434787601, 0.000783372819305795},
    {true, 2.2, 0.037, 0.0125, 55.0, 300.0, 1.6, 0.0, 0.000352067145784954, 0.000802421763841582},
    {true, 2.2, 0.037, 0.0125, 55.0, 300.0, 1.6, 0.7, 0.000368644617593531, 0.000816129815971538},
    {true, 2.2, 0.037, 0.0125, 55.0, 300.0, 1.6, 3.0, 0.000427170601488847, 0.000863409257509005},
    {true, 2.2, 0.037, 0.0125, 55.0, 300.0, 1.6, 15.0, 0.000841285703868954, 0.00117064843694784},
    {true, 0.8, 1.5, 0.2, 1.0, 50.0, 3.0, -6.0, 8.26408890031083e-49, 0.00162338045520489},
    {true, 0.8, 1.5, 0.2, 1.0, 50.0, 3.0, -1.0, 9.29546663139959e-05, 0.0109080406141186},
    {true, 0.8, 1.5, 0.2, 1.0, 50.0, 3.0, 0.0, 0.0169763039902201, 0.0305118387447255},
    {true, 0.8, 1.5, 0.2, 1.0, 50.0, 3.0, 0.7, 0.0796530077709821, 0.0730988857462588},
    {true, 0.8, 1.5, 0.2, 1.0, 50.0, 3.0, 3.0, 0.136075568368173, 0.118837888063091},
    {true, 0.8, 1.5, 0.2, 1.0, 50.0, 3.0, 15.0, 0.0115655864337159, 0.0125452019964335},
    // END GENERATED
};

TEST(TofKernels, PseudoVoigtPartsAgreeWithDirectConvolution) {
  for (const Convolution_Row& r : kConvolutionRows) {
    SCOPED_TRACE(std::string(r.moderator ? "moderator" : "back-to-back") + " alpha=" + std::to_string(r.alpha) +
                 " H=" + std::to_string(r.H) + " t=" + std::to_string(r.t));
    for (const double eta : {0.0, 1.0, 0.35}) {
      SCOPED_TRACE("eta=" + std::to_string(eta));
      // The kernel is linear in eta, so two references serve for any mixture. In the third row eta
      // = 0.35 gives 0.65 * 0.0763191 + 0.35 * 0.0602694 = 0.0707017.
      const double want = (1.0 - eta) * r.gauss + eta * r.lorentz;
      const double got = r.moderator ? td::moderator(r.t, r.d, r.alpha, r.beta, r.H, eta, r.Tm, r.f, true, false).v
                                     : td::back_to_back_pvoigt(r.t, r.alpha, r.beta, r.H, eta, true, false).v;
      // The moderator's pulse is a second difference 400 times its size.
      EXPECT_NEAR(got, want, 1e-9 * want + 1e-15);
      // The single-precision functions have no argument for the Lorentzian part and read this
      // global flag, whereas the detail functions above are told directly. It is cleared again
      // below so that it doesn't leak into later checks.
      tp::Tof_Lorentzian_Flag = true;
      float v = 0.0f;
      if (r.moderator)
        tp::Tof_Moderator_PVoigt(static_cast<float>(r.t), static_cast<float>(r.d), static_cast<float>(r.alpha),
                                 static_cast<float>(r.beta), static_cast<float>(r.H), static_cast<float>(eta),
                                 static_cast<float>(r.Tm), static_cast<float>(r.f), v);
      else
        tp::Tof_BackToBack_PVoigt(static_cast<float>(r.t), static_cast<float>(r.alpha), static_cast<float>(r.beta),
                                  static_cast<float>(r.H), static_cast<float>(eta), v);
      tp::Tof_Lorentzian_Flag = false;
      // The arguments rounded to single precision move the value by a few 1e-7.
      EXPECT_NEAR(v, want, 2e-5 * want + 1e-12);
    }
  }
}

TEST(TofKernels, UnitArea) {
  // Trapezoid over a wide range of t.
  auto area = [](auto f, double lo, double hi) {
    // Over the range -80 to 400 used below the step is 0.0012. The slower exponential has fallen
    // to e^-28, about 7e-13, at the upper end, so the cut-off costs far less than 1e-6.
    const int n = 400000;
    const double h = (hi - lo) / n;
    double s = 0.5 * (f(lo) + f(hi));
    for (int i = 1; i < n; ++i) s += f(lo + i * h);
    return s * h;
  };
  EXPECT_NEAR(area([](double t) { return td::back_to_back_gauss(t, 0.8, 0.07, 2.0, false).v; }, -80, 400), 1.0, 1e-6);
  // Taken without the Lorentzian part, whose tails fall only as 1/t^2: with H = 3 it would leave
  // about 0.007 of its area outside this range.
  EXPECT_NEAR(area([](double t) { return td::back_to_back_pvoigt(t, 0.8, 0.07, 3.0, 0.0, false, false).v; }, -80, 400),
              1.0, 1e-6);
}

// Central differences of a function of one parameter.
template <typename F>
double central(F f, double x, double h) {
  // The error falls as h^2, but rounding grows as 1/h; with h = 1e-5 both stay well below the
  // tolerance of expect_derivative.
  return (f(x + h) - f(x - h)) / (2.0 * h);
}

// Below a magnitude of 1 the tolerance is in effect an absolute 2e-5, above it a relative one: a
// derivative of 0.05 is allowed 2e-5, one of 10 is allowed 2.01e-4.
void expect_derivative(double analytic, double numeric, const char* what) {
  EXPECT_NEAR(analytic, numeric, 2e-5 * std::max(1.0, std::abs(numeric)) + 1e-7 * std::abs(numeric)) << what;
}

TEST(TofKernels, BackToBackDerivativesByFiniteDifferences) {
  for (bool lorentzian : {false, true}) {
    for (double t : {-3.0, -0.4, 0.0, 1.1, 6.0}) {
      SCOPED_TRACE(std::string(lorentzian ? "pseudo-Voigt" : "Gaussian") + " t=" + std::to_string(t));
      const double a = 0.9, b = 0.12, H = 2.5, eta = 0.3;
      // A single call with the last argument true yields all analytic derivatives; the differences
      // below ask for values only.
      const auto r = td::back_to_back_pvoigt(t, a, b, H, eta, lorentzian, true);
      const double h = 1e-5;
      expect_derivative(r.d_dt, central([&](double x) { return td::back_to_back_pvoigt(x, a, b, H, eta, lorentzian, false).v; }, t, h), "t");
      expect_derivative(r.d_alpha, central([&](double x) { return td::back_to_back_pvoigt(t, x, b, H, eta, lorentzian, false).v; }, a, h), "alpha");
      expect_derivative(r.d_beta, central([&](double x) { return td::back_to_back_pvoigt(t, a, x, H, eta, lorentzian, false).v; }, b, h), "beta");
      expect_derivative(r.d_fwhm, central([&](double x) { return td::back_to_back_pvoigt(t, a, b, x, eta, lorentzian, false).v; }, H, h), "H");
      if (lorentzian)
        expect_derivative(r.d_eta, central([&](double x) { return td::back_to_back_pvoigt(t, a, b, H, x, true, false).v; }, eta, h), "eta");
      else
        EXPECT_EQ(r.d_eta, 0.0);
      // Turns the FWHM into the variance the Gaussian kernel takes: H = 2.5 gives 1.1271.
      const double s2 = 0.18033688011112042 * H * H;
      const auto g = td::back_to_back_gauss(t, a, b, s2, true);
      expect_derivative(g.d_sigma2, central([&](double x) { return td::back_to_back_gauss(t, a, b, x, false).v; }, s2, h), "sigma2");
      // The Gaussian kernel has no H argument, so H is varied through the variance, which tests
      // the chain rule inside d_fwhm.
      expect_derivative(g.d_fwhm, central([&](double x) { return td::back_to_back_gauss(t, a, b, 0.18033688011112042 * x * x, false).v; }, H, h), "gauss H");
      expect_derivative(g.d_dt, central([&](double x) { return td::back_to_back_gauss(x, a, b, s2, false).v; }, t, h), "gauss t");
    }
  }
}

TEST(TofKernels, ModeratorDerivativesByFiniteDifferences) {
  const double d = 1.7, f = 2.1, Tm = 30.0;
  for (bool lorentzian : {false, true}) {
    for (double t : {-4.0, -0.5, 0.0, 0.8, 9.0}) {
      SCOPED_TRACE(std::string(lorentzian ? "pseudo-Voigt" : "Gaussian") + " t=" + std::to_string(t));
      const double a = 0.6, b = 0.08, H = 2.0, eta = 0.4;
      auto v = [&](double tt, double aa, double bb, double hh, double ee, double tm) {
        return td::moderator(tt, d, aa, bb, hh, ee, tm, f, lorentzian, false).v;
      };
      const auto r = td::moderator(t, d, a, b, H, eta, Tm, f, lorentzian, true);
      const double h = 1e-5;
      expect_derivative(r.d_dt, central([&](double x) { return v(x, a, b, H, eta, Tm); }, t, h), "t");
      expect_derivative(r.d_alpha, central([&](double x) { return v(t, x, b, H, eta, Tm); }, a, h), "alpha");
      expect_derivative(r.d_beta, central([&](double x) { return v(t, a, x, H, eta, Tm); }, b, h), "beta");
      expect_derivative(r.d_fwhm, central([&](double x) { return v(t, a, b, x, eta, Tm); }, H, h), "H");
      // Tm is 30, so it gets a step of 1e-3, a hundred times the others, which keeps rounding in
      // the small difference of values down.
      expect_derivative(r.d_tm, central([&](double x) { return v(t, a, b, H, eta, x); }, Tm, 1e-3), "Tm");
      // Compares two analytic results: the derivative by H must be the one by sigma2 times
      // d(sigma2)/dH, which is 0.36067 * H, or 0.72135 for H = 2.
      expect_derivative(r.d_sigma2 * 0.36067376022224085 * H, r.d_fwhm, "sigma2 from H");
      if (lorentzian)
        expect_derivative(r.d_eta, central([&](double x) { return v(t, a, b, H, x, Tm); }, eta, h), "eta");
      else
        EXPECT_EQ(r.d_eta, 0.0);
    }
  }
}

// Richardson-extrapolated central differences.
template <typename F>
double richardson(F f, double x, double h) {
  // A central difference is off by about c * h^2, and by a quarter of that at half the step, so (4
  // * c/4 - c) / 3 cancels the term and leaves an error of order h^4.
  return (4.0 * central(f, x, 0.5 * h) - central(f, x, h)) / 3.0;
}

struct WideModeratorCase {
  const char* name;
  double d, H;
  bool lorentzian;
};
// GoogleTest finds this through the argument's namespace and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const WideModeratorCase& c, std::ostream* os) { *os << c.name; }

class TofWideModerator : public ::testing::TestWithParam<WideModeratorCase> {};

// Broad peaks of slow pulses, as on a long-wavelength bank: the rise rate is
// split 5 % either side, so the kernel is a second difference of erfc and
// E1 terms 400 times larger than itself, and t sweeps through y = 0 of every
// erfc and the switches of e^z E1(z). Largest error over t relative to the
// largest derivative.
TEST_P(TofWideModerator, DerivativesAreThoseOfTheValues) {
  const WideModeratorCase c = GetParam();
  const double f = 1.6, Tm = 300.0, eta = 0.45, b = 1.0 / 60.0;
  // The rise rate follows from d: for d = 2.2 it is 1 / (10 + 28.16) = 0.0262, against a decay
  // rate of 0.0167.
  const double a = 1.0 / (10.0 + 8.0 * f * c.d);
  auto v = [&](double tt, double aa, double bb, double hh, double tm) {
    return td::moderator(tt, c.d, aa, bb, hh, eta, tm, f, c.lorentzian, false).v;
  };
  double top[5] = {0, 0, 0, 0, 0}, err[5] = {0, 0, 0, 0, 0};
  for (double t = -1000.0; t <= 2000.0; t += 1.0) {
    const auto r = td::moderator(t, c.d, a, b, c.H, eta, Tm, f, c.lorentzian, true);
    // Each step is a thousandth of its parameter, except for t, which passes through zero and so
    // takes its scale from H: 0.055 for H = 55.
    const double num[5] = {richardson([&](double x) { return v(x, a, b, c.H, Tm); }, t, 1e-3 * c.H),
                           richardson([&](double x) { return v(t, x, b, c.H, Tm); }, a, 1e-3 * a),
                           richardson([&](double x) { return v(t, a, x, c.H, Tm); }, b, 1e-3 * b),
                           richardson([&](double x) { return v(t, a, b, x, Tm); }, c.H, 1e-3 * c.H),
                           richardson([&](double x) { return v(t, a, b, c.H, x); }, Tm, 1e-3 * Tm)};
    // The order has to match num above and the names in what below, since the three are paired by
    // index only.
    const double an[5] = {r.d_dt, r.d_alpha, r.d_beta, r.d_fwhm, r.d_tm};
    for (int k = 0; k < 5; ++k) {
      top[k] = std::max(top[k], std::abs(num[k]));
      err[k] = std::max(err[k], std::abs(num[k] - an[k]));
    }
  }
  const char* what[5] = {"t", "alpha", "beta", "H", "Tm"};
  // Judged over the whole sweep because each derivative may cross zero, where an error relative to
  // the local value would have no meaning.
  for (int k = 0; k < 5; ++k) EXPECT_LE(err[k], 1e-5 * top[k]) << what[k];
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Route, TofWideModerator,
                         ::testing::Values(WideModeratorCase{"Gauss_d22_H55", 2.2, 55.0, false},
                                           WideModeratorCase{"PVoigt_d22_H55", 2.2, 55.0, true},
                                           WideModeratorCase{"Gauss_d26_H40", 2.6, 40.0, false},
                                           WideModeratorCase{"PVoigt_d26_H40", 2.6, 40.0, true},
                                           WideModeratorCase{"PVoigt_d30_H20", 3.0, 20.0, true},
                                           WideModeratorCase{"PVoigt_d30_H70", 3.0, 70.0, true}),
                         [](const ::testing::TestParamInfo<WideModeratorCase>& i) { return i.param.name; });

TEST(TofKernels, FlagsAndUntouchedFields) {
  tp::Tof_Lorentzian_Flag = false;
  float v1 = 0, v2 = 0;
  tp::Deriv_TOF_Type d1;
  // Both calls share all arguments but eta (0 and 0.8), and the results must be equal exactly, not
  // just closely.
  tp::Tof_BackToBack_PVoigt(0.3f, 0.9f, 0.1f, 2.0f, 0.0f, v1, &d1);
  tp::Tof_BackToBack_PVoigt(0.3f, 0.9f, 0.1f, 2.0f, 0.8f, v2);
  EXPECT_EQ(v1, v2);  // eta plays no part without the Lorentzian
  EXPECT_EQ(d1.D_Eta, 0.0f);
  tp::Deriv_TOF_Type d;
  // A marker value: the back-to-back kernel has no Tm and must leave the field as it found it. A
  // caller who reuses the struct therefore still sees the old number there.
  d.D_Tm = 123.0f;
  tp::Tof_BackToBack_PVoigt(0.3f, 0.9f, 0.1f, 2.0f, 0.5f, v1, &d);
  EXPECT_EQ(d.D_Tm, 123.0f);
  d.D_Eta = -7.0f;
  // The pure Gaussian function writes neither the eta nor the Tm field, so both markers have to
  // survive.
  tp::Tof_BackToBack_Gauss(0.3f, 0.9f, 0.1f, 0.7f, v1, &d);
  EXPECT_EQ(d.D_Eta, -7.0f);
  EXPECT_EQ(d.D_Tm, 123.0f);
  tp::Tof_Lorentzian_Flag = true;
  tp::Tof_Moderator_PVoigt(0.3f, 1.5f, 0.6f, 0.08f, 2.0f, 0.5f, 30.0f, 2.0f, v1, &d);
  EXPECT_NE(d.D_Tm, 123.0f);
  EXPECT_NE(d.D_Eta, 0.0f);
  // Cleared before the tail check, as a Lorentzian falls off too slowly to vanish at t = -400.
  tp::Tof_Lorentzian_Flag = false;
  // Far tail: the Gaussian derivative parts fall under the threshold and are returned as zero.
  tp::Tof_Moderator_PVoigt(-400.0f, 1.5f, 0.6f, 0.08f, 2.0f, 0.5f, 30.0f, 2.0f, v1, &d);
  EXPECT_EQ(d.D_Dt, 0.0f);
  EXPECT_EQ(d.D_Fwhm, 0.0f);
  // The struct still held a non-zero eta derivative from the call before, so a zero here has been
  // written, not left over.
  EXPECT_EQ(d.D_Eta, 0.0f);
}

}  // namespace
