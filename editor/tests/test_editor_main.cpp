// The main program driven headless: a session on a shipped example given
// with its folder (About, a user tool, Run, Close, Exit) against a golden
// transcript; the picture field with a PNG and a BMP beside the job; the
// dispatch rules (greyed buttons, the job commands without a job, the
// under-construction items, Exit of a changed job); the front end's dropped
// message lines and the flagged stop.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/tests/test_editor_support.h"
#include "platform/gfx/gfx_hardcopy.h"
#include "platform/gfx/gfx_raster.h"

namespace editor::test {
namespace {

namespace fs = std::filesystem;
namespace os = platform::os;
namespace ui = platform::ui;
namespace gfx = platform::gfx;

// The search goes on behind the inserted text, so a replacement that itself contains the sought
// text is not replaced again. An empty sought text is returned early because find would match it
// at each position and the loop would never end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string quoted_words(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + ui::quoted(w);
  return s;
}

// A 4 x 4 picture: red on the left half, blue on the right.
void write_picture(const std::string& path) {
  gfx::Raster r(4, 4, gfx::kRed);
  for (int y = 0; y < 4; ++y)
    for (int x = 2; x < 4; ++x) r.set(x, y, gfx::kBlue);
  // ASSERT_TRUE leaves only this helper, which is why it must return void; the calling test
  // records the failure and goes on.
  ASSERT_TRUE(gfx::export_raster(gfx::PictureKind::Png, path, r).ok);
}

class Editor_Main_Test : public Editor_Test {
 protected:
  // Must run before Editor_Main, which is to find these settings at the start. The copy throws if
  // the target already exists, so call it once per test.
  void three_tools() {
    fs::create_directories(".zts");
    fs::copy_file(fixture_path("three_tools.set"), ".zts/tesmo.set");
  }
  // The transcript with the test's folder and the editor's own folder named.
  std::string normalised(const std::string& private_folder) const {
    std::string t = backend_.transcript_text();
    // The private folder goes first: should it lie below dir(), replacing dir() earlier would
    // alter its path and this search would miss it.
    if (!private_folder.empty()) t = replace_all(t, private_folder, "<private>");
    return replace_all(t, dir(), "<dir>");
  }
};

TEST_F(Editor_Main_Test, SessionOnAShippedExampleMatchesTheGoldenTranscript) {
  three_tools();
  copy_example("xray_hexagonal", "jobs");
  arguments({"jobs/xray_hexagonal.vmf"});
  // Events and answers are queued before Editor_Main because the call returns only when the
  // session is over; the queue therefore has to finish with Exit.
  backend_.push_events({ui::Message::menu(kCommandAbout), ui::Message::menu(40145), ui::Message::menu(kCommandRun),
                        ui::Message::menu(kCommandClose), ui::Message::menu(kCommandExit)});
  backend_.push_dialog_answer({kAboutDialog, {}, ui::kButtonOk});
  backend_.push_box_answer(ui::kAnswerNo);  // no reload after the run
  Editor_Main();
  ASSERT_TRUE(Editor_State().Program_Ended);
  EXPECT_EQ(g_stops, 0);
  // started() and start_options() run in parallel, one entry per launch. The launches are noted
  // after the session, so they stand at the end of the golden text and not between the events that
  // caused them.
  for (std::size_t k = 0; k < runner_.started().size(); ++k) {
    const os::StartOptions& o = runner_.start_options()[k];
    backend_.note("started " + quoted_words(runner_.started()[k].argv) + " in " + ui::quoted(o.folder) +
                  (o.wait == os::Wait::ForExit ? " waited for" : " detached"));
  }
  const std::string got = normalised(Editor_State().Private_Folder);
  const std::string golden = fixture_path("main_session.golden");
  // With the variable set to any value, the golden file is overwritten first and the comparison
  // below then holds by itself; read the new file through before keeping it.
  if (std::getenv("EDITOR_WRITE_GOLDEN") != nullptr) write_file(golden, got);
  EXPECT_EQ(got, read_file(golden));
  // The settings written at the end name the working directory.
  EXPECT_NE(read_file(".zts/tesmo.set").find("  LastDirectory = " + dir() + "\n"), std::string::npos);
}

TEST_F(Editor_Main_Test, PictureFieldShowsThePngWhenPngAndBmpBothExist) {
  copy_example("xray_hexagonal", "jobs");
  write_picture("jobs/xray_hexagonal.png");
  write_file("jobs/xray_hexagonal.bmp", "BM not a picture the field could show");
  open_editor();
  const ui::Widget* field = ui::find_widget(kPictureField);
  ASSERT_NE(field, nullptr);
  // A copy of the text, since the same widget is read again after each load and close.
  const std::string builtin = field->text;
  EXPECT_EQ(field->width, 242);
  load("jobs/xray_hexagonal");
  EXPECT_EQ(field->text, "jobs/xray_hexagonal.png");
  // Decoding the named file proves it is the picture written above: columns 0 and 1 are red, 2 and
  // 3 blue, so the checks at x = 1 and x = 2 pin the edge.
  const std::optional<gfx::Raster> shown = gfx::read_png(field->text);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->at(0, 0), gfx::kRed);
  EXPECT_EQ(shown->at(1, 3), gfx::kRed);
  EXPECT_EQ(shown->at(2, 0), gfx::kBlue);
  EXPECT_EQ(shown->at(3, 3), gfx::kBlue);
  // Close puts the built-in picture back; a job with neither file keeps it.
  Close_Job();
  EXPECT_EQ(field->text, builtin);
  // This copy lies in the working directory while the PNG and BMP remain in jobs, so a picture
  // from the other folder must not be picked up.
  copy_example("xray_hexagonal");
  load("xray_hexagonal");
  EXPECT_EQ(field->text, builtin);
}

