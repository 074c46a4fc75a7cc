// The structure file of the pair-distribution program on the headless kit:
// a CIF imported through dialog 184 and written as tvl re-reads through the
// library to the cell, group and atoms that gemmi's small-structure reader
// gives for the CIF, with spglib's operator count (references from
// scripts/plot_shell/pdf_structure_reference.py); the panels' line rules;
// the checks before writing; the overwrite question; the run flag; the
// settings kept for the next use.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_pdf_structure.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"
#include "structure_io/structure_io.h"

namespace plot::shell {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace pt = plot::profile_tools;
namespace sio = tavelox::structure_io;

// The fixture changes the working directory, so TAVELOX_TEST_DATA must be an absolute path for the
// files to be found from inside a test.
const fs::path kData = fs::path(TAVELOX_TEST_DATA) / "pdf";

// Read in binary, so line ends are compared as they were written. A file that cannot be opened
// gives an empty string, which the callers notice by a missing line or atom.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// A final line break adds no empty entry, so back() is the last line of text. A carriage return
// would stay at the end of its line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}
// Makes symbols comparable when only spacing or case differs: "P m -3 m" and "Pm-3m" both become
// "PM-3M". It also drops the blanks that pad a fixed-width field.
std::string no_blanks_upper(std::string_view s) {
  std::string t;
  // The cast to unsigned char is needed because toupper is undefined for negative values.
  for (char c : s)
    if (c != ' ') t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

// Expected values for one CIF. The cell holds the three lengths and then the three angles, ops is
// the number of operators of the group, and mult is the multiplicity of an atom's site.
struct Reference {
  std::array<double, 6> cell{};
  std::string group;
  int ops = 0;
  struct Atom {
    std::string label, element;
    double x, y, z, occ, biso;
    int mult;
  };
  std::vector<Atom> atoms;
};
// Each line is a key, a tab and its values. A missing file gives an empty Reference, with no
// operators and no atoms, so the comparison with the structure read back fails.
Reference read_reference(const std::string& name) {
  Reference r;
  std::istringstream in(read_file(kData / (name + ".reference.tsv")));
  for (std::string line; std::getline(in, line);) {
    // The empty test comes first because line[0] is read next.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string key;
    std::getline(f, key, '\t');
    if (key == "cell") {
      for (double& v : r.cell) f >> v;
    } else if (key == "group") {
      // The group is taken to the end of the line, since a symbol may hold blanks; >> would stop
      // after its first letter.
      std::getline(f, r.group);
    } else if (key == "ops") {
      f >> r.ops;
    } else if (key == "atom") {
      Reference::Atom a;
      // Fields are split at any white space, so labels and elements in the reference must not
      // contain blanks.
      f >> a.label >> a.element >> a.x >> a.y >> a.z >> a.occ >> a.biso >> a.mult;
      r.atoms.push_back(a);
    }
  }
  return r;
}

// Runs each test in an empty folder of its own with the global state put back, so neither files
// nor the dialog's saved settings pass from one test to another. The dialog is driven by a script:
// answers are queued before the call, in the order in which the program will ask for them.
class PdfStructure : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    // A parameterised test's name holds a "/": one folder, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    // The process number keeps test programs running at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("vellumar_pdf_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::current_path(root_);
    reset();
    // Set after reset(), which puts the program state back and would undo these values.
    Program().OS_Code = "LINU";
    Program().Dir_Separator = '/';
    // Must follow reset() too, as that clears the resources. A test that calls reset() itself has
    // to install them again before it opens the dialog.
    Install_Program_Resources();
  }
  void TearDown() override {
    // The folder is left before it is removed, and the removal takes an error code so that a
    // failure to clean up does not throw.
    fs::current_path(old_cwd_);
    reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Also called between the cases of a table, where it drops the panels and settings the dialog
  // kept from the case before.
  void reset() {
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Dialogs();
    ui::Reset_Resources();
    pt::Reset_Profile_Table();
    views::Reset_Plot_State();
    sio::Reset_Structure_IO();
    Reset_Preferences();
    Reset_Shell_State();
    Reset_Program_State();
    kit_.reset();
  }
  // A dialog answer that types the three panels and presses button.
  ui::DialogAnswer panels(const std::string& cell, const std::string& group, const std::string& atoms, int button,
                          std::vector<std::pair<int, ui::FieldValue>> more = {}) {
    // Control 1709 takes the cell and 1373 the group. Further fields, mostly the output path in
    // 1707, are added after them.
    std::vector<std::pair<int, ui::FieldValue>> puts{{1709, cell}, {1373, group}};
    puts.insert(puts.end(), more.begin(), more.end());
    // The atoms go in as a user's edit of control 1687 and not as a field value. Tests add edits
    // of the settings grid 1689 to the same list.
    return ui::DialogAnswer(kDialogPdfStructure, puts, button, {ui::UserEdit{1687, 0, 0, atoms}});
  }
  std::string transcript() const { return kit_.transcript_text(); }
  bool has_text(std::string_view t) const { return transcript().find(t) != std::string::npos; }
  fs::path old_cwd_, root_;
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

class CifRoundTrip : public PdfStructure, public ::testing::WithParamInterface<const char*> {};

// Button 1452 imports and 1706 saves. The dialog is answered twice: first the import, which takes
// the queued file name, then the save with the path typed into 1707.
TEST_P(CifRoundTrip, WrittenTvlRereadsToTheCifStructure) {
  const std::string name = GetParam();
  const Reference ref = read_reference(name);
  const fs::path out = root_ / (name + "_pdf.tvl");
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogPdfStructure, {}, 1452));
  kit_.push_file_answer((kData / (name + ".cif")).string());
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogPdfStructure, {{1707, out.string()}}, 1706));
  std::string written;
  // Starts as true so that the false checked below must come from the call: 1706 saves without
  // asking for a run.
  bool run = true;
  Prepare_PDF_Structure_File(written, run);
  ASSERT_EQ(written, out.string()) << transcript();
  EXPECT_FALSE(run);
  const std::vector<std::string> l = lines_of(read_file(out));
  // Stops the test here if the file is short, since l[1] is read next.
  ASSERT_GT(l.size(), 10u);
  EXPECT_EQ(l[1], "Title   TVL-file imported from file:" + (kData / (name + ".cif")).string());
  // Back through the library's own reader.
  tavelox::cell::Cell_Type cell;
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::atoms::Atom_List_Type atoms;
  sio::Read_Structure_File(out.string(), cell, spg, atoms, "TVL");
  ASSERT_FALSE(sio::FileFormats_Error) << sio::FileFormats_Error_Text.view();
  // The tolerances leave room for the rounding of the cell panel, which shows lengths with five
  // decimals and angles with four.
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(cell.Cell_Lengths[k], ref.cell[k], 1e-4);
    EXPECT_NEAR(cell.Cell_Angles[k], ref.cell[k + 3], 1e-3);
  }
  EXPECT_EQ(no_blanks_upper(spg.HM_Symbol.view()), no_blanks_upper(ref.group));
  EXPECT_EQ(spg.Multiplicity, ref.ops);
  // An assertion and not an expectation, because the loop indexes both lists by the same k.
  ASSERT_EQ(atoms.Num_Atoms, static_cast<int>(ref.atoms.size()));
  for (std::size_t k = 0; k < ref.atoms.size(); ++k) {
    SCOPED_TRACE(ref.atoms[k].label);
    const auto& a = atoms.Atom[k];
    const auto& r = ref.atoms[k];
    EXPECT_EQ(a.Lab.trimmed(), r.label);
    EXPECT_EQ(no_blanks_upper(a.Chem_Symb.view()), no_blanks_upper(r.element));
    EXPECT_NEAR(a.X[0], r.x, 1e-5);
    EXPECT_NEAR(a.X[1], r.y, 1e-5);
    EXPECT_NEAR(a.X[2], r.z, 1e-5);
    EXPECT_NEAR(a.Biso, r.biso, 1e-4);
    // The library keeps the occupancy times the site's share of the group.
    EXPECT_NEAR(a.Occ, r.occ * r.mult / ref.ops, 1e-5);
    EXPECT_EQ(a.Mult, r.mult);
  }
}

