// Tests of the job side of laminex: section readers against the stated edge
// cases, round trips through the updated input file, refinement codes, the
// scattering data against cctbx it1992 values, output names, the observed
// pattern through the job's format keyword and the overlap check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "laminex/input/laminex_input.h"
#include "patterns/patterns.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "testing/test_support_resets.h"
#include "testing/test_support_temp_folder.h"

namespace test_laminex_input {

// The flag itself is of no interest: its initialiser is what hands Reset_Laminex to the shared
// test support, without a call from any test.
inline const bool kResetRegistered = tavelox::test_support::register_reset(&laminex::Reset_Laminex);

// TAVELOX_TEST_DATA is set by the build. Making it a std::string first is what lets the two +
// operators join it with the slash and the name.
std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

// Binary mode keeps the line ends as they are, so texts can be compared byte for byte. A file that
// cannot be opened gives an empty string and no test failure of its own, so a wrong name shows up
// only in the comparison that follows.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// An older file of this name is replaced. The stream closes on return, so the next reader finds
// the whole text. Folders are not created and a failed write is not reported.
void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Replaces the first match only, and the match may be part of a line or run over several. A
// pattern that is not found fails the test and gives the text back unchanged, so a changed fixture
// cannot turn a case into a silent test of the plain file.
std::string replace_line(std::string text, const std::string& from, const std::string& to) {
  const auto p = text.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) text.replace(p, from.size(), to);
  return text;
}

// Matches a piece anywhere within one line. A piece that runs over a line end is not found unless
// a single entry holds that line end.
bool has_line(const std::vector<std::string>& lines, const std::string& piece) {
  for (const auto& l : lines)
    if (l.find(piece) != std::string::npos) return true;
  return false;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Each test works in a folder of its own, taken away after it: the jobs
// and the files the program writes are named relative to it.
class LaminexTest : public ::testing::Test {
 protected:
  // The state is process-wide and outlives a test, so it is cleared before anything else. The
  // capture is set after the reset, the same order the tests use when they reset half way and
  // still want the console text.
  void SetUp() override {
    laminex::Reset_Laminex();
    laminex::Set_Console_Capture(&console);
    // The folder is made here rather than with the fixture object, and the old working directory
    // is noted before moving into it. From here on, relative names in a test lead into this
    // folder.
    folder_.emplace(tavelox::test_support::run_folder_name("laminex_input_"));
    back_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_->path());
  }
  void TearDown() override {
    // The program holds a pointer to a member of this fixture. It must be dropped before the
    // fixture goes, or later console output would be written to a destroyed vector.
    laminex::Set_Console_Capture(nullptr);
    // Leave the folder before removing it: some platforms refuse to delete the working directory,
    // and the next test would otherwise start in a directory that is gone.
    std::filesystem::current_path(back_);
    folder_.reset();
  }
  // Makes a job from a fixture with one piece replaced and reads it. An empty from takes the
  // fixture as it is. The state is not reset here, so a test that reads several variants resets
  // between them. The name becomes part of a file name: "rt_hcp.flts" gives
  // variant_rt_hcp.flts.flts. The result is that of the reader; the details are in its error text
  // and in console.
  bool read_variant(const std::string& fixture, const std::string& from, const std::string& to,
                    const std::string& name) {
    const std::string path = "variant_" + name + ".flts";
    write_text(path, from.empty() ? read_text(data_path(fixture)) : replace_line(read_text(data_path(fixture)), from, to));
    return laminex::Read_Input_File(path);
  }
  // Filled through the pointer given to Set_Console_Capture. Lines pile up over a whole test, so a
  // check of one step's output clears it just before that step.
  std::vector<std::string> console;

 private:
  // Optional, so that the folder can be destroyed at a chosen point of TearDown, after the working
  // directory has been set back, and not when the fixture dies.
  std::optional<tavelox::test_support::Temp_Folder> folder_;
  std::filesystem::path back_;
};

// ---- the stated edge cases of the readers, one table

struct Edge_Case {
  // Serves as the test's name and as part of the variant's file name, so it must be unique and
  // made of letters, digits and underscores.
  const char* name;
  const char* fixture;
  // Looked up in the fixture's text by replace_line, first match only. A row that means a later
  // match has to include enough of the neighbouring text to single it out.
  const char* from;
  const char* to;
  // The value Read_Input_File must return. A warning on the console can go with true, as in the
  // unknown keyword case.
  bool ok;
  const char* error_piece;    // in the error text ("" = none)
  const char* console_piece;  // on the console ("" = none)
};
// GoogleTest finds this by the namespace of the type, so it must stay beside the struct. Without
// it a failure would print the struct as raw bytes.
void PrintTo(const Edge_Case& c, std::ostream* os) { *os << c.name; }

// LaminexTest is already a ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class LaminexEdge : public LaminexTest, public ::testing::WithParamInterface<Edge_Case> {};

TEST_P(LaminexEdge, ReadsAsStated) {
  const Edge_Case& c = GetParam();
  const bool ok = read_variant(c.fixture, c.from, c.to, c.name);
  EXPECT_EQ(ok, c.ok) << laminex::Laminex_Input_Error_Text << "\n" << joined(console);
  // Tests the first character, so "" switches the check off. A row that is refused with both
  // pieces empty would check the return value alone.
  if (*c.error_piece != 0) {
    EXPECT_TRUE(laminex::Laminex_Input_Error);
    EXPECT_NE(laminex::Laminex_Input_Error_Text.find(c.error_piece), std::string::npos)
        << laminex::Laminex_Input_Error_Text;
  }
  if (*c.console_piece != 0) {
    EXPECT_TRUE(has_line(console, c.console_piece)) << joined(console);
  }
}

