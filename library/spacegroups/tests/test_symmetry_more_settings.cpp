// Tabulated setting changes against cctbx's change of basis for every type and
// code, the round trips X -> IT -> X and X -> Y, and the failures.
#include <gtest/gtest.h>

#include <map>

#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_settings.h"
#include "test_symmetry_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

// Checks the change of a group from one coded setting to another against tabulated operator lists,
// then the cases that alter the cell volume or must be refused. Setting_Change_Tabulated works on
// the group in place and needs its Group_Number, so each test sets that number after building the
// group from a Hall symbol. Expected texts are read into a scratch group, which lets
// symtest::keys_of compare reference and result in the same form.
std::vector<symtest::Op> keys_of_texts(const std::string& joined) {
  SpaceGroup_Type g;
  std::size_t start = 0;
  // A missing separator makes end the length of the text, and start then passes it and stops the
  // loop. For "x,y,z;-x,-y,-z", 14 characters long, end is 5 and then 14, and start runs 0, 6, 15.
  while (start <= joined.size()) {
    const std::size_t end = std::min(joined.find(';', start), joined.size());
    Symmetry_Op_Type op;
    Read_Symmetry_Op(joined.substr(start, end - start), op);
    g.Ops.push_back(op);
    start = end + 1;
  }
  // The scratch group has only its operators and this count, which must agree with each other.
  g.Multiplicity = static_cast<int>(g.Ops.size());
  return symtest::keys_of(g);
}

struct Row {
  int number;
  std::string hall;
  // Operator texts joined by semicolons, or the word ERROR where the change has to be refused.
  std::string result;
};

TEST(SettingChange, EveryTypeAndCodeMatchesTheReferenceAndRoundTrips) {
  const auto rows = symtest::read_rows("more/settings.tsv");
  ASSERT_EQ(rows.size(), 920u);
  std::map<int, std::map<std::string, Row>> by_number;
  // Grouping by type brings all codes of a type together, which the pairwise changes below need. A
  // repeated type and code would overwrite the earlier row.
  for (const auto& r : rows) by_number[std::stoi(r[0])][r[2]] = Row{std::stoi(r[0]), r[1], r[4]};
  textio::FixedText<35> tr;
  textio::FixedText<35> inv;
  for (const auto& [number, codes] : by_number) {
    // The Hall symbol comes from the first code alone, so the rows of one type have to agree on
    // it.
    SpaceGroup_Type it = symtest::group_from_hall(codes.begin()->second.hall);
    it.Group_Number = number;
    const auto it_keys = symtest::keys_of(it);
    for (const auto& [code, row] : codes) {
      SCOPED_TRACE(std::to_string(number) + " " + code);
      // A fresh copy for each code, since the change overwrites its argument and it must stay the
      // common start.
      SpaceGroup_Type g = it;
      Setting_Change_Tabulated("it", code, g, tr, inv);
      if (row.result == "ERROR") {
        EXPECT_TRUE(Symmetry_Error);
        continue;
      }
      ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.view();
      EXPECT_EQ(symtest::keys_of(g), keys_of_texts(row.result));
      // The counters must still describe the operator list after the change: F222 has 4 reduced
      // operators x 1 x 4 centring translations = 16.
      EXPECT_EQ(g.Multiplicity, g.Num_Reduced_Ops * (g.Centric_Code == 1 ? 1 : 2) * g.Num_Centring);
      for (const auto& [other, orow] : codes) {
        if (orow.result == "ERROR") continue;
        // Goes directly from one code to another, the same code included, without passing through
        // IT; g itself must stay in the setting code for the next round.
        SpaceGroup_Type h = g;
        Setting_Change_Tabulated(code, other, h, tr, inv);
        ASSERT_FALSE(Symmetry_Error) << other << " " << Symmetry_Error_Text.view();
        EXPECT_EQ(symtest::keys_of(h), keys_of_texts(orow.result)) << other;
      }
      // Comes after the inner loop because it takes g out of the setting that loop starts from.
      Setting_Change_Tabulated(code, "IT", g, tr, inv);
      ASSERT_FALSE(Symmetry_Error);
      EXPECT_EQ(symtest::keys_of(g), it_keys);
      EXPECT_EQ(g.Num_Centring, it.Num_Centring);
      EXPECT_EQ(g.Lattice_Type.view(), it.Lattice_Type.view());
    }
  }
}

