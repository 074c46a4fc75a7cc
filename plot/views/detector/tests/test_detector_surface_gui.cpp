// The surface view over the wxWidgets backend with an on-screen GL canvas
// (label gui, run under xvfb-run; without a display the test skips itself):
// the view renders the zone into the canvas, and the close of its window
// ends the view's loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/gl/gl_wx_canvas.h"
#include "platform/ui/ui_wx_backend.h"
#include "plot/views/detector/detector_surface.h"
#include "test_detector_support.h"

// Runs the detector surface view against a real wxWidgets window and GL canvas. The test fills a
// synthetic image, hands the view canvas_for as its source of GL contexts, and sets a timer before
// Plot_Detector_Surface, because that call only returns once its window has closed. The timer
// callback reads the canvas back and queues the close, and the checks follow after the loop. The
// canvas lives in g_canvas, shared by canvas_for, the callback and the test. The LeakSanitizer
// hook here leaves out leaks whose stack passes through libOSMesa.so.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace plot::views::detector::test {
namespace {

namespace gl = platform::gl;

bool surface_toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "plot_views_detector_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

std::unique_ptr<gl::wx::CanvasContext> g_canvas;
// Builds the canvas on the first call and hands out the same one afterwards, so later sizes have
// no effect. An invalid canvas gives nullptr but stays in g_canvas, where the test can still read
// its error text.
gl::Context* canvas_for(int, int width, int height) {
  if (!g_canvas) {
    gl::wx::CanvasSpec spec;
    spec.placement = gl::wx::Placement::ChildWindow;
    spec.title = "3D Plot";
    spec.window_width = spec.width = width;
    spec.window_height = spec.height = height;
    spec.x = spec.y = 0;
    g_canvas = std::make_unique<gl::wx::CanvasContext>(spec);
  }
  return g_canvas->valid() ? g_canvas.get() : nullptr;
}

TEST(DetectorSurfaceGui, OpensWithAGlCanvasAndCloses) {
  if (!surface_toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  ui::ConsoleBackend boxes;
  ui::ScopedMessageBackend use_boxes(boxes);
  ui::WindowOpen({"Vellumar", 900, 600, 0, 0});
  b.pump(200);
  Detector_Window_Open();
  Detector_Window_State& s = Detector_State();
  s.Detector_NX = s.Detector_NY = 64;
  Set_Pixel_Grid();
  // A ramp along the diagonal: pixel (1,1) gets 0 and pixel (64,64) gets 126 * 20 / 126 = 20.
  for (int j = 1; j <= 64; ++j)
    for (int i = 1; i <= 64; ++i)
      s.Detector_Image[static_cast<std::size_t>((j - 1) * 64 + i - 1)] = static_cast<float>(i + j - 2) * 20.0f / 126.0f;
  Plot().Win_Xmin = 1, Plot().Win_Xmax = 16, Plot().Win_Ymin = 1, Plot().Win_Ymax = 12;
  s.Surface_Window = b.open_child_window("3D Plot", 280);
  b.pump(300);
  Set_Surface_Context_Provider(&canvas_for);
  // Copied because Surface_Window is -1 by the time the view returns, while the callback needs the
  // real handle.
  const int window = s.Surface_Window;
  int wait = 600;
  if (const char* w = std::getenv("DETECTOR_GUI_WAIT")) wait = std::atoi(w);
  // Stays -1 unless the callback reaches a working canvas, which is what the check for at least 0
  // tells apart.
  long coloured = -1;
  b.run_after(wait, [&] {
    if (g_canvas && g_canvas->valid() && g_canvas->make_current()) {
      const platform::gfx::Raster r = g_canvas->read_back();
      coloured = 0;
      for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) coloured += r.at(x, y) != platform::gfx::kWhite;
    }
    b.queue_message(ui::Message::close(window));
  });
  Plot_Detector_Surface();
  ASSERT_TRUE(g_canvas && g_canvas->valid()) << (g_canvas ? g_canvas->error() : std::string("no canvas"));
  EXPECT_EQ(s.Surface_Window, -1);
  // Facets lie between pixels: 1 to 16 across gives 15 and 1 to 12 up gives 11, so 165.
  EXPECT_EQ(Surface_View().Facets_Drawn, 15 * 11);
  EXPECT_FLOAT_EQ(Surface_View().Distance, 60.0f);
  EXPECT_GE(coloured, 0);
  // Released while the backend b still exists; as a global it would otherwise outlive it.
  g_canvas.reset();
  Set_Surface_Context_Provider(nullptr);
  Detector_Window_Leave();
  b.pump(200);
  b.close_main_window();
  b.pump(100);
}

}  // namespace
}  // namespace plot::views::detector::test
