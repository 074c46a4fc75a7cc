// The general information dialog 103 (title, calculation kind, the
// optimisation flag) and the simulated-annealing options dialog 146 it
// opens for an annealing job. Each writes the job only on OK.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/dialogs_internal.h"
#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/general_internal.h"
#include "editor/editor.h"
#include "foundations/messages.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_data.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace msg = tavelox::messages;

namespace {

constexpr int kTemperature = 1221, kCooling = 1285, kAccept = 1225;
constexpr int kScaleBox = 1219, kSwapBox = 1228;
constexpr std::string_view kRealFormat = "(f8.3)";
constexpr std::string_view kAcceptedText = "Percentage of accepted configurations for convergence:";
constexpr std::string_view kStepText = "Lowest admissible average step for convergence:";
// Applied both when the title is shown and when OK stores it; the COMM prefix is not counted in
// it.
constexpr std::size_t kTitleLength = 80;

// A dialog that is not open, or a control that yields no check value, reads as unticked, so
// callers need no test of their own.
bool box(int dialog, int control) {
  const ui::Dialog* d = ui::modeless_dialog(dialog);
  return d != nullptr && d->get_check_box(control).value_or(false);
}
// Does nothing while the dialog is not open. The value is put before the refresh, which works on
// what the dialog then holds.
void set_box(int dialog, int control, bool on) {
  ui::Dialog* d = ui::modeless_dialog(dialog);
  if (d == nullptr) return;
  d->put_check_box(control, on);
  ui::refresh_modeless_field(dialog, control);
}

// Rows 1..n of the switch grid, labelled and ticked from the job's flags
// (rows past the flags the job holds start cleared).
void switch_rows(int n) {
  // Both callers clamp n to 0 .. kMaxRealImagSwitches, the row limit the grid is created with.
  const job::Run_Control& c = job::Job().Control;
  ui::WGridRows(kSwitchGrid, n);
  for (int i = 1; i <= n; ++i) {
    ui::WGridLabelRow(kSwitchGrid, i, "Coefficient #" + std::to_string(i));
    // Grid rows count from 1 and flags from 0, so row 3 reads flag 2. The bound is tested first,
    // which keeps a larger i from indexing past the flags.
    const bool on = i <= kMaxRealImagSwitches && c.RealImag_Switch[static_cast<std::size_t>(i - 1)] != 0;
    ui::WGridPutCellCheckBox(kSwitchGrid, 1, i, on);
  }
  // With no rows the grid is disabled, so a count of 0 leaves nothing to tick.
  ui::WFieldEnable(kSwitchGrid, n > 0);
}

}  // namespace

