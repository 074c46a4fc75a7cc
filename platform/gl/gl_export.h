// Picture export of a 3-D view: the view is rendered off screen (OSMesa) at
// the picture's size and written as PNG, or as PostScript or SVG holding
// the rendered pixels; the context current before stays current after.
#ifndef PLATFORM_GL_EXPORT_H
#define PLATFORM_GL_EXPORT_H

#include <functional>
#include <optional>
#include <string_view>

#include "platform/gfx/gfx_hardcopy.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/gl/gl_scene.h"

namespace platform::gl {

using DrawView = std::function<void(Scene&)>;

// The view drawn by draw (which calls begin_frame with width and height)
// off screen; nullopt with a message when no off-screen context can be made.
std::optional<gfx::Raster> render_view(int width, int height, const DrawView& draw, std::string* error = nullptr);

gfx::WriteOutcome export_view(gfx::PictureKind kind, std::string_view path, int width, int height,
                              const DrawView& draw);

}  // namespace platform::gl

#endif
