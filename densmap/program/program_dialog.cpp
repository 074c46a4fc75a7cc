// Dialog 116 "Input Data": the title above eight tab pages, each page a
// routine that puts its defaults ("init") or the data ("write") into its
// widgets, takes them back with its checks ("read"), keeps linked widgets
// in step ("modify") and runs its chooser ("button"). Entry fields are
// one-cell grids (a real cell reads back as a number or reports an error),
// radio buttons are radio groups numbered by their first button.
#include <algorithm>
#include <array>
#include <cmath>

#include "densmap/densmap.h"
#include "densmap/program/gdensmap_program.h"
#include "densmap/program/program_internal.h"
#include "densmap/window/densmap_window.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "scattering/chemtables.h"
#include "spacegroups/spgtables.h"

namespace densmap::program {

namespace {

namespace w = densmap::window;
namespace ui = platform::ui;
namespace spg = tavelox::spgtables;
using densmap::detail::trim;
using detail::error_box;

// Tab position i + 1 shows kPages[i]; current_page and Input_Data_Dialog both count on that, and
// the captions given to WTabsCreate must follow the same order. OK also reads the pages in this
// order, so the first bad page here is the one whose message appears.
constexpr std::array<int, 8> kPages{kPageFiles, kPageCell, kPageSpaceGroup, kPageFourier,
                                    kPageAtoms, kPageReflections, kPagePeaks, kPageList};
constexpr int kTabs = 1002;
// An entry field: a cell of the one-row grid of its group.
struct Field {
  int grid;
  // Counted from 1. The row is not kept, because the field helpers below use row 1 throughout.
  int column;
};
constexpr Field kTitleField{1147, 1};
// Change acts on the Data Files page alone; Browse acts on the atoms and the reflections pages. On
// other pages the press is ignored.
constexpr int kButtonChange = 1082;
constexpr int kButtonBrowse = 1271;
constexpr int kMaxGridAtoms = 800;

// Page 102: grid 1028 holds the code, the binary-file box, the folder and
// the listing's name.
constexpr int kGridFiles = 1028;
constexpr Field kFieldCode{1028, 1}, kFieldBinary{1028, 2}, kFieldDirectory{1028, 3}, kFieldOutput{1028, 4};
// Page 103: grid 1008, a b c alpha beta gamma.
constexpr int kGridCell = 1008;
// Lengths first, then angles: page_cell reaches the angles as index i + 3 and chooses the upper
// limit by i < 3.
constexpr std::array<Field, 6> kCellFields{{{1008, 1}, {1008, 2}, {1008, 3}, {1008, 4}, {1008, 5}, {1008, 6}}};
// Page 104.
constexpr int kRadioGroup = 1021, kSpinNumber = 1020, kListHM = 1017, kListHall = 1018;
// Page 106.
constexpr int kListFourier = 1016, kGridF000 = 1014, kRadioGrid = 1019;
constexpr Field kFieldF000{1014, 1}, kFieldScale{1014, 2};
// In the order of Map_Grid[0] to Map_Grid[2].
constexpr std::array<int, 3> kGridSpins{1025, 1026, 1027};
// Page 118.
constexpr int kRadioAtoms = 1003, kGridAtomsFile = 1006, kSpinAtoms = 1268, kGridAtoms = 1007;
constexpr Field kFieldAtomsFile{1006, 1};
// Page 115.
constexpr Field kFieldReflections{1050, 1};
constexpr int kGridLimits = 1077;
// In the order h, k, l, Fo, Fc, sigma, phase, A, B, which is the order of column_numbers and not
// that of the widget numbers: the sixth entry, 1140, is sigma and the seventh, 1131, is phase.
// Sorting this list would exchange the columns without any message.
constexpr std::array<int, 9> kColumnSpins{1130, 1132, 1133, 1134, 1135, 1140, 1131, 1136, 1137};
constexpr std::array<Field, 3> kLimitFields{{{1077, 1}, {1077, 2}, {1077, 3}}};
// Page 109.
constexpr int kGridScan = 1031, kSpinPeaks = 1030;
constexpr Field kCheckScan{1031, 1}, kFieldPeaksFile{1031, 2};
// Page 105.
constexpr int kGridList = 1064;
constexpr Field kCheckAtoms{1064, 1}, kCheckGeometry{1064, 2};
// Dist_Min, Dist_Max and Dist_Extra in that order.
constexpr std::array<Field, 3> kDistFields{{{1064, 3}, {1064, 4}, {1064, 5}}};

// ---- fields ----

ui::GridColumn text_column(std::string caption, int length = 0) {
  ui::GridColumn c;
  c.kind = ui::CellKind::Text;
  c.caption = std::move(caption);
  c.length = length;
  return c;
}
ui::GridColumn real_column(std::string caption, std::string format) {
  ui::GridColumn c;
  c.kind = ui::CellKind::Real;
  c.caption = std::move(caption);
  c.format = std::move(format);
  return c;
}
ui::GridColumn check_column(std::string caption) {
  ui::GridColumn c;
  c.kind = ui::CellKind::CheckBox;
  c.caption = std::move(caption);
  return c;
}
void fields(int owner, int id, std::vector<ui::GridColumn> columns) { ui::WGridCreate(owner, id, std::move(columns), 1, 1); }

void put_text(Field f, std::string_view text) { ui::WGridPutCellString(f.grid, f.column, 1, text); }
void put_real(Field f, double value, std::string_view format) { ui::WGridPutCellReal(f.grid, f.column, 1, value, format); }
void put_check(Field f, bool on) { ui::WGridPutCellCheckBox(f.grid, f.column, 1, on); }
// A whole widget, or one field of a grid (greyed: read-only).
void enable(int id, bool on) { ui::WFieldEnable(id, on); }
// WGridStateCell takes the read-only state, so the flag is turned round here. Direct calls
// elsewhere pass true to lock a cell.
void enable(Field f, bool on) { ui::WGridStateCell(f.grid, f.column, 1, !on); }

// An unset cell reads as an empty string and raises no error, so a page that needs the text has to
// test for empty itself.
std::string get_text(Field f) { return trim(ui::WGridGetCellString(f.grid, f.column, 1).value_or("")); }
bool get_check(Field f) { return ui::WGridGetCellCheckBox(f.grid, f.column, 1).value_or(false); }
// A real of a field or cell; error is raised for an empty or unreadable one.
float get_real_cell(int id, int row, int column, bool& error) {
  // The kit takes column before row, while this function takes row before column.
  const std::optional<double> v = ui::WGridGetCellReal(id, column, row);
  // The flag is raised here but not lowered, so a caller can pass one flag through a whole series
  // of fields and test it once at the end. A failed field gives 0, which must not be stored before
  // that test.
  if (ui::WInfoError() != ui::kErrorNone || !v || *v == ui::kUndefinedReal || !std::isfinite(*v)) {
    error = true;
    return 0.0f;
  }
  return static_cast<float>(*v);
}
float get_real(Field f, bool& error) { return get_real_cell(f.grid, 1, f.column, error); }
// The integer counterpart of get_real: a widget without a value raises the flag and gives 0.
int get_value(int id, bool& error) {
  const std::optional<int> v = ui::WGetValue(id);
  if (!v) error = true;
  return v.value_or(0);
}

// A chosen file's name as the input file gives it: by its name when it is in
// the current folder, else by its whole path.
std::string chosen_name(const std::string& path) {
  const std::string t = trim(path);
  return detail::folder_part(t) == platform::os::current_directory() ? detail::file_part(t) : t;
}

bool numeric(std::string_view text) {
  std::array<float, 15> r{};
  std::array<int, 15> i{};
  // GETNUM reports in n how many numbers it found; one is enough. page_atoms uses this to refuse
  // an atom label that is a number.
  int n = 0;
  tavelox::strings::GETNUM(text, r, i, n);
  return n > 0;
}

// ---- page 102 ----

void page_files(char action) {
  w::Program_State_Type& p = w::Program_State();
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  switch (action) {
    case 'i':
      ui::WGridClear(kGridFiles);
      put_check(kFieldBinary, false);
      break;
    case 'w':
      put_text(kFieldCode, trim(p.Job_Code));
      put_check(kFieldBinary, m.Binary_Output);
      put_text(kFieldDirectory, trim(p.Working_Directory));
      put_text(kFieldOutput, trim(p.Output_File));
      break;
    case 'r': {
      // The fields go into the program state before they are checked. After a failure the dialog
      // stays open with these values stored, and Cancel puts back the copy taken when it opened.
      const std::string code = get_text(kFieldCode);
      p.Job_Code = code;
      p.Working_Directory = get_text(kFieldDirectory);
      m.Binary_Output = get_check(kFieldBinary);
      p.Output_File = get_text(kFieldOutput);
      if (ui::WInfoError() != ui::kErrorNone || code.empty()) {
        p.Load_Error = true;
        error_box("Some fields are undefined on Data File Dialog");
      }
      break;
    }
    case 'b': {
      // The chooser starts from the folder now in the field, which may not have been read into the
      // state yet. When it gives no folder the field keeps its text.
      const std::optional<std::string> dir = ui::WSelectDirectory("Working Directory", get_text(kFieldDirectory));
      if (dir) put_text(kFieldDirectory, trim(*dir));
      break;
    }
    default:
      break;
  }
}

// ---- page 103 ----

void page_cell(char action) {
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  switch (action) {
    case 'i':
      ui::WGridClear(kGridCell);
      break;
    case 'w':
      for (int i = 0; i < 3; ++i) put_real(kCellFields[static_cast<std::size_t>(i)], m.Cell.Cell_Lengths[i], "(f8.4)");
      for (int i = 0; i < 3; ++i) put_real(kCellFields[static_cast<std::size_t>(i + 3)], m.Cell.Cell_Angles[i], "(f8.3)");
      break;
    case 'r': {
      bool error = false;
      std::array<float, 6> v{};
      // All six values are read into v first and stored together only if every one passes, so a
      // bad angle leaves the earlier cell whole.
      for (std::size_t i = 0; i < 6; ++i) {
        v[i] = get_real(kCellFields[i], error);
        // Both limits are included: a length of 200.0 passes and 200.5 fails, an angle of 150.0
        // passes and 150.5 fails. A value out of range gives the same message as an empty field.
        if (v[i] < 0.0f || v[i] > (i < 3 ? 200.0f : 150.0f)) error = true;
      }
      if (error) {
        w::Program_State().Load_Error = true;
        return error_box("Some fields are undefined on Cell parameters");
      }
      m.Cell.Cell_Lengths = {v[0], v[1], v[2]};
      m.Cell.Cell_Angles = {v[3], v[4], v[5]};
      break;
    }
    default:
      break;
  }
}

// ---- page 104 ----

void fill_group_lists() {
  spg::Set_SpaceGroup_Table();
  std::vector<std::string> hm, hall;
  // Both lists are filled in table order, so position k in either list is entry k, held at index k
  // - 1 of the table. The selection code below uses k for both lists without any search.
  for (const spg::SpaceGroup_Info_Entry_Type& e : spg::SpaceGroup_Info_Table) {
    hm.push_back(std::string(e.HM.trimmed()));
    hall.push_back(std::string(e.Hall.trimmed()));
  }
  ui::WListItems(kListHM, std::move(hm));
  ui::WListItems(kListHall, std::move(hall));
}

// Keeps the two lists on the same entry; 0 stands for no group.
void select_entry(int entry) {
  ui::WListSelect(kListHM, entry);
  ui::WListSelect(kListHall, entry);
}

// The symbol the input file keeps for entry k: its Hermann-Mauguin text, or
// its Hall symbol when an earlier entry has the same Hermann-Mauguin text.
std::string symbol_of_entry(int k) {
  // k counts from 1 and must lie within a filled table; the caller checks this before the call.
  const spg::SpaceGroup_Info_Entry_Type& e = spg::SpaceGroup_Info_Table[static_cast<std::size_t>(k - 1)];
  const std::string hm(e.HM.trimmed());
  // page_space_group looks a symbol up as Hermann-Mauguin text first. If the lookup of this text
  // gives another entry, saving it would bring back the wrong setting, so the Hall symbol is kept
  // instead.
  if (spg::Info_Entry_Of_HM(hm) == k) return hm;
  return tavelox::strings::Upper_Case_Copy(e.Hall.trimmed());
}

// Items 1, 2 and 3 are the number, the Hermann-Mauguin list and the Hall list. Exactly one of them
// can be edited; the other two follow it through the "modify" action.
void group_radio(int item) {
  enable(kSpinNumber, item == 1);
  enable(kListHM, item == 2);
  enable(kListHall, item == 3);
}

void page_space_group(char action, int control = 0) {
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  // Needed on every action: the table is freed once the dialog has been filled and again after
  // each read, while "modify" and "read" index it.
  spg::Set_SpaceGroup_Table();
  switch (action) {
    case 'i':
      fill_group_lists();
      ui::WListSelect(kRadioGroup, 1);
      ui::WPutValue(kSpinNumber, 0);
      select_entry(0);
      group_radio(1);
      break;
    case 'w': {
      fill_group_lists();
      // The symbol is put in upper case in the data themselves, not just for display; Cancel
      // undoes this along with the rest.
      m.Spg_Symbol = tavelox::strings::Upper_Case_Copy(trim(m.Spg_Symbol));
      const std::string sym = trim(m.Spg_Symbol);
      // At most the first 12 characters are compared as a Hermann-Mauguin symbol. Only when that
      // finds nothing is the whole text tried as a Hall symbol, and the radio button then moves to
      // item 3.
      int k = sym.empty() ? 0 : spg::Info_Entry_Of_HM(sym.substr(0, std::min<std::size_t>(12, sym.size())));
      int radio = 2;
      if (k == 0 && !sym.empty()) {
        k = spg::Info_Entry_Of_Hall(sym);
        radio = 3;
      }
      if (k == 0) radio = 2;
      ui::WListSelect(kRadioGroup, radio);
      group_radio(radio);
      // An empty symbol and an unknown one both end here: the message is shown, the number goes to
      // 0 and neither list has an entry chosen.
      if (k == 0) {
        detail::info_box("Space Group undetermined");
        ui::WPutValue(kSpinNumber, 0);
        select_entry(0);
      } else {
        ui::WPutValue(kSpinNumber, spg::SpaceGroup_Info_Table[static_cast<std::size_t>(k - 1)].Number);
        select_entry(k);
      }
      break;
    }
    case 'm': {
      if (control == kRadioGroup) {
        // Changing the radio button alters only which widget can be edited; the group chosen so
        // far stays.
        group_radio(ui::WGetValue(kRadioGroup).value_or(1));
      } else if (control == kSpinNumber) {
        const int n = ui::WGetValue(kSpinNumber).value_or(0);
        // The number picks one entry, and both lists move to it. Another setting of the same group
        // has to be chosen in one of the lists.
        select_entry(spg::Info_Entry_Of_Number(n));
      } else if (control == kListHM || control == kListHall) {
        const int k = ui::WGetValue(control).value_or(0);
        // A choice in one list sets the number and moves the other list to the same position. With
        // nothing chosen (k = 0) the number goes to 0 and the table is not indexed.
        ui::WPutValue(kSpinNumber, k > 0 ? spg::SpaceGroup_Info_Table[static_cast<std::size_t>(k - 1)].Number : 0);
        ui::WListSelect(control == kListHM ? kListHall : kListHM, k);
      }
      break;
    }
    case 'r': {
      // Cleared first, so that a missing value, an unknown number and an entry out of range all
      // leave it empty, and the one test below catches them all.
      m.Spg_Symbol.clear();
      bool error = false;
      const int radio = get_value(kRadioGroup, error);
      int k = 0;
      if (radio == 1) k = spg::Info_Entry_Of_Number(get_value(kSpinNumber, error));
      else k = get_value(radio == 2 ? kListHM : kListHall, error);
      // The range test comes before symbol_of_entry, which indexes the table without checking.
      if (k > 0 && k <= static_cast<int>(spg::SpaceGroup_Info_Table.size())) m.Spg_Symbol = symbol_of_entry(k);
      spg::Free_SpaceGroup_Table();
      if (error || m.Spg_Symbol.empty()) {
        w::Program_State().Load_Error = true;
        error_box("The SpaceGroup Information is undefined");
      }
      break;
    }
    default:
      break;
  }
}

// ---- page 106 ----

void page_fourier(char action, int control = 0) {
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  switch (action) {
    case 'i':
      ui::WListSelect(kListFourier, 1);
      ui::WListSelect(kRadioGrid, 1);
      // Item 1, "Automatic", is selected, so the three divisions cannot be edited until item 2 is
      // chosen.
      for (int id : kGridSpins) enable(id, false);
      break;
    case 'm':
      if (control == kRadioGrid)
        for (int id : kGridSpins) enable(id, ui::WGetValue(kRadioGrid).value_or(1) == 2);
      break;
    case 'w': {
      // Types 1 to 6 are the positions in the synthesis list made by create_widgets; any other
      // value selects 0.
      ui::WListSelect(kListFourier, m.Fourier_Type >= 1 && m.Fourier_Type <= 6 ? m.Fourier_Type : 0);
      put_real(kFieldF000, m.F000, "(f10.4)");
      put_real(kFieldScale, m.Scale, "(f10.4)");
      // A grid counts as user defined only when all three divisions are nonzero: {64, 64, 32}
      // selects item 2, while {64, 64, 0} is shown as "Automatic".
      const bool user = m.Map_Grid[0] != 0 && m.Map_Grid[1] != 0 && m.Map_Grid[2] != 0;
      ui::WListSelect(kRadioGrid, user ? 2 : 1);
      for (int i = 0; i < 3; ++i) {
        enable(kGridSpins[static_cast<std::size_t>(i)], user);
        // Held to the range the spins are created with, 0 to 1000.
        if (user) ui::WPutValue(kGridSpins[static_cast<std::size_t>(i)], std::clamp(m.Map_Grid[i], 0, 1000));
      }
      break;
    }
    case 'r': {
      bool error = false;
      // Zeros are the stored form of "Automatic". They are set first, so choosing item 1 needs no
      // further step, and "write" recognises the choice the next time.
      m.Map_Grid = {0, 0, 0};
      m.Fourier_Type = get_value(kListFourier, error);
      m.F000 = get_real(kFieldF000, error);
      m.Scale = get_real(kFieldScale, error);
      if (get_value(kRadioGrid, error) == 2)
        for (int i = 0; i < 3; ++i) m.Map_Grid[i] = get_value(kGridSpins[static_cast<std::size_t>(i)], error);
      if (error) {
        w::Program_State().Load_Error = true;
        error_box("Some fields on Fourier FFT are undefined");
      }
      break;
    }
    default:
      break;
  }
}

// ---- page 118 ----

void prepare_atom_grid(int n) {
  // The grid keeps at least three rows. For n = 1 row 1 is labelled "Atom 1" and can be edited,
  // while rows 2 and 3 have no label and are read-only.
  const int rows = std::max(n, 3);
  ui::WGridRows(kGridAtoms, rows);
  for (int r = 1; r <= rows; ++r) {
    ui::WGridLabelRow(kGridAtoms, r, r <= n ? "Atom " + std::to_string(r) : std::string());
    for (int c = 1; c <= 6; ++c) ui::WGridStateCell(kGridAtoms, c, r, r > n);
  }
}

void atoms_radio(int item) {
  enable(kGridAtomsFile, item == 2);
  enable(kSpinAtoms, item == 3);
  // The grid also needs a count other than zero, which is read from the spin here. The spin must
  // therefore hold its value before this is called with item 3.
  enable(kGridAtoms, item == 3 && ui::WGetValue(kSpinAtoms).value_or(0) != 0);
}

void page_atoms(char action, int control = 0) {
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  switch (action) {
    case 'i':
      ui::WListSelect(kRadioAtoms, 1);
      atoms_radio(1);
      break;
    case 'b': {
      // Browse has an effect only while "Atoms in a file" is chosen, the one choice under which
      // the file field can be edited.
      if (ui::WGetValue(kRadioAtoms).value_or(1) != 2) break;
      ui::FileSelector s;
      s.mode = ui::SelectorMode::Open;
      s.filter = "Fourier Atoms File|*.atm|";
      s.title = "Load Atoms File";
      const std::string dir = trim(w::Program_State().Working_Directory);
      // The slash marks the name as a folder with no file chosen yet; without a working folder the
      // chooser gets a blank name.
      s.initial_name = dir.empty() ? std::string() : dir + "/";
      const std::optional<std::string> chosen = ui::WSelectFile(s);
      if (chosen) put_text(kFieldAtomsFile, chosen_name(*chosen));
      break;
    }
    case 'm':
      if (control == kRadioAtoms) {
        atoms_radio(ui::WGetValue(kRadioAtoms).value_or(1));
      } else if (control == kSpinAtoms) {
        // A new count resizes and relabels the grid at once. A count of 0 only disables it, and
        // its rows stay as they are.
        const int n = ui::WGetValue(kSpinAtoms).value_or(0);
        enable(kGridAtoms, n != 0);
        if (n != 0) prepare_atom_grid(n);
      }
      break;
    case 'w': {
      // A named atoms file goes before a list held in memory. "read" keeps the two apart by
      // emptying one whenever it stores the other.
      if (!trim(m.Atoms_File).empty()) {
        ui::WListSelect(kRadioAtoms, 2);
        put_text(kFieldAtomsFile, trim(m.Atoms_File));
        atoms_radio(2);
      } else if (m.Atoms.Num_Atoms > 0) {
        // The grid shows no more than 800 atoms; "read" has to keep the ones past that.
        const int n = std::min(m.Atoms.Num_Atoms, kMaxGridAtoms);
        ui::WListSelect(kRadioAtoms, 3);
        ui::WPutValue(kSpinAtoms, n);
        prepare_atom_grid(n);
        for (int r = 1; r <= n; ++r) {
          const tavelox::atoms::Atom_Type& a = m.Atoms.Atom[static_cast<std::size_t>(r - 1)];
          ui::WGridPutCellString(kGridAtoms, 1, r, trim(a.Lab.view()).substr(0, std::min<std::size_t>(4, trim(a.Lab.view()).size())));
          // Columns 2 to 4 are the coordinates, 5 the occupancy and 6 the B value, the same
          // numbers "read" uses.
          for (int k = 0; k < 3; ++k) ui::WGridPutCellReal(kGridAtoms, 2 + k, r, a.X[k]);
          ui::WGridPutCellReal(kGridAtoms, 5, r, a.Occ);
          ui::WGridPutCellReal(kGridAtoms, 6, r, a.Biso);
        }
        // Comes after the count has been put in the spin, because atoms_radio enables the grid by
        // that count.
        atoms_radio(3);
      } else {
        ui::WListSelect(kRadioAtoms, 1);
        atoms_radio(1);
      }
      break;
    }
    case 'r': {
      bool error = false;
      const int radio = get_value(kRadioAtoms, error);
      if (radio == 1) {
        // No atoms: the file written names none.
        m.Atoms = tavelox::atoms::Atom_List_Type{};
        // With the list and the name both empty, the next "write" comes back to "Not using atoms".
        m.Atoms_File.clear();
      } else if (radio == 2) {
        const std::string name = get_text(kFieldAtomsFile);
        // An empty name raises the error and leaves both the old name and the old atoms in place.
        if (name.empty()) error = true;
        else m.Atoms_File = name, m.Atoms = tavelox::atoms::Atom_List_Type{};
      } else {
        const int n = get_value(kSpinAtoms, error);
        // The work is done on a copy, so a bad cell leaves the atoms as they were. Starting from
        // the present list also keeps whatever an atom record holds that the grid has no column
        // for.
        tavelox::atoms::Atom_List_Type list = m.Atoms;
        // Atoms beyond the grid's 800 rows stay as they were.
        const int count = (n == kMaxGridAtoms && list.Num_Atoms > n) ? list.Num_Atoms : std::max(n, 0);
        // Records below old were there before; those from old up to count are new and must be
        // initialised, since the grid fills only some of their members. Going from 2 atoms to 5,
        // indexes 2, 3 and 4 are initialised. With 1000 atoms and the spin at 800, count stays
        // 1000 and rows 801 to 1000 are left alone.
        const int old = std::min<int>(list.Num_Atoms, static_cast<int>(list.Atom.size()));
        list.Atom.resize(static_cast<std::size_t>(count));
        for (int i = old; i < count; ++i) tavelox::atoms::Init_Atom_Record(list.Atom[static_cast<std::size_t>(i)]);
        list.Num_Atoms = count;
        for (int r = 1; r <= std::min(n, kMaxGridAtoms); ++r) {
          tavelox::atoms::Atom_Type& a = list.Atom[static_cast<std::size_t>(r - 1)];
          // Only the first word of the cell is used, and it is cut to four characters after the
          // check.
          std::string label = detail::first_word(ui::WGridGetCellString(kGridAtoms, 1, r).value_or(""));
          if (label.empty() || numeric(label)) error = true;
          label = label.substr(0, std::min<std::size_t>(4, label.size()));
          a.Lab = label;
          // The symbol is worked out from the shortened label into a buffer of two blanks.
          std::string chem(2, ' ');
          tavelox::chemtables::Chem_Symbol_From_Label(label, chem);
          a.Chem_Symb = chem;
          for (int k = 0; k < 3; ++k) a.X[k] = get_real_cell(kGridAtoms, r, 2 + k, error);
          a.Occ = get_real_cell(kGridAtoms, r, 5, error);
          a.Biso = get_real_cell(kGridAtoms, r, 6, error);
          a.Active = true;
        }
        // The list and the file name change together or not at all.
        if (!error) {
          m.Atoms = std::move(list);
          m.Atoms_File.clear();
        }
      }
      if (error) {
        w::Program_State().Load_Error = true;
        error_box("Some fields on Atoms informations are undefined");
      }
      break;
    }
    default:
      break;
  }
}

// ---- page 115 ----

void reflection_fields(bool on) {
  for (int id : kColumnSpins) enable(id, on);
  enable(kGridLimits, on);
}

std::array<int*, 9> column_numbers(w::Density_Map_Data_Type& m) {
  // The order must match kColumnSpins entry by entry. The pointers lead into m itself, so writing
  // through them changes the density-map data.
  return {&m.Col_H, &m.Col_K, &m.Col_L, &m.Col_Fo, &m.Col_Fc, &m.Col_Sigma, &m.Col_Phase, &m.Col_A, &m.Col_B};
}

void page_reflections(char action) {
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  switch (action) {
    case 'i':
      // The columns and limits stay locked until Browse has named a file. They have start values
      // from create_widgets, so the locked fields can still be read.
      reflection_fields(false);
      break;
    case 'b': {
      ui::FileSelector s;
      s.mode = ui::SelectorMode::Open;
      s.filter = "Fourier Reflections File|*.fou|";
      s.title = "Load Reflections File";
      const std::string dir = trim(w::Program_State().Working_Directory);
      s.initial_name = dir.empty() ? std::string() : dir + "/";
      const std::optional<std::string> chosen = ui::WSelectFile(s);
      if (chosen) {
        put_text(kFieldReflections, chosen_name(*chosen));
        // Unlocked only after a file was really chosen; leaving the chooser changes nothing.
        reflection_fields(true);
      }
      break;
    }
    case 'w': {
      put_text(kFieldReflections, trim(m.Reflection_File));
      put_real(kLimitFields[0], m.S_Min, "(f8.3)");
      put_real(kLimitFields[1], m.S_Max, "(f8.3)");
      put_real(kLimitFields[2], m.Sigma_Cut, "(f8.3)");
      const std::array<int*, 9> col = column_numbers(m);
      // The spins take 0 to 10, so a column number of 12 in the data is shown as 10 and becomes 10
      // when OK reads the page.
      for (std::size_t i = 0; i < 9; ++i) ui::WPutValue(kColumnSpins[i], std::clamp(*col[i], 0, 10));
      break;
    }
    case 'r': {
      w::Program_State_Type& p = w::Program_State();
      const std::string name = get_text(kFieldReflections);
      // The page cannot pass without a reflection file. It returns at once, so one message appears
      // and none of the page's data change.
      if (name.empty()) {
        p.Load_Error = true;
        return error_box("You need select a reflection file");
      }
      bool error = false;
      const float s_min = get_real(kLimitFields[0], error), s_max = get_real(kLimitFields[1], error),
                  sigma = get_real(kLimitFields[2], error);
      std::array<int, 9> v{};
      for (std::size_t i = 0; i < 9; ++i) v[i] = get_value(kColumnSpins[i], error);
      // As on the cell page, nothing is stored until every number has been read.
      if (error) {
        p.Load_Error = true;
        return error_box("Some fields are undefined on Reflections Information");
      }
      m.Reflection_File = name;
      m.S_Min = s_min, m.S_Max = s_max, m.Sigma_Cut = sigma;
      const std::array<int*, 9> col = column_numbers(m);
      for (std::size_t i = 0; i < 9; ++i) *col[i] = v[i];
      break;
    }
    default:
      break;
  }
}

// ---- page 109 ----

void page_peaks(char action, int control = 0, int column = 0) {
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  switch (action) {
    case 'i':
      enable(kSpinPeaks, false);
      break;
    case 'm':
      // The check box shares its grid with the file name, so the column has to be tested too; a
      // change in column 2 is ignored.
      if (control == kCheckScan.grid && column == kCheckScan.column) {
        const bool on = get_check(kCheckScan);
        enable(kSpinPeaks, on);
        put_text(kFieldPeaksFile, on ? "codefil.pks" : "");
      }
      break;
    case 'w':
      // A count of zero is the stored form of "no search", and the check box is derived from it.
      put_check(kCheckScan, m.Peak_Count != 0);
      enable(kSpinPeaks, m.Peak_Count != 0);
      if (m.Peak_Count != 0) {
        ui::WPutValue(kSpinPeaks, std::clamp(m.Peak_Count, 0, 10000));
        // For display only: the field is made read-only and "read" does not take it back.
        put_text(kFieldPeaksFile, trim(w::Program_State().Job_Code) + ".pks");
      }
      break;
    case 'r': {
      bool error = false;
      // Set to zero first, so that a cleared check box leaves no old count behind for "write" to
      // show as an active search.
      m.Peak_Count = 0;
      m.Scan_Active = get_check(kCheckScan);
      if (m.Scan_Active) m.Peak_Count = get_value(kSpinPeaks, error);
      if (error) {
        w::Program_State().Load_Error = true;
        error_box("Some fields are undefined on Peaks Dialog");
      }
      break;
    }
    default:
      break;
  }
}

// ---- page 105 ----

void page_list(char action, int control = 0, int column = 0) {
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  switch (action) {
    case 'i':
      for (Field f : kDistFields) enable(f, false);
      break;
    case 'm':
      // Only the geometry check box governs the three distances; the atoms check box in the same
      // grid does not touch them.
      if (control == kCheckGeometry.grid && column == kCheckGeometry.column)
        for (Field f : kDistFields) enable(f, get_check(kCheckGeometry));
      break;
    case 'w': {
      // List_Mode is the sum of 1 for the atoms and 2 for the geometry, so 3 ticks both boxes and
      // 0 neither.
      const bool atoms = m.List_Mode == 1 || m.List_Mode == 3, geometry = m.List_Mode == 2 || m.List_Mode == 3;
      put_check(kCheckAtoms, atoms);
      put_check(kCheckGeometry, geometry);
      for (Field f : kDistFields) enable(f, geometry);
      if (geometry) {
        put_real(kDistFields[0], m.Dist_Min, "(f8.3)");
        put_real(kDistFields[1], m.Dist_Max, "(f8.3)");
        put_real(kDistFields[2], m.Dist_Extra, "(f8.3)");
      }
      break;
    }
    case 'r': {
      bool error = false;
      const bool geometry = get_check(kCheckGeometry);
      m.List_Mode = (get_check(kCheckAtoms) ? 1 : 0) + (geometry ? 2 : 0);
      // The distances are read only when geometry is ticked, and stored only when all three are
      // good. Otherwise the earlier values stay in the data.
      if (geometry) {
        const float a = get_real(kDistFields[0], error), b = get_real(kDistFields[1], error),
                    c = get_real(kDistFields[2], error);
        if (!error) m.Dist_Min = a, m.Dist_Max = b, m.Dist_Extra = c;
      }
      if (error) {
        w::Program_State().Load_Error = true;
        error_box("Some fields are undefined on List Information");
      }
      break;
    }
    default:
      break;
  }
}

// Hands the action to the routine of the page. A number that is not a page, such as 116 for a
// change in the title field, does nothing. An action that a page does not handle falls into its
// own default.
void run_page(int page, char action, int control = 0, int column = 0) {
  switch (page) {
    case kPageFiles: page_files(action); break;
    case kPageCell: page_cell(action); break;
    case kPageSpaceGroup: page_space_group(action, control); break;
    case kPageFourier: page_fourier(action, control); break;
    case kPageAtoms: page_atoms(action, control); break;
    case kPageReflections: page_reflections(action); break;
    case kPagePeaks: page_peaks(action, control, column); break;
    case kPageList: page_list(action, control, column); break;
    default: break;
  }
}

// The widgets of the dialog as the resource has them.
void create_widgets() {
  // The 80 characters match the cut made to the title when OK is pressed.
  fields(kInputDialog, kTitleField.grid, {text_column("Title", 80)});
  ui::WTabsCreate(kInputDialog, kTabs, std::vector<int>(kPages.begin(), kPages.end()),
                  {"Data Files", "Cell Parameters", "Space Group", "Fourier Calculations", "Atoms List", "Reflections",
                   "Search Peaks", "Output Information"});
  fields(kPageFiles, kGridFiles,
         {text_column("Codefile:", 150), check_column("Binary file"), text_column("Work Directory:", 150),
          text_column("Output file:", 150)});
  fields(kPageCell, kGridCell,
         {real_column("a:", "(f8.4)"), real_column("b:", "(f8.4)"), real_column("c:", "(f8.4)"),
          real_column("alpha:", "(f8.3)"), real_column("beta:", "(f8.3)"), real_column("gamma:", "(f8.3)")});
  ui::WListCreate(kPageSpaceGroup, kRadioGroup, ui::WidgetKind::Radio,
                  {"Number on International Tables:", "Hermann-Mauguin Symbol:", "Hall Symbol:"});
  // The space groups are numbered 1 to 230; 0 means none chosen.
  ui::WSpinCreate(kPageSpaceGroup, kSpinNumber, 0, 230, 0);
  ui::WListCreate(kPageSpaceGroup, kListHM, ui::WidgetKind::Combo, {});
  ui::WListCreate(kPageSpaceGroup, kListHall, ui::WidgetKind::Combo, {});
  ui::WListCreate(kPageFourier, kListFourier, ui::WidgetKind::Combo,
                  {"Fobs Synthesis", "Fcal Synthesis", "(Fo-Fc) Difference", "Fobs Patterson", "Fcal Patterson",
                   "A,B User defined"});
  fields(kPageFourier, kGridF000, {real_column("F000:", "(f10.4)"), real_column("Scale:", "(f10.4)")});
  // A blank real field counts as an error when read, and the "init" action does not fill these
  // two. The start values let the page pass untouched; the cell page has none, so the user must
  // enter the cell.
  put_real(kFieldF000, 0.0, "(f10.4)");
  put_real(kFieldScale, 1.0, "(f10.4)");
  ui::WListCreate(kPageFourier, kRadioGrid, ui::WidgetKind::Radio, {"Automatic", "User defined"});
  for (int id : kGridSpins) ui::WSpinCreate(kPageFourier, id, 0, 1000, 0);
  ui::WListCreate(kPageAtoms, kRadioAtoms, ui::WidgetKind::Radio, {"Not using atoms", "Atoms in a file", "Atoms list"});
  ui::WListSelect(kRadioAtoms, 1);
  // The count and the atoms first, the atoms file under them.
  ui::WSpinCreate(kPageAtoms, kSpinAtoms, 0, kMaxGridAtoms, 0);
  ui::WGridCreate(kPageAtoms, kGridAtoms,
                  {text_column("Label", 4), real_column("x/a", "(f8.4)"), real_column("y/b", "(f8.4)"),
                   real_column("z/c", "(f8.4)"), real_column("Occ", "(f8.4)"), real_column("B", "(f8.4)")},
                  3, kMaxGridAtoms);
  fields(kPageAtoms, kGridAtomsFile, {text_column("Atoms file:", 150)});
  fields(kPageReflections, kFieldReflections.grid, {text_column("Reflection file:", 150)});
  // In the order of kColumnSpins: h to phase in columns 1 to 7, with A and B at 0. "write"
  // replaces these with the numbers in the data.
  static constexpr std::array<int, 9> kColumnDefaults{1, 2, 3, 4, 5, 6, 7, 0, 0};
  for (std::size_t i = 0; i < 9; ++i) ui::WSpinCreate(kPageReflections, kColumnSpins[i], 0, 10, kColumnDefaults[i]);
  fields(kPageReflections, kGridLimits,
         {real_column("S min:", "(f8.3)"), real_column("S max:", "(f8.3)"), real_column("Sigma:", "(f8.3)")});
  for (Field f : kLimitFields) put_real(f, 0.0, "(f8.3)");
  fields(kPagePeaks, kGridScan, {check_column("Active search procedure"), text_column("Peaks File:", 150)});
  // The name follows from the check box or the job code, so the user cannot type here.
  ui::WGridStateCell(kFieldPeaksFile.grid, kFieldPeaksFile.column, 1, true);
  ui::WSpinCreate(kPagePeaks, kSpinPeaks, 0, 10000, 0);
  fields(kPageList, kGridList,
         {check_column("List atoms on Unit cell"), check_column("Geometric Calculations"),
          real_column("d min (A) :", "(f8.3)"), real_column("d max (A):", "(f8.3)"),
          real_column("angles d max (A) :", "(f8.3)")});
  // Start values for the same reason as the limits: ticking the geometry box without typing then
  // gives readable numbers.
  for (Field f : kDistFields) put_real(f, 0.0, "(f8.3)");
}

// The widget numbers are fixed, so the dialog calls this before making its widgets as well as
// after closing. Pages own their widgets separately from the dialog, hence the loop.
void remove_dialog_widgets() {
  for (int page : kPages) ui::remove_widgets_of(page);
  ui::remove_widgets_of(kInputDialog);
}

int current_page() {
  const int pos = ui::WGetValue(kTabs).value_or(1);
  // The tab control counts from 1. A position out of range gives the Data Files page, so the table
  // is not indexed outside its eight entries.
  return pos >= 1 && pos <= static_cast<int>(kPages.size()) ? kPages[static_cast<std::size_t>(pos - 1)] : kPageFiles;
}

}  // namespace

std::vector<ui::DialogResource> Dialog_Resources() {
  auto control = [](int number, ui::ControlKind kind, std::string caption) {
    ui::ControlResource c;
    c.number = number;
    c.kind = kind;
    c.caption = std::move(caption);
    return c;
  };
  std::vector<ui::DialogResource> out;
  ui::DialogResource d;
  d.id = kInputDialog;
  d.caption = "Input Data";
  d.controls = {control(1001, ui::ControlKind::Group, "Title"),
                control(kButtonChange, ui::ControlKind::PushButton, "Change..."),
                control(kButtonBrowse, ui::ControlKind::PushButton, "Browse"),
                control(ui::kButtonOk, ui::ControlKind::PushButton, "OK"),
                control(ui::kButtonCancel, ui::ControlKind::PushButton, "Cancel")};
  out.push_back(std::move(d));
  ui::DialogResource r;
  r.id = kRunningDialog;
  r.caption = "";
  // A label without a button: the user has nothing to press in this dialog.
  r.controls = {control(1113, ui::ControlKind::Label, "Fourier Program is running...")};
  out.push_back(std::move(r));
  return out;
}

// The pages write straight into the shared data on OK, so the function takes copies first and puts
// them back unless every page passed. The order is fixed: clear old widgets, make new ones, fill
// all pages, show the dialog, then serve messages.
void Input_Data_Dialog(std::optional<int> page) {
  w::Program_State_Type& p = w::Program_State();
  const bool edit = page.has_value();
  // Cancel gives back the data as they were when the dialog opened.
  const w::Density_Map_Data_Type data_before = w::Density_Map_Data();
  const w::Program_State_Type program_before = p;
  remove_dialog_widgets();
  create_widgets();
  // All eight pages are filled, whichever tab is to be shown, because OK reads all of them.
  for (int pg : kPages) run_page(pg, edit ? 'w' : 'i');
  if (edit) {
    put_text(kTitleField, trim(w::Density_Map_Data().Map_Title));
    // A page of -1 matches no entry, so no tab is selected and the title alone has been filled in
    // addition to the pages.
    for (std::size_t i = 0; i < kPages.size(); ++i)
      if (kPages[i] == *page) ui::WTabsSelect(kTabs, static_cast<int>(i) + 1);
  }
  // Filling the space-group page loaded the table. It is not kept while the dialog waits; the page
  // loads it again when needed.
  tavelox::spgtables::Free_SpaceGroup_Table();
  ui::show_modeless_dialog(kInputDialog);
  // The selections again once the dialog is on screen: a radio group made
  // for the screen starts from its first button.
  for (int id : {kRadioGroup, kRadioGrid, kRadioAtoms}) ui::WListSelect(id, ui::WGetValue(id).value_or(1));
  bool accepted = false;
  for (;;) {
    const ui::Message m = ui::wait_message();
    if (m.type == ui::kMessagePushButton && m.window == kInputDialog) {
      if (m.value == kButtonChange && current_page() == kPageFiles) {
        page_files('b');
      } else if (m.value == kButtonBrowse) {
        if (current_page() == kPageAtoms) page_atoms('b');
        if (current_page() == kPageReflections) page_reflections('b');
      } else if (m.value == ui::kButtonCancel) {
        break;
      } else if (m.value == ui::kButtonOk) {
        // Stored before the pages are checked, so the title is kept even when a page fails; Cancel
        // restores it.
        w::Density_Map_Data().Map_Title = get_text(kTitleField).substr(0, std::min<std::size_t>(80, get_text(kTitleField).size()));
        // The pages report failure only by raising this flag, so one left over from before would
        // make a good page look bad.
        p.Load_Error = false;
        // Stops at the first page that fails, so the user gets one message at a time. Pages read
        // before it have already stored their values; the next OK reads all the pages again from
        // the start.
        for (int pg : kPages) {
          run_page(pg, 'r');
          if (p.Load_Error) break;
        }
        if (!p.Load_Error) {
          accepted = true;
          break;
        }
        // The failure has been shown and the dialog goes on, so the flag must not stay raised.
        p.Load_Error = false;
      }
    } else if (m.type == ui::kMessageFieldChanged) {
      // The page is found from the owner of the changed widget and not from the tab on show. The
      // column tells apart the fields that share one grid.
      if (const ui::Widget* wd = ui::find_widget(m.current)) run_page(wd->owner, 'm', m.current, ui::cell_column(m.cell));
    } else if (m.type == ui::MessageType::CloseRequest) {
      break;  // the dialog's or the main window's close box: Cancel
    }
  }
  ui::close_modeless_dialog(kInputDialog);
  remove_dialog_widgets();
  tavelox::spgtables::Free_SpaceGroup_Table();
  if (!accepted) {
    // Messages recorded while the dialog was open are taken out first, because restoring the
    // program state would replace them with the older list. They are put back after it.
    std::vector<std::string> messages = std::move(p.Shown_Messages);
    w::Density_Map_Data() = data_before;
    p = program_before;
    p.Shown_Messages = std::move(messages);
    // Must follow the restore, which would otherwise overwrite the flag with its earlier value.
    p.Input_Cancelled = true;
    return;
  }
  p.Input_Cancelled = false;
  // Set for an edit that ended with OK, whether or not a value differs. After new use the flag is
  // left as it was.
  if (edit) p.Input_Modified = true;
}

}  // namespace densmap::program
