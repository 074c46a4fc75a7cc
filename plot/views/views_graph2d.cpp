// The 2-D graph of the loaded profiles. Curves with more points than the
// graph has pixel columns are drawn per column: the first, lowest, highest
// and last value of the points in a column, so the picture keeps every peak
// and the work is bounded by the columns, not the points.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/gfx/gfx_kit.h"
#include "plot/views/views_fonts.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::views {

namespace gfx = platform::gfx;

namespace {

using gfx::Canvas;

constexpr std::array<int, 19> kTickCodeColours{
    colour_of(0, 255, 0),    colour_of(255, 0, 0),    colour_of(0, 0, 255),    colour_of(255, 255, 0),
    colour_of(255, 0, 255),  colour_of(0, 255, 255),  colour_of(0, 0, 0),      colour_of(31, 131, 184),
    colour_of(0, 0, 191),    colour_of(234, 234, 0),  colour_of(255, 62, 62),  colour_of(255, 0, 0),
    colour_of(249, 87, 9),   colour_of(206, 86, 0),   colour_of(28, 209, 67),  colour_of(179, 21, 0),
    colour_of(7, 178, 1),    colour_of(41, 130, 0),   colour_of(75, 46, 10)};

gfx::Colour col(int c) { return static_cast<gfx::Colour>(c) & 0xFFFFFFu; }

// Marker shape of a marker type 2..8 (1: none).
gfx::Marker shape_of(int type) {
  switch (type) {
    case 2: return gfx::Marker::Circle;
    case 3: return gfx::Marker::Square;
    case 4: return gfx::Marker::FilledSquare;
    case 5: return gfx::Marker::Diamond;
    case 6: return gfx::Marker::Triangle;
    case 7: return gfx::Marker::Plus;
    default: return gfx::Marker::Cross;
  }
}

// The data area: the graph rectangle in data units, curves clipped to it.
void data_area(Canvas& c, float xmin, float xmax, float ymin, float ymax) {
  c.set_area({static_cast<float>(Graph_Frame::Left), static_cast<float>(Graph_Frame::Bottom),
              static_cast<float>(Graph_Frame::Right), static_cast<float>(Graph_Frame::Top)});
  if (!c.set_units({xmin, ymin, xmax, ymax})) {
    // Equal limits: that axis takes 0 to 1, the graph is drawn anyway.
    const double x1 = xmin < xmax ? xmin : 0.0, x2 = xmin < xmax ? xmax : 1.0;
    const double y1 = ymin < ymax ? ymin : 0.0, y2 = ymin < ymax ? ymax : 1.0;
    c.set_units({x1, y1, x2, y2});
  }
  c.set_clip_to_area(true);
}

void frame_area(Canvas& c) {
  c.set_clip_to_area(false);
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  c.set_units({0.0, 0.0, Graph_Frame::Width, Graph_Frame::Height});
}

using Pattern = tavelox::patterns::Diffraction_Pattern_Type;

// Points usable of a pattern: Npts cut to the arrays that hold them.
std::size_t points_of(const Pattern& m, const std::vector<float>& ys) {
  return std::min({static_cast<std::size_t>(std::max(m.Npts, 0)), m.X.size(), ys.size()});
}

// Work buffers of the curves (kept between graphs: no allocation per draw).
std::vector<double>& buffer_x() {
  static std::vector<double> b;
  return b;
}
std::vector<double>& buffer_y() {
  static std::vector<double> b;
  return b;
}

bool draw_dense(Canvas& c, std::span<const float> x, std::span<const float> y, float offset,
                std::optional<gfx::Marker> marker, bool line);

// A polyline through (x[i], y[i] + offset); when the points outnumber the
// columns, each column's points become its first, lowest, highest and last.
// The column's own points lie on one pixel column, so the polyline there
// covers exactly its lowest to highest pixel: that span is drawn as one
// filled rectangle one pixel wide, and only the join from the column before
// is a line (the same pixels as the four-point polyline, each written once).
void draw_line(Canvas& c, std::span<const float> x, std::span<const float> y, float offset, int columns) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n < 2) return;
  std::vector<double>& bx = buffer_x();
  std::vector<double>& by = buffer_y();
  bx.clear();
  by.clear();
  if (n <= static_cast<std::size_t>(columns)) {
    for (std::size_t i = 0; i < n; ++i) {
      bx.push_back(x[i]);
      by.push_back(static_cast<double>(y[i]) + offset);
    }
    c.polyline(bx, by);
    return;
  }
  if (draw_dense(c, x, y, offset, std::nullopt, true)) return;
  const gfx::Units u = c.units();
  const double to_col = static_cast<double>(columns) / (u.x2 - u.x1);
  const gfx::FillStyle fill = c.fill();
  c.set_fill(gfx::FillStyle::Solid);
  long col = 0;
  bool have_previous = false;
  double px = 0, plast = 0;  // the column before: its x and last value
  double cx = 0, first = 0, lo = 0, hi = 0, last = 0;
  auto flush = [&]() {
    if (have_previous) c.line(px, plast, cx, first);
    c.rectangle(cx, lo, cx, hi);
    have_previous = true;
    px = cx;
    plast = last;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double xv = x[i], yv = static_cast<double>(y[i]) + offset;
    const long k = static_cast<long>(std::floor((xv - u.x1) * to_col));
    if (i == 0 || k != col) {
      if (i != 0) flush();
      col = k;
      cx = xv;
      first = lo = hi = last = yv;
      continue;
    }
    lo = std::min(lo, yv);
    hi = std::max(hi, yv);
    last = yv;
  }
  flush();
  c.set_fill(fill);
}

