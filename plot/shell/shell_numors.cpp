// Raw-data numors: by range (dialog 182, which also writes the directives
// line of the raw-data retrieval program), by chosen files, one by its path,
// and the header viewer; the instrument from a numor's path or dialog 180;
// compressed numors unpacked in the temporary directory.
#include <algorithm>
#include <cctype>

#include "foundations/messages.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "foundations/textio_units.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_files.h"
#include "plot/shell/shell_files_internal.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_temp_files.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_merge.h"
#include "rawdata/rawdata_sxtal.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace os = platform::os;
namespace pt = plot::profile_tools;
namespace pat = tavelox::patterns;
namespace raw = tavelox::rawdata;
namespace tio = tavelox::textio;
using tavelox::messages::Error_Stop_Message;
using tavelox::messages::Write_Info_Message;
using namespace files_detail;

namespace {

// Separates the folder and the names when the file selector returns several files.
constexpr char kNul = '\0';
// Text unit that carries the header file while View_Numor_Headers runs; the header writers are
// given this number, not the path.
constexpr int kHeaderUnit = 11;

// A free-format integer (surrounding blanks allowed).
std::optional<int> leading_integer(std::string_view text) { return tio::parse_int(text); }

// Only lengthens: a text that already has w characters or more comes back whole.
std::string padded(std::string_view s, std::size_t w) {
  std::string r(s);
  if (r.size() < w) r.resize(w, ' ');
  return r;
}

// An unpacked numor: the path to read and the files to remove after it.
struct Unpacked {
  // Where the unpacked file is expected: the path of the copy without its ".Z".
  std::string read_path;
  // The compressed copy in the temporary folder. The decompressor works on this one, not on the
  // numor in the data folder.
  std::string copy;
  // Whatever else the decompressor left beside them (a program that
  // compressed instead, "gzip" without "-d", leaves "012345.Z.gz").
  std::vector<std::string> left_over;
};

// The decompression command is checked before the copy is made, so a missing setting leaves
// nothing behind. Each refusal shows its own message and returns no value, and the callers then go
// on to the next numor. On success the files belong to the caller, who must pass the result to
// discard after reading.
std::optional<Unpacked> unpack(const std::string& path) {
  // The copy is unpacked in a folder of the run under the temporary folder,
  // which no other user can have prepared: a file or link of the numor's
  // name left in a temporary folder others write is never written or read.
  const std::string temp = views::Program_Temp_Folder("vellumar-unpack");
  if (!views::Make_Program_Temp_Folder(temp)) {
    Write_Info_Message("No temporary directory was found in your system");
    return std::nullopt;
  }
  const std::string command = trim(Preferences().Compression_Program.view());
  const std::size_t slash = path.rfind(Program().Dir_Separator);
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  if (command.empty()) {
    Error_Stop_Message("No decompression program is set in the preferences: " + path + " cannot be unpacked");
    return std::nullopt;
  }
  std::vector<std::string> argv = os::split_command_words(command);
  if (argv.empty()) {
    Error_Stop_Message("No decompression program is set in the preferences: " + path + " cannot be unpacked");
    return std::nullopt;
  }
  Unpacked u;
  u.copy = Join_Path(temp, file);
  if (!os::copy_file(path, u.copy)) {
    Error_Stop_Message("Unable to copy " + path + " into the temporary directory " + temp);
    return std::nullopt;
  }
  // For "012345.Z" the stem is "012345", which is both the name to read afterwards and the start
  // of the pattern for the two listings.
  const std::size_t z = file.rfind(".Z");
  const std::string stem = z == std::string::npos ? file : file.substr(0, z);
  // Listed after the copy and before the program runs. Files that already stood there are thus not
  // taken for left-overs and survive discard; the copy is tracked by its own field.
  const std::vector<std::string> before = os::list_files(temp, stem + "*");
  const std::string here = os::current_directory();
  // The decompressor gets the bare file name as its last argument, so it must run with the
  // temporary folder as current directory. The old directory comes back right after the call,
  // ahead of the test that may return.
  os::change_directory(temp);
  argv.push_back(file);
  // The wait is needed because the new files are listed, and the unpacked one read, straight
  // afterwards.
  const os::StartResult r = os::start_program(argv, os::Wait::ForExit);
  os::change_directory(here);
  if (!r.started) {
    os::delete_file(u.copy);
    Error_Stop_Message("The decompression program " + argv.front() + " cannot be started (" + path + ")");
    return std::nullopt;
  }
  u.read_path = Join_Path(temp, stem);
  for (const std::string& n : os::list_files(temp, stem + "*")) {
    const std::string p = Join_Path(temp, n);
    if (std::find(before.begin(), before.end(), n) == before.end() && p != u.read_path && p != u.copy)
      u.left_over.push_back(p);
  }
  return u;
}

// Accepts an empty value, so callers need not ask whether the numor was compressed. Each file is
// looked for before it is deleted, since a program such as "gzip -d" normally removes the copy
// itself.
void discard(const std::optional<Unpacked>& u) {
  if (!u) return;
  if (os::file_exists(u->read_path)) os::delete_file(u->read_path);
  if (os::file_exists(u->copy)) os::delete_file(u->copy);
  for (const std::string& p : u->left_over)
    if (os::file_exists(p)) os::delete_file(p);
}

// The length is tested first, because size() - 2 would wrap round for a shorter name. The case
// counts: a name ending in ".z" is not taken as compressed.
bool compressed_name(std::string_view path) { return path.size() >= 2 && path.substr(path.size() - 2) == ".Z"; }

// Next goes on with the following numor, also when the present one was refused. Stop leaves the
// loop but still runs end_of_loader; Abort returns at once without it.
enum class Load { Next, Stop, Abort };

// Loads the numor just read into the next entry.
Load load_numor(raw::Powder_Numor_Type& numor, const std::string& read_path, const std::string& table_name,
                const std::string& recent_name) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  // The reader reports through this global flag, which read_and_load clears before each read. A
  // read error ends the whole loading, not just this numor.
  if (raw::Numor_Error) {
    Error_Stop_Message(trim_right(raw::Numor_Error_Text.view()));
    return Load::Abort;
  }
  if (t.nperfiles >= pt::kMaxProfiles) {
    Write_Info_Message("The maximum number of profiles has been attained!");
    return Load::Stop;
  }
  // Entry n is counted before it is filled, so each refusal further down has to put nperfiles back
  // to n - 1; otherwise a rejected profile would stay in the table.
  const int n = t.nperfiles + 1;
  t.nperfiles = n;
  pat::Diffraction_Pattern_Type& m = t.Mono(n);
  raw::Add_Numors_To_Pattern(std::span<const raw::Powder_Numor_Type>(&numor, 1), 1, {true}, m);
  if (raw::Numor_Error) {
    Error_Stop_Message(trim_right(raw::Numor_Error_Text.view()));
    t.nperfiles = n - 1;
    return Load::Abort;
  }
  auto refuse = [&](std::string_view head, std::string_view why) {
    Error_Stop_Message(std::string(head) + read_path + "\r" + std::string(why));
    t.nperfiles = n - 1;
    return Load::Next;
  };
  // Written as a negated less-than, so that limits which are not numbers are refused as well.
  if (!(m.X_Min < m.X_Max)) return refuse("ERROR Opening file: ", "xmin value >= xmax value");
  if (m.Npts < 1 || m.X.empty()) return refuse("ERROR in file: ", "npts<1");
  // Npts and the length of X may differ: with Npts = 500 and 400 values, last is 399. The test
  // above has made sure that both are at least 1, so the subtraction cannot wrap round.
  const std::size_t last = std::min<std::size_t>(static_cast<std::size_t>(m.Npts), m.X.size()) - 1;
  if (!(m.X[0] < m.X[last])) return refuse("ERROR Opening file: ", "x(1)>=x(npts)");
  if (static_cast<std::size_t>(m.Npts) != m.X.size()) pt::Fit_Profile_Arrays(m);
  pt::PRF_Profile_Type& r = t.Prf(n);
  // The slot may still hold the record of a numor that admit_entry refused, so it is emptied
  // before the new fields go in.
  pt::Clear_PRF_Profile(r);
  r.Filename = table_name;
  r.Directory = "";
  r.Kind = "DATA";
  r.Format_Name = numor.Instrm.trimmed();
  if (!admit_entry(n)) {
    t.nperfiles = n - 1;
    return Load::Next;
  }
  // Reached only by an admitted numor, so a refused one does not enter the recent files.
  Add_Recent_File(recent_name);
  Show_Recent_Files_Menu();
  return Load::Next;
}

