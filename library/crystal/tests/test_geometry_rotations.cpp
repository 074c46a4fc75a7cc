// Rotation matrices, Euler decompositions, axis and angle, rotation between
// vectors, frames of three points and the x-y-z product: orthogonality,
// det = +1, round trips and the mended degenerate cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

#include "crystal/geometry.h"
#include "foundations/small_geometry_vectors.h"
#include "test_geometry_support.h"

namespace tavelox::geometry {
namespace {

// Rotations are built from known angles, taken apart by the function under test and rebuilt from
// the angles it returns. Most checks compare matrices, because close to a pole different angle
// triples describe nearly the same rotation. The helpers do the plain row-by-column products and
// the orthogonality and elementwise checks, with matrices indexed row first and acting on column
// vectors. Refused input is reported through the shared Geometry_Error flag, which stays set until
// cleared, so tests clear it before relying on it.
Mat3<float> mul(const Mat3<float>& a, const Mat3<float>& b) {
  Mat3<float> c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return c;
}
Vec3<float> mat_apply(const Mat3<float>& m, const Vec3<float>& v) {
  Vec3<float> r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}
// Takes the dot products of the columns, which must form the unit matrix. That alone would also
// accept -I, so the determinant must be +1 as well; its tolerance is wider because it sums
// products of three elements.
void expect_rotation(const Mat3<float>& r, float tol = 2e-6f) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const float t = r[0][i] * r[0][j] + r[1][i] * r[1][j] + r[2][i] * r[2][j];
      EXPECT_NEAR(t, i == j ? 1.0f : 0.0f, tol);
    }
  EXPECT_NEAR(small_geometry::Determinant_3x3_R(r), 1.0f, tol * 3);
}
void expect_mat(const Mat3<float>& a, const Mat3<float>& b, float tol = 2e-6f) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << i << "," << j;
}
const Mat3<float> kI = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

TEST(GeometryRotation, AxisMatricesAreActiveRightHanded) {
  // The three checks follow the cycle x to y, y to z, z to x. A transposed matrix would give -1 in
  // each of them.
  const Vec3<float> y = mat_apply(Rotation_Matrix_Z(90, "D"), {1, 0, 0});
  EXPECT_NEAR(y[1], 1.0f, 1e-6f);
  EXPECT_NEAR(mat_apply(Rotation_Matrix_X(90, "d"), {0, 1, 0})[2], 1.0f, 1e-6f);
  EXPECT_NEAR(mat_apply(Rotation_Matrix_Y(90, "D"), {0, 0, 1})[0], 1.0f, 1e-6f);
  expect_mat(Rotation_Matrix_Z(1.5707964f), Rotation_Matrix_Z(90, "D"));  // radians by default
  for (const float a : {-170.0f, -33.0f, 12.5f, 95.0f}) {
    expect_rotation(Rotation_Matrix_X(a, "D"));
    expect_rotation(Rotation_Matrix_Y(a, "D"));
    expect_rotation(Rotation_Matrix_Z(a, "D"));
  }
}

TEST(GeometryEuler, PhiTheChiRoundTrips) {
  std::mt19937 gen(7);
  // Theta stays at least one degree away from 0 and 180, where phi and chi are no longer
  // separately determined; the tests below cover those ends.
  std::uniform_real_distribution<float> ang(-179.0f, 179.0f), th(1.0f, 179.0f);
  for (int n = 0; n < 50; ++n) {
    const float a = ang(gen), b = th(gen), c = ang(gen);
    const Mat3<float> m = Euler_Rotation_Matrix(a, b, c, "D");
    expect_rotation(m, 5e-6f);
    // Pins the order of the product: chi about z acts on a vector first, then theta about y, then
    // phi about z.
    expect_mat(m, mul(Rotation_Matrix_Z(a, "D"), mul(Rotation_Matrix_Y(b, "D"), Rotation_Matrix_Z(c, "D"))), 5e-6f);
    float p = 0, t = 0, x = 0;
    Clear_Error_Geometry();
    Get_PhiTheChi(m, p, t, x, "D");
    ASSERT_FALSE(Geometry_Error);
    expect_mat(Euler_Rotation_Matrix(p, t, x, "D"), m, 2e-5f);
  }
  float p = 0, t = 0, x = 0;
  Get_PhiTheChi(Euler_Rotation_Matrix(30, 40, 50, "D"), p, t, x, "D");
  EXPECT_NEAR(p, 30.0f, 2e-3f);
  EXPECT_NEAR(t, 40.0f, 2e-3f);
  EXPECT_NEAR(x, 50.0f, 2e-3f);
}

