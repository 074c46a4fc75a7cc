// The structure-viewer file of the stacked crystal read by the 3-D viewer's
// own reader: every atom of the crystal and no line it cannot use.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "laminex/driver/laminex_driver.h"
#include "platform/os/os_files.h"
#include "testing/test_support_resets.h"
#include "viewer/files/scene_file.h"
#include "viewer/scene/scene_text.h"

namespace fs = std::filesystem;
namespace gl = platform::gl;
using namespace zenthrop::viewer;

namespace {

// The value itself is not read; initialising it makes the registration call run before any test
// body.
inline const bool kResetRegistered = tavelox::test_support::register_reset(&laminex::Reset_Driver);

// Runs the whole program on a copied input, then hands the crystal.qvb left in the scratch
// directory to the viewer's reader.
TEST(LaminexViewerFileTest, StackedCrystalLoadsInTheViewer) {
  const std::string old_dir = platform::os::current_directory();
  // The process id keeps test processes running at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("laminex_viewer_file_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string data = TAVELOX_TEST_DATA;
  fs::copy_file(data + "/data.sfc", dir / "data.sfc");
  fs::copy_file(data + "/crystal.flts", dir / "crystal.flts");
  // The run below names crystal.flts without a path, so the scratch directory has to be current
  // first.
  platform::os::change_directory(dir.string());
  platform::os::set_env("ZENTHROP", std::nullopt);
  std::vector<std::string> console;
  laminex::Reset_Driver();
  laminex::Set_Console_Capture(&console);
  // Standard input is an empty text, so a read from it cannot wait on a terminal.
  tavelox::textio::open_unit_text(tavelox::textio::kStdIn, "");
  ASSERT_EQ(laminex::Run_Laminex({"laminex", "crystal.flts"}), 0);
  laminex::Reset_Driver();
  tavelox::textio::close_unit(tavelox::textio::kStdIn);
  {
    Scene model;
    gl::RecordingBackend rec;
    Scene_Objects objects{model, rec};
    Scene_File file{model, objects};
    Quaternion orientation = kIdentityQuaternion;
    ASSERT_TRUE(file.Load_Scene_File((dir / "crystal.qvb").string(), &orientation));
    std::string messages;
    for (const auto& m : file.Messages()) messages += m + "\n";
    EXPECT_EQ(objects.Atoms().size(), 10u) << messages;
    // Labels are compared at their padded width of 10, and both the plain atom and its copy with
    // the suffix c must turn up.
    bool found = false, inverted = false;
    for (const auto& a : objects.Atoms()) {
      found = found || a.Atom.Label == Padded("O1_2_1", 10);
      inverted = inverted || a.Atom.Label == Padded("O1_2_1c", 10);
    }
    EXPECT_TRUE(found && inverted) << messages;
    // Other messages are tolerated; one that mentions Atom fails the test.
    for (const auto& m : file.Messages()) EXPECT_EQ(m.find("Atom"), std::string::npos) << m;
    objects.Release_All_Lists();
  }
  // Leave the scratch directory before deleting it.
  platform::os::change_directory(old_dir);
  fs::remove_all(dir);
}

}  // namespace
