// The windowed kit through the headless backend: a scripted session of a
// small program shaped like the refinement program's main loop, compared
// with a golden transcript; menu states; selectors and the current
// directory; message boxes; pictures put into windows.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "test_ui_support.h"

namespace platform::ui {
namespace {

// The program under test: opens its window, splits it, serves the menu
// and the mouse of the child window (a zoom drag), and ends on Exit or close.
struct MiniProgram {
  // Both numbers stay 0, the number the transcript gives the main window, until run() stores the
  // results of WindowSplit.
  int pane = 0;
  int child = 0;
  bool dragging = false;
  // The path picked under command 40001, which command 40007 later hands to the started program. A
  // cancelled selector leaves the earlier value in place.
  std::string run_log;

  // Blocks in wait_message until command 40004 or a close request, so a test has to queue its
  // events before calling this. A script that runs dry also ends the loop, because the headless
  // backend then delivers a close.
  void run() {
    WindowOpen({"Zenthrop Program", 1344, 756, 30001, 7});
    const SplitWindows s = WindowSplit({SplitOrientation::Stacked, 0.7f});
    pane = s.pane;
    child = s.child;
    WEditFile(pane);
    // append_text names no window and writes to the selected one, so the pane has to be selected
    // first.
    WindowSelect(pane);
    append_text(" => Ready\r\n");
    for (;;) {
      const Message m = wait_message();
      switch (m.type) {
        case MessageType::MenuSelect:
          if (!menu(m.value)) return;
          break;
        case MessageType::MouseButtonDown:
          // A drag starts only with button 1 pressed inside the child. Tracking goes on here
          // because the headless backend drops moves and releases for a window whose tracking is
          // off, and without it the release ending the drag would not arrive.
          if (m.window == child && m.value == 1) {
            dragging = true;
            set_mouse_tracking(child, true);
          }
          break;
        // Moves need no action from the program, yet each one delivered still leaves a message
        // line in the transcript, which shows that tracking was on.
        case MessageType::MouseMove:
          break;
        case MessageType::MouseButtonUp:
          if (dragging) {
            dragging = false;
            // Tracking ends with the drag, so a second release at 171,126 is dropped before it
            // reaches this loop.
            set_mouse_tracking(child, false);
            WindowSelect(pane);
            // The reported point is that of the release, 170,125 in the golden script, and not the
            // last move at 160,120.
            append_text(" => Zoom to " + std::to_string(m.x) + "," + std::to_string(m.y) + "\r\n");
          }
          break;
        case MessageType::Resize:
          // The split is already laid out again when this message arrives: for a main window of
          // 1000x600 the child reads 1000x180 here.
          set_status_text("Size " + std::to_string(window_size(child).width) + "x" +
                          std::to_string(window_size(child).height));
          break;
        case MessageType::CloseRequest:
          // The message is only a request. The window stays open until the program closes it,
          // hence the separate "message close 0" and "close main window" lines in the transcript.
          WindowClose();
          return;
        default:
          break;
      }
    }
  }

