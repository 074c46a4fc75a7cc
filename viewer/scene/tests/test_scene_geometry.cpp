// Vector functions, quaternions, the trackball and the element table.
#include <gtest/gtest.h>

#include <cmath>

#include "viewer/scene/scene_elements.h"
#include "viewer/scene/scene_geometry.h"
#include "test_scene_support.h"

using namespace zenthrop::viewer;
using viewer_scene_test::fixture_rows;
using viewer_scene_test::numbers;

namespace {

// Checks the geometry functions and the element lookup against values worked out by hand and, for
// quaternions, against rows of a fixture file. Tables of named cases drive the vector angles and
// the elements, with one test body per table; the rest are single tests. The trackball tests chain
// the functions as a mouse drag does: window points become ball points, two of these a rotation,
// and the rotations multiply into an orientation. Inputs without a direction, such as zero vectors
// or opposite points, must give defined results and not NaN.
struct Angles_Case {
  const char* name;
  Vec3 v;
  Vec3 expected;
};

// GoogleTest finds this overload by the argument's namespace and prints the case name in its
// messages instead of the bytes of the struct.
void PrintTo(const Angles_Case& c, std::ostream* os) { *os << c.name; }

class SceneVectorAngles : public ::testing::TestWithParam<Angles_Case> {};

TEST_P(SceneVectorAngles, LengthAzimuthElevation) {
  const Vec3 got = Vector_Angles(GetParam().v);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], GetParam().expected[i], 1e-4) << i;
}

// The expected triple is length, azimuth and elevation in degrees. On the z axis the azimuth is 0,
// and the zero vector is given elevation 90. In the diagonal case the horizontal part and z are
// both sqrt(2), hence length 2 and elevation 45.
INSTANTIATE_TEST_SUITE_P(Table, SceneVectorAngles,
                         ::testing::Values(Angles_Case{"up_two", {0, 0, 2}, {2, 0, 90}},
                                           Angles_Case{"down", {0, 0, -1}, {1, 0, -90}},
                                           Angles_Case{"along_y", {0, 1, 0}, {1, 90, 0}},
                                           Angles_Case{"minus_x", {-1, 0, 0}, {1, 180, 0}},
                                           Angles_Case{"zero", {0, 0, 0}, {0, 0, 90}},
                                           Angles_Case{"diagonal", {1, 1, std::sqrt(2.0)}, {2, 45, 45}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SceneVectors, CrossDotLengthAndZeroUnitVector) {
  EXPECT_EQ(Cross_Product({1, 0, 0}, {0, 1, 0}), (Vec3{0, 0, 1}));
  EXPECT_EQ(Cross_Product({0, 1, 0}, {1, 0, 0}), (Vec3{0, 0, -1}));
  // 4 - 10 + 18 = 12; the length below is the root of 9 + 16 + 144 = 169.
  EXPECT_DOUBLE_EQ(Dot_Product({1, 2, 3}, {4, -5, 6}), 12.0);
  EXPECT_DOUBLE_EQ(Vector_Length({3, 4, 12}), 13.0);
  const Vec3 u = Unit_Vector({0, 3, 4});
  EXPECT_NEAR(u[1], 0.6, 1e-15);
  EXPECT_NEAR(u[2], 0.8, 1e-15);
  // The zero vector has no direction: zero, never NaN.
  EXPECT_EQ(Unit_Vector({0, 0, 0}), (Vec3{0, 0, 0}));
}

// Products, matrices and axis-angle against scipy's Rotation (converted to
// scalar first by the generator).
TEST(SceneQuaternions, AgreeWithIndependentRotations) {
  const auto rows = fixture_rows("rotations.txt");
  // Without this an empty fixture would pass, as the loop would not run at all.
  ASSERT_FALSE(rows.empty());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    // A row holds four groups: p and q (eight numbers), their product, the 3x3 matrix of p by
    // rows, and the angle of p followed by its axis.
    const auto pq = numbers(rows[r][0]);
    const auto prod = numbers(rows[r][1]);
    const auto mat = numbers(rows[r][2]);
    const auto rot = numbers(rows[r][3]);
    const Quaternion p{pq[0], pq[1], pq[2], pq[3]}, q{pq[4], pq[5], pq[6], pq[7]};
    const Quaternion got = Quaternion_Product(p, q);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], prod[i], 1e-12);
    const Matrix4 m = Quaternion_To_Matrix(p);
    // The tested matrix is stored by columns in 4x4, the reference by rows in 3x3, hence the two
    // index formulas.
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) EXPECT_NEAR(m[row + 4 * col], mat[3 * row + col], 1e-12);
    EXPECT_DOUBLE_EQ(m[15], 1.0);
    Axis_Angle aa = Quaternion_To_Axis(p);
    // The reference angle is at most 180. A turn of 270 degrees about +z becomes 90 about -z, so
    // angle and axis have to change together.
    if (aa.angle > 180.0) {  // the same rotation the short way round
      aa.angle = 360.0 - aa.angle;
      for (double& v : aa.axis) v = -v;
    }
    EXPECT_NEAR(aa.angle, rot[0], 1e-9);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(aa.axis[i], rot[1 + i], 1e-9);
    // Round trip through the axis form and the vector rotation by the matrix.
    const Quaternion back = Quaternion_From_Axis(aa.angle, aa.axis);
    const Vec3 v{0.3, -1.2, 2.0};
    // The rotated vector is compared and not the quaternion itself, because q and -q are the same
    // rotation and the flip above can turn one into the other.
    const Vec3 rv = Rotate_Vector_Quaternion(back, v);
    for (int row = 0; row < 3; ++row)
      EXPECT_NEAR(rv[row], mat[3 * row] * v[0] + mat[3 * row + 1] * v[1] + mat[3 * row + 2] * v[2], 1e-10);
  }
}

