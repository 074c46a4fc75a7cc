// The window of `supercell`: resources, the form of dialog 102 over the
// kit's widgets, the message loop and the commands. The calculation, the job
// file and the validation are the headless core's (powder_core.h,
// powder_dialog.h, powder_output.h); this file moves values between the
// core's job and the kit, and shows the core's messages in the library's
// boxes.
#include "powder_pattern/powder_window.h"


#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <tuple>
#include <vector>

#include "foundations/core_version.h"
#include "foundations/messages.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "powder_pattern/powder_dialog.h"
#include "powder_pattern/powder_output.h"

namespace tavelox::powder_pattern::window {

namespace ui = platform::ui;
namespace os = platform::os;

namespace {

constexpr int kGreyDisabled = 0xC8C8C8;  // a disabled cell
constexpr int kGreyNoAtom = 0xE8E8E8;    // a row of the atom grid that holds no atom
constexpr int kCloseFileField = 1301;    // the job file named in the Close question
constexpr const char* kJobFilter = "Powder Pattern Calculation File|*.tvl;*.cif|";
constexpr const char* kJobTitle = "Powder Pattern Calculation";

// The menu commands Set_Controls_State switches, in the order it lists them.
constexpr std::array<int, 5> kLockedCommands{kCommandClose, kCommandSave, kCommandSaveAs, kCommandPrint,
                                             kCommandCalculate};
// The crystal part that takes the state, and the instrument and output part.
constexpr std::array<int, 5> kCrystalSwitched{kFieldTitle, kFieldSymbol, kFieldCell, kFieldSupercell,
                                              kFieldNumAtoms};
// The Browse button is listed although no grid cell belongs to it: set_enabled then just records
// its flag, and Serve_Messages asks for that flag before it acts on a press.
constexpr std::array<int, 13> kInstrumentPart{kFieldLambda,     kFieldXrays,    kFieldNeutrons,   kFieldUVWX,
                                              kFieldRange,      kFieldBackground, kFieldLorentzian, kFieldGaussian,
                                              kFieldWorkDir,    kButtonBrowse,  kFieldDataFile,   kFieldSaveAtoms,
                                              kFieldReflist};

// Strips blanks at both ends and keeps those inside; tabs stay. For "  ab c " b is 2 and e is 5,
// so four characters, "ab c", come back. A text of blanks alone gives an empty string, which
// callers test as "no name".
std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// The state is built on first use and lives until the program ends. State() hands out this one
// object by reference, so a reference taken in one function sees the changes made by the functions
// it calls.
Window_State& state_storage() {
  static Window_State s;
  return s;
}

// The program's own record of which commands are switched on or off. A command that was never
// switched has no entry here, and command_enabled counts it as enabled.
std::map<int, bool>& menu_enabled() {
  static std::map<int, bool> m;
  return m;
}

ui::GridColumn text_column(std::string caption, int length) {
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

// For the supercell sizes the bounds are 1 and kMaxSupercellCells, the same range that
// Fill_Main_Dialog tests before it puts a size from a job file into such a cell.
ui::GridColumn integer_column(std::string caption, int minimum, int maximum) {
  ui::GridColumn c;
  c.kind = ui::CellKind::Integer;
  c.caption = std::move(caption);
  c.minimum = minimum;
  c.maximum = maximum;
  return c;
}

ui::GridColumn check_column(std::string caption) {
  ui::GridColumn c;
  c.kind = ui::CellKind::CheckBox;
  c.caption = std::move(caption);
  return c;
}

// A number cell as the user typed it or the program wrote it: the core's
// reader takes the text and gives the group's message for one it cannot read.
std::string cell_text(int grid, int column, int row) {
  const ui::Widget* w = ui::find_widget(grid);
  // Rows and columns count from 1 while the vectors count from 0, hence the subtraction below. An
  // unknown grid or a place outside it gives an empty text, so column 0, which column_of returns
  // for a field without a place, is harmless here.
  if (w == nullptr || row < 1 || row > w->rows() || column < 1 || column > static_cast<int>(w->columns.size()))
    return {};
  return w->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)].text;
}
// Both functions return the raw text; the two names mark at the call which kind of number the
// core's reader is to make of it. Converting here would lose the text the core needs for its
// message.
std::string real_text(int grid, int column, int row) { return cell_text(grid, column, row); }
std::string integer_text(int grid, int column, int row) { return cell_text(grid, column, row); }

std::string string_cell(int grid, int column, int row) {
  return ui::WGridGetCellString(grid, column, row).value_or(std::string());
}

// The row is fixed at 1 because the check boxes stand in one-row grids. A cell that yields no
// value counts as unchecked.
bool check_cell(int grid, int column) { return ui::WGridGetCellCheckBox(grid, column, 1).value_or(false); }

// The first grid column of a field that lives in cells.
int column_of(int field) {
  const FieldPlace* p = Field_Place(field);
  return p == nullptr ? 0 : p->first_column;
}

void put_real(int grid, int column, int row, double value, std::string_view format = {}) {
  ui::WGridPutCellReal(grid, column, row, value, format);
}

// A cell's state: 1 enabled, 0 disabled, 2 a row that holds no atom.
void cell_state(int grid, int column, int row, int state) {
  // The last argument is true for states 0 and 2 alike, so both are locked in the same way; they
  // differ just in the grey they are given on the next line.
  ui::WGridStateCell(grid, column, row, state != 1);
  ui::WGridColourCell(grid, column, row, ui::kDefaultColour,
                      state == 1 ? ui::kDefaultColour : (state == 0 ? kGreyDisabled : kGreyNoAtom));
}

// Records the state first and then passes it to the kit. The order matters for a field without a
// widget, where the function returns early and the record is all that Field_Enabled has to go by.
void set_enabled(int field, bool on) {
  State().Enabled[field] = on;
  const FieldPlace* p = Field_Place(field);
  if (p == nullptr || p->widget == 0) return;  // the Browse button: the dialog's own control
  // A first_column of 0 marks a field that is a whole widget. Other fields are a run of cells in
  // row 1 of a grid they may share with other fields, so the grid as a whole must not be switched
  // for them.
  if (p->first_column == 0) {
    ui::WFieldEnable(p->widget, on);
    return;
  }
  // The run is half open: first_column 3 with 3 columns switches cells 3, 4 and 5.
  for (int c = p->first_column; c < p->first_column + p->columns; ++c) cell_state(p->widget, c, 1, on ? 1 : 0);
}

// Keeps a copy beside the kit's menu state, since Handle_Menu_Command must also refuse a command
// that arrives from the tool bar.
void set_menu_enabled(int command, bool on) {
  menu_enabled()[command] = on;
  ui::WMenuSetState(command, ui::MenuState::Enabled, on);
}

bool command_enabled(int command) {
  const auto it = menu_enabled().find(command);
  // New, Template, Open, View Results and Exit are not in kLockedCommands, so they have no entry
  // and pass here even while the form is locked.
  return it == menu_enabled().end() || it->second;
}

// Shows the message and marks the running command as failed. A Status of 1 does not end the
// program: Serve_Messages sets it back to 0 after the menu command and goes on waiting.
void error_box(const std::string& message) {
  messages::Error_Stop_Message(message);
  State().Job.Status = 1;
}

// ---- the tool bar's pictures ----

// 5 x 7 glyphs on the buttons, one row a byte (bit 4 left): letters, a peak
// for the calculation. Colours as the canvas counts them, R + 256 G + 65536 B.
struct Glyph {
  // The key by which write_icon finds the picture; it must equal the letter in the table of
  // create_tool_bar. A letter without a glyph gives a framed square with nothing in it.
  char letter;
  std::array<std::uint8_t, 7> rows;
};
constexpr std::array<Glyph, 8> kGlyphs{{
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'~', {0x00, 0x04, 0x04, 0x0A, 0x0A, 0x11, 0x11}},
    {'?', {0x0E, 0x11, 0x01, 0x06, 0x04, 0x00, 0x04}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
}};

// Draws one 24 x 24 button picture with a black frame and returns the path of its PNG file, or an
// empty string when there is no file.
std::string write_icon(const std::string& dir, char letter, platform::gfx::Colour fill) {
  platform::gfx::Raster r(24, 24, fill);
  for (int i = 0; i < 24; ++i) {
    r.set(i, 0, platform::gfx::kBlack);
    r.set(i, 23, platform::gfx::kBlack);
    r.set(0, i, platform::gfx::kBlack);
    r.set(23, i, platform::gfx::kBlack);
  }
  for (const Glyph& g : kGlyphs) {
    if (g.letter != letter) continue;
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 5; ++x) {
        // For x from 0 to 4 the mask runs from bit 4 down to bit 0. The row 0x19, binary 11001,
        // therefore sets columns 0, 1 and 4.
        if ((g.rows[static_cast<std::size_t>(y)] & (0x10 >> x)) == 0) continue;
        // Each glyph dot becomes a 2 x 2 block, so the glyph takes 10 x 14 pixels. Starting at (7,
        // 5) it covers x 7 to 16 and y 5 to 18, which centres it in the 24 x 24 picture.
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) r.set(7 + 2 * x + dx, 5 + 2 * y + dy, platform::gfx::kBlack);
      }
    }
  }
  // No folder (the temporary folder closed to writing) or no picture: the
  // button goes without one.
  if (dir.empty()) return {};
  // The file is named by the character's code and not by the character, because '?' is not allowed
  // in a file name on every platform: '?' gives tool_63.png.
  const std::string path = dir + "/tool_" + std::to_string(static_cast<int>(static_cast<unsigned char>(letter))) + ".png";
  return platform::gfx::write_png(r, path) ? path : std::string();
}

