// The restraints dialog 139.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "editor/dialogs/constraints/restraints_dialogs.h"
#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/dialogs_internal.h"
#include "editor/editor.h"
#include "foundations/messages.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/names/names.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace msg = tavelox::messages;
using CK = ui::ControlKind;
using CellK = ui::CellKind;

namespace {

constexpr int kYellow = 0xFFFF00;  // the kit's 65535 as the widgets take it
// These formats are Fortran-style edit descriptors: f10.5 is a field ten characters wide with five
// decimals. Columns and cell writes share them, so a grid shows a value the same way after a fill
// as after typing.
constexpr std::string_view kLimitFormat = "(f10.5)";
constexpr std::string_view kDistanceFormat = "(f8.4)";
constexpr std::string_view kMomentFormat = "(f8.5)";

// The restraints of one phase as the per-phase pages hold them.
struct Phase_Restraints {
  // Each list holds only the restraints in use, so its size is the count. Store_Restraint_Pages
  // derives Dis, Ang and Mom from these sizes.
  std::vector<job::Distance_Restraint> Distances;
  std::vector<job::Angle_Restraint> Angles;
  std::vector<job::Moment_Restraint> Moments;
};

// State of the one open dialog, shared by the functions below. It is reset when the dialog opens
// and again when it closes, so nothing carries over from one session to the next.
struct Restraint_Dialog_Model {
  // Ids of the pages the current phase cannot use. A page in this set reads as zero rows, whatever
  // its count field shows.
  std::set<int> Disabled_Pages;
  // Entries of the Variable menus. The widgets number entries from 1, so entry e is element e - 1,
  // and entry 1 is the blank one.
  std::vector<std::string> Variables;
  // The phase the per-phase pages show, and the pages of the phases left
  // for another one, read and checked then, stored with the rest on OK.
  int Current_Phase = 1;
  // Keyed by the phase number, counted from 1. An entry takes precedence over the job's own lists
  // when that phase is shown again.
  std::map<int, Phase_Restraints> Edited_Phases;
};
// A function-local static, built on first use and then shared by all callers.
Restraint_Dialog_Model& model() {
  static Restraint_Dialog_Model m;
  return m;
}

// Strips blanks only, not tabs, from both ends; a text of blanks alone gives an empty string.
std::string trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const std::size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// The phase count limited to what the job can hold, so loops and range checks on it stay inside
// the phase arrays.
int nph() { return std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases); }

// k counts from 1 and is not checked here; callers must pass a phase that exists, since k = 0
// would wrap to a huge index.
job::Phase_Symmetry_Data& restraints_of(int k) {
  return job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(k - 1)];
}

// The sign of Jbt plays no part: 1, -1, 5 and -5 all count as magnetic. The answer decides whether
// a phase gets the moment page or the angle page.
bool magnetic(int k) {
  const int jbt = std::abs(job::Phase(k).Jbt);
  return jbt == 1 || jbt == 5;
}

// The pages a phase cannot use: angles for a magnetic phase, moments for
// another, all three without phases.
std::set<int> disabled_pages_of(int k) {
  // This test must come first: without phases there is no phase k whose Jbt could be looked up.
  if (nph() == 0) return {kDistancePage, kAnglePage, kMomentPage};
  if (magnetic(k)) return {kAnglePage};
  return {kMomentPage};
}

// Phase k's restraints: those edited in this dialog, else the job's.
Phase_Restraints phase_restraints(int k) {
  const auto it = model().Edited_Phases.find(k);
  if (it != model().Edited_Phases.end()) return it->second;
  const job::Phase_Symmetry_Data& s = restraints_of(k);
  const job::Phase_Control& pc = job::Phase(k);
  // Takes the leading n entries of a list, limited by the list's real length and by the page
  // maximum. A count of 5 over a list of 3 gives 3 entries, and a negative count gives none.
  auto first = [](const auto& v, int n) {
    const std::size_t m = static_cast<std::size_t>(std::clamp(std::min(n, static_cast<int>(v.size())), 0, kMaxPhaseRestraints));
    return std::vector(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m));
  };
  // Returned by value, so the pages are filled from a copy and the job stays unchanged until OK.
  return {first(s.Distances, pc.Dis), first(s.Angles, pc.Ang), first(s.Moments, pc.Mom)};
}

std::string phase_title(int k) {
  return "Phase " + std::to_string(k) + ": " + trimmed(refine::codes::Phase_Areas(k).Phase_Name_Line.view());
}

// Column order is a contract: the fill and read functions address cells by these positions,
// counted from 1. Moving a column here means changing the numbers there too.
ui::GridColumn column(CellK kind, std::string caption, std::string format = {}) {
  ui::GridColumn c = Grid_Column(kind, std::move(caption), std::move(format));
  return c;
}
ui::GridColumn text_column(std::string caption, int length) {
  ui::GridColumn c = column(CellK::Text, std::move(caption));
  c.length = length;
  return c;
}
ui::GridColumn option_column(std::string caption, std::vector<std::string> options) {
  ui::GridColumn c = column(CellK::Option, std::move(caption));
  c.options = std::move(options);
  return c;
}

