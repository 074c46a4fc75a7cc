// The profile parameters of a phase in a pattern (dialog 200) with its
// pages: width and shape 143, asymmetry 266 and preferred orientation 287.
//
// The pages hold the widgets only: they stand in the tab control's pages.
//
// Every cell the fill writes is bound to its place in the job; OK reads the
// bound cells back group by group. The page grids are shown again (box
// clicks, Refine All, Fix All) in the format they were filled with, so a
// cell never shows fewer digits than the value it stands for.
#include <algorithm>
#include <array>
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

// Each format serves three times: to fill a cell, to repaint it and to compare it in Cell_Value at
// OK. The three must agree for a cell, or an unedited value loses its extra digits. The g form
// suits scale factors, which may be very large or very small.
constexpr std::string_view kScaleFormat = "(g12.5)";
constexpr std::string_view kLengthFormat = "(f11.6)";
constexpr std::string_view kAngleFormat = "(f11.3)";
constexpr std::string_view kPageFormat = "(f12.6)";
// Rows of the axis grid. Five axes reach up to PO_Axes[18] and slot 94 in the index sums below, so
// raising this needs room in both.
constexpr int kAxes = 5;

// Ties a value cell to the job; its box, if it has one, is in the next column. The pointers lead
// straight into the job's storage, so that storage must not move while the dialog is open.
struct Binding {
  int grid = 0, column = 0, row = 1;
  float* value = nullptr;
  float* code = nullptr;  // nullptr: a plain value without a box
  std::string_view format;
  int group = 0;  // the OK step that reads it (1..5)
};

// Caption i, counted from 0, gets value column 2i + 1 and box column 2i + 2: "Overall B-factor",
// the second caption, is column 3 with its box in 4. The bindings and repaint loops rely on this
// layout.
std::vector<ui::GridColumn> pairs(const std::vector<std::string>& captions, std::string_view format) {
  std::vector<ui::GridColumn> c;
  for (const std::string& caption : captions) {
    c.push_back(Grid_Column(ui::CellKind::Real, caption, std::string(format)));
    c.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  return c;
}

// Locks through to the last column, boxes included: from 5 in the eight-column shape grid, columns
// 5 to 8. The grid must exist already, otherwise nothing happens.
void read_only_from(int grid, int first_column, int row) {
  const ui::Widget* w = ui::find_widget(grid);
  if (w == nullptr) return;
  for (int c = first_column; c <= static_cast<int>(w->columns.size()); ++c) ui::WGridStateCell(grid, c, row, true);
}

// Rows 1..n of the axis grid editable but the last Fraction box; the rest read-only.
void axis_rows(int n) {
  // Sets each cell either way, so it can be called again whenever the count changes. For n = 3,
  // rows 1 and 2 are open, row 3 is open but for column 7, and rows 4 and 5 are locked; n = 0
  // locks all five.
  for (int r = 1; r <= kAxes; ++r)
    for (int c = 1; c <= 7; ++c) ui::WGridStateCell(kAxisGrid, c, r, r > n || (r == n && c == 7));
}

}  // namespace

