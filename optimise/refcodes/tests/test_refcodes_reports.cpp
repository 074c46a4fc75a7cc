// Parameter vector to atoms (identities of values and shifts, tied fields,
// standard deviations, the code check) and the fixed-column reports: a golden
// listing of a four-atom structure and the restraint-cost table.
#include <cmath>
#include <fstream>
#include <sstream>

#include "spacegroups/symmetry_optext.h"

#include "optimise/refcodes/tests/test_refcodes_support.h"

namespace tavelox::refcodes::test {
namespace {

// Four atoms of P 1 21/c 1 with codes, an EQUAL relation and one restraint of each kind.
struct Four_Atoms {
  // Labels, order and values are those of the golden listing; a change here changes the expected
  // text and the numbers of the atoms in it.
  atoms::Atom_List_Type list = make_atoms({{"Fe1", {0.1f, 0.2f, 0.3f}, 0.5f, 1.0f},
                                           {"O1", {0.3f, 0.25f, 0.1f}, 0.7f, 0.5f},
                                           {"O2", {0.6f, 0.4f, 0.2f}, 0.9f, 0.25f},
                                           {"C1", {0.8f, 0.1f, 0.7f}, 1.1f, 1.0f}});
  symmetry::SpaceGroup_Type g = make_group("P 1 21/c 1");

  Four_Atoms() {
    // Eleven places for each of the four atoms.
    Allocate_Refinable_Vectors(44);
    // VARY lines stand before EQUAL because the relation ties Occ_O2 to the parameter that Occ_O1
    // has got by then. Numbers after several labels belong to the last: 0.2 and 3.0 bound B_C1 and
    // leave B_O2 at zeros. The factor agrees with the starting occupancies, 0.5 x 0.5 = 0.25.
    const auto lines = make_lines({"VARY xyz Fe1 0.0 1.0 0.01", "VARY occ O1 0.1 1.0 0.02 1", "VARY BISO O2 C1 0.2 3.0",
                                   "EQUAL Occ_O1 Occ_O2 0.5", "DFIX 2.0 0.01 Fe1 O1_2.554",
                                   "AFIX 109.5 O1 Fe1 O2_3.655", "TFIX 60 Fe1 O1 O2 C1"});
    // Capacities are counted and old codes cleared before the reading, since the reading fills the
    // lists and gives the codes.
    Allocate_Restraints_Lists(lines);
    Init_Refinement_Codes(&list);
    Read_RefCodes_Atoms(lines, 1, lines.Nlines, list, g);
    // EXPECT is used because a fatal ASSERT returns from its function, which googletest does not
    // allow in a constructor.
    EXPECT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  }
};

// Checked by hand against the column layout of the reports.
constexpr std::string_view kFourAtomsListing = R"( 
 => Refinable Parameters:     6
 
    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   Multiplier    N.Atom
 ===========================================================================================================================
    X_Fe1        1        X_Fe1         0.1000        0.0000        1.0000        0.0100         0         1.000        1
    Y_Fe1        2        Y_Fe1         0.2000        0.0000        1.0000        0.0100         0         1.000        1
    Z_Fe1        3        Z_Fe1         0.3000        0.0000        1.0000        0.0100         0         1.000        1
    Occ_O1       4        Occ_O1        0.5000        0.1000        1.0000        0.0200         1         1.000        2
    Occ_O2       4        Occ_O1        0.5000        0.1000        1.0000        0.0200         1         0.500        2
    B_O2         5        B_O2          0.9000        0.0000        0.0000        0.0000         0         1.000        3
    B_C1         6        B_C1          1.1000        0.2000        3.0000        0.0000         0         1.000        4
 
 => Constraints relations:     1
 
       N.Constr     Name      Father    Factor
    =============================================
           1        Occ_O2    Occ_O1    0.5000
 
 => Distance Restraints relations:     1
 
   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op
 ===============================================================
      1     2.0000     0.010     Fe1      O1: -x,y+1/2,-z-1/2
 
 => Angle Restraints relations:     1
 
   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op              Angle   Sigma
 ==============================================================================================
      1     O1       Fe1:                        O2: -x+1,-y,-z               109.5000    0.2000
 
