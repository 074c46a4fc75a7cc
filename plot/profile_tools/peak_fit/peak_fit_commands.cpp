// The set-up dialogs of the two fits, the dispatch by x-space and the two
// menu commands of the profile-fitting tool.
#include "plot/profile_tools/peak_fit/peak_fit_commands.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "foundations/messages.h"
#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/peak_fit/peak_fit_irf.h"
#include "plot/profile_tools/peak_fit/peak_fit_pik.h"
#include "plot/profile_tools/peak_fit/peak_fit_state.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search.h"
#include "plot/profile_tools/search/profile_search_commands.h"
#include "plot/views/views_state.h"
#include "scattering/peaks.h"

namespace plot::profile_tools {

namespace ui = platform::ui;
namespace tio = tavelox::textio;
namespace msg = tavelox::messages;

namespace {

// The estimate of an integrated intensity from a detected height and FWHM:
// the area of a unit-height pseudo-Voigt of mixing 1/2 per unit width.
constexpr float kAreaFactor = 1.0644670f;

ui::ControlResource control(int number, ui::ControlKind kind, std::string caption, std::string text = {}) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  c.text = std::move(text);
  return c;
}

ui::GridColumn real_column(std::string caption, std::string format = "(f12.6)") {
  ui::GridColumn c;
  c.kind = ui::CellKind::Real;
  c.caption = std::move(caption);
  c.format = std::move(format);
  return c;
}

ui::GridColumn box_column(std::string caption = "Ref") {
  ui::GridColumn c;
  c.kind = ui::CellKind::CheckBox;
  c.caption = std::move(caption);
  return c;
}

// A cell's number, or nothing when it does not read.
std::optional<float> cell(int grid, int column, int row) {
  // A missing value, the kit's undefined marker and an infinite or NaN number all come back as
  // nothing, so the set-ups need one test per cell and no such value enters the fit tables.
  const std::optional<double> v = ui::WGridGetCellReal(grid, column, row);
  if (!v || *v == ui::kUndefinedReal || !std::isfinite(*v)) return std::nullopt;
  return static_cast<float>(*v);
}

// A box that does not read counts as 0, so its parameter stays fixed, or its peak unused, without
// a message.
int box(int grid, int column, int row) { return ui::WGridGetCellCheckBox(grid, column, row).value_or(false) ? 1 : 0; }

void put_real(int grid, int column, int row, float v) { ui::WGridPutCellReal(grid, column, row, v); }
void put_box(int grid, int column, int row, int flag) { ui::WGridPutCellCheckBox(grid, column, row, flag != 0); }

// Grid rows and columns count from 1, while the tables behind them count from 0; hence the i - 1
// and j - 1 conversions in the code below.
void set_column(int grid, int column, int rows, bool on) {
  for (int r = 1; r <= rows; ++r) ui::WGridPutCellCheckBox(grid, column, r, on);
}

// Left-aligned in at least four characters for the messages: 7 gives "7" and three blanks, while
// 12345 stays whole.
std::string row_text(int i) {
  std::string s = std::to_string(i);
  if (s.size() < 4) s.resize(4, ' ');
  return s;
}

// Background points and their flags in increasing position, so the model
// finds the bracketing nodes.
void sort_background(int n) {
  // The count is held to the search table's size, so a negative or too large n cannot index
  // outside it; with 0 or 1 point the rest changes nothing.
  n = std::clamp(n, 0, kMaxSearchMarks);
  Background_Points_Table& b = Background_Points();
  Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  // Sorts indices rather than values, so that position, intensity and flag of a point move
  // together. Positions 30, 10, 20 give the order 1, 2, 0. Points at equal positions keep their
  // former order.
  std::stable_sort(order.begin(), order.end(), [&](int i, int j) {
    return b.Position[static_cast<std::size_t>(i)] < b.Position[static_cast<std::size_t>(j)];
  });
  // Both sources are copied first: writing b and the flags in place would overwrite entries that a
  // later k still has to read.
  const Background_Points_Table old = b;
  const auto flags = fd.Bkg_Flags;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const auto o = static_cast<std::size_t>(order[k]);
    b.Position[k] = old.Position[o];
    b.Intensity[k] = old.Intensity[o];
    fd.Bkg_Flags[k] = flags[o];
  }
}