  // Returns false only for 40004, which makes run() return. Numbers without a case are ignored and
  // keep the loop going.
  bool menu(int command) {
    switch (command) {
      case 40005:
        // The two modes exclude each other, and the program keeps that rule itself: each case
        // checks its own entry and unchecks the other.
        WMenuSetState(40005, MenuState::Checked, true);
        WMenuSetState(40006, MenuState::Checked, false);
        break;
      case 40006:
        WMenuSetState(40006, MenuState::Checked, true);
        WMenuSetState(40005, MenuState::Checked, false);
        break;
      case 40001: {
        const auto f = WSelectFile({SelectorMode::Open, "VMF files|*.vmf;*.new|", "Select input VMF file", "",
                                    kSelectorMustExist});
        // The result is empty when the selector is cancelled. Then neither the menu state nor the
        // stored path changes.
        if (f) {
          WMenuSetState(40007, MenuState::Enabled, true);
          run_log = *f;
        }
        break;
      }
      case 40007:
        // The arguments go as a list, so a path with a space and a semicolon, such as "/data/run
        // one/job;1.vmf", arrives as one argument with no quoting.
        os::start_program({"tesmo", run_log});
        break;
      case 40004:
        WindowClose();
        return false;
      default:
        break;
    }
    return true;
  }
};

TEST(UiHeadless, AScriptedSessionGivesTheGoldenTranscript) {
  // The menu resources have to be set before run(), since WindowOpen looks up menu 30001 in them.
  set_resources(test::refinement_resources());
  HeadlessBackend h;
  ScopedBackend use(h);
  // Routes start_program into the headless backend, which turns the start of "tesmo" into a
  // transcript line.
  os::ScopedProcessRunner runner(h.process_runner());
  // The script addresses the child as window 2, the number the split gives it; the pane is 1.
  // Events that are not delivered still leave an "event" line telling why, so the golden text
  // covers the dropped ones too.
  h.push_events({
      Message::menu(40005),
      Message::menu(40099),  // not in the menu
      Message::menu(40001),
      Message::menu(40007),
      Message::move(2, 10, 10),  // tracking off: not delivered
      Message::press(2, 1, 120, 80),
      Message::move(2, 130, 90),
      Message::move(2, 160, 120),
      Message::release(2, 1, 170, 125),
      Message::release(2, 1, 171, 126),  // tracking off again
      Message::resize(kMainWindow, 1000, 600),
      Message::close(),
  });
  // Queued in advance and taken when command 40001 opens the selector.
  h.push_file_answer("/data/run one/job;1.vmf");
  MiniProgram p;
  p.run();
  // Checked by hand: the window is 1344 x 756, the pane takes nint(0.7 *
  // 756) = 529 rows and the child the other 227; after the resize 420 and
  // 180. The status text of a highlighted entry shows before the command.
  const char* golden = R"(main window "Zenthrop Program" 1344x756 flags 7
menu 30001
  40001 "Load" status "Load VMF File"
  40007 "Edit VMF"
  popup "Mode"
    40005 "Sequential"
    40006 "Normal" status "Normal Operation" checked
  40003 "Run" status "Execute Zenthrop Program"
  40004 "Exit" status "Quit of the Program"
split stacked 0.70: pane 1 1344x529, child 2 1344x227
editor 1 "" options 0
select 1
text 1: " => Ready\r\n"
message menu 40005 "Sequential"
menu 40005 checked on
menu 40006 checked off
event menu 40099: no such command, not delivered
status "Load VMF File"
message menu 40001 "Load"
selector open "Select input VMF file" filter "VMF files|*.vmf;*.new|" initial "" must-exist -> "/data/run one/job;1.vmf"
menu 40007 enabled on
message menu 40007 "Edit VMF"
start detached ["tesmo" "/data/run one/job;1.vmf"]
event move 2 at 10,10: tracking off, not delivered
message press 2 button 1 at 120,80
tracking 2 on
message move 2 at 130,90
message move 2 at 160,120
message release 2 button 1 at 170,125
tracking 2 off
select 1
text 1: " => Zoom to 170,125\r\n"
event release 2 button 1 at 171,126: tracking off, not delivered
message resize 0 1000x600: pane 1000x420, child 1000x180
status "Size 1000x180"
message close 0
close main window
)";
  EXPECT_EQ(h.transcript_text(), golden);
  EXPECT_EQ(h.window(1)->text, " => Ready\r\n => Zoom to 170,125\r\n");
  // The record of the main window can still be read after closing; only its open mark changes.
  EXPECT_FALSE(h.window(kMainWindow)->open);
}

TEST(UiHeadless, ADisabledEntryIsNotDeliveredAndExitEndsTheLoop) {
  ResourceTable t = test::refinement_resources();
  // The change is made on a local copy of the table before set_resources, so the menu is built
  // with the entry already disabled. Index 1 follows 40001 in the menu order.
  t.menus[0].items[1].enabled = false;  // Edit VMF
  set_resources(t);
  HeadlessBackend h;
  ScopedBackend use(h);
  h.push_events({Message::menu(40007), Message::menu(40004), Message::menu(40006)});
  MiniProgram p;
  p.run();
  const auto& lines = h.transcript();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "event menu 40007 \"Edit VMF\": disabled, not delivered"),
            lines.end());
  // Being the last line, this shows that nothing was read or done after Exit.
  EXPECT_EQ(lines.back(), "close main window");
  // The third event was never read.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "message menu 40006 \"Normal\""), 0);
}

// With no events queued, the first wait_message meets the end of the script, notes it and delivers
// a close request, so a program loop under test cannot hang.
TEST(UiHeadless, AnExhaustedScriptClosesTheWindow) {
  set_resources(test::refinement_resources());
  HeadlessBackend h;
  ScopedBackend use(h);
  MiniProgram p;
  p.run();
  const auto& lines = h.transcript();
  // The size is unsigned, so with fewer than three lines the index size() - 3 below would wrap
  // round to a huge number.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "script ended");
  EXPECT_EQ(lines.back(), "close main window");
}

