// The model of the contour matrix, its model file and the window's state
// and handlers.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/gl/gl_context.h"
#include "platform/os/os_files.h"
#include "plot/profile_tools/operations/profile_operations_kernels.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/views/contour/contour_data.h"
#include "plot/views/model3d/model3d.h"
#include "plot/views/views_xspace.h"

namespace plot::views::model3d {

// Holds the one shared state of the 3-D model and turns a copied contour matrix into a mesh, a
// drawable object, a text file and a rendered frame. Handlers change angles, distance or scale in
// that state; the eye and light positions are derived from it and must be refreshed before
// drawing. Data runs from the contour copy through the optional filter to the mesh, and from there
// either to the object or to the W3D text. Parsing goes the other way and yields a mesh without
// labels.
Model3D_State& Model3D() {
  static Model3D_State state;
  return state;
}

// Assigns in place, so references obtained from Model3D() stay valid. The matrix copy, colours and
// file names go back to their initial values too.
void Reset_Model3D() { Model3D() = Model3D_State{}; }

gl::Vec3 Position_From_Angles(float distance, float elevation, float azimuth) noexcept {
  // With distance 20, elevation 22.5 and azimuth -45 the position is about (-13.07, 7.65, 13.07);
  // with both angles 0 it lies on +z.
  const double e = elevation * std::numbers::pi / 180.0, a = azimuth * std::numbers::pi / 180.0;
  return {distance * std::cos(e) * std::sin(a), distance * std::sin(e), distance * std::cos(e) * std::cos(a)};
}

// Rendering reads eye and light, not the angles, so whatever changes an angle or distance must
// call this before the next frame.
void Update_Eye_And_Light() noexcept {
  Model3D_State& s = Model3D();
  s.eye = Position_From_Angles(s.view_distance, s.view_elevation, s.view_azimuth);
  s.light = Position_From_Angles(s.light_distance, s.light_elevation, s.light_azimuth);
}

// The matrix copy, file names and timer flag are left alone as well.
void Reset_Model3D_View() {
  Model3D_State& s = Model3D();
  s.render_method = 4;
  s.light_elevation = 45, s.light_azimuth = 0, s.light_distance = 12;
  s.view_elevation = 22.5f, s.view_azimuth = -45, s.view_distance = 20;
  s.scale_x = s.scale_y = s.scale_z = 1;
  s.dragging = false;
  Update_Eye_And_Light();
}

namespace {

// Into (-180, 180].
float wrap(float a) noexcept {
  // fmod leaves a value between -360 and 360, so one correction by a full turn is enough: 190
  // becomes -170, and -180 becomes 180.
  a = std::fmod(a, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a <= -180.0f) a += 360.0f;
  return a;
}

}  // namespace

void Model3D_Wheel(int direction) noexcept {
  Model3D_State& s = Model3D();
  // Any direction that is not positive moves nearer. The lower limit keeps the observer from
  // reaching the origin it looks at.
  s.view_distance = direction > 0 ? std::min(30.0f, s.view_distance + 1) : std::max(2.0f, s.view_distance - 1);
  Update_Eye_And_Light();
}

void Model3D_Press(float x, float y) noexcept {
  Model3D_State& s = Model3D();
  s.dragging = true;
  s.last_x = x;
  s.last_y = y;
}

void Model3D_Drag(float x, float y, float width, float height) noexcept {
  Model3D_State& s = Model3D();
  // The negated comparisons also turn away a NaN size, and a zero size would divide by zero below.
  if (!s.dragging || !(width > 0) || !(height > 0)) return;
  // Moving right lowers the azimuth: from 400 to 600 in a width of 800 gives -200 * 180 / 800 =
  // -45 degrees.
  s.view_azimuth = wrap(s.view_azimuth + (s.last_x - x) * 180.0f / width);
  // At exactly 90 degrees the line of sight would be parallel to the up vector (0, 1, 0) used in
  // Render_Model3D, leaving the view without a defined orientation.
  s.view_elevation = std::clamp(s.view_elevation + (s.last_y - y) * 180.0f / height, -89.9f, 89.9f);
  // The reference point moves along, so each event adds just the distance since the one before.
  s.last_x = x;
  s.last_y = y;
  Update_Eye_And_Light();
}

void Model3D_Release() noexcept { Model3D().dragging = false; }

void Model3D_Timer_Tick() noexcept {
  Model3D_State& s = Model3D();
  // With a step of 4, an azimuth of 178 goes to 182 and wraps to -178.
  s.view_azimuth = wrap(s.view_azimuth + s.animation_step);
  Update_Eye_And_Light();
}

void Model3D_Speed(float step) noexcept {
  // Taking the absolute value drops an earlier anti-clockwise sign. The flag records the spin; the
  // timer itself is started by the window.
  Model3D().animation_step = std::fabs(step);
  Model3D().timer_running = true;
}
void Model3D_Direction(bool clockwise) noexcept {
  float& a = Model3D().animation_step;
  // The sign carries the direction and the magnitude the speed, so changing direction keeps the
  // speed.
  a = clockwise ? std::fabs(a) : -std::fabs(a);
}

bool Model3D_Set_Scale(float sx, float sy, float sz) noexcept {
  // All three values are checked before one is stored, so a refusal leaves the old factors whole.
  // The negated test refuses NaN as well.
  for (float v : {sx, sy, sz})
    if (!(v >= 0.2f && v <= 5.0f)) return false;
  Model3D_State& s = Model3D();
  s.scale_x = sx, s.scale_y = sy, s.scale_z = sz;
  return true;
}

bool Model3D_Take_Contour_Data() {
  const contour::Contour_Data_Type& d = contour::Contour_Data();
  // Two samples each way are the least that make a cell. On refusal the state stays as it was.
  if (!d.Built || d.nx() < 2 || d.ny() < 2) return false;
  Model3D_State& s = Model3D();
  s.nx = d.nx();
  s.ny = d.ny();
  // These assignments copy the vectors, so later smoothing cannot reach the shared contour matrix.
  s.z = d.Contour_Z;
  s.xs = d.Contour_X;
  s.ys = d.Contour_Y;
  s.x_title = std::string(Xspace_Vars().Xaxis_Title.trimmed());
  s.y_title = std::string(d.Contour_Y_Title.trimmed());
  s.profiles = plot::profile_tools::Profile_Table().nperfiles;
  return true;
}

void Model3D_LowPass_Filter() noexcept {
  Model3D_State& s = Model3D();
  // The kernel works on raw pointers, so the size is checked against nx * ny first.
  if (s.nx < 1 || s.ny < 1 || s.z.size() < static_cast<std::size_t>(s.nx) * static_cast<std::size_t>(s.ny)) return;
  const std::size_t nx = static_cast<std::size_t>(s.nx);
  // Sample (i, l) sits at l * nx + i. This pass runs along x with stride 1; the next runs across
  // the profiles with stride nx over the values already smoothed here. Calling the filter again
  // smooths further.
  for (int l = 0; l < s.ny; ++l) plot::profile_tools::Smooth_5Point(s.z.data() + static_cast<std::size_t>(l) * nx, nx, 1);
  for (std::size_t i = 0; i < nx; ++i)
    plot::profile_tools::Smooth_5Point(s.z.data() + i, static_cast<std::size_t>(s.ny), static_cast<std::ptrdiff_t>(nx));
}

namespace {

// The rod's profile: radius and position along its axis of length L.
void rod_profile(double L, std::array<double, 20>& r, std::array<double, 20>& h) {
  // Radius 0.005 is the rod and 0.025 its five rings, which stand at the ends, the quarters and
  // the middle, where the five labels of an axis go. Zero radius at the first and last point
  // closes the ends.
  r = {0, 0.025, 0.025, 0.005, 0.005, 0.025, 0.025, 0.005, 0.005, 0.025,
       0.025, 0.005, 0.005, 0.025, 0.025, 0.005, 0.005, 0.025, 0.025, 0};
  h = {-L / 2, -L / 2, -L / 2 + 0.005, -L / 2 + 0.005, -L / 4, -L / 4, -L / 4 + 0.005, -L / 4 + 0.005, -0.0025, -0.0025,
       0.0025, 0.0025, L / 4, L / 4, L / 4 - 0.005, L / 4 - 0.005, L / 2, L / 2, L / 2 - 0.005, L / 2 - 0.005};
}

// A rod revolved in 8 segments; place(h, c, s) gives the point at position
// h along the axis and radius components c = r cos, s = r sin.
template <class Place>
void add_rod(Model3D_Mesh& m, double L, Place place) {
  std::array<double, 20> r{}, h{};
  rod_profile(L, r, h);
  constexpr int kSeg = 8;
  // Taken before the rod's points are appended, so its facets are numbered after the vertices
  // already in the mesh.
  const int base = static_cast<int>(m.x.size());
  // Each rod adds 20 * 8 = 160 vertices and 19 * 8 = 152 facets.
  for (int p = 0; p < 20; ++p)
    for (int k = 0; k < kSeg; ++k) {
      const double t = 2.0 * std::numbers::pi * k / kSeg;
      const gl::Vec3 v = place(h[static_cast<std::size_t>(p)], r[static_cast<std::size_t>(p)] * std::cos(t),
                               r[static_cast<std::size_t>(p)] * std::sin(t));
      m.x.push_back(v.x);
      m.y.push_back(v.y);
      m.z.push_back(v.z);
    }
  for (int p = 0; p + 1 < 20; ++p)
    for (int k = 0; k < kSeg; ++k) {
      // The modulo joins the last segment to the first, and + 1 gives numbers from 1. With base
      // 120, p 0 and k 7, a is 128 and b is 121, so the facet is 128, 121, 129, 136.
      const int a = base + p * kSeg + k + 1, b = base + p * kSeg + (k + 1) % kSeg + 1;
      m.facets.push_back({a, b, b + kSeg, a + kSeg});
      m.facet_material.push_back(6);
    }
}

std::string f20_1(float v) {
  char buf[32];
  // A huge value is cut to 31 characters by the buffer, which is still over 20 and so ends as
  // asterisks.
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
  std::string s(buf);
  return s.size() > 20 ? std::string(20, '*') : s;
}

}  // namespace

Model3D_Mesh Build_Model3D_Mesh() {
  const Model3D_State& s = Model3D();
  Model3D_Mesh m;
  const int nx = s.nx, ny = s.ny;
  // Without a usable matrix the mesh is empty, labels included; the divisions by nx - 1 and ny - 1
  // below rely on this check.
  if (nx < 2 || ny < 2) return m;
  // With scale factors of 1 the box is 3 wide, 2 deep and 2.5 high, and the surface runs in y from
  // -0.83 to 1.67.
  const double W = 3.0 * s.scale_x, D = 2.0 * s.scale_z, H = 2.5 * s.scale_y, B = H / 3.0;
  float zmin = s.z.front(), zmax = s.z.front();
  for (float v : s.z) zmin = std::min(zmin, v), zmax = std::max(zmax, v);
  // A flat matrix lies at the base.
  const double hscale = zmax > zmin ? H / (static_cast<double>(zmax) - zmin) : 0.0;
  const std::size_t n = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  m.x.resize(n);
  m.y.resize(n);
  m.z.resize(n);
  for (int l = 0; l < ny; ++l)
    for (int i = 0; i < nx; ++i) {
      const std::size_t k = static_cast<std::size_t>(l) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i);
      // The first column falls on -W / 2 and the last on W / 2, whatever the spacing of the x
      // values themselves.
      m.x[k] = -W / 2 + i * W / (nx - 1);
      m.z[k] = -D / 2 + l * D / (ny - 1);
      m.y[k] = (s.z[k] - zmin) * hscale - B;
    }
  const std::size_t cells = static_cast<std::size_t>(nx - 1) * static_cast<std::size_t>(ny - 1);
  // The extra 512 covers the 304 facets of the two rods.
  m.facets.reserve(cells + 512);
  m.facet_material.reserve(cells + 512);
  for (int l = 1; l < ny; ++l)
    for (int i = 1; i < nx; ++i) {
      // For nx 20, l 2 and i 1 the first corner is 21 and the facet is 21, 22, 42, 41.
      const int v = (l - 1) * nx + i;
      m.facets.push_back({v, v + 1, v + nx + 1, v + nx});
      m.facet_material.push_back(1);
    }
  // Counted before the rods are added, so it covers the surface alone.
  m.surface_facets = static_cast<int>(m.facets.size());
  // The x rod along x at the level of the lowest intensity, in front.
  add_rod(m, W, [&](double h, double c, double sn) { return gl::Vec3{h, -B - c, 0.55 * D + sn}; });
  // The pattern rod along z at the left, revolved the same way round as the
  // x rod (with -B + sn it is mirrored, and inside out once handed on).
  add_rod(m, D, [&](double h, double c, double sn) { return gl::Vec3{-0.55 * W + c, -B - sn, h}; });
  // Labels of the x axis, its title, the pattern labels and title.
  const float x1 = s.xs.front(), xn = s.xs.back();
  // Values are spaced evenly between the first and last x: 10 and 90 give 10, 30, 50, 70 and 90.
  for (int j = 0; j <= 4; ++j)
    m.labels.push_back({f20_1(x1 + static_cast<float>(j) / 4.0f * (xn - x1)), {-W / 2 + j * W / 4, -B, 0.625 * D},
                        {0.05, 0.12, 0.08}, false, false});
  m.labels.push_back({s.x_title, {0, -B, 0.7 * D}, {0.08, 0.15, 0.10}, false, true});
  // Integer division picks the rows: ny 6 gives 1, 1, 3, 4 and 6. Below 4 rows ny / 4 is 0, which
  // the clamp in the loop raises to 1.
  const std::array<int, 5> rows{1, ny / 4, ny / 2, 3 * ny / 4, ny};
  for (int j = 0; j <= 4; ++j) {
    // With four profiles or fewer just the two end labels carry text; the others stay in the list
    // empty and are passed over by Model3D_To_Object.
    const bool shown = j == 0 || j == 4 || s.profiles > 4;
    const int row = std::clamp(rows[static_cast<std::size_t>(j)], 1, ny);
    m.labels.push_back({shown ? f20_1(s.ys[static_cast<std::size_t>(row - 1)]) : std::string(),
                        {-0.56 * W, -B, -D / 2 + j * D / 4}, {0.05, 0.12, 0.08}, false, false});
  }
  m.labels.push_back({s.y_title, {-0.7 * W, -B, 0}, {0.08, 0.15, 0.10}, true, true});
  // The surface uses material 1 and the rods material 6. The chosen colour is copied in here, so a
  // new one shows after the mesh is built again.
  m.materials = {s.material_colour, gfx::rgb(30, 212, 192), gfx::rgb(192, 0, 0),
                 gfx::rgb(0, 192, 0),  gfx::rgb(0, 0, 192),    gfx::rgb(0, 0, 0)};
  return m;
}