 => Torsion Angle Restraints relations:     1
 
   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op      Atom4: Symmetry_Op              Angle   Sigma
 ======================================================================================================================
      1     Fe1          O1:                     O2:                     C1:                           60.0000    0.5000
)";

TEST(RefCodesReports, GoldenListingOfFourAtoms) {
  Four_Atoms s;
  std::ostringstream os;
  Write_Refinable_Parameters(s.list, s.g, &os);
  EXPECT_EQ(os.str(), kFourAtomsListing);
  // Nothing to report: nothing written.
  Reset_RefCodes();
  // One stream serves the three writers, so a heading from any of them would show.
  std::ostringstream empty;
  Write_Refinable_Parameters(s.list, s.g, &empty);
  Write_Refinable_List(&empty);
  Write_Restraints_Costs(s.list, &empty);
  EXPECT_EQ(empty.str(), "");
}

TEST(RefCodesReports, RefinableListAndWideNumbers) {
  Four_Atoms s;
  Param_Value[0] = 123456.0f;  // too wide for f8.4, not for f14.5
  std::ostringstream os;
  Write_Refinable_List(&os);
  std::istringstream in(os.str());
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  // Three heading lines and one line for each of the six parameters.
  ASSERT_EQ(lines.size(), 3u + 6u);
  EXPECT_EQ(lines[1], " => Number of Refinable Parameters:     6");
  EXPECT_EQ(lines[3], "     1     X_Fe1                 123456.00000       0.00000       1.00000       0.01000   0     1");
  std::ostringstream table;
  Write_Refinable_Parameters(s.list, s.g, &table);
  // f8.4 would need eleven characters for 123456.0000, so the column is filled with eight stars;
  // the list above has fourteen and prints the number.
  EXPECT_NE(table.str().find("X_Fe1        1        X_Fe1       ********"), std::string::npos) << table.str();
}

TEST(RefCodesReports, OperatorsOfSymmetryCodesAgreeWithGemmi) {
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/refcodes_operators.tsv");
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("group", 0) == 0) continue;
    std::istringstream f(line);
    std::string hm, code, shift, ops;
    std::getline(f, hm, '\t');
    std::getline(f, code, '\t');
    std::getline(f, shift, '\t');
    std::getline(f, ops, '\t');
    SCOPED_TRACE(hm + " " + code);
    Reset_RefCodes();
    auto list = make_atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.3f, 0.25f, 0.1f}}});
    const auto g = make_group(hm);
    // The symmetry code is glued to the second label, so the report has to print the operator that
    // the code stands for behind that label.
    Read_DFIX_Line("2.0 Fe1 O1" + code, list, &g);
    ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
    std::ostringstream os;
    Write_Refinable_Parameters(list, g, &os);
    const std::string out = os.str();
    const std::size_t p = out.find("O1: ");
    ASSERT_NE(p, std::string::npos) << out;
    // Takes the text behind the label and colon up to the end of the line; p + 4 steps over the
    // four characters of the search text.
    const std::string ours = out.substr(p + 4, out.find('\n', p) - p - 4);
    symmetry::Symmetry_Op_Type a;
    symmetry::Read_Symmetry_Op(ours, a);
    // Our operator n carries the rotation printed.
    const int n = std::stoi(code.substr(1, code.find('.') - 1));
    // The operator number is read between the underscore and the point, 2 in _2.554. A code
    // without a point works as well, because the length then runs past the end and is cut there.
    // Translations do not affect the rotation, so it is compared at once.
    EXPECT_EQ(a.Rot, g.Ops[static_cast<std::size_t>(n - 1)].Rot) << ours;
    // Less the code's translation it is an operator of gemmi's group.
    std::istringstream ts(shift);
    Vec3<float> t{};
    ts >> t[0] >> t[1] >> t[2];
    // For _2.554 the code's translation is 0, 0, -1; taking it off turns -x,y+1/2,-z-1/2 back into
    // -x,y+1/2,-z+1/2.
    for (int i = 0; i < 3; ++i) a.Trans[i] -= t[i];
    bool found = false;
    std::istringstream os2(ops);
    std::string op;
    while (std::getline(os2, op, ';')) {
      symmetry::Symmetry_Op_Type b;
      symmetry::Read_Symmetry_Op(op, b);
      // A match needs the same rotation and translations equal within 1e-5. They are not reduced
      // to one cell, so a difference of a whole lattice vector is no match.
      bool same = b.Rot == a.Rot;
      for (int i = 0; i < 3; ++i) same = same && std::fabs(b.Trans[i] - a.Trans[i]) < 1e-5f;
      found = found || same;
    }
    EXPECT_TRUE(found) << ours << " less (" << shift << ") is not an operator of the group";
    ++rows;
  }
  // The loop body is not entered when the table cannot be opened; the number of rows turns that
  // into a failure.
  EXPECT_EQ(rows, 10);
}

// ---------------------------------------------------------------------------
// Vector to atoms
// ---------------------------------------------------------------------------

