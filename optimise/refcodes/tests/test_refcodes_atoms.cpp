// FIX, VARY and EQUAL of atom parameters: bounds from the numbers of a line,
// the messages, whole-label matching, renumbering after FIX, EQUAL ties, and
// the store invariant after each step of a scripted sequence.
#include "optimise/refcodes/tests/test_refcodes_support.h"

namespace tavelox::refcodes::test {
namespace {

atoms::Atom_List_Type three_atoms() {
  return make_atoms({{"Fe1", {0.11f, 0.23f, 0.37f}, 0.4f, 1.0f},
                     {"Fe2", {0.61f, 0.12f, 0.83f}, 0.6f, 0.9f},
                     {"O1", {0.31f, 0.72f, 0.05f}, 0.8f, 0.8f}});
}

// Each test starts from three atoms without refined parameters, a store of four places and a group
// without symmetry ties. The counts, vectors and error text are globals, so a test sees the
// numbers left by its own earlier lines, and the expected codes depend on the order of those
// lines.
class RefCodesAtoms : public ::testing::Test {
 protected:
  void SetUp() override {
    Allocate_Refinable_Vectors(4);  // small on purpose: the store grows
    list = three_atoms();
    Init_Refinement_Codes(&list);
    p1 = make_group("P 1");
  }
  atoms::Atom_List_Type list;
  symmetry::SpaceGroup_Type p1;
};

// The key 2 selects the occupancy, and a line without labels applies to the whole list. The
// numbers are read in the order low, high, step, condition.
TEST_F(RefCodesAtoms, VaryByKeyTakesBoundsFromTheNumbers) {
  Read_Code_Line_Atoms(2, "var", "0.2 1.0 0.05 1", list, p1);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  ASSERT_EQ(Refinable_Count, 3);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // Codes and owners count from 1 while the vectors count from 0: code 1 of Fe1 has its data at
    // index 0.
    const auto uk = static_cast<std::size_t>(k);
    EXPECT_EQ(list.Atom[uk].Occ_Code, k + 1);
    EXPECT_EQ(list.Atom[uk].Occ_Mult, 1.0f);
    EXPECT_FLOAT_EQ(Param_Bounds[uk][0], 0.2f);
    EXPECT_FLOAT_EQ(Param_Bounds[uk][1], 1.0f);
    EXPECT_FLOAT_EQ(Param_Bounds[uk][2], 0.05f);
    EXPECT_EQ(Param_Condition[uk], 1);
    EXPECT_EQ(Param_Owner[uk], k + 1);
    EXPECT_EQ(Param_Value[uk], list.Atom[uk].Occ);
  }
  EXPECT_EQ(Param_Name[2], "Occ_O1");
  Read_Code_Line_Atoms(3, "var", "0.5", list, p1);
  // The occupancies fill indices 0 to 2, so index 3 is the first parameter of the second line. A
  // lone number serves as both bounds and leaves the step at 0.
  EXPECT_EQ(Param_Bounds[3], (std::array<float, 3>{0.5f, 0.5f, 0.0f}));
  EXPECT_TRUE(store_invariant(list));
}

TEST_F(RefCodesAtoms, CodeNamesWithTheirOwnBounds) {
  // Each code name takes the numbers that follow it, up to the next name. The 0.3 before the first
  // name reaches neither parameter.
  Read_Code_Line_Atoms(0, "var", "0.3 X_Fe1 0.0 1.0 0.01 y_FE1 0.0 1.0 0.02", list, p1);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  ASSERT_EQ(Refinable_Count, 2);
  EXPECT_EQ(Param_Name[0], "X_Fe1");
  // The stored name is built from the code name's own spelling and the label in the list, so y_FE1
  // is kept as Y_Fe1.
  EXPECT_EQ(Param_Name[1], "Y_Fe1");
  EXPECT_EQ(Param_Bounds[0], (std::array<float, 3>{0.0f, 1.0f, 0.01f}));
  EXPECT_EQ(Param_Bounds[1], (std::array<float, 3>{0.0f, 1.0f, 0.02f}));
  // A second VARY leaves a refined parameter alone.
  Read_Code_Line_Atoms(1, "var", "Fe1 5 6 7", list, p1);
  // The key 1 asks for x, y and z of Fe1. Since x and y already have codes, z alone is new: the
  // count goes from 2 to 3 and the numbers 5 6 7 do not replace the bounds of x.
  EXPECT_EQ(Refinable_Count, 3);
  EXPECT_EQ(Param_Bounds[0], (std::array<float, 3>{0.0f, 1.0f, 0.01f}));
  EXPECT_EQ(Param_Name[2], "Z_Fe1");
}

// Serves both error tables. The EQUAL reader takes no key or directive, so its rows carry 0 and an
// empty string there.
struct Message_Case {
  const char* name;
  int key;
  const char* dire;
  const char* line;
  const char* message;
};

TEST_F(RefCodesAtoms, Messages) {
  // With key 0 the words must be code names joined to a label by an underscore; with a key above 0
  // they are plain labels. That is why Fe_1 is reported as an unknown code name even under key 1,
  // while Cu9 is reported as an unknown label.
  const Message_Case cases[] = {
      {"fix_without_key", 0, "fix", "Fe1", "Option not defined"},
      {"vary_molecule_name", 0, "var", "Xc_Fe1", "Option Not defined by this type of variables"},
      {"fix_molecule_name", 0, "fix", "Xc_Fe1", "Option not defined for this type of variable "},
      {"unknown_code_name", 0, "var", "Q_Fe1", "Code-name not found for Q_Fe1"},
      {"label_with_underscore", 1, "var", "Fe_1", "Code-name not found for Fe_1"},
      {"unknown_label", 1, "var", "Cu9", " Atom label not found for Cu9"},
      {"five_numbers", 1, "var", "1 2 3 4 5", "Only numbers in 1 2 3 4 5"},
      {"fix_key_6", 6, "fix", "Fe1", "Incompatible information for this type of variable "},
      {"vary_key_6", 6, "var", "Fe1", "Option Not defined by this type of variables"},
  };
  // The loop does not clear the error flag between rows, so the flag alone would not tell one
  // failure from the one before. The text is compared for each row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read_Code_Line_Atoms(c.key, c.dire, c.line, list, p1);
    EXPECT_TRUE(RefCodes_Error);
    // Only trailing blanks are dropped from the expected text. The leading blank of " Atom label
    // not found" is part of the message and must match.
    EXPECT_EQ(RefCodes_Error_Text.trimmed(), textio::trim_right(c.message));
  }
  // A rejected line must not leave a parameter behind.
  EXPECT_EQ(Refinable_Count, 0);
}

