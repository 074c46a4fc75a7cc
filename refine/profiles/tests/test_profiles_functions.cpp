// Profile functions: values against scipy.stats densities (fixtures), unit
// area by quadrature against scipy's quad over the same range, half height at
// delta = H/2, the derivatives built from Shape_Slope against central
// differences, the Pearson VII tables and constants against Gamma and its
// logarithmic derivative, and the stops with their texts.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/profiles/profiles_functions.h"
#include "scattering/peaks.h"
#include "scattering/peaks_tof.h"
#include "testing/test_support_fixture_table.h"
#include "testing/test_support_resets.h"

namespace refine::profiles {
namespace {

const std::string kData = TAVELOX_TEST_DATA;
const bool kPeaksReset = tavelox::test_support::register_reset([] { tavelox::peaks::Reset_Peaks_State(); });

constexpr int kPattern = 3;
constexpr int kPhase = 2;

struct Shape_Case {
  int ifun = 0;
  float h = 1.0f, eta = 0.0f, m = 0.0f, h_right = 0.0f, eta_right = 0.0f;
};

std::string case_name(const Shape_Case& c) {
  return "ifun " + std::to_string(c.ifun) + " H " + std::to_string(c.h) + " eta " + std::to_string(c.eta) + " M " +
         std::to_string(c.m) + " HR " + std::to_string(c.h_right) + " etaR " + std::to_string(c.eta_right);
}

// Puts the case into the job's tables (the phase's shape parameters, the
// Pearson VII constants) and the record's phase and widths.
void set_case(const Shape_Case& c) {
  auto& cp = job::Current_Profile();
  cp.Phase = kPhase;
  cp.Fwhm = c.h;
  cp.Fwhm_Right = c.h_right;
  auto& t = job::Shape_Tables(kPhase, kPattern);
  t.Shape_Parameter = c.ifun == 6 ? c.m : c.eta;
  t.Shape_Parameter_Right = c.eta_right;
  if (c.ifun == 6) Pearson_VII_Norm(kPattern);
}

// The value at delta with the reduced distance of the side (function 11).
float value_at(const Shape_Case& c, float delta) {
  auto& cp = job::Current_Profile();
  cp.Delta = delta;
  const float h = c.ifun == 11 && delta > 0.0f ? c.h_right : c.h;
  const float t = delta / h;
  return Profile_Function_Value(kPattern, c.ifun, t * t, 0.0f);
}

Shape_Case row_case(const tavelox::test_support::Fixture_Table& t, std::size_t i) {
  Shape_Case c;
  c.ifun = static_cast<int>(t.number(i, "ifun"));
  c.h = static_cast<float>(t.number(i, "H"));
  c.eta = static_cast<float>(t.number(i, "eta"));
  c.m = static_cast<float>(t.number(i, "M"));
  c.h_right = static_cast<float>(t.number(i, "H_right"));
  c.eta_right = static_cast<float>(t.number(i, "eta_right"));
  return c;
}

// Composite Simpson over [a, b] in double with an even number of intervals.
double simpson(const std::function<double(double)>& f, double a, double b, int intervals) {
  const double step = (b - a) / intervals;
  double s = f(a) + f(b);
  for (int i = 1; i < intervals; ++i) s += (i % 2 ? 4.0 : 2.0) * f(a + i * step);
  return s * step / 3.0;
}

TEST(Profile_Function_Value_Test, ValuesEqualTheScipyDensities) {
  const tavelox::test_support::Fixture_Table table(kData + "/shape_values.tsv");
  ASSERT_GE(table.size(), 300u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Shape_Case c = row_case(table, i);
    SCOPED_TRACE(case_name(c) + " delta " + table.at(i, "delta"));
    set_case(c);
    const double expected = table.number(i, "value");
    const float got = value_at(c, static_cast<float>(table.number(i, "delta")));
    const double tol = 2e-6 * std::fabs(expected) + 1e-9;
    EXPECT_NEAR(got, expected, tol);
  }
}

// The value-only form of the functions without peak state: every table row
// of functions 0, 1, 2, 3 and 5, and the far tail where the Gaussian is
// exactly 0, give the same bits as the full function.
TEST(Profile_Function_Value_Test, LocalValueIsTheFullFunctionsValueBitForBit) {
  const tavelox::test_support::Fixture_Table table(kData + "/shape_values.tsv");
  int compared = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Shape_Case c = row_case(table, i);
    if (!(c.ifun <= 3 || c.ifun == 5)) continue;
    set_case(c);
    for (const float delta : {static_cast<float>(table.number(i, "delta")), 0.0f, 7.5f * c.h}) {
      SCOPED_TRACE(case_name(c) + " delta " + std::to_string(delta));
      const float t = delta / c.h;
      const float full = value_at(c, delta);
      const float local = Local_Profile_Value(c.ifun, t * t, c.eta, c.h);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(local), std::bit_cast<std::uint32_t>(full));
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
  EXPECT_EQ(Local_Profile_Value(6, 0.5f, 0.5f, 1.0f), 0.0f);
}

// The pseudo-Voigt in line (the point loops' form): its value, slope and
// unit Gaussian and Lorentzian are those function 5 leaves in the peak
// state, bit for bit, for every function-5 row of the table and the pure
// shapes, from the centre to the tail where the Gaussian is exactly 0 (with
// eta 0 there the mix itself is 0, and so is the slope).
TEST(Profile_Function_Value_Test, InlinePseudoVoigtIsFunctionFiveBitForBit) {
  const tavelox::test_support::Fixture_Table table(kData + "/shape_values.tsv");
  std::vector<std::pair<Shape_Case, float>> cases;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Shape_Case c = row_case(table, i);
    if (c.ifun == 5) cases.push_back({c, static_cast<float>(table.number(i, "delta"))});
  }
  ASSERT_FALSE(cases.empty());
  for (const float eta : {0.0f, 1.0f}) cases.push_back({Shape_Case{5, 0.37f, eta}, 0.1f});
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  int zero_mix = 0;
  for (const auto& [c, row_delta] : cases) {
    set_case(c);
    for (const float delta : {row_delta, 0.0f, -7.5f * c.h, 40.0f * c.h}) {
      SCOPED_TRACE(case_name(c) + " delta " + std::to_string(delta));
      const float t = delta / c.h;
      const float full = value_at(c, delta);
      const auto& cp = job::Current_Profile();
      const Pseudo_Voigt_Point pv = Pseudo_Voigt_At(c.eta, t * t, c.h);
      EXPECT_EQ(bits(pv.Value), bits(full));
      EXPECT_EQ(bits(Pseudo_Voigt_Slope(pv, c.eta)), bits(cp.Shape_Slope));
      EXPECT_EQ(bits(pv.Gauss), bits(cp.Gauss_Part));
      EXPECT_EQ(bits(pv.Lorentz), bits(cp.Lorentz_Part));
      if (pv.Norm == 0.0f) ++zero_mix;
    }
  }
  EXPECT_GT(zero_mix, 0);
}

// The values in vectors: every lane and every count of values (the lanes
// left after the vectors among them) gives the single value's bits, from
// the peak's centre to the tail where the Gaussian is exactly 0.
TEST(Profile_Function_Value_Test, LocalValuesInVectorsAreTheSingleValuesBitForBit) {
  std::vector<float> x;
  for (int q = 0; q < 41; ++q) x.push_back(0.0f + 1.7f * static_cast<float>(q) * static_cast<float>(q) / 40.0f);
  x.push_back(37.4f);
  x.push_back(37.6f);
  x.push_back(64.0f);
  for (const int ifun : {0, 1, 2, 3, 5, 6}) {
    for (const float eta : {0.0f, 0.37f, 1.0f}) {
      for (std::size_t n = 0; n <= x.size(); ++n) {
        SCOPED_TRACE("ifun " + std::to_string(ifun) + " eta " + std::to_string(eta) + " n " + std::to_string(n));
        std::vector<float> out(n + 1, -7.0f);
        Local_Profile_Values(ifun, x.data(), out.data(), static_cast<int>(n), eta, 0.23f);
        for (std::size_t q = 0; q < n; ++q)
          ASSERT_EQ(std::bit_cast<std::uint32_t>(out[q]),
                    std::bit_cast<std::uint32_t>(Local_Profile_Value(ifun, x[q], eta, 0.23f)))
              << "value " << q;
        EXPECT_EQ(out[n], -7.0f);  // nothing written past the count
      }
    }
  }
}

// The time-of-flight functions at many points of one peak (their values
// e^z E1(z) formed side by side) are the single values at each point, bit
// for bit, with the Lorentzian part on (eta 0.3) and off (eta 0), whichever
// switch another peak left on the thread; nothing is written past the count.
TEST(Profile_Function_Value_Test, TimeOfFlightValuesAtManyPointsAreTheSingleValuesBitForBit) {
  std::vector<float> delta;
  for (int q = -60; q <= 90; ++q) delta.push_back(0.37f * static_cast<float>(q));
  delta.push_back(0.0f);
  delta.push_back(-1.0e4f);
  auto& cp = job::Current_Profile();
  job::Global_Slot(kPattern, job::global_slot::kLambda).Value = 145.0f;
  for (const int ifun : {9, 10, 13}) {
    for (const float eta : {0.3f, 0.0f}) {
      for (const bool left : {true, false}) {
        SCOPED_TRACE("ifun " + std::to_string(ifun) + " eta " + std::to_string(eta) + (left ? " on" : " off"));
        cp.Phase = kPhase;
        cp.Tof_Fwhm = 2.5f, cp.Tof_Alpha = 0.4f, cp.Tof_Beta = 0.05f, cp.Tof_Eta = eta;
        cp.Tof_Temperature = 300.0f, cp.Tof_Lambda_Factor = 1.3f;
        std::vector<float> out(delta.size() + 1, -7.0f);
        tavelox::peaks::Tof_Lorentzian_Flag = left;
        Tof_Profile_Values(kPattern, ifun, delta.data(), out.data(), static_cast<int>(delta.size()), cp);
        EXPECT_EQ(out[delta.size()], -7.0f);
        for (std::size_t q = 0; q < delta.size(); ++q) {
          tavelox::peaks::Tof_Lorentzian_Flag = !left;
          cp.Delta = delta[q];
          const float single = Profile_Function_Value(kPattern, ifun, 0.0f, 0.0f);
          ASSERT_EQ(std::bit_cast<std::uint32_t>(out[q]), std::bit_cast<std::uint32_t>(single)) << "delta " << delta[q];
        }
        if (eta != 0.0f) {
          EXPECT_NE(out[60], 0.0f);
        }
      }
    }
  }
  tavelox::peaks::Reset_Tof_State();
}

TEST(Profile_Function_Value_Test, UnitAreaOverDelta) {
  const tavelox::test_support::Fixture_Table table(kData + "/shape_areas.tsv");
  ASSERT_GE(table.size(), 40u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Shape_Case c = row_case(table, i);
    SCOPED_TRACE(case_name(c));
    set_case(c);
    const double range = table.number(i, "R") * c.h;
    auto f = [&](double d) { return static_cast<double>(value_at(c, static_cast<float>(d))); };
    // Split at the peak (function 11 changes halves there).
    const double area = simpson(f, -range, 0.0, 200000) + simpson(f, 0.0, range, 200000);
    EXPECT_NEAR(area, table.number(i, "area"), 1e-5);
  }
}

TEST(Profile_Function_Value_Test, HalfHeightAtHalfWidth) {
  std::vector<Shape_Case> cases;
  for (const float h : {0.03f, 1.0f, 7.5f}) {
    for (int f = 0; f <= 3; ++f) cases.push_back({f, h});
    cases.push_back({5, h, 0.4f});
    cases.push_back({6, h, 0.0f, 1.7f});
    cases.push_back({11, h, 0.2f, 0.0f, 2.0f * h, 0.9f});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(case_name(c));
    set_case(c);
    const float peak = value_at(c, 0.0f);
    if (c.ifun != 11) {
      EXPECT_NEAR(value_at(c, 0.5f * c.h) / peak, 0.5f, 2e-6f);
    }
    EXPECT_NEAR(value_at(c, -0.5f * c.h) / peak, 0.5f, 2e-6f);
    if (c.ifun == 11) {
      EXPECT_NEAR(value_at(c, 0.5f * c.h_right) / peak, 0.5f, 2e-6f);
    }
  }
  // The heights at x = 0.
  const float h = 0.25f;
  const float heights[4] = {0.93943727f, 0.63661975f, 0.81944966f, 0.76642096f};
  for (int f = 0; f <= 3; ++f) {
    set_case({f, h});
    EXPECT_FLOAT_EQ(value_at({f, h}, 0.0f), heights[f] / h) << f;
  }
}

// f, df/dH = (f/H)(2xD - 1) and df/d(delta) = -2 f D delta/H^2 against
// central differences in delta and H.
TEST(Profile_Function_Value_Test, ShapeSlopeGivesTheDerivatives) {
  std::vector<Shape_Case> cases;
  for (int f = 0; f <= 3; ++f) cases.push_back({f, 0.9f});
  cases.push_back({5, 0.6f, 0.55f});
  for (const float m : {0.7f, 1.0f, 3.3f}) cases.push_back({6, 1.3f, 0.0f, m});
  cases.push_back({11, 0.8f, 0.35f, 0.0f, 1.4f, 0.75f});
  for (const auto& c : cases) {
    for (const float t : {-1.7f, -0.45f, 0.2f, 0.8f, 2.4f}) {
      SCOPED_TRACE(case_name(c) + " t " + std::to_string(t));
      set_case(c);
      const float hs = c.ifun == 11 && t > 0.0f ? c.h_right : c.h;
      const float delta = t * hs;
      const float f = value_at(c, delta);
      const float d = job::Current_Profile().Shape_Slope;
      const float x = t * t;
      const double dfd_delta = -2.0 * f * d * delta / (hs * hs);
      const double dfd_h = f / hs * (2.0 * x * d - 1.0);
      const float e = 1e-3f * hs;
      const double num_delta = (value_at(c, delta + e) - value_at(c, delta - e)) / (2.0 * e);
      Shape_Case up = c, down = c;
      if (c.ifun == 11 && t > 0.0f) {
        up.h_right += e, down.h_right -= e;
      } else {
        up.h += e, down.h -= e;
      }
      set_case(up);
      const float fu = value_at(up, delta);
      set_case(down);
      const float fd = value_at(down, delta);
      const double num_h_total = (fu - fd) / (2.0 * e);
      EXPECT_NEAR(dfd_delta, num_delta, 2e-3 * (std::fabs(num_delta) + f / hs));
      if (c.ifun != 11) {
        EXPECT_NEAR(dfd_h, num_h_total, 2e-3 * (std::fabs(num_h_total) + f / hs));
      }
    }
  }
}

TEST(Profile_Function_Value_Test, PearsonAtOneIsLorentzianAndPseudoVoigtLimits) {
  for (const float t : {0.0f, 0.3f, 1.0f, 2.5f, 9.0f}) {
    SCOPED_TRACE(t);
    set_case({6, 1.5f, 0.0f, 1.0f});
    const float pearson = value_at({6, 1.5f, 0.0f, 1.0f}, t * 1.5f);
    set_case({1, 1.5f});
    const float lorentz = value_at({1, 1.5f}, t * 1.5f);
    EXPECT_NEAR(pearson, lorentz, 2e-4f * lorentz);
  }
}

// The split pseudo-Voigt mixes each half by areas, as function 5 does: with
// equal halves it is function 5 of the same eta at every distance, and a
// half's unit-height fraction is (2/pi) eta / ((1 - eta) 2 sqrt(ln 2/pi) + (2/pi) eta),
// whose slope matches central differences.
TEST(Profile_Function_Value_Test, SplitPseudoVoigtWithEqualHalvesIsFunctionFive) {
  for (const float eta : {0.0f, 0.3f, 0.35f, 0.8f, 1.0f}) {
    for (const float t : {-2.5f, -0.3f, 0.0f, 0.3f, 1.0f, 9.0f}) {
      SCOPED_TRACE(std::to_string(eta) + " " + std::to_string(t));
      const Shape_Case split{11, 1.5f, eta, 0.0f, 1.5f, eta};
      set_case(split);
      const float fs = value_at(split, t * 1.5f);
      const float ds = job::Current_Profile().Shape_Slope;
      const Shape_Case pv{5, 1.5f, eta};
      set_case(pv);
      const float fp = value_at(pv, t * 1.5f);
      EXPECT_NEAR(fs, fp, 2e-6f * fp + 1e-9f);
      // (Far out a pure Gaussian half is below the 1e-6 of the slope test.)
      if (std::fabs(t) <= 1.0f) {
        EXPECT_NEAR(ds, job::Current_Profile().Shape_Slope, 2e-5f * ds + 1e-6f);
      }
    }
    const double a = 2.0 * std::sqrt(std::log(2.0) / M_PI), c = 2.0 / M_PI;
    EXPECT_NEAR(Split_Height_Fraction(eta), c * eta / ((1.0 - eta) * a + c * eta), 1e-6);
    const float e = 1e-3f;
    EXPECT_NEAR(Split_Height_Fraction_Slope(eta),
                (Split_Height_Fraction(eta + e) - Split_Height_Fraction(eta - e)) / (2.0f * e), 2e-3);
  }
}

TEST(Pearson_VII_Norm_Test, ConstantsOfTheExamples) {
  for (const float m : {1.26f, 2.26f}) {
    SCOPED_TRACE(m);
    set_case({6, 1.0f, 0.0f, m});
    const auto& c = job::Shape_Tables(kPhase, kPattern).Pearson_VII_Constants;
    const double r = m < 2.0f ? 0.745996 : 0.745996 * 1.26 / 0.76;
    const double rr = std::pow(2.0, 1.0 / m);
    EXPECT_NEAR(c.Norm, 2.0 * r * std::sqrt(rr - 1.0) / std::sqrt(M_PI), 2e-6);
    EXPECT_NEAR(c.Width, 4.0 * (rr - 1.0), 1e-6);
    EXPECT_NEAR(c.M_Width, 4.0 * m * (rr - 1.0), 1e-6);
    EXPECT_NEAR(c.Root, std::sqrt(rr - 1.0), 1e-6);
    EXPECT_NEAR(c.Position_Slope, 4.0 * std::log(2.0) * rr / m, 1e-5);
    // Norm_Slope = d ln(Norm)/dM by central differences of the Gamma form.
    auto norm = [](double mm) {
      return 2.0 * std::exp(std::lgamma(mm) - std::lgamma(mm - 0.5)) * std::sqrt(std::pow(2.0, 1.0 / mm) - 1.0) /
             std::sqrt(M_PI);
    };
    const double e = 1e-5;
    EXPECT_NEAR(c.Norm_Slope, (std::log(norm(m + e)) - std::log(norm(m - e))) / (2 * e), 5e-4);
  }
}

// d ln(Norm)/dM = psi(M) - psi(M - 1/2) - d/dM of (1/2) ln(2^(1/M) - 1) and
// Norm = 2 Gamma(M) sqrt(2^(1/M) - 1)/(sqrt(pi) Gamma(M - 1/2)), computed once
// with scipy 1.10.1 (scipy.special.psi, gammaln) at the float nearest M.
struct Pearson_Case {
  const char* name;
  float m;
  double norm_slope, norm;
};

const Pearson_Case kPearsonCases[] = {
    {"M_0_61", 0.61f, 6.623948303, 0.2794696759},   {"M_0_75", 0.75f, 2.120070485, 0.4701722736},
    {"M_1", 1.0f, 0.6931471806, 0.6366197724},      {"M_1_61", 1.61f, 0.161917987, 0.7816454402},
    {"M_2_61", 2.61f, 0.04619457446, 0.8524309077}, {"M_3_61", 3.61f, 0.02130994702, 0.8796142507},
    {"M_10", 10.0f, 0.00226182744, 0.9195747537},   {"M_100", 100.0f, 2.040271415e-05, 0.9375333947},
};

class Pearson_VII_Exponent_Test : public ::testing::TestWithParam<Pearson_Case> {};

TEST_P(Pearson_VII_Exponent_Test, NormAndItsSlopeAreTheGammaForms) {
  const Pearson_Case& pc = GetParam();
  set_case({6, 1.0f, 0.0f, pc.m});
  const auto& c = job::Shape_Tables(kPhase, kPattern).Pearson_VII_Constants;
  EXPECT_NEAR(c.Norm_Slope, pc.norm_slope, 1e-5 * std::fabs(pc.norm_slope));
  EXPECT_NEAR(c.Norm, pc.norm, 1e-6 * pc.norm);
}

// The derivative of the value by M that the profile sums build from the
// constants, x Position_Slope/u + Norm_Slope - ln u, against central
// differences of the logarithm of the value itself.
TEST_P(Pearson_VII_Exponent_Test, DerivativeByMIsTheSlopeOfTheValue) {
  const Pearson_Case& pc = GetParam();
  constexpr float kH = 1.3f;
  // The step grows with M faster than M: the value's rounding (that of u^M,
  // about M float steps of u) grows like M, its third derivative falls.
  const float e = 2e-3f * pc.m * std::sqrt(pc.m);
  for (const float t : {0.0f, 0.5f, 1.0f, 2.0f}) {
    SCOPED_TRACE(t);
    const float x = t * t;
    const Shape_Case at{6, kH, 0.0f, pc.m};
    set_case(at);
    const auto c = job::Shape_Tables(kPhase, kPattern).Pearson_VII_Constants;
    const float u = 1.0f + x * c.Width;
    const double slope = x * c.Position_Slope / u + c.Norm_Slope - std::log(u);
    set_case({6, kH, 0.0f, pc.m + e});
    const double up = std::log(value_at(at, t * kH));
    set_case({6, kH, 0.0f, pc.m - e});
    const double down = std::log(value_at(at, t * kH));
    const float step = (pc.m + e) - (pc.m - e);
    EXPECT_NEAR(slope, (up - down) / step, 1e-3 * std::fabs(slope) + 3e-7 * (pc.m + 1.0f) / step);
  }
}

INSTANTIATE_TEST_SUITE_P(Exponents, Pearson_VII_Exponent_Test, ::testing::ValuesIn(kPearsonCases),
                         [](const ::testing::TestParamInfo<Pearson_Case>& p) { return std::string(p.param.name); });

TEST(Pearson_VII_Norm_Test, ExponentBelowSixTenthsStops) {
  set_case({6, 1.0f, 0.0f, 0.6f});
  EXPECT_FALSE(job::test::recorder().stop_requested());
  EXPECT_GT(job::Shape_Tables(kPhase, kPattern).Pearson_VII_Constants.Norm, 0.0f);
  set_case({6, 1.0f, 0.0f, 0.599f});
  EXPECT_TRUE(job::test::recorder().stop_requested());
  EXPECT_EQ(job::test::recorder().stop_text(), " Pearson VII M-value unacceptable!");
}

// An exponent the recurrence cannot reach (too large, infinite, not a
// number) stops like one below 0.6.
TEST(Pearson_VII_Norm_Test, ExponentOutOfReachStops) {
  set_case({6, 1.0f, 0.0f, 1.0e4f});
  EXPECT_FALSE(job::test::recorder().stop_requested());
  for (const float m : {1.0e5f, 3.0e38f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(m);
    job::Reset_Front_End();
    set_case({6, 1.0f, 0.0f, m});
    EXPECT_TRUE(job::test::recorder().stop_requested());
    EXPECT_EQ(job::test::recorder().stop_text(), " Pearson VII M-value unacceptable!");
  }
}

TEST(Profile_Function_Value_Test, UnknownFunctionsStop) {
  for (const int ifun : {14, -1}) {
    SCOPED_TRACE(ifun);
    job::Reset_Front_End();
    set_case({0, 1.0f});
    Profile_Function_Value(kPattern, ifun, 0.1f, 0.0f);
    EXPECT_TRUE(job::test::recorder().stop_requested());
    EXPECT_EQ(job::test::recorder().stop_text(), " Illegal profile function request");
  }
}

// Function 8 over tables of the unit Gaussian in t = delta/H (reference
// values 10 and 20: widths scaled by 1 and 1.5), mixed between the two.
class Numerical_Profile_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& tab = job::Job().Profiles.Numerical_Profile_Tables;
    tab.N_T = 2;
    tab.T[0] = 10.0f;
    tab.T[1] = 20.0f;
    tab.N_X = 141;
    for (int j = 0; j < tab.N_X; ++j) {
      const double t = -3.5 + 0.05 * j;
      tab.X[static_cast<std::size_t>(j)] = static_cast<float>(t);
      tab.P[static_cast<std::size_t>(j)][0] = static_cast<float>(gauss(t, 1.0));
      tab.P[static_cast<std::size_t>(j)][1] = static_cast<float>(gauss(t, 1.5));
    }
    job::Current_Profile().Phase = kPhase;
    job::Current_Profile().Fwhm = 0.4f;
  }
  static double gauss(double t, double w) {
    const double s = w / (2.0 * std::sqrt(2.0 * std::log(2.0)));
    return std::exp(-0.5 * t * t / (s * s)) / (s * std::sqrt(2.0 * M_PI));
  }
  float value(float delta, float key) {
    job::Current_Profile().Delta = delta;
    return Profile_Function_Value(kPattern, 8, 0.0f, key);
  }
};

