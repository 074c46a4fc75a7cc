// The hkl-dependent shifts of a phase in a pattern (dialog 199) with its
// pages: the axis vector 130, the rules on the indices 207 and the
// Laue-class coefficients 261, whose widgets stand in the tab control's
// pages.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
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

// The Shf cells, the rule and term cells, and the axis cells each have their own format. The OK
// step hands the same format to Cell_Value together with the stored value, so a fill and its read
// have to name the same constant.
constexpr std::string_view kShiftFormat = "(f10.5)";
constexpr std::string_view kTermFormat = "(f12.5)";
constexpr std::string_view kAxisFormat = "(f8.4)";

// Captions of the second-order terms for one row of the term table. Their order is part of the
// data layout, because the dialog ties the i-th name to slot 63 + i. Reordering a row would attach
// stored coefficients to other terms. The index must be 0 to 7 and is not checked.
const std::vector<std::string>& second_order(int entry) {
  static const std::array<std::vector<std::string>, 8> t = {{
      {"D2_200", "D2_020", "D2_002", "D2_011", "D2_101", "D2_110"},
      {"D2_200", "D2_020", "D2_002", "D2_101"},
      {"D2_200", "D2_020", "D2_002", "D2_110"},
      {"D2_200", "D2_020", "D2_002"},
      {"D2_200", "D2_002"},
      {"D2_200", "D2_002"},
      {"D2_200", "D2_002"},
      {"D2_200"},
  }};
  return t[static_cast<std::size_t>(entry)];
}

// Captions of the fourth-order terms, in the same row order as second_order. The i-th name belongs
// to slot 69 + i, whatever the number of second-order names. The longest second-order row has six
// names and ends at slot 69, so the two groups cannot overlap.
const std::vector<std::string>& fourth_order(int entry) {
  static const std::array<std::vector<std::string>, 8> t = {{
      {"D4_400", "D4_040", "D4_004", "D4_220", "D4_202", "D4_022", "D4_211", "D4_121", "D4_112", "D4_310", "D4_301",
       "D4_130", "D4_103", "D4_013", "D4_031"},
      {"D4_400", "D4_040", "D4_004", "D4_220", "D4_202", "D4_022", "D4_121", "D4_301", "D4_103"},
      {"D4_400", "D4_040", "D4_004", "D4_220", "D4_202", "D4_022", "D4_112", "D4_310", "D4_130"},
      {"D4_400", "D4_040", "D4_004", "D4_220", "D4_202", "D4_022"},
      {"D4_400", "D4_004", "D4_220", "D4_202"},
      {"D4_400", "D4_004", "D4_112", "D4_211"},
      {"D4_400", "D4_004", "D4_112"},
      {"D4_400", "D4_220"},
  }};
  return t[static_cast<std::size_t>(entry)];
}

// The row of the term tables of a class entry (1..15).
int term_row(int entry) {
  // Classes with the same terms share a row. Entry 4 (mmm) gives row 3 with three second-order and
  // six fourth-order terms, and entries 14 and 15 (m3, m3m) both give row 7. An entry outside
  // 1..15 would index past the array.
  static constexpr std::array<int, 15> rows = {0, 1, 2, 3, 4, 4, 5, 5, 6, 6, 6, 6, 6, 7, 7};
  return rows[static_cast<std::size_t>(entry - 1)];
}

// The number a cell's text holds; nothing for a blank or malformed one.
std::optional<double> real_text(const std::string& text) {
  // Only blanks are trimmed here, and strtod must then consume all that is left. " 1.25 " gives
  // 1.25, while "1.25x" and "1 2" give nothing. Infinities and NaN are turned away as well, so
  // they are not copied into a new grid.
  const std::size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return std::nullopt;
  const std::string t = text.substr(a, text.find_last_not_of(' ') - a + 1);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

int grid_count(int grid) {
  // A missing grid counts as zero columns, so a loop over its columns simply does not run.
  const ui::Widget* w = ui::find_widget(grid);
  return w == nullptr ? 0 : static_cast<int>(w->columns.size());
}

}  // namespace

