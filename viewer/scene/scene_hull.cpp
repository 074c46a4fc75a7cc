#include "viewer/scene/scene_hull.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zenthrop::viewer {

namespace gl = platform::gl;

template <typename Rec>
void Convex_Hull::append(std::vector<Rec>& pool, int& head, int id) {
  Rec& r = pool[static_cast<std::size_t>(id)];
  if (head < 0) {
    head = id;
    r.prev = r.next = id;
    return;
  }
  Rec& h = pool[static_cast<std::size_t>(head)];
  const int tail = h.prev;
  r.next = head;
  r.prev = tail;
  pool[static_cast<std::size_t>(tail)].next = id;
  h.prev = id;
}

template <typename Rec>
void Convex_Hull::unlink(std::vector<Rec>& pool, int& head, int id) {
  Rec& r = pool[static_cast<std::size_t>(id)];
  if (r.next == id) {
    head = -1;
  } else {
    pool[static_cast<std::size_t>(r.prev)].next = r.next;
    pool[static_cast<std::size_t>(r.next)].prev = r.prev;
    if (head == id) head = r.next;
  }
  r.prev = r.next = -1;
}

void Convex_Hull::reset() {
  vertices_.clear();
  edges_.clear();
  faces_.clear();
  vertex_head_ = edge_head_ = face_head_ = -1;
}

int Convex_Hull::new_vertex(const Vec3& v, int number) {
  const int id = static_cast<int>(vertices_.size());
  Vertex_Rec r;
  r.v = v;
  r.number = number;
  vertices_.push_back(r);
  append(vertices_, vertex_head_, id);
  return id;
}

int Convex_Hull::new_edge() {
  const int id = static_cast<int>(edges_.size());
  edges_.emplace_back();
  append(edges_, edge_head_, id);
  return id;
}

int Convex_Hull::new_face() {
  const int id = static_cast<int>(faces_.size());
  faces_.emplace_back();
  append(faces_, face_head_, id);
  return id;
}

void Convex_Hull::remove_face(int f) {
  for (const int e : faces_[static_cast<std::size_t>(f)].edge) {
    if (e < 0) continue;
    for (int& af : edges_[static_cast<std::size_t>(e)].face)
      if (af == f) af = -1;
  }
  unlink(faces_, face_head_, f);
}

double Convex_Hull::signed_volume(int f, int p) const {
  const Face_Rec& fr = faces_[static_cast<std::size_t>(f)];
  const Vec3& q = vertices_[static_cast<std::size_t>(p)].v;
  Vec3 a{}, b{}, c{};
  for (std::size_t i = 0; i < 3; ++i) {
    a[i] = vertices_[static_cast<std::size_t>(fr.vertex[0])].v[i] - q[i];
    b[i] = vertices_[static_cast<std::size_t>(fr.vertex[1])].v[i] - q[i];
    c[i] = vertices_[static_cast<std::size_t>(fr.vertex[2])].v[i] - q[i];
  }
  return a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
}

namespace {

// Error-free transformations: x is the rounded sum, difference or product
// and y its rounding error, so that x + y is the exact value.
void two_sum(double a, double b, double& x, double& y) {
  x = a + b;
  const double bv = x - a;
  y = (a - (x - bv)) + (b - bv);
}

void two_diff(double a, double b, double& x, double& y) {
  x = a - b;
  const double bv = a - x;
  y = (a - (x + bv)) + (bv - b);
}

void two_product(double a, double b, double& x, double& y) {
  x = a * b;
  y = std::fma(a, b, -x);
}

// Expansions: sums of doubles of increasing magnitude that do not overlap,
// zeros left out, so that the sign of the sum is the sign of the last term.
using Expansion = std::vector<double>;

Expansion sum(const Expansion& e, const Expansion& f) {
  Expansion h = e;
  for (const double b : f) {
    Expansion g;
    g.reserve(h.size() + 1);
    double q = b;
    for (const double a : h) {
      double x = 0.0, y = 0.0;
      two_sum(q, a, x, y);
      if (y != 0.0) g.push_back(y);
      q = x;
    }
    if (q != 0.0) g.push_back(q);
    h = std::move(g);
  }
  return h;
}

Expansion scaled(const Expansion& e, double b) {
  Expansion h;
  if (e.empty() || b == 0.0) return h;
  double q = 0.0, y = 0.0;
  two_product(e[0], b, q, y);
  if (y != 0.0) h.push_back(y);
  for (std::size_t i = 1; i < e.size(); ++i) {
    double p1 = 0.0, p0 = 0.0, s = 0.0;
    two_product(e[i], b, p1, p0);
    two_sum(q, p0, s, y);
    if (y != 0.0) h.push_back(y);
    two_sum(p1, s, q, y);
    if (y != 0.0) h.push_back(y);
  }
  if (q != 0.0) h.push_back(q);
  return h;
}

Expansion product(const Expansion& e, const Expansion& f) {
  Expansion h;
  for (const double b : f) h = sum(h, scaled(e, b));
  return h;
}

Expansion negated(Expansion e) {
  for (double& v : e) v = -v;
  return e;
}

Expansion difference(double a, double b) {
  double x = 0.0, y = 0.0;
  two_diff(a, b, x, y);
  Expansion e;
  if (y != 0.0) e.push_back(y);
  if (x != 0.0) e.push_back(x);
  return e;
}

}  // namespace