// Creates the lists and the grid, shows the dialog, fills it from the job's run control and then
// runs its own loop. Dialog 103 calls it from its button handler, so that handler goes on only
// after this dialog has closed.
void Annealing_Options_Dialog() {
  detail::Note_Opened(kAnnealingDialog);
  constexpr int kD = kAnnealingDialog;
  job::Run_Control& c = job::Job().Control;
  ui::WListCreate(kD, kAlgorithmList, ui::WidgetKind::Combo,
                  {"Conventional Algorithm with Fixed Steps",
                   "Corana Algorithm using the whole interval as initial step (Adaptative Steps)",
                   "Corana Algorithm using the interval given by the user as initial step (Adaptative Steps)"});
  ui::WListCreate(kD, kInitialConfigurationList, ui::WidgetKind::Combo,
                  {"Initial configuration is given by user", "Random configuration"});
  ui::WGridCreate(kD, kSwitchGrid, {Grid_Column(ui::CellKind::CheckBox, "Switch")}, 0, kMaxRealImagSwitches);
  // Stays disabled until a switch count above 0 brings in rows through switch_rows.
  ui::WFieldEnable(kSwitchGrid, false);
  // Shown once its widgets stand, so that the dialog takes their size.
  general::Show(kD);
  general::Enable(kD, kSwapSpin, false);

  // The count fields are integer fields of the dialog, kept in their ranges.
  auto put_value = [&](int spin, int v) {
    ui::Dialog* d = ui::modeless_dialog(kD);
    if (d == nullptr) return;
    // The limits come from the field's own resource, so a job value outside them is shown as the
    // nearest limit, and OK then stores that limit. A number that matches no control goes on
    // unclamped.
    for (const ui::ControlState& s : d->controls())
      if (s.resource.number == spin) v = std::clamp(v, s.resource.minimum, s.resource.maximum);
    d->put_integer(spin, v);
    ui::refresh_modeless_field(kD, spin);
  };
  // The field holds text and OK parses that text again, so decimals the format drops do not return
  // to the job.
  auto put_real = [&](int field, double v) { general::Put_Text(kD, field, detail::Formatted(v, kRealFormat)); };
  if (c.NAlgor == 0 || c.NAlgor == 1) {
    // List entries and NAlgor are numbered differently: entry 1 is NAlgor 2, entry 2 is 0 and
    // entry 3 is 1. store applies the reverse mapping, so the two must be changed together.
    ui::WListSelect(kAlgorithmList, c.NAlgor == 0 ? 2 : 3);
    general::Put_Text(kD, kConvergenceLabel, kStepText);
  } else if (c.NAlgor == 2) {
    ui::WListSelect(kAlgorithmList, 1);
  }
  // Entry 1 stands for InitConf 1 and entry 2 for InitConf 0; other values select nothing here.
  if (c.InitConf == 0) ui::WListSelect(kInitialConfigurationList, 2);
  if (c.InitConf == 1) ui::WListSelect(kInitialConfigurationList, 1);
  // ISwap 0 means no swapping: the box stays clear and the count field disabled.
  if (c.ISwap != 0) {
    set_box(kD, kSwapBox, true);
    general::Enable(kD, kSwapSpin, true);
    put_value(kSwapSpin, c.ISwap);
  }
  put_value(kSolutionsSpin, c.Nsolu);
  put_value(kReflectionsSpin, c.Num_Ref);
  set_box(kD, kScaleBox, c.Nscalef != 0);
  put_real(kTemperature, c.T_ini);
  put_real(kCooling, c.Anneal);
  put_real(kAccept, c.Accept);
  put_value(kTemperatureCountSpin, c.NumTemps);
  put_value(kCyclesSpin, c.Nconfg);
  put_value(kExcludedCyclesSpin, c.NumThCyc);
  // A seed below 1 is not put, so the field keeps the value it came up with.
  if (c.Seed_Array[0] >= 1) put_value(kSeedSpin, c.Seed_Array[0]);
  if (c.Var_RealImag != 0) {
    // The count is limited to the flags held: a Var_RealImag of 20 shows 12 rows, and a negative
    // one shows none.
    const int n = std::clamp(c.Var_RealImag, 0, kMaxRealImagSwitches);
    put_value(kSwitchCountSpin, n);
    switch_rows(n);
  }

  // A missing text becomes an empty one, which Parse_Real rejects just as it rejects text that is
  // no number.
  auto real = [&](int field) { return general::Parse_Real(general::Get_Text(kD, field).value_or("")); };
  auto value = [&](int field) {
    // Lists are widgets and answer here; a field without a widget is read from the dialog's
    // integer value instead. If neither gives a value the result is 0, which is no list entry.
    if (ui::find_widget(field) != nullptr) return ui::WGetValue(field).value_or(0);
    const ui::Dialog* d = ui::modeless_dialog(kD);
    return d == nullptr ? 0 : d->get_integer(field).value_or(0);
  };
  // Copies the fields to the job in turn and returns false at the first real field that does not
  // parse, which keeps the dialog open.
  auto store = [&]() -> bool {
    const int algorithm = value(kAlgorithmList);
    // Entry 1 gives 2, entry 2 gives 0 and entry 3 gives 1. With nothing selected the value is 0
    // and NAlgor stays as it was.
    if (algorithm >= 1 && algorithm <= 3) c.NAlgor = algorithm == 1 ? 2 : algorithm - 2;
    const int initial = value(kInitialConfigurationList);
    if (initial == 1 || initial == 2) c.InitConf = initial == 1 ? 1 : 0;
    // An unticked box stores 0 whatever number the disabled field still shows.
    c.ISwap = box(kD, kSwapBox) ? value(kSwapSpin) : 0;
    c.Num_Ref = value(kReflectionsSpin);
    c.Nscalef = box(kD, kScaleBox) ? 1 : 0;
    c.Nsolu = value(kSolutionsSpin);
    const std::optional<double> t = real(kTemperature);
    if (!t) return false;
    c.T_ini = static_cast<float>(*t);
    const std::optional<double> a = real(kCooling);
    if (!a) return false;
    c.Anneal = static_cast<float>(*a);
    c.NumTemps = value(kTemperatureCountSpin);
    c.Nconfg = value(kCyclesSpin);
    const std::optional<double> acc = real(kAccept);
    if (!acc) return false;
    // A negative value asks for the chi-square cost, as in the control file.
    if (*acc < 0.0) c.Chi2_Cost = true;
    // The sign is carried by Chi2_Cost, so only the size is kept: -5 sets the flag and stores 5.
    c.Accept = static_cast<float>(std::fabs(*acc));
    c.NumThCyc = value(kExcludedCyclesSpin);
    // Every element takes the one seed typed; the dialog shows only the first.
    c.Seed_Array.fill(value(kSeedSpin));
    const int n = std::clamp(value(kSwitchCountSpin), 0, kMaxRealImagSwitches);
    if (n != 0) {
      c.Var_RealImag = n;
      for (int i = 1; i <= n; ++i)
        c.RealImag_Switch[static_cast<std::size_t>(i - 1)] =
            ui::WGridGetCellCheckBox(kSwitchGrid, 1, i).value_or(false) ? 1 : 0;
    }
    return true;
  };

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kD) {
      if (m.current == kSwapBox) {
        general::Enable(kD, kSwapSpin, box(kD, kSwapBox));
      } else if (m.current == kAlgorithmList) {
        // The label follows the algorithm, because the convergence value is a percentage for entry
        // 1 and a step for the other two.
        general::Put_Text(kD, kConvergenceLabel, value(kAlgorithmList) == 1 ? kAcceptedText : kStepText);
      } else if (m.current == kSwitchCountSpin) {
        const int n = std::clamp(value(kSwitchCountSpin), 0, kMaxRealImagSwitches);
        if (n == 0)
          ui::WFieldEnable(kSwitchGrid, false);
        else
          switch_rows(n);
      }
      return detail::Loop_Step::Continue;
    }
    // Past this point only button pushes of this dialog remain; other messages just keep the loop
    // running.
    if (m.type != ui::kMessagePushButton || m.window != kD) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kHelpButton: detail::Open_Help_Page("dialog_simann.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk:
        Mark_Job_Changed();
        if (store()) return detail::Loop_Step::Close;
        msg::Error_Stop_Message("Some fields are undefined");
        break;
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  // The handler captures locals by reference, so the loop has to end before this function returns.
  detail::Run_Dialog_Loop(kD, handle);
  detail::Close_Dialog(kD);
}

