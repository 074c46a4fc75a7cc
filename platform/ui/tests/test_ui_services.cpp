// The kit's services, headless: the text editor's own modal loop (save by a
// temporary name and rename, a close request that closes the editor only),
// modeless dialogs whose buttons reach the main loop, the busy cursor and
// cursor shapes, timer messages, the clipboard, the directory selector and
// colour picker answered by the script, and the help viewer's start of the
// browser from an argument vector.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_services.h"
#include "test_ui_support.h"
#include "testing/test_support_file_size_limit.h"

namespace platform::ui {
namespace {

namespace fs = std::filesystem;

std::string lines(std::initializer_list<std::string> ls) {
  std::string s;
  for (const std::string& l : ls) s += l + '\n';
  return s;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class UiServices : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ui_services_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    set_resources(test::refinement_resources());
  }
  void TearDown() override { fs::remove_all(dir_); }
  HeadlessBackend h_;
  ScopedBackend use_{h_};
  fs::path dir_;
};

// The editor saves by a temporary name and rename, and a close request ends
// its loop only: the main loop then gets the next scripted message.
TEST_F(UiServices, TheEditorSavesByRenameAndClosesAlone) {
  const fs::path file = dir_ / "job 1.vmf";
  { std::ofstream(file, std::ios::binary) << "COMM old\r\n"; }
  h_.push_edit({kEditorField, 0, 0, std::string("COMM new \xb5\r\nNPATT 1\r\n")});
  h_.push_event(Message::menu(kEditorSave));
  h_.push_event(Message::close(kEditorWindow));
  h_.push_event(Message::menu(40003));
  const EditorOutcome e = run_text_editor(file.string());
  EXPECT_TRUE(e.opened);
  EXPECT_EQ(e.saves, 1);
  EXPECT_FALSE(e.save_failed);
  EXPECT_EQ(read_file(file), "COMM new \xb5\r\nNPATT 1\r\n");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"job 1.vmf"});  // no temporary file stays
  EXPECT_EQ(find_widget(kEditorField), nullptr);
  // The main loop goes on with the message after the close.
  WindowOpen({"Zenthrop", 400, 300, 30001, 0});
  EXPECT_EQ(wait_message(), Message::menu(40003));
  const std::string t = h_.transcript_text();
  EXPECT_EQ(t.substr(0, t.find("main window")), lines({
                                                    "text field 32700 in -2, capacity 65500",
                                                    "text field 32700 10 characters",
                                                    "user text field 32700 21 characters",
                                                    "message field changed -2: 0 -> 32700",
                                                    "message editor save",
                                                    "message close -2",
                                                    "text field 32700 removed",
                                                }));
}

TEST_F(UiServices, AnEditorThatCannotSaveSaysSoAndKeepsTheFile) {
  const fs::path file = dir_ / "a.vmf";
  { std::ofstream(file, std::ios::binary) << "kept\r\n"; }
  h_.push_edit({kEditorField, 0, 0, std::string("lost\r\n")});
  h_.push_event(Message::menu(kEditorSave));
  h_.push_event(Message::close(kEditorWindow));
  // The write refused (the file size limit, as a full disk would).
  EditorOutcome e;
  {
    const tavelox::test_support::File_Size_Limit none(0);
    ASSERT_TRUE(none.in_force());
    e = run_text_editor(file.string());
  }
  EXPECT_EQ(e.saves, 0);
  EXPECT_TRUE(e.save_failed);
  EXPECT_EQ(read_file(file), "kept\r\n");
  EXPECT_NE(h_.transcript_text().find("Cannot save the file " + file.string()), std::string::npos);
}

// A link someone planted at the name the save's temporary file once had
// (the file's name, ".tmp" and the process number) is passed over, and the
// file it points to left as it is.
TEST_F(UiServices, AnEditorSavePassesOverALinkAtItsTemporaryName) {
  const fs::path file = dir_ / "a.vmf";
  const fs::path victim = dir_ / "victim.txt";
  { std::ofstream(file, std::ios::binary) << "old\n"; }
  { std::ofstream(victim, std::ios::binary) << "victim\n"; }
  const fs::path planted = file.string() + ".tmp" + std::to_string(::getpid());
  fs::create_symlink(victim, planted);
  h_.push_edit({kEditorField, 0, 0, std::string("new\n")});
  h_.push_event(Message::menu(kEditorSave));
  h_.push_event(Message::close(kEditorWindow));
  const EditorOutcome e = run_text_editor(file.string());
  EXPECT_EQ(e.saves, 1);
  EXPECT_FALSE(e.save_failed);
  EXPECT_EQ(read_file(file), "new\n");
  EXPECT_EQ(read_file(victim), "victim\n");
  EXPECT_TRUE(fs::is_symlink(planted));
}

