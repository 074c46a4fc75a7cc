// Conversions of vectors and displacement tensors with a cell: worked values,
// round trips, invariants (lengths of reciprocal vectors, the isotropic limit)
// and the lattice-plane basis search.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "crystal/cell.h"
#include "test_cell_support.h"

namespace tc = tavelox::cell;
using tavelox::Mat3;
using tavelox::Vec3;
using Tensor = std::array<float, 6>;

namespace {

// Without a frame argument the cell gets the default orientation, which the tests below take to be
// the Busing-Levy one.
tc::Cell_Type make_cell(Vec3<float> len, Vec3<float> ang, std::optional<std::string_view> frame = std::nullopt) {
  tc::Cell_Type c;
  tc::Set_Unit_Cell(len, ang, c, frame);
  return c;
}

float length(const Vec3<float>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void expect_tensor_near(const Tensor& got, const Tensor& want, float rel) {
  // The tolerance is relative, with a floor for components at or near zero: at rel 2e-7 a wanted
  // 0.012 allows 2.4e-9, and a wanted 0 allows 2e-13.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], rel * std::max(1e-6f, std::fabs(want[i]))) << i;
}

// The isotropic tensor u of each convention on a cell: U_ij = U G*_ij/(a*_i a*_j).
Tensor isotropic_uij(const tc::Cell_Type& c, float u) {
  // The diagonal of the reciprocal metric is the squared reciprocal length, so the first three
  // components reduce to u. The others are u times the cosine of a reciprocal angle and vanish on
  // orthogonal axes. The component order is 11, 22, 33, 12, 13, 23.
  const auto& g = c.GR;
  const auto& r = c.Recip_Lengths;
  return {u * g[0][0] / (r[0] * r[0]), u * g[1][1] / (r[1] * r[1]), u * g[2][2] / (r[2] * r[2]),
          u * g[0][1] / (r[0] * r[1]), u * g[0][2] / (r[0] * r[2]), u * g[1][2] / (r[1] * r[2])};
}

}  // namespace

TEST(CellTensors, WorkedCubicValues) {
  const auto cubic = make_cell({4, 4, 4}, {90, 90, 90});
  const Tensor u = {0.01f, 0, 0, 0, 0, 0};
  const Tensor beta = tc::Uij_To_Betaij(u, cubic);
  // The factor 19.739208 is 2 pi^2, and a* = 1/4 gives the division by 16: 0.19739208 / 16 =
  // 0.012337.
  EXPECT_NEAR(beta[0], 19.739208f * 0.01f / 16.0f, 1e-8);
  EXPECT_NEAR(beta[0], 0.012337f, 1e-6);
  EXPECT_NEAR(tc::Betaij_To_Uij(beta, cubic)[0], 0.01f, 1e-8);
  // B is 8 pi^2 U and needs no cell: 78.95683 * 0.01 = 0.7895683.
  EXPECT_NEAR(tc::Uij_To_Bij(u)[0], 0.7895683f, 1e-7);
}

TEST(CellTensors, RoundTripsOnTriclinicCell) {
  // No angle is 90 degrees and no two edges are equal, so a swapped index or a dropped
  // off-diagonal term would show in the results.
  const auto c = make_cell({5.1f, 6.2f, 7.3f}, {81.0f, 97.0f, 104.0f});
  const Tensor u = {0.012f, 0.021f, 0.017f, -0.003f, 0.002f, 0.0045f};
  expect_tensor_near(tc::Bij_To_Uij(tc::Uij_To_Bij(u)), u, 2e-7f);
  expect_tensor_near(tc::Betaij_To_Uij(tc::Uij_To_Betaij(u, c), c), u, 3e-7f);
  const Tensor b = tc::Uij_To_Bij(u);
  expect_tensor_near(tc::Betaij_To_Bij(tc::Bij_To_Betaij(b, c), c), b, 3e-7f);
  // The two roads from U to beta agree.
  expect_tensor_near(tc::Bij_To_Betaij(b, c), tc::Uij_To_Betaij(u, c), 2e-6f);
}

// An isotropic displacement gives U_eq = U in any cell, and B_iso/4 times the
// reciprocal metric as beta.
TEST(CellTensors, IsotropicLimit) {
  // A triclinic, a hexagonal and an orthorhombic cell, so the limit is tried with general, partly
  // zero and fully zero off-diagonal terms.
  const std::array<std::pair<Vec3<float>, Vec3<float>>, 3> cells = {
      {{{5.1f, 6.2f, 7.3f}, {81.0f, 97.0f, 104.0f}}, {{3.2f, 3.2f, 5.2f}, {90, 90, 120}}, {{4, 5, 6}, {90, 90, 90}}}};
  for (const auto& [len, ang] : cells) {
    const auto c = make_cell(len, ang);
    const float uiso = 0.025f;
    const Tensor u = isotropic_uij(c, uiso);
    EXPECT_NEAR(tc::Uij_To_Uequiv(c, u), uiso, 2e-6f * uiso * 10);
    // B = 8 pi^2 U, so 0.025 gives about 1.974. The beta tensor is then reached by two separate
    // routes, from B directly and from the U tensor.
    const float biso = 78.95683f * uiso;
    const Tensor beta_iso = tc::Biso_To_Betaij(biso, c);
    expect_tensor_near(beta_iso, tc::Uij_To_Betaij(u, c), 1e-5f);
    EXPECT_NEAR(beta_iso[0], biso * 0.25f * c.GR[0][0], 1e-6f * beta_iso[0]);
  }
  const auto ortho = make_cell({4, 5, 6}, {90, 90, 90});
  // On orthogonal axes U_eq is the mean of the three diagonal components, here 0.02.
  EXPECT_NEAR(tc::Uij_To_Uequiv(ortho, {0.02f, 0.02f, 0.02f, 0, 0, 0}), 0.02f, 1e-8);
}

TEST(CellVectors, CartesianComponentsByMode) {
  for (const char* frame : {"C", "A"}) {
    SCOPED_TRACE(frame);
    const auto c = make_cell({5.1f, 6.2f, 7.3f}, {81.0f, 97.0f, 104.0f}, frame);
    // The same triple serves as reflection indices for the reciprocal modes and as direct-lattice
    // components for the direct ones. Its mixed signs make the cross terms of the metric count.
    const Vec3<float> h = {1, -2, 3};
    // A reciprocal vector's length is 1/d = sqrt(h G* h) in every mode that takes indices.
    float q = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q += h[i] * c.GR[i][j] * h[j];
    EXPECT_NEAR(length(tc::Cartesian_Components("r", h, c)), std::sqrt(q), 1e-6);
    EXPECT_NEAR(length(tc::Cartesian_Components("BL", h, c)), std::sqrt(q), 1e-6);
    // Direct vectors keep their length in both frames.
    float qd = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) qd += h[i] * c.GD[i][j] * h[j];
    // The direct vector is about 24 long while the reciprocal one is below 1, so the absolute
    // tolerance is wider here to leave room for float rounding.
    EXPECT_NEAR(length(tc::Cartesian_Components("D", h, c)), std::sqrt(qd), 2e-5);
    // Mode letters match in either case, and trailing blanks are ignored.
    EXPECT_NEAR(length(tc::Cartesian_Components("bld  ", h, c)), std::sqrt(qd), 2e-5);
    // "d" is Cr_Orth_cel . v exactly.
    const Vec3<float> x = tc::Cartesian_Components("d", h, c);
    // The comparison is exact, so summing the three products in another order could fail it
    // through rounding alone.
    EXPECT_EQ(x[2], c.Cr_Orth_cel[2][0] * h[0] + c.Cr_Orth_cel[2][1] * h[1] + c.Cr_Orth_cel[2][2] * h[2]);
    EXPECT_NEAR(length(tc::Cartesian_Unit_Vector("r", h, c)), 1.0f, 1e-6);
  }
  // In the Busing-Levy frame "r" and "bl" are the same vector.
  const auto c = make_cell({5.1f, 6.2f, 7.3f}, {81.0f, 97.0f, 104.0f});
  const Vec3<float> r = tc::Cartesian_Components("R", {1, 2, 3}, c), bl = tc::Cartesian_Components("bl", {1, 2, 3}, c);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], bl[i], 1e-6);
  // Leading blanks count; an unknown mode converts nothing.
  EXPECT_EQ(tc::Cartesian_Components(" d", {1, 2, 3}, c), (Vec3<float>{}));
  EXPECT_EQ(tc::Cartesian_Components("x", {1, 2, 3}, c), (Vec3<float>{}));
  // A zero vector has no direction; the result is expected to be zero, not the NaN of a division
  // by zero length.
  EXPECT_EQ(tc::Cartesian_Unit_Vector("d", {0, 0, 0}, c), (Vec3<float>{}));
}

