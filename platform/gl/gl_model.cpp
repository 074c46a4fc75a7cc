// Vertices, facets, revolution and text of the kit's 3-D object, and its
// drawing as triangle fans with facet normals (vertex normals for the
// smooth render methods).
#include "platform/gl/gl_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gfx/gfx_font.h"

namespace platform::gl {
namespace {

// Turns numbered vertices, polygon facets, revolved profiles and text strokes into per-material
// arrays that a Scene can draw. Points pass through the current matrix as they are added and are
// stored already transformed, so later matrix calls leave them where they are. A change of
// geometry marks the cached drawing invalid; the next render rebuilds the shared vertices,
// normals, fans and strokes, and makes the flat-shaded corners or the edge list when a render
// method first needs them. Material colours stay outside the cache and are read at each render.
Vec3 unit(Vec3 a) {
  const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return l > 0.0 ? Vec3{a.x / l, a.y / l, a.z / l} : Vec3{0, 0, 1};
}

// Replaces m by the product m * r of two column-major matrices, element (row, c) being at c * 4 +
// row. With r on the right, the newest step meets a point first: translate(10, 0, 0) followed by
// scale(2, 2, 2) takes (1, 0, 0) to 2 and then to 12. The sums go to a separate array because m is
// still being read while they form.
void multiply(std::array<double, 16>& m, const std::array<double, 16>& r) {
  std::array<double, 16> out{};
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += m[static_cast<std::size_t>(k * 4 + row)] * r[static_cast<std::size_t>(c * 4 + k)];
      out[static_cast<std::size_t>(c * 4 + row)] = s;
    }
  }
  m = out;
}

std::array<double, 16> identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

}  // namespace

void Model3d::start(int vertices, int facets, int materials) {
  max_vertices_ = vertices > 0 ? vertices : 1000000;
  max_facets_ = facets > 0 ? facets : 2000000;
  max_materials_ = materials > 0 ? materials : 256;
  changed();
  // Marking the cache invalid would leave the old arrays in place until the next render; this
  // empties them at once.
  cache_ = DrawCache{};
  xyz_.clear();
  corners_.clear();
  facets_.clear();
  // Each material number from 1 to the capacity gets a colour here, so a facet may use a number
  // whose colour was never set and still be drawn, in light grey.
  materials_.assign(static_cast<std::size_t>(max_materials_), gfx::rgb(204, 204, 204));
  current_material_ = 1;
  lines_.clear();
  line_materials_.clear();
  clear_transform();
}

// Vertices and facets are capped at the capacities, which must therefore be set first; start()
// does this from the constructor. Corners have no capacity of their own and are taken as given.
void Model3d::reserve(std::size_t vertices, std::size_t facets, std::size_t corners) {
  xyz_.reserve(3 * std::min(vertices, static_cast<std::size_t>(max_vertices_)));
  facets_.reserve(std::min(facets, static_cast<std::size_t>(max_facets_)));
  corners_.reserve(corners);
}

// Both checks come before the first write, so a refused call adds nothing. The sum is formed in
// size_t, where a long input cannot wrap as it could in int.
bool Model3d::vertices(std::span<const double> x, std::span<const double> y, std::span<const double> z) {
  if (x.size() != y.size() || x.size() != z.size()) return false;
  if (static_cast<std::size_t>(vertex_count()) + x.size() > static_cast<std::size_t>(max_vertices_)) return false;
  changed();
  xyz_.reserve(xyz_.size() + 3 * x.size());
  for (std::size_t k = 0; k < x.size(); ++k) {
    const Vec3 p = apply({x[k], y[k], z[k]});
    xyz_.insert(xyz_.end(), {p.x, p.y, p.z});
  }
  return true;
}

// Does not call changed(), because render() looks the colour up by number each time: recolouring a
// large object costs no rebuild.
bool Model3d::material(int number, gfx::Colour colour) {
  if (number < 1 || number > max_materials_) return false;
  materials_[static_cast<std::size_t>(number - 1)] = colour & 0xFFFFFFu;
  return true;
}