TEST_F(Numerical_Profile_Test, UnitAreaAndMixing) {
  const float h = 0.4f;
  for (const float key : {5.0f, 10.0f, 14.0f, 20.0f, 35.0f}) {
    SCOPED_TRACE(key);
    auto f = [&](double d) { return static_cast<double>(value(static_cast<float>(d), key)); };
    EXPECT_NEAR(simpson(f, -3.5 * h, 3.45 * h, 27600), 1.0, 1e-4 * (key > 10.0f ? 4.0 : 1.0));
    const double phi = key >= 20.0f ? 1.0 : (key - 10.0) / 10.0;
    const double t = 0.6;
    const double expected = ((1.0 - phi) * gauss(t, 1.0) + phi * gauss(t, 1.5)) / h;
    EXPECT_NEAR(value(static_cast<float>(t * h), key), expected, 2e-3 * expected);
  }
}

TEST_F(Numerical_Profile_Test, PastTheLastTableUsesItAloneAndEndsAtTheLastAbscissa) {
  // At and beyond the last reference value the last table is taken alone.
  EXPECT_FLOAT_EQ(value(0.1f, 20.0f), value(0.1f, 500.0f));
  EXPECT_TRUE(std::isfinite(value(0.1f, 500.0f)));
  // At or past the last abscissa (t = 3.5): 0 and D = 0.
  EXPECT_EQ(value(3.5f * 0.4f, 12.0f), 0.0f);
  EXPECT_EQ(job::Current_Profile().Shape_Slope, 0.0f);
  // The slope factor against a central difference in delta.
  // Inside one interval of the abscissae (t from 0.75 to 0.8).
  const float d0 = 0.31f;
  const float f = value(d0, 12.0f);
  const float dslope = job::Current_Profile().Shape_Slope;
  const float e = 2e-3f;
  const double num = (value(d0 + e, 12.0f) - value(d0 - e, 12.0f)) / (2.0 * e);
  EXPECT_NEAR(-2.0 * f * dslope * d0 / (0.4 * 0.4), num, 1e-2 * std::fabs(num));
}

