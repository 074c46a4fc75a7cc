// Rasterisation of the canvas: Bresenham lines after clipping to the raster
// (Liang-Barsky), rectangles and markers as sets of pixels each touched
// once, and text as strokes of the vector font.
#include "platform/gfx/gfx_canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/gfx_font.h"

namespace platform::gfx {
namespace {

// Nearest pixel, saturated at +-1e9 (far beyond any raster, so clipping still
// sees the point outside; a cast of a larger value or of NaN is undefined).
int round_px(double v) noexcept {
  constexpr double kFar = 1.0e9;
  // Halves round upwards on both sides of zero: 2.5 gives 3, -0.5 gives 0 and -0.6 gives -1.
  const double r = std::floor(v + 0.5);
  // Written as a negated comparison so that NaN, which fails every comparison, also lands here and
  // becomes -1e9.
  if (!(r > -kFar)) return -static_cast<int>(kFar);
  if (!(r < kFar)) return static_cast<int>(kFar);
  return static_cast<int>(r);
}

// Clips the segment to [lo_x, hi_x] x [lo_y, hi_y] (Cohen-Sutherland); false
// when nothing is left. A clipped end gets the bound's coordinate exactly,
// so a segment from -1e300 to 1e300 keeps its pixels.
bool clip(double& x1, double& y1, double& x2, double& y2, double lo_x, double lo_y, double hi_x,
          double hi_y) noexcept {
  // NaN would compare as inside every bound in the code below, so non-finite ends are refused
  // before any code is formed.
  if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2))) return false;
  // One bit per side crossed: left 1, right 2, above 4, below 8. A point both left of and above
  // the box gets 5.
  auto code = [&](double x, double y) {
    return (x < lo_x ? 1 : 0) | (x > hi_x ? 2 : 0) | (y < lo_y ? 4 : 0) | (y > hi_y ? 8 : 0);
  };
  int c1 = code(x1, y1);
  int c2 = code(x2, y2);
  // A set bit in both codes means both ends lie beyond the same side, so nothing is visible. The
  // pass limit ends the loop even if rounding leaves a cut point just outside again.
  for (int pass = 0; pass < 8; ++pass) {
    if ((c1 | c2) == 0) return true;
    if ((c1 & c2) != 0) return false;
    const int out = c1 != 0 ? c1 : c2;
    double x = 0.0;
    double y = 0.0;
    // The divisor is not zero: the end being moved is beyond this bound and the other end is not,
    // so their y differ. For a box of 0 to 9, the segment (-10, 5) to (10, 5) is cut to x = 0 in
    // one pass and x = 9 in the next.
    if ((out & 4) != 0) {
      y = lo_y;
      x = x1 + (x2 - x1) * ((lo_y - y1) / (y2 - y1));
    } else if ((out & 8) != 0) {
      y = hi_y;
      x = x1 + (x2 - x1) * ((hi_y - y1) / (y2 - y1));
    } else if ((out & 1) != 0) {
      x = lo_x;
      y = y1 + (y2 - y1) * ((lo_x - x1) / (x2 - x1));
    } else {
      x = hi_x;
      y = y1 + (y2 - y1) * ((hi_x - x1) / (x2 - x1));
    }
    // Differences of huge coordinates can overflow; a cut point that is not finite drops the
    // segment.
    if (!(std::isfinite(x) && std::isfinite(y))) return false;
    if (out == c1) {
      x1 = x;
      y1 = y;
      c1 = code(x1, y1);
    } else {
      x2 = x;
      y2 = y;
      c2 = code(x2, y2);
    }
  }
  return (c1 | c2) == 0;
}

