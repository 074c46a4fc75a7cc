// Reduction of magnetic operator lists: the edge cases as one table (order,
// counts, translations, moment matrices and the warning of a list that is not
// a group), and magnetic groups of all four types from spglib's database read
// from files with shuffled operators: the rebuilt set equals the database's
// modulo lattice translations, with time inversions, t.det(R).R moments,
// texts in step with the operators, site multiplicities counted with gemmi
// and occupancies scaled by Mult/M.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/magnetic_cif/tests/test_magnetic_cif_support.h"

namespace tools::magnetic_cif::test {
namespace {

// The table suite turns short operator texts into a group with group_of, runs
// Reduce_Magnetic_Group and then Rebuild_Operator_Texts, and compares order, counts, moments and
// translations with the row. The database suite parses references.txt with load_references, reads
// the CIF file each record names and pairs the resulting operators one to one with the listed
// ones. A small test between them covers Is_Lattice_Vec. Both suites catch the module's messages
// in a local stream through Set_Magnetic_Console, a shared setting that has to return to null
// before that stream is destroyed.
struct Reduction_Case {
  std::string name;
  std::vector<std::string> ops;       // "x,y,z +1"
  std::vector<std::string> expected;  // "x,y,z mx,my,mz +1", blank text for a cleared entry
  int num_ops, num_lat, num_alat;
  // For Latt_Trans the table leaves out the first entry, so CCentringOrder has num_lat 2 but one
  // vector here. For ALatt_Trans the vectors are compared from the first entry on.
  std::vector<Vec3<float>> lattice;       // Latt_Trans 2.. or ALatt_Trans
  bool warning;
};

// GoogleTest prints a failing parameter through this operator; without it the message would show
// the struct as raw bytes.
std::ostream& operator<<(std::ostream& o, const Reduction_Case& c) { return o << c.name; }

Magnetic_Space_Group_Type group_of(const std::vector<std::string>& ops) {
  Magnetic_Space_Group_Type g;
  for (const auto& line : ops) {
    // Extraction splits on white space, so an operator text in the table must not contain blanks:
    // "-x, y,z +1" would lose its sign.
    std::istringstream in(line);
    std::string op;
    int t = 0;
    in >> op >> t;
    const Rur_Ivaz_Odav o = op_of(op);
    g.Sym_Op.push_back(o);
    // As read from a file: the moment text equal to the spatial rotation.
    g.MSym_Op.push_back(MRur_Ivaz_Odav{o.Rot, static_cast<float>(t)});
    g.Sym_Op_Text.emplace_back(op);
    g.MSym_Op_Text.emplace_back("mx,my,mz");
  }
  // The multiplicity counts the operators as listed, centred and time-reversed ones included; the
  // reduction is expected to leave it unchanged.
  g.Multiplicity = static_cast<int>(ops.size());
  return g;
}

class Reduce_Edges : public ::testing::TestWithParam<Reduction_Case> {};

TEST_P(Reduce_Edges, OrderCountsAndMoments) {
  const Reduction_Case& c = GetParam();
  Magnetic_Space_Group_Type g = group_of(c.ops);
  std::ostringstream console;
  Set_Magnetic_Console(&console);
  // The moment matrices go in as plain copies of R and must come out as t.det(R).R. For "-x,y,z
  // +1" the determinant is -1, so diag(-1,1,1) becomes diag(1,-1,-1), the expected "mx,-my,-mz".
  Reduce_Magnetic_Group(g);
  Rebuild_Operator_Texts(g);
  // This comes before the first ASSERT, because a failing ASSERT returns at once and would leave
  // the module pointing at a destroyed stream.
  Set_Magnetic_Console(nullptr);
  EXPECT_EQ(g.Num_Ops, c.num_ops);
  EXPECT_EQ(g.Num_Lat, c.num_lat);
  EXPECT_EQ(g.Num_ALat, c.num_alat);
  EXPECT_EQ(g.Multiplicity, static_cast<int>(c.ops.size()));
  ASSERT_EQ(g.Sym_Op.size(), c.expected.size());
  for (std::size_t k = 0; k < c.expected.size(); ++k) {
    SCOPED_TRACE(k + 1);
    std::string line = std::string(g.Sym_Op_Text[k].trimmed()) + " " + std::string(g.MSym_Op_Text[k].trimmed());
    // The sign is added only beside a text, so a cleared entry gives a line of one blank, the
    // separator between two empty texts.
    if (!g.Sym_Op_Text[k].blank()) line += g.MSym_Op[k].Phas > 0 ? " +1" : " -1";
    EXPECT_EQ(line, c.expected[k]);
    // The texts describe the operator they stand beside.
    if (!g.Sym_Op_Text[k].blank()) {
      EXPECT_EQ(op_of(std::string(g.Sym_Op_Text[k].trimmed())), g.Sym_Op[k]);
      EXPECT_EQ(moment_of(std::string(g.MSym_Op_Text[k].trimmed())), g.MSym_Op[k].Rot);
    }
  }
  const auto& list = c.num_alat > 0 ? g.ALatt_Trans : g.Latt_Trans;
  const std::size_t first = c.num_alat > 0 ? 0 : 1;
  // The size is tested before subtracting because it is unsigned: with an empty Latt_Trans, 0 - 1
  // would wrap to a huge number instead of counting as no vectors.
  ASSERT_EQ(list.size() >= first ? list.size() - first : 0, c.lattice.size());
  for (std::size_t k = 0; k < c.lattice.size(); ++k)
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(list[k + first][i], c.lattice[k][i]);
  // The comparison works both ways: a row that is a group must not produce the warning. NotAGroup
  // has two operators times two translations, which makes 4, but lists 3, since -x+1/2,y+1/2,z is
  // absent.
  EXPECT_EQ(console.str().find("Problem! the multiplicity has not been recovered") != std::string::npos, c.warning)
      << console.str();
}

// In P21cInversionSecond the inversion is listed second but expected third, after the two reduced
// operators. Its product with the screw closes the list: negating -x,y+1/2,-z+1/2 gives
// x,-y-1/2,z-1/2, which is x,-y+1/2,z+1/2 modulo whole cells.
const Reduction_Case kReductionCases[] = {
    {"InversionPair", {"x,y,z +1", "-x,-y,-z +1"}, {"x,y,z mx,my,mz +1", "-x,-y,-z mx,my,mz +1"}, 1, 0, 0, {}, false},
    {"CCentringOrder",
     {"x,y,z +1", "x+1/2,y+1/2,z +1", "-x,y,z +1", "-x+1/2,y+1/2,z +1"},
     {"x,y,z mx,my,mz +1", "-x,y,z mx,-my,-mz +1", "x+1/2,y+1/2,z mx,my,mz +1", "-x+1/2,y+1/2,z mx,-my,-mz +1"},
     2,
     2,
     0,
     {{0.5f, 0.5f, 0.0f}},
     false},
    {"AntiTranslation",
     {"x,y,z +1", "x,y,z+1/2 -1"},
     {"x,y,z mx,my,mz +1", "x,y,z+1/2 -mx,-my,-mz -1"},
     1,
     0,
     1,
     {{0.0f, 0.0f, 0.5f}},
     false},
    {"P21cInversionSecond",
     {"x,y,z +1", "-x,-y,-z +1", "-x,y+1/2,-z+1/2 +1", "x,-y+1/2,z+1/2 +1"},
     {"x,y,z mx,my,mz +1", "-x,y+1/2,-z+1/2 -mx,my,-mz +1", "-x,-y,-z mx,my,mz +1", "x,-y+1/2,z+1/2 -mx,my,-mz +1"},
     2,
     0,
     0,
     {},
     false},
    {"TwofoldPrimed", {"x,y,z +1", "-x,y,-z -1"}, {"x,y,z mx,my,mz +1", "-x,y,-z mx,-my,mz -1"}, 2, 0, 0, {}, false},
    {"NotAGroup",
     {"x,y,z +1", "x+1/2,y+1/2,z +1", "-x,y,z +1"},
     {"x,y,z mx,my,mz +1", "-x,y,z mx,-my,-mz +1", "x+1/2,y+1/2,z mx,my,mz +1"},
     2,
     2,
     0,
     {{0.5f, 0.5f, 0.0f}},
     true},
    // -1' without -1 (P-1'): the centre is the primed one and its products
    // take its time reversal.
    {"PrimedCentre", {"x,y,z +1", "-x,-y,-z -1"}, {"x,y,z mx,my,mz +1", "-x,-y,-z -mx,-my,-mz -1"}, 1, 0, 0, {}, false},
    {"PrimedCentreWithScrew",
     {"x,y,z +1", "-x,y+1/2,-z +1", "-x,-y,-z -1", "x,-y+1/2,z -1"},
     {"x,y,z mx,my,mz +1", "-x,y+1/2,-z -mx,my,-mz +1", "-x,-y,-z -mx,-my,-mz -1", "x,-y+1/2,z mx,-my,mz -1"},
     2,
     0,
     0,
     {},
     false},
};

INSTANTIATE_TEST_SUITE_P(Table, Reduce_Edges, ::testing::ValuesIn(kReductionCases),
                         [](const auto& param_info) { return param_info.param.name; });

TEST(Reduce_Lattice_Vec, IntegralOrOffByAListedTranslation) {
  const std::vector<Vec3<float>> list{{0.5f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.5f}};
  int found = -1;
  EXPECT_TRUE(Is_Lattice_Vec({1.0f, -2.0f, 0.0f}, list, 2, found));
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(Is_Lattice_Vec({0.0f, -0.5f, 1.5f}, list, 2, found));
  // The index found counts from 1: (0,-0.5,1.5) minus the second vector (0,0.5,0.5) is (0,-1,1),
  // which is integral.
  EXPECT_EQ(found, 2);
  // With a count of 1 the second vector is not tried, although the list still holds it. A failure
  // also sets found to 0, the value an integral vector gives, so the return value is what tells
  // the two apart.
  EXPECT_FALSE(Is_Lattice_Vec({0.0f, -0.5f, 1.5f}, list, 1, found));
  EXPECT_EQ(found, 0);
}

// ---------------------------------------------------------------------------
// Groups of spglib's database
// ---------------------------------------------------------------------------

struct Reference_Op {
  Mat3<int> R{};
  Vec3<float> T{};
  int t = 1;
};
struct Reference_Group {
  std::string file;
  int uni = 0, type = 0;
  bool primed_centre_only = false;  // -1' and no -1: rebuilt with -1' as the centre
  std::vector<Reference_Op> ops;
  std::vector<std::pair<std::string, int>> mult;
};

// A record is a header line, m operator lines (nine integers of R by rows, three translations, the
// time sign), a line with the number of atoms, and one line per atom with label and multiplicity.
// Blank lines may stand only between records, because the inner reads take the next line as it
// comes.
std::vector<Reference_Group> load_references() {
  std::ifstream in(kData + "/spglib/references.txt");
  std::vector<Reference_Group> groups;
  std::string line;
  std::getline(in, line);  // the comment
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    Reference_Group g;
    int primed = 0, m = 0;
    std::istringstream h(line);
    h >> g.file >> g.uni >> g.type >> primed >> m;
    g.primed_centre_only = primed != 0;
    for (int k = 0; k < m; ++k) {
      std::getline(in, line);
      std::istringstream o(line);
      Reference_Op op;
      for (auto& row : op.R)
        for (int& v : row) o >> v;
      for (float& v : op.T) o >> v;
      o >> op.t;
      g.ops.push_back(op);
    }
    int na = 0;
    std::getline(in, line);
    na = std::stoi(line);
    for (int k = 0; k < na; ++k) {
      std::getline(in, line);
      std::istringstream a(line);
      std::string lab;
      int mult = 0;
      a >> lab >> mult;
      g.mult.emplace_back(lab, mult);
    }
    groups.push_back(g);
  }
  return groups;
}

// Only whole cells are ignored: 0.75 and -0.25 differ by 1 and agree, while 0 and 1/2 do not, so
// centred copies remain separate operators. The tolerance accepts a rounded third such as 0.3333.
bool same_modulo_lattice(const Vec3<float>& a, const Vec3<float>& b) {
  for (std::size_t i = 0; i < 3; ++i) {
    const float d = a[i] - b[i];
    if (std::fabs(d - std::round(d)) > 1.0e-4f) return false;
  }
  return true;
}

TEST(Reduce_Database_Groups, RebuiltSetEqualsTheDatabase) {
  const std::vector<Reference_Group> groups = load_references();
  // A references file that cannot be opened yields an empty vector and stops the test here.
  ASSERT_GE(groups.size(), 80u);
  // Indexed by the group type itself, 1 to 4; slot 0 is not checked.
  std::array<int, 5> types{};
  for (const auto& ref : groups) {
    SCOPED_TRACE(ref.file + " (uni " + std::to_string(ref.uni) + ", type " + std::to_string(ref.type) + ")");
    ++types[static_cast<std::size_t>(ref.type)];
    tavelox::cell::Cell_Type cell;
    Magnetic_Space_Group_Type g;
    tavelox::atoms::MAtom_List_Type atoms;
    std::ostringstream console;
    Set_Magnetic_Console(&console);
    Read_Magnetic_Cif_File(kData + "/spglib/" + ref.file, cell, g, atoms);
    Set_Magnetic_Console(nullptr);
    ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.view();
    const int m = static_cast<int>(ref.ops.size());
    // The loop below indexes the operator and text lists up to m, so a different multiplicity has
    // to end the test.
    ASSERT_EQ(g.Multiplicity, m);
    EXPECT_TRUE(console.str().empty()) << console.str();
    // A reference operator is used up by its first match, so a duplicate in the rebuilt set finds
    // no partner. With m operators on both sides, m matches mean the sets are equal.
    std::vector<char> used(ref.ops.size(), 0);
    int matched = 0;
    for (int k = 0; k < m; ++k) {
      const auto& op = g.Sym_Op[static_cast<std::size_t>(k)];
      const auto& mop = g.MSym_Op[static_cast<std::size_t>(k)];
      EXPECT_FALSE(g.Sym_Op_Text[static_cast<std::size_t>(k)].blank()) << "operator " << k + 1;
      // Texts agree with the operators.
      EXPECT_EQ(op_of(std::string(g.Sym_Op_Text[static_cast<std::size_t>(k)].trimmed())).Rot, op.Rot);
      EXPECT_EQ(moment_of(std::string(g.MSym_Op_Text[static_cast<std::size_t>(k)].trimmed())), mop.Rot);
      bool found = false;
      for (std::size_t r = 0; r < ref.ops.size() && !found; ++r) {
        const auto& ro = ref.ops[r];
        if (used[r] || ro.R != op.Rot || ro.t != static_cast<int>(std::lround(mop.Phas)) ||
            !same_modulo_lattice(ro.T, op.Trans))
          continue;
        used[r] = 1;
        found = true;
        Mat3<int> expected{};
        // A primed mirror has t = -1 and det(R) = -1, so s = +1 and its moment matrix is R itself;
        // the unprimed mirror gets -R.
        const int s = ro.t * det3(ro.R);
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) expected[i][j] = s * ro.R[i][j];
        EXPECT_EQ(mop.Rot, expected) << "operator " << k + 1;
      }
      EXPECT_TRUE(found) << "operator " << k + 1 << " " << g.Sym_Op_Text[static_cast<std::size_t>(k)].trimmed();
      if (found) ++matched;
    }
    EXPECT_EQ(matched, m);
    ASSERT_EQ(atoms.Natoms, static_cast<int>(ref.mult.size()));
    for (std::size_t a = 0; a < ref.mult.size(); ++a) {
      const auto& at = atoms.Atom[a];
      EXPECT_EQ(at.Lab.trimmed(), ref.mult[a].first);
      EXPECT_EQ(at.Mult, ref.mult[a].second) << at.Lab.trimmed();
      // A site of multiplicity 4 under 8 operators must carry the occupancy 0.5.
      EXPECT_FLOAT_EQ(at.Occ, static_cast<float>(ref.mult[a].second) / static_cast<float>(m));
    }
    // The file's moment of Fe1.
    EXPECT_FLOAT_EQ(atoms.Atom[0].SkR[0][0], 1.5f);
    EXPECT_FLOAT_EQ(atoms.Atom[0].SkR[1][0], -0.5f);
    EXPECT_FLOAT_EQ(atoms.Atom[0].SkR[2][0], 2.0f);
  }
  for (int t = 1; t <= 4; ++t) EXPECT_GE(types[static_cast<std::size_t>(t)], 20) << "type " << t;
}

}  // namespace
}  // namespace tools::magnetic_cif::test
