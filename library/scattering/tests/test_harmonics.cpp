// Angular harmonics: Legendre functions and real, density-normalised and cubic
// harmonics against scipy references (tests/data/harm, scripts/scattering/harmonics_reference.py),
// orthonormality by Gauss-Legendre quadrature over the sphere, invariance of the
// cubic harmonics under the cubic point groups, and the module's error state.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "scattering/harmonics.h"
#include "test_harmonics_support.h"

namespace th = tavelox::harmonics;
using tavelox::Vec3;

namespace {

using Rows = std::vector<std::vector<double>>;

// Rows of a reference file by their leading tag.
std::map<std::string, Rows> load(const std::string& name) {
  // A missing or unreadable file gives an empty map rather than an error here; the failure shows
  // up later, when a test asks for its tag with at(), which throws std::out_of_range.
  std::map<std::string, Rows> out;
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/" + name);
  std::string line;
  while (std::getline(in, line)) {
    // Only a truly empty line or one with # in its first column is skipped. A line of blanks would
    // get through and be stored as an empty row under the tag "".
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string tag, w;
    words >> tag;
    std::vector<double> v;
    while (words >> w) v.push_back(tavelox::textio::parse_double(w).value());
    // Rows keep their file order under a tag, and the number of columns is not checked. The tests
    // index the columns directly, so a change of the file layout has to be matched there.
    out[tag].push_back(std::move(v));
  }
  return out;
}

const std::map<std::string, Rows>& angular() {
  // The function-local static reads the file on first use and keeps it for the whole run; the
  // Legendre, real and cubic comparisons share this one copy.
  static const std::map<std::string, Rows> ref = load("angular_reference.txt");
  return ref;
}

// The files are parsed as doubles throughout, so integer columns come back by rounding; a plain
// cast would turn 2.9999999 into 2.
int as_int(double v) { return static_cast<int>(std::lround(v)); }
Vec3<float> vec(double x, double y, double z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// Gauss-Legendre rule on [-1, 1] by Newton iteration on P_n.
struct GaussRule {
  // Node and weight share an index. The weights of a rule add up to 2, the length of the interval.
  std::vector<double> x, w;
};
// Nodes come out in descending order, because the starting angles grow with i. For n = 2 the first
// start is cos(0.3 pi) = 0.588, which converges to 0.57735 with weight 1.
GaussRule gauss_legendre(int n) {
  GaussRule g{std::vector<double>(static_cast<std::size_t>(n)), std::vector<double>(static_cast<std::size_t>(n))};
  for (int i = 0; i < n; ++i) {
    double t = std::cos(M_PI * (i + 0.75) / (n + 0.5));
    // Declared outside the iteration because the weight below needs the derivative from the last
    // step.
    double dp = 1.0;
    for (int it = 0; it < 100; ++it) {
      // P_0 and P_1 at t. After the recurrence p1 holds P_n and p0 holds P_(n-1); for n = 1 the
      // loop does not run and the pair is already right.
      double p0 = 1.0, p1 = t;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2.0 * k - 1.0) * t * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      // The derivative follows from P_n and P_(n-1) alone. The division is by t^2 - 1, which stays
      // away from zero because the nodes lie strictly inside the interval.
      dp = n * (t * p1 - p0) / (t * t - 1.0);
      const double dt = p1 / dp;
      t -= dt;
      // The threshold is close to double rounding, so the correction may keep flickering just
      // above it; the cap of 100 passes ends the loop in that case.
      if (std::abs(dt) < 1e-15) break;
    }
    g.x[static_cast<std::size_t>(i)] = t;
    g.w[static_cast<std::size_t>(i)] = 2.0 / ((1.0 - t * t) * dp * dp);
  }
  return g;
}

// Quadrature grid over the sphere, exact for band limit below n_theta (in
// cos theta) and below n_phi / 2 (in phi).
struct SpherePoint {
  // One direction in two forms, a vector and polar angles in degrees, so that the vector and polar
  // functions can be integrated over the same points.
  Vec3<float> v;
  float theta_deg, phi_deg;
  double weight;
};
// Product rule: Gauss-Legendre in cos theta, equal steps in phi. Integrating over cos theta
// already contains the sin theta of the surface element, so no such factor appears in the weights,
// which add up to 2 * 2 pi = 4 pi.
std::vector<SpherePoint> sphere_grid(int n_theta, int n_phi) {
  const GaussRule g = gauss_legendre(n_theta);
  std::vector<SpherePoint> pts;
  for (int i = 0; i < n_theta; ++i) {
    const double ct = g.x[static_cast<std::size_t>(i)];
    const double st = std::sqrt(1.0 - ct * ct);
    for (int j = 0; j < n_phi; ++j) {
      // Equal steps integrate cos(m phi) and sin(m phi) to zero for 0 < m < n_phi wherever the
      // first point lies, so the shift costs no exactness.
      const double phi = 2.0 * M_PI * (j + 0.37) / n_phi;
      pts.push_back({vec(st * std::cos(phi), st * std::sin(phi), ct),
                     static_cast<float>(std::acos(ct) * 180.0 / M_PI), static_cast<float>(phi * 180.0 / M_PI),
                     g.w[static_cast<std::size_t>(i)] * 2.0 * M_PI / n_phi});
    }
  }
  return pts;
}

// The error flag and text are global to the harmonics module and outlive a call. Clearing them
// before a test keeps an error left by an earlier one from failing the EXPECT_FALSE checks.
class HarmonicsTest : public ::testing::Test {
 protected:
  void SetUp() override { th::Clear_Error_Harmonics(); }
  // Returns a copy, so a text saved by a test stays as it was when the module's text is cleared or
  // overwritten.
  static std::string error_text() { return std::string(th::Harmonics_Error_Text.view()); }
};

// ---------------------------------------------------------------------------
// Legendre functions
// ---------------------------------------------------------------------------

TEST_F(HarmonicsTest, AssocLegendreAgreesWithScipy) {
  const Rows& rows = angular().at("P");
  // 231 is the number of pairs 0 <= m <= l <= 20 (21 * 22 / 2), with nine arguments x for each.
  // The count catches a truncated file, which the loop alone would pass without notice.
  ASSERT_EQ(rows.size(), 231u * 9u);
  // Columns: l, m, x, the expected value, and the size of the function that sets the tolerance.
  for (const auto& r : rows) {
    const int l = as_int(r[0]), m = as_int(r[1]);
    SCOPED_TRACE("l=" + std::to_string(l) + " m=" + std::to_string(m) + " x=" + std::to_string(r[2]));
    // Single-precision recurrence: error relative to the function's own size on [-1, 1].
    EXPECT_NEAR(th::Assoc_Legendre(l, m, static_cast<float>(r[2])), r[3], 2e-6 * r[4]);
  }
  EXPECT_FALSE(th::Harmonics_Error);
}

TEST_F(HarmonicsTest, AssocLegendreRecurrenceAcrossOrders) {
  // sqrt(1 - x^2) P_l^(m+1) = (l - m) x P_l^m - (l + m) P_(l-1)^m, which the
  // upward recurrence in l does not use.
  for (float x : {-0.83f, -0.2f, 0.05f, 0.61f, 0.97f}) {
    for (int l = 1; l <= 12; ++l) {
      // Stopping at m = l - 1 keeps both neighbours in range: P_l^(m+1) has order at most l, and
      // P_(l-1)^m has order at most its own degree.
      for (int m = 0; m < l; ++m) {
        SCOPED_TRACE(std::to_string(l) + "," + std::to_string(m) + "," + std::to_string(x));
        const double lhs = std::sqrt(1.0 - x * x) * th::Assoc_Legendre(l, m + 1, x);
        const double rhs = static_cast<float>(l - m) * x * th::Assoc_Legendre(l, m, x) -
                           static_cast<float>(l + m) * th::Assoc_Legendre(l - 1, m, x);
        // This is sqrt((l + m + 1)! / (l - m)!), since tgamma(k + 1) = k!. It follows the growth
        // of the functions: about 1.4 for l = 1, m = 0, but about 7.9e11 for l = 12, m = 11, where
        // a fixed tolerance would be meaningless.
        const double scale = std::sqrt(std::tgamma(l + m + 2.0) / std::tgamma(l - m + 1.0));
        EXPECT_NEAR(lhs, rhs, 3e-6 * scale);
      }
    }
  }
}

struct BadLegendre {
  // The cases cover both ends of the order range, with l = 81 as the first degree refused,
  // arguments just and far outside [-1, 1], and NaN. The pair (40, 40) at x = 0 is in the domain,
  // but its magnitude is 79!!, about 8e58, which a float cannot hold.
  int l, m;
  float x;
  // A fragment the error text must contain, so that a case cannot pass on an error raised for
  // another reason.
  const char* why;
};

TEST_F(HarmonicsTest, AssocLegendreOutsideDomainIsZeroWithError) {
  const BadLegendre cases[] = {
      {3, -1, 0.5f, "order m"},         {2, 3, 0.5f, "order m"},          {-1, 0, 0.5f, "order l"},
      {81, 0, 0.5f, "order l"},         {3, 1, 1.0001f, "outside [-1, 1]"}, {3, 1, -2.0f, "outside [-1, 1]"},
      {4, 2, NAN, "outside [-1, 1]"}, {40, 40, 0.0f, "overflows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.l) + "," + std::to_string(c.m));
    // Errors stay set until cleared, so without this the EXPECT_TRUE below could be met by the
    // previous case.
    th::Clear_Error_Harmonics();
    EXPECT_EQ(th::Assoc_Legendre(c.l, c.m, c.x), 0.0f);
    EXPECT_TRUE(th::Harmonics_Error);
    EXPECT_NE(error_text().find("Assoc_Legendre"), std::string::npos) << error_text();
    EXPECT_NE(error_text().find(c.why), std::string::npos) << error_text();
  }
  // The largest order in range is still computed.
  th::Clear_Error_Harmonics();
  EXPECT_NEAR(th::Assoc_Legendre(80, 0, 1.0f), 1.0f, 1e-5f);
  EXPECT_FALSE(th::Harmonics_Error);
}

struct LargeLegendre {
  int l, m;
  float x;
  double value;  // scipy.special.lpmv at the single-precision x; 0 where it passes 3.4e38
};

TEST_F(HarmonicsTest, AssocLegendreNearTheTopOfTheSingleRange) {
  // Values below the single-precision limit whose recurrence passes through
  // larger intermediate terms, and values beyond the limit.
  const LargeLegendre cases[] = {
      {70, 21, -0.5f, -2.4032659796348954e+37},
      {70, 21, 0.3f, -4.699147604773701e+37},
      {80, 21, -0.5f, -2.402749206056868e+38},
      {75, 56, -0.999f, -3.5185377940935436e+37},
      {76, 51, -0.999f, 7.986199879183006e+37},
      {80, 21, 0.3f, 0.0},
      {40, 26, -0.5f, 0.0},
      {60, 40, 0.77f, 0.0},
  };
  // Each case starts from a cleared state because overflowing and valid cases are mixed in one
  // table, and the valid ones require that no error is set.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.l) + "," + std::to_string(c.m) + "," + std::to_string(c.x));
    th::Clear_Error_Harmonics();
    const float p = th::Assoc_Legendre(c.l, c.m, c.x);
    // Zero in the table marks a case that must be reported as overflow; it is not a function value
    // to be compared within a tolerance.
    if (c.value == 0.0) {
      EXPECT_EQ(p, 0.0f);
      EXPECT_TRUE(th::Harmonics_Error);
      EXPECT_NE(error_text().find("overflows"), std::string::npos) << error_text();
    } else {
      // The tolerance is relative because the values are near 1e38. The largest, 2.4e38, is about
      // 70 percent of the float limit, so a recurrence that lets its intermediate terms overflow
      // would fail here.
      EXPECT_NEAR(p, c.value, 1e-6 * std::abs(c.value));
      EXPECT_FALSE(th::Harmonics_Error) << error_text();
    }
  }
}

// ---------------------------------------------------------------------------
// Real spherical harmonics
// ---------------------------------------------------------------------------

TEST_F(HarmonicsTest, RealHarmonicsAgreeWithScipy) {
  const Rows& rows = angular().at("Y");
  // 441 = 21^2 counts the real harmonics up to l = 20, that is 2l + 1 for each l, taken in ten
  // directions.
  ASSERT_EQ(rows.size(), 441u * 10u);
  for (const auto& r : rows) {
    const int l = as_int(r[0]), m = as_int(r[1]), p = as_int(r[2]);
    SCOPED_TRACE(std::to_string(l) + "," + std::to_string(m) + "," + std::to_string(p) + " v=" +
                 std::to_string(r[3]) + "," + std::to_string(r[4]) + "," + std::to_string(r[5]));
    // The absolute part covers values near a nodal line, where a purely relative bound would
    // shrink to nothing; a value of 2 is allowed an error of 3e-6.
    EXPECT_NEAR(th::Real_Spher_Harmonic(l, m, p, vec(r[3], r[4], r[5])), r[6], 1e-6 + 1e-6 * std::abs(r[6]));
  }
  // The polar rows hold theta and phi in columns 3 and 4 and the value in column 5, one column
  // earlier than the vector rows.
  const Rows& polar = angular().at("YP");
  ASSERT_EQ(polar.size(), 441u * 7u);
  for (const auto& r : polar) {
    const int l = as_int(r[0]), m = as_int(r[1]), p = as_int(r[2]);
    SCOPED_TRACE(std::to_string(l) + "," + std::to_string(m) + "," + std::to_string(p) + " angles " +
                 std::to_string(r[3]) + "," + std::to_string(r[4]));
    EXPECT_NEAR(th::Real_Spher_Harmonic_Polar(l, m, p, static_cast<float>(r[3]), static_cast<float>(r[4])), r[5],
                1e-6 + 1e-6 * std::abs(r[5]));
  }
  EXPECT_FALSE(th::Harmonics_Error);
}

TEST_F(HarmonicsTest, RealHarmonicsAreOrthonormalOverTheSphere) {
  constexpr int kL = 12;
  // Products have band limit 2 kL: 13 nodes in cos theta and 26 in phi suffice.
  const auto grid = sphere_grid(kL + 1, 2 * kL + 2);
  struct Index {
    int l, m, p;
  };
  std::vector<Index> idx;
  for (int l = 0; l <= kL; ++l) {
    for (int m = 0; m <= l; ++m) {
      // m = 0 enters with parity + alone, since its parity - partner would contain sin(0) and is
      // not an independent function. This gives 13^2 = 169 functions for kL = 12.
      idx.push_back({l, m, 1});
      if (m > 0) idx.push_back({l, m, -1});
    }
  }
  // The harmonics are evaluated once per function and grid point and then reused. The pair loop
  // below runs over 14365 pairs and 338 points, so calling them there would repeat the same
  // evaluations many times.
  std::vector<std::vector<double>> val(idx.size()), val_polar(idx.size());
  for (std::size_t a = 0; a < idx.size(); ++a) {
    for (const auto& g : grid) {
      val[a].push_back(th::Real_Spher_Harmonic(idx[a].l, idx[a].m, idx[a].p, g.v));
      val_polar[a].push_back(th::Real_Spher_Harmonic_Polar(idx[a].l, idx[a].m, idx[a].p, g.theta_deg, g.phi_deg));
    }
  }
  double worst = 0.0, worst_polar = 0.0;
  for (std::size_t a = 0; a < idx.size(); ++a) {
    // The inner product is symmetric, so pairs with b < a are left out. The largest deviation is
    // collected and tested once at the end instead of raising an expectation per pair.
    for (std::size_t b = a; b < idx.size(); ++b) {
      double s = 0.0, sp = 0.0;
      for (std::size_t k = 0; k < grid.size(); ++k) {
        s += grid[k].weight * val[a][k] * val[b][k];
        sp += grid[k].weight * val_polar[a][k] * val_polar[b][k];
      }
      const double want = a == b ? 1.0 : 0.0;
      worst = std::max(worst, std::abs(s - want));
      worst_polar = std::max(worst_polar, std::abs(sp - want));
    }
  }
  EXPECT_LT(worst, 2e-6);
  EXPECT_LT(worst_polar, 2e-6);
}

struct HarmonicCase {
  int l, m, p;
  Vec3<float> v;
  float want;
  const char* what;
};

TEST_F(HarmonicsTest, RealHarmonicSpecialDirections) {
  const float n10 = 0.48860251f;  // sqrt(3 / 4 pi)
  const HarmonicCase cases[] = {
      {0, 0, -1, {0, 0, 0}, 0.28209478f, "constant whatever p and v"},
      {1, 1, 1, {1, 0, 0}, -n10, "(-1)^m factor"},
      {1, 1, -1, {0, 1, 0}, -n10, "parity - along y"},
      {1, 1, 1, {2, 0, 0}, -n10, "scaled vector"},
      {1, 0, 1, {0, 0, 1}, n10, "pole"},
      {1, 0, 1, {0, 0, -1}, -n10, "south pole"},
      {2, 0, 1, {0, 0, -1}, 0.63078313f, "P_2(-1) = 1"},
      {3, 2, -1, {0, 0, 1}, 0.0f, "sin(m phi) with phi = 0 on the axis"},
      {3, 2, 1, {0, 0, -1}, 0.0f, "P_l^m(+-1) = 0 for m > 0"},
      // A slightly long vector along z is used unscaled; z = 1.000005 is still the pole.
      {1, 0, 1, {0, 0, 1.000005f}, n10, "unscaled pole vector"},
      {4, 0, 1, {0, 0, 1.000005f}, 0.84628438f, "unscaled pole vector, l = 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(th::Real_Spher_Harmonic(c.l, c.m, c.p, c.v), c.want, 2e-7f);
  }
  // The vectors with z = 1.000005 must not leave an error behind: used unscaled, their z lies
  // above 1, and Assoc_Legendre reports arguments outside [-1, 1].
  EXPECT_FALSE(th::Harmonics_Error);
  // The highest order: y(l, l, +) on the equator is sqrt((2l + 1)/2pi) sqrt((2l - 1)!!/(2l)!!).
  double ratio = 1.0;
  // Builds (2l - 1)!! / (2l)!! for l = 80 one factor at a time, so the running product stays below
  // 1 and the huge double factorials are never formed.
  for (int i = 1; i <= 80; ++i) ratio *= (2.0 * i - 1.0) / (2.0 * i);
  EXPECT_NEAR(th::Real_Spher_Harmonic(80, 80, 1, {1, 0, 0}), std::sqrt(161.0 / (2.0 * M_PI) * ratio), 1e-6);
  // At the south pole P_l(-1) = (-1)^l, which is +1 for the even l = 80, leaving the bare
  // normalisation sqrt(161 / 4 pi), about 3.58.
  EXPECT_NEAR(th::Real_Spher_Harmonic(80, 0, 1, {0, 0, -1}), std::sqrt(161.0 / (4.0 * M_PI)), 1e-6);
  EXPECT_FALSE(th::Harmonics_Error);
  // Near the pole the azimuth still counts: 0.23 degrees off z towards (3, 2, 0).
  const Vec3<float> near_pole{0.003f, 0.002f, 0.9f};
  // 13e-6 is 0.003^2 + 0.002^2 and 0.81 is 0.9^2, so sin theta is about 0.0040. The expected
  // values below are of order 1e-3, hence the tolerance of 1e-8.
  const double sin_theta = std::sqrt(13e-6 / (0.81 + 13e-6));
  // sin phi = 2 / sqrt(13) for parity - and cos phi = 3 / sqrt(13) for parity +. Treating the
  // vector as lying on the axis would give zero for both.
  EXPECT_NEAR(th::Real_Spher_Harmonic(1, 1, -1, near_pole), -n10 * sin_theta * 2.0 / std::sqrt(13.0), 1e-8);
  EXPECT_NEAR(th::Real_Spher_Harmonic(1, 1, 1, near_pole), -n10 * sin_theta * 3.0 / std::sqrt(13.0), 1e-8);
}

TEST_F(HarmonicsTest, UnitLengthToleranceOfTheVector) {
  // (1.000005, 0, 0) is within 2e-5 of unit squared length and (1.0001, 0, 0)
  // beyond it: the z part shows whether a vector was scaled.
  const float z = 0.8f;
  const Vec3<float> unit{0.6f, 0.0f, z};
  const Vec3<float> within{0.6f * 1.000009f, 0.0f, z * 1.000009f};  // squared length 1.000018
  const Vec3<float> beyond{0.6f * 1.00005f, 0.0f, z * 1.00005f};
  const float y_unit = th::Real_Spher_Harmonic(1, 0, 1, unit);
  // y(1, 0) is proportional to z, so the ratio shows the length that was used: 1.000009 if the
  // vector was taken as it is, 1 if it was scaled. The 1e-6 tolerance separates the two.
  EXPECT_NEAR(th::Real_Spher_Harmonic(1, 0, 1, within) / y_unit, 1.000009f, 1e-6f);
  EXPECT_NEAR(th::Real_Spher_Harmonic(1, 0, 1, beyond) / y_unit, 1.0f, 1e-6f);
  EXPECT_EQ(th::Real_Spher_Harmonic(2, 1, 1, {1.000005f, 0, 0}), th::Real_Spher_Harmonic(2, 1, 1, {1, 0, 0}));
  EXPECT_EQ(th::Real_Spher_Harmonic(2, 2, 1, {1.0001f, 0, 0}), th::Real_Spher_Harmonic(2, 2, 1, {1, 0, 0}));
  // The vectors differ by a factor of 4, a power of two and therefore exact in float. Both are far
  // from unit length and get scaled, so the results can be required to be equal to the last bit.
  EXPECT_EQ(th::Real_Spher_Harmonic(5, 3, -1, {2.0f, -4.0f, 1.0f}),
            th::Real_Spher_Harmonic(5, 3, -1, {0.5f, -1.0f, 0.25f}));
}

struct BadHarmonic {
  int l, m;
  Vec3<float> v;
  const char* why;
};

TEST_F(HarmonicsTest, RealHarmonicBadArgumentsAreZeroWithError) {
  // A vector need not be exactly zero to be refused: (0.001, 0.001, 0.001) has a squared length of
  // 3e-6 and already counts as zero length.
  const BadHarmonic cases[] = {
      {1, 0, {0, 0, 0}, "zero length"},
      {3, 2, {0.001f, 0.001f, 0.001f}, "zero length"},
      {2, 3, {0, 0, 1}, "order m"},
      {2, -1, {0, 0, 1}, "order m"},
      {-2, 0, {0, 0, 1}, "order l"},
      {81, 3, {0, 0, 1}, "order l"},
      {2, 1, {NAN, 0, 1}, "finite"},
      {2, 1, {INFINITY, 0, 1}, "finite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.l) + "," + std::to_string(c.m) + " " + c.why);
    th::Clear_Error_Harmonics();
    EXPECT_EQ(th::Real_Spher_Harmonic(c.l, c.m, 1, c.v), 0.0f);
    EXPECT_TRUE(th::Harmonics_Error);
    // The colon matters: it tells the vector function from Real_Spher_Harmonic_Polar, whose name
    // starts with the same text.
    EXPECT_NE(error_text().find(" Real_Spher_Harmonic:"), std::string::npos) << error_text();
    EXPECT_NE(error_text().find(c.why), std::string::npos) << error_text();
  }
  th::Clear_Error_Harmonics();
  EXPECT_EQ(th::Real_Spher_Harmonic_Polar(2, 3, 1, 10.0f, 20.0f), 0.0f);
  EXPECT_NE(error_text().find("Real_Spher_Harmonic_Polar"), std::string::npos);
  th::Clear_Error_Harmonics();
  EXPECT_EQ(th::Real_Spher_Harmonic_Polar(2, 1, 1, NAN, 20.0f), 0.0f);
  EXPECT_TRUE(th::Harmonics_Error);
  // The polar form has no constant for l = m = 0: parity - is sin(0) = 0.
  th::Clear_Error_Harmonics();
  EXPECT_EQ(th::Real_Spher_Harmonic_Polar(0, 0, -1, 30.0f, 40.0f), 0.0f);
  EXPECT_NEAR(th::Real_Spher_Harmonic_Polar(0, 0, 1, 30.0f, 40.0f), 0.28209479f, 1e-7f);
  EXPECT_FALSE(th::Harmonics_Error);
}

TEST_F(HarmonicsTest, ErrorStateIsKeptUntilCleared) {
  // The return value is dropped on purpose; m = 2 with l = 1 is only there to set the error.
  th::Real_Spher_Harmonic(1, 2, 1, {0, 0, 1});
  ASSERT_TRUE(th::Harmonics_Error);
  const std::string first = error_text();
  // Good calls leave a pending error in place, so a loop can be checked once.
  EXPECT_NE(th::Real_Spher_Harmonic(1, 1, 1, {1, 0, 0}), 0.0f);
  EXPECT_TRUE(th::Harmonics_Error);
  EXPECT_EQ(error_text(), first);
  th::Clear_Error_Harmonics();
  EXPECT_FALSE(th::Harmonics_Error);
  EXPECT_TRUE(th::Harmonics_Error_Text.blank());
}

// ---------------------------------------------------------------------------
// Density-normalised harmonics
// ---------------------------------------------------------------------------

TEST_F(HarmonicsTest, DensityFactorsMatchTheirQuadrature) {
  const auto ref = load("density_factors.txt");
  const Rows& rows = ref.at("D");
  // One row per pair 0 <= m <= l <= 10, which makes 11 * 12 / 2 = 66. The same factor serves both
  // parities.
  ASSERT_EQ(rows.size(), 66u);
  const std::vector<Vec3<float>> dirs = {{0.31f, -0.62f, 0.72f}, {-0.8f, 0.1f, 0.33f}, {0.45f, 0.52f, -0.2f}};
  for (const auto& r : rows) {
    const int l = as_int(r[0]), m = as_int(r[1]);
    for (int p : {1, -1}) {
      // For m = 0 the parity - harmonic vanishes, so there would be no ratio to form.
      if (p < 0 && m == 0) continue;
      SCOPED_TRACE(std::to_string(l) + "," + std::to_string(m) + "," + std::to_string(p));
      // The direction farthest from a nodal line of this harmonic.
      Vec3<float> v = dirs[0];
      // The factor is found as a quotient, so the direction with the largest |y| is kept; dividing
      // by a value near a nodal line would magnify the rounding error. The assertion below guards
      // that choice.
      for (const auto& d : dirs) {
        if (std::abs(th::Real_Spher_Harmonic(l, m, p, d)) > std::abs(th::Real_Spher_Harmonic(l, m, p, v))) v = d;
      }
      const double y = th::Real_Spher_Harmonic(l, m, p, v);
      ASSERT_GT(std::abs(y), 1e-2);
      const double factor = th::Density_Spher_Harmonic(l, m, p, v) / y;
      // The stored factors are the published ones, up to 1.2e-5 from the exact rule.
      EXPECT_NEAR(factor, r[2], 1.3e-5 * r[2]);
    }
  }
  EXPECT_FALSE(th::Harmonics_Error);
}

TEST_F(HarmonicsTest, DensityHarmonicsIntegrateToTwoInAbsoluteValue) {
  // Midpoint rule in theta and phi; |y| has kinks, so a few 1e-4 is what it gives.
  constexpr int kT = 360, kP = 720;
  struct Case {
    int l, m, p;
    double want;
  };
  // For l = 0 the expected integral is 1, not 2: the constant function has the value 1 / (4 pi)
  // over a sphere of area 4 pi.
  for (const Case c : {Case{0, 0, 1, 1.0}, Case{1, 0, 1, 2.0}, Case{2, 1, -1, 2.0}, Case{4, 4, 1, 2.0},
                       Case{7, 3, -1, 2.0}, Case{10, 5, 1, 2.0}}) {
    SCOPED_TRACE(std::to_string(c.l) + "," + std::to_string(c.m));
    double s = 0.0;
    for (int i = 0; i < kT; ++i) {
      const double t = M_PI * (i + 0.5) / kT;
      for (int j = 0; j < kP; ++j) {
        const double f = 2.0 * M_PI * (j + 0.5) / kP;
        const Vec3<float> v = vec(std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t));
        // Theta is stepped evenly here, unlike in sphere_grid, so the sin(t) of the surface
        // element has to be put in by hand. The step widths are multiplied in once after the
        // loops.
        s += std::abs(th::Density_Spher_Harmonic(c.l, c.m, c.p, v)) * std::sin(t);
      }
    }
    // A factor of a neighbouring (l, m) would be off by 1e-2 or more.
    EXPECT_NEAR(s * (M_PI / kT) * (2.0 * M_PI / kP), c.want, 1e-3);
  }
}

TEST_F(HarmonicsTest, DensityHarmonicEdgeCases) {
  const Vec3<float> v{0.2f, 0.3f, -0.9f};
  EXPECT_NEAR(th::Density_Spher_Harmonic(0, 0, 1, v), 0.28209478f * 0.28209481f, 1e-8f);
  EXPECT_EQ(th::Density_Spher_Harmonic(3, 0, -1, v), 0.0f);  // the m = 0 factor of parity -
  EXPECT_FALSE(th::Harmonics_Error);
  // The density form stops at l = 10, well short of the l = 80 of the plain harmonics, so l = 11
  // is already an error. The other pairs break the rules for m or have a negative l.
  for (const auto& lm : {std::array{11, 0}, std::array{10, 11}, std::array{4, 5}, std::array{4, -1},
                         std::array{-1, 0}}) {
    SCOPED_TRACE(std::to_string(lm[0]) + "," + std::to_string(lm[1]));
    th::Clear_Error_Harmonics();
    EXPECT_EQ(th::Density_Spher_Harmonic(lm[0], lm[1], 1, v), 0.0f);
    EXPECT_TRUE(th::Harmonics_Error);
    EXPECT_NE(error_text().find("Density_Spher_Harmonic"), std::string::npos);
  }
  th::Clear_Error_Harmonics();
  EXPECT_EQ(th::Density_Spher_Harmonic(2, 1, 1, {0, 0, 0}), 0.0f);
  // The text must name the density function, the one the caller used, also for a bad direction.
  EXPECT_NE(error_text().find("Density_Spher_Harmonic: direction"), std::string::npos) << error_text();
}

// ---------------------------------------------------------------------------
// Cubic harmonics
// ---------------------------------------------------------------------------

struct LJ {
  int l, j;
};
// The (l, j) pairs of the cubic harmonics under test: 11 up to l = 10, which is as far as
// pikout_lj_cubic lists them, and 9 above. Several tests loop over this table and filter it by l,
// so a new entry is picked up by them.
constexpr LJ kAllCubic[] = {{0, 1},  {3, 1},  {4, 1},  {6, 1},  {6, 2},  {7, 1},  {8, 1},
                            {9, 1},  {9, 2},  {10, 1}, {10, 2}, {12, 1}, {12, 2}, {14, 1},
                            {16, 1}, {16, 2}, {18, 1}, {18, 2}, {20, 1}, {20, 2}};

TEST_F(HarmonicsTest, CubicHarmonicsAgreeWithScipy) {
  const Rows& rows = angular().at("K");
  ASSERT_EQ(rows.size(), 20u * 10u);
  for (const auto& r : rows) {
    const int l = as_int(r[0]);
    // Whatever the file holds in this column other than 2 is taken as the first harmonic.
    const int j = as_int(r[1]) == 2 ? 2 : 1;
    SCOPED_TRACE(std::to_string(l) + "," + std::to_string(j));
    const Vec3<float> v = vec(r[2], r[3], r[4]);
    EXPECT_NEAR(th::Cubic_Harmonic(l, j, v), r[5], 2e-6);
    // Cubic_Harmonic_Polar accepts l up to 10 and reports an error beyond, so higher rows are
    // checked in vector form alone.
    if (l <= 10) {
      // The reference vectors are not assumed to have unit length; acos needs z divided by the
      // length.
      const double len = std::sqrt(r[2] * r[2] + r[3] * r[3] + r[4] * r[4]);
      const auto theta = static_cast<float>(std::acos(r[4] / len) * 180.0 / M_PI);
      const auto phi = static_cast<float>(std::atan2(r[3], r[2]) * 180.0 / M_PI);
      // The polar angles pass through single precision: a few 1e-6 of a degree.
      EXPECT_NEAR(th::Cubic_Harmonic_Polar(l, j, theta, phi), r[5], 2e-5);
    }
  }
  EXPECT_FALSE(th::Harmonics_Error);
}

TEST_F(HarmonicsTest, CubicHarmonicsAreNormalisedAndOrthogonal) {
  const auto grid = sphere_grid(22, 44);  // exact for products up to l = 20
  for (const LJ& a : kAllCubic) {
    for (const LJ& b : kAllCubic) {
      // Leaves out pairs where b comes before a in (l, j) order, since the product is symmetric;
      // the pair of a function with itself stays and tests the norm.
      if (b.l < a.l || (b.l == a.l && b.j < a.j)) continue;
      double s = 0.0;
      for (const auto& g : grid) s += g.weight * th::Cubic_Harmonic(a.l, a.j, g.v) * th::Cubic_Harmonic(b.l, b.j, g.v);
      SCOPED_TRACE(std::to_string(a.l) + "," + std::to_string(a.j) + " x " + std::to_string(b.l) + "," +
                   std::to_string(b.j));
      EXPECT_NEAR(s, (a.l == b.l && a.j == b.j) ? 1.0 : 0.0, 3e-6);
    }
  }
}

using IMat = std::array<std::array<int, 3>, 3>;
// The matrices used here have one entry of +1 or -1 per row, so this merely permutes components
// and flips signs. It adds no rounding, and any change seen in a harmonic comes from the harmonic
// itself.
Vec3<float> apply(const IMat& r, const Vec3<float>& v) {
  Vec3<float> out{};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) out[static_cast<std::size_t>(i)] += static_cast<float>(r[i][k]) * v[k];
  }
  return out;
}