void end_of_loader(raw::Powder_Numor_Type& numor) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  // Every numor may have been refused, hence the test for at least one. Only the last entry is
  // purged here, with "RIETV" for up to 20 profiles in the table and "DATA" from 21 on.
  if (t.nperfiles >= 1) pat::Purge_Pattern_Arrays(t.Mono(t.nperfiles), t.nperfiles <= 20 ? "RIETV" : "DATA");
  Files().Uniform_Profiles = true;
  // The loops reuse one numor for all their files, so its two arrays are emptied here, after the
  // last one.
  numor.Per_Frame_Values = {};
  numor.Counts = {};
}

// Reads and loads one numor file (unpacked first when compressed).
Load read_and_load(raw::Powder_Numor_Type& numor, const std::string& path, const std::string& instrument,
                   bool compressed, bool table_full_path) {
  std::optional<Unpacked> u;
  std::string read_path = path;
  if (compressed) {
    u = unpack(path);
    if (!u) return Load::Next;
    read_path = u->read_path;
  }
  // The flag is global: without this, an error left by an earlier numor would be taken for one of
  // this file.
  raw::Clear_Error_Numor();
  raw::Read_Powder_Numor(read_path, instrument, numor);
  const std::size_t slash = path.rfind(Program().Dir_Separator);
  std::string bare = slash == std::string::npos ? path : path.substr(slash + 1);
  // "012345.Z" becomes "012345", so a chosen file gets the same name in the table whether it was
  // compressed or not.
  if (compressed_name(bare)) bare.resize(bare.size() - 2);
  // The recent list names the file chosen (a ".Z" one too), with its
  // folder, so that the entry opens it again.
  const Load l = load_numor(numor, read_path, table_full_path ? read_path : bare.substr(0, 60), path);
  // Runs for every outcome of load_numor, so the unpacked files go even when the loading is about
  // to be aborted.
  discard(u);
  return l;
}

