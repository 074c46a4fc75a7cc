// Convex hull against scipy's ConvexHull, degenerate sets and the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "viewer/scene/scene_hull.h"
#include "test_scene_support.h"

using namespace zenthrop::viewer;
using viewer_scene_test::fixture_rows;
using viewer_scene_test::numbers;
using viewer_scene_test::trimmed;

namespace {

// Builds convex hulls from known point sets and compares the faces, corner indices, true edges and
// volume with reference values. The cases go from fixture files and simple solids through flat or
// too small sets to points that share planes only up to rounding. Since a flat part can be split
// into triangles in several ways, the harder cases test properties that hold for any split: a
// closed surface, no point outside, and the right volume. Corner order within a face matters
// throughout, because normals and signed volumes are computed from it. Drawing is checked by
// counting calls in the text of a recording backend.
struct Hull_Case {
  std::string name;
  std::vector<Vec3> points;
  std::set<int> vertices;
  std::size_t facets = 0;
  double volume = 0.0;
  std::vector<Vec3> normals;
};

void PrintTo(const Hull_Case& c, std::ostream* os) { *os << c.name; }

// Numbers left over at the end are dropped: seven numbers give two points. Writing i + 2 < size
// also keeps the unsigned arithmetic from wrapping when the list is empty.
std::vector<Vec3> triples(const std::vector<double>& v) {
  std::vector<Vec3> out;
  for (std::size_t i = 0; i + 2 < v.size(); i += 3) out.push_back({v[i], v[i + 1], v[i + 2]});
  return out;
}

// Columns are name, points, corner indices, facet count, volume and outward normals. The name is
// used unchanged as a GoogleTest suffix, so it has to be made of letters, digits and underscores
// and be unique in the file.
std::vector<Hull_Case> hull_cases() {
  std::vector<Hull_Case> out;
  for (const auto& row : fixture_rows("hulls.txt")) {
    Hull_Case c;
    c.name = trimmed(row[0]);
    c.points = triples(numbers(row[1]));
    for (double v : numbers(row[2])) c.vertices.insert(static_cast<int>(v));
    c.facets = static_cast<std::size_t>(numbers(row[3])[0]);
    c.volume = numbers(row[4])[0];
    c.normals = triples(numbers(row[5]));
    out.push_back(c);
  }
  return out;
}

// Adds the signed volumes of the tetrahedra from the origin to each face. Faces seen from behind
// subtract, so the sum is right wherever the origin lies, provided the surface is closed and each
// face is counter-clockwise from outside. For the unit tetrahedron at the origin, three faces
// contain the origin and give 0; the slanted one gives 1, and 1 / 6 is the volume. A hull turned
// inside out would give the negative value.
double hull_volume(const std::vector<Convex_Hull::Face>& faces) {
  double v = 0.0;
  for (const auto& f : faces) v += Dot_Product(f.xyz[0], Cross_Product(f.xyz[1], f.xyz[2]));
  return v / 6.0;
}

class SceneHullReference : public ::testing::TestWithParam<Hull_Case> {};

TEST_P(SceneHullReference, VerticesFacetsVolumeAndOutwardNormals) {
  const Hull_Case& c = GetParam();
  Convex_Hull hull;
  // An assertion, since nothing below has a meaning without a hull; its error text goes into the
  // message.
  ASSERT_TRUE(hull.Build(c.points)) << hull.Error_Text();
  EXPECT_FALSE(hull.Error());
  const auto faces = hull.Faces();
  std::set<int> used;
  for (const auto& f : faces) used.insert(f.vertex.begin(), f.vertex.end());
  // Equal sets mean that no true corner is missing and that no inner point, or point on a face, is
  // used as a corner.
  EXPECT_EQ(used, c.vertices);
  EXPECT_EQ(faces.size(), c.facets);
  // Relative to the volume, but with a floor of 1 so that small hulls are not held to a bound
  // below 1e-9.
  EXPECT_NEAR(hull_volume(faces), c.volume, 1e-9 * std::max(1.0, c.volume));
  for (const auto& f : faces) {
    // The product of two successive edges points outwards when the corners run counter-clockwise
    // from outside, so a face with reversed winding finds no match among the reference normals.
    const Vec3 n = Unit_Vector(Cross_Product({f.xyz[1][0] - f.xyz[0][0], f.xyz[1][1] - f.xyz[0][1], f.xyz[1][2] - f.xyz[0][2]},
                                             {f.xyz[2][0] - f.xyz[1][0], f.xyz[2][1] - f.xyz[1][1], f.xyz[2][2] - f.xyz[1][2]}));
    // The references come in their own order, so each face looks for its normal anywhere in the
    // list.
    const bool matched = std::any_of(c.normals.begin(), c.normals.end(), [&](const Vec3& r) {
      return std::fabs(r[0] - n[0]) < 1e-9 && std::fabs(r[1] - n[1]) < 1e-9 && std::fabs(r[2] - n[2]) < 1e-9;
    });
    EXPECT_TRUE(matched) << "face " << f.vertex[0] << " " << f.vertex[1] << " " << f.vertex[2];
  }
  // Every point given twice more after all of them (atoms of a scene given
  // again at one place): the same hull, on the first copies.
  {
    std::vector<Vec3> copies = c.points;
    // The copies are appended, so the first set keeps its indices 0 to n - 1 and the copies start
    // at n. Equality with c.vertices therefore holds only if the hull keeps the lowest index of
    // coinciding points.
    for (int k = 0; k < 2; ++k) copies.insert(copies.end(), c.points.begin(), c.points.end());
    Convex_Hull again;
    ASSERT_TRUE(again.Build(copies)) << again.Error_Text();
    std::set<int> corners;
    for (const auto& f : again.Faces()) corners.insert(f.vertex.begin(), f.vertex.end());
    EXPECT_EQ(corners, c.vertices);
    EXPECT_EQ(again.Faces().size(), c.facets);
    EXPECT_NEAR(hull_volume(again.Faces()), c.volume, 1e-9 * std::max(1.0, c.volume));
  }
  // The hull does not depend on the order of points in general position.
  if (c.name.rfind("random", 0) == 0) {
    // Reversing renumbers the points, so corner indices cannot be compared here, only the face
    // count and the volume.
    std::vector<Vec3> reversed(c.points.rbegin(), c.points.rend());
    Convex_Hull again;
    ASSERT_TRUE(again.Build(reversed));
    EXPECT_EQ(again.Faces().size(), c.facets);
    EXPECT_NEAR(hull_volume(again.Faces()), c.volume, 1e-9 * std::max(1.0, c.volume));
  }
}

INSTANTIATE_TEST_SUITE_P(Fixture, SceneHullReference, ::testing::ValuesIn(hull_cases()),
                         [](const auto& p) { return p.param.name; });

// faces counts triangles, while true_edges leaves out an edge whose two triangles lie in one
// plane. The cube has 12 triangles and so 12 * 3 / 2 = 18 edges; 6 of them are diagonals of its
// squares, which leaves 12.
struct Edge_Count_Case {
  const char* name;
  std::vector<Vec3> points;
  std::size_t faces;
  std::size_t true_edges;
};

void PrintTo(const Edge_Count_Case& c, std::ostream* os) { *os << c.name; }

class SceneHullEdges : public ::testing::TestWithParam<Edge_Count_Case> {};

TEST_P(SceneHullEdges, OnlyEdgesBetweenDifferentPlanes) {
  Convex_Hull hull;
  ASSERT_TRUE(hull.Build(GetParam().points));
  EXPECT_EQ(hull.Faces().size(), GetParam().faces);
  EXPECT_EQ(hull.True_Edges().size(), GetParam().true_edges);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SceneHullEdges,
    ::testing::Values(Edge_Count_Case{"tetrahedron", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 4, 6},
                      Edge_Count_Case{"octahedron", {{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 2}, {0, 0, -2}}, 8, 12},
                      Edge_Count_Case{"cube",
                                      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}},
                                      12,
                                      12}),
    [](const auto& p) { return std::string(p.param.name); });

