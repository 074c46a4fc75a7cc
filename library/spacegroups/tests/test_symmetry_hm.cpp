// Hermann-Mauguin symbols: every information-table entry built from its
// symbol gives the group of its Hall symbol; the analysis of the symbol
// (crystal system, Bravais symbol) and each message of the checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry.h"
#include "test_symmetry_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;
using symtest::Op;

// One result type for both routes, from the Hermann-Mauguin and from the Hall symbol, so that they
// can be compared member by member. The codes start at -1 to show what a routine left unwritten,
// and the list of all operators stays empty when a symbol is rejected.
struct Group {
  int system = -1, centric = -1, code = -1, n = -1;
  std::array<Mat3<int>, 24> rot{};
  std::array<Vec3<float>, 24> trans{};
  textio::FixedText<2> bravais;
  Vec3<float> centre{};
  std::vector<Op> all;
};

// The centring vectors are taken from the global lattice at the moment of the call, so this
// belongs directly after the routine that built g.
std::vector<Op> full_of(const Group& g) {
  const auto& L = Current_Lattice_Centring;
  return symtest::expand(std::span(g.rot.data(), static_cast<std::size_t>(g.n)),
                         std::span(g.trans.data(), static_cast<std::size_t>(g.n)), g.centric, g.centre,
                         std::span(L.Lattice_Vectors.data(), static_cast<std::size_t>(L.Num_Lattice_Vectors)));
}

// The group is expanded at once, before another symbol can replace the current lattice. The
// routine returns no inversion centre, so g.centre stays at the origin and the expansion rests on
// that.
Group from_hm(std::string_view hm) {
  Group g;
  Get_Operators_From_HM_Symbol(g.system, g.centric, g.code, g.n, g.rot, g.trans, g.bravais, hm);
  if (!Symmetry_Error) g.all = full_of(g);
  return g;
}

// Works as from_hm does, but here the routine also supplies the inversion centre. The number of
// generators has no counterpart on the other route and is dropped.
Group from_hall(std::string_view hall) {
  Group g;
  int ngen = 0;
  Operators_From_Hall_Symbol(g.system, g.centric, g.code, g.n, g.rot, g.trans, g.bravais, g.centre, ngen, hall);
  if (!Symmetry_Error) g.all = full_of(g);
  return g;
}

Op op(std::string_view text) {
  Symmetry_Op_Type o;
  Read_Symmetry_Op(text, o);
  return symtest::to24(o.Rot, o.Trans);
}

// A symbol without its origin-choice suffix names the group in its second
// origin choice (centre at the origin) and, for a rhombohedral group, on
// hexagonal axes: the ":1" and ":R" entries are compared with the entry of
// the bare symbol, which the table holds in that setting. Entry 457 is left out: its key "C -4 B 2" names the group
// with the glide in the second direction, while its Hall symbol "C -4 2b"
// (like the published C-cell setting) puts the glide in the third.
TEST(HMSymbols, EveryTableEntryGivesTheGroupOfItsHallSymbol) {
  // The table must be filled before its entries are read or looked up by symbol.
  spgtables::Set_SpaceGroup_Table();
  const auto& table = spgtables::SpaceGroup_Info_Table;
  for (std::size_t k = 0; k < table.size(); ++k) {
    const auto& e = table[k];
    // Entry numbers count from 1 and k from 0.
    if (k + 1 == 457) continue;
    std::string hm(e.HM.trimmed());
    std::string hall(e.Hall.trimmed());
    // The part after the colon is always cut off before the symbol is built. For choices other
    // than "1" and "R" the entry's own Hall symbol stays the reference.
    if (const auto c = hm.find(':'); c != std::string::npos) {
      const std::string base = hm.substr(0, c);
      const std::string choice = hm.substr(c + 1);
      hm = base;
      if (choice == "1" || choice == "R") {
        // The lookup returns an entry number counted from 1, hence the - 1 when indexing. The
        // assertion before it keeps a failed lookup from indexing in front of the table.
        const int other = spgtables::Info_Entry_Of_HM(base);
        ASSERT_GT(other, 0) << base;
        hall = std::string(table[static_cast<std::size_t>(other - 1)].Hall.trimmed());
      }
    }
    SCOPED_TRACE(e.HM.str() + " / " + hall);
    // Both groups hold their expanded operators by the time they are compared, so it does no harm
    // that the second call replaces the lattice of the first.
    const Group h = from_hall(hall);
    ASSERT_FALSE(Symmetry_Error);
    const Group g = from_hm(hm);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_EQ(g.all, h.all);
    // Equal operator lists are not enough: the classification codes of the two routes have to
    // agree as well.
    EXPECT_EQ(g.centric, h.centric);
    EXPECT_EQ(g.system, h.system);
    EXPECT_EQ(g.bravais, h.bravais);
    EXPECT_EQ(g.code, h.code);
  }
}

