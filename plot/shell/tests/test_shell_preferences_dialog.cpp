// The preferences dialog 115 on the headless kit: the page it opens on for
// each graph kind, Apply, Exit, the saves and the load, the clamps of its
// pages, Palette A, the colour choosers and the environment page.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/core_version.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_files.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_preferences_dialog.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"

namespace plot::shell {
namespace {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;
namespace fs = std::filesystem;

// Packs a colour with red in the lowest byte, the way the preferences store it. The kit's chooser
// answers run the other way, 0xRRGGBB: the answer 0x123456 must arrive as rgb(0x12, 0x34, 0x56) =
// 18 + 256 * 52 + 65536 * 86 = 5649426.
constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Gives each test a headless kit, a fresh set of the shell's global records and a HOME folder of
// its own. The dialog, widgets, profile table, plot state and preferences are process-wide, so
// whatever one test leaves behind would show in the next. The helpers below play the user: they
// put an action to the kit or build its message, then hand that message to Preferences_Message,
// the dialog's own handler.
class PrefsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the install, because it also clears the resources the dialog is built
    // from.
    reset();
    Install_Program_Resources();
    // A parameterised test's name holds a "/": one folder, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // "OpensOnThePageOfTheGraphKind/Single" becomes "OpensOnThePageOfTheGraphKind_Single".
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() /
           ("vlmar_prefs_dialog_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + name);
    // The folder's name can repeat from run to run, so one left by an aborted run is emptied
    // first. A preferences file surviving in it could be read as this test's own.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The old HOME is kept so that TearDown can put it back. The new one must be set before a test
    // saves or loads, or the user's real preferences would be touched.
    home_ = platform::os::get_env("HOME");
    platform::os::set_env("HOME", dir_.string());
  }
  void TearDown() override {
    platform::os::set_env("HOME", home_);
    reset();
    // With an error code, remove_all reports a failed clean-up instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Runs before and after each test. A new piece of global state that the dialog reads or writes
  // needs its reset here too, or the tests start to depend on their order.
  void reset() {
    Reset_Preferences_Dialog();
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Dialogs();
    ui::Reset_Resources();
    platform::gfx::Reset_Graphics();
    pt::Reset_Profile_Table();
    views::Reset_Plot_State();
    Reset_Preferences();
    Reset_Shell_State();
    Reset_Files_State();
    Reset_Program_State();
    kit_.reset();
  }
  // A user's choice in a menu of the dialog, handed to the dialog's handler.
  static bool choose(int menu, int item) {
    // Items count from 1. The result is false when the kit yields no message for the edit as well
    // as when the handler returns false, so an expected true covers both steps.
    const std::optional<ui::Message> m = ui::user_edit({menu, 0, 0, item});
    return m && Preferences_Message(*m);
  }
  // Sets a text or a check box of the dialog as a user would; as in choose, a change the kit does
  // not turn into a message gives false.
  static bool change(int control, const ui::FieldValue& v) {
    const std::optional<ui::Message> m = ui::modeless_user_change(kDialogPreferences, control, v);
    return m && Preferences_Message(*m);
  }
  // The handler returns true for the buttons pressed in these tests except Exit (2), where false
  // tells the caller to close. It does not close the dialog itself, so a test that presses Exit
  // calls Close_Preferences_Dialog afterwards.
  static bool press(int button) { return Preferences_Message(ui::Message::push_button(kDialogPreferences, button)); }
  // Needs an open dialog: modeless_dialog gives null once it is closed, and the result is
  // dereferenced unchecked.
  static ui::Dialog& dialog() { return *ui::modeless_dialog(kDialogPreferences); }
  // The menus and tabs are widgets, while buttons, texts and boxes are controls of the dialog, so
  // both places are asked, widgets first. A number known to neither counts as disabled.
  static bool enabled(int control) {
    if (const ui::Widget* w = ui::find_widget(control)) return w->enabled;
    return dialog().enabled(control).value_or(false);
  }
  // A colour is shown as its three parts in decimal, red first, for example "18 52 86". A control
  // that has no text gives "?", which equals no colour.
  static std::string swatch(int control) { return dialog().get_string(control).value_or("?"); }
  // Looks for the part inside each line, so a test need not know the rest of the line the kit
  // wrote.
  bool transcript_has(const std::string& part) const {
    for (const std::string& l : kit_.transcript())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  fs::path dir_;
  std::optional<std::string> home_;
  // Must stay declared before scope_, which holds a reference to it: members are built in order
  // and destroyed in reverse, so the kit outlives its registration as the backend.
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

// ---------------------------------------------------------------------------
// Opening page by graph kind
// ---------------------------------------------------------------------------
struct Opening_Case {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique in the list.
  const char* name;
  const char* kind;
  bool prf_loaded;
  bool quick_view;
  int page;  // dialog number of the page shown
  // Whether tabs 5 and 6 can be chosen. This follows the graph kind alone, not the page shown:
  // Quick View over a 3-D graph opens on 113 with both tabs still grey.
  bool curve_tabs_enabled;
};
std::ostream& operator<<(std::ostream& o, const Opening_Case& c) { return o << c.name; }

class PrefsDialogOpening : public PrefsDialog, public ::testing::WithParamInterface<Opening_Case> {};

// Sets up the state a case describes, opens the dialog and checks three things against it: the
// page shown, the tabs that are grey, and that a grey tab cannot be entered.
TEST_P(PrefsDialogOpening, OpensOnThePageOfTheGraphKind) {
  const Opening_Case& c = GetParam();
  views::Plot().Graph_Kind = c.kind;
  if (c.prf_loaded) {
    // A loaded PRF is recorded in two places, the active slot of the profile table and the shell's
    // own flag, and the case sets both so that they agree.
    const int s = pt::Append_Profile_Slot();
    pt::Profile_Table().Prf(s).Filename = "a.prf";
    pt::Profile_Table().Prf(s).Kind = "PRF";
    pt::Profile_Table().ProfilePRFactive = s;
    Shell().Prf_Loaded = true;
  }
  // The call returns a reference to the flag, so this sets it. It must be set before opening, as
  // the page is chosen then.
  Quick_View_Open() = c.quick_view;
  ASSERT_TRUE(Open_Preferences_Dialog());
  const int tab = Preferences_Tab();
  // Tabs count from 1 and the page list from 0, so a tab of 0 would index before the list; the
  // assert stops the test first.
  ASSERT_GE(tab, 1);
  EXPECT_EQ(kPreferencesPages[static_cast<std::size_t>(tab - 1)], c.page);
  EXPECT_EQ(ui::WGetValue(kPreferencesTabs).value_or(0), tab);
  EXPECT_EQ(Preferences_Tab_Enabled(5), c.curve_tabs_enabled);  // Profiles Data
  EXPECT_EQ(Preferences_Tab_Enabled(6), c.curve_tabs_enabled);  // Profile PRF
  // Choosing a disabled tab leaves the page shown.
  const std::optional<ui::Message> m = ui::user_edit({kPreferencesTabs, 0, 0, 5});
  ASSERT_TRUE(m);
  // True even for a disabled tab: the choice is refused but handled, and the dialog stays open.
  EXPECT_TRUE(Preferences_Message(*m));
  // With the contour case the menu goes back to the tab it had, while with "single" the choice of
  // 5 stands.
  EXPECT_EQ(ui::WGetValue(kPreferencesTabs).value_or(0), c.curve_tabs_enabled ? 5 : tab);
  Close_Preferences_Dialog();
  EXPECT_EQ(ui::modeless_dialog(kDialogPreferences), nullptr);
}

// The cases pin an order of precedence. An open Quick View wins over a loaded PRF ("multi" with
// both gives 113, not 117), and a loaded PRF wins over the kind ("single" gives 117 instead of
// 111).
INSTANTIATE_TEST_SUITE_P(
    Kinds, PrefsDialogOpening,
    ::testing::Values(Opening_Case{"None", "none", false, false, 118, true},
                      Opening_Case{"Single", "single", false, false, 111, true},
                      Opening_Case{"MultiWithPrf", "multi", true, false, 117, true},
                      Opening_Case{"SingleWithPrf", "single", true, false, 117, true},
                      Opening_Case{"Contour", "graph2dcontour", false, false, 125, false},
                      Opening_Case{"DetectorContour", "graph_2dcontour", false, false, 125, false},
                      Opening_Case{"ThreeD", "graph3d", false, false, 112, false},
                      Opening_Case{"Surface", "graph3dsurf", false, false, 114, false},
                      Opening_Case{"Calculation", "calc", false, false, 118, true},
                      Opening_Case{"QuickViewOverMulti", "multi", true, true, 113, true},
                      Opening_Case{"QuickViewOverThreeD", "graph3d", false, true, 113, false}),
    [](const ::testing::TestParamInfo<Opening_Case>& i) { return std::string(i.param.name); });

// The greying is worked out anew at each opening. If it were kept from the 3-D opening, the two
// curve tabs would stay shut for the single graph that follows.
TEST_F(PrefsDialog, ThreeDTabsComeBackAtTheNextOpening) {
  views::Plot().Graph_Kind = "graph3d";
  ASSERT_TRUE(Open_Preferences_Dialog());
  EXPECT_FALSE(Preferences_Tab_Enabled(5));
  Close_Preferences_Dialog();
  views::Plot().Graph_Kind = "single";
  ASSERT_TRUE(Open_Preferences_Dialog());
  EXPECT_TRUE(Preferences_Tab_Enabled(5));
  EXPECT_TRUE(Preferences_Tab_Enabled(6));
}

// A message names its control by number alone, so two controls with one number could not be told
// apart by the handler. The first resource is the frame, whose list also holds the controls of the
// pages.
TEST_F(PrefsDialog, ControlNumbersAreUniqueAndTheFrameHasItsButtons) {
  const std::vector<ui::DialogResource> v = Preferences_Dialog_Resources();
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v[0].id, 115);
  EXPECT_EQ(v[0].caption, "Preferences");
  std::set<int> seen;
  // Inserting into the set fails for a number already in it, so the message names the repeated
  // one.
  for (const ui::ControlResource& c : v[0].controls) EXPECT_TRUE(seen.insert(c.number).second) << c.number;
  const std::vector<std::pair<int, std::string>> frame{
      {1, "Apply"}, {2, "Exit"}, {1076, "Save global preferences"}, {1321, "Save local pref."}, {1393, "Load local pref."}};
  for (const auto& [n, t] : frame) {
    bool found = false;
    for (const ui::ControlResource& c : v[0].controls)
      if (c.number == n) found = c.caption == t && c.kind == ui::ControlKind::PushButton;
    EXPECT_TRUE(found) << n;
  }
}

// The layout of the pages: every control of the dialog but its five frame
// buttons, and every menu made on a page, stands in one cell of one page;
// nothing placed is missing; no two things share a cell (spans included);
// the rows of a page are filled from the top without a gap.
TEST_F(PrefsDialog, EveryControlStandsInOneCellOfItsPage) {
  // The dialog has to be open here, since the menus are widgets looked up by number and exist only
  // once the pages are made. The resources alone would give the controls.
  ASSERT_TRUE(Open_Preferences_Dialog());
  const std::vector<ui::DialogResource> v = Preferences_Dialog_Resources();
  const std::set<int> frame{1, 2, 1076, 1321, 1393};
  // Filled while the pages are walked, then used in the other direction to find controls and
  // widgets that no page places.
  std::map<int, int> placed_on;  // number -> page
  for (const ui::DialogResource& page : v) {
    // The frame lays out nothing itself; the cells belong to the pages.
    if (page.id == 115) {
      EXPECT_TRUE(page.places.empty());
      continue;
    }
    SCOPED_TRACE("page " + std::to_string(page.id));
    EXPECT_FALSE(page.places.empty());
    std::set<std::pair<int, int>> cells;
    std::set<int> rows;
    for (const ui::Placement& p : page.places) {
      EXPECT_TRUE(placed_on.emplace(p.number, page.id).second) << p.number << " placed twice";
      EXPECT_GE(p.span, 1);
      // A thing at row 2, column 3 with a span of 2 claims the cells 2,3 and 2,4, so a neighbour
      // standing in its second cell is caught as well.
      for (int k = 0; k < p.span; ++k)
        EXPECT_TRUE(cells.insert({p.row, p.column + k}).second) << p.number << " overlaps at " << p.row << ","
                                                                 << p.column + k;
      rows.insert(p.row);
      // A control of the dialog, or a widget made on this very page.
      const bool control = std::any_of(v[0].controls.begin(), v[0].controls.end(),
                                       [&](const ui::ControlResource& c) { return c.number == p.number; });
      const ui::Widget* w = ui::find_widget(p.number);
      EXPECT_TRUE(control || (w != nullptr && w->owner == page.id)) << p.number << " is nothing on the page";
    }
    ASSERT_FALSE(rows.empty());
    // Since the set holds each row once, starting at 0 and ending at size - 1 leaves no room for a
    // gap: rows 0, 1, 2 end at 2 = 3 - 1, but rows 0, 2 end at 2 while size - 1 is 1.
    EXPECT_EQ(*rows.begin(), 0);
    EXPECT_EQ(*rows.rbegin(), static_cast<int>(rows.size()) - 1);
  }
  // The reverse check: a control added to the dialog without a placement fails here, and so does a
  // frame button placed on a page.
  for (const ui::ControlResource& c : v[0].controls) {
    if (frame.count(c.number) != 0) EXPECT_EQ(placed_on.count(c.number), 0u) << c.number;
    else EXPECT_EQ(placed_on.count(c.number), 1u) << c.number << " " << c.caption << " stands on no page";
  }
  for (const auto& [id, w] : ui::widgets()) {
    // Widgets owned by something other than a page are no part of the page layout and are passed
    // over.
    if (std::find(kPreferencesPages.begin(), kPreferencesPages.end(), w.owner) == kPreferencesPages.end()) continue;
    // An assert rather than an expect, because the index on the next line would add a missing
    // number to the map with page 0.
    ASSERT_EQ(placed_on.count(id), 1u) << id << " stands on no page";
    EXPECT_EQ(placed_on[id], w.owner) << id;
  }
  // A few cells by the pages' own tables: row 1's style menu under
  // "Style", the single title beside "Single", the suite path's chooser.
  auto cell = [](int page, int number) {
    // Gives "row,column", both from 0, or "none" when the thing does not stand on that page.
    const ui::Placement* p = ui::find_placement(page, number);
    return p == nullptr ? std::string("none") : std::to_string(p->row) + "," + std::to_string(p->column);
  };
  EXPECT_EQ(cell(116, 1108), "2,3");
  EXPECT_EQ(cell(116, 1189), "14,3");
  EXPECT_EQ(cell(111, 1301), "4,1");
  EXPECT_EQ(cell(118, 1237), "1,4");
  EXPECT_EQ(cell(118, 1232), "1,1");
  // The same number that has a cell on page 111 above: a lookup is tied to its page.
  EXPECT_EQ(cell(116, 1301), "none");
}

// ---------------------------------------------------------------------------
// Every field both ways: distinct values, opened and applied unchanged.
// ---------------------------------------------------------------------------
Preferences_Type distinct_record() {
  // Starts from the current record, so a field not set below keeps its present value. A new
  // preference should get a value here that differs from its default, or the round trip proves
  // nothing about it.
  Preferences_Type p = Preferences();
  int n = 1;
  // Each call gives a new colour: the first is rgb(7, 13, 29), the second rgb(14, 26, 58). As 7 is
  // odd, the red part does not repeat within 256 calls, so two colours swapped between fields
  // cannot compare equal.
  auto colour = [&n]() {
    const int c = rgb(n * 7 % 256, n * 13 % 256, n * 29 % 256);
    ++n;
    return c;
  };
  for (std::size_t k = 0; k < 12; ++k) {
    Curve_Style_Type& c = p.Curve_Styles[k];
    c.Line_Colour = colour();
    // Runs through the whole range twice: k = 0 gives -1, k = 5 gives 4 and k = 6 is back at -1.
    // The values must stay inside the dialog's clamps, or Apply would change them.
    c.Line_Style = static_cast<int>(k % 6) - 1;       // -1 none .. 4 dot-dot-dash
    c.Line_Pitch = static_cast<int>(k % 5) + 1;
    // k = 0 gives 6, k = 1 gives 7, k = 2 gives 8 and k = 3 wraps to 1.
    c.Marker_Type = static_cast<int>((k + 5) % 8) + 1;  // custom5 (7) and custom6 (8) on several rows
    c.Marker_Size = static_cast<int>(k) + 3;
    c.Match_Colour = k % 3 == 0;
    // A matched row (k = 0, 3, 6, 9) must hold its line colour in both fields; a different marker
    // colour would contradict the match and need not survive Apply.
    c.Marker_Colour = c.Match_Colour ? c.Line_Colour : colour();
  }
  p.Single_Title = "Single graph title";
  p.Multi_Title = "Multi graph title";
  p.Graph_Background_Colour = colour();
  p.Graph_Foreground_Colour = colour();
  int i = 0;
  for (Text_Style_Type* t : {&p.Title_Text, &p.Label_X_Text, &p.Label_Y_Text, &p.Legend_Text, &p.Scale_X_Text,
                             &p.Scale_Y_Text}) {
    t->Colour = colour();
    t->Font = i % 4 + 1;
    // Style runs from 9 down to 4 while size runs from 11 up to 16, so no text has the same number
    // in both and a mix-up of the two fields shows.
    t->Style = 9 - i;
    t->Size = 11 + i;
    ++i;
  }
  p.Title_Text.Position = 4;
  p.Label_X_Text.Position = 2;
  p.Label_Y_Text.Position = 10;
  p.Legend_Text.Position = 4;
  p.Scale_X_Text.Position = 6;  // a format code: neither shown nor read
  p.Scale_Y_Text.Position = 9;
  p.Ycalc_Style = {colour(), 4, 3, 8, 17};
  p.Ydif_Style = {colour(), 2, 5, 7, 23};
  p.Reflection_Colour = colour();
  p.Reflection_Pitch = 4;
  p.Live_Reflections = true;
  p.Excluded_Colour = colour();
  p.Show_Excluded = false;
  p.Ignore_Excluded_At_Sides = true;
  p.Excluded_Match_Foreground = false;
  p.Hide_Negative_Values = false;
  p.Contour_Title = "Contour title";
  for (int& c : p.Contour_Colours) c = colour();
  p.Contour_Type = 5;
  // 12 is one of the steps the granularity menu offers; a number between steps would be clamped.
  p.Contour_Granularity = 12;
  p.Contour_Levels = 47;
  for (int& c : p.Custom_Level_Colours) c = colour();
  p.Graph3D_Title = "Three-D title";
  p.Graph3D_Background_Colour = colour();
  p.Surface_Title = "Surface title";
  for (int& c : p.Surface_Colours) c = colour();
  p.Surface_Type = 3;
  p.Qv_Background_Colour = colour();
  p.Qv_Foreground_Colour = colour();
  p.Suite_Path = "/opt/zenthrop suite";
  p.Refinement_Program = "refine-x";
  p.Text_Editor = "my editor -n";
  // Spaces and quotes inside a command must come back untouched, as they separate the program from
  // its arguments.
  p.Web_Navigator = "browser \"with args\"";
  p.Pdf_Reader = "pdfview";
  p.Cif_Viewer = "cifview";
  p.Ps_Viewer = "psview";
  p.Compression_Program = "xz -9";
  p.Console_Prefix = "term -e";
  p.Always_Save_Context = true;
  p.Use_Internal_Editor = false;
  return p;
}

// Guards against a field that is written to the wrong control, read from the wrong one or left
// out. Two graph kinds are used because they open on different pages, and Apply must keep the
// fields of all pages whichever one is shown.
TEST_F(PrefsDialog, EveryFieldSurvivesAnUnchangedApply) {
  for (const char* kind : {"single", "graph3d"}) {
    SCOPED_TRACE(kind);
    views::Plot().Graph_Kind = kind;
    // A separate copy, since Apply writes into the record that Preferences() refers to.
    const Preferences_Type before = distinct_record();
    Preferences() = before;
    ASSERT_TRUE(Open_Preferences_Dialog());
    EXPECT_TRUE(press(1));
    EXPECT_EQ(Preferences(), before);
    // Field by field, for a readable failure.
    for (std::size_t k = 0; k < 12; ++k) {
      SCOPED_TRACE(k + 1);
      EXPECT_EQ(Preferences().Curve_Styles[k], before.Curve_Styles[k]);
    }
    EXPECT_EQ(Preferences().Custom_Level_Colours, before.Custom_Level_Colours);
    EXPECT_TRUE(press(2) == false);
    Close_Preferences_Dialog();
  }
}

// Codes at the top of their ranges must show their own names. The list sizes are checked too,
// because a menu entry is turned into a code by its position, and an extra or lost entry would
// shift the codes after it.
TEST_F(PrefsDialog, StoredCodesShowAsThemselves) {
  Preferences().Curve_Styles[0].Marker_Type = 7;
  Preferences().Curve_Styles[1].Marker_Type = 8;
  Preferences().Curve_Styles[2].Line_Style = 4;
  Preferences().Ycalc_Style.Line_Style = 4;
  ASSERT_TRUE(Open_Preferences_Dialog());
  EXPECT_EQ(ui::WListSelectedText(1213).value_or(""), "custom5");
  EXPECT_EQ(ui::WListSelectedText(1214).value_or(""), "custom6");
  EXPECT_EQ(ui::WListSelectedText(1206).value_or(""), "DotDotDash");
  EXPECT_EQ(ui::WListSelectedText(1243).value_or(""), "DotDotDash");
  EXPECT_EQ(ui::find_widget(1213)->items.size(), 8u);
  EXPECT_EQ(ui::find_widget(1108)->items.size(), 6u);
  // The lists of the 2-D page.
  EXPECT_EQ(ui::find_widget(1081)->items.size(), 9u);
  EXPECT_EQ(ui::find_widget(1080)->items.size(), 4u);
  EXPECT_EQ(ui::find_widget(1091)->items.size(), 10u);
  EXPECT_EQ(ui::find_widget(1302)->items.size(), 4u);
  // Both stay grey on this opening, whatever the stored codes above.
  EXPECT_FALSE(enabled(1098));
  EXPECT_FALSE(enabled(1103));
}

// ---------------------------------------------------------------------------
// Clamps of out-of-range entries
// ---------------------------------------------------------------------------
struct Clamp_Case {
  // Plain function pointers suffice, as the lambdas in the list capture nothing. The setter spoils
  // one field and the getter reads that same field back.
  const char* name;
  void (*set)(Preferences_Type&);
  int (*get)(const Preferences_Type&);
  int expected;
};
std::ostream& operator<<(std::ostream& o, const Clamp_Case& c) { return o << c.name; }
class PrefsDialogClamps : public PrefsDialog, public ::testing::WithParamInterface<Clamp_Case> {};

// The bad value is put into the record before opening, as a hand-edited or old file might do. Only
// the result after Apply is compared, so the clamp may act on opening or on applying.
TEST_P(PrefsDialogClamps, OutOfRangeEntriesAreClampedAndApplied) {
  const Clamp_Case& c = GetParam();
  c.set(Preferences());
  ASSERT_TRUE(Open_Preferences_Dialog());
  EXPECT_TRUE(press(1));
  EXPECT_EQ(c.get(Preferences()), c.expected);
}

// Most limits cut to the nearest end: size 40 gives 30, pitch 9 gives 5. Granularity 6 lies
// between two steps and gives 4, not 8. A line style of -1 (none) is valid for a curve row, where
// -5 becomes -1, but the PRF style does not allow it and goes to 0.
INSTANTIATE_TEST_SUITE_P(
    Entries, PrefsDialogClamps,
    ::testing::Values(
        Clamp_Case{"LevelsLow", [](Preferences_Type& p) { p.Contour_Levels = 1; },
                   [](const Preferences_Type& p) { return p.Contour_Levels; }, 3},
        Clamp_Case{"LevelsHigh", [](Preferences_Type& p) { p.Contour_Levels = 99; },
                   [](const Preferences_Type& p) { return p.Contour_Levels; }, 50},
        Clamp_Case{"GranularitySix", [](Preferences_Type& p) { p.Contour_Granularity = 6; },
                   [](const Preferences_Type& p) { return p.Contour_Granularity; }, 4},
        Clamp_Case{"GranularityZero", [](Preferences_Type& p) { p.Contour_Granularity = 0; },
                   [](const Preferences_Type& p) { return p.Contour_Granularity; }, 4},
        Clamp_Case{"GranularityHigh", [](Preferences_Type& p) { p.Contour_Granularity = 25; },
                   [](const Preferences_Type& p) { return p.Contour_Granularity; }, 20},
        Clamp_Case{"MarkerSizeLow", [](Preferences_Type& p) { p.Curve_Styles[3].Marker_Size = 0; },
                   [](const Preferences_Type& p) { return p.Curve_Styles[3].Marker_Size; }, 1},
        Clamp_Case{"MarkerSizeHigh", [](Preferences_Type& p) { p.Curve_Styles[3].Marker_Size = 40; },
                   [](const Preferences_Type& p) { return p.Curve_Styles[3].Marker_Size; }, 30},
        Clamp_Case{"MarkerTypeHigh", [](Preferences_Type& p) { p.Curve_Styles[4].Marker_Type = 12; },
                   [](const Preferences_Type& p) { return p.Curve_Styles[4].Marker_Type; }, 8},
        Clamp_Case{"LineStyleLow", [](Preferences_Type& p) { p.Curve_Styles[5].Line_Style = -5; },
                   [](const Preferences_Type& p) { return p.Curve_Styles[5].Line_Style; }, -1},
        Clamp_Case{"PitchHigh", [](Preferences_Type& p) { p.Curve_Styles[6].Line_Pitch = 9; },
                   [](const Preferences_Type& p) { return p.Curve_Styles[6].Line_Pitch; }, 5},
        Clamp_Case{"TitleSizeLow", [](Preferences_Type& p) { p.Title_Text.Size = 2; },
                   [](const Preferences_Type& p) { return p.Title_Text.Size; }, 10},
        Clamp_Case{"ReflectionPitchZero", [](Preferences_Type& p) { p.Reflection_Pitch = 0; },
                   [](const Preferences_Type& p) { return p.Reflection_Pitch; }, 1},
        Clamp_Case{"PrfStyleNone", [](Preferences_Type& p) { p.Ydif_Style.Line_Style = -1; },
                   [](const Preferences_Type& p) { return p.Ydif_Style.Line_Style; }, 0}),
    [](const ::testing::TestParamInfo<Clamp_Case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Apply, Exit, colour choosers
// ---------------------------------------------------------------------------
TEST_F(PrefsDialog, ExitDiscardsAndReopeningShowsTheOldColour) {
  const Preferences_Type before = Preferences();
  // Answers are queued before the button is pressed, because the chooser takes its answer during
  // the press.
  kit_.push_colour_answer(0x123456);  // the kit's 0xRRGGBB
  ASSERT_TRUE(Open_Preferences_Dialog());
  EXPECT_TRUE(press(1059));
  // The dialog works on a record of its own. The colour and its swatch change there at once, while
  // Preferences() waits for Apply.
  EXPECT_EQ(Edited_Preferences().Graph_Background_Colour, rgb(0x12, 0x34, 0x56));
  EXPECT_EQ(swatch(1057), "18 52 86");
  EXPECT_FALSE(press(2));
  Close_Preferences_Dialog();
  EXPECT_EQ(Preferences(), before);
  ASSERT_TRUE(Open_Preferences_Dialog());
  // The default background, read again from the stored record; had the edited record outlived the
  // closing, this would still read "18 52 86".
  EXPECT_EQ(swatch(1057), "150 200 150");
}

TEST_F(PrefsDialog, ApplyRestylesTheCurveTheViewsDraw) {
  kit_.push_colour_answer(0x00FF00);
  ASSERT_TRUE(Open_Preferences_Dialog());
  // The menu begins with none, which is code -1, so item n stands for style n - 2 and item 4
  // stores 2.
  EXPECT_TRUE(choose(1108, 4));  // row 1 style: "Dashed"
  EXPECT_TRUE(press(1187));      // row 1 line colour
  // The views keep their own copy of the style, which must not move before Apply.
  EXPECT_NE(views::Graph_Prefs().Profile_Style[0].line_colour, rgb(0, 255, 0));
  EXPECT_TRUE(press(1));
  EXPECT_EQ(Preferences().Curve_Styles[0].Line_Style, 2);
  EXPECT_EQ(Preferences().Curve_Styles[0].Line_Colour, rgb(0, 255, 0));
  // Apply fills both records: the stored preferences and the copy the views draw from.
  EXPECT_EQ(views::Graph_Prefs().Profile_Style[0].line_colour, rgb(0, 255, 0));
  EXPECT_EQ(views::Graph_Prefs().Profile_Style[0].line_style, 2);
}

// A curve restyled through the dialog: before Apply the plot holds no pixel
// of the new colour, after Apply's redraw it does, and the picture equals
// the golden raster (VELLUMAR_UPDATE_GOLDEN rewrites it).
long pixels_of(const platform::gfx::Raster& r, int red, int green, int blue) {
  // Counts exact matches, leaving alpha out. Pixels blended at the edge of a line do not count.
  long n = 0;
  const auto px = r.rgba();
  // Four bytes make a pixel; the bound i + 3 keeps the last read inside the data even if its
  // length is no multiple of four, and an empty raster gives 0.
  for (std::size_t i = 0; i + 3 < px.size(); i += 4)
    if (px[i] == red && px[i + 1] == green && px[i + 2] == blue) ++n;
  return n;
}

TEST_F(PrefsDialog, AppliedCurveColourShowsInTheNextRedraw) {
  // The plot needs a window before it is made.
  Program().Window = Open_Plot_Window(640, 400);
  const int s = pt::Append_Profile_Slot();
  auto& m = pt::Profile_Table().Mono(s);
  pt::Profile_Table().Prf(s).Filename = "one.dat";
  pt::Profile_Table().Prf(s).Kind = "XYDATA";
  m.Npts = 5;
  m.X = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
  m.Y = {10.0f, 40.0f, 20.0f, 50.0f, 30.0f};
  // The limits are filled in by hand to agree with the points above, since the data does not pass
  // through a file reader here.
  m.X_Min = 1.0f;
  m.X_Max = 5.0f;
  m.Y_Min = 10.0f;
  m.Y_Max = 50.0f;
  views::Plot_ReMake();
  const platform::gfx::Raster* before = platform::gfx::picture_raster(views::Plot().Plot_Bitmap);
  ASSERT_NE(before, nullptr);
  // The colour is an unusual one that the picture does not hold yet, so pixels of it found later
  // can only come from the edit.
  EXPECT_EQ(pixels_of(*before, 17, 201, 93), 0);
  ASSERT_TRUE(Open_Preferences_Dialog());
  kit_.push_colour_answer((17 << 16) | (201 << 8) | 93);
  EXPECT_TRUE(press(1187));  // row 1 line colour (matched: the markers too)
  EXPECT_TRUE(choose(1109, 3));  // pitch 3
  EXPECT_TRUE(press(1));
  // Fetched again after the redraw; the earlier pointer belongs to the picture from before Apply.
  const platform::gfx::Raster* r = platform::gfx::picture_raster(views::Plot().Plot_Bitmap);
  ASSERT_NE(r, nullptr);
  EXPECT_GT(pixels_of(*r, 17, 201, 93), 100);
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/preferences_restyled_curve.png";
  // In this mode the picture is written and the test ends as skipped, so a golden file is not
  // compared with itself and counted as a pass.
  if (std::getenv("VELLUMAR_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(platform::gfx::write_png(*r, golden));
    GTEST_SKIP() << "golden raster written";
  }
  std::string error;
  const auto want = platform::gfx::read_png(golden, &error);
  ASSERT_TRUE(want) << error;
  // No pixel may differ, so a change in line drawing, fonts or layout also fails here and calls
  // for a new golden raster.
  EXPECT_EQ(platform::gfx::compare_rasters(*r, *want, 0).differing, 0);
}

TEST_F(PrefsDialog, CancelledColourChooserChangesNothing) {
  // (With the excluded colour matched, the foreground button copies the
  // foreground into it even on a cancel, as it should.)
  Preferences().Excluded_Match_Foreground = false;
  Preferences().Excluded_Colour = rgb(1, 2, 3);
  ASSERT_TRUE(Open_Preferences_Dialog());
  std::vector<std::string> swatches;
  // The texts of all controls are kept, not just the swatches, so a cancel that alters some other
  // field is noticed too.
  for (const ui::ControlState& c : dialog().controls()) swatches.push_back(c.text);
  const Preferences_Type edited = Edited_Preferences();
  // The colour buttons of the pages, with 1464 standing for the twenty level buttons, which run
  // from 1464 to 1483.
  const std::vector<int> buttons{1187, 1199, 1188, 1192, 1059, 1060, 1078, 1255, 1256, 1277, 1464, 1074, 1065, 1071, 1072};
  for (int b : buttons) {
    // An empty answer is the user's cancel. One is queued for each press, as each button opens its
    // own chooser.
    kit_.push_colour_answer(std::nullopt);
    EXPECT_TRUE(press(b));
  }
  EXPECT_EQ(Edited_Preferences(), edited);
  std::vector<std::string> after;
  for (const ui::ControlState& c : dialog().controls()) after.push_back(c.text);
  EXPECT_EQ(after, swatches);
}

TEST_F(PrefsDialog, MatchBoxesAndSameColour) {
  Preferences().Curve_Styles[8].Match_Colour = true;
  Preferences().Curve_Styles[0].Match_Colour = true;
  ASSERT_TRUE(Open_Preferences_Dialog());
  EXPECT_FALSE(enabled(1156));  // row 9 marker colour button
  // Taking the match away frees the marker button, but the marker starts from the line's colour,
  // so nothing jumps on the plot until a new one is chosen.
  EXPECT_TRUE(change(1159, false));
  EXPECT_TRUE(enabled(1156));
  EXPECT_EQ(Edited_Preferences().Curve_Styles[8].Marker_Colour, Edited_Preferences().Curve_Styles[8].Line_Colour);
  // "Same color" for markers: row 1 takes it though matched; matched rows keep theirs.
  for (std::size_t k = 1; k < 12; ++k) Edited_Preferences().Curve_Styles[k].Match_Colour = k != 8 && k % 2 == 0;
  // Copied once the flags are set, so it holds what each row had before the shared colour. Rows 3,
  // 5, 7 and 11 are matched by the loop, and row 1 from the start.
  const Preferences_Type before = Edited_Preferences();
  kit_.push_colour_answer(0x0000FF);
  EXPECT_TRUE(press(1192));
  for (std::size_t k = 0; k < 12; ++k) {
    SCOPED_TRACE(k + 1);
    // Row 1 takes the colour in spite of its match; so do the even rows and row 9, which are
    // unmatched. Rows 3, 5, 7 and 11 keep theirs.
    const bool takes = k == 0 || !before.Curve_Styles[k].Match_Colour;
    EXPECT_EQ(Edited_Preferences().Curve_Styles[k].Marker_Colour,
              takes ? rgb(0, 0, 255) : before.Curve_Styles[k].Marker_Colour);
  }
}

TEST_F(PrefsDialog, AllStyleNoneGreysEveryPitchMenu) {
  ASSERT_TRUE(Open_Preferences_Dialog());
  // This menu has a heading as item 1 and none as item 2, so item n stands for style n - 3: item 2
  // gives -1 and item 7 gives 4.
  EXPECT_TRUE(choose(1189, 2));  // "-None-"
  for (int k = 0; k < 12; ++k) EXPECT_EQ(Edited_Preferences().Curve_Styles[static_cast<std::size_t>(k)].Line_Style, -1);
  // A pitch means nothing without a line, so the menus of the rows and the one for all rows go
  // grey together.
  EXPECT_FALSE(enabled(1109));
  EXPECT_FALSE(enabled(1181));
  EXPECT_FALSE(enabled(1190));
  // The menu falls back to its heading after a choice, because it is a command for all rows and
  // not the state of one.
  EXPECT_EQ(ui::WGetValue(1189).value_or(0), 1);
  EXPECT_TRUE(choose(1189, 7));  // "DotDotDash"
  EXPECT_TRUE(enabled(1109));
  EXPECT_TRUE(enabled(1190));
  // One heading stands before the marker types, so item 9 is type 8.
  EXPECT_TRUE(choose(1193, 9));  // every marker "custom6"
  EXPECT_TRUE(press(1));
  for (const Curve_Style_Type& c : Preferences().Curve_Styles) {
    EXPECT_EQ(c.Line_Style, 4);
    EXPECT_EQ(c.Marker_Type, 8);
  }
}

TEST_F(PrefsDialog, ExcludedColourFollowsTheForegroundWhileMatched) {
  Preferences().Excluded_Match_Foreground = false;
  ASSERT_TRUE(Open_Preferences_Dialog());
  EXPECT_TRUE(enabled(1398));
  // Ticking the box copies the foreground at once, before any new colour is chosen, and shuts the
  // button that could break the match.
  EXPECT_TRUE(change(1396, true));
  EXPECT_FALSE(enabled(1398));
  EXPECT_EQ(Edited_Preferences().Excluded_Colour, Edited_Preferences().Graph_Foreground_Colour);
  kit_.push_colour_answer(0x102030);
  // The foreground button has to carry the excluded colour and its swatch along while the box is
  // ticked.
  EXPECT_TRUE(press(1060));
  EXPECT_EQ(Edited_Preferences().Excluded_Colour, rgb(0x10, 0x20, 0x30));
  EXPECT_EQ(swatch(1399), "16 32 48");
}

// ---------------------------------------------------------------------------
// Contour palette
// ---------------------------------------------------------------------------
TEST_F(PrefsDialog, PaletteAFillsTheListedLevels) {
  // One granularity and the colours expected for its first levels. An empty list means that the
  // palette leaves the record alone.
  struct Case {
    int granularity;
    std::vector<int> colours;
  };
  const std::vector<int> sixteen{rgb(255, 255, 255), rgb(255, 255, 162), rgb(255, 255, 0), rgb(212, 255, 0),
                                 rgb(150, 255, 0),   rgb(0, 255, 0),     rgb(0, 192, 64),  rgb(0, 128, 128),
                                 rgb(200, 193, 255), rgb(0, 169, 255),   rgb(0, 0, 255),   rgb(100, 0, 115),
                                 rgb(170, 0, 153),   rgb(255, 0, 137),   rgb(100, 0, 115), rgb(255, 0, 0)};
  // Levels 17 to 20 repeat the colours of levels 13 to 16.
  std::vector<int> twenty = sixteen;
  for (int c : {rgb(170, 0, 153), rgb(255, 0, 137), rgb(100, 0, 115), rgb(255, 0, 0)}) twenty.push_back(c);
  const std::vector<Case> cases{
      {4, {rgb(255, 255, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 0, 0)}},
      {8,
       {rgb(255, 255, 192), rgb(255, 255, 0), rgb(192, 255, 0), rgb(0, 255, 0), rgb(0, 128, 128), rgb(0, 0, 255),
        rgb(128, 0, 128), rgb(255, 0, 0)}},
      {12,
       {rgb(255, 255, 255), rgb(255, 255, 162), rgb(255, 255, 0), rgb(212, 255, 0), rgb(150, 255, 0), rgb(0, 255, 0),
        rgb(0, 192, 64), rgb(0, 128, 128), rgb(0, 0, 255), rgb(64, 0, 192), rgb(128, 0, 128), rgb(255, 0, 0)}},
      {16, sixteen},
      {20, twenty},
      {6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.granularity);
    Preferences_Type p;
    // The numbers 1 to 20 serve as marks: none of them is a palette colour, so a level that still
    // holds its mark was not written.
    for (std::size_t k = 0; k < 20; ++k) p.Custom_Level_Colours[k] = static_cast<int>(k) + 1;
    p.Contour_Granularity = c.granularity;
    Set_Palette_A(p);
    // For granularity 4, levels 1 to 4 must be yellow, green, blue and red, and levels 5 to 20
    // must still hold 5 to 20. For 6, which has no palette, all twenty marks stay.
    for (std::size_t k = 0; k < 20; ++k)
      EXPECT_EQ(p.Custom_Level_Colours[k], k < c.colours.size() ? c.colours[k] : static_cast<int>(k) + 1) << k + 1;
  }
}

TEST_F(PrefsDialog, GranularityGreysLevelsAndPaletteAButtonSetsOnlyThoseShown) {
  Preferences().Contour_Granularity = 8;
  for (std::size_t k = 0; k < 20; ++k) Preferences().Custom_Level_Colours[k] = rgb(1, 2, static_cast<int>(k));
  ASSERT_TRUE(Open_Preferences_Dialog());
  // The button of level n has the number 1463 + n, so at granularity 8 the button 1471 is the last
  // one open and 1472, level 9, is grey.
  EXPECT_TRUE(enabled(1471));
  EXPECT_FALSE(enabled(1472));
  // Swatches count from 1444, so this is level 9. It shows plain grey, but the stored colour
  // behind it is kept.
  EXPECT_EQ(swatch(1444 + 8), "192 192 192");
  EXPECT_TRUE(press(1506));
  EXPECT_EQ(Edited_Preferences().Custom_Level_Colours[0], rgb(255, 255, 192));
  // The palette for 8 stops at level 8; writing further would lose colours the user cannot see at
  // this moment.
  EXPECT_EQ(Edited_Preferences().Custom_Level_Colours[8], rgb(1, 2, 8));
  // The steps are 4, 8, 12, 16 and 20, so the fifth item is 20.
  EXPECT_TRUE(choose(1442, 5));  // 20: the kept colours show again
  EXPECT_TRUE(enabled(1483));
  EXPECT_EQ(swatch(1444 + 19), "1 2 19");
  EXPECT_TRUE(press(1));
  EXPECT_EQ(Preferences().Contour_Granularity, 20);
  EXPECT_EQ(Preferences().Custom_Level_Colours[0], rgb(255, 255, 192));
}

TEST_F(PrefsDialog, ApplyWithTheDetectorContourDoesNotRedrawTheMainGraph) {
  views::Plot().Graph_Kind = "graph_2dcontour";
  ASSERT_TRUE(Open_Preferences_Dialog());
  // Opening the dialog writes to the transcript too; only what Apply causes should be searched.
  kit_.clear_transcript();
  EXPECT_TRUE(change(1286, std::string("New contour title")));
  EXPECT_TRUE(press(1));
  EXPECT_EQ(Preferences().Contour_Title.trimmed(), "New contour title");
  // The title is stored, but the main graph is not the one on show, so Apply must draw no picture
  // for it.
  EXPECT_FALSE(transcript_has("picture"));
}

// ---------------------------------------------------------------------------
// Save, load, environment
// ---------------------------------------------------------------------------
TEST_F(PrefsDialog, SaveWritesTheAppliedRecordOnlyAndRestartReadsIt) {
  ASSERT_TRUE(Open_Preferences_Dialog());
  kit_.push_colour_answer(0xABCDEF);
  EXPECT_TRUE(press(1072));  // Quick View foreground, not applied
  // The save takes the stored record, not the edited one, so the colour chosen above must not
  // reach the file.
  EXPECT_TRUE(press(1076));
  Close_Preferences_Dialog();
  // Without this reset the value in memory would hide what the file really holds. The empty text
  // from the load below means it had nothing to complain about.
  Reset_Preferences();
  EXPECT_EQ(Load_Startup_Preferences(), "");
  // White is the default, so the unapplied colour was left out.
  EXPECT_EQ(Preferences().Qv_Foreground_Colour, rgb(255, 255, 255));
  ASSERT_TRUE(Open_Preferences_Dialog());
  kit_.push_colour_answer(0xABCDEF);
  EXPECT_TRUE(press(1072));
  EXPECT_TRUE(press(1));
  // The second round uses the local save, this time after Apply, and the next start must find the
  // new colour.
  EXPECT_TRUE(press(1321));
  Close_Preferences_Dialog();
  Reset_Preferences();
  EXPECT_EQ(Load_Startup_Preferences(), "");
  EXPECT_EQ(Preferences().Qv_Foreground_Colour, rgb(0xAB, 0xCD, 0xEF));
}

TEST_F(PrefsDialog, FailedSaveSaysSoAndTheDialogStaysOpen) {
  // HOME names a file: the folder for the preferences cannot be made.
  const fs::path file = dir_ / "not_a_folder";
  { std::ofstream(file) << "x"; }
  platform::os::set_env("HOME", file.string());
  ASSERT_TRUE(Open_Preferences_Dialog());
  // A failed save is still a handled message: the user is told, the result stays true and the
  // caller does not close the dialog.
  EXPECT_TRUE(press(1076));
  EXPECT_TRUE(transcript_has("Trouble saving preferences! Check file!"));
  EXPECT_NE(ui::modeless_dialog(kDialogPreferences), nullptr);
}

TEST_F(PrefsDialog, LoadLocalReadsTheFileOfTheCurrentDirectory) {
  // The local load looks for the file by this name, so it has to be set before the button is
  // pressed.
  Program().Preferences_File_Name = Preferences_File_Name(tavelox::kSuiteVersion);
  // The current directory belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  ASSERT_TRUE(Open_Preferences_Dialog());
  EXPECT_TRUE(press(1393));
  EXPECT_TRUE(transcript_has("ERROR: Local preferences file not found"));
  // A saved file with another title.
  Preferences().Multi_Title = "Loaded title";
  int status = -1;
  std::string message;
  // Writes the stored record straight to the folder, without the dialog; a status of 0 means
  // success.
  Write_Preferences_File_To((dir_ / Program().Preferences_File_Name).string(), status, message);
  ASSERT_EQ(status, 0) << message;
  // Changed after the write, so the loaded title can only have come from the file.
  Preferences().Multi_Title = "Other";
  EXPECT_TRUE(press(1393));
  EXPECT_EQ(Preferences().Multi_Title.trimmed(), "Loaded title");
  // The load must refresh the open dialog as well, or the next Apply would put the old title back.
  // The first 12 characters are compared, the length of "Loaded title", because the field may be
  // padded.
  EXPECT_EQ(dialog().get_string(1283).value_or("").substr(0, 12), "Loaded title");
  // A damaged file: the defaults of the graphic groups.
  { std::ofstream(dir_ / Program().Preferences_File_Name) << "one line\n"; }
  Preferences().Multi_Title = "Other";
  EXPECT_TRUE(press(1393));
  EXPECT_TRUE(transcript_has("ERROR: Reading local preferences file."));
  // A file that cannot be read leaves neither "Other" nor the title loaded before, but the
  // default.
  EXPECT_EQ(Preferences().Multi_Title.trimmed(), "Plot multi file");
  fs::current_path(cwd);
}

TEST_F(PrefsDialog, EnvironmentTextsNeedApplyChoosersAndBoxesActAtOnce) {
  Preferences().Use_Internal_Editor = true;
  Preferences().Text_Editor = "gedit";
  ASSERT_TRUE(Open_Preferences_Dialog());
  // While the internal editor is in use, the path of an external one and its chooser are grey.
  EXPECT_FALSE(enabled(1233));
  EXPECT_FALSE(enabled(1238));
  // The box writes straight to the stored record, with no Apply, and opens the editor's field.
  EXPECT_TRUE(change(1236, false));
  EXPECT_FALSE(Preferences().Use_Internal_Editor);
  EXPECT_TRUE(enabled(1233));
  // Typed text waits in the dialog for Apply, so the Exit below drops it and "gedit" remains. The
  // browser picked by the chooser is stored at once and outlives the same Exit.
  EXPECT_TRUE(change(1233, std::string("typed-editor")));
  kit_.push_file_answer(std::string("/usr/bin/chosen-browser"));
  EXPECT_TRUE(press(1239));
  EXPECT_FALSE(press(2));
  Close_Preferences_Dialog();
  EXPECT_EQ(Preferences().Text_Editor.trimmed(), "gedit");
  EXPECT_EQ(Preferences().Web_Navigator.trimmed(), "/usr/bin/chosen-browser");
  // A long suite path: the chooser starts from its first 180 characters; a
  // cancel keeps the whole value.
  const std::string long_path(300, 'p');
  Preferences().Suite_Path = long_path;
  ASSERT_TRUE(Open_Preferences_Dialog());
  kit_.clear_transcript();
  kit_.push_directory_answer(std::nullopt);
  EXPECT_TRUE(press(1237));
  // Finding 180 characters but not 181 fixes the cut exactly. The cut applies to the chooser's
  // start alone: after the cancel all 300 characters are still stored.
  EXPECT_TRUE(transcript_has(std::string(180, 'p')));
  EXPECT_FALSE(transcript_has(std::string(181, 'p')));
  EXPECT_EQ(Preferences().Suite_Path.trimmed(), long_path);
}

TEST_F(PrefsDialog, ScriptedRunThroughTheRootCommand) {
  // The whole loop: a colour change, Apply, then Exit, from the script.
  kit_.push_colour_answer(0x808000);
  // The events are taken in the order they are pushed, so Apply comes before Exit and the colour
  // is kept. Without the final Exit the loop would not be told to end.
  kit_.push_event(ui::Message::push_button(kDialogPreferences, 1071));
  kit_.push_event(ui::Message::push_button(kDialogPreferences, 1));
  kit_.push_event(ui::Message::push_button(kDialogPreferences, 2));
  // Opens the dialog, runs its event loop and closes it, which the other tests do by hand step by
  // step.
  Preferences_Dialog();
  EXPECT_EQ(Preferences().Qv_Background_Colour, rgb(0x80, 0x80, 0));
  EXPECT_EQ(ui::modeless_dialog(kDialogPreferences), nullptr);
  // Closing must take the widgets down along with the dialog, so that the next opening can make
  // them again under the same numbers.
  EXPECT_EQ(ui::find_widget(kPreferencesTabs), nullptr);
}

}  // namespace
}  // namespace plot::shell
