// The magnetic atoms dialogs 185 (|Jbt| 10) and 189 (|Jbt| 15): atoms with
// magnetic rotation and propagation-vector numbers, position, Biso,
// occupancy and their thermal/magnetic type, the Fourier components of the
// moments with the magnetic phase, and the betas or (185) form-factor
// parameters; dialog 189 also the DepPar groups of its atoms.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "editor/dialogs/atoms/atoms_dialogs.h"
#include "editor/dialogs/atoms/atoms_internal.h"
#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/dialogs_internal.h"
#include "editor/editor.h"
#include "foundations/messages.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_data.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
namespace msg = tavelox::messages;

namespace {

constexpr std::string_view kFormat = "(f10.5)";
constexpr int kMaxRows = 500;
// The most DepPar groups an atom can hold: its Dep/Dvek tables and the
// seven slots of each group after slot 18.
constexpr int kMaxGroups = std::min(job::kMaxDependentContributions, (job::kAtomSlots - 18) / 7);

// The grids of one of the two dialogs.
struct Magnetic_Grids {
  // Control numbers; groups is 0 in the dialog without DepPar groups, which is why loops over the
  // grids test for 0 before they touch one.
  int dialog, atoms, moments, aniso, groups;
  bool deppar;
};
constexpr Magnetic_Grids kFourier{kMagneticAtomsDialog, kMagneticAtomsGrid, kMagneticAtomsMomentGrid,
                                  kMagneticAtomsAnisoGrid, 0, false};
constexpr Magnetic_Grids kDepPar{kMagneticDepParDialog, kDepParAtomsGrid, kDepParMomentGrid, kDepParAnisoGrid,
                                 kDepParGroupGrid, true};

void add_value(std::vector<ui::GridColumn>& c, const std::string& caption) {
  atoms_detail::Add_Value_Column(c, caption);
}

// The shared columns fill 1 to 14 (four plain ones, then five values with their boxes), so the
// thermal type is column 15 and the last integer column 16. Both numbers are used as literals in
// the code below.
std::vector<ui::GridColumn> list_columns(bool deppar) {
  std::vector<ui::GridColumn> c = atoms_detail::Magnetic_List_Columns();
  ui::GridColumn therm = Grid_Column(ui::CellKind::Option, "Therm. Fact.");
  // The options follow the order of N_t, shifted by one: "Mag + Aniso" is option 4 and N_t 3.
  // Reordering them would change what the fill and OK mean.
  therm.options = {"Isotropic", "Magnetic", "Anisotropic", "Mag + Aniso", "Form Factor", "Biso -> BAniso"};
  c.push_back(therm);
  ui::GridColumn last = Grid_Column(ui::CellKind::Integer, deppar ? "Ndvk" : "Species");
  if (deppar) {
    // Nki bounded by what an atom can hold.
    last.minimum = 0;
    last.maximum = kMaxGroups;
  }
  c.push_back(last);
  return c;
}

// Captions only: whichever set is chosen, the grid has seven values in columns 1, 3 to 13 and the
// same slots 6 to 12 behind them.
std::vector<ui::GridColumn> moment_columns(int jbt, int isy) {
  static constexpr std::array<const char*, 6> kCartesian = {"Re[x]", "Re[y]", "Re[z]", "Im[x]", "Im[y]", "Im[z]"};
  static constexpr std::array<const char*, 6> kBasis = {"C1", "C2", "C3", "C4", "C5", "C6"};
  static constexpr std::array<const char*, 6> kSpherical = {"Re[m]", "Re[Phi]", "Re[Thet]",
                                                            "Im[m]", "Im[Phi]", "Im[Thet]"};
  // The sign of Jbt decides first: Jbt 10 gives Cartesian components whatever Isy is, while Jbt
  // -10 gives C1 to C6 for Isy -2 and spherical components otherwise.
  const auto& names = jbt >= 1 ? kCartesian : isy == -2 ? kBasis : kSpherical;
  std::vector<ui::GridColumn> c;
  for (const char* n : names) add_value(c, n);
  add_value(c, "MPhase");
  return c;
}

// The anisotropic grid's columns for a atoms with betas and f with form
// factors out of rows rows.
std::vector<ui::GridColumn> aniso_columns(int a, int f, int rows) {
  static constexpr std::array<const char*, 6> kBeta = {"B11", "B22", "B33", "B12", "B13", "B23"};
  std::vector<ui::GridColumn> c;
  // Without form factors seven values are made, the seventh with a blank caption; with at least
  // one form-factor atom there are 14, enough for its parameters.
  const bool only_betas = f == 0;
  for (int k = 1; k <= (only_betas ? 7 : 14); ++k) {
    std::string caption;
    // For a 2, f 1 and rows 3 the first six captions are mixed, such as "B11/F1", and the rest are
    // plain F captions; with a 0 all 14 are plain.
    if (only_betas)
      caption = k <= 6 ? kBeta[static_cast<std::size_t>(k - 1)] : " ";
    else if (f == rows || a == 0 || k > 6)
      caption = "F" + detail::Formatted(k, "(i2)");
    else
      caption = std::string(kBeta[static_cast<std::size_t>(k - 1)]) + "/F" + std::to_string(k);
    add_value(c, caption);
  }
  return c;
}

// Seven values with their boxes fill columns 1 to 14, which puts Dep at 15 and Dvek at 16.
std::vector<ui::GridColumn> group_columns() {
  std::vector<ui::GridColumn> c;
  for (const char* n : {"Dx", "Dy", "Dz", "Dxi", "Dyi", "Dzi", "DPhas"}) add_value(c, n);
  c.push_back(Grid_Column(ui::CellKind::Integer, "Dep"));
  c.push_back(Grid_Column(ui::CellKind::Integer, "Dvek"));
  return c;
}

// Declared ahead so that the two public functions can call it; the body follows in the second
// unnamed namespace.
void run_magnetic_dialog(int phase, const Magnetic_Grids& G);

}  // namespace

