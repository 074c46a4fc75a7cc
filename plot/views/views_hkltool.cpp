// The reflection-generation tool's dialogs: set-up 157 and the modeless
// tool 156 with the cell fields and the six sliders.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "foundations/messages.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/views/views_hklgen.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::views {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;

namespace {

// Turns a trial space group and cell into reflection marks through two dialogs. The set-up passes
// the symbol and x-space values to HKLGen_Accept; the tool then writes field texts or slider moves
// into HKLGen().Cell, calls HKLGen_Generate and redraws. The tool alternates between an idle
// state, with the free fields editable and the sliders off, and a running state with the reverse.
// start() must come before the sliders are used, since it fills the Base_Cell that slider()
// multiplies. g_tool holds that base and the step scales, while the cell itself lives in HKLGen().
HKLGen_Tool g_tool;

ui::ControlResource control(int number, ui::ControlKind kind, std::string caption, std::string text = {}) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  c.text = std::move(text);
  return c;
}

// Three decimals are all that a field keeps, so a cell value that goes out through put_cell and
// comes back through read_cell is rounded to 0.001.
std::string real_text(float v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%10.3f", static_cast<double>(v));
  return buf;
}

// The view is copied because strtof needs a terminated string. Parsing stops at the first
// character that is not part of the number, so "5.43 A" gives 5.43. Text without a number gives 0,
// which HKLGen_Generate refuses as a cell parameter and HKLGen_Accept as a wavelength.
float text_real(std::string_view t) {
  const std::string s(t);
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  return end == s.c_str() ? 0.0f : v;
}

// Which of a, b, c, alpha, beta, gamma the crystal system leaves free.
std::array<bool, 6> free_parameters(std::string_view s) {
  // Must agree with HKLGen_Constrain: a parameter which that function overwrites has to be false
  // here, or the user could edit a value that is then replaced.
  if (s == "Triclinic") return {true, true, true, true, true, true};
  if (s == "Monoclinic") return {true, true, true, false, true, false};
  if (s == "Orthorhombic") return {true, true, true, false, false, false};
  // Only a and c are free; b follows a, and the angles are fixed.
  if (s == "Tetragonal" || s == "Trigonal" || s == "Hexagonal") return {true, false, true, false, false, false};
  if (s == "Cubic") return {true, false, false, false, false, false};
  // An empty or unknown system frees nothing, so its fields and sliders stay disabled.
  return {false, false, false, false, false, false};
}

// The buttons and "Fine" boxes of the shown tool dialog.
void control_state(int control, bool enabled) { ui::modeless_field_state(kDialogHklTool, control, enabled); }

// Only the texts change here; the caller sets the matching Step_Scale.
void step_labels(std::size_t p, std::string_view step) {
  ui::WTextPut(kHklLeftLabels[p], "-" + std::string(step));
  ui::WTextPut(kHklRightLabels[p], "+" + std::string(step));
}

// Every opening: the coarse steps, the "Fine" boxes unchecked.
void set_step_labels() {
  ui::Dialog* d = ui::modeless_dialog(kDialogHklTool);
  for (std::size_t p = 0; p < 6; ++p) {
    step_labels(p, "50%");
    if (d != nullptr) {
      d->put_check_box(kHklFineBoxes[p], false);
      ui::refresh_modeless_field(kDialogHklTool, kHklFineBoxes[p]);
    }
  }
  g_tool.Step_Scale.fill(200.0f);
}

// All six are written, the fixed ones too, so that a b or c tied to a shows its current value.
void put_cell() {
  for (std::size_t i = 0; i < 6; ++i) ui::WTextPut(kHklCellFields[i], real_text(HKLGen().Cell[i]));
}

// The free parameters read from their fields, the fixed ones set.
void read_cell() {
  const std::array<bool, 6> f = free_parameters(HKLGen().Crystal_System);
  for (std::size_t i = 0; i < 6; ++i) {
    // The text of a fixed parameter is ignored. A free one whose field gives no text keeps its
    // earlier value.
    if (!f[i]) continue;
    const std::optional<std::string> t = ui::WTextGet(kHklCellFields[i]);
    if (t) HKLGen().Cell[i] = text_real(*t);
  }
  // Comes after the loop because the tied lengths copy the a just read: a cubic cell with 5.43
  // typed for a gets b = c = 5.43.
  HKLGen_Constrain(HKLGen().Cell, HKLGen().Crystal_System);
}

