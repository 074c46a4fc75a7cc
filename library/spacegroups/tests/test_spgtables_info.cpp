// Space-group information table: fill and release, the look-up rules, the
// entries the builder names by position, and whole-table sweeps against the
// python3-cctbx reference (number, group of the key, Laue and point-group
// indices of the operators, asymmetric-unit boxes covering the cell).
#include <gtest/gtest.h>

#include <set>

#include "spacegroups/spgtables.h"
#include "test_spgtables_support.h"

namespace sg = tavelox::spgtables;

namespace {

class InfoTable : public ::testing::Test {
 protected:
  void SetUp() override { sg::Set_SpaceGroup_Table(); }
  static const sg::SpaceGroup_Info_Entry_Type& entry(int k) {
    return sg::SpaceGroup_Info_Table.at(static_cast<std::size_t>(k - 1));
  }
};

bool same_entries(const std::vector<sg::SpaceGroup_Info_Entry_Type>& a,
                  const std::vector<sg::SpaceGroup_Info_Entry_Type>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].Number != b[i].Number || !(a[i].HM == b[i].HM) || !(a[i].Hall == b[i].Hall) ||
        a[i].Laue_Index != b[i].Laue_Index || a[i].PG_Index != b[i].PG_Index || a[i].Asu_24ths != b[i].Asu_24ths ||
        !(a[i].Choice == b[i].Choice))
      return false;
  }
  return true;
}

TEST(InfoTableLifecycle, FillFreeFill) {
  sg::Free_SpaceGroup_Table();
  EXPECT_FALSE(sg::SpaceGroup_Info_Table_Held());
  sg::Free_SpaceGroup_Table();  // twice in a row: nothing happens
  EXPECT_FALSE(sg::SpaceGroup_Info_Table_Held());
  EXPECT_EQ(sg::Info_Entry_Of_Number(14), 0);  // look-ups never fill the table

  sg::Set_SpaceGroup_Table();
  ASSERT_EQ(sg::SpaceGroup_Info_Table.size(), 612u);
  const auto first = sg::SpaceGroup_Info_Table;
  const auto* storage = sg::SpaceGroup_Info_Table.data();
  sg::SpaceGroup_Info_Table[10].HM = "SCRIBBLED";
  sg::SpaceGroup_Info_Table[10].Asu_24ths[0] = 99;
  sg::Set_SpaceGroup_Table();  // same storage, every entry rewritten
  EXPECT_EQ(sg::SpaceGroup_Info_Table.data(), storage);
  EXPECT_TRUE(same_entries(sg::SpaceGroup_Info_Table, first));

  sg::Free_SpaceGroup_Table();
  EXPECT_FALSE(sg::SpaceGroup_Info_Table_Held());
  EXPECT_EQ(sg::SpaceGroup_Info_Table.capacity(), 0u);
  sg::Set_SpaceGroup_Table();
  EXPECT_TRUE(same_entries(sg::SpaceGroup_Info_Table, first));
}

TEST_F(InfoTable, EndsAndFirstEntries) {
  EXPECT_EQ(entry(1).HM.trimmed(), "P 1");
  EXPECT_EQ(entry(1).Hall.trimmed(), "P 1");
  EXPECT_EQ(entry(612).HM.trimmed(), "I A 3 D");
  EXPECT_EQ(entry(612).Hall.trimmed(), "-I 4bd 2c 3");
  EXPECT_EQ(sg::Info_Entry_Of_Number(48), 283);
  EXPECT_EQ(entry(283).HM.trimmed(), "P N N N:1");
  EXPECT_EQ(entry(283).Choice.trimmed(), "1");
  EXPECT_EQ(sg::Info_Entry_Of_Number(146), 498);
  EXPECT_EQ(entry(498).Choice.trimmed(), "H");
  EXPECT_EQ(sg::Info_Entry_Of_Number(3), 15);
  EXPECT_EQ(entry(15).HM.trimmed(), "P 1 2 1");
  EXPECT_EQ(entry(15).Choice.trimmed(), "b");
  EXPECT_EQ(sg::Info_Entry_Of_Number(0), 0);
  EXPECT_EQ(sg::Info_Entry_Of_Number(231), 0);
}

TEST_F(InfoTable, SymbolLookups) {
  EXPECT_EQ(sg::Info_Entry_Of_HM("P 1 2/C 1"), 111);
  EXPECT_EQ(sg::Info_Entry_Of_HM("p 1 2/c 1"), 111);
  EXPECT_EQ(sg::Info_Entry_Of_HM("P 1 2/C"), 0);  // no partial matches
  EXPECT_EQ(sg::Info_Entry_Of_Hall("-P 2yc"), 111);
  EXPECT_EQ(sg::Info_Entry_Of_Hall("-p 2YC"), 111);
  EXPECT_EQ(sg::Info_Entry_Of_Hall("-P 2 2 3"), 559);
  EXPECT_EQ(entry(559).HM.trimmed(), "P M -3");
  EXPECT_EQ(sg::Info_Entry_Of_Hall("C 2 2 -1bc"), 382);
  EXPECT_EQ(sg::Info_Entry_Of_Hall_Exact("-P 2yc"), 111);
  EXPECT_EQ(sg::Info_Entry_Of_Hall_Exact("-p 2yc"), 0);  // letter case counts here
  EXPECT_EQ(sg::Info_Entry_Of_Hall_Exact("P 31 2c (0 0 1)"), 505);
}

