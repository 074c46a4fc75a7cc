// wxGLCanvas in a modeless dialog, a frame, or a window of the kit's;
// entry points through GLX.
#include "platform/gl/gl_wx_canvas.h"

#include <GL/glx.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/panel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <GL/gl.h>

namespace platform::gl::wx {
namespace {

// GLX hands back a generic function pointer, passed on here as a plain address for the caller to
// cast to the right signature. GLX addresses do not depend on a context, so the lookup needs none
// current.
void* glx_resolve(const char* name) {
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

// The canvas handlers reach this struct through a plain pointer, so its address must not change
// while they are bound.
struct CanvasContext::Impl {
  CanvasContext* owner = nullptr;
  // Null for a canvas placed in the kit's own window; the destructor uses that to choose between
  // destroying a whole window and restoring the host.
  wxTopLevelWindow* top = nullptr;  // the dialog or frame made for the canvas
  // The canvas, and for InWindow the kit's window it stands in and the
  // kit's controls hidden meanwhile: weak, as the kit may close its window
  // (and the canvas with it) first.
  wxWeakRef<wxGLCanvas> canvas;
  wxWeakRef<wxWindow> host;
  std::vector<wxWeakRef<wxWindow>> hidden;
  // Null after any failed construction, which is what valid() reports.
  std::unique_ptr<wxGLContext> context;
  std::unique_ptr<OpenGlBackend> backend;
  std::function<void()> draw;
  std::function<void(const ui::Message&)> mouse;
  // Shared with the host's close handler, which outlives the canvas.
  std::shared_ptr<std::function<void()>> close = std::make_shared<std::function<void()>>();
  int mouse_window = 0;
  // Counts paint events, including those where nothing could be drawn.
  int paints = 0;
  std::string error;
  using ReadPixels = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
  using ReadBuffer = void (*)(GLenum);
  using Finish = void (*)();
  ReadPixels read_pixels = nullptr;
  ReadBuffer read_buffer = nullptr;
  Finish finish = nullptr;
};

// On failure the constructor records an error and leaves the context null instead of throwing, so
// callers must check valid(). The display and host checks come before any window is made or
// changed, so those failures leave nothing to undo.
CanvasContext::CanvasContext(const CanvasSpec& spec) : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  if (wxTheApp == nullptr) {
    impl_->error = "the window toolkit is not running";
    return;
  }
  wxGLAttributes attrs;
  attrs.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
  if (!wxGLCanvas::IsDisplaySupported(attrs)) {
    impl_->error = "the display offers no OpenGL visual with a double buffer and a depth buffer";
    return;
  }
  wxWindow* parent = nullptr;
  wxPoint at(spec.x, spec.y);
  wxSize size(spec.width, spec.height);
  if (spec.placement == Placement::InWindow) {
    auto* host = spec.kit != nullptr ? static_cast<wxWindow*>(spec.kit->native_window(spec.window)) : nullptr;
    if (host == nullptr) {
      impl_->error = "the window toolkit has no window " + std::to_string(spec.window) + " for the canvas";
      return;
    }
    // Resizing comes before the client size is read below, so the canvas starts at the new size.
    // Both dimensions must be positive: 640 by 0 leaves the host as it is.
    if (host->IsTopLevel() && spec.window_width > 0 && spec.window_height > 0) {
      host->SetClientSize(spec.window_width, spec.window_height);
    }
    for (wxWindow* child : host->GetChildren()) {
      // Controls already hidden are not recorded, so the destructor will not reveal them later.
      // Top-level children are separate windows and do not cover the canvas. The loop runs before
      // the canvas exists, so the canvas cannot hide itself.
      if (child->IsTopLevel() || !child->IsShown()) continue;
      child->Hide();
      impl_->hidden.emplace_back(child);
    }
    impl_->host = host;
    parent = host;
    at = wxPoint(0, 0);
    size = host->GetClientSize();
  } else if (spec.placement == Placement::DialogField) {
    auto* d = new wxDialog(nullptr, wxID_ANY, wxString::FromUTF8(spec.title), wxDefaultPosition, wxDefaultSize,
                           wxDEFAULT_DIALOG_STYLE);
    d->SetClientSize(spec.window_width, spec.window_height);
    impl_->top = d;
    // A panel fills the dialog (a top-level window stretches its only
    // child); the canvas is a field of the panel at its own place and size.
    parent = new wxPanel(d, wxID_ANY);
  } else {
    auto* f = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(spec.title));
    f->SetClientSize(spec.window_width, spec.window_height);
    impl_->top = f;
    parent = f;
    // In a frame the canvas fills the client area, so the position and size given for a field are
    // ignored.
    at = wxPoint(0, 0);
    size = wxSize(spec.window_width, spec.window_height);
  }
  impl_->canvas = new wxGLCanvas(parent, attrs, wxID_ANY, at, size, wxFULL_REPAINT_ON_RESIZE);
  impl_->canvas->SetSize(at.x, at.y, size.GetWidth(), size.GetHeight());
  wxGLContextAttrs cattrs;
  // The compatibility profile keeps the matrix stack, display lists and begin/end calls, which a
  // core profile drops.
  cattrs.PlatformDefaults().CompatibilityProfile().EndList();
  impl_->context = std::make_unique<wxGLContext>(impl_->canvas, nullptr, &cattrs);
  if (!impl_->context->IsOK()) {
    impl_->error = "the toolkit cannot make an OpenGL context";
    // The canvas and its window stay; without a context make_current() fails, so paint events draw
    // nothing.
    impl_->context.reset();
  }
  Impl* impl = impl_.get();
  if (impl_->host) {
    // The canvas follows the window's client area; the handler stays with
    // the window and does nothing once the canvas is gone.
    wxWeakRef<wxGLCanvas> canvas = impl_->canvas;
    wxWindow* host = impl_->host;
    host->Bind(wxEVT_SIZE, [canvas, host](wxSizeEvent& e) {
      // Skipping lets the host's own size handling run as well.
      e.Skip();
      if (canvas) canvas->SetSize(wxRect(wxPoint(0, 0), host->GetClientSize()));
    });
    if (host->IsTopLevel()) {
      std::weak_ptr<std::function<void()>> close = impl_->close;
      host->Bind(wxEVT_CLOSE_WINDOW, [canvas, close](wxCloseEvent& e) {
        // The lock keeps the function object alive during the call, even if the handler destroys
        // this canvas context. A close that cannot be vetoed, or one with no handler set, goes on
        // to the window's normal handling.
        const std::shared_ptr<std::function<void()>> handler = close.lock();
        if (!canvas || !handler || !*handler || !e.CanVeto()) {
          e.Skip();
          return;
        }
        e.Veto();
        (*handler)();
      });
    }
  }
  impl_->canvas->Bind(wxEVT_PAINT, [impl](wxPaintEvent&) {
    // wxWidgets requires a paint DC in every paint handler, even when nothing is drawn.
    wxPaintDC dc(impl->canvas);
    ++impl->paints;
    if (impl->draw && impl->owner->make_current()) impl->draw();
  });
  // Swallowing the erase event stops the toolkit from clearing the canvas before each paint, which
  // would flicker.
  impl_->canvas->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  auto button_of = [](const wxMouseEvent& e) {
    // Buttons are numbered 1 left, 2 middle and 3 right; the wheel handler below adds 4 and 5.
    return e.GetButton() == wxMOUSE_BTN_RIGHT ? 3 : e.GetButton() == wxMOUSE_BTN_MIDDLE ? 2 : 1;
  };
  auto press = [impl, button_of](wxMouseEvent& e) {
    e.Skip();
    if (!impl->mouse) return;
    // Capture keeps motion and release events coming when a drag leaves the canvas. The test
    // matters when a second button goes down during a drag, as the mouse must not be captured
    // twice.
    if (!impl->canvas->HasCapture()) impl->canvas->CaptureMouse();
    impl->mouse(ui::Message::press(impl->mouse_window, button_of(e), e.GetX(), e.GetY()));
  };
  auto release = [impl, button_of](wxMouseEvent& e) {
    e.Skip();
    // Capture is dropped before the handler runs, and even if the handler was cleared during the
    // drag.
    if (impl->canvas->HasCapture()) impl->canvas->ReleaseMouse();
    if (impl->mouse) impl->mouse(ui::Message::release(impl->mouse_window, button_of(e), e.GetX(), e.GetY()));
  };
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN}) impl_->canvas->Bind(type, press);
  for (auto type : {wxEVT_LEFT_UP, wxEVT_MIDDLE_UP, wxEVT_RIGHT_UP}) impl_->canvas->Bind(type, release);
  impl_->canvas->Bind(wxEVT_MOTION, [impl](wxMouseEvent& e) {
    e.Skip();
    // Motion is reported while a button is held; plain hovering is not.
    if (impl->mouse && e.Dragging()) impl->mouse(ui::Message::move(impl->mouse_window, e.GetX(), e.GetY()));
  });
  impl_->canvas->Bind(wxEVT_MOUSEWHEEL, [impl](wxMouseEvent& e) {
    if (!impl->mouse || e.GetWheelRotation() == 0) return;
    // Each wheel event becomes one press, whatever its size, with no matching release: a rotation
    // of 240 gives a single button 4, and -120 a single button 5.
    impl->mouse(ui::Message::press(impl->mouse_window, e.GetWheelRotation() > 0 ? 4 : 5, e.GetX(), e.GetY()));
  });
  // A capture taken away (another window grabbed the mouse) ends the drag.
  impl_->canvas->Bind(wxEVT_MOUSE_CAPTURE_LOST, [impl](wxMouseCaptureLostEvent&) {
    // The event carries neither button nor position, so button 1 at (0, 0) is reported.
    if (impl->mouse) impl->mouse(ui::Message::release(impl->mouse_window, 1, 0, 0));
  });
  if (impl_->top != nullptr) {
    impl_->top->Show();
    impl_->top->Raise();
  } else {
    impl_->canvas->Show();
    impl_->canvas->Refresh(false);
  }
}

