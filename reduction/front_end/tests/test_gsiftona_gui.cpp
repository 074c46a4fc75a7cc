// gsiftona over the wxWidgets backend under a real X server (label gui; it
// skips without a display): it opens a fixture, runs the real siftona on it,
// shows the listing that siftona wrote and ends on a posted Exit.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "reduction/front_end/gsiftona.h"

namespace test_gsiftona_gui {

namespace ui = platform::ui;
namespace fs = std::filesystem;

TEST(GsiftonaGui, OpensAFixtureRunsSiftonaAndCloses) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  // SIFTONA_DIR goes in front of the inherited search path, so a lookup by name meets the siftona
  // there first; an unset PATH counts as empty.
  const std::string path = std::string(SIFTONA_DIR) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  ::setenv("PATH", path.c_str(), 1);
  // Static and writable, because argv holds plain char pointers that must stay valid after
  // start_toolkit returns.
  static char name[] = "gsiftona_gui_tests";
  static char* argv[] = {name, nullptr};
  ASSERT_TRUE(ui::wx::start_toolkit(1, argv));
  const fs::path here = fs::current_path();
  // The process number keeps runs at the same time apart, and the removal below clears what an
  // earlier process with that number left.
  const fs::path dir = fs::temp_directory_path() / ("gsiftona_gui_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* f : {"twin_job.red", "d.hkl"})
    fs::copy_file(fs::path(TAVELOX_TEST_DATA) / f, dir / f, fs::copy_options::overwrite_existing);
  ui::Reset_Services();
  ui::Reset_Widgets();
  ui::Reset_Dialogs();
  ui::Reset_Resources();
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  gsiftona::Reset_Gsiftona();
  std::string cell, code, listing;
  bool out_written = false;
  // Both callbacks are set before Gsiftona_Main takes control and fill locals by reference; the
  // checks therefore stand after it returns.
  b.run_after(800, [&] {
    cell = b.control_text(gsiftona::kTwinGrid, 2, 1);
    b.post_command_after(gsiftona::kRun, 10);
  });
  // Set well after the Run command so that siftona can finish; the editor text is taken before its
  // window is told to close, and Exit follows last.
  b.run_after(4000, [&] {
    out_written = fs::exists(dir / "job.out");
    listing = b.control_text(ui::kEditorField);
    b.queue_message(ui::Message::close(ui::kEditorWindow));
    b.post_command_after(gsiftona::kExit, 300);
  });
  EXPECT_EQ(gsiftona::Gsiftona_Main({(dir / "twin_job.red").string()}), 0);
  EXPECT_EQ(cell, "0.0000    1.0000    0.0000    1.0000    0.0000    0.0000    0.0000    0.0000   -1.0000");
  EXPECT_TRUE(out_written);
  EXPECT_NE(listing.find("INFORMATION GIVEN IN THE TWIN-LAW COMMANDS"), std::string::npos) << listing;
  std::ifstream in(dir / "job.int");
  std::string l, all;
  while (std::getline(in, l)) all += l + "\n";
  EXPECT_NE(all.find("   2   1  -3       -1.0000        0.0000    2"), std::string::npos) << all;
  // The saved working directory is restored before the folder goes, so later tests do not start in
  // a deleted one.
  fs::current_path(here);
  fs::remove_all(dir);
}

}  // namespace test_gsiftona_gui