// Solids with coplanar faces (hexagons and squares split into triangles),
// points on faces and edges, and coordinates far from the origin as the
// Cartesian positions of a box give them. Volumes from the solids' formulas;
// true edges, where the solid's edge count is fixed, by Euler's relation.
struct Solid_Case {
  const char* name;
  std::vector<Vec3> points;
  double volume;
  // Left empty where points lie on faces or edges, since the number of triangles then has no
  // single right value in these cases.
  std::optional<std::size_t> faces, true_edges;
};

void PrintTo(const Solid_Case& c, std::ostream* os) { *os << c.name; }

// Scales about the origin first and shifts afterwards, so the shift is not scaled and the expected
// volume grows by scale cubed alone.
std::vector<Vec3> placed(std::vector<Vec3> points, double scale, const Vec3& at) {
  for (Vec3& p : points)
    for (int k = 0; k < 3; ++k) p[k] = p[k] * scale + at[k];
  return points;
}

std::vector<Solid_Case> solid_cases() {
  const double r3 = std::sqrt(3.0), phi = (1.0 + std::sqrt(5.0)) / 2.0;
  // The hexagonal prism has side 2 and height 3, so its volume is 6 sqrt(3) * 3 = 18 sqrt(3). Its
  // 12 corners give 2 * 12 - 4 = 20 triangles: 4 in each hexagon and 2 in each of the 6 side
  // faces.
  std::vector<Vec3> prism, cubocta, icosa, grid, octa;
  for (double z : {-1.5, 1.5})
    for (int j = 0; j < 6; ++j) prism.push_back({2 * std::cos(j * M_PI / 3), 2 * std::sin(j * M_PI / 3), z});
  for (double u : {-1.0, 1.0})
    for (double v : {-1.0, 1.0}) {
      cubocta.insert(cubocta.end(), {{u, v, 0}, {u, 0, v}, {0, u, v}});
      // Cyclic permutations of (0, +-1, +-phi), with phi the golden ratio: 12 corners with edge 2,
      // which the scale of 1.9 turns into 3.8.
      icosa.insert(icosa.end(), {{0, u, v * phi}, {u, v * phi, 0}, {v * phi, 0, u}});
    }
  // i is read as three digits in base 3: i = 14 gives (2, 1, 1). Of the 27 points 8 are corners;
  // 12 lie on edges, 6 on faces and 1 inside. The scale of 1.3 makes the side 2.6.
  for (int i = 0; i < 27; ++i)
    grid.push_back({static_cast<double>(i % 3), static_cast<double>(i / 3 % 3), static_cast<double>(i / 9)});
  // Opposite corners are neighbours in this list, so i / 2 equals j / 2 for just those pairs. They
  // are skipped below, as their midpoint is the centre; the other 12 pairs are the edges of the
  // octahedron.
  const std::vector<Vec3> corners{{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 2}, {0, 0, -2}};
  octa = corners;
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = i + 1; j < 6; ++j)
      if (i / 2 != j / 2)
        octa.push_back({(corners[i][0] + corners[j][0]) / 2, (corners[i][1] + corners[j][1]) / 2,
                        (corners[i][2] + corners[j][2]) / 2});
  const double cubocta_edge = 2.1 * std::sqrt(2.0), icosa_edge = 3.8;
  return {
      {"hexagonal_prism_far", placed(prism, 1.0, {20, -15, 35}), 18.0 * r3, 20, 18},
      {"cuboctahedron_far", placed(cubocta, 2.1, {25, 30, -18}), 5.0 * std::sqrt(2.0) / 3.0 * std::pow(cubocta_edge, 3),
       20, 24},
      {"icosahedron_far", placed(icosa, 1.9, {12.3, 7.7, 33.1}),
       5.0 * (3.0 + std::sqrt(5.0)) / 12.0 * std::pow(icosa_edge, 3), 20, 30},
      {"grid_with_face_and_edge_points_far", placed(grid, 1.3, {41.7, -33.2, 28.9}), std::pow(2.6, 3), {}, {}},
      {"octahedron_with_edge_midpoints", placed(octa, 1.0, {30, 30, 30}), 32.0 / 3.0, {}, {}},
  };
}

