// The resources of the parameter dialogs 172, 194 and 170, the helpers they
// share and their registration with dialog 104's page buttons. Spins and
// grids are widgets the dialogs create when they open.
#include <algorithm>
#include <utility>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/dialogs_internal.h"
#include "editor/dialogs/parameters/parameter_dialogs.h"
#include "editor/dialogs/parameters/parameters_internal.h"
#include "editor/editor.h"
#include "foundations/messages.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"

namespace editor::dialogs {

namespace ui = platform::ui;
using CK = ui::ControlKind;

namespace {

using detail::control;

// Appends the shared buttons after the dialog's own controls, so a caller passes just what is
// particular to its dialog. The tab pages below do not go through here and carry no buttons; those
// of the dialog around them serve.
ui::DialogResource dialog(int id, std::string caption, std::vector<ui::ControlResource> controls) {
  ui::DialogResource d;
  d.id = id;
  d.caption = std::move(caption);
  d.controls = std::move(controls);
  d.controls.push_back(control(kRefineAll, CK::PushButton, "Refine All"));
  d.controls.push_back(control(kFixAll, CK::PushButton, "Fix All"));
  d.controls.push_back(control(1, CK::PushButton, "OK"));
  d.controls.push_back(control(2, CK::PushButton, "Cancel"));
  d.controls.push_back(control(kHelpButton, CK::PushButton, "Help"));
  return d;
}

// Fixed width of two: 7 gives " 7" and 42 gives "42". A number out of range is drawn to the
// nearest end, 120 to "99" and -3 to " 0".
std::string two_digits(int n) {
  const std::string s = std::to_string(std::clamp(n, 0, 99));
  return s.size() < 2 ? " " + s : s;
}

}  // namespace

// Ten characters for any phase number, "Phase  7  " for 7, so text set after the tag starts at the
// same place in each caption.
std::string Phase_Tag(int phase) { return "Phase " + two_digits(phase) + "  "; }
// The digit is held to 0..9, which keeps this tag at ten characters too.
std::string Pattern_Tag(int pattern) { return "Pattern " + std::to_string(std::clamp(pattern, 0, 9)) + " "; }

// The list is built afresh on each call and returned by value, so what Show's edit changes for one
// opening does not reach the next.
std::vector<ui::DialogResource> Parameter_Dialog_Resources() {
  std::vector<ui::DialogResource> d;
  // The labels in front of the widgets are numbered 20000 above them.
  d.push_back(dialog(kFurtherParametersDialog, "Rigid Body Parameters",
                     {control(20000 + kFurtherCountSpin, CK::Label, "Number of Parameters:")}));
  d.push_back(dialog(kIntegratedIntensityDialog, "Integrate Intensity",
                     {control(20000 + kCellGrid, CK::Group, "Cell Parameters"),
                      control(20000 + kScaleGrid, CK::Group, "Scale Factors"),
                      control(20000 + kExtinctionGrid, CK::Group, "Extintion Parameters")}));
  d.push_back(dialog(kPropagationVectorsDialog, "Propagation vectors",
                     {control(20000 + kVectorCount, CK::Label, "Number of Propagation vectors:"),
                      control(kMinusKBox, CK::CheckBox, "-k is added to the list")}));
  d.push_back(dialog(kInstrumentalDialog, "Intrumental Parameters",
                     {control(1345, CK::Group, "Coefficients"),
                      control(1050, CK::Group, "T.O.F. two-regime calibration: thermal part")}));
  d.push_back(dialog(kMicroAbsorptionDialog, "Microabsorption (X-Rays)",
                     {control(kMicroAbsorptionBox, CK::CheckBox, "Active Microabsorption option")}));
  d.push_back(dialog(kShiftDialog, "Shift Parameters",
                     {control(kShiftInUseBox, CK::CheckBox, "Shift Parameters in use"),
                      control(20000 + kShiftGrid, CK::Group, "hkl-dependent shift parameters")}));
  // The tab pages: their widgets are made when the dialog opens.
  for (const auto& [page, caption] : {std::pair{kShiftAxisPage, "Shift Axis Vector"},
                                      std::pair{kShiftRulesPage, "Rules for Shifts on Bragg Pos."},
                                      std::pair{kShiftTermsPage, "General Shift Formulation"}}) {
    // A fresh resource per pass, since the last line of the loop moves it into the list.
    ui::DialogResource r;
    r.id = page;
    r.caption = caption;
    if (page == kShiftRulesPage) r.controls.push_back(control(20000 + kShiftRulesGrid, CK::Label, "n1 H+ n2 K+ n3 L=n4 N + n5"));
    if (page == kShiftTermsPage) r.controls.push_back(control(20000 + kShiftClassCombo, CK::Label, "Laue Class:"));
    d.push_back(std::move(r));
  }
  // The second-wavelength box is a control of the dialog and not a widget of a page. The profile
  // dialog therefore sets it in the edit it gives to Show and reads it back with get_check_box.
  d.push_back(dialog(kProfileDialog, "Profile Parameters",
                     {control(1017, CK::Group, "Factors"), control(1025, CK::Group, "Cell Parameters"),
                      control(kSecondWavelengthBox, CK::CheckBox, "Refine FWHM for second wavelength")}));
  for (const auto& [page, caption] : {std::pair{kWidthPage, "FWHM / Shape Parameters"},
                                      std::pair{kAsymmetryPage, "Asymmetry Parameters"},
                                      std::pair{kOrientationPage, "Preferred Orientation"}}) {
    ui::DialogResource r;
    r.id = page;
    r.caption = caption;
    // The asymmetry page matches neither test and stays without labels.
    if (page == kWidthPage) {
      r.controls.push_back(control(20000 + kWidthGrid, CK::Label, "FWHM Parameters"));
      r.controls.push_back(control(20000 + kShapeGrid, CK::Label, "Shape Parameters"));
    }
    if (page == kOrientationPage) {
      r.controls.push_back(control(20000 + kAxisCountSpin, CK::Label, "N. of Preferred Orientations:"));
      r.controls.push_back(control(20000 + kIntegrationSpin, CK::Label, "Integration Step:"));
    }
    d.push_back(std::move(r));
  }
  d.push_back(dialog(kMicrostructureDialog, "Anisotropic Microestructure Information",
                     {control(20000 + kFormulationCombo, CK::Label, "Model:")}));
  // The pages of 198 and of its two inner tab controls: labels only.
  struct Page_Labels {
    // One tab page as a table row. The label numbers are stored with the 20000 already added, so
    // the loop below passes them on unchanged.
    int page;
    const char* caption;
    std::vector<std::pair<int, const char*>> labels;
  };
  // An empty label list is valid: the page still gets its resource with number and caption, but no
  // controls.
  const std::vector<Page_Labels> pages = {
      {kStrainPage,
       "Strain",
       {{20000 + kStrainCoefficientGrid, "Anisotropic strain parameters"},
        {20000 + kLorentzStrainGrid, "Lorentzian strain mixing coefficient"},
        {20000 + kStrainModelCombo, "Model:"}}},
      {kSizePage, "Size", {{20000 + kSizeModelCombo, "Model:"}}},
      {kAxialVectorPage, "Axial Vector", {}},
      {kAdditionalStrainPage, "Additional Parameters", {}},
      {kStrainHarmonicsPage, "Broadening model (Quartic form)", {{20000 + kStrainClassCombo, "Laue class:"}}},
      {kPlateletPage, "Platelets Vector", {}},
      {kSizeRulesPage, "Broadening rules on reflections", {{20000 + kSizeRulesGrid, "n1 H + n2 K + n3 L = n4 N + n5"}}},
      {kSizeHarmonicsPage, "Broadening Size (SH)", {{20000 + kSizeClassCombo, "Laue class:"}}},
      {kGeneralSizePage, "Generalized Size Parameters", {}}};
  for (const Page_Labels& p : pages) {
    ui::DialogResource r;
    r.id = p.page;
    r.caption = p.caption;
    for (const auto& [number, text] : p.labels) r.controls.push_back(control(number, CK::Label, text));
    d.push_back(std::move(r));
  }
  return d;
}

// Keys are the button numbers of dialog 104. The handlers take the phase first and the pattern
// second, both counted from 1 as the dialogs expect.
void Register_Parameter_Dialogs() {
  Page_Dialogs()[1271] = [](int k, int q) { Profile_Parameters_Dialog(k, q); };
  Page_Dialogs()[1383] = [](int k, int q) { Shift_Parameters_Dialog(k, q); };
  Page_Dialogs()[1346] = [](int k, int q) { Microstructure_Dialog(k, q); };
  // Instrumental values belong to a pattern alone, so the phase is dropped here and in the next
  // entry.
  Page_Dialogs()[1127] = [](int, int p) { Instrumental_Parameters_Dialog(p); };
  Page_Dialogs()[1126] = [](int, int p) { Micro_Absorption_Dialog(p); };
  Page_Dialogs()[1396] = [](int k, int q) { Further_Parameters_Dialog(k, q); };
  // Button 1271 already leads to the profile dialog; the offset gives its second dialog a key of
  // its own, 101271.
  Page_Dialogs()[1271 + 100000] = [](int k, int q) { Integrated_Intensity_Dialog(k, q); };
  Page_Dialogs()[1273] = [](int k, int q) { Propagation_Vectors_Dialog(k, q); };
}

namespace parameters {

// The resources must be installed before the dialog is shown by its number. The edit is the place
// to set captions and the first state of boxes, as the profile dialog does.
bool Show(int dialog, const std::function<void(ui::DialogResource&)>& edit) {
  detail::Install_Family_Resources(Parameter_Dialog_Resources(), dialog, edit);
  return ui::show_modeless_dialog(dialog);
}

// Widgets are looked up first, by number alone; dialog matters just for a number that no widget
// has.
void Enable(int dialog, int control, bool enabled) {
  if (ui::find_widget(control) != nullptr) {
    ui::WFieldEnable(control, enabled);
    return;
  }
  // With the dialog not shown there is nothing to grey, and the call has no effect.
  if (ui::modeless_dialog(dialog) != nullptr) ui::modeless_field_state(dialog, control, enabled);
}

// The first WInfoError discards an error left by an earlier call, which would otherwise be blamed
// on this cell.
std::optional<float> Cell_Real(int grid, int column, int row) {
  ui::WInfoError();
  const std::optional<double> v = ui::WGridGetCellReal(grid, column, row);
  // WInfoError stands first so that it runs, and clears the state, whatever the other tests give.
  // The test of v must precede *v, which may not be read from an empty optional.
  const bool bad = ui::WInfoError() != ui::kErrorNone || !v || *v == ui::kUndefinedReal;
  if (bad) return std::nullopt;
  return static_cast<float>(*v);
}

// Keeps an untouched value from being rounded by its own display. With "(f12.6)" a job value of
// 0.12345678 shows as 0.123457; while that text stands, 0.12345678 is returned, and after an edit
// to 0.2 the cell's 0.2. The format must be the one the cell was filled with, or the texts differ
// and the rounded number is taken.
std::optional<float> Cell_Value(int grid, int column, int row, float shown, std::string_view format) {
  const std::optional<std::string> text = ui::WGridGetCellString(grid, column, row);
  // Drops any error the text read left behind, as the next line may return without going through
  // Cell_Real.
  ui::WInfoError();
  if (text && *text == ui::format_value(shown, format)) return shown;
  return Cell_Real(grid, column, row);
}

// All five or none: the first bad cell ends the read, so a caller never gets a half-filled rule.
// Zero is a valid index and is not taken for a blank.
std::optional<std::array<int, 5>> Rule_Indices(int grid, int row) {
  std::array<int, 5> n{};
  for (int c = 1; c <= 5; ++c) {
    ui::WInfoError();
    const std::optional<int> x = ui::WGridGetCellInteger(grid, c, row);
    if (ui::WInfoError() != ui::kErrorNone || !x.has_value() || *x == ui::kUndefinedInteger) return std::nullopt;
    // Grid columns count from 1 and the array from 0: column 5 goes to n[4].
    n[static_cast<std::size_t>(c - 1)] = *x;
  }
  return n;
}

// Touches no job data: what the caller stored before an incomplete read stays stored.
detail::Loop_Step Close_If_Complete(bool complete) {
  if (complete) return detail::Loop_Step::Close;
  tavelox::messages::Error_Stop_Message("Some fields are undefined");
  return detail::Loop_Step::Continue;
}

}  // namespace parameters
}  // namespace editor::dialogs
