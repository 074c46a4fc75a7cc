// Settings table: fill and release, the stored layout of the transformation
// strings, the Schoenflies symbols against python3-cctbx, and every string read
// as a change of basis with the determinant its convention calls for.
#include <gtest/gtest.h>

#include <set>

#include "spacegroups/spgtables.h"
#include "test_spgtables_support.h"

namespace sg = tavelox::spgtables;

namespace {

const sg::Settings_Entry_Type& row(int n) { return sg::Settings_Table.at(static_cast<std::size_t>(n - 1)); }

TEST(SettingsTable, FillFreeFill) {
  sg::Free_Settings_Table();
  sg::Free_Settings_Table();
  EXPECT_FALSE(sg::Settings_Table_Held());
  sg::Set_Settings_Table();
  ASSERT_EQ(sg::Settings_Table.size(), 230u);
  const auto* storage = sg::Settings_Table.data();
  const std::string bc70(row(70).BC.view());
  sg::Settings_Table[69].BC = "x,y,z";
  sg::Set_Settings_Table();
  EXPECT_EQ(sg::Settings_Table.data(), storage);
  EXPECT_EQ(row(70).BC.view(), bc70);
  sg::Free_Settings_Table();
  EXPECT_FALSE(sg::Settings_Table_Held());
  sg::Set_Settings_Table();
  EXPECT_EQ(row(70).BC.view(), bc70);
}

TEST(SettingsTable, StoredLayout) {
  sg::Set_Settings_Table();
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(row(n).ML.trimmed(), "x,y,z");
    EXPECT_EQ(row(n).KO.trimmed(), " x,y,z");
    EXPECT_EQ(row(n).BC.trimmed(), " x,y,z");
    EXPECT_EQ(row(n).ZA.trimmed(), " x,y,z");
  }
  EXPECT_EQ(row(70).BC.view(), " x+y+z-15/8,-x-y+z+5/8,x-y-z+5/8");
  for (int n : {38, 39, 40, 41}) EXPECT_EQ(row(n).KO.trimmed(), " -z,y,x");
  EXPECT_EQ(row(57).KO.trimmed(), " -z,-y-1/4,-x");
  EXPECT_EQ(row(3).KO.trimmed(), "-z,x,-y");
  EXPECT_EQ(row(88).BC.trimmed(), " y+z-13/8,x+z-7/8,x+y-3/4");
  EXPECT_EQ(row(142).KO.trimmed(), " x,y-1/4,z-9/8");
  EXPECT_EQ(row(146).ZA.trimmed(), " y,-x+y,3z");
  EXPECT_EQ(row(26).KO.trimmed(), " y,x,z");
  EXPECT_EQ(row(25).Schoenflies.trimmed(), "C1_2v");
  EXPECT_EQ(row(195).Schoenflies.trimmed(), "T1");
  EXPECT_EQ(row(230).Schoenflies.trimmed(), "O10_h");
}

TEST(SettingsTable, SchoenfliesMatchesReference) {
  sg::Set_Settings_Table();
  const auto ref = sgtest::read_fixture("settings_ref.tsv");
  ASSERT_EQ(ref.size(), 230u);
  for (const auto& r : ref) {
    const int n = sgtest::to_int(r.at(0));
    SCOPED_TRACE(n);
    EXPECT_EQ(row(n).Schoenflies.trimmed(), r.at(1));
  }
}

// Determinant 1, except: KO of 26, 30, 62, 63, 64 (-1); BC of a centred group
// (the number of lattice points of the standard cell, whose centrings become
// whole translations); KO and ZA of the rhombohedral groups (3).
TEST(SettingsTable, TextsAreChangesOfBasis) {
  sg::Set_Settings_Table();
  sg::Set_SpaceGroup_Table();
  const auto& refs = sgtest::info_reference();
  const std::set<int> ko_minus{26, 30, 62, 63, 64};
  const std::set<int> rhombohedral{146, 148, 155, 160, 161, 166, 167};
  for (int n = 1; n <= sg::kSettingsEntries; ++n) {
    SCOPED_TRACE(n);
    const auto& cent = refs.at(static_cast<std::size_t>(sg::Info_Entry_Of_Number(n) - 1)).centrings;
    const int points = static_cast<int>(cent.size());
    const std::pair<const char*, std::string_view> fields[] = {
        {"ML", row(n).ML.view()}, {"KO", row(n).KO.view()}, {"BC", row(n).BC.view()}, {"ZA", row(n).ZA.view()}};
    for (const auto& [code, text] : fields) {
      SCOPED_TRACE(code);
      if (code[0] != 'M') {
        // a blank before the text unless it begins with "-" (KO 38-41 and 57 keep it)
        const bool keeps = code[0] == 'K' && (n == 57 || (n >= 38 && n <= 41));
        EXPECT_EQ(text[0] == ' ', keeps || text[0] != '-') << text;
      }
      const auto a = sgtest::parse_affine(text);
      ASSERT_TRUE(a.has_value()) << text;
      int expected = 1;
      if (code[0] == 'K' && ko_minus.count(n)) expected = -1;
      if (code[0] == 'B') expected = points;
      if ((code[0] == 'K' || code[0] == 'Z') && rhombohedral.count(n)) expected = 3;
      EXPECT_EQ(sgtest::det3(a->m), expected) << text;
      if (code[0] == 'B') {
        for (const auto& c : cent) {
          for (std::size_t i = 0; i < 3; ++i) {
            const int v = a->m[i][0] * c[0] + a->m[i][1] * c[1] + a->m[i][2] * c[2];
            EXPECT_EQ(v % 24, 0) << text;
          }
        }
      }
    }
  }
}

}  // namespace
