// The commands of the profile operations run on the headless kit from
// scripts: each dialog's controls, its message loop (expose, field changes,
// Cancel), what the command changes, with golden transcripts and golden
// rasters of the plot drawn after "Difference" and "Fourier filtering".
// Set PROFILE_OPERATIONS_UPDATE_GOLDEN=1 to write the goldens anew (then
// check them by hand).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/views_state.h"
#include "profile_tools/operations/profile_operations.h"
#include "profile_tools/operations/profile_operations_commands.h"
#include "profile_tools/operations/profile_operations_kernels.h"
#include "test_profile_operations_support.h"

namespace plot::profile_tools {
namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;
using test::add_slot;

// Plays scripts of user actions against the profile commands and checks what they leave behind. A
// test queues messages, field edits and answers on the headless kit first and then calls the
// command, since the command runs its own message loop and returns once its dialog has ended. The
// results are read back from the global profile table, from files in the working directory and
// from the transcript the kit records. The fixture gives a test its own directory and fresh global
// state, so the order in which tests run does not matter.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The presence of the variable decides, not its value: setting it to 0 or to an empty string also
// rewrites the goldens.
bool updating() { return std::getenv("PROFILE_OPERATIONS_UPDATE_GOLDEN") != nullptr; }

class OperationCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    // Process id and test name together keep tests that run at the same time in separate processes
    // out of one another's files.
    root_ = fs::temp_directory_path() / ("profile_cmds_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a directory of this name, and its old files would be
    // taken for output of the command.
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The efficiency file is looked for under root_ by its bare name, so the command has to run
    // with this as the current directory.
    fs::current_path(root_);
    reset();
    install_resources();
    ui::WindowOpen({"vellumar", 1200, 800, 0, 0});
    // Drops what opening the window recorded, so a golden transcript starts with the actions of
    // the test itself.
    kit_.clear_transcript();
  }
  void TearDown() override {
    reset();
    // The old directory is restored before the removal; otherwise the process would stand in a
    // deleted directory and the next current_path() would fail.
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }
  // The table, the plot state and the widgets are global to the process and survive a fixture
  // object, so they are cleared both before and after a test.
  void reset() {
    Reset_Profile_Table();
    Reset_Profile_Operations();
    views::Reset_Plot_State();
    ui::Reset_Services();
    ui::Reset_Widgets();
    ui::Reset_Dialogs();
    kit_.reset();
  }
  // The program's dialogs; ticked lists the boxes of dialog 140 that the
  // script's user has ticked and number what the user has turned field 1282
  // to (a scripted run cannot change a field of a modeless dialog, so they
  // start so).
  void install_resources(std::vector<int> ticked = {}, int number = 5) {
    // Works on a fresh list of resources at each call, so ticks from an earlier call do not add
    // up: a test may call this again after SetUp and gets just the boxes and the number it names.
    std::vector<ui::DialogResource> d = Profile_Operations_Dialog_Resources();
    for (ui::DialogResource& r : d) {
      for (ui::ControlResource& c : r.controls) {
        for (int t : ticked) {
          // The dialog is compared as well as the control, so a control with the same number in
          // another dialog keeps its own state.
          if (r.id == kDialogSmoothing && c.number == t) c.checked = true;
        }
        if (r.id == kDialogSmoothing && c.number == kSmoothingNumber) c.value = number;
      }
    }
    ui::set_resources({{}, d});
  }
  // A peak on a sloping background, 64 points from 10 to 41.5, file name
  // given.
  static int add_peak_profile(const std::string& kind, const std::string& name, float height, float centre) {
    std::vector<float> x(64), y(64), v(64);
    for (int i = 0; i < 64; ++i) {
      x[static_cast<std::size_t>(i)] = 10.0f + 0.5f * static_cast<float>(i);
      const float d = (x[static_cast<std::size_t>(i)] - centre) / 1.5f;
      // A fixed pattern in place of random noise, with whole values from -5 to 5, so goldens can
      // be reproduced. With height 400 and centre 25, point i = 30 lies at x = 25 on the peak;
      // 1110 % 11 = 10 gives noise +5 and y = 50 + 15 + 400 + 5 = 470.
      const float noise = static_cast<float>((i * 37) % 11) - 5.0f;
      y[static_cast<std::size_t>(i)] = 50.0f + 0.5f * static_cast<float>(i) + height * std::exp(-0.5f * d * d) + noise;
      v[static_cast<std::size_t>(i)] = y[static_cast<std::size_t>(i)];
    }
    return add_slot(kind, name, x, y, v);
  }
  std::string transcript() const {
    std::string t = kit_.transcript_text();
    const std::string dir = root_.string();
    // The directory name holds the process id and would differ in every run, so it is masked
    // before a comparison. The search resumes at the replaced spot, which is harmless as the mask
    // does not contain the path.
    for (std::size_t p = t.find(dir); p != std::string::npos; p = t.find(dir, p)) t.replace(p, dir.size(), "<dir>");
    return t;
  }
  void compare_golden(const std::string& name) {
    const std::string golden = std::string(TAVELOX_TEST_DATA) + "/" + name;
    // When updating, the transcript is written and nothing is compared, so such a run says nothing
    // about correctness.
    if (updating()) {
      std::ofstream(golden, std::ios::binary) << transcript();
      return;
    }
    const std::string want = read_file(golden);
    // read_file gives an empty string for a file it cannot open, so this check reports a missing
    // golden by its path instead of as a long text difference.
    ASSERT_FALSE(want.empty()) << "no golden " << golden;
    EXPECT_EQ(transcript(), want);
  }
  // The plot as the main window redraws it after the command.
  void compare_plot_raster(const std::string& name) {
    // The redraw has to come first: the raster read below is the bitmap the plot state holds after
    // it.
    views::Plot_ReMake();
    const platform::gfx::Raster* r = platform::gfx::picture_raster(views::Plot().Plot_Bitmap);
    // A failed ASSERT leaves this helper but not the calling test, which goes on to its next
    // statement.
    ASSERT_NE(r, nullptr);
    const std::string golden = std::string(TAVELOX_TEST_DATA) + "/" + name;
    if (updating()) {
      ASSERT_TRUE(platform::gfx::write_png(*r, golden));
      return;
    }
    std::string error;
    const auto want = platform::gfx::read_png(golden, &error);
    ASSERT_TRUE(want) << error;
    EXPECT_EQ(platform::gfx::compare_rasters(*r, *want, 0).differing, 0);
  }
  // Searches the raw transcript, in which the directory is not masked.
  bool has_text(const std::string& s) const { return kit_.transcript_text().find(s) != std::string::npos; }

