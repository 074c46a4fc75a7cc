// The 2-D contour map of a matrix as the preferences draw it, shared by the
// main window's multi-pattern map and the detector window's image.
#pragma once

#include <vector>

#include "platform/gfx/gfx_kit.h"
#include "platform/plot/plot_contour.h"
#include "platform/plot/plot_graph.h"
#include "plot/views/contour/contour_data.h"

namespace plot::views::contour {

// A colour of the preferences (r + 256 g + 65536 b) as a drawing colour.
platform::gfx::Colour Preference_Colour(int c) noexcept;

// Where the key of the custom levels stands, in the window canvas's frame
// units (Graph_Frame): boxes from x to x + 30 between y0 and y1, from the
// bottom up, their labels right of them.
struct Contour_Key_Place {
  double x = 0.0, y0 = 0.0, y1 = 0.0;
};

// The vectors of a drawing, kept between drawings.
struct Contour_Map_Work {
  std::vector<double> levels;
  std::vector<platform::gfx::Colour> colours;
  std::vector<platform::plot::ContourPen> pens;
};

// Type 5's level count and granularity corrected into their ranges and kept
// in the preferences.
void Correct_Custom_Levels(Multi_Graph_Preferences& mp) noexcept;

// The matrix g over z0..z1 by mp.Contour_Type: 1 fine (ten) and 2 gross
// (five) level lines and 3 granulated (eight, pixel by pixel) and 4 smooth
// (32, as polygons) bands, in colours from the minimum-Z to the maximum-Z
// colour; 5 mp.Contour_Levels equal bands in the custom colours with their
// key at key. Any other type draws nothing.
void Draw_Contour_Map(platform::plot::Graph& graph, const platform::plot::Grid& g, double z0, double z1,
                      const Multi_Graph_Preferences& mp, const Contour_Key_Place& key, Contour_Map_Work& w);

}  // namespace plot::views::contour
