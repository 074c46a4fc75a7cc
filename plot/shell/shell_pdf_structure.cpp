// The structure file of the pair-distribution program (see
// shell_pdf_structure.h).
#include "plot/shell/shell_pdf_structure.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "foundations/core_ascii.h"
#include "foundations/messages.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_widgets.h"
#include "plot/shell/shell_files_internal.h"
#include "plot/shell/shell_run_common.h"
#include "spacegroups/symmetry_build.h"
#include "structure_io/structure_io.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace tx = tavelox::textio;
namespace sio = tavelox::structure_io;
namespace sym = tavelox::symmetry;
using files_detail::trim;
using files_detail::trim_right;
using tavelox::messages::Error_Stop_Message;
using tavelox::upper_ascii;

namespace {

// Keeps the structure and settings behind the dialog that prepares a file for the
// pair-distribution program, and writes that file. Everything works on the one state object g_pdf,
// which lives as long as the program runs. Imports fill its records and show them as panel text.
// On saving, the path goes the other way: the panel texts are parsed back into the records, and
// the file text is built from the records and settings. Parsing must therefore come before
// building the text, because the file never takes the panels' own wording.
PDF_Structure_State g_pdf;

constexpr int kCellField = 1709, kGroupField = 1373, kAtomsField = 1687;
// Rmin, Rmax, step, Qmax, Qdamp, Qbroad and the two sharpening
// coefficients (fields 1689..1705) are the rows of one grid.
constexpr int kSettingsGrid = 1689, kSettingRows = 8;
// Entry r - 1 names row r of the settings grid. Prepare_PDF_Structure_File holds two more arrays
// in this same order, the values shown and the pointers written back, so a row moved here must be
// moved in both.
constexpr const char* kSettingLabels[kSettingRows] = {"Rmin",   "Rmax",   "step",
                                                      "Qmax",   "Qdamp",  "Qbroad",
                                                      "Linear sharpening", "Quadratic sharpening"};
constexpr int kOutputField = 1707, kRadiation = 1700;
constexpr int kImportCif = 1452, kImportTvl = 1681, kImportVmf = 1685, kImportShelx = 1686;
constexpr int kSaveTvl = 1706, kRunPairolin = 1708;

// Six free-format numbers (blanks or commas between them); nothing when the
// text holds fewer or something else first.
std::optional<std::array<float, 6>> six_numbers(std::string_view text) {
  // Works on a copy because strtof needs a terminated string and a string_view does not promise
  // one. Commas become blanks, so "5.4,5.4,5.4 90 90 90" reads as six numbers.
  std::string t(text);
  std::replace(t.begin(), t.end(), ',', ' ');
  std::array<float, 6> v{};
  const char* p = t.c_str();
  for (float& x : v) {
    char* end = nullptr;
    x = std::strtof(p, &end);
    // When end has not moved, no number could be read: the text has run out or holds something
    // else. The finite test also refuses "inf", "nan" and numbers too large for a float. Text
    // after the sixth number is not looked at.
    if (end == p || !std::isfinite(x)) return std::nullopt;
    p = end;
  }
  return v;
}

// Formats the records once and puts the result both in the saved texts and in the dialog fields.
// The saved copies matter later: non-blank ones tell the next opening of the dialog that a
// structure is present.
void put_panels() {
  std::string cell, group, atoms;
  Show_Structure_Panels(cell, group, atoms);
  g_pdf.Cell_Text = cell;
  g_pdf.Spg_Text = group;
  g_pdf.Atoms_Text = atoms;
  ui::WDialogPutString(kCellField, cell);
  ui::WDialogPutString(kGroupField, group);
  ui::WTextPut(kAtomsField, atoms);
}

void import(int button) {
  struct Row {
    int button;
    const char* filter;
    const char* title;
    const char* mode;
    const char* none;
  };
  // One row for each import button: the selector's filter and title, the mode word handed to the
  // structure reader, and the message used when the reader gives no reason of its own. A new
  // format needs a row here, its button in the dialog resource and its number in the test of the
  // dialog loop.
  static constexpr Row rows[] = {
      {kImportCif, "Select a CIF file (*.cif)|*.cif|", "Import a CIF to a TVL file", "CIF",
       "The number of atoms is zero!, Check the CIF file "},
      {kImportTvl, "Select a TVL file (*.tvl)|*.tvl|", "Import a TVL file", "TVL",
       "The number of atoms is zero!, Check the TVL file "},
      {kImportVmf, "Select a VMF file (*.vmf)|*.vmf|", "Import a VMF file", "VMF",
       "The number of atoms is zero!, Check the VMF file "},
      {kImportShelx, "Select a SHELX file (*.res,*.inp)|*.res;*.inp|", "Import a SHELX file", "SHX",
       "The number of atoms is zero!, Check the SHELX file "},
  };
  for (const Row& r : rows) {
    if (r.button != button) continue;
    ui::FileSelector sel;
    sel.filter = r.filter;
    sel.title = r.title;
    sel.initial_name = g_pdf.Imported_File;
    sel.flags = ui::kSelectorChangeDirectory;
    const std::string chosen = trim_right(files_detail::cut_trailing_nuls(ui::WSelectFile(sel).value_or(std::string())));
    if (trim(chosen).empty()) return;
    // Remembered before the file is read, so the selector proposes this name next time even if the
    // reading fails.
    g_pdf.Imported_File = chosen;
    // Read aside: a file that fails leaves the structure shown (and shown
    // again at the next use of the dialog) as it was.
    tavelox::cell::Cell_Type cell;
    sym::SpaceGroup_Type spg;
    tavelox::atoms::Atom_List_Type atoms;
    sio::Read_Structure_File(chosen, cell, spg, atoms, r.mode, 1);
    // A file without atoms counts as a failure even when the reader raised no error. The reader's
    // own text is preferred; the row's message fills in when that text is blank.
    if (sio::FileFormats_Error || atoms.Num_Atoms < 1) {
      const std::string why = trim(sio::FileFormats_Error_Text.view());
      Error_Stop_Message(why.empty() ? std::string(r.none) : why);
      return;
    }
    // Reached after a successful read, so the three records are replaced together and the panels
    // are then refreshed from them.
    g_pdf.Cell = std::move(cell);
    g_pdf.Spg = std::move(spg);
    g_pdf.Atoms = std::move(atoms);
    put_panels();
  }
}

// A free unit for the writer's capture.
int free_unit() {
  // Looks through units 90 to 199 and takes the first one not open, leaving units in use elsewhere
  // untouched. With all of them open the answer is -1, which the caller tests before opening.
  for (int u = 90; u < 200; ++u)
    if (!tx::unit_is_open(u)) return u;
  return -1;
}

}  // namespace

