// The detector window run by a script through the headless kit: opening,
// expose, resize and close of its windows, the dialog's commands arriving
// through the window's own loop, and the main window's empty state after.
#include <gtest/gtest.h>

#include "test_detector_support.h"

namespace plot::views::detector::test {
namespace {

namespace gfx = platform::gfx;

// Plays whole sessions of the detector window without a display. A test opens the main window with
// its resources, installs counting hooks, queues messages, edits and dialog answers, and then
// calls Detector_Window_Main, which works through the queue and returns when the window is left.
// Everything must be queued beforehand, since the test gets control back only after the loop. The
// results are then read from the headless transcript, the window's pixels, the hook counters and
// the shared Detector_State and Plot.
int g_graph_none = 0;
int g_recent_menu = 0;
int g_toolbar = 0;
// Sets the graph kind as well as counting, because the parameterised test later expects Plot to
// report "none".
void count_graph_none() {
  ++g_graph_none;
  Plot().Graph_Kind = "none";
}
void count_recent_menu() { ++g_recent_menu; }
// The tool bar's "Cross Section Plot" opens the curve window, as the tool bar's part will.
void open_curve_window(const ui::Message& m) {
  ++g_toolbar;
  // The same number as the menu item made in open_main, so a scripted menu(40181) message ends
  // here. The detector's own child is window 1, which makes the curve window number 2 in the
  // scripts.
  if (m.value == 40181) {
    Detector_State().Curve_Window = ui::backend().open_child_window("Cross Section", 300);
    Detector_State().Aux_Plot = 1;
  }
}

// The program's main window with a menu that holds the tool bar's command.
void open_main() {
  ui::MenuResource menu{1, {ui::MenuItem{40181, "Cross Section Plot", "", false, true, {}}}};
  ui::set_resources({{menu}, Detector_Dialog_Resources()});
  ui::WindowOpen({"Vellumar", 1200, 800, 1, 0});
}

void install_hooks() {
  // The counters are globals shared by all tests of the program; without this reset a check for
  // exactly one call would depend on which tests ran before.
  g_graph_none = g_recent_menu = g_toolbar = 0;
  Detector_Hooks h;
  h.set_graph_none = &count_graph_none;
  h.show_recent_files_menu = &count_recent_menu;
  h.toolbar_command = &open_curve_window;
  Set_Detector_Hooks(h);
}

// The main window of the program, then the window; its child is window 1.
void run_window(std::initializer_list<ui::Message> events) {
  open_main();
  Plot().Window = ui::kMainWindow;
  install_hooks();
  headless().push_events(events);
  Detector_Window_Main();
}

// Matches any part of a single transcript line, so a needle may leave out the start or end of the
// line but cannot span two lines.
bool has_line(const std::string& needle) {
  for (const std::string& l : headless().transcript())
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

// Counts pixels of exactly (0, 0, 255), so blended edges of the letters are left out. A missing
// window gives -1, which also fails the callers' check for more than 100.
long blue_pixels(int handle) {
  const ui::HeadlessWindow* w = headless().window(handle);
  if (w == nullptr) return -1;
  long n = 0;
  for (std::size_t i = 0; i + 3 < w->rgba.size(); i += 4) n += w->rgba[i] == 0 && w->rgba[i + 1] == 0 && w->rgba[i + 2] == 255;
  return n;
}

// One scripted session: the messages to queue and the transcript lines expected or forbidden, on
// top of the checks that hold for all cases.
struct Window_Case {
  std::string name;
  std::vector<ui::Message> events;
  bool curve_open_after = false;
  std::vector<std::string> lines;      // transcript lines the run must show
  std::vector<std::string> no_lines;   // and must not
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const Window_Case& c, std::ostream* os) { *os << c.name; }

class DetectorWindowRun : public ::testing::TestWithParam<Window_Case> {};

TEST_P(DetectorWindowRun, OpensHandlesAndCloses) {
  const Window_Case& c = GetParam();
  open_main();
  install_hooks();
  // The queue is filled before the loop starts, in the order in which the window is to see the
  // messages.
  for (const ui::Message& m : c.events) headless().push_event(m);
  Detector_Window_Main();
  const Detector_Window_State& s = Detector_State();
  EXPECT_EQ(s.Detector_Child_Window, 1);
  EXPECT_TRUE(has_line("child 1 \"Graphics in 2D\" size 1000"));
  EXPECT_TRUE(has_line("modeless dialog 165 \"Graphics in 2D\""));
  EXPECT_TRUE(has_line(" Leaving 2D mode"));
  EXPECT_TRUE(has_line("modeless dialog 165 closed"));
  EXPECT_TRUE(has_line("close child 1"));
  // A failed case prints the missing line together with the whole transcript, which shows how far
  // the session got.
  for (const std::string& l : c.lines) EXPECT_TRUE(has_line(l)) << l << "\n" << headless().transcript_text();
  for (const std::string& l : c.no_lines) EXPECT_FALSE(has_line(l)) << l;
  // The main window is back in its empty state with its title screen.
  EXPECT_EQ(g_graph_none, 1);
  EXPECT_EQ(g_recent_menu, 1);
  EXPECT_EQ(Plot().Graph_Kind.trimmed(), "none");
  EXPECT_NE(Plot().Plot_Bitmap, 0);
  EXPECT_EQ(s.Curve_Window, -1);
  EXPECT_EQ(s.Surface_Window, -1);
  EXPECT_EQ(ui::modeless_dialog(kDialogDetector), nullptr);
  EXPECT_EQ(ui::find_widget(kInstrumentCombo), nullptr);
}

// Window 1 is the detector's child and window 2 the curve window opened by the menu command.
// Handle 7 is never opened, so its messages must pass without effect. The second case queues no
// close for window 1 and must still leave the mode properly. The lambda turns each name into part
// of the test's name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectorWindowRun,
    ::testing::Values(
        Window_Case{"ExposeResizeClose",
                    {ui::Message::expose(1), ui::Message::resize(1, 800, 600), ui::Message::close(1)},
                    false,
                    {"select 1"},
                    {}},
        Window_Case{"ScriptEndsWithMainWindowClose", {ui::Message::expose(1)}, false, {}, {}},
        Window_Case{"CurveWindowClosesAlone",
                    {ui::Message::menu(40181), ui::Message::expose(2), ui::Message::close(2), ui::Message::expose(1),
                     ui::Message::close(1)},
                    false,
                    {"child 2 \"Cross Section\" size 300", "close child 2"},
                    {}},
        Window_Case{"CurveWindowOpenWhenLeaving",
                    {ui::Message::menu(40181), ui::Message::resize(2, 300, 200), ui::Message::close(1)},
                    false,
                    {"close child 2"},
                    {}},
        Window_Case{"OtherWindowsIgnored",
                    {ui::Message::expose(7), ui::Message::resize(7, 10, 10), ui::Message::close(7),
                     ui::Message::close(1)},
                    false,
                    {},
                    {"close child 7"}}),
    [](const ::testing::TestParamInfo<Window_Case>& i) { return i.param.name; });

TEST(DetectorWindow, TitleScreenBeforeAnyImage) {
  run_window({ui::Message::expose(1), ui::Message::close(1)});
  EXPECT_GT(blue_pixels(1), 100) << "the title texts are drawn in blue";
  EXPECT_FALSE(Detector_State().Image_Shown);
}

TEST(DetectorWindow, OpeningGreysTheFieldsAndShowsTheYears) {
  open_main();
  install_hooks();
  Detector_Window_Open();
  for (int f : {1620, 1626, 1627, 1628, 1579, 1578, 1582, 1583, 1584, 1648, 1652, 1653, 1654, 2023, 1586, 1590}) {
    const ui::Widget* w = ui::find_widget(f);
    // A field without a widget of its own is looked up in the dialog instead. One that the dialog
    // does not know either counts as enabled, so the check fails rather than passing unnoticed.
    const bool on = w != nullptr ? w->enabled : ui::modeless_dialog(kDialogDetector)->enabled(f).value_or(true);
    EXPECT_FALSE(on) << f;
  }
  EXPECT_TRUE(ui::find_widget(kInstrumentCombo)->enabled);
  const ui::Widget* years = ui::find_widget(kYearCombo);
  ASSERT_NE(years, nullptr);
  // The "----" entry plus one entry per year, both ends included: 1 + 54 = 55.
  ASSERT_EQ(years->items.size(), 1u + (2026 - 1973 + 1));
  EXPECT_EQ(years->items[0], "----");
  EXPECT_EQ(years->items[1], "1973");
  EXPECT_EQ(years->items.back(), "2026");
  EXPECT_EQ(ui::find_widget(kCycleCombo)->value, 8);
  // Needed here because the window was opened directly, without Detector_Window_Main to leave it
  // again.
  Detector_Window_Leave();
}

TEST(DetectorWindow, ScriptedReadThroughTheLoopAndSecondOpening) {
  Temp_Folder folder("loop");
  for (int n = 12345; n <= 12347; ++n) {
    Synthetic_Numor s;
    s.numor = n;
    // Gives the files 12345, 12346 and 12347 the peak frames 2, 3 and 4. After one step to the
    // next numor, the expected Current_Frame of 3 is thus the peak frame of 12346.
    s.peak_frame = n - 12343;
    write_numor(folder.file("0" + std::to_string(n)), s);
  }
  open_main();
  install_hooks();
  headless().push_edit({kInstrumentCombo, 0, 0, 3});
  // The answer has to wait in the queue before the button that asks for a directory is pushed.
  headless().push_directory_answer(folder.path().string());
  headless().push_event(ui::Message::push_button(kDialogDetector, kDataDirectoryButton));
  headless().push_edit({kReadTo, 0, 0, 12347});
  headless().push_event(ui::Message::push_button(kDialogDetector, kReadButton));
  headless().push_event(ui::Message::push_button(kDialogDetector, kNextNumor));
  headless().push_event(ui::Message::expose(1));
  headless().push_event(ui::Message::close(1));
  Detector_Window_Main();
  // A reference to the shared state, so the checks after the second run see the new values through
  // the same name.
  const Detector_Window_State& s = Detector_State();
  EXPECT_TRUE(s.Numors_Loaded);
  EXPECT_EQ(s.Numors_Read, 3);
  EXPECT_EQ(s.Current_Numor, 12346);
  EXPECT_EQ(s.Current_Frame, 3);
  EXPECT_TRUE(s.Image_Shown);
  EXPECT_TRUE(Detector_Data_Loaded);
  EXPECT_EQ(g_graph_none, 1);

  // The second opening: title screen and greyed fields, the numors still held.
  headless().clear_transcript();
  // The second session's child gets handle 2, not 1 again, so its messages must be addressed to 2.
  headless().push_event(ui::Message::expose(2));
  headless().push_event(ui::Message::close(2));
  Detector_Window_Main();
  EXPECT_EQ(s.Detector_Child_Window, 2);
  EXPECT_EQ(s.Numors_Read, 3);
  EXPECT_FALSE(s.Image_Shown);
  EXPECT_GT(blue_pixels(2), 100);
  EXPECT_TRUE(has_line("modeless dialog 165 field 2019 (greyed)") || has_line("field 2019"));
}

}  // namespace
}  // namespace plot::views::detector::test
