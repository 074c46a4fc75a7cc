// Symvaro over the wxWidgets backend under a real X server (CTest label
// gui, run under xvfb-run; without a display the test skips): the program
// opens, takes "P 21/c" and its "Go!" through the toolkit, shows the four
// operators in the wxGrid (read back from the control) and closes on a
// posted close request.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/ui_wx_backend.h"
#include "tools/space_group_explorer/symvaro_internal.h"
#include "tools/space_group_explorer/tests/test_symvaro_support.h"

namespace symvaro::testing {
namespace {

namespace ui = platform::ui;

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "symvaro_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

TEST(Symvaro_Gui, TakesAGroupShowsItsOperatorsAndCloses) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::Reset_Services();
  ui::Reset_Widgets();
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  Reset_Symvaro();
  bool pressed = false;
  std::string rows[7];
  b.run_after(600, [&] {
    // The symbol typed into the shown field, then the button pressed on screen.
    Put_Text(kSymbolField, "P 21/c");
    Refresh_Dialog();
  });
  b.run_after(1000, [&] { pressed = b.press_modeless_button(kDialog, kGoButton); });
  b.run_after(1600, [&] {
    for (int r = 1; r <= 6; ++r) rows[r] = b.control_text(kOperatorGrid, r, 1);
    b.queue_message(ui::Message::close());
  });
  EXPECT_EQ(Symvaro_Main(), 0);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(Symvaro_State().group.Group_Number, 14);
  EXPECT_EQ(rows[1], "x,y,z");
  EXPECT_EQ(rows[2], "-x,y+1/2,-z+1/2");
  EXPECT_EQ(rows[4], "x,-y+1/2,z+1/2");
  EXPECT_EQ(rows[5], "");
}

}  // namespace
}  // namespace symvaro::testing