// The pixels of a Bresenham line from (x0, y0) to (x1, y1), both included.
template <class F>
void bresenham(int x0, int y0, int x1, int y1, F&& put) {
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  // dy is kept negative, so err balances the two axes in one sum. From (0, 0) to (3, 1), err
  // starts at 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
  int err = dx + dy;
  for (;;) {
    put(x0, y0);
    if (x0 == x1 && y0 == y1) break;
    // Both tests use the same doubled error, so one step may move in x and y together. Taking it
    // again after the first update would change the path. The ends must be small enough for this
    // doubling to fit an int, which clipping ensures for canvas lines.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Fills pts with pixel offsets from the marker's centre, y growing downwards, for a half-size h.
// With h = 0 each shape shrinks to the single offset (0, 0).
void marker_pattern(Marker shape, int h, std::vector<std::pair<int, int>>& pts) {
  pts.clear();
  switch (shape) {
    case Marker::Dot: pts.emplace_back(0, 0); break;
    case Marker::Plus:
      for (int i = -h; i <= h; ++i) {
        pts.emplace_back(i, 0);
        pts.emplace_back(0, i);
      }
      break;
    case Marker::Cross:
      for (int i = -h; i <= h; ++i) {
        pts.emplace_back(i, i);
        pts.emplace_back(i, -i);
      }
      break;
    case Marker::Square:
      for (int i = -h; i <= h; ++i) {
        pts.emplace_back(i, -h);
        pts.emplace_back(i, h);
        pts.emplace_back(-h, i);
        pts.emplace_back(h, i);
      }
      break;
    case Marker::FilledSquare:
      for (int j = -h; j <= h; ++j) {
        for (int i = -h; i <= h; ++i) pts.emplace_back(i, j);
      }
      break;
    case Marker::Diamond:
      for (int i = -h; i <= h; ++i) {
        // The outline satisfies |i| + |j| = h: for h = 2, i = -2 gives j = 0, i = -1 gives 1 and i
        // = 0 gives 2.
        const int j = h - std::abs(i);
        pts.emplace_back(i, j);
        pts.emplace_back(i, -j);
      }
      break;
    case Marker::Circle: {
      // Midpoint circle of radius h.
      int x = h;
      int y = 0;
      // One eighth of the circle is walked and mirrored into the other seven. For h = 2 the walk
      // visits (2, 0) with err -1, then (2, 1) with err 2, and stops when x = 1 falls below y = 2.
      int err = 1 - h;
      while (x >= y) {
        for (auto [a, b] : {std::pair{x, y}, std::pair{y, x}}) {
          pts.emplace_back(a, b);
          pts.emplace_back(-a, b);
          pts.emplace_back(a, -b);
          pts.emplace_back(-a, -b);
        }
        ++y;
        if (err < 0) {
          err += 2 * y + 1;
        } else {
          --x;
          err += 2 * (y - x) + 1;
        }
      }
      break;
    }
    case Marker::Triangle: {
      auto put = [&pts](int a, int b) { pts.emplace_back(a, b); };
      // Positive offsets point down the raster, so the base lies at +h and the apex at -h, above
      // the centre.
      for (int i = -h; i <= h; ++i) pts.emplace_back(i, h);
      bresenham(-h, h, 0, -h, put);
      bresenham(h, h, 0, -h, put);
      break;
    }
  }
  // The shapes above add some offsets twice, such as the centre of a plus. In Xor mode a second
  // flip would erase the pixel, so duplicates must go.
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
}

}  // namespace

void Canvas::set_area(Area a) noexcept {
  // A non-finite bound becomes 0, and the swaps below leave x1 <= x2 and y1 <= y2, an order that
  // area_box and the clipping rely on.
  auto c = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  a = {c(a.x1), c(a.y1), c(a.x2), c(a.y2)};
  if (a.x2 < a.x1) std::swap(a.x1, a.x2);
  if (a.y2 < a.y1) std::swap(a.y1, a.y2);
  area_ = a;
}

bool Canvas::set_units(Units u) noexcept {
  if (!(std::isfinite(u.x1) && std::isfinite(u.x2) && std::isfinite(u.y1) && std::isfinite(u.y2))) return false;
  // to_pixel divides by both spans, so an empty one is refused and the old units stay. A reversed
  // axis, with x1 above x2, is allowed.
  if (u.x1 == u.x2 || u.y1 == u.y2) return false;
  units_ = u;
  return true;
}

void Canvas::set_char_size(float width, float height) noexcept {
  // Width and height are judged separately: a bad value keeps the old one without blocking the
  // other.
  if (std::isfinite(width) && width > 0.0f) char_width_ = width;
  if (std::isfinite(height) && height > 0.0f) char_height_ = height;
}

Canvas::Box Canvas::area_box() const noexcept {
  // The box runs between pixel centres, hence the size minus one: on a raster 101 wide, an area
  // from 0.2 to 0.8 spans about pixels 20 to 80. Area fractions count y from the bottom and pixels
  // from the top, so y2 gives the top edge.
  const double w = target_ == nullptr ? 0.0 : static_cast<double>(std::max(target_->width() - 1, 0));
  const double h = target_ == nullptr ? 0.0 : static_cast<double>(std::max(target_->height() - 1, 0));
  return {area_.x1 * w, (1.0 - area_.y2) * h, area_.x2 * w, (1.0 - area_.y1) * h};
}

PixelPoint Canvas::to_pixel(double x, double y) const noexcept {
  const Box b = area_box();
  // Nothing is clamped here, so points outside the units map outside the box. With units 0 to 10
  // on pixels 20 to 80, x = 5 gives 50 and x = 20 gives 140.
  return {b.left + (x - units_.x1) / (units_.x2 - units_.x1) * (b.right - b.left),
          b.bottom - (y - units_.y1) / (units_.y2 - units_.y1) * (b.bottom - b.top)};
}

Point Canvas::to_units(double px, double py) const noexcept {
  const Box b = area_box();
  const double w = b.right - b.left;
  const double h = b.bottom - b.top;
  // A box with no width or height cannot be inverted, so the first unit bound is returned instead
  // of dividing by zero.
  return {w == 0.0 ? units_.x1 : units_.x1 + (px - b.left) / w * (units_.x2 - units_.x1),
          h == 0.0 ? units_.y1 : units_.y1 + (b.bottom - py) / h * (units_.y2 - units_.y1)};
}

void Canvas::update_clip() noexcept {
  // Needs a target, which the callers test first. The bounds are inclusive pixels and are worked
  // out again by each drawing call, so a changed area takes effect before plot reads them.
  clip_ = {0, 0, target_->width() - 1, target_->height() - 1};
  if (!clip_to_area_) return;
  const Box b = area_box();
  clip_.x0 = std::max(clip_.x0, round_px(b.left));
  clip_.y0 = std::max(clip_.y0, round_px(b.top));
  clip_.x1 = std::min(clip_.x1, round_px(b.right));
  clip_.y1 = std::min(clip_.y1, round_px(b.bottom));
}

void Canvas::plot(int x, int y) noexcept {
  if (!rasterise_) return;
  // This test keeps the writes within the raster, so callers may pass pixels outside it, as
  // markers does, provided update_clip has run.
  if (x < clip_.x0 || y < clip_.y0 || x > clip_.x1 || y > clip_.y1) return;
  if (mode_ == DrawMode::Xor) {
    target_->flip(x, y, colour_);
  } else {
    target_->set(x, y, colour_);
  }
}

void Canvas::plot_unique() {
  std::sort(points_.begin(), points_.end());
  points_.erase(std::unique(points_.begin(), points_.end()), points_.end());
  for (auto [x, y] : points_) plot(x, y);
  points_.clear();
}

void Canvas::clear(Colour background) noexcept {
  if (target_ == nullptr) return;
  const Box b = area_box();
  const int x0 = std::max(round_px(b.left), 0);
  const int x1 = std::min(round_px(b.right), target_->width() - 1);
  const int y0 = std::max(round_px(b.top), 0);
  const int y1 = std::min(round_px(b.bottom), target_->height() - 1);
  // The background is written directly, so neither the draw mode nor the clip setting affects it.
  // With rasterising off the loop is skipped, but the sink still gets its rectangle below.
  for (int y = y0; y <= y1 && rasterise_; ++y) {
    for (int x = x0; x <= x1; ++x) target_->set(x, y, background);
  }
  if (sink_ != nullptr && x0 <= x1 && y0 <= y1) sink_->fill_rect(x0, y0, x1, y1, background & 0xFFFFFFu);
  // The next line_to must draw its start pixel again, because the clear may have wiped it.
  pen_started_ = false;
}

bool Canvas::set_dash(std::span<const int> lengths) noexcept {
  // Entries alternate drawn and blank lengths, so their number must be even. Everything is checked
  // before anything is stored, so a refused pattern leaves the old one. An empty list means a
  // solid line.
  if (lengths.size() > kMaxDashEntries || lengths.size() % 2 != 0) return false;
  int period = 0;
  for (const int v : lengths) {
    if (v < 1 || v > 255) return false;
    period += v;
  }
  std::copy(lengths.begin(), lengths.end(), dash_.begin());
  dash_count_ = lengths.size();
  dash_period_ = period;
  return true;
}

void Canvas::set_line_style(LineStyle style) noexcept {
  static constexpr std::array<int, 2> kDots{1, 2};
  static constexpr std::array<int, 2> kDashes{6, 4};
  static constexpr std::array<int, 4> kDotDash{6, 3, 1, 3};
  switch (style) {
    case LineStyle::Dots: set_dash(kDots); break;
    case LineStyle::Dashes: set_dash(kDashes); break;
    case LineStyle::DotDash: set_dash(kDotDash); break;
    case LineStyle::Solid: default: set_dash({}); break;
  }
}

bool Canvas::dash_on(int along) const noexcept {
  if (dash_count_ == 0) return true;
  // The early return above also keeps this from dividing by a zero period. With {6, 4}, position 7
  // leaves 1 after the first entry and falls in the blank one; position -1 wraps to 9, also blank.
  int r = along % dash_period_;
  if (r < 0) r += dash_period_;
  for (std::size_t k = 0; k < dash_count_; ++k) {
    if (r < dash_[k]) return k % 2 == 0;
    r -= dash_[k];
  }
  return true;
}

void Canvas::segment(double x1, double y1, double x2, double y2, bool skip_first) {
  if (target_ == nullptr) return;
  update_clip();
  // The true start is kept because clip overwrites its arguments, and a start moved by clipping is
  // a pixel that no earlier segment has drawn.
  const double ox = x1;
  const double oy = y1;
  // The box is half a pixel wider than the clip, so an end at 9.4, which rounds to a last pixel of
  // 9, is not cut away.
  if (!clip(x1, y1, x2, y2, clip_.x0 - 0.5, clip_.y0 - 0.5, clip_.x1 + 0.5, clip_.y1 + 0.5)) return;
  const int a = round_px(x1);
  const int b = round_px(y1);
  // The first pixel is left out only when clipping kept the true start.
  const bool skip = skip_first && x1 == ox && y1 == oy;
  if (dashed_line_ && dash_count_ != 0) {
    // Pixel by pixel along the line, the pattern read at the coordinate of
    // the major axis; hard copy gets each drawn run as one line.
    const int c = round_px(x2);
    const int d = round_px(y2);
    // Reading the pattern at the raster coordinate instead of the distance from the start lets it
    // run on across joined segments. With {6, 4}, a flat line from x = 4 draws 4 and 5, leaves 6
    // to 9 blank and draws from 10.
    const bool x_major = std::abs(c - a) >= std::abs(d - b);
    bool first = true;
    bool in_run = false;
    int rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0;
    auto flush = [&] {
      if (!in_run || sink_ == nullptr) return;
      if (rx0 == rx1 && ry0 == ry1)
        sink_->fill_rect(rx0, ry0, rx0, ry0, sink_colour());
      else
        sink_->line({static_cast<double>(rx0), static_cast<double>(ry0)},
                    {static_cast<double>(rx1), static_cast<double>(ry1)}, sink_colour());
    };
    bresenham(a, b, c, d, [&](int x, int y) {
      // A skipped first pixel counts as blank, so it starts no run for the sink either.
      const bool on = !(first && skip) && dash_on(x_major ? x : y);
      first = false;
      if (on) {
        if (!in_run) rx0 = x, ry0 = y;
        rx1 = x, ry1 = y;
        in_run = true;
        if (rasterise_) plot(x, y);
      } else {
        flush();
        in_run = false;
      }
    });
    // A run that reaches the end of the line is still open here and would otherwise be lost to the
    // sink.
    flush();
    return;
  }
  if (sink_ != nullptr) {
    // A segment that falls on one pixel has no length as a line, so the sink gets it as a
    // one-pixel rectangle.
    if (a == round_px(x2) && b == round_px(y2)) {
      sink_->fill_rect(a, b, a, b, sink_colour());
    } else {
      sink_->line({static_cast<double>(a), static_cast<double>(b)},
                  {static_cast<double>(round_px(x2)), static_cast<double>(round_px(y2))}, sink_colour());
    }
  }
  if (!rasterise_) return;
  bool first = true;
  bresenham(a, b, round_px(x2), round_px(y2), [&](int x, int y) {
    if (!(first && skip)) plot(x, y);
    first = false;
  });
}

void Canvas::move_to(double x, double y) noexcept {
  pen_ = to_pixel(x, y);
  // No pixel is drawn by moving, so the following line_to must include its first one.
  pen_started_ = false;
}

void Canvas::line_to(double x, double y) {
  const PixelPoint p = to_pixel(x, y);
  // A step that stays within the pen's pixel draws nothing once the path has started, since that
  // pixel is already there and Xor would erase it. On a fresh path it draws a single dot.
  const bool same = round_px(p.x) == round_px(pen_.x) && round_px(p.y) == round_px(pen_.y);
  // Only pen lines honour the dash pattern. Text strokes call segment directly with the flag off
  // and stay solid.
  dashed_line_ = true;
  if (!(same && pen_started_)) segment(pen_.x, pen_.y, p.x, p.y, pen_started_);
  dashed_line_ = false;
  // The unrounded position is kept, so rounding errors do not add up along a path of many short
  // steps.
  pen_ = p;
  pen_started_ = true;
}

void Canvas::line(double x1, double y1, double x2, double y2) {
  move_to(x1, y1);
  line_to(x2, y2);
}

void Canvas::polyline(std::span<const double> xs, std::span<const double> ys) {
  // Surplus entries of the longer list are ignored.
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n == 0) return;
  move_to(xs[0], ys[0]);
  // A lone point has no segment, so a line back to itself leaves a dot.
  if (n == 1) {
    line_to(xs[0], ys[0]);
    return;
  }
  for (std::size_t i = 1; i < n; ++i) line_to(xs[i], ys[i]);
}

