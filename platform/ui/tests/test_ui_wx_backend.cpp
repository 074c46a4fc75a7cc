// The wxWidgets backend under a real X server (run under xvfb-run; CTest
// label gui): the main window with menu, status bar, text pane and a child
// window showing a canvas picture. A screen capture by ImageMagick's import
// must equal the picture in the child window's area pixel for pixel, and a
// posted Exit command must close the window. Without a display the test is
// skipped. No modal dialog is ever opened here.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_wx_backend.h"
#include "test_ui_support.h"

namespace platform::ui {
namespace {

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  // No settings daemon and no accessibility bus under a bare X server.
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "ui_wx_tests";
  static char* argv[] = {name, nullptr};
  return wx::start_toolkit(1, argv);
}

TEST(UiWxBackend, TheChildWindowShowsThePicturePixelForPixelAndExitCloses) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  set_resources(test::refinement_resources());
  wx::WxBackend b;
  ScopedBackend use(b);
  WindowOpen({"Zenthrop Program", 640, 420, 30001, 7});
  const SplitWindows s = WindowSplit({SplitOrientation::SideBySide, 0.4f});
  WEditFile(s.pane);
  WindowSelect(s.pane);
  append_text(" => Reading control file *.VMF ...\r\n");
  set_status_text("Normal Operation");
  WMenuSetState(40006, MenuState::Checked, true);
  b.pump(300);

  const WindowSize size = window_size(s.child);
  ASSERT_GT(size.width, 50);
  ASSERT_GT(size.height, 50);
  const int picture = gfx::WBitmapCreate(size.width, size.height);
  ASSERT_GT(picture, 0);
  ASSERT_TRUE(gfx::IGrSelect(gfx::kTargetPicture, picture));
  gfx::IGrUnits(0, 0, 10, 10);
  gfx::IGrColourN(gfx::kBlue);
  gfx::IGrFillPattern(gfx::FillStyle::Solid);
  gfx::IGrRectangle(1, 1, 4, 6);
  gfx::IGrFillPattern(gfx::FillStyle::Outline);
  gfx::IGrColourN(gfx::kRed);
  gfx::IGrRectangle(0, 0, 10, 10);
  gfx::IGrColourN(gfx::kDarkGreen);
  gfx::IGrMoveTo(0, 10);
  gfx::IGrLineTo(10, 0);
  gfx::IGrColourN(gfx::kBlack);
  gfx::IGrCharSize(0.04f, 0.06f);
  gfx::IGrCharOut(5, 8, "Chi2: 1.25", gfx::Align::Centre);
  ASSERT_TRUE(gfx::WBitmapPut(picture, s.child));
  b.pump(500);

  const wx::ScreenRect at = b.screen_rect(s.child);
  ASSERT_EQ(at.width, size.width);
  ASSERT_EQ(at.height, size.height);
  const int screen_w = b.screen_info(kScreenWidth);
  const int screen_h = b.screen_info(kScreenHeight);
  const std::string capture = (std::filesystem::temp_directory_path() /
                               ("ui_wx_capture_" + std::to_string(::getpid()) + ".rgb")).string();
  const os::StartResult r =
      os::start_program({"import", "-window", "root", "-depth", "8", "rgb:" + capture}, os::Wait::ForExit);
  ASSERT_TRUE(r.started) << "ImageMagick's import is missing";
  ASSERT_EQ(r.exit_status, 0);
  std::ifstream in(capture, std::ios::binary);
  const std::vector<unsigned char> shot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(capture);
  ASSERT_EQ(shot.size(), static_cast<std::size_t>(screen_w) * static_cast<std::size_t>(screen_h) * 3u);

  const gfx::Raster* want = gfx::picture_raster(picture);
  ASSERT_NE(want, nullptr);
  int wrong = 0;
  for (int y = 0; y < at.height; ++y) {
    for (int x = 0; x < at.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(at.y + y) * static_cast<std::size_t>(screen_w) +
                             static_cast<std::size_t>(at.x + x)) * 3u;
      const gfx::Colour got = gfx::rgb(shot[i], shot[i + 1], shot[i + 2]);
      if (got != want->at(x, y) && wrong++ < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << " on screen, " << want->at(x, y)
                      << " in the picture";
      }
    }
  }
  EXPECT_EQ(wrong, 0);

  // A posted Exit reaches the loop as a menu command; the program closes.
  b.post_command(40004);
  Message m;
  do {
    m = wait_message();
  } while (m.type != MessageType::MenuSelect);
  EXPECT_EQ(m.value, 40004);
  WindowClose();
  EXPECT_FALSE(b.main_window_open());
  EXPECT_TRUE(b.errors().empty());
}

