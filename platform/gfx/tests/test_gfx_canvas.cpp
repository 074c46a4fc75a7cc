// The canvas against small golden rasters drawn by hand: lines (Bresenham),
// rectangles, markers, vector-font text, areas and units; exclusive-or
// drawing undone by drawing again; clipping of far coordinates.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_font.h"
#include "test_gfx_support.h"

namespace platform::gfx {
namespace {

using test::picture;
using test::pixel_units;

TEST(GfxCanvas, LineFollowsBresenham) {
  Raster r(8, 5);
  Canvas c(r);
  pixel_units(c, r);
  c.line(0, 0, 7, 4);
  EXPECT_EQ(picture(r),
            "#.......\n"
            ".##.....\n"
            "...##...\n"
            ".....##.\n"
            ".......#\n");
  // The same line drawn from its other end covers the same pixels here.
  Raster back(8, 5);
  Canvas b(back);
  pixel_units(b, back);
  b.line(7, 4, 0, 0);
  EXPECT_EQ(picture(back), picture(r));
}

TEST(GfxCanvas, RectanglesOutlinedAndFilled) {
  Raster r(7, 5);
  Canvas c(r);
  pixel_units(c, r);
  c.set_colour(kRed);
  c.rectangle(0, 0, 6, 4);
  c.set_colour(kBlue);
  c.set_fill(FillStyle::Solid);
  c.rectangle(3, 3, 2, 1);  // corners in any order
  EXPECT_EQ(picture(r),
            "RRRRRRR\n"
            "R.BB..R\n"
            "R.BB..R\n"
            "R.BB..R\n"
            "RRRRRRR\n");
}

TEST(GfxCanvas, MarkersOfSizeThreeAndACircle) {
  Raster r(13, 5);
  Canvas c(r);
  pixel_units(c, r);
  c.set_marker_size(3);
  c.marker(2, 2, Marker::Plus);
  c.marker(6, 2, Marker::Cross);
  c.marker(10, 2, Marker::Square);
  EXPECT_EQ(picture(r),
            ".............\n"
            "..#..#.#.###.\n"
            ".###..#..#.#.\n"
            "..#..#.#.###.\n"
            ".............\n");
  Raster o(5, 5);
  Canvas k(o);
  pixel_units(k, o);
  k.set_marker_size(5);
  k.marker(2, 2, Marker::Circle);
  EXPECT_EQ(picture(o),
            ".###.\n"
            "#...#\n"
            "#...#\n"
            "#...#\n"
            ".###.\n");
}

TEST(GfxCanvas, TextIsDrawnInTheVectorFont) {
  // Cell 16 font units -> 8 pixels (sx 0.5), cap height 21 units -> 10
  // pixels. "L" has the strokes (-6,-12)-(-6,9) and (-6,9)-(6,9) with left
  // bearing -10: x = 1 + (gx + 10) / 2, y = 11 + (gy - 9) * 10 / 21.
  Raster r(14, 13);
  Canvas c(r);
  pixel_units(c, r);
  c.set_char_size(8.0f / 13.0f, 10.0f / 12.0f);
  c.text(1, 11, "L");
  EXPECT_EQ(picture(r),
            "..............\n"
            "...#..........\n"
            "...#..........\n"
            "...#..........\n"
            "...#..........\n"
            "...#..........\n"
            "...#..........\n"
            "...#..........\n"
            "...#..........\n"
            "...#..........\n"
            "...#..........\n"
            "...#######....\n"
            "..............\n");
  // Right-aligned, the text ends at the reference point: "L" advances 17
  // units (8.5 pixels), so its stem moves 8.5 pixels left of where it was.
  Raster right(14, 13);
  Canvas rc(right);
  pixel_units(rc, right);
  rc.set_char_size(8.0f / 13.0f, 10.0f / 12.0f);
  rc.text(9.5, 11, "L", Align::Right);
  EXPECT_EQ(picture(right), picture(r));
}

TEST(GfxCanvas, TextReadingUpwardsIsTheTurnedText) {
  // Up: x = ref.x + (gy - 9) * 10 / 21, y = ref.y - (gx + 10) / 2, so the
  // stem of "L" lies along row 9 - 2 from column 1 to 11 and its foot goes
  // up column 11 to row 9 - 8.
  Raster r(13, 10);
  Canvas c(r);
  pixel_units(c, r);
  c.set_char_size(8.0f / 12.0f, 10.0f / 9.0f);  // sx = (8/12) * 12 / 16 = 0.5; cap height 10 pixels
  c.text(11, 9, "L", Align::Left, TextDirection::Up);
  EXPECT_EQ(picture(r),
            ".............\n"
            "...........#.\n"
            "...........#.\n"
            "...........#.\n"
            "...........#.\n"
            "...........#.\n"
            "...........#.\n"
            ".###########.\n"
            ".............\n"
            ".............\n");
}

TEST(GfxCanvas, AreasAndUnitsPlaceTheUnitSquareOnTheAreaCorners) {
  Raster r(11, 11);
  Canvas c(r);
  c.set_area({0.2f, 0.2f, 0.8f, 0.8f});  // pixels 2..8
  c.set_units({0, 0, 1, 1});
  c.clear(kBlue);
  c.set_colour(kRed);
  c.rectangle(0, 0, 1, 1);
  c.set_colour(kBlack);
  c.marker(0.5, 0.5, Marker::Dot);
  c.line(0.0, 1.0 / 6.0, 1.0 / 6.0, 1.0 / 6.0);  // one unit sixth = one pixel above the bottom edge
  EXPECT_EQ(picture(r),
            "...........\n"
            "...........\n"
            "..RRRRRRR..\n"
            "..RBBBBBR..\n"
            "..RBBBBBR..\n"
            "..RBB#BBR..\n"
            "..RBBBBBR..\n"
            "..##BBBBR..\n"
            "..RRRRRRR..\n"
            "...........\n"
            "...........\n");
}

TEST(GfxCanvas, UnitsAndPixelsConvertBothWays) {
  Raster r(1400, 900);
  Canvas c(r);
  c.set_area({0.15f, 0.1f, 0.85f, 0.9f});
  ASSERT_TRUE(c.set_units({10.0, -500.0, 120.0, 2.5e4}));
  EXPECT_FALSE(c.set_units({1.0, 0.0, 1.0, 2.0}));  // degenerate: refused, units kept
  EXPECT_EQ(c.units().x1, 10.0);
  const double x1 = 0.15 * 1399;
  const double ybottom = (1.0 - 0.1) * 899;
  const PixelPoint corner = c.to_pixel(10.0, -500.0);
  EXPECT_NEAR(corner.x, x1, 1e-4);
  EXPECT_NEAR(corner.y, ybottom, 1e-4);
  for (const Point p : {Point{10.0, -500.0}, Point{65.25, 123.0}, Point{120.0, 2.5e4}, Point{-3.0, 1e5}}) {
    SCOPED_TRACE(p.x);
    const PixelPoint px = c.to_pixel(p.x, p.y);
    const Point back = c.to_units(px.x, px.y);
    EXPECT_NEAR(back.x, p.x, 1e-9 * 130);
    EXPECT_NEAR(back.y, p.y, 1e-9 * 3e4);
  }
}

TEST(GfxCanvas, PolylineJointsAreDrawnOnceSoExclusiveOrLeavesNoHoles) {
  Raster r(6, 4);
  Canvas c(r);
  pixel_units(c, r);
  c.set_mode(DrawMode::Xor);
  c.set_colour(kWhite);  // white xor white = black
  const std::vector<double> xs = {0, 5, 5, 0};
  const std::vector<double> ys = {0, 0, 3, 3};
  c.polyline(xs, ys);
  EXPECT_EQ(picture(r),
            "######\n"
            ".....#\n"
            ".....#\n"
            "######\n");
}

TEST(GfxCanvas, ExclusiveOrTwiceRestoresThePicture) {
  Raster r(60, 40);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) r.set(x, y, rgb(x * 4, y * 6, (x * y) % 256));
  }
  const Raster before = r;
  Canvas c(r);
  c.set_units({0, 0, 10, 10});
  c.set_mode(DrawMode::Xor);
  c.set_char_size(0.1f, 0.2f);
  auto scene = [&c] {
    c.set_colour(kRed);
    c.rectangle(1, 1, 8, 9);
    c.line(-100, -50, 100, 70);
    c.set_fill(FillStyle::Solid);
    c.set_colour(rgb(10, 200, 30));
    c.rectangle(2, 2, 4, 5);
    c.set_fill(FillStyle::Outline);
    for (Marker m : {Marker::Dot, Marker::Plus, Marker::Cross, Marker::Square, Marker::FilledSquare,
                     Marker::Diamond, Marker::Circle, Marker::Triangle}) {
      c.marker(1.0 + static_cast<int>(m), 7.0, m);
    }
    c.set_colour(kBlue);
    c.text(0.5, 3.0, "Chi2 = 1.25");
    const std::vector<double> xs = {0, 3, 3, 7, 9.5};
    const std::vector<double> ys = {0, 8, 2, 9, 0};
    c.polyline(xs, ys);
  };
  scene();
  EXPECT_NE(r, before);
  // Red over white-ish pixels flips to cyan once.
  Raster w(3, 3);
  Canvas cw(w);
  pixel_units(cw, w);
  cw.set_mode(DrawMode::Xor);
  cw.set_colour(kRed);
  cw.marker(1, 1, Marker::Dot);
  EXPECT_EQ(w.at(1, 1), rgb(0, 255, 255));
  scene();
  EXPECT_EQ(r, before);
}

