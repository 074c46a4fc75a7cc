// The Calculations and Tools commands on the headless kit: the sub-mode each
// command enters with its prompt, cursor and menu states; the clicks of the
// three tools with their 300-entry limits, through the mouse routing too;
// the width of a clicked fit peak on a sampled Gaussian; the spectral-line
// menu.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search.h"
#include "plot/shell/shell_calc_tools.h"
#include "plot/shell/shell_mouse.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_spectral.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_toolbars.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::shell {
namespace {

namespace ui = platform::ui;
namespace gfx = platform::gfx;
namespace pt = plot::profile_tools;

constexpr int kDialogSpectralLines = kDialogSpectral;
// The sampled peak and the expected widths and levels are both computed from these values, so they
// can be changed in one place.
constexpr float kCentre = 30.0f, kSigma = 0.1f, kBase = 10.0f, kHeight = 1000.0f;

// Runs each test against a headless kit with a freshly opened main window. Tests act through
// command and click, which send kit messages, or call the tools directly, and then read the shared
// state, the menu states and the kit's transcript.
class CalcTools : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    // The resources must be in place before the window opens, because Open_Plot_Window takes the
    // menu only if it finds it among them.
    Install_Program_Resources();
    Program().Window = Open_Plot_Window(1200, 800);
  }
  // The state under test is global, so it is also reset afterwards to keep it from reaching later
  // tests.
  void TearDown() override { reset(); }
  void reset() {
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Dialogs();
    ui::Reset_Resources();
    gfx::Reset_Graphics();
    pt::Reset_Profile_Table();
    pt::Reset_Search_State();
    pt::Clear_Peak_Fit_Data();
    views::Reset_Plot_State();
    Reset_Preferences();
    // This also connects the shell's hook again, without which Set_Graph_Single and the
    // calculation commands would not update menus and tool bars.
    Reset_Shell_State();
    Reset_Program_State();
    kit_.reset();
  }
  // Profile 1: a Gaussian of sigma 0.1 at 30 on a flat background, step 0.005.
  void gaussian(const char* variable = "2theta") {
    // Each call appends a slot. A test that calls this more than once and looks at profile 1 has
    // to reset the profile table in between.
    const int s = pt::Append_Profile_Slot();
    pt::Profile_Table().nperfiles = s;
    auto& m = pt::Profile_Table().Mono(s);
    pt::Profile_Table().Prf(s).Filename = "gauss.xy";
    pt::Profile_Table().Prf(s).Kind = "XYDATA";
    // 801 points at 0.005 run from 28.0 to 32.0, and the centre 30.0 falls exactly on sample 400,
    // so the sampled maximum is the true one, 1010.
    const int n = 801;
    m.Npts = n;
    m.X.resize(n);
    m.Y.resize(n);
    m.X_Allocated = m.Y_Allocated = m.Y_Set = true;
    for (int k = 0; k < n; ++k) {
      const double x = 28.0 + 0.005 * k;
      m.X[static_cast<std::size_t>(k)] = static_cast<float>(x);
      m.Y[static_cast<std::size_t>(k)] =
          static_cast<float>(kBase + kHeight * std::exp(-0.5 * (x - kCentre) * (x - kCentre) / (kSigma * kSigma)));
    }
    m.Step = 0.005f;
    m.X_Min = m.X.front();
    m.X_Max = m.X.back();
    m.Y_Min = kBase;
    m.Y_Max = kBase + kHeight;
    // The variable decides which kind of fit the profile allows, which is why tests pass "TOF" or
    // "Energy" with the same data.
    m.Scattering_Variable = variable;
    m.Conversion = {1.5406f, 1.5444f, 1.3922f};
    Set_Graph_Single();
    views::Plot_ReMake();
  }
  std::string transcript() const { return kit_.transcript_text(); }
  bool has_text(std::string_view t) const { return transcript().find(t) != std::string::npos; }
  std::optional<bool> checked(int command) const {
    // An item whose state was not set gives no value, which differs from one that was set to
    // false.
    const auto it = views::Menu_States().find(command);
    return it == views::Menu_States().end() ? std::nullopt : it->second.checked;
  }
  std::optional<bool> enabled(int command) const {
    const auto it = views::Menu_States().find(command);
    return it == views::Menu_States().end() ? std::nullopt : it->second.enabled;
  }
  // Turns data coordinates into a window pixel through a 1200 x 800 frame in which the plot area
  // covers 180 to 1020 across and 120 to 680 up. The middle of the x range gives gx = 600, half
  // the width. Pixels count downwards, so y is turned over: the lower edge of the plot, gy = 120,
  // lies at 85 % of the height from the top. It reads the drawn limits, so the plot must have been
  // made first.
  std::pair<int, int> pixel_of(float x, float y) const {
    const views::Plot_State& ps = views::Plot();
    const double gx = 180.0 + (x - ps.Drawn_Xmin) / (ps.Drawn_Xmax - ps.Drawn_Xmin) * 840.0;
    const double gy = 120.0 + (y - ps.Drawn_Ymin) / (ps.Drawn_Ymax - ps.Drawn_Ymin) * 560.0;
    const double w = ps.Pixel_Width - 1, h = ps.Pixel_Height - 1;
    return {static_cast<int>(std::lround(gx * w / 1200.0)), static_cast<int>(std::lround(h - gy * h / 800.0))};
  }
  void click(float x, float y) {
    const auto [px, py] = pixel_of(x, y);
    // Sends a press and a release at the same pixel through the window's message handler, so the
    // routing to the active tool is tested too.
    ihand_winroot(ui::Message::press(views::Plot().Window, 1, px, py));
    ihand_winroot(ui::Message::release(views::Plot().Window, 1, px, py));
  }
  // Selects a menu item the way the kit reports it, so the command handler runs rather than a
  // single function.
  void command(int c) { ihand_winroot(ui::Message{ui::MessageType::MenuSelect, ui::kMainWindow, c}); }
  // Must be declared before scope_, which is built with a reference to it and has to be destroyed
  // first.
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

