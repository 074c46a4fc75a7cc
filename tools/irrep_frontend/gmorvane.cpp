// gmorvane: the irreducible-representation input record, dialog 101, the
// .smb file with its FULL_GROUP_IR block, and the commands.
#include "tools/irrep_frontend/gmorvane.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/messages.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "irrep_frontend/irrep_database.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"

namespace gmorvane {

namespace ui = platform::ui;
namespace msg = tavelox::messages;
namespace textio = tavelox::textio;
using frontend::Naming;

// The one record shared by the file reader, the dialog and the file writer. The static is built on
// the first call and lives until the program ends, so the reference stays valid; a reset assigns
// into it and doesn't replace the object.
Irrep_Input_Type& Input() noexcept {
  static Irrep_Input_Type input;
  return input;
}

bool& Database_Loaded() noexcept {
  static bool loaded = false;
  return loaded;
}

// Assigning a whole new record also restores the fields Set_Input_Defaults doesn't touch, such as
// Full_Irreps and Sublattices. The defaults are set last, on top of the reset frontend state,
// because they write into Naming() too.
void Reset_Gmorvane() {
  Input() = Irrep_Input_Type{};
  Database_Loaded() = false;
  frontend::Reset_Frontend();
  Set_Input_Defaults();
}

namespace {

// Strips blanks, tabs and carriage returns at both ends, but a newline only at the end. A text of
// nothing but blanks gives an empty string.
std::string trim(std::string_view t) {
  std::size_t b = 0, e = t.size();
  while (b < e && (t[b] == ' ' || t[b] == '\t' || t[b] == '\r')) ++b;
  while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t' || t[e - 1] == '\r' || t[e - 1] == '\n')) --e;
  return std::string(t.substr(b, e - b));
}
std::string upper(std::string_view t) { return tavelox::strings::Upper_Case_Copy(t); }
// Changes its argument: "SUBL Mn 4" returns "SUBL" and leaves "Mn 4". Only a blank ends a word, a
// tab inside the line doesn't. With a single word the line becomes empty.
std::string cut_first_word(std::string& line) {
  line = trim(line);
  const std::size_t b = line.find(' ');
  std::string word = line.substr(0, b);
  line = b == std::string::npos ? std::string() : trim(line.substr(b));
  return word;
}
// Gives exactly n characters, so it cuts as well as pads: "X" with 2 becomes "X ", and a longer
// label loses its end.
std::string padded(std::string t, std::size_t n) {
  t.resize(n, ' ');
  return t;
}
// The reals of a text (GETNUM): their count.
int numbers(const std::string& text, std::array<float, 8>& v) {
  std::array<int, 8> iv{};
  int n = 0;
  tavelox::strings::GETNUM(text, v, iv, n);
  return n;
}

using CK = ui::ControlKind;
ui::ControlResource control(int number, CK kind, std::string caption, std::string text = {}) {
  ui::ControlResource r;
  r.number = number;
  r.kind = kind;
  r.caption = std::move(caption);
  r.text = std::move(text);
  return r;
}

// Built anew on each call, so refresh_dialog can fill its copy with the present values. The spin
// field, the grids and the radio list aren't in it; create_widgets adds them.
ui::DialogResource dialog_resource() {
  ui::DialogResource d;
  d.id = kDialog;
  d.caption = "Morvane Gui Interface";
  d.controls = {
      control(1001, CK::Label, "Code of files:"), control(kCodeField, CK::Text, ""),
      control(1021, CK::Label, "Working Directory:"), control(kWorkingDirectoryField, CK::Text, ""),
      control(1003, CK::Label, "Title:"), control(kTitleField, CK::Text, ""),
      control(1005, CK::Label, "SpaceGroup (HM/Hall symbols) or generators separated by \";\""),
      control(kSpaceGroupField, CK::Text, ""),
      control(1011, CK::Label, "Brillouin Zone Label:"), control(kZoneField, CK::Text, ""),
      control(kFullIrrepsCheck, CK::CheckBox, "Use Full Physically Irreps (PIR_data.txt)"),
      control(kAtomsInCellCheck, CK::CheckBox, "Atoms in unit cell"),
      control(kSublatticesCheck, CK::CheckBox, "Explicit Sublattices"),
      control(kBrowseButton, CK::PushButton, "Browse..."),
      control(kHelpButton, CK::PushButton, "Help"),
  };
  return d;
}

ui::Dialog* dialog() { return ui::modeless_dialog(kDialog); }
void put(int f, std::string_view t) {
  if (ui::Dialog* d = dialog()) d->put_string(f, t);
}
// A missing dialog or field reads as empty text, which Get_Input_From_Dialog then reports as an
// undefined entry.
std::string get(int f) {
  if (ui::Dialog* d = dialog())
    if (std::optional<std::string> t = d->get_string(f)) return *t;
  return {};
}
void put_check(int f, bool on) {
  if (ui::Dialog* d = dialog()) d->put_check_box(f, on);
}
bool get_check(int f) { return dialog() != nullptr && dialog()->get_check_box(f).value_or(false); }

void create_widgets() {
  // The atom count widget stands for the whole set: if it exists, all were created before, and
  // their contents are left alone.
  if (ui::find_widget(kAtomCount) != nullptr) return;
  ui::WSpinCreate(kDialog, kAtomCount, 0, kMaxAtoms, 0);
  auto real = [](const char* caption) {
    ui::GridColumn c;
    c.kind = ui::CellKind::Real;
    c.caption = caption;
    c.format = "(f9.5)";
    return c;
  };
  ui::WGridCreate(kDialog, kKVectorGrid, {real("kx"), real("ky"), real("kz")}, 1, 1);
  ui::WGridLabelRow(kKVectorGrid, 1, "K-Vector");
  ui::GridColumn symbol;
  symbol.kind = ui::CellKind::Text;
  symbol.caption = "Symbol";
  symbol.length = 4;
  ui::WGridCreate(kDialog, kAtomGrid, {symbol, real("x/a"), real("y/a"), real("z/a")}, 3, 24);
  ui::WFieldEnable(kAtomGrid, false);
  ui::WListCreate(kDialog, kVectorKind, ui::WidgetKind::Radio, {"Polar Vector", "Axial Vector"});
  // Choice 1 is polar and 2 is axial, while the input record keeps 1 and 0; Put_Input_In_Dialog
  // and Get_Input_From_Dialog translate between them.
  ui::WListSelect(kVectorKind, 1);
}

// Shows the dialog again from a new resource. The new resource starts with empty texts and
// unchecked boxes, so the current values must be copied into it before the table is replaced, or
// the user's entries would be missing from it.
void refresh_dialog() {
  ui::Dialog* d = dialog();
  if (d == nullptr) return;
  ui::DialogResource r = dialog_resource();
  for (ui::ControlResource& c : r.controls) {
    if (c.kind == CK::Text) c.text = d->get_string(c.number).value_or(c.text);
    if (c.kind == CK::CheckBox) c.checked = d->get_check_box(c.number).value_or(false);
  }
  ui::ResourceTable table;
  table.menus.push_back(Skeleton().menu);
  table.dialogs.push_back(std::move(r));
  ui::set_resources(std::move(table));
  ui::show_modeless_dialog(kDialog);
}

// Ends every line with a newline, the last one too, and hands the text over in one call; a false
// result means the file wasn't written.
bool write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + '\n';
  return platform::os::write_file_whole(path, text);
}

}  // namespace

