// The controls of the dialogs that prepare a run of an outside program (the
// sequential launcher, the peak-file programs, the pair-distribution
// structure): a text field, a whole-number field, a check box and a push
// button, each with its number and caption.
#pragma once

#include "platform/ui/ui_resources.h"

namespace plot::shell::run_common {

platform::ui::ControlResource text_field(int number, const char* caption);
// Starting at value, kept within minimum..maximum.
platform::ui::ControlResource integer_field(int number, const char* caption, int minimum, int maximum, int value = 0);
platform::ui::ControlResource check_box(int number, const char* caption, bool checked = false);
platform::ui::ControlResource push_button(int number, const char* caption);

}  // namespace plot::shell::run_common
