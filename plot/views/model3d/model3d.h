// The 3-D model of the contour matrix and the state of the model window:
// the mesh (a surface of quadrilateral facets over the matrix, two axis
// rods with rings, flat number labels and axis titles, six materials), its
// model file (W3D 1, our own text format), the observer and light, and the
// window's handlers of the wheel, dragging, the spin timer, the scale
// factors and the low-pass filter, kept free of the window so that they
// can be driven and tested headless.
#ifndef PLOT_VIEWS_MODEL3D_MODEL3D_H
#define PLOT_VIEWS_MODEL3D_MODEL3D_H

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/gfx_raster.h"
#include "platform/gl/gl_model.h"

namespace plot::views::model3d {

namespace gl = platform::gl;
namespace gfx = platform::gfx;

struct Model3D_Label {
  std::string text;
  gl::Vec3 at;         // where the text starts (or is centred)
  gl::Vec3 scale;      // along the three axes
  bool along_z = false;  // the pattern-axis title runs along z
  bool centred = false;
};

// The mesh as numbers: vertices (x, y, z), facets as vertex numbers from
// 1 with their material, the materials' colours (1-based in the file),
// and the labels (drawn, not saved).
struct Model3D_Mesh {
  std::vector<double> x, y, z;
  std::vector<std::vector<int>> facets;
  std::vector<int> facet_material;
  std::vector<gfx::Colour> materials;
  std::vector<Model3D_Label> labels;
  int surface_facets = 0;
  friend bool operator==(const Model3D_Mesh& a, const Model3D_Mesh& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.facets == b.facets && a.facet_material == b.facet_material &&
           a.materials == b.materials;
  }
};

struct Model3D_State {
  int window = 0;
  int render_method = 4;
  float light_elevation = 45, light_azimuth = 0, light_distance = 12;
  float view_elevation = 22.5f, view_azimuth = -45, view_distance = 20;
  float scale_x = 1, scale_y = 1, scale_z = 1;
  gl::Vec3 eye, light;
  // Kept for the whole run of the program.
  float animation_step = 4;
  gfx::Colour material_colour = gfx::rgb(160, 50, 192);
  gfx::Colour edge_colour = gfx::kBlack;
  bool timer_running = false;
  bool dragging = false;
  float last_x = 0, last_y = 0;
  std::string print_file_name, model_file_name;
  // The matrix the model is built from: a copy of the contour matrix taken
  // at opening, which the low-pass filter smooths (the shared one stays).
  int nx = 0, ny = 0;
  std::vector<float> z;
  std::vector<float> xs, ys;
  std::string x_title, y_title;
  int profiles = 0;
};
Model3D_State& Model3D();

// The opening values of render method, light, view and scale factors, and
// the positions from them; the step and colours are kept.
void Reset_Model3D_View();
// Program-start state (the tests' reset).
void Reset_Model3D();

// x = d cos(e) sin(a), y = d sin(e), z = d cos(e) cos(a), angles in degrees.
gl::Vec3 Position_From_Angles(float distance, float elevation, float azimuth) noexcept;
void Update_Eye_And_Light() noexcept;

// The window's handlers. Wheel: +1 away (at most 30), -1 nearer (at least 2).
void Model3D_Wheel(int direction) noexcept;
// Dragging with button 1, in the window's graphics units (width, height of
// them): half a turn across the whole width.
void Model3D_Press(float x, float y) noexcept;
void Model3D_Drag(float x, float y, float width, float height) noexcept;
void Model3D_Release() noexcept;
// One timer tick: the azimuth turns by the step, kept in (-180, 180].
void Model3D_Timer_Tick() noexcept;
// Speed commands: 5, 2 or 1 degrees a tick, clockwise; direction commands.
void Model3D_Speed(float step) noexcept;
void Model3D_Direction(bool clockwise) noexcept;
// The scale dialog's values: accepted only when all three lie in 0.2..5.0.
bool Model3D_Set_Scale(float sx, float sy, float sz) noexcept;
// Takes a copy of the contour matrix (false when none was built).
bool Model3D_Take_Contour_Data();
// Smooths the copy: 5-point smoothing of every column, then every row.
void Model3D_LowPass_Filter() noexcept;

// The mesh of the copied matrix with the present scale factors and colours.
Model3D_Mesh Build_Model3D_Mesh();
// The kit's object of a mesh (facets, materials and the labels as text).
void Model3D_To_Object(const Model3D_Mesh& mesh, gl::Model3d& object);

// The model file's name: the chosen name's own extension replaced by
// "w3d", or ".w3d" appended.
std::string Model3D_File_Name(std::string_view chosen);
// Writes "W3D 1", the materials, vertices and facets, under a temporary
// name then renamed; false with a message naming the file.
bool Save_W3D(const Model3D_Mesh& mesh, std::string_view path, std::string& message);
// Reads a model file; anything else than the format is refused with a
// message naming the file and line.
bool Read_W3D(std::string_view path, Model3D_Mesh& mesh, std::string& message);
bool Parse_W3D(std::string_view text, std::string_view name, Model3D_Mesh& mesh, std::string& message);

// Draws the object as the window does (light and observer of the state,
// background RGB(192, 192, 192)) into the current OpenGL context.
void Render_Model3D(const gl::Model3d& object, int width, int height);

}  // namespace plot::views::model3d

#endif