void set_raw_directory() {
  // Later calls change nothing, so the raw-data directory stays where the first numor command
  // found it, even after the file selector has moved the current directory.
  if (Files().Raw_Data_Dir_Set) return;
  Files().Raw_Data_Dir_Set = true;
  std::string d = os::current_directory();
  if (d.empty() || d.back() != Program().Dir_Separator) d += Program().Dir_Separator;
  Files().Raw_Data_Directory = d;
}

// The chosen numor files: their folder and names; nothing when cancelled.
struct Chosen_Files {
  std::string folder;
  std::vector<std::string> names;
  std::string instrument_text;  // what the instrument is looked for in
};

// The selector returns one path or, for several files, the folder and then the names with a NUL
// between them. A text made of "/data/run", NUL, "012345", NUL, "012346" gives that folder and two
// names.
std::optional<Chosen_Files> choose_numor_files() {
  ui::FileSelector sel;
  sel.filter = "Numor Data File |*.*;*.Z|";
  sel.title = "Select Numors to open";
  sel.flags = ui::kSelectorChangeDirectory;
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  if (!chosen || trim(*chosen).empty()) return std::nullopt;
  // Closing NULs have to go first, or a single path with one at its end would be read as a folder
  // without names.
  const std::string s = cut_trailing_nuls(*chosen);
  Chosen_Files c;
  const std::size_t nul = s.find(kNul);
  if (nul != std::string::npos) {
    c.folder = trim_right(s.substr(0, nul));
    // With several files only the folder is searched for the instrument; with one file it is the
    // whole path.
    c.instrument_text = c.folder;
    std::size_t at = nul + 1;
    while (at <= s.size()) {
      const std::size_t next = s.find(kNul, at);
      const std::string n = trim(s.substr(at, next == std::string::npos ? std::string::npos : next - at));
      // Two NULs in a row leave an empty piece, which would otherwise become a file without a
      // name.
      if (!n.empty()) c.names.push_back(n);
      if (next == std::string::npos) break;
      at = next + 1;
    }
  } else {
    const std::string p = trim(s);
    c.instrument_text = p;
    const std::size_t slash = p.rfind(Program().Dir_Separator);
    c.folder = slash == std::string::npos ? os::current_directory() : p.substr(0, slash);
    c.names.push_back(slash == std::string::npos ? p : p.substr(slash + 1));
  }
  return c;
}

