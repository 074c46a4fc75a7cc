// The device-independent canvas over a raster. A graphics area is a part of
// the raster given in fractions of its width and height from the bottom-left
// corner; user units map onto the area, x to the right, y upwards, so that
// the units' corners fall on the area's corner pixels. Drawing: lines,
// outlined or filled rectangles, markers and text in the vector font, each in
// the current colour and either written or exclusive-or'd into the pixels
// (drawing the same figure twice in exclusive-or restores the picture: every
// figure touches each of its pixels once). Nothing is drawn outside the
// raster; coordinates far outside are clipped before they are rasterised.
#ifndef PLATFORM_GFX_CANVAS_H
#define PLATFORM_GFX_CANVAS_H

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gfx/gfx_raster.h"

namespace platform::gfx {

enum class DrawMode { Normal, Xor };
enum class FillStyle { Outline, Solid };
enum class Marker { Dot, Plus, Cross, Square, FilledSquare, Diamond, Circle, Triangle };
enum class Align { Left, Centre, Right };
enum class TextDirection { Horizontal, Up };  // Up: reading bottom to top
// The pen's line types and their dash patterns (dash_pattern below).
enum class LineStyle { Solid, Dots, Dashes, DotDash };
inline constexpr std::size_t kMaxDashEntries = 8;

// The faces of the vector font (the kit's font codes 101..104 in order).
enum class Typeface { Courier, Helvetica, Times, Symbol };
// Text style bits, combined freely.
inline constexpr int kTextBold = 1;
inline constexpr int kTextItalic = 2;
inline constexpr int kTextUnderline = 4;
inline constexpr int kTextOpaque = 8;

struct PixelPoint {
  double x = 0;  // pixel columns, 0 = the left column's centre
  double y = 0;  // pixel rows, 0 = the top row's centre
};

struct Point {
  double x = 0;
  double y = 0;
};

struct Area {
  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 1.0f;
  float y2 = 1.0f;
};

struct Units {
  double x1 = 0.0;
  double y1 = 0.0;
  double x2 = 1.0;
  double y2 = 1.0;
};

// Receives what a canvas draws as vector figures in pixel coordinates (0 at
// the centres of the left column and the top row), already clipped, for hard
// copy. Lines run between pixel centres and cover both end pixels; rectangles
// cover the inclusive pixel ranges; polygons cover the pixel centres inside.
// Exclusive-or figures arrive in the colour they give over white paper.
class VectorSink {
 public:
  virtual ~VectorSink() = default;
  virtual void line(PixelPoint a, PixelPoint b, Colour colour) = 0;
  virtual void fill_rect(int x0, int y0, int x1, int y1, Colour colour) = 0;
  virtual void fill_polygon(std::span<const PixelPoint> points, Colour colour) = 0;

 protected:
  VectorSink() = default;
  VectorSink(const VectorSink&) = default;
  VectorSink& operator=(const VectorSink&) = default;
};

class Canvas {
 public:
  Canvas() = default;
  explicit Canvas(Raster& target) noexcept : target_(&target) {}

  // A new raster to draw on; every setting is kept.
  void retarget(Raster& target) noexcept { target_ = &target; }
  Raster* target() const noexcept { return target_; }

  // Fractions of the raster (clamped to 0..1; a reversed pair is swapped).
  void set_area(Area a) noexcept;
  Area area() const noexcept { return area_; }
  // A degenerate range (x1 == x2 or y1 == y2) is refused and leaves the units.
  bool set_units(Units u) noexcept;
  Units units() const noexcept { return units_; }
  void set_colour(Colour c) noexcept { colour_ = c & 0xFFFFFFu; }
  Colour colour() const noexcept { return colour_; }
  void set_mode(DrawMode m) noexcept { mode_ = m; }
  DrawMode mode() const noexcept { return mode_; }
  void set_fill(FillStyle f) noexcept { fill_ = f; }
  FillStyle fill() const noexcept { return fill_; }
  // Character width and height as fractions of the area's width and height.
  void set_char_size(float width, float height) noexcept;
  // The face and style bits of text (other bits are ignored). Helvetica,
  // the default, is the font's own strokes, spaced by each glyph's width;
  // Courier the same strokes fitted into cells of one character width
  // each; Times adds serifs at the free ends of upright strokes on the
  // baseline, the x-height and the cap height; Symbol is drawn as
  // Helvetica (there is no Greek table). Bold draws each stroke again one
  // pixel further along the reading direction; italic shears the strokes
  // forward by a quarter of their height above the baseline; underline
  // draws a line 4 font units below the baseline along the text; opaque
  // first fills the text's box (descender to above the cap height) with
  // the text background colour.
  void set_font(Typeface face, int style = 0) noexcept {
    face_ = face;
    text_style_ = style & (kTextBold | kTextItalic | kTextUnderline | kTextOpaque);
  }
  Typeface typeface() const noexcept { return face_; }
  int text_style() const noexcept { return text_style_; }
  void set_text_background(Colour c) noexcept { text_background_ = c & 0xFFFFFFu; }
  Colour text_background() const noexcept { return text_background_; }
  // With clipping on, nothing is drawn outside the graphics area (a plot's
  // curves stay inside its frame); off, the raster's edges clip.
  void set_clip_to_area(bool on) noexcept { clip_to_area_ = on; }
  bool clip_to_area() const noexcept { return clip_to_area_; }
  // Marker size: the full width of a marker in pixels (at least 1).
  void set_marker_size(int pixels) noexcept { marker_size_ = pixels < 1 ? 1 : pixels; }
  // The pen's dash pattern for lines (line, line_to, polyline; text,
  // markers, rectangles and polygons stay solid): pixel counts drawn and
  // left out in turn, an even number of entries up to kMaxDashEntries, each
  // 1..255. The pattern is laid along each line's major axis from pixel 0 of
  // the raster, so a line drawn as several joined pieces (a contour from its
  // segments, in any order) shows the dashes of one line, and a line drawn
  // twice in exclusive-or touches the same pixels. Hard copy receives the
  // drawn runs as lines. Empty is solid, the default; a pattern that breaks
  // the rules is refused (false) and the pen kept.
  bool set_dash(std::span<const int> lengths) noexcept;
  void set_line_style(LineStyle style) noexcept;
  std::span<const int> dash() const noexcept { return {dash_.data(), dash_count_}; }