const Edge_Case kEdgeCases[] = {
    {"two_number_wavelength", "hcp.flts", "WAVELENGTH 1.5406 1.5444 0.5", "WAVELENGTH 1.5406 1.5444", false,
     "ERROR reading ratio (line 6)", ""},
    {"one_number_wavelength", "hcp.flts", "WAVELENGTH 1.5406 1.5444 0.5", "WAVELENGTH 1.5406", true, "", ""},
    {"wavelength_not_a_number", "hcp.flts", "WAVELENGTH 1.5406 1.5444 0.5", "WAVELENGTH NaN 1.5444 0.5", false,
     "ERROR: the wavelengths and their ratio must be numbers, the first positive (line 6)", ""},
    {"wavelength_zero", "hcp.flts", "WAVELENGTH 1.5406 1.5444 0.5", "WAVELENGTH 0", false,
     "the first positive (line 6)", ""},
    {"wavelength_negative", "hcp.flts", "WAVELENGTH 1.5406 1.5444 0.5", "WAVELENGTH -1.5406 1.5444 0.5", false,
     "the first positive (line 6)", ""},
    {"cell_length_negative", "hcp.flts", "CELL 2.51 2.51 4.07 120", "CELL -2.51 2.51 4.07 120", false,
     "ERROR: the cell lengths must be positive numbers and the angle a number (line 10)", ""},
    {"cell_angle_not_a_number", "hcp.flts", "CELL 2.51 2.51 4.07 120", "CELL 2.51 2.51 4.07 NaN", false,
     "the angle a number (line 10)", ""},
    {"second_wavelength_infinite", "hcp.flts", "WAVELENGTH 1.5406 1.5444 0.5", "WAVELENGTH 1.5406 Inf 0.5", false,
     "the first positive (line 6)", ""},
    {"probability_sum_0_9", "hcp.flts", "LT 0.3 1/3 2/3 1/2\n0 0 0 0\nLT 0.3", "LT 0.2 1/3 2/3 1/2\n0 0 0 0\nLT 0.3",
     false, "", " => The sum is    0.90000"},
    {"probability_sum_line", "hcp.flts", "LT 0.3 1/3 2/3 1/2\n0 0 0 0\nLT 0.3", "LT 0.2 1/3 2/3 1/2\n0 0 0 0\nLT 0.3",
     false, "", " => Stacking probabilities from LAYER   1 do not sum  1."},
    {"unknown_symm_is_refused", "hcp.flts", "SYMM -3M", "SYMM 3M", false, "unknown Laue symmetry 3M (line 12)", ""},
    {"nlayers_zero", "hcp.flts", "NLAYERS 2", "NLAYERS 0", false, "It can not be zero.", ""},
    {"nlayers_above_twenty", "hcp.flts", "NLAYERS 2", "NLAYERS 21", false, "It must be 1 to 20.", ""},
    {"width_zero", "hcp.flts", "LWIDTH INFINITE", "LWIDTH 500 0", false, "width along a or b cannot be zero", ""},
    {"zero_denominator", "hcp.flts", "LT 0.7 2/3 1/3 1/2", "LT 0.7 2/0 1/3 1/2", false, "", "Zero denominator"},
    {"stacking_vector_not_a_number", "hcp.flts", "LT 0.7 2/3 1/3 1/2", "LT 0.7 2/3 1/NaN 1/2", false,
     "ERROR reading transition vectors coordinates (line 24)", "Not a finite number! -> 1/NAN"},
    {"stacking_vector_overflows", "hcp.flts", "LT 0.7 2/3 1/3 1/2", "LT 0.7 2/3 1e38/1e-38 1/2", false,
     "ERROR reading transition vectors coordinates (line 24)", "Not a finite number! -> 1E38/1E-38"},
    {"probability_infinite", "hcp.flts", "LT 0.7 2/3 1/3 1/2", "LT Inf 2/3 1/3 1/2", false,
     "ERROR reading layer probabilities (line 24)", "Not a finite number! -> INF"},
    {"code_past_every_parameter", "hcp.flts", "LT 0.7 2/3 1/3 1/2\n0 0 0 0", "LT 0.7 2/3 1/3 1/2\n0 0 0 -1e38", false,
     "ERROR: a refinement code names no parameter (codes must be numbers below 327670)", ""},
    {"code_not_a_number", "hcp.flts", "LT 0.7 2/3 1/3 1/2\n0 0 0 0", "LT 0.7 2/3 1/3 1/2\nNaN 0 0 0", false,
     "a refinement code names no parameter", ""},
    {"code_of_the_last_parameter", "hcp.flts", "LT 0.7 2/3 1/3 1/2\n0 0 0 0", "LT 0.7 2/3 1/3 1/2\n0 0 0 327669", true,
     "", ""},
    {"biso_not_a_number", "hcp.flts", "ATOM CO 1 0 0 0 0.5 1", "ATOM CO 1 0 0 0 NaN 1", false,
     "ERROR reading atomic parameters (line", ""},
    {"powder_max_not_a_number", "hcp.flts", "POWDER 10 100 0.02", "POWDER 10 NaN 0.02", false, "",
     " => ERROR: 2theta min, max and increment must be numbers."},
    {"coordinate_not_a_number", "hcp.flts", "ATOM CO 1 0 0 0 0.5 1", "ATOM CO 1 NaN 0 0 0.5 1", false, "",
     " Not a finite number! -> NaN"},
    {"numerator_missing", "hcp.flts", "ATOM CO 1 0 0 0 0.5 1", "ATOM CO 1 /3 0 0 0.5 1", false, "",
     " Error reading the numerator of a fraction! -> "},
    {"occupancy_above_one", "hcp.flts", "ATOM CO 1 0 0 0 0.5 1", "ATOM CO 1 0 0 0 0.5 1.2", false,
     "Occupation must be between 0 and 1", ""},
    {"six_words_atom", "hcp.flts", "ATOM CO 1 0 0 0 0.5 1", "ATOM CO 1 0 0 0 0.5", false, "",
     "Parameter missing in atom 1 from layer   1"},
    {"equal_to_later_layer", "hcp.flts", "LAYER 2 = 1", "LAYER 2 = 2", false, "ERROR reading layer equivalencies", ""},
    {"missing_lsym", "hcp.flts", "LSYM CENTROSYMMETRIC\n", "", false, "layer symmetry or layer atomic parameters missing", ""},
    {"recursive_codes_line_missing", "hcp.flts", "RECURSIVE\nINFINITE", "RECURSIVE\n!\n!\nINFINITE", false,
     "ERROR reading the number of layers in the crystal (line 23)", ""},
    {"more_lt_lines_than_pairs", "hcp.flts", "CALCULATION", "LT 0 0 0 1\n0 0 0 0\nCALCULATION", false,
     "more LT lines than pairs", ""},
    {"powder_min_above_max", "hcp.flts", "POWDER 10 100 0.02", "POWDER 10 10 0.02", false, "",
     " => ERROR: 2theta min is larger than 2theta max."},
    {"no_calculation", "hcp.flts", "POWDER 10 100 0.02 SCALEF 1.0 BCKG_LEVEL 50", "BOXP 3", false,
     "ERROR:  calculation parameters missing!", ""},
    {"spgr_with_remark", "hcp.flts", "LWIDTH INFINITE", "LWIDTH INFINITE\nSpGR P 63/m m c ! hcp cell", true, "", ""},
    {"spgr_bad_symbol", "hcp.flts", "LWIDTH INFINITE", "LWIDTH INFINITE\nSPGR Q 99 z", false,
     "Error in space group symbol: Q 99 z", ""},
    {"calcavercell_too_long", "hcp.flts", "LWIDTH INFINITE", "LWIDTH INFINITE\nCALCAVERCELL 40\n1 2", false,
     "1 to 31", ""},
    {"atom_before_own_layer", "hcp.flts", "LAYER 1\n", "LAYER 1 = 0\n", false, "", "cannot be equal to layer"},
    {"unknown_structural_keyword", "hcp.flts", "SYMM -3M", "SYMM -3M\nFOO 1", true, "",
     " => WARNING! Unknown keyword: FOO"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LaminexEdge, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Ties the values of the job record to the text of the plain hcp fixture, with the units and index
// bases that other code relies on.
TEST_F(LaminexTest, CellAndFractionValues) {
  ASSERT_TRUE(read_variant("hcp.flts", "", "", "hcp_plain")) << laminex::Laminex_Input_Error_Text;
  const auto& j = laminex::Laminex_State().job;
  // The record holds the angle in radians, 120 * pi / 180 = 2.0943952, while its refinement slot
  // on the next line keeps the 120 degrees of the file.
  EXPECT_FLOAT_EQ(j.cell_gamma, 2.0943952f);
  EXPECT_FLOAT_EQ(j.slots[13].value, 120.0f);
  float v = 0.0f;
  std::string msg;
  ASSERT_TRUE(laminex::Read_Real_Or_Fraction("1/3", v, msg));
  // An exact comparison: the fraction has to come out as the float nearest to 1/3, not as a
  // rounded decimal.
  EXPECT_EQ(v, 0.33333334f);
  // A slash with nothing after it is refused. The message is handed back through msg, and the
  // numerator alone is not taken as the value.
  EXPECT_FALSE(laminex::Read_Real_Or_Fraction("2/", v, msg));
  EXPECT_EQ(msg, " Error reading the denominator of a fraction! -> ");
  // pair counts layers from 1, whereas the vectors are indexed from 0. The 2/3 is the first
  // coordinate of the LT line for layer 1 followed by layer 1.
  EXPECT_FLOAT_EQ(j.pair(1, 1).stacking_vec[0], 2.0f / 3.0f);
  EXPECT_EQ(j.sym_code, 6);
  EXPECT_FLOAT_EQ(j.sym_tolerance, 0.01f);
  EXPECT_TRUE(j.trim_given);
  EXPECT_TRUE(j.infinite_thickness);
  // LAYER 2 = 1 in the fixture makes both layer types share one description. The index of
  // unique_layer_of starts at 0 and its values at 1, so entry 1 is layer type 2 and points to
  // unique layer 1.
  EXPECT_EQ(j.unique_layer_count, 1);
  EXPECT_EQ(j.unique_layer_of[1], 1);
  // centrosymmetric layer with one atom at z = 0: extent stays 0..0
  EXPECT_EQ(j.layers[0].layer_z_high, 0.0f);
  EXPECT_FLOAT_EQ(j.bckg_level, 50.0f);
  // From POWDER 10 100 0.02: (100 - 10) / 0.02 + 1 = 4501, both ends counted.
  EXPECT_EQ(laminex::Laminex_State().calc.n_points, 4501);
}

// A STREAK line's step and number of points: a zero step is accepted and
// left to the streak, which replaces it by a 500th of the range and counts
// its own points (0 here); a step that is no number is refused.
TEST_F(LaminexTest, StreakLineSteps) {
  struct Case {
    const char* name;
    const char* line;
    bool ok;
    double dl;
    // For 0 to 5 in steps of 0.01 this is 5 / 0.01 + 1 = 501. With a zero step the division has no
    // meaning and the reader leaves 0.
    int n_points;  // (l1 - l0)/dl + 1
  };
  const Case cases[] = {
      {"step_of_a_hundredth", "STREAK 1 1 0 0 5 0.01", true, 0.01, 501},
      {"zero_step", "STREAK 1 1 0 0 5 0", true, 0.0, 0},
      {"zero_step_written_as_real", "STREAK 0 1 0 -2 3 0.0", true, 0.0, 0},
      {"step_not_a_number", "STREAK 1 1 0 0 5 x", false, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the process-wide state, so a step or an error text of the case before would
    // otherwise still be there.
    laminex::Reset_Laminex();
    laminex::Set_Console_Capture(&console);
    const bool ok = read_variant("hcp.flts", "POWDER 10 100 0.02 SCALEF 1.0 BCKG_LEVEL 50", c.line, c.name);
    EXPECT_EQ(ok, c.ok) << laminex::Laminex_Input_Error_Text;
    if (!c.ok) {
      EXPECT_EQ(laminex::Laminex_Input_Error_Text, "ERROR reading STREAK information (line 34)");
      // After a refusal only the error text is checked; nothing is asked of the calculation
      // settings.
      continue;
    }
    const auto& calc = laminex::Laminex_State().calc;
    EXPECT_EQ(calc.calc_kind, 1);
    // Compared exactly as a double. A step that went through a float on its way would give
    // 0.0099999998 and fail.
    EXPECT_EQ(calc.dl_streak, c.dl);
    EXPECT_EQ(calc.n_points, c.n_points);
  }
}

// Both names lie in the test's own empty folder, so the first file is sure to be missing. The two
// refusals have texts of their own, and neither names a line, since there is none to name.
TEST_F(LaminexTest, MissingAndEmptyFiles) {
  EXPECT_FALSE(laminex::Read_Input_File("no_such_job.flts"));
  EXPECT_EQ(laminex::Laminex_Input_Error_Text, "ERROR :  The file no_such_job.flts doesn't exist");
  write_text("empty_job.flts", "");
  laminex::Reset_Laminex();
  EXPECT_FALSE(laminex::Read_Input_File("empty_job.flts"));
  EXPECT_EQ(laminex::Laminex_Input_Error_Text, "ERROR :  The file empty_job.flts contains nothing");
}

// ---- round trips through the updated input file

void expect_same_job(const laminex::Faulted_Crystal_Type& a, const laminex::Faulted_Crystal_Type& b) {
  // The updated file holds values as decimal text, so reals are compared within a tolerance.
  // Counts, flags, names and parameter numbers must agree exactly.
  const float tol = 1.0e-5f;
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.radiation_kind, b.radiation_kind);
  EXPECT_NEAR(a.lambda, b.lambda, tol);
  EXPECT_NEAR(a.lambda2, b.lambda2, tol);
  EXPECT_NEAR(a.ratio, b.ratio, tol);
  EXPECT_EQ(a.peak_shape_kind, b.peak_shape_kind);
  // The tolerance is absolute below 1 and relative above it: 1e-5 for a value of 0.3, but 0.005
  // for a width of 500. Spelling out std::pair for the first element fixes the type of the list,
  // so the others can be plain braces.
  for (auto [x, y] : {std::pair{a.peak_u, b.peak_u}, {a.peak_v, b.peak_v}, {a.peak_w, b.peak_w}, {a.peak_x, b.peak_x},
                      {a.peak_dg, b.peak_dg}, {a.peak_dl, b.peak_dl}, {a.cell_a, b.cell_a}, {a.cell_b, b.cell_b},
                      {a.cell_c, b.cell_c}, {a.cell_gamma, b.cell_gamma}, {a.width_a, b.width_a},
                      {a.width_b, b.width_b}, {a.zero_shift, b.zero_shift}, {a.l_cnt, b.l_cnt}})
    EXPECT_NEAR(x, y, tol * std::max(1.0f, std::fabs(x)));
  // Ten times tighter than the other values, and relative once the scale is above 1: a scale of
  // 200 may differ by 0.0002.
  EXPECT_NEAR(a.scale_factor, b.scale_factor, 1e-6f * std::max(1.0f, a.scale_factor));
  EXPECT_EQ(a.trim_given, b.trim_given);
  EXPECT_EQ(a.sym_code, b.sym_code);
  EXPECT_EQ(a.sym_text, b.sym_text);
  EXPECT_EQ(a.layer_type_count, b.layer_type_count);
  EXPECT_EQ(a.unique_layer_count, b.unique_layer_count);
  EXPECT_EQ(a.lateral_width_given, b.lateral_width_given);
  EXPECT_EQ(a.recursive, b.recursive);
  EXPECT_EQ(a.explicit_, b.explicit_);
  EXPECT_EQ(a.infinite_thickness, b.infinite_thickness);
  EXPECT_EQ(a.specific, b.specific);
  EXPECT_EQ(a.semirandom, b.semirandom);
  EXPECT_EQ(a.random, b.random);
  EXPECT_EQ(a.sequence_places, b.sequence_places);
  EXPECT_EQ(a.layer_is_new, b.layer_is_new);
  EXPECT_EQ(a.layer_equal_to, b.layer_equal_to);
  EXPECT_EQ(a.unique_layer_of, b.unique_layer_of);
  EXPECT_EQ(a.n_refined, b.n_refined);
  EXPECT_EQ(a.n_cheb, b.n_cheb);
  EXPECT_EQ(a.n_bgr_patterns, b.n_bgr_patterns);
  // Runs over the descriptions in use, not over the layer types: types declared equal share one
  // entry.
  for (int u = 0; u < a.unique_layer_count; ++u) {
    SCOPED_TRACE("unique layer " + std::to_string(u + 1));
    const auto& la = a.layers[static_cast<std::size_t>(u)];
    const auto& lb = b.layers[static_cast<std::size_t>(u)];
    EXPECT_EQ(la.layer_symmetry, lb.layer_symmetry);
    // The loop below indexes the atoms of b by the count of a, so a difference has to stop here.
    // ASSERT leaves only this helper; the calling test goes on with its next statement.
    ASSERT_EQ(la.layer_atom_count, lb.layer_atom_count);
    EXPECT_NEAR(la.layer_z_high, lb.layer_z_high, tol);
    EXPECT_NEAR(la.layer_z_low, lb.layer_z_low, tol);
    for (std::size_t k = 0; k < la.atoms.size(); ++k) {
      const auto& x = la.atoms[k];
      const auto& y = lb.atoms[k];
      EXPECT_EQ(x.atom_name, y.atom_name);
      EXPECT_EQ(x.atom_number, y.atom_number);
      for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(x.atom_pos[c], y.atom_pos[c], tol);
      EXPECT_NEAR(x.atom_biso, y.atom_biso, tol);
      EXPECT_NEAR(x.atom_occ, y.atom_occ, tol);
      // One code for each of the five refinable values of an atom. param is the parameter number,
      // 0 for none, and code is the multiplier after reading.
      for (std::size_t c = 0; c < 5; ++c) {
        EXPECT_EQ(x.codes[c].param, y.codes[c].param);
        EXPECT_FLOAT_EQ(x.codes[c].code, y.codes[c].code);
      }
    }
  }
  // Transitions belong to pairs of layer types, so all types count here, even two that share one
  // description: each has its own probabilities and vectors.
  for (int i = 1; i <= a.layer_type_count; ++i)
    for (int k = 1; k <= a.layer_type_count; ++k) {
      SCOPED_TRACE("pair " + std::to_string(i) + " " + std::to_string(k));
      const auto& x = a.pair(i, k);
      const auto& y = b.pair(i, k);
      EXPECT_NEAR(x.alpha, y.alpha, tol);
      for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(x.stacking_vec[c], y.stacking_vec[c], tol);
      EXPECT_NEAR(x.fw_11, y.fw_11, tol);
      EXPECT_NEAR(x.fw_22, y.fw_22, tol);
      // All ten codes of a pair are compared, though of the FW values only fw_11 and fw_22 are
      // compared above.
      for (std::size_t c = 0; c < 10; ++c) {
        EXPECT_EQ(x.codes[c].param, y.codes[c].param);
        EXPECT_FLOAT_EQ(x.codes[c].code, y.codes[c].code);
      }
    }
  // The slots not tied to an atom or a pair. Only their codes are compared here; the trace adds 1
  // because slots are numbered from 1 in messages.
  for (int s = 0; s < a.n_global_slots; ++s) {
    SCOPED_TRACE("slot " + std::to_string(s + 1));
    EXPECT_EQ(a.slots[static_cast<std::size_t>(s)].rc.param, b.slots[static_cast<std::size_t>(s)].rc.param);
    EXPECT_FLOAT_EQ(a.slots[static_cast<std::size_t>(s)].rc.code, b.slots[static_cast<std::size_t>(s)].rc.code);
  }
}

class LaminexRoundTrip : public LaminexTest, public ::testing::WithParamInterface<const char*> {};

// Reads a fixture, writes the updated file, reads that and writes again. The first comparison
// shows that the record survives the trip, the second that the text has settled: what the first
// write rounded off must not change again.
TEST_P(LaminexRoundTrip, WriteReadWrite) {
  const std::string fixture = GetParam();
  ASSERT_TRUE(read_variant(fixture, "", "", "rt_" + fixture)) << laminex::Laminex_Input_Error_Text << joined(console);
  auto& st = laminex::Laminex_State();
  if (st.calc.run_mode != 4) {
    // The updated input file follows a refinement: give a simulation job the
    // observed data such a run would have had.
    st.calc.obs_file = "obs.xys";
    st.calc.obs_format = "XYSIGMA";
    st.calc.bgr_file_name = "BGR.DAT";  // read from the upper-case line
    st.job.bgr_file = true;
    st.calc.lsq.corr_threshold = 50;
    st.calc.lsq.tolerance = 1e-5f;
  }
  st.calc.lsq.limit_shifts = true;  // BOXP is written but not read back
  // Gives the BOXP line looked for below, where the value is written with two decimals as 5.00.
  st.calc.lsq.max_change_pct = 5.0f;
  // A copy, not a reference: st refers to the live state, which the reset below wipes before the
  // comparison.
  const laminex::Faulted_Crystal_Type first = st.job;
  const std::string name1 = "rt1_" + fixture;
  ASSERT_TRUE(laminex::Write_Updated_Input_File(st.job, name1));
  const std::string text1 = read_text(name1);
  // The writer works through a temporary name beside the file. After a successful write none of
  // these may remain.
  EXPECT_EQ(platform::os::list_files(".", name1 + ".tmp*"), std::vector<std::string>{});
  EXPECT_NE(text1.find(" BOXP     5.00\n"), std::string::npos);
  laminex::Reset_Laminex();
  laminex::Set_Console_Capture(&console);
  ASSERT_TRUE(laminex::Read_Input_File(name1)) << laminex::Laminex_Input_Error_Text << "\n" << text1;
  EXPECT_FALSE(laminex::Laminex_State().calc.lsq.limit_shifts);
  // The tolerance of SYMM does not travel through the updated file: lma.flts gives 0.02 when read
  // directly, yet 0.01 is expected here for all fixtures. This is why expect_same_job does not
  // compare it.
  EXPECT_FLOAT_EQ(laminex::Laminex_State().job.sym_tolerance, 0.01f);
  expect_same_job(first, laminex::Laminex_State().job);
  // Since the BOXP line is not read back, the limits are set again by hand. Without them the
  // second text would lack that line and the byte comparison would fail.
  laminex::Laminex_State().calc.lsq.limit_shifts = true;
  laminex::Laminex_State().calc.lsq.max_change_pct = 5.0f;
  const std::string name2 = "rt2_" + fixture;
  ASSERT_TRUE(laminex::Write_Updated_Input_File(laminex::Laminex_State().job, name2));
  EXPECT_EQ(text1, read_text(name2));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LaminexRoundTrip, ::testing::Values("hcp.flts", "six.flts", "lma.flts"),
                         [](const auto& p) {
                           // Cuts at the first point, so "hcp.flts" names the test hcp. GoogleTest
                           // does not accept a point in a test name.
                           std::string n = p.param;
                           return n.substr(0, n.find('.'));
                         });

// Follows the codes of one refinement job from the file to the numbered parameters, the entry
// names and the least-squares state, then sends new values back the same way.
TEST_F(LaminexTest, LmaFixtureCodesAndNames) {
  ASSERT_TRUE(read_variant("lma.flts", "", "", "lma_codes")) << laminex::Laminex_Input_Error_Text << joined(console);
  const auto& st = laminex::Laminex_State();
  const auto& r = st.refinement;
  // Parameters and entries are counted apart. An entry is one value of the job tied to a
  // parameter, and a parameter can drive several, which is how 18 parameters have 22 entries.
  EXPECT_EQ(r.n_params, 18);
  ASSERT_EQ(r.n_entries, 22);
  // parameter 6 drives cell_a and cell_b; 9 drives two z coordinates
  EXPECT_EQ(r.entries[5].name, "cell_a");
  EXPECT_EQ(r.entries[6].name, "cell_b");
  EXPECT_EQ(r.entries[6].param, 6);
  std::vector<std::string> names;
  for (const auto& e : r.entries) names.push_back(e.name);
  // In these names the atom number comes before the layer, so pos_z0201 is atom 2 of layer 1. For
  // transitions the digits are the two layers in order, so alpha0102 is layer 1 followed by layer
  // 2.
  for (const char* n : {"Scale_Factor", "zero_shift", "U", "W", "Dl", "cell_c", "diameter_a", "pos_z0101", "Biso0101",
                        "pos_z0201", "Occ0102", "num_layers", "alpha0101", "alpha0102", "FW_110101", "tz0201",
                        "ChebCoeff_01", "ChebCoeff_03", "Bkg_Scale_01"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  // After reading, code holds only the multiplier, with the sign of the written code; the
  // parameter number has moved to param.
  EXPECT_FLOAT_EQ(st.job.layers[0].atoms[1].codes[2].code, -1.5f);
  EXPECT_EQ(st.lsq_state.n_par, 18);
  EXPECT_EQ(st.calc.lsq.n_free, 18);
  // Only the first 12 characters are compared, the length of "Scale_Factor", so whatever the
  // stored name holds after them does not matter.
  EXPECT_EQ(st.lsq_state.names[0].view().substr(0, 12), "Scale_Factor");
  EXPECT_EQ(st.job.sym_code, -1);
  EXPECT_FLOAT_EQ(st.job.sym_tolerance, 0.02f);
  EXPECT_EQ(st.calc.aver_layers, (std::vector<int>{1, 2}));
  EXPECT_TRUE(st.calc.req_qvb);
  EXPECT_EQ(st.calc.qvb_commands.size(), 2u);
  // applying values reaches the record and the calculation copy
  laminex::Copy_Job_To_Calculation(st.job);
  std::vector<float> values;
  // One value per entry, in the order of the entries, not one per parameter. Each starts at its
  // present value so that untouched entries stay put, and cell_a and cell_b are both set to 2.9
  // because they share a parameter.
  for (const auto& e : r.entries) {
    values.push_back(e.value);
    if (e.name == "cell_a" || e.name == "cell_b") values.back() = 2.9f;
    if (e.name == "cell_c") values.back() = 14.5f;
    if (e.name == "pos_z0201") values.back() = 0.25f;
    if (e.name == "alpha0102") values.back() = 0.45f;
  }
  laminex::Apply_Refined_Values(values);
  EXPECT_FLOAT_EQ(st.job.cell_a, 2.9f);
  // The expected value is the float 2.9f widened to double, about 2.9000001. The calculation copy
  // takes over the rounded value of the record, so a literal 2.9 would fail here.
  EXPECT_DOUBLE_EQ(st.data.cell_a, 2.9f);
  EXPECT_FLOAT_EQ(st.job.cell_b, 2.9f);
  EXPECT_FLOAT_EQ(st.job.cell_c, 14.5f);
  EXPECT_FLOAT_EQ(st.job.layers[0].atoms[1].atom_pos[2], 0.25f);
  // at takes the layer first and the atom second, both from 1, so this is the same z coordinate as
  // atoms[1] of layers[0] on the line above.
  EXPECT_DOUBLE_EQ(st.data.atom_pos[laminex::Stacking_Data::at(1, 2)][2], 0.25f);
  EXPECT_FLOAT_EQ(st.job.pair(1, 2).alpha, 0.45f);
  EXPECT_DOUBLE_EQ(st.data.Transition_Probability[laminex::Stacking_Data::pair(1, 2)], 0.45f);
}

// ---- codes

struct Code_Case {
  // One set of written codes and what it must become. codes, params and mults run in parallel and
  // must have the same length, as the test indexes all three by the same number.
  const char* name;
  std::vector<float> codes;     // on global slots 1.. in visiting order
  // Counts distinct parameters, not codes: two codes of 21 give 1.
  int n;                        // parameters after numbering
  // The number each code ends up with after the gaps are closed, 0 for a value that is not
  // refined.
  std::vector<int> params;
  std::vector<float> mults;
};
void PrintTo(const Code_Case& c, std::ostream* os) { *os << c.name; }

class LaminexCodes : public LaminexTest, public ::testing::WithParamInterface<Code_Case> {};

TEST_P(LaminexCodes, NumberingAndGapClosing) {
  const Code_Case& c = GetParam();
  auto& j = laminex::Laminex_State().job;
  laminex::Reset_Job_Record();
  // The codes go into the first global slots of an otherwise reset record, so nothing else adds to
  // the count.
  for (std::size_t k = 0; k < c.codes.size(); ++k) j.slots[k].rc.code = c.codes[k];
  // The two calls work as a pair. Decoding splits a written code into parameter and multiplier and
  // returns the count so far; numbering starts from that count and gives numbers to codes that
  // named no parameter.
  const int n0 = laminex::Decode_Refinement_Codes();
  EXPECT_EQ(laminex::Number_Bare_Codes(n0), c.n);
  for (std::size_t k = 0; k < c.codes.size(); ++k) {
    SCOPED_TRACE("code " + std::to_string(k));
    EXPECT_EQ(j.slots[k].rc.param, c.params[k]);
    EXPECT_FLOAT_EQ(j.slots[k].rc.code, c.mults[k]);
  }
}

// A code of ten or more is ten times the parameter plus the multiplier: 31 is parameter 3 with
// multiplier 1, and -31.5 is parameter 3 with -1.5. In the last row the bare 1 takes the free
// number 1, and parameter 3 then moves down to 2. A multiplier of 0, as in 10, still counts as a
// parameter, while 0.0005 is too small to be a code and keeps its value.
const Code_Case kCodeCases[] = {
    {"shared_21", {21.0f, 21.0f}, 1, {1, 1}, {1.0f, 1.0f}},
    {"gap_11_31_0", {11.0f, 31.0f, 0.0f}, 2, {1, 2, 0}, {1.0f, 1.0f, 0.0f}},
    {"bare_1_and_2_5", {1.0f, 2.5f}, 2, {1, 2}, {1.0f, 1.5f}},
    {"tiny_not_refined", {0.0005f}, 0, {0}, {0.0005f}},
    {"negative_multiplier", {-31.5f}, 1, {1}, {-1.5f}},
    {"ten_is_zero_multiplier", {10.0f}, 1, {1}, {0.0f}},
    {"bare_fills_gap_top_moves", {31.0f, 1.0f}, 2, {2, 1}, {1.0f, 1.0f}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LaminexCodes, ::testing::ValuesIn(kCodeCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LaminexTest, DecodeEncodeIsIdentityOnEverySlotKind) {
  ASSERT_TRUE(read_variant("lma.flts", "", "", "lma_identity")) << laminex::Laminex_Input_Error_Text;
  auto& j = laminex::Laminex_State().job;
  // Reading has already split the codes. They are put back into written form first, because the
  // decoding in the loop works on every code of the job and would take a lone multiplier for a
  // bare code.
  laminex::Encode_Refinement_Codes();
  // All of these are exact in binary, so the comparison can ask for the very same value. 151.25
  // splits into 15 and 1.25, and 15 * 10 + 1.25 gives it back.
  const std::vector<float> values = {21.0f, -31.5f, 10.0f, 0.5f, 0.0f, 151.25f, -0.75f};
  // Pointers into the live job record, so they hold only as long as its atom lists are not
  // resized.
  std::vector<laminex::Refine_Code*> codes = laminex::All_Codes(j);
  // a global slot, a Chebyshev slot, an atom item and a transition item
  const std::vector<std::size_t> where = {0, 18, 17 + 3 + 1 + 2, codes.size() - 1};
  for (float v : values)
    for (std::size_t w : where) {
      SCOPED_TRACE("code " + std::to_string(v) + " at item " + std::to_string(w));
      codes[w]->code = v;
      // Clears the parameter left by the value before. Bare values such as 0.5 must come back
      // unchanged, and an old number would be added to them on encoding.
      codes[w]->param = 0;
      laminex::Decode_Refinement_Codes();
      laminex::Encode_Refinement_Codes();
      EXPECT_EQ(codes[w]->code, v);
    }
}

TEST_F(LaminexTest, EntryNamesOfAtomsAndTransitions) {
  auto& j = laminex::Laminex_State().job;
  laminex::Reset_Job_Record();
  j.layer_type_count = 2;
  j.unique_layer_count = 2;
  // Both layers have a description of their own, so each atom's layer number in the names below is
  // also its layer type.
  j.layer_is_new = {true, true};
  j.layer_equal_to = {0, 0};
  j.unique_layer_of[0] = 1;
  j.unique_layer_of[1] = 2;
  j.layers[0].atoms.resize(3);
  j.layers[0].layer_atom_count = 3;
  j.layers[1].atoms.resize(12);
  j.layers[1].layer_atom_count = 12;
  // The four codes name parameters 1 to 4 without a gap, so numbering leaves them as they are and
  // each gives one entry.
  j.layers[0].atoms[2].codes[0].code = 11.0f;
  j.layers[1].atoms[11].codes[2].code = 21.0f;
  j.pair(2, 1).codes[8].code = 31.0f;
  j.slots[13].rc.code = 41.0f;
  // Evaluated from the inside out: decode, number, build. The entries can only be built once the
  // final parameter count is known.
  laminex::Build_Refined_Entries(laminex::Number_Bare_Codes(laminex::Decode_Refinement_Codes()));
  const auto& e = laminex::Laminex_State().refinement.entries;
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].name, "pos_x0301");
  EXPECT_EQ(e[1].name, "pos_z1202");
  EXPECT_EQ(e[2].name, "FW_310201");
  // cell_gamma comes last although it sits in a global slot: the entries follow the parameter
  // number, here 4, not the place in the record.
  EXPECT_EQ(e[3].name, "cell_gamma");
}

// ---- scattering data

struct Sfc_Reference {
  // One line of the reference table: the X-ray factor at sin(theta)/lambda of 0, 0.5 and 1.5, then
  // the neutron length and the atomic number.
  std::string label;
  double f0, f05, f15, b;
  int z;
};

// A missing file gives an empty list. The tests that use it catch this themselves, one by the size
// and the other by the label it fails to find.
std::vector<Sfc_Reference> sfc_reference() {
  std::ifstream in(data_path("sfc_reference.txt"));
  std::vector<Sfc_Reference> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    Sfc_Reference r;
    s >> r.label >> r.f0 >> r.f05 >> r.f15 >> r.b >> r.z;
    out.push_back(r);
  }
  return out;
}

// Fills the calculation data directly, without a job file. It also sets the scattering file, so a
// test that wants another one must name it after this call.
void set_atoms(const std::vector<std::string>& names, int radiation) {
  auto& d = laminex::Laminex_State().data;
  d.sfc_file_name = data_path("data.sfc");
  d.radiation_kind = radiation;
  d.unique_layer_count = 2;
  // Half the names, rounded up, go into layer 1. With 21 names (21 + 1) / 2 = 11, so layer 1 gets
  // 11 and layer 2 gets 10; name number 12 (k = 11) is 11 / 11 + 1 = layer 2, atom 11 % 11 + 1 =
  // 1.
  int per_layer = static_cast<int>((names.size() + 1) / 2);
  for (std::size_t k = 0; k < names.size(); ++k) {
    const int layer = static_cast<int>(k) / per_layer + 1;
    const int atom = static_cast<int>(k) % per_layer + 1;
    d.atom_name[laminex::Stacking_Data::at(layer, atom)] = names[k];
    // Atoms of a layer come in rising order, so the last assignment leaves the layer's full count.
    d.layer_atom_count[static_cast<std::size_t>(layer - 1)] = atom;
  }
}

TEST_F(LaminexTest, XrayFactorsMatchIt1992) {
  const auto ref = sfc_reference();
  ASSERT_GE(ref.size(), 20u);
  std::vector<std::string> names;
  for (std::size_t k = 0; k < 20; ++k) names.push_back(ref[k].label);
  // With this the layers hold 21 atoms but 20 types, just the number allowed. If case made a
  // difference, the read would be refused for too many types.
  names.push_back("o");  // a repeat in lower case is the same type
  set_atoms(names, 0);
  ASSERT_TRUE(laminex::Read_Scattering_Factors()) << joined(console);
  const auto& d = laminex::Laminex_State().data;
  EXPECT_EQ(d.n_atom_types, 20);
  for (std::size_t k = 0; k < 20; ++k) {
    SCOPED_TRACE(ref[k].label);
    const auto& c = d.xray_coef[k];
    for (auto [s, want] : {std::pair{0.0, ref[k].f0}, {0.5, ref[k].f05}, {1.5, ref[k].f15}}) {
      // The nine numbers are four pairs of amplitude and exponent with a constant at the end: f(s)
      // = c[8] + the sum of c[2g] * exp(-c[2g+1] * s * s). At s = 0 the exponentials are 1 and f
      // is the plain sum of the amplitudes and the constant.
      double f = c[8];
      for (int g = 0; g < 4; ++g) f += c[static_cast<std::size_t>(2 * g)] * std::exp(-c[static_cast<std::size_t>(2 * g + 1)] * s * s);
      EXPECT_NEAR(f, want, 1e-5) << "at sin(theta)/lambda " << s;
    }
  }
  EXPECT_TRUE(has_line(console, " => Scattering factor data read in."));
}

TEST_F(LaminexTest, NeutronLengthsAndElectronZ) {
  const auto ref = sfc_reference();
  std::vector<std::string> names = {"FE", "CO", "NI", "MN", "O"};
  // Kind 1 is checked for scattering lengths and kind 2 for atomic numbers; kind 0 is the X-ray
  // case of the test before. The state is reset in between so that the first table cannot stand in
  // for the second.
  for (int radiation : {1, 2}) {
    SCOPED_TRACE("radiation " + std::to_string(radiation));
    laminex::Reset_Laminex();
    laminex::Set_Console_Capture(&console);
    set_atoms(names, radiation);
    ASSERT_TRUE(laminex::Read_Scattering_Factors()) << joined(console);
    const auto& d = laminex::Laminex_State().data;
    for (std::size_t k = 0; k < names.size(); ++k) {
      // Types are numbered in the order they first appear in the layers, so entry k belongs to
      // names[k], while the reference is searched by label.
      const auto it = std::find_if(ref.begin(), ref.end(), [&](const auto& r) { return r.label == names[k]; });
      ASSERT_NE(it, ref.end());
      if (radiation == 1) EXPECT_NEAR(d.neutron_length[k], it->b, 1e-6) << names[k];
      else EXPECT_EQ(d.atomic_number[k], it->z) << names[k];
    }
  }
}

TEST_F(LaminexTest, UnknownTypeListsLegalTypes) {
  set_atoms({"FE", "XX"}, 0);
  EXPECT_FALSE(laminex::Read_Scattering_Factors());
  // Type names are padded to four characters in the messages, hence the two blanks after XX.
  EXPECT_TRUE(has_line(console, "  => ERROR: Data for atom 'XX  ' NOT FOUND IN FILE '"));
  int listing = 0;
  for (const auto& l : console)
    if (l.starts_with("  'H   ' 'HE  ' 'LI  '")) ++listing;
  // The list of legal types is printed once for the whole read.
  EXPECT_EQ(listing, 1);
  // 24 records from H: lines of 10, 10 and 4 names
  std::vector<std::string> rows;
  for (const auto& l : console)
    if (l.starts_with("  '")) rows.push_back(l);
  // ASSERT, because the next line takes the third row.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], "  'MN  ' 'FE  ' 'CO  ' 'NI  ' ");
}

// T0 to T10 fall in layer 1 and T11 to T20 in layer 2. The twentieth type is T19, and it is T20
// that goes over the limit, which is why the message names layer 2.
TEST_F(LaminexTest, TwentyOneTypesAreRefused) {
  std::vector<std::string> names;
  for (int k = 0; k < 21; ++k) names.push_back("T" + std::to_string(k));
  set_atoms(names, 0);
  EXPECT_FALSE(laminex::Read_Scattering_Factors());
  EXPECT_TRUE(has_line(console, "  => There are too many types of atoms in layer  2"));
  EXPECT_TRUE(has_line(console, "        Atom type 20   T19 "));
  EXPECT_TRUE(has_line(console, "  => Maximum number of types allowed is 20"));
}

// ---- output names, observed pattern, overlap

TEST_F(LaminexTest, OutputNames) {
  namespace fs = std::filesystem;
  const fs::path dir = "names_dir";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string code = (dir / "job.flts").string();
  std::string name;
  bool on = true;
  // With the flag given and true the name is taken without a number. The calls without it number
  // the name even though no job.out exists.
  ASSERT_TRUE(laminex::Make_Output_Name(code, name, ".out", &on));
  EXPECT_EQ(name, (dir / "job.out").string());
  ASSERT_TRUE(laminex::Make_Output_Name(code, name, ".out"));
  EXPECT_EQ(name, (dir / "job1.out").string());
  // Make_Output_Name only chooses a name and does not create the file. The test makes job1.out
  // itself so that the next call has to go on to 2.
  write_text((dir / "job1.out").string(), "");
  ASSERT_TRUE(laminex::Make_Output_Name(code, name, ".out"));
  EXPECT_EQ(name, (dir / "job2.out").string());
  // a long name is not cut
  const std::string long_code = (dir / "a_rather_long_job_name_of_many_characters.flts").string();
  ASSERT_TRUE(laminex::Make_Output_Name(long_code, name, "_flts.vesta"));
  EXPECT_EQ(name, (dir / "a_rather_long_job_name_of_many_characters1_flts.vesta").string());
  // Takes every number from 1 to 999. After that the function gives up and returns false; it does
  // not go on to 1000.
  for (int n = 1; n <= 999; ++n) write_text((dir / ("full" + std::to_string(n) + ".out")).string(), "");
  EXPECT_FALSE(laminex::Make_Output_Name((dir / "full.flts").string(), name, ".out"));
  // Dropping "_new" keeps the names of later runs from growing: the output of a job read from
  // job_new.flts is again named after job.
  EXPECT_EQ(laminex::File_Code("job_new.flts"), "job");
  EXPECT_EQ(laminex::File_Code("a.b.flts"), "a");
  fs::remove_all(dir);
}

// The code is the input name up to the first point of the file's own name,
// or to a "_new" of that name.
TEST_F(LaminexTest, FileCodeKeepsADottedFolder) {
  struct Case {
    const char* input;
    const char* code;
  };
  // Points and "_new" in a folder's name must be left alone. In the last case both the folder and
  // the file end in "_new", and only the file's own is cut.
  for (const Case& c :
       {Case{"../jobs/run.flts", "../jobs/run"}, Case{"/home/j.doe/a.b.flts", "/home/j.doe/a"},
        Case{"/home/j.doe/job_new.flts", "/home/j.doe/job"}, Case{"/data/run.flts", "/data/run"},
        Case{"/data/set_new/run.flts", "/data/set_new/run"}, Case{"/data/set_new/run_new.flts", "/data/set_new/run"}}) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(laminex::File_Code(c.input), c.code);
  }
}

TEST_F(LaminexTest, ObservedPatternThroughJobFormat) {
  // The keyword is written in lower case and must be stored in upper case, the form in which it is
  // passed on to the pattern reader below.
  ASSERT_TRUE(read_variant("lma.flts", "FFORMAT free", "FFORMAT xysigma", "lma_xys"));
  const auto& c = laminex::Laminex_State().calc;
  EXPECT_EQ(c.obs_format, "XYSIGMA");
  tavelox::patterns::Diffraction_Pattern_Type pat;
  tavelox::patterns::Read_Diffraction_Pattern(data_path("obs.xys"), pat, c.obs_format);
  ASSERT_FALSE(tavelox::patterns::DiffPatt_Error) << tavelox::patterns::DiffPatt_Error_Text.view();
  // ASSERT, because the checks that follow index into the points.
  ASSERT_EQ(pat.Npts, 4);
  EXPECT_FLOAT_EQ(pat.X[1], 10.02f);
  EXPECT_FLOAT_EQ(pat.Y[1], 144.0f);
  EXPECT_FLOAT_EQ(pat.Sigma[1], 144.0f);  // variance of sigma 12
}

TEST_F(LaminexTest, OverlapAcrossCellEdge) {
  ASSERT_TRUE(read_variant("six.flts", "", "", "overlap_clean"));
  // The overlap check works on the calculation data, so a job that has been read must be copied
  // over first.
  laminex::Copy_Job_To_Calculation(laminex::Laminex_State().job);
  // Drops the messages of reading, so that the absence of a WARNING below speaks for the overlap
  // check alone.
  console.clear();
  laminex::Check_Atom_Overlap();
  EXPECT_TRUE(has_line(console, " => No overlap of atoms has been detected")) << joined(console);
  EXPECT_FALSE(has_line(console, "WARNING"));

  // an atom at the origin of a centrosymmetric layer meets its own image
  laminex::Reset_Laminex();
  laminex::Set_Console_Capture(&console);
  ASSERT_TRUE(read_variant("hcp.flts", "", "", "overlap_self"));
  laminex::Copy_Job_To_Calculation(laminex::Laminex_State().job);
  console.clear();
  laminex::Check_Atom_Overlap();
  EXPECT_TRUE(has_line(console, "          (inverted) are too close in layer  1")) << joined(console);

  laminex::Reset_Laminex();
  laminex::Set_Console_Capture(&console);
  // The atoms sit at x = 0.01 and 0.99, which is 0.98 apart inside the cell but only 0.02 across
  // its edge, about 0.05 along a cell length of 2.51. LSYM NONE takes away the inverted images, so
  // the warning must come from this pair.
  ASSERT_TRUE(read_variant("hcp.flts", "LSYM CENTROSYMMETRIC\nATOM CO 1 0 0 0 0.5 1\n0 0 0 0 0",
                           "LSYM NONE\nATOM CO 1 0.01 0 0 0.5 1\n0 0 0 0 0\nATOM CO 2 0.99 0 0 0.5 1\n0 0 0 0 0",
                           "overlap_edge"))
      << laminex::Laminex_Input_Error_Text;
  laminex::Copy_Job_To_Calculation(laminex::Laminex_State().job);
  console.clear();
  laminex::Check_Atom_Overlap();
  EXPECT_TRUE(has_line(console, " WARNING: Atom CO   (number   2) and atom CO   (number   1)")) << joined(console);
  EXPECT_TRUE(has_line(console, "          are too close in layer  1"));
  // Both atoms have occupancy 1, so the sum is 2.
  EXPECT_TRUE(has_line(console, " Their combined occupancy is   2.0000    "));
}

TEST(LaminexFractionalPart, Values) {
  EXPECT_NEAR(laminex::Fractional_Part(-0.3), 0.7, 1e-12);
  EXPECT_NEAR(laminex::Fractional_Part(1.25), 0.25, 1e-12);
  // A value this close to 1 counts as a whole number and gives exactly 0, so that atoms at 0 and
  // just below 1 are seen at the same place.
  EXPECT_EQ(laminex::Fractional_Part(0.999995), 0.0);
}

}  // namespace test_laminex_input

namespace test_laminex_input {

// The listing of the hcp job, checked by hand against the layout of the
// input listing; the existence probabilities of the two symmetric layer
// types are 1/2 each.
TEST_F(LaminexTest, ListingOfHcpJob) {
  // Takes the steps a listing needs in their order: read the job, copy it, read the scattering
  // data, then make the text.
  ASSERT_TRUE(read_variant("hcp.flts", "", "", "hcp_listing"));
  auto& st = laminex::Laminex_State();
  laminex::Copy_Job_To_Calculation(st.job);
  // Set after the copy and before the read, so the test's own table is used whatever the copy puts
  // into the calculation data.
  st.data.sfc_file_name = data_path("data.sfc");
  ASSERT_TRUE(laminex::Read_Scattering_Factors()) << joined(console);
  const std::vector<double> g = {0.5, 0.5};
  const std::string text = laminex::DUMP_Text("hcp.flts", g);
  write_text("hcp_listing_actual.out", text);
  // The whole listing must agree byte for byte with the committed file, so a change of one blank
  // in the layout fails here and calls for a new job1.out.
  EXPECT_EQ(text, read_text(data_path("job1.out")));
  EXPECT_TRUE(has_line(console, " => Layers are to be treated as having infinite lateral width."));
  // the committed job1.out beside the job makes the next listing job2.out
  std::string name;
  // Nothing is written into the data folder, as only a name is chosen. The check relies on
  // job1.out being there and job2.out not.
  ASSERT_TRUE(laminex::Make_Output_Name(data_path("job.flts"), name, ".out"));
  EXPECT_EQ(name, data_path("job2.out"));
}

}  // namespace test_laminex_input

namespace test_laminex_input {

// A file of the same name exists in the working folder, while the write goes to a folder that does
// not. The failure must be returned and reported, and the older file must not be touched in its
// place.
TEST_F(LaminexTest, WriteFailureIsReported) {
  ASSERT_TRUE(read_variant("lma.flts", "", "", "lma_write_fail"));
  write_text("kept_new.flts", "previous run\n");
  EXPECT_FALSE(laminex::Write_Updated_Input_File(laminex::Laminex_State().job, "no_such_dir/kept_new.flts"));
  EXPECT_TRUE(has_line(console, " => ERROR: cannot write the updated input file no_such_dir/kept_new.flts"));
  EXPECT_EQ(read_text("kept_new.flts"), "previous run\n");
}

// Someone else's link or file at a temporary name beside the updated input
// file (the name a write once used, or the first one a write tries now)
// stands in for nothing: a link is not followed, to a file outside or to a
// missing one, and stays as it was; a file keeps its contents; the input
// file itself is written whole, new or over an older one.
TEST_F(LaminexTest, PlantedTemporaryNamesAreLeftAlone) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(read_variant("lma.flts", "", "", "lma_planted"));
  // The text is made in memory first, so each written file can be compared with it whole.
  const std::string expected = laminex::Updated_Input_Text(laminex::Laminex_State().job);
  // Makes sure the text reaches the background section; a comparison with a short or empty text
  // would prove little.
  ASSERT_NE(expected.find("BgrNum"), std::string::npos);
  fs::create_directory("elsewhere");
  // The process number is part of the first temporary name the writer tries, so the test has to
  // build that name at run time to be in its way.
  const std::string pid = std::to_string(::getpid());
  struct Plant {
    // Two suffixes are used: plain ".tmp", and ".tmp" followed by the process number.
    std::string suffix;  // after the input file's name
    enum Kind { Link_To_File, Link_To_Nothing, Plain_File } kind;
    // Whether an older input file is there, so that creating and replacing are both covered.
    bool target_exists;
  };
  const Plant plants[] = {
      {".tmp", Plant::Link_To_File, false},      {".tmp", Plant::Link_To_Nothing, true},
      {".tmp" + pid, Plant::Link_To_File, true}, {".tmp" + pid, Plant::Link_To_Nothing, false},
      {".tmp" + pid, Plant::Plain_File, true},
  };
  int k = 0;
  for (const Plant& c : plants) {
    const std::string target = "planted_" + std::to_string(++k) + ".flts";
    SCOPED_TRACE(target + " with " + c.suffix);
    const std::string planted = target + c.suffix;
    // For Link_To_Nothing this file is never made by the test. Its existence afterwards would show
    // that the writer followed the link.
    const std::string victim = "elsewhere/victim_" + std::to_string(k) + ".txt";
    const std::string victim_text = "someone else's file\n";
    if (c.kind == Plant::Link_To_File) write_text(victim, victim_text);
    if (c.kind == Plant::Plain_File) {
      write_text(planted, victim_text);
    } else {
      // The link holds an absolute path, because a relative one would be resolved from the link's
      // own folder, and the check below compares the stored path.
      fs::create_symlink(fs::absolute(victim), planted);
    }
    if (c.target_exists) write_text(target, "previous run\n");
    console.clear();
    ASSERT_TRUE(laminex::Write_Updated_Input_File(laminex::Laminex_State().job, target)) << joined(console);
    // Were the planted link itself renamed into place, the input file would now be a link; a read
    // of its contents alone might not show that.
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(read_text(target), expected);
    if (c.kind == Plant::Plain_File) {
      EXPECT_FALSE(fs::is_symlink(planted));
      EXPECT_EQ(read_text(planted), victim_text);
    } else {
      // ASSERT, since read_symlink throws on something that is not a link.
      ASSERT_TRUE(fs::is_symlink(planted));
      EXPECT_EQ(fs::read_symlink(planted), fs::absolute(victim));
      // True only where the test made the victim: a missing target must still be missing after the
      // write.
      EXPECT_EQ(fs::exists(victim), c.kind == Plant::Link_To_File);
      if (c.kind == Plant::Link_To_File) {
        EXPECT_EQ(read_text(victim), victim_text);
      }
    }
    // Nothing else is left beside the input file.
    std::vector<std::string> left;
    // Looks at the working folder alone and picks names that begin with the input file's name,
    // which takes in temporary names of any ending.
    for (const auto& e : fs::directory_iterator("."))
      if (e.path().filename().string().rfind(target, 0) == 0) left.push_back(e.path().filename().string());
    // A directory is listed in no fixed order. Sorted, the input file comes first because its name
    // is the beginning of the planted one.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{target, planted}));
  }
}

}  // namespace test_laminex_input

