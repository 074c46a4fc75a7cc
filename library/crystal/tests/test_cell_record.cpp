// Unit-cell record: metrics against the independent reference table
// (cell_metrics.tsv), identities between the record's matrices, the edge cases
// of the constructor, volume standard deviations and the derivatives of the
// Cartesian matrix against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "test_cell_support.h"

namespace tc = tavelox::cell;
using tavelox::Mat3;
using tavelox::Vec3;

namespace {

// One table row: the crystal system's name and its numbers. The tests read v as 0-5 cell edges and
// angles in degrees, 6 volume, 7-12 reciprocal edges and angles, 13-18 direct metric, 19-24
// reciprocal metric, 25-33 Cartesian matrix row by row, 34 numbers in all.
struct MetricRow {
  std::string system;
  std::vector<double> v;  // see the file header for the columns
};

// A file that cannot be opened yields an empty vector, not an error; the row count asserted in
// MetricsAgreeWithReferenceTable turns that into a failure.
std::vector<MetricRow> load_metrics() {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/cell_metrics.tsv");
  std::vector<MetricRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    MetricRow r;
    s >> r.system;
    // Numbers are read until extraction fails, at the end of the line or at the first token that
    // is not a number, so a damaged row comes out short and fails the 34-number check.
    double x = 0.0;
    while (s >> x) r.v.push_back(x);
    rows.push_back(r);
  }
  return rows;
}

// Entry (i,j) is the dot product of column i of a with column j of b. The columns of Cr_Orth_cel
// are the cell axes, so the matrix with itself gives the metric tensor. Summing in double leaves
// the rounding of the stored floats as the main error.
Mat3<double> product_tn(const Mat3<float>& a, const Mat3<float>& b) {  // a^T b
  Mat3<double> r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += static_cast<double>(a[k][i]) * b[k][j];
  return r;
}

Mat3<double> product(const Mat3<float>& a, const Mat3<float>& b) {
  Mat3<double> r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += static_cast<double>(a[i][k]) * b[k][j];
  return r;
}

// Largest magnitude in the matrix, used to scale an absolute tolerance so that entries which are
// zero or nearly so are not held to a relative one.
double max_abs(const Mat3<float>& m) {
  double s = 0.0;
  for (const auto& r : m)
    for (float x : r) s = std::max(s, std::fabs(static_cast<double>(x)));
  return s;
}

// The tolerance is absolute and shared by all nine entries; the failure message counts rows and
// columns from 1.
void expect_matrix_near(const Mat3<double>& got, const Mat3<float>& want, double tol) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], want[i][j], tol) << "(" << i + 1 << "," << j + 1 << ")";
}

Vec3<float> lengths_of(const MetricRow& r) {
  return {static_cast<float>(r.v[0]), static_cast<float>(r.v[1]), static_cast<float>(r.v[2])};
}
Vec3<float> angles_of(const MetricRow& r) {
  return {static_cast<float>(r.v[3]), static_cast<float>(r.v[4]), static_cast<float>(r.v[5])};
}

// The Cartesian matrix of either frame in double precision, written from the
// frame definitions (x along a, or z along c), for the finite differences.
Mat3<double> cartesian_dp(const std::array<double, 6>& p, bool frame_a) {
  // Angles arrive in degrees, so a derivative taken by stepping p[3] to p[5] is per degree.
  const double r = std::numbers::pi / 180.0;
  const double a = p[0], b = p[1], c = p[2];
  const double ca = std::cos(p[3] * r), cb = std::cos(p[4] * r), cg = std::cos(p[5] * r);
  const double sa = std::sin(p[3] * r), sb = std::sin(p[4] * r), sg = std::sin(p[5] * r);
  if (frame_a) {
    // Cosine of the reciprocal angle alpha*. It splits the part of c normal to x between y and z;
    // the squares of the third column add up to c * c, whatever the angles.
    const double cas = (cg * cb - ca) / (sg * sb);
    return {{{a, b * cg, c * cb}, {0.0, b * sg, -c * sb * cas}, {0.0, 0.0, c * sb * std::sqrt(1.0 - cas * cas)}}};
  }
  // Cosine of gamma*, which tilts a away from x while b stays in the yz-plane. For angles 90, 90,
  // 120 it is (0 + 0.5) / 1 = 0.5, so gamma* is 60 degrees and a has the y component -a / 2.
  const double cgs = (ca * cb - cg) / (sa * sb);
  return {{{a * sb * std::sqrt(1.0 - cgs * cgs), 0.0, 0.0}, {-a * sb * cgs, b * sa, 0.0}, {a * cb, b * ca, c}}};
}