// The dialog comes up only when the path yields nothing. The result is still empty after a cancel,
// and the callers stop on that.
std::string instrument_for(const std::string& text) {
  std::string inst = Instrument_From_Path(text, Program().Dir_Separator);
  if (trim(inst).empty()) inst = Choose_Instrument_Dialog();
  return trim(inst);
}

// Drops the loaded profiles before the first file is read, so callers settle the files and the
// instrument beforehand and a cancel there keeps the old profiles. Compression is judged name by
// name, which lets one choice mix ".Z" files with plain ones.
void load_files(const std::string& folder, const std::vector<std::string>& names, const std::string& instrument) {
  raw::Powder_Numor_Type numor;
  raw::Init_Powder_Numor(numor);
  Reset_Loaded_Profiles();
  for (const std::string& n : names) {
    const std::string path = Join_Path(folder, n);
    const Load l = read_and_load(numor, path, instrument, compressed_name(path), false);
    if (l == Load::Abort) return;
    if (l == Load::Stop) break;
  }
  end_of_loader(numor);
}

}  // namespace

// Looks for a data folder in the path and returns up to four characters of the component after it.
// In "/net/243/kp2/exp/012345" with '/' as separator, "net" does not qualify, "243" does, and the
// result is "kp2". The first component that qualifies settles the answer.
std::string Instrument_From_Path(std::string_view path_in, char sep) {
  const std::string path = trim_right(path_in);
  std::vector<std::size_t> seps;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (path[i] == sep) seps.push_back(i);
  // The text between separator i and the next one, or the end of the path. What stands before the
  // first separator is not looked at, so "data/kp2" yields nothing.
  auto component = [&](std::size_t i) {
    const std::size_t b = seps[i] + 1;
    const std::size_t e = i + 1 < seps.size() ? seps[i + 1] : path.size();
    return path.substr(b, e - b);
  };
  for (std::size_t i = 0; i < seps.size(); ++i) {
    // Six characters are compared, so "data-1b" still counts as "data-1", while "database" is cut
    // to "databa" and does not match.
    const std::string c = trim_right(component(i).substr(0, 6));
    bool selects = c == "data" || c == "data-1";
    if (!selects && component(i).size() == 3) {
      // A component of three characters counts when it is a positive whole number: "243" does,
      // "000" does not, and neither does " 12" with its blank.
      const std::optional<int> v = leading_integer(c);
      selects = v && *v > 0 && c.find(' ') == std::string::npos;
    }
    if (!selects) continue;
    // A match in the last component has nothing after it that could name the instrument.
    if (i + 1 >= seps.size()) return {};
    return trim_right(component(i + 1).substr(0, 4));
  }
  return {};
}

