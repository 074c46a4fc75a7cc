// The isosurface case table checked against the cube's geometry (not against
// its generator): the published rows, the cut edges of every row and its
// complement, closed and outward-oriented polygons; and the surfaces of
// random periodic maps against skimage's marching cubes, closed and
// consistently oriented, with the edge cases of the routine.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "test_maps_support.h"

namespace test_maps_isosurface {

using namespace tavelox::maps;
using namespace tavelox::maps::testing;
using tavelox::Matrix;
using tavelox::Vec3;

// Cube geometry written out here, independent of the module's tables.
constexpr std::array<std::array<int, 3>, 8> kCorner = {
    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
constexpr std::array<std::array<int, 2>, 12> kEdge = {
    {{1, 2}, {2, 3}, {4, 3}, {1, 4}, {5, 6}, {6, 7}, {8, 7}, {5, 8}, {1, 5}, {2, 6}, {4, 8}, {3, 7}}};
constexpr std::array<int, 7> kSize = {0, 3, 4, 7, 10, 4, 7};

// The polygons of a group of a kind, as lists of positions in the group.
std::vector<std::vector<int>> pieces_of(int kind) {
  switch (kind) {
    case 1: return {{0, 1, 2}};
    case 2: case 5: return {{0, 1, 2, 3}};
    case 3: case 6: return {{0, 1, 2}, {3, 4, 5, 6}};
    case 4: return {{0, 1, 2}, {3, 4, 5}, {6, 7, 8, 9}};
    default: return {};
  }
}

// The polygons of a table row as lists of edge numbers.
std::vector<std::vector<int>> row_polygons(const Case_Table_Row& row) {
  std::vector<std::vector<int>> out;
  const int size = row[1] >= 1 && row[1] <= 6 ? kSize[static_cast<std::size_t>(row[1])] : 0;
  for (int g = 0; g < row[0]; ++g)
    for (const auto& piece : pieces_of(row[1])) {
      std::vector<int> poly;
      for (const int q : piece) poly.push_back(row[static_cast<std::size_t>(2 + g * size + q)]);
      out.push_back(poly);
    }
  return out;
}

std::set<int> row_edges(const Case_Table_Row& row) {
  std::set<int> e;
  for (const auto& p : row_polygons(row)) e.insert(p.begin(), p.end());
  return e;
}

Vec3<double> mid(int e) {
  const auto& a = kCorner[static_cast<std::size_t>(kEdge[static_cast<std::size_t>(e - 1)][0] - 1)];
  const auto& b = kCorner[static_cast<std::size_t>(kEdge[static_cast<std::size_t>(e - 1)][1] - 1)];
  return {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0};
}

bool inside(int config, int corner) { return ((config >> (corner - 1)) & 1) != 0; }

struct Published {
  int row, groups, kind;
  std::vector<int> edges;
  bool reproduced;  // the table has it verbatim; the others changed orientation or pieces
};

const std::vector<Published>& published_rows() {
  static const std::vector<Published> rows = {
      {1, 1, 1, {1, 4, 9}, true},
      {3, 1, 2, {2, 4, 9, 10}, true},
      {5, 2, 1, {1, 4, 9, 2, 3, 12}, false},
      {7, 1, 3, {9, 10, 12, 3, 4, 9, 12}, true},
      {27, 2, 5, {2, 5, 10, 3, 8, 11, 3, 5}, false},
      {30, 1, 4, {5, 8, 9, 10, 11, 12, 1, 10, 11, 4}, false},
      {31, 1, 6, {5, 10, 8, 11, 12, 10, 8}, false},
      {60, 2, 2, {2, 4, 11, 12, 6, 8, 9, 10}, false},
      {85, 2, 2, {1, 4, 8, 5, 2, 3, 7, 6}, false},
      {127, 1, 1, {7, 8, 11}, false},
      {128, 1, 1, {7, 8, 11}, true},
      {224, 3, 1, {5, 8, 10, 8, 10, 11, 10, 11, 12}, false},
      {228, 4, 1, {2, 3, 5, 2, 5, 8, 2, 5, 10, 3, 8, 11}, false},
      {248, 3, 1, {3, 4, 12, 4, 9, 12, 9, 10, 12}, false},
      {252, 2, 1, {2, 4, 9, 2, 9, 10}, false},
      {254, 1, 1, {1, 4, 9}, false},
  };
  return rows;
}

TEST(MapsCaseTable, PublishedRows) {
  for (const Published& p : published_rows()) {
    SCOPED_TRACE("row " + std::to_string(p.row));
    const Case_Table_Row& row = Isosurface_Case_Table[static_cast<std::size_t>(p.row)];
    const std::set<int> want(p.edges.begin(), p.edges.end());
    EXPECT_EQ(row_edges(row), want);
    if (p.reproduced) {
      EXPECT_EQ(row[0], p.groups);
      EXPECT_EQ(row[1], p.kind);
      for (std::size_t q = 0; q < p.edges.size(); ++q) EXPECT_EQ(row[2 + q], p.edges[q]) << "place " << q;
    }
    // the same polygons up to their sense and first vertex where only the sense changed
    if (!p.reproduced && (p.row == 5 || p.row == 60 || p.row == 85 || p.row == 127 || p.row == 254)) {
      EXPECT_EQ(row[0], p.groups);
      EXPECT_EQ(row[1], p.kind);
    }
  }
  EXPECT_EQ(Isosurface_Case_Table[0][0], 0);
  EXPECT_EQ(Isosurface_Case_Table[255][0], 0);
}

TEST(MapsCaseTable, EveryRowCutsTheEdgesWhoseCornersDiffer) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE("row " + std::to_string(c));
    std::set<int> cut;
    for (int e = 1; e <= 12; ++e)
      if (inside(c, kEdge[static_cast<std::size_t>(e - 1)][0]) != inside(c, kEdge[static_cast<std::size_t>(e - 1)][1]))
        cut.insert(e);
    const Case_Table_Row& row = Isosurface_Case_Table[static_cast<std::size_t>(c)];
    EXPECT_EQ(row_edges(row), cut);
    EXPECT_EQ(row_edges(Isosurface_Case_Table[static_cast<std::size_t>(255 - c)]), cut);
    if (c >= 128 && row[0] > 0) {
      EXPECT_EQ(row[1], 1);
    }
    if (c < 128 && row[0] > 0) {
      EXPECT_TRUE(row[1] >= 1 && row[1] <= 6);
    }
    const int used = row[0] > 0 ? row[0] * kSize[static_cast<std::size_t>(row[1])] : 0;
    ASSERT_LE(used, kCase_Table_Width - 2);
    for (int q = 2 + used; q < kCase_Table_Width; ++q) EXPECT_EQ(row[static_cast<std::size_t>(q)], 0);
  }
}