TEST_F(InfoTable, EntriesNamedByPosition) {
  struct Case {
    int entry;
    const char* hm;
    const char* hall;
    int laue, pg;
  };
  const Case cases[] = {
      {211, "P N M 21", "P 2bc -2bc", 3, 7},    {213, "P 21 N M", "P -2 2ac", 3, 9},
      {215, "P M 21 N", "P -2ab -2", 3, 8},     {375, "B B M B", "-B 2b 2b", 3, 10},
      {429, "C 4 2 21", "C 4b 2", 5, 14},       {457, "C -4 B 2", "C -4 2b", 5, 16},
      {463, "F -4 D 2", "F -4 -2cd", 5, 17},    {498, "R 3", "R 3", 8, 19},
      {499, "R 3:R", "P 3*", 6, 19},            {503, "P 3 1 2", "P 3 2", 10, 24},
      {504, "P 3 2 1", "P 3 2\"", 9, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(entry(c.entry).HM.trimmed(), c.hm);
    EXPECT_EQ(entry(c.entry).Hall.trimmed(), c.hall);
    EXPECT_EQ(entry(c.entry).Laue_Index, c.laue);
    EXPECT_EQ(entry(c.entry).PG_Index, c.pg);
  }
}

TEST_F(InfoTable, PublishedBoxes) {
  const auto r526 = sg::Asu_Limits(entry(526));
  const std::array<float, 6> e526{0.25f, 0.25f, 0.25f, 1.25f, 1.25f, 0.75f};
  EXPECT_EQ(r526, e526);
  const auto r604 = sg::Asu_Limits(entry(604));
  const std::array<float, 6> e604{-0.125f, -0.125f, -0.25f, 0.375f, 0.0f, 0.0f};
  EXPECT_EQ(r604, e604);
  EXPECT_EQ(entry(284).Asu_24ths, (std::array<int, 6>{0, -6, 0, 6, 6, 24}));
}

TEST_F(InfoTable, OrderAndKeys) {
  std::set<std::string> keys;
  int last = 0;
  for (int k = 1; k <= sg::kInfoEntries; ++k) {
    SCOPED_TRACE(k);
    const auto& e = entry(k);
    EXPECT_GE(e.Number, last);
    last = e.Number;
    const bool fresh = keys.insert(std::string(e.HM.trimmed())).second;
    EXPECT_TRUE(fresh || k == 113) << e.HM.view();  // entry 113 repeats entry 111
    EXPECT_EQ(sg::Info_Entry_Of_HM(e.HM.view()), k == 113 ? 111 : k);
  }
  EXPECT_EQ(keys.size(), 611u);
}

// Number of the Hall symbol's group, the group named by the key, and the
// Laue and point-group indices of the operators, for all 612 entries.
TEST_F(InfoTable, EntriesAgreeWithReference) {
  const auto& refs = sgtest::info_reference();
  ASSERT_EQ(refs.size(), 612u);
  int unread = 0;
  for (int k = 1; k <= sg::kInfoEntries; ++k) {
    SCOPED_TRACE(k);
    const auto& e = entry(k);
    const auto& r = refs[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(e.Number, r.number);
    EXPECT_EQ(e.Laue_Index, r.laue);
    EXPECT_EQ(e.PG_Index, r.pg);
    // 457: "C -4 B 2" read literally is another setting of 117 than "C -4 2b";
    // the builder sets this position up from its Hall symbol.
    if (r.hm_same == "-") {
      ++unread;
    } else if (k != 457) {
      EXPECT_EQ(r.hm_same, "1") << e.HM.view() << " / " << e.Hall.view();
    }
  }
  EXPECT_LE(unread, 1);  // "F -4 D 2" has no primitive reading
}

// Every point of a grid has an image in the (closed) box under the setting's
// operators, centrings included: the box holds a whole asymmetric unit.
TEST_F(InfoTable, BoxesCoverTheCell) {
  const auto& refs = sgtest::info_reference();
  for (int k = 1; k <= sg::kInfoEntries; ++k) {
    SCOPED_TRACE(k);
    const auto& box = entry(k).Asu_24ths;
    const auto& ops = refs[static_cast<std::size_t>(k - 1)].all;
    // grid in 48ths at odd positions, never on a face of a box in 24ths
    int missing = 0;
    for (int i = 1; i < 48 && missing == 0; i += 4) {
      for (int j = 1; j < 48 && missing == 0; j += 4) {
        for (int l = 1; l < 48 && missing == 0; l += 4) {
          const std::array<int, 3> p{i, j, l};
          bool found = false;
          for (const auto& op : ops) {
            bool inside = true;
            for (std::size_t a = 0; a < 3 && inside; ++a) {
              int v = 2 * op.t[a];
              for (std::size_t b = 0; b < 3; ++b) v += op.r[a][b] * p[b];
              v = ((v % 48) + 48) % 48;
              const int lo = 2 * box[a], hi = 2 * box[a + 3];
              bool ok = false;
              for (int s = -48; s <= 48 && !ok; s += 48) ok = v + s >= lo && v + s <= hi;
              inside = ok;
            }
            if (inside) {
              found = true;
              break;
            }
          }
          if (!found) ++missing;
        }
      }
    }
    EXPECT_EQ(missing, 0) << entry(k).HM.view();
  }
}

}  // namespace
