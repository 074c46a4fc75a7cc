// The size and strain of a phase in a pattern (dialog 198): the formulation
// Str, the strain page 210 with its model pages 169 (axial vector), 244
// (additional or general strain parameters) and 269 (quartic form), and the
// size page 134 with its pages 205 (platelet vector), 265 (rules on the
// indices), 280 (spherical harmonics) and 286 (generalised size).
//
// The pages hold the widgets only: they stand in the tab controls' pages.
// A page that is switched off greys every widget on it; a widget keeps its
// own state besides, so switching the page on again gives back what the
// widget had. Each cell the fill writes remembers the value it showed: at
// OK a cell that still shows it gives the job's value with all its digits.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/dialogs_internal.h"
#include "editor/dialogs/parameters/parameter_dialogs.h"
#include "editor/dialogs/parameters/parameters_internal.h"
#include "editor/editor.h"
#include "foundations/messages.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_data.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace msg = tavelox::messages;
using parameters::Cell_Real;
using parameters::Cell_Value;

namespace {

constexpr std::string_view kCoefficientFormat = "(f10.5)";  // Str1..Str3
// The format matters beyond the display: cell_value compares a cell with its remembered value
// under this format, so fill, repaint and read have to agree on it.
constexpr std::string_view kValueFormat = "(f14.5)";        // every other value cell
constexpr std::string_view kAxialFormat = "(f8.4)";
constexpr int kRules = job::kMaxSizeConditions;

// These nine pages are the ones whose widgets are switched by apply_states. A widget with another
// owner, such as the formulation combo on the dialog itself, is left alone.
constexpr std::array<int, 9> kPages = {kStrainPage,           kSizePage,    kAxialVectorPage,
                                       kAdditionalStrainPage, kStrainHarmonicsPage, kPlateletPage,
                                       kSizeRulesPage,        kSizeHarmonicsPage,   kGeneralSizePage};
// Str of the entries of 1413.
constexpr std::array<int, 5> kFormulationStr = {0, 1, 2, -1, 3};
// Size-Model of the class entries 1..11 of 1393.
constexpr std::array<int, 11> kSizeClassModel = {22, 15, 16, 17, 17, 18, 19, 19, 20, 21, 21};

// The enabled state of the pages of 198 and the own state of their widgets.
struct Page_States {
  bool open = false;
  std::map<int, bool> pages;
  std::map<int, bool> fields;
  // The value a fill put into a cell: (grid, column, row) -> value.
  std::map<std::array<int, 3>, float> filled;
};
// The instance is a function-local static, created at first use, so that the free helpers and
// Microstructure_Page_Enabled see the same data.
Page_States& states() {
  static Page_States s;
  return s;
}

bool own_state(int id) {
  // A widget without an entry counts as enabled. Only the few widgets that are greyed for their
  // own reason, apart from their page, need one.
  const auto it = states().fields.find(id);
  return it == states().fields.end() || it->second;
}

// Gives every widget on a page of 198 the state its page and its own state
// give together.
void apply_states() {
  // The changes are collected first and applied after the walk, so the widget map is not altered
  // while it is being iterated. Widgets that already have the right state are skipped.
  std::vector<std::pair<int, bool>> changes;
  for (const auto& [id, w] : ui::widgets()) {
    const auto page = states().pages.find(w.owner);
    if (page == states().pages.end()) continue;
    // Both states must be on. An axial vector grid that was greyed on its own stays grey when its
    // page comes on, until set_field turns it on as well.
    const bool on = page->second && own_state(id);
    if (w.enabled != on) changes.emplace_back(id, on);
  }
  for (const auto& [id, on] : changes) ui::WFieldEnable(id, on);
}

// Records the page's state and passes it to the widgets at once. The own states stay as they were,
// which is why a page can be switched off and on again without losing them.
void set_page(int page, bool on) {
  states().pages[page] = on;
  apply_states();
}

// Records a widget's own state. Setting it to true does not show the widget enabled while its page
// is off.
void set_field(int id, bool on) {
  states().fields[id] = on;
  apply_states();
}

int widget_columns(int grid) {
  const ui::Widget* w = ui::find_widget(grid);
  return w == nullptr ? 0 : static_cast<int>(w->columns.size());
}

bool read_only(int grid, int column, int row) {
  const ui::Widget* w = ui::find_widget(grid);
  // A missing grid or a position outside it counts as read-only. The repaint can therefore ask for
  // any cell and simply skips those that are not there.
  if (w == nullptr || row < 1 || row > w->rows() || column < 1 || column > static_cast<int>(w->columns.size()))
    return true;
  return w->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)].read_only;
}