TEST(RefCodesReports, ValuesShiftsAndStandardDeviations) {
  auto list = make_atoms({{"A1", {0.1f, 0.2f, 0.3f}}, {"A2", {0.4f, 0.5f, 0.6f}}, {"A3", {0.7f, 0.8f, 0.9f}}});
  // Five places are allocated and three are in use, so the two limits can be told apart further
  // down.
  Allocate_Refinable_Vectors(5);
  Refinable_Count = 3;
  auto& a = list.Atom[0];
  // The codes are set by hand: x takes minus parameter 3, y takes parameter 1, and z takes half of
  // parameter 1.
  a.X_Code[0] = 3;
  a.X_Mult[0] = -1.0f;
  a.X_Code[1] = 1;
  a.X_Mult[1] = 1.0f;
  a.X_Code[2] = 1;
  a.X_Mult[2] = 0.5f;  // tied to y with half its value
  Param_Value = {0.2f, 0.0f, 0.25f, 0, 0};
  Param_Std = {0.004f, 0.0f, 0.002f, 0, 0};
  Param_Shift = {0.0f, 0.0f, 0.01f, 0, 0};
  const auto untouched = list.Atom[1];
  // Leading blanks before the mode letter do not matter. Values become multiplier times parameter:
  // x = -1 x 0.25, y = 0.2, z = 0.5 x 0.2 = 0.1. The deviation uses the size of the multiplier, so
  // that of x is positive.
  Update_Atoms_From_Vector(list, "   v");
  EXPECT_FLOAT_EQ(a.X[0], -0.25f);
  EXPECT_FLOAT_EQ(a.X_Std[0], 0.002f);  // |m| x std
  EXPECT_FLOAT_EQ(a.X[1], 0.2f);
  EXPECT_FLOAT_EQ(a.X[2], 0.1f);
  EXPECT_FLOAT_EQ(a.X_Std[2], 0.002f);
  EXPECT_FLOAT_EQ(a.X[2] / a.X[1], 0.5f);
  // No mode letter means shifts, added to the present value: x = -0.25 - 1 x 0.01 = -0.26.
  Update_Atoms_From_Vector(list);  // shifts
  EXPECT_FLOAT_EQ(a.X[0], -0.26f);
  // value(v) then shift(d) equals value(v + d).
  Update_Atoms_From_Vector(list, "V");
  Param_Shift = {0.03f, 0.0f, -0.02f, 0, 0};
  Update_Atoms_From_Vector(list, "S");
  // The copy keeps the result of the shifts. The list itself is then rewritten from values with
  // the same shifts added, and both routes give x = -0.23, y = 0.23 and z = 0.115.
  auto shifted = list;
  for (std::size_t k = 0; k < 3; ++k) Param_Value[k] += Param_Shift[k];
  Update_Atoms_From_Vector(list, "V");
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(shifted.Atom[0].X[i], list.Atom[0].X[i], 1e-6) << i;
  EXPECT_EQ(list.Atom[1], untouched);  // code-0 fields never change
  // Any other letter: values stay, standard deviations are written.
  Param_Std[0] = 0.01f;
  const float y = a.X[1];
  Update_Atoms_From_Vector(list, "x");
  EXPECT_EQ(a.X[1], y);
  EXPECT_FLOAT_EQ(a.X_Std[1], 0.01f);
  // A code beyond the count: what stands before it is written, nothing after.
  list.Atom[2].Occ_Code = 4;
  list.Atom[2].Biso_Code = 1;
  list.Atom[2].Biso_Mult = 1.0f;
  list.Atom[2].U_Code[0] = 1;
  list.Atom[2].U_Mult[0] = 1.0f;
  Update_Atoms_From_Vector(list, "V");
  EXPECT_TRUE(RefCodes_Error);
  EXPECT_EQ(RefCodes_Error_Text.trimmed(), "Number of Refinable parameters is wrong");
  EXPECT_FLOAT_EQ(list.Atom[2].Biso, Param_Value[0]);
  EXPECT_EQ(list.Atom[2].U[0], 0.0f);
}

// ---------------------------------------------------------------------------
// Restraint costs
// ---------------------------------------------------------------------------

TEST(RefCodesReports, RestraintCosts) {
  Four_Atoms s;
  // One pair was counted, yet this line brings two more, so the table has three distances; O2 C1
  // takes the same target and sigma.
  Read_DFIX_Line("1.9 0.02 O1 O2_2.555 O2 C1", s.list, &s.g);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  // The distances give (2.0 - 2.013) / 0.01 = -1.3, then 1.3, then 1.9 / 0.02 = 95; the squares
  // add up to about 9028.38, most of it from the distance left at 0.
  Distance_Restraints[0].Dcalc = 2.013f;
  Distance_Restraints[1].Dcalc = 1.874f;
  // Restraint 3 keeps Dcalc 0: its deviation is Dobs / Sigma.
  Angle_Restraints[0].Angcalc = 111.2f;
  std::ostringstream os;
  Write_Restraints_Costs(s.list, &os);
  const std::string expected = R"(
 ============================================================
   Distance Restraints: Atoms, Dobs, Dcalc, Sigma, delt/Sigma
 ============================================================

 Rest#    Atom1         Atom2              Dobs        Dcalc       Sigma   (Do-Dc)/Sigma
     1    Fe1           O1_2.554           2.00000     2.01300     0.01000    -1.30000
     2    O1            O2_2.555           1.90000     1.87400     0.02000     1.30001
     3    O2            C1                 1.90000     0.00000     0.02000    95.00001

   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} =   9028.38086

 =============================================================
   Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma
 =============================================================

 Rest#    Atom1         Atom2          Atom3            Ang_obs    Ang_calc      Sigma   (Ao-Ac)/Sigma
     1    O1            Fe1           O2_3.655         109.50000   111.20000     0.20000    -8.49998

   Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} =     72.24973

 =====================================================================
   Torsion Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma
 =====================================================================

 Rest#    Atom1         Atom2          Atom3          Atom4            Ang_obs    Ang_calc      Sigma   (Ao-Ac)/Sigma
     1    Fe1           O1            O2            C1                60.00000     0.00000     0.50000   120.00000

   Torsion Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} =  14400.00000
)";
  // Single precision throughout, as the listing of the optimiser has it.
  EXPECT_EQ(os.str(), expected);
  // Each cost recomputed from the printed columns.
  std::istringstream in(os.str());
  std::string line;
  double sum = 0;
  int costs = 0;
  while (std::getline(in, line)) {
    // A row of data has a digit in its sixth column and is longer than 40 characters. The length
    // is tested first, so that short lines are not indexed.
    if (line.size() > 40 && std::isdigit(static_cast<unsigned char>(line[5])) && line.find("Cost") == std::string::npos) {
      // Labels differ in number and may hold digits, so the last 48 characters are cut out, which
      // hold the four numbers alone.
      std::istringstream nums(line.substr(line.size() - 48));
      double obs = 0, calc = 0, sig = 0, dev = 0;
      nums >> obs >> calc >> sig >> dev;
      sum += (obs - calc) * (obs - calc) / (sig * sig);
      // The printed deviation was computed in single precision, as in -8.49998 for -8.5, hence the
      // tolerance.
      EXPECT_NEAR(dev, (obs - calc) / sig, 2e-4) << line;
    } else if (line.find("Cost = ") != std::string::npos) {
      // The line has two equal signs; the printed cost follows the last.
      const double printed = std::stod(line.substr(line.rfind('=') + 1));
      EXPECT_NEAR(printed, sum, 1e-5 * std::max(1.0, sum) + 1e-3) << line;
      // Starts the sum for the next table afresh, since the three kinds are summed one after the
      // other.
      sum = 0;
      ++costs;
    }
  }
  EXPECT_EQ(costs, 3);
}

}  // namespace
}  // namespace tavelox::refcodes::test