TEST(CellVectors, MetricTensorFromParamsMatchesRecord) {
  const auto c = make_cell({5.1f, 6.2f, 7.3f}, {81.0f, 97.0f, 104.0f});
  // The comparison is exact, so both routes must round alike when they start from the lengths and
  // angles stored in the record.
  EXPECT_EQ(tc::Metric_Tensor_From_Params(c.Cell_Lengths, c.Cell_Angles), c.GD);
}

TEST(CellRotation, AxisAngle) {
  // Multiplies the matrix by a column vector, which fixes the convention the expected values below
  // depend on.
  auto apply = [](const Mat3<float>& r, const Vec3<float>& v) {
    Vec3<float> o{};
    for (int i = 0; i < 3; ++i) o[i] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2];
    return o;
  };
  const Mat3<float> rz = tc::Rotation_About_Axis({0, 0, 1}, 90.0f);
  // A positive angle turns x towards y, so this case pins the sense of rotation, which the trace
  // check further down cannot see.
  const Vec3<float> y = apply(rz, {1, 0, 0});
  EXPECT_NEAR(y[0], 0.0f, 1e-7);
  EXPECT_NEAR(y[1], 1.0f, 1e-7);
  // An axis of zero length falls back to z.
  EXPECT_EQ(tc::Rotation_About_Axis({0, 0, 0}, 37.0f), tc::Rotation_About_Axis({0, 0, 1}, 37.0f));
  // A general rotation is orthogonal, keeps its axis and turns by the angle.
  const Vec3<float> axis = {1, 2, -2};
  // The axis has length 3 and is passed unnormalised, so the function has to scale it; the unit
  // form is what the rotation must leave unchanged.
  const Mat3<float> r = tc::Rotation_About_Axis(axis, 50.0f);
  const Vec3<float> ax = apply(r, {1.0f / 3, 2.0f / 3, -2.0f / 3});
  EXPECT_NEAR(ax[0], 1.0f / 3, 1e-6);
  EXPECT_NEAR(ax[2], -2.0f / 3, 1e-6);
  // The trace of a rotation is 1 + 2 cos(angle) whatever the axis; for 50 degrees that is about
  // 2.2856.
  EXPECT_NEAR(r[0][0] + r[1][1] + r[2][2], 1.0f + 2.0f * std::cos(50.0f * 3.14159265f / 180.0f), 1e-6);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      // Dot product of columns i and j: 1 for a column with itself and 0 otherwise if the matrix
      // is orthogonal.
      for (int k = 0; k < 3; ++k) s += r[k][i] * r[k][j];
      EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-6);
    }
  // With a cell, the axis is a crystal direction: [001] is z in the default frame.
  const auto c = make_cell({5.1f, 6.2f, 7.3f}, {81.0f, 97.0f, 104.0f});
  const Mat3<float> rc = tc::Rotation_About_Axis({0, 0, 1}, 30.0f, c), r30 = tc::Rotation_About_Axis({0, 0, 1}, 30.0f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(rc[i][j], r30[i][j], 1e-7);
}