// The sign of signed_volume as the exact coordinates give it. The double
// determinant decides when it is further from zero than its rounding can
// take it (the bound covers the differences, the products and the sums);
// otherwise the determinant is formed again without rounding. Visibility
// decided by this sign is the same for every face in one plane, which no
// cut-off on the rounded volume can promise.
int Convex_Hull::orientation(int f, int p) const {
  const Face_Rec& fr = faces_[static_cast<std::size_t>(f)];
  const Vec3& q = vertices_[static_cast<std::size_t>(p)].v;
  const Vec3& va = vertices_[static_cast<std::size_t>(fr.vertex[0])].v;
  const Vec3& vb = vertices_[static_cast<std::size_t>(fr.vertex[1])].v;
  const Vec3& vc = vertices_[static_cast<std::size_t>(fr.vertex[2])].v;
  Vec3 a{}, b{}, c{};
  for (std::size_t i = 0; i < 3; ++i) {
    a[i] = va[i] - q[i];
    b[i] = vb[i] - q[i];
    c[i] = vc[i] - q[i];
  }
  const double det =
      a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  const double permanent = std::fabs(a[0]) * (std::fabs(b[1] * c[2]) + std::fabs(b[2] * c[1])) +
                           std::fabs(a[1]) * (std::fabs(b[2] * c[0]) + std::fabs(b[0] * c[2])) +
                           std::fabs(a[2]) * (std::fabs(b[0] * c[1]) + std::fabs(b[1] * c[0]));
  constexpr double kUnit = 0.5 * std::numeric_limits<double>::epsilon();
  constexpr double kBound = (7.0 + 56.0 * kUnit) * kUnit;
  if (det > kBound * permanent) return 1;
  if (-det > kBound * permanent) return -1;
  std::array<Expansion, 3> ea, eb, ec;
  for (std::size_t i = 0; i < 3; ++i) {
    ea[i] = difference(va[i], q[i]);
    eb[i] = difference(vb[i], q[i]);
    ec[i] = difference(vc[i], q[i]);
  }
  auto minor = [&](std::size_t j, std::size_t k) { return sum(product(eb[j], ec[k]), negated(product(eb[k], ec[j]))); };
  const Expansion exact =
      sum(sum(product(ea[0], minor(1, 2)), product(ea[1], minor(2, 0))), product(ea[2], minor(0, 1)));
  if (exact.empty()) return 0;
  return exact.back() > 0.0 ? 1 : -1;
}

Vec3 Convex_Hull::face_normal(int f) const {
  const Face_Rec& fr = faces_[static_cast<std::size_t>(f)];
  const Vec3& v0 = vertices_[static_cast<std::size_t>(fr.vertex[0])].v;
  const Vec3& v1 = vertices_[static_cast<std::size_t>(fr.vertex[1])].v;
  const Vec3& v2 = vertices_[static_cast<std::size_t>(fr.vertex[2])].v;
  return Cross_Product({v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]}, {v2[0] - v1[0], v2[1] - v1[1], v2[2] - v1[2]});
}

bool Convex_Hull::collinear(int a, int b, int c) const {
  const Vec3& pa = vertices_[static_cast<std::size_t>(a)].v;
  const Vec3& pb = vertices_[static_cast<std::size_t>(b)].v;
  const Vec3& pc = vertices_[static_cast<std::size_t>(c)].v;
  const Vec3 n = Cross_Product({pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]}, {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]});
  return std::fabs(n[0]) < 1e-4 && std::fabs(n[1]) < 1e-4 && std::fabs(n[2]) < 1e-4;
}