namespace tavelox::refcodes::test {
namespace {

// The other records: values and shifts through their codes, the stop at a code
// beyond the store, and the clearing of their codes.
TEST(RefCodesRecords, MoleculesCrystalsAndNonAtomicParameters) {
  // Four places with three in use: code 4 is allocated but not counted, which the crystal below
  // uses.
  Allocate_Refinable_Vectors(4);
  Refinable_Count = 3;
  Param_Value = {2.0f, 4.0f, 8.0f, 0.0f};
  Param_Shift = {0.5f, 0.25f, 1.0f, 0.0f};
  Param_Std = {0.1f, 0.2f, 0.3f, 0.0f};

  molecule_record::Molecule_Type m;
  m.N_Atoms = 2;
  m.Atom_Coor = {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}};
  // Parameter 1 serves two atoms: x of the first with factor 1 and y of the second with factor -1,
  // so one value gives 2 and -2.
  m.Atom_Coor_Mult = {{1, 0, 0}, {0, -1, 0}};
  m.Atom_Coor_Code = {{1, 0, 0}, {0, 1, 0}};
  m.Atom_Biso = {1.0f, 1.0f};
  m.Atom_Biso_Mult = {0, 0.5f};
  m.Atom_Biso_Code = {0, 2};
  m.Atom_Occ = {1.0f, 1.0f};
  m.Atom_Occ_Mult = {0, 0};
  m.Atom_Occ_Code = {0, 0};
  m.Orient_Code = {0, 3, 0};
  m.Orient_Mult = {0, 1, 0};
  m.S_TLS_Code[2][1] = 3;
  m.S_TLS_Mult[2][1] = -2;
  Update_Molecule_From_Vector(m, "v");
  EXPECT_FALSE(RefCodes_Error);
  EXPECT_FLOAT_EQ(m.Atom_Coor[0][0], 2.0f);
  EXPECT_FLOAT_EQ(m.Atom_Coor[1][1], -2.0f);
  EXPECT_FLOAT_EQ(m.Atom_Biso[1], 2.0f);
  EXPECT_FLOAT_EQ(m.Atom_Occ[1], 1.0f);
  EXPECT_FLOAT_EQ(m.Orient[1], 8.0f);
  EXPECT_FLOAT_EQ(m.S_TLS[2][1], -16.0f);
  // Shift mode is the default and adds factor times shift: -2 - 0.5 = -2.5 and -16 - 2 x 1 = -18.
  // Orient goes from 8 to 9, the value copied into the crystal below.
  Update_Molecule_From_Vector(m);
  EXPECT_FLOAT_EQ(m.Atom_Coor[1][1], -2.5f);
  EXPECT_FLOAT_EQ(m.S_TLS[2][1], -18.0f);

