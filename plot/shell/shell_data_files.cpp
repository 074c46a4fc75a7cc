// Pattern files of one data format, multi-bank files, files opened by their
// extension, the raw-data files of the two-axis diffractometers and buffer
// files; the module's dialogs and shared helpers.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>

#include "foundations/messages.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/readers/profile_tools_readers.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_files.h"
#include "plot/shell/shell_files_internal.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_admission.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace os = platform::os;
namespace pt = plot::profile_tools;
namespace pat = tavelox::patterns;
using tavelox::messages::Error_Stop_Message;

namespace {

// The one state object of the module, handed out by reference through Files(). g_hook beside it is
// called by before_show and may be empty.
Files_State g_files;
std::function<void(int)> g_hook;

// A format code is the place in this table counted from 1, so 9 is XYSIGMA, 12 PANALYTICAL and 14
// ISIS. Open_Data_Files uses such codes as plain numbers and the radio list shows the entries in
// this order, so moving a row changes what gets read.
constexpr std::array<Data_Format, 14> kFormats{{
    {"Free Format (Inst. 0)", "FreeFormat"},
    {"KP2, KP5 (Inst. 3)", "KP2"},
    {"NLS (Inst. 4)", "NLS"},
    {"NQ3, NewKP2, KP5 (Inst. 5)", "NQ3"},
    {"KP3, NQ1, NQ2 (Inst. 6)", "KP1"},
    {"Old: KP1 (Inst. 1)", "KP1OLD"},
    {"DMC, HRPT PSI (Inst.8)", "DMC"},
    {"SOCABIM (Inst. 9)", "SOCABIM"},
    {"XYSIGMA (Inst. 10)", "XYSIGMA"},
    {"GSAS (CW)", "GSAS"},
    {"GSAS (TOF)  (Inst. 12)", "GSASTOF"},
    {"PANALYTICAL (Inst. 13)", "PANALYTICAL"},
    {"Variable Time (Inst. 11)", "TIMEVARIABLE"},
    {"ISIS (Inst. 14)", "ISIS"},
}};

// Separates the folder and the file names in a multiple selection.
constexpr char kNul = '\0';
constexpr std::string_view kMaximum = "The maximum number of profiles has been attained!";

// Fields not passed here keep the defaults of ControlResource; callers such as the numor range set
// limits afterwards.
ui::ControlResource control(int number, ui::ControlKind kind, std::string caption, std::string text = {}) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  c.text = std::move(text);
  return c;
}
ui::ControlResource button(int number, std::string caption) {
  return control(number, ui::ControlKind::PushButton, std::move(caption));
}

}  // namespace

namespace files_detail {

// Removes blanks only, so tabs and NULs stay; a text of blanks gives an empty string.
std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}
std::string trim_right(std::string_view s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}
std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}
std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}
// Unlike trim it also skips tabs, and it leaves the right end alone.
std::string left_adjusted(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}
// NULs and blanks are removed in any mixture from the end, while NULs between names survive as
// separators.
std::string cut_trailing_nuls(std::string s) {
  while (!s.empty() && (s.back() == kNul || s.back() == ' ')) s.pop_back();
  return s;
}

// A path that doesn't exist yet is accepted without a question. If it exists, any answer but Yes
// refuses.
bool may_overwrite(const std::string& path, std::string_view title) {
  if (!os::file_exists(path)) return true;
  const int answer =
      ui::WMessageBox(ui::kButtonsYesNo, ui::kIconStop, 2, "The file exist,\rDo you want overwrite it?", title);
  return answer == ui::kAnswerYes;
}

// Checks entry n against the x space of the plot and shows the reason unless the user cancelled.
// It does not remove a refused entry: the caller must lower nperfiles.
bool admit_entry(int n) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  bool error = true;
  std::string message = "noerror";
  views::Check_Profile_Xspace(t.Mono(n), t.Prf(n), error, message);
  if (!error) return true;
  if (trim_right(message) != "Cancelled") Error_Stop_Message(trim_right(message));
  return false;
}