// The table is built once, on the first call, and lives until the program ends. The pointers that
// Shift_Laue_Class_Of returns into it therefore stay valid. The order is also the order of the
// class combo, whose entry e stands for element e - 1.
const std::vector<Shift_Laue_Class>& Shift_Laue_Classes() {
  static const std::vector<Shift_Laue_Class> t = [] {
    // The model number cannot be computed from the entry: entry 3 is -102, and from entry 4 on the
    // number is 99 + entry, so mmm is 103. The negative -102 does not clash with the rule models,
    // which the dialog accepts only from -10 to -2.
    const std::array<std::pair<const char*, int>, 15> classes = {{{"-1", 101},
                                                                  {"1 2/m 1", 102},
                                                                  {"1 1 2/m", -102},
                                                                  {"mmm", 103},
                                                                  {"4/m", 104},
                                                                  {"4/mmm", 105},
                                                                  {"-3R", 106},
                                                                  {"-3mR", 107},
                                                                  {"-3H", 108},
                                                                  {"-3m1", 109},
                                                                  {"-31m", 110},
                                                                  {"6/m", 111},
                                                                  {"6/mmm", 112},
                                                                  {"m3", 113},
                                                                  {"m3m", 114}}};
    std::vector<Shift_Laue_Class> out;
    for (int e = 1; e <= 15; ++e) {
      const auto& [name, model] = classes[static_cast<std::size_t>(e - 1)];
      out.push_back({name, model, second_order(term_row(e)), fourth_order(term_row(e))});
    }
    return out;
  }();
  return t;
}

const Shift_Laue_Class* Shift_Laue_Class_Of(int model) {
  // A linear search by the signed number, so 102 and -102 are different classes. Numbers that are
  // no Laue class, such as 0 or the axis models 1 and -1, give a null pointer, which callers use
  // as the test for this kind of model.
  for (const Shift_Laue_Class& c : Shift_Laue_Classes())
    if (c.Model == model) return &c;
  return nullptr;
}

