// Reset of the generic window's state and the kit for its tests.
#ifndef PLOT_VIEWS_GENERIC_TESTS_TEST_GENERIC_SUPPORT_H
#define PLOT_VIEWS_GENERIC_TESTS_TEST_GENERIC_SUPPORT_H

#include <string>

#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/generic/generic_state.h"
#include "plot/views/generic/generic_window.h"
#include "plot/views/views_state.h"
#include "testing/test_support_resets.h"

namespace plot::views::generic::test {

// Puts back the global state that the generic window, its dialogs and the plots share, and
// registers that reset during static initialisation, so a test source only has to include the
// header.
inline void Reset_Generic_Tests() {
  platform::gfx::Reset_Graphics();
  platform::ui::Reset_Backend();
  platform::ui::Reset_Dialogs();
  platform::ui::Reset_Resources();
  Reset_Generic_Graphics();
  Set_Seq_Selection_Dialog(nullptr);
  platform::ui::Reset_Widgets();
  Set_Generic_Window_Hooks({});
  // A successful print leaves its own command here, such as "lp -d lab"; the cancelled and blank
  // cases expect "lpr" to be still in place.
  Generic_Print_Command() = "lpr";
  plot::views::Reset_Plot_State();
}
// Being inline, this is one variable however many sources include the header, so the reset is
// registered once per program.
inline const bool kGenericResetRegistered = tavelox::test_support::register_reset(&Reset_Generic_Tests);

inline std::string fixture(const char* name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

}  // namespace plot::views::generic::test

#endif