// Caption i, counted from 1, gets its value in column 2i - 1 and its box in column 2i. The fills,
// read_pairs and the repaint all depend on this layout.
std::vector<ui::GridColumn> value_pairs(const std::vector<std::string>& captions, std::string_view format) {
  std::vector<ui::GridColumn> c;
  for (const std::string& caption : captions) {
    c.push_back(Grid_Column(ui::CellKind::Real, caption, std::string(format)));
    c.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  return c;
}

// Counts from first, not from 1: ("Str", 4, 9) gives Str4 to Str12.
std::vector<std::string> numbered(const char* stem, int first, int count) {
  std::vector<std::string> out;
  for (int i = first; i < first + count; ++i) out.push_back(stem + std::to_string(i));
  return out;
}

// Gives grid 1398 pairs value/box pairs captioned "Str" first, "Str"
// first + 1, ... when it has another column count (its cells start empty).
void additional_pairs(int pairs, int first) {
  // Only the column count is compared. The grid starts with 9 pairs, which is neither 5 nor 12, so
  // the first fill that needs it makes it again with the right captions: (12, 1) gives Str1 to
  // Str12 and (5, 4) gives Str4 to Str8.
  if (widget_columns(kAdditionalStrainGrid) == 2 * pairs) return;
  if (ui::find_widget(kAdditionalStrainGrid) != nullptr) ui::remove_widget(kAdditionalStrainGrid);
  ui::WGridCreate(kAdditionalStrainPage, kAdditionalStrainGrid, value_pairs(numbered("Str", first, pairs), kValueFormat),
                  1, 1);
  ui::WGridLabelRow(kAdditionalStrainGrid, 1, "Coefficents");
  // The grid has just been created, so it must be given the state of its page again.
  apply_states();
}

// A value cell with its box, remembered as filled with value.
void put_code(int grid, int column, int row, const job::Parameter_Slot& s, std::string_view format) {
  Put_Code_Cell(grid, column, row, s.Value, Refinement_Code_State(s.Code), format);
  // Remembers the full value beside the rounded text. Without this entry cell_value would read the
  // shown number, and pressing OK would cut every untouched coefficient to the decimals of its
  // format.
  states().filled[{grid, column, row}] = s.Value;
}

// The counterpart of put_code for vector components, which have no refinement box but need the
// same protection of their digits.
void put_plain(int grid, int column, int row, float value, std::string_view format) {
  ui::WGridPutCellReal(grid, column, row, value, format);
  states().filled[{grid, column, row}] = value;
}

// The value of a cell at OK: the filled value while the cell still shows
// it, otherwise the cell's number; nothing for a cell without one.
std::optional<float> cell_value(int grid, int column, int row, std::string_view format) {
  // With f14.5 a stored 0.1234567 shows as 0.12346. While that text stands, the stored number
  // comes back; once the user types 0.2, the result is 0.2. A cell that no fill wrote has nothing
  // to compare with and gives its number directly.
  const auto it = states().filled.find({grid, column, row});
  if (it != states().filled.end()) return Cell_Value(grid, column, row, it->second, format);
  return Cell_Real(grid, column, row);
}

// The format a grid of 198 is filled with (and shown again with).
std::string_view grid_format(int grid) {
  if (grid == kStrainCoefficientGrid) return kCoefficientFormat;
  if (grid == kAxialVectorGrid) return kAxialFormat;
  return kValueFormat;
}

int strain_class_model(int entry) {
  // Combo entries count from 1. No selection (0) and the blank entry after the last class both
  // give 0, which stands for no model.
  const auto& t = Strain_Harmonics_Models();
  return entry >= 1 && entry <= static_cast<int>(t.size()) ? t[static_cast<std::size_t>(entry - 1)].Model : 0;
}

int size_class_model(int entry) {
  return entry >= 1 && entry <= static_cast<int>(kSizeClassModel.size())
             ? kSizeClassModel[static_cast<std::size_t>(entry - 1)]
             : 0;
}

// Gives a pointer into the table that was passed in, or null when the number is not there. Callers
// use null both for the blank class and for stored numbers that are no harmonics model.
const Harmonics_Model* model_of(const std::vector<Harmonics_Model>& t, int model) {
  for (const Harmonics_Model& m : t)
    if (m.Model == model) return &m;
  return nullptr;
}

// Combos and tabs are both read this way. Zero means that nothing is selected, and since entries
// start at 1 it matches no case in the switches below.
int entry_of(int id) { return ui::WGetValue(id).value_or(0); }

// The caption of page 244: the general strain parameters of Str 1 (or -1)
// without a Laue-class model and of Str 3, otherwise the additional ones.
const char* additional_caption(int str, int strain_model) {
  // The same test decides in Fill_Strain_Tabs whether twelve general or five additional parameters
  // are shown, so the caption and the content have to follow the same rule.
  const int a = std::abs(str);
  return (a == 1 && strain_model == 0) || a == 3 ? "General Parameters" : "Additional Parameters";
}

// The widgets of 198 and its pages (the values come from the fills).
void make_widgets(int str, int strain_model) {
  // The order of the combo entries and of the tab pages below is fixed, because the fills and the
  // handlers select and test them by number. Strain model entries 3 and 4, for example, go with
  // tabs 2 and 3, since entry 1 has no page of its own.
  ui::WGridCreate(kStrainPage, kStrainCoefficientGrid, value_pairs({"Str1", "Str2", "Str3"}, kCoefficientFormat), 1, 1);
  ui::WGridLabelRow(kStrainCoefficientGrid, 1, "Coefficients");
  ui::WGridCreate(kStrainPage, kLorentzStrainGrid, value_pairs({"XI"}, kValueFormat), 1, 1);
  ui::WGridLabelRow(kLorentzStrainGrid, 1, "Coefficient");
  ui::WListCreate(kStrainPage, kStrainModelCombo, ui::WidgetKind::Combo,
                  {"None", "Axial Vector", "Additional Strain Parameters", "Broadening Model (Quartic form)"});
  ui::WTabsCreate(kStrainPage, kStrainTabs, {kAxialVectorPage, kAdditionalStrainPage, kStrainHarmonicsPage},
                  {"Axial Vector", additional_caption(str, strain_model), "Broadening model (Quartic form)"});
  ui::WGridCreate(kAxialVectorPage, kAxialVectorGrid,
                  {Grid_Column(ui::CellKind::Real, "Ax1", std::string(kAxialFormat)),
                   Grid_Column(ui::CellKind::Real, "Ax2", std::string(kAxialFormat)),
                   Grid_Column(ui::CellKind::Real, "Ax3", std::string(kAxialFormat))},
                  1, 1);
  ui::WGridLabelRow(kAxialVectorGrid, 1, "Coefficients");
  ui::WGridCreate(kAdditionalStrainPage, kAdditionalStrainGrid, value_pairs(numbered("Str", 4, 9), kValueFormat), 1, 1);
  ui::WGridLabelRow(kAdditionalStrainGrid, 1, "Coefficents");
  std::vector<std::string> strain_classes;
  for (const Harmonics_Model& m : Strain_Harmonics_Models()) strain_classes.push_back(m.Class);
  // The blank entry follows the last class. Choosing it gives model 0, which makes OK leave the
  // stored quartic model alone.
  strain_classes.emplace_back(" ");
  ui::WListCreate(kStrainHarmonicsPage, kStrainClassCombo, ui::WidgetKind::Combo, strain_classes);
  // The grid gets the columns of the first model so that it exists from the start. The class combo
  // is then set to entry 0, so no class counts as chosen yet.
  Strain_Grid_Columns(Strain_Harmonics_Models().front().Model);
  ui::WListSelect(kStrainClassCombo, 0);

  ui::WListCreate(kSizePage, kSizeModelCombo, ui::WidgetKind::Combo,
                  {"None", "Platelets Vector Size", "Rules for Broadening on reflections",
                   "Anisotropic Lorentzian size broadening (Spherical Harmonic)"});
  ui::WTabsCreate(kSizePage, kSizeTabs, {kPlateletPage, kSizeRulesPage, kSizeHarmonicsPage, kGeneralSizePage},
                  {"Platelets Vector", "Broadening rules on reflections", "Broadening Size (SH)",
                   "Generalized Size Parameters"});
  ui::WGridCreate(kPlateletPage, kPlateletGrid,
                  {Grid_Column(ui::CellKind::Real, "V1", std::string(kValueFormat)),
                   Grid_Column(ui::CellKind::Real, "V2", std::string(kValueFormat)),
                   Grid_Column(ui::CellKind::Real, "V3", std::string(kValueFormat))},
                  1, 1);
  ui::WGridLabelRow(kPlateletGrid, 1, "Coefficients");
  // Columns 1 to 5 take the indices, column 6 the size and column 7 its box. All rows are created
  // at once, and the stored model number tells how many of them are filled.
  std::vector<ui::GridColumn> rule_columns;
  for (const char* n : {"n1", "n2", "n3", "n4", "n5"}) rule_columns.push_back(Grid_Column(ui::CellKind::Integer, n));
  rule_columns.push_back(Grid_Column(ui::CellKind::Real, "Sz", std::string(kValueFormat)));
  rule_columns.push_back(Grid_Column(ui::CellKind::CheckBox));
  ui::WGridCreate(kSizeRulesPage, kSizeRulesGrid, rule_columns, kRules, kRules);
  for (int r = 1; r <= kRules; ++r) ui::WGridLabelRow(kSizeRulesGrid, r, "#" + std::to_string(r));
  ui::WListCreate(kSizeHarmonicsPage, kSizeClassCombo, ui::WidgetKind::Combo,
                  {"-1", "2/m", "-3mH", "m3", "m3m", "mmm", "6/m", "6/mmm", "-3H", "4/m", "4/mmm", " "});
  Size_Harmonics_Grid_Columns(Size_Harmonics_Models().back().Model);
  ui::WListSelect(kSizeClassCombo, 0);
  ui::WGridCreate(kGeneralSizePage, kGeneralSizeGrid, value_pairs(numbered("Sz", 1, 6), kValueFormat), 1, 1);
  ui::WGridLabelRow(kGeneralSizeGrid, 1, "Coefficients");
}

}  // namespace

