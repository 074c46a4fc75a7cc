// The X-ray anode lines and their dialog (see shell_spectral.h).
#include "plot/shell/shell_spectral.h"

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/views/views_state.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;

namespace {

// Lets the user set the three wavelengths of profile 1 from the anode table or by hand.
// Spectral_Lines_Dialog turns the profile's first wavelength into a combo option through
// Anode_Option, and fill_grid writes that option's lines into the grid, again whenever the combo
// changes. OK copies the grid into the profile's Conversion values. The grid must exist before
// fill_grid runs, since it writes straight into the cells.
void fill_grid(int option) {
  for (int r = 1; r <= 3; ++r) {
    if (option >= 2 && option <= 8) {
      // Option 1 is "User define", so the table starts at option 2: option 4 reads index 2, the Cu
      // lines.
      const Tube_Lines& t = kXrayTubeLines[static_cast<std::size_t>(option - 2)];
      const float v[3] = {t.k_alpha1, t.k_alpha2, t.k_beta};
      ui::WGridPutCellReal(kSpectralGrid, 1, r, v[r - 1], "(f8.5)");
    } else {
      ui::WGridPutCellReal(kSpectralGrid, 1, r, ui::kUndefinedReal, "(f8.5)");
    }
  }
  // The tungsten line is the same for every option, and OK reads back rows 1 to 3 only.
  ui::WGridPutCellReal(kSpectralGrid, 1, 4, kTungstenLAlpha1, "(f8.5)");
  ui::WGridStateCell(kSpectralGrid, 1, 4, true);
}

}  // namespace

int Anode_Option(float lambda1) noexcept {
  // Written as a negated comparison so that a NaN also ends as "User define".
  if (!(lambda1 > 0.05f)) return 1;
  // The first match wins: 1.5406 differs from Cu, at index 2, by about 0.00001 and gives option 4.
  for (std::size_t k = 0; k < kXrayTubeLines.size(); ++k)
    if (std::fabs(kXrayTubeLines[k].k_alpha1 - lambda1) <= 0.01f) return static_cast<int>(k) + 2;
  return 1;
}

void Spectral_Lines_Dialog() {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  // Mono(1) is read below, so at least one profile must be loaded; without one the dialog is not
  // even opened.
  if (t.nperfiles < 1 || !ui::show_modeless_dialog(kDialogSpectral)) return;
  std::vector<std::string> options{"User define"};
  for (const Tube_Lines& l : kXrayTubeLines) options.emplace_back(l.anode);
  ui::WListCreate(kDialogSpectral, kSpectralCombo, ui::WidgetKind::Combo, options);
  std::vector<ui::GridColumn> columns(1);
  columns[0] = {ui::CellKind::Real, "Lambda", "(f8.5)", {}, INT_MIN, INT_MAX, 0};
  ui::WGridCreate(kDialogSpectral, kSpectralGrid, columns, 4, 4);
  const char* rows[4] = {"K-alpha1", "K-alpha2", "K-beta", "L-alpha1 (W)"};
  for (int r = 1; r <= 4; ++r) ui::WGridLabelRow(kSpectralGrid, r, rows[r - 1]);
  const int option = Anode_Option(t.Mono(1).Conversion[0]);
  ui::WListSelect(kSpectralCombo, option);
  fill_grid(option);
  for (;;) {
    const ui::Message m = ui::wait_message();
    if (m.type == ui::MessageType::Expose) views::Plot_Repaint();
    // Closing the main window ends the dialog as Cancel would (the loop
    // would otherwise wait for ever on a window that is gone).
    if (m.type == ui::MessageType::CloseRequest && m.window == ui::kMainWindow) break;
    // Messages of other windows are dropped, which makes this modeless dialog act as a modal one;
    // only Expose is served above.
    if (m.window != kDialogSpectral) continue;
    if (m.type == ui::kMessageFieldChanged && m.current == kSpectralCombo) {
      // A combo without a value counts as option 1, which leaves the three cells undefined.
      fill_grid(ui::WGetValue(kSpectralCombo).value_or(1));
      continue;
    }
    if (m.type == ui::MessageType::CloseRequest || (m.type == ui::kMessagePushButton && m.value == ui::kButtonCancel)) break;
    if (m.type != ui::kMessagePushButton || m.value != ui::kButtonOk) continue;
    bool undefined = false;
    float v[3] = {0, 0, 0};
    for (int r = 1; r <= 3; ++r) {
      const std::optional<double> c = ui::WGridGetCellReal(kSpectralGrid, 1, r);
      undefined = undefined || !c || *c == ui::kUndefinedReal;
      v[r - 1] = c && *c != ui::kUndefinedReal ? static_cast<float>(*c) : 0.0f;
    }
    // One undefined cell refuses the whole set before the profile is touched, and the dialog stays
    // open for another try.
    if (undefined) {
      ui::WMessageBox(ui::kButtonsOk, ui::kIconExclamation, 1, "Some values were undefined", "Spectral Lines");
      continue;
    }
    for (int r = 0; r < 3; ++r) t.Mono(1).Conversion[static_cast<std::size_t>(r)] = v[r];
    if (v[0] <= std::numeric_limits<float>::min() || v[1] <= std::numeric_limits<float>::min() ||
        v[2] <= std::numeric_limits<float>::min()) {
      ui::WMessageBox(ui::kButtonsOk, ui::kIconExclamation, 1, "One or more values were zeros!", "Spectral Lines");
      continue;
    }
    break;
  }
  // Each way out of the loop is a break, so the widgets and the dialog are removed on OK, Cancel
  // and closing alike.
  ui::remove_widgets_of(kDialogSpectral);
  ui::close_modeless_dialog(kDialogSpectral);
}

std::vector<ui::DialogResource> Spectral_Dialog_Resources() {
  ui::ControlResource ok, cancel;
  ok.number = ui::kButtonOk;
  ok.kind = ui::ControlKind::PushButton;
  ok.caption = "OK";
  cancel = ok;
  cancel.number = ui::kButtonCancel;
  cancel.caption = "Cancel";
  return {{kDialogSpectral, "Wavelengths for Spectral Lines", {ok, cancel}}};
}

}  // namespace plot::shell
