// The controls of the run dialogs (see shell_run_common.h).
#include "plot/shell/shell_run_common.h"

namespace plot::shell::run_common {

namespace ui = platform::ui;

namespace {

// Makes the controls of the run dialogs: the public helpers pass number, kind and caption through
// control, and those for whole numbers and check boxes then add the fields that their kind needs.
ui::ControlResource control(int number, ui::ControlKind kind, const char* caption) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = caption;
  return c;
}

}  // namespace

ui::ControlResource text_field(int number, const char* caption) {
  return control(number, ui::ControlKind::Text, caption);
}

ui::ControlResource integer_field(int number, const char* caption, int minimum, int maximum, int value) {
  ui::ControlResource c = control(number, ui::ControlKind::Integer, caption);
  // Value and limits are stored as given, so the caller has to pass minimum <= value <= maximum.
  c.value = value;
  c.minimum = minimum;
  c.maximum = maximum;
  return c;
}

ui::ControlResource check_box(int number, const char* caption, bool checked) {
  ui::ControlResource c = control(number, ui::ControlKind::CheckBox, caption);
  c.checked = checked;
  return c;
}

ui::ControlResource push_button(int number, const char* caption) {
  return control(number, ui::ControlKind::PushButton, caption);
}

}  // namespace plot::shell::run_common