// Writes the pictures to a temporary folder, builds the bar from them and removes the folder
// again. The main window must be open before this is called.
void create_tool_bar() {
  Window_State& s = State();
  s.Icon_Dir = os::make_run_temporary_folder("supercell_icons");
  struct Tool {
    int command;
    char letter;
    platform::gfx::Colour colour;
    const char* tip;
  };
  // New, Open, Close, Save, Print | Pattern Calculation | Manual | Exit.
  const Tool tools[] = {
      {kCommandNew, 'N', 0xFFFFFF, "New File"},         {kCommandOpen, 'O', 0xFFE9A0, "Open file"},
      {kCommandClose, 'C', 0xD0E0FF, "Close file"},     {kCommandSave, 'S', 0xC8F0C8, "Save file"},
      {kCommandPrint, 'P', 0xE0E0E0, "Print file"},     {kCommandCalculate, '~', 0xFFC8C8, "Pattern calculation"},
      {kCommandManual, '?', 0xE8D8FF, "Help"},          {kCommandExit, 'X', 0xF0F0F0, "Exit of the program"},
  };
  std::vector<ui::ToolButton> buttons;
  for (const Tool& t : tools) {
    std::string picture = write_icon(s.Icon_Dir, t.letter, t.colour);
    // A tool whose picture could not be written is left out of the bar. Its command can still be
    // reached, since each of the eight commands also stands in the menu.
    if (!picture.empty()) buttons.push_back({t.command, std::move(picture), t.tip});
  }
  ui::WToolBarCreate(kToolBar, 24, std::move(buttons));
  // The kit has read the pictures into the bar, so their folder goes now
  // rather than at the program's end (which a run ended otherwise never reaches).
  std::error_code ec;
  // The form with an error code reports a failure through ec instead of throwing, so a folder that
  // cannot be removed does not stop the start of the program.
  std::filesystem::remove_all(s.Icon_Dir, ec);
}