  fs::path old_cwd_;
  fs::path root_;
  ui::HeadlessBackend kit_;
  // Stands after kit_ because it is built from it: members are constructed in the order of
  // declaration and destroyed in reverse, so the kit outlives the scope that refers to it.
  ui::ScopedBackend scope_{kit_};
};

TEST_F(OperationCommands, FourierFilteringNewProfileEfficiencyFileAndExposeInsideTheLoop) {
  // Replaces the resources installed by SetUp before the dialog opens: both boxes start ticked and
  // the window is 3 points instead of 5.
  install_resources({kSmoothingNewProfile, kSmoothingEfficiency}, 3);
  add_peak_profile("DATA", "peak.dat", 400.0f, 25.0f);
  add_peak_profile("DATA", "other.dat", 150.0f, 30.0f);
  views::Plot_ReMake();  // two profiles: the several-profile graph
  kit_.clear_transcript();
  kit_.push_event(ui::Message::expose(ui::kMainWindow));
  kit_.push_edit({kSmoothingChoice, 0, 0, 2});  // "All profiles": the new-profile box greys
  kit_.push_edit({kSmoothingChoice, 0, 0, 1});  // back to "First profile"
  kit_.push_event(ui::Message::push_button(kDialogSmoothing, ui::kButtonOk));
  Smooth_Spectral_Profiles();
  Profile_Table_Type& t = Profile_Table();
  // An ASSERT, since the lines below read slot 3 and would have nothing to read if the command had
  // added no profile.
  ASSERT_EQ(t.nperfiles, 3);
  EXPECT_EQ(t.Prf(3).Kind, "SMOO");
  EXPECT_EQ(t.Prf(3).Filename, "<smoothing>");
  // The expected values come from slot 1 after the command, which also shows that the source was
  // left unsmoothed: had it been filtered in place, this would filter it twice and the comparison
  // would fail. The same kernel runs on the same input, so exact equality can be asked for.
  std::vector<float> expect = t.Mono(1).Y;
  Smooth_FFT_Window(expect, 64, 3.0f);
  EXPECT_EQ(t.Mono(3).Y, expect);
  const std::string eff = read_file(root_ / "vellumar-2006.eff");
  // One line for each of the 64 points of the profile.
  EXPECT_EQ(std::count(eff.begin(), eff.end(), '\n'), 64);
  // Twenty characters cover the point number in 5 columns, the shift in 14 and the first blank of
  // the last column.
  EXPECT_EQ(eff.substr(0, 20), "    1       0.00000 ");
  // No temporary file may stay beside the finished one.
  EXPECT_EQ(platform::os::list_files(root_.string(), "vellumar-2006.eff.tmp*"), std::vector<std::string>{});
  EXPECT_TRUE(has_text("message expose 0")) << transcript();
  EXPECT_EQ(ui::modeless_dialog(kDialogSmoothing), nullptr);
  EXPECT_TRUE(ui::widgets().empty());
  compare_golden("fourier_new_profile.transcript");
  compare_plot_raster("fourier_new_profile.png");
}

