// The faces and styles of the vector font: bold, italic, underline and
// opaque against the plain strokes (hand-drawn pictures and pixel counts),
// the fixed cells of Courier, the serifs of Times, the kit's font codes and
// style bits, and one golden raster a face (regenerated with
// GFX_UPDATE_GOLDEN=1 and looked at).
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_font.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "test_gfx_support.h"

namespace platform::gfx {
namespace {

using test::picture;
using test::pixel_units;

// The plain "L" of the canvas test: cell 8 pixels (sx 0.5), cap height 10.
Raster letter_l(int style, int height = 13) {
  Raster r(14, height);
  Canvas c(r);
  pixel_units(c, r);
  c.set_char_size(8.0f / 13.0f, 10.0f / static_cast<float>(height - 1));
  c.set_font(Typeface::Helvetica, style);
  c.text(1, 11, "L");
  return r;
}

long count_of(const Raster& r, Colour colour) {
  long n = 0;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) n += r.at(x, y) == colour;
  return n;
}

int leftmost(const Raster& r, int row) {
  for (int x = 0; x < r.width(); ++x)
    if (r.at(x, row) != kWhite) return x;
  return -1;
}

TEST(GfxFaces, BoldDrawsEveryStrokeAgainOnePixelAlong) {
  // The stem of column 3 gains column 4; the foot, columns 3..9, gains 10.
  EXPECT_EQ(picture(letter_l(kTextBold)),
            "..............\n"
            "...##.........\n"
            "...##.........\n"
            "...##.........\n"
            "...##.........\n"
            "...##.........\n"
            "...##.........\n"
            "...##.........\n"
            "...##.........\n"
            "...##.........\n"
            "...##.........\n"
            "...########...\n"
            "..............\n");
}

TEST(GfxFaces, ItalicLeansTheTopForwardAndKeepsTheBaseline) {
  const Raster plain = letter_l(0), italic = letter_l(kTextItalic);
  // Top of the stem, 21 font units above the baseline: 0.25 x 21 units =
  // 2.6 pixels to the right; the foot on the baseline stays.
  EXPECT_EQ(leftmost(plain, 1), 3);
  EXPECT_GE(leftmost(italic, 1), 5);
  EXPECT_LE(leftmost(italic, 1), 6);
  EXPECT_EQ(leftmost(italic, 11), 3);
  // The stroke is as long: the same pixel count within one.
  EXPECT_LE(std::labs(count_of(italic, kBlack) - count_of(plain, kBlack)), 1);
}

TEST(GfxFaces, UnderlineRunsBelowTheBaselineAlongTheText) {
  const Raster plain = letter_l(0, 16), under = letter_l(kTextUnderline, 16);
  // Cap height 10 pixels here too: 4 font units are 1.9 pixels below row 11.
  int row = -1;
  for (int y = 12; y < under.height(); ++y)
    if (leftmost(under, y) >= 0) row = y;
  ASSERT_EQ(row, 13);
  EXPECT_EQ(leftmost(plain, 13), -1);
  EXPECT_EQ(leftmost(under, 13), 1);  // from the text's start ...
  long run = 0;
  for (int x = 0; x < under.width(); ++x) run += under.at(x, 13) == kBlack;
  EXPECT_GE(run, 8);  // ... along its 8.5-pixel advance
  EXPECT_LE(run, 10);
}

// Pixel counts of one text in every style bit set alone and in pairs:
// bold about doubles the strokes, italic keeps them, underline adds a run
// as long as the text, and opaque fills the box in the text background.
struct StyleCase {
  const char* name;
  int style;
};
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }
class GfxFaceStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(GfxFaceStyles, PixelCountsFollowTheStyleBits) {
  const int style = GetParam().style;
  const Colour paper = rgb(200, 200, 200);
  auto draw = [&](int st) {
    Raster r(220, 40);
    Canvas c(r);
    pixel_units(c, r);
    c.set_char_size(12.0f / 219.0f, 16.0f / 39.0f);
    c.set_text_background(paper);
    c.set_font(Typeface::Helvetica, st);
    c.text(4, 26, "Hamburg 12");
    return r;
  };
  const Raster plain = draw(0), styled = draw(style);
  const long ink = count_of(plain, kBlack), got = count_of(styled, kBlack);
  Canvas probe;
  Raster size(220, 40);
  probe.retarget(size);
  pixel_units(probe, size);
  probe.set_char_size(12.0f / 219.0f, 16.0f / 39.0f);
  const long advance = static_cast<long>(probe.text_width_pixels("Hamburg 12"));
  long want_low = ink, want_high = ink + ink / 10;  // italic: the same strokes, leaning
  if (style & kTextBold) {
    want_low = ink + ink * 6 / 10;
    want_high = ink * 2;
  }
  if (style & kTextUnderline) {
    want_low += (style & kTextBold) ? advance : advance - 2;
    want_high += (style & kTextBold) ? 2 * advance + 4 : advance + 4;
  }
  EXPECT_GE(got, want_low) << "plain " << ink;
  EXPECT_LE(got, want_high) << "plain " << ink;
  if (style & kTextOpaque) {
    // The box: the advance by 32 font units of height, less the strokes.
    const long box = advance * static_cast<long>(32.0 * 16.0 / 21.0);
    EXPECT_GT(count_of(styled, paper), box * 8 / 10 - got);
  } else {
    EXPECT_EQ(count_of(styled, paper), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Styles, GfxFaceStyles,
                         ::testing::Values(StyleCase{"Normal", 0}, StyleCase{"Bold", kTextBold},
                                           StyleCase{"Italic", kTextItalic}, StyleCase{"Underline", kTextUnderline},
                                           StyleCase{"Opaque", kTextOpaque},
                                           StyleCase{"BoldItalic", kTextBold | kTextItalic},
                                           StyleCase{"BoldItalicUnderline", kTextBold | kTextItalic | kTextUnderline},
                                           StyleCase{"ItalicUnderline", kTextItalic | kTextUnderline},
                                           StyleCase{"BoldUnderline", kTextBold | kTextUnderline}),
                         [](const ::testing::TestParamInfo<StyleCase>& i) { return std::string(i.param.name); });

TEST(GfxFaces, CourierGivesEveryCharacterOneCell) {
  Raster r(200, 40);
  Canvas c(r);
  pixel_units(c, r);
  c.set_char_size(10.0f / 199.0f, 14.0f / 39.0f);  // cells of 10 pixels
  EXPECT_NE(c.text_width_pixels("iii"), c.text_width_pixels("MMM"));
  c.set_font(Typeface::Courier);
  EXPECT_NEAR(c.text_width_pixels("iii"), 30.0, 1e-5);
  EXPECT_NEAR(c.text_width_pixels("MMM"), 30.0, 1e-5);
  // A wide glyph stays inside its cell: "WW" from x = 10 ends by x = 30.
  c.text(10, 30, "WW");
  int right = -1;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x)
      if (r.at(x, y) != kWhite && x > right) right = x;
  EXPECT_LE(right, 30);
  EXPECT_GE(right, 27);
  // Right-aligned text ends at its point by the cells.
  Raster a(200, 40);
  Canvas ca(a);
  pixel_units(ca, a);
  ca.set_char_size(10.0f / 199.0f, 14.0f / 39.0f);
  ca.set_font(Typeface::Courier);
  ca.text(30, 30, "WW", Align::Right);
  EXPECT_EQ(compare_rasters(a, r, 0).differing, 0);
}

TEST(GfxFaces, TimesPutsSerifsOnTheFreeEndsOfUprightStrokes) {
  // One pixel a font unit: the "I" is one upright stroke from the cap
  // height down to the baseline; its serifs reach 2 pixels each side.
  auto draw = [](Typeface face) {
    Raster r(20, 26);
    Canvas c(r);
    pixel_units(c, r);
    c.set_char_size(16.0f / 19.0f, 21.0f / 25.0f);
    c.set_font(face);
    c.text(2, 23, "I");
    return r;
  };
  const Raster h = draw(Typeface::Helvetica), t = draw(Typeface::Times);
  const int stem = leftmost(h, 2);
  ASSERT_GE(stem, 0);
  auto row_run = [](const Raster& r, int y) {
    int n = 0;
    for (int x = 0; x < r.width(); ++x) n += r.at(x, y) == kBlack;
    return n;
  };
  EXPECT_EQ(row_run(h, 2), 1);   // cap height
  EXPECT_EQ(row_run(h, 23), 1);  // baseline
  EXPECT_EQ(row_run(t, 2), 5);
  EXPECT_EQ(row_run(t, 23), 5);
  EXPECT_EQ(leftmost(t, 2), stem - 2);
  EXPECT_EQ(row_run(t, 12), 1);  // the stem between
  // A joined corner takes no serif: the foot of "L" is joined to its stem.
  Raster l(24, 26);
  Canvas cl(l);
  pixel_units(cl, l);
  cl.set_char_size(16.0f / 23.0f, 21.0f / 25.0f);
  cl.set_font(Typeface::Times);
  cl.text(2, 23, "L");
  EXPECT_EQ(leftmost(l, 2), leftmost(l, 12) - 2);  // the free top end has one
  EXPECT_EQ(leftmost(l, 23), leftmost(l, 12));      // the corner has none
}

TEST(GfxFaces, TheKitTakesItsFontCodesAndStyleBits) {
  test::Reset_Gfx_State();
  EXPECT_EQ(canvas().typeface(), Typeface::Helvetica);
  EXPECT_EQ(canvas().text_style(), 0);
  EXPECT_TRUE(IGrCharStyle(kTextBold | kTextUnderline));
  EXPECT_TRUE(IGrCharFont(kFontTimes));
  EXPECT_EQ(canvas().typeface(), Typeface::Times);
  EXPECT_EQ(canvas().text_style(), kTextBold | kTextUnderline);  // kept across the font change
  EXPECT_FALSE(IGrCharFont(100));
  EXPECT_FALSE(IGrCharFont(105));
  EXPECT_EQ(canvas().typeface(), Typeface::Times);
  EXPECT_FALSE(IGrCharStyle(16));
  EXPECT_FALSE(IGrCharStyle(-1));
  EXPECT_EQ(canvas().text_style(), kTextBold | kTextUnderline);
  for (int code = kFontCourier; code <= kFontSymbol; ++code) {
    ASSERT_TRUE(IGrCharFont(code));
    EXPECT_EQ(static_cast<int>(canvas().typeface()), code - kFontCourier);
  }
  test::Reset_Gfx_State();
  EXPECT_EQ(canvas().typeface(), Typeface::Helvetica);
  EXPECT_EQ(canvas().text_style(), 0);
}

// One raster a face: a line in each of five styles, on grey paper so that
// the opaque box shows.
struct FaceCase {
  const char* name;
  Typeface face;
};
void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }
class GfxFaceGolden : public ::testing::TestWithParam<FaceCase> {};