TEST_F(RefCodesAtoms, LabelsMatchInFullIgnoringCase) {
  // Fe1234 is the start of Fe12345 and stands before it in the list, so a comparison over the
  // shorter length would give the code to atom 0 instead of atom 1.
  auto l = make_atoms({{"Fe1234", {0.1f, 0.2f, 0.3f}}, {"Fe12345", {0.4f, 0.5f, 0.6f}},
                       {"Oxygen_long_label_1", {0.7f, 0.8f, 0.9f}}});
  Read_Code_Line_Atoms(0, "var", "X_fe12345", l, p1);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  EXPECT_EQ(l.Atom[0].X_Code[0], 0);
  EXPECT_EQ(l.Atom[1].X_Code[0], 1);
  // A label with an underscore is named after its code name's "_".
  Read_Code_Line_Atoms(0, "var", "Occ_OXYGEN_long_label_1", l, p1);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  EXPECT_EQ(l.Atom[2].Occ_Code, 2);
  EXPECT_EQ(Param_Name[1], "Occ_Oxygen_long_labe");  // cut to 20 characters
}

TEST_F(RefCodesAtoms, FixOfASharedCodeRemovesItEverywhere) {
  Read_Code_Line_Atoms(5, "var", "", list, p1);  // all: 3 x (3 + 2 + 6) = 33
  ASSERT_EQ(Refinable_Count, 33);
  // X_Fe2 and X_O1 lose their own parameters and take code 1, hence 33 - 2 = 31. A factor belongs
  // to the term just before it, so 0.5 applies to X_O1.
  Read_Equal_Line_Atoms("X_Fe1 X_Fe2 X_O1 0.5", list);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  EXPECT_EQ(Refinable_Count, 31);
  EXPECT_EQ(list.Atom[2].X_Code[0], 1);
  EXPECT_EQ(list.Atom[2].X_Mult[0], 0.5f);
  EXPECT_TRUE(store_invariant(list));
  // The line names a follower, yet the parameter it shares is the one removed. X_Fe1, X_Fe2 and
  // X_O1 all go back to code 0 and multiplier 0, while the count drops by one, from 31 to 30.
  Read_Code_Line_Atoms(0, "fix", "X_Fe2", list, p1);
  EXPECT_EQ(Refinable_Count, 30);
  for (const auto& a : list.Atom) {
    EXPECT_EQ(a.X_Code[0], 0);
    EXPECT_EQ(a.X_Mult[0], 0.0f);
  }
  // Y_Fe1 had code 2 and slides to 1. Its name must move in the vectors by the same step, or code
  // and data would no longer belong together.
  EXPECT_EQ(list.Atom[0].X_Code[1], 1);
  EXPECT_EQ(Param_Name[0], "Y_Fe1");
  EXPECT_TRUE(store_invariant(list));
}

