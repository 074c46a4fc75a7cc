// Orientation matrices: proper rotations for every kind, and the hand-worked
// matrices of simple angle sets (identity, quarter turns, the polar axis).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "molecules/molecules.h"

namespace tavelox::molecules {
namespace {

using M3 = Mat3<float>;

// Row-by-column product a b, so on a column vector b acts first and a second. The empty braces
// zero r, which the += below relies on.
M3 product(const M3& a, const M3& b) {
  M3 r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// Angle in degrees; the trigonometry runs in double and narrows to float only at the end, which
// keeps the expected matrices more exact than the results they judge. rz(90) has first column (0,
// 1, 0): x goes to y.
M3 rz(double t) {
  const double c = std::cos(t * M_PI / 180.0), s = std::sin(t * M_PI / 180.0);
  return {{{static_cast<float>(c), static_cast<float>(-s), 0.0f},
           {static_cast<float>(s), static_cast<float>(c), 0.0f},
           {0.0f, 0.0f, 1.0f}}};
}
// The minus sign sits below the diagonal here, unlike in rz and rx: ry(90) has third column (1, 0,
// 0), so z goes to x.
M3 ry(double t) {
  const double c = std::cos(t * M_PI / 180.0), s = std::sin(t * M_PI / 180.0);
  return {{{static_cast<float>(c), 0.0f, static_cast<float>(s)},
           {0.0f, 1.0f, 0.0f},
           {static_cast<float>(-s), 0.0f, static_cast<float>(c)}}};
}
M3 rx(double t) {
  const double c = std::cos(t * M_PI / 180.0), s = std::sin(t * M_PI / 180.0);
  return {{{1.0f, 0.0f, 0.0f},
           {0.0f, static_cast<float>(c), static_cast<float>(-s)},
           {0.0f, static_cast<float>(s), static_cast<float>(c)}}};
}

// EXPECT rather than ASSERT, so a wrong matrix reports each bad element. A tol of 0 demands equal
// values.
void expect_near(const M3& a, const M3& b, float tol, const std::string& what) {
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << what << " at " << i << "," << j;
}

// Expansion along the first row: +1 for a proper rotation, -1 for one combined with a mirror.
float det(const M3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

struct AngleCase {
  const char* kind;
  float a, b, c;
};

// Four kinds start with a capital E and are checked as Euler; "P", "e", "X" and the empty kind are
// checked as polar. Some angles go past a full turn: 400 must act as 40 and 721 as 1.
const AngleCase kCases[] = {
    {"E", 0, 0, 0},      {"P", 0, 0, 0},       {"E", 30, 45, 60},   {"P", 30, 45, 60},
    {"E", -120, 170, 5}, {"P", 400, -33, 721}, {"e", 10, 20, 30},   {"", 15, 25, 35},
    {"Euler", 90, 90, 90}, {"X", 12.5f, 77.25f, -140},
};

TEST(OrientationMatrix, IsAProperRotationForEveryKind) {
  for (const AngleCase& k : kCases) {
    M3 m{};
    Orientation_Matrix_From_Angles(k.kind, k.a, k.b, k.c, m);
    M3 mt{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) mt[i][j] = m[j][i];
    const M3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // This product is also the identity for a mirror, so the determinant below is needed to rule
    // one out.
    expect_near(product(mt, m), identity, 2e-6f, std::string("R^T R, kind '") + k.kind + "'");
    EXPECT_NEAR(det(m), 1.0f, 2e-6f) << k.kind;
  }
}

TEST(OrientationMatrix, PolarAnglesAreRzRyRz) {
  for (const AngleCase& k : kCases) {
    // Together with the opposite test in the Euler case below, this puts each entry of kCases
    // under exactly one of the two formulas.
    if (std::string(k.kind).starts_with("E")) continue;
    M3 m{};
    Orientation_Matrix_From_Angles(k.kind, k.a, k.b, k.c, m);
    // Read from right to left: c turns about z first, then b about y, then a about z.
    expect_near(m, product(product(rz(k.a), ry(k.b)), rz(k.c)), 2e-6f, std::string("polar '") + k.kind + "'");
  }
}

TEST(OrientationMatrix, EulerAnglesAreRzRxMinusRz) {
  for (const AngleCase& k : kCases) {
    if (!std::string(k.kind).starts_with("E")) continue;
    M3 m{};
    Orientation_Matrix_From_Angles(k.kind, k.a, k.b, k.c, m);
    // The middle turn is about x with the sign of b reversed, the one difference from the polar
    // product.
    expect_near(m, product(product(rz(k.a), rx(-k.b)), rz(k.c)), 2e-6f, std::string("Euler '") + k.kind + "'");
  }
}

TEST(OrientationMatrix, HandWorkedCases) {
  // One m serves all the calls, so an element left unwritten would keep its value from the call
  // before.
  M3 m{};
  const M3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Orientation_Matrix_From_Angles("E", 0, 0, 0, m);
  expect_near(m, identity, 1e-7f, "Euler zero");
  Orientation_Matrix_From_Angles("P", 0, 0, 0, m);
  // Zero tolerance works because the sine and cosine of 0 are exact; those of 90 degrees are not
  // in binary, hence 1e-7 below.
  expect_near(m, identity, 0.0f, "polar zero");
  // Theta = 90 along Phi = 0 turns the molecule's z axis onto x.
  Orientation_Matrix_From_Angles("P", 0, 90, 0, m);
  EXPECT_NEAR(m[0][2], 1.0f, 1e-7f);
  EXPECT_NEAR(m[1][2], 0.0f, 1e-7f);
  EXPECT_NEAR(m[2][2], 0.0f, 1e-7f);
  // A quarter turn about z, whichever slot carries it.
  const M3 quarter{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  Orientation_Matrix_From_Angles("P", 90, 0, 0, m);
  expect_near(m, quarter, 1e-7f, "polar Phi 90");
  Orientation_Matrix_From_Angles("P", 0, 0, 90, m);
  expect_near(m, quarter, 1e-7f, "polar Chi 90");
  Orientation_Matrix_From_Angles("E", 0, 0, 90, m);
  expect_near(m, quarter, 1e-7f, "Euler gamma 90");
  // Euler beta = 90 alone: Rz(90) Ry(90) Rz(-90) = Rx(-90).
  Orientation_Matrix_From_Angles("E", 0, 90, 0, m);
  expect_near(m, M3{{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}, 1e-7f, "Euler beta 90");
  // Lower-case 'e' is not the Euler kind: the polar matrix of the same angles.
  Orientation_Matrix_From_Angles("e", 0, 90, 0, m);
  // These two elements tell the kinds apart: the Euler matrix for the same angles has 0 in both
  // places.
  EXPECT_NEAR(m[0][2], 1.0f, 1e-7f);
  EXPECT_NEAR(m[2][0], -1.0f, 1e-7f);
}

}  // namespace
}  // namespace tavelox::molecules