bool Convex_Hull::Build(std::span<const Vec3> points) {
  reset();
  error_ = false;
  if (points.size() < 4) {
    error_ = true;
    error_text_ = " At least 4 points are required for 3D convex Hull";
  }
  vertices_.reserve(points.size());
  // A point at the place of an earlier one can never be a corner of its
  // own (it sees no face the first one did not): it is left out, so that a
  // scene of atoms given again and again at one place does not build its
  // hull through every copy.
  for (std::size_t j = 0; j < points.size(); ++j) {
    const Vec3& p = points[j];
    const bool again = std::any_of(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(j),
                                   [&p](const Vec3& q) { return q[0] == p[0] && q[1] == p[1] && q[2] == p[2]; });
    if (!again) new_vertex(p, static_cast<int>(j + 1));
  }
  if (error_) return false;
  // A face is seen from a point when the exact signed volume is below zero
  // (orientation). A cut-off on the rounded volume cannot decide this: a
  // point just beyond one face but within the cut-off of its neighbour in
  // nearly the same plane sees the one and not the other, and the cone
  // folds over the neighbour, turned inwards; every later point then builds
  // on the broken surface. Points that share planes only to rounding (the
  // images of a lattice, 0.31 - 1 being no exact -0.69) would still add a
  // corner for each rounding error, so a point whose volumes with all the
  // faces it sees lie within a 1e-12 part of the cube of the points' extent
  // is taken as lying on the hull and the hull stays as it is.
  double extent = 0.0;
  for (const Vec3& p : points)
    for (std::size_t i = 0; i < 3; ++i) extent = std::max(extent, std::fabs(p[i] - points[0][i]));
  flat_volume_ = 1.0e-12 * extent * extent * extent;
  if (!seed()) return false;
  extend();
  return true;
}

bool Convex_Hull::seed() {
  auto next = [this](int v) { return vertices_[static_cast<std::size_t>(v)].next; };
  int v0 = vertex_head_;
  while (collinear(v0, next(v0), next(next(v0)))) {
    v0 = next(v0);
    if (v0 == vertex_head_) {
      error_ = true;
      error_text_ = "All points are colinear.";
      return false;
    }
  }
  const int v1 = next(v0), v2 = next(v1);
  for (const int v : {v0, v1, v2}) vertices_[static_cast<std::size_t>(v)].processed = true;
  const int f0 = new_face();
  const std::array<int, 3> e{new_edge(), new_edge(), new_edge()};
  const std::array<std::array<int, 2>, 3> ends0{{{v0, v1}, {v1, v2}, {v2, v0}}};
  for (std::size_t i = 0; i < 3; ++i) {
    edges_[static_cast<std::size_t>(e[i])].end = ends0[i];
    faces_[static_cast<std::size_t>(f0)].edge[i] = e[i];
  }
  faces_[static_cast<std::size_t>(f0)].vertex = {v0, v1, v2};
  const int f1 = new_face();
  faces_[static_cast<std::size_t>(f1)].edge = {e[2], e[1], e[0]};
  faces_[static_cast<std::size_t>(f1)].vertex = {v2, v1, v0};
  for (const int id : e) {
    edges_[static_cast<std::size_t>(id)].face = {f1, f0};
  }
  int v3 = next(v2);
  while (std::fabs(signed_volume(f0, v3)) <= 1e-5) {
    v3 = next(v3);
    if (v3 == v0) {
      error_ = true;
      error_text_ = "The Hull is coplanar.";
      return true;  // the flat pair of triangles stays
    }
  }
  vertex_head_ = v3;
  return true;
}

void Convex_Hull::extend() {
  int v = vertex_head_;
  do {
    int next = vertices_[static_cast<std::size_t>(v)].next;
    Vertex_Rec& r = vertices_[static_cast<std::size_t>(v)];
    if (!r.processed) {
      r.processed = true;
      add_point(v);
      tidy(next);
    }
    v = next;
  } while (v >= 0 && v != vertex_head_);
}

bool Convex_Hull::add_point(int p) {
  bool any = false, all = true, beyond = false;
  int f = face_head_;
  do {
    Face_Rec& fr = faces_[static_cast<std::size_t>(f)];
    if (orientation(f, p) < 0) {
      fr.visible = true;
      any = true;
      beyond = beyond || signed_volume(f, p) < -flat_volume_;
    } else {
      all = false;
    }
    f = fr.next;
  } while (f != face_head_);
  // A point that sees every face (a flat hull) would leave the lists empty,
  // and one that sees faces only within the flat volume would add corners
  // and slivers for nothing but rounding: either is taken as lying on the
  // hull and the faces stay.
  if (!any || all || !beyond) {
    f = face_head_;
    do {
      faces_[static_cast<std::size_t>(f)].visible = false;
      f = faces_[static_cast<std::size_t>(f)].next;
    } while (f != face_head_);
    vertices_[static_cast<std::size_t>(p)].on_hull = false;
    return false;
  }
  auto visible = [this](int face) { return face >= 0 && faces_[static_cast<std::size_t>(face)].visible; };
  int e = edge_head_;
  int t = 0;
  do {
    t = edges_[static_cast<std::size_t>(e)].next;
    const Edge_Rec& er = edges_[static_cast<std::size_t>(e)];
    const bool a = visible(er.face[0]), b = visible(er.face[1]);
    if (a && b) {
      edges_[static_cast<std::size_t>(e)].removed = true;
    } else if (a != b) {
      border_face(e, p);
    }
    e = t;
  } while (t != edge_head_);
  return true;
}

