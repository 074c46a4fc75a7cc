// The GL canvas standing in for the drawing area of a window the kit shows
// (run under xvfb-run; CTest label gui): it fills the kit's child window at
// the client size asked for, the screen shows the scene drawn at the
// canvas's size, a resize of the kit's window resizes the canvas and the
// next frame fills it, the window's close button reaches the program's
// handler (the window stays until the program closes it), and the kit's own
// control comes back when the canvas goes. A window closed by the kit before the canvas leaves nothing
// dangling. Without a display the test is skipped.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/window.h>

#include "platform/gl/gl_scene.h"
#include "platform/gl/gl_wx_canvas.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_wx_backend.h"
#include "test_gl_support.h"

namespace platform::gl {
namespace {

bool in_window_toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "gl_wx_in_window_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

gfx::Raster capture_rect(const ui::wx::ScreenRect& at, int screen_w, int screen_h) {
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("gl_wx_in_window_" + std::to_string(::getpid()) + ".rgb")).string();
  const os::StartResult r =
      os::start_program({"import", "-window", "root", "-depth", "8", "rgb:" + file}, os::Wait::ForExit);
  EXPECT_TRUE(r.started) << "ImageMagick's import is missing";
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

// The sphere of the golden scenes, drawn at any size.
void sphere_at(Scene& s, int width, int height) {
  test::standard_view(s, {0, 0, 6});
  s.define_material("ruby", test::material(0.85f, 0.15f, 0.1f, 0.6f, 40.0f));
  s.begin_frame(width, height);
  s.use_material("ruby");
  s.sphere({0, 0, 0}, 1.2);
  s.end_frame();
}

TEST(GlWxInWindow, FillsTheKitsWindowAndFollowsItsResizes) {
  if (!in_window_toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  const int window = b.open_child_window("kit window", 300);
  auto* host = static_cast<wxWindow*>(b.native_window(window));
  ASSERT_NE(host, nullptr);
  ASSERT_FALSE(host->GetChildren().empty());
  wxWindow* kit_control = host->GetChildren().front();
  {
    wx::CanvasSpec spec;
    spec.placement = wx::Placement::InWindow;
    spec.kit = &b;
    spec.window = window;
    spec.window_width = test::kWidth;
    spec.window_height = test::kHeight;
    wx::CanvasContext ctx(spec);
    ASSERT_TRUE(ctx.valid()) << ctx.error();
    EXPECT_FALSE(kit_control->IsShown());
    int frames = 0;
    ctx.on_paint([&] {
      Scene s(ctx.backend());
      sphere_at(s, ctx.width(), ctx.height());
      ctx.swap_buffers();
      ++frames;
    });
    b.pump(800);
    ASSERT_GE(frames, 1) << "the canvas was never painted";
    EXPECT_EQ(ctx.width(), test::kWidth);
    EXPECT_EQ(ctx.height(), test::kHeight);
    EXPECT_EQ(host->GetClientSize(), wxSize(test::kWidth, test::kHeight));
    // The canvas covers the window's whole drawing area.
    const ui::wx::ScreenRect at = ctx.screen_rect();
    const wxPoint host_at = host->ClientToScreen(wxPoint(0, 0));
    EXPECT_EQ(at.x, host_at.x);
    EXPECT_EQ(at.y, host_at.y);
    const int screen_w = b.screen_info(ui::kScreenWidth);
    const int screen_h = b.screen_info(ui::kScreenHeight);
    gfx::RasterDifference d = gfx::compare_rasters(capture_rect(at, screen_w, screen_h), test::render(test::sphere_scene),
                                                   test::kChannelTolerance);
    EXPECT_LE(d.differing, test::kDifferingPixels) << d.differing << " pixels differ (largest " << d.largest << ")";

    // The kit's window made larger: the canvas follows and the next frame,
    // drawn at the new size, fills it.
    const int before = frames;
    host->SetClientSize(2 * test::kWidth, 2 * test::kHeight);
    b.pump(800);
    EXPECT_GT(frames, before);
    ASSERT_EQ(ctx.width(), 2 * test::kWidth);
    ASSERT_EQ(ctx.height(), 2 * test::kHeight);
    const gfx::Raster want = test::render([](Scene& s) { sphere_at(s, 2 * test::kWidth, 2 * test::kHeight); },
                                          RenderMethod::Gouraud, 2 * test::kWidth, 2 * test::kHeight);
    d = gfx::compare_rasters(capture_rect(ctx.screen_rect(), screen_w, screen_h), want, test::kChannelTolerance);
    EXPECT_LE(d.differing, 4 * test::kDifferingPixels) << d.differing << " pixels differ after the resize";

    // The window's close button: held back and handed to the program.
    int closes = 0;
    ctx.on_close([&] { ++closes; });
    host->Close();
    b.pump(200);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(host->IsShown());
    EXPECT_TRUE(ctx.make_current());
  }
  // The canvas gone, the kit's control is there again.
  EXPECT_TRUE(kit_control->IsShown());
  EXPECT_EQ(host->GetChildren().size(), 1u);
  b.close_child_window(window);
  b.pump(100);
}

TEST(GlWxInWindow, KitClosingItsWindowFirstLeavesTheCanvasHarmless) {
  if (!in_window_toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  const int window = b.open_child_window("kit window", 200);
  wx::CanvasSpec spec;
  spec.placement = wx::Placement::InWindow;
  spec.kit = &b;
  spec.window = window;
  auto ctx = std::make_unique<wx::CanvasContext>(spec);
  ASSERT_TRUE(ctx->valid()) << ctx->error();
  b.pump(300);
  b.close_child_window(window);
  b.pump(300);  // the frame is destroyed in the toolkit's idle time
  EXPECT_FALSE(ctx->make_current());
  EXPECT_EQ(ctx->width(), 0);
  ctx->swap_buffers();
  ctx.reset();
}

TEST(GlWxInWindow, UnknownWindowIsRefusedWithAMessage) {
  if (!in_window_toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  wx::CanvasSpec spec;
  spec.placement = wx::Placement::InWindow;
  spec.kit = &b;
  spec.window = 9999;
  wx::CanvasContext ctx(spec);
  EXPECT_FALSE(ctx.valid());
  EXPECT_NE(ctx.error().find("9999"), std::string::npos) << ctx.error();
  EXPECT_FALSE(ctx.make_current());
}

}  // namespace
}  // namespace platform::gl
