// Polar and pie graphs drawn into the canvas's graphics area, with units
// chosen so that circles stay round (equal units per pixel across and up).
#ifndef PLATFORM_PLOT_CHARTS_H
#define PLATFORM_PLOT_CHARTS_H

#include <span>
#include <string>
#include <vector>

#include "platform/gfx/gfx_canvas.h"

namespace platform::plot {

struct PolarStyle {
  double r_max = 0.0;          // outer ring; 0: the largest radius, rounded up to a tick
  int rings_wanted = 4;        // ring radii at axis_ticks(0, r_max, rings_wanted)
  double spoke_step = 30.0;    // degrees between spokes (0: none)
  gfx::Colour grid_colour = gfx::rgb(160, 160, 160);
  gfx::Colour text_colour = gfx::kBlack;
  gfx::Colour curve_colour = gfx::kBlue;
  bool labels = true;          // ring radii along the ray half a spoke step up from 0 degrees, spoke angles outside
};

// Units of a polar graph in the canvas's area: the origin at the centre,
// r_max reaching the nearer edge less a margin for the labels.
void set_polar_units(gfx::Canvas& canvas, double r_max);

// The rings and spokes, then the curve through the points (angle in degrees
// counter-clockwise from +x, radius); returns the outer ring's radius.
double polar_graph(gfx::Canvas& canvas, std::span<const double> angles, std::span<const double> radii,
                   const PolarStyle& style = {});

struct PieStyle {
  double start = 90.0;   // degrees: the first sector starts here and the sectors go clockwise
  gfx::Colour outline = gfx::kBlack;
  bool percentages = true;  // labels "name (25.0%)"
  double radius = 0.7;      // of half the area's smaller side; the rest is room for the labels
};

// Sectors in proportion to the values (negative and non-finite values
// count as 0), filled with colours (repeated when shorter), outlined, and
// labelled outside at their middle angles. Nothing when the sum is 0.
void pie_graph(gfx::Canvas& canvas, std::span<const double> values, std::span<const gfx::Colour> colours,
               std::span<const std::string> labels, const PieStyle& style = {});

}  // namespace platform::plot

#endif
