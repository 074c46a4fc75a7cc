// The fit commands on the headless kit: Start/Repeat Refinement through
// dialog 170 and 178, Load PIK, a failed fit, an x-space without a fit, the
// set-ups' edge cases (rebuilt and sorted background, the short line of a
// .pik file kept through fits and a round trip, the integrated-intensity
// estimate, the doublet, ALFBT over ALFBE, the d-to-TOF default) and the
// golden transcript and listing of a scripted run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/messages.h"
#include "foundations/textio_units.h"
#include "patterns/lsq/lsq.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/peak_fit/peak_fit_commands.h"
#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/peak_fit/peak_fit_model.h"
#include "plot/profile_tools/peak_fit/peak_fit_pik.h"
#include "plot/profile_tools/peak_fit/peak_fit_run.h"
#include "plot/profile_tools/peak_fit/peak_fit_state.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search.h"
#include "plot/views/views_state.h"
#include "scattering/peaks.h"

namespace {

namespace pt = plot::profile_tools;
namespace ui = platform::ui;
namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void load_pattern(const std::string& name, const std::string& scat_var, int slot = 1) {
  std::ifstream in(fs::path(TAVELOX_TEST_DATA) / name);
  pt::Diffraction_Pattern_Type& p = pt::Profile_Table().Mono(slot);
  p = {};
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    float x = 0, y = 0, v = 0;
    s >> x >> y >> v;
    p.X.push_back(x), p.Y.push_back(y), p.Sigma.push_back(v);
  }
  p.Npts = static_cast<int>(p.X.size());
  p.Sigma_Set = true;
  p.Title = "Synthetic " + scat_var + " pattern";
  p.Scattering_Variable = scat_var;
  pt::Profile_Table().Prf(slot).Kind = "PRF";
  pt::Profile_Table().nperfiles = std::max(pt::Profile_Table().nperfiles, slot);
}

// Golden texts hold fitted numbers: lines must match word for word, numbers
// within a relative 2e-3 (plus 2e-3), so that compilers rounding the last
// digits of a fit differently agree. The picture checksum is compared where
// the golden copy was made (GCC) and only its presence elsewhere.
void expect_same_text(const std::string& actual, const std::string& golden) {
  std::istringstream a(actual), g(golden);
  std::string la, lg;
  int line = 0;
  while (true) {
    const bool more_a = static_cast<bool>(std::getline(a, la));
    const bool more_g = static_cast<bool>(std::getline(g, lg));
    ++line;
    ASSERT_EQ(more_a, more_g) << "line " << line;
    if (!more_a) break;
    if (la == lg) continue;
    std::istringstream wa(la), wg(lg);
    std::vector<std::string> ta, tg;
    for (std::string w; wa >> w;) ta.push_back(w);
    for (std::string w; wg >> w;) tg.push_back(w);
    ASSERT_EQ(ta.size(), tg.size()) << "line " << line << ":\n" << la << "\n" << lg;
    for (std::size_t i = 0; i < ta.size(); ++i) {
      if (ta[i] == tg[i]) continue;
#if defined(__clang__)
      if (i > 0 && tg[i - 1] == "crc") continue;
#endif
      std::size_t ea = 0, eg = 0;
      double x = 0, y = 0;
      try {
        x = std::stod(ta[i], &ea);
        y = std::stod(tg[i], &eg);
      } catch (...) {
        ea = eg = 0;
      }
      ASSERT_TRUE(ea == ta[i].size() && eg == tg[i].size()) << "line " << line << ":\n" << la << "\n" << lg;
      EXPECT_NEAR(x, y, 2e-3 * std::max(std::abs(x), std::abs(y)) + 2e-3) << "line " << line << ":\n" << la;
    }
  }
}

class PeakFitCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Reset_Backend();
    ui::Reset_Dialogs();
    ui::Reset_Widgets();
    ui::set_backend(kit_);
    ui::set_widget_backend(kit_);
    ui::set_resources({{}, pt::Peak_Fit_Dialog_Resources()});
    pt::Reset_Profile_Table();
    plot::views::Plot() = plot::views::Plot_State{};
    pt::Clear_Peak_Fit_Data();
    pt::Reset_Peak_Fit_Data();
    pt::Reset_Search_State();
    pt::Reset_Peak_Fit_State();
    pt::Reset_Peak_Fit_Models();
    pt::Reset_Peak_Fit_Runs();
    tavelox::lsq::Reset_LSQ();
    tavelox::peaks::Reset_Peaks_State();
    tavelox::textio::Reset_Units();
    tavelox::messages::Reset_Messages_State();
    dir_ = fs::temp_directory_path() /
           ("peak_fit_cmd_" + std::to_string(::getpid()) + "_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    tavelox::textio::Reset_Units();
    ui::Reset_Widgets();
    ui::Reset_Dialogs();
    ui::Reset_Backend();
    ui::Reset_Resources();
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  // Marks and fit peaks of the synthetic CW pattern as the mouse tools leave them.
  void cw_marks() {
    load_pattern("cw_pattern.txt", "2theta");
    pt::Profile_Table().Prf(1).Filename = "synthetic.dat";
    const float nodes[4] = {15.5f, 50.0f, 85.0f, 124.5f}, heights[4] = {110.0f, 88.0f, 99.0f, 77.0f};
    pt::N_Background_Points() = 4;
    for (std::size_t j = 0; j < 4; ++j) {
      pt::Background_Points().Position[j] = nodes[j];
      pt::Background_Points().Intensity[j] = heights[j];
    }
    pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
    fd.Bkg_Flags.fill(1);
    fd.Lambda1 = fd.Lambda2 = 1.5406f;
    fd.Global_Par = {0.024f, -0.012f, 0.0096f, 0.0f, 0.5f, 0.0f};
    fd.Global_Flags = {1, 1, 1, 0, 1, 0};
    const float pos[6] = {25.01f, 40.01f, 55.01f, 75.01f, 95.01f, 115.01f};
    const float inten[6] = {270.0f, 135.0f, 198.0f, 81.0f, 144.0f, 108.0f};
    fd.Npeak = 6;
    for (std::size_t k = 0; k < 6; ++k) {
      fd.Fit_Peaks[k].Position = pos[k];
      fd.Fit_Peaks[k].Intensity = inten[k];
      fd.Fit_Peaks[k].Flags = {1, 1, 0, 0, 0, 0};
    }
    fd.Intensities_From_File = true;
    fd.Fit_Peaks_Ready = true;
    fd.Fit_Cycles = 300;
  }
  void tof_marks() {
    load_pattern("tof_pattern.txt", "TOF ");
    pt::Profile_Table().Prf(1).Filename = "bank.dat";
    const float nodes[3] = {9200.0f, 10000.0f, 10900.0f}, heights[3] = {55.0f, 66.0f, 49.5f};
    pt::N_Background_Points() = 3;
    for (std::size_t j = 0; j < 3; ++j) {
      pt::Background_Points().Position[j] = nodes[j];
      pt::Background_Points().Intensity[j] = heights[j];
    }
    pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
    fd.d2tof = 6000.0f;
    fd.Global_Par = {0.16f, 0.06f, 0.0f, 50.0f, 3.0f, 0.0f};
    fd.Global_Flags = {1, 1, 0, 1, 1, 0};
    const float pos[3] = {9503.0f, 10103.0f, 10603.0f}, inten[3] = {27000.0f, 18000.0f, 22500.0f};
    fd.Npeak = 3;
    for (std::size_t k = 0; k < 3; ++k) {
      fd.Fit_Peaks[k].Position = pos[k];
      fd.Fit_Peaks[k].Intensity = inten[k];
      fd.Fit_Peaks[k].Flags = {1, 1, 0, 0, 0, 0};
    }
    fd.Fit_Peaks_Ready = true;
    fd.Fit_Cycles = 300;
  }
  // The golden copy; PEAK_FIT_WRITE_GOLDEN=1 writes the present text in its place.
  std::string golden(const std::string& name, const std::string& now) {
    const std::string path = std::string(TAVELOX_TEST_DATA) + "/" + name;
    if (std::getenv("PEAK_FIT_WRITE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << now;
    return slurp(path);
  }
  ui::HeadlessBackend kit_;
  fs::path dir_, previous_;
};

TEST_F(PeakFitCommands, StartRepeatRefinementOnACwPatternFitsAndRedraws) {
  cw_marks();
  load_pattern("cw_pattern.txt", "2theta", 2);  // another loaded profile
  kit_.push_event(ui::Message::push_button(pt::kDialogCwFit, ui::kButtonOk));
  std::string message;
  pt::Start_Repeat_Refinement(message);
  EXPECT_EQ(message, "");
  const pt::Diffraction_Pattern_Type& p = pt::Profile_Table().Mono(1);
  EXPECT_TRUE(p.Ycalc_Set);
  EXPECT_EQ(pt::Profile_Table().nperfiles, 2);
  EXPECT_EQ(pt::Profile_Table().Mono(2).Npts, p.Npts);
  EXPECT_EQ(pt::Profile_Table().Prf(1).Nref, 6);
  EXPECT_EQ(pt::Profile_Table().Prf(1).Refl_Label[5].trimmed(), "Peak #   6");
  const plot::views::Plot_State& ps = plot::views::Plot();
  EXPECT_TRUE(ps.Show_Calc);
  EXPECT_TRUE(ps.Show_Diff);
  EXPECT_TRUE(ps.Show_Ticks);
  EXPECT_FALSE(ps.Show_Bgr);
  EXPECT_TRUE(ps.Fit_Marks_Hidden);
  EXPECT_EQ(ps.PRF_Nphases, 1);
  EXPECT_LT(ps.PRF_Ymin, ps.PRF_Base);
  EXPECT_GT(ps.Graph_Calls, 0);
  // The fitted values stand in the fit data (scipy's values in cw_reference.txt).
  EXPECT_NEAR(pt::Peak_Fit_Data().Fit_Peaks[0].Position, 24.9999067f, 2e-5f);
  EXPECT_NEAR(pt::Peak_Fit_Data().Global_Par[2], 0.00821395374f, 2e-5f);
  EXPECT_TRUE(fs::exists(dir_ / "synthetic-0155-1245.pik"));
  expect_same_text(kit_.transcript_text(), golden("cw_start_transcript.txt", kit_.transcript_text()));
  const std::string listing = slurp(dir_ / "synthetic_pf.out");
  expect_same_text(listing, golden("cw_start_pf.out", listing));
}

TEST_F(PeakFitCommands, StartRepeatRefinementOnATofPatternUsesDialog178) {
  tof_marks();
  kit_.push_event(ui::Message::push_button(pt::kDialogTofFit, ui::kButtonOk));
  std::string message;
  pt::Start_Repeat_Refinement(message);
  EXPECT_EQ(message, "");
  EXPECT_TRUE(pt::Profile_Table().Mono(1).Ycalc_Set);
  EXPECT_TRUE(fs::exists(dir_ / "bank.pik"));
  EXPECT_TRUE(fs::exists(dir_ / "bank_pf.out"));
  // The values the pattern was made with (tof_truth.txt), within 3 esd.
  EXPECT_NEAR(pt::Peak_Fit_Data().Global_Par[0], 0.2f, 3.0f * pt::Peak_Fit_State().std_devs[0]);
  EXPECT_NEAR(pt::Peak_Fit_Data().Global_Par[1], 0.05f, 3.0f * pt::Peak_Fit_State().std_devs[1]);
  EXPECT_EQ(pt::Profile_Table().Prf(1).Nref, 3);
  // Every background flag was ticked by the set-up.
  EXPECT_EQ(pt::Peak_Fit_State().codes[6], 1);
  const std::string listing = slurp(dir_ / "bank_pf.out");
  expect_same_text(listing, golden("tof_start_pf.out", listing));
}

TEST_F(PeakFitCommands, ContinuationQuestionRunsAgainOnYesAndStopsOnNo) {
  struct Row {
    int answer;
    bool converged;
  };
  bool first_row = true;
  for (const Row& row : std::vector<Row>{{2, false}, {1, true}}) {
    SCOPED_TRACE(row.answer);
    if (!first_row) {
      TearDown();
      kit_.reset();
      SetUp();
    }
    first_row = false;
    cw_marks();
    pt::Peak_Fit_Data().Fit_Cycles = 3;  // too few evaluations to converge
    kit_.push_event(ui::Message::push_button(pt::kDialogCwFit, ui::kButtonOk));
    kit_.push_box_answer(row.answer);  // 1 Yes: one more call, which converges; 2 No
    std::string message;
    const pt::Peak_Fit_Run_Result r = pt::Setup_And_Run_Fit(message);
    EXPECT_EQ(r.converged, row.converged) << r.final_message;
    EXPECT_FALSE(r.fit_failed);
    const std::string t = kit_.transcript_text();
    const std::string q = "Convergence not reached!. Do you want continue?";
    const std::size_t first = t.find(q);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(t.find(q, first + 1), std::string::npos) << t;
    // The values of an unfinished fit are kept and shown.
    EXPECT_TRUE(pt::Profile_Table().Mono(1).Ycalc_Set);
    EXPECT_NE(pt::Peak_Fit_Data().Fit_Peaks[0].Position, 25.01f);
  }
}

TEST_F(PeakFitCommands, AFailedFitLeavesProfilesPlotAndFitDataUnchanged) {
  cw_marks();
  // A range holding fewer points than refined parameters.
  pt::Background_Points().Position[1] = 15.52f;
  pt::Background_Points().Position[2] = 15.54f;
  pt::Background_Points().Position[3] = 15.56f;
  const plot::views::Plot_State before = plot::views::Plot();
  const float pos = pt::Peak_Fit_Data().Fit_Peaks[0].Position;
  kit_.push_event(ui::Message::push_button(pt::kDialogCwFit, ui::kButtonOk));
  std::string message;
  const pt::Peak_Fit_Run_Result r = pt::Setup_And_Run_Fit(message);
  EXPECT_TRUE(r.fit_failed);
  EXPECT_FALSE(pt::Profile_Table().Mono(1).Ycalc_Set);
  EXPECT_EQ(pt::Profile_Table().Prf(1).Nref, 0);
  EXPECT_EQ(plot::views::Plot().Graph_Calls, before.Graph_Calls);
  EXPECT_EQ(plot::views::Plot().Show_Calc, before.Show_Calc);
  EXPECT_EQ(pt::Peak_Fit_Data().Fit_Peaks[0].Position, pos);
  EXPECT_NE(kit_.transcript_text().find("The fit failed"), std::string::npos) << kit_.transcript_text();
}

// A result file that cannot be written (its folder is a file, or a folder
// stands under its name) is named in an error box; the fit is still shown
// and the files that could be written are there.
TEST_F(PeakFitCommands, ResultFilesThatCannotBeWrittenAreTold) {
  struct Row {
    const char* name;
    bool tof;
    const char* data_file;
    const char* folder;  // made under the name of a result file
    std::vector<std::string> told, written;
  };
  const std::vector<Row> rows = {
      {"CwFolderIsAFile",
       false,
       "blocker/synthetic.dat",
       "",
       {"blocker/synthetic_pf.out", "blocker/synthetic-0155-1245.pik"},
       {}},
      {"CwListingIsAFolder",
       false,
       "synthetic.dat",
       "synthetic_pf.out",
       {"synthetic_pf.out"},
       {"synthetic-0155-1245.pik"}},
      {"TofFolderIsAFile", true, "blocker/bank.dat", "", {"blocker/bank_pf.out", "blocker/bank.pik"}, {}},
      {"TofListingIsAFolder", true, "bank.dat", "bank_pf.out", {"bank_pf.out"}, {"bank.pik"}},
  };
  bool first_row = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!first_row) {
      TearDown();
      kit_.reset();
      SetUp();
    }
    first_row = false;
    std::ofstream(dir_ / "blocker") << "a file, not a folder\n";
    if (*row.folder != '\0') fs::create_directories(dir_ / row.folder);
    if (row.tof)
      tof_marks();
    else
      cw_marks();
    pt::Profile_Table().Prf(1).Filename = row.data_file;
    kit_.push_event(ui::Message::push_button(row.tof ? pt::kDialogTofFit : pt::kDialogCwFit, ui::kButtonOk));
    std::string message;
    const pt::Peak_Fit_Run_Result r = pt::Setup_And_Run_Fit(message);
    EXPECT_FALSE(r.fit_failed);
    EXPECT_TRUE(pt::Profile_Table().Mono(1).Ycalc_Set);
    std::string box;
    std::istringstream t(kit_.transcript_text());
    for (std::string l; std::getline(t, l);)
      if (l.rfind("box \"Error Message\"", 0) == 0) box += l;
    for (const std::string& f : row.told) EXPECT_NE(box.find(f), std::string::npos) << f << "\n" << box;
    for (const std::string& f : row.written) {
      EXPECT_TRUE(fs::is_regular_file(dir_ / f)) << f;
      EXPECT_EQ(box.find(f), std::string::npos) << f << "\n" << box;
    }
  }
}

