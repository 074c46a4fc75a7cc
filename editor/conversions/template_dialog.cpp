// The conversions' selectors, the "Simple Calculation Template" dialog 213
// with its view pages 252 (cell and space group) and 259 (atoms), and the
// menu commands of the conversions, the template and the resolution-file
// editor.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "editor/conversions/conversions.h"
#include "editor/conversions/conversions_internal.h"
#include "editor/editor.h"
#include "editor/editor_files.h"
#include "foundations/messages.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/codes/codes.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_resolution.h"

namespace editor::conversions {

namespace ui = platform::ui;
namespace job = refine::job;
namespace msg = tavelox::messages;
using detail::Step;

namespace {

constexpr int kD = kTemplateDialog, kCell = kCellPage, kAtoms = kAtomsPage;
constexpr int kTypeRadio = 1015, kResolutionRadio = 1050, kShelx = 1451, kCif = 1452, kAscii = 1456,
              kIrfName = 1370, kBrowse = 1105, kTabs = 1388;
constexpr int kCellGrid = 1372, kSymbol = 1373, kMagnetic = 1375, kOperators = 1390, kOperatorGrid = 1376;
// The limit of the grids that grow. Row counts are cut to it before they are passed to WGridRows.
constexpr int kAtomGrid = 1374, kMagneticGrid = 1395, kMaxViewRows = 100;

// The phase-parameter entries a resolution file takes over (half-widths,
// shapes and asymmetry of phase 1 in pattern 1).
constexpr std::array<int, 22> kResolutionEntries = {3,  4,  5,  14, 15, 16, 33, 34, 35, 36, 37,
                                                    43, 44, 45, 46, 47, 48, 49, 60, 61, 62, 63};

ui::GridColumn column(ui::CellKind kind, std::string caption, std::string format = {}) {
  ui::GridColumn c;
  c.kind = kind;
  c.caption = std::move(caption);
  c.format = std::move(format);
  return c;
}

void create_widgets() {
  // Radio values count from 1 in the order of these captions, and the OK handling maps them by
  // number, so a new caption belongs at the end. The first choice is preset in both groups.
  ui::WListCreate(kD, kTypeRadio, ui::WidgetKind::Radio, {"Xray", "Neutron", "T.O.F."});
  ui::WListSelect(kTypeRadio, 1);
  ui::WListCreate(kD, kResolutionRadio, ui::WidgetKind::Radio, {"Default values", "IRF File"});
  ui::WListSelect(kResolutionRadio, 1);
  std::vector<ui::GridColumn> cell;
  // Columns 1 to 3 are the lengths and 4 to 6 the angles; the same split decides the format when
  // the cell values are put in.
  for (const char* c : {"a", "b", "c"}) cell.push_back(column(ui::CellKind::Real, c, "(f11.6)"));
  for (const char* c : {"alpha", "beta", "gamma"}) cell.push_back(column(ui::CellKind::Real, c, "(f11.3)"));
  ui::WGridCreate(kCell, kCellGrid, std::move(cell), 1, 1);
  ui::WGridCreate(kCell, kOperatorGrid,
                  {column(ui::CellKind::Integer, "Num"), column(ui::CellKind::Text, "Symmetry"),
                   column(ui::CellKind::Real, "Phase", "(f10.5)")},
                  0, kMaxViewRows);
  std::vector<ui::GridColumn> atoms = {column(ui::CellKind::Text, "Name"), column(ui::CellKind::Text, "Type")};
  for (const char* c : {"X", "Y", "Z", "B", "Occ"}) atoms.push_back(column(ui::CellKind::Real, c, "(f10.5)"));
  ui::WGridCreate(kAtoms, kAtomGrid, std::move(atoms), 0, kMaxViewRows);
  std::vector<ui::GridColumn> magnetic;
  for (const char* c : {"Rx", "Ry", "Rz", "Ix", "Iy", "Iz", "MPhase"})
    magnetic.push_back(column(ui::CellKind::Real, c, "(f10.5)"));
  ui::WGridCreate(kAtoms, kMagneticGrid, std::move(magnetic), 0, kMaxViewRows);
}

// Pages 252 and 259 from phase 1 of the job (a view: nothing comes back).
void show_imported_phase() {
  const job::Job_Data& j = job::Job();
  // Without a phase or a pattern there is no record to read, and the pages stay as they were
  // created.
  if (j.Control.Nph < 1 || j.Sizes.NPATT < 1) return;
  const std::array<float, 6>& cell = job::Microstructure(1).Phase_Cell_Table[0];
  for (int c = 1; c <= 6; ++c)
    ui::WGridPutCellReal(kCellGrid, c, 1, cell[static_cast<std::size_t>(c - 1)], c <= 3 ? "(f11.6)" : "(f11.3)");
  detail::Put_Text(kCell, kSymbol, job::Phase(1).Spg_Symbol.view());
  detail::Enable(kCell, kOperators, false);
  detail::Enable(kCell, kOperatorGrid, false);
  // A view of at most 100 atoms: of 250 the first 100 are shown, and the atoms in the job are not
  // changed.
  const int nat = std::clamp(job::Phase(1).Nat, 0, kMaxViewRows);
  ui::WGridRows(kAtomGrid, nat);
  for (int i = 1; i <= nat; ++i) {
    const job::Atom_Record& a = job::Atom(i);
    ui::WGridLabelRow(kAtomGrid, i, "Atom #" + std::to_string(i));
    ui::WGridPutCellString(kAtomGrid, 1, i, a.Label.view());
    ui::WGridPutCellString(kAtomGrid, 2, i, a.Species.view());
    // P[0] to P[4] go to columns 3 to 7, after name and type, so the value under "B" in column 6
    // is P[3].
    for (int k = 0; k < 5; ++k) ui::WGridPutCellReal(kAtomGrid, 3 + k, i, a.P[static_cast<std::size_t>(k)], "(f10.5)");
  }
  detail::Enable(kAtoms, kMagneticGrid, false);
}

void set_job_code(const std::string& code) {
  // The code is kept twice, as given in the editor state and as a bare name in the job. Setting
  // both here keeps them in step.
  Editor_State().Control_File_Code = code;
  job::Job().Files.Control_Code = Base_Name(code, Editor_State().Dir_Separator);
}

// The job of the template's menu item when no structure was imported.
void build_empty_job() {
  job::Job_Data& j = job::Job();
  // Only a job without arrays gets them, and the dimensions are read before the arrays are
  // allocated. Arrays that exist already are used again.
  if (!j.Arrays.VALX.allocated()) {
    job::Read_Dimensions_File();
    job::Allocate_Dynamic_Arrays();
  }
  // The defaults come first, so that the single pattern and phase and the other values set below
  // have the last word.
  refine::codes::Set_Run_Defaults();
  j.Files.Data_File_Names[0] = "";
  j.Sizes.NPATT = 1;
  j.Control.Nph = 1;
  job::Phase_Pattern(1, 1).Contribution = 1;
  j.Reader.Single_Pattern_Layout = true;
  j.Control.Vmf = 1;
  // A title that is already there is kept; only a blank one is replaced.
  if (editor::detail::trim(j.Files.Title.view()).empty()) j.Files.Title = "COMM ";
  Editor_State().Load_Failed = false;
  // A new job, as New makes it: no control file yet, so the first Save asks
  // for a name and the file of the job shown before is never written over.
  Editor_State().Saved_Flag = false;
  set_job_code({});
}

bool select_and_import(const char* filter, const std::string& initial, bool (*import)(const std::string&)) {
  Editor_State_Type& s = Editor_State();
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Open;
  sel.filter = filter;
  sel.title = "Zenthrop Editor Files";
  sel.initial_name = initial;
  sel.flags = ui::kSelectorChangeDirectory;
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  // A cancelled selection leaves before anything is changed, the last folder included.
  if (!chosen || editor::detail::trim(*chosen).empty()) return false;
  // Set before the import runs, so the next selector starts in this folder even when the file
  // could not be imported.
  s.Last_Directory = Folder_Of(*chosen, s.Dir_Separator);
  const bool ok = import(*chosen);
  // The job's code follows the file only when its structure came in.
  if (ok) set_job_code(Code_Of_Path(*chosen, s.Dir_Separator));
  // Reached after a failed import as well as after a good one.
  Refresh_Main_Window();
  return ok;
}

// Where the selectors start: the last folder and the separator (nothing
// while no folder is known).
std::string last_directory() {
  const Editor_State_Type& s = Editor_State();
  const std::string_view dir = editor::detail::trim(s.Last_Directory);
  return dir.empty() ? std::string() : std::string(dir) + std::string(1, s.Dir_Separator);
}

void browse_resolution_file() {
  // The field is emptied before the selector opens, so cancelling leaves no name in it.
  detail::Put_Text(kD, kIrfName, "");
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Open;
  sel.filter = "Name of Intrumental Resolution File|*.irf|";
  sel.title = "IRF Files";
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  std::string name = chosen ? *chosen : std::string();
  // Only the last part of the path is searched for a point, so one in a folder name does not
  // count: "run.1/si" becomes "run.1/si.irf". A name that has an extension keeps it.
  if (!name.empty() && Base_Name(name, Editor_State().Dir_Separator).find('.') == std::string::npos) name += ".irf";
  detail::Put_Text(kD, kIrfName, name);
}

void set_magnetic_view() {
  const bool on = detail::Get_Box(kCell, kMagnetic);
  // Kept in the shared marks because the atoms page needs it later: a field change there enables
  // the magnetic grid by this value.
  detail::Template_Marks().Magnetic = on;
  detail::Enable(kCell, kOperators, on);
  // An empty or unreadable number counts as 0 and leaves the operator grid disabled. Above 0 the
  // grid gets that many rows, up to its limit.
  const int n = detail::Get_Integer(kCell, kOperators).value_or(0);
  detail::Enable(kCell, kOperatorGrid, on && n > 0);
  if (on && n > 0) ui::WGridRows(kOperatorGrid, std::min(n, kMaxViewRows));
}

// OK: the job's items of the calculation. False when the dialog stays open.
bool accept() {
  detail::Template_State& marks = detail::Template_Marks();
  const int type = ui::WGetValue(kTypeRadio).value_or(1);
  const bool irf = ui::WGetValue(kResolutionRadio).value_or(1) == 2;
  std::string name;
  int ireso = 0;
  if (irf) {
    name = std::string(editor::detail::trim(detail::Get_Text(kD, kIrfName)));
    // The file name and the title of the file are checked before the job is touched, so these two
    // refusals leave it as it was.
    if (name.empty()) {
      msg::Error_Stop_Message("Instrumental Resolution File is neccesary...");
      return false;
    }
    std::string message;
    const std::optional<int> kind = Resolution_File_Ireso(name, message);
    // Only an unreadable file stops here. A kind of 0 goes on: the file name is then stored with
    // the job, but the file is not read and the profile values stay.
    if (!kind) {
      msg::Error_Stop_Message(message);
      return false;
    }
    ireso = *kind;
  }
  // With an imported phase the job already holds the structure, and building the empty job would
  // set its phase count and code anew.
  if (!marks.Phase_Imported) build_empty_job();
  job::Pattern_Control& pc = job::Pattern(1);
  // What a failed read of the resolution file gives back.
  const job::Pattern_Control pattern_before = pc;
  const job::Resolution_Tables resolution_before = job::Resolution(1);
  const auto name_before = job::Job().Files.Resolution_File_Names[0];
  // Three slots for each phase, in the order of these loops: for two phases, index 3 is the first
  // slot of phase 2. The restoring loops must run in the same order.
  std::vector<job::Parameter_Slot> shapes_before;
  const int phases = std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases);
  for (int k = 1; k <= phases; ++k)
    for (int slot : {job::phase_slot::kShape1, job::phase_slot::kX, job::phase_slot::kY})
      shapes_before.push_back(job::Phase_Slot(k, 1, slot));
  pc.Ls2 = 4;
  // The radio choice becomes the job type: Xray (1) gives 2, Neutron (2) gives 3 and T.O.F. (3)
  // gives -3.
  pc.Job = type == 3 ? -3 : type == 2 ? 3 : 2;
  if (type == 3) pc.Uni = 1;
  if (irf) {
    // Name and kind are put into the job before the read, as the reader is given no more than the
    // pattern number.
    job::Job().Files.Resolution_File_Names[0] = name;
    pc.Res = ireso;
    if (ireso != 0) {
      // The reader state and any earlier run error are cleared first; otherwise an old error flag
      // would be taken for a failure of this read.
      job::Reset_Resolution_Reader();
      job::Clear_Run_Error();
      job::Read_Resolution_File(1);
      job::Job_Data& j = job::Job();
      if (j.Front_End.Run_Error_Flag) {
        // The text is copied out before the error is cleared, because it is shown only after the
        // old values are back.
        const std::string text(editor::detail::trim(j.Front_End.Run_Error_Text.view()));
        job::Clear_Run_Error();
        pc = pattern_before;
        job::Resolution(1) = resolution_before;
        j.Files.Resolution_File_Names[0] = name_before;
        std::size_t i = 0;
        for (int k = 1; k <= phases; ++k)
          for (int slot : {job::phase_slot::kShape1, job::phase_slot::kX, job::phase_slot::kY})
            job::Phase_Slot(k, 1, slot) = shapes_before[i++];
        msg::Error_Stop_Message(text);
        return false;
      }
      // Cleared only once the read has succeeded, so a failed read does not cost the user these
      // values. Just the Value of each slot changes, and only for phase 1 in pattern 1.
      for (int e : kResolutionEntries) job::Phase_Slot(1, 1, e).Value = 0.0f;
      // Kinds 5 and 6 each need their own profile function. For the other kinds Npr stays as it
      // is.
      if (ireso == 5) job::Phase_Pattern(1, 1).Npr = 9;
      if (ireso == 6) job::Phase_Pattern(1, 1).Npr = 10;
    }
  }
  // From here nothing can fail, so the job is marked as new and changed only when the dialog is
  // going to close.
  pc.Prf = 3;
  Editor_State().New_Job_Flag = true;
  Mark_Job_Changed();
  return true;
}

}  // namespace

