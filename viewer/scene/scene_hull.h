#ifndef VIEWER_SCENE_SCENE_HULL_H
#define VIEWER_SCENE_SCENE_HULL_H
// Convex hull of a polyhedron's vertices by the incremental beneath-beyond
// method: two back-to-back seed triangles and a point off their plane, then
// one point at a time, removing the faces it sees and erecting a cone of new
// triangles on the border of the removed region. The faces are drawn filled
// and, on request, the true edges (between faces of different planes) as
// lines. Degenerate sets (fewer than four points, all points on a line) give
// nothing; a flat set gives the flat seed triangles.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "platform/gl/gl_backend.h"
#include "viewer/scene/scene_elements.h"
#include "viewer/scene/scene_geometry.h"

namespace zenthrop::viewer {

class Convex_Hull {
 public:
  struct Face {
    std::array<int, 3> vertex{};  // point numbers, counted from 1, counter-clockwise from outside
    std::array<Vec3, 3> xyz{};
  };
  struct Edge {
    std::array<int, 2> vertex{};
    std::array<Vec3, 2> xyz{};
  };

  // Builds the hull of the points (Cartesian); the former hull is discarded.
  // Returns false when no hull was built (Error_Text() tells why).
  bool Build(std::span<const Vec3> points);
  // Issues the drawing of the last hull: every face with its own material
  // call, then, when draw_edges, the true edges without lighting.
  void Draw(platform::gl::Backend& gl, const Colour& colour, bool draw_edges, const std::array<float, 3>& edge_colour,
            float line_width) const;

  std::vector<Face> Faces() const;
  // The edges that Draw draws: both faces present and unit normals differing
  // by more than 0.01 in a component.
  std::vector<Edge> True_Edges() const;
  bool Error() const noexcept { return error_; }
  const std::string& Error_Text() const noexcept { return error_text_; }

 private:
  struct Vertex_Rec {
    Vec3 v{};
    int number = 0;
    bool on_hull = false, processed = false;
    int cone = -1, prev = -1, next = -1;
  };
  struct Edge_Rec {
    std::array<int, 2> face{-1, -1};
    std::array<int, 2> end{-1, -1};
    int new_face = -1;
    bool removed = false;
    int prev = -1, next = -1;
  };
  struct Face_Rec {
    std::array<int, 3> edge{-1, -1, -1};
    std::array<int, 3> vertex{-1, -1, -1};
    bool visible = false;
    int prev = -1, next = -1;
  };

  template <typename Rec>
  static void append(std::vector<Rec>& pool, int& head, int id);
  template <typename Rec>
  static void unlink(std::vector<Rec>& pool, int& head, int id);

  void reset();
  bool seed();
  void extend();
  bool add_point(int p);
  void border_face(int e, int p);
  void tidy(int& next_vertex);
  int new_vertex(const Vec3& v, int number);
  int new_edge();
  int new_face();
  void remove_face(int f);
  double signed_volume(int f, int p) const;
  int orientation(int f, int p) const;  // exact sign of signed_volume
  Vec3 face_normal(int f) const;
  bool collinear(int a, int b, int c) const;

  std::vector<Vertex_Rec> vertices_;
  std::vector<Edge_Rec> edges_;
  std::vector<Face_Rec> faces_;
  double flat_volume_ = 0.0;  // a point beyond the hull by no more than this volume adds nothing
  int vertex_head_ = -1, edge_head_ = -1, face_head_ = -1;
  bool error_ = false;
  std::string error_text_ = "No error in chull3D";
};

}  // namespace zenthrop::viewer

#endif
