// Voigt widths equivalent to a pseudo-Voigt: the inversion agrees with its
// double-precision evaluation, the Voigt function of the widths (scipy's
// voigt_profile, fixture) has the pseudo-Voigt's full width within 1 %, and
// the limits eta = 0 (Gaussian) and eta = 1 (Lorentzian) hold.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "refine/job/tests/test_job_support.h"
#include "refine/profiles/profiles_functions.h"
#include "testing/test_support_fixture_table.h"

namespace refine::profiles {
namespace {

const std::string kData = TAVELOX_TEST_DATA;

TEST(PV_Equivalent_Voigt_Widths_Test, VoigtOfTheWidthsHasTheTotalWidth) {
  const tavelox::test_support::Fixture_Table table(kData + "/voigt_widths.tsv");
  ASSERT_GE(table.size(), 19u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto eta = static_cast<float>(table.number(i, "eta"));
    SCOPED_TRACE("eta = " + std::to_string(eta));
    float hg = 0.0f, hl = 0.0f;
    PV_Equivalent_Voigt_Widths(1.0f, eta, hg, hl);
    EXPECT_NEAR(hg, table.number(i, "hg"), 2e-6);
    EXPECT_NEAR(hl, table.number(i, "hl"), 2e-6);
    if (eta <= 0.9f + 1e-6f) {
      EXPECT_NEAR(table.number(i, "voigt_fwhm"), 1.0, 0.01);
    }
  }
}

TEST(PV_Equivalent_Voigt_Widths_Test, GaussianAndLorentzianLimits) {
  for (const float h : {0.02f, 1.0f, 3.5f}) {
    SCOPED_TRACE(h);
    float hg = 0.0f, hl = 0.0f;
    PV_Equivalent_Voigt_Widths(h, 0.0f, hg, hl);
    EXPECT_NEAR(hg / h, 1.0f, 0.005f);
    EXPECT_NEAR(hl / h, 0.0f, 0.005f);
    PV_Equivalent_Voigt_Widths(h, 1.0f, hg, hl);
    EXPECT_NEAR(hg / h, 0.0f, 0.005f);
    EXPECT_NEAR(hl / h, 1.0f, 0.005f);
  }
}

// The fitted inversion gives a Gaussian width of about -0.0047 H at eta = 1:
// both widths are held at 0 or above over the whole range of eta.
TEST(PV_Equivalent_Voigt_Widths_Test, WidthsAreNeverNegative) {
  for (int i = 0; i <= 1000; ++i) {
    const float eta = 0.001f * static_cast<float>(i);
    float hg = -1.0f, hl = -1.0f;
    PV_Equivalent_Voigt_Widths(2.0f, eta, hg, hl);
    EXPECT_GE(hg, 0.0f) << eta;
    EXPECT_GE(hl, 0.0f) << eta;
  }
  float hg = -1.0f, hl = -1.0f;
  PV_Equivalent_Voigt_Widths(1.0f, 1.0f, hg, hl);
  EXPECT_EQ(hg, 0.0f);
  EXPECT_NEAR(hl, 1.0f, 0.005f);
}

TEST(PV_Equivalent_Voigt_Widths_Test, WidthsScaleWithTheTotalWidth) {
  for (const float eta : {0.0f, 0.3f, 0.75f, 1.0f}) {
    SCOPED_TRACE(eta);
    float hg1 = 0.0f, hl1 = 0.0f, hg = 0.0f, hl = 0.0f;
    PV_Equivalent_Voigt_Widths(1.0f, eta, hg1, hl1);
    PV_Equivalent_Voigt_Widths(0.125f, eta, hg, hl);
    EXPECT_NEAR(hg, 0.125f * hg1, 1e-7f);
    EXPECT_NEAR(hl, 0.125f * hl1, 1e-7f);
  }
}

}  // namespace
}  // namespace refine::profiles
