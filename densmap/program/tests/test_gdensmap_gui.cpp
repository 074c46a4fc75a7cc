// gdensmap's dialog 116 over the wxWidgets backend (needs an X server: label
// gui, run under xvfb-run; without a display the test skips itself): the
// dialog shows its eight pages with the atoms grid filled from the golden
// input file, a title typed on screen reaches the data, and the OK pressed
// on screen and Save give the same input file as the headless session.
// Save then goes through the toolkit's own chooser, typed into by xdotool.
// GDENSMAP_GUI_CAPTURE=<folder> saves a screen capture of every page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "densmap/densmap.h"
#include "densmap/program/gdensmap_program.h"
#include "densmap/window/densmap_window.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "spacegroups/spgtables.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace w = densmap::window;
namespace prog = densmap::program;

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "gdensmap_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST(GdensmapGui, DialogShowsEightPagesAndTheAtomsGridAndOkGivesTheSameFile) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::Reset_Resources();
  ui::Reset_Dialogs();
  ui::Reset_Widgets();
  ui::Reset_Services();
  prog::Reset_Gdensmap();
  tavelox::spgtables::Free_SpaceGroup_Table();
  const fs::path old = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("gdensmap_gui_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  const std::string golden = read_file(std::string(GDENSMAP_GOLDEN) + "/new_session.inp");
  {
    std::ofstream out(dir / "abc.inp", std::ios::binary);
    out << golden;
  }
  {
    ui::wx::WxBackend b;
    ui::ScopedBackend use(b);
    prog::Open_Main_Window();
    ASSERT_TRUE(prog::Read_Input_Lenient("abc.inp"));
    w::Program_State().Job_Code = "abc";
    // Title of the first atom, per page whether its widgets stand in the
    // dialog, and what the grid and the space-group lists show on screen.
    std::string atom_label, atom_b, group_shown, tabs_shown;
    std::vector<int> pages_in_dialog;
    bool ran = false;
    ui::wx::ScreenRect grid_rect;
    b.run_after(500, [&] {
      b.pump(300);
      atom_label = b.control_text(1007, 1, 1);
      atom_b = b.control_text(1007, 1, 6);
      group_shown = b.control_text(1017);
      const int first_of_page[8] = {1028, 1008, 1020, 1016, 1007, 1050, 1030, 1064};
      const char* capture = std::getenv("GDENSMAP_GUI_CAPTURE");
      for (int i = 0; i < 8; ++i) {
        ui::WTabsSelect(1002, i + 1);
        b.pump(200);
        if (b.control_in_dialog(first_of_page[i], prog::kInputDialog)) pages_in_dialog.push_back(i + 1);
        tabs_shown += b.control_text(1002);
        if (capture != nullptr) {
          platform::os::SpawnRunner spawn;
          const std::vector<std::string> argv{"import", "-window", "root",
                                              std::string(capture) + "/page" + std::to_string(i + 1) + ".png"};
          spawn.run(argv, platform::os::Wait::ForExit);
        }
      }
      ui::WTabsSelect(1002, 5);
      b.pump(100);
      grid_rect = b.control_rect(1007);  // on screen (its height is the kit's layout's)
      // Typed on screen: the change comes back through the control.
      b.post_user_event({1147, 1, 1, std::string("Typed on screen")});
      b.pump(100);
      b.press_modeless_button(prog::kInputDialog, ui::kButtonOk);
      ran = true;
    });
    prog::Input_Data_Dialog(prog::kPageAtoms);
    ASSERT_TRUE(ran);
    EXPECT_EQ(atom_label, "Fe1");
    EXPECT_EQ(atom_b, "  0.4500");
    EXPECT_EQ(group_shown, "P 1 21/C 1");
    EXPECT_GT(grid_rect.width, 0);
    EXPECT_EQ(pages_in_dialog, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(tabs_shown, "12345678");
    EXPECT_FALSE(w::Program_State().Input_Cancelled);
    EXPECT_TRUE(w::Program_State().Input_Modified);
    EXPECT_EQ(w::Density_Map_Data().Map_Title, "Typed on screen");
    // OK with the title put back gives the headless session's file.
    w::Density_Map_Data().Map_Title = "Session Title";
    EXPECT_EQ(joined(prog::Input_File_Lines()), golden);
    EXPECT_TRUE(b.errors().empty()) << b.errors().front();
    // Save through the toolkit's own save chooser: the name typed into it
    // as a user types it (xdotool), Return to accept.
    if (fs::exists("/usr/bin/xdotool")) {
      const std::string target = (dir / "saved.inp").string();
      // Started before the chooser opens; each waits for the chooser's
      // window: one types the name, the other presses Return after it.
      const std::vector<std::string> name{"timeout", "20", "xdotool", "search", "--sync", "--name", "Save Input Data",
                                          "windowfocus", "--sync", "key", "ctrl+a", "type", "--delay", "10", target};
      const std::vector<std::string> enter{"timeout", "25", "xdotool", "search", "--sync", "--name", "Save Input Data",
                                           "sleep", "3", "windowfocus", "--sync", "key", "Return"};
      // Should the chooser still stand after half a minute, Escape closes it:
      // the test then fails instead of waiting for ever.
      const std::vector<std::string> rescue{"timeout", "45", "xdotool", "search", "--sync", "--name", "Save Input Data",
                                            "sleep", "30", "windowfocus", "--sync", "key", "Escape"};
      // Hidden: they keep no pipe of the test runner's open, which would
      // wait for the rescue's half minute after the test has ended.
      platform::os::SpawnRunner spawn;
      platform::os::StartOptions quiet;
      quiet.hidden = true;
      spawn.run_with_options(name, quiet);
      spawn.run_with_options(enter, quiet);
      spawn.run_with_options(rescue, quiet);
      prog::Write_Input_File();
      // The chooser is gone: the helpers still waiting for it are ended.
      spawn.run(std::vector<std::string>{"pkill", "-f", "xdotool search --sync --name Save Input Data"}, platform::os::Wait::ForExit);
      EXPECT_FALSE(w::Program_State().Input_Cancelled);
      EXPECT_EQ(read_file(target), golden);
      fs::current_path(dir);
    }
    ui::WindowClose();
    b.pump(100);
  }
  fs::current_path(old);
  fs::remove_all(dir);
  prog::Reset_Gdensmap();
  ui::Reset_Widgets();
  ui::Reset_Services();
  ui::Reset_Dialogs();
  ui::Reset_Resources();
}

}  // namespace
