// The tool bar over the wxWidgets backend under a real X server (CTest
// label gui, run under xvfb-run; without a display the test skips): the
// window opens with its tool bar and status bar, a button starts a program
// (recorded by the fake runner) and a posted Exit closes it.
// TOOLBAR_GUI_CAPTURE=<file.png> keeps a screen capture (import) of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "toolbar/toolbar.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace os = platform::os;
namespace tb = tavelox::toolbar;

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "toolbar_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

TEST(ToolbarGui, OpensStartsAProgramFromAButtonAndClosesOnExit) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::Reset_Resources();
  ui::Reset_Dialogs();
  ui::Reset_Widgets();
  ui::Reset_Services();
  tb::Reset_Toolbar();
  const fs::path old = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("toolbar_gui_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "work");
  fs::current_path(dir / "work");
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home == nullptr ? "" : old_home;
  ::setenv("HOME", (dir / "home").c_str(), 1);
  ::unsetenv("ZENTHROP");
  { std::FILE* f = std::fopen("LaMnO3.red", "w"); std::fputs("red\n", f); std::fclose(f); }

  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  os::RecordingRunner runner;
  os::ScopedProcessRunner use_runner(runner);
  int status_parts = 0;
  std::string part2;
  b.run_after(600, [&] {
    status_parts = b.status_parts();
    b.post_user_event(ui::UserEdit{tb::kToolBar, 0, 0, 40006});
  });
  // A button without a menu item (Run DICVOL) reaches the loop too.
  b.run_after(900, [&] { b.post_user_event(ui::UserEdit{tb::kToolBar, 0, 0, 40102}); });
  b.run_after(1400, [&] {
    if (const char* capture = std::getenv("TOOLBAR_GUI_CAPTURE")) {
      std::vector<std::string> argv{"import", "-window", "root", capture};
      os::SpawnRunner real;
      real.run(argv, os::Wait::ForExit);
    }
    b.queue_message(ui::Message::menu(40009));
  });
  const int rc = tb::Toolbar_Main({"LaMnO3.red"});
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(status_parts, 8);
  ASSERT_EQ(runner.started().size(), 2u);
  EXPECT_EQ(runner.started()[0].argv, (std::vector<std::string>{"gsiftona", "LaMnO3.red"}));
  EXPECT_EQ(runner.started()[1].argv, (std::vector<std::string>{"xterm", "-e", "dicvol06"}));
  EXPECT_FALSE(b.main_window_open());
  EXPECT_TRUE(fs::exists(dir / "home" / ".zts" / "tzt.set"));
  fs::current_path(old);
  ::setenv("HOME", saved_home.c_str(), 1);
  fs::remove_all(dir);
}

}  // namespace
