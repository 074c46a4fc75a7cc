// The isosurface scene of the map display: the surface of the map at a
// level in units of its standard deviation, turned into angstrom about the
// scene centre, the linked atoms of the ".enl" file (every index checked),
// the depth shading, the rotations of a drag and the polygons drawn. The
// vertex table is rotated in place; nothing is allocated per drag step.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "densmap/densmap.h"
#include "densmap/window/densmap_window.h"
#include "patterns/maps/maps.h"
#include "spacegroups/symmetry_primitives.h"

namespace densmap::window {

// The shade falls from 95 at d_min to 83 at d_max, cut to the range of the shade constants. With
// depths 0..12, d = 3 gives (3 * 83 + 9 * 95) / 12 = 92.
int Depth_Colour_Index(float d, float d_min, float d_max) noexcept {
  // All depths equal: the middle shade.
  if (!(d_max - d_min > 0.0f)) return (kFirstDepthShade + kLastDepthShade) / 2;
  const float v = ((d - d_min) * 83.0f - (d - d_max) * 95.0f) / (d_max - d_min);
  // The limit is applied while the value is still a float, and with 95 as the first argument a NaN
  // gives 95 as well, so the cast always has a number to work on at the upper end.
  const int index = static_cast<int>(std::min(95.0f, v));
  return std::clamp(index, kFirstDepthShade, kLastDepthShade);
}

namespace {

// Sets the plot window to the x and y extent of the first count vertices, widened on each side by
// margin times the extent: x from -5 to 5 with margin 0.2 gives -7..7. It needs at least one
// vertex, or the limits keep their start values.
void set_window_from(const std::vector<Iso_Vertex_Type>& v, int count, float margin) {
  Map_Display_State_Type& d = Map_Display_State();
  float xmin = std::numeric_limits<float>::max(), xmax = -xmin, ymin = xmin, ymax = -xmin;
  for (int i = 0; i < count; ++i) {
    const Iso_Vertex_Type& e = v[static_cast<std::size_t>(i)];
    xmin = std::min(xmin, e.x), xmax = std::max(xmax, e.x), ymin = std::min(ymin, e.y), ymax = std::max(ymax, e.y);
  }
  const float wx = xmax - xmin, wy = ymax - ymin;
  d.Plot_Xmin = xmin - margin * wx, d.Plot_Xmax = xmax + margin * wx;
  d.Plot_Ymin = ymin - margin * wy, d.Plot_Ymax = ymax + margin * wy;
}

}  // namespace

// Rebuilds the vertex table from the density at the present sigma level, in unrotated coordinates
// about Scene_Centre. A box limits the surface to a range of fractions on each axis; a null box
// passes no limits.
void Compute_Isosurface(const std::array<float, 6>* box) {
  const Density_Map_Data_Type& m = Density_Map_Data();
  Map_Display_State_Type& d = Map_Display_State();
  // The table is kept at its full size and Iso_Vertex_Count tells how much of it is valid. The
  // count is cleared first, so an empty map shows no old surface.
  d.Iso_Vertices.resize(kMaxIsoVertices);
  d.Iso_Vertex_Count = 0;
  if (m.Density.empty()) return;
  // With a sigma level of 2, a sigma of 0.3 and a mean of 0.1 the surface lies at a density of
  // 0.7.
  const float level = d.Iso_Sigma_Level * m.Map_Sigma + m.Map_Mean;
  // Kept between calls, so the large work table is allocated once per thread. The first three rows
  // hold the fractions of a vertex and the fourth its code.
  thread_local tavelox::Matrix<float> table;
  if (table.rows() != 4 || table.cols() != static_cast<std::size_t>(kMaxIsoVertices))
    table = tavelox::Matrix<float>(4, kMaxIsoVertices);
  std::array<int, 1> counts{};
  const std::array<float, 1> levels{level};
  const tavelox::maps::Map_View view{std::span<const float>(m.Density), m.Map_Grid[0], m.Map_Grid[1], m.Map_Grid[2]};
  std::optional<std::array<float, 6>> limits;
  if (box != nullptr) limits = *box;
  // Vertices where the density crosses the level: the smooth surface, not
  // the terraces of the edge midpoints.
  tavelox::maps::Calc_Isosurface(view, 1, levels, "TT", counts, table, limits, std::nullopt,
                                 tavelox::maps::Iso_Vertex_Placement::Level_Crossing);
  // The count is used as an index bound for both tables, so it is held within their size.
  const int n = std::clamp(counts[0], 0, kMaxIsoVertices);
  d.Iso_Vertex_Count = n;
  Vec3<double> sum{};
  for (int i = 0; i < n; ++i) {
    const auto c = static_cast<std::size_t>(i);
    const Vec3<float> X = Frac_To_Cart({table(0, c), table(1, c), table(2, c)});
    // The z coordinate is stored as the depth; the code goes along unchanged for Scene_Polygons.
    d.Iso_Vertices[c] = {X[0], X[1], X[2], table(3, c)};
    for (int a = 0; a < 3; ++a) sum[a] += X[a];
  }
  if (n == 0) return;
  // Without linked atoms the surface is centred on the mean of its vertices. With them the centre
  // already set is kept, so that a new level does not move the surface against the atoms.
  if (!d.Neighbours_Loaded)
    d.Scene_Centre = {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n)};
  for (int i = 0; i < n; ++i) {
    Iso_Vertex_Type& e = d.Iso_Vertices[static_cast<std::size_t>(i)];
    e.x -= d.Scene_Centre[0], e.y -= d.Scene_Centre[1], e.depth -= d.Scene_Centre[2];
  }
  // The level dialog and the reset keep the window of a limits box.
  if (!d.Neighbours_Loaded && !(box == nullptr && d.Iso_Limits_Set))
    set_window_from(d.Iso_Vertices, n, box == nullptr ? 0.2f : 0.0f);
}