// The context is released before it is deleted, and deleted before its window goes. Destroying the
// dialog or frame takes the canvas with it; in a host window the canvas is removed alone and the
// controls hidden for it are shown again, if they still exist.
CanvasContext::~CanvasContext() {
  release();
  impl_->context.reset();
  if (impl_->top != nullptr) {
    impl_->top->Destroy();
    return;
  }
  if (impl_->canvas && impl_->canvas->HasCapture()) impl_->canvas->ReleaseMouse();
  if (impl_->canvas) impl_->canvas->Destroy();
  for (wxWeakRef<wxWindow>& w : impl_->hidden)
    if (w) w->Show();
}

bool CanvasContext::valid() const noexcept { return impl_->context != nullptr; }
const std::string& CanvasContext::error() const noexcept { return impl_->error; }

bool CanvasContext::make_current() {
  // A GLX context can be bound only to a window that is really on screen, so this fails until the
  // canvas is shown.
  if (!impl_->context || !impl_->canvas || !impl_->canvas->IsShownOnScreen()) return false;
  Context* before = current_context();
  // The previous holder lets go through its own release(), so its record is cleared too. If
  // SetCurrent then fails, no context is left current.
  if (before != nullptr && before != this) before->release();
  if (!impl_->canvas->SetCurrent(*impl_->context)) return false;
  gl::detail::set_current_context(this);
  if (!impl_->backend) {
    impl_->backend = std::make_unique<OpenGlBackend>(&glx_resolve);
    impl_->read_pixels = reinterpret_cast<Impl::ReadPixels>(glx_resolve("glReadPixels"));
    impl_->read_buffer = reinterpret_cast<Impl::ReadBuffer>(glx_resolve("glReadBuffer"));
    impl_->finish = reinterpret_cast<Impl::Finish>(glx_resolve("glFinish"));
    if (!impl_->backend->valid() || impl_->read_pixels == nullptr || impl_->read_buffer == nullptr) {
      impl_->error = "the OpenGL library has no entry point " + impl_->backend->missing();
      return false;
    }
  }
  return true;
}