struct PlaneCase {
  const char* name;
  Vec3<float> len, ang;
  Vec3<int> h;
  // The limit acts in opposite directions in the two modes. For the cubic cell of edge 4, the
  // direct search passes at 10 and fails at 3, while the reciprocal search passes at 1 and fails
  // at 5.
  float limit;
  bool direct;
  bool ok;
  Vec3<int> v1, v2;  // checked when non-zero
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter
// in place of its raw bytes.
void PrintTo(const PlaneCase& c, std::ostream* os) {
  *os << c.name << " (" << c.h[0] << " " << c.h[1] << " " << c.h[2] << ")";
}

class PlaneBasis : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(PlaneBasis, Finds) {
  const PlaneCase& p = GetParam();
  const auto c = make_cell(p.len, p.ang);
  tc::Lattice_Plane_Type plane;
  // The outputs start at values opposite to the expected ones, so a call that returns without
  // writing them fails the test.
  plane.code = 9;
  bool ok = !p.ok;
  tc::Plane_Basis_From_Hkl(p.limit, p.h, c, plane, ok, p.direct);
  EXPECT_EQ(ok, p.ok);
  // The code and the indices are checked for the failing cases too, so both must be set whether or
  // not a basis is found.
  EXPECT_EQ(plane.code, 0);
  EXPECT_EQ(plane.hkl, p.h);
  // A zero v1 in the case skips the comparison of both vectors; such cases rely on the general
  // checks below.
  if (p.v1 != Vec3<int>{}) {
    EXPECT_EQ(plane.v1, p.v1);
    EXPECT_EQ(plane.v2, p.v2);
  }
  if (ok) {
    // A lattice vector lies in the plane when h u + k v + l w = 0, and integers make the test
    // exact. For (0 -2 1), the vector [0 1 2] gives -2 + 2 = 0.
    for (const auto& v : {plane.v1, plane.v2}) EXPECT_EQ(v[0] * p.h[0] + v[1] * p.h[1] + v[2] * p.h[2], 0);
    // The cross product is zero when the vectors are parallel or either one is zero, so one
    // comparison rules out both.
    const auto x = tavelox::Vec3<int>{plane.v1[1] * plane.v2[2] - plane.v1[2] * plane.v2[1],
                                      plane.v1[2] * plane.v2[0] - plane.v1[0] * plane.v2[2],
                                      plane.v1[0] * plane.v2[1] - plane.v1[1] * plane.v2[0]};
    EXPECT_NE(x, (Vec3<int>{}));  // independent
  }
}

// The limits sit close to the lengths involved. In cubic111 the shortest in-plane vectors are 4
// sqrt(2) = 5.66 long, under the limit of 6. In negativePivot, [0 1 2] measures sqrt(5^2 + 12^2) =
// 13, equal to the limit and still expected to pass. The case names become part of the test names,
// so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaneBasis,
    ::testing::Values(
        PlaneCase{"cubic001", {4, 4, 4}, {90, 90, 90}, {0, 0, 1}, 10.0f, true, true, {1, 0, 0}, {0, 1, 0}},
        PlaneCase{"tooShort", {4, 4, 4}, {90, 90, 90}, {0, 0, 1}, 3.0f, true, false, {}, {}},
        PlaneCase{"zeroTriple", {4, 4, 4}, {90, 90, 90}, {0, 0, 0}, 10.0f, true, false, {}, {}},
        PlaneCase{"cubic111", {4, 4, 4}, {90, 90, 90}, {1, 1, 1}, 6.0f, true, true, {}, {}},
        PlaneCase{"negativePivot", {4, 5, 6}, {90, 90, 90}, {0, -2, 1}, 13.0f, true, true, {}, {}},
        PlaneCase{"reciprocal001", {4, 4, 4}, {90, 90, 90}, {0, 0, 1}, 1.0f, false, true, {1, 0, 0}, {0, 1, 0}},
        PlaneCase{"reciprocalTooFine", {4, 4, 4}, {90, 90, 90}, {0, 0, 1}, 5.0f, false, false, {}, {}}),
    [](const ::testing::TestParamInfo<PlaneCase>& case_info) { return std::string(case_info.param.name); });