// The parameter is both the stem of the data files and the test's name, so it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cifs, CifRoundTrip, ::testing::Values("quartz", "rocksalt"),
                         [](const auto& i) { return std::string(i.param); });

// An import that fails after a good one keeps the good structure: in the
// panels, and in the panels of the next use of the dialog, which are saved.
TEST_F(PdfStructure, AFailedImportKeepsTheStructureShownBefore) {
  const Reference ref = read_reference("rocksalt");
  const std::string good = read_file(kData / "rocksalt.cif");
  // The damaged files are cut from the good one: "truncated" stops before the first loop,
  // "letters" ends in an atom whose x is not a number. The good file must contain "loop_" and
  // "Na1", because a failed find would make substr return the whole text, a valid CIF.
  const struct {
    const char* name;
    std::string text;  // none: a folder of that name
    bool folder;
  } cases[] = {
      {"empty.cif", "", false},
      {"truncated.cif", good.substr(0, good.find("loop_")), false},
      {"letters.cif", good.substr(0, good.find("Na1")) + "Na1 Na x 0.0 0.0 1.0 1.20\n", false},
      {"folder.cif", "", true},
      {"missing.cif", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    Install_Program_Resources();
    const fs::path bad = root_ / c.name;
    // The missing file is the one case where nothing is created, so the import meets a path that
    // does not exist.
    if (c.folder)
      fs::create_directories(bad);
    else if (std::string(c.name) != "missing.cif")
      std::ofstream(bad, std::ios::binary) << c.text;
    // The script is a good import, a bad import and then Cancel. Cancel writes no file, yet the
    // structure from the first import has to survive it.
    kit_.push_dialog_answer(ui::DialogAnswer(kDialogPdfStructure, {}, 1452));
    kit_.push_file_answer((kData / "rocksalt.cif").string());
    kit_.push_dialog_answer(ui::DialogAnswer(kDialogPdfStructure, {}, 1452));
    kit_.push_file_answer(bad.string());
    kit_.push_dialog_answer(ui::DialogAnswer(kDialogPdfStructure, {}, ui::kButtonCancel));
    std::string written;
    bool run = false;
    Prepare_PDF_Structure_File(written, run);
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(has_text("box \"Error Message\"")) << transcript();
    // A new name for each case, so the overwrite question does not come up; no answer is queued
    // for it.
    const fs::path out = root_ / (std::string(c.name) + ".tvl");
    kit_.clear_transcript();
    // No panel is typed in this second use, so whatever is written comes from what the dialog
    // kept.
    kit_.push_dialog_answer(ui::DialogAnswer(kDialogPdfStructure, {{1707, out.string()}}, 1706));
    Prepare_PDF_Structure_File(written, run);
    ASSERT_EQ(written, out.string()) << transcript();
    tavelox::cell::Cell_Type cell;
    tavelox::symmetry::SpaceGroup_Type spg;
    tavelox::atoms::Atom_List_Type atoms;
    sio::Read_Structure_File(out.string(), cell, spg, atoms, "TVL");
    ASSERT_FALSE(sio::FileFormats_Error) << sio::FileFormats_Error_Text.view();
    EXPECT_NEAR(cell.Cell_Lengths[0], ref.cell[0], 1e-4);
    EXPECT_EQ(no_blanks_upper(spg.HM_Symbol.view()), no_blanks_upper(ref.group));
    ASSERT_EQ(atoms.Num_Atoms, static_cast<int>(ref.atoms.size()));
    EXPECT_EQ(atoms.Atom[1].Lab.trimmed(), ref.atoms[1].label);
  }
}

// Only Qmax is changed, in row 4 of the grid; the other numbers in the header are the settings a
// fresh dialog starts with. Button 1708 saves like 1706 but also sets the run flag.
TEST_F(PdfStructure, FileHeaderAndTrailerCarryTheSettings) {
  const fs::path out = root_ / "typed.tvl";
  ui::DialogAnswer a = panels("5.0 5.0 5.0 90 90 90", "P m -3 m", "Atom Fe1 Fe 0 0 0 0.5 1.0\r\n", 1708,
                              {{1707, out.string()}});
  a.edits.push_back(ui::UserEdit{1689, 4, 1, std::string("25.5")});  // Qmax
  kit_.push_dialog_answer(a);
  std::string written;
  bool run = false;
  Prepare_PDF_Structure_File(written, run);
  EXPECT_TRUE(run);
  const std::vector<std::string> l = lines_of(read_file(out));
  ASSERT_GT(l.size(), 12u) << transcript();
  // Numbers take nine columns with four decimals. In the range line the step stands between Rmin
  // and Rmax, while in the grid Rmax is row 2 and the step row 3.
  const std::vector<std::string> head{"PATTERN_1   1.00",
                                      "Title   TVL-file created by Vellumar-2006:",
                                      "!           Rmin    Rstep     Rmax ",
                                      "PDF_RANGE    0.5000   0.0100  20.0000",
                                      "QMAX    25.5000",
                                      "DAMP     0.0120",
                                      "BROAD    0.0200",
                                      "JOBTYPE Neutrons",
                                      "PHASE_01   1.00"};
  for (std::size_t k = 0; k < head.size(); ++k) EXPECT_EQ(l[k], head[k]) << k;
  // The settings are split around the phase: this line comes after the atoms, so it is looked for
  // at the end and not by number.
  EXPECT_EQ(l.back(), "DELTAS   0.1000   0.2000");
}

// Both kinds of line break are accepted, lines of blanks are dropped, and a longer line is cut to
// 132 characters.
TEST_F(PdfStructure, SplitLinesKeepsTheLastLineAndSkipsBlankOnes) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"NoFinalBreak", "a\r\nb", {"a", "b"}},
      {"FinalBreak", "a\nb\n", {"a", "b"}},
      {"BlankLines", "\n  \r\nx\n\n", {"x"}},
      {"Empty", "", {}},
      {"Long", std::string(140, 'q'), {std::string(132, 'q')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Split_Text_Lines(c.text), c.lines);
  }
}

