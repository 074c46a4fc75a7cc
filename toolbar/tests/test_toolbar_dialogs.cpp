// The settings dialog (Browse, Save settings, OK, Cancel), Run a Script,
// Select Working Directory and the About box.
#include "toolbar_fixture.h"

#include "foundations/core_version.h"

namespace toolbar_test {
namespace {

class Dialogs : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    tb::Set_System(tb::System::Linux);
    tb::Read_Toolbar_Settings();
    fs::create_directories(dir_ / "bin");
    write_file(dir_ / "bin" / "ed", "#!/bin/sh\n");
  }
};

TEST_F(Dialogs, BrowseThenCancelKeepsTheBrowsedEditorOnly) {
  headless_.push_dialog_answer({108, {{1015, std::string("typed-browser")}}, 1040});
  headless_.push_file_answer((dir_ / "bin" / "ed").string());
  headless_.push_dialog_answer({108, {}, 2});
  tb::Toolbar_Settings_Dialog();
  EXPECT_EQ(tb::State().settings.editor, (dir_ / "bin" / "ed").string());
  EXPECT_EQ(tb::State().settings.browser, "firefox");  // the typed text was not applied
  EXPECT_EQ(fs::current_path(), work());               // the Browse buttons keep the directory
  const std::vector<std::string> sel = lines_with("selector");
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_NE(sel[0].find("\"Select editor program\" filter \"Programs files|*.exe;*|\""), std::string::npos);
  EXPECT_EQ(sel[0].find("change-directory"), std::string::npos);
}

TEST_F(Dialogs, SaveTwiceConfirmsEachTimeAndKeepsTheDialogOpen) {
  headless_.push_dialog_answer({108, {{1030, true}, {1032, true}}, 1033});
  headless_.push_dialog_answer({108, {{1045, std::string("xterm -hold -e")}}, 1033});
  headless_.push_dialog_answer({108, {}, 1});
  tb::Toolbar_Settings_Dialog();
  EXPECT_EQ(lines_with("box \"Information Message\"").size(), 2u);
  EXPECT_EQ(lines_with("dialog 108").size(), 3u);
  const tb::Toolbar_Settings& s = tb::State().settings;
  EXPECT_TRUE(s.r_zt2k);
  EXPECT_EQ(s.refinement_program, "zt2k");
  EXPECT_EQ(s.behaviour, "onTop");
  EXPECT_EQ(s.prefix, "xterm -hold -e");
  const std::string file = read_file(home() / ".zts" / "tzt.set");
  EXPECT_NE(file.find("  Prefix = xterm -hold -e\n"), std::string::npos);
  EXPECT_NE(file.find("  Behaviour = onTop\n"), std::string::npos);
  EXPECT_NE(file.find("r_zt2k        !Run zt2k (Zenthrop console) instead of wzt2k\n"), std::string::npos);
}

TEST_F(Dialogs, OkAppliesWithoutWritingAndUntickedOnTopIsExpose) {
  tb::State().settings.behaviour = "onTop";
  headless_.push_dialog_answer(
      {108, {{1032, false}, {1001, std::string("evince")}, {1014, std::string("")}, {1011, true}}, 1});
  tb::Toolbar_Settings_Dialog();
  EXPECT_EQ(tb::State().settings.behaviour, "Expose");
  EXPECT_EQ(tb::State().settings.pdf_viewer, "evince");
  EXPECT_EQ(tb::State().settings.editor, "");
  EXPECT_TRUE(tb::State().settings.r_fourier);
  EXPECT_FALSE(fs::exists(home() / ".zts" / "tzt.set"));
}

TEST_F(Dialogs, OnWindowsThePdfViewerIsStoredBlank) {
  tb::Set_System(tb::System::Windows);
  tb::State().settings.pdf_viewer = "old";
  headless_.push_dialog_answer({108, {{1001, std::string("C:\\pdf.exe")}}, 1042});  // does nothing on Windows
  headless_.push_dialog_answer({108, {}, 1});
  tb::Toolbar_Settings_Dialog();
  EXPECT_TRUE(lines_with("selector").empty());
  EXPECT_EQ(tb::State().settings.pdf_viewer, "");
}

