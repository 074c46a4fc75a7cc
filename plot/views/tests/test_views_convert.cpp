// The x-space converters: single values against the committed reference
// table (Bragg's law, numpy's roots of the TOF quadratic) and at the ends of
// their ranges, every chain there and back returning points, reflections
// and region limits, points staying increasing with y and sigma carried
// along, regions keeping low < high, and the deletion of invalid regions
// with its message.
#include <cmath>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/ui_headless.h"
#include "plot/views/views_convert.h"

namespace plot::views {
namespace {

namespace ui = platform::ui;

struct Reference {
  std::string kind;
  double value, p1, p2, expected;
};

std::vector<Reference> references() {
  std::vector<Reference> out;
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/converter_references.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    Reference r;
    s >> r.kind >> r.value >> r.p1 >> r.p2 >> r.expected;
    if (s) out.push_back(r);
  }
  return out;
}

TEST(ViewsConvert, SingleValuesMatchTheReferenceTable) {
  const std::vector<Reference> refs = references();
  ASSERT_GE(refs.size(), 50u);
  for (const Reference& r : refs) {
    SCOPED_TRACE(r.kind + " " + std::to_string(r.value) + " " + std::to_string(r.p1) + " " + std::to_string(r.p2));
    const float v = static_cast<float>(r.value), a = static_cast<float>(r.p1), b = static_cast<float>(r.p2);
    if (r.kind == "2theta") {
      EXPECT_NEAR(TwoTheta_To_D(v, a), r.expected, 1e-6 * r.expected);
      EXPECT_NEAR(D_To_TwoTheta(TwoTheta_To_D(v, a), a), r.value, 2e-6 * r.value);
    } else {
      EXPECT_NEAR(Tof_To_D(v, a, b), r.expected, 1e-6 * r.expected);
      // TOF -> d -> TOF is the identity within single precision.
      EXPECT_NEAR(D_To_Tof(Tof_To_D(v, a, b), a, b), r.value, 1e-6 * r.value);
    }
  }
}

TEST(ViewsConvert, KnownValues) {
  EXPECT_NEAR(TwoTheta_To_D(30.0f, 1.5406f), 2.976211f, 2e-6f);
  EXPECT_FLOAT_EQ(Tof_To_D(20000.0f, 10000.0f, 0.0f), 2.0f);
  EXPECT_FLOAT_EQ(D_To_Tof(2.0f, 100.0f, 1.0f), 204.0f);
  EXPECT_FLOAT_EQ(Tof_To_D(204.0f, 100.0f, 1.0f), 2.0f);
  // The typical calibration: 20040 is d = 2.000, not 2.004.
  EXPECT_FLOAT_EQ(D_To_Tof(2.0f, 10000.0f, 10.0f), 20040.0f);
  EXPECT_NEAR(Tof_To_D(20040.0f, 10000.0f, 10.0f), 2.0f, 1e-6f);
}

// The ends of the ranges, with numpy's values: back-scattering and grazing
// angles, an arcsine argument above 1 (180 degrees), and TOF calibrations
// that are purely quadratic, dominated by dtt2, negative with two positive
// roots (the smaller is the reflection's d) or nearly linear.
TEST(ViewsConvert, SingleValuesAtTheEndsOfTheirRanges) {
  struct Edge {
    const char* what;
    float value, p1, p2;
    double expected;
  };
  const Edge cases[] = {
      {"2theta 180", 180.0f, 1.5406f, 0, 0.7703},
      {"2theta 0.05", 0.05f, 1.5406f, 0, 1765.3976143748905},
      {"2theta 175 Cr", 175.0f, 2.28988f, 0, 1.1460307673508916},
      {"2theta 1 Ag", 1.0f, 0.5594f, 0, 32.05166587039245},
      {"d below lambda/2", 0.5f, 1.5406f, 0, 180.0},
      {"d 100", 100.0f, 1.5406f, 0, 0.8827075087448465},
      {"d 0.3 Ag", 0.3f, 0.55942f, 0, 137.6135852762468},
      {"tof dtt1 0", 20000.0f, 0.0f, 5000.0f, 2.0},
      {"tof dtt2 large", 4200.0f, 100.0f, 1000.0f, 2.0},
      {"tof dtt2 negative", 3e5f, 20000.0f, -0.5f, 15.0056292},
      {"tof dtt2 tiny", 1000.0f, 1e4f, 1e-3f, 0.099999999},
  };
  for (const Edge& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string w = c.what;
    const float got = w.rfind("2theta", 0) == 0 ? TwoTheta_To_D(c.value, c.p1)
                      : w.rfind("d ", 0) == 0   ? D_To_TwoTheta(c.value, c.p1)
                                                : Tof_To_D(c.value, c.p1, c.p2);
    EXPECT_NEAR(got, c.expected, 2e-6 * c.expected);
  }
}

// A small profile of one slot.
struct Slot {
  Pattern p;
  Prf_Record r;
};

Slot slot(std::vector<float> x, float c0, float c1) {
  Slot s;
  s.p.X = x;
  s.p.Npts = static_cast<int>(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    s.p.Y.push_back(10.0f + static_cast<float>(i));
    s.p.Sigma.push_back(100.0f + static_cast<float>(i));
  }
  s.p.Sigma_Allocated = true;
  s.p.Conversion[0] = c0;
  s.p.Conversion[1] = c1;
  s.r.Filename = "slot.prf";
  s.r.Nref = 2;
  s.r.Refl_Pos = {x[1], x[2]};
  s.r.Nexcl = 1;
  s.r.Excl_Min[0] = x[1];
  s.r.Excl_Max[0] = x[2];
  return s;
}

using Conv = void (*)(Pattern&, Prf_Record&);
struct Chain_Case {
  const char* name;
  std::vector<float> x;
  float c0, c1;
  std::vector<Conv> there;
  std::vector<Conv> back;
};
void PrintTo(const Chain_Case& c, std::ostream* os) { *os << c.name; }

class ViewsConvertChain : public ::testing::TestWithParam<Chain_Case> {};

TEST_P(ViewsConvertChain, ThereAndBackReturnsPointsMarkersAndRegions) {
  const Chain_Case& c = GetParam();
  ui::HeadlessBackend kit;
  ui::ScopedBackend use(kit);
  Slot s = slot(c.x, c.c0, c.c1);
  const Slot before = s;
  for (Conv f : c.there) {
    f(s.p, s.r);
    // Increasing points, low < high, limits over the points.
    for (int i = 1; i < s.p.Npts; ++i) EXPECT_LT(s.p.X[static_cast<std::size_t>(i - 1)], s.p.X[static_cast<std::size_t>(i)]);
    EXPECT_LT(s.r.Excl_Min[0], s.r.Excl_Max[0]);
    EXPECT_EQ(s.p.X_Min, s.p.X.front());
    EXPECT_EQ(s.p.X_Max, s.p.X.back());
  }
  for (Conv f : c.back) f(s.p, s.r);
  ASSERT_EQ(s.p.Npts, before.p.Npts);
  for (std::size_t i = 0; i < before.p.X.size(); ++i) {
    EXPECT_NEAR(s.p.X[i], before.p.X[i], 2e-6 * std::fabs(before.p.X[i])) << i;
    EXPECT_EQ(s.p.Y[i], before.p.Y[i]) << i;
    EXPECT_EQ(s.p.Sigma[i], before.p.Sigma[i]) << i;
  }
  for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(s.r.Refl_Pos[i], before.r.Refl_Pos[i], 2e-6 * before.r.Refl_Pos[i]);
  ASSERT_EQ(s.r.Nexcl, 1);
  EXPECT_NEAR(s.r.Excl_Min[0], before.r.Excl_Min[0], 2e-6 * before.r.Excl_Min[0]);
  EXPECT_NEAR(s.r.Excl_Max[0], before.r.Excl_Max[0], 2e-6 * before.r.Excl_Max[0]);
  EXPECT_TRUE(kit.transcript().empty()) << kit.transcript_text();
}

INSTANTIATE_TEST_SUITE_P(
    Chains, ViewsConvertChain,
    ::testing::Values(
        Chain_Case{"TwoThetaD", {10, 20, 30, 40}, 1.5406f, 0, {TwoTheta_To_Dspace}, {Dspace_To_TwoTheta}},
        Chain_Case{"TwoThetaQ", {10, 20, 30, 40}, 1.5406f, 0, {TwoTheta_To_Dspace, Dspace_To_Qspace},
                   {Qspace_To_Dspace, Dspace_To_TwoTheta}},
        Chain_Case{"TwoThetaS", {10, 20, 30, 40}, 1.5406f, 0, {TwoTheta_To_Dspace, Dspace_To_Sspace},
                   {Sspace_To_Dspace, Dspace_To_TwoTheta}},
        Chain_Case{"TofDPlus", {8000, 12000, 20040, 40000}, 10000.0f, 10.0f, {TOF_To_Dspace}, {Dspace_To_TOF}},
        Chain_Case{"TofDMinus", {8000, 12000, 20040, 40000}, 5000.0f, -10.0f, {TOF_To_Dspace}, {Dspace_To_TOF}},
        Chain_Case{"TofQ", {8000, 12000, 20040, 40000}, 7412.3f, -2.1f, {TOF_To_Dspace, Dspace_To_Qspace},
                   {Qspace_To_Dspace, Dspace_To_TOF}},
        Chain_Case{"DS", {1, 2, 4, 8}, 0, 0, {Dspace_To_Sspace}, {Sspace_To_Dspace}},
        Chain_Case{"DQ", {1, 2, 4, 8}, 0, 0, {Dspace_To_Qspace}, {Qspace_To_Dspace}},
        Chain_Case{"QS", {1, 2, 4, 8}, 0, 0, {Qspace_To_Sspace}, {Sspace_To_Qspace}},
        Chain_Case{"DTwoTheta", {1.2f, 1.5f, 2.0f, 3.0f}, 1.5406f, 0, {Dspace_To_TwoTheta}, {TwoTheta_To_Dspace}},
        Chain_Case{"DTof", {1.2f, 1.5f, 2.0f, 3.0f}, 10000.0f, 10.0f, {Dspace_To_TOF}, {TOF_To_Dspace}}),
    [](const ::testing::TestParamInfo<Chain_Case>& i) { return std::string(i.param.name); });

TEST(ViewsConvert, DToSReversesPointsAndSwapsRegions) {
  Slot s = slot({1, 2, 4}, 0, 0);
  s.r.Excl_Min[0] = 5;
  s.r.Excl_Max[0] = 10;
  s.r.Refl_Pos = {1, 4};
  Dspace_To_Sspace(s.p, s.r);
  EXPECT_EQ(s.p.X, (std::vector<float>{0.25f, 0.5f, 1.0f}));
  EXPECT_EQ(s.p.Y, (std::vector<float>{12, 11, 10}));
  EXPECT_EQ(s.p.Sigma, (std::vector<float>{102, 101, 100}));
  EXPECT_EQ(s.p.X_Min, 0.25f);
  EXPECT_EQ(s.p.X_Max, 1.0f);
  EXPECT_FLOAT_EQ(s.r.Excl_Min[0], 0.1f);
  EXPECT_FLOAT_EQ(s.r.Excl_Max[0], 0.2f);
  // Reflections keep their indices.
  EXPECT_EQ(s.r.Refl_Pos, (std::vector<float>{1.0f, 0.25f}));
  // Without sigma allocated the array stays.
  Slot t = slot({1, 2, 4}, 0, 0);
  t.p.Sigma_Allocated = false;
  Dspace_To_Qspace(t.p, t.r);
  EXPECT_EQ(t.p.Sigma, (std::vector<float>{100, 101, 102}));
  EXPECT_FLOAT_EQ(t.p.X[1], 3.1415927f);
}

// A refinement's profile keeps its calculated curve, background and point
// flags with their points through a reversing conversion: each point's
// values stay together, so the difference curve is still Y - Ycalc at it.
TEST(ViewsConvert, ReversedPointsKeepTheirCalculatedCurveAndBackground) {
  Slot s = slot({20, 30, 40}, 1.5406f, 0);
  s.p.Ycalc = {9, 19, 29};
  s.p.Bgr = {1, 2, 3};
  s.p.Point_Status = {0, 1, 0};
  s.p.Ycalc_Allocated = s.p.Bgr_Allocated = s.p.Status_Allocated = true;
  const std::vector<float> x0 = s.p.X, y0 = s.p.Y;
  TwoTheta_To_Dspace(s.p, s.r);
  // d = lambda / (2 sin theta) decreases with 2theta: the point of 40 degrees first.
  ASSERT_FLOAT_EQ(s.p.X[0], 1.5406f / (2.0f * std::sin(20.0f * 3.14159265f / 180.0f)));
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t j = 2 - i;
    EXPECT_EQ(s.p.Y[i], y0[j]) << i;
    EXPECT_EQ(s.p.Ycalc[i], 9.0f + 10.0f * static_cast<float>(j)) << i;
    EXPECT_EQ(s.p.Bgr[i], 1.0f + static_cast<float>(j)) << i;
    EXPECT_EQ(s.p.Point_Status[i], j == 1 ? 1 : 0) << i;
  }
  Dspace_To_TwoTheta(s.p, s.r);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(s.p.X[i], x0[i], 1e-3f) << i;
    EXPECT_EQ(s.p.Ycalc[i], 9.0f + 10.0f * static_cast<float>(i)) << i;
    EXPECT_EQ(s.p.Bgr[i], 1.0f + static_cast<float>(i)) << i;
  }
}