// Closed formula for the volume, independent of the matrices above. The radicand must not be
// negative, or the result is NaN; with three right angles it is 1 and the volume is a * b * c.
double volume_dp(const std::array<double, 6>& p) {
  const double r = std::numbers::pi / 180.0;
  const double ca = std::cos(p[3] * r), cb = std::cos(p[4] * r), cg = std::cos(p[5] * r);
  return p[0] * p[1] * p[2] * std::sqrt(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg);
}

}  // namespace

// The reference table covers every crystal system; frame "A" is the reference
// package's orthogonalisation convention (x along a, y in the ab-plane).
TEST(CellRecord, MetricsAgreeWithReferenceTable) {
  const auto rows = load_metrics();
  // Asserted rather than expected, because an empty table would let the loop pass without checking
  // anything.
  ASSERT_GE(rows.size(), 14u);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.system + " " + std::to_string(r.v[0]));
    // Guards the indexing below, whose highest element is 25 + 3 * 2 + 2 = 33.
    ASSERT_EQ(r.v.size(), 34u);
    tc::Cell_Type cell;
    tc::Set_Unit_Cell(lengths_of(r), angles_of(r), cell, "A");
    ASSERT_FALSE(tc::Cell_Error);
    EXPECT_NEAR(cell.Cell_Volume, r.v[6], 2e-6 * r.v[6]);
    EXPECT_NEAR(cell.Recip_Volume * r.v[6], 1.0, 2e-6);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(cell.Recip_Lengths[i], r.v[7 + i], 2e-6 * r.v[7 + i]);
      EXPECT_NEAR(cell.Recip_Angles[i], r.v[10 + i], 2e-4);
    }
    // Order of the six independent tensor elements in the table: the diagonal first, then 12, 13
    // and 23.
    const int ij[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    for (int k = 0; k < 6; ++k) {
      const int i = ij[k][0], j = ij[k][1];
      // Scaled by the largest diagonal element, since an off-diagonal one is zero for a right
      // angle and a tolerance relative to it would be zero too.
      EXPECT_NEAR(cell.GD[i][j], r.v[13 + k], 2e-6 * std::max(r.v[13], std::max(r.v[14], r.v[15])));
      // Zero tolerance: the two halves of the tensor must be equal to the last bit, not just
      // close.
      EXPECT_NEAR(cell.GD[j][i], cell.GD[i][j], 0.0);
      EXPECT_NEAR(cell.GR[i][j], r.v[19 + k], 1e-5 * std::max(r.v[19], std::max(r.v[20], r.v[21])));
      EXPECT_NEAR(cell.GR[j][i], cell.GR[i][j], 0.0);
    }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(cell.Cr_Orth_cel[i][j], r.v[25 + 3 * i + j], 3e-6 * r.v[2]);
  }
}

// Cartesian matrices reproduce the metric, the Busing-Levy matrix the
// reciprocal metric, and the stored inverses are inverses, in both frames.
TEST(CellRecord, IdentitiesHoldInBothFrames) {
  const auto rows = load_metrics();
  for (const auto& r : rows) {
    // Both cases of each letter are run because case matters: FramesAndBusingLevyMatrix shows "C"
    // and "c" sharing the Cartesian matrix but reaching BL_M by different routes.
    for (const char* frame : {"A", "C", "c", "a"}) {
      SCOPED_TRACE(r.system + " frame " + frame);
      tc::Cell_Type cell;
      tc::Set_Unit_Cell(lengths_of(r), angles_of(r), cell, frame);
      ASSERT_FALSE(tc::Cell_Error);
      expect_matrix_near(product_tn(cell.Cr_Orth_cel, cell.Cr_Orth_cel), cell.GD, 4e-6 * max_abs(cell.GD));
      expect_matrix_near(product_tn(cell.BL_M, cell.BL_M), cell.GR, 4e-6 * max_abs(cell.GR));
      const Mat3<float> one = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
      expect_matrix_near(product(cell.Orth_Cr_cel, cell.Cr_Orth_cel), one, 2e-6);
      expect_matrix_near(product(cell.BL_M, cell.BL_Minv), one, 2e-6);
      // Ten times looser than the inverses above, as metric elements are products of two lengths
      // and carry more rounding into the sum.
      expect_matrix_near(product(cell.GD, cell.GR), one, 2e-5);
    }
  }
}

