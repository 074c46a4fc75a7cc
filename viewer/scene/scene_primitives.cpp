// The display primitives (sphere, bond cylinder, moment and axis arrows),
// their quality and arrow settings, and the axes of the cell with their
// letters.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "viewer/scene/scene_objects.h"

namespace zenthrop::viewer {

namespace gl = platform::gl;

namespace {

// Compiles display lists for a sphere, a bond cylinder, a moment arrow and an axis arrow, and
// draws the cell axes from the last of these. The free functions send vertices to whichever list
// is open, so a Build method opens its list before calling them and closes it afterwards. The
// setters change settings_ and then rebuild the lists that depend on the change. Draw_Axes has
// compile_axes bake direction, scale and letters into one more list and applies the position
// itself at each draw.
constexpr double kPi = std::numbers::pi;

// A disk in the plane x = at, of radius r, facing -x.
void disk_facing_back(gl::Backend& g, double at, double r, int slices) {
  g.begin(gl::Primitive::TriangleFan);
  g.normal(-1.0, 0.0, 0.0);
  g.vertex(at, 0.0, 0.0);
  for (int j = 0; j <= slices; ++j) {
    // The angle runs down from 2 pi to 0, so the fan is counter-clockwise seen from -x, in
    // agreement with its normal. At j = slices it is back at the first rim point and the disk
    // closes.
    const double phi = 2.0 * kPi * (slices - j) / slices;
    g.vertex(at, r * std::cos(phi), r * std::sin(phi));
  }
  g.end();
}

// A tube along x from x0 (radius r0) to x1 (radius r1), outward normals,
// stacks rings.
void tube(gl::Backend& g, double x0, double x1, double r0, double r1, int slices, int stacks) {
  const double length = x1 - x0;
  // The wall runs along (length, r1 - r0), and (slope, 1) is perpendicular to it, so a narrowing
  // tube has normals tilted towards +x. The axis arrow's head goes from 0.27 to 0.005 over 0.3, a
  // slope of about 0.88. A tube of no length takes slope 0 instead of dividing by zero.
  const double slope = length > 0.0 ? (r0 - r1) / length : 0.0;
  const double norm = std::sqrt(1.0 + slope * slope);
  for (int k = 0; k < stacks; ++k) {
    const double t0 = static_cast<double>(k) / stacks, t1 = static_cast<double>(k + 1) / stacks;
    const double xa = x0 + t0 * length, xb = x0 + t1 * length;
    const double ra = r0 + t0 * (r1 - r0), rb = r0 + t1 * (r1 - r0);
    g.begin(gl::Primitive::TriangleStrip);
    for (int j = 0; j <= slices; ++j) {
      const double phi = 2.0 * kPi * j / slices;
      const double cy = std::cos(phi), cz = std::sin(phi);
      g.normal(slope / norm, cy / norm, cz / norm);
      g.vertex(xa, ra * cy, ra * cz);
      g.vertex(xb, rb * cy, rb * cz);
    }
    g.end();
  }
}

struct Arrow_Shape {
  double offset, shaft_radius, shaft_length, back_radius, head_radius, tip_radius;
  int slices, stacks;
};

// An arrow of unit length along x from the offset: back disk, shaft, the
// back of the head and the cone.
void arrow(gl::Backend& g, const Arrow_Shape& a) {
  // The tip lies at offset + 1 whatever the shaft length. Offset -0.5 and shaft 0.7 give x0 =
  // -0.5, x1 = 0.2 and x2 = 0.5.
  const double x0 = a.offset, x1 = a.offset + a.shaft_length, x2 = a.offset + 1.0;
  disk_facing_back(g, x0, a.back_radius, a.slices);
  tube(g, x0, x1, a.shaft_radius, a.shaft_radius, a.slices, a.stacks);
  disk_facing_back(g, x1, a.head_radius, a.slices);
  tube(g, x1, x2, a.head_radius, a.tip_radius, a.slices, a.stacks);
}

// Stroke glyphs of the axis letters in an em of height 1 (x-height 0.5),
// each stroke a polyline.
using Stroke = std::vector<std::array<double, 2>>;

Stroke arc(double cx, double cy, double r, double from_deg, double to_deg, int n) {
  Stroke s;
  for (int i = 0; i <= n; ++i) {
    const double t = (from_deg + (to_deg - from_deg) * i / n) * kPi / 180.0;
    s.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  return s;
}

std::vector<Stroke> glyph(char letter) {
  switch (letter) {
    case 'a':
      return {arc(0.25, 0.25, 0.25, 0.0, 360.0, 16), {{0.5, 0.5}, {0.5, 0.0}}};
    case 'b':
      return {arc(0.25, 0.25, 0.25, 0.0, 360.0, 16), {{0.0, 1.0}, {0.0, 0.0}}};
    default:
      // Any letter but a and b comes out as a c: 280 degrees in 14 steps of 20, open towards +x.
      return {arc(0.25, 0.25, 0.25, 40.0, 320.0, 14)};
  }
}

// One glyph as solid strokes: each segment a bar of half-width 0.05 in the
// xy-plane, 0.1 deep (from z = 0 to z = -0.1).
void letter(gl::Backend& g, char c) {
  constexpr double w = 0.05, depth = 0.1;
  for (const Stroke& s : glyph(c)) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      const double dx = s[i + 1][0] - s[i][0], dy = s[i + 1][1] - s[i][1];
      const double len = std::hypot(dx, dy);
      // A segment of no length has no direction, and dividing by len would give NaN corners.
      if (len <= 0.0) continue;
      // The left-hand normal at half-width. The stem of the a runs down from (0.5, 0.5) to (0.5,
      // 0): dx = 0 and dy = -0.5 give (0.05, 0), a bar from x = 0.45 to 0.55.
      const double nx = -dy / len * w, ny = dx / len * w;
      const std::array<std::array<double, 2>, 4> q{{{s[i][0] + nx, s[i][1] + ny},
                                                    {s[i][0] - nx, s[i][1] - ny},
                                                    {s[i + 1][0] - nx, s[i + 1][1] - ny},
                                                    {s[i + 1][0] + nx, s[i + 1][1] + ny}}};
      g.begin(gl::Primitive::Quads);
      g.normal(0.0, 0.0, 1.0);
      for (int k : {1, 2, 3, 0}) g.vertex(q[k][0], q[k][1], 0.0);
      g.normal(0.0, 0.0, -1.0);
      for (int k : {0, 3, 2, 1}) g.vertex(q[k][0], q[k][1], -depth);
      for (int k = 0; k < 4; ++k) {
        const auto& p0 = q[k];
        const auto& p1 = q[(k + 1) % 4];
        const double ex = p1[0] - p0[0], ey = p1[1] - p0[1];
        const double el = std::hypot(ex, ey);
        if (el <= 0.0) continue;
        g.normal(-ey / el, ex / el, 0.0);
        g.vertex(p0[0], p0[1], 0.0);
        g.vertex(p0[0], p0[1], -depth);
        g.vertex(p1[0], p1[1], -depth);
        g.vertex(p1[0], p1[1], 0.0);
      }
      g.end();
    }
  }
}

}  // namespace