TEST(GfxCanvas, FarCoordinatesAreClippedAndNonFiniteOnesIgnored) {
  Raster r(8, 5);
  Canvas c(r);
  pixel_units(c, r);
  c.line(-1e12, 2, 1e12, 2);
  c.line(3, -1e300, 3, 1e300);
  c.line(NAN, 0, 1, 1);
  c.rectangle(-1e20, -1e20, INFINITY, 1e20);
  c.marker(1e30, 1e30, Marker::Plus);
  EXPECT_EQ(picture(r),
            "...#....\n"
            "...#....\n"
            "########\n"
            "...#....\n"
            "...#....\n");
}

TEST(GfxCanvas, ClippingToTheAreaKeepsCurvesInsideIt) {
  Raster r(9, 9);
  Canvas c(r);
  c.set_area({0.25f, 0.25f, 0.75f, 0.75f});  // pixels 2..6
  c.set_units({0, 0, 1, 1});
  c.set_clip_to_area(true);
  c.line(-1, 0.5, 2, 0.5);
  c.set_fill(FillStyle::Solid);
  c.set_colour(kBlue);
  c.rectangle(0.75, -5, 5, 5);
  EXPECT_EQ(picture(r),
            ".........\n"
            ".........\n"
            ".....BB..\n"
            ".....BB..\n"
            "..###BB..\n"
            ".....BB..\n"
            ".....BB..\n"
            ".........\n"
            ".........\n");
}

