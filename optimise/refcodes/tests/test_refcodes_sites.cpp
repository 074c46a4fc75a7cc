// Site constraints of positions and betas: cases worked by hand and sweeps over
// every Wyckoff position of groups 1-230, in their default settings and carried
// to other bases, against cctbx (numbers of independent coordinates and ADP
// components), with the invariance of a constrained atom under its site operators.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>
#include <random>
#include <set>
#include <sstream>

#include "foundations/maths_matrix.h"
#include "optimise/refcodes/tests/test_refcodes_support.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_sites.h"

namespace tavelox::refcodes::test {
namespace {

namespace sym = symmetry;

// One tab-separated row of the reference table: a point x on a Wyckoff position and the numbers of
// independent coordinates and ADP components expected there. An empty ops means that the Hall
// symbol alone defines the group.
struct Sweep_Row {
  int number = 0;
  std::string hall, letter;
  Vec3<float> x{};
  int n_xyz = 0, n_adp = 0;
  std::vector<std::string> ops;  // the operators where the Hall symbol changes the basis
};

// A file that cannot be opened yields an empty vector and no error here, so callers have to check
// the number of rows before they loop over them.
std::vector<Sweep_Row> sweep_rows() {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/refcodes_sites.tsv");
  std::vector<Sweep_Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines, comment lines and the column header, which begins with "number", carry no case.
    // The header has to be dropped before std::stoi, which throws on text.
    if (line.empty() || line[0] == '#' || line.rfind("number", 0) == 0) continue;
    std::istringstream s(line);
    Sweep_Row r;
    std::string field;
    std::getline(s, field, '\t');
    r.number = std::stoi(field);
    // The Hall symbol contains blanks, so it is read up to the tab; operator>> would cut it at the
    // first blank.
    std::getline(s, r.hall, '\t');
    std::getline(s, r.letter, '\t');
    // The three coordinates share one tab field and are separated by blanks, so the field gets a
    // stream of its own.
    std::getline(s, field, '\t');
    std::istringstream xs(field);
    xs >> r.x[0] >> r.x[1] >> r.x[2];
    // From here on operator>> is enough, because it skips tabs like any other white space. It also
    // means that the operator list has to be one token, joined by semicolons with no blanks
    // inside.
    s >> r.n_xyz >> r.n_adp;
    std::string ops;
    s >> ops;
    // A lone "-" stands for no operators and leaves r.ops empty, which is what the tests look at
    // to choose between the Hall symbol and the generators.
    if (ops != "-") {
      std::istringstream os(ops);
      std::string op;
      while (std::getline(os, op, ';')) r.ops.push_back(op);
    }
    rows.push_back(r);
  }
  return rows;
}

// Counts independent parameters: tied components share a code and count once, and 0 marks a fixed
// component. For example {3, 3, 4, 5, 6, 6} gives 4 and {1, 0, 1} gives 1.
int distinct_codes(std::span<const int> codes) {
  std::set<int> s;
  for (int c : codes)
    if (c != 0) s.insert(c);
  return static_cast<int>(s.size());
}

// Sum of the absolute coordinate differences, each taken to the nearest lattice translation.
// Coordinates 0.98 and 0.01 differ by 0.97, which rounds to 1 and leaves 0.03.
double cell_distance(const Vec3<float>& a, const Vec3<float>& b) {
  double d = 0;
  for (int i = 0; i < 3; ++i) {
    const double t = a[i] - b[i];
    d += std::fabs(t - std::round(t));
  }
  return d;
}

TEST(RefCodesSites, EveryWyckoffPositionMatchesCctbx) {
  const auto rows = sweep_rows();
  // Without this bound an absent or truncated table would let the loop run over few or no rows and
  // the test would still pass.
  ASSERT_GT(rows.size(), 1700u);
  // The fixed seed makes a failing row fail again with the same shifts on the next run with the
  // same standard library.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> u(-0.3f, 0.3f);
  int failures = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.number) + " " + r.hall + " " + r.letter);
    // Each row starts from an empty parameter list. The comparison of Refinable_Count with nx + nu
    // below holds only if nothing is left over from the row before.
    Reset_RefCodes();
    Allocate_Refinable_Vectors(20);
    sym::SpaceGroup_Type g;
    if (r.ops.empty()) sym::Set_SpaceGroup(r.hall, g, "HAL");
    else sym::Set_SpaceGroup("", g, r.ops, static_cast<int>(r.ops.size()), "GEN");
    ASSERT_FALSE(sym::Symmetry_Error) << sym::Symmetry_Error_Text.trimmed();
    auto list = make_atoms({{"A1", r.x}});
    // Six different non-zero values, in the order 11, 22, 33, 12, 13, 23, so that no tie and no
    // zero required by a site is already fulfilled by the input.
    list.Atom[0].U = {0.011f, 0.012f, 0.013f, 0.001f, 0.002f, 0.003f};
    // The first argument selects what is varied: 1 the position, 4 the betas. Both go through the
    // same atom list and group, so their codes share one numbering.
    Set_Code_Atoms(1, "var", 1, 0, 0, 0, 0, 0, list, g);
    Set_Code_Atoms(4, "var", 1, 0, 0, 0, 0, 0, list, g);
    ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
    const auto& a = list.Atom[0];
    const int nx = distinct_codes(a.X_Code), nu = distinct_codes(a.U_Code);
    EXPECT_EQ(nx, r.n_xyz);
    EXPECT_EQ(nu, r.n_adp);
    // Fixed and tied components must not use up parameter numbers. A site x,-x,z has two position
    // codes, so a count of three for the position would show here as a gap.
    EXPECT_EQ(Refinable_Count, nx + nu);
    EXPECT_TRUE(store_invariant(list));
    // With the wrong number of codes the motion check below would only repeat the failure, so the
    // row is left. The 21st such row ends the whole test, because FAIL returns from the function.
    if (nx != r.n_xyz || nu != r.n_adp) {
      if (++failures > 20) FAIL() << "too many failures";
      continue;
    }
    // Random shifts (the optimiser's incremental trials), then random values
    // (its full evaluations and the solutions it writes): either way the
    // constrained atom stays on its site, the constant part of a locus such
    // as x,x+1/2,z or 1/8,y,-y+1/4 included.
    int n = 0;
    // 48 is the highest order of a crystallographic point group, that of m-3m, so the arrays hold
    // the stabilizer of any site.
    std::array<int, 48> ops{};
    std::array<Vec3<float>, 48> tr{};
    // The stabilizer is taken at the tabulated point, before the atom moves. These are the
    // operators that the moved atom still has to obey. The entries of ops are operator numbers
    // counted from 1, hence the -1 where they index g.Ops.
    sym::Site_Stabilizer_Ops(r.x, g, n, ops, tr);
    const auto& b = list.Atom[0];
    // The two modes run one after the other on the same atom, so the "V" pass starts from the atom
    // as the "S" pass left it.
    for (const char* mode : {"S", "V"}) {
      SCOPED_TRACE(mode);
      for (int k = 0; k < Refinable_Count; ++k) {
        const auto uk = static_cast<std::size_t>(k);
        // Mode "S" reads the shifts, which are overwritten, while mode "V" reads the values, which
        // are changed by a small amount. Either change is at most 0.03 in size.
        if (mode[0] == 'S')
          Param_Shift[uk] = u(rng) * 0.1f;
        else
          Param_Value[uk] += u(rng) * 0.1f;
      }
      Update_Atoms_From_Vector(list, mode);
      // Entry 0 is the identity, under which the checks hold trivially, so the loop starts at 1.
      for (int j = 1; j < n; ++j) {
        const auto& op = g.Ops[static_cast<std::size_t>(ops[static_cast<std::size_t>(j)] - 1)];
        Vec3<float> y{};
        for (int i = 0; i < 3; ++i)
          y[i] = static_cast<float>(op.Rot[i][0]) * b.X[0] + static_cast<float>(op.Rot[i][1]) * b.X[1] +
                 static_cast<float>(op.Rot[i][2]) * b.X[2] + op.Trans[i];
        // The image may differ from the atom by a lattice translation, which cell_distance
        // removes; that is why tr is not needed here. The tolerance leaves room for
        // single-precision rounding.
        EXPECT_LT(cell_distance(y, b.X), 2e-5) << "operator " << ops[static_cast<std::size_t>(j)];
        // The six stored betas are unfolded into the symmetric matrix B, and the loops below form
        // R B Rt. An allowed set of betas comes back unchanged.
        const double beta[3][3] = {{b.U[0], b.U[3], b.U[4]}, {b.U[3], b.U[1], b.U[5]}, {b.U[4], b.U[5], b.U[2]}};
        double dev = 0;
        for (int p = 0; p < 3; ++p)
          for (int q = 0; q < 3; ++q) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
              for (int l = 0; l < 3; ++l) s += op.Rot[p][k] * beta[k][l] * op.Rot[q][l];
            dev += std::fabs(s - beta[p][q]);
          }
        EXPECT_LT(dev, 1e-6) << "beta not invariant under operator " << ops[static_cast<std::size_t>(j)];
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The documented cases: VARY xyz and VARY bani of one atom.
// ---------------------------------------------------------------------------

struct Site_Case {
  // Becomes part of the test name, so it has to be unique in the table and made of letters, digits
  // and underscores only.
  const char* name;
  const char* group;
  Vec3<float> x;
  // Expected codes after both VARY lines. They are numbered without gaps, positions first and
  // betas after them, with 0 and multiplier 0 for a fixed component.
  std::array<int, 3> x_code;
  std::array<float, 3> x_mult;
  std::array<int, 6> u_code;
  std::array<float, 6> u_mult;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name; otherwise
// a failure would show the bytes of the struct.
void PrintTo(const Site_Case& c, std::ostream* os) { *os << c.name; }

class RefCodesSiteCases : public ::testing::TestWithParam<Site_Case> {};

TEST_P(RefCodesSiteCases, CodesAndMultipliers) {
  const Site_Case& c = GetParam();
  Allocate_Refinable_Vectors(12);
  const auto g = make_group(c.group);
  auto list = make_atoms({{"A1", c.x}});
  list.Atom[0].U = {0.011f, 0.012f, 0.013f, 0.004f, 0.002f, 0.003f};
  // The order of the two lines matters: the table expects the position to take the first numbers.
  // In the general case x, y, z get 1 to 3 and the betas 4 to 9.
  Read_Code_Line_Atoms(1, "var", "", list, g);
  Read_Code_Line_Atoms(4, "var", "", list, g);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  const auto& a = list.Atom[0];
  EXPECT_EQ(a.X_Code, (Vec3<int>{c.x_code[0], c.x_code[1], c.x_code[2]}));
  // Exact comparison is possible because the multipliers in the table, such as 0.5, 1, -1 and 2,
  // have exact binary values.
  EXPECT_EQ(a.X_Mult, (Vec3<float>{c.x_mult[0], c.x_mult[1], c.x_mult[2]}));
  EXPECT_EQ(a.U_Code, c.u_code);
  EXPECT_EQ(a.U_Mult, c.u_mult);
  EXPECT_TRUE(store_invariant(list));
  // Tied betas carry their leader's value times their multiplier.
  for (std::size_t k = 0; k < 6; ++k) {
    if (a.U_Code[k] == 0) {
      EXPECT_EQ(a.U[k], 0.0f) << k;
      continue;
    }
    // The leader is the first component that has the code. For x_2x_0 the beta codes are {2, 3, 4,
    // 3, 5, 0}: component 12 finds component 22 as its leader and, with multiplier 0.5, must be
    // half of it.
    const std::size_t lead = static_cast<std::size_t>(std::find(a.U_Code.begin(), a.U_Code.end(), a.U_Code[k]) -
                                                      a.U_Code.begin());
    EXPECT_FLOAT_EQ(a.U[k], a.U_Mult[k] * a.U[lead]) << k;
  }
}

constexpr std::array<float, 6> kFreeMult{1, 1, 1, 1, 1, 1};

// In x_2x_0 a shift d of parameter 1 adds d to x and 2d to y, so the atom stays on y = 2x; in
// 2x_x_0 the leader is still x, hence the 0.5 for y. The case outside_the_cell is quarter_fixes_y
// moved by the lattice vector 1,-1,2 and must give the same codes. At an inversion centre the
// position is fixed but all six betas stay free, since -1 leaves a symmetric tensor unchanged.
const Site_Case kSiteCases[] = {
    {"general", "P 1", {0.1f, 0.2f, 0.3f}, {1, 2, 3}, {1, 1, 1}, {4, 5, 6, 7, 8, 9}, kFreeMult},
    {"x_minus_x_z", "P -6 m 2", {0.2f, 0.8f, 0.3f}, {1, 1, 2}, {1, -1, 1}, {3, 3, 4, 5, 6, 6},
     {1, 1, 1, 1, 1, -1}},
    {"x_2x_0", "P 6 2 2", {0.2f, 0.4f, 0.0f}, {1, 1, 0}, {1, 2, 0}, {2, 3, 4, 3, 5, 0}, {1, 1, 1, 0.5f, 1, 0}},
    {"2x_x_0", "P 6 2 2", {0.4f, 0.2f, 0.0f}, {1, 1, 0}, {1, 0.5f, 0}, {2, 3, 4, 2, 0, 5}, {1, 1, 1, 0.5f, 0, 1}},
    {"quarter_fixes_y", "P 1 21/m 1", {0.1f, 0.25f, 0.3f}, {1, 0, 2}, {1, 0, 1}, {3, 4, 5, 0, 6, 0},
     {1, 1, 1, 0, 1, 0}},
    {"outside_the_cell", "P 1 21/m 1", {1.1f, -0.75f, 2.3f}, {1, 0, 2}, {1, 0, 1}, {3, 4, 5, 0, 6, 0},
     {1, 1, 1, 0, 1, 0}},
    {"inversion_centre", "P -1", {0.5f, 0.0f, 0.5f}, {0, 0, 0}, {0, 0, 0}, {1, 2, 3, 4, 5, 6}, kFreeMult},
    {"cubic", "F m -3 m", {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}},
    {"cubic_body_diagonal", "P m -3 m", {0.2f, 0.2f, 0.2f}, {1, 1, 1}, {1, 1, 1}, {2, 2, 2, 3, 3, 3}, kFreeMult},
    {"hexagonal", "P 6/m m m", {0.0f, 0.0f, 0.5f}, {0, 0, 0}, {0, 0, 0}, {1, 1, 2, 1, 0, 0},
     {1, 1, 1, 0.5f, 0, 0}},
    {"tetragonal_x_x_0", "P 4/m m m", {0.3f, 0.3f, 0.0f}, {1, 1, 0}, {1, 1, 0}, {2, 2, 3, 4, 0, 0},
     {1, 1, 1, 1, 0, 0}},
    {"y_y_to_z", "P m -3 m", {0.0f, 0.3f, 0.3f}, {0, 1, 1}, {0, 1, 1}, {2, 3, 3, 0, 0, 4}, {1, 1, 1, 0, 0, 1}},
};

INSTANTIATE_TEST_SUITE_P(Table, RefCodesSiteCases, ::testing::ValuesIn(kSiteCases),
                         [](const ::testing::TestParamInfo<Site_Case>& p) { return std::string(p.param.name); });

TEST(RefCodesSites, ListingOfASite) {
  const auto g = make_group("P 2");
  Vec3<int> codes{};
  Vec3<float> mult{1, 1, 1};
  int count = 0;
  std::ostringstream os;
  Position_Codes_From_Site({0.0f, 0.3f, 0.5f}, g, count, codes, mult, std::nullopt, std::nullopt, std::nullopt, &os);
  // The whole text is compared, the blanks at the end of the operator line included; an editor
  // that strips trailing blanks would break the test. The operator is listed with the translation
  // that returns the atom to itself: z = 0.5 goes to -0.5, and +1 brings it back.
  EXPECT_EQ(os.str(), R"(
 => Atom Position:   0.00000   0.30000   0.50000
 => List of symmetry element of the stabilizer without identity:
     Operator  2:  -x,y,-z+1                          2 0,y,1/2                            Ssymb:  0    b    0  
     Codes positions:     0    2    0
     Multipliers    :   0.0  1.0  0.0
     Codes   string : (   0  b  0 )
)");
  EXPECT_EQ(count, 3);  // numbers of fixed coordinates are the caller's to give back
}

// ---------------------------------------------------------------------------
// Settings outside the symbol table: the main axis along a or b, hexagonal
// axes with gamma 60 degrees. The reading of element locations and of the
// summed test tensor assumes the main axis along c; the ties must still keep
// the atom on its site with the freedom the site leaves.
// ---------------------------------------------------------------------------

// Directions of the codes of a pattern (one per distinct non-zero code).
template <std::size_t N>
std::vector<std::array<double, N>> code_directions(const std::array<int, N>& codes, const std::array<float, N>& mult) {
  // The number of directions returned is the number of independent parameters. Codes {1, 0, 1}
  // with multipliers {1, 0, -2} give the single direction (1, 0, -2).
  std::vector<int> seen;
  std::vector<std::array<double, N>> dirs;
  for (std::size_t k = 0; k < N; ++k) {
    if (codes[k] == 0 || std::find(seen.begin(), seen.end(), codes[k]) != seen.end()) continue;
    seen.push_back(codes[k]);
    std::array<double, N> v{};
    for (std::size_t i = 0; i < N; ++i)
      if (codes[i] == codes[k]) v[i] = mult[i];
    dirs.push_back(v);
  }
  return dirs;
}

// Sum of |R v - v| for a shift of the position.
double position_deviation(const Mat3<int>& r, const std::array<double, 3>& v) {
  // Only the rotation part acts on a shift, because the translation cancels in the difference of
  // two points.
  double d = 0;
  for (int i = 0; i < 3; ++i) d += std::fabs(r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2] - v[i]);
  return d;
}

// Sum of |R B Rt - B| for betas b11 b22 b33 b12 b13 b23.
double beta_deviation(const Mat3<int>& r, const std::array<double, 6>& u) {
  // R B Rt is linear in the betas, so the same test serves for a single direction of a tie and for
  // a full set of values.
  const double b[3][3] = {{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}};
  double d = 0;
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) {
      double s = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) s += r[p][k] * b[k][l] * r[q][l];
      d += std::fabs(s - b[p][q]);
    }
  return d;
}