// Step 5 of both set-ups: a short background line of the search rebuilt
// from the range and every other found peak, or the range taken from the
// line. A short line that a .pik file gave stays as it is: the reader fills
// no found peaks and no range heights to rebuild it from, and a fit with one
// peak writes such a file itself. A single point cannot give the range: the
// file's range stays, with the point's height at both ends (a flat line).
void prepare_background() {
  Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  Background_Points_Table& b = Background_Points();
  // Asked before anything is changed, because the branches below rewrite the line and the answer
  // is needed again at the end.
  const bool from_file = Is_Pik_Background_Line();
  if (N_Background_Points() < 3 && !from_file) {
    // With 5 found peaks n is 2: the nodes are the range start, found peaks 1 and 3, and the range
    // end, so Nbac becomes 4. With one found peak, or none, n is 0 and the line has just its two
    // ends.
    const int n = N_Found_Peaks() / 2;
    b.Position[0] = fd.Fit_Start.X, b.Intensity[0] = fd.Fit_Start.Y;
    int k = 0, j = 1;
    for (; j <= n && k < N_Found_Peaks(); ++j, k += 2) {
      b.Position[static_cast<std::size_t>(j)] = Found_Peaks().Position[static_cast<std::size_t>(k)];
      b.Intensity[static_cast<std::size_t>(j)] = Found_Peaks().Background[static_cast<std::size_t>(k)];
    }
    b.Position[static_cast<std::size_t>(j)] = fd.Fit_End.X;
    b.Intensity[static_cast<std::size_t>(j)] = fd.Fit_End.Y;
    fd.Nbac = j + 1;
    N_Background_Points() = fd.Nbac;
    // The search's peaks need not come in increasing position, nor lie within the range, so the
    // rebuilt line is sorted too. The range itself is left as it was.
    sort_background(fd.Nbac);
  } else if (N_Background_Points() == 1) {
    // Reached just for a line from a file, since a single point of the search is rebuilt above. No
    // sort is needed, and the X limits are left alone.
    fd.Nbac = 1;
    fd.Fit_Start.Y = fd.Fit_End.Y = b.Intensity[0];
  } else {
    fd.Nbac = std::min(N_Background_Points(), kMaxFitBackground);
    sort_background(fd.Nbac);
    // Both set-ups refuse an empty background through fit_selection_ready before they come here,
    // so Nbac is at least 1 and this index is valid. After the sort the first and last nodes are
    // the lowest and highest positions, which become the fit range.
    const auto last = static_cast<std::size_t>(fd.Nbac - 1);
    fd.Fit_Start.X = b.Position[0], fd.Fit_Start.Y = b.Intensity[0];
    fd.Fit_End.X = b.Position[last], fd.Fit_End.Y = b.Intensity[last];
  }
  // The sorted file line is still the file's.
  if (from_file) Note_Pik_Background_Line();
}

// The background grid of either dialog.
void fill_background_grid(int owner, int grid, const char* caption) {
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  // The grid has at least two rows, but the loop below fills just Nbac of them; with a single node
  // the second row stays empty and is not read back either.
  const int rows = std::max(fd.Nbac, 2);
  ui::WGridCreate(owner, grid, {real_column(caption, "(f12.4)"), real_column("Background", "(f12.4)"), box_column()},
                  rows, rows);
  for (int i = 1; i <= fd.Nbac; ++i) {
    const auto u = static_cast<std::size_t>(i - 1);
    put_real(grid, 1, i, Background_Points().Position[u]);
    put_real(grid, 2, i, Background_Points().Intensity[u]);
    put_box(grid, 3, i, fd.Bkg_Flags[u]);
  }
}

// Step 10.4 of both set-ups.
void read_background_grid(int grid, int first_parameter, Fit_Parameter_Vector& v) {
  Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  // Node i goes to index first_parameter + i - 1 of the vector. The 2Theta set-up passes 9, so its
  // third node lands at 11; the TOF set-up passes 6, so the same node lands at 8.
  for (int i = 1; i <= fd.Nbac; ++i) {
    const auto u = static_cast<std::size_t>(i - 1);
    const std::optional<float> x = cell(grid, 1, i), y = cell(grid, 2, i);
    if (!x || !y) {
      // A bad line does not stop the set-up: the node keeps its former position and intensity and
      // is held fixed, and that former intensity is what goes into the vector below. Each bad line
      // gives its own message.
      msg::Error_Stop_Message(" Error in the Background parameters on line: " + row_text(i) + "!");
      fd.Bkg_Flags[u] = 0;
    } else {
      Background_Points().Position[u] = *x;
      Background_Points().Intensity[u] = *y;
      fd.Bkg_Flags[u] = box(grid, 3, i);
    }
    v.Value[static_cast<std::size_t>(first_parameter + i - 1)] = Background_Points().Intensity[u];
    v.Code[static_cast<std::size_t>(first_parameter + i - 1)] = static_cast<std::int16_t>(fd.Bkg_Flags[u]);
  }
}

// Peak rows below Npeak (up to 5) shown inactive.
void grey_spare_rows(int grid, int columns) {
  // With 3 peaks, rows 4 and 5 are greyed; with 5 or more the loop does nothing. Both callers
  // create their peak grid with at least 5 rows, so the rows exist.
  for (int r = Peak_Fit_Data().Npeak + 1; r <= 5; ++r)
    for (int c = 1; c <= columns; ++c) ui::WGridStateCell(grid, c, r, true);
}

void close_dialog(int id) {
  // The spin field, lists and grids were created with this dialog as their owner, so they are
  // taken away along with it, before the dialog closes.
  ui::remove_widgets_of(id);
  ui::close_modeless_dialog(id);
}

std::string field_text(int dialog, int control_number) {
  const ui::Dialog* d = ui::modeless_dialog(dialog);
  // A dialog that is not open and a field without a value both read as empty text; the TOF set-up
  // then keeps its former coefficient because the text does not parse.
  return d == nullptr ? std::string() : d->get_string(control_number).value_or("");
}

void put_field(int dialog, int control_number, std::string_view text) {
  if (ui::Dialog* d = ui::modeless_dialog(dialog); d != nullptr) {
    d->put_string(control_number, text);
    ui::refresh_modeless_field(dialog, control_number);
  }
}

bool field_box(int dialog, int control_number) {
  const ui::Dialog* d = ui::modeless_dialog(dialog);
  return d != nullptr && d->get_check_box(control_number).value_or(false);
}

// "Load IRF file": the name into its field, the file read; true when read.
bool load_irf(int dialog, int name_field) {
  // Returns true just when a file was chosen and read, and the callers take values from
  // Fit_Resolution() in that case alone. The name is shown before the read, so after a failed one
  // the field still holds the name of the file that failed.
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Open;
  sel.filter = "Instrumental Resolution Files|*.irf|";
  sel.title = "Vellumar: TOF Fitting Procedure";
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  if (!chosen) {
    put_field(dialog, name_field, " ");
    return false;
  }
  put_field(dialog, name_field, *chosen);
  if (tio::is_blank(*chosen)) return false;
  if (Read_IRF_For_Fitting(*chosen) != 0) {
    msg::Error_Stop_Message(Peak_Fit_Error_Text());
    return false;
  }
  return true;
}