TEST_F(RefCodesAtoms, EqualRelations) {
  Read_Code_Line_Atoms(1, "var", "", list, p1);  // 1..3 Fe1, 4..6 Fe2, 7..9 O1
  Read_Code_Line_Atoms(2, "var", "", list, p1);  // 10..12
  Read_Equal_Line_Atoms("X_Fe1 X_Fe2", list);
  EXPECT_EQ(list.Atom[1].X_Code[0], 1);
  // Y_Fe2 started as 5. The parameter 4 of X_Fe2 went away, and codes above it fall by one.
  EXPECT_EQ(list.Atom[1].X_Code[1], 4);
  EXPECT_EQ(Constraint_Count, 1);
  // Y_Fe2 is now 4, Y_Fe1 is 2: the removal of 2 moves Y_Fe2 to 3.
  Read_Equal_Line_Atoms("Y_Fe2 Y_Fe1", list);
  EXPECT_EQ(list.Atom[1].X_Code[1], 3);
  // The reference itself is renumbered here, so a follower must get the reference's code as it
  // stands after the removal, 3 and not 4.
  EXPECT_EQ(list.Atom[0].X_Code[1], 3);
  EXPECT_EQ(Param_Name[2], "Y_Fe2");
  Read_Equal_Line_Atoms("Occ_Fe1 Occ_Fe2 -1.0 Occ_O1", list);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  // Ten parameters are left before this tie, with the occupancies at 8, 9 and 10. Removing 9 and
  // 10 leaves the reference at 8, which is also the new count.
  const int occ = list.Atom[0].Occ_Code;
  EXPECT_EQ(list.Atom[1].Occ_Code, occ);
  EXPECT_EQ(list.Atom[1].Occ_Mult, -1.0f);
  EXPECT_EQ(list.Atom[2].Occ_Code, occ);
  EXPECT_EQ(list.Atom[2].Occ_Mult, 1.0f);
  // One for each tied term so far: one for x, one for y and two for the occupancies.
  EXPECT_EQ(Constraint_Count, 4);
  // A term that already follows the reference is left alone (its parameter is
  // the reference's own); the reference stays refined.
  const int before = Refinable_Count;
  Read_Equal_Line_Atoms("Occ_Fe1 Occ_Fe2 0.5", list);
  EXPECT_EQ(Refinable_Count, before);
  EXPECT_EQ(list.Atom[0].Occ_Code, occ);
  EXPECT_EQ(list.Atom[1].Occ_Mult, 0.5f);
  EXPECT_TRUE(store_invariant(list));

  // The first word is the reference and must be a refined parameter; Bns is accepted as a later
  // term but not here. The last row has a valid reference, so its error comes from the second
  // word.
  const Message_Case errors[] = {
      {"one_word", 0, "", "X_Fe1", "EQUAL keyword needs two labels: X_Fe1"},
      {"bns_reference", 0, "", "Bns_Fe1 X_Fe2", "No refinable parameter was selected for Bns_Fe1"},
      {"molecule_reference", 0, "", "Xc_Fe1 X_Fe2", "Incompatible Code-name for parameter name: Xc_Fe1"},
      {"no_underscore", 0, "", "Fe1 X_Fe2", "The name Fe1 does not fit any known code-name of Tavelox"},
      {"not_refined", 0, "", "B_Fe1 X_Fe2", "No refinable parameter was selected for B_Fe1"},
      {"later_unknown_atom", 0, "", "X_Fe1 X_Cu9", " Atom label not found for X_Cu9"},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(c.name);
    Read_Equal_Line_Atoms(c.line, list);
    EXPECT_TRUE(RefCodes_Error);
    EXPECT_EQ(RefCodes_Error_Text.trimmed(), textio::trim_right(c.message));
  }
}

