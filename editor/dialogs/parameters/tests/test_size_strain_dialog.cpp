// The size and strain dialog 198 driven headless: what each formulation
// and model opens with (entries, pages, columns, cells), which slots OK
// stores, the cells that hold no number, the events of the model combos,
// Refine All and Fix All, a golden session, and a save read back by the
// reader.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "editor/dialogs/parameters/parameter_dialogs.h"
#include "editor/dialogs/tests/test_dialogs_support.h"
#include "editor/tests/test_editor_support.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

// The observer set by on_probe compares the window number with this one, so an ordinary expose
// message of a real window does not set a test's handler off.
constexpr int kProbe = 8385;  // an expose message of no window: the tests look at the open dialog

// Slot s of phase 1 in pattern 1 starts as s / 100 with code 0.
float start_value(int s) { return static_cast<float>(s) / 100.0f; }

// Shared fixture of the headless tests. A test fills the job, queues edits, probes and button
// presses, then calls Microstructure_Dialog, which works through the queue in order until a button
// closes the dialog. What the widgets show has to be read from a probe while the dialog is open;
// what was stored is checked on the job afterwards.
class Size_Strain : public Dialog_Test {
 protected:
  // Profile 7 leaves the mixing coefficient available; the test of a low profile sets 5 instead.
  // Giving each slot from 18 to 60 its own value (0.18 to 0.60) makes a value written to the wrong
  // slot show up in expect_slots.
  void SetUp() override {
    Dialog_Test::SetUp();
    Register_Parameter_Dialogs();
    Make_Job(1, 1);
    job::Phase_Pattern(1, 1).Npr = 7;
    for (int s = 18; s <= 60; ++s) job::Phase_Slot(1, 1, s) = {start_value(s), 0.0f};
  }
  // The probe takes its place in the queue behind the edits pushed before it, so it sees their
  // effect and not that of later ones.
  void probe() { backend_.push_event(ui::Message::expose(kProbe)); }
  // Button 1 is OK, 2 is Cancel, 1342 is Refine All and 1343 is Fix All.
  void press(int button) { backend_.push_event(ui::Message::push_button(kMicrostructureDialog, button)); }
  // Rows and columns count from 1. A string types into a cell, a bool sets a tick box, and for a
  // combo or tab control row and column are 0 and the int is the entry to choose.
  void edit(int widget, int row, int column, ui::FieldValue v) { backend_.push_edit({widget, row, column, std::move(v)}); }
  // f runs at each probe, with the probe's number from 0.
  void on_probe(std::function<void(int)> f) {
    // The lambda is mutable because it carries its own counter n from one probe to the next.
    // Handlers capture locals of the test by reference, so they may run only while the test body
    // is still active. A second call replaces the first handler.
    Dialog_Message_Observer() = [f = std::move(f), n = 0](int, const ui::Message& m) mutable {
      if (m.type == ui::MessageType::Expose && m.window == kProbe) f(n++);
    };
  }
  // Takes the column before the row, the other way round from edit(). Both count from 1 and are
  // reduced to indices here. The grid must belong to the open dialog, since the pointer from
  // find_widget is used unchecked.
  static const ui::GridCell& cell(int grid, int column, int row) {
    return ui::find_widget(grid)->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  // Leaves out the tick-box columns, so a grid of value and box pairs gives one caption per pair,
  // in column order. Pairs without a parameter still appear, with the blank caption " ".
  static std::vector<std::string> real_captions(int grid) {
    std::vector<std::string> out;
    for (const ui::GridColumn& c : ui::find_widget(grid)->columns)
      if (c.kind == ui::CellKind::Real) out.push_back(c.caption);
    return out;
  }
  // Gives -1 when the widget has no value, which no expected entry or page number equals.
  static int value(int id) { return ui::WGetValue(id).value_or(-1); }
  // Needs the dialog to be open: after it closes find_widget gives null for its widgets.
  static bool enabled(int id) { return ui::find_widget(id)->enabled; }
  // The result follows the order of the list below, strain pages first, whatever order they were
  // enabled in. Expected lists must be written in the same order to compare equal.
  static std::vector<int> pages_on() {
    std::vector<int> out;
    for (int p : {kAxialVectorPage, kAdditionalStrainPage, kStrainHarmonicsPage, kPlateletPage, kSizeRulesPage,
                  kSizeHarmonicsPage, kGeneralSizePage})
      if (Microstructure_Page_Enabled(p)) out.push_back(p);
    return out;
  }
  // The editable value columns of a pair grid.
  static int editable_pairs(int grid) {
    // Values stand at indices 0, 2, 4 and so on, with their boxes between them, hence the step of
    // 2. Only the first row is looked at, so the grid needs at least one. For Strain-Model 13 with
    // Str 1 the blank pairs do not count: of four pairs two are expected to be stored.
    int n = 0;
    const ui::Widget* w = ui::find_widget(grid);
    for (std::size_t c = 0; c < w->columns.size(); c += 2) n += !w->cells[0][c].read_only;
    return n;
  }
  // The kit's error lines, but the refused edits of greyed widgets.
  std::vector<std::string> kit_errors() {
    // Some tests type into disabled widgets on purpose, and the kit reports such an edit as an
    // error line. Those lines are dropped so that an empty result means no other error came up.
    std::vector<std::string> out;
    for (const std::string& l : headless().transcript())
      if (l.rfind("error: ", 0) == 0 && l.find("user edit of") == std::string::npos) out.push_back(l);
    return out;
  }
  // Every slot 18..60 is its start value but those given.
  static void expect_slots(const std::map<int, float>& changed) {
    // Slots missing from the map are checked too, so a test fails when OK touches a slot it should
    // have left alone. EXPECT rather than ASSERT lets one run report all the wrong slots.
    for (int s = 18; s <= 60; ++s) {
      const auto it = changed.find(s);
      EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, s).Value, it == changed.end() ? start_value(s) : it->second)
          << "slot " << s;
    }
  }
};

// Text of a strain coefficient cell. The other value cells are compared through f14, whose field
// is wider, so the two are not interchangeable in an exact string comparison.
std::string f10(double v) { return ui::format_value(v, "(f10.5)").value(); }
std::string f14(double v) { return ui::format_value(v, "(f14.5)").value(); }

// The second number is a count, not the last index: names("Str", 4, 5) gives Str4 to Str8.
std::vector<std::string> names(const char* stem, int first, int count) {
  std::vector<std::string> out;
  for (int i = first; i < first + count; ++i) out.push_back(stem + std::to_string(i));
  return out;
}

// i + fraction for pairs 1..count into slots first...
std::map<int, float> pair_values(int first_slot, int count, float fraction) {
  // Mirrors the typing loops of the tests: pair_values(21, 5, 0.25f) gives slot 21 the value 1.25,
  // slot 22 the value 2.25, up to slot 25 with 5.25.
  std::map<int, float> m;
  for (int i = 1; i <= count; ++i) m[first_slot + i - 1] = static_cast<float>(i) + fraction;
  return m;
}
// Where both maps hold a slot, the value from b wins.
std::map<int, float> joined(std::map<int, float> a, const std::map<int, float>& b) {
  for (const auto& [k, v] : b) a[k] = v;
  return a;
}
// What the strain test types into Str1 to Str3, keyed by their slots 18 to 20.
const std::map<int, float> kCoefficientEdits = {{18, 1.5f}, {19, 2.5f}, {20, 3.5f}};

