// The shell of quendal: start-up, the command line, dialog 102 with its
// events (Browse, Run, Exit, help, the format list), and shut-down.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "foundations/messages.h"
#include "foundations/strings_words.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "spacegroups/spgtables.h"
#include "tools/space_group_check/quendal.h"
#include "tools/space_group_check/quendal_internal.h"
#include "tools/space_group_check/quendal_shell.h"

namespace quendal {

namespace ui = platform::ui;
namespace msg = tavelox::messages;

namespace {

// Runs the program from the command line to the exit status and carries the settings between the
// shared record and the dialog. Quendal_Main calls Initialise_Program, Get_Command_Line and
// Run_Selection_Dialog in that order, as each uses what the one before has set. Settings_To_Dialog
// fills the fields; Run takes them back through Settings_From_Dialog and starts
// Select_Space_Groups only if that succeeds. Texts live in the dialog's model and the lists in
// widgets, while the enabled states and the error flags are kept here, in the one static that
// shell() returns.
struct Shell_State {
  std::map<int, bool> enabled;  // fields 1009, 1010, 1011, 1015, 1026, 1027
  // Set by Get_Real and cleared by Take_Input_Error, so one test after a row of reads covers them
  // all.
  bool input_error = false;
  bool dialog_shown = false;
  bool input_failed = false;  // the keyword input file ended the program
};

Shell_State& shell() {
  static Shell_State state;
  return state;
}

using CK = ui::ControlKind;

ui::ControlResource control(int number, CK kind, std::string caption, std::string text = {}, bool checked = false) {
  ui::ControlResource r;
  r.number = number;
  r.kind = kind;
  r.caption = std::move(caption);
  r.text = std::move(text);
  r.checked = checked;
  return r;
}

// Builds a new resource at each call; its texts are starting values, which Refresh_Dialog replaces
// with those of the open dialog.
ui::DialogResource dialog_resource() {
  ui::DialogResource d;
  d.id = kDialog;
  d.caption = "Quendal Program";
  d.controls = {
      control(1007, CK::Group, "General Information"),
      control(1016, CK::Label, "CodeFile:"),
      control(kCodeField, CK::Text, "", ""),
      control(1017, CK::Label, "Title:"),
      control(kTitleField, CK::Text, "", ""),
      control(1019, CK::Label, "Cell Parameters:"),
      control(kCellField, CK::Text, "", ""),
      control(1021, CK::Label, "Lambda:"),
      control(kWavelengthField, CK::Text, "", "0.0000"),
      control(1004, CK::Label, "Crystallographic System:"),
      control(kCentredCheck, CK::CheckBox, "Check centred lattices", "", true),
      control(1001, CK::Group, "Reflection File"),
      control(1025, CK::Label, "File:"),
      control(kReflectionFileField, CK::Text, "", ""),
      control(1023, CK::Label, "Format:"),
      control(1014, CK::Group, "Setting Parameters"),
      control(1013, CK::Label, "Intensity observed Def. (% Max. Intensity):"),
      control(kThresholdField, CK::Text, "", "0.00"),
      control(1026, CK::Label, "Intensities > n * Sigma (Intensities) :"),
      control(kSigmaField, CK::Text, "", "3.00"),
      control(1009, CK::Label, "Max. Scattering Variable:"),
      control(kMaxAngleField, CK::Text, "", "0.0000"),
      control(1011, CK::Label, "Min. FWHM distance between 2 adjacent reflections:"),
      control(kFwhmField, CK::Text, "", "0.0000"),
      control(kBrowseButton, CK::PushButton, "Browse..."),
      control(kRunButton, CK::PushButton, "Run"),
      control(kExitButton, CK::PushButton, "Exit"),
      // The kit's help command arrives as button 9; here it is a button of
      // its own, so that help can be reached on every system.
      control(kHelpButton, CK::PushButton, "Help"),
  };
  // The system's and the format's lists beside their labels.
  for (ui::ControlResource& c : d.controls) {
    if (c.number == 1004) c.beside = kCrystalSystemList;
    if (c.number == 1023) c.beside = kFormatList;
  }
  return d;
}

// The result may be null, and the callers here test it: without a dialog Put_Text does nothing and
// Get_Text gives an empty text.
ui::Dialog* dialog() { return ui::modeless_dialog(kDialog); }

// The lists of the dialog, created once with their entries.
void create_lists() {
  // The test keeps a second call from creating the list again and setting its choice back to entry
  // 1.
  if (ui::find_widget(kCrystalSystemList) == nullptr) {
    // The first six entries stand in the order of kSystemLetters; the seventh, a blank, is read
    // back as "no system".
    ui::WListCreate(kDialog, kCrystalSystemList, ui::WidgetKind::Combo,
                    {"Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal/Rombohedral", "Hexagonal", "Cubic", " "});
    ui::WListSelect(kCrystalSystemList, 1);
  }
  if (ui::find_widget(kFormatList) == nullptr) {
    // Entries 1 to 3 are the format codes 0 to 2 plus one and entry 4 is powder data; both
    // settings functions count on this order.
    ui::WListCreate(kDialog, kFormatList, ui::WidgetKind::Combo,
                    {"Single Crystal (Shelx Format)", "Single Crystal (Free Format)", "Single Crystal (CIF format)",
                     "Integrated Intensities (Powder data)"});
    ui::WListSelect(kFormatList, 1);
  }
}

// The cell as field 1020 shows it: the lengths F8.4 and the angles F8.3 side
// by side. Run reads it back as six numbers, so a value that fills its field
// (a length of 100 A or more) gets a blank before it, and one too wide for
// the field is written with its decimals as wide as it needs.
std::string cell_text(const Selection_Settings_Type& s) {
  // A cell with no length above 0.1, such as the default zeros, leaves the field empty instead of
  // showing six zeros.
  if (!(s.cell_lengths[0] > 0.1f || s.cell_lengths[1] > 0.1f || s.cell_lengths[2] > 0.1f)) return {};
  std::string t;
  const auto append = [&t](float v, int decimals) {
    std::string f = tavelox::textio::fmt_f(v, 8, decimals);
    if (f.find('*') != std::string::npos) f = tavelox::textio::fmt_f(v, 0, decimals);
    // After "  5.4000" a length of 100.5 comes as "100.5000", which fills all 8 places; the added
    // blank keeps the two numbers apart.
    if (!t.empty() && !f.empty() && f.front() != ' ') t += ' ';
    t += f;
  };
  for (float v : s.cell_lengths) append(v, 4);
  for (float v : s.cell_angles) append(v, 3);
  return detail::trim(t);
}

// The position of a letter plus one is its list entry: 'T' at 2 is entry 3, Tetragonal, and 'R' at
// 3 is entry 4.
constexpr std::string_view kSystemLetters = "MOTRHC";

void help() {
  const Selection_Settings_Type& s = Selection_Settings();
  if (detail::trim(s.suite_directory).empty()) return;
  const std::string base = detail::trim(s.suite_directory) + s.separator;
  const std::string path = s.os_name == "WIND" ? base + "Help" + s.separator + "quendal.chm"
                                               : base + "Html" + s.separator + "quendal.html";
  const char* browser = std::getenv("BROWSER");
  // An unset BROWSER and an empty one are treated alike, and the null test must come before the
  // pointer is read.
  ui::open_help(path, browser != nullptr && *browser != '\0' ? browser : "xdg-open");
}

void run() {
  // When the fields do not read, nothing is calculated and the dialog stays open for another try.
  if (Settings_From_Dialog()) Select_Space_Groups();
}

void exit_dialog() {
  if (msg::Info_Window_Open) {
    msg::Write_Info_Window("   ");
    msg::Write_Info_Window(" Program finished OK!");
    msg::Write_Info_Window("   ");
  }
  if (dialog() != nullptr) ui::close_modeless_dialog(kDialog);
  shell().dialog_shown = false;
}

}  // namespace

void Reset_Shell_State() { shell() = Shell_State{}; }

void Put_Text(int field, std::string_view text) {
  if (ui::Dialog* d = dialog()) d->put_string(field, text);
}

std::string Get_Text(int field) {
  if (ui::Dialog* d = dialog())
    if (std::optional<std::string> t = d->get_string(field)) return *t;
  return {};
}

void Put_Real(int field, float value, std::string_view format) {
  std::optional<std::string> t = ui::format_value(value, format);
  // A value too wide for an "(fw.d)" format (n_sigma 10 in "(f4.2)") is
  // written with its d decimals as wide as it needs: the field's stars would
  // not read back at Run.
  const std::size_t point = format.find('.');
  // The character after the bracket and a point are both needed to rebuild the format; other
  // formats keep the text they gave.
  if (t && t->find('*') != std::string::npos && format.size() > 1 && (format[1] == 'f' || format[1] == 'F') &&
      point != std::string_view::npos) {
    // "(f4.2)" becomes "(f60.2)": 10 needs five places as "10.00", too many for four, and the trim
    // below removes the padding.
    if (std::optional<std::string> wide = ui::format_value(value, "(f60" + std::string(format.substr(point)));
        wide && wide->find('*') == std::string::npos)
      t = std::move(wide);
  }
  Put_Text(field, t ? detail::trim(*t) : std::string());
}

std::optional<float> Get_Real(int field) {
  const std::string t = detail::trim(Get_Text(field));
  float v = 0.0f;
  // An empty field counts as unreadable too. The flag stays set when a later field reads well, so
  // the error is not lost.
  if (t.empty() || tavelox::textio::read_list(t, {&v}) != 0) {
    shell().input_error = true;
    return std::nullopt;
  }
  return v;
}

bool Take_Input_Error() {
  const bool e = shell().input_error;
  shell().input_error = false;
  return e;
}

void Select_Entry(int list, int entry) { ui::WListSelect(list, entry); }

// Entries count from 1, so 0 for "no value" falls outside every range the callers test.
int Selected_Entry(int list) { return ui::WGetValue(list).value_or(0); }

void Set_Powder_Field_States(bool powder) {
  // Both groups are written at each call, so a change of data kind leaves no state behind from the
  // other one.
  for (int f : {1026, kSigmaField}) shell().enabled[f] = !powder;
  for (int f : {1009, kMaxAngleField, 1011, kFwhmField}) shell().enabled[f] = powder;
}

bool Field_Enabled(int field) {
  // A field not in the map counts as enabled, as do all fields before the first
  // Set_Powder_Field_States. find is used because operator[] would insert the field as false.
  const auto it = shell().enabled.find(field);
  return it == shell().enabled.end() || it->second;
}

void Refresh_Dialog() {
  ui::Dialog* d = dialog();
  if (d == nullptr) return;
  // The screen's controls take their values when the dialog is shown: the
  // resource gets the model's values and the dialog is shown again.
  ui::DialogResource r = dialog_resource();
  for (ui::ControlResource& c : r.controls) {
    // The values are taken from the open dialog before the resources are replaced; where the
    // dialog has none, the resource's own value stays.
    if (c.kind == CK::Text) c.text = d->get_string(c.number).value_or(c.text);
    if (c.kind == CK::CheckBox) c.checked = d->get_check_box(c.number).value_or(c.checked);
  }
  ui::ResourceTable table;
  table.dialogs.push_back(std::move(r));
  ui::set_resources(std::move(table));
  ui::show_modeless_dialog(kDialog);
}

void Install_Quendal_Resources() {
  ui::ResourceTable table;
  table.dialogs.push_back(dialog_resource());
  ui::set_resources(std::move(table));
}

void Initialise_Program() {
  Install_Quendal_Resources();
  ui::MainWindowSpec spec;
  spec.title = "quendal";
  spec.flags = 128;
  ui::WindowOpen(spec);
  Selection_Settings_Type& s = Selection_Settings();
  s.os_name = "UNIX";
  // The separator must be known before the working directory is given its closing one below.
  s.separator = '/';
  const char* suite = std::getenv("ZENTHROP");
  // getenv gives null for an unset variable, and a std::string must not be built from null. The
  // empty text then makes help() return at once.
  s.suite_directory = suite != nullptr ? std::string(suite).substr(0, 150) : std::string();
  s.working_directory = platform::os::current_directory();
  if (s.working_directory.empty() || s.working_directory.back() != s.separator) s.working_directory += s.separator;
  Set_Default_Settings(s);
  // Paired with Free_SpaceGroup_Table at the end of Quendal_Main.
  tavelox::spgtables::Set_SpaceGroup_Table();
}

void Get_Command_Line(const std::vector<std::string>& arguments) {
  Selection_Settings_Type& s = Selection_Settings();
  // Stays empty when there is no argument; Read_Input_File then returns without an error and the
  // dialog opens on the defaults.
  s.input_file.clear();
  s.job_directory = s.working_directory;
  if (arguments.empty()) return;
  // A quoted argument keeps its blanks: it comes as one element.
  std::string input = detail::trim(arguments[0]);
  const std::size_t sep = input.find_last_of(s.separator);
  if (sep != std::string::npos) {
    // "data/quartz.tvl" gives the job directory "data/" and the name "quartz.tvl". The change of
    // directory lets Read_Input_File open the file by its bare name.
    s.job_directory = input.substr(0, sep + 1);
    platform::os::change_directory(s.job_directory);
    input = input.substr(sep + 1);
  }
  // The code is the name up to its last '.': a dotted name keeps its dots.
  const std::size_t dot = input.find_last_of('.');
  // "quartz" gives the code "quartz" and the file "quartz.tvl"; "run.2.tvl" gives the code "run.2"
  // and keeps its own name.
  if (dot == std::string::npos) {
    s.code = input;
    s.input_file = input + ".tvl";
  } else {
    s.code = input.substr(0, dot);
    s.input_file = input;
  }
}

void Settings_To_Dialog() {
  Selection_Settings_Type& s = Selection_Settings();
  create_lists();
  // The dialog must be open before the first Put_Text, which has no effect without one.
  ui::show_modeless_dialog(kDialog);
  shell().dialog_shown = true;
  Put_Text(kCodeField, detail::trim(s.code));
  Put_Text(kTitleField, detail::trim(s.title));
  Put_Text(kCellField, cell_text(s));
  if (s.wavelength > 0.05f) Put_Real(kWavelengthField, s.wavelength, "(f12.4)");
  const std::size_t entry = kSystemLetters.find(s.crystal_system);
  // A letter not in kSystemLetters, such as the blank, leaves the list's choice alone; 'M' at 0
  // selects entry 1.
  if (entry != std::string_view::npos) Select_Entry(kCrystalSystemList, static_cast<int>(entry) + 1);
  if (ui::Dialog* d = dialog()) d->put_check_box(kCentredCheck, s.centred_letter == 'y' || s.centred_letter == 'Y');
  Put_Text(kReflectionFileField, detail::trim(s.reflection_file));
  // POWD decides the data kind; the format code only chooses among the
  // single-crystal layouts. Tested the other way round, the default code 0
  // would switch every POWD job back to the SHELX columns.
  if (!s.powder && s.format_code >= 0 && s.format_code <= 2) {
    Select_Entry(kFormatList, s.format_code + 1);
    Set_Powder_Field_States(false);
    Put_Real(kSigmaField, s.n_sigma, "(f4.2)");
  } else if (s.powder) {
    Select_Entry(kFormatList, 4);
    Set_Powder_Field_States(true);
    Put_Real(kMaxAngleField, s.max_angle, "(f8.4)");
    Put_Real(kFwhmField, s.n_fwhm, "(f8.4)");
  }
  Put_Real(kThresholdField, s.threshold_percent, "(f8.2)");
  // Comes last, so that the dialog shown again carries all the values put above.
  Refresh_Dialog();
}

bool Settings_From_Dialog() {
  Selection_Settings_Type& s = Selection_Settings();
  s.error_flag = 0;
  // The result is dropped on purpose: an error left from earlier reads must not make this try
  // fail.
  Take_Input_Error();
  s.code = detail::trim(Get_Text(kCodeField)).substr(0, 40);
  s.title = detail::trim(Get_Text(kTitleField)).substr(0, 80);
  const std::string cell = Get_Text(kCellField).substr(0, std::min<std::size_t>(80, Get_Text(kCellField).size()));
  std::array<float, 6> values{};
  std::array<int, 6> ivalues{};
  int count = 0;
  // Seven slots: a seventh number tells a text with too many.
  std::array<float, 7> v7{};
  std::array<int, 7> i7{};
  tavelox::strings::GETNUM(cell, v7, i7, count);
  // Five numbers are refused as well as seven. The return comes before the other fields are read,
  // but the code and title are already stored.
  if (count != 6) {
    msg::Error_Stop_Message("Bad Cell Parameters!");
    s.error_flag = 1;
    return false;
  }
  for (int i = 0; i < 6; ++i) values[static_cast<std::size_t>(i)] = v7[static_cast<std::size_t>(i)];
  (void)ivalues;
  s.cell_lengths = {values[0], values[1], values[2]};
  s.cell_angles = {values[3], values[4], values[5]};
  // An unreadable field keeps the old setting and reading goes on; the test near the end then
  // refuses the input with a single warning.
  if (const std::optional<float> w = Get_Real(kWavelengthField)) s.wavelength = *w;
  const bool centred = dialog() != nullptr && dialog()->get_check_box(kCentredCheck).value_or(false);
  s.centred_letter = centred ? 'Y' : 'N';
  s.check_centred = centred;
  const int system = Selected_Entry(kCrystalSystemList);
  // The range test guards the index: entry 6 gives 'C', while the blank entry 7 or no choice gives
  // ' '.
  s.crystal_system = system >= 1 && system <= 6 ? kSystemLetters[static_cast<std::size_t>(system - 1)] : ' ';
  s.reflection_file = detail::trim(Get_Text(kReflectionFileField)).substr(0, 256);
  if (const std::optional<float> t = Get_Real(kThresholdField)) s.threshold_percent = *t;
  const int format = Selected_Entry(kFormatList);
  if (format >= 1 && format <= 3) {
    s.format_code = format - 1;
    s.powder = false;
    // Only the fields of the chosen data kind are read, so a bad text in a field of the other kind
    // does not stop a run.
    if (const std::optional<float> n = Get_Real(kSigmaField)) s.n_sigma = *n;
  } else if (format == 4) {
    s.powder = true;
    if (const std::optional<float> a = Get_Real(kMaxAngleField)) s.max_angle = *a;
    if (const std::optional<float> f = Get_Real(kFwhmField)) s.n_fwhm = *f;
  }
  // Take_Input_Error stands first so that its flag is cleared even when the file name is empty; ||
  // would skip it in second place.
  if (Take_Input_Error() || s.reflection_file.empty()) {
    msg::Warning_Box("Please, Check your Input Information. Try again!");
    s.error_flag = 1;
    return false;
  }
  return s.error_flag == 0;
}

void Run_Selection_Dialog() {
  Selection_Settings_Type& s = Selection_Settings();
  // Cleared here because Read_Input_File only ever sets it, and the test below must see this read
  // alone.
  s.error_flag = 0;
  Read_Input_File();
  if (s.error_flag != 0) {
    // Kept apart from error_flag, which a refused Run sets too: only a failed input file gives
    // exit status 1.
    shell().input_failed = true;
    return;
  }
  Settings_To_Dialog();
  for (;;) {
    const ui::Message m = ui::wait_message();
    if (m.type == ui::kMessagePushButton) {
      if (m.value == kHelpButton) {
        help();
      } else if (m.value == kBrowseButton) {
        Browse_Reflection_File();
        // Browse changes the dialog's model, and this brings the new values on screen.
        Refresh_Dialog();
      } else if (m.value == kRunButton) {
        run();
      } else if (m.value == kExitButton) {
        exit_dialog();
        return;
      }
    } else if (m.type == ui::kMessageFieldChanged && m.current == kFormatList) {
      // A change of format goes into the record at once, without waiting for Run. With no valid
      // entry, both the record and the enabled states stay.
      const int entry = Selected_Entry(kFormatList);
      if (entry >= 1 && entry <= 3) {
        s.format_code = entry - 1;
        s.powder = false;
        Set_Powder_Field_States(false);
      } else if (entry == 4) {
        s.powder = true;
        Set_Powder_Field_States(true);
      }
    } else if (m.type == ui::MessageType::CloseRequest) {
      // Closing the window skips exit_dialog and its closing message; Quendal_Main then closes the
      // dialog.
      return;
    }
  }
}

int Quendal_Main(const std::vector<std::string>& arguments) {
  Initialise_Program();
  Get_Command_Line(arguments);
  Run_Selection_Dialog();
  const int status = shell().input_failed ? 1 : 0;
  // After Exit the dialog is already closed, but after a close request it may still be open, hence
  // the test. The window goes last, as it was opened before the dialog.
  if (dialog() != nullptr) ui::close_modeless_dialog(kDialog);
  tavelox::spgtables::Free_SpaceGroup_Table();
  ui::WindowClose();
  return status;
}

}  // namespace quendal
