// The kit's 3-D object: numbered vertices (from 1), facets as closed
// polygons of vertex numbers in numbered materials, solids of revolution
// and flat 3-D text added under the object's own transformation, drawn
// into a Scene in its render method. Capacities are fixed when the object
// is started; adding beyond them fails and leaves the object as it was.
#ifndef PLATFORM_GL_MODEL_H
#define PLATFORM_GL_MODEL_H

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/gfx_raster.h"
#include "platform/gl/gl_scene.h"

namespace platform::gl {

enum class TextAlign { Left, Centre, Right };

class Model3d {
 public:
  Model3d() { start(); }

  // Discards the object; capacities 0 take the defaults (10^6 vertices,
  // 2 x 10^6 facets, 256 materials).
  void start(int vertices = 0, int facets = 0, int materials = 0);

  // Room for that many vertices, facets and facet corners in all (a large
  // object filled at once is then not moved while it grows).
  void reserve(std::size_t vertices, std::size_t facets, std::size_t corners);
  // Appends vertices (numbered on from the last); false when they do not fit
  // or the arrays differ in length.
  bool vertices(std::span<const double> x, std::span<const double> y, std::span<const double> z);
  // A material's colour (packed R + 256 G + 65536 B); false outside 1..capacity.
  bool material(int number, gfx::Colour colour);
  // The material of the facets added next.
  bool select_material(int number);
  // A closed polygon of at least three vertex numbers (a last number equal
  // to the first is dropped), in the given material (0: the selected one).
  bool facet(std::span<const int> numbers, int material = 0);

  // The object's transformation, composed as OpenGL composes: each new
  // step acts first on what is added, then the steps before it.
  void clear_transform() noexcept;
  void rotate(double degrees, int axis);  // axis 1, 2 or 3
  void translate(double x, double y, double z);
  void scale(double x, double y, double z);

  // The profile (radius r, position h along the local y axis) revolved in
  // segments steps (3..256) about that axis, as facets in the selected
  // material under the transformation.
  bool revolve(std::span<const double> r, std::span<const double> h, int segments);
  // Text in the local x-y plane from the origin, capitals one unit high,
  // in the selected material, as strokes of the vector font.
  void text(std::string_view s, TextAlign align = TextAlign::Left);

  int vertex_count() const noexcept { return static_cast<int>(xyz_.size() / 3); }
  int facet_count() const noexcept { return static_cast<int>(facets_.size()); }
  // A vertex after the transformation in force when it was added (1-based).
  Vec3 vertex(int number) const noexcept;

  // Draws the facets (material by material) and the text lines. What is
  // drawn (vertex normals, the triangles of each material as indices into
  // the shared vertices) is made on the first render after a change and
  // kept, so turning the view redraws without rebuilding.
  void render(Scene& scene) const;

 private:
  struct Facet {
    std::size_t first = 0;  // into corners_
    std::size_t count = 0;
    int material = 1;
  };
  Vec3 apply(Vec3 p) const noexcept;

  int max_vertices_ = 0;
  int max_facets_ = 0;
  int max_materials_ = 0;
  std::vector<double> xyz_;
  std::vector<int> corners_;  // 0-based vertex indices
  std::vector<Facet> facets_;
  std::vector<gfx::Colour> materials_;  // by number - 1
  int current_material_ = 1;
  std::array<double, 16> m_{};  // column-major
  std::vector<float> lines_;     // text strokes, pairs of points
  std::vector<int> line_materials_;  // one per segment

  // The drawing made from the above (empty until the first render after a
  // change; every change of the geometry drops it).
  struct DrawPart {
    int material = 1;
    std::vector<unsigned> triangles;  // index triples into DrawCache::xyz
    std::vector<float> lines;         // the material's text strokes
    // The Flat method's own arrays (three corners a triangle with the
    // facet's normal), made on its first use.
    std::vector<float> flat_xyz, flat_normals;
    // The triangles' edges, each once (index pairs), for the wireframe
    // methods; made on their first use.
    std::vector<unsigned> edges;
  };
  struct DrawCache {
    bool valid = false;
    std::vector<float> xyz;      // the vertices
    std::vector<float> normals;  // their unit normals
    std::vector<float> facet_normals;  // Newell's unit normal of each facet
    std::vector<DrawPart> parts;       // by material, ascending
  };
  void changed() noexcept { cache_.valid = false; }
  void build_drawing() const;
  void build_flat(DrawPart& part) const;
  void build_edges(DrawPart& part) const;
  mutable DrawCache cache_;
};

}  // namespace platform::gl

#endif