TEST_F(PeakFitCommands, LoadPikStartsTheSetUpAndTheFit) {
  cw_marks();
  pt::N_Background_Points() = 0;
  pt::Peak_Fit_Data().Fit_Peaks_Ready = false;
  std::ofstream(dir_ / "start.pik") << "Synthetic\n! Ang_init header\n15.5 124.5 4 2 300 0 0 0 0 70 0 0\n"
                                       "1.5406 1.5406\n0 0\n0 0\n0 0\n0.024 1\n-0.012 1\n0.0096 1\n0 0\n0.5 1\n0 0\n"
                                       "15.5 110 1\n50 88 1\n85 99 1\n124.5 77 1\n"
                                       "25.01 270 0 0 1 1 0 0\n40.01 135 0 0 1 1 0 0\n";
  kit_.push_file_answer((dir_ / "start.pik").string());
  kit_.push_event(ui::Message::push_button(pt::kDialogCwFit, ui::kButtonOk));
  bool error = true;
  std::string message;
  pt::Load_PIK_Command(error, message);
  EXPECT_FALSE(error);
  EXPECT_TRUE(pt::Peak_Fit_Data().Fit_Peaks_Ready);
  EXPECT_EQ(pt::Profile_Table().Prf(1).Nref, 2);
  EXPECT_TRUE(pt::Profile_Table().Mono(1).Ycalc_Set);
  // A file that does not read.
  std::ofstream(dir_ / "bad.pik") << "T\n! Ang_init\n1 2 121 0 0 0 0 0 0 0 0 0\n1.5 1.5\n";
  kit_.push_file_answer((dir_ / "bad.pik").string());
  pt::Load_PIK_Command(error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "Error Reading the PIK file!");
}