// The Variable columns copy the menu from the model, so Variables must be filled before the grids
// are created.
std::vector<ui::GridColumn> grid_columns(int grid) {
  const std::vector<std::string>& vars = model().Variables;
  switch (grid) {
    case kRangeGrid:
      return {option_column("Variable", vars), column(CellK::Real, "Low Limit", std::string(kLimitFormat)),
              column(CellK::Real, "High Limit", std::string(kLimitFormat)),
              column(CellK::Real, "Step", std::string(kLimitFormat)), column(CellK::CheckBox, "BP")};
    case kLinearGrid: {
      std::vector<ui::GridColumn> c = {text_column("Name", 8), column(CellK::Integer, "N. Coeff"),
                                       column(CellK::Real, "Value", std::string(kLimitFormat)),
                                       column(CellK::Real, "Sigma", std::string(kLimitFormat))};
      // Element 1 is the N. Coeff column. Its limits match the term arrays of a linear restraint,
      // and Read_Restraint_Pages tests the same range again.
      c[1].minimum = 0;
      c[1].maximum = job::kMaxRestraintTerms;
      // Each term adds two columns after the four fixed ones: term t has its coefficient in column
      // 3 + 2t and its variable in column 4 + 2t. Term 1 uses columns 5 and 6, term 2 uses 7 and
      // 8.
      for (int j = 1; j <= job::kMaxRestraintTerms; ++j) {
        c.push_back(column(CellK::Real, "Coeff " + std::to_string(j), std::string(kLimitFormat)));
        c.push_back(option_column("Variable " + std::to_string(j), vars));
      }
      return c;
    }
    case kDistanceGrid:
      return {text_column("Atom #1", 4), text_column("Atom #2", 4), option_column("Rotation Part #2", Operator_Menu()),
              column(CellK::CheckBox, "C"), column(CellK::Text, "Traslation #2"),
              column(CellK::Real, "Distance", std::string(kDistanceFormat)),
              column(CellK::Real, "Sigma", std::string(kDistanceFormat))};
    case kAngleGrid:
      return {text_column("Atom #1", 4), text_column("Atom #2", 4), text_column("Atom #3", 4),
              option_column("Rotation Part #2", Operator_Menu()), column(CellK::CheckBox, "C"),
              option_column("Rotarion Part #3", Operator_Menu()), column(CellK::CheckBox, "C"),
              column(CellK::Text, "Traslation #2"), column(CellK::Text, "Traslation #3"),
              column(CellK::Real, "Angle", std::string(kDistanceFormat)),
              column(CellK::Real, "Sigma", std::string(kDistanceFormat))};
    case kMomentGrid:
      return {text_column("Atom", 2), column(CellK::Real, "Moment", std::string(kMomentFormat)),
              column(CellK::Real, "Sigma", std::string(kMomentFormat))};
    default: return {};
  }
}

// Ties together what belongs to one tab: the page window, the spin field with the row count, its
// label, the grid and the largest row count.
struct Page_Def {
  int page;
  const char* caption;
  int count;
  const char* count_label;
  int grid;
  int maximum;
};
// The order matters as well as the content: the fill and read code picks pages by index, 0 for
// ranges, 1 for linear, 2 for distances, 3 for angles and 4 for moments.
constexpr std::array<Page_Def, 5> kPages = {{
    {kRangePage, "Range Limits  Relations", kRangeCount, "Number of  Range Limiting relations:", kRangeGrid,
     kMaxRangeRelations},
    {kLinearPage, "Linear Restraints Relations", kLinearCount, "Number of linear restrains:", kLinearGrid,
     job::kMaxLinearRestraints},
    {kDistancePage, "Atoms distance restraints", kDistanceCount, "Number of Distance Restraints:", kDistanceGrid,
     kMaxPhaseRestraints},
    {kAnglePage, "Atoms angle restraints", kAngleCount, "Number of Angle Restraints:", kAngleGrid,
     kMaxPhaseRestraints},
    {kMomentPage, "Magnetic momements restraints", kMomentCount, "Number of Magnetic Moment Restraints:",
     kMomentGrid, kMaxPhaseRestraints},
}};

// The null result is an ordinary answer: it tells the message handler that the changed field is
// not a row count.
const Page_Def* page_of_count(int spin) {
  for (const Page_Def& p : kPages)
    if (p.count == spin) return &p;
  return nullptr;
}

// The labels count from 1, the same numbers that the error messages of Read_Restraint_Pages give.
void label_rows(int grid, int rows) {
  for (int r = 1; r <= rows; ++r) ui::WGridLabelRow(grid, r, "Relation #" + std::to_string(r));
}

// A grid without rows is also disabled. Rows have to exist before cells are written, so the fill
// functions call this before their cell loops.
void set_rows(const Page_Def& p, int n) {
  ui::WGridRows(p.grid, n);
  ui::WFieldEnable(p.grid, n > 0);
}

std::optional<float> real_cell(int grid, int column, int row) {
  // The result is dropped on purpose: this call clears an error left by an earlier widget call, so
  // the test after the read sees only the error of this read.
  ui::WInfoError();
  const std::optional<double> v = ui::WGridGetCellReal(grid, column, row);
  // An unreadable cell, an empty one, a NaN and an infinity all give the same empty result, which
  // the callers report as an undefined field.
  if (ui::WInfoError() != ui::kErrorNone || !v || !std::isfinite(*v)) return std::nullopt;
  return static_cast<float>(*v);
}

// Number of rows to read from a page. A page the phase cannot use counts as empty, and a missing
// field value counts as 0.
int count_of(const Page_Def& p) {
  if (model().Disabled_Pages.count(p.page) != 0) return 0;
  return std::clamp(ui::WGetValue(p.count).value_or(0), 0, p.maximum);
}

// Name of parameter n, counted from 1. A number outside the table gives an empty name, which
// Variable_Entry turns into the blank menu entry.
std::string nampar_name(int n) {
  const auto& a = job::Job().Arrays.NAMPAR;
  if (n < 1 || static_cast<std::size_t>(n) > a.size()) return {};
  return trimmed(a(static_cast<std::size_t>(n - 1)).view());
}

