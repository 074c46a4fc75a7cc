// The four search commands on the headless kit: Cancel leaves settings and
// tables, OK stores the dialog's values, the failures give their messages,
// the width fill of the fit peaks, and the transcripts of the dialogs.
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search_commands.h"
#include "plot/views/views_state.h"
#include "test_profile_search_support.h"

namespace {

namespace pt = plot::profile_tools;
namespace ui = platform::ui;

// kit_ stands in for the screen: a test queues its dialog answers first, runs a command, then
// reads the settings, the tables and the transcript. Settings, tables and plot state are globals
// reached through accessor functions, so SetUp has to bring them to a known state for each test.
class SearchCommands : public search_test::SearchDirFixture {
 protected:
  void SetUp() override {
    SearchDirFixture::SetUp();
    ui::Reset_Backend();
    ui::Reset_Dialogs();
    ui::Reset_Widgets();
    // One kit serves as dialog backend and as widget backend, so both kinds of calls meet the same
    // queued answers and the same transcript.
    ui::set_backend(kit_);
    ui::set_widget_backend(kit_);
    ui::set_resources({{}, pt::Profile_Search_Dialog_Resources()});
    pt::Reset_Profile_Table();
    plot::views::Plot() = plot::views::Plot_State{};
    pt::Reset_Peak_Fit_Data();
    // The default data: three separate Gaussians on the sloping background. A test that needs
    // other data calls load again, which replaces slot 1.
    load(search_test::gauss_pattern(0.02, 1500, 0.2, {20.0037, 25.0037, 31.0037}, {900.0, 400.0, 250.0}));
  }
  // googletest calls this before the fixture's members are destroyed, so the backends are reset
  // while kit_ still exists.
  void TearDown() override {
    ui::Reset_Widgets();
    ui::Reset_Dialogs();
    ui::Reset_Backend();
    ui::Reset_Resources();
    SearchDirFixture::TearDown();
  }
  // Makes p the single pattern, in slot 1, and sets the plot's x limits to its ends. The fit-peak
  // command takes its range from these limits when no background point is marked. p must not be
  // empty, because front and back are read.
  void load(const search_test::Diffraction_Pattern_Type& p) {
    pt::Profile_Table().Mono(1) = p;
    pt::Profile_Table().nperfiles = 1;
    plot::views::Plot().Win_Xmin = p.X.front();
    plot::views::Plot().Win_Xmax = p.X.back();
  }
  // The golden transcript; SEARCH_WRITE_GOLDEN=1 writes the present one
  // in its place (for review when the dialogs change).
  std::string golden(const std::string& name) {
    const std::string path = std::string(TAVELOX_TEST_DATA) + "/" + name;
    // The temporary stream is closed at the end of this statement, so the read below sees the
    // whole text. With the variable set, the transcript is therefore compared with itself.
    if (std::getenv("SEARCH_WRITE_GOLDEN") != nullptr) std::ofstream(path) << kit_.transcript_text();
    // A file that cannot be opened gives an empty string, so a missing golden transcript shows up
    // as a failed comparison and not as a pass.
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  ui::HeadlessBackend kit_;
};

// The values 7, 1 and 3 set first are markers: they differ from what a search would store, so
// finding them again at the end shows that a cancelled command wrote nothing.
TEST_F(SearchCommands, CancelLeavesSettingsTablesAndWavelengths) {
  pt::Peak_Fit_Data().Lambda1 = 7.0f;
  pt::N_Found_Peaks() = 1;
  pt::Found_Peaks().Position[0] = 3.0f;
  // Threshold 0.5 and peak type 2 are entered before Cancel is pressed. The later checks for 0.02
  // and 1 show that the edits stay in the dialog and are dropped with it.
  kit_.push_dialog_answer(ui::DialogAnswer(pt::kDialogPeakDetection, {{pt::kFieldPeakThreshold, std::string("0.5")}},
                                           ui::kButtonCancel, {ui::UserEdit{pt::kPeakTypeRadio, 0, 0, 2}}));
  // The satellite search opens the same peak dialog, so its answer carries the same id. Answers
  // are queued in the order of the three calls below.
  kit_.push_dialog_answer(ui::DialogAnswer(pt::kDialogPeakDetection, {}, ui::kButtonCancel));
  kit_.push_dialog_answer(ui::DialogAnswer(pt::kDialogBackgroundDetection, {{pt::kFieldBkgThreshold, std::string("0.9")}},
                                           ui::kButtonCancel));
  bool status = false;
  std::string message;
  pt::Auto_Peak_Detection(status, message);
  // In these commands a true status means that no result was produced. Cancel counts as such, with
  // its own message.
  EXPECT_TRUE(status);
  EXPECT_EQ(message, "Cancelled");
  pt::Auto_Satellite_Detection(status, message);
  EXPECT_EQ(message, "Cancelled");
  pt::Auto_Background_Detection(status, message);
  EXPECT_TRUE(status);
  EXPECT_EQ(message, "Cancelled");
  EXPECT_FLOAT_EQ(pt::Auto_Search_Settings().peak_threshold, 0.02f);
  EXPECT_FLOAT_EQ(pt::Auto_Search_Settings().bkg_threshold, 0.05f);
  EXPECT_EQ(pt::Auto_Search_Settings().Peak_Type, 1);
  EXPECT_EQ(pt::N_Found_Peaks(), 1);
  EXPECT_FLOAT_EQ(pt::Found_Peaks().Position[0], 3.0f);
  EXPECT_FLOAT_EQ(pt::Peak_Fit_Data().Lambda1, 7.0f);
  // The file is written by a successful peak search, so its absence shows that Cancel ended the
  // command before any result was saved.
  EXPECT_FALSE(std::filesystem::exists("peak.aps"));
  EXPECT_EQ(kit_.transcript_text(), golden("transcript_cancel.txt"));
}

// Both ways of entering a value are used: texts for the threshold fields and user edits for the
// iterations and the radio button. Afterwards the settings, the fit's wavelengths, the peak table,
// the plot marks and the file must agree with them.
TEST_F(SearchCommands, OkStoresTheDialogValuesAndTheResult) {
  kit_.push_dialog_answer(ui::DialogAnswer(
      pt::kDialogPeakDetection,
      {{pt::kFieldPeakThreshold, std::string("0.03")}, {pt::kFieldShoulderThreshold, std::string("2.5")},
       {pt::kFieldBkgThreshold, std::string("0.06")}},
      ui::kButtonOk, {ui::UserEdit{pt::kFieldIterations, 0, 0, 4}, ui::UserEdit{pt::kPeakTypeRadio, 0, 0, 2}}));
  bool status = false;
  // The non-empty start value shows that a successful run clears the message.
  std::string message = "x";
  pt::Auto_Peak_Detection(status, message);
  EXPECT_FALSE(status);
  EXPECT_EQ(message, "");
  // A reference to the live settings, not a copy: the checks after the background dialog read the
  // newly stored values through it.
  const auto& s = pt::Auto_Search_Settings();
  EXPECT_FLOAT_EQ(s.peak_threshold, 0.03f);
  EXPECT_FLOAT_EQ(s.shoulder_threshold, 2.5f);
  EXPECT_FLOAT_EQ(s.bkg_threshold, 0.06f);
  EXPECT_EQ(s.Iterations, 4);
  EXPECT_EQ(s.Peak_Type, 2);
  // Peak type 2 is the copper doublet, so confirming the dialog also sets both wavelengths and the
  // intensity ratio 0.5 for the peak fit.
  EXPECT_FLOAT_EQ(pt::Peak_Fit_Data().Lambda1, 1.540599f);
  EXPECT_FLOAT_EQ(pt::Peak_Fit_Data().Lambda2, 1.54439f);
  EXPECT_FLOAT_EQ(pt::Peak_Fit_Data().Ratio, 0.5f);
  ASSERT_EQ(pt::N_Found_Peaks(), 3);
  // The tables count from 0, so this is the second peak. Its centre lies between two samples of
  // the 0.02 grid, and the tolerance is a tenth of a step: taking the nearest sample, 25.00, would
  // miss by 0.0037 and fail.
  EXPECT_NEAR(pt::Found_Peaks().Position[1], 25.0037f, 0.002f);
  EXPECT_EQ(plot::views::Plot().Peak_Marks.size(), 3u);
  EXPECT_TRUE(std::filesystem::exists("peak.aps"));
  // The background dialog: its two values.
  kit_.push_dialog_answer(ui::DialogAnswer(pt::kDialogBackgroundDetection, {{pt::kFieldBkgThreshold, std::string("0.04")}},
                                           ui::kButtonOk, {ui::UserEdit{pt::kFieldIterations, 0, 0, 2}}));
  pt::Auto_Background_Detection(status, message);
  EXPECT_FALSE(status);
  // Both dialogs write to the same settings: the 0.06 and the 4 iterations stored by the peak
  // dialog are replaced here by 0.04 and 2.
  EXPECT_FLOAT_EQ(s.bkg_threshold, 0.04f);
  EXPECT_EQ(s.Iterations, 2);
  EXPECT_GE(pt::N_Background_Points(), 2);
  EXPECT_EQ(plot::views::Plot().Background_Points.size(), static_cast<std::size_t>(pt::N_Background_Points()));
  // Compared last because the transcript holds both dialogs, one after the other.
  EXPECT_EQ(kit_.transcript_text(), golden("transcript_ok.txt"));
}

// The dialog's values are stored before the search runs. A failed search therefore leaves the new
// settings and wavelengths in place, but keeps the peak table of the previous search.
TEST_F(SearchCommands, FailuresGiveTheirMessagesAndKeepNewSettings) {
  auto flat = search_test::gauss_pattern(0.02, 500, 0.1, {}, {});
  for (float& y : flat.Y) y = 100.0f;
  load(flat);
  // A marker count: a failing search must leave it at 2 and not clear it.
  pt::N_Found_Peaks() = 2;
  kit_.push_dialog_answer(ui::DialogAnswer(pt::kDialogPeakDetection, {{pt::kFieldPeakThreshold, std::string("0.1")}},
                                           ui::kButtonOk, {ui::UserEdit{pt::kPeakTypeRadio, 0, 0, 3}}));
  bool status = false;
  std::string message;
  pt::Auto_Peak_Detection(status, message);
  EXPECT_TRUE(status);
  EXPECT_EQ(message, " The number of determined background points is too low, peak search impossible!");
  EXPECT_FLOAT_EQ(pt::Auto_Search_Settings().peak_threshold, 0.1f);
  EXPECT_FLOAT_EQ(pt::Peak_Fit_Data().Lambda1, 0.70926f);
  EXPECT_EQ(pt::N_Found_Peaks(), 2);
  // A smooth step: background points, but no peak.
  auto step = search_test::gauss_pattern(0.02, 1000, 0.1, {}, {});
  // The values rise from about 50 at x = 10 to about 150 at x = 30, with the steepest point at 20,
  // the middle of the range. The curve never falls, so it has no maximum.
  for (std::size_t i = 0; i < step.Y.size(); ++i)
    step.Y[i] = static_cast<float>(100.0 + 50.0 * std::tanh((static_cast<double>(step.X[i]) - 20.0) / 2.0));
  load(step);
  // An answer without fields accepts the values the dialog shows, here the threshold 0.1 and type
  // 3 kept from the failed search above.
  kit_.push_dialog_answer(ui::DialogAnswer(pt::kDialogPeakDetection, {}, ui::kButtonOk));
  pt::Auto_Satellite_Detection(status, message);
  EXPECT_TRUE(status);
  EXPECT_EQ(message, " ! No peak detected !");
  // The satellite search never sets the fit's wavelengths (Mo type kept).
  EXPECT_EQ(pt::Auto_Search_Settings().Peak_Type, 3);
  EXPECT_FLOAT_EQ(pt::Peak_Fit_Data().Lambda1, 0.70926f);
}

// Background marks give the fit range and peak marks the positions. Each width is measured on the
// pattern, and a peak that could not be measured gets the mean of the others.
TEST_F(SearchCommands, FitPeaksTakeTheirWidthsAndTheMeanForUnmeasuredOnes) {
  // Three marked peaks: the middle one outside the pattern (width -1).
  auto p = search_test::gauss_pattern(0.01, 2000, 0.1, {15.0, 25.0}, {1000.0, 1000.0});
  load(p);
  std::string msg;
  pt::Insert_Background_Mark(12.0f, 50.0f, msg);
  pt::Insert_Background_Mark(28.0f, 80.0f, msg);
  pt::Insert_Peak_Mark(15.0f, p.Y[500], 60.0f, msg);
  pt::Insert_Peak_Mark(99.0f, 10.0f, 0.0f, msg);
  pt::Insert_Peak_Mark(25.0f, p.Y[1500], 80.0f, msg);
  pt::Auto_Detect_Fit_Peaks();
  const auto& f = pt::Peak_Fit_Data();
  ASSERT_EQ(f.Npeak, 3);
  EXPECT_TRUE(f.Fit_Start.Defined && f.Fit_End.Defined);
  EXPECT_FLOAT_EQ(f.Fit_Start.X, 12.0f);
  EXPECT_FLOAT_EQ(f.Fit_End.X, 28.0f);
  // Marks are kept in increasing x, so the peak at 99, inserted second, is the last entry here.
  // Its width w3 is the filled one.
  const float w1 = f.Fit_Peaks[0].Shift_Width, w2 = f.Fit_Peaks[1].Shift_Width, w3 = f.Fit_Peaks[2].Shift_Width;
  EXPECT_NEAR(w1, 0.1f, 0.01f);
  EXPECT_NEAR(w2, 0.1f, 0.01f);
  EXPECT_FLOAT_EQ(w3, 0.5f * (w1 + w2));
  // Shift_Alpha is the x of the left half-height point: with a width near 0.1 it lies near 14.95.
  EXPECT_FLOAT_EQ(f.Fit_Peaks[0].Shift_Alpha, 15.0f - w1 / 2.0f);
  EXPECT_TRUE(f.Fit_Peaks_Ready);
  EXPECT_FALSE(f.Peaks_Auto_Detected);  // the menu command's part
  EXPECT_TRUE(plot::views::Plot().Fit_Peaks[0].half_set);
}

// With no peak marked, the fit command opens the peak dialog itself. Cancel must end it without a
// message box, while a failed search must show its text in one; neither may leave the fit peaks
// ready.
TEST_F(SearchCommands, FitPeakDialogFailureIsShownAndCancelIsSilent) {
  auto flat = search_test::gauss_pattern(0.02, 500, 0.1, {}, {});
  for (float& y : flat.Y) y = 100.0f;
  load(flat);
  kit_.push_dialog_answer(ui::DialogAnswer(pt::kDialogPeakDetection, {}, ui::kButtonCancel));
  pt::Auto_Detect_Fit_Peaks();
  EXPECT_EQ(kit_.transcript_text().find("box"), std::string::npos) << kit_.transcript_text();
  EXPECT_FALSE(pt::Peak_Fit_Data().Fit_Peaks_Ready);
  // The range was still set from the plot's limits.
  EXPECT_TRUE(pt::Peak_Fit_Data().Fit_Start.Defined);
  // The two points at the plot's limits are set before the dialog opens, so they remain after
  // Cancel.
  EXPECT_EQ(pt::N_Background_Points(), 2);
  // Without this the search for the message below would also look through the first run's
  // transcript.
  kit_.clear_transcript();
  kit_.push_dialog_answer(ui::DialogAnswer(pt::kDialogPeakDetection, {}, ui::kButtonOk));
  // The failure text appears in a message box, which needs its own queued answer besides the
  // dialog's.
  kit_.push_box_answer(1);
  pt::Auto_Detect_Fit_Peaks();
  EXPECT_NE(kit_.transcript_text().find("The number of determined background points is too low"), std::string::npos)
      << kit_.transcript_text();
  EXPECT_FALSE(pt::Peak_Fit_Data().Fit_Peaks_Ready);
  EXPECT_EQ(pt::Peak_Fit_Data().Npeak, 0);
}

TEST_F(SearchCommands, FitPeaksFromTheirOwnPeakDialog) {
  // Nothing marked: range from the plot, the peak dialog, then the widths.
  kit_.push_dialog_answer(ui::DialogAnswer(pt::kDialogPeakDetection, {}, ui::kButtonOk,
                                           {ui::UserEdit{pt::kPeakTypeRadio, 0, 0, 4}}));
  pt::Auto_Detect_Fit_Peaks();
  const auto& f = pt::Peak_Fit_Data();
  ASSERT_EQ(f.Npeak, 3);
  EXPECT_TRUE(f.Fit_Peaks_Ready);
  // Type 4 was chosen in the dialog that the fit command opened, so its wavelengths must reach the
  // fit data by this way too.
  EXPECT_FLOAT_EQ(f.Lambda1, 1.78892f);
  EXPECT_FLOAT_EQ(f.Lambda2, 1.79285f);
  for (int i = 0; i < 3; ++i) {
    const pt::Fit_Peak_Type& p = f.Fit_Peaks[static_cast<std::size_t>(i)];
    EXPECT_NEAR(p.Shift_Width, 0.2f, 0.02f) << i;
    EXPECT_TRUE(p.Show_Mark && p.Show_Width);
    // Shift_Beta is the level at half height above the background, not half the intensity. For the
    // first peak, about 970 on a background of 70, it is (970 - 70) / 2 + 70 = 520.
    EXPECT_FLOAT_EQ(p.Shift_Beta, (p.Intensity - pt::Found_Peaks().Background[static_cast<std::size_t>(i)]) / 2.0f +
                                      pt::Found_Peaks().Background[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(kit_.transcript_text(), golden("transcript_fit_peaks.txt"));
}

TEST_F(SearchCommands, WidthFillOfTheExample) {
  // An x-space without width measurement: the widths stay and are filled.
  auto p = search_test::gauss_pattern(0.01, 2000, 0.1, {15.0}, {1000.0});
  p.Scattering_Variable = "Energy";
  load(p);
  std::string msg;
  for (float x : {12.0f, 14.0f, 16.0f}) pt::Insert_Peak_Mark(x, 100.0f, 50.0f, msg);
  auto& f = pt::Peak_Fit_Data();
  // The widths are set after the marks, when the three fit peaks stand at their places. The -1
  // means not measured and must stay out of the mean: (0.10 + 0.20) / 2 = 0.15, whereas counting
  // it would give about -0.23.
  f.Fit_Peaks[0].Shift_Width = 0.10f;
  f.Fit_Peaks[1].Shift_Width = -1.0f;
  f.Fit_Peaks[2].Shift_Width = 0.20f;
  pt::Auto_Detect_Fit_Peaks();
  ASSERT_EQ(f.Npeak, 3);
  EXPECT_FLOAT_EQ(f.Fit_Peaks[0].Shift_Width, 0.10f);
  EXPECT_FLOAT_EQ(f.Fit_Peaks[1].Shift_Width, 0.15f);
  EXPECT_FLOAT_EQ(f.Fit_Peaks[2].Shift_Width, 0.20f);
  EXPECT_FALSE(f.Fit_Peaks[1].Show_Width);
  // No background point marked: two points at the plot's limits.
  EXPECT_EQ(pt::N_Background_Points(), 2);
  // The first point has the x of the first sample, and the last point takes the height of the last
  // sample, so the range ends on measured values.
  EXPECT_FLOAT_EQ(pt::Background_Points().Position[0], p.X.front());
  EXPECT_FLOAT_EQ(pt::Background_Points().Intensity[1], p.Y.back());
}

TEST_F(SearchCommands, MoreThanTheTableKeepsTheStrongestInOrder) {
  // 400 narrow peaks: the 300 of largest net height are kept, in x order.
  std::vector<double> centres, heights;
  for (int k = 0; k < 400; ++k) {
    centres.push_back(11.0 + 0.2 * k + 0.0013);
    // Each fourth peak is weak: 100 of height 100 and 300 of height 1000. The strong ones exactly
    // fill the table, so which peaks must survive is beyond doubt.
    heights.push_back(k % 4 == 0 ? 100.0 : 1000.0);
  }
  load(search_test::gauss_pattern(0.005, 17000, 0.03, centres, heights));
  kit_.push_dialog_answer(ui::DialogAnswer(pt::kDialogPeakDetection, {}, ui::kButtonOk));
  bool status = true;
  std::string message;
  pt::Auto_Peak_Detection(status, message);
  // Dropping peaks is a success with a message: status is false although the text is not empty.
  // The start value true shows that the command sets it.
  EXPECT_FALSE(status);
  EXPECT_EQ(message, "Maximum number of peaks reached! The 300 strongest of 400 peaks are kept.");
  ASSERT_EQ(pt::N_Found_Peaks(), 300);
  for (int i = 0; i < 300; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // 500 lies between the two net heights, so a single weak peak in the table fails here. The
    // strictly rising positions below show that choosing by height did not leave the table in
    // order of height.
    ASSERT_GT(pt::Found_Peaks().Intensity[k] - pt::Found_Peaks().Background[k], 500.0f) << i;
    if (i > 0) {
      ASSERT_LT(pt::Found_Peaks().Position[k - 1], pt::Found_Peaks().Position[k]);
    }
  }
}

// The plot after a confirmed peak search: the found peaks marked on the
// graph of slot 1 (sub-mode 2), against a golden picture.
TEST_F(SearchCommands, MarkedPlotMatchesItsGoldenPicture) {
  namespace gfx = platform::gfx;
  platform::gfx::Reset_Graphics();
  ui::WindowOpen({"vellumar", 1200, 800, 0, 0});
  const auto size = ui::window_size(ui::kMainWindow);
  auto& ps = plot::views::Plot();
  // The size is taken from the opened window, not from the requested 1200 x 800, so plot and
  // raster agree in size for the comparison.
  ps.Pixel_Width = size.width;
  ps.Pixel_Height = size.height;
  pt::Reset_Profile_Table();
  const int slot = pt::Append_Profile_Slot();
  pt::Profile_Table().Mono(slot) =
      search_test::gauss_pattern(0.02, 1500, 0.2, {20.0037, 25.0037, 31.0037}, {900.0, 400.0, 250.0});
  auto& m = pt::Profile_Table().Mono(slot);
  // The assignment above replaced the whole pattern in the slot, so the flags and limits must be
  // set after it; the limits come from the data themselves.
  m.X_Allocated = m.Y_Allocated = true;
  m.X_Min = m.X.front();
  m.X_Max = m.X.back();
  m.Y_Min = *std::min_element(m.Y.begin(), m.Y.end());
  m.Y_Max = *std::max_element(m.Y.begin(), m.Y.end());
  pt::Profile_Table().Prf(slot).Kind = "RAW";
  pt::Profile_Table().Prf(slot).Filename = "gauss.dat";
  plot::views::Plot_ReMake();
  // The graph already exists when the search runs, so the marks are added to a plot that has been
  // drawn before.
  kit_.push_dialog_answer(ui::DialogAnswer(pt::kDialogPeakDetection, {}, ui::kButtonOk));
  bool status = true;
  std::string message;
  pt::Auto_Peak_Detection(status, message);
  ASSERT_FALSE(status) << message;
  ASSERT_EQ(pt::N_Found_Peaks(), 3);
  plot::views::Set_Graph_Calculation(2);
  plot::views::Plot_Redraw();
  // The window must be the selected target before the canvas is asked for its raster.
  gfx::IGrSelect(gfx::kTargetWindow, ps.Window);
  const gfx::Raster& shown = *gfx::canvas().target();
  const std::string path = std::string(TAVELOX_TEST_DATA) + "/marked_peaks.png";
  if (std::getenv("SEARCH_WRITE_GOLDEN") != nullptr) gfx::write_png(shown, path);
  std::string error;
  const std::optional<gfx::Raster> expected = gfx::read_png(path, &error);
  ASSERT_TRUE(expected.has_value()) << error;
  // The tolerance is 0: a single pixel of another colour fails the test.
  EXPECT_EQ(gfx::compare_rasters(shown, *expected, 0).differing, 0);
}

}  // namespace