void Canvas::rectangle(double x1, double y1, double x2, double y2) {
  if (target_ == nullptr) return;
  const PixelPoint a = to_pixel(x1, y1);
  const PixelPoint b = to_pixel(x2, y2);
  if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y))) return;
  update_clip();
  const double big = 1.0e9;  // far outside any raster, still an int
  int l = round_px(std::clamp(std::min(a.x, b.x), -big, big));
  int r = round_px(std::clamp(std::max(a.x, b.x), -big, big));
  int t = round_px(std::clamp(std::min(a.y, b.y), -big, big));
  int bo = round_px(std::clamp(std::max(a.y, b.y), -big, big));
  if (fill_ == FillStyle::Solid) {
    // Filled pixels run over the overlap of rectangle and clip, both edges included, so a far
    // larger rectangle costs no more than the clip.
    const int ya = std::max(t, clip_.y0);
    const int yb = std::min(bo, clip_.y1);
    const int xa = std::max(l, clip_.x0);
    const int xb = std::min(r, clip_.x1);
    for (int y = ya; y <= yb && rasterise_; ++y) {
      for (int x = xa; x <= xb; ++x) plot(x, y);
    }
    if (sink_ != nullptr && xa <= xb && ya <= yb) sink_->fill_rect(xa, ya, xb, yb, sink_colour());
    return;
  }
  if (sink_ != nullptr) {
    // The outline as its visible runs of pixels.
    auto run = [&](int xa, int ya, int xb, int yb) {
      if (xa <= xb && ya <= yb) sink_->fill_rect(xa, ya, xb, yb, sink_colour());
    };
    const int xa = std::max(l, clip_.x0);
    const int xb = std::min(r, clip_.x1);
    if (t >= clip_.y0 && t <= clip_.y1) run(xa, t, xb, t);
    if (bo != t && bo >= clip_.y0 && bo <= clip_.y1) run(xa, bo, xb, bo);
    // The sides leave out the top and bottom rows, so no corner is covered twice. With l = 2, r =
    // 5, t = 3 and bo = 6, the rows give 8 pixels and the sides 4 more on rows 4 and 5.
    const int ya = std::max(t + 1, clip_.y0);
    const int yb = std::min(bo - 1, clip_.y1);
    if (l >= clip_.x0 && l <= clip_.x1) run(l, ya, l, yb);
    if (r != l && r >= clip_.x0 && r <= clip_.x1) run(r, ya, r, yb);
  }
  for (int x = std::max(l, clip_.x0); x <= std::min(r, clip_.x1); ++x) {
    plot(x, t);
    // A rectangle one row high has a single edge; plotting it twice would cancel it in Xor mode.
    // The test on l and r below does the same for a single column.
    if (bo != t) plot(x, bo);
  }
  for (int y = std::max(t + 1, clip_.y0); y <= std::min(bo - 1, clip_.y1); ++y) {
    plot(l, y);
    if (r != l) plot(r, y);
  }
}

