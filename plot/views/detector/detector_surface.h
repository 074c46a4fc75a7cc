// The detector window's surface view: the visible zone of the current image
// as a 3-D surface (one vertex per image element, one four-sided facet per
// cell) in an OpenGL child window with its own loop: a first-button drag
// turns it, button codes 4 and 5 move the camera nearer and farther, and
// the window's close returns to the detector window.
#ifndef PLOT_VIEWS_DETECTOR_DETECTOR_SURFACE_H
#define PLOT_VIEWS_DETECTOR_DETECTOR_SURFACE_H

#include <array>
#include <string>
#include <vector>

namespace platform::gl {
class Context;
}
namespace platform::gfx {
class Raster;
}

namespace plot::views::detector {

// A 4 x 4 matrix in storage order (column by column).
using Surface_Matrix = std::array<float, 16>;
Surface_Matrix Surface_Identity() noexcept;
// m := m * R, R the turn by degrees about axis 1 (x) or 2 (y) (3: z).
void Surface_Rotate(Surface_Matrix& m, float degrees, int axis) noexcept;

// The zone's surface: vertices numbered from 1 row by row and facets of four
// vertex numbers; w and h the zone's spans (columns - 1, rows - 1).
struct Surface_Mesh {
  int ix1 = 0, ix2 = 0, iy1 = 0, iy2 = 0;
  int w = 0, h = 0;
  bool too_small = false;
  std::vector<double> x, y, z;
  std::vector<std::array<int, 4>> facets;
};
// The zone x1..x2 by y1..y2 (rounded to pixels, kept within 1..Detector_NX by
// 1..Detector_NY and within the image's own extents) of Detector_Image.
void Build_Surface_Mesh(float x1, float x2, float y1, float y2, Surface_Mesh& mesh);

// The camera distance after a zoom step: code 4 nearer (not below 10),
// code 5 farther (not above 500); other codes leave it.
float Surface_Zoom(float d, int button) noexcept;
// The largest element of the whole image (the most negative float for none).
float Surface_Image_Maximum() noexcept;
// The camera of distance d along the third column of the rotation.
std::array<float, 3> Surface_Camera(float d, const Surface_Matrix& rotation) noexcept;

// The view's lasting state: the rotation, the base matrix, the last and new
// pointer positions, and the camera distance of the present run.
struct Surface_View_State {
  Surface_Matrix Surface_Base_Matrix{};
  Surface_Matrix Surface_Rotation{};
  std::array<int, 4> Surface_Pointer{};
  float Distance = 0;
  std::array<float, 3> Target{};
  int Facets_Drawn = 0;
};
Surface_View_State& Surface_View();

// Sets the viewpoint for distance d along the third column of m towards the
// zone's centre, renders and shows the frame.
void Render_Surface_View(float d, const Surface_Matrix& m);
// Builds the surface of the present image in Surface_Window and runs its
// loop until that window is closed (or returns at once for a too small zone).
void Plot_Detector_Surface();

// Where the view draws: a context for the window (the windowed program's GL
// canvas); without one an off-screen context renders and its picture is
// put into the window.
using Surface_Context_Provider = platform::gl::Context* (*)(int window, int width, int height);
void Set_Surface_Context_Provider(Surface_Context_Provider provider) noexcept;
// The last frame rendered off screen (empty when none).
const platform::gfx::Raster& Surface_Picture();

void Reset_Detector_Surface();

}  // namespace plot::views::detector

#endif
