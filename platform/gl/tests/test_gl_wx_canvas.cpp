// The GL canvas under a real X server (run under xvfb-run; CTest label gui):
// a wxGLCanvas in a dialog field, and one filling a child window, shows the
// sphere scene, and a screen capture by ImageMagick's import matches the
// OSMesa raster of that scene within the golden tolerance; a redraw of
// another scene and a buffer swap show the new frame; a picture export from
// the window leaves the canvas current and drawing. Without a display the
// test is skipped.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/gl_export.h"
#include "platform/gl/gl_scene.h"
#include "platform/gl/gl_wx_canvas.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_wx_backend.h"
#include "test_gl_support.h"

// OSMesa keeps its framebuffers past OSMesaDestroyContext (a few hundred
// bytes a context, inside the library); the leak checker of the sanitizer
// build is told so. Our own allocations are still checked.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace platform::gl {
namespace {

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "gl_wx_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

// The screen's pixels inside rect, captured by ImageMagick's import.
gfx::Raster capture(const ui::wx::ScreenRect& at, int screen_w, int screen_h) {
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("gl_wx_capture_" + std::to_string(::getpid()) + ".rgb")).string();
  const os::StartResult r =
      os::start_program({"import", "-window", "root", "-depth", "8", "rgb:" + file}, os::Wait::ForExit);
  EXPECT_TRUE(r.started) << "ImageMagick's import is missing";
  EXPECT_EQ(r.exit_status, 0);
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> shot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  gfx::Raster out(at.width, at.height);
  if (shot.size() != static_cast<std::size_t>(screen_w) * static_cast<std::size_t>(screen_h) * 3u) {
    ADD_FAILURE() << "capture of " << shot.size() << " bytes for a screen of " << screen_w << " x " << screen_h;
    return out;
  }
  for (int y = 0; y < at.height; ++y) {
    for (int x = 0; x < at.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(at.y + y) * static_cast<std::size_t>(screen_w) +
                             static_cast<std::size_t>(at.x + x)) * 3u;
      out.set(x, y, gfx::rgb(shot[i], shot[i + 1], shot[i + 2]));
    }
  }
  return out;
}

struct PlacementCase {
  const char* name;
  wx::Placement placement;
  friend void PrintTo(const PlacementCase& p, std::ostream* os) { *os << p.name; }
};

class GlWxCanvas : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(GlWxCanvas, ShowsTheSphereAndASwapShowsTheNextFrame) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;  // the toolkit's event loop
  ui::ScopedBackend use(b);
  wx::CanvasSpec spec;
  spec.placement = GetParam().placement;
  spec.title = "3-D view";
  // A dialog with the canvas as a field inside it; a child window that the
  // canvas fills.
  const bool field = spec.placement == wx::Placement::DialogField;
  spec.window_width = test::kWidth + (field ? 40 : 0);
  spec.window_height = test::kHeight + (field ? 40 : 0);
  spec.x = 20;
  spec.y = 20;
  spec.width = test::kWidth;
  spec.height = test::kHeight;
  wx::CanvasContext ctx(spec);
  ASSERT_TRUE(ctx.valid()) << ctx.error();
  int frames = 0;
  test::Build scene = test::sphere_scene;
  ctx.on_paint([&] {
    Scene s(ctx.backend());
    scene(s);
    ctx.swap_buffers();
    ++frames;
  });
  b.pump(800);
  ASSERT_GE(frames, 1) << "the canvas was never painted";
  ASSERT_EQ(ctx.width(), test::kWidth);
  ASSERT_EQ(ctx.height(), test::kHeight);
  const ui::wx::ScreenRect at = ctx.screen_rect();
  const int screen_w = b.screen_info(ui::kScreenWidth);
  const int screen_h = b.screen_info(ui::kScreenHeight);
  // The same scene rendered off screen by OSMesa, in this process beside
  // the on-screen context (the canvas is made current again for each paint).
  const gfx::Raster want_sphere = test::render(test::sphere_scene);
  const gfx::Raster shown = capture(at, screen_w, screen_h);
  test::offer_golden(std::string("wx_capture_sphere_") + GetParam().name + ".png", shown);
  gfx::RasterDifference d = gfx::compare_rasters(shown, want_sphere, test::kChannelTolerance);
  EXPECT_LE(d.differing, test::kDifferingPixels) << d.differing << " pixels differ (largest " << d.largest << ")";

  // Redraw with the cube: after the swap the screen shows the cube, no
  // longer the sphere.
  scene = test::cube_scene;
  const int before = frames;
  ctx.on_paint([&] {
    Scene s(ctx.backend());
    scene(s);
    ctx.swap_buffers();
    ++frames;
  });
  b.pump(600);
  ASSERT_GT(frames, before);
  const gfx::Raster next = capture(ctx.screen_rect(), screen_w, screen_h);
  test::offer_golden(std::string("wx_capture_cube_") + GetParam().name + ".png", next);
  d = gfx::compare_rasters(next, test::render(test::cube_scene), test::kChannelTolerance);
  EXPECT_LE(d.differing, test::kDifferingPixels) << d.differing << " pixels differ (largest " << d.largest << ")";
  EXPECT_GT(gfx::compare_rasters(next, want_sphere, test::kChannelTolerance).differing, 2 * test::kDifferingPixels);

  // A picture export from the window (off screen, the canvas current before
  // and after), then the canvas draws the sphere again.
  ASSERT_TRUE(ctx.make_current());
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("gl_wx_export_" + std::to_string(::getpid()) + ".png")).string();
  const gfx::WriteOutcome w = export_view(gfx::PictureKind::Png, file, test::kWidth, test::kHeight, test::sphere_scene);
  ASSERT_TRUE(w.ok) << w.message;
  EXPECT_TRUE(ctx.is_current());
  const std::optional<gfx::Raster> exported = gfx::read_png(file);
  std::filesystem::remove(file);
  ASSERT_TRUE(exported);
  EXPECT_EQ(gfx::compare_rasters(*exported, want_sphere, 0).differing, 0);
  scene = test::sphere_scene;
  const int again = frames;
  ctx.on_paint([&] {
    Scene s(ctx.backend());
    scene(s);
    ctx.swap_buffers();
    ++frames;
  });
  b.pump(600);
  ASSERT_GT(frames, again);
  d = gfx::compare_rasters(capture(ctx.screen_rect(), screen_w, screen_h), want_sphere, test::kChannelTolerance);
  EXPECT_LE(d.differing, test::kDifferingPixels) << d.differing << " pixels differ after the export";
}

INSTANTIATE_TEST_SUITE_P(Placements, GlWxCanvas,
                         ::testing::Values(PlacementCase{"DialogField", wx::Placement::DialogField},
                                           PlacementCase{"ChildWindow", wx::Placement::ChildWindow}),
                         [](const ::testing::TestParamInfo<PlacementCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace platform::gl
