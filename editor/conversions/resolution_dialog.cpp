// The resolution-file dialog 305: the file's name, title and kind, and the
// page of the kind (310 constant wavelength, 309 time of flight, 308 the
// table of half-widths); Save writes the page's values, Load shows a file's.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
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

namespace editor::conversions {

namespace ui = platform::ui;
namespace msg = tavelox::messages;
using detail::Step;

namespace {

// Short aliases for the dialog and page identifiers. They serve both as owner arguments in the ui
// calls and as the values that disabled_pages() stores.
constexpr int kD = kResolutionDialog, kCw = kConstantWavelengthPage, kTof = kTimeOfFlightPage, kTab = kTablePage;
// Dialog 305.
constexpr int kName = 1460, kBrowse = 1105, kLoad = 1459, kSave = 1458, kExit = 1486, kTitle = 1463, kIreso = 1488,
              kTabs = 1131;
// Page 310.
constexpr int kJobtBox = 1501, kJobtList = 1465, kProfBox = 1467, kProfList = 1470, kShapeGrid = 1461,
              kWaveBox = 1466, kWaveGrid = 1469, kGeomBox = 1496, kGeomList = 1499, kGeomValue = 1500,
              kThrgBox = 1502, kThrgGrid = 1503, kCthmBox = 1494, kCthmValue = 1497, kRkkBox = 1495,
              kRkkValue = 1498, kAsymBox = 1468, kAsymGrid = 1471, kUvwBox = 1484, kUvwGrid = 1485;
// Page 309 (its job-kind list has a number of its own: widgets are unique).
constexpr int kTofJobtList = 21465, kTwothBox = 1475, kTwothValue = 1481, kTofrgBox = 1504, kTofrgGrid = 1505,
              kD2tofBox = 1472, kD2tofGrid = 1480, kSigmaBox = 1476, kSigmaGrid = 1482, kGammaBox = 1477,
              kGammaGrid = 1483, kD2totBox = 1474, kD2totGrid = 1462, kAlfbeBox = 1478, kAlfbeGrid = 1464,
              kAlfbtBox = 1479, kAlfbtGrid = 1473;
// Page 308.
constexpr int kPointsSpin = 1493, kTableGrid = 1489, kTableRows = 30;

// Default format of the real cells and fields. The U to Z grid uses (f10.5) instead, and the
// second and third number of a table point use (f10.6).
constexpr std::string_view kF = "(f10.4)";
constexpr std::string_view kBlankName = "You need introduce the name of the IRF file";

// One check box and the fields that it switches. enable_groups() greys the fields while the box is
// off, and clear_page() empties them and takes the tick away.
struct Group {
  int box;
  std::vector<int> fields;
};
// A field missing from this table is neither greyed with its box nor cleared before a load, so a
// new field on the page must be entered here as well.
const std::vector<Group>& cw_groups() {
  static const std::vector<Group> g = {{kJobtBox, {kJobtList}},           {kProfBox, {kProfList, kShapeGrid}},
                                       {kWaveBox, {kWaveGrid}},           {kGeomBox, {kGeomList, kGeomValue}},
                                       {kThrgBox, {kThrgGrid}},           {kCthmBox, {kCthmValue}},
                                       {kRkkBox, {kRkkValue}},            {kAsymBox, {kAsymGrid}},
                                       {kUvwBox, {kUvwGrid}}};
  return g;
}
// kJobtBox stands in both tables: the two pages carry a box with the same number, and the page
// passed to Get_Box, Put_Box and Enable tells them apart. The job lists cannot share a number in
// that way.
const std::vector<Group>& tof_groups() {
  static const std::vector<Group> g = {{kJobtBox, {kTofJobtList}}, {kTwothBox, {kTwothValue}}, {kTofrgBox, {kTofrgGrid}},
                                       {kD2tofBox, {kD2tofGrid}},  {kSigmaBox, {kSigmaGrid}},   {kGammaBox, {kGammaGrid}},
                                       {kD2totBox, {kD2totGrid}},  {kAlfbeBox, {kAlfbeGrid}},   {kAlfbtBox, {kAlfbtGrid}}};
  return g;
}

// The pages that are greyed at present, shared by the enabling functions and the tab handler. It
// outlives the dialog, so Resolution_File_Editor() empties it on entry and again on exit.
std::set<int>& disabled_pages() {
  static std::set<int> s;
  return s;
}

ui::GridColumn real_column(std::string caption, std::string format = std::string(kF)) {
  ui::GridColumn c;
  c.kind = ui::CellKind::Real;
  c.caption = std::move(caption);
  c.format = std::move(format);
  return c;
}
ui::GridColumn text_column(std::string caption) {
  ui::GridColumn c;
  c.kind = ui::CellKind::Text;
  c.caption = std::move(caption);
  return c;
}
// Makes a grid with one real column per caption, all in the default format. The same number is
// passed for both row arguments, one row unless the caller says otherwise.
void real_grid(int owner, int grid, std::vector<std::string> captions, int rows = 1) {
  std::vector<ui::GridColumn> c;
  for (std::string& s : captions) c.push_back(real_column(std::move(s)));
  ui::WGridCreate(owner, grid, std::move(c), rows, rows);
}

// Both job lists are filled from this one sequence, so a Jobt_Code means the same entry on either
// page. Entries count from 1, and 0 stands for no choice.
const std::vector<std::string>& job_texts() {
  static const std::vector<std::string> t = {"X-Ray", "X-Ray - Pattern calculation", "Neutron",
                                             "Neutron - Pattern Calculation", "T.O.F.", "T.O.F. - Pattern Calculation"};
  return t;
}

void create_widgets() {
  ui::WListCreate(kCw, kJobtList, ui::WidgetKind::Combo, job_texts());
  ui::WListCreate(kCw, kProfList, ui::WidgetKind::Combo,
                  {"Cauchy (Lorentzian)", "Gaussian", "Modified 1 Lorentzian", "Modified 2 Lorentzian",
                   "Numerical profile", "Pearson VII", "Pseudo-Voigt", "Pseudo-Voigt * Axial divergence asymmetry",
                   "Split pseudo-Voigt", "Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry",
                   "Tripled pseudo-Voigt", "T.O.F. pseudo-Voigt * Exponential function",
                   "T.O.F. pseudo-Voigt * D-Spacing"});
  real_grid(kCw, kShapeGrid, {"Shape_1", "Shape_2", "Shape_3"});
  real_grid(kCw, kWaveGrid, {"Lambda1", "Lambda2", "Ratio"});
  ui::WListCreate(kCw, kGeomList, ui::WidgetKind::Combo,
                  {"Bragg-Bretano (BB)", "Debye-Scherrer (DS)", "Synchroton (BB, DS)", "Flat plate PSD Geometry",
                   "Transmission bisecting Geometry", "Transmission fixed Geometry"});
  real_grid(kCw, kThrgGrid, {"Th_min", "Step", "Th_max"});
  real_grid(kCw, kAsymGrid, {"S_L", "D_L"});
  std::vector<ui::GridColumn> uvw;
  for (const char* c : {"U_ins", "V_ins", "W_ins", "X_ins", "Y_ins", "Z_ins"}) uvw.push_back(real_column(c, "(f10.5)"));
  ui::WGridCreate(kCw, kUvwGrid, std::move(uvw), 2, 2);
  ui::WGridLabelRow(kUvwGrid, 1, "Lambda1");
  ui::WGridLabelRow(kUvwGrid, 2, "Lambda2");
  ui::WListCreate(kTof, kTofJobtList, ui::WidgetKind::Combo, job_texts());
  real_grid(kTof, kTofrgGrid, {"TOF_min", "Step", "TOF_max"});
  real_grid(kTof, kD2tofGrid, {"Dtt1_i", "Dtt2_i"});
  real_grid(kTof, kSigmaGrid, {"Sig2_i", "Sig1_i", "Sig0_i"});
  real_grid(kTof, kGammaGrid, {"Gamma2_i", "Gamma1_i", "Gamma0_i"});
  real_grid(kTof, kD2totGrid, {"Dtt1t_i", "Dtt2t_i", "Xcross_i", "Width"});
  real_grid(kTof, kAlfbeGrid, {"Alfa0_i", "Beta0_i", "Alfa1_i", "Beta1_i"});
  real_grid(kTof, kAlfbtGrid, {"Alfa0t_i", "Beta0t_i", "Alfa1t_i", "Beta1t_i"});
  std::vector<ui::GridColumn> t;
  // Text cells throughout: locked cells are emptied, and a value is read
  // from what the cell shows.
  for (int half = 0; half < 2; ++half)
    for (const char* c : {"N", "2Theta", "HG(2Th)", "HL(2Th)"}) t.push_back(text_column(c));
  // Each row takes two points side by side, the odd one in columns 1 to 4 and the even one in
  // columns 5 to 8, so the 30 rows have room for 60 points.
  ui::WGridCreate(kTab, kTableGrid, std::move(t), kTableRows, kTableRows);
}

// A page greyed whole (the kit's tab state) or enabled with its fields as
// their boxes say.
void set_page_enabled(int page, bool on);

// Recomputes the state of the whole page from its boxes, so it can be called after any change. On
// a greyed page everything goes off whatever the boxes say, while the ticks themselves are kept
// for the next time the page opens.
void enable_groups(int page) {
  const bool page_on = disabled_pages().count(page) == 0;
  for (const Group& g : page == kCw ? cw_groups() : tof_groups()) {
    detail::Enable(page, g.box, page_on);
    const bool on = page_on && detail::Get_Box(page, g.box);
    for (int f : g.fields) detail::Enable(page, f, on);
  }
  // These two rules narrow what the loop has just set, so they must come after it. Profile entry
  // 10 (Thompson-Cox-Hastings) takes no shape values, and only geometry entries 3, 4 and 6 take a
  // number. With entry 10 chosen and the profile box ticked, the list stays open but the shape
  // grid is greyed.
  if (page == kCw && page_on) {
    const bool prof = detail::Get_Box(kCw, kProfBox);
    detail::Enable(kCw, kShapeGrid, prof && ui::WGetValue(kProfList).value_or(0) != 10);
    const int g = ui::WGetValue(kGeomList).value_or(0);
    detail::Enable(kCw, kGeomValue, detail::Get_Box(kCw, kGeomBox) && (g == 3 || g == 4 || g == 6));
  }
}

// The table's rows as the number of points allows them.
void lock_table(int n) {
  const bool page_on = disabled_pages().count(kTab) == 0;
  ui::WFieldEnable(kTableGrid, page_on && n >= 1);
  // With no points the grid is greyed as a whole and its cells are left as they are, so a count
  // that drops to 0 does not wipe the table.
  if (n < 1) return;
  // Rounds up, because an odd last point still needs a row: 5 points give 3 rows, and 6 points
  // give 3 as well.
  const int rows = (n + 1) / 2;
  for (int r = 1; r <= kTableRows; ++r)
    for (int c = 1; c <= 8; ++c) {
      // With 5 points, rows 4 to 30 are locked, and so is the right half of row 3, where a sixth
      // point would stand.
      const bool locked = r > rows || (n % 2 == 1 && r == rows && c >= 5);
      // Lowering the count discards the numbers beyond it; raising it again brings back empty
      // cells, which must be filled before a save succeeds.
      if (locked) ui::WGridPutCellString(kTableGrid, c, r, "");
      // Columns 1 and 5 hold the point numbers and stay locked even in rows that are in use.
      ui::WGridStateCell(kTableGrid, c, r, locked || c == 1 || c == 5);
    }
}

// The set is changed first because enable_groups() and lock_table() look the page up in it; in the
// other order they would apply the page's former state.
void set_page_enabled(int page, bool on) {
  if (on)
    disabled_pages().erase(page);
  else
    disabled_pages().insert(page);
  if (page == kTab) {
    detail::Enable(kTab, kPointsSpin, on);
    lock_table(detail::Get_Integer(kTab, kPointsSpin).value_or(0));
    if (!on) ui::WFieldEnable(kTableGrid, false);
  } else {
    enable_groups(page);
  }
}

// Kinds other than 4, 5 and 6 fall to the constant wavelength page, 0 and values out of range
// included. Callers that must refuse such a kind check it beforehand.
int page_of(int ireso) {
  if (ireso == 4) return kTab;
  if (ireso == 5 || ireso == 6) return kTof;
  return kCw;
}

// Leaves exactly one page open and brings its tab forward. The pages are set before the tab is
// selected, since the message handler turns back a tab whose page is still in the disabled set.
void page_rule(int ireso) {
  const int shown = page_of(ireso);
  for (int p : {kCw, kTof, kTab}) set_page_enabled(p, p == shown);
  ui::WTabsSelect(kTabs, shown == kCw ? 1 : shown == kTof ? 2 : 3);
}

// ---------------------------------------------------------------------------
// Dialog -> values
// ---------------------------------------------------------------------------
float cell_or_zero(int grid, int column, int row) {
  const std::optional<double> v = ui::WGridGetCellReal(grid, column, row);
  const int error = ui::WInfoError();
  // A missing value and a read error both become 0, so a blank cell in these grids is saved as
  // zero without a message. The table of points is stricter, see table_cell().
  if (!v || error != ui::kErrorNone) return 0.0f;
  return static_cast<float>(*v);
}
// Reads the first N cells of a row into an array; grid columns count from 1 and the array from 0.
// N must not exceed the number of columns the grid was created with.
template <std::size_t N>
std::array<float, N> row_of(int grid, int row = 1) {
  std::array<float, N> out{};
  for (std::size_t c = 0; c < N; ++c) out[c] = cell_or_zero(grid, static_cast<int>(c) + 1, row);
  return out;
}
// A number of the table; nothing for an empty or unreadable cell.
std::optional<float> table_cell(int row, int column) {
  std::string t = ui::WGridGetCellString(kTableGrid, column, row).value_or("");
  const std::size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return std::nullopt;
  t = t.substr(a, t.find_last_not_of(' ') - a + 1);
  char* end = nullptr;
  const float v = std::strtof(t.c_str(), &end);
  // The whole trimmed text has to be the number: "1.5x" is refused because the conversion stops
  // before the x, and "1e99" because it overflows a float to infinity.
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}
float real_or_zero(int page, int field) { return detail::Get_Real(page, field).value_or(0.0f); }

// The values of the dialog's fields for its kind; false (message set) for
// an empty or unreadable cell of the table.
bool values_from_dialog(Resolution_Values& v, std::string& message) {
  // Starting from a fresh object means that a group whose box is off keeps its initial values,
  // whatever its greyed fields still show.
  v = Resolution_Values{};
  // The title is cut to its first 150 characters, without a message.
  v.Title = detail::Get_Text(kD, kTitle).substr(0, 150);
  v.Ireso = detail::Get_Integer(kD, kIreso).value_or(0);
  // A kind that matches none of the branches below, such as 0, reads no page: the function then
  // returns true with only the title and the kind filled in.
  const int ireso = v.Ireso;
  if (ireso == -1 || (ireso >= 1 && ireso <= 3)) {
    v.Jobt = detail::Get_Box(kCw, kJobtBox);
    if (v.Jobt) v.Jobt_Code = ui::WGetValue(kJobtList).value_or(0);
    v.Prof = detail::Get_Box(kCw, kProfBox);
    if (v.Prof) {
      v.Profile_Entry = ui::WGetValue(kProfList).value_or(0);
      // Shapes are left out for entry 10, matching the grid that enable_groups() greys for it.
      if (v.Profile_Entry != 10) v.Shapes = row_of<3>(kShapeGrid);
    }
    v.Wave = detail::Get_Box(kCw, kWaveBox);
    if (v.Wave) v.Wavelengths = row_of<3>(kWaveGrid);
    v.Geom = detail::Get_Box(kCw, kGeomBox);
    if (v.Geom) {
      v.Geometry_Entry = ui::WGetValue(kGeomList).value_or(0);
      // The same three geometry entries as in enable_groups() and values_to_dialog(); a change to
      // the list has to be made in all three places.
      if (v.Geometry_Entry == 3 || v.Geometry_Entry == 4 || v.Geometry_Entry == 6)
        v.Geometry_Value = real_or_zero(kCw, kGeomValue);
    }
    v.Thrg = detail::Get_Box(kCw, kThrgBox);
    if (v.Thrg) v.Range = row_of<3>(kThrgGrid);
    v.Cthm = detail::Get_Box(kCw, kCthmBox);
    if (v.Cthm) v.Cthm_Value = real_or_zero(kCw, kCthmValue);
    v.Rkk = detail::Get_Box(kCw, kRkkBox);
    if (v.Rkk) v.Rkk_Value = real_or_zero(kCw, kRkkValue);
    v.Asym = detail::Get_Box(kCw, kAsymBox);
    if (v.Asym) v.Asymmetry = row_of<2>(kAsymGrid);
    v.Uvw = detail::Get_Box(kCw, kUvwBox);
    if (v.Uvw) {
      // Row 1 always counts once the box is ticked, with blank cells read as zero.
      v.Uvw_Values[0] = row_of<6>(kUvwGrid, 1);
      v.Uvw_Rows = 1;
      // Row 2 up to its first empty cell; written when its first cell holds a number.
      for (int c = 1; c <= 6; ++c) {
        // With 0.1 and 0.2 in the first two cells and the third blank, two values are taken, the
        // loop stops and Uvw_Rows is 2. With the first cell blank it stops at once and Uvw_Rows
        // stays 1, even if later cells are filled.
        const std::optional<double> x = ui::WGridGetCellReal(kUvwGrid, c, 2);
        if (!x || ui::WInfoError() != ui::kErrorNone) break;
        v.Uvw_Values[1][static_cast<std::size_t>(c - 1)] = static_cast<float>(*x);
        if (c == 1) v.Uvw_Rows = 2;
      }
    }
  } else if (ireso == 4) {
    v.Point_Count = std::clamp(detail::Get_Integer(kTab, kPointsSpin).value_or(0), 0, kMaxTablePoints);
    for (int p = 1; p <= v.Point_Count; ++p) {
      // Point 5 gives row 3 and first column 2, point 6 gives row 3 and first column 6; columns 1
      // and 5 are passed over because they hold only the point number.
      const int row = (p + 1) / 2, first = p % 2 == 1 ? 2 : 6;
      for (int k = 0; k < 3; ++k) {
        const std::optional<float> x = table_cell(row, first + k);
        if (!x) {
          message = "The table of points has an empty or unreadable cell in row " + std::to_string(row) +
                    " (point " + std::to_string(p) + "): nothing is written";
          // By now v is partly filled, so the caller must not use it after a false return; save()
          // skips the write.
          return false;
        }
        v.Points[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(k)] = *x;
      }
    }
  } else if (ireso == 5 || ireso == 6) {
    v.Jobt = detail::Get_Box(kTof, kJobtBox);
    if (v.Jobt) v.Jobt_Code = ui::WGetValue(kTofJobtList).value_or(0);
    v.Twoth = detail::Get_Box(kTof, kTwothBox);
    if (v.Twoth) v.Twoth_Value = real_or_zero(kTof, kTwothValue);
    v.Tofrg = detail::Get_Box(kTof, kTofrgBox);
    if (v.Tofrg) v.Tof_Range = row_of<3>(kTofrgGrid);
    v.D2tof = detail::Get_Box(kTof, kD2tofBox);
    if (v.D2tof) {
      v.D2tof_Values = row_of<2>(kD2tofGrid);
      // For kind 6 the second coefficient is forced to zero, whatever the grid shows.
      if (ireso == 6) v.D2tof_Values[1] = 0.0f;
    }
    v.Sigma = detail::Get_Box(kTof, kSigmaBox);
    if (v.Sigma) v.Sigma_Values = row_of<3>(kSigmaGrid);
    v.Gamma = detail::Get_Box(kTof, kGammaBox);
    if (v.Gamma) v.Gamma_Values = row_of<3>(kGammaGrid);
    v.D2tot = detail::Get_Box(kTof, kD2totBox);
    if (v.D2tot) v.D2tot_Values = row_of<4>(kD2totGrid);
    v.Alfbe = detail::Get_Box(kTof, kAlfbeBox);
    if (v.Alfbe) v.Alfbe_Values = row_of<4>(kAlfbeGrid);
    v.Alfbt = detail::Get_Box(kTof, kAlfbtBox);
    if (v.Alfbt) v.Alfbt_Values = row_of<4>(kAlfbtGrid);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Values -> dialog
// ---------------------------------------------------------------------------
template <std::size_t N>
void put_row(int grid, const std::array<float, N>& v, int row = 1, std::string_view format = kF) {
  // Fills cells from column 1 on, the counterpart of row_of().
  for (std::size_t c = 0; c < N; ++c) ui::WGridPutCellReal(grid, static_cast<int>(c) + 1, row, v[c], format);
}

// Empties a page according to its group table. It does not touch the enabled state, so
// enable_groups() has to follow once the new boxes are set.
void clear_page(int page) {
  for (const Group& g : page == kCw ? cw_groups() : tof_groups()) {
    detail::Put_Box(page, g.box, false);
    for (int f : g.fields) {
      // The fields are of three sorts: one with no widget registered is a plain text field of the
      // dialog, a grid is cleared cell by cell through the kit, and what remains is a list, where
      // entry 0 means nothing chosen.
      const ui::Widget* w = ui::find_widget(f);
      if (w == nullptr) {
        detail::Put_Text(page, f, "");
      } else if (w->kind == ui::WidgetKind::Grid) {
        ui::WGridClear(f);
      } else {
        ui::WListSelect(f, 0);
      }
    }
  }
}

// Puts the values on the page of their kind and leaves the other pages as they were. The page
// should already be open through page_rule(), because the enabling calls at the end of each branch
// respect the disabled set.
void values_to_dialog(const Resolution_Values& v) {
  detail::Put_Text(kD, kTitle, v.Title);
  // Only the number shown is clamped; the branches below test the kind as given, so a kind outside
  // -1 to 6 fills no page.
  detail::Put_Integer(kD, kIreso, std::clamp(v.Ireso, -1, 6));
  const int ireso = v.Ireso;
  if (ireso == -1 || (ireso >= 1 && ireso <= 3)) {
    // Cleared first, since only the groups present in v are written below; otherwise numbers from
    // an earlier file would remain in the others.
    clear_page(kCw);
    detail::Put_Box(kCw, kJobtBox, v.Jobt);
    if (v.Jobt) ui::WListSelect(kJobtList, std::clamp(v.Jobt_Code, 0, 6));
    detail::Put_Box(kCw, kProfBox, v.Prof);
    if (v.Prof) {
      ui::WListSelect(kProfList, v.Profile_Entry);
      if (v.Profile_Entry != 10) put_row(kShapeGrid, v.Shapes);
    }
    detail::Put_Box(kCw, kWaveBox, v.Wave);
    if (v.Wave) put_row(kWaveGrid, v.Wavelengths);
    detail::Put_Box(kCw, kGeomBox, v.Geom);
    if (v.Geom) {
      ui::WListSelect(kGeomList, v.Geometry_Entry);
      if (v.Geometry_Entry == 3 || v.Geometry_Entry == 4 || v.Geometry_Entry == 6)
        detail::Put_Text(kCw, kGeomValue, detail::Formatted(v.Geometry_Value, kF));
    }
    detail::Put_Box(kCw, kThrgBox, v.Thrg);
    if (v.Thrg) put_row(kThrgGrid, v.Range);
    detail::Put_Box(kCw, kCthmBox, v.Cthm);
    if (v.Cthm) detail::Put_Text(kCw, kCthmValue, detail::Formatted(v.Cthm_Value, kF));
    detail::Put_Box(kCw, kRkkBox, v.Rkk);
    if (v.Rkk) detail::Put_Text(kCw, kRkkValue, detail::Formatted(v.Rkk_Value, kF));
    detail::Put_Box(kCw, kAsymBox, v.Asym);
    if (v.Asym) put_row(kAsymGrid, v.Asymmetry);
    detail::Put_Box(kCw, kUvwBox, v.Uvw);
    // At least row 1 is shown even if Uvw_Rows is 0, and never more than the two rows that the
    // grid has.
    if (v.Uvw)
      for (int r = 1; r <= std::clamp(v.Uvw_Rows, 1, 2); ++r)
        put_row(kUvwGrid, v.Uvw_Values[static_cast<std::size_t>(r - 1)], r, "(f10.5)");
    // Comes last because it reads the boxes and the profile and geometry lists back from the page
    // to decide what is open.
    enable_groups(kCw);
  } else if (ireso == 4) {
    ui::WGridClear(kTableGrid);
    const int n = std::clamp(v.Point_Count, 0, kMaxTablePoints);
    detail::Put_Integer(kTab, kPointsSpin, n);
    // Goes through the points in pairs, one pair to a row. For n = 3, p = 1 puts points 1 and 2 in
    // row 1, and p = 3 puts point 3 alone in the left half of row 2.
    for (int p = 1; p <= n; p += 2) {
      const int row = (p + 1) / 2;
      // Writes the number of point q at the given column and its three values in the next three.
      // Points are stored from 0, hence q - 1.
      auto put_point = [&](int q, int column) {
        ui::WGridPutCellString(kTableGrid, column, row, detail::Formatted(q, "(i2)"));
        const auto& pt = v.Points[static_cast<std::size_t>(q - 1)];
        for (int k = 0; k < 3; ++k)
          ui::WGridPutCellString(kTableGrid, column + 1 + k, row,
                                 detail::Formatted(pt[static_cast<std::size_t>(k)], k == 0 ? kF : "(f10.6)"));
      };
      put_point(p, 1);
      if (p < n) put_point(p + 1, 5);
    }
    // Opens the cells of the n points and locks the rest, in place of the locks left by the former
    // count.
    lock_table(n);
  } else if (ireso == 5 || ireso == 6) {
    clear_page(kTof);
    detail::Put_Box(kTof, kJobtBox, v.Jobt);
    if (v.Jobt) ui::WListSelect(kTofJobtList, std::clamp(v.Jobt_Code, 0, 6));
    detail::Put_Box(kTof, kTwothBox, v.Twoth);
    if (v.Twoth) detail::Put_Text(kTof, kTwothValue, detail::Formatted(v.Twoth_Value, kF));
    detail::Put_Box(kTof, kTofrgBox, v.Tofrg);
    if (v.Tofrg) put_row(kTofrgGrid, v.Tof_Range);
    detail::Put_Box(kTof, kD2tofBox, v.D2tof);
    if (v.D2tof) put_row(kD2tofGrid, v.D2tof_Values);
    detail::Put_Box(kTof, kSigmaBox, v.Sigma);
    if (v.Sigma) put_row(kSigmaGrid, v.Sigma_Values);
    detail::Put_Box(kTof, kGammaBox, v.Gamma);
    if (v.Gamma) put_row(kGammaGrid, v.Gamma_Values);
    detail::Put_Box(kTof, kD2totBox, v.D2tot);
    if (v.D2tot) put_row(kD2totGrid, v.D2tot_Values);
    detail::Put_Box(kTof, kAlfbeBox, v.Alfbe);
    if (v.Alfbe) put_row(kAlfbeGrid, v.Alfbe_Values);
    detail::Put_Box(kTof, kAlfbtBox, v.Alfbt);
    if (v.Alfbt) put_row(kAlfbtGrid, v.Alfbt_Values);
    enable_groups(kTof);
  }
}

// Trimmed, so a name made only of blanks is treated as empty by save() and load().
std::string typed_name() { return std::string(editor::detail::trim(detail::Get_Text(kD, kName))); }

void browse() {
  // The field is emptied before the selector opens, so leaving the selector without a choice loses
  // the name typed before.
  detail::Put_Text(kD, kName, "");
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Open;
  sel.filter = "Name of Instrumental Resolution File|*.irf|";
  sel.title = "Template Files for Zenthrop";
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  std::string name = chosen ? *chosen : std::string();
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.rfind('/');
  // Removes the extension, as save() and load() append ".irf" themselves. A dot counts only after
  // the last slash: "run.1/lab.irf" becomes "run.1/lab", while "run.1/lab" is kept whole.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  detail::Put_Text(kD, kName, name);
}

void save() {
  const std::string name = typed_name();
  if (name.empty()) return msg::Error_Stop_Message(kBlankName);
  Resolution_Values v;
  std::string message;
  // The file is written only if the values could be read. Both steps report through the same
  // message, so it holds the reason of whichever one failed.
  if (!values_from_dialog(v, message) || !Write_Resolution_File(name + ".irf", v, message))
    msg::Error_Stop_Message(message);
}

// The kind is read first, because the values are then read according to it. The dialog is not
// changed until both reads have succeeded, so a file that fails leaves the fields as they were.
void load() {
  const std::string name = typed_name();
  if (name.empty()) return msg::Error_Stop_Message(kBlankName);
  std::string message;
  const std::optional<int> ireso = Resolution_File_Ireso(name + ".irf", message);
  if (!ireso) return msg::Error_Stop_Message(message);
  if (*ireso < -1 || *ireso > 6)
    return msg::Error_Stop_Message("The resolution kind IRESO " + std::to_string(*ireso) + " of " + name +
                                   ".irf is not one this dialog shows (-1 to 6)");
  const std::optional<Resolution_Values> v = Read_Resolution_Values(name + ".irf", *ireso, message);
  if (!v) return msg::Error_Stop_Message(message);
  // Opens the page before the values go in; otherwise enable_groups() or lock_table() would find
  // it disabled and leave its fields grey. Kind 0 has no page of its own, so the open page stays
  // and only the title and the kind are shown.
  if (*ireso != 0) page_rule(*ireso);
  values_to_dialog(*v);
}

}  // namespace

// Runs the dialog from creation to closing. Pages and widgets are set up first, then the handler
// answers messages until Exit returns Step::Close.
void Resolution_File_Editor() {
  disabled_pages().clear();
  // The dialog and its tab control first: the page dialogs then stand on
  // their pages.
  detail::Show_Dialogs({kD});
  ui::WTabsCreate(kD, kTabs, {kCw, kTof, kTab}, {"X-Ray / Neutron (CW)", "T.O.F.", "Gaussian - Lorentzian Table"});
  detail::Show_Dialogs({kCw, kTof, kTab});
  create_widgets();
  // Needs the widgets made just above, as the enabling functions read the boxes, the lists and the
  // point count. The constant wavelength page is open until a kind is entered or loaded.
  set_page_enabled(kCw, true);
  set_page_enabled(kTof, false);
  set_page_enabled(kTab, false);
  ui::WTabsSelect(kTabs, 1);
  // The page whose tab was last accepted. The handler changes it by reference and goes back to it
  // when a greyed tab is clicked, so code that switches tabs has to keep it up to date.
  int page = kCw;
  auto handle = [&](const ui::Message& m) {
    if (m.type == ui::kMessageTabChanged && m.current == kTabs) {
      // Tab numbers run from 1 in the order given to WTabsCreate; a number outside 1 to 3 becomes
      // 0 and is treated like a disabled page.
      const int to = m.value >= 1 && m.value <= 3 ? std::array<int, 3>{kCw, kTof, kTab}[static_cast<std::size_t>(m.value - 1)] : 0;
      if (to == 0 || disabled_pages().count(to) != 0) {
        ui::WTabsSelect(kTabs, page == kCw ? 1 : page == kTof ? 2 : 3);
      } else {
        page = to;
      }
      return Step::Continue;
    }
    if (m.type == ui::kMessageFieldChanged) {
      if (m.window == kD && m.current == kIreso) {
        // A kind field that gives no number counts as 0 and gets the same message. Values beyond
        // -1 to 6 are passed over silently, and in both cases the open page remains.
        const int ireso = detail::Get_Integer(kD, kIreso).value_or(0);
        if (ireso == 0) {
          msg::Error_Stop_Message("Zero value is not permitted");
        } else if (ireso >= -1 && ireso <= 6) {
          page_rule(ireso);
          page = page_of(ireso);
        }
      } else if (m.window == kCw || m.window == kTof) {
        // A change in any field of these two pages recomputes the whole page, which covers the
        // boxes as well as the profile and geometry lists.
        enable_groups(m.window);
      } else if (m.window == kTab && m.current == kPointsSpin) {
        lock_table(detail::Get_Integer(kTab, kPointsSpin).value_or(0));
      }
      return Step::Continue;
    }
    // Only buttons of the main dialog act; a push on one of the pages is ignored.
    if (m.type != ui::kMessagePushButton || m.window != kD) return Step::Continue;
    switch (m.value) {
      case kBrowse: browse(); break;
      case kSave: save(); break;
      case kLoad:
        load();
        // load() may have moved to another tab through page_rule(), which does not know about
        // page, so page is worked out again from the kind field.
        page = page_of(detail::Get_Integer(kD, kIreso).value_or(1));
        break;
      case kExit: return Step::Close;
      default: break;
    }
    return Step::Continue;
  };
  detail::Run_Loop(kD, handle);
  // The pages are closed ahead of the main dialog that carries their tabs.
  detail::Close_Dialogs({kCw, kTof, kTab, kD});
  disabled_pages().clear();
}

}  // namespace editor::conversions
