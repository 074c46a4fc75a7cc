// The correction of a Laue observation: spectrum models against numpy
// (Chebyshev series, interpolation), the efficiency examples, the fixed
// histogram at its ends, and every logarithmic derivative against central
// finite differences.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/reflections/tests/test_reflections_laue_support.h"

namespace refine::reflections::test {
namespace {

// Drives Laue_Corrections for a single observation in row 200 and checks the factor it stores in
// CORR, the separate factors in the correction lists and the derivatives in DERIV. The fixture
// starts from settings in which the spectrum, efficiency and row factor are all 1, and each test
// switches on the models it needs through the pattern and phase controls. corr() clears DERIV,
// runs the correction and returns CORR, so deriv() and the lists describe the latest corr() call.
// Expected values come from a numpy table, numbers worked out in the tests, or central differences
// of ln(CORR).
constexpr int kRow = 200;

class Laue_Correction : public Laue_Test {
 protected:
  void SetUp() override {
    Laue_Test::SetUp();
    job::Pattern_Control& pc = job::Pattern(1);
    // The Chebyshev variable maps this range to -1 ... 1 as x = 2 (lambda - 2.0) / 2.4, with 2.0
    // the middle and 2.4 the width. The normalising wavelength 1.5 gives x0 = -0.4167.
    pc.Lambda_min = 0.8f;
    pc.Lambda_max = 3.2f;
    pc.Lambda_norm = 1.5f;
    pc.Inc_Spect = 0;
    pc.Abs_Model = 1;  // corrections on: L from the row
    pc.Det_Eff = 2;    // E = 1
    REFS(kRow, 3, 1) = 1.0f;
    arrays().BETI(ri(kRow)) = 0.0f;
    // corr() writes entry 0 of the lists, so they need room before the first call.
    Laue_Correction_Lists().ensure(4);
    job::Phase_Pattern(1, 1).Jtyp = 1;  // neutrons
    for (int j = 0; j < 20; ++j) job::Job().Arrays.DERIV(static_cast<std::size_t>(j)) = 0.0f;
  }
  static float corr(float lambda, float F2 = 100.0f, float s = 0.3f) {
    // Without this, a derivative left by an earlier wavelength or model could be taken for one of
    // this call.
    for (int j = 0; j < 20; ++j) job::Job().Arrays.DERIV(static_cast<std::size_t>(j)) = 0.0f;
    Laue_Corrections(1, kRow, 1, {1.0f, 2.0f, 3.0f}, s, lambda, F2, 1);
    return arrays().CORR(ri(kRow));
  }
  // Parameter numbers count from 1, DERIV from 0.
  static float deriv(int number) { return job::Job().Arrays.DERIV(static_cast<std::size_t>(number - 1)); }
  // Sets values only: parameter numbers and multipliers stay, and so do the coefficients past the
  // end of c. A shorter list after a longer one leaves the old tail in place.
  static void set_flux(const std::vector<float>& c) {
    for (std::size_t k = 0; k < c.size(); ++k) job::Global_Slot(1, kLaueFluxSlot + static_cast<int>(k)).Value = c[k];
  }
};

TEST_F(Laue_Correction, ChebyshevSpectrumAndHistogramEqualNumpy) {
  const auto rows = read_tsv("laue_spectrum.tsv");
  ASSERT_EQ(rows.size(), 6u);
  // Columns of the table: wavelength, Chebyshev flux, interpolated histogram flux.
  for (const auto& r : rows) {
    const float lam = std::stof(r[0]);
    SCOPED_TRACE(r[0]);
    job::Pattern(1).Inc_Spect = 1;
    set_flux({0.3f, -0.2f, 0.1f, 0.05f});
    EXPECT_NEAR(corr(lam), std::stod(r[1]), 2e-6 * std::stod(r[1]));
    EXPECT_NEAR(Laue_Correction_Lists().Flux[0], std::stod(r[1]), 2e-6 * std::stod(r[1]));
    job::Pattern(1).Inc_Spect = 4;
    // Clears the entries after the fourth, so the table ends at 3.5.
    job::Pattern(1).Histogram_Wavelength = {};
    const std::array<float, 4> W{0.8f, 1.2f, 2.0f, 3.5f};
    for (std::size_t k = 0; k < 4; ++k) job::Pattern(1).Histogram_Wavelength[k] = W[k];
    // The flux slots now hold the values at the four wavelengths, joined by straight lines. At 1.7
    // the flux is 1.5 + (0.5 / 0.8) * 1.0 = 2.125, with no normalising at 1.5.
    set_flux({0.5f, 1.5f, 2.5f, 1.0f});
    EXPECT_NEAR(corr(lam), std::stod(r[2]), 1e-6);
  }
}

TEST_F(Laue_Correction, SpectrumIsOneAtTheNormalisingWavelengthAndCountsLeadingCoefficients) {
  job::Pattern(1).Inc_Spect = 1;
  set_flux({0.3f, -0.2f, 0.1f, 0.05f});
  // Gives each coefficient its own number while keeping its value, so the derivatives can be read
  // one by one.
  for (int k = 1; k <= 4; ++k) job::Global_Slot(1, 40 + k) = {job::Global_Slot(1, 40 + k).Value, 0.0f, k, 1.0f};
  EXPECT_FLOAT_EQ(corr(1.5f), 1.0f);
  // The exponent contains T_k(x) - T_k(x0), which vanishes for every k at the normalising
  // wavelength, and the derivatives vanish with it.
  for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(deriv(k), 0.0f) << k;
  // The first zero ends the series. The 0.05 still in the fourth slot does not count either.
  set_flux({0.0f, 0.7f, 0.2f});  // c1 = 0: no coefficient counts
  EXPECT_FLOAT_EQ(corr(2.9f), 1.0f);
  set_flux({0.2f, 0.0f, 5.0f});  // only c1 counts
  // x = 0.75 and x0 = -0.4167, so the flux is exp(-0.2 * 1.1667) = 0.792. The 5.0 behind the zero
  // would change this strongly if it were counted.
  const double x = 2.0 * (2.9 - 2.0) / 2.4, x0 = 2.0 * (1.5 - 2.0) / 2.4;
  EXPECT_NEAR(corr(2.9f), std::exp(-0.2 * (x - x0)), 1e-6);
}

TEST_F(Laue_Correction, EfficiencyExamplesAndTheRefinableHistogramExample) {
  arrays().BETI(ri(kRow)) = 60.0f;
  job::Pattern(1).Det_Eff = 0;
  EXPECT_NEAR(corr(2.0f), 2.0f, 1e-6f);  // 1/cos(60)
  job::Pattern(1).Det_Eff = 1;
  EXPECT_NEAR(corr(2.0f), 1.0f, 1e-6f);  // all e_j = 0: not 1/cos(nu)
  // nu is still 60 degrees, so the efficiency is set back to 1 to leave the flux alone in CORR.
  job::Pattern(1).Det_Eff = 2;
  job::Pattern(1).Inc_Spect = 4;
  const std::array<float, 4> W{0.8f, 1.2f, 2.0f, 3.5f};
  for (std::size_t k = 0; k < 4; ++k) job::Pattern(1).Histogram_Wavelength[k] = W[k];
  set_flux({1.0f, 2.0f, 4.0f, 1.0f});
  job::Global_Slot(1, 42).Number = 2;
  job::Global_Slot(1, 42).Multiplier = 1.0f;
  job::Global_Slot(1, 43).Number = 3;
  job::Global_Slot(1, 43).Multiplier = 1.0f;
  EXPECT_FLOAT_EQ(corr(1.6f), 3.0f);  // (c2 + c3)/2
  // The derivative is that of the logarithm: the interpolation weight 0.5 of each neighbour
  // divided by the flux 3.
  EXPECT_FLOAT_EQ(deriv(2), 0.5f / 3.0f);
  EXPECT_FLOAT_EQ(deriv(3), 0.5f / 3.0f);
  EXPECT_FLOAT_EQ(corr(3.5f), 1.0f);  // lambda = W_N: c_N
  EXPECT_FLOAT_EQ(corr(3.6f), 1.0f);  // outside: 1, with the message
}

// Inside the table the flux is interpolated linearly, so 2.5 lies halfway between 4 and 8 and
// gives 6. Outside, the nearest end value holds, unlike the refinable histogram, which falls back
// to 1.
TEST_F(Laue_Correction, FixedHistogramHoldsItsEndValuesOutsideItsTable) {
  job::Pattern(1).Inc_Spect = 2;
  const std::vector<float> x{1.0f, 2.0f, 3.0f}, b{2.0f, 4.0f, 8.0f};
  Set_Laue_Fixed_Histogram(1, x, b);
  EXPECT_FLOAT_EQ(corr(1.5f), 3.0f);
  EXPECT_FLOAT_EQ(corr(2.5f), 6.0f);
  EXPECT_FLOAT_EQ(corr(3.0f), 8.0f);
  EXPECT_FLOAT_EQ(corr(3.2f), 8.0f);  // the last flux, no read past the table
  EXPECT_FLOAT_EQ(corr(0.9f), 2.0f);
}

TEST_F(Laue_Correction, WithoutModelsOnlyExtinctionActs) {
  job::Pattern(1).Abs_Model = 0;
  job::Pattern(1).Det_Eff = 0;
  REFS(kRow, 3, 1) = 7.0f;  // not used: L = 1
  job::Phase(1).Ext_Model = 1;
  job::Job().Phase_Parameters.slot(1, 1, 13).Value = 0.5f;
  // A marker no flux can equal, to show that the call leaves this entry alone when no model is
  // active.
  Laue_Correction_Lists().Flux[0] = -1.0f;
  const float c = corr(2.0f, 400.0f, 0.3f);
  // sin(theta) = s lambda = 0.6, so sin(2 theta) = 0.96 and m = 3.2 / 0.96 = 3.333. The factor is
  // then 1 / sqrt(1 + 0.5 * 3.333) = 0.612.
  const double st = 0.6, th = std::asin(st), m = 0.001 * 8.0 * 400.0 / std::sin(2 * th);
  EXPECT_NEAR(c, 1.0 / std::sqrt(1.0 + 0.5 * m), 1e-6);
  EXPECT_NEAR(Laue_Correction_Lists().Extinction[0], c, 1e-7);
  EXPECT_FLOAT_EQ(Laue_Correction_Lists().Flux[0], -1.0f);  // not written
  // Outside the limiting sphere: y fixed to 1 with the warning.
  EXPECT_FLOAT_EQ(corr(2.0f, 400.0f, 0.6f), 1.0f);
  EXPECT_TRUE(Extinction_Warning_Flag());
  EXPECT_NE(Extinction_Warning_Text().find("Extinction correction fixed to 1.0 for reflection:     1.00    2.00    3.00  Check cell parameters !!!"),
            std::string::npos);
}

// The anisotropic extinction factor itself (the derivatives below cannot see a
// wrong constant or a term on the wrong index pair): y = (1 + Q m')^-1/2 with
// Q = sum Ext_j t_j(H) and m' = k F2 lambda^3 / sin(2 theta) * 0.25 / s^2,
// k = 1e-6 for X-rays and 1e-3 for neutrons; values from numpy, H = (1 2 3),
// s = 0.3, Ext = 0.2 ... 0.7.
TEST_F(Laue_Correction, AnisotropicExtinctionEqualsNumpy) {
  job::Phase(1).Ext_Model = 4;
  // Six different values, so that a coefficient on the wrong index product changes Q. For (1 2 3),
  // Q = 0.2*1 + 0.3*4 + 0.4*9 + 0.5*2 + 0.6*3 + 0.7*6 = 12.0. With neutrons at 1.1, m' is about
  // 2.37 and y = 1 / sqrt(1 + 28.5) = 0.184.
  for (int k = 0; k < 6; ++k)
    job::Job().Phase_Parameters.slot(1, 1, 13 + k).Value = 0.2f + 0.1f * static_cast<float>(k);
  struct Case {
    int jtyp;
    float lambda, F2;
    double y;
  };
  const Case cases[] = {
      {1, 1.1f, 400.0f, 0.18416309998462052},  {1, 1.7f, 400.0f, 0.11496389999352968},
      {1, 2.6f, 2000.0f, 0.02885212062006061}, {0, 1.1f, 400.0f, 0.9860549332173257},
      {0, 1.7f, 400.0f, 0.9646373682586256},   {0, 2.6f, 2000.0f, 0.6741568463554104},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Jtyp " << c.jtyp << " lambda " << c.lambda << " F2 " << c.F2);
    job::Phase_Pattern(1, 1).Jtyp = c.jtyp;
    EXPECT_NEAR(corr(c.lambda, c.F2), c.y, 2e-6 * c.y + 1e-7);
    EXPECT_NEAR(Laue_Correction_Lists().Extinction[0], c.y, 2e-6 * c.y + 1e-7);
  }
}

// Every factor at once: CORR = L y Phi E with L from the row, isotropic
// extinction, the Chebyshev spectrum and the Chebyshev efficiency over
// cos(nu), each factor also in the lists; values from numpy with T_j(x) =
// cos(j arccos x), nu = 25 degrees, L = 2.5, Ext1 = 0.5, F2 = 400, s = 0.3.
TEST_F(Laue_Correction, AllFactorsTogetherEqualNumpy) {
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Inc_Spect = 1;
  pc.Det_Eff = 1;
  job::Phase(1).Ext_Model = 1;
  job::Job().Phase_Parameters.slot(1, 1, 13).Value = 0.5f;
  REFS(kRow, 3, 1) = 2.5f;
  arrays().BETI(ri(kRow)) = 25.0f;
  set_flux({0.3f, -0.2f, 0.1f, 0.05f});
  for (int k = 1; k <= 12; ++k) job::Global_Slot(1, k).Value = 0.01f * static_cast<float>(k);
  struct Case {
    float lambda;
    double corr, flux, efficiency, extinction;
  };
  // First row: 2.5 * 1.39993 * 0.94117 * 0.83704 = 2.75716, where 2.5 is the row's L.
  const Case cases[] = {
      {1.1f, 2.7571612451942786, 1.3999265249794202, 0.9411736451168621, 0.8370418204867891},
      {1.7f, 1.463599831578381, 0.9038604979602826, 0.9430646883275845, 0.6868144946208593},
      {2.6f, 1.2186761680340916, 0.9697007629195872, 1.0782742778941967, 0.46620972341657196},
      {3.1f, 0.49542576702380486, 0.9286029058931803, 0.6651707074035378, 0.32083033720619303},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lambda);
    // Wider than the tolerance of the single factors, because the product gathers the rounding of
    // all of them.
    EXPECT_NEAR(corr(c.lambda, 400.0f, 0.3f), c.corr, 5e-6 * c.corr);
    const Laue_Correction_Lists_Type& L = Laue_Correction_Lists();
    EXPECT_NEAR(L.Flux[0], c.flux, 3e-6 * c.flux);
    EXPECT_NEAR(L.Efficiency[0], c.efficiency, 3e-6 * c.efficiency);
    EXPECT_NEAR(L.Extinction[0], c.extinction, 3e-6 * c.extinction);
    EXPECT_EQ(L.Hkl[0], (std::array<int, 3>{1, 2, 3}));
  }
}

// d ln(CORR)/dp of every correction parameter against central differences.
struct Deriv_Case {
  const char* name;
  int inc, det, ext;
  // A function instead of a reference, because the cases are built before any fixture has run. The
  // slot is looked up inside the test, after SetUp.
  std::function<job::Parameter_Slot&()> slot;
};
// Lets GoogleTest print the case name in place of the raw bytes of the struct.
void PrintTo(const Deriv_Case& c, std::ostream* os) { *os << c.name; }

class Laue_Log_Derivatives : public Laue_Correction, public ::testing::WithParamInterface<Deriv_Case> {};

TEST_P(Laue_Log_Derivatives, EqualCentralDifferences) {
  const Deriv_Case& t = GetParam();
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Inc_Spect = t.inc;
  pc.Det_Eff = t.det;
  job::Phase(1).Ext_Model = t.ext;
  arrays().BETI(ri(kRow)) = 25.0f;
  set_flux({0.3f, -0.2f, 0.1f, 0.05f});
  if (t.inc == 4) {
    const std::array<float, 4> W{0.8f, 1.2f, 2.0f, 3.5f};
    for (std::size_t k = 0; k < 4; ++k) pc.Histogram_Wavelength[k] = W[k];
    set_flux({0.5f, 1.5f, 2.5f, 1.0f});
  }
  for (int k = 1; k <= 12; ++k) job::Global_Slot(1, k).Value = 0.01f * static_cast<float>(k);
  // All extinction coefficients get values in every case; Ext_Model decides whether they act.
  for (int k = 0; k < 6; ++k) job::Job().Phase_Parameters.slot(1, 1, 13 + k).Value = 0.2f + 0.1f * static_cast<float>(k);
  job::Parameter_Slot& s = t.slot();
  // Any free number would do, as long as deriv() below reads the same one. Multiplier 1 leaves the
  // derivative unscaled.
  s.Number = 5;
  s.Multiplier = 1.0f;
  bool moved = false;
  for (float lam : {1.1f, 1.7f, 2.6f}) {
    SCOPED_TRACE(lam);
    const float c0 = corr(lam);
    // Must be read before the next corr(), which clears DERIV.
    const float d = deriv(5);
    // corr() returns a float, so the step is kept fairly large to rise above rounding. A value of
    // 0.3 moves by 0.003, and 0.01 moves by 0.001 through the floor.
    const float v = s.Value, h = 1e-2f * std::max(std::fabs(v), 0.1f);
    s.Value = v + h;
    const double up = std::log(corr(lam));
    s.Value = v - h;
    const double down = std::log(corr(lam));
    s.Value = v;
    ASSERT_GT(c0, 0.0f);
    const double fd = (up - down) / (2 * h);
    // A zero slope can be right at one wavelength: at 2.6 the second histogram value has no
    // weight, since 2.6 lies between the third and fourth nodes. The flag demands a slope at one
    // wavelength at least, so a parameter without effect cannot pass as 0 = 0.
    moved = moved || fd != 0.0;
    EXPECT_NEAR(d, fd, 2e-3 * std::fabs(fd) + 1e-5);
  }
  EXPECT_TRUE(moved);
}

// Slots 13 to 18 hold the extinction coefficients, so 13 is Ext1 and 17 is Ext5.
job::Parameter_Slot& phase_slot(int s) { return job::Job().Phase_Parameters.slot(1, 1, s); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Laue_Log_Derivatives,
    ::testing::Values(
        Deriv_Case{"Flux1", 1, 2, 0, []() -> job::Parameter_Slot& { return job::Global_Slot(1, 41); }},
        Deriv_Case{"Flux3", 1, 2, 0, []() -> job::Parameter_Slot& { return job::Global_Slot(1, 43); }},
        Deriv_Case{"HistogramFlux2", 4, 2, 0, []() -> job::Parameter_Slot& { return job::Global_Slot(1, 42); }},
        Deriv_Case{"Efficiency1", 0, 1, 0, []() -> job::Parameter_Slot& { return job::Global_Slot(1, 1); }},
        Deriv_Case{"Efficiency7", 1, 1, 0, []() -> job::Parameter_Slot& { return job::Global_Slot(1, 7); }},
        Deriv_Case{"Ext1Isotropic", 1, 1, 1, []() -> job::Parameter_Slot& { return phase_slot(13); }},
        Deriv_Case{"Ext1Anisotropic", 0, 0, 4, []() -> job::Parameter_Slot& { return phase_slot(13); }},
        Deriv_Case{"Ext5Anisotropic", 1, 0, 4, []() -> job::Parameter_Slot& { return phase_slot(17); }}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace refine::reflections::test