// Runs once a dialog is loaded and filled but not yet shown, so that the hook can act on its
// fields.
void before_show(int dialog) {
  if (g_hook) g_hook(dialog);
}

// Returns a format code from 1 to 14, or 0 when the dialog can't be loaded or is left other than
// by OK. Callers must test for 0 before using code - 1 as an index into kFormats.
int ask_data_format() {
  if (!ui::WDialogLoad(kDialogDataFormat)) return 0;
  std::vector<std::string> items;
  for (const Data_Format& f : kFormats) items.emplace_back(f.radio_text);
  ui::WListCreate(kDialogDataFormat, kFormatRadio, ui::WidgetKind::Radio, items);
  const int code = g_files.Data_Format_Code;
  // The format of the last opening is preselected; a code outside 1 to 14 falls back to the first.
  ui::WListSelect(kFormatRadio, code >= 1 && code <= 14 ? code : 1);
  before_show(kDialogDataFormat);
  const int pressed = ui::WDialogShow();
  // The choice must be read while the widgets exist, before the two calls that remove them and
  // unload the dialog.
  const int chosen = ui::WGetValue(kFormatRadio).value_or(1);
  ui::remove_widgets_of(kDialogDataFormat);
  ui::WDialogUnload();
  if (pressed != ui::kButtonOk) return 0;
  return chosen >= 1 && chosen <= 14 ? chosen : 1;
}

bool table_full_message() {
  Error_Stop_Message(kMaximum);
  return true;
}

}  // namespace files_detail

using namespace files_detail;

Files_State& Files() { return g_files; }
// The hook is dropped too, so it has to be set again after a reset.
void Reset_Files_State() {
  g_files = Files_State{};
  g_hook = nullptr;
}
const std::array<Data_Format, 14>& Data_Formats() noexcept { return kFormats; }
void Set_Dialog_Hook(std::function<void(int)> hook) { g_hook = std::move(hook); }

