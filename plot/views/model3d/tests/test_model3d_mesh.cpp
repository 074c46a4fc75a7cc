// The model mesh of a contour matrix (grid, facets, rods, labels,
// materials), its model file, and the model window's handlers: wheel
// limits, dragging, the spin, the scale factors and the low-pass filter.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/views/model3d/tests/test_model3d_support.h"

namespace {

namespace fs = std::filesystem;
using namespace plot::views::model3d;
using plot::views::model3d::test::set_matrix;

Model3D_Mesh mesh_of(int nx, int ny) {
  set_matrix(nx, ny);
  EXPECT_TRUE(Model3D_Take_Contour_Data());
  return Build_Model3D_Mesh();
}

TEST(Model3DMesh, TenByFourGridOfUnitScale) {
  const Model3D_Mesh m = mesh_of(10, 4);
  EXPECT_EQ(m.surface_facets, 27);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(m.x[static_cast<std::size_t>(i)], -1.5 + i / 3.0, 1e-12);
  for (int l = 0; l < 4; ++l) EXPECT_NEAR(m.z[static_cast<std::size_t>(l * 10)], -1.0 + l * 2.0 / 3.0, 1e-12);
  double lo = 1e9, hi = -1e9;
  for (std::size_t k = 0; k < 40; ++k) lo = std::min(lo, m.y[k]), hi = std::max(hi, m.y[k]);
  EXPECT_NEAR(lo, -2.5 / 3.0, 1e-9);
  EXPECT_NEAR(hi, 2.5 - 2.5 / 3.0, 1e-6);
  // Facet (l, i) = (1, 1) is v, v + 1, v + nx + 1, v + nx.
  EXPECT_EQ(m.facets[0], (std::vector<int>{1, 2, 12, 11}));
  EXPECT_EQ(m.facets[26], (std::vector<int>{29, 30, 40, 39}));
  ASSERT_EQ(m.materials.size(), 6u);
  EXPECT_EQ(m.materials[0], gfx::rgb(160, 50, 192));
  EXPECT_EQ(m.materials[1], gfx::rgb(30, 212, 192));
  EXPECT_EQ(m.materials[5], gfx::rgb(0, 0, 0));
  for (int f = 0; f < 27; ++f) EXPECT_EQ(m.facet_material[static_cast<std::size_t>(f)], 1);
}

TEST(Model3DMesh, RodsLieWhereTheAxesAre) {
  const Model3D_Mesh m = mesh_of(10, 4);
  const double W = 3, D = 2, B = 2.5 / 3;
  // Two rods of 20 rings of 8 vertices after the 40 grid points.
  ASSERT_EQ(m.x.size(), 40u + 320u);
  ASSERT_EQ(m.facets.size(), 27u + 2u * 19u * 8u);
  for (std::size_t k = 40; k < 200; ++k) {
    SCOPED_TRACE(k);
    EXPECT_LE(std::hypot(m.y[k] + B, m.z[k] - 0.55 * D), 0.025 + 1e-12);
    EXPECT_LE(std::fabs(m.x[k]), W / 2 + 1e-12);
  }
  for (std::size_t k = 200; k < 360; ++k) {
    SCOPED_TRACE(k);
    EXPECT_LE(std::hypot(m.x[k] + 0.55 * W, m.y[k] + B), 0.025 + 1e-12);
    EXPECT_LE(std::fabs(m.z[k]), D / 2 + 1e-12);
  }
  // The rod's ends reach the ends of its axis.
  EXPECT_NEAR(m.x[40], -W / 2, 1e-12);
  EXPECT_NEAR(m.z[200 + 159], D / 2 - 0.005, 1e-12);
  for (std::size_t f = 27; f < m.facets.size(); ++f) EXPECT_EQ(m.facet_material[f], 6);
}

// Newell's normal of a facet taken in the object's order (the mesh's
// facets reversed, as Model3D_To_Object hands them on).
std::array<double, 3> object_normal(const Model3D_Mesh& m, const std::vector<int>& f) {
  std::array<double, 3> n{0, 0, 0};
  for (std::size_t k = 0; k < f.size(); ++k) {
    const std::size_t a = static_cast<std::size_t>(f[f.size() - 1 - k] - 1);
    const std::size_t b = static_cast<std::size_t>(f[(2 * f.size() - 2 - k) % f.size()] - 1);
    n[0] += (m.y[a] - m.y[b]) * (m.z[a] + m.z[b]);
    n[1] += (m.z[a] - m.z[b]) * (m.x[a] + m.x[b]);
    n[2] += (m.x[a] - m.x[b]) * (m.y[a] + m.y[b]);
  }
  return {n[0] / 2, n[1] / 2, n[2] / 2};
}

// A 13 x 7 grid: each cell is covered by exactly one facet of its four
// corners, and every facet faces up with the cell's own area projected on
// the base (a height field's facet normal has y = dx dz).
TEST(Model3DMesh, SurfaceCoversEachCellOnceFacingUp) {
  const int nx = 13, ny = 7;
  const Model3D_Mesh m = mesh_of(nx, ny);
  ASSERT_EQ(m.surface_facets, (nx - 1) * (ny - 1));
  std::vector<int> seen(static_cast<std::size_t>(nx * ny), 0);
  const double cell = (3.0 / (nx - 1)) * (2.0 / (ny - 1));
  for (int f = 0; f < m.surface_facets; ++f) {
    SCOPED_TRACE(f);
    std::vector<int> v = m.facets[static_cast<std::size_t>(f)];
    ASSERT_EQ(v.size(), 4u);
    const int low = *std::min_element(v.begin(), v.end());
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<int>{low, low + 1, low + nx, low + nx + 1}));
    EXPECT_NE(low % nx, 0);  // not the last point of a pattern
    ++seen[static_cast<std::size_t>(low - 1)];
    const std::array<double, 3> n = object_normal(m, m.facets[static_cast<std::size_t>(f)]);
    EXPECT_NEAR(n[1], cell, 1e-12);
  }
  for (int l = 0; l + 1 < ny; ++l)
    for (int i = 0; i + 1 < nx; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(l * nx + i)], 1) << i << " " << l;
}

