// Whole-table sweeps: every Hall setting and every information-table entry
// built by every path gives the reference group (python3-cctbx), is named as
// the reference names it, and has the reference classes and Wyckoff orbits.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "foundations/strings_text.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry_build.h"
#include "test_symmetry_support.h"

namespace tavelox::symmetry {
namespace {


// The vectors are compared element by element, so the keys must come in the same order as those of
// the reference. Returns null when no reference group has exactly these operators.
const symtest::RefGroup* Reference_Of_Keys(const std::vector<symtest::Op>& keys) {
  for (const auto& g : symtest::reference_groups())
    if (g.ops == keys) return &g;
  return nullptr;
}

TEST(SymmetryBuildSweep, EveryHallSettingByHallSymbolAndFullOperatorLists) {
  // The fixed seed repeats the same shuffles in each run, so a failing order can be reproduced.
  std::mt19937 rng(20261221);
  for (const auto& ref : symtest::reference_groups()) {
    SCOPED_TRACE(ref.hall);
    SpaceGroup_Type spg;
    Set_SpaceGroup(ref.hall, spg, "HAL");
    // A failed ASSERT ends the whole sweep at this setting, while a failed EXPECT lets it go on to
    // the next.
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_EQ(spg.Multiplicity, ref.order);
    EXPECT_TRUE(symtest::no_duplicates(spg));
    EXPECT_EQ(symtest::keys_of(spg), ref.ops);

    std::vector<std::string> texts;
    // The texts are written from the reference keys and not from the record just built, so the
    // operator path is tested independently of the Hall path.
    for (const auto& k : ref.ops) texts.push_back(sgtest::text_of(k));
    // Order 0 is that of the reference, 1 is reversed and 2 is shuffled. The identity can
    // therefore stand anywhere in the list, and the result must not depend on where.
    for (int order = 0; order < 3; ++order) {
      SCOPED_TRACE(order);
      std::vector<std::string> list = texts;
      if (order == 1) std::reverse(list.begin(), list.end());
      if (order == 2) std::shuffle(list.begin(), list.end(), rng);
      SpaceGroup_Type gen;
      Set_SpaceGroup("", gen, list, static_cast<int>(list.size()), "GEN");
      ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
      // The list is already the complete group, so generating from it must add nothing and must
      // not repeat an operator.
      EXPECT_EQ(gen.Multiplicity, ref.order);
      EXPECT_TRUE(symtest::no_duplicates(gen));
      EXPECT_EQ(symtest::keys_of(gen), ref.ops);
      // Identified as the reference names it: the number, and the first table
      // setting of the same group.
      EXPECT_EQ(gen.Group_Number, ref.number);
      EXPECT_EQ(Info_Entry_Of_Operators(gen), ref.entry);
      // Entries count from 1, and 0 means that the table has no setting for this group, so there
      // is no name to compare.
      if (ref.entry > 0) {
        EXPECT_EQ(strings::Upper_Case_Copy(gen.HM_Symbol.view().substr(0, 12)),
                  spgtables::SpaceGroup_Info_Table[static_cast<std::size_t>(ref.entry - 1)].HM.view());
      }
    }
  }
}

// The Hall symbol composed from the operators, where the table holds it,
// belongs to the very group it was composed from.
TEST(SymmetryBuildSweep, ComposedHallSymbolsNameTheirOwnGroup) {
  // The table is read directly below, so it has to be set up first.
  spgtables::Set_SpaceGroup_Table();
  for (const auto& ref : symtest::reference_groups()) {
    SCOPED_TRACE(ref.hall);
    SpaceGroup_Type spg;
    Set_SpaceGroup(ref.hall, spg, "HAL");
    std::string text;
    Get_Hall_From_Operators(spg, &text);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    // An entry of 0 means that the composed symbol is not in the table. Such a symbol is skipped,
    // since it has no reference group to be compared with.
    const int e = spgtables::Info_Entry_Of_Hall_Exact(textio::trim_left(text));
    if (e == 0) continue;
    const symtest::RefGroup* named =
        symtest::find_reference(std::string(spgtables::SpaceGroup_Info_Table[static_cast<std::size_t>(e - 1)].Hall.trimmed()));
    ASSERT_NE(named, nullptr);
    // The operators are compared rather than the number, because a symbol of another setting or
    // origin would still have the same number.
    EXPECT_EQ(named->ops, ref.ops) << text;
  }
}

// The Laue class and point group are derived anew from the operators, while the crystal system,
// lattice symbol and centric code are read from the record that the build filled.
TEST(SymmetryBuildSweep, ClassesOfEverySetting) {
  for (const auto& ref : symtest::reference_groups()) {
    SCOPED_TRACE(ref.hall);
    SpaceGroup_Type spg;
    Set_SpaceGroup(ref.hall, spg, "HAL");
    ASSERT_FALSE(Symmetry_Error);
    std::string laue, pg;
    Get_Laue_PointGroup(spg, laue, pg);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(laue, ref.laue);
    EXPECT_EQ(pg, ref.pg);
    EXPECT_EQ(spg.CrystalSys.trimmed(), ref.system);
    EXPECT_EQ(spg.Lattice_Symbol.trimmed(), ref.bravais);
    EXPECT_EQ(spg.Centric_Code, ref.centric);
  }
}

// Each entry is built twice, through the forced Hall path and through its HM symbol with no mode.
// Both must reach the same operators, so the automatic choice has to respect the setting and the
// origin as well as the group.
TEST(SymmetryBuildSweep, EveryTableEntryByItsSymbolsAndNumber) {
  spgtables::Set_SpaceGroup_Table();
  const auto& table = spgtables::SpaceGroup_Info_Table;
  for (std::size_t e = 0; e < table.size(); ++e) {
    const auto& en = table[e];
    SCOPED_TRACE(std::to_string(e + 1) + " " + std::string(en.HM.trimmed()) + " / " + std::string(en.Hall.trimmed()));
    const symtest::RefGroup* ref = symtest::find_reference(std::string(en.Hall.trimmed()));
    ASSERT_NE(ref, nullptr);
    SpaceGroup_Type by_hall, by_hm;
    Set_SpaceGroup(en.Hall.trimmed(), by_hall, "HAL");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_EQ(symtest::keys_of(by_hall), ref->ops);
    Set_SpaceGroup(en.HM.trimmed(), by_hm);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_EQ(by_hm.Multiplicity, ref->order);
    EXPECT_TRUE(symtest::no_duplicates(by_hm));
    EXPECT_EQ(symtest::keys_of(by_hm), ref->ops);
    EXPECT_EQ(by_hm.Group_Number, ref->number);
    // Table classes agree with the operators' own.
    EXPECT_EQ(by_hm.Laue_Class.trimmed(), ref->laue);
    EXPECT_EQ(by_hm.Point_Group.trimmed(), ref->pg);
  }
}

TEST(SymmetryBuildSweep, EveryNumberByNumberAndTabulatedGenerators) {
  spgtables::Set_SpaceGroup_Table();
  for (int n = 1; n <= 230; ++n) {
    SCOPED_TRACE(n);
    SpaceGroup_Type by_number, itc;
    Set_SpaceGroup(std::to_string(n), by_number);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    // A number can have several settings in the table. The build by number must give the one that
    // this lookup selects.
    const int e = spgtables::Info_Entry_Of_Number(n);
    const symtest::RefGroup* ref =
        symtest::find_reference(std::string(spgtables::SpaceGroup_Info_Table[static_cast<std::size_t>(e - 1)].Hall.trimmed()));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(symtest::keys_of(by_number), ref->ops);
    EXPECT_EQ(by_number.Group_Number, n);

    Set_SpaceGroup(std::to_string(n), itc, "ITC");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    // The tabulated generators may describe another setting than the entry used above, as number
    // 68 does with origin choice 2. The reference is therefore found from the operators, and only
    // its number has to be n.
    const symtest::RefGroup* itc_ref = Reference_Of_Keys(symtest::keys_of(itc));
    ASSERT_NE(itc_ref, nullptr);
    EXPECT_EQ(itc_ref->number, n);
    EXPECT_EQ(itc.Group_Number, n);
    EXPECT_EQ(itc.Multiplicity, itc_ref->order);
    EXPECT_EQ(itc.Setting_Type.trimmed(), "Generated from explicit IT generators");
  }
}

TEST(SymmetryBuildSweep, WyckoffOrbitsOfEveryTabulatedSetting) {
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
  // Settings whose Wyckoff-table representatives are not listed in the letter
  // order of the reference (same orbits and multiplicities, two letters swapped):
  // the letters follow the table, as the report assigns them.
  const std::set<std::string> kTableOrderDiffers = {
      "A 2/M", "A 2/N", "I 2/A", "I 2/M", "I 41/A M D:1", "P 2/N", "P 21/A", "P 21/N", "P 42/N C M:1",
      "P 42/N M C:1", "P 42/N N M:1", "P N -3 M", "P N -3 M:1", "P N -3:1"};
  const auto rows = symtest::read_rows("../spgtables/wyckoff_ref.tsv");
  // One header row and 273 settings. The exact count keeps a shortened or unread file from passing
  // with few or no settings checked.
  ASSERT_EQ(rows.size(), 274u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& f = rows[i];
    SCOPED_TRACE(f[1]);
    SpaceGroup_Type spg;
    Set_SpaceGroup(f[1], spg, "HMS");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    const int count = std::stoi(f[2]);
    // This must be an ASSERT, because the loop below indexes the orbits up to count.
    ASSERT_EQ(spg.Wyckoff.Num_Orbits, count);
    if (count == 0) continue;
    std::size_t p = 0;
    for (int j = 0; j < count; ++j) {
      // The places are separated by single blanks. After the last one q is npos and p wraps to 0,
      // so only the count ends the loop, and it must agree with the number of places in the row.
      const std::size_t q = f[3].find(' ', p);
      const std::string place = f[3].substr(p, q == std::string::npos ? std::string::npos : q - p);
      p = q + 1;
      // A place has its letter before the first colon and its multiplicity between the first and
      // second. In "a:4:x" the colons are at 1 and 3, so the multiplicity is the one character at
      // 2.
      const std::size_t c1 = place.find(':');
      const std::size_t c2 = place.find(':', c1 + 1);
      // Only the letter is exempt for the listed settings. Multiplicities are still compared
      // position by position, so the two swapped letters must have equal ones.
      if (!kTableOrderDiffers.contains(f[1])) {
        EXPECT_EQ(place.substr(0, c1), std::string(1, kLetters[static_cast<std::size_t>(j)])) << "orbit " << j + 1;
      }
      EXPECT_EQ(spg.Wyckoff.Orbits[static_cast<std::size_t>(j)].Multp, std::stoi(place.substr(c1 + 1, c2 - c1 - 1)))
          << "orbit " << j + 1 << " " << spg.Wyckoff.Orbits[static_cast<std::size_t>(j)].Orbit_Points[0];
    }
  }
}

}  // namespace
}  // namespace tavelox::symmetry