// Built once on the first call and constant afterwards; the window, the program start and the file
// viewer are all given this same object.
const frontend::Skeleton& Skeleton() {
  static const frontend::Skeleton s = [] {
    frontend::Skeleton k;
    k.title = "Morvane Gui Interface";
    k.program = "morvane";
    k.editor_title = "Morvane Text Editor";
    k.tool_bar = {kNew, kOpen, kSave, kSaveAs, 0, kRun, kViewCalc, 0, kHelp, kEditInput, 0, kExit};
    k.tips = {{kRun, "Run Morvane program"}, {kHelp, "Help"}, {kExit, "Quit of program"}, {kNew, "New Data"},
              {kOpen, "Open File"}, {kSave, "Save data on File"}, {kSaveAs, "Save Data File as..."},
              {kViewCalc, "View results of Morvane calculations"}, {kEditInput, "Edit current input file"}};
    k.menu.id = 30001;
    auto item = [](int c, std::string t, std::string st) {
      ui::MenuItem m;
      m.command = c;
      m.text = std::move(t);
      m.status = std::move(st);
      return m;
    };
    ui::MenuItem file;
    file.text = "File";
    // Exit in this menu has its own command, kFileExit, apart from kExit on the tool bar;
    // Handle_Message ends the loop on either.
    file.items = {item(kNew, "New", "New Data"), item(kOpen, "Open...", "Open file"), item(kSave, "Save", "Save data"),
                  item(kSaveAs, "Save as ...", "Save data as..."), item(kFileExit, "Exit", "Exit of the  program")};
    ui::MenuItem results;
    results.text = "Results";
    results.items = {item(kMvrFiles, "MVR Files", "View a MVR extension files"),
                     item(kZtFiles, "ZT Files", "View a ZT extenxion files")};
    k.menu.items = {file, item(kRun, "Run", "Run Calculations"), results,
                    item(kViewCalc, "View Calculations", "View Calculations"), item(kHelp, "Help", "Help"),
                    item(kExit, "Exit", "Quit of the Program")};
    return k;
  }();
  return s;
}