void Canvas::marker(double x, double y, Marker shape) {
  const double xs[1] = {x};
  const double ys[1] = {y};
  markers(xs, ys, shape);
}

void Canvas::markers(std::span<const double> xs, std::span<const double> ys, Marker shape) {
  if (target_ == nullptr) return;
  update_clip();
  // The halving drops the remainder, so sizes 6 and 7 both give h = 3 and a pattern 7 pixels wide.
  marker_pattern(shape, marker_size_ / 2, points_);
  // The pattern is built once and reused for each point. Duplicates are removed within a marker,
  // not between markers, so overlapping ones cancel each other in Xor mode where they meet.
  const std::vector<std::pair<int, int>> pattern = std::move(points_);
  points_.clear();
  const int reach = marker_size_ + 1;
  const int W = target_->width();
  const int H = target_->height();
  const std::size_t n = std::min(xs.size(), ys.size());
  for (std::size_t i = 0; i < n; ++i) {
    const PixelPoint p = to_pixel(xs[i], ys[i]);
    // Centres too far out to touch the raster are passed over, and the negated test also drops
    // NaN.
    if (!(p.x > -reach && p.y > -reach && p.x < W + reach && p.y < H + reach)) continue;
    const int cx = round_px(p.x);
    const int cy = round_px(p.y);
    for (auto [dx, dy] : pattern) {
      const int x = cx + dx;
      const int y = cy + dy;
      plot(x, y);
      if (sink_ != nullptr && x >= clip_.x0 && y >= clip_.y0 && x <= clip_.x1 && y <= clip_.y1) {
        sink_->fill_rect(x, y, x, y, sink_colour());
      }
    }
  }
}