void Magnetic_Atoms_Dialog(int phase) { run_magnetic_dialog(phase, kFourier); }
void Magnetic_DepPar_Atoms_Dialog(int phase) { run_magnetic_dialog(phase, kDepPar); }

namespace {

// Runs either dialog, the differences being taken from G. The atoms grid has one row per atom,
// while the other grids are packed: only atoms whose type or group count calls for it have rows
// there, in atom order. Fill, regrouping and OK must therefore walk the atoms in the same order
// and by matching conditions.
void run_magnetic_dialog(int phase, const Magnetic_Grids& G) {
  const bool deppar = G.deppar;
  // The option number from 1, or 0 when no thermal type is chosen in the row.
  auto option_of = [&](int row) { return ui::WGridGetCellOption(G.atoms, 15, row).value_or(0); };
  detail::Note_Opened(G.dialog);
  if (phase < 1 || phase > std::min(job::Job().Control.Nph, job::kMaxPhases)) return;
  const job::Phase_Control& pc = job::Phase(phase);
  const int first = First_Atom_Index(phase);
  // Keeps both the grid rows and the atom index first + r within their limits.
  const int nat = std::clamp(pc.Nat, 0, std::min(kMaxRows, job::kMaxAtoms - first));
  ui::WSpinCreate(G.dialog, kAtomCountSpin, 0, kMaxRows, nat);
  ui::WGridCreate(G.dialog, G.atoms, list_columns(deppar), nat, kMaxRows);
  // Isy is passed as 0 for dialog 189, so the C1 to C6 captions cannot come up there. The grid
  // starts empty and gets its rows once the moments are counted.
  ui::WGridCreate(G.dialog, G.moments, moment_columns(pc.Jbt, deppar ? 0 : pc.Isy), 0, kMaxRows);
  // Atoms with moments, with betas and with form factors. N_t 3 counts in both m and a: types 1,
  // 3, 2, 4 give m 2, a 2, f 1, hence 2 moment rows and 3 anisotropic rows, or 2 of the latter in
  // dialog 189.
  int m = 0, a = 0, f = 0;
  for (int r = 1; r <= nat; ++r) {
    const int t = job::Atom(first + r).N_t;
    if (t == 1 || t == 3) ++m;
    if (t == 2 || t == 3) ++a;
    if (t == 4 && !deppar) ++f;
  }
  // The DepPar groups of the atoms (their positive counts, bounded).
  auto groups_of = [](const job::Atom_Record& atom) { return std::clamp(atom.Nki, 0, kMaxGroups); };
  int total_groups = 0;
  if (deppar) {
    for (int r = 1; r <= nat; ++r) total_groups += groups_of(job::Atom(first + r));
    ui::WGridCreate(G.dialog, G.groups, group_columns(), total_groups, kMaxRows * kMaxGroups);
  }
  ui::WGridCreate(G.dialog, G.aniso, aniso_columns(a, f, a + f), 0, kMaxRows);
  const auto put = atoms_detail::Put_Slot;
  if (nat == 0) {
    for (int g : {G.atoms, G.moments, G.aniso, G.groups})
      if (g != 0) ui::WFieldEnable(g, false);
  } else {
    // Lives until the end of the fill, so the states of the many code cells are counted through
    // one histogram.
    Code_Use_Histogram uses;
    int qg = 0;
    if (deppar) ui::WFieldEnable(G.groups, total_groups >= 1);
    // Last row used in the moment and anisotropic grids; each advances only for an atom that has a
    // row there.
    int qm = 0, qa = 0;
    ui::WGridRows(G.moments, m);
    ui::WGridRows(G.aniso, a + f);
    ui::WFieldEnable(G.moments, m >= 1);
    ui::WFieldEnable(G.aniso, a + f >= 1);
    for (int r = 1; r <= nat; ++r) {
      const job::Atom_Record& atom = job::Atom(first + r);
      ui::WGridLabelRow(G.atoms, r, atoms_detail::Row_Label(r));
      ui::WGridPutCellString(G.atoms, 1, r, atom.Label.view());
      ui::WGridPutCellString(G.atoms, 2, r, atom.Species.view());
      ui::WGridPutCellInteger(G.atoms, 3, r, atom.Mag);
      ui::WGridPutCellInteger(G.atoms, 4, r, atom.Vek);
      // Slots 1 to 5 go to the odd columns 5 to 13, for example slot 3 (Z) to column 9 with its
      // box at 10.
      for (int k = 1; k <= 5; ++k) put(G.atoms, 2 * k + 3, r, atom, k);
      // An N_t outside 0 to 4 has no option put, and the cell keeps what the grid was made with.
      if (atom.N_t >= 0 && atom.N_t <= 4) ui::WGridPutCellOption(G.atoms, 15, r, atom.N_t + 1);
      ui::WGridPutCellInteger(G.atoms, 16, r, deppar ? groups_of(atom) : atom.Spc);
      // One row per group: the second group (grp 1) starts at slot 18 + 7 + 1 = 26 and ends at 32.
      for (int grp = 0; deppar && grp < groups_of(atom); ++grp) {
        // Labelled with the atom's number rather than the row's own, so an atom with two groups
        // shows the same label twice.
        ui::WGridLabelRow(G.groups, ++qg, atoms_detail::Row_Label(r));
        for (int k = 0; k < 7; ++k) put(G.groups, 2 * k + 1, qg, atom, 18 + 7 * grp + 1 + k);
        ui::WGridPutCellInteger(G.groups, 15, qg, atom.Dep[static_cast<std::size_t>(grp)]);
        ui::WGridPutCellInteger(G.groups, 16, qg, atom.Dvek[static_cast<std::size_t>(grp)]);
      }
      if (atom.N_t == 1 || atom.N_t == 3) {
        ui::WGridLabelRow(G.moments, ++qm, atoms_detail::Row_Label(r));
        for (int k = 0; k < 7; ++k) put(G.moments, 2 * k + 1, qm, atom, 6 + k);
      }
      if (atom.N_t >= 2 && atom.N_t <= (deppar ? 3 : 4)) {
        ui::WGridLabelRow(G.aniso, ++qa, atoms_detail::Row_Label(r));
        // Betas are read from slots 13 to 18 and form factors from 19 to 32; both start at column
        // 1 of the row, so the type alone tells what the cells hold.
        const bool form = atom.N_t == 4;
        for (int k = 0; k < (form ? 14 : 6); ++k) put(G.aniso, 2 * k + 1, qa, atom, (form ? 19 : 13) + k);
      }
    }
    // Locks the blank seventh value and its box when the grid has betas only. The buttons that
    // refine or fix this grid look at the read-only mark and skip it.
    if (f == 0)
      for (int q = 1; q <= a; ++q)
        for (int c : {13, 14}) ui::WGridStateCell(G.aniso, c, q, true);
  }
  atoms_detail::Show_Atoms_Dialog(G.dialog, "Atoms Information: Phase " + detail::Formatted(phase, "(i2)") + "  ");

  // Atoms that the dialog really shows: the spin's value, but no more than the rows of the atoms
  // grid.
  auto rows = [&G] { return std::min(ui::WGetValue(kAtomCountSpin).value_or(0), ui::WGridRowCount(G.atoms)); };
  // Sizes and labels the moment and anisotropic grids from the thermal types now chosen in the
  // atoms grid, not from the job, which is unchanged until OK.
  auto regroup = [&] {
    const int n = rows();
    int cm = 0, ca = 0, cf = 0;
    for (int r = 1; r <= n; ++r) {
      const int o = option_of(r);
      if (o == 2 || o == 4) ui::WGridLabelRow(G.moments, cm + 1, atoms_detail::Row_Label(r)), ++cm;
      if (o == 3 || o == 4) ++ca;
      if (o == 5 && !deppar) ++cf;
    }
    // With no such atom the grid is only disabled and keeps its rows, so later steps must ask
    // whether it is enabled as well as how many rows it has.
    ui::WFieldEnable(G.moments, cm >= 1);
    if (cm >= 1) ui::WGridRows(G.moments, cm);
    const int na = ca + cf;
    ui::WFieldEnable(G.aniso, na >= 1);
    if (na == 0) return;
    const std::vector<ui::GridColumn> want = aniso_columns(ca, cf, na);
    // Two sizes are possible: 14 columns for betas only and 28 as soon as one atom has form
    // factors. The columns are set anew only when the size changes.
    if (static_cast<int>(ui::find_widget(G.aniso)->columns.size()) != static_cast<int>(want.size())) {
      std::vector<ui::CellKind> kinds;
      for (const ui::GridColumn& c : want) kinds.push_back(c.kind);
      ui::WGridColumns(G.aniso, static_cast<int>(kinds.size()), kinds);
    }
    ui::WGridRows(G.aniso, na);
    // A second pass, since the labels can be put only when the final number of rows is set.
    int q = 0;
    for (int r = 1; r <= n; ++r)
      if (const int o = option_of(r); o >= 3 && o <= (deppar ? 4 : 5)) ui::WGridLabelRow(G.aniso, ++q, atoms_detail::Row_Label(r));
  };
  // The DepPar grid sized and labelled by the Ndvk column.
  auto regroup_deppar = [&] {
    // Does nothing in dialog 185, so callers need not test which dialog is running.
    if (!deppar) return;
    int sum = 0;
    // An empty Ndvk cell counts as 0 and each count is bounded: 2, 0 and 1 make three rows,
    // labelled for atoms 1, 1 and 3.
    for (int r = 1; r <= rows(); ++r) sum += std::clamp(ui::WGridGetCellInteger(G.atoms, 16, r).value_or(0), 0, kMaxGroups);
    ui::WFieldEnable(G.groups, sum >= 1);
    if (sum == 0) return;
    ui::WGridRows(G.groups, sum);
    int q = 0;
    for (int r = 1; r <= rows(); ++r)
      for (int k = 0; k < std::clamp(ui::WGridGetCellInteger(G.atoms, 16, r).value_or(0), 0, kMaxGroups); ++k)
        ui::WGridLabelRow(G.groups, ++q, atoms_detail::Row_Label(r));
  };
  const auto reput = atoms_detail::Reput_Value;
  const auto enabled = atoms_detail::Grid_Enabled;
  // The rows of the moment and anisotropic grids by the stored types.
  auto stored_rows = [&](bool moments) {
    int q = 0;
    // The bound by Nat keeps the index within the phase's stored atoms when rows have been added
    // in the dialog but not yet stored.
    for (int r = 1; r <= std::min(job::Phase(phase).Nat, rows()); ++r) {
      const int t = job::Atom(first + r).N_t;
      if (moments ? (t == 1 || t == 3) : (t >= 2 && t <= (deppar ? 3 : 4))) ++q;
    }
    return q;
  };
  auto handle = [&](const ui::Message& msg_in) {
    if (msg_in.type == ui::kMessageFieldChanged && msg_in.window == G.dialog) {
      const int column = ui::cell_column(msg_in.cell);
      if (msg_in.value == msg_in.current && msg_in.current != G.atoms) {
        if (atoms_detail::Is_Refine_Box(msg_in)) Refine_Box_Clicked(msg_in, 2, kFormat);
      } else if (msg_in.current == G.atoms) {
        // In the atoms grid the refine boxes are the even columns 6 to 14; the odd ones beside
        // them hold the values and need no action here.
        if (column >= 6 && column <= 14 && column % 2 == 0) Refine_Box_Clicked(msg_in, 2, kFormat);
        // The thermal type decides which atoms have rows in the other grids, so they are sized
        // again at once.
        if (column == 15) regroup();
        if (column == 16) regroup_deppar();
      }
      if (msg_in.current == kAtomCountSpin) {
        const int n = ui::WGetValue(kAtomCountSpin).value_or(0);
        if (n == 0) {
          for (int g : {G.atoms, G.moments, G.aniso, G.groups})
            if (g != 0) ui::WFieldEnable(g, false);
        } else {
          ui::WFieldEnable(G.atoms, true);
          // Must precede the regrouping, which counts atoms through rows(): with the atoms grid
          // still at its old size, added atoms would be left out.
          ui::WGridRows(G.atoms, n);
          for (int r = 1; r <= n; ++r) ui::WGridLabelRow(G.atoms, r, atoms_detail::Row_Label(r));
          regroup();
          regroup_deppar();
        }
      }
      return detail::Loop_Step::Continue;
    }
    if (msg_in.type != ui::kMessagePushButton || msg_in.window != G.dialog) return detail::Loop_Step::Continue;
    const int n = rows();
    switch (msg_in.value) {
      case 1269:
        if (deppar) break;  // dialog 189 has only Fix All
        for (int r = 1; r <= n; ++r)
          for (int c : {5, 7, 9}) reput(G.atoms, c, r, kStateRefined);
        break;
      case 1509:
        if (deppar) break;
        for (int r = 1; r <= n; ++r) reput(G.atoms, 11, r, kStateRefined);
        break;
      case 1510:
      // Two buttons share this case: 1510 refines the anisotropic grid alone and is ignored in
      // dialog 189, while 1343 fixes every grid of the dialog.
      case 1343: {
        if (deppar && msg_in.value == 1510) break;
        const std::string_view state = msg_in.value == 1510 ? kStateRefined : kStateFixed;
        if (msg_in.value == 1343) {
          for (int r = 1; r <= n; ++r)
            for (int c = 5; c <= 13; c += 2) reput(G.atoms, c, r, state);
          // A disabled grid may still have rows from earlier, hence the test before its cells are
          // put again.
          if (enabled(G.moments))
            for (int q = 1; q <= std::min(stored_rows(true), ui::WGridRowCount(G.moments)); ++q)
              for (int c = 1; c <= 13; c += 2) reput(G.moments, c, q, state);
        }
        if (enabled(G.aniso)) {
          // Asked of the grid itself, as regrouping may have changed it between 14 and 28 columns.
          // The step of 2 visits the values and leaves out their boxes.
          const int columns = static_cast<int>(ui::find_widget(G.aniso)->columns.size());
          for (int q = 1; q <= std::min(stored_rows(false), ui::WGridRowCount(G.aniso)); ++q)
            for (int c = 1; c < columns; c += 2)
              if (!ui::find_widget(G.aniso)->cells[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(c - 1)].read_only)
                reput(G.aniso, c, q, state);
        }
        if (deppar && msg_in.value == 1343 && enabled(G.groups))
          for (int q = 1; q <= ui::WGridRowCount(G.groups); ++q)
            for (int c = 1; c <= 13; c += 2) reput(G.groups, c, q, state);
        break;
      }
      case kHelpButton: detail::Open_Help_Page(deppar ? "dialog_refphaatm6.htm" : "dialog_refphaatm5.htm"); break;
      // Closes without a write to the job, whose atoms are changed only in the OK case.
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk: {
        std::string problem;
        // The phase's block resized in the one atom table; a count the table
        // cannot take is refused with nothing stored.
        if (!Resize_Phase_Atoms(phase, std::max(ui::WGetValue(kAtomCountSpin).value_or(0), 0), problem)) {
          msg::Error_Stop_Message(problem);
          break;
        }
        // Taken after the resize, so Nat is already the new count.
        const int count = std::min(job::Phase(phase).Nat, ui::WGridRowCount(G.atoms));
        const auto take = atoms_detail::Take_Slot;
        // The atoms grid is read first because the N_t and Nki stored here decide which rows of
        // the packed grids the later passes read.
        for (int r = 1; r <= count; ++r) {
          job::Atom_Record& atom = job::Atom(first + r);
          atom.Label = ui::WGridGetCellString(G.atoms, 1, r).value_or("");
          atom.Species = ui::WGridGetCellString(G.atoms, 2, r).value_or("");
          // Clears an error left by earlier calls, so that the test after the three reads speaks
          // for these cells alone.
          ui::WInfoError();
          const std::optional<int> mag = ui::WGridGetCellInteger(G.atoms, 3, r);
          const std::optional<int> vek = ui::WGridGetCellInteger(G.atoms, 4, r);
          const std::optional<int> spc = ui::WGridGetCellInteger(G.atoms, 16, r);
          bool ok = ui::WInfoError() == ui::kErrorNone && mag && vek && spc;
          // Stops at the first cell without a number; the slots before it have already been
          // stored.
          for (int k = 1; k <= 5 && ok; ++k) ok = take(G.atoms, 2 * k + 3, r, atom, k);
          if (!ok) {
            msg::Error_Stop_Message("Some Cells are undefined");
            break;
          }
          atom.Mag = *mag;
          atom.Vek = *vek;
          // Column 16 carries Nki in dialog 189 and Spc in dialog 185. Nki is bounded again, as it
          // later serves as an index limit for Dep and Dvek.
          if (deppar)
            atom.Nki = std::clamp(*spc, 0, kMaxGroups);
          else
            atom.Spc = *spc;
          // The reverse of the fill: option 4 becomes N_t 3. A row with no choice is treated as
          // option 1 and stored as N_t 0, isotropic.
          atom.N_t = std::max(option_of(r), 1) - 1;
        }
        bool ok = true;
        // Row of the packed moment grid, advanced only for atoms that have one: with types 0, 1, 3
        // the second atom reads row 1 and the third row 2.
        int q = 0;
        for (int r = 1; r <= count && ok; ++r) {
          job::Atom_Record& atom = job::Atom(first + r);
          if (atom.N_t != 1 && atom.N_t != 3) continue;
          ++q;
          for (int k = 0; k < 7 && ok; ++k) ok = take(G.moments, 2 * k + 1, q, atom, 6 + k);
          if (!ok) msg::Error_Stop_Message("Some Cells are undefined");
        }
        // Set anew so that an unreadable moment does not keep the anisotropic grid from being
        // read.
        ok = true;
        q = 0;
        for (int r = 1; r <= count && ok; ++r) {
          job::Atom_Record& atom = job::Atom(first + r);
          if (atom.N_t < 2 || (deppar && atom.N_t > 3)) continue;
          ++q;
          // Selects slots as the fill does: 14 values from slot 19 on, or six from slot 13 on.
          const bool form = atom.N_t == 4;
          for (int k = 0; k < (form ? 14 : 6) && ok; ++k) ok = take(G.aniso, 2 * k + 1, q, atom, (form ? 19 : 13) + k);
          if (!ok) msg::Error_Stop_Message("Some Cells are undefined");
        }
        ok = true;
        q = 0;
        // The deppar condition makes this pass empty for dialog 185, which has no group grid.
        for (int r = 1; r <= count && ok && deppar; ++r) {
          job::Atom_Record& atom = job::Atom(first + r);
          for (int grp = 0; grp < std::clamp(atom.Nki, 0, kMaxGroups) && ok; ++grp) {
            // Runs on through all atoms and does not restart, because the group grid lists every
            // atom's groups one after another.
            ++q;
            for (int k = 0; k < 7 && ok; ++k) ok = take(G.groups, 2 * k + 1, q, atom, 18 + 7 * grp + 1 + k);
            // Drops any error from the value cells just read, so the next test concerns Dep and
            // Dvek only.
            ui::WInfoError();
            const std::optional<int> dep = ui::WGridGetCellInteger(G.groups, 15, q);
            const std::optional<int> dvek = ui::WGridGetCellInteger(G.groups, 16, q);
            // Dep and Dvek are stored as a pair or not at all; a missing one ends the pass.
            if (ok && ui::WInfoError() == ui::kErrorNone && dep && dvek) {
              atom.Dep[static_cast<std::size_t>(grp)] = *dep;
              atom.Dvek[static_cast<std::size_t>(grp)] = *dvek;
            } else {
              ok = false;
            }
            if (!ok) msg::Error_Stop_Message("Some Cells are undefined");
          }
        }
        return detail::Loop_Step::Close;
      }
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  // The handler refers to local variables of this function, so the loop must finish before the
  // function returns; it runs until a step asks to close.
  detail::Run_Dialog_Loop(G.dialog, handle);
  detail::Close_Dialog(G.dialog);
}

}  // namespace

}  // namespace editor::dialogs