TEST(GfxFont, EveryPrintableCharacterHasAGlyphWithinTheFontBox) {
  for (int ch = 32; ch <= 126; ++ch) {
    SCOPED_TRACE(ch);
    const Glyph& g = glyph_of(static_cast<char>(ch));
    EXPECT_LT(g.left, g.right);
    for (int k = 0; k < g.count; ++k) {
      const FontPoint p = glyph_point(g, k);
      if (p.x == kPenUp) continue;
      EXPECT_GE(p.y, -16);
      EXPECT_LE(p.y, 16);
    }
  }
  EXPECT_EQ(&glyph_of('\n'), &glyph_of(' '));
  EXPECT_EQ(glyph_of(' ').count, 0);
  const std::string s = "AL";
  EXPECT_EQ(text_advance(s), 18 + 17);
}

// The two single-byte letters of the pictures: the A with ring is the A
// with a ring above the capitals' top, the micro sign reaches below the
// baseline; another byte above 126 is a blank.
TEST(GfxCanvas, MicroSignAndARingHaveTheirGlyphs) {
  auto ink_rows = [](std::string_view s) {
    Raster r(40, 60);
    Canvas c(r);
    pixel_units(c, r);
    c.set_char_size(16.0f / 39.0f, 21.0f / 59.0f);  // one font unit a pixel
    c.text(2, 30, s);                                // baseline on row 30
    int top = 60, bottom = -1;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 40; ++x) {
        if (r.at(x, y) != kWhite) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    return std::pair{top, bottom};
  };
  // Cap top at 30 - 21 = 9; the ring reaches 5 units higher, to row 4.
  EXPECT_EQ(ink_rows("A"), (std::pair{9, 30}));
  EXPECT_EQ(ink_rows("\xC5"), (std::pair{4, 30}));
  // "u" spans x-height to baseline; the micro sign's stem goes 7 below.
  EXPECT_EQ(ink_rows("u"), (std::pair{16, 30}));
  EXPECT_EQ(ink_rows("\xB5"), (std::pair{16, 37}));
  EXPECT_EQ(ink_rows("\xE9").second, -1);
  EXPECT_EQ(glyph_of('\xB5').right - glyph_of('\xB5').left, glyph_of('u').right - glyph_of('u').left);
}