// Returns false, with nothing recalculated, when the level is within 1e-4 of the present one.
bool Apply_Iso_Level(float sigma_level) {
  Map_Display_State_Type& d = Map_Display_State();
  if (std::fabs(sigma_level - d.Iso_Sigma_Level) <= 1e-4f) return false;
  d.Iso_Sigma_Level = sigma_level;
  // Rotate_Scene applies the whole rotation gathered so far, so atoms and surface must both start
  // again from unrotated coordinates; atoms already turned would be turned twice.
  if (d.Neighbours_Loaded) Place_Neighbour_Atoms();
  Compute_Isosurface(nullptr);
  Rotate_Scene();
  return true;
}

// Shows the part of the map around centre, given in fractions, and returns the box really used.
// With linked atoms that is the box around the atoms, not the one made from range.
std::array<float, 6> Apply_Iso_Limits(const Vec3<float>& centre, float range) {
  const Density_Map_Data_Type& m = Density_Map_Data();
  Map_Display_State_Type& d = Map_Display_State();
  const auto& len = m.Cell.Cell_Lengths;
  std::array<float, 6> box{};
  for (int a = 0; a < 3; ++a) {
    // The range is a length, divided by the cell edge to become a fraction: 10 on an edge of 20
    // gives 0.25 to each side. An edge of zero gives an empty span instead of a division by zero.
    const float half = len[a] > 0.0f ? 0.5f * range / len[a] : 0.0f;
    box[static_cast<std::size_t>(2 * a)] = centre[a] - half;
    box[static_cast<std::size_t>(2 * a + 1)] = centre[a] + half;
  }
  d.Iso_Limits_Set = true;
  const Vec3<float> cart = Frac_To_Cart(centre);
  if (d.Neighbours_Loaded) {
    Place_Neighbour_Atoms();
    Neighbour_Data_Type& nb = Neighbour_Data();
    // Moves the atoms from the old centre to the new one, so it must run while Scene_Centre still
    // holds the old value.
    for (auto& c : nb.Cart)
      for (int a = 0; a < 3; ++a) c[a] += d.Scene_Centre[a] - cart[a];
    if (!nb.Frac.empty()) {
      for (int a = 0; a < 3; ++a) {
        float lo = nb.Frac[0][a], hi = lo;
        for (const auto& f : nb.Frac) lo = std::min(lo, f[a]), hi = std::max(hi, f[a]);
        box[static_cast<std::size_t>(2 * a)] = lo, box[static_cast<std::size_t>(2 * a + 1)] = hi;
      }
    }
  }
  // Set before the surface is computed, because Compute_Isosurface uses this centre as it stands
  // when linked atoms are loaded.
  d.Scene_Centre = cart;
  Compute_Isosurface(&box);
  if (d.Neighbours_Loaded) {
    const Neighbour_Data_Type& nb = Neighbour_Data();
    float xmin = std::numeric_limits<float>::max(), xmax = -xmin, ymin = xmin, ymax = -xmin;
    for (const auto& c : nb.Cart) xmin = std::min(xmin, c[0]), xmax = std::max(xmax, c[0]), ymin = std::min(ymin, c[1]), ymax = std::max(ymax, c[1]);
    // The window is fitted to the atoms with no margin, replacing the one Place_Neighbour_Atoms
    // set.
    if (!nb.Cart.empty()) d.Plot_Xmin = xmin, d.Plot_Xmax = xmax, d.Plot_Ymin = ymin, d.Plot_Ymax = ymax;
  }
  return box;
}