// Runs three linked lists: group, type and instrument. A change in one refills those that depend
// on it and selects their first entry, so the instrument list belongs to the group and type on
// show. The result is empty after a cancel or a close, or when the dialog cannot be shown.
std::string Choose_Instrument_Dialog() {
  // types and instruments run in parallel: instruments[i] holds the names for types[i]. Both need
  // the same length and at least one entry, because entry 0 is shown as soon as the group is
  // chosen.
  struct Group {
    std::string_view name;
    std::vector<std::string_view> types;
    std::vector<std::vector<std::string_view>> instruments;
  };
  static const std::vector<Group> kGroups = {
      {"Diffraction (DIF)",
       {"Powder Diffractometers", "Single-crystal Diffractometers"},
       {{"KP1", "KP2", "KP3", "KP4", "KP5", "KS1"}, {"KL2", "KX1", "KX2", "KX3", "KX4", "KX5", "KX6", "KX7", "KL3"}}},
      {"Large Scale Structures (LSS)",
       {"Large-scale structure Diffractometers", "Reflectometers"},
       {{"KA1", "KA2", "KA3", "KL1"}, {"KR1", "KR2", "KR3"}}},
      {"Time of Flight (TOF / HR)",
       {"Time of Flight Spectrometers", "High-resolution Spectometers"},
       {{"KF1", "KF2", "KF3", "KF4", "KF5"}, {"KB1", "KB2", "KB3", "KB4", "KB5"}}},
      {"Triple Axis (TAS)", {"Three-axis Spectrometers"}, {{"KT1", "KT2", "KT3", "KT4", "KT5", "KT6"}}},
  };
  // Pads the entries of one list with blanks to the width of its longest; the chosen name is
  // trimmed again when it is read.
  auto list_of = [](const auto& texts) {
    std::size_t w = 0;
    for (const auto& t : texts) w = std::max(w, std::string_view(t).size());
    std::vector<std::string> out;
    for (const auto& t : texts) out.push_back(padded(t, w));
    return out;
  };
  std::vector<std::string_view> groups;
  for (const Group& g : kGroups) groups.push_back(g.name);
  ui::WListCreate(kDialogInstrument, kInstrumentGroupList, ui::WidgetKind::Combo, list_of(groups));
  ui::WListSelect(kInstrumentGroupList, 1);
  ui::WListCreate(kDialogInstrument, kInstrumentTypeList, ui::WidgetKind::Combo, list_of(kGroups[0].types));
  ui::WListSelect(kInstrumentTypeList, 1);
  ui::WListCreate(kDialogInstrument, kInstrumentNameList, ui::WidgetKind::Combo, list_of(kGroups[0].instruments[0]));
  ui::WListSelect(kInstrumentNameList, 1);
  // The lists first: the kit lays the dialog out around the widgets it holds
  // when it is shown.
  if (!ui::show_modeless_dialog(kDialogInstrument)) {
    // The widgets were made before the dialog was shown, so they have to be removed when showing
    // it fails.
    ui::remove_widgets_of(kDialogInstrument);
    return {};
  }
  before_show(kDialogInstrument);
  std::string name;
  for (;;) {
    const ui::Message m = ui::wait_message();
    if (m.type == ui::MessageType::CloseRequest) break;
    // List values count from 1, and a missing one is taken as the first group. The upper limit 4
    // is the number of entries in kGroups and has to change with it.
    const int group = std::clamp(ui::WGetValue(kInstrumentGroupList).value_or(1), 1, 4);
    const Group& g = kGroups[static_cast<std::size_t>(group - 1)];
    if (m.type == ui::kMessageFieldChanged && m.window == kDialogInstrument) {
      if (m.current == kInstrumentGroupList) {
        ui::WListItems(kInstrumentTypeList, list_of(g.types));
        ui::WListSelect(kInstrumentTypeList, 1);
        ui::WListItems(kInstrumentNameList, list_of(g.instruments[0]));
        ui::WListSelect(kInstrumentNameList, 1);
      } else if (m.current == kInstrumentTypeList) {
        const int type = ui::WGetValue(kInstrumentTypeList).value_or(1);
        // The value becomes an index into instruments, and the groups do not all have the same
        // number of types.
        if (type >= 1 && type <= static_cast<int>(g.types.size())) {
          ui::WListItems(kInstrumentNameList, list_of(g.instruments[static_cast<std::size_t>(type - 1)]));
          ui::WListSelect(kInstrumentNameList, 1);
        }
      }
      continue;
    }
    // The dialog is modeless, so messages of other windows arrive in this loop too; only its own
    // buttons get past here.
    if (m.type != ui::kMessagePushButton || m.window != kDialogInstrument) continue;
    if (m.value == ui::kButtonOk) {
      name = trim_right(ui::WListSelectedText(kInstrumentNameList).value_or("").substr(0, 4));
      break;
    }
    if (m.value == ui::kButtonCancel) break;
  }
  ui::remove_widgets_of(kDialogInstrument);
  ui::close_modeless_dialog(kDialogInstrument);
  return name;
}

// Builds the options in a fixed order. Instrument KP2, directory /data, numors 100 to 250, no
// monitor, format 1 and adding mode 1 give: -ins KP2 -dir "/data" -num 100     250 -fmt 1. The
// five blanks come from the width of 8 given to the second number.
std::string Directives_Line(const Directives& d) {
  std::string cmd = "-ins " + trim(d.instrument) + " -dir " + "\"" + trim(d.data_directory) + "\"";
  // Each part brings its own leading blank, and the blanks at the end of the line so far are cut
  // first, so exactly one stands between two options.
  auto add = [&cmd](std::string_view part) { cmd = trim_right(cmd) + std::string(part); };
  add(" -num " + trim(tio::fmt_i(d.first, 8) + tio::fmt_i(d.last, 8)));
  // A monitor of 99 or less leaves the option out; that includes the 0 which write_directives puts
  // in for an unreadable field.
  if (d.monitor > 99.0f) add(" -nor " + trim(tio::fmt_f(d.monitor, 12, 2)));
  add(d.format == 1 ? " -fmt 1" : " -fmt 2");
  if (d.use_code) add(" -cod \"" + trim(d.code) + "\"");
  if (d.temperature_label) add(" -lab T");
  // The adding modes exclude one another. Mode 1, where each numor is saved by itself, writes no
  // -add at all.
  if (d.adding == 2) add(" -add N " + trim(tio::fmt_i(d.block, 4)));
  if (d.adding == 4) add(" -add T " + trim(tio::fmt_f(d.temperature_step, 8, 3)));
  if (d.adding == 3) add(" -add ");
  return trim_right(cmd);
}

