// The 2-D graph's texts in the face and style of their settings: each text
// kind changes only inside its own box, bold and the other heavier styles
// light more pixels than plain, italic leans forward along the reading
// direction, Times adds serifs to Helvetica, and the kit's canvas is back
// at the default face and style after every drawing.
#include <cmath>
#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "plot/views/views_fonts.h"
#include "test_views_support.h"

namespace plot::views {
namespace {

namespace gfx = platform::gfx;
namespace pt = plot::profile_tools;

// The preferences' style choices (the dialog's list order).
enum Style_Choice { kNormal = 1, kBold, kItalic, kUnderline, kOpaque, kBoldItalic, kBoldItalicUnderline, kItalicUnderline, kBoldUnderline };
// The font choices.
enum Font_Choice { kCourier = 1, kHelvetica, kTimes, kSymbol };

TEST(ViewsFonts, ChoicesMapToTheKitsCodesAndFaces) {
  struct Case {
    int choice, code;
    gfx::Typeface face;
  };
  for (const Case& c : {Case{0, 101, gfx::Typeface::Courier}, Case{1, 101, gfx::Typeface::Courier},
                        Case{2, 102, gfx::Typeface::Helvetica}, Case{3, 103, gfx::Typeface::Times},
                        Case{4, 104, gfx::Typeface::Symbol}, Case{9, 104, gfx::Typeface::Symbol}}) {
    SCOPED_TRACE(c.choice);
    EXPECT_EQ(Font_Code(c.choice), c.code);
    EXPECT_EQ(Typeface_Of(c.choice), c.face);
  }
  // Normal, Bold, Italic, Underline, Opaque, B+I, B+I+U, I+U, B+U as bits.
  const int b = gfx::kTextBold, i = gfx::kTextItalic, u = gfx::kTextUnderline, o = gfx::kTextOpaque;
  const int want[11] = {0, 0, b, i, u, o, b | i, b | i | u, i | u, b | u, b | u};
  for (int choice = 0; choice <= 10; ++choice) {
    SCOPED_TRACE(choice);
    EXPECT_EQ(Style_Code(choice), want[choice]);
  }
}

// A box of the picture in the graph's frame units (y up, 1200 x 800).
struct Box {
  double x0, y0, x1, y1;
};

struct Text_Kind {
  const char* name;
  Text_Setting Graph_Preferences::*field;
  Box box;
  bool up;  // read bottom to top
};
void PrintTo(const Text_Kind& k, std::ostream* os) { *os << k.name; }

// The boxes hold each kind's text and nothing else of the picture (the
// tick marks, the frame and the legend's marker lie outside them).
const Text_Kind kKinds[] = {
    {"Title", &Graph_Preferences::Title, {200, 695, 1000, 795}, false},
    {"XLabel", &Graph_Preferences::X_Title, {250, 2, 950, 82}, false},
    {"YLabel", &Graph_Preferences::Y_Title, {10, 150, 86, 650}, true},
    {"Legend", &Graph_Preferences::Legend, {850, 626, 1015, 668}, false},
    {"XScale", &Graph_Preferences::X_Scale, {150, 83, 1050, 117}, false},
    {"YScale", &Graph_Preferences::Y_Scale, {88, 104, 177, 690}, false},
};

struct Pixel_Box {
  int x0, y0, x1, y1;  // inclusive pixel bounds
  bool contains(int x, int y) const noexcept { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

Pixel_Box pixels_of(const Box& b) {
  gfx::Raster probe(Plot().Pixel_Width, Plot().Pixel_Height);
  gfx::Canvas c(probe);
  c.set_units({0, 0, 1200, 800});
  const gfx::PixelPoint a = c.to_pixel(b.x0, b.y1), z = c.to_pixel(b.x1, b.y0);
  return {static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)), static_cast<int>(std::lround(z.x)),
          static_cast<int>(std::lround(z.y))};
}

// What a box shows: its pixels other than the box corner's colour (the
// graph's background there), and their mean position.
struct Ink {
  long lit = 0;
  double mean_x = 0, mean_y = 0;
};

Ink ink_in(const gfx::Raster& r, const Pixel_Box& b) {
  const gfx::Colour ground = r.at(b.x0, b.y0);
  Ink k;
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x)
      if (r.at(x, y) != ground) {
        ++k.lit;
        k.mean_x += x;
        k.mean_y += y;
      }
  if (k.lit > 0) {
    k.mean_x /= static_cast<double>(k.lit);
    k.mean_y /= static_cast<double>(k.lit);
  }
  return k;
}

// Pixels that differ between two pictures outside a box.
long differing_outside(const gfx::Raster& a, const gfx::Raster& b, const Pixel_Box& box) {
  long n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!box.contains(x, y) && a.at(x, y) != b.at(x, y)) ++n;
  return n;
}

class GraphTextFonts : public ::testing::TestWithParam<Text_Kind> {
 protected:
  void SetUp() override { test::Reset_Views_State(); }
  void TearDown() override { test::Reset_Views_State(); }

