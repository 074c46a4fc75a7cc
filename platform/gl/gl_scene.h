// The kit's 3-D layer over a Backend: frames with a viewpoint and a
// projection, lights, named and numbered materials, the matrix stack,
// display lists, begin/end primitives, vertex arrays and facet meshes,
// revolved solids, spheres, cylinders, cones and arrows at a quality
// setting, 3-D text in the vector font of platform/gfx, and six render
// methods:
//   Wireframe   every edge, unlit, in the material's diffuse colour;
//   HiddenLine  the edges in front only (surfaces filled with the
//               background colour first, pushed back by a polygon offset);
//   SolidUnlit  filled in the diffuse colour, no lighting;
//   Flat        lit, one normal per facet;
//   Gouraud     lit, vertex normals, colours interpolated;
//   Phong       lit as Gouraud with a local viewer and separate specular
//               colour over twice as fine a tessellation (facets split in
//               four, normals interpolated and renormalised): OpenGL 1.x
//               has no per-pixel lighting, so the finer mesh stands for it.
// Lines and text are never lit.
#ifndef PLATFORM_GL_SCENE_H
#define PLATFORM_GL_SCENE_H

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/gl_backend.h"

namespace platform::gl {

struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;
};

// Numbered 0..5 in this order, as the programs' menus number them.
enum class RenderMethod { Wireframe, HiddenLine, SolidUnlit, Flat, Gouraud, Phong };
inline constexpr RenderMethod kRenderMethods[] = {RenderMethod::Wireframe, RenderMethod::HiddenLine,
                                                  RenderMethod::SolidUnlit, RenderMethod::Flat,
                                                  RenderMethod::Gouraud,   RenderMethod::Phong};
const char* name_of(RenderMethod m) noexcept;
// The method of a number 0..5; nullopt for any other.
std::optional<RenderMethod> render_method(int number) noexcept;

struct Material {
  Rgba ambient{0.2f, 0.2f, 0.2f, 1};
  Rgba diffuse{0.8f, 0.8f, 0.8f, 1};
  Rgba specular{0, 0, 0, 1};
  Rgba emission{0, 0, 0, 1};
  float shininess = 0;  // 0..128
};

// A light at a position (w = 1) or in a direction (w = 0), in world
// coordinates of the frame's viewpoint.
struct Light {
  std::array<float, 4> position{0, 0, 1, 0};
  Rgba ambient{0, 0, 0, 1};
  Rgba diffuse{1, 1, 1, 1};
  Rgba specular{1, 1, 1, 1};
};

struct Projection {
  bool perspective = true;
  double field_of_view = 30.0;  // degrees, vertical (perspective)
  double half_height = 1.0;     // world units at the centre (orthographic)
  double near_plane = 0.1;
  double far_plane = 100.0;
};

// A triangle mesh: vertex positions and triangles as index triples. Vertex
// normals are the area-weighted means of the facets' normals (compute_normals).
struct Mesh {
  std::vector<float> xyz;
  std::vector<unsigned> triangles;
  std::vector<float> normals;
  void compute_normals();
  std::size_t facet_count() const noexcept { return triangles.size() / 3; }
};

// A profile for a revolved solid: points (r, z) with r >= 0, revolved
// about the z axis; consecutive points make the solid's bands.
struct ProfilePoint {
  double r = 0;
  double z = 0;
};

class Scene {
 public:
  explicit Scene(Backend& backend);

  Backend& backend() noexcept { return *gl_; }

  void set_render_method(RenderMethod m) noexcept { method_ = m; }
  RenderMethod render_method() const noexcept { return method_; }
  // Segments around a sphere, cylinder or revolved solid (4..256); a
  // sphere has half as many stacks. Default 24.
  void set_quality(int segments) noexcept;
  int quality() const noexcept { return segments_; }

  void set_viewpoint(Vec3 eye, Vec3 centre, Vec3 up) noexcept;
  void set_projection(const Projection& p) noexcept { projection_ = p; }
  void set_background(Rgba c) noexcept { background_ = c; }
  void set_ambient(Rgba c) noexcept { ambient_ = c; }
  // Up to eight lights, numbered 0..7; false for another number.
  bool set_light(int index, const Light& light);
  bool light_off(int index);

  // Materials by number (1 and up) and by name; defining an existing one
  // replaces it. use_material answers false (material kept) for one not defined.
  bool define_material(int number, const Material& m);
  void define_material(std::string_view name, const Material& m);
  bool use_material(int number);
  bool use_material(std::string_view name);
  void use_material(const Material& m);
  const Material& current_material() const noexcept { return material_; }
  // The colour of lines and text (and of an unlit surface before a material).
  void set_line_colour(Rgba c);