namespace test_laminex_input {

TEST_F(LaminexTest, ScatteringFileFromInstallationDirectory) {
  // The environment belongs to the whole process, so the old value is kept and put back at the end
  // for the tests that follow.
  const auto saved = platform::os::get_env("ZENTHROP");
  // An empty value counts as no folder and leaves the bare file name. A slash at the end of the
  // folder is not doubled.
  for (auto [value, want] : {std::pair<std::string, std::string>{"", "data.sfc"}, {"/opt/zt", "/opt/zt/data.sfc"},
                             {"/opt/zt/", "/opt/zt/data.sfc"}}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(platform::os::set_env("ZENTHROP", value));
    EXPECT_EQ(laminex::Scattering_File_Name(), want);
  }
  platform::os::set_env("ZENTHROP", saved);
}

// Fills more of the record than the counts say is in use, to see which tables are copied whole and
// which only up to the count.
TEST_F(LaminexTest, CopyIntoCalculationData) {
  auto& j = laminex::Laminex_State().job;
  laminex::Reset_Job_Record();
  j.layer_type_count = 3;
  j.unique_layer_count = 2;
  j.unique_layer_of = std::vector<int>(20, 0);
  j.unique_layer_of[0] = 1;
  j.unique_layer_of[1] = 2;
  j.unique_layer_of[2] = 1;
  for (int u = 0; u < 2; ++u) {
    auto& ul = j.layers[static_cast<std::size_t>(u)];
    // Different atom counts for the two layers, so that a mix-up of layers would show.
    ul.layer_atom_count = u == 0 ? 5 : 7;
    ul.atoms.resize(static_cast<std::size_t>(ul.layer_atom_count));
    for (auto& a : ul.atoms) a.atom_occ = 1.0f;
  }
  j.layers[19].layer_symmetry = 1;
  // All 400 pairs get 0.25 while the job has three layer types. Pairs within 3 by 3 must arrive;
  // (3, 4) and (4, 1) lie just outside and must stay 0.
  for (int i = 1; i <= 20; ++i)
    for (int k = 1; k <= 20; ++k) j.pair(i, k).alpha = 0.25f;
  j.cell_gamma = 2.0943952f;
  // Fourteen characters, two more than the calculation data keeps: it must arrive cut to the first
  // 12, without an error.
  j.sym_text = "UNKNOWN-LONGER";
  laminex::Copy_Job_To_Calculation(j);
  const auto& d = laminex::Laminex_State().data;
  EXPECT_EQ(d.layer_atom_count[1], 7);
  EXPECT_EQ(d.atom_occ[laminex::Stacking_Data::at(2, 7)], 1.0);
  EXPECT_EQ(d.layer_symmetry[19], 1);  // all 20 entries, in use or not
  EXPECT_EQ(d.Transition_Probability[laminex::Stacking_Data::pair(3, 3)], 0.25);
  EXPECT_EQ(d.Transition_Probability[laminex::Stacking_Data::pair(3, 4)], 0.0);
  EXPECT_EQ(d.Transition_Probability[laminex::Stacking_Data::pair(4, 1)], 0.0);
  EXPECT_FLOAT_EQ(static_cast<float>(d.cell_gamma), 2.0943952f);
  EXPECT_EQ(d.Point_Group_Symbol, "UNKNOWN-LONG");
}

}  // namespace test_laminex_input

