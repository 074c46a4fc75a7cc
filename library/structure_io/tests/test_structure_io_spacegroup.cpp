// Space groups as the readers build them: a complete operator list (a tvl
// file's SYMM lines) is named by the symmetry module, and the build leaves
// the symmetry module's state as its own FIX build does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_optext.h"
#include "structure_io/structure_io.h"
#include "structure_io/tests/test_structure_io_support.h"

namespace tavelox::structure_io {
namespace {

using test::operator_set;

struct FixedListCase {
  const char* symbol;
  int number;
  const char* full;  // the full symbol of the standard setting (International Tables A)
};

void PrintTo(const FixedListCase& c, std::ostream* os) { *os << c.symbol << " (" << c.number << ", " << c.full << ")"; }

class FixedOperatorList : public ::testing::TestWithParam<FixedListCase> {};

// The operators of each group, given back as a complete list, name the same
// group; and the lattice centring the symmetry module keeps afterwards is the
// one its own FIX build of that list sets (a private identification once left
// the centring of the last table entry it parsed after the first such build).
TEST_P(FixedOperatorList, IsNamedAndLeavesTheCentringOfTheFixBuild) {
  const FixedListCase& c = GetParam();
  const SpaceGroup_Type built = test::group_of(c.symbol);
  ASSERT_EQ(built.Group_Number, c.number);
  std::vector<std::string> ops;
  for (const auto& op : built.Op_Symbols) ops.emplace_back(op.trimmed());

  SpaceGroup_Type direct;
  symmetry::Set_SpaceGroup("", direct, ops, static_cast<int>(ops.size()), "FIX");
  ASSERT_FALSE(symmetry::Symmetry_Error) << symmetry::Symmetry_Error_Text.trimmed();
  const symmetry::Lattice_Centring_Type expected = symmetry::Current_Lattice_Centring;

  SpaceGroup_Type fixed;
  Build_SpaceGroup("", fixed, ops, static_cast<int>(ops.size()), "FIX");
  ASSERT_FALSE(symmetry::Symmetry_Error) << symmetry::Symmetry_Error_Text.trimmed();
  const symmetry::Lattice_Centring_Type& now = symmetry::Current_Lattice_Centring;
  EXPECT_EQ(now.Lattice_Letter, expected.Lattice_Letter);
  EXPECT_EQ(now.Lattice_Code, expected.Lattice_Code);
  ASSERT_EQ(now.Num_Lattice_Vectors, expected.Num_Lattice_Vectors);
  for (int k = 0; k < now.Num_Lattice_Vectors; ++k)
    EXPECT_EQ(now.Lattice_Vectors[static_cast<std::size_t>(k)], expected.Lattice_Vectors[static_cast<std::size_t>(k)]);

  EXPECT_EQ(fixed.Group_Number, c.number);
  EXPECT_EQ(fixed.Multiplicity, built.Multiplicity);
  EXPECT_EQ(fixed.HM_Symbol.trimmed(), c.full);
  EXPECT_TRUE(symmetry::Equal_Space_Groups(fixed, built));
}

INSTANTIATE_TEST_SUITE_P(Groups, FixedOperatorList,
                         ::testing::Values(FixedListCase{"P 21/c", 14, "P 1 21/c 1"},
                                           FixedListCase{"C 2/c", 15, "C 1 2/c 1"},
                                           FixedListCase{"P 21 21 21", 19, "P 21 21 21"},
                                           FixedListCase{"P 63/m m c", 194, "P 63/m m c"},
                                           FixedListCase{"F m -3 m", 225, "F m -3 m"},
                                           FixedListCase{"I a -3 d", 230, "I a -3 d"}),
                         [](const ::testing::TestParamInfo<FixedListCase>& p) {
                           return "Number" + std::to_string(p.param.number);
                         });

// A list that is no setting of the tables keeps the builder's name: a twofold
// axis along z through (1/3, 0, 0) is a group, but no tabulated origin.
TEST(FixedOperatorList, OutsideTheTablesStaysUnknown) {
  const std::vector<std::string> ops = {"x,y,z", "-x+2/3,-y,z"};
  SpaceGroup_Type g;
  Build_SpaceGroup("", g, ops, 2, "FIX");
  EXPECT_EQ(g.Group_Number, 0);
  EXPECT_EQ(g.HM_Symbol.trimmed(), "unknown");
}

struct OriginChoiceCase {
  std::string symbol;
  std::vector<symmetry::Symmetry_Op_Type> ops;
};

void PrintTo(const OriginChoiceCase& c, std::ostream* os) { *os << c.symbol << " (" << c.ops.size() << " operators)"; }

// The operators of origin choice 2 of the non-standard settings written with
// the mark ':2', as an independent reader lists them (the fixture's header).
std::vector<OriginChoiceCase> origin_choice_2_cases() {
  std::vector<OriginChoiceCase> out;
  std::istringstream in(test::read_text(test::data_path("origin_choice_2_gemmi.tsv")));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    OriginChoiceCase c{line.substr(0, tab), {}};
    std::istringstream ops(line.substr(tab + 1));
    std::string text;
    while (std::getline(ops, text, ';')) {
      symmetry::Symmetry_Op_Type op;
      symmetry::Read_Symmetry_Op(text, op);
      c.ops.push_back(op);
    }
    out.push_back(c);
  }
  return out;
}

class OriginChoiceTwo : public ::testing::TestWithParam<OriginChoiceCase> {};

// The table keeps origin choice 2 of these settings under the symbol alone
// with a choice code such as '2cab'; the mark ':2' names it, built either way
// a reader asks for a symbol.
TEST_P(OriginChoiceTwo, MarkTwoBuildsTheSecondOrigin) {
  const OriginChoiceCase& c = GetParam();
  ASSERT_FALSE(c.ops.empty());
  for (const char* mode : {"", "HMS"}) {
    SCOPED_TRACE(std::string("mode '") + mode + "'");
    SpaceGroup_Type g;
    Build_SpaceGroup(c.symbol, g, {}, 0, mode);
    ASSERT_FALSE(symmetry::Symmetry_Error) << symmetry::Symmetry_Error_Text.trimmed();
    ASSERT_EQ(g.Multiplicity, static_cast<int>(c.ops.size()));
    EXPECT_EQ(operator_set(g), operator_set(c.ops));
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, OriginChoiceTwo, ::testing::ValuesIn(origin_choice_2_cases()),
                         [](const ::testing::TestParamInfo<OriginChoiceCase>& p) {
                           std::string n;
                           for (char ch : p.param.symbol)
                             if (ch != ' ' && ch != ':') n += ch;
                           return n + "_Origin2";
                         });

}  // namespace
}  // namespace tavelox::structure_io
