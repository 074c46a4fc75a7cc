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

// A KP3 range read in the window on screen: its first numor's frame of
// largest count is shown and the numor fields hold it.
TEST(DetectorWindowGui, ShowsAPowderRange) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  Temp_Folder folder("gui_kp3");
  for (int numor : {4711, 4712}) {
    Synthetic_KP3 n;
    n.numor = numor;
    n.peak_frame = numor == 4711 ? 2 : 1;
    write_kp3_numor(folder.file("00" + std::to_string(numor)), n);
  }
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  ui::ConsoleBackend boxes;
  ui::ScopedMessageBackend use_boxes(boxes);
  ui::WindowOpen({"Vellumar", 900, 600, 0, 0});
  b.pump(300);
  Detector_Window_Open();
  b.pump(300);
  ASSERT_TRUE(ui::WListSelect(kInstrumentCombo, 2));
  ui::Message m;
  m.type = ui::kMessageFieldChanged;
  m.window = kDialogDetector;
  m.current = kInstrumentCombo;
  Detector_Field_Changed(m);
  tavelox::rawdata::Clear_Error_Numor();
  tavelox::rawdata::Set_Instrument_Directory(folder.path().string());
  Scan_Data_Directory(false);
  ASSERT_TRUE(ui::WPutValue(kReadFrom, 4711));
  ASSERT_TRUE(ui::WPutValue(kReadTo, 4712));
  Read_Numor_Range();
  b.pump(600);
  const Detector_Window_State& s = Detector_State();
  EXPECT_TRUE(s.Numors_Loaded);
  EXPECT_EQ(s.Numors_Read, 2);
  EXPECT_EQ(s.Current_Frame, 2);
  const ui::Dialog* d = ui::modeless_dialog(kDialogDetector);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get_integer(kDisplayNumor).value_or(0), 4711);
  EXPECT_EQ(d->get_string(kTitleField).value_or(""), "Powder frames 4711");
  if (const char* wait = std::getenv("DETECTOR_GUI_WAIT")) b.pump(std::atoi(wait));
  Detector_Window_Leave();
  b.pump(300);
  EXPECT_EQ(ui::modeless_dialog(kDialogDetector), nullptr);
  b.close_main_window();
  b.pump(100);
}

}  // namespace
}  // namespace plot::views::detector::test
