// Admission of a new profile into the present x-space, and the conversion
// of the loaded profiles.
#include "plot/views/views_admission.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::views {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;

namespace {

// Decides whether a new profile fits the present x-space, and moves the loaded profiles from one
// x-space to another. Check_Profile_Xspace lets the first profile choose the space; later ones
// must match it, or are converted on entry when the space is d, q or s. Convert_Xspace checks
// names and conversion quantities first, then converts the profiles in place through d-spacing
// where needed, and sets the new space last. Both rely on Conversion[0] and [1], which hold a
// wavelength or dtt1/dtt2 depending on the variable the profile was read in, and report through
// error and message.
constexpr std::array<std::string_view, 6> kGeneral{"Lambda", "Energy", "Temperature", "Frequency", "Time", "Distance"};

// The match is exact, so the name must come without trailing blanks. "mono" is not in the list and
// has its own branches.
bool general(std::string_view v) {
  for (std::string_view g : kGeneral)
    if (g == v) return true;
  return false;
}

// Cuts blanks only, not tabs; a text of blanks gives "", since find_last_not_of then finds
// nothing.
std::string trim_right(std::string_view s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string two_lines(std::string_view first, std::string_view second) {
  return std::string(first) + "\r" + std::string(second);
}

std::string real_text(float v, int decimals) {
  // The longest float has 39 digits before the point; with sign, point, 5 decimals and the
  // terminator that is 47 characters. More than 6 decimals could be cut short.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
  return buf;
}

// A missing field or a text that does not start with a number gives 0, which the checks then
// refuse. "1.54 A" gives 1.54.
float read_real(int field) {
  const std::optional<std::string> t = ui::WDialogGetString(field);
  if (!t) return 0.0f;
  char* end = nullptr;
  const float v = std::strtof(t->c_str(), &end);
  return end == t->c_str() ? 0.0f : v;
}

ui::ControlResource text(int number, std::string caption, std::string initial = {}) {
  ui::ControlResource c;
  c.number = number;
  c.kind = ui::ControlKind::Text;
  c.caption = std::move(caption);
  c.text = std::move(initial);
  return c;
}

ui::ControlResource button(int number, std::string caption) {
  ui::ControlResource c;
  c.number = number;
  c.kind = ui::ControlKind::PushButton;
  c.caption = std::move(caption);
  return c;
}

// The wavelength prompt (dtt false) or the dtt prompt (dtt true): true when
// the profile may be converted.
bool prompt(Pattern& p, const Prf_Record& r, bool dtt, bool& error, std::string& message) {
  const std::string name(r.Filename.trimmed());
  auto check = [&] {
    if (dtt) {
      Check_Profile_Dtt(p, name, error, message);
    } else {
      Check_Profile_Wavelength(p, name, error, message);
    }
  };
  check();
  // A profile that already has a usable quantity passes without a dialog.
  if (!error) return true;
  // When the dialog cannot be loaded, error and message from the check above stand and tell the
  // caller why.
  if (!ui::WDialogLoad(dtt ? kDialogSetDtt : kDialogSetLambda)) return false;
  ui::WDialogPutString(kFieldFilename, name);
  if (dtt) {
    ui::WDialogPutString(kFieldDtt1, real_text(p.Conversion[0], 5));
    ui::WDialogPutString(kFieldDtt2, real_text(p.Conversion[1], 5));
  } else {
    ui::WDialogPutString(kFieldLambda, real_text(p.Conversion[0], 5));
  }
  const int pressed = ui::WDialogShow();
  // The typed values go into the profile before the button is looked at.
  if (dtt) {
    // These writes stay in the profile even if the dialog is then cancelled. They must come before
    // WDialogUnload, as the fields are read from the loaded dialog.
    p.Conversion[0] = read_real(kFieldDtt1);
    p.Conversion[1] = read_real(kFieldDtt2);
  } else {
    // 60 is stored as 50, and -1 as 0, which the second check refuses. The dtt values are stored
    // as typed.
    p.Conversion[0] = std::clamp(read_real(kFieldLambda), 0.0f, 50.0f);
  }
  ui::WDialogUnload();
  // Anything but OK, such as closing the dialog, counts as a cancel.
  if (pressed != ui::kButtonOk) {
    message = "Load profile cancelled";
    error = true;
    return false;
  }
  // The typed value gets one check and no second prompt; if it is still not above 0, the profile
  // is refused with the message of the check.
  check();
  return !error;
}

std::string present_name(std::string_view x) {
  if (x == "mono") return "Integrated Intensity";
  if (x == "d-space") return "d-spacing";
  return std::string(x);
}

// Case 2 (present 2theta, TOF, mono): the refusal, or "" when admitted.
std::optional<std::string> diffraction_case(std::string_view x, std::string_view v) {
  // Three results are told apart: nullopt for an unknown variable, an empty string for an admitted
  // profile, and a text for a refusal. The caller must test for nullopt before it looks at the
  // text.
  const std::string px = present_name(x);
  // "mono" is left out because a second integrated intensity profile is refused although its name
  // matches.
  if (v == x && x != "mono") return std::string();
  if (x == "mono") {
    if (v == "2theta" || v == "TOF")
      return two_lines("Present space: Integrated Intensity, file in " + std::string(v) + ",",
                       "conversion of xspace is not permitted");
    if (v == "mono")
      return two_lines("Present space: Integrated Intensity, file type Integrated Intensity,",
                       "only one profile of type Integrated Intensity can be plotted at same time");
  } else {
    // Equal names have returned above, so only 2theta against TOF gets here.
    if (v == "2theta" || v == "TOF") {
      const std::string second = x == "2theta" ? "It is not possible to merge different scattering variables "
                                               : "It is not possible to merge different scattering variables";
      return two_lines("Present space: " + px + ", file in " + std::string(v) + ",", second);
    }
    if (v == "mono")
      return two_lines("Present Space: " + px + ", file type Integrated Intensity,", "conversion of xspace is not permitted");
  }
  // With x = "TOF", "Energy" is refused here, while a name outside the list falls through to
  // nullopt.
  if (general(v))
    return two_lines("Present Space: " + px + ", file type: General Abcisa,", "It is not possible to merge different x-spaces");
  return std::nullopt;
}

std::string unknown(std::string_view v) { return "Unknown scattering variable: " + std::string(v); }

using Conv = void (*)(Pattern&, Prf_Record&);

// Slots count from 1. Both steps run on one profile before the next is taken, so b finds the
// result of a. A null b is skipped, but a is called without a test and must not be null.
void each_profile(Conv a, Conv b = nullptr) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  for (int i = 1; i <= t.nperfiles; ++i) {
    a(t.Mono(i), t.Prf(i));
    if (b != nullptr) b(t.Mono(i), t.Prf(i));
  }
}

// Every profile read in the variable (the quantity a conversion into it
// needs); otherwise the message naming the others.
bool all_read_in(std::string_view variable, std::string& message) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  // Collects the names of all unsuitable profiles instead of stopping at the first, so that one
  // message lists them. An empty table gives true.
  std::string others;
  for (int i = 1; i <= t.nperfiles; ++i)
    if (t.Mono(i).Scattering_Variable.trimmed() != variable) others += std::string(t.Prf(i).Filename.trimmed()) + "\r";
  if (others.empty()) return true;
  message = "These profiles were not read in " + std::string(variable) + " and have no " +
            (variable == "TOF" ? "dtt1/dtt2" : "wavelength") + " to convert them with:\r" + others;
  return false;
}