TEST(ViewsConvert, InvalidRegionsAreReportedAndDeleted) {
  ui::HeadlessBackend kit;
  ui::ScopedBackend use(kit);
  Slot s = slot({0, 10, 20, 30}, 1.5406f, 0);
  s.r.Nexcl = 3;
  s.r.Excl_Min = {};
  s.r.Excl_Max = {};
  s.r.Excl_Min[0] = 12;
  s.r.Excl_Max[0] = 14;
  s.r.Excl_Min[1] = 0;
  s.r.Excl_Max[1] = 5;
  s.r.Excl_Min[2] = 25;
  s.r.Excl_Max[2] = 28;
  TwoTheta_To_Dspace(s.p, s.r);
  ASSERT_EQ(s.r.Nexcl, 2);
  EXPECT_FLOAT_EQ(s.r.Excl_Min[0], TwoTheta_To_D(14, 1.5406f));
  EXPECT_FLOAT_EQ(s.r.Excl_Min[1], TwoTheta_To_D(28, 1.5406f));
  EXPECT_NE(kit.transcript_text().find("The excluded region No.   2 of\\rslot.prf contains an invalid value.\\r"
                                       "This excluded region will be deleted"),
            std::string::npos)
      << kit.transcript_text();
  // The point at 2theta 0 took the d of the point after it: the two largest
  // d values are equal, and all are finite.
  EXPECT_EQ(s.p.X[3], s.p.X[2]);
  for (float x : s.p.X) EXPECT_TRUE(std::isfinite(x));
}

}  // namespace
}  // namespace plot::views
