// The magnetic CIF reader: the malformed loops and values as one table with
// their exact messages (capacities and an incomplete cell included), the
// reset of the records, the single items (standard setting, symbols, a cell
// with deviations), and the building cases: centring lines, representations,
// propagation vectors in both forms, chemical symbols from labels, moments of
// two atoms with one label, the moment constraint, atom types and the <j0>
// number of Fe3+.
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/magnetic_cif/tests/test_magnetic_cif_support.h"

namespace tools::magnetic_cif::test {
namespace {

// The three records filled by one read, together with what the reader printed. The error flag and
// its text are globals and are not copied here, so a test has to look at them before the next
// read.
struct Read_Result {
  tavelox::cell::Cell_Type cell;
  Magnetic_Space_Group_Type g;
  tavelox::atoms::MAtom_List_Type atoms;
  std::string console;
};

// Writes the text to a file in the current folder and reads it into new records, so nothing is
// carried over between calls through them. The file name matters to the caller, since many error
// messages quote it.
Read_Result read_text(const std::string& name, const std::string& text) {
  write_file(name, text);
  Read_Result r;
  std::ostringstream console;
  // The reader prints through a pointer held outside this function. It is set back to null before
  // the local stream ends, otherwise later output would go to a destroyed object.
  Set_Magnetic_Console(&console);
  Read_Magnetic_Cif_File(name, r.cell, r.g, r.atoms);
  Set_Magnetic_Console(nullptr);
  r.console = console.str();
  return r;
}

// Builds loops long enough to pass a capacity. The counter starts at 1 and stands between prefix
// and suffix: lines(h, 2, "Fe", " 0 0 0") gives h, then "Fe1 0 0 0" and "Fe2 0 0 0". The header
// text must end in a newline, as none is added after it.
std::string lines(const std::string& first, int n, const std::string& prefix, const std::string& suffix) {
  std::string s = first;
  for (int k = 1; k <= n; ++k) s += prefix + std::to_string(k) + suffix + "\n";
  return s;
}

// One row of the table: name becomes part of the test's name, so it has to be unique and made of
// letters, digits or underscores; text is the complete file; message is compared in full, with its
// leading blank.
struct Malformed_Case {
  std::string name;
  std::string text;
  std::string message;
};
// Lets GoogleTest show a failing parameter by its name instead of a dump of its bytes.
std::ostream& operator<<(std::ostream& o, const Malformed_Case& c) { return o << c.name; }

// The identity alone, for cases that write their own incomplete cell. It must stay above
// kMalformed, which uses it: namespace-scope objects of one source file are initialised in the
// order of their definitions.
const std::string kOldOps =
    "loop_\n_magnetic_space_group_symop_id\n_magnetic_space_group_symop_operation_xyz\n"
    "_magnetic_space_group_symop_operation_mxyz\n_magnetic_space_group_symop_operation_timereversal\n"
    "1 x,y,z mx,my,mz 1\n\n";

// Two operators in the older form (four header lines, data from line 13 after
// the cell) and in the newer form (data from line 12), the second with the
// time inversion t.
std::string older_ops(const std::string& t) {
  // Here the time inversion is a word of its own at the end of the line, so t = "0" gives "2
  // -x,-y,-z mx,my,mz 0".
  return with_cell(
      "loop_\n_magnetic_space_group_symop_id\n_magnetic_space_group_symop_operation_xyz\n"
      "_magnetic_space_group_symop_operation_mxyz\n_magnetic_space_group_symop_operation_timereversal\n"
      "1 x,y,z mx,my,mz 1\n2 -x,-y,-z mx,my,mz " +
      t + "\n\n");
}
std::string newer_ops(const std::string& t) {
  return with_cell(
      "loop_\n_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n"
      "_space_group_symop.magn_operation_mxmymz\n1 x,y,z,+1 mx,my,mz\n2 -x,-y,-z," +
      t + " mx,my,mz\n\n");
}

const Malformed_Case kMalformed[] = {
    {"PropagationVectorHeader",
     with_cell(kTwoOps + "loop_\n_magnetic_propagation_vector_seq_id\n_atom_site_fract_x\nk1 0 0 0\n\n"),
     " Error reading the propagation vector loop"},
    {"AtomTypeHeader",
     with_cell(kTwoOps + "loop_\n_atom_type_symbol\n_atom_type_symbol_x\n_atom_type_radius\n"
                         "_atom_type_symbol_y\nFe Fe3+ 1 2\n\n"),
     " Error reading the _atom_type_symbol in loop"},
    {"ConstraintHeader",
     with_cell(kTwoOps + "loop_\n_magnetic_atom_site_moment_symmetry_constraints_label\n_other\nFe1 mx,0,mz\n\n"),
     " Error reading the magnetic_atom_site_moment_symmetry_constraints loop"},
    {"OlderOperatorHeader",
     with_cell("loop_\n_magnetic_space_group_symop_id\n_magnetic_space_group_symop_operation_xyz\n"
               "_magnetic_space_group_symop_operation_mxyz\n1 x,y,z mx,my,mz 1\n\n"),
     " Error reading the _magnetic_space_group_symop_operation loop"},
    {"NewerOperatorHeader",
     with_cell("loop_\n_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n1 x,y,z,+1 mx,my,mz\n\n"),
     " Error reading the _space_group_symop.magn_operation loop"},
    {"CentringHeader",
     with_cell(kTwoOps + "loop_\n_space_group_symop.magn_centering_id\n_space_group_symop.magn_centering_xyz\n"
                         "1 x,y,z,+1 mx,my,mz\n\n"),
     " Error reading the _space_group_symop.magn_centering loop"},
    {"AtomSiteWithoutZ",
     with_cell(kTwoOps + "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\nFe1 0 0\n\n"),
     " Error reading the asymmetric unit of magnetic atoms"},
    {"MomentHeader",
     with_cell(kTwoOps + "loop_\n_magnetic_atom_site_moment_label\n_magnetic_atom_site_moment_crystalaxis_x\n"
                         "_magnetic_atom_site_moment_crystalaxis_y\nFe1 1 2 3\n\n"),
     " Error reading the magnetic_atom_site_moment loop"},
    {"MomentLineOfThreeWords",
     with_cell(kTwoOps + "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                         "Fe1 0 0 0\n\nloop_\n_magnetic_atom_site_moment_label\n"
                         "_magnetic_atom_site_moment_crystalaxis_x\n_magnetic_atom_site_moment_crystalaxis_y\n"
                         "_magnetic_atom_site_moment_crystalaxis_z\nFe1 1 2\n\n"),
     " Error reading magnetic moment #   1 -> 4 items expected in this line: 'Label mx my mz', read: Fe1 1 2"},
    {"TimeInversionNewerForm",
     with_cell("loop_\n_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n"
               "_space_group_symop.magn_operation_mxmymz\n1 x,y,z mx,my,mz\n\n"),
     " Error reading the time inversion in line: 1 x,y,z mx,my,mz"},
    {"TimeInversionOlderForm",
     with_cell("loop_\n_magnetic_space_group_symop_id\n_magnetic_space_group_symop_operation_xyz\n"
               "_magnetic_space_group_symop_operation_mxyz\n_magnetic_space_group_symop_operation_timereversal\n"
               "1 x,y,z mx,my,mz one\n\n"),
     " Error reading the time inversion in line: 1 x,y,z mx,my,mz one"},
    {"TimeInversionCentring",
     with_cell(kTwoOps + "loop_\n_space_group_symop.magn_centering_id\n_space_group_symop.magn_centering_xyz\n"
                         "_space_group_symop.magn_centering_mxmymz\n1 x,y,z,+1 mx,my,mz\n2 x+1/2,y+1/2,z mx,my,mz\n\n"),
     " Error reading the time inversion in line: 2 x+1/2,y+1/2,z mx,my,mz"},
    // A readable time inversion other than +1 or -1.
    {"TimeInversionZeroOlderForm", older_ops("0"),
     " Error reading the time inversion in line: 2 -x,-y,-z mx,my,mz 0 (line 14 of the MCIF file case.mcif)"},
    {"TimeInversionTwoOlderForm", older_ops("2"),
     " Error reading the time inversion in line: 2 -x,-y,-z mx,my,mz 2 (line 14 of the MCIF file case.mcif)"},
    {"TimeInversionMinusTwoOlderForm", older_ops("-2"),
     " Error reading the time inversion in line: 2 -x,-y,-z mx,my,mz -2 (line 14 of the MCIF file case.mcif)"},
    {"TimeInversionZeroNewerForm", newer_ops("0"),
     " Error reading the time inversion in line: 2 -x,-y,-z,0 mx,my,mz (line 13 of the MCIF file case.mcif)"},
    {"TimeInversionTwoNewerForm", newer_ops("+2"),
     " Error reading the time inversion in line: 2 -x,-y,-z,+2 mx,my,mz (line 13 of the MCIF file case.mcif)"},
    {"TimeInversionMinusTwoNewerForm", newer_ops("-2"),
     " Error reading the time inversion in line: 2 -x,-y,-z,-2 mx,my,mz (line 13 of the MCIF file case.mcif)"},
    // The two operators fill lines 8 to 14, the centring loop starts at line 15.
    {"TimeInversionZeroCentring",
     with_cell(kTwoOps + "loop_\n_space_group_symop.magn_centering_id\n_space_group_symop.magn_centering_xyz\n"
                         "_space_group_symop.magn_centering_mxmymz\n1 x,y,z,+1 mx,my,mz\n"
                         "2 x+1/2,y+1/2,z,0 mx,my,mz\n\n"),
     " Error reading the time inversion in line: 2 x+1/2,y+1/2,z,0 mx,my,mz (line 20 of the MCIF file case.mcif)"},
    {"ParentNumber", with_cell("_parent_space_group.IT_number  fourteen\n" + kTwoOps),
     " Error reading the number of the parent space group"},
    {"NoOperators",
     with_cell("loop_\n_space_group.magn_symop_id\n_space_group_symop.magn_operation_xyz\n"
               "1 x,y,z,+1\n\n"),
     " No symmetry operators have been provided in the MCIF file case.mcif"},
    {"CellWithoutBAndGamma",
     "_cell_length_a 5.0\n_cell_length_c 7.0\n_cell_angle_alpha 90\n_cell_angle_beta 90\n" + kTwoOps,
     " The unit cell of the MCIF file case.mcif is incomplete, missing: b, gamma"},
    {"CellWithoutA",
     "_cell_length_b 5.0\n_cell_length_c 7.0\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
     "_cell_angle_gamma 90\n" +
         kOldOps,
     " The unit cell of the MCIF file case.mcif is incomplete, missing: a"},
    {"TooManyPropagationVectors",
     with_cell(kTwoOps + lines("loop_\n_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kxkykz\n", 35,
                               "k", " '0,0,0'")),
     // loop_ is line 15, its data start at line 18; the 35th vector is line 52.
     " The loop _magnetic_propagation_vector_seq_id of the MCIF file case.mcif holds more than 34 lines: line 52"},
    {"TooManyOperators",
     with_cell(lines("loop_\n_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n"
                     "_space_group_symop.magn_operation_mxmymz\n",
                     385, "", " x,y,z,+1 mx,my,mz")),
     " The loop _space_group_symop.magn_id of the MCIF file case.mcif holds more than 384 lines: line 396"},
    {"TooManyAtoms",
     with_cell(kTwoOps + lines("loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n",
                               385, "Fe", " 0 0 0")),
     " The loop _atom_site_label of the MCIF file case.mcif holds more than 384 lines: line 404"},
    {"SurplusOperators",
     with_cell("loop_\n_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n"
               "_space_group_symop.magn_operation_mxmymz\n1 x,y,z,+1 mx,my,mz\n2 x+1/2,y+1/2,z,+1 mx,my,mz\n"
               "3 -x,y,z,+1 -mx,my,mz\n\n"),
     " The operators of the MCIF file case.mcif (loop at line 8) do not form a group: 4 operators rebuilt from 3"},
    // Two centres of symmetry: the second is not rebuilt.
    {"ShortRebuild",
     with_cell("loop_\n_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n"
               "_space_group_symop.magn_operation_mxmymz\n1 x,y,z,+1 mx,my,mz\n2 -x,-y,-z,+1 mx,my,mz\n"
               "3 -x+1/2,-y,-z,+1 mx,my,mz\n\n"),
     " The operators of the MCIF file case.mcif (loop at line 8) do not form a group: 2 operators rebuilt from 3"},
};

// Joins the working folder with the table parameter; every row becomes a test of its own, so one
// failing row does not hide the others.
class Read_Malformed : public Work_Folder_Test, public ::testing::WithParamInterface<Malformed_Case> {};

TEST_P(Read_Malformed, StopsWithItsMessage) {
  // The name is fixed because the expected messages contain case.mcif.
  const Read_Result r = read_text("case.mcif", GetParam().text);
  EXPECT_TRUE(Magnetic_Error);
  // The error text is padded with blanks to a fixed length, so it is trimmed before the
  // comparison. The leading blank survives, since the expected messages begin with one.
  EXPECT_EQ(std::string(Magnetic_Error_Text.trimmed()), GetParam().message);
}

// The generator takes the row's name in place of the default index, which keeps test names stable
// when rows are inserted.
INSTANTIATE_TEST_SUITE_P(Table, Read_Malformed, ::testing::ValuesIn(kMalformed),
                         [](const auto& param_info) { return param_info.param.name; });

class Read_Items : public Work_Folder_Test {};

TEST_F(Read_Items, CellParameterThatCannotBeRead) {
  // The deviation of b is opened but holds no digits and is not closed. The cell also lacks its
  // other parameters, yet the error about b is the one expected.
  read_text("case.mcif", "_cell_length_a 5.0\n_cell_length_b 6.0(\n" + kTwoOps);
  ASSERT_TRUE(Magnetic_Error);
  // Searching backwards from position 0 can match at the start only, so this is a test of the
  // prefix. What follows the arrow is left open, and a failure prints the whole text.
  EXPECT_EQ(std::string(Magnetic_Error_Text.trimmed()).rfind(" Error reading the magnetic unit cell parameter 'b' -> ", 0),
            0u)
      << Magnetic_Error_Text.trimmed();
}

TEST_F(Read_Items, SingleItemsAndCellWithDeviations) {
  // Quoted values contain blanks and must arrive as one item without their quotes. The six cell
  // parameters mix plain numbers with numbers that carry a deviation in brackets.
  const Read_Result r = read_text(
      "items.mcif",
      "# a comment\n_space_group.magn_name_BNS 'P_c 2_1/c'\n_space_group.magn_number_BNS 14.84\n"
      "_magnetic_space_group_standard_setting 'yes'\n_parent_space_group.name_H-M 'P 21/c'\n"
      "_parent_space_group.IT_number 14\n_magnetic_space_group.transform_from_parent_Pp_abc 'a,2b,c;0,0,0'\n"
      "_space_group.magn_name_OG\n'P_2b 2_1/c'\n"
      "_cell_length_a 5.4321(12)\n_cell_length_b 6.5\n_cell_length_c 7.25(3)\n_cell_angle_alpha 90\n"
      "_cell_angle_beta 101.5(2)\n_cell_angle_gamma 90\n\n" +
          kTwoOps);
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.view();
  EXPECT_EQ(r.g.BNS_Symbol.trimmed(), "P_c 2_1/c");
  EXPECT_EQ(r.g.BNS_Number.trimmed(), "14.84");
  EXPECT_TRUE(r.g.Standard_Setting);
  EXPECT_EQ(r.g.Parent_Symbol.trimmed(), "P 21/c");
  EXPECT_EQ(r.g.Parent_Number, 14);
  EXPECT_EQ(r.g.Trn_From_Parent.trimmed(), "a,2b,c;0,0,0");
  EXPECT_TRUE(r.g.OG_Symbol.blank());  // a value on the next line is not read
  EXPECT_TRUE(r.g.Cell_Given);
  EXPECT_FLOAT_EQ(r.cell.Cell_Lengths[0], 5.4321f);
  // A deviation counts in units of the last decimal given: 5.4321(12) means 12 * 0.0001 = 0.0012,
  // and 7.25(3) means 0.03. A length without brackets, as b here, gets 0.
  EXPECT_FLOAT_EQ(r.cell.Cell_Lengths_Std[0], 0.0012f);
  EXPECT_FLOAT_EQ(r.cell.Cell_Lengths_Std[1], 0.0f);
  EXPECT_FLOAT_EQ(r.cell.Cell_Lengths_Std[2], 0.03f);
  EXPECT_FLOAT_EQ(r.cell.Cell_Angles[1], 101.5f);
  EXPECT_FLOAT_EQ(r.cell.Cell_Angles_Std[1], 0.2f);
  // The metric of the cell is set up: V = a b c sin(beta).
  EXPECT_NEAR(r.cell.Cell_Volume, 5.4321 * 6.5 * 7.25 * std::sin(101.5 * M_PI / 180.0), 1e-3);
}

TEST_F(Read_Items, StandardSettingNeedsTheQuotedYes) {
  struct Case {
    const char* value;
    bool expected;
  };
  // Both kinds of quotes count, and so does a capital letter, but the bare word does not. The bare
  // word and 'no' leave the flag false without raising an error.
  for (const Case c : {Case{"'yes'", true}, Case{"yes", false}, Case{"'no'", false}, Case{"\"Yes\"", true}}) {
    SCOPED_TRACE(c.value);
    const Read_Result r =
        read_text("s.mcif", with_cell(std::string("_magnetic_space_group_standard_setting ") + c.value + "\n" + kTwoOps));
    ASSERT_FALSE(Magnetic_Error);
    EXPECT_EQ(r.g.Standard_Setting, c.expected);
  }
}

TEST_F(Read_Items, ResetFreesListsAndRestoresTheDefaultImage) {
  // These records are shared by two reads on purpose; read_text makes new ones for each call and
  // could not show what a second read leaves behind.
  tavelox::cell::Cell_Type cell;
  Magnetic_Space_Group_Type g;
  tavelox::atoms::MAtom_List_Type atoms;
  write_file("full.mcif", read_file(kData + "/mno2.mcif"));
  Read_Magnetic_Cif_File("full.mcif", cell, g, atoms);
  ASSERT_FALSE(Magnetic_Error);
  // The zeros expected further down prove something only if the first read filled the records,
  // hence these assertions.
  ASSERT_EQ(g.Multiplicity, 16);
  ASSERT_EQ(atoms.Natoms, 2);
  write_file("empty.mcif", "");
  // An empty file has neither operators nor a cell. The missing operators are what gets reported,
  // and the records must have been cleared although the read fails.
  Read_Magnetic_Cif_File("empty.mcif", cell, g, atoms);
  EXPECT_TRUE(Magnetic_Error);
  EXPECT_EQ(std::string(Magnetic_Error_Text.trimmed()),
            " No symmetry operators have been provided in the MCIF file empty.mcif");
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_EQ(g.Num_Ops, 0);
  EXPECT_EQ(g.Num_Kv, 0);
  EXPECT_TRUE(g.Sym_Op.empty() && g.MSym_Op.empty() && g.Sym_Op_Text.empty() && g.MSym_Op_Text.empty());
  EXPECT_TRUE(g.Kv.empty() && g.Irrep_Id.empty());
  EXPECT_TRUE(g.BNS_Number.blank());
  // This flag goes back to true, unlike the three on the next line, so a reset that simply zeroed
  // everything would fail here.
  EXPECT_TRUE(g.MCif_Moment_Texts);
  EXPECT_FALSE(g.Cell_Given || g.Standard_Setting || g.Constraints_Given);
  EXPECT_EQ(atoms.Natoms, 0);
  EXPECT_TRUE(atoms.Atom.empty());
  // The cell of the first file is gone.
  EXPECT_FLOAT_EQ(cell.Cell_Lengths[0], 0.0f);
}

TEST(Read_Error_State, ClearGivesBlanksAndASecondErrorOverwrites) {
  // The state is set by hand, which keeps the test free of files and of the reader.
  Magnetic_Error = true;
  Magnetic_Error_Text = "first";
  Clear_Error_Magnetic();
  EXPECT_FALSE(Magnetic_Error);
  // The text keeps its full length of 150 characters when cleared; it becomes blanks, not an empty
  // string.
  EXPECT_EQ(Magnetic_Error_Text.view(), std::string(150, ' '));
  Magnetic_Symmetry_Type s;
  Reset_Magnetic_Symmetry(s);
  EXPECT_EQ(s.Model_Name.trimmed(), "Unnamed Model");
  EXPECT_EQ(s.Coeff_Frame.trimmed(), "Crystal_Frame");
  EXPECT_EQ(s.Lattice_Letter.view(), "P");
  EXPECT_EQ(s.Centre_Type, 1);
  EXPECT_EQ(s.MCentre_Type, 1);
  EXPECT_EQ(s.Num_Lat, 1);
  // No translation is still one centring vector: Num_Lat is 1 and its entry is the null vector, so
  // a loop over the centring vectors runs once.
  EXPECT_EQ(s.Latt_Trans[0], (Vec3<float>{0.0f, 0.0f, 0.0f}));
  // One sum stands for four counts: none can be negative, so 0 means that each is 0.
  EXPECT_EQ(s.Num_Kv + s.Num_Ops + s.Multiplicity + s.Num_Irreps, 0);
  EXPECT_TRUE(s.Sym_Op.empty() && s.MSym_Op.empty());
  Magnetic_Domain_Type d;
  Init_Magnetic_Domains(d);
  // The initial state is a single domain with the identity matrix and the full population of 1,
  // which leaves a structure without domains unchanged.
  EXPECT_EQ(d.Num_Domains, 1);
  EXPECT_EQ(d.DMat[0], (Mat3<int>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  EXPECT_FLOAT_EQ(d.Pop[0][0], 1.0f);
  EXPECT_FLOAT_EQ(d.Pop[1][0], 0.0f);
  EXPECT_TRUE(d.Lab[1][0].blank());
}

// A symmetry record made by a program starts as a reset one: model name,
// frame, lattice P, acentric, the null centring vector.
TEST(Read_Error_State, FreshSymmetryRecordIsAResetRecord) {
  Magnetic_Symmetry_Type reset;
  // Changes a text, two numbers and a list away from their defaults, so the comparison below can
  // show a field that the reset leaves out.
  reset.Model_Name = "used";
  reset.Centre_Type = 2;
  reset.Num_Lat = 3;
  reset.Sym_Op_Text.resize(2);
  Reset_Magnetic_Symmetry(reset);
  const Magnetic_Symmetry_Type fresh{};
  EXPECT_EQ(fresh.Model_Name, "Unnamed Model");
  EXPECT_EQ(fresh.Coeff_Frame, "Crystal_Frame");
  EXPECT_EQ(fresh.Lattice_Letter.view(), "P");
  EXPECT_EQ(fresh.Centre_Type, 1);
  EXPECT_EQ(fresh.MCentre_Type, 1);
  EXPECT_EQ(fresh.Num_Lat, 1);
  // Compares the whole records, beyond the fields checked one by one above.
  EXPECT_TRUE(fresh == reset);
}

// ---------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------

class Read_Building : public Work_Folder_Test {};

// Four operators without translation, then two centring lines: the identity, and a shift of
// (1/2,1/2,0) combined with time inversion -1. Together they give 4 * 2 = 8 operators.
const std::string kFourOpsTwoCentrings =
    "loop_\n_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n"
    "_space_group_symop.magn_operation_mxmymz\n1 x,y,z,+1 mx,my,mz\n2 -x,-y,-z,+1 mx,my,mz\n"
    "3 -x,y,-z,+1 mx,-my,mz\n4 x,-y,z,+1 mx,-my,mz\n\n"
    "loop_\n_space_group_symop.magn_centering_id\n_space_group_symop.magn_centering_xyz\n"
    "_space_group_symop.magn_centering_mxmymz\n1 x,y,z,+1 mx,my,mz\n2 x+1/2,y+1/2,z,-1 -mx,-my,-mz\n\n";

TEST_F(Read_Building, SiteGivenToFourOrFiveDecimals) {
  // Mn at 1/3 2/3 1/4 in P6_3'/m'm'c (24 operators): the site 2c, so Mult 2
  // and Occ 2/24 however 1/3 and 2/3 are typed (cctbx 2022.9, site_symmetry
  // in P 63/m m c with min_distance_sym_equiv 0.5 A: multiplicity 2 of 24).
  const std::string ops = read_file(kData + "/mn_194_270.mcif");
  // Rounding keeps images from falling exactly on each other: with x = 0.3333 and y = 0.6667, y -
  // x is 0.3334, so images that belong to one site differ by 0.0001. Comparing them too strictly
  // would count them apart and raise Mult above 2.
  for (const std::string xy : {"0.33333 0.66667", "0.3333 0.6667"}) {
    SCOPED_TRACE(xy);
    // The data file supplies the cell and the operators, and the atom loop is appended to it, so
    // the two passes differ in the coordinates alone.
    const Read_Result r =
        read_text("hex.mcif", ops +
                                  "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                                  "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\nMn1 Mn3+ " +
                                  xy + " 0.25 1.0\n\n");
    ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.view();
    ASSERT_EQ(r.g.Multiplicity, 24);
    ASSERT_EQ(r.atoms.Natoms, 1);
    EXPECT_EQ(r.atoms.Atom[0].Mult, 2);
    // Occupancy 1.0 times 2 of 24 operators: 2/24 = 1/12.
    EXPECT_NEAR(r.atoms.Atom[0].Occ, 1.0 / 12.0, 1e-6);
  }
}

TEST_F(Read_Building, TwoCentringLinesGiveEightOperators) {
  const Read_Result r = read_text(
      "c.mcif", with_cell(kFourOpsTwoCentrings +
                          "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                          "_atom_site_occupancy\nFe1 0 0 0 0.5\nO1 0.1 0.2 0.3 1.0\n\n"));
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.view();
  EXPECT_TRUE(r.console.empty()) << r.console;
  ASSERT_EQ(r.g.Multiplicity, 8);
  EXPECT_EQ(r.g.Num_Ops, 2);
  // The shift comes with time inversion -1, so it is counted in Num_ALat and not in Num_Lat. The
  // identity centring line adds to neither count.
  EXPECT_EQ(r.g.Num_Lat, 0);
  ASSERT_EQ(r.g.Num_ALat, 1);
  EXPECT_EQ(r.g.ALatt_Trans[0], (Vec3<float>{0.5f, 0.5f, 0.0f}));
  // Operators 5 to 8: those of 1 to 4 with (1/2,1/2,0), negated moments and time inversions.
  for (std::size_t k = 4; k < 8; ++k) {
    SCOPED_TRACE(k + 1);
    const auto& base = r.g.Sym_Op[k - 4];
    EXPECT_EQ(r.g.Sym_Op[k].Rot, base.Rot);
    for (std::size_t i = 0; i < 3; ++i) {
      // The shift applies to x and y only (i < 2). Subtracting the floor brings a sum back into 0
      // to 1: 0.5 stays 0.5, while 1.25 would become 0.25.
      const float shifted = base.Trans[i] + (i < 2 ? 0.5f : 0.0f);
      EXPECT_FLOAT_EQ(r.g.Sym_Op[k].Trans[i], shifted - std::floor(shifted));
    }
    EXPECT_FLOAT_EQ(r.g.MSym_Op[k].Phas, -r.g.MSym_Op[k - 4].Phas);
    // Text and matrix of an operator are stored separately, so the text is parsed again and has to
    // give the same rotation.
    EXPECT_EQ(moment_of(std::string(r.g.MSym_Op_Text[k].trimmed())), r.g.MSym_Op[k].Rot);
  }
  // (0,0,0) has 2 distinct images among 8 operators: Mult 2, Occ 0.5 * 2/8;
  // a general position has 8.
  ASSERT_EQ(r.atoms.Natoms, 2);
  EXPECT_EQ(r.atoms.Atom[0].Mult, 2);
  EXPECT_FLOAT_EQ(r.atoms.Atom[0].Occ, 0.125f);
  EXPECT_EQ(r.atoms.Atom[1].Mult, 8);
  // In a general position the factor is 8/8, so the occupancy stays as typed.
  EXPECT_FLOAT_EQ(r.atoms.Atom[1].Occ, 1.0f);
}

TEST_F(Read_Building, RepresentationsWithSixHeaderLinesAndTheQuestionMark) {
  // Six columns follow the identifier. The modes number of the second row is not a number, to show
  // that such a value gives 0 and not an error.
  const std::string six =
      "loop_\n_irrep_id\n_irrep_dimension\n_small_irrep_dimension\n_irrep_direction_type\n_irrep_action\n"
      "_irrep_modes_number\n_irrep_presence\nmGM1+ 2 1 (a,0) primary 3 yes\nmGM2- 1 1 (a) secondary x yes\n\n";
  Read_Result r = read_text("i.mcif", with_cell(kTwoOps + six));
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.view();
  ASSERT_EQ(r.g.Num_Irreps, 2);
  EXPECT_EQ(r.g.Irrep_Id[0].trimmed(), "mGM1+");
  EXPECT_EQ(r.g.Irrep_Dim[0], 2);
  EXPECT_EQ(r.g.Small_Irrep_Dim[0], 1);
  EXPECT_EQ(r.g.Irrep_Direction[0].trimmed(), "(a,0)");
  EXPECT_EQ(r.g.Irrep_Action[0].trimmed(), "primary");
  EXPECT_EQ(r.g.Irrep_Modes_Number[0], 3);
  EXPECT_EQ(r.g.Irrep_Modes_Number[1], 0);  // "x" is no integer
  // A row of question marks is the CIF way to say that the value is unknown. The count is then 0,
  // but the list keeps the length of 1 it got from the single row, so users must go by Num_Irreps
  // and not by size().
  r = read_text("q.mcif", with_cell(kTwoOps + "loop_\n_irrep_id\n_irrep_dimension\n?  ?\n\n"));
  ASSERT_FALSE(Magnetic_Error);
  EXPECT_EQ(r.g.Num_Irreps, 0);
  EXPECT_EQ(r.g.Irrep_Id.size(), 1u);
}

TEST_F(Read_Building, PropagationVectorsInBothForms) {
  struct Case {
    const char* header;
    const char* line;
  };
  // Three separate columns or one quoted word; each has to give the same vector. A component may
  // be typed as a decimal or as a fraction, even mixed within a line as in "1/2 0.0 0".
  const Case cases[] = {
      {"_magnetic_propagation_vector_kx\n_magnetic_propagation_vector_ky\n_magnetic_propagation_vector_kz\n",
       "k1 0.5 0 0"},
      {"_magnetic_propagation_vector_kx\n_magnetic_propagation_vector_ky\n_magnetic_propagation_vector_kz\n",
       "k1 1/2 0.0 0"},
      {"_magnetic_propagation_vector_kxkykz\n", "k1 '1/2,0,0'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Read_Result r = read_text(
        "k.mcif", with_cell(kTwoOps + "loop_\n_magnetic_propagation_vector_seq_id\n" + c.header + c.line + "\n\n"));
    // The loop headers differ from case to case, so an error here would mean that one form was not
    // recognised.
    ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.view();
    ASSERT_EQ(r.g.Num_Kv, 1);
    EXPECT_EQ(r.g.Kv_Label[0].trimmed(), "k1");
    EXPECT_EQ(r.g.Kv[0], (Vec3<float>{0.5f, 0.0f, 0.0f}));
  }
}

// Without a type column the chemical symbol has to come from the label: Fe1 ends at the digit, N+
// at the sign. Fe1 appears twice at different positions, which lets the tests see whether a row
// that names a label reaches one atom or both.
const std::string kSites =
    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "_atom_site_U_iso_or_equiv\nFe1 0.1 0.2 0.3(2) 0.01\nO2 0 0 0 0.005(1)\nN+ 0.5 0.5 0.5 0\nFe1 0.7 0.2 0.1 0\n\n";
// A single row for Fe1 with the deviation on the y component alone, where 1.0(2) means 0.2.
const std::string kMoments =
    "loop_\n_magnetic_atom_site_moment_label\n_magnetic_atom_site_moment_crystalaxis_x\n"
    "_magnetic_atom_site_moment_crystalaxis_y\n_magnetic_atom_site_moment_crystalaxis_z\nFe1 3.5 -1.0(2) 2\n\n";

TEST_F(Read_Building, SymbolsFromLabelsAndMomentsOfTwoAtomsWithOneLabel) {
  const Read_Result r = read_text("a.mcif", with_cell(kTwoOps + kSites + kMoments));
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.view();
  ASSERT_EQ(r.atoms.Natoms, 4);
  const auto& a = r.atoms.Atom;
  // The symbol has two characters, so O and N are padded with a blank.
  EXPECT_EQ(a[0].Chem_Symb.view(), "Fe");
  EXPECT_EQ(a[1].Chem_Symb.view(), "O ");
  EXPECT_EQ(a[2].Chem_Symb.view(), "N ");
  // No type is given in the file, so the scattering symbol falls back on the chemical one.
  EXPECT_EQ(a[0].Sfac_Symb.trimmed(), "Fe");
  EXPECT_FLOAT_EQ(a[0].X_Std[2], 0.2f);
  // With U = 0.01 this is 78.95683 * 0.01. The deviation is scaled by the same factor: 0.005(1)
  // has 0.001, which gives 0.07895683.
  EXPECT_FLOAT_EQ(a[0].Biso, 0.7895683f);  // 8 pi^2 U
  EXPECT_FLOAT_EQ(a[1].Biso_Std, 0.07895683f);
  EXPECT_EQ(a[0].Utype.view(), "u_ij");
  // Both atoms labelled Fe1 carry the moment, and a moment row makes an atom magnetic.
  for (const std::size_t k : {std::size_t{0}, std::size_t{3}}) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(a[k].SkR[0][0], 3.5f);
    EXPECT_FLOAT_EQ(a[k].SkR[1][0], -1.0f);
    EXPECT_FLOAT_EQ(a[k].SkR_Std[1][0], 0.2f);
    EXPECT_FLOAT_EQ(a[k].SkR[2][0], 2.0f);
    // A value of 99 marks the atom as magnetic and is not the size of its moment, which would
    // follow from the components 3.5, -1 and 2. Atoms without a moment row keep 0.
    EXPECT_FLOAT_EQ(a[k].Moment, 99.0f);
  }
  EXPECT_FLOAT_EQ(a[1].Moment, 0.0f);
  EXPECT_FLOAT_EQ(a[2].Moment, 0.0f);
}

TEST_F(Read_Building, ConstraintOfTheFirstAtomOnly) {
  // The constraint may be one word with commas or three words with blanks. Both must have the same
  // effect, while the line itself is kept as typed.
  for (const char* constraint : {"Fe1 mx,0,mz", "Fe1 mx 0 mz"}) {
    SCOPED_TRACE(constraint);
    const Read_Result r = read_text(
        "c.mcif", with_cell(kTwoOps + kSites + kMoments +
                            "loop_\n_magnetic_atom_site_moment_symmetry_constraints_label\n"
                            "_atom_site_magnetic_moment_symmetry_constraints_mxmymz\n" + constraint + "\n\n"));
    ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.view();
    const auto& a = r.atoms.Atom;
    EXPECT_TRUE(r.g.Constraints_Given);
    EXPECT_FLOAT_EQ(a[0].SkR[0][0], 3.5f);
    // The y component was -1.0 in the moment loop, and the 0 in the constraint overrides it. The x
    // and z components, named mx and mz, keep their values.
    EXPECT_FLOAT_EQ(a[0].SkR[1][0], 0.0f);
    EXPECT_FLOAT_EQ(a[0].SkR[2][0], 2.0f);
    EXPECT_EQ(a[0].Atm_Info.trimmed(), constraint);
    EXPECT_FLOAT_EQ(a[0].Moment, 99.0f);
    // Moments go to every atom with the label, as the test above shows, but the constraint stops
    // at the first match.
    EXPECT_FLOAT_EQ(a[3].SkR[1][0], -1.0f);  // the second Fe1 keeps its moment
  }
}

TEST_F(Read_Building, AtomTypesSetTheScatteringSymbolAndTheJ0Number) {
  // There is no moment loop in this file, so whatever marks Fe as magnetic here comes from its
  // type Fe3+ alone. The type loop stands after the atoms and still changes them.
  const Read_Result r = read_text(
      "t.mcif", with_cell(kTwoOps + kSites +
                          "loop_\n_atom_type_symbol\n_atom_type_symbol_a\n_atom_type_symbol_b\n_atom_type_symbol_c\n"
                          "Fe Fe3+ 1 1\nO . 1 1\n\n"));
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.view();
  const auto& a = r.atoms.Atom;
  EXPECT_EQ(a[0].Sfac_Symb.trimmed(), "Fe3+");
  EXPECT_EQ(a[3].Sfac_Symb.trimmed(), "Fe3+");
  EXPECT_FLOAT_EQ(a[0].Moment, 99.0f);
  // A dot is taken over as it stands and not replaced by the element, and the atom remains
  // non-magnetic.
  EXPECT_EQ(a[1].Sfac_Symb.trimmed(), ".");
  EXPECT_FLOAT_EQ(a[1].Moment, 0.0f);
  // MFE3 is entry 27 of the <j0> table (Sc 0-2, Ti 0-3, V 0-4, Cr 0-4, Mn 0-5, Fe 0-3).
  EXPECT_EQ(a[0].Ind_Aux[1], 27);
  EXPECT_EQ(a[3].Ind_Aux[1], 27);
}

// A P1 magnetic CIF as the refinement program writes it (refined_p1.mcif,
// its output for a doubled monoclinic cell): the loop naming its form
// factors is passed over, and the moments come from its
// _atom_site_moment_* loop, with their deviations, as the file lists them.
TEST_F(Read_Building, RefinementProgramsP1FileKeepsItsMoments) {
  // The file is read whole from the data folder and written to the working folder, so a failure
  // points to the reader and not to text assembled in the test.
  const Read_Result r = read_text("refined_p1.mcif", read_file(kData + "/refined_p1.mcif"));
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.view();
  ASSERT_EQ(r.atoms.Natoms, 8);
  // Sites 1, 2, 7 and 8 point up the c axis, the others down.
  const float sign[8] = {1, 1, -1, -1, -1, -1, 1, 1};
  for (std::size_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const auto& a = r.atoms.Atom[k];
    // The index k starts at 0 while the labels run from Mn1_1 to Mn1_8, hence k + 1. The order of
    // the atoms has to be that of the file.
    EXPECT_EQ(a.Lab.trimmed(), "Mn1_" + std::to_string(k + 1));
    EXPECT_EQ(a.Sfac_Symb.trimmed(), "Mn2+");
    EXPECT_FLOAT_EQ(a.SkR[0][0], 0.0f);
    // The x component is 0 and still has a deviation of 2.0, so a deviation must not be dropped
    // because its value vanishes.
    EXPECT_FLOAT_EQ(a.SkR_Std[0][0], 2.0f);
    EXPECT_FLOAT_EQ(a.SkR[1][0], 0.0f);
    // The size 1.8 is common to all eight sites and only the direction changes; the deviation of
    // 1.1 carries no sign.
    EXPECT_FLOAT_EQ(a.SkR[2][0], 1.8f * sign[k]);
    EXPECT_FLOAT_EQ(a.SkR_Std[2][0], 1.1f);
    EXPECT_FLOAT_EQ(a.Moment, 99.0f);
  }
  EXPECT_FLOAT_EQ(r.cell.Cell_Lengths[1], 5.73f);
  EXPECT_FLOAT_EQ(r.cell.Cell_Angles[1], 97.5f);
}

TEST_F(Read_Building, MultiplicityAndWyckoffColumns) {
  // Multiplicity and Wyckoff letter stand between the type and the coordinates here, so values
  // have to be found by the position of their header and not by a fixed column.
  const Read_Result r = read_text(
      "w.mcif",
      with_cell(kTwoOps +
                "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_symmetry_multiplicity\n"
                "_atom_site_Wyckoff_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                "_atom_site_occupancy\nMn1 Mn2+ 1 a 0 0 0 1.0\n\n"));
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.view();
  EXPECT_EQ(r.atoms.Atom[0].Mult, 1);
  EXPECT_EQ(r.atoms.Atom[0].Wyck.view(), "a");
  // Two operators and a multiplicity of 1 give 1.0 * 1/2 = 0.5.
  EXPECT_FLOAT_EQ(r.atoms.Atom[0].Occ, 0.5f);
  EXPECT_EQ(r.atoms.Atom[0].Sfac_Symb.trimmed(), "Mn2+");
  EXPECT_EQ(r.atoms.Atom[0].Chem_Symb.view(), "Mn");
}

TEST_F(Read_Building, PassedOverLoopsAndTheLastAtomLoopWins) {
  // The header _atom_site_aniso_label resembles that of an atom list and must not be taken for
  // one. After it come two real atom loops of different length, one atom and then two.
  const Read_Result r = read_text(
      "p.mcif", with_cell(kTwoOps +
                          "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\nFe1 0.1\n\n"
                          "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                          "Fe1 0 0 0\n\n"
                          "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                          "Co1 0.5 0 0\nCo2 0 0.5 0\n\n"));
  ASSERT_FALSE(Magnetic_Error) << Magnetic_Error_Text.view();
  // A result of 3 would mean that the loops had been joined; the later list replaces the earlier
  // one, so Co1 stands first and Fe1 is gone.
  ASSERT_EQ(r.atoms.Natoms, 2);
  EXPECT_EQ(r.atoms.Atom[0].Lab.trimmed(), "Co1");
}

}  // namespace
}  // namespace tools::magnetic_cif::test
