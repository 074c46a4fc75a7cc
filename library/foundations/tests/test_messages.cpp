// Tests of the message module through the recording message backend: box
// codes and titles, the blocks written on units, the orderly stop, the info
// window, the date stamp with a fixed clock and the directory test.
#include "foundations/messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundations/tests/test_messages_support.h"
#include "foundations/textio_units.h"
#include "platform/os/os.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_stop.h"
#include "platform/ui/ui_message_box.h"

namespace tavelox::messages {
namespace {

namespace ui = platform::ui;

// The fixture captures what is written on this unit in memory, while the exit test opens the same
// number on a real file.
constexpr int kUnit = 47;

// Globals because the stop handler is a plain function and can carry no state; -1 stands for "no
// stop seen", apart from the status 0 of a normal stop.
int g_stops = 0;
int g_stop_status = -1;
// Returns to its caller, so under the fixture a stop request is counted and the test goes on
// instead of the process ending.
void record_stop(int status) {
  ++g_stops;
  g_stop_status = status;
}

// Puts a recording backend, a counting stop handler and a captured unit in place for each test.
// These hooks and the info window's state are global, so TearDown must put them back or they leak
// into the next test.
class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The setter hands back the backend it replaces; its address is kept so that TearDown can
    // reinstall it before backend_ is destroyed.
    previous_ = &ui::set_message_backend(backend_);
    platform::os::set_stop_handler(record_stop);
    g_stops = 0;
    g_stop_status = -1;
    // Closed before the transcript is cleared, so that calls made by closing do not count in the
    // test's own record.
    Close_Info_Window();
    backend_.clear_transcript();
  }
  void TearDown() override {
    // Must come before the old backend returns, so that a window still open is closed through the
    // backend that opened it.
    Close_Info_Window();
    platform::os::set_stop_handler(nullptr);
    platform::os::set_fixed_local_time(std::nullopt);
    ui::set_message_backend(*previous_);
  }
  // Accumulates over a test: after two messages it holds both blocks.
  std::string written() const { return unit_.text(); }

  textio::Captured_Unit unit_{kUnit};
  ui::RecordingBackend backend_;
  ui::MessageBackend* previous_ = nullptr;
};

// One message call and the box it must produce; call is a plain function pointer, so the lambdas
// in the table cannot capture anything.
struct BoxCase {
  const char* name;
  void (*call)();
  int buttons, icon, default_button;
  const char* title;
};

TEST_F(Messages, BoxCodesAndTitles) {
  const BoxCase cases[] = {
      {"info", [] { Write_Info_Message("m  "); }, 0, 4, 1, "Information Message"},
      {"warning", [] { Warning_Box("m"); }, 0, 3, 1, "Warning Message"},
      {"error", [] { Error_Stop_Message("m"); }, 0, 3, 1, "Error Message"},
      {"question", [] { Question_Box("m", "Save the file?"); }, 3, 2, 1, "Save the file?"},
      {"question untitled", [] { Question_Box("m"); }, 3, 2, 1, ""},
      {"alert", [] { Alert_Box("m", "Space group"); }, 3, 1, 1, "Space group"},
      {"alert untitled", [] { Alert_Box("m   "); }, 3, 1, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves just this case's box in the record, which the size check below relies on.
    backend_.clear_transcript();
    c.call();
    const auto boxes = backend_.message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, c.buttons);
    EXPECT_EQ(boxes[0].icon, c.icon);
    EXPECT_EQ(boxes[0].default_button, c.default_button);
    // Holds for the cases passing "m  " and "m   " too: trailing blanks are cut before the box is
    // shown.
    EXPECT_EQ(boxes[0].message, "m");
    EXPECT_EQ(boxes[0].title, c.title);
  }
  EXPECT_EQ(written(), "");  // no unit, no block
}

TEST_F(Messages, QuestionReturnsTheAnswerAndCutsTheTitle) {
  backend_.push_answer(ui::kAnswerNo);
  EXPECT_EQ(Question_Box("Overwrite?", std::string(100, 'T')), ui::kAnswerNo);
  // The 100 characters given come out as 80.
  EXPECT_EQ(backend_.message_boxes()[0].title, std::string(80, 'T'));
  EXPECT_EQ(Alert_Box("Bad symbol"), ui::kAnswerYes);  // script used up: default button
}