bool Model3d::select_material(int number) {
  if (number < 1 || number > max_materials_) return false;
  current_material_ = number;
  return true;
}

// All tests run before anything is stored, so a refused facet leaves no stray corners behind. The
// corner numbers must name vertices that already exist, which is what lets the drawing code index
// xyz_ without testing again.
bool Model3d::facet(std::span<const int> numbers, int material) {
  if (material == 0) material = current_material_;
  if (material < 1 || material > max_materials_) return false;
  std::size_t n = numbers.size();
  // The list {1, 2, 3, 1} becomes the three corners 1, 2, 3. Kept, the repeated corner would add a
  // side of no length and an empty triangle to the fan.
  if (n >= 2 && numbers[n - 1] == numbers[0]) --n;
  if (n < 3 || facet_count() >= max_facets_) return false;
  for (std::size_t k = 0; k < n; ++k) {
    if (numbers[k] < 1 || numbers[k] > vertex_count()) return false;
  }
  changed();
  // The facet records where its corners begin, so it has to be pushed before they are appended.
  // Corners are stored from 0, while callers number from 1.
  facets_.push_back({corners_.size(), n, material});
  for (std::size_t k = 0; k < n; ++k) corners_.push_back(numbers[k] - 1);
  return true;
}

void Model3d::clear_transform() noexcept { m_ = identity(); }

// Builds a turn in the plane of the two other axes and puts it to the right of the current matrix.
// Positive angles are right-handed: 90 degrees about axis 3 takes (1, 0, 0) to (0, 1, 0), and
// about axis 2 takes (0, 0, 1) to (1, 0, 0). An axis outside 1 to 3 changes nothing.
void Model3d::rotate(double degrees, int axis) {
  if (axis < 1 || axis > 3) return;
  const double a = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  std::array<double, 16> r = identity();
  const int i = axis == 1 ? 1 : axis == 2 ? 2 : 0;  // the plane turned: (i, j)
  const int j = axis == 1 ? 2 : axis == 2 ? 0 : 1;
  r[static_cast<std::size_t>(i * 4 + i)] = c;
  r[static_cast<std::size_t>(j * 4 + j)] = c;
  r[static_cast<std::size_t>(i * 4 + j)] = s;   // column i, row j
  r[static_cast<std::size_t>(j * 4 + i)] = -s;  // column j, row i
  multiply(m_, r);
}

void Model3d::translate(double x, double y, double z) {
  std::array<double, 16> t = identity();
  // Elements 12 to 14 are the fourth column, which apply() adds without multiplying by a
  // coordinate.
  t[12] = x;
  t[13] = y;
  t[14] = z;
  multiply(m_, t);
}

void Model3d::scale(double x, double y, double z) {
  std::array<double, 16> t = identity();
  t[0] = x;
  t[5] = y;
  t[10] = z;
  multiply(m_, t);
}

// Leaves out the bottom row: rotations, translations and scalings keep it at 0, 0, 0, 1, so no
// division by a fourth coordinate is needed.
Vec3 Model3d::apply(Vec3 p) const noexcept {
  return {m_[0] * p.x + m_[4] * p.y + m_[8] * p.z + m_[12], m_[1] * p.x + m_[5] * p.y + m_[9] * p.z + m_[13],
          m_[2] * p.x + m_[6] * p.y + m_[10] * p.z + m_[14]};
}

Vec3 Model3d::vertex(int number) const noexcept {
  if (number < 1 || number > vertex_count()) return {};
  const std::size_t k = 3u * static_cast<std::size_t>(number - 1);
  return {xyz_[k], xyz_[k + 1], xyz_[k + 2]};
}

