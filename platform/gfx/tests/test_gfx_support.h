// Test support of the gfx module: the reset of the kit's pictures, surfaces
// and settings (with the ui state beneath them), and helpers that turn
// rasters into text pictures for golden comparisons.
#ifndef PLATFORM_GFX_TESTS_TEST_GFX_SUPPORT_H
#define PLATFORM_GFX_TESTS_TEST_GFX_SUPPORT_H

#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "testing/test_support_resets.h"

namespace platform::gfx::test {

inline void Reset_Gfx_State() {
  Reset_Graphics();
  ui::Reset_Backend();
  ui::Reset_Dialogs();
  ui::Reset_Resources();
}

inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Gfx_State);

// '.' white, '#' black, 'R' red, 'B' blue, 'G' dark green, 'C' cyan.
inline std::string picture(const Raster& r) {
  const std::vector<std::pair<Colour, char>> key = {
      {kWhite, '.'}, {kBlack, '#'}, {kRed, 'R'}, {kBlue, 'B'}, {kDarkGreen, 'G'}, {rgb(0, 255, 255), 'C'}};
  return r.to_text(key);
}

// A canvas whose units are the raster's pixels: x = column, y = row.
inline void pixel_units(Canvas& c, const Raster& r) {
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  c.set_units({0.0, static_cast<double>(r.height() - 1), static_cast<double>(r.width() - 1), 0.0});
}

}  // namespace platform::gfx::test

#endif
