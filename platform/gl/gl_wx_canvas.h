// The on-screen OpenGL context: wxWidgets' GL canvas as a field of a
// modeless dialog, filling a window of its own, or standing in for the
// drawing area of a window the kit already shows, with a double
// buffer and a 24-bit depth buffer. Drawing goes through backend() while
// the canvas is current; swap_buffers shows the frame; read_back reads the
// frame being drawn. The toolkit must be running (ui::wx::start_toolkit);
// its headers stay in gl_wx_canvas.cpp.
#ifndef PLATFORM_GL_WX_CANVAS_H
#define PLATFORM_GL_WX_CANVAS_H

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gl/gl_context.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"

namespace platform::gl::wx {

// DialogField: a field of a dialog of its own; ChildWindow: filling a frame
// of its own; InWindow: filling the drawing area of the kit's window
// `window` (the kit's other controls there are hidden while the canvas
// stands in and shown again after it), following its resizes.
enum class Placement { DialogField, ChildWindow, InWindow };

struct CanvasSpec {
  Placement placement = Placement::DialogField;
  std::string title = "3-D view";
  // The dialog's or window's client area; for InWindow, the client area the
  // kit's top-level window is given (0: left as the kit made it).
  int window_width = 420;
  int window_height = 340;
  // InWindow: the kit and the handle of its window.
  ui::wx::WxBackend* kit = nullptr;
  int window = 0;
  int x = 10;               // the field inside it (a child window's canvas fills it)
  int y = 10;
  int width = 400;
  int height = 320;
};

class CanvasContext final : public Context {
 public:
  explicit CanvasContext(const CanvasSpec& spec);
  ~CanvasContext() override;
  CanvasContext(const CanvasContext&) = delete;
  CanvasContext& operator=(const CanvasContext&) = delete;

  // False when the toolkit is not running or no GL visual is offered.
  bool valid() const noexcept;
  const std::string& error() const noexcept;

  bool make_current() override;
  bool is_current() const noexcept override;
  void release() override;
  void swap_buffers() override;
  int width() const noexcept override;
  int height() const noexcept override;
  gfx::Raster read_back() override;
  Backend& backend() override;

  // Called on every paint of the canvas, with the canvas current; the
  // handler draws and swaps.
  void on_paint(std::function<void()> draw);
  int paint_count() const noexcept;
  // Mouse presses, releases and drags (moves with a button held) on the
  // canvas, as the kit's mouse messages for the given window handle; the
  // mouse is captured from a press to its release. A wheel step is a press
  // of button 4 (away from the user) or 5 (towards).
  void on_mouse(int window, std::function<void(const ui::Message&)> handler);
  // InWindow in a top-level window of the kit: a close request of that
  // window (its close button) is held back and handed to the handler, so
  // the program closes it in its own time. Without a handler the window
  // closes as the kit has it.
  void on_close(std::function<void()> handler);
  // The canvas's client area on the screen.
  ui::wx::ScreenRect screen_rect() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Serves the toolkit's pending events for about the given time.
void serve_events(int milliseconds);

}  // namespace platform::gl::wx

#endif
