// Dialog 148 over the wxWidgets backend under a real X server (CTest label
// gui, run under xvfb-run; without a display the test skips): the dialog
// opens with its fields, spin and radio group; a click on Cancel gives
// "Cancelled" and keeps the settings, a click on OK (the buttons lie in the
// row below the spin, OK left, Cancel right) runs the search and fills the
// peak table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search_commands.h"
#include "plot/views/views_state.h"
#include "test_profile_search_support.h"

namespace {

namespace pt = plot::profile_tools;
namespace ui = platform::ui;
namespace os = platform::os;

// Clicks the left (OK) or right (Cancel) button of the row below the fields.
void click_button_below(platform::ui::wx::WxBackend& b, bool right) {
  // The peak-type radio group is the dialog's last field, right above the
  // buttons (the iterations' spin field stands under its label, higher up).
  const platform::ui::wx::ScreenRect spin = b.control_rect(plot::profile_tools::kFieldIterations);
  const platform::ui::wx::ScreenRect last = b.control_rect(plot::profile_tools::kPeakTypeRadio);
  const int x = last.x + (right ? last.width * 3 / 4 : last.width / 4);
  const int y = last.y + last.height + spin.height * 3 / 4;
  os::start_program({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}, os::Wait::ForExit);
}

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "plot_profile_search_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

class SearchGui : public search_test::SearchDirFixture {
 protected:
  void SetUp() override {
    SearchDirFixture::SetUp();
    ui::Reset_Dialogs();
    ui::Reset_Widgets();
    ui::set_resources({{}, pt::Profile_Search_Dialog_Resources()});
    pt::Reset_Profile_Table();
    plot::views::Plot() = plot::views::Plot_State{};
    auto p = search_test::gauss_pattern(0.02, 1500, 0.2, {20.0037, 25.0037, 31.0037}, {900.0, 400.0, 250.0});
    pt::Profile_Table().Mono(1) = p;
    pt::Profile_Table().nperfiles = 1;
    plot::views::Plot().Win_Xmin = p.X.front();
    plot::views::Plot().Win_Xmax = p.X.back();
  }
  void TearDown() override {
    ui::Reset_Widgets();
    ui::Reset_Dialogs();
    ui::Reset_Resources();
    SearchDirFixture::TearDown();
  }
};

TEST_F(SearchGui, PeakDialogCancelsAndSearchesByItsButtons) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  const char* keep = std::getenv("SEARCH_GUI_CAPTURE");  // a PNG of the screen, for a look
  bool shown = false, spin_above = false;
  b.run_after(1200, [&] {
    shown = b.control_rect(pt::kFieldIterations).width > 0 && b.control_rect(pt::kPeakTypeRadio).width > 0;
    // The spin field under its label ": Iterations", above the peak-type
    // group's radio buttons (not after them, away from its label).
    spin_above = b.control_rect(pt::kFieldIterations).y + b.control_rect(pt::kFieldIterations).height <=
                 b.control_rect(pt::kPeakTypeRadio).y;
    if (keep != nullptr) os::start_program({"import", "-window", "root", std::string(keep)}, os::Wait::ForExit);
    click_button_below(b, true);
  });
  bool status = false;
  std::string message;
  pt::Auto_Peak_Detection(status, message);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(spin_above);
  EXPECT_TRUE(status);
  EXPECT_EQ(message, "Cancelled");
  EXPECT_EQ(pt::N_Found_Peaks(), 0);
  b.run_after(1200, [&] { click_button_below(b, false); });
  pt::Auto_Peak_Detection(status, message);
  EXPECT_FALSE(status) << message;
  EXPECT_EQ(pt::N_Found_Peaks(), 3);
  ui::Reset_Widgets();
}

}  // namespace