// The idle state: labels, sliders off, the free fields editable.
void cell_fields() {
  control_state(kHklStart, true);
  control_state(kHklChange, true);
  control_state(kHklStop, false);
  ui::WTextPut(kHklGroupLabel, HKLGen().Symbol);
  ui::WTextPut(kHklSystemLabel, HKLGen().Crystal_System);
  for (int s : kHklSliders) ui::WFieldEnable(s, false);
  for (int b : kHklFineBoxes) control_state(b, false);
  // The cell may still hold values of an earlier crystal system. The corrected numbers reach the
  // fields with put_cell, which each caller runs next.
  HKLGen_Constrain(HKLGen().Cell, HKLGen().Crystal_System);
  const std::array<bool, 6> f = free_parameters(HKLGen().Crystal_System);
  for (std::size_t i = 0; i < 6; ++i) ui::WFieldEnable(kHklCellFields[i], f[i]);
  g_tool.Running = false;
}

void open_tool() {
  // On failure Active stays false, so the next HKLGen_Command tries to open the tool again.
  if (!ui::show_modeless_dialog(kDialogHklTool)) return;
  ui::WTextCreate(kDialogHklTool, kHklGroupLabel, 60);
  ui::WTextCreate(kDialogHklTool, kHklSystemLabel, 60);
  for (std::size_t i = 0; i < 6; ++i) {
    ui::WTextCreate(kDialogHklTool, kHklCellFields[i], 40);
    ui::WTrackBarCreate(kDialogHklTool, kHklSliders[i], -40, 40, 0);
    ui::WTextCreate(kDialogHklTool, kHklLeftLabels[i], 6);
    ui::WTextCreate(kDialogHklTool, kHklRightLabels[i], 6);
  }
  // These three calls write to the widgets and controls of the dialog, so they follow its opening
  // and the creation loop.
  set_step_labels();
  cell_fields();
  put_cell();
  g_tool.Active = true;
}

// HKLGen() is left alone, so the symbol and cell are still there at the next opening, while the
// base cell and step scales return to their defaults. The redraw is last because it reads the
// graph state set just before it.
void close_tool() {
  ui::remove_widgets_of(kDialogHklTool);
  ui::close_modeless_dialog(kDialogHklTool);
  g_tool = HKLGen_Tool{};
  Set_Graph_Calculation(0);
  Set_Graph_Single();
  Plot_Redraw();
}

// A failed generation returns before any control is switched, which leaves the fields editable for
// a correction.
void start() {
  read_cell();
  std::string message;
  if (!HKLGen_Generate(message)) {
    tavelox::messages::Error_Stop_Message(message);
    return;
  }
  Plot_Redraw();
  // Taken after HKLGen_Generate, which stores the constrained cell. Slider position 0 then stands
  // for exactly this cell. Step_Scale is not touched, so a "Fine" box left checked keeps its step
  // through Stop and Start.
  g_tool.Base_Cell = HKLGen().Cell;
  const std::array<bool, 6> f = free_parameters(HKLGen().Crystal_System);
  for (std::size_t i = 0; i < 6; ++i) {
    ui::WPutValue(kHklSliders[i], 0);
    ui::WFieldEnable(kHklSliders[i], f[i]);
    control_state(kHklFineBoxes[i], f[i]);
    // While running, the sliders alone change the cell; a typed value would not be read before the
    // next start.
    ui::WFieldEnable(kHklCellFields[i], false);
  }
  control_state(kHklStart, false);
  control_state(kHklChange, false);
  control_state(kHklStop, true);
  g_tool.Running = true;
  put_cell();
}

// A move of a slider that is not free leaves the cell as it is, but the marks are still generated
// and drawn again.
void slider(std::size_t p) {
  const std::string system = HKLGen().Crystal_System;
  const std::array<bool, 6> f = free_parameters(system);
  const int k = ui::WGetValue(kHklSliders[p]).value_or(0);
  auto& c = HKLGen().Cell;
  if (f[p]) {
    // Computed from the base and not from the current value, so successive moves do not add up.
    // With base 5 and position 20, a scale of 200 gives (0.1 + 1) * 5 = 5.5, and a scale of 10000
    // gives 5.01.
    c[p] = (static_cast<float>(k) / g_tool.Step_Scale[p] + 1.0f) * g_tool.Base_Cell[p];
    // The lengths tied to a follow it at once, sliders included, so that dialog and cell agree
    // before the generation.
    if (p == 0 && (system == "Tetragonal" || system == "Trigonal" || system == "Hexagonal" || system == "Cubic")) {
      ui::WPutValue(kHklSliders[1], k);
      c[1] = c[0];
      if (system == "Cubic") {
        ui::WPutValue(kHklSliders[2], k);
        c[2] = c[0];
      }
    }
    put_cell();
  }
  std::string message;
  HKLGen_Generate(message);  // a failure keeps the previous marks, unshown
  Plot_Redraw();
}