TEST(MapsCaseTable, CountsFixedByTheCubeAlone) {
  // single triangles (one corner or its complement), single quadrilaterals
  // (an edge or a face) and pairs of quadrilaterals (two opposite edges) do
  // not depend on how ambiguous faces are split
  std::map<std::pair<int, int>, int> counts;
  for (int c = 1; c < 128; ++c) ++counts[{Isosurface_Case_Table[static_cast<std::size_t>(c)][1], Isosurface_Case_Table[static_cast<std::size_t>(c)][0]}];
  EXPECT_EQ((counts[{1, 1}]), 8);
  EXPECT_EQ((counts[{2, 1}]), 15);
  EXPECT_EQ((counts[{2, 2}]), 3);
  for (const int c : {31, 55, 59}) EXPECT_EQ(Isosurface_Case_Table[static_cast<std::size_t>(c)][1], 6) << c;
  for (const int c : {27, 39, 78, 114}) EXPECT_EQ(Isosurface_Case_Table[static_cast<std::size_t>(c)][1], 5) << c;
}

TEST(MapsCaseTable, PolygonsCloseAndFaceOutward) {
  for (int c = 1; c < 255; ++c) {
    SCOPED_TRACE("row " + std::to_string(c));
    const auto polys = row_polygons(Isosurface_Case_Table[static_cast<std::size_t>(c)]);
    // directed edges: a piece's inner diagonal is met once each way, the
    // boundary once, on a cube face
    std::map<std::pair<int, int>, int> directed;
    for (const auto& p : polys)
      for (std::size_t q = 0; q < p.size(); ++q) ++directed[{p[q], p[(q + 1) % p.size()]}];
    std::map<int, int> out_deg, in_deg;
    for (const auto& [e, n] : directed) {
      EXPECT_EQ(n, 1) << e.first << "->" << e.second;
      if (directed.count({e.second, e.first})) continue;
      ++out_deg[e.first];
      ++in_deg[e.second];
      const auto a = mid(e.first), b = mid(e.second);
      bool common_face = false;
      for (std::size_t ax = 0; ax < 3; ++ax)
        common_face |= (a[ax] == b[ax]) && (a[ax] == 0.0 || a[ax] == 1.0);
      EXPECT_TRUE(common_face) << e.first << "->" << e.second;
    }
    for (const auto& [v, n] : out_deg) EXPECT_EQ(n, 1) << "out of edge " << v;
    for (const auto& [v, n] : in_deg) EXPECT_EQ(n, 1) << "into edge " << v;
    // the normal of each piece runs from the inside to the outside corner of its cut edges
    for (const auto& p : polys) {
      Vec3<double> n{};
      for (std::size_t q = 0; q < p.size(); ++q) {
        const auto a = mid(p[q]), b = mid(p[(q + 1) % p.size()]);
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
      }
      double flux = 0;
      for (const int e : p) {
        const int c1 = kEdge[static_cast<std::size_t>(e - 1)][0], c2 = kEdge[static_cast<std::size_t>(e - 1)][1];
        const int in = inside(c, c1) ? c1 : c2, out = inside(c, c1) ? c2 : c1;
        for (std::size_t ax = 0; ax < 3; ++ax)
          flux += n[ax] * (kCorner[static_cast<std::size_t>(out - 1)][ax] - kCorner[static_cast<std::size_t>(in - 1)][ax]);
      }
      EXPECT_GE(flux, -1e-12) << "piece starting at edge " << p[0];
    }
    // seen from outside the cube, each boundary segment has the inside
    // corner of its first cut edge on its right
    for (const auto& [e, cnt] : directed) {
      if (directed.count({e.second, e.first})) continue;
      const auto a = mid(e.first), b = mid(e.second);
      for (std::size_t ax = 0; ax < 3; ++ax) {
        if (!(a[ax] == b[ax] && (a[ax] == 0.0 || a[ax] == 1.0))) continue;
        Vec3<double> f{};
        f[ax] = a[ax] == 1.0 ? 1.0 : -1.0;
        const int c1 = kEdge[static_cast<std::size_t>(e.first - 1)][0], c2 = kEdge[static_cast<std::size_t>(e.first - 1)][1];
        const auto& q = kCorner[static_cast<std::size_t>((inside(c, c1) ? c1 : c2) - 1)];
        const Vec3<double> d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const Vec3<double> r{q[0] - a[0], q[1] - a[1], q[2] - a[2]};
        const double side = (d[1] * r[2] - d[2] * r[1]) * f[0] + (d[2] * r[0] - d[0] * r[2]) * f[1] +
                            (d[0] * r[1] - d[1] * r[0]) * f[2];
        EXPECT_LT(side, 0.0) << e.first << "->" << e.second;
      }
    }
  }
}

