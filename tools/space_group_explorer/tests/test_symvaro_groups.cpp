// Symvaro's groups against cctbx: every standard setting of the 230 types
// and a table of non-standard settings (origin shifts, b,c,a, a-b,a+b,c...)
// give the operators, the Wyckoff letters and multiplicities and the
// absences of a test set that cctbx gives; the setting mends (only the exact
// standard setting is left alone; a non-integral rotation is refused and
// the group stays); generators and their messages.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "tools/space_group_explorer/tests/test_symvaro_support.h"

namespace symvaro::testing {
namespace {

struct Group_Reference {
  std::string symbol;   // a Hall symbol (standard) or a Hermann-Mauguin symbol
  std::string setting;  // "" for the standard setting
  std::string name;     // for the test's name
  std::vector<std::string> ops;
  std::vector<std::string> wyckoff;
  std::string absent;
};

std::ostream& operator<<(std::ostream& os, const Group_Reference& g) {
  return os << g.symbol << (g.setting.empty() ? "" : " in " + g.setting);
}

std::vector<Group_Reference> references() {
  std::vector<Group_Reference> out;
  std::istringstream in(read_text(data_dir() / "group_reference.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("group ", 0) == 0) {
      Group_Reference g;
      const std::string label = line.substr(6);
      const std::size_t bar = label.find('|');
      const std::string first = label.substr(0, bar), second = label.substr(bar + 1);
      if (std::isdigit(static_cast<unsigned char>(first[0]))) {
        g.symbol = second;
        g.name = "Number" + first;
      } else {
        g.symbol = first;
        g.setting = second;
        g.name = first + "_" + second;
      }
      for (char& c : g.name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      out.push_back(g);
    } else if (line.rfind("  ops ", 0) == 0 || line.rfind("metrics", 0) == 0 || line[0] == '#') {
      continue;
    } else if (line.rfind("  wyckoff", 0) == 0) {
      std::istringstream w(line.substr(9));
      for (std::string t; w >> t;) out.back().wyckoff.push_back(t);
    } else if (line.rfind("  absent ", 0) == 0) {
      out.back().absent = line.substr(9);
    } else if (line.size() > 2 && line[0] == ' ' && !out.empty() && (std::isdigit(static_cast<unsigned char>(line[2])) || line[2] == '-')) {
      out.back().ops.push_back(line.substr(2));
    }
  }
  return out;
}

std::vector<std::string> our_ops(const tavelox::symmetry::SpaceGroup_Type& g) {
  std::vector<std::string> out;
  for (int i = 0; i < g.Multiplicity; ++i) {
    const auto& op = g.Ops[static_cast<std::size_t>(i)];
    std::string s;
    for (const auto& row : op.Rot)
      for (int v : row) s += std::to_string(v) + " ";
    for (std::size_t k = 0; k < 3; ++k) {
      const long t = ((std::lround(op.Trans[k] * 24.0f) % 24) + 24) % 24;
      s += std::to_string(t) + (k < 2 ? " " : "");
    }
    out.push_back(s);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> our_wyckoff(const tavelox::symmetry::SpaceGroup_Type& g) {
  std::vector<std::string> out;
  for (int k = 0; k < g.Wyckoff.Num_Orbits; ++k)
    out.push_back(std::string(1, static_cast<char>('a' + k)) + std::to_string(g.Wyckoff.Orbits[static_cast<std::size_t>(k)].Multp));
  std::sort(out.begin(), out.end());
  return out;
}

std::string our_absences(const tavelox::symmetry::SpaceGroup_Type& g) {
  std::string out;
  for (int h = -3; h <= 3; ++h)
    for (int k = -3; k <= 3; ++k)
      for (int l = -3; l <= 3; ++l)
        if (h != 0 || k != 0 || l != 0) out += tavelox::reflections::Is_Extinct_Hkl_I({h, k, l}, g) ? '1' : '0';
  return out;
}

class Symvaro_Reference : public Symvaro_Test, public ::testing::WithParamInterface<Group_Reference> {};

TEST_P(Symvaro_Reference, OperatorsWyckoffAndAbsencesAreThoseOfCctbx) {
  const Group_Reference& r = GetParam();
  type(kSymbolField, r.symbol);
  type(kSettingField, r.setting);
  Group_From_Symbol();
  ASSERT_TRUE(transcript_with("Error Message").empty()) << h_.transcript_text();
  const tavelox::symmetry::SpaceGroup_Type& g = Symvaro_State().group;
  EXPECT_EQ(our_ops(g), r.ops);
  EXPECT_EQ(our_wyckoff(g), r.wyckoff);
  EXPECT_EQ(our_absences(g), r.absent);
  EXPECT_EQ(integer(kMultiplicityField), static_cast<int>(r.ops.size()));
}

INSTANTIATE_TEST_SUITE_P(Cctbx, Symvaro_Reference, ::testing::ValuesIn(references()),
                         [](const ::testing::TestParamInfo<Group_Reference>& i) { return i.param.name; });

TEST_F(Symvaro_Test, OnlyTheExactStandardSettingLeavesTheGroupAlone) {
  // The initial text with its blanks is the standard setting.
  type(kSymbolField, "P 21/c");
  Group_From_Symbol();
  const std::vector<std::string> standard = our_ops(Symvaro_State().group);
  EXPECT_EQ(field(kSettingField), "a,b,c ;  0,0,0");
  // A blank field becomes the standard setting, written back.
  type(kSettingField, "");
  Group_From_Symbol();
  EXPECT_EQ(field(kSettingField), "a,b,c;0,0,0");
  EXPECT_EQ(our_ops(Symvaro_State().group), standard);
  // An origin that merely begins like the standard one is applied: at
  // 0,0,1/4 the inversion moves to 0,0,-1/4, its translation 0,0,-1/2.
  type(kSettingField, "a,b,c;0,0,0.25");
  Group_From_Symbol();
  const std::vector<std::string> shifted = our_ops(Symvaro_State().group);
  EXPECT_NE(shifted, standard);
  EXPECT_NE(std::find(shifted.begin(), shifted.end(), "-1 0 0 0 -1 0 0 0 -1 0 0 12"), shifted.end());
  // 0,0,1/2 is another inversion centre of P 21/c: the same operators, as cctbx has them.
  type(kSettingField, "a,b,c;0,0,0.5");
  Group_From_Symbol();
  for (const Group_Reference& r : references()) {
    if (r.setting == "a,b,c;0,0,1/2" && r.symbol == "P 1 21/c 1") {
      EXPECT_EQ(our_ops(Symvaro_State().group), r.ops);
    }
  }
}

TEST_F(Symvaro_Test, ASettingWithANonIntegralRotationIsRefusedAndTheGroupStays) {
  type(kSymbolField, "P 4");
  type(kSettingField, "a,2b,c;0,0,0");
  Group_From_Symbol();
  const std::vector<std::string> boxes = transcript_with("does not keep the lattice");
  ASSERT_EQ(boxes.size(), 1u) << h_.transcript_text();
  EXPECT_NE(boxes[0].find("a,2b,c;0,0,0"), std::string::npos);
  const tavelox::symmetry::SpaceGroup_Type& g = Symvaro_State().group;
  EXPECT_EQ(g.Group_Number, 75);
  EXPECT_EQ(g.Multiplicity, 4);
  for (const auto& op : g.Ops)
    for (const auto& row : op.Rot)
      for (int v : row) EXPECT_LE(std::abs(v), 1);
}

TEST_F(Symvaro_Test, GeneratorsTheirSplittingAndTheirMessages) {
  // An empty field: the information box, the group unchanged.
  Group_From_Generators();
  EXPECT_EQ(transcript_with("You need introduce generators separed by \\\";\\\" !").size(), 1u) << h_.transcript_text();
  EXPECT_EQ(Symvaro_State().group.Multiplicity, 0);
  // Two generators and a final ";".
  type(kGeneratorField, "  -x,y+1/2,-z+1/2; -x,-y,-z;");
  Group_From_Generators();
  EXPECT_EQ(Symvaro_State().group.Group_Number, 14);
  EXPECT_EQ(Symvaro_State().group.Multiplicity, 4);
  // A bad generator gives the library's message and sets the flag ...
  h_.clear_transcript();
  type(kGeneratorField, "-x,y+1/2,-q; -x,-y,-z");
  Group_From_Generators();
  EXPECT_EQ(transcript_with("Error Message").size(), 1u) << h_.transcript_text();
  EXPECT_TRUE(Symvaro_State().generator_error);
  EXPECT_EQ(Symvaro_State().group.Group_Number, 14);
  // ... and the corrected one shows the new group.
  type(kGeneratorField, "-x,y,-z; -x,-y,-z");
  Group_From_Generators();
  EXPECT_FALSE(Symvaro_State().generator_error);
  EXPECT_EQ(Symvaro_State().group.Group_Number, 10);
  EXPECT_EQ(integer(kNumberField), 10);
  // Twelve generators: the first ten are used (x,y,z twice is harmless; the
  // eleventh and twelfth would make the group cubic).
  type(kGeneratorField, "x,y,z;-x,-y,z;x,y,z;x,y,z;x,y,z;x,y,z;x,y,z;x,y,z;x,y,z;x,y,z;z,x,y;-x,-y,-z");
  Group_From_Generators();
  EXPECT_EQ(Symvaro_State().group.Multiplicity, 2);
}

TEST_F(Symvaro_Test, TheRadioGroupChoosesTheOperatorsOfTheGrid) {
  struct Case {
    const char* symbol;
    int choice;
    int shown;
  };
  const Case cases[] = {{"P 21/c", 1, 4}, {"P 21/c", 2, 2}, {"P 21/c", 3, 4}, {"P 21", 3, 2},
                        {"C 2/c", 1, 8}, {"C 2/c", 3, 4}, {"P -1", 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " choice " + std::to_string(c.choice));
    type(kSymbolField, c.symbol);
    platform::ui::WListSelect(kOperatorChoice, c.choice);
    Group_From_Symbol();
    EXPECT_EQ(Shown_Operator_Count(), c.shown);
    const int rows = platform::ui::WGridRowCount(kOperatorGrid);
    EXPECT_EQ(rows, std::max(c.shown, 6));
    for (int i = 1; i <= rows; ++i) {
      const std::string cell = platform::ui::WGridGetCellString(kOperatorGrid, 1, i).value_or("?");
      EXPECT_EQ(cell.empty(), i > c.shown) << "row " << i << ": " << cell;
    }
  }
}

}  // namespace
}  // namespace symvaro::testing

namespace symvaro::testing {
namespace {

// The display lists the setting and each centring vector after the null one.
TEST_F(Symvaro_Test, TheDisplayListsTheCentringVectors) {
  type(kSymbolField, "F m -3 m");
  Group_From_Symbol();
  const std::string info = information();
  EXPECT_EQ(info.rfind("Setting: ", 0), 0u) << info;
  EXPECT_NE(info.find("   Lattice centring vector #   1   (1/2,1/2,0)\r\n"), std::string::npos) << info;
  EXPECT_NE(info.find("   Lattice centring vector #   3   (0,1/2,1/2)\r\n"), std::string::npos) << info;
  EXPECT_EQ(info.find("vector #   4"), std::string::npos);
}

}  // namespace
}  // namespace symvaro::testing

namespace symvaro::testing {
namespace {

// The representatives of the special positions in a new setting: the
// standard coordinates of the International Tables (C 2/c cell choice 1,
// P n m a, I 4/m m m) taken to the new cell by x' = P^-1 (x - p), with the
// multiplicities scaled by the volume of the new cell (twice the old one for
// a-b,a+b,c). Worked by hand from the tabulated coordinates.
TEST_F(Symvaro_Test, WyckoffRepresentativesFollowTheSetting) {
  struct Position {
    int multiplicity;
    const char* point;
  };
  struct Case {
    const char* symbol;
    const char* setting;
    std::vector<Position> positions;  // in the letters' order
  };
  const Case cases[] = {
      {"C 1 2/c 1",
       "c,b,-a-c;0,0,0",
       {{4, "0,0,0"}, {4, "0,1/2,0"}, {4, "3/4,1/4,3/4"}, {4, "1/4,1/4,3/4"}, {4, "1/4,y,0"}}},
      {"P n m a", "a,b,c;1/4,1/4,0", {{4, "3/4,3/4,0"}, {4, "3/4,3/4,1/2"}, {4, "x+3/4,0,z"}}},
      {"P n m a", "b,c,a;0,0,0", {{4, "0,0,0"}, {4, "0,1/2,0"}, {4, "1/4,z,x"}}},
      {"I 4/m m m",
       "a-b,a+b,c;0,0,0",
       {{4, "0,0,0"},
        {4, "0,0,1/2"},
        {8, "3/4,1/4,0"},
        {8, "3/4,1/4,1/4"},
        {8, "0,0,z"},
        {16, "0,1/4,1/4"},
        {16, "3/4,1/4,z"},
        {16, "0,x,0"},
        {16, "x/2,x/2,0"},
        {16, "x/2+3/4,x/2+1/4,0"},
        {32, "3/4,x+1/4,1/4"},
        {32, "x/2-y/2,x/2+y/2,0"},
        {32, "0,x,z"},
        {32, "-y/2,y/2,z"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " in " + c.setting);
    type(kSymbolField, c.symbol);
    type(kSettingField, c.setting);
    Group_From_Symbol();
    ASSERT_TRUE(transcript_with("Error Message").empty()) << h_.transcript_text();
    const tavelox::symmetry::Wyckoff_Type& w = Symvaro_State().group.Wyckoff;
    ASSERT_EQ(w.Num_Orbits, static_cast<int>(c.positions.size()));
    for (std::size_t k = 0; k < c.positions.size(); ++k) {
      SCOPED_TRACE("position " + std::string(1, static_cast<char>('a' + k)));
      EXPECT_EQ(w.Orbits[k].Multp, c.positions[k].multiplicity);
      std::string point(w.Orbits[k].Orbit_Points[0]);
      point.erase(point.find_last_not_of(' ') + 1);
      EXPECT_EQ(point, c.positions[k].point);
    }
  }
}

}  // namespace
}  // namespace symvaro::testing