bool Microstructure_Page_Enabled(int page) {
  // While the dialog is closed the answer is false for every page, and a page that is not tracked
  // is reported as off too.
  if (!states().open) return false;
  const auto it = states().pages.find(page);
  return it != states().pages.end() && it->second;
}

// Shows the strain part of the job for one combination of Str and strain model. It writes to the
// widgets and the page states only. The widgets must exist already, and cells of pages that do not
// apply are not written.
void Fill_Strain_Tabs(int k, int q, int str, int strain_model) {
  auto slot = [&](int s) -> const job::Parameter_Slot& { return job::Phase_Slot(k, q, s); };
  const int m = strain_model;
  const int a = std::abs(str);
  // 1. Str1..Str3, or three fixed zeros where the model does not use them.
  const bool coefficients = str == 0 || str == 3 || (str == 1 && m == 0);
  for (int i = 0; i < 3; ++i) {
    if (coefficients)
      put_code(kStrainCoefficientGrid, 2 * i + 1, 1, slot(job::phase_slot::kStrain1 + i), kCoefficientFormat);
    else
      put_code(kStrainCoefficientGrid, 2 * i + 1, 1, job::Parameter_Slot{0.0f, 0.0f}, kCoefficientFormat);
  }
  // 2. The Lorentzian mixing coefficient, for profiles 7 and above.
  if ((m != 0 || str == 1 || str == 3) && job::Phase_Pattern(k, q).Npr >= 7) {
    put_code(kLorentzStrainGrid, 1, 1, slot(job::phase_slot::kLorentzStrain), kValueFormat);
    set_field(kLorentzStrainGrid, true);
  } else {
    set_field(kLorentzStrainGrid, false);
  }
  // 3. and 4. The model entry and its page.
  for (int p : {kAxialVectorPage, kAdditionalStrainPage, kStrainHarmonicsPage}) set_page(p, false);
  ui::WListSelect(kStrainModelCombo, 1);
  if (a == 0) {
    if (m == 7) {
      ui::WListSelect(kStrainModelCombo, 2);
      set_page(kAxialVectorPage, true);
    } else if (m >= 9) {
      ui::WListSelect(kStrainModelCombo, 3);
      set_page(kAdditionalStrainPage, true);
    }
  } else if (a == 1) {
    if (m == 0) {
      ui::WListSelect(kStrainModelCombo, 3);
      set_page(kAdditionalStrainPage, true);
    } else {
      ui::WListSelect(kStrainModelCombo, 4);
      set_page(kStrainHarmonicsPage, true);
    }
  } else if (a == 3) {
    ui::WListSelect(kStrainModelCombo, 3);
  }
  // 5. One strain page filled and shown.
  if ((a == 1 && m == 0) || a == 3) {
    ui::WTabsSelect(kStrainTabs, 2);
    // Here all twelve parameters beyond the first three are shown. The captions start again at
    // Str1, but pair i belongs to the slot i places after kStrain3.
    additional_pairs(12, 1);
    for (int i = 1; i <= 12; ++i)
      put_code(kAdditionalStrainGrid, 2 * i - 1, 1, slot(job::phase_slot::kStrain3 + i), kValueFormat);
  } else if (a == 1) {
    ui::WTabsSelect(kStrainTabs, 3);
    Strain_Grid_Columns(m);
    // The column change can put a new grid in place, so the page state is applied again before the
    // cells are filled.
    apply_states();
    if (const Harmonics_Model* h = model_of(Strain_Harmonics_Models(), m)) {
      // The number of pairs comes from the model's name list, and pair 1 shows the slot kStrain1.
      // With a model that is not in the table no cell is filled.
      for (int i = 1; i <= static_cast<int>(h->Names.size()); ++i)
        put_code(kStrainHarmonicsGrid, 2 * i - 1, 1, slot(job::phase_slot::kStrain1 - 1 + i), kValueFormat);
    }
  } else if (str == 0 && m == 7) {
    ui::WTabsSelect(kStrainTabs, 1);
    const auto& v = job::Microstructure(k).Strain_Direction.V;
    for (int c = 1; c <= 3; ++c) put_plain(kAxialVectorGrid, c, 1, v[static_cast<std::size_t>(c - 1)], kAxialFormat);
  } else if (str == 0 && m >= 9) {
    ui::WTabsSelect(kStrainTabs, 2);
    // With Str 0 only five parameters are shown, captioned Str4 to Str8. They use the same slots
    // as the first five of the twelve general ones.
    additional_pairs(5, 4);
    for (int i = 1; i <= 5; ++i)
      put_code(kAdditionalStrainGrid, 2 * i - 1, 1, slot(job::phase_slot::kStrain3 + i), kValueFormat);
  } else if (str == 0) {
    ui::WTabsSelect(kStrainTabs, 1);
    // With no model the first tab is shown with its grid greyed. Choosing the axial vector later
    // has to turn this own state on again, since switching on the page alone would not be enough.
    set_field(kAxialVectorGrid, false);
  }
}