// The polygons of a vertex list (by the kinds in row 4), as integer points in
// units of half a grid step.
using Point = std::array<long, 3>;

std::vector<std::vector<Point>> polygons_of(const Matrix<float>& v, int first, int count, const std::array<int, 3>& n) {
  std::vector<std::vector<Point>> out;
  int p = first;
  while (p < first + count) {
    const int kind = static_cast<int>(v(3, static_cast<std::size_t>(p)));
    for (const auto& piece : pieces_of(kind)) {
      std::vector<Point> poly;
      for (const int q : piece) {
        Point pt{};
        for (std::size_t a = 0; a < 3; ++a)
          pt[a] = std::lround(static_cast<double>(v(a, static_cast<std::size_t>(p + q))) * 2.0 * n[a]);
        poly.push_back(pt);
      }
      out.push_back(poly);
    }
    p += kSize[static_cast<std::size_t>(kind)];
  }
  return out;
}

// Every edge of the mesh is met exactly once in each direction, except on
// the outer faces of the walked block of cubes (lo..hi in half steps).
void expect_closed_and_oriented(const std::vector<std::vector<Point>>& polys, const Point& lo, const Point& hi) {
  std::map<std::pair<Point, Point>, int> directed;
  for (const auto& p : polys)
    for (std::size_t q = 0; q < p.size(); ++q) ++directed[{p[q], p[(q + 1) % p.size()]}];
  int bad = 0;
  for (const auto& [e, k] : directed) {
    bool outer = false;
    for (std::size_t a = 0; a < 3; ++a)
      outer |= e.first[a] == e.second[a] && (e.first[a] == lo[a] || e.first[a] == hi[a]);
    if (outer) continue;
    const auto back = directed.find({e.second, e.first});
    if (k != 1 || back == directed.end() || back->second != 1) {
      if (++bad <= 4)
        ADD_FAILURE() << "edge " << ::testing::PrintToString(e.first) << " -> " << ::testing::PrintToString(e.second)
                      << " met " << k << " times, back " << (back == directed.end() ? 0 : back->second);
    }
  }
  EXPECT_EQ(bad, 0) << "of " << directed.size() << " directed edges";
}