void Model3D_To_Object(const Model3D_Mesh& mesh, gl::Model3d& o) {
  const std::size_t nv = mesh.x.size();
  o.start(static_cast<int>(nv) + 16, static_cast<int>(mesh.facets.size()) + 16,
          std::max<int>(30, static_cast<int>(mesh.materials.size())));
  for (std::size_t k = 0; k < mesh.materials.size(); ++k) o.material(static_cast<int>(k) + 1, mesh.materials[k]);
  std::size_t corners = 0;
  for (const std::vector<int>& f : mesh.facets) corners += f.size();
  o.reserve(nv, mesh.facets.size(), corners);
  o.vertices(mesh.x, mesh.y, mesh.z);
  // The mesh's facets run clockwise seen from outside (the surface's from
  // above); the object takes them counter-clockwise, so that their normals
  // face the light.
  std::vector<int> turned;
  for (std::size_t f = 0; f < mesh.facets.size(); ++f) {
    // Facet 21, 22, 42, 41 is handed on as 41, 42, 22, 21.
    turned.assign(mesh.facets[f].rbegin(), mesh.facets[f].rend());
    o.facet(turned, mesh.facet_material[f]);
  }
  for (const Model3D_Label& l : mesh.labels) {
    if (l.text.empty()) continue;
    // Without this each label would inherit the placement of the one before.
    o.clear_transform();
    o.select_material(6);
    o.translate(l.at.x, l.at.y, l.at.z);
    if (l.along_z) o.rotate(-90.0, 3);
    o.rotate(-90.0, 1);
    o.scale(l.scale.x, l.scale.y, l.scale.z);
    o.text(l.text, l.centred ? gl::TextAlign::Centre : gl::TextAlign::Left);
  }
  o.clear_transform();
}