// Many markers of one colour are drawn as the union of their pixels: each
// marker's pixel pattern (taken once from the canvas itself, by drawing one
// marker on a scratch picture) is or'ed into a bit mask of the picture, and
// the mask goes to the canvas as horizontal runs. The pixels are those the
// canvas would set marker by marker, but each is written once: at 200
// profiles of 10^4 points the markers overlap five deep.
class Marker_Mask {
 public:
  // False when the pattern is too wide for the mask (the caller draws the
  // markers one by one).
  bool begin(Canvas& c, gfx::Marker shape, int size) {
    return pattern_for(shape, size) && begin(c);
  }
  // A mask for spans only.
  bool begin(Canvas& c) {
    const gfx::Raster* r = c.target();
    if (r == nullptr) return false;
    width_ = r->width();
    height_ = r->height();
    words_ = static_cast<std::size_t>(width_ / 64 + 2);
    const std::size_t need = words_ * static_cast<std::size_t>(std::max(height_, 0));
    if (bits_.size() < need) bits_.assign(need, 0);
    ymin_ = height_;
    ymax_ = -1;
    return true;
  }

  void add(const gfx::PixelPoint& p) {
    if (!(std::isfinite(p.x) && std::isfinite(p.y))) return;
    if (p.x < -100.0 || p.y < -100.0 || p.x > width_ + 100.0 || p.y > height_ + 100.0) return;
    const int cx = static_cast<int>(std::floor(p.x + 0.5));
    const int cy = static_cast<int>(std::floor(p.y + 0.5));
    for (const Row& row : rows_) {
      const int y = cy + row.dy;
      if (y < 0 || y >= height_) continue;
      int x = cx + row.dx0;
      std::uint64_t b = row.bits;
      if (x < 0) {
        if (-x >= 64) continue;
        b >>= -x;
        x = 0;
      }
      if (x >= width_ || b == 0) continue;
      std::uint64_t* w = &bits_[static_cast<std::size_t>(y) * words_];
      const std::size_t wi = static_cast<std::size_t>(x >> 6);
      const int off = x & 63;
      w[wi] |= b << off;
      if (off != 0) w[wi + 1] |= b >> (64 - off);
      ymin_ = std::min(ymin_, y);
      ymax_ = std::max(ymax_, y);
    }
  }

  // While on, every end() leaves out the pixels an end() before wrote and
  // adds its own: curves handed over from the last drawn to the first give
  // the picture of drawing them first to last, each pixel written once.
  void set_occluding(Canvas& c, bool on) {
    occluding_ = false;
    if (on && begin(c)) {
      covered_.assign(bits_.size(), 0);
      occluding_ = true;
    }
  }