  structure_io::Molecular_Crystal_Type c;
  c.N_Free = 1;
  c.Atm.resize(1);
  c.Atm[0].X_Code = {2, 0, 0};
  c.Atm[0].X_Mult = {1, 0, 0};
  c.Atm[0].U_Code = {0, 0, 0, 0, 4, 0};  // beyond the count: ends the call
  c.Atm[0].U_Mult = {0, 0, 0, 0, 1, 0};
  c.N_Mol = 1;
  c.Mol = {m};
  Update_MolCrys_From_Vector(c, "V");
  EXPECT_TRUE(RefCodes_Error);
  // The coordinates of the free atom come before its U terms, so x is written before code 4 ends
  // the call. The molecule keeps Orient 9; reaching it would have put back 8.
  EXPECT_FLOAT_EQ(c.Atm[0].X[0], 4.0f);
  EXPECT_FLOAT_EQ(c.Mol[0].Orient[1], m.Orient[1]);  // not reached
  Init_Refinement_Codes(c);
  EXPECT_EQ(c.Atm[0].U_Code, (std::array<int, 6>{}));
  EXPECT_EQ(c.Mol[0].Orient_Code, (Vec3<int>{}));
  EXPECT_EQ(c.Mol[0].Atom_Biso_Code, (std::vector<int>{0, 0}));

  NonAtomic_Parameter_List_Type list;
  list.Npar = 2;
  list.Par.resize(2);
  // The fields are value, sigma, code, multiplier and name. Value becomes -1 x 8 = -8, while sigma
  // takes the size of the multiplier and becomes 0.3.
  list.Par[0] = {1.0f, 0.0f, 3, -1.0f, "Scale1"};
  list.Par[1] = {5.0f, 0.0f, 0, 1.0f, "Cell_a"};
  Update_NonAtomic_From_Vector(list, "V");
  EXPECT_FLOAT_EQ(list.Par[0].Value, -8.0f);
  EXPECT_FLOAT_EQ(list.Par[0].Sigma, 0.3f);
  EXPECT_FLOAT_EQ(list.Par[1].Value, 5.0f);
  Param_Std[2] = 0.7f;
  Update_NonAtomic_From_Vector(list, "q");  // neither mode: only the sigma
  EXPECT_FLOAT_EQ(list.Par[0].Value, -8.0f);
  EXPECT_FLOAT_EQ(list.Par[0].Sigma, 0.7f);
  Init_Refinement_Codes(list);
  EXPECT_EQ(list.Par[0].Code, 0);
  EXPECT_EQ(list.Par[0].Mult, 0.0f);
}

}  // namespace
}  // namespace tavelox::refcodes::test

namespace tavelox::refcodes::test {
namespace {

// The first index of the arrays is the chirality part, the second the domain, so magdom02c is at
// [1][1].
magnetic::Magnetic_Domain_Type two_chiral_domains() {
  magnetic::Magnetic_Domain_Type d;
  d.Num_Domains = 2;
  d.Chirality = true;
  const char* labels[2][2] = {{"magdom01", "magdom02"}, {"magdom01c", "magdom02c"}};
  for (std::size_t j = 0; j < 2; ++j)
    for (std::size_t i = 0; i < 2; ++i) {
      d.Lab[j][i] = labels[j][i];
      d.Pop[j][i] = 0.25f;
    }
  return d;
}

TEST(RefCodesMagnetic, DomainRelationsDeletionAndWriteBack) {
  Allocate_Refinable_Vectors(6);
  Refinable_Count = 4;
  auto d = two_chiral_domains();
  d.Pop_Code[0] = {1, 2};
  d.Pop_Code[1] = {3, 4};
  for (auto& row : d.Pop_Mult) row = {1.0f, 1.0f};
  for (int n = 0; n < 4; ++n) Param_Name[static_cast<std::size_t>(n)] = "P" + std::to_string(n + 1);
  // The first label keeps its parameter and the others are tied to it; a number after a label is
  // that label's factor. Codes 1, 2, 3, 4 become 1, 1, 2, 1: parameters 4 and 2 go, and 3 closes
  // up to 2, taking its name P3 along.
  Read_Equal_Line_MagDomains("magdom01 magdom02c -1.0 magdom02", d);
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  EXPECT_EQ(Refinable_Count, 2);  // 4 and 2 removed
  EXPECT_EQ(d.Pop_Code[0][1], 1);
  EXPECT_EQ(d.Pop_Code[1][1], 1);
  EXPECT_EQ(d.Pop_Mult[1][1], -1.0f);
  EXPECT_EQ(d.Pop_Code[1][0], 2);  // magdom01c moved down from 3
  EXPECT_EQ(Param_Name[1], "P3");
  EXPECT_EQ(Constraint_Count, 2);
  Read_Equal_Line_MagDomains("magdom01 domain9", d);
  EXPECT_EQ(RefCodes_Error_Text.trimmed(), "Domain label not found for domain9");

  Param_Value = {0.6f, 0.1f, 0, 0, 0, 0};
  atoms::MAtom_List_Type m;
  atoms::Allocate_Magnetic_Atom_List(1, m);
  auto& a = m.Atom[0];
  a.N_Fourier = 2;
  // The second index is the Fourier set, so N_Fourier = 2 goes with index 1. The value written is
  // 3 x 0.1 = 0.3.
  a.SkR_Code[2][1] = 2;
  a.SkR_Mult[2][1] = 3.0f;
  a.Cbas_Code[4][1] = 1;
  a.Cbas_Mult[4][1] = 1.0f;
  magnetic::Magnetic_Symmetry_Type spherical;
  // The frame chooses the target: with this text the coefficient goes to SkR_Spher and SkR stays
  // at 0; the default symmetry further down writes SkR instead.
  spherical.Coeff_Frame = "Spherical_Frame";
  Update_MagAtoms_From_Vector(m, "V", spherical, &d);
  EXPECT_FALSE(RefCodes_Error);
  EXPECT_FLOAT_EQ(a.SkR_Spher[2][1], 0.3f);
  EXPECT_EQ(a.SkR[2][1], 0.0f);
  EXPECT_FLOAT_EQ(a.Cbas[4][1], 0.6f);
  // The domains are written in the same call, here with the factor -1 from the EQUAL line.
  EXPECT_FLOAT_EQ(d.Pop[1][1], -0.6f);
  EXPECT_FLOAT_EQ(d.Pop[1][0], 0.1f);
  Update_MagAtoms_From_Vector(m, "V", magnetic::Magnetic_Symmetry_Type{}, &d);
  EXPECT_FLOAT_EQ(a.SkR[2][1], 0.3f);

  // Deletion of parameter 1: both parts that held it lose it, 2 becomes 1.
  Delete_Code_MagDomain(1, d);
  EXPECT_EQ(Refinable_Count, 1);
  EXPECT_EQ(d.Pop_Code[0][0], 0);
  EXPECT_EQ(d.Pop_Mult[0][1], 0.0f);
  // Three populations shared parameter 1 and are released; magdom01c held 2 and follows its
  // parameter down to 1.
  EXPECT_EQ(d.Pop_Code[1][0], 1);
  Init_Refinement_Codes(d);
  Init_Refinement_Codes(m);
  EXPECT_EQ(d.Pop_Code[1][0], 0);
  EXPECT_EQ(a.Cbas_Code[4][1], 0);
}

}  // namespace
}  // namespace tavelox::refcodes::test