  // The picture of a small profile with the kind's text in a font and style.
  static gfx::Raster draw(const Text_Kind& kind, int family, int style) {
    test::Reset_Views_State();
    // Low values but one peak at the left, so the curve keeps clear of the
    // legend's box.
    const int s = test::add_profile(300, 10.0f, 0.2f, [](int i) { return i == 5 ? 200.0f : 100.0f + static_cast<float>(i % 10); });
    pt::Profile_Table().Mono(s).Title = "Fonts and styles";
    pt::Profile_Table().Mono(s).Legend_Y = "Counts (arb. units)";
    Set_Xspace("2theta");
    Text_Setting& t = Graph_Prefs().*kind.field;
    t.family = family;
    t.style = style;
    Plot_ReMake();
    const gfx::Raster* r = gfx::picture_raster(Plot().Plot_Bitmap);
    if (r == nullptr) throw std::runtime_error("no plot picture");
    return *r;
  }
};

TEST_P(GraphTextFonts, HeavierStylesLightMorePixelsOnlyInTheirBox) {
  const Text_Kind& kind = GetParam();
  const Pixel_Box box = pixels_of(kind.box);
  const gfx::Raster plain = draw(kind, kCourier, kNormal);
  const Ink base = ink_in(plain, box);
  ASSERT_GT(base.lit, 20) << "the box holds no text";
  // The box's corner is the graph's background, not a stroke.
  const gfx::Colour corner = plain.at(box.x0, box.y0);
  EXPECT_TRUE(corner == static_cast<gfx::Colour>(Graph_Prefs().Background) ||
              corner == static_cast<gfx::Colour>(Graph_Prefs().Foreground));
  for (int style : {kBold, kUnderline, kOpaque, kBoldItalic, kBoldItalicUnderline, kBoldUnderline}) {
    SCOPED_TRACE("style choice " + std::to_string(style));
    const gfx::Raster styled = draw(kind, kCourier, style);
    EXPECT_GT(ink_in(styled, box).lit, base.lit + base.lit / 10);
    EXPECT_EQ(differing_outside(plain, styled, box), 0);
  }
}

TEST_P(GraphTextFonts, ItalicLeansForwardAlongTheText) {
  const Text_Kind& kind = GetParam();
  const Pixel_Box box = pixels_of(kind.box);
  const gfx::Raster plain = draw(kind, kHelvetica, kNormal);
  const gfx::Raster italic = draw(kind, kHelvetica, kItalic);
  const Ink a = ink_in(plain, box), b = ink_in(italic, box);
  ASSERT_GT(a.lit, 20);
  // The same strokes, sheared: about as many pixels, moved forward (to the
  // right for a horizontal text, upwards, fewer rows, for the y label).
  EXPECT_NEAR(static_cast<double>(b.lit), static_cast<double>(a.lit), 0.25 * static_cast<double>(a.lit));
  if (kind.up) {
    EXPECT_LT(b.mean_y, a.mean_y - 1.0);
    EXPECT_NEAR(b.mean_x, a.mean_x, 1.0);
  } else {
    EXPECT_GT(b.mean_x, a.mean_x + 1.0);
    EXPECT_NEAR(b.mean_y, a.mean_y, 1.0);
  }
  EXPECT_EQ(differing_outside(plain, italic, box), 0);
}

TEST_P(GraphTextFonts, EachFaceDrawsItsOwnStrokesInItsBox) {
  const Text_Kind& kind = GetParam();
  const Pixel_Box box = pixels_of(kind.box);
  const gfx::Raster courier = draw(kind, kCourier, kNormal);
  const gfx::Raster helvetica = draw(kind, kHelvetica, kNormal);
  const gfx::Raster times = draw(kind, kTimes, kNormal);
  const gfx::Raster symbol = draw(kind, kSymbol, kNormal);
  // Courier's cells space the glyphs differently from Helvetica's widths.
  EXPECT_GT(gfx::compare_rasters(courier, helvetica, 0).differing, 0);
  EXPECT_EQ(differing_outside(courier, helvetica, box), 0);
  // Times is Helvetica with serifs added.
  EXPECT_GT(ink_in(times, box).lit, ink_in(helvetica, box).lit);
  EXPECT_EQ(differing_outside(times, helvetica, box), 0);
  // Symbol has no Greek table and draws as Helvetica.
  EXPECT_EQ(gfx::compare_rasters(symbol, helvetica, 0).differing, 0);
}

TEST_P(GraphTextFonts, CanvasIsBackAtTheDefaultFaceAfterTheDrawing) {
  const Text_Kind& kind = GetParam();
  draw(kind, kTimes, kBoldItalicUnderline);
  EXPECT_EQ(gfx::canvas().typeface(), gfx::Typeface::Helvetica);
  EXPECT_EQ(gfx::canvas().text_style(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GraphTextFonts, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Text_Kind>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace plot::views