TEST_F(PeakFitCommands, AnXSpaceWithoutAFitGetsItsMessage) {
  cw_marks();
  pt::Profile_Table().Mono(1).Scattering_Variable = "Energy";
  std::string message;
  pt::Start_Repeat_Refinement(message);
  EXPECT_EQ(message, "Fitting procedure is not available for this type of data");
  EXPECT_FALSE(pt::Profile_Table().Mono(1).Ycalc_Set);
  EXPECT_EQ(pt::Fit_Kind_Of_Slot1(), 0);
  pt::Profile_Table().Mono(1).Scattering_Variable = "  DISTANCE";
  EXPECT_EQ(pt::Fit_Kind_Of_Slot1(), 1);
}

TEST_F(PeakFitCommands, CwSetUpEdgeCases) {
  cw_marks();
  // One background point and five found peaks: range start, found peaks 1 and 3, range end.
  pt::N_Background_Points() = 1;
  pt::N_Found_Peaks() = 5;
  for (std::size_t k = 0; k < 5; ++k) {
    pt::Found_Peaks().Position[k] = 30.0f + 10.0f * static_cast<float>(k);
    pt::Found_Peaks().Background[k] = 50.0f + static_cast<float>(k);
  }
  pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
  fd.Fit_Start = {20.0f, 60.0f, true};
  fd.Fit_End = {90.0f, 70.0f, true};
  fd.Intensities_From_File = false;
  fd.Fit_Peaks[0].Intensity = 1000.0f;
  fd.Fit_Peaks[0].Shift_Width = 0.1f;
  fd.Lambda1 = 1.540599f, fd.Lambda2 = 1.544390f;
  const auto codes_before = pt::Peak_Fit_State().codes;
  // Cancel first: flags and vector unchanged, error set, the short line rebuilt.
  kit_.push_event(ui::Message::push_button(pt::kDialogCwFit, ui::kButtonCancel));
  bool error = false;
  pt::Setup_2Theta_Fit(error);
  EXPECT_TRUE(error);
  EXPECT_EQ(pt::Peak_Fit_State().codes, codes_before);
  EXPECT_EQ(fd.Nbac, 4);
  EXPECT_FLOAT_EQ(pt::Background_Points().Position[1], 30.0f);
  EXPECT_FLOAT_EQ(pt::Background_Points().Position[2], 50.0f);
  EXPECT_FLOAT_EQ(pt::Background_Points().Intensity[3], 70.0f);
  // "Fix all backg. points", then OK.
  kit_.push_event(ui::Message::push_button(pt::kDialogCwFit, 1719));
  kit_.push_event(ui::Message::push_button(pt::kDialogCwFit, ui::kButtonOk));
  pt::Setup_2Theta_Fit(error);
  EXPECT_FALSE(error);
  EXPECT_NEAR(fd.Fit_Peaks[0].Intensity, 106.4467f, 1e-3f);  // height x FWHM x 1.0644670
  EXPECT_EQ(fd.Doublet, 1);
  EXPECT_FLOAT_EQ(fd.Lambda_Ratio, 1.544390f / 1.540599f);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(fd.Bkg_Flags[static_cast<std::size_t>(j)], 0) << j;
  EXPECT_EQ(pt::Peak_Fit_State().n_par, 9 + 4 + 4 * 5);
  EXPECT_EQ(pt::Peak_Fit_State().names[13].view().substr(0, 11), "Bragg_Pos_1");
}