// ---- Sub-modes

struct Mode_Case {
  const char* name;
  std::vector<int> commands;
  int calc_mode;
  const char* kind;
  const char* prompt;
  ui::CursorShape cursor;
  // Values expected after all four flags were started as true, so a true can mean either set or
  // left alone by the commands.
  bool insert_peak, delete_peak, insert_bgr, delete_bgr;
  int checked_popup;  // the tool popup checked (0: none of 40024, 40091, 40120)
};
void PrintTo(const Mode_Case& c, std::ostream* os) { *os << c.name; }

// The menu items the sub-mode enables and some it greys (from the rules of
// the calculation kind: mode 0 enables the three "Enable" items, each tool
// its own items, 40180 only with a profile file loaded).
struct Mode_Items {
  std::vector<int> enabled, greyed;
};
Mode_Items items_of_mode(int mode) {
  // Mirrors calculation_items for this fixture: 40180 is grey in mode 2 because no profile file is
  // marked as loaded, and 40159 is enabled in mode 3 because the graph before was single, not
  // multi. Mode 0 also covers the commands that leave a tool.
  switch (mode) {
    case 1: return {{40099, 40194, 40146, 40150, 40225, 40224}, {40097, 40139, 40093, 40144}};
    case 2: return {{40097, 40092, 40147, 40093, 40094, 40008}, {40180, 40099, 40139, 40144}};
    case 3: return {{40139, 40148, 40144, 40145, 40002, 40159}, {40099, 40097, 40093}};
    default: return {{40095, 40096, 40138}, {40099, 40097, 40139, 40093, 40144}};
  }
}

class SubModes : public CalcTools, public ::testing::WithParamInterface<Mode_Case> {};