// Also empties the file naming, so after this Load_Input_File does nothing until a new base name
// has been set.
void Set_Input_Defaults() {
  Irrep_Input_Type& in = Input();
  frontend::File_Naming_State& n = Naming();
  n.Input_Error = false;
  in.Title.clear();
  in.Space_Group.clear();
  in.Zone_Label = "  ";
  in.Polar = 1;
  in.Atoms_In_Cell = 0;
  in.K_Vector = {0.0f, 0.0f, 0.0f};
  n.Base_Name.clear();
  n.Code_Of_Files.clear();
  n.Working_Directory.clear();
  in.Atoms.clear();
}

// Walks the lines once and picks the action by keyword; lines with other keywords are passed over.
// A repeated title, space group or k vector replaces the earlier one, while atoms add up. Apart
// from the atoms and Full_Irreps, what the file doesn't mention keeps its former value, so kOpen
// sets the defaults first.
void Read_Smb_Input(const std::vector<std::string>& lines, const std::string& file) {
  Irrep_Input_Type& in = Input();
  in.Atoms.clear();
  in.Full_Irreps = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The cut to 80 columns comes before the trim, so leading blanks count towards the 80 and text
    // beyond them is not seen.
    std::string line = trim(lines[i].substr(0, std::min<std::size_t>(80, lines[i].size())));
    // Four letters in upper case are enough: "Title" and "TITLE" both give "TITL".
    const std::string key = upper(line.substr(0, std::min<std::size_t>(4, line.size())));
    const std::string where = file + ", line " + std::to_string(i + 1);
    if (key == "TITL") {
      cut_first_word(line);
      in.Title = line;
    } else if (key == "SPGR" || upper(line).rfind("GEN ", 0) == 0) {
      // Symbols and generators share one field; Smb_Input_Lines tells them apart again by the
      // comma that generators contain.
      cut_first_word(line);
      in.Space_Group = line;
    } else if (key == "LITT" || key == "FULL") {
      // Only the presence of the block is remembered. Its contents are made anew from the database
      // when the input is written.
      in.Full_Irreps = true;
    } else if (key == "KVEC") {
      cut_first_word(line);
      // The last word is the label: "0.5 0 0 X" splits into "0.5 0 0" and "X", which gives three
      // numbers. For "0.5 0 0" the last 0 is taken as the label, two numbers remain, and the
      // vector isn't stored.
      const std::size_t last = line.find_last_of(' ');
      const std::string label = last == std::string::npos ? line : line.substr(last + 1);
      const std::string rest = last == std::string::npos ? std::string() : line.substr(0, last);
      in.Zone_Label = padded(label.substr(0, 2), 2);
      std::array<float, 8> v{};
      if (numbers(rest, v) == 3) {
        in.K_Vector = {v[0], v[1], v[2]};
      } else {
        // Without its label the k vector cannot be read: said, and the one before kept.
        msg::Warning_Box("The KVEC line of " + where + " holds no zone label after its three numbers; the k vector is kept");
      }
    } else if (key == "BASI") {
      // Compared in any letter case, as the other keywords are.
      const std::string u = upper(line);
      // A missing word has a meaning of its own: without AXIAL the vectors are polar, and without
      // CEL Atoms_In_Cell is 0. "BASIR AXIAL CEL" gives Polar 0 and Atoms_In_Cell 1.
      in.Polar = u.find("AXIAL") != std::string::npos ? 0 : 1;
      in.Atoms_In_Cell = u.find("CEL") != std::string::npos ? 1 : 0;
    } else if (key == "ATOM") {
      // Each ATOM line clears this and each SUBL line sets it, so in a mixed file the last such
      // line decides the form in which atoms are written back.
      in.Sublattices = 0;
      cut_first_word(line);
      // An ATOM line carries two words before its numbers, as in "ATOM Mn1 Mn1 0 0 0.5". The first
      // becomes the label, at most four characters long, and the second is cut off so that only
      // coordinates remain.
      const std::string label = cut_first_word(line).substr(0, 4);
      cut_first_word(line);
      std::array<float, 8> v{};
      if (numbers(line, v) != 3) {
        // An atom without its three coordinates cannot be kept: said, not dropped unseen.
        msg::Warning_Box("The ATOM line of " + where + " holds no three coordinates and is left out");
        continue;
      }
      if (static_cast<int>(in.Atoms.size()) >= kMaxAtoms) {
        msg::Warning_Box("The atom of " + where + " is beyond the " + std::to_string(kMaxAtoms) + " atoms kept");
        continue;
      }
      in.Atoms.push_back({label, {v[0], v[1], v[2]}});
    } else if (key == "SUBL") {
      in.Sublattices = 1;
      cut_first_word(line);
      const std::string label = trim(cut_first_word(line).substr(0, 4));
      std::array<float, 8> v{};
      // The count bounded before it becomes an integer: no more atom lines can follow than the file has.
      const float count = numbers(line, v) >= 1 ? v[0] : 0.0f;
      // The minimum is taken while the count is still a float, so a huge value never reaches the
      // integer conversion. A NaN fails the comparison and gives 0; 2.7 gives 2.
      const int n = count >= 1.0f ? static_cast<int>(std::min(count, static_cast<float>(lines.size()))) : 0;
      int j = 1;
      for (; j <= n && i + 1 < lines.size(); ++j) {
        tavelox::Vec3<float> x{};
        // Skips the four leading columns that hold "At" and its blanks, and takes up to 76 more,
        // which keeps to the same 80 columns as other lines.
        const std::string l = lines[i + 1].size() >= 5 ? lines[i + 1].substr(4, 76) : std::string();
        if (textio::read_list(l, {&x[0], &x[1], &x[2]}) != 0) break;  // not an atom line: the block ends before it
        // The outer index moves only after a line was read as coordinates. A line that failed is
        // therefore seen next by the keyword tests, and a good one isn't read twice.
        ++i;
        // Atoms beyond the limit are still consumed and counted in j, so the lines after the block
        // stay in step and the check on the count below stays right.
        if (static_cast<int>(in.Atoms.size()) >= kMaxAtoms) {
          msg::Warning_Box("The atom of " + file + ", line " + std::to_string(i + 1) + " is beyond the " +
                           std::to_string(kMaxAtoms) + " atoms kept");
          continue;
        }
        // The second atom of sublattice Mn becomes "Mn_2"; the part before the underscore is what
        // lets Smb_Input_Lines gather the atoms into one SUBL block again.
        in.Atoms.push_back({label + "_" + std::to_string(j), x});
      }
      // A complete block leaves j at n + 1. After an early end j - 1 is the number of atom lines
      // read: with n = 4 and two good lines j is 3.
      if (j <= n)
        msg::Warning_Box("The SUBL line of " + where + " counts more atoms than the " + std::to_string(j - 1) +
                         " atom lines after it");
    }
  }
}