  // Pixels y0..y1 of pixel column x (either order).
  void add_span(int x, int y0, int y1) {
    if (x < 0 || x >= width_) return;
    if (y1 < y0) std::swap(y0, y1);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, height_ - 1);
    if (y0 > y1) return;
    const std::size_t wi = static_cast<std::size_t>(x >> 6);
    const std::uint64_t b = std::uint64_t{1} << (x & 63);
    for (int y = y0; y <= y1; ++y) bits_[static_cast<std::size_t>(y) * words_ + wi] |= b;
    ymin_ = std::min(ymin_, y0);
    ymax_ = std::max(ymax_, y1);
  }

  // Draws the mask in the canvas's colour and empties it. For a picture the
  // pixels go to the canvas in one call, as one-pixel markers (a call per
  // run would cost the canvas its set-up per run); for a hard copy they go
  // as runs, so the file holds a figure per run, not per pixel.
  void end(Canvas& c) {
    const bool runs = true;
    const gfx::Point u0 = c.to_units(0.0, 0.0), u1 = c.to_units(1.0, 1.0);
    const double ux = u1.x - u0.x, uy = u1.y - u0.y;
    std::vector<double>& xs = dots_x_;
    std::vector<double>& ys = dots_y_;
    xs.clear();
    ys.clear();
    for (int y = ymin_; y <= ymax_; ++y) {
      std::uint64_t* w = &bits_[static_cast<std::size_t>(y) * words_];
      const double yu = u0.y + uy * y;
      int open0 = -1, open1 = -2;
      for (std::size_t wi = 0; wi < words_; ++wi) {
        std::uint64_t v = w[wi];
        if (v == 0) continue;
        w[wi] = 0;
        if (occluding_) {
          std::uint64_t& cov = covered_[static_cast<std::size_t>(y) * words_ + wi];
          v &= ~cov;
          cov |= v;
          if (v == 0) continue;
        }
        if (!runs) {
          while (v != 0) {
            const int s = std::countr_zero(v);
            const int x = static_cast<int>(wi) * 64 + s;
            if (x < width_) {
              xs.push_back(u0.x + ux * x);
              ys.push_back(yu);
            }
            v &= v - 1;
          }
          continue;
        }
        while (v != 0) {
          const int s = std::countr_zero(v);
          const int len = std::countr_one(v >> s);
          const int x0 = static_cast<int>(wi) * 64 + s;
          if (x0 == open1 + 1) {
            open1 = x0 + len - 1;
          } else {
            if (open0 >= 0) c.pixel_run(y, open0, std::min(open1, width_ - 1));
            open0 = x0;
            open1 = x0 + len - 1;
          }
          v = len >= 64 ? 0 : v & ~(((std::uint64_t{1} << len) - 1) << s);
        }
      }
      if (open0 >= 0 && open0 < width_) c.pixel_run(y, open0, std::min(open1, width_ - 1));
    }
    if (!xs.empty()) c.markers(xs, ys, gfx::Marker::Dot);
    ymin_ = height_;
    ymax_ = -1;
  }

 private:
  struct Row {
    int dy = 0;
    int dx0 = 0;
    std::uint64_t bits = 0;
  };

  bool pattern_for(gfx::Marker shape, int size) {
    if (have_ && shape == shape_ && size == size_) return !rows_.empty();
    have_ = true;
    shape_ = shape;
    size_ = size;
    rows_.clear();
    const int half = size / 2 + 2;
    if (half > 30) return false;
    const int side = 2 * half + 1;
    gfx::Raster scratch(side, side, gfx::kWhite);
    Canvas sc(scratch);
    sc.set_units({0.0, 0.0, static_cast<double>(side - 1), static_cast<double>(side - 1)});
    sc.set_marker_size(size);
    sc.set_colour(gfx::kBlack);
    sc.marker(half, half, shape);  // the pixel (half, half)
    for (int py = 0; py < side; ++py) {
      Row row{py - half, 0, 0};
      int first = -1;
      for (int px = 0; px < side; ++px) {
        if (scratch.at(px, py) == gfx::kWhite) continue;
        if (first < 0) first = px;
        row.bits |= std::uint64_t{1} << (px - first);
      }
      if (first < 0) continue;
      row.dx0 = first - half;
      rows_.push_back(row);
    }
    return !rows_.empty();
  }

  std::vector<std::uint64_t> bits_;
  std::vector<double> dots_x_, dots_y_;
  std::vector<std::uint64_t> covered_;
  bool occluding_ = false;
  std::vector<Row> rows_;
  std::size_t words_ = 0;
  int width_ = 0, height_ = 0;
  int ymin_ = 0, ymax_ = -1;
  bool have_ = false;
  gfx::Marker shape_ = gfx::Marker::Dot;
  int size_ = 0;
};

Marker_Mask& marker_mask() {
  static Marker_Mask m;
  return m;
}

// Markers above this count go through the mask.
constexpr std::size_t kMaskedMarkers = 512;
int g_marker_size = 5;

// The canvas keeps its marker size to itself: the mask needs it too.
void set_marker_px(Canvas& c, int pixels) {
  g_marker_size = std::max(pixels, 1);
  c.set_marker_size(pixels);
}

