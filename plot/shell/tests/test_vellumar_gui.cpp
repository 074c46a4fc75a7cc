// The program vellumar over the wxWidgets kit (label gui: under xvfb-run;
// skipped without a display): started on a profile file it opens its
// window with the menus and the bars of the single kind, draws the profile
// into the plot child, and ends on the Exit command, writing the recent
// list. PLOT_VELLUMAR_HOLD_MS keeps the window up that long before Exit,
// for a screen capture.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_toolbars.h"
#include "plot/views/views_state.h"

namespace plot::shell {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace pt = plot::profile_tools;

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "plot_vellumar_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

TEST(VellumarGui, OpensAProfileShowsMenusAndBarsAndClosesOnExit) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  const fs::path old = fs::current_path();
  const fs::path root = fs::temp_directory_path() / ("vellumar_gui_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home");
  fs::copy_file(fs::path(PLOT_PROFILE_FIXTURES) / "py_columns_p3.prf", root / "x.prf");
  const char* old_home = std::getenv("HOME");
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
  // A preferences file, so that no modal box waits at start.
  Set_Default_Preferences();
  Preferences().Main_Width = 900;
  Preferences().Main_Height = 560;
  int status = -1;
  std::string message;
  fs::create_directories(root / "home" / ".zts");
  Write_Preferences_File_To((root / "home" / ".zts" / "vlmar050.set").string(), status, message);
  ASSERT_EQ(status, 0) << message;
  Reset_Preferences();
  {
    ui::wx::WxBackend b;
    ui::ScopedBackend use(b);
    const char* hold = std::getenv("PLOT_VELLUMAR_HOLD_MS");
    const int wait = hold != nullptr ? std::atoi(hold) : 0;
    int parts = -1, picture_width = -1, picture_height = -1, paints = -1;
    bool main_open = false;
    b.run_after(1500 + wait, [&] {
      parts = b.status_parts();
      const ui::wx::ScreenRect r = b.screen_rect(Program().Window.picture);
      picture_width = r.width;
      picture_height = r.height;
      paints = b.paint_count(Program().Window.picture);
      main_open = b.main_window_open();
    });
    b.post_command_after(40005, 2000 + wait);
    const std::vector<std::string> args{"x.prf", "900", "560"};
    EXPECT_EQ(Plotting_Main(args), 0);
    EXPECT_TRUE(main_open);
    EXPECT_EQ(parts, kStatusParts);
    EXPECT_GT(picture_width, 0);
    EXPECT_GT(picture_height, 0);
    EXPECT_GE(paints, 1);
    EXPECT_FALSE(b.main_window_open());
    for (const std::string& e : b.errors()) std::printf("kit: %s\n", e.c_str());
  }
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1);
  EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), "single");
  EXPECT_EQ(Shell().Toolbar_First, kToolbarSingle);
  EXPECT_EQ(Shell().Toolbar_Fourth, kToolbarProfile);
  std::ifstream list(root / "vellumar.mlf");
  std::string first;
  std::getline(list, first);
  EXPECT_EQ(first, "x.prf");
  fs::current_path(old);
  ::setenv("HOME", saved_home.c_str(), 1);
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace plot::shell
