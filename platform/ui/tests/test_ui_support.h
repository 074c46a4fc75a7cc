// Test support of the ui module: the resets of its state (resource table,
// error state, current dialog, active backend) registered with the shared
// listener, and the resource table of a small windowed program.
#ifndef PLATFORM_UI_TESTS_TEST_UI_SUPPORT_H
#define PLATFORM_UI_TESTS_TEST_UI_SUPPORT_H

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "testing/test_support_resets.h"

namespace platform::ui::test {

// Runs the module's resets in a fixed order, backend last. Tests reuse numbers such as grid 1182
// and spin 1230, and creating a widget under a number in use fails, so a widget left from one test
// would make the next one's create calls fail. It takes and returns nothing because register_reset
// below is given its address.
inline void Reset_Ui_State() {
  Reset_Resources();
  Reset_Dialogs();
  Reset_Widgets();
  Reset_Services();
  Reset_Backend();
}

// The bool exists to run the registration during static initialisation. Being inline, it is one
// variable however many sources include the header, so the reset is registered once per program.
inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Ui_State);

inline MenuItem command(int number, std::string text, std::string status = {}, bool checked = false) {
  MenuItem i;
  i.command = number;
  i.text = std::move(text);
  i.status = std::move(status);
  i.checked = checked;
  return i;
}

inline MenuItem popup(std::string text, std::vector<MenuItem> items) {
  MenuItem i;
  i.text = std::move(text);
  i.items = std::move(items);
  return i;
}

// Fields not set here keep the defaults of ControlResource.
inline ControlResource control(int number, ControlKind kind, std::string caption = {}) {
  ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  // An integer control gets the whole non-negative range of a 32-bit int. A grid record may narrow
  // it: column "N" of the record test ends up with 0..99.
  if (kind == ControlKind::Integer) {
    c.minimum = 0;
    c.maximum = 2147483647;
  }
  return c;
}

// The refinement program's menu and its sequential-options dialog.
inline ResourceTable refinement_resources() {
  ResourceTable t;
  MenuResource m;
  // The tool-bar tests pass this number to WindowOpen, and their buttons reuse commands 40001,
  // 40003 and 40004 of this menu.
  m.id = 30001;
  m.items = {
      command(40001, "Load", "Load VMF File"),
      command(40007, "Edit VMF"),
      popup("Mode", {command(40005, "Sequential"), command(40006, "Normal", "Normal Operation", true)}),
      command(40003, "Run", "Execute Zenthrop Program"),
      command(40004, "Exit", "Quit of the Program"),
  };
  t.menus.push_back(m);
  DialogResource d;
  d.id = 101;
  d.caption = "Zenthrop Sequential Options";
  using K = ControlKind;
  d.controls = {
      control(1006, K::Group, "Starting VMF File"),
      control(1007, K::Text),
      control(1002, K::PushButton, "Browse"),
      control(1009, K::Text),
      control(1011, K::Text),
      control(1014, K::Integer, "First:"),
      control(1015, K::Integer, "Last:"),
      control(1017, K::CheckBox, "Save PRF files"),
      control(1018, K::CheckBox, "Save HKL files of each phase"),
      control(1, K::PushButton, "OK"),
      control(2, K::PushButton, "Cancel"),
  };
  t.dialogs.push_back(d);
  return t;
}

}  // namespace platform::ui::test

#endif
