// Test support of the editor's tests over the wxWidgets backend: the
// toolkit started once for the test program under a real X server.
#ifndef EDITOR_TESTS_TEST_EDITOR_GUI_SUPPORT_H
#define EDITOR_TESTS_TEST_EDITOR_GUI_SUPPORT_H

#include <cstdlib>
#include <string>

#include "platform/ui/ui_wx_backend.h"

namespace editor::test {

// False without a display (the test then skips itself); the settings and
// accessibility services are kept out of the run. program is the test
// program's name, the toolkit's first argument.
inline bool Start_Gui_Toolkit(const char* program) {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static std::string name = program;
  static char* argv[] = {name.data(), nullptr};
  return platform::ui::wx::start_toolkit(1, argv);
}

}  // namespace editor::test

#endif