// A folder given as the file to edit opens but cannot be read: the editor
// says so and does not open.
TEST_F(UiServices, TheEditorRefusesAFolder) {
  const fs::path folder = dir_ / "job.vmf.d";
  fs::create_directories(folder);
  const EditorOutcome e = run_text_editor(folder.string());
  EXPECT_FALSE(e.opened);
  EXPECT_EQ(e.saves, 0);
  EXPECT_NE(h_.transcript_text().find("Cannot read the file " + folder.string()), std::string::npos)
      << h_.transcript_text();
  EXPECT_TRUE(fs::is_directory(folder));
}

// A modeless dialog's button reaches the main loop; once it is closed, or
// for a control that is no push button, nothing arrives.
TEST_F(UiServices, AModelessDialogsButtonReachesTheMainLoop) {
  WindowOpen({"Zenthrop", 400, 300, 30001, 0});
  ASSERT_TRUE(show_modeless_dialog(101));
  ASSERT_NE(modeless_dialog(101), nullptr);
  h_.clear_transcript();
  h_.push_events({Message::push_button(101, 1002), Message::push_button(101, 1007), Message::menu(40001),
                  Message::push_button(101, 1)});
  const Message m = wait_message();
  EXPECT_EQ(m.type, kMessagePushButton);
  EXPECT_EQ(m.window, 101);
  EXPECT_EQ(m.value, 1002);
  EXPECT_EQ(wait_message(), Message::menu(40001));
  ASSERT_TRUE(close_modeless_dialog(101));
  EXPECT_EQ(wait_message().type, MessageType::CloseRequest);
  EXPECT_FALSE(close_modeless_dialog(101));
  EXPECT_EQ(h_.transcript_text(), lines({
                                      "message button 1002 of dialog 101",
                                      "event button 1007 of dialog 101: no such modeless button, not delivered",
                                      "status \"Load VMF File\"",
                                      "message menu 40001 \"Load\"",
                                      "modeless dialog 101 closed",
                                      "event button 1 of dialog 101: no such modeless button, not delivered",
                                      "script ended",
                                      "message close 0",
                                      "error: close_modeless_dialog: dialog 101 is not shown",
                                  }));
}

// The program greys and refreshes the fields of a shown modeless dialog; a
// user's change of a field comes back as the field's change message, and a
// greyed field takes none.
TEST_F(UiServices, ModelessFieldsAreGreyedRefreshedAndChangedByTheUser) {
  WindowOpen({"Zenthrop", 400, 300, 30001, 0});
  ASSERT_TRUE(show_modeless_dialog(101));
  h_.clear_transcript();
  Dialog* d = modeless_dialog(101);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->put_string(1007, "start.vmf"));
  EXPECT_TRUE(refresh_modeless_field(101, 1007));
  EXPECT_TRUE(modeless_field_state(101, 1009, false));
  EXPECT_EQ(d->enabled(1009), std::optional<bool>(false));
  EXPECT_FALSE(modeless_user_change(101, 1009, std::string("x")).has_value());
  const auto m = modeless_user_change(101, 1007, std::string("next.vmf"));
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->type, kMessageFieldChanged);
  EXPECT_EQ(m->window, 101);
  EXPECT_EQ(m->current, 1007);
  EXPECT_EQ(d->get_string(1007), std::optional<std::string>("next.vmf"));
  EXPECT_FALSE(refresh_modeless_field(101, 4242));
  EXPECT_FALSE(modeless_field_state(102, 1007, true));
  EXPECT_EQ(h_.transcript_text(), lines({
                                      "modeless dialog 101 field 1007 text \"start.vmf\"",
                                      "modeless dialog 101 field 1009 text \"\" (greyed)",
                                      "error: modeless_user_change: control 1009 of dialog 101 is greyed",
                                      "error: refresh_modeless_field: dialog 101 has no control 4242",
                                      "error: modeless_field_state: dialog 102 is not shown",
                                  }));
}

// The range of a shown modeless dialog's integer field set by the program:
// the value follows into it on the screen, the user's value outside it is
// refused.
TEST_F(UiServices, ModelessIntegerFieldTakesANewRange) {
  WindowOpen({"Zenthrop", 400, 300, 30001, 0});
  ASSERT_TRUE(show_modeless_dialog(101));
  Dialog* d = modeless_dialog(101);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->put_integer(1014, 9));
  h_.clear_transcript();
  EXPECT_TRUE(modeless_field_range(101, 1014, 1, 5));
  EXPECT_EQ(d->get_integer(1014), std::optional<int>(5));
  EXPECT_FALSE(modeless_user_change(101, 1014, 6).has_value());
  EXPECT_TRUE(modeless_user_change(101, 1014, 2).has_value());
  EXPECT_FALSE(modeless_field_range(102, 1014, 1, 5));
  EXPECT_FALSE(modeless_field_range(101, 1007, 1, 5));
  const std::string t = h_.transcript_text();
  EXPECT_NE(t.find("modeless dialog 101 field 1014 integer 5"), std::string::npos) << t;
  EXPECT_NE(t.find("error: modeless_field_range: dialog 102 is not shown"), std::string::npos) << t;
}