// A "Fine" box: the base value taken again, the slider back at 0, the step
// of the box's state. No generation.
void fine_box(std::size_t p) {
  // The current value becomes the base before the slider returns to 0, so changing the step does
  // not make the parameter jump: an a moved from 5 to 5.5 stays 5.5 and further moves count from
  // there.
  g_tool.Base_Cell[p] = HKLGen().Cell[p];
  ui::WPutValue(kHklSliders[p], 0);
  const ui::Dialog* d = ui::modeless_dialog(kDialogHklTool);
  const bool fine = d != nullptr && d->get_check_box(kHklFineBoxes[p]).value_or(false);
  const bool length = p < 3;
  if (fine) {
    // Angles get a larger fine step than lengths: position 20 changes a length by 0.2% and an
    // angle by 1%, for example 90 to 90.9.
    g_tool.Step_Scale[p] = length ? 10000.0f : 2000.0f;
    step_labels(p, length ? "1%" : "5%");
  } else {
    g_tool.Step_Scale[p] = 200.0f;
    step_labels(p, "50%");
  }
}

}  // namespace

HKLGen_Tool& HKLGen_Tool_State() { return g_tool; }
// Resets the stored state only; a dialog that is open is not closed by it.
void Reset_HKLGen_Tool() { g_tool = HKLGen_Tool{}; }

std::vector<ui::DialogResource> HKLGen_Dialog_Resources() {
  using K = ui::ControlKind;
  ui::DialogResource setup{kDialogHklSetup, "HKL Gen", {}};
  setup.controls = {control(kHklSymbolField, K::Text, "Sp. group"), control(kHkl2Theta, K::CheckBox, "2theta"),
                    control(kHklTof, K::CheckBox, "TOF"),       control(kHklWavelength, K::Text, ": Wavelength"),
                    control(kHklDtt1, K::Text, ": dtt1"),        control(kHklDtt2, K::Text, ": dtt2"),
                    control(ui::kButtonOk, K::PushButton, "OK"), control(ui::kButtonCancel, K::PushButton, "Cancel")};
  ui::DialogResource tool{kDialogHklTool, "HKL Gen", {}};
  tool.controls = {control(1501, K::Label, "Space group :"), control(1502, K::Label, "Crystal system :"),
                   control(kHklChange, K::PushButton, "Change"), control(1503, K::Group, "Cell parameters"),
                   control(1504, K::Label, "Fine"),
                   control(kHklFineBoxes[0], K::CheckBox, ""),
                   control(kHklFineBoxes[1], K::CheckBox, ""),
                   control(kHklFineBoxes[2], K::CheckBox, ""),
                   control(kHklFineBoxes[3], K::CheckBox, ""),
                   control(kHklFineBoxes[4], K::CheckBox, ""),
                   control(kHklFineBoxes[5], K::CheckBox, ""),
                   control(1505, K::Label, "0%"),
                   control(kHklStart, K::PushButton, "Start HKL Gen"), control(kHklStop, K::PushButton, "Stop HKL Gen"),
                   control(ui::kButtonCancel, K::PushButton, "Close")};
  // The group's and the system's text fields beside their labels.
  tool.controls[0].beside = kHklGroupLabel;
  // Indexes 0 and 1 are the first two entries of the list above; a control inserted before them
  // would shift the fields to other labels.
  tool.controls[1].beside = kHklSystemLabel;
  return {setup, tool};
}