// The parameter number of a Variable cell: the codeword's number of the
// chosen parameter now; 0 for the blank entry or a name that resolves to
// nothing.
int variable_number(int grid, int column, int row) {
  const int e = ui::WGridGetCellOption(grid, column, row).value_or(0);
  const std::vector<std::string>& vars = model().Variables;
  // Entry 1 is blank and 0 stands for no choice, so real names start at entry 2.
  if (e < 2 || e > static_cast<int>(vars.size())) return 0;
  refine::names::Parameter_Name_Record r;
  int status = 0;
  refine::names::Parse_Parameter_Name(vars[static_cast<std::size_t>(e - 1)], r, status);
  if (status != 0) return 0;
  // The parsed name says where the parameter lives, and the codeword is fetched from there. A slot
  // outside the atom range 1 to 64 or the vector range 1 to 3 leaves the code at 0 instead of
  // indexing past the array.
  float code = 0.0f;
  switch (r.Kind) {
    case refine::names::kPatternParameter: code = job::Global_Slot(r.Pattern, r.Slot).Code; break;
    case refine::names::kAtomParameter:
      if (r.Slot >= 1 && r.Slot <= 64) code = job::Atom(r.Atom).C[static_cast<std::size_t>(r.Slot - 1)];
      break;
    case refine::names::kPhaseParameter: code = job::Phase_Slot(r.Phase, r.Pattern, r.Slot).Code; break;
    case refine::names::kPropagationVector:
      if (r.Slot >= 1 && r.Slot <= 3)
        code = refine::codes::Vector(r.Phase, r.Vector).K[static_cast<std::size_t>(r.Slot - 1)].Code;
      break;
    default: return 0;
  }
  // Only the number n is returned; the second part, m, is not needed for a restraint.
  int n = 0;
  float m = 0.0f;
  Split_Refinement_Code(code, n, m);
  return n;
}

using detail::control;

