// Points of the view and the view geometry: the plane frame matrix against
// the reciprocal metric of cctbx, the node counts of zero layers against
// cctbx miller.build_set, the spots of planes and of measured angles, and
// the cell axes in the view.
#include <cmath>

#include "crystal/cell.h"
#include "rawdata/rawdata_geometry.h"
#include "test_visualiser_support.h"

namespace {

using namespace tavelox::visualiser;
using tavelox::Mat3;
using tavelox::Vec3;

constexpr double kPi = 3.14159265358979323846;

struct Reference_Cell {
  std::string name;
  std::array<float, 6> params{};
  std::array<double, 6> gstar{};  // a*a*, b*b*, c*c*, a*b*, a*c*, b*c*
};

std::vector<Reference_Cell> reference_cells() {
  const auto ref = visualiser_test::reference();
  std::vector<Reference_Cell> out;
  for (auto [it, end] = ref.equal_range("cell"); it != end; ++it) {
    Reference_Cell c;
    c.name = it->second[0];
    for (int i = 0; i < 6; ++i) c.params[static_cast<std::size_t>(i)] = std::stof(it->second[static_cast<std::size_t>(i + 1)]);
    for (auto [g, gend] = ref.equal_range("gstar"); g != gend; ++g)
      if (g->second[0] == c.name)
        for (int i = 0; i < 6; ++i) c.gstar[static_cast<std::size_t>(i)] = std::stod(g->second[static_cast<std::size_t>(i + 1)]);
    out.push_back(c);
  }
  return out;
}

tavelox::cell::Cell_Type make_cell(const std::array<float, 6>& p) {
  tavelox::cell::Cell_Type c;
  tavelox::cell::Set_Unit_Cell({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, c);
  return c;
}

double gstar_norm2(const std::array<double, 6>& g, const std::array<double, 3>& h) {
  return g[0] * h[0] * h[0] + g[1] * h[1] * h[1] + g[2] * h[2] * h[2] + 2 * g[3] * h[0] * h[1] +
         2 * g[4] * h[0] * h[2] + 2 * g[5] * h[1] * h[2];
}

std::array<double, 3> frame_apply(const Mat3<float>& m, const std::array<double, 3>& h) {
  std::array<double, 3> r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[static_cast<std::size_t>(i)] += m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * h[static_cast<std::size_t>(j)];
  return r;
}

double norm2(const std::array<double, 3>& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// --- Plane_Frame_Matrix

TEST(VisualiserFrame, CubicExamples) {
  const auto cell = make_cell({10, 10, 10, 90, 90, 90});
  const Mat3<float> m = Plane_Frame_Matrix({1, 0, 0}, {0, 1, 0}, cell);
  const auto p110 = frame_apply(m, {1, 1, 0});
  const auto p001 = frame_apply(m, {0, 0, 1});
  EXPECT_NEAR(p110[0], 0.1, 1e-6);
  EXPECT_NEAR(p110[1], 0.1, 1e-6);
  EXPECT_NEAR(p110[2], 0.0, 1e-6);
  EXPECT_NEAR(p001[2], 0.1, 1e-6);
  EXPECT_NEAR(View_Data().Marker_Length, 0.07f, 1e-6);
  // Swapped rows: u1 = b* along x, u2 = a* along y, so c* points down.
  const Mat3<float> s = Plane_Frame_Matrix({0, 1, 0}, {1, 0, 0}, cell);
  const auto q = frame_apply(s, {0, 0, 1});
  EXPECT_NEAR(q[2], -0.1, 1e-6);
  EXPECT_NEAR(frame_apply(s, {0, 1, 0})[0], 0.1, 1e-6);
  EXPECT_NEAR(frame_apply(s, {1, 0, 0})[1], 0.1, 1e-6);
}

TEST(VisualiserFrame, ParallelRowsGiveNoFrame) {
  const auto cell = make_cell({10, 10, 10, 90, 90, 90});
  const Mat3<float> m = Plane_Frame_Matrix({1, 0, 0}, {2, 0, 0}, cell);
  for (const auto& row : m)
    for (float x : row) EXPECT_EQ(x, 0.0f);
}

// For every reference cell and several pairs of rows: u1 along +x, u2 in the
// xy plane with y > 0, u1 x u2 along +z, and |M h|^2 = h G* h for all h.
TEST(VisualiserFrame, FrameIdentitiesAgainstCctbxMetric) {
  const std::vector<std::pair<Vec3<float>, Vec3<float>>> rows = {
      {{1, 0, 0}, {0, 1, 0}},
      {{1, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {1, 0, 0}},
      {{1, -1, 0}, {1, 1, 1}},
      {{0, 0, 1}, {1, 0, 0}},
      {{2, 1, 0}, {-1, 0, 3}},
      // Short fractional rows: no candidate third row reaches a triple product of 0.1,
      // and the last one, (1 -1 -1), lies in their plane.
      {{0.1f, 0, 0}, {0, 0.1f, 0.1f}},
      {{0.05f, 0.05f, 0}, {0, 0, 0.2f}}};
  for (const auto& c : reference_cells()) {
    const auto cell = make_cell(c.params);
    for (const auto& [u1, u2] : rows) {
      SCOPED_TRACE(c.name + " u1 " + std::to_string(u1[0]) + std::to_string(u1[1]) + std::to_string(u1[2]));
      const Mat3<float> m = Plane_Frame_Matrix(u1, u2, cell);
      const auto e1 = frame_apply(m, {u1[0], u1[1], u1[2]});
      const auto e2 = frame_apply(m, {u2[0], u2[1], u2[2]});
      const double scale = std::sqrt(norm2(e1));
      EXPECT_NEAR(e1[1], 0.0, 1e-6 * 10 * scale);
      EXPECT_NEAR(e1[2], 0.0, 1e-6 * 10 * scale);
      EXPECT_GT(e1[0], 0.0);
      EXPECT_GT(e2[1], 0.0);
      EXPECT_NEAR(e2[2], 0.0, 1e-5 * scale);


      for (int h = -2; h <= 2; ++h)
        for (int k = -2; k <= 2; ++k)
          for (int l = -2; l <= 2; ++l) {
            const std::array<double, 3> v{double(h), double(k), double(l)};
            EXPECT_NEAR(norm2(frame_apply(m, v)), gstar_norm2(c.gstar, v), 2e-5 * (1 + gstar_norm2(c.gstar, v)));
          }
      // A node on the positive side of the plane (positive triple product with u1, u2) has z > 0.
      const std::array<double, 3> n{u1[1] * u2[2] - u1[2] * u2[1], u1[2] * u2[0] - u1[0] * u2[2],
                                    u1[0] * u2[1] - u1[1] * u2[0]};
      // n is a direct-space row; the reciprocal node h with h.n > 0 lies above the plane.
      std::array<double, 3> above{n[0] != 0 ? (n[0] > 0 ? 1.0 : -1.0) : 0.0, 0, 0};
      if (above[0] == 0) above = {0, n[1] != 0 ? (n[1] > 0 ? 1.0 : -1.0) : 0.0, 0};
      if (above[0] == 0 && above[1] == 0) above = {0, 0, n[2] > 0 ? 1.0 : -1.0};
      EXPECT_GT(frame_apply(m, above)[2], 0.0);
    }
  }
}

// --- Plane_Section_Nodes and Lattice_Nodes_And_Spots

TEST(VisualiserNodes, ZeroLayerCountsEqualCctbxBuildSet) {
  const auto ref = visualiser_test::reference();
  const auto cells = reference_cells();
  int cases = 0;
  for (auto [it, end] = ref.equal_range("layer"); it != end; ++it) {
    const auto& w = it->second;
    SCOPED_TRACE(w[0] + " " + w[1] + " d_min " + w[2]);
    const auto cref = std::find_if(cells.begin(), cells.end(), [&](const Reference_Cell& c) { return c.name == w[0]; });
    ASSERT_NE(cref, cells.end());
    auto& job = Visualiser_Job();
    job.Cell[0] = make_cell(cref->params);
    const Vec3<float> u1{std::stof(w[3]), std::stof(w[4]), std::stof(w[5])};
    const Vec3<float> u2{std::stof(w[6]), std::stof(w[7]), std::stof(w[8])};
    const float d_min = std::stof(w[2]);
    Plane_Section_Nodes(u1, u2, d_min);
    const auto& view = View_Data();
    EXPECT_EQ(view.View_Reflections.NRef, std::stoi(w[9]));
    for (int n = 0; n < view.View_Reflections.NRef; ++n) {
      const auto& r = view.View_Reflections.Ref[static_cast<std::size_t>(n)];
      const std::array<double, 3> h{double(r.H[0]), double(r.H[1]), double(r.H[2])};
      const double g = gstar_norm2(cref->gstar, h);
      ASSERT_NEAR(norm2({view.View_Cartesian[static_cast<std::size_t>(n)][0], view.View_Cartesian[static_cast<std::size_t>(n)][1],
                         view.View_Cartesian[static_cast<std::size_t>(n)][2]}),
                  g, 2e-5 * (1 + g));
      ASSERT_NEAR(r.S, 1.0 / std::sqrt(g), 1e-4 * r.S);
      ASSERT_NEAR(view.View_Cartesian[static_cast<std::size_t>(n)][2], 0.0, 1e-5);  // a zero layer lies in the xy plane
    }
    ++cases;
  }
  EXPECT_EQ(cases, 48);  // the reference file is whole
}

TEST(VisualiserNodes, LatticeNodesObeyMetricAndSpotsFollowReflections) {
  const auto cells = reference_cells();
  const auto& tri = *std::find_if(cells.begin(), cells.end(), [](const Reference_Cell& c) { return c.name == "triclinic"; });
  auto& job = Visualiser_Job();
  job.Cell[0] = make_cell(tri.params);
  job.D_Min = 1.5f;
  job.Value_Kind = 1;
  tavelox::reflections::Reset_Reflection_List(job.Reflections, 3);
  job.Reflections.Ref[0].H = {1, 0, 0};
  job.Reflections.Ref[1].H = {-3, 2, 1};
  job.Reflections.Ref[2].H = {0, 5, -1};
  for (auto& r : job.Reflections.Ref) {
    r.S = 0.25f;
    r.Fc = 7.0f;
  }
  Lattice_Nodes_And_Spots();
  const auto& view = View_Data();
  int inside = 0;
  for (int h = -10; h <= 10; ++h)
    for (int k = -10; k <= 10; ++k)
      for (int l = -10; l <= 10; ++l) {
        const double g = gstar_norm2(tri.gstar, {double(h), double(k), double(l)});
        if ((h || k || l) && g <= 1.0 / (1.5 * 1.5) * (1 - 1e-6)) ++inside;
      }
  EXPECT_EQ(view.View_Reflections.NRef, inside);
  for (int n = 0; n < view.View_Reflections.NRef; ++n) {
    const auto& r = view.View_Reflections.Ref[static_cast<std::size_t>(n)];
    const auto& x = view.View_Cartesian[static_cast<std::size_t>(n)];
    ASSERT_NEAR(norm2({x[0], x[1], x[2]}), gstar_norm2(tri.gstar, {double(r.H[0]), double(r.H[1]), double(r.H[2])}), 2e-5);
  }
  const auto& s = Spots();
  ASSERT_EQ(s.Num_Spots, 3);
  for (int n = 0; n < 3; ++n) {
    const auto& c = s.Spot_Coords[static_cast<std::size_t>(n)];
    const auto& h = job.Reflections.Ref[static_cast<std::size_t>(n)].H;
    EXPECT_NEAR(norm2({c[0], c[1], c[2]}), gstar_norm2(tri.gstar, {double(h[0]), double(h[1]), double(h[2])}), 2e-5);
    EXPECT_FLOAT_EQ(c[3], 7.0f);
    EXPECT_FLOAT_EQ(c[4], 2.0f);  // d = 1/(2 S)
    EXPECT_EQ(s.Spot_Hkl[static_cast<std::size_t>(n)], h);
  }
  // An empty reflection list is no failure: the nodes are built again and
  // the spots of the earlier list are gone.
  job.Reflections = {};
  Lattice_Nodes_And_Spots();
  EXPECT_FALSE(job.Read_Error);
  EXPECT_TRUE(Visualiser_Messages().Errors.empty());
  EXPECT_EQ(view.View_Reflections.NRef, inside);
  EXPECT_EQ(Spots().Num_Spots, 0);
}

// A job of a cell alone (no reflections) shows the lattice nodes without a
// failure. Cell 10 11 12 90 90 90 at d_min 2: a numpy loop over h, k, l in
// -20..20 counts 684 nodes with h^2/100 + k^2/121 + l^2/144 <= 1/4 (origin
// excluded).
TEST(VisualiserNodes, CellOnlyJobBuildsNodesWithoutError) {
  auto& job = Visualiser_Job();
  job.Cell[0] = make_cell({10, 11, 12, 90, 90, 90});
  job.Num_Cells = 1;
  job.D_Min = 2.0f;
  job.Reflections = {};
  Lattice_Nodes_And_Spots();
  EXPECT_FALSE(job.Read_Error);
  EXPECT_TRUE(Visualiser_Messages().Errors.empty());
  EXPECT_EQ(View_Data().View_Reflections.NRef, 684);
  EXPECT_EQ(Spots().Num_Spots, 0);
}

// Oblique rows reach farther along each index than 1/(d_min |u|): a node
// i u1 + j u2 within the sphere has |i| up to 1/(d_min |u1| sin g). The
// counts are those of a numpy loop over a wide index range with
// h G* h <= 1/d_min^2 (origin excluded).
struct Oblique_Case {
  std::string name;
  std::array<float, 6> cell;
  Vec3<float> u1, u2;
  float d_min;
  int nodes;
  Vec3<int> far_node;  // a node near the limit, beyond 1/(d_min |u|) + 1
  friend void PrintTo(const Oblique_Case& c, std::ostream* os) { *os << c.name; }
};

class VisualiserObliqueNodes : public ::testing::TestWithParam<Oblique_Case> {};

TEST_P(VisualiserObliqueNodes, PlaneKeepsEveryNodeInsideTheLimit) {
  const auto& c = GetParam();
  Visualiser_Job().Cell[0] = make_cell(c.cell);
  Plane_Section_Nodes(c.u1, c.u2, c.d_min);
  const auto& v = View_Data().View_Reflections;
  EXPECT_EQ(v.NRef, c.nodes);
  const auto end = v.Ref.begin() + v.NRef;
  EXPECT_NE(std::find_if(v.Ref.begin(), end, [&](const auto& r) { return r.H == c.far_node; }), end);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, VisualiserObliqueNodes,
    // hexagonal 10 10 15 90 90 120, hk0 at d_min 0.5: 1074 nodes, (19 -9 0) at d 0.5261;
    // monoclinic 6 7 8 90 130 90, h0l at d_min 0.7: 236 nodes, (-5 0 11) at d 0.7264.
    ::testing::Values(
        Oblique_Case{"HexagonalHk0", {10, 10, 15, 90, 90, 120}, {1, 0, 0}, {0, 1, 0}, 0.5f, 1074, {19, -9, 0}},
        Oblique_Case{"MonoclinicH0l", {6, 7, 8, 90, 130, 90}, {1, 0, 0}, {0, 0, 1}, 0.7f, 236, {-5, 0, 11}}),
    [](const ::testing::TestParamInfo<Oblique_Case>& i) { return i.param.name; });

// The same in three dimensions: |h_k| reaches 1/d_min times the direct axis
// length. Triclinic 5 6 7 60 70 110 at d_min 0.9: numpy counts 768 nodes,
// (2 3 7) at d 0.9969 among them.
TEST(VisualiserNodes, LatticeKeepsEveryNodeOfObliqueCell) {
  auto& job = Visualiser_Job();
  job.Cell[0] = make_cell({5, 6, 7, 60, 70, 110});
  job.D_Min = 0.9f;
  Lattice_Nodes_And_Spots();
  const auto& v = View_Data().View_Reflections;
  EXPECT_EQ(v.NRef, 768);
  const auto end = v.Ref.begin() + v.NRef;
  EXPECT_NE(std::find_if(v.Ref.begin(), end, [](const auto& r) { return r.H == Vec3<int>{2, 3, 7}; }), end);
}

// A plane whose nodes all lie beyond the limit: no node, the message and the
// failed read.
TEST(VisualiserNodes, PlaneWithNoNodeInsideFails) {
  Visualiser_Job().Cell[0] = make_cell({4, 4, 4, 90, 90, 90});
  Plane_Section_Nodes({1, 0, 0}, {0, 1, 0}, 100.0f);
  EXPECT_EQ(View_Data().View_Reflections.NRef, 0);
  EXPECT_TRUE(Visualiser_Job().Read_Error);
  ASSERT_EQ(Visualiser_Messages().Errors.size(), 1u);
  EXPECT_EQ(Visualiser_Messages().Errors[0], "Number of estimated reflections was zero!");
}

TEST(VisualiserNodes, IndexRanges) {
  auto& job = Visualiser_Job();
  tavelox::reflections::Reset_Reflection_List(job.Reflections, 3);
  job.Reflections.Ref[0].H = {-3, 2, 1};
  job.Reflections.Ref[1].H = {5, -1, 4};
  job.Reflections.Ref[2].H = {0, 3, 2};
  Reflection_Index_Ranges();
  const auto& v = View_Data();
  EXPECT_EQ(v.Index_Min, (Vec3<int>{-3, -1, 1}));
  EXPECT_EQ(v.Index_Max, (Vec3<int>{5, 3, 4}));
  EXPECT_EQ(v.Index_Start, (Vec3<int>{0, 0, 1}));
}

// --- ED_Plane_Nodes

TEST(VisualiserNodes, PlaneSpotsCapacityAndBasisNodes) {
  auto& set = ED_Planes();
  set.Num_Planes = 2;
  set.Plane[0] = {0.5f, 0.3f, 90.0f, 30.0f};
  set.Plane[0].Active = true;
  set.Plane[1] = {0.4f, 0.4f, 60.0f, 0.0f};
  set.Plane[1].Active = false;  // contributes nothing
  auto& job = Visualiser_Job();
  job.D_Min = 1.0f;
  job.Box_Min = {-1, -1, -1};
  job.Box_Max = {1, 1, 1};
  tavelox::reflections::Reset_Reflection_List(job.Reflections, 5);
  ED_Plane_Nodes(set.Plane, set.Num_Planes, job.D_Min);
  // n1 = round(1/0.5) = 2, n2 = round(1/0.3) = 3: capacity 7 x 9.
  EXPECT_EQ(job.Num_View_Points, 63);
  EXPECT_EQ(job.Reflections.NRef, 63);
  EXPECT_EQ(job.Reflections.Ref.size(), 63u);
  const auto& s = Spots();
  // Nodes i (0.5, 0) + j (0, 0.3) inside the unit sphere, the origin excluded.
  int inside = 0;
  for (int i = -3; i <= 3; ++i)
    for (int j = -4; j <= 4; ++j)
      if ((i || j) && 0.25 * i * i + 0.09 * j * j <= 1.0 + 1e-9) ++inside;
  EXPECT_EQ(s.Num_Spots, inside);
  for (int n = 0; n < s.Num_Spots; ++n) {
    const auto& c = s.Spot_Coords[static_cast<std::size_t>(n)];
    const double len = std::sqrt(norm2({c[0], c[1], c[2]}));
    EXPECT_NEAR(c[4], 1.0 / len, 1e-5);
    EXPECT_EQ(c[3], 10.0f);
    EXPECT_TRUE(s.Spot_Active[static_cast<std::size_t>(n)]);
  }
  // (1, 0) lies on x; (0, 1) is turned by the reference angle about x.
  const auto& p = set.Plane[0];
  ASSERT_GT(p.Spot_U1, 0);
  ASSERT_GT(p.Spot_U2, 0);
  const auto& u1 = s.Spot_Coords[static_cast<std::size_t>(p.Spot_U1 - 1)];
  const auto& u2 = s.Spot_Coords[static_cast<std::size_t>(p.Spot_U2 - 1)];
  EXPECT_NEAR(u1[0], 0.5, 1e-6);
  EXPECT_NEAR(std::hypot(u2[1], u2[2]), 0.3, 1e-6);
  EXPECT_NEAR(std::fabs(std::atan2(u2[2], u2[1])) * 180 / kPi, 30.0, 1e-4);
  EXPECT_EQ(set.Plane[1].Spot_U1, 0);
  EXPECT_EQ(Visualiser_Messages().Listing, " => D_min=   1.000   N_refobs=" + std::string(6 - std::to_string(inside).size(), ' ') +
                                               std::to_string(inside) + "\n");
}

// A row of almost zero length would ask for billions of nodes: the build is
// refused with a message and the spot list stays as it was.
TEST(VisualiserNodes, TinyRowIsRefused) {
  auto& set = ED_Planes();
  set.Num_Planes = 1;
  set.Plane[0] = {1e-9f, 0.3f, 90.0f, 0.0f};
  set.Plane[0].Active = true;
  Spots().Num_Spots = 0;
  ED_Plane_Nodes(set.Plane, 1, 1.0f);
  EXPECT_TRUE(Visualiser_Job().Read_Error);
  ASSERT_EQ(Visualiser_Messages().Errors.size(), 1u);
  EXPECT_EQ(Visualiser_Messages().Errors[0], "Too many points for the view: increase D_MIN");
  EXPECT_EQ(Spots().Num_Spots, 0);
  // The section of a zero row has no node count.
  Visualiser_Job().Cell[0] = make_cell({10, 10, 10, 90, 90, 90});
  Plane_Section_Nodes({0, 0, 0}, {0, 1, 0}, 1.0f);
  ASSERT_EQ(Visualiser_Messages().Errors.size(), 2u);
  EXPECT_EQ(Visualiser_Messages().Errors[1], "Number of estimated reflections was zero!");
}

// An electron-diffraction plane at 60 degrees: rows of 0.1 A^-1 at d_min
// 0.5 hold 1458 nodes (numpy: i, j over -100..100 with |i e1 + j e2| <= 2).
TEST(VisualiserNodes, ObliqueElectronPlaneKeepsEveryNode) {
  auto& set = ED_Planes();
  set.Num_Planes = 1;
  set.Plane[0] = {0.1f, 0.1f, 60.0f, 0.0f};
  set.Plane[0].Active = true;
  auto& job = Visualiser_Job();
  job.Box_Min = {-2, -2, -2};
  job.Box_Max = {2, 2, 2};
  ED_Plane_Nodes(set.Plane, 1, 0.5f);
  EXPECT_EQ(Spots().Num_Spots, 1458);
}

// --- Angles_To_Spots

struct Angle_Case {
  std::string name;
  int geometry;
  Angle_Record_Type record;
  double theta;  // Bragg angle, degrees
  friend void PrintTo(const Angle_Case& c, std::ostream* os) { *os << c.name; }
};

class VisualiserAngles : public ::testing::TestWithParam<Angle_Case> {};

// Every spot from angles has |s| = 2 sin(theta)/lambda.
TEST_P(VisualiserAngles, ScatteringVectorLength) {
  const auto& c = GetParam();
  auto& job = Visualiser_Job();
  job.Wavelength = 1.2f;
  job.Detector_Distance = 500.0f;
  job.Diffractometer_Geometry = c.geometry;
  job.Angle_Records = {c.record};
  job.Num_Angle_Records = 1;
  Angles_To_Spots();
  const auto& s = job.Angle_Records[0].Scattering_Vector;
  const double len = std::sqrt(norm2({s[0], s[1], s[2]}));
  EXPECT_NEAR(len, 2.0 * std::sin(c.theta * kPi / 180.0) / 1.2, 1e-5);
  ASSERT_EQ(Spots().Num_Spots, 1);
  EXPECT_EQ(Spots().Spot_Coords[0][3], 100.0f);
  EXPECT_NEAR(Spots().Spot_Coords[0][4], 1.0 / len, 1e-4);
  EXPECT_EQ(job.Reflections.NRef, 1);
}

Angle_Record_Type rec(float gamma, float nu, float omega, float chi, float phi, float px, float pz) {
  Angle_Record_Type r;
  r.Gamma = gamma, r.Nu = nu, r.Omega = omega, r.Chi = chi, r.Phi = phi, r.Pixel_X = px, r.Pixel_Z = pz;
  return r;
}

// Area-detector pixels: the angle 2 theta between the beam and (x, D, z)
// turned by gamma about the vertical: cos 2theta = cos(gamma') ... computed here
// from the pixel's own direction.
double pixel_theta(double gamma, double nu, double x, double d, double z) {
  const double len = std::sqrt(x * x + d * d + z * z);
  const double g = gamma * kPi / 180, n = nu * kPi / 180;
  // Beam component of the pixel direction turned by nu about x and then by
  // gamma about the vertical (the right-handed rotation Rz(gamma)).
  const double yd = (d * std::cos(n) - z * std::sin(n)) / len;
  const double cos2t = std::sin(g) * x / len + std::cos(g) * yd;
  return 0.5 * std::acos(cos2t) * 180 / kPi;
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, VisualiserAngles,
    ::testing::Values(Angle_Case{"BisectingOmega30", 0, rec(0, 0, 30, 20, 40, 0, 0), 30.0},
                      Angle_Case{"FourCirclePoint", 1, rec(50, 0, 25, 10, 70, 0, 0), 25.0},
                      Angle_Case{"FourCircleAreaCentre", 2, rec(40, 0, 20, 30, 10, 0, 0), 20.0},
                      Angle_Case{"FourCircleAreaPixel", 2, rec(40, 0, 20, 30, 10, 60, -40),
                                 pixel_theta(40, 0, 60, 500, -40)},
                      Angle_Case{"NormalBeamPoint", 3, rec(60, 0, 15, 0, 0, 0, 0), 30.0},
                      Angle_Case{"NormalBeamAreaCentre", 4, rec(60, 0, 15, 0, 0, 0, 0), 30.0},
                      Angle_Case{"NormalBeamAreaPixel", 4, rec(30, 10, 15, 0, 0, -25, 35),
                                 pixel_theta(30, 10, -25, 500, 35)}),
    [](const ::testing::TestParamInfo<Angle_Case>& i) { return i.param.name; });

// Off-centre pixels against numpy: d = (x, D, z)/|(x, D, z)|, k_f =
// Rz(gamma) Rx(nu) d with the right-handed rotations, |s| = |k_f - (0,1,0)|/lambda
// (D 100, lambda 1). A pixel at x 50 with gamma 40 lies at 2 theta
// 40 - atan(0.5) = 13.43 degrees, not at 66.57.
struct Pixel_Case {
  std::string name;
  int geometry;
  Angle_Record_Type record;
  double length;  // |s|, 1/A
  friend void PrintTo(const Pixel_Case& c, std::ostream* os) { *os << c.name; }
};

class VisualiserPixels : public ::testing::TestWithParam<Pixel_Case> {};

TEST_P(VisualiserPixels, ScatteringVectorLengthOfNumpy) {
  const auto& c = GetParam();
  auto& job = Visualiser_Job();
  job.Wavelength = 1.0f;
  job.Detector_Distance = 100.0f;
  job.Diffractometer_Geometry = c.geometry;
  job.Angle_Records = {c.record};
  job.Num_Angle_Records = 1;
  Angles_To_Spots();
  const auto& s = job.Angle_Records[0].Scattering_Vector;
  EXPECT_NEAR(std::sqrt(norm2({s[0], s[1], s[2]})), c.length, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, VisualiserPixels,
    ::testing::Values(Pixel_Case{"FourCircleOffCentreX", 2, rec(40, 0, 20, 0, 0, 50, 0), 0.23394727},
                      Pixel_Case{"FourCircleOffCentreXZ", 2, rec(40, 0, 20, 30, 10, 50, 30), 0.34812766},
                      Pixel_Case{"NormalBeamOffCentreXZ", 4, rec(40, 15, 20, 0, 0, 50, 30), 0.51870679}),
    [](const ::testing::TestParamInfo<Pixel_Case>& i) { return i.param.name; });

// The centre pixel of an area detector gives the point-detector vector of
// the library at the same angles.
TEST(VisualiserAngleFrames, CentrePixelEqualsPointDetector) {
  auto& job = Visualiser_Job();
  job.Wavelength = 0.9f;
  job.Detector_Distance = 300.0f;
  job.Angle_Records = {rec(44, 12, 21, 35, 77, 0, 0)};
  job.Num_Angle_Records = 1;
  job.Diffractometer_Geometry = 2;
  Angles_To_Spots();
  Vec3<float> z{};
  tavelox::rawdata::Scattering_Vector_Gamma_Omega_Chi_Phi(0.9f, 44, 21, 35, 77, z);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(job.Angle_Records[0].Scattering_Vector[static_cast<std::size_t>(i)], z[static_cast<std::size_t>(i)], 1e-5);
  job.Diffractometer_Geometry = 4;
  Angles_To_Spots();
  tavelox::rawdata::Scattering_Vector_Gamma_Omega_Nu(0.9f, 44, 21, 12, z);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(job.Angle_Records[0].Scattering_Vector[static_cast<std::size_t>(i)], z[static_cast<std::size_t>(i)], 1e-5);
  // Bisecting at omega 30: the scattered beam 60 degrees from the incident one.
  job.Diffractometer_Geometry = 0;
  job.Angle_Records = {rec(0, 0, 30, 0, 0, 0, 0)};
  Angles_To_Spots();
  tavelox::rawdata::Scattering_Vector_Gamma_Omega_Chi_Phi(0.9f, 60, 30, 0, 0, z);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(job.Angle_Records[0].Scattering_Vector[static_cast<std::size_t>(i)], z[static_cast<std::size_t>(i)], 1e-5);
  // Bisecting is the point detector at 2 theta = 2 omega, also off the chi = phi = 0 setting.
  for (const auto& [omega, chi, phi] : {std::array<float, 3>{12, 35, 77}, {41, -60, 200}, {8, 90, -33}}) {
    SCOPED_TRACE(std::to_string(omega) + " " + std::to_string(chi) + " " + std::to_string(phi));
    job.Angle_Records = {rec(0, 0, omega, chi, phi, 0, 0)};
    Angles_To_Spots();
    tavelox::rawdata::Scattering_Vector_Gamma_Omega_Chi_Phi(0.9f, 2 * omega, omega, chi, phi, z);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(job.Angle_Records[0].Scattering_Vector[i], z[i], 1e-5);
  }
}

// --- Cell_Axes_In_View

TEST(VisualiserCellAxes, AxesAreRotatedReciprocalBasis) {
  const auto cells = reference_cells();
  auto& job = Visualiser_Job();
  job.Num_Cells = 3;
  for (int k = 0; k < 3; ++k) job.Cell[static_cast<std::size_t>(k)] = make_cell(cells[static_cast<std::size_t>(k + 1)].params);
  Cell_Axes_In_View();
  const auto& v = View_Data();
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const auto& g = cells[static_cast<std::size_t>(k + 1)].gstar;
    const auto& rec = v.Cell_Axes[static_cast<std::size_t>(k)];
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rec[static_cast<std::size_t>(i)], 0.0f);
    auto axis = [&](int a) {
      return std::array<double, 3>{rec[static_cast<std::size_t>(3 + 3 * a)], rec[static_cast<std::size_t>(4 + 3 * a)],
                                   rec[static_cast<std::size_t>(5 + 3 * a)]};
    };
    auto dotp = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
      return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    // The metric of the three axes is G* (an orthonormal frame), a* on x, b* in xy.
    EXPECT_NEAR(dotp(axis(0), axis(0)), g[0], 1e-6);
    EXPECT_NEAR(dotp(axis(1), axis(1)), g[1], 1e-6);
    EXPECT_NEAR(dotp(axis(2), axis(2)), g[2], 1e-6);
    EXPECT_NEAR(dotp(axis(0), axis(1)), g[3], 1e-6);
    EXPECT_NEAR(dotp(axis(0), axis(2)), g[4], 1e-6);
    EXPECT_NEAR(dotp(axis(1), axis(2)), g[5], 1e-6);
    EXPECT_NEAR(axis(0)[1], 0.0, 1e-7);
    EXPECT_NEAR(axis(1)[2], 0.0, 1e-7);
    EXPECT_GT(axis(2)[2], 0.0);
  }
  EXPECT_EQ(v.Cell_Axes_Work, v.Cell_Axes);
  // View_Matrix is the inverse of cell 1's frame matrix: it takes a* back to (1, 0, 0).
  const auto& m = v.View_Matrix;
  const auto& rec = v.Cell_Axes[0];
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < 3; ++i) {
      double x = 0;
      for (int j = 0; j < 3; ++j) x += m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * rec[static_cast<std::size_t>(3 + 3 * a + j)];
      EXPECT_NEAR(x, a == i ? 1.0 : 0.0, 1e-4);
    }
}

TEST(VisualiserCellAxes, NoCellsLeaveViewMatrix) {
  auto& v = View_Data();
  v.View_Matrix = {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}};
  Visualiser_Job().Num_Cells = 0;
  Cell_Axes_In_View();
  EXPECT_EQ(v.View_Matrix[0][0], 2.0f);
}

}  // namespace