// ---------------------------------------------------------------------------
// Strain side: Str 0, 1 and 3 with Strain-Models 0, 9, 11 and 13. The test
// types 1.5, 2.5, 3.5 into Str1..Str3 and i.25 into every editable value
// cell of the strain page shown, then OK.
// ---------------------------------------------------------------------------
struct Strain_Case {
  // Becomes the last part of the test's name, so it must be unique within the suite and hold only
  // letters, digits and underscores.
  const char* name;
  int str, model;
  // The formulation entry is not Str itself: Str 0 opens entry 1, Str 1 entry 2 and Str 3 entry 5.
  // The model entry depends on Str as well: Strain-Model 9 is entry 3 with Str 0 but entry 4 with
  // Str 1.
  int formulation_entry, model_entry, page_shown;
  std::vector<int> pages_on;
  // Caption of the second strain tab, which changes to "General Parameters" in the cases where the
  // grid lists Str1 to Str12.
  const char* page_244_caption;
  std::vector<std::string> additional_captions;  // grid 1398
  std::vector<std::string> quartic_captions;     // grid 1402 when page 269 is shown
  // In the quartic cases the entry is the model plus one: 9 opens entry 10, 11 entry 12 and 13
  // entry 14. It stays 0 where the quartic page is not shown, and is then not compared.
  int class_entry;                               // combo 1392 then
  bool coefficients_from_job;                    // 1385 shows slots 18..20, or three fixed zeros
  bool xi_enabled;
  // Models 9, 11 and 13 share one combo entry under Str 0, so OK cannot derive the number from the
  // entry and must keep the one that was loaded.
  int stored_model;
  std::map<int, float> stored;  // slots that OK changes
};
// GoogleTest calls this to print the parameter, so a failure shows the case name instead of the
// bytes of the struct.
void PrintTo(const Strain_Case& c, std::ostream* os) { *os << c.name; }

class Size_Strain_Strain_Pages : public Size_Strain, public ::testing::WithParamInterface<Strain_Case> {};

// One probe reads the open dialog into locals, then queues the edits and OK itself. The
// comparisons come after the dialog has returned, when its widgets are gone and only the copies
// and the job are left.
TEST_P(Size_Strain_Strain_Pages, OpenShowsTheModelAndOkStoresItsSlots) {
  const Strain_Case& c = GetParam();
  job::Phase(1).Str = c.str;
  job::Microstructure(1).Strain_Model = c.model;
  std::vector<int> pages;
  // -2 tells "never read" apart from the -1 that value() gives for a widget without a value.
  int formulation = 0, model_entry = 0, shown = 0, class_entry = -2;
  std::string caption;
  std::vector<std::string> additional, quartic, coefficients;
  std::vector<bool> coefficient_boxes;
  bool xi = false;
  std::string first_page_cell;
  on_probe([&](int) {
    pages = pages_on();
    formulation = value(kFormulationCombo);
    model_entry = value(kStrainModelCombo);
    shown = value(kStrainTabs);
    caption = ui::find_widget(kStrainTabs)->items[1];
    additional = real_captions(kAdditionalStrainGrid);
    // Columns 1, 3 and 5 hold the three values; 2, 4 and 6 hold their tick boxes.
    for (int col : {1, 3, 5}) coefficients.push_back(cell(kStrainCoefficientGrid, col, 1).text);
    xi = enabled(kLorentzStrainGrid);
    // The quartic page starts at slot 18, the same slots as Str1 to Str3, while the additional
    // page starts at slot 21. The first cell therefore tells which slots a page was filled from.
    if (shown == 3) {
      quartic = real_captions(kStrainHarmonicsGrid);
      class_entry = value(kStrainClassCombo);
      first_page_cell = cell(kStrainHarmonicsGrid, 1, 1).text;
    } else if (shown == 2) {
      first_page_cell = cell(kAdditionalStrainGrid, 1, 1).text;
    }
    // Typed in the quartic cases too, where this grid shows fixed zeros. Those cases expect 1.25
    // in slot 18, so a stored 1.5 would mean that the coefficient grid had written over the
    // quartic page.
    edit(kStrainCoefficientGrid, 1, 1, std::string("1.5"));
    edit(kStrainCoefficientGrid, 1, 3, std::string("2.5"));
    edit(kStrainCoefficientGrid, 1, 5, std::string("3.5"));
    // 0 stands for the first strain page, which has no further grid to type into.
    const int grid = shown == 2 ? kAdditionalStrainGrid : shown == 3 ? kStrainHarmonicsGrid : 0;
    // With Str 3 the additional page is shown but its grid is disabled, so nothing is queued for
    // it and only the three coefficients change. Otherwise pair i goes to column 2i - 1: pair 3
    // puts "3.25" in column 5, which is slot 23 on the additional page.
    if (grid != 0 && enabled(grid))
      for (int i = 1; i <= editable_pairs(grid); ++i)
        edit(grid, 1, 2 * i - 1, std::to_string(i) + ".25");
    // Pressed from inside the handler because the edits above are queued only now. An OK queued
    // next to the probe would run ahead of them and close the dialog first.
    press(1);
  });
  probe();
  Microstructure_Dialog(1, 1);
  EXPECT_EQ(pages, c.pages_on);
  EXPECT_EQ(formulation, c.formulation_entry);
  EXPECT_EQ(model_entry, c.model_entry);
  EXPECT_EQ(shown, c.page_shown);
  EXPECT_EQ(caption, c.page_244_caption);
  EXPECT_EQ(additional, c.additional_captions);
  if (c.page_shown == 3) {
    EXPECT_EQ(quartic, c.quartic_captions);
    EXPECT_EQ(class_entry, c.class_entry);
    EXPECT_EQ(first_page_cell, f14(start_value(18)));
  } else if (c.page_shown == 2) {
    EXPECT_EQ(first_page_cell, f14(start_value(21)));
  }
  // Slots 18 to 20 start as 0.18, 0.19 and 0.20. The quartic cases expect zeros, since those slots
  // then belong to the quartic coefficients.
  const std::vector<std::string> want_coefficients =
      c.coefficients_from_job ? std::vector<std::string>{f10(0.18), f10(0.19), f10(0.20)}
                              : std::vector<std::string>{f10(0.0), f10(0.0), f10(0.0)};
  EXPECT_EQ(coefficients, want_coefficients);
  EXPECT_EQ(xi, c.xi_enabled);
  EXPECT_FALSE(transcript_has("undefined")) << backend_.transcript_text();
  EXPECT_EQ(kit_errors(), std::vector<std::string>{});
  // Str is held by the phase and by its microstructure record. The test sets the phase's alone,
  // and after OK both must agree.
  EXPECT_EQ(job::Phase(1).Str, c.str);
  EXPECT_EQ(job::Microstructure(1).Str, c.str);
  EXPECT_EQ(job::Microstructure(1).Strain_Model, c.stored_model);
  expect_slots(c.stored);
}

// Str4 to Str12, expected in the cases that open on the first or the quartic page, where the
// additional page is off.
const std::vector<std::string> kResourceCaptions = names("Str", 4, 9);
// The grid keeps four pairs for three coefficients, so the last caption is blank and slots 18 to
// 20 are the ones stored.
const std::vector<std::string> kHexagonal = {"S_400", "S_004", "S_112", " "};