TEST(UiHeadless, MenuStatesOfUnknownCommandsFail) {
  set_resources(test::refinement_resources());
  HeadlessBackend h;
  ScopedBackend use(h);
  EXPECT_FALSE(WMenuSetState(40005, MenuState::Checked, true));  // no window, no menu yet
  EXPECT_TRUE(Ui_Error_Flag());
  WindowOpen({"T", 100, 100, 30001});
  // The failed call above left the error flag set. Clearing it lets the check after the next call
  // speak for that call alone.
  Clear_Ui_Error();
  EXPECT_TRUE(WMenuSetState(40005, MenuState::Checked, true));
  EXPECT_FALSE(Ui_Error_Flag());
  EXPECT_FALSE(WMenuSetState(12345, MenuState::Enabled, false));
  EXPECT_EQ(Ui_Error_Text(), "WMenuSetState: the menu has no command 12345");
  EXPECT_EQ(h.transcript().back(), "error: WMenuSetState: the menu has no command 12345");
  ASSERT_TRUE(h.menu().has_value());
  // Entry 40005 starts unchecked in this menu, so the mark seen here comes from the successful
  // call, and the failed one for 12345 did not disturb it.
  EXPECT_TRUE(find_command(*h.menu(), 40005)->checked);
  EXPECT_FALSE(load_menu(777));
  EXPECT_EQ(Ui_Error_Text(), "load_menu: no menu 777 in the resource table");
}

// A numbered popup greys everything in it; texts of commands and popups
// change by number.
TEST(UiHeadless, NumberedPopupsGreyTheirCommandsAndTextsChange) {
  ResourceTable t = test::refinement_resources();
  // The popup has no number in the plain resources. Giving it one lets the menu calls address it
  // like an entry.
  t.menus[0].items[2].command = 40100;  // the Mode popup
  // Goes between 40005 and 40006. A default MenuItem, with neither text nor number, is listed as a
  // separator.
  t.menus[0].items[2].items.insert(t.menus[0].items[2].items.begin() + 1, MenuItem{});  // a separator line
  set_resources(t);
  HeadlessBackend h;
  ScopedBackend use(h);
  WindowOpen({"T", 100, 100, 30001});
  const auto& made = h.transcript();
  EXPECT_NE(std::find(made.begin(), made.end(), "    separator"), made.end());
  // Drops the lines from opening the window, so the full comparison at the end covers just the
  // calls below.
  h.clear_transcript();
  EXPECT_TRUE(WMenuSetState(40100, MenuState::Enabled, false));
  EXPECT_TRUE(WMenuSetText(40003, "Run now"));
  EXPECT_TRUE(WMenuSetText(40100, "Modes"));
  EXPECT_FALSE(WMenuSetText(40999, "x"));
  h.push_events({Message::menu(40005), Message::menu(40100), Message::menu(40003)});
  // One call passes over two events: 40005 lies in the greyed popup, and 40100 is the popup itself
  // and so no command. The third event is the one returned.
  EXPECT_EQ(wait_message(), Message::menu(40003));
  EXPECT_TRUE(WMenuSetState(40100, MenuState::Enabled, true));
  h.push_events({Message::menu(40005)});
  // Enabling the popup again is enough to make 40005 deliverable; the entry needs no call of its
  // own.
  EXPECT_EQ(wait_message(), Message::menu(40005));
  ASSERT_TRUE(h.menu().has_value());
  // The new text also shows in the message line for 40003, while its status text stays as the
  // resources gave it.
  EXPECT_EQ(find_command(*h.menu(), 40003)->text, "Run now");
  EXPECT_EQ(find_entry(*h.menu(), 40100)->text, "Modes");
  EXPECT_EQ(find_command(*h.menu(), 40100), nullptr);  // a popup is no command
  EXPECT_EQ(h.transcript_text(), std::string("menu 40100 enabled off\n"
                                             "menu 40003 text \"Run now\"\n"
                                             "menu 40100 text \"Modes\"\n"
                                             "error: WMenuSetText: the menu has no command 40999\n"
                                             "event menu 40005 \"Sequential\": disabled, not delivered\n"
                                             "event menu 40100: no such command, not delivered\n"
                                             "status \"Execute Zenthrop Program\"\n"
                                             "message menu 40003 \"Run now\"\n"
                                             "menu 40100 enabled on\n"
                                             "message menu 40005 \"Sequential\"\n"));
}

// Gives each test a real folder on disk, because the change-directory option moves the current
// directory of the whole test process.
class UiSelector : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = os::current_directory();
    // The process number keeps test processes running side by side out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("ui_selector_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "sub dir");
    // canonical needs an existing path, so it follows the creation. It resolves symbolic links; if
    // the temporary folder were reached through one, the comparisons with os::current_directory()
    // could fail on spelling alone.
    dir_ = std::filesystem::canonical(dir_);
  }
  void TearDown() override {
    // Go back first: a test may have ended inside dir_, and removing that folder would leave later
    // tests with a current directory that no longer exists.
    os::change_directory(start_);
    std::filesystem::remove_all(dir_);
  }
  std::string start_;
  std::filesystem::path dir_;
};