void Canvas::pixel_run(int y, int x0, int x1) {
  if (target_ == nullptr) return;
  update_clip();
  if (y < clip_.y0 || y > clip_.y1) return;
  // The row and both ends are raster pixels, not units, with x0 and x1 included. Ends given in
  // reverse order draw nothing.
  x0 = std::max(x0, clip_.x0);
  x1 = std::min(x1, clip_.x1);
  if (x0 > x1) return;
  for (int x = x0; x <= x1 && rasterise_; ++x) plot(x, y);
  if (sink_ != nullptr) sink_->fill_rect(x0, y, x1, y, sink_colour());
}

void Canvas::polygon(std::span<const double> xs, std::span<const double> ys) {
  if (target_ == nullptr) return;
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n == 0) return;
  if (fill_ != FillStyle::Solid || n < 3) {
    // Outlines stay solid whatever the pen's dashes.
    const std::size_t dashes = dash_count_;
    // A zero count makes segment take its solid path. The saved count must go back before
    // returning, or the pen would lose its dashes.
    dash_count_ = 0;
    move_to(xs[0], ys[0]);
    for (std::size_t i = 1; i < n; ++i) line_to(xs[i], ys[i]);
    // Three or more points are closed back to the first, two stay a single open line, and one
    // becomes a dot.
    if (n > 2) line_to(xs[0], ys[0]);
    if (n == 1) line_to(xs[0], ys[0]);
    dash_count_ = dashes;
    return;
  }
  update_clip();
  poly_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const PixelPoint p = to_pixel(xs[i], ys[i]);
    // One vertex that is not finite drops the whole polygon, as no edge could be computed from it.
    if (!(std::isfinite(p.x) && std::isfinite(p.y))) return;
    poly_.push_back(p);
  }
  // Sutherland-Hodgman against the clip box (widened by half a pixel), so
  // far corners never reach the scan conversion.
  const double bounds[4] = {clip_.x0 - 0.5, clip_.y0 - 0.5, clip_.x1 + 0.5, clip_.y1 + 0.5};
  // Each pass cuts the polygon by one side of the box, reading poly_ and writing poly_clipped_;
  // the swap hands the result to the next side.
  for (int edge = 0; edge < 4 && !poly_.empty(); ++edge) {
    auto inside = [&](const PixelPoint& p) {
      switch (edge) {
        case 0: return p.x >= bounds[0];
        case 1: return p.y >= bounds[1];
        case 2: return p.x <= bounds[2];
        default: return p.y <= bounds[3];
      }
    };
    auto cut = [&](const PixelPoint& a, const PixelPoint& b) {
      const bool vertical = edge == 0 || edge == 2;
      const double v = bounds[edge];
      // cut is called only when one point is inside and the other outside, so the divisor cannot
      // be zero. The bound itself is returned as the coordinate, free of rounding.
      const double t = vertical ? (v - a.x) / (b.x - a.x) : (v - a.y) / (b.y - a.y);
      return vertical ? PixelPoint{v, a.y + t * (b.y - a.y)} : PixelPoint{a.x + t * (b.x - a.x), v};
    };
    poly_clipped_.clear();
    for (std::size_t i = 0; i < poly_.size(); ++i) {
      const PixelPoint& cur = poly_[i];
      const PixelPoint& prev = poly_[(i + poly_.size() - 1) % poly_.size()];
      const bool ci = inside(cur);
      const bool pi = inside(prev);
      if (ci) {
        // An edge coming in adds its crossing before the vertex, an edge going out adds only the
        // crossing. This order keeps the vertices in sequence round the outline.
        if (!pi) poly_clipped_.push_back(cut(prev, cur));
        poly_clipped_.push_back(cur);
      } else if (pi) {
        poly_clipped_.push_back(cut(prev, cur));
      }
    }
    poly_.swap(poly_clipped_);
  }
  if (poly_.size() < 3) return;
  double top = poly_[0].y;
  double bottom = poly_[0].y;
  for (const PixelPoint& p : poly_) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  const int y0 = std::max(clip_.y0, static_cast<int>(std::ceil(top)));
  // With rasterising off the last row is set before the first, so the scan is empty while the sink
  // still gets the polygon below.
  const int y1 = rasterise_ ? std::min(clip_.y1, static_cast<int>(std::floor(bottom))) : y0 - 1;
  const std::size_t m = poly_.size();
  for (int y = y0; y <= y1; ++y) {
    crossings_.clear();
    const double yc = y;
    for (std::size_t i = 0; i < m; ++i) {
      const PixelPoint& a = poly_[i];
      const PixelPoint& b = poly_[(i + 1) % m];
      // Half-open rule: an edge counts at rows with a.y <= y < b.y.
      // Each edge is worked from its upper end, so an edge shared by two
      // polygons gives both the same crossing and they meet without a gap.
      if ((a.y <= yc && b.y > yc) || (b.y <= yc && a.y > yc)) {
        const PixelPoint& p = a.y < b.y ? a : b;
        const PixelPoint& q = a.y < b.y ? b : a;
        // On row 2 the edge from (2, 0) to (6, 8) crosses at 2 + 2/8 * 4 = 3. Level edges never
        // pass the test above, so q.y - p.y is not zero.
        crossings_.push_back(p.x + (yc - p.y) / (q.y - p.y) * (q.x - p.x));
      }
    }
    // Sorted crossings are taken in pairs, so pixels between the first and second are inside,
    // those up to the third outside, and so on. Self-crossing outlines therefore keep holes.
    std::sort(crossings_.begin(), crossings_.end());
    for (std::size_t k = 0; k + 1 < crossings_.size(); k += 2) {
      // Pixel centres x with left <= x < right.
      const int xa = std::max(clip_.x0, static_cast<int>(std::ceil(crossings_[k])));
      // Crossings at 2.3 and 6 fill pixels 3 to 5, and a neighbour starting at 6 takes pixel 6.
      // Unlike rectangle, a polygon thus leaves out its right-hand boundary, so adjoining ones do
      // not overlap.
      const int xb = std::min(clip_.x1, static_cast<int>(std::ceil(crossings_[k + 1])) - 1);
      for (int x = xa; x <= xb; ++x) plot(x, y);
    }
  }
  if (sink_ != nullptr) sink_->fill_polygon(poly_, sink_colour());
}