TEST_P(SubModes, CommandsGiveTheirModePromptAndCursor) {
  const Mode_Case& c = GetParam();
  gaussian();
  // Start from the opposite flags so that each command shows what it sets.
  Shell().Insert_Peak_Mode = Shell().Delete_Peak_Mode = true;
  Shell().Insert_Background_Mode = Shell().Delete_Background_Mode = true;
  // The commands run as one sequence and only the state after the last is checked, so a case can
  // show that a later command replaces the prompt, cursor and flags of an earlier one.
  for (int k : c.commands) command(k);
  EXPECT_EQ(views::Plot().Calc_Mode, c.calc_mode);
  EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), c.kind);
  EXPECT_EQ(Status_Text(1), c.prompt);
  EXPECT_EQ(kit_.cursor_shape(), c.cursor);
  EXPECT_EQ(Shell().Insert_Peak_Mode, c.insert_peak);
  EXPECT_EQ(Shell().Delete_Peak_Mode, c.delete_peak);
  EXPECT_EQ(Shell().Insert_Background_Mode, c.insert_bgr);
  EXPECT_EQ(Shell().Delete_Background_Mode, c.delete_bgr);
  for (int popup : {40024, 40091, 40120}) {
    SCOPED_TRACE(popup);
    // An item that was never set counts as unchecked; at most one popup may carry the check.
    EXPECT_EQ(checked(popup).value_or(false), popup == c.checked_popup);
  }
  const Mode_Items items = items_of_mode(c.calc_mode);
  for (int item : items.enabled) {
    SCOPED_TRACE(item);
    EXPECT_EQ(enabled(item), true);
  }
  for (int item : items.greyed) {
    SCOPED_TRACE(item);
    EXPECT_EQ(enabled(item), false);
  }
}

