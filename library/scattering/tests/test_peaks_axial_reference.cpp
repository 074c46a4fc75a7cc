// Axial-divergence asymmetry against the exact convolution of the pseudo-Voigt
// with the weight function of the model, normalised by its integral: scipy
// 1.10 adaptive quadrature (relative 1e-12) in v with 2phi = 2theta0 - v^2,
// which removes the singularity at 2theta0, split at the inflection angle,
// at the Gaussian cut-offs and below the abscissa (/usr/bin/python3, the
// arguments rounded to float first; beyond 90 degrees through the mirror
// 2theta -> 180 - 2theta, which leaves the weight function as it is). Also:
// no step where the rule changes, and the D_L derivative of a small D_L.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "scattering/peaks_axial.h"

namespace tp = tavelox::peaks;

namespace {

struct Exact_Row {
  const char* name;
  float tth0, H, eta, sl, dl;
  bool sum_form;
  float x;
  double p;
};

void PrintTo(const Exact_Row& r, std::ostream* os) {
  *os << r.name << " at x = " << r.x << " (2theta0 " << r.tth0 << ", H " << r.H << ", eta " << r.eta << ", S_L " << r.sl
      << ", D_L " << r.dl << (r.sum_form ? ", sum form)" : ")");
}

const Exact_Row kRows[] = {
    // BEGIN GENERATED
    {"below_rule_switch_10", 10.0f, 0.08f, 0.3f, 0.0200030729f, 0.015f, false, 9.9f, 2.54700921716},
    {"below_rule_switch_10", 10.0f, 0.08f, 0.3f, 0.0200030729f, 0.015f, false, 9.97f, 7.46123792129},
    {"below_rule_switch_10", 10.0f, 0.08f, 0.3f, 0.0200030729f, 0.015f, false, 10.0f, 7.12898241072},
    {"above_rule_switch_10", 10.0f, 0.08f, 0.3f, 0.0200030748f, 0.015f, false, 9.9f, 2.54700935962},
    {"narrow_peak_10", 10.0f, 0.003f, 0.2f, 0.004f, 0.004f, false, 10.0005f, 142.60934526},
    {"low_angle_8", 8.0f, 0.08f, 0.2f, 0.03f, 0.02f, false, 7.6f, 0.310299226924},
    {"low_angle_8", 8.0f, 0.08f, 0.2f, 0.03f, 0.02f, false, 7.97f, 5.61313695472},
    {"low_angle_8", 8.0f, 0.08f, 0.2f, 0.03f, 0.02f, false, 8.04f, 1.73947955938},
    {"source_narrower_45", 45.0f, 0.1f, 0.5f, 0.008f, 0.02f, false, 44.9f, 1.06961843771},
    {"source_narrower_45", 45.0f, 0.1f, 0.5f, 0.008f, 0.02f, false, 45.0f, 7.77928520987},
    {"sum_form_20", 20.0f, 0.1f, 0.3f, 0.03f, 0.01f, true, 19.92f, 2.74104357924},
    {"sum_form_20", 20.0f, 0.1f, 0.3f, 0.03f, 0.01f, true, 20.0f, 7.74310906839},
    {"one_width_12", 12.0f, 0.1f, 0.4f, 0.02f, 0.0f, false, 11.94f, 4.0245737448},
    {"one_width_12", 12.0f, 0.1f, 0.4f, 0.02f, 0.0f, false, 12.05f, 3.30385632415},
    {"lowest_angle_clamped_2", 2.0f, 0.06f, 0.3f, 0.09f, 0.06f, false, 1.5f, 0.485429016632},
    {"lowest_angle_clamped_2", 2.0f, 0.06f, 0.3f, 0.09f, 0.06f, false, 2.0f, 1.6089369922},
    {"back_reflection_130", 130.0f, 0.15f, 0.3f, 0.03f, 0.02f, false, 129.95f, 3.57802786232},
    {"back_reflection_130", 130.0f, 0.15f, 0.3f, 0.03f, 0.02f, false, 130.0f, 5.48385079964},
    {"back_reflection_130", 130.0f, 0.15f, 0.3f, 0.03f, 0.02f, false, 130.12f, 1.44307313989},
    {"back_reflection_150", 150.0f, 0.01f, 0.0f, 0.02f, 0.01f, false, 150.0f, 46.3958254063},
    {"back_reflection_150", 150.0f, 0.01f, 0.0f, 0.02f, 0.01f, false, 150.05f, 0.063950043466},
    // END GENERATED
};

float profile(float eta, float H, float sl, float dl, float x, float tth0, bool sum_form, float* d_dl = nullptr) {
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f, e = 0.0f, p = 0.0f;
  tp::Axial_Asym_PVoigt(eta, H, sl, dl, x, tth0, a, b, c, d, e, p, true, sum_form);
  if (d_dl != nullptr) *d_dl = e;
  return p;
}

class AxialExact : public ::testing::TestWithParam<Exact_Row> {};

TEST_P(AxialExact, ProfileMatchesTheExactConvolution) {
  tp::Init_Gauss_Legendre_Points();
  const Exact_Row& r = GetParam();
  EXPECT_NEAR(profile(r.eta, r.H, r.sl, r.dl, r.x, r.tth0, r.sum_form), r.p, 1e-5 * std::abs(r.p));
}

INSTANTIATE_TEST_SUITE_P(Peaks, AxialExact, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Exact_Row>& i) {
                           return std::string(i.param.name) + "_" + std::to_string(i.index);
                         });

