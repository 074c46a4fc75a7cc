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

class Conversions_Main_Test : public Conversions_Test {
 protected:
  // The main program opens the window itself.
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Conversions();
    Register_Conversions();
    arguments({});
  }
  // The transcript with the editor's private folder (a temporary name) as
  // "<private>".
  std::string stable_transcript() const {
    std::string t = backend_.transcript_text();
    const std::string folder = Editor_State().Private_Folder;
    if (folder.empty()) return t;
    for (std::size_t k = t.find(folder); k != std::string::npos; k = t.find(folder, k))
      t.replace(k, folder.size(), "<private>");
    return t;
  }
};

TEST_F(Conversions_Main_Test, CifToVmfTemplateAndSaveGiveTheGoldenTranscript) {
  fs::copy_file(editor::test::fixture_path("special_sites.cif"), "rutile.cif");
  backend_.push_event(ui::Message::menu(kCommandCifImport));
  backend_.push_file_answer(std::string("rutile.cif"));
  press(kTemplateDialog, 1);
  backend_.push_events({ui::Message::menu(kCommandSave), ui::Message::menu(kCommandExit)});
  backend_.clear_transcript();
  Editor_Main();
  const std::string transcript = stable_transcript();
  if (std::getenv("EDITOR_CONVERSIONS_TRANSCRIPT") != nullptr)
    editor::test::write_file(std::getenv("EDITOR_CONVERSIONS_TRANSCRIPT"), transcript);
  const std::string golden = editor::test::read_file(editor::test::fixture_path("cif_template_save.transcript"));
  EXPECT_EQ(transcript, golden);
  ASSERT_TRUE(fs::exists("rutile.vmf"));
  EXPECT_FALSE(Editor_State().Changed_Flag) << "saved";
  // The saved job reads back as the converted one.
  Reset_Conversions_Tests_Job();
  load("rutile");
  EXPECT_EQ(job::Phase(1).Nat, 3);
  EXPECT_EQ(job::Pattern(1).Job, 2);
  EXPECT_EQ(std::string(job::Atom(1).Label.view()).substr(0, 2), "Ti");
}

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
  EXPECT_TRUE(transcript_with("is not part of this build").empty());
  EXPECT_TRUE(Editor_State().Job_Menu_Enabled) << "the template's job has a pattern and a phase";
  EXPECT_TRUE(Editor_State().Buttons_Enabled);
}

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
  std::fflush(stdout);
  const int saved_out = dup(1), saved_err = dup(2), saved_in = dup(0);
  const int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = open("/dev/null", O_RDONLY);
  dup2(out, 1);
  dup2(out, 2);
  dup2(in, 0);
  os::SpawnRunner spawn;
  const std::vector<std::string> argv = {ZT2K_PATH, code};
  const os::StartResult r = spawn.run(argv, os::Wait::ForExit);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  dup2(saved_in, 0);
  for (int fd : {saved_out, saved_err, saved_in, out, in}) close(fd);
  return r.started ? r.exit_status : -2;
}

TEST_F(Conversions_Main_Test, TheRefinementProgramSimulatesTheConvertedJob) {
  fs::copy_file(editor::test::fixture_path("special_sites.cif"), "rutile.cif");
  Resolution_Values irf;
  irf.Title = "Laboratory diffractometer";
  irf.Ireso = 1;
  irf.Prof = true;
  irf.Profile_Entry = 7;  // pseudo-Voigt
  irf.Shapes = {0.5f, 0.0f, 0.0f};
  irf.Wave = true;
  irf.Wavelengths = {1.5406f, 1.5444f, 0.5f};
  irf.Thrg = true;
  irf.Range = {10.0f, 0.02f, 100.0f};
  irf.Uvw = true;
  irf.Uvw_Rows = 1;
  irf.Uvw_Values[0] = {0.004f, -0.002f, 0.003f, 0.0f, 0.02f, 0.0f};
  std::string message;
  ASSERT_TRUE(Write_Resolution_File("rutile.irf", irf, message)) << message;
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
  EXPECT_TRUE(fs::exists("rutile.sim") || fs::exists("rutile.prf") || fs::exists("rutile.sub"))
      << editor::test::read_file("console.txt");
  EXPECT_EQ(editor::test::read_file("console.txt").find("rror"), std::string::npos)
      << editor::test::read_file("console.txt");
}

}  // namespace
}  // namespace editor::conversions::test
