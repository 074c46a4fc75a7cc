// The program over the wxWidgets backend under a real X server (CTest label
// gui, run under xvfb-run; without a display the test skips): it opens on
// the shipped example, runs it, shows the plot (a screen capture by
// ImageMagick's import holds the red markers inside the plot window) and
// closes on a posted Exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_wx_backend.h"
#include "refine/windowed/tests/test_windowed_support.h"

namespace refine::windowed::testing {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace gfx = platform::gfx;

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "refine_windowed_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

TEST_F(Windowed_Test, OpensRunsShowsThePlotAndClosesOnExit) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  const fs::path example = fs::path(TAVELOX_EXAMPLES_DIR) / "xray_hexagonal";
  for (const char* f : {"xray_hexagonal.vmf", "xray_hexagonal.dat"}) fs::copy_file(example / f, f);
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  // The test's runner starts the capture; the editor is never started here.
  platform::os::SpawnRunner spawn;
  platform::os::ScopedProcessRunner use_spawn(spawn);
  Install_Windowed_Program();
  arguments({"xray_hexagonal.vmf"});
  int red_inside = -1, red_outside = -1;
  bool checked = false;
  Message_Loop_Entry_Hook() = [&] {
    b.pump(600);
    const Windowed_State_Type& s = Windowed_State();
    const ui::wx::ScreenRect at = b.screen_rect(s.Plot_Window);
    const int sw = b.screen_info(ui::kScreenWidth), sh = b.screen_info(ui::kScreenHeight);
    const std::string capture = (fs::temp_directory_path() / ("windowed_capture_" + std::to_string(::getpid()) + ".rgb")).string();
    const platform::os::StartResult r = platform::os::start_program(
        {"import", "-window", "root", "-depth", "8", "rgb:" + capture}, platform::os::Wait::ForExit);
    if (r.started && r.exit_status == 0) {
      std::ifstream in(capture, std::ios::binary);
      const std::vector<unsigned char> shot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (shot.size() == static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 3u) {
        red_inside = red_outside = 0;
        for (int y = 0; y < sh; ++y) {
          for (int x = 0; x < sw; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(x)) * 3u;
            if (gfx::rgb(shot[i], shot[i + 1], shot[i + 2]) != gfx::kRed) continue;
            const bool inside = x >= at.x && x < at.x + at.width && y >= at.y && y < at.y + at.height;
            (inside ? red_inside : red_outside) += 1;
          }
        }
      }
    }
    fs::remove(capture);
    checked = true;
    b.post_command(kCommandExit);
  };
  Main_Program();
  ASSERT_TRUE(checked);
  EXPECT_EQ(g_stops, 0);
  EXPECT_GT(red_inside, 100) << "the plot's observed markers on the screen";
  EXPECT_EQ(red_outside, 0);
  EXPECT_TRUE(Windowed_State().Program_Ended);
  EXPECT_FALSE(b.main_window_open());
  EXPECT_TRUE(b.errors().empty());
  EXPECT_EQ(file(".zenthrop_dir"), dir() + "/\nxray_hexagonal\n");
}

}  // namespace
}  // namespace refine::windowed::testing