namespace {

std::optional<float> real_of(std::string_view text) { return tio::parse_float(text); }

// Reads most settings straight from the fields of the range dialog, so it has to run while that
// dialog is loaded; Numor_Range_Dialog calls it before unloading. A missing or unreadable field
// falls back to a default, such as 0 for the monitor and 1 for the format and the adding mode.
void write_directives(const Numor_Range_Choice& c) {
  namespace nr = numor_range;
  Directives d;
  d.instrument = c.instrument;
  d.data_directory = c.data_directory;
  d.first = c.first;
  d.last = c.last;
  const std::string name = trim(ui::WDialogGetString(nr::kDirectivesName).value_or(""));
  const std::string folder = trim(ui::WDialogGetString(nr::kDirectivesFolder).value_or(""));
  const std::optional<float> monitor = real_of(ui::WDialogGetString(nr::kMonitor).value_or(""));
  d.monitor = monitor.value_or(0.0f);
  d.format = ui::WGetValue(nr::kFormat).value_or(1) == 2 ? 2 : 1;
  d.use_code = ui::WDialogGetCheckBox(nr::kUseCodeFile).value_or(false);
  d.code = ui::WDialogGetString(nr::kCodeFile).value_or("");
  d.temperature_label = ui::WDialogGetCheckBox(nr::kTemperatureLabel).value_or(false);
  d.adding = std::clamp(ui::WGetValue(nr::kAdding).value_or(1), 1, 4);
  d.block = ui::WGetValue(nr::kBlockSize).value_or(0);
  d.temperature_step = real_of(ui::WDialogGetString(nr::kTemperatureStep).value_or("")).value_or(0.0f);
  const std::string command = Directives_Line(d);
  if (name.empty()) {
    Error_Stop_Message("No name is given for the Harvolin input file");
    return;
  }
  // Without a folder the bare name is used, which puts the file in the current directory.
  const std::string path = folder.empty() ? name : Join_Path(folder, name);
  if (!may_overwrite(path, "Overwrite Harvolin input file?")) return;
  if (!os::write_file_whole(path, command + "\n")) {
    Error_Stop_Message("Unable to write the Harvolin input file " + path);
    return;
  }
  if (!folder.empty()) {
    Write_Info_Message("Input File for Harvolin: " + name + " has been created \rThe directory to store data files is: \r" +
                       folder + "\rThe written command line is: \r" + command);
  } else {
    Write_Info_Message("Input File for Harvolin: " + name + " has been created \rThe written command line is: \r" +
                       command);
  }
}

}  // namespace

