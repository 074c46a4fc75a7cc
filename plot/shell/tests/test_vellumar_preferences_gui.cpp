// The preferences dialog of vellumar over the wxWidgets kit (label gui:
// under xvfb-run; skipped without a display): the Options command opens
// dialog 115 with its eight tabs on the page of the graph kind, Apply and
// Exit close it; every control the pages place stands in its cell of the
// page's grid; the Quick View window opens with its tool bar and its
// status bar of four parts and closes by the bar's close button.
// PLOT_VELLUMAR_HOLD_MS keeps the dialog up that long, for a screen capture.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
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
#include "plot/shell/shell_preferences_dialog.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_quick_view.h"
#include "plot/shell/shell_state.h"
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
  static char name[] = "plot_vellumar_preferences_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

TEST(VellumarPreferencesGui, DialogOpensWithItsTabsAppliesAndCloses) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  const fs::path old = fs::current_path();
  const fs::path root = fs::temp_directory_path() / ("vellumar_prefs_gui_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home" / ".zts");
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
  Reset_Preferences_Dialog();
  Reset_Shell_State();
  Reset_Program_State();
  Set_Default_Preferences();
  int status = -1;
  std::string message;
  Write_Preferences_File_To((root / "home" / ".zts" / "vlmar050.set").string(), status, message);
  ASSERT_EQ(status, 0) << message;
  Reset_Preferences();
  {
    ui::wx::WxBackend b;
    ui::ScopedBackend use(b);
    const char* hold = std::getenv("PLOT_VELLUMAR_HOLD_MS");
    const int wait = hold != nullptr ? std::atoi(hold) : 0;
    bool open = false, closed = false;
    int tabs = 0, tab = 0, placed = 0, in_cell = 0;
    bool frame_button_on_page = true;
    int t = 1500;
    b.post_command_after(40033, t);
    t += 800 + wait;
    b.run_after(t, [&] {
      open = ui::modeless_dialog(kDialogPreferences) != nullptr;
      if (const ui::Widget* w = ui::find_widget(kPreferencesTabs)) tabs = static_cast<int>(w->items.size());
      tab = Preferences_Tab();
      // Every control and menu the pages place stands in its cell there.
      for (int page : kPreferencesPages) {
        for (const ui::DialogResource& d : Preferences_Dialog_Resources()) {
          if (d.id != page) continue;
          for (const ui::Placement& p : d.places) {
            std::optional<ui::wx::WxBackend::PageCell> at = b.page_cell(kDialogPreferences, p.number);
            if (!at) at = b.page_cell(0, p.number);
            ++placed;
            if (at && *at == ui::wx::WxBackend::PageCell{page, p.row, p.column}) ++in_cell;
            else std::printf("not in its cell: %d on page %d\n", p.number, page);
          }
        }
      }
      frame_button_on_page = b.page_cell(kDialogPreferences, 1).has_value();
      // Apply with the values shown.
      b.press_modeless_button(kDialogPreferences, 1);
    });
    t += 500;
    b.run_after(t, [&] { b.press_modeless_button(kDialogPreferences, 2); });
    t += 500;
    b.run_after(t, [&] { closed = ui::modeless_dialog(kDialogPreferences) == nullptr; });
    // The Quick View window opens from the Plot menu and closes by its command.
    bool qv_open = false, qv_closed = false;
    b.post_command_after(40030, t + 200);
    t += 800 + wait;
    b.run_after(t, [&] { qv_open = Quick_View().Window > 0 && Quick_View_Open(); });
    // The folder with its one profile, drawn by a right click (full view):
    // the small plot with its scales and labels stays on screen while held.
    bool qv_scanned = false;
    t += 200;
    b.run_after(t, [&] {
      qv_scanned = Qv_Scan_Directory(root.string()) && Quick_View().Count() == 1;
      ihand_winqvprf(ui::Message::press(Quick_View().Window, 3, 10, 10));
    });
    // The window's own tool bar: next greyed with one file, the hand-over
    // enabled; its close button, clicked, closes the window.
    bool qv_bar = false, qv_next = true, qv_to_main = false, qv_clicked = false;
    // Its own status bar of four parts: the file with its temperature, the
    // position, and X= and Y= of a mouse move over the middle of the plot.
    int qv_status_parts = 0;
    std::string qv_file, qv_position, qv_x, qv_y;
    t += 300;
    b.run_after(t, [&] {
      const ui::WindowSize s = ui::window_size(Quick_View().Window);
      ihand_winqvprf(ui::Message::move(Quick_View().Window, s.width / 2, s.height / 2));
    });
    t += 500 + wait;
    b.run_after(t, [&] {
      qv_status_parts = b.window_status_parts(Quick_View().Window);
      qv_file = b.control_text(kQvStatusBar, 1);
      qv_position = b.control_text(kQvStatusBar, 2);
      qv_x = b.control_text(kQvStatusBar, 3);
      qv_y = b.control_text(kQvStatusBar, 4);
      qv_bar = ui::window_tool_bar(Quick_View().Window) == kQvToolBar &&
               b.control_text(kQvToolBar).find("40114 Close QuickView PRF window 16x16;") != std::string::npos;
      qv_next = b.tool_enabled(kQvNext);
      qv_to_main = b.tool_enabled(kQvToMain);
      qv_clicked = b.post_user_event({kQvToolBar, 0, 0, kQvClose});
    });
    t += 600;
    b.run_after(t, [&] { qv_closed = Quick_View().Window == 0 && !Quick_View_Open(); });
    b.post_command_after(40005, t + 300);
    const std::vector<std::string> args{"x.prf", "900", "560"};
    EXPECT_EQ(Plotting_Main(args), 0);
    EXPECT_TRUE(open);
    EXPECT_EQ(tabs, 8);
    EXPECT_GT(placed, 300);
    EXPECT_EQ(in_cell, placed);
    EXPECT_FALSE(frame_button_on_page);  // Apply stands below the pages
    EXPECT_EQ(kPreferencesPages[static_cast<std::size_t>(std::max(tab, 1) - 1)], 117);  // a PRF profile is shown
    EXPECT_TRUE(closed);
    EXPECT_TRUE(qv_open);
    EXPECT_TRUE(qv_scanned);
    EXPECT_TRUE(qv_bar);
    EXPECT_EQ(qv_status_parts, 4);
    EXPECT_EQ(qv_file.rfind(root.string(), 0), 0u) << qv_file;
    EXPECT_NE(qv_file.find("Temperature:"), std::string::npos) << qv_file;
    EXPECT_EQ(qv_position, "( 1 / 001 )");
    EXPECT_EQ(qv_x.rfind("X= ", 0), 0u) << qv_x;
    EXPECT_EQ(qv_y.rfind("Y= ", 0), 0u) << qv_y;
    EXPECT_FALSE(qv_next);
    EXPECT_TRUE(qv_to_main);
    EXPECT_TRUE(qv_clicked);
    EXPECT_TRUE(qv_closed);
    EXPECT_EQ(ui::find_widget(kQvToolBar), nullptr);
    EXPECT_EQ(ui::find_widget(kQvStatusBar), nullptr);
    for (const std::string& e : b.errors()) std::printf("kit: %s\n", e.c_str());
  }
  fs::current_path(old);
  ::setenv("HOME", saved_home.c_str(), 1);
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace plot::shell