enum class Loop { Again, Ok, Cancel };

// Waits for the dialog's buttons; others go to handle.
template <class Handle>
Loop next_button(int dialog, Handle&& handle) {
  // Runs its own message loop while the dialog is open. Closing the main window counts as Cancel,
  // like closing the dialog, and an exposed main window has to be repainted here because this loop
  // is what receives the message. Other messages, and buttons of other windows, are dropped. The
  // remaining buttons are handled without leaving the loop.
  for (;;) {
    const ui::Message m = ui::wait_message();
    if (m.type == ui::MessageType::CloseRequest && (m.window == dialog || m.window == ui::kMainWindow))
      return Loop::Cancel;
    if (m.type == ui::MessageType::Expose && m.window == ui::kMainWindow) {
      views::Plot_Repaint();
      continue;
    }
    if (m.type != ui::kMessagePushButton || m.window != dialog) continue;
    if (m.value == ui::kButtonOk) return Loop::Ok;
    if (m.value == ui::kButtonCancel) return Loop::Cancel;
    handle(m.value);
  }
}

void copy_to_state(Fit_Parameter_Vector& v, int np) { Copy_Parameter_Vector(v, np, Peak_Fit_State()); }

// The background line and the peaks to fit are chosen: false, with a
// message, while one is not. The search's peaks, when it found some, are
// the ones fitted.
bool fit_selection_ready(Peak_Fit_Data_Type& fd) {
  // Both set-ups call this first, before a dialog opens, so a refusal leaves nothing to close.
  // Later code relies on what it assures: at least one background point, and a peak count that is
  // not zero.
  if (N_Background_Points() < 1) {
    msg::Error_Stop_Message("ERROR: The background line is not yet selected!");
    return false;
  }
  // Without found peaks Npeak keeps its value, which is how peaks read from a .pik file get
  // through. Found peaks beyond kMaxFitPeaks are left out.
  if (N_Found_Peaks() != 0) fd.Npeak = std::min(N_Found_Peaks(), kMaxFitPeaks);
  if (fd.Npeak == 0) {
    msg::Error_Stop_Message("ERROR: No peak has been selected!");
    return false;
  }
  return true;
}

// The six global values, each with its refinement box after it, in the one
// row of grid.
void show_globals(int grid, const Peak_Fit_Data_Type& fd) {
  // Value i sits in column 2i + 1 and its box in column 2i + 2, so the sixth pair is in columns 11
  // and 12. take_globals reads the same layout, and both dialogs build their columns to match it.
  for (int i = 0; i < 6; ++i) {
    put_real(grid, 2 * i + 1, 1, fd.Global_Par[static_cast<std::size_t>(i)]);
    put_box(grid, 2 * i + 2, 1, fd.Global_Flags[static_cast<std::size_t>(i)]);
  }
}
// Read back: false, and nothing stored, while one value is not a number.
bool take_globals(int grid, Peak_Fit_Data_Type& fd) {
  // Values are gathered here and stored after all six have been read; if the sixth is bad, the
  // first five in fd are still the former ones.
  std::array<float, 6> g{};
  for (int i = 0; i < 6; ++i) {
    const std::optional<float> x = cell(grid, 2 * i + 1, 1);
    if (!x) return false;
    g[static_cast<std::size_t>(i)] = *x;
  }
  for (int i = 0; i < 6; ++i) {
    fd.Global_Par[static_cast<std::size_t>(i)] = g[static_cast<std::size_t>(i)];
    fd.Global_Flags[static_cast<std::size_t>(i)] = box(grid, 2 * i + 2, 1);
  }
  return true;
}

// A peak row that does not read is told and left out of the fit.
void reject_peak(Fit_Peak_Type& p, int row) {
  // The peak keeps its slot and its former numbers, and Npeak is not lowered, so the other peaks
  // stay in line with their grid rows. With the flags cleared, none of its values is marked for
  // refinement.
  msg::Error_Stop_Message(" Error in the Peak parameters on line: " + row_text(row) + "!");
  p.Use = 0;
  p.Flags.fill(0);
}

}  // namespace