// The grid dialog of the wavelengths (dtt false) or of dtt1/dtt2: true
// when it was left with OK (the rows stored into the profiles).
bool run_grid(bool dtt) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const int dialog = dtt ? kDialogDttGrid : kDialogWavelengthGrid;
  const int grid = dtt ? kDttGrid : kWavelengthGrid;
  const int n = std::max(0, t.nperfiles);
  // A dialog that cannot be shown gives the same result as a cancel.
  if (!ui::show_modeless_dialog(dialog)) return false;
  // The vector counts from 0 and the grid from 1, so columns[1] is grid column 2, which holds
  // Conversion[0].
  std::vector<ui::GridColumn> columns(3);
  columns[0] = {ui::CellKind::Text, "Filename", {}, {}, INT_MIN, INT_MAX, 250};
  columns[1] = {ui::CellKind::Real, dtt ? "dtt1" : "Lambda 1", "(f12.5)", {}, INT_MIN, INT_MAX, 0};
  columns[2] = {ui::CellKind::Real, dtt ? "dtt2" : "Lambda 2", "(f12.5)", {}, INT_MIN, INT_MAX, 0};
  // The last argument is never below the number of rows: 3 profiles give 100, 150 give 150.
  ui::WGridCreate(dialog, grid, columns, n, std::max(100, n));
  // Row i stands for profile slot i; the OK branch relies on this to store the values back.
  for (int i = 1; i <= n; ++i) {
    ui::WGridPutCellString(grid, 1, i, t.Prf(i).Filename.trimmed());
    ui::WGridStateCell(grid, 1, i, true);
    ui::WGridPutCellReal(grid, 2, i, t.Mono(i).Conversion[0]);
    ui::WGridPutCellReal(grid, 3, i, t.Mono(i).Conversion[1]);
    // The second wavelength gets the same cell state as the filename and is left out of "Set all",
    // yet OK still copies the column into Conversion[1].
    if (!dtt) ui::WGridStateCell(grid, 3, i, true);
  }
  if (dtt) {
    ui::WTextCreate(dialog, kSetAllDtt1, 40);
    ui::WTextPut(kSetAllDtt1, "0.00");
    ui::WTextCreate(dialog, kSetAllDtt2, 40);
    ui::WTextPut(kSetAllDtt2, "0.0000");
  } else {
    ui::WTextCreate(dialog, kSetAllWavelength, 40);
    ui::WTextPut(kSetAllWavelength, "0.0000");
  }
  // Like read_real, gives 0 for a missing or unreadable text, so "Set all" then fills the column
  // with zeros.
  auto field = [](int id) {
    const std::optional<std::string> text = ui::WTextGet(id);
    if (!text) return 0.0;
    char* end = nullptr;
    const double v = std::strtod(text->c_str(), &end);
    return end == text->c_str() ? 0.0 : v;
  };
  bool ok = false;
  for (;;) {
    const ui::Message m = ui::wait_message();
    // Tested before the filter below, which would skip this message because it is not a push
    // button. No window is compared, so a close request for another window ends the loop too.
    if (m.type == ui::MessageType::CloseRequest) break;
    if (m.type != ui::kMessagePushButton || m.window != dialog) continue;
    // Changes the grid only; the profiles keep their values until OK, so a cancel drops what was
    // filled in.
    if (m.value == kSetAllButton) {
      const double a = field(dtt ? kSetAllDtt1 : kSetAllWavelength);
      for (int i = 1; i <= n; ++i) ui::WGridPutCellReal(grid, 2, i, a);
      if (dtt) {
        const double b = field(kSetAllDtt2);
        for (int i = 1; i <= n; ++i) ui::WGridPutCellReal(grid, 3, i, b);
      }
    } else if (m.value == ui::kButtonOk) {
      for (int i = 1; i <= n; ++i) {
        for (int c = 2; c <= 3; ++c) {
          const std::optional<double> v = ui::WGridGetCellReal(grid, c, i);
          // An empty or undefined cell is stored as 0, which conversion_check counts as invalid.
          // Column c goes to Conversion[c - 2], so column 3 goes to index 1.
          const float value = (v && *v != ui::kUndefinedReal) ? static_cast<float>(*v) : 0.0f;
          t.Mono(i).Conversion[static_cast<std::size_t>(c - 2)] = value;
        }
      }
      ok = true;
      break;
    } else if (m.value == ui::kButtonCancel) {
      break;
    }
  }
  // The loop is left by break alone, so that the widgets and the dialog are removed on each way
  // out; a return inside it would leave them behind.
  ui::remove_widgets_of(dialog);
  ui::close_modeless_dialog(dialog);
  return ok;
}

