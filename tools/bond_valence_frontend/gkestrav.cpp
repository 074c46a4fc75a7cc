// gkestrav: the bond-valence input record, dialog 101, the tvl file, the
// CIF import and the commands.
#include "tools/bond_valence_frontend/gkestrav.h"

#include <sstream>
#include <string>
#include <vector>

#include "foundations/messages.h"
#include "foundations/strings_text.h"
#include "foundations/strings_keys.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "spacegroups/spgtables.h"
#include "structure_io/structure_io.h"

namespace gkestrav {

namespace ui = platform::ui;
namespace msg = tavelox::messages;
namespace textio = tavelox::textio;
using frontend::Naming;

// Turns a kestrav input file into editable fields and back. One shared record, returned here, sits
// between the two: Read_Bvs_Input fills it from the file, Put_Input_In_Dialog shows it,
// Get_Input_From_Dialog takes it back and Bvs_Input_Lines renders it as text. File names live
// apart from it, in the frontend's Naming state, and decide which path Work_File gives.
// Gkestrav_Main opens the window and then feeds messages to Handle_Message until that returns
// false. The dialog must exist before values are put, because put and get quietly do nothing
// without it.
Bond_Valence_Input_Type& Input() noexcept {
  static Bond_Valence_Input_Type input;
  return input;
}

// Set_Input_Defaults comes last because it also writes to the Naming state, which belongs to the
// frontend being reset just before it.
void Reset_Gkestrav() {
  Input() = Bond_Valence_Input_Type{};
  frontend::Reset_Frontend();
  Set_Input_Defaults();
}

namespace {

// Blanks, tabs and carriage returns go from both ends, but a newline only from the back. Text made
// only of such characters gives an empty string, because the second loop stops at b.
std::string trim(std::string_view t) {
  std::size_t b = 0, e = t.size();
  while (b < e && (t[b] == ' ' || t[b] == '\t' || t[b] == '\r')) ++b;
  while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t' || t[e - 1] == '\r' || t[e - 1] == '\n')) --e;
  return std::string(t.substr(b, e - b));
}
// Unlike trim, this keeps leading blanks and trailing tabs, so the indentation of a file line
// survives.
std::string trim_right(std::string_view t) {
  std::size_t e = t.size();
  while (e > 0 && (t[e - 1] == ' ' || t[e - 1] == '\r' || t[e - 1] == '\n')) --e;
  return std::string(t.substr(0, e));
}
std::string upper(std::string_view t) { return tavelox::strings::Upper_Case_Copy(t); }
// Columns count from 1 and both ends are included. With from 5, "ATOM Fe1 FE" gives "Fe1 FE",
// while the four characters of a bare "ATOM" give an empty string instead of letting substr throw.
std::string columns(const std::string& line, std::size_t from, std::size_t to) {
  if (line.size() < from) return {};
  return trim(line.substr(from - 1, to - from + 1));
}
// The result has exactly n characters: shorter text is filled with blanks and longer text is cut.
std::string padded(std::string t, std::size_t n) {
  t.resize(n, ' ');
  return t;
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

// Each call builds a new description, so refresh_dialog can write current values into its copy.
// Controls with a plain number are fixed labels; the named ones are those that put, get and the
// message handler address. Counters, grids and radio lists are not here but in create_widgets.
ui::DialogResource dialog_resource() {
  ui::DialogResource d;
  d.id = kDialog;
  d.caption = "Kestrav GU-Interface";
  d.controls = {
      control(1001, CK::Label, "Code of files:"), control(kCodeField, CK::Text, ""),
      control(1021, CK::Label, "Working Directory:"), control(kWorkingDirectoryField, CK::Text, ""),
      control(1003, CK::Label, "Title:"), control(kTitleField, CK::Text, ""),
      control(1005, CK::Label, "SpaceGroup (HM or Hall symbol):"), control(kSpaceGroupField, CK::Text, ""),
      control(1007, CK::Label, "Cell parameters: (Sigmas are optional)"), control(kCellField, CK::Text, ""),
      control(1026, CK::Label,
              "Example of atom string:    Fe-a      Fe+3     0.2311(2)     0.00     0.1234(2)     0.45(1)      0.5"),
      control(kDistancesCheck, CK::CheckBox, "Distances Output"),
      control(kRestraintsCheck, CK::CheckBox, "Restraints output    D_max, Angl_min:"),
      control(kRestraintsText, CK::Text, ""),
      control(1042, CK::Label, "Restraints File:"), control(kRestraintsFile, CK::Text, ""),
      control(1017, CK::Label, "Dmax (Dist, Angl)"), control(kDmaxField, CK::Text, ""),
      control(1018, CK::Label, "Tolerance(%)"), control(kToleranceField, CK::Text, ""),
      control(1027, CK::Label, "Number of Divisions along x,y,z, Atom Species, Drmax & delta"),
      control(kMapText, CK::Text, ""),
      control(1030, CK::Label, "Example for BVS/BVEL Map:   50      50      70      Li+1     8.0    0.2"),
      control(kSoftBvsCheck, CK::CheckBox, "softBVS"),
      control(kBrowseButton, CK::PushButton, "Browse..."),
      control(kHelpButton, CK::PushButton, "Help"),
  };
  return d;
}

ui::Dialog* dialog() { return ui::modeless_dialog(kDialog); }
void put(int field, std::string_view text) {
  if (ui::Dialog* d = dialog()) d->put_string(field, text);
}
// An absent dialog and a field without a value both give an empty string, so callers cannot tell
// them apart.
std::string get(int field) {
  if (ui::Dialog* d = dialog())
    if (std::optional<std::string> t = d->get_string(field)) return *t;
  return {};
}
void put_check(int field, bool on) {
  if (ui::Dialog* d = dialog()) d->put_check_box(field, on);
}
// An absent dialog or a box without a value counts as unticked.
bool get_check(int field) { return dialog() != nullptr && dialog()->get_check_box(field).value_or(false); }

// The atom counter stands for the whole set: if it is found, the other widgets are taken to exist
// as well. It is therefore the first to be created, and the call may be repeated without making
// duplicates.
void create_widgets() {
  if (ui::find_widget(kAtomCount) != nullptr) return;
  ui::WSpinCreate(kDialog, kAtomCount, 0, 450000, 0);
  ui::WSpinCreate(kDialog, kParameterCount, 0, 15, 0);
  ui::WSpinCreate(kDialog, kCommandCount, 0, 15, 0);
  // The last two arguments change places on the way to WGridCreate: the atom grid passes 10000 and
  // 3 here, which means 3 rows at the start and at most 10000.
  auto grid = [](int id, const char* caption, int length, int max_rows, int rows) {
    ui::GridColumn c;
    c.kind = ui::CellKind::Text;
    c.caption = caption;
    c.length = length;
    ui::WGridCreate(kDialog, id, {c}, rows, max_rows);
  };
  grid(kAtomGrid, "Write as follows: Label  Spec.   x/a    y/b   z/c   Biso   Occ", 130, 10000, 3);
  grid(kParameterGrid, "\"C-A, d0, B0\" as: FE+3 O-2 1.760 0.37", 178, 15, 2);
  grid(kCommandGrid, "Ex: conn Fe O 0.0 2.4", 80, 15, 2);
  ui::WListCreate(kDialog, kMapKind, ui::WidgetKind::Radio, {"Bond-Valence Map", "BV-Energy-Landscape Map", "No Map"});
  // Choices count from 1, so 3 is "No Map". Map_Kind uses the same numbers: 1 for the valence map,
  // 2 for the energy landscape, 3 for none. Changing the order of the list would change what
  // Bvs_Input_Lines writes.
  ui::WListSelect(kMapKind, 3);
  ui::WListCreate(kDialog, kMapOutput, ui::WidgetKind::Radio,
                  {"No ASCII Map output", "x,y,z,Energy Format", "Gdensmap Format"});
  // Map_Output shares this numbering: 1 writes no OUTMAP line, 2 writes a plain one and 3 adds
  // GDEN.
  ui::WListSelect(kMapOutput, 1);
}

// Shows the dialog's values on screen: its fields take them when shown.
void refresh_dialog() {
  ui::Dialog* d = dialog();
  if (d == nullptr) return;
  // The description starts with empty fields, so the live texts and ticks are copied into it
  // before it is registered and shown again. Without this loop the user's entries would be
  // replaced by blanks.
  ui::DialogResource r = dialog_resource();
  for (ui::ControlResource& c : r.controls) {
    if (c.kind == CK::Text) c.text = d->get_string(c.number).value_or(c.text);
    if (c.kind == CK::CheckBox) c.checked = d->get_check_box(c.number).value_or(false);
  }
  ui::ResourceTable table;
  table.menus.push_back(Skeleton().menu);
  // The description is moved from here, so r must not be used below this line.
  table.dialogs.push_back(std::move(r));
  // The notice shown during a run is registered again along with the main dialog, since one table
  // carrying the menu and both dialogs is handed over.
  ui::DialogResource running;
  running.id = frontend::kRunningDialog;
  running.caption = Skeleton().running_caption;
  ui::ControlResource text = control(1001, CK::Label, Skeleton().running_message);
  running.controls.push_back(text);
  table.dialogs.push_back(running);
  ui::set_resources(std::move(table));
  ui::show_modeless_dialog(kDialog);
}

// The counter is set even for an empty list. Old cells may stay in a disabled grid, but read_rows
// goes by the counter and does not look at them.
void fill_grid(int grid, int count_field, const std::vector<std::string>& rows, const std::string& label) {
  ui::WPutValue(count_field, static_cast<int>(rows.size()));
  if (rows.empty()) {
    ui::WFieldEnable(grid, false);
    return;
  }
  ui::WFieldEnable(grid, true);
  ui::WGridRows(grid, static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Row numbers on screen start at 1 while the vector starts at 0, so rows[0] is labelled "Atom
    // #1" in the atom grid.
    ui::WGridLabelRow(grid, static_cast<int>(i + 1), padded(label + std::to_string(i + 1), 20));
    ui::WGridPutCellString(grid, 1, static_cast<int>(i + 1), rows[i]);
  }
}

// The counter, not the grid, decides how many rows are taken. A blank cell makes the result false
// but keeps its place in rows, and reading goes on to the end. A count of zero gives an empty list
// and true.
bool read_rows(int grid, int count_field, std::vector<std::string>& rows) {
  // The lower bound matters because a negative count would become a huge size in the assign below.
  const int n = std::max(0, ui::WGetValue(count_field).value_or(0));
  rows.assign(static_cast<std::size_t>(n), std::string());
  bool ok = true;
  for (int i = 1; i <= n; ++i) {
    const std::string cell = trim(ui::WGridGetCellString(grid, 1, i).value_or(""));
    if (cell.empty()) ok = false;
    rows[static_cast<std::size_t>(i - 1)] = cell;
  }
  return ok;
}

// Writes lines to path through a temporary name.
bool write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  return platform::os::write_file_whole(path, text);
}

// If reading fails, both values return to their defaults, since the first may already have been
// overwritten. The text is therefore built from two numbers that were read together or from d1 and
// d2 together.
std::string two_numbers(const std::string& text, float d1, float d2, int w, int d) {
  float a = d1, b = d2;
  if (textio::read_list(text, {&a, &b}) != 0) {
    a = d1;
    b = d2;
  }
  return textio::fmt_f(a, w, d) + textio::fmt_f(b, w, d);
}

}  // namespace

// Built once, on the first call, and shared from then on by the window, the run and the viewers.
// Its command numbers are the ones Handle_Message switches on, so a new menu item or button also
// needs a case there.
const frontend::Skeleton& Skeleton() {
  static const frontend::Skeleton s = [] {
    frontend::Skeleton k;
    k.title = "Kestrav GU-Interface";
    k.program = "kestrav";
    k.running_text = "KesTRAV Program is running...";
    k.running_caption = "Running program Kestrav";
    k.running_message = "The program   KesTRAV   is running";
    k.editor_title = "Kestrav Text Editor";
    k.tool_bar = {kNew, kOpen, kImportCif, kSave, kSaveAs, 0, kRun, kViewCalc, 0, kHelp, kEditInput, 0, kExit};
    k.tips = {{kRun, "Run Kestrav program"}, {kHelp, "Help"}, {kExit, "Quit of program"}, {kNew, "New Data"},
              {kOpen, "Open File"}, {kSave, "Save data on File"}, {kSaveAs, "Save Data File as..."},
              {kViewCalc, "View results of Kestrav calculations"}, {kImportCif, "Import a CIF file"},
              {kEditInput, "Edit current input file"}};
    k.menu.id = 30001;
    // Commands that appear both here and in the tool bar carry the same number and so reach the
    // same case of Handle_Message.
    auto item = [](int c, std::string t, std::string st) {
      ui::MenuItem m;
      m.command = c;
      m.text = std::move(t);
      m.status = std::move(st);
      return m;
    };
    ui::MenuItem file;
    file.text = "File";
    file.items = {item(kNew, "New", "New Data"), item(kOpen, "Open...", "Open file"), item(kImportCif, "Import CIF", ""),
                  item(kSave, "Save", "Save data"), item(kSaveAs, "Save as ...", "Save data as..."),
                  item(kFileExit, "Exit", "Exit of the  program")};
    ui::MenuItem results;
    results.text = "Results";
    results.items = {item(kBvsFiles, "BVS Files", "View a BVS extension files"),
                     item(kRestraintsView, "Restraints File", "View a Restraint file"),
                     item(kSummary, "Summary File", "")};
    k.menu.items = {file, item(kRun, "Run", "Run Calculations"), item(kRunVesta, "Run-VESTA", ""), results,
                    item(kViewCalc, "View Calculations", "View Calculations"), item(kHelp, "Help", "Help"),
                    item(kExit, "Exit", "Quit of the Program")};
    return k;
  }();
  return s;
}

// Run before a new, opened or imported input. Emptying the file names is part of the job: after a
// cancelled selector Handle_Message finds Code_Of_Files empty and loads nothing. Path_Separator
// and Vesta_Command in the same state are left alone.
void Set_Input_Defaults() {
  Bond_Valence_Input_Type& in = Input();
  frontend::File_Naming_State& n = Naming();
  n.Input_Error = false;
  in.Title.clear();
  in.Space_Group.clear();
  n.Base_Name.clear();
  n.Code_Of_Files.clear();
  n.Working_Directory.clear();
  in.Atom_Strings.clear();
  in.Bv_Params.clear();
  in.Viewer_Commands.clear();
  in.Distances = in.Restraints = in.Soft_Bvs = 0;
  in.Cell_Text.clear();
  in.Map_Text.clear();
  in.Dmax_Text = "  3.200  0.000";
  in.Restraints_Text = "  2.500  95.00";
  in.Restraints_File = "TVLX_Restraints.tvmf";
  in.Tolerance_Text = "   30.00";
  in.File_Lines.clear();
}

// Reads the file twice over: the structure library first checks it and counts the atoms, then the
// loop picks the instruction texts out of the same lines by their first word. On failure it
// reports and returns false before any keyword has been taken.
bool Read_Bvs_Input() {
  Bond_Valence_Input_Type& in = Input();
  in.File_Lines.clear();
  const std::string file = frontend::Work_File(".tvl");
  tavelox::cell::Cell_Type cell;
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::atoms::Atom_List_Type atoms;
  tavelox::structure_io::File_Lines_Type lines;
  // The space group table is loaded only when it is not held yet, so later reads reuse it.
  if (!tavelox::spgtables::SpaceGroup_Info_Table_Held()) tavelox::spgtables::Set_SpaceGroup_Table();
  // The error state belongs to the library and outlives a call, so it is cleared first; otherwise
  // the test below could see an earlier failure.
  tavelox::structure_io::Clear_Error_FileFormats();
  tavelox::structure_io::Read_Structure_File(file, cell, spg, atoms, "TVL", std::nullopt, nullptr, &lines);
  if (tavelox::structure_io::FileFormats_Error || atoms.Num_Atoms <= 0) {
    // The library's own message is preferred when it flagged an error with text. A read without an
    // error but with no atoms gets the fixed sentence.
    const std::string text = trim(tavelox::structure_io::FileFormats_Error_Text.trimmed());
    msg::Error_Stop_Message(!text.empty() && tavelox::structure_io::FileFormats_Error
                                ? text
                                : std::string("The number of atoms is zero!, Check the CIF file "));
    return false;
  }
  for (const std::string& l : lines.Line) in.File_Lines.push_back(trim_right(l));
  const std::size_t natoms = static_cast<std::size_t>(atoms.Num_Atoms);
  // One row per atom is set aside in advance. The ATOM branch fills the rows in file order, with
  // atom as the next free place.
  in.Atom_Strings.assign(natoms, std::string());
  in.Bv_Params.clear();
  in.Viewer_Commands.clear();
  std::size_t atom = 0;
  int number = 0;
  // The line is taken by value because it is trimmed below, while File_Lines must keep the text as
  // read.
  for (std::string line : in.File_Lines) {
    ++number;
    line = trim(line);
    // Keywords match in either case through this upper-case copy, which is also cut to 140
    // characters. Branches that take their value from u lose the original case; title, space
    // group, atoms and file names come from line to keep it.
    const std::string u = upper(line).substr(0, std::min<std::size_t>(140, line.size()));
    const std::string key = u.substr(0, u.find(' '));
    const std::size_t blank = line.find(' ');
    const std::string after = blank == std::string::npos ? std::string() : trim(line.substr(blank + 1));
    // The new row must exist before the BVPARM branch writes to back(), which is undefined on an
    // empty vector.
    if (key.rfind("BVPA", 0) == 0) in.Bv_Params.emplace_back();
    if (key == "TITLE") {
      // Column 6 follows the five letters of the keyword, and columns trims the separating blank.
      // The start column in the other branches depends on the length of their keyword in the same
      // way, so it must change if a keyword does.
      in.Title = columns(line, 6, 256);
    } else if (key == "CELL") {
      in.Cell_Text = columns(u, 5, 140);
    } else if (key == "SPGR") {
      in.Space_Group = columns(line, 6, 256);
    } else if (key == "ATOM") {
      if (atom >= natoms) {
        // More ATOM lines than the structure reader took: named, not kept.
        msg::Warning_Box("The ATOM line " + std::to_string(number) + " of " + file +
                         " is not an atom of the structure and is left out");
        continue;
      }
      in.Atom_Strings[atom++] = columns(line, 5, 256);
    } else if (key == "BVPARM") {
      in.Bv_Params.back() = upper(after);
    } else if (key == "QVB_CMD") {
      in.Viewer_Commands.push_back(after);
    } else if (key == "DMAX") {
      in.Dmax_Text = two_numbers(columns(u, 5, 140), 3.2f, 0.0f, 6, 3);
    } else if (key == "TOL") {
      float t = 20.0f;
      // The default is set again after a failed read because t may have been altered on the way.
      if (textio::read_list(columns(u, 4, 140), {&t}) != 0) t = 20.0f;
      in.Tolerance_Text = textio::fmt_f(t, 8, 3);
    } else if (key == "DIST" || key == "DISTANCE") {
      in.Distances = 1;
    } else if (key == "RESTRAINTS") {
      in.Restraints = 1;
    } else if (key == "RESTR_FILE") {
      in.Restraints_File = columns(line, 11, 256);
    } else if (key == "RESTDA") {
      in.Restraints_Text = two_numbers(columns(u, 7, 140), 2.5f, 45.0f, 8, 3);
    } else if (key == "SOFTBVS") {
      in.Soft_Bvs = 1;
    } else if (key == "MAP") {
      in.Map_Kind = 1;
      in.Map_Text = columns(line, 5, 256);
    } else if (key == "OUTMAP") {
      // The values are those of the radio list: GDEN anywhere in the line selects 3, and an OUTMAP
      // line without it selects 2.
      in.Map_Output = u.find("GDEN") != std::string::npos ? 3 : 2;
    } else if (key == "BVEL") {
      in.Map_Kind = 2;
      in.Map_Text = columns(line, 6, 256);
    }
  }
  return true;
}

// An empty base name is a normal case, as at a start without an argument, and returns without a
// message. A named file that is missing is reported and leaves the dialog as it was.
void Load_Input_File() {
  const frontend::File_Naming_State& n = Naming();
  if (n.Base_Name.empty()) return;
  if (!platform::os::file_exists(n.Base_Name + ".tvl")) {
    msg::Error_Stop_Message("Operation Cancelled: File does not exist: " + n.Base_Name + ".tvl");
    return;
  }
  Read_Bvs_Input();
  Put_Input_In_Dialog();
}

void Put_Input_In_Dialog() {
  Bond_Valence_Input_Type& in = Input();
  frontend::File_Naming_State& n = Naming();
  put(kCodeField, n.Code_Of_Files);
  put(kRestraintsFile, in.Restraints_File);
  // The folder of the input file wins; the current directory is used only when the name carries no
  // folder.
  n.Working_Directory = frontend::Input_Folder().empty() ? platform::os::current_directory() : frontend::Input_Folder();
  put(kWorkingDirectoryField, n.Working_Directory);
  put(kTitleField, in.Title);
  put(kSpaceGroupField, in.Space_Group);
  put(kCellField, in.Cell_Text);
  put(kToleranceField, in.Tolerance_Text);
  put(kDmaxField, in.Dmax_Text);
  put(kRestraintsText, in.Restraints_Text);
  put_check(kDistancesCheck, in.Distances == 1);
  put_check(kRestraintsCheck, in.Restraints == 1);
  put_check(kSoftBvsCheck, in.Soft_Bvs == 1);
  // Values outside 1 to 3 leave the list's present selection standing.
  if (in.Map_Kind >= 1 && in.Map_Kind <= 3) ui::WListSelect(kMapKind, in.Map_Kind);
  if (in.Map_Output >= 1 && in.Map_Output <= 3) ui::WListSelect(kMapOutput, in.Map_Output);
  fill_grid(kAtomGrid, kAtomCount, in.Atom_Strings, "Atom #");
  put(kMapText, in.Map_Text);
  fill_grid(kParameterGrid, kParameterCount, in.Bv_Params, "BVSpar #");
  fill_grid(kCommandGrid, kCommandCount, in.Viewer_Commands, "Qvb #");
  // This has to follow the puts above, since it collects the field texts from the live dialog and
  // shows them again.
  refresh_dialog();
}

// Refills the record and the file names from the screen. A missing entry does not end the pass:
// each one gives its own message, the remaining fields are still read, and callers must test
// Input_Error before writing anything.
void Get_Input_From_Dialog() {
  Bond_Valence_Input_Type& in = Input();
  frontend::File_Naming_State& n = Naming();
  n.Input_Error = false;
  auto fail = [&](const char* text) {
    msg::Error_Stop_Message(text);
    n.Input_Error = true;
  };
  const std::string code = trim(get(kCodeField));
  if (code.empty()) fail("Codefil is not defined");
  // The code typed names the files beside the input's folder.
  const std::string folder = frontend::Input_Folder();
  // With the folder "/data" and the code "quartz" the base name becomes "/data/quartz"; without a
  // folder it is just "quartz". An empty code leaves the earlier base name in place.
  if (!code.empty()) frontend::Set_Base_Name(folder.empty() ? code : folder + n.Path_Separator + code);
  in.Restraints_File = trim(get(kRestraintsFile));
  n.Working_Directory = trim(get(kWorkingDirectoryField));
  // The directory changes only when the input has no folder of its own, because a bare file name
  // is then looked up in the current directory.
  if (!n.Working_Directory.empty() && platform::os::directory_exists(n.Working_Directory) && folder.empty())
    platform::os::change_directory(n.Working_Directory);
  in.Title = trim(get(kTitleField));
  in.Space_Group = trim(get(kSpaceGroupField));
  if (in.Space_Group.empty()) fail("Space Group is not defined");
  in.Cell_Text = trim(get(kCellField));
  // These three texts are kept untrimmed, so their spacing passes unchanged into the record.
  in.Tolerance_Text = get(kToleranceField);
  in.Dmax_Text = get(kDmaxField);
  in.Restraints_Text = get(kRestraintsText);
  in.Distances = get_check(kDistancesCheck) ? 1 : 0;
  in.Restraints = get_check(kRestraintsCheck) ? 1 : 0;
  in.Soft_Bvs = get_check(kSoftBvsCheck) ? 1 : 0;
  // Without a value the fallbacks are "No Map" and "No ASCII Map output", the same choices
  // create_widgets starts with.
  in.Map_Kind = ui::WGetValue(kMapKind).value_or(3);
  in.Map_Output = ui::WGetValue(kMapOutput).value_or(1);
  if (!read_rows(kAtomGrid, kAtomCount, in.Atom_Strings)) fail("Maybe some cells of the Atom information lines are not defined");
  in.Map_Text = trim(get(kMapText));
  if (!read_rows(kParameterGrid, kParameterCount, in.Bv_Params)) fail("Maybe some cells of the BVS parameters grids are not defined");
  if (!read_rows(kCommandGrid, kCommandCount, in.Viewer_Commands)) fail("Maybe some cells of the QVB commands grids are not defined");
}

// Called for any changed field; a number that is not one of the three counters matches no row and
// nothing happens.
void Resize_Input_Grids(int field) {
  Bond_Valence_Input_Type& in = Input();
  struct Row {
    int field, grid;
    std::vector<std::string>* list;
    const char* label;
    int empty_rows;
  };
  const Row rows[] = {{kAtomCount, kAtomGrid, &in.Atom_Strings, "Atom #", 3},
                      {kParameterCount, kParameterGrid, &in.Bv_Params, "BVSpar #", 2},
                      {kCommandCount, kCommandGrid, &in.Viewer_Commands, "Qvb #", 2}};
  for (const Row& r : rows) {
    if (r.field != field) continue;
    const int n = std::max(0, ui::WGetValue(field).value_or(0));
    if (n > 0) {
      // The stored texts are blanked, not resized. What the user typed is in the grid cells, and
      // read_rows collects it from there at the next save or run.
      r.list->assign(static_cast<std::size_t>(n), std::string());
      ui::WFieldEnable(r.grid, true);
      ui::WGridRows(r.grid, n);
      for (int i = 1; i <= n; ++i) ui::WGridLabelRow(r.grid, i, padded(r.label + std::to_string(i), 20));
    } else {
      // A count of zero shrinks the grid to its starting height and disables it.
      ui::WGridRows(r.grid, r.empty_rows);
      ui::WFieldEnable(r.grid, false);
    }
  }
}

// Produces the text that Read_Bvs_Input takes apart, so keywords and value columns must agree in
// both places. Lines starting with "!" are notes: their first word matches no keyword there. The
// map choice decides which instructions appear, and distances, restraints, DMAX and TOL are
// written only when no map is wanted.
std::vector<std::string> Bvs_Input_Lines() {
  const Bond_Valence_Input_Type& in = Input();
  std::vector<std::string> l;
  l.push_back(trim_right("Title " + in.Title));
  l.push_back("!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma");
  l.push_back(trim_right("Cell  " + in.Cell_Text));
  l.push_back("!     Space Group");
  l.push_back(trim_right("Spgr  " + in.Space_Group));
  if (!in.Atom_Strings.empty()) {
    l.push_back("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
    for (const std::string& a : in.Atom_Strings) l.push_back(trim_right("Atom " + a));
  }
  l.push_back("!   KesTRAV instructions ");
  if (in.Distances == 1 && in.Map_Kind == 3) l.push_back("DISTANCE ");
  if (in.Restraints == 1 && in.Map_Kind == 3) {
    l.push_back("RESTRAINTS ");
    l.push_back(trim_right("RESTR_FILE   " + in.Restraints_File));
    l.push_back(trim_right("RESTDA   " + in.Restraints_Text));
  }
  if (in.Map_Kind == 1) {
    // A valence map writes SOFTBVS whatever the check box says, so the box comes back ticked after
    // the file is read again. The energy landscape below follows the box.
    l.push_back("SOFTBVS");
    l.push_back("!   Nx, Ny, Nz, Species, Dmax, Delta(v.u.): Nominal+/-Delta values are output in the map and used for "
                "fractional volume estimation");
    l.push_back(trim_right("MAP " + in.Map_Text));
  } else if (in.Map_Kind == 2) {
    if (in.Soft_Bvs == 1) l.push_back("SOFTBVS");
    l.push_back("!   Nx, Ny, Nz, Species, Dmax, Delta(eV): Values within Emin+delta are counted for fractional volume "
                "estimation");
    l.push_back(trim_right("BVEL " + in.Map_Text));
  }
  if (in.Map_Output == 2) l.push_back("OUTMAP");
  if (in.Map_Output == 3) l.push_back("OUTMAP GDEN");
  for (const std::string& p : in.Bv_Params) l.push_back(trim_right("BVPARM " + p));
  if (in.Map_Kind == 3) {
    // The keyword and its blank take 5 characters and the text 130, giving 135, which stays inside
    // the 140 that the reader looks at.
    l.push_back("DMAX " + padded(in.Dmax_Text, 130));
    l.push_back("TOL  " + padded(in.Tolerance_Text, 130));
  }
  for (const std::string& c : in.Viewer_Commands) l.push_back(trim_right("QVB_CMD " + c));
  return l;
}

// Writes the record as it stands, so Get_Input_From_Dialog must have run first if screen changes
// are to be included. The result lets kRun stop before the program starts with a stale or missing
// file.
bool Write_Bvs_Input() {
  const std::string path = frontend::Work_File(".tvl");
  if (!write_lines(path, Bvs_Input_Lines())) {
    msg::Error_Stop_Message("The file " + path + " cannot be written");
    return false;
  }
  return true;
}

// Only the names are set; loading is left to the caller. A cancelled selector leaves them as
// Set_Input_Defaults emptied them.
void Select_Input_File() {
  ui::FileSelector s;
  s.mode = ui::SelectorMode::Open;
  s.filter = "Kestrav Input File|*.tvl|";
  s.title = "Kestrav GU-Interface";
  s.flags = ui::kSelectorMustExist;
  const std::optional<std::string> chosen = ui::WSelectFile(s);
  if (!chosen || trim(*chosen).empty()) return;
  frontend::Set_Base_Name(frontend::Without_Extension(trim(*chosen), Naming().Path_Separator));
}

// Expects a record already filled from the dialog. The base name changes before writing, so the
// file goes to the new path, and the dialog is then filled again to show the new code.
void Save_Input_As() {
  ui::FileSelector s;
  s.mode = ui::SelectorMode::Save;
  s.filter = "Kestrav Input File|*.tvl|";
  s.title = "Kestrav GU-Interface";
  const std::optional<std::string> chosen = ui::WSelectFile(s);
  // A cancelled selector writes nothing.
  if (!chosen || trim(*chosen).empty()) return;
  frontend::Set_Base_Name(frontend::Without_Extension(trim(*chosen), Naming().Path_Separator));
  if (Write_Bvs_Input()) Put_Input_In_Dialog();
}

// The folder goes only into the dialog field here. Get_Input_From_Dialog later reads it back and
// may change to it.
void Select_Working_Directory() {
  Naming().Working_Directory.clear();
  const std::optional<std::string> d = ui::WSelectDirectory("Select Working Directory");
  put(kWorkingDirectoryField, d.value_or(""));
  refresh_dialog();
}

// Converts the chosen CIF into a new input file and makes that the current one, leaving the
// loading to the caller. For "quartz.cif" it writes "quartz_tvl.tvl" and ends with the base name
// "quartz_tvl", so an existing "quartz.tvl" is not touched.
void Import_Cif_Input() {
  frontend::File_Naming_State& n = Naming();
  ui::FileSelector s;
  s.mode = ui::SelectorMode::Open;
  s.filter = "Kestrav Input File|*.cif|";
  s.title = "Kestrav GU-Interface";
  s.flags = ui::kSelectorMustExist;
  const std::optional<std::string> chosen = ui::WSelectFile(s);
  if (!chosen || trim(*chosen).empty()) {
    // The caller takes an empty code as the sign that there is nothing to load.
    n.Code_Of_Files.clear();
    return;
  }
  frontend::Set_Base_Name(frontend::Without_Extension(trim(*chosen), n.Path_Separator));
  const std::string cif = frontend::Work_File(".cif");
  tavelox::cell::Cell_Type cell;
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::atoms::Atom_List_Type atoms;
  if (!tavelox::spgtables::SpaceGroup_Info_Table_Held()) tavelox::spgtables::Set_SpaceGroup_Table();
  tavelox::structure_io::Clear_Error_FileFormats();
  tavelox::structure_io::Read_Structure_File(cif, cell, spg, atoms, "CIF");
  if (tavelox::structure_io::FileFormats_Error || atoms.Num_Atoms <= 0) {
    const std::string text = trim(tavelox::structure_io::FileFormats_Error_Text.trimmed());
    msg::Error_Stop_Message(!text.empty() && tavelox::structure_io::FileFormats_Error
                                ? text
                                : std::string("The number of atoms is zero!, Check the CIF file "));
    return;
  }
  // The structure block as the library writes it.
  constexpr int kUnit = 91;
  // Write_TVL can only write to a unit, so its output is caught in memory. The capture must be
  // open before the call, and the text is fetched before the unit is closed.
  textio::open_unit_capture(kUnit);
  tavelox::structure_io::Write_TVL(kUnit, cell, spg, atoms);
  const std::string block = textio::captured_text(kUnit);
  textio::close_unit(kUnit);
  std::vector<std::string> lines = {"Title   TVL-file imported from CIF-file:" + n.Code_Of_Files + ".cif"};
  std::istringstream in(block);
  for (std::string l; std::getline(in, l);) lines.push_back(trim_right(l));
  // These two instructions make the file ready for a distance calculation: the reader ticks
  // Distances and takes 3.2 and 0.0 as the limits.
  lines.push_back("DISTANCE");
  lines.push_back("DMAX   3.200  0.000");
  const std::string out = frontend::Work_File("_tvl.tvl");
  if (!write_lines(out, lines)) {
    msg::Error_Stop_Message("The file " + out + " cannot be written");
    return;
  }
  // Done last, so a failed write does not leave the names pointing at a file that was never made.
  frontend::Set_Base_Name(n.Base_Name + "_tvl");
}

// Looks only at the first argument and cuts it to 250 characters. The extension is removed but not
// checked: "fe2o3.cif" also leads to "fe2o3.tvl". The base name stays empty when there is no
// argument, and Load_Input_File then does nothing.
void Get_Input_Argument(const std::vector<std::string>& arguments) {
  frontend::File_Naming_State& n = Naming();
  n.Base_Name.clear();
  if (arguments.empty()) return;
  const std::string a = trim(arguments[0]).substr(0, 250);
  // Split once, at the last "." of the file name.
  const std::string base = frontend::Without_Extension(a, n.Path_Separator);
  if (base == a) return;  // no extension: nothing is loaded
  frontend::Set_Base_Name(base);
}

// The widgets are attached between opening the window and showing the dialog, so the dialog first
// appears with its grids and lists in place.
void Open_Gkestrav_Window() {
  ui::DialogResource d = dialog_resource();
  frontend::Open_Skeleton_Window(Skeleton(), {d});
  create_widgets();
  ui::show_modeless_dialog(kDialog);
}

// Returns false only for the two exit commands and a close request, which ends the loop in
// Gkestrav_Main; unknown messages are ignored and return true.
bool Handle_Message(const ui::Message& m) {
  frontend::File_Naming_State& n = Naming();
  if (m.type == ui::MessageType::MenuSelect) {
    switch (m.value) {
      case kNew:
        Set_Input_Defaults();
        Put_Input_In_Dialog();
        break;
      case kOpen:
        Set_Input_Defaults();
        Select_Input_File();
        if (!n.Code_Of_Files.empty()) Load_Input_File();
        break;
      case kImportCif:
        Set_Input_Defaults();
        Import_Cif_Input();
        if (!n.Code_Of_Files.empty()) Load_Input_File();
        break;
      case kSave:
        Get_Input_From_Dialog();
        if (!n.Input_Error) Write_Bvs_Input();
        break;
      case kSaveAs:
        Get_Input_From_Dialog();
        if (!n.Input_Error) Save_Input_As();
        break;
      case kRun: {
        Get_Input_From_Dialog();
        // After a validation message the dialog stays as it is.
        if (n.Input_Error || !Write_Bvs_Input()) break;
        const std::string result = frontend::Work_File(".bvs");
        // The stamp is taken before the run so that a result left by an earlier calculation is not
        // shown as new.
        const std::optional<std::int64_t> before = frontend::File_Stamp(result);
        if (frontend::Run_Console_Program(Skeleton())) {
          const std::optional<std::int64_t> after = frontend::File_Stamp(result);
          // A first run has no earlier stamp, and an empty optional differs from any value, so a
          // newly created file passes. An unchanged stamp or a missing file leads to the message.
          if (after && after != before) {
            frontend::View_Work_File(Skeleton(), result);
          } else {
            msg::Error_Stop_Message("The program kestrav wrote no new " + n.Code_Of_Files + ".bvs");
          }
        }
        // Reached whether or not the program ran: the dialog is filled again from the input file
        // written above.
        Load_Input_File();
        break;
      }
      case kRunVesta:
        if (!n.Vesta_Command.empty()) frontend::Run_Vesta();
        break;
      case kBvsFiles:
      case kViewCalc:
        frontend::View_Work_File(Skeleton(), frontend::Work_File(".bvs"));
        break;
      case kRestraintsView: {
        const std::string folder = frontend::Input_Folder();
        const std::string name = trim(Input().Restraints_File);
        // The restraints file has a name of its own, not one derived from the base name, so the
        // input's folder is put in front of it by hand.
        frontend::View_Work_File(Skeleton(), folder.empty() ? name : folder + n.Path_Separator + name);
        break;
      }
      case kSummary:
        frontend::View_Work_File(Skeleton(), frontend::Work_File("_sum.bvs"));
        break;
      case kHelp:
        frontend::Show_Help("Kestrav.html");
        break;
      case kEditInput:
        frontend::View_Work_File(Skeleton(), frontend::Work_File(".tvl"));
        break;
      case kExit:
      case kFileExit:
        return false;
      default:
        break;
    }
  } else if (m.type == ui::kMessagePushButton) {
    if (m.value == kHelpButton) {
      frontend::Show_Help("kestrav.html");
    } else if (m.value == kBrowseButton) {
      Select_Working_Directory();
    }
  } else if (m.type == ui::kMessageFieldChanged) {
    Resize_Input_Grids(m.current);
  } else if (m.type == ui::MessageType::CloseRequest) {
    return false;
  }
  return true;
}

// The argument is examined before the window opens, but the file is loaded after it, because the
// values need an existing dialog and its widgets.
int Gkestrav_Main(const std::vector<std::string>& arguments) {
  Get_Input_Argument(arguments);
  Open_Gkestrav_Window();
  Load_Input_File();
  while (Handle_Message(ui::wait_message())) {
  }
  // The dialog may already be gone when the loop ends, so it is looked up before it is closed, and
  // the window follows last.
  if (ui::modeless_dialog(kDialog) != nullptr) ui::close_modeless_dialog(kDialog);
  ui::WindowClose();
  return 0;
}

}  // namespace gkestrav