std::vector<ui::DialogResource> Peak_Fit_Dialog_Resources() {
  using K = ui::ControlKind;
  auto button = [](int n, std::string caption) { return control(n, K::PushButton, std::move(caption)); };
  // Buttons 1718 and 1719 and the Plot Individual Peaks box carry the same numbers in both
  // dialogs. This causes no clash in next_button, which also compares the window.
  ui::DialogResource cw{kDialogCwFit, "Starting parameters for CWL data profile fitting procedure", {}};
  // The kit lays the controls out in their order, buttons in one row:
  // the two that end the dialog come first, where a narrow screen keeps them.
  cw.controls = {button(ui::kButtonOk, "OK/Start Refinement"),
                 button(ui::kButtonCancel, "Cancel"),
                 button(kLoadIrfButton, "Load IRF file"),
                 control(1611, K::Label, "Number of Cycles:"),
                 control(1636, K::Label, "IRF  File"),
                 control(kCwIrfName, K::Text, "", ""),
                 button(1718, "Vary all backg. points"),
                 button(1719, "Fix all backg. points"),
                 button(1727, "Vary all 2Theta_Positions"),
                 button(1728, "Fix all 2Theta_Positions"),
                 button(1729, "Vary all Shift-FWHM"),
                 button(1730, "Fix all Shift-FWHM"),
                 button(1731, "Vary all Shift-ETA"),
                 button(1732, "Fix all Shift-ETA"),
                 button(1733, "Fix all Shifts"),
                 button(1726, "Nullify all Shifts"),
                 control(kPlotPeaksBox, K::CheckBox, "Plot Individual Peaks"),
                 control(kSaveCalcBox, K::CheckBox, "Save Calculated Pattern")};
  ui::DialogResource tof{kDialogTofFit, "Starting parameters for TOF data profile fitting procedure", {}};
  tof.controls = {button(ui::kButtonOk, "OK/Start Refinement"),
                  button(ui::kButtonCancel, "Cancel"),
                  button(kLoadIrfButton, "Load IRF file"),
                  control(1040, K::Label, "Number of Cycles:"),
                  control(1041, K::Label, "d to TOF Coeff:"),
                  control(kTofD2tof, K::Text, "", "6000.0"),
                  control(1045, K::Label, "IRF  File"),
                  control(kTofIrfName, K::Text, "", ""),
                  button(1718, "Vary all backg. points"),
                  button(1719, "Fix all backg. points"),
                  button(1723, "Vary all TOF_Positions"),
                  button(1724, "Fix all TOF_Positions"),
                  control(kPlotPeaksBox, K::CheckBox, "Plot Individual Peaks")};
  // The cycles' spin field, made when the dialog is shown, beside its label.
  cw.controls[3].beside = kCwCycles;
  // Index 3 is the "Number of Cycles:" label in both lists. A control inserted before it, or a
  // change of order, must be followed by a new index here and in the line above.
  tof.controls[3].beside = kTofCycles;
  return {cw, tof};
}