void Convex_Hull::border_face(int e, int p) {
  std::array<int, 2> cone{};
  for (std::size_t k = 0; k < 2; ++k) {
    const int end = edges_[static_cast<std::size_t>(e)].end[k];
    if (vertices_[static_cast<std::size_t>(end)].cone < 0) {
      const int ne = new_edge();
      edges_[static_cast<std::size_t>(ne)].end = {end, p};
      vertices_[static_cast<std::size_t>(end)].cone = ne;
    }
    cone[k] = vertices_[static_cast<std::size_t>(end)].cone;
  }
  const int f = new_face();
  Face_Rec& nf = faces_[static_cast<std::size_t>(f)];
  nf.edge = {e, cone[0], cone[1]};
  const Edge_Rec& er = edges_[static_cast<std::size_t>(e)];
  const int fv = (er.face[0] >= 0 && faces_[static_cast<std::size_t>(er.face[0])].visible) ? er.face[0] : er.face[1];
  const Face_Rec& vf = faces_[static_cast<std::size_t>(fv)];
  std::size_t i = 0;
  while (i < 3 && vf.vertex[i] != er.end[0]) ++i;
  if (i < 3 && vf.vertex[(i + 1) % 3] == er.end[1]) {
    nf.vertex = {er.end[0], er.end[1], p};
    std::swap(nf.edge[1], nf.edge[2]);
  } else {
    nf.vertex = {er.end[1], er.end[0], p};
  }
  for (const int c : cone) {
    Edge_Rec& cr = edges_[static_cast<std::size_t>(c)];
    if (cr.face[0] < 0) {
      cr.face[0] = f;
    } else if (cr.face[1] < 0) {
      cr.face[1] = f;
    }
  }
  edges_[static_cast<std::size_t>(e)].new_face = f;
}

void Convex_Hull::tidy(int& next_vertex) {
  // Edges: the new faces replace the visible ones; removed edges go.
  if (edge_head_ >= 0) {
    int e = edge_head_;
    do {
      Edge_Rec& er = edges_[static_cast<std::size_t>(e)];
      if (er.new_face >= 0) {
        if (er.face[0] >= 0 && faces_[static_cast<std::size_t>(er.face[0])].visible) {
          er.face[0] = er.new_face;
        } else {
          er.face[1] = er.new_face;
        }
        er.new_face = -1;
      }
      e = er.next;
    } while (e != edge_head_);
  }
  auto drop_edge = [this](int id) {
    for (const int f : edges_[static_cast<std::size_t>(id)].face) {
      if (f < 0) continue;
      for (int& fe : faces_[static_cast<std::size_t>(f)].edge)
        if (fe == id) fe = -1;
    }
    unlink(edges_, edge_head_, id);
  };
  while (edge_head_ >= 0 && edges_[static_cast<std::size_t>(edge_head_)].removed) drop_edge(edge_head_);
  if (edge_head_ >= 0) {
    int e = edges_[static_cast<std::size_t>(edge_head_)].next;
    while (e != edge_head_) {
      const int t = edges_[static_cast<std::size_t>(e)].next;
      if (edges_[static_cast<std::size_t>(e)].removed) drop_edge(e);
      e = t;
    }
  }
  // Faces.
  while (face_head_ >= 0 && faces_[static_cast<std::size_t>(face_head_)].visible) remove_face(face_head_);
  if (face_head_ >= 0) {
    int f = faces_[static_cast<std::size_t>(face_head_)].next;
    while (f != face_head_) {
      const int t = faces_[static_cast<std::size_t>(f)].next;
      if (faces_[static_cast<std::size_t>(f)].visible) remove_face(f);
      f = t;
    }
  }
  // Vertices: those on no remaining edge leave the list.
  if (edge_head_ >= 0) {
    int e = edge_head_;
    do {
      for (const int end : edges_[static_cast<std::size_t>(e)].end) {
        vertices_[static_cast<std::size_t>(end)].on_hull = true;
        vertices_[static_cast<std::size_t>(end)].cone = -1;
      }
      e = edges_[static_cast<std::size_t>(e)].next;
    } while (e != edge_head_);
  }
  auto drop_vertex = [this, &next_vertex](int id) {
    if (id == next_vertex) {
      const int succ = vertices_[static_cast<std::size_t>(id)].next;
      next_vertex = succ == id ? -1 : succ;
    }
    unlink(vertices_, vertex_head_, id);
  };
  auto off_hull = [this](int id) {
    const Vertex_Rec& r = vertices_[static_cast<std::size_t>(id)];
    return r.processed && !r.on_hull;
  };
  while (vertex_head_ >= 0 && off_hull(vertex_head_)) drop_vertex(vertex_head_);
  if (vertex_head_ >= 0) {
    int v = vertices_[static_cast<std::size_t>(vertex_head_)].next;
    while (v != vertex_head_) {
      const int t = vertices_[static_cast<std::size_t>(v)].next;
      if (off_hull(v)) drop_vertex(v);
      v = t;
    }
    v = vertex_head_;
    do {
      vertices_[static_cast<std::size_t>(v)].cone = -1;
      vertices_[static_cast<std::size_t>(v)].on_hull = false;
      v = vertices_[static_cast<std::size_t>(v)].next;
    } while (v != vertex_head_);
  }
}