// At theta = 0 (and pi) chi keeps its sign: the arc-cosine alone lost it.
TEST(GeometryEuler, DegenerateThetaKeepsChiSign) {
  struct Case {
    float a, b, c, phi, theta, chi;
  };
  // At theta 0 both outer turns are about z and only their sum is fixed: phi is reported as 0 and
  // chi takes the whole, so 10 and 30 come back as 0 and 40. At 180 only the difference chi - phi
  // is fixed, again with phi set to 0.
  for (const Case& k : {Case{0, 0, 40, 0, 0, 40}, Case{0, 0, -40, 0, 0, -40}, Case{10, 0, 30, 0, 0, 40},
                        Case{0, 180, 40, 0, 180, 40}, Case{0, 180, -40, 0, 180, -40}}) {
    SCOPED_TRACE(k.c);
    // The starting value 99 matches no expected angle, so an output left unwritten fails.
    float p = 99, t = 99, x = 99;
    Get_PhiTheChi(Euler_Rotation_Matrix(k.a, k.b, k.c, "D"), p, t, x, "D");
    EXPECT_NEAR(p, k.phi, 1e-3f);
    EXPECT_NEAR(t, k.theta, 1e-3f);
    EXPECT_NEAR(x, k.chi, 2e-3f);
    expect_mat(Euler_Rotation_Matrix(p, t, x, "D"), Euler_Rotation_Matrix(k.a, k.b, k.c, "D"), 2e-5f);
  }
}

// Near either pole (theta within the 0.26 degrees where cos(theta) is 1 to
// 1e-5, but not 0) the angles still rebuild the matrix: taken for a pole,
// theta 0.2 degrees rebuilt it 3.5e-3 off, 0.018 A at 5 A from a centre.
TEST(GeometryEuler, NearThePolesTheAnglesRebuildTheMatrix) {
  for (const float b : {1e-4f, 0.01f, 0.05f, 0.2f, 0.25f, 0.3f, 179.7f, 179.8f, 179.99f}) {
    for (const auto& [a, c] : {std::pair{30.0f, 10.0f}, std::pair{-120.0f, 75.0f}, std::pair{170.0f, -170.0f}}) {
      SCOPED_TRACE(::testing::Message() << a << " " << b << " " << c);
      const Mat3<float> m = Euler_Rotation_Matrix(a, b, c, "D");
      float p = 0, t = 0, x = 0;
      Clear_Error_Geometry();
      Get_PhiTheChi(m, p, t, x, "D");
      ASSERT_FALSE(Geometry_Error);
      // Only theta is compared as an angle. Phi and chi are nearly interchangeable here, so
      // rounding can shift them against each other, and the much tighter matrix check judges them
      // together.
      EXPECT_NEAR(t, b, 2e-3f);
      expect_mat(Euler_Rotation_Matrix(p, t, x, "D"), m, 2e-6f);
    }
  }
}

TEST(GeometryEuler, OrthogonalityTest) {
  Mat3<float> m = kI;
  // The two perturbed matrices bracket the accepted error: 1e-5 on one diagonal element passes,
  // 1e-4 is refused.
  m[0][0] = 1.00001f;
  float p = 7, t = 8, x = 9;
  Clear_Error_Geometry();
  Get_PhiTheChi(m, p, t, x);
  EXPECT_FALSE(Geometry_Error);
  m[0][0] = 1.0001f;
  // Marker values show that a refused matrix leaves all three outputs untouched.
  p = 7, t = 8, x = 9;
  Get_PhiTheChi(m, p, t, x);
  EXPECT_TRUE(Geometry_Error);
  EXPECT_EQ(Geometry_Error_Text.trimmed(), " Error in Get_PhiTheChi ... the input matrix is not orthogonal!");
  EXPECT_EQ(p, 7);
  EXPECT_EQ(t, 8);
  EXPECT_EQ(x, 9);
  // The matrix is still the refused one; clearing first makes sure the text tested next comes from
  // the second function.
  Clear_Error_Geometry();
  Get_OmegaChiPhi(m, p, t, x);
  EXPECT_EQ(Geometry_Error_Text.trimmed(), " Error in Get_OmegaChiPhi ... the input matrix is not orthogonal!");
  EXPECT_EQ(p, 7);
}