// A noiseless pattern of the constant-wavelength model without asymmetry or
// second line: a straight background from (20, 55) to (100, 38.5) and three
// pseudo-Voigt peaks of Caglioti widths (U 0.018, V -0.006, W 0.007, eta
// 0.35), written here from the closed form (Gaussian cut at 6 FWHM, the
// whole peak at 40 FWHM, as the tool's kernel). Variances are the counts.
void noiseless_cw_pattern() {
  pt::Diffraction_Pattern_Type& p = pt::Profile_Table().Mono(1);
  p = {};
  const double pos[3] = {30.0, 50.0, 75.0}, inten[3] = {300.0, 200.0, 250.0};
  for (int i = 0; i <= 1600; ++i) {
    const double x = 20.0 + 0.05 * i;
    double y = 55.0 + (38.5 - 55.0) * (x - 20.0) / 80.0;
    for (int k = 0; k < 3; ++k) {
      const double t = std::tan(0.5 * pos[k] * M_PI / 180.0);
      const double H = std::sqrt((0.018 * t - 0.006) * t + 0.007), d = x - pos[k];
      if (std::abs(2.0 * d / H) >= 80.0) continue;
      const double g = std::abs(d) / H <= 6.0 ? 0.93943727 / H * std::exp(-std::pow(1.6651093 * d / H, 2)) : 0.0;
      const double l = 0.63661975 * H / (H * H + 4.0 * d * d);
      y += inten[k] * (0.65 * g + 0.35 * l);
    }
    p.X.push_back(static_cast<float>(x));
    p.Y.push_back(static_cast<float>(y));
    p.Sigma.push_back(static_cast<float>(y));
  }
  p.Npts = static_cast<int>(p.X.size());
  p.Sigma_Set = true;
  p.Title = "Noiseless CW pattern";
  p.Scattering_Variable = "2theta";
  pt::Profile_Table().Prf(1).Kind = "PRF";
  pt::Profile_Table().Prf(1).Filename = "noiseless.dat";
  pt::Profile_Table().nperfiles = 1;
}

