// Site constraints of positions and displacements: the cases of the constraint tables, and a
// sweep over every Wyckoff position of every setting (with further orbit
// points, so permuted loci come in) against cctbx's site symmetry.
#include <cmath>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "foundations/maths_matrix.h"
#include "refine/codes/tests/test_codes_support.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_sites.h"

namespace refine::codes::test {
namespace {

namespace sym = tavelox::symmetry;

// The operators that leave a site in place; the first n entries of ops and trans are in use. 48 is
// the highest order of a crystallographic point group, so the arrays are large enough for any
// site.
struct Stabiliser {
  int n = 0;
  std::array<int, 48> ops{};
  std::array<Vec3<float>, 48> trans{};
};

Stabiliser stabiliser_of(const Vec3<float>& x, const sym::SpaceGroup_Type& g) {
  Stabiliser s;
  // The point is first brought into the unit cell, so coordinates outside it give the stabiliser
  // of the equivalent point inside.
  sym::Site_Stabilizer_Ops(tavelox::maths::Reduce_To_Unit_Cell_Vec(x), g, s.n, s.ops, s.trans);
  return s;
}

// text is read as a Hall symbol unless another mode is given. Errors come back through the global
// Symmetry_Error, not through the result; EXPECT lets the function go on, so g is returned even
// after a failure.
sym::SpaceGroup_Type group(std::string_view text, std::string_view mode = "HAL") {
  sym::SpaceGroup_Type g;
  sym::Set_SpaceGroup(text, g, mode);
  EXPECT_FALSE(sym::Symmetry_Error) << text << ": " << sym::Symmetry_Error_Text.trimmed();
  return g;
}

// codes comes in by value, so the caller's table row stays as it is. lcode goes by reference and
// comes back raised by the numbers set aside for this site.
std::array<float, 3> position_codes(const sym::SpaceGroup_Type& g, const Vec3<float>& x, std::array<float, 3> codes,
                                     int& lcode) {
  const Stabiliser s = stabiliser_of(x, g);
  Get_atompos_ctr(x, g, lcode, codes, s.n, s.ops, s.trans);
  return codes;
}

// ---------------------------------------------------------------------------
// Positions: the listed cases.
// ---------------------------------------------------------------------------

struct Position_Case {
  const char* name;
  const char* group;  // Hall symbol
  Vec3<float> x;
  std::array<float, 3> codes;
  int lcode;
  std::array<float, 3> expected;
  int expected_lcode;
};
void PrintTo(const Position_Case& c, std::ostream* os) { *os << c.name << " (" << c.group << ")"; }

class Position : public ::testing::TestWithParam<Position_Case> {};

TEST_P(Position, GivesTheListedCodewords) {
  const Position_Case& c = GetParam();
  const sym::SpaceGroup_Type g = group(c.group);
  int lcode = c.lcode;
  const std::array<float, 3> out = position_codes(g, c.x, c.codes, lcode);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << "coordinate " << i;
  EXPECT_EQ(lcode, c.expected_lcode);
}

// lcode is the highest number in use. From 12, three free coordinates coded 1 get 13, 14 and 15,
// that is 131, 141 and 151. A tied coordinate repeats the leading codeword with its own factor: y
// = 2x turns 21 into 22, y = x/2 into 20.5, and y = -x turns 31.5 into -31.5. The number set aside
// for it stays unused, so z gets 14 and not 13 after a carried x. At the inversion centre lcode
// still goes from 0 to 3 although all codewords end at 0.
const Position_Case kPositions[] = {
    {"GeneralFixed", "P 1", {0.1f, 0.2f, 0.3f}, {0, 0, 0}, 12, {0, 0, 0}, 12},
    {"GeneralRefined", "-P 1", {0.1f, 0.2f, 0.3f}, {1, 1, 1}, 12, {131, 141, 151}, 15},
    // Mirror x,x,z of P 4/m m m: y tied to x, 14 left unused.
    {"MirrorXXZ", "-P 4 2", {0.2f, 0.2f, 0.3f}, {1, 1, 1}, 12, {131, 131, 151}, 15},
    {"MirrorXMinusXZ", "-P 4 2", {0.2f, 0.8f, 0.3f}, {31.5f, 1, 1}, 12, {31.5f, -31.5f, 141}, 14},
    // Hexagonal x,2x,z and 2x,x,z of P 6/m m m.
    {"HexagonalX2XZ", "-P 6 2", {0.15f, 0.3f, 0.27f}, {21, 1, 1}, 12, {21, 22, 141}, 14},
    {"Hexagonal2XXZ", "-P 6 2", {0.3f, 0.15f, 0.27f}, {21, 1, 1}, 12, {21, 20.5f, 141}, 14},
    // The inversion point of a -4 axis: all fixed.
    {"RotoinversionPoint", "P -4", {0, 0, 0}, {11, 21, 31}, 3, {0, 0, 0}, 3},
    {"InversionCentre", "-P 1", {0, 0, 0}, {1, 1, 1}, 0, {0, 0, 0}, 3},
    // The mirror x,1/4,z of P 21/m.
    {"MirrorQuarter", "-P 2yb", {0.3f, 0.25f, 0.7f}, {1, 1, 1}, 0, {11, 0, 31}, 3},
    {"NoMultiplierBelow", "P 1", {0.1f, 0.2f, 0.3f}, {0.0005f, 0, 0}, 4, {0, 0, 0}, 4},
    // Mended: (x, y, y) on the mirror x,y,y of a rhombohedral group, z tied to y.
    {"MirrorXYY", "P 3* -2", {0.1f, 0.3f, 0.3f}, {1, 1, 1}, 0, {11, 21, 21}, 3},
    {"ThreeFoldAxis", "-P 4 2 3", {0.2f, 0.2f, 0.2f}, {1, 1, 1}, 0, {11, 11, 11}, 3},
};

INSTANTIATE_TEST_SUITE_P(Codes, Position, ::testing::ValuesIn(kPositions),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---------------------------------------------------------------------------
// Displacements: the listed cases.
// ---------------------------------------------------------------------------

struct Beta_Case {
  const char* name;
  const char* group;
  Vec3<float> x;
  std::array<float, 6> codes;
  int lcode;
  std::array<float, 6> expected;
};
void PrintTo(const Beta_Case& c, std::ostream* os) { *os << c.name << " (" << c.group << ")"; }

class Beta : public ::testing::TestWithParam<Beta_Case> {};

TEST_P(Beta, GivesTheListedCodewords) {
  const Beta_Case& c = GetParam();
  const sym::SpaceGroup_Type g = group(c.group);
  const Stabiliser s = stabiliser_of(c.x, g);
  // These only give the call something to work on; the codewords alone are compared here, and the
  // values have their own test below.
  std::array<float, 6> beta{0.011f, 0.012f, 0.013f, 0.004f, 0.005f, 0.006f};
  std::array<float, 6> codes = c.codes;
  int lcode = c.lcode;
  // No translations are handed over, unlike for positions: a displacement tensor is changed only
  // by the rotation part of an operator.
  get_atombet_ctr(beta, g, lcode, codes, s.n, s.ops);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(codes[k], c.expected[k]) << "beta " << k;
}

// The order is 11, 22, 33, 12, 13, 23. On the sixfold axis 22 equals 11 and 12 is half of it,
// hence 11, 11 and 10.5, while 33 keeps its own number 3. With unique axis b only 13 remains of
// the mixed terms, as number 5. The last row shows that components coded 0 stay 0, even where
// symmetry ties them to a refined 11.
const Beta_Case kBetas[] = {
    {"General", "P 1", {0.1f, 0.2f, 0.3f}, {1, 1, 1, 1, 1, 1}, 20, {211, 221, 231, 241, 251, 261}},
    {"CubicM3M", "-P 4 2 3", {0, 0, 0}, {1, 1, 1, 1, 1, 1}, 0, {11, 11, 11, 0, 0, 0}},
    {"SixFoldAxis", "-P 6 2", {0, 0, 0.3f}, {1, 1, 1, 1, 1, 1}, 0, {11, 11, 31, 10.5f, 0, 0}},
    {"MonoclinicB", "-P 2y", {0, 0, 0}, {1, 1, 1, 1, 1, 1}, 0, {11, 21, 31, 0, 51, 0}},
    {"OnlyB11Refined", "-P 4 2 3", {0, 0, 0}, {131, 0, 0, 0, 0, 0}, 13, {131, 0, 0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Codes, Beta, ::testing::ValuesIn(kBetas),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BetaValues, FollowThePatternAndStayWhenNothingIsRefined) {
  const sym::SpaceGroup_Type g = group("-P 6 2");
  const Stabiliser s = stabiliser_of({0, 0, 0.3f}, g);
  std::array<float, 6> beta{0.02f, 0.05f, 0.03f, 0.07f, 0.01f, 0.02f};
  // With all codewords 0 nothing is refined, so even values that break the site's rule (0.05 for
  // 22 against 0.02 for 11) are left alone and lcode stays 5.
  std::array<float, 6> codes{};
  int lcode = 5;
  get_atombet_ctr(beta, g, lcode, codes, s.n, s.ops);
  EXPECT_EQ(beta, (std::array<float, 6>{0.02f, 0.05f, 0.03f, 0.07f, 0.01f, 0.02f}));
  EXPECT_EQ(lcode, 5);
  // Once refined, the values follow 11: 22 becomes 0.02, 12 becomes 0.01, and 13 and 23 become 0,
  // while 33 is free and keeps 0.03.
  codes = {1, 1, 1, 1, 1, 1};
  get_atombet_ctr(beta, g, lcode, codes, s.n, s.ops);
  EXPECT_EQ(beta, (std::array<float, 6>{0.02f, 0.02f, 0.03f, 0.01f, 0.0f, 0.0f}));
}

// ---------------------------------------------------------------------------
// B to beta against cctbx.
// ---------------------------------------------------------------------------

std::vector<std::string> data_lines(const std::string& file) {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/" + file);
  // A file that cannot be opened marks the test as failed and gives an empty list instead of
  // stopping.
  EXPECT_TRUE(in.good()) << file;
  std::vector<std::string> out;
  std::string line;
  bool header = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The first line that is neither empty nor a # comment holds the column titles and is dropped.
    if (!header) {
      header = true;
      continue;
    }
    out.push_back(line);
  }
  return out;
}

// Splits at tabs and keeps an empty field between two tabs. Nothing is returned for an empty field
// after a last tab, because getline finds no more to read.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream s(line);
  std::string f;
  while (std::getline(s, f, '\t')) out.push_back(f);
  return out;
}

// Reads blank-separated numbers and stops at the end or at the first text that is not a T.
template <class T>
std::vector<T> numbers(const std::string& text) {
  std::vector<T> out;
  std::stringstream s(text);
  T v;
  while (s >> v) out.push_back(v);
  return out;
}

TEST(BisoToBetas, EqualsCctbx) {
  for (const std::string& line : data_lines("codes_betas.tsv")) {
    SCOPED_TRACE(line);
    const auto f = fields(line);
    const auto cell = numbers<float>(f[0]);
    const float b = std::stof(f[1]);
    const auto ref = numbers<double>(f[2]);
    tavelox::cell::Cell_Type c;
    tavelox::cell::Set_Unit_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, c, "A");
    std::array<float, 6> beta{}, codes{};
    Phase_Biso_To_Betas(c, b, 41.0f, beta, codes);
    // The tolerance scales with the first reference beta, so small and large cells are held to the
    // same relative accuracy.
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(beta[k], ref[k], 1e-6 * std::fabs(ref[0])) << k;
    // The codeword given for B goes to the first beta; the others get 1, which marks an item still
    // to be numbered. With 0 in its place, as in the next call, all six are 0.
    EXPECT_EQ(codes, (std::array<float, 6>{41, 1, 1, 1, 1, 1}));
    Phase_Biso_To_Betas(c, b, 0.0f, beta, codes);
    EXPECT_EQ(codes, (std::array<float, 6>{}));
  }
}

TEST(BisoToBetas, UsesThePhaseCellRecord) {
  tavelox::cell::Set_Unit_Cell({4, 4, 4}, {90, 90, 90}, Phase_Areas(2).Cell, "A");
  std::array<float, 6> beta{}, codes{};
  Phase_Biso_To_Betas(2, 1.0f, 41.0f, beta, codes);
  // For a cubic cell beta 11 is B / (4 a^2) = 1 / (4 * 16) = 0.015625. Taking phase 2 shows that
  // the phase number picks the cell.
  EXPECT_FLOAT_EQ(beta[0], 0.015625f);
  EXPECT_FLOAT_EQ(beta[2], 0.015625f);
  EXPECT_NEAR(beta[3], 0.0f, 1e-9);
}

// ---------------------------------------------------------------------------
// Every Wyckoff position of every setting against cctbx.
// ---------------------------------------------------------------------------

// The distinct numbers of the codewords and the matrix that maps their
// parameters onto the components (column per number, entries multipliers).
template <std::size_t N>
std::map<int, std::array<double, N>> shift_columns(const std::array<float, N>& codes) {
  // The codewords 21, 22 and 141 give column 2 as (1, 2, 0) and column 14 as (0, 0, 1). operator[]
  // zero-fills a new column, so components that belong to other numbers stay 0.
  std::map<int, std::array<double, N>> cols;
  for (std::size_t i = 0; i < N; ++i) {
    if (codes[i] == 0.0f) continue;
    const Decoded_Code d = Decode_Code(codes[i]);
    cols[d.Number][i] = d.Multiplier;
  }
  return cols;
}

template <std::size_t N>
void expect_in_space(const std::map<int, std::array<double, N>>& cols, const std::vector<double>& p,
                     const char* what) {
  // p is an N by N matrix, stored row by row, that projects onto the shifts the site allows, so a
  // column lies in that space when p leaves it unchanged. A component has one number at most, so
  // the columns do not overlap and are independent; together with the column count checked by the
  // caller this makes the two spaces equal.
  for (const auto& [n, col] : cols) {
    for (std::size_t i = 0; i < N; ++i) {
      double v = 0.0;
      for (std::size_t j = 0; j < N; ++j) v += p[i * N + j] * col[j];
      EXPECT_NEAR(v, col[i], 1e-4) << what << " parameter " << n << " component " << i;
    }
  }
}

TEST(SiteSweep, PositionsAndDisplacementsMatchCctbx) {
  const auto lines = data_lines("codes_sites.tsv");
  ASSERT_FALSE(lines.empty());
  std::string hall;
  sym::SpaceGroup_Type g;
  int points = 0;
  for (const std::string& line : lines) {
    const auto f = fields(line);
    ASSERT_EQ(f.size(), 7u) << line;
    // The group is built again only when the symbol differs from that of the line before.
    if (f[0] != hall) {
      hall = f[0];
      g = group(hall);
    }
    SCOPED_TRACE(hall + " " + f[1] + " " + f[2]);
    const auto xv = numbers<float>(f[2]);
    const Vec3<float> x{xv[0], xv[1], xv[2]};
    const int n_xyz = std::stoi(f[3]);
    const int n_adp = std::stoi(f[4]);
    const auto p3 = numbers<double>(f[5]);
    const auto p6 = numbers<double>(f[6]);
    const Stabiliser s = stabiliser_of(x, g);
    // All coordinates are coded 1 and numbering starts from 0, so each free parameter shows up as
    // a number of its own and can be counted against the reference.
    int lcode = 0;
    std::array<float, 3> pc{1, 1, 1};
    Get_atompos_ctr(x, g, lcode, pc, s.n, s.ops, s.trans);
    const auto pcols = shift_columns(pc);
    EXPECT_EQ(static_cast<int>(pcols.size()), n_xyz);
    expect_in_space(pcols, p3, "position");
    // Six different values, so a tie between components cannot hold beforehand and has to be made
    // by the call.
    std::array<float, 6> beta{0.0170f, 0.0130f, 0.0110f, 0.0070f, 0.0030f, 0.0050f};
    std::array<float, 6> bc{1, 1, 1, 1, 1, 1};
    // lcode runs on from the positions, so the betas get numbers above those of the coordinates.
    get_atombet_ctr(beta, g, lcode, bc, s.n, s.ops);
    const auto bcols = shift_columns(bc);
    EXPECT_EQ(static_cast<int>(bcols.size()), n_adp);
    expect_in_space(bcols, p6, "beta");
    // The constrained betas obey the site themselves.
    for (std::size_t i = 0; i < 6; ++i) {
      double v = 0.0;
      for (std::size_t j = 0; j < 6; ++j) v += p6[i * 6 + j] * beta[j];
      EXPECT_NEAR(v, beta[i], 1e-6) << "beta value " << i;
    }
    // Stops after the first failing point, so that one fault does not repeat itself through the
    // rest of the table.
    if (HasFailure()) return;
    ++points;
  }
  // Guards against a sweep that passes without having tested a point.
  EXPECT_GT(points, 0);
}

}  // namespace
}  // namespace refine::codes::test