void Setup_2Theta_Fit(bool& error) {
  Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  // Steps 1 and 2.
  error = !fit_selection_ready(fd);
  if (error) return;
  tavelox::peaks::Init_Gauss_Legendre_Points();
  // Steps 4 to 6.
  if (!ui::show_modeless_dialog(kDialogCwFit)) {
    error = true;
    return;
  }
  const int D = kDialogCwFit;
  // The spin field takes 1 to 1000, so a stored count outside that is shown at the nearest limit:
  // 0 appears as 1.
  ui::WSpinCreate(D, kCwCycles, 1, 1000, std::clamp(fd.Fit_Cycles, 1, 1000));
  fd.Create_IRF = false;
  ui::WListCreate(D, kCwIrfRadio, ui::WidgetKind::Radio, {"None", "Create .IRF File", "Create .IPC File"});
  ui::WListSelect(kCwIrfRadio, 1);
  prepare_background();
  fill_background_grid(D, kCwBackgroundGrid, "2Theta");
  ui::WGridCreate(D, kCwWaveGrid, {real_column("Lambda1"), real_column("Lambda2"), real_column("I (Ka2/Ka1)"), box_column()},
                  1, 1);
  put_real(kCwWaveGrid, 1, 1, fd.Lambda1);
  put_real(kCwWaveGrid, 2, 1, fd.Lambda2);
  put_real(kCwWaveGrid, 3, 1, fd.Ratio);
  put_box(kCwWaveGrid, 4, 1, fd.Ratio_Flag);
  static constexpr std::array<const char*, 6> kProfile = {"U", "V", "W", "Z", "Eta", "X"};
  std::vector<ui::GridColumn> pc;
  // Each of the six names gives a value column followed by its box column, the order show_globals
  // and take_globals count on. The names also fix what the slots of Global_Par mean here: 3 is Z,
  // 4 is Eta, 5 is X.
  for (const char* c : kProfile) pc.push_back(real_column(c)), pc.push_back(box_column());
  ui::WGridCreate(D, kCwProfileGrid, pc, 1, 1);
  show_globals(kCwProfileGrid, fd);
  ui::WGridCreate(D, kCwAsymGrid, {real_column("S_L"), box_column(), real_column("D_L"), box_column()}, 1, 1);
  for (int i = 0; i < 2; ++i) {
    put_real(kCwAsymGrid, 2 * i + 1, 1, fd.Asym[static_cast<std::size_t>(i)]);
    put_box(kCwAsymGrid, 2 * i + 2, 1, fd.Asym_Flags[static_cast<std::size_t>(i)]);
  }
  ui::WGridCreate(D, kCwPeakGrid,
                  {box_column("Use"), real_column("2Theta-Position"), box_column(), real_column("Intensity", "(f14.4)"),
                   box_column(), real_column("Shift FWHM"), box_column(), real_column("Shift ETA"), box_column()},
                  std::max(fd.Npeak, 5), std::max(fd.Npeak, 5));
  // Intensities from a file or an earlier fit are shown as they are. Otherwise the stored number
  // is a detected height and is turned into an area: height 100 with width 0.2 gives 100 x
  // 1.064467 x 0.2, about 21.29. Converting an integrated value as well would scale it a second
  // time.
  const bool integrated = fd.Intensities_From_File || fd.Intensities_Fitted;
  for (int j = 1; j <= fd.Npeak; ++j) {
    const Fit_Peak_Type& p = fd.Fit_Peaks[static_cast<std::size_t>(j - 1)];
    put_box(kCwPeakGrid, 1, j, p.Use);
    put_real(kCwPeakGrid, 2, j, p.Position);
    put_box(kCwPeakGrid, 3, j, p.Flags[0]);
    put_real(kCwPeakGrid, 4, j, integrated ? p.Intensity : p.Intensity * kAreaFactor * p.Shift_Width);
    put_box(kCwPeakGrid, 5, j, p.Flags[1]);
    put_real(kCwPeakGrid, 6, j, p.Shift_Width);
    put_box(kCwPeakGrid, 7, j, p.Flags[2]);
    put_real(kCwPeakGrid, 8, j, p.Shift_Eta);
    put_box(kCwPeakGrid, 9, j, p.Flags[3]);
  }
  grey_spare_rows(kCwPeakGrid, 9);

  // Steps 7 and 8.
  const Loop end = next_button(D, [&](int b) {
    switch (b) {
      case kLoadIrfButton:
        // Just the parts the file holds replace values; the others stay. Each is written to fd and
        // also to its grid, because OK reads the grids back and would otherwise restore the old
        // numbers. The refinement boxes are not touched. As fd changes at once, a later Cancel
        // does not bring the former values back.
        if (load_irf(D, kCwIrfName)) {
          const Fit_Resolution_Type& r = Fit_Resolution();
          if (r.Has_Wave) {
            fd.Lambda1 = r.Wave[0], fd.Lambda2 = r.Wave[1], fd.Ratio = r.Wave[2];
            for (int c = 0; c < 3; ++c) put_real(kCwWaveGrid, c + 1, 1, r.Wave[static_cast<std::size_t>(c)]);
          }
          if (r.Has_Asym) {
            fd.Asym = r.Asym;
            put_real(kCwAsymGrid, 1, 1, r.Asym[0]);
            put_real(kCwAsymGrid, 3, 1, r.Asym[1]);
          }
          if (r.Has_Six_Rows) {
            // The file's order differs from the grid's: a row 1, 2, 3, 4, 5, 6 becomes U=1, V=2,
            // W=3, Z=6, Eta=5, X=4.
            const auto& s = r.Six_Value_Rows[0];
            // U V W from values 1-3, X from 4, Eta0 from 5, Z from 6.
            fd.Global_Par = {s[0], s[1], s[2], s[5], s[4], s[3]};
            for (int i = 0; i < 6; ++i) put_real(kCwProfileGrid, 2 * i + 1, 1, fd.Global_Par[static_cast<std::size_t>(i)]);
          }
        }
        break;
      case 1718: set_column(kCwBackgroundGrid, 3, fd.Nbac, true); break;
      case 1719: set_column(kCwBackgroundGrid, 3, fd.Nbac, false); break;
      case 1727: set_column(kCwPeakGrid, 3, fd.Npeak, true); break;
      case 1728: set_column(kCwPeakGrid, 3, fd.Npeak, false); break;
      case 1729: set_column(kCwPeakGrid, 7, fd.Npeak, true); break;
      case 1730: set_column(kCwPeakGrid, 7, fd.Npeak, false); break;
      case 1731: set_column(kCwPeakGrid, 9, fd.Npeak, true); break;
      case 1732: set_column(kCwPeakGrid, 9, fd.Npeak, false); break;
      case 1733:
        set_column(kCwPeakGrid, 7, fd.Npeak, false);
        set_column(kCwPeakGrid, 9, fd.Npeak, false);
        break;
      case 1726:
        // Sets the FWHM and ETA shifts to zero but leaves their boxes, so a shift marked for
        // refinement still varies, now starting from zero.
        for (int r = 1; r <= fd.Npeak; ++r) put_real(kCwPeakGrid, 6, r, 0.0f), put_real(kCwPeakGrid, 8, r, 0.0f);
        break;
      default: break;
    }
  });
  if (end == Loop::Cancel) {
    error = true;
    close_dialog(D);
    return;
  }
  // Step 10.
  Fit_Parameter_Vector v;
  // From here the grids are read back into fd. A spin field without a value keeps the former
  // count, which is also the limit on evaluations given to the fit.
  fd.Fit_Cycles = ui::WGetValue(kCwCycles).value_or(fd.Fit_Cycles);
  Peak_Fit_Conditions().max_evals = fd.Fit_Cycles;
  // List entries count from 1, so 2 is "Create .IRF File"; a missing selection is taken as 1,
  // "None".
  fd.Create_IRF = ui::WGetValue(kCwIrfRadio).value_or(1) == 2;
  if (field_box(D, kPlotPeaksBox)) fd.Plot_Individual_Peaks = true;
  read_background_grid(kCwBackgroundGrid, 9, v);
  // All three are read before one is stored. Unlike a bad background or peak line, a bad field
  // here ends the set-up with error set, and the dialog closes.
  const std::optional<float> l1 = cell(kCwWaveGrid, 1, 1), l2 = cell(kCwWaveGrid, 2, 1), ra = cell(kCwWaveGrid, 3, 1);
  if (!l1 || !l2 || !ra) {
    msg::Error_Stop_Message(" Error in the wavelength fields!");
    error = true;
    close_dialog(D);
    return;
  }
  fd.Lambda1 = *l1, fd.Lambda2 = *l2, fd.Ratio = *ra;
  fd.Ratio_Flag = box(kCwWaveGrid, 4, 1);
  // Wavelengths closer than 0.000001 count as one line. With 1.5406 and 1.5444 Doublet is 1 and
  // Lambda_Ratio about 1.00247; with two equal values they are 0 and 1.
  fd.Doublet = std::abs(fd.Lambda1 - fd.Lambda2) >= 1.0e-6f ? 1 : 0;
  // A zero first wavelength gives no ratio: one line then.
  if (fd.Lambda1 == 0.0f) fd.Doublet = 0;
  // Divides just when Doublet is 1, which the zero test above rules out for a zero first
  // wavelength.
  fd.Lambda_Ratio = fd.Doublet == 1 ? fd.Lambda2 / fd.Lambda1 : 1.0f;
  if (!take_globals(kCwProfileGrid, fd)) {
    msg::Error_Stop_Message(" Errors in the Profiles parameters!");
    error = true;
    close_dialog(D);
    return;
  }
  const std::optional<float> sl = cell(kCwAsymGrid, 1, 1), dl = cell(kCwAsymGrid, 3, 1);
  if (!sl || !dl) {
    msg::Error_Stop_Message(" Errors in the Asymmetry parameters!");
    error = true;
    close_dialog(D);
    return;
  }
  fd.Asym = {*sl, *dl};
  fd.Asym_Flags = {box(kCwAsymGrid, 2, 1), box(kCwAsymGrid, 4, 1)};
  for (int j = 1; j <= fd.Npeak; ++j) {
    Fit_Peak_Type& p = fd.Fit_Peaks[static_cast<std::size_t>(j - 1)];
    const std::optional<float> a = cell(kCwPeakGrid, 2, j), b = cell(kCwPeakGrid, 4, j), c = cell(kCwPeakGrid, 6, j),
                               d = cell(kCwPeakGrid, 8, j);
    // A row is stored when all four of its numbers read, so a peak does not end up with a mixture
    // of new and former values. The fit goes on with the remaining rows.
    if (!a || !b || !c || !d) {
      reject_peak(p, j);
      continue;
    }
    p.Position = *a, p.Intensity = *b, p.Shift_Width = *c, p.Shift_Eta = *d;
    p.Use = box(kCwPeakGrid, 1, j);
    // Flags 0 to 3 come from columns 3, 5, 7 and 9: position, intensity, FWHM shift, ETA shift. In
    // the TOF set-up slot 3 belongs to Sh-Alpha and the Eta shift has slot 5, so the slots have no
    // common meaning across the two fits.
    for (int q = 0; q < 4; ++q) p.Flags[static_cast<std::size_t>(q)] = box(kCwPeakGrid, 3 + 2 * q, j);
  }
  // Comes after the grids are read, as it works from the values just stored in fd and the
  // background table. Its result is the number of parameters that the next line copies to the
  // fit's state.
  const int np = Fill_CW_Parameters(v, Background_Points().Intensity.data(), fd.Nbac, fd.Ratio_Flag);
  copy_to_state(v, np);
  close_dialog(D);
}