// The widgets of dialog 102 on four pages.
void create_form() {
  // The captions pair with kPages by position, as do the page names below, so a page added or
  // moved must change in all three places.
  ui::WTabsCreate(kMainDialog, kTabs, std::vector<int>(kPages.begin(), kPages.end()),
                  {"Title", "Cell", "SuperCell", "Atoms", "Radiation", "Range", "Size", "Output"});
  const int kPageTitle = kPages[0], kPageCell = kPages[1], kPageSupercell = kPages[2], kPageAtoms = kPages[3],
            kPageRadiation = kPages[4], kPageRange = kPages[5], kPageSize = kPages[6], kPageOutput = kPages[7];
  ui::WGridCreate(kPageTitle, 1002, {text_column("Title", 140), text_column("Group", 40)}, 1, 1);
  ui::WGridCreate(kPageCell, kFieldCell,
                  {real_column("a", "(f14.5)"), real_column("b", "(f14.5)"), real_column("c", "(f14.5)"),
                   real_column("Alpha", "(f8.3)"), real_column("Beta", "(f8.3)"), real_column("Gamma", "(f8.3)")},
                  1, 1);
  // The column order is relied on by number elsewhere: 1 is the check box, 2 the box side, 3 to 5
  // are N1 to N3. Fill_Main_Dialog, Read_Main_Dialog and New_Job all use these numbers.
  ui::WGridCreate(
      kPageSupercell, kFieldSupercellCells,
      {check_column("SuperCell"), real_column("Box side", "(f10.2)"), integer_column("N1", 1, kMaxSupercellCells),
       integer_column("N2", 1, kMaxSupercellCells), integer_column("N3", 1, kMaxSupercellCells)},
      1, 1);
  // The limit of 100 atoms goes with the 100 of the atom grid below and with the clamp in
  // Fill_Main_Dialog; change them together.
  ui::WSpinCreate(kPageAtoms, kFieldNumAtoms, 0, 100, 0);
  ui::WGridCreate(kPageAtoms, kFieldAtoms,
                  {text_column("Label", 20), text_column("Chem", 4), real_column("x/a", "(f10.4)"),
                   real_column("y/b", "(f10.4)"), real_column("z/c", "(f10.4)"), real_column("Biso", "(f12.4)"),
                   real_column("Occ", "(f10.4)")},
                  5, 100);
  // The entries count from 1. Fill_Main_Dialog selects 1 when PPC.Job is 0 and 2 otherwise, and
  // Read_Main_Dialog hands the same 1 or 2 to the core.
  ui::WListCreate(kPageRadiation, kFieldXrays, ui::WidgetKind::Radio, {"X-Rays", "Neutrons"});
  ui::WListSelect(kFieldXrays, 1);
  // Lambda shares this grid with the profile values and takes column 1, so U, V, W and X are
  // columns 2 to 5. Both directions of the form count on that offset.
  ui::WGridCreate(kPageRadiation, kFieldUVWX,
                  {real_column("Lambda", "(f12.5)"), real_column("U", "(f10.5)"), real_column("V", "(f10.5)"),
                   real_column("W", "(f10.5)"), real_column("X", "(f10.5)")},
                  1, 1);
  ui::WGridCreate(kPageRange, kFieldRange,
                  {real_column("T_min", "(f12.2)"), real_column("Step", "(f12.4)"), real_column("T_max", "(f12.2)"),
                   real_column("Backgd", "(f12.3)")},
                  1, 1);
  ui::WGridCreate(kPageSize, kFieldLorentzian, {real_column("Lorentzian", "(f12.3)"), real_column("Gaussian", "(f12.3)")},
                  1, 1);
  ui::WGridCreate(kPageOutput, kFieldDataFile,
                  {check_column("Atom list"), check_column("Refl list"), text_column("Work dir", 255),
                   text_column("Data file", 80)},
                  1, 1);
}

// Rows 1 to n of the atom grid enabled, the rows from n + 1 to last in state 2.
void atom_rows(int n, int last) {
  // The labels are written again for all rows on each call because the callers have just changed
  // the number of rows.
  for (int r = 1; r <= ui::WGridRowCount(kFieldAtoms); ++r) ui::WGridLabelRow(kFieldAtoms, r, std::to_string(r));
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= 7; ++c) cell_state(kFieldAtoms, c, r, 1);
  // With n = 3 and last = 5, rows 4 and 5 get the grey of a row without an atom. When last equals
  // n the loop does nothing.
  for (int r = n + 1; r <= last; ++r)
    for (int c = 1; c <= 7; ++c) cell_state(kFieldAtoms, c, r, 2);
}

// Writes the job file (the save dialog when the code is blank). False when
// nothing was written.
bool write_job_file() {
  // Works from the job and not from the form, so each caller runs Read_Main_Dialog first;
  // otherwise the file would miss the latest entries.
  Powder_Job& job = State().Job;
  const std::string code = trim(job.Code.view());
  // A chosen file is written where it was chosen: when its folder could not
  // be made current, its bare name would land in another folder.
  std::string target;
  if (!code.empty()) {
    // A job with a name is written without a question into the current directory: the code
    // "srtio3" gives srtio3.tvl.
    job.File_Name = code + ".tvl";
    target = code + ".tvl";
  } else {
    ui::FileSelector sel;
    sel.mode = ui::SelectorMode::Save;
    sel.filter = kJobFilter;
    sel.title = kJobTitle;
    sel.flags = ui::kSelectorChangeDirectory;
    const std::optional<std::string> path = ui::WSelectFile(sel);
    // A cancelled selector is no error: no message appears and Status is left alone, but the false
    // tells Close_Job and New_Job_Command to keep the job.
    if (!path) return false;
    job.File_Name = File_Part(*path, State().Separator);
    target = trim(*path);
  }
  std::string message;
  const std::vector<std::string> lines = Job_File_Lines(job);
  if (!Write_Text_File(target, lines, message)) {
    error_box(message);
    return false;
  }
  return true;
}

