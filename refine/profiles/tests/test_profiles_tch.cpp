// Thompson-Cox-Hastings widths and mixing: the published point (1, 1), the
// limits, unit area of the resulting pseudo-Voigt and its FWHM against
// scipy's Voigt function (fixture), and the four derivatives against central
// differences; the pseudo-Voigt helpers against their definitions.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "refine/job/tests/test_job_support.h"
#include "refine/profiles/profiles_functions.h"
#include "testing/test_support_fixture_table.h"

namespace refine::profiles {
namespace {

// Checks the width and mixing code against independent double-precision evaluations and a scipy
// table. Total width h and mixing eta come from TCH_FWHM_Eta; pv_area then feeds them to
// PV_Shape_Norm, so the area test covers both together. The derivative test rebuilds the width
// polynomial locally, then requires TCH_Width_Terms to match the direct functions. kData is the
// directory prefix for the fixture table.
const std::string kData = TAVELOX_TEST_DATA;

TEST(TCH_FWHM_Eta_Test, PublishedPointAndLimits) {
  float h = 0.0f, eta = 0.0f;
  TCH_FWHM_Eta(1.0f, 1.0f, h, eta);
  // At (1, 1) the width polynomial is the sum of its coefficients, 11.67117, and its fifth root is
  // 1.63464. Then q = 1/h = 0.61176 and the cubic in q gives 0.68254.
  EXPECT_NEAR(h, 1.63464f, 2e-5f);
  EXPECT_NEAR(eta, 0.68254f, 2e-5f);
  TCH_FWHM_Eta(0.37f, 0.0f, h, eta);
  EXPECT_NEAR(h, 0.37f, 1e-6f);
  // With no Lorentzian part the cubic would give 0; the exact comparison pins the floor of 1e-6 on
  // eta.
  EXPECT_EQ(eta, 1e-6f);
  TCH_FWHM_Eta(0.0f, 0.37f, h, eta);
  EXPECT_NEAR(h, 0.37f, 1e-6f);
  EXPECT_NEAR(eta, 1.0f, 1e-5f);
  // A peak of no width gives no NaN.
  TCH_FWHM_Eta(0.0f, 0.0f, h, eta);
  EXPECT_EQ(h, 0.0f);
  EXPECT_TRUE(std::isfinite(eta));
}

// Area of the unit-area pseudo-Voigt of width h over [-r, r] plus the
// Lorentzian tails beyond (the Gaussian's are below 1e-30).
double pv_area(float h, float eta) {
  const double r = 30.0 * h;
  const int steps = 60000;
  const double step = 2.0 * r / steps;
  double s = 0.0;
  for (int i = 0; i <= steps; ++i) {
    const double d = -r + i * step;
    const float t = static_cast<float>(d / h);
    // Simpson weights 1, 4, 2, ..., 4, 1, which need an even number of steps.
    const double w = (i == 0 || i == steps) ? 1.0 : (i % 2 ? 4.0 : 2.0);
    // PV_Shape_Norm takes the squared offset in units of the full width, so dividing by h restores
    // unit area in d.
    s += w * PV_Shape_Norm(eta, t * t) / h;
  }
  // At r = 30 h the Lorentzian still has about 1.06 % of its area outside, far more than the 1e-5
  // the caller allows.
  return s * step / 3.0 + eta * (1.0 - 2.0 / M_PI * std::atan(2.0 * r / h));
}

TEST(TCH_FWHM_Eta_Test, UnitAreaAndTheVoigtWidth) {
  const tavelox::test_support::Fixture_Table table(kData + "/tch_voigt.tsv");
  // Without this a short or empty table would let the loop pass with little or nothing checked.
  ASSERT_GE(table.size(), 25u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto hl = static_cast<float>(table.number(i, "hl"));
    SCOPED_TRACE("HL/HG = " + std::to_string(hl));
    float h = 0.0f, eta = 0.0f;
    TCH_FWHM_Eta(1.0f, hl, h, eta);
    EXPECT_NEAR(h / table.number(i, "voigt_fwhm"), 1.0, 0.01);
    EXPECT_NEAR(pv_area(h, eta), 1.0, 1e-5);
  }
}

TEST(TCH_FWHM_Eta_Test, DerivativesEqualCentralDifferences) {
  const float points[][2] = {{1.0f, 0.0f}, {1.0f, 0.3f}, {0.4f, 1.1f}, {0.05f, 0.5f}, {2.0f, 7.0f}};
  for (const auto& p : points) {
    const float hg = p[0], hl = p[1];
    SCOPED_TRACE(std::to_string(hg) + " " + std::to_string(hl));
    float h = 0.0f, eta = 0.0f;
    TCH_FWHM_Eta(hg, hl, h, eta);
    float dh_dg = 0.0f, dh_dl = 0.0f, de_dg = 0.0f, de_dl = 0.0f;
    TCH_FWHM_Eta_Derivs(hg, hl, h, dh_dg, dh_dl, de_dg, de_dl);
    // The reference is in double because float rounding near 1, about 6e-8, divided by 2e-4 would
    // already exceed the 1e-4 tolerance. At hl = 0 the lower sample has l = -1e-4, where the
    // polynomial is still positive.
    auto at = [](double g, double l, double& hh, double& ee) {
      const double poly = std::pow(g, 5) + 2.69269 * std::pow(g, 4) * l + 2.42843 * std::pow(g, 3) * l * l +
                          4.47163 * g * g * std::pow(l, 3) + 0.07842 * g * std::pow(l, 4) + std::pow(l, 5);
      hh = std::pow(poly, 0.2);
      const double q = l / hh;
      ee = 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q;
    };
    const double e = 1e-4;
    double h1, e1, h2, e2;
    at(hg + e, hl, h1, e1);
    at(hg - e, hl, h2, e2);
    EXPECT_NEAR(dh_dg, (h1 - h2) / (2 * e), 1e-4);
    EXPECT_NEAR(de_dg, (e1 - e2) / (2 * e), 1e-4);
    at(hg, hl + e, h1, e1);
    at(hg, hl - e, h2, e2);
    EXPECT_NEAR(dh_dl, (h1 - h2) / (2 * e), 1e-4);
    EXPECT_NEAR(de_dl, (e1 - e2) / (2 * e), 1e-4);
    // The same through the mode-driven form.
    float hm = 0.0f, q = 0.0f, em = 0.0f, a = 0.0f, b = 0.0f, dq = 0.0f;
    // Mode 0 has to come first: hm and q start at 0, and the mode 1 and 2 calls pass on what it
    // stored.
    TCH_Width_Terms(0, hg, hl, hm, q, &em);
    EXPECT_FLOAT_EQ(hm, h);
    EXPECT_FLOAT_EQ(em, eta);
    TCH_Width_Terms(1, hg, hl, hm, q, nullptr, &a, &b);
    EXPECT_FLOAT_EQ(a, dh_dg);
    EXPECT_FLOAT_EQ(b, dh_dl);
    TCH_Width_Terms(2, hg, hl, hm, q, nullptr, nullptr, nullptr, &dq);
    const double qd = q;
    // Mode 2 is the derivative of eta by q alone, not by either width.
    EXPECT_NEAR(dq, ((1.36603 * (qd + e) - 0.47719 * (qd + e) * (qd + e) + 0.11116 * std::pow(qd + e, 3)) -
                     (1.36603 * (qd - e) - 0.47719 * (qd - e) * (qd - e) + 0.11116 * std::pow(qd - e, 3))) /
                        (2 * e),
                1e-4);
  }
}

TEST(TCH_Width_Terms_Test, AbsentOutputsLeaveEverythingAlone) {
  float h = 5.0f, q = 6.0f;
  // Modes 1 and 2 get no output pointers and 7 is no known mode. The starting values 5 and 6
  // differ from the 1.63464 and 0.61176 that belong to (1, 1), so an unwanted write would show.
  TCH_Width_Terms(1, 1.0f, 1.0f, h, q);
  TCH_Width_Terms(2, 1.0f, 1.0f, h, q);
  TCH_Width_Terms(7, 1.0f, 1.0f, h, q);
  EXPECT_EQ(h, 5.0f);
  EXPECT_EQ(q, 6.0f);
}

TEST(PV_Shape_Test, HelpersAgreeWithTheirDefinitions) {
  for (const float eta : {0.0f, 0.3f, 1.0f}) {
    for (const float x : {0.0f, 0.25f, 1.7f}) {
      SCOPED_TRACE(std::to_string(eta) + " " + std::to_string(x));
      // x is the squared offset in full widths: x = 0.25 is the half-width point, where g and l
      // are both 0.5.
      const double g = std::exp(-4.0 * std::log(2.0) * x), l = 1.0 / (1.0 + 4.0 * x);
      const double gn = 2.0 * std::sqrt(std::log(2.0) / M_PI) * g, ln = 2.0 / M_PI * l;
      EXPECT_NEAR(PV_Shape_Norm(eta, x), (1 - eta) * gn + eta * ln, 1e-6);
      EXPECT_NEAR(PV_Shape_Peak(eta, x), (1 - eta) * g + eta * l, 1e-6);
      // The profile is linear in eta, so its eta derivative is Lorentzian minus Gaussian whatever
      // eta is.
      EXPECT_NEAR(PV_Shape_Norm_Eta(x), ln - gn, 1e-6);
      EXPECT_NEAR(PV_Shape_Peak_Eta(x), l - g, 1e-6);
      const float e = 1e-3f;
      // The slope helper returns minus the derivative by x, hence the leading sign. For x = 0 the
      // lower sample is at -0.001, where both formulas remain finite.
      EXPECT_NEAR(PV_Shape_Norm_Slope(eta, x),
                  -(PV_Shape_Norm(eta, x + e) - PV_Shape_Norm(eta, x - e)) / (2 * e), 2e-3);
    }
  }
}

}  // namespace
}  // namespace refine::profiles