TEST(MapsIsosurface, RandomMapsCloseAndMatchSkimageVertices) {
  for (const int seed : {3, 11, 42}) {
    const Test_Map m = read_map("iso_" + std::to_string(seed) + ".txt", true);
    const std::array<int, 3> n{m.nx, m.ny, m.nz};
    std::vector<float> levels;
    for (const double l : m.extra) levels.push_back(static_cast<float>(l));
    const tavelox::test_support::Fixture_Table ref(data_path("iso_" + std::to_string(seed) + "_vertices.tsv"));
    for (const std::string option : {"TT", "tr"}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " option " + option);
      Matrix<float> v(4, kMaps_Max_Points);
      std::vector<int> counts(3, -1);
      Calc_Isosurface(m.view(), 3, levels, option, counts, v);
      int first = 0;
      for (std::size_t l = 0; l < 3; ++l) {
        SCOPED_TRACE("level " + std::to_string(l + 1));
        ASSERT_GT(counts[l], 0);
        const auto polys = polygons_of(v, first, counts[l], n);
        // the default limits walk the cubes -1 .. n+1
        expect_closed_and_oriented(polys, {-4, -4, -4}, {2 * n[0] + 2, 2 * n[1] + 2, 2 * n[2] + 2});
        std::set<Point> mine;
        for (const auto& p : polys) mine.insert(p.begin(), p.end());
        std::set<Point> theirs;
        for (std::size_t r = 0; r < ref.size(); ++r) {
          if (std::stoi(ref.at(r, "level")) != static_cast<int>(l + 1)) continue;
          const Point pt{std::lround(std::stod(ref.at(r, "x")) * 2.0 * n[0]),
                         std::lround(std::stod(ref.at(r, "y")) * 2.0 * n[1]),
                         std::lround(std::stod(ref.at(r, "z")) * 2.0 * n[2])};
          // skimage adds a vertex at the centre of some ambiguous cubes;
          // the vertices on cube edges have one odd coordinate
          if ((pt[0] & 1) + (pt[1] & 1) + (pt[2] & 1) == 1) theirs.insert(pt);
        }
        std::vector<Point> only_mine, only_theirs;
        std::set_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(), std::back_inserter(only_mine));
        std::set_difference(theirs.begin(), theirs.end(), mine.begin(), mine.end(), std::back_inserter(only_theirs));
        EXPECT_EQ(only_mine, std::vector<Point>{});
        EXPECT_EQ(only_theirs, std::vector<Point>{});
        first += counts[l];
      }
    }
  }
}

// A ball of points above the level, away from the cell faces.
Test_Map ball(int n, float radius) {
  Test_Map m(n, n, n, 0.0f);
  const float c = static_cast<float>(n + 1) / 2.0f;
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        const float r = std::hypot(static_cast<float>(i) - c, static_cast<float>(j) - c, static_cast<float>(k) - c);
        m.at(i, j, k) = r <= radius ? 1.0f : 0.0f;
      }
  return m;
}

