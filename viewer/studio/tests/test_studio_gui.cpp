// zt_studio over the wxWidgets backend under a real X server (CTest label
// gui, run under xvfb-run; without a display the test skips): the program
// opens the perovskite scene, a capture of the screen shows the atoms'
// colours in the GL canvas, a drag with the real mouse turns the view, and
// Exit closes the window.
// ZT_STUDIO_GUI_CAPTURE=<file.png> keeps the capture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gfx_raster.h"
#include "platform/gl/gl_wx_canvas.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"
#include "viewer/studio/studio_window.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace st = zenthrop::viewer::studio;

// Answers false both when DISPLAY is unset and when the toolkit does not start, and either way the
// caller skips. The two variables have to be in the environment before start_toolkit: one keeps
// GSettings in memory instead of the user's store, the other keeps GTK's accessibility bridge off.
bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  // Static and writable, so the argument strings stay valid after this function returns.
  static char name[] = "viewer_studio_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

TEST(StudioGui, OpensTheSceneShowsItsColoursAndCloses) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  st::Reset_Studio();
  const fs::path old = fs::current_path();
  // The process id keeps two runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("zt_studio_gui_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(std::string(TAVELOX_TEST_DATA) + "/studio_scene.qvb", dir / "scene.qvb");
  fs::current_path(dir);
  {
    ui::wx::WxBackend b;
    ui::ScopedBackend use(b);
    // Borrowed pointer: the factory below sets it only on success, and the context itself is
    // handed on through the unique_ptr.
    platform::gl::wx::CanvasContext* shown = nullptr;
    auto make_canvas = [&shown]() -> std::unique_ptr<platform::gl::Context> {
      platform::gl::wx::CanvasSpec spec;
      spec.placement = platform::gl::wx::Placement::ChildWindow;
      spec.title = "ZtStudio";
      spec.window_width = spec.width = st::kHeadlessWidth;
      spec.window_height = spec.height = st::kHeadlessHeight;
      auto c = std::make_unique<platform::gl::wx::CanvasContext>(spec);
      // A new canvas may refuse to become current until its window is on the screen, so events are
      // served between tries, for at most 100 rounds.
      for (int i = 0; i < 100 && c->valid() && !c->make_current(); ++i) platform::gl::wx::serve_events(20);
      if (!c->valid() || !c->make_current()) return nullptr;
      shown = c.get();
      return c;
    };
    {
      st::Studio s(make_canvas);
      s.Start("scene.qvb");
      ASSERT_NE(shown, nullptr) << "no GL canvas";
      shown->on_paint([&s] { s.Redraw(); });
      EXPECT_EQ(s.Objects().Atoms().size(), 3u);
      // The pumps around the redraw let the window appear and the frame reach the screen; a
      // capture taken earlier could miss the atoms.
      b.pump(800);
      s.Redraw();
      b.pump(300);
      const std::string capture =
          std::getenv("ZT_STUDIO_GUI_CAPTURE") != nullptr ? std::getenv("ZT_STUDIO_GUI_CAPTURE") : (dir / "screen.png").string();
      platform::os::SpawnRunner spawn;
      // Capturing the root window makes image pixels match screen coordinates, so screen_rect can
      // index the image directly.
      const std::vector<std::string> argv{"import", "-window", "root", capture};
      ASSERT_EQ(spawn.run(argv, platform::os::Wait::ForExit).exit_status, 0);
      const auto screen = platform::gfx::read_png(capture);
      ASSERT_TRUE(screen.has_value());
      // The canvas's part of the screen: not blank, and the three atom hues.
      const ui::wx::ScreenRect r = shown->screen_rect();
      int red = 0, green = 0, blue = 0, distinct = 0;
      std::uint32_t first = 0;
      bool have_first = false;
      const auto px = screen->rgba();
      // The bounds are the overlap of canvas and screen, so a canvas partly off the screen never
      // indexes outside the image.
      for (int y = std::max(0, r.y); y < std::min(screen->height(), r.y + r.height); ++y) {
        for (int x = std::max(0, r.x); x < std::min(screen->width(), r.x + r.width); ++x) {
          const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(screen->width()) +
                                 static_cast<std::size_t>(x)) * 4u;
          const int R = px[i], G = px[i + 1], B = px[i + 2];
          const std::uint32_t c = static_cast<std::uint32_t>(R << 16 | G << 8 | B);
          if (!have_first) first = c, have_first = true;
          // Counts pixels that differ from the first one, not the number of different colours.
          if (c != first) ++distinct;
          // A channel counts only when it is more than twice each other plus 10: R = 200 needs G
          // and B at 94 or less. Greys and whites therefore match none, and no pixel matches two.
          if (R > 60 && R > 2 * G + 10 && R > 2 * B + 10) ++red;
          if (G > 60 && G > 2 * R + 10 && G > 2 * B + 10) ++green;
          if (B > 60 && B > 2 * R + 10 && B > 2 * G + 10) ++blue;
        }
      }
      EXPECT_GT(r.width, 0);
      EXPECT_GT(distinct, 1000);
      EXPECT_GT(green, 100);
      EXPECT_GT(blue, 30);
      EXPECT_GT(red, 30);

      // A drag with the real mouse, from the canvas's centre to the middle
      // of its right edge, turns the view about y as the trackball says.
      shown->on_mouse(st::kDrawingArea, [&b](const ui::Message& m) { b.queue_message(m); });
      const auto xdo = [&spawn](std::vector<std::string> words) {
        words.insert(words.begin(), "xdotool");
        return spawn.run(words, platform::os::Wait::ForExit).exit_status;
      };
      const int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
      ASSERT_EQ(xdo({"mousemove", std::to_string(cx), std::to_string(cy)}), 0);
      b.pump(100);
      xdo({"mousedown", "1"});
      b.pump(100);
      // With a width of 400 the offsets are 49, 99, 149 and 199, so the last stop is still inside
      // the canvas. Pumping after each move lets the canvas take it before the next.
      for (int step = 1; step <= 4; ++step) {
        xdo({"mousemove", std::to_string(cx + step * (r.width / 2 - 1) / 4), std::to_string(cy)});
        b.pump(60);
      }
      xdo({"mouseup", "1"});
      b.pump(200);
      while (b.queued_messages() > 0) s.Handle(ui::wait_message());
      const auto& q = s.Objects().View.Orientation;
      EXPECT_FALSE(s.Objects().View.Dragging);
      // In a unit quaternion this component is the sine of half the angle, so 0.5 means a turn of
      // more than 60 degrees; abs accepts either direction.
      EXPECT_GT(std::abs(q[2]), 0.5) << "the drag did not turn the view about y";
      EXPECT_NEAR(q[1], 0.0, 0.05);
      EXPECT_NEAR(q[3], 0.0, 0.05);
      EXPECT_FALSE(s.Handle(ui::Message::menu(st::kExit)));
      EXPECT_TRUE(s.Ended());
    }
    // Checked after the Studio is destroyed but while the backend still lives.
    EXPECT_FALSE(b.main_window_open());
    EXPECT_TRUE(b.errors().empty()) << (b.errors().empty() ? "" : b.errors().front());
  }
  // Leaves the folder before it is removed.
  fs::current_path(old);
  fs::remove_all(dir);
  st::Reset_Studio();
}

}  // namespace
