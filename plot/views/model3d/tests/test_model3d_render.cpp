// One OSMesa frame of the model of a fixed matrix in each render method
// against a golden raster: at most 0.5 % of the pixels may differ by more
// than 8 in a channel (the rasteriser may round edges differently between
// Mesa releases). VIEWS_UPDATE_GOLDEN writes the golden rasters instead.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/gl/gl_context.h"
#include "plot/views/model3d/tests/test_model3d_support.h"

// OSMesa keeps its framebuffers past OSMesaDestroyContext (inside the
// library); the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace {

using namespace plot::views::model3d;
using plot::views::model3d::test::set_matrix;

class Model3DRender : public ::testing::TestWithParam<int> {};

TEST_P(Model3DRender, FrameEqualsGoldenRaster) {
  set_matrix(24, 8);
  ASSERT_TRUE(Model3D_Take_Contour_Data());
  Reset_Model3D_View();
  Model3D().render_method = GetParam();
  gl::OffscreenContext ctx(320, 240);
  ASSERT_TRUE(ctx.make_current()) << ctx.error();
  gl::Model3d object;
  Model3D_To_Object(Build_Model3D_Mesh(), object);
  Render_Model3D(object, 320, 240);
  const gfx::Raster& r = ctx.front();
  const std::string file = std::string(TAVELOX_TEST_DATA) + "/render_method_" + std::to_string(GetParam()) + ".png";
  if (std::getenv("VIEWS_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(gfx::write_png(r, file));
    GTEST_SKIP() << "golden raster written";
  }
  std::string error;
  const auto want = gfx::read_png(file, &error);
  ASSERT_TRUE(want) << error;
  const gfx::RasterDifference d = gfx::compare_rasters(r, *want, 8);
  EXPECT_LE(d.differing, 320 * 240 / 200) << "largest channel difference " << d.largest;
  // Not a blank frame: the model is drawn over the grey background.
  int model = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) model += r.at(x, y) != gfx::rgb(192, 192, 192);
  EXPECT_GT(model, 1000);
}

INSTANTIATE_TEST_SUITE_P(Methods, Model3DRender, ::testing::Range(0, 6),
                         [](const auto& param_info) { return "Method" + std::to_string(param_info.param); });

}  // namespace
