// Site constraints of positions and betas: the Part's cases and a sweep over
// every Wyckoff position of groups 1-230 against cctbx (numbers of independent
// coordinates and ADP components), with the invariance of a constrained atom
// under its site operators.
#include <cmath>
#include <fstream>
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
    // Random shifts (the optimiser's trials): the constrained atom stays on its
    // site. (Value mode writes multiplier x value and so drops the constant part
    // of a locus such as x,x+1/2,1/4; the optimiser moves atoms by shifts.)
    for (int k = 0; k < Refinable_Count; ++k) Param_Shift[static_cast<std::size_t>(k)] = u(rng) * 0.1f;
    Update_Atoms_From_Vector(list);
    const auto& b = list.Atom[0];
    int n = 0;
    std::array<int, 48> ops{};
    std::array<Vec3<float>, 48> tr{};
    sym::Site_Stabilizer_Ops(r.x, g, n, ops, tr);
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

}  // namespace
}  // namespace tavelox::refcodes::test