TEST(Mixture_Profile_Test, TripledPseudoVoigtAndItsDerivatives) {
  const float h = 0.7f, eta = 0.4f;
  auto& cp = job::Current_Profile();
  auto set = [&](float delta, float wp, float wm, float s, float e) {
    cp.Phase = kPhase;
    cp.Fwhm = h;
    cp.Delta = delta;
    cp.Side_Weight_Plus = wp;
    cp.Side_Weight_Minus = wm;
    cp.Side_Offset = s;
    job::Shape_Tables(kPhase, kPattern).Shape_Parameter = e;
  };
  auto value = [&](float delta, float wp, float wm, float s, float e) {
    set(delta, wp, wm, s, e);
    return Profile_Function_Value(kPattern, 4, (delta / h) * (delta / h), 0.0f);
  };
  for (const float delta : {-0.9f, -0.1f, 0.25f, 1.3f}) {
    SCOPED_TRACE(delta);
    const float wp = 0.2f, wm = 0.15f, s = 0.3f;
    // The three pseudo-Voigts summed by their weights.
    auto pv = [&](float d) { return PV_Shape_Norm(eta, (d / h) * (d / h)) / h; };
    const float expected = wp * pv(delta + s) + (1 - wp - wm) * pv(delta) + wm * pv(delta - s);
    EXPECT_NEAR(value(delta, wp, wm, s, eta), expected, 1e-6f * expected);
    // Derivatives by eta, the weights and the offset (times 1/H for the
    // first three) against central differences.
    const float e = 1e-3f;
    const float num[4] = {(value(delta, wp, wm, s, eta + e) - value(delta, wp, wm, s, eta - e)) / (2 * e) * h,
                          (value(delta, wp + e, wm, s, eta) - value(delta, wp - e, wm, s, eta)) / (2 * e) * h,
                          (value(delta, wp, wm + e, s, eta) - value(delta, wp, wm - e, s, eta)) / (2 * e) * h,
                          (value(delta, wp, wm, s + e, eta) - value(delta, wp, wm, s - e, eta)) / (2 * e) * h};
    set(delta, wp, wm, s, eta);
    for (int which = 1; which <= 4; ++which) {
      float out = -99.0f;
      Mixture_Profile_Derivative(kPattern, which, out);
      EXPECT_NEAR(out, num[which - 1], 2e-3f * (std::fabs(num[which - 1]) + 0.1f)) << which;
    }
    float untouched = 7.0f;
    Mixture_Profile_Derivative(kPattern, 5, untouched);
    EXPECT_EQ(untouched, 7.0f);
  }
}