// A child window larger than the main frame stands over the frame's client
// area, below its menu bar: a mode that puts its menu in the frame (the
// plotting program's generic graphics) is driven from a bar the child does
// not hide.
TEST(UiWxBackend, AChildWindowLeavesTheFramesMenuBarInSight) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  set_resources(test::refinement_resources());
  wx::WxBackend b;
  ScopedBackend use(b);
  WindowOpen({"Zenthrop Program", 800, 550, 30001, 7});
  b.pump(300);
  const int child = b.open_child_window("Generic graphics", 1000);
  b.pump(300);
  const wx::ScreenRect frame = b.frame_rect(kMainWindow);
  const wx::ScreenRect area = b.screen_rect(kMainWindow);
  const wx::ScreenRect shown = b.frame_rect(child);
  ASSERT_GT(shown.width, 0);
  ASSERT_GT(area.y, frame.y) << "the frame has a menu bar above its client area";
  EXPECT_GE(shown.y, area.y);
  EXPECT_EQ(shown.x, area.x);
  b.close_child_window(child);
  WindowClose();
  EXPECT_TRUE(b.errors().empty());
}

// The main window split for the refinement program (the pane 45 %) on a
// 1280 x 1024 screen's 0.7: the picture window gets its share of the final
// width, and a picture put into it is painted from what the window keeps,
// without a message for the program; the same picture again is not drawn.
TEST(UiWxBackend, ThePictureWindowKeepsItsShareAndRepaintsWithoutTheProgram) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  set_resources(test::refinement_resources());
  wx::WxBackend b;
  ScopedBackend use(b);
  WindowOpen({"Zenthrop Program", 896, 717, 30001, 7});
  const SplitWindows s = WindowSplit({SplitOrientation::SideBySide, 0.45f});
  WEditFile(s.pane);
  WindowSelect(s.pane);
  b.pump(500);
  const WindowSize main = window_size(kMainWindow);
  const WindowSize child = window_size(s.child);
  ASSERT_GT(main.width, 800);
  // The picture window: the right 55 % less the sash (a few pixels).
  EXPECT_NEAR(child.width, 0.55 * main.width, 0.02 * main.width) << "main window " << main.width;
  EXPECT_NEAR(window_size(s.pane).width, 0.45 * main.width, 0.02 * main.width);
  // What the opening queued (sizes) is the program's; then nothing is left.
  for (std::size_t n = b.queued_messages(); n > 0; --n) (void)wait_message();
  ASSERT_EQ(b.queued_messages(), 0u);

  auto draw = [&](gfx::Colour colour) {
    const int picture = gfx::WBitmapCreate(child.width, child.height);
    gfx::IGrSelect(gfx::kTargetPicture, picture);
    gfx::IGrUnits(0, 0, 10, 10);
    gfx::IGrColourN(colour);
    gfx::IGrFillPattern(gfx::FillStyle::Solid);
    gfx::IGrRectangle(2, 2, 8, 8);
    gfx::IGrFillPattern(gfx::FillStyle::Outline);
    return picture;
  };
  const int blue = draw(gfx::kBlue);
  ASSERT_TRUE(gfx::WBitmapPut(blue, s.child));
  b.pump(300);
  const int painted = b.paint_count(s.child);
  EXPECT_GE(painted, 1);
  EXPECT_EQ(b.queued_messages(), 0u) << "a paint asked the program for its picture";
  // The same picture again: nothing to draw.
  for (int k = 0; k < 10; ++k) {
    ASSERT_TRUE(gfx::WBitmapPut(blue, s.child));
    b.pump(20);
  }
  EXPECT_LE(b.paint_count(s.child), painted + 1);
  EXPECT_EQ(b.queued_messages(), 0u);
  // A changed picture is painted.
  const int red = draw(gfx::kRed);
  ASSERT_TRUE(gfx::WBitmapPut(red, s.child));
  b.pump(200);
  EXPECT_GT(b.paint_count(s.child), painted);
  EXPECT_EQ(b.queued_messages(), 0u);
  // A child information window shows a picture below its text.
  const int info = b.open_child_window("Neighbourhood", 300);
  b.append_text("HKL 1 2 3\n");
  ASSERT_TRUE(gfx::WBitmapPut(red, info));
  b.pump(300);
  EXPECT_GE(b.paint_count(info), 1);
  EXPECT_GE(window_size(info).height, child.height);
  b.close_child_window(info);
  // Closed by its close box, a window is gone for the kit: the program is
  // told, and text or pictures for it afterwards go nowhere.
  const int shut = b.open_child_window("Closed by the user", 300);
  b.append_text("first\n");
  b.pump(100);
  while (b.queued_messages() > 0) (void)b.next_message();
  ASSERT_TRUE(b.close_window_as_user(shut));
  b.pump(200);
  bool told = false;
  while (b.queued_messages() > 0) {
    const Message m = b.next_message();
    told = told || (m.type == MessageType::CloseRequest && m.window == shut);
  }
  EXPECT_TRUE(told);
  b.select_window(shut);
  b.append_text("after the close\n");
  (void)gfx::WBitmapPut(red, shut);
  EXPECT_EQ(window_size(shut).width, 0);
  b.close_child_window(shut);
  WindowClose();
  EXPECT_TRUE(b.errors().empty());
}

}  // namespace
}  // namespace platform::ui
