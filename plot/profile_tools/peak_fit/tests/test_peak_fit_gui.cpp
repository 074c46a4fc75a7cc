// Dialog 170 over the wxWidgets backend under a real X server (CTest label
// gui, run under xvfb-run; without a display the test skips): the dialog
// opens with its grids, a click on "OK/Start Refinement" stores the values
// and fills the parameter vector, and the fit run then draws the fitted
// pattern. PEAK_FIT_GUI_CAPTURE names a PNG of the screen, for a look.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundations/textio_units.h"
#include "patterns/lsq/lsq.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "plot/profile_tools/peak_fit/peak_fit_commands.h"
#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/peak_fit/peak_fit_model.h"
#include "plot/profile_tools/peak_fit/peak_fit_run.h"
#include "plot/profile_tools/peak_fit/peak_fit_state.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search.h"
#include "plot/views/views_state.h"
#include "scattering/peaks.h"

namespace {

namespace pt = plot::profile_tools;
namespace ui = platform::ui;
namespace os = platform::os;
namespace fs = std::filesystem;

bool toolkit() {
  // Without a display the function returns before it touches the toolkit, and the caller skips its
  // test.
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  // Static storage keeps the name and the argument array valid after this function returns, should
  // the toolkit hold on to the pointers.
  static char name[] = "plot_peak_fit_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

// Moves the real pointer to the centre of the rectangle, in screen coordinates, and presses button
// 1. Waiting for xdotool to exit means the press has been sent when the function returns.
void click(const ui::wx::ScreenRect& r) {
  os::start_program({"xdotool", "mousemove", std::to_string(r.x + r.width / 2), std::to_string(r.y + r.height / 2),
                     "click", "1"},
                    os::Wait::ForExit);
}

// Runs the whole path through shared state: pattern, background and peaks are stored first, the
// dialog turns them into the parameter vector, the fit refines that vector and the result is
// drawn. Each stage reads what the one before it left behind.
TEST(PeakFitGui, CwSetUpDialogOpensAndStartsTheFit) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::Reset_Dialogs();
  ui::Reset_Widgets();
  ui::set_resources({{}, pt::Peak_Fit_Dialog_Resources()});
  pt::Reset_Profile_Table();
  plot::views::Plot() = plot::views::Plot_State{};
  // The clear comes first because the reset keeps some fields. The reset then supplies the
  // starting values the test relies on, such as Use = 1 for the peaks.
  pt::Clear_Peak_Fit_Data();
  pt::Reset_Peak_Fit_Data();
  pt::Reset_Search_State();
  pt::Reset_Peak_Fit_State();
  pt::Reset_Peak_Fit_Models();
  pt::Reset_Peak_Fit_Runs();
  tavelox::lsq::Reset_LSQ();
  tavelox::textio::Reset_Units();
  // The process id keeps the folders of test runs going on side by side apart.
  const fs::path dir = fs::temp_directory_path() / ("peak_fit_gui_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The synthetic pattern and its marks.
  std::ifstream in(fs::path(TAVELOX_TEST_DATA) / "cw_pattern.txt");
  pt::Diffraction_Pattern_Type& p = pt::Profile_Table().Mono(1);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    float x = 0, y = 0, v = 0;
    s >> x >> y >> v;
    p.X.push_back(x), p.Y.push_back(y), p.Sigma.push_back(v);
  }
  // The point count is held apart from the vectors, so it is set once they are filled.
  p.Npts = static_cast<int>(p.X.size());
  p.Sigma_Set = true;
  p.Scattering_Variable = "2theta";
  pt::Profile_Table().nperfiles = 1;
  const float nodes[4] = {15.5f, 50.0f, 85.0f, 124.5f}, heights[4] = {110.0f, 88.0f, 99.0f, 77.0f};
  pt::N_Background_Points() = 4;
  for (std::size_t j = 0; j < 4; ++j) pt::Background_Points().Position[j] = nodes[j], pt::Background_Points().Intensity[j] = heights[j];
  pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
  fd.Bkg_Flags.fill(1);
  fd.Lambda1 = fd.Lambda2 = 1.5406f;
  fd.Global_Par = {0.024f, -0.012f, 0.0096f, 0.0f, 0.5f, 0.0f};
  fd.Global_Flags = {1, 1, 1, 0, 1, 0};
  // Each start position ends in .01, so the fit has something to correct: the first peak goes from
  // 25.01 to about 24.9999.
  const float pos[6] = {25.01f, 40.01f, 55.01f, 75.01f, 95.01f, 115.01f};
  const float inten[6] = {270.0f, 135.0f, 198.0f, 81.0f, 144.0f, 108.0f};
  fd.Npeak = 6;
  for (std::size_t k = 0; k < 6; ++k) fd.Fit_Peaks[k].Position = pos[k], fd.Fit_Peaks[k].Intensity = inten[k];
  fd.Intensities_From_File = true;
  // Replaces the 30 cycles given by the reset.
  fd.Fit_Cycles = 300;

  ui::wx::WxBackend b;
  // Declared after the backend, so it is destroyed first and the backend outlives its use.
  ui::ScopedBackend use(b);
  const char* keep = std::getenv("PEAK_FIT_GUI_CAPTURE");
  bool shown = false;
  // Both timed callbacks must be queued before Setup_2Theta_Fit is called, since they act on the
  // dialog while that call is running.
  b.run_after(1500, [&] {
    // The grid's rectangle also serves to find the button. The click below lands 84 pixels right
    // of the grid's left edge and 73 below its bottom edge, so a change of layout or font can make
    // it miss.
    const ui::wx::ScreenRect g = b.control_rect(pt::kCwPeakGrid);
    shown = g.width > 0 && b.control_rect(pt::kCwBackgroundGrid).width > 0;
    if (keep != nullptr) os::start_program({"import", "-window", "root", std::string(keep)}, os::Wait::ForExit);
    // "OK/Start Refinement" opens the row of buttons below the peak grid.
    click({g.x + 84 - 40, g.y + g.height + 73 - 10, 80, 20});
  });
  // Should the click miss, the button is pressed after all (and the test fails).
  bool pressed_by_hand = false;
  // Comes 2.5 seconds after the click is due. If the dialog has already closed, the lookup gives
  // null and the flag stays false.
  b.run_after(4000, [&] {
    if (ui::modeless_dialog(pt::kDialogCwFit) != nullptr) pressed_by_hand = b.press_modeless_button(pt::kDialogCwFit, ui::kButtonOk);
  });
  // Starts as true, so the check below passes only if the set-up clears it.
  bool error = true;
  pt::Setup_2Theta_Fit(error);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(pressed_by_hand) << "the click on OK missed";
  EXPECT_FALSE(error);
  // 9 leading parameters, 4 background heights and 4 for each of 6 peaks make 37. The first peak's
  // position follows the background, at index 9 + 4 = 13.
  EXPECT_EQ(pt::Peak_Fit_State().n_par, 9 + 4 + 4 * 6);
  EXPECT_NEAR(pt::Peak_Fit_State().values[13], 25.01f, 1e-5f);
  const pt::Peak_Fit_Run_Result r = pt::Run_2Theta_Fit((dir / "gui.dat").string());
  EXPECT_FALSE(r.fit_failed) << r.final_message;
  // The same slot now holds the refined position, so the run must write its result back into the
  // shared state.
  EXPECT_NEAR(pt::Peak_Fit_State().values[13], 24.9999067f, 2e-5f);
  pt::Show_Fit_Result(r);
  EXPECT_GT(plot::views::Plot().Graph_Calls, 0);
  ui::Reset_Widgets();
  tavelox::textio::Reset_Units();
  fs::remove_all(dir);
}

// Covers only the way from the stored values through the dialog to the parameter vector. No
// pattern is loaded and no fit is run.
TEST(PeakFitGui, TofSetUpDialogOpensAndTakesItsValues) {
  if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ui::Reset_Dialogs();
  ui::Reset_Widgets();
  ui::set_resources({{}, pt::Peak_Fit_Dialog_Resources()});
  pt::Reset_Profile_Table();
  pt::Clear_Peak_Fit_Data();
  pt::Reset_Peak_Fit_Data();
  pt::Reset_Search_State();
  pt::Reset_Peak_Fit_State();
  pt::N_Background_Points() = 3;
  const float nodes[3] = {9200.0f, 10000.0f, 10900.0f};
  for (std::size_t j = 0; j < 3; ++j) pt::Background_Points().Position[j] = nodes[j], pt::Background_Points().Intensity[j] = 50.0f;
  pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
  fd.d2tof = 6000.0f;
  fd.Global_Par = {0.16f, 0.06f, 0.0f, 50.0f, 3.0f, 0.0f};
  fd.Npeak = 3;
  // Gives positions 9500, 10100 and 10700, all inside the range of the background nodes.
  for (std::size_t k = 0; k < 3; ++k) fd.Fit_Peaks[k].Position = 9500.0f + 600.0f * static_cast<float>(k), fd.Fit_Peaks[k].Intensity = 2.0e4f;
  ui::wx::WxBackend b;
  ui::ScopedBackend use(b);
  // A variable of its own lets this picture be kept beside that of the other dialog.
  const char* keep = std::getenv("PEAK_FIT_GUI_CAPTURE_TOF");
  bool shown = false;
  b.run_after(1500, [&] {
    const ui::wx::ScreenRect g = b.control_rect(pt::kTofPeakGrid);
    shown = g.width > 0 && b.control_rect(pt::kTofGlobalGrid).width > 0;
    if (keep != nullptr) os::start_program({"import", "-window", "root", std::string(keep)}, os::Wait::ForExit);
    // OK is pressed through the backend here, so this test does not depend on where the button is
    // drawn.
    b.press_modeless_button(pt::kDialogTofFit, ui::kButtonOk);
  });
  bool error = true;
  pt::Setup_TOF_Fit(error);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(error);
  // 6 + 3 + 6 * 3 = 27 parameters. Global_Par starts at slot 0 here, so its fourth value, 50, is
  // values[3], and the first peak's position is values[9].
  EXPECT_EQ(pt::Peak_Fit_State().n_par, 6 + 3 + 6 * 3);
  EXPECT_NEAR(pt::Peak_Fit_State().values[3], 50.0f, 1e-4f);
  EXPECT_NEAR(pt::Peak_Fit_State().values[9], 9500.0f, 1e-2f);
  ui::Reset_Widgets();
}

}  // namespace