// Under Str 0 the models 9, 11 and 13 look alike: five parameters, slots 21 to 25. Str 1 with
// model 0 shows twelve, so its stored values run from 1.25 in slot 21 to 12.25 in slot 32. Str 1
// with 9, 11 or 13 turns to the quartic page, and the typed values land in slots 18 onwards in
// place of Str1 to Str3.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, Size_Strain_Strain_Pages,
    ::testing::Values(
        Strain_Case{"Str0Model0", 0, 0, 1, 1, 1, {}, "Additional Parameters", kResourceCaptions, {}, 0, true, false, 0,
                    kCoefficientEdits},
        Strain_Case{"Str0Model9", 0, 9, 1, 3, 2, {kAdditionalStrainPage}, "Additional Parameters", names("Str", 4, 5),
                    {}, 0, true, true, 9, joined(kCoefficientEdits, pair_values(21, 5, 0.25f))},
        Strain_Case{"Str0Model11KeepsEleven", 0, 11, 1, 3, 2, {kAdditionalStrainPage}, "Additional Parameters",
                    names("Str", 4, 5), {}, 0, true, true, 11, joined(kCoefficientEdits, pair_values(21, 5, 0.25f))},
        Strain_Case{"Str0Model13", 0, 13, 1, 3, 2, {kAdditionalStrainPage}, "Additional Parameters", names("Str", 4, 5),
                    {}, 0, true, true, 13, joined(kCoefficientEdits, pair_values(21, 5, 0.25f))},
        Strain_Case{"Str1Model0", 1, 0, 2, 3, 2, {kAdditionalStrainPage}, "General Parameters", names("Str", 1, 12), {},
                    0, true, true, 0, joined(kCoefficientEdits, pair_values(21, 12, 0.25f))},
        Strain_Case{"Str1Model9", 1, 9, 2, 4, 3, {kStrainHarmonicsPage}, "Additional Parameters", kResourceCaptions,
                    kHexagonal, 10, false, true, 9, pair_values(18, 3, 0.25f)},
        Strain_Case{"Str1Model11", 1, 11, 2, 4, 3, {kStrainHarmonicsPage}, "Additional Parameters", kResourceCaptions,
                    kHexagonal, 12, false, true, 11, pair_values(18, 3, 0.25f)},
        Strain_Case{"Str1Model13", 1, 13, 2, 4, 3, {kStrainHarmonicsPage}, "Additional Parameters", kResourceCaptions,
                    {"S_400", "S_220", " ", " "}, 14, false, true, 13, pair_values(18, 2, 0.25f)},
        // Str 3: page 244 shows the general parameters but stays disabled
        // (the edits are refused); Str1..Str3 are stored.
        Strain_Case{"Str3Model0", 3, 0, 5, 3, 2, {kGeneralSizePage}, "General Parameters", names("Str", 1, 12), {}, 0,
                    true, true, 0, kCoefficientEdits},
        Strain_Case{"Str3Model9", 3, 9, 5, 3, 2, {kGeneralSizePage}, "General Parameters", names("Str", 1, 12), {}, 0,
                    true, true, 9, kCoefficientEdits},
        Strain_Case{"Str3Model11", 3, 11, 5, 3, 2, {kGeneralSizePage}, "General Parameters", names("Str", 1, 12), {},
                    0, true, true, 11, kCoefficientEdits},
        Strain_Case{"Str3Model13", 3, 13, 5, 3, 2, {kGeneralSizePage}, "General Parameters", names("Str", 1, 12), {},
                    0, true, true, 13, kCoefficientEdits}),
    [](const ::testing::TestParamInfo<Strain_Case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Size side: Str 0, 1 and 3 with Size-Models 0, 17 and 22. The test types
// i.5 into the harmonics cells and, where page 286 is on, i.75 into the
// generalised ones, then OK (Strain-Model 0 throughout).
// ---------------------------------------------------------------------------
struct Size_Case {
  const char* name;
  int str, model;
  // Size-Model 0 opens entry 1, 1 (platelets) entry 2, -2 (two rules) entry 3, and the harmonics
  // models 17 and 22 entry 4. Page 1 is the platelet page, 2 the rules and 3 the harmonics; model
  // 0 also opens on page 1.
  int model_entry, page_shown;
  // Size pages only; the test filters the strain pages out before comparing.
  std::vector<int> pages_on;
  std::vector<std::string> harmonics_captions;
  // Compared, like the captions, only when the harmonics page is shown. Model 17 opens class entry
  // 4 and model 22 entry 1, so the order of the classes is not that of the model numbers.
  int class_entry;
  bool platelet_enabled;
  int stored_model;
  std::map<int, float> stored;  // slots 51.. that OK changes
};
void PrintTo(const Size_Case& c, std::ostream* os) { *os << c.name; }

class Size_Strain_Size_Pages : public Size_Strain, public ::testing::WithParamInterface<Size_Case> {};

// Same scheme as the strain test: a single probe reads the widgets, queues the edits for the pages
// that are on and presses OK.
TEST_P(Size_Strain_Size_Pages, OpenShowsTheModelAndOkStoresItsSlots) {
  const Size_Case& c = GetParam();
  job::Phase(1).Str = c.str;
  job::Microstructure(1).Size_Model = c.model;
  std::vector<int> pages;
  int model_entry = 0, shown = 0, class_entry = -2;
  std::vector<std::string> harmonics;
  // Starts as true so that the cases expecting a disabled grid fail if the probe never ran.
  bool platelet = true;
  std::string general_cell;
  on_probe([&](int) {
    pages = pages_on();
    model_entry = value(kSizeModelCombo);
    shown = value(kSizeTabs);
    platelet = enabled(kPlateletGrid);
    // Column 11 is the value of the sixth pair, slot 56. It holds text only with Str 3; otherwise
    // the grid is left empty.
    general_cell = cell(kGeneralSizeGrid, 11, 1).text;
    if (shown == 3) {
      harmonics = real_captions(kSizeHarmonicsGrid);
      class_entry = value(kSizeClassCombo);
      for (int i = 1; i <= editable_pairs(kSizeHarmonicsGrid); ++i)
        edit(kSizeHarmonicsGrid, 1, 2 * i - 1, std::to_string(i) + ".5");
    }
    // With Str 3 and a harmonics model both grids are typed into and both stand for slots from 51
    // on. The expected 1.75 in slot 51, not 1.5, shows which of the two is stored last.
    if (enabled(kGeneralSizeGrid))
      for (int i = 1; i <= 6; ++i) edit(kGeneralSizeGrid, 1, 2 * i - 1, std::to_string(i) + ".75");
    press(1);
  });
  probe();
  Microstructure_Dialog(1, 1);
  // With Str 1 and Strain-Model 0 a strain page is enabled as well, and it has no place in the
  // expected lists of this suite.
  std::vector<int> size_pages;
  for (int p : pages)
    if (p == kPlateletPage || p == kSizeRulesPage || p == kSizeHarmonicsPage || p == kGeneralSizePage)
      size_pages.push_back(p);
  EXPECT_EQ(size_pages, c.pages_on);
  EXPECT_EQ(model_entry, c.model_entry);
  EXPECT_EQ(shown, c.page_shown);
  EXPECT_EQ(platelet, c.platelet_enabled);
  EXPECT_EQ(general_cell, c.str == 3 ? f14(start_value(56)) : "");
  if (c.page_shown == 3) {
    EXPECT_EQ(harmonics, c.harmonics_captions);
    EXPECT_EQ(class_entry, c.class_entry);
  }
  EXPECT_FALSE(transcript_has("undefined")) << backend_.transcript_text();
  EXPECT_EQ(kit_errors(), std::vector<std::string>{});
  EXPECT_EQ(job::Microstructure(1).Size_Model, c.stored_model);
  // The strain side stores Str1..Str3 as shown (Str 0 and 3) or the general
  // parameters as shown (Str 1): unchanged values.
  expect_slots(c.stored);
}

// The number of captions gives the slots used: five for the cubic model, 51 to 55, and six for the
// triclinic one, 51 to 56.
const std::vector<std::string> kCubic = {"K00", "K41", "K61", "K62", "K81"};
const std::vector<std::string> kTriclinic = {"Y00", "Y20", "Y21+", "Y21-", "Y22+", "Y22-"};

// The harmonics models run under Str 0, 1 and 3 to show that the formulation leaves the size side
// alone, except that Str 3 adds the generalised page and its six values. The platelet and rules
// cases type nothing, so their slots must come back as they started.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, Size_Strain_Size_Pages,
    ::testing::Values(
        Size_Case{"Str0Model0", 0, 0, 1, 1, {}, {}, 0, false, 0, {}},
        Size_Case{"Str0Model17", 0, 17, 4, 3, {kSizeHarmonicsPage}, kCubic, 4, false, 17, pair_values(51, 5, 0.5f)},
        Size_Case{"Str0Model22", 0, 22, 4, 3, {kSizeHarmonicsPage}, kTriclinic, 1, false, 22, pair_values(51, 6, 0.5f)},
        Size_Case{"Str0Platelet", 0, 1, 2, 1, {kPlateletPage}, {}, 0, true, 1, {}},
        Size_Case{"Str0TwoRules", 0, -2, 3, 2, {kSizeRulesPage}, {}, 0, false, -2, {}},
        Size_Case{"Str1Model0", 1, 0, 1, 1, {}, {}, 0, false, 0, {}},
        Size_Case{"Str1Model17", 1, 17, 4, 3, {kSizeHarmonicsPage}, kCubic, 4, false, 17, pair_values(51, 5, 0.5f)},
        Size_Case{"Str1Model22", 1, 22, 4, 3, {kSizeHarmonicsPage}, kTriclinic, 1, false, 22, pair_values(51, 6, 0.5f)},
        // Str 3: the generalised values are written after the model's.
        Size_Case{"Str3Model0", 3, 0, 1, 1, {kGeneralSizePage}, {}, 0, false, 0, pair_values(51, 6, 0.75f)},
        Size_Case{"Str3Model17", 3, 17, 4, 3, {kSizeHarmonicsPage, kGeneralSizePage}, kCubic, 4, false, 17,
                  pair_values(51, 6, 0.75f)},
        Size_Case{"Str3Model22", 3, 22, 4, 3, {kSizeHarmonicsPage, kGeneralSizePage}, kTriclinic, 1, false, 22,
                  pair_values(51, 6, 0.75f)}),
    [](const ::testing::TestParamInfo<Size_Case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Single behaviours
// ---------------------------------------------------------------------------
TEST_F(Size_Strain, TitleCarriesTheTagsInFortyEightCharacters) {
  // Read from a probe, because the caption is taken from the dialog while it is open.
  std::string title;
  on_probe([&](int) { title = ui::modeless_dialog(kMicrostructureDialog)->caption(); });
  probe();
  press(2);
  Microstructure_Dialog(1, 1);
  // The blank at the end belongs to the title: up to the pattern number the text has 47
  // characters.
  EXPECT_EQ(title, "Size / Strain Information: Phase  1   Pattern 1 ");
  EXPECT_EQ(title.size(), 48u);
}

// A ticked box keeps a code that already refines; a cleared one fixes it,
// a newly ticked one refines with code 1.
TEST_F(Size_Strain, TickedCoefficientBoxesKeepTheirCodes) {
  // Slots 18 and 19 open ticked because their codes are not 0, slot 20 opens cleared. The first
  // box is left alone, the second is cleared (column 4) and the third is ticked (column 6), which
  // covers the three outcomes.
  job::Phase_Slot(1, 1, 18).Code = 41.5f;
  job::Phase_Slot(1, 1, 19).Code = -21.0f;
  edit(kStrainCoefficientGrid, 1, 4, false);
  edit(kStrainCoefficientGrid, 1, 6, true);
  press(1);
  Microstructure_Dialog(1, 1);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 18).Code, 41.5f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 19).Code, 0.0f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 20).Code, 1.0f);
  // The value must survive an OK that changes only codes.
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 18).Value, 0.18f);
}

