// The two peak models: every analytic derivative against central
// differences, values against independent transcriptions (pseudo-Voigt sums,
// numerical convolutions), the K-alpha-2 geometry and intensity split, the
// background line and the limits of the per-peak tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/peak_fit/peak_fit_model.h"
#include "plot/profile_tools/search/profile_search.h"
#include "scattering/peaks.h"

namespace {

namespace pt = plot::profile_tools;
using tavelox::lsq::LSQ_Parameter_Vector_Type;

void reset_all() {
  pt::Clear_Peak_Fit_Data();
  pt::Reset_Search_State();
  pt::Reset_Peak_Fit_Models();
  tavelox::peaks::Reset_Peaks_State();
  tavelox::peaks::Init_Gauss_Legendre_Points();
}

struct CwCase {
  std::string name;
  bool doublet;
  bool asymmetry;
  bool one_parameter;
  float ratio;
  float S_L, D_L;
  float eta0;
};

void PrintTo(const CwCase& c, std::ostream* os) { *os << c.name; }

class CwModelDerivatives : public ::testing::TestWithParam<CwCase> {
 protected:
  void SetUp() override { reset_all(); }
};

// Nbac 3 background points, two peaks.
LSQ_Parameter_Vector_Type cw_vector(const CwCase& c) {
  pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
  fd.Nbac = 3;
  fd.Doublet = c.doublet ? 1 : 0;
  fd.Lambda_Ratio = c.doublet ? 1.544390f / 1.540599f : 1.0f;
  auto& bp = pt::Background_Points();
  bp.Position[0] = 28.0f, bp.Position[1] = 30.2f, bp.Position[2] = 33.0f;
  pt::CW_Model().Use_Asymmetry = c.asymmetry;
  pt::CW_Model().One_Parameter_Asymmetry = c.one_parameter;
  LSQ_Parameter_Vector_Type s;
  const std::vector<float> v = {c.ratio, c.S_L, c.D_L, 0.02f, -0.01f, 0.006f, 0.003f, c.eta0, 0.004f,
                                50.0f,  62.0f, 41.0f,
                                30.0f,  1000.0f, 0.004f, 0.05f,
                                30.45f, 400.0f,  -0.003f, 0.02f};
  s.n_par = static_cast<int>(v.size());
  std::copy(v.begin(), v.end(), s.values.begin());
  return s;
}

float cw_value(LSQ_Parameter_Vector_Type s, float x) {
  float y = 0.0f;
  pt::Model_2Theta_Point(1, x, y, s, false);
  return y;
}

TEST_P(CwModelDerivatives, AnalyticEqualsCentralDifferences) {
  const CwCase& c = GetParam();
  LSQ_Parameter_Vector_Type s = cw_vector(c);
  const std::vector<float> xs = {28.7f, 29.93f, 30.02f, 30.2f, 30.38f, 30.51f, 30.6f, 31.4f};
  for (float x : xs) {
    float y = 0.0f;
    LSQ_Parameter_Vector_Type a = s;
    pt::Model_2Theta_Point(1, x, y, a, true);
    for (int q = 0; q < s.n_par; ++q) {
      if (!c.doublet && q == 0) continue;        // the ratio is not a parameter then
      if (!c.asymmetry && (q == 1 || q == 2)) continue;
      SCOPED_TRACE("x=" + std::to_string(x) + " parameter " + std::to_string(q + 1));
      const float v0 = s.values[static_cast<std::size_t>(q)];
      // Positions move by a small share of the widths (about 0.08 degrees).
      const bool position = q == 12 || q == 16;
      const float h = position ? 1e-3f : std::max(std::abs(v0) * 2e-3f, 2e-4f);
      LSQ_Parameter_Vector_Type p = s, m = s;
      p.values[static_cast<std::size_t>(q)] = v0 + h;
      m.values[static_cast<std::size_t>(q)] = v0 - h;
      const double fd = (static_cast<double>(cw_value(p, x)) - cw_value(m, x)) / (2.0 * h);
      const double an = a.derivs[static_cast<std::size_t>(q)];
      // Float rounding of y over the step, plus a relative share.
      const double tol = 3e-2 * std::abs(fd) + 40.0 * 1.2e-7 * std::abs(y) / h;
      EXPECT_NEAR(an, fd, tol);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    PeakModels, CwModelDerivatives,
    ::testing::ValuesIn(std::vector<CwCase>{
        {"SingleSymmetric", false, false, false, 0.0f, 0.0f, 0.0f, 0.3f},
        {"Kalpha2", true, false, false, 0.5f, 0.0f, 0.0f, 0.3f},
        {"Kalpha2RatioZero", true, false, false, 0.0f, 0.0f, 0.0f, 0.3f},
        {"Asymmetry", false, true, false, 0.0f, 0.03f, 0.02f, 0.4f},
        {"OneParameterAsymmetry", true, true, true, 0.5f, 0.03f, 0.01f, 0.4f},
        {"NearGaussian", true, false, false, 0.5f, 0.0f, 0.0f, 0.05f}}),
    [](const auto& tp) { return tp.param.name; });

class PeakModelFixture : public ::testing::Test {
 protected:
  void SetUp() override { reset_all(); }
};

TEST_F(PeakModelFixture, DoubletCarriesTheIntensityAtTheBraggPositionOfTheSecondLine) {
  const CwCase c{"d", true, false, false, 0.5f, 0, 0, 0.3f};
  LSQ_Parameter_Vector_Type s = cw_vector(c);
  float y = 0.0f;
  pt::Model_2Theta_Point(1, 30.0f, y, s, false);
  const pt::CW_Model_Tables& t = pt::CW_Model();
  EXPECT_NEAR(t.I1[0] + t.I2[0], 1000.0f, 1e-3f);
  EXPECT_NEAR(t.I2[0] / t.I1[0], 0.5f, 1e-6f);
  // d from the first line, then lambda2 = 2 d sin(theta2).
  const double pi = std::acos(-1.0);
  const double d = 1.540599 / (2.0 * std::sin(30.0 / 2.0 * pi / 180.0));
  EXPECT_NEAR(2.0 * d * std::sin(t.Q[0] / 2.0 * pi / 180.0), 1.544390, 2e-6);
  // Integral of the peak part over a wide window equals I (pseudo-Voigt tails cut at 40 FWHM).
  double area = 0.0;
  const double step = 0.0005;
  for (double x = 25.0; x <= 36.0; x += step) {
    float yy = 0.0f, peaks = 0.0f;
    pt::Model_2Theta_Point(2, static_cast<float>(x), yy, s, false, &peaks);
    area += peaks * step;
  }
  EXPECT_NEAR(area, 1400.0, 1400.0 * 0.02);
}

TEST_F(PeakModelFixture, SymmetricDoubletEqualsAnIndependentPseudoVoigtSum) {
  // Reference values from a numpy transcription of the model in double
  // precision: area-normalised pseudo-Voigts eta L + (1 - eta) G, FWHM
  // sqrt((U tan + V) tan + W) + Z / cos + shift and eta0 + X 2theta + shift,
  // each taken at its own line (2theta2 = 2 asin(rho sin theta1)), intensities
  // I / (1 + R) and R I / (1 + R), on the straight background between nodes.
  struct Point {
    float x;
    double y, peaks;
  };
  const std::vector<Point> points = {
      {28.5f, 55.67487, 2.9476},    {29.8f, 180.1603, 120.3421},  {29.95f, 2457.608, 2396.972},
      {30.0f, 7461.811, 7400.902},  {30.05f, 4848.482, 4787.301}, {30.08f, 4214.827, 4153.481},
      {30.12f, 1722.363, 1660.799}, {30.2f, 293.2923, 231.2923},  {30.3f, 206.377, 145.127},
      {30.45f, 3325.822, 3265.697}, {30.5f, 1916.941, 1857.191},  {30.56f, 992.8588, 933.5588},
      {31.0f, 69.1514, 13.1514},    {32.5f, 46.15437, 1.404373}};
  LSQ_Parameter_Vector_Type s = cw_vector({"d", true, false, false, 0.5f, 0, 0, 0.3f});
  int i = 1;
  for (const Point& p : points) {
    SCOPED_TRACE(p.x);
    float y = 0.0f, peaks = 0.0f;
    pt::Model_2Theta_Point(i++, p.x, y, s, false, &peaks);
    // Widths near 0.08 degrees: a float step of x moves the flanks by 1e-4.
    EXPECT_NEAR(y, p.y, 3e-4 * p.y);
    EXPECT_NEAR(peaks, p.peaks, 3e-4 * p.peaks + 1e-4);
  }
}

TEST_F(PeakModelFixture, BackgroundUsesTheBracketingNodes) {
  const std::vector<float> pos = {10.0f, 20.0f, 30.0f, 40.0f};
  const std::vector<float> h = {100.0f, 80.0f, 60.0f, 90.0f};
  struct Row {
    float x;
    int j;
    float B;
  };
  for (const Row& r : std::vector<Row>{{10.0f, 0, 100.0f},
                                       {15.0f, 0, 90.0f},
                                       {20.0f, 0, 80.0f},  // an inner node belongs to the lower interval
                                       {35.0f, 2, 75.0f},
                                       {45.0f, 2, 105.0f},  // beyond the last node: the last interval extended
                                       {5.0f, 0, 110.0f}}) {
    SCOPED_TRACE(r.x);
    const pt::Background_Piece b = pt::Background_At(r.x, pos, h);
    EXPECT_EQ(b.j, r.j);
    EXPECT_NEAR(b.B, r.B, 1e-4f);
  }
  EXPECT_FLOAT_EQ(pt::Background_At(3.0f, std::vector<float>{5.0f}, std::vector<float>{7.0f}).B, 7.0f);
  EXPECT_EQ(pt::Background_At(3.0f, {}, {}).j, -1);
}

TEST_F(PeakModelFixture, NoPeaksGivesTheBackgroundAndOnlyItsDerivatives) {
  pt::Peak_Fit_Data().Nbac = 2;
  pt::Background_Points().Position[0] = 10.0f;
  pt::Background_Points().Position[1] = 20.0f;
  LSQ_Parameter_Vector_Type s;
  s.n_par = 11;
  s.values[9] = 10.0f, s.values[10] = 30.0f;
  s.values[3] = 0.01f;
  float y = 0.0f;
  pt::Model_2Theta_Point(1, 12.5f, y, s, true);
  EXPECT_FLOAT_EQ(y, 15.0f);
  for (int q = 0; q < 9; ++q) EXPECT_EQ(s.derivs[static_cast<std::size_t>(q)], 0.0f) << q;
  EXPECT_FLOAT_EQ(s.derivs[9], 0.75f);
  EXPECT_FLOAT_EQ(s.derivs[10], 0.25f);
  EXPECT_EQ(pt::CW_Model_Peak_Count(11, 2), 0);
  EXPECT_EQ(pt::CW_Model_Peak_Count(15, 2), 1);
  EXPECT_EQ(pt::CW_Model_Peak_Count(9 + 2 + 4 * 400, 2), pt::kModelPeakTable);
  EXPECT_EQ(pt::TOF_Model_Peak_Count(6 + 2 + 6 * 3, 2), 3);
}

struct TofCase {
  std::string name;
  float eta0;
  float eta_shift;
  bool expect_lorentzian;
};
void PrintTo(const TofCase& c, std::ostream* os) { *os << c.name; }

class TofModelDerivatives : public ::testing::TestWithParam<TofCase> {
 protected:
  void SetUp() override { reset_all(); }
};

LSQ_Parameter_Vector_Type tof_vector(const TofCase& c) {
  pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
  fd.Nbac = 3;
  fd.d2tof = 6000.0f;
  auto& bp = pt::Background_Points();
  bp.Position[0] = 9700.0f, bp.Position[1] = 10030.0f, bp.Position[2] = 10400.0f;
  LSQ_Parameter_Vector_Type s;
  const std::vector<float> v = {0.2f,    0.05f,   2.0f,   30.0f, 8.0f,  c.eta0,
                                40.0f,   55.0f,   35.0f,
                                10000.0f, 20000.0f, 3.0f, 0.01f, 0.004f, c.eta_shift,
                                10080.0f, 9000.0f,  -2.0f, -0.02f, 0.003f, 0.0f};
  s.n_par = static_cast<int>(v.size());
  std::copy(v.begin(), v.end(), s.values.begin());
  return s;
}

float tof_value(LSQ_Parameter_Vector_Type s, float x) {
  float y = 0.0f;
  pt::Model_TOF_Point(1, x, y, s, false);
  return y;
}

TEST_P(TofModelDerivatives, AnalyticEqualsCentralDifferences) {
  const TofCase& c = GetParam();
  LSQ_Parameter_Vector_Type s = tof_vector(c);
  for (float x : {9800.0f, 9985.0f, 10003.0f, 10030.0f, 10060.0f, 10090.0f, 10150.0f}) {
    float y = 0.0f;
    LSQ_Parameter_Vector_Type a = s;
    pt::Model_TOF_Point(1, x, y, a, true);
    EXPECT_EQ(pt::TOF_Model().Lorentzian, c.expect_lorentzian);
    for (int q = 0; q < s.n_par; ++q) {
      const bool eta_param = q == 5 || q == 9 + 5 || q == 9 + 6 + 5;
      // A step in eta switches the Lorentzian part on; checked only where it is on.
      if (eta_param && !c.expect_lorentzian) continue;
      SCOPED_TRACE("x=" + std::to_string(x) + " parameter " + std::to_string(q + 1));
      const float v0 = s.values[static_cast<std::size_t>(q)];
      const bool position = q == 9 || q == 15;
      const float h = position ? 0.05f : std::max(std::abs(v0) * 1e-3f, 2e-4f);
      LSQ_Parameter_Vector_Type p = s, m = s;
      p.values[static_cast<std::size_t>(q)] = v0 + h;
      m.values[static_cast<std::size_t>(q)] = v0 - h;
      const double fd = (static_cast<double>(tof_value(p, x)) - tof_value(m, x)) / (2.0 * h);
      const double an = a.derivs[static_cast<std::size_t>(q)];
      const double tol = 3e-2 * std::abs(fd) + 40.0 * 1.2e-7 * std::abs(y) / h;
      EXPECT_NEAR(an, fd, tol);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PeakModels, TofModelDerivatives,
                         ::testing::ValuesIn(std::vector<TofCase>{{"GaussianOnly", 0.0f, 0.0f, false},
                                                                  {"LorentzianSwitchGlobal", 0.3f, 0.0f, true},
                                                                  {"LorentzianSwitchOneShift", 0.0f, 0.2f, true}}),
                         [](const auto& tp) { return tp.param.name; });

TEST_F(PeakModelFixture, TofValuesEqualANumericalConvolution) {
  // Reference values: scipy quad of the normalised back-to-back exponentials
  // (rise alpha, decay beta) against a Gaussian, or a pseudo-Voigt with eta
  // 0.3, of FWHM 2.35482 sqrt(S2 d^4 + S1 d^2 + S0 + shift), d = P / C, on the
  // straight background; both peaks of the vector overlap near 10030.
  struct Point {
    float x;
    double gaussian, pseudo_voigt;
  };
  const std::vector<Point> points = {
      {9900.0f, 49.09092, 51.29764},  {9980.0f, 128.3819, 135.8604},  {9995.0f, 393.0722, 366.5937},
      {10003.0f, 505.1836, 465.6253}, {10008.0f, 511.3924, 470.4488}, {10030.0f, 253.7052, 249.5818},
      {10060.0f, 130.9664, 138.7853}, {10080.0f, 256.1168, 243.8429}, {10085.0f, 266.9937, 252.4303},
      {10150.0f, 59.2963, 62.87688},  {10300.0f, 40.40919, 40.95432}};
  for (const bool lorentzian : {false, true}) {
    SCOPED_TRACE(lorentzian ? "pseudo-Voigt" : "Gaussian");
    LSQ_Parameter_Vector_Type s = tof_vector({"v", lorentzian ? 0.3f : 0.0f, 0.0f, lorentzian});
    int i = 1;
    for (const Point& p : points) {
      SCOPED_TRACE(p.x);
      float y = 0.0f;
      pt::Model_TOF_Point(i++, p.x, y, s, false);
      const double ref = lorentzian ? p.pseudo_voigt : p.gaussian;
      EXPECT_NEAR(y, ref, 2e-5 * ref);
    }
  }
}

TEST_F(PeakModelFixture, TofCodedEtaSwitchesTheLorentzianOn) {
  LSQ_Parameter_Vector_Type s = tof_vector({"g", 0.0f, 0.0f, false});
  float y = 0.0f;
  pt::Model_TOF_Point(1, 10000.0f, y, s, false);
  EXPECT_FALSE(pt::TOF_Model().Lorentzian);
  s.codes[5] = 1;
  pt::Model_TOF_Point(1, 10000.0f, y, s, false);
  EXPECT_TRUE(pt::TOF_Model().Lorentzian);
  // Variance law: S2 d^4 + S1 d^2 + S0 with d = P / C.
  const double d = 10000.0 / 6000.0;
  EXPECT_NEAR(pt::TOF_Model().V[0], 2.0 * d * d * d * d + 30.0 * d * d + 8.0, 1e-3);
}

}  // namespace
