// Lorentz-polarisation-absorption factor: a table over geometry, radiation
// and data format (double-precision formulas, flat-plate and layered
// absorption by scipy quad), the cylinder against 2-D numerical integration
// (numpy), the two-term form's hand-over with its listing note, time of
// flight, energy and the user corrections.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "foundations/maths_state.h"
#include "foundations/textio_units.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/tests/test_reflections_support.h"
#include "testing/test_support_fixture_table.h"

namespace refine::reflections {
namespace {

using tavelox::test_support::Fixture_Table;
using test::kData;

constexpr int kPattern = 3;

float cw_factor(int phase, float two_theta, int w = 1) {
  const float th = 0.5f * two_theta;
  float f = -1.0f;
  Lorentz_Absorption_Factor(phase, kPattern, 0.0f, tavelox::maths::Sin_Deg_sp(th), tavelox::maths::Cos_Deg_sp(th),
                            two_theta, f, w);
  return f;
}

TEST(LorentzFactor, TableOverGeometryRadiationAndFormat) {
  const Fixture_Table t(kData + "/lorentz_factors.tsv");
  ASSERT_GT(t.size(), 60u);
  for (std::size_t i = 0; i < t.size(); ++i) {
    SCOPED_TRACE(t.at(i, "name"));
    test::Reset_Reflection_State();
    job::Reset_Job();
    job::Pattern_Control& pc = job::Pattern(kPattern);
    auto f = [&](const char* c) { return static_cast<float>(t.number(i, c)); };
    pc.Uni = 0;
    pc.Ilo = static_cast<int>(t.number(i, "ilo"));
    pc.Job = static_cast<int>(t.number(i, "job"));
    pc.INSTR = static_cast<int>(t.number(i, "ins"));
    pc.Absorption = {f("mur"), 0.0f};
    pc.Cthm = f("cthm");
    pc.Rpolarz = f("rpolarz");
    pc.PSD = f("psd");
    pc.Sent0 = f("sent0");
    const int layers = static_cast<int>(t.number(i, "layers"));
    const char* rm[3] = {"rmua1", "rmua2", "rmua3"};
    for (int j = 0; j < 3; ++j) job::Phase_Pattern(j + 1, kPattern).Rmua = f(rm[j]);
    const float expected = f("factor");
    EXPECT_NEAR(cw_factor(layers, f("two_theta")), expected, 2e-5f * std::fabs(expected));
  }
}

// Ilo 4 where its two sines meet (2theta = 180 - 2 PSD): the quotient of
// differences is 0/0 there and its limit mu exp(-mu/sin PSD) / sin PSD;
// a little off that angle the double-precision quotient itself.
TEST(LorentzFactor, TransmissionGeometryWhereItsSinesMeet) {
  job::Pattern_Control& pc = job::Pattern(kPattern);
  pc.Uni = 0;
  pc.Ilo = 4;
  pc.Job = 1;
  pc.PSD = 20.0f;
  pc.Absorption = {0.3f, 0.3f};
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  const double mu = 0.3, sp = std::sin(20.0 * kRad);
  for (const double tt : {140.0, 139.99, 140.01, 139.9}) {
    SCOPED_TRACE(tt);
    const double th = 0.5 * tt * kRad, s = std::sin(th), c = std::cos(th);
    const double sxp = std::sin((tt + 20.0) * kRad);
    const double a =
        tt == 140.0 ? mu * std::exp(-mu / sp) / sp : (std::exp(-mu / sxp) - std::exp(-mu / sp)) / (1.0 - sp / sxp);
    const double want = a / (2.0 * s * s * c);
    EXPECT_NEAR(cw_factor(1, static_cast<float>(tt)), want, 2e-5 * want);
  }
}

// Ilo 4 past 2theta = 180 - PSD the diffracted ray leaves through the
// entrance face: the transmission factor falls to 0 as sin(2theta + PSD)
// falls to 0+ and is 0 beyond (the quotient there would grow to 1e108 and
// overflow). Below the limit it stays within 0 .. mu / sin PSD (the flat
// plate's integral (mu / sp) int_0^1 exp(-mu z / sp - mu (1 - z) / sxp) dz).
TEST(LorentzFactor, TransmissionGeometryBeyondItsLimitTransmitsNothing) {
  test::Reset_Reflection_State();
  job::Reset_Job();
  job::Pattern_Control& pc = job::Pattern(kPattern);
  pc.Uni = 0;
  pc.Ilo = 4;
  pc.Job = 0;
  pc.Absorption = {0.5f, 0.5f};
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  ASSERT_EQ(tavelox::textio::open_unit_capture(kListingUnit), 0);
  for (const float psd : {50.0f, 60.0f, 61.0f}) {
    pc.PSD = psd;
    for (const float beyond : {-0.5f, 0.0f, 1.0f, 10.0f}) {
      const float tt = 180.0f - psd + beyond;
      SCOPED_TRACE(std::to_string(psd) + " " + std::to_string(tt));
      const float f = cw_factor(1, tt);
      ASSERT_TRUE(std::isfinite(f));
      const double th = 0.5 * tt * kRad, s = std::sin(th), c = std::cos(th);
      const double bound = 0.5 / std::sin(psd * kRad) / (2.0 * s * s * c);
      if (beyond < 0.0f) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, bound);
      } else if (beyond == 0.0f) {
        EXPECT_NEAR(f, 0.0f, 1e-12f);  // sin(180 degrees) rounds to 1e-16, not 0
      } else {
        EXPECT_EQ(f, 0.0f);
      }
    }
  }
  const std::string text = tavelox::textio::captured_text(kListingUnit);
  EXPECT_NE(
      text.find(" => Transmission geometry of pattern#   3: PSD =   50.000, reflections at 2theta >=  130.000 are "
                "not transmitted (factor 0)"),
      std::string::npos)
      << text;
}