using CS = ui::CursorShape;
// Each case lists the path to the state under test. In PeaksDisabled, 40096 clears both peak
// flags, 40093 sets insertion, and 40097 returns to the single graph but leaves the insertion flag
// true.
INSTANTIATE_TEST_SUITE_P(
    Commands, SubModes,
    ::testing::Values(
        Mode_Case{"FittingEnable", {40095}, 1, "calculation",
                  "Select the range for fitting procedure on two Background points", CS::Arrow, true, true, true, true,
                  40024},
        Mode_Case{"FittingDisabled", {40095, 40099}, 0, "single", " ", CS::Arrow, true, true, true, true, 0},
        Mode_Case{"PeaksEnable", {40096}, 2, "calculation", "Peaks allocation: ", CS::Arrow, false, false, true, true,
                  40091},
        Mode_Case{"PeaksInsert", {40096, 40093}, 2, "calculation", "Peaks allocation: Insert peak", CS::Cross, true,
                  false, true, true, 40091},
        Mode_Case{"PeaksDelete", {40096, 40093, 40094}, 2, "calculation", "Peaks allocation: Delete peak", CS::Cross,
                  false, true, true, true, 40091},
        Mode_Case{"PeaksDisabled", {40096, 40093, 40097}, 0, "single", " ", CS::Arrow, true, false, true, true, 0},
        Mode_Case{"BackgroundEnable", {40138}, 3, "calculation", "Background allocation: ", CS::Arrow, true, true,
                  false, false, 40120},
        Mode_Case{"BackgroundInsert", {40138, 40144}, 3, "calculation", "Background allocation: Insert point",
                  CS::Cross, true, true, true, false, 40120},
        Mode_Case{"BackgroundDelete", {40138, 40144, 40145}, 3, "calculation", "Background allocation: Delete point",
                  CS::Cross, true, true, false, true, 40120},
        Mode_Case{"BackgroundDisabled", {40138, 40145, 40139}, 0, "single", " ", CS::Arrow, true, true, false, true,
                  0},
        Mode_Case{"FittingClearAll", {40095, 40146}, 1, "calculation",
                  "Select the range for fitting procedure on two Background points", CS::Arrow, true, true, true, true,
                  40024}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(CalcTools, FittingDisabledKeepsTheFitRangeWhilePeakDisabledEmptiesIt) {
  gaussian();
  command(40095);
  // The first two clicks set the ends of the range and the third lists a peak inside it, so there
  // is something to keep or to lose.
  MouseClick_ProfileFitting(29.0f, 10.0f, true);
  MouseClick_ProfileFitting(31.0f, 10.0f, true);
  MouseClick_ProfileFitting(30.0f, 500.0f, true);
  command(40099);
  EXPECT_TRUE(pt::Peak_Fit_Data().Fit_Start.Defined);
  EXPECT_EQ(pt::Peak_Fit_Data().Npeak, 1);
  EXPECT_FALSE(Shell().Fit_Done);
  // Enable again without a pending reset: the range and peak are there.
  command(40095);
  EXPECT_TRUE(pt::Peak_Fit_Data().Fit_End.Defined);
  EXPECT_EQ(pt::Peak_Fit_Data().Npeak, 1);
  // Leaving through peak detection's Disabled empties the fitting data.
  command(40096);
  command(40097);
  EXPECT_FALSE(pt::Peak_Fit_Data().Fit_Start.Defined);
  EXPECT_EQ(pt::Peak_Fit_Data().Npeak, 0);
}

TEST_F(CalcTools, ClearAllKeepsOnlyProfileOneAndResetsOnNextEnable) {
  gaussian();
  const int s = pt::Append_Profile_Slot();
  pt::Profile_Table().nperfiles = s;
  // Only the count is set; the test needs it to be non-zero so that its return to 0 shows the
  // clearing.
  pt::N_Background_Points() = 2;
  command(40095);
  MouseClick_ProfileFitting(29.0f, 10.0f, true);
  command(40146);
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1);
  EXPECT_EQ(pt::N_Background_Points(), 0);
  // The first 40095 used up the pending reset that a new shell state starts with, so a true here
  // was set by 40146.
  EXPECT_TRUE(Shell().Fit_Range_Reset_Pending);
  EXPECT_FALSE(pt::Peak_Fit_Data().Fit_Start.Defined);
  // Enabling the fit uses up the pending reset, so the flag must be false again.
  command(40095);
  EXPECT_FALSE(Shell().Fit_Range_Reset_Pending);
}

TEST_F(CalcTools, ClearAllOfPeaksAndBackground) {
  gaussian();
  std::string message;
  ASSERT_TRUE(pt::Insert_Peak_Mark(30.0f, 100.0f, 10.0f, message));
  ASSERT_TRUE(pt::Insert_Background_Mark(29.0f, 10.0f, message));
  Shell().Peaks_Detected = true;
  // The two lists are cleared by separate commands: 40147 empties the peaks and leaves the
  // background point for 40148.
  command(40147);
  EXPECT_EQ(pt::N_Found_Peaks(), 0);
  EXPECT_FALSE(Shell().Peaks_Detected);
  EXPECT_EQ(pt::N_Background_Points(), 1);
  command(40148);
  EXPECT_EQ(pt::N_Background_Points(), 0);
  EXPECT_TRUE(views::Plot().Background_Points.empty());
}

// The fit commands reach the peak fits: a profile whose x-space has no fit
// is refused with the fits' own message; a cancelled .pik choice does
// nothing.
TEST_F(CalcTools, FitCommandsReachThePeakFits) {
  gaussian("Energy");
  command(40150);
  EXPECT_TRUE(has_text("Fitting procedure is not available for this type of data")) << transcript();
  // Emptied so that the next search sees only what 40224 writes.
  kit_.clear_transcript();
  kit_.push_file_answer(std::nullopt);
  command(40224);
  EXPECT_FALSE(has_text("Error Reading the PIK file!")) << transcript();
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1);
}

// ---- Profile-fitting clicks

