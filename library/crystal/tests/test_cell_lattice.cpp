// Lattice symmetry: two-fold axes of lattices of every system, the
// conventional cells and Bravais types built from them (centred lattices
// given by a reduced primitive cell), and the crystal-family table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "crystal/cell.h"
#include "foundations/small_geometry_vectors.h"
#include "test_cell_support.h"

namespace tc = tavelox::cell;
using tavelox::Mat3;
using tavelox::Vec3;

namespace {

// No frame or standard deviations are passed. A set of parameters that cannot close a cell shows
// only in the shared Cell_Error flag, so a caller that needs a valid cell has to check it.
tc::Cell_Type make_cell(Vec3<float> len, Vec3<float> ang) {
  tc::Cell_Type c;
  tc::Set_Unit_Cell(len, ang, c);
  return c;
}

// The Niggli cell of a centred lattice given by its conventional cell.
tc::Cell_Type reduced_primitive(std::string_view letter, Vec3<float> len, Vec3<float> ang) {
  // The path is conventional cell, then primitive cell, then Niggli cell. The matrix t is required
  // by the call but dropped, because the tests compare only cells. Errors of the three steps are
  // left in Cell_Error for the caller.
  const tc::Cell_Type conv = make_cell(len, ang);
  tc::Cell_Type prim, red;
  Mat3<float> t{};
  tc::Primitive_Cell_From_Centred(letter, conv, prim, t);
  tc::Niggli_Cell_Of_Record(prim, nullptr, &red);
  return red;
}

}  // namespace

TEST(TwofoldAxes, CubicPrimitive) {
  tc::Lattice_Twofold_List_Type list;
  // A cube of edge 4 has nine two-fold axes: three along the edges, of length 4, and six along the
  // face diagonals, of length 4 * sqrt(2) = 5.656854. The length check below relies on the list
  // running from short to long, so indices 0 to 2 are the edges.
  tc::Search_Twofold_Axes(make_cell({4, 4, 4}, {90, 90, 90}), 3.0f, list);
  ASSERT_EQ(list.count, 9);
  EXPECT_EQ(list.tolerance, 3.0f);
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(list.length[i], i < 3 ? 4.0f : 5.656854f, 1e-5) << i;
    EXPECT_TRUE(list.dot[i] == 1 || list.dot[i] == 2);
    EXPECT_LE(std::fabs(list.deviation[i]), 3.0f);
  }
  // Slots past count must read as zero, not as leftovers of rejected candidates.
  for (int i = 9; i < tc::kMaxTwofoldAxes; ++i) EXPECT_EQ(list.length[i], 0.0f);
  tc::Cell_Type conv;
  Mat3<int> t{};
  std::string bravais;
  bool ok = false;
  tc::Conventional_Cell_From_Twofold(list, conv, t, bravais, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(bravais, "Cubic, Primitive cell");
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(conv.Cell_Lengths[i], 4.0f, 1e-5);
    EXPECT_NEAR(conv.Cell_Angles[i], 90.0f, 1e-3);
  }
  // The input is already the primitive cubic cell, so the change of basis keeps both volume and
  // handedness.
  EXPECT_EQ(tavelox::small_geometry::Determinant_3x3_I(t), 1);
}