// Recomputes Cart from Frac, moves the mean of the atoms to the origin and fits the window with a
// margin of 0.2. Any rotation of the atoms is lost, as they are built from the fractions again.
void Place_Neighbour_Atoms() {
  Map_Display_State_Type& d = Map_Display_State();
  Neighbour_Data_Type& nb = Neighbour_Data();
  const std::size_t n = nb.Frac.size();
  nb.Cart.resize(n);
  Vec3<double> sum{};
  for (std::size_t i = 0; i < n; ++i) {
    nb.Cart[i] = Frac_To_Cart(nb.Frac[i]);
    for (int a = 0; a < 3; ++a) sum[a] += nb.Cart[i][a];
  }
  // With no atoms there is no mean to divide out, and the window is left alone.
  if (n == 0) return;
  float xmin = std::numeric_limits<float>::max(), xmax = -xmin, ymin = xmin, ymax = -xmin;
  for (auto& c : nb.Cart) {
    for (int a = 0; a < 3; ++a) c[a] -= static_cast<float>(sum[a] / static_cast<double>(n));
    xmin = std::min(xmin, c[0]), xmax = std::max(xmax, c[0]), ymin = std::min(ymin, c[1]), ymax = std::max(ymax, c[1]);
  }
  d.Plot_Xmin = xmin - 0.2f * (xmax - xmin), d.Plot_Xmax = xmax + 0.2f * (xmax - xmin);
  d.Plot_Ymin = ymin - 0.2f * (ymax - ymin), d.Plot_Ymax = ymax + 0.2f * (ymax - ymin);
}

// Reads one entry per line: an atom number, an operator number, a link count and the entries
// linked to. The file is optional: if it is absent or has fewer than two lines, the function
// returns quietly with the neighbour data untouched.
void Read_Neighbour_File() {
  const Density_Map_Data_Type& m = Density_Map_Data();
  Map_Display_State_Type& d = Map_Display_State();
  Neighbour_Data_Type& nb = Neighbour_Data();
  const std::string name = densmap::detail::trim(Program_State().Job_Code) + ".enl";
  std::ifstream in(name);
  if (!in) return;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line) && lines.size() < 1000000) lines.push_back(line.substr(0, std::min<std::size_t>(150, line.size())));
  if (lines.size() < 2) return;
  // One line is taken off for a heading, so the arrays are sized before the entries are parsed;
  // the test on entry in the loop keeps a file without a heading inside them.
  const int count = static_cast<int>(lines.size()) - 1;
  nb.Entries.assign(static_cast<std::size_t>(count), std::array<int, 12>{});
  nb.Frac.assign(static_cast<std::size_t>(count), Vec3<float>{});
  nb.Cart.assign(static_cast<std::size_t>(count), Vec3<float>{});
  const int atoms = std::min(m.Atoms.Num_Atoms, static_cast<int>(m.Atoms.Atom.size()));
  const int ops = std::min(m.Space_Group.Multiplicity, static_cast<int>(m.Space_Group.Ops.size()));
  // Advances for each line that is not a comment, ignored ones included, since links name entries
  // by position and a skipped number would shift them.
  int entry = 0;
  long long line_no = 0;
  for (const std::string& raw : lines) {
    ++line_no;
    if (entry >= count) break;
    const std::string t = densmap::detail::trim(raw);
    if (!t.empty() && t[0] == '!') continue;
    std::istringstream words(t);
    // Words that are missing or unreadable leave a zero, and a zero atom or operator is refused by
    // the range check below.
    long long atom = 0, op = 0, links = 0;
    words >> atom >> op >> links;
    // Entries naming an atom or operator outside the map's lists are left empty.
    if (atom < 1 || atom > atoms || op < 1 || op > ops || links < 0) {
      Show_Info("Atoms and links file " + name + ", line " + std::to_string(line_no) + ": entry ignored");
      ++entry;
      continue;
    }
    // Slot 0 is the atom, slot 1 the number of links kept and slots 2 to 11 the linked entries. A
    // line "3 1 2 5 7" becomes 3, 2, 5, 7 and zeros, if entries 5 and 7 exist.
    std::array<int, 12>& e = nb.Entries[static_cast<std::size_t>(entry)];
    e[0] = static_cast<int>(atom);
    int kept = 0;
    // Ends at the stated number of links, at ten kept or at the end of the line, whichever comes
    // first, so an overstated count does no harm.
    for (long long k = 0; k < links && kept < 10; ++k) {
      long long other = 0;
      if (!(words >> other)) break;
      // A link outside 1..count is dropped and takes no slot, so the kept ones stay next to each
      // other and e[1] counts only those.
      if (other >= 1 && other <= count) e[static_cast<std::size_t>(2 + kept++)] = static_cast<int>(other);
    }
    e[1] = kept;
    const auto& a = m.Atoms.Atom[static_cast<std::size_t>(atom - 1)];
    // The position is the image of the listed atom under the operator; both numbers count from 1
    // in the file.
    nb.Frac[static_cast<std::size_t>(entry)] =
        tavelox::symmetry::Apply_Symmetry_Op(m.Space_Group.Ops[static_cast<std::size_t>(op - 1)], a.X);
    ++entry;
  }
  d.Neighbour_Count = count;
  Place_Neighbour_Atoms();
  d.Neighbours_Loaded = true;
}

