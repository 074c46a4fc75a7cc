// Plot areas, data sets, axes and titles over the canvas. Tick steps follow
// the nice-number rule of P. S. Heckbert, "Nice numbers for graph labels",
// Graphics Gems (1990): the step of about the wanted number of intervals,
// rounded to 1, 2 or 5 times a power of ten.
#include "platform/plot/plot_graph.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace platform::plot {
namespace {

// Mantissa and exponent stay apart until a tick is computed, so the error of a rounded step is
// never multiplied by the tick's index.
struct Step {
  int mantissa = 0;  // 1, 2 or 5
  int exponent = 0;
};

// Works on the size of the range alone, so a falling axis gets the same step as a rising one. For
// 0..1 and 5 wanted, raw is 0.2, e is -1 and norm is 2, giving {2, -1}, a step of 0.2.
std::optional<Step> nice_step(double lo, double hi, int wanted) {
  if (!(std::isfinite(lo) && std::isfinite(hi)) || lo == hi) return std::nullopt;
  const double raw = std::fabs(hi - lo) / std::max(wanted, 2);
  // The ends can be finite and distinct while raw is not usable: hi - lo may overflow to infinity,
  // and the division may underflow to zero, whose logarithm is no exponent.
  if (!(raw > 0.0) || !std::isfinite(raw)) return std::nullopt;
  int e = static_cast<int>(std::floor(std::log10(raw)));
  double norm = raw / std::pow(10.0, e);
  if (norm < 1.0) {  // log10 rounded up across a power of ten
    --e;
    norm *= 10.0;
  }
  // The nice number nearest to the raw step (Heckbert's rounding form).
  if (norm < 1.5) return Step{1, e};
  if (norm < 3.0) return Step{2, e};
  if (norm < 7.0) return Step{5, e};
  // From 7 up the nearest nice number is 10, carried as 1 in the next decade: 0..40 with 5 wanted
  // has raw 8 and gets a step of 10.
  return Step{1, e + 1};
}

// k * step, rounded once: dividing by an exact power of ten keeps 0.6 as 0.6.
double tick_value(long long k, const Step& s) {
  // The product of two whole numbers comes first, leaving one rounding in the division or
  // multiplication below. The third tick of {2, -1} is 6 / 10, whereas 3 * 0.2 gives
  // 0.6000000000000001.
  const double km = static_cast<double>(k) * s.mantissa;
  const double v = s.exponent < 0 ? km / std::pow(10.0, -s.exponent) : km * std::pow(10.0, s.exponent);
  return v + 0.0;  // no negative zero
}

// Room for the fixed form of the smallest steps: a step of 5e-324 asks for
// 324 decimals.
std::string chars(double v, std::chars_format f, int precision) {
  std::array<char, 400> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, f, precision);
  return std::string(buf.data(), r.ptr);
}

}  // namespace

// The 0 returned for an unusable range is accepted by tick_label, which then writes no decimals.
double tick_step(double lo, double hi, int wanted) {
  const std::optional<Step> s = nice_step(lo, hi, wanted);
  return s ? tick_value(1, *s) : 0.0;
}

std::vector<double> axis_ticks(double lo, double hi, int wanted) {
  std::vector<double> out;
  const std::optional<Step> s = nice_step(lo, hi, wanted);
  if (!s) return out;
  // Ticks come out in ascending order for a falling axis too.
  if (hi < lo) std::swap(lo, hi);
  const double step = tick_value(1, *s);
  const double first = std::ceil(lo / step - 1e-9);
  // The slack is a billionth of a step and keeps a tick that sits on the limit. With hi 0.3 and
  // step 0.1 the quotient is 2.9999999999999996, and floor alone would lose the tick at 0.3.
  const double last = std::floor(hi / step + 1e-9);
  for (double k = first; k <= last; k += 1.0) out.push_back(tick_value(static_cast<long long>(k), *s));
  return out;
}

std::string tick_label(double value, double step) {
  value += 0.0;
  if (std::fabs(value) >= 1e7) {
    std::string t = chars(value, std::chars_format::scientific, 6);
    const std::size_t e = t.find('e');
    std::string mant = t.substr(0, e);
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    // A bare point is left when all decimals were zeros: 1e7 goes from "1.000000" through "1." to
    // "1", and the label is "1E+07".
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
    return mant + "E" + t.substr(e + 1);
  }
  int decimals = 0;
  if (step > 0.0 && std::isfinite(step)) {
    // A step of 0.05 has a logarithm of about -1.3, floored to -2, so two decimals; steps of 1 or
    // more get none. The 1e-9 guards exact powers of ten against a logarithm just under the whole
    // number, which would add a decimal.
    decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  }
  std::string t = chars(value, std::chars_format::fixed, decimals);
  // A small negative value can round to nothing but zeros: -0.04 with one decimal prints as "-0.0"
  // and becomes "0.0".
  if (t.find_first_not_of("-0.") == std::string::npos && t.front() == '-') t.erase(0, 1);
  return t;
}

