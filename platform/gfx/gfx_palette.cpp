// The default palette and its entries.
#include "platform/gfx/gfx_palette.h"

namespace platform::gfx {
namespace {

// Builds the colours a palette starts with and guards access to its 256 entries. The constructor
// and restore_defaults both fill the table from default_entry, which computes each colour from the
// two constant tables here.
constexpr Colour kBasic[16] = {
    rgb(0, 0, 0),       rgb(255, 255, 255), rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(0, 0, 255),     rgb(0, 255, 255),
    rgb(255, 0, 255),   rgb(255, 255, 0),   rgb(128, 128, 128), rgb(192, 192, 192), rgb(128, 0, 0), rgb(0, 128, 0),
    rgb(0, 0, 128),     rgb(0, 128, 128),   rgb(128, 0, 128), rgb(128, 128, 0)};

// Full-brightness colour of each shade family.
constexpr int kFamilies[15][3] = {{255, 255, 255}, {255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {128, 255, 0},
                                  {0, 255, 0},     {0, 255, 128}, {0, 255, 255}, {0, 128, 255}, {0, 0, 255},
                                  {128, 0, 255},   {255, 0, 255}, {255, 0, 128}, {160, 96, 32}, {128, 128, 0}};

}  // namespace

Colour Palette::default_entry(int index) noexcept {
  if (index < 0 || index >= kPaletteSize) return kBlack;
  if (index < 16) return kBasic[index];
  const int family = (index - 16) / 16;
  // Shades start at 1, so no family contains black: index 16 gives 255 * 1 / 16 = 15 in each
  // channel, index 31 the full 255.
  const int shade = (index - 16) % 16 + 1;  // 1..16
  const int* c = kFamilies[family];
  return rgb(c[0] * shade / 16, c[1] * shade / 16, c[2] * shade / 16);
}

Palette::Palette() noexcept { restore_defaults(); }

void Palette::restore_defaults() noexcept {
  for (int i = 0; i < kPaletteSize; ++i) entries_[static_cast<std::size_t>(i)] = default_entry(i);
}

Colour Palette::entry(int index) const noexcept {
  if (index < 0 || index >= kPaletteSize) return kBlack;
  return entries_[static_cast<std::size_t>(index)];
}

bool Palette::define(int index, Colour colour) noexcept {
  if (index < 0 || index >= kPaletteSize) return false;
  // Only the low 24 bits are kept, so an entry compares equal to the same colour built by rgb().
  entries_[static_cast<std::size_t>(index)] = colour & 0xFFFFFFu;
  return true;
}

}  // namespace platform::gfx