TEST_F(UiSelector, TheChangeDirectoryOptionMovesTheCurrentDirectory) {
  HeadlessBackend h;
  ScopedBackend use(h);
  const std::string chosen = (dir_ / "sub dir" / "run.dat").string();
  // Answers are taken in the order they are pushed, one per WSelectFile call; nullopt stands for a
  // cancelled selector. The chosen files are never created, which is fine because the selector
  // does not ask for existing ones.
  h.push_file_answer(chosen);
  h.push_file_answer(std::nullopt);
  h.push_file_answer((dir_ / "x.dat").string());
  FileSelector s{SelectorMode::Open, "Data files|*.dat|", "Select data file", "job", kSelectorChangeDirectory};
  EXPECT_EQ(WSelectFile(s), chosen);
  EXPECT_EQ(os::current_directory(), (dir_ / "sub dir").string());
  EXPECT_EQ(WSelectFile(s), std::nullopt);  // cancelled: stays
  EXPECT_EQ(os::current_directory(), (dir_ / "sub dir").string());
  s.flags = 0;
  EXPECT_EQ(WSelectFile(s), (dir_ / "x.dat").string());  // without the option: stays
  EXPECT_EQ(os::current_directory(), (dir_ / "sub dir").string());
  EXPECT_EQ(h.transcript()[1],
            "selector open \"Select data file\" filter \"Data files|*.dat|\" initial \"job\" change-directory -> "
            "cancelled");
}

// Several files chosen at once: their folder, then their names, NUL apart;
// the folder becomes the current directory.
TEST_F(UiSelector, SeveralChosenFilesComeBackAsTheirFolderAndNames) {
  HeadlessBackend h;
  ScopedBackend use(h);
  const std::string folder = (dir_ / "sub dir").string();
  // The NUL is built as a one-character string because a literal such as "\0a.dat" would be cut to
  // nothing at its first character.
  const std::string several = folder + std::string(1, '\0') + "a.dat" + std::string(1, '\0') + "b.dat";
  h.push_file_answer(several);
  FileSelector s{SelectorMode::Open, "Data files|*.dat|", "Select data files", "", kSelectorChangeDirectory | kSelectorMultiple};
  EXPECT_EQ(WSelectFile(s), several);
  EXPECT_EQ(os::current_directory(), folder);
  EXPECT_NE(h.transcript().front().find(" change-directory multiple -> "), std::string::npos) << h.transcript().front();
}

// A chosen file in a folder that cannot be entered (a name typed under a
// plain file, a folder that is not there, the folder of several files) is
// told and not chosen: the caller, who opens it by its name in the current
// directory, would otherwise read or write a file in the folder left as it was.
TEST_F(UiSelector, AFolderThatCannotBeEnteredIsToldAndNothingIsChosen) {
  { std::ofstream(dir_ / "plain") << "a file, not a folder\n"; }
  // Starting from a known folder makes "left as it was" something the loop can check after each
  // answer.
  os::change_directory((dir_ / "sub dir").string());
  const std::string nul(1, '\0');
  const std::string answers[] = {(dir_ / "plain" / "out.dat").string(), (dir_ / "absent" / "out.dat").string(),
                                 (dir_ / "absent").string() + nul + "a.dat" + nul + "b.dat"};
  // The folder expected in the box is the part before the first NUL if there is one, otherwise the
  // part before the last slash. For the third answer the slash rule would give dir_, which exists
  // and could be entered, so the NUL has to be looked for first. It counts here even though
  // kSelectorMultiple is not set.
  for (const std::string& answer : answers) {
    const std::string folder = answer.find('\0') != std::string::npos ? answer.substr(0, answer.find('\0'))
                                                                      : answer.substr(0, answer.find_last_of('/'));
    SCOPED_TRACE(folder);
    // A new backend for each answer keeps the boxes of earlier rounds out of the transcript.
    HeadlessBackend h;
    ScopedBackend use(h);
    h.push_file_answer(answer);
    FileSelector s{SelectorMode::Save, "Data files|*.dat|", "Save data file", "", kSelectorChangeDirectory};
    EXPECT_EQ(WSelectFile(s), std::nullopt);
    EXPECT_EQ(os::current_directory(), (dir_ / "sub dir").string());
    const std::vector<std::string> boxes = {R"(box "Error Message" icon stop buttons 0: "The directory )" + folder +
                                            R"( cannot be entered" -> 1)"};
    std::vector<std::string> seen;
    // Only the box lines are compared; the transcript also holds the selector's own line.
    for (const std::string& line : h.transcript())
      if (line.rfind("box ", 0) == 0) seen.push_back(line);
    EXPECT_EQ(seen, boxes);
  }
}

