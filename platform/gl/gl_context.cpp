// The OSMesa context and the current-context record.
#include "platform/gl/gl_context.h"

#include <GL/osmesa.h>

namespace platform::gl {
namespace {

// Renders OpenGL through OSMesa into a memory buffer owned by the context object, and tracks in
// one unsynchronised global which context is current. Creating or resizing only allocates the
// pixels; make_current binds them to OSMesa and builds the backend on first use, so it must
// precede drawing. Frames leave through read_back, which flips the rows, and swap_buffers keeps
// such a copy as the front picture.
Context* g_current = nullptr;

void* osmesa_resolve(const char* name) { return reinterpret_cast<void*>(OSMesaGetProcAddress(name)); }

}  // namespace

Context* current_context() noexcept { return g_current; }

namespace detail {
void set_current_context(Context* c) noexcept { g_current = c; }
}  // namespace detail

gfx::Raster raster_from_bottom_up(const std::uint8_t* rgba, int width, int height) {
  gfx::Raster r(width, height);
  auto out = r.rgba();
  const std::size_t stride = static_cast<std::size_t>(width) * 4u;
  for (int y = 0; y < height; ++y) {
    // OpenGL's first row is the bottom one: with height 3, output row 0 copies source row 2.
    const std::uint8_t* src = rgba + static_cast<std::size_t>(height - 1 - y) * stride;
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * stride;
    for (std::size_t i = 0; i < stride; i += 4) {
      dst[i] = src[i];
      dst[i + 1] = src[i + 1];
      dst[i + 2] = src[i + 2];
      // Alpha is forced opaque, so blending leftovers in the buffer never reach the picture.
      dst[i + 3] = 255;
    }
  }
  return r;
}

OffscreenContext::OffscreenContext(int width, int height) {
  // Name and value pairs, ended by the single 0.
  const int attribs[] = {OSMESA_FORMAT,     OSMESA_RGBA, OSMESA_DEPTH_BITS, 24, OSMESA_STENCIL_BITS, 0,
                         OSMESA_ACCUM_BITS, 0,           OSMESA_PROFILE,    OSMESA_COMPAT_PROFILE, 0};
  context_ = OSMesaCreateContextAttribs(attribs, nullptr);
  if (context_ == nullptr) {
    error_ = "OSMesa cannot create an off-screen OpenGL context";
    return;
  }
  valid_ = resize(width, height);
}

OffscreenContext::~OffscreenContext() {
  // Must come first: it clears g_current, which would otherwise dangle.
  release();
  if (context_ != nullptr) OSMesaDestroyContext(static_cast<OSMesaContext>(context_));
}

bool OffscreenContext::resize(int width, int height) {
  if (context_ == nullptr) return false;
  // At the upper limit the buffer takes 16384 * 16384 * 4 bytes, which is 1 GiB.
  if (width < 1 || height < 1 || width > 16384 || height > 16384) {
    error_ = "an off-screen picture of " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels cannot be made";
    return false;
  }
  const bool was_current = g_current == this;
  width_ = width;
  height_ = height;
  buffer_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u, 0);
  front_ = gfx::Raster(width, height);
  // The assign may have moved the pixels, so OSMesa must be given the new address and size.
  if (was_current) return make_current();
  return true;
}

bool OffscreenContext::make_current() {
  if (context_ == nullptr || buffer_.empty()) return false;
  // The old context is released while g_current still names it, because release() here does
  // nothing otherwise.
  if (g_current != nullptr && g_current != this) g_current->release();
  if (!OSMesaMakeCurrent(static_cast<OSMesaContext>(context_), buffer_.data(), GL_UNSIGNED_BYTE, width_, height_)) {
    error_ = "OSMesa cannot make the off-screen context current";
    return false;
  }
  g_current = this;
  if (!backend_) {
    backend_ = std::make_unique<OpenGlBackend>(&osmesa_resolve);
    if (!backend_->valid()) {
      error_ = "OSMesa has no entry point " + backend_->missing();
      valid_ = false;
      return false;
    }
  }
  return true;
}

bool OffscreenContext::is_current() const noexcept { return g_current == this; }

void OffscreenContext::release() {
  if (g_current != this) return;
  OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
  g_current = nullptr;
}

Backend& OffscreenContext::backend() {
  if (!backend_) backend_ = std::make_unique<OpenGlBackend>(&osmesa_resolve);
  return *backend_;
}

gfx::Raster OffscreenContext::read_back() {
  // Pending drawing must reach the buffer before it is copied.
  if (g_current == this && backend_) backend_->finish();
  return raster_from_bottom_up(buffer_.data(), width_, height_);
}

void OffscreenContext::swap_buffers() { front_ = read_back(); }

}  // namespace platform::gl