// Unlike in Site_Case, the expected codes keep the number of their leading component, gaps
// included: a site 0,y,0 has {0, 2, 0}. The betas are numbered separately, again from 1.
struct Basis_Case {
  const char* name;
  std::vector<std::string> generators;
  // Number of operators of the full group with its centring translations, so R3m on hexagonal axes
  // has 18.
  int order;
  Vec3<float> x;
  Vec3<int> x_code;
  Vec3<float> x_mult;
  std::array<int, 6> u_code;
  std::array<float, 6> u_mult;
};
void PrintTo(const Basis_Case& c, std::ostream* os) { *os << c.name; }

class RefCodesSitesOtherBases : public ::testing::TestWithParam<Basis_Case> {};

// Calls the two site functions directly, without an atom list, to see the codes and multipliers as
// they come from the site before any renumbering.
TEST_P(RefCodesSitesOtherBases, TiesMatchCctbx) {
  const Basis_Case& c = GetParam();
  sym::SpaceGroup_Type g;
  sym::Set_SpaceGroup("", g, c.generators, static_cast<int>(c.generators.size()), "GEN");
  ASSERT_FALSE(sym::Symmetry_Error) << sym::Symmetry_Error_Text.trimmed();
  // Confirms that the generators produce the intended group, so that a mistyped generator is not
  // mistaken for a wrong tie.
  ASSERT_EQ(g.Multiplicity, c.order);
  int count = 0;
  Vec3<int> codes{};
  Vec3<float> mult{1, 1, 1};
  Position_Codes_From_Site(c.x, g, count, codes, mult);
  EXPECT_EQ(codes, c.x_code);
  EXPECT_EQ(mult, c.x_mult);
  // The count goes up by three however few coordinates stay free.
  EXPECT_EQ(count, 3);
  // The values are all different and none is half of another, so a tie the function fails to
  // impose cannot pass unnoticed.
  std::array<float, 6> betas{17, 13, 11, 7, 3, 5};
  std::array<int, 6> u_codes{};
  std::array<float, 6> u_mult{1, 1, 1, 1, 1, 1};
  // The expected beta codes start at 1; without the reset they would continue after the three of
  // the position.
  count = 0;
  Beta_Codes_From_Site(c.x, betas, g, count, u_codes, u_mult);
  EXPECT_EQ(u_codes, c.u_code);
  EXPECT_EQ(u_mult, c.u_mult);
  // Fixed betas are 0; tied ones carry their leader's value times their multiplier.
  for (std::size_t k = 0; k < 6; ++k) {
    if (c.u_code[k] == 0) {
      EXPECT_EQ(betas[k], 0.0f) << k;
      continue;
    }
    const auto lead =
        static_cast<std::size_t>(std::find(c.u_code.begin(), c.u_code.end(), c.u_code[k]) - c.u_code.begin());
    EXPECT_FLOAT_EQ(betas[k], c.u_mult[k] * betas[lead]) << k;
  }
}