// Shows the size part. The ranges of the size model decide the page: 1 and -1 the platelet vector,
// -2 to -9 that many rules, 15 to 22 the spherical harmonics. The generalised page depends on Str
// alone, so it can be on together with one of the others.
void Fill_Size_Tabs(int k, int q, int str, int size_model) {
  auto slot = [&](int s) -> const job::Parameter_Slot& { return job::Phase_Slot(k, q, s); };
  const int z = size_model;
  const bool general = str == -1 || str == 2 || str == 3;
  for (int p : {kPlateletPage, kSizeRulesPage, kSizeHarmonicsPage, kGeneralSizePage}) set_page(p, false);
  ui::WListSelect(kSizeModelCombo, 1);
  if (general) set_page(kGeneralSizePage, true);
  if (z >= -9 && z <= -2) {
    ui::WListSelect(kSizeModelCombo, 3);
    set_page(kSizeRulesPage, true);
  } else if (z == 1 || z == -1) {
    ui::WListSelect(kSizeModelCombo, 2);
    set_page(kPlateletPage, true);
  } else if (z >= 15 && z <= 22) {
    ui::WListSelect(kSizeModelCombo, 4);
    set_page(kSizeHarmonicsPage, true);
  }
  if (general) {
    ui::WTabsSelect(kSizeTabs, 4);
    // The generalised parameters, the rule sizes and the harmonics terms all start at slot kSize1.
    // When two of these pages are on, they show the same stored values, and step 7 of OK settles
    // which page is stored.
    for (int i = 1; i <= 6; ++i)
      put_code(kGeneralSizeGrid, 2 * i - 1, 1, slot(job::phase_slot::kSize1 - 1 + i), kValueFormat);
  }
  if (z >= -9 && z <= -2) {
    ui::WTabsSelect(kSizeTabs, 2);
    const job::Phase_Microstructure& ms = job::Microstructure(k);
    for (int r = 1; r <= -z; ++r) {
      const auto& n = ms.Size_Condition_List[static_cast<std::size_t>(r - 1)].Values;
      // The rule indices are stored as floats but edited as whole numbers, so a stored 1.5 shows
      // as 2. The OK step allows for this rounding before it replaces a stored value.
      for (int c = 1; c <= 5; ++c)
        ui::WGridPutCellInteger(kSizeRulesGrid, c, r, static_cast<int>(std::lround(n[static_cast<std::size_t>(c - 1)])));
      put_code(kSizeRulesGrid, 6, r, slot(job::phase_slot::kSize1 - 1 + r), kValueFormat);
    }
  } else if (z == 1 || z == -1) {
    ui::WTabsSelect(kSizeTabs, 1);
    const auto& v = job::Microstructure(k).Size_Direction.V;
    for (int c = 1; c <= 3; ++c) put_plain(kPlateletGrid, c, 1, v[static_cast<std::size_t>(c - 1)], kValueFormat);
  } else if (z >= 15 && z <= 22) {
    ui::WTabsSelect(kSizeTabs, 3);
    Size_Harmonics_Grid_Columns(z);
    apply_states();
    if (const Harmonics_Model* h = model_of(Size_Harmonics_Models(), z)) {
      for (int i = 1; i <= static_cast<int>(h->Names.size()); ++i)
        put_code(kSizeHarmonicsGrid, 2 * i - 1, 1, slot(job::phase_slot::kSize1 - 1 + i), kValueFormat);
    }
  } else {
    // Without a size model the platelet tab is in front and its grid is greyed by its own state,
    // as for the strain.
    ui::WTabsSelect(kSizeTabs, 1);
    set_field(kPlateletGrid, false);
  }
}

