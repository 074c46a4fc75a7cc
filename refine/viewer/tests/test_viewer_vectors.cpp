// The vector helpers of the structure writers against numpy 1.24.2 in an
// oblique cell (scripts/search/gen_vector_cases.py) and the identities of
// their edge cases: gamma = 90, theta = 0, a translation taken twice, the
// permutation matrix, out the same array as x.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>

#include "refine/viewer/viewer_vectors.h"

namespace refine::viewer {
namespace {

// Base bound for the comparisons below; expect_near widens it with the size of the expected value,
// as single precision needs.
constexpr float kTol = 2.0e-6f;

// The bound is tol * (1 + |want|), so it is absolute near zero and relative for large values. An
// expected 0 allows 2.0e-6, an expected 5.08 about 1.2e-5.
void expect_near(const Vector3& got, const Vector3& want, float tol = kTol) {
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol * (1.0f + std::fabs(want[i]))) << "component " << i;
}

// Angles are in degrees. The name becomes part of the generated test name, so it must be unique
// and hold only letters, digits and underscores.
struct Polar_Case {
  std::string name;
  float m, phi, theta, gamma;
  Vector3 want;
};
// GoogleTest finds this by argument-dependent lookup and prints a failing case through it, so it
// must stay in the namespace of Polar_Case.
void PrintTo(const Polar_Case& c, std::ostream* os) {
  *os << c.name << " (m " << c.m << ", phi " << c.phi << ", theta " << c.theta << ", gamma " << c.gamma << ")";
}
class PolarComponents : public ::testing::TestWithParam<Polar_Case> {};
TEST_P(PolarComponents, EqualsTheObliqueProjection) {
  const Polar_Case& c = GetParam();
  Vector3 out{};
  Polar_To_Cell_Components(c.m, c.phi, c.theta, c.gamma, out);
  expect_near(out, c.want);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, PolarComponents,
    ::testing::Values(
        Polar_Case{"oblique_103_7", 2.5f, 30.0f, 60.0f, 103.7f, {2.1388928f, 1.11423265f, 1.25f}},
        Polar_Case{"acute_62_3", 1.0f, -45.0f, 120.0f, 62.3f, {0.933875152f, -0.691638632f, -0.5f}},
        Polar_Case{"azimuth_past_180", 4.2f, 200.0f, 35.0f, 117.0f, {-2.68355449f, -0.924722431f, 3.44043859f}},
        Polar_Case{"in_plane", 3.0f, 75.0f, 90.0f, 95.5f, {1.05548137f, 2.91117997f, 0.0f}},
        // gamma = 90: the Cartesian components themselves.
        Polar_Case{"gamma_90", 2.0f, 30.0f, 60.0f, 90.0f, {1.5f, 0.866025404f, 1.0f}},
        // theta = 0: (0, 0, m) whatever phi and gamma.
        Polar_Case{"theta_0", 3.5f, 123.0f, 0.0f, 71.0f, {0.0f, 0.0f, 3.5f}}),
    [](const auto& p) { return p.param.name; });

// The Cartesian-to-crystal matrix of a = 5.1, b = 6.3, c = 7.7, 81, 97, 103.7
// (column-major) and the cell lengths as scale factors.
constexpr Matrix3 kToCrystal = {0.196078431f, 0.0f, 0.0f, 0.0477987692f, 0.163378419f, 0.0f, 0.0179093711f,
                                -0.0218054848f, 0.132005676f};
// Each length scales the component of its own axis after the matrix product, which turns
// fractional components into lengths along the axes.
constexpr Vector3 kLengths = {5.1f, 6.3f, 7.7f};

TEST(SphericalMoment, EqualsNumpyInAnObliqueCell) {
  struct Case {
    float m, phi, theta;
    Vector3 want;
  };
  // With theta = 0 only the third matrix column counts. For m = 5 the first component is 5 *
  // 0.01791 * 5.1 = 0.4567, so the last case checks the column-major reading and the scaling.
  const Case cases[] = {{3.1f, 40.0f, 70.0f, {2.78482472f, 1.78165102f, 1.07769709f}},
                        {1.7f, -120.0f, 15.0f, {-0.162901438f, -0.617782269f, 1.66907569f}},
                        {5.0f, 0.0f, 0.0f, {0.456688962f, -0.68687277f, 5.08221853f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("m " + std::to_string(c.m) + " phi " + std::to_string(c.phi) + " theta " + std::to_string(c.theta));
    Vector3 out{};
    Spherical_To_Crystal_Moment(c.m, c.phi, c.theta, kToCrystal, kLengths, out);
    expect_near(out, c.want);
  }
}

TEST(RotationTranslation, EqualsNumpyForNoneOneAndTwoTranslations) {
  // Stored by columns: the second triple (-1, -1, 0) is what y contributes to the first two
  // results.
  const Matrix3 R = {0, 1, 0, -1, -1, 0, 0, 0, 1};  // (x, y, z) -> (-y, x - y, z)
  const Vector3 t = {0.333333333f, 0.666666667f, 0.25f};
  const Vector3 x = {0.123f, -0.456f, 0.789f};
  // Entry n is R x + n t, not reduced into the cell: the second component runs 0.579, 1.2457,
  // 1.9123.
  const std::array<Vector3, 3> want = {Vector3{0.456f, 0.579f, 0.789f}, Vector3{0.789333333f, 1.24566667f, 1.039f},
                                       Vector3{1.12266667f, 1.91233333f, 1.289f}};
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE("n = " + std::to_string(n));
    Vector3 out{};
    Apply_Rotation_Translation(R, x, out, t, n);
    expect_near(out, want[static_cast<std::size_t>(n)]);
    // out the same array as x: every component of x is read first.
    Vector3 same = x;
    // Writing the first result too early would show here: x would already be 0.456, and x - y
    // would give 0.912 instead of 0.579.
    Apply_Rotation_Translation(R, same, same, t, n);
    expect_near(same, want[static_cast<std::size_t>(n)]);
  }
}

TEST(RotationTranslation, IdentityWithTheTranslationTakenTwice) {
  const Matrix3 I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vector3 x = {0.1f, 0.2f, 0.3f};
  Apply_Rotation_Translation(I, x, x, {0.5f, 0.0f, 0.0f}, 2);
  expect_near(x, {1.1f, 0.2f, 0.3f});
}

// The difference is (0.65, 0.6, -0.475), and each result is its dot product with one stored
// column. The first is 2.0608 * 0.65 + 0.05 * 0.6 + 0.7 * 0.475 = 1.702.
TEST(RelativePoint, TransposedMatrixTimesTheDifference) {
  const Matrix3 B = {2.06078431f, 0.05f, -0.7f, 0.277987692f, 2.03378419f, 0.2f, 0.479093711f, -0.818054848f,
                     2.22005676f};
  Vector3 x = {0.9f, 0.1f, -0.35f};
  Transform_Relative_Point(B, {0.25f, -0.5f, 0.125f}, x);
  expect_near(x, {1.7020098f, 1.30596251f, -1.23394896f});
}

// A permutation tells the transpose from the matrix itself, which would give (2, 3, 1). Small
// whole numbers are exact in float, hence the comparison without tolerance.
TEST(RelativePoint, PermutationMapsOneTwoThreeToThreeOneTwo) {
  // Rows [[0, 1, 0], [0, 0, 1], [1, 0, 0]] and the origin at 0.
  const Matrix3 A = Column_Major({{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}});
  Vector3 x = {1.0f, 2.0f, 3.0f};
  Transform_Relative_Point(A, {0.0f, 0.0f, 0.0f}, x);
  EXPECT_EQ(x, (Vector3{3.0f, 1.0f, 2.0f}));
}

// The elements checked lie off the diagonal, where row-major storage would differ: A[1] would then
// be 2.
TEST(ColumnMajor, StoresElementIJAtIPlusThreeJ) {
  const Matrix3 A = Column_Major({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}});
  EXPECT_EQ(A[1], 4.0f);  // (1, 0)
  EXPECT_EQ(A[3], 2.0f);  // (0, 1)
  EXPECT_EQ(A[7], 6.0f);  // (1, 2)
}

}  // namespace
}  // namespace refine::viewer