TEST_F(Size_Strain, LowProfileDisablesTheMixingCoefficientAndOkLeavesIt) {
  job::Phase_Pattern(1, 1).Npr = 5;
  // Strain-Model 9 would enable the mixing coefficient with profile 7, so the profile is the one
  // reason left for the grid being disabled.
  job::Microstructure(1).Strain_Model = 9;
  bool xi = true;
  on_probe([&](int) { xi = enabled(kLorentzStrainGrid); });
  probe();
  edit(kLorentzStrainGrid, 1, 1, std::string("4.5"));  // refused: disabled
  press(1);
  Microstructure_Dialog(1, 1);
  EXPECT_FALSE(xi);
  // Slot 33 holds the mixing coefficient and must keep its 0.33.
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 33).Value, start_value(33));
  EXPECT_TRUE(transcript_has("disabled"));
}

TEST_F(Size_Strain, MixingCoefficientIsStoredWithItsBox) {
  // With Strain-Model 0 and Str 0 the mixing grid is disabled and the edits below would be
  // refused.
  job::Microstructure(1).Strain_Model = 9;
  edit(kLorentzStrainGrid, 1, 1, std::string("0.625"));
  edit(kLorentzStrainGrid, 1, 2, true);
  press(1);
  Microstructure_Dialog(1, 1);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 33).Value, 0.625f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 33).Code, 1.0f);
}

// Each group of cells with a cell cleared: its message, the dialog stays
// open (Cancel then closes it), and the kit's undefined value is never
// stored.
struct Undefined_Case {
  const char* name;
  int str, strain_model, size_model;
  // The column stands before the row here, while edit() takes the row first; the test swaps them
  // in its call.
  int grid, column, row;
  const char* message;
  int slot;  // the slot the cleared cell stands for (0: none)
};
void PrintTo(const Undefined_Case& c, std::ostream* os) { *os << c.name; }

class Size_Strain_Undefined : public Size_Strain, public ::testing::WithParamInterface<Undefined_Case> {};

TEST_P(Size_Strain_Undefined, ClearedCellGivesItsMessageAndStaysOpen) {
  const Undefined_Case& c = GetParam();
  job::Phase(1).Str = c.str;
  job::Microstructure(1).Strain_Model = c.strain_model;
  job::Microstructure(1).Size_Model = c.size_model;
  // Both directions and three complete rules are filled in beforehand, so that the cleared cell is
  // the one gap and the message can be traced to it.
  job::Microstructure(1).Strain_Direction.V = {1.0f, 0.0f, 0.0f};
  job::Microstructure(1).Size_Direction.V = {0.0f, 0.0f, 1.0f};
  for (int r = 1; r <= 3; ++r) job::Microstructure(1).Size_Condition_List[static_cast<std::size_t>(r - 1)].Values = {1, 0, 0, 2, 1};
  edit(c.grid, c.row, c.column, std::string(""));
  // The OK is refused and leaves the dialog open, so a Cancel follows it in the queue to end the
  // run.
  press(1);
  press(2);
  Microstructure_Dialog(1, 1);
  EXPECT_TRUE(transcript_has(c.message)) << backend_.transcript_text();
  // The set-up puts no negative number into the slots or directions, so anything at or below -1
  // must have been written by the dialog.
  for (int s = 18; s <= 60; ++s) EXPECT_GT(job::Phase_Slot(1, 1, s).Value, -1.0f) << s;
  if (c.slot != 0) {
    EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, c.slot).Value, start_value(c.slot));
  }
  for (float v : job::Microstructure(1).Strain_Direction.V) EXPECT_GT(v, -1.0f);
  for (float v : job::Microstructure(1).Size_Direction.V) EXPECT_GT(v, -1.0f);
}

// A value in column c of a pair grid stands for the grid's first slot plus (c - 1) / 2: column 23
// of the general parameters is 21 + 11 = 32, and column 9 of the harmonics is 51 + 4 = 55. In the
// rules grid the row decides, so row 2 is slot 52. Clearing that row leaves one complete rule
// ahead of the gap, which is too few.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, Size_Strain_Undefined,
    ::testing::Values(
        Undefined_Case{"Coefficients", 0, 0, 0, kStrainCoefficientGrid, 3, 1, "Undefine Values parameters", 19},
        Undefined_Case{"Mixing", 0, 9, 0, kLorentzStrainGrid, 1, 1, "Lorentzian Strain mixing is undefined", 33},
        Undefined_Case{"AxialVector", 0, 7, 0, kAxialVectorGrid, 2, 1, "Axial vector is undefined", 0},
        Undefined_Case{"Additional", 0, 9, 0, kAdditionalStrainGrid, 5, 1, "Additional Strain Parameters are undefined",
                       23},
        Undefined_Case{"General", 1, 0, 0, kAdditionalStrainGrid, 23, 1, "Additional Strain Parameters are undefined",
                       32},
        Undefined_Case{"Quartic", 1, 13, 0, kStrainHarmonicsGrid, 3, 1, "Broadening model was not completly fill", 19},
        Undefined_Case{"Platelet", 0, 0, 1, kPlateletGrid, 3, 1, "Platelets vector is undefined", 0},
        Undefined_Case{"Harmonics", 0, 0, 17, kSizeHarmonicsGrid, 9, 1, "Broadening Spherical Model are undefined", 55},
        Undefined_Case{"Generalised", 2, 0, 0, kGeneralSizeGrid, 1, 1, "Generalized Size Parameters undefined", 51},
        Undefined_Case{"RulesSecondRow", 0, 0, -3, kSizeRulesGrid, 6, 2, "Incorrect number of rules", 52}),
    [](const ::testing::TestParamInfo<Undefined_Case>& i) { return std::string(i.param.name); });

