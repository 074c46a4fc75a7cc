// Relations of the displacement components: single rotations (hexagonal ones
// included) and whole site symmetries against cctbx's count of free components,
// with random free values checked against W.beta.W^T = beta.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "spacegroups/symmetry_adp.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_sites.h"
#include "test_symmetry_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

// Checks what symmetry imposes on the six displacement components, first for one operator and then
// for the whole stabilizer of a site. Get_Beta_Relations answers with a code and a multiplier per
// component, in the order 11, 22, 33, 12, 13, 23 that tensor() lays out. The site test draws the
// free components, derives the dependent ones from them and requires that the tensor stay
// unchanged under the stabilizer's rotations. Failures are reported through the shared
// Symmetry_Error, so it is read right after the call it belongs to.
struct BetaCase {
  const char* op;
  // Entry i is the 1-based number of the component that component i follows. With codes
  // 1,1,3,1,5,6 and multipliers 1,1,1,0.5,0,0, b12 is half of b11, while b13 and b23 keep their
  // own number but vanish.
  std::array<int, 6> code;
  std::array<float, 6> mult;
};

// googletest finds this by argument lookup; without it a failing case would be printed as raw
// bytes.
void PrintTo(const BetaCase& c, std::ostream* os) { *os << c.op; }

class BetaRelations : public ::testing::TestWithParam<BetaCase> {};

TEST_P(BetaRelations, CodesAndMultipliers) {
  const BetaCase& c = GetParam();
  std::array<int, 6> code{};
  std::array<float, 6> mult{};
  Get_Beta_Relations_Str(c.op, code, mult);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(code, c.code);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(mult[i], c.mult[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Rotations, BetaRelations,
    ::testing::Values(BetaCase{"x,y,z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
                      BetaCase{"-x,-y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
                      BetaCase{"-x,-y,z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 0, 0}},
                      BetaCase{"x,y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 0, 0}},
                      // Every dependent component refers to a free one.
                      BetaCase{"z,x,y", {1, 1, 1, 4, 4, 4}, {1, 1, 1, 1, 1, 1}},
                      // Hexagonal threefold: b11 = b22 = 2 b12, b13 = b23 = 0.
                      BetaCase{"-y,x-y,z", {1, 1, 3, 1, 5, 6}, {1, 1, 1, 0.5f, 0, 0}},
                      // Hexagonal twofold x-y,-y,-z: b22 = 2 b12, b23 = 2 b13.
                      BetaCase{"x-y,-y,-z", {1, 2, 3, 2, 5, 5}, {1, 1, 1, 0.5f, 1, 2}},
                      BetaCase{"y,x,-z", {1, 1, 3, 4, 5, 5}, {1, 1, 1, 1, 1, -1}}),
    [](const ::testing::TestParamInfo<BetaCase>& i) { return symtest::test_name_of(i.param.op); });

TEST(BetaRelationsError, NonRotationIsUndetermined) {
  // Not a crystallographic rotation: a component follows two others at once.
  const Mat3<int> w{{{-1, -1, -1}, {-1, -1, 0}, {-1, 1, 0}}};
  std::array<int, 6> code{};
  std::array<float, 6> mult{};
  // The determinant of w is 2, while a rotation of a lattice has 1 or -1.
  Get_Beta_Relations(w, code, mult);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), "Symmetry relations in B Factors are wrong!");
}

// Components as a symmetric matrix.
Mat3<double> tensor(const std::array<double, 6>& b) {
  return {{{b[0], b[3], b[4]}, {b[3], b[1], b[5]}, {b[4], b[5], b[2]}}};
}

TEST(BetaRelationsSites, FreeCountsAndInvarianceAtEveryWyckoffPosition) {
  const auto rows = symtest::read_rows("more/sites.tsv");
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::string hall;
  SpaceGroup_Type g;
  for (const auto& r : rows) {
    // The group is rebuilt only when the symbol changes, so rows sorted by group save time but are
    // not required.
    if (r[0] != hall) {
      hall = r[0];
      g = symtest::group_from_hall(hall);
    }
    SCOPED_TRACE(hall + " " + r[1] + " " + r[2] + " " + r[3]);
    const Vec3<float> x{std::stof(r[1]), std::stof(r[2]), std::stof(r[3])};
    std::vector<int> ops(static_cast<std::size_t>(g.Multiplicity));
    std::vector<Vec3<float>> lt(ops.size());
    int count = 0;
    Site_Stabilizer_Ops(x, g, count, ops, lt);
    std::vector<Mat3<int>> rots;
    // Only the first count entries of ops are filled, and they are 1-based operator numbers.
    for (int i = 0; i < count; ++i) rots.push_back(g.Ops[static_cast<std::size_t>(ops[static_cast<std::size_t>(i)] - 1)].Rot);
    std::array<int, 6> code{};
    std::array<float, 6> mult{};
    Get_Beta_Relations(rots, code, mult);
    ASSERT_FALSE(Symmetry_Error);
    int free = 0;
    std::array<double, 6> b{};
    for (std::size_t i = 0; i < 6; ++i) {
      // Both conditions are needed: under -x,-y,z component 5 has code 5 with multiplier 0, so it
      // is not free and stays at zero.
      if (code[i] == static_cast<int>(i) + 1 && mult[i] == 1.0f) {
        ++free;
        b[i] = u(rng);
      }
    }
    EXPECT_EQ(free, std::stoi(r[5]));
    // A second pass, so that the value followed is already drawn whatever its index.
    for (std::size_t i = 0; i < 6; ++i) {
      if (code[i] != static_cast<int>(i) + 1) b[i] = mult[i] * b[static_cast<std::size_t>(code[i] - 1)];
    }
    const Mat3<double> beta = tensor(b);
    for (const Mat3<int>& w : rots) {
      for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
          double s = 0.0;
          // For -x,-y,z the 13 entry becomes (-1)*b13*1, which equals b13 only when b13 is zero.
          for (std::size_t k = 0; k < 3; ++k)
            for (std::size_t l = 0; l < 3; ++l) s += w[i][k] * beta[k][l] * w[j][l];
          ASSERT_NEAR(s, beta[i][j], 1e-6);
        }
      }
    }
  }
}

}  // namespace