// Edits the size and strain settings of phase k in pattern q. The pages' widgets are made and
// filled from the job, the messages then work on the widgets, and OK reads them back in numbered
// steps whose order matters. The loop ends when the handler returns Close.
void Microstructure_Dialog(int k, int q) {
  detail::Note_Opened(kMicrostructureDialog);
  job::Phase_Control& pc = job::Phase(k);
  job::Phase_Microstructure& ms = job::Microstructure(k);
  auto slot = [&](int s) -> job::Parameter_Slot& { return job::Phase_Slot(k, q, s); };
  // OK writes to Str and to both model numbers, and may do so more than once when a message sends
  // the user back. The values from the opening are kept apart, so that later tests still compare
  // with what the job held then.
  const int open_str = pc.Str;
  const int open_strain = ms.Strain_Model;
  const int open_size = ms.Size_Model;
  // This has to come before any widget is made or filled, because the fills record page states and
  // values here.
  states() = Page_States{};
  states().open = true;
  for (int p : kPages) states().pages[p] = true;

  ui::WListCreate(kMicrostructureDialog, kFormulationCombo, ui::WidgetKind::Combo,
                  {"Strain/Size parameters according to selected models", "General Strain formulation",
                   "General Size formulation", "General Size and Strain formulation (Quadratic form)",
                   "General Size and Strain formulation"});
  ui::WTabsCreate(kMicrostructureDialog, kMicrostructureTabs, {kStrainPage, kSizePage}, {"Strain", "Size"});
  parameters::Show(kMicrostructureDialog, [&](ui::DialogResource& d) {
    d.caption = "Size / Strain Information: " + Phase_Tag(k) + " " + Pattern_Tag(q);
  });
  make_widgets(open_str, open_strain);
  {
    Code_Use_Histogram counts;
    // A Str that is not in the list, such as 4, leaves entry at 0 and the combo without a
    // selection. OK then keeps the stored Str.
    int entry = 0;
    for (std::size_t e = 0; e < kFormulationStr.size(); ++e)
      if (kFormulationStr[e] == open_str) entry = static_cast<int>(e) + 1;
    ui::WListSelect(kFormulationCombo, entry);
    Fill_Strain_Tabs(k, q, open_str, open_strain);
    Fill_Size_Tabs(k, q, open_str, open_size);
  }

  // A model the combos have no entry for (Str 0 with the special strain
  // models 1..6 and 8, Str 2 or 4, a size model such as 30) opens on entry
  // 1; while the user leaves that combo alone (and, for the strain, Str),
  // OK keeps the model.
  const bool keep_strain = entry_of(kStrainModelCombo) == 1 && open_strain != 0;
  const bool keep_size = entry_of(kSizeModelCombo) == 1 && open_size != 0;
  bool strain_chosen = false, size_chosen = false;

  auto repaint = [](int grid, int column, int row, std::string_view state) {
    // Read-only cells and cells without a number keep what they have, so Refine All and Fix All
    // change only cells that can hold a coefficient.
    if (read_only(grid, column, row)) return;
    if (const std::optional<float> v = Cell_Real(grid, column, row))
      Put_Code_Cell(grid, column, row, *v, state, grid_format(grid));
  };
  auto repaint_pairs = [&](int grid, std::string_view state) {
    // Steps over the value columns 1, 3, 5 and so on. Put_Code_Cell gets the new state with each
    // value, so the box columns are not visited.
    for (int c = 1; c <= widget_columns(grid); c += 2) repaint(grid, c, 1, state);
  };

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged) {
      switch (m.current) {
        // Entries 3 to 5 are Str 2, -1 and 3, the formulations that use the generalised size. With
        // a lower entry, or none, the page is off.
        case kFormulationCombo: set_page(kGeneralSizePage, entry_of(kFormulationCombo) >= 3); break;
        case kStrainModelCombo: {
          // Set on any change of this combo, even one that ends on entry 1 again. From then on
          // entry 1 means None, and a stored model without an entry is no longer kept.
          strain_chosen = true;
          const int e = entry_of(kStrainModelCombo);
          if (e < 1 || e > 4) break;
          // At most one page comes on, and with entry 1 none does. An entry outside 1..4 has
          // already left the case and changes nothing.
          set_page(kAxialVectorPage, e == 2);
          set_page(kAdditionalStrainPage, e == 3);
          set_page(kStrainHarmonicsPage, e == 4);
          if (e <= 2) {
            ui::WTabsSelect(kStrainTabs, 1);
            // Entries 1 and 2 share the first tab, so the grid's own state is what separates None
            // from the axial vector.
            set_field(kAxialVectorGrid, e == 2);
          } else if (e == 3) {
            ui::WTabsSelect(kStrainTabs, 2);
            set_field(kAdditionalStrainGrid, true);
          } else {
            ui::WTabsSelect(kStrainTabs, 3);
            set_field(kStrainClassCombo, true);
            set_field(kStrainHarmonicsGrid, true);
            // The grid follows the class that is selected now, which may differ from the model the
            // dialog was opened with. The states are applied again after it, as a new grid would
            // otherwise not follow its page.
            Strain_Grid_Columns(strain_class_model(entry_of(kStrainClassCombo)));
            apply_states();
          }
          break;
        }
        case kStrainClassCombo:
          Strain_Grid_Columns(strain_class_model(entry_of(kStrainClassCombo)));
          apply_states();
          break;
        case kSizeModelCombo: {
          size_chosen = true;
          const int e = entry_of(kSizeModelCombo);
          if (e < 1 || e > 4) break;
          set_page(kPlateletPage, e == 2);
          set_page(kSizeRulesPage, e == 3);
          set_page(kSizeHarmonicsPage, e == 4);
          // The size combo works like the strain combo: None and the platelet vector share tab 1,
          // and the other entries bring up their own tab and enable its widgets.
          if (e <= 2) {
            ui::WTabsSelect(kSizeTabs, 1);
            set_field(kPlateletGrid, e == 2);
          } else if (e == 3) {
            ui::WTabsSelect(kSizeTabs, 2);
            set_field(kSizeRulesGrid, true);
          } else {
            ui::WTabsSelect(kSizeTabs, 3);
            set_field(kSizeClassCombo, true);
            set_field(kSizeHarmonicsGrid, true);
            Size_Harmonics_Grid_Columns(size_class_model(entry_of(kSizeClassCombo)));
            apply_states();
          }
          break;
        }
        case kSizeClassCombo:
          Size_Harmonics_Grid_Columns(size_class_model(entry_of(kSizeClassCombo)));
          apply_states();
          break;
        case kStrainCoefficientGrid:
        case kLorentzStrainGrid:
        case kAdditionalStrainGrid:
        case kStrainHarmonicsGrid:
        case kSizeHarmonicsGrid:
        // These grids are made of value and box pairs, whereas the rules grid below has a single
        // box, in column 7 of each row.
        case kGeneralSizeGrid: Refine_Box_Clicked(m, 2, grid_format(m.current)); break;
        case kSizeRulesGrid: Refine_Box_Clicked(m, 7, kValueFormat); break;
        default: break;
      }
      return detail::Loop_Step::Continue;
    }
    // Only the buttons of this dialog are handled, and any other message passes without effect.
    if (m.type != ui::kMessagePushButton || m.window != kMicrostructureDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kRefineAll:
      case kFixAll: {
        const std::string_view state = m.value == kRefineAll ? kStateRefined : kStateFixed;
        // Refine All and Fix All work on what is in front: first the outer tab, size or strain,
        // then the inner one. The vector pages have no refinement boxes, so nothing is done for
        // them.
        if (entry_of(kMicrostructureTabs) == 2) {
          switch (entry_of(kSizeTabs)) {
            case 2:
              for (int r = 1; r <= kRules; ++r) repaint(kSizeRulesGrid, 6, r, state);
              break;
            case 3: repaint_pairs(kSizeHarmonicsGrid, state); break;
            case 4: repaint_pairs(kGeneralSizeGrid, state); break;
            default: break;
          }
        } else {
          // The three coefficients and XI stand on the strain page beside the inner tabs, so they
          // change whichever inner tab is in front. XI is left out while it is not in use.
          repaint_pairs(kStrainCoefficientGrid, state);
          if (own_state(kLorentzStrainGrid)) repaint(kLorentzStrainGrid, 1, 1, state);
          switch (entry_of(kStrainTabs)) {
            case 2: repaint_pairs(kAdditionalStrainGrid, state); break;
            case 3: repaint_pairs(kStrainHarmonicsGrid, state); break;
            default: break;
          }
        }
        break;
      }
      case kHelpButton: detail::Open_Help_Page("dialog_refphapatmicrostruct.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        Mark_Job_Changed();
        // 1. The formulation (kept when no entry is chosen).
        const int fe = entry_of(kFormulationCombo);
        // Entry 4, for example, stores Str -1. The number is then copied to the microstructure
        // record, so the two stay equal, and the steps below use this new Str and not the opening
        // one.
        if (fe >= 1 && fe <= 5) pc.Str = kFormulationStr[static_cast<std::size_t>(fe - 1)];
        ms.Str = pc.Str;
        const int str = pc.Str;
        // Reads value/box pairs into slots; a cell without a number is not
        // stored. False when one was met.
        auto read_pairs = [&](int grid, int pairs, int first_slot, std::string_view format) {
          bool complete = true;
          for (int i = 1; i <= pairs; ++i) {
            job::Parameter_Slot& s = slot(first_slot + i - 1);
            if (const std::optional<float> v = cell_value(grid, 2 * i - 1, 1, format)) {
              s.Value = *v;
              Read_Refine_Box(grid, 2 * i, 1, s.Code);
            } else {
              complete = false;
            }
          }
          return complete;
        };
        // The same reading for the three components of a direction, which have no codes. A
        // component without a number keeps its stored value.
        auto read_vector = [&](int grid, std::array<float, 3>& v, std::string_view format) {
          bool complete = true;
          for (int c = 1; c <= 3; ++c) {
            if (const std::optional<float> x = cell_value(grid, c, 1, format))
              v[static_cast<std::size_t>(c - 1)] = *x;
            else
              complete = false;
          }
          return complete;
        };
        // 2. Str1..Str3 into working values; a ticked box keeps a code that
        // already refines.
        std::array<float, 3> values{}, codes{};
        bool complete = true;
        for (int i = 0; i < 3; ++i) {
          const job::Parameter_Slot& s = slot(job::phase_slot::kStrain1 + i);
          codes[static_cast<std::size_t>(i)] = s.Code;
          if (const std::optional<float> v = cell_value(kStrainCoefficientGrid, 2 * i + 1, 1, kCoefficientFormat))
            values[static_cast<std::size_t>(i)] = *v;
          else
            complete = false;
          Read_Refine_Box(kStrainCoefficientGrid, 2 * i + 2, 1, codes[static_cast<std::size_t>(i)]);
        }
        // All three cells must hold a number even when the formulation does not use them. The
        // zeros that the fill puts in for such models satisfy this.
        if (!complete) {
          msg::Error_Stop_Message("Undefine Values parameters");
          return detail::Loop_Step::Continue;
        }
        // 3. XI.
        if (own_state(kLorentzStrainGrid) &&
            !read_pairs(kLorentzStrainGrid, 1, job::phase_slot::kLorentzStrain, kValueFormat)) {
          msg::Error_Stop_Message("Lorentzian Strain mixing is undefined");
          return detail::Loop_Step::Continue;
        }
        // 4. The strain model and its page.
        switch (entry_of(kStrainModelCombo)) {
          case 1:
            // A special model survives only if neither the combo nor Str was changed. Opened with
            // Str 0 and model 4, OK keeps 4; with Str changed to 1 the model becomes 0.
            if (!keep_strain || strain_chosen || str != open_str) ms.Strain_Model = 0;
            break;
          case 2:
            ms.Strain_Model = 7;
            if (!read_vector(kAxialVectorGrid, ms.Strain_Direction.V, kAxialFormat)) {
              msg::Error_Stop_Message("Axial vector is undefined");
              return detail::Loop_Step::Continue;
            }
            break;
          case 3: {
            bool ok = true;
            if (str == 0) {
              // The additional-parameter models 9, 10, 11, ... keep their number.
              ms.Strain_Model = open_str == 0 && open_strain >= 9 ? open_strain : 9;
              ok = read_pairs(kAdditionalStrainGrid, 5, job::phase_slot::kStrain4, kValueFormat);
            } else {
              // Str 3 keeps its model: with it the model only says whether
              // the mixing coefficient XI is in use.
              if (str != 3) ms.Strain_Model = 0;
              ok = read_pairs(kAdditionalStrainGrid, 12, job::phase_slot::kStrain4, kValueFormat);
            }
            if (!ok) {
              msg::Error_Stop_Message("Additional Strain Parameters are undefined");
              return detail::Loop_Step::Continue;
            }
            break;
          }
          case 4: {
            // The blank class keeps the stored model and reads nothing.
            const Harmonics_Model* h = model_of(Strain_Harmonics_Models(), strain_class_model(entry_of(kStrainClassCombo)));
            if (h == nullptr) break;
            ms.Strain_Model = h->Model;
            // The quartic terms start at kStrain1 and so replace Str1..Str3 in the slots. Step 5
            // must not run for them, and its condition on the strain model sees to that for Str 1.
            if (!read_pairs(kStrainHarmonicsGrid, static_cast<int>(h->Names.size()), job::phase_slot::kStrain1,
                            kValueFormat)) {
              msg::Error_Stop_Message("Broadening model was not completly fill");
              return detail::Loop_Step::Continue;
            }
            break;
          }
          default: break;
        }
        // 5. Str1..Str3 where the formulation uses them.
        if (str == 0 || str == 3 || (str == 1 && ms.Strain_Model == 0)) {
          for (int i = 0; i < 3; ++i)
            slot(job::phase_slot::kStrain1 + i) = {values[static_cast<std::size_t>(i)], codes[static_cast<std::size_t>(i)]};
        }
        // 6. The size model and its page; taken: the slots 51.. it wrote.
        int taken = 0;
        switch (entry_of(kSizeModelCombo)) {
          case 1:
            if (!keep_size || size_chosen) ms.Size_Model = 0;
            break;
          case 2:
            // A needle model stays one; any other becomes the platelet model.
            ms.Size_Model = open_size == -1 ? -1 : 1;
            if (!read_vector(kPlateletGrid, ms.Size_Direction.V, kValueFormat)) {
              msg::Error_Stop_Message("Platelets vector is undefined");
              return detail::Loop_Step::Continue;
            }
            break;
          case 3: {
            int count = 0;
            // Row r goes to condition r and to the size slot r, so the rules are always stored
            // from the first one without gaps. A filled row after an incomplete one is not
            // reached.
            for (int r = 1; r <= kRules; ++r) {
              const std::optional<std::array<int, 5>> n = parameters::Rule_Indices(kSizeRulesGrid, r);
              const std::optional<float> v = n ? cell_value(kSizeRulesGrid, 6, r, kValueFormat) : std::nullopt;
              // The first incomplete row ends the rules; it is not stored.
              if (!v) break;
              auto& stored = ms.Size_Condition_List[static_cast<std::size_t>(r - 1)].Values;
              // A whole number that still shows the rounding of the stored
              // one keeps the stored value.
              const bool filled = states().filled.count({kSizeRulesGrid, 6, r}) != 0;
              for (std::size_t c = 0; c < 5; ++c)
                if (!filled || std::lround(stored[c]) != (*n)[c]) stored[c] = static_cast<float>((*n)[c]);
              job::Parameter_Slot& s = slot(job::phase_slot::kSize1 - 1 + r);
              s.Value = *v;
              Read_Refine_Box(kSizeRulesGrid, 7, r, s.Code);
              count = r;
            }
            // A single rule would be stored as -1, which is the needle form of the size vector, so
            // at least two are needed.
            if (count < 2) {
              msg::Error_Stop_Message("Incorrect number of rules");
              return detail::Loop_Step::Continue;
            }
            ms.Size_Model = -count;
            taken = count;
            break;
          }
          case 4: {
            const Harmonics_Model* h = model_of(Size_Harmonics_Models(), size_class_model(entry_of(kSizeClassCombo)));
            if (h == nullptr) {
              // The blank class: the stored model stays with its slots.
              if (const Harmonics_Model* kept = model_of(Size_Harmonics_Models(), ms.Size_Model))
                taken = static_cast<int>(kept->Names.size());
              break;
            }
            ms.Size_Model = h->Model;
            const int n = static_cast<int>(h->Names.size());
            if (!read_pairs(kSizeHarmonicsGrid, n, job::phase_slot::kSize1, kValueFormat)) {
              msg::Error_Stop_Message("Broadening Spherical Model are undefined");
              return detail::Loop_Step::Continue;
            }
            taken = n;
            break;
          }
          default: break;
        }
        // 7. The generalised size parameters; with Str -1 the size model in
        // force keeps the slots it took.
        if (str == -1 || str == 2 || str == 3) {
          // With Str -1 and four slots taken, from is 5 and only Sz5 and Sz6 are stored. With six
          // or more taken, from is 7 and the loop does not run. With Str 2 or 3 all six are read,
          // and they replace what the size page wrote to these slots in step 6.
          const int from = str == -1 ? std::min(taken, 6) + 1 : 1;
          bool ok = true;
          for (int i = from; i <= 6; ++i) {
            job::Parameter_Slot& s = slot(job::phase_slot::kSize1 - 1 + i);
            if (const std::optional<float> v = cell_value(kGeneralSizeGrid, 2 * i - 1, 1, kValueFormat)) {
              s.Value = *v;
              Read_Refine_Box(kGeneralSizeGrid, 2 * i, 1, s.Code);
            } else {
              ok = false;
            }
          }
          if (!ok) {
            msg::Error_Stop_Message("Generalized Size Parameters undefined");
            return detail::Loop_Step::Continue;
          }
        }
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kMicrostructureDialog, handle);
  // The widgets are removed page by page, the inner pages before the strain and size pages that
  // hold their tab controls.
  for (int p : {kAxialVectorPage, kAdditionalStrainPage, kStrainHarmonicsPage, kPlateletPage, kSizeRulesPage,
                kSizeHarmonicsPage, kGeneralSizePage, kStrainPage, kSizePage})
    ui::remove_widgets_of(p);
  // Clears the open flag, so Microstructure_Page_Enabled answers false from here on, and drops the
  // remembered cell values.
  states() = Page_States{};
  detail::Close_Dialog(kMicrostructureDialog);
}

}  // namespace editor::dialogs