  // Also sends every figure to sink (nullptr: no sink; it must outlive its use).
  void set_vector_sink(VectorSink* sink) noexcept { sink_ = sink; }
  // Off: the figures go to the sink only and no pixel is touched (a picture
  // recorded for hard copy need not be rasterised too). On by default.
  void set_rasterise(bool on) noexcept { rasterise_ = on; }
  VectorSink* vector_sink() const noexcept { return sink_; }

  // Fills the graphics area with a colour (always written, never exclusive-or'd).
  void clear(Colour background = kWhite) noexcept;

  void move_to(double x, double y) noexcept;
  // A polyline's joints are drawn once: a segment after the first leaves out
  // its first pixel, which the segment before it drew.
  void line_to(double x, double y);
  void line(double x1, double y1, double x2, double y2);
  void polyline(std::span<const double> xs, std::span<const double> ys);
  void rectangle(double x1, double y1, double x2, double y2);
  // Pixels x0..x1 of row y (pixel coordinates) in the current colour,
  // within the clip (for pictures sampled pixel by pixel).
  void pixel_run(int y, int x0, int x1);
  // A closed polygon in units: filled (pixel centres inside, even-odd rule)
  // with FillStyle::Solid, its outline otherwise. Fewer than three corners
  // draw the outline only.
  void polygon(std::span<const double> xs, std::span<const double> ys);
  void marker(double x, double y, Marker shape);
  void markers(std::span<const double> xs, std::span<const double> ys, Marker shape);
  // Text with its reference point at (x, y): the baseline's left end, middle
  // or right end by align; characters other than 32..126, 0xB5 (micro) and
  // 0xC5 (A with ring) print as blanks.
  void text(double x, double y, std::string_view s, Align align = Align::Left,
            TextDirection direction = TextDirection::Horizontal);
  // Text width and cap height in pixels at the current character size.
  double text_width_pixels(std::string_view s) const noexcept;
  double char_height_pixels() const noexcept;

  // Units to pixel coordinates and back (inverse of each other).
  PixelPoint to_pixel(double x, double y) const noexcept;
  Point to_units(double px, double py) const noexcept;

 private:
  struct Box {
    double left, top, right, bottom;  // pixel coordinates of the area's corner pixels
  };
  struct Clip {
    int x0, y0, x1, y1;  // inclusive pixel bounds
  };
  Box area_box() const noexcept;
  void update_clip() noexcept;
  void plot(int x, int y) noexcept;
  void plot_unique();  // plots points_ once each, then empties it
  void segment(double x1, double y1, double x2, double y2, bool skip_first);
  bool dash_on(int along) const noexcept;

  Raster* target_ = nullptr;
  Area area_{};
  Units units_{};
  Colour colour_ = kBlack;
  DrawMode mode_ = DrawMode::Normal;
  FillStyle fill_ = FillStyle::Outline;
  Typeface face_ = Typeface::Helvetica;
  int text_style_ = 0;
  Colour text_background_ = kWhite;
  double advance_units(std::string_view s) const noexcept;
  float char_width_ = 0.01f;
  float char_height_ = 0.01f;
  int marker_size_ = 5;
  bool clip_to_area_ = false;
  std::array<int, kMaxDashEntries> dash_{};
  std::size_t dash_count_ = 0;  // 0: solid
  int dash_period_ = 0;
  bool dashed_line_ = false;    // segment() is drawing a line with the pen's pattern
  Clip clip_{0, 0, -1, -1};
  PixelPoint pen_{};
  bool pen_started_ = false;
  std::vector<std::pair<int, int>> points_;
  std::vector<PixelPoint> poly_;
  std::vector<PixelPoint> poly_clipped_;
  std::vector<double> crossings_;
  VectorSink* sink_ = nullptr;
  bool rasterise_ = true;
  Colour sink_colour() const noexcept { return mode_ == DrawMode::Xor ? (kWhite ^ colour_) : colour_; }
};

}  // namespace platform::gfx

#endif
