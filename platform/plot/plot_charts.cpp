// Polar grids and curves; pie sectors as polygons of one-degree arcs.
#include "platform/plot/plot_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/plot/plot_graph.h"

namespace platform::plot {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Equal units per pixel, the origin at the area's centre, half_span units
// to the nearer edge.
void round_units(gfx::Canvas& c, double half_span) {
  // Without a raster both sides count as one pixel and the units form a square. The lower limit of
  // 1 keeps the division below away from zero.
  const gfx::Raster* r = c.target();
  const gfx::Area a = c.area();
  const double w = r == nullptr ? 1.0 : std::max(1.0, (a.x2 - a.x1) * (r->width() - 1.0));
  const double h = r == nullptr ? 1.0 : std::max(1.0, (a.y2 - a.y1) * (r->height() - 1.0));
  // The shorter side sets the scale: 400 by 200 pixels with half_span 1 give 0.01 units per pixel,
  // so -2..2 across and -1..1 up.
  const double per_px = 2.0 * half_span / std::min(w, h);
  c.set_units({-per_px * w / 2, -per_px * h / 2, per_px * w / 2, per_px * h / 2});
}

// A chord over one degree strays from the true circle by about 0.00004 of the radius. The last
// step, k = n, closes the ring.
void circle(gfx::Canvas& c, double radius) {
  const int n = 360;
  c.move_to(radius, 0.0);
  for (int k = 1; k <= n; ++k) c.line_to(radius * std::cos(k * 2.0 * std::numbers::pi / n),
                                         radius * std::sin(k * 2.0 * std::numbers::pi / n));
}

}  // namespace

// The spoke labels sit at 1.08 r_max, which leaves the space up to 1.25 r_max for their text.
void set_polar_units(gfx::Canvas& canvas, double r_max) { round_units(canvas, 1.25 * r_max); }

double polar_graph(gfx::Canvas& canvas, std::span<const double> angles, std::span<const double> radii,
                   const PolarStyle& style) {
  const std::size_t n = std::min(angles.size(), radii.size());
  double r_max = style.r_max;
  if (!(r_max > 0.0)) {
    for (std::size_t k = 0; k < n; ++k) {
      // A negative radius is drawn on the opposite side of the origin, so its size is what the
      // outer ring has to cover.
      if (std::isfinite(radii[k])) r_max = std::max(r_max, std::abs(radii[k]));
    }
    if (!(r_max > 0.0)) r_max = 1.0;
    const double step = tick_step(0.0, r_max, style.rings_wanted);
    // With a step of 0.5, 1.7 becomes 2.0. The 1e-9 keeps a radius already on a tick from gaining
    // a whole step through rounding.
    if (step > 0.0) r_max = std::ceil(r_max / step - 1e-9) * step;
  }
  const gfx::Units keep_units = canvas.units();
  const gfx::Colour keep_colour = canvas.colour();
  set_polar_units(canvas, r_max);
  canvas.set_colour(style.grid_colour);
  const std::vector<double> rings = axis_ticks(0.0, r_max, style.rings_wanted);
  const double step = tick_step(0.0, r_max, style.rings_wanted);
  for (double r : rings) {
    if (r > 0.0) circle(canvas, r);
  }
  // Ticks may stop short of a given r_max, say at 2.0 for 2.3, so the outer ring is then drawn on
  // its own.
  if (rings.empty() || rings.back() < r_max * (1 - 1e-9)) circle(canvas, r_max);
  if (style.spoke_step > 0.0) {
    // The small allowance stops summed steps that end just below 360 from drawing the first spoke
    // twice.
    for (double a = 0.0; a < 360.0 - 1e-9; a += style.spoke_step) {
      canvas.line(0.0, 0.0, r_max * std::cos(a * kDeg), r_max * std::sin(a * kDeg));
    }
  }
  if (style.labels) {
    canvas.set_colour(style.text_colour);
    const double cap = canvas.char_height_pixels();
    const double ray = (style.spoke_step > 0.0 ? style.spoke_step / 2 : 15.0) * kDeg;
    for (double r : rings) {
      if (r <= 0.0) continue;
      // Text height is in pixels, so the half-height shift is made there and turned back into
      // units.
      const gfx::PixelPoint p = canvas.to_pixel(r * std::cos(ray), r * std::sin(ray));
      const gfx::Point at = canvas.to_units(p.x, p.y + cap / 2);
      canvas.text(at.x, at.y, tick_label(r, step), gfx::Align::Centre);
    }
    if (style.spoke_step > 0.0) {
      for (double a = 0.0; a < 360.0 - 1e-9; a += style.spoke_step) {
        const double x = 1.08 * r_max * std::cos(a * kDeg);
        const double y = 1.08 * r_max * std::sin(a * kDeg);
        const gfx::PixelPoint p = canvas.to_pixel(x, y);
        const gfx::Point at = canvas.to_units(p.x, p.y + cap / 2);
        // Labels grow away from the graph: at 60 degrees the cosine is 0.5 and the text starts at
        // its point, at 90 degrees it is centred.
        const gfx::Align align = std::cos(a * kDeg) > 0.3 ? gfx::Align::Left
                                 : std::cos(a * kDeg) < -0.3 ? gfx::Align::Right
                                                             : gfx::Align::Centre;
        canvas.text(at.x, at.y, tick_label(a, 1.0), align);
      }
    }
  }
  canvas.set_colour(style.curve_colour);
  bool started = false;
  for (std::size_t k = 0; k < n; ++k) {
    // A missing point breaks the curve, and the next finite one begins a new piece.
    if (!(std::isfinite(angles[k]) && std::isfinite(radii[k]))) {
      started = false;
      continue;
    }
    const double x = radii[k] * std::cos(angles[k] * kDeg);
    const double y = radii[k] * std::sin(angles[k] * kDeg);
    if (started) {
      canvas.line_to(x, y);
    } else {
      canvas.move_to(x, y);
      // Without this a point with gaps on both sides would get a move but no stroke.
      canvas.line_to(x, y);
      started = true;
    }
  }
  canvas.set_units(keep_units);
  canvas.set_colour(keep_colour);
  return r_max;
}