TEST_F(UiServices, BusyCursorShapesAndTimerMessages) {
  set_cursor(CursorShape::Cross);
  {
    BusyCursor busy;
    EXPECT_EQ(cursor(), CursorShape::Busy);
    EXPECT_EQ(h_.cursor_shape(), CursorShape::Busy);
  }
  EXPECT_EQ(cursor(), CursorShape::Cross);
  set_cursor(CursorShape::Hand);
  ASSERT_TRUE(start_timer(3, 250));
  EXPECT_FALSE(start_timer(4, 0));
  h_.push_events({Message::timer(3), Message::timer(5)});
  EXPECT_EQ(wait_message(), Message::timer(3));
  ASSERT_TRUE(stop_timer(3));
  h_.push_event(Message::timer(3));
  EXPECT_EQ(wait_message().type, MessageType::CloseRequest);
  EXPECT_EQ(h_.transcript_text(), lines({
                                      "cursor cross",
                                      "cursor busy",
                                      "cursor cross",
                                      "cursor hand",
                                      "timer 3 every 250 ms",
                                      "error: start_timer: timer 4 every 0 ms",
                                      "message timer 3",
                                      "timer 3 stopped",
                                      "event timer 5: not running, not delivered",
                                      "event timer 3: not running, not delivered",
                                      "script ended",
                                      "message close 0",
                                  }));
}

TEST_F(UiServices, ClipboardRoundTrip) {
  const std::string text = "a = 5.4311 \xc5\r\nalpha = 90\r\n";
  put_clipboard_text(text);
  EXPECT_EQ(clipboard_text(), text);
  EXPECT_EQ(h_.clipboard(), text);
}

// The script answers the directory selector and the colour picker; a
// Cancel answers nothing, so the caller keeps what it had.
TEST_F(UiServices, DirectorySelectorAndColourPickerAnsweredByTheScript) {
  h_.push_directory_answer("/data/run 7");
  h_.push_directory_answer(std::nullopt);
  h_.push_colour_answer(0x00FF80);
  h_.push_colour_answer(std::nullopt);
  EXPECT_EQ(WSelectDirectory("Raw data folder", "/data"), "/data/run 7");
  std::string folder = "/kept";
  if (auto d = WSelectDirectory("Raw data folder")) folder = *d;
  EXPECT_EQ(folder, "/kept");
  int colour = 0x0000FF;
  if (auto c = WSelectColour("Curve colour", colour)) colour = *c;
  EXPECT_EQ(colour, 0x00FF80);
  if (auto c = WSelectColour("Curve colour", colour)) colour = *c;
  EXPECT_EQ(colour, 0x00FF80);
  EXPECT_EQ(h_.transcript_text(), lines({
                                      "directory selector \"Raw data folder\" initial \"/data\" -> \"/data/run 7\"",
                                      "directory selector \"Raw data folder\" initial \"\" -> cancelled",
                                      "colour picker \"Curve colour\" initial 0000ff -> 00ff80",
                                      "colour picker \"Curve colour\" initial 00ff80 -> cancelled",
                                  }));
}

// Help: the browser's words from the settings and the path as one argument,
// never a command text; a missing file or browser gives a message naming it.
TEST_F(UiServices, HelpStartsTheBrowserArgumentVector) {
  const fs::path page = dir_ / "help pages" / "dialog_refinement.htm";
  fs::create_directories(page.parent_path());
  { std::ofstream(page) << "<html></html>\n"; }
  os::RecordingRunner rec;
  os::ScopedProcessRunner use(rec);
  EXPECT_TRUE(open_help(page.string(), "\"/opt/my browser/browse\" --new-window"));
  const std::vector<os::StartedProgram> want = {
      {{"/opt/my browser/browse", "--new-window", page.string()}, os::Wait::Detached}};
  EXPECT_EQ(rec.started(), want);
  EXPECT_FALSE(open_help((dir_ / "missing.html").string(), "browse"));
  EXPECT_FALSE(open_help(page.string(), "   "));
  EXPECT_EQ(rec.started().size(), 1u);
  EXPECT_EQ(h_.transcript_text(),
            lines({
                "box \"Help\" icon exclamation buttons 0: \"Help file not found: " + (dir_ / "missing.html").string() +
                    "\" -> 1",
                "box \"Help\" icon exclamation buttons 0: \"No browser is set to show " + page.string() + "\" -> 1",
            }));
}

TEST_F(UiServices, HelpNamesABrowserThatCannotStart) {
  const fs::path page = dir_ / "index.html";
  { std::ofstream(page) << "<html></html>\n"; }
  const std::string browser = "no-such-browser-of-this-suite-" + std::to_string(::getpid());
  EXPECT_FALSE(open_help(page.string(), browser + " -a"));
  EXPECT_EQ(h_.transcript_text(),
            lines({"box \"Help\" icon exclamation buttons 0: \"Cannot start the browser " + browser + "\" -> 1"}));
}

}  // namespace
}  // namespace platform::ui