const IMat k2z{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
const IMat k2x{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
// Takes (x, y, z) to (z, x, y), the threefold rotation about the body diagonal.
const IMat k3{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
const IMat kInv{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
const IMat k4z{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
// Fourfold rotation combined with inversion: (x, y, z) goes to (y, -x, -z).
const IMat km4z{{{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}};

struct GroupCase {
  const char* symbol;
  // Generators are enough: a function unchanged by these is unchanged by their products, and so by
  // the whole group.
  std::vector<IMat> generators;
};

TEST_F(HarmonicsTest, AllowedCubicHarmonicsAreExactlyTheInvariantOnes) {
  const std::vector<GroupCase> groups = {
      {"23", {k2z, k2x, k3}},
      {"m3", {k2z, k2x, k3, kInv}},
      {"432", {k2z, k2x, k3, k4z}},
      {"-43m", {k2z, k2x, k3, km4z}},
      {"m3m", {k2z, k2x, k3, k4z, kInv}},
  };
  const std::vector<Vec3<float>> dirs = {{0.3f, -0.5f, 0.8f}, {-0.71f, 0.13f, 0.2f}, {0.1f, 0.9f, 0.42f}};
  for (const auto& g : groups) {
    SCOPED_TRACE(g.symbol);
    // 11 pairs is the longest list, that of group 23; the other groups fill only the first count
    // entries.
    std::array<th::Harmonic_Pair, 11> pairs{};
    int count = 0;
    th::pikout_lj_cubic(g.symbol, pairs, count);
    ASSERT_FALSE(th::Harmonics_Error);
    for (const LJ& h : kAllCubic) {
      if (h.l > 10) continue;
      bool listed = false;
      for (int i = 0; i < count; ++i) listed |= (pairs[static_cast<std::size_t>(i)] == th::Harmonic_Pair{h.l, h.j});
      // The largest change over the generators and directions. A harmonic that is not invariant
      // needs to change under just one of them, and three directions make it unlikely that the
      // change is small by accident.
      double change = 0.0;
      for (const auto& r : g.generators) {
        for (const auto& v : dirs) {
          change = std::max(change, static_cast<double>(std::abs(th::Cubic_Harmonic(h.l, h.j, apply(r, v)) -
                                                                 th::Cubic_Harmonic(h.l, h.j, v))));
        }
      }
      SCOPED_TRACE(std::to_string(h.l) + "," + std::to_string(h.j));
      if (listed) {
        EXPECT_LT(change, 2e-6);
      } else {
        // The opposite check matters as much: it fails if pikout_lj_cubic leaves out a harmonic
        // that the group does allow.
        EXPECT_GT(change, 0.05);
      }
    }
  }
  // The higher orders are invariant under 23 too.
  for (const LJ& h : kAllCubic) {
    for (const auto& r : {k2z, k2x, k3}) {
      const Vec3<float> v{0.3f, -0.5f, 0.8f};
      EXPECT_NEAR(th::Cubic_Harmonic(h.l, h.j, apply(r, v)), th::Cubic_Harmonic(h.l, h.j, v), 2e-6);
    }
  }
}

TEST_F(HarmonicsTest, CubicHarmonicEdgeCases) {
  const float s3 = 1.0f / std::sqrt(3.0f);
  const Vec3<float> d111{s3, s3, s3};
  const float k3_111 = th::Cubic_Harmonic(3, 1, d111);
  EXPECT_NE(k3_111, 0.0f);
  // Order 3 has a single harmonic, so j = 2 selects the same one and raises no error.
  EXPECT_EQ(th::Cubic_Harmonic(3, 2, d111), k3_111);
  // The l = 0 harmonic is constant and accepts even the zero vector, which is an error at l = 6
  // below.
  EXPECT_EQ(th::Cubic_Harmonic(0, 1, {0, 0, 0}), 0.28209478f);
  const Vec3<float> v{0.3f, -0.5f, 0.8f}, swapped{-0.5f, 0.3f, 0.8f};
  // Exchanging x and y leaves the first harmonic of order 6 alone but must change the second, so a
  // swap of the two j values would be noticed.
  EXPECT_NEAR(th::Cubic_Harmonic(6, 1, swapped), th::Cubic_Harmonic(6, 1, v), 2e-6);
  EXPECT_GT(std::abs(th::Cubic_Harmonic(6, 2, swapped) - th::Cubic_Harmonic(6, 2, v)), 0.05);
  EXPECT_NE(th::Cubic_Harmonic(12, 1, v), 0.0f);
  EXPECT_FALSE(th::Harmonics_Error);

  struct Bad {
    int l, j;
    bool polar;
    const char* why;
  };
  // For the polar form a missing order is reported ahead of the limit on l: l = 11 gives "no cubic
  // harmonic", while the existing orders 12 and 20 give "l <= 10 only".
  for (const Bad& b : {Bad{5, 1, false, "no cubic harmonic of order l = 5"}, Bad{1, 1, false, "l = 1"},
                       Bad{-4, 1, false, "l = -4"}, Bad{22, 1, false, "l = 22"},
                       Bad{11, 2, true, "no cubic harmonic of order l = 11"},
                       Bad{12, 1, true, "l <= 10 only"}, Bad{20, 2, true, "l <= 10 only"}}) {
    SCOPED_TRACE(b.why);
    th::Clear_Error_Harmonics();
    const float k = b.polar ? th::Cubic_Harmonic_Polar(b.l, b.j, 30.0f, 40.0f) : th::Cubic_Harmonic(b.l, b.j, v);
    EXPECT_EQ(k, 0.0f);
    EXPECT_TRUE(th::Harmonics_Error);
    EXPECT_NE(error_text().find(b.why), std::string::npos) << error_text();
  }
  // A j outside 1..2 is reported; the value stays that of the second harmonic.
  th::Clear_Error_Harmonics();
  EXPECT_EQ(th::Cubic_Harmonic(6, 3, v), th::Cubic_Harmonic(6, 2, v));
  EXPECT_TRUE(th::Harmonics_Error);
  EXPECT_NE(error_text().find("j = 3"), std::string::npos) << error_text();
  th::Clear_Error_Harmonics();
  EXPECT_EQ(th::Cubic_Harmonic(6, 1, {0, 0, 0}), 0.0f);
  EXPECT_NE(error_text().find("Cubic_Harmonic: direction"), std::string::npos) << error_text();
}

// ---------------------------------------------------------------------------
// Allowed cubic harmonics of a point group
// ---------------------------------------------------------------------------

struct GroupListing {
  const char* symbol;
  std::vector<th::Harmonic_Pair> pairs;
  const char* title;
  const char* count_text;
};

TEST_F(HarmonicsTest, PikoutListsEveryCubicGroup) {
  // The entry "m3m " has a trailing blank, which must be accepted; a leading blank is refused in a
  // later test.
  const std::vector<GroupListing> cases = {
      {"23",
       {{0, 1}, {3, 1}, {4, 1}, {6, 1}, {6, 2}, {7, 1}, {8, 1}, {9, 1}, {9, 2}, {10, 1}, {10, 2}},
       " => Allowed cubic harmonics for point group < T, 23 >",
       " => Eleven coefficients"},
      {"m3",
       {{0, 1}, {4, 1}, {6, 1}, {6, 2}, {8, 1}, {10, 1}, {10, 2}},
       " => Allowed cubic harmonics for point group < Th, m3 >",
       " => Seven coefficients"},
      {"432",
       {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {9, 2}, {10, 1}},
       " => Allowed cubic harmonics for point group < O, 432 >",
       " => Six coefficients"},
      {"-43m",
       {{0, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}},
       " => Allowed cubic harmonics for point group < Td, -43m >",
       " => Eight coefficients"},
      {"m3m ",
       {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}},
       " => Allowed cubic harmonics for point group < Oh, m3m >",
       " => Five coefficients"},
  };
  constexpr int kUnit = 47;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    std::array<th::Harmonic_Pair, 11> pairs{};
    // Starts at a value no group returns, so a count that was never set cannot pass.
    int count = -1;
    // The unit must be opened for capture before the call and closed after its text is read,
    // because the next case opens the same number again.
    ASSERT_EQ(tavelox::textio::open_unit_capture(kUnit), 0);
    th::pikout_lj_cubic(c.symbol, pairs, count, kUnit);
    const std::string text = tavelox::textio::captured_text(kUnit);
    tavelox::textio::close_unit(kUnit);
    EXPECT_FALSE(th::Harmonics_Error);
    // An assertion, since the loop below indexes both lists up to count.
    ASSERT_EQ(count, static_cast<int>(c.pairs.size()));
    std::string third;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(pairs[static_cast<std::size_t>(i)], c.pairs[static_cast<std::size_t>(i)]);
      char buf[16];
      // Two blanks, then both numbers in width 3: the pair (10, 2) becomes "  ( 10  2)", ten
      // characters, which fits the buffer.
      std::snprintf(buf, sizeof buf, "  (%3d%3d)", c.pairs[static_cast<std::size_t>(i)][0],
                    c.pairs[static_cast<std::size_t>(i)][1]);
      third += buf;
    }
    EXPECT_EQ(text, std::string(c.title) + "\n" + c.count_text + "\n" + third + "\n");
  }
}

TEST_F(HarmonicsTest, PikoutListingOfM3m) {
  constexpr int kUnit = 48;
  std::array<th::Harmonic_Pair, 11> pairs{};
  int count = 0;
  ASSERT_EQ(tavelox::textio::open_unit_capture(kUnit), 0);
  th::pikout_lj_cubic("m3m", pairs, count, kUnit);
  const std::string text = tavelox::textio::captured_text(kUnit);
  tavelox::textio::close_unit(kUnit);
  // The listing is spelled out in full here, so an error shared by the formatting code of the
  // previous test and the listing itself would still be seen.
  EXPECT_EQ(text, R"( => Allowed cubic harmonics for point group < Oh, m3m >
 => Five coefficients
  (  0  1)  (  4  1)  (  6  1)  (  8  1)  ( 10  1)
)");
}

TEST_F(HarmonicsTest, PikoutRejectsUnknownSymbolsAndShortRoom) {
  std::array<th::Harmonic_Pair, 11> pairs{};
  // Marker values that no group contains; if they are still there afterwards, the call has written
  // nothing.
  pairs.fill({-7, -7});
  int count = 99;
  // Matching is exact apart from trailing blanks: case counts, other notations of a group are
  // refused, and "m3m3" shows that a valid beginning is not enough.
  for (const char* bad : {" m3m", "M3M", "m-3m", "", "4/m-32/m", "m3m3"}) {
    SCOPED_TRACE(bad);
    th::pikout_lj_cubic(bad, pairs, count, 6);
    EXPECT_TRUE(th::Harmonics_Error);
    // The message is 63 characters long and filled with blanks to the 150 of the fixed-length
    // error text, so the comparison covers the padding too.
    EXPECT_EQ(error_text(), std::string(" Wrong cubic point group passed to subroutine: pikout_lj_cubic ") +
                                std::string(150 - 63, ' '));
    EXPECT_EQ(count, 99);
    EXPECT_EQ(pairs[0], (th::Harmonic_Pair{-7, -7}));
  }
  // The state is cleared on entry by a good call.
  th::pikout_lj_cubic("432", pairs, count);
  EXPECT_FALSE(th::Harmonics_Error);
  EXPECT_EQ(count, 6);

  // Room for fewer pairs than the group has: nothing is written past it.
  std::array<th::Harmonic_Pair, 12> buffer{};
  buffer.fill({-7, -7});
  int count2 = 99;
  // The span shows 10 of the 12 elements while group 23 needs 11. The loop below checks the whole
  // buffer, so neither a partial list nor a write past the span goes unnoticed.
  th::pikout_lj_cubic("23", std::span(buffer).first(10), count2);
  EXPECT_TRUE(th::Harmonics_Error);
  EXPECT_NE(error_text().find("room for 11"), std::string::npos) << error_text();
  EXPECT_EQ(count2, 99);
  for (const auto& p : buffer) EXPECT_EQ(p, (th::Harmonic_Pair{-7, -7}));
  // Room for exactly the five pairs is enough; the marker left in element 5 shows that the write
  // stopped there.
  th::pikout_lj_cubic("m3m", std::span(buffer).first(5), count2);
  EXPECT_FALSE(th::Harmonics_Error);
  EXPECT_EQ(count2, 5);
  EXPECT_EQ(buffer[5], (th::Harmonic_Pair{-7, -7}));
}

TEST_F(HarmonicsTest, PikoutWritesNothingWithoutAUnit) {
  constexpr int kUnit = 6;
  std::array<th::Harmonic_Pair, 11> pairs{};
  int count = 0;
  // Capturing unit 6 would reveal a listing sent there by default; leaving the unit out, 0 and a
  // negative number must all write nothing.
  ASSERT_EQ(tavelox::textio::open_unit_capture(kUnit), 0);
  th::pikout_lj_cubic("m3", pairs, count);
  th::pikout_lj_cubic("m3", pairs, count, 0);
  th::pikout_lj_cubic("m3", pairs, count, -3);
  const std::string text = tavelox::textio::captured_text(kUnit);
  tavelox::textio::close_unit(kUnit);
  EXPECT_EQ(text, "");
  EXPECT_EQ(count, 7);
  // A unit that is not open: the pairs are stored, the failed listing is reported.
  count = 0;
  th::pikout_lj_cubic("m3", pairs, count, 311);
  EXPECT_EQ(count, 7);
  EXPECT_TRUE(th::Harmonics_Error);
  EXPECT_NE(error_text().find("unit 311"), std::string::npos) << error_text();
}

}  // namespace