// Makes the term grid fit a class: one value column and one box column for each term, second-order
// terms first. An unknown model leaves the present grid as it is, which is what happens when the
// class combo has no valid entry.
void Shift_Grid_Columns(int model) {
  const Shift_Laue_Class* c = Shift_Laue_Class_Of(model);
  if (c == nullptr) return;
  std::vector<std::string> names = c->Second_Order;
  names.insert(names.end(), c->Fourth_Order.begin(), c->Fourth_Order.end());
  // A cubic class has three terms (D2_200, D4_400, D4_220). The blank caption adds a fourth pair,
  // which makes eight columns. No slot belongs to that pair: the fill and the OK step stop after
  // the three named terms.
  const bool cubic = model == 113 || model == 114;
  if (cubic) names.push_back(" ");
  // The grid is made again with the class's captions; the cells it had keep
  // what they show.
  const ui::Widget* old = ui::find_widget(kShiftTermGrid);
  // Owner, cells and enabled state are copied out before the old grid is removed, because the
  // pointer must not be used after that. On the first call there is no grid, and the new one goes
  // on the terms page, enabled.
  std::vector<ui::GridCell> kept;
  const int owner = old != nullptr ? old->owner : kShiftTermsPage;
  if (old != nullptr && !old->cells.empty()) kept = old->cells[0];
  const bool enabled = old == nullptr || old->enabled;
  std::vector<ui::GridColumn> columns;
  for (const std::string& n : names) {
    columns.push_back(Grid_Column(ui::CellKind::Real, n, std::string(kTermFormat)));
    columns.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  if (old != nullptr) {
    // Classes that share a term row have equal captions, so a change from 4/m to 4/mmm returns
    // here and leaves the grid untouched. The sizes are compared first, which keeps the index
    // within both column lists.
    bool same = old->columns.size() == columns.size();
    for (std::size_t i = 0; same && i < columns.size(); ++i) same = old->columns[i].caption == columns[i].caption;
    if (same) return;
    ui::remove_widget(kShiftTermGrid);
  }
  ui::WGridCreate(owner, kShiftTermGrid, columns, 1, 1);
  ui::WGridLabelRow(kShiftTermGrid, 1, "Coefficients");
  // Cells are carried over by position, not by term. Going from -1 to mmm, the number in the
  // fourth value column was D2_011 and now stands under D4_400. Columns beyond the shorter of the
  // two grids are dropped or stay empty, and so does a cell whose text is no number.
  for (std::size_t i = 0; i < kept.size() && i < columns.size(); ++i) {
    const int col = static_cast<int>(i) + 1;
    if (columns[i].kind == ui::CellKind::CheckBox)
      ui::WGridPutCellCheckBox(kShiftTermGrid, col, 1, kept[i].checked);
    else if (const std::optional<double> v = real_text(kept[i].text))
      ui::WGridPutCellReal(kShiftTermGrid, col, 1, *v, kTermFormat);
  }
  if (cubic) {
    const int n = static_cast<int>(columns.size());
    // For a cubic class n is 8, so this addresses columns 7 and 8, the value and the box of the
    // blank pair.
    ui::WGridStateCell(kShiftTermGrid, n - 1, 1, true);
    ui::WGridStateCell(kShiftTermGrid, n, 1, true);
  }
  // A grid made again while the dialog's widgets are greyed has to be greyed too, so the state of
  // the old grid is passed on.
  ui::WFieldEnable(kShiftTermGrid, enabled);
}

// Shows the shifts of phase k in pattern q and runs until OK or Cancel closes the dialog. The
// single number ModS selects the page: 1 or -1 is the axis vector, -2 to -10 that many index
// rules, and a number from the class table the Laue-class terms. Sol tells whether shifts are in
// use at all.
void Shift_Parameters_Dialog(int k, int q) {
  detail::Note_Opened(kShiftDialog);
  job::Phase_Control& pc = job::Phase(k);
  job::Phase_Microstructure& ms = job::Microstructure(k);
  const int mods = ms.ModS;
  const bool in_use = pc.Sol != 0;
  const Shift_Laue_Class* laue = Shift_Laue_Class_Of(mods);
  const bool axis = mods == 1 || mods == -1;
  const bool rules = mods <= -2 && mods >= -10;
  // Page 1 is also the fallback when shifts are not in use or ModS fits none of the three kinds.
  // The variable known keeps the second case apart, so that the tabs can be greyed further down.
  const int page = !in_use ? 1 : axis ? 1 : rules ? 2 : laue != nullptr ? 3 : 1;
  const bool known = axis || rules || laue != nullptr;

  ui::WGridCreate(kShiftDialog, kShiftGrid,
                  {Grid_Column(ui::CellKind::Real, "Shf1", std::string(kShiftFormat)), Grid_Column(ui::CellKind::CheckBox),
                   Grid_Column(ui::CellKind::Real, "Shf2", std::string(kShiftFormat)), Grid_Column(ui::CellKind::CheckBox),
                   Grid_Column(ui::CellKind::Real, "Shf3", std::string(kShiftFormat)), Grid_Column(ui::CellKind::CheckBox)},
                  1, 1);
  ui::WGridLabelRow(kShiftGrid, 1, "Coefficents");
  ui::WTabsCreate(kShiftDialog, kShiftTabs, {kShiftAxisPage, kShiftRulesPage, kShiftTermsPage},
                  {"Shift Axis Vector", "Rules for Shifts on Bragg Pos.", "General Shift Formulation"});
  parameters::Show(kShiftDialog, [&](ui::DialogResource& d) {
    d.caption = "HKL Shifts: " + Phase_Tag(k) + " " + Pattern_Tag(q);
    for (ui::ControlResource& c : d.controls)
      if (c.number == kShiftInUseBox) c.checked = in_use;
  });
  ui::WGridCreate(kShiftAxisPage, kShiftAxisGrid,
                  {Grid_Column(ui::CellKind::Real, "Sh1", std::string(kAxisFormat)),
                   Grid_Column(ui::CellKind::Real, "Sh2", std::string(kAxisFormat)),
                   Grid_Column(ui::CellKind::Real, "Sh3", std::string(kAxisFormat))},
                  1, 1);
  ui::WGridLabelRow(kShiftAxisGrid, 1, "Parameters");
  // Columns 1 to 5 hold the indices, column 6 the shift and column 7 its refinement box. The fill,
  // the click handler and the OK step all use these column numbers directly.
  std::vector<ui::GridColumn> rule_columns;
  for (const char* n : {"n1", "n2", "n3", "n4", "n5"}) rule_columns.push_back(Grid_Column(ui::CellKind::Integer, n));
  rule_columns.push_back(Grid_Column(ui::CellKind::Real, "Shift", std::string(kTermFormat)));
  rule_columns.push_back(Grid_Column(ui::CellKind::CheckBox));
  ui::WGridCreate(kShiftRulesPage, kShiftRulesGrid, rule_columns, job::kMaxShiftConditions, job::kMaxShiftConditions);
  for (int r = 1; r <= job::kMaxShiftConditions; ++r) ui::WGridLabelRow(kShiftRulesGrid, r, "#" + std::to_string(r));
  std::vector<std::string> class_names;
  for (const Shift_Laue_Class& c : Shift_Laue_Classes()) class_names.push_back(c.Name);
  ui::WListCreate(kShiftTermsPage, kShiftClassCombo, ui::WidgetKind::Combo, class_names);
  // The grid is made even when the phase has no Laue-class model, with the columns of class 101.
  // The handlers look this grid up and use the result without a null test, so it has to exist as
  // long as the loop runs.
  Shift_Grid_Columns(laue != nullptr ? mods : 101);

  // Switches the coefficient grid, the tabs and the widgets on all three pages together. The box
  // for using shifts is not in the list, so it can still be ticked when the rest is greyed.
  auto enable_all = [&](bool on) {
    for (int id : {kShiftGrid, kShiftTabs, kShiftAxisGrid, kShiftRulesGrid, kShiftClassCombo, kShiftTermGrid})
      ui::WFieldEnable(id, on);
  };
  {
    // The block limits the life of this object to the fills, which are the place where stored
    // codes are turned into box states.
    Code_Use_Histogram counts;
    if (in_use) {
      // The three Shf coefficients are filled for every model, and only the page data depend on
      // ModS. Coefficient i sits in column 2i + 1 with its box to the right, so the third one uses
      // columns 5 and 6.
      for (int i = 0; i < 3; ++i) {
        const job::Parameter_Slot& s = job::Phase_Slot(k, q, job::phase_slot::kShift1 + i);
        Put_Code_Cell(kShiftGrid, 2 * i + 1, 1, s.Value, Refinement_Code_State(s.Code), kShiftFormat);
      }
      if (axis) {
        for (int c = 1; c <= 3; ++c)
          ui::WGridPutCellReal(kShiftAxisGrid, c, 1, ms.Shift_Direction.V[static_cast<std::size_t>(c - 1)],
                               kAxisFormat);
      } else if (rules) {
        // The number of rules is -ModS: with -3, rows 1 to 3 are filled from slots 64 to 66. These
        // are the slots that the Laue-class terms use as well, so one phase holds either rules or
        // terms in them.
        for (int r = 1; r <= -mods; ++r) {
          const auto& n = ms.Shift_Condition_List[static_cast<std::size_t>(r - 1)].N;
          for (int c = 1; c <= 5; ++c) ui::WGridPutCellInteger(kShiftRulesGrid, c, r, n[static_cast<std::size_t>(c - 1)]);
          const job::Parameter_Slot& s = job::Phase_Slot(k, q, 63 + r);
          Put_Code_Cell(kShiftRulesGrid, 6, r, s.Value, Refinement_Code_State(s.Code), kTermFormat);
        }
      } else if (laue != nullptr) {
        for (int e = 1; e <= 15; ++e)
          if (Shift_Laue_Classes()[static_cast<std::size_t>(e - 1)].Model == mods) ui::WListSelect(kShiftClassCombo, e);
        const int n2 = static_cast<int>(laue->Second_Order.size());
        const int n4 = static_cast<int>(laue->Fourth_Order.size());
        for (int i = 1; i <= n2 + n4; ++i) {
          // Second-order terms start at slot 64 and fourth-order terms at slot 70. For mmm, with
          // three second-order names, pairs 1 to 3 show slots 64 to 66 and pair 4 shows slot 70.
          // The OK step must use the same mapping.
          const job::Parameter_Slot& s = job::Phase_Slot(k, q, i <= n2 ? 63 + i : 69 + (i - n2));
          Put_Code_Cell(kShiftTermGrid, 2 * i - 1, 1, s.Value, Refinement_Code_State(s.Code), kTermFormat);
        }
      }
    }
  }
  ui::WTabsSelect(kShiftTabs, page);
  // This comes after the fills and after the term grid was made, so that the state reaches every
  // widget. With an unrecognised model only the tabs and the axis grid are greyed, and the Shf
  // coefficients can still be edited.
  if (!in_use) {
    enable_all(false);
  } else if (!known) {
    ui::WFieldEnable(kShiftTabs, false);
    ui::WFieldEnable(kShiftAxisGrid, false);
  }
  // Reads the box from the open dialog. A missing dialog or box counts as not ticked.
  auto ticked = [] {
    const ui::Dialog* d = ui::modeless_dialog(kShiftDialog);
    return d != nullptr && d->get_check_box(kShiftInUseBox).value_or(false);
  };
  // The tab in front is what the OK step goes by: it stores the model of the page that is shown,
  // and the other two pages are not read.
  auto shown_page = [] { return ui::WGetValue(kShiftTabs).value_or(1); };
  // Gives 0 when no class is selected. Since 0 is in no class table, the column change then does
  // nothing and OK reports undefined cells.
  auto chosen_model = [] {
    const int e = ui::WGetValue(kShiftClassCombo).value_or(0);
    return e >= 1 && e <= 15 ? Shift_Laue_Classes()[static_cast<std::size_t>(e - 1)].Model : 0;
  };
  // Writes a cell's own number back with another refinement state. A cell without a number is left
  // alone, so Refine All does not put a value into an empty row.
  auto repaint = [](int grid, int column, int row, std::string_view state) {
    if (const std::optional<float> v = Cell_Real(grid, column, row)) Put_Code_Cell(grid, column, row, *v, state, kTermFormat);
  };

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged) {
      if (m.window == kShiftDialog && m.current == kShiftInUseBox) {
        enable_all(ticked());
      } else if (m.current == kShiftGrid) {
        Refine_Box_Clicked(m, 2, kTermFormat);
      } else if (m.current == kShiftRulesGrid) {
        Refine_Box_Clicked(m, 7, kTermFormat);
      } else if (m.current == kShiftClassCombo) {
        Shift_Grid_Columns(chosen_model());
      } else if (m.current == kShiftTermGrid) {
        Refine_Box_Clicked(m, 2, kTermFormat);
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kShiftDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kRefineAll:
      case kFixAll: {
        const std::string_view state = m.value == kRefineAll ? kStateRefined : kStateFixed;
        // The Shf grid is handled first because it stands outside the tabs. Of the pages only the
        // one in front is changed, and page 1 has no boxes to set.
        if (ui::find_widget(kShiftGrid)->enabled)
          for (int c = 1; c <= 5; c += 2) repaint(kShiftGrid, c, 1, state);
        if (!ticked()) break;
        if (shown_page() == 2)
          for (int r = 1; r <= job::kMaxShiftConditions; ++r) repaint(kShiftRulesGrid, 6, r, state);
        if (shown_page() == 3)
          for (int c = 1; c <= grid_count(kShiftTermGrid); c += 2)
            if (!ui::find_widget(kShiftTermGrid)->cells[0][static_cast<std::size_t>(c - 1)].read_only)
              repaint(kShiftTermGrid, c, 1, state);
        break;
      }
      case kHelpButton: detail::Open_Help_Page("dialog_refphapatshifts.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        Mark_Job_Changed();
        // Only the flag is stored when shifts are switched off. The coefficients and the model
        // stay in the job and are shown again once Sol is set.
        pc.Sol = ticked() ? 1 : 0;
        if (pc.Sol == 0) return detail::Loop_Step::Close;
        bool complete = true;
        // A cell without a number is never stored.
        auto read_pair = [&](int grid, int column, int row, job::Parameter_Slot& s, std::string_view f) {
          if (const std::optional<float> v = Cell_Value(grid, column, row, s.Value, f))
            s.Value = *v;
          else
            complete = false;
          Read_Refine_Box(grid, column + 1, row, s.Code);
        };
        for (int i = 0; i < 3; ++i)
          read_pair(kShiftGrid, 2 * i + 1, 1, job::Phase_Slot(k, q, job::phase_slot::kShift1 + i), kShiftFormat);
        if (!complete) {
          msg::Error_Stop_Message("Some cells are undefined");
          return detail::Loop_Step::Continue;
        }
        // From here on complete is still true, so each page below tests only its own cells.
        switch (shown_page()) {
          case 1: {
            // The cosine form stays what it was; any other model becomes the sine form.
            ms.ModS = ms.ModS == 1 ? 1 : -1;
            for (int c = 1; c <= 3; ++c) {
              float& v = ms.Shift_Direction.V[static_cast<std::size_t>(c - 1)];
              if (const std::optional<float> x = Cell_Value(kShiftAxisGrid, c, 1, v, kAxisFormat))
                v = *x;
              else
                complete = false;
            }
            if (!complete) {
              msg::Error_Stop_Message("Some cells are undefined in axis vector");
              return detail::Loop_Step::Continue;
            }
            break;
          }
          case 2: {
            int count = 0;
            for (int r = 1; r <= job::kMaxShiftConditions; ++r) {
              const std::optional<std::array<int, 5>> n = parameters::Rule_Indices(kShiftRulesGrid, r);
              job::Parameter_Slot& s = job::Phase_Slot(k, q, 63 + r);
              // A row needs all its indices before its shift is looked at, and an empty result for
              // either one ends the list. With rows 1, 2 and 4 filled, two rules are stored.
              const std::optional<float> v = n ? Cell_Value(kShiftRulesGrid, 6, r, s.Value, kTermFormat) : std::nullopt;
              // The first incomplete row ends the rules; it is not stored.
              if (!v) break;
              ms.Shift_Condition_List[static_cast<std::size_t>(r - 1)].N = *n;
              s.Value = *v;
              Read_Refine_Box(kShiftRulesGrid, 7, r, s.Code);
              count = r;
            }
            // One rule cannot be stored, because ModS would become -1, which means the sine form
            // of the axis vector. Two rules give -2, the first value that is read back as rules.
            if (count < 2) {
              msg::Error_Stop_Message("Insufficient number of relations");
              return detail::Loop_Step::Continue;
            }
            ms.ModS = -count;
            break;
          }
          default: {
            const int model = chosen_model();
            const Shift_Laue_Class* c = Shift_Laue_Class_Of(model);
            if (c == nullptr) {
              msg::Error_Stop_Message("Some Cells are undefined");
              return detail::Loop_Step::Continue;
            }
            ms.ModS = model;
            const int n2 = static_cast<int>(c->Second_Order.size());
            const int n4 = static_cast<int>(c->Fourth_Order.size());
            for (int i = 1; i <= n2 + n4; ++i)
              read_pair(kShiftTermGrid, 2 * i - 1, 1, job::Phase_Slot(k, q, i <= n2 ? 63 + i : 69 + (i - n2)),
                        kTermFormat);
            if (!complete) {
              // Stays open: the undefined cells are to be given first.
              msg::Error_Stop_Message("Some Cells are undefined");
              return detail::Loop_Step::Continue;
            }
            break;
          }
        }
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kShiftDialog, handle);
  // The page widgets belong to the pages and not to the dialog, so they are removed by page before
  // the dialog itself is closed.
  for (int p : {kShiftAxisPage, kShiftRulesPage, kShiftTermsPage}) ui::remove_widgets_of(p);
  detail::Close_Dialog(kShiftDialog);
}

}  // namespace editor::dialogs