// Shows the dialog again after each of the two browse buttons; any other button ends it. The
// fields are copied into the result only on OK, so after a cancel or a failed load the instrument
// keeps its default, which Open_Numors_By_Range tests.
Numor_Range_Choice Numor_Range_Dialog() {
  namespace nr = numor_range;
  Numor_Range_Choice c;
  if (!ui::WDialogLoad(kDialogNumorRange)) return c;
  ui::WListCreate(kDialogNumorRange, nr::kInstrument, ui::WidgetKind::Combo,
                  {"KP2  ", "KP5  ", "KP3  ", "KP4  ", "KP1  ", "KS1  "});
  ui::WListSelect(nr::kInstrument, 1);
  ui::WListCreate(kDialogNumorRange, nr::kCompression, ui::WidgetKind::Radio, {"Un-Compressed", "Compressed"});
  ui::WListSelect(nr::kCompression, 1);
  ui::WListCreate(kDialogNumorRange, nr::kFormat, ui::WidgetKind::Radio, {"X,Y, Sigma", "Inst=5 Format"});
  ui::WListSelect(nr::kFormat, 1);
  ui::WListCreate(kDialogNumorRange, nr::kAdding, ui::WidgetKind::Radio,
                  {"Save each Numor independently", "Add blocks of N Numors", "Add Numors into a single file",
                   "Adds Numors with temperatures within a range of +/- dT"});
  ui::WListSelect(nr::kAdding, 1);
  ui::WSpinCreate(kDialogNumorRange, nr::kBlockSize, 0, 9999, 0);
  ui::WDialogPutInteger(nr::kFirstNumor, c.first);
  ui::WDialogPutInteger(nr::kLastNumor, c.last);
  // Kept outside the loop, so browsing a second directory widens the range found in the first one
  // and does not start afresh.
  int first = c.first, last = c.last;
  for (;;) {
    before_show(kDialogNumorRange);
    const int pressed = ui::WDialogShow();
    if (pressed == nr::kBrowseFolder) {
      const std::string now = trim(ui::WDialogGetString(nr::kDirectivesFolder).value_or(""));
      const std::optional<std::string> dir =
          ui::WSelectDirectory("Select Directory to store dat files and Harvolin input file", now);
      if (dir) ui::WDialogPutString(nr::kDirectivesFolder, trim(*dir));
      continue;
    }
    if (pressed == nr::kBrowseData) {
      const std::string now = trim(ui::WDialogGetString(nr::kDataDirectory).value_or(""));
      const std::optional<std::string> dir = ui::WSelectDirectory("Select Data Directory", now);
      if (!dir) continue;
      ui::WDialogPutString(nr::kDataDirectory, trim(*dir));
      // The range widens over every numor name of the chosen directory.
      std::vector<std::string> names = os::list_files(trim(*dir));
      if (names.size() > 90000) names.resize(90000);
      for (const std::string& n : names) {
        // Only the first six characters count, so "012345.Z" gives 12345. Names that do not start
        // with a number in those characters are passed over.
        const std::optional<int> v = leading_integer(n.substr(0, 6));
        if (!v) continue;
        first = std::min(first, *v);
        last = std::max(last, *v);
      }
      ui::WDialogPutInteger(nr::kFirstNumor, first);
      ui::WDialogPutInteger(nr::kLastNumor, last);
      continue;
    }
    if (pressed != ui::kButtonOk) break;
    c.instrument = trim_right(ui::WListSelectedText(nr::kInstrument).value_or("").substr(0, 4));
    c.data_directory = trim(ui::WDialogGetString(nr::kDataDirectory).value_or(""));
    c.first = ui::WDialogGetInteger(nr::kFirstNumor).value_or(0);
    c.last = ui::WDialogGetInteger(nr::kLastNumor).value_or(0);
    // Equal numbers pass: they are a range of one numor.
    if (c.last - c.first < 0) {
      Write_Info_Message("No Numors for allocating are present!!!");
      break;
    }
    c.compressed = ui::WGetValue(nr::kCompression).value_or(1) == 2;
    if (ui::WDialogGetCheckBox(nr::kSaveOnly).value_or(false)) {
      c.save_only = true;
      // Ticking the box here makes the next test true, so saving only goes on to write_directives
      // even if that box was left open.
      ui::WDialogPutCheckBox(nr::kWriteDirectives, true);
    }
    if (ui::WDialogGetCheckBox(nr::kWriteDirectives).value_or(false)) write_directives(c);
    break;
  }
  ui::remove_widgets_of(kDialogNumorRange);
  ui::WDialogUnload();
  return c;
}

void Open_Numors_By_Range() {
  set_raw_directory();
  raw::Set_Default_Data_Directories();
  raw::Powder_Numor_Type numor;
  raw::Init_Powder_Numor(numor);
  const Numor_Range_Choice c = Numor_Range_Dialog();
  // No instrument means that the dialog was left without OK; save_only means that the directives
  // file was all that was wanted. Both return before Reset_Loaded_Profiles, so the loaded profiles
  // stay.
  if (trim(c.instrument).empty() || c.save_only) return;
  Reset_Loaded_Profiles();
  // Both ends are included: 100 to 102 reads three numors. One that cannot be read aborts the
  // loop, while one that fails to unpack or is refused for its x values is passed over.
  for (int k = c.first; k <= c.last; ++k) {
    const std::string name = raw::Numor_Text(k) + (c.compressed ? ".Z" : "");
    const std::string path = Join_Path(c.data_directory, name);
    const Load l = read_and_load(numor, path, c.instrument, c.compressed, true);
    if (l == Load::Abort) return;
    if (l == Load::Stop) break;
  }
  end_of_loader(numor);
}