TEST_F(Messages, InfoAndWarningBlocks) {
  Write_Info_Message("Refinement converged   ", kUnit);
  Warning_Box("Negative occupancy", kUnit);
  EXPECT_EQ(written(),
            "  \n"
            "  Refinement converged\n"
            "  \n"
            " ****\n"
            " **** WARNING: Negative occupancy\n"
            " ****\n");
}

// Trailing blanks are cut from both the message and the routine name. The box is shown as well as
// the block, and the stop is requested once.
TEST_F(Messages, ErrorBlockWithRoutineAndStop) {
  Error_Stop_Message("File not found  ", kUnit, "Read_Pattern  ", true);
  EXPECT_EQ(written(),
            " ****\n"
            " **** ERROR: File not found\n"
            " ****\n"
            "  \n"
            " **** Subroutine: Read_Pattern\n"
            "\n"
            " **** The Program Will Stop Here.\n");
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(g_stop_status, 0);  // a normal stop
  EXPECT_EQ(backend_.message_boxes().size(), 1u);
}

// The first call leaves the stop argument out and g_stops stays 0, so stopping has to be asked
// for.
TEST_F(Messages, ErrorBlockVariants) {
  Error_Stop_Message("no routine", kUnit);
  Error_Stop_Message("not stopping", kUnit, std::nullopt, false);
  EXPECT_EQ(written(),
            " ****\n **** ERROR: no routine\n ****\n  \n"
            " ****\n **** ERROR: not stopping\n ****\n  \n");
  EXPECT_EQ(g_stops, 0);
  // Without a unit only the box is shown, whatever routine and stop say.
  Error_Stop_Message("box only", std::nullopt, "Some_Routine", true);
  EXPECT_EQ(g_stops, 0);
  EXPECT_EQ(backend_.message_boxes().size(), 3u);
}

// Does without the fixture, since record_stop would return and the process has to end for real.
// The statement runs in a child process, so the backend set there does not touch this one.
TEST(MessagesDeathTest, ErrorStopEndsTheProgramAndClosesItsFiles) {
  const std::string path = testing::TempDir() + "mcore_error_stop.out";
  // A file left from an earlier run would otherwise satisfy the content check.
  std::remove(path.c_str());
  // Should the stop return, abort ends the child with something other than exit code 0 and the
  // check fails; the empty pattern accepts any error output.
  EXPECT_EXIT(
      {
        ui::RecordingBackend quiet;
        ui::set_message_backend(quiet);
        textio::open_unit(kUnit, path, textio::OpenMode::Write);
        Error_Stop_Message("Fatal", kUnit, std::nullopt, true);
        std::fputs("not reached", stderr);
        std::abort();
      },
      testing::ExitedWithCode(0), "");
  // The unit was written under a temporary name: its content under its own
  // name shows that the exit closed it.
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), " ****\n **** ERROR: Fatal\n ****\n  \n\n **** The Program Will Stop Here.\n");
  std::remove(path.c_str());
}

TEST_F(Messages, InfoWindowOpensOnceAndTakesLines) {
  backend_.set_screen_size(1280, 901);  // half of 901 rounds to 451
  Write_Info_Window("first   ");
  Write_Info_Window("second");
  Write_Info_Window("third");
  EXPECT_TRUE(Info_Window_Open);
  EXPECT_EQ(backend_.windows_opened(), 1);
  // Kept to show later that a window opened after closing gets a different handle.
  const int h = Info_Window_Handle;
  const ui::RecordedWindow* w = backend_.window(h);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title, "Info Window");
  EXPECT_EQ(w->size, 451);
  EXPECT_TRUE(w->editor);
  EXPECT_EQ(w->editor_options, kInfoEditorMode0);
  EXPECT_EQ(w->text, "first\r\nsecond\r\nthird\r\n");
  EXPECT_EQ(backend_.selected_window(), 0);  // the main window again

  // The calls of one write after the first: select, length, insert, main window.
  const auto& t = backend_.transcript();
  // Guards the subtraction below, which would wrap round on a shorter transcript.
  ASSERT_GE(t.size(), 4u);
  const auto* last = &t[t.size() - 4];
  EXPECT_EQ(last[0].kind, ui::CallKind::Select);
  EXPECT_EQ(last[0].handle, h);
  EXPECT_EQ(last[1].kind, ui::CallKind::EditorInfo);
  EXPECT_EQ(last[1].item, ui::kEditorTextLength);
  EXPECT_EQ(last[2].kind, ui::CallKind::PutText);
  // The text already there is 7 + 8 = 15 characters, counting each \r\n as two, and the insert
  // position is one past it.
  EXPECT_EQ(last[2].item, 16);  // after "first\r\nsecond\r\n"
  EXPECT_EQ(last[3].kind, ui::CallKind::Select);
  EXPECT_EQ(last[3].handle, 0);

  Close_Info_Window();
  EXPECT_FALSE(Info_Window_Open);
  EXPECT_EQ(Info_Window_Handle, -1);
  // The record outlives the window, so its closed state can still be read.
  EXPECT_FALSE(w->open);
  Write_Info_Window("again", 1);
  EXPECT_EQ(backend_.windows_opened(), 2);
  EXPECT_NE(Info_Window_Handle, h);
  EXPECT_EQ(backend_.window(Info_Window_Handle)->editor_options, kInfoEditorMode1);
  EXPECT_EQ(backend_.window(Info_Window_Handle)->text, "again\r\n");
}