class SceneHullSolids : public ::testing::TestWithParam<Solid_Case> {};

TEST_P(SceneHullSolids, VolumeEdgesAndEveryPointInside) {
  const Solid_Case& c = GetParam();
  Convex_Hull hull;
  ASSERT_TRUE(hull.Build(c.points)) << hull.Error_Text();
  const auto faces = hull.Faces();
  EXPECT_NEAR(hull_volume(faces), c.volume, 1e-9 * c.volume);
  if (c.faces) {
    EXPECT_EQ(faces.size(), *c.faces);
  }
  if (c.true_edges) {
    EXPECT_EQ(hull.True_Edges().size(), *c.true_edges);
  }
  for (const auto& f : faces) {
    const Vec3& o = f.xyz[0];
    const Vec3 n = Unit_Vector(Cross_Product({f.xyz[1][0] - o[0], f.xyz[1][1] - o[1], f.xyz[1][2] - o[2]},
                                             {f.xyz[2][0] - o[0], f.xyz[2][1] - o[1], f.xyz[2][2] - o[2]}));
    // No point may lie in front of any face plane, which is what makes the surface convex. The
    // tolerance is for rounding at these coordinates far from the origin.
    for (const Vec3& p : c.points) EXPECT_LE(Dot_Product(n, {p[0] - o[0], p[1] - o[1], p[2] - o[2]}), 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SceneHullSolids, ::testing::ValuesIn(solid_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// built and the error are separate results: a flat set returns true from Build and has faces, yet
// it still reports an error with a message. A caller that looks at one of them alone cannot tell a
// flat hull from a failed or a solid one.
struct Degenerate_Case {
  const char* name;
  std::vector<Vec3> points;
  bool built;
  const char* message;
  std::size_t faces;
};

void PrintTo(const Degenerate_Case& c, std::ostream* os) { *os << c.name; }

class SceneHullDegenerate : public ::testing::TestWithParam<Degenerate_Case> {};

TEST_P(SceneHullDegenerate, FlatOrNothing) {
  const Degenerate_Case& c = GetParam();
  Convex_Hull hull;
  EXPECT_EQ(hull.Build(c.points), c.built);
  EXPECT_TRUE(hull.Error());
  EXPECT_EQ(hull.Error_Text(), c.message);
  EXPECT_EQ(hull.Faces().size(), c.faces);
  platform::gl::RecordingBackend rec;
  // Drawing is also done after a failed Build, where it must send no triangles.
  hull.Draw(rec, {1, 0, 0, 1}, true, {0, 0, 0}, 1.0f);
  const std::string text = rec.text();
  std::size_t triangles = 0;
  // Counts the begin calls in the recorded text. The count must equal the number of faces, so each
  // face has to open a primitive of its own and not share one with its neighbours.
  for (std::size_t at = text.find("glBegin TRIANGLES\n"); at != std::string::npos; at = text.find("glBegin TRIANGLES\n", at + 1)) ++triangles;
  EXPECT_EQ(triangles, c.faces);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SceneHullDegenerate,
    ::testing::Values(
        Degenerate_Case{"three_points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false,
                        " At least 4 points are required for 3D convex Hull", 0},
        Degenerate_Case{"no_points", {}, false, " At least 4 points are required for 3D convex Hull", 0},
        Degenerate_Case{"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {-1, -1, -1}}, false,
                        "All points are colinear.", 0},
        Degenerate_Case{"square_planar", {{2, 0, 0}, {0, 2, 0}, {-2, 0, 0}, {0, -2, 0}}, true, "The Hull is coplanar.", 2},
        Degenerate_Case{"flat_hexagon",
                        {{1, 0, 0}, {0.5, 0.866, 0}, {-0.5, 0.866, 0}, {-1, 0, 0}, {-0.5, -0.866, 0}, {0.5, -0.866, 0}},
                        true, "The Hull is coplanar.", 2}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SceneHullDraw, EachFaceHasItsMaterialAndEdgesAreUnlit) {
  Convex_Hull hull;
  ASSERT_TRUE(hull.Build(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  platform::gl::RecordingBackend rec;
  hull.Draw(rec, {0.2f, 0.4f, 0.6f, 1.0f}, true, {0, 0, 0}, 2.0f);
  const std::string text = rec.text();
  std::size_t lines = 0;
  for (std::size_t at = text.find("glBegin LINES\n"); at != std::string::npos; at = text.find("glBegin LINES\n", at + 1)) ++lines;
  // One begin call for each of the tetrahedron's six edges.
  EXPECT_EQ(lines, 6u);
  // The earlier calls have to go first, or their LINES would still be found after the second
  // drawing, which is asked for without edges.
  rec.clear_calls();
  hull.Draw(rec, {0.2f, 0.4f, 0.6f, 1.0f}, false, {0, 0, 0}, 2.0f);
  EXPECT_EQ(rec.text().find("glBegin LINES"), std::string::npos);
}

// The bond ends of a polyhedron request in a small cell: the 48 images of a
// general position of P m -3 m, folded into the cell, in each of the 27
// cells around the origin. The images share many planes only to rounding
// (0.31 - 1 is not exactly -0.69). Taken in the order a bond search gives
// them, forwards and backwards, they give a closed surface (every edge run
// once each way by two faces, F = 2V - 4) with every point inside or on it:
// the convex hull, whatever its triangulation of the flat parts.
TEST(SceneHullLattice, ImagesThatShareOnlyRoundedPlanesGiveAClosedConvexSurface) {
  std::vector<Vec3> images;
  // Three different values, none 0 or 0.5, so that the 6 orders times 8 sign patterns give 48
  // distinct images.
  const std::array<double, 3> xyz{0.31, 0.12, 0.23};
  const std::array<std::array<std::size_t, 3>, 6> orders{
      {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
  for (const auto& order : orders)
    for (int signs = 0; signs < 8; ++signs) {
      Vec3 v{};
      for (std::size_t k = 0; k < 3; ++k) {
        // Bit k of signs negates component k: signs = 5 negates the first and the third.
        const double x = (signs >> k & 1) != 0 ? -xyz[order[k]] : xyz[order[k]];
        // Subtracting the floor folds into [0, 1): -0.31 has floor -1 and becomes 0.69.
        v[k] = x - std::floor(x);
      }
      images.push_back(v);
    }
  // 27 cells with 48 images each make 1296 points.
  std::vector<Vec3> points;
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j)
      for (int k = -1; k <= 1; ++k)
        for (const Vec3& v : images) points.push_back({v[0] + i, v[1] + j, v[2] + k});
  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(backwards ? "backwards" : "forwards");
    std::vector<Vec3> given = points;
    if (backwards) std::reverse(given.begin(), given.end());
    Convex_Hull hull;
    ASSERT_TRUE(hull.Build(given)) << hull.Error_Text();
    const auto faces = hull.Faces();
    // Counts directed edges. Two neighbouring faces with the same sense of winding run their
    // common edge in opposite directions, so on a closed surface each direction occurs once.
    std::map<std::pair<int, int>, int> runs;
    std::set<int> corners;
    for (const auto& f : faces)
      for (std::size_t i = 0; i < 3; ++i) {
        ++runs[{f.vertex[i], f.vertex[(i + 1) % 3]}];
        corners.insert(f.vertex[i]);
      }
    // Follows from Euler's V - E + F = 2 with 3F = 2E for triangles: 8 corners, for instance, give
    // 12 faces.
    EXPECT_EQ(faces.size(), 2 * corners.size() - 4);
    std::size_t unpaired = 0;
    for (const auto& [edge, n] : runs) {
      const auto back = runs.find({edge.second, edge.first});
      // Finds a hole (no reverse edge), an edge shared by too many faces, and two neighbours with
      // opposite winding (the same direction twice).
      if (n != 1 || back == runs.end() || back->second != 1) ++unpaired;
    }
    EXPECT_EQ(unpaired, 0u);
    std::size_t outside = 0;
    for (const auto& f : faces) {
      const Vec3& o = f.xyz[0];
      const Vec3 n = Unit_Vector(Cross_Product({f.xyz[1][0] - o[0], f.xyz[1][1] - o[1], f.xyz[1][2] - o[2]},
                                               {f.xyz[2][0] - o[0], f.xyz[2][1] - o[1], f.xyz[2][2] - o[2]}));
      for (const Vec3& p : given)
        if (Dot_Product(n, {p[0] - o[0], p[1] - o[1], p[2] - o[2]}) > 1e-9) ++outside;
    }
    EXPECT_EQ(outside, 0u);
  }
}

// Points that share planes only to within 1e-13 to 1e-10 of their extent:
// the corners of a cuboctahedron of +-2 A (squares split in two) and a 3x3x3
// grid over a cube of 4 A, every coordinate moved by a noise of up to
// level x 4 A from a fixed seed (splitmix64), then taken as given, backwards
// or shuffled; and two such sets as files. Each must give a closed surface
// (every directed edge once, and its reverse once) with no point beyond a
// face plane, and the volume and area of scipy 1.10.1
// (scipy.spatial.ConvexHull(P).volume, .area on the same points, generated
// by the same splitmix64 in Python).
enum class Solid { grid, cuboctahedron };
// The order in which the points reach Build. It must not change the hull, so cases that differ in
// the order alone have the same reference numbers.
enum class Order { given, reversed, shuffled };

struct Noisy_Case {
  std::string name;
  std::vector<Vec3> points;
  double volume = 0.0, area = 0.0;
  std::optional<std::size_t> true_edges;
};

void PrintTo(const Noisy_Case& c, std::ostream* os) { *os << c.name; }

// Advances the caller's state by a fixed step and returns a mixed copy of it. Unsigned overflow
// wraps by definition, so a seed gives the same sequence on every platform, as the stored
// reference values require.
std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// seed is a copy and serves as the running generator state. Noise is drawn first, x, y, z for one
// point after another, and the shuffle goes on from there. Drawing in another sequence would give
// other points, and the reference volumes would no longer belong to them.
std::vector<Vec3> noisy_points(Solid solid, double level, Order order, std::uint64_t seed) {
  std::vector<Vec3> p;
  if (solid == Solid::grid) {
    for (int i = 0; i < 27; ++i) p.push_back({2.0 * (i % 3), 2.0 * (i / 3 % 3), 2.0 * (i / 9)});
  } else {
    for (double u : {-2.0, 2.0})
      for (double v : {-2.0, 2.0}) p.insert(p.end(), {{u, v, 0.0}, {u, 0.0, v}, {0.0, u, v}});
  }
  const double extent = 4.0;
  for (Vec3& v : p)
    for (std::size_t k = 0; k < 3; ++k) {
      // The upper 53 bits times 2^-53 give an exact double in [0, 1), and 2u - 1 spreads it over
      // [-1, 1). At level 1e-12 a coordinate moves by up to 4e-12.
      const double u = static_cast<double>(splitmix64(seed) >> 11) * 0x1.0p-53;
      v[k] = v[k] + level * extent * (2.0 * u - 1.0);
    }
  // Reordering comes after the noise, so the same seed gives the same set of points in each order.
  // That is why grid_1em12_given_seed1 and grid_1em12_reversed_seed1 list equal volumes.
  if (order == Order::reversed) std::reverse(p.begin(), p.end());
  if (order == Order::shuffled)
    for (std::size_t i = p.size() - 1; i > 0; --i) std::swap(p[i], p[splitmix64(seed) % (i + 1)]);
  return p;
}

std::vector<Noisy_Case> noisy_cases() {
  // The recipe of a generated case with its reference values; the points themselves are made in
  // the loop at the end.
  struct Made {
    const char* name;
    Solid solid;
    double level;
    Order order;
    std::uint64_t seed;
    double volume, area;
  };
  // The values stay close to those of the exact solids. The cube of side 4 has volume 64 and area
  // 96; the cuboctahedron has edge 2 sqrt(2), volume 160 / 3 and area about 75.7128.
  const std::vector<Made> made{
      {"grid_1em13_shuffled_seed2", Solid::grid, 1e-13, Order::shuffled, 2, 64.000000000017877, 96.000000000012548},
      {"grid_1em12_given_seed1", Solid::grid, 1e-12, Order::given, 1, 64.000000000124459, 96.000000000047521},
      {"grid_1em12_reversed_seed1", Solid::grid, 1e-12, Order::reversed, 1, 64.000000000124459, 96.000000000047521},
      {"grid_1em12_shuffled_seed3", Solid::grid, 1e-12, Order::shuffled, 3, 64.000000000142251, 96.000000000068823},
      {"grid_1em11_given_seed1", Solid::grid, 1e-11, Order::given, 1, 64.000000001244715, 96.000000000475424},
      {"grid_1em11_reversed_seed1", Solid::grid, 1e-11, Order::reversed, 1, 64.000000001244715, 96.000000000475424},
      {"grid_1em11_shuffled_seed1", Solid::grid, 1e-11, Order::shuffled, 1, 64.000000001244715, 96.000000000475424},
      {"grid_1em10_given_seed10", Solid::grid, 1e-10, Order::given, 10, 64.000000016326936, 96.000000006934997},
      {"grid_1em10_reversed_seed12", Solid::grid, 1e-10, Order::reversed, 12, 64.000000011275773, 96.000000003655416},
      {"cubocta_1em12_given_seed2", Solid::cuboctahedron, 1e-12, Order::given, 2, 53.333333333353146,
       75.712812921109304},
      {"cubocta_1em12_given_seed28", Solid::cuboctahedron, 1e-12, Order::given, 28, 53.333333333259404,
       75.712812921025105},
      {"cubocta_1em12_reversed_seed4", Solid::cuboctahedron, 1e-12, Order::reversed, 4, 53.333333333397917,
       75.71281292115458},
      {"cubocta_1em12_reversed_seed9", Solid::cuboctahedron, 1e-12, Order::reversed, 9, 53.333333333273877,
       75.712812921033958},
  };
  auto from_file = [](const std::string& name) {
    std::vector<Vec3> p;
    for (const auto& row : fixture_rows(name)) {
      const auto v = numbers(row[0]);
      // at() throws on a row with fewer than three numbers, so a damaged fixture cannot pass as a
      // shorter point.
      p.push_back({v.at(0), v.at(1), v.at(2)});
    }
    return p;
  };
  std::vector<Noisy_Case> out{
      {"file_cuboctahedron", from_file("hull_noisy_cuboctahedron.txt"), 53.333333333413201, 75.712812921153528, 24},
      {"file_grid", from_file("hull_noisy_grid.txt"), 64.000000000532452, 96.00000000016054, {}},
  };
  for (const Made& m : made) {
    // The 24 edges hold although noise bends the two halves of each square slightly apart: their
    // diagonals must still count as lying in one plane. The grid has points on edges and faces, so
    // no count is fixed for it.
    const std::optional<std::size_t> edges =
        m.solid == Solid::cuboctahedron ? std::optional<std::size_t>(24) : std::nullopt;
    out.push_back({m.name, noisy_points(m.solid, m.level, m.order, m.seed), m.volume, m.area, edges});
  }
  return out;
}

class SceneHullNearlyCoplanar : public ::testing::TestWithParam<Noisy_Case> {};

TEST_P(SceneHullNearlyCoplanar, ClosedConvexSurfaceWithScipysVolumeAndArea) {
  const Noisy_Case& c = GetParam();
  Convex_Hull hull;
  ASSERT_TRUE(hull.Build(c.points)) << hull.Error_Text();
  const auto faces = hull.Faces();
  std::map<std::pair<int, int>, int> runs;
  for (const auto& f : faces)
    for (std::size_t i = 0; i < 3; ++i) ++runs[{f.vertex[i], f.vertex[(i + 1) % 3]}];
  std::size_t unpaired = 0;
  for (const auto& [edge, n] : runs) {
    const auto back = runs.find({edge.second, edge.first});
    if (n != 1 || back == runs.end() || back->second != 1) ++unpaired;
  }
  EXPECT_EQ(unpaired, 0u);
  const double extent = 4.0;
  // beyond starts at 0 and keeps the largest distance in front of a face; points behind a plane
  // have negative distances and do not count.
  double beyond = 0.0, area = 0.0;
  for (const auto& f : faces) {
    const Vec3& o = f.xyz[0];
    const Vec3 n = Cross_Product({f.xyz[1][0] - o[0], f.xyz[1][1] - o[1], f.xyz[1][2] - o[2]},
                                 {f.xyz[2][0] - o[0], f.xyz[2][1] - o[1], f.xyz[2][2] - o[2]});
    // The cross product is as long as the parallelogram is large, so half of it is the triangle's
    // area. It has to be taken before the vector is scaled to unit length.
    area += Vector_Length(n) / 2.0;
    const Vec3 u = Unit_Vector(n);
    for (const Vec3& p : c.points) beyond = std::max(beyond, Dot_Product(u, {p[0] - o[0], p[1] - o[1], p[2] - o[2]}));
  }
  // 4e-9 for this extent, ten times the largest shift of a coordinate, 4e-10 at level 1e-10.
  EXPECT_LE(beyond, 1e-9 * extent);
  EXPECT_NEAR(hull_volume(faces), c.volume, 1e-9 * c.volume);
  // The area is a check of its own: a thin fold in the surface hardly changes the volume but adds
  // to the area.
  EXPECT_NEAR(area, c.area, 1e-9 * c.area);
  if (c.true_edges) {
    EXPECT_EQ(hull.True_Edges().size(), *c.true_edges);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SceneHullNearlyCoplanar, ::testing::ValuesIn(noisy_cases()),
                         [](const auto& p) { return p.param.name; });

}  // namespace