// Holds only the fixed parts of each dialog. Radio lists, such as that of the formats, are created
// by the calling function after loading.
std::vector<ui::DialogResource> Files_Dialog_Resources() {
  using K = ui::ControlKind;
  std::vector<ui::DialogResource> out;
  {
    ui::DialogResource d{kDialogDataFormat, "Format of the data file", {}};
    d.controls = {control(1001, K::Group, "Format of data file:"), button(ui::kButtonOk, "OK"),
                  button(ui::kButtonCancel, "Cancel")};
    out.push_back(d);
  }
  {
    ui::DialogResource d{kDialogRawEfficiency, "Raw Data (Efficiency Correction)", {}};
    // With OK as its only button there is no cancelling, which is why Open_NBZ_Raw_Files doesn't
    // look at the button pressed.
    d.controls = {button(ui::kButtonOk, "OK")};
    out.push_back(d);
  }
  {
    ui::DialogResource d{kDialogInstrument, "QIV Instrument", {}};
    d.controls = {control(1641, K::Label, "Instrument Group / Instrument Type / Instrument Name"),
                  button(ui::kButtonOk, "OK"), button(ui::kButtonCancel, "Cancel")};
    out.push_back(d);
  }
  {
    namespace nr = numor_range;
    ui::DialogResource d{kDialogNumorRange, "QIV 2-axes Diffractometer and Numors", {}};
    ui::ControlResource first = control(nr::kFirstNumor, K::Integer, "Initial Numor");
    first.minimum = 0;
    first.maximum = 999999;
    // Copied after the limits are set, so both numor fields accept 0 to 999999; only number and
    // caption differ.
    ui::ControlResource last = first;
    last.number = nr::kLastNumor;
    last.caption = "Final Numor";
    d.controls = {control(1650, K::Label, "Instrument"),
                  control(nr::kDataDirectory, K::Text, "Data directory"),
                  button(nr::kBrowseData, ".Browse..."),  // the data directory
                  first,
                  last,
                  control(nr::kSaveOnly, K::CheckBox, "Save only the Harvolin file"),
                  control(nr::kWriteDirectives, K::CheckBox, "Save file to run Harvolin       File Name:"),
                  control(nr::kDirectivesName, K::Text, "", "harvdata.inp"),
                  control(nr::kDirectivesFolder, K::Text, "Directory to store dat files and Harvolin input file"),
                  button(nr::kBrowseFolder, ".Browse.."),
                  control(nr::kMonitor, K::Text, "Monitor for normalization in Harvolin", "10000.00"),
                  control(nr::kUseCodeFile, K::CheckBox, "Prepend a CodeFile to names     Codefile:"),
                  control(nr::kCodeFile, K::Text, ""),
                  control(nr::kTemperatureLabel, K::CheckBox,
                          "Append the Temperature (in 0.01K) to the name of the files"),
                  control(nr::kTemperatureStep, K::Text, "Temperature interval to add numors (in K)", "0.500"),
                  // The kit shows the lists and the spin field below the fields.
                  control(1689, K::Group,
                          "Below: compression, instrument, format of the data files, number of numors in each "
                          "block to be added, how numors are added"),
                  button(ui::kButtonOk, "OK"),
                  button(ui::kButtonCancel, "Cancel")};
    // The instruments' list beside its label at the top (not below, with the others).
    d.controls[0].beside = nr::kInstrument;
    out.push_back(d);
  }
  {
    ui::DialogResource d{kDialogExportXys, "Export Data as *.xys", {}};
    d.controls = {control(kXysXmin, K::Text, "Xmin =", "0.0000"), control(kXysXmax, K::Text, "Xmax =", "0.0000"),
                  control(1687, K::Group, "Subtract a linear background"),
                  control(1688, K::Label, "Backg=  A  *  X  +  B"), control(kXysA, K::Text, "A =", "0.0000"),
                  control(kXysB, K::Text, "B =", "0.0000"), button(ui::kButtonOk, "OK"),
                  button(ui::kButtonCancel, "Cancel")};
    out.push_back(d);
  }
  return out;
}