// The limits of the weight function: no extent at all (both widths 0, or a
// peak at 90 degrees, where the weight collapses onto 2theta0: the plain
// pseudo-Voigt, from its closed form), a tiny extent, the sum form without a
// detector width (p = q), equal widths, a source width at or just beyond the
// 1e-6 below which the inflection angle stays at 2theta0, a tiny detector
// width, and the sum form with D_L above S_L (p < 0: the weight changes form
// at the mirror image of the inflection angle in 2phi_min). Exact values as
// above.
const Exact_Row kLimitRows[] = {
    {"zero_extent_20", 20.0f, 0.1f, 0.5f, 0.0f, 0.0f, true, 19.95f, 3.94021637727},
    {"zero_extent_20", 20.0f, 0.1f, 0.5f, 0.0f, 0.0f, false, 20.02f, 6.94811140138},
    {"tiny_sum_form_20", 20.0f, 0.1f, 0.5f, 1e-4f, 0.0f, false, 19.95f, 3.94022909525},
    {"tiny_sum_form_20", 20.0f, 0.1f, 0.5f, 1e-4f, 0.0f, false, 20.0f, 7.88028498247},
    {"tiny_widths_5", 5.0f, 0.03f, 0.5f, 1e-4f, 1e-4f, false, 4.98f, 8.38766573607},
    {"sum_form_no_detector_35", 35.0f, 0.03f, 0.5f, 0.01f, 0.0f, false, 34.98f, 8.96900875055},
    {"sum_form_no_detector_35", 35.0f, 0.03f, 0.5f, 0.01f, 0.0f, false, 35.03f, 2.91896126918},
    {"equal_widths_50", 50.0f, 0.03f, 0.5f, 0.01f, 0.01f, false, 49.98f, 9.85234957919},
    {"source_pinned_35", 35.0f, 0.03f, 0.5f, 1e-6f, 0.015f, false, 35.03f, 2.73502258083},
    {"source_pinned_35", 35.0f, 0.03f, 0.5f, 1e-6f, 0.015f, false, 34.9f, 0.240895531506},
    {"source_just_unpinned_35", 35.0f, 0.03f, 0.5f, 3e-6f, 0.015f, false, 34.9f, 0.2487317569},
    {"detector_tiny_10", 10.0f, 0.03f, 0.5f, 0.01f, 1e-6f, false, 9.98f, 11.0065050668},
    {"difference_above_sum_20", 20.0f, 0.1f, 0.5f, 0.04f, 0.05f, true, 19.9f, -0.612843561716},
    {"difference_above_sum_70", 70.0f, 0.1f, 0.5f, 0.03f, 0.04f, true, 69.95f, 1.34351082025},
    {"peak_at_90", 90.0f, 0.1f, 0.5f, 0.02f, 0.01f, false, 89.95f, 3.93984655567},
};

class AxialLimits : public ::testing::TestWithParam<Exact_Row> {};