TEST_F(Editor_Main_Test, ButtonsAndJobCommandsActOnlyWithAJob) {
  copy_example("xray_hexagonal");
  int general = 0;
  // Counts the presses that get through to the action; of the two queued below, only the one after
  // New may arrive.
  Button_Actions()[1002] = [&] { ++general; };
  arguments({});
  backend_.push_events({ui::Message::push_button(kMainDialog, 1002), ui::Message::menu(kCommandSave),
                        ui::Message::menu(kCommandVandrel), ui::Message::menu(kCommandNew),
                        ui::Message::push_button(kMainDialog, 1002), ui::Message::menu(kCommandExit)});
  // Answers are used up in the order the boxes open, so an extra box earlier in the session would
  // shift all later ones.
  backend_.push_box_answer(ui::kAnswerYes);  // the info box
  backend_.push_box_answer(ui::kAnswerNo);   // Exit: not saved,
  backend_.push_box_answer(ui::kAnswerYes);  // dropped
  Editor_Main();
  EXPECT_EQ(general, 1) << "the press before New is passed by";
  EXPECT_TRUE(transcript_with("Zenthrop Files (VMF)").empty()) << "Save without a job does nothing";
  EXPECT_EQ(transcript_with("Sorry! This option is under construction!").size(), 1u);
  EXPECT_EQ(transcript_with("was changed since it was loaded or saved").size(), 1u) << backend_.transcript_text();
  EXPECT_TRUE(Editor_State().Program_Ended);
}