namespace tavelox::refcodes::test {
namespace {

TEST(RefCodesMagnetic, ReportsOfMagneticAtomsAndNonAtomicParameters) {
  Allocate_Refinable_Vectors(3);
  Refinable_Count = 2;
  Param_Name[0] = "Rx_Mn1";
  Param_Name[1] = "Scale1";
  Param_Value = {1.5f, 0.02f, 0.0f};
  Param_Owner = {1, 1, 0};
  atoms::MAtom_List_Type m;
  atoms::Allocate_Magnetic_Atom_List(1, m);
  m.Atom[0].Lab = "Mn1";
  m.Atom[0].N_Fourier = 2;
  m.Atom[0].SkR_Code[0][1] = 1;
  m.Atom[0].SkR_Mult[0][1] = 1.0f;
  m.Atom[0].SkR_Code[1][0] = 2;  // another Fourier set: not shown
  auto d = two_chiral_domains();
  d.Pop_Code[1][0] = 1;
  d.Pop_Mult[1][0] = -1.0f;
  std::ostringstream crystal, spherical;
  Write_Refinable_MagAtoms(m, &d, magnetic::Magnetic_Symmetry_Type{}, &crystal);
  magnetic::Magnetic_Symmetry_Type sph;
  sph.Coeff_Frame = "Spherical_Frame";
  Write_Refinable_MagAtoms(m, &d, sph, &spherical);
  const std::string rows =
      "    Rx_Mn1       1        Rx_Mn1        1.5000        0.0000        0.0000        0.0000         0         "
      "1.000        1\n"
      "    magdom01c    1        Rx_Mn1        1.5000        0.0000        0.0000        0.0000         0        "
      "-1.000        1\n";
  // Compares the end of the output, so the two rows have to come last, the atom before the domain.
  // The domain row shows the parameter's name and owner with its own factor of -1.
  EXPECT_EQ(crystal.str().substr(crystal.str().size() - rows.size()), rows) << crystal.str();
  // The row label depends on the frame: the same component reads Rm in the spherical frame.
  EXPECT_NE(spherical.str().find("    Rm_Mn1       1"), std::string::npos) << spherical.str();

  NonAtomic_Parameter_List_Type list;
  list.Npar = 3;
  list.Par.resize(3);
  list.Par[0] = {1.0f, 0.0f, 0, 0.0f, "Cell_a"};
  // This is entry 2 of the list, but the last column shows 1, because it prints the owner from the
  // store. The heading counts the three entries and not the refined one.
  list.Par[1] = {0.02f, 0.0f, 2, 1.0f, "Scale1"};
  std::ostringstream os;
  Write_Refinable_NonAtomic(list, &os);
  EXPECT_EQ(os.str(),
            " \n => Non-atomic refinable Parameters:     3\n \n"
            "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   "
            "Multiplier   Order in Model\n " +
                std::string(125, '=') +
                "\n    Scale1       2        Scale1        0.0200        0.0000        0.0000        0.0000         0"
                "         1.000        1\n");
  Reset_RefCodes();
  std::ostringstream none;
  // Neither record was cleared; the empty store is what leads to no output.
  Write_Refinable_NonAtomic(list, &none);
  Write_Refinable_MagAtoms(m, &d, sph, &none);
  EXPECT_EQ(none.str(), "");
}

}  // namespace
}  // namespace tavelox::refcodes::test

