// Distances, angles, torsions, wrapping and reduction: the worked examples,
// identities (fractional angle under GD = Cartesian angle) and degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crystal/geometry.h"
#include "test_geometry_support.h"

namespace tavelox::geometry {
namespace {

// Each test feeds literal inputs to the geometry functions and compares the result with a value
// worked out by hand, within a small tolerance, or exactly where degenerate input must give a
// plain zero. Cells come from make_cell, and one cell's metric GD is played against its Cartesian
// matrix Cr_Orth_cel. The tests share no fixture and can run in any order. The last one sets and
// clears the Geometry_Error flag and text that outlive a call.
constexpr float kPi = 3.14159265f;

TEST(GeometryTorsion, SignConventionAndPlanarCases) {
  // The middle bond runs along +z, so the torsion can be read from azimuths in the xy plane: p1
  // sits at 0, a fourth point at +60 gives -60, and its mirror image at -60 gives +60.
  const Vec3<float> p1{1, 0, 0}, p2{0, 0, 0}, p3{0, 0, 1};
  const float c60 = 0.5f, s60 = std::sqrt(3.0f) / 2.0f;
  EXPECT_NEAR(Torsion_Angle_4Points(p1, p2, p3, {c60, s60, 1}), -60.0f, 1e-3f);
  EXPECT_NEAR(Torsion_Angle_4Points(p1, p2, p3, {c60, -s60, 1}), 60.0f, 1e-3f);
  // The trans arrangement must come out as -180; +180 is the same geometry but would miss the
  // tolerance by 360.
  EXPECT_NEAR(Torsion_Angle_4Points(p1, p2, p3, {-1, 0, 1}), -180.0f, 1e-3f);
  EXPECT_NEAR(Torsion_Angle_4Points(p1, p2, p3, {1, 0, 1}), 0.0f, 1e-3f);
  // The three-vector form starts from the bond vectors.
  EXPECT_NEAR(Torsion_Angle_3Vectors({-1, 0, 0}, {0, 0, 1}, {c60, s60, 0}), -60.0f, 1e-3f);
}

TEST(GeometryTorsion, DegenerateArrangementsGiveZero) {
  EXPECT_EQ(Torsion_Angle_4Points({1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 1}), 0.0f);   // p2 = p3
  EXPECT_EQ(Torsion_Angle_4Points({0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}), 0.0f);  // p1 p2 p3 collinear
}

TEST(GeometryAngle, PlainMetricAndDegenerate) {
  const std::vector<float> x{1, 0, 0}, y{0, 1, 0}, x2{2, 0, 0}, z0{0, 0, 0};
  EXPECT_NEAR(Angle_Vectors_Metric_R(x, y), 90.0f, 1e-4f);
  EXPECT_NEAR(Angle_Vectors_Metric_R(x, x2), 0.0f, 1e-3f);
  // A zero vector has no direction, so the result is defined as exactly 0, the same value that
  // parallel vectors give; a caller cannot tell the two apart.
  EXPECT_EQ(Angle_Vectors_Metric_R(x, z0), 0.0f);
  EXPECT_EQ(Angle_Vectors_Metric_R(x, std::vector<float>{1, 0}), 0.0f);  // unequal lengths
  const std::vector<int> ix{1, 0, 0}, iy{0, 1, 0};
  EXPECT_NEAR(Angle_Vectors_Metric_I(ix, iy), 90.0f, 1e-4f);

  const cell::Cell_Type hex = testing::make_cell({3, 3, 5}, {90, 90, 120});
  // Under the metric, a.b = 3 * 3 * cos(120) = -4.5, and dividing by the lengths 3 * 3 gives -0.5,
  // hence 120 degrees where the plain form gives 90.
  EXPECT_NEAR(Angle_Vectors_Metric_R(Vec3<float>{1, 0, 0}, Vec3<float>{0, 1, 0}, hex.GD), 120.0f, 1e-3f);
  EXPECT_NEAR(Angle_Vectors_Metric_I(Vec3<int>{1, 0, 0}, Vec3<int>{0, 1, 0}, hex.GD), 120.0f, 1e-3f);
  Matrix<float> g(3, 3);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) g(i, j) = hex.GD[i][j];
  EXPECT_NEAR(Angle_Vectors_Metric_R(x, y, g), 120.0f, 1e-3f);
  EXPECT_EQ(Angle_Vectors_Metric_R(x, y, Matrix<float>(2, 2, 1.0f)), 0.0f);  // metric of the wrong shape
}

TEST(GeometryAngle, FractionalUnderGdEqualsCartesian) {
  // All three cell angles differ from 90, so each off-diagonal term of GD contributes and a
  // dropped one would show.
  const cell::Cell_Type c = testing::make_cell({5.1f, 6.2f, 7.3f}, {82, 101.5f, 97});
  const Vec3<float> u{0.3f, -0.2f, 0.5f}, v{-0.1f, 0.4f, 0.25f};
  const auto cart = [&c](const Vec3<float>& f) {
    Vec3<float> r{};
    for (int i = 0; i < 3; ++i)
      r[i] = c.Cr_Orth_cel[i][0] * f[0] + c.Cr_Orth_cel[i][1] * f[1] + c.Cr_Orth_cel[i][2] * f[2];
    return r;
  };
  const Vec3<float> cu = cart(u), cv = cart(v);
  EXPECT_NEAR(Angle_Vectors_Metric_R(u, v, c.GD),
              Angle_Vectors_Metric_R(std::span<const float>(cu), std::span<const float>(cv)), 2e-3f);
}

TEST(GeometryWrap, Table) {
  struct Case {
    float x, want;
  };
  // One full turn is taken off or added: 7 - 2 pi = 0.717, while 3 lies below pi and stays as it
  // is.
  for (const Case& c : {Case{1.5f * kPi, -0.5f * kPi}, Case{-1.5f * kPi, 0.5f * kPi}, Case{0.0f, 0.0f},
                        Case{3.0f, 3.0f}, Case{7.0f, 7.0f - 2.0f * kPi}}) {
    SCOPED_TRACE(c.x);
    EXPECT_NEAR(Wrap_Angle_Rad(c.x), c.want, 2e-6f);
  }
  const std::vector<float> in{1.5f * kPi, 0.25f};
  const std::vector<float> out = Wrap_Angles_Rad(in);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(out[0], -0.5f * kPi, 2e-6f);
  EXPECT_NEAR(out[1], 0.25f, 1e-7f);
}

TEST(GeometryReduce, Table) {
  struct Case {
    float x, want;
  };
  // The interval is half open: 1 must become 0, and a negative value moves up, -0.25 + 1 = 0.75.
  for (const Case& c : {Case{-0.25f, 0.75f}, Case{1.0f, 0.0f}, Case{2.3f, 0.3f}, Case{0.0f, 0.0f}}) {
    SCOPED_TRACE(c.x);
    EXPECT_NEAR(Reduce_To_Unit_Interval(c.x), c.want, 2e-6f);
  }
  const std::vector<float> r = Reduce_To_Unit_Interval_Array(std::vector<float>{-0.25f, 2.3f});
  EXPECT_NEAR(r[0], 0.75f, 1e-6f);
  EXPECT_NEAR(r[1], 0.3f, 2e-6f);
}

TEST(GeometryDistance, FractionalCartesianSpherical) {
  const cell::Cell_Type c = testing::make_cell({5.1f, 6.2f, 7.3f}, {82, 101.5f, 97});
  // A step of one along a single axis has that cell edge as its length, whatever the cell angles
  // are.
  EXPECT_NEAR(Distance_Fractional({0, 0, 0}, {1, 0, 0}, c), 5.1f, 1e-5f);
  EXPECT_NEAR(Distance_Fractional({0, 0, 0}, {0, 0, 1}, c), 7.3f, 1e-5f);
  EXPECT_NEAR(Distance_Fractional_dp({0, 0, 0}, {0, 1, 0}, c), 6.2, 1e-5);
  // |a + b|^2 = a^2 + b^2 + 2ab cos(gamma).
  const double ab = std::sqrt(5.1 * 5.1 + 6.2 * 6.2 + 2 * 5.1 * 6.2 * std::cos(97.0 * 3.141592653589793 / 180.0));
  // About 7.53 A here; with gamma taken as 90 it would be 8.03, so the cross term is really
  // tested.
  EXPECT_NEAR(Distance_Fractional_dp({0, 0, 0}, {1, 1, 0}, c), ab, 1e-5);

  EXPECT_NEAR(Distance_Cart_Or_Spherical({0, 0, 0}, {3, 4, 0}), 5.0f, 1e-6f);
  EXPECT_NEAR(Distance_Cart_Or_Spherical({0, 0, 0}, {3, 4, 0}, "c"), 5.0f, 1e-6f);
  // Both points lie at radius 1 and 90 degrees apart as seen from the origin, so the chord is
  // sqrt(2). The same points under an unknown system letter give 0, not an error value.
  EXPECT_NEAR(Distance_Cart_Or_Spherical({1, 90, 0}, {1, 90, 90}, "S"), std::sqrt(2.0f), 1e-6f);
  EXPECT_EQ(Distance_Cart_Or_Spherical({1, 90, 0}, {1, 90, 90}, "x"), 0.0f);
}

TEST(GeometryErrorState, ClearResets) {
  set_error(Geometry_Error, Geometry_Error_Text, "something");
  Clear_Error_Geometry();
  EXPECT_FALSE(Geometry_Error);
  EXPECT_TRUE(Geometry_Error_Text.blank());
}

}  // namespace
}  // namespace tavelox::geometry
