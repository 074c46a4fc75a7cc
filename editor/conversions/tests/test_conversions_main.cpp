// The conversions through the editor's main program: "CIF -> VMF", the
// template and Save as a script whose transcript equals a golden one
// (checked by hand), the template and the resolution-file editor from their
// menu items, and the refinement program run on the converted job.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/conversions/conversions.h"
#include "editor/conversions/tests/test_conversions_support.h"
#include "platform/os/os_process.h"
#include "refine/job/job_data.h"

namespace editor::conversions::test {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace job = refine::job;
namespace os = platform::os;

// A laboratory diffractometer's resolution file (pseudo-Voigt, Cu Ka1/Ka2,
// 10 to 100 degrees) for the refinement runs of the converted jobs.
::testing::AssertionResult write_laboratory_irf(const std::string& name) {
  // Fills only the groups that the refinement runs need. The result carries the writer's message,
  // so an ASSERT_TRUE around the call shows why a file was not written.
  Resolution_Values irf;
  irf.Title = "Laboratory diffractometer";
  irf.Ireso = 1;
  irf.Prof = true;
  irf.Profile_Entry = 7;  // pseudo-Voigt
  irf.Shapes = {0.5f, 0.0f, 0.0f};
  irf.Wave = true;
  irf.Wavelengths = {1.5406f, 1.5444f, 0.5f};
  irf.Thrg = true;
  // First angle, step and last angle: 90 degrees in steps of 0.02 make 4500 steps.
  irf.Range = {10.0f, 0.02f, 100.0f};
  irf.Uvw = true;
  irf.Uvw_Rows = 1;
  irf.Uvw_Values[0] = {0.004f, -0.002f, 0.003f, 0.0f, 0.02f, 0.0f};
  std::string message;
  if (Write_Resolution_File(name, irf, message)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << message;
}

class Conversions_Main_Test : public Conversions_Test {
 protected:
  // The main program opens the window itself.
  void SetUp() override {
    // Calls the base fixture directly and passes over the SetUp() of Conversions_Test, because
    // Editor_Main() opens the window in these tests.
    Editor_Test::SetUp();
    Reset_Conversions();
    // Registration follows the reset, which would otherwise come after it and could undo it; the
    // menu commands pushed below rely on it.
    Register_Conversions();
    arguments({});
  }
  // The transcript with the editor's private folder (a temporary name) as
  // "<private>".
  std::string stable_transcript() const {
    // The folder's name differs between runs, so it has to be replaced before the text can equal a
    // stored one.
    std::string t = backend_.transcript_text();
    const std::string folder = Editor_State().Private_Folder;
    // An empty search text matches at every position, and the loop below would insert "<private>"
    // without end.
    if (folder.empty()) return t;
    // The search goes on from the last replaced place until no occurrence is left.
    for (std::size_t k = t.find(folder); k != std::string::npos; k = t.find(folder, k))
      t.replace(k, folder.size(), "<private>");
    return t;
  }
};

// Import, template, Save and Exit are all queued first, and Editor_Main() then plays them in one
// run. Save needs no file answer because the import already named the job after rutile.cif.
TEST_F(Conversions_Main_Test, CifToVmfTemplateAndSaveGiveTheGoldenTranscript) {
  fs::copy_file(editor::test::fixture_path("special_sites.cif"), "rutile.cif");
  backend_.push_event(ui::Message::menu(kCommandCifImport));
  backend_.push_file_answer(std::string("rutile.cif"));
  press(kTemplateDialog, 1);
  backend_.push_events({ui::Message::menu(kCommandSave), ui::Message::menu(kCommandExit)});
  // Only what the editor does from here on may stand in the transcript, as in the golden one.
  backend_.clear_transcript();
  Editor_Main();
  const std::string transcript = stable_transcript();
  // Setting the variable keeps the transcript of this run in a file. It is written before the
  // comparison, so it is there when the comparison fails too.
  if (std::getenv("EDITOR_CONVERSIONS_TRANSCRIPT") != nullptr)
    editor::test::write_file(std::getenv("EDITOR_CONVERSIONS_TRANSCRIPT"), transcript);
  const std::string golden = editor::test::read_file(editor::test::fixture_path("cif_template_save.transcript"));
  EXPECT_EQ(transcript, golden);
  ASSERT_TRUE(fs::exists("rutile.vmf"));
  EXPECT_FALSE(Editor_State().Changed_Flag) << "saved";
  // The saved job reads back as the converted one.
  Reset_Conversions_Tests_Job();
  // The job was reset just before, so the values checked below can only come from the saved file.
  load("rutile");
  EXPECT_EQ(job::Phase(1).Nat, 3);
  EXPECT_EQ(job::Pattern(1).Job, 2);
  EXPECT_EQ(std::string(job::Atom(1).Label.view()).substr(0, 2), "Ti");
}

// One run visits three menu items in turn: the template is accepted, the resolution editor is
// closed at once, and the SHELX import is cancelled in its selector. The template's job is unsaved
// at Exit, hence the two box answers.
TEST_F(Conversions_Main_Test, MenuItemsReachTheTemplateAndTheResolutionEditor) {
  backend_.push_event(ui::Message::menu(kCommandTemplate));
  press(kTemplateDialog, 1);
  backend_.push_event(ui::Message::menu(kCommandResolutionEditor));
  press(kResolutionDialog, 1486);
  backend_.push_event(ui::Message::menu(kCommandShelxImport));
  backend_.push_file_answer(std::nullopt);
  backend_.push_event(ui::Message::menu(kCommandExit));
  backend_.push_box_answer(ui::kAnswerNo);   // not saved,
  backend_.push_box_answer(ui::kAnswerYes);  // dropped
  Editor_Main();
  EXPECT_EQ(transcript_with("modeless dialog 213 \"Simple Calculation Template\"").size(), 1u)
      << backend_.transcript_text();
  EXPECT_EQ(transcript_with("modeless dialog 305 \"Visualize").size(), 1u);
  EXPECT_EQ(transcript_with("selector open \"Zenthrop Editor Files\" filter \"SHELX Input File|*.ins;*.res|\"").size(), 1u)
      << backend_.transcript_text();
  // That message must not appear for any of the three commands; an empty list shows that each one
  // found its registered code.
  EXPECT_TRUE(transcript_with("is not part of this build").empty());
  EXPECT_TRUE(Editor_State().Job_Menu_Enabled) << "the template's job has a pattern and a phase";
  EXPECT_TRUE(Editor_State().Buttons_Enabled);
}

// The job is opened through the command line, and the import then gets the name of a file that
// does not exist. The failure must come before anything of the open job is replaced: its code
// stays, its file keeps its bytes and no template opens.
TEST_F(Conversions_Main_Test, ACancelledConversionKeepsTheOpenJob) {
  copy_example("xray_hexagonal");
  arguments({"xray_hexagonal.vmf"});
  const std::string before = editor::test::read_file("xray_hexagonal.vmf");
  backend_.push_event(ui::Message::menu(kCommandCifImport));
  backend_.push_file_answer(std::string("no_such.cif"));
  backend_.push_event(ui::Message::menu(kCommandExit));
  Editor_Main();
  EXPECT_EQ(transcript_with("The required input file wasn't found").size(), 1u) << backend_.transcript_text();
  EXPECT_EQ(Editor_State().Control_File_Code, "xray_hexagonal");
  EXPECT_TRUE(transcript_with("modeless dialog 213").empty()) << "no template after a failed import";
  EXPECT_EQ(editor::test::read_file("xray_hexagonal.vmf"), before);
}

// The refinement program run in the folder on code, its output to a file.
int run_zt2k(const std::string& code) {
  // Text still buffered in this process would otherwise be flushed into console.txt once
  // descriptor 1 points there.
  std::fflush(stdout);
  // Copies of the three standard descriptors, needed to give the test its own output back after
  // the run.
  const int saved_out = dup(1), saved_err = dup(2), saved_in = dup(0);
  const int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A program that asks for input gets the end of the file at once instead of waiting for a
  // keyboard.
  const int in = open("/dev/null", O_RDONLY);
  // The child process inherits descriptors 0, 1 and 2, so they are redirected here and not in the
  // command.
  dup2(out, 1);
  dup2(out, 2);
  dup2(in, 0);
  os::SpawnRunner spawn;
  const std::vector<std::string> argv = {ZT2K_PATH, code};
  // Waits for the end of the program, so its files are complete when the caller looks at them and
  // the descriptors are restored only after it.
  const os::StartResult r = spawn.run(argv, os::Wait::ForExit);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  dup2(saved_in, 0);
  for (int fd : {saved_out, saved_err, saved_in, out, in}) close(fd);
  // -2 marks a program that could not be started; otherwise the caller gets its exit status.
  return r.started ? r.exit_status : -2;
}

// The resolution file must be in the folder before the script runs, because OK in the template
// reads it. The saved job is then passed to the program by its code alone, "rutile", in the
// current folder.
TEST_F(Conversions_Main_Test, TheRefinementProgramSimulatesTheConvertedJob) {
  fs::copy_file(editor::test::fixture_path("special_sites.cif"), "rutile.cif");
  ASSERT_TRUE(write_laboratory_irf("rutile.irf"));
  backend_.push_event(ui::Message::menu(kCommandCifImport));
  backend_.push_file_answer(std::string("rutile.cif"));
  edit(1050, 2);
  change(kTemplateDialog, 1370, std::string("rutile.irf"));
  press(kTemplateDialog, 1);
  backend_.push_events({ui::Message::menu(kCommandSave), ui::Message::menu(kCommandExit)});
  Editor_Main();
  ASSERT_TRUE(fs::exists("rutile.vmf")) << backend_.transcript_text();
  const int status = run_zt2k("rutile");
  EXPECT_EQ(status, 0) << editor::test::read_file("console.txt") << editor::test::read_file("rutile.vmf");
  EXPECT_TRUE(fs::exists("rutile.out")) << editor::test::read_file("console.txt");
  // Any one of the three is enough as a sign that a pattern was written.
  EXPECT_TRUE(fs::exists("rutile.sim") || fs::exists("rutile.prf") || fs::exists("rutile.sub"))
      << editor::test::read_file("console.txt");
  // Leaving out the first letter matches both "Error" and "error".
  EXPECT_EQ(editor::test::read_file("console.txt").find("rror"), std::string::npos)
      << editor::test::read_file("console.txt");
}

// The operator lines of the phase in a listing ("   3: ( 4) ... --> (-x, y,-z)
// + {  0.0000  0.5000  0.0000}") as "-x,y,-z 0 6 0" (translations in
// twelfths, 0..11), and the multiplicity line's count.
struct Listed_Symmetry {
  // Zero also means that the multiplicity line has not been seen yet, which the parser below
  // relies on.
  int multiplicity = 0;
  std::set<std::string> ops;
};
// Reads the listing line by line. The first multiplicity line sets the count, later ones are
// ignored, and operator lines are collected only from that line on, so similar text before it does
// not get in.
Listed_Symmetry listed_symmetry(const std::string& listing) {
  Listed_Symmetry out;
  std::istringstream in(listing);
  const std::string key = "The multiplicity of the general position is:";
  for (std::string line; std::getline(in, line);) {
    if (const std::size_t k = line.find(key); k != std::string::npos && out.multiplicity == 0)
      out.multiplicity = std::stoi(line.substr(k + key.size()));
    const std::size_t arrow = line.find(" --> "), brace = line.find("+ {"), close = line.find('}');
    if (out.multiplicity == 0 || arrow == std::string::npos || brace == std::string::npos || close < brace) continue;
    // The operator stands between the arrow, 5 characters long, and "+ {". Dropping blanks and
    // brackets turns "(-x, y,-z)" into "-x,y,-z".
    std::string text;
    for (const char ch : line.substr(arrow + 5, brace - arrow - 5))
      if (ch != ' ' && ch != '(' && ch != ')') text += ch;
    std::istringstream t(line.substr(brace + 3, close - brace - 3));
    for (int i = 0; i < 3; ++i) {
      double v = 0;
      t >> v;
      // Rounds to the nearest twelfth and brings it into 0 to 11: 0.3333 gives 3.9996 and so 4,
      // 1.0 gives 12 and so 0, and -0.5 gives -6, then 6. The added 12 is needed because % keeps
      // the minus sign in C++.
      text += " " + std::to_string((std::lround(v * 12.0) % 12 + 12) % 12);
    }
    // A set makes the comparison independent of the order in which the program lists the
    // operators.
    out.ops.insert(text);
  }
  return out;
}

// Groups the tables do not name, imported, saved and simulated: the
// refinement program builds the file's operators from the saved job. The
// operators by cctbx (sgtbx.space_group: the SYMM texts, or the CIF
// operators, expanded with the centring and the inversion of LATT), all
// of them, translations in twelfths.
TEST_F(Conversions_Main_Test, TheRefinementProgramBuildsTheOperatorsOfAnUnnamedGroup) {
  struct Case {
    const char* file;
    int command;
    std::string text;
    std::set<std::string> ops;
  };
  // In the first case, x,y,z and the SYMM line make two operators; the inversion of a positive
  // LATT doubles them to four and the body centring to eight. The second file lists its four
  // operators in full, so nothing is added.
  const std::vector<Case> cases = {
      // I 2/m at another origin.
      {"shifted_i2m.ins",
       kCommandShelxImport,
       "TITL shifted I 2/m\nCELL 1.5406 7.0 8.0 9.0 90 95 90\nLATT 2\nSYMM -X, 1/2+Y, -Z\nSFAC C O\nUNIT 4 4\n"
       "C1 1 0.1 0.2 0.3 11.0 0.02\nO1 2 0.0 0.0 0.0 10.5 0.02\nHKLF 4\nEND\n",
       {"x,y,z 0 0 0", "x,y,z 6 6 6", "-x,y,-z 0 6 0", "-x,y,-z 6 0 6", "-x,-y,-z 0 0 0", "-x,-y,-z 6 6 6",
        "x,-y,z 0 6 0", "x,-y,z 6 0 6"}},
      // P 21/c at another origin.
      {"shifted_p21c.cif",
       kCommandCifImport,
       "data_t\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_alpha 90\n_cell_angle_beta 100\n"
       "_cell_angle_gamma 90\nloop_\n_space_group_symop_operation_xyz\n'x,y,z'\n'-x,y+1/2,-z+1/2'\n"
       "'-x+1/2,-y+1/2,-z+1/2'\n'x+1/2,-y,z'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
       "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\nA1 Si 0.25 0 0 0.01\nB1 O 0.1 0.2 0.3 "
       "0.02\n",
       {"x,y,z 0 0 0", "-x,y,-z 0 6 6", "-x,-y,-z 6 6 6", "x,-y,z 6 0 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case works in a folder named after its file, so console.txt, unnamed.irf and the
    // program's output do not mix between the cases.
    const fs::path folder = fs::current_path() / fs::path(c.file).stem();
    fs::create_directory(folder);
    // The names used below are relative, so both the editor and the refinement program work in
    // this folder.
    fs::current_path(folder);
    // Both cases share one fixture, so the job and the transcript of the first must be gone before
    // the second starts.
    Reset_Conversions_Tests_Job();
    backend_.clear_transcript();
    editor::test::write_file(c.file, c.text);
    ASSERT_TRUE(write_laboratory_irf("unnamed.irf"));
    backend_.push_event(ui::Message::menu(c.command));
    backend_.push_file_answer(std::string(c.file));
    edit(1050, 2);
    change(kTemplateDialog, 1370, std::string("unnamed.irf"));
    press(kTemplateDialog, 1);
    backend_.push_events({ui::Message::menu(kCommandSave), ui::Message::menu(kCommandExit)});
    Editor_Main();
    // The import names the job after its file: shifted_i2m.ins is saved as shifted_i2m.vmf and
    // listed in shifted_i2m.out.
    const std::string code = fs::path(c.file).stem().string();
    ASSERT_TRUE(fs::exists(code + ".vmf")) << backend_.transcript_text();
    const int status = run_zt2k(code);
    // Read before the checks, so that each of them can show the program's own text when it fails.
    const std::string console = editor::test::read_file("console.txt");
    EXPECT_EQ(status, 0) << console << editor::test::read_file(code + ".vmf");
    ASSERT_TRUE(fs::exists(code + ".out")) << console;
    const Listed_Symmetry listed = listed_symmetry(editor::test::read_file(code + ".out"));
    // Compares the count the program states, 8 in the first case and 4 in the second; the next
    // check compares the operators themselves.
    EXPECT_EQ(listed.multiplicity, static_cast<int>(c.ops.size()));
    EXPECT_EQ(listed.ops, c.ops) << editor::test::read_file(code + ".vmf");
    // Steps back out, otherwise the folder of the next case would be created inside this one.
    fs::current_path(folder.parent_path());
  }
}

}  // namespace
}  // namespace editor::conversions::test
