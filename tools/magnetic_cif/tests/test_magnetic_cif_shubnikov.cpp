// Tests of Shubnikov groups from their symbols: operators and time-inversion
// signs against the magnetic group tables (references written once by
// scripts/magnetic_cif/make_shubnikov_references.py), the sign rule of a
// group over all pairs, the symbols of the marking rules, inconsistent
// primes, and the report against golden files.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "tools/magnetic_cif/tests/test_magnetic_cif_support.h"

namespace tools::magnetic_cif::test {
namespace {

using tavelox::symmetry::Symmetry_Error;

struct Reference_Op {
  Mat3<int> Rot{};
  Vec3<float> Trans{};
  int Sign = 1;
};

struct Reference_Group {
  std::string Symbol;
  std::vector<Reference_Op> Ops;
  friend void PrintTo(const Reference_Group& g, std::ostream* os) { *os << g.Symbol; }
};

float read_fraction(const std::string& s) {
  const auto slash = s.find('/');
  if (slash == std::string::npos) return std::stof(s);
  return std::stof(s.substr(0, slash)) / std::stof(s.substr(slash + 1));
}

std::vector<Reference_Group> load_references() {
  std::vector<Reference_Group> groups;
  std::ifstream in(kData + "/shubnikov_ops.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("group ", 0) == 0) {
      groups.push_back({line.substr(6), {}});
    } else if (line.rfind("op ", 0) == 0) {
      std::istringstream s(line.substr(3));
      Reference_Op op;
      for (auto& row : op.Rot)
        for (int& v : row) s >> v;
      for (float& t : op.Trans) {
        std::string f;
        s >> f;
        t = read_fraction(f);
      }
      s >> op.Sign;
      groups.back().Ops.push_back(op);
    }
  }
  return groups;
}

// true when t is a lattice vector of the group: integral, or integral after
// subtracting one of its centring vectors.
bool lattice_vector(const Vec3<float>& t, const tavelox::symmetry::SpaceGroup_Type& spg) {
  for (const auto& c : spg.Centring_Vectors) {
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
      const float d = t[i] - c[i];
      if (std::fabs(d - std::round(d)) > 1e-3f) ok = false;
    }
    if (ok) return true;
  }
  return false;
}

