// The multi-pattern commands of vellumar over the wxWidgets kit (label gui:
// under xvfb-run; skipped without a display): with six profiles loaded the
// Plot menu draws the 3-D graph, the contour map and the 3-D surface into
// the main window, turns the 3-D graph with a drag, opens the 3-D model
// window on a GL canvas and the generic-graphics window, and each window
// closes on its Exit command with the main window's menu back.
// PLOT_VELLUMAR_HOLD_MS keeps each window up that much longer, for a
// screen capture.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/gl/gl_wx_canvas.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_multi.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/views/contour/contour_data.h"
#include "plot/views/generic/generic_state.h"
#include "plot/views/generic/generic_window.h"
#include "plot/views/model3d/model3d.h"
#include "plot/views/model3d/model3d_window.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace plot::shell {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace pt = plot::profile_tools;
namespace glwx = platform::gl::wx;

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "plot_vellumar_multi_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

int hold_ms() {
  const char* hold = std::getenv("PLOT_VELLUMAR_HOLD_MS");
  return hold != nullptr ? std::atoi(hold) : 0;
}

ui::wx::WxBackend* g_backend = nullptr;
std::unique_ptr<glwx::CanvasContext> g_canvas;
int g_paints = 0;

platform::gl::Context* canvas_for(int window, int width, int height) {
  glwx::CanvasSpec spec;
  spec.placement = glwx::Placement::InWindow;
  spec.kit = g_backend;
  spec.window = window;
  spec.window_width = spec.width = width;
  spec.window_height = spec.height = height;
  spec.x = spec.y = 0;
  g_canvas = std::make_unique<glwx::CanvasContext>(spec);
  if (!g_canvas->valid()) {
    g_canvas.reset();
    return nullptr;
  }
  g_canvas->on_paint([] {
    views::model3d::Model3D_Render();
    ++g_paints;
  });
  g_canvas->on_mouse(window, [](const ui::Message& m) {
    if (g_backend != nullptr) g_backend->queue_message(m);
  });
  return g_canvas.get();
}
void release_canvas(int) { g_canvas.reset(); }

void load_profiles(int n) {
  for (int j = 1; j <= n; ++j) {
    const int slot = pt::Append_Profile_Slot();
    auto& m = pt::Profile_Table().Mono(slot);
    m.Npts = 200;
    m.X.resize(200);
    m.Y.resize(200);
    for (int i = 0; i < 200; ++i) {
      const float d = static_cast<float>(i) - 40.0f - 20.0f * static_cast<float>(j);
      m.X[static_cast<std::size_t>(i)] = 10.0f + 0.25f * static_cast<float>(i);
      m.Y[static_cast<std::size_t>(i)] = 10.0f + 100.0f * std::exp(-d * d / 50.0f);
    }
    m.X_Allocated = m.Y_Allocated = true;
    m.X_Min = m.X.front();
    m.X_Max = m.X.back();
    m.Y_Min = 10.0f;
    m.Y_Max = 110.0f;
    m.Scattering_Variable = "2theta";
    pt::Profile_Table().Prf(slot).Kind = "DATA";
    pt::Profile_Table().Prf(slot).Filename = "p" + std::to_string(j) + ".dat";
  }
  views::Set_Xspace("2theta");
  Set_Graph_Multi();
  views::Plot_ReMake();
}

TEST(VellumarMultiGui, PlotMenuGraphsModelAndGenericWindows) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  const fs::path old = fs::current_path();
  const fs::path root = fs::temp_directory_path() / ("vellumar_multi_gui_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home");
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home ? old_home : "";
  ::setenv("HOME", (root / "home").c_str(), 1);
  fs::current_path(root);
  ui::Reset_Widgets();
  ui::Reset_Dialogs();
  ui::Reset_Resources();
  platform::gfx::Reset_Graphics();
  pt::Reset_Profile_Table();
  views::Reset_Plot_State();
  Reset_Preferences();
  Reset_Shell_State();
  Reset_Program_State();
  views::model3d::Reset_Model3D();
  views::generic::Reset_Generic_Graphics();
  {
    ui::wx::WxBackend b;
    g_backend = &b;
    ui::ScopedBackend use(b);
    Set_Model_Canvas(&canvas_for, &release_canvas);
    Reset_Multi_State();
    ASSERT_TRUE(init_configure());
    Install_Shell_Switches();
    Install_Program_Resources();
    Program().Window = Open_Plot_Window(1000, 700);
    load_profiles(6);
    const int wait = hold_ms();
    const int picture = Program().Window.picture;

    // The three graphs of the main window, each painted on screen.
    const int kinds[] = {kCmdGraph3D, kCmdGraph2DContour, kCmdGraph3DSurface};
    const char* names[] = {"graph3d", "graph2dcontour", "graph3dsurf"};
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(names[k]);
      const int before = b.paint_count(picture);
      ihand_winroot(ui::Message::menu(kinds[k]));
      EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), names[k]);
      b.pump(300 + wait);
      EXPECT_GT(b.paint_count(picture), before);
    }
    // Turning the surface: a drag to the right and up.
    ihand_winroot(ui::Message::press(picture, 1, 400, 300));
    for (int s = 1; s <= 5; ++s) ihand_winroot(ui::Message::move(picture, 400 + 4 * s, 300 - 3 * s));
    ihand_winroot(ui::Message::release(picture, 1, 420, 285));
    EXPECT_EQ(views::Plot().View_Rotation, 5.0f);
    EXPECT_EQ(views::Plot().View_Elevation, 27.0f);
    b.pump(200 + wait);

    // The model window on its GL canvas, closed by its Exit command.
    b.post_command_after(views::model3d::kCmdWireframe + 3, 400);
    b.post_command_after(views::model3d::kCmdExit, 1200 + wait);
    ihand_winroot(ui::Message::menu(kCmdModel3D));
    EXPECT_EQ(views::model3d::Model3D().window, 0);
    EXPECT_EQ(g_canvas, nullptr);
    EXPECT_GE(g_paints, 1);
    EXPECT_GT(views::model3d::Model3D_Object().facet_count(), 0);
    EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), "graph3dsurf");

    // The generic-graphics window with its title screen, closed by Exit.
    b.post_command_after(views::generic::kCmdExit, 900 + wait);
    ihand_winroot(ui::Message::menu(kCmdGenericGraphics));
    EXPECT_EQ(views::generic::Generic_State().window, 0);
    // The main window has its own menu again: its commands are delivered.
    b.post_command_after(kCmdGraph2DContour, 200);
    bool delivered = false;
    for (int tries = 0; tries < 20 && !delivered; ++tries) {
      const ui::Message m = ui::wait_message();
      if (m.type == ui::MessageType::MenuSelect && m.value == kCmdGraph2DContour) {
        delivered = true;
        ihand_winroot(m);
      }
    }
    EXPECT_TRUE(delivered);
    EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), "graph2dcontour");
    b.pump(200 + wait);
    for (const std::string& e : b.errors()) std::printf("kit: %s\n", e.c_str());
    b.close_main_window();
    Set_Model_Canvas(nullptr, nullptr);
    Reset_Multi_State();
    g_backend = nullptr;
  }
  fs::current_path(old);
  ::setenv("HOME", saved_home.c_str(), 1);
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace plot::shell
