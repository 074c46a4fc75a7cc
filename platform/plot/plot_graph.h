// Presentation graphics over the canvas: a plotting area given as fractions
// of the canvas's graphics area (the window), user units over it, data sets
// drawn as markers or lines in a style and colour, the frame, axes with
// numbered ticks at "nice" values (1, 2 or 5 times a power of ten), axis
// titles and a title line, and the conversion between window coordinates
// (graphics units 0..1 over the window's graphics area, y upwards, or
// pixels) and plot coordinates. Curves are clipped to the plotting area.
#ifndef PLATFORM_PLOT_GRAPH_H
#define PLATFORM_PLOT_GRAPH_H

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/gfx_canvas.h"

namespace platform::plot {

enum class DataKind { Markers, Line };

struct DataStyle {
  DataKind kind = DataKind::Line;
  gfx::Marker marker = gfx::Marker::Plus;
  int marker_size = 5;  // pixels
  gfx::Colour colour = gfx::kBlack;
};

// Tick values of an axis over [lo, hi] (either order): multiples of a step
// of 1, 2 or 5 times a power of ten, the range / wanted (at least 2) rounded
// to the nearest of these; every tick lies within the range. Nothing for an empty
// or non-finite range.
std::vector<double> axis_ticks(double lo, double hi, int wanted = 5);
// The step axis_ticks uses for that range (0 for none).
double tick_step(double lo, double hi, int wanted = 5);
// A tick's label with as many decimals as the step needs ("0.25", "150",
// "-1.5"); exponent form "1.5E+07" beyond 1e7 in magnitude.
std::string tick_label(double value, double step);

class Graph {
 public:
  // Plots on canvas, whose current graphics area is the window.
  explicit Graph(gfx::Canvas& canvas);

  // The plotting area as fractions of the window (default 0.15..0.85).
  void set_plot_area(float x1, float y1, float x2, float y2) noexcept;
  // The plot units; false (units kept) for a degenerate or non-finite range.
  bool set_units(double xmin, double xmax, double ymin, double ymax) noexcept;
  gfx::Units units() const noexcept { return units_; }

  void data_set(std::span<const double> x, std::span<const double> y, const DataStyle& style);
  // Straight lines and rectangles in plot units, in the canvas's colour.
  void line(double x1, double y1, double x2, double y2);
  void rectangle(double x1, double y1, double x2, double y2);
  void frame();
  // Puts the x axis at y (plot units); by default it lies at the lower limit.
  void set_x_axis_position(double y) noexcept { x_axis_y_ = y; }
  // Both axes with tick marks and numbers at axis_ticks of the units.
  void axes(int wanted_x = 5, int wanted_y = 5);
  void x_title(std::string_view text);
  void y_title(std::string_view text);
  void title(std::string_view text);

  // The canvas set on the plotting area in plot units, clipped to it (for
  // drawing other figures in plot units), or on the window in units 0..1.
  gfx::Canvas& plot_canvas() noexcept {
    use_plot();
    return *canvas_;
  }
  gfx::Canvas& window_canvas() noexcept {
    use_window();
    return *canvas_;
  }

  // Window graphics units (0..1 over the window) <-> plot units.
  gfx::Point window_to_plot(gfx::Point w) const noexcept;
  gfx::Point plot_to_window(gfx::Point p) const noexcept;
  // Pixels of the canvas's raster <-> plot units.
  gfx::Point pixel_to_plot(double px, double py) const noexcept;
  gfx::PixelPoint plot_to_pixel(double x, double y) const noexcept;

 private:
  gfx::Area plot_area_in_canvas() const noexcept;
  void use_plot() noexcept;    // canvas on the plotting area in plot units, clipped
  void use_window() noexcept;  // canvas back on the window, units 0..1, unclipped
  double tick_length() const noexcept;

  gfx::Canvas* canvas_;
  gfx::Area window_area_;
  gfx::Units window_units_;
  gfx::Area plot_area_{0.15f, 0.15f, 0.85f, 0.85f};
  gfx::Units units_{};
  std::optional<double> x_axis_y_;
};

}  // namespace platform::plot

#endif