TEST_F(CalcTools, FitClicksSetTheRangeThenPeaksWithTheirWidth) {
  gaussian();
  MouseClick_ProfileFitting(29.0f, kBase, false);
  EXPECT_EQ(Status_Text(1), "Select now the upper limit on background points");
  // A refused upper limit keeps the lower one at 29.0 and goes on waiting, so the click at 31.0
  // completes the range.
  MouseClick_ProfileFitting(28.5f, kBase, false);  // not above the lower end
  // The text searched for holds a backslash and an r, as the transcript shows the line break, not
  // a real carriage return.
  EXPECT_TRUE(has_text("ERROR: The maximal X-value CANNOT\\r       be lower than the minimal X-value"));
  EXPECT_FALSE(pt::Peak_Fit_Data().Fit_End.Defined);
  EXPECT_TRUE(pt::Peak_Fit_Data().Fit_Start.Defined);
  MouseClick_ProfileFitting(31.0f, kBase, false);
  EXPECT_EQ(Status_Text(1), "From now, you only need add/delete peaks into the range defined previously");
  const float top = kBase + kHeight;
  MouseClick_ProfileFitting(kCentre, top, false);
  EXPECT_EQ(Status_Text(1), "A peak was added");
  // A reference to the live data, so the counts read after later clicks are current.
  const pt::Peak_Fit_Data_Type& f = pt::Peak_Fit_Data();
  ASSERT_EQ(f.Npeak, 1);
  const pt::Fit_Peak_Type& p = f.Fit_Peaks[0];
  // 2 sqrt(2 ln 2) sigma.
  const double fwhm = 2.0 * std::sqrt(2.0 * std::log(2.0)) * kSigma;
  // The width is about 0.2355 and may differ by about 0.0002, far less than the sample step of
  // 0.005, so a width taken to the nearest sample would not pass.
  EXPECT_NEAR(p.Shift_Width, fwhm, 1e-3 * fwhm);
  // The mark starts half a width left of the centre, near 29.882, and lies halfway between
  // background and top: 10 + 1000 / 2 = 510.
  EXPECT_FLOAT_EQ(p.Shift_Alpha, kCentre - p.Shift_Width / 2.0f);
  EXPECT_FLOAT_EQ(p.Shift_Beta, kBase + (top - kBase) / 2.0f);
  EXPECT_TRUE(p.Show_Mark);
  EXPECT_TRUE(p.Show_Width);
  // Within 0.001 of the range width (2.0): removed, and its record freed.
  MouseClick_ProfileFitting(kCentre + 0.0019f, top, false);
  EXPECT_EQ(Status_Text(1), "A peak was deleted");
  EXPECT_EQ(f.Npeak, 0);
  EXPECT_FALSE(f.Fit_Peaks[0].Show_Mark);
  // A width that cannot be measured (flat background): nothing at all.
  MouseClick_ProfileFitting(29.2f, kBase + 1.0f, false);
  EXPECT_EQ(f.Npeak, 0);
}

TEST_F(CalcTools, FitPeaksToggleWithinTheToleranceAndTheRangeIsInclusive) {
  gaussian("TOF");
  const pt::Peak_Fit_Data_Type& f = pt::Peak_Fit_Data();
  // The range is 10 wide, so the tolerance of 0.001 widths is 0.01 in x.
  MouseClick_ProfileFitting(10.0f, 0.0f, true);
  MouseClick_ProfileFitting(20.0f, 0.0f, true);
  // The steps build on one another and must stay in this order; count is the length of the list
  // after the click, not the change.
  const struct {
    float x;
    int count;
  } steps[] = {
      {9.99f, 0},    // left of the range: nothing
      {10.0f, 1},    // on the lower end: added
      {20.0f, 2},    // on the upper end: added
      {20.01f, 2},   // right of it: nothing
      {15.0f, 3},    // added
      {15.011f, 4},  // 0.0011 widths away: a second peak
      {15.009f, 3},  // within 0.001 widths of the first: it goes
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.x);
    MouseClick_ProfileFitting(s.x, 5.0f, true);
    EXPECT_EQ(f.Npeak, s.count);
  }
  // The list was 10, 20, 15, 15.011. The last click lay within 0.01 of both 15 and 15.011 and took
  // the earlier entry, so 15.011 moved up from index 3 to index 2.
  EXPECT_FLOAT_EQ(f.Fit_Peaks[2].Position, 15.011f);
  EXPECT_FALSE(f.Fit_Peaks[2].Show_Width);
}

TEST_F(CalcTools, ThreeHundredFitPeaksAndNoMore) {
  gaussian("tof");
  MouseClick_ProfileFitting(0.0f, 0.0f, true);
  MouseClick_ProfileFitting(1000.0f, 0.0f, true);
  // The range of 1000 makes the tolerance 1.0. The peaks stand 3 apart, from 1 to 898, so no click
  // falls on a listed peak and removes it by mistake.
  for (int k = 0; k < 300; ++k) MouseClick_ProfileFitting(1.0f + 3.0f * static_cast<float>(k), 5.0f, true);
  EXPECT_EQ(pt::Peak_Fit_Data().Npeak, 300);
  EXPECT_FALSE(has_text("The maximum number of peaks to fit was reached!"));
  // 999 is far from the last peak at 898, so this is a real attempt to add a peak, refused by the
  // limit.
  MouseClick_ProfileFitting(999.0f, 5.0f, true);
  EXPECT_EQ(pt::Peak_Fit_Data().Npeak, 300);
  EXPECT_TRUE(has_text("The maximum number of peaks to fit was reached!"));
  // A click on a listed peak still removes it.
  MouseClick_ProfileFitting(4.0f, 5.0f, true);
  EXPECT_EQ(pt::Peak_Fit_Data().Npeak, 299);
}

