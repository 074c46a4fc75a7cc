// The output dialog 326 with its general and pattern output pages.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/dialogs/constraints/output_dialogs.h"
#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/dialogs_internal.h"
#include "editor/editor.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_data.h"

namespace editor::dialogs {

namespace ui = platform::ui;
namespace job = refine::job;
using CK = ui::ControlKind;
using CellK = ui::CellKind;

namespace {

// Runs the modeless output dialog: it builds the dialog and its nested tab pages, fills check box
// and range grids from the job, and writes them back on OK. The two tab handlers here take a mode
// letter: F fills the widgets, S stores them in the job, and M keeps related cells consistent
// after a click. Some job fields are shared between pages, so the S calls must run in the order
// used by the OK button. The set of disabled pages is the state kept between calls, and it is
// reset at each opening.
struct Output_Model {
  // Holds only the pages switched off, so an empty set means that every page is enabled.
  std::set<int> Disabled_Pages;
};
Output_Model& model() {
  static Output_Model m;
  return m;
}

// The clamp keeps a pattern count outside the table from driving the loops over job::Pattern,
// which run from 1 to this number.
int npatt() { return std::clamp(job::Job().Sizes.NPATT, 0, job::kMaxPatterns); }
// The pattern grids have a fixed number of columns, so patterns beyond it are neither shown nor
// stored by the loops that use this count. The range grids have one row per pattern and loop over
// npatt() instead.
int columns() { return std::min(npatt(), kOutputPatternColumns); }

// Only the first letter counts and its case does not matter. An empty mode gives a blank, which
// matches no case in the tab handlers, so they do nothing.
char mode_letter(std::string_view mode) {
  if (mode.empty()) return ' ';
  const char c = mode[0];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Row captions of the pattern grids. Choices that name outside programs
// show the kind of file they write.
const std::vector<std::string>& rows_of(int grid) {
  // The lists are static because callers get a reference to them. Their sizes also set the row
  // counts of the grids and the bounds of check_one and only_row.
  static const std::vector<std::string> listing = {
      "Reflection list is written before starting cycle", "Corrected profile intensities are written",
      "Merged reflections list is written", "Cal. and Obs. profile intensities are written",
      "Cal. and Obs. integrated intensities are written", "List reflec. from second wavelength is written"};
  static const std::vector<std::string> simulation = {"Simulation diffraction pattern File"};
  static const std::vector<std::string> analysis = {"Analysis of the goodness of the refinement"};
  // The row order is part of the stored value: background row 1 is Ppl 2 and row 2 is Ppl 3.
  static const std::vector<std::string> bac = {"Background File", "Difference pattern File"};
  // For this list and the hkl and prf lists the row number itself is stored as the job value, so
  // inserting or reordering rows would change what is written to Fou, Hkl or Prf.
  static const std::vector<std::string> fou = {"Structure factors file (fou)", "Reflections and instructions (hkl, ins)",
                                               "FOURIER (fou, inp)", "GDENSMAP (fou,inp)"};
  static const std::vector<std::string> hkl = {"Code, h,k,l,mult,d,2TH,FWHM, I_o, I_c, (I_o - I_c)",
                                               "h,k,l,mult,sin_TH/Lambda,2TH, FWHM,F**2,Sigm(F**2)",
                                               "h,k,l,mult,F_real,F_imag,2Theta,Intensity", "h,k,l,F**2,Sigma(F**2)",
                                               "h,k,l,mult,F_calc,T_hkl,d_hkl,Q_hkl"};
  static const std::vector<std::string> prf = {"VELLUMAR", "VELLUMAR + columns file with a header",
                                               "VELLUMAR + tab-separated columns file", "Plain columns file (x, y)",
                                               "Plot file with graph settings (agr)"};
  // Row 1 is stored as Ipr 2 and row 2 as Ipr 3; Ipr 1 belongs to row 4 of the listing grid.
  static const std::vector<std::string> sub = {"Calculate Profile for each Phase",
                                               "Calculate Profile + Backgrounf for each Phase"};
  // An unknown grid number gives an empty list, so loops over its rows do nothing.
  static const std::vector<std::string> none;
  switch (grid) {
    case kListingGrid: return listing;
    case kSimulationGrid: return simulation;
    case kAnalysisGrid: return analysis;
    case kBacGrid: return bac;
    case kFouGrid: return fou;
    case kHklGrid: return hkl;
    case kPrfGrid: return prf;
    case kSubGrid: return sub;
    default: return none;
  }
}

// The grid gets all its columns whatever the number of patterns. With 2 patterns, columns 1 and 2
// carry their numbers, while the rest are headed "-" and locked below.
void make_pattern_grid(int owner, int grid) {
  std::vector<ui::GridColumn> c;
  for (int p = 1; p <= kOutputPatternColumns; ++p)
    c.push_back(Grid_Column(CellK::CheckBox, p <= columns() ? std::to_string(p) : "-"));
  const std::vector<std::string>& rows = rows_of(grid);
  ui::WGridCreate(owner, grid, std::move(c), static_cast<int>(rows.size()), static_cast<int>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r) ui::WGridLabelRow(grid, static_cast<int>(r) + 1, rows[r]);
  // The cell calls take the column before the row, and true locks the cell.
  for (int p = columns() + 1; p <= kOutputPatternColumns; ++p)
    for (int r = 1; r <= static_cast<int>(rows.size()); ++r) ui::WGridStateCell(grid, p, r, true);
}

void make_range_grid(int owner, int grid) {
  // At least four rows are made. With 2 patterns, rows 3 and 4 get a blank label and all three of
  // their cells are locked, so loops over this grid must still stop at npatt().
  const int rows = std::max(npatt(), 4);
  ui::WGridCreate(owner, grid,
                  {Grid_Column(CellK::CheckBox, " "), Grid_Column(CellK::Real, "TH_min", "(f10.4)"),
                   Grid_Column(CellK::Real, "TH_max", "(f10.4)")},
                  rows, rows);
  for (int r = 1; r <= rows; ++r) {
    ui::WGridLabelRow(grid, r, r <= npatt() ? "Pattern " + std::to_string(r) : " ");
    if (r > npatt())
      for (int c = 1; c <= 3; ++c) ui::WGridStateCell(grid, c, r, true);
  }
}

// A cell that yields no value counts as unchecked.
bool checked(int grid, int column, int row) { return ui::WGridGetCellCheckBox(grid, column, row).value_or(false); }
void check(int grid, int column, int row, bool on) { ui::WGridPutCellCheckBox(grid, column, row, on); }

// The only checked row of a pattern's column (0: none or several).
int only_row(int grid, int p) {
  int found = 0;
  for (int r = 1; r <= static_cast<int>(rows_of(grid).size()); ++r)
    if (checked(grid, p, r)) {
      if (found != 0) return 0;
      found = r;
    }
  return found;
}

// Writes every row of the column, so the previous choice is cleared in the same pass; row 0
// matches no row and clears the whole column.
void check_one(int grid, int p, int row) {
  for (int r = 1; r <= static_cast<int>(rows_of(grid).size()); ++r) check(grid, p, r, r == row);
}

// Columns 2 and 3 are the lower and upper limit. The state call takes true for locked, hence the
// negation.
void range_cells(int grid, int row, bool on) {
  ui::WGridStateCell(grid, 2, row, !on);
  ui::WGridStateCell(grid, 3, row, !on);
}

// Gives nothing when the cell has no value, reports an error or holds a number that is not finite.
// Callers then leave the limit in the job as it was.
std::optional<float> real_cell(int grid, int column, int row) {
  // The result is dropped on purpose: reading the error state first keeps an earlier error from
  // being taken for one of this cell.
  ui::WInfoError();
  const std::optional<double> v = ui::WGridGetCellReal(grid, column, row);
  if (ui::WInfoError() != ui::kErrorNone || !v || !std::isfinite(*v)) return std::nullopt;
  return static_cast<float>(*v);
}

// Gives false when the dialog is not open, so the store steps have to run before the pages are
// closed; otherwise each box would read as unchecked.
bool dialog_box(int dialog, int control) {
  const ui::Dialog* d = ui::modeless_dialog(dialog);
  return d != nullptr && d->get_check_box(control).value_or(false);
}
// Does nothing when the dialog is not open. The refresh brings the shown field in line with the
// changed value.
void put_box(int dialog, int control, bool on) {
  if (ui::Dialog* d = ui::modeless_dialog(dialog)) {
    d->put_check_box(control, on);
    ui::refresh_modeless_field(dialog, control);
  }
}

// Repeated calls with the same state are harmless because the pages are kept in a set. Only the
// SAV page has its grid enabled or disabled here; for other pages the caller must do that as well,
// as Open_Output_Pages does.
void set_page_enabled(int page, bool on) {
  if (on)
    model().Disabled_Pages.erase(page);
  else
    model().Disabled_Pages.insert(page);
  if (page == kSavPage) ui::WFieldEnable(kSavGrid, on);
}

using detail::control;

// Describes the main dialog and then each page. Only static controls are listed: the tabs, lists
// and grids are created in Open_Output_Pages once the pages are shown. A page added here must also
// be shown, put on a tab and closed there and in Close_Output_Pages.
std::vector<ui::DialogResource> output_resources() {
  std::vector<ui::DialogResource> out;
  ui::DialogResource d;
  d.id = kOutputDialog;
  d.caption = "Output Information";
  d.controls = {control(1079, CK::Group, "VMF Input File"),
                control(1007, CK::Label, "VMF Update:"),
                control(kClassicalLayout, CK::CheckBox, "Classical Output Format for a Single Pattern in VMF File"),
                control(1087, CK::Group, "Output Files"),
                control(kSymBox, CK::CheckBox, "List of Symmetry operators on file (SYM)"),
                control(kRpaBox, CK::CheckBox, "Summary of refined parameters (RPA)"),
                control(kCifBox, CK::CheckBox, "Crystallographic Information File (CIF)"),
                control(ui::kButtonOk, CK::PushButton, "OK"),
                control(ui::kButtonCancel, CK::PushButton, "Cancel"),
                control(kHelpButton, CK::PushButton, "Help")};
  out.push_back(d);
  auto page = [&](int id, std::string caption, std::vector<ui::ControlResource> controls = {}) {
    ui::DialogResource r;
    r.id = id;
    r.caption = std::move(caption);
    r.controls = std::move(controls);
    out.push_back(std::move(r));
  };
  page(kGeneralPage, "General Output Information");
  page(kPhaseOutputPage, "Phases Output Information");
  page(350, "Graphical Format (SCH)", {control(23501, CK::Label, "Phases")});
  page(250, "Overlapped peaks List (INT)", {control(22501, CK::Label, "Phases")});
  page(318, "Geometric Calculations (DIS)",
       {control(23181, CK::Label, "GC= Active the Geometric Calculations"),
        control(23182, CK::Label, "BVS= Active the Bond Valence Sum calculations")});
  page(317, "Atoms Information File (ATM)", {control(23171, CK::Label, "Phases")});
  page(kPatternPage, "Patterns Output Information");
  page(kOutPage, "Output Information File (OUT)",
       {control(kShortListingBox, CK::CheckBox, "Only Information from the last cycle is printed"),
        control(21032, CK::Label, "Correlation Matrix Ouput:")});
  page(kSimPage, "Simulated Diffraction File (SIM)");
  page(kSumPage, "Summary Parameters File (SUM)");
  page(kBacPage, "Background File (BAC)");
  page(kFouPage, "Structure Factors File (FOU)");
  page(kHklPage, "Reflections File (HKL)");
  page(kPrfPage, "Refinement Profile File (PRF)");
  page(kSubPage, "Calculated Profile File (SUB)");
  page(kSavPage, "List Reflections File (SAV)");
  page(kPlotPage, "Refinement Plot on Screen");
  return out;
}

}  // namespace

// Any page number not switched off counts as enabled, even one that belongs to no page.
bool Output_Page_Enabled(int page) noexcept { return model().Disabled_Pages.count(page) == 0; }

void General_Output_Tab(std::string_view mode, const ui::Message* m) {
  job::Job_Data& j = job::Job();
  const int n = columns();
  switch (mode_letter(mode)) {
    case 'F': {
      put_box(kOutPage, kShortListingBox, j.Control.Sho > 0);
      // List entries count from 1 and Mat from 0, so Mat 2 selects entry 3. A value outside 0 to 2
      // leaves the selection alone.
      if (j.Control.Mat >= 0 && j.Control.Mat <= 2) ui::WListSelect(kMatrixList, j.Control.Mat + 1);
      for (int p = 1; p <= n; ++p) {
        const job::Pattern_Control& pc = job::Pattern(p);
        check(kListingGrid, p, 1, pc.Ls1 == 1);
        check(kListingGrid, p, 2, pc.Ls2 == 1);
        check(kListingGrid, p, 3, pc.Ls3 == 1);
        // Ipr 2 and 3 are not shown here; they appear as rows 1 and 2 of the grid on the SUB page.
        check(kListingGrid, p, 4, pc.Ipr == 1);
        // Row 6 includes row 5: Ioc 2 checks both and Ioc 1 only row 5. The M mode keeps the pair
        // in this form.
        check(kListingGrid, p, 5, pc.Ioc == 1 || pc.Ioc == 2);
        check(kListingGrid, p, 6, pc.Ioc == 2);
        // The simulation box applies only to patterns with a Job of magnitude 2 or more; for the
        // others it is cleared and locked.
        if (std::abs(pc.Job) < 2) {
          check(kSimulationGrid, p, 1, false);
          ui::WGridStateCell(kSimulationGrid, p, 1, true);
        } else {
          check(kSimulationGrid, p, 1, j.Control.Dum == 1);
        }
        check(kAnalysisGrid, p, 1, pc.Ana != 0);
      }
      break;
    }
    case 'S': {
      j.Control.Sho = dialog_box(kOutPage, kShortListingBox) ? 1 : 0;
      // Without a selection the fallback Mat + 1 cancels the subtraction, so a Mat of 0 or more
      // stays as it is; the lower bound keeps the result from going negative.
      j.Control.Mat = std::max(ui::WGetValue(kMatrixList).value_or(j.Control.Mat + 1) - 1, 0);
      // The second flag records whether some pattern had an unlocked simulation box. Without one,
      // empty boxes say nothing about the user's choice, and a Dum of 1 must not be cleared.
      bool simulation = false, simulation_shown = false;
      for (int p = 1; p <= n; ++p) {
        job::Pattern_Control& pc = job::Pattern(p);
        pc.Ls1 = checked(kListingGrid, p, 1) ? 1 : 0;
        // This writes only 0 or 1. Ls2 4, the plot on screen, is put back by the S mode of
        // Pattern_Output_Tab, which therefore has to run afterwards.
        pc.Ls2 = checked(kListingGrid, p, 2) ? 1 : 0;
        pc.Ls3 = checked(kListingGrid, p, 3) ? 1 : 0;
        // As with Ls2, the values 2 and 3 come later from the SUB grid, which overrides this box
        // when a row is chosen there.
        pc.Ipr = checked(kListingGrid, p, 4) ? 1 : 0;
        // Row 6 is tested first because it implies row 5; the other order would store 1 when both
        // are checked.
        pc.Ioc = checked(kListingGrid, p, 6) ? 2 : checked(kListingGrid, p, 5) ? 1 : 0;
        if (std::abs(pc.Job) >= 2) simulation_shown = true;
        simulation = simulation || checked(kSimulationGrid, p, 1);
        pc.Ana = checked(kAnalysisGrid, p, 1) ? 1 : 0;
      }
      // The simulation file is switched off by clearing its boxes; Dum's
      // other values (the convergence test of the refinement dialog) stay.
      if (simulation)
        j.Control.Dum = 1;
      else if (simulation_shown && j.Control.Dum == 1)
        j.Control.Dum = 0;
      break;
    }
    case 'M': {
      // Only a change that stays within the listing grid is handled; a message whose previous and
      // current fields differ is ignored.
      if (m == nullptr || m->current != kListingGrid || m->previous != m->current) break;
      const int p = ui::cell_column(m->cell), r = ui::cell_row(m->cell);
      // Unchecking row 5 takes row 6 with it, and checking row 6 brings row 5 along, so the state
      // of row 6 without row 5 does not remain after a click.
      if (r == 5 && !checked(kListingGrid, p, 5)) check(kListingGrid, p, 6, false);
      if (r == 6 && checked(kListingGrid, p, 6)) check(kListingGrid, p, 5, true);
      break;
    }
    default: break;
  }
}

void Pattern_Output_Tab(std::string_view mode, const ui::Message* m) {
  job::Job_Data& j = job::Job();
  const int n = columns();
  switch (mode_letter(mode)) {
    case 'F': {
      for (int p = 1; p <= n; ++p) {
        const job::Pattern_Control& pc = job::Pattern(p);
        // Ppl 2 and 3 are rows 1 and 2; any other value clears the column. The S mode reverses
        // this by adding 1 to the row.
        check_one(kBacGrid, p, pc.Ppl == 2 ? 1 : pc.Ppl == 3 ? 2 : 0);
        check_one(kFouGrid, p, pc.Fou >= 1 && pc.Fou <= 4 ? pc.Fou : 0);
        // The sign of Hkl has no row of its own, so only the magnitude picks one.
        const int hkl = std::abs(pc.Hkl);
        check_one(kHklGrid, p, hkl >= 1 && hkl <= 5 ? hkl : 0);
        if (hkl == 1 && std::abs(pc.Job) > 1) ui::WGridLabelRow(kHklGrid, 1, "h,k,l,mult,I_calc,2TH,d_hkl");
        // Prf 1 and -3 share row 1, values 2 to 5 are their own rows, and anything else leaves the
        // column empty.
        check_one(kPrfGrid, p, pc.Prf == 1 || pc.Prf == -3 ? 1 : pc.Prf >= 2 && pc.Prf <= 5 ? pc.Prf : 0);
        check_one(kSubGrid, p, pc.Ipr == 2 ? 1 : pc.Ipr == 3 ? 2 : 0);
      }
      // The extra bound on the grid's row count keeps the loop inside the grid should it hold
      // fewer rows than there are patterns.
      for (int p = 1; p <= npatt() && p <= ui::WGridRowCount(kSavGrid); ++p) {
        const job::Pattern_Control& pc = job::Pattern(p);
        // The SAV choice is one value for the whole job, so every pattern's row gets the same
        // check mark.
        const bool sav = j.Control.Rpa == 2;
        check(kSavGrid, 1, p, sav);
        range_cells(kSavGrid, p, sav);
        if (sav) {
          ui::WGridPutCellReal(kSavGrid, 2, p, pc.Plot_Xmin, "(f10.4)");
          ui::WGridPutCellReal(kSavGrid, 3, p, pc.Plot_Xmax, "(f10.4)");
        }
        // The plot choice is kept per pattern, unlike the SAV choice. Both grids show the same
        // limits, Plot_Xmin and Plot_Xmax.
        const bool plot = pc.Ls2 == 4;
        check(kPlotGrid, 1, p, plot);
        range_cells(kPlotGrid, p, plot);
        if (plot) {
          ui::WGridPutCellReal(kPlotGrid, 2, p, pc.Plot_Xmin, "(f10.4)");
          ui::WGridPutCellReal(kPlotGrid, 3, p, pc.Plot_Xmax, "(f10.4)");
        }
      }
      break;
    }
    case 'S': {
      for (int p = 1; p <= n; ++p) {
        job::Pattern_Control& pc = job::Pattern(p);
        const int bac = only_row(kBacGrid, p);
        // Row 1 becomes Ppl 2 and row 2 becomes 3. Zero needs its own case, since adding 1 to it
        // would store 1.
        pc.Ppl = bac == 0 ? 0 : bac + 1;
        pc.Fou = only_row(kFouGrid, p);
        pc.Hkl = only_row(kHklGrid, p);
        pc.Prf = only_row(kPrfGrid, p);
        // Written only when a row is chosen, so that the 0 or 1 General_Output_Tab has just stored
        // from the listing grid survives otherwise.
        if (const int sub = only_row(kSubGrid, p); sub != 0) pc.Ipr = sub + 1;
      }
      bool sav = false;
      for (int p = 1; p <= npatt() && p <= ui::WGridRowCount(kSavGrid); ++p) sav = sav || checked(kSavGrid, 1, p);
      // Check marks on a disabled SAV page are left out, because the RPA or CIF box then claims
      // the same job field. Rpa is not cleared here; the OK button sets it to 0 beforehand.
      if (sav && Output_Page_Enabled(kSavPage)) {
        j.Control.Rpa = 2;
        for (int p = 1; p <= npatt() && p <= ui::WGridRowCount(kSavGrid); ++p) {
          if (const std::optional<float> v = real_cell(kSavGrid, 2, p)) job::Pattern(p).Plot_Xmin = *v;
          if (const std::optional<float> v = real_cell(kSavGrid, 3, p)) job::Pattern(p).Plot_Xmax = *v;
        }
      }
      for (int p = 1; p <= npatt() && p <= ui::WGridRowCount(kPlotGrid); ++p) {
        // An unchecked row leaves Ls2 as the listing grid stored it. For a checked one, Ls2
        // becomes 4 whatever that grid said.
        if (!checked(kPlotGrid, 1, p)) continue;
        job::Pattern(p).Ls2 = 4;
        // These limits are read after those of the SAV grid and go into the same fields, so for a
        // pattern checked in both grids the plot limits are the ones kept.
        if (const std::optional<float> v = real_cell(kPlotGrid, 2, p)) job::Pattern(p).Plot_Xmin = *v;
        if (const std::optional<float> v = real_cell(kPlotGrid, 3, p)) job::Pattern(p).Plot_Xmax = *v;
      }
      break;
    }
    case 'M': {
      if (m == nullptr || m->previous != m->current) break;
      const int g = m->current;
      const int c = ui::cell_column(m->cell), r = ui::cell_row(m->cell);
      if (g == kBacGrid || g == kFouGrid || g == kHklGrid || g == kPrfGrid || g == kSubGrid) {
        // Checking a box clears the others of its column, which gives the radio button behaviour
        // only_row relies on. Unchecking needs no action and leaves the pattern without a choice.
        if (checked(g, c, r)) check_one(g, c, r);
      } else if (g == kSavGrid && c == 1) {
        // One click sets all pattern rows alike, because the job has a single SAV flag; the limit
        // cells are unlocked or locked with it.
        const bool on = checked(g, 1, r);
        for (int p = 1; p <= npatt() && p <= ui::WGridRowCount(g); ++p) {
          check(g, 1, p, on);
          range_cells(g, p, on);
        }
      } else if (g == kPlotGrid && c == 1) {
        range_cells(g, r, checked(g, 1, r));
      }
      break;
    }
    default: break;
  }
}

// RPA and CIF are stored as 1 and -1 in one job field, so checking one box clears the other. SAV
// is value 2 of that field, and its page is available only while both boxes are off. The page
// state is worked out last, from the boxes as they stand after the exclusion.
void Output_Box_Changed(int box) {
  if (box == kRpaBox && dialog_box(kOutputDialog, kRpaBox)) put_box(kOutputDialog, kCifBox, false);
  if (box == kCifBox && dialog_box(kOutputDialog, kCifBox)) put_box(kOutputDialog, kRpaBox, false);
  if (box == kRpaBox || box == kCifBox)
    set_page_enabled(kSavPage, !(dialog_box(kOutputDialog, kRpaBox) || dialog_box(kOutputDialog, kCifBox)));
}

// Must run after the S mode of Pattern_Output_Tab: a checked RPA or CIF box replaces the Rpa value
// stored there, while with both off that value, 0 or 2, stays.
void Store_Output_Main_Fields() {
  job::Job_Data& j = job::Job();
  j.Control.Vmf = ui::WGetValue(kVmfList).value_or(1) == 2 ? 2 : 1;
  std::string title(j.Files.Title.view());
  // The single pattern layout goes with the word COMM in the title, so both are changed together.
  // The word is added only when missing, which keeps repeated OKs from piling it up.
  if (dialog_box(kOutputDialog, kClassicalLayout)) {
    j.Reader.Single_Pattern_Layout = true;
    // The layout is switched off only if the box was enabled, that is with fewer than two
    // patterns. For a job with more patterns the flag and the title are left as they are.
    if (title.find("COMM") == std::string::npos) title = "COMM " + title;
  } else if (ui::modeless_dialog(kOutputDialog) != nullptr &&
             ui::modeless_dialog(kOutputDialog)->enabled(kClassicalLayout).value_or(false)) {
    j.Reader.Single_Pattern_Layout = false;
    // Five characters cover the word and the blank after it: "COMM quartz" becomes "quartz". The
    // bound handles a title that ends right after the word, where 5 would lie past the end.
    if (const std::size_t at = title.find("COMM"); at != std::string::npos) title = title.substr(std::min(at + 5, title.size()));
  }
  // The title is cut to 150 characters, which also applies after the prefix has lengthened it.
  j.Files.Title = title.substr(0, 150);
  if (dialog_box(kOutputDialog, kRpaBox)) j.Control.Rpa = 1;
  if (dialog_box(kOutputDialog, kCifBox)) j.Control.Rpa = -1;
  j.Control.Sym = dialog_box(kOutputDialog, kSymBox) ? 1 : 0;
}

// Works in a fixed order: show the dialogs, create the widgets on them, then fill these from the
// job. The fill steps look up open dialogs and existing grids, so they cannot come earlier.
void Open_Output_Pages() {
  // Drops the pages disabled during the previous opening, which may have shown another job.
  model() = Output_Model{};
  job::Job_Data& j = job::Job();
  // The main dialog's boxes get their first state in the resources, before the dialog is shown.
  detail::Install_Family_Resources(output_resources(), kOutputDialog, [&](ui::DialogResource& r) {
    for (ui::ControlResource& c : r.controls) {
      if (c.number == kClassicalLayout) {
        c.checked = npatt() < 2 && j.Reader.Single_Pattern_Layout;
        c.enabled = npatt() < 2;
      }
      if (c.number == kCifBox) c.checked = j.Control.Rpa < 0;
      if (c.number == kRpaBox) c.checked = j.Control.Rpa == 1;
      if (c.number == kSymBox) c.checked = j.Control.Sym > 0;
    }
  });
  ui::show_modeless_dialog(kOutputDialog);
  ui::WListCreate(kOutputDialog, kVmfList, ui::WidgetKind::Combo, {"Overwrite VMF File", "Create VEVAVU.NEW"});
  ui::WListSelect(kVmfList, j.Control.Vmf == 1 ? 1 : 2);
  ui::WTabsCreate(kOutputDialog, kOutputTabs, {kGeneralPage, kPatternPage, kPhaseOutputPage},
                  {"General Output Information", "Patterns Output Information", "Phases Output Information"});
  // Every page has to be open before the tabs, lists and grids below are put on it.
  for (int p : {kGeneralPage, kPatternPage, kOutPage, kSimPage, kSumPage, kBacPage, kFouPage, kHklPage, kPrfPage,
                kSubPage, kSavPage, kPlotPage, kPhaseOutputPage, 350, 250, 318, 317})
    ui::show_modeless_dialog(p);
  ui::WTabsCreate(kPhaseOutputPage, kPhaseOutputTabs, {kPhaseOutputPages.begin(), kPhaseOutputPages.end()},
                  {"Graphical Format (SCH)", "Overlapped peaks List (INT)", "Geometric Calculations (DIS)",
                   "Atoms Information File (ATM)"});
  ui::WTabsCreate(kGeneralPage, kGeneralOutputTabs, {kOutPage, kSimPage, kSumPage},
                  {"Output Information File (OUT)", "Simulated Diffraction File (SIM)", "Summary Parameters File (SUM)"});
  ui::WTabsCreate(kPatternPage, kPatternOutputTabs, {kBacPage, kFouPage, kHklPage, kPrfPage, kSubPage, kSavPage, kPlotPage},
                  {"Background File (BAC)", "Structure Factors File (FOU)", "Reflections File (HKL)",
                   "Refinement Profile File (PRF)", "Calculated Profile File (SUB)", "List Reflections File (SAV)",
                   "Refinement Plot on Screen"});
  ui::WListCreate(kOutPage, kMatrixList, ui::WidgetKind::Combo,
                  {"None", "Correlation Matrix", "Diagonal L.S. Matrix (every cycle)"});
  make_pattern_grid(kOutPage, kListingGrid);
  make_pattern_grid(kSimPage, kSimulationGrid);
  make_pattern_grid(kSumPage, kAnalysisGrid);
  make_pattern_grid(kBacPage, kBacGrid);
  make_pattern_grid(kFouPage, kFouGrid);
  make_pattern_grid(kHklPage, kHklGrid);
  make_pattern_grid(kPrfPage, kPrfGrid);
  make_pattern_grid(kSubPage, kSubGrid);
  make_range_grid(kSavPage, kSavGrid);
  make_range_grid(kPlotPage, kPlotGrid);
  General_Output_Tab("F");
  // Follows the creation of the SAV grid because that grid is disabled with its page. It applies
  // the rule of Output_Box_Changed to the state the job starts with.
  if (std::abs(j.Control.Rpa) == 1) set_page_enabled(kSavPage, false);
  Pattern_Output_Tab("F");
  Create_Phase_Output_Grids();
  // One phase with the property is enough to keep the pages enabled; at most the first 16 phases
  // are looked at.
  bool atoms = false, jbt2 = false;
  for (int k = 1; k <= std::min(j.Control.Nph, 16); ++k) {
    atoms = atoms || job::Phase(k).Nat > 0;
    jbt2 = jbt2 || job::Phase(k).Jbt == 2;
  }
  // With no Nat above 0, the geometry and atoms file pages have nothing to work on. Their grids
  // are disabled separately, since set_page_enabled does that only for the SAV page.
  if (!atoms) {
    set_page_enabled(318, false);
    set_page_enabled(317, false);
    ui::WFieldEnable(kGeometryGrid, false);
    ui::WFieldEnable(kAtomsFileGrid, false);
  }
  if (!jbt2) {
    set_page_enabled(250, false);
    ui::WFieldEnable(kOverlapGrid, false);
  }
  Phase_Output_Tab("F");
}

// Goes from the inside out: the innermost pages first, then the three pages that carry tabs, and
// the main dialog last.
void Close_Output_Pages() {
  for (int p : {kOutPage, kSimPage, kSumPage, kBacPage, kFouPage, kHklPage, kPrfPage, kSubPage, kSavPage, kPlotPage,
                350, 250, 318, 317, kGeneralPage, kPatternPage, kPhaseOutputPage})
    detail::Close_Dialog(p);
  detail::Close_Dialog(kOutputDialog);
}

// The S calls run only for OK, so Cancel leaves without storing the grids and boxes. The pages
// stay open until the loop has ended, because storing reads them.
void Output_Dialog() {
  detail::Note_Opened(kOutputDialog);
  Open_Output_Pages();
  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageFieldChanged) {
      // A box change counts only when the message names the same control in value and current. For
      // the grids the tab handlers do their own filtering with previous and current.
      if (m.value == m.current && (m.current == kRpaBox || m.current == kCifBox)) Output_Box_Changed(m.current);
      if (m.current == kListingGrid || m.current == kSimulationGrid) General_Output_Tab("M", &m);
      if (m.current == kBacGrid || m.current == kFouGrid || m.current == kHklGrid || m.current == kPrfGrid ||
          m.current == kSubGrid || m.current == kSavGrid || m.current == kPlotGrid)
        Pattern_Output_Tab("M", &m);
      if (m.current == kDrawingGrid || m.current == kOverlapGrid || m.current == kGeometryGrid ||
          m.current == kAtomsFileGrid)
        Phase_Output_Tab("M", &m);
      return detail::Loop_Step::Continue;
    }
    // Buttons are taken from the main dialog only; messages from the pages never close it.
    if (m.type != ui::kMessagePushButton || m.window != kOutputDialog) return detail::Loop_Step::Continue;
    switch (m.value) {
      case kHelpButton: {
        detail::Open_Help_Page("dialog_output.htm");
        // The tab number follows the order given to WTabsCreate: 2 is the patterns page, 3 the
        // phases page. Anything else, or no value, opens the general help.
        const int tab = ui::WGetValue(kOutputTabs).value_or(1);
        detail::Open_Help_Page(tab == 2   ? "dialog_outputpattern.htm"
                               : tab == 3 ? "dialog_outputphase.htm"
                                          : "dialog_outputgeneral.htm");
        break;
      }
      case ui::kButtonCancel: return detail::Loop_Step::Close;
      case ui::kButtonOk:
        // Cleared first because the steps below only ever set Rpa to 2, 1 or -1. Without this,
        // unchecking all three choices would leave the old value in the job.
        job::Job().Control.Rpa = 0;
        // The order matters: the general page stores the plain values of Ls2 and Ipr, the pattern
        // page then overrides them where needed, and the main fields have the last word on Rpa.
        General_Output_Tab("S");
        Pattern_Output_Tab("S");
        Phase_Output_Tab("S");
        Store_Output_Main_Fields();
        Mark_Job_Changed();
        return detail::Loop_Step::Close;
      default: break;
    }
    return detail::Loop_Step::Continue;
  };
  detail::Run_Dialog_Loop(kOutputDialog, handle);
  Close_Output_Pages();
}

}  // namespace editor::dialogs