TEST_F(OperationCommands, SmoothingCancelledChangesNothing) {
  add_peak_profile("DATA", "peak.dat", 400.0f, 25.0f);
  // A copy, because the table itself is what the command might change.
  const std::vector<float> before = Profile_Table().Mono(1).Y;
  kit_.push_event(ui::Message::push_button(kDialogSmoothing, ui::kButtonCancel));
  Smooth_Spectral_Profiles();
  EXPECT_EQ(Profile_Table().nperfiles, 1);
  EXPECT_EQ(Profile_Table().Mono(1).Y, before);
  EXPECT_EQ(ui::modeless_dialog(kDialogSmoothing), nullptr);
  compare_golden("smoothing_cancel.transcript");
}

TEST_F(OperationCommands, PolynomialFilteringOnSingleGraphRefusesRadioEditsAndGreysTheNumber) {
  add_peak_profile("RAW", "raw.dat", 400.0f, 25.0f);
  views::Plot().Graph_Kind = "single";
  // Taken and smoothed before the command runs, as the command overwrites slot 1 and adds no slot
  // here.
  std::vector<float> expect = Profile_Table().Mono(1).Y;
  Smooth_5Point(expect);
  // Choice 2 would ask for all profiles; on a single graph the edit is refused, which the golden
  // transcript records.
  kit_.push_edit({kSmoothingChoice, 0, 0, 2});
  kit_.push_event(ui::Message::push_button(kDialogSmoothing, ui::kButtonOk));
  Smooth_Polynomial_Profiles();
  EXPECT_EQ(Profile_Table().nperfiles, 1);
  EXPECT_EQ(Profile_Table().Mono(1).Y, expect);
  compare_golden("polynomial_single.transcript");
}

TEST_F(OperationCommands, FourierFilteringOfRefusedKindShowsTheErrorBox) {
  add_peak_profile("SUMM", "sum.dat", 400.0f, 25.0f);
  // The error box takes its answer from a queue of its own, separate from the messages of the
  // dialog.
  kit_.push_box_answer(ui::kButtonOk);
  kit_.push_event(ui::Message::push_button(kDialogSmoothing, ui::kButtonOk));
  Smooth_Spectral_Profiles();
  EXPECT_TRUE(has_text("Operation not permitted over this profile type")) << transcript();
}

TEST_F(OperationCommands, DifferenceOfTwoProfilesAndItsPlot) {
  add_peak_profile("DATA", "first.dat", 400.0f, 25.0f);
  add_peak_profile("DATA", "second.dat", 250.0f, 27.0f);
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogDifference, {}, ui::kButtonOk,
                                           {ui::UserEdit{kDifferenceListA, 0, 0, 1}, ui::UserEdit{kDifferenceListB, 0, 0, 2}}));
  // Starts at a value the test does not expect, so the 0 checked below must have been set by the
  // command.
  int status = 5;
  std::string message;
  Difference_Profiles(status, message);
  ASSERT_EQ(status, 0) << message;
  const Profile_Table_Type& t = Profile_Table();
  ASSERT_EQ(t.nperfiles, 3);
  // Point 30 is the top of the first peak: 470 less about 172.8 from the second profile leaves
  // about 297.2, the background and noise having cancelled.
  EXPECT_FLOAT_EQ(Profile_Table().Mono(3).Y[30], Profile_Table().Mono(1).Y[30] - Profile_Table().Mono(2).Y[30]);
  // The Sigma values add although the intensities are subtracted, as variances of independent
  // values do.
  EXPECT_FLOAT_EQ(Profile_Table().Mono(3).Sigma[30],
                  Profile_Table().Mono(1).Sigma[30] + Profile_Table().Mono(2).Sigma[30]);
  compare_golden("difference.transcript");
  compare_plot_raster("difference.png");
}