namespace {

// The checks of a newly read entry k; false (entry dropped, message shown)
// when it fails one.
bool check_points(int k, const std::string& name, std::string_view count_head) {
  // Must pass before fit_arrays and admit_entry are called on the entry. Dropping it is left to
  // the caller, which lowers nperfiles.
  const pat::Diffraction_Pattern_Type& m = pt::Profile_Table().Mono(k);
  auto refuse = [&](std::string_view head, std::string_view why) {
    Error_Stop_Message(std::string(head) + name + "\r" + std::string(why));
    return false;
  };
  // Written as a negated comparison, so equal limits and NaN are refused too.
  if (!(m.X_Min < m.X_Max)) return refuse("ERROR Opening file: ", "xmin value >= xmax value");
  if (m.Npts < 1 || m.X.empty()) return refuse(count_head, "npts<1");
  // The arrays are not fitted to Npts yet, so the last index comes from the smaller of the two
  // sizes: Npts = 500 with 400 values gives 399. Neither is 0 here, as the line above has refused
  // that.
  const std::size_t last = std::min<std::size_t>(static_cast<std::size_t>(m.Npts), m.X.size()) - 1;
  if (!(m.X[0] < m.X[last])) return refuse("ERROR Opening file: ", "x(1)>=x(npts)");
  return true;
}

void fit_arrays(int k) {
  pat::Diffraction_Pattern_Type& m = pt::Profile_Table().Mono(k);
  // The cast relies on check_points having refused Npts below 1; a negative count would turn into
  // a huge size.
  if (static_cast<std::size_t>(m.Npts) != m.X.size()) pt::Fit_Profile_Arrays(m);
}

void fill_prf(int k, const std::string& name, const std::string& folder, std::string_view kind,
              std::string_view format) {
  // Slots are used again after a refused entry or a shorter table, so the record is cleared before
  // the four fields are set.
  pt::PRF_Profile_Type& r = pt::Profile_Table().Prf(k);
  pt::Clear_PRF_Profile(r);
  r.Filename = name;
  r.Directory = folder;
  r.Kind = kind;
  r.Format_Name = format;
}

void purge_last() {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  // Acts on the last entry only, and the table may be empty if each file was refused. Entries up
  // to 20 are purged as RIETV, later ones as DATA.
  if (t.nperfiles < 1) return;
  pat::Purge_Pattern_Arrays(t.Mono(t.nperfiles), t.nperfiles <= 20 ? "RIETV" : "DATA");
}

// One pattern file read into a new entry; the recent list takes it.
void load_single(const std::string& folder, const std::string& name, int format) {
  // The entry is counted before it is read, so every way out on failure has to set nperfiles back
  // to k - 1. The format must be 1 to 14, as it indexes kFormats.
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const std::string keyword(kFormats[static_cast<std::size_t>(format - 1)].keyword);
  const int k = t.nperfiles + 1;
  t.nperfiles = k;
  const std::string path = Join_Path(folder, name);
  // The error flag is shared by all reads, so one left by an earlier file would make this one look
  // failed.
  pat::Clear_Error_DiffPatt();
  pat::Read_Diffraction_Pattern(path, t.Mono(k), keyword);
  if (pat::DiffPatt_Error) {
    Error_Stop_Message("ERROR in file: " + name + "\r" + trim_right(pat::DiffPatt_Error_Text.view()));
    t.nperfiles = k - 1;
    return;
  }
  if (!check_points(k, name, "ERROR Opening file: ")) {
    t.nperfiles = k - 1;
    return;
  }
  fit_arrays(k);
  const pat::Diffraction_Pattern_Type& m = t.Mono(k);
  double calc = 0.0;
  // Looks at the first ten calculated values at most, and fewer if the array or Npts is shorter.
  // The sum starts at index 1, so it covers entries 1 to 9 and leaves out the first.
  const std::size_t upto = std::min<std::size_t>({m.Ycalc.size(), static_cast<std::size_t>(std::max(0, m.Npts)), 10});
  for (std::size_t i = 1; i < upto; ++i) calc += m.Ycalc[i];
  // Counts as a Rietveld profile only in the first 20 places and with calculated values whose sum
  // exceeds 1.0e-4; otherwise it is plain data.
  const bool rietveld = k <= 20 && calc > 1.0e-4;
  fill_prf(k, name, folder, rietveld ? "RIETV" : "DATA", keyword);
  g_files.Rietveld_Profile[static_cast<std::size_t>(k - 1)] = rietveld;
  if (!admit_entry(k)) {
    t.nperfiles = k - 1;
    return;
  }
  // Reached only by a file that was read, checked and admitted, so failures don't enter the recent
  // list here.
  Add_Recent_File(path);
  Show_Recent_Files_Menu();
}

// The banks of a multi-bank file; false when the table filled up.
bool load_banks(const std::string& folder, const std::string& name, int format) {
  // Each bank becomes an entry of its own with the same file name and folder. The format given
  // supplies the keyword kept in the record, while the read itself is always done as ISIS.
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const std::string keyword(kFormats[static_cast<std::size_t>(format - 1)].keyword);
  const std::string path = Join_Path(folder, name);
  std::vector<pat::Diffraction_Pattern_Type> banks(7);
  int count = 7;
  pat::Clear_Error_DiffPatt();
  pat::Read_Multi_Diffraction_Patterns(path, banks, count, "ISIS");
  if (pat::DiffPatt_Error) {
    Error_Stop_Message("ERROR in file: " + name + "\r" + trim_right(pat::DiffPatt_Error_Text.view()));
    // A file that can't be read still returns true: false is kept for a full table, which ends the
    // caller's loop.
    return true;
  }
  // The reader sets count, so it is held within the seven banks allocated before it is used as the
  // loop limit.
  count = std::clamp(count, 0, 7);
  for (int b = 0; b < count; ++b) {
    // Tested for each bank, as the table can fill up in the middle of a file. Banks already stored
    // stay.
    if (t.nperfiles + 1 > pt::kMaxProfiles) {
      table_full_message();
      return false;
    }
    const int k = t.nperfiles + 1;
    t.nperfiles = k;
    pt::Store_Mono_Profile(banks[static_cast<std::size_t>(b)], t.Mono(k));
    t.Mono(k).File_Name = name;
    if (!check_points(k, name, "ERROR in file: ")) {
      t.nperfiles = k - 1;
      // Only this bank is dropped; the next one takes the same slot k.
      continue;
    }
    fit_arrays(k);
    fill_prf(k, name, folder, "DATA", keyword);
    g_files.Rietveld_Profile[static_cast<std::size_t>(k - 1)] = false;
    if (!admit_entry(k)) {
      t.nperfiles = k - 1;
      continue;
    }
    Add_Recent_File(path);
    Show_Recent_Files_Menu();
  }
  return true;
}

}  // namespace