// ---- Peak marks and background points

TEST_F(CalcTools, InsertedPeakMarksTakeTheirBackgroundFromTheNeighbours) {
  gaussian();
  std::string message;
  // These two set their backgrounds, 2 and 4, directly; the three edits below have to derive
  // theirs because there are no background points.
  ASSERT_TRUE(pt::Insert_Peak_Mark(10.0f, 50.0f, 2.0f, message));
  ASSERT_TRUE(pt::Insert_Peak_Mark(20.0f, 60.0f, 4.0f, message));
  Edit_Peak_Mark(5.0f, 70.0f, true, false);   // left of all: mean of the first two
  Edit_Peak_Mark(25.0f, 80.0f, true, false);  // right of all: the last one's
  Edit_Peak_Mark(15.0f, 90.0f, true, false);  // between 10 and 20
  ASSERT_EQ(pt::N_Found_Peaks(), 5);
  const auto& t = pt::Found_Peaks();
  const float want_pos[] = {5.0f, 10.0f, 15.0f, 20.0f, 25.0f};
  // The click at 5 takes (2 + 4) / 2 = 3, the one at 25 takes 4 from the mark at 20, and the one
  // at 15 takes 3 from its neighbours at 10 and 20.
  const float want_bgr[] = {3.0f, 2.0f, 3.0f, 4.0f, 4.0f};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(t.Position[static_cast<std::size_t>(k)], want_pos[k]);
    EXPECT_FLOAT_EQ(t.Background[static_cast<std::size_t>(k)], want_bgr[k]);
  }
  // The plot state keeps its own copy of the marks for drawing, which has to follow the list.
  EXPECT_EQ(views::Plot().Peak_Marks.size(), 5u);
}

TEST_F(CalcTools, EmptyPeakListNeverReadsAStaleEntry) {
  gaussian();
  // A mark cleared earlier left its background behind in entry 0.
  pt::Found_Peaks().Background[0] = 99.0f;
  // Setting the count to 0 empties the list without wiping the entry, so the 99 is still there to
  // be picked up wrongly.
  pt::N_Found_Peaks() = 0;
  Edit_Peak_Mark(5.0f, 70.0f, true, false);
  EXPECT_FLOAT_EQ(pt::Found_Peaks().Background[0], 0.0f);
  // With background points the line under the click is taken.
  pt::N_Found_Peaks() = 0;
  std::string message;
  ASSERT_TRUE(pt::Insert_Background_Mark(0.0f, 10.0f, message));
  ASSERT_TRUE(pt::Insert_Background_Mark(10.0f, 30.0f, message));
  // The line from (0, 10) to (10, 30) has the value 10 + 20 * 0.25 = 15 at 2.5.
  Edit_Peak_Mark(2.5f, 70.0f, true, false);
  EXPECT_FLOAT_EQ(pt::Found_Peaks().Background[0], 15.0f);
}

