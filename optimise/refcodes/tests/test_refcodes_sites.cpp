// Site constraints of positions and betas: the documented cases and a sweep over
// every Wyckoff position of groups 1-230 against cctbx (numbers of independent
// coordinates and ADP components), with the invariance of a constrained atom
// under its site operators.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>
#include <random>
#include <set>
#include <sstream>

#include "foundations/maths_matrix.h"
#include "optimise/refcodes/tests/test_refcodes_support.h"
#include "spacegroups/symmetry_sites.h"

namespace tavelox::refcodes::test {
namespace {

namespace sym = symmetry;

struct Sweep_Row {
  int number = 0;
  std::string hall, letter;
  Vec3<float> x{};
  int n_xyz = 0, n_adp = 0;
  std::vector<std::string> ops;  // the operators where the Hall symbol changes the basis
};

std::vector<Sweep_Row> sweep_rows() {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/refcodes_sites.tsv");
  std::vector<Sweep_Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("number", 0) == 0) continue;
    std::istringstream s(line);
    Sweep_Row r;
    std::string field;
    std::getline(s, field, '\t');
    r.number = std::stoi(field);
    std::getline(s, r.hall, '\t');
    std::getline(s, r.letter, '\t');
    std::getline(s, field, '\t');
    std::istringstream xs(field);
    xs >> r.x[0] >> r.x[1] >> r.x[2];
    s >> r.n_xyz >> r.n_adp;
    std::string ops;
    s >> ops;
    if (ops != "-") {
      std::istringstream os(ops);
      std::string op;
      while (std::getline(os, op, ';')) r.ops.push_back(op);
    }
    rows.push_back(r);
  }
  return rows;
}

int distinct_codes(std::span<const int> codes) {
  std::set<int> s;
  for (int c : codes)
    if (c != 0) s.insert(c);
  return static_cast<int>(s.size());
}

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
  ASSERT_GT(rows.size(), 1700u);
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> u(-0.3f, 0.3f);
  int failures = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.number) + " " + r.hall + " " + r.letter);
    Reset_RefCodes();
    Allocate_Refinable_Vectors(20);
    sym::SpaceGroup_Type g;
    if (r.ops.empty()) sym::Set_SpaceGroup(r.hall, g, "HAL");
    else sym::Set_SpaceGroup("", g, r.ops, static_cast<int>(r.ops.size()), "GEN");
    ASSERT_FALSE(sym::Symmetry_Error) << sym::Symmetry_Error_Text.trimmed();
    auto list = make_atoms({{"A1", r.x}});
    list.Atom[0].U = {0.011f, 0.012f, 0.013f, 0.001f, 0.002f, 0.003f};
    Set_Code_Atoms(1, "var", 1, 0, 0, 0, 0, 0, list, g);
    Set_Code_Atoms(4, "var", 1, 0, 0, 0, 0, 0, list, g);
    ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
    const auto& a = list.Atom[0];
    const int nx = distinct_codes(a.X_Code), nu = distinct_codes(a.U_Code);
    EXPECT_EQ(nx, r.n_xyz);
    EXPECT_EQ(nu, r.n_adp);
    EXPECT_EQ(Refinable_Count, nx + nu);
    EXPECT_TRUE(store_invariant(list));
    if (nx != r.n_xyz || nu != r.n_adp) {
      if (++failures > 20) FAIL() << "too many failures";
      continue;
    }
    // Random shifts (the optimiser's incremental trials), then random values
    // (its full evaluations and the solutions it writes): either way the
    // constrained atom stays on its site, the constant part of a locus such
    // as x,x+1/2,z or 1/8,y,-y+1/4 included.
    int n = 0;
    std::array<int, 48> ops{};
    std::array<Vec3<float>, 48> tr{};
    sym::Site_Stabilizer_Ops(r.x, g, n, ops, tr);
    const auto& b = list.Atom[0];
    for (const char* mode : {"S", "V"}) {
      SCOPED_TRACE(mode);
      for (int k = 0; k < Refinable_Count; ++k) {
        const auto uk = static_cast<std::size_t>(k);
        if (mode[0] == 'S')
          Param_Shift[uk] = u(rng) * 0.1f;
        else
          Param_Value[uk] += u(rng) * 0.1f;
      }
      Update_Atoms_From_Vector(list, mode);
      for (int j = 1; j < n; ++j) {
        const auto& op = g.Ops[static_cast<std::size_t>(ops[static_cast<std::size_t>(j)] - 1)];
        Vec3<float> y{};
        for (int i = 0; i < 3; ++i)
          y[i] = static_cast<float>(op.Rot[i][0]) * b.X[0] + static_cast<float>(op.Rot[i][1]) * b.X[1] +
                 static_cast<float>(op.Rot[i][2]) * b.X[2] + op.Trans[i];
        EXPECT_LT(cell_distance(y, b.X), 2e-5) << "operator " << ops[static_cast<std::size_t>(j)];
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
  const char* name;
  const char* group;
  Vec3<float> x;
  std::array<int, 3> x_code;
  std::array<float, 3> x_mult;
  std::array<int, 6> u_code;
  std::array<float, 6> u_mult;
};
void PrintTo(const Site_Case& c, std::ostream* os) { *os << c.name; }

class RefCodesSiteCases : public ::testing::TestWithParam<Site_Case> {};

TEST_P(RefCodesSiteCases, CodesAndMultipliers) {
  const Site_Case& c = GetParam();
  Allocate_Refinable_Vectors(12);
  const auto g = make_group(c.group);
  auto list = make_atoms({{"A1", c.x}});
  list.Atom[0].U = {0.011f, 0.012f, 0.013f, 0.004f, 0.002f, 0.003f};
  Read_Code_Line_Atoms(1, "var", "", list, g);
  Read_Code_Line_Atoms(4, "var", "", list, g);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  const auto& a = list.Atom[0];
  EXPECT_EQ(a.X_Code, (Vec3<int>{c.x_code[0], c.x_code[1], c.x_code[2]}));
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
    const std::size_t lead = static_cast<std::size_t>(std::find(a.U_Code.begin(), a.U_Code.end(), a.U_Code[k]) -
                                                      a.U_Code.begin());
    EXPECT_FLOAT_EQ(a.U[k], a.U_Mult[k] * a.U[lead]) << k;
  }
}

constexpr std::array<float, 6> kFreeMult{1, 1, 1, 1, 1, 1};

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

}  // namespace
}  // namespace tavelox::refcodes::test