#include "molecules/molecules_conversions.h"
#include "molecules/molecules_orientation.h"

namespace tavelox::refcodes::test {
namespace {

// Fe1 of P -4 21 m at (0.2, 0.7, 0.3) stands on the locus x, x+1/2, z (cctbx
// 2022.9 site_symmetry: special_op x,x+1/2,z, multiplicity 4); x and y share a
// code. After +0.0137 on every parameter the atom must stay on its locus,
// (0.2137, 0.7137, 0.3137) (multiplicity 4), not (0.2137, 0.2137, 0.3137)
// (multiplicity 8, a general position).
enum class Site_Route { Free_Atom, Molecule_Of_Crystal, Molecule_Alone };

struct Locus_Case {
  const char* name;
  Site_Route route;
  const char* mode;
};

const Locus_Case kLocusCases[] = {
    {"FreeAtomValues", Site_Route::Free_Atom, "v"},
    {"FreeAtomShifts", Site_Route::Free_Atom, "s"},
    {"MoleculeOfCrystalValues", Site_Route::Molecule_Of_Crystal, "V"},
    {"MoleculeAloneValues", Site_Route::Molecule_Alone, "v"},
    {"MoleculeAloneShifts", Site_Route::Molecule_Alone, "s"},
};

void PrintTo(const Locus_Case& c, std::ostream* os) { *os << c.name; }

class RefCodesRecordsLocus : public ::testing::TestWithParam<Locus_Case> {};

TEST_P(RefCodesRecordsLocus, TiedCoordinatesKeepTheirSiteConstant) {
  const Locus_Case& t = GetParam();
  // The same one-atom record is built for the three routes; the free atom copies its position from
  // it, and the crystal takes a copy of the whole.
  molecule_record::Molecule_Type m;
  molecule_record::Reset_Molecule(m, 1);
  m.Atom_Label[0] = "Fe1";
  m.Atom_Symbol[0] = "Fe";
  m.Atom_Coor[0] = {0.2f, 0.7f, 0.3f};
  m.Atom_Occ[0] = 1.0f;
  m.Atom_Biso[0] = 0.5f;
  m.Coordinates_Type = "F";
  m.In_Crystal = true;
  structure_io::Molecular_Crystal_Type c;
  symmetry::Set_SpaceGroup("P -4 21 m", c.SpG);
  cell::Set_Unit_Cell({8.1f, 8.1f, 5.3f}, {90.0f, 90.0f, 90.0f}, c.Cell);
  if (t.route == Site_Route::Free_Atom) {
    c.N_Free = 1;
    c.Atm.resize(1);
    c.Atm[0].Lab = "Fe1";
    c.Atm[0].X = m.Atom_Coor[0];
    c.Atm[0].Occ = 1.0f;
    c.Atm[0].Biso = 0.5f;
    c.N_Mol = 0;
  } else if (t.route == Site_Route::Molecule_Of_Crystal) {
    c.N_Free = 0;
    c.N_Mol = 1;
    c.Mol = {m};
  }
  Allocate_Refinable_Vectors(12);
  if (t.route == Site_Route::Molecule_Alone) {
    Read_RefCodes_Molecule(make_lines({"VARY xyz"}), 1, 1, m, c.SpG, &c.Cell);
  } else {
    Init_Refinement_Codes(c);
    Read_RefCodes_MolCrys(make_lines({t.route == Site_Route::Free_Atom ? "VARY atoms xyz Fe1" : "VARY MOL xyz"}), 1, 1,
                          c);
  }
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  // Two parameters: one shared by x and y, one for z. Three would mean that the tie was not made.
  ASSERT_EQ(Refinable_Count, 2);
  const bool values = t.mode[0] == 'v' || t.mode[0] == 'V';
  // Value mode reads the parameters themselves, so the step is added to them; shift mode reads the
  // shifts, which are set to it.
  for (int k = 0; k < Refinable_Count; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    if (values)
      Param_Value[uk] += 0.0137f;
    else
      Param_Shift[uk] = 0.0137f;
  }
  Vec3<float> x{};
  Vec3<int> codes{};
  if (t.route == Site_Route::Molecule_Alone) {
    Update_Molecule_From_Vector(m, t.mode);
    x = m.Atom_Coor[0];
    codes = m.Atom_Coor_Code[0];
  } else {
    Update_MolCrys_From_Vector(c, t.mode);
    x = t.route == Site_Route::Free_Atom ? c.Atm[0].X : c.Mol[0].Atom_Coor[0];
    codes = t.route == Site_Route::Free_Atom ? c.Atm[0].X_Code : c.Mol[0].Atom_Coor_Code[0];
  }
  ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
  EXPECT_EQ(codes[0], codes[1]);
  EXPECT_NEAR(x[0], 0.2137f, 1e-6f);
  // y shares the parameter of x but keeps its offset: 0.7 + 0.0137 = 0.7137. Writing the bare
  // parameter would give 0.2137 and leave the locus.
  EXPECT_NEAR(x[1], x[0] + 0.5f, 1e-6f);  // y = x + 1/2
  EXPECT_NEAR(x[2], 0.3137f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Table, RefCodesRecordsLocus, ::testing::ValuesIn(kLocusCases),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

// A molecule in a crystal of P 1 whose rotation matrix was stored for its old
// angles (10, 20, 30): new angles written by the vector must place its atoms
// with the new orientation. Expected positions from numpy:
// x = XC + Orth^-1 Rz(a+90) Ry(b) Rz(c-90) p with Orth the cell's
// Cr_Orth_cel of (7.2, 8.3, 9.4, 82, 95, 101) (its metric checked against
// cctbx's unit_cell), XC (0.31, 0.27, 0.18), angles (47, 63, -112).
TEST(RefCodesRecords, WrittenOrientationReplacesTheStoredMatrix) {
  for (const bool in_crystal_record : {false, true}) {
    SCOPED_TRACE(in_crystal_record ? "molecular crystal" : "molecule");
    Reset_RefCodes();
    molecule_record::Molecule_Type m;
    molecule_record::Reset_Molecule(m, 3);
    // The first atom sits at the origin of the molecule and so lands on the centre whatever the
    // rotation; the other two show a stale matrix.
    const Vec3<float> p[3] = {{0.0f, 0.0f, 0.0f}, {1.5f, 0.0f, 0.0f}, {2.0f, 1.2f, 0.3f}};
    for (std::size_t i = 0; i < 3; ++i) {
      m.Atom_Label[i] = "C" + std::to_string(i + 1);
      m.Atom_Symbol[i] = "C";
      m.Atom_Coor[i] = p[i];
      m.Atom_Occ[i] = 1.0f;
      m.Atom_Biso[i] = 1.0f;
    }
    m.Coordinates_Type = "C";
    m.In_Crystal = true;
    m.TypeAngles = "E";
    m.XCentre = {0.25f, 0.3f, 0.1f};
    m.Orient = {10.0f, 20.0f, 30.0f};
    // The matrix matches the old angles and the flag declares it set, so a placement that relied
    // on it would use 10, 20, 30 after the angles have changed.
    molecules::Orientation_Matrix_From_Angles("E", 10.0f, 20.0f, 30.0f, m.Euler_Matrix);
    m.Euler_Matrix_Set = true;
    structure_io::Molecular_Crystal_Type c;
    symmetry::Set_SpaceGroup("P 1", c.SpG);
    cell::Set_Unit_Cell({7.2f, 8.3f, 9.4f}, {82.0f, 95.0f, 101.0f}, c.Cell);
    c.N_Free = 0;
    c.N_Mol = 1;
    c.Mol = {m};
    Allocate_Refinable_Vectors(12);
    // The crystal holds a copy of m, so the checks have to look at the record that the update
    // wrote to.
    molecule_record::Molecule_Type& target = in_crystal_record ? c.Mol[0] : m;
    if (in_crystal_record)
      Read_RefCodes_MolCrys(make_lines({"VARY MOL cent orie"}), 1, 1, c);
    else
      Read_RefCodes_Molecule(make_lines({"VARY cent orie"}), 1, 1, m, c.SpG, &c.Cell);
    ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
    ASSERT_EQ(Refinable_Count, 6);
    const float centre[3] = {0.31f, 0.27f, 0.18f};
    const float angles[3] = {47.0f, 63.0f, -112.0f};
    for (std::size_t k = 0; k < 3; ++k) {
      // Parameters are found through the codes, so no order among the six is assumed. A code of 0
      // would index slot -1, hence the assertions first.
      ASSERT_GT(target.XCentre_Code[k], 0);
      ASSERT_GT(target.Orient_Code[k], 0);
      Param_Value[static_cast<std::size_t>(target.XCentre_Code[k] - 1)] = centre[k];
      Param_Value[static_cast<std::size_t>(target.Orient_Code[k] - 1)] = angles[k];
    }
    if (in_crystal_record)
      Update_MolCrys_From_Vector(c, "v");
    else
      Update_Molecule_From_Vector(m, "v");
    ASSERT_FALSE(RefCodes_Error) << RefCodes_Error_Text.trimmed();
    // Drops an error left by earlier work, so that the check after the conversion speaks of the
    // conversion alone.
    molecule_record::Clear_Error_Molecules();
    molecule_record::Molecule_Type f;
    molecules::Cartesian_to_Fractional(target, c.Cell, f);
    ASSERT_FALSE(molecule_record::Molecules_Error) << molecule_record::Molecules_Error_Text.trimmed();
    const Vec3<float> expected[3] = {
        {0.31f, 0.27f, 0.18f}, {0.321136f, 0.16937f, 0.324938f}, {0.425865f, 0.256041f, 0.422321f}};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(f.Atom_Coor[i][k], expected[i][k], 2e-5f) << i << ' ' << k;
  }
}

}  // namespace
}  // namespace tavelox::refcodes::test