TEST(HMSymbols, AnalysisOfTheSymbol) {
  struct Case {
    std::string_view symbol;
    int system, code;
    std::string_view bravais;
  };
  // The first three rows show that letter case and the blank after the lattice letter do not
  // matter. The systems run from 1, triclinic, to 7, cubic. Trigonal 5 and hexagonal 6 share the
  // Bravais letter h, and "C 6" is reported as hP although its lattice code remains 4, for C.
  const std::vector<Case> cases = {
      {"p 21/c", 2, 1, "mP"},     {"P21/c", 2, 1, "mP"},        {"P 21/C", 2, 1, "mP"},
      {"P 65", 6, 1, "hP"},       {"P 6 -3", 6, 1, "hP"},       {"P 4/M -3 2/M", 4, 1, "tP"},
      {"P 2/M -3", 7, 1, "cP"},   {"P M -3 M", 7, 1, "cP"},     {"C 6", 6, 4, "hP"},
      {"P 2 2 2 1", 3, 1, "oP"},  {"P -1", 1, 1, "aP"},         {"P 1", 1, 1, "aP"},
      {"R 3 M", 5, 6, "hR"},      {"F D -3 M", 7, 7, "cF"},     {"I 41/A M D", 4, 5, "tI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    const Group g = from_hm(c.symbol);
    EXPECT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_EQ(g.system, c.system);
    EXPECT_EQ(g.code, c.code);
    EXPECT_EQ(g.bravais.view(), c.bravais);
  }
  // "P 2 2 2 1" is read as "P 2 2 1": the fourth word overwrites the third.
  const Group g = from_hm("P 2 2 2 1");
  // Operator 4 is read just below, so the count has to be right first.
  ASSERT_EQ(g.n, 4);
  EXPECT_EQ(symtest::to24(g.rot[3], g.trans[3]), op("x,y,-z"));
  // "P 1 1 1" names no unique axis: the triclinic group P 1.
  const Group p111 = from_hm("P 1 1 1");
  EXPECT_EQ(p111.n, 1);
  EXPECT_EQ(p111.system, 1);
}

TEST(HMSymbols, OperatorsOfHandWorkedSymbols) {
  struct Case {
    std::string_view symbol;
    int centric;
    int n;
    std::vector<std::pair<int, std::string_view>> ops;  // operator number (1-based), text
  };
  // In "P 41" operator k is the axis applied k-1 times, so z grows by 1/4, 1/2 and 3/4. In "P 61 2
  // 2" the six powers of the screw come first, which makes the first twofold axis number 7. For "P
  // -6" number 4 is the third power, the mirror x,y,-z. Rows with an empty list check just the
  // centric code, the count and the identity.
  const std::vector<Case> cases = {
      {"P -1", 2, 1, {}},
      {"P 1", 1, 1, {}},
      {"P 21/C", 2, 2, {{2, "-x,y+1/2,-z+1/2"}}},
      {"C 2/C", 2, 2, {{2, "-x,y,-z+1/2"}}},
      {"P 1 1 21/B", 2, 2, {{2, "-x,-y+1/2,z+1/2"}}},
      {"P N 1 1", 1, 2, {{2, "-x,y+1/2,z+1/2"}}},
      {"P M", 1, 2, {{2, "x,-y,z"}}},
      {"P 21 21 21", 1, 4, {{2, "x+1/2,-y+1/2,-z"}, {3, "-x,y+1/2,-z+1/2"}, {4, "-x+1/2,-y,z+1/2"}}},
      {"P M A 2", 1, 4, {{2, "-x+1/2,y,z"}, {3, "x+1/2,-y,z"}, {4, "-x,-y,z"}}},
      {"P N M A", 2, 4, {{2, "x+1/2,-y+1/2,-z+1/2"}, {3, "-x,y+1/2,-z"}, {4, "-x+1/2,-y,z+1/2"}}},
      {"C M C A", 2, 4, {{2, "x+1/2,-y+1/2,-z"}, {3, "-x+1/2,y,-z+1/2"}, {4, "-x,-y+1/2,z+1/2"}}},
      {"F D D D", 2, 4, {{2, "x,-y+1/4,-z+1/4"}, {3, "-x+1/4,y,-z+1/4"}, {4, "-x+1/4,-y+1/4,z"}}},
      {"P N N N", 2, 4, {{2, "x,-y+1/2,-z+1/2"}, {3, "-x+1/2,y,-z+1/2"}, {4, "-x+1/2,-y+1/2,z"}}},
      {"P C 21 N", 1, 4, {{2, "-x+1/2,y,z+1/2"}, {3, "-x,y+1/2,-z"}, {4, "x+1/2,y+1/2,-z+1/2"}}},
      {"P 41", 1, 4, {{2, "-y,x,z+1/4"}, {3, "-x,-y,z+1/2"}, {4, "y,-x,z+3/4"}}},
      {"P -4", 1, 4, {{2, "y,-x,-z"}, {3, "-x,-y,z"}, {4, "-y,x,-z"}}},
      {"P 4/N", 2, 4, {{2, "-y+1/2,x,z"}}},
      {"P 42/N", 2, 4, {{2, "-y,x+1/2,z+1/2"}}},
      {"I 41", 1, 4, {{2, "-y,x+1/2,z+1/4"}}},
      {"I 41/A", 2, 4, {{2, "-y+3/4,x+1/4,z+1/4"}, {3, "-x+1/2,-y,z+1/2"}, {4, "y+3/4,-x+3/4,z+3/4"}}},
      {"P 4 21 2", 1, 8, {{2, "-y+1/2,x+1/2,z"}, {5, "y,x,-z"}}},
      {"P 41 2 2", 1, 8, {{5, "y,x,-z+3/4"}}},
      {"P -4 21 C", 1, 8, {{5, "x+1/2,-y+1/2,-z+1/2"}}},
      {"I -4 2 D", 1, 8, {{5, "x,-y+1/2,-z+1/4"}}},
      {"P 4/N B M", 2, 8, {{5, "-x,y+1/2,z"}}},
      {"P 4 M", 1, 4, {}},
      {"P 31", 1, 3, {{2, "-y,x-y,z+1/3"}, {3, "-x+y,-x,z+2/3"}}},
      {"P 31 1 2", 1, 6, {{4, "-y,-x,-z+2/3"}}},
      {"P 31 2 1", 1, 6, {{4, "y,x,-z"}}},
      {"P 61 2 2", 1, 12, {{7, "y,x,-z+1/3"}}},
      {"P 65", 1, 6, {{2, "x-y,x,z+5/6"}}},
      {"P -6", 1, 6, {{4, "x,y,-z"}}},
      {"P -6 C 2", 1, 12, {{4, "x,y,-z+1/2"}, {7, "-y,-x,z+1/2"}}},
      {"P -3", 2, 3, {}},
      {"R 3 M", 1, 6, {{4, "-y,-x,z"}}},
      {"P 6 M", 1, 12, {}},
      {"P 2 3", 1, 12, {}},
      {"P M -3", 2, 12, {}},
      {"P M 3", 2, 12, {}},
      {"P 21 3", 1, 12, {{2, "x+1/2,-y+1/2,-z"}}},
      {"P 41 3 2", 1, 24, {{13, "y+3/4,x+1/4,-z+1/4"}}},
      {"P 43 3 2", 1, 24, {{13, "y+1/4,x+3/4,-z+3/4"}}},
      {"I 41 3 2", 1, 24, {{13, "y+1/4,x+3/4,-z+3/4"}}},
      {"F 41 3 2", 1, 24, {{2, "x,-y,-z"}, {3, "-x,y,-z"}, {4, "-x,-y,z"}, {13, "y+1/4,x+1/4,-z+1/4"}}},
      {"F D -3 C", 2, 24, {{13, "y,x,z+1/2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    const Group g = from_hm(c.symbol);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    // The centric code tells whether the inversion has to be added: "P 21/C" lists two operators
    // with code 2, and the inversion supplies the other two.
    EXPECT_EQ(g.centric, c.centric);
    // The listed numbers index the arrays, so a wrong count stops the test before they are used.
    ASSERT_EQ(g.n, c.n);
    EXPECT_EQ(symtest::to24(g.rot[0], g.trans[0]), op("x,y,z"));
    for (const auto& [k, text] : c.ops) EXPECT_EQ(symtest::to24(g.rot[static_cast<std::size_t>(k - 1)], g.trans[static_cast<std::size_t>(k - 1)]), op(text)) << k;
    for (int k = 0; k < g.n; ++k)
      for (const float v : g.trans[static_cast<std::size_t>(k)]) {
        // The raw floats are tested here, not the converted operators, so a translation such as
        // -1/4 or 1 would fail even though it is equivalent to one inside the cell.
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
      }
  }
}

TEST(HMSymbols, BadSymbolsGetTheirMessages) {
  // The two-line messages are joined by a carriage return, which is part of the text compared.
  const std::string cr = "\r";
  struct Case {
    std::string_view symbol;
    std::string message;
    int system;  // set before the checks (0: not set)
    std::string_view bravais;
  };
  // The system and Bravais symbol tell how far the analysis got. "X 1", the empty symbol and a
  // bare "P" are turned away before either is set, whereas "P 2m" is already classed as monoclinic
  // when its direction is found to be wrong.
  const std::vector<Case> cases = {
      {"X 1", " Wrong space-group symbol: X 1", 0, ""},
      {"", " Wrong space-group symbol:", 0, ""},
      {"P", " Wrong space-group symbol: P", 0, ""},
      {"P 2m", " A rotation axis cannot be immediately followed by a plane" + cr + " within the same symmetry direction", 2, "mP"},
      {"P m2", " A mirror plane cannot be immediately followed by a rotation axis" + cr + " within the same symmetry direction", 2, "mP"},
      {"P 22", " The symbol: 2 has been repeated within the same symmetry direction", 2, "mP"},
      {"P 2/m/n", " There is more than one plane within the same symmetry direction", 2, "mP"},
      {"P 23", " Screw axis: 2 3 not allowed", 5, "hP"},
      {"P 5", " The fivefold axis is not allowed", 2, "mP"},
      {"P 3 2 E", " The symbol: E is not allowed", 5, "hP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    const Group g = from_hm(c.symbol);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text.trimmed(), c.message);
    // A rejected symbol leaves a count of 1 here, whereas the Hall routine reports 0.
    EXPECT_EQ(g.n, 1);
    EXPECT_EQ(g.centric, -1) << "the centric code is written only on success";
    if (c.system != 0) {
      EXPECT_EQ(g.system, c.system);
      EXPECT_EQ(g.bravais.view(), c.bravais);
    } else {
      // For symbols refused outright the lattice code is reset to 0, even for "P", whose letter is
      // a valid one.
      EXPECT_EQ(g.code, 0);
    }
  }
  // The wrong-symbol message quotes the argument as given.
  from_hm("  x 1   ");
  // view() is used because trimmed() would remove the trailing blanks under test. The 35
  // characters are 26 of fixed text, one blank and the 8 of the argument.
  EXPECT_EQ(Symmetry_Error_Text.view().substr(0, 35), " Wrong space-group symbol:   x 1   ");
}

TEST(SymmetryDirections, CheckOfEachDirection) {
  const std::string cr = "\r";
  // Builds the checker's input directly, bypassing the splitting of a symbol. Unused places must
  // be blanks, not the zero characters left by initialisation, and a word longer than four
  // characters is cut.
  const auto dirs = [](std::string_view a, std::string_view b = "", std::string_view c = "") {
    Symmetry_Directions s{};
    for (auto& d : s) d.fill(' ');
    const std::array<std::string_view, 3> w = {a, b, c};
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t k = 0; k < w[j].size() && k < 4; ++k) s[j][k] = w[j][k];
    return s;
  };
  // "42" passes and "24" does not: the order of the two digits decides whether they form a screw
  // axis. A lower-case "m" is refused at this level, although whole symbols may be written in
  // lower case. "/M/N" is reported for its repeated slash and "M/N" for its second plane.
  const std::vector<std::pair<Symmetry_Directions, std::string>> cases = {
      {dirs("4/M", "2", "N"), ""},
      {dirs("42"), ""},
      {dirs("24"), " Screw axis: 2 4 not allowed"},
      {dirs("5"), " The fivefold axis is not allowed"},
      {dirs("m"), " The symbol: m is not allowed"},
      {dirs("22"), " The symbol: 2 has been repeated within the same symmetry direction"},
      {dirs("M2"), " A mirror plane cannot be immediately followed by a rotation axis" + cr + " within the same symmetry direction"},
      {dirs("2M"), " A rotation axis cannot be immediately followed by a plane" + cr + " within the same symmetry direction"},
      {dirs("M/N"), " There is more than one plane within the same symmetry direction"},
      {dirs("/M/N"), " The symbol: / has been repeated within the same symmetry direction"},
  };
  for (const auto& [s, message] : cases) {
    SCOPED_TRACE(message);
    Check_Symmetry_Direction(s);
    // An empty message stands for a direction that must pass, and then the text has to be empty as
    // well.
    EXPECT_EQ(Symmetry_Error, !message.empty());
    EXPECT_EQ(Symmetry_Error_Text.trimmed(), message);
  }
}

// The named routine hands over what its value-returning core returns: every
// table symbol, and failures at each stage (no lattice letter; a check after
// the split, which leaves the crystal system set; success).
TEST(HMSymbols, NamedRoutineAndCoreAgree) {
  std::vector<std::string> symbols = {"X 1", "", "P", "P 2m", "P 5", "P 23", "P 3 2 E", "P 1 1 1", "P 21/c"};
  spgtables::Set_SpaceGroup_Table();
  // Names with a setting suffix are left out, since from_hm is given bare symbols throughout these
  // tests.
  for (const auto& e : spgtables::SpaceGroup_Info_Table)
    if (e.HM.view().find(':') == std::string_view::npos) symbols.emplace_back(e.HM.trimmed());
  for (const std::string& hm : symbols) {
    SCOPED_TRACE(hm);
    const Group a = from_hm(hm);
    // Saved before HM_Operators runs, because both routines report through the same flag.
    const bool err_a = Symmetry_Error;
    const Reduced_Operator_Set b = HM_Operators(hm);
    EXPECT_EQ(Symmetry_Error, err_a);
    EXPECT_EQ(a.code, b.Lattice_Code);
    EXPECT_EQ(a.n, b.Num_Ops);
    // The core returns 0 for a system it never determined, while the named routine then leaves the
    // caller's variable alone, here at its starting -1.
    EXPECT_EQ(a.system, b.Crystal_System == 0 ? -1 : b.Crystal_System);
    // Without a system there is no Bravais symbol to hand over, so the two sides need not match.
    if (b.Crystal_System != 0) {
      EXPECT_EQ(a.bravais, b.Bravais);
    }
    // The named routine writes the centric code on success alone; after an error the starting -1
    // must still be there.
    EXPECT_EQ(a.centric, err_a ? -1 : b.Centric_Code);
    // The comparison stops at the operator count, so entries beyond it may differ. After a failure
    // the count is 1 and the first operator is still compared.
    for (int k = 0; k < b.Num_Ops; ++k) {
      EXPECT_EQ(a.rot[static_cast<std::size_t>(k)], b.Rot[static_cast<std::size_t>(k)]);
      EXPECT_EQ(a.trans[static_cast<std::size_t>(k)], b.Trans[static_cast<std::size_t>(k)]);
    }
  }
}

}  // namespace