TEST(SettingChange, PermutationTextsAndSameCode) {
  SpaceGroup_Type g = symtest::group_from_hall("P 2yb");  // P21, ML setting z,x,y
  g.Group_Number = 4;
  const SpaceGroup_Type before = g;
  textio::FixedText<35> tr;
  textio::FixedText<35> inv;
  // Codes are accepted in either case and reported in capitals. Equal codes leave the operators
  // alone and the transformation text blank.
  Setting_Change_Tabulated("ml", "ML", g, tr, inv);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(g.Setting_Type.trimmed(), "Changed from ML to ML");
  EXPECT_EQ(symtest::keys_of(g), symtest::keys_of(before));
  EXPECT_TRUE(tr.blank());
  Setting_Change_Tabulated("IT", "ML", g, tr, inv);
  EXPECT_FALSE(Symmetry_Error);
  // The two texts undo each other: z,x,y followed by y,z,x, which picks the second, third and
  // first entries, gives back x,y,z.
  EXPECT_EQ(tr.trimmed(), "z,x,y");
  EXPECT_EQ(inv.trimmed(), "y,z,x");
  EXPECT_EQ(g.Op_Symbols[1].trimmed(), "-x,-y,z+1/2");  // the b axis becomes c
}

TEST(SettingChange, VolumeChangingTransformations) {
  // F222 (22), BC: x+y+z,-x-y+z,x-y-z, the primitive cell of a quarter of the
  // volume, whose inverse is not integral: 16 operators become 4.
  SpaceGroup_Type g = symtest::group_from_hall("F 2 2");
  g.Group_Number = 22;
  textio::FixedText<35> tr;
  textio::FixedText<35> inv;
  // The determinant of this transformation is 4, so the cell shrinks to a quarter and the three F
  // translations become lattice vectors of it.
  Setting_Change_Tabulated("IT", "BC", g, tr, inv);
  ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.view();
  EXPECT_EQ(tr.trimmed(), "x+y+z,-x-y+z,x-y-z");
  EXPECT_EQ(inv.trimmed(), "x/2+z/2,-y/2-z/2,x/2+y/2");
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(g.Num_Centring, 1);
  EXPECT_EQ(g.Lattice_Type.view(), "P");
  // The way back has to regenerate the centring: 4 operators x 4 translations.
  Setting_Change_Tabulated("BC", "IT", g, tr, inv);
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(g.Multiplicity, 16);
  EXPECT_EQ(g.Lattice_Type.view(), "F");
  // R3 (146), KO: -2x+y,-x-y,z: its axes are no lattice vectors of the
  // hexagonal R lattice, so the operators would gain translations.
  SpaceGroup_Type r = symtest::group_from_hall("R 3");
  r.Group_Number = 146;
  const auto keys = symtest::keys_of(r);
  Setting_Change_Tabulated("IT", "KO", r, tr, inv);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " The tabulated axes are no lattice basis of the group: -2x+y,-x-y,z");
  // A refused change leaves the operators as they were.
  EXPECT_EQ(symtest::keys_of(r), keys);
}

TEST(SettingChange, Failures) {
  SpaceGroup_Type g = symtest::group_from_hall("-P 2y");
  g.Group_Number = 10;
  const auto keys = symtest::keys_of(g);
  textio::FixedText<35> tr;
  textio::FixedText<35> inv;
  Setting_Change_Tabulated("  ", "ML", g, tr, inv);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " Blank Option");
  Setting_Change_Tabulated("QQ", "ML", g, tr, inv);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " Unknown setting code: QQ");
  Setting_Change_Tabulated("ML", "QQ", g, tr, inv);
  EXPECT_TRUE(Symmetry_Error);
  // Holds after all three refusals above: blank code, unknown source and unknown target.
  EXPECT_EQ(symtest::keys_of(g), keys);
  // Number 0 counts as an undefined group, even though the operators are still present.
  g.Group_Number = 0;
  Setting_Change_Tabulated("IT", "ML", g, tr, inv);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " Space Group Not Defined...");
}

}  // namespace