TEST_F(Size_Strain, RuleNumbersShowRoundedAndUnchangedOnesKeepTheirValue) {
  // A negative Size-Model carries the number of rules, here three.
  job::Microstructure(1).Size_Model = -3;
  auto& rules = job::Microstructure(1).Size_Condition_List;
  // 1.6 is shown as 2 and -1.5 as -2, halves going away from zero. OK must not write these rounded
  // numbers back over the stored ones.
  rules[0].Values = {1.6f, -1.5f, 0.0f, 2.0f, 1.0f};
  rules[1].Values = {0.0f, 0.0f, 1.0f, 2.0f, 0.0f};
  rules[2].Values = {1.0f, 1.0f, 0.0f, 3.0f, 0.0f};
  // Three different signs, to show that an OK leaves them in place and in order.
  rules[1].Signs = {1, 2, 3};
  std::vector<std::string> first_row;
  on_probe([&](int) {
    for (int c = 1; c <= 5; ++c) first_row.push_back(cell(kSizeRulesGrid, c, 1).text);
  });
  probe();
  // In the rules grid columns 1 to 5 are the numbers of the rule, 6 is its value and 7 the tick
  // box. Row 3 stands for slot 53.
  edit(kSizeRulesGrid, 3, 4, std::string("4"));
  edit(kSizeRulesGrid, 3, 6, std::string("0.875"));
  edit(kSizeRulesGrid, 3, 7, true);
  press(1);
  Microstructure_Dialog(1, 1);
  ASSERT_EQ(first_row.size(), 5u);
  // stoi skips leading blanks, so the check does not depend on the width of the cell.
  EXPECT_EQ(std::stoi(first_row[0]), 2);
  EXPECT_EQ(std::stoi(first_row[1]), -2);
  EXPECT_EQ(job::Microstructure(1).Size_Model, -3);
  // Exact comparison of floats is intended: a number nobody edited must come back unchanged, not
  // merely close.
  EXPECT_EQ(rules[0].Values, (std::array<float, 5>{1.6f, -1.5f, 0.0f, 2.0f, 1.0f}));
  EXPECT_EQ(rules[2].Values, (std::array<float, 5>{1.0f, 1.0f, 0.0f, 4.0f, 0.0f}));
  EXPECT_EQ(rules[1].Signs, (std::array<int, 3>{1, 2, 3}));
  expect_slots({{53, 0.875f}});
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 53).Code, 1.0f);
}

TEST_F(Size_Strain, RulesCountUpToTheFirstIncompleteRow) {
  job::Microstructure(1).Size_Model = 0;
  // Entry 3 is the rules page; the stored model 0 has no rules, so all rows start empty.
  edit(kSizeModelCombo, 0, 0, 3);
  for (int r = 1; r <= 3; ++r) {
    // Column 4 gets 2, the column with the row's own number gets 1 and the rest 0: row 1 reads 1 0
    // 0 2 0 and row 3 reads 0 0 1 2 0.
    for (int c = 1; c <= 5; ++c) edit(kSizeRulesGrid, r, c, std::to_string(c == 4 ? 2 : (c == r ? 1 : 0)));
    edit(kSizeRulesGrid, r, 6, std::to_string(r) + ".125");
  }
  edit(kSizeRulesGrid, 5, 1, std::string("1"));  // row 4 is empty: row 5 is not read
  press(1);
  Microstructure_Dialog(1, 1);
  // The model is counted from the rows, three complete ones giving -3.
  EXPECT_EQ(job::Microstructure(1).Size_Model, -3);
  expect_slots({{51, 1.125f}, {52, 2.125f}, {53, 3.125f}});
  EXPECT_EQ(job::Microstructure(1).Size_Condition_List[2].Values, (std::array<float, 5>{0.0f, 0.0f, 1.0f, 2.0f, 0.0f}));
  EXPECT_FALSE(transcript_has("Incorrect number of rules"));
}

TEST_F(Size_Strain, OneCompleteRuleIsRefusedAndTheModelStays) {
  // A stored harmonics model shows that a refused OK does not leave a half-changed Size-Model
  // behind.
  job::Microstructure(1).Size_Model = 17;
  // Two rules are the fewest the dialog takes; the single complete row below gives the message.
  edit(kSizeModelCombo, 0, 0, 3);
  for (int c = 1; c <= 5; ++c) edit(kSizeRulesGrid, 1, c, std::string("1"));
  edit(kSizeRulesGrid, 1, 6, std::string("0.5"));
  press(1);
  press(2);
  Microstructure_Dialog(1, 1);
  EXPECT_TRUE(transcript_has("Incorrect number of rules"));
  EXPECT_EQ(job::Microstructure(1).Size_Model, 17);
}

// Str -1 with four rules: page 286 shows slots 51..56, page 265 the rules
// over 51..54. The rules keep their slots; the generalised values go to 55
// and 56 only.
TEST_F(Size_Strain, QuadraticFormKeepsTheRuleSlots) {
  job::Phase(1).Str = -1;
  job::Microstructure(1).Strain_Model = 13;
  job::Microstructure(1).Size_Model = -4;
  for (int r = 1; r <= 4; ++r)
    job::Microstructure(1).Size_Condition_List[static_cast<std::size_t>(r - 1)].Values = {1, 0, 0, 2, 1};
  std::vector<int> pages;
  std::string general_first, rule_first;
  int shown = 0;
  on_probe([&](int) {
    pages = pages_on();
    shown = value(kSizeTabs);
    // The first value of the generalised page and the value of the first rule stand for the same
    // slot 51, so both must show 0.51.
    general_first = cell(kGeneralSizeGrid, 1, 1).text;
    rule_first = cell(kSizeRulesGrid, 6, 1).text;
  });
  probe();
  // Both grids are typed into. Slots 51 to 54 take 1.5 to 4.5 from the rules, the generalised 1.75
  // to 4.75 are dropped, and slots 55 and 56 take 5.75 and 6.75.
  for (int r = 1; r <= 4; ++r) edit(kSizeRulesGrid, r, 6, std::to_string(r) + ".5");
  for (int i = 1; i <= 6; ++i) edit(kGeneralSizeGrid, 1, 2 * i - 1, std::to_string(i) + ".75");
  press(1);
  Microstructure_Dialog(1, 1);
  EXPECT_EQ(pages, (std::vector<int>{kStrainHarmonicsPage, kSizeRulesPage, kGeneralSizePage}));
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(general_first, f14(0.51));
  EXPECT_EQ(rule_first, f14(0.51));
  EXPECT_EQ(job::Phase(1).Str, -1);
  EXPECT_EQ(job::Microstructure(1).Size_Model, -4);
  expect_slots({{51, 1.5f}, {52, 2.5f}, {53, 3.5f}, {54, 4.5f}, {55, 5.75f}, {56, 6.75f}});
}

// The same with a harmonics model kept by the blank class: its five slots
// stay, the generalised value goes to slot 56 alone.
TEST_F(Size_Strain, QuadraticFormKeepsTheSlotsOfAKeptHarmonicsModel) {
  job::Phase(1).Str = -1;
  job::Microstructure(1).Strain_Model = 13;
  job::Microstructure(1).Size_Model = 20;
  // Entry 12 is the blank class, which keeps the stored model. Model 20 occupies slots 51 to 55,
  // so five of the six generalised values below have nowhere to go.
  edit(kSizeClassCombo, 0, 0, 12);
  for (int i = 1; i <= 6; ++i) edit(kGeneralSizeGrid, 1, 2 * i - 1, std::to_string(i) + ".75");
  press(1);
  Microstructure_Dialog(1, 1);
  EXPECT_EQ(job::Microstructure(1).Size_Model, 20);
  expect_slots({{56, 6.75f}});
}