TEST(MapsIsosurface, SingleBlobIsASphereWithOutwardNormals) {
  for (const std::string option : {"TT", "tr"}) {
    SCOPED_TRACE(option);
    const Test_Map m = ball(11, 3.2f);
    Matrix<float> v(4, kMaps_Max_Points);
    std::vector<int> counts(1);
    const std::vector<float> level{0.5f};
    Calc_Isosurface(m.view(), 1, level, option, counts, v);
    const auto polys = polygons_of(v, 0, counts[0], {11, 11, 11});
    expect_closed_and_oriented(polys, {-4, -4, -4}, {24, 24, 24});
    std::set<Point> verts;
    std::set<std::pair<Point, Point>> edges;
    double volume = 0;
    for (const auto& p : polys) {
      for (std::size_t q = 0; q < p.size(); ++q) {
        verts.insert(p[q]);
        edges.insert(std::minmax(p[q], p[(q + 1) % p.size()]));
      }
      for (std::size_t q = 1; q + 1 < p.size(); ++q) {  // signed volume of the fan
        const auto& a = p[0];
        const auto& b = p[q];
        const auto& c = p[q + 1];
        volume += static_cast<double>(a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                                      a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
      }
    }
    EXPECT_EQ(static_cast<long>(verts.size()) - static_cast<long>(edges.size()) + static_cast<long>(polys.size()), 2);
    EXPECT_GT(volume, 0.0);
  }
}

TEST(MapsIsosurface, OnePointBlobGivesEightTrianglesInBothHalves) {
  Test_Map m(8, 8, 8, 0.0f);
  m.at(4, 5, 4) = 2.0f;
  for (const std::string option : {"TT", "tr"}) {
    SCOPED_TRACE(option);
    Matrix<float> v(4, 1000);
    std::vector<int> counts(1);
    Calc_Isosurface(m.view(), 1, std::vector<float>{1.0f}, option, counts, v);
    ASSERT_EQ(counts[0], 24);
    std::set<Point> distinct;
    for (int p = 0; p < 24; ++p) {
      EXPECT_EQ(v(3, static_cast<std::size_t>(p)), 1.0f);
      Point pt{};
      for (std::size_t a = 0; a < 3; ++a) pt[a] = std::lround(v(a, static_cast<std::size_t>(p)) * 16.0f);
      distinct.insert(pt);
    }
    // half a step from (3, 4, 3)/8 along each axis: 6, 8, 6 in sixteenths
    EXPECT_EQ(distinct, (std::set<Point>{{5, 8, 6}, {7, 8, 6}, {6, 7, 6}, {6, 9, 6}, {6, 8, 5}, {6, 8, 7}}));
  }
  // sampling steps 2: the cut edges are two steps long, their midpoints a whole step away
  Matrix<float> v(4, 1000);
  std::vector<int> counts(1);
  m = Test_Map(8, 8, 8, 0.0f);
  m.at(5, 5, 5) = 2.0f;  // a cube corner: cubes start at -1 with step 2
  Calc_Isosurface(m.view(), 1, std::vector<float>{1.0f}, "TT", counts, v, std::nullopt, Vec3<int>{2, 2, 2});
  ASSERT_EQ(counts[0], 24);
  std::set<Point> distinct;
  for (int p = 0; p < 24; ++p) {
    Point pt{};
    for (std::size_t a = 0; a < 3; ++a) pt[a] = std::lround(v(a, static_cast<std::size_t>(p)) * 8.0f);
    distinct.insert(pt);
  }
  EXPECT_EQ(distinct, (std::set<Point>{{3, 4, 4}, {5, 4, 4}, {4, 3, 4}, {4, 5, 4}, {4, 4, 3}, {4, 4, 5}}));
}

TEST(MapsIsosurface, OptionsLevelsAndCapacity) {
  Test_Map m(6, 6, 6, 0.0f);
  m.at(3, 3, 3) = 1.0f;
  m.at(4, 3, 3) = 1.0f;  // corners 1 and 2 of the cube at (3, 3, 3): one quadrilateral
  const std::vector<float> level{0.5f};
  const std::array<float, 6> one_cube{2.5f / 6, 2.5f / 6, 2.5f / 6, 2.5f / 6, 2.5f / 6, 2.5f / 6};
  struct Case {
    const char* option;
    int kind;
  };
  for (const Case& cs : {Case{"tr", 1}, Case{"Tr", 2}, Case{"TT", 2}, Case{"t", 2}, Case{"TR", 1}}) {
    SCOPED_TRACE(cs.option);
    Matrix<float> v(4, 100);
    std::vector<int> counts(1);
    // limits round to the cubes 2..4 along each axis
    Calc_Isosurface(m.view(), 1, level, cs.option, counts, v, one_cube);
    ASSERT_GT(counts[0], 0);
    int quads = 0;
    for (int p = 0; p < counts[0]; ++p) quads += v(3, static_cast<std::size_t>(p)) == 2.0f ? 1 : 0;
    if (cs.kind == 1)
      EXPECT_EQ(quads, 0);
    else
      EXPECT_EQ(quads, 16);  // the four cubes around the edge joining the two points
  }
  // corners 1 and 2 as the routine sees them
  EXPECT_EQ(Cube_Case_Index({1, 1, 0, 0, 0, 0, 0, 0}, false), 3);
  EXPECT_EQ(Cube_Case_Index({1, 1, 0, 0, 0, 0, 0, 0}, true), 252);
  EXPECT_EQ(Isosurface_Case_Table[3][0], 1);
  EXPECT_EQ(Isosurface_Case_Table[3][1], 2);
  EXPECT_EQ(Isosurface_Case_Table[252][0], 2);
  EXPECT_EQ(Cube_Case_Corners(131), (std::array<int, 8>{1, 1, 0, 0, 0, 0, 0, 1}));

  // a level outside the map, and no levels
  Matrix<float> v(4, 1000);
  std::vector<int> counts(2, 7);
  Calc_Isosurface(m.view(), 2, std::vector<float>{1.5f, -0.5f}, "TT", counts, v);
  EXPECT_EQ(counts, (std::vector<int>{0, 0}));
  Calc_Isosurface(m.view(), 0, std::vector<float>{0.5f}, "TT", counts, v);
  EXPECT_EQ(counts, (std::vector<int>{0, 0}));

  // two levels follow each other
  const Test_Map b = ball(9, 2.5f);
  std::vector<int> c1(1), c2(1), both(2);
  Matrix<float> v1(4, 20000), v2(4, 20000), vb(4, 20000);
  Calc_Isosurface(b.view(), 1, std::vector<float>{0.5f}, "TT", c1, v1);
  Calc_Isosurface(b.view(), 1, std::vector<float>{0.9f}, "TT", c2, v2);
  Calc_Isosurface(b.view(), 2, std::vector<float>{0.5f, 0.9f}, "TT", both, vb);
  EXPECT_EQ(both[0], c1[0]);
  EXPECT_EQ(both[1], c2[0]);
  for (int p = 0; p < c2[0]; ++p)
    for (std::size_t r = 0; r < 4; ++r)
      ASSERT_EQ(vb(r, static_cast<std::size_t>(c1[0] + p)), v2(r, static_cast<std::size_t>(p)));

  // a small array: whole groups only, never past its end
  Matrix<float> tiny(4, 10);
  std::vector<int> ct(1);
  Calc_Isosurface(b.view(), 1, std::vector<float>{0.5f}, "tr", ct, tiny);
  EXPECT_EQ(ct[0], 9);
}

// The map's trilinear value at fractional (x, y, z), periodic; grid index i
// (from 1) sits at (i - 1)/n.
double periodic_trilinear(const Test_Map& m, double x, double y, double z) {
  const std::array<double, 3> g{x * m.nx, y * m.ny, z * m.nz};
  const std::array<int, 3> n{m.nx, m.ny, m.nz};
  std::array<int, 3> lo{};
  std::array<double, 3> f{};
  for (std::size_t a = 0; a < 3; ++a) {
    lo[a] = static_cast<int>(std::floor(g[a]));
    f[a] = g[a] - lo[a];
  }
  auto at = [&](int i, int j, int k) {
    auto w = [](int v, int len) { return ((v % len) + len) % len; };
    const std::size_t p = static_cast<std::size_t>(w(i, n[0])) +
                          static_cast<std::size_t>(n[0]) * (static_cast<std::size_t>(w(j, n[1])) +
                                                            static_cast<std::size_t>(n[1]) * static_cast<std::size_t>(w(k, n[2])));
    return static_cast<double>(m.values[p]);
  };
  double v = 0;
  for (int c = 0; c < 8; ++c) {
    const int dx = c & 1, dy = (c >> 1) & 1, dz = (c >> 2) & 1;
    v += (dx ? f[0] : 1 - f[0]) * (dy ? f[1] : 1 - f[1]) * (dz ? f[2] : 1 - f[2]) * at(lo[0] + dx, lo[1] + dy, lo[2] + dz);
  }
  return v;
}

TEST(MapsIsosurface, LevelCrossingVerticesLieOnTheLevelAlongTheSameEdges) {
  // Random maps, three levels, both halves of the table, unit and double
  // steps: the crossing placement writes the same groups as the midpoints,
  // each vertex on the edge of its midpoint (two coordinates equal, the
  // third within half an edge), where the map's linear interpolation equals
  // the level.
  for (const int seed : {3, 11, 42}) {
    const Test_Map m = read_map("iso_" + std::to_string(seed) + ".txt", true);
    std::vector<float> levels;
    for (const double l : m.extra) levels.push_back(static_cast<float>(l));
    for (const std::string option : {"TT", "tr"}) {
      for (const int step : {1, 2}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " option " + option + " step " + std::to_string(step));
        Matrix<float> mid(4, kMaps_Max_Points), cut(4, kMaps_Max_Points);
        std::vector<int> cm(3), cc(3);
        const Vec3<int> steps{step, step, step};
        Calc_Isosurface(m.view(), 3, levels, option, cm, mid, std::nullopt, steps);
        Calc_Isosurface(m.view(), 3, levels, option, cc, cut, std::nullopt, steps,
                        Iso_Vertex_Placement::Level_Crossing);
        ASSERT_EQ(cc, cm);
        const std::array<int, 3> n{m.nx, m.ny, m.nz};
        int first = 0, bad = 0;
        for (std::size_t l = 0; l < 3; ++l) {
          ASSERT_GT(cc[l], 0);
          for (int p = first; p < first + cc[l]; ++p) {
            const auto col = static_cast<std::size_t>(p);
            ASSERT_EQ(cut(3, col), mid(3, col));
            int along = 0;
            for (std::size_t a = 0; a < 3; ++a) {
              const double d = std::fabs(static_cast<double>(cut(a, col)) - mid(a, col)) * n[a] / step;
              if (d > 1e-5) ++along;
              if (d > 0.5 + 1e-5) ++bad;
            }
            if (along > 1) ++bad;
            const double v = periodic_trilinear(m, cut(0, col), cut(1, col), cut(2, col));
            if (std::fabs(v - levels[l]) > 1e-4 * (1.0 + std::fabs(levels[l])) && step == 1 && ++bad <= 4)
              ADD_FAILURE() << "vertex " << p << " value " << v << " level " << levels[l];
          }
          first += cc[l];
        }
        EXPECT_EQ(bad, 0);
      }
    }
  }
}