bool Select_Cif_File() {
  // While no folder is known last_directory is empty, and the selector starts with the bare
  // pattern "*.cif".
  return select_and_import("Crystallographic Input File|*.cif|", last_directory() + "*.cif", &Import_Cif_File);
}

bool Select_Shelx_File() {
  return select_and_import("SHELX Input File|*.ins;*.res|", last_directory(), &Import_Shelx_File);
}

bool Select_Text_Structure_File() {
  return select_and_import("Ascii Input File|*.*|", last_directory() + "*.*", &Import_Free_Format_File);
}

void Simple_Calculation_Template(std::string_view mode) {
  detail::Template_State& marks = detail::Template_Marks();
  // The marks outlive the dialog, so each opening starts them afresh; an old Phase_Imported would
  // keep OK from building the empty job.
  marks = {};
  // The dialog and its tab control first: the page dialogs then stand on
  // their pages.
  detail::Show_Dialogs({kD});
  ui::WTabsCreate(kD, kTabs, {kCell, kAtoms}, {"Cell Parameters/ SpaceGroup", "Atoms Information"});
  detail::Show_Dialogs({kCell, kAtoms});
  // The grids belong to the two pages, so this has to follow the calls that show them.
  create_widgets();
  detail::Enable(kCell, kOperators, false);
  detail::Enable(kCell, kOperatorGrid, false);
  detail::Enable(kD, kIrfName, false);
  detail::Enable(kD, kBrowse, false);
  detail::Enable(kAtoms, kMagneticGrid, false);
  // Only whether mode is empty matters, not which word it is: any word means that the job already
  // holds an imported structure.
  if (!mode.empty()) {
    show_imported_phase();
    marks.Phase_Imported = true;
  }
  auto handle = [&](const ui::Message& m) {
    // Field changes only switch controls on and off or record the magnetic mark; the job itself is
    // changed by the buttons below.
    if (m.type == ui::kMessageFieldChanged) {
      if (m.window == kD && m.current == kResolutionRadio) {
        const bool irf = ui::WGetValue(kResolutionRadio).value_or(1) == 2;
        detail::Enable(kD, kIrfName, irf);
        detail::Enable(kD, kBrowse, irf);
      } else if (m.window == kCell && (m.current == kMagnetic || m.current == kOperators)) {
        set_magnetic_view();
      } else if (m.window == kAtoms) {
        // Any field change on the atoms page applies the mark again, so the grid follows the box
        // on the other page at the next change here.
        detail::Enable(kAtoms, kMagneticGrid, marks.Magnetic);
      }
      return Step::Continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != kD) return Step::Continue;
    switch (m.value) {
      case ui::kButtonOk:
        // When accept refuses, its message has been shown and the loop goes on, so the user can
        // correct the entry.
        if (accept()) return Step::Close;
        break;
      // Cancel only closes. A structure brought in by one of the import buttons stays in the job.
      case ui::kButtonCancel: return Step::Close;
      case kHelpButton: {
        const Editor_State_Type& s = Editor_State();
        ui::open_help(std::string(editor::detail::trim(s.Help_Dir)) + "dialog_template.htm", s.Browser_Command);
        break;
      }
      case kBrowse: browse_resolution_file(); break;
      case kShelx:
      case kCif:
      case kAscii: {
        // These are the same functions that the menu commands call. They only import, so no second
        // template dialog is opened from here.
        const bool ok = m.value == kShelx ? Select_Shelx_File() : m.value == kCif ? Select_Cif_File()
                                                                                    : Select_Text_Structure_File();
        // A cancelled or failed import leaves the template as it was: OK
        // still builds the empty job when nothing came in before.
        if (ok) {
          show_imported_phase();
          marks.Phase_Imported = true;
        }
        break;
      }
      default: break;
    }
    return Step::Continue;
  };
  detail::Run_Loop(kD, handle);
  // The pages are closed before the dialog that carries them, the reverse of the order in which
  // they were shown.
  detail::Close_Dialogs({kCell, kAtoms, kD});
}

void Register_Conversions() {
  // The import commands open the template only after a successful import and pass a word as mode,
  // so that OK works on the imported structure instead of an empty job.
  Command_Actions()[kCommandCifImport] = [] {
    if (Select_Cif_File()) Simple_Calculation_Template("cif");
  };
  Command_Actions()[kCommandShelxImport] = [] {
    if (Select_Shelx_File()) Simple_Calculation_Template("shelx");
  };
  // Without a mode the template starts with no phase, and OK builds the empty job unless a
  // structure is imported in the dialog first.
  Command_Actions()[kCommandTemplate] = [] { Simple_Calculation_Template(); };
  Command_Actions()[kCommandResolutionEditor] = [] { Resolution_File_Editor(); };
}

}  // namespace editor::conversions