// The pen's dash patterns over a 20-pixel line from column 0, written out by
// hand from the patterns' pixel counts (on, off, ...).
struct DashCase {
  const char* name;
  LineStyle style;
  const char* row;
};
std::ostream& operator<<(std::ostream& os, const DashCase& c) { return os << c.name << " " << c.row; }

class GfxCanvasDash : public ::testing::TestWithParam<DashCase> {};

TEST_P(GfxCanvasDash, HorizontalAndVerticalLinesFollowThePattern) {
  const DashCase& cs = GetParam();
  Raster r(20, 3);
  Canvas c(r);
  pixel_units(c, r);
  c.set_line_style(cs.style);
  c.line(0, 1, 19, 1);
  EXPECT_EQ(picture(r), std::string(20, '.') + "\n" + cs.row + "\n" + std::string(20, '.') + "\n");
  // Drawn from its other end, and down a column: the same pattern.
  Raster back(20, 1);
  Canvas b(back);
  pixel_units(b, back);
  b.set_line_style(cs.style);
  b.line(19, 0, 0, 0);
  EXPECT_EQ(picture(back), std::string(cs.row) + "\n");
  Raster col(1, 20);
  Canvas v(col);
  pixel_units(v, col);
  v.set_line_style(cs.style);
  v.line(0, 0, 0, 19);
  std::string down;
  for (const char ch : std::string(cs.row)) down += std::string(1, ch) + "\n";
  EXPECT_EQ(picture(col), down);
}

INSTANTIATE_TEST_SUITE_P(Styles, GfxCanvasDash,
                         ::testing::Values(DashCase{"Solid", LineStyle::Solid, "####################"},
                                           DashCase{"Dots", LineStyle::Dots, "#..#..#..#..#..#..#."},
                                           DashCase{"Dashes", LineStyle::Dashes, "######....######...."},
                                           DashCase{"DotDash", LineStyle::DotDash, "######...#...######."}),
                         [](const ::testing::TestParamInfo<DashCase>& p) { return std::string(p.param.name); });

TEST(GfxCanvas, DashedLineInPiecesInAnyOrderEqualsTheWholeLine) {
  // A diagonal of slope 1/2 drawn whole, then as four joined pieces (ends
  // on the line's lattice points, so the solid pieces cover the solid
  // line's pixels) in shuffled order: the pattern runs along x from column
  // 0 either way, where a pattern restarted at each piece would not.
  const std::array<int, 2> pattern{3, 2};
  for (const bool dashed : {false, true}) {
    SCOPED_TRACE(dashed ? "dashed" : "solid");
    Raster whole(25, 13), pieces(25, 13);
    Canvas a(whole), b(pieces);
    pixel_units(a, whole);
    pixel_units(b, pieces);
    if (dashed) {
      ASSERT_TRUE(a.set_dash(pattern));
      ASSERT_TRUE(b.set_dash(pattern));
    }
    a.line(0, 0, 24, 12);
    for (const int k : {2, 0, 3, 1}) b.line(6.0 * k, 3.0 * k, 6.0 * (k + 1), 3.0 * (k + 1));
    EXPECT_EQ(picture(pieces), picture(whole));
    // One pixel per column; dashed, only the columns with x mod 5 < 3.
    int drawn = 0;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 25; ++x)
        if (whole.at(x, y) != kWhite) {
          ++drawn;
          if (dashed) {
            EXPECT_LT(x % 5, 3) << x << "," << y;
          }
        }
    EXPECT_EQ(drawn, dashed ? 15 : 25);
  }
}