void conversion_check(bool dtt, bool& failed, std::string& message) {
  failed = false;
  pt::Profile_Table_Type& t = pt::Profile_Table();
  bool any = false;
  // Looks for the first profile without a positive value. Written as !(v > 0) and not v <= 0, the
  // test also catches NaN. With an empty table nothing is found and the check succeeds without a
  // grid.
  for (int i = 1; i <= t.nperfiles && !any; ++i) any = !(t.Mono(i).Conversion[0] > 0.0f);
  if (!any) return;
  if (!run_grid(dtt)) {
    failed = true;
    message = "Conversion of xspace cancelled";
    return;
  }
  // The heading is put in before it is known whether a profile fails, so the message has a meaning
  // only when failed is true.
  message = std::string(dtt ? "Invalid values of ddt1/dtt2 found for:" : "Invalid value of wavelength found in:") + "\r";
  // The grid is shown once. With values 1.54, 0 and 0, filling in just the second row still fails,
  // and the message names the third profile.
  for (int i = 1; i <= t.nperfiles; ++i) {
    if (t.Mono(i).Conversion[0] > 0.0f) continue;
    failed = true;
    message += std::string(t.Prf(i).Filename.trimmed()) + "\r";
  }
}

}  // namespace

// The control numbers are those prompt() fills and reads, so the two must change together.
std::vector<ui::DialogResource> Admission_Dialog_Resources() {
  ui::DialogResource lambda{kDialogSetLambda, "Set lambda to...", {}};
  lambda.controls = {text(kFieldFilename, "Filename :"), text(kFieldLambda, "Lambda :", "0.00000"),
                     button(ui::kButtonOk, "OK"), button(ui::kButtonCancel, "Cancel")};
  ui::DialogResource dtt{kDialogSetDtt, "Set dtt1/dtt2 to...", {}};
  dtt.controls = {text(kFieldFilename, "Filename :"), text(kFieldDtt1, "dtt1 :", "0.00000"),
                  text(kFieldDtt2, "dtt2 :", "0.00000"), button(ui::kButtonOk, "OK"), button(ui::kButtonCancel, "Cancel")};
  return {lambda, dtt};
}