double Canvas::char_height_pixels() const noexcept {
  const Box b = area_box();
  // Character sizes are fractions of the drawing area, so text scales with the area and not with
  // the units.
  return static_cast<double>(char_height_) * (b.bottom - b.top);
}

namespace {

// A Courier cell is one character width: 16 font units.
constexpr int kCellUnits = 16;
// Italic leans a quarter unit forward per unit above the baseline.
constexpr double kItalicLean = 0.25;
// Serifs reach this far each side of a stroke, in font units.
constexpr int kSerifUnits = 2;
// The font's x-height (tops of the lower-case letters).
constexpr int kFontXHeight = -5;
// The underline's depth and the opaque box's reach, in font units.
constexpr int kUnderlineDepth = 4;
// These two are rows of the font's own grid, so the baseline is subtracted before use, whereas the
// underline's depth is already measured from the baseline.
constexpr int kDescender = 16;
constexpr int kAboveCaps = -16;

}  // namespace

double Canvas::advance_units(std::string_view s) const noexcept {
  if (face_ == Typeface::Courier) return static_cast<double>(kCellUnits) * static_cast<double>(s.size());
  return text_advance(std::span<const char>(s.data(), s.size()));
}

double Canvas::text_width_pixels(std::string_view s) const noexcept {
  const Box b = area_box();
  // In a box 600 pixels wide, a character width of 0.02 gives 12 / 16 = 0.75 pixels per unit, so
  // three Courier characters of 48 units take 36 pixels. The extra pixel of bold and the lean of
  // italic are not counted.
  const double sx = static_cast<double>(char_width_) * (b.right - b.left) / 16.0;
  return advance_units(s) * sx;
}

