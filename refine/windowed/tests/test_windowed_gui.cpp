// The program over the wxWidgets backend under a real X server (CTest label
// gui, run under xvfb-run; without a display the test skips): it opens on
// the shipped example, runs it, shows the plot (a screen capture by
// ImageMagick's import holds the red markers inside the plot window) and
// closes on a posted Exit. After a run that drew the plot the program still
// answers: Run chosen again and an Exit chosen later, which reaches the
// program only through the toolkit's events, end it. That case runs in a
// child process (this test program again), so a program that stops
// answering shows as a child that has to be killed. A job that rewrites its
// viewer file after every cycle converges as the console program's does.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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


constexpr const char* kChildVariable = "WINDOWED_GUI_CHILD";

// The child's part: the job of the command line, Run again, then Exit a
// moment later through a toolkit timer, as a user's click comes.
TEST_F(Windowed_Test, ChildRunsAgainAndExitsAfterThePlotIsDrawn) {
  if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "the child process of RunAgainAndExitEndTheProgram";
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  const fs::path example = fs::path(TAVELOX_EXAMPLES_DIR) / "xray_hexagonal";
  for (const char* f : {"xray_hexagonal.vmf", "xray_hexagonal.dat"}) fs::copy_file(example / f, f);
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  Install_Windowed_Program();
  arguments({"xray_hexagonal.vmf"});
  int runs = 0;
  Windowed_Job_Driver() = [&runs](int start_mode, std::optional<int> plot) {
    ++runs;
    cycle::Run_Job(start_mode, plot);
  };
  Message_Loop_Entry_Hook() = [&] {
    b.post_command(kCommandRun);
    b.post_command_after(kCommandExit, 1500);
  };
  Main_Program();
  EXPECT_EQ(g_stops, 0);
  EXPECT_EQ(runs, 2);
  EXPECT_GT(Windowed_State().Plot_Bitmap, 0);
  EXPECT_TRUE(Windowed_State().Program_Ended);
  EXPECT_FALSE(b.main_window_open());
  EXPECT_TRUE(b.errors().empty());
}

TEST(Windowed_Gui, RunAgainAndExitEndTheProgram) {
  if (std::getenv(kChildVariable) != nullptr) GTEST_SKIP() << "in the child process";
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under xvfb-run)";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<std::string> args{self, "--gtest_filter=Windowed_Test.ChildRunsAgainAndExitsAfterThePlotIsDrawn"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child writes no result file of its own over this program's.
  const char* output = std::getenv("GTEST_OUTPUT");
  const std::optional<std::string> kept_output = output ? std::optional<std::string>(output) : std::nullopt;
  ::unsetenv("GTEST_OUTPUT");
  ::setenv(kChildVariable, "1", 1);
  pid_t child = 0;
  const int started = ::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ);
  ::unsetenv(kChildVariable);
  if (kept_output) ::setenv("GTEST_OUTPUT", kept_output->c_str(), 1);
  ASSERT_EQ(started, 0);
  int status = 0;
  bool ended = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < until) {
    const pid_t r = ::waitpid(child, &status, WNOHANG);
    if (r == child) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended) << "the program did not end within 90 s of its start (it stopped answering)";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (its output is above)";
}

// A job whose viewer file is rewritten after every cycle (Ls2 5, the
// corundum example otherwise): the program writes the structure-viewer file
// through the installed services and the refinement converges, as zt2k's
// does, instead of stopping at the first cycle for a routine it lacks.
TEST_F(Windowed_Test, ViewerFileEveryCycleIsWrittenAndTheJobConverges) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  fs::copy_file(fs::path(TAVELOX_TEST_DATA) / "viewer_cycles.vmf", "viewer_cycles.vmf");
  fs::copy_file(fs::path(TAVELOX_EXAMPLES_DIR) / "xray_hexagonal" / "xray_hexagonal.dat", "xray_hexagonal.dat");
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  Install_Windowed_Program();
  arguments({"viewer_cycles.vmf"});
  Message_Loop_Entry_Hook() = [&] { b.post_command(kCommandExit); };
  Main_Program();
  EXPECT_EQ(g_stops, 0);
  EXPECT_TRUE(Windowed_State().Program_Ended);
  const std::string listing = file("viewer_cycles.out");
  EXPECT_NE(listing.find("Convergence reached at this CYCLE"), std::string::npos);
  EXPECT_EQ(listing.find("Routine not available"), std::string::npos);
  const std::string viewer = file("viewer_cycles1.qvb");
  EXPECT_EQ(viewer.rfind("!   FILE for Zenthrop Studio", 0), 0u) << viewer.substr(0, 200);
  EXPECT_NE(viewer.find("SPACEG R -3 c"), std::string::npos) << viewer;
  EXPECT_NE(viewer.find("ATOM Al "), std::string::npos) << viewer;
  EXPECT_TRUE(fs::exists("viewer_cycles.new"));
}

}  // namespace
}  // namespace refine::windowed::testing
