// The 256-entry palette: the default entries as documented, redefinition
// and its limits, drawing in a palette colour through the kit, and the
// reset back to the defaults.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_palette.h"
#include "test_gfx_support.h"

namespace platform::gfx {
namespace {

TEST(GfxPalette, TheDefaultPaletteHasTheDocumentedEntries) {
  const Palette p;
  struct Entry {
    int index;
    Colour colour;
  };
  // Basic colours, then family f = (i - 16) / 16 at brightness (shade + 1) / 16.
  const Entry entries[] = {{0, kBlack},
                           {1, kWhite},
                           {2, kRed},
                           {4, kBlue},
                           {8, rgb(128, 128, 128)},
                           {15, rgb(128, 128, 0)},
                           {16, rgb(15, 15, 15)},        // grey, darkest
                           {31, kWhite},                 // grey, full
                           {47, kRed},                   // red family, full
                           {60, rgb(255 * 13 / 16, 128 * 13 / 16, 0)},  // orange, shade 13
                           {95, rgb(128, 255, 0)},       // lime family (80..95), full
                           {175, kBlue},                 // blue family (160..175), full
                           {255, rgb(128, 128, 0)}};     // olive, full
  for (const Entry& e : entries) EXPECT_EQ(p.entry(e.index), e.colour) << "entry " << e.index;
  // The shades of one family brighten monotonically.
  for (int i = 81; i <= 95; ++i) EXPECT_GT(p.entry(i) & 0xFF00u, p.entry(i - 1) & 0xFF00u) << i;
  // 256 entries, outside them black.
  EXPECT_EQ(p.entry(-1), kBlack);
  EXPECT_EQ(p.entry(256), kBlack);
  std::set<Colour> distinct;
  for (int i = 0; i < kPaletteSize; ++i) distinct.insert(p.entry(i));
  EXPECT_GT(distinct.size(), 230u);
}

TEST(GfxPalette, EntriesAreRedefinedWithinTheirRangeOnly) {
  Palette p;
  EXPECT_TRUE(p.define(197, rgb(10, 20, 30)));
  EXPECT_TRUE(p.define(0, kWhite));
  EXPECT_TRUE(p.define(255, 0xFF123456u));  // the top byte is not a colour
  EXPECT_FALSE(p.define(256, kRed));
  EXPECT_FALSE(p.define(-1, kRed));
  EXPECT_EQ(p.entry(197), rgb(10, 20, 30));
  EXPECT_EQ(p.entry(0), kWhite);
  EXPECT_EQ(p.entry(255), 0x123456u);
  EXPECT_FALSE(p == Palette());
  p.restore_defaults();
  EXPECT_TRUE(p == Palette());
}

TEST(GfxPalette, TheKitDrawsInAPaletteColourUntilTheReset) {
  const int picture = WBitmapCreate(6, 4);
  ASSERT_TRUE(IGrSelect(kTargetPicture, picture));
  IGrUnits(0, 0, 5, 3);
  EXPECT_TRUE(IGrPaletteRGB(120, 0, 200, 100));
  EXPECT_FALSE(IGrPaletteRGB(120, 0, 256, 100));  // channel out of range: entry kept
  EXPECT_FALSE(IGrPaletteRGB(300, 1, 2, 3));
  EXPECT_TRUE(IGrColour(120));
  IGrFillPattern(FillStyle::Solid);
  IGrRectangle(0, 0, 5, 3);
  EXPECT_EQ(picture_raster(picture)->at(2, 2), rgb(0, 200, 100));
  EXPECT_FALSE(IGrColour(256));
  EXPECT_EQ(canvas().colour(), rgb(0, 200, 100));
  Reset_Graphics();
  EXPECT_TRUE(palette() == Palette());
}

}  // namespace
}  // namespace platform::gfx