// Takes one path, or a folder and its names, or opens a selector when names is blank. The names
// are split first, then one format is settled for all of them, and then each file is loaded by
// load_single or, for format 14, by load_banks.
void Open_Data_Files(std::string_view names) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const char sep = Program().Dir_Separator;
  std::string s(names.substr(0, std::min<std::size_t>(names.size(), 600)));
  const int p0 = t.nperfiles;
  if (trim(s).empty()) {
    ui::FileSelector sel;
    sel.filter = "Input Data File |*.dat;*.xy;*.xys;*.xye;*.gr;*.uxd;*.sub;*.udf;*.csv;*.xrdml;*.bac;*.gsa;*.gss;*.sim|";
    sel.title = "Select data files to open";
    sel.flags = ui::kSelectorChangeDirectory;
    const std::optional<std::string> chosen = ui::WSelectFile(sel);
    if (!chosen || trim(*chosen).empty()) return;
    s = *chosen;
  }
  // Trailing NULs have to go before the search for one below, or a single padded path would be
  // taken for a folder with no names.
  s = cut_trailing_nuls(s);
  // A folder and its names separated by NULs, or one path.
  std::string folder;
  std::vector<std::string> list;
  const std::size_t nul = s.find(kNul);
  if (nul != std::string::npos) {
    folder = trim_right(s.substr(0, nul));
    std::size_t at = nul + 1;
    // A folder, NUL, a.dat, NUL, b.dat gives the list a.dat and b.dat. Empty names between two
    // NULs are skipped.
    while (at <= s.size()) {
      const std::size_t next = s.find(kNul, at);
      const std::string n = trim(s.substr(at, next == std::string::npos ? std::string::npos : next - at));
      if (!n.empty()) list.push_back(n);
      if (next == std::string::npos) break;
      at = next + 1;
    }
  } else {
    s = trim(s);
    const std::size_t last = s.rfind(sep);
    if (last != std::string::npos) {
      folder = s.substr(0, last);
      // A file directly under the root leaves nothing before the separator, so the separator
      // itself becomes the folder.
      if (folder.empty()) folder = std::string(1, sep);
      list.push_back(s.substr(last + 1));
    } else {
      folder = os::current_directory();
      list.push_back(s);
    }
  }
  // A folder followed by blank names ends here, which also makes list.back() below valid.
  if (list.empty()) return;
  // The extension of the last name decides the format of every name.
  const std::string& last_name = list.back();
  const std::size_t dot = last_name.rfind('.');
  // Ten characters at most are taken, dot included, and upper case makes .xye and .XYE the same.
  const std::string ext = dot == std::string::npos ? std::string() : upper(last_name.substr(dot, 10));
  int format = 0;
  // The numbers are places in kFormats counted from 1. Extensions that don't tell the format, such
  // as .dat, lead to the question, asked once for all names; a cancelled question loads nothing.
  if (ext == ".CSV" || ext == ".UDF" || ext == ".JCP" || ext == ".XRDML") {
    format = 12;
  } else if (ext == ".XY" || ext == ".XYS" || ext == ".XYE") {
    format = 9;
  } else if (ext == ".UXD") {
    format = 8;
  } else if (ext == ".SIM") {
    format = 1;
  } else {
    format = ask_data_format();
    if (format == 0) return;
  }
  g_files.Data_Format_Code = format;
  // Runs from the last name to the first: with a.dat and b.dat on an empty table, b.dat becomes
  // entry 1 and a.dat entry 2. A file that fails is skipped and the others still load.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (t.nperfiles + 1 > pt::kMaxProfiles) {
      table_full_message();
      break;
    }
    if (format == 14) {
      if (!load_banks(folder, *it, format)) break;
    } else {
      load_single(folder, *it, format);
    }
  }
  purge_last();
  // True only when the table was empty at the start and now holds more than one profile, so all of
  // them came from this one opening in one format.
  g_files.Uniform_Profiles = p0 == 0 && t.nperfiles > 1;
}