void HKLGen_Setup(bool& error, std::string& message) {
  // Set first so that each early return counts as a failure; only the last line can clear it.
  error = true;
  const std::string x(Xspace_Vars().Xspace.trimmed());
  pt::Profile_Table_Type& t = pt::Profile_Table();
  if (x != "2theta" && x != "TOF" && x != "d-space" && x != "q-space" && x != "s-space") {
    message = "xspace not permitted for this operation";
    return;
  }
  if (!ui::WDialogLoad(kDialogHklSetup)) return;
  ui::WDialogPutString(kHklSymbolField, HKLGen().Symbol);
  const float l1 = t.nperfiles >= 1 ? t.Mono(1).Conversion[0] : 0.0f;
  const float l2 = t.nperfiles >= 1 ? t.Mono(1).Conversion[1] : 0.0f;
  ui::WDialogPutCheckBox(kHkl2Theta, x == "2theta");
  ui::WDialogPutCheckBox(kHklTof, x == "TOF");
  // Only the controls of the present x-space can be changed; d, q and s
  // show the profile's values without reading them back.
  ui::WDialogFieldState(kHkl2Theta, x == "2theta");
  ui::WDialogFieldState(kHklWavelength, x == "2theta");
  ui::WDialogFieldState(kHklTof, x == "TOF");
  ui::WDialogFieldState(kHklDtt1, x == "TOF");
  ui::WDialogFieldState(kHklDtt2, x == "TOF");
  // The values in full: what is read back is stored.
  auto full = [](float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return std::string(buf);
  };
  // In d, q and s the profile's own scattering variable decides which fields are filled, since
  // Conversion holds a wavelength or the two dtt values accordingly.
  std::string scat = x;
  if (x != "2theta" && x != "TOF" && t.nperfiles >= 1) scat = std::string(t.Mono(1).Scattering_Variable.trimmed());
  if (scat == "2theta") ui::WDialogPutString(kHklWavelength, full(l1));
  if (scat == "TOF") {
    ui::WDialogPutString(kHklDtt1, full(l1));
    ui::WDialogPutString(kHklDtt2, full(l2));
  }
  const int pressed = ui::WDialogShow();
  // The fields are read before the dialog is unloaded, even when it was cancelled. Values not read
  // for the present x-space keep those of the profile.
  const std::string symbol = ui::WDialogGetString(kHklSymbolField).value_or("");
  float v1 = l1, v2 = l2;
  if (x == "2theta") v1 = text_real(ui::WDialogGetString(kHklWavelength).value_or(""));
  if (x == "TOF") {
    v1 = text_real(ui::WDialogGetString(kHklDtt1).value_or(""));
    v2 = text_real(ui::WDialogGetString(kHklDtt2).value_or(""));
  }
  ui::WDialogUnload();
  if (pressed != ui::kButtonOk) {
    // Both callers compare against this exact text to stay silent after Cancel.
    message = "Cancelled";
    return;
  }
  error = !HKLGen_Accept(symbol, v1, v2, message);
}

void HKLGen_Command() {
  bool error = true;
  std::string message;
  HKLGen_Setup(error, message);
  if (error) {
    if (message != "Cancelled") tavelox::messages::Error_Stop_Message(message);
    return;
  }
  if (g_tool.Active) return;
  // Both lists are emptied before sub-mode 4 is set, so that no marks of an earlier session show
  // before the first Start.
  HKLGen().Refl.clear();
  Plot().HKLGen_Refl.clear();
  Set_Graph_Calculation(4);
  open_tool();
}

void HKLGen_Dialog(const ui::Message& m) {
  if (m.type == ui::MessageType::CloseRequest) return close_tool();
  if (m.type == ui::kMessagePushButton) {
    switch (m.value) {
      case kHklStart: return start();
      // Stop only returns to the idle state. The last marks are kept, and the redraw shows them
      // again.
      case kHklStop:
        cell_fields();
        put_cell();
        Plot_Redraw();
        return;
      case kHklChange: {
        bool error = true;
        std::string message;
        HKLGen_Setup(error, message);
        if (error) {
          if (message != "Cancelled") tavelox::messages::Error_Stop_Message(message);
          return;
        }
        // A new group does not generate by itself: the constrained cell is shown, and the marks
        // change at the next Start.
        cell_fields();
        put_cell();
        return;
      }
      case ui::kButtonCancel: return close_tool();
      default: return;
    }
  }
  if (m.type == ui::kMessageFieldChanged) {
    // The range is a coarse filter. It also contains cell field numbers such as 1427, which match
    // nothing in the loop and are ignored.
    if (m.current != m.value || m.current < 1426 || m.current > 1512) return;
    for (std::size_t p = 0; p < kHklSliders.size(); ++p) {
      if (m.current == kHklSliders[p]) return slider(p);
      if (m.current == kHklFineBoxes[p]) return fine_box(p);
    }
  }
}

}  // namespace plot::views
