// Shared set-up of Symvaro's tests: a headless backend, the program's state
// reset and its window opened, and helpers that type into the fields.
#ifndef TOOLS_SPACE_GROUP_EXPLORER_TESTS_TEST_SYMVARO_SUPPORT_H
#define TOOLS_SPACE_GROUP_EXPLORER_TESTS_TEST_SYMVARO_SUPPORT_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/messages.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "tools/space_group_explorer/symvaro.h"

namespace symvaro::testing {

namespace fs = std::filesystem;

// Puts a test in front of a running copy of the program without a display. The fixture's
// constructor installs a headless backend; SetUp then clears the shared service, widget, message
// and program state and opens the window. After that a test types into fields, calls the program
// and reads back fields or the backend's transcript. The helpers dereference the dialog directly,
// so they need the window SetUp opened.
inline std::string read_text(const fs::path& p) {
  // Binary mode keeps CR LF pairs as stored; a file that does not open reads as an empty string.
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline fs::path data_dir() { return fs::path(TAVELOX_TEST_DATA); }

class Symvaro_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::Reset_Services();
    platform::ui::Reset_Widgets();
    tavelox::messages::Reset_Messages_State();
    Reset_Symvaro();
    Open_Symvaro_Window();
  }
  static void type(int field, const std::string& text) {
    platform::ui::modeless_dialog(kDialog)->put_string(field, text);
  }
  static std::string field(int id) { return platform::ui::modeless_dialog(kDialog)->get_string(id).value_or(""); }
  // -1 stands for a field that yields no integer.
  static int integer(int id) { return platform::ui::modeless_dialog(kDialog)->get_integer(id).value_or(-1); }
  static std::string information() { return platform::ui::WTextGet(kInformationField).value_or(""); }
  std::vector<std::string> transcript_with(std::string_view text) const {
    std::vector<std::string> out;
    for (const std::string& l : h_.transcript())
      if (l.find(text) != std::string::npos) out.push_back(l);
    return out;
  }
  platform::ui::HeadlessBackend h_;
  // Declared after h_, so it is built after the backend and destroyed before it.
  platform::ui::ScopedBackend use_{h_};
};

}  // namespace symvaro::testing

#endif