std::vector<ui::DialogResource> restraint_resources() {
  std::vector<ui::DialogResource> out;
  ui::DialogResource d;
  d.id = kRestraintsDialog;
  d.caption = "Restraints Information";
  d.controls = {control(ui::kButtonOk, CK::PushButton, "OK"), control(ui::kButtonCancel, CK::PushButton, "Cancel"),
                control(kHelpButton, CK::PushButton, "Help")};
  out.push_back(d);
  // The page resources come from the same table that later creates the spins and grids, so a page
  // added to kPages gets its window here as well.
  for (const Page_Def& p : kPages) {
    ui::DialogResource page;
    page.id = p.page;
    page.caption = p.caption;
    // The label's id is the id of the count field plus 20000, which keeps it tied to its field.
    page.controls = {control(p.count + 20000, CK::Label, p.count_label)};
    if (p.page == kDistancePage) page.controls.push_back(control(21507, CK::Label, "Phase:"));
    out.push_back(page);
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Operators, translations, variables
// ---------------------------------------------------------------------------
const std::vector<std::string>& Operator_Menu() {
  static const std::vector<std::string> menu = {
      " ",           "Non-Hexagonal Frames",
      "( x, y, z)",  "(-x,-y, z)",  "(-x, y,-z)",  "( x,-y,-z)",  "( z, x, y)",  "( z,-x,-y)",
      "(-z,-x, y)",  "(-z, x,-y)",  "( y, z, x)",  "(-y, z,-x)",  "( y,-z,-x)",  "(-y,-z, x)",
      "( y, x,-z)",  "(-y,-x,-z)",  "( y,-x, z)",  "(-y, x, z)",  "( x, z,-y)",  "(-x, z, y)",
      "(-x,-z,-y)",  "( x,-z, y)",  "( z, y,-x)",  "( z,-y, x)",  "(-z, y, x)",  "(-z,-y,-x)",
      "Hexagonal Frames",
      "( x,    y, z)", "(  -y, x-y, z)", "(-x+y,-x  , z)", "(-x   ,   -y, z)", "(   y,-x+y, z)",
      "( x-y, x  , z)", "(    y, x  ,-z)", "( x-y,   -y,-z)", "(-x   ,-x+y,-z)", "(   -y,-x   ,-z)",
      "(-x+y,   y,-z)", "( x   , x-y,-z)"};
  return menu;
}

// Menu entry for a stored operator. The sign is ignored because the C check box shows it: -5 gives
// entry 7, and 27 gives entry 30, past the second heading. Zero or a number above 36 gives the
// blank entry.
int Operator_Entry(int op) noexcept {
  const int a = std::abs(op);
  if (a >= 1 && a <= 24) return a + 2;
  if (a >= 25 && a <= 36) return a + 3;
  return 1;
}

// The inverse of Operator_Entry, with the check box supplying the sign: entry 7 with the box
// checked gives -5, entry 30 without it gives 27. The blank entry and the two headings give no
// operator, and the reader then refuses the row.
std::optional<int> Operator_Of_Entry(int entry, bool inversion) noexcept {
  int op = 0;
  if (entry >= 3 && entry <= 26)
    op = entry - 2;
  else if (entry >= 28 && entry <= 39)
    op = entry - 3;
  else
    return std::nullopt;
  return inversion ? -op : op;
}

std::optional<std::array<float, 3>> Read_Translation(std::string_view text) {
  std::array<float, 3> t{};
  const std::string s(text);
  // A blank cell means no translation and gives three zeros, not an error.
  if (trimmed(s).empty()) return t;
  const char* p = s.c_str();
  for (float& v : t) {
    while (*p == ' ' || *p == ',' || *p == '\t') ++p;
    char* end = nullptr;
    v = std::strtof(p, &end);
    // When end has not moved, strtof found no number; this also catches a text that stops too
    // early. Overflow gives an infinity, which the finite test rejects.
    if (end == p || !std::isfinite(v)) return std::nullopt;
    // A number must end at a separator or at the end of the text, so "1/2" is refused instead of
    // being read as 1.
    if (*end != '\0' && *end != ' ' && *end != ',' && *end != '\t') return std::nullopt;
    p = end;
  }
  return t;
}

// Writes the three components side by side in fixed-width fields, wider and with one more decimal
// for angle rows. Read_Translation takes the text back as long as blanks keep the numbers apart.
std::string Translation_Text(const std::array<float, 3>& t, bool angle_row) {
  std::string out;
  for (float v : t) out += detail::Formatted(static_cast<double>(v), angle_row ? "(f11.5)" : "(f9.4)");
  return out;
}

std::vector<std::string> Restraint_Variable_List() {
  // The blank first entry is what shifts real names to entry 2 and up; Variable_Entry and
  // variable_number both count on it.
  std::vector<std::string> list = {std::string(20, ' ')};
  Refined_Name_Lists_Type& l = Refined_Name_Lists();
  // The lists have to be built before the loop below copies from them. A list without names is
  // skipped.
  for (const char* tag : {"glb", "xl", "par", "nvk"}) Build_Refined_Name_List(tag);
  for (const Refined_Name_List* r : {&l.Global, &l.Atoms, &l.Phases, &l.Vectors})
    if (r->Names) list.insert(list.end(), r->Names->begin(), r->Names->end());
  return list;
}

// Finds the menu entry of a name, comparing without outer blanks. An empty or unknown name gives
// entry 1, and with duplicates the first match wins.
int Variable_Entry(const std::vector<std::string>& list, std::string_view name) {
  const std::string n = trimmed(name);
  if (n.empty()) return 1;
  // The search starts at index 1 to pass over the blank entry. A match at index 4 is returned as
  // entry 5.
  for (std::size_t i = 1; i < list.size(); ++i)
    if (trimmed(list[i]) == n) return static_cast<int>(i) + 1;
  return 1;
}

// Reflects the phase shown at the moment. Once the dialog has closed the set is empty, so the
// answer is then true for any page.
bool Restraint_Page_Enabled(int page) noexcept { return model().Disabled_Pages.count(page) == 0; }

// ---------------------------------------------------------------------------
// Fill, read, store
// ---------------------------------------------------------------------------
void Fill_Restraint_Pages() {
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  const std::vector<std::string>& vars = model().Variables;
  // Page 294.
  const int nre = std::clamp(j.Control.Nre, 0, kMaxRangeRelations);
  ui::WPutValue(kRangeCount, nre);
  set_rows(kPages[0], nre);
  label_rows(kRangeGrid, nre);
  for (int i = 1; i <= nre; ++i) {
    const std::size_t q = static_cast<std::size_t>(i - 1);
    // A relation is stored in two ways: ILI, DVX and JPOUT are indexed by the relation, while the
    // limits sit in VLIM1 and VLIM2 at the parameter number that ILI gives. If relation 2 names
    // parameter 7, its limits are at index 6.
    const int n = q < a.ILI.size() ? a.ILI(q) : 0;
    // A parameter number outside the limit arrays shows zero limits instead of reading past their
    // end.
    const bool in = n >= 1 && static_cast<std::size_t>(n) <= a.VLIM1.size() && static_cast<std::size_t>(n) <= a.VLIM2.size();
    ui::WGridPutCellOption(kRangeGrid, 1, i, Variable_Entry(vars, nampar_name(n)));
    ui::WGridPutCellReal(kRangeGrid, 2, i, in ? a.VLIM1(static_cast<std::size_t>(n - 1)) : 0.0, kLimitFormat);
    ui::WGridPutCellReal(kRangeGrid, 3, i, in ? a.VLIM2(static_cast<std::size_t>(n - 1)) : 0.0, kLimitFormat);
    ui::WGridPutCellReal(kRangeGrid, 4, i, q < a.DVX.size() ? a.DVX(q) : 0.0f, kLimitFormat);
    ui::WGridPutCellCheckBox(kRangeGrid, 5, i, q < a.JPOUT.size() && a.JPOUT(q) == 1);
  }
  // Page 296.
  const int nli = std::clamp(j.Control.NLI, 0, job::kMaxLinearRestraints);
  ui::WPutValue(kLinearCount, nli);
  set_rows(kPages[1], nli);
  label_rows(kLinearGrid, nli);
  for (int i = 1; i <= nli; ++i) {
    const job::Linear_Restraint& r = j.Linear_Restraints[static_cast<std::size_t>(i - 1)];
    ui::WGridPutCellString(kLinearGrid, 1, i, trimmed(r.Name.view()));
    ui::WGridPutCellInteger(kLinearGrid, 2, i, std::clamp(r.N_Coef, 0, job::kMaxRestraintTerms));
    ui::WGridPutCellReal(kLinearGrid, 3, i, r.Value, kLimitFormat);
    ui::WGridPutCellReal(kLinearGrid, 4, i, r.Sigma, kLimitFormat);
    for (int t = 1; t <= job::kMaxRestraintTerms; ++t) {
      // Coefficient column of term t; its variable is in the next column.
      const int c = 3 + 2 * t;
      // Terms beyond N_Coef get no values, only the state flag on both cells. With N_Coef = 2,
      // columns 5 to 8 are filled and those from 9 on are flagged.
      if (t > r.N_Coef) {
        ui::WGridStateCell(kLinearGrid, c, i, true);
        ui::WGridStateCell(kLinearGrid, c + 1, i, true);
        continue;
      }
      ui::WGridPutCellReal(kLinearGrid, c, i, r.Coef[static_cast<std::size_t>(t - 1)], kLimitFormat);
      ui::WGridPutCellOption(kLinearGrid, c + 1, i, Variable_Entry(vars, nampar_name(r.Par[static_cast<std::size_t>(t - 1)])));
    }
  }
  // Comes last and goes through the model's current phase, which is 1 when the dialog has just
  // opened.
  Fill_Phase_Restraint_Pages(model().Current_Phase);
}

// Shows phase k on the three per-phase pages. Whatever the grids held for the previous phase is
// overwritten, so the caller must have read and kept it first.
void Fill_Phase_Restraint_Pages(int k) {
  if (nph() == 0) {
    for (const Page_Def& p : {kPages[2], kPages[3], kPages[4]}) set_rows(p, 0);
    return;
  }
  model().Current_Phase = k;
  // Has to be renewed with the phase, since the next read decides from this set which pages count.
  model().Disabled_Pages = disabled_pages_of(k);
  for (const Page_Def& p : {kPages[2], kPages[3], kPages[4]}) {
    ui::WFieldEnable(p.count, model().Disabled_Pages.count(p.page) == 0);
    // All three counts go to zero first; then only the pages that phase k can use get their real
    // count.
    ui::WPutValue(p.count, 0);
  }
  ui::WPutValue(kRestraintPhase, k);
  const std::string title = phase_title(k);
  // The cut at 200 characters matches the length given when the three name fields are created.
  for (const int t : {kRestraintPhaseName, kAnglePhaseName, kMomentPhaseName}) ui::WTextPut(t, title.substr(0, 200));
  const Phase_Restraints s = phase_restraints(k);
  const int dis = static_cast<int>(s.Distances.size());
  ui::WPutValue(kDistanceCount, dis);
  set_rows(kPages[2], dis);
  for (int i = 1; i <= dis; ++i) {
    const job::Distance_Restraint& d = s.Distances[static_cast<std::size_t>(i - 1)];
    ui::WGridPutCellString(kDistanceGrid, 1, i, trimmed(d.At1.view()));
    ui::WGridPutCellString(kDistanceGrid, 2, i, trimmed(d.At2.view()));
    ui::WGridPutCellOption(kDistanceGrid, 3, i, Operator_Entry(d.ITnum));
    // The operator's sign goes to the check box; its size went to the menu entry in the cell
    // before.
    ui::WGridPutCellCheckBox(kDistanceGrid, 4, i, d.ITnum < 0);
    ui::WGridPutCellString(kDistanceGrid, 5, i, Translation_Text(d.T, false));
    ui::WGridPutCellReal(kDistanceGrid, 6, i, d.DIST, kDistanceFormat);
    ui::WGridPutCellReal(kDistanceGrid, 7, i, d.SIGMA, kDistanceFormat);
  }
  if (!magnetic(k)) {
    const int ang = static_cast<int>(s.Angles.size());
    ui::WPutValue(kAngleCount, ang);
    set_rows(kPages[3], ang);
    // Removes the moment rows that a magnetic phase shown earlier may have left. The other branch
    // does the same for the angle rows.
    set_rows(kPages[4], 0);
    for (int i = 1; i <= ang; ++i) {
      const job::Angle_Restraint& g = s.Angles[static_cast<std::size_t>(i - 1)];
      ui::WGridPutCellString(kAngleGrid, 1, i, trimmed(g.At1.view()));
      ui::WGridPutCellString(kAngleGrid, 2, i, trimmed(g.At2.view()));
      ui::WGridPutCellString(kAngleGrid, 3, i, trimmed(g.At3.view()));
      ui::WGridPutCellOption(kAngleGrid, 4, i, Operator_Entry(g.ITnum));
      ui::WGridPutCellCheckBox(kAngleGrid, 5, i, g.ITnum < 0);
      ui::WGridPutCellOption(kAngleGrid, 6, i, Operator_Entry(g.ITnum2));
      ui::WGridPutCellCheckBox(kAngleGrid, 7, i, g.ITnum2 < 0);
      ui::WGridPutCellString(kAngleGrid, 8, i, Translation_Text(g.T1, true));
      ui::WGridPutCellString(kAngleGrid, 9, i, Translation_Text(g.T2, true));
      ui::WGridPutCellReal(kAngleGrid, 10, i, g.ANGLE, kDistanceFormat);
      ui::WGridPutCellReal(kAngleGrid, 11, i, g.SIGMA, kDistanceFormat);
    }
  } else {
    const int mom = static_cast<int>(s.Moments.size());
    ui::WPutValue(kMomentCount, mom);
    set_rows(kPages[4], mom);
    set_rows(kPages[3], 0);
    for (int i = 1; i <= mom; ++i) {
      const job::Moment_Restraint& m = s.Moments[static_cast<std::size_t>(i - 1)];
      ui::WGridPutCellString(kMomentGrid, 1, i, trimmed(m.Species.view()));
      ui::WGridPutCellReal(kMomentGrid, 2, i, m.Value, kMomentFormat);
      ui::WGridPutCellReal(kMomentGrid, 3, i, m.Sigma, kMomentFormat);
    }
  }
}

// Checks and collects all pages without touching the job. It stops at the first error with a
// message for the user; pages may then be partly filled, so its content is for use only after a
// true result.
bool Read_Restraint_Pages(Restraint_Pages& pages, std::string& message) {
  // Starts from empty lists, so rows from an earlier read cannot mix with these.
  pages = Restraint_Pages{};
  const auto& a = job::Job().Arrays;
  // Page 294.
  const int nre = count_of(kPages[0]);
  // Store_Restraint_Pages writes these arrays without a check of its own, so a count beyond the
  // smallest of them has to be refused here.
  if (static_cast<std::size_t>(nre) > a.ILI.size() || static_cast<std::size_t>(nre) > a.DVX.size() ||
      static_cast<std::size_t>(nre) > a.JPOUT.size()) {
    message = "Number of  Range Limiting relations: at most " + std::to_string(std::min({a.ILI.size(), a.DVX.size(), a.JPOUT.size()}));
    return false;
  }
  for (int i = 1; i <= nre; ++i) {
    Range_Relation r;
    r.Number = variable_number(kRangeGrid, 1, i);
    const std::optional<float> lo = real_cell(kRangeGrid, 2, i), hi = real_cell(kRangeGrid, 3, i),
                               step = real_cell(kRangeGrid, 4, i);
    if (!lo || !hi || !step) {
      message = "There are some fields undefined";
      return false;
    }
    // The number also serves as the index into both limit arrays when storing. A blank variable
    // arrives here as 0 and is refused by the same test.
    if (r.Number < 1 || static_cast<std::size_t>(r.Number) > a.VLIM1.size() ||
        static_cast<std::size_t>(r.Number) > a.VLIM2.size()) {
      message = "Range Limits, Relation #" + std::to_string(i) + ": the Variable names no refined parameter";
      return false;
    }
    // The refinement refuses a lower limit above the upper one.
    if (*lo > *hi) {
      message = "Range Limits, Relation #" + std::to_string(i) + ": the Low Limit is above the High Limit";
      return false;
    }
    r.Low = *lo;
    r.High = *hi;
    r.Step = *step;
    r.Boundary = ui::WGridGetCellCheckBox(kRangeGrid, 5, i).value_or(false) ? 1 : 0;
    pages.Ranges.push_back(r);
  }
  // Page 296: the job holds 30 restraints.
  const int nli = model().Disabled_Pages.count(kLinearPage) != 0 ? 0 : std::max(ui::WGetValue(kLinearCount).value_or(0), 0);
  if (nli > job::kMaxLinearRestraints) {
    message = "Number of linear restrains: at most " + std::to_string(job::kMaxLinearRestraints);
    return false;
  }
  for (int i = 1; i <= nli; ++i) {
    job::Linear_Restraint r;
    r.Name = ui::WGridGetCellString(kLinearGrid, 1, i).value_or("");
    const std::optional<int> nc = ui::WGridGetCellInteger(kLinearGrid, 2, i);
    const std::optional<float> value = real_cell(kLinearGrid, 3, i), sigma = real_cell(kLinearGrid, 4, i);
    // N_Coef must be checked before the term loop, which uses it to index Coef and Par.
    if (!nc || *nc < 0 || *nc > job::kMaxRestraintTerms || !value || !sigma) {
      message = "There are some fields undefined";
      return false;
    }
    r.N_Coef = *nc;
    r.Value = *value;
    r.Sigma = *sigma;
    // Only the first N_Coef terms are read, so cells to the right of them can hold anything
    // without causing an error.
    for (int t = 1; t <= r.N_Coef; ++t) {
      const std::optional<float> coef = real_cell(kLinearGrid, 3 + 2 * t, i);
      if (!coef) {
        message = "There are some fields undefined";
        return false;
      }
      r.Coef[static_cast<std::size_t>(t - 1)] = *coef;
      r.Par[static_cast<std::size_t>(t - 1)] = variable_number(kLinearGrid, 4 + 2 * t, i);
      if (r.Par[static_cast<std::size_t>(t - 1)] < 1) {
        message = "Linear Restraints, Relation #" + std::to_string(i) + ": Variable " + std::to_string(t) +
                  " names no refined parameter";
        return false;
      }
    }
    pages.Linear.push_back(r);
  }
  // Without phases the per-phase lists stay empty, and Store_Restraint_Pages stops at the same
  // point.
  if (nph() == 0) return true;
  pages.Phase = model().Current_Phase;
  // Page 297.
  const int dis = count_of(kPages[2]);
  for (int i = 1; i <= dis; ++i) {
    job::Distance_Restraint d;
    d.At1 = ui::WGridGetCellString(kDistanceGrid, 1, i).value_or("");
    d.At2 = ui::WGridGetCellString(kDistanceGrid, 2, i).value_or("");
    // Menu entry and check box together give one signed operator number. A missing menu choice
    // becomes entry 0, which is no operator.
    const std::optional<int> op = Operator_Of_Entry(ui::WGridGetCellOption(kDistanceGrid, 3, i).value_or(0),
                                                    ui::WGridGetCellCheckBox(kDistanceGrid, 4, i).value_or(false));
    if (!op) {
      message = "Option no valid";
      return false;
    }
    d.ITnum = *op;
    const std::optional<std::array<float, 3>> t = Read_Translation(ui::WGridGetCellString(kDistanceGrid, 5, i).value_or(""));
    if (!t) {
      message = "Three reals are expected";
      return false;
    }
    d.T = *t;
    const std::optional<float> dist = real_cell(kDistanceGrid, 6, i), sigma = real_cell(kDistanceGrid, 7, i);
    if (!dist || !sigma) {
      message = "There are some fields undefined";
      return false;
    }
    d.DIST = *dist;
    d.SIGMA = *sigma;
    pages.Distances.push_back(d);
  }
  // Page 311.
  const int ang = count_of(kPages[3]);
  for (int i = 1; i <= ang; ++i) {
    job::Angle_Restraint g;
    g.At1 = ui::WGridGetCellString(kAngleGrid, 1, i).value_or("");
    g.At2 = ui::WGridGetCellString(kAngleGrid, 2, i).value_or("");
    g.At3 = ui::WGridGetCellString(kAngleGrid, 3, i).value_or("");
    // Each of the two operators has its own menu and check box: columns 4 and 5 for atom 2,
    // columns 6 and 7 for atom 3.
    const std::optional<int> op1 = Operator_Of_Entry(ui::WGridGetCellOption(kAngleGrid, 4, i).value_or(0),
                                                     ui::WGridGetCellCheckBox(kAngleGrid, 5, i).value_or(false));
    const std::optional<int> op2 = Operator_Of_Entry(ui::WGridGetCellOption(kAngleGrid, 6, i).value_or(0),
                                                     ui::WGridGetCellCheckBox(kAngleGrid, 7, i).value_or(false));
    if (!op1 || !op2) {
      message = "Option no valid";
      return false;
    }
    g.ITnum = *op1;
    g.ITnum2 = *op2;
    const std::optional<std::array<float, 3>> t1 = Read_Translation(ui::WGridGetCellString(kAngleGrid, 8, i).value_or(""));
    const std::optional<std::array<float, 3>> t2 = Read_Translation(ui::WGridGetCellString(kAngleGrid, 9, i).value_or(""));
    if (!t1 || !t2) {
      message = "Three reals are expected";
      return false;
    }
    g.T1 = *t1;
    g.T2 = *t2;
    const std::optional<float> angle = real_cell(kAngleGrid, 10, i), sigma = real_cell(kAngleGrid, 11, i);
    if (!angle || !sigma) {
      message = "There are some fields undefined";
      return false;
    }
    g.ANGLE = *angle;
    g.SIGMA = *sigma;
    pages.Angles.push_back(g);
  }
  // Page 312.
  const int mom = count_of(kPages[4]);
  for (int i = 1; i <= mom; ++i) {
    job::Moment_Restraint m;
    m.Species = ui::WGridGetCellString(kMomentGrid, 1, i).value_or("");
    const std::optional<float> value = real_cell(kMomentGrid, 2, i), sigma = real_cell(kMomentGrid, 3, i);
    if (!value || !sigma) {
      message = "Fields undefined";
      return false;
    }
    m.Value = *value;
    m.Sigma = *sigma;
    pages.Moments.push_back(m);
  }
  return true;
}

// Writes a successful read into the job. It does no range checks of its own and relies on those
// made in Read_Restraint_Pages, so call it only after that returned true.
void Store_Restraint_Pages(const Restraint_Pages& pages) {
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  j.Control.Nre = static_cast<int>(pages.Ranges.size());
  for (std::size_t i = 0; i < pages.Ranges.size(); ++i) {
    const Range_Relation& r = pages.Ranges[i];
    // Limits are stored per parameter, not per relation. If two relations name the same parameter,
    // the limits of the later one remain.
    const std::size_t n = static_cast<std::size_t>(r.Number - 1);
    a.ILI(i) = r.Number;
    a.VLIM1(n) = r.Low;
    a.VLIM2(n) = r.High;
    a.DVX(i) = r.Step;
    a.JPOUT(i) = r.Boundary;
  }
  j.Control.NLI = static_cast<int>(pages.Linear.size());
  // Entries beyond the new count keep their old content; NLI alone says how many are in use.
  for (std::size_t i = 0; i < pages.Linear.size(); ++i) j.Linear_Restraints[i] = pages.Linear[i];
  if (nph() == 0) return;
  // Count and list are replaced together so that they cannot disagree. The list of a page the
  // phase cannot use was read as empty, so its count becomes 0.
  auto store = [](int k, const Phase_Restraints& r) {
    job::Phase_Control& pc = job::Phase(k);
    job::Phase_Symmetry_Data& s = restraints_of(k);
    pc.Dis = static_cast<int>(r.Distances.size());
    s.Distances = r.Distances;
    pc.Ang = static_cast<int>(r.Angles.size());
    s.Angles = r.Angles;
    pc.Mom = static_cast<int>(r.Moments.size());
    s.Moments = r.Moments;
  };
  // The phases left for another one first, then the one shown.
  for (const auto& [k, r] : model().Edited_Phases)
    if (k != pages.Phase && k >= 1 && k <= nph()) store(k, r);
  // The shown phase is taken from the pages, because its entry in Edited_Phases may be older: go
  // from phase 1 to 2 and back to 1, and that entry still holds what was there on leaving.
  if (pages.Phase >= 1 && pages.Phase <= nph()) store(pages.Phase, {pages.Distances, pages.Angles, pages.Moments});
}

// Moves the per-phase pages to the phase chosen in the spin field. Returns false, with a message,
// when the present pages cannot be read; the dialog then stays on the old phase.
bool Restraint_Phase_Changed(std::string& message) {
  Restraint_Dialog_Model& md = model();
  if (nph() == 0) return true;
  const int k = std::clamp(ui::WGetValue(kRestraintPhase).value_or(md.Current_Phase), 1, nph());
  // Nothing to do for the same phase; this also ends a further change message that the reset of
  // the field below might raise.
  if (k == md.Current_Phase) return true;
  Restraint_Pages read;
  // The read must come before the new fill, while the grids still hold the old phase. It covers
  // the range and linear pages too, so an error there also keeps the phase from changing.
  if (!Read_Restraint_Pages(read, message)) {
    ui::WPutValue(kRestraintPhase, md.Current_Phase);
    return false;
  }
  // Only the per-phase lists are kept. The range and linear rows belong to the whole job and stay
  // in their grids.
  md.Edited_Phases[md.Current_Phase] = {read.Distances, read.Angles, read.Moments};
  Fill_Phase_Restraint_Pages(k);
  return true;
}

// Follows a count field: resizes its grid and, for the range and linear pages, renews the row
// labels and sets the Variable cells to the blank entry. Other fields and pages not in use are
// ignored.
void Restraint_Count_Changed(int spin) {
  const Page_Def* p = page_of_count(spin);
  if (p == nullptr || model().Disabled_Pages.count(p->page) != 0) return;
  const int n = std::clamp(ui::WGetValue(spin).value_or(0), 0, p->maximum);
  set_rows(*p, n);
  if (p->grid == kRangeGrid || p->grid == kLinearGrid) {
    label_rows(p->grid, n);
    // The range grid has one Variable column, number 1. In the linear grid they are every second
    // column from 6 up to 4 + 2 * kMaxRestraintTerms.
    const int first_variable = p->grid == kRangeGrid ? 1 : 6;
    const int step = p->grid == kRangeGrid ? 1 : 2;
    const int last = p->grid == kRangeGrid ? 1 : 4 + 2 * job::kMaxRestraintTerms;
    for (int r = 1; r <= n; ++r)
      for (int c = first_variable; c <= last; c += step) ui::WGridPutCellOption(p->grid, c, r, 1);
  }
}

// Runs the dialog from opening to closing. Edits live in the grids and in the model until OK, so
// Cancel only has to drop them.
void Restraints_Dialog() {
  detail::Note_Opened(kRestraintsDialog);
  Restraint_Dialog_Model& md = model();
  // The reset comes before anything reads the model, so edits from an earlier session cannot
  // appear.
  md = Restraint_Dialog_Model{};
  md.Variables = Restraint_Variable_List();
  md.Disabled_Pages = disabled_pages_of(1);
  // The resources have to be installed before the windows that are built from them are shown.
  detail::Install_Family_Resources(restraint_resources());
  ui::show_modeless_dialog(kRestraintsDialog);
  std::vector<int> pages;
  std::vector<std::string> captions;
  for (const Page_Def& p : kPages) {
    pages.push_back(p.page);
    captions.emplace_back(p.caption);
  }
  ui::WTabsCreate(kRestraintsDialog, kRestraintTabs, pages, captions);
  for (const Page_Def& p : kPages) {
    ui::show_modeless_dialog(p.page);
    ui::WSpinCreate(p.page, p.count, 0, p.page == kLinearPage ? job::kMaxLinearRestraints : p.maximum, 0);
    // Created with no rows but with the page maximum as capacity; the fill sets the real number of
    // rows.
    ui::WGridCreate(p.page, p.grid, grid_columns(p.grid), 0, p.maximum);
    const bool on = md.Disabled_Pages.count(p.page) == 0;
    ui::WFieldEnable(p.count, on);
    ui::WFieldEnable(p.grid, false);
  }
  // The phase of the per-phase pages: its field on the distance page, its
  // name on each of the three.
  ui::WSpinCreate(kDistancePage, kRestraintPhase, 1, std::max(nph(), 1), 1);
  ui::WFieldEnable(kRestraintPhase, nph() >= 1);
  ui::WTextCreate(kDistancePage, kRestraintPhaseName, 200);
  ui::WTextCreate(kAnglePage, kAnglePhaseName, 200);
  ui::WTextCreate(kMomentPage, kMomentPhaseName, 200);
  for (const int t : {kRestraintPhaseName, kAnglePhaseName, kMomentPhaseName}) ui::WFieldEnable(t, false);
  (void)kYellow;
  // Needs all spins, grids and name fields in place, since it writes to them by id.
  Fill_Restraint_Pages();
  for (const Page_Def& p : kPages)
    if (md.Disabled_Pages.count(p.page) != 0) ui::WFieldEnable(p.grid, false);
  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged) {
      // Acts only when both ids in the message name the same field. The count and phase fields are
      // told apart by page_of_count, which knows nothing of the phase field.
      if (m.value == m.current && page_of_count(m.current) != nullptr) Restraint_Count_Changed(m.current);
      if (m.value == m.current && m.current == kRestraintPhase) {
        std::string message;
        if (!Restraint_Phase_Changed(message)) msg::Write_Info_Message(message);
      }
      return detail::Loop_Step::Continue;
    }
    // Buttons count only when pressed in the main window; the pages are separate windows with ids
    // of their own.
    if (m.type != ui::kMessagePushButton || m.window != kRestraintsDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kHelpButton: detail::Open_Help_Page("dialog_restraints.htm"); break;
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        Restraint_Pages read;
        std::string message;
        // A failed read shows its message and leaves the dialog open with the user's input, and
        // the job is untouched.
        if (!Read_Restraint_Pages(read, message)) {
          msg::Write_Info_Message(message);
          break;
        }
        // Store first, then mark the job as changed. Cancel reaches neither step.
        Store_Restraint_Pages(read);
        Mark_Job_Changed();
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kRestraintsDialog, handle);
  // The pages are windows of their own and are closed one by one before the main window.
  for (const Page_Def& p : kPages) detail::Close_Dialog(p.page);
  detail::Close_Dialog(kRestraintsDialog);
  // Drops the kept phase edits and the variable menu, after OK as well as after Cancel.
  md = Restraint_Dialog_Model{};
  // Releases the name lists that Restraint_Variable_List had built. The menu was a copy of those
  // names, so nothing in the model depended on them.
  Free_Refined_Name_Lists();
}

}  // namespace editor::dialogs