TEST_F(CalcTools, DeletionTakesTheFirstMarkWithinTheTolerance) {
  gaussian();
  // The tolerances are a hundredth of the window limits, so fixing the limits makes them round
  // numbers.
  views::Plot().Win_Xmin = 0.0f;
  views::Plot().Win_Xmax = 100.0f;  // tolerance 1
  views::Plot().Win_Ymin = 0.0f;
  views::Plot().Win_Ymax = 1000.0f;  // tolerance 10 in y
  std::string message;
  // Inserted out of order on purpose: the list is kept sorted by position, so 49.6 comes before
  // 50.5.
  for (float x : {50.5f, 49.6f, 70.0f}) ASSERT_TRUE(pt::Insert_Peak_Mark(x, 1.0f, 0.0f, message));
  // Both 49.6 and 50.5 are within 1 of the click. The first in the list, 49.6, goes, which leaves
  // 50.5 at index 0.
  Edit_Peak_Mark(50.0f, 0.0f, false, true);
  ASSERT_EQ(pt::N_Found_Peaks(), 2);
  EXPECT_FLOAT_EQ(pt::Found_Peaks().Position[0], 50.5f);
  // The nearest marks are 9.5 and 10 away, outside the tolerance, so nothing is removed and a
  // message appears.
  Edit_Peak_Mark(60.0f, 0.0f, false, true);
  EXPECT_TRUE(has_text("No peaks found in this position for removing"));
  EXPECT_EQ(pt::N_Found_Peaks(), 2);
  // Background points need x and y within their tolerances (strictly).
  ASSERT_TRUE(pt::Insert_Background_Mark(50.0f, 100.0f, message));
  // x is near enough at 0.5, but y is 11 away with a tolerance of 10; the next click, 9 away,
  // removes the point.
  Edit_Background_Point(50.5f, 111.0f, false, true);
  EXPECT_EQ(pt::N_Background_Points(), 1);
  EXPECT_TRUE(has_text("No background point found in this position for removing"));
  Edit_Background_Point(50.5f, 109.0f, false, true);
  EXPECT_EQ(pt::N_Background_Points(), 0);
  // Neither mode set: nothing.
  Edit_Background_Point(50.0f, 100.0f, false, false);
  // With both modes set the click does nothing either, so exactly one mode has to be on for an
  // edit.
  Edit_Peak_Mark(50.0f, 100.0f, true, true);
  EXPECT_EQ(pt::N_Background_Points(), 0);
  EXPECT_EQ(pt::N_Found_Peaks(), 2);
}

struct Limit_Case {
  const char* name;
  // Chooses which list the shared test body fills, the peak marks or the background points.
  bool peaks;
  const char* message;
};
void PrintTo(const Limit_Case& c, std::ostream* os) { *os << c.name; }
class MarkLimits : public CalcTools, public ::testing::WithParamInterface<Limit_Case> {};

TEST_P(MarkLimits, TheThreeHundredthIsAcceptedTheNextRefused) {
  const Limit_Case& c = GetParam();
  gaussian();
  // Reads the live count at each call, so the same check serves before and after the refused
  // entry.
  const auto count = [&] { return c.peaks ? pt::N_Found_Peaks() : pt::N_Background_Points(); };
  for (int k = 0; k < 300; ++k) {
    const float x = static_cast<float>(k);
    if (c.peaks) {
      Edit_Peak_Mark(x, 1.0f, true, false);
    } else {
      Edit_Background_Point(x, 1.0f, true, false);
    }
  }
  EXPECT_EQ(count(), 300);
  EXPECT_FALSE(has_text(c.message));
  // 400 lies clear of the positions 0 to 299 already used, so the limit is the one reason to
  // refuse it.
  if (c.peaks) {
    Edit_Peak_Mark(400.0f, 1.0f, true, false);
  } else {
    Edit_Background_Point(400.0f, 1.0f, true, false);
  }
  EXPECT_EQ(count(), 300);
  EXPECT_TRUE(has_text(c.message));
}