Vec3<float> difference(const Vec3<float>& a, const Vec3<float>& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

class Shubnikov_Reference_Test : public ::testing::TestWithParam<Reference_Group> {
 protected:
  void SetUp() override { Reset_Magnetic_Cif_Tests(); }
};

TEST_P(Shubnikov_Reference_Test, OperatorsAndSignsMatchTheMagneticGroupTables) {
  const Reference_Group& ref = GetParam();
  Shubnikov_Group_Type g;
  Magnetic_Symmetry_Type s;
  Set_Shubnikov_Group(ref.Symbol, g, s);
  ASSERT_FALSE(Symmetry_Error) << tavelox::symmetry::Symmetry_Error_Text.trimmed();
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
  const auto& spg = g.Space_Group;
  ASSERT_GT(spg.Multiplicity, 0);
  // Every operator of the group is a reference operator modulo the lattice,
  // with the same sign, and every reference operator is one of the group's.
  for (int k = 0; k < spg.Multiplicity; ++k) {
    const auto& op = spg.Ops[static_cast<std::size_t>(k)];
    SCOPED_TRACE("operator " + std::string(spg.Op_Symbols[static_cast<std::size_t>(k)].trimmed()));
    bool found = false;
    for (const auto& r : ref.Ops) {
      if (r.Rot == op.Rot && lattice_vector(difference(op.Trans, r.Trans), spg)) {
        found = true;
        EXPECT_EQ(g.Time_Inversion[static_cast<std::size_t>(k)], r.Sign);
        break;
      }
    }
    EXPECT_TRUE(found);
  }
  for (const auto& r : ref.Ops) {
    bool found = false;
    for (int k = 0; k < spg.Multiplicity && !found; ++k) {
      const auto& op = spg.Ops[static_cast<std::size_t>(k)];
      found = r.Rot == op.Rot && lattice_vector(difference(op.Trans, r.Trans), spg);
    }
    EXPECT_TRUE(found) << "a reference operator is missing from the group";
  }
}

// sign(g.h) = sign(g).sign(h) for all pairs of operators of the group.
TEST_P(Shubnikov_Reference_Test, SignsAreProductsOverAllPairs) {
  Shubnikov_Group_Type g;
  Magnetic_Symmetry_Type s;
  Set_Shubnikov_Group(GetParam().Symbol, g, s);
  ASSERT_FALSE(Magnetic_Error);
  const auto& spg = g.Space_Group;
  const int m = spg.Multiplicity;
  for (int a = 0; a < m; ++a) {
    for (int b = 0; b < m; ++b) {
      const auto& A = spg.Ops[static_cast<std::size_t>(a)];
      const auto& B = spg.Ops[static_cast<std::size_t>(b)];
      Mat3<int> r{};
      Vec3<float> t = A.Trans;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          for (int k = 0; k < 3; ++k) r[i][j] += A.Rot[i][k] * B.Rot[k][j];
          t[i] += static_cast<float>(A.Rot[i][j]) * B.Trans[j];
        }
      int c = -1;
      for (int k = 0; k < m && c < 0; ++k) {
        const auto& C = spg.Ops[static_cast<std::size_t>(k)];
        if (C.Rot == r && lattice_vector(difference(t, C.Trans), spg)) c = k;
      }
      ASSERT_GE(c, 0) << "product not in the group";
      ASSERT_EQ(g.Time_Inversion[static_cast<std::size_t>(c)],
                g.Time_Inversion[static_cast<std::size_t>(a)] * g.Time_Inversion[static_cast<std::size_t>(b)])
          << "operators " << a + 1 << " and " << b + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MagneticGroupTables, Shubnikov_Reference_Test, ::testing::ValuesIn(load_references()),
                         [](const ::testing::TestParamInfo<Reference_Group>& p) {
                           return case_name(p.param.Symbol);
                         });

class Shubnikov_Symbol_Test : public ::testing::Test {
 protected:
  void SetUp() override { Reset_Magnetic_Cif_Tests(); }
  Shubnikov_Group_Type g;
  Magnetic_Symmetry_Type s;
  int primed() const {
    int n = 0;
    for (int k = 0; k < g.Space_Group.Multiplicity; ++k) n += g.Time_Inversion[static_cast<std::size_t>(k)] < 0;
    return n;
  }
};

TEST_F(Shubnikov_Symbol_Test, PrimedInversionMarksTheOperatorAfterTheReducedSet) {
  Set_Shubnikov_Group("P -1'", g, s);
  ASSERT_FALSE(Magnetic_Error);
  ASSERT_EQ(g.Space_Group.Multiplicity, 2);
  EXPECT_EQ(g.Time_Inversion[0], 1);
  EXPECT_EQ(g.Time_Inversion[static_cast<std::size_t>(g.Space_Group.Num_Reduced_Ops)], -1);
  EXPECT_EQ(g.Shubnikov_Symbol, "P -1'");
}

TEST_F(Shubnikov_Symbol_Test, NoPrimesLeaveEverySignPositive) {
  Set_Shubnikov_Group("P n m a", g, s);
  ASSERT_FALSE(Magnetic_Error);
  EXPECT_EQ(g.Space_Group.Multiplicity, 8);
  EXPECT_EQ(primed(), 0);
}

TEST_F(Shubnikov_Symbol_Test, SubscriptedLatticeBuildsItsPlainLattice) {
  Set_Shubnikov_Group("Pc 21/c", g, s);
  ASSERT_FALSE(Symmetry_Error);
  ASSERT_FALSE(Magnetic_Error);
  tavelox::symmetry::SpaceGroup_Type plain;
  tavelox::symmetry::Set_SpaceGroup("P 21/c", plain);
  EXPECT_EQ(g.Space_Group.Ops, plain.Ops);
  EXPECT_EQ(g.Space_Group.Group_Number, 14);
  EXPECT_EQ(primed(), 0);
}

TEST_F(Shubnikov_Symbol_Test, PrimedScrewPrimesTheScrewAndTheInversion) {
  Set_Shubnikov_Group("P 21'/c", g, s);
  ASSERT_FALSE(Magnetic_Error);
  const auto& spg = g.Space_Group;
  ASSERT_EQ(spg.Multiplicity, 4);
  EXPECT_EQ(primed(), 2);
  for (int k = 0; k < 4; ++k) {
    const auto& r = spg.Ops[static_cast<std::size_t>(k)].Rot;
    const int det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                    r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) + r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    const int trace = r[0][0] + r[1][1] + r[2][2];
    SCOPED_TRACE(std::string(spg.Op_Symbols[static_cast<std::size_t>(k)].trimmed()));
    // the two-fold (trace -1, det 1) and the inversion (trace -3) are primed
    const bool expect_primed = (det == 1 && trace == -1) || trace == -3;
    EXPECT_EQ(g.Time_Inversion[static_cast<std::size_t>(k)], expect_primed ? -1 : 1);
  }
}

TEST_F(Shubnikov_Symbol_Test, SymmetryRecordReturnsToItsDefaultImage) {
  s.Model_Name = "kept?";
  s.Num_Kv = 3;
  s.Centre_Type = 2;
  Set_Shubnikov_Group("P 21'/c", g, s);
  Magnetic_Symmetry_Type fresh;
  Init_Magnetic_Symmetry(fresh);
  EXPECT_EQ(s.Model_Name, fresh.Model_Name);
  EXPECT_EQ(s.Num_Kv, 0);
  EXPECT_EQ(s.Centre_Type, 1);
}

// Markings no sign function can carry, and primes on elements the group
// lacks: an error naming the symbol.
TEST_F(Shubnikov_Symbol_Test, InconsistentPrimesAreErrorsNamingTheSymbol) {
  // P 4' 2' 2': 4' times 2' along a is the unprimed two-fold along [110].
  // A primed 1 (the grey groups' time inversion alone) is an element no
  // group of this kind carries, unlike the unprimed places of P 1 21/c 1.
  for (const char* symbol : {"P 2' 2' 2'", "P 4 2' 2", "P 4' 2' 2'", "P m' m' 2'", "P 1'", "P 1 21/c 1'"}) {
    SCOPED_TRACE(symbol);
    Reset_Magnetic_Cif_Tests();
    Set_Shubnikov_Group(symbol, g, s);
    EXPECT_TRUE(Magnetic_Error);
    EXPECT_NE(std::string(Magnetic_Error_Text.trimmed()).find(symbol), std::string::npos)
        << Magnetic_Error_Text.trimmed();
  }
}

// An unprimed element the group lacks is refused like a primed one: P 3 2
// builds P 3 1 2, whose two-folds lie along [1-10], [120], [210], so the 2
// in the place of [100] names no operator of the group.
TEST_F(Shubnikov_Symbol_Test, UnprimedElementTheGroupLacksIsAnError) {
  for (const char* symbol : {"P 3 2", "P 31 2"}) {
    SCOPED_TRACE(symbol);
    Reset_Magnetic_Cif_Tests();
    Set_Shubnikov_Group(symbol, g, s);
    ASSERT_FALSE(Symmetry_Error);
    ASSERT_TRUE(Magnetic_Error);
    const std::string message(Magnetic_Error_Text.trimmed());
    EXPECT_NE(message.find(" Element 2 not found"), std::string::npos) << message;
    EXPECT_NE(message.find(symbol), std::string::npos) << message;
  }
}

// Symbols with an origin choice: the choice goes to the space group and the
// last element is the text before its prime. Expected signs from spglib 2.0.2
// (/usr/bin/python3): get_magnetic_symmetry_from_database(uni, hall) in the
// Hall setting of the origin choice (P 4/n:1 359, P 4/n:2 360, F d -3 m:1
// 525, P n -3 n:1 518), the time-reversed operators one per rotation (the
// others +1), texts by gemmi 0.5.7; each setting's operators are gemmi's.
TEST_F(Shubnikov_Symbol_Test, OriginChoiceSuffixIsNotPartOfTheLastElement) {
  struct Case {
    const char* Symbol;
    int Multiplicity;
    std::vector<std::string> Primed;
  };
  const std::vector<Case> cases = {
      // uni 722, BNS 85.62: the operators with det -1
      {"P 4/n':1", 8, {"-x+1/2,-y+1/2,-z", "y,-x,-z", "x+1/2,y+1/2,-z", "-y,x,-z"}},
      {"P 4/n':2", 8, {"-x,-y,-z", "y+1/2,-x,-z", "x+1/2,y+1/2,-z", "-y,x+1/2,-z"}},
      // uni 1633, BNS 227.131
      {"F d -3 m':1",
       192,
       {"-x,-z,y",
        "y+3/4,x+3/4,-z+1/4",
        "z+1/2,y,x+1/2",
        "x+1/4,-z+3/4,y+3/4",
        "z+1/4,-y+3/4,x+3/4",
        "y+1/2,-x,-z+1/2",
        "-z,y+1/2,-x+1/2",
        "-y+3/4,-x+1/4,-z+3/4",
        "-y+1/2,-x,z+1/2",
        "-z+3/4,y+1/4,x+3/4",
        "y,x,z",
        "-y+1/4,x+1/4,z+1/4",
        "z+1/2,-y,-x+1/2",
        "z+3/4,y+3/4,-x+1/4",
        "x,-z+1/2,-y+1/2",
        "-x+1/4,z+3/4,y+3/4",
        "-y,x+1/2,-z+1/2",
        "x+3/4,z+3/4,-y+1/4",
        "x+1/2,z+1/2,y",
        "y+1/4,-x+1/4,z+1/4",
        "-x+1/2,z,-y+1/2",
        "-z,-y+1/2,x+1/2",
        "-z+3/4,-y+3/4,-x+1/4",
        "-x+1/4,-z+1/4,-y+1/4"}},
      // uni 1604, BNS 222.102: the operators with det -1
      {"P n' -3' n':1",
       48,
       {"-z+1/2,-y+1/2,x+1/2",  "y+1/2,-x+1/2,-z+1/2", "x+1/2,-z+1/2,-y+1/2", "z+1/2,-y+1/2,-x+1/2",
        "-y+1/2,z+1/2,x+1/2",   "y+1/2,z+1/2,-x+1/2",  "y+1/2,x+1/2,z+1/2",   "-z+1/2,y+1/2,-x+1/2",
        "-y+1/2,x+1/2,-z+1/2",  "x+1/2,y+1/2,-z+1/2",  "x+1/2,z+1/2,y+1/2",   "-y+1/2,-z+1/2,-x+1/2",
        "z+1/2,y+1/2,x+1/2",    "-y+1/2,-x+1/2,z+1/2", "-z+1/2,x+1/2,y+1/2",  "z+1/2,-x+1/2,y+1/2",
        "-x+1/2,-y+1/2,-z+1/2", "y+1/2,-z+1/2,x+1/2",  "x+1/2,-y+1/2,z+1/2",  "-x+1/2,y+1/2,z+1/2",
        "-x+1/2,z+1/2,-y+1/2",  "z+1/2,x+1/2,-y+1/2",  "-x+1/2,-z+1/2,y+1/2", "-z+1/2,-x+1/2,-y+1/2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Symbol);
    Reset_Magnetic_Cif_Tests();
    Set_Shubnikov_Group(c.Symbol, g, s);
    ASSERT_FALSE(Symmetry_Error) << tavelox::symmetry::Symmetry_Error_Text.trimmed();
    ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
    const auto& spg = g.Space_Group;
    ASSERT_EQ(spg.Multiplicity, c.Multiplicity);
    std::vector<int> seen(c.Primed.size(), 0);
    for (int k = 0; k < spg.Multiplicity; ++k) {
      const auto& op = spg.Ops[static_cast<std::size_t>(k)];
      SCOPED_TRACE("operator " + std::string(spg.Op_Symbols[static_cast<std::size_t>(k)].trimmed()));
      int expected = 1;
      for (std::size_t t = 0; t < c.Primed.size(); ++t) {
        const auto r = op_of(c.Primed[t]);
        if (r.Rot == op.Rot && lattice_vector(difference(op.Trans, r.Trans), spg)) {
          expected = -1;
          ++seen[t];
        }
      }
      EXPECT_EQ(g.Time_Inversion[static_cast<std::size_t>(k)], expected);
    }
    // Each primed operator is the group's, once per centring vector.
    for (std::size_t t = 0; t < c.Primed.size(); ++t)
      EXPECT_EQ(seen[t], c.Multiplicity / static_cast<int>(c.Primed.size()) / 2) << c.Primed[t];
  }
}

// Every Shubnikov group of types 1 and 3 in its standard setting (757
// symbols): the rotations that carry time inversion are spglib's
// (shubnikov_table_signs.txt, scripts/magnetic_cif/make_shubnikov_table_references.py).
// Tetragonal and cubic symbols whose element sits on a diagonal, on a glide
// away from the origin or on a rotoinversion (P 4' 2 2', P -4 21 m', P a' -3',
// P 43' 3 2') check that elements are found by their axes.
TEST_F(Shubnikov_Symbol_Test, EveryStandardSymbolOfTheTableHasTheTableSigns) {
  std::ifstream in(kData + "/shubnikov_table_signs.txt");
  ASSERT_TRUE(in.good());
  int groups = 0;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '|');) f.push_back(x);
    ASSERT_GE(f.size(), 3u) << line;
    if (f.size() == 3) f.emplace_back();
    SCOPED_TRACE(f[1] + " (uni " + f[0] + ")");
    std::vector<Mat3<int>> primed_rotations;
    std::istringstream rots(f[3]);
    for (std::string r; std::getline(rots, r, ';');) {
      std::istringstream v(r);
      Mat3<int> m{};
      for (auto& row : m)
        for (int& x : row) v >> x;
      primed_rotations.push_back(m);
    }
    Reset_Magnetic_Cif_Tests();
    Set_Shubnikov_Group(f[1], g, s);
    ASSERT_FALSE(Symmetry_Error) << tavelox::symmetry::Symmetry_Error_Text.trimmed();
    EXPECT_FALSE(Magnetic_Error) << Magnetic_Error_Text.trimmed();
    if (Magnetic_Error) continue;
    std::vector<Mat3<int>> distinct;
    bool signs_agree = true;
    for (int k = 0; k < g.Space_Group.Multiplicity; ++k) {
      const Mat3<int>& r = g.Space_Group.Ops[static_cast<std::size_t>(k)].Rot;
      if (std::find(distinct.begin(), distinct.end(), r) == distinct.end()) distinct.push_back(r);
      const bool primed = std::find(primed_rotations.begin(), primed_rotations.end(), r) != primed_rotations.end();
      if (g.Time_Inversion[static_cast<std::size_t>(k)] != (primed ? -1 : 1)) signs_agree = false;
    }
    EXPECT_TRUE(signs_agree);
    EXPECT_EQ(std::to_string(distinct.size()), f[2]);
    ++groups;
  }
  EXPECT_GT(groups, 0);
}