// A .pik file of the noiseless pattern: its two background points and the
// peaks a little off, the profile fixed at its values.
const char* kTwoPointPik = R"(Noiseless CW pattern
! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent
   20.0000  100.0000     2     3   100     0     0     0     0    70     0     0
    1.540600    1.540600  <=  Lambda1 & Lambda2
0 0
0 0
0 0
0.018 0
-0.006 0
0.007 0
0 0
0.35 0
0 0
    20.0000    50.0000  1
   100.0000    42.0000  1
 30.01 270 0 0 1 1 0 0
 50.01 180 0 0 1 1 0 0
 75.01 225 0 0 1 1 0 0
)";

// The two points of the file (each its own node) fit the pattern exactly,
// in the first fit, in a fit of the file that fit wrote (Nbac 2 again) and
// in a repeated refinement.
TEST_F(PeakFitCommands, TheTwoBackgroundPointsOfAPikFileStayThroughFitsAndRoundTrip) {
  noiseless_cw_pattern();
  std::ofstream(dir_ / "two.pik") << kTwoPointPik;
  const auto expect_line_kept = [](const pt::Peak_Fit_Run_Result& r) {
    EXPECT_FALSE(r.fit_failed) << r.final_message;
    EXPECT_EQ(pt::Peak_Fit_Data().Nbac, 2);
    EXPECT_EQ(pt::N_Background_Points(), 2);
    EXPECT_FLOAT_EQ(pt::Background_Points().Position[0], 20.0f);
    EXPECT_FLOAT_EQ(pt::Background_Points().Position[1], 100.0f);
    EXPECT_NEAR(pt::Background_Points().Intensity[0], 55.0f, 1e-3f);
    EXPECT_NEAR(pt::Background_Points().Intensity[1], 38.5f, 1e-3f);
    EXPECT_NEAR(pt::Peak_Fit_Data().Fit_Peaks[1].Position, 50.0f, 1e-4f);
    EXPECT_NEAR(pt::Peak_Fit_Data().Fit_Peaks[2].Intensity, 250.0f, 1e-2f);
    EXPECT_LT(r.chi2, 1e-6f);
  };
  for (const char* file : {"two.pik", "noiseless-0200-1000.pik"}) {
    SCOPED_TRACE(file);
    bool error = false;
    pt::Load_PIK_File((dir_ / file).string(), error);
    ASSERT_FALSE(error) << pt::Peak_Fit_Error_Text();
    pt::Peak_Fit_Data().Fit_Peaks_Ready = true;
    kit_.push_event(ui::Message::push_button(pt::kDialogCwFit, ui::kButtonOk));
    std::string message;
    expect_line_kept(pt::Setup_And_Run_Fit(message));
    // The file the fit wrote holds the same two points.
    const std::string written = slurp(dir_ / "noiseless-0200-1000.pik");
    EXPECT_NE(written.find("\n   20.0000  100.0000     2     3"), std::string::npos) << written;
  }
  kit_.push_event(ui::Message::push_button(pt::kDialogCwFit, ui::kButtonOk));
  std::string message;
  expect_line_kept(pt::Setup_And_Run_Fit(message));
}

