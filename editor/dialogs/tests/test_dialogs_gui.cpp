// The refinement dialog over the wxWidgets backend under a real X server
// (CTest label gui, run under xvfb-run; without a display the test skips):
// dialog 104 opens with its tab pages, its pattern page's Background button
// opens the points dialog, whose refinement grid shows the three state
// colours on the screen (a capture by ImageMagick's import holds red and
// blue text inside the grid's rectangle).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/dialogs/dialogs.h"
#include "editor/tests/test_editor_gui_support.h"
#include "editor/tests/test_editor_support.h"
#include "platform/ui/ui_wx_backend.h"

namespace editor::dialogs::test {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace os = platform::os;
namespace job = refine::job;

bool toolkit() { return editor::test::Start_Gui_Toolkit("editor_dialogs_gui_tests"); }

class Dialogs_Gui_Test : public editor::test::Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Editor_Dialogs();
  }
  void TearDown() override {
    Reset_Editor_Dialogs();
    Editor_Test::TearDown();
  }
};

TEST_F(Dialogs_Gui_Test, RefinementDialogShowsTabsAndTheStateColours) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use_spawn(spawn);
  Open_Main_Window();
  job::Job().Sizes.NPATT = 2;
  job::Job().Control.Nph = 1;
  job::Pattern(1).Nba = 3;
  job::Pattern(1).Nba_Sign = 1;
  for (int i = 1; i <= 3; ++i) {
    job::Pattern(1).Bkg_Position[static_cast<std::size_t>(i - 1)] = 10.0f * static_cast<float>(i);
    job::Global_Slot(1, 13 + i).Value = 1000.0f + static_cast<float>(i);
  }
  job::Global_Slot(1, 14).Code = 131.0f;  // shared: red
  job::Phase_Slot(1, 1, 1).Code = 131.0f;
  job::Global_Slot(1, 15).Code = 141.0f;  // refined: blue
  bool tabs = false, grid = false;
  std::vector<int> foregrounds;
  long red = -1, blue = -1;
  const char* keep = std::getenv("EDITOR_DIALOGS_CAPTURE");  // a PNG of the screen, for a look
  b.run_after(1200, [&] {
    tabs = b.control_rect(kPatternTabs).width > 0 && b.control_rect(kPhaseTabs).width > 0;
    if (keep != nullptr) os::start_program({"import", "-window", "root", std::string(keep) + ".104.png"}, os::Wait::ForExit);
    b.press_modeless_button(kPatternPages[0], 1125);
  });
  b.run_after(2600, [&] {
    const ui::wx::ScreenRect at = b.control_rect(1201);
    grid = at.width > 0;
    for (int r = 1; r <= 3; ++r) foregrounds.push_back(b.cell_foreground(1201, r, 2));
    const int sw = b.screen_info(ui::kScreenWidth), sh = b.screen_info(ui::kScreenHeight);
    const std::string capture =
        (fs::temp_directory_path() / ("dialogs_capture_" + std::to_string(::getpid()) + ".rgb")).string();
    if (keep != nullptr) os::start_program({"import", "-window", "root", keep}, os::Wait::ForExit);
    const os::StartResult r =
        os::start_program({"import", "-window", "root", "-depth", "8", "rgb:" + capture}, os::Wait::ForExit);
    if (r.started && r.exit_status == 0 && grid) {
      std::ifstream in(capture, std::ios::binary);
      const std::vector<unsigned char> shot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (shot.size() == static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 3u) {
        red = blue = 0;
        for (int y = std::max(at.y, 0); y < std::min(at.y + at.height, sh); ++y)
          for (int x = std::max(at.x, 0); x < std::min(at.x + at.width, sw); ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(x)) * 3u;
            // Text pixels: strong in one channel, weak in the others.
            if (shot[i] > 150 && shot[i + 1] < 90 && shot[i + 2] < 90) ++red;
            if (shot[i + 2] > 150 && shot[i] < 90 && shot[i + 1] < 90) ++blue;
          }
      }
    }
    fs::remove(capture);
    b.press_modeless_button(kBackgroundPointsDialog, 2);
  });
  b.run_after(3400, [&] { b.press_modeless_button(kRefinementDialog, 2); });
  Refinement_Information_Dialog();
  EXPECT_TRUE(tabs);
  EXPECT_TRUE(grid);
  EXPECT_EQ(foregrounds, (std::vector<int>{0xFF0000, 0x0000FF, 0x000000}));
  EXPECT_GT(red, 0);
  EXPECT_GT(blue, 0);
  EXPECT_EQ(Last_Opened_Dialog(), kBackgroundPointsDialog);
}

}  // namespace
}  // namespace editor::dialogs::test
