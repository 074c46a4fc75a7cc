// The display grid, the sections and the levels: the grid over a box, a
// layer of a hexagonal cell on the Cartesian plot grid and a general plane
// against scipy's periodic linear interpolation; layer sums over ranges; the
// level rule; the read-out.
#include <cmath>

#include "densmap/window/densmap_window_dialogs.h"
#include "densmap/window/densmap_window_draw.h"
#include "test_densmap_window_support.h"

namespace {

using namespace densmap::window;
using namespace densmap_window_test;

constexpr int kNx = 24, kNy = 20, kNz = 16;

class DisplaySections : public Window_Folder_Test {};

TEST_F(DisplaySections, WholeCellGridRepeatsTheFirstLayerAndKeepsTheMapRange) {
  set_map(reference_density(), kNx, kNy, kNz, {6, 7, 8}, {90, 90, 90});
  const auto& m = Density_Map_Data();
  for (int k = 1; k <= kNz + 1; ++k)
    for (int j = 1; j <= kNy + 1; ++j) {
      EXPECT_EQ(m.extended(kNx + 1, j, k), m.extended(1, j, k));
      EXPECT_EQ(m.extended(3, j, k), m.density(3, j > kNy ? 1 : j, k > kNz ? 1 : k));
    }
  const auto [lo, hi] = std::minmax_element(m.Density.begin(), m.Density.end());
  EXPECT_EQ(m.Map_Min, *lo);
  EXPECT_EQ(m.Map_Max, *hi);
  EXPECT_EQ(Map_Display_State().Oblique, (std::array<int, 3>{0, 0, 0}));
}

TEST_F(DisplaySections, BoxGridEqualsPeriodicLinearInterpolation) {
  set_map(reference_density(), kNx, kNy, kNz, {6, 7, 8}, {90, 90, 90});
  auto& m = Density_Map_Data();
  m.Map_Limits = {0.25f, 0.75f, -0.1f, 0.9f, 0.3f, 1.3f};
  m.Map_Steps = {0.5f / kNx, 1.0f / kNy, 1.0f / kNz};
  Build_Display_Grid();
  const auto& ref = reference().at("display_grid").values;
  ASSERT_EQ(ref.size(), m.Extended_Map.size());
  for (std::size_t i = 0; i < ref.size(); ++i) ASSERT_NEAR(m.Extended_Map[i], ref[i], 1e-5) << "point " << i;
}

TEST_F(DisplaySections, ObliqueFlagsFollowTheirOwnAngle) {
  struct Case {
    tavelox::Vec3<float> angles;
    std::array<int, 3> flags;
  };
  for (const Case& c : {Case{{90, 105, 90}, {0, 0, 1}}, Case{{90, 90, 120}, {1, 0, 0}}, Case{{80, 90, 90}, {0, 1, 0}},
                        Case{{90, 90, 90}, {0, 0, 0}}}) {
    SCOPED_TRACE(::testing::Message() << c.angles[0] << " " << c.angles[1] << " " << c.angles[2]);
    Reset_Display_State();
    set_map(reference_density(), kNx, kNy, kNz, {6, 7, 8}, c.angles);
    EXPECT_EQ(Map_Display_State().Oblique, c.flags);
  }
}

TEST_F(DisplaySections, HexagonalLayerIsResampledOnTheCartesianGrid) {
  set_map(reference_density(), kNx, kNy, kNz, {6, 6, 5}, {90, 90, 120});
  auto& d = Map_Display_State();
  d.View_Axis = 1;
  d.Layer_Z = 4;
  Build_Map_Section();
  const auto& s = Section_Data();
  ASSERT_EQ(s.Section_Size, (std::array<int, 2>{2 * kNx + 1, 2 * kNy + 1}));
  const auto& ref = reference().at("oblique_layer").values;
  ASSERT_EQ(ref.size(), s.Section.size());
  for (std::size_t i = 0; i < ref.size(); ++i) ASSERT_NEAR(s.Section[i], ref[i], 1e-5) << "point " << i;
  // The window spans the parallelogram of a = b = 6 at 120 degrees: 9 by 6 cos 30 angstrom.
  EXPECT_NEAR(d.Plot_Xmax - d.Plot_Xmin, 6.0 * std::sin(120.0 * M_PI / 180.0), 1e-4);
  EXPECT_NEAR(d.Plot_Ymax - d.Plot_Ymin, 9.0, 1e-4);
}

TEST_F(DisplaySections, PlaneSectionEqualsPeriodicLinearInterpolation) {
  set_map(reference_density(), kNx, kNy, kNz, {7, 8, 6}, {90, 105, 90});
  auto& d = Map_Display_State();
  d.Plane_Mode = true;
  d.Rot_Angle_1 = 30.0f;
  d.Rot_Angle_2 = 50.0f;
  d.Plane_U_Min = -4, d.Plane_U_Max = 4, d.Plane_V_Min = -3, d.Plane_V_Max = 5;
  d.Plane_Offset = 1.2f;
  Build_Map_Section();
  const auto& s = Section_Data();
  const auto& ref = reference().at("plane").values;
  ASSERT_EQ(ref.size(), s.Section.size());
  for (std::size_t i = 0; i < ref.size(); ++i) ASSERT_NEAR(s.Section[i], ref[i], 1e-5) << "point " << i;
  // The read-out at a grid point of the plane is the section's value there.
  EXPECT_NEAR(Section_Value_At(-4.0f + 10 * 8.0f / 49, -3.0f + 7 * 8.0f / 49), s.at(11, 8), 1e-5);
}

TEST_F(DisplaySections, LayerSumsTakeTheLayersOfEachRange) {
  // View axis 2: w runs along a (24 steps). 0.8..1.3 -> layers 19..24; -0.5..0.25 -> 1..6.
  set_map(reference_density(), kNx, kNy, kNz, {6, 7, 8}, {90, 90, 90});
  auto& d = Map_Display_State();
  d.View_Axis = 2;
  d.Layer_Sum_Mode = true;
  d.Layer_Range_Count = 2;
  d.Layer_Range_From = {0.8f, -0.5f};
  d.Layer_Range_To = {1.3f, 0.25f};
  Build_Map_Section();
  const auto& m = Density_Map_Data();
  const auto& s = Section_Data();
  ASSERT_EQ(s.Section_Size, (std::array<int, 2>{kNy + 1, kNz + 1}));
  float lo = 1e30f, hi = -1e30f;
  for (int j = 1; j <= kNz + 1; ++j)
    for (int i = 1; i <= kNy + 1; ++i) {
      float sum = 0;
      for (int k = 19; k <= 24; ++k) sum += m.extended(k, i, j);
      for (int k = 1; k <= 6; ++k) sum += m.extended(k, i, j);
      ASSERT_NEAR(s.at(i, j), sum, 1e-4) << i << " " << j;
      lo = std::min(lo, s.at(i, j)), hi = std::max(hi, s.at(i, j));
    }
  // Levels from the summed section's own range.
  EXPECT_NEAR(s.Level_Values[0], lo + (hi - lo) / 21, 1e-4);
  EXPECT_NEAR(s.Level_Values[19], lo + 20 * (hi - lo) / 21, 1e-4);
}

TEST_F(DisplaySections, LayerSumsCountFromTheLimitsFirstLayer) {
  // z limits 0.3 .. 1.3 in 16 steps: layer k lies at z = 0.3 + (k - 1) / 16,
  // so the range 0.55 .. 0.8 takes the layers 4 .. 8, as 0.25 .. 0.5 does
  // over the whole cell.
  set_map(reference_density(), kNx, kNy, kNz, {6, 7, 8}, {90, 90, 90});
  Apply_Map_Limits({0, 1, 0, 1, 0.3f, 1.3f});
  auto& d = Map_Display_State();
  d.View_Axis = 1;
  d.Layer_Sum_Mode = true;
  d.Layer_Range_Count = 1;
  d.Layer_Range_From = {0.55f, 0.0f};
  d.Layer_Range_To = {0.8f, 0.0f};
  Build_Map_Section();
  const auto& m = Density_Map_Data();
  for (const auto& [i, j] : {std::pair{1, 1}, std::pair{5, 7}, std::pair{kNx + 1, kNy + 1}}) {
    float sum = 0;
    for (int k = 4; k <= 8; ++k) sum += m.extended(i, j, k);
    EXPECT_NEAR(Section_Data().at(i, j), sum, 1e-4) << i << " " << j;
  }
}

TEST_F(DisplaySections, PositiveSumsLeaveNegativeValuesOut) {
  set_map(reference_density(), kNx, kNy, kNz, {6, 7, 8}, {90, 90, 90});
  auto& d = Map_Display_State();
  d.Layer_Sum_Mode = true;
  d.Sum_All = false;
  d.Sum_Positive = true;
  d.Layer_Range_From = {0.0f, 0.0f};
  d.Layer_Range_To = {1.0f, 0.0f};  // 16 layers, not 17
  Build_Map_Section();
  const auto& m = Density_Map_Data();
  float sum = 0;
  for (int k = 1; k <= kNz; ++k) sum += std::max(0.0f, m.extended(5, 7, k));
  EXPECT_NEAR(Section_Data().at(5, 7), sum, 1e-4);
}

TEST_F(DisplaySections, LevelsSplitTheRangeIntoCountPlusOneParts) {
  set_map(reference_density(), kNx, kNy, kNz, {6, 7, 8}, {90, 90, 90});
  auto& d = Map_Display_State();
  auto& m = Density_Map_Data();
  struct Case {
    int count;
    bool user, sigma;
    float lo, hi;
  };
  const auto [mn, mx] = std::minmax_element(m.Density.begin(), m.Density.end());
  for (const Case& c : {Case{1, false, false, *mn, *mx}, Case{20, false, false, *mn, *mx}, Case{4, true, false, -1, 2},
                        Case{3, true, true, -0.5f, 1.5f}}) {
    SCOPED_TRACE(c.count);
    d.Level_Count = c.count;
    d.User_Level_Range = c.user;
    d.Sigma_Levels = c.sigma;
    d.Density_Level_Min = -1, d.Density_Level_Max = 2;
    d.Sigma_Level_Min = -0.5f, d.Sigma_Level_Max = 1.5f;
    Build_Map_Section();
    for (int i = 1; i <= c.count; ++i)
      EXPECT_NEAR(Section_Data().Level_Values[static_cast<std::size_t>(i - 1)],
                  c.lo + static_cast<float>(i) * (c.hi - c.lo) / static_cast<float>(c.count + 1), 1e-5);
  }
}

TEST_F(DisplaySections, EachAxisTakesItsLayerOfTheGrid) {
  set_map(reference_density(), kNx, kNy, kNz, {6, 7, 8}, {90, 90, 90});
  auto& d = Map_Display_State();
  const auto& m = Density_Map_Data();
  d.Layer_X = 5, d.Layer_Y = 7, d.Layer_Z = 3;
  for (int axis = 1; axis <= 3; ++axis) {
    SCOPED_TRACE(axis);
    d.View_Axis = axis;
    Build_Map_Section();
    const auto& s = Section_Data();
    const float expect = axis == 1 ? m.extended(2, 4, 3) : axis == 2 ? m.extended(5, 2, 4) : m.extended(4, 7, 2);
    EXPECT_EQ(s.at(2, 4), expect);
    // The read-out at the point's own coordinates.
    EXPECT_NEAR(Section_Value_At(d.Sect_Umin + d.Sect_Ustep, d.Sect_Vmin + 3 * d.Sect_Vstep), expect, 1e-5);
  }
}

}  // namespace

