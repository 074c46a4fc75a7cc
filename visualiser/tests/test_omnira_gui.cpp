// Omnira over the wxWidgets backend under a real X server (CTest label gui,
// run under xvfb-run; without a display the test skips): the fixture opens
// in the plane view and in the 3-D view, the screen captures of the drawing
// window (ImageMagick's import) equal the canvas rasters, and a posted Exit
// ends the loop.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/gfx/gfx_raster.h"
#include "platform/ui/ui_wx_backend.h"
#include "test_omnira_support.h"

namespace omnira_test {
namespace {

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "omnira_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

int run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The share of pixels of the capture of the drawing window that differ
// from the raster; -1 when nothing could be captured.
double capture_differs(ui::wx::WxBackend& b, const gfx::Raster& raster, const fs::path& file) {
  const ui::wx::ScreenRect r = b.screen_rect(om::detail::Draw_Window());
  if (r.width != raster.width() || r.height != raster.height()) {
    ADD_FAILURE() << "window " << r.width << "x" << r.height << " raster " << raster.width() << "x" << raster.height();
    return -1.0;
  }
  const std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
                           "+" + std::to_string(r.y);
  if (run_program({"import", "-window", "root", "-crop", crop, "+repage", "PNG24:" + file.string()}) != 0) {
    ADD_FAILURE() << "import failed";
    return -1.0;
  }
  const auto shot = gfx::read_png(file.string());
  if (!shot || shot->width() != raster.width() || shot->height() != raster.height()) {
    ADD_FAILURE() << "capture unreadable " << file;
    return -1.0;
  }
  std::size_t differ = 0;
  const std::size_t n = static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height);
  for (std::size_t p = 0; p < n; ++p)
    for (std::size_t c = 0; c < 3; ++c)
      if (shot->rgba()[4 * p + c] != raster.rgba()[4 * p + c]) {
        ++differ;
        break;
      }
  return static_cast<double>(differ) / static_cast<double>(n);
}

TEST_F(Omnira_Test, WxBackendShowsBothViewsAndClosesOnPostedExit) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  reset_omnira();
  om::Open_Main_Window();
  om::Start_Loop();
  b.pump(800);
  om::Open_Input_File((dir_ / "fcubic.tvl").string());
  ASSERT_TRUE(om::State().Plane_View_On);
  EXPECT_EQ(om::State().Plane_Title, "L= 0");
  b.pump(800);
  gfx::IGrSelect(gfx::kTargetWindow, om::detail::Draw_Window());
  const gfx::Raster plane = *gfx::canvas().target();
  EXPECT_EQ(capture_differs(b, plane, dir_ / "plane.png"), 0.0);

  om::Menu_Command(om::kView3D);
  ASSERT_TRUE(om::State().Space_View_On);
  b.pump(800);
  const gfx::Raster* space = gfx::picture_raster(om::State().Plot_Bitmap);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(capture_differs(b, *space, dir_ / "space.png"), 0.0);

  // The modeless dialogs under the toolkit (OMNIRA_SHOTS names a folder
  // for screen shots of them, to look at by hand).
  const char* shots = std::getenv("OMNIRA_SHOTS");
  auto shot = [&](const char* name) {
    b.pump(600);
    if (shots != nullptr) run_program({"import", "-window", "root", std::string(shots) + "/" + name + ".png"});
  };
  shot("space");
  om::Menu_Command(om::kDynamicCell);
  ASSERT_NE(ui::modeless_dialog(om::kDialogDynamicCell), nullptr);
  shot("dynamic_cell");
  ui::UserEdit move{1057, 0, 0, 25};
  EXPECT_TRUE(b.post_user_event(move));
  for (int i = 0; i < 50 && b.queued_messages() == 0; ++i) b.pump(20);
  while (b.queued_messages() > 0) om::Dispatch_Message(ui::wait_message());
  EXPECT_FLOAT_EQ(vis::Visualiser_Job().Cell[0].Cell_Lengths[0], 5.0f);
  shot("dynamic_cell_moved");
  EXPECT_TRUE(b.press_modeless_button(om::kDialogDynamicCell, 2));
  for (int i = 0; i < 50 && b.queued_messages() == 0; ++i) b.pump(20);
  while (b.queued_messages() > 0) om::Dispatch_Message(ui::wait_message());
  EXPECT_EQ(ui::modeless_dialog(om::kDialogDynamicCell), nullptr);
  om::Menu_Command(om::kPlotCell);
  shot("cell_grid");

  b.post_command_after(om::kExit, 300);
  int messages = 0;
  while (messages < 10000) {
    const ui::Message m = ui::wait_message();
    ++messages;
    if (!om::Dispatch_Message(m)) break;
  }
  EXPECT_EQ(om::State().Quit_Requested, 1);
  ui::set_mouse_tracking(om::detail::Draw_Window(), false);
  om::Close_Modeless_Dialogs();
  ui::WindowClose();
  b.pump(200);
}

// The program started with a file named on its command line comes up (its
// folder becomes current) instead of ending at once: still running when
// timeout ends it (status 124).
TEST_F(Omnira_Test, ProgramStartsWithAFileNamedOnItsCommandLine) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  fs::create_directories(dir_ / "job.d");
  fs::copy_file(dir_ / "fcubic.tvl", dir_ / "job.d" / "fcubic.tvl");
  EXPECT_EQ(run_program({"timeout", "5", OMNIRA_PROGRAM, (dir_ / "job.d" / "fcubic.tvl").string()}), 124);
}

}  // namespace
}  // namespace omnira_test
