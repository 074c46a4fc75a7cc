// The map display over the wxWidgets backend (needs an X server: label gui,
// run under xvfb-run; without a display the test skips itself): the main
// window shows the section that the canvas drew, pixel for pixel, as a
// screen capture by ImageMagick's import reads it back; the level dialog
// switches its unit on screen.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "densmap/window/densmap_window_dialogs.h"
#include "densmap/window/densmap_window_draw.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "test_densmap_window_support.h"

namespace {

using namespace densmap::window;
using namespace densmap_window_test;
namespace ui = platform::ui;
namespace gfx = platform::gfx;

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "densmap_window_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

class DisplayWindow : public Window_Folder_Test {};

TEST_F(DisplayWindow, MainWindowShowsTheCanvasRaster) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  platform::os::SpawnRunner spawn;
  platform::os::ScopedProcessRunner use_spawn(spawn);
  ui::WindowOpen({"Gdensmap Program", 640, 480, 0, 0});
  // The kit shows pictures in a picture window: the display's fills the main
  // window but for a thin text pane on top.
  const ui::SplitWindows split = ui::WindowSplit({ui::SplitOrientation::Stacked, 0.05f});
  Set_Display_Window(split.child);
  b.pump(400);
  const ui::WindowSize size = b.window_size(split.child);
  ASSERT_GT(size.width, 100);
  ASSERT_GT(size.height, 100);
  set_map(reference_density(), 24, 20, 16, {6, 6, 5}, {90, 90, 120});
  Density_Map_Data().Map_Title = "Window test map";
  Set_Display_Size(size.width, size.height);
  Enter_Map_Display();
  Display_Command(40036);
  b.pump(600);
  const gfx::Raster& shown = Screen_Bitmap();
  const ui::wx::ScreenRect at = b.screen_rect(split.child);
  const int sw = b.screen_info(ui::kScreenWidth), sh = b.screen_info(ui::kScreenHeight);
  const std::string capture = (fs::temp_directory_path() / ("gdensmap_capture_" + std::to_string(::getpid()) + ".rgb")).string();
  const platform::os::StartResult r =
      platform::os::start_program({"import", "-window", "root", "-depth", "8", "rgb:" + capture}, platform::os::Wait::ForExit);
  ASSERT_TRUE(r.started && r.exit_status == 0) << "import failed";
  std::ifstream in(capture, std::ios::binary);
  const std::vector<unsigned char> shot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(capture);
  ASSERT_EQ(shot.size(), static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 3u);
  int differ = 0, lit = 0;
  for (int y = 0; y < shown.height() && at.y + y < sh; ++y)
    for (int x = 0; x < shown.width() && at.x + x < sw; ++x) {
      const std::size_t i = (static_cast<std::size_t>(at.y + y) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(at.x + x)) * 3u;
      const gfx::Colour c = gfx::rgb(shot[i], shot[i + 1], shot[i + 2]);
      if (c != shown.at(x, y)) ++differ;
      if (c != gfx::kBlack) ++lit;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(lit, 1000) << "the contours are on the screen";
  Leave_Map_Display();
  Set_Display_Window(ui::kMainWindow);
  b.close_main_window();
  b.pump(100);
}

// Dialog 114 on screen: its spin, unit group and range grid stand in it; a
// click on "Sigma Values" refills the range from the dialog's own handler
// and OK, pressed on screen, keeps the sigma pair in density units.
TEST_F(DisplayWindow, LevelDialogOnScreenSwitchesTheUnit) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  ui::ResourceTable t;
  t.dialogs = Display_Dialog_Resources();
  ui::set_resources(t);
  ui::WindowOpen({"Gdensmap Program", 640, 480, 0, 0});
  const ui::SplitWindows split = ui::WindowSplit({ui::SplitOrientation::Stacked, 0.05f});
  Set_Display_Window(split.child);
  b.pump(300);
  set_map(reference_density(), 24, 20, 16, {6, 7, 8}, {90, 90, 90});
  auto& m = Density_Map_Data();
  m.Map_Sigma = 2.0f;
  const ui::WindowSize size = b.window_size(split.child);
  Set_Display_Size(size.width, size.height);
  Enter_Map_Display();
  const auto [lo, hi] = std::minmax_element(m.Extended_Map.begin(), m.Extended_Map.end());
  std::string shown_min, shown_max;
  int spin_width = 0, grid_width = 0, radio_width = 0;
  b.run_after(400, [&] {
    spin_width = b.control_rect(kLevelCount).width;
    grid_width = b.control_rect(kLevelRange).width;
    radio_width = b.control_rect(kLevelUnit).width;
    b.post_user_event(ui::UserEdit{kLevelUnit, 0, 0, 2});
    b.run_after(300, [&] {
      shown_min = b.control_text(kLevelRange, 1, 1);
      shown_max = b.control_text(kLevelRange, 1, 2);
      b.press_modeless_button(kLevelDialog, ui::kButtonOk);
    });
  });
  Display_Command(40047);
  EXPECT_GT(spin_width, 0);
  EXPECT_GT(grid_width, 0);
  EXPECT_GT(radio_width, 0);
  char expect_min[32], expect_max[32];
  std::snprintf(expect_min, sizeof expect_min, "%.4f", static_cast<double>(*lo) / 2.0);
  std::snprintf(expect_max, sizeof expect_max, "%.4f", static_cast<double>(*hi) / 2.0);
  EXPECT_NE(shown_min.find(expect_min), std::string::npos) << shown_min;
  EXPECT_NE(shown_max.find(expect_max), std::string::npos) << shown_max;
  const Map_Display_State_Type& d = Map_Display_State();
  EXPECT_TRUE(d.Sigma_Levels);
  EXPECT_TRUE(d.User_Level_Range);
  EXPECT_NEAR(d.Sigma_Level_Min, *lo, 1e-3);
  EXPECT_NEAR(d.Sigma_Level_Max, *hi, 1e-3);
  Leave_Map_Display();
  Set_Display_Window(ui::kMainWindow);
  b.close_main_window();
  b.pump(100);
}

}  // namespace