void Canvas::text(double x, double y, std::string_view s, Align align, TextDirection direction) {
  if (target_ == nullptr) return;
  const Box b = area_box();
  // A character cell is 16 font units wide; the cap height is 21 units.
  const double sx = static_cast<double>(char_width_) * (b.right - b.left) / 16.0;
  const double sy = char_height_pixels() / kFontCapHeight;
  const PixelPoint ref = to_pixel(x, y);
  double along = 0.0;
  const double advance = advance_units(s) * sx;
  if (align == Align::Centre) along = -advance / 2.0;
  if (align == Align::Right) along = -advance;
  const bool up = direction == TextDirection::Up;
  // a runs along the reading direction and c across it, positive below the baseline. For upward
  // text, a goes up the raster and c to the right.
  auto place = [&](double a, double c) -> PixelPoint {
    if (up) return {ref.x + c, ref.y - a};
    return {ref.x + a, ref.y + c};
  };
  const bool bold = (text_style_ & kTextBold) != 0;
  const double lean = (text_style_ & kTextItalic) != 0 ? kItalicLean : 0.0;
  // A point of a glyph, font units from the glyph cell's left edge, in pixels.
  auto at = [&](double start, double gx, double gy) {
    // Points above the baseline have smaller gy and move forward: 20 units up shifts by 5 when
    // italic. On the baseline the shift is zero, so the reference point stays put.
    return place(start + (gx + lean * (kFontBaseline - gy)) * sx, (gy - kFontBaseline) * sy);
  };
  // A stroke, and again one pixel along the reading direction when bold.
  auto stroke = [&](PixelPoint p, PixelPoint q, bool skip_first) {
    segment(p.x, p.y, q.x, q.y, skip_first);
    if (!bold) return;
    const double dx = up ? 0.0 : 1.0, dy = up ? -1.0 : 0.0;
    segment(p.x + dx, p.y + dy, q.x + dx, q.y + dy, skip_first);
  };
  const double first = along;
  if ((text_style_ & kTextOpaque) != 0 && !s.empty()) {
    // The box in the text background, written whatever the mode.
    const PixelPoint p = place(first, (kAboveCaps - kFontBaseline) * sy);
    const PixelPoint q = place(first + advance + (bold ? 1.0 : 0.0) + lean * (kFontBaseline - kAboveCaps) * sx,
                               (kDescender - kFontBaseline) * sy);
    update_clip();
    const int x0 = std::max(clip_.x0, static_cast<int>(std::lround(std::min(p.x, q.x))));
    const int x1 = std::min(clip_.x1, static_cast<int>(std::lround(std::max(p.x, q.x))));
    const int y0 = std::max(clip_.y0, static_cast<int>(std::lround(std::min(p.y, q.y))));
    const int y1 = std::min(clip_.y1, static_cast<int>(std::lround(std::max(p.y, q.y))));
    // plot takes its colour and mode from the members, so both are swapped for the box and
    // restored before the glyphs. The box must come first, or it would cover the text.
    const Colour keep = colour_;
    const DrawMode keep_mode = mode_;
    colour_ = text_background_;
    mode_ = DrawMode::Normal;
    for (int yy = y0; yy <= y1 && rasterise_; ++yy)
      for (int xx = x0; xx <= x1; ++xx) plot(xx, yy);
    if (sink_ != nullptr && x0 <= x1 && y0 <= y1) sink_->fill_rect(x0, y0, x1, y1, text_background_);
    colour_ = keep;
    mode_ = keep_mode;
  }
  for (char ch : s) {
    const Glyph& g = glyph_of(ch);
    // Courier: the glyph squeezed into its cell when wider, and centred.
    const int width = g.right - g.left;
    double squeeze = 1.0, shift = -g.left;
    if (face_ == Typeface::Courier) {
      // A glyph from -10 to 10 is 20 wide, so squeeze is 0.8 and shift 8, which puts its edges at
      // 0 and 16, the full cell.
      squeeze = width > kCellUnits ? static_cast<double>(kCellUnits) / width : 1.0;
      shift = kCellUnits / 2.0 - (g.left + g.right) / 2.0 * squeeze;
    }
    auto gx_of = [&](int fx) { return fx * squeeze + shift; };
    bool down = false;
    PixelPoint last{};
    for (int k = 0; k < g.count; ++k) {
      const FontPoint fp = glyph_point(g, k);
      if (fp.x == kPenUp) {
        down = false;
        continue;
      }
      const PixelPoint p = at(along, gx_of(fp.x), fp.y);
      // The start pixel is skipped only when the previous segment of the same stroke ended on it.
      // After a pen-up the first segment draws both of its ends.
      if (down) stroke(last, p, k > 1 && glyph_point(g, k - 2).x != kPenUp);
      if (down && face_ == Typeface::Times) {
        // Serifs at the free ends of an upright stroke that stand on the
        // baseline, the x-height or the cap height.
        const FontPoint prev = glyph_point(g, k - 1);
        if (prev.x == fp.x) {
          // An end is free when the stroke stops there and no other
          // stroke of the glyph starts, ends or turns at that point.
          auto joined = [&](const FontPoint& e, int self) {
            // The point's own entry is left out of the search, or it would always match itself.
            for (int j = 0; j < g.count; ++j) {
              if (j == self) continue;
              const FontPoint o = glyph_point(g, j);
              if (o.x == e.x && o.y == e.y) return true;
            }
            return false;
          };
          const bool start_free = (k < 2 || glyph_point(g, k - 2).x == kPenUp) && !joined(prev, k - 1);
          const bool end_free = (k + 1 >= g.count || glyph_point(g, k + 1).x == kPenUp) && !joined(fp, k);
          auto serif = [&](const FontPoint& e) {
            if (e.y != kFontBaseline && e.y != kFontCapTop && e.y != kFontXHeight) return;
            const double cx = gx_of(e.x);
            stroke(at(along, cx - kSerifUnits, e.y), at(along, cx + kSerifUnits, e.y), false);
          };
          if (start_free) serif(prev);
          if (end_free) serif(fp);
        }
      }
      last = p;
      down = true;
    }
    // Advances by the cell or the glyph's own width, not the squeezed one, so that Courier columns
    // line up.
    along += (face_ == Typeface::Courier ? kCellUnits : width) * sx;
  }
  if ((text_style_ & kTextUnderline) != 0 && !s.empty()) {
    const PixelPoint p = place(first, kUnderlineDepth * sy);
    // After the loop along holds the end of the last glyph, so the underline spans the text as
    // drawn, whatever the alignment.
    const PixelPoint q = place(along, kUnderlineDepth * sy);
    stroke(p, q, false);
  }
}

}  // namespace platform::gfx