namespace test_laminex_input {

TEST_F(LaminexTest, TitleAndSectionHeaders) {
  const std::string body = read_text(data_path("hcp.flts"));
  // Eight characters longer than the 132 that a title keeps.
  const std::string long_title(140, 'T');
  struct Title_Case {
    const char* name;
    std::string from, to, title;
  };
  // Each row edits the title section of the same job. Text before the header does not count, the
  // header may be indented and in lower case, a remark after the title does not replace it, and of
  // two text lines the later one is kept.
  const Title_Case cases[] = {
      {"free_text_before", "TITLE\n Cobalt", "free text\nTITLE\n Cobalt", "Cobalt close packing with stacking faults"},
      {"lower_case_header", "TITLE\n", "   title of the job\n", "Cobalt close packing with stacking faults"},
      {"comment_after_text", " Cobalt close packing with stacking faults\n",
       " first line\n! a remark\n", "first line"},
      {"second_text_wins", " Cobalt close packing with stacking faults\n", " first\n second\n", "second"},
      {"long_line_cut", " Cobalt close packing with stacking faults\n", long_title + "\n", std::string(132, 'T')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    laminex::Reset_Laminex();
    laminex::Set_Console_Capture(&console);
    write_text(std::string("title_") + c.name + ".flts", replace_line(body, c.from, c.to));
    ASSERT_TRUE(laminex::Read_Input_File(std::string("title_") + c.name + ".flts")) << laminex::Laminex_Input_Error_Text;
    EXPECT_EQ(laminex::Laminex_State().job.title, c.title);
  }
  // a header behind a tab is not one: INSTRUMENTAL then gets no lines
  laminex::Reset_Laminex();
  laminex::Set_Console_Capture(&console);
  // Only the tab is new. Since the header is not recognised, the section before it is what the
  // report complains about, not the missing structural one.
  write_text("title_tab.flts", replace_line(body, "STRUCTURAL\n", "\tSTRUCTURAL\n"));
  EXPECT_FALSE(laminex::Read_Input_File("title_tab.flts"));
  EXPECT_EQ(laminex::Input_Error_Report("title_tab.flts"),
            " => ERROR in title_tab.flts: ERROR: Radiation type, wavelength or UVW parameters missing!");
}

}  // namespace test_laminex_input

namespace test_laminex_input {

// The fixed sizes of the job record are limits: one past each is refused
// with the line named.
TEST_F(LaminexTest, CountsBeyondTheTablesAreRefused) {
  const std::string body = read_text(data_path("hcp.flts"));
  std::string atoms, qvb, places;
  // Occupancies of 0.001 keep each atom valid, so the refusal can only come from the number of
  // atoms. Each atom needs its line of codes as well.
  for (int a = 1; a <= 201; ++a) atoms += "ATOM CO " + std::to_string(a) + " 0 0 0 0.5 0.001\n0 0 0 0 0\n";
  for (int q = 1; q <= 41; ++q) qvb += "QVB_CMD box\n";
  // Breaks the sequence after every 25 places to keep the lines short. 5001 places give 200 full
  // lines and one place more, and the line end after the loop closes that last one.
  for (int p = 0; p < 5001; ++p) places += (p % 25 == 24) ? "1\n" : "1 ";
  places += "\n";
  struct Limit_Case {
    const char* name;
    std::string from, to;
    const char* error_piece;
  };
  // In the last row the sequence is short but names layer type 3, where the job has two: the
  // entries are checked as well as their number.
  const Limit_Case cases[] = {
      {"atoms_201", "ATOM CO 1 0 0 0 0.5 1\n0 0 0 0 0\n", atoms, "more than 200 atoms in a layer"},
      {"qvb_41", "LWIDTH INFINITE\n", "LWIDTH INFINITE\n" + qvb, "more than 40 QVB_CMD commands"},
      {"places_5001", "RECURSIVE\nINFINITE\n", "EXPLICIT\nSPECIFIC\n" + places, "at most 5000 layers"},
      {"sequence_type_3", "RECURSIVE\nINFINITE\n", "EXPLICIT\nSPECIFIC\n1 2 3\n", "layer type 3 of the explicit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    laminex::Reset_Laminex();
    laminex::Set_Console_Capture(&console);
    const std::string path = std::string("limit_") + c.name + ".flts";
    write_text(path, replace_line(body, c.from, c.to));
    EXPECT_FALSE(laminex::Read_Input_File(path));
    EXPECT_NE(laminex::Laminex_Input_Error_Text.find(c.error_piece), std::string::npos)
        << laminex::Laminex_Input_Error_Text;
    // Every one of these messages must say where in the job file the limit was passed.
    EXPECT_NE(laminex::Laminex_Input_Error_Text.find("(line "), std::string::npos);
  }
}

TEST_F(LaminexTest, DefectiveScatteringRecord) {
  // The record for FE holds letters in a number field. The search passes the H record first, then
  // must fail as a reading error.
  write_text("bad.sfc", "H   " + std::string(110, '1') + "\nFE  12.abc\n");
  set_atoms({"FE"}, 0);
  // Must follow set_atoms, which points the name at the regular table.
  laminex::Laminex_State().data.sfc_file_name = "bad.sfc";
  EXPECT_FALSE(laminex::Read_Scattering_Factors());
  EXPECT_TRUE(has_line(console, " => ERROR reading scattering factor data."));
  // digits without a point carry six implied decimals
  write_text("implied.sfc", "FE     1234567" + std::string(99, ' ') + "\n");
  laminex::Laminex_State().data.sfc_file_name = "implied.sfc";
  ASSERT_TRUE(laminex::Read_Scattering_Factors()) << joined(console);
  // 1234567 without a point is read as 1234567 / 1000000 = 1.234567. The rest of the record is
  // blank, and blank fields count as 0, as the last coefficient shows.
  EXPECT_DOUBLE_EQ(laminex::Laminex_State().data.xray_coef[0][0], 1.234567);
  EXPECT_DOUBLE_EQ(laminex::Laminex_State().data.xray_coef[0][8], 0.0);
}

}  // namespace test_laminex_input