// Turns freshly built coordinates into the present orientation. It must run once after each
// rebuild: the coordinates are overwritten, so a second call would turn them again.
void Rotate_Scene() {
  Map_Display_State_Type& d = Map_Display_State();
  const auto& r = d.Scene_Rotation;
  // The rows are the images of the axes under the drags so far, so a point
  // (x, y, z) goes to x row 1 + y row 2 + z row 3: a fresh surface takes the
  // orientation the dragged one had.
  auto apply = [&](float& x, float& y, float& z) {
    const float a = r[0][0] * x + r[1][0] * y + r[2][0] * z;
    const float b = r[0][1] * x + r[1][1] * y + r[2][1] * z;
    const float c = r[0][2] * x + r[1][2] * y + r[2][2] * z;
    x = a, y = b, z = c;
  };
  if (d.Neighbours_Loaded)
    for (auto& c : Neighbour_Data().Cart) apply(c[0], c[1], c[2]);
  for (int i = 0; i < d.Iso_Vertex_Count; ++i) {
    Iso_Vertex_Type& e = d.Iso_Vertices[static_cast<std::size_t>(i)];
    apply(e.x, e.y, e.depth);
  }
}

// Turns the scene by one drag step. Button 1 turns about y for a horizontal and about x for a
// vertical movement, button 3 about z for a horizontal one; other buttons do nothing.
void Drag_Scene(float dx, float dy, int button) {
  Map_Display_State_Type& d = Map_Display_State();
  const float wx = d.Plot_Xmax - d.Plot_Xmin, wy = d.Plot_Ymax - d.Plot_Ymin;
  // A movement across the full window gives an angle of 45: with a width of 20, dx = 4 gives 9. A
  // window without extent gives no turn.
  const float alpha = wx != 0.0f ? 45.0f * dx / wx : 0.0f, beta = wy != 0.0f ? 45.0f * dy / wy : 0.0f;
  auto rotate_all = [&](auto&& rot, float angle) {
    // One rotation matrix for the whole step: the images of the axes.
    const Vec3<float> ex = rot(Vec3<float>{1, 0, 0}, angle), ey = rot(Vec3<float>{0, 1, 0}, angle),
                      ez = rot(Vec3<float>{0, 0, 1}, angle);
    auto apply = [&](float& x, float& y, float& z) {
      const float a = ex[0] * x + ey[0] * y + ez[0] * z, b = ex[1] * x + ey[1] * y + ez[1] * z,
                  c = ex[2] * x + ey[2] * y + ez[2] * z;
      x = a, y = b, z = c;
    };
    if (d.Neighbours_Loaded)
      for (auto& c : Neighbour_Data().Cart) apply(c[0], c[1], c[2]);
    for (int i = 0; i < d.Iso_Vertex_Count; ++i) {
      Iso_Vertex_Type& e = d.Iso_Vertices[static_cast<std::size_t>(i)];
      apply(e.x, e.y, e.depth);
    }
    // The rows of the stored rotation are turned like any point, so they stay the images of the
    // axes and Rotate_Scene can repeat all drags in one step.
    for (auto& row : d.Scene_Rotation) apply(row[0], row[1], row[2]);
  };
  if (button == 1) {
    // Rotations do not commute, so the turn about y is fully applied, stored rotation included,
    // before the one about x.
    if (dx != 0.0f) rotate_all(Rotate_About_Y, alpha);
    if (dy != 0.0f) rotate_all(Rotate_About_X, -beta);
  } else if (button == 3) {
    if (dx != 0.0f) rotate_all(Rotate_About_Z, -alpha);
  }
}

