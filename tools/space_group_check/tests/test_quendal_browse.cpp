// The Browse button: a CIF file (extension in any case, cell, crystal system
// from the group or from the cell-setting item, wavelength), an intensity
// file's header lines ("Pattern", "Lambda:", "CELL:", "SPGr:" with and
// without "<-"), a cancelled selector, and the two CIF item readers.
#include <string>
#include <vector>

#include "tools/space_group_check/quendal_shell.h"
#include "tools/space_group_check/tests/test_quendal_support.h"

namespace quendal::testing {
namespace {

// Checks that choosing a file in Browse fills the dialog and the settings record together. The
// fixture opens the dialog, queues the answer of the file selector and calls
// Browse_Reflection_File; the tests then compare the record, the fields and the lists. State
// carries over from one browse to the next within a test, and several checks depend on it, as a
// later file has to clear a flag or leave an entry alone. The last test needs no dialog and gives
// CIF lines straight to the item readers.
const char* kCubicCif =
    "data_test\n"
    "_cell_length_a 5.4\n_cell_length_b 5.4\n_cell_length_c 5.4\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
    "_symmetry_space_group_name_H-M 'F m -3 m'\n"
    "_symmetry_cell_setting 'cubic'\n"
    "_diffrn_radiation_wavelength 0.71073\n"
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "Na1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\n";

// Holds the two cases in which Browse has to keep what is there: a system without a list entry and
// a wavelength given as '?'.
const char* kTriclinicCif =
    "data_tri\n"
    "_cell_length_a 5.1\n_cell_length_b 6.2\n_cell_length_c 7.3\n"
    "_cell_angle_alpha 81\n_cell_angle_beta 82\n_cell_angle_gamma 83\n"
    "_symmetry_space_group_name_H-M 'P -1'\n"
    "_symmetry_cell_setting 'triclinic'\n"
    "_diffrn_radiation_wavelength ?\n"
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "C1 C 0.1 0.2 0.3\n";

class Quendal_Browse : public Quendal_Test {
 protected:
  void SetUp() override {
    Quendal_Test::SetUp();
    // Creates the lists and opens the dialog; without it the fields would take no text and read
    // back empty.
    Settings_To_Dialog();
  }
  void browse(const std::string& file) {
    // The answer is queued first, because the selector asks for it during the Browse call.
    h_.push_file_answer((dir_ / file).string());
    Browse_Reflection_File();
  }
};

TEST_F(Quendal_Browse, ACifFileFillsKindCellSystemAndWavelength) {
  fs::create_directories("sub");
  write_text("sub/Test.CIF", kCubicCif);
  // Entry 2 is neither the starting entry nor the expected 6, so the check below shows that the
  // file made the choice.
  Select_Entry(kCrystalSystemList, 2);
  browse("sub/Test.CIF");
  const Selection_Settings_Type& s = Selection_Settings();
  EXPECT_TRUE(s.cif_file);
  EXPECT_FALSE(s.powder);
  EXPECT_EQ(s.code, "test");
  EXPECT_EQ(Get_Text(kCodeField), "test");
  EXPECT_EQ(Selected_Entry(kFormatList), 3);
  EXPECT_EQ(Selected_Entry(kCrystalSystemList), 6);
  // This is not the layout of cell_text, which would show the lengths as 5.4000 and the angles as
  // 90.000.
  EXPECT_EQ(Get_Text(kCellField), "5.40000          5.40000          5.40000   90.0000   90.0000   90.0000");
  EXPECT_FLOAT_EQ(s.wavelength, 0.71073f);
  EXPECT_EQ(Get_Text(kWavelengthField), "0.71073");
  // The record keeps the bare name, while the field shows the full path.
  EXPECT_EQ(s.reflection_file, "Test.CIF");
  EXPECT_EQ(Get_Text(kReflectionFileField), (dir_ / "sub/Test.CIF").string());
  // The chosen folder is the job folder and the current one.
  EXPECT_EQ(s.job_directory, (dir_ / "sub").string() + "/");
  EXPECT_EQ(fs::current_path(), dir_ / "sub");
  // A ".hkl" file afterwards clears the CIF flag; the code typed stays.
  write_text(dir_ / "sub/other.hkl", "   1   0   0  100.00    1.00\n");
  // browse builds the path from dir_, so it still works now that the current folder is "sub".
  browse("sub/other.hkl");
  EXPECT_FALSE(s.cif_file);
  EXPECT_EQ(Get_Text(kCodeField), "test");
  EXPECT_EQ(Selected_Entry(kFormatList), 1);
}

TEST_F(Quendal_Browse, ATriclinicCifLeavesTheSystemAndAQuestionMarkTheWavelength) {
  write_text("tri.cif", kTriclinicCif);
  Select_Entry(kCrystalSystemList, 2);
  // Goes into the record only, so the field text "1.25000" below has to come from the Browse call.
  Selection_Settings().wavelength = 1.25f;
  browse("tri.cif");
  EXPECT_EQ(Selected_Entry(kCrystalSystemList), 2);
  EXPECT_FLOAT_EQ(Selection_Settings().wavelength, 1.25f);
  EXPECT_EQ(Get_Text(kWavelengthField), "1.25000");
}

TEST_F(Quendal_Browse, PowderHeaderLinesFillTheFields) {
  write_text("pow.hkl", "Pattern of x  Lambda: 1.54060  CELL: 5.1 5.2 5.3 90 91 92\nSPGr: P n m a  <- given\n5\n");
  browse("pow.hkl");
  const Selection_Settings_Type& s = Selection_Settings();
  EXPECT_TRUE(s.powder);
  EXPECT_EQ(Selected_Entry(kFormatList), 4);
  EXPECT_FLOAT_EQ(s.wavelength, 1.5406f);
  EXPECT_EQ(Get_Text(kWavelengthField), "1.5406");
  // The cell appears as the header writes it, with no added decimals.
  EXPECT_EQ(Get_Text(kCellField), "5.1 5.2 5.3 90 91 92");
  // P n m a is orthorhombic, the second entry of the list.
  EXPECT_EQ(Selected_Entry(kCrystalSystemList), 2);
  EXPECT_TRUE(Field_Enabled(kMaxAngleField));
  EXPECT_FALSE(Field_Enabled(kSigmaField));
  // The header gives no angle, width or threshold; these are the defaults 40, 1.5 and 3 of
  // Set_Default_Settings.
  EXPECT_EQ(Get_Text(kMaxAngleField), "40.0000");
  EXPECT_EQ(Get_Text(kFwhmField), "1.5000");
  EXPECT_EQ(Get_Text(kThresholdField), "3.00");
  // Without "<-" the symbol stays blank: nothing is selected anew.
  Select_Entry(kCrystalSystemList, 5);
  write_text("pow2.hkl", "Pattern of y\nSPGr: P n m a\n");
  browse("pow2.hkl");
  EXPECT_EQ(Selected_Entry(kCrystalSystemList), 5);
  // A single-crystal header: entry 1, the sigma field back.
  write_text("sx.hkl", "Intensities of z\n");
  browse("sx.hkl");
  // powder was true after the first browse, so this file must have cleared it.
  EXPECT_FALSE(Selection_Settings().powder);
  EXPECT_EQ(Selected_Entry(kFormatList), 1);
  EXPECT_TRUE(Field_Enabled(kSigmaField));
  EXPECT_EQ(Get_Text(kSigmaField), "3.00");
}

// The crystal system of a group named in a header's "SPGr:" line or read
// from a CIF: the trigonal groups, rhombohedral or not, select entry 4
// "Trigonal/Rombohedral"; a triclinic group, which has no entry, leaves the
// entry chosen before (2 here).
struct System_Case {
  const char* name;
  const char* file;
  const char* text;
  int entry;
};

// GoogleTest prints a parameter through this operator, so a failing row shows its name and not its
// raw bytes.
std::ostream& operator<<(std::ostream& os, const System_Case& c) { return os << c.name; }

class Quendal_Browse_System : public Quendal_Browse, public ::testing::WithParamInterface<System_Case> {};

TEST_P(Quendal_Browse_System, SelectsTheEntryOfTheGroupsSystem) {
  const System_Case& c = GetParam();
  write_text(c.file, c.text);
  // The trigonal and hexagonal rows expect 4 or 5, so they cannot pass by leaving the list as it
  // is.
  Select_Entry(kCrystalSystemList, 2);
  browse(c.file);
  EXPECT_EQ(Selected_Entry(kCrystalSystemList), c.entry);
}

// The CIF row has a cell with a = b and a gamma of 120, which fits hexagonal groups too; only the
// symbol R -3 c leads to entry 4.
const System_Case kSystems[] = {
    {"HeaderRhombohedral", "r.hkl", "Single crystal data\nSPGr: R -3 c <- from the header\n", 4},
    {"HeaderTrigonalPrimitive", "t.hkl", "Single crystal data\nSPGr: P 31 2 1 <- from the header\n", 4},
    {"HeaderHexagonal", "h.hkl", "Single crystal data\nSPGr: P 63/m m c <- from the header\n", 5},
    {"HeaderTriclinic", "a.hkl", "Single crystal data\nSPGr: P -1 <- from the header\n", 2},
    {"CifRhombohedralWithoutCellSetting", "r.cif",
     "data_r\n_cell_length_a 5.0\n_cell_length_b 5.0\n_cell_length_c 13.7\n"
     "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n"
     "_symmetry_space_group_name_H-M 'R -3 c'\n"
     "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
     "Al1 Al 0 0 0.35\n",
     4},
};
// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, Quendal_Browse_System, ::testing::ValuesIn(kSystems),
                         [](const ::testing::TestParamInfo<System_Case>& i) { return std::string(i.param.name); });

TEST_F(Quendal_Browse, ACancelledSelectorChangesNothing) {
  // A copy and not a reference, so that it keeps the state from before the call.
  const Selection_Settings_Type before = Selection_Settings();
  h_.push_file_answer(std::nullopt);
  Browse_Reflection_File();
  EXPECT_EQ(Selection_Settings().reflection_file, before.reflection_file);
  EXPECT_EQ(Get_Text(kReflectionFileField), "");
  EXPECT_EQ(fs::current_path(), dir_);
}

TEST(Quendal_Cif_Items, WavelengthAndCellSettingAsTheReadersFindThem) {
  struct Case {
    std::vector<std::string> lines;
    const char* key;
    const char* want;
  };
  // Keys match in any case. A '?', a key that fits no item and a line of another item all give an
  // empty text.
  const Case cases[] = {
      {{"_diffrn_radiation_wavelength 0.71073"}, "wave", "0.71073"},
      {{"  _diffrn_radiation_wavelength   ?"}, "WAVE", ""},
      {{"_diffrn_radiation_wavelength", "_diffrn_radiation_wavelength_id", "1 0.70930"}, "wave", "0.70930"},
      {{"_symmetry_cell_setting 'triclinic'"}, "symmetry", "triclinic"},
      {{"_symmetry_cell_setting monoclinic"}, "Symmetry", "monoclinic"},
      {{"_cell_length_a 5"}, "wave", ""},
      {{"_symmetry_cell_setting cubic"}, "cell", ""},
  };
  for (const Case& c : cases) {
    // All rows share one check, so the trace names the row that failed by its first line.
    SCOPED_TRACE(c.lines.front());
    EXPECT_EQ(Read_Cif_Item(c.lines, c.key), c.want);
  }
  const std::vector<std::string> lines = {"data_x", " _cell_length_a  5.4311(2)", "_exptl_crystal_colour ?",
                                          "_chemical_name_common 'rock salt'"};
  // The value stays text: the digits in brackets are kept, and the blanks around it are dropped.
  EXPECT_EQ(Get_Cif_Value(lines, "_cell_length_a"), "5.4311(2)");
  EXPECT_EQ(Get_Cif_Value(lines, "_chemical_name_common"), "rock salt");
  // An unknown value '?' and a missing item both give no value, where Read_Cif_Item gives an empty
  // text.
  EXPECT_FALSE(Get_Cif_Value(lines, "_exptl_crystal_colour"));
  EXPECT_FALSE(Get_Cif_Value(lines, "_cell_length_b"));
}

}  // namespace
}  // namespace quendal::testing
