// The fixture of zt_studio's tests: a Studio over the headless kit with an
// off-screen drawing area, in a folder of its own holding a copy of the
// perovskite scene.
#ifndef VIEWER_STUDIO_TESTS_TEST_STUDIO_SUPPORT_H
#define VIEWER_STUDIO_TESTS_TEST_STUDIO_SUPPORT_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/gl/gl_context.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_services.h"
#include "spacegroups/symmetry_record.h"
#include "viewer/studio/studio_window.h"

namespace studio_test {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace st = zenthrop::viewer::studio;

inline std::string data(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline ui::Message field(int dialog, int control) {
  ui::Message m;
  m.type = ui::kMessageFieldChanged;
  m.window = dialog;
  m.value = control;
  m.current = control;
  return m;
}

inline std::unique_ptr<platform::gl::Context> offscreen() {
  auto context = std::make_unique<platform::gl::OffscreenContext>(st::kHeadlessWidth, st::kHeadlessHeight);
  EXPECT_TRUE(context->valid()) << context->error();
  return context;
}

class StudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    st::Reset_Studio();
    tavelox::symmetry::Clear_Error_Symmetry();
    backend_.reset();
    old_ = fs::current_path();
    // One folder per test: a parameterised test's name holds a '/', kept out
    // so the folder is one level under the temporary one.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::temp_directory_path() / ("zt_studio_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    fs::copy_file(data("studio_scene.qvb"), dir_ / "scene.qvb");
  }
  void TearDown() override {
    studio_.reset();
    st::Reset_Studio();
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  st::Studio& start(const std::string& argument = "scene.qvb") {
    studio_ = std::make_unique<st::Studio>(offscreen);
    studio_->Start(argument);
    return *studio_;
  }
  // The scene as the program would save it (view included).
  std::string scene_text() {
    return studio_->File().Scene_File_Text(studio_->Objects().View.Orientation);
  }
  bool transcript_has(const std::string& piece) const {
    return backend_.transcript_text().find(piece) != std::string::npos;
  }

  ui::HeadlessBackend backend_;
  ui::ScopedBackend use_{backend_};
  std::unique_ptr<st::Studio> studio_;
  fs::path dir_, old_;
};

}  // namespace studio_test

#endif