TEST(MapsIsosurface, LevelCrossingOfALinearRampIsAFlatPlane) {
  // rho = grid index along x: the level 3.3 lies at x = 2.3/8 on every cut
  // edge inside the box, the midpoints at 2.5/8.
  Test_Map m(8, 6, 6);
  for (int k = 1; k <= 6; ++k)
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 8; ++i) m.at(i, j, k) = static_cast<float>(i);
  const std::array<float, 6> box{0.2f, 0.5f, 0.3f, 0.7f, 0.3f, 0.7f};
  struct Case {
    Iso_Vertex_Placement placement;
    float x;
  };
  for (const Case& cs : {Case{Iso_Vertex_Placement::Edge_Midpoint, 2.5f / 8}, Case{Iso_Vertex_Placement::Level_Crossing, 2.3f / 8}}) {
    SCOPED_TRACE(cs.placement == Iso_Vertex_Placement::Edge_Midpoint ? "midpoint" : "crossing");
    Matrix<float> v(4, 1000);
    std::vector<int> counts(1);
    Calc_Isosurface(m.view(), 1, std::vector<float>{3.3f}, "TT", counts, v, box, std::nullopt, cs.placement);
    ASSERT_GT(counts[0], 0);
    for (int p = 0; p < counts[0]; ++p) {
      const auto col = static_cast<std::size_t>(p);
      EXPECT_NEAR(v(0, col), cs.x, 1e-6);
      // y and z on grid lines: a whole number of steps
      EXPECT_NEAR(v(1, col) * 6, std::round(v(1, col) * 6), 1e-5);
      EXPECT_NEAR(v(2, col) * 6, std::round(v(2, col) * 6), 1e-5);
    }
  }
}