TEST_F(Editor_Main_Test, ExitOfAChangedJobCanBeCancelled) {
  copy_example("xray_hexagonal");
  arguments({"xray_hexagonal.vmf"});
  // Stands in for the template command: it changes the title and marks the job, which is what
  // makes Exit ask.
  Command_Actions()[kCommandTemplate] = [] {
    refine::job::Job().Files.Title = "From the template";
    Mark_Job_Changed();
  };
  // Read before the session, because the second Exit overwrites this file.
  const std::string before = read_file("xray_hexagonal.vmf");
  backend_.push_events({ui::Message::menu(kCommandTemplate), ui::Message::menu(kCommandExit),
                        ui::Message::menu(kCommandExit)});
  backend_.push_box_answer(ui::kAnswerNo);  // not saved,
  backend_.push_box_answer(ui::kAnswerNo);  // not dropped: the program goes on
  backend_.push_box_answer(ui::kAnswerYes);  // saved at the second Exit
  Editor_Main();
  // Both Exits ask about saving, but only the first, answered No, goes on to the question about
  // dropping: two boxes of one kind, one of the other.
  EXPECT_EQ(transcript_with("was changed since it was loaded or saved").size(), 2u);
  EXPECT_EQ(transcript_with("Drop the changes of xray_hexagonal.vmf?").size(), 1u);
  EXPECT_TRUE(Editor_State().Program_Ended);
  EXPECT_NE(read_file("xray_hexagonal.vmf"), before);
  EXPECT_EQ(split_lines(read_file("xray_hexagonal.vmf"))[0], "From the template");
}

TEST_F(Editor_Main_Test, ManualMorvaneAndTheHelpButtonStartTheirPrograms) {
  fs::create_directories(".zts");
  // The browser entry holds a program and an option; the checks below expect them as two separate
  // arguments, with the page's full path as the third.
  write_file(".zts/tesmo.set", "  Browser = my-browser --new\n  Zenthrop = zt2k\n");
  fs::create_directories("tesmo_htman");
  write_file("tesmo_htman/index.htm", "<html></html>\n");
  write_file("tesmo_htman/dialog_main.htm", "<html></html>\n");
  arguments({});
  backend_.push_events({ui::Message::menu(kCommandManual), ui::Message::menu(kCommandMorvane),
                        ui::Message::push_button(kMainDialog, kHelpButton), ui::Message::menu(kCommandExit)});
  Editor_Main();
  ASSERT_EQ(runner_.started().size(), 3u) << backend_.transcript_text();
  EXPECT_EQ(runner_.started()[0].argv,
            (std::vector<std::string>{"my-browser", "--new", dir() + "/tesmo_htman/index.htm"}));
  // The settings written above have no entry for this program, so the expected name comes from the
  // editor itself.
  EXPECT_EQ(runner_.started()[1].argv, (std::vector<std::string>{"gmorvane"}));
  EXPECT_EQ(runner_.started()[1].wait, os::Wait::Detached);
  EXPECT_EQ(runner_.started()[2].argv,
            (std::vector<std::string>{"my-browser", "--new", dir() + "/tesmo_htman/dialog_main.htm"}));
}

TEST_F(Editor_Main_Test, MessageLinesAreDroppedAndAFlaggedStopShowsItsText) {
  copy_example("xray_hexagonal");
  open_editor();
  load("xray_hexagonal");
  // Clears what opening and loading wrote, so that the emptiness check below covers the two
  // message calls alone.
  backend_.clear_transcript();
  refine::job::Write_Screen_Line(" => a progress line of the reader");
  refine::job::Stop_Warning_Message(" => a warning that does not stop", 0);
  EXPECT_TRUE(backend_.transcript().empty()) << backend_.transcript_text();
  EXPECT_EQ(g_stops, 0);
  // An unchanged job would not bring up the question about saving, and the second box expected
  // below would be missing.
  Mark_Job_Changed();
  backend_.push_box_answer(ui::kAnswerYes);  // the error box
  backend_.push_box_answer(ui::kAnswerNo);   // do not save
  refine::job::Stop_Warning_Message(" => Error opening the file x.cfl when checking space group", 1);
  // The stop is counted and its status kept while the test program runs on, which lets the checks
  // after the call happen.
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(g_status, 1);
  // The order matters: the error text is shown first, then the question about the changed job.
  const std::vector<std::string> boxes = transcript_with("box ");
  ASSERT_EQ(boxes.size(), 2u) << backend_.transcript_text();
  EXPECT_NE(boxes[0].find("Error opening the file x.cfl when checking space group"), std::string::npos);
  EXPECT_NE(boxes[1].find("Save the changes?"), std::string::npos);
  EXPECT_EQ(Editor_State().Exit_Status, 1);
}

}  // namespace
}  // namespace editor::test