TEST_F(OperationCommands, DifferenceCancelled) {
  add_peak_profile("DATA", "first.dat", 400.0f, 25.0f);
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogDifference, {}, ui::kButtonCancel));
  int status = 5;
  std::string message;
  Difference_Profiles(status, message);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(message, "Cancelled");
  EXPECT_EQ(Profile_Table().nperfiles, 1);
}

TEST_F(OperationCommands, SummationTicksSelectAllSkipsLockedRows) {
  add_peak_profile("DATA", "a.dat", 400.0f, 25.0f);
  add_peak_profile("PRF", "b.prf", 100.0f, 25.0f);
  add_peak_profile("AVER", "c.dat", 200.0f, 25.0f);
  // Row 2 is the PRF profile. Neither this edit nor the select-all button may bring it into the
  // sum.
  kit_.push_edit({kSumAverageGrid, 2, 4, true});  // locked: refused
  kit_.push_event(ui::Message::push_button(kDialogSumAverage, kSelectAll));
  kit_.push_event(ui::Message::push_button(kDialogSumAverage, ui::kButtonOk));
  bool error = true;
  std::string message;
  Sum_Average_Profiles(0, error, message);
  ASSERT_FALSE(error) << message;
  Profile_Table_Type& t = Profile_Table();
  ASSERT_EQ(t.nperfiles, 4);
  // Rows 1 and 3 alone make up the sum; a ticked row 2 would raise the value.
  EXPECT_FLOAT_EQ(t.Mono(4).Y[3], t.Mono(1).Y[3] + t.Mono(3).Y[3]);
  EXPECT_EQ(t.Prf(4).Kind, "SUMM");
  compare_golden("summation.transcript");
}

TEST_F(OperationCommands, AverageCancelledAndNothingTicked) {
  add_peak_profile("DATA", "a.dat", 400.0f, 25.0f);
  add_peak_profile("DATA", "c.dat", 200.0f, 25.0f);
  kit_.push_event(ui::Message::push_button(kDialogSumAverage, ui::kButtonCancel));
  bool error = false;
  std::string message;
  Sum_Average_Profiles(1, error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "Cancelled");
  // A row is ticked and then cleared by the deselect button, so OK finds an empty selection and
  // ends with an error, not with an empty average.
  kit_.push_edit({kSumAverageGrid, 1, 4, true});
  kit_.push_event(ui::Message::push_button(kDialogSumAverage, kDeselectAll));
  kit_.push_event(ui::Message::push_button(kDialogSumAverage, ui::kButtonOk));
  Sum_Average_Profiles(1, error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "ERROR: No profile selected to make sum/average");
  EXPECT_EQ(Profile_Table().nperfiles, 2);
}

TEST_F(OperationCommands, EfficiencyCorrectionThroughTheSelector) {
  add_slot("DATA", "a.dat", {1, 2}, {10, 20});
  // Each line holds a number, a shift added to x and an efficiency that divides y: point 1 becomes
  // x = 1 + 0.5 and y = 10 / 2, point 2 keeps x = 2 and gets y = 20 / 4.
  std::ofstream(root_ / "c.eff") << "1 0.5 2\n2 0 4\n";
  // No file chosen in the selector: the command reports no error and the data stay as they were.
  kit_.push_file_answer(std::nullopt);
  bool error = true;
  std::string message;
  Efficiency_Correction(error, message);
  EXPECT_FALSE(error);
  EXPECT_EQ(Profile_Table().Mono(1).Y, (std::vector<float>{10, 20}));
  kit_.push_file_answer((root_ / "c.eff").string());
  Efficiency_Correction(error, message);
  EXPECT_FALSE(error) << message;
  EXPECT_EQ(Profile_Table().Mono(1).Y, (std::vector<float>{5, 5}));
  EXPECT_EQ(Profile_Table().Mono(1).X, (std::vector<float>{1.5f, 2}));
  compare_golden("efficiency.transcript");
}