TEST_F(Shubnikov_Symbol_Test, UnreadableSymbolLeavesTheSymmetryError) {
  Set_Shubnikov_Group("Q 7'/z", g, s);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_FALSE(Magnetic_Error);
}

// ---------------------------------------------------------------------------
// Report
// ---------------------------------------------------------------------------

struct Report_Case {
  std::string Symbol;
  std::string Golden;
  friend void PrintTo(const Report_Case& c, std::ostream* os) { *os << c.Symbol << " -> " << c.Golden; }
};

class Shubnikov_Report_Test : public ::testing::TestWithParam<Report_Case> {
 protected:
  void SetUp() override {
    Reset_Magnetic_Cif_Tests();
    tavelox::textio::Reset_Units();
  }
  void TearDown() override { tavelox::textio::Reset_Units(); }
};

TEST_P(Shubnikov_Report_Test, ReportMatchesGoldenFile) {
  Shubnikov_Group_Type g;
  Magnetic_Symmetry_Type s;
  Set_Shubnikov_Group(GetParam().Symbol, g, s);
  ASSERT_FALSE(Magnetic_Error);
  constexpr int kUnit = 41;
  ASSERT_EQ(tavelox::textio::open_unit_capture(kUnit), 0);
  Write_Shubnikov_Group_Info(g, kUnit);
  const std::string got = tavelox::textio::captured_text(kUnit);
  const std::string want = read_file(kData + "/golden/" + GetParam().Golden);
  EXPECT_EQ(got, want);
  if (got != want) write_file(std::filesystem::path(::testing::TempDir()) / GetParam().Golden, got);
}

