// The isosurface scene: the level in units of sigma, the surface against
// marching cubes on the same map, the drag rotation, the linked-atoms file
// with bad indices, the polygons drawn from a table that ends inside a
// group, the closed surface they draw of a sphere, and the depth shades.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "densmap/window/densmap_window_draw.h"
#include "test_densmap_window_support.h"

namespace {

using namespace densmap::window;
using namespace densmap_window_test;

class IsosurfaceScene : public Window_Folder_Test {};

float polygon_area(const std::vector<Iso_Vertex_Type>& v, int first, int corners) {
  // Fan of triangles in 3-D (x, y, depth).
  float area = 0;
  auto p = [&](int k) {
    const auto& e = v[static_cast<std::size_t>(first + k)];
    return tavelox::Vec3<float>{e.x, e.y, e.depth};
  };
  for (int k = 1; k + 1 < corners; ++k) {
    const auto a = p(0), b = p(k), c = p(k + 1);
    const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const float wx = c[0] - a[0], wy = c[1] - a[1], wz = c[2] - a[2];
    const float cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
    area += 0.5f * std::sqrt(cx * cx + cy * cy + cz * cz);
  }
  return area;
}

TEST_F(IsosurfaceScene, SurfaceAgreesWithMarchingCubes) {
  const auto& blob = reference().at("blob").values;
  set_map(std::vector<float>(blob.begin(), blob.end()), 32, 32, 32, {10, 12, 8}, {90, 90, 90});
  auto& m = Density_Map_Data();
  tavelox::maps::Calc_Rho_Statistics({std::span<const float>(m.Density), 32, 32, 32}, m.Map_Max, m.Map_Min,
                                     m.Map_Mean, m.Map_Sigma);
  Compute_Isosurface(nullptr);
  const auto& d = Map_Display_State();
  ASSERT_GT(d.Iso_Vertex_Count, 0);
  // Triangles and area of the drawn polygons (codes of Calc_Isosurface).
  std::vector<Scene_Polygon> polys;
  Scene_Polygons(polys);
  double area = 0;
  int triangles = 0, i = 0;
  static constexpr std::array<int, 7> used = {0, 3, 4, 7, 10, 4, 7};
  while (i < d.Iso_Vertex_Count) {
    const int code = static_cast<int>(std::lround(d.Iso_Vertices[static_cast<std::size_t>(i)].code));
    ASSERT_GE(code, 1);
    ASSERT_LE(code, 6);
    const std::vector<std::pair<int, int>> parts =
        code == 1 ? std::vector<std::pair<int, int>>{{0, 3}}
        : code == 2 ? std::vector<std::pair<int, int>>{{0, 4}}
        : code == 3 ? std::vector<std::pair<int, int>>{{0, 3}, {3, 4}}
        : code == 4 ? std::vector<std::pair<int, int>>{{0, 3}, {3, 3}, {6, 4}}
        : code == 5 ? std::vector<std::pair<int, int>>{{0, 4}}
                    : std::vector<std::pair<int, int>>{{0, 3}, {3, 4}};
    for (const auto& [first, n] : parts) {
      area += polygon_area(d.Iso_Vertices, i + first, n);
      triangles += n - 2;
    }
    i += used[static_cast<std::size_t>(code)];
  }
  const auto& h = reference().at("marching_cubes").heading;  // level L triangles T area A
  const double level = std::stod(h.at(2)), ref_triangles = std::stod(h.at(4)), ref_area = std::stod(h.at(6));
  EXPECT_NEAR(d.Iso_Sigma_Level * m.Map_Sigma + m.Map_Mean, level, 1e-4);
  RecordProperty("triangles", triangles);
  RecordProperty("area", std::to_string(area));
  EXPECT_NEAR(triangles, ref_triangles, 0.02 * ref_triangles);
  // The vertices sit where the density crosses the level, as in marching
  // cubes; only the split of non-planar quadrilaterals differs.
  EXPECT_NEAR(area, ref_area, 0.005 * ref_area);
}

TEST_F(IsosurfaceScene, DrawnPolygonsCloseTheSurfaceOfASphere) {
  // A Gaussian blob exp(-r^2 / (2 sigma^2)), sigma 1.2 A, in a 10 A cubic
  // cell on a 40^3 grid; its level-0.5 surface is the sphere of radius
  // sigma sqrt(2 ln 2) = 1.4129 A, area 4 pi r^2 = 25.086 A^2.
  constexpr int n = 40;
  constexpr double sigma = 1.2;
  std::vector<float> rho(static_cast<std::size_t>(n * n * n));
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const double dx = 10.0 * i / n - 5.0, dy = 10.0 * j / n - 5.0, dz = 10.0 * k / n - 5.0;
        rho[static_cast<std::size_t>(i + n * (j + n * k))] =
            static_cast<float>(std::exp(-(dx * dx + dy * dy + dz * dz) / (2.0 * sigma * sigma)));
      }
  set_map(rho, n, n, n, {10, 10, 10}, {90, 90, 90});
  auto& m = Density_Map_Data();
  m.Map_Mean = 0.0f;
  m.Map_Sigma = 1.0f;
  auto& d = Map_Display_State();
  d.Iso_Sigma_Level = 0.5f;
  Compute_Isosurface(nullptr);
  ASSERT_GT(d.Iso_Vertex_Count, 0);
  // A turn by no round angle, so that no two surface points share a
  // projection the way mirror images about the centre would.
  Drag_Scene((d.Plot_Xmax - d.Plot_Xmin) / 7.3f, (d.Plot_Ymax - d.Plot_Ymin) / 11.7f, 1);
  // Neighbouring cubes compute their common vertex each on its own: one
  // point per cluster of vertices closer than 1e-4 A.
  const int count = d.Iso_Vertex_Count;
  auto point = [&](int e) {
    const auto& v = d.Iso_Vertices[static_cast<std::size_t>(e)];
    return std::array<double, 3>{v.x, v.y, v.depth};
  };
  std::vector<int> order(static_cast<std::size_t>(count)), point_of(static_cast<std::size_t>(count), -1);
  for (int e = 0; e < count; ++e) order[static_cast<std::size_t>(e)] = e;
  std::sort(order.begin(), order.end(), [&](int a, int b) { return point(a)[0] < point(b)[0]; });
  for (std::size_t s = 0; s < order.size(); ++s) {
    const auto p = point(order[s]);
    int& id = point_of[static_cast<std::size_t>(order[s])];
    for (std::size_t t = s; t-- > 0 && p[0] - point(order[t])[0] < 1e-4;) {
      const auto q = point(order[t]);
      if (std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) < 1e-4) id = point_of[static_cast<std::size_t>(order[t])];
    }
    if (id < 0) id = order[s];
  }
  // The drawn corners are copies of the vertices' (x, y): back to the points.
  std::map<std::pair<float, float>, int> by_xy;
  for (int e = 0; e < count; ++e) {
    const auto& v = d.Iso_Vertices[static_cast<std::size_t>(e)];
    const auto [it, added] = by_xy.emplace(std::pair{v.x, v.y}, point_of[static_cast<std::size_t>(e)]);
    ASSERT_TRUE(added || it->second == point_of[static_cast<std::size_t>(e)]) << "two points drawn at one place";
  }
  std::vector<Scene_Polygon> polys;
  Scene_Polygons(polys);
  std::map<std::pair<int, int>, int> edge_uses;
  double area = 0;
  for (const Scene_Polygon& p : polys) {
    if (p.corners < 3) continue;  // a line fills nothing
    std::array<int, 4> ids{};
    for (int c = 0; c < p.corners; ++c)
      ids[static_cast<std::size_t>(c)] =
          by_xy.at({p.xy[static_cast<std::size_t>(2 * c)], p.xy[static_cast<std::size_t>(2 * c + 1)]});
    for (int c = 0; c < p.corners; ++c) {
      const int a = ids[static_cast<std::size_t>(c)], b = ids[static_cast<std::size_t>((c + 1) % p.corners)];
      ++edge_uses[{std::min(a, b), std::max(a, b)}];
    }
    // Fan of triangles in 3-D.
    const auto o = point(ids[0]);
    for (int c = 1; c + 1 < p.corners; ++c) {
      const auto b = point(ids[static_cast<std::size_t>(c)]), e = point(ids[static_cast<std::size_t>(c + 1)]);
      const std::array<double, 3> u{b[0] - o[0], b[1] - o[1], b[2] - o[2]}, w{e[0] - o[0], e[1] - o[1], e[2] - o[2]};
      area += 0.5 * std::hypot(u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]);
    }
  }
  // A closed surface: every edge drawn is the side of exactly two polygons.
  int open_edges = 0;
  for (const auto& [edge, uses] : edge_uses) open_edges += uses != 2;
  EXPECT_EQ(open_edges, 0);
  const double r = sigma * std::sqrt(2.0 * std::log(2.0));
  EXPECT_NEAR(area, 4.0 * std::numbers::pi * r * r, 0.02 * 4.0 * std::numbers::pi * r * r);
}