// One point of a file is a flat line over the file's range; the time-of-
// flight set-up keeps a two-point line too; a line the search put in its
// place afterwards is completed from the found peaks.
TEST_F(PeakFitCommands, ShortFileLinesStayInBothSetUpsAndSearchLinesAreCompleted) {
  const std::string cw =
      "T\n! Ang_init header\n20 100 1 1 10 0 0 0 0 70 0 0\n1.5406 1.5406\n"
      "0 0\n0 0\n0 0\n0.018 1\n-0.006 1\n0.007 1\n0 0\n0.35 1\n0 0\n"
      "20 55 1\n50 200 0 0 1 1 0 0\n";
  std::ofstream(dir_ / "one.pik") << cw;
  bool error = false;
  pt::Load_PIK_File((dir_ / "one.pik").string(), error);
  ASSERT_FALSE(error) << pt::Peak_Fit_Error_Text();
  kit_.push_event(ui::Message::push_button(pt::kDialogCwFit, ui::kButtonCancel));
  pt::Setup_2Theta_Fit(error);
  const pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
  EXPECT_EQ(fd.Nbac, 1);
  EXPECT_EQ(pt::N_Background_Points(), 1);
  EXPECT_FLOAT_EQ(pt::Background_Points().Position[0], 20.0f);
  EXPECT_FLOAT_EQ(pt::Background_Points().Intensity[0], 55.0f);
  EXPECT_FLOAT_EQ(fd.Fit_Start.X, 20.0f);
  EXPECT_FLOAT_EQ(fd.Fit_End.X, 100.0f);
  EXPECT_FLOAT_EQ(fd.Fit_End.Y, 55.0f);

  const std::string tof =
      "T\n! tof header\n9000 11000 2 1 10 0 0 0 0 70 0 0\n6000\n"
      "0.7 1\n0.3 1\n0 0\n50 1\n3 1\n0 0\n9000 40 0\n11000 30 0\n"
      "10000 5000 0 0 0 0 1 1 0 0 0 0\n";
  std::ofstream(dir_ / "tof.pik") << tof;
  error = false;
  pt::Load_PIK_File((dir_ / "tof.pik").string(), error);
  ASSERT_FALSE(error) << pt::Peak_Fit_Error_Text();
  kit_.push_event(ui::Message::push_button(pt::kDialogTofFit, ui::kButtonCancel));
  pt::Setup_TOF_Fit(error);
  EXPECT_EQ(fd.Nbac, 2);
  EXPECT_FLOAT_EQ(pt::Background_Points().Position[1], 11000.0f);
  EXPECT_FLOAT_EQ(pt::Background_Points().Intensity[0], 40.0f);
  EXPECT_FLOAT_EQ(pt::Background_Points().Intensity[1], 30.0f);

  // The search's line: one point, three found peaks, the range of the marks.
  pt::N_Background_Points() = 1;
  pt::Background_Points().Position[0] = 9100.0f;
  pt::Background_Points().Intensity[0] = 45.0f;
  pt::N_Found_Peaks() = 3;
  for (std::size_t k = 0; k < 3; ++k) {
    pt::Found_Peaks().Position[k] = 9500.0f + 500.0f * static_cast<float>(k);
    pt::Found_Peaks().Background[k] = 41.0f + static_cast<float>(k);
  }
  pt::Peak_Fit_Data().Fit_Start = {9100.0f, 45.0f, true};
  pt::Peak_Fit_Data().Fit_End = {10900.0f, 35.0f, true};
  kit_.push_event(ui::Message::push_button(pt::kDialogTofFit, ui::kButtonCancel));
  pt::Setup_TOF_Fit(error);
  EXPECT_EQ(fd.Nbac, 3);
  EXPECT_FLOAT_EQ(pt::Background_Points().Position[1], 9500.0f);
  EXPECT_FLOAT_EQ(pt::Background_Points().Intensity[1], 41.0f);
  EXPECT_FLOAT_EQ(pt::Background_Points().Position[2], 10900.0f);
}

