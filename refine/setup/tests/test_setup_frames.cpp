// Local axes from atom positions: the frames of worked examples, every
// axis order as a proper rotation (R^T R = I, det +1) on a triclinic cell,
// and the faults that leave the unit matrix with the warning.
#include <cmath>

#include "refine/setup/tests/test_setup_support.h"

namespace refine::setup::test {
namespace {

class Local_Axes : public ::testing::Test {
 protected:
  void SetUp() override {
    make_phase(1, "P 1", {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f});
    add_atom(1, "A1", "C", 0.0f, 0.0f, 0.0f, 1.0f);
    add_atom(1, "A2", "C", 0.5f, 0.0f, 0.0f, 1.0f);
    add_atom(1, "B1", "C", 0.0f, 0.0f, 0.0f, 1.0f);
    add_atom(1, "B2", "C", 0.0f, 0.5f, 0.0f, 1.0f);
    add_atom(1, "C1", "C", 0.2f, 0.3f, 0.1f, 1.0f);
  }
  static Mat3<float> frame(std::string_view line) {
    Mat3<float> r{};
    Local_Axes_From_Atoms(0, 1, line, r);
    return r;
  }
};

float det(const Mat3<float>& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}
const Mat3<float> kUnit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

void expect_matrix(const Mat3<float>& a, const Mat3<float>& b) {
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], 1e-6f) << i << "," << j;
}

TEST_F(Local_Axes, AxesOneTwoAlongAAndBGiveTheUnitMatrix) {
  Captured c(kListingUnit);
  expect_matrix(frame("1 2 A1 A2 B1 B2"), kUnit);
  EXPECT_EQ(c.text(), "");
}

TEST_F(Local_Axes, AxesTwoOneSwapTheFirstColumnsAndKeepAProperRotation) {
  // e1 = a in column 2, e2 = b in column 1; the third column is reversed
  // so that the frame stays right-handed.
  expect_matrix(frame("2 1 A1 A2 B1 B2"), Mat3<float>{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}});
}

TEST_F(Local_Axes, EveryAxisOrderIsAProperRotationOnATriclinicCell) {
  make_phase(1, "P 1", {4.1f, 5.3f, 6.7f, 81.0f, 97.0f, 106.0f});
  for (int i1 = 1; i1 <= 3; ++i1)
    for (int i2 = 1; i2 <= 3; ++i2) {
      if (i1 == i2) continue;
      SCOPED_TRACE(std::to_string(i1) + " " + std::to_string(i2));
      const Mat3<float> r = frame(std::to_string(i1) + " " + std::to_string(i2) + " A1 C1 B1 B2");
      EXPECT_NEAR(det(r), 1.0f, 1e-5f);
      for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b) {
          float s = 0.0f;
          for (std::size_t k = 0; k < 3; ++k) s += r[k][a] * r[k][b];
          EXPECT_NEAR(s, a == b ? 1.0f : 0.0f, 1e-5f);
        }
    }
}

TEST_F(Local_Axes, FaultsLeaveTheUnitMatrixWithTheWarning) {
  const char* lines[] = {
      "1 1 A1 A2 B1 B2",   // equal axes
      "0 2 A1 A2 B1 B2",   // axis out of range
      "1 2 A1 B1 B1 B2",   // P1 = P2
      "1 2 A1 A2 A1 A2",   // P3P4 parallel to P1P2
      "1 2 A1 A2 B1 ZZ9",  // label of no atom
      "x 2 A1 A2 B1 B2",   // not an integer
      "1 2 A1 A2",         // words missing
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    Captured c(kListingUnit);
    expect_matrix(frame(line), kUnit);
    const auto l = c.lines();
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[l.size() - 2],
              "  => WARNING! The given atom information cannot be used for calculating the rotation matrix");
    EXPECT_EQ(l.back(), "     The input line is:" + std::string(line) +
                            " -> The rotation matrix is fixed to be the unit matrix");
  }
}

TEST_F(Local_Axes, UnmatchedLabelTakesNoPointOfAnEarlierCall) {
  Mat3<float> r{};
  Local_Axes_From_Atoms(0, 1, "1 2 A1 C1 B1 B2", r);
  Captured c(kListingUnit);
  Local_Axes_From_Atoms(0, 1, "1 2 A1 NONE B1 B2", r);
  expect_matrix(r, kUnit);
  EXPECT_NE(c.text().find("  => WARNING! The atom label NONE of the local-axes line is not in phase  1"),
            std::string::npos);
}

}  // namespace
}  // namespace refine::setup::test
