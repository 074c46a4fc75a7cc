// The main window of the plotting program on the wxWidgets kit (label gui:
// under xvfb-run; skipped without a display): it opens with its bars, the
// plot child is painted with the title screen and then with a profile's
// graph, and the kit records no failure. PLOT_SHELL_WX_HOLD_TITLE_MS and
// PLOT_SHELL_WX_HOLD_MS keep the window up that long on the title screen
// and at the end, for a screen capture.
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_toolbars.h"
#include "plot/shell/shell_window.h"
#include "plot/views/views_dialogs.h"
#include "plot/views/views_state.h"

namespace plot::shell {
namespace {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "plot_shell_wx_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

void add_pattern(int k) {
  const int s = pt::Append_Profile_Slot();
  auto& m = pt::Profile_Table().Mono(s);
  for (int i = 0; i < 4000; ++i) {
    const float x = 10.0f + 0.025f * static_cast<float>(i);
    float y = 150.0f + 30.0f * static_cast<float>(k);
    for (int p = 0; p < 9; ++p) {
      const float c = 18.0f + 9.0f * static_cast<float>(p);
      y += 1500.0f / static_cast<float>(1 + p) * std::exp(-(x - c) * (x - c) / 0.08f);
    }
    m.X.push_back(x);
    m.Y.push_back(y + static_cast<float>((i * 7) % 23));
  }
  m.Npts = 4000;
  m.X_Min = m.X.front();
  m.X_Max = m.X.back();
  m.Y_Min = 150.0f + 30.0f * static_cast<float>(k);
  m.Y_Max = 1650.0f + 30.0f * static_cast<float>(k) + 23.0f;
  m.Scattering_Variable = "2theta";
  m.Title = "Silicon standard CELL: 5.431 5.431 5.431";
  auto& prf = pt::Profile_Table().Prf(s);
  prf.Kind = "RAW";
  prf.Filename = "silicon_" + std::to_string(k + 1) + ".dat";
}

TEST(PlotShellWx, MainWindowShowsBarsTitleScreenAndGraph) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::Reset_Widgets();
  pt::Reset_Profile_Table();
  views::Reset_Plot_State();
  Reset_Shell_State();
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  const Plot_Window w = Open_Plot_Window(1100, 760);
  ASSERT_TRUE(w.error.empty()) << w.error;
  b.pump(400);
  if (const char* hold = std::getenv("PLOT_SHELL_WX_HOLD_TITLE_MS")) b.pump(std::atoi(hold));
  EXPECT_GT(b.paint_count(w.picture), 0);
  const ui::WindowSize size = ui::window_size(w.picture);
  EXPECT_GT(size.width, 600);
  EXPECT_GT(size.height, 400);
  for (int k = 0; k < 3; ++k) add_pattern(k);
  const int painted = b.paint_count(w.picture);
  views::Plot_ReMake();
  Show_Plot_Messages(w);
  b.pump(400);
  EXPECT_GT(b.paint_count(w.picture), painted);
  EXPECT_EQ(Shown_Toolbars().first, kToolbarMulti);
  EXPECT_EQ(Shown_Toolbars().fourth, kToolbarProfile);
  for (const std::string& e : b.errors()) {
    // Without the program's menu the menu states have nowhere to go.
    EXPECT_NE(e.find("WMenuSetState"), std::string::npos) << e;
  }
  if (const char* hold = std::getenv("PLOT_SHELL_WX_HOLD_MS")) b.pump(std::atoi(hold));
  ui::Reset_Widgets();
}

// The two dialogs of the output commands as the kit builds them (shown
// modeless here: a test never waits in a native modal dialog).
TEST(PlotShellWx, OutputDialogsAreBuiltByTheKit) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::ResourceTable table;
  table.dialogs = views::Views_Dialog_Resources("LINU");
  ui::set_resources(table);
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  ui::WindowOpen({"dialogs", 400, 300, 0, 0});
  for (int id : {views::kDialogGraphicFormat, views::kDialogHardCopyOptions}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(ui::show_modeless_dialog(id));
    b.pump(300);
    if (const char* hold = std::getenv("PLOT_SHELL_WX_HOLD_DIALOG_MS")) b.pump(std::atoi(hold));
    EXPECT_TRUE(b.press_modeless_button(id, ui::kButtonOk));
    EXPECT_TRUE(ui::close_modeless_dialog(id));
    b.pump(100);
  }
  EXPECT_TRUE(b.errors().empty());
  ui::Reset_Services();
  ui::Reset_Resources();
}

}  // namespace
}  // namespace plot::shell
