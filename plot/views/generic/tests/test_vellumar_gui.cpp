// Under a real X server (xvfb-run; CTest label gui): the wxWidgets backend
// opens the model window with a GL canvas filling it and the generic-graphics
// window, each closed again by its Exit command. Without a display the
// tests are skipped.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/gl/gl_wx_canvas.h"
#include "platform/ui/ui_wx_backend.h"
#include "plot/views/generic/generic_state.h"
#include "plot/views/generic/generic_window.h"
#include "plot/views/model3d/model3d_window.h"
#include "plot/views/model3d/tests/test_model3d_support.h"
#include "plot/views/views_state.h"

// Drives the model window and the generic-graphics window through their real message loops on a
// wxWidgets backend. Each test starts the toolkit or skips, opens a main window, posts its
// commands ahead and then enters the blocking main function. For the model window, hooks hand over
// a canvas kept in a global here, which the window must give back on closing.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace {

namespace ui = platform::ui;
namespace glwx = platform::gl::wx;
using namespace plot::views::model3d;
using plot::views::model3d::test::set_matrix;

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  // Static storage keeps the argument strings valid after this function returns.
  static char name[] = "vellumar_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

std::unique_ptr<glwx::CanvasContext> g_canvas;
int g_paints = 0;

platform::gl::Context* canvas_for(int, int width, int height) {
  glwx::CanvasSpec spec;
  spec.placement = glwx::Placement::ChildWindow;
  spec.title = "vellumar model";
  spec.window_width = spec.width = width;
  spec.window_height = spec.height = height;
  spec.x = spec.y = 0;
  g_canvas = std::make_unique<glwx::CanvasContext>(spec);
  // The null result makes Model3D_Main fall back to its offscreen context.
  if (!g_canvas->valid()) return nullptr;
  g_canvas->on_paint([] {
    Model3D_Render();
    ++g_paints;
  });
  return g_canvas.get();
}
void release_canvas(int) { g_canvas.reset(); }

TEST(VellumarGui, ModelWindowWithGlCanvasOpensAndCloses) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  ui::MainWindowSpec main;
  main.title = "vellumar";
  b.open_main_window(main, nullptr);
  set_matrix(20, 6);
  plot::views::Plot().Graph_Kind = "graph3dsurf";
  Model3D_Hooks hooks;
  hooks.context_for = &canvas_for;
  hooks.release_context = &release_canvas;
  Set_Model3D_Hooks(hooks);
  // Both commands are queued before Model3D_Main, which blocks until the exit command ends its
  // loop. The first selects render method 3, the second closes the window.
  b.post_command_after(kCmdWireframe + 3, 300);
  b.post_command_after(kCmdExit, 900);
  Model3D_Main();
  EXPECT_EQ(Model3D().window, 0);
  EXPECT_EQ(g_canvas, nullptr);
  // The object outlives the window, so its facets can still be counted here.
  EXPECT_GT(Model3D_Object().facet_count(), 0);
  // The hooks are global to the window code and would otherwise reach later tests.
  Set_Model3D_Hooks({});
}

TEST(VellumarGui, GenericWindowOpensAndCloses) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  ui::MainWindowSpec main;
  main.title = "vellumar";
  b.open_main_window(main, nullptr);
  b.post_command_after(plot::views::generic::kCmdExit, 600);
  plot::views::generic::Generic_Graphics_Main();
  EXPECT_EQ(plot::views::generic::Generic_State().window, 0);
}

}  // namespace
