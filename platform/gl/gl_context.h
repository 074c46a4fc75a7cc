// OpenGL contexts: one is current at a time (make_current selects it), the
// 3-D layer draws into it through a Backend, swap_buffers shows the frame
// drawn, and read_back gives the frame as an RGBA raster (rows top to
// bottom) for the PNG writer of platform/gfx. The off-screen form renders
// with OSMesa into memory and needs no display: tests and picture export.
#ifndef PLATFORM_GL_CONTEXT_H
#define PLATFORM_GL_CONTEXT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gfx_raster.h"
#include "platform/gl/gl_backend.h"

namespace platform::gl {

class Context {
 public:
  virtual ~Context() = default;
  // Makes this the current context; false when it cannot be.
  virtual bool make_current() = 0;
  virtual bool is_current() const noexcept = 0;
  // Stops being current (nothing when it is not). Making a context current
  // releases the one current before, so an off-screen and an on-screen
  // context can take turns in one program.
  virtual void release() = 0;
  // Ends the frame: the drawn frame becomes the shown one.
  virtual void swap_buffers() = 0;
  virtual int width() const noexcept = 0;
  virtual int height() const noexcept = 0;
  // The frame being drawn (after all drawing has finished), top row first.
  virtual gfx::Raster read_back() = 0;
  // The OpenGL backend of this context (calls go to it when it is current).
  virtual Backend& backend() = 0;

 protected:
  Context() = default;
  Context(const Context&) = default;
  Context& operator=(const Context&) = default;
};

// An OSMesa context over an RGBA buffer of width x height with a 24-bit
// depth buffer. The shown frame (front()) is the one read at the last
// swap_buffers. valid() is false when OSMesa cannot make the context; error()
// says why.
class OffscreenContext final : public Context {
 public:
  OffscreenContext(int width, int height);
  ~OffscreenContext() override;
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  bool valid() const noexcept { return valid_; }
  const std::string& error() const noexcept { return error_; }
  // A new size (the buffer is reallocated; the context stays current if it was).
  bool resize(int width, int height);

  bool make_current() override;
  bool is_current() const noexcept override;
  void release() override;
  void swap_buffers() override;
  int width() const noexcept override { return width_; }
  int height() const noexcept override { return height_; }
  gfx::Raster read_back() override;
  Backend& backend() override;
  const gfx::Raster& front() const noexcept { return front_; }

 private:
  void* context_ = nullptr;  // OSMesaContext
  std::vector<std::uint8_t> buffer_;
  int width_ = 0;
  int height_ = 0;
  bool valid_ = false;
  std::string error_;
  std::unique_ptr<OpenGlBackend> backend_;
  gfx::Raster front_;
};

// The current context (nullptr when none has been made current, or it is gone).
Context* current_context() noexcept;

namespace detail {
void set_current_context(Context* c) noexcept;
}

// Turns a bottom-up RGBA buffer of width x height into a raster.
gfx::Raster raster_from_bottom_up(const std::uint8_t* rgba, int width, int height);

}  // namespace platform::gl

#endif