TEST(MapsIsosurface, LevelCrossingSphereAreaConvergesToFourPiRSquared) {
  // rho = distance from the centre (in grid steps) of a 24^3 map; the
  // level R is a sphere of area 4 pi R^2 (steps squared): the crossings
  // converge to it, the midpoints' terraced surface does not.
  constexpr int n = 24;
  Test_Map m(n, n, n);
  const double c = 12.3;
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i)
        m.at(i, j, k) = static_cast<float>(std::sqrt((i - c) * (i - c) + (j - c) * (j - c) + (k - c) * (k - c)));
  for (const double radius : {4.5, 7.0, 9.2}) {
    SCOPED_TRACE("radius " + std::to_string(radius));
    const double exact = 4.0 * M_PI * radius * radius;
    std::array<double, 2> area{};
    for (const auto placement : {Iso_Vertex_Placement::Edge_Midpoint, Iso_Vertex_Placement::Level_Crossing}) {
      Matrix<float> v(4, kMaps_Max_Points);
      std::vector<int> counts(1);
      Calc_Isosurface(m.view(), 1, std::vector<float>{static_cast<float>(radius)}, "tr", counts, v, std::nullopt,
                      std::nullopt, placement);
      ASSERT_EQ(counts[0] % 3, 0);
      double a = 0;
      for (int t = 0; t < counts[0]; t += 3) {
        std::array<Vec3<double>, 3> q{};
        for (int r = 0; r < 3; ++r)
          for (std::size_t ax = 0; ax < 3; ++ax) q[static_cast<std::size_t>(r)][ax] = v(ax, static_cast<std::size_t>(t + r)) * n;
        const Vec3<double> u{q[1][0] - q[0][0], q[1][1] - q[0][1], q[1][2] - q[0][2]};
        const Vec3<double> w{q[2][0] - q[0][0], q[2][1] - q[0][1], q[2][2] - q[0][2]};
        a += 0.5 * std::hypot(u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]);
      }
      area[placement == Iso_Vertex_Placement::Level_Crossing ? 1 : 0] = a;
    }
    // The inscribed polyhedron's shortfall falls as 1/R^2 (2 % at R = 4.5
    // steps, 0.5 % at 9.2); the terraces stay 5 % or more above.
    EXPECT_LT(area[1], exact);
    EXPECT_NEAR(area[1], exact, 0.4 / (radius * radius) * exact);
    EXPECT_GT(area[0], 1.05 * exact);
  }
}