TEST_F(IsosurfaceScene, LevelIsMeanPlusSigmaTimesTheSetting) {
  // Mean 0, sigma 2, 1.5 sigma: the surface of density 3.0.
  const auto& blob = reference().at("blob").values;
  set_map(std::vector<float>(blob.begin(), blob.end()), 32, 32, 32, {10, 12, 8}, {90, 90, 90});
  auto& m = Density_Map_Data();
  m.Map_Mean = 0.0f;
  m.Map_Sigma = 2.0f;
  Compute_Isosurface(nullptr);
  std::array<int, 1> counts{};
  tavelox::Matrix<float> table(4, kMaxIsoVertices);
  const std::array<float, 1> level{3.0f};
  tavelox::maps::Calc_Isosurface({std::span<const float>(m.Density), 32, 32, 32}, 1, level, "TT", counts, table,
                                 std::nullopt, std::nullopt, tavelox::maps::Iso_Vertex_Placement::Level_Crossing);
  EXPECT_EQ(Map_Display_State().Iso_Vertex_Count, counts[0]);
  EXPECT_GT(counts[0], 0);
  // A level above the maximum: an empty scene.
  m.Map_Sigma = 1000.0f;
  Compute_Isosurface(nullptr);
  EXPECT_EQ(Map_Display_State().Iso_Vertex_Count, 0);
}