void Setup_TOF_Fit(bool& error) {
  Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  error = !fit_selection_ready(fd);
  if (error) return;
  // Has to come before the Sig-1 estimate, which divides by the fit range: this call may replace
  // Fit_Start and Fit_End with the ends of the background line.
  prepare_background();
  // Step 4: a starting Sig-1 from the detected widths.
  if (fd.Peaks_Auto_Detected) {
    const float range = fd.Fit_End.X - fd.Fit_Start.X;
    // A range of zero width would divide by zero, so the estimate is then skipped and the former
    // Sig_1 stays.
    if (range != 0.0f) {
      // 2.35482 is the ratio of FWHM to sigma of a Gaussian. For a range of 10000 gg is about
      // 0.4247 and its square 0.1803, so a mean detected width of 20 gives a starting Sig_1 of
      // about 3.61. Npeak is not zero here, as fit_selection_ready has checked.
      const float gg = 10000.0f / (range * 2.35482f);
      float s = 0.0f;
      for (int j = 0; j < fd.Npeak; ++j) s += fd.Fit_Peaks[static_cast<std::size_t>(j)].Shift_Width;
      fd.Global_Par[3] = gg * gg * s / static_cast<float>(fd.Npeak);
      fd.Global_Flags[3] = 1;
    }
    // The detected widths have served their purpose and the same field now holds the Sh-Sigma
    // correction, so it starts at zero and fixed. The cleared marker keeps a repeated set-up from
    // computing Sig_1 again out of fitted shifts.
    for (Fit_Peak_Type& p : fd.Fit_Peaks) p.Shift_Width = 0.0f, p.Flags[2] = 0;
    fd.Peaks_Auto_Detected = false;
  }
  // Step 5.
  fd.Bkg_Flags.fill(1);
  // Zero, negative or very small Alpha and Beta are replaced by starting values; anything from
  // 0.0001 up is kept.
  if (fd.Global_Par[0] < 1.0e-4f) fd.Global_Par[0] = 0.7f;
  if (fd.Global_Par[1] < 1.0e-4f) fd.Global_Par[1] = 0.3f;
  if (!ui::show_modeless_dialog(kDialogTofFit)) {
    error = true;
    return;
  }
  const int D = kDialogTofFit;
  ui::WSpinCreate(D, kTofCycles, 1, 1000, std::clamp(fd.Fit_Cycles, 1, 1000));
  put_field(D, kTofD2tof, std::string(tio::trim(tio::fmt_f(fd.d2tof, 14, 4))));
  fill_background_grid(D, kTofBackgroundGrid, "TOF");
  static constexpr std::array<const char*, 6> kGlobal = {"Alpha", "Beta", "Sig_2", "Sig_1", "Sig_0", "Eta"};
  std::vector<ui::GridColumn> gc;
  for (const char* c : kGlobal) gc.push_back(real_column(c, "(f12.5)")), gc.push_back(box_column());
  ui::WGridCreate(D, kTofGlobalGrid, gc, 1, 1);
  show_globals(kTofGlobalGrid, fd);
  ui::WGridCreate(D, kTofPeakGrid,
                  {box_column("Use"), real_column("TOF-Pos.", "(f10.3)"), box_column(),
                   real_column("Intensity", "(f10.1)"), box_column(), real_column("Sh-Sigma", "(f8.3)"), box_column(),
                   real_column("Sh-Alpha", "(f8.5)"), box_column(), real_column("Sh-Beta", "(f8.5)"), box_column(),
                   real_column("Sh-Eta", "(f8.5)"), box_column()},
                  std::max(fd.Npeak, 5), std::max(fd.Npeak, 5));
  for (int j = 1; j <= fd.Npeak; ++j) {
    const Fit_Peak_Type& p = fd.Fit_Peaks[static_cast<std::size_t>(j - 1)];
    // The order of this array must match the columns made above and the read-back below: value q
    // is in column 2 + 2q and its box in 3 + 2q, so the position takes columns 2 and 3 and Sh-Eta
    // 12 and 13.
    const std::array<float, 6> v = {p.Position, p.Intensity, p.Shift_Width, p.Shift_Alpha, p.Shift_Beta, p.Shift_Eta};
    put_box(kTofPeakGrid, 1, j, p.Use);
    for (int q = 0; q < 6; ++q) {
      put_real(kTofPeakGrid, 2 + 2 * q, j, v[static_cast<std::size_t>(q)]);
      put_box(kTofPeakGrid, 3 + 2 * q, j, p.Flags[static_cast<std::size_t>(q)]);
    }
  }
  grey_spare_rows(kTofPeakGrid, 13);

  // Goes round again just when the global values do not read, so the user can correct them with
  // the dialog still open. The 2Theta set-up closes its dialog in that case. Each pass reads the
  // fields anew into a fresh parameter vector.
  for (;;) {
    const Loop end = next_button(D, [&](int b) {
      switch (b) {
        case kLoadIrfButton:
          if (load_irf(D, kTofIrfName)) {
            const Fit_Resolution_Type& r = Fit_Resolution();
            if (r.Has_D2tof) {
              fd.d2tof = r.D2tof[0];
              put_field(D, kTofD2tof, std::string(tio::trim(tio::fmt_f(fd.d2tof, 14, 4))));
            }
            // The three sigma values go to Sig_2, Sig_1 and Sig_0 in that order.
            if (r.Has_Sigma) fd.Global_Par[2] = r.Sigma[0], fd.Global_Par[3] = r.Sigma[1], fd.Global_Par[4] = r.Sigma[2];
            if (r.Has_Alfbe) fd.Global_Par[0] = r.Alfbe[2], fd.Global_Par[1] = r.Alfbe[1];
            // Tested after Alfbe, so when a file holds both sets this one decides Alpha and Beta.
            if (r.Has_Alfbt) fd.Global_Par[0] = r.Alfbt[2], fd.Global_Par[1] = r.Alfbt[1];
            // Five values, since Eta has no counterpart in what is taken from the file and its
            // cell stays as typed. The other five are all rewritten from fd, so a number typed
            // there but not yet confirmed is lost even where the file gave no replacement.
            for (int i = 0; i < 5; ++i) put_real(kTofGlobalGrid, 2 * i + 1, 1, fd.Global_Par[static_cast<std::size_t>(i)]);
          }
          break;
        case 1718: set_column(kTofBackgroundGrid, 3, fd.Nbac, true); break;
        case 1719: set_column(kTofBackgroundGrid, 3, fd.Nbac, false); break;
        case 1723: set_column(kTofPeakGrid, 3, fd.Npeak, true); break;
        case 1724: set_column(kTofPeakGrid, 3, fd.Npeak, false); break;
        default: break;
      }
    });
    if (end == Loop::Cancel) {
      error = true;
      close_dialog(D);
      return;
    }
    Fit_Parameter_Vector v;
    fd.Fit_Cycles = ui::WGetValue(kTofCycles).value_or(fd.Fit_Cycles);
    Peak_Fit_Conditions().max_evals = fd.Fit_Cycles;
    const std::optional<float> d2 = tio::parse_float(tio::trim(field_text(D, kTofD2tof)));
    // Text that does not read keeps the former coefficient, and then a result below 10 becomes
    // 6000: "abc" leaves 7500 as it was, while "5" gives 6000.
    fd.d2tof = d2 && std::isfinite(*d2) ? *d2 : fd.d2tof;
    if (fd.d2tof < 10.0f) fd.d2tof = 6000.0f;
    if (field_box(D, kPlotPeaksBox)) fd.Plot_Individual_Peaks = true;
    read_background_grid(kTofBackgroundGrid, 6, v);
    if (!take_globals(kTofGlobalGrid, fd)) {
      // The dialog stays open for a correction.
      msg::Error_Stop_Message("Profiles values were undefined! Please check it!");
      continue;
    }
    for (int j = 1; j <= fd.Npeak; ++j) {
      Fit_Peak_Type& p = fd.Fit_Peaks[static_cast<std::size_t>(j - 1)];
      std::array<float, 6> vals{};
      bool ok = true;
      // Stops at the first bad cell. The six values wait in vals until all have been read, so a
      // rejected row leaves the peak's former numbers whole.
      for (int q = 0; q < 6 && ok; ++q) {
        const std::optional<float> x = cell(kTofPeakGrid, 2 + 2 * q, j);
        if (!x) ok = false;
        else vals[static_cast<std::size_t>(q)] = *x;
      }
      if (!ok) {
        reject_peak(p, j);
        continue;
      }
      p.Position = vals[0], p.Intensity = vals[1], p.Shift_Width = vals[2];
      p.Shift_Alpha = vals[3], p.Shift_Beta = vals[4], p.Shift_Eta = vals[5];
      p.Use = box(kTofPeakGrid, 1, j);
      for (int q = 0; q < 6; ++q) p.Flags[static_cast<std::size_t>(q)] = box(kTofPeakGrid, 3 + 2 * q, j);
    }
    const int np = Fill_TOF_Parameters(v, Background_Points().Intensity.data(), fd.Nbac);
    copy_to_state(v, np);
    close_dialog(D);
    return;
  }
}