// Ilo 0 with neutrons: the factor is A / (2 s^2 c).
float cylinder_a(int iabscor, float mur, float theta) {
  job::Pattern_Control& pc = job::Pattern(kPattern);
  pc.Uni = 0;
  pc.Ilo = 0;
  pc.Job = 1;
  pc.Iabscor = iabscor;
  pc.Absorption = {mur, mur};
  const float s = tavelox::maths::Sin_Deg_sp(theta), c = tavelox::maths::Cos_Deg_sp(theta);
  return cw_factor(1, 2.0f * theta, 2) * 2.0f * s * s * c;
}

TEST(LorentzFactor, CylinderAgainstNumericalIntegration) {
  const Fixture_Table t(kData + "/cylinder_absorption.tsv");
  for (std::size_t i = 0; i < t.size(); ++i) {
    const float mur = static_cast<float>(t.number(i, "mur")), th = static_cast<float>(t.number(i, "theta"));
    const double exact = t.number(i, "exact");
    SCOPED_TRACE(testing::Message() << "muR " << mur << " theta " << th);
    // The wide-range fit itself is 1.1 % off near muR 1.8; 1.2 % holds it.
    EXPECT_NEAR(cylinder_a(4, mur, th), exact, 0.012 * exact);
    EXPECT_NEAR(cylinder_a(2, mur, th), exact, 0.012 * exact);
  }
}

TEST(LorentzFactor, WideRangeFitUsesSinSquared) {
  // muR = 2, theta = 10: exact 0.0504; sin^2 gives 0.0506 (sin theta would give 0.0668).
  EXPECT_NEAR(Cylinder_Absorption_Wide_Range(2.0f, tavelox::maths::Sin_Deg_sp(10.0f)), 0.0506f, 1e-4f);
  // The two-term form is a small-muR fit: 1.81 at muR 4, theta 80.
  EXPECT_NEAR(Cylinder_Absorption_Two_Term(4.0f, tavelox::maths::Sin_Deg_sp(80.0f)), 1.807f, 2e-3f);
  // The two branches of the wide-range form meet at muR = 3 within 1 %.
  const float s = tavelox::maths::Sin_Deg_sp(40.0f);
  EXPECT_NEAR(Cylinder_Absorption_Wide_Range(2.99999f, s), Cylinder_Absorption_Wide_Range(3.0f, s),
              0.01f * Cylinder_Absorption_Wide_Range(3.0f, s));
}