TEST_F(IsosurfaceScene, DragRotatesVerticesAndAccumulatesTheRotation) {
  const auto& blob = reference().at("blob").values;
  set_map(std::vector<float>(blob.begin(), blob.end()), 32, 32, 32, {10, 12, 8}, {90, 90, 90});
  auto& m = Density_Map_Data();
  tavelox::maps::Calc_Rho_Statistics({std::span<const float>(m.Density), 32, 32, 32}, m.Map_Max, m.Map_Min,
                                     m.Map_Mean, m.Map_Sigma);
  Compute_Isosurface(nullptr);
  auto& d = Map_Display_State();
  const std::vector<Iso_Vertex_Type> before(d.Iso_Vertices.begin(), d.Iso_Vertices.begin() + d.Iso_Vertex_Count);
  // Window width w: a drag of w/45 turns by one degree about y.
  const float wx = d.Plot_Xmax - d.Plot_Xmin;
  for (int step = 0; step < 30; ++step) Drag_Scene(wx / 15.0f, 0.0f, 1);  // 30 x 3 degrees = 90
  for (std::size_t i = 0; i < before.size(); i += 97) {
    const auto& b = before[i];
    const auto& a = d.Iso_Vertices[i];
    // About y by -90: (x, y, z) -> (c x - s z, y, s x + c z) with A = 90.
    EXPECT_NEAR(a.x, -b.depth, 1e-3);
    EXPECT_NEAR(a.y, b.y, 1e-3);
    EXPECT_NEAR(a.depth, b.x, 1e-3);
  }
  // The rows are the images of the axes: a -> c, c -> -a.
  EXPECT_NEAR(d.Scene_Rotation[0][2], 1.0f, 1e-4);
  EXPECT_NEAR(d.Scene_Rotation[2][0], -1.0f, 1e-4);
  // Applying the accumulated rotation to the unrotated surface gives the dragged scene.
  const std::vector<Iso_Vertex_Type> rotated(d.Iso_Vertices.begin(), d.Iso_Vertices.begin() + d.Iso_Vertex_Count);
  std::copy(before.begin(), before.end(), d.Iso_Vertices.begin());
  Rotate_Scene();
  for (std::size_t i = 0; i < before.size(); i += 211) {
    EXPECT_NEAR(d.Iso_Vertices[i].x, rotated[i].x, 1e-3);
    EXPECT_NEAR(d.Iso_Vertices[i].y, rotated[i].y, 1e-3);
    EXPECT_NEAR(d.Iso_Vertices[i].depth, rotated[i].depth, 1e-3);
  }
}

