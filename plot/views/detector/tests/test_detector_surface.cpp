// The surface view of the detector window: the mesh of the zone, the camera
// and its steps, the turn of a drag, the view's own loop and its picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/gfx/gfx_raster.h"
#include "plot/views/detector/detector_surface.h"
#include "plot/views/detector/tests/test_detector_support.h"

// Mesa keeps allocations of its own past the end of the program.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace plot::views::detector::test {
namespace {

namespace gfx = platform::gfx;

// The same vector width on every machine, so the rendered pictures agree.
const bool kSurfaceVectorWidthSet = ::setenv("LP_NATIVE_VECTOR_WIDTH", "256", 0) == 0;

// A 64 x 64 image (i + j) / 6 with its largest value 20 at the far corner.
void put_image(int nx = 64, int ny = 64) {
  Detector_Window_State& s = Detector_State();
  s.Detector_NX = nx, s.Detector_NY = ny;
  Set_Pixel_Grid();
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i)
      s.Detector_Image[static_cast<std::size_t>((j - 1) * nx + i - 1)] = static_cast<float>(i + j - 2) * 20.0f / 126.0f;
}

TEST(DetectorSurfaceMesh, ZonesGiveVerticesAndFacets) {
  Reset_Detector_Tests();
  put_image();
  struct Case {
    const char* name;
    float x1, x2, y1, y2;
    int ix1, ix2, iy1, iy2, vertices, facets;
    bool small;
  };
  for (const Case& c : {Case{"four_by_four", 1, 4, 1, 4, 1, 4, 1, 4, 16, 9, false},
                        Case{"three_wide", 1, 3, 1, 4, 1, 3, 1, 4, 12, 0, true},
                        Case{"beyond", 0.4f, 70.6f, 2, 6, 1, 64, 2, 6, 64 * 5, 63 * 4, false},
                        Case{"reversed", 10, 2, 1, 8, 10, 2, 1, 8, 0, 0, true}}) {
    SCOPED_TRACE(c.name);
    Surface_Mesh m;
    Build_Surface_Mesh(c.x1, c.x2, c.y1, c.y2, m);
    EXPECT_EQ(m.ix1, c.ix1);
    EXPECT_EQ(m.ix2, c.ix2);
    EXPECT_EQ(m.iy1, c.iy1);
    EXPECT_EQ(m.iy2, c.iy2);
    EXPECT_EQ(m.too_small, c.small);
    EXPECT_EQ(static_cast<int>(m.x.size()), c.vertices);
    EXPECT_EQ(static_cast<int>(m.facets.size()), c.facets);
  }
  Surface_Mesh m;
  Build_Surface_Mesh(1, 4, 1, 4, m);
  EXPECT_EQ(m.facets[0], (std::array<int, 4>{1, 2, 6, 5}));
  EXPECT_EQ(m.facets[8], (std::array<int, 4>{11, 12, 16, 15}));
  // Vertex 6 is column 2 of row 2 with its image value.
  EXPECT_EQ(m.x[5], 2.0);
  EXPECT_EQ(m.y[5], 2.0);
  EXPECT_FLOAT_EQ(static_cast<float>(m.z[5]), 2.0f * 20.0f / 126.0f);
}

// In reciprocal space the image is the map's size, smaller than the
// detector: the zone is kept within the image's own extents.
TEST(DetectorSurfaceMesh, MapImageBoundsTheZone) {
  Reset_Detector_Tests();
  Detector_Window_State& s = Detector_State();
  s.Detector_NX = s.Detector_NY = 64;
  s.Pixel_X.assign(10, 0.0f);
  s.Pixel_Y.assign(7, 0.0f);
  s.Detector_Image.assign(70, 1.0f);
  Surface_Mesh m;
  Build_Surface_Mesh(1, 64, 1, 64, m);
  EXPECT_EQ(m.ix2, 10);
  EXPECT_EQ(m.iy2, 7);
  EXPECT_EQ(m.x.size(), 70u);
  EXPECT_EQ(m.facets.size(), 9u * 6u);
}

TEST(DetectorSurfaceCamera, ZoomStepsAreClamped) {
  struct Case {
    float d;
    int button;
    float out;
  };
  for (const Case& c : {Case{12, 4, 10}, {10, 4, 10}, {60, 4, 55}, {498, 5, 500}, {500, 5, 500}, {60, 5, 65},
                        {-30, 5, -25}, {-30, 4, 10}, {60, 1, 60}}) {
    SCOPED_TRACE(::testing::Message() << c.d << " code " << c.button);
    EXPECT_FLOAT_EQ(Surface_Zoom(c.d, c.button), c.out);
  }
  float d = 60;
  for (int i = 0; i < 10; ++i) d = Surface_Zoom(d, 5);
  EXPECT_FLOAT_EQ(d, 110);
}

