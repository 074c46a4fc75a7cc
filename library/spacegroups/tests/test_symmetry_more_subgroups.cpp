// Subgroup enumeration against an independent closure of the same generator
// combinations by cctbx, the capacity bound and the membership table.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_subgroups.h"
#include "test_symmetry_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

using KeySet = std::vector<symtest::Op>;

// Enumerates the subgroups of several parent groups and compares them with operator lists obtained
// elsewhere. Expected lists come as operator texts joined by semicolons, which are cut up, read
// into a bare record and turned into keys; enumerated records go through the same key function, so
// both sides compare as equal types. Subgroups are then matched by their operators and not by
// their place in the output. The caller's array sets the capacity of an enumeration, and failures
// show in the global Symmetry_Error, which is read right after the call.
KeySet keys_of_texts(const std::string& joined) {
  SpaceGroup_Type g;
  std::size_t start = 0;
  // The bound is inclusive so that an empty text still yields one field. After the last operator
  // start is size + 1, which ends the loop: for x,y,z;-x,-y,-z (14 characters) start runs 0, 6,
  // 15.
  while (start <= joined.size()) {
    // find gives npos when no semicolon is left, and min turns that into the end of the text, so
    // the last operator needs no separator after it.
    const std::size_t end = std::min(joined.find(';', start), joined.size());
    Symmetry_Op_Type op;
    Read_Symmetry_Op(joined.substr(start, end - start), op);
    g.Ops.push_back(op);
    start = end + 1;
  }
  // No builder has filled this record, so its operator count must be set by hand to match the
  // operators pushed.
  g.Multiplicity = static_cast<int>(g.Ops.size());
  return symtest::keys_of(g);
}

