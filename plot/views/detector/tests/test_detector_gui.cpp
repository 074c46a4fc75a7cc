// The detector window over the wxWidgets backend (needs an X server: label
// gui, run under xvfb-run; without a display the test skips itself): the
// child window and dialog 165 open, the graphics pane shows the title
// screen, and both close again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/ui/ui_wx_backend.h"
#include "test_detector_support.h"

namespace plot::views::detector::test {
namespace {

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "plot_views_detector_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

TEST(DetectorWindowGui, OpensTheTwoPanesAndCloses) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  // The message boxes (" Leaving 2D mode") are answered by a recording form.
  ui::ConsoleBackend boxes;
  ui::ScopedMessageBackend use_boxes(boxes);
  ui::WindowOpen({"Vellumar", 900, 600, 0, 0});
  b.pump(300);
  Detector_Window_Open();
  b.pump(600);
  const Detector_Window_State& s = Detector_State();
  const ui::WindowSize size = b.window_size(s.Detector_Child_Window);
  EXPECT_GT(size.width, 100);
  EXPECT_GT(size.height, 100);
  EXPECT_NE(ui::modeless_dialog(kDialogDetector), nullptr);
  // DETECTOR_GUI_WAIT (milliseconds): time for a screen capture from outside.
  if (const char* wait = std::getenv("DETECTOR_GUI_WAIT")) b.pump(std::atoi(wait));
  Detector_Window_Leave();
  b.pump(300);
  EXPECT_EQ(ui::modeless_dialog(kDialogDetector), nullptr);
  b.close_main_window();
  b.pump(100);
}

}  // namespace
}  // namespace plot::views::detector::test
