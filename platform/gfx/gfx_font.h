// The canvas's vector font (the simplex Roman font of the Hershey set, as
// compiled in by scripts/platform/gfx_font_generate.py): per printable ASCII
// character its bearings and strokes in font units, y downwards, baseline at
// y = 9 and capitals reaching up to y = -12 (cap height 21 units).
#ifndef PLATFORM_GFX_FONT_H
#define PLATFORM_GFX_FONT_H

#include <cstdint>
#include <span>

namespace platform::gfx {

inline constexpr int kFontBaseline = 9;
inline constexpr int kFontCapTop = -12;
inline constexpr int kFontCapHeight = kFontBaseline - kFontCapTop;
inline constexpr std::int8_t kPenUp = -128;  // a point that lifts the pen

struct Glyph {
  std::int8_t left = 0;  // bearings: the glyph spans left..right around x = 0
  std::int8_t right = 0;
  std::uint16_t start = 0;  // first point in the point table
  std::uint16_t count = 0;
};

struct FontPoint {
  int x = 0;
  int y = 0;
};

// The glyph of a character: 32..126, the micro sign 0xB5 and the A with
// ring 0xC5 (single-byte text); any other character gets the blank's.
const Glyph& glyph_of(char c) noexcept;
// The points of a glyph; a point with x == kPenUp lifts the pen.
FontPoint glyph_point(const Glyph& g, int k) noexcept;
// Advance of a text in font units (sum of right - left).
int text_advance(std::span<const char> text) noexcept;

namespace detail {
extern const std::int8_t kSimplexPoints[][2];
extern const Glyph kSimplexGlyphs[95];
}  // namespace detail

}  // namespace platform::gfx

#endif
