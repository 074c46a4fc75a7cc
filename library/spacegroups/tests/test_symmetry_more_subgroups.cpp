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

KeySet keys_of_texts(const std::string& joined) {
  SpaceGroup_Type g;
  std::size_t start = 0;
  while (start <= joined.size()) {
    const std::size_t end = std::min(joined.find(';', start), joined.size());
    Symmetry_Op_Type op;
    Read_Symmetry_Op(joined.substr(start, end - start), op);
    g.Ops.push_back(op);
    start = end + 1;
  }
  g.Multiplicity = static_cast<int>(g.Ops.size());
  return symtest::keys_of(g);
}

TEST(Subgroups, TableOfGroupsMatchesAnIndependentEnumeration) {
  std::map<std::string, std::set<KeySet>> expected;
  for (const auto& r : symtest::read_rows("more/subgroups.tsv")) expected[r[0]].insert(keys_of_texts(r[2]));
  ASSERT_EQ(expected.size(), 7u);
  for (const auto& [hall, subs] : expected) {
    SCOPED_TRACE(hall);
    SpaceGroup_Type g;
    Set_SpaceGroup(hall, g, "HAL");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.view();
    std::vector<SpaceGroup_Type> out(200);
    int n = 0;
    Matrix<int> member;
    Enumerate_Subgroups(g, out, n, &member);
    ASSERT_EQ(n, static_cast<int>(subs.size()));
    std::set<KeySet> got;
    for (int j = 0; j < n; ++j) {
      const SpaceGroup_Type& s = out[static_cast<std::size_t>(j)];
      got.insert(symtest::keys_of(s));
      int members = 0;
      for (int i = 0; i < g.Multiplicity; ++i) members += member(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
      EXPECT_EQ(members, s.Multiplicity) << j;
    }
    EXPECT_EQ(got, subs);
    // The first subgroup is the lattice group alone.
    EXPECT_EQ(out[0].Multiplicity, g.Num_Centring);
  }
}

TEST(Subgroups, CapacityBoundsTheOutputAndLeavesTheTableAlone) {
  SpaceGroup_Type g;
  Set_SpaceGroup("-P 1", g, "HAL");
  std::vector<SpaceGroup_Type> three(3);
  int n = 0;
  Enumerate_Subgroups(g, three, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(three[0].Multiplicity, 1);
  EXPECT_EQ(three[1].Multiplicity, 2);
  std::vector<SpaceGroup_Type> two(2);
  Matrix<int> member(1, 1, 7);
  Enumerate_Subgroups(g, two, n, &member);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(member(0, 0), 7);
  // Even the lattice trials respect the capacity: one record for a centric parent.
  std::vector<SpaceGroup_Type> one(1);
  Enumerate_Subgroups(g, one, n);
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(Symmetry_Error);
  std::vector<SpaceGroup_Type> none;
  Enumerate_Subgroups(g, none, n);
  EXPECT_EQ(n, 0);
}

}  // namespace