INSTANTIATE_TEST_SUITE_P(Lists, MarkLimits,
                         ::testing::Values(Limit_Case{"Peaks", true, "The limit number of peaks has been attained!"},
                                           Limit_Case{"Background", false,
                                                      "The limit number of background points has been attained!"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(CalcTools, ClicksReachTheToolsThroughTheMouseRouting) {
  gaussian();
  command(40138);
  command(40144);
  click(29.5f, 100.0f);
  ASSERT_EQ(pt::N_Background_Points(), 1) << transcript();
  // The click passes through whole pixels, so the position comes back rounded; 0.01 allows for
  // that.
  EXPECT_NEAR(pt::Background_Points().Position[0], 29.5f, 0.01f);
  EXPECT_EQ(views::Plot().Background_Points.size(), 1u);
  // Changing the tool must redirect the next click: the same kind of click now adds a peak mark
  // instead of a background point.
  command(40096);
  command(40093);
  click(30.0f, 900.0f);
  ASSERT_EQ(pt::N_Found_Peaks(), 1);
  EXPECT_NEAR(pt::Found_Peaks().Position[0], 30.0f, 0.01f);
  // Profile fitting on a 2-theta profile: range, then a measured peak.
  command(40095);
  // Two clicks for the range and one for the peak, as in the direct calls, but here the routing
  // has to find the fit kind of the profile itself.
  click(29.0f, kBase + 50.0f);
  click(31.0f, kBase + 50.0f);
  click(kCentre, kBase + kHeight);
  ASSERT_EQ(pt::Peak_Fit_Data().Npeak, 1);
  EXPECT_TRUE(pt::Peak_Fit_Data().Fit_Peaks[0].Show_Width);
  // The fit data and the plot state hold separate copies of the peak; both must show it for the
  // mark to be drawn.
  EXPECT_TRUE(views::Plot().Fit_Peaks[0].in_use);
  EXPECT_TRUE(views::Plot().Fit_Background_Line.complete);
}

TEST_F(CalcTools, FitKindComparesTheScatteringVariableInLowerCase) {
  // Kind 1 covers the angle and distance variables, 2 time of flight, and 0 means that no fit is
  // offered, which includes an empty variable.
  const struct {
    const char* variable;
    int kind;
  } cases[] = {{"2theta", 1}, {"2THETA", 1}, {"Distance", 1}, {"TOF", 2}, {"tof", 2}, {"d-space", 0}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    // Without this the next profile would go into a second slot and the function, which looks at
    // profile one, would report the first variable again.
    pt::Reset_Profile_Table();
    gaussian(c.variable);
    EXPECT_EQ(Fit_Kind_Of_Profile_One(), c.kind);
  }
}

// ---- Spectral lines

TEST_F(CalcTools, SpectralLineItemsToggleAndDisableClearsThem) {
  gaussian();
  command(40220);
  EXPECT_EQ(enabled(40220), false);
  EXPECT_EQ(enabled(40221), true);
  EXPECT_EQ(enabled(40217), true);
  EXPECT_EQ(checked(40215), true);
  EXPECT_TRUE(Mouse().Spectral_Lines_On);
  EXPECT_FALSE(has_text("Wavelengths for Spectral Lines"));  // all three at least 0.1
  command(40217);
  EXPECT_EQ(checked(40217), true);
  // The flags are indexed by command minus 40216, so 40217 is index 1.
  EXPECT_TRUE(Mouse().Spectral_Line_Shown[1]);
  command(40217);
  EXPECT_EQ(checked(40217), false);
  EXPECT_FALSE(Mouse().Spectral_Line_Shown[1]);
  // Switches one line on first, so that Disable has something to clear.
  command(40216);
  command(40221);
  EXPECT_FALSE(Mouse().Spectral_Lines_On);
  for (int c = 40216; c <= 40219; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(checked(c), false);
    EXPECT_EQ(enabled(c), false);
  }
  EXPECT_EQ(checked(40215), false);
  for (bool b : Mouse().Spectral_Line_Shown) EXPECT_FALSE(b);
}

TEST_F(CalcTools, SpectralLinesAskForWavelengthsBelowATenth) {
  gaussian();
  pt::Profile_Table().Mono(1).Conversion[1] = 0.0f;
  // The answer is queued before the command because the dialog reads its events while the command
  // is still running.
  kit_.push_event(ui::Message{ui::kMessagePushButton, kDialogSpectralLines, ui::kButtonCancel});
  command(40220);
  EXPECT_TRUE(has_text("Wavelengths for Spectral Lines")) << transcript();
  // Cancelling the dialog does not cancel the command: the lines are on all the same.
  EXPECT_TRUE(Mouse().Spectral_Lines_On);
  // A main window closed while the dialog waits ends the dialog too.
  command(40221);
  kit_.clear_transcript();
  command(40220);
  EXPECT_TRUE(has_text("message close 0")) << transcript();
}

}  // namespace
}  // namespace plot::shell