// Each case spoils one panel and leaves the other two valid, so the message shows which check
// refused it.
TEST_F(PdfStructure, PanelChecksKeepTheDialogOpenAndWriteNothing) {
  const struct {
    const char* name;
    const char* cell;
    const char* group;
    const char* atoms;
    const char* message;
  } cases[] = {
      {"FiveNumbers", "5 5 5 90 90", "P 1", "Atom A C 0 0 0 1 1\n", "Error reading the cell panel!"},
      {"ZeroLength", "0 5 5 90 90 90", "P 1", "Atom A C 0 0 0 1 1\n", "Error reading the cell panel!"},
      {"Words", "a b c d e f", "P 1", "Atom A C 0 0 0 1 1\n", "Error reading the cell panel!"},
      {"BadGroup", "5 5 5 90 90 90", "Q 9 z 7", "Atom A C 0 0 0 1 1\n", "Error reading the space group panel!"},
      {"EmptyGroup", "5 5 5 90 90 90", "  ", "Atom A C 0 0 0 1 1\n", "Error reading the space group panel!"},
      {"BadAtom", "5 5 5 90 90 90", "P 1", "Atom A C x y z 1 1\n", "Error reading the atoms panel!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kit_.clear_transcript();
    const fs::path out = root_ / (std::string(c.name) + ".tvl");
    kit_.push_dialog_answer(panels(c.cell, c.group, c.atoms, 1706, {{1707, out.string()}}));
    // A refused save leaves the dialog open, so it asks for a second answer; Cancel ends it.
    kit_.push_dialog_answer(ui::DialogAnswer(kDialogPdfStructure, {}, ui::kButtonCancel));
    // Both results start at values the call must overwrite: a cancelled dialog returns an empty
    // path and no run.
    std::string written = "x";
    bool run = true;
    Prepare_PDF_Structure_File(written, run);
    EXPECT_TRUE(written.empty());
    EXPECT_FALSE(run);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(has_text(c.message)) << transcript();
  }
}

// A setting too large for its nine columns with four decimals would be
// written as stars: it is refused with a message and nothing is written;
// the largest values that fit are written as they are.
TEST_F(PdfStructure, SettingsThatDoNotFitTheirColumnsAreRefused) {
  // The limit is the printed width: 5000.2500 and -999.5000 are nine characters and fit,
  // -1000.0000 is ten and 123456.0000 eleven. A value that fills its field leaves no blank before
  // it, hence 0.01005000.2500 in the accepted line.
  const struct {
    const char* name;
    int row;
    const char* typed;
    bool refused;
    const char* line;  // the line written when accepted
  } cases[] = {
      {"HugeStep", 3, "1e30", true, ""},
      {"HugeRmax", 2, "123456", true, ""},
      {"NegativeRmin", 1, "-1000", true, ""},
      {"WidestRmax", 2, "5000.25", false, "PDF_RANGE    0.5000   0.01005000.2500"},
      {"NegativeQdamp", 5, "-999.5", false, "DAMP  -999.5000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a setting accepted in one case would be kept and appear in the lines of the
    // next.
    reset();
    Install_Program_Resources();
    const fs::path out = root_ / (std::string(c.name) + ".tvl");
    ui::DialogAnswer a = panels("4 4 4 90 90 90", "P 1", "Atom C1 C 0.1 0.2 0.3 0.5 1\n", 1706, {{1707, out.string()}});
    a.edits.push_back(ui::UserEdit{1689, c.row, 1, std::string(c.typed)});
    kit_.push_dialog_answer(a);
    // Needed by the refused cases, whose dialog stays open after the message.
    kit_.push_dialog_answer(ui::DialogAnswer(kDialogPdfStructure, {}, ui::kButtonCancel));
    std::string written;
    bool run = true;
    Prepare_PDF_Structure_File(written, run);
    EXPECT_FALSE(run);
    EXPECT_EQ(has_text("Error in the settings!"), c.refused) << transcript();
    EXPECT_EQ(fs::exists(out), !c.refused);
    if (c.refused) continue;
    const std::string text = read_file(out);
    EXPECT_EQ(text.find('*'), std::string::npos) << text;
    // The line break is part of the search, so nothing may follow the last number.
    EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << text;
  }
}

// The keyword counts in lower case and after leading blanks. The two numbers behind the
// coordinates are Biso and then the occupancy, so "0.5 1" must be read back as a Biso of 0.5.
TEST_F(PdfStructure, LowerCaseAtomLinesAndALastLineWithoutBreakCount) {
  const fs::path out = root_ / "atoms.tvl";
  kit_.push_dialog_answer(panels("4 4 4 90 90 90", "P 1", "  atom C1 C 0.1 0.2 0.3 0.5 1\r\nAtom O1 O 0.4 0.5 0.6 0.7 1",
                                 1706, {{1707, out.string()}}));
  std::string written;
  bool run = false;
  Prepare_PDF_Structure_File(written, run);
  ASSERT_FALSE(written.empty()) << transcript();
  tavelox::cell::Cell_Type cell;
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::atoms::Atom_List_Type atoms;
  sio::Read_Structure_File(out.string(), cell, spg, atoms, "TVL");
  ASSERT_EQ(atoms.Num_Atoms, 2);
  EXPECT_EQ(atoms.Atom[1].Lab.trimmed(), "O1");
  EXPECT_NEAR(atoms.Atom[1].X[2], 0.6f, 1e-5);
  EXPECT_NEAR(atoms.Atom[0].Biso, 0.5f, 1e-5);
}

// The first save is answered No, which returns to the dialog. The second answer types nothing, so
// the path, the panels and the edited Rmin must still be there when Yes lets the file be replaced.
TEST_F(PdfStructure, ExistingFileIsReplacedOnlyAfterYesAndSettingsStay) {
  const fs::path out = root_ / "old.tvl";
  std::ofstream(out) << "old\n";
  ui::DialogAnswer a = panels("4 4 4 90 90 90", "P 1", "Atom C1 C 0.1 0.2 0.3 0.5 1\n", 1706, {{1707, out.string()}});
  a.edits.push_back(ui::UserEdit{1689, 1, 1, std::string("1.25")});  // Rmin
  kit_.push_dialog_answer(a);
  kit_.push_box_answer(ui::kAnswerNo);
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogPdfStructure, {}, 1706));
  kit_.push_box_answer(ui::kAnswerYes);
  std::string written;
  bool run = false;
  Prepare_PDF_Structure_File(written, run);
  EXPECT_TRUE(has_text("\"The file exist,\\rDo you want overwrite it?\"")) << transcript();
  EXPECT_EQ(written, out.string());
  EXPECT_NE(read_file(out), "old\n");
  EXPECT_NE(read_file(out).find("PDF_RANGE    1.2500"), std::string::npos);
  // The next use shows the saved panels and settings: saved again
  // untouched, the file is the same.
  const std::string first = read_file(out);
  kit_.clear_transcript();
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogPdfStructure, {}, 1706));
  // The file exists by now, so saving it again asks the question once more.
  kit_.push_box_answer(ui::kAnswerYes);
  Prepare_PDF_Structure_File(written, run);
  EXPECT_EQ(written, out.string());
  EXPECT_EQ(read_file(out), first);
  EXPECT_TRUE(has_text("1707 text \"" + out.string() + "\"")) << transcript();
  // The cell was typed as "4 4 4 90 90 90" but comes back in the panel's own format, lengths with
  // five decimals and angles with four, so the text shown differs from the text typed.
  EXPECT_TRUE(has_text("1709 text \"     4.00000     4.00000     4.00000   90.0000   90.0000   90.0000\""));
}

}  // namespace
}  // namespace plot::shell
