// The preferences' text font and style choices as the graphics kit's font
// codes, style bits and canvas faces (shared by the 2-D graph and Quick View).
#pragma once

#include <algorithm>
#include <array>

#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_kit.h"

namespace plot::views {

// The font choice 1..4 (Courier, Helvetica/Arial, Times Roman, Symbol) as
// the kit's font code 101..104; a choice outside the range is taken as the
// nearer end.
constexpr int Font_Code(int choice) noexcept { return platform::gfx::kFontCourier - 1 + std::clamp(choice, 1, 4); }

// The style choice 1..9 as the kit's style bits (plain, bold, italic,
// underline, opaque, bold italic, bold italic underline, italic underline,
// bold underline: 0, 1, 2, 4, 8, 3, 7, 6, 5); a choice outside the range
// is taken as the nearer end.
constexpr int Style_Code(int choice) noexcept {
  constexpr std::array<int, 9> kStyles{0, 1, 2, 4, 8, 3, 7, 6, 5};
  return kStyles[static_cast<std::size_t>(std::clamp(choice, 1, 9) - 1)];
}

// The canvas face of a font choice (the kit's codes 101..104 in order).
constexpr platform::gfx::Typeface Typeface_Of(int choice) noexcept {
  return static_cast<platform::gfx::Typeface>(Font_Code(choice) - platform::gfx::kFontCourier);
}

// The face and style every text goes back to after drawing in a chosen one.
inline constexpr platform::gfx::Typeface kDefaultTypeface = platform::gfx::Typeface::Helvetica;
inline constexpr int kDefaultTextStyle = 0;

}  // namespace plot::views