TEST(TwofoldAxes, OrthorhombicAndTriclinic) {
  tc::Lattice_Twofold_List_Type list;
  tc::Search_Twofold_Axes(make_cell({3, 4, 5}, {90, 90, 90}), 3.0f, list);
  ASSERT_EQ(list.count, 3);
  // With edges 3 < 4 < 5 the order by length is a, b, c, which fixes each row exactly.
  EXPECT_EQ(list.direct_rows[0], (Vec3<int>{1, 0, 0}));
  EXPECT_EQ(list.direct_rows[1], (Vec3<int>{0, 1, 0}));
  EXPECT_EQ(list.direct_rows[2], (Vec3<int>{0, 0, 1}));
  tc::Cell_Type conv;
  Mat3<int> t{};
  std::string bravais;
  bool ok = false;
  tc::Conventional_Cell_From_Twofold(list, conv, t, bravais, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(bravais, "Orthorhombic, Primitive cell");

  // The list still holds the three orthorhombic axes here, so a count of 0 also shows that a new
  // search discards the previous result.
  tc::Search_Twofold_Axes(make_cell({5.1f, 6.2f, 7.3f}, {81.0f, 97.0f, 104.0f}), 3.0f, list);
  EXPECT_EQ(list.count, 0);
  // A known text beforehand proves that the failing call writes its message into bravais. That
  // string carries either the lattice type or the error, and ok tells which.
  bravais = "unchanged";
  tc::Conventional_Cell_From_Twofold(list, conv, t, bravais, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(bravais, "Wrong number of two-fold axes!   0");
}

// One lattice by its conventional cell, with the results expected after its centring has been
// hidden by reduction.
struct LatticeCase {
  const char* name;
  const char* centring;  // "P" for a primitive cell given as it is
  Vec3<float> len, ang;
  int axes;
  const char* bravais;   // expected text (prefix when it ends in '*')
  Vec3<float> conv_len;  // expected conventional lengths, sorted
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter when a case fails.
void PrintTo(const LatticeCase& c, std::ostream* os) { *os << c.name << " (" << c.centring << ")"; }

class ConventionalCell : public ::testing::TestWithParam<LatticeCase> {};

TEST_P(ConventionalCell, FromReducedCell) {
  const LatticeCase& p = GetParam();
  // A "P" row goes in exactly as tabulated, without Niggli reduction. The other rows pass through
  // reduced_primitive, so the search sees no trace of the centring.
  const tc::Cell_Type red =
      std::string_view(p.centring) == "P" ? make_cell(p.len, p.ang) : reduced_primitive(p.centring, p.len, p.ang);
  ASSERT_FALSE(tc::Cell_Error);
  tc::Lattice_Twofold_List_Type list;
  tc::Search_Twofold_Axes(red, 3.0f, list);
  ASSERT_EQ(list.count, p.axes);
  for (int i = 1; i < list.count; ++i) EXPECT_LE(list.length[i - 1], list.length[i]);
  tc::Cell_Type conv;
  Mat3<int> t{};
  std::string bravais;
  bool ok = false;
  tc::Conventional_Cell_From_Twofold(list, conv, t, bravais, ok);
  EXPECT_TRUE(ok);
  const std::string want = p.bravais;
  // A trailing '*' limits the comparison to the text before it: "Monoclinic, *" compares the first
  // 12 characters and leaves the centring open.
  if (!want.empty() && want.back() == '*') {
    EXPECT_EQ(bravais.substr(0, want.size() - 1), want.substr(0, want.size() - 1));
  } else {
    EXPECT_EQ(bravais, want);
  }
  // The conventional cell has the expected edges, and its volume is the
  // reduced one times the determinant of trans.
  std::array<float, 3> got = {conv.Cell_Lengths[0], conv.Cell_Lengths[1], conv.Cell_Lengths[2]};
  // Both edge sets are sorted because the conventional cell may name its axes in another order
  // than the table.
  std::array<float, 3> exp = {p.conv_len[0], p.conv_len[1], p.conv_len[2]};
  std::sort(got.begin(), got.end());
  std::sort(exp.begin(), exp.end());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], exp[i], 2e-3 * exp[i]);
  // The determinant counts primitive cells per conventional cell. For cF the reduced volume is 64
  // / 4 = 16, so a determinant of 4 brings back 64. A positive sign keeps the basis right-handed.
  const int det = tavelox::small_geometry::Determinant_3x3_I(t);
  EXPECT_GT(det, 0);
  EXPECT_NEAR(conv.Cell_Volume, static_cast<float>(det) * red.Cell_Volume, 1e-3f * conv.Cell_Volume);
}

// The axis count alone does not settle the system: 3 stands for both orthorhombic and rhombohedral
// rows. The lambda turns each name into the test's suffix, so names must stay unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Lattices, ConventionalCell,
    ::testing::Values(
        LatticeCase{
            "mP", "P", {7.1f, 8.2f, 9.3f}, {90, 107.3f, 90}, 1, "Monoclinic, primitive cell", {7.1f, 8.2f, 9.3f}},
        LatticeCase{"mC", "C", {9.1f, 5.3f, 7.2f}, {90, 104.0f, 90}, 1, "Monoclinic, *", {9.1f, 5.3f, 7.2f}},
        LatticeCase{"oC", "C", {5.0f, 8.0f, 11.0f}, {90, 90, 90}, 3, "Orthorhombic, *", {5.0f, 8.0f, 11.0f}},
        LatticeCase{"oI", "I", {5.0f, 6.5f, 9.0f}, {90, 90, 90}, 3, "Orthorhombic, I-centred cell", {5.0f, 6.5f, 9.0f}},
        LatticeCase{"oF", "F", {5.0f, 6.5f, 9.0f}, {90, 90, 90}, 3, "Orthorhombic, F-centred cell", {5.0f, 6.5f, 9.0f}},
        LatticeCase{"tP", "P", {4.5f, 4.5f, 7.0f}, {90, 90, 90}, 5, "Tetragonal, Primitive cell", {4.5f, 4.5f, 7.0f}},
        LatticeCase{"tI", "I", {4.5f, 4.5f, 11.0f}, {90, 90, 90}, 5, "Tetragonal, I-centred cell", {4.5f, 4.5f, 11.0f}},
        LatticeCase{"hP", "P", {3.2f, 3.2f, 5.2f}, {90, 90, 120}, 7, "Hexagonal, Primitive cell", {3.2f, 3.2f, 5.2f}},
        LatticeCase{"hR", "R", {5.0f, 5.0f, 14.0f}, {90, 90, 120}, 3, "Rhombohedral, *", {5.0f, 5.0f, 14.0f}},
        LatticeCase{"cI", "I", {4.0f, 4.0f, 4.0f}, {90, 90, 90}, 9, "Cubic, I-centred cell", {4.0f, 4.0f, 4.0f}},
        LatticeCase{"cF", "F", {4.0f, 4.0f, 4.0f}, {90, 90, 90}, 9, "Cubic, F-centred cell", {4.0f, 4.0f, 4.0f}}),
    [](const ::testing::TestParamInfo<LatticeCase>& case_info) { return std::string(case_info.param.name); });