void read_and_show() {
  std::string message;
  // The form is filled even when the reading failed, so that after the message it shows what the
  // job now holds. Filling it also unlocks the controls.
  if (!Read_Job_File(State().Job, message)) error_box(message);
  Fill_Main_Dialog();
}

}  // namespace

// Gives a pointer into the constant table, or null for a field that is not listed; column_of and
// set_enabled both handle the null.
const FieldPlace* Field_Place(int field) noexcept {
  for (const FieldPlace& p : kFieldPlaces) {
    if (p.field == field) return &p;
  }
  return nullptr;
}

// The inverse of Field_Place: from a widget and a column to the field. The result 0 means no
// field, and Handle_Field_Change then does nothing.
int Field_Of_Cell(int widget, int column) noexcept {
  for (const FieldPlace& p : kFieldPlaces) {
    if (p.widget != widget) continue;
    // A whole-widget entry matches whatever the column is, so an entry for the same widget further
    // down the table would not be reached.
    if (p.first_column == 0) return p.field;
    if (column >= p.first_column && column < p.first_column + p.columns) return p.field;
  }
  return 0;
}

Window_State& State() noexcept { return state_storage(); }

// Puts the window's data back to the start. The hook and the menu record are kept outside
// Window_State and need their own reset. The state is assigned in place, so references from
// State() stay valid. No widget is touched.
void Reset_Powder_Window() {
  state_storage() = Window_State{};
  Message_Loop_Entry_Hook() = nullptr;
  menu_enabled().clear();
}

std::string Banner_Text() { return program_version_text("supercell"); }

// Takes what follows the last separator: "/data/a.tvl" with '/' gives "a.tvl". A path without a
// separator is returned whole, and one that ends in a separator gives an empty name.
std::string File_Part(std::string_view path, char separator) {
  const auto at = path.find_last_of(separator);
  return trim(at == std::string_view::npos ? path : path.substr(at + 1));
}