// Made once by scripts/refcodes/refcodes_sites_bases.py with python3-cctbx
// 2022.9+ds2+~3.11.2+ds1-6+b1: the group number, change of basis, Wyckoff letter
// and locus follow each row; codes and multipliers are cctbx's independent
// directions of site_constraints() and adp_constraints() in reduced row echelon
// form, each code the number of its leading component.
const Basis_Case kOtherBasisCases[] = {
    {"P4mm_4fold_along_a_x_y_y",
     {"x,-z,y", "x,-y,z"},
     8,
     {0.12340000f, 0.51800000f, 0.51800000f},
     {1, 2, 2},
     {1, 1, 1},
     {1, 2, 2, 4, 4, 6},
     {1, 1, 1, 1, 1, 1}},  // 99 z,x,y d x,1/2*y+1/2*z,1/2*y+1/2*z
    {"P4bm_4fold_along_a_z_y_plus_half",
     {"x,-z,y", "x,-y+1/2,z+1/2"},
     8,
     {0.12340000f, 0.26800000f, 0.76800000f},
     {1, 2, 2},
     {1, 1, 1},
     {1, 2, 2, 4, 4, 6},
     {1, 1, 1, 1, 1, 1}},  // 100 z,x,y c x,1/2*y+1/2*z-1/4,1/2*y+1/2*z+1/4
    {"P6_222_basis_mx_z_y_x_quarter_m2x",
     {"x+z,y+1/6,-x", "x+z,-y,-z"},
     12,
     {0.66055000f, 0.25000000f, 0.67890000f},
     {1, 0, 1},
     {1, 0, -2},
     {1, 2, 3, 4, 3, 0},
     {1, 1, 1, 1, -0.5f, 0}},  // 178 -x,z,y b -1/2*z,1/4,z
    {"P6_222_basis_y_mx_z_mhalf_y",
     {"-y,x+y,z+1/6", "x+y,-y,-z+1/6"},
     12,
     {0.82145000f, 0.35710000f, 0.83333333f},
     {1, 1, 0},
     {1, -2, 0},
     {1, 2, 3, 2, 5, 0},
     {1, 1, 1, -0.5f, 1, 0}},  // 178 y,-x,z+1/4 b -1/2*y,y,-1/6
    {"P6mmm_basis_y_z_x_x_half_xhalf",
     {"z,y,-x+z", "x-z,-y,-z", "-x,-y,-z"},
     24,
     {0.12340000f, 0.50000000f, 0.06170000f},
     {1, 0, 1},
     {1, 0, 0.5f},
     {1, 2, 3, 0, 1, 0},
     {1, 1, 1, 0, 0.5f, 0}},  // 191 y,z,x m x,1/2,1/2*x
    {"P6_3mmc_basis_y_z_x_x_quarter_xhalf",
     {"z,y+1/2,-x+z", "x-z,-y,-z", "-x,-y,-z"},
     24,
     {0.12340000f, 0.25000000f, 0.06170000f},
     {1, 0, 1},
     {1, 0, 0.5f},
     {1, 2, 3, 0, 1, 0},
     {1, 1, 1, 0, 0.5f, 0}},  // 194 y,z,x h x,1/4,1/2*x
    {"P3_3fold_along_b_0_y_0",
     {"z,y,-x-z"},
     3,
     {0.00000000f, 0.35710000f, 0.00000000f},
     {0, 2, 0},
     {0, 1, 0},
     {1, 2, 1, 0, 1, 0},
     {1, 1, 1, 0, -0.5f, 0}},  // 143 -x,z,y a 0,y,0
    {"P3_gamma_60_0_0_z",
     {"-x-y,x,z"},
     3,
     {0.00000000f, 0.00000000f, 0.67890000f},
     {0, 0, 3},
     {0, 0, 1},
     {1, 1, 3, 1, 0, 0},
     {1, 1, 1, -0.5f, 0, 0}},  // 143 y,-x,z+1/4 a 0,0,z
    {"P3_3fold_along_a_x_0_0",
     {"x,-z,y-z"},
     3,
     {0.12340000f, 0.00000000f, 0.00000000f},
     {1, 0, 0},
     {1, 0, 0},
     {1, 2, 2, 0, 0, 2},
     {1, 1, 1, 0, 0, 0.5f}},  // 143 z,x,y a x,0,0
    {"R3m_basis_y_z_x_origin_line",
     {"-x+z,y,-x", "-x+z,y,z", "x+1/3,y+1/3,z+2/3"},
     18,
     {0.00000000f, 0.35710000f, 0.00000000f},
     {0, 2, 0},
     {0, 1, 0},
     {1, 2, 1, 0, 1, 0},
     {1, 1, 1, 0, 0.5f, 0}},  // 160 y,z,x a 0,y,0
    {"P6mmm_basis_mx_z_y_origin",
     {"x+z,y,-x", "x+z,-y,-z", "-x,-y,-z"},
     24,
     {0.00000000f, 0.00000000f, 0.00000000f},
     {0, 0, 0},
     {0, 0, 0},
     {1, 2, 1, 0, 1, 0},
     {1, 1, 1, 0, -0.5f, 0}},  // 191 -x,z,y a 0,0,0
};