// Both rods are the same solid of revolution, so both enclose it the same
// way round: the signed volume of each (sum of a . (b x c) / 6 over the
// object's facets) is the positive volume of the profile revolved in 8
// segments, 2.2026376233960949e-4 for L = W = 3 and 1.4955308422095369e-4
// for L = D = 2 (brute-force sum over the profile table in numpy). A rod
// handed on inside out has the same value negated.
TEST(Model3DMesh, BothRodsFaceOutward) {
  const Model3D_Mesh m = mesh_of(10, 4);
  const struct {
    const char* rod;
    std::size_t first;
    double volume;
  } rods[] = {{"x axis", 27, 2.2026376233960949e-4}, {"pattern axis", 27 + 152, 1.4955308422095369e-4}};
  for (const auto& r : rods) {
    SCOPED_TRACE(r.rod);
    double v = 0;
    for (std::size_t f = r.first; f < r.first + 152; ++f) {
      std::vector<int> t(m.facets[f].rbegin(), m.facets[f].rend());
      auto at = [&](int k) {
        const std::size_t i = static_cast<std::size_t>(t[static_cast<std::size_t>(k)] - 1);
        return std::array<double, 3>{m.x[i], m.y[i], m.z[i]};
      };
      for (std::size_t k = 1; k + 1 < t.size(); ++k) {
        const auto a = at(0), b = at(static_cast<int>(k)), c = at(static_cast<int>(k) + 1);
        v += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
              a[2] * (b[0] * c[1] - b[1] * c[0])) /
             6.0;
      }
    }
    EXPECT_NEAR(v, r.volume, 1e-12);
  }
  // The core of each rod between its first two rings (profile points 4
  // and 5, radius 0.005) faces away from its axis.
  for (std::size_t k = 0; k < 8; ++k) {
    const std::size_t fx = 27 + 3 * 8 + k, fz = 27 + 152 + 3 * 8 + k;
    const std::array<double, 3> nx = object_normal(m, m.facets[fx]), nz = object_normal(m, m.facets[fz]);
    const std::size_t vx = static_cast<std::size_t>(m.facets[fx][0] - 1);
    const std::size_t vz = static_cast<std::size_t>(m.facets[fz][0] - 1);
    EXPECT_GT(nx[1] * (m.y[vx] + 2.5 / 3) + nx[2] * (m.z[vx] - 0.55 * 2), 0.0) << k;
    EXPECT_GT(nz[0] * (m.x[vz] + 0.55 * 3) + nz[1] * (m.y[vz] + 2.5 / 3), 0.0) << k;
  }
}

TEST(Model3DMesh, ScaleFactorsStretchTheModel) {
  set_matrix(10, 4);
  ASSERT_TRUE(Model3D_Take_Contour_Data());
  ASSERT_TRUE(Model3D_Set_Scale(2.0f, 1.0f, 0.5f));
  const Model3D_Mesh m = Build_Model3D_Mesh();
  EXPECT_NEAR(m.x[9] - m.x[0], 6.0, 1e-12);
  EXPECT_NEAR(m.z[30] - m.z[0], 1.0, 1e-12);
}

