// The 3-D layer: frame set-up, materials and lights, tessellation of the
// solid primitives into triangle lists, the render methods' passes and
// stroked 3-D text.
#include "platform/gl/gl_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gfx/gfx_font.h"

namespace platform::gl {
namespace {

// Draws solids, meshes and strokes through a Backend, in one of six render methods. begin_frame()
// sets the viewport, matrices, lights and state of the chosen method, and the drawing calls that
// follow rely on it. Most primitives gather loose triangles in the shared arrays xyz_ and
// normals_, and flush_surface() passes them to draw_surface(), which runs the method's passes and
// leaves the arrays empty for the next primitive. Indexed meshes go to the backend directly where
// the method allows it and are otherwise spread out into the same arrays.
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec3 a) { return std::sqrt(dot(a, a)); }
// A vector without length yields (0, 0, 1) instead of a division by zero, so degenerate triangles
// still get a usable normal.
Vec3 unit(Vec3 a) {
  const double l = length(a);
  return l > 0.0 ? (1.0 / l) * a : Vec3{0, 0, 1};
}

// Two unit vectors completing w to a right-handed frame (u, v, w).
void frame_of(Vec3 w, Vec3& u, Vec3& v) {
  // The helper must not be nearly parallel to w, or the cross product would shrink towards zero
  // and lose its direction. When w lies close to the x axis, y is taken instead.
  const Vec3 helper = std::abs(w.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  u = unit(cross(helper, w));
  v = cross(w, u);
}

void push3(std::vector<float>& out, Vec3 a) {
  out.push_back(static_cast<float>(a.x));
  out.push_back(static_cast<float>(a.y));
  out.push_back(static_cast<float>(a.z));
}

Vec3 at3(const float* p) { return {p[0], p[1], p[2]}; }

void put(const Rgba& c, float v[4]) {
  v[0] = c.r;
  v[1] = c.g;
  v[2] = c.b;
  v[3] = c.a;
}

}  // namespace

const char* name_of(RenderMethod m) noexcept {
  switch (m) {
    case RenderMethod::Wireframe: return "Wireframe";
    case RenderMethod::HiddenLine: return "HiddenLine";
    case RenderMethod::SolidUnlit: return "SolidUnlit";
    case RenderMethod::Flat: return "Flat";
    case RenderMethod::Gouraud: return "Gouraud";
    case RenderMethod::Phong: return "Phong";
  }
  // Reached only by a value that is none of the enumerators, such as one made by a cast.
  return "?";
}

// The number is cast and not looked up, so it has to equal the enumerator's own value; the range
// test keeps other numbers from becoming a RenderMethod.
std::optional<RenderMethod> render_method(int number) noexcept {
  if (number < 0 || number > 5) return std::nullopt;
  return static_cast<RenderMethod>(number);
}

// Adds each triangle's cross product to its three corners and then scales the sums to unit length,
// so larger triangles count for more. Corners are smoothed only where triangles share an index;
// vertices at the same place with different indices keep separate normals. Existing normals are
// replaced, and a vertex in no triangle gets (0, 0, 1).
void Mesh::compute_normals() {
  normals.assign(xyz.size(), 0.0f);
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const unsigned i[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
    if (3u * std::max({i[0], i[1], i[2]}) + 2u >= xyz.size()) continue;
    const Vec3 a = at3(&xyz[3u * i[0]]);
    const Vec3 b = at3(&xyz[3u * i[1]]);
    const Vec3 c = at3(&xyz[3u * i[2]]);
    const Vec3 n = cross(b - a, c - a);  // length: twice the area
    for (unsigned k : i) {
      normals[3u * k] += static_cast<float>(n.x);
      normals[3u * k + 1] += static_cast<float>(n.y);
      normals[3u * k + 2] += static_cast<float>(n.z);
    }
  }
  for (std::size_t k = 0; k + 2 < normals.size(); k += 3) {
    const Vec3 n = unit(at3(&normals[k]));
    normals[k] = static_cast<float>(n.x);
    normals[k + 1] = static_cast<float>(n.y);
    normals[k + 2] = static_cast<float>(n.z);
  }
}

// Keeps the address of the backend, which therefore has to outlive the scene.
Scene::Scene(Backend& backend) : gl_(&backend) {}

// The clamp gives the round primitives at least four segments to close a ring, and keeps their
// triangle count bounded.
void Scene::set_quality(int segments) noexcept { segments_ = std::clamp(segments, 4, 256); }

void Scene::set_viewpoint(Vec3 eye, Vec3 centre, Vec3 up) noexcept {
  eye_ = eye;
  centre_ = centre;
  up_ = up;
}

// Only stores the light. The backend learns of it in the next begin_frame(), so a change in the
// middle of a frame does not show in that frame.
bool Scene::set_light(int index, const Light& light) {
  if (index < 0 || index > 7) return false;
  lights_[static_cast<std::size_t>(index)] = light;
  return true;
}

bool Scene::light_off(int index) {
  if (index < 0 || index > 7) return false;
  lights_[static_cast<std::size_t>(index)].reset();
  return true;
}

bool Scene::define_material(int number, const Material& m) {
  if (number < 1) return false;
  numbered_[number] = m;
  return true;
}

void Scene::define_material(std::string_view name, const Material& m) { named_[std::string(name)] = m; }

// An unknown number returns false and leaves the current material in force. The definition is
// copied on use, so redefining a number later does not alter the material already in use.
bool Scene::use_material(int number) {
  const auto it = numbered_.find(number);
  if (it == numbered_.end()) return false;
  use_material(it->second);
  return true;
}

bool Scene::use_material(std::string_view name) {
  const auto it = named_.find(name);
  if (it == named_.end()) return false;
  use_material(it->second);
  return true;
}

// Sends the material at once, so it can change between two primitives of a frame.
void Scene::use_material(const Material& m) {
  material_ = m;
  emit_material();
}

// Only remembered here; lines() sends it when it draws.
void Scene::set_line_colour(Rgba c) { line_colour_ = c; }

// Decides throughout the class whether surfaces take their look from material and lights or from a
// plain colour.
bool Scene::lit() const noexcept {
  return method_ == RenderMethod::Flat || method_ == RenderMethod::Gouraud || method_ == RenderMethod::Phong;
}

void Scene::emit_material() {
  if (lit()) {
    float v[4];
    put(material_.ambient, v);
    gl_->material(MaterialParameter::Ambient, v);
    put(material_.diffuse, v);
    gl_->material(MaterialParameter::Diffuse, v);
    put(material_.specular, v);
    gl_->material(MaterialParameter::Specular, v);
    put(material_.emission, v);
    gl_->material(MaterialParameter::Emission, v);
    // OpenGL accepts a shininess from 0 to 128 only. The other three values are cleared because
    // the call takes the same array of four as the colours.
    v[0] = std::clamp(material_.shininess, 0.0f, 128.0f);
    v[1] = v[2] = v[3] = 0.0f;
    gl_->material(MaterialParameter::Shininess, v);
  } else {
    surface_colour();
  }
}

void Scene::surface_colour() {
  const Rgba& d = material_.diffuse;
  gl_->colour(d.r, d.g, d.b, d.a);
}

// Sets all state that depends on the render method, since OpenGL keeps its state from frame to
// frame and the method may have changed in between. It must run before the frame's drawing calls.
void Scene::begin_frame(int width, int height) {
  // A window shrunk to nothing reports 0; at least 1 keeps the aspect ratio from dividing by zero.
  width = std::max(width, 1);
  height = std::max(height, 1);
  gl_->viewport(0, 0, width, height);
  gl_->clear_colour(background_.r, background_.g, background_.b, background_.a);
  gl_->clear(true, true);
  const double aspect = static_cast<double>(width) / height;
  gl_->matrix_mode(MatrixMode::Projection);
  gl_->load_identity();
  const Projection& p = projection_;
  if (p.perspective) {
    // Dividing by 360 halves the angle and turns degrees into radians in one step. A field of 60
    // degrees with the near plane at 1 gives tan 30 = 0.577 as half the height, and a window twice
    // as wide as high gives 1.155 as half the width.
    const double top = p.near_plane * std::tan(p.field_of_view * std::numbers::pi / 360.0);
    gl_->frustum(-top * aspect, top * aspect, -top, top, p.near_plane, p.far_plane);
  } else {
    gl_->ortho(-p.half_height * aspect, p.half_height * aspect, -p.half_height, p.half_height, p.near_plane,
               p.far_plane);
  }
  gl_->matrix_mode(MatrixMode::ModelView);
  const Vec3 f = unit(centre_ - eye_);
  const Vec3 s = unit(cross(f, up_));
  const Vec3 u = cross(s, f);
  // The view matrix, column by column: its rows are the side, up and backward directions, and the
  // last column moves the eye to the origin. The camera looks along -z, hence the negated f.
  const double look[16] = {s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0,
                           -dot(s, eye_), -dot(u, eye_), dot(f, eye_), 1};
  gl_->load_matrix(look);
  // Without a depth test the wireframe shows its far edges through the near ones; the other
  // methods need the test to hide what lies behind.
  gl_->enable(Capability::DepthTest, method_ != RenderMethod::Wireframe);
  gl_->enable(Capability::Normalize, true);
  // Both sides of a triangle are drawn, so open surfaces such as a cylinder without caps stay
  // visible from inside.
  gl_->enable(Capability::CullFace, false);
  const bool phong = method_ == RenderMethod::Phong;
  const float ambient[4] = {ambient_.r, ambient_.g, ambient_.b, ambient_.a};
  gl_->light_model(ambient, phong, false, phong);
  for (int i = 0; i < 8; ++i) {
    const auto& l = lights_[static_cast<std::size_t>(i)];
    // Relies on the eight light capabilities having consecutive values from Light0.
    const Capability cap = static_cast<Capability>(static_cast<int>(Capability::Light0) + i);
    if (!l) {
      // A light dropped since the last frame would otherwise go on shining, as its capability
      // stays enabled until switched off.
      gl_->enable(cap, false);
      continue;
    }
    float v[4];
    // OpenGL transforms a light position by the model-view matrix in force at the call. Sent after
    // the view matrix is loaded, the position counts in scene coordinates and stays put when the
    // viewpoint moves.
    gl_->light(i, LightParameter::Position, l->position.data());
    put(l->ambient, v);
    gl_->light(i, LightParameter::Ambient, v);
    put(l->diffuse, v);
    gl_->light(i, LightParameter::Diffuse, v);
    put(l->specular, v);
    gl_->light(i, LightParameter::Specular, v);
    gl_->enable(cap, true);
  }
  gl_->shade_model(method_ == RenderMethod::Flat ? ShadeModel::Flat : ShadeModel::Smooth);
  gl_->polygon_mode(method_ == RenderMethod::Wireframe ? PolygonMode::Line : PolygonMode::Fill);
  gl_->enable(Capability::Lighting, lit());
  gl_->line_width(1.0f);
  // The material is sent again each frame because its form depends on the method: five material
  // parameters when lit, a plain colour when not.
  emit_material();
}

void Scene::end_frame() { gl_->finish(); }

// gen_lists() gives 0 when no list can be made. The 0 is handed to the caller, and call_list() and
// delete_list() ignore it, so a failed list can be kept and used without a test.
unsigned Scene::start_list() {
  const unsigned id = gl_->gen_lists(1);
  if (id != 0) gl_->new_list(id, false);
  return id;
}
void Scene::end_list() { gl_->end_list(); }
void Scene::call_list(unsigned list) {
  if (list != 0) gl_->call_list(list);
}
void Scene::delete_list(unsigned list) {
  if (list != 0) gl_->delete_lists(list, 1);
}

void Scene::begin(Primitive p) {
  // The current colour may still be that of an earlier pass, so the unlit methods set it again
  // before the caller's vertices follow.
  if (!lit()) surface_colour();
  gl_->begin(p);
}
void Scene::normal(Vec3 n) { gl_->normal(n.x, n.y, n.z); }
void Scene::vertex(Vec3 v) { gl_->vertex(v.x, v.y, v.z); }
void Scene::end() { gl_->end(); }

// Takes loose triangles, nine floats each, and draws them as the current method requires. Normals
// count only when they are as many as the coordinates; otherwise each method does without them in
// its own way. Fewer than three vertices draw nothing.
void Scene::draw_surface(const std::vector<float>& xyz, const std::vector<float>& normals) {
  const int n = static_cast<int>(xyz.size() / 3);
  if (n < 3) return;
  switch (method_) {
    case RenderMethod::Wireframe:
      surface_colour();
      gl_->draw_arrays(Primitive::Triangles, xyz.data(), nullptr, n);
      return;
    case RenderMethod::HiddenLine:
      gl_->enable(Capability::PolygonOffsetFill, true);
      // The offset pushes the filled surface slightly back in depth. Without it the outlines of
      // the second pass would lie at the same depth and be drawn with gaps.
      gl_->polygon_offset(1.0f, 1.0f);
      // Filling in the background colour makes the surface invisible, while its depth values still
      // hide the edges behind it.
      gl_->colour(background_.r, background_.g, background_.b, background_.a);
      gl_->draw_arrays(Primitive::Triangles, xyz.data(), nullptr, n);
      gl_->enable(Capability::PolygonOffsetFill, false);
      gl_->polygon_mode(PolygonMode::Line);
      surface_colour();
      gl_->draw_arrays(Primitive::Triangles, xyz.data(), nullptr, n);
      // begin_frame() set filled polygons for this method, and the next primitive's first pass
      // depends on finding them so.
      gl_->polygon_mode(PolygonMode::Fill);
      return;
    case RenderMethod::SolidUnlit:
      surface_colour();
      gl_->draw_arrays(Primitive::Triangles, xyz.data(), nullptr, n);
      return;
    case RenderMethod::Flat: {
      // One normal per facet, turned to the side its vertex normals face.
      fine_normals_.resize(xyz.size());
      for (int t = 0; t + 2 < n; t += 3) {
        const float* p = xyz.data() + 3 * t;
        Vec3 fn = cross(at3(p + 3) - at3(p), at3(p + 6) - at3(p));
        if (normals.size() == xyz.size()) {
          const float* q = normals.data() + 3 * t;
          // The sum of the three corner normals tells which side is outward. If the cross product
          // points against it, it is turned, so the lighting does not depend on the triangle's
          // winding.
          if (dot(fn, at3(q) + at3(q + 3) + at3(q + 6)) < 0.0) fn = -1.0 * fn;
        }
        fn = unit(fn);
        // The one normal is written to all three corners, because the array needs an entry per
        // vertex.
        for (int k = 0; k < 3; ++k) {
          fine_normals_[3 * (t + k)] = static_cast<float>(fn.x);
          fine_normals_[3 * (t + k) + 1] = static_cast<float>(fn.y);
          fine_normals_[3 * (t + k) + 2] = static_cast<float>(fn.z);
        }
      }
      gl_->draw_arrays(Primitive::Triangles, xyz.data(), fine_normals_.data(), n);
      return;
    }
    case RenderMethod::Gouraud:
      gl_->draw_arrays(Primitive::Triangles, xyz.data(), normals.size() == xyz.size() ? normals.data() : nullptr, n);
      return;
    case RenderMethod::Phong: {
      if (normals.size() != xyz.size()) {
        gl_->draw_arrays(Primitive::Triangles, xyz.data(), nullptr, n);
        return;
      }
      // Each facet split in four at its edges' midpoints, the normals there
      // interpolated and renormalised.
      fine_xyz_.clear();
      fine_normals_.clear();
      fine_xyz_.reserve(xyz.size() * 4);
      fine_normals_.reserve(xyz.size() * 4);
      for (int t = 0; t + 2 < n; t += 3) {
        const float* p = xyz.data() + 3 * t;
        const float* q = normals.data() + 3 * t;
        const Vec3 a = at3(p), b = at3(p + 3), c = at3(p + 6);
        const Vec3 na = at3(q), nb = at3(q + 3), nc = at3(q + 6);
        const Vec3 ab = 0.5 * (a + b), bc = 0.5 * (b + c), ca = 0.5 * (c + a);
        const Vec3 nab = unit(na + nb), nbc = unit(nb + nc), nca = unit(nc + na);
        // Three triangles at the corners and one in the middle, each listed in the same turning
        // direction as the original. The table of normals below must keep the same order.
        const Vec3 tri[4][3] = {{a, ab, ca}, {ab, b, bc}, {ca, bc, c}, {ab, bc, ca}};
        const Vec3 nor[4][3] = {{na, nab, nca}, {nab, nb, nbc}, {nca, nbc, nc}, {nab, nbc, nca}};
        for (int k = 0; k < 4; ++k) {
          for (int m = 0; m < 3; ++m) {
            push3(fine_xyz_, tri[k][m]);
            push3(fine_normals_, nor[k][m]);
          }
        }
      }
      gl_->draw_arrays(Primitive::Triangles, fine_xyz_.data(), fine_normals_.data(),
                       static_cast<int>(fine_xyz_.size() / 3));
      return;
    }
  }
}

void Scene::add_triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& na, const Vec3& nb,
                         const Vec3& nc) {
  push3(xyz_, a);
  push3(xyz_, b);
  push3(xyz_, c);
  push3(normals_, na);
  push3(normals_, nb);
  push3(normals_, nc);
}