INSTANTIATE_TEST_SUITE_P(Table, RefCodesSitesOtherBases, ::testing::ValuesIn(kOtherBasisCases),
                         [](const ::testing::TestParamInfo<Basis_Case>& p) { return std::string(p.param.name); });

TEST(RefCodesSites, ListingOfATieFromTheSiteConditions) {
  // P 62 2 2 in the basis -x,z,y, the site x,1/4,-2x.
  sym::SpaceGroup_Type g;
  const std::vector<std::string> gens = {"x+z,y+1/6,-x", "x+z,-y,-z"};
  sym::Set_SpaceGroup("", g, gens, 2, "GEN");
  ASSERT_FALSE(sym::Symmetry_Error) << sym::Symmetry_Error_Text.trimmed();
  Vec3<int> codes{};
  Vec3<float> mult{1, 1, 1};
  int count = 0;
  std::ostringstream os;
  // The coordinates obey the locus up to a lattice translation: -2 * 0.66055 + 2 = 0.6789. The tie
  // has to be recognised in spite of the added 2, and the listing shows it as 0-2a.
  Position_Codes_From_Site({0.66055f, 0.25f, 0.6789f}, g, count, codes, mult, std::nullopt, std::nullopt, std::nullopt,
                           &os);
  const std::string text = os.str();
  // Only the closing lines with the result are searched for; the operator lines before them are
  // not compared.
  EXPECT_NE(text.find("     Codes positions:     1    0    1\n"
                      "     Multipliers    :   1.0  0.0 -2.0\n"
                      "     Codes   string : (   a  0-2a )\n"),
            std::string::npos)
      << text;
}