void Scene_Objects::Build_Atom_Sphere() {
  // The id is made once; later builds replace the contents under the same id, so callers of the
  // list need no update.
  if (sphere_list_ == 0) sphere_list_ = gl_.gen_lists(1);
  gl_.new_list(sphere_list_, false);
  const int slices = settings_.Sphere_Quality, stacks = settings_.Sphere_Quality;
  const double radius = settings_.Sphere_Radius;
  for (int i = 0; i < stacks; ++i) {
    // Each stack is a band in the polar angle, from pole to pole. At a pole the sine is 0 and that
    // side of the band shrinks to a point.
    const double t0 = kPi * i / stacks, t1 = kPi * (i + 1) / stacks;
    gl_.begin(gl::Primitive::TriangleStrip);
    for (int j = 0; j <= slices; ++j) {
      const double phi = 2.0 * kPi * j / slices;
      for (const double t : {t0, t1}) {
        const double nx = std::sin(t) * std::cos(phi), ny = std::sin(t) * std::sin(phi), nz = std::cos(t);
        gl_.normal(nx, ny, nz);
        gl_.vertex(radius * nx, radius * ny, radius * nz);
      }
    }
    gl_.end();
  }
  gl_.end_list();
}

void Scene_Objects::Build_Bond_Cylinder() {
  if (cylinder_list_ == 0) cylinder_list_ = gl_.gen_lists(1);
  const double r = settings_.Cylinder_Radius;
  const int n = settings_.Cylinder_Slices;
  gl_.new_list(cylinder_list_, false);
  for (const double x : {0.0, 1.0}) {  // the end disks
    gl_.begin(gl::Primitive::TriangleFan);
    gl_.normal(x == 0.0 ? -1.0 : 1.0, 0.0, 0.0);
    gl_.vertex(x, 0.0, 0.0);
    for (int j = 0; j <= n; ++j) {
      // The disk at x = 0 goes round backwards and the one at x = 1 forwards, so both are
      // counter-clockwise seen from outside.
      const double phi = 2.0 * kPi * (x == 0.0 ? n - j : j) / n;
      gl_.vertex(x, r * std::cos(phi), r * std::sin(phi));
    }
    gl_.end();
  }
  tube(gl_, 0.0, 1.0, r, r, n, settings_.Cylinder_Stacks);
  gl_.end_list();
}