TEST_F(IsosurfaceScene, PolygonsUseOnlyStoredVertices) {
  auto& d = Map_Display_State();
  d.Iso_Vertices.assign(kMaxIsoVertices, Iso_Vertex_Type{});
  // A triangle (code 1), then a code-4 group of which only 5 of 10 entries are stored.
  for (int i = 0; i < 3; ++i) d.Iso_Vertices[static_cast<std::size_t>(i)] = {float(i), 0, 0, 1};
  for (int i = 3; i < 13; ++i) d.Iso_Vertices[static_cast<std::size_t>(i)] = {float(i), 1, 1, 4};
  d.Iso_Vertex_Count = 8;
  std::vector<Scene_Polygon> polys;
  Scene_Polygons(polys);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].corners, 3);
  // A code 2.6 is read as 3 (a triangle and a quadrilateral); unknown codes are skipped alone.
  for (int i = 0; i < 7; ++i) d.Iso_Vertices[static_cast<std::size_t>(i)] = {float(i), 0, float(i), 2.6f};
  d.Iso_Vertices[7] = {0, 0, 0, 9};
  for (int i = 8; i < 12; ++i) d.Iso_Vertices[static_cast<std::size_t>(i)] = {float(i), 2, 0, 2};
  d.Iso_Vertex_Count = 12;
  Scene_Polygons(polys);
  ASSERT_EQ(polys.size(), 3u);
  EXPECT_EQ(polys[0].corners, 3);
  EXPECT_EQ(polys[1].corners, 4);
  EXPECT_EQ(polys[2].corners, 4);
  EXPECT_EQ(polys[2].xy[0], 8.0f);
}

TEST_F(IsosurfaceScene, DepthShadesRunFromBackToFront) {
  struct Case {
    float d;
    int index;
  };
  for (const Case& c : {Case{0.0f, 95}, Case{10.0f, 83}, Case{5.0f, 89}, Case{-3.0f, 95}, Case{13.0f, 83}}) {
    SCOPED_TRACE(c.d);
    EXPECT_EQ(Depth_Colour_Index(c.d, 0.0f, 10.0f), c.index);
  }
  EXPECT_EQ(Depth_Colour_Index(1.0f, 1.0f, 1.0f), 89);
  // A 13-step grey ramp, darker in front.
  for (int e = kFirstDepthShade; e < kLastDepthShade; ++e) EXPECT_LT(Depth_Shade_Colour(e), Depth_Shade_Colour(e + 1));
  EXPECT_EQ(Depth_Shade_Colour(kFirstDepthShade) & 0xFF, (Depth_Shade_Colour(kFirstDepthShade) >> 8) & 0xFF);
}

