// gkestrav over the wxWidgets backend under a real X server (label gui; it
// skips without a display): it opens on a fixture, shows its atoms in the
// grid and ends on a posted Exit.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "tools/bond_valence_frontend/gkestrav.h"

namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;

TEST(Gkestrav_Gui, OpensAFixtureAndEndsOnExit) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  static char name[] = "gkestrav_gui_tests";
  static char* argv[] = {name, nullptr};
  ASSERT_TRUE(ui::wx::start_toolkit(1, argv));
  const fs::path dir = fs::temp_directory_path() / ("gkestrav_gui_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::path(TAVELOX_TEST_DATA) / "maps.tvl", dir / "maps.tvl", fs::copy_options::overwrite_existing);
  ui::Reset_Services();
  ui::Reset_Widgets();
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  gkestrav::Reset_Gkestrav();
  std::string cell;
  b.run_after(800, [&] {
    cell = b.control_text(gkestrav::kAtomGrid, 1, 1);
    b.post_command_after(gkestrav::kExit, 10);
  });
  EXPECT_EQ(gkestrav::Gkestrav_Main({(dir / "maps.tvl").string()}), 0);
  EXPECT_EQ(cell, "Li1 Li+1 0.125 0.125 0.125 0.5 1.0");
  fs::remove_all(dir);
}

}  // namespace