// A curve of more points than pixel columns, in one colour: per pixel column
// the lowest and highest point get a marker (when marker is given) and the
// line (when line is true) covers the column from its lowest to its highest
// pixel; the join from the last point of the column before is shared
// between the two columns, and columns skipped by a gap in the data get the
// straight join.
// Everything goes into one mask and reaches the canvas as runs. False when
// the mask cannot be used (the caller draws point by point).
bool draw_dense(Canvas& c, std::span<const float> x, std::span<const float> y, float offset,
                std::optional<gfx::Marker> marker, bool line) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n < 2 || c.mode() != gfx::DrawMode::Normal) return false;
  Marker_Mask& mask = marker_mask();
  if (!(marker ? mask.begin(c, *marker, g_marker_size) : mask.begin(c))) return false;
  const gfx::PixelPoint p0 = c.to_pixel(0.0, 0.0), p1 = c.to_pixel(1.0, 1.0);
  const double ax = p1.x - p0.x, bx = p0.x, ay = p1.y - p0.y, by = p0.y;
  auto pix = [](double v) { return static_cast<int>(std::floor(std::clamp(v, -1.0e6, 1.0e6) + 0.5)); };
  auto row = [&](float v) { return by + ay * (static_cast<double>(v) + offset); };
  const int width = c.target()->width();
  bool have_previous = false;
  int pcol = 0;
  double plast = 0;  // pixel row of the column before's last point
  int col = 0;
  // The column's values in data units (turned into rows once, at its end).
  float first = 0, lo = 0, hi = 0, last = 0;
  std::size_t ilo = 0, ihi = 0;
  auto flush = [&]() {
    if (marker) {
      mask.add({bx + ax * x[ilo], row(y[ilo])});
      if (ihi != ilo) mask.add({bx + ax * x[ihi], row(y[ihi])});
    }
    const double rfirst = row(first);
    if (line) {
      const double r1 = row(lo), r2 = row(hi);
      double top = std::min(r1, r2), bottom = std::max(r1, r2);
      if (have_previous && col > pcol + 1) {
        // The straight join across the empty columns (those on the picture:
        // zoomed in, two points may lie far outside it on either side).
        const double slope = (rfirst - plast) / static_cast<double>(col - pcol);
        for (int k = std::max(pcol + 1, -1), kend = std::min(col, width + 1); k < kend; ++k) {
          const double ya = plast + slope * (k - pcol - 0.5), yb = plast + slope * (k - pcol + 0.5);
          mask.add_span(k, pix(ya), pix(yb));
        }
        const double ye = plast + slope * (col - pcol - 0.5);
        top = std::min(top, ye);
        bottom = std::max(bottom, ye);
      } else if (have_previous) {
        // The join of neighbouring columns, half in each (as a line of one
        // column's width is drawn).
        const double mid = 0.5 * (plast + rfirst);
        if (col != pcol) mask.add_span(pcol, pix(plast), pix(mid));
        top = std::min(top, mid);
        bottom = std::max(bottom, mid);
      }
      mask.add_span(col, pix(top), pix(bottom));
    }
    have_previous = true;
    pcol = col;
    plast = row(last);
  };
  // A point stays in the column while its x is inside the column's x range,
  // so the pixel column is worked out only where the column changes.
  double xa = 0, xb = -1;
  bool started = false;
  for (std::size_t i = 0; i < n; ++i) {
    const float xv = x[i], yv = y[i];
    if (!(std::isfinite(xv) && std::isfinite(yv))) continue;
    if (!started || !(xv >= xa && xv < xb)) {
      const int k = pix(bx + ax * xv);
      if (!started || k != col) {
        if (started) flush();
        started = true;
        col = k;
        first = lo = hi = last = yv;
        ilo = ihi = i;
        const double e1 = (k - 0.5 - bx) / ax, e2 = (k + 0.5 - bx) / ax;
        xa = std::min(e1, e2);
        xb = std::max(e1, e2);
        continue;
      }
    }
    if (yv < lo) {
      lo = yv;
      ilo = i;
    }
    if (yv > hi) {
      hi = yv;
      ihi = i;
    }
    last = yv;
  }
  if (started) flush();
  mask.end(c);
  return true;
}

// The markers at (xs[i], ys[i]): one by one, or through the mask when many.
void put_markers(Canvas& c, std::span<const double> xs, std::span<const double> ys, gfx::Marker m) {
  const std::size_t n = std::min(xs.size(), ys.size());
  Marker_Mask& mask = marker_mask();
  if (n < kMaskedMarkers || c.mode() != gfx::DrawMode::Normal || !mask.begin(c, m, g_marker_size)) {
    c.markers(xs, ys, m);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) mask.add(c.to_pixel(xs[i], ys[i]));
  mask.end(c);
}