TEST_F(Size_Strain, FormulationEntriesSwitchTheGeneralisedPage) {
  std::vector<bool> on;
  // Page and grid must both be enabled, since the page state and the widget state are kept
  // separately.
  on_probe([&](int) { on.push_back(Microstructure_Page_Enabled(kGeneralSizePage) && enabled(kGeneralSizeGrid)); });
  probe();
  // Entry 3 is Str 2 and entry 1 is Str 0. The last change goes back to entry 3, so the typed
  // values are stored and Str ends as 2.
  edit(kFormulationCombo, 0, 0, 3);
  probe();
  edit(kFormulationCombo, 0, 0, 1);
  probe();
  edit(kFormulationCombo, 0, 0, 3);
  for (int i = 1; i <= 6; ++i) edit(kGeneralSizeGrid, 1, 2 * i - 1, std::to_string(i) + ".75");
  press(1);
  Microstructure_Dialog(1, 1);
  EXPECT_EQ(on, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(job::Phase(1).Str, 2);
  expect_slots(joined(pair_values(51, 6, 0.75f), {}));
}

TEST_F(Size_Strain, StrainModelEntriesSwitchPagesAndFields) {
  job::Microstructure(1).Strain_Direction.V = {0.0f, 0.0f, 0.0f};
  struct Seen {
    std::vector<int> pages;
    int shown;
    bool axial;
  };
  std::vector<Seen> seen;
  std::vector<std::string> quartic;
  // The captions are overwritten at each probe, so the last one counts, after the class mmm has
  // been chosen.
  on_probe([&](int) {
    seen.push_back({pages_on(), value(kStrainTabs), enabled(kAxialVectorGrid)});
    quartic = real_captions(kStrainHarmonicsGrid);
  });
  probe();
  // Entry 2 is the axial vector model, stored as Strain-Model 7; entry 4 is the quartic form.
  edit(kStrainModelCombo, 0, 0, 2);
  probe();
  edit(kStrainModelCombo, 0, 0, 4);
  edit(kStrainClassCombo, 0, 0, 4);  // mmm
  probe();
  // Coming back from the quartic page checks that the axial grid is enabled again and that OK
  // stores the model last chosen, not the one in between.
  edit(kStrainModelCombo, 0, 0, 2);
  for (int c = 1; c <= 3; ++c) edit(kAxialVectorGrid, 1, c, std::to_string(c) + ".0");
  press(1);
  Microstructure_Dialog(1, 1);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].pages, std::vector<int>{});
  EXPECT_EQ(seen[0].shown, 1);
  EXPECT_FALSE(seen[0].axial);
  EXPECT_EQ(seen[1].pages, std::vector<int>{kAxialVectorPage});
  EXPECT_TRUE(seen[1].axial);
  EXPECT_EQ(seen[2].pages, std::vector<int>{kStrainHarmonicsPage});
  EXPECT_EQ(seen[2].shown, 3);
  EXPECT_EQ(quartic, (std::vector<std::string>{"S_400", "S_040", "S_004", "S_220", "S_202", "S_022"}));
  EXPECT_EQ(job::Microstructure(1).Strain_Model, 7);
  EXPECT_EQ(job::Microstructure(1).Strain_Direction.V, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
}

TEST_F(Size_Strain, GeneralPageOfStrThreeIsEnabledByItsEntry) {
  job::Phase(1).Str = 3;
  std::vector<bool> grid_on;
  on_probe([&](int) { grid_on.push_back(enabled(kAdditionalStrainGrid)); });
  probe();
  // The combo already shows entry 3 on opening. Choosing it again still raises its event, and that
  // event enables the grid.
  edit(kStrainModelCombo, 0, 0, 3);
  probe();
  // Column 23 is the twelfth value, slot 21 + 11 = 32.
  edit(kAdditionalStrainGrid, 1, 23, std::string("7.5"));
  press(1);
  Microstructure_Dialog(1, 1);
  EXPECT_EQ(grid_on, (std::vector<bool>{false, true}));
  EXPECT_EQ(job::Microstructure(1).Strain_Model, 0);
  expect_slots({{32, 7.5f}});
}

// Size-Model 17 stands for both cubic classes: the combo shows "m3" and OK
// stores 17 again; choosing another class stores its model.
TEST_F(Size_Strain, CubicHarmonicsShowAsMThreeAndClassChangesTheModel) {
  job::Microstructure(1).Size_Model = 17;
  std::string shown;
  std::vector<std::string> after;
  // Probe 0 comes before the class is changed and probe 1 after it, so each reads its own state.
  on_probe([&](int n) {
    if (n == 0) shown = ui::WListSelectedText(kSizeClassCombo).value_or("");
    if (n == 1) after = real_captions(kSizeHarmonicsGrid);
  });
  probe();
  edit(kSizeClassCombo, 0, 0, 11);  // 4/mmm
  probe();
  // 4/mmm has eight coefficients, which fill slots 51 to 58 with 1.5 to 8.5.
  for (int i = 1; i <= 8; ++i) edit(kSizeHarmonicsGrid, 1, 2 * i - 1, std::to_string(i) + ".5");
  press(1);
  Microstructure_Dialog(1, 1);
  EXPECT_EQ(shown, "m3");
  EXPECT_EQ(after, (std::vector<std::string>{"Y00", "Y20", "Y40", "Y44+", "Y44-", "Y60", "Y64+", "Y64-"}));
  EXPECT_EQ(job::Microstructure(1).Size_Model, 21);
  expect_slots(pair_values(51, 8, 0.5f));
}

TEST_F(Size_Strain, BlankClassKeepsTheStoredModelAndItsSlots) {
  job::Microstructure(1).Size_Model = 18;
  // The blank class leaves no model to store coefficients for, so the 9.5 typed next must not
  // reach slot 51.
  edit(kSizeClassCombo, 0, 0, 12);
  edit(kSizeHarmonicsGrid, 1, 1, std::string("9.5"));
  press(1);
  Microstructure_Dialog(1, 1);
  EXPECT_EQ(job::Microstructure(1).Size_Model, 18);
  expect_slots({});
}

struct Platelet_Case {
  const char* name;
  // Size-Model before the dialog and after OK. The needle, -1, shares the platelet page but must
  // not turn into 1.
  int stored, expected;
};
void PrintTo(const Platelet_Case& c, std::ostream* os) { *os << c.name; }
class Size_Strain_Platelets : public Size_Strain, public ::testing::WithParamInterface<Platelet_Case> {};

TEST_P(Size_Strain_Platelets, VectorIsShownAndStored) {
  const Platelet_Case& c = GetParam();
  job::Microstructure(1).Size_Model = c.stored;
  job::Microstructure(1).Size_Direction.V = {0.0f, 0.0f, 1.0f};
  std::string third;
  on_probe([&](int) { third = cell(kPlateletGrid, 3, 1).text; });
  probe();
  // Without a stored model the vector cells open empty, so the page has to be chosen and all three
  // cells given. The other cases change only the first cell and keep 0 and 1 from the job.
  if (c.stored == 0) edit(kSizeModelCombo, 0, 0, 2);
  edit(kPlateletGrid, 1, 1, std::string("0.5"));
  if (c.stored == 0) {
    edit(kPlateletGrid, 1, 2, std::string("0"));
    edit(kPlateletGrid, 1, 3, std::string("1"));
  }
  press(1);
  Microstructure_Dialog(1, 1);
  EXPECT_EQ(third, c.stored == 0 ? "" : f14(1.0));
  EXPECT_EQ(job::Microstructure(1).Size_Model, c.expected);
  EXPECT_EQ(job::Microstructure(1).Size_Direction.V, (std::array<float, 3>{0.5f, 0.0f, 1.0f}));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, Size_Strain_Platelets,
                         ::testing::Values(Platelet_Case{"Platelet", 1, 1}, Platelet_Case{"NeedleStaysNeedle", -1, -1},
                                           Platelet_Case{"ChosenFromNone", 0, 1}),
                         [](const ::testing::TestParamInfo<Platelet_Case>& i) { return std::string(i.param.name); });