// Splits the quad along the diagonal from a to c, so the corners have to be given in order around
// the edge; given crosswise, the two halves would overlap.
void Scene::add_quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& na, const Vec3& nb,
                     const Vec3& nc, const Vec3& nd) {
  add_triangle(a, b, c, na, nb, nc);
  add_triangle(a, c, d, na, nc, nd);
}

// Every primitive that gathers triangles ends here. Clearing afterwards matters because most of
// them append without clearing first; the memory is kept for the next one.
void Scene::flush_surface() {
  draw_surface(xyz_, normals_);
  xyz_.clear();
  normals_.clear();
}

void Scene::triangles(std::span<const float> xyz, std::span<const float> normals) {
  // Cuts the input to whole triangles: 20 floats count as 18, which is two triangles.
  const std::size_t n = xyz.size() / 9 * 9;
  xyz_.assign(xyz.begin(), xyz.begin() + static_cast<std::ptrdiff_t>(n));
  // Surplus normals are ignored. If there are too few, none are used, and each triangle gets its
  // own face normal at all three corners.
  if (normals.size() >= n) {
    normals_.assign(normals.begin(), normals.begin() + static_cast<std::ptrdiff_t>(n));
  } else {
    normals_.resize(n);
    for (std::size_t t = 0; t < n; t += 9) {
      const Vec3 fn = unit(cross(at3(&xyz_[t + 3]) - at3(&xyz_[t]), at3(&xyz_[t + 6]) - at3(&xyz_[t])));
      for (std::size_t k = 0; k < 3; ++k) {
        normals_[t + 3 * k] = static_cast<float>(fn.x);
        normals_[t + 3 * k + 1] = static_cast<float>(fn.y);
        normals_[t + 3 * k + 2] = static_cast<float>(fn.z);
      }
    }
  }
  flush_surface();
}