PDF_Structure_State& PDF_Structure() { return g_pdf; }
// Assigning a fresh object restores the default settings and empties the texts and records in one
// step. References obtained from PDF_Structure stay valid, since the object itself remains.
void Reset_PDF_Structure() { g_pdf = PDF_Structure_State{}; }

std::vector<std::string> Split_Text_Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The bound includes text.size(), so a text ending in a line feed makes one more pass with an
  // empty line, which the blank test drops. "a\r\n\nb" gives the two lines "a" and "b".
  while (start <= text.size()) {
    std::size_t lf = text.find('\n', start);
    const bool last = lf == std::string_view::npos;
    if (last) lf = text.size();
    std::string line(text.substr(start, lf - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The cut comes before the blank test, so a line whose first 132 characters are blank is
    // dropped even if text follows them.
    line = line.substr(0, 132);
    if (!trim(line).empty()) lines.push_back(std::move(line));
    if (last) break;
    start = lf + 1;
  }
  return lines;
}

void Show_Structure_Panels(std::string& cell, std::string& group, std::string& atoms) {
  cell.clear();
  // Lengths take 12 columns with five decimals, angles 10 with four. Parse_Structure_Panels reads
  // the numbers back in free format, so the user may type over them without keeping the columns.
  for (std::size_t k = 0; k < 3; ++k) cell += tx::fmt_f(g_pdf.Cell.Cell_Lengths[k], 12, 5);
  for (std::size_t k = 0; k < 3; ++k) cell += tx::fmt_f(g_pdf.Cell.Cell_Angles[k], 10, 4);
  group = std::string(g_pdf.Spg.HM_Symbol.view());
  atoms.clear();
  // The stated number of atoms is limited by the size of the vector, so the loop cannot index past
  // its end.
  const int n = std::min<int>(g_pdf.Atoms.Num_Atoms, static_cast<int>(g_pdf.Atoms.Atom.size()));
  for (int k = 0; k < n; ++k) {
    const tavelox::atoms::Atom_Type& a = g_pdf.Atoms.Atom[static_cast<std::size_t>(k)];
    std::string line = "Atom " + trim(a.Lab.view()) + "  " + tx::fmt_a(a.Chem_Symb.view(), 2) + "  ";
    for (float v : {a.X[0], a.X[1], a.X[2], a.Biso, a.Occ}) line += tx::fmt_f(v, 9, 5);
    atoms += trim_right(line) + "\r\n";
    // An anisotropic atom gets a second line, led by the kind of its U values in four columns. The
    // values stay next to the atom line they belong to.
    if (trim(a.ThType.view()) == "aniso") {
      std::string u = tx::fmt_a(a.Utype.view(), 4) + "    ";
      for (float v : a.U) u += tx::fmt_f(v, 12, 6);
      atoms += trim_right(u) + "\r\n";
    }
  }
}

bool Parse_Structure_Panels(std::string_view cell, std::string_view group, std::string_view atoms,
                            std::string& message) {
  message.clear();
  // The panels are taken in the order cell, group, atoms, and the first one that fails ends the
  // work with its own message. The results go straight into the records of g_pdf, which
  // PDF_Structure_File_Text later writes.
  const std::optional<std::array<float, 6>> c = six_numbers(cell);
  const bool lengths_ok = c && (*c)[0] > 0.0f && (*c)[1] > 0.0f && (*c)[2] > 0.0f;
  // The limits are exclusive: an angle of 0 or 180 is refused just as a length of 0 is. The test
  // on c comes first because the optional may be empty.
  const bool angles_ok = c && std::all_of(c->begin() + 3, c->end(), [](float x) { return x > 0.0f && x < 180.0f; });
  if (!lengths_ok || !angles_ok) {
    message = "Error reading the cell panel! Six numbers are needed: a, b, c, alpha, beta, gamma";
    return false;
  }
  // The error flag is shared with other users of the cell code. Clearing it first makes the test
  // below speak of this call alone; the symmetry and file-format flags are treated likewise.
  tavelox::cell::Clear_Error_Cell();
  tavelox::cell::Set_Unit_Cell({(*c)[0], (*c)[1], (*c)[2]}, {(*c)[3], (*c)[4], (*c)[5]}, g_pdf.Cell);
  if (tavelox::cell::Cell_Error) {
    message = "Error reading the cell panel! " + trim(tavelox::cell::Cell_Error_Text.view());
    return false;
  }
  sym::Clear_Error_Symmetry();
  if (trim(group).empty()) {
    message = "Error reading the space group panel! The space group is empty";
    return false;
  }
  sym::Set_SpaceGroup(trim(group), g_pdf.Spg);
  if (sym::Symmetry_Error || g_pdf.Spg.Multiplicity < 1) {
    message = "Error reading the space group panel! " + trim(sym::Symmetry_Error_Text.view());
    return false;
  }
  // Left-adjusted, so that the reader takes every line the count takes.
  std::vector<std::string> lines = Split_Text_Lines(atoms);
  for (std::string& l : lines) l = files_detail::left_adjusted(l);
  // Counts the lines that begin with "atom" in upper or lower case, since the list must have its
  // size before the reader fills it. Lines with U values do not add to the count.
  int count = 0;
  for (const std::string& l : lines)
    if (upper_ascii(trim(l)).rfind("ATOM", 0) == 0) ++count;
  sio::Clear_Error_FileFormats();
  tavelox::atoms::Allocate_Atom_List(count, g_pdf.Atoms);
  if (!lines.empty()) sio::Parse_Tvl_Atoms(lines, 1, static_cast<int>(lines.size()), g_pdf.Atoms);
  if (sio::FileFormats_Error) {
    message = "Error reading the atoms panel! " + trim(sio::FileFormats_Error_Text.view());
    return false;
  }
  return true;
}

std::string PDF_Structure_File_Text(bool imported) {
  const PDF_Structure_State& s = g_pdf;
  // Nine columns with four decimals, the same format that Prepare_PDF_Structure_File tests the
  // settings against. Changing one without the other would let rows of stars into the file.
  const auto f9 = [](float v) { return tx::fmt_f(v, 9, 4); };
  std::string out = "PATTERN_1   1.00\n";
  out += imported ? "Title   TVL-file imported from file:" + s.Imported_File + "\n"
                  : std::string("Title   TVL-file created by Vellumar-2006:\n");
  out += "!           Rmin    Rstep     Rmax \n";
  // The step stands between the two limits here, while the grid has it after them. With 0.5, 0.01
  // and 20 the line is "PDF_RANGE    0.5000   0.0100  20.0000".
  out += "PDF_RANGE " + f9(s.Rmin) + f9(s.Step) + f9(s.Rmax) + "\n";
  out += "QMAX  " + f9(s.Qmax) + "\n";
  out += "DAMP  " + f9(s.Qdamp) + "\n";
  out += "BROAD " + f9(s.Qbroad) + "\n";
  out += std::string("JOBTYPE ") + (s.Radiation == 2 ? "X-rays" : "Neutrons") + "\n";
  out += "PHASE_01   1.00\n";
  const int unit = free_unit();
  // Write_TVL writes to a unit number, not to a string, so its output is captured on a free unit.
  // The captured text is fetched before the unit is closed.
  if (unit > 0 && tx::open_unit_capture(unit) == 0) {
    sio::Write_TVL(unit, s.Cell, s.Spg, s.Atoms);
    out += tx::captured_text(unit);
    tx::close_unit(unit);
  }
  out += "DELTAS" + f9(s.Linear) + f9(s.Quadratic) + "\n";
  return out;
}

void Prepare_PDF_Structure_File(std::string& output_name, bool& run) {
  // Both outputs are cleared before anything can return, so a dialog that does not load or is
  // cancelled leaves an empty name and no run.
  output_name.clear();
  run = false;
  bool imported = false;
  if (!ui::WDialogLoad(kDialogPdfStructure)) return;
  ui::WTextCreate(kDialogPdfStructure, kAtomsField);
  ui::WListCreate(kDialogPdfStructure, kRadiation, ui::WidgetKind::Radio, {"Neutrons", "X-rays"});
  PDF_Structure_State& s = g_pdf;
  // The saved state counts as used when all three panel texts are non-blank. Otherwise the dialog
  // opens with the default values written out below and empty panels.
  const bool used = !trim(s.Cell_Text).empty() && !trim(s.Spg_Text).empty() && !trim(s.Atoms_Text).empty();
  if (used) put_panels();
  // The eight settings in one grid, four decimals.
  const float values[kSettingRows] = {used ? s.Rmin : 0.5f,    used ? s.Rmax : 20.0f,  used ? s.Step : 0.01f,
                                      used ? s.Qmax : 30.0f,   used ? s.Qdamp : 0.012f, used ? s.Qbroad : 0.02f,
                                      used ? s.Linear : 0.1f, used ? s.Quadratic : 0.2f};
  std::vector<ui::GridColumn> columns(1);
  columns[0] = {ui::CellKind::Real, "Value", "(f12.4)", {}, INT_MIN, INT_MAX, 0};
  ui::WGridCreate(kDialogPdfStructure, kSettingsGrid, columns, kSettingRows, kSettingRows);
  for (int r = 1; r <= kSettingRows; ++r) {
    ui::WGridLabelRow(kSettingsGrid, r, kSettingLabels[r - 1]);
    ui::WGridPutCellReal(kSettingsGrid, 1, r, values[r - 1], "(f12.4)");
  }
  ui::WDialogPutString(kOutputField, used ? s.Output_Name : std::string("PDF_TVL_File.tvl"));
  ui::WListSelect(kRadiation, used ? s.Radiation : 1);
  const auto close = [] {
    ui::remove_widgets_of(kDialogPdfStructure);
    ui::WDialogUnload();
  };
  // The dialog stays loaded while the loop runs: each refused entry reports its reason and
  // continues, so the user's typing is still there to correct. The exits are a button other than
  // import, save or run, and a successful write.
  for (;;) {
    const int button = ui::WDialogShow();
    if (button == kImportCif || button == kImportTvl || button == kImportVmf || button == kImportShelx) {
      import(button);
      imported = true;
      continue;
    }
    if (button != kSaveTvl && button != kRunPairolin) {
      close();
      return;
    }
    float* settings[kSettingRows] = {&s.Rmin, &s.Rmax, &s.Step, &s.Qmax, &s.Qdamp, &s.Qbroad, &s.Linear, &s.Quadratic};
    // Each setting is written in nine columns with four decimals: one that
    // does not fit would be a row of stars the program cannot read, so it
    // is refused and the settings stay as they were.
    float typed[kSettingRows];
    int unfit = 0;
    for (int r = 1; r <= kSettingRows; ++r) {
      const std::optional<double> v = ui::WGridGetCellReal(kSettingsGrid, 1, r);
      // An empty grid cell keeps the setting it had before.
      typed[r - 1] = v && *v != ui::kUndefinedReal ? static_cast<float>(*v) : *settings[r - 1];
      // The trial formatting shows the overflow: 1000 fits as "1000.0000", 10000 would need ten
      // columns. The first such row is remembered for the message.
      if (unfit == 0 && (!std::isfinite(typed[r - 1]) || tx::fmt_f(typed[r - 1], 9, 4).find('*') != std::string::npos))
        unfit = r;
    }
    if (unfit != 0) {
      Error_Stop_Message(std::string("Error in the settings! The value of ") + kSettingLabels[unfit - 1] +
                         " does not fit in nine columns with four decimals");
      continue;
    }
    // Copied after all eight have passed, so one bad value changes none of them.
    for (int r = 1; r <= kSettingRows; ++r) *settings[r - 1] = typed[r - 1];
    s.Output_Name = trim(ui::WDialogGetString(kOutputField).value_or(std::string()));
    s.Radiation = ui::WGetValue(kRadiation).value_or(1) == 2 ? 2 : 1;
    const std::string cell = ui::WDialogGetString(kCellField).value_or(std::string());
    const std::string group = ui::WDialogGetString(kGroupField).value_or(std::string());
    const std::string atoms = ui::WTextGet(kAtomsField).value_or(std::string());
    std::string message;
    // Besides checking, this call rebuilds the records from what the user typed; the text written
    // below comes from them.
    if (!Parse_Structure_Panels(cell, group, atoms, message)) {
      Error_Stop_Message(message);
      continue;
    }
    if (s.Output_Name.empty()) {
      Error_Stop_Message("The name of the output TVL file is empty!");
      continue;
    }
    // Kept before the overwrite question, so panels that could be read are remembered even when
    // the user declines it and then cancels.
    s.Cell_Text = cell;
    s.Spg_Text = group;
    s.Atoms_Text = atoms;
    if (!files_detail::may_overwrite(s.Output_Name, "Save TVL")) continue;
    if (!platform::os::write_file_whole(s.Output_Name, PDF_Structure_File_Text(imported))) {
      Error_Stop_Message("Unable to write the TVL file " + s.Output_Name);
      continue;
    }
    // The name and the run request are set after the file has been written, so a caller that sees
    // a name can rely on its file.
    output_name = s.Output_Name;
    run = button == kRunPairolin;
    close();
    return;
  }
}

std::vector<ui::DialogResource> PDF_Structure_Dialog_Resources() {
  using run_common::push_button, run_common::text_field;
  // The atoms panel, the settings grid and the radiation choice do not appear among the controls:
  // Prepare_PDF_Structure_File creates them each time the dialog is loaded.
  ui::DialogResource d;
  d.id = kDialogPdfStructure;
  d.caption = "Preparation of a TVL file appropriate for Pairolin";
  d.controls = {push_button(kImportCif, "Import Cif"),
                push_button(kImportTvl, "Import TVL"),
                push_button(kImportVmf, "Import VMF"),
                push_button(kImportShelx, "Import SHELX"),
                text_field(kCellField, "Cell parameters (a b c alpha beta gamma)"),
                text_field(kGroupField, "Space Group:"),
                text_field(kOutputField, "Name of the output TVL file"),
                push_button(kSaveTvl, "Save TVL"),
                push_button(kRunPairolin, "Run Pairolin"),
                push_button(ui::kButtonCancel, "Cancel")};
  return {d};
}

}  // namespace plot::shell