TEST(GeometryEuler, OmegaChiPhiRoundTrips) {
  // The convention differs from phi, theta, chi: the same z-y-z product, but with omega and phi
  // entering with negative sign.
  const auto build = [](float w, float c, float p) {
    return mul(Rotation_Matrix_Z(-w, "D"), mul(Rotation_Matrix_Y(c, "D"), Rotation_Matrix_Z(-p, "D")));
  };
  float w = 0, c = 0, p = 0;
  Get_OmegaChiPhi(build(20, 60, 70), w, c, p, "D");
  EXPECT_NEAR(w, 20.0f, 2e-3f);
  EXPECT_NEAR(c, 60.0f, 2e-3f);
  EXPECT_NEAR(p, 70.0f, 2e-3f);
  struct Case {
    float w, c, p;
  };
  for (const Case& k : {Case{-120, 30, 45}, Case{0, 0, 35}, Case{0, 180, 35}, Case{0, 180, -100}, Case{50, 170, -20}}) {
    SCOPED_TRACE(k.p);
    Get_OmegaChiPhi(build(k.w, k.c, k.p), w, c, p, "D");
    // The range has to be checked separately, since adding 180 to omega and phi and negating chi
    // gives the same matrix, which the rebuild check would accept.
    EXPECT_GE(c, 0.0f);
    EXPECT_LE(c, 180.0f);
    expect_mat(build(w, c, p), build(k.w, k.c, k.p), 2e-5f);
  }
  // Near either pole (chi within a quarter degree of 0 or 180, but not
  // there) the angles still rebuild the matrix.
  for (const float chi : {1e-4f, 0.05f, 0.2f, 0.25f, 179.8f, 179.99f}) {
    SCOPED_TRACE(chi);
    Get_OmegaChiPhi(build(35, chi, -80), w, c, p, "D");
    EXPECT_NEAR(c, chi, 2e-3f);
    expect_mat(build(w, c, p), build(35, chi, -80), 2e-6f);
  }
}