// The canvas is held by pointer and must outlive the graph. Its area is read once, here, so a
// later change of the canvas's area does not move the window.
Graph::Graph(gfx::Canvas& canvas)
    : canvas_(&canvas), window_area_(canvas.area()), window_units_{0.0, 0.0, 1.0, 1.0} {}

// Corners may come in either order; a value that is not finite counts as 0. The canvas itself is
// untouched until the next use_plot.
void Graph::set_plot_area(float x1, float y1, float x2, float y2) noexcept {
  auto c = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  plot_area_ = {std::min(c(x1), c(x2)), std::min(c(y1), c(y2)), std::max(c(x1), c(x2)), std::max(c(y1), c(y2))};
}

// Both checks come before the assignment, so a refused range leaves the canvas alone as well.
// Falling ranges are accepted, which is why the drawing code takes min or max of the limits. Axes
// and titles read the units when called, so set them first.
bool Graph::set_units(double xmin, double xmax, double ymin, double ymax) noexcept {
  if (!(std::isfinite(xmin) && std::isfinite(xmax) && std::isfinite(ymin) && std::isfinite(ymax))) return false;
  if (xmin == xmax || ymin == ymax) return false;
  units_ = {xmin, ymin, xmax, ymax};
  use_plot();
  return true;
}

gfx::Area Graph::plot_area_in_canvas() const noexcept {
  const gfx::Area& w = window_area_;
  const float dx = w.x2 - w.x1;
  const float dy = w.y2 - w.y1;
  return {w.x1 + plot_area_.x1 * dx, w.y1 + plot_area_.y1 * dy, w.x1 + plot_area_.x2 * dx,
          w.y1 + plot_area_.y2 * dy};
}

void Graph::use_plot() noexcept {
  canvas_->set_area(plot_area_in_canvas());
  canvas_->set_units(units_);
  canvas_->set_clip_to_area(true);
}

void Graph::use_window() noexcept {
  canvas_->set_area(window_area_);
  canvas_->set_units(window_units_);
  canvas_->set_clip_to_area(false);
}

// Pixels are the common ground of the two systems. Working on a copy of the canvas leaves the area
// and units of the real one as they were.
gfx::Point Graph::window_to_plot(gfx::Point w) const noexcept {
  gfx::Canvas c = *canvas_;
  c.set_area(window_area_);
  c.set_units(window_units_);
  const gfx::PixelPoint p = c.to_pixel(w.x, w.y);
  return pixel_to_plot(p.x, p.y);
}

gfx::Point Graph::plot_to_window(gfx::Point p) const noexcept {
  const gfx::PixelPoint px = plot_to_pixel(p.x, p.y);
  gfx::Canvas c = *canvas_;
  c.set_area(window_area_);
  c.set_units(window_units_);
  return c.to_units(px.x, px.y);
}

gfx::Point Graph::pixel_to_plot(double px, double py) const noexcept {
  gfx::Canvas c = *canvas_;
  c.set_area(plot_area_in_canvas());
  c.set_units(units_);
  return c.to_units(px, py);
}

gfx::PixelPoint Graph::plot_to_pixel(double x, double y) const noexcept {
  gfx::Canvas c = *canvas_;
  c.set_area(plot_area_in_canvas());
  c.set_units(units_);
  return c.to_pixel(x, y);
}

void Graph::data_set(std::span<const double> x, std::span<const double> y, const DataStyle& style) {
  use_plot();
  const gfx::Colour keep = canvas_->colour();
  canvas_->set_colour(style.colour);
  if (style.kind == DataKind::Markers) {
    canvas_->set_marker_size(style.marker_size);
    canvas_->markers(x, y, style.marker);
  } else {
    canvas_->polyline(x, y);
  }
  canvas_->set_colour(keep);
}

void Graph::line(double x1, double y1, double x2, double y2) {
  use_plot();
  canvas_->line(x1, y1, x2, y2);
}

void Graph::rectangle(double x1, double y1, double x2, double y2) {
  use_plot();
  canvas_->rectangle(x1, y1, x2, y2);
}

// The outline style is forced for this one rectangle, so that a solid fill set by the caller does
// not cover the curves.
void Graph::frame() {
  use_plot();
  const gfx::FillStyle keep = canvas_->fill();
  canvas_->set_fill(gfx::FillStyle::Outline);
  canvas_->rectangle(units_.x1, units_.y1, units_.x2, units_.y2);
  canvas_->set_fill(keep);
}

