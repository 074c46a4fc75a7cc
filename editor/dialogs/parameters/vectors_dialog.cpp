// The propagation vectors of a phase (dialog 170).
//
// The editor holds what the control-file reader stores: Nvk is the number
// of vectors given, with Nvk_Negative 'Y' when -k is added to the list; the
// opposite vectors (Nvk doubled, Minus_K_Added) are put in by the run's
// set-up only. A job whose list already holds them shows the given half.
#include <algorithm>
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
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace codes = refine::codes;
namespace msg = tavelox::messages;
using parameters::Cell_Real;

namespace {

// The same format is used to write the cells and to read them back on OK.
constexpr std::string_view kVectorFormat = "(f12.5)";
// The vectors a phase's table holds (entry 0 is the null vector).
constexpr int kVectorLimit = codes::kMaxVectors;

// "Vec #" and the number left-adjusted in three: eight characters.
std::string row_label(int r) {
  std::string s = "Vec #" + std::to_string(r);
  // Pads short labels, so "Vec #7" gains two blanks; a number of four digits would lose its last
  // one.
  s.resize(8, ' ');
  return s;
}

}  // namespace

// Builds the spin box and grid, shows the dialog, then runs its message loop. The handler writes
// the phase's vectors and flags only on OK. Has the (phase, pattern) shape of the Page_Dialogs
// entries, but the vectors belong to the phase alone, so the second number is ignored. k goes
// unchecked to job::Phase.
void Propagation_Vectors_Dialog(int k, int /*pattern*/) {
  detail::Note_Opened(kPropagationVectorsDialog);
  job::Phase_Control& pc = job::Phase(k);
  const bool minus_k = pc.Nvk_Negative == 'Y';
  const int held = std::max(pc.Nvk, 0);
  // With 'Y' and the opposites already in, Nvk 4 gives 2 rows; with Minus_K_Added false the same 4
  // gives 4 rows. A negative Nvk counts as 0.
  const int n = std::min(minus_k && pc.Minus_K_Added ? held / 2 : held, kVectorLimit);
  ui::WSpinCreate(kPropagationVectorsDialog, kVectorCount, 0, kVectorLimit, n);
  std::vector<ui::GridColumn> columns;
  // Each component takes two columns, the value and its refine box: component c sits in columns
  // 2c-1 and 2c, so Z is in 5 and 6.
  for (const char* c : {"X", "Y", "Z"}) {
    columns.push_back(Grid_Column(ui::CellKind::Real, c, std::string(kVectorFormat)));
    columns.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  // Made with n rows but room for kVectorLimit, so that the count field can add rows later.
  ui::WGridCreate(kPropagationVectorsDialog, kPropagationGrid, columns, n, kVectorLimit);
  auto label_rows = [](int rows) {
    for (int r = 1; r <= rows; ++r) ui::WGridLabelRow(kPropagationGrid, r, row_label(r));
  };
  if (n == 0) {
    ui::WFieldEnable(kPropagationGrid, false);
  } else {
    Code_Use_Histogram counts;
    label_rows(n);
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= 3; ++c) {
        // Vectors count from 1 because entry 0 is the null vector, while the components in K count
        // from 0.
        const job::Parameter_Slot& s = codes::Vector(k, r).K[static_cast<std::size_t>(c - 1)];
        Put_Code_Cell(kPropagationGrid, 2 * c - 1, r, s.Value, Refinement_Code_State(s.Code), kVectorFormat);
      }
  }
  parameters::Show(kPropagationVectorsDialog, [&](ui::DialogResource& d) {
    d.caption = "Propagation vectors: " + Phase_Tag(k);
    for (ui::ControlResource& c : d.controls)
      if (c.number == kMinusKBox) {
        // Without a vector the box is unticked and greyed, even if Nvk_Negative is 'Y'.
        c.checked = n != 0 && minus_k;
        c.enabled = n != 0;
      }
  });

  auto count = [] { return std::clamp(ui::WGetValue(kVectorCount).value_or(0), 0, kVectorLimit); };
  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kPropagationVectorsDialog) {
      if (m.current == kPropagationGrid) {
        Refine_Box_Clicked(m, 2, kVectorFormat);
      } else if (m.current == kVectorCount) {
        const int rows = count();
        // A count of 0 greys the grid but leaves its rows in place, so the grid can then hold more
        // rows than the count.
        ui::WFieldEnable(kPropagationGrid, rows > 0);
        parameters::Enable(kPropagationVectorsDialog, kMinusKBox, rows > 0);
        if (rows > 0) {
          ui::WGridRows(kPropagationGrid, rows);
          label_rows(rows);
        }
      }
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kPropagationVectorsDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kRefineAll:
      case kFixAll: {
        // The smaller number is taken because the count and the grid's rows can differ.
        const int rows = std::min(count(), ui::WGridRowCount(kPropagationGrid));
        // Columns 1, 3 and 5 hold the values. The value is written back unchanged with the new
        // state, and a cell that gives no number is passed over.
        for (int r = 1; r <= rows; ++r)
          for (int c = 1; c <= 5; c += 2)
            if (const std::optional<float> v = Cell_Real(kPropagationGrid, c, r))
              Put_Code_Cell(kPropagationGrid, c, r, *v, m.value == kRefineAll ? kStateRefined : kStateFixed,
                            kVectorFormat);
        break;
      }
      case kHelpButton: detail::Open_Help_Page("dialog_refphapropvec.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        const int given = count();
        const int rows = ui::WGridRowCount(kPropagationGrid);
        const ui::Dialog* d = ui::modeless_dialog(kPropagationVectorsDialog);
        const bool ticked = given > 0 && d != nullptr && d->get_check_box(kMinusKBox).value_or(false);
        // Tested before anything is stored, so a refusal leaves the job as it was and the dialog
        // open.
        if (ticked && 2 * given > kVectorLimit) {
          // The run adds the opposite vectors to the same table.
          msg::Error_Stop_Message("With -k added to the list at most " + std::to_string(kVectorLimit / 2) +
                                  " propagation vectors can be given");
          return detail::Loop_Step::Continue;
        }
        // Readable components are stored even when another one is not; a single failure, or a row
        // the grid does not have, makes complete false for Close_If_Complete.
        bool complete = true;
        for (int r = 1; r <= given; ++r)
          for (int c = 1; c <= 3; ++c) {
            job::Parameter_Slot& s = codes::Vector(k, r).K[static_cast<std::size_t>(c - 1)];
            // An unreadable component keeps its value: never the kit's undefined one.
            if (const std::optional<float> v =
                    r <= rows ? parameters::Cell_Value(kPropagationGrid, 2 * c - 1, r, s.Value, kVectorFormat)
                              : std::nullopt)
              s.Value = *v;
            else
              complete = false;
            if (r <= rows) Read_Refine_Box(kPropagationGrid, 2 * c, r, s.Code);
          }
        pc.Nvk = given;
        pc.Nvk_Negative = ticked ? 'Y' : 'N';
        // Nvk now holds just the given vectors, so the mark must be cleared with it. Left true, 3
        // vectors with 'Y' would show as 3 / 2 = 1 at the next opening.
        pc.Minus_K_Added = false;
        Mark_Job_Changed();
        return parameters::Close_If_Complete(complete);
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kPropagationVectorsDialog, handle);
  detail::Close_Dialog(kPropagationVectorsDialog);
}

}  // namespace editor::dialogs
