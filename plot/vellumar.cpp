// vellumar, the plotting program: the main window over the wxWidgets kit;
// the command line names a profile or pattern file and the window's size.
// The 3-D model window draws on a GL canvas of the kit when one is built in.
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "platform/os/os_args.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"
#include "plot/shell/shell_multi.h"
#include "plot/shell/shell_program.h"
#ifdef VELLUMAR_GL_CANVAS
#include "platform/gl/gl_wx_canvas.h"
#include "plot/views/model3d/model3d_window.h"
#endif

namespace {

platform::ui::wx::WxBackend* g_backend = nullptr;

#ifdef VELLUMAR_GL_CANVAS
std::unique_ptr<platform::gl::wx::CanvasContext> g_canvas;

// The model window's canvas: the GL canvas fills the model window itself,
// its paints draw the model and its mouse goes to the model's loop as
// messages of the model window.
platform::gl::Context* model_canvas(int window, int width, int height) {
  platform::gl::wx::CanvasSpec spec;
  spec.placement = platform::gl::wx::Placement::InWindow;
  spec.kit = g_backend;
  spec.window = window;
  spec.window_width = spec.width = width;
  spec.window_height = spec.height = height;
  spec.x = spec.y = 0;
  g_canvas = std::make_unique<platform::gl::wx::CanvasContext>(spec);
  if (!g_canvas->valid()) {
    std::fprintf(stderr, "vellumar: no OpenGL canvas (%s); the model is drawn off screen\n", g_canvas->error().c_str());
    g_canvas.reset();
    return nullptr;
  }
  g_canvas->on_paint([] { plot::views::model3d::Model3D_Render(); });
  g_canvas->on_mouse(window, [](const platform::ui::Message& m) {
    if (g_backend != nullptr) g_backend->queue_message(m);
  });
  // The window's close button ends the model's loop as its Exit does.
  g_canvas->on_close([window] {
    if (g_backend != nullptr) g_backend->queue_message(platform::ui::Message::close(window));
  });
  return g_canvas.get();
}

void release_model_canvas(int) { g_canvas.reset(); }
#endif

}  // namespace

int main(int argc, char** argv) try {
  platform::os::set_arguments(argc, argv);
  // The toolkit sees the program name only: the arguments are the program's.
  char* toolkit_argv[] = {argv[0], nullptr};
  if (!platform::ui::wx::start_toolkit(1, toolkit_argv)) {
    std::fputs("vellumar: the window toolkit cannot start (no display?)\n", stderr);
    return 1;
  }
  platform::ui::wx::WxBackend backend;
  g_backend = &backend;
  platform::ui::ScopedBackend use(backend);
#ifdef VELLUMAR_GL_CANVAS
  plot::shell::Set_Model_Canvas(&model_canvas, &release_model_canvas);
#endif
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = plot::shell::Plotting_Main(args);
#ifdef VELLUMAR_GL_CANVAS
  g_canvas.reset();
#endif
  g_backend = nullptr;
  return status;
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("vellumar");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("vellumar");
}