void Scene_Objects::Build_Moment_Arrow() {
  if (arrow_list_ == 0) arrow_list_ = gl_.gen_lists(1);
  gl_.new_list(arrow_list_, false);
  arrow(gl_, {settings_.Offset, settings_.Shaft_Radius, settings_.Shaft_Fraction, settings_.Shaft_Radius,
              settings_.Head_Radius, 0.005, settings_.Arrow_Slices, settings_.Arrow_Stacks});
  gl_.end_list();
}

// The sizes and the 15 slices are constants, so no change of quality or arrow settings calls for a
// rebuild here.
void Scene_Objects::Build_Axis_Arrow() {
  if (axis_arrow_list_ == 0) axis_arrow_list_ = gl_.gen_lists(1);
  gl_.new_list(axis_arrow_list_, false);
  arrow(gl_, {-0.5, 0.07, 0.7, 0.05, 0.27, 0.005, 15, 1});
  gl_.end_list();
}

// The Stored_ values stay untouched, which is what lets Restore_Primitive_Quality undo this. The
// settings must be written before the Build calls, which read them.
void Scene_Objects::Use_Fast_Primitives() {
  settings_.Sphere_Quality = 6;
  // Two slices put the rim points at 0, pi and 2 pi: the cylinder becomes a flat strip of width 2r
  // and its end disks have no area.
  settings_.Cylinder_Slices = 2;
  settings_.Cylinder_Stacks = 1;
  settings_.Arrow_Slices = 6;
  settings_.Arrow_Stacks = 1;
  Build_Atom_Sphere();
  Build_Moment_Arrow();
  Build_Bond_Cylinder();
}

void Scene_Objects::Restore_Primitive_Quality() {
  settings_.Sphere_Quality = settings_.Stored_Sphere;
  settings_.Cylinder_Slices = settings_.Stored_Cylinder_Slices;
  settings_.Cylinder_Stacks = settings_.Stored_Cylinder_Stacks;
  settings_.Arrow_Slices = settings_.Stored_Arrow_Slices;
  settings_.Arrow_Stacks = settings_.Stored_Arrow_Stacks;
  Build_Atom_Sphere();
  Build_Moment_Arrow();
  Build_Bond_Cylinder();
}

// A refused n changes nothing. An accepted one goes into the working and the stored values, so it
// outlasts a later Restore_Primitive_Quality. The stacks of cylinder and arrow are left alone.
bool Scene_Objects::Set_Primitive_Quality(int n) {
  if (n < 6 || n > 60) return false;
  settings_.Sphere_Quality = settings_.Stored_Sphere = n;
  settings_.Cylinder_Slices = settings_.Stored_Cylinder_Slices = n;
  settings_.Arrow_Slices = settings_.Stored_Arrow_Slices = n;
  Build_Atom_Sphere();
  Build_Moment_Arrow();
  Build_Bond_Cylinder();
  return true;
}

bool Scene_Objects::Set_Arrow_Shaft_Radius(int n) {
  if (n < 5) return false;
  settings_.Shaft_Radius = n / 100.0;
  Build_Moment_Arrow();
  return true;
}

