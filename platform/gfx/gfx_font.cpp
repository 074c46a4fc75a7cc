// Look-ups in the compiled-in font table.
#include "platform/gfx/gfx_font.h"

namespace platform::gfx {
namespace {

// The two single-byte characters of the pictures beyond ASCII, composed
// from the simplex glyphs: the micro sign (0xB5) is the "u" with its left
// stem carried down to the descender line, the A with ring (0xC5) the "A"
// with a ring of radius 2 above its apex. Their points follow the simplex
// table's in one numbering.
constexpr std::int8_t kExtraPoints[][2] = {
    // micro sign
    {-5, -5}, {-5, 16}, {-128, -128}, {-5, 5}, {-4, 8}, {-2, 9}, {1, 9}, {3, 8}, {6, 5}, {-128, -128}, {6, -5},
    {6, 9},
    // A with ring
    {0, -12}, {-8, 9}, {-128, -128}, {0, -12}, {8, 9}, {-128, -128}, {-5, 2}, {5, 2}, {-128, -128}, {-1, -17},
    {1, -17}, {2, -16}, {2, -14}, {1, -13}, {-1, -13}, {-2, -14}, {-2, -16}, {-1, -17}};
constexpr std::uint16_t kSimplexCount = 1187;
constexpr Glyph kMicro{-9, 10, kSimplexCount, 12};
constexpr Glyph kARing{-9, 9, kSimplexCount + 12, 18};

}  // namespace

const Glyph& glyph_of(char c) noexcept {
  const int code = static_cast<unsigned char>(c);
  if (code == 0xB5) return kMicro;
  if (code == 0xC5) return kARing;
  return detail::kSimplexGlyphs[code >= 32 && code <= 126 ? code - 32 : 0];
}

FontPoint glyph_point(const Glyph& g, int k) noexcept {
  const int at = g.start + k;
  const std::int8_t* p = at >= kSimplexCount ? kExtraPoints[at - kSimplexCount] : detail::kSimplexPoints[at];
  return {p[0], p[1]};
}

int text_advance(std::span<const char> text) noexcept {
  int sum = 0;
  for (char c : text) {
    const Glyph& g = glyph_of(c);
    sum += g.right - g.left;
  }
  return sum;
}

}  // namespace platform::gfx
