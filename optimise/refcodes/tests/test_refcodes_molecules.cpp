// Codes of molecular crystals and molecules: the global atom numbers, the
// molecule selector, EQUAL of molecule fields, naming and conditions of one
// molecule, site symmetry of a molecule given in Z-matrix coordinates, and the
// reports of both.
#include <functional>
#include <map>
#include <sstream>

#include "molecules/molecules_conversions.h"
#include "optimise/refcodes/refcodes_internal.h"
#include "optimise/refcodes/tests/test_refcodes_support.h"

namespace tavelox::refcodes::test {
namespace {

using molecule_record::Molecule_Type;
using structure_io::Molecular_Crystal_Type;

// Aggregate row of a molecule's atom table, so the tests can write label and position in nested
// braces. The position is copied unchanged into Atom_Coor, in whatever coordinates the molecule is
// said to use.
struct Mol_Atom {
  const char* label;
  Vec3<float> x;
};

// Builds a molecule by hand from the table. Reset_Molecule has to come first because the loop
// writes by index into arrays it has sized. An empty table gives a molecule without atoms, which
// still has a centre and angles to refine; the crystal report relies on that.
Molecule_Type make_molecule(std::initializer_list<Mol_Atom> atoms, char kind = 'F') {
  Molecule_Type m;
  molecule_record::Reset_Molecule(m, static_cast<int>(atoms.size()));
  std::size_t i = 0;
  for (const auto& a : atoms) {
    m.Atom_Label[i] = a.label;
    m.Atom_Symbol[i] = "C";
    m.Atom_Coor[i] = a.x;
    // Gives the atoms distinct B values, 1.0, 1.1, 1.2 and so on, so that a value taken from the
    // wrong atom would differ.
    m.Atom_Biso[i] = 1.0f + 0.1f * static_cast<float>(i);
    m.Atom_Occ[i] = 1.0f;
    ++i;
  }
  m.Coordinates_Type = std::string(1, kind);
  m.In_Crystal = true;
  m.TypeAngles = "E";
  // Centre and angles have six different non-zero values, so a test or report can tell which
  // component a parameter took: 0.25 can only be the centre's y, 20 only the second angle. Tests
  // that convert the molecule to a Z-matrix set both back to zero.
  m.XCentre = {0.5f, 0.25f, 0.125f};
  m.Orient = {10.0f, 20.0f, 30.0f};
  return m;
}

// A molecule of n atoms labelled <prefix>1..<prefix>n in a general position.
Molecule_Type chain(const char* prefix, int n) {
  // The x values run 0.11, 0.12, 0.13 and so on while y and z stay fixed. Under P 1 no site ties
  // the coordinates, so the parameter counts follow directly from the number of atoms.
  Molecule_Type m;
  molecule_record::Reset_Molecule(m, n);
  for (int i = 0; i < n; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    m.Atom_Label[ui] = std::string(prefix) + std::to_string(i + 1);
    m.Atom_Coor[ui] = {0.11f + 0.01f * static_cast<float>(i), 0.23f, 0.37f};
    m.Atom_Occ[ui] = 1.0f;
    m.Atom_Biso[ui] = 0.5f;
  }
  m.Coordinates_Type = "F";
  m.In_Crystal = true;
  return m;
}

// Copies the names of the parameters in use, in number order. Element k belongs to parameter k +
// 1, so comparing the whole list checks the numbering along with the names, and a parameter too
// many or too few also shows.
std::vector<std::string> store_names() {
  std::vector<std::string> v;
  for (int k = 0; k < Refinable_Count; ++k) v.emplace_back(Param_Name[static_cast<std::size_t>(k)].trimmed());
  return v;
}

// No free atoms; molecules of 5, 2 and 5 atoms (A1..A5, B1..B2, C1..C5) in P 1.
struct Crystal_Fixture {
  // With no free atoms the global numbers are 1 to 5 for A1..A5, 6 and 7 for B1 and B2, and 8 to
  // 12 for C1..C5. Setting N_Free later moves them up by that many.
  Molecular_Crystal_Type c;
  Crystal_Fixture() {
    c.N_Free = 0;
    c.N_Mol = 3;
    c.Mol = {chain("A", 5), chain("B", 2), chain("C", 5)};
    symmetry::Set_SpaceGroup("P 1", c.SpG);
    // Twenty places cover the largest use of this fixture: sixteen parameters, at the end of
    // FreeAtomsAndMoleculesShareTheNumbers.
    Allocate_Refinable_Vectors(20);
  }
  void read(std::initializer_list<std::string_view> lines) {
    const auto f = make_lines(lines);
    Read_RefCodes_MolCrys(f, 1, f.Nlines, c);
  }
};

TEST(RefCodesMolCrys, GlobalAtomNumbersReachOneAtomEach) {
  Crystal_Fixture f;
  // Atom 4 is atom 4 of molecule 1, atom 9 atom 2 of molecule 3, atom 13 none.
  for (int g : {4, 9, 13}) Set_Code_MolCrys(2, "var", g, 0, 0.1f, 1.0f, 0.01f, 3, f.c, 0);
  EXPECT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  // Number 9 lies past the 5 + 2 atoms of the first two molecules, so it becomes atom 9 - 7 = 2 of
  // the third, C2. Number 13 exceeds the twelve atoms and leaves neither a parameter nor an error.
  EXPECT_EQ(store_names(), (std::vector<std::string>{"Occ_A4", "Occ_C2"}));
  EXPECT_EQ(Param_Owner[0], 4);
  // The owner is kept as the global number 9, not as the position 2 within molecule 3.
  EXPECT_EQ(Param_Owner[1], 9);
  EXPECT_EQ(Param_Condition[1], 3);
  // Collects the coded occupancies of the whole crystal as pairs of molecule and atom, both
  // counted from 1, so a code written to a wrong atom as well as the right one would be caught.
  std::vector<std::pair<int, std::size_t>> coded;
  for (std::size_t j = 0; j < 3; ++j)
    for (std::size_t k = 0; k < f.c.Mol[j].Atom_Occ_Code.size(); ++k)
      if (f.c.Mol[j].Atom_Occ_Code[k] != 0) coded.emplace_back(static_cast<int>(j) + 1, k + 1);
  EXPECT_EQ(coded, (std::vector<std::pair<int, std::size_t>>{{1, 4}, {3, 2}}));
  // A code is the number of the parameter it refers to, counted from 1, with 0 for a fixed value.
  // Parameter n therefore sits at index n - 1 of the store.
  EXPECT_EQ(f.c.Mol[0].Atom_Occ_Code[3], 1);
  EXPECT_EQ(f.c.Mol[2].Atom_Occ_Code[1], 2);
  // A centre through selector 2 for any atom number; a second call adds nothing.
  Set_Code_MolCrys(6, "var", 1, 0, 0, 0, 0, 0, f.c, 2);
  // Atom 1 belongs to molecule 1 and atom 7 to molecule 2, yet both calls address the centre of
  // molecule 2, because the last argument picks the molecule.
  Set_Code_MolCrys(6, "var", 7, 0, 0, 0, 0, 0, f.c, 2);
  EXPECT_EQ(store_names(), (std::vector<std::string>{"Occ_A4", "Occ_C2", "Xc_entre_Mol2", "Yc_entre_Mol2",
                                                     "Zc_entre_Mol2"}));
  // A parameter that belongs to a molecule as a whole has the negated molecule number as owner,
  // which keeps it apart from the positive atom numbers.
  EXPECT_EQ(Param_Owner[2], -2);
  // The free-atom group of "all" comes first, the molecule groups need a molecule.
  Set_Code_MolCrys(6, "var", 1, 0, 0, 0, 0, 0, f.c, -1);
  EXPECT_EQ(RefCodes_Error_Text.trimmed(), "Option Not defined");
}

// One line read into a new crystal, with the exact message and the complete list of parameter
// names expected afterwards. An empty error means that the reading must succeed; names left empty
// mean that nothing may have been registered.
struct Selector_Case {
  const char* name;
  std::string_view line;
  std::string error;
  std::vector<std::string> names;
};

// GoogleTest prints a parameter through this operator when a test fails; without it the message
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Selector_Case& c) { return os << c.name; }

// The selector limits where a label is looked up: C1 is atom 8 of the crystal but is unknown
// inside MOL1. For a field of the whole molecule the label does not enter the parameter name:
// Xc_A2 with MOL1 gives Xc_entre_Mol1. Four trailing numbers are the limit when no label stands
// before them, so five are refused.
const Selector_Case kSelectorCases[] = {
    {"OneMolecule", "VARY MOL2 occ", "", {"Occ_B1", "Occ_B2"}},
    {"EveryMolecule", "VARY MOL biso", "", {"B_A1", "B_A2", "B_A3", "B_A4", "B_A5", "B_B1", "B_B2", "B_C1", "B_C2",
                                           "B_C3", "B_C4", "B_C5"}},
    {"CaseOfTheSelector", "VARY mol3 occ C4 0.5 1", "", {"Occ_C4"}},
    {"NoNumberIsEveryMolecule", "VARY MOLx cent", "",
     {"Xc_entre_Mol1", "Yc_entre_Mol1", "Zc_entre_Mol1", "Xc_entre_Mol2", "Yc_entre_Mol2", "Zc_entre_Mol2",
      "Xc_entre_Mol3", "Yc_entre_Mol3", "Zc_entre_Mol3"}},
    {"MoleculeBeyondTheCrystal", "VARY MOL4 occ", "No molecule 4 in the crystal (3 molecules), line 1: VARY MOL4 occ",
     {}},
    {"MoleculeZero", "VARY MOL0 occ", "No molecule 0 in the crystal (3 molecules), line 1: VARY MOL0 occ", {}},
    {"LabelOutsideTheMolecule", "VARY MOL1 occ C1", " Atom label not found for C1", {}},
    {"CodeNameOfTheCentre", "VARY MOL1 Xc_A2 Theta_A1", "", {"Xc_entre_Mol1", "Theta_Orient_Mol1"}},
    // The code name picks the member, the selector the molecules (the label only has to exist).
    {"CodeNameOfTheCentreForEveryMolecule", "VARY MOL Yc_C1", "", {"Yc_Mol1", "Yc_Mol2", "Yc_Mol3"}},
    {"FreeAtomsHaveNone", "VARY atoms occ", "", {}},
    {"TargetWordLost", "FIX xyz C1", " Atom label not found for C1", {}},
    {"NoCodeName", "VARY MOL1 A1 A2", "Option Not defined", {}},
    {"TlsNameIsNoCodeName", "VARY MOL1 Th_L_A1", "Code-name not found for Th_L_A1", {}},
    {"FiveNumbers", "VARY MOL1 occ 1 2 3 4 5", "Only numbers in 1 2 3 4 5", {}},
};

class RefCodesMolCrysSelector : public ::testing::TestWithParam<Selector_Case> {};

TEST_P(RefCodesMolCrysSelector, Reading) {
  const Selector_Case& c = GetParam();
  Crystal_Fixture f;
  f.read({c.line});
  // The whole message is compared, including the blank that starts " Atom label not found":
  // trimmed() leaves leading blanks in place.
  EXPECT_EQ(std::string(RefCodes_Error_Text.trimmed()), c.error);
  EXPECT_EQ(store_names(), c.names);
}

// The case name becomes part of the test name, so it has to be unique in the table and free of
// blanks and punctuation; otherwise GoogleTest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Table, RefCodesMolCrysSelector, ::testing::ValuesIn(kSelectorCases),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

TEST(RefCodesMolCrys, EqualOfMoleculeFields) {
  Crystal_Fixture f;
  // The first line gives nine parameters, three for each centre. Xc_MOL without a number stands
  // for the x of all the molecules; tying those of molecules 2 and 3 to the first removes two
  // parameters and leaves seven.
  f.read({"VARY MOL cent", "EQUAL Xc_MOL1 Xc_MOL"});
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  // The reference keeps its parameter; the other two molecules follow it.
  EXPECT_EQ(store_names(), (std::vector<std::string>{"Xc_entre_Mol1", "Yc_entre_Mol1", "Zc_entre_Mol1",
                                                     "Yc_entre_Mol2", "Zc_entre_Mol2", "Yc_entre_Mol3",
                                                     "Zc_entre_Mol3"}));
  for (const auto& m : f.c.Mol) {
    EXPECT_EQ(m.XCentre_Code[0], 1);
    EXPECT_FLOAT_EQ(m.XCentre_Mult[0], 1.0f);
  }
  EXPECT_EQ(Constraint_Count, 2);
  // A term that already follows the reference keeps it and takes the new factor.
  f.read({"EQUAL Xc_MOL1 Xc_MOL2 3.0"});
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  EXPECT_EQ(f.c.Mol[1].XCentre_Code[0], 1);
  EXPECT_FLOAT_EQ(f.c.Mol[1].XCentre_Mult[0], 3.0f);
  // Changing the factor of an existing tie neither removes a parameter nor adds a relation, so
  // both counts stay as they were.
  EXPECT_EQ(Refinable_Count, 7);
  EXPECT_EQ(Constraint_Count, 2);
  f.read({"EQUAL Xc_MOL1 Xc_MOL2 1.0"});
  // A later term of one molecule with its own factor, and the term already tied.
  f.read({"EQUAL Yc_MOL1 Zc_MOL3 -1.0 Xc_MOL2 0.5"});
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  // Zc of molecule 3 follows Yc of molecule 1 with -1; Xc of molecule 2 shared
  // parameter 1 with the other centres' x, whose removal frees all three.
  EXPECT_EQ(f.c.Mol[0].XCentre_Code, (Vec3<int>{0, 1, 2}));
  EXPECT_EQ(f.c.Mol[1].XCentre_Code, (Vec3<int>{1, 3, 4}));
  EXPECT_EQ(f.c.Mol[2].XCentre_Code, (Vec3<int>{0, 5, 1}));
  EXPECT_FLOAT_EQ(f.c.Mol[2].XCentre_Mult[2], -1.0f);
  EXPECT_FLOAT_EQ(f.c.Mol[1].XCentre_Mult[0], 0.5f);
  // Two relations from the first reading and two from this line. The count is not lowered when
  // parameter 1 goes.
  EXPECT_EQ(Constraint_Count, 4);

  // A faulty EQUAL line and the message it must give. It is read after a VARY of all the centres,
  // so a missing parameter cannot be the cause of the error.
  struct Bad {
    std::string_view line;
    std::string error;
  };
  // The text after MOL is taken as a whole: 123 is molecule 123, not molecule 1 with something
  // behind it. A number too long for an int is reported as it was written instead of wrapping
  // round to some valid molecule.
  const Bad bad[] = {
      {"EQUAL Xc_MOL123 Xc_MOL2", "No molecule 123 in the crystal (3 molecules) for Xc_MOL123"},
      {"EQUAL Xc_MOL1 Xc_MOL12", "No molecule 12 in the crystal (3 molecules) for Xc_MOL12"},
      {"EQUAL Xc_MOL1 Xc_MOLa", "No molecule A in the crystal (3 molecules) for Xc_MOLa"},
      {"EQUAL Xc_MOL77777777777777777777777777771 Xc_MOL1",
       "No molecule 77777777777777777777777777771 in the crystal (3 molecules) for Xc_MOL77777777777777777777777777771"},
      {"EQUAL Xc_A1 Xc_MOL2", "Option no valid"},
      {"EQUAL Th_L_MOL1 Xc_MOL2", "Code-name not found for parameter name: Th_L_MOL1"},
      {"EQUAL X_Q1 X_A2", "Incompatible option for parameter name: X_Q1"},
      {"EQUAL Xc_MOL1", "EQUAL keyword needs two labels: Xc_MOL1"},
      {"EQUAL B11_A1 B11_A2", "Option no valid"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.line);
    // The parameter store is global and not part of the fixture, so it is cleared before each new
    // crystal is built.
    Reset_RefCodes();
    Crystal_Fixture fresh;
    fresh.read({"VARY MOL cent", b.line});
    EXPECT_EQ(RefCodes_Error_Text.trimmed(), b.error);
  }
}

TEST(RefCodesMolCrys, FreeAtomsAndMoleculesShareTheNumbers) {
  Crystal_Fixture f;
  // Two free atoms take the numbers 1 and 2 and push the molecules up: A1..A5 become 3 to 7, B1 is
  // 8 and B2 is 9.
  f.c.N_Free = 2;
  f.c.Atm.resize(2);
  atoms::Init_Atom_Record(f.c.Atm[0]);
  atoms::Init_Atom_Record(f.c.Atm[1]);
  f.c.Atm[0].Lab = "O1";
  f.c.Atm[0].X = {0.1f, 0.2f, 0.3f};
  f.c.Atm[1].Lab = "O2";
  f.c.Atm[1].X = {0.4f, 0.2f, 0.3f};
  // The VARY lines give ten parameters: O1's x, y, z as 1 to 3, Occ_O2 as 4, B2's coordinates as 5
  // to 7 and the angles as 8 to 10. EQUAL drops Y_B2 and leaves nine; the last line drops 1 to 3
  // and leaves six.
  f.read({"VARY atoms xyz O1 occ O2", "VARY MOL2 xyz B2", "VARY MOL1 orie", "EQUAL X_O1 X_O2 0.5 Y_B2",
          "FIX atoms xyz O1"});
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  // O1 took x, y, z (1..3); the removal of x, y, z left Occ_O2, B2's x, z and the angles.
  EXPECT_EQ(store_names(), (std::vector<std::string>{"Occ_O2", "X_B2", "Z_B2", "Theta_Orient_Mol1",
                                                     "Phi_Orient_Mol1", "Chi_Orient_Mol1"}));
  // X_O2 followed X_O1, so fixing the reference frees the follower too. The same happens to Y_B2,
  // which is the 0 in the middle of the next check.
  EXPECT_EQ(f.c.Atm[1].X_Code[0], 0);
  EXPECT_EQ(f.c.Mol[1].Atom_Coor_Code[1], (Vec3<int>{2, 0, 3}));
  EXPECT_EQ(f.c.Mol[0].Orient_Code, (Vec3<int>{4, 5, 6}));
  EXPECT_EQ(Param_Owner[3], -1);
  // Two free atoms, five atoms of molecule 1, then the second atom of molecule 2.
  EXPECT_EQ(Param_Owner[1], 2 + 5 + 2);
  // The betas of O2 follow those of O1; a molecule atom has none.
  f.read({"VARY atoms bani O1", "EQUAL B11_O1 Bns_O2 0.5"});
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  // Bns names the six betas together, so a single EQUAL term ties them component by component, b11
  // to b11 up to b23 to b23, with the same factor. That makes six relations, which the count below
  // adds to the earlier two.
  EXPECT_EQ(f.c.Atm[1].U_Code, f.c.Atm[0].U_Code);
  EXPECT_EQ(f.c.Atm[1].U_Mult, (std::array<float, 6>{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(Constraint_Count, 2 + 6);
  f.read({"EQUAL B11_O1 Bns_A1"});
  EXPECT_EQ(RefCodes_Error_Text.trimmed(), "Option no valid");
  // "all" on a free atom sets its groups, then finds no molecule group to set.
  const int before = Refinable_Count;
  f.read({"VARY atoms all O2"});
  EXPECT_EQ(RefCodes_Error_Text.trimmed(), "Option Not defined");
  EXPECT_EQ(Refinable_Count, before + 3 + 1);  // x, y, z and B of O2; its occupancy and betas had codes
}

// One-component VARYs of a free atom's betas, one after the other, add only the
// component asked for and those its site ties to it (at 1/2,y,y of P m -3 m
// b33 follows b22 and b12 = b13 = 0, as cctbx 2022.9 adp_constraints gives).
TEST(RefCodesMolCrys, OneComponentVarysOfFreeAtomBetas) {
  // One atom on a given site and the components to vary, in that order. The expected codes are in
  // the order b11, b22, b33, b12, b13, b23, and their values show the order in which the
  // parameters were created.
  struct Case {
    const char* name;
    const char* group;
    Vec3<float> x;
    std::vector<int> members;  // code-name numbers: 6 B11_ .. 11 B23_
    std::array<int, 6> codes;
  };
  const Case cases[] = {
      {"P1_B11_then_B22", "P 1", {0.2f, 0.3f, 0.4f}, {6, 7}, {1, 2, 0, 0, 0, 0}},
      {"halfyy_B11_B23_then_B22", "P m -3 m", {0.5f, 0.25f, 0.25f}, {6, 11, 7}, {1, 3, 3, 0, 0, 2}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    Reset_RefCodes();
    Molecular_Crystal_Type c;
    c.N_Free = 1;
    c.Atm.resize(1);
    atoms::Init_Atom_Record(c.Atm[0]);
    c.Atm[0].Lab = "A1";
    c.Atm[0].X = t.x;
    symmetry::Set_SpaceGroup(t.group, c.SpG);
    Allocate_Refinable_Vectors(8);
    Init_Refinement_Codes(c);
    for (int nb : t.members) {
      // Group 0 means that a single field is chosen by its code-name number nb. The last argument
      // of -1 says that no molecule is meant, so atom 1 is the free atom.
      Set_Code_MolCrys(0, "var", 1, nb, 0, 0, 0, 0, c, -1);
      ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
    }
    EXPECT_EQ(c.Atm[0].U_Code, t.codes);
    // One new parameter for each call: a component tied by the site shares its partner's parameter
    // instead of adding its own.
    EXPECT_EQ(Refinable_Count, static_cast<int>(t.members.size()));
  }
}

TEST(RefCodesMolCrys, FirstErrorOfTheReadingIsKept) {
  Crystal_Fixture f;
  // The first line fails because no centre has been varied yet, but the reading goes on. The third
  // line ties Occ_B1 to Occ_A1, so the fourth finds B1 already coded and adds Occ_B2 alone: five
  // parameters plus one.
  f.read({"EQUAL Xc_MOL1 Xc_MOL2", "VARY MOL1 occ", "EQUAL Occ_A1 Occ_B1", "VARY MOL2 occ"});
  EXPECT_TRUE(RefCodes_Error);
  EXPECT_EQ(RefCodes_Error_Text.trimmed(), "No refinable parameter was selected for Xc_MOL1");
  EXPECT_EQ(Constraint_Count, 1);
  EXPECT_EQ(Refinable_Count, 5 + 1);
}

// Site symmetry of a molecule atom works on its fractional position whatever
// the molecule's own coordinates: Z-matrix and fractional molecules of one
// crystal get the same ties.
TEST(RefCodesMolCrys, SitesOfMoleculeAtomsInAnyCoordinates) {
  Molecular_Crystal_Type c;
  symmetry::Set_SpaceGroup("P 4/m m m", c.SpG);
  cell::Set_Unit_Cell({10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, c.Cell);
  Molecule_Type frac = make_molecule({{"A", {0.1f, 0.1f, 0.0f}}, {"B", {0.25f, 0.1f, 0.0f}},
                                      {"C", {0.25f, 0.25f, 0.12f}}});
  frac.XCentre = {};
  frac.Orient = {};
  Molecule_Type zmat;
  // The error flag is global, so it is cleared before the conversion; the check that follows then
  // speaks for this conversion alone.
  molecule_record::Clear_Error_Molecules();
  molecules::Fractional_to_Zmatrix(frac, c.Cell, zmat);
  ASSERT_FALSE(molecule_record::Molecules_Error) << molecule_record::Molecules_Error_Text.trimmed();
  // The prefix keeps the atom labels of the two molecules apart, so their parameter names differ
  // as well. It must be added before the molecule is copied into the crystal.
  for (std::size_t i = 0; i < zmat.Atom_Label.size(); ++i) zmat.Atom_Label[i] = "Z" + std::string(zmat.Atom_Label[i].trimmed());
  c.N_Mol = 2;
  // The vector holds copies. The reading codes those, so the checks below look at c.Mol and not at
  // frac or zmat.
  c.Mol = {frac, zmat};
  Init_Refinement_Codes(c);
  Allocate_Refinable_Vectors(12);
  const auto lines = make_lines({"VARY MOL xyz"});
  Read_RefCodes_MolCrys(lines, 1, 1, c);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  // In each molecule A has one free parameter (y = x, z fixed), B has two (x and y) and C two (y =
  // x, and z), so ten in total.
  EXPECT_EQ(Refinable_Count, 2 * (1 + 2 + 2));
  // Turns an atom's codes into a form that does not depend on parameter numbers: 0 for a fixed
  // coordinate, otherwise the position, from 1, of the first coordinate with the same code. Codes
  // {4, 4, 5} become {1, 1, 3}. Atoms of different molecules can be compared this way although
  // their codes differ.
  auto pattern = [](const Molecule_Type& m, std::string_view lab) {
    for (std::size_t i = 0; i < m.Atom_Label.size(); ++i)
      if (m.Atom_Label[i].trimmed() == lab) {
        Vec3<int> t{};
        for (int k = 0; k < 3; ++k)
          for (int j = 0; j <= k && m.Atom_Coor_Code[i][k] != 0; ++j)
            if (m.Atom_Coor_Code[i][j] == m.Atom_Coor_Code[i][k]) {
              t[k] = j + 1;
              break;
            }
        return t;
      }
    // No tie pattern contains -1, so an unknown label fails the comparisons with the written
    // patterns.
    return Vec3<int>{-1, -1, -1};
  };
  EXPECT_EQ(pattern(c.Mol[0], "A"), (Vec3<int>{1, 1, 0}));
  EXPECT_EQ(pattern(c.Mol[0], "B"), (Vec3<int>{1, 2, 0}));
  EXPECT_EQ(pattern(c.Mol[0], "C"), (Vec3<int>{1, 1, 3}));
  for (const char* lab : {"A", "B", "C"}) {
    SCOPED_TRACE(lab);
    EXPECT_EQ(pattern(c.Mol[1], "Z" + std::string(lab)), pattern(c.Mol[0], lab));
  }
}

// A molecule of an attached crystal read on its own: each code moves once.
TEST(RefCodesMolCrys, MoleculeOfAnAttachedCrystalIsRenumberedOnce) {
  Crystal_Fixture f;
  f.read({"VARY MOL2 occ", "VARY MOL3 occ C1"});
  ASSERT_EQ(store_names(), (std::vector<std::string>{"Occ_B1", "Occ_B2", "Occ_C1"}));
  // Once the crystal is attached, removing a parameter through a molecule read on its own also
  // corrects the codes elsewhere in the crystal. Molecule 2 is then reachable twice, as the
  // argument and as part of the crystal.
  Attach_Codes(f.c);
  const auto g = make_group("P 1");
  Read_RefCodes_Molecule(make_lines({"FIX occ B1"}), 1, 1, f.c.Mol[1], g);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  EXPECT_EQ(store_names(), (std::vector<std::string>{"Occ_B2", "Occ_C1"}));
  // Occ_B2 goes from 2 to 1 and Occ_C1 from 3 to 2. A second shift would turn B2's code into 0,
  // which means fixed.
  EXPECT_EQ(f.c.Mol[1].Atom_Occ_Code, (std::vector<int>{0, 1}));
  EXPECT_EQ(f.c.Mol[2].Atom_Occ_Code[0], 2);
  // And the crystal removing a parameter while the molecule is attached too.
  Attach_Codes(f.c.Mol[2]);
  f.read({"FIX MOL2 occ B2"});
  EXPECT_EQ(store_names(), (std::vector<std::string>{"Occ_C1"}));
  EXPECT_EQ(f.c.Mol[2].Atom_Occ_Code[0], 1);
  // The attachments stay in force after the readings, so they are ended while the crystal they
  // refer to still exists.
  Detach_All_Codes();
}

// ---------------------------------------------------------------------------
// One molecule
// ---------------------------------------------------------------------------

struct Molecule_Fixture {
  Molecule_Type m = make_molecule({{"C1", {0.1f, 0.2f, 0.3f}}, {"C2", {0.2f, 0.2f, 0.3f}}, {"N1", {0.2f, 0.3f, 0.3f}},
                                   {"C_1", {0.3f, 0.3f, 0.4f}}, {"Carbon7", {0.4f, 0.3f, 0.4f}}});
  symmetry::SpaceGroup_Type g = make_group("P 1");
  // Sixteen places hold the largest case, x, y and z of five atoms, which is fifteen parameters.
  Molecule_Fixture() { Allocate_Refinable_Vectors(16); }
  // The cases keep their lines in a vector, which make_lines does not take here, so the file is
  // filled by hand: lines are padded to the fixed file width, and Nlines has to be set because
  // adding lines does not change it.
  void read(const std::vector<std::string_view>& lines) {
    auto f = make_lines({});
    for (auto l : lines) f.Line.push_back(textio::padded(l, structure_io::kFileLineLength));
    f.Nlines = static_cast<int>(f.Line.size());
    Read_RefCodes_Molecule(f, 1, f.Nlines, m, g);
  }
};

// One reading of several lines and its expected outcome. The names are compared even when an error
// is expected, which shows how far the reading got. check is optional and receives the molecule
// after the reading; parameter values are looked up in the global store.
struct Molecule_Case {
  const char* name;
  std::vector<std::string_view> lines;
  std::string error;
  std::vector<std::string> names;
  int constraints = 0;
  std::function<void(const Molecule_Type&)> check = nullptr;
};

std::ostream& operator<<(std::ostream& os, const Molecule_Case& c) { return os << c.name; }

// Checks the stored limits of parameter n, counted from 1 like the codes, so n must be at least 1.
// The three bounds are lower limit, upper limit and step. The trace adds the parameter's name to a
// failure.
void param_is(int n, float low, float high, float step, int cond, int owner) {
  SCOPED_TRACE(::testing::Message() << "parameter " << n << " " << Param_Name[static_cast<std::size_t>(n - 1)].trimmed());
  const auto k = static_cast<std::size_t>(n - 1);
  EXPECT_FLOAT_EQ(Param_Bounds[k][0], low);
  EXPECT_FLOAT_EQ(Param_Bounds[k][1], high);
  EXPECT_FLOAT_EQ(Param_Bounds[k][2], step);
  EXPECT_EQ(Param_Condition[k], cond);
  EXPECT_EQ(Param_Owner[k], owner);
}

// Errors differ in what follows them: after the refused bani line the later VARY is not carried
// out, while after a failed EQUAL the next VARY still is. A fifth number is ignored when a label
// stands before the numbers but is an error without one. A single number sets both bounds.
const Molecule_Case kMoleculeCases[] = {
    {"XyzAloneEveryAtom", {"VARY xyz"}, "",
     {"X_C1", "Y_C1", "Z_C1", "X_C2", "Y_C2", "Z_C2", "X_N1", "Y_N1", "Z_N1", "X_C_1", "Y_C_1", "Z_C_1", "X_Carbon7",
      "Y_Carbon7", "Z_Carbon7"}},
    {"CentreAloneOnce", {"VARY cent"}, "", {"Xc_Mol", "Yc_Mol", "Zc_Mol"}, 0,
     [](const Molecule_Type&) {
       // Five atoms are selected, but the centre exists once and gives three parameters. Their
       // owner is 0, since they belong to no atom and the molecule has no number in a crystal.
       param_is(1, 0, 0, 0, 0, 0);
       EXPECT_FLOAT_EQ(Param_Value[1], 0.25f);
     }},
    {"OrientationWithItsCondition", {"VARY orie 0 360 1 2"}, "", {"Theta_Mol", "Phi_Mol", "Chi_Mol"}, 0,
     [](const Molecule_Type&) { param_is(3, 0, 360, 1, 2, 0); }},
    {"OneNumberBothBounds", {"VARY occ C1 0.2"}, "", {"Occ_C1"}, 0,
     [](const Molecule_Type&) { param_is(1, 0.2f, 0.2f, 0, 0, 1); }},
    {"FourNumbersAndAFifthIgnored", {"VARY occ C1 0.2 1.0 0.01 2 7"}, "", {"Occ_C1"}, 0,
     [](const Molecule_Type&) { param_is(1, 0.2f, 1.0f, 0.01f, 2, 1); }},
    {"NumbersForEveryAtom", {"VARY occ 0.2 1.0"}, "", {"Occ_C1", "Occ_C2", "Occ_N1", "Occ_C_1", "Occ_Carbon7"}, 0,
     [](const Molecule_Type&) { param_is(5, 0.2f, 1.0f, 0, 0, 5); }},
    {"FiveNumbers", {"VARY occ 1 2 3 4 5"}, "Only numbers in 1 2 3 4 5", {}},
    {"CentreByCodeName", {"VARY Xc_C1"}, "", {"Xc_Mol"}},
    {"CentreByCodeNameNeedsAnAtom", {"VARY Xc_ZZ"}, " Atom label not found for Xc_ZZ", {}},
    {"KeyWinsOverCodeName", {"VARY xyz B_C1"}, "", {"X_C1", "Y_C1", "Z_C1"}},
    {"AllNamesAndConditions", {"VARY cent", "VARY all C1 0 1 0.1 3"}, "",
     {"Xc_Mol", "Yc_Mol", "Zc_Mol", "X_C1", "Y_C1", "Z_C1", "Occ_C1", "B_C1", "Theta_Orient_Mol", "Phi_Orient_Mol",
      "Chi_Orient_Mol"},
     0,
     [](const Molecule_Type&) {
       // The centre already has parameters 1 to 3, so "all" adds none for it and starts with X_C1
       // as 4. B_C1 is 8 and the first angle 9.
       param_is(4, 0, 1, 0.1f, 3, 1);
       param_is(8, 0, 1, 0.1f, 3, 1);
       param_is(9, 0, 1, 0.1f, 0, 0);  // the orientation of "all" takes condition 0
     }},
    {"AllNamesTheCentreEntre", {"VARY all N1"}, "",
     {"X_N1", "Y_N1", "Z_N1", "Occ_N1", "B_N1", "Xc_entre_Mol", "Yc_entre_Mol", "Zc_entre_Mol", "Theta_Orient_Mol",
      "Phi_Orient_Mol", "Chi_Orient_Mol"}},
    {"VaryTwiceFixRenumbers", {"VARY occ C1 C2", "VARY occ C1", "FIX occ C1"}, "", {"Occ_C2"}, 0,
     [](const Molecule_Type& m) {
       // The second VARY of C1 adds nothing. FIX removes parameter 1, and Occ_C2 moves from 2 to
       // 1.
       EXPECT_EQ(m.Atom_Occ_Code[0], 0);
       EXPECT_EQ(m.Atom_Occ_Code[1], 1);
     }},
    {"TherAccepted", {"VARY ther C1", "FIX ther"}, "", {}},
    {"TlsLabelRefused", {"VARY Th_L_C1"}, "Code-name not found for Th_L_C1", {}},
    {"BetaWithoutKeyRefused", {"VARY B11_C1"}, "Option not defined", {}},
    {"UnderscoreLabelNeedsCodeName", {"VARY X_C_1 C_1"}, "Code-name not found for C_1", {"X_C_1"}},
    {"LongLabelNeverFound", {"VARY occ Carbon7"}, " Atom label not found for Carbon7", {}},
    {"LabelsIgnoreCase", {"vary OCC c2 n1"}, "", {"Occ_C2", "Occ_N1"}},
    {"BaniIsAnErrorNamingTheLine", {"VARY occ C1", "VARY bani C1", "VARY occ C2"},
     "A molecule has no anisotropic parameters, line 2: VARY bani C1", {"Occ_C1"}},
    {"IndentedCodeLineIsAnError", {"VARY occ C1", " VARY occ C2"}, "Code line 2 starts with a blank: VARY occ C2",
     {"Occ_C1"}},
    {"IndentedOtherLineIgnored", {"  MOLE C1", "VARY occ C2"}, "", {"Occ_C2"}},
    {"EqualWithAndWithoutFactor", {"VARY xyz C1 C2 N1", "EQUAL X_C1 X_C2 0.5 Y_N1"}, "",
     {"X_C1", "Y_C1", "Z_C1", "Y_C2", "Z_C2", "X_N1", "Z_N1"}, 2,
     [](const Molecule_Type& m) {
       // Of the nine parameters, X_C2 (4) and Y_N1 (8) are dropped in favour of parameter 1. A
       // term without a number after it takes the factor 1.
       EXPECT_EQ(m.Atom_Coor_Code[1][0], 1);
       EXPECT_FLOAT_EQ(m.Atom_Coor_Mult[1][0], 0.5f);
       EXPECT_EQ(m.Atom_Coor_Code[2][1], 1);
       EXPECT_FLOAT_EQ(m.Atom_Coor_Mult[2][1], 1.0f);
     }},
    {"EqualTermBelowTheReference", {"VARY occ C2 C1", "EQUAL Occ_C1 Occ_C2 2"}, "", {"Occ_C1"}, 1,
     [](const Molecule_Type& m) {
       // With Occ_C2 as parameter 1 and Occ_C1 as 2, tying C2 removes a number below the
       // reference. The reference itself drops to 1, and the term has to receive that new number,
       // not the 2 found at the start.
       EXPECT_EQ(m.Atom_Occ_Code[0], 1);
       EXPECT_EQ(m.Atom_Occ_Code[1], 1);
       EXPECT_FLOAT_EQ(m.Atom_Occ_Mult[1], 2.0f);
     }},
    {"EqualTermAlreadyShared", {"VARY occ C1 C2", "EQUAL Occ_C1 Occ_C2", "EQUAL Occ_C1 Occ_C2 -1"}, "", {"Occ_C1"},
     1, [](const Molecule_Type& m) {
       // C2 already shares parameter 1 when the second EQUAL comes. Removing "its" parameter would
       // free the reference as well, so just the factor changes and the relation is counted once.
       EXPECT_EQ(m.Atom_Occ_Code[1], 1);
       EXPECT_FLOAT_EQ(m.Atom_Occ_Mult[1], -1.0f);
     }},
    {"EqualOfOrientationAnyLabel", {"VARY orie", "EQUAL Theta_C1 Chi_QQ"}, "", {"Theta_Mol", "Phi_Mol"}, 1,
     [](const Molecule_Type& m) { EXPECT_EQ(m.Orient_Code, (Vec3<int>{1, 2, 1})); }},
    {"EqualOfCentreWithFactor", {"VARY cent", "EQUAL Xc_C1 Zc_C2 2.0"}, "", {"Xc_Mol", "Yc_Mol"}, 1,
     [](const Molecule_Type& m) { EXPECT_FLOAT_EQ(m.XCentre_Mult[2], 2.0f); }},
    {"EqualOneWord", {"EQUAL X_C1"}, "EQUAL keyword needs two labels: X_C1", {}},
    {"EqualBeforeVary", {"EQUAL X_C1 X_C2"}, "No refinable parameter was selected for X_C1", {}},
    {"EqualBetaRefused", {"VARY occ C1", "EQUAL B11_C1 X_C2"}, "Incompatible Code-name for parameter name: B11_C1",
     {"Occ_C1"}},
    {"EqualAtomMissing", {"VARY occ C1", "EQUAL Occ_C1 Occ_ZZ"}, "Incompatible relation: Occ_ZZ", {"Occ_C1"}},
    {"EqualErrorStaysTheFirst", {"EQUAL X_C1 X_C2", "VARY occ C1"}, "No refinable parameter was selected for X_C1",
     {"Occ_C1"}},
};

class RefCodesMoleculeCases : public ::testing::TestWithParam<Molecule_Case> {};

TEST_P(RefCodesMoleculeCases, Reading) {
  const Molecule_Case& c = GetParam();
  Molecule_Fixture f;
  f.read(c.lines);
  EXPECT_EQ(std::string(RefCodes_Error_Text.trimmed()), c.error);
  // The flag and the text have to agree: a message without the flag, or the flag without a
  // message, fails here.
  EXPECT_EQ(RefCodes_Error, !c.error.empty());
  EXPECT_EQ(store_names(), c.names);
  EXPECT_EQ(Constraint_Count, c.constraints);
  // A case without a check leaves the function empty, and calling an empty std::function throws.
  if (c.check) c.check(f.m);
}

INSTANTIATE_TEST_SUITE_P(Table, RefCodesMoleculeCases, ::testing::ValuesIn(kMoleculeCases),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

// Per atom label: for each coordinate 0 (fixed) or the number of the first
// coordinate of the atom it shares a code with, and the multipliers.
std::map<std::string, std::pair<Vec3<int>, Vec3<float>>> tie_pattern(const Molecule_Type& m) {
  // Keyed by label, so two molecules with the same labels can be compared as whole maps. Labels
  // must be unique within a molecule, or the later atom would replace the earlier one.
  std::map<std::string, std::pair<Vec3<int>, Vec3<float>>> p;
  for (std::size_t i = 0; i < m.Atom_Label.size(); ++i) {
    Vec3<int> t{};
    for (int k = 0; k < 3; ++k) {
      const int c = m.Atom_Coor_Code[i][k];
      if (c == 0) continue;
      // The search runs up to and including k itself, so a coded coordinate that shares with none
      // before it gets its own number.
      for (int j = 0; j <= k; ++j)
        if (m.Atom_Coor_Code[i][j] == c) {
          t[k] = j + 1;
          break;
        }
    }
    Vec3<float> mult{};
    // The multiplier of a fixed coordinate has no meaning and is set to 0, so a leftover value
    // cannot make two equal patterns differ.
    for (int k = 0; k < 3; ++k) mult[k] = m.Atom_Coor_Code[i][k] != 0 ? m.Atom_Coor_Mult[i][k] : 0.0f;
    p[std::string(m.Atom_Label[i].trimmed())] = {t, mult};
  }
  return p;
}

TEST(RefCodesMolecule, ZmatrixMoleculeOnSpecialPositionsTiesAsFractional) {
  // P 4/m m m: A on the diagonal mirror and z = 0 (y = x, z fixed), B on z = 0,
  // C on the diagonal mirror (y = x), D on x = 0.
  const auto g = make_group("P 4/m m m");
  cell::Cell_Type cell;
  cell::Set_Unit_Cell({10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, cell);
  Molecule_Type frac = make_molecule({{"A", {0.1f, 0.1f, 0.0f}}, {"B", {0.25f, 0.1f, 0.0f}},
                                      {"C", {0.25f, 0.25f, 0.12f}}, {"D", {0.0f, 0.1f, 0.1f}}});
  frac.XCentre = {0.0f, 0.0f, 0.0f};
  frac.Orient = {0.0f, 0.0f, 0.0f};
  Molecule_Type zmat;
  molecule_record::Clear_Error_Molecules();
  molecules::Fractional_to_Zmatrix(frac, cell, zmat);
  ASSERT_FALSE(molecule_record::Molecules_Error) << molecule_record::Molecules_Error_Text.trimmed();
  // Makes sure the conversion really produced a Z-matrix molecule; otherwise the comparison below
  // would set fractional coordinates against fractional ones.
  ASSERT_EQ(zmat.Coordinates_Type, "Z");
  Init_Refinement_Codes(frac);
  Init_Refinement_Codes(zmat);

  const auto lines = make_lines({"VARY xyz"});
  Allocate_Refinable_Vectors(12);
  // The cell is an optional last argument, passed as a pointer. Both readings get it, so they
  // differ in the molecule's coordinates and nothing else.
  Read_RefCodes_Molecule(lines, 1, 1, frac, g, &cell);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  // Count and pattern are kept here because the store is cleared before the Z-matrix molecule is
  // read.
  const int n_frac = Refinable_Count;
  const auto expected = tie_pattern(frac);
  EXPECT_EQ(expected.at("A").first, (Vec3<int>{1, 1, 0}));
  EXPECT_EQ(expected.at("B").first, (Vec3<int>{1, 2, 0}));
  EXPECT_EQ(expected.at("C").first, (Vec3<int>{1, 1, 3}));
  EXPECT_EQ(expected.at("D").first, (Vec3<int>{0, 2, 3}));
  EXPECT_EQ(n_frac, 1 + 2 + 2 + 2);

  Reset_RefCodes();
  Allocate_Refinable_Vectors(12);
  Read_RefCodes_Molecule(lines, 1, 1, zmat, g, &cell);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  EXPECT_EQ(Refinable_Count, n_frac);
  // Compares which coordinates are tied and with what multipliers. The coordinate values
  // themselves differ between the two descriptions.
  EXPECT_EQ(tie_pattern(zmat), expected);
  // The values of the new parameters are the molecule's own coordinates.
  for (std::size_t i = 0; i < zmat.Atom_Label.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      // Looks at the coordinate that gave the parameter its name, for instance X_ followed by the
      // label. A follower, such as the second coordinate of A, has the same code but its own
      // Z-matrix value, so it is passed over.
      const int c = zmat.Atom_Coor_Code[i][k];
      if (c != 0 && zmat.Atom_Coor_Mult[i][k] == 1.0f && Param_Name[static_cast<std::size_t>(c - 1)].trimmed() ==
                                                             std::string(Atom_Code_Names[static_cast<std::size_t>(k)]) +
                                                                 std::string(zmat.Atom_Label[i].trimmed())) {
        EXPECT_FLOAT_EQ(Param_Value[static_cast<std::size_t>(c - 1)], zmat.Atom_Coor[i][k]);
      }
    }

  // Without the cell a Z-matrix molecule has no fractional position to work on.
  Reset_RefCodes();
  // Clears the codes left by the reading above, so that the VARY has to work out the sites again
  // and meets the missing cell.
  Init_Refinement_Codes(zmat);
  Read_RefCodes_Molecule(lines, 1, 1, zmat, g);
  EXPECT_TRUE(RefCodes_Error);
  EXPECT_TRUE(RefCodes_Error_Text.trimmed().starts_with("The site of "));
}

// ---------------------------------------------------------------------------
// Reports
// ---------------------------------------------------------------------------

// Checked by hand against the column layout of the reports.
constexpr std::string_view kMolCrysReport = R"( 
 =>  Refinable Parameters:     8
 
    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   Multiplier    N.Atom
 ===========================================================================================================================
    X_O1         1        X_O1          0.1000        0.0000        1.0000        0.0000         0         1.000        1
    Y_O1         2        Y_O1          0.2000        0.0000        1.0000        0.0000         0         1.000        1
    Y_O2         1        X_O1          0.1000        0.0000        1.0000        0.0000         0        -1.000        1
    Occ_A1       3        Occ_A1        1.0000        0.5000        1.0000        0.0100         0         1.000        3
 
    Xc_entre     4        Xc_entre_Mol  0.5000        0.0000        0.0000        0.0000         0         1.000       -1
    Yc_entre     4        Xc_entre_Mol  0.5000        0.0000        0.0000        0.0000         0         2.000       -1
    Theta_Orien  5        Theta_Orient 10.0000        0.0000        0.0000        0.0000         0         1.000       -1
    Th_T_        6        P6            0.0000        0.0000        0.0000        0.0000         0         1.000        0
    Th_L_        7        P7            0.0000        0.0000        0.0000        0.0000         0         1.000        0
    Th_S_        8        P8            0.0000        0.0000        0.0000        0.0000         0         1.000        0
 
    Xc_entre     4        Xc_entre_Mol  0.5000        0.0000        0.0000        0.0000         0         1.000       -1
 
 => Constraints relations:     3
 
       N.Constr     Name      Father    Factor
    =============================================
           1        Y_O2      X_O1     -1.0000
           2        Xc_entre  Xc_entre  1.0000
           3        Yc_entre  Xc_entre  2.0000
)";

TEST(RefCodesReports, MolecularCrystalReport) {
  Molecular_Crystal_Type c;
  c.N_Free = 2;
  c.Atm.resize(2);
  c.Atm[0].Lab = "O1";
  c.Atm[0].X = {0.1f, 0.2f, 0.3f};
  c.Atm[1].Lab = "O2";
  c.N_Mol = 2;
  // The second molecule has no atoms. Its centre can still follow that of the first, which gives
  // the separate Xc_entre row in the report.
  c.Mol = {make_molecule({{"A1", {0.1f, 0.2f, 0.3f}}}), make_molecule({})};
  symmetry::Set_SpaceGroup("P 1", c.SpG);
  // Eight places are used up exactly: five parameters from the lines and the three TLS ones
  // registered by hand.
  Allocate_Refinable_Vectors(8);
  // O1 gets three parameters and loses Z_O1, leaving 1 and 2; Occ_A1 becomes 3, the centre's x 4
  // and the first angle 5. The terms of the EQUAL lines had no parameters of their own, so they
  // add rows to the report but no numbers.
  const auto lines = make_lines({"VARY atoms xyz O1 0 1", "FIX atoms Z_O1", "EQUAL X_O1 Y_O2 -1",
                                 "VARY MOL1 occ A1 0.5 1.0 0.01", "VARY MOL1 Xc_A1 Theta_A1",
                                 "EQUAL Xc_MOL1 Yc_MOL1 2.0 Xc_MOL2 1.0"});
  Read_RefCodes_MolCrys(lines, 1, lines.Nlines, c);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  // The codes 6 to 8 written below are right only if exactly five parameters exist now, so a
  // different count stops the test.
  ASSERT_EQ(Refinable_Count, 5);
  // One parameter of each TLS tensor, as a record reader would leave them.
  const char* tls[] = {"P6", "P7", "P8"};
  for (const char* name : tls) {
    ASSERT_TRUE(detail::register_parameter(0.0f, "", name, 0, 0, 0, 0, 0));
  }
  // The codes are set directly in the records, one element in each tensor, and have to match the
  // order of registration. Each needs its multiplier too, since the report prints it.
  c.Mol[0].T_TLS_Code[2] = 6;
  c.Mol[0].T_TLS_Mult[2] = 1.0f;
  c.Mol[0].L_TLS_Code[0] = 7;
  c.Mol[0].L_TLS_Mult[0] = 1.0f;
  c.Mol[0].S_TLS_Code[1][2] = 8;
  c.Mol[0].S_TLS_Mult[1][2] = 1.0f;
  std::ostringstream os;
  Write_Refinable_MolCrys(c, &os);
  // The whole text is compared, so column widths, blank lines and the order of the rows are fixed
  // by this test.
  EXPECT_EQ(os.str(), kMolCrysReport);
  // Nothing refined and no relations: nothing at all.
  Reset_RefCodes();
  std::ostringstream none;
  // The store has been cleared, but c was not handed to that call. The empty output shows that the
  // report goes by the counts of parameters and relations.
  Write_Refinable_MolCrys(c, &none);
  EXPECT_EQ(none.str(), "");
}

// The raw string is compared character by character. It begins with a blank before the first line
// break, and its empty-looking lines hold a blank as well, so an editor that strips trailing
// blanks would break the test. A follower's row shows the name, value and bounds of the parameter
// it follows, with its own multiplier.
constexpr std::string_view kMoleculeReport = R"( 
 => Refinable Parameters:     4
 
 
    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   Multiplier    N.Atom
 ===========================================================================================================================
    Occ_C1       1        Occ_C1        1.0000        0.0000        0.0000        0.0000         0         1.000        1
    Occ_C2       1        Occ_C1        1.0000        0.0000        0.0000        0.0000         0         0.500        1
 
    Xc_entre     2        Xc_Mol        0.5000        0.0000        0.0000        0.0000         0         1.000        0
    Yc_entre     3        Yc_Mol        0.2500        0.0000        0.0000        0.0000         0         1.000        0
    Zc_entre     2        Xc_Mol        0.5000        0.0000        0.0000        0.0000         0         1.000        0
    Phi_Orient   4        Phi_Mol      20.0000        0.0000        0.0000        0.0000         0         1.000        0
 
 => Constraints relations:     2
 
       N.Constr     Name      Father    Factor
    =============================================
           1        Occ_C2    Occ_C1    0.5000
           2        Xc_entre  Xc_Mol    1.0000
           3        Zc_entre  Xc_Mol    1.0000
)";

TEST(RefCodesReports, MoleculeReport) {
  Molecule_Fixture f;
  // Occ_C2 gives up parameter 2, the centre then takes 2 to 4, and Zc gives up 4, which Phi takes.
  // Four parameters remain. The values 0.5, 0.25 and 20 in the report are the centre and angle set
  // by make_molecule.
  f.read({"VARY occ C1 C2", "EQUAL Occ_C1 Occ_C2 0.5", "VARY cent", "EQUAL Xc_C1 Zc_C1", "VARY Phi_C1"});
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  std::ostringstream os;
  Write_Refinable_Molecule(f.m, &os);
  EXPECT_EQ(os.str(), kMoleculeReport);
}

}  // namespace
}  // namespace tavelox::refcodes::test