// The parameters are a, b, c, alpha, beta, gamma. In an error row all three texts are empty.
struct FamilyCase {
  std::array<float, 6> p;
  const char* family;  // "" for the error
  const char* symbol;
  const char* system;
};

TEST(CrystalFamily, DecisionTable) {
  // Rows probe which equalities count: 4, 4, 5 with right angles is tetragonal, 6, 4, 4 is still
  // orthorhombic, and 4, 5, 4 is an error. The row with three equal edges and angles of 80 is the
  // only one whose family and system differ.
  const FamilyCase cases[] = {
      {{5, 6, 7, 80, 95, 105}, "Triclinic", "a", "Triclinic"},
      {{5, 6, 7, 100, 90, 90}, "Triclinic", "a", "Triclinic"},  // only angles equal to alpha count
      {{5, 5, 7, 80, 95, 105}, "", "", ""},
      {{3, 3, 5, 90, 90, 120}, "Hexagonal", "h", "Hexagonal"},
      {{3, 4, 5, 90, 90, 120}, "", "", ""},
      {{5, 6, 7, 90, 90, 100}, "Monoclinic", "m", "Monoclinic"},
      {{5, 6, 7, 90, 105, 90}, "Monoclinic", "m", "Monoclinic"},
      {{5, 6, 7, 80, 105, 80}, "", "", ""},
      {{3, 4, 5, 90, 90, 90}, "Orthorhombic", "o", "Orthorhombic"},
      {{6, 4, 4, 90, 90, 90}, "Orthorhombic", "o", "Orthorhombic"},  // only lengths equal to a count
      {{4, 4, 5, 90, 90, 90}, "Tetragonal", "t", "Tetragonal"},
      {{4, 5, 4, 90, 90, 90}, "", "", ""},
      {{4, 4, 4, 90, 90, 90}, "Cubic", "c", "Cubic"},
      {{5, 5, 5, 80, 80, 80}, "Hexagonal", "h", "Trigonal"},
      {{5, 5, 6, 80, 80, 80}, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.p));
    // The error flag is shared state, so it is cleared to keep a failing row from colouring the
    // next one.
    tc::Clear_Error_Cell();
    // The "x" values show that the call overwrites all three texts, even in an error row, where
    // they must come back empty.
    std::string family = "x", symbol = "x", system = "x";
    tc::Crystal_Family_Of_Cell(c.p, family, symbol, system);
    EXPECT_EQ(family, c.family);
    EXPECT_EQ(symbol, c.symbol);
    EXPECT_EQ(system, c.system);
    EXPECT_EQ(tc::Cell_Error, std::string_view(c.family).empty());
    if (tc::Cell_Error) {
      EXPECT_EQ(tc::Cell_Error_Text.trimmed(), " Error obtaining Crystal Familiy");
    }
  }
}