// The default settings of the sweep carried to other bases by signed
// permutations (x' = P x + p, R' = P R Pt, t' = P t + p - R' p): the numbers of
// independent coordinates and betas do not depend on the basis, so cctbx's
// numbers of the default settings hold.
TEST(RefCodesSites, EveryWyckoffPositionInOtherBasesMatchesCctbx) {
  // p is a signed permutation, so its inverse is its transpose and the carried rotations stay
  // integral.
  struct Basis {
    const char* name;
    Mat3<int> p;
    Vec3<float> shift;
  };
  // The first three bases turn the axes about a fixed origin; the last also moves the origin by
  // 1/4 along z, which exercises the shift terms of the translations.
  const Basis kBases[] = {{"z,x,y", {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, {0, 0, 0}},
                          {"y,z,x", {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}}, {0, 0, 0}},
                          {"-x,z,y", {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}}, {0, 0, 0}},
                          {"y,-x,z+1/4", {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {0, 0, 0.25f}}};
  const auto rows = sweep_rows();
  ASSERT_GT(rows.size(), 1700u);
  int failures = 0;
  for (const Basis& basis : kBases) {
    const Mat3<int>& p = basis.p;
    std::string last_group;
    sym::SpaceGroup_Type g;
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(basis.name) + " " + std::to_string(r.number) + " " + r.hall + " " + r.letter);
      // Consecutive rows of a group reuse the group already built. Only the Hall symbol is
      // compared, so rows that share it must share their operators as well. last_group starts
      // empty for each basis, which forces a rebuild in the new axes.
      if (r.hall != last_group) {
        last_group = r.hall;
        sym::SpaceGroup_Type g0;
        if (r.ops.empty())
          sym::Set_SpaceGroup(r.hall, g0, "HAL");
        else
          sym::Set_SpaceGroup("", g0, r.ops, static_cast<int>(r.ops.size()), "GEN");
        ASSERT_FALSE(sym::Symmetry_Error) << sym::Symmetry_Error_Text.trimmed();
        std::vector<std::string> ops;
        for (int k = 0; k < g0.Multiplicity; ++k) {
          const auto& op = g0.Ops[static_cast<std::size_t>(k)];
          Mat3<int> rp{};
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
              for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) rp[i][j] += p[i][a] * op.Rot[a][b] * p[j][b];
          Vec3<float> tp{};
          for (int i = 0; i < 3; ++i) {
            // Example with the basis y,-x,z+1/4: the inversion at the origin has R' = -1, so t'z =
            // 0.25 + 0.25 = 0.5. The operator -z+1/2 then fixes z = 1/4, the place the old origin
            // moved to.
            tp[i] = basis.shift[i];
            for (int a = 0; a < 3; ++a)
              tp[i] += static_cast<float>(p[i][a]) * op.Trans[a] - static_cast<float>(rp[i][a]) * basis.shift[a];
          }
          ops.push_back(sym::Symmetry_Op_Text_I(rp, tp));
        }
        // g outlives the row, so it is cleared before the next group is built into it.
        g = {};
        sym::Set_SpaceGroup("", g, ops, static_cast<int>(ops.size()), "GEN");
        ASSERT_FALSE(sym::Symmetry_Error) << sym::Symmetry_Error_Text.trimmed();
        // A signed permutation keeps the cell volume, so the carried group must have as many
        // operators as the one it came from.
        ASSERT_EQ(g.Multiplicity, g0.Multiplicity);
      }
      Vec3<float> x{};
      // The point has to be carried with the same p and shift as the operators, or it would lie on
      // another site of the new group.
      for (int i = 0; i < 3; ++i)
        x[i] = basis.shift[i] + static_cast<float>(p[i][0]) * r.x[0] + static_cast<float>(p[i][1]) * r.x[1] +
               static_cast<float>(p[i][2]) * r.x[2];
      // A negated axis takes a coordinate such as 0.2 to -0.2, so the point is brought back into
      // the cell first.
      x = maths::Reduce_To_Unit_Cell_Vec(x);
      int count = 0;
      Vec3<int> codes{};
      Vec3<float> mult{1, 1, 1};
      Position_Codes_From_Site(x, g, count, codes, mult);
      std::array<float, 6> betas{17, 13, 11, 7, 3, 5};
      std::array<int, 6> u_codes{};
      std::array<float, 6> u_mult{1, 1, 1, 1, 1, 1};
      // The count is not reset after the position, so the beta codes follow on from it. That does
      // not matter here, as only the distinct codes within each array are used.
      Beta_Codes_From_Site(x, betas, g, count, u_codes, u_mult);
      const auto x_dirs = code_directions<3>(codes, mult);
      const auto u_dirs = code_directions<6>(u_codes, u_mult);
      EXPECT_EQ(static_cast<int>(x_dirs.size()), r.n_xyz);
      EXPECT_EQ(static_cast<int>(u_dirs.size()), r.n_adp);
      int n = 0;
      std::array<int, 48> st{};
      std::array<Vec3<float>, 48> tr{};
      sym::Site_Stabilizer_Ops(x, g, n, st, tr);
      // The invariance and the counts complete each other: invariance shows that each tie is
      // allowed by the site, the counts that no freedom has been lost. A wholly fixed position has
      // no direction to test, so there the count alone decides.
      bool invariant = true;
      for (int j = 1; j < n; ++j) {
        const Mat3<int>& rot = g.Ops[static_cast<std::size_t>(st[static_cast<std::size_t>(j)] - 1)].Rot;
        for (const auto& v : x_dirs) invariant = invariant && position_deviation(rot, v) < 1e-6;
        for (const auto& v : u_dirs) invariant = invariant && beta_deviation(rot, v) < 1e-6;
        const std::array<double, 6> b{betas[0], betas[1], betas[2], betas[3], betas[4], betas[5]};
        // The betas themselves get a wider tolerance than the directions, because they are
        // single-precision values of the order of 10.
        invariant = invariant && beta_deviation(rot, b) < 1e-4;
      }
      EXPECT_TRUE(invariant) << "ties not invariant under the site's operators";
      // The failure counter is raised only if one of the conditions before it holds, and it runs
      // on across the four bases.
      if ((static_cast<int>(x_dirs.size()) != r.n_xyz || static_cast<int>(u_dirs.size()) != r.n_adp || !invariant) &&
          ++failures > 20)
        FAIL() << "too many failures";
    }
  }
}

}  // namespace
}  // namespace tavelox::refcodes::test