  // Starts a frame over a viewport of width x height pixels: clears to the
  // background, sets the projection and the viewpoint, places the lights and
  // sets the render method's state.
  void begin_frame(int width, int height);
  void end_frame();

  // The matrix stack of the model (within a frame).
  void push() { gl_->push_matrix(); }
  void pop() { gl_->pop_matrix(); }
  void translate(Vec3 d) { gl_->translate(d.x, d.y, d.z); }
  void rotate(double degrees, Vec3 axis) { gl_->rotate(degrees, axis.x, axis.y, axis.z); }
  void scale(Vec3 s) { gl_->scale(s.x, s.y, s.z); }

  // Display lists: start_list compiles what follows (not drawn) until
  // end_list; the number returned is called by call_list.
  unsigned start_list();
  void end_list();
  void call_list(unsigned list);
  void delete_list(unsigned list);

  // Begin/end primitives in the current material, drawn once as given (lit
  // by the normal last given when the method lights; no hidden-line pass).
  void begin(Primitive p);
  void normal(Vec3 n);
  void vertex(Vec3 v);
  void end();

  // Facets from vertex arrays (triangles, 3 floats a vertex; normals may be
  // empty: one per facet is then computed).
  void triangles(std::span<const float> xyz, std::span<const float> normals);
  void mesh(const Mesh& m);
  // Triangles as index triples into shared vertices (xyz, one unit normal a
  // vertex in normals), handed to OpenGL as they are, without a copy, in the
  // methods that draw shared vertices (wireframe, hidden lines, solid,
  // Gouraud); Flat and Phong take the triangles one by one. Every index must
  // name a vertex (the caller's promise: a large model is not checked on
  // every frame). With edges (index pairs: each edge of the triangles once)
  // the wireframe and the hidden-line pass draw those as lines instead of
  // the triangles' outlines, each shared edge once.
  void indexed_triangles(std::span<const float> xyz, std::span<const float> normals,
                         std::span<const unsigned> indices, std::span<const unsigned> edges = {});
  // Triangles (three corners each) drawn from the caller's arrays without a
  // copy; in the Flat method the normals are taken as given: one per
  // triangle, already turned to the side it is lit from (as the Flat method
  // makes them from any normals).
  void flat_triangles(const std::vector<float>& xyz, const std::vector<float>& normals);
  // Lines between pairs of points (vertex array), in the line colour.
  void lines(std::span<const float> xyz);

  void sphere(Vec3 centre, double radius);
  // From a to b; caps closes the ends.
  void cylinder(Vec3 a, Vec3 b, double radius, bool caps = true);
  void cone(Vec3 base, Vec3 tip, double radius, bool cap = true);
  // A shaft of radius from a towards b and a cone of head_radius and
  // head_length ending at b.
  void arrow(Vec3 a, Vec3 b, double radius, double head_radius, double head_length);
  // The profile revolved about the model's z axis.
  void revolve(std::span<const ProfilePoint> profile);
  // A box from corner lo to corner hi (six faces, outward normals).
  void box(Vec3 lo, Vec3 hi);

  // Text in the model's x-y plane from at, reading along +x, capitals of
  // height; characters other than 32..126, 0xB5 and 0xC5 print as blanks.
  void text(Vec3 at, double height, std::string_view s);

 private:
  bool lit() const noexcept;
  // Draws a triangle list in the method's way (one pass, or the hidden-line
  // pair of passes). Vertex normals are used for smooth methods.
  void draw_surface(const std::vector<float>& xyz, const std::vector<float>& normals);
  void surface_colour();
  void emit_material();
  void add_triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& na, const Vec3& nb, const Vec3& nc);
  void add_quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& na, const Vec3& nb,
                const Vec3& nc, const Vec3& nd);
  void flush_surface();
  void revolve_frame(Vec3 a, Vec3 b, std::span<const ProfilePoint> profile);
  int segments() const noexcept { return method_ == RenderMethod::Phong ? 2 * segments_ : segments_; }

  Backend* gl_;
  RenderMethod method_ = RenderMethod::Gouraud;
  int segments_ = 24;
  Vec3 eye_{0, 0, 5};
  Vec3 centre_{0, 0, 0};
  Vec3 up_{0, 1, 0};
  Projection projection_{};
  Rgba background_{1, 1, 1, 1};
  Rgba ambient_{0.2f, 0.2f, 0.2f, 1};
  Rgba line_colour_{0, 0, 0, 1};
  std::array<std::optional<Light>, 8> lights_{};
  std::map<int, Material> numbered_;
  std::map<std::string, Material, std::less<>> named_;
  Material material_{};
  // Scratch arrays reused from draw to draw.
  std::vector<float> xyz_;
  std::vector<float> normals_;
  std::vector<float> fine_xyz_;
  std::vector<float> fine_normals_;
};

}  // namespace platform::gl

#endif
