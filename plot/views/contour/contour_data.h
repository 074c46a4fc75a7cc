// The intensity matrix of several loaded profiles over their common x axis
// and a pattern or temperature axis, and the three multi-pattern graphs of
// the main window drawn from the profiles or from that matrix: the 3-D line
// graph, the 3-D surface and the 2-D contour map. The surface, the contour
// map and the 3-D model window read only the matrix; a failed build leaves
// the previous matrix in place.
#ifndef PLOT_VIEWS_CONTOUR_CONTOUR_DATA_H
#define PLOT_VIEWS_CONTOUR_CONTOUR_DATA_H

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/textio_fixed_text.h"

namespace plot::views::contour {

namespace tx = tavelox::textio;

struct Contour_Data_Type {
  std::vector<float> Contour_X;  // nx abscissae
  std::vector<float> Contour_Y;  // ny ordinates: temperatures or pattern numbers
  std::vector<float> Contour_Z;  // nx * ny, the first index running fastest
  tx::FixedText<30> Contour_Y_Title;
  bool Built = false;  // false until the first successful build
  // Pattern range of the contour map last drawn.
  int Contour_Drawn_First = 0, Contour_Drawn_Last = 0;

  int nx() const noexcept { return static_cast<int>(Contour_X.size()); }
  int ny() const noexcept { return static_cast<int>(Contour_Y.size()); }
  // Point i of kept profile l, both from 1.
  float z(int i, int l) const noexcept {
    return Contour_Z[static_cast<std::size_t>(l - 1) * Contour_X.size() + static_cast<std::size_t>(i - 1)];
  }
};
Contour_Data_Type& Contour_Data();

// Builds the matrix from profiles first..last (1-based) of the profile
// table over the points strictly inside (x_from, x_to) of the first
// profile. On failure failed is true, message holds the reason and the
// previous matrix is kept.
void Build_Contour_Data(float x_from, float x_to, int first, int last, bool& failed, std::string& message);

// The preferences of the three graphs (the shell copies its preferences
// record in before drawing and reads the corrected contour levels and
// granularity back afterwards). Colours are colour numbers r + 256 g + 65536 b.
struct Text_Look {
  int colour = 0;
  int position = 3;  // 1: the title is not drawn (titles only)
  int size = 12;
};
struct Multi_Graph_Preferences {
  tx::FixedText<50> Graph3D_Title{"Title for graph multi file 3D"};
  int Graph3D_Background = 0xFFFFFF;
  tx::FixedText<50> Surface_Title{"Title for graph multi file 3D surface"};
  int Surface_Background = 0xFFFFFF, Surface_Lattice = 0, Surface_Min_Z = 0xFF0000, Surface_Max_Z = 0x0000FF;
  int Surface_Type = 1;  // 1 graduated contouring, 2 uniform colour, 3 graduated colour, 4 variable
  tx::FixedText<120> Contour_Title{"Title for graph multi file 2D contour"};
  int Contour_Background = 0xFFFFFF, Contour_Foreground = 0xFFFFFF, Contour_Min_Z = 0xFF0000, Contour_Max_Z = 0x0000FF;
  int Contour_Type = 1;  // 1..5
  int Contour_Levels = 20, Contour_Granularity = 20;
  std::array<int, 20> Contour_Custom_Colours{};
  Text_Look Title, X_Title, Y_Title, X_Scale, Y_Scale;
  // Line colours of the 3-D graph, by (k - 1) mod 12.
  std::array<int, 12> Line_Colours{};
  Multi_Graph_Preferences();
};
Multi_Graph_Preferences& Multi_Prefs();

// Corrections of contour type 5: levels to 4..20, a multiple of 4; the
// granularity to 3..50.
int Contour_Level_Count(int levels) noexcept;
int Contour_Granularity_Of(int granularity) noexcept;
// The n key labels of contour type 5: "1 Min", "2", ..., "n Max".
std::vector<std::string> Contour_Key_Labels(int n);

// The three graphs, each into a new plot picture that is then put into the
// main window. The 3-D graph draws profiles 1..count from the table; the
// surface and the map draw the matrix (nothing when none was built).
void Plot_Graph3D(int count, float x_from, float x_to, float y_from, float y_to, float rotation, float elevation);
void Plot_Graph3DSurf(float rotation, float elevation);
void Plot_Graph2DContour(float x_from, float x_to, int first, int last);

// Hands the three graphs to the redraw of the main plot.
void Install_Multi_Pattern_Graphs() noexcept;

// Program-start state: no matrix, default preferences.
void Reset_Contour_Data();

}  // namespace plot::views::contour

#endif
