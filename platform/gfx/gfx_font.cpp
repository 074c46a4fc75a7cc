// Look-ups in the compiled-in font table.
#include "platform/gfx/gfx_font.h"

namespace platform::gfx {

const Glyph& glyph_of(char c) noexcept {
  const int code = static_cast<unsigned char>(c);
  return detail::kSimplexGlyphs[code >= 32 && code <= 126 ? code - 32 : 0];
}

FontPoint glyph_point(const Glyph& g, int k) noexcept {
  const std::int8_t* p = detail::kSimplexPoints[g.start + k];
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