std::string Model3D_File_Name(std::string_view chosen) {
  std::string name(chosen);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  // The dot must lie after the first character of the base name, so dots in folders and leading
  // dots are not taken for an extension: "a.b/model" becomes "a.b/model.w3d", ".model" becomes
  // ".model.w3d" and "m.old.obj" becomes "m.old.w3d".
  if (dot != std::string::npos && dot > base) return name.substr(0, dot + 1) + "w3d";
  return name + ".w3d";
}

bool Save_W3D(const Model3D_Mesh& m, std::string_view path, std::string& message) {
  message.clear();
  const std::string final_name(path);
  std::ostringstream out;
  char buf[160];
  out << "W3D 1\n";
  out << "materials " << m.materials.size() << "\n";
  for (gfx::Colour c : m.materials) {
    // Red is in the lowest byte. A channel of 160 is written as 0.627451, which the parser rounds
    // back to 160.
    std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f\n", (c & 255u) / 255.0, ((c >> 8) & 255u) / 255.0,
                  ((c >> 16) & 255u) / 255.0);
    out << buf;
  }
  out << "vertices " << m.x.size() << "\n";
  for (std::size_t k = 0; k < m.x.size(); ++k) {
    // Seventeen significant digits bring each double back exactly on reading.
    std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g\n", m.x[k], m.y[k], m.z[k]);
    out << buf;
  }
  out << "facets " << m.facets.size() << "\n";
  for (std::size_t f = 0; f < m.facets.size(); ++f) {
    // A line holds the corner count, the vertex numbers and last the material, as in "4 21 22 42
    // 41 1".
    out << m.facets[f].size();
    for (int v : m.facets[f]) out << ' ' << v;
    out << ' ' << m.facet_material[f] << '\n';
  }
  if (!platform::os::write_file_whole(final_name, out.str())) {
    message = "Unable to write the model file " + final_name + ": " + std::generic_category().message(errno);
    return false;
  }
  return true;
}