TEST_F(Size_Strain, RefineAllAndFixAllOnTheHarmonicsPage) {
  // Model 15 has nine coefficients, slots 51 to 59. Slot 52 starts with a code of its own, so Fix
  // All has one to clear.
  job::Microstructure(1).Size_Model = 15;
  job::Phase_Slot(1, 1, 52).Code = 31.0f;
  std::vector<std::vector<bool>> boxes;
  std::vector<std::string> colours;
  on_probe([&](int) {
    std::vector<bool> b;
    // Column 2i is the box of pair i.
    for (int i = 1; i <= 9; ++i) b.push_back(cell(kSizeHarmonicsGrid, 2 * i, 1).checked);
    boxes.push_back(b);
    colours.push_back(std::to_string(cell(kSizeHarmonicsGrid, 1, 1).foreground));
  });
  // Refine All and Fix All act on the tab shown, so the size tab has to come to the front first.
  edit(kMicrostructureTabs, 0, 0, 2);
  press(1342);
  probe();
  press(1343);
  probe();
  press(1);
  Microstructure_Dialog(1, 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], std::vector<bool>(9, true));
  EXPECT_EQ(boxes[1], std::vector<bool>(9, false));
  // The colour of the value cell follows its box, so it must change together with the ticks.
  EXPECT_EQ(colours[0], std::to_string(Kit_Colour_To_Rgb(kColourRefined)));
  EXPECT_EQ(colours[1], std::to_string(Kit_Colour_To_Rgb(kColourFixed)));
  for (int s = 51; s <= 59; ++s) EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, s).Code, 0.0f) << s;
  expect_slots({});
}

TEST_F(Size_Strain, RefineAllOnTheStrainTabKeepsTheSharedCode) {
  job::Microstructure(1).Strain_Model = 9;
  job::Phase_Slot(1, 1, 21).Code = 51.0f;
  // No tab is chosen first: the dialog opens on the strain tab.
  press(1342);
  press(1);
  Microstructure_Dialog(1, 1);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 21).Code, 51.0f);
  // Strain-Model 9 uses Str1 to Str3 (18 to 20), five additional parameters (21 to 25) and the
  // mixing coefficient (33). Slot 26 lies just past that group and must stay fixed.
  for (int s : {18, 19, 20, 22, 23, 24, 25, 33}) EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, s).Code, 1.0f) << s;
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 26).Code, 0.0f);
  expect_slots({});
}

TEST_F(Size_Strain, BoxClickKeepsEveryDigitOfTheValue) {
  job::Microstructure(1).Strain_Model = 9;
  // The cell shows five decimals, 0.12346. Reading the value back from its text on a box click
  // would lose the last digit.
  job::Phase_Slot(1, 1, 21).Value = 0.123456f;
  edit(kAdditionalStrainGrid, 1, 2, true);
  press(1);
  Microstructure_Dialog(1, 1);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 21).Value, 0.123456f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 21).Code, 1.0f);
}

TEST_F(Size_Strain, CancelWritesNothingAndHelpOpensItsPage) {
  job::Microstructure(1).Strain_Model = 9;
  edit(kFormulationCombo, 0, 0, 2);
  edit(kAdditionalStrainGrid, 1, 1, std::string("9.5"));
  // Help leaves the dialog open; the Cancel queued after it does the closing.
  press(kHelpButton);
  press(2);
  Microstructure_Dialog(1, 1);
  EXPECT_EQ(job::Phase(1).Str, 0);
  EXPECT_EQ(job::Microstructure(1).Strain_Model, 9);
  expect_slots({});
  EXPECT_TRUE(transcript_has("dialog_refphapatmicrostruct.htm")) << backend_.transcript_text();
  // Closing must take the widgets away and reset the page states, or the next dialog would start
  // with those of this one.
  EXPECT_EQ(ui::find_widget(kAdditionalStrainGrid), nullptr);
  EXPECT_EQ(ui::find_widget(kFormulationCombo), nullptr);
  EXPECT_FALSE(Microstructure_Page_Enabled(kStrainPage));
}

TEST_F(Size_Strain, RegisteredForTheMicroStructureButton) {
  // Checked with ASSERT because indexing a map-like table below with a missing number would not
  // give a callable entry.
  ASSERT_EQ(Page_Dialogs().count(1346), 1u);
  // Queued before the call, which returns only once the dialog has been closed.
  press(2);
  Page_Dialogs()[1346](1, 1);
  EXPECT_EQ(Last_Opened_Dialog(), kMicrostructureDialog);
}

TEST_F(Size_Strain, ResourceNumbersAreTheirOwn) {
  // A multiset keeps duplicates, so a count of exactly 1 proves that a number is present and that
  // no second resource in the three tables uses it.
  std::multiset<int> ids;
  for (const ui::DialogResource& r : Editor_Resources().dialogs) ids.insert(r.id);
  for (const ui::DialogResource& r : Dialog_Resources()) ids.insert(r.id);
  for (const ui::DialogResource& r : Parameter_Dialog_Resources()) ids.insert(r.id);
  for (int id : {kMicrostructureDialog, kStrainPage, kSizePage, kAxialVectorPage, kAdditionalStrainPage,
                 kStrainHarmonicsPage, kPlateletPage, kSizeRulesPage, kSizeHarmonicsPage, kGeneralSizePage})
    EXPECT_EQ(ids.count(id), 1u) << id;
}

// The whole session of a quartic-strain, rules-size phase: the opening
// fill, a class change, a box click, Refine All and OK, against a golden
// transcript checked by hand (EDITOR_DIALOGS_WRITE_GOLDEN rewrites it).
TEST_F(Size_Strain, SessionMatchesItsGoldenTranscript) {
  // The job is chosen to pass through many branches in one session: quartic strain, two rules, a
  // number that needs rounding, and codes that are free, shared and fixed.
  job::Phase(1).Str = 1;
  job::Microstructure(1).Strain_Model = 13;
  job::Microstructure(1).Size_Model = -2;
  job::Microstructure(1).Size_Condition_List[0].Values = {1.6f, 0.0f, 0.0f, 2.0f, 0.0f};
  job::Microstructure(1).Size_Condition_List[1].Values = {0.0f, 0.0f, 1.0f, 2.0f, 1.0f};
  job::Phase_Slot(1, 1, 18).Code = 21.0f;
  job::Phase_Slot(1, 1, 52).Code = 31.0f;
  job::Phase_Slot(1, 1, 1).Code = 31.0f;  // number 3 shared: red
  edit(kStrainClassCombo, 0, 0, 4);        // mmm: four more cells to give
  // Strain-Model 13 fills two pairs, and mmm needs six. Columns 5, 7, 9 and 11 are pairs 3 to 6,
  // slots 20 to 23; column 12 is the box of slot 23.
  for (int c : {5, 7, 9, 11}) edit(kStrainHarmonicsGrid, 1, c, std::to_string(c) + ".5");
  edit(kStrainHarmonicsGrid, 1, 12, true);
  press(1342);
  press(1);
  Microstructure_Dialog(1, 1);
  const std::string got = backend_.transcript_text();
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/size_strain_session.golden";
  // When the variable is set the file is written just before it is read, so the comparison below
  // then passes whatever the session gave. A real check needs the variable unset.
  if (std::getenv("EDITOR_DIALOGS_WRITE_GOLDEN") != nullptr) std::ofstream(golden) << got;
  std::ifstream in(golden);
  // The extra parentheses round the first argument keep this from being parsed as a function
  // declaration. A golden file that cannot be opened gives an empty string and fails the
  // comparison.
  const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, want);
  // Choosing class entry 4 changes the stored model from 13 to 3, again the entry less one.
  EXPECT_EQ(job::Microstructure(1).Strain_Model, 3);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 18).Code, 21.0f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 23).Code, 1.0f);
}

}  // namespace
}  // namespace editor::dialogs::test
// ---------------------------------------------------------------------------
// A save read back by the reader
// ---------------------------------------------------------------------------
namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