bool CanvasContext::is_current() const noexcept { return current_context() == this; }

void CanvasContext::release() {
  // A context that is not current returns here, so it cannot unbind another one's.
  if (current_context() != this) return;
  // Really released, so that the next make_current is a real switch even
  // when the context would be the same again.
  if (Display* d = glXGetCurrentDisplay()) glXMakeCurrent(d, None, nullptr);
  gl::detail::set_current_context(nullptr);
}

void CanvasContext::swap_buffers() {
  if (impl_->canvas) impl_->canvas->SwapBuffers();
}

int CanvasContext::width() const noexcept {
  return !impl_->canvas ? 0 : impl_->canvas->GetClientSize().GetWidth();
}
int CanvasContext::height() const noexcept {
  return !impl_->canvas ? 0 : impl_->canvas->GetClientSize().GetHeight();
}

// Gives an empty raster when the canvas is gone, has no area or cannot be made current. Otherwise
// it leaves this context current.
gfx::Raster CanvasContext::read_back() {
  const int w = width();
  const int h = height();
  if (w < 1 || h < 1 || !make_current()) return {};
  // Four bytes a pixel, so a 3 by 2 canvas needs 24. Rows are then multiples of four bytes, which
  // fits OpenGL's default pack alignment without padding.
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
  impl_->finish();
  impl_->read_buffer(GL_BACK);
  impl_->read_pixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
  // OpenGL delivers the bottom row first.
  return raster_from_bottom_up(buf.data(), w, h);
}