int Fit_Kind_Of_Slot1() {
  // Without a loaded pattern there is no x variable to look at, so the test comes before the
  // access to entry 1. The result 1 chooses the 2Theta fit, which also serves "distance", 2 the
  // TOF fit and 0 none.
  if (Profile_Table().nperfiles < 1) return 0;
  std::string s(tio::trim(Profile_Table().Mono(1).Scattering_Variable.view()));
  // Lowers the letters A to Z alone, independent of the locale, so "2Theta", "2THETA" and "2theta"
  // compare equal.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (s == "2theta" || s == "distance") return 1;
  if (s == "tof") return 2;
  return 0;
}

void Show_Fit_Result(const Peak_Fit_Run_Result& r) {
  // Passes the run's limits and levels to the plot state before the drawing call at the end. Its
  // caller skips it after a failed fit, so the plot on screen is then left as it was.
  views::Plot_State& ps = views::Plot();
  ps.PRF_Ymin = r.y_from;
  ps.PRF_Base = r.diff_level;
  ps.PRF_Band = r.diff_band;
  ps.PRF_Nphases = 1;
  ps.Tick_Low[1] = r.marker_low;
  ps.Tick_High[1] = r.marker_high;
  ps.ProfilePRFactive = 1;
  ps.PRF_Present = true;
  ps.Show_Calc = true;
  ps.Show_Diff = true;
  ps.Show_Ticks = true;
  // Switches the background curve off when the run does not ask for it, but does not switch it on:
  // otherwise the present setting stays.
  if (!r.show_background) ps.Show_Bgr = false;
  ps.Fit_Marks_Hidden = true;
  const int n = r.show_background ? 1 : Profile_Table().nperfiles;
  views::plot_graph2d(n, r.x_from, r.x_to, r.y_from, r.y_to);
}