TEST(GfxCanvas, DashesTouchLinesOnlyAndComeOffExclusiveOrAgain) {
  Raster r(30, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) r.set(x, y, rgb(x * 8, y * 12, 77));
  const Raster before = r;
  Canvas c(r);
  pixel_units(c, r);
  c.set_mode(DrawMode::Xor);
  c.set_colour(kRed);
  c.set_line_style(LineStyle::DotDash);
  const std::vector<double> xs = {1, 28, 20, 3};
  const std::vector<double> ys = {1, 4, 18, 12};
  c.polyline(xs, ys);
  c.line(0, 19, 29, 0);
  EXPECT_NE(r, before);
  c.polyline(xs, ys);
  c.line(0, 19, 29, 0);
  EXPECT_EQ(r, before);

  // With a pattern set, rectangles, polygon outlines, markers and text are
  // drawn exactly as with the solid pen.
  auto figures = [](Canvas& k) {
    k.set_char_size(0.2f, 0.3f);
    k.rectangle(1, 1, 12, 8);
    const std::vector<double> px = {14, 28, 21};
    const std::vector<double> py = {1, 3, 17};
    k.polygon(px, py);
    k.set_marker_size(5);
    k.marker(5, 14, Marker::Circle);
    k.text(1, 19, "Ab");
  };
  Raster solid(30, 20), dashed(30, 20);
  Canvas s(solid), d(dashed);
  pixel_units(s, solid);
  pixel_units(d, dashed);
  d.set_line_style(LineStyle::Dots);
  figures(s);
  figures(d);
  EXPECT_EQ(picture(dashed), picture(solid));
  // Back to solid: a whole line.
  d.set_line_style(LineStyle::Solid);
  EXPECT_TRUE(d.dash().empty());
}

TEST(GfxCanvas, DashPatternsBreakingTheRulesAreRefused) {
  Raster r(4, 4);
  Canvas c(r);
  const std::array<int, 2> good{4, 2};
  ASSERT_TRUE(c.set_dash(good));
  const std::vector<std::vector<int>> bad = {{3}, {1, 0}, {256, 1}, {2, -1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 2}};
  for (const auto& p : bad) {
    SCOPED_TRACE(::testing::PrintToString(p));
    EXPECT_FALSE(c.set_dash(p));
    EXPECT_EQ(std::vector<int>(c.dash().begin(), c.dash().end()), (std::vector<int>{4, 2}));
  }
  const std::array<int, 8> eight{1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(c.set_dash(eight));
  EXPECT_EQ(c.dash().size(), 8u);
  EXPECT_TRUE(c.set_dash({}));
  EXPECT_TRUE(c.dash().empty());
}

// Records what hard copy receives, drawn as pixels (lines by Bresenham
// between their integer ends).
class PixelSink : public VectorSink {
 public:
  explicit PixelSink(Raster& r) : r_(r) {}
  void line(PixelPoint a, PixelPoint b, Colour colour) override {
    ++lines;
    Raster one(r_.width(), r_.height());
    Canvas c(one);
    pixel_units(c, one);
    c.set_colour(kBlack);
    c.line(a.x, a.y, b.x, b.y);
    for (int y = 0; y < one.height(); ++y)
      for (int x = 0; x < one.width(); ++x)
        if (one.at(x, y) == kBlack) r_.set(x, y, colour);
  }
  void fill_rect(int x0, int y0, int x1, int y1, Colour colour) override {
    ++rects;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) r_.set(x, y, colour);
  }
  void fill_polygon(std::span<const PixelPoint>, Colour) override {}
  int lines = 0, rects = 0;

 private:
  Raster& r_;
};

TEST(GfxCanvas, HardCopyGetsTheDrawnRunsOfADashedLine) {
  Raster r(20, 3), paper(20, 3);
  Canvas c(r);
  pixel_units(c, r);
  PixelSink sink(paper);
  c.set_vector_sink(&sink);
  c.set_line_style(LineStyle::DotDash);
  c.line(0, 1, 19, 1);
  EXPECT_EQ(picture(paper), picture(r));
  EXPECT_EQ(sink.lines, 2);  // the two dashes
  EXPECT_EQ(sink.rects, 1);  // the dot
  // Sink only, no pixels: the same paper.
  Raster r2(20, 3), paper2(20, 3);
  Canvas c2(r2);
  pixel_units(c2, r2);
  PixelSink sink2(paper2);
  c2.set_vector_sink(&sink2);
  c2.set_rasterise(false);
  c2.set_line_style(LineStyle::DotDash);
  c2.line(0, 1, 19, 1);
  EXPECT_EQ(picture(r2), picture(Raster(20, 3)));
  EXPECT_EQ(picture(paper2), picture(paper));
}

}  // namespace
}  // namespace platform::gfx