// Creates the widgets and collects the bindings, fills the cells from the job, then runs the
// message loop until OK or Cancel. The job is written in the OK branch alone; clicks, Refine All
// and Fix All change just the cells.
void Profile_Parameters_Dialog(int k, int q) {
  detail::Note_Opened(kProfileDialog);
  job::Pattern_Control& pat = job::Pattern(q);
  job::Phase_Pattern_Control& pp = job::Phase_Pattern(k, q);
  // Patterns count from 1, the table from 0.
  std::array<float, 6>& cell = job::Microstructure(k).Phase_Cell_Table[static_cast<std::size_t>(q - 1)];
  // npr, nor and the layout are taken once at opening. Captions, locks and bindings all follow
  // from them, and OK must read by the same choice.
  const int npr = pp.Npr;
  // Energy patterns take the time-of-flight layout throughout (their values
  // are those of the time-of-flight slots).
  const bool two_theta = pat.Uni == 0;
  const int nor = pat.Nor;
  // Returns a reference, so the addresses stored by bind are those of the job's own slots and not
  // of copies.
  auto slot = [&](int s) -> job::Parameter_Slot& { return job::Phase_Slot(k, q, s); };
  std::vector<Binding> bound;
  auto bind = [&](int grid, int column, int s, std::string_view format, int group) {
    bound.push_back({grid, column, 1, &slot(s).Value, &slot(s).Code, format, group});
  };

  // Dialog 200 itself.
  ui::WGridCreate(kProfileDialog, kFactorGrid, pairs({"Scale", "Overall B-factor"}, kScaleFormat), 1, 1);
  // Same value and box layout as pairs(), built by hand because lengths and angles need different
  // formats.
  std::vector<ui::GridColumn> cell_columns;
  for (int c = 0; c < 6; ++c) {
    static const std::array<const char*, 6> names = {"a", "b", "c", "alpha", "beta", "gamma"};
    cell_columns.push_back(Grid_Column(ui::CellKind::Real, names[static_cast<std::size_t>(c)],
                                       std::string(c < 3 ? kLengthFormat : kAngleFormat)));
    cell_columns.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  ui::WGridCreate(kProfileDialog, kProfileCellGrid, cell_columns, 1, 1);
  // The order of the pages gives the tab numbers 1, 2 and 3 that page_shown returns and Refine All
  // switches on.
  ui::WTabsCreate(kProfileDialog, kProfileTabs, {kWidthPage, kAsymmetryPage, kOrientationPage},
                  {"FWHM / Shape Parameters", two_theta ? "Asymmetry Parameters" : "Exponential Decay Parameters",
                   "Preferred Orientation"});
  bind(kFactorGrid, 1, 1, kScaleFormat, 1);
  bind(kFactorGrid, 3, 2, kScaleFormat, 1);
  // A cell value comes from the phase's cell table for this pattern, but its code from slots 6 to
  // 11. For gamma, c = 5: column 11, cell[5] and the code of slot 11.
  for (int c = 0; c < 6; ++c)
    bound.push_back({kProfileCellGrid, 2 * c + 1, 1, &cell[static_cast<std::size_t>(c)], &slot(6 + c).Code,
                     c < 3 ? kLengthFormat : kAngleFormat, 2});
  // The box of the second wavelength stands in the dialog below the tabs
  // (the pages hold widgets only).
  parameters::Show(kProfileDialog, [&](ui::DialogResource& d) {
    d.caption = "Profile Parameters: " + Phase_Tag(k) + " " + Pattern_Tag(q);
    for (ui::ControlResource& c : d.controls)
      if (c.number == kSecondWavelengthBox) {
        // Outside the two-theta layout the box is shown unticked and greyed, whatever the pattern
        // holds.
        c.checked = two_theta && pat.Lambda2_UVW_Given == 1;
        c.enabled = two_theta;
      }
  });

  // Page 143.
  std::vector<std::string> width;
  // The blank tenth caption of the time-of-flight list has no binding, so its cell is neither
  // filled nor read.
  if (!two_theta)
    width = {"Sig_2", "Sig_1", "Sig_0", "Z1", "Gam_2", "Gam_1", "Gam_0", "LStr", "LSiz", " "};
  else if (npr == 11)
    width = {"Ul", "Vl", "Wl", "IG", "U_r", "V_r", "W_r", "Shp1", "Shp2"};
  else
    width = {"U", "V", "W", "IG"};
  ui::WGridCreate(kWidthPage, kWidthGrid, pairs(width, kPageFormat), 1, 1);
  std::vector<std::string> shape = {"Shape", "Shape #1", "Shape #2", "Shape #3"};
  // Two columns per caption, so with two captions in use the lock starts at column 5, with three
  // at 7 and with none at 1.
  int shape_read_only = 0;  // first read-only column; 0 none
  if (!two_theta) {
    shape = {"Extinc", "Abs1", "Abs2", " "};
    shape_read_only = 7;
  } else {
    // These captions and the slot lists in the second switch on npr go together: the unlocked
    // captions of a case must match its slots in number and order.
    switch (npr) {
      case 0: case 1: case 2: case 3: shape = {" ", " ", " ", " "}, shape_read_only = 1; break;
      case 4: shape = {"Eta_0", "X", "Y", "Shp1"}; break;
      case 5: case 12: shape = {"Eta_0", "X", " ", " "}, shape_read_only = 5; break;
      case 6: shape = {"m_0", "X", "Y", " "}, shape_read_only = 7; break;
      case 7: shape = {"X", "Y", "SZ", " "}, shape_read_only = 7; break;
      case 8: case 9: case 10: shape = {"Shp1", "Shp2", " ", " "}, shape_read_only = 5; break;
      case 11: shape = {"Eta_0l", "X_l", "Eta_0r", "X_r "}; break;
      default: break;
    }
  }
  ui::WGridCreate(kWidthPage, kShapeGrid, pairs(shape, kPageFormat), 1, 1);
  // Comes after the grid is created, because the locks are set on an existing widget.
  if (shape_read_only != 0) read_only_from(kShapeGrid, shape_read_only, 1);
  ui::WGridCreate(kWidthPage, kSecondWavelengthGrid, pairs({"U2", "V2", "W2"}, kPageFormat), 1, 1);
  for (int g : {kFactorGrid, kProfileCellGrid, kWidthGrid, kShapeGrid, kSecondWavelengthGrid})
    ui::WGridLabelRow(g, 1, "Coefficients");
  // The first four value columns use the same slots in each layout; only their captions differ.
  bind(kWidthGrid, 1, 3, kPageFormat, 3);
  bind(kWidthGrid, 3, 4, kPageFormat, 3);
  bind(kWidthGrid, 5, 5, kPageFormat, 3);
  bind(kWidthGrid, 7, 34, kPageFormat, 3);
  if (two_theta) {
    if (npr == 11) {
      // Columns 9, 11 and 13 take slots 46, 47 and 48.
      for (int i = 0; i < 3; ++i) bind(kWidthGrid, 9 + 2 * i, 46 + i, kPageFormat, 3);
      bind(kWidthGrid, 15, 41, kPageFormat, 3);
      bind(kWidthGrid, 17, 42, kPageFormat, 3);
    }
    std::vector<int> shape_slots;
    switch (npr) {
      case 4: shape_slots = {17, 15, 16, 41}; break;
      case 5: case 12: shape_slots = {17, 15}; break;
      case 6: shape_slots = {17, 15, 16}; break;
      case 7: shape_slots = {15, 16, 51}; break;
      case 8: case 9: case 10: shape_slots = {41, 42}; break;
      case 11: shape_slots = {17, 15, 49, 50}; break;
      default: break;
    }
    // Place in the list decides the column: for npr 7 the third entry, slot 51, goes to column 5,
    // under "SZ".
    for (std::size_t i = 0; i < shape_slots.size(); ++i)
      bind(kShapeGrid, 2 * static_cast<int>(i) + 1, shape_slots[i], kPageFormat, 3);
  } else {
    // Slots 46 to 50 fill columns 9 to 17, from "Gam_2" to "LSiz".
    for (int i = 0; i < 5; ++i) bind(kWidthGrid, 9 + 2 * i, 46 + i, kPageFormat, 3);
    bind(kShapeGrid, 1, 17, kPageFormat, 3);
    if (npr == 4 || npr > 7) {
      bind(kShapeGrid, 3, 41, kPageFormat, 3);
      bind(kShapeGrid, 5, 42, kPageFormat, 3);
    }
  }
  // The state at opening, used to fill and grey the grid. OK asks the box itself, as it may have
  // been clicked since.
  const bool second = two_theta && pat.Lambda2_UVW_Given == 1;
  if (!two_theta || !second) ui::WFieldEnable(kSecondWavelengthGrid, false);

  // Page 266.
  std::vector<std::string> asym = {"Asym1", "Asym2", "Asym3", "Asym4"};
  if (!two_theta) asym = {"Alph0", "Beta0", "Alph1", npr == 13 ? "kappa" : "Beta1"};
  ui::WGridCreate(kAsymmetryPage, kAsymmetryGrid, pairs(asym, kPageFormat), 1, 1);
  ui::WGridCreate(kAsymmetryPage, kSizeLengthGrid, pairs({"S_L", "D_L"}, kPageFormat), 1, 1);
  ui::WGridCreate(kAsymmetryPage, kThermalDecayGrid,
                  pairs(npr == 10 ? std::vector<std::string>{"Alph0T", "Beta0T", "Alph1T", "Beta1T"}
                                  : std::vector<std::string>{"P5", "P6", "P7", "P8"},
                        kPageFormat),
                  1, 1);
  ui::WGridLabelRow(kAsymmetryGrid, 1, "Coefficients");
  ui::WGridLabelRow(kSizeLengthGrid, 1, "Coefficients");
  ui::WGridLabelRow(kThermalDecayGrid, 1, "Coefficents");
  ui::WFieldEnable(kThermalDecayGrid, npr == 10);
  // The slots are not consecutive, hence the table: column 1 is slot 14, columns 3, 5 and 7 are
  // slots 35 to 37.
  const std::array<int, 4> asym_slots = {14, 35, 36, 37};
  for (int i = 0; i < 4; ++i) bind(kAsymmetryGrid, 2 * i + 1, asym_slots[static_cast<std::size_t>(i)], kPageFormat, 4);
  if (!two_theta && npr == 10)
    for (int i = 0; i < 4; ++i) bind(kThermalDecayGrid, 2 * i + 1, 60 + i, kPageFormat, 4);
  if (npr == 7 || npr == 12) {
    bind(kSizeLengthGrid, 1, 41, kPageFormat, 4);
    bind(kSizeLengthGrid, 3, 42, kPageFormat, 4);
  } else {
    ui::WFieldEnable(kSizeLengthGrid, false);
  }

  // Page 287.
  ui::WGridCreate(kOrientationPage, kOrientationGrid, pairs({"G1", "G2"}, kPageFormat), 1, 1);
  ui::WGridLabelRow(kOrientationGrid, 1, "Coefficients");
  std::vector<ui::GridColumn> axis_columns = {Grid_Column(ui::CellKind::Real, "h", "(f6.2)"),
                                              Grid_Column(ui::CellKind::Real, "k", "(f6.2)"),
                                              Grid_Column(ui::CellKind::Real, "l", "(f6.2)")};
  // After h, k and l in columns 1 to 3 come "MD-r" in 4 with its box in 5, and "Fraction" in 6
  // with its box in 7.
  for (const char* c : {"MD-r", "Fraction"}) {
    axis_columns.push_back(Grid_Column(ui::CellKind::Real, c, std::string(kPageFormat)));
    axis_columns.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  ui::WGridCreate(kOrientationPage, kAxisGrid, axis_columns, kAxes, kAxes);
  // The job's count is held to the rows of the grid, since it drives the locks and the fill.
  const int naxes = std::clamp(pp.naxes, 0, kAxes);
  ui::WSpinCreate(kOrientationPage, kAxisCountSpin, 0, kAxes, nor < 2 ? 1 : naxes);
  ui::WSpinCreate(kOrientationPage, kIntegrationSpin, 0, 10000, nor == 3 ? pp.N_Int_steps : 0);
  // Below 2 there is a single direction without parameters of its own: columns 1 to 3 of row 1
  // stay open and the rest is locked.
  if (nor < 2) {
    ui::WFieldEnable(kAxisCountSpin, false);
    ui::WFieldEnable(kIntegrationSpin, false);
    for (int r = 1; r <= kAxes; ++r)
      for (int c = r == 1 ? 4 : 1; c <= 7; ++c) ui::WGridStateCell(kAxisGrid, c, r, true);
  } else {
    // The integration step is used with nor 3 alone; for 2 its spin is greyed.
    if (nor == 2) ui::WFieldEnable(kIntegrationSpin, false);
    axis_rows(naxes);
  }
  bind(kOrientationGrid, 1, 12, kPageFormat, 5);
  bind(kOrientationGrid, 3, 13, kPageFormat, 5);

  ui::WTabsSelect(kProfileTabs, 1);

  // The values.
  {
    // Lives for this block, so it spans the filling of the cells and is gone before the message
    // loop starts.
    Code_Use_Histogram counts;
    for (const Binding& b : bound) Put_Code_Cell(b.grid, b.column, b.row, *b.value, Refinement_Code_State(*b.code), b.format);
    // These three cells are kept out of the bindings because the box can switch them on or off
    // while the dialog is open. If it was off at opening they start unfilled, and ticking it means
    // OK asks for all three numbers.
    if (second)
      for (int i = 0; i < 3; ++i)
        Put_Code_Cell(kSecondWavelengthGrid, 2 * i + 1, 1, slot(43 + i).Value, Refinement_Code_State(slot(43 + i).Code),
                      kPageFormat);
    if (nor < 2) {
      const std::array<float, 3> pr = {pp.Pr1, pp.Pr2, pp.Pr3};
      for (int c = 1; c <= 3; ++c) ui::WGridPutCellReal(kAxisGrid, c, 1, pr[static_cast<std::size_t>(c - 1)], "(f6.2)");
    } else {
      // Each axis takes four places in PO_Axes, of which the first three are h, k and l: axis 2
      // reads indices 4, 5 and 6. Rows past naxes are left unfilled.
      for (int a = 1; a <= naxes; ++a) {
        for (int c = 1; c <= 3; ++c)
          ui::WGridPutCellReal(kAxisGrid, c, a, pp.PO_Axes[static_cast<std::size_t>(4 * a - 4 + c - 1)], "(f6.2)");
        for (int i = 0; i < 2; ++i) {
          // Two slots per axis, first "MD-r", then "Fraction": axis 1 has 85 and 86, axis 5 has 93
          // and 94.
          const job::Parameter_Slot& s = slot(83 + 2 * a + i);
          Put_Code_Cell(kAxisGrid, 4 + 2 * i, a, s.Value, Refinement_Code_State(s.Code), kPageFormat);
        }
      }
    }
  }

  auto page_shown = [] { return ui::WGetValue(kProfileTabs).value_or(1); };
  auto second_ticked = [] {
    const ui::Dialog* d = ui::modeless_dialog(kProfileDialog);
    return d != nullptr && d->get_check_box(kSecondWavelengthBox).value_or(false);
  };
  // Takes the number from the cell and not from the job, so what the user typed but has not
  // confirmed survives. A cell without a valid number is left as it is.
  auto repaint = [](int grid, int column, int row, std::string_view state, std::string_view format) {
    if (const std::optional<float> v = Cell_Real(grid, column, row)) Put_Code_Cell(grid, column, row, *v, state, format);
  };
  // Skips greyed grids and locked cells, which are not in use for this profile. It knows row 1 and
  // the page format only, so the factor, cell and axis grids are repainted by other calls.
  auto repaint_grid = [&](int grid, std::string_view state) {
    const ui::Widget* w = ui::find_widget(grid);
    if (w == nullptr || !w->enabled) return;
    for (int c = 1; c < static_cast<int>(w->columns.size()); c += 2)
      if (!w->cells[0][static_cast<std::size_t>(c - 1)].read_only) repaint(grid, c, 1, state, kPageFormat);
  };

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged) {
      if (m.current == kFactorGrid) {
        Refine_Box_Clicked(m, 2, kScaleFormat);
      } else if (m.current == kProfileCellGrid) {
        // Columns 1 to 6 hold a, b and c with their boxes, and from 7 on come the angles.
        Refine_Box_Clicked(m, 2, ui::cell_column(m.cell) < 7 ? kLengthFormat : kAngleFormat);
      } else if (m.window == kProfileDialog && m.current == kSecondWavelengthBox) {
        ui::WFieldEnable(kSecondWavelengthGrid, second_ticked());
      } else if (m.current == kAxisGrid) {
        // The two box columns are tried in turn, the second when the click was not in the first.
        if (!Refine_Box_Clicked(m, 5, kPageFormat)) Refine_Box_Clicked(m, 7, kPageFormat);
      } else if (m.current == kAxisCountSpin) {
        // Only the locks follow the spin. Numbers in a row that becomes locked stay in the grid,
        // and OK reads rows up to the count. An empty spin counts as 0 and locks all rows.
        axis_rows(std::clamp(ui::WGetValue(kAxisCountSpin).value_or(0), 0, kAxes));
      } else {
        Refine_Box_Clicked(m, 2, kPageFormat);
      }
      return detail::Loop_Step::Continue;
    }
    // Buttons of other windows are ignored here.
    if (m.type != ui::kMessagePushButton || m.window != kProfileDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kRefineAll:
      case kFixAll: {
        const std::string_view state = m.value == kRefineAll ? kStateRefined : kStateFixed;
        // The scale and cell grids stand outside the tabs, so they change whichever page is shown.
        // Of the page grids, those of the shown page alone are touched.
        repaint(kFactorGrid, 1, 1, state, kScaleFormat);
        repaint(kFactorGrid, 3, 1, state, kScaleFormat);
        for (int c = 1; c <= 11; c += 2) repaint(kProfileCellGrid, c, 1, state, c < 7 ? kLengthFormat : kAngleFormat);
        switch (page_shown()) {
          case 1:
            for (int g : {kWidthGrid, kShapeGrid, kSecondWavelengthGrid}) repaint_grid(g, state);
            break;
          case 2:
            for (int g : {kSizeLengthGrid, kAsymmetryGrid, kThermalDecayGrid}) repaint_grid(g, state);
            break;
          default:
            repaint_grid(kOrientationGrid, state);
            // Refine All leaves the axis grid alone, and Fix All reaches its first axis only.
            // Column 4 of row 1 is locked when nor is below 2 or the count is 0, and then nothing
            // is done.
            if (m.value == kFixAll && !ui::find_widget(kAxisGrid)->cells[0][3].read_only) {
              repaint(kAxisGrid, 4, 1, state, kPageFormat);
              repaint(kAxisGrid, 6, 1, state, kPageFormat);
            }
            break;
        }
        break;
      }
      case kHelpButton:
        detail::Open_Help_Page(two_theta ? "dialog_refphapatprofile.htm" : "dialog_refphapatprofiletof.htm");
        break;
      // Closes without writing, but does not take back values stored by an earlier OK that stopped
      // at an incomplete group.
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        // Set before the cells are read, so the job counts as changed even when OK stops at an
        // undefined field, by which time values may have been stored.
        Mark_Job_Changed();
        static constexpr std::array<const char*, 5> kMessages = {
            "Undefine Scale or Overall Displacement parameters", "Undefine Cell parameters",
            "Some fields are undefined (1)", "Some fields are undefined (2)", "Some fields are undefined (3)"};
        // The groups are read in order and the first incomplete one stops OK with its own message.
        // Groups before it, and the valid cells within it, are already in the job by then.
        for (int group = 1; group <= 5; ++group) {
          bool complete = true;
          // The value goes in by reference: Cell_Value compares the cell with it first, and then
          // it is overwritten. A missing number clears complete but does not end the read, so the
          // other cells of the group are still stored.
          auto read = [&](int grid, int column, int row, float& value, float* code, std::string_view format) {
            // A cell without a number is never stored.
            if (const std::optional<float> v = Cell_Value(grid, column, row, value, format))
              value = *v;
            else
              complete = false;
            // The box is read even when its number is missing. The pointer is null for h, k and l,
            // which have no box.
            if (code != nullptr) Read_Refine_Box(grid, column + 1, row, *code);
          };
          for (const Binding& b : bound)
            if (b.group == group) read(b.grid, b.column, b.row, *b.value, b.code, b.format);
          if (group == 3 && two_theta) {
            // Stored first, as it decides whether the three extra cells are read. With the box
            // off, slots 43 to 45 keep their values and codes.
            pat.Lambda2_UVW_Given = second_ticked() ? 1 : 0;
            if (pat.Lambda2_UVW_Given == 1)
              for (int i = 0; i < 3; ++i)
                read(kSecondWavelengthGrid, 2 * i + 1, 1, slot(43 + i).Value, &slot(43 + i).Code, kPageFormat);
          }
          if (group == 5) {
            if (nor < 2) {
              std::array<float*, 3> pr = {&pp.Pr1, &pp.Pr2, &pp.Pr3};
              for (int c = 1; c <= 3; ++c) read(kAxisGrid, c, 1, *pr[static_cast<std::size_t>(c - 1)], nullptr, "(f6.2)");
            } else {
              // The new count must be stored before the loop that uses it. Without a spin value
              // the old count stays.
              pp.naxes = std::clamp(ui::WGetValue(kAxisCountSpin).value_or(pp.naxes), 0, kAxes);
              if (nor == 3) pp.N_Int_steps = ui::WGetValue(kIntegrationSpin).value_or(pp.N_Int_steps);
              for (int a = 1; a <= pp.naxes; ++a) {
                for (int c = 1; c <= 3; ++c)
                  read(kAxisGrid, c, a, pp.PO_Axes[static_cast<std::size_t>(4 * a - 4 + c - 1)], nullptr, "(f6.2)");
                // Same slot sum as in the fill; the two must stay alike, or a value would go back
                // to another axis.
                for (int i = 0; i < 2; ++i)
                  read(kAxisGrid, 4 + 2 * i, a, slot(83 + 2 * a + i).Value, &slot(83 + 2 * a + i).Code, kPageFormat);
              }
            }
          }
          if (!complete) {
            msg::Error_Stop_Message(kMessages[static_cast<std::size_t>(group - 1)]);
            return detail::Loop_Step::Continue;
          }
        }
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  // The handler captures this function's locals by reference, so the loop has to end before the
  // function returns.
  detail::Run_Dialog_Loop(kProfileDialog, handle);
  // The page widgets hang on the pages and not on dialog 200, so they are removed page by page.
  // Widgets are found by number alone, and ones left behind could be met at the next opening.
  for (int p : {kWidthPage, kAsymmetryPage, kOrientationPage}) ui::remove_widgets_of(p);
  detail::Close_Dialog(kProfileDialog);
}

}  // namespace editor::dialogs