double Graph::tick_length() const noexcept {
  const gfx::Raster* r = canvas_->target();
  const int h = r == nullptr ? 0 : r->height();
  // One hundredth of the raster's height but at least 3 pixels: 600 rows give 6, while 200 rows,
  // or no raster, give 3.
  return std::max(3.0, std::round(0.01 * h));
}

void Graph::axes(int wanted_x, int wanted_y) {
  use_plot();
  const double y0 = x_axis_y_.value_or(std::min(units_.y1, units_.y2));
  const double x0 = std::min(units_.x1, units_.x2);
  canvas_->line(units_.x1, y0, units_.x2, y0);
  canvas_->line(x0, units_.y1, x0, units_.y2);
  const double len = tick_length();
  const std::vector<double> xt = axis_ticks(units_.x1, units_.x2, wanted_x);
  const std::vector<double> yt = axis_ticks(units_.y1, units_.y2, wanted_y);
  const double xstep = tick_step(units_.x1, units_.x2, wanted_x);
  const double ystep = tick_step(units_.y1, units_.y2, wanted_y);
  std::vector<std::pair<gfx::PixelPoint, std::string>> xlabels;
  std::vector<std::pair<gfx::PixelPoint, std::string>> ylabels;
  // Anchors are kept as pixels because the tick and label offsets below are in pixels and the
  // canvas's units change in between.
  for (double t : xt) xlabels.emplace_back(plot_to_pixel(t, y0), tick_label(t, xstep));
  for (double t : yt) ylabels.emplace_back(plot_to_pixel(x0, t), tick_label(t, ystep));

  // Text is sized by the area it is drawn in: measure it in the window.
  use_window();
  const double ch = canvas_->char_height_pixels();
  // The window setting is also unclipped, which the marks and numbers need because they lie
  // outside the plotting area. Pixel y grows downwards, so adding to it moves below the axis.
  auto at = [this](double px, double py) { return canvas_->to_units(px, py); };
  for (const auto& [p, label] : xlabels) {
    const gfx::Point a = at(p.x, p.y);
    const gfx::Point b = at(p.x, p.y + len);
    canvas_->line(a.x, a.y, b.x, b.y);
    const gfx::Point t = at(p.x, p.y + len + 2.0 + ch);
    canvas_->text(t.x, t.y, label, gfx::Align::Centre);
  }
  for (const auto& [p, label] : ylabels) {
    const gfx::Point a = at(p.x, p.y);
    const gfx::Point b = at(p.x - len, p.y);
    canvas_->line(a.x, a.y, b.x, b.y);
    const gfx::Point t = at(p.x - len - 3.0, p.y + ch / 2.0);
    canvas_->text(t.x, t.y, label, gfx::Align::Right);
  }
  use_plot();
}

void Graph::x_title(std::string_view text) {
  const gfx::PixelPoint bottom = plot_to_pixel((units_.x1 + units_.x2) / 2.0, std::min(units_.y1, units_.y2));
  use_window();
  const double ch = canvas_->char_height_pixels();
  // Clears the tick numbers: with a tick of 6 and characters of 12 pixels, they are placed 20
  // pixels below the axis and the title 40. The distance is taken from the lower y limit even if
  // set_x_axis_position moved the axis.
  const gfx::Point t = canvas_->to_units(bottom.x, bottom.y + tick_length() + 4.0 + 2.5 * ch);
  canvas_->text(t.x, t.y, text, gfx::Align::Centre);
  use_plot();
}

void Graph::y_title(std::string_view text) {
  const gfx::PixelPoint left = plot_to_pixel(std::min(units_.x1, units_.x2), (units_.y1 + units_.y2) / 2.0);
  use_window();
  const double ch = canvas_->char_height_pixels();
  // Clear of the widest tick label, measured where the labels are drawn.
  double widest = 0.0;
  // These are the ticks for the default count, the same as axes draws when called without
  // arguments.
  const double ystep = tick_step(units_.y1, units_.y2);
  for (double t : axis_ticks(units_.y1, units_.y2)) {
    widest = std::max(widest, canvas_->text_width_pixels(tick_label(t, ystep)));
  }
  const gfx::Point t = canvas_->to_units(left.x - tick_length() - 6.0 - widest - 0.5 * ch, left.y);
  canvas_->text(t.x, t.y, text, gfx::Align::Centre, gfx::TextDirection::Up);
  use_plot();
}

void Graph::title(std::string_view text) {
  const gfx::PixelPoint top = plot_to_pixel((units_.x1 + units_.x2) / 2.0, std::max(units_.y1, units_.y2));
  use_window();
  const double ch = canvas_->char_height_pixels();
  // Pixel y is reduced to go above the upper limit, by 9.2 pixels for characters 12 pixels high.
  const gfx::Point t = canvas_->to_units(top.x, top.y - 0.6 * ch - 2.0);
  canvas_->text(t.x, t.y, text, gfx::Align::Centre);
  use_plot();
}

}  // namespace platform::plot
