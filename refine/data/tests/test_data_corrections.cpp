// Extinction factor against central differences and its closed cases, the
// cylinder absorption factors against a numerical integration of the
// transmission (scipy, committed table), and the correction functions.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refine/data/data_corrections.h"
#include "refine/data/tests/test_data_support.h"

namespace refine::data::test {
namespace {

struct Ext_Case {
  float b;
  std::array<float, 4> R;
  float c, d;
  int model;
};

TEST(Extinction_Y_Factor, DerivativesAgreeWithCentralDifferences) {
  const std::vector<Ext_Case> cases = {
      {2.0f, {1.5f, 0.8f, 0.7f, 0.3f}, 0.4f, 0.6f, 1}, {2.0f, {1.5f, 0.8f, 0.7f, 0.3f}, 0.4f, 0.6f, 2},
      {10.0f, {0.9f, 1.2f, 2.5f, 1.1f}, 1.3f, 0.2f, 1}, {10.0f, {0.9f, 1.2f, 2.5f, 1.1f}, 1.3f, 0.2f, 2},
      {0.3f, {4.0f, 0.5f, 0.0f, 0.0f}, 2.0f, 3.0f, 1},  {0.3f, {4.0f, 0.5f, 0.2f, 5.0f}, 2.0f, 3.0f, 2},
      {5.0f, {1.0f, 1.0f, 1.0f, 1.0f}, 0.05f, 1.0f, 1},
      // Near d = 0 and with d negative (model 1 takes d as d^2).
      {2.0f, {1.5f, 0.8f, 0.7f, 0.3f}, 0.4f, 0.02f, 1}, {2.0f, {1.5f, 0.8f, 0.7f, 0.3f}, 0.4f, 0.02f, 2},
      {2.0f, {1.5f, 0.8f, 0.7f, 0.3f}, 0.4f, -0.6f, 1},
  };
  for (const Ext_Case& e : cases) {
    SCOPED_TRACE(::testing::Message() << "model " << e.model << " b " << e.b << " c " << e.c << " d " << e.d);
    float y = 0, yc = 0, yd = 0;
    Extinction_Y_Factor(e.b, e.R, e.c, e.d, e.model, y, &yc, &yd);
    const auto at = [&](float c, float d) {
      float v = 0;
      Extinction_Y_Factor(e.b, e.R, c, d, e.model, v);
      return static_cast<double>(v);
    };
        // Steps large enough for single precision; the O(h^2) error stays far below the tolerance.
    const float hc = 5e-3f * std::max(0.2f, std::fabs(e.c)), hd = 5e-3f * std::max(0.2f, std::fabs(e.d));
    const double fc = (at(e.c + hc, e.d) - at(e.c - hc, e.d)) / (2.0 * hc);
    const double fd = (at(e.c, e.d + hd) - at(e.c, e.d - hd)) / (2.0 * hd);
    EXPECT_NEAR(yc, fc, 3e-3 * std::fabs(fc) + 5e-5);
    EXPECT_NEAR(yd, fd, 3e-3 * std::fabs(fd) + 5e-5);
    // The factor itself from its definition.
    const double f = 1.5 * e.c / e.R[1], g = 1.5 * e.d;
    const double h = e.model == 1 ? 1 / std::sqrt(1 + f * f / (2.0 * e.d * e.d)) : 1 / (1 + f / g);
    const double x = e.R[0] * e.b / 1.5 * f * h;
    EXPECT_NEAR(y, 1 / std::sqrt(1 + 2 * x + e.R[2] * x * x / (1 + e.R[3] * x)), 1e-6);
    // Either derivative alone is the same value.
    float y2 = 0, only_d = 0, only_c = 0;
    Extinction_Y_Factor(e.b, e.R, e.c, e.d, e.model, y2, nullptr, &only_d);
    Extinction_Y_Factor(e.b, e.R, e.c, e.d, e.model, y2, &only_c, nullptr);
    EXPECT_EQ(only_d, yd);
    EXPECT_EQ(only_c, yc);
  }
}

TEST(Extinction_Y_Factor, ClosedCases) {
  float y = 0, yc = 7, yd = 7;
  // Models other than 1 and 2: no extinction.
  for (int model : {0, 3, -1}) {
    Extinction_Y_Factor(2.0f, {1, 1, 1, 1}, 0.5f, 0.5f, model, y, &yc, &yd);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(yc, 0.0f);
    EXPECT_EQ(yd, 0.0f);
  }
  // A = 0: y = (1 + 2x)^(-1/2), dy/dx = -y^3.
  for (int model : {1, 2}) {
    Extinction_Y_Factor(3.0f, {1.2f, 0.9f, 0.0f, 0.4f}, 0.8f, 0.5f, model, y, &yc, &yd);
    const double f = 1.5 * 0.8 / 0.9, g = 0.75;
    const double h = model == 1 ? 1 / std::sqrt(1 + f * f / (2 * 0.25)) : 1 / (1 + f / g);
    const double x = 1.2 * 3.0 / 1.5 * f * h;
    EXPECT_NEAR(y, 1 / std::sqrt(1 + 2 * x), 1e-6);
  }
  // b = 0 or R0 = 0: x = 0, y = 1.
  Extinction_Y_Factor(0.0f, {1, 1, 1, 1}, 0.5f, 0.5f, 1, y, &yc, &yd);
  EXPECT_EQ(y, 1.0f);
  Extinction_Y_Factor(1.0f, {0, 1, 1, 1}, 0.5f, 0.5f, 2, y, &yc, &yd);
  EXPECT_EQ(y, 1.0f);
}

TEST(Extinction_Y_Factor, ZeroParametersGiveFiniteValues) {
  // c = 0: the c-derivative in the form that does not divide by c, against
  // the central difference around 0.
  for (int model : {1, 2}) {
    SCOPED_TRACE(model);
    float y = 0, yc = 0, yd = 0;
    const std::array<float, 4> R{1.3f, 0.7f, 0.6f, 0.2f};
    Extinction_Y_Factor(2.0f, R, 0.0f, 0.8f, model, y, &yc, &yd);
    EXPECT_EQ(y, 1.0f);
    ASSERT_TRUE(std::isfinite(yc));
    float yp = 0, ym = 0;
    Extinction_Y_Factor(2.0f, R, 1e-3f, 0.8f, model, yp);
    Extinction_Y_Factor(2.0f, R, -1e-3f, 0.8f, model, ym);
    EXPECT_NEAR(yc, (yp - ym) / 2e-3f, 2e-3f * std::fabs(yc));
    EXPECT_EQ(yd, 0.0f);
  }
  const std::array<float, 4> R{1.3f, 0.7f, 0.6f, 0.2f};
  for (int model : {1, 2}) {
    SCOPED_TRACE(model);
    // d = 0: no extinction, but y falls as d grows from 0; model 1 takes d
    // as d^2, so its slope is the one from above (a forward difference),
    // model 2 is smooth through 0 (a central difference).
    float y = 0, yc = 5, yd = 5;
    Extinction_Y_Factor(2.0f, R, 0.5f, 0.0f, model, y, &yc, &yd);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(yc, 0.0f);
    const float hd = 1e-3f;
    float yp = 0, ym = 0;
    Extinction_Y_Factor(2.0f, R, 0.5f, hd, model, yp);
    Extinction_Y_Factor(2.0f, R, 0.5f, -hd, model, ym);
    const float fd = model == 1 ? (yp - 1.0f) / hd : (yp - ym) / (2 * hd);
    EXPECT_LT(yd, 0.0f);
    EXPECT_NEAR(yd, fd, 1e-2f * std::fabs(fd));
    // R1 = 0: the limit of a vanishing R1.
    float y0 = 0, yc0 = 5, yd0 = 5, yt = 0, ydt = 0;
    Extinction_Y_Factor(2.0f, {1.3f, 0.0f, 0.6f, 0.2f}, 0.5f, 0.8f, model, y0, &yc0, &yd0);
    Extinction_Y_Factor(2.0f, {1.3f, 1e-6f, 0.6f, 0.2f}, 0.5f, 0.8f, model, yt, nullptr, &ydt);
    EXPECT_NEAR(y0, yt, 1e-5f);
    EXPECT_LT(y0, 1.0f);
    EXPECT_EQ(yc0, 0.0f);
    EXPECT_NEAR(yd0, ydt, 1e-4f * std::fabs(ydt));
    // c = d = 0: no extinction, finite slopes.
    Extinction_Y_Factor(2.0f, R, 0.0f, 0.0f, model, y, &yc, &yd);
    EXPECT_EQ(y, 1.0f);
    EXPECT_TRUE(std::isfinite(yc) && std::isfinite(yd));
  }
  // The pole of model 2 (1.5 d = -f): no extinction rather than a division by zero.
  float y = 0, yc = 5, yd = 5;
  Extinction_Y_Factor(2.0f, {1.0f, 1.0f, 0.6f, 0.2f}, 0.5f, -0.5f, 2, y, &yc, &yd);
  EXPECT_EQ(y, 1.0f);
  EXPECT_EQ(yc, 0.0f);
  EXPECT_EQ(yd, 0.0f);
}

TEST(Cylinder_Absorption_Coeffs, ValuesAtZero) {
  Cylinder_Absorption_Coeffs(0.0f);
  // C10 with the second constant that the integrated transmission settles.
  const std::array<float, 10> expected = {1.71133f,          -0.0927f,          1.697653f, 25.99978f - 26.0456f,
                                          -0.02489f,         0.003045f,         0.01433902f, 0.013869f + 0.337894f,
                                          1.163198f + 1.933433f, 0.00044365f - 0.0004259f};
  for (std::size_t k = 0; k < 10; ++k) EXPECT_NEAR(Absorption_Coefficients()[k], expected[k], 2e-6f) << "C" << k + 1;
}

// The committed numerical integration: mu R, sin(theta), transmission.
std::vector<std::array<double, 3>> transmission_table() {
  std::ifstream in(fixture("cylinder_transmission.csv"));
  std::vector<std::array<double, 3>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::array<double, 3> r{};
    std::stringstream ss(line);
    char comma = 0;
    ss >> r[0] >> comma >> r[1] >> comma >> r[2];
    rows.push_back(r);
  }
  return rows;
}

TEST(Cylinder_Absorption_Coeffs, AgreeWithTheIntegratedTransmission) {
  const auto rows = transmission_table();
  ASSERT_EQ(rows.size(), 60u);
  for (const auto& r : rows) {
    const auto mur = static_cast<float>(r[0]), s = static_cast<float>(r[1]);
    SCOPED_TRACE(::testing::Message() << "muR " << mur << " sin " << s);
    Cylinder_Absorption_Coeffs(s);
    // The second form (Iabscor 4) over the whole table, mu R 0 to 10 and
    // sin(theta) 0.05 to 1; it is never negative.
    EXPECT_NEAR(Cylinder_Absorption_4(mur) / r[2], 1.0, 0.02);
    EXPECT_GT(Cylinder_Absorption_4(mur), 0.0f);
    // The quadratic form (Iabscor 2) is a low-absorption form: within 2 % up
    // to mu R = 1 (at mu R = 2 it is off by up to 46 %).
    if (mur <= 1.0f) {
      EXPECT_NEAR(Cylinder_Absorption_2(mur) / r[2], 1.0, 0.02);
    }
  }
}

// Both forms are continuous where they change branch (x = 3) and start at 1.
TEST(Cylinder_Absorption_Coeffs, FormsAreContinuousAtTheirJoin) {
  for (float s : {0.05f, 0.3f, 0.6f, 0.9f, 1.0f}) {
    SCOPED_TRACE(s);
    Cylinder_Absorption_Coeffs(s);
    EXPECT_FLOAT_EQ(Cylinder_Absorption_4(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(Cylinder_Absorption_2(0.0f), 1.0f);
    const float below = Cylinder_Absorption_4(std::nextafter(3.0f, 0.0f)), at = Cylinder_Absorption_4(3.0f);
    EXPECT_NEAR(below / at, 1.0f, 0.02f);
  }
}

class Corrections : public Data_Test {};

TEST_F(Corrections, TableInterpolatesAndExtendsItsEndIntervals) {
  job::Pattern_Control& p = job::Pattern(3);
  p.Cor = 1;
  p.Cor_Count = 3;
  p.Cor_X[0] = 1, p.Cor_X[1] = 2, p.Cor_X[2] = 3;
  p.Cor_Y[0] = 10, p.Cor_Y[1] = 20, p.Cor_Y[2] = 40;
  struct C {
    float w, value;
  };
  for (const C& c : {C{1.5f, 15}, C{2.5f, 30}, C{3.0f, 40}, C{0.0f, 0}, C{1.0f, 10}, C{2.0f, 20}, C{3.5f, 50}}) {
    SCOPED_TRACE(c.w);
    float v = 0;
    Correction_Function_Value(3, c.w, v);
    EXPECT_FLOAT_EQ(v, c.value);
    p.TOF_2Theta = 0.5f;
    Scaled_Correction_Factor(3, 2.0f, c.w, v);
    EXPECT_FLOAT_EQ(v, 0.5f * 16.0f * 0.5f * c.value);
  }
  // Equal abscissae and short tables give finite values.
  p.Cor_X[1] = 1;
  float v = 0;
  Correction_Function_Value(3, 1.0f, v);
  EXPECT_FLOAT_EQ(v, 10.0f);
  p.Cor_Count = 1;
  Correction_Function_Value(3, 7.0f, v);
  EXPECT_FLOAT_EQ(v, 10.0f);
  p.Cor_Count = 0;
  Correction_Function_Value(3, 7.0f, v);
  EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST_F(Corrections, PolynomialAndScaledForms) {
  job::Pattern_Control& p = job::Pattern(2);
  p.Cor = 0;
  p.Cor_Count = 3;
  p.Cor_Y[0] = 1, p.Cor_Y[1] = 2, p.Cor_Y[2] = 3;
  p.TOF_2Theta = 1.5f;
  float v = 0;
  Correction_Function_Value(2, 2.0f, v);
  EXPECT_FLOAT_EQ(v, 17.0f);
  // Without Cor_Form 1 the scaled factor does not use the polynomial.
  Scaled_Correction_Factor(2, 2.0f, 2.0f, v);
  EXPECT_FLOAT_EQ(v, 0.5f * 16.0f * 1.5f);
  p.Cor_Form = 1;
  Scaled_Correction_Factor(2, 2.0f, 2.0f, v);
  EXPECT_FLOAT_EQ(v, 0.5f * 16.0f * 1.5f * 17.0f);
  p.Cor_Count = 1;
  Correction_Function_Value(2, 2.0f, v);
  EXPECT_FLOAT_EQ(v, 1.0f);
}

}  // namespace
}  // namespace refine::data::test