std::vector<Convex_Hull::Face> Convex_Hull::Faces() const {
  std::vector<Face> out;
  if (face_head_ < 0) return out;
  int f = face_head_;
  do {
    const Face_Rec& fr = faces_[static_cast<std::size_t>(f)];
    Face face;
    for (std::size_t i = 0; i < 3; ++i) {
      face.vertex[i] = vertices_[static_cast<std::size_t>(fr.vertex[i])].number;
      face.xyz[i] = vertices_[static_cast<std::size_t>(fr.vertex[i])].v;
    }
    out.push_back(face);
    f = fr.next;
  } while (f != face_head_);
  return out;
}

std::vector<Convex_Hull::Edge> Convex_Hull::True_Edges() const {
  std::vector<Edge> out;
  if (edge_head_ < 0 || face_head_ < 0) return out;
  int e = edge_head_;
  do {
    const Edge_Rec& er = edges_[static_cast<std::size_t>(e)];
    if (er.face[0] >= 0 && er.face[1] >= 0) {
      const Vec3 n1 = Unit_Vector(face_normal(er.face[0]));
      const Vec3 n2 = Unit_Vector(face_normal(er.face[1]));
      const bool zero = Vector_Length(n1) == 0.0 || Vector_Length(n2) == 0.0;
      if (!zero && (std::fabs(n1[0] - n2[0]) > 0.01 || std::fabs(n1[1] - n2[1]) > 0.01 ||
                    std::fabs(n1[2] - n2[2]) > 0.01)) {
        Edge edge;
        for (std::size_t k = 0; k < 2; ++k) {
          edge.vertex[k] = vertices_[static_cast<std::size_t>(er.end[k])].number;
          edge.xyz[k] = vertices_[static_cast<std::size_t>(er.end[k])].v;
        }
        out.push_back(edge);
      }
    }
    e = er.next;
  } while (e != edge_head_);
  return out;
}

void Convex_Hull::Draw(gl::Backend& g, const Colour& colour, bool draw_edges, const std::array<float, 3>& edge_colour,
                       float line_width) const {
  if (face_head_ < 0) return;
  int f = face_head_;
  do {
    const Vec3 n = face_normal(f);
    g.material(gl::MaterialParameter::Ambient, colour.data());
    g.material(gl::MaterialParameter::Diffuse, colour.data());
    g.begin(gl::Primitive::Triangles);
    g.normal(n[0], n[1], n[2]);
    for (const int v : faces_[static_cast<std::size_t>(f)].vertex) {
      const Vec3& p = vertices_[static_cast<std::size_t>(v)].v;
      g.vertex(p[0], p[1], p[2]);
    }
    g.end();
    f = faces_[static_cast<std::size_t>(f)].next;
  } while (f != face_head_);
  if (!draw_edges) return;
  g.enable(gl::Capability::Lighting, false);
  g.line_width(line_width);
  g.colour(edge_colour[0], edge_colour[1], edge_colour[2], 1.0f);
  for (const Edge& e : True_Edges()) {
    g.begin(gl::Primitive::Lines);
    g.vertex(e.xyz[0][0], e.xyz[0][1], e.xyz[0][2]);
    g.vertex(e.xyz[1][0], e.xyz[1][1], e.xyz[1][2]);
    g.end();
  }
  g.enable(gl::Capability::Lighting, true);
}

}  // namespace zenthrop::viewer
