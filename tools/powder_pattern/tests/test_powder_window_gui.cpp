// The window of `supercell` over the wxWidgets backend under a real X
// server (CTest label gui, run under xvfb-run; without a display the test
// skips): it opens on the SrTiO3 template, shows the job in the toolkit's
// controls, takes a title typed into the toolkit's grid, calculates the
// pattern, starts the plotter (recorded, not run) and closes on Exit.
// POWDER_GUI_CAPTURE=<file.png> keeps a screen capture of the filled form
// (POWDER_GUI_CAPTURE_PAGE=<n> on its tab page n).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/reflections.h"
#include "foundations/messages.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "powder_pattern/powder_core.h"
#include "powder_pattern/powder_window.h"
#include "spacegroups/symmetry_record.h"
#include "structure_factors/sfac.h"
#include "structure_io/structure_io.h"
#include "testing/test_support_temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace pw = tavelox::powder_pattern;
namespace win = tavelox::powder_pattern::window;

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "powder_window_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

TEST(PowderWindowGui, OpensCalculatesTheTemplateAndCloses) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::Reset_Resources();
  ui::Reset_Dialogs();
  ui::Reset_Widgets();
  ui::Reset_Services();
  tavelox::messages::Reset_Messages_State();
  tavelox::symmetry::Reset_Symmetry_State();
  tavelox::atoms::Reset_Atoms();
  tavelox::reflections::Reset_Reflections();
  tavelox::structure_factors::Reset_Sfac();
  tavelox::structure_io::Reset_Structure_IO();
  win::Reset_Powder_Window();
  const fs::path old = fs::current_path();
  // Removed with all it holds at the test's end, also after a failed assertion.
  const tavelox::test_support::Temp_Folder folder(tavelox::test_support::run_folder_name("powder_window_gui_"));
  const fs::path& dir = folder.path();
  fs::current_path(dir);
  {
    pw::Powder_Job defaults;
    pw::Set_Default_Conditions(defaults);
    std::string message;
    ASSERT_TRUE(pw::Write_Text_File("SrTiO3_Template.tvl",
                                    pw::Job_Template_Lines(defaults.PPC, "SrTiO3_Template_powpat.dat"), message))
        << message;
  }

  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  platform::os::RecordingRunner runner;
  platform::os::ScopedProcessRunner use_runner(runner);
  std::string shown_title, shown_symbol, shown_occ;
  bool hooked = false;
  win::Message_Loop_Entry_Hook() = [&] {
    b.pump(600);
    shown_title = b.control_text(1002, 1, 1);
    shown_symbol = b.control_text(1002, 1, 2);
    shown_occ = b.control_text(win::kFieldAtoms, 3, 7);
    if (const char* capture = std::getenv("POWDER_GUI_CAPTURE")) {
      if (const char* page = std::getenv("POWDER_GUI_CAPTURE_PAGE")) {
        ui::WTabsSelect(win::kTabs, std::atoi(page));
        b.pump(300);
      }
      // The capture itself is started for real, past the recording runner.
      platform::os::SpawnRunner spawn;
      const std::vector<std::string> argv{"import", "-window", "root", capture};
      spawn.run(argv, platform::os::Wait::ForExit);
    }
    // A title typed into the toolkit's grid reaches the job the command reads.
    b.post_user_event({1002, 1, 1, std::string("Typed on screen")});
    b.post_command(win::kCommandCalculate);
    b.post_command(win::kCommandExit);
    hooked = true;
  };
  EXPECT_EQ(win::Main_Program((dir / "SrTiO3_Template.tvl").string()), 0);
  win::Message_Loop_Entry_Hook() = nullptr;

  ASSERT_TRUE(hooked);
  EXPECT_EQ(shown_title, "Powder diffraction pattern calculation for SrTiO3");
  EXPECT_EQ(shown_symbol, "P m -3 m");
  EXPECT_EQ(shown_occ, "  0.062500");
  EXPECT_TRUE(b.errors().empty());
  EXPECT_FALSE(b.main_window_open());
  EXPECT_TRUE(fs::exists(dir / "SrTiO3_Template_powpat.dat"));
  EXPECT_TRUE(fs::exists(dir / "SrTiO3_Template.powder"));
  EXPECT_EQ(win::State().Job.PPC.Title.trimmed(), "Typed on screen; NEUTRONS:");
  // The plotter, started detached on the pattern file as one argument.
  bool plotter = false;
  for (const auto& s : runner.started()) {
    if (s.argv == std::vector<std::string>{"vellumar", "SrTiO3_Template_powpat.dat"}) plotter = true;
  }
  EXPECT_TRUE(plotter);

  fs::current_path(old);
  win::Reset_Powder_Window();
  ui::Reset_Widgets();
  ui::Reset_Services();
  ui::Reset_Dialogs();
  ui::Reset_Resources();
}

}  // namespace