TEST_F(Dialogs, RunAScriptStartsThePrefixAndTheProgram) {
  FakeRunner runner;
  os::ScopedProcessRunner use(runner);
  fs::create_directories(dir_ / "jobs dir");
  write_file(dir_ / "jobs dir" / "run.sh", "#!/bin/sh\n");
  headless_.push_dialog_answer({103, {}, 1047});
  headless_.push_file_answer((dir_ / "jobs dir" / "run.sh").string());
  headless_.push_dialog_answer({103, {}, 1});
  tb::Run_Script_Dialog();
  ASSERT_EQ(runner.starts.size(), 1u);
  EXPECT_EQ(runner.starts[0].argv, (std::vector<std::string>{"xterm", "-e", (dir_ / "jobs dir" / "run.sh").string()}));
  EXPECT_EQ(runner.starts[0].options.wait, os::Wait::Detached);
  EXPECT_EQ(fs::current_path(), dir_ / "jobs dir");
  EXPECT_EQ(tb::State().work_dir, (dir_ / "jobs dir").string() + "/");
  // An empty field starts the prefix alone; Cancel starts nothing.
  headless_.push_dialog_answer({103, {}, 1});
  tb::Run_Script_Dialog();
  headless_.push_dialog_answer({103, {{1046, std::string("never")}}, 2});
  tb::Run_Script_Dialog();
  ASSERT_EQ(runner.starts.size(), 2u);
  EXPECT_EQ(runner.starts[1].argv, (std::vector<std::string>{"xterm", "-e"}));
}

TEST_F(Dialogs, SelectWorkingDirectoryEntersItAndSavesTheSettings) {
  fs::create_directories(dir_ / "data");
  write_file(dir_ / "data" / "x.irf", "i\n");
  tb::Init_Current_File({"LaMnO3.vmf"});
  tb::Open_Main_Window();
  headless_.clear_transcript();
  headless_.push_directory_answer((dir_ / "data").string());
  tb::Dispatch_Command(40043);
  EXPECT_EQ(fs::current_path(), dir_ / "data");
  EXPECT_EQ(tb::State().work_dir, (dir_ / "data").string() + "/");
  EXPECT_EQ(tb::State().code, "LaMnO3");  // code and type stay
  EXPECT_FALSE(lines_with("menu 40020 enabled on").empty());
  const std::string shown = tb::Shown_Directory((dir_ / "data").string() + "/");
  EXPECT_FALSE(lines_with("status bar 30201 part 2 \"" + shown + "\"").empty());
  EXPECT_NE(read_file(home() / ".zts" / "tzt.set").find("  LastDirectory = " + (dir_ / "data").string() + "\n"),
            std::string::npos);
  // Cancelled: nothing changes.
  headless_.push_directory_answer(std::nullopt);
  tb::Dispatch_Command(40043);
  EXPECT_EQ(fs::current_path(), dir_ / "data");
}

TEST_F(Dialogs, AboutNamesTheProgramAndTheSuiteVersionOnly) {
  const ui::DialogResource* about = ui::find_dialog(102, "test");
  ASSERT_NE(about, nullptr);
  std::string all;
  for (const ui::ControlResource& c : about->controls) all += c.caption + "\n";
  EXPECT_NE(all.find("Toolbar"), std::string::npos);
  EXPECT_NE(all.find(std::string(tavelox::kSuiteVersion)), std::string::npos);
  EXPECT_EQ(all.find("2015"), std::string::npos);
  EXPECT_EQ(all.find("3.00"), std::string::npos);
  headless_.push_dialog_answer({102, {}, 1});
  tb::Dispatch_Command(40014);
  EXPECT_EQ(lines_with("dialog 102 \"About...\"").size(), 1u);
}

}  // namespace
}  // namespace toolbar_test