TEST(Subgroups, TableOfGroupsMatchesAnIndependentEnumeration) {
  std::map<std::string, std::set<KeySet>> expected;
  // Column 0 holds the parent's Hall symbol and column 2 the operators of one subgroup. Collecting
  // them in a set makes the order of the rows irrelevant and merges a subgroup listed twice.
  for (const auto& r : symtest::read_rows("more/subgroups.tsv")) expected[r[0]].insert(keys_of_texts(r[2]));
  // Fixes the number of parents, so that a shortened table cannot pass with fewer groups tested.
  ASSERT_EQ(expected.size(), 7u);
  for (const auto& [hall, subs] : expected) {
    SCOPED_TRACE(hall);
    SpaceGroup_Type g;
    Set_SpaceGroup(hall, g, "HAL");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.view();
    // The capacity has to exceed the number of subgroups of each parent; a full array would end
    // the enumeration early and leave the membership table unfilled.
    std::vector<SpaceGroup_Type> out(200);
    int n = 0;
    Matrix<int> member;
    Enumerate_Subgroups(g, out, n, &member);
    // The count is compared before the sets because a subgroup listed twice would collapse into
    // one entry of got and go unnoticed there.
    ASSERT_EQ(n, static_cast<int>(subs.size()));
    std::set<KeySet> got;
    for (int j = 0; j < n; ++j) {
      const SpaceGroup_Type& s = out[static_cast<std::size_t>(j)];
      got.insert(symtest::keys_of(s));
      int members = 0;
      // Rows of the table are the parent's operators and columns the subgroups. An operator that
      // belongs counts 1 and one that does not counts 0, so the sum down column j is the order of
      // subgroup j.
      for (int i = 0; i < g.Multiplicity; ++i) members += member(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
      EXPECT_EQ(members, s.Multiplicity) << j;
    }
    EXPECT_EQ(got, subs);
    // The first subgroup is the lattice group alone.
    EXPECT_EQ(out[0].Multiplicity, g.Num_Centring);
  }
}

// The subgroups that lie in a standard setting of the tables are named by
// their type: the subgroups of a few groups (centred, with an origin shift,
// hexagonal with primed axes, rhombohedral), closed independently by gemmi
// 0.5.7 from the lattice, at most two operators and the inversion, and kept
// where their operators are those of one of gemmi's 530 standard settings,
// with the type number gemmi gives that setting.
TEST(Subgroups, SubgroupsInStandardSettingsAreNamedByTheirType) {
  // One expected subgroup: the parent's Hall symbol, the space-group type from 1 to 230, and the
  // complete operator list with the centring copies written out.
  struct Case {
    const char* parent;
    int number;
    const char* ops;
  };
  // A parent can have several subgroups of one type, such as the three of type 14 under -P 2ac
  // 2ab, so the operators identify a case and the number is what gets checked. Each parent also
  // appears as a subgroup of itself, for instance 191 under -P 6 2. Long lists are adjacent string
  // literals that the compiler joins, so a continuation has to begin with the semicolon or two
  // operators would run together.
  static const Case kCases[] = {
      {"-I 4bd 2", 5, "x+1/2,-y+1/2,-z+1/2;x+1/2,y+1/2,z+1/2;x,-y,-z;x,y,z"},
      {"-I 4bd 2", 8, "-x+1/2,y+1/2,z+1/2;-x,y,z;x+1/2,y+1/2,z+1/2;x,y,z"},
      {"-I 4bd 2", 9, "x+1/2,y+1/2,z+1/2;x+1/2,y,-z+1/2;x,y+1/2,-z;x,y,z"},
      {"-I 4bd 2", 12,
       "-x+1/2,-y+1/2,-z+1/2;-x+1/2,y+1/2,z+1/2;-x,-y,-z;-x,y,z;x+1/2,-y+1/2,-z+1/2;x+1/2,y+1/2,z+1/2"
       ";x,-y,-z;x,y,z"},
      {"-I 4bd 2", 15,
       "-x+1/2,-y+1/2,-z+1/2;-x+1/2,-y,z+1/2;-x,-y+1/2,z;-x,-y,-z;x+1/2,y+1/2,z+1/2;x+1/2,y,-z+1/2"
       ";x,y+1/2,-z;x,y,z"},
      {"-I 4bd 2", 46,
       "x+1/2,-y+1/2,-z+1/2;x+1/2,-y,z+1/2;x+1/2,y+1/2,z+1/2;x+1/2,y,-z+1/2;x,-y+1/2,z;x,-y,-z;x,y+1/2,-z"
       ";x,y,z"},
      {"-I 4bd 2", 74,
       "-x+1/2,-y+1/2,-z+1/2;-x+1/2,-y,z+1/2;-x+1/2,y+1/2,z+1/2;-x+1/2,y,-z+1/2;-x,-y+1/2,z;-x,-y,-z"
       ";-x,y+1/2,-z;-x,y,z;x+1/2,-y+1/2,-z+1/2;x+1/2,-y,z+1/2;x+1/2,y+1/2,z+1/2;x+1/2,y,-z+1/2;x,-y+1/2,z"
       ";x,-y,-z;x,y+1/2,-z;x,y,z"},
      {"-I 4bd 2", 141,
       "-x+1/2,-y+1/2,-z+1/2;-x+1/2,-y,z+1/2;-x+1/2,y+1/2,z+1/2;-x+1/2,y,-z+1/2;-x,-y+1/2,z;-x,-y,-z"
       ";-x,y+1/2,-z;-x,y,z;-y+1/4,-x+1/4,-z+3/4;-y+1/4,-x+3/4,z+1/4;-y+1/4,x+1/4,-z+3/4;-y+1/4,x+3/4,z+1/4"
       ";-y+3/4,-x+1/4,z+3/4;-y+3/4,-x+3/4,-z+1/4;-y+3/4,x+1/4,z+3/4;-y+3/4,x+3/4,-z+1/4;x+1/2,-y+1/2,-z+1/2"
       ";x+1/2,-y,z+1/2;x+1/2,y+1/2,z+1/2;x+1/2,y,-z+1/2;x,-y+1/2,z;x,-y,-z;x,y+1/2,-z;x,y,z"
       ";y+1/4,-x+1/4,z+3/4;y+1/4,-x+3/4,-z+1/4;y+1/4,x+1/4,z+3/4;y+1/4,x+3/4,-z+1/4;y+3/4,-x+1/4,-z+3/4"
       ";y+3/4,-x+3/4,z+1/4;y+3/4,x+1/4,-z+3/4;y+3/4,x+3/4,z+1/4"},
      {"-R 3 2\"", 146,
       "-x+y+1/3,-x+2/3,z+2/3;-x+y+2/3,-x+1/3,z+1/3;-x+y,-x,z;-y+1/3,x-y+2/3,z+2/3;-y+2/3,x-y+1/3,z+1/3"
       ";-y,x-y,z;x+1/3,y+2/3,z+2/3;x+2/3,y+1/3,z+1/3;x,y,z"},
      {"-R 3 2\"", 148,
       "-x+1/3,-y+2/3,-z+2/3;-x+2/3,-y+1/3,-z+1/3;-x+y+1/3,-x+2/3,z+2/3;-x+y+2/3,-x+1/3,z+1/3;-x+y,-x,z"
       ";-x,-y,-z;-y+1/3,x-y+2/3,z+2/3;-y+2/3,x-y+1/3,z+1/3;-y,x-y,z;x+1/3,y+2/3,z+2/3;x+2/3,y+1/3,z+1/3"
       ";x,y,z;x-y+1/3,x+2/3,-z+2/3;x-y+2/3,x+1/3,-z+1/3;x-y,x,-z;y+1/3,-x+y+2/3,-z+2/3"
       ";y+2/3,-x+y+1/3,-z+1/3;y,-x+y,-z"},
      {"-R 3 2\"", 155,
       "-x+1/3,-x+y+2/3,-z+2/3;-x+2/3,-x+y+1/3,-z+1/3;-x+y+1/3,-x+2/3,z+2/3;-x+y+2/3,-x+1/3,z+1/3;-x+y,-x,z"
       ";-x,-x+y,-z;-y+1/3,x-y+2/3,z+2/3;-y+2/3,x-y+1/3,z+1/3;-y,x-y,z;x+1/3,y+2/3,z+2/3;x+2/3,y+1/3,z+1/3"
       ";x,y,z;x-y+1/3,-y+2/3,-z+2/3;x-y+2/3,-y+1/3,-z+1/3;x-y,-y,-z;y+1/3,x+2/3,-z+2/3;y+2/3,x+1/3,-z+1/3"
       ";y,x,-z"},
      {"-R 3 2\"", 160,
       "-x+y+1/3,-x+2/3,z+2/3;-x+y+1/3,y+2/3,z+2/3;-x+y+2/3,-x+1/3,z+1/3;-x+y+2/3,y+1/3,z+1/3;-x+y,-x,z"
       ";-x+y,y,z;-y+1/3,-x+2/3,z+2/3;-y+1/3,x-y+2/3,z+2/3;-y+2/3,-x+1/3,z+1/3;-y+2/3,x-y+1/3,z+1/3;-y,-x,z"
       ";-y,x-y,z;x+1/3,x-y+2/3,z+2/3;x+1/3,y+2/3,z+2/3;x+2/3,x-y+1/3,z+1/3;x+2/3,y+1/3,z+1/3;x,x-y,z;x,y,z"},
      {"-R 3 2\"", 166,
       "-x+1/3,-x+y+2/3,-z+2/3;-x+1/3,-y+2/3,-z+2/3;-x+2/3,-x+y+1/3,-z+1/3;-x+2/3,-y+1/3,-z+1/3"
       ";-x+y+1/3,-x+2/3,z+2/3;-x+y+1/3,y+2/3,z+2/3;-x+y+2/3,-x+1/3,z+1/3;-x+y+2/3,y+1/3,z+1/3;-x+y,-x,z"
       ";-x+y,y,z;-x,-x+y,-z;-x,-y,-z;-y+1/3,-x+2/3,z+2/3;-y+1/3,x-y+2/3,z+2/3;-y+2/3,-x+1/3,z+1/3"
       ";-y+2/3,x-y+1/3,z+1/3;-y,-x,z;-y,x-y,z;x+1/3,x-y+2/3,z+2/3;x+1/3,y+2/3,z+2/3;x+2/3,x-y+1/3,z+1/3"
       ";x+2/3,y+1/3,z+1/3;x,x-y,z;x,y,z;x-y+1/3,-y+2/3,-z+2/3;x-y+1/3,x+2/3,-z+2/3;x-y+2/3,-y+1/3,-z+1/3"
       ";x-y+2/3,x+1/3,-z+1/3;x-y,-y,-z;x-y,x,-z;y+1/3,-x+y+2/3,-z+2/3;y+1/3,x+2/3,-z+2/3"
       ";y+2/3,-x+y+1/3,-z+1/3;y+2/3,x+1/3,-z+1/3;y,-x+y,-z;y,x,-z"},
      {"P 31 2 (0 0 4)", 1, "x,y,z"},
      {"P 31 2 (0 0 4)", 144, "-x+y,-x,z+2/3;-y,x-y,z+1/3;x,y,z"},
      {"P 31 2 (0 0 4)", 151, "-x+y,-x,z+2/3;-x+y,y,-z+1/3;-y,-x,-z+2/3;-y,x-y,z+1/3;x,x-y,-z;x,y,z"},
      {"-C 2c 2", 5, "x+1/2,-y+1/2,-z;x+1/2,y+1/2,z;x,-y,-z;x,y,z"},
      {"-C 2c 2", 8, "-x+1/2,y+1/2,z;-x,y,z;x+1/2,y+1/2,z;x,y,z"},
      {"-C 2c 2", 9, "x+1/2,-y+1/2,z+1/2;x+1/2,y+1/2,z;x,-y,z+1/2;x,y,z"},
      {"-C 2c 2", 12, "-x+1/2,-y+1/2,-z;-x+1/2,y+1/2,z;-x,-y,-z;-x,y,z;x+1/2,-y+1/2,-z;x+1/2,y+1/2,z;x,-y,-z;x,y,z"},
      {"-C 2c 2", 15,
       "-x+1/2,-y+1/2,-z;-x+1/2,y+1/2,-z+1/2;-x,-y,-z;-x,y,-z+1/2;x+1/2,-y+1/2,z+1/2;x+1/2,y+1/2,z"
       ";x,-y,z+1/2;x,y,z"},
      {"-C 2c 2", 20,
       "-x+1/2,-y+1/2,z+1/2;-x+1/2,y+1/2,-z+1/2;-x,-y,z+1/2;-x,y,-z+1/2;x+1/2,-y+1/2,-z;x+1/2,y+1/2,z"
       ";x,-y,-z;x,y,z"},
      {"-C 2c 2", 36,
       "-x+1/2,-y+1/2,z+1/2;-x+1/2,y+1/2,z;-x,-y,z+1/2;-x,y,z;x+1/2,-y+1/2,z+1/2;x+1/2,y+1/2,z;x,-y,z+1/2"
       ";x,y,z"},
      {"-C 2c 2", 40,
       "x+1/2,-y+1/2,-z;x+1/2,-y+1/2,z+1/2;x+1/2,y+1/2,-z+1/2;x+1/2,y+1/2,z;x,-y,-z;x,-y,z+1/2;x,y,-z+1/2"
       ";x,y,z"},
      {"-C 2c 2", 63,
       "-x+1/2,-y+1/2,-z;-x+1/2,-y+1/2,z+1/2;-x+1/2,y+1/2,-z+1/2;-x+1/2,y+1/2,z;-x,-y,-z;-x,-y,z+1/2"
       ";-x,y,-z+1/2;-x,y,z;x+1/2,-y+1/2,-z;x+1/2,-y+1/2,z+1/2;x+1/2,y+1/2,-z+1/2;x+1/2,y+1/2,z;x,-y,-z"
       ";x,-y,z+1/2;x,y,-z+1/2;x,y,z"},
      {"-P 6 2", 1, "x,y,z"},
      {"-P 6 2", 2, "-x,-y,-z;x,y,z"},
      {"-P 6 2", 3, "-x,-y,z;x,y,z"},
      {"-P 6 2", 6, "x,y,-z;x,y,z"},
      {"-P 6 2", 10, "-x,-y,-z;-x,-y,z;x,y,-z;x,y,z"},
      {"-P 6 2", 143, "-x+y,-x,z;-y,x-y,z;x,y,z"},
      {"-P 6 2", 147, "-x+y,-x,z;-x,-y,-z;-y,x-y,z;x,y,z;x-y,x,-z;y,-x+y,-z"},
      {"-P 6 2", 149, "-x+y,-x,z;-x+y,y,-z;-y,-x,-z;-y,x-y,z;x,x-y,-z;x,y,z"},
      {"-P 6 2", 150, "-x+y,-x,z;-x,-x+y,-z;-y,x-y,z;x,y,z;x-y,-y,-z;y,x,-z"},
      {"-P 6 2", 156, "-x+y,-x,z;-x+y,y,z;-y,-x,z;-y,x-y,z;x,x-y,z;x,y,z"},
      {"-P 6 2", 157, "-x+y,-x,z;-x,-x+y,z;-y,x-y,z;x,y,z;x-y,-y,z;y,x,z"},
      {"-P 6 2", 162,
       "-x+y,-x,z;-x+y,y,-z;-x,-x+y,z;-x,-y,-z;-y,-x,-z;-y,x-y,z;x,x-y,-z;x,y,z;x-y,-y,z;x-y,x,-z;y,-x+y,-z"
       ";y,x,z"},
      {"-P 6 2", 164,
       "-x+y,-x,z;-x+y,y,z;-x,-x+y,-z;-x,-y,-z;-y,-x,z;-y,x-y,z;x,x-y,z;x,y,z;x-y,-y,-z;x-y,x,-z;y,-x+y,-z"
       ";y,x,-z"},
      {"-P 6 2", 168, "-x+y,-x,z;-x,-y,z;-y,x-y,z;x,y,z;x-y,x,z;y,-x+y,z"},
      {"-P 6 2", 174, "-x+y,-x,-z;-x+y,-x,z;-y,x-y,-z;-y,x-y,z;x,y,-z;x,y,z"},
      {"-P 6 2", 175,
       "-x+y,-x,-z;-x+y,-x,z;-x,-y,-z;-x,-y,z;-y,x-y,-z;-y,x-y,z;x,y,-z;x,y,z;x-y,x,-z;x-y,x,z;y,-x+y,-z"
       ";y,-x+y,z"},
      {"-P 6 2", 177,
       "-x+y,-x,z;-x+y,y,-z;-x,-x+y,-z;-x,-y,z;-y,-x,-z;-y,x-y,z;x,x-y,-z;x,y,z;x-y,-y,-z;x-y,x,z;y,-x+y,z"
       ";y,x,-z"},
      {"-P 6 2", 183,
       "-x+y,-x,z;-x+y,y,z;-x,-x+y,z;-x,-y,z;-y,-x,z;-y,x-y,z;x,x-y,z;x,y,z;x-y,-y,z;x-y,x,z;y,-x+y,z;y,x,z"},
      {"-P 6 2", 187,
       "-x+y,-x,-z;-x+y,-x,z;-x+y,y,-z;-x+y,y,z;-y,-x,-z;-y,-x,z;-y,x-y,-z;-y,x-y,z;x,x-y,-z;x,x-y,z;x,y,-z"
       ";x,y,z"},
      {"-P 6 2", 189,
       "-x+y,-x,-z;-x+y,-x,z;-x,-x+y,-z;-x,-x+y,z;-y,x-y,-z;-y,x-y,z;x,y,-z;x,y,z;x-y,-y,-z;x-y,-y,z;y,x,-z"
       ";y,x,z"},
      {"-P 6 2", 191,
       "-x+y,-x,-z;-x+y,-x,z;-x+y,y,-z;-x+y,y,z;-x,-x+y,-z;-x,-x+y,z;-x,-y,-z;-x,-y,z;-y,-x,-z;-y,-x,z"
       ";-y,x-y,-z;-y,x-y,z;x,x-y,-z;x,x-y,z;x,y,-z;x,y,z;x-y,-y,-z;x-y,-y,z;x-y,x,-z;x-y,x,z;y,-x+y,-z"
       ";y,-x+y,z;y,x,-z;y,x,z"},
      {"-P 2ac 2ab", 1, "x,y,z"},
      {"-P 2ac 2ab", 2, "-x,-y,-z;x,y,z"},
      {"-P 2ac 2ab", 14, "-x+1/2,-y,z+1/2;-x,-y,-z;x+1/2,y,-z+1/2;x,y,z"},
      {"-P 2ac 2ab", 14, "-x+1/2,y+1/2,z;-x,-y,-z;x+1/2,-y+1/2,-z;x,y,z"},
      {"-P 2ac 2ab", 14, "-x,-y,-z;-x,y+1/2,-z+1/2;x,-y+1/2,z+1/2;x,y,z"},
      {"-P 2ac 2ab", 19, "-x+1/2,-y,z+1/2;-x,y+1/2,-z+1/2;x+1/2,-y+1/2,-z;x,y,z"},
      {"-P 2ac 2ab", 61,
       "-x+1/2,-y,z+1/2;-x+1/2,y+1/2,z;-x,-y,-z;-x,y+1/2,-z+1/2;x+1/2,-y+1/2,-z;x+1/2,y,-z+1/2"
       ";x,-y+1/2,z+1/2;x,y,z"},
  };
  // Cases are gathered by parent so that each parent is enumerated once. The stored pointers stay
  // valid because kCases is a static array that never changes.
  std::map<std::string, std::vector<const Case*>> by_parent;
  for (const Case& c : kCases) by_parent[c.parent].push_back(&c);
  for (const auto& [hall, cases] : by_parent) {
    SCOPED_TRACE(hall);
    SpaceGroup_Type g;
    Set_SpaceGroup(hall, g, "HAL");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.view();
    std::vector<SpaceGroup_Type> out(200);
    int n = 0;
    Enumerate_Subgroups(g, out, n);
    // Checked before the output is used, so that an enumeration that failed is reported as such
    // and not as a series of unlisted subgroups.
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.view();
    // Keyed by operators, since the position of a subgroup in the output is not something the
    // expected list knows. Subgroups outside the standard settings enter the map as well, but no
    // case asks for their number.
    std::map<KeySet, int> number_of;
    for (int j = 0; j < n; ++j) {
      const SpaceGroup_Type& s = out[static_cast<std::size_t>(j)];
      number_of[symtest::keys_of(s)] = s.Group_Number;
    }
    for (const Case* c : cases) {
      SCOPED_TRACE(c->ops);
      // find is used because indexing the map would insert a missing subgroup with number 0, and
      // the failure would then look like a wrong type instead of an absent subgroup.
      const auto it = number_of.find(keys_of_texts(c->ops));
      ASSERT_NE(it, number_of.end()) << "subgroup not listed";
      EXPECT_EQ(it->second, c->number);
    }
  }
}

TEST(Subgroups, CapacityBoundsTheOutputAndLeavesTheTableAlone) {
  SpaceGroup_Type g;
  Set_SpaceGroup("-P 1", g, "HAL");
  // One record more than needed: P -1 has just two subgroups, the identity alone and the whole
  // group, listed in that order.
  std::vector<SpaceGroup_Type> three(3);
  int n = 0;
  Enumerate_Subgroups(g, three, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(three[0].Multiplicity, 1);
  EXPECT_EQ(three[1].Multiplicity, 2);
  std::vector<SpaceGroup_Type> two(2);
  // The 1 x 1 table filled with 7 is a marker: any resizing or writing by the enumeration would
  // show in the check below.
  Matrix<int> member(1, 1, 7);
  Enumerate_Subgroups(g, two, n, &member);
  EXPECT_EQ(n, 2);
  // An array exactly as long as the number of subgroups receives them all, but the table is left
  // as the caller passed it. A caller who needs the table must therefore leave spare records.
  EXPECT_EQ(member(0, 0), 7);
  // Even the lattice trials respect the capacity: one record for a centric parent.
  std::vector<SpaceGroup_Type> one(1);
  Enumerate_Subgroups(g, one, n);
  EXPECT_EQ(n, 1);
  // The count of 1 alone looks like a complete answer, so the error flag is what tells the caller
  // that the capacity cut the enumeration short.
  EXPECT_TRUE(Symmetry_Error);
  std::vector<SpaceGroup_Type> none;
  // With no room at all the call must write nothing and return a count of 0, replacing the 1 left
  // in n by the call before.
  Enumerate_Subgroups(g, none, n);
  EXPECT_EQ(n, 0);
}

}  // namespace
