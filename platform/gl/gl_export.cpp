// Off-screen render of a view and its export.
#include "platform/gl/gl_export.h"

#include <string>

#include "platform/gl/gl_context.h"

namespace platform::gl {

std::optional<gfx::Raster> render_view(int width, int height, const DrawView& draw, std::string* error) {
  Context* previous = current_context();
  std::optional<gfx::Raster> out;
  {
    OffscreenContext ctx(width, height);
    if (ctx.valid() && ctx.make_current()) {
      Scene s(ctx.backend());
      if (draw) draw(s);
      out = ctx.read_back();
    } else if (error != nullptr) {
      *error = ctx.error();
    }
  }
  // The off-screen context released itself when it went; the one current
  // before is made current again.
  if (previous != nullptr && previous != current_context()) previous->make_current();
  return out;
}

gfx::WriteOutcome export_view(gfx::PictureKind kind, std::string_view path, int width, int height,
                              const DrawView& draw) {
  std::string error;
  const std::optional<gfx::Raster> r = render_view(width, height, draw, &error);
  if (!r) return {false, "Cannot write file " + std::string(path) + ": " + error};
  return gfx::export_raster(kind, path, *r);
}

}  // namespace platform::gl
