// Wyckoff-position table: fill and release, the exact look-up by key, and for
// all 273 rows the number of orbits, the multiplicity and dimension of every
// representative's position against python3-cctbx, worked out here from the
// setting's operators.
#include <gtest/gtest.h>

#include <set>

#include "spacegroups/spgtables.h"
#include "test_spgtables_support.h"

namespace sg = tavelox::spgtables;

namespace {

const sg::Wyckoff_Entry_Type& wrow(int k) { return sg::Wyckoff_Table.at(static_cast<std::size_t>(k - 1)); }

TEST(WyckoffTable, FillFreeFill) {
  sg::Free_Wyckoff_Table();
  sg::Free_Wyckoff_Table();
  EXPECT_FALSE(sg::Wyckoff_Table_Held());
  EXPECT_EQ(sg::Wyckoff_Row_Of_HM("P M M M"), 0);
  sg::Set_Wyckoff_Table();
  ASSERT_EQ(sg::Wyckoff_Table.size(), 273u);
  const auto* storage = sg::Wyckoff_Table.data();
  const auto before = sg::Wyckoff_Table[58];
  sg::Wyckoff_Table[58].Num_Orbits = 3;
  sg::Wyckoff_Table[58].Rep_Coords[25] = "junk";
  sg::Set_Wyckoff_Table();
  EXPECT_EQ(sg::Wyckoff_Table.data(), storage);
  EXPECT_EQ(sg::Wyckoff_Table[58].Num_Orbits, before.Num_Orbits);
  EXPECT_EQ(sg::Wyckoff_Table[58].Rep_Coords[25].view(), before.Rep_Coords[25].view());
  sg::Free_Wyckoff_Table();
  EXPECT_FALSE(sg::Wyckoff_Table_Held());
  sg::Set_Wyckoff_Table();
  EXPECT_EQ(sg::Wyckoff_Table[58].HM.view(), before.HM.view());
}

TEST(WyckoffTable, LookupByKey) {
  sg::Set_Wyckoff_Table();
  EXPECT_EQ(sg::Wyckoff_Row_Of_HM("P N N N:1"), 60);
  EXPECT_EQ(sg::Wyckoff_Row_Of_HM("P N N N"), 61);
  EXPECT_EQ(sg::Wyckoff_Row_Of_HM("R 3 2"), 187);
  EXPECT_EQ(sg::Wyckoff_Row_Of_HM("R 3 2:R"), 188);
  EXPECT_EQ(sg::Wyckoff_Row_Of_HM(tavelox::textio::padded("I A -3 D", 20)), 273);
  EXPECT_EQ(sg::Wyckoff_Row_Of_HM("P 21/c"), 0);  // letter case counts
  EXPECT_EQ(sg::Wyckoff_Row_Of_HM(""), 0);
  EXPECT_EQ(sg::Wyckoff_Row_Of_HM("        "), 0);
  for (const char* none : {"A 1", "F -1", "P 1 21/C 1", "P 1 1 21/A", "P 21 2 2", "C 4 2 21", "F 4/M M M", "P M 3",
                           "F D 3 M", "P N", "I A"}) {
    EXPECT_EQ(sg::Wyckoff_Row_Of_HM(none), 0) << none;
  }
}

TEST(WyckoffTable, RowsOfTheRecord) {
  sg::Set_Wyckoff_Table();
  const int pmmm = sg::Wyckoff_Row_Of_HM("P M M M");
  EXPECT_EQ(wrow(pmmm).Num_Orbits, 26);
  EXPECT_EQ(wrow(pmmm).Rep_Coords[25].trimmed(), "x,y,1/2");
  for (const char* empty : {"P 1", "P 21", "P C", "C C", "P 21 21 21", "P 41", "P 61"}) {
    SCOPED_TRACE(empty);
    const int k = sg::Wyckoff_Row_Of_HM(empty);
    ASSERT_GT(k, 0);
    EXPECT_EQ(wrow(k).Num_Orbits, 0);
  }
  EXPECT_EQ(wrow(14).HM.trimmed(), "P 2/M");
  EXPECT_EQ(wrow(23).Rep_Coords[1].trimmed(), "0,0,1/2");  // P 21/N follows the letters of cell choice 1
}

// Keys and bounds over the whole table, and the count of information-table
// entries without a row.
TEST(WyckoffTable, KeysAndBounds) {
  sg::Set_Wyckoff_Table();
  sg::Set_SpaceGroup_Table();
  std::set<std::string> keys;
  for (int k = 1; k <= sg::kWyckoffEntries; ++k) {
    SCOPED_TRACE(k);
    const auto& w = wrow(k);
    EXPECT_TRUE(keys.insert(std::string(w.HM.trimmed())).second);
    EXPECT_GT(sg::Info_Entry_Of_HM(w.HM.view()), 0);
    ASSERT_GE(w.Num_Orbits, 0);
    ASSERT_LE(w.Num_Orbits, sg::kMaxWyckoffOrbits);
    for (int j = 0; j < sg::kMaxWyckoffOrbits; ++j) {
      EXPECT_EQ(w.Rep_Coords[static_cast<std::size_t>(j)].blank(), j >= w.Num_Orbits) << j + 1;
    }
  }
  int without = 0;
  for (const auto& e : sg::SpaceGroup_Info_Table) {
    if (sg::Wyckoff_Row_Of_HM(e.HM.view()) == 0) ++without;
  }
  EXPECT_EQ(without, 339);
}

// Every representative: its position's multiplicity (all operators over the
// stabiliser of the representative's locus) and dimension equal the reference,
// the locus is the whole fixed space of its stabiliser, and the positions of a
// row are distinct with multiplicities that never decrease.
TEST(WyckoffTable, RepresentativesAgreeWithReference) {
  sg::Set_Wyckoff_Table();
  sg::Set_SpaceGroup_Table();
  const auto& refs = sgtest::info_reference();
  const auto fixture = sgtest::read_fixture("wyckoff_ref.tsv");
  ASSERT_EQ(fixture.size(), 273u);
  for (int k = 1; k <= sg::kWyckoffEntries; ++k) {
    const auto& w = wrow(k);
    SCOPED_TRACE(std::string(w.HM.trimmed()));
    const auto& f = fixture[static_cast<std::size_t>(k - 1)];
    ASSERT_EQ(f.at(1), w.HM.trimmed());
    EXPECT_EQ(w.Num_Orbits, sgtest::to_int(f.at(2)));
    const auto places = f.at(3) == "-" ? std::vector<std::string>{} : sgtest::split(f.at(3), ' ');
    ASSERT_EQ(static_cast<int>(places.size()), w.Num_Orbits);
    const auto& ops = refs.at(static_cast<std::size_t>(sg::Info_Entry_Of_HM(w.HM.view()) - 1)).all;
    std::set<std::string> letters;
    int last = 0;
    for (int j = 0; j < w.Num_Orbits; ++j) {
      const std::string rep(w.Rep_Coords[static_cast<std::size_t>(j)].trimmed());
      SCOPED_TRACE(rep);
      const auto ref = sgtest::split(places[static_cast<std::size_t>(j)], ':');
      const auto a = sgtest::parse_affine(rep);
      ASSERT_TRUE(a.has_value());
      // free variables of the text
      int dim = 0;
      for (std::size_t v = 0; v < 3; ++v) {
        bool used = false;
        for (std::size_t i = 0; i < 3; ++i) used = used || a->m[i][v] != 0;
        dim += used ? 1 : 0;
      }
      // operators that fix every point of the locus x = M.u + t
      int stab = 0;
      std::vector<std::array<int, 3>> moved;
      for (const auto& op : ops) {
        bool fixes = true;
        for (std::size_t i = 0; i < 3 && fixes; ++i) {
          for (std::size_t v = 0; v < 3 && fixes; ++v) {
            int rm = 0;
            for (std::size_t l = 0; l < 3; ++l) rm += op.r[i][l] * a->m[l][v];
            fixes = rm == a->m[i][v];
          }
          int c = op.t[i] - a->t[i];
          for (std::size_t l = 0; l < 3; ++l) c += op.r[i][l] * a->t[l];
          fixes = fixes && c % 24 == 0;
        }
        if (!fixes) continue;
        ++stab;
        for (std::size_t i = 0; i < 3; ++i) {
          std::array<int, 3> rowv = op.r[i];
          rowv[i] -= 1;
          moved.push_back(rowv);
        }
      }
      ASSERT_GT(stab, 1);  // a special position
      const int mult = static_cast<int>(ops.size()) / stab;
      EXPECT_EQ(mult, sgtest::to_int(ref.at(1)));
      EXPECT_EQ(dim, sgtest::to_int(ref.at(2)));
      EXPECT_EQ(3 - sgtest::rank3(moved), dim);  // the locus is the stabiliser's whole fixed space
      EXPECT_TRUE(letters.insert(ref.at(0)).second) << "position " << ref.at(0) << " twice";
      EXPECT_GE(mult, last);
      last = mult;
    }
  }
}

}  // namespace