INSTANTIATE_TEST_SUITE_P(Golden, Shubnikov_Report_Test,
                         ::testing::Values(Report_Case{"P 21'/c", "shubnikov_P21p_c.txt"},
                                           Report_Case{"P 4'/m m' m", "shubnikov_P4p_m_mp_m.txt"}),
                         [](const ::testing::TestParamInfo<Report_Case>& p) { return case_name(p.param.Symbol); });

// The centring entries, two per line of 100 columns: none gives one blank
// line, one (I) a line with the left half, three (F) two lines.
TEST_F(Shubnikov_Symbol_Test, CentringEntriesFillHalfLines) {
  struct Case {
    const char* Symbol;
    std::vector<std::string> Lines;
  };
  const std::string blank100(100, ' ');
  const auto half = [](const std::string& a, const std::string& b) {
    std::string l = a;
    l.resize(50, ' ');
    l += b;
    l.resize(100, ' ');
    return l;
  };
  const std::vector<Case> cases = {
      {"P 21'/c", {" => Centring vectors:  0", blank100}},
      {"I 4'/m", {" => Centring vectors:  1", half(" => Latt( 1): (1/2,1/2,1/2)", "")}},
      {"F m' -3' m'",
       {" => Centring vectors:  3", half(" => Latt( 1): (1/2,1/2,0)", " => Latt( 2): (1/2,0,1/2)"),
        half(" => Latt( 3): (0,1/2,1/2)", "")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Symbol);
    tavelox::textio::Reset_Units();
    Set_Shubnikov_Group(c.Symbol, g, s);
    ASSERT_FALSE(Magnetic_Error);
    constexpr int kUnit = 43;
    ASSERT_EQ(tavelox::textio::open_unit_capture(kUnit), 0);
    Write_Shubnikov_Group_Info(g, kUnit);
    std::istringstream in(tavelox::textio::captured_text(kUnit));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    const auto at = std::find(lines.begin(), lines.end(), c.Lines[0]);
    ASSERT_NE(at, lines.end());
    for (std::size_t i = 0; i < c.Lines.size(); ++i) {
      ASSERT_LT(static_cast<std::size_t>(at - lines.begin()) + i, lines.size());
      EXPECT_EQ(*(at + static_cast<std::ptrdiff_t>(i)), c.Lines[i]);
    }
    // The centre line appears only for a centre off the origin.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind(" =>              Centre at: ", 0) == 0; }),
              0);
    // Every operator is listed.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind(" => SYMM(", 0) == 0; }),
              g.Space_Group.Multiplicity);
  }
  tavelox::textio::Reset_Units();
}

// An operator text reaching the symbol column is not cut: "Symbol: " follows
// it after one blank.
TEST_F(Shubnikov_Symbol_Test, LongOperatorTextIsNotCutInTheReport) {
  tavelox::textio::Reset_Units();
  Set_Shubnikov_Group("P 21'/c", g, s);
  ASSERT_FALSE(Magnetic_Error);
  const std::string long_text = "-x+1/2+1/3+1/4,-y+1/2+1/3+1/4,-z+1/2+1/3";
  g.Space_Group.Op_Symbols[1] = long_text;
  constexpr int kUnit = 42;
  ASSERT_EQ(tavelox::textio::open_unit_capture(kUnit), 0);
  Write_Shubnikov_Group_Info(g, kUnit);
  const std::string got = tavelox::textio::captured_text(kUnit);
  EXPECT_NE(got.find(" => SYMM(  2): " + long_text + " Symbol: "), std::string::npos) << got;
  tavelox::textio::Reset_Units();
}

}  // namespace
}  // namespace tools::magnetic_cif::test