// Walks the vertex table group by group and turns each into one to three filled polygons in x and
// y. They come out in table order; depth affects only the colour.
void Scene_Polygons(std::vector<Scene_Polygon>& out) {
  const Map_Display_State_Type& d = Map_Display_State();
  out.clear();
  const int n = std::clamp(d.Iso_Vertex_Count, 0, static_cast<int>(d.Iso_Vertices.size()));
  if (n == 0) return;
  // The depth range over the stored vertices only.
  float dmin = std::numeric_limits<float>::max(), dmax = -dmin;
  for (int i = 0; i < n; ++i) {
    dmin = std::min(dmin, d.Iso_Vertices[static_cast<std::size_t>(i)].depth);
    dmax = std::max(dmax, d.Iso_Vertices[static_cast<std::size_t>(i)].depth);
  }
  const auto& v = d.Iso_Vertices;
  auto poly = [&](int first, int corners, int colour) {
    Scene_Polygon p;
    p.corners = corners;
    p.colour = colour;
    for (int c = 0; c < corners; ++c) {
      p.xy[static_cast<std::size_t>(2 * c)] = v[static_cast<std::size_t>(first + c)].x;
      p.xy[static_cast<std::size_t>(2 * c + 1)] = v[static_cast<std::size_t>(first + c)].y;
    }
    out.push_back(p);
  };
  // Vertices used by each code, which is also the step to the next group. It must agree with the
  // polygons made below: code 4 draws 3 + 3 + 4 corners and uses 10. Index 0 is a filler, as codes
  // start at 1.
  static constexpr std::array<int, 7> kUsed = {0, 3, 4, 7, 10, 4, 7};
  int i = 0;
  while (i < n) {
    // The code is stored as a float like the coordinates, so it is rounded to the nearest integer
    // rather than cut off.
    const int code = static_cast<int>(std::lround(v[static_cast<std::size_t>(i)].code));
    if (code < 1 || code > 6 || i + kUsed[static_cast<std::size_t>(code)] > n) {
      ++i;  // an unknown code, or a group not wholly stored
      continue;
    }
    // One shade for the whole group, from the depth of its first vertex, so the parts of a divided
    // polygon do not differ in colour.
    const int colour = Depth_Colour_Index(v[static_cast<std::size_t>(i)].depth, dmin, dmax);
    // Codes 5 and 6 are filled as the surface routine writes them (a
    // quadrilateral, half of a hexagon; a pentagon as a triangle and a
    // quadrilateral): a triangle and a pen line would leave a hole in
    // every such group.
    switch (code) {
      case 1: poly(i, 3, colour); break;
      case 2: poly(i, 4, colour); break;
      case 3: poly(i, 3, colour), poly(i + 3, 4, colour); break;
      case 4: poly(i, 3, colour), poly(i + 3, 3, colour), poly(i + 6, 4, colour); break;
      case 5: poly(i, 4, colour); break;
      case 6: poly(i, 3, colour), poly(i + 3, 4, colour); break;
      default: break;
    }
    i += kUsed[static_cast<std::size_t>(code)];
  }
}

}  // namespace densmap::window