TEST(LorentzFactor, TwoTermHandOverIsNotedOncePerPattern) {
  ASSERT_EQ(tavelox::textio::open_unit_capture(kListingUnit), 0);
  (void)cylinder_a(2, 0.5f, 30.0f);
  EXPECT_EQ(tavelox::textio::captured_text(kListingUnit), "");
  const float a = cylinder_a(2, 1.5f, 30.0f);
  EXPECT_FLOAT_EQ(a, Cylinder_Absorption_Wide_Range(1.5f, tavelox::maths::Sin_Deg_sp(30.0f)));
  (void)cylinder_a(2, 1.6f, 40.0f);
  const std::string text = tavelox::textio::captured_text(kListingUnit);
  EXPECT_EQ(text,
            " => Cylinder absorption of pattern#   3: muR =   1.5000 is beyond the two-term form (muR <= 0.95), the "
            "wide-range form is used\n");
}

TEST(LorentzFactor, TimeOfFlightEnergyAndCorrections) {
  job::Pattern_Control& pc = job::Pattern(kPattern);
  job::Global_Slot(kPattern, 9).Value = 1.6f;  // 2 sin(theta_bank)
  pc.Uni = 1;
  float f = 0.0f;
  Lorentz_Absorption_Factor(1, kPattern, 2.0f, 0.0f, 0.0f, 20000.0f, f, 1);
  EXPECT_FLOAT_EQ(f, 0.8f * 16.0f);
  // A table correction multiplies d^4 sin(theta_bank).
  pc.Cor = 1;
  pc.Cor_Count = 3;
  pc.Cor_X = {10000.0f, 20000.0f, 30000.0f};
  pc.Cor_Y = {1.0f, 2.0f, 4.0f};
  Lorentz_Absorption_Factor(1, kPattern, 2.0f, 0.0f, 0.0f, 25000.0f, f, 1);
  EXPECT_FLOAT_EQ(f, 0.8f * 16.0f * 3.0f);
  // Below the first abscissa the first interval extends; beyond the last the last one.
  Lorentz_Absorption_Factor(1, kPattern, 1.0f, 0.0f, 0.0f, 5000.0f, f, 1);
  EXPECT_FLOAT_EQ(f, 0.8f * 0.5f);
  Lorentz_Absorption_Factor(1, kPattern, 1.0f, 0.0f, 0.0f, 35000.0f, f, 1);
  EXPECT_FLOAT_EQ(f, 0.8f * 5.0f);
  // Energy: d^2 even with a correction table.
  pc.Uni = 2;
  Lorentz_Absorption_Factor(1, kPattern, 1.5f, 0.0f, 0.0f, 20.0f, f, 1);
  EXPECT_FLOAT_EQ(f, 2.25f);
  // A polynomial with one coefficient is a constant; Ilo -1 returns it alone.
  pc.Uni = 0;
  pc.Ilo = -1;
  pc.Job = 0;
  pc.Cor = 0;
  pc.Cor_Form = 1;
  pc.Cor_Count = 1;
  pc.Cor_Y = {1.7f};
  EXPECT_FLOAT_EQ(cw_factor(1, 50.0f), 1.7f);
  pc.Cor_Count = 3;
  pc.Cor_Y = {1.0f, 0.01f, 0.001f};
  EXPECT_FLOAT_EQ(cw_factor(1, 50.0f), 1.0f + 0.5f + 2.5f);
}

}  // namespace
}  // namespace refine::reflections