// The message is written only on failure; on success the caller's text stays as it was. A NaN
// fails the comparison and is refused.
void Check_Profile_Wavelength(const Pattern& p, std::string_view name, bool& error, std::string& message) {
  if (p.Conversion[0] > 0.0f) {
    error = false;
    return;
  }
  error = true;
  message = "lambda<=0 - Value incorrect for " + trim_right(name) + "\rOperation cancelled.";
}

void Check_Profile_Dtt(const Pattern& p, std::string_view name, bool& error, std::string& message) {
  // Only dtt1 is tested; a dtt2 of zero or below passes.
  if (p.Conversion[0] > 0.0f) {
    error = false;
    return;
  }
  error = true;
  message = "vtt1 <= 0 - Value incorrect for " + trim_right(name) + "\rOperation cancelled.";
}

void Check_Profile_Xspace(Pattern& p, Prf_Record& r, bool& error, std::string& message) {
  // Set first, so that each early return refuses the profile unless its branch has cleared it.
  error = true;
  const std::string v(p.Scattering_Variable.trimmed());
  const std::string x(Xspace_Vars().Xspace.trimmed());
  // "----" means no space has been chosen yet, so this profile sets it: one read in TOF makes TOF
  // the present space. An unknown variable leaves the space unset.
  if (x == "----") {
    if (v == "2theta" || v == "TOF" || v == "mono") {
      Set_Xspace(v);
    } else if (general(v)) {
      const std::string legend(p.Legend_X.trimmed());
      // A blank legend uses the call without a title, which gives the space its standard x title
      // instead of an empty one.
      if (legend.empty()) {
        Set_Xspace(v);
      } else {
        Set_Xspace(v, std::nullopt, legend);
      }
    } else {
      message = unknown(v);
      return;
    }
    error = false;
    message = "noerror";
    return;
  }
  if (x == "2theta" || x == "TOF" || x == "mono") {
    const std::optional<std::string> refusal = diffraction_case(x, v);
    if (!refusal) {
      message = unknown(v);
    } else if (refusal->empty()) {
      error = false;
      message = "noerror";
    } else {
      message = *refusal;
    }
    return;
  }
  if (x == "d-space" || x == "q-space" || x == "s-space") {
    if (v == "2theta" || v == "TOF") {
      const bool tof = v == "TOF";
      // On false, prompt has already filled in error and message. The profile must not be
      // converted then, as it has no usable quantity.
      if (!prompt(p, r, tof, error, message)) return;
      (tof ? TOF_To_Dspace : TwoTheta_To_Dspace)(p, r);
      // The points are in d-spacing by now, so in d-space neither line runs. A TOF profile
      // entering q-space goes TOF, d, q, and thus lines up with those already loaded.
      if (x == "q-space") Dspace_To_Qspace(p, r);
      if (x == "s-space") Dspace_To_Sspace(p, r);
      error = false;
      // The message is not set on this path, so the caller has to go by error.
      return;
    }
    if (v == "mono") {
      if (x == "d-space")
        message = two_lines("Present space: d-spacing, file type Integrated Intensity,",
                            "only a single Integrated Intensity type is allowed at the same time");
      if (x == "q-space")
        message = two_lines("Present Space: q-space, file type Integrated Intensity ,",
                            "only one profile of type Integrated Intensity is allowed at same time");
      if (x == "s-space")
        message = two_lines("Present Space: s-space, file type Integrated Intensity,",
                            "only one Integrated Intensity pattern is allowed at the same time");
      return;
    }
    if (general(v)) {
      message = two_lines("Present Space: " + present_name(x) + ", file type: General Abcisa,",
                          "It is not possible to merge different x-spaces");
      return;
    }
    message = unknown(v);
    return;
  }
  if (general(x)) {
    const std::string second = "It is not possible to merge different x-spaces";
    // These spaces have no conversion here, so only a profile of the very same variable is
    // admitted: "Energy" joins "Energy" but not "Time".
    if (v == x) {
      error = false;
      message = "noerror";
    } else if (v == "2theta") {
      message = two_lines("Present space: " + x + ", file in 2Theta,", second);
    } else if (v == "TOF") {
      message = two_lines("Present space: " + x + ", file in TOF,", second);
    } else if (v == "mono") {
      message = two_lines("Present Space: " + x + ", file type Integrated Intensity ", second);
    } else if (general(v)) {
      message = two_lines("Present Space: " + x + ", file type General Abcisa ", second);
    } else {
      message = unknown(v);
    }
    return;
  }
  // Reached when the present space has a name outside the groups above; Set_Xspace does store such
  // names.
  message = "Vellumar in unknown X-space ";
}