namespace {

struct Line_Reader {
  std::istringstream in;
  int number = 0;
  // The next line that holds something (comments from "#" removed).
  bool next(std::string& line) {
    while (std::getline(in, line)) {
      // Blank and comment lines are counted too, so messages give the line number an editor shows.
      ++number;
      if (const std::size_t h = line.find('#'); h != std::string::npos) line.resize(h);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") != std::string::npos) return true;
    }
    return false;
  }
};

// True when nothing but white space is left, which refuses extra words at the end of a line.
bool whole(std::istringstream& s) {
  std::string rest;
  return !(s >> rest);
}

}  // namespace

bool Parse_W3D(std::string_view text, std::string_view name, Model3D_Mesh& mesh, std::string& message) {
  message.clear();
  Line_Reader r{std::istringstream(std::string(text))};
  std::string line;
  auto fail = [&](std::string_view what) {
    message = std::string(what) + " (" + std::string(name) + ", line " + std::to_string(r.number) + ")";
    return false;
  };
  if (!r.next(line)) return fail("Empty model file");
  {
    std::istringstream s(line);
    std::string tag;
    int version = 0;
    if (!(s >> tag >> version) || tag != "W3D" || version != 1 || !whole(s)) return fail("Not a W3D 1 model file");
  }
  auto count = [&](const char* key, long limit, long& n) {
    if (!r.next(line)) return fail(std::string("Missing \"") + key + "\" line");
    std::istringstream s(line);
    std::string tag;
    // The limit bounds the loops and keeps the counts within int.
    if (!(s >> tag >> n) || tag != key || n < 0 || n > limit || !whole(s)) return fail(std::string("Bad \"") + key + "\" line");
    return true;
  };
  Model3D_Mesh m;
  long nm = 0, nv = 0, nf = 0;
  if (!count("materials", 4096, nm)) return false;
  for (long k = 0; k < nm; ++k) {
    if (!r.next(line)) return fail("Missing material line");
    std::istringstream s(line);
    double c[3];
    if (!(s >> c[0] >> c[1] >> c[2]) || !whole(s)) return fail("Bad material line");
    for (double v : c)
      if (!(v >= 0.0 && v <= 1.0)) return fail("Material colour outside 0..1");
    auto ch = [](double v) { return static_cast<int>(std::lround(v * 255.0)); };
    m.materials.push_back(gfx::rgb(ch(c[0]), ch(c[1]), ch(c[2])));
  }
  if (!count("vertices", 10000000, nv)) return false;
  // A vertex line takes at least six characters ("0 0 0" and its line end), so the reservation
  // follows the text's real length and not a large declared count.
  m.x.reserve(std::min(static_cast<std::size_t>(nv), text.size() / 6 + 1));
  for (long k = 0; k < nv; ++k) {
    if (!r.next(line)) return fail("Missing vertex line");
    std::istringstream s(line);
    double x, y, z;
    if (!(s >> x >> y >> z) || !whole(s) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
      return fail("Bad vertex line");
    m.x.push_back(x);
    m.y.push_back(y);
    m.z.push_back(z);
  }
  if (!count("facets", 20000000, nf)) return false;
  for (long f = 0; f < nf; ++f) {
    if (!r.next(line)) return fail("Missing facet line");
    std::istringstream s(line);
    long k = 0;
    // Checked before the vector is sized from it.
    if (!(s >> k) || k < 3 || k > 4096) return fail("Bad facet line");
    std::vector<int> v(static_cast<std::size_t>(k));
    for (int& i : v) {
      long t = 0;
      if (!(s >> t) || t < 1 || t > nv) return fail("Bad vertex number in facet line");
      i = static_cast<int>(t);
    }
    long mat = 0;
    // With no materials declared every facet line is refused, so facets cannot name a missing
    // colour.
    if (!(s >> mat) || mat < 1 || mat > nm || !whole(s)) return fail("Bad material number in facet line");
    m.facets.push_back(std::move(v));
    m.facet_material.push_back(static_cast<int>(mat));
  }
  if (r.next(line)) return fail("Unexpected line after the facets");
  // The caller's mesh is replaced only here; after a failure it still holds what it had.
  mesh = std::move(m);
  return true;
}

bool Read_W3D(std::string_view path, Model3D_Mesh& mesh, std::string& message) {
  // Opened as binary, so carriage returns arrive unchanged and are removed by Line_Reader.
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) {
    message = "Unable to read the model file " + std::string(path);
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  return Parse_W3D(all.str(), path, mesh, message);
}

void Render_Model3D(const gl::Model3d& object, int width, int height) {
  gl::Context* c = gl::current_context();
  // The caller must have made a context current; otherwise nothing is drawn.
  if (c == nullptr) return;
  const Model3D_State& s = Model3D();
  gl::Scene scene(c->backend());
  scene.set_render_method(gl::render_method(s.render_method).value_or(gl::RenderMethod::Gouraud));
  scene.set_background({192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1});
  // The observer looks at the origin with y up, which is why the view elevation must stay short of
  // 90 degrees.
  scene.set_viewpoint(s.eye, {0, 0, 0}, {0, 1, 0});
  gl::Light light;
  light.position = {static_cast<float>(s.light.x), static_cast<float>(s.light.y), static_cast<float>(s.light.z), 1};
  scene.set_light(0, light);
  const gfx::Colour e = s.edge_colour;
  auto channel = [e](int shift) { return static_cast<float>((e >> shift) & 255u) / 255.0f; };
  scene.set_line_colour({channel(0), channel(8), channel(16), 1});
  scene.begin_frame(width, height);
  object.render(scene);
  scene.end_frame();
  c->swap_buffers();
}

}  // namespace plot::views::model3d