// Markers at (x[i], y[i] + offset); per column only the lowest and highest.
void draw_markers(Canvas& c, std::span<const float> x, std::span<const float> y, float offset, gfx::Marker m,
                  int columns) {
  const std::size_t n = std::min(x.size(), y.size());
  std::vector<double>& bx = buffer_x();
  std::vector<double>& by = buffer_y();
  bx.clear();
  by.clear();
  if (n <= static_cast<std::size_t>(columns)) {
    for (std::size_t i = 0; i < n; ++i) {
      bx.push_back(x[i]);
      by.push_back(static_cast<double>(y[i]) + offset);
    }
    put_markers(c, bx, by, m);
    return;
  }
  const gfx::Units u = c.units();
  const double to_col = static_cast<double>(columns) / (u.x2 - u.x1);
  long col = 0;
  std::size_t ilo = 0, ihi = 0;
  auto flush = [&]() {
    bx.push_back(x[ilo]);
    by.push_back(static_cast<double>(y[ilo]) + offset);
    if (ihi != ilo) {
      bx.push_back(x[ihi]);
      by.push_back(static_cast<double>(y[ihi]) + offset);
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    const long k = static_cast<long>(std::floor((static_cast<double>(x[i]) - u.x1) * to_col));
    if (i == 0 || k != col) {
      if (i != 0) flush();
      col = k;
      ilo = ihi = i;
      continue;
    }
    if (y[i] < y[ilo]) ilo = i;
    if (y[i] > y[ihi]) ihi = i;
  }
  if (n > 0) flush();
  put_markers(c, bx, by, m);
}

int marker_pixels(int size) {
  return std::max(1, static_cast<int>(std::lround(Char_Width_From_Size(size) * static_cast<float>(Plot().Pixel_Width))));
}

void set_text(Canvas& c, const Text_Setting& t) {
  c.set_colour(col(t.colour));
  c.set_char_size(Char_Width_From_Size(t.size), Char_Height_From_Size(t.size));
}

// One text in the face and style of its setting; the canvas goes back to
// the default face and style after it, so no later drawing inherits them.
void put_text(Canvas& c, const Text_Setting& t, double x, double y, std::string_view s,
              gfx::Align align = gfx::Align::Left, gfx::TextDirection direction = gfx::TextDirection::Horizontal) {
  c.set_font(Typeface_Of(t.family), Style_Code(t.style));
  c.text(x, y, s, align, direction);
  c.set_font(kDefaultTypeface, kDefaultTextStyle);
}

// Round tick spacing for about six intervals over lo..hi.
double tick_step(double lo, double hi) {
  const double span = hi - lo;
  if (!(span > 0) || !std::isfinite(span)) return 0;
  const double raw = span / 6.0;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / p;
  return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * p;
}

std::string number_text(double v, double step) {
  char buf[32];
  const int decimals = step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  if (std::fabs(v) < step * 1e-6) v = 0;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Tick marks and numbers of one axis, in frame units (g0..g1 the axis span).
void draw_scale(Canvas& c, bool x_axis, double lo, double hi, const Text_Setting& t) {
  const double step = tick_step(lo, hi);
  if (step <= 0) return;
  set_text(c, t);
  c.set_colour(col(t.colour));
  const double g0 = x_axis ? Graph_Frame::X0 : Graph_Frame::Y0;
  const double g1 = x_axis ? Graph_Frame::X1 : Graph_Frame::Y1;
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step) {
    const double g = g0 + (v - lo) / (hi - lo) * (g1 - g0);
    const std::string s = number_text(v, step);
    if (x_axis) {
      c.line(g, Graph_Frame::Y0, g, Graph_Frame::Y0 + 10);
      put_text(c, t, g, Graph_Frame::Y0 - 30, s, gfx::Align::Centre);
    } else {
      c.line(Graph_Frame::X0, g, Graph_Frame::X0 + 10, g);
      put_text(c, t, Graph_Frame::X0 - 8, g - 8, s, gfx::Align::Right);
    }
  }
}

constexpr std::array<char, 4> kJustify{'N', 'L', 'C', 'R'};

void write_justified(Canvas& c, const Text_Setting& t, double y, std::string_view s) {
  const char j = kJustify[static_cast<std::size_t>(std::clamp(t.position, 1, 4) - 1)];
  if (j == 'L') put_text(c, t, Graph_Frame::X0, y, s, gfx::Align::Left);
  if (j == 'C') put_text(c, t, 600.0, y, s, gfx::Align::Centre);
  if (j == 'R') put_text(c, t, Graph_Frame::X1, y, s, gfx::Align::Right);
}

// Y title by its code: T, C or B (top, centre, bottom of the axis).
void write_y_title(Canvas& c, const Text_Setting& t, std::string_view s) {
  const int position = t.position;
  if (position <= 1) return;
  const int row = (std::min(position, 10) - 2) / 3;  // 0 T, 1 C, 2 B
  const double y = row == 0 ? Graph_Frame::Y1 : row == 1 ? 400.0 : Graph_Frame::Y0;
  const gfx::Align a = row == 0 ? gfx::Align::Right : row == 1 ? gfx::Align::Centre : gfx::Align::Left;
  put_text(c, t, 60.0, y, s, a, gfx::TextDirection::Up);
}

// Profile k's observed points (markers, joining line, error bars).
void draw_observed(Canvas& c, const Pattern& m, const pt::PRF_Profile_Type& prf, const Curve_Style& st, int columns,
                   std::span<const float> xs, std::span<const float> ys, int colour) {
  set_marker_px(c, marker_pixels(st.marker_size));
  const bool mono = pt::Kind_Is(prf, "MONO");
  // Markers and line of one colour over many points: one mask for both.
  if (!mono && st.marker_type >= 2 && st.line_style >= 0 && xs.size() > static_cast<std::size_t>(columns) &&
      (colour >= 0 || st.marker_colour == st.line_colour)) {
    c.set_colour(col(colour < 0 ? st.line_colour : colour));
    if (draw_dense(c, xs, ys, 0.0f, shape_of(st.marker_type), true)) return;
  }
  if (st.marker_type >= 2) {
    c.set_colour(col(colour < 0 ? st.marker_colour : colour));
    draw_markers(c, xs, ys, 0.0f, shape_of(st.marker_type), columns);
  }
  if (mono && m.Sigma_Allocated && xs.size() == ys.size()) {
    c.set_colour(col(colour < 0 ? st.line_colour : colour));
    const std::size_t n = std::min(ys.size(), m.Sigma.size());
    // xs and ys may be a section of the pattern: find its first index.
    const std::size_t first = static_cast<std::size_t>(ys.data() - m.Y.data());
    for (std::size_t i = 0; i < n && first + i < m.Sigma.size(); ++i) {
      const float sg = m.Sigma[first + i];
      c.line(xs[i], ys[i] - sg, xs[i], ys[i] + sg);
    }
  }
  if (st.line_style >= 0 && !mono) {
    c.set_colour(col(colour < 0 ? st.line_colour : colour));
    draw_line(c, xs, ys, 0.0f, columns);
  }
}

}  // namespace