TEST(DetectorSurfaceCamera, TurnsMoveTheCameraColumn) {
  Surface_Matrix m = Surface_Identity();
  const std::array<float, 3> c0 = Surface_Camera(60, m);
  EXPECT_FLOAT_EQ(c0[2], 60);
  Surface_Rotate(m, -5.0f, 2);
  const std::array<float, 3> c = Surface_Camera(1, m);
  EXPECT_NEAR(c[0], std::sin(-5.0 * M_PI / 180), 1e-6);
  EXPECT_NEAR(c[1], 0, 1e-6);
  EXPECT_NEAR(c[2], std::cos(5.0 * M_PI / 180), 1e-6);
  Surface_Rotate(m, 5.0f, 2);
  for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR(m[k], Surface_Identity()[k], 1e-6) << k;
  Surface_Rotate(m, 90.0f, 1);
  const std::array<float, 3> up = Surface_Camera(1, m);
  EXPECT_NEAR(up[1], -1.0f, 1e-6);  // the x turn tips the camera column towards -y
}

class DetectorSurfaceRun : public ::testing::Test {
 protected:
  // The off-screen context goes with the test that made it.
  void TearDown() override { Reset_Detector_Surface(); }
  void SetUp() override {
    Reset_Detector_Tests();
    open_window_parts();
    put_image();
    Plot().Win_Xmin = 1, Plot().Win_Xmax = 4, Plot().Win_Ymin = 1, Plot().Win_Ymax = 4;
  }
  int open_surface(int size) {
    Detector_State().Surface_Window = ui::backend().open_child_window("3D Plot", size);
    return Detector_State().Surface_Window;
  }
};

TEST_F(DetectorSurfaceRun, CameraStepsDragAndCloseInTheViewsLoop) {
  const int w = open_surface(360);
  const int pane = Detector_State().Detector_Child_Window;
  std::vector<ui::Message> events;
  for (int i = 0; i < 10; ++i) events.push_back(ui::Message::press(w, 5, 10, 10));
  events.push_back(ui::Message::press(pane, 5, 10, 10));  // another window's: ignored
  events.push_back(ui::Message::press(w, 1, 100, 100));
  events.push_back(ui::Message::move(w, 110, 100));
  events.push_back(ui::Message::release(w, 1, 110, 100));
  events.push_back(ui::Message::move(w, 300, 300));  // no drag: nothing turns
  events.push_back(ui::Message::close(w));
  for (const ui::Message& m : events) headless().push_events({m});
  Plot_Detector_Surface();
  const Surface_View_State& v = Surface_View();
  EXPECT_EQ(Detector_State().Surface_Window, -1);
  EXPECT_EQ(v.Facets_Drawn, 9);
  EXPECT_FLOAT_EQ(v.Distance, 110.0f);
  // Ten pixels to the right with N = 360: -5 degrees about axis 2.
  Surface_Matrix want = Surface_Identity();
  Surface_Rotate(want, -5.0f, 2);
  Surface_Rotate(want, 0.0f, 1);
  for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR(v.Surface_Rotation[k], want[k], 1e-6) << k;
  EXPECT_FLOAT_EQ(v.Target[0], 2.5f);
  EXPECT_FLOAT_EQ(v.Target[1], 2.5f);
}

TEST_F(DetectorSurfaceRun, TooSmallZoneShowsTheMessageAndKeepsTheWindow) {
  const int w = open_surface(280);
  Plot().Win_Xmax = 3;
  Plot_Detector_Surface();
  EXPECT_EQ(Detector_State().Surface_Window, w);
  EXPECT_NE(headless().transcript_text().find("You need to increase the zone to PLOT"), std::string::npos)
      << headless().transcript_text();
}

TEST_F(DetectorSurfaceRun, FirstViewMatchesTheGoldenRaster) {
  const int w = open_surface(96);
  // A zone of 16 x 12 pixels under a camera 60 above (the image's largest value is 20).
  Plot().Win_Xmin = 1, Plot().Win_Xmax = 16, Plot().Win_Ymin = 1, Plot().Win_Ymax = 12;
  headless().push_events({ui::Message::close(w)});
  Plot_Detector_Surface();
  const gfx::Raster& r = Surface_Picture();
  if (r.width() == 0) GTEST_SKIP() << "no off-screen OpenGL context";
  EXPECT_FLOAT_EQ(Surface_View().Distance, 60.0f);
  const std::string golden = data_path("surface_golden.png");
  if (std::getenv("TAVELOX_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(gfx::write_png(r, golden));
  }
  std::string error;
  const std::optional<gfx::Raster> want = gfx::read_png(golden, &error);
  ASSERT_TRUE(want.has_value()) << error;
  ASSERT_EQ(want->width(), r.width());
  ASSERT_EQ(want->height(), r.height());
  // The same picture up to a few pixels of rasterisation.
  long differ = 0;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) differ += r.at(x, y) != want->at(x, y);
  EXPECT_LE(differ, r.width() * r.height() / 100);
  long coloured = 0;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) coloured += r.at(x, y) != gfx::kWhite;
  EXPECT_GT(coloured, r.width() * r.height() / 20) << "the surface is in view";
  EXPECT_LT(coloured, r.width() * r.height() * 9 / 10) << "and the background round it";
}

}  // namespace
}  // namespace plot::views::detector::test
