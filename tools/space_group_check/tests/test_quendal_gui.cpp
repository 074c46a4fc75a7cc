// quendal over the wxWidgets backend under a real X server (CTest label gui,
// run under xvfb-run; without a display the test skips): the program opens
// on a keyword file, its Run button (pressed through the toolkit) writes the
// report, and a posted close request ends it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/ui_wx_backend.h"
#include "tools/space_group_check/tests/test_quendal_support.h"

namespace quendal::testing {
namespace {

namespace ui = platform::ui;

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "quendal_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

TEST_F(Quendal_Test, OpensRunsAFixtureAndClosesOnAPostedClose) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  fs::copy_file(data_dir() / "pnma.hkl", "pnma.hkl");
  write_text("job.tvl", "TITL under the toolkit\nFILE pnma.hkl\nSYST O\nCELL 11.2 6.9 8.4 90 90 90\n");
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  Reset_Quendal();
  bool pressed = false;
  b.run_after(800, [&] { pressed = b.press_modeless_button(kDialog, kRunButton); });
  b.run_after(1600, [&] { b.queue_message(ui::Message::close(kDialog)); });
  EXPECT_EQ(Quendal_Main({"job"}), 0);
  EXPECT_TRUE(pressed);
  const std::string spg = read_text("job.spg");
  EXPECT_NE(spg.find(" => LIST OF POSSIBLE SPACE GROUPS, a total of  17 groups are possible"), std::string::npos);
  EXPECT_NE(spg.find("under the toolkit"), std::string::npos);
}

}  // namespace
}  // namespace quendal::testing