// The "Set all" text fields are not among these controls, because run_grid creates them after the
// grid each time it opens the dialog.
std::vector<ui::DialogResource> Grid_Dialog_Resources() {
  ui::ControlResource label;
  label.kind = ui::ControlKind::Label;
  label.number = 1329;
  label.caption = "Set wavelength";
  label.beside = kSetAllWavelength;  // its field beside it, not after the grid
  ui::DialogResource wave{kDialogWavelengthGrid, "Convert Xspace", {}};
  wave.controls = {label, button(kSetAllButton, "Set all"), button(ui::kButtonOk, "OK"), button(ui::kButtonCancel, "Cancel")};
  ui::DialogResource tof{kDialogDttGrid, "Convert Xspace from TOF", {}};
  tof.controls = {button(kSetAllButton, "Set all"), button(ui::kButtonOk, "OK"), button(ui::kButtonCancel, "Cancel")};
  return {wave, tof};
}

// cancelled is also true when the dialog could not be shown.
void Edit_Wavelengths_Grid(bool& cancelled) { cancelled = !run_grid(false); }
void Edit_Dtt_Grid(bool& cancelled) { cancelled = !run_grid(true); }

void Check_Conversion_Wavelengths(bool& failed, std::string& message) { conversion_check(false, failed, message); }
void Check_Conversion_Dtt(bool& failed, std::string& message) { conversion_check(true, failed, message); }