Backend& CanvasContext::backend() {
  if (!impl_->backend) impl_->backend = std::make_unique<OpenGlBackend>(&glx_resolve);
  return *impl_->backend;
}

void CanvasContext::on_paint(std::function<void()> draw) {
  impl_->draw = std::move(draw);
  // This only queues a repaint; the function runs later, from the paint event.
  if (impl_->canvas) impl_->canvas->Refresh(false);
}

void CanvasContext::on_mouse(int window, std::function<void(const ui::Message&)> handler) {
  impl_->mouse_window = window;
  // An empty handler turns mouse reports off.
  impl_->mouse = std::move(handler);
}

// The new handler is written into the shared object, so the close handler already bound to the
// host sees it without rebinding.
void CanvasContext::on_close(std::function<void()> handler) { *impl_->close = std::move(handler); }

int CanvasContext::paint_count() const noexcept { return impl_->paints; }

ui::wx::ScreenRect CanvasContext::screen_rect() const {
  if (!impl_->canvas) return {};
  const wxPoint at = impl_->canvas->ClientToScreen(wxPoint(0, 0));
  const wxSize s = impl_->canvas->GetClientSize();
  return {at.x, at.y, s.GetWidth(), s.GetHeight()};
}

void serve_events(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // The body runs at least once, so even 0 milliseconds serves the waiting events. Given 12,
  // rounds start at about 0, 5 and 10, and the call returns at about 15, or later if a handler is
  // slow.
  do {
    if (wxTheApp != nullptr) {
      wxEventLoopBase* loop = wxEventLoopBase::GetActive();
      if (loop != nullptr) {
        while (loop->Pending()) loop->Dispatch();
        // Idle processing is where the toolkit does deferred work, such as deleting windows
        // already marked for destruction.
        loop->ProcessIdle();
      } else {
        // With no loop running the application pumps events itself; true makes a nested call
        // return quietly.
        wxTheApp->Yield(true);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
}

}  // namespace platform::gl::wx
