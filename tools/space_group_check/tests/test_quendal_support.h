// Shared set-up of quendal's tests: a headless backend, a temporary folder
// made current, the settings reset, and small helpers for files and texts.
#ifndef TOOLS_SPACE_GROUP_CHECK_TESTS_TEST_QUENDAL_SUPPORT_H
#define TOOLS_SPACE_GROUP_CHECK_TESTS_TEST_QUENDAL_SUPPORT_H

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/messages.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "tools/space_group_check/quendal.h"

namespace quendal::testing {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are in the file; a file that cannot be opened gives an empty
// string.
inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// An absolute path is needed here, since SetUp changes the current folder and a relative one would
// then resolve inside the temporary folder.
inline fs::path data_dir() { return fs::path(TAVELOX_TEST_DATA); }

class Quendal_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    // Parameterized tests have names such as "GiveTheirSettingsAndMessages/CentN"; the slash would
    // otherwise make a nested folder.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    // The process number keeps test programs running at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() / ("quendal_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    platform::ui::Reset_Services();
    platform::ui::Reset_Widgets();
    tavelox::messages::Reset_Messages_State();
    Reset_Quendal();
    Install_Quendal_Resources();
  }
  void TearDown() override {
    // The old folder is restored first, so that the process is not left inside a deleted one.
    fs::current_path(start_);
    fs::remove_all(dir_);
  }
  // The lines of the transcript that contain text.
  std::vector<std::string> transcript_with(std::string_view text) const {
    std::vector<std::string> out;
    for (const std::string& l : h_.transcript())
      if (l.find(text) != std::string::npos) out.push_back(l);
    return out;
  }
  platform::ui::HeadlessBackend h_;
  // Must stay declared after h_: members are destroyed in reverse order, so the backend outlives
  // the scope object that refers to it.
  platform::ui::ScopedBackend use_{h_};
  fs::path start_;
  fs::path dir_;
};

}  // namespace quendal::testing

#endif