void Convert_Xspace(std::string_view target_text, bool& error, std::string& message) {
  error = true;
  const std::string target = trim_right(target_text);
  const std::string x(Xspace_Vars().Xspace.trimmed());
  // Asking for the present space counts as an error, although nothing needs converting. The
  // branches below can rely on the target being different.
  if (target == x) {
    message = "Same xspace...";
    return;
  }
  const bool reciprocal = x == "d-space" || x == "q-space" || x == "s-space";
  auto unknown_space = [&](bool two_blanks, bool whole) {
    message = std::string(two_blanks ? "Vellumar in unknown xspace  : " : "Vellumar in unknown xspace : ") +
              (whole ? Xspace_Vars().Xspace.str() : x);
  };
  // Runs after the conversions, so the present space is renamed only once the points are in it. No
  // title is passed, so a legend used as x title gives way to the standard one.
  auto done = [&] {
    Set_Xspace(target);
    error = false;
  };
  if (target == "2theta" || target == "TOF") {
    const bool tof = target == "TOF";
    // Profiles of different variables can share d, q or s, but there is no single 2theta or TOF
    // axis to take them all back to.
    if (Plot().Xspace_Mixed) {
      message = "Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of origin.";
      return;
    }
    if (x == (tof ? "2theta" : "TOF")) {
      message = tof ? "Fault in Vellumar: Impossible to convert 2theta -> TOF"
                    : "Fault in Vellumar: Impossible to convert TOF -> 2theta";
      return;
    }
    if (x == "mono") {
      message = "Conversion not possible";
      return;
    }
    // Leaves the general spaces, "----" and unknown names, none of which has a way back to 2theta
    // or TOF.
    if (!reciprocal) return unknown_space(false, tof);
    // Each profile converts back with the quantity of its own variable.
    if (!all_read_in(target, message)) return;
    // The variable has to be settled before this check, because Conversion[0] has two meanings: a
    // wavelength of 1.54 is positive and would pass as dtt1.
    bool failed = false;
    (tof ? Check_Conversion_Dtt : Check_Conversion_Wavelengths)(failed, message);
    // No point has been converted yet, so a cancel or a bad value leaves all profiles in the
    // present space; values stored by the grid remain.
    if (failed) return;
    const Conv back = tof ? Dspace_To_TOF : Dspace_To_TwoTheta;
    if (x == "d-space") each_profile(back);
    // The way back starts from d-spacing, so q-space and s-space need a first step into it.
    if (x == "q-space") each_profile(Qspace_To_Dspace, back);
    if (x == "s-space") each_profile(Sspace_To_Dspace, back);
    return done();
  }
  if (target == "d-space" || target == "q-space" || target == "s-space") {
    // Null for d-space, where the first step already ends. From 2theta to s-space, each profile
    // goes 2theta, d, s.
    const Conv into = target == "q-space" ? Dspace_To_Qspace : target == "s-space" ? Dspace_To_Sspace : nullptr;
    if (x == "2theta" || x == "TOF") {
      const bool tof = x == "TOF";
      bool failed = false;
      (tof ? Check_Conversion_Dtt : Check_Conversion_Wavelengths)(failed, message);
      if (failed) return;
      each_profile(tof ? TOF_To_Dspace : TwoTheta_To_Dspace, into);
      return done();
    }
    if (x == "d-space") {
      // The target cannot be d-space here, as equal names returned at the top, so into is not null
      // and may be the first step.
      each_profile(into);
      return done();
    }
    if (x == "q-space") {
      if (target == "s-space") {
        each_profile(Qspace_To_Sspace);
      } else {
        each_profile(Qspace_To_Dspace);
      }
      return done();
    }
    if (x == "s-space") {
      if (target == "q-space") {
        each_profile(Sspace_To_Qspace);
      } else {
        each_profile(Sspace_To_Dspace);
      }
      return done();
    }
    if (x == "mono") {
      message = target == "s-space" ? "Conversion not posible" : "Conversion not possible";
      return;
    }
    // Covers the general spaces and "----", which cannot be converted into d, q or s.
    return unknown_space(target == "q-space", false);
  }
  // Also the answer for targets such as "mono" or "Energy", which can be present spaces but not
  // the goal of a conversion.
  message = "Unknown Xspace target";
}

}  // namespace plot::views