TEST_F(OperationCommands, MultiplyShiftApplySaveAndClose) {
  add_slot("DATA", "p.dat", {10, 11}, {100, 50}, {9, 4});
  add_slot("DATA", "q.dat", {10, 11}, {1, 2});
  kit_.push_event(ui::Message::expose(ui::kMainWindow));
  kit_.push_edit({kMultiplyGrid, 1, 2, true});
  // The grid takes the shift and the multiplier as text, in columns 3 and 4, while the tick in
  // column 2 is a boolean.
  kit_.push_edit({kMultiplyGrid, 1, 3, std::string("0.5")});
  kit_.push_edit({kMultiplyGrid, 1, 4, std::string("2")});
  kit_.push_event(ui::Message::push_button(kDialogMultiplyShift, kApplyButton));
  kit_.push_event(ui::Message::push_button(kDialogMultiplyShift, kSaveShiftsButton));
  kit_.push_event(ui::Message::push_button(kDialogMultiplyShift, kNormaliseButton));
  kit_.push_event(ui::Message::push_button(kDialogMultiplyShift, kCloseButton));
  bool error = false;
  std::string message;
  Multiply_Shift_Profiles(error, message);
  // Closing reports "Cancelled" even after a successful Apply, and what was applied is not undone.
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "Cancelled");
  const Diffraction_Pattern_Type& p = Profile_Table().Mono(1);
  EXPECT_EQ(p.X, (std::vector<float>{10.5f, 11.5f}));
  EXPECT_EQ(p.Y, (std::vector<float>{200, 100}));
  // Sigma grows with the square of the multiplier, 9 * 4 = 36 and 4 * 4 = 16, so it behaves as a
  // variance.
  EXPECT_EQ(p.Sigma, (std::vector<float>{36, 16}));
  // Here a line stands for a profile, not for a point. The multiplier 2 is saved as its inverse
  // 0.5, since an efficiency divides; the second profile, never ticked, has shift 0 and efficiency
  // 1.
  EXPECT_EQ(read_file(root_ / "vellumar-2006.eff"),
            "    1       0.50000       0.50000\n"
            "    2       0.00000       1.00000\n");
  compare_golden("multiply_shift.transcript");
}

TEST_F(OperationCommands, MultiplyShiftSelectAllTicksEveryKind) {
  add_slot("PRF", "p.prf", {10, 11}, {100, 50});
  add_slot("MONO", "m.dat", {10, 11}, {1, 2});
  add_slot("DATA", "d.dat", {10, 11}, {3, 4});
  // Unlike the summation dialog, this one lets a PRF row be ticked too.
  kit_.push_event(ui::Message::push_button(kDialogMultiplyShift, kSelectAll));
  kit_.push_event(ui::Message::push_button(kDialogMultiplyShift, kApplyButton));
  kit_.push_event(ui::Message::push_button(kDialogMultiplyShift, kDeselectAll));
  kit_.push_event(ui::Message::push_button(kDialogMultiplyShift, kApplyButton));
  bool error = false;
  std::string message;
  Multiply_Shift_Profiles(error, message);
  // The first Apply works on all three rows (multiplier 1, shift 0); the
  // second, with nothing ticked, ends the dialog.
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "ERROR: No profile selected to multiply");
  EXPECT_TRUE(has_text("grid 1527 row 1 column 2: check box on")) << transcript();
  EXPECT_TRUE(has_text("grid 1527 row 2 column 2: check box on"));
  EXPECT_EQ(Profile_Table().Mono(1).Y, (std::vector<float>{100, 50}));
}

TEST_F(OperationCommands, MultiplyShiftApplyWithoutTickEndsWithTheError) {
  add_slot("DATA", "p.dat", {10, 11}, {100, 50});
  // No Close is queued: the failed Apply must end the dialog by itself.
  kit_.push_event(ui::Message::push_button(kDialogMultiplyShift, kApplyButton));
  bool error = false;
  std::string message;
  Multiply_Shift_Profiles(error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "ERROR: No profile selected to multiply");
  EXPECT_EQ(ui::modeless_dialog(kDialogMultiplyShift), nullptr);
}

}  // namespace
}  // namespace plot::profile_tools