// Phase 1 of the fixture: Str 0, Strain-Model 11 (five additional strain
// parameters), Size-Model -3 (three rules), profile 7 with XI; Str1 coded
// 41.5, Str3 21, rule 2 coded 31 and the second additional parameter 51.
class Size_Strain_Save : public editor::test::Editor_Test {
 protected:
  // The files have to be in the working directory before load() runs, and copy_file fails if its
  // target already exists, so each test needs a fresh directory. The dialogs are reset before they
  // are registered, so that the reset does not undo it.
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Editor_Dialogs();
    Register_Parameter_Dialogs();
    std::filesystem::copy_file(editor::test::fixture_path("size_strain_phase.vmf"), "ss.vmf");
    std::filesystem::copy_file(editor::test::example_path("xray_hexagonal/xray_hexagonal.dat"), "xray_hexagonal.dat");
    open_editor();
    load("ss");
  }
  void TearDown() override {
    Reset_Editor_Dialogs();
    Editor_Test::TearDown();
  }
  void edit(int widget, int row, int column, ui::FieldValue v) { backend_.push_edit({widget, row, column, std::move(v)}); }
  void press(int button) { backend_.push_event(ui::Message::push_button(kMicrostructureDialog, button)); }
  // What the dialog edits besides the refinable items.
  static std::string models() {
    // Gives Str, both models and the signs and numbers of three rules as one string, so a
    // comparison after reloading covers them together. to_string prints six decimals, which is the
    // precision of that comparison.
    const job::Phase_Microstructure& ms = job::Microstructure(1);
    std::string out = std::to_string(job::Phase(1).Str) + " " + std::to_string(ms.Strain_Model) + " " +
                      std::to_string(ms.Size_Model);
    for (int r = 0; r < 3; ++r) {
      const job::Size_Condition& c = ms.Size_Condition_List[static_cast<std::size_t>(r)];
      for (int x : c.Signs) out += " " + std::to_string(x);
      for (float v : c.Values) out += " " + std::to_string(v);
    }
    return out;
  }
};

TEST_F(Size_Strain_Save, EditedPhaseComesBackFromTheFile) {
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  ASSERT_EQ(job::Microstructure(1).Strain_Model, 11);
  ASSERT_FLOAT_EQ(job::Phase_Slot(1, 1, 18).Code, 41.5f);
  // Column 3 is Str2, slot 19; column 6 is the box of Str3, slot 20; column 3 of the additional
  // grid is slot 22. Row 2 of the rules grid stands for slot 52.
  edit(kStrainCoefficientGrid, 1, 3, std::string("0.045"));
  edit(kStrainCoefficientGrid, 1, 6, false);
  edit(kAdditionalStrainGrid, 1, 3, std::string("0.5"));
  edit(kLorentzStrainGrid, 1, 1, std::string("0.125"));
  edit(kMicrostructureTabs, 0, 0, 2);
  edit(kSizeRulesGrid, 2, 5, std::string("3"));
  edit(kSizeRulesGrid, 2, 6, std::string("0.75"));
  press(1);
  Microstructure_Dialog(1, 1);
  EXPECT_FALSE(backend_.transcript_text().find("Error Message") != std::string::npos) << backend_.transcript_text();
  // The mends: the code of a ticked box and the model number stay.
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 18).Code, 41.5f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 20).Code, 0.0f);
  EXPECT_EQ(job::Microstructure(1).Strain_Model, 11);
  // Numbers shown rounded in the rules grid must still hold their fractions after OK, in the first
  // rule and in the last.
  EXPECT_FLOAT_EQ(job::Microstructure(1).Size_Condition_List[0].Values[0], 1.6f);
  EXPECT_FLOAT_EQ(job::Microstructure(1).Size_Condition_List[2].Values[4], -1.5f);
  // Taken after the dialog and before the save, so the later comparison tests writing and reading
  // alone, apart from what the dialog did.
  const auto items = editor::test::job_items();
  const std::string edited = models();
  std::string text;
  ASSERT_TRUE(Write_Job_File("saved.vmf", text)) << text;
  load("saved");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  EXPECT_EQ(editor::test::job_items(), items);
  EXPECT_EQ(models(), edited);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 19).Value, 0.045f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 22).Value, 0.5f);
  // A new value for slots 22 and 52 must not disturb their codes.
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 22).Code, 51.0f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 33).Value, 0.125f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 52).Value, 0.75f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(1, 1, 52).Code, 31.0f);
  EXPECT_FLOAT_EQ(job::Microstructure(1).Size_Condition_List[1].Values[4], 3.0f);
  EXPECT_EQ(job::Microstructure(1).Size_Condition_List[1].Signs, (std::array<int, 3>{1, 2, 3}));
}

TEST_F(Size_Strain_Save, OkWithoutEditsKeepsTheFileByteForByte) {
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  std::string text;
  // Both files come from the same writer, so any difference in layout from the fixture cancels out
  // and a changed byte is down to the dialog.
  ASSERT_TRUE(Write_Job_File("before.vmf", text)) << text;
  press(1);
  Microstructure_Dialog(1, 1);
  ASSERT_TRUE(Write_Job_File("after.vmf", text)) << text;
  EXPECT_EQ(editor::test::read_file("after.vmf"), editor::test::read_file("before.vmf"));
}

TEST_F(Size_Strain_Save, CancelLeavesTheSavedFileByteForByte) {
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  std::string text;
  ASSERT_TRUE(Write_Job_File("before.vmf", text)) << text;
  // Changes formulation, both models, a class, a value and the codes, so that Cancel is tested
  // against each kind of edit the dialog takes.
  edit(kFormulationCombo, 0, 0, 4);
  edit(kStrainModelCombo, 0, 0, 1);
  edit(kStrainCoefficientGrid, 1, 1, std::string("2.5"));
  edit(kSizeModelCombo, 0, 0, 4);
  edit(kSizeClassCombo, 0, 0, 2);
  press(1342);
  press(2);
  Microstructure_Dialog(1, 1);
  ASSERT_TRUE(Write_Job_File("after.vmf", text)) << text;
  EXPECT_EQ(editor::test::read_file("after.vmf"), editor::test::read_file("before.vmf"));
}

}  // namespace
}  // namespace editor::dialogs::test

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

// Models the combos have no entry for open on entry 1 ("None"); OK without
// a change of that combo keeps them, choosing "None" clears them.
struct Kept_Case {
  // Also the test's name suffix, with the same limits as in the other case structs.
  const char* name;
  int str, strain_model, size_model;
  // Whether entry 1 is picked by hand. The combos already show it, so the dialog has to tell a
  // choice made by the user from the entry it opened with.
  bool choose_none;
  int stored_strain, stored_size;
};
void PrintTo(const Kept_Case& c, std::ostream* os) { *os << c.name; }

class Size_Strain_Kept_Models : public Size_Strain, public ::testing::WithParamInterface<Kept_Case> {};

// The same opening display must lead to two results: models kept when the combos were not touched,
// and 0 when "None" was chosen.
TEST_P(Size_Strain_Kept_Models, OkKeepsAModelWithoutAnEntry) {
  const Kept_Case& c = GetParam();
  job::Phase(1).Str = c.str;
  job::Microstructure(1).Strain_Model = c.strain_model;
  job::Microstructure(1).Size_Model = c.size_model;
  if (c.choose_none) {
    edit(kStrainModelCombo, 0, 0, 1);
    edit(kSizeModelCombo, 0, 0, 1);
  }
  press(1);
  Microstructure_Dialog(1, 1);
  EXPECT_FALSE(transcript_has("Error Message")) << backend_.transcript_text();
  EXPECT_EQ(job::Phase(1).Str, c.str);
  EXPECT_EQ(job::Microstructure(1).Strain_Model, c.stored_strain);
  EXPECT_EQ(job::Microstructure(1).Size_Model, c.stored_size);
  // Keeping or clearing a model must leave the slot values alone in both cases.
  expect_slots({});
}

// Five cases keep their model under Str 0, 2 and 4, on the strain or on the size side. The last
// repeats models 3 and 30 with "None" chosen, and both become 0.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, Size_Strain_Kept_Models,
    ::testing::Values(Kept_Case{"SpecialStrainThree", 0, 3, 0, false, 3, 0},
                      Kept_Case{"SpecialStrainEight", 0, 8, 0, false, 8, 0},
                      Kept_Case{"GeneralSizeWithStrainModel", 2, 9, 0, false, 9, 0},
                      Kept_Case{"HarmonicStrain", 4, 5, 0, false, 5, 0},
                      Kept_Case{"QuadraticSizeModel", 0, 0, 30, false, 0, 30},
                      Kept_Case{"NoneChosenClearsThem", 0, 3, 30, true, 0, 0}),
    [](const ::testing::TestParamInfo<Kept_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace editor::dialogs::test