TEST(CellRecord, ZeroAndNegativeAnglesBecomeRightAngles) {
  // The last triple shows that the substitution is not limited to zero and below: a positive angle
  // of 1e-6 degrees is replaced as well.
  const Vec3<float> cases[] = {{0, 0, 0}, {-5, 90, 90}, {90, 0, 90}, {90, 90, 1e-6f}};
  for (const auto& ang : cases) {
    tc::Cell_Type cell;
    tc::Set_Unit_Cell({5, 5, 5}, ang, cell);
    EXPECT_FALSE(tc::Cell_Error);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(cell.Cell_Angles[i], 90.0f);
      EXPECT_NEAR(cell.Recip_Lengths[i], 0.2f, 1e-7);
      EXPECT_NEAR(cell.Recip_Angles[i], 90.0f, 1e-5);
    }
    EXPECT_NEAR(cell.Cell_Volume, 125.0f, 1e-4);
  }
}

TEST(CellRecord, StandardDeviationsNeedBothArrays) {
  tc::Cell_Type cell;
  // Filled with non-zero values beforehand so that keeping and clearing the array can be told
  // apart after each call.
  cell.Cell_Aux = {1, 2, 3, 4, 5, 6};
  tc::Set_Unit_Cell({5, 6, 7}, {90, 100, 90}, cell, std::nullopt, Vec3<float>{0.1f, 0.2f, 0.3f},
                    Vec3<float>{0.01f, 0.02f, 0.03f});
  EXPECT_EQ(cell.Cell_Lengths_Std, (Vec3<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(cell.Cell_Angles_Std, (Vec3<float>{0.01f, 0.02f, 0.03f}));
  EXPECT_EQ(cell.Cell_Aux[5], 6.0f);  // kept when both are given

  // With the angle deviations left out, the length deviations passed here are dropped too, and the
  // values stored by the first call are cleared along with Cell_Aux.
  tc::Set_Unit_Cell({5, 6, 7}, {90, 100, 90}, cell, std::nullopt, Vec3<float>{0.1f, 0.2f, 0.3f});
  EXPECT_EQ(cell.Cell_Lengths_Std, (Vec3<float>{}));
  EXPECT_EQ(cell.Cell_Angles_Std, (Vec3<float>{}));
  EXPECT_EQ(cell.Cell_Aux, (std::array<float, 6>{}));
}

TEST(CellRecord, FramesAndBusingLevyMatrix) {
  const Vec3<float> len = {5.1f, 6.2f, 7.3f}, ang = {81.0f, 97.0f, 104.0f};
  tc::Cell_Type c0, ca, cc;
  tc::Set_Unit_Cell(len, ang, c0);
  tc::Set_Unit_Cell(len, ang, ca, "a");
  tc::Set_Unit_Cell(len, ang, cc, "c");
  // A missing letter is stored as "C", while a given letter keeps its case.
  EXPECT_EQ(c0.Cart_Frame, "C");
  EXPECT_EQ(ca.Cart_Frame, "a");
  EXPECT_EQ(cc.Cart_Frame, "c");
  // Without a letter: lower-triangular, BL_M exactly the transposed inverse.
  EXPECT_EQ(c0.Cr_Orth_cel[0][1], 0.0f);
  EXPECT_EQ(c0.Cr_Orth_cel[0][2], 0.0f);
  EXPECT_EQ(c0.Cr_Orth_cel[1][2], 0.0f);
  // "a": upper-triangular.
  EXPECT_EQ(ca.Cr_Orth_cel[1][0], 0.0f);
  EXPECT_EQ(ca.Cr_Orth_cel[2][0], 0.0f);
  EXPECT_EQ(ca.Cr_Orth_cel[2][1], 0.0f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Exact equality, because in this frame BL_M is the transpose of the stored inverse, not a
      // separate calculation.
      EXPECT_EQ(c0.BL_M[i][j], c0.Orth_Cr_cel[j][i]);
      EXPECT_EQ(c0.BL_Minv[i][j], c0.Cr_Orth_cel[j][i]);
      // "c" has the same Cartesian matrix; its explicit BL_M agrees within rounding.
      EXPECT_EQ(cc.Cr_Orth_cel[i][j], c0.Cr_Orth_cel[i][j]);
      EXPECT_NEAR(cc.BL_M[i][j], c0.BL_M[i][j], 2e-7);
      // The explicit B matrix is upper-triangular in every frame but "C".
      if (i > j) {
        EXPECT_EQ(ca.BL_M[i][j], 0.0f);
      }
    }
  // The last diagonal element of the Busing-Levy matrix is 1 / c, here 1 / 7.3 = 0.13699.
  EXPECT_NEAR(ca.BL_M[2][2], 1.0f / len[2], 1e-7);
}

TEST(CellRecord, ZeroLengthKeepsOldTensors) {
  tc::Cell_Type cell;
  tc::Set_Unit_Cell({4, 5, 6}, {90, 90, 90}, cell);
  // Snapshot of the valid cell, compared with the record after the failing call.
  const tc::Cell_Type before = cell;
  tc::Set_Unit_Cell({0, 5, 6}, {90, 90, 90}, cell);
  EXPECT_TRUE(tc::Cell_Error);
  EXPECT_EQ(tc::Cell_Error_Text.trimmed(), " Bad cell parameters");
  // The new edge is stored although the call fails, so the record then pairs new parameters with
  // tensors of the previous cell. Callers have to look at Cell_Error before using it.
  EXPECT_EQ(cell.Cell_Lengths[0], 0.0f);
  EXPECT_EQ(cell.GD, before.GD);
  EXPECT_EQ(cell.GR, before.GR);
  EXPECT_EQ(cell.BL_M, before.BL_M);
  EXPECT_EQ(cell.BL_Minv, before.BL_Minv);
  tc::Clear_Error_Cell();
  EXPECT_FALSE(tc::Cell_Error);
  EXPECT_TRUE(tc::Cell_Error_Text.blank());
}

TEST(CellRecord, HexagonalMetric) {
  tc::Cell_Type cell;
  tc::Set_Unit_Cell({3.2f, 3.2f, 5.2f}, {90, 90, 120}, cell);
  // The element is a * b * cos(120) = 3.2 * 3.2 * -0.5 = -5.12.
  EXPECT_NEAR(cell.GD[0][1], -3.2f * 3.2f / 2.0f, 1e-5);
  EXPECT_NEAR(cell.Recip_Angles[2], 60.0f, 1e-4);
}

// Angle triples that no cell can have (the radicand of the volume is
// negative) are reported, where the volume's absolute value used to hide them.
TEST(CellRecord, ImpossibleAngleTripleIsReported) {
  // Three plane angles close a cell only if each is less than the sum of the other two and the
  // total is below 360. Here 100 > 10 + 10, 130 > 60 + 60 and 100 > 30 + 40, while the third
  // triple adds up to 450.
  const Vec3<float> bad[] = {{10, 10, 100}, {60, 60, 130}, {150, 150, 150}, {30, 100, 40}};
  for (const auto& ang : bad) {
    SCOPED_TRACE(ang[0]);
    tc::Cell_Type cell;
    tc::Set_Unit_Cell({5, 6, 7}, ang, cell);
    EXPECT_TRUE(tc::Cell_Error);
    EXPECT_EQ(tc::Cell_Error_Text.trimmed(), " The provided angles cannot set a unit cell!");
    EXPECT_EQ(cell.Cell_Angles, ang);  // the record still carries the input
  }
  tc::Cell_Type cell;
  // Just inside the limit of 60 + 60 = 120: the radicand is about 0.023. No Clear_Error_Cell comes
  // between, so this also checks that a good call removes the error left by the loop.
  tc::Set_Unit_Cell({5, 6, 7}, {60, 60, 119}, cell);
  EXPECT_FALSE(tc::Cell_Error);
}

TEST(CellRecord, ReciprocalCellFromParamsMatchesRecord) {
  tc::Cell_Type cell;
  tc::Set_Unit_Cell({5.1f, 6.2f, 7.3f}, {81.0f, 97.0f, 104.0f}, cell);
  Vec3<float> rl{}, ra{};
  float v = 0, rv = 0;
  tc::Clear_Error_Cell();
  tc::Reciprocal_Cell_From_Params(cell.Cell_Lengths, cell.Cell_Angles, rl, ra, v, rv);
  // Compared exactly: the record and the bare function must give bit-identical results, so a
  // change to the arithmetic of one has to be made in the other.
  EXPECT_EQ(rl, cell.Recip_Lengths);
  EXPECT_EQ(ra, cell.Recip_Angles);
  EXPECT_EQ(v, cell.Cell_Volume);
  EXPECT_EQ(rv, cell.Recip_Volume);
  // Bare parameters: no substitution of 90 and no error state for any input.
  tc::Reciprocal_Cell_From_Params({5, 5, 5}, {10, 10, 100}, rl, ra, v, rv);
  EXPECT_FALSE(tc::Cell_Error);
}

TEST(CellVolume, SigmaOfCubicEdge) {
  float v = 0, s = 0;
  // Only the edge a is uncertain, and dV/da = b * c = 25, so sigma is 25 * 0.01 = 0.25.
  tc::Cell_Volume_Sigma({5, 5, 5}, {90, 90, 90}, {0.01f, 0, 0}, {0, 0, 0}, v, s);
  EXPECT_NEAR(v, 125.0f, 1e-4);
  EXPECT_NEAR(s, 0.25f, 1e-6);
  tc::Cell_Volume_Sigma({5, 5, 5}, {90, 90, 90}, {1e-6f, 0, 0}, {1e-6f, 0, 0}, v, s);
  // Plain propagation would give 25 * 1e-6 = 2.5e-5; the exact zero shows that deviations this
  // small count as none.
  EXPECT_EQ(s, 0.0f);
  tc::Cell_Type cell;
  tc::Set_Unit_Cell({5, 5, 5}, {90, 90, 90}, cell, std::nullopt, Vec3<float>{0.01f, 0, 0}, Vec3<float>{});
  EXPECT_NEAR(tc::Volume_Std_Of_Cell(cell), 0.25f, 1e-6);
  // Angle terms vanish on an orthogonal cell whatever the angle deviations.
  tc::Cell_Volume_Sigma({5, 6, 7}, {90, 90, 90}, {0, 0, 0}, {0.5f, 0.3f, 0.2f}, v, s);
  // The derivative by alpha is proportional to cos(alpha) - cos(beta) * cos(gamma), which is zero
  // at right angles, and likewise for the other two. The tolerance leaves room for a float cosine
  // of 90 degrees that is not exactly zero.
  EXPECT_NEAR(s, 0.0f, 1e-4);
  tc::Set_Unit_Cell({5, 6, 7}, {90, 90, 90}, cell, std::nullopt, Vec3<float>{}, Vec3<float>{0.5f, 0.3f, 0.2f});
  EXPECT_NEAR(tc::Volume_Std_Of_Cell(cell), 0.0f, 1e-4);
}

// Propagation by the gradient of the volume, taken by central differences.
TEST(CellVolume, SigmaAgreesWithNumericalGradient) {
  const std::array<std::array<double, 6>, 3> cells = {{{5.1, 6.2, 7.3, 81.0, 97.0, 104.0},
                                                       {9.87, 10.21, 12.03, 112.5, 67.8, 98.1},
                                                       {7.1, 8.2, 9.3, 90.0, 107.3, 90.0}}};
  // Deviations of the three edges, then of the three angles in degrees. volume_dp also takes
  // degrees, so the gradient needs no conversion.
  const std::array<double, 6> sig = {0.002, 0.003, 0.004, 0.05, 0.03, 0.04};
  for (const auto& p : cells) {
    double var = 0.0;
    for (int k = 0; k < 6; ++k) {
      const double h = k < 3 ? 1e-5 : 1e-4;
      auto pp = p, pm = p;
      pp[k] += h;
      pm[k] -= h;
      const double d = (volume_dp(pp) - volume_dp(pm)) / (2.0 * h);
      // Squared contributions are added without cross terms, treating the six parameters as
      // uncorrelated.
      var += d * d * sig[k] * sig[k];
    }
    const double want = std::sqrt(var);
    const Vec3<float> len = {float(p[0]), float(p[1]), float(p[2])}, ang = {float(p[3]), float(p[4]), float(p[5])};
    const Vec3<float> sl = {float(sig[0]), float(sig[1]), float(sig[2])},
                      sa = {float(sig[3]), float(sig[4]), float(sig[5])};
    float v = 0, s = 0;
    tc::Cell_Volume_Sigma(len, ang, sl, sa, v, s);
    EXPECT_NEAR(v, volume_dp(p), 2e-6 * volume_dp(p));
    EXPECT_NEAR(s, want, 1e-4 * want);
    tc::Cell_Type cell;
    tc::Set_Unit_Cell(len, ang, cell, std::nullopt, sl, sa);
    EXPECT_NEAR(tc::Volume_Std_Of_Cell(cell), want, 1e-4 * want);
  }
}

TEST(CellDerivatives, AgreeWithCentralDifferences) {
  const std::array<std::array<double, 6>, 4> cells = {{{5.1, 6.2, 7.3, 81.0, 97.0, 104.0},
                                                       {9.87, 10.21, 12.03, 112.5, 67.8, 98.1},
                                                       {7.1, 8.2, 9.3, 90.0, 107.3, 90.0},
                                                       {6.1, 6.1, 6.1, 74.3, 74.3, 74.3}}};
  for (const auto& p : cells) {
    for (const bool frame_a : {true, false}) {
      SCOPED_TRACE(std::to_string(p[0]) + (frame_a ? " A" : " C"));
      tc::Cell_Type cell;
      // Built without a frame letter in both passes, so the frame of the derivatives comes from
      // the argument of the next call, not from the one stored in the cell.
      tc::Set_Unit_Cell({float(p[0]), float(p[1]), float(p[2])}, {float(p[3]), float(p[4]), float(p[5])}, cell);
      tc::Cell_Derivatives_Type d;
      tc::Cartesian_Matrix_Derivatives(cell, d, frame_a ? std::optional<std::string_view>("a") : std::nullopt);
      for (int k = 0; k < 6; ++k) {
        const double h = k < 3 ? 1e-6 : 1e-5;  // degrees for the angles
        auto pp = p, pm = p;
        pp[k] += h;
        pm[k] -= h;
        const auto mp = cartesian_dp(pp, frame_a), mm = cartesian_dp(pm, frame_a);
        // Der holds angle derivatives per radian, whereas the difference quotient is per degree,
        // hence the factor of about 57.3 for k of 3 and above.
        const double per = k < 3 ? 1.0 : 180.0 / std::numbers::pi;  // per radian
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) {
            const double want = (mp[i][j] - mm[i][j]) / (2.0 * h) * per;
            EXPECT_NEAR(d.Der[k][i][j], want, 2e-5 * std::max(1.0, p[2]))
                << "param " << k << " (" << i + 1 << "," << j + 1 << ")";
          }
      }
    }
  }
}

TEST(CellDerivatives, CubicFrameA) {
  tc::Cell_Type cell;
  tc::Set_Unit_Cell({4, 4, 4}, {90, 90, 90}, cell, "A");
  tc::Cell_Derivatives_Type d;
  tc::Cartesian_Matrix_Derivatives(cell, d, "A");
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Der[5] is the derivative by gamma. The element b * cos(gamma) gives -b * sin(gamma) = -4
      // at 90 degrees; the others are constant in gamma or have zero slope there.
      EXPECT_NEAR(d.Der[5][i][j], (i == 0 && j == 1) ? -4.0f : 0.0f, 1e-6);
      // Only the first diagonal element, which is a itself, depends on the edge a, so the expected
      // values are exactly 1 and 0.
      EXPECT_EQ(d.Der[0][i][j], (i == 0 && j == 0) ? 1.0f : 0.0f);
    }
}
