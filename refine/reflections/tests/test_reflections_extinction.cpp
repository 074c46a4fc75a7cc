// Extinction of one reflection: model 1 against cctbx's Shelx-like
// correction (int_extinction.tsv, scripts/reflections/int_references.py),
// the derivatives of every model against central differences of the double
// form, the convention of the DERIV entries, the special cases around the
// models and the warning of a reflection outside the limiting sphere.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "crystal/reflections.h"
#include "refine/codes/codes_areas.h"
#include "refine/reflections/tests/test_reflections_integrated_support.h"

namespace refine::reflections {
namespace {

TEST(Extinction_Model, ShelxIsotropicEqualsCctbx) {
  for (const auto& f : test::read_tsv("int_extinction.tsv")) {
    SCOPED_TRACE(f[0] + " " + f[3]);
    std::array<float, 6> c{};
    std::stringstream(f[0]) >> c[0] >> c[1] >> c[2] >> c[3] >> c[4] >> c[5];
    tavelox::cell::Cell_Type cell;
    tavelox::cell::Set_Unit_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell);
    std::array<int, 3> h{};
    std::stringstream(f[3]) >> h[0] >> h[1] >> h[2];
    const float s = tavelox::reflections::SinTheta_Over_Lambda_I({h[0], h[1], h[2]}, cell);
    Extinction_Input<double> in;
    in.Model = 1;
    in.Ext[0] = std::stod(f[2]);
    in.H = {static_cast<double>(h[0]), static_cast<double>(h[1]), static_cast<double>(h[2])};
    in.Stl2 = static_cast<double>(s) * s;
    in.Lambda = std::stod(f[1]);
    in.F2 = std::stod(f[4]);
    EXPECT_NEAR(Extinction_Factor(in).Y, std::stod(f[5]), 2e-6);
  }
}

// Every model's derivatives against central differences.
struct Fd_Case {
  const char* name;
  Extinction_Input<double> in;
};
void PrintTo(const Fd_Case& c, std::ostream* os) { *os << c.name; }
Extinction_Input<double> input(int model, int jtyp, std::array<double, 6> ext) {
  Extinction_Input<double> in;
  in.Model = model;
  in.Jtyp = jtyp;
  in.Ext = ext;
  in.H = {1.0, -2.0, 3.5};
  in.Stl2 = 0.09;
  in.Lambda = 1.2;
  in.F2 = 350.0;
  in.R1 = 0.8;
  in.A = 0.7;
  in.B = 0.03;
  return in;
}
class Extinction_Derivatives : public ::testing::TestWithParam<Fd_Case> {};
TEST_P(Extinction_Derivatives, EqualCentralDifferences) {
  const Extinction_Input<double>& in = GetParam().in;
  const Extinction_Output<double> out = Extinction_Factor(in);
  ASSERT_FALSE(out.Outside);
  ASSERT_LT(out.Y, 1.0);
  const int used = in.Model == 4 ? 6 : in.Model == 1 ? 1 : 2;
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    if (k >= used) {
      EXPECT_EQ(out.Dy[static_cast<std::size_t>(k)], 0.0);
      continue;
    }
    Extinction_Input<double> a = in, b = in;
    const double h = 1e-6 * std::max(1.0, std::fabs(in.Ext[static_cast<std::size_t>(k)]));
    a.Ext[static_cast<std::size_t>(k)] += h;
    b.Ext[static_cast<std::size_t>(k)] -= h;
    const double fd = (Extinction_Factor(a).Y - Extinction_Factor(b).Y) / (2 * h);
    EXPECT_NEAR(out.Dy[static_cast<std::size_t>(k)], fd, 1e-6 * std::max(1.0, std::fabs(fd)));
  }
}
INSTANTIATE_TEST_SUITE_P(
    Models, Extinction_Derivatives,
    ::testing::Values(Fd_Case{"ShelxIsotropic", input(1, 0, {0.2, 0, 0, 0, 0, 0})},
                      Fd_Case{"ShelxAnisotropicXray", input(4, 0, {300, 200, 100, 40, -20, 10})},
                      Fd_Case{"ShelxAnisotropicNeutron", input(4, 1, {0.3, 0.2, 0.1, 0.04, -0.02, 0.01})},
                      Fd_Case{"GaussianMosaic", input(2, 1, {0.05, 0.4, 0, 0, 0, 0})},
                      Fd_Case{"LorentzianMosaic", input(3, 1, {0.05, 0.4, 0, 0, 0, 0})},
                      Fd_Case{"GaussianTimeOfFlight", input(2, -1, {0.05, 0.4, 0, 0, 0, 0})},
                      Fd_Case{"LorentzianTimeOfFlight", input(3, -1, {0.03, 0.2, 0, 0, 0, 0})}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Extinction_Model, OutsideTheLimitingSphereAndZeroSizeTerm) {
  Extinction_Input<float> in;
  in.Model = 2;
  in.Ext = {0.0f, 0.5f, 0, 0, 0, 0};
  in.H = {1, 1, 1};
  in.Stl2 = 0.04f;
  in.Lambda = 1.0f;
  in.F2 = 100.0f;
  in.R1 = 1.0f;
  EXPECT_FLOAT_EQ(Extinction_Factor(in).Y, 1.0f);  // Ext1 = 0: C = 0, x = 0
  in.Lambda = 6.0f;                                // sin(theta) = 1.2
  EXPECT_TRUE(Extinction_Factor(in).Outside);
  in.Model = 3;
  in.Ext[1] = 0.0f;
  in.Lambda = 1.0f;
  in.Ext[0] = 0.1f;
  EXPECT_FLOAT_EQ(Extinction_Factor(in).Y, 1.0f);  // Ext2 = 0 makes no division
}

// The job-level routine on one row of a small table.
class Extinction_Job : public test::Int_Test {
 protected:
  void SetUp() override {
    Int_Test::SetUp();
    arrays().FF(ri(10)) = 400.0f;
    REFS(10, 1, 1) = 0.6f;
    REFS(10, 2, 1) = 0.9f;
    REFS(10, 3, 1) = 0.05f;
    job::Phase_Pattern(1, 1).Jtyp = 1;
  }
  static float corr() { return arrays().CORR(ri(10)); }
  static float deriv(int number) { return arrays().DERIV(static_cast<std::size_t>(number - 1)); }
  static job::Parameter_Slot& ext(int k) { return job::Job().Phase_Parameters.slot(1, 1, 12 + k); }
  const std::array<float, 3> H{1.0f, 2.0f, 0.0f};
};

TEST_F(Extinction_Job, DerivativeEntriesTimesTheCorrectionAreFSquaredTimesDyDp) {
  for (int model = 1; model <= 4; ++model) {
    SCOPED_TRACE(model);
    job::Phase(1).Ext_Model = model;
    for (int k = 1; k <= 6; ++k) {
      ext(k).Value = 0.02f * static_cast<float>(k);
      ext(k).Number = k;
      ext(k).Multiplier = 1.0f;
    }
    std::fill(arrays().DERIV.span().begin(), arrays().DERIV.span().end(), 0.0f);
    Extinction_Correction(1, 10, 1, H, 0.04f, 1.5f);
    Extinction_Input<float> in;
    in.Model = model;
    in.Jtyp = 1;
    for (int k = 0; k < 6; ++k) in.Ext[static_cast<std::size_t>(k)] = ext(k + 1).Value;
    in.H = H;
    in.Stl2 = 0.04f;
    in.Lambda = 1.5f;
    in.F2 = 400.0f;
    in.R1 = 0.6f;
    in.A = 0.9f;
    in.B = 0.05f;
    const auto out = Extinction_Factor(in);
    EXPECT_FLOAT_EQ(corr(), out.Y);
    const int used = model == 4 ? 6 : model == 1 ? 1 : 2;
    for (int k = 1; k <= 6; ++k) {
      const float want = k <= used ? 400.0f * out.Dy[static_cast<std::size_t>(k - 1)] : 0.0f;
      EXPECT_NEAR(deriv(k) * corr(), want, 1e-6f * std::max(1.0f, std::fabs(want))) << k;
    }
  }
}

// Model 4 with Ext1, Ext2 and Ext4 on one code (Ext1 = Ext2 = Ext4 = m p):
// the entry is the sum of the h^2, k^2 and hk terms, times the multiplier m.
// F^2 dy/dp at H = (1 2 0), stl2 = 0.04, lambda = 1.5 A, F^2 = 400, the three
// coefficients 0.02 (Ext3 0.03, Ext5 0.05, Ext6 0.06): a central difference
// (step 1e-5) in numpy of y = (1 + Q m)^-1/2, m = 1e-3 lambda^3 F^2 / sin 2theta
// / (4 stl2), Q the sum of Ext_k times h^2, k^2, l^2, hk, hl, kl, gives
// -3848.3716 (the three terms alone -549.767, -2199.069, -1099.535).
struct Shared_Code_Case {
  const char* name;
  float multiplier;
};
void PrintTo(const Shared_Code_Case& c, std::ostream* os) { *os << c.name; }

class Extinction_Shared_Code : public Extinction_Job, public ::testing::WithParamInterface<Shared_Code_Case> {};

TEST_P(Extinction_Shared_Code, EntryIsTheMultiplierTimesTheSumOfTheTerms) {
  const float m = GetParam().multiplier;
  job::Phase(1).Ext_Model = 4;
  for (int k = 1; k <= 6; ++k) ext(k) = {0.01f * static_cast<float>(k), 0.0f, 0, 0.0f};
  for (int k : {1, 2, 4}) ext(k) = {0.02f, 0.0f, 3, m};
  std::fill(arrays().DERIV.span().begin(), arrays().DERIV.span().end(), 0.0f);
  Extinction_Correction(1, 10, 1, H, 0.04f, 1.5f);
  EXPECT_NEAR(corr(), 0.5713063, 1e-6);
  const double want = m * -3848.3716;
  EXPECT_NEAR(deriv(3) * corr(), want, 1e-5 * std::fabs(want));
  for (int n : {1, 2, 4, 5, 6}) EXPECT_EQ(deriv(n), 0.0f) << n;
}

INSTANTIATE_TEST_SUITE_P(Multipliers, Extinction_Shared_Code,
                         ::testing::Values(Shared_Code_Case{"One", 1.0f}, Shared_Code_Case{"Half", 0.5f},
                                           Shared_Code_Case{"MinusOne", -1.0f}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(Extinction_Job, CasesAroundTheModels) {
  job::Phase(1).Ext_Model = 1;
  ext(1).Value = 0.1f;
  // The origin: f0 whatever the model.
  Extinction_Correction(1, 10, 1, {0.0f, 0.0f, 0.0f}, 0.0f, 1.5f);
  EXPECT_FLOAT_EQ(corr(), 1.0f);
  // Peak clusters: the stored correction, without f0 or derivatives.
  job::Phase_Pattern(1, 1).iPow = -2;
  Extinction_Correction(1, 10, 1, H, 0.04f, 1.5f);
  EXPECT_FLOAT_EQ(corr(), 0.6f);
  job::Phase_Pattern(1, 1).iPow = 0;
  // A satellite of a phase with non-equivalent vectors and EFF_MOMENT: f0 = Nvk.
  job::Phase(1).Ext_Model = 0;
  job::Phase(1).Nvk = 2;
  job::Phase(1).Nvk_Negative = 'Y';
  job::Phase(1).Eff_Moment = true;
  arrays().IHKL(ri(10)) = 1;
  Extinction_Correction(1, 10, 1, H, 0.04f, 1.5f);
  EXPECT_FLOAT_EQ(corr(), 2.0f);
  job::Phase(1).Eff_Moment = false;
  Extinction_Correction(1, 10, 1, H, 0.04f, 1.5f);
  EXPECT_FLOAT_EQ(corr(), 1.0f);
  // Time of flight: the row's factor.
  job::Phase_Pattern(1, 1).Jtyp = -1;
  REFS(10, 6, 1) = 3.0f;
  Extinction_Correction(1, 10, 1, H, 0.04f, 1.5f);
  EXPECT_FLOAT_EQ(corr(), 3.0f);
  // A negative Ext1 of model 1 is raised to 1e-5 in the job's parameters.
  job::Phase_Pattern(1, 1).Jtyp = 1;
  job::Phase(1).Ext_Model = 1;
  ext(1).Value = -0.3f;
  Extinction_Correction(1, 10, 1, H, 0.04f, 1.5f);
  EXPECT_FLOAT_EQ(ext(1).Value, 1.0e-5f);
  EXPECT_LT(corr(), 1.0f);
}

TEST_F(Extinction_Job, WarningIsComposedOnceAndRepeatedAtEveryPass) {
  job::Phase(1).Ext_Model = 1;
  EXPECT_FALSE(Extinction_Warning_Flag());
  Write_Extinction_Warning();
  EXPECT_TRUE(job::test::recorder().texts().empty());
  Extinction_Correction(1, 10, 1, {1.0f, -2.0f, 3.0f}, 1.0f, 2.0f);  // sin(theta) = 2
  EXPECT_FLOAT_EQ(corr(), 1.0f);
  ASSERT_TRUE(Extinction_Warning_Flag());
  const std::string want =
      " ----> WARNING!: Extinction correction fixed to 1.0 for reflection:     1.00   -2.00    3.00  Check cell parameters !!!";
  EXPECT_EQ(Extinction_Warning_Text(), want);
  // A later reflection inside the sphere leaves the flag and the text as they are.
  Extinction_Correction(1, 10, 1, H, 0.04f, 1.5f);
  EXPECT_TRUE(Extinction_Warning_Flag());
  Write_Extinction_Warning();
  Write_Extinction_Warning();
  const auto texts = job::test::recorder().texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], want);
  EXPECT_EQ(texts[1], want);
}

TEST_F(Extinction_Job, MosaicModelsWithoutMosaicTermAreRefused) {
  for (int model : {2, 3}) {
    job::test::recorder().clear();
    job::Phase(1).Ext_Model = model;
    ext(2).Value = 0.0f;
    EXPECT_FALSE(Check_Extinction_Parameters(1, 1));
    EXPECT_NE(stop_text().find("needs Ext2 > 0"), std::string::npos) << stop_text();
    ext(2).Value = 0.3f;
    job::test::recorder().clear();
    EXPECT_TRUE(Check_Extinction_Parameters(1, 1));
  }
}

}  // namespace
}  // namespace refine::reflections
