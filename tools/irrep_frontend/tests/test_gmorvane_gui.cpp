// gmorvane over the wxWidgets backend under a real X server (label gui; it
// skips without a display): it opens on a fixture, shows its atoms in the
// grid and ends on a posted Exit.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "tools/irrep_frontend/gmorvane.h"

namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;

TEST(Gmorvane_Gui, OpensAFixtureAndEndsOnExit) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  static char name[] = "gmorvane_gui_tests";
  static char* argv[] = {name, nullptr};
  ASSERT_TRUE(ui::wx::start_toolkit(1, argv));
  const fs::path dir = fs::temp_directory_path() / ("gmorvane_gui_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::path(TAVELOX_TEST_DATA) / "gen.smb", dir / "gen.smb", fs::copy_options::overwrite_existing);
  ui::Reset_Services();
  ui::Reset_Widgets();
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  gmorvane::Reset_Gmorvane();
  std::string cell;
  b.run_after(800, [&] {
    cell = b.control_text(gmorvane::kAtomGrid, 2, 1);
    b.post_command_after(gmorvane::kExit, 10);
  });
  EXPECT_EQ(gmorvane::Gmorvane_Main({(dir / "gen.smb").string()}), 0);
  EXPECT_EQ(cell, "O1");
  fs::remove_all(dir);
}

}  // namespace