TEST_P(GfxFaceGolden, EqualsItsGoldenRaster) {
  Raster r(300, 150, rgb(225, 225, 225));
  Canvas c(r);
  pixel_units(c, r);
  c.set_char_size(12.0f / 299.0f, 16.0f / 149.0f);
  c.set_text_background(kWhite);
  const struct {
    const char* text;
    int style;
  } lines[] = {{"Normal Ag 2theta 12.5", 0},
               {"Bold Ag 2theta 12.5", kTextBold},
               {"Italic Ag 2theta 12.5", kTextItalic},
               {"B+I+U Ag 2theta 12.5", kTextBold | kTextItalic | kTextUnderline},
               {"Opaque Ag 2theta 12.5", kTextOpaque}};
  double y = 24;
  for (const auto& l : lines) {
    c.set_font(GetParam().face, l.style);
    c.text(6, y, l.text);
    y += 28;
  }
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/face_" + GetParam().name + ".png";
  if (std::getenv("GFX_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(write_png(r, golden));
    GTEST_SKIP() << "golden raster written";
  }
  std::string error;
  const auto want = read_png(golden, &error);
  ASSERT_TRUE(want) << error;
  EXPECT_EQ(compare_rasters(r, *want, 0).differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Faces, GfxFaceGolden,
                         ::testing::Values(FaceCase{"Courier", Typeface::Courier},
                                           FaceCase{"Helvetica", Typeface::Helvetica},
                                           FaceCase{"Times", Typeface::Times}, FaceCase{"Symbol", Typeface::Symbol}),
                         [](const ::testing::TestParamInfo<FaceCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace platform::gfx
