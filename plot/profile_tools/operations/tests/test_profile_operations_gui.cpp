// The dialogs of the profile operations on the wxWidgets kit (label gui:
// under xvfb-run; skipped without a display): the user's clicks reach each
// dialog's own loop, and the command changes the table as on the headless
// kit, with no failure recorded by the kit. PROFILE_OPERATIONS_WX_HOLD_MS
// keeps each dialog up that long before it is answered, for a capture.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "plot/views/views_state.h"
#include "profile_tools/operations/profile_operations.h"
#include "profile_tools/operations/profile_operations_commands.h"
#include "profile_tools/operations/profile_operations_kernels.h"
#include "test_profile_operations_support.h"

namespace plot::profile_tools {
namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;

// Operates the real dialogs through timers: a test schedules its clicks with run_after and then
// calls the command, which blocks in its own loop while the callbacks fire at their delays. The
// callbacks store whether a click found its control in locals that outlive the call, and the table
// is checked afterwards. The fixture builds the toolkit backend, a window and two peak profiles
// for a test, and is skipped when there is no display.
bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  // Static storage, because the toolkit goes on running after this function has returned and may
  // still refer to its arguments.
  static char name[] = "plot_profile_operations_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

int hold() {
  const char* h = std::getenv("PROFILE_OPERATIONS_WX_HOLD_MS");
  // In milliseconds; text that is not a number counts as 0, the same as an unset variable.
  return h != nullptr ? std::atoi(h) : 0;
}

void add_peak(const std::string& name, float height, float centre) {
  std::vector<float> x(200), y(200);
  for (int i = 0; i < 200; ++i) {
    x[static_cast<std::size_t>(i)] = 10.0f + 0.1f * static_cast<float>(i);
    const float d = (x[static_cast<std::size_t>(i)] - centre) / 0.6f;
    // The added pattern repeats with whole values 0 to 12, so runs agree. Both profiles share one
    // x grid from 10 to 29.9, which lets them be subtracted and averaged point by point.
    y[static_cast<std::size_t>(i)] = 80.0f + height * std::exp(-0.5f * d * d) + static_cast<float>((i * 37) % 13);
  }
  test::add_slot("DATA", name, x, y);
}

class OperationsWx : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp with backend_ still null. TearDown runs all the same and relies
    // on that null pointer to know that nothing was set up.
    if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("profile_ops_wx_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
    ui::Reset_Widgets();
    ui::Reset_Services();
    Reset_Profile_Table();
    Reset_Profile_Operations();
    views::Reset_Plot_State();
    ui::set_resources({{}, Profile_Operations_Dialog_Resources()});
    backend_ = std::make_unique<ui::wx::WxBackend>();
    // Created after the backend it refers to and released before it in TearDown; the reverse order
    // would leave it with a dangling reference.
    use_ = std::make_unique<ui::ScopedBackend>(*backend_);
    ui::WindowOpen({"vellumar", 1000, 700, 0, 0});
    add_peak("peak_one.dat", 900.0f, 22.0f);
    add_peak("peak_two.dat", 500.0f, 24.0f);
    views::Plot_ReMake();
    // Lets the toolkit handle its pending events, so the window and plot are up before a test
    // begins.
    backend_->pump(300);
  }
  void TearDown() override {
    if (!backend_) return;
    // The plot's redraw sets the states of the program's menu, which this
    // window does not have; any other failure counts.
    for (const std::string& e : backend_->errors()) {
      // rfind with position 0 matches at the start of the text only, so this passes over messages
      // that begin with that name and reports the others.
      if (e.rfind("WMenuSetState", 0) != 0) ADD_FAILURE() << e;
    }
    ui::WindowClose();
    // The closing of the window is still an event to be handled, so the loop runs once more before
    // the backend goes.
    backend_->pump(100);
    use_.reset();
    backend_.reset();
    ui::Reset_Widgets();
    ui::Reset_Services();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path old_, dir_;
  std::unique_ptr<ui::wx::WxBackend> backend_;
  std::unique_ptr<ui::ScopedBackend> use_;
};

TEST_F(OperationsWx, FourierFilteringDialogTicksAndOk) {
  ui::wx::WxBackend& b = *backend_;
  bool clicked = false, pressed = false;
  const int t0 = 600;
  b.run_after(t0, [&] {
    // The second box is clicked only if the first was found, so one flag covers both.
    clicked = b.click_modeless_check_box(kDialogSmoothing, kSmoothingNewProfile) &&
              b.click_modeless_check_box(kDialogSmoothing, kSmoothingEfficiency);
  });
  // Half a second after the ticks, plus the hold time, so that OK cannot overtake them.
  b.run_after(t0 + 500 + hold(), [&] { pressed = b.press_modeless_button(kDialogSmoothing, ui::kButtonOk); });
  Smooth_Spectral_Profiles();
  EXPECT_TRUE(clicked && pressed);
  ASSERT_EQ(Profile_Table().nperfiles, 3);
  std::vector<float> expect = Profile_Table().Mono(1).Y;
  // Nothing edits the number field, so the window is the 5 points it starts with.
  Smooth_FFT_Window(expect, 200, 5.0f);
  EXPECT_EQ(Profile_Table().Mono(3).Y, expect);
  EXPECT_TRUE(fs::exists(dir_ / "vellumar-2006.eff"));
  views::Plot_ReMake();
  b.pump(200 + hold());
}

// The modal dialog 139 as its OK button ends it.
bool end_modal_dialog(int button) {
  for (wxWindow* w : wxTopLevelWindows) {
    // The cast passes over top-level windows that are not dialogs, such as the main window; false
    // tells the test that no modal dialog was open.
    auto* d = dynamic_cast<wxDialog*>(w);
    if (d != nullptr && d->IsModal()) {
      d->EndModal(button);
      return true;
    }
  }
  return false;
}

TEST_F(OperationsWx, DifferenceListsPickTwoProfiles) {
  ui::wx::WxBackend& b = *backend_;
  bool picked = false, ended = false;
  // List A is not touched: the difference checked below is profile 1 less profile 2, so A already
  // stands on the first profile.
  b.run_after(600, [&] { picked = b.post_user_event({kDifferenceListB, 0, 0, 2}); });
  b.run_after(900 + hold(), [&] { ended = end_modal_dialog(ui::kButtonOk); });
  int status = 1;
  std::string message;
  Difference_Profiles(status, message);
  EXPECT_TRUE(picked && ended);
  ASSERT_EQ(status, 0) << message;
  EXPECT_EQ(Profile_Table().Prf(3).Kind, "DIFF");
  EXPECT_FLOAT_EQ(Profile_Table().Mono(3).Y[20], Profile_Table().Mono(1).Y[20] - Profile_Table().Mono(2).Y[20]);
}

TEST_F(OperationsWx, SummationGridSelectAllAndOk) {
  ui::wx::WxBackend& b = *backend_;
  bool done = false;
  b.run_after(600, [&] { b.press_modeless_button(kDialogSumAverage, kSelectAll); });
  // Comes after the select-all press at 600 ms; pressed earlier, OK would find no ticked row.
  b.run_after(900 + hold(), [&] { done = b.press_modeless_button(kDialogSumAverage, ui::kButtonOk); });
  bool error = true;
  std::string message;
  // Mode 1 makes the average, hence the kind AVER below.
  Sum_Average_Profiles(1, error, message);
  EXPECT_TRUE(done);
  ASSERT_FALSE(error) << message;
  EXPECT_EQ(Profile_Table().Prf(3).Kind, "AVER");
}

TEST_F(OperationsWx, MultiplyShiftTypedMultiplierAppliedToTickedRow) {
  ui::wx::WxBackend& b = *backend_;
  bool typed = false;
  b.run_after(600, [&] {
    typed = b.type_into_modeless_field(kDialogMultiplyShift, kMultiplierValue, "2.5", true) &&
            b.post_user_event({kMultiplyGrid, 1, 2, true});
  });
  // The typed value reaches the ticked row through this button, so it must follow the typing and
  // tick and precede Apply.
  b.run_after(800, [&] { b.press_modeless_button(kDialogMultiplyShift, kMultiplierButton); });
  b.run_after(1000, [&] { b.press_modeless_button(kDialogMultiplyShift, kApplyButton); });
  b.run_after(1300 + hold(), [&] { b.press_modeless_button(kDialogMultiplyShift, kCloseButton); });
  // Copied before the command, as Apply multiplies the table in place.
  const std::vector<float> before = Profile_Table().Mono(1).Y;
  bool error = false;
  std::string message;
  Multiply_Shift_Profiles(error, message);
  EXPECT_TRUE(typed);
  EXPECT_EQ(message, "Cancelled");
  EXPECT_FLOAT_EQ(Profile_Table().Mono(1).Y[5], 2.5f * before[5]);
  // Indexed from 0 while the table counts from 1: entry 0 belongs to profile 1, and entry 1, whose
  // row was not ticked, stays at 1.
  EXPECT_FLOAT_EQ(Cumulative_Y_Multiplier()[0], 2.5f);
  EXPECT_FLOAT_EQ(Cumulative_Y_Multiplier()[1], 1.0f);
}

}  // namespace
}  // namespace plot::profile_tools