void pie_graph(gfx::Canvas& canvas, std::span<const double> values, std::span<const gfx::Colour> colours,
               std::span<const std::string> labels, const PieStyle& style) {
  double sum = 0.0;
  for (double v : values) {
    if (std::isfinite(v) && v > 0.0) sum += v;
  }
  // Returns before the canvas's units, colour or fill are changed.
  if (!(sum > 0.0)) return;
  const gfx::Units keep_units = canvas.units();
  const gfx::Colour keep_colour = canvas.colour();
  const gfx::FillStyle keep_fill = canvas.fill();
  // A radius of 0.7 puts 1 / 0.7 = 1.43 units to the nearer edge, so the unit circle takes 70% of
  // it.
  round_units(canvas, 1.0 / std::clamp(style.radius, 0.1, 1.0));  // radius 1, room for the labels
  std::vector<double> xs;
  std::vector<double> ys;
  double angle = style.start;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const double v = std::isfinite(values[k]) && values[k] > 0.0 ? values[k] : 0.0;
    // Skipped without a sector or label, but k still counts it, so later values keep their own
    // colours and labels.
    if (v == 0.0) continue;
    const double sweep = 360.0 * v / sum;
    xs.assign(1, 0.0);
    ys.assign(1, 0.0);
    // At most about one degree a step: a sweep of 90 takes 90 steps, one of 0.4 takes 1. Both ends
    // are included, so the arc reaches the next sector's start.
    const int steps = std::max(1, static_cast<int>(std::ceil(sweep)));
    for (int s = 0; s <= steps; ++s) {
      const double a = (angle - sweep * s / steps) * kDeg;
      xs.push_back(std::cos(a));
      ys.push_back(std::sin(a));
    }
    canvas.set_fill(gfx::FillStyle::Solid);
    canvas.set_colour(colours.empty() ? gfx::kWhite : colours[k % colours.size()]);
    canvas.polygon(xs, ys);
    canvas.set_fill(gfx::FillStyle::Outline);
    canvas.set_colour(style.outline);
    canvas.polygon(xs, ys);
    const double mid = (angle - sweep / 2) * kDeg;
    std::string text = k < labels.size() ? labels[k] : std::string();
    if (style.percentages) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.1f%%", 100.0 * v / sum);
      // Gives "name (25.0%)", or "25.0%" alone where the value has no label.
      text = text.empty() ? std::string(buf) : text + " (" + buf + ")";
    }
    if (!text.empty()) {
      const double cap = canvas.char_height_pixels();
      const gfx::PixelPoint p = canvas.to_pixel(1.1 * std::cos(mid), 1.1 * std::sin(mid));
      const gfx::Point at = canvas.to_units(p.x, p.y + cap / 2);
      const gfx::Align align = std::cos(mid) > 0.2 ? gfx::Align::Left
                               : std::cos(mid) < -0.2 ? gfx::Align::Right
                                                      : gfx::Align::Centre;
      canvas.text(at.x, at.y, text, align);
    }
    angle -= sweep;
  }
  canvas.set_units(keep_units);
  canvas.set_colour(keep_colour);
  canvas.set_fill(keep_fill);
}

}  // namespace platform::plot