TEST(Model3DMesh, LabelsOfBothAxes) {
  Model3D_Mesh m = mesh_of(10, 4);
  ASSERT_EQ(m.labels.size(), 12u);
  for (int j = 0; j < 5; ++j) EXPECT_EQ(m.labels[static_cast<std::size_t>(j)].text, std::to_string(10 + 10 * j) + ".0");
  EXPECT_NEAR(m.labels[2].at.x, 0.0, 1e-12);
  EXPECT_NEAR(m.labels[0].at.z, 0.625 * 2, 1e-12);
  // Four profiles: only the first and last pattern labels.
  EXPECT_EQ(m.labels[6].text, "1.0");
  EXPECT_EQ(m.labels[7].text, "");
  EXPECT_EQ(m.labels[8].text, "");
  EXPECT_EQ(m.labels[10].text, "4.0");
  EXPECT_EQ(m.labels[11].text, "Pattern");
  // Eight: rows 2, 4 and 6 in the middle.
  m = mesh_of(10, 8);
  EXPECT_EQ(m.labels[7].text, "2.0");
  EXPECT_EQ(m.labels[8].text, "4.0");
  EXPECT_EQ(m.labels[9].text, "6.0");
  EXPECT_EQ(m.labels[10].text, "8.0");
}

TEST(Model3DMesh, FlatMatrixLiesAtTheBase) {
  set_matrix(10, 4);
  for (float& z : plot::views::contour::Contour_Data().Contour_Z) z = 5.0f;
  ASSERT_TRUE(Model3D_Take_Contour_Data());
  const Model3D_Mesh m = Build_Model3D_Mesh();
  for (std::size_t k = 0; k < 40; ++k) EXPECT_NEAR(m.y[k], -2.5 / 3, 1e-12);
}

TEST(Model3DFile, NameTakesOwnExtension) {
  EXPECT_EQ(Model3D_File_Name("data.old.txt"), "data.old.w3d");
  EXPECT_EQ(Model3D_File_Name("model"), "model.w3d");
  EXPECT_EQ(Model3D_File_Name("/runs/my.dir/model"), "/runs/my.dir/model.w3d");
  EXPECT_EQ(Model3D_File_Name("/runs/my.dir/model.w3d"), "/runs/my.dir/model.w3d");
}

class Model3DFileRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("model3d_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(Model3DFileRoundTrip, SavedModelReadsBackToTheSameMesh) {
  const Model3D_Mesh m = mesh_of(12, 5);
  const std::string name = Model3D_File_Name((dir_ / "data.old.txt").string());
  std::string message;
  ASSERT_TRUE(Save_W3D(m, name, message)) << message;
  EXPECT_EQ(fs::path(name).filename(), "data.old.w3d");
  for (const auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().filename(), "data.old.w3d");
  Model3D_Mesh back;
  ASSERT_TRUE(Read_W3D(name, back, message)) << message;
  EXPECT_TRUE(back == m);
  std::ifstream in(name);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "W3D 1");
}

struct Bad_Model {
  const char* name;
  const char* text;
  const char* message;
  int line;
};
void PrintTo(const Bad_Model& b, std::ostream* os) { *os << b.name; }

const Bad_Model kBadModels[] = {
    {"Empty", "", "Empty model file", 0},
    {"OtherVersion", "W3D 2\n", "Not a W3D 1 model file", 1},
    {"NoMaterials", "W3D 1\nvertices 0\n", "Bad \"materials\" line", 2},
    {"ColourAboveOne", "W3D 1\nmaterials 1\n1.5 0 0\n", "Material colour outside 0..1", 3},
    {"ShortVertex", "W3D 1\nmaterials 1\n1 0 0\nvertices 1\n# a comment\n1 2\n", "Bad vertex line", 6},
    {"VertexNumberTooBig", "W3D 1\nmaterials 1\n1 0 0\nvertices 3\n0 0 0\n1 0 0\n0 1 0\nfacets 1\n3 1 2 4 1\n",
     "Bad vertex number in facet line", 9},
    {"MaterialNumberTooBig", "W3D 1\nmaterials 1\n1 0 0\nvertices 3\n0 0 0\n1 0 0\n0 1 0\nfacets 1\n3 1 2 3 2\n",
     "Bad material number in facet line", 9},
    {"TruncatedFacets", "W3D 1\nmaterials 1\n1 0 0\nvertices 3\n0 0 0\n1 0 0\n0 1 0\nfacets 2\n3 1 2 3 1\n",
     "Missing facet line", 9},
    {"TrailingLine", "W3D 1\nmaterials 0\nvertices 0\nfacets 0\nextra\n", "Unexpected line after the facets", 5},
};

class Model3DFileRefusal : public ::testing::TestWithParam<Bad_Model> {};

