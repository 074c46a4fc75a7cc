// tesmo over the wxWidgets backend under a real X server (CTest label gui,
// run under xvfb-run; without a display the test skips): it opens the
// shipped example given with its folder, shows the job's PNG in the picture
// field (a screen capture by ImageMagick's import holds its two colours
// inside the field's rectangle) and closes on a posted Exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/tests/test_editor_gui_support.h"
#include "editor/tests/test_editor_support.h"
#include "platform/gfx/gfx_hardcopy.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/ui/ui_wx_backend.h"

namespace editor::test {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace gfx = platform::gfx;
namespace os = platform::os;

bool toolkit() { return editor::test::Start_Gui_Toolkit("editor_gui_tests"); }

class Editor_Gui_Test : public Editor_Test {};

TEST_F(Editor_Gui_Test, OpensTheExampleShowsItsPictureAndClosesOnExit) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  copy_example("xray_hexagonal", "jobs");
  // A picture of two halves, large enough to find on the screen.
  gfx::Raster picture(200, 120, gfx::rgb(200, 20, 20));
  for (int y = 0; y < 120; ++y)
    for (int x = 100; x < 200; ++x) picture.set(x, y, gfx::rgb(20, 20, 200));
  ASSERT_TRUE(gfx::export_raster(gfx::PictureKind::Png, "jobs/xray_hexagonal.png", picture).ok);
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use_spawn(spawn);
  arguments({"jobs/xray_hexagonal.vmf"});
  int red = -1, blue = -1, foreign = -1;
  b.run_after(1500, [&] {
    const ui::wx::ScreenRect at = b.control_rect(kPictureField);
    const int sw = b.screen_info(ui::kScreenWidth), sh = b.screen_info(ui::kScreenHeight);
    const std::string capture = (fs::temp_directory_path() / ("editor_capture_" + std::to_string(::getpid()) + ".rgb")).string();
    const os::StartResult r =
        os::start_program({"import", "-window", "root", "-depth", "8", "rgb:" + capture}, os::Wait::ForExit);
    if (r.started && r.exit_status == 0) {
      std::ifstream in(capture, std::ios::binary);
      const std::vector<unsigned char> shot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (shot.size() == static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 3u && at.width > 0) {
        red = blue = foreign = 0;
        for (int y = 0; y < sh; ++y)
          for (int x = 0; x < sw; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(x)) * 3u;
            const gfx::Colour c = gfx::rgb(shot[i], shot[i + 1], shot[i + 2]);
            const bool is_red = c == gfx::rgb(200, 20, 20), is_blue = c == gfx::rgb(20, 20, 200);
            if (!is_red && !is_blue) continue;
            const bool inside = x >= at.x && x < at.x + at.width && y >= at.y && y < at.y + at.height;
            if (!inside) ++foreign;
            else (is_red ? red : blue) += 1;
          }
      }
    }
    fs::remove(capture);
    b.post_command(kCommandExit);
  });
  Editor_Main();
  EXPECT_TRUE(Editor_State().Program_Ended);
  EXPECT_FALSE(b.main_window_open());
  EXPECT_TRUE(b.errors().empty());
  EXPECT_GT(red, 1000) << "the picture's left half on the screen";
  EXPECT_GT(blue, 1000) << "its right half";
  EXPECT_EQ(foreign, 0);
  EXPECT_EQ(Editor_State().Control_File_Code, "jobs/xray_hexagonal");
  EXPECT_TRUE(fs::exists(".zts/tesmo.set"));
}

}  // namespace
}  // namespace editor::test