void plot_graph2d(int n, float xmin, float xmax, float ymin, float ymax) {
  Plot_State& ps = Plot();
  const Graph_Preferences& gp = Graph_Prefs();
  pt::Profile_Table_Type& t = pt::Profile_Table();
  ++ps.Graph_Calls;
  ps.Messages.clear();
  n = std::clamp(n, 0, t.nperfiles);
  const bool hard_copy = gfx::hard_copy_active();
  if (!hard_copy) {
    if (ps.Plot_Bitmap != 0) gfx::WBitmapDestroy(ps.Plot_Bitmap);
    ps.Plot_Bitmap = gfx::WBitmapCreate(ps.Pixel_Width, ps.Pixel_Height);
    gfx::IGrSelect(gfx::kTargetPicture, ps.Plot_Bitmap);
  }
  ps.Drawn_Xmin = xmin;
  ps.Drawn_Xmax = xmax;
  ps.Drawn_Ymin = ymin;
  ps.Drawn_Ymax = ymax;
  Canvas& c = gfx::canvas();
  c.set_mode(gfx::DrawMode::Normal);
  frame_area(c);
  c.clear(col(gp.Background));
  c.set_colour(col(gp.Foreground));
  c.set_fill(gfx::FillStyle::Solid);
  c.rectangle(Graph_Frame::X0, Graph_Frame::Y0, Graph_Frame::X1, Graph_Frame::Y1);
  c.set_fill(gfx::FillStyle::Outline);

  const int columns = std::max(1, static_cast<int>((Graph_Frame::Right - Graph_Frame::Left) * ps.Pixel_Width));
  data_area(c, xmin, xmax, ymin, ymax);
  // When every shown profile is one dense curve of one colour (no
  // calculated curve, no excluded region over it), they are handed to the
  // mask from the last to the first with each pixel written once: the
  // picture of drawing them in order, without the pixels that later
  // profiles cover (at 200 staggered profiles, most of them).
  bool occlude = !hard_copy && n >= 2;
  for (int k = 1; k <= n && occlude; ++k) {
    if (!ps.Profile_Shown[static_cast<std::size_t>(k)]) continue;
    const Curve_Style& st = gp.Profile_Style[static_cast<std::size_t>((k - 1) % kStyleRows)];
    const Pattern& m = t.Mono(k);
    const pt::PRF_Profile_Type& prf = t.Prf(k);
    set_marker_px(c, marker_pixels(st.marker_size));
    occlude = !pt::Kind_Is(prf, "MONO") && st.marker_type >= 2 && st.line_style >= 0 &&
              st.marker_colour == st.line_colour && points_of(m, m.Y) > static_cast<std::size_t>(columns) &&
              !ps.Calc_Shown[static_cast<std::size_t>(k)] && (!gp.Show_Excluded || prf.Nexcl <= 0) &&
              marker_mask().begin(c, shape_of(st.marker_type), g_marker_size);
  }
  if (occlude) {
    marker_mask().set_occluding(c, true);
    for (int k = n; k >= 1; --k) {
      if (!ps.Profile_Shown[static_cast<std::size_t>(k)]) continue;
      const Curve_Style& st = gp.Profile_Style[static_cast<std::size_t>((k - 1) % kStyleRows)];
      const Pattern& m = t.Mono(k);
      const std::size_t np = points_of(m, m.Y);
      draw_observed(c, m, t.Prf(k), st, columns, std::span<const float>(m.X.data(), np),
                    std::span<const float>(m.Y.data(), np), -1);
    }
    marker_mask().set_occluding(c, false);
  }
  for (int k = 1; k <= n && !occlude; ++k) {
    if (!ps.Profile_Shown[static_cast<std::size_t>(k)]) continue;
    const Curve_Style& st = gp.Profile_Style[static_cast<std::size_t>((k - 1) % kStyleRows)];
    const Pattern& m = t.Mono(k);
    const pt::PRF_Profile_Type& prf = t.Prf(k);
    const std::size_t np = points_of(m, m.Y);
    const std::span<const float> xs(m.X.data(), np), ys(m.Y.data(), np);
    draw_observed(c, m, prf, st, columns, xs, ys, -1);
    if (ps.Calc_Shown[static_cast<std::size_t>(k)]) {
      const std::size_t nc = points_of(m, m.Ycalc);
      c.set_colour(col(gp.Calc.line_colour));
      draw_line(c, std::span<const float>(m.X.data(), nc), std::span<const float>(m.Ycalc.data(), nc), 0.0f, columns);
    }
    if (gp.Show_Excluded && prf.Nexcl > 0 && np > 0) {
      const int nr = std::min(prf.Nexcl, pt::kMaxExcludedRegions);
      for (int r = 0; r < nr; ++r) {
        const float lo = prf.Excl_Min[static_cast<std::size_t>(r)], hi = prf.Excl_Max[static_cast<std::size_t>(r)];
        if (lo > hi || lo >= xmax || hi <= xmin || lo > xs[np - 1] || hi < xs[0]) continue;
        const auto first = std::lower_bound(xs.begin(), xs.end(), lo);
        const auto last = std::upper_bound(xs.begin(), xs.end(), hi);
        const std::size_t i1 = static_cast<std::size_t>(first - xs.begin());
        const std::size_t i2 = static_cast<std::size_t>(last - xs.begin());
        if (i2 < i1 + 2) continue;
        Curve_Style grey = st;
        draw_observed(c, m, prf, grey, columns, xs.subspan(i1, i2 - i1), ys.subspan(i1, i2 - i1), gp.Excl_Colour);
      }
    }
  }

  frame_area(c);
  // Title.
  if (gp.Title.position > 1) {
    std::string title;
    if (n >= 2) {
      title = std::string(gp.Multi_Title.view());
    } else if (n == 1) {
      if (gp.Single_Title.len_trim() >= 5) {
        title = std::string(gp.Single_Title.trimmed());
      } else {
        std::string_view own = t.Mono(n).Title.trimmed();
        const std::size_t p = own.find("CELL:");
        if (p != std::string_view::npos) own = own.substr(0, p);
        title = std::string(own);
      }
    }
    set_text(c, gp.Title);
    write_justified(c, gp.Title, Graph_Frame::Y1 + 40, title);
  }
  draw_scale(c, true, xmin, xmax, gp.X_Scale);
  if (ps.PRF_Present && gp.Hide_Below_Zero) {
    const double gy = Graph_Frame::Y0 + (0.0 - ymin) / (ymax - ymin) * (Graph_Frame::Y1 - Graph_Frame::Y0);
    if (std::isfinite(gy) && gy > Graph_Frame::Y0) {
      c.set_colour(col(gp.Background));
      c.set_fill(gfx::FillStyle::Solid);
      c.rectangle(0.0, 108.0, Graph_Frame::X0, std::min(0.9 * gy, Graph_Frame::Height));
      c.set_fill(gfx::FillStyle::Outline);
    }
  }
  draw_scale(c, false, ymin, ymax, gp.Y_Scale);
  Xspace_State& xv = Xspace_Vars();
  if (gp.Y_Title.position > 1) {
    if (t.nperfiles >= 1 && !t.Mono(1).Legend_Y.blank() && !ps.PRF_Present) xv.Yaxis_Title = t.Mono(1).Legend_Y.trimmed();
    set_text(c, gp.Y_Title);
    write_y_title(c, gp.Y_Title, xv.Yaxis_Title.trimmed());
  }
  if (gp.X_Title.position > 1) {
    set_text(c, gp.X_Title);
    write_justified(c, gp.X_Title, Graph_Frame::Y0 - 70, xv.Xaxis_Title.trimmed());
  }

  if (ps.PRF_Present) {
    const int a = ps.ProfilePRFactive;
    if (a < 1) throw std::logic_error("Fault /lvmar_graphics/plot_graph2d/034");
    if (n < a) throw std::logic_error("Fault /lvmar_graphics/plot_graph2d/035");
    const Pattern& m = t.Mono(a);
    const pt::PRF_Profile_Type& prf = t.Prf(a);
    const bool mono = pt::Kind_Is(prf, "MONO");
    const std::size_t nc = points_of(m, m.Ycalc);
    const std::span<const float> xs(m.X.data(), nc), yc(m.Ycalc.data(), nc);
    data_area(c, xmin, xmax, ymin, ymax);
    if (ps.Show_Calc) {
      c.set_colour(col(gp.Calc.line_colour));
      if (mono) {
        set_marker_px(c, marker_pixels(gp.Calc.marker_size));
        if (gp.Calc.marker_type >= 2) draw_markers(c, xs, yc, 0.0f, shape_of(gp.Calc.marker_type), columns);
      } else {
        draw_line(c, xs, yc, 0.0f, columns);
      }
    }
    if (ps.Show_Diff) {
      const std::size_t nd = std::min(nc, points_of(m, m.Y));
      static std::vector<float> diff;
      diff.resize(nd);
      for (std::size_t i = 0; i < nd; ++i) diff[i] = m.Y[i] - m.Ycalc[i];
      const std::span<const float> xd(m.X.data(), nd);
      c.set_colour(col(gp.Diff.line_colour));
      if (mono) {
        set_marker_px(c, marker_pixels(gp.Diff.marker_size));
        if (gp.Diff.marker_type >= 2) draw_markers(c, xd, diff, ps.PRF_Base, shape_of(gp.Diff.marker_type), columns);
      } else {
        // Points inside an excluded region lie on the zero line.
        const int nr = std::clamp(prf.Nexcl, 0, pt::kMaxExcludedRegions);
        for (int r = 0; r < nr; ++r) {
          const float lo = prf.Excl_Min[static_cast<std::size_t>(r)], hi = prf.Excl_Max[static_cast<std::size_t>(r)];
          const auto i1 = std::lower_bound(xd.begin(), xd.end(), lo) - xd.begin();
          const auto i2 = std::upper_bound(xd.begin(), xd.end(), hi) - xd.begin();
          for (auto i = i1; i < i2; ++i) diff[static_cast<std::size_t>(i)] = 0.0f;
        }
        draw_line(c, xd, diff, ps.PRF_Base, columns);
      }
    }
    if (ps.Show_Bgr) {
      const std::size_t nb = points_of(m, m.Bgr);
      c.set_colour(col(gp.Diff.line_colour));
      set_marker_px(c, marker_pixels(gp.Diff.marker_size));
      if (gp.Diff.marker_type >= 2)
        draw_markers(c, std::span<const float>(m.X.data(), nb), std::span<const float>(m.Bgr.data(), nb), 0.0f,
                     shape_of(gp.Diff.marker_type), columns);
    }
    c.set_colour(col(gp.Tick_Colour));
    if (ps.Show_Ticks && prf.Nphases >= 1) {
      const bool by_code =
          m.Scattering_Variable.trimmed() == "Distance" && m.Legend_X.view().find("ixel") == std::string_view::npos;
      const std::size_t nr = std::min({static_cast<std::size_t>(std::max(prf.Nref, 0)), prf.Refl_Pos.size(),
                                       prf.Refl_Phase.size()});
      const int np = std::min(prf.Nphases, kMaxPhases);
      int bad = 0;
      for (std::size_t j = 0; j < nr; ++j) {
        const int p = prf.Refl_Phase[j];
        if (p < 1 || p > np) {
          ++bad;
          continue;
        }
        const float x = prf.Refl_Pos[j];
        if (x < xmin || x > xmax) continue;
        if (by_code && j < prf.Refl_Code.size()) {
          int idx = prf.Refl_Code[j] % 20;
          if (idx < 1) idx = 1;
          c.set_colour(col(kTickCodeColours[static_cast<std::size_t>(idx - 1)]));
        }
        c.line(x, ps.PRF_Base + ps.Tick_High[static_cast<std::size_t>(p)], x,
               ps.PRF_Base + ps.Tick_Low[static_cast<std::size_t>(p)]);
      }
      if (bad > 0) {
        ps.Messages.push_back("File " + std::string(prf.Filename.trimmed()) + ": " + std::to_string(bad) +
                              " reflection(s) with a phase outside 1.." + std::to_string(np) + " are not drawn");
      }
    }
  }

  frame_area(c);
  if (ps.Centre_Target) {
    c.set_colour(gfx::kBlack);
    c.line(600, 120, 600, 680);
    c.line(180, 400, 1020, 400);
    c.rectangle(500, 320, 700, 480);
    c.rectangle(400, 240, 800, 560);
  }
  c.set_colour(gfx::kBlack);
  c.rectangle(Graph_Frame::X0, Graph_Frame::Y0, Graph_Frame::X1, Graph_Frame::Y1);
  c.rectangle(Graph_Frame::X0 - 1, Graph_Frame::Y0 - 1, Graph_Frame::X1 + 1, Graph_Frame::Y1 + 1);

  if (gp.Legend.position > 1 && t.nperfiles <= kLegendLimit) {
    set_text(c, gp.Legend);
    const double x = gp.Legend.position == 2 ? 216.0 : gp.Legend.position == 3 ? 840.0 : 1044.0;
    set_marker_px(c, marker_pixels(gp.Legend.size));
    for (int k = 1; k <= n; ++k) {
      const Curve_Style& st = gp.Profile_Style[static_cast<std::size_t>((k - 1) % kStyleRows)];
      const double y = (0.8 - 0.02 * (k - 1)) * Graph_Frame::Height;
      c.set_colour(col(st.line_colour));
      c.marker(x, y + 4, gfx::Marker::Circle);
      put_text(c, gp.Legend, x + 12, y, t.Prf(k).Filename.trimmed());
    }
  }
  if (!hard_copy) gfx::WBitmapPut(ps.Plot_Bitmap, ps.Window, 0, 0);
}

}  // namespace plot::views
