// A scripted session of the whole program over the headless kit: start on
// the fixture directory, choose a file, Settings with Browse and Save, Run a
// Script with Browse, Dimensions, Exit; its transcript (scratch paths and
// the date replaced by marks) equals the golden one.
// TOOLBAR_WRITE_GOLDEN=1 writes the golden transcript anew, to be reviewed.
#include "toolbar_fixture.h"

namespace toolbar_test {
namespace {

const ui::MenuItem* popup_of(const std::vector<ui::MenuItem>& items, int command) {
  for (const ui::MenuItem& m : items) {
    if (m.command == command && !m.items.empty()) return &m;
    if (const ui::MenuItem* inner = popup_of(m.items, command)) return inner;
  }
  return nullptr;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class Session : public ToolbarTest {};

TEST_F(Session, ScriptedRunGivesTheGoldenTranscript) {
  fs::create_directories(dir_ / "suite");
  fs::create_directories(dir_ / "bin");
  fs::create_directories(dir_ / "jobs");
  write_file(dir_ / "bin" / "ed", "#!/bin/sh\n");
  write_file(dir_ / "jobs" / "run.sh", "#!/bin/sh\n");
  os::set_env("ZENTHROP", (dir_ / "suite").string());
  for (const auto& e : fs::directory_iterator(fs::path(TAVELOX_TEST_DATA) / "work"))
    fs::copy_file(e.path(), work() / e.path().filename());
  tb::Set_System(tb::System::Linux);

  FakeRunner runner(&headless_);
  os::ScopedProcessRunner use(runner);
  using M = ui::Message;
  headless_.push_event(M::menu(40018));  // File > VMF
  headless_.push_file_answer((work() / "LaMnO3.vmf").string());
  headless_.push_event(M::menu(40006));  // Siftona on LaMnO3.red
  headless_.push_event(M::menu(40010));  // Settings: Browse the editor, Save, OK
  headless_.push_dialog_answer({108, {}, 1040});
  headless_.push_file_answer((dir_ / "bin" / "ed").string());
  headless_.push_dialog_answer({108, {{1005, std::string("/usr/bin/calc")}, {1019, std::string("Calc")}}, 1033});
  headless_.push_dialog_answer({108, {{1011, true}}, 1});
  headless_.push_event(M::menu(40003));  // the editor just chosen
  headless_.push_event(M::menu(40117));  // the external program just defined
  headless_.push_event(M::menu(40070));  // Run a Script: Browse, OK
  headless_.push_dialog_answer({103, {}, 1047});
  headless_.push_file_answer((dir_ / "jobs" / "run.sh").string());
  headless_.push_dialog_answer({103, {}, 1});
  headless_.push_event(M::menu(40071));  // Dimensions: 60000 and 0.65
  headless_.push_dialog_answer({101, {{1048, 60000}, {1052, std::string("0.65")}}, 1});
  headless_.push_event(M::menu(40014));  // About
  headless_.push_dialog_answer({102, {}, 1});
  headless_.push_event(M::menu(40009));  // Exit
  EXPECT_EQ(tb::Toolbar_Main({}), 0);

  std::string text = headless_.transcript_text();
  // The status bar cuts a long folder (a long temporary folder makes the
  // scratch ones long): as shown, it is marked as the folder itself.
  for (const char* sub : {"work", "jobs"}) {
    const std::string folder = (dir_ / sub).string() + "/";
    text = replace_all(text, "\"" + tb::Shown_Directory(folder) + "\"", "\"<dir>/" + std::string(sub) + "/\"");
  }
  text = replace_all(text, dir_.string(), "<dir>");
  text = replace_all(text, tb::State().start_date, "<date>");
  const fs::path golden = fs::path(TAVELOX_TEST_DATA) / "session.golden";
  if (std::getenv("TOOLBAR_WRITE_GOLDEN") != nullptr) write_file(golden, text);
  EXPECT_EQ(text, read_file(golden));

  // What the session left: the dimensions file and the settings file.
  EXPECT_EQ(read_file(dir_ / "suite" / "zenthrop.dim"),
            "MaxPOINT  =  60000    ! Maximum number of data points per pattern\n"
            "MaxREFLX  =  20000    ! Maximum number of reflections\n"
            "MaxPARAM  =    300    ! Maximum number of free parameters\n"
            "MaxOVERL  =   2000    ! Maximum number of reflections contributing to a point\n"
            "shorten   =  0.650    ! Control the size of the window corresponding to the wzt2k program\n");
  const std::string settings = read_file(home() / ".zts" / "tzt.set");
  EXPECT_NE(settings.find("r_fourier     !Run Fourier after Zenthrop\n"), std::string::npos);
  EXPECT_NE(settings.find("  Editor = " + (dir_ / "bin" / "ed").string() + "\n"), std::string::npos);
  EXPECT_NE(settings.find("  Tools Defined = /usr/bin/calc Text= Calc\n"), std::string::npos);
  EXPECT_NE(settings.find("  LastDirectory = " + (dir_ / "jobs").string() + "\n"), std::string::npos);
  ASSERT_EQ(runner.starts.size(), 4u);
  EXPECT_EQ(runner.starts[3].argv, (std::vector<std::string>{"xterm", "-e", (dir_ / "jobs" / "run.sh").string()}));
}

// The tool bar's pictures are files in the temporary folder while the
// window is open (the kit reads them as it makes the bar); the program's end
// removes them, and so does the reset.
TEST_F(Session, ToolBarPicturesLastAsLongAsTheWindow) {
  tb::Open_Main_Window();
  const ui::Widget* bar = ui::find_widget(30101);
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->buttons.empty());
  // The run's own folder: the prefix, the process number and six characters.
  const fs::path folder = fs::path(bar->buttons[0].bitmap).parent_path();
  const std::string prefix = "toolbar_icons_" + std::to_string(::getpid()) + "_";
  EXPECT_EQ(folder.parent_path(), fs::path(os::temporary_folder()));
  EXPECT_EQ(folder.filename().string().substr(0, prefix.size()), prefix);
  EXPECT_EQ(folder.filename().string().size(), prefix.size() + 6);
  for (const ui::ToolButton& b : bar->buttons) {
    EXPECT_EQ(fs::path(b.bitmap).parent_path(), folder) << b.bitmap;
    EXPECT_TRUE(fs::is_regular_file(b.bitmap)) << b.bitmap;
  }
  ui::WindowClose();
  tb::Reset_Toolbar();
  EXPECT_FALSE(fs::exists(folder));

  headless_.push_event(ui::Message::menu(40009));  // Exit
  EXPECT_EQ(tb::Toolbar_Main({}), 0);
  EXPECT_FALSE(lines_with("tool bar 30101").empty());
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(Session, CloseBoxClosesTheEditorFirstThenAsks) {
  tb::State().settings.editor.clear();
  using M = ui::Message;
  headless_.push_event(M::menu(40003));
  headless_.push_event(M::close(1));
  headless_.push_event(M::close());
  headless_.push_box_answer(ui::kAnswerNo);
  headless_.push_event(M::close());
  headless_.push_box_answer(ui::kAnswerYes);
  tb::Set_System(tb::System::Linux);
  EXPECT_EQ(tb::Toolbar_Main({}), 0);
  const std::vector<std::string> boxes = lines_with("box");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("\"Exit\""), std::string::npos);
  EXPECT_NE(boxes[0].find("Do you really want to quit the Zenthrop Suite toolbar ?"), std::string::npos);
  EXPECT_EQ(tb::State().editor_window, -1);
  EXPECT_TRUE(lines_with("script ended").empty());
  EXPECT_TRUE(fs::exists(home() / ".zts" / "tzt.set"));  // saved at the end
}

TEST_F(Session, ExternalMenuEntriesFollowTheDefinedPrograms) {
  tb::Set_System(tb::System::Linux);
  tb::Open_Main_Window();
  tb::Update_External_Menus();
  ASSERT_TRUE(headless_.menu().has_value());
  const auto* calc = ui::find_command(*headless_.menu(), 40117);
  ASSERT_NE(calc, nullptr);
  EXPECT_EQ(calc->text, "---- Not Defined ----");
  EXPECT_FALSE(calc->enabled);
  ASSERT_NE(popup_of(headless_.menu()->items, 40044), nullptr);
  EXPECT_FALSE(popup_of(headless_.menu()->items, 40044)->enabled);
  // Rows 1 and 3 filled, row 2 blank: two programs that close up.
  headless_.push_dialog_answer({108,
                                {{1005, std::string("/bin/a")},
                                 {1019, std::string("A")},
                                 {1020, std::string("")},
                                 {1024, std::string("/bin/c")},
                                 {1027, std::string("C")}},
                                1});
  tb::Toolbar_Settings_Dialog();
  EXPECT_EQ(tb::State().settings.n_tools, 2);
  EXPECT_EQ(ui::find_command(*headless_.menu(), 40117)->text, "A");
  EXPECT_EQ(ui::find_command(*headless_.menu(), 40112)->text, "C");
  EXPECT_EQ(ui::find_command(*headless_.menu(), 40114)->text, "---- Not Defined ----");
  EXPECT_FALSE(ui::find_command(*headless_.menu(), 40114)->enabled);
  EXPECT_TRUE(popup_of(headless_.menu()->items, 40044)->enabled);
  EXPECT_EQ(tb::State().settings.behaviour, "Expose");  // the box shows the setting, not the resource's tick
}

}  // namespace
}  // namespace toolbar_test