TEST(MapsIsosurface, CubeEdgeRoutines) {
  EXPECT_EQ(Cube_Edge_Midpoint(1), (Vec3<float>{0.5f, 0.0f, 0.0f}));
  EXPECT_EQ(Cube_Edge_Midpoint(12), (Vec3<float>{1.0f, 1.0f, 0.5f}));
  EXPECT_EQ(Cube_Edge_Midpoint(0), (Vec3<float>{}));
  EXPECT_EQ(Cube_Edge_Midpoint(13), (Vec3<float>{}));
  std::array<float, 8> vals{0, 0, 0, 0, 0, 0, 0, 0};
  vals[0] = 1.0f;  // corner 1 high, corner 2 low: the crossing of edge 1 at level 0.25 is 3/4 of the way
  EXPECT_FLOAT_EQ(Cube_Edge_Level_Point(1, 0.25f, vals)[0], 0.75f);
  vals[0] = 0.0f;
  vals[1] = 1.0f;
  EXPECT_FLOAT_EQ(Cube_Edge_Level_Point(1, 0.25f, vals)[0], 0.25f);
  vals[1] = 0.000001f;
  EXPECT_FLOAT_EQ(Cube_Edge_Level_Point(1, 0.25f, vals)[0], 0.5f);
  EXPECT_EQ(Cube_Edge_Level_Point(99, 0.25f, vals), (Vec3<float>{}));
}

}  // namespace test_maps_isosurface