// Appends one ring of vertices per profile point and joins neighbouring rings. If the arrays
// differ in length, the surplus of the longer one is ignored.
bool Model3d::revolve(std::span<const double> r, std::span<const double> h, int segments) {
  const std::size_t m = std::min(r.size(), h.size());
  if (m < 2 || segments < 3 || segments > 256) return false;
  const std::size_t new_vertices = m * static_cast<std::size_t>(segments);
  // This is the largest number of facets possible, since bands between two rings of radius 0
  // produce none. Three points in 8 segments count as 24 vertices and 16 facets, and the call is
  // refused if that many do not fit, even where fewer would be made.
  const std::size_t new_facets = (m - 1) * static_cast<std::size_t>(segments);
  if (static_cast<std::size_t>(vertex_count()) + new_vertices > static_cast<std::size_t>(max_vertices_) ||
      static_cast<std::size_t>(facet_count()) + new_facets > static_cast<std::size_t>(max_facets_)) {
    return false;
  }
  changed();
  const int base = vertex_count();
  for (std::size_t k = 0; k < m; ++k) {
    for (int s = 0; s < segments; ++s) {
      const double phi = 2.0 * std::numbers::pi * s / segments;
      // The minus sign makes the ring turn from x towards -z, a right-handed turn about y. With
      // the corner order used below, a profile whose h rises then gets facet normals pointing away
      // from the axis, as long as the transformation does not mirror.
      const Vec3 p = apply({r[k] * std::cos(phi), h[k], -r[k] * std::sin(phi)});
      xyz_.insert(xyz_.end(), {p.x, p.y, p.z});
    }
  }
  // Band k: quads between rings k and k + 1 (a ring of radius 0 makes
  // triangles of them, its coincident corners dropped).
  for (std::size_t k = 0; k + 1 < m; ++k) {
    for (int s = 0; s < segments; ++s) {
      // The last segment joins back to the first vertex of the ring, so no seam of doubled
      // vertices arises and the smooth normals run on across it.
      const int s1 = (s + 1) % segments;
      const int a = base + static_cast<int>(k) * segments + s;
      const int b = base + static_cast<int>(k) * segments + s1;
      const int c = base + static_cast<int>(k + 1) * segments + s1;
      const int d = base + static_cast<int>(k + 1) * segments + s;
      std::vector<int> q;
      q.push_back(a);
      // A ring of radius 0 still has all its vertices, which keeps the index arithmetic the same
      // for every band; only the facets leave out the second of two coincident corners. With both
      // radii 0 just a and c remain, and the band is skipped.
      if (r[k] != 0.0) q.push_back(b);
      q.push_back(c);
      if (r[k + 1] != 0.0) q.push_back(d);
      if (q.size() < 3) continue;
      facets_.push_back({corners_.size(), q.size(), current_material_});
      corners_.insert(corners_.end(), q.begin(), q.end());
    }
  }
  return true;
}

// Lays the glyphs out along local x in font units, scaled so that a capital is one unit high, and
// stores each stroke as two transformed points, six floats, with one material entry.
// build_drawing() relies on this ratio of six to one.
void Model3d::text(std::string_view s, TextAlign align) {
  changed();
  const double scale = 1.0 / gfx::kFontCapHeight;
  const double advance = gfx::text_advance(std::span<const char>(s.data(), s.size()));
  // The whole width is measured first, because alignment only shifts the start: an advance of 40
  // units starts at -20 when centred and at -40 when right-aligned.
  double along = align == TextAlign::Centre ? -advance / 2 : align == TextAlign::Right ? -advance : 0.0;
  for (char ch : s) {
    const gfx::Glyph& g = gfx::glyph_of(ch);
    bool down = false;
    Vec3 last{};
    for (int k = 0; k < g.count; ++k) {
      const gfx::FontPoint fp = gfx::glyph_point(g, k);
      // A pen-up mark is no point. It breaks the stroke, so the next point only sets a new start;
      // a run of n points yields n - 1 segments.
      if (fp.x == gfx::kPenUp) {
        down = false;
        continue;
      }
      // Subtracting g.left puts the glyph's left edge at the current position. Font y grows
      // downwards, so it is taken from the baseline to make the text stand upright.
      const Vec3 p = apply({(along + fp.x - g.left) * scale, (gfx::kFontBaseline - fp.y) * scale, 0.0});
      if (down) {
        for (const Vec3& q : {last, p}) {
          lines_.push_back(static_cast<float>(q.x));
          lines_.push_back(static_cast<float>(q.y));
          lines_.push_back(static_cast<float>(q.z));
        }
        line_materials_.push_back(current_material_);
      }
      last = p;
      down = true;
    }
    along += g.right - g.left;
  }
}