namespace {

bool is_numor_name(std::string_view file) {
  std::string f(file);
  // One .Z ending, in either case, is taken off before the test: 123456 and 123456.Z are numor
  // names, 12345 and 123456.dat are not. The size test keeps the subtraction from going below
  // zero.
  if (f.size() > 2 && upper(f.substr(f.size() - 2)) == ".Z") f.resize(f.size() - 2);
  return f.size() == 6 && std::all_of(f.begin(), f.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void Open_File_By_Extension(std::string_view name_in) {
  const std::string name = trim(name_in);
  if (name.empty()) {
    Error_Stop_Message("Bad name: len_trim=0");
    return;
  }
  const char sep = Program().Dir_Separator;
  const std::size_t slash = name.rfind(sep);
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  // Must come before the extension test: a numor name has no extension, or only .Z, and would be
  // refused below.
  if (is_numor_name(file)) {
    Open_Numor_Path(name);
    return;
  }
  const std::size_t dot = name.rfind('.');
  // A dot before the last separator belongs to a folder, so /data.v2/run counts as having no
  // extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    Error_Stop_Message("Bad name: without extension");
    return;
  }
  // Lower case here, so .PRF and .prf take the same way. The name is passed on unchanged.
  const std::string ext = lower(name.substr(dot, 10));
  if (ext == ".buf") {
    Load_Buffer_File(name);
  } else if (ext == ".dat" || ext == ".xy" || ext == ".xys" || ext == ".xye" || ext == ".bac" || ext == ".gss" ||
             ext == ".gsa" || ext == ".csv" || ext == ".udf" || ext == ".xrdml" || ext == ".uxd" || ext == ".jcp" ||
             ext == ".sim" || ext == ".gr" || ext == ".sub") {
    Open_Data_Files(name);
  } else if (ext == ".prf" || ext == ".xrf") {
    Open_Prf_File(name);
  } else {
    Error_Stop_Message("Unknown file extension ");
  }
}

void Open_NBZ_Raw_Files(std::string_view name_in) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  std::string name(name_in.substr(0, std::min<std::size_t>(name_in.size(), 250)));
  name = cut_trailing_nuls(name);
  // With the trailing NULs gone, one that remains inside means that several names were selected.
  if (name.find(kNul) != std::string::npos) {
    Error_Stop_Message("Trying to select more than one file!");
    return;
  }
  if (trim(name).empty()) return;
  // If the dialog can't be loaded, the efficiency setting stays as it was and reading goes on.
  if (ui::WDialogLoad(kDialogRawEfficiency)) {
    ui::WListCreate(kDialogRawEfficiency, kEfficiencyRadio, ui::WidgetKind::Radio,
                    {"Correct for Efficiency", "DO NOT correct for Efficiency"});
    ui::WListSelect(kEfficiencyRadio, pt::Correct_Raw_Efficiency() ? 1 : 2);
    before_show(kDialogRawEfficiency);
    ui::WDialogShow();
    pt::Correct_Raw_Efficiency() = ui::WGetValue(kEfficiencyRadio).value_or(1) == 1;
    ui::remove_widgets_of(kDialogRawEfficiency);
    ui::WDialogUnload();
  }
  // The file's own name tells the detectors, not a point of its folder.
  const std::size_t slash = name.rfind(Program().Dir_Separator);
  const std::size_t own = slash == std::string::npos ? 0 : slash + 1;
  int detectors = 50;
  // The search is case-sensitive and starts at the file's own name. A name with .nq4 gives 70
  // detectors, one with .nq1o gives 20, and any other 50.
  if (name.find(".nq4", own) != std::string::npos) {
    detectors = 70;
  } else if (name.find(".nq1o", own) != std::string::npos) {
    detectors = 20;
  }
  const int p0 = t.nperfiles;
  // The reader appends one profile per detector: all of them must fit.
  if (p0 + detectors > pt::kMaxProfiles) {
    table_full_message();
    return;
  }
  bool error = true;
  // Handed over as 200 blanks, so the text is trimmed on the right before it is shown.
  std::string message(200, ' ');
  pt::Read_NBZ_Raw_Data(trim(name), detectors, t.nperfiles, error, message);
  if (error) {
    Error_Stop_Message(trim_right(message));
    // The reader advances nperfiles itself, so an error part way could leave some entries counted;
    // going back to p0 drops them all.
    t.nperfiles = p0;
    return;
  }
  t.nperfiles = std::min(t.nperfiles, pt::kMaxProfiles);
  for (int k = p0 + 1; k <= t.nperfiles; ++k) {
    if (!admit_entry(k)) {
      // nperfiles marks the end of the table, so a refused entry can't be left out alone: it and
      // all later ones go. Starting from an empty table, a refusal at entry 31 leaves 30 profiles.
      t.nperfiles = k - 1;
      break;
    }
  }
}

// Reads a text file that lists pattern files, one to a line after an optional header. One format,
// asked for once, serves every file in it.
void Load_Buffer_File(std::string_view name_in) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const char sep = Program().Dir_Separator;
  std::string name = trim(name_in.substr(0, std::min<std::size_t>(name_in.size(), 256)));
  if (name.empty()) {
    ui::FileSelector sel;
    sel.filter = "Buffer Data File (*.buf)|*.buf|";
    sel.title = "Load Buffer Data File";
    sel.flags = ui::kSelectorChangeDirectory;
    const std::optional<std::string> chosen = ui::WSelectFile(sel);
    if (!chosen || trim(*chosen).empty()) return;
    name = trim(cut_trailing_nuls(*chosen));
  }
  if (!os::file_exists(name)) {
    const int answer = ui::WMessageBox(1, 1, 2, "File doesn't exist...", "File doesn't exist");
    // Any other answer goes on, and the attempt to open the file below then reports the failure.
    if (answer == ui::kAnswerNo) return;
  }
  Add_Recent_File(name);
  Show_Recent_Files_Menu();
  const int format = ask_data_format();
  if (format == 0) return;
  g_files.Data_Format_Code = format;
  const std::string keyword(kFormats[static_cast<std::size_t>(format - 1)].keyword);
  const std::size_t last_sep = name.rfind(sep);
  // A buffer file named without a folder lies in the current directory.
  const std::string buffer_folder = last_sep == std::string::npos ? os::current_directory() : name.substr(0, last_sep);
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    Error_Stop_Message("Unable to read buffer file " + name);
    return;
  }
  const int p0 = t.nperfiles;
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    // The file is opened in binary mode, so the carriage return of a CR LF line end is still there
    // and would become part of the file name.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l.substr(0, std::min<std::size_t>(l.size(), 256)));
  }
  std::size_t at = 0;
  // Header lines starting with ! or # are skipped, and COMMENT or TITLE sets the plot title, the
  // last one winning. A blank line ends the list, in the header as well as among the names.
  for (; at < lines.size(); ++at) {
    const std::string l = left_adjusted(lines[at]);
    if (l.empty()) break;
    if (l[0] == '!' || l[0] == '#') continue;
    if (l.compare(0, 7, "COMMENT") == 0) {
      // The text starts after the keyword and one separating character and is cut at 50
      // characters; a keyword alone clears the title.
      Preferences().Multi_Title = l.size() > 8 ? l.substr(8, 50) : std::string();
      continue;
    }
    if (l.compare(0, 5, "TITLE") == 0) {
      Preferences().Multi_Title = l.size() > 6 ? l.substr(6, 50) : std::string();
      continue;
    }
    // The first other line is left unread: at stays on it, and the loop below takes it as the
    // first file name.
    break;
  }
  for (; at < lines.size(); ++at) {
    const std::string line = trim_right(lines[at]);
    if (trim(line).empty()) break;
    if (t.nperfiles + 1 > pt::kMaxProfiles) {
      table_full_message();
      return;
    }
    const int k = t.nperfiles + 1;
    t.nperfiles = k;
    std::string folder, file, path;
    const std::size_t s = line.rfind(sep);
    // A line with a separator is used as the path as it stands, so a relative one is not joined to
    // the buffer file's folder.
    if (s != std::string::npos) {
      folder = trim(line.substr(0, s));
      file = trim(line.substr(s + 1));
      path = trim(line);
    } else {
      // A bare name comes from the buffer file's folder, which the entry
      // keeps so that a saved buffer names the file again.
      folder = buffer_folder;
      file = trim(line);
      path = Join_Path(buffer_folder, file);
    }
    std::cout << " Reading file: " << path << '\n';
    pat::Clear_Error_DiffPatt();
    pat::Read_Diffraction_Pattern(path, t.Mono(k), keyword);
    if (pat::DiffPatt_Error) {
      Error_Stop_Message("ERROR Opening file: " + file + "\r" + trim(pat::DiffPatt_Error_Text.view()) +
                         "\r(buffer file " + name + ", line " + std::to_string(at + 1) + ")");
      // The slot is given back and the next line tried, so one bad name doesn't stop the rest. The
      // line shown in the message counts from 1.
      t.nperfiles = k - 1;
      continue;
    }
    // The checks of a file opened on its own: no profile without points or
    // with its x limits reversed.
    if (!check_points(k, file, "ERROR Opening file: ")) {
      t.nperfiles = k - 1;
      continue;
    }
    pat::Diffraction_Pattern_Type& m = t.Mono(k);
    // A copy of its own, since m.Title is assigned from part of it. A title such as "X COMM
    // Sample" becomes "Sample"; without COMM it stays whole.
    const std::string title(m.Title.view());
    const std::size_t comm = title.find("COMM");
    if (comm != std::string::npos) m.Title = left_adjusted(title.substr(comm + 4));
    pat::Purge_Pattern_Arrays(m, "DATA");
    fill_prf(k, file, folder, "DATA", keyword);
    g_files.Rietveld_Profile[static_cast<std::size_t>(k - 1)] = false;
    // Only this file is dropped; the loop goes on and the next line uses slot k again.
    if (!admit_entry(k)) t.nperfiles = k - 1;
  }
  // Same rule as in Open_Data_Files: an empty table before, and at least two profiles now.
  g_files.Uniform_Profiles = p0 == 0 && t.nperfiles >= 2;
}

}  // namespace plot::shell