TEST_F(IsosurfaceScene, LinkedAtomsFileChecksEveryIndex) {
  set_map(std::vector<float>(8, 1.0f), 2, 2, 2, {10, 10, 10}, {90, 90, 90});
  auto& m = Density_Map_Data();
  tavelox::symmetry::Set_SpaceGroup("P -1", m.Space_Group);
  tavelox::atoms::Allocate_Atom_List(2, m.Atoms);
  m.Atoms.Atom[0].X = {0.1f, 0.2f, 0.3f};
  m.Atoms.Atom[1].X = {0.4f, 0.5f, 0.6f};
  Program_State().Job_Code = "links";
  write_text("links.enl",
             "! atoms and links\n"
             "1 1 1 2\n"
             "2 2 13 1 1 1 1 1 1 1 1 1 1 1 1 1\n"  // 13 links: 10 kept; operator 2 is the inversion
             "3 1 0\n"                             // no atom 3
             "1 7 0\n"                             // no operator 7
             "1 1 2 2 99\n");                      // link 99 is no entry
  Read_Neighbour_File();
  const auto& nb = Neighbour_Data();
  ASSERT_TRUE(Map_Display_State().Neighbours_Loaded);
  ASSERT_EQ(Map_Display_State().Neighbour_Count, 5);
  EXPECT_EQ(nb.Entries[0][0], 1);
  EXPECT_EQ(nb.Entries[0][1], 1);
  EXPECT_EQ(nb.Entries[1][1], 10);
  EXPECT_NEAR(nb.Frac[1][0], -0.4f, 1e-6);
  EXPECT_EQ(nb.Entries[2][0], 0);
  EXPECT_EQ(nb.Entries[3][0], 0);
  EXPECT_EQ(nb.Entries[4][1], 1);
  EXPECT_EQ(nb.Entries[4][2], 2);
}

TEST_F(IsosurfaceScene, SettingsLiveUnderHome) {
  const char* old = std::getenv("HOME");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(Settings_File_Path(), "/home/someone/.zts/gdensmap.set");
  ::setenv("HOME", saved.c_str(), 1);
}

}  // namespace

namespace {

using namespace densmap::window;
using namespace densmap_window_test;

class IsosurfaceDialogs : public Window_Folder_Test {};

TEST_F(IsosurfaceDialogs, LimitsBoxAndLevelChanges) {
  const auto& blob = reference().at("blob").values;
  set_map(std::vector<float>(blob.begin(), blob.end()), 32, 32, 32, {6, 12, 8}, {90, 90, 90});
  auto& m = Density_Map_Data();
  tavelox::maps::Calc_Rho_Statistics({std::span<const float>(m.Density), 32, 32, 32}, m.Map_Max, m.Map_Min,
                                     m.Map_Mean, m.Map_Sigma);
  // Centre (0.5, 0.5, 0.5), R = 3 angstrom, a = 6: x from 0.25 to 0.75.
  const auto box = Apply_Iso_Limits({0.5f, 0.5f, 0.5f}, 3.0f);
  EXPECT_NEAR(box[0], 0.25f, 1e-6);
  EXPECT_NEAR(box[1], 0.75f, 1e-6);
  EXPECT_NEAR(box[2], 0.375f, 1e-6);
  EXPECT_NEAR(box[5], 0.6875f, 1e-6);
  auto& d = Map_Display_State();
  EXPECT_TRUE(d.Iso_Limits_Set);
  ASSERT_GT(d.Iso_Vertex_Count, 0);
  // Every vertex inside the box, up to the cubes of the grid around its edges
  // that the triangulation takes (Cartesian about the scene centre: back to fractions).
  for (int i = 0; i < d.Iso_Vertex_Count; i += 7) {
    const auto& v = d.Iso_Vertices[static_cast<std::size_t>(i)];
    const auto f = Cart_To_Frac({v.x + d.Scene_Centre[0], v.y + d.Scene_Centre[1], v.depth + d.Scene_Centre[2]});
    for (int a = 0; a < 3; ++a) {
      EXPECT_GE(f[a], box[static_cast<std::size_t>(2 * a)] - 2.0f / 32 - 1e-3f);
      EXPECT_LE(f[a], box[static_cast<std::size_t>(2 * a + 1)] + 2.0f / 32 + 1e-3f);
    }
  }
  const int inside = d.Iso_Vertex_Count;
  const std::array<float, 4> window{d.Plot_Xmin, d.Plot_Xmax, d.Plot_Ymin, d.Plot_Ymax};
  // The same level changes nothing; a new level covers the whole cell and keeps the box's window.
  EXPECT_FALSE(Apply_Iso_Level(1.5f));
  EXPECT_TRUE(Apply_Iso_Level(1.0f));
  EXPECT_GT(d.Iso_Vertex_Count, inside);
  EXPECT_EQ((std::array<float, 4>{d.Plot_Xmin, d.Plot_Xmax, d.Plot_Ymin, d.Plot_Ymax}), window);
}

}  // namespace