TEST_F(RefCodesAtoms, EqualOfAllBetasFollowsTheReferencePattern) {
  // A hexagonal site 0,0,0 of P 6/m m m: b22 = b11, b12 = b11/2, b33 free.
  const auto g = make_group("P 6/m m m");
  auto l = make_atoms({{"Ca1", {0, 0, 0}}, {"Ca2", {0.2f, 0.3f, 0.4f}}});
  l.Atom[0].U = {0.01f, 0.01f, 0.02f, 0.005f, 0, 0};
  Read_Code_Line_Atoms(4, "var", "Ca1", l, g);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  const auto& u = l.Atom[0];
  // The components are in the order b11, b22, b33, b12, b13, b23. The first, second and fourth
  // share parameter 1, with 0.5 for b12 = b11/2; b33 has parameter 2, and the last two are fixed.
  EXPECT_EQ(u.U_Code, (std::array<int, 6>{1, 1, 2, 1, 0, 0}));
  EXPECT_EQ(u.U_Mult, (std::array<float, 6>{1, 1, 1, 0.5f, 0, 0}));
  EXPECT_EQ(Refinable_Count, 2);
  EXPECT_EQ(Param_Name[0], "B11_Ca1");
  EXPECT_EQ(Param_Name[1], "B33_Ca1");
  EXPECT_TRUE(store_invariant(l));
  Read_Equal_Line_Atoms("B11_Ca1 Bns_Ca2", l);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  // Bns copies the whole pattern of the reference atom, zeros included, although the reference
  // names b11 alone. The site of Ca2 would not impose these ties in itself.
  EXPECT_EQ(l.Atom[1].U_Code, u.U_Code);
  EXPECT_EQ(l.Atom[1].U_Mult, u.U_Mult);
  // A Bns term counts as six constraints, one per component, even where the copied code is 0.
  EXPECT_EQ(Constraint_Count, 6);
}

// One-component VARYs of the betas, one after the other: each adds only the
// component asked for and those its site ties to it. The free components of the
// sites are those of cctbx 2022.9 site_symmetry(...).adp_constraints() in
// P m -3 m: at x,0,0 b11 and b22 = b33 (off-diagonal 0); at 1/2,y,y b11,
// b22 = b33 and b23 (b12 = b13 = 0); in P 1 all six.
struct Beta_Sequence_Case {
  const char* name;
  const char* group;
  Vec3<float> x;
  std::vector<std::string_view> lines;
  // Expected codes in the order b11, b22, b33, b12, b13, b23, numbered by the moment each
  // parameter was added and not by component.
  std::array<int, 6> codes;
  std::vector<std::string> names;
};