Peak_Fit_Run_Result Setup_And_Run_Fit(std::string& message) {
  Peak_Fit_Run_Result r;
  // The kind is settled once, before a dialog opens, and chooses both the set-up and the run. An
  // unsuitable pattern is reported through message; a cancelled or refused set-up returns the
  // untouched result and leaves message alone.
  const int kind = Fit_Kind_Of_Slot1();
  if (kind == 0) {
    message = "Fitting procedure is not available for this type of data";
    return r;
  }
  bool error = false;
  if (kind == 1)
    Setup_2Theta_Fit(error);
  else
    Setup_TOF_Fit(error);
  if (error) return r;
  const std::string file(Profile_Table().Prf(1).Filename.trimmed());
  // Passed to the run as its question about going on without convergence; answer 1 alone counts as
  // yes.
  auto ask = [] { return msg::Question_Box("Convergence not reached!. Do you want continue?") == 1; };
  r = kind == 1 ? Run_2Theta_Fit(file, ask) : Run_TOF_Fit(file, ask);
  // Two kinds of failure are kept apart: failed ends here with its own message and no further
  // output, while fit_failed still shows the information lines and the unwritten files and just
  // leaves out the plot.
  if (r.failed != 0) {
    msg::Error_Stop_Message(kind == 1 ? "Error allocating Space for Fitting Procedure!"
                                      : "Error allocating Space for TOF Fitting Procedure!");
    return r;
  }
  for (const std::string& l : r.info_lines) msg::Write_Info_Window(l);
  msg::Write_Info_Message(r.info_message);
  // A result file that could not be written is told, so that the fit is not
  // taken for saved.
  if (!r.unwritten.empty()) {
    std::string text;
    // Joins the entries with line breaks, so several unwritten files give one message box instead
    // of one each.
    for (const std::string& u : r.unwritten) text += (text.empty() ? "" : "\n") + u;
    msg::Error_Stop_Message(text);
  }
  if (!r.fit_failed) Show_Fit_Result(r);
  return r;
}

void Load_PIK_Command(bool& error, std::string& message) {
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Open;
  sel.filter = "Input PIK/NEW File (*.pik,*.new)|*.pik;*.new|";
  sel.title = "Select PIK/NEW file to open";
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  // A cancelled choice leaves error and message as the caller set them; error is cleared just once
  // a file has been chosen.
  if (!chosen || tio::is_blank(*chosen)) return;
  error = false;
  Load_PIK_File(*chosen, error);
  if (error) {
    msg::Error_Stop_Message(Peak_Fit_Error_Text());
    message += "Error Reading the PIK file!";
    return;
  }
  // Marks the file's peaks as ready, so that Start_Repeat_Refinement does not replace them by
  // automatic detection. It is set after a read without error, and before the set-up, so it holds
  // even if the user cancels the dialog. Such a cancel is not reported in error, which speaks of
  // the read alone.
  Peak_Fit_Data().Fit_Peaks_Ready = true;
  Setup_And_Run_Fit(message);
}

void Start_Repeat_Refinement(std::string& message) {
  // Detection runs when no peaks are ready and the search has given a background line of two
  // points or more and at least one peak. Otherwise the set-up is entered directly, and
  // fit_selection_ready tells the user if the background or the peaks are missing.
  if (!Peak_Fit_Data().Fit_Peaks_Ready && N_Background_Points() >= 2 && N_Found_Peaks() >= 1) Auto_Detect_Fit_Peaks();
  Setup_And_Run_Fit(message);
}

}  // namespace plot::profile_tools