void Open_Numor_Files() {
  // Comes before the selector opens, because choose_numor_files lets it change the current
  // directory, which is what gets recorded here.
  set_raw_directory();
  raw::Set_Default_Data_Directories();
  const std::optional<Chosen_Files> c = choose_numor_files();
  if (!c) return;
  const std::string instrument = instrument_for(c->instrument_text);
  if (instrument.empty()) return;
  load_files(c->folder, c->names, instrument);
}

void Open_Numor_Path(std::string_view path_in) {
  set_raw_directory();
  raw::Set_Default_Data_Directories();
  const std::string path = trim(path_in);
  const std::string instrument = instrument_for(path);
  if (instrument.empty()) return;
  const std::size_t slash = path.rfind(Program().Dir_Separator);
  // A path without a separator is looked for in the current directory. The single name then goes
  // through load_files, so a ".Z" file is unpacked here as well.
  const std::string folder = slash == std::string::npos ? os::current_directory() : path.substr(0, slash);
  load_files(folder, {slash == std::string::npos ? path : path.substr(slash + 1)}, instrument);
}

// Gathers the headers of all chosen numors in one text file, shows it and deletes it. The profile
// table is not touched, so the loaded profiles stay as they are.
void View_Numor_Headers() {
  set_raw_directory();
  raw::Set_Default_Data_Directories();
  const std::optional<Chosen_Files> c = choose_numor_files();
  if (!c) return;
  // The comparisons below use capitals, while a path may give the instrument as "kp2".
  const std::string instrument = upper(instrument_for(c->instrument_text));
  if (instrument.empty()) return;
  // The header file is the viewer's own: it stands in a folder of the run
  // under the temporary folder (not the data folder, which others may write
  // or the program may not) and goes once shown.
  const std::string folder = views::Program_Temp_Folder("vellumar-headers");
  if (!views::Make_Program_Temp_Folder(folder)) {
    Error_Stop_Message("Unable to make a folder for the header file in " + os::temporary_folder());
    return;
  }
  const std::string header = folder + "/headerinfo.txt";
  if (tio::open_unit(kHeaderUnit, header, tio::OpenMode::Write) != 0) {
    Error_Stop_Message("Unable to write the header file " + header);
    return;
  }
  raw::Powder_Numor_Type powder;
  raw::SXTAL_Numor_Type sxtal;
  raw::Init_Powder_Numor(powder);
  raw::Init_SXTAL_Numor(sxtal);
  for (const std::string& n : c->names) {
    const std::string path = Join_Path(c->folder, n);
    std::optional<Unpacked> u;
    std::string read_path = path;
    if (compressed_name(path)) {
      u = unpack(path);
      if (!u) continue;
      read_path = u->read_path;
    }
    raw::Clear_Error_Numor();
    const bool powder_kind = instrument == "KP2" || instrument == "KP5" || instrument == "KP4" ||
                             instrument == "KP1" || instrument == "KP3";
    const bool sxtal_kind = instrument == "KX2" || instrument == "KX5";
    if (powder_kind) {
      raw::Read_Powder_Numor(read_path, instrument, powder, true);
      if (!raw::Numor_Error) raw::Write_Powder_Numor_Header(powder, kHeaderUnit);
    } else if (sxtal_kind) {
      raw::Read_SXTAL_Numor(read_path, instrument, sxtal);
      if (!raw::Numor_Error) raw::Write_SXTAL_Numor_Header(sxtal, kHeaderUnit);
    } else {
      discard(u);
      Write_Info_Message("Impossible to read Numor of Instrument " + instrument);
      break;
    }
    // Stands before the error test, because that branch leaves the function and the unpacked files
    // would stay behind.
    discard(u);
    if (raw::Numor_Error) {
      // The half-written header file is not left in the data folder.
      tio::close_unit(kHeaderUnit);
      os::delete_file(header);
      Error_Stop_Message(trim_right(raw::Numor_Error_Text.view()));
      return;
    }
  }
  // Closing writes out what is still buffered, so the viewer finds the whole text.
  tio::close_unit(kHeaderUnit);
  ui::run_text_editor(header, "Internal Viewer Window");
  os::delete_file(header);
}

}  // namespace plot::shell