// Cuts at the last dot, so "run.2.tvl" gives "run.2". A name without a dot is returned as it is.
// The code is the stem for the names of the job file, the report and the pattern file.
std::string Code_Of(std::string_view file_name) {
  const std::string name = trim(file_name);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Builds the menu and the dialogs as plain data and opens nothing. Main_Program must hand the
// table to the kit before Open_Main_Window, which refers to the menu and the main dialog by
// number.
ui::ResourceTable Powder_Resources() {
  ui::ResourceTable t;
  auto item = [](int command, std::string text, std::string status) {
    ui::MenuItem i;
    i.command = command;
    i.text = std::move(text);
    i.status = std::move(status);
    return i;
  };
  ui::MenuResource m;
  m.id = kMainMenu;
  ui::MenuItem file = item(kCommandFileMenu, "File", "File");
  file.items = {item(kCommandNew, "New", "New File"),       item(kCommandTemplate, "Template", ""),
                item(kCommandOpen, "Open", "Open File"),    item(kCommandClose, "Close", "Close File"),
                item(kCommandSave, "Save", "Save file"),    item(kCommandSaveAs, "Save as ...", "Save as ..."),
                item(kCommandPrint, "Print", "Print file"), item(kCommandExit, "Exit", "Exit")};
  ui::MenuItem help = item(kCommandHelpMenu, "Help", "Help");
  help.items = {item(kCommandAbout, "About", "About..."), item(kCommandManual, "Manual", "Manual")};
  m.items = {file, item(kCommandCalculate, "Pattern Calculation", "Pattern calculation"),
             item(kCommandViewResults, "View Results", ""), help};
  t.menus.push_back(std::move(m));

  auto control = [](int number, ui::ControlKind kind, std::string caption) {
    ui::ControlResource c;
    c.number = number;
    c.kind = kind;
    c.caption = std::move(caption);
    return c;
  };
  ui::DialogResource d;
  d.id = kMainDialog;
  d.caption = "Powder Pattern Calculator: " + Banner_Text();
  // The dialog itself holds just the label and the Browse button; create_form adds the pages with
  // their grids afterwards.
  d.controls = {control(0, ui::ControlKind::Label, "Work Directory:"),
                control(kButtonBrowse, ui::ControlKind::PushButton, "Browse...")};
  t.dialogs.push_back(std::move(d));

  // The questions before a job is closed or replaced: the kit's message
  // boxes have no Yes/No/Cancel set, a dialog of three buttons has.
  for (const auto& [id, caption, text] :
       {std::tuple{kCloseDialog, "Close the job", "Save the job in this file before closing it?"},
        std::tuple{kNewDialog, "New job", "Save the job in this file before starting a new one?"}}) {
    ui::DialogResource q;
    q.id = id;
    q.caption = caption;
    // Both questions use the same numbers for the file field and the buttons, which lets ask_save
    // serve either one. The file field is empty here and filled by ask_save before the question is
    // shown.
    q.controls = {control(0, ui::ControlKind::Label, text), control(kCloseFileField, ui::ControlKind::Text, ""),
                  control(kButtonYes, ui::ControlKind::PushButton, "Yes"),
                  control(kButtonNo, ui::ControlKind::PushButton, "No"),
                  control(ui::kButtonCancel, ui::ControlKind::PushButton, "Cancel")};
    t.dialogs.push_back(std::move(q));
  }
  return t;
}

// Must run before any path is split: File_Part and Load_Job_File look for this separator, and a
// start file is loaded as soon as Dispatch_Events begins.
void Set_System_Info() { State().Separator = os::path_separator(); }

void Open_Main_Window() {
  ui::MainWindowSpec spec;
  spec.title = "Powder Pattern Calculator";
  spec.width = 1000;
  spec.height = 760;
  spec.menu = kMainMenu;
  spec.flags = 3;
  // The window comes first because the tool bar and the form are built into it, and the dialog is
  // shown last, when its pages and grids have been created.
  ui::WindowOpen(spec);
  create_tool_bar();
  create_form();
  ui::show_modeless_dialog(kMainDialog);
  ui::set_status_text(Banner_Text());
}

bool Field_Enabled(int field) {
  const auto it = State().Enabled.find(field);
  // A field whose state was never set counts as disabled, the reverse of command_enabled, where a
  // command without a record counts as enabled.
  return it != State().Enabled.end() && it->second;
}

// The value 1 unlocks the form and its commands, and any other value locks them.
void Set_Controls_State(int state) {
  const bool on = state == 1;
  for (int c : kLockedCommands) set_menu_enabled(c, on);
  for (int f : kCrystalSwitched) set_enabled(f, on);
  for (int f : kInstrumentPart) set_enabled(f, on);
  // These three stay off even when the form is unlocked, because they depend on the supercell
  // check box and on the number of atoms. Whoever fills the form has to switch them on after this
  // call, not before it.
  for (int f : {kFieldBoxSide, kFieldSupercellCells, kFieldAtoms}) set_enabled(f, false);
}

// Sets the job to its defaults and empties the form to match. Close_Job also uses it to clear a
// job, and locks the controls afterwards.
void New_Job() {
  Powder_Job& job = State().Job;
  Set_Default_Conditions(job);
  Set_Controls_State(1);
  ui::WGridClear(1002);
  ui::WGridClear(kFieldCell);
  ui::WGridClear(kFieldSupercellCells);
  ui::WGridPutCellCheckBox(kFieldSupercellCells, 1, 1, false);
  // Columns 3 to 5 are N1 to N3; 1 is the smallest size they accept.
  for (int c = 3; c <= 5; ++c) ui::WGridPutCellInteger(kFieldSupercellCells, c, 1, 1);
  ui::WPutValue(kFieldNumAtoms, 0);
  ui::WGridClear(kFieldAtoms);
  set_enabled(kFieldAtoms, false);
  ui::WGridClear(kFieldUVWX);
  ui::WListSelect(kFieldXrays, 1);
  ui::WGridClear(kFieldRange);
  ui::WGridClear(kFieldLorentzian);
  // Taken after the defaults have been set and written to the cell as well, since Read_Main_Dialog
  // later takes the directory from the cell.
  job.Work_Dir = os::current_directory();
  ui::WGridClear(kFieldDataFile);
  ui::WGridPutCellString(kFieldDataFile, column_of(kFieldWorkDir), 1, job.Work_Dir.trimmed());
  ui::WGridPutCellCheckBox(kFieldDataFile, column_of(kFieldSaveAtoms), 1, false);
  ui::WGridPutCellCheckBox(kFieldDataFile, column_of(kFieldReflist), 1, false);
}

void Fill_Main_Dialog() {
  Powder_Job& job = State().Job;
  const Powder_Conditions_Type& c = job.PPC;
  // Comes first because it switches the supercell, box and atom fields off; the code below
  // switches them on again where the job calls for it.
  Set_Controls_State(1);
  ui::WGridPutCellString(1002, 1, 1, c.Title.trimmed());
  ui::WGridPutCellString(1002, 2, 1, job.Spg.HM_Symbol.trimmed());
  for (int i = 0; i < 3; ++i) {
    put_real(kFieldCell, i + 1, 1, job.Cell.Cell_Lengths[static_cast<std::size_t>(i)]);
    // Lengths go to columns 1 to 3 and angles to columns 4 to 6 of the same row.
    put_real(kFieldCell, i + 4, 1, job.Cell.Cell_Angles[static_cast<std::size_t>(i)]);
  }
  ui::WGridPutCellCheckBox(kFieldSupercellCells, 1, 1, job.Supercell);
  for (int f : {kFieldBoxSide, kFieldSupercellCells, kFieldSaveAtoms}) set_enabled(f, job.Supercell);
  if (job.Supercell) {
    // A size outside the columns' 1 to 200 (a refused SupCel line) is left
    // blank, so that Pattern Calculation refuses it rather than taking a
    // size the file did not give.
    ui::WGridClear(kFieldSupercellCells);
    ui::WGridPutCellCheckBox(kFieldSupercellCells, 1, 1, true);
    put_real(kFieldSupercellCells, 2, 1, job.Box_Side);
    for (int i = 0; i < 3; ++i) {
      const int n = job.N[static_cast<std::size_t>(i)];
      if (n >= 1 && n <= kMaxSupercellCells) ui::WGridPutCellInteger(kFieldSupercellCells, i + 3, 1, n);
    }
  }
  // The count is held to the atoms really stored, to the 100 rows of the form and to no less than
  // 0. A Num_Atoms of 4 with three stored atoms gives 3, and 120 stored atoms show the first 100.
  const int n = std::clamp(std::min(job.Atoms.Num_Atoms, static_cast<int>(job.Atoms.Atom.size())), 0, 100);
  ui::WPutValue(kFieldNumAtoms, n);
  ui::WGridClear(kFieldAtoms);
  // At least five rows are kept: two atoms give five rows, of which 3 to 5 are greyed by
  // atom_rows.
  const int rows = std::max(n, 5);
  ui::WGridRows(kFieldAtoms, rows);
  if (n > 0) {
    set_enabled(kFieldAtoms, true);
    for (int i = 0; i < n; ++i) {
      const atoms::Atom_Type& a = job.Atoms.Atom[static_cast<std::size_t>(i)];
      const int r = i + 1;
      ui::WGridPutCellString(kFieldAtoms, 1, r, a.Lab.trimmed());
      ui::WGridPutCellString(kFieldAtoms, 2, r, a.Chem_Symb.trimmed());
      for (int k = 0; k < 3; ++k) put_real(kFieldAtoms, k + 3, r, a.X[static_cast<std::size_t>(k)]);
      put_real(kFieldAtoms, 6, r, a.Biso);
      // Occupancies of special positions are small fractions (Mult/M):
      // shown with the decimals they need to come back unchanged.
      put_real(kFieldAtoms, 7, r, a.Occ, "(f10.6)");
    }
    atom_rows(n, rows);
  } else {
    set_enabled(kFieldAtoms, false);
  }
  put_real(kFieldUVWX, 1, 1, c.Lambda);
  ui::WListSelect(kFieldXrays, c.Job != 0 ? 2 : 1);
  put_real(kFieldUVWX, 2, 1, c.U);
  put_real(kFieldUVWX, 3, 1, c.V);
  put_real(kFieldUVWX, 4, 1, c.W);
  put_real(kFieldUVWX, 5, 1, c.X);
  put_real(kFieldRange, 1, 1, c.Thmin);
  put_real(kFieldRange, 2, 1, c.Step);
  put_real(kFieldRange, 3, 1, c.Thmax);
  put_real(kFieldRange, 4, 1, c.Bkg);
  put_real(kFieldLorentzian, 1, 1, c.Ls);
  put_real(kFieldLorentzian, 2, 1, c.Gs);
  // The directory shown is the current one. Load_Job_File has moved to the folder of the job file
  // before it comes here.
  job.Work_Dir = os::current_directory();
  ui::WGridPutCellString(kFieldDataFile, column_of(kFieldWorkDir), 1, job.Work_Dir.trimmed());
  const std::string data = trim(job.Data_File.view());
  const std::string code = trim(job.Code.view());
  // A name the job already has comes first; otherwise one is made from the code, "srtio3" giving
  // srtio3_powpat.dat. With neither, the cell is left as it is. The made name goes into the cell
  // and not into the job.
  if (!data.empty()) {
    ui::WGridPutCellString(kFieldDataFile, column_of(kFieldDataFile), 1, data);
  } else if (!code.empty()) {
    ui::WGridPutCellString(kFieldDataFile, column_of(kFieldDataFile), 1, code + "_powpat.dat");
  }
  ui::WGridPutCellCheckBox(kFieldDataFile, column_of(kFieldSaveAtoms), 1, job.Save_Atoms);
  ui::WGridPutCellCheckBox(kFieldDataFile, column_of(kFieldReflist), 1, job.Reflist);
}

// Collects the whole form as text and lets the core check and convert it in one call. On false the
// message has already been shown and Status is 1, so a caller just returns.
bool Read_Main_Dialog() {
  Main_Dialog_Fields f;
  f.title = string_cell(1002, 1, 1);
  f.symbol = string_cell(1002, 2, 1);
  for (int i = 0; i < 6; ++i) f.cell[static_cast<std::size_t>(i)] = real_text(kFieldCell, i + 1, 1);
  f.supercell = check_cell(kFieldSupercellCells, 1);
  f.box_side = real_text(kFieldSupercellCells, 2, 1);
  for (int i = 0; i < 3; ++i) f.n_cells[static_cast<std::size_t>(i)] = integer_text(kFieldSupercellCells, i + 3, 1);
  f.num_atoms = ui::WGetValue(kFieldNumAtoms).value_or(0);
  const int rows = ui::WGridRowCount(kFieldAtoms);
  // The number of atoms and the rows of the grid are separate widgets, so the smaller of the two
  // limits the loop.
  for (int r = 1; r <= std::min(f.num_atoms, rows); ++r) {
    f.atoms.push_back({string_cell(kFieldAtoms, 1, r), string_cell(kFieldAtoms, 2, r), real_text(kFieldAtoms, 3, r),
                       real_text(kFieldAtoms, 4, r), real_text(kFieldAtoms, 5, r), real_text(kFieldAtoms, 6, r),
                       real_text(kFieldAtoms, 7, r)});
  }
  f.lambda = real_text(kFieldUVWX, 1, 1);
  // Anything but 2, including no selection at all, is taken as 1, X-rays.
  f.radiation = ui::WGetValue(kFieldXrays).value_or(1) == 2 ? 2 : 1;
  for (int i = 0; i < 4; ++i) f.uvwx[static_cast<std::size_t>(i)] = real_text(kFieldUVWX, i + 2, 1);
  for (int i = 0; i < 3; ++i) f.range[static_cast<std::size_t>(i)] = real_text(kFieldRange, i + 1, 1);
  f.bkg = real_text(kFieldRange, 4, 1);
  f.ls = real_text(kFieldLorentzian, 1, 1);
  f.gs = real_text(kFieldLorentzian, 2, 1);
  f.work_dir = string_cell(kFieldDataFile, column_of(kFieldWorkDir), 1);
  f.data_file = string_cell(kFieldDataFile, column_of(kFieldDataFile), 1);
  f.save_atoms = check_cell(kFieldDataFile, column_of(kFieldSaveAtoms));
  f.reflist = check_cell(kFieldDataFile, column_of(kFieldReflist));
  std::string message;
  // The qualified name selects the core's function and not this one, which bears the same name.
  if (!powder_pattern::Read_Main_Dialog(f, State().Job, message)) {
    messages::Error_Stop_Message(message);
    State().Job.Status = 1;
    return false;
  }
  return true;
}

void Handle_Field_Change(int widget, int cell) {
  // The number of atoms is recognised by its widget alone; for the other widgets the column within
  // the cell decides the field.
  const int field = widget == kFieldNumAtoms ? kFieldNumAtoms : Field_Of_Cell(widget, ui::cell_column(cell));
  switch (field) {
    case kFieldSupercell: {
      const bool on = check_cell(kFieldSupercellCells, 1);
      // The atom list can be saved just for a supercell, so its check box follows the switch
      // together with the box side and the sizes.
      for (int f : {kFieldBoxSide, kFieldSupercellCells, kFieldSaveAtoms}) set_enabled(f, on);
      break;
    }
    case kFieldNumAtoms: {
      const int n = ui::WGetValue(kFieldNumAtoms).value_or(0);
      if (n == 0) {
        set_enabled(kFieldAtoms, false);
        break;
      }
      set_enabled(kFieldAtoms, true);
      // At least nine rows are kept here. Three atoms give nine rows with 4 to 9 greyed, nine
      // atoms give nine rows with none greyed, twelve give twelve. The rows are set before their
      // states, so that the cells to be coloured exist.
      ui::WGridRows(kFieldAtoms, n < 10 ? 9 : n);
      atom_rows(n, n <= 8 ? 9 : n);
      break;
    }
    // The two output check boxes go into the job at once; the other entries wait until
    // Read_Main_Dialog collects the form.
    case kFieldSaveAtoms: State().Job.Save_Atoms = check_cell(kFieldDataFile, column_of(kFieldSaveAtoms)); break;
    case kFieldReflist: State().Job.Reflist = check_cell(kFieldDataFile, column_of(kFieldReflist)); break;
    default: break;
  }
}

void Browse_Work_Directory() {
  std::string dir = os::current_directory();
  const std::optional<std::string> chosen = ui::WSelectDirectory("Selecting Work Directory for PowderPattern", dir);
  // A cancelled selection falls back to the current directory, so an earlier choice is replaced in
  // that case too.
  dir = chosen ? *chosen : os::current_directory();
  State().Job.Work_Dir = dir;
  // The cell has to be written along with the job, because Read_Main_Dialog reads the directory
  // from the cell.
  ui::WGridPutCellString(kFieldDataFile, column_of(kFieldWorkDir), 1, State().Job.Work_Dir.trimmed());
}

void Run_Plotter() {
  const std::string data = trim(State().Job.Data_File.view());
  // Tested before the start so that a missing pattern file gets its own message, apart from that
  // of a plotter that fails to start.
  if (!os::file_exists(data)) {
    error_box("Sorry, the file " + data + " was not found");
    return;
  }
  std::string message;
  if (!Start_Plotter(data, message)) error_box(message);
}

void View_Results() {
  // The code is trimmed first, since blanks at its end would stand between the name and the
  // suffix: "srtio3" gives srtio3.powder.
  const std::string report = trim(State().Job.Code.view()) + ".powder";
  if (os::file_exists(report)) {
    ui::run_text_editor(report);
  } else {
    // An information message and not error_box, so a report that has not been made yet leaves
    // Status unchanged.
    messages::Write_Info_Message("The file " + report + " does not exist!");
  }
}

void Open_Job() {
  Window_State& s = State();
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Open;
  sel.filter = kJobFilter;
  sel.title = kJobTitle;
  sel.initial_name = os::current_directory() + s.Separator + "*.tvl";
  sel.flags = ui::kSelectorChangeDirectory | ui::kSelectorMustExist;
  const std::optional<std::string> path = ui::WSelectFile(sel);
  s.Job.File_Name = "";
  if (path) {
    s.Job.File_Name = File_Part(*path, s.Separator);
    // The code follows the chosen file, so later saves and the report take their names from it.
    s.Job.Code = Code_Of(s.Job.File_Name.view());
    // The pattern file of the job before is not this job's: without a
    // POWfile line the new job writes code + "_powpat.dat".
    s.Job.Data_File = "";
  }
  read_and_show();
}

void Load_Job_File(std::string_view path) {
  Window_State& s = State();
  const std::string full = trim(path);
  const auto at = full.find_last_of(s.Separator);
  // No selector has changed the folder here, so it is done by hand: "/data/a.tvl" moves to /data,
  // and the job gets the name a.tvl and the code a.
  if (at != std::string::npos && at > 0) os::change_directory(full.substr(0, at));
  s.Job.File_Name = File_Part(full, s.Separator);
  s.Job.Code = Code_Of(s.Job.File_Name.view());
  s.Job.Data_File = "";
  read_and_show();
  // The message loop clears a Status of 1 after a menu command, and this load can run before the
  // loop has started, so it clears its own.
  if (s.Job.Status == 1) s.Job.Status = 0;
}

void Template_Job() {
  Window_State& s = State();
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Save;
  sel.filter = "TVL file|*.tvl;*.cif|";
  sel.title = "Saving Template for Powder Pattern Calculation";
  sel.initial_name = "SrTiO3_Template.tvl";
  sel.flags = ui::kSelectorChangeDirectory;
  const std::optional<std::string> path = ui::WSelectFile(sel);
  if (path) {
    // The names of the job before, kept when the template cannot be written.
    const auto names = std::tuple{s.Job.File_Name, s.Job.Code, s.Job.Data_File};
    s.Job.File_Name = File_Part(*path, s.Separator);
    const std::string name(s.Job.File_Name.trimmed());
    const auto dot = name.find('.');
    s.Job.Code = dot == std::string::npos ? std::string() : name.substr(0, dot);
    s.Job.Data_File = trim(s.Job.Code.view()) + "_powpat.dat";
    std::string message;
    const std::vector<std::string> lines = Job_Template_Lines(s.Job.PPC, s.Job.Data_File.view());
    // Written where it was chosen, as a saved job is.
    if (!Write_Text_File(trim(*path), lines, message)) {
      std::tie(s.Job.File_Name, s.Job.Code, s.Job.Data_File) = names;
      error_box(message);
      // This return skips read_and_show, so the form is filled here from the job with its old
      // names restored.
      Fill_Main_Dialog();
      return;
    }
  }
  // The template just written is read back like any other job file, so the form shows what the
  // file really gives.
  read_and_show();
}

void Save_Job(bool ask_name) {
  if (!Read_Main_Dialog()) return;
  // A blank code makes write_job_file open the save dialog. It is blanked after the form has been
  // accepted, so a refused entry leaves the job its name.
  if (ask_name) State().Job.Code = "";
  write_job_file();
}

namespace {

// The question of dialog (Close or New) on the job file: Yes or No, or
// Cancel (and a closed question) as 0.
int ask_save(int dialog) {
  const std::string code = trim(State().Job.Code.view());
  // A question that cannot be loaded counts as Cancel, which is the answer that loses nothing.
  if (!ui::WDialogLoad(dialog)) return 0;
  ui::WDialogPutString(kCloseFileField, code.empty() ? std::string("(a name to be chosen)") : code + ".tvl");
  const int answer = ui::WDialogShow();
  ui::WDialogUnload();
  return answer == kButtonYes || answer == kButtonNo ? answer : 0;
}

}  // namespace

void Close_Job() {
  // The form is read before the question, so Yes saves what is on the screen, and an entry the
  // core refuses keeps the job open.
  if (!Read_Main_Dialog()) return;
  // Ask before the job file is written over: Yes saves, No closes the job
  // without saving it, Cancel keeps it open as it is.
  const int answer = ask_save(kCloseDialog);
  if (answer == 0) return;
  // A save that was cancelled or failed keeps the job.
  if (answer == kButtonYes && !write_job_file()) return;
  New_Job();
  // Must follow New_Job, which unlocks the controls; in the reverse order the form would stay open
  // without a job.
  Set_Controls_State(0);
}

void New_Job_Command() {
  // With the form locked there is no job to lose.
  if (command_enabled(kCommandSave)) {
    const int answer = ask_save(kNewDialog);
    if (answer == 0) return;
    // The form is read after a Yes and not before the question, so No can drop a job whose entries
    // would be refused. A failed reading or a save that did not take place keeps the job.
    if (answer == kButtonYes && (!Read_Main_Dialog() || !write_job_file())) return;
  }
  New_Job();
}

void Calculate() {
  if (!Read_Main_Dialog()) return;
  Window_State& s = State();
  std::string message;
  bool ok = false;
  {
    // The inner block ends the life of the cursor object before an error box or the plotter
    // appears.
    ui::BusyCursor busy;
    ok = Calculate_Powder_Pattern(s.Job, s.Calc, s.Pattern, message);
  }
  if (!ok) {
    error_box(message);
    return;
  }
  Run_Plotter();
}

void Handle_Menu_Command(int command) {
  // A tool-bar button of a locked command acts no more than its menu entry.
  if (!command_enabled(command)) return;
  Window_State& s = State();
  switch (command) {
    case kCommandNew: New_Job_Command(); break;
    case kCommandTemplate: Template_Job(); break;
    case kCommandOpen: Open_Job(); break;
    case kCommandSave: Save_Job(false); break;
    case kCommandSaveAs: Save_Job(true); break;
    case kCommandClose: Close_Job(); break;
    // Just sets the mark; Serve_Messages sees the -1 when this function returns and leaves the
    // loop.
    case kCommandExit: s.Job.Status = -1; break;
    case kCommandCalculate: Calculate(); break;
    case kCommandViewResults: View_Results(); break;
    default: break;  // Print, About, Manual
  }
}

void Dispatch_Events() {
  Window_State& s = State();
  s.Job.Status = 0;
  Set_Default_Conditions(s.Job);
  // The form starts locked. A start file unlocks it through Fill_Main_Dialog, so the file must be
  // loaded after this line.
  Set_Controls_State(0);
  if (!s.Start_File.empty()) Load_Job_File(s.Start_File);
  // An empty hook tests as false and is skipped. A hook that is set runs once, after the start
  // file has been loaded and before the first message is awaited.
  if (Message_Loop_Entry_Hook()) Message_Loop_Entry_Hook()();
  Serve_Messages();
}

// Waits for one message at a time and acts on it before taking the next. It returns on the Exit
// command or on a request to close the main window, and Main_Program then closes everything.
void Serve_Messages() {
  Window_State& s = State();
  for (;;) {
    const ui::Message m = ui::wait_message();
    if (m.type == ui::MessageType::MenuSelect) {
      Handle_Menu_Command(m.value);
      if (s.Job.Status == -1) return;
      if (s.Job.Status == 1) s.Job.Status = 0;
    } else if (m.type == ui::kMessagePushButton) {
      // The button belongs to the dialog and set_enabled does not pass its state to the kit, so a
      // press on a locked form has to be turned away here.
      if (m.value == kButtonBrowse && Field_Enabled(kButtonBrowse)) Browse_Work_Directory();
    } else if (m.type == ui::kMessageFieldChanged) {
      // Every field message of the kit reports a changed value.
      Handle_Field_Change(m.current, m.cell);
    } else if (m.type == ui::MessageType::CloseRequest) {
      // A close request for any other window is ignored and the loop goes on.
      if (m.window == ui::kMainWindow) return;
    }
  }
}

// Returned by reference so that a caller can assign the hook; Reset_Powder_Window empties it
// again.
std::function<void()>& Message_Loop_Entry_Hook() {
  static std::function<void()> hook;
  return hook;
}

// The order is fixed: the resources before the window that refers to them, and the separator
// before Dispatch_Events, which may load the start file.
int Main_Program(std::string_view start_file) {
  ui::set_resources(Powder_Resources());
  State().Start_File = trim(start_file);
  Set_System_Info();
  Open_Main_Window();
  Dispatch_Events();
  // The dialog goes with its controls and the main window with its tool
  // bar. (Removing the tool bar first would make the toolkit lay out the
  // main window again while it is being destroyed.)
  if (ui::modeless_dialog(kMainDialog) != nullptr) ui::close_modeless_dialog(kMainDialog);
  ui::WindowClose();
  return 0;
}

}  // namespace tavelox::powder_pattern::window