TEST(UiHeadless, MessageBoxesNameTheirIconsAndAnswerFromTheScript) {
  HeadlessBackend h;
  ScopedBackend use(h);
  // One answer for three boxes: the first takes it, and the others fall back to 1. kAnswerNo
  // appears as 2 in the transcript.
  h.push_box_answer(kAnswerNo);
  EXPECT_EQ(WMessageBox(kButtonsYesNo, kIconQuestion, 1, "Save?", "Editor"), kAnswerNo);
  EXPECT_EQ(WMessageBox(kButtonsOk, kIconStop, 1, "Zenthrop stopped!", "Stop/Warning Box"), 1);
  // The library's message interface reaches the same backend.
  EXPECT_EQ(message_backend().message_box(kButtonsOk, kIconExclamation, 1, "! Error !", "Error Message"), 1);
  const std::vector<std::string> want = {
      R"(box "Editor" icon question buttons 3: "Save?" -> 2)",
      R"(box "Stop/Warning Box" icon stop buttons 0: "Zenthrop stopped!" -> 1)",
      R"(box "Error Message" icon exclamation buttons 0: "! Error !" -> 1)",
  };
  EXPECT_EQ(h.transcript(), want);
}

TEST(UiHeadless, TextPanesTakeAppendedAndPlacedText) {
  HeadlessBackend h;
  ScopedBackend use(h);
  WindowOpen({"T", 200, 100});
  const SplitWindows s = WindowSplit({SplitOrientation::SideBySide, 0.25f});
  // The ratio is the pane's share of the width: 0.25 of 200 is 50, and the child gets the
  // remaining 150.
  EXPECT_EQ(window_size(s.pane), (WindowSize{50, 100}));
  EXPECT_EQ(window_size(s.child), (WindowSize{150, 100}));
  WindowSelect(s.pane);
  append_text("bc\r\n");
  // Positions count from 1 and the text is inserted, not written over: "a" at 1 turns "bc" into
  // "abc".
  WEditPutTextPart("a", 1);
  // The text is now "abc" with its line end, 5 characters, so length + 1 is position 6, just past
  // the end, and the insertion appends.
  WEditPutTextPart("d\r\n", h.editor_info(kEditorTextLength) + 1);
  EXPECT_EQ(h.window(s.pane)->text, "abc\r\nd\r\n");
}

TEST(UiHeadless, PicturesAreClippedToTheWindowAndNamedByTheirCrc) {
  HeadlessBackend h;
  ScopedBackend use(h);
  WindowOpen({"T", 4, 6});
  const SplitWindows s = WindowSplit({SplitOrientation::Stacked, 0.5f});  // child 4 x 3
  // A 2 x 2 picture, red green / blue black, put with its corner at (3, 2).
  const std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255};
  // The child is 4 x 3, so (3, 2) is its last column and row. Only the red pixel fits; green would
  // fall at (4, 2), blue at (3, 3) and black at (4, 3).
  backend().put_picture(s.child, 3, 2, PictureView{2, 2, px});
  const HeadlessWindow* w = h.window(s.child);
  // Four bytes per pixel, 48 in all. Stopping here on a wrong size keeps the indexing below within
  // the buffer.
  ASSERT_EQ(w->rgba.size(), 4u * 3u * 4u);
  auto pixel = [w](int x, int y) {
    // Rows run from the top, 4 pixels wide: (3, 2) gives (2 * 4 + 3) * 4 = 44, the first byte of
    // the last pixel.
    const std::size_t i = (static_cast<std::size_t>(y) * 4u + static_cast<std::size_t>(x)) * 4u;
    return std::vector<int>{w->rgba[i], w->rgba[i + 1], w->rgba[i + 2]};
  };
  EXPECT_EQ(pixel(3, 2), (std::vector<int>{255, 0, 0}));
  // The neighbours keep the white background, so clipping did not shift or wrap the picture.
  EXPECT_EQ(pixel(2, 2), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(pixel(3, 1), (std::vector<int>{255, 255, 255}));
  // CRC-32 of those 16 bytes, from Python's zlib.crc32.
  EXPECT_EQ(h.transcript().back(), "picture 2 at 3,2 2x2 crc 8cf2e208");
}

}  // namespace
}  // namespace platform::ui