namespace {

using namespace densmap::window;
using namespace densmap_window_test;

class SectionDialogs : public Window_Folder_Test {};

TEST_F(SectionDialogs, LayerSumRangesAndRefusals) {
  set_map(reference_density(), 24, 20, 16, {6, 7, 8}, {90, 90, 90});
  struct Case {
    float from, to;
    bool ok;
    int count;
    std::array<float, 2> lo, hi;
    std::string message;
  };
  const std::vector<Case> cases = {
      {0.8f, 1.3f, true, 2, {0.8f, 0.0f}, {1.0f, 0.3f}, ""},
      {-0.3f, -0.1f, true, 1, {0.7f, 0.0f}, {0.9f, 0.0f}, ""},
      {-0.5f, 0.25f, true, 2, {0.0f, 0.5f}, {0.25f, 1.0f}, ""},
      {0.2f, 0.6f, true, 1, {0.2f, 0.0f}, {0.6f, 0.0f}, ""},
      {-0.9f, 1.5f, false, 0, {}, {}, "Error: Interval exceedes 2 units"},
      {-0.2f, 1.5f, false, 0, {}, {}, "Error: Upper conditions exceedes the unit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " .. " << c.to);
    Reset_Display_State();
    Program_State().Shown_Messages.clear();
    EXPECT_EQ(Apply_Layer_Sum(c.from, c.to, 1), c.ok);
    const auto& d = Map_Display_State();
    if (!c.ok) {
      ASSERT_EQ(Program_State().Shown_Messages.size(), 1u);
      EXPECT_EQ(Program_State().Shown_Messages[0], c.message);
      EXPECT_FALSE(d.Layer_Sum_Mode);
      continue;
    }
    EXPECT_EQ(d.Layer_Range_Count, c.count);
    for (int r = 0; r < c.count; ++r) {
      EXPECT_NEAR(d.Layer_Range_From[static_cast<std::size_t>(r)], c.lo[static_cast<std::size_t>(r)], 1e-6);
      EXPECT_NEAR(d.Layer_Range_To[static_cast<std::size_t>(r)], c.hi[static_cast<std::size_t>(r)], 1e-6);
    }
  }
}

TEST_F(SectionDialogs, PlaneThroughThreePointsAndItsRefusals) {
  // In an orthorhombic cell a z layer has its normal along z: no plane is needed.
  set_map(reference_density(), 24, 20, 16, {7, 8, 6}, {90, 90, 90});
  auto& d = Map_Display_State();
  // A z layer needs no plane; points on one line make none. Both leave the section as it was.
  EXPECT_FALSE(Apply_Plane_Points({0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}, 5));
  EXPECT_FALSE(Apply_Plane_Points({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, 5));
  EXPECT_FALSE(d.Plane_Mode);
  EXPECT_EQ(Program_State().Shown_Messages,
            (std::vector<std::string>{"Info: For these points you don't need define a plane",
                                      "Info: The points aren't defining a plane"}));
  // A general plane in a monoclinic cell: the three points lie at depth Plane_Offset, inside the window.
  set_map(reference_density(), 24, 20, 16, {7, 8, 6}, {90, 105, 90});
  const tavelox::Vec3<float> p1{0.1f, 0.2f, 0.3f}, p2{0.6f, 0.1f, 0.4f}, p3{0.3f, 0.7f, 0.2f};
  ASSERT_TRUE(Apply_Plane_Points(p1, p2, p3, 5.0f));
  EXPECT_TRUE(d.Plane_Mode);
  for (const auto& p : {p1, p2, p3}) {
    const auto q = Rotate_Z_Then_Y(Frac_To_Cart(p));
    EXPECT_NEAR(q[2], d.Plane_Offset, 1e-4);
    EXPECT_GE(q[0], d.Plane_U_Min);
    EXPECT_LE(q[0], d.Plane_U_Max);
    // Back to the point through the plane frame.
    const auto back = Cart_To_Frac(Rotate_Y_Then_Z(q));
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(back[a], p[a], 1e-4);
  }
  EXPECT_NEAR(d.Plane_U_Max - d.Plane_U_Min, 10.0f, 1e-4);
  EXPECT_EQ(d.Plane_Point_Texts[0], "0.1000   0.2000   0.3000");
  // The section through it: the read-out at P3's place is the map's value there.
  Build_Map_Section();
  const auto q3 = Rotate_Z_Then_Y(Frac_To_Cart(p3));
  const auto& m = Density_Map_Data();
  // Trilinear value of the periodic map at p3.
  auto value_at = [&](tavelox::Vec3<float> f) {
    double v = 0;
    const int n[3] = {24, 20, 16};
    int lo[3];
    double t[3];
    for (int a = 0; a < 3; ++a) {
      const double c = (static_cast<double>(f[a]) - std::floor(static_cast<double>(f[a]))) * n[a];
      lo[a] = static_cast<int>(std::floor(c));
      t[a] = c - lo[a];
    }
    for (int corner = 0; corner < 8; ++corner) {
      double w = 1;
      int idx[3];
      for (int a = 0; a < 3; ++a) {
        const int bit = (corner >> a) & 1;
        w *= bit ? t[a] : 1 - t[a];
        idx[a] = (lo[a] + bit) % n[a] + 1;
      }
      v += w * m.density(idx[0], idx[1], idx[2]);
    }
    return v;
  };
  // The section's grid points near P3 bracket it; the bilinear read-out is close to the map's value.
  EXPECT_NEAR(Section_Value_At(q3[0], q3[1]), value_at(p3), 0.05);
}

}  // namespace

namespace {

using namespace densmap::window;
using namespace densmap_window_test;

class LimitsDialog : public Window_Folder_Test {};

TEST_F(LimitsDialog, NewLimitsResampleTheGridAndTheResetRestoresTheCell) {
  set_map(reference_density(), 24, 20, 16, {6, 7, 8}, {90, 90, 90});
  auto& d = Map_Display_State();
  d.Layer_Z = 5;
  Apply_Map_Limits({0.25f, 0.75f, -0.1f, 0.9f, 0.3f, 1.3f});
  EXPECT_EQ(d.Layer_Z, 1);
  const auto& m = Density_Map_Data();
  EXPECT_NEAR(m.Map_Steps[0], 0.5f / 24, 1e-7);
  // The same grid as the scipy reference of the box.
  const auto& ref = reference().at("display_grid").values;
  ASSERT_EQ(ref.size(), m.Extended_Map.size());
  for (std::size_t i = 0; i < ref.size(); i += 37) ASSERT_NEAR(m.Extended_Map[i], ref[i], 1e-5) << i;
  // The reset of the graphics parameters brings the whole cell back.
  Set_Display_Size(120, 90);
  Enter_Map_Display();
  Display_Command(40044);
  EXPECT_EQ(m.Map_Limits, (std::array<float, 6>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(m.Extended_Map[1], m.density(2, 1, 1));
  Leave_Map_Display();
  // A zero-width range takes a unit step.
  Apply_Map_Limits({0.5f, 0.5f, 0, 1, 0, 1});
  EXPECT_EQ(m.Map_Steps[0], 1.0f);
}

}  // namespace

namespace {

using namespace densmap::window;
using namespace densmap_window_test;

// A layer of a triclinic cell is drawn as the section of its own plane: the
// plotted frame is the layer's cell parallelogram at its true size, and a
// point of the plot reads the layer's bilinear value at the point's own
// fraction, which each test finds from the frame's corners alone.
class TriclinicLayers : public Window_Folder_Test {
 protected:
  void SetUp() override {
    Window_Folder_Test::SetUp();
    Reset_Densmap_Window();
    set_map(reference_density(), kNx, kNy, kNz, {5, 6, 7}, {80, 95, 105});
  }
  void TearDown() override {
    Reset_Densmap_Window();
    Window_Folder_Test::TearDown();
  }
};

struct Triclinic_View {
  const char* name;
  int axis;
  int fu, fv, fw;              // cell axes along the plot's u, v and the depth
  double len_u, len_v, angle;  // plotted cell vectors: lengths (A) and angle (deg)
};
// Lengths and angles from the metric tensor G of (5, 6, 7 A, 80, 95, 105 deg),
// numpy: sqrt(G[u, u]), sqrt(G[v, v]), degrees(arccos(G[u, v] / (|u| |v|))).
constexpr Triclinic_View kTriclinicViews[] = {
    {"a_b_layer", 1, 0, 1, 2, 5.0, 6.0, 105.0},
    {"b_c_layer", 2, 1, 2, 0, 6.0, 7.0, 80.0},
    {"c_a_layer", 3, 2, 0, 1, 7.0, 5.0, 95.0},
};
constexpr int kTriclinicLayer = 5;

struct Frame_Map {
  double x0, y0, ux, uy, vx, vy;  // corner (0, 0) and the plotted u and v edges
  // Fractions (s, t) along the edges of a plot point.
  std::array<double, 2> fractions(double x, double y) const {
    const double det = ux * vy - uy * vx, dx = x - x0, dy = y - y0;
    return {(dx * vy - dy * vx) / det, (ux * dy - uy * dx) / det};
  }
  std::array<float, 2> point(double s, double t) const {
    return {static_cast<float>(x0 + s * ux + t * vx), static_cast<float>(y0 + s * uy + t * vy)};
  }
};
Frame_Map frame_map() {
  const auto& P = Section_Data().Section_Corners;
  return {P[0][0], P[0][1], P[3][0] - P[0][0], P[3][1] - P[0][1], P[1][0] - P[0][0], P[1][1] - P[0][1]};
}

int grid_of(int axis) { return axis == 0 ? kNx : axis == 1 ? kNy : kNz; }

// Bilinear value of the periodic map's layer at the fractions (s, t) along u and v.
double layer_bilinear(const Triclinic_View& c, int layer, double s, double t) {
  const auto& m = Density_Map_Data();
  const int nu = grid_of(c.fu), nv = grid_of(c.fv);
  const double gu = (s - std::floor(s)) * nu, gv = (t - std::floor(t)) * nv;
  const int iu = static_cast<int>(std::floor(gu)), iv = static_cast<int>(std::floor(gv));
  const double du = gu - iu, dv = gv - iv;
  auto at = [&](int a, int b) {
    std::array<int, 3> idx{};
    idx[static_cast<std::size_t>(c.fu)] = a % nu + 1;
    idx[static_cast<std::size_t>(c.fv)] = b % nv + 1;
    idx[static_cast<std::size_t>(c.fw)] = layer;
    return static_cast<double>(m.density(idx[0], idx[1], idx[2]));
  };
  return (at(iu, iv) * (1 - du) + at(iu + 1, iv) * du) * (1 - dv) +
         (at(iu, iv + 1) * (1 - du) + at(iu + 1, iv + 1) * du) * dv;
}

void show_layer(const Triclinic_View& c) {
  auto& d = Map_Display_State();
  d.View_Axis = c.axis;
  d.Layer_X = d.Layer_Y = d.Layer_Z = kTriclinicLayer;
  Build_Map_Section();
}

TEST_F(TriclinicLayers, FrameIsTheLayersCellAtItsTrueSize) {
  for (const Triclinic_View& c : kTriclinicViews) {
    SCOPED_TRACE(c.name);
    show_layer(c);
    const Frame_Map f = frame_map();
    const double lu = std::hypot(f.ux, f.uy), lv = std::hypot(f.vx, f.vy);
    EXPECT_NEAR(lu, c.len_u, 1e-4);
    EXPECT_NEAR(lv, c.len_v, 1e-4);
    EXPECT_NEAR(std::acos((f.ux * f.vx + f.uy * f.vy) / (lu * lv)) * 180.0 / M_PI, c.angle, 1e-3);
    // A parallelogram: the far corner closes both edges.
    const auto& P = Section_Data().Section_Corners;
    EXPECT_NEAR(P[2][0], f.x0 + f.ux + f.vx, 1e-4);
    EXPECT_NEAR(P[2][1], f.y0 + f.uy + f.vy, 1e-4);
  }
}

TEST_F(TriclinicLayers, NodesOfTheFrameReadTheirGridValues) {
  const auto& m = Density_Map_Data();
  for (const Triclinic_View& c : kTriclinicViews) {
    SCOPED_TRACE(c.name);
    show_layer(c);
    const Frame_Map f = frame_map();
    const int nu = grid_of(c.fu), nv = grid_of(c.fv);
    // The four corners and nodes inside.
    for (const auto& [i, j] : {std::pair{0, 0}, {0, nv}, {nu, nv}, {nu, 0}, {3, 7}, {nu - 1, 2}, {nu / 2, nv / 2}}) {
      SCOPED_TRACE(::testing::Message() << "node " << i << " " << j);
      std::array<int, 3> idx{};
      idx[static_cast<std::size_t>(c.fu)] = i % nu + 1;
      idx[static_cast<std::size_t>(c.fv)] = j % nv + 1;
      idx[static_cast<std::size_t>(c.fw)] = kTriclinicLayer;
      const auto [x, y] = f.point(static_cast<double>(i) / nu, static_cast<double>(j) / nv);
      EXPECT_NEAR(Section_Value_At(x, y), m.density(idx[0], idx[1], idx[2]), 1e-4);
    }
  }
}

TEST_F(TriclinicLayers, SectionGridIsTheLayerAtEachPointsFraction) {
  for (const Triclinic_View& c : kTriclinicViews) {
    SCOPED_TRACE(c.name);
    show_layer(c);
    const auto& d = Map_Display_State();
    const auto& s = Section_Data();
    const Frame_Map f = frame_map();
    ASSERT_EQ(s.Section_Size, (std::array<int, 2>{2 * grid_of(c.fu) + 1, 2 * grid_of(c.fv) + 1}));
    for (int j = 1; j <= s.Section_Size[1]; j += 3)
      for (int i = 1; i <= s.Section_Size[0]; i += 5) {
        const double x = d.Plot_Xmin + (i - 1) * static_cast<double>(d.Plot_Xstep);
        const double y = d.Plot_Ymin + (j - 1) * static_cast<double>(d.Plot_Ystep);
        const auto [u, v] = f.fractions(x, y);
        ASSERT_NEAR(s.at(i, j), layer_bilinear(c, kTriclinicLayer, u, v), 1e-4) << "point " << i << " " << j;
      }
  }
}

TEST_F(TriclinicLayers, PointerReadsTheFractionAndValueOfItsPlace) {
  Set_Display_Size(160, 120);
  Enter_Map_Display();
  for (const Triclinic_View& c : kTriclinicViews) {
    SCOPED_TRACE(c.name);
    show_layer(c);
    Redraw_View();
    const Frame_Map f = frame_map();
    const int px = Screen_Bitmap().width() / 2, py = Screen_Bitmap().height() / 2;
    float x = 0, y = 0;
    ASSERT_TRUE(Section_Pixel_To_Plot(px, py, x, y));
    const auto [u, v] = f.fractions(x, y);
    ASSERT_TRUE(u > 0 && u < 1 && v > 0 && v < 1) << u << " " << v;
    std::array<double, 3> frac{};
    frac[static_cast<std::size_t>(c.fu)] = u;
    frac[static_cast<std::size_t>(c.fv)] = v;
    frac[static_cast<std::size_t>(c.fw)] = static_cast<double>(kTriclinicLayer - 1) / grid_of(c.fw);
    double X = 0, Y = 0, Z = 0, rho = 0;
    ASSERT_EQ(std::sscanf(Pointer_Text_At(px, py).c_str(), "X:%lf Y:%lf Z:%lf Density:%lf", &X, &Y, &Z, &rho), 4)
        << Pointer_Text_At(px, py);
    EXPECT_NEAR(X, frac[0], 1.5e-3);
    EXPECT_NEAR(Y, frac[1], 1.5e-3);
    EXPECT_NEAR(Z, frac[2], 1.5e-3);
    EXPECT_NEAR(rho, layer_bilinear(c, kTriclinicLayer, u, v), 1.5e-3);
  }
  Leave_Map_Display();
}

// With limits along the view axis, a layer of an oblique cell lies at the
// fraction the limits give it, between the grid planes of the map, and every
// point of its section reads the map there.
class ObliqueLayersWithinLimits : public Window_Folder_Test {
 protected:
  void SetUp() override {
    Window_Folder_Test::SetUp();
    Reset_Densmap_Window();
  }
  void TearDown() override {
    Reset_Densmap_Window();
    Window_Folder_Test::TearDown();
  }
};

// Samples of f on the periodic grid nx, ny, nz (x fastest).
template <class F>
std::vector<float> sampled(int nx, int ny, int nz, F f) {
  std::vector<float> r(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz));
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        r[static_cast<std::size_t>(i + nx * (j + ny * k))] = static_cast<float>(
            f(static_cast<double>(i) / nx, static_cast<double>(j) / ny, static_cast<double>(k) / nz));
  return r;
}

TEST_F(ObliqueLayersWithinLimits, HexagonalLayersAndThePointerReadTheirLimitsFraction) {
  // rho = cos(4 pi z) over c, z from 0.1 to 0.6 in 30 steps: layer m lies at
  // z = 0.1 + (m - 1) / 60, where rho is cos(4 pi z) (a grid plane here).
  struct Case {
    const char* name;
    int layer;
    double z, rho;
  };
  const Case cases[] = {{"layer_1", 1, 0.1, 0.309017}, {"layer_3", 3, 0.1 + 2.0 / 60.0, -0.104528}};
  set_map(sampled(24, 24, 30, [](double, double, double z) { return std::cos(4.0 * M_PI * z); }), 24, 24, 30, {6, 6, 9},
          {90, 90, 120});
  Apply_Map_Limits({0, 1, 0, 1, 0.1f, 0.6f});
  Set_Display_Size(160, 120);
  Enter_Map_Display();
  auto& d = Map_Display_State();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.rho, std::cos(4.0 * M_PI * c.z), 1e-6);
    d.View_Axis = 1;
    d.Layer_Z = c.layer;
    Build_Map_Section();
    for (float v : Section_Data().Section) ASSERT_NEAR(v, c.rho, 1e-3);
    Redraw_View();
    const int px = Screen_Bitmap().width() / 2, py = Screen_Bitmap().height() / 2;
    double X = 0, Y = 0, Z = 0, rho = 0;
    ASSERT_EQ(std::sscanf(Pointer_Text_At(px, py).c_str(), "X:%lf Y:%lf Z:%lf Density:%lf", &X, &Y, &Z, &rho), 4)
        << Pointer_Text_At(px, py);
    EXPECT_NEAR(Z, c.z, 1.5e-3);
    EXPECT_NEAR(rho, c.rho, 1.5e-3);
  }
  Leave_Map_Display();
}

TEST_F(ObliqueLayersWithinLimits, TriclinicLayersReadTheClosedFormAtTheirPlanePoints) {
  constexpr int kN = 48;
  auto rho = [](double x, double y, double z) {
    const double t = 2.0 * M_PI;
    return std::cos(t * x) + 0.5 * std::cos(t * (y + 0.1)) + 0.3 * std::cos(t * 2.0 * z) +
           0.2 * std::cos(t * (x + y - z));
  };
  // Trilinear interpolation of a cos(2 pi k.x) on a grid of step 1/48 is within
  // a (2 pi)^2 / 8 * |k|^2 / 48^2 of it: 7.1e-3 for the four terms together.
  constexpr double kInterpolation = 7.2e-3;
  set_map(sampled(kN, kN, kN, rho), kN, kN, kN, {5, 6, 7}, {80, 95, 105});
  // No range starts on a grid plane, so layer 4 of each view lies between two.
  const std::array<float, 6> limits{-0.2f, 0.6f, 0.1f, 0.9f, 0.33f, 0.83f};
  Apply_Map_Limits(limits);
  constexpr int kLayer = 4;
  auto& d = Map_Display_State();
  for (const Triclinic_View& c : kTriclinicViews) {
    SCOPED_TRACE(c.name);
    d.View_Axis = c.axis;
    d.Layer_X = d.Layer_Y = d.Layer_Z = kLayer;
    Build_Map_Section();
    const auto& s = Section_Data();
    const Frame_Map f = frame_map();
    auto lo = [&](int a) { return static_cast<double>(limits[static_cast<std::size_t>(2 * a)]); };
    auto span = [&](int a) { return static_cast<double>(limits[static_cast<std::size_t>(2 * a + 1)]) - lo(a); };
    std::array<double, 3> frac{};
    frac[static_cast<std::size_t>(c.fw)] = lo(c.fw) + (kLayer - 1) * span(c.fw) / kN;
    for (int j = 1; j <= s.Section_Size[1]; j += 3)
      for (int i = 1; i <= s.Section_Size[0]; i += 4) {
        const double x = d.Plot_Xmin + (i - 1) * static_cast<double>(d.Plot_Xstep);
        const double y = d.Plot_Ymin + (j - 1) * static_cast<double>(d.Plot_Ystep);
        const auto [u, v] = f.fractions(x, y);
        frac[static_cast<std::size_t>(c.fu)] = lo(c.fu) + u * span(c.fu);
        frac[static_cast<std::size_t>(c.fv)] = lo(c.fv) + v * span(c.fv);
        const double expect = rho(frac[0], frac[1], frac[2]);
        ASSERT_NEAR(s.at(i, j), expect, kInterpolation) << "point " << i << " " << j;
        ASSERT_NEAR(Section_Value_At(static_cast<float>(x), static_cast<float>(y)), expect, kInterpolation)
            << "read-out " << i << " " << j;
      }
  }
}

}  // namespace