bool Scene_Objects::Set_Arrow_Head_Radius(int n) {
  // The head may equal the shaft but not be narrower: with a shaft radius of 0.10, n = 9 is
  // refused and n = 10 taken.
  if (n < 5 || n / 100.0 < settings_.Shaft_Radius) return false;
  settings_.Head_Radius = n / 100.0;
  Build_Moment_Arrow();
  return true;
}

bool Scene_Objects::Set_Arrow_Head_Length(int n) {
  if (n < 5 || n > 95) return false;
  // n is the head's percentage of the arrow, so 30 leaves a shaft of 0.70. The bounds keep shaft
  // and head at least 0.05 long.
  settings_.Shaft_Fraction = (100 - n) / 100.0;
  Build_Moment_Arrow();
  return true;
}

void Scene_Objects::compile_axes() {
  const auto& cell = model_.Cell();
  const auto& axes = model_.Axes();
  if (!cell || !axes) return;
  // Must come before new_list below, as OpenGL cannot open a list while another is being compiled.
  if (axis_arrow_list_ == 0) Build_Axis_Arrow();
  if (axes_list_ == 0) axes_list_ = gl_.gen_lists(1);
  static constexpr std::array<Colour, 3> kAxisColours{{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}};
  static constexpr std::array<char, 3> kLetters{'a', 'b', 'c'};
  const Matrix3& u = cell->Direction_Matrix;
  gl_.new_list(axes_list_, false);
  for (int k = 0; k < 3; ++k) {
    Vec3 e{};
    e[static_cast<std::size_t>(k)] = axes->Scale;
    // The matrix is stored by columns, so v is column k times Scale.
    const Vec3 v{u[0] * e[0] + u[3] * e[1] + u[6] * e[2], u[1] * e[0] + u[4] * e[1] + u[7] * e[2],
                 u[2] * e[0] + u[5] * e[1] + u[8] * e[2]};
    const Vec3 ang = Vector_Angles(v);
    const Colour& c = kAxisColours[static_cast<std::size_t>(k)];
    gl_.push_matrix();
    // The calls act on the arrow from the last one up: the shift takes it from -0.5..0.5 to 0..1,
    // the scale makes it ang[0] long, then come elevation and azimuth. The elevation is negated
    // because a positive turn about y takes +x towards -z.
    gl_.rotate(ang[1], 0.0, 0.0, 1.0);
    gl_.rotate(-ang[2], 0.0, 1.0, 0.0);
    gl_.scale(ang[0], 0.7, 0.7);
    gl_.translate(0.5, 0.0, 0.0);
    gl_.material(gl::MaterialParameter::Diffuse, c.data());
    gl_.call_list(axis_arrow_list_);
    gl_.pop_matrix();
    // The letter stands at E taken as Cartesian; b and c turn with their arrow.
    gl_.push_matrix();
    gl_.translate(e[0], e[1], e[2]);
    gl_.colour(c[0], c[1], c[2], c[3]);
    gl_.material(gl::MaterialParameter::Ambient, c.data());
    gl_.material(gl::MaterialParameter::Diffuse, c.data());
    if (k > 0) {
      gl_.rotate(ang[1], 0.0, 0.0, 1.0);
      gl_.rotate(-ang[2], 0.0, 1.0, 0.0);
    }
    gl_.scale(1.5, 1.5, 1.5);
    letter(gl_, kLetters[static_cast<std::size_t>(k)]);
    gl_.pop_matrix();
  }
  gl_.end_list();
  axes_list_built_ = true;
}

void Scene_Objects::Draw_Axes() {
  const auto& axes = model_.Axes();
  if (!axes) return;
  // Stands before the Hidden test, so hidden axes also follow a change of cell. Cell_Changed is
  // read but not cleared here.
  if (!axes_list_built_ || model_.Cell_Changed) compile_axes();
  if (axes->Hidden) return;
  const Vec3 p = model_.Cart_From_Frac(axes->Position);
  gl_.push_matrix();
  gl_.translate(p[0], p[1], p[2]);
  gl_.call_list(axes_list_);
  gl_.pop_matrix();
}

}  // namespace zenthrop::viewer
