// Palettes of 256 indexed colours. The default palette: entries 0..15 the
// basic colours (black, white, red, green, blue, cyan, magenta, yellow, then
// grey and the half-intensity forms), entries 16..255 fifteen families of
// sixteen shades each, darkest first (family f = (i - 16) / 16: grey, red,
// orange, yellow, lime, green, spring green, cyan, azure, blue, violet,
// magenta, rose, brown, olive). Programs redefine single entries.
#ifndef PLATFORM_GFX_PALETTE_H
#define PLATFORM_GFX_PALETTE_H

#include <array>

#include "platform/gfx/gfx_raster.h"

namespace platform::gfx {

inline constexpr int kPaletteSize = 256;

class Palette {
 public:
  Palette() noexcept;  // the default palette

  // The colour of an entry; black for an index outside 0..255.
  Colour entry(int index) const noexcept;
  // Redefines an entry; false (nothing changed) outside 0..255.
  bool define(int index, Colour colour) noexcept;
  // Back to the default palette.
  void restore_defaults() noexcept;
  static Colour default_entry(int index) noexcept;

  friend bool operator==(const Palette&, const Palette&) = default;

 private:
  std::array<Colour, kPaletteSize> entries_{};
};

}  // namespace platform::gfx

#endif
