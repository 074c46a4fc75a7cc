// The further parameters of a phase (dialog 172) and its integrated-
// intensity parameters in a pattern (dialog 194).
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>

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

namespace {

// Used unchanged when the grid is laid out, filled, clicked, refined or fixed as a whole, and read
// at OK. Cell_Value compares a cell with its stored value in the format of the fill, so these
// places have to change together.
constexpr std::string_view kFurtherFormat = "(f10.4)";
// Twelve wide: a zero or a value below 0.1 takes the exponent form, which
// ten characters cannot hold (the cell would show stars and not read back).
constexpr std::string_view kIntensityFormat = "(g12.5)";
// Longer names are cut to this at OK. A shorter or empty name passes through substr(0, 14) whole,
// since a start of 0 is valid for any string.
constexpr std::size_t kNameLength = 14;

// The names of the further parameters share the phase's name table.
constexpr int kNameCapacity = static_cast<int>(std::tuple_size_v<decltype(job::Phase_Control::Form_Factor_Names)>);
// The smaller of the two limits wins, so that index r - 1 stays inside the name table for each row
// the spin allows.
constexpr int kFurtherLimit = std::min(kMaxFurtherParameters, kNameCapacity);

// Row numbers start at 1: row 1 is slot 98, and row 100 would be slot 197. The reference reaches
// into the job itself, so assigning through it changes the job at once; only the OK branch does
// that.
job::Parameter_Slot& further_slot(int k, int q, int r) { return job::Phase_Slot(k, q, 97 + r); }

std::string row_label(int r) { return "Parameter #" + std::to_string(r); }

}  // namespace