// Function 4 has unit area: over [-R, R] it holds the three Gaussian parts
// whole and the Lorentzian parts of its components centred at -s, 0, +s
// within their arc tangents.
TEST(Mixture_Profile_Test, TripledPseudoVoigtHasUnitArea) {
  struct Case {
    float h, eta, wp, wm, s;
  };
  for (const Case c : {Case{0.2f, 0.0f, 0.1f, 0.2f, 0.05f}, Case{0.7f, 0.4f, 0.2f, 0.15f, 0.3f},
                       Case{1.5f, 1.0f, 0.3f, 0.0f, 1.0f}, Case{0.05f, 0.75f, 0.05f, 0.05f, 0.02f}}) {
    SCOPED_TRACE(std::to_string(c.h) + " " + std::to_string(c.eta));
    auto& cp = job::Current_Profile();
    cp.Phase = kPhase;
    cp.Fwhm = c.h;
    cp.Side_Weight_Plus = c.wp;
    cp.Side_Weight_Minus = c.wm;
    cp.Side_Offset = c.s;
    job::Shape_Tables(kPhase, kPattern).Shape_Parameter = c.eta;
    const double r = 40.0 * c.h;
    auto f = [&](double d) {
      cp.Delta = static_cast<float>(d);
      const float t = static_cast<float>(d) / c.h;
      return static_cast<double>(Profile_Function_Value(kPattern, 4, t * t, 0.0f));
    };
    auto inside = [&](double centre) {
      return (std::atan(2.0 * (r - centre) / c.h) + std::atan(2.0 * (r + centre) / c.h)) / M_PI;
    };
    // The components: weight w+ at delta = -s, w- at +s.
    const double expected = (1.0 - c.eta) + c.eta * (c.wp * inside(-c.s) + (1.0 - c.wp - c.wm) * inside(0.0) +
                                                     c.wm * inside(c.s));
    EXPECT_NEAR(simpson(f, -r, r, 400000), expected, 1e-5);
  }
}

TEST(Gauss_Deriv_Terms_Test, FirstTermIsMinusTheSlopeOfTheGaussian) {
  for (const float a : {-1.2f, 0.0f, 0.4f, 2.0f}) {
    float f = 0.0f, g = 0.0f;
    Gauss_Deriv_Terms(a, f, g);
    const double e = 1e-3;
    auto ex = [](double t) { return std::exp(-t * t); };
    EXPECT_NEAR(f, -(ex(a + e) - ex(a - e)) / (2 * e), 1e-5) << a;
  }
}

}  // namespace
}  // namespace refine::profiles