// Needs the base name without its extension. An empty name returns quietly; a file that can't be
// opened is reported, and neither the record nor the dialog is changed.
void Load_Input_File() {
  const frontend::File_Naming_State& n = Naming();
  if (n.Base_Name.empty()) return;
  const std::string path = n.Base_Name + ".smb";
  std::ifstream in(path);
  if (!in) {
    msg::Error_Stop_Message("File not exists: " + path);
    return;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    // Files with CR LF line ends leave the CR at the end of each line; it is dropped here before
    // the columns are parsed.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  Read_Smb_Input(lines, path);
  Put_Input_In_Dialog();
}

void Put_Input_In_Dialog() {
  const Irrep_Input_Type& in = Input();
  frontend::File_Naming_State& n = Naming();
  put(kCodeField, n.Code_Of_Files);
  // The input's own folder wins over the current directory. The result is kept in Naming() too,
  // where the directory selector of the Browse button starts.
  n.Working_Directory = frontend::Input_Folder().empty() ? platform::os::current_directory() : frontend::Input_Folder();
  put(kWorkingDirectoryField, n.Working_Directory);
  put(kTitleField, in.Title);
  put(kSpaceGroupField, in.Space_Group);
  for (int c = 1; c <= 3; ++c) ui::WGridPutCellReal(kKVectorGrid, c, 1, in.K_Vector[static_cast<std::size_t>(c - 1)]);
  put(kZoneField, trim(in.Zone_Label));
  ui::WListSelect(kVectorKind, in.Polar == 1 ? 1 : 2);
  put_check(kFullIrrepsCheck, in.Full_Irreps);
  ui::WPutValue(kAtomCount, static_cast<int>(in.Atoms.size()));
  put_check(kAtomsInCellCheck, in.Atoms_In_Cell == 1);
  put_check(kSublatticesCheck, in.Sublattices == 1);
  if (!in.Atoms.empty()) {
    ui::WFieldEnable(kAtomGrid, true);
    // The rows must match the number of atoms before the cells are filled, since the loop writes
    // one row for each atom.
    ui::WGridRows(kAtomGrid, static_cast<int>(in.Atoms.size()));
    for (std::size_t i = 0; i < in.Atoms.size(); ++i) {
      const int row = static_cast<int>(i + 1);
      ui::WGridLabelRow(kAtomGrid, row, "Atom #" + std::to_string(row));
      ui::WGridPutCellString(kAtomGrid, 1, row, in.Atoms[i].label);
      // Column 1 holds the symbol, so coordinates 0, 1 and 2 go to columns 2, 3 and 4.
      for (int c = 0; c < 3; ++c) ui::WGridPutCellReal(kAtomGrid, c + 2, row, in.Atoms[i].x[static_cast<std::size_t>(c)]);
    }
  } else {
    // The cells aren't cleared; the atom count of 0 put above keeps Get_Input_From_Dialog from
    // reading them.
    ui::WFieldEnable(kAtomGrid, false);
  }
  // Must come last, because it copies the fields as they stand now into the new resource.
  refresh_dialog();
}

// Checks go on after a failure, so the user gets a message for each missing entry in one go. The
// record may then be partly updated; callers must test Input_Error before they write it.
void Get_Input_From_Dialog() {
  Irrep_Input_Type& in = Input();
  frontend::File_Naming_State& n = Naming();
  n.Input_Error = false;
  auto fail = [&](const char* t) {
    msg::Error_Stop_Message(t);
    n.Input_Error = true;
  };
  const std::string code = trim(get(kCodeField));
  if (code.empty()) fail("Codefil isn't defined, please enter a code for files!");
  // Taken before the base name changes, so a new code stays in the folder of the input: "/data"
  // and "job" give "/data/job". The same value decides below whether the directory may be changed.
  const std::string folder = frontend::Input_Folder();
  if (!code.empty()) frontend::Set_Base_Name(folder.empty() ? code : folder + n.Path_Separator + code);
  n.Working_Directory = trim(get(kWorkingDirectoryField));
  // Without an input folder the base name is relative, so the whole process moves to the directory
  // entered and relative file names follow it. With a folder the base name already says where the
  // files go.
  if (!n.Working_Directory.empty() && folder.empty() && platform::os::directory_exists(n.Working_Directory))
    platform::os::change_directory(n.Working_Directory);
  in.Title = trim(get(kTitleField));
  in.Space_Group = trim(get(kSpaceGroupField));
  if (in.Space_Group.empty()) fail("Space Group isn't defined");
  bool k_ok = true;
  for (int c = 1; c <= 3; ++c) {
    const std::optional<double> v = ui::WGridGetCellReal(kKVectorGrid, c, 1);
    // A component without a value keeps its former number in the record, but the flag makes the
    // input fail.
    if (!v || *v == ui::kUndefinedReal) {
      k_ok = false;
    } else {
      in.K_Vector[static_cast<std::size_t>(c - 1)] = static_cast<float>(*v);
    }
  }
  if (!k_ok) fail("K-Vector isn't defined");
  const std::string zone = trim(get(kZoneField));
  if (zone.empty()) fail("Brillouin zone isn't defined");
  in.Zone_Label = padded(zone.substr(0, 2), 2);
  in.Polar = ui::WGetValue(kVectorKind).value_or(1) == 1 ? 1 : 0;
  in.Full_Irreps = get_check(kFullIrrepsCheck);
  in.Atoms_In_Cell = get_check(kAtomsInCellCheck) ? 1 : 0;
  in.Sublattices = get_check(kSublatticesCheck) ? 1 : 0;
  // A missing count is 0, and the clamp keeps the size below from being negative or beyond the
  // limit.
  const int count = std::clamp(ui::WGetValue(kAtomCount).value_or(0), 0, kMaxAtoms);
  in.Atoms.assign(static_cast<std::size_t>(count), Irrep_Atom{});
  bool atoms_ok = true;
  for (int i = 1; i <= count; ++i) {
    Irrep_Atom& a = in.Atoms[static_cast<std::size_t>(i - 1)];
    // Trimmed before the cut, so leading blanks don't use up the four characters.
    a.label = trim(ui::WGridGetCellString(kAtomGrid, 1, i).value_or("")).substr(0, 4);
    if (a.label.empty()) atoms_ok = false;
    for (int c = 0; c < 3; ++c) {
      const std::optional<double> v = ui::WGridGetCellReal(kAtomGrid, c + 2, i);
      if (!v || *v == ui::kUndefinedReal) {
        atoms_ok = false;
      } else {
        a.x[static_cast<std::size_t>(c)] = static_cast<float>(*v);
      }
    }
  }
  if (!atoms_ok) fail("Maybe some cells on Atoms informations aren't defined");
}

void Resize_Atom_Grid(int field) {
  if (field != kAtomCount) return;
  const int n = std::max(0, ui::WGetValue(kAtomCount).value_or(0));
  if (n == 0) {
    // Back to the three disabled rows the grid was created with.
    ui::WGridRows(kAtomGrid, 3);
    ui::WFieldEnable(kAtomGrid, false);
    return;
  }
  ui::WFieldEnable(kAtomGrid, true);
  ui::WGridRows(kAtomGrid, n);
  for (int i = 1; i <= n; ++i) ui::WGridLabelRow(kAtomGrid, i, "Atom #" + std::to_string(i));
}

// Builds the whole file in memory. It returns false only when the database reports an error, and
// the lines are then incomplete and must not be written. The reader finds lines by keyword, except
// that a SUBL line must stand directly before its atoms.
bool Smb_Input_Lines(std::vector<std::string>& lines) {
  const Irrep_Input_Type& in = Input();
  const frontend::File_Naming_State& n = Naming();
  auto right = [](std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  lines.clear();
  lines.push_back(right("TITLE " + in.Title));
  // "x,y,z+1/2" has a comma and is written as GEN; "P n m a" has none and is written as SPGR.
  lines.push_back(right((in.Space_Group.find(',') != std::string::npos ? "GEN  " : "SPGR  ") + in.Space_Group));
  if (in.Full_Irreps) {
    constexpr int kUnit = 92;
    // The database writes to a unit number, so its text is captured in memory and joins the lines
    // only if it succeeded. The unit is closed before the result is tested, so the early return
    // doesn't leave it open.
    textio::open_unit_capture(kUnit);
    bool ok = false;
    // The error flag is shared with earlier calls; an old error left in it would turn a plain
    // failure below into a database error.
    tools::irrep_database::Clear_Error_PIR();
    const std::string dir = n.Install_Dir.empty() ? std::string() : n.Install_Dir + n.Path_Separator;
    tools::irrep_database::pir_data_write_full_group_ir(kUnit, dir.empty() ? std::nullopt : std::optional<std::string_view>(dir),
                                                         in.Space_Group, in.K_Vector, Database_Loaded(), ok);
    const std::string block = textio::captured_text(kUnit);
    textio::close_unit(kUnit);
    if (!ok && tools::irrep_database::PIR_Error) {
      // The database failed: its message, and no input file is written.
      msg::Error_Stop_Message(tools::irrep_database::PIR_Error_Text);
      return false;
    }
    if (!ok) {
      // A failure without a database error isn't fatal: a remark takes the place of the block and
      // the rest of the input is still written.
      lines.push_back("! Warning! The writing of the Irreps from the database PIR_data failed!");
    } else {
      std::istringstream s(block);
      for (std::string l; std::getline(s, l);) lines.push_back(l);
    }
  }
  // The label goes last because Read_Smb_Input takes the last word as the label. A component of
  // 0.5 becomes "  0.5000", eight characters wide.
  std::string kvec = "KVEC ";
  for (float v : in.K_Vector) kvec += textio::fmt_f(v, 8, 4);
  lines.push_back(kvec + " " + padded(in.Zone_Label, 2));
  std::string basir = "BASIR";
  if (in.Polar == 0) basir += " AXIAL";
  if (in.Atoms_In_Cell == 1) basir += " CEL";
  lines.push_back(basir);
  auto xyz = [](const tavelox::Vec3<float>& x) {
    return textio::fmt_f(x[0], 9, 5) + textio::fmt_f(x[1], 9, 5) + textio::fmt_f(x[2], 9, 5);
  };
  if (in.Sublattices == 0) {
    // The label is written twice, matching the reader, which keeps the first and drops the second.
    for (const Irrep_Atom& a : in.Atoms) lines.push_back("ATOM " + padded(a.label, 4) + " " + padded(a.label, 4) + xyz(a.x));
  } else {
    // Only neighbours with the same name form a group: Mn_1, Mn_2, O_1 give a SUBL of 2 and one of
    // 1, while Mn_1, O_1, Mn_2 give three groups. A label without an underscore is its own name.
    // Atom i always matches itself, so each turn moves forward by at least one.
    std::size_t i = 0;
    while (i < in.Atoms.size()) {
      auto prefix = [](const std::string& l) { return l.substr(0, l.find('_')); };
      const std::string name = prefix(in.Atoms[i].label);
      std::size_t j = i;
      while (j < in.Atoms.size() && prefix(in.Atoms[j].label) == name) ++j;
      lines.push_back("SUBL " + padded(name, 4) + textio::fmt_i(static_cast<long long>(j - i), 6));
      // The labels aren't written; the reader numbers the atoms again from 1 within each block.
      for (std::size_t k = i; k < j; ++k) lines.push_back("At   " + xyz(in.Atoms[k].x));
      i = j;
    }
  }
  return true;
}

bool Write_Smb_Input() {
  std::vector<std::string> lines;
  // The lines are complete before the file is touched, so a database failure leaves an existing
  // input file as it was.
  if (!Smb_Input_Lines(lines)) return false;
  const std::string path = frontend::Work_File(".smb");
  if (!write_lines(path, lines)) {
    msg::Error_Stop_Message("The file " + path + " cannot be written");
    return false;
  }
  return true;
}

void Select_Input_File() {
  ui::FileSelector s;
  s.mode = ui::SelectorMode::Open;
  s.filter = "Morvane Input File|*.smb|";
  s.title = "Morvane Gui Interface";
  s.flags = ui::kSelectorMustExist;
  const std::optional<std::string> chosen = ui::WSelectFile(s);
  // A cancelled selection leaves the base name as it was; for kOpen that is empty, so the load
  // that follows does nothing.
  if (!chosen || trim(*chosen).empty()) return;
  frontend::Set_Base_Name(frontend::Without_Extension(trim(*chosen), Naming().Path_Separator));
}

void Save_Input_As() {
  ui::FileSelector s;
  s.mode = ui::SelectorMode::Save;
  s.filter = "Morvane Input File|*.smb|";
  s.title = "Morvane Gui Interface";
  const std::optional<std::string> chosen = ui::WSelectFile(s);
  // A cancelled selector writes nothing (no file named ".smb").
  if (!chosen || trim(*chosen).empty()) return;
  frontend::Set_Base_Name(frontend::Without_Extension(trim(*chosen), Naming().Path_Separator));
  // The code field follows the new name only once the file has been written.
  if (Write_Smb_Input()) put(kCodeField, Naming().Code_Of_Files);
}

void Get_Input_Argument(const std::vector<std::string>& arguments) {
  frontend::File_Naming_State& n = Naming();
  n.Base_Name.clear();
  if (arguments.empty()) return;
  const std::string a = trim(arguments[0]).substr(0, 250);
  const std::string base = frontend::Without_Extension(a, n.Path_Separator);
  // An argument without an extension is ignored: "job.smb" sets the base name "job", while plain
  // "job" leaves it empty and the window opens without a file.
  if (base == a) return;
  frontend::Set_Base_Name(base);
}

void Open_Gmorvane_Window() {
  // The window and its dialog resource come first, since the widgets are created on that dialog;
  // it is shown once they exist.
  frontend::Open_Skeleton_Window(Skeleton(), {dialog_resource()});
  create_widgets();
  ui::show_modeless_dialog(kDialog);
}

// Returns false only when the main loop should end; unknown commands and messages are passed over
// with true.
bool Handle_Message(const ui::Message& m) {
  frontend::File_Naming_State& n = Naming();
  if (m.type == ui::MessageType::MenuSelect) {
    switch (m.value) {
      case kNew:
        Set_Input_Defaults();
        Put_Input_In_Dialog();
        break;
      case kOpen:
        // The defaults come first because the reader changes only what the file mentions; values
        // of the previous input would otherwise remain.
        Set_Input_Defaults();
        Select_Input_File();
        Load_Input_File();
        break;
      case kSave:
        Get_Input_From_Dialog();
        if (!n.Input_Error) Write_Smb_Input();
        break;
      case kSaveAs:
        Get_Input_From_Dialog();
        if (!n.Input_Error) Save_Input_As();
        break;
      case kRun: {
        // The dialog is read and saved before the start, so the program works on what the user
        // sees and not on an older file.
        Get_Input_From_Dialog();
        if (n.Input_Error || !Write_Smb_Input()) break;
        const std::string result = frontend::Work_File(".mvr");
        const std::optional<std::int64_t> before = frontend::File_Stamp(result);
        if (frontend::Run_Console_Program(Skeleton())) {
          const std::optional<std::int64_t> after = frontend::File_Stamp(result);
          // Compared with the stamp from before the run, so a result left by an earlier run isn't
          // shown as the new one. If there was no stamp before, any stamp now counts as new.
          if (after && after != before) {
            frontend::View_Work_File(Skeleton(), result);
          } else {
            msg::Error_Stop_Message("The program morvane wrote no new " + n.Code_Of_Files + ".mvr");
          }
        }
        break;
      }
      case kMvrFiles:
      case kViewCalc:
        frontend::View_Work_File(Skeleton(), frontend::Work_File(".mvr"));
        break;
      case kZtFiles:
        frontend::View_Work_File(Skeleton(), frontend::Work_File(".zt"));
        break;
      case kHelp:
        frontend::Show_Help("morvane.html");
        break;
      case kEditInput:
        frontend::View_Work_File(Skeleton(), frontend::Work_File(".smb"));
        break;
      case kExit:
      case kFileExit:
        return false;
      default:
        break;
    }
  } else if (m.type == ui::kMessagePushButton) {
    if (m.value == kHelpButton) {
      frontend::Show_Help("morvane.html");
    } else if (m.value == kBrowseButton) {
      const std::optional<std::string> d = ui::WSelectDirectory("Select Working Directory", n.Working_Directory);
      // Only the field changes here; the directory takes effect when Get_Input_From_Dialog next
      // reads it.
      if (d) put(kWorkingDirectoryField, *d);
      refresh_dialog();
    }
  } else if (m.type == ui::kMessageFieldChanged) {
    Resize_Atom_Grid(m.current);
  } else if (m.type == ui::MessageType::CloseRequest) {
    return false;
  }
  return true;
}

int Gmorvane_Main(const std::vector<std::string>& arguments) {
  Get_Input_Argument(arguments);
  Open_Gmorvane_Window();
  // Loaded after the window is open, because the values read are put straight into the dialog and
  // its grids.
  Load_Input_File();
  while (Handle_Message(ui::wait_message())) {
  }
  if (ui::modeless_dialog(kDialog) != nullptr) ui::close_modeless_dialog(kDialog);
  ui::WindowClose();
  return 0;
}

}  // namespace gmorvane