TEST_P(AxialLimits, ProfileMatchesTheExactLimit) {
  tp::Init_Gauss_Legendre_Points();
  const Exact_Row& r = GetParam();
  EXPECT_NEAR(profile(r.eta, r.H, r.sl, r.dl, r.x, r.tth0, r.sum_form), r.p, 1e-5 * std::abs(r.p));
}

INSTANTIATE_TEST_SUITE_P(Peaks, AxialLimits, ::testing::ValuesIn(kLimitRows),
                         [](const ::testing::TestParamInfo<Exact_Row>& i) {
                           return std::string(i.param.name) + "_" + std::to_string(i.index);
                         });

// The derivatives where the extent vanishes (eta 0.5, sum form, D_L 0): at
// S_L = 0 those of the plain pseudo-Voigt (dP/d2theta0 -96.948687 at
// x - 2theta0 = -0.05, H 0.1, from its closed form) and none by the widths;
// at S_L = 1e-4 dP/dS_L is 0.254360 (2theta0 20, x 19.95, H 0.1) and 8.81066
// (2theta0 5, x 4.98, H 0.03), central differences (step 2e-6) of the exact
// model.
TEST(AxialLimitDerivatives, VanishingExtent) {
  tp::Init_Gauss_Legendre_Points();
  float d_tth0 = 0.0f, d_h = 0.0f, d_eta = 0.0f, d_sl = 1.0f, d_dl = 1.0f, p = 0.0f;
  tp::Axial_Asym_PVoigt(0.5f, 0.1f, 0.0f, 0.0f, 19.95f, 20.0f, d_tth0, d_h, d_eta, d_sl, d_dl, p, true, false);
  EXPECT_NEAR(d_tth0, -96.948687, 1e-5 * 96.948687);
  EXPECT_EQ(d_sl, 0.0f);
  EXPECT_EQ(d_dl, 0.0f);
  tp::Axial_Asym_PVoigt(0.5f, 0.1f, 1e-4f, 0.0f, 19.95f, 20.0f, d_tth0, d_h, d_eta, d_sl, d_dl, p, true, false);
  EXPECT_NEAR(d_sl, 0.254360, 0.01 * 0.254360);
  tp::Axial_Asym_PVoigt(0.5f, 0.03f, 1e-4f, 0.0f, 4.98f, 5.0f, d_tth0, d_h, d_eta, d_sl, d_dl, p, true, false);
  EXPECT_NEAR(d_sl, 8.81066, 0.01 * 8.81066);
}

// S_L = 0.0200030729 and 0.0200030748 (adjacent floats) lie either side of
// the change from the 200-point to the 300-point rule; the profile goes on
// smoothly across it. Each value takes a set-up of its own (the two keys are
// within the 1e-6 of reuse).
TEST(AxialExactness, NoStepWhereTheRuleChanges) {
  auto fresh = [](float sl, int& rule) {
    tp::Reset_Axial_Asymmetry_State();  // forgets the thread's set-ups
    tp::Init_Gauss_Legendre_Points();
    const float p = profile(0.3f, 0.08f, sl, 0.015f, 9.9f, 10.0f, false);
    rule = tp::detail::last_rule_points();
    return p;
  };
  int rule_below = 0, rule_above = 0;
  const float below = fresh(0.0200030729f, rule_below);
  const float above = fresh(0.0200030748f, rule_above);
  ASSERT_EQ(rule_below, 200);
  ASSERT_EQ(rule_above, 300);
  EXPECT_LT(std::abs(above - below), 1e-5 * below);
}

// dP/dD_L at D_L = 1e-4 (2theta0 10, H 0.08, eta 0.3, S_L 0.02, x 9.95):
// -1.44755 by central differences (steps 1e-6 and 2e-6) of the exact model.
TEST(AxialExactness, DetectorWidthDerivativeOfASmallWidth) {
  tp::Init_Gauss_Legendre_Points();
  float d_dl = 0.0f;
  profile(0.3f, 0.08f, 0.02f, 1e-4f, 9.95f, 10.0f, false, &d_dl);
  EXPECT_NEAR(d_dl, -1.44755, 0.05 * 1.44755);
}

}  // namespace