// Sends the mesh by index when smooth shading can use its shared normals as they are; the other
// cases spread it into loose triangles. There a triangle with an index beyond the vertices is
// skipped, while the rest of the mesh is still drawn.
void Scene::mesh(const Mesh& m) {
  const bool have_normals = m.normals.size() == m.xyz.size();
  const std::size_t vertices = m.xyz.size() / 3;
  // The indexed path hands the indices to OpenGL as they are: only when
  // every one names a vertex.
  bool indices_ok = true;
  for (unsigned k : m.triangles) indices_ok = indices_ok && k < vertices;
  if (method_ == RenderMethod::Gouraud && have_normals && indices_ok) {
    gl_->draw_elements(Primitive::Triangles, m.xyz.data(), m.normals.data(), m.triangles.data(),
                       static_cast<int>(m.triangles.size() / 3 * 3));
    return;
  }
  xyz_.clear();
  normals_.clear();
  xyz_.reserve(m.triangles.size() * 3);
  normals_.reserve(m.triangles.size() * 3);
  for (std::size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
    const unsigned i[3] = {m.triangles[t], m.triangles[t + 1], m.triangles[t + 2]};
    if (std::max({i[0], i[1], i[2]}) >= vertices) continue;
    Vec3 fn{};
    // Without usable normals the triangle's own face normal stands in for all three corners, so
    // such a mesh looks faceted even under the smooth methods.
    if (!have_normals) fn = unit(cross(at3(&m.xyz[3u * i[1]]) - at3(&m.xyz[3u * i[0]]),
                                       at3(&m.xyz[3u * i[2]]) - at3(&m.xyz[3u * i[0]])));
    for (unsigned k : i) {
      push3(xyz_, at3(&m.xyz[3u * k]));
      push3(normals_, have_normals ? at3(&m.normals[3u * k]) : fn);
    }
  }
  flush_surface();
}

