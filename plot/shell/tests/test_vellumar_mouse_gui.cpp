// The mouse tools and the Profiles dialogs of vellumar over the wxWidgets
// kit (label gui: under xvfb-run; skipped without a display): a rubber band
// dragged over the plot zooms, the offset dialog opens and is cancelled, the
// player opens, steps and closes with the shown flags restored.
// PLOT_VELLUMAR_HOLD_MS keeps each stage up that long, for a screen capture.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_mouse.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_profile_dialogs.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"

namespace plot::shell {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace pt = plot::profile_tools;

// A missing DISPLAY returns false before any toolkit call, and the test then skips. The
// environment is set first because the toolkit reads it at start, and the static argv outlives
// this call.
bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "plot_vellumar_mouse_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

// The whole scenario is scheduled on timers before Plotting_Main, which blocks in the message loop
// until the exit command. Without a hold the press comes at 1500 ms, the release at 2000, the
// offset dialog is checked at 3100, the player at 4100, and the exit is sent at 5000. A hold of
// 3000 is added three times and moves the exit to 14000.
TEST(VellumarMouseGui, BandZoomsAndTheOffsetDialogAndPlayerOpenAndClose) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  const fs::path old = fs::current_path();
  const fs::path root = fs::temp_directory_path() / ("vellumar_mouse_gui_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home" / ".zts");
  fs::copy_file(fs::path(PLOT_PROFILE_FIXTURES) / "py_columns_p3.prf", root / "x.prf");
  const char* old_home = std::getenv("HOME");
  // The value is copied because setenv may invalidate the pointer getenv gave.
  const std::string saved_home = old_home ? old_home : "";
  ::setenv("HOME", (root / "home").c_str(), 1);
  fs::current_path(root);
  ui::Reset_Widgets();
  platform::gfx::Reset_Graphics();
  pt::Reset_Profile_Table();
  views::Reset_Plot_State();
  Reset_Preferences();
  Reset_Shell_State();
  Reset_Program_State();
  Set_Default_Preferences();
  Preferences().Main_Width = 900;
  Preferences().Main_Height = 560;
  // Starting at -1 makes a status that was never set fail the check below.
  int status = -1;
  std::string message;
  Write_Preferences_File_To((root / "home" / ".zts" / "vlmar050.set").string(), status, message);
  ASSERT_EQ(status, 0) << message;
  // The values now live in the file under the temporary HOME, and the copy in memory is cleared
  // before the program starts.
  Reset_Preferences();
  {
    // The inner block destroys the backend before the directory and HOME are put back.
    ui::wx::WxBackend b;
    ui::ScopedBackend use(b);
    const char* hold = std::getenv("PLOT_VELLUMAR_HOLD_MS");
    const int wait = hold != nullptr ? std::atoi(hold) : 0;
    float width_before = 0.0f, width_after = 0.0f;
    bool offset_open = false, player_open = false;
    int mode_after_cancel = -1;
    int t = 1500;
    // Stage 1: a band from a quarter to the middle of the picture, held.
    b.run_after(t, [&] {
      // The window is looked up inside the callback, since it does not exist until Plotting_Main
      // has opened it.
      const int w = Program().Window.picture;
      const ui::WindowSize s = ui::window_size(w);
      width_before = views::Plot().Win_Xmax - views::Plot().Win_Xmin;
      b.queue_message(ui::Message::press(w, 1, s.width / 3, s.height / 3));
      // The ten moves end a third of the width and a quarter of the height away from the press. In
      // a picture 900 wide the band runs from x = 300 to x = 600.
      for (int k = 1; k <= 10; ++k)
        b.queue_message(ui::Message::move(w, s.width / 3 + k * s.width / 30, s.height / 3 + k * s.height / 40));
    });
    t += 500 + wait;
    b.run_after(t, [&] {
      const int w = Program().Window.picture;
      const ui::WindowSize s = ui::window_size(w);
      // This is the same point as the last move, so the band does not change on release.
      b.queue_message(ui::Message::release(w, 1, s.width / 3 + s.width / 3, s.height / 3 + s.height / 4));
    });
    t += 500;
    // The range is read in a later callback, to give the loop time to handle the queued release.
    b.run_after(t, [&] { width_after = views::Plot().Win_Xmax - views::Plot().Win_Xmin; });
    // Stage 2: the offset dialog, held, then cancelled.
    b.post_command_after(40149, t + 100);
    t += 600 + wait;
    b.run_after(t, [&] {
      // A null result means the dialog is not open. The command was posted 500 ms earlier, plus
      // the hold.
      offset_open = ui::modeless_dialog(kDialogOffset) != nullptr;
      b.press_modeless_button(kDialogOffset, ui::kButtonCancel);
    });
    t += 400;
    b.run_after(t, [&] { mode_after_cancel = Shell().MoveMode; });
    // Stage 3: the player, one step, held, then closed.
    b.post_command_after(40158, t + 100);
    t += 600;
    b.run_after(t, [&] {
      player_open = ui::modeless_dialog(kDialogPlayer) != nullptr;
      b.press_modeless_button(kDialogPlayer, 1354);
    });
    t += 400 + wait;
    b.run_after(t, [&] { b.press_modeless_button(kDialogPlayer, 1351); });
    // This ends the message loop; without it Plotting_Main would not return and the checks below
    // would not be reached.
    b.post_command_after(40005, t + 500);
    const std::vector<std::string> args{"x.prf", "900", "560"};
    EXPECT_EQ(Plotting_Main(args), 0);
    EXPECT_GT(width_before, 0.0f);
    // A callback that never ran leaves 0, which would pass the upper limit below, so both widths
    // are checked to be positive first.
    EXPECT_GT(width_after, 0.0f);
    // The band covers a third of the picture's width, so a range of 90 has to end below 45.
    EXPECT_LT(width_after, 0.5f * width_before);
    EXPECT_TRUE(offset_open);
    // The initial -1 shows that the callback ran; 0 is the mode expected once the dialog is
    // cancelled.
    EXPECT_EQ(mode_after_cancel, 0);
    EXPECT_TRUE(player_open);
    EXPECT_FALSE(Player().open);
    EXPECT_TRUE(views::Plot().Profile_Shown[1]);
    // Kit errors are only printed here and do not fail the test.
    for (const std::string& e : b.errors()) std::printf("kit: %s\n", e.c_str());
  }
  fs::current_path(old);
  ::setenv("HOME", saved_home.c_str(), 1);
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace plot::shell