TEST(RefCodesAtomsBetas, OneComponentVarysRefineOnlyWhatIsAsked) {
  const Vec3<float> general{0.2f, 0.3f, 0.4f}, x00{0.3f, 0, 0}, halfyy{0.5f, 0.25f, 0.25f};
  // Asking for a component that the site fixes is no error and adds nothing: at x,0,0 the line
  // B12_A1 leaves the store empty and B11_A1 then gets code 1. In the last row b23 already holds
  // 2, so b22 and b33 share 3.
  const Beta_Sequence_Case cases[] = {
      {"P1_two_lines", "P 1", general, {"B11_A1", "B22_A1"}, {1, 2, 0, 0, 0, 0}, {"B11_A1", "B22_A1"}},
      {"P1_one_line", "P 1", general, {"B11_A1 B22_A1"}, {1, 2, 0, 0, 0, 0}, {"B11_A1", "B22_A1"}},
      {"x00_fixed_B12_then_B11", "P m -3 m", x00, {"B12_A1", "B11_A1"}, {1, 0, 0, 0, 0, 0}, {"B11_A1"}},
      {"halfyy_B11_then_B23", "P m -3 m", halfyy, {"B11_A1", "B23_A1"}, {1, 0, 0, 0, 0, 2}, {"B11_A1", "B23_A1"}},
      // b33 follows b22 as soon as b22 is refined.
      {"halfyy_B11_B23_then_B22",
       "P m -3 m",
       halfyy,
       {"B11_A1 B23_A1", "B22_A1"},
       {1, 3, 3, 0, 0, 2},
       {"B11_A1", "B23_A1", "B22_A1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This test has no fixture, and the store is global, so each case must clear it for its codes
    // to start from 1.
    Reset_RefCodes();
    Allocate_Refinable_Vectors(8);
    const auto g = make_group(c.group);
    auto l = make_atoms({{"A1", c.x}});
    Init_Refinement_Codes(&l);
    for (auto line : c.lines) {
      Read_Code_Line_Atoms(0, "var", line, l, g);
      ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
    }
    const auto& a = l.Atom[0];
    EXPECT_EQ(a.U_Code, c.codes);
    EXPECT_EQ(Refinable_Count, static_cast<int>(c.names.size()));
    std::vector<std::string> names;
    for (int n = 0; n < Refinable_Count; ++n) names.emplace_back(Param_Name[static_cast<std::size_t>(n)].trimmed());
    EXPECT_EQ(names, c.names);
    for (std::size_t k = 0; k < 6; ++k) {
      if (a.U_Code[k] != 0) {
        // The ties that occur in these cases are plain equalities such as b33 = b22, so no refined
        // component has a factor other than 1.
        EXPECT_EQ(a.U_Mult[k], 1.0f) << k;
      }
    }
    EXPECT_TRUE(store_invariant(l));
  }
}

TEST_F(RefCodesAtoms, ScriptedSequenceKeepsTheStoreSound) {
  const auto g = make_group("P 6/m m m");
  auto l = make_atoms({{"Ca1", {0, 0, 0}}, {"Ti1", {1.0f / 3, 2.0f / 3, 0.31f}}, {"O1", {0.21f, 0.42f, 0.17f}}});
  // The steps build on each other: each acts on the codes left by the steps before it, so their
  // order must be kept.
  const char* steps[] = {"VARY ALL", "FIX XYZ Ti1", "VARY XYZ Ti1 BISO O1", "EQUAL B_O1 B_Ti1 B_Ca1 2.0",
                         "FIX B11_Ca1", "VARY OCC O1 Ca1"};
  Allocate_Refinable_Vectors(2);
  int k = 0;
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    Read_RefCodes_Atoms(make_lines({step}), 1, 1, l, g);
    EXPECT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
    EXPECT_TRUE(store_invariant(l));
    // Std and shift travel with their parameter.
    for (int n = 0; n < Refinable_Count; ++n) {
      // The counter k runs on through all steps, which gives each parameter a different deviation.
      // The shift is set to the value, so any later difference between the two shows vectors that
      // were moved out of step.
      Param_Std[static_cast<std::size_t>(n)] = static_cast<float>(100 * ++k + n);
      Param_Shift[static_cast<std::size_t>(n)] = Param_Value[static_cast<std::size_t>(n)];
    }
  }
  // Deletion of the first and of the last parameter.
  for (int which : {1, -1}) {
    SCOPED_TRACE(which);
    const int n = which == 1 ? 1 : Refinable_Count;
    // Index n holds the data of parameter n + 1, which must slide down to index n - 1 when
    // parameter n goes. With 5 parameters and n = 1, the deviation at index 1 must end at index 0.
    const float std_next = n < Refinable_Count ? Param_Std[static_cast<std::size_t>(n)] : 0.0f;
    Delete_Code_Atoms(n, l);
    EXPECT_TRUE(store_invariant(l));
    if (n <= Refinable_Count) {
      EXPECT_EQ(Param_Std[static_cast<std::size_t>(n - 1)], std_next);
    }
    for (int p = 0; p < Refinable_Count; ++p)
      EXPECT_EQ(Param_Shift[static_cast<std::size_t>(p)], Param_Value[static_cast<std::size_t>(p)]) << p + 1;
    // The place freed at the end must be cleared, or a parameter added later could inherit an old
    // deviation.
    EXPECT_EQ(Param_Std[static_cast<std::size_t>(Refinable_Count)], 0.0f);
  }
}

// FIX by key over the whole list renumbers in one pass; the result must be the
// one of the deletions made atom by atom.
TEST_F(RefCodesAtoms, FixOfEveryAtomEqualsTheDeletionsOneByOne) {
  const auto g = make_group("P 6/m m m");
  for (int key : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(key);
    // Rebuilds list and store from nothing, so that both ways of fixing start from equal states.
    auto prepare = [&] {
      Reset_RefCodes();
      Allocate_Refinable_Vectors(8);
      auto l = make_atoms({{"Ca1", {0, 0, 0}}, {"Ti1", {1.0f / 3, 2.0f / 3, 0.31f}}, {"O1", {0.21f, 0.42f, 0.17f}},
                           {"O2", {0.11f, 0.52f, 0.27f}}});
      Read_Code_Line_Atoms(5, "var", "", l, g);
      // B_Ti1 and the occupancy of Ca1 both follow B_O1, so a FIX for one key also has to clear
      // codes that belong to another key and to other atoms.
      Read_Equal_Line_Atoms("B_O1 B_Ti1 Occ_Ca1 0.5", l);
      Read_Equal_Line_Atoms("X_O2 Z_O1 -1", l);
      // The deviation records the original number of each parameter and so shows which ones
      // survived and in what order.
      for (int n = 0; n < Refinable_Count; ++n) Param_Std[static_cast<std::size_t>(n)] = static_cast<float>(n + 1);
      return l;
    };
    auto one_by_one = prepare();
    for (int i = 1; i <= one_by_one.Num_Atoms; ++i) Set_Code_Atoms(key, "fix", i, 0, 0, 0, 0, 0, one_by_one, g);
    const int count = Refinable_Count;
    // The names and deviations are copied now because the second prepare() resets the global
    // store.
    const auto names = std::vector<Name20>(Param_Name.begin(), Param_Name.begin() + count);
    // Taken over the full length, so the cleared places beyond the count are compared as well.
    const auto stds = std::vector<float>(Param_Std.begin(), Param_Std.end());
    auto at_once = prepare();
    Read_Code_Line_Atoms(key, "fix", "", at_once, g);
    EXPECT_EQ(Refinable_Count, count);
    EXPECT_EQ(at_once, one_by_one);
    EXPECT_EQ(std::vector<Name20>(Param_Name.begin(), Param_Name.begin() + count), names);
    EXPECT_EQ(std::vector<float>(Param_Std.begin(), Param_Std.end()), stds);
    EXPECT_TRUE(store_invariant(at_once));
  }
}

}  // namespace
}  // namespace tavelox::refcodes::test
