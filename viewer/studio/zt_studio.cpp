// zt_studio, the 3-D structure viewer. One optional argument: a structure
// file (qvb or tvl). With a display the window runs on wxWidgets with the
// GL canvas as its drawing area; without one (or with ZT_STUDIO_HEADLESS
// set) the program runs over the headless kit with an off-screen drawing
// area, reads the file, draws it once and ends.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

#include "foundations/textio_units.h"
#include "platform/gl/gl_context.h"
#include "platform/os/os_args.h"
#include "platform/ui/ui_backend.h"
#include "viewer/studio/studio_window.h"
#ifdef ZT_STUDIO_WX
#include "platform/gl/gl_wx_canvas.h"
#include "platform/ui/ui_wx_backend.h"
#endif

namespace studio = zenthrop::viewer::studio;

namespace {

std::unique_ptr<platform::gl::Context> offscreen() {
  auto context = std::make_unique<platform::gl::OffscreenContext>(studio::kHeadlessWidth, studio::kHeadlessHeight);
  if (!context->valid()) {
    std::fprintf(stderr, "zt_studio: no off-screen drawing area: %s\n", context->error().c_str());
    return nullptr;
  }
  return context;
}

int run_headless(const char* argument) {
  if (!offscreen()) return 1;
  studio::Studio s(offscreen);
  return s.Main(argument);
}

}  // namespace

int main(int argc, char** argv) try {
  platform::os::set_arguments(argc, argv);
  const char* argument = argc > 1 ? argv[1] : "";
#ifdef ZT_STUDIO_WX
  if (std::getenv("ZT_STUDIO_HEADLESS") == nullptr && std::getenv("DISPLAY") != nullptr) {
    char* toolkit_argv[] = {argv[0], nullptr};
    if (platform::ui::wx::start_toolkit(1, toolkit_argv)) {
      platform::ui::wx::WxBackend backend;
      platform::ui::ScopedBackend use(backend);
      platform::gl::wx::CanvasContext* canvas = nullptr;
      // The GL canvas, in a window of its own beside the main window, once
      // it stands on the screen.
      auto make_canvas = [&canvas]() -> std::unique_ptr<platform::gl::Context> {
        platform::gl::wx::CanvasSpec spec;
        spec.placement = platform::gl::wx::Placement::ChildWindow;
        spec.title = "ZtStudio";
        spec.window_width = spec.width = studio::kHeadlessWidth;
        spec.window_height = spec.height = studio::kHeadlessHeight;
        auto c = std::make_unique<platform::gl::wx::CanvasContext>(spec);
        for (int i = 0; i < 100 && c->valid() && !c->make_current(); ++i) platform::gl::wx::serve_events(20);
        if (!c->valid() || !c->make_current()) {
          std::fprintf(stderr, "zt_studio: no GL canvas (%s); drawing off screen\n", c->error().c_str());
          return nullptr;
        }
        canvas = c.get();
        return c;
      };
      studio::Studio s(make_canvas);
      s.Start(argument);
      if (canvas != nullptr) {
        canvas->on_paint([&s] { s.Redraw(); });
        // The canvas's drags come to the program's loop as mouse messages.
        canvas->on_mouse(studio::kDrawingArea, [&backend](const platform::ui::Message& m) { backend.queue_message(m); });
      }
      return s.Run();
    }
  }
#endif
  return run_headless(argument);
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("zt_studio");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("zt_studio");
}