// Found peaks out of order give a rebuilt line in increasing position, the
// heights moving with their points.
TEST_F(PeakFitCommands, ARebuiltBackgroundLineIsSorted) {
  cw_marks();
  pt::N_Background_Points() = 1;
  pt::N_Found_Peaks() = 4;
  const float pos[4] = {60.0f, 45.0f, 30.0f, 50.0f};
  for (std::size_t k = 0; k < 4; ++k) {
    pt::Found_Peaks().Position[k] = pos[k];
    pt::Found_Peaks().Background[k] = 1.0f + static_cast<float>(k);
  }
  pt::Peak_Fit_Data().Fit_Start = {20.0f, 10.0f, true};
  pt::Peak_Fit_Data().Fit_End = {90.0f, 20.0f, true};
  kit_.push_event(ui::Message::push_button(pt::kDialogCwFit, ui::kButtonCancel));
  bool error = false;
  pt::Setup_2Theta_Fit(error);
  ASSERT_EQ(pt::Peak_Fit_Data().Nbac, 4);
  const float want_pos[4] = {20.0f, 30.0f, 60.0f, 90.0f}, want_height[4] = {10.0f, 3.0f, 1.0f, 20.0f};
  for (std::size_t j = 0; j < 4; ++j) {
    EXPECT_FLOAT_EQ(pt::Background_Points().Position[j], want_pos[j]) << j;
    EXPECT_FLOAT_EQ(pt::Background_Points().Intensity[j], want_height[j]) << j;
  }
}

TEST_F(PeakFitCommands, TofSetUpTakesAlfbtOverAlfbeAndDefaultsD2tof) {
  tof_marks();
  pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
  fd.d2tof = 5.0f;
  fd.Global_Par[0] = 0.0f;
  fd.Global_Par[1] = 0.0f;
  std::ofstream(dir_ / "inst.irf") << "TOF instrument\nSIGMA 1.5 60.0 2.5\nALFBE 0.1 0.02 0.7 0.3\nALFBT 0.2 0.04 0.8 0.35\n";
  kit_.push_file_answer((dir_ / "inst.irf").string());
  kit_.push_event(ui::Message::push_button(pt::kDialogTofFit, pt::kLoadIrfButton));
  kit_.push_event(ui::Message::push_button(pt::kDialogTofFit, ui::kButtonOk));
  bool error = true;
  pt::Setup_TOF_Fit(error);
  EXPECT_FALSE(error);
  EXPECT_FLOAT_EQ(fd.Global_Par[0], 0.8f);   // ALFBT value 3
  EXPECT_FLOAT_EQ(fd.Global_Par[1], 0.04f);  // ALFBT value 2
  EXPECT_FLOAT_EQ(fd.Global_Par[3], 60.0f);
  EXPECT_FLOAT_EQ(fd.d2tof, 6000.0f);
  // Alpha and beta 0 were shown as 0.7 and 0.3 before the file replaced them.
  pt::Reset_Peak_Fit_State();
  fd.Global_Par[0] = 0.0f;
  fd.Global_Par[1] = 0.5f;
  kit_.push_event(ui::Message::push_button(pt::kDialogTofFit, ui::kButtonOk));
  pt::Setup_TOF_Fit(error);
  EXPECT_FLOAT_EQ(fd.Global_Par[0], 0.7f);
  EXPECT_FLOAT_EQ(fd.Global_Par[1], 0.5f);
}

}  // namespace