namespace {

using namespace densmap::window;
using namespace densmap_window_test;

class WindowSettings : public Window_Folder_Test {};

TEST_F(WindowSettings, WrittenSettingsReadBackAndMissingOnesKeepTheDefaults) {
  const char* old = std::getenv("HOME");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("HOME", dir_.c_str(), 1);
  // No file: set 1 in the palette, solid lines of width 1.
  Read_Settings();
  EXPECT_EQ(Map_Display_State().Level_Colour_Set, 1);
  EXPECT_EQ(Display_Palette().entry(197), static_cast<platform::gfx::Colour>(Level_Set_Colour(1, 1)));
  struct Case {
    int set;
  };
  for (const Case& c : {Case{1}, Case{2}, Case{3}}) {
    SCOPED_TRACE(c.set);
    Reset_Densmap_Window();
    auto& d = Map_Display_State();
    d.Background_Colour = 0x102030;
    d.Foreground_Colour = 0xFFFFFF;
    d.Level_Colour_Set = c.set;
    for (int i = 0; i < kMaxLevels; ++i) {
      d.Level_Styles[static_cast<std::size_t>(i)].Line_Type = i % 3;
      d.Level_Styles[static_cast<std::size_t>(i)].Line_Width = 1 + i % 5;
      d.User_Red[static_cast<std::size_t>(i)] = 255;
      d.User_Green[static_cast<std::size_t>(i)] = 10 * i;
      d.User_Blue[static_cast<std::size_t>(i)] = 255 - i;
    }
    Program_State().Browser = "firefox --new-window";
    ASSERT_TRUE(Write_Settings());
    EXPECT_TRUE(fs::exists(dir_ / ".zts" / "gdensmap.set"));
    const auto written = d;
    Reset_Densmap_Window();
    Read_Settings();
    const auto& r = Map_Display_State();
    EXPECT_EQ(r.Background_Colour, written.Background_Colour);
    EXPECT_EQ(r.Foreground_Colour, 0xFFFFFF);
    EXPECT_EQ(r.Level_Colour_Set, c.set);
    for (int i = 0; i < kMaxLevels; ++i) {
      EXPECT_EQ(r.Level_Styles[static_cast<std::size_t>(i)].Line_Type, i % 3);
      EXPECT_EQ(r.Level_Styles[static_cast<std::size_t>(i)].Line_Width, 1 + i % 5);
    }
    if (c.set == 3) {
      EXPECT_EQ(r.User_Green, written.User_Green);
    }
    EXPECT_EQ(Program_State().Browser, "firefox --new-window");
    const int expect197 = c.set == 3 ? 255 + 256 * 0 + 65536 * 255 : Level_Set_Colour(c.set, 1);
    EXPECT_EQ(Display_Palette().entry(197), static_cast<platform::gfx::Colour>(expect197));
    EXPECT_EQ(Display_Palette().entry(0), 0x102030u);
  }
  // A level-set line with two numbers leaves the set as it was.
  write_text(dir_ / ".zts" / "gdensmap.set", "!--\n 0 16777215\n!--\n 2 5\n");
  Reset_Densmap_Window();
  Read_Settings();
  EXPECT_EQ(Map_Display_State().Level_Colour_Set, 1);
  ::setenv("HOME", saved.c_str(), 1);
}

}  // namespace