void Scene::flat_triangles(const std::vector<float>& xyz, const std::vector<float>& normals) {
  // Nine floats make one triangle of three vertices; an incomplete triangle at the end is not
  // drawn.
  const int n = static_cast<int>(xyz.size() / 9 * 3);
  if (n < 3) return;
  // The normals are drawn as given only under Flat, for which they were made. Under another method
  // the arrays go through the general passes like any other surface.
  if (method_ == RenderMethod::Flat && normals.size() == xyz.size()) {
    gl_->draw_arrays(Primitive::Triangles, xyz.data(), normals.data(), n);
    return;
  }
  draw_surface(xyz, normals);
}

// Draws shared vertices by index, without copying, in every method but Flat and Phong. The indices
// and edges are passed on untested, so each must name a vertex in xyz. Edges matter only to
// Wireframe and HiddenLine, where they replace the outlines of the triangles.
void Scene::indexed_triangles(std::span<const float> xyz, std::span<const float> normals,
                              std::span<const unsigned> indices, std::span<const unsigned> edges) {
  const int n = static_cast<int>(indices.size() / 3 * 3);
  if (n < 3 || xyz.empty()) return;
  const bool have_normals = normals.size() == xyz.size();
  const int ne = static_cast<int>(edges.size() / 2 * 2);
  switch (method_) {
    case RenderMethod::Wireframe:
      surface_colour();
      // An edge list draws a side shared by two triangles once; outlining the triangles would draw
      // it twice.
      if (ne > 0) {
        gl_->draw_elements(Primitive::Lines, xyz.data(), nullptr, edges.data(), ne);
      } else {
        gl_->draw_elements(Primitive::Triangles, xyz.data(), nullptr, indices.data(), n);
      }
      return;
    case RenderMethod::SolidUnlit:
      surface_colour();
      gl_->draw_elements(Primitive::Triangles, xyz.data(), nullptr, indices.data(), n);
      return;
    case RenderMethod::HiddenLine:
      gl_->enable(Capability::PolygonOffsetFill, true);
      gl_->polygon_offset(1.0f, 1.0f);
      gl_->colour(background_.r, background_.g, background_.b, background_.a);
      gl_->draw_elements(Primitive::Triangles, xyz.data(), nullptr, indices.data(), n);
      gl_->enable(Capability::PolygonOffsetFill, false);
      surface_colour();
      // Edges are drawn as lines, which the polygon mode does not affect, so this way needs no
      // switch to outlines and back.
      if (ne > 0) {
        gl_->draw_elements(Primitive::Lines, xyz.data(), nullptr, edges.data(), ne);
        return;
      }
      gl_->polygon_mode(PolygonMode::Line);
      gl_->draw_elements(Primitive::Triangles, xyz.data(), nullptr, indices.data(), n);
      gl_->polygon_mode(PolygonMode::Fill);
      return;
    case RenderMethod::Gouraud:
      gl_->draw_elements(Primitive::Triangles, xyz.data(), have_normals ? normals.data() : nullptr, indices.data(), n);
      return;
    case RenderMethod::Flat:
    case RenderMethod::Phong:
      break;
  }
  // Flat needs a normal per triangle and Phong splits every triangle, and neither can be done on
  // shared vertices. The corners are therefore copied out, and draw_surface() does the rest.
  xyz_.clear();
  normals_.clear();
  xyz_.reserve(static_cast<std::size_t>(n) * 3u);
  normals_.reserve(static_cast<std::size_t>(n) * 3u);
  for (int k = 0; k < n; ++k) {
    const std::size_t v = 3u * static_cast<std::size_t>(indices[static_cast<std::size_t>(k)]);
    xyz_.insert(xyz_.end(), {xyz[v], xyz[v + 1], xyz[v + 2]});
    if (have_normals) normals_.insert(normals_.end(), {normals[v], normals[v + 1], normals[v + 2]});
  }
  if (!have_normals) normals_.clear();
  flush_surface();
}