void General_Information_Dialog() {
  detail::Note_Opened(kGeneralDialog);
  constexpr int kD = kGeneralDialog;
  job::Job_Data& j = job::Job();
  ui::WListCreate(kD, kCalculationKindRadio, ui::WidgetKind::Radio,
                  {"Refinement/Calculation of a Powder Diffraction Profile",
                   "Refinement on Single Crystal Data / Integrated Intensity Data",
                   "Simulated Annealing Optimization (Integrated Intensities)"});
  general::Show(kD);
  // The annealing options apply to item 3 only, so the button starts disabled and is enabled below
  // for Cry 3.
  general::Enable(kD, kAnnealingButton, false);
  const std::string title(j.Files.Title.view());
  std::string shown = title.substr(0, 4) == "COMM" ? title.substr(4) : title;
  if (shown.size() > kTitleLength) shown.resize(kTitleLength);
  // Drops trailing blanks. For a title of blanks only, find_last_not_of gives npos, and adding 1
  // wraps it to 0, so the whole text is erased.
  shown.erase(shown.find_last_not_of(' ') + 1);
  general::Put_Text(kD, kTitleField, shown);
  // Item 1 stands for Cry 0 and also stays selected for a Cry that has no radio, 2 included.
  ui::WListSelect(kCalculationKindRadio, 1);
  switch (j.Control.Cry) {
    case 0: break;
    case 1: ui::WListSelect(kCalculationKindRadio, 2); break;
    case 3:
      ui::WListSelect(kCalculationKindRadio, 3);
      general::Enable(kD, kAnnealingButton, true);
      break;
    case 2: msg::Write_Info_Message("Option not available in Tesmo"); break;
    default: break;
  }
  set_box(kD, kOptimiseBox, j.Control.Opt);

  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged && m.window == kD) {
      // The button follows the radio at once, before anything is stored in the job.
      if (m.current == kCalculationKindRadio)
        general::Enable(kD, kAnnealingButton, ui::WGetValue(kCalculationKindRadio).value_or(1) == 3);
      return detail::Loop_Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kD) return detail::Loop_Step::Continue;
    switch (m.value) {
      // Runs to its end here. Its OK writes the annealing values itself, so Cancel in this dialog
      // does not take them back.
      case kAnnealingButton: Annealing_Options_Dialog(); break;
      case kHelpButton: detail::Open_Help_Page("dialog_general.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        std::string text = general::Get_Text(kD, kTitleField).value_or(shown);
        // The cut comes before the prefix is added, so the stored string can reach 85 characters,
        // 5 of them the prefix.
        if (text.size() > kTitleLength) text.resize(kTitleLength);
        j.Files.Title = j.Reader.Single_Pattern_Layout ? "COMM " + text : text;
        static constexpr int kCryOfItem[] = {0, 1, 3};
        const int item = ui::WGetValue(kCalculationKindRadio).value_or(1);
        // Radio items skip Cry 2: item 3 reads index 2 and gives Cry 3. The clamp keeps an
        // unexpected item inside the table, 0 being taken as item 1.
        j.Control.Cry = kCryOfItem[std::clamp(item, 1, 3) - 1];
        j.Control.Opt = box(kD, kOptimiseBox);
        Mark_Job_Changed();
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kD, handle);
  detail::Close_Dialog(kD);
}

}  // namespace editor::dialogs