TEST(SceneQuaternions, AxisFormEdgeCases) {
  const Axis_Angle none = Quaternion_To_Axis(kIdentityQuaternion);
  EXPECT_DOUBLE_EQ(none.angle, 0.0);
  EXPECT_EQ(none.axis, (Vec3{0, 0, 0}));
  EXPECT_EQ(Quaternion_From_Axis(0.0, {0, 0, 0}), kIdentityQuaternion);
  // An axis this short counts as no direction, so the 45 degrees are dropped.
  EXPECT_EQ(Quaternion_From_Axis(45.0, {0, 0, 1e-9}), kIdentityQuaternion);
  // The axis has length 2 and must be normalised: otherwise q[3] would be 2 sin 45, about 1.41,
  // and not sqrt(0.5).
  const Quaternion q = Quaternion_From_Axis(90.0, {0, 0, 2});
  EXPECT_NEAR(q[0], std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(q[3], std::sqrt(0.5), 1e-15);
  const Matrix4 m = Quaternion_To_Matrix(q);  // x goes to y
  EXPECT_NEAR(m[0], 0.0, 1e-15);
  EXPECT_NEAR(m[1], 1.0, 1e-15);
  // A scalar part just outside [-1, 1] by rounding gives no NaN angle.
  EXPECT_FALSE(std::isnan(Quaternion_To_Axis({1.0000001, 0, 0, 0}).angle));
}

TEST(SceneTrackball, PointsAreClampedOntoTheSphere) {
  EXPECT_EQ(Trackball_Point(50, 50, 100, 100), (Vec3{0, 0, 1}));
  // Window x from 0 to 100 maps to -1 to 1. Window y grows downwards while ball y grows upwards,
  // which is why y = 200 below ends at -1.
  EXPECT_EQ(Trackball_Point(100, 50, 100, 100), (Vec3{1, 0, 0}));
  const Vec3 out = Trackball_Point(-20, -20, 100, 100);  // clamped to (-1, 1), then onto the rim
  EXPECT_NEAR(out[0], -std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(out[1], std::sqrt(0.5), 1e-15);
  EXPECT_DOUBLE_EQ(out[2], 0.0);
  EXPECT_EQ(Trackball_Point(50, 200, 100, 100)[1], -1.0);
}

TEST(SceneTrackball, CentreToRightEdgeTurnsAboutTheVerticalAxis) {
  // The ball points are (0, 0, 1) and (1, 0, 0). Their cross product is +y, the expected axis, and
  // their distance is sqrt(2), the factor in the expected angle, which is larger than the 90
  // degrees between them.
  const Quaternion dq = Drag_Rotation(Trackball_Point(50, 50, 100, 100), Trackball_Point(100, 50, 100, 100));
  const Axis_Angle aa = Quaternion_To_Axis(dq);
  EXPECT_NEAR(aa.angle, 112.5 * std::sqrt(2.0), 1e-4);  // 159.1 degrees
  EXPECT_NEAR(aa.axis[0], 0.0, 1e-12);
  EXPECT_NEAR(aa.axis[1], 1.0, 1e-6);
  EXPECT_NEAR(aa.axis[2], 0.0, 1e-12);
}

TEST(SceneTrackball, EqualAndOppositePointsGiveNoRotation) {
  const Vec3 a = Trackball_Point(0, 50, 100, 100);    // (-1, 0, 0)
  const Vec3 b = Trackball_Point(100, 50, 100, 100);  // (1, 0, 0)
  EXPECT_EQ(Drag_Rotation(a, a), kIdentityQuaternion);
  // Opposite points have a zero cross product just as equal ones do, so there is no axis to turn
  // about.
  EXPECT_EQ(Drag_Rotation(a, b), kIdentityQuaternion);
  // A long drag of random steps keeps a finite unit orientation.
  Quaternion o = kIdentityQuaternion;
  Vec3 start = Trackball_Point(50, 50, 100, 100);
  for (int step = 0; step < 500; ++step) {
    // Both coordinates run from -20 to 119, so some points fall outside the 100 x 100 window and
    // are clamped.
    const Vec3 p = Trackball_Point((step * 37) % 140 - 20, (step * 53) % 140 - 20, 100, 100);
    // The new rotation multiplies from the left, so it is applied after the orientation reached so
    // far. Normalising at each step keeps rounding errors from building up over the 500 products.
    o = Normalised_Quaternion(Quaternion_Product(Drag_Rotation(start, p), o));
    start = p;
  }
  double n = 0;
  for (double v : o) {
    ASSERT_TRUE(std::isfinite(v));
    n += v * v;
  }
  EXPECT_NEAR(n, 1.0, 1e-12);
  EXPECT_EQ(Normalised_Quaternion({NAN, 0, 0, 0}), kIdentityQuaternion);
  EXPECT_EQ(Normalised_Quaternion({0, 0, 0, 0}), kIdentityQuaternion);
}

// The name is separate from the symbol because GoogleTest accepts no blanks in test names, while
// symbols are padded to two characters.
struct Element_Case {
  const char* name;
  const char* symbol;
  Colour colour;
  float radius;
};

void PrintTo(const Element_Case& c, std::ostream* os) { *os << c.name; }

class SceneElements : public ::testing::TestWithParam<Element_Case> {};

TEST_P(SceneElements, ColourAndRadius) {
  const Element_Case& c = GetParam();
  EXPECT_EQ(Element_Color(c.symbol), c.colour);
  EXPECT_FLOAT_EQ(Element_Radius(c.symbol), c.radius);
}

// Unknown symbols get this colour with radius 1.0. Neon shows that an element can have the grey
// colour and still a radius of its own.
constexpr Colour kGrey{0.5f, 0.5f, 0.5f, 1.0f};

// A symbol matches as two characters, with the second letter in either case but the first a
// capital: Fe and FE are found, fe and fE are not. A lone O without its blank is unknown, and Ho
// must not be taken for H.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneElements,
    ::testing::Values(Element_Case{"H", "H ", {0.8f, 0.8f, 0.8f, 1.0f}, 0.37f},
                      Element_Case{"h_lower", "h ", kGrey, 1.0f},
                      Element_Case{"Fe", "Fe", {0.62f, 0.31f, 0.01f, 1.0f}, 0.75f},
                      Element_Case{"FE_capitals", "FE", {0.62f, 0.31f, 0.01f, 1.0f}, 0.75f},
                      Element_Case{"fe_lower", "fe", kGrey, 1.0f},
                      Element_Case{"fE_mixed", "fE", kGrey, 1.0f},
                      Element_Case{"Rb", "Rb", {0.55f, 0.05f, 0.59f, 1.0f}, 1.7f},
                      Element_Case{"RB", "RB", {0.55f, 0.05f, 0.59f, 1.0f}, 1.7f},
                      Element_Case{"Ne", "Ne", kGrey, 0.38f},
                      Element_Case{"Rn_last", "Rn", {0.35f, 0.35f, 0.59f, 1.0f}, 1.2f},
                      Element_Case{"Fr_after_radon", "Fr", kGrey, 1.0f},
                      Element_Case{"U", "U ", kGrey, 1.0f},
                      Element_Case{"O1_label", "O1", kGrey, 1.0f},
                      Element_Case{"leading_blank", " O", kGrey, 1.0f},
                      Element_Case{"O_without_blank", "O", kGrey, 1.0f},
                      Element_Case{"blanks", "  ", kGrey, 1.0f},
                      Element_Case{"Ho_not_H", "Ho", {0.35f, 0.45f, 0.59f, 1.0f}, 1.1f}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