TEST_P(Model3DFileRefusal, NamesFileAndLine) {
  Model3D_Mesh m;
  m.x = {7};
  std::string message;
  EXPECT_FALSE(Parse_W3D(GetParam().text, "bad.w3d", m, message));
  EXPECT_EQ(message, std::string(GetParam().message) + " (bad.w3d, line " + std::to_string(GetParam().line) + ")");
  EXPECT_EQ(m.x, std::vector<double>{7});
}

INSTANTIATE_TEST_SUITE_P(Cases, Model3DFileRefusal, ::testing::ValuesIn(kBadModels),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Model3DHandlers, WheelStopsAtTwoAndThirty) {
  Reset_Model3D_View();
  for (int k = 0; k < 15; ++k) Model3D_Wheel(1);
  EXPECT_FLOAT_EQ(Model3D().view_distance, 30.0f);
  for (int k = 0; k < 40; ++k) Model3D_Wheel(-1);
  EXPECT_FLOAT_EQ(Model3D().view_distance, 2.0f);
  // The eye follows: distance 2, elevation 22.5, azimuth -45.
  EXPECT_NEAR(std::hypot(Model3D().eye.x, Model3D().eye.y, Model3D().eye.z), 2.0, 1e-6);
}

TEST(Model3DHandlers, DraggingTurnsAndKeepsElevation) {
  Reset_Model3D_View();
  Model3D_Drag(0, 0, 1200, 800);  // not dragging: nothing
  EXPECT_FLOAT_EQ(Model3D().view_azimuth, -45.0f);
  Model3D_Press(1200, 400);
  Model3D_Drag(0, 400, 1200, 800);  // the whole width: half a turn
  EXPECT_FLOAT_EQ(Model3D().view_azimuth, 135.0f);
  Model3D().view_azimuth = 170;
  Model3D_Press(600, 400);
  Model3D_Drag(600 - 1200.0f * 20 / 180, 400, 1200, 800);
  EXPECT_NEAR(Model3D().view_azimuth, -170.0f, 1e-3);
  Model3D_Drag(600, -4000, 1200, 800);
  EXPECT_FLOAT_EQ(Model3D().view_elevation, 89.9f);
  Model3D_Drag(600, 9000, 1200, 800);
  EXPECT_FLOAT_EQ(Model3D().view_elevation, -89.9f);
  Model3D_Release();
  EXPECT_FALSE(Model3D().dragging);
}

TEST(Model3DHandlers, SpinWrapsIntoHalfOpenTurn) {
  Reset_Model3D_View();
  const struct {
    float azimuth, step, want;
  } cases[] = {{178, 5, -177}, {-178, -5, 177}, {175, 5, 180}, {-175, -5, 180}, {0, 4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.azimuth << " + " << c.step);
    Model3D().view_azimuth = c.azimuth;
    Model3D().animation_step = c.step;
    Model3D_Timer_Tick();
    EXPECT_FLOAT_EQ(Model3D().view_azimuth, c.want);
  }
  Model3D_Direction(false);
  Model3D_Speed(5);
  EXPECT_FLOAT_EQ(Model3D().animation_step, 5.0f);
  EXPECT_TRUE(Model3D().timer_running);
  Model3D_Direction(false);
  EXPECT_FLOAT_EQ(Model3D().animation_step, -5.0f);
  Model3D_Direction(true);
  EXPECT_FLOAT_EQ(Model3D().animation_step, 5.0f);
}

TEST(Model3DHandlers, ScaleFactorsWithinLimitsOnly) {
  EXPECT_TRUE(Model3D_Set_Scale(0.2f, 5.0f, 1.0f));
  EXPECT_FALSE(Model3D_Set_Scale(0.19f, 1.0f, 1.0f));
  EXPECT_FALSE(Model3D_Set_Scale(1.0f, 1.0f, 5.01f));
  EXPECT_FALSE(Model3D_Set_Scale(1.0f, std::nanf(""), 1.0f));
  EXPECT_FLOAT_EQ(Model3D().scale_x, 0.2f);
  EXPECT_FLOAT_EQ(Model3D().scale_y, 5.0f);
}

// The filter smooths the window's copy; the shared matrix stays as built.
TEST(Model3DHandlers, LowPassFilterSmoothsTheCopyOnly) {
  set_matrix(10, 5);
  const std::vector<float> shared = plot::views::contour::Contour_Data().Contour_Z;
  ASSERT_TRUE(Model3D_Take_Contour_Data());
  Model3D_LowPass_Filter();
  EXPECT_EQ(plot::views::contour::Contour_Data().Contour_Z, shared);
  EXPECT_NE(Model3D().z, shared);
  // The peak is lowered by smoothing.
  EXPECT_LT(*std::max_element(Model3D().z.begin(), Model3D().z.end()),
            *std::max_element(shared.begin(), shared.end()));
}

}  // namespace