// Rebuilds the cache from nothing, which also drops the flat and edge arrays of the earlier parts.
// It is const because the cache is mutable, so render() on a const object still writes to it.
void Model3d::build_drawing() const {
  DrawCache& c = cache_;
  c = DrawCache{};
  const std::size_t nv = static_cast<std::size_t>(vertex_count());
  c.xyz.resize(3 * nv);
  for (std::size_t k = 0; k < 3 * nv; ++k) c.xyz[k] = static_cast<float>(xyz_[k]);
  // Vertex normals: the sums of Newell's normals of the facets around each
  // vertex, made unit.
  std::vector<double> sums(3 * nv, 0.0);
  c.facet_normals.resize(3 * facets_.size());
  for (std::size_t f = 0; f < facets_.size(); ++f) {
    const Facet& F = facets_[f];
    Vec3 n{0, 0, 0};
    for (std::size_t k = 0; k < F.count; ++k) {
      const std::size_t a = 3u * static_cast<std::size_t>(corners_[F.first + k]);
      const std::size_t b = 3u * static_cast<std::size_t>(corners_[F.first + (k + 1) % F.count]);
      // The sum's length is twice the facet's area: a unit square gives 2. Adding these unscaled
      // sums at the vertices lets large facets weigh more than slivers, and a facet without area
      // adds nothing.
      n.x += (xyz_[a + 1] - xyz_[b + 1]) * (xyz_[a + 2] + xyz_[b + 2]);
      n.y += (xyz_[a + 2] - xyz_[b + 2]) * (xyz_[a] + xyz_[b]);
      n.z += (xyz_[a] - xyz_[b]) * (xyz_[a + 1] + xyz_[b + 1]);
    }
    const Vec3 u = unit(n);
    c.facet_normals[3 * f] = static_cast<float>(u.x);
    c.facet_normals[3 * f + 1] = static_cast<float>(u.y);
    c.facet_normals[3 * f + 2] = static_cast<float>(u.z);
    for (std::size_t k = 0; k < F.count; ++k) {
      const std::size_t v = 3u * static_cast<std::size_t>(corners_[F.first + k]);
      sums[v] += n.x;
      sums[v + 1] += n.y;
      sums[v + 2] += n.z;
    }
  }
  c.normals.resize(3 * nv);
  for (std::size_t v = 0; v < nv; ++v) {
    const Vec3 u = unit({sums[3 * v], sums[3 * v + 1], sums[3 * v + 2]});
    c.normals[3 * v] = static_cast<float>(u.x);
    c.normals[3 * v + 1] = static_cast<float>(u.y);
    c.normals[3 * v + 2] = static_cast<float>(u.z);
  }
  // The materials in use, ascending; each facet a fan of triangles.
  std::vector<int> used;
  for (const Facet& F : facets_) {
    // Comparing with the last entry drops only runs of one material, which keeps the list short
    // before the sort; sort and unique then remove the rest.
    if (used.empty() || used.back() != F.material) used.push_back(F.material);
  }
  used.insert(used.end(), line_materials_.begin(), line_materials_.end());
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  // Maps a material number straight to its part, hence one slot more than the highest number.
  // Materials not in use keep 0 there, but are never looked up.
  std::vector<std::size_t> part_of(static_cast<std::size_t>(max_materials_) + 1, 0);
  c.parts.resize(used.size());
  std::vector<std::size_t> corner_counts(used.size(), 0);
  for (std::size_t k = 0; k < used.size(); ++k) {
    c.parts[k].material = used[k];
    part_of[static_cast<std::size_t>(used[k])] = k;
  }
  // A facet of n corners makes n - 2 triangles, so a pentagon adds 9 indices. Knowing the totals
  // beforehand spares the index arrays from growing step by step.
  for (const Facet& F : facets_) corner_counts[part_of[static_cast<std::size_t>(F.material)]] += 3 * (F.count - 2);
  for (std::size_t k = 0; k < used.size(); ++k) c.parts[k].triangles.reserve(corner_counts[k]);
  for (const Facet& F : facets_) {
    std::vector<unsigned>& t = c.parts[part_of[static_cast<std::size_t>(F.material)]].triangles;
    // The fan starts at the facet's first corner: a quad gives the corners (0, 1, 2) and (0, 2,
    // 3). build_flat() and build_edges() split facets the same way and have to change with this
    // loop.
    for (std::size_t k = 1; k + 1 < F.count; ++k) {
      t.push_back(static_cast<unsigned>(corners_[F.first]));
      t.push_back(static_cast<unsigned>(corners_[F.first + k]));
      t.push_back(static_cast<unsigned>(corners_[F.first + k + 1]));
    }
  }
  for (std::size_t k = 0; k < line_materials_.size(); ++k) {
    std::vector<float>& l = c.parts[part_of[static_cast<std::size_t>(line_materials_[k])]].lines;
    l.insert(l.end(), lines_.begin() + static_cast<std::ptrdiff_t>(6 * k),
             lines_.begin() + static_cast<std::ptrdiff_t>(6 * k + 6));
  }
  c.valid = true;
}

