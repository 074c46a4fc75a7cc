// The instrumental parameters of a pattern (dialog 131) and its
// micro-absorption correction (dialog 132).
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

// The thermal grid keeps this format throughout, whichever format the main grid uses.
constexpr std::string_view kThermalFormat = "(f14.6)";

// Caption n, counted from 1, heads value column 2n - 1, and its box is column 2n.
std::vector<ui::GridColumn> pairs(const std::vector<std::string>& captions, std::string_view format) {
  std::vector<ui::GridColumn> c;
  for (const std::string& caption : captions) {
    c.push_back(Grid_Column(ui::CellKind::Real, caption, std::string(format)));
    c.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------
// Dialog 131
// ---------------------------------------------------------------------------
void Instrumental_Parameters_Dialog(int p) {
  detail::Note_Opened(kInstrumentalDialog);
  job::Pattern_Control& pc = job::Pattern(p);
  const int uni = pc.Uni;
  const bool two_theta = uni == 0;
  // For another value of Uni the grids are laid out but stay unfilled, and OK closes without
  // storing anything.
  const bool known = uni == 0 || uni == 1 || uni == 2;
  // Npr 10 alone is not enough: the thermal part also needs Uni 1. This flag governs the captions,
  // the fill and what OK reads.
  const bool thermal = uni == 1 && pc.Npr == 10;
  const std::string_view format = two_theta ? "(f11.6)" : "(f10.4)";
  // These captions serve Uni 0 and also any value the branches below do not recognise.
  std::vector<std::string> captions = {"Zero", "Displacement", "Transparency", "Wavelength"};
  std::string group = "Coefficients";
  if (uni == 0) {
    group = "2_Theta";
  } else if (uni == 1 && !thermal) {
    group = "T.O.F. (TOF vs D_Spacing -> quadratic)";
    captions = {"Zero", "Dtt1", "Dtt2", "2Theta(\xc2\xba)"};
  } else if (thermal) {
    group = "T.O.F. two-regime calibration: epithermal part";
    captions = {"Zero-epithermal", "Dtt1-epithermal", "Dtt2 (not used)", "2Theta(\xc2\xba)"};
  } else if (uni == 2) {
    group = "Energy";
    captions = {"Zero", "Energy Pos.1", "Energy Pos.2", "2Theta(\xc2\xba)"};
  }
  ui::WGridCreate(kInstrumentalDialog, kInstrumentGrid, pairs(captions, format), 1, 1);
  // Created for every pattern, thermal or not; the flag decides whether it is greyed and filled.
  ui::WGridCreate(kInstrumentalDialog, kThermalGrid,
                  pairs({"Zero-thermal", "Dtt1-thermal", "Dtt2-thermal", "Centre Crossover", "Width Crossover"},
                        kThermalFormat),
                  1, 1);
  ui::WGridLabelRow(kInstrumentGrid, 1, "Coefficients");
  ui::WGridLabelRow(kThermalGrid, 1, "Coefficients");
  // The thermal part is shown greyed unless the pattern has it.
  ui::WFieldEnable(kThermalGrid, thermal);
  // Slots shown in grid 1415's value columns 1, 3, 5, 7 (0: the bank angle).
  const std::array<int, 4> slots = two_theta ? std::array<int, 4>{1, 2, 3, 9} : std::array<int, 4>{1, 2, 3, 0};
  // The slot table follows the fourth column: with Uni 0 it is the wavelength in slot 9, otherwise
  // the bank angle, which lives in the pattern control and has no slot.
  if (known) {
    Code_Use_Histogram counts;
    // Column 8 is the box beside the bank angle in column 7. The angle has no code, so the box is
    // made read-only.
    if (!two_theta) ui::WGridStateCell(kInstrumentGrid, 8, 1, true);
    for (int i = 0; i < 4; ++i) {
      if (slots[static_cast<std::size_t>(i)] == 0) {
        Put_Code_Cell(kInstrumentGrid, 7, 1, pc.TwoThetaBank, kStateFixed, format);
        continue;
      }
      const job::Parameter_Slot& s = job::Global_Slot(p, slots[static_cast<std::size_t>(i)]);
      // i = 3 gives column 7, which with Uni 0 shows slot 9.
      Put_Code_Cell(kInstrumentGrid, 2 * i + 1, 1, s.Value, Refinement_Code_State(s.Code), format);
    }
    if (thermal)
      for (int i = 0; i < 5; ++i) {
        // The five thermal values take slots 4 to 8, between the three shared coefficients and the
        // wavelength, and go to columns 1, 3, 5, 7 and 9.
        const job::Parameter_Slot& s = job::Global_Slot(p, 4 + i);
        Put_Code_Cell(kThermalGrid, 2 * i + 1, 1, s.Value, Refinement_Code_State(s.Code), kThermalFormat);
      }
  }
  // The title and the caption of group 1345 depend on the pattern, so they are set on the resource
  // as the dialog is shown.
  parameters::Show(kInstrumentalDialog, [&](ui::DialogResource& d) {
    d.caption = "Instrumental Parameters Refinement: " + Pattern_Tag(p);
    for (ui::ControlResource& c : d.controls)
      if (c.number == 1345) c.caption = group;
  });

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kInstrumentalDialog) {
      // Both grids send their box clicks here, and the format has to be that of the grid clicked.
      Refine_Box_Clicked(m, 2, m.current == kThermalGrid ? kThermalFormat : format);
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kInstrumentalDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kRefineAll:
      case kFixAll: {
        const std::string_view state = m.value == kRefineAll ? kStateRefined : kStateFixed;
        // Steps over the value columns 1, 3, 5 and 7. The number is put back unchanged with the
        // new state, and cells that cannot be read are left alone.
        for (int c = 1; c <= 7; c += 2)
          if (const std::optional<float> v = Cell_Real(kInstrumentGrid, c, 1))
            Put_Code_Cell(kInstrumentGrid, c, 1, *v, state, format);
        if (pc.Npr == 10)
          for (int c = 1; c <= 9; c += 2)
            if (const std::optional<float> v = Cell_Real(kThermalGrid, c, 1))
              Put_Code_Cell(kThermalGrid, c, 1, *v, state, kThermalFormat);
        break;
      }
      case kHelpButton:
        detail::Open_Help_Page(two_theta ? "dialog_refpatinstrum.htm" : "dialog_refpatinstrum2.htm");
        break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        // The grid was never filled in this case, so reading it would replace good values or
        // report them as undefined.
        if (!known) return detail::Loop_Step::Close;
        bool complete = true;
        // A failure is noted in the shared flag and reading goes on, so one bad cell does not keep
        // the others from being stored. The box in the next column is read either way.
        auto read = [&](int grid, int column, job::Parameter_Slot& s, std::string_view f) {
          if (const std::optional<float> v = Cell_Value(grid, column, 1, s.Value, f))
            s.Value = *v;
          else
            complete = false;
          Read_Refine_Box(grid, column + 1, 1, s.Code);
        };
        for (int i = 0; i < 4; ++i) {
          const int slot = slots[static_cast<std::size_t>(i)];
          if (slot != 0) {
            read(kInstrumentGrid, 2 * i + 1, job::Global_Slot(p, slot), format);
          } else if (const std::optional<float> v = Cell_Value(kInstrumentGrid, 7, 1, pc.TwoThetaBank, format)) {
            pc.TwoThetaBank = *v;  // never a code: the bank angle is not refined
          } else {
            complete = false;
          }
        }
        // Without the thermal part its grid is empty and greyed; skipping it keeps slots 4 to 8 as
        // they are and keeps the blank cells from counting as undefined.
        if (thermal)
          for (int i = 0; i < 5; ++i) read(kThermalGrid, 2 * i + 1, job::Global_Slot(p, 4 + i), kThermalFormat);
        // Set even when a cell was unreadable, because the other values have been written by now.
        Mark_Job_Changed();
        return parameters::Close_If_Complete(complete);
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kInstrumentalDialog, handle);
  detail::Close_Dialog(kInstrumentalDialog);
}

// ---------------------------------------------------------------------------
// Dialog 132
// ---------------------------------------------------------------------------
// MORE holds two flags: 1 the micro-absorption lines, 2 the profiles that
// contribute to the background. The box is the first; the second is kept.
void Micro_Absorption_Dialog(int p) {
  detail::Note_Opened(kMicroAbsorptionDialog);
  job::Pattern_Control& pc = job::Pattern(p);
  constexpr std::string_view kFormat = "(f10.5)";
  // Equivalent to testing flag 1 for the values 0 to 3: with 2 the background profiles are on and
  // this correction is off.
  const bool active = pc.MORE == 1 || pc.MORE == 3;
  ui::WGridCreate(kMicroAbsorptionDialog, kMicroAbsorptionGrid, pairs({"P0", "Cp", "Tau"}, kFormat), 1, 1);
  ui::WGridLabelRow(kMicroAbsorptionGrid, 1, "Coefficients");
  if (active) {
    Code_Use_Histogram counts;
    // Slots 10, 11 and 12 go to value columns 1, 3 and 5.
    for (int i = 0; i < 3; ++i) {
      const job::Parameter_Slot& s = job::Global_Slot(p, 10 + i);
      Put_Code_Cell(kMicroAbsorptionGrid, 2 * i + 1, 1, s.Value, Refinement_Code_State(s.Code), kFormat);
    }
  } else {
    // The stored values are not shown in this case. Ticking the box later enables the grid but
    // does not fill it.
    ui::WFieldEnable(kMicroAbsorptionGrid, false);
  }
  parameters::Show(kMicroAbsorptionDialog, [&](ui::DialogResource& d) {
    d.caption = "Micro-absorption parameters: " + Pattern_Tag(p);
    for (ui::ControlResource& c : d.controls)
      if (c.number == kMicroAbsorptionBox) c.checked = active;
  });
  // Asks the open dialog rather than the job, since the tick may differ from MORE until OK. A
  // dialog or box that cannot be found counts as not ticked.
  auto ticked = [] {
    const ui::Dialog* d = ui::modeless_dialog(kMicroAbsorptionDialog);
    return d != nullptr && d->get_check_box(kMicroAbsorptionBox).value_or(false);
  };

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kMicroAbsorptionDialog) {
      if (m.current == kMicroAbsorptionGrid)
        Refine_Box_Clicked(m, 2, "(g12.5)");
      else if (m.current == kMicroAbsorptionBox)
        ui::WFieldEnable(kMicroAbsorptionGrid, ticked());
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kMicroAbsorptionDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kRefineAll:
      case kFixAll: {
        const ui::Widget* g = ui::find_widget(kMicroAbsorptionGrid);
        // The refine and fix buttons do nothing while the grid is greyed, so an inactive
        // correction gets no states.
        if (g == nullptr || !g->enabled) break;
        for (int c = 1; c <= 5; c += 2)
          if (const std::optional<float> v = Cell_Real(kMicroAbsorptionGrid, c, 1))
            Put_Code_Cell(kMicroAbsorptionGrid, c, 1, *v, m.value == kRefineAll ? kStateRefined : kStateFixed,
                          kFormat);
        break;
      }
      case kHelpButton: detail::Open_Help_Page("dialog_refpatmicroabs.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        // The grid is not read when the box is off, so slots 10 to 12 keep their values and codes.
        if (!ticked()) {
          // Clears flag 1 alone: 3 becomes 2, 1 becomes 0, and 2 stays 2.
          pc.MORE = pc.MORE & 2;  // off: the background profiles stay
          Mark_Job_Changed();
          return detail::Loop_Step::Close;
        }
        bool complete = true;
        for (int i = 0; i < 3; ++i) {
          job::Parameter_Slot& s = job::Global_Slot(p, 10 + i);
          // A value typed after a box click shows as (g12.5): compared with the fill's format.
          if (const std::optional<float> v = Cell_Value(kMicroAbsorptionGrid, 2 * i + 1, 1, s.Value, kFormat))
            s.Value = *v;
          else
            complete = false;
          Read_Refine_Box(kMicroAbsorptionGrid, 2 * i + 2, 1, s.Code);
        }
        Mark_Job_Changed();
        // Handled here instead of through Close_If_Complete because MORE still has to be set, and
        // that waits until all three values could be read. Values read so far are already stored.
        if (!complete) {
          msg::Error_Stop_Message("Some fields are undefined");
          return detail::Loop_Step::Continue;
        }
        // Sets flag 1 and carries flag 2 over: 0 becomes 1, and 2 becomes 3.
        pc.MORE = (pc.MORE & 2) | 1;
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kMicroAbsorptionDialog, handle);
  detail::Close_Dialog(kMicroAbsorptionDialog);
}

}  // namespace editor::dialogs