TEST_F(Messages, InfoWindowEditorModes) {
  Write_Info_Window("x", 7);  // no editor for other modes
  const ui::RecordedWindow* w = backend_.window(Info_Window_Handle);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->editor);
  Close_Info_Window();
  Close_Info_Window();  // closing twice is harmless
  // Both closes above reach the module, but just the first may reach the backend.
  std::size_t closes = 0;
  for (const auto& c : backend_.transcript()) closes += c.kind == ui::CallKind::CloseChild;
  EXPECT_EQ(closes, 1u);
  Write_Info_Window("y", 0);
  for (const auto& c : backend_.transcript()) {
    if (c.kind == ui::CallKind::EditFile) {
      EXPECT_EQ(c.options, 0x80002C);
      EXPECT_EQ(c.further_options, 4);
      EXPECT_EQ(c.message, " ");  // a blank file name
    }
  }
}

TEST_F(Messages, DateTimeStamp) {
  platform::os::set_fixed_local_time(platform::os::LocalTime{2011, 3, 5, 14, 7, 9, 250});
  // Filled with '?' so that a position the stamp fails to write shows up. The full stamp is
  // exactly 40 characters.
  std::string stamp(40, '?');
  Date_Time_Stamp(kUnit, &stamp);
  EXPECT_EQ(stamp, "#   Date: 05/03/2011  Time: 14:07:09.250");
  EXPECT_EQ(written(), "\n => Date: 05/03/2011  Time: 14:07:09.250\n");

  // The string's length on entry sets the width: 50 gets ten blanks at the end, 16 cuts the stamp
  // within the date.
  std::string wide(50, '?');
  Date_Time_Stamp(std::nullopt, &wide);
  EXPECT_EQ(wide, "#   Date: 05/03/2011  Time: 14:07:09.250          ");
  std::string narrow(16, '?');
  Date_Time_Stamp(std::nullopt, &narrow);
  EXPECT_EQ(narrow, "#   Date: 05/03/");

  // Day 31 settles that the day comes before the month, and 5 milliseconds must be padded to .005.
  platform::os::set_fixed_local_time(platform::os::LocalTime{1999, 12, 31, 0, 0, 0, 5});
  Date_Time_Stamp(std::nullopt, &stamp);
  EXPECT_EQ(stamp, "#   Date: 31/12/1999  Time: 00:00:00.005");
}

TEST(FolderPresent, WithAndWithoutSeparator) {
  const std::string sep(1, platform::os::path_separator());
  // Trailing separators are stripped so that the path built next has exactly one before the
  // folder's name.
  std::string dir = testing::TempDir();
  while (!dir.empty() && dir.back() == sep[0]) dir.pop_back();
  dir += sep + "mcore_folder_test";
  std::filesystem::create_directories(dir);
  const std::string file = dir + sep + "plain.dat";
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // cases run.
  std::ofstream(file) << "x\n";

  struct Case {
    std::string name;
    bool expected;
  };
  // Trailing blanks are ignored, but a name of blanks alone is no folder; nor is an existing plain
  // file, and a 600-character name gives false rather than an error.
  const Case cases[] = {
      {dir, true},           {dir + sep, true},         {dir + "   ", true}, {dir + sep + "  ", true},
      {"", false},           {"      ", false},         {file, false},       {dir + sep + "missing", false},
      {std::string(600, 'a'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Folder_Present(c.name), c.expected);
  }
  std::filesystem::remove_all(dir);
  // The same name that gave true above now gives false, so the answer follows the disk at each
  // call.
  EXPECT_FALSE(Folder_Present(dir));
}

}  // namespace
}  // namespace tavelox::messages