TEST(GeometryAxisAngle, IdentityQuarterAndHalfTurns) {
  Vec3<float> ax{};
  float ang = 0;
  // The identity has no axis, so a zero vector comes back; callers must not normalise it.
  Rotation_Axis_And_Angle(kI, ax, ang);
  EXPECT_EQ(ang, 0.0f);
  EXPECT_EQ(ax, (Vec3<float>{0, 0, 0}));
  // The angle is positive and the axis carries the sense: a turn of +30 about +z is reported as 30
  // about -z.
  Rotation_Axis_And_Angle(Rotation_Matrix_Z(30, "D"), ax, ang);
  EXPECT_NEAR(ang, 30.0f, 1e-3f);
  EXPECT_NEAR(ax[2], -1.0f, 1e-5f);  // the axis of M^T
  Rotation_Axis_And_Angle({{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, ax, ang);
  EXPECT_NEAR(ang, 180.0f, 1e-4f);
  // The axis is not a unit vector: for a half turn its length is sqrt(2).
  EXPECT_NEAR(ax[2], std::sqrt(2.0f), 1e-6f);
  // Half turns about axes whose first component is zero or negative: the
  // direction (up to its sign) must come back, [0,1,-1] among them.
  for (const Vec3<float>& n : {Vec3<float>{0, 1, -1}, Vec3<float>{0, 1, 1}, Vec3<float>{1, -2, 0},
                               Vec3<float>{-1, 1, 1}, Vec3<float>{0, 0, 1}, Vec3<float>{2, 1, -3}}) {
    // Packs the axis into one number for the failure message; {0, 1, -1} shows as 9.
    SCOPED_TRACE(n[0] * 100 + n[1] * 10 + n[2]);
    Rotation_Axis_And_Angle(cell::Rotation_About_Axis(n, 180.0f), ax, ang);
    EXPECT_NEAR(std::fabs(ang), 180.0f, 1e-3f);
    const float ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const float la = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
    EXPECT_NEAR(la, std::sqrt(2.0f), 1e-4f);
    // Both lengths are divided out, and the sign is dropped because a half turn about n equals one
    // about -n.
    const float cosang = (ax[0] * n[0] + ax[1] * n[1] + ax[2] * n[2]) / (ln * la);
    EXPECT_NEAR(std::fabs(cosang), 1.0f, 1e-4f);
  }
}

TEST(GeometryBetweenVectors, ParallelAntiparallelGeneral) {
  Mat3<float> r{};
  Vec3<float> ax{9, 9, 9};
  float ang = 9;
  // Only directions matter, so the doubled length of the second vector must not disturb the
  // identity. The axis and angle start at 9 to show that they are written.
  Rotation_Between_Vectors({1, 0, 0}, {2, 0, 0}, r, &ax, &ang);
  expect_mat(r, kI);
  EXPECT_EQ(ang, 0.0f);
  EXPECT_EQ(ax, (Vec3<float>{0, 0, 0}));
  Rotation_Between_Vectors({1, 0, 0}, {0, 1, 0}, r, &ax, &ang);
  expect_mat(r, Rotation_Matrix_Z(90, "D"), 1e-6f);
  // Here the axis belongs to R itself, x cross y = +z, unlike the transposed sense that
  // Rotation_Axis_And_Angle reports.
  EXPECT_EQ(ax, (Vec3<float>{0, 0, 1}));
  EXPECT_NEAR(ang, 90.0f, 1e-4f);
  // Antiparallel: a proper half turn (not -I) that takes u onto -u.
  for (const auto& [u, v] : {std::pair<Vec3<float>, Vec3<float>>{{1, 0, 0}, {-3, 0, 0}},
                             {{0.2f, -1, 0.3f}, {-0.4f, 2, -0.6f}},
                             {{0, 0, 2}, {0, 0, -1}}}) {
    Rotation_Between_Vectors(u, v, r, &ax, &ang);
    expect_rotation(r);
    EXPECT_NEAR(ang, 180.0f, 1e-4f);
    const Vec3<float> ru = mat_apply(r, u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ru[i], -u[i], 1e-5f);
    // Any axis perpendicular to u gives a valid half turn, so the test asks for perpendicularity
    // and not for one particular axis.
    EXPECT_NEAR(ax[0] * u[0] + ax[1] * u[1] + ax[2] * u[2], 0.0f, 1e-6f);
  }
  // General pairs: R u along v.
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> c(-2.0f, 2.0f);
  for (int n = 0; n < 30; ++n) {
    const Vec3<float> u{c(gen), c(gen), c(gen)}, v{c(gen), c(gen), c(gen)};
    Rotation_Between_Vectors(u, v, r);
    expect_rotation(r, 5e-6f);
    const Vec3<float> ru = mat_apply(r, u);
    const float lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const float lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A rotation keeps the length of u, so each side is divided by its own length before the
    // directions are compared.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ru[i] / lu, v[i] / lv, 2e-4f);
  }
}

TEST(GeometryFrame, ThreePoints) {
  float p = 5, t = 5, x = 5;
  Mat3<float> f{};
  Clear_Error_Geometry();
  // With the unit matrix the points are used as Cartesian. They lie in the xz plane and give the
  // identity frame, so all three angles must fall from 5 to 0.
  Frame_Angles_From_3Points({0, 0, 1}, {1, 0, 1}, {0, 0, 0}, kI, p, t, x, "D", &f);
  EXPECT_FALSE(Geometry_Error);
  expect_mat(f, kI);
  EXPECT_NEAR(p, 0.0f, 1e-4f);
  EXPECT_NEAR(t, 0.0f, 1e-4f);
  EXPECT_NEAR(x, 0.0f, 1e-4f);
  // A general frame is a rotation whose Euler angles rebuild it.
  Frame_Angles_From_3Points({0.3f, 0.1f, 0.9f}, {0.7f, -0.2f, 0.4f}, {0.1f, 0.1f, 0.1f},
                            {{{5, 0.2f, -0.5f}, {0, 6, 0.3f}, {0, 0, 7}}}, p, t, x, "D", &f);
  expect_rotation(f, 5e-6f);
  expect_mat(Euler_Rotation_Matrix(p, t, x, "D"), f, 2e-5f);
  // Collinear or coincident points: error, outputs kept.
  p = 5;
  // Zeroed so that a frame written despite the error can be noticed; p is reset to 5 for the same
  // reason.
  f = {};
  Frame_Angles_From_3Points({0, 0, 1}, {0, 0, 2}, {0, 0, 0}, kI, p, t, x, "D", &f);
  EXPECT_TRUE(Geometry_Error);
  EXPECT_EQ(p, 5.0f);
  EXPECT_EQ(f[0][0], 0.0f);
  Clear_Error_Geometry();
  // The first and third points coincide, so no direction joins them. The frame pointer is left
  // out, which the error path must also accept.
  Frame_Angles_From_3Points({0, 0, 0}, {0, 1, 2}, {0, 0, 0}, kI, p, t, x);
  EXPECT_TRUE(Geometry_Error);
  Clear_Error_Geometry();
}

TEST(GeometryRotationXYZ, ExamplesAndProduct) {
  Mat3<float> r{};
  Rotation_Matrix_XYZ({0, 0, 0}, r);
  expect_mat(r, kI);
  // A single non-zero angle, in degrees, isolates one factor; the signs show that each turn is
  // right-handed.
  Rotation_Matrix_XYZ({90, 0, 0}, r);
  expect_mat(r, {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}});
  Rotation_Matrix_XYZ({0, 0, 90}, r);
  expect_mat(r, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}});
  Rotation_Matrix_XYZ({25, -40, 130}, r);
  expect_rotation(r, 5e-6f);
  // The z turn acts on a vector first and the x turn last. Three different non-zero angles make a
  // swapped order visible, which the single turns above cannot do.
  expect_mat(r, mul(Rotation_Matrix_X(25, "D"), mul(Rotation_Matrix_Y(-40, "D"), Rotation_Matrix_Z(130, "D"))), 2e-6f);
}

}  // namespace
}  // namespace tavelox::geometry