// ---------------------------------------------------------------------------
// Dialog 172
// ---------------------------------------------------------------------------
void Further_Parameters_Dialog(int k, int q) {
  detail::Note_Opened(kFurtherParametersDialog);
  job::Phase_Control& pc = job::Phase(k);
  // The stored count is clamped before it sizes the grid and bounds the fill, so a count outside
  // the range cannot run past the name table.
  const int furth = std::clamp(pc.Furth, 0, kFurtherLimit);
  ui::WSpinCreate(kFurtherParametersDialog, kFurtherCountSpin, 0, kFurtherLimit, furth);
  ui::WGridCreate(kFurtherParametersDialog, kFurtherGrid,
                  {Grid_Column(ui::CellKind::Text, "Name"),
                   Grid_Column(ui::CellKind::Real, "Coefficients", std::string(kFurtherFormat)),
                   Grid_Column(ui::CellKind::CheckBox)},
                  furth, kFurtherLimit);
  auto label_rows = [](int n) {
    for (int r = 1; r <= n; ++r) ui::WGridLabelRow(kFurtherGrid, r, row_label(r));
  };
  // With no parameters there are no rows to fill, and the greyed grid waits until the spin rises
  // above 0.
  if (furth == 0) {
    ui::WFieldEnable(kFurtherGrid, false);
  } else {
    // Nothing below names this object, yet it has to live through the fill: the states of the
    // codes are counted through one histogram of the job's codes instead of a scan of the job for
    // each cell.
    Code_Use_Histogram counts;
    label_rows(furth);
    for (int r = 1; r <= furth; ++r) {
      ui::WGridPutCellString(kFurtherGrid, 1, r, pc.Form_Factor_Names[static_cast<std::size_t>(r - 1)].trimmed());
      const job::Parameter_Slot& s = further_slot(k, q, r);
      // The value sits in column 2 and its refine box in column 3, the column from which OK reads
      // the box back into the code.
      Put_Code_Cell(kFurtherGrid, 2, r, s.Value, Refinement_Code_State(s.Code), kFurtherFormat);
    }
  }
  parameters::Show(kFurtherParametersDialog,
                   [&](ui::DialogResource& d) { d.caption = "Futher Parameters: " + Phase_Tag(k) + " " + Pattern_Tag(q); });

  // Read afresh at each use, because the spin changes while the dialog is open. A spin without a
  // value counts as 0.
  auto count = [] { return std::clamp(ui::WGetValue(kFurtherCountSpin).value_or(0), 0, kFurtherLimit); };
  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kFurtherParametersDialog) {
      if (m.current == kFurtherCountSpin) {
        const int n = count();
        ui::WFieldEnable(kFurtherGrid, n > 0);
        // At 0 the rows are kept and merely greyed; from 1 upwards the grid is resized and its
        // labels written again, as added rows have none.
        if (n > 0) {
          ui::WGridRows(kFurtherGrid, n);
          label_rows(n);
        }
      } else if (m.current == kFurtherGrid) {
        // 3 is the column of the boxes here, after name and value; the grids made of value/box
        // pairs pass 2.
        Refine_Box_Clicked(m, 3, kFurtherFormat);
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kFurtherParametersDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kRefineAll:
      case kFixAll: {
        // Bounded by the spin and by the rows present, so a spin ahead of the grid cannot address
        // a missing row: a count of 8 over 5 rows handles 5.
        const int n = std::min(count(), ui::WGridRowCount(kFurtherGrid));
        // Each readable value is put back as it stands with the new state, and an unreadable cell
        // is passed over. This touches the grid alone; the job's codes change at OK.
        for (int r = 1; r <= n; ++r)
          if (const std::optional<float> v = Cell_Real(kFurtherGrid, 2, r))
            Put_Code_Cell(kFurtherGrid, 2, r, *v, m.value == kRefineAll ? kStateRefined : kStateFixed, kFurtherFormat);
        break;
      }
      case kHelpButton: detail::Open_Help_Page("dialog_refphapatfurther.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        const int n = count();
        const int rows = ui::WGridRowCount(kFurtherGrid);
        // Stored before the cells are read, so the new count holds even if one of them turns out
        // unreadable. With 0 the loop below does not run, and the names and slots keep their
        // contents.
        pc.Furth = n;
        bool complete = true;
        for (int r = 1; r <= n; ++r) {
          // A row counted by the spin but absent from the grid gets an empty name, and its missing
          // value makes the form incomplete.
          const std::string name = r <= rows ? ui::WGridGetCellString(kFurtherGrid, 1, r).value_or("") : "";
          pc.Form_Factor_Names[static_cast<std::size_t>(r - 1)] = std::string_view(name).substr(0, kNameLength);
          job::Parameter_Slot& s = further_slot(k, q, r);
          // An unreadable value keeps the slot's own: never the kit's undefined one.
          if (const std::optional<float> v =
                  r <= rows ? parameters::Cell_Value(kFurtherGrid, 2, r, s.Value, kFurtherFormat) : std::nullopt)
            s.Value = *v;
          else
            complete = false;
          // The box is read even when the value beside it was not, so a refine choice is kept
          // while the number is being corrected.
          if (r <= rows) Read_Refine_Box(kFurtherGrid, 3, r, s.Code);
        }
        // Marked before completeness is judged, because the count, the names and the readable
        // values are already in the job even if the dialog stays open.
        Mark_Job_Changed();
        return parameters::Close_If_Complete(complete);
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  // The handler captures locals of this function by reference, which is sound because the loop
  // ends before the function returns.
  detail::Run_Dialog_Loop(kFurtherParametersDialog, handle);
  detail::Close_Dialog(kFurtherParametersDialog);
}

// ---------------------------------------------------------------------------
// Dialog 194
// ---------------------------------------------------------------------------
namespace {

// Scale factor i (1..6) lives in slot i, the sixth in slot 12; extinction
// parameter j (1..7) in slot 12 + j.
constexpr std::array<int, 6> kScaleSlots = {1, 2, 3, 4, 5, 12};
// With the offset of 12 these fill slots 13 to 19, directly after the sixth scale factor in slot
// 12.
constexpr int kExtinctionCount = 7;

// Pair i takes column 2i - 1 for the value and 2i for the box, so six pairs make twelve columns.
// The fill, the refine buttons and OK rely on this numbering.
std::vector<ui::GridColumn> pair_columns(int pairs) {
  std::vector<ui::GridColumn> c;
  for (int i = 1; i <= pairs; ++i) {
    c.push_back(Grid_Column(ui::CellKind::Real, std::to_string(i), std::string(kIntensityFormat)));
    c.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  return c;
}

// Columns 1 to 3 are the lengths with five decimals, 4 to 6 the angles with two. Layout, fill and
// OK all ask here, which keeps their formats the same.
std::string_view cell_format(int c) { return c <= 3 ? "(f10.5)" : "(f10.2)"; }

}  // namespace

void Integrated_Intensity_Dialog(int k, int q) {
  detail::Note_Opened(kIntegratedIntensityDialog);
  // A reference into the job: OK writes the cell constants straight through it. Patterns count
  // from 1, so q must be at least 1.
  std::array<float, 6>& cell = job::Microstructure(k).Phase_Cell_Table[static_cast<std::size_t>(q - 1)];
  static const std::array<const char*, 6> kCellNames = {"a", "b", "c", "alpha", "beta", "gamma"};
  std::vector<ui::GridColumn> cell_columns;
  for (int c = 1; c <= 6; ++c)
    cell_columns.push_back(
        Grid_Column(ui::CellKind::Real, kCellNames[static_cast<std::size_t>(c - 1)], std::string(cell_format(c))));
  ui::WGridCreate(kIntegratedIntensityDialog, kCellGrid, cell_columns, 1, 1);
  ui::WGridCreate(kIntegratedIntensityDialog, kScaleGrid, pair_columns(6), 1, 1);
  ui::WGridCreate(kIntegratedIntensityDialog, kExtinctionGrid, pair_columns(kExtinctionCount), 1, 1);
  for (int g : {kCellGrid, kScaleGrid, kExtinctionGrid}) ui::WGridLabelRow(g, 1, "Coefficients");
  for (int c = 1; c <= 6; ++c)
    ui::WGridPutCellReal(kCellGrid, c, 1, cell[static_cast<std::size_t>(c - 1)], cell_format(c));

  // The explicit return type matters: plain deduction would return a copy of the slot, and OK
  // would then write into a temporary. Factor 6 goes to slot 12, the others to the slot of their
  // own number.
  auto scale_slot = [&](int i) -> job::Parameter_Slot& {
    return job::Phase_Slot(k, q, kScaleSlots[static_cast<std::size_t>(i - 1)]);
  };
  auto extinction_slot = [&](int j) -> job::Parameter_Slot& { return job::Phase_Slot(k, q, 12 + j); };
  {
    // The enclosing braces end the histogram's life with the fill, before the dialog is shown.
    Code_Use_Histogram counts;
    for (int i = 1; i <= 6; ++i)
      Put_Code_Cell(kScaleGrid, 2 * i - 1, 1, scale_slot(i).Value, Refinement_Code_State(scale_slot(i).Code),
                    kIntensityFormat);
    for (int j = 1; j <= kExtinctionCount; ++j)
      Put_Code_Cell(kExtinctionGrid, 2 * j - 1, 1, extinction_slot(j).Value,
                    Refinement_Code_State(extinction_slot(j).Code), kIntensityFormat);
  }
  parameters::Show(kIntegratedIntensityDialog, [&](ui::DialogResource& d) {
    d.caption = "Integrate Intensities: " + Phase_Tag(k) + "  " + Pattern_Tag(q);
  });

  // Reads the value/box pairs of a grid into their slots; false when a cell
  // was unreadable (its slot keeps its value).
  auto read_pairs = [](int grid, int pairs, const auto& slot) {
    bool complete = true;
    // Goes on after an unreadable cell, so the readable values and the boxes of the whole grid are
    // stored in one pass.
    for (int i = 1; i <= pairs; ++i) {
      job::Parameter_Slot& s = slot(i);
      if (const std::optional<float> v = parameters::Cell_Value(grid, 2 * i - 1, 1, s.Value, kIntensityFormat))
        s.Value = *v;
      else
        complete = false;
      Read_Refine_Box(grid, 2 * i, 1, s.Code);
    }
    return complete;
  };
  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kIntegratedIntensityDialog) {
      // The cell constants have no refine boxes, so changes in their grid need no handling here.
      if (m.current != kCellGrid) Refine_Box_Clicked(m, 2, kIntensityFormat);
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kIntegratedIntensityDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kRefineAll:
      case kFixAll: {
        const std::string_view state = m.value == kRefineAll ? kStateRefined : kStateFixed;
        for (const auto& [grid, pairs] : {std::pair{kScaleGrid, 6}, std::pair{kExtinctionGrid, kExtinctionCount}})
          for (int i = 1; i <= pairs; ++i)
            if (const std::optional<float> v = Cell_Real(grid, 2 * i - 1, 1))
              Put_Code_Cell(grid, 2 * i - 1, 1, *v, state, kIntensityFormat);
        break;
      }
      case kHelpButton: detail::Open_Help_Page("dialog_refphapatintensities.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        Mark_Job_Changed();
        bool complete = true;
        // All six constants are tried even after one fails, and those that can be read are stored.
        for (int c = 1; c <= 6; ++c) {
          float& value = cell[static_cast<std::size_t>(c - 1)];
          if (const std::optional<float> v = parameters::Cell_Value(kCellGrid, c, 1, value, cell_format(c)))
            value = *v;
          else
            complete = false;
        }
        // The && stops at the first incomplete grid: after a bad cell constant neither pair grid
        // is read, and after a bad scale factor the extinction grid is not. Their slots keep their
        // contents until an OK gets that far.
        complete = complete && read_pairs(kScaleGrid, 6, scale_slot);
        complete = complete && read_pairs(kExtinctionGrid, kExtinctionCount, extinction_slot);
        return parameters::Close_If_Complete(complete);
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kIntegratedIntensityDialog, handle);
  detail::Close_Dialog(kIntegratedIntensityDialog);
}

}  // namespace editor::dialogs
