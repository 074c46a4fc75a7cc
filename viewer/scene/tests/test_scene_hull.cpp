// Convex hull against scipy's ConvexHull, degenerate sets and the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "viewer/scene/scene_hull.h"
#include "test_scene_support.h"

using namespace zenthrop::viewer;
using viewer_scene_test::fixture_rows;
using viewer_scene_test::numbers;
using viewer_scene_test::trimmed;

namespace {

struct Hull_Case {
  std::string name;
  std::vector<Vec3> points;
  std::set<int> vertices;
  std::size_t facets = 0;
  double volume = 0.0;
  std::vector<Vec3> normals;
};

void PrintTo(const Hull_Case& c, std::ostream* os) { *os << c.name; }

std::vector<Vec3> triples(const std::vector<double>& v) {
  std::vector<Vec3> out;
  for (std::size_t i = 0; i + 2 < v.size(); i += 3) out.push_back({v[i], v[i + 1], v[i + 2]});
  return out;
}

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

double hull_volume(const std::vector<Convex_Hull::Face>& faces) {
  double v = 0.0;
  for (const auto& f : faces) v += Dot_Product(f.xyz[0], Cross_Product(f.xyz[1], f.xyz[2]));
  return v / 6.0;
}

class SceneHullReference : public ::testing::TestWithParam<Hull_Case> {};

TEST_P(SceneHullReference, VerticesFacetsVolumeAndOutwardNormals) {
  const Hull_Case& c = GetParam();
  Convex_Hull hull;
  ASSERT_TRUE(hull.Build(c.points)) << hull.Error_Text();
  EXPECT_FALSE(hull.Error());
  const auto faces = hull.Faces();
  std::set<int> used;
  for (const auto& f : faces) used.insert(f.vertex.begin(), f.vertex.end());
  EXPECT_EQ(used, c.vertices);
  EXPECT_EQ(faces.size(), c.facets);
  EXPECT_NEAR(hull_volume(faces), c.volume, 1e-9 * std::max(1.0, c.volume));
  for (const auto& f : faces) {
    const Vec3 n = Unit_Vector(Cross_Product({f.xyz[1][0] - f.xyz[0][0], f.xyz[1][1] - f.xyz[0][1], f.xyz[1][2] - f.xyz[0][2]},
                                             {f.xyz[2][0] - f.xyz[1][0], f.xyz[2][1] - f.xyz[1][1], f.xyz[2][2] - f.xyz[1][2]}));
    const bool matched = std::any_of(c.normals.begin(), c.normals.end(), [&](const Vec3& r) {
      return std::fabs(r[0] - n[0]) < 1e-9 && std::fabs(r[1] - n[1]) < 1e-9 && std::fabs(r[2] - n[2]) < 1e-9;
    });
    EXPECT_TRUE(matched) << "face " << f.vertex[0] << " " << f.vertex[1] << " " << f.vertex[2];
  }
  // Every point given twice more after all of them (atoms of a scene given
  // again at one place): the same hull, on the first copies.
  {
    std::vector<Vec3> copies = c.points;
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
    std::vector<Vec3> reversed(c.points.rbegin(), c.points.rend());
    Convex_Hull again;
    ASSERT_TRUE(again.Build(reversed));
    EXPECT_EQ(again.Faces().size(), c.facets);
    EXPECT_NEAR(hull_volume(again.Faces()), c.volume, 1e-9 * std::max(1.0, c.volume));
  }
}

INSTANTIATE_TEST_SUITE_P(Fixture, SceneHullReference, ::testing::ValuesIn(hull_cases()),
                         [](const auto& p) { return p.param.name; });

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
  hull.Draw(rec, {1, 0, 0, 1}, true, {0, 0, 0}, 1.0f);
  const std::string text = rec.text();
  std::size_t triangles = 0;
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
  EXPECT_EQ(lines, 6u);
  rec.clear_calls();
  hull.Draw(rec, {0.2f, 0.4f, 0.6f, 1.0f}, false, {0, 0, 0}, 2.0f);
  EXPECT_EQ(rec.text().find("glBegin LINES"), std::string::npos);
}

}  // namespace