void Scene::lines(std::span<const float> xyz) {
  // Six floats make a segment of two points, so 13 floats give two segments and the last float is
  // ignored.
  const int n = static_cast<int>(xyz.size() / 6 * 2);
  if (n < 2) return;
  // With lighting on, OpenGL would colour the lines from the material and ignore the line colour;
  // it is switched back on for the surfaces that follow.
  if (lit()) gl_->enable(Capability::Lighting, false);
  gl_->colour(line_colour_.r, line_colour_.g, line_colour_.b, line_colour_.a);
  gl_->draw_arrays(Primitive::Lines, xyz.data(), nullptr, n);
  if (lit()) gl_->enable(Capability::Lighting, true);
  // The unlit methods draw surfaces in the current colour, which the lines have just replaced.
  if (!lit()) surface_colour();
}

// Builds the sphere from bands between circles of latitude with the poles on the z axis. On a
// sphere the unit vector from the centre is also the normal, so each point on the unit sphere
// serves as both.
void Scene::sphere(Vec3 centre, double radius) {
  const int slices = segments();
  // Half as many stacks as slices gives steps of equal angle both ways. 16 slices make 8 stacks
  // and 224 triangles: 16 at each pole and 32 in each of the 6 bands between.
  const int stacks = std::max(2, slices / 2);
  const double pi = std::numbers::pi;
  auto point = [&](int i, int j) {
    const double theta = pi * i / stacks;  // from the north pole
    const double phi = 2.0 * pi * j / slices;
    return Vec3{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
  };
  for (int i = 0; i < stacks; ++i) {
    for (int j = 0; j < slices; ++j) {
      const Vec3 n00 = point(i, j), n01 = point(i, j + 1), n10 = point(i + 1, j), n11 = point(i + 1, j + 1);
      const Vec3 p00 = centre + radius * n00, p01 = centre + radius * n01, p10 = centre + radius * n10,
                 p11 = centre + radius * n11;
      // At a pole the two upper or two lower corners coincide, so one triangle replaces the quad
      // and none without area is drawn.
      if (i == 0) {
        add_triangle(p00, p10, p11, n00, n10, n11);
      } else if (i == stacks - 1) {
        add_triangle(p00, p10, p01, n00, n10, n01);
      } else {
        add_quad(p00, p10, p11, p01, n00, n10, n11, n01);
      }
    }
  }
  flush_surface();
}

// Turns a profile of radius and height about the axis from a to b; cylinders, cones and arrows are
// all made here. Heights are lengths measured from a, not fractions of the axis, so b sets only
// the direction. A profile of fewer than two points or an axis without length draws nothing.
void Scene::revolve_frame(Vec3 a, Vec3 b, std::span<const ProfilePoint> profile) {
  if (profile.size() < 2) return;
  const Vec3 axis = b - a;
  const double len = length(axis);
  if (!(len > 0.0)) return;
  const Vec3 w = (1.0 / len) * axis;
  Vec3 u, v;
  frame_of(w, u, v);
  const int slices = segments();
  const double pi = std::numbers::pi;
  const std::size_t m = profile.size();
  // Normal of each profile segment in the (r, z) plane, pointing away from
  // the side the profile encloses (right of the direction of travel).
  std::vector<ProfilePoint> seg(m - 1);
  for (std::size_t k = 0; k + 1 < m; ++k) {
    const double dr = profile[k + 1].r - profile[k].r;
    const double dz = profile[k + 1].z - profile[k].z;
    const double l = std::hypot(dr, dz);
    // Turning the direction of travel by a right angle gives the normal: going up a cylinder's
    // side, (0, 1), yields (1, 0), away from the axis. The order of the profile points thus
    // decides which side is lit as the outside. Two equal points leave a zero normal, which marks
    // the segment to be skipped.
    seg[k] = l > 0.0 ? ProfilePoint{dz / l, -dr / l} : ProfilePoint{0, 0};
  }
  // At a joint the normals of both segments meet smoothly when they differ
  // by less than 45 degrees, else the edge stays sharp.
  auto end_normal = [&](std::size_t k, bool at_start) {
    const ProfilePoint n = seg[k];
    // The first and last segments have no neighbour on their outer side and keep their own normal
    // there.
    const std::size_t other = at_start ? (k == 0 ? k : k - 1) : (k + 1 < seg.size() ? k + 1 : k);
    if (other == k) return n;
    const ProfilePoint o = seg[other];
    // Both are unit normals, so the product is the cosine of the angle between them. 30 degrees
    // gives 0.866, above the limit of 0.707, and is smoothed; a cylinder's side and cap give 0 and
    // stay sharp. A segment without length also gives 0, so a repeated profile point forces a
    // sharp edge.
    if (n.r * o.r + n.z * o.z < std::cos(pi / 4.0)) return n;
    const double l = std::hypot(n.r + o.r, n.z + o.z);
    return l > 0.0 ? ProfilePoint{(n.r + o.r) / l, (n.z + o.z) / l} : n;
  };
  auto around = [&](double r, double z, int j) {
    const double phi = 2.0 * pi * j / slices;
    return a + (r * std::cos(phi)) * u + (r * std::sin(phi)) * v + z * w;
  };
  auto normal_around = [&](ProfilePoint n, int j) {
    const double phi = 2.0 * pi * j / slices;
    return (n.r * std::cos(phi)) * u + (n.r * std::sin(phi)) * v + n.z * w;
  };
  for (std::size_t k = 0; k + 1 < m; ++k) {
    if (seg[k].r == 0.0 && seg[k].z == 0.0) continue;
    const ProfilePoint n0 = end_normal(k, true);
    const ProfilePoint n1 = end_normal(k, false);
    for (int j = 0; j < slices; ++j) {
      const Vec3 p00 = around(profile[k].r, profile[k].z, j);
      const Vec3 p01 = around(profile[k].r, profile[k].z, j + 1);
      const Vec3 p10 = around(profile[k + 1].r, profile[k + 1].z, j);
      const Vec3 p11 = around(profile[k + 1].r, profile[k + 1].z, j + 1);
      const Vec3 q00 = normal_around(n0, j), q01 = normal_around(n0, j + 1);
      const Vec3 q10 = normal_around(n1, j), q11 = normal_around(n1, j + 1);
      // Of the two triangles of a quad, the first has two corners on the lower ring and the second
      // two on the upper. A ring of radius 0 would leave its triangle without area, so a cone's
      // tip gets just the first.
      if (profile[k].r > 0.0) add_triangle(p00, p01, p11, q00, q01, q11);
      if (profile[k + 1].r > 0.0) add_triangle(p00, p11, p10, q00, q11, q10);
    }
  }
  flush_surface();
}

// The unit z axis makes the profile's z the scene's z. frame_of() then places angle 0 on the -y
// side, turning towards +x, which shows when few segments are used.
void Scene::revolve(std::span<const ProfilePoint> profile) { revolve_frame({0, 0, 0}, {0, 0, 1}, profile); }

void Scene::cylinder(Vec3 a, Vec3 b, double radius, bool caps) {
  const double l = length(b - a);
  if (caps) {
    // Starting and ending on the axis adds both caps as profile segments of their own. Bottom,
    // side and top meet at right angles, so their edges stay sharp.
    const ProfilePoint p[4] = {{0, 0}, {radius, 0}, {radius, l}, {0, l}};
    revolve_frame(a, b, p);
  } else {
    const ProfilePoint p[2] = {{radius, 0}, {radius, l}};
    revolve_frame(a, b, p);
  }
}

void Scene::cone(Vec3 base, Vec3 tip, double radius, bool cap) {
  const double l = length(tip - base);
  if (cap) {
    // The first segment is the base, from the axis out to the rim, and the second the slope up to
    // the tip. Without the cap only the slope remains, and the base is open.
    const ProfilePoint p[3] = {{0, 0}, {radius, 0}, {0, l}};
    revolve_frame(base, tip, p);
  } else {
    const ProfilePoint p[2] = {{radius, 0}, {0, l}};
    revolve_frame(base, tip, p);
  }
}

// The head takes its length from the total, so the tip ends exactly at b. A length of 10 with a
// head of 3 puts the neck at 7; a head longer than the arrow is cut to its length, and no shaft is
// drawn.
void Scene::arrow(Vec3 a, Vec3 b, double radius, double head_radius, double head_length) {
  const Vec3 d = b - a;
  const double l = length(d);
  if (!(l > 0.0)) return;
  const double head = std::clamp(head_length, 0.0, l);
  const Vec3 neck = a + ((l - head) / l) * d;
  if (l - head > 0.0) cylinder(a, neck, radius, true);
  if (head > 0.0) cone(neck, b, head_radius, true);
}

void Scene::box(Vec3 lo, Vec3 hi) {
  // Corners 0 to 3 go round the lower face, and 4 to 7 lie above them in the same order; the face
  // table depends on this numbering.
  const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                     {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  struct Face {
    int a, b, c, d;
    Vec3 n;
  };
  // Each face lists its corners anticlockwise as seen from outside. The normals are fixed, so lo
  // has to be the smaller corner on every axis for them to point outwards.
  const Face faces[6] = {{0, 3, 2, 1, {0, 0, -1}}, {4, 5, 6, 7, {0, 0, 1}},  {0, 1, 5, 4, {0, -1, 0}},
                         {3, 7, 6, 2, {0, 1, 0}},  {0, 4, 7, 3, {-1, 0, 0}}, {1, 2, 6, 5, {1, 0, 0}}};
  for (const Face& f : faces) add_quad(c[f.a], c[f.b], c[f.c], c[f.d], f.n, f.n, f.n, f.n);
  flush_surface();
}

// Writes strokes in the plane z = at.z, starting at the given point, with capitals of the given
// height. The text follows the scene's axes, does not turn towards the viewer, and takes the line
// colour.
void Scene::text(Vec3 at, double height, std::string_view s) {
  const double scale = height / gfx::kFontCapHeight;
  // The surface array is borrowed for pairs of stroke points. It must be empty before, and again
  // afterwards, or the next primitive would take the leftover points for triangles.
  xyz_.clear();
  double along = 0.0;
  for (char ch : s) {
    const gfx::Glyph& g = gfx::glyph_of(ch);
    bool down = false;
    Vec3 last{};
    for (int k = 0; k < g.count; ++k) {
      const gfx::FontPoint fp = gfx::glyph_point(g, k);
      if (fp.x == gfx::kPenUp) {
        // Lifting the pen keeps the end of one stroke from being joined to the start of the next.
        down = false;
        continue;
      }
      const Vec3 p{at.x + (along + fp.x - g.left) * scale, at.y + (gfx::kFontBaseline - fp.y) * scale, at.z};
      if (down) {
        push3(xyz_, last);
        push3(xyz_, p);
      }
      last = p;
      down = true;
    }
    along += g.right - g.left;
  }
  lines(xyz_);
  xyz_.clear();
}

}  // namespace platform::gl