// Needs a finished build_drawing(), since it reads the cached vertices and facet normals. The
// position f in facets_ is also the index of the facet's normal, so facets of other materials are
// stepped over and not removed.
void Model3d::build_flat(DrawPart& part) const {
  // Three corners a triangle, each with the triangle's own unit normal
  // turned to the side its facet's normal faces (creases kept), as the
  // Flat method makes them.
  part.flat_xyz.clear();
  part.flat_normals.clear();
  part.flat_xyz.reserve(3 * part.triangles.size());
  part.flat_normals.reserve(3 * part.triangles.size());
  for (std::size_t f = 0; f < facets_.size(); ++f) {
    const Facet& F = facets_[f];
    if (F.material != part.material) continue;
    for (std::size_t k = 1; k + 1 < F.count; ++k) {
      for (std::size_t corner : {std::size_t{0}, k, k + 1}) {
        const std::size_t v = 3u * static_cast<std::size_t>(corners_[F.first + corner]);
        part.flat_xyz.insert(part.flat_xyz.end(), {cache_.xyz[v], cache_.xyz[v + 1], cache_.xyz[v + 2]});
      }
      // The last nine floats are the triangle just added. The pointer is taken anew after each
      // insertion, because it would dangle if the array moved.
      const float* p = part.flat_xyz.data() + part.flat_xyz.size() - 9;
      const Vec3 a{p[0], p[1], p[2]}, b{p[3], p[4], p[5]}, c{p[6], p[7], p[8]};
      const Vec3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
      Vec3 t{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
      const float* q = cache_.facet_normals.data() + 3 * f;
      // In a polygon that is not convex a fan triangle can run the other way round; turning its
      // normal keeps the whole facet lit from one side.
      if (t.x * q[0] + t.y * q[1] + t.z * q[2] < 0.0) t = {-t.x, -t.y, -t.z};
      const Vec3 u = unit(t);
      for (int corner = 0; corner < 3; ++corner) {
        part.flat_normals.insert(part.flat_normals.end(),
                                 {static_cast<float>(u.x), static_cast<float>(u.y), static_cast<float>(u.z)});
      }
    }
  }
}

void Model3d::build_edges(DrawPart& part) const {
  // The facets' own edges, shared by neighbours, found once each by their
  // lower vertex (a counting sort, then each vertex's few partners sorted);
  // then the fan's diagonals, which belong to one facet only.
  const std::size_t nv = static_cast<std::size_t>(vertex_count());
  std::vector<unsigned> start(nv + 1, 0);
  auto each_side = [&](auto&& f) {
    for (const Facet& F : facets_) {
      if (F.material != part.material) continue;
      for (std::size_t k = 0; k < F.count; ++k) {
        const auto a = static_cast<unsigned>(corners_[F.first + k]);
        const auto b = static_cast<unsigned>(corners_[F.first + (k + 1) % F.count]);
        // A side whose two corners are the same vertex has no length and is left out in both
        // passes. Both passes must see the same sides, or the counts would not match the slots
        // filled.
        if (a != b) f(std::min(a, b), std::max(a, b));
      }
    }
  };
  // Counting at lo + 1 lets the running sum turn counts into starts. The sides 0-1, 0-3, 1-2 and
  // 2-3 give start = 0, 2, 3, 4, 4, so the partners of vertex 0 fill slots 0 and 1.
  each_side([&](unsigned lo, unsigned) { ++start[lo + 1]; });
  for (std::size_t v = 0; v < nv; ++v) start[v + 1] += start[v];
  std::vector<unsigned> partner(start[nv]);
  // A copy of the starts serves as write positions, because start itself is still needed to find
  // each vertex's range afterwards.
  std::vector<unsigned> fill(start.begin(), start.end() - 1);
  each_side([&](unsigned lo, unsigned hi) { partner[fill[lo]++] = hi; });
  part.edges.clear();
  part.edges.reserve(partner.size() + part.triangles.size() / 3);
  for (std::size_t v = 0; v < nv; ++v) {
    const auto first = partner.begin() + start[v], last = partner.begin() + start[v + 1];
    std::sort(first, last);
    for (auto it = first; it != last; ++it) {
      // Sorting has put equal partners next to each other, so a side shared by two facets is kept
      // the first time and skipped the second.
      if (it != first && *it == *(it - 1)) continue;
      part.edges.push_back(static_cast<unsigned>(v));
      part.edges.push_back(*it);
    }
  }
  for (const Facet& F : facets_) {
    if (F.material != part.material) continue;
    // A quad has the one diagonal from corner 0 to corner 2, a pentagon two; a triangle has none
    // and the loop does not run.
    for (std::size_t k = 2; k + 1 < F.count; ++k) {
      part.edges.push_back(static_cast<unsigned>(corners_[F.first]));
      part.edges.push_back(static_cast<unsigned>(corners_[F.first + k]));
    }
  }
}

// Draws one part per material, sending the material before its triangles. The arrays special to a
// render method are made only when still empty, so switching between methods reuses them until the
// geometry changes.
void Model3d::render(Scene& scene) const {
  if (!cache_.valid) build_drawing();
  const Rgba line_keep{0, 0, 0, 1};
  for (DrawPart& part : cache_.parts) {
    const gfx::Colour c = materials_[static_cast<std::size_t>(part.material - 1)];
    Material m;
    // Red is in the lowest byte. A channel of 204 becomes 0.8, and the ambient share taken from it
    // 0.24.
    m.diffuse = {static_cast<float>(c & 255u) / 255.0f, static_cast<float>((c >> 8) & 255u) / 255.0f,
                 static_cast<float>((c >> 16) & 255u) / 255.0f, 1};
    m.ambient = {m.diffuse.r * 0.3f, m.diffuse.g * 0.3f, m.diffuse.b * 0.3f, 1};
    scene.use_material(m);
    if (!part.triangles.empty()) {
      if (scene.render_method() == RenderMethod::Flat) {
        if (part.flat_xyz.empty()) build_flat(part);
        scene.flat_triangles(part.flat_xyz, part.flat_normals);
      } else if (scene.render_method() == RenderMethod::Wireframe ||
                 scene.render_method() == RenderMethod::HiddenLine) {
        if (part.edges.empty()) build_edges(part);
        scene.indexed_triangles(cache_.xyz, cache_.normals, part.triangles, part.edges);
      } else {
        scene.indexed_triangles(cache_.xyz, cache_.normals, part.triangles);
      }
    }
    if (!part.lines.empty()) {
      // Strokes are drawn with the scene's line colour and not its material, so the part's colour
      // has to be set as line colour too.
      scene.set_line_colour(m.diffuse);
      scene.lines(part.lines);
      scene.set_line_colour(line_keep);
    }
  }
}

}  // namespace platform::gl
