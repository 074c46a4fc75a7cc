#include <gtest/gtest.h>
#include "platform/gfx/gfx_canvas.h"
TEST(GfxCanvas, Smoke) { platform::gfx::Raster r(4, 4); platform::gfx::Canvas c(r); c.line(0, 0, 1, 1); }
