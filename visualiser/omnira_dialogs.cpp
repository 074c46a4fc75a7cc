// Omnira's dialogs: space group, cell parameters, resolution and
// wavelength, XYZ limits, zone axis and resolution circles; the modeless
// cell-grid and ED-plane dialogs; and the dynamic change of the unit cell
// with its track bars.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "foundations/core_intrinsics.h"
#include "foundations/messages.h"
#include "foundations/textio_format.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "spacegroups/symmetry_build.h"
#include "visualiser/omnira.h"
#include "visualiser/omnira_internal.h"

namespace tavelox::visualiser::omnira {

namespace ui = platform::ui;

namespace {

// The leading numbers of a text (blanks and commas separate); reading stops
// at the first word that is no number.
std::vector<double> numbers(std::string_view text) {
  // The text "5.43,5.43 8.1x 90" yields two numbers: 8.1x stops the reading because a letter
  // follows the digits, and the 90 after it is not reached. Infinite and NaN values stop it as
  // well. Callers check the count to tell a full entry from a broken one.
  std::vector<double> out;
  std::string t(text);
  for (char& c : t)
    if (c == ',' || c == '\t') c = ' ';
  const char* p = t.c_str();
  while (true) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p || (*end != ' ' && *end != '\0') || !std::isfinite(v)) break;
    out.push_back(v);
    p = end;
  }
  return out;
}

ui::GridColumn col(ui::CellKind kind, std::string caption, std::string format = {}) {
  ui::GridColumn c;
  c.kind = kind;
  c.caption = std::move(caption);
  c.format = std::move(format);
  return c;
}

// Accepts exactly one number. A missing field, blank text or "1.5 2" gives nothing, which callers
// take as no new value.
std::optional<float> real_of(const std::optional<std::string>& t) {
  if (!t) return std::nullopt;
  const auto v = numbers(*t);
  if (v.size() != 1) return std::nullopt;
  return static_cast<float>(v[0]);
}

// The text goes into an editable field and is read back by numbers(), so the values must stay
// separated by blanks. A width of 11 with 5 decimals leaves a blank in front of any length below
// 10000.
std::string cell_text(const cell::Cell_Type& c) {
  std::string t;
  for (std::size_t i = 0; i < 3; ++i) t += textio::fmt_f(c.Cell_Lengths[i], 11, 5);
  for (std::size_t i = 0; i < 3; ++i) t += textio::fmt_f(c.Cell_Angles[i], 10, 3);
  return t;
}

// Builds a cell from six numbers; the cell module's error text when it fails.
std::optional<std::string> build_cell(const std::vector<double>& v, cell::Cell_Type& c) {
  // The caller must supply at least six numbers; further ones are ignored. The cell is built in a
  // local copy, so c is untouched when the cell module reports an error.
  cell::Cell_Type work;
  cell::Set_Unit_Cell({static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])},
                      {static_cast<float>(v[3]), static_cast<float>(v[4]), static_cast<float>(v[5])}, work);
  if (cell::Cell_Error) return std::string(cell::Cell_Error_Text.trimmed());
  c = work;
  return std::nullopt;
}

// A dialog shown semi-modeless: messages are served until one of its push
// buttons arrives; the button's number, 2 (Cancel) when the loop ends.
template <typename OnField>
int wait_for_button(int dialog, OnField on_field) {
  while (true) {
    // Field changes of any window reach the callback, which must therefore check where they came
    // from. Button presses count only when they belong to this dialog, and exposes are served so
    // the main window keeps repainting meanwhile.
    const ui::Message m = ui::wait_message();
    if (m.type == ui::kMessagePushButton && m.window == dialog) return m.value;
    if (m.type == ui::MessageType::CloseRequest) return 2;
    if (m.type == ui::kMessageFieldChanged) on_field(m);
    if (m.type == ui::MessageType::Expose) Handle_Expose();
  }
}

void close_semi_modeless(int dialog) {
  // The dialog may already be gone when the loop ended on a close request. Its widgets are removed
  // either way, so that the next opening can create them under the same numbers.
  if (ui::modeless_dialog(dialog) != nullptr) ui::close_modeless_dialog(dialog);
  ui::remove_widgets_of(dialog);
}

const char* crystal_system(const symmetry::SpaceGroup_Type& g) {
  // The returned pointer refers to this static string and is good only until the next call, so
  // callers copy it into a std::string at once.
  static std::string name;
  name = detail::trim(g.CrystalSys.view());
  return name.c_str();
}

}  // namespace

// ---------------------------------------------------------------------------
// Modal dialogs
// ---------------------------------------------------------------------------

bool Space_Group_Dialog() {
  Visualiser_Job_Data& job = Visualiser_Job();
  // Set_SpaceGroup writes directly into the job's group, so this copy is what restores it when the
  // symbol is rejected.
  const symmetry::SpaceGroup_Type copy = job.SpG;
  // Stays true unless OK is pressed, so a dialog that fails to load counts as cancelled.
  bool cancelled = true;
  if (ui::WDialogLoad(kDialogSpaceGroup)) {
    ui::WDialogPutString(1039, "");
    if (ui::WDialogShow() == ui::kButtonOk) {
      cancelled = false;
      // Limited to 30 characters. OK on an empty field keeps the group but still returns false, so
      // the caller rebuilds the view.
      const std::string text = detail::trim(ui::WDialogGetString(1039).value_or("")).substr(0, 30);
      if (!text.empty()) {
        symmetry::Set_SpaceGroup(text, job.SpG);
        if (symmetry::Symmetry_Error) {
          messages::Error_Stop_Message(symmetry::Symmetry_Error_Text.trimmed());
          job.SpG = copy;
        }
      }
    }
  }
  Show_Space_Group_Status(job.SpG);
  ui::WDialogUnload();
  return cancelled;
}

bool Cell_Parameters_Dialog() {
  Visualiser_Job_Data& job = Visualiser_Job();
  bool cancelled = true;
  if (ui::WDialogLoad(kDialogCellParameters)) {
    ui::WDialogPutString(1042, cell_text(job.Cell[0]));
    if (job.Num_Cells > 1) ui::WDialogPutString(1043, cell_text(job.Cell[1]));
    if (job.Num_Cells > 2) ui::WDialogPutString(1045, cell_text(job.Cell[2]));
    if (ui::WDialogShow() == ui::kButtonOk) {
      cancelled = false;
      // The second and third cells are looked at only when this box is ticked; text left in their
      // fields is otherwise ignored.
      const bool multiple = ui::WDialogGetCheckBox(1044).value_or(false);
      const std::string first = ui::WDialogGetString(1042).value_or("");
      if (!detail::trim(first).empty()) {
        const auto v = numbers(first);
        // Fewer than six numbers leave the first cell unchanged. More than six are accepted and
        // the surplus is ignored.
        if (v.size() < 6) {
          messages::Error_Stop_Message("6 real numbers should be given for the cell parameters");
        } else if (const auto e = build_cell(v, job.Cell[0])) {
          messages::Error_Stop_Message(*e);  // the first cell keeps its record
        }
      }
      if (multiple) {
        // Each further cell is stored only when its own six numbers make a
        // cell; a failed one keeps its previous record. The third cell
        // needs a second one.
        for (int c = 1; c <= 2; ++c) {
          const std::string t = ui::WDialogGetString(c == 1 ? 1043 : 1045).value_or("");
          if (detail::trim(t).empty()) continue;
          const auto v = numbers(t);
          // Too few numbers for a further cell skip it without a message, unlike for the first
          // one.
          if (v.size() < 6) continue;
          // Num_Cells is raised inside the loop, so a second cell accepted in the previous pass
          // already allows the third one in the same OK.
          if (c == 2 && job.Num_Cells < 2) {
            messages::Error_Stop_Message("The second cell must be given before the third one");
            continue;
          }
          if (const auto e = build_cell(v, job.Cell[static_cast<std::size_t>(c)])) {
            messages::Error_Stop_Message(*e);
            continue;
          }
          // The count never falls: entering a new second cell while three exist leaves it at 3.
          job.Num_Cells = std::max(job.Num_Cells, c + 1);
        }
      }
    }
  }
  // Runs after OK and Cancel alike, so the frames in the view always follow the cells now stored.
  Cell_Axes_In_View();
  Show_Cell_Status(job.Cell[0]);
  ui::WDialogUnload();
  return cancelled;
}

bool Resolution_Wavelength_Dialog() {
  Visualiser_Job_Data& job = Visualiser_Job();
  bool cancelled = true;
  if (ui::WDialogLoad(kDialogResolution)) {
    ui::WDialogPutString(1040, textio::fmt_f(job.D_Min, 10, 4));
    ui::WDialogPutString(1065, textio::fmt_f(job.D_Max, 10, 4));
    ui::WDialogPutString(1041, textio::fmt_f(job.Wavelength, 10, 5));
    if (ui::WDialogShow() == ui::kButtonOk) {
      cancelled = false;
      const float old = job.D_Min;
      const auto d = real_of(ui::WDialogGetString(1040));
      // d_min is used as a divisor below and for the limits dialog's defaults, so zero, negative
      // and unreadable entries are refused with a message.
      if (d && *d > 0.0f) {
        job.D_Min = *d;
      } else {
        messages::Error_Stop_Message("d_min must be a positive number: the old value is kept");
      }
      // Any single number is taken for D_Max. The wavelength must also be positive, and a bad one
      // is dropped without a message.
      if (const auto v = real_of(ui::WDialogGetString(1065))) job.D_Max = *v;
      if (const auto v = real_of(ui::WDialogGetString(1041)); v && *v > 0.0f) job.Wavelength = *v;
      // Lowering d_min enlarges the sphere of radius 1/d_min, so the box is set to enclose it:
      // going from 0.8 to 0.5 gives limits of -2 and 2. Raising d_min leaves the box as it was.
      if (job.D_Min < old) {
        const float e = 1.0f / job.D_Min;
        job.Box_Min = {-e, -e, -e};
        job.Box_Max = {e, e, e};
      }
    }
  }
  ui::WDialogUnload();
  return cancelled;
}

bool XYZ_Limits_Dialog() {
  Visualiser_Job_Data& job = Visualiser_Job();
  ui::show_modeless_dialog(kDialogXyz);
  ui::GridColumn lo = col(ui::CellKind::Real, "Minimum", "(f10.4)"), hi = col(ui::CellKind::Real, "Maximum", "(f10.4)");
  ui::WGridCreate(kDialogXyz, detail::kXyzGrid, {lo, hi}, 3, 3);
  const char* rows[3] = {"X", "Y", "Z"};
  for (int r = 0; r < 3; ++r) {
    ui::WGridLabelRow(detail::kXyzGrid, r + 1, rows[r]);
    ui::WGridPutCellReal(detail::kXyzGrid, 1, r + 1, job.Box_Min[static_cast<std::size_t>(r)]);
    ui::WGridPutCellReal(detail::kXyzGrid, 2, r + 1, job.Box_Max[static_cast<std::size_t>(r)]);
  }
  ui::GridColumn box = col(ui::CellKind::CheckBox, "Default Values");
  // A grid of one cell whose box asks for the default limits in place of those typed in the other
  // grid.
  ui::WGridCreate(kDialogXyz, 1064, {box}, 1, 1);
  // No field needs a reaction while the dialog is open; the grids are read once, after OK.
  const int button = wait_for_button(kDialogXyz, [](const ui::Message&) {});
  const bool cancelled = button != ui::kButtonOk;
  if (!cancelled) {
    // The default box wins over any typed limits. With d_min 0.5 every axis gets -2 to 2.
    if (ui::WGridGetCellCheckBox(1064, 1, 1).value_or(false) && job.D_Min > 0.0f) {
      const float e = 1.0f / job.D_Min;
      job.Box_Min = {-e, -e, -e};
      job.Box_Max = {e, e, e};
    } else {
      for (int r = 0; r < 3; ++r) {
        const auto a = ui::WGridGetCellReal(detail::kXyzGrid, 1, r + 1);
        const auto b = ui::WGridGetCellReal(detail::kXyzGrid, 2, r + 1);
        // Each limit is taken by itself: an empty cell keeps its old value while its neighbours
        // change.
        if (a && *a != ui::kUndefinedReal) job.Box_Min[static_cast<std::size_t>(r)] = static_cast<float>(*a);
        if (b && *b != ui::kUndefinedReal) job.Box_Max[static_cast<std::size_t>(r)] = static_cast<float>(*b);
      }
    }
  }
  close_semi_modeless(kDialogXyz);
  return cancelled;
}

bool Zone_Axis_Dialog() {
  Omnira_State& s = State();
  const Visualiser_Job_Data& job = Visualiser_Job();
  // True means that no new zone was set. It stays so after a cancel, fewer than three usable
  // numbers, or a plane search that finds nothing.
  bool result = true;
  if (ui::WDialogLoad(kDialogZone) && ui::WDialogShow() == ui::kButtonOk) {
    const std::string t = ui::WDialogGetString(1034).value_or("").substr(0, 40);
    const auto v = numbers(t);
    // Three numbers within the range of int (a typed 1e38 makes no zone axis).
    if (v.size() >= 3 && tavelox::fits_int(v[0]) && tavelox::fits_int(v[1]) && tavelox::fits_int(v[2])) {
      // Fractions are cut towards zero, so "1.9 0 1" asks for the zone 1 0 1. The range test above
      // has to come first, since converting a double outside int is undefined.
      const Vec3<int> uvw{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])};
      cell::Lattice_Plane_Type plane;
      bool found = false;
      // The basis depends on the current d_min and on the first cell, so the same zone may give
      // other vectors after either changes.
      cell::Plane_Basis_From_Hkl(job.D_Min, uvw, job.Cell[0], plane, found);
      if (found) {
        // The state is written only once a basis is found; a failed search leaves the previous
        // zone whole.
        s.Zone_Axis = uvw;
        s.Zone_Basis = {plane.v1, plane.v2};
        // Value 4 marks the user zone. It lies outside 1 to 3, so the layer commands take no step
        // while it is set.
        s.View_Axis = 4;
        result = false;
      }
    }
  }
  ui::WDialogUnload();
  return result;
}

void Resolution_Circles_Dialog() {
  Omnira_State& s = State();
  Visualiser_Job_Data& job = Visualiser_Job();
  // Colours are edited in this copy and reach the state only on OK, so Cancel drops them.
  std::array<int, 10> work = s.Circle_Colour;
  ui::show_modeless_dialog(kDialogCircles);
  ui::GridColumn dmin = col(ui::CellKind::Real, "d_min", "(f8.4)");
  ui::WGridCreate(kDialogCircles, 1005, {dmin}, 1, 1);
  ui::WGridPutCellReal(1005, 1, 1, job.D_Min);
  std::vector<ui::GridColumn> cols;
  // Two groups of the same five columns side by side hold ten circles in five rows: circles 1 to 5
  // on the left, 6 to 10 on the right.
  for (int g = 0; g < 2; ++g) {
    cols.push_back(col(ui::CellKind::Text, "#"));
    cols.push_back(col(ui::CellKind::CheckBox, "Use"));
    cols.push_back(col(ui::CellKind::Real, "d-spacing", "(f8.4)"));
    cols.push_back(col(ui::CellKind::Text, "Colour"));
    cols.push_back(col(ui::CellKind::CheckBox, "Choose"));
  }
  ui::WGridCreate(kDialogCircles, detail::kCircleGrid, cols, 5, 5);
  for (int r = 1; r <= 5; ++r) {
    ui::WGridPutCellString(detail::kCircleGrid, 1, r, textio::fmt_i(r, 2));
    ui::WGridPutCellString(detail::kCircleGrid, 6, r, textio::fmt_i(r + 5, 2));
  }
  for (int k = 1; k <= std::min(s.Circle_Count, 10); ++k) {
    // Circle 7 lands in row 2 with column offset 5, that is in the right-hand group.
    const int row = k <= 5 ? k : k - 5, off = k <= 5 ? 0 : 5;
    ui::WGridPutCellCheckBox(detail::kCircleGrid, off + 2, row, true);
    ui::WGridPutCellReal(detail::kCircleGrid, off + 3, row, s.Circle_D[static_cast<std::size_t>(k - 1)]);
    ui::WGridColourCell(detail::kCircleGrid, off + 4, row, ui::kDefaultColour,
                        detail::widget_of_colour(s.Circle_Colour[static_cast<std::size_t>(k - 1)]));
  }
  const int button = wait_for_button(kDialogCircles, [&](const ui::Message& m) {
    // The d_min grid of the same dialog sends messages too; they need no reaction here.
    if (m.current != detail::kCircleGrid) return;
    const int row = ui::cell_row(m.cell), col = ui::cell_column(m.cell);
    if (row < 1 || row > 5) return;
    // The reverse of the layout above: column 10 is group 1 and column 5 within it, and in row 2
    // that means array index 6, circle 7.
    const int group = col <= 5 ? 0 : 1, within = col - 5 * group;
    const std::size_t circle = static_cast<std::size_t>(row - 1 + 5 * group);
    if (within == 2) {
      const bool on = ui::WGridGetCellCheckBox(detail::kCircleGrid, col, row).value_or(false);
      // Ticking the box shows the circle's colour two columns to the right; unticking blanks the
      // cell but keeps the colour in the working copy.
      ui::WGridColourCell(detail::kCircleGrid, col + 2, row, ui::kDefaultColour,
                          on ? detail::widget_of_colour(work[circle]) : ui::kDefaultColour);
    } else if (within == 5) {
      // This check box serves as a push button. It is unticked at once so that the next click on
      // it registers as a change again.
      ui::WGridPutCellCheckBox(detail::kCircleGrid, col, row, false);
      if (const auto c = ui::WSelectColour("Circle colour", detail::widget_of_colour(work[circle]))) {
        // The colour selector and the plot use different colour codes, so the choice is converted
        // before it is stored; the grid cell takes it unconverted.
        work[circle] = static_cast<int>(detail::colour_of_widget(*c));
        ui::WGridColourCell(detail::kCircleGrid, col - 1, row, ui::kDefaultColour, *c);
      }
    }
  });
  if (button == ui::kButtonOk) {
    const auto d = ui::WGridGetCellReal(1005, 1, 1);
    if (d && *d != ui::kUndefinedReal && *d > 0.0) {
      job.D_Min = static_cast<float>(*d);
    } else {
      messages::Error_Stop_Message("d_min must be a positive number: the old value is kept");
    }
    // The list is rebuilt from nothing and packed: if only circles 2 and 7 are ticked, they become
    // entries 1 and 2. Ten boxes at most can be ticked, so the arrays cannot overflow.
    s.Circle_Count = 0;
    for (int group = 0; group < 2; ++group)
      for (int row = 1; row <= 5; ++row) {
        const int off = 5 * group;
        if (!ui::WGridGetCellCheckBox(detail::kCircleGrid, off + 2, row).value_or(false)) continue;
        const auto v = ui::WGridGetCellReal(detail::kCircleGrid, off + 3, row);
        // A ticked circle without a d-spacing is left out, and the next valid one takes its place.
        if (!v || *v == ui::kUndefinedReal) continue;
        const auto k = static_cast<std::size_t>(s.Circle_Count);
        s.Circle_D[k] = static_cast<float>(*v);
        // Read from the working copy at the grid position, not at k: packing overwrites the
        // state's array while later circles still need their own colours.
        s.Circle_Colour[k] = work[static_cast<std::size_t>(row - 1 + off)];
        ++s.Circle_Count;
      }
  }
  close_semi_modeless(kDialogCircles);
}

// ---------------------------------------------------------------------------
// Modeless dialogs 106 and 112
// ---------------------------------------------------------------------------

void Reciprocal_Cells_Dialog() {
  const Omnira_State& s = State();
  // The clamp protects the arrays of three used below, whatever the job's count says.
  const int cells = std::clamp(Visualiser_Job().Num_Cells, 0, 3);
  // Grids of an earlier opening are removed first, because the same widget numbers are created
  // again.
  ui::remove_widgets_of(kDialogCellGrid);
  ui::show_modeless_dialog(kDialogCellGrid);
  std::vector<ui::GridColumn> boxes;
  for (int c = 1; c <= 3; ++c) boxes.push_back(col(ui::CellKind::CheckBox, "Cell " + std::to_string(c)));
  ui::WGridCreate(kDialogCellGrid, detail::kPlotCellGrid, boxes, 1, 1);
  ui::WGridCreate(kDialogCellGrid, detail::kMoveCellGrid, boxes, 1, 1);
  ui::WGridLabelRow(detail::kPlotCellGrid, 1, "Plotting Units Cells");
  ui::WGridLabelRow(detail::kMoveCellGrid, 1, "Movement Selection");
  // Columns exist for three cells, but boxes are filled only for the cells the job really has.
  for (int c = 1; c <= cells; ++c) {
    ui::WGridPutCellCheckBox(detail::kPlotCellGrid, c, 1, s.Plot_Cell[static_cast<std::size_t>(c - 1)]);
    ui::WGridPutCellCheckBox(detail::kMoveCellGrid, c, 1, s.Move_Cell[static_cast<std::size_t>(c - 1)]);
  }
  std::vector<ui::GridColumn> xyz;
  for (const char* n : {"X", "Y", "Z"}) {
    ui::GridColumn column = col(ui::CellKind::Integer, n);
    column.minimum = -25;
    column.maximum = 25;
    xyz.push_back(column);
  }
  ui::WGridCreate(kDialogCellGrid, detail::kRangeGrid, xyz, 6, 6);
  for (int r = 1; r <= 6; ++r)
    for (int axis = 0; axis < 3; ++axis) {
      // Rows go in pairs per cell, lower limits in the odd row and upper in the even one. Row 4
      // under Y is cell index 1 with slot 2*1+1 = 3, the upper limit along the second axis.
      const auto& range = s.Cell_Range[static_cast<std::size_t>((r + 1) / 2 - 1)];
      ui::WGridPutCellInteger(detail::kRangeGrid, axis + 1, r, range[static_cast<std::size_t>(2 * axis + (r % 2 == 0 ? 1 : 0))]);
    }
}

void Read_Cell_Ranges() {
  Omnira_State& s = State();
  const int cells = std::clamp(Visualiser_Job().Num_Cells, 0, 3);
  // Called only to discard an error left by earlier calls, so that the tests in the loop see those
  // of the grid reads alone.
  ui::WInfoError();
  for (int axis = 0; axis < 3; ++axis)
    for (int r = 1; r <= 2 * cells; ++r) {
      const auto v = ui::WGridGetCellInteger(detail::kRangeGrid, axis + 1, r);
      // An unreadable or empty grid cell keeps the old limit instead of becoming zero.
      if (ui::WInfoError() != ui::kErrorNone || !v || *v == ui::kUndefinedInteger) continue;
      // Uses the same row and slot arithmetic as Reciprocal_Cells_Dialog; the two must change
      // together or limits move to another cell or axis.
      s.Cell_Range[static_cast<std::size_t>((r + 1) / 2 - 1)][static_cast<std::size_t>(2 * axis + (r % 2 == 0 ? 1 : 0))] = *v;
    }
}

void ED_Planes_Dialog() {
  const ED_Plane_Set& set = ED_Planes();
  ui::remove_widgets_of(kDialogEdPlanes);
  ui::show_modeless_dialog(kDialogEdPlanes);
  std::vector<ui::GridColumn> cols{col(ui::CellKind::Text, "Label of the Reciprocal Plane"),
                                   col(ui::CellKind::Text, "Basis Vectors"),
                                   col(ui::CellKind::CheckBox, "Visible"),
                                   col(ui::CellKind::Real, "Angle", "(f8.2)"),
                                   col(ui::CellKind::Text, "Indices of basis vectors"),
                                   col(ui::CellKind::Text, "Zone Axis")};
  ui::WGridCreate(kDialogEdPlanes, detail::kEdGrid, cols, kMaxPlanes, kMaxPlanes);
  // The grid has a row for every possible plane; only those in the set are filled.
  for (int i = 0; i < std::clamp(set.Num_Planes, 0, kMaxPlanes); ++i) {
    const ED_Plane_Type& p = set.Plane[static_cast<std::size_t>(i)];
    ui::WGridPutCellString(detail::kEdGrid, 1, i + 1, detail::trim(set.Label[static_cast<std::size_t>(i)]));
    ui::WGridPutCellString(detail::kEdGrid, 2, i + 1,
                           (textio::fmt_f(p.U1_Length, 8, 4) + textio::fmt_f(p.U2_Length, 8, 4) +
                            textio::fmt_f(p.Angle, 8, 2))
                               .substr(0, 80));
    ui::WGridPutCellCheckBox(detail::kEdGrid, 3, i + 1, p.Active);
    ui::WGridPutCellReal(detail::kEdGrid, 4, i + 1, p.Ref_Angle);
  }
}

void Read_ED_Planes_Grid() {
  ED_Plane_Set& set = ED_Planes();
  ui::WInfoError();
  for (int i = 0; i < std::clamp(set.Num_Planes, 0, kMaxPlanes); ++i) {
    ED_Plane_Type& p = set.Plane[static_cast<std::size_t>(i)];
    const bool on = ui::WGridGetCellCheckBox(detail::kEdGrid, 3, i + 1).value_or(false);
    p.Active = on;
    // A hidden plane keeps its reference angle, so ticking it again later starts from the grid's
    // value without loss.
    if (!on) continue;
    const auto a = ui::WGridGetCellReal(detail::kEdGrid, 4, i + 1);
    if (ui::WInfoError() == ui::kErrorNone && a && *a != ui::kUndefinedReal) p.Ref_Angle = static_cast<float>(*a);
  }
  // The matrix is refreshed before the nodes are generated, because it is passed to ED_Plane_Nodes
  // below. Nothing is drawn here; Dialog_Field_Changed redraws at its end.
  Set_View_Matrix();
  Visualiser_Job_Data& job = Visualiser_Job();
  job.Read_Error = false;
  ED_Plane_Nodes(set.Plane, set.Num_Planes, job.D_Min, State().View_Matrix);
}

// ---------------------------------------------------------------------------
// Dynamic change of the unit cell (dialog 115)
// ---------------------------------------------------------------------------

namespace {

// Null while the dialog is not open, so every user of it tests the pointer first.
ui::Dialog* dyn() { return ui::modeless_dialog(kDialogDynamicCell); }

void put_text(int field, const std::string& t) {
  if (ui::Dialog* d = dyn()) d->put_string(field, t);
}

// Parameters 0 to 2 are lengths and 3 to 5 angles, a numbering used throughout the dynamic cell.
std::string value_text(int p, float v) { return p < 3 ? textio::fmt_f(v, 12, 4) : textio::fmt_f(v, 10, 3); }

void put_value(int p, float v) {
  // State and field are set together. Apply_Dynamic_Cell reads the field back, so the value
  // finally used is the one displayed, rounded to four decimals for a length and three for an
  // angle.
  State().Dyn_Cell[static_cast<std::size_t>(p)] = v;
  put_text(detail::kDynValue[static_cast<std::size_t>(p)], value_text(p, v));
}

void put_labels(int p, bool fine) {
  const std::string range = fine ? (p < 3 ? "10%" : "20%") : "100%";
  put_text(detail::kDynMinus[static_cast<std::size_t>(p)], "-" + range);
  put_text(detail::kDynPlus[static_cast<std::size_t>(p)], "+" + range);
}

// Angles stay inside (0, 180) degrees; lengths stay positive.
float clamp_parameter(int p, float v) {
  if (p >= 3) return std::clamp(v, 0.5f, 179.5f);
  // A bar or a typed value could bring a length to zero or below; this floor keeps it just
  // positive.
  return std::max(v, 1e-5f);
}

}  // namespace

// The first length is the master where lengths are tied, and angles fixed by the system are
// overwritten. Hexagonal turns 5, 6, 13, 80, 95, 100 into 5, 5, 13, 90, 90, 120. Triclinic and
// unknown names change nothing.
void Force_Crystal_System(const std::string& system, std::array<float, 6>& c) {
  if (system == "Monoclinic") {
    // Only the second angle stays free, so this assumes the b axis as the unique one.
    c[3] = c[5] = 90.0f;
  } else if (system == "Orthorhombic") {
    c[3] = c[4] = c[5] = 90.0f;
  } else if (system == "Tetragonal") {
    c[1] = c[0];
    c[3] = c[4] = c[5] = 90.0f;
  } else if (system == "Trigonal" || system == "Hexagonal") {
    c[1] = c[0];
    c[3] = c[4] = 90.0f;
    c[5] = 120.0f;
  } else if (system == "Cubic") {
    c[1] = c[2] = c[0];
    c[3] = c[4] = c[5] = 90.0f;
  }
}

// Labels, box and scale describe one setting and are reset together; a scale of 100 belongs to an
// unticked box.
void Reset_Dynamic_Cell_Ranges() {
  Omnira_State& s = State();
  for (int p = 0; p < 6; ++p) {
    put_labels(p, false);
    if (ui::Dialog* d = dyn()) d->put_check_box(detail::kDynFine[static_cast<std::size_t>(p)], false);
    s.Dyn_Cell_Scale[static_cast<std::size_t>(p)] = 100.0f;
  }
}

// Copies the job's first cell into both the fields and Dyn_Cell. That also makes it the way back
// when an edited cell has been refused.
void Show_Dynamic_Cell_Values() {
  Omnira_State& s = State();
  const Visualiser_Job_Data& job = Visualiser_Job();
  put_text(detail::kDynGroupField, detail::trim(job.SpG.HM_Symbol.view()));
  for (int p = 0; p < 6; ++p) {
    const float v = p < 3 ? job.Cell[0].Cell_Lengths[static_cast<std::size_t>(p)]
                          : job.Cell[0].Cell_Angles[static_cast<std::size_t>(p - 3)];
    put_value(p, v);
    (void)s;
  }
}

void Set_Dynamic_Cell_Fields() {
  Omnira_State& s = State();
  put_text(detail::kDynGroupField, detail::trim(Visualiser_Job().SpG.HM_Symbol.view()));
  s.Dyn_Crystal_System = crystal_system(Visualiser_Job().SpG);
  // Everything starts disabled, so a crystal system with an unknown name leaves no parameter open.
  for (int p = 0; p < 6; ++p) {
    ui::WFieldEnable(detail::kDynBar[static_cast<std::size_t>(p)], false);
    s.Field_Editable[detail::kDynFine[static_cast<std::size_t>(p)]] = false;
  }
  // E: editable with its bar and "Fine" box; N: shown, not editable.
  std::string states = "------";
  const std::string& c = s.Dyn_Crystal_System;
  if (c == "Triclinic") states = "EEEEEE";
  if (c == "Monoclinic") states = "EEENEN";
  if (c == "Orthorhombic") states = "EEENNN";
  if (c == "Tetragonal" || c == "Trigonal" || c == "Hexagonal") states = "ENENNN";
  if (c == "Cubic") states = "ENNNNN";
  // The letters stand in the order of the parameters. For Tetragonal, ENENNN opens the first and
  // third lengths; the second follows the first and the angles are fixed.
  for (int p = 0; p < 6; ++p) {
    const bool e = states[static_cast<std::size_t>(p)] == 'E';
    s.Field_Editable[detail::kDynValue[static_cast<std::size_t>(p)]] = e;
    s.Field_Editable[detail::kDynFine[static_cast<std::size_t>(p)]] = e;
    ui::WFieldEnable(detail::kDynBar[static_cast<std::size_t>(p)], e);
  }
  Force_Crystal_System(c, s.Dyn_Cell);
}

void Dynamic_Cell_Dialog() {
  Omnira_State& s = State();
  ui::remove_widgets_of(kDialogDynamicCell);
  ui::show_modeless_dialog(kDialogDynamicCell);
  // Bars run from -50 to 50 with 0 in the middle, and the position is an offset relative to the
  // start value, not the value itself.
  for (int p = 0; p < 6; ++p) ui::WTrackBarCreate(kDialogDynamicCell, detail::kDynBar[static_cast<std::size_t>(p)], -50, 50, 0);
  Reset_Dynamic_Cell_Ranges();
  Show_Dynamic_Cell_Values();
  // Must follow Show_Dynamic_Cell_Values, which fills Dyn_Cell. Every bar position is measured
  // from these start values.
  s.Dyn_Cell_Start = s.Dyn_Cell;
  Set_Dynamic_Cell_Fields();
  detail::Refresh_Modeless(kDialogDynamicCell);
}

void Apply_Dynamic_Cell(bool& busy) {
  busy = true;
  Omnira_State& s = State();
  Visualiser_Job_Data& job = Visualiser_Job();
  ui::Dialog* d = dyn();
  // With the dialog closed there are no fields to read, so the cell stays; busy is cleared on this
  // exit as on the others.
  if (d == nullptr) {
    busy = false;
    return;
  }
  const std::string text = detail::trim(d->get_string(detail::kDynGroupField).value_or("")).substr(0, 80);
  // The symbol is worked out only when it differs from the present one, which spares that work on
  // every movement of a bar.
  if (!text.empty() && text != detail::trim(job.SpG.HM_Symbol.view())) {
    const symmetry::SpaceGroup_Type copy = job.SpG;
    symmetry::Set_SpaceGroup(text, job.SpG);
    if (symmetry::Symmetry_Error) {
      messages::Error_Stop_Message(symmetry::Symmetry_Error_Text.trimmed());
      job.SpG = copy;
    }
  }
  s.Dyn_Crystal_System = crystal_system(job.SpG);
  // A field that does not hold exactly one number keeps the last value. The others are brought
  // into range: an angle typed as 200 becomes 179.5.
  for (int p = 0; p < 6; ++p)
    if (const auto v = real_of(d->get_string(detail::kDynValue[static_cast<std::size_t>(p)])))
      s.Dyn_Cell[static_cast<std::size_t>(p)] = clamp_parameter(p, *v);
  // Comes after the reading, because the fields of tied or fixed parameters may still show values
  // the crystal system does not allow.
  Force_Crystal_System(s.Dyn_Crystal_System, s.Dyn_Cell);
  cell::Cell_Type work;
  cell::Set_Unit_Cell({s.Dyn_Cell[0], s.Dyn_Cell[1], s.Dyn_Cell[2]}, {s.Dyn_Cell[3], s.Dyn_Cell[4], s.Dyn_Cell[5]},
                      work);
  if (cell::Cell_Error) {
    // A cell that cannot close is refused: the last good cell stays.
    messages::Error_Stop_Message(cell::Cell_Error_Text.trimmed());
    // Reloads fields and Dyn_Cell from the job's cell, which has not been touched yet.
    Show_Dynamic_Cell_Values();
    busy = false;
    return;
  }
  job.Cell[0] = work;
  // Recomputes the frames from the new cell, after which the rotation gathered so far has to be
  // applied again below; without that the first cell would jump back to its unrotated position.
  Cell_Axes_In_View();
  Visualiser_View_Data& view = View_Data();
  const Mat3<float>& r = s.Rotated_Cell_Axes;
  auto& f = view.Cell_Axes[0];
  // Results are collected separately because f refers to the very frame that is overwritten
  // afterwards.
  std::array<float, 9> rf{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      double v = 0.0;
      // In a frame, entries 0 to 2 come first and the three axis vectors follow from 3 on, so
      // component k of axis j is entry 3 + 3*j + k. The second axis occupies entries 6 to 8.
      for (std::size_t k = 0; k < 3; ++k) v += static_cast<double>(r[i][k]) * f[3 + 3 * j + k];
      rf[3 * j + i] = static_cast<float>(v);
    }
  // The base and the working frame receive the same rotated axes, so later changes start from
  // matching data.
  for (std::size_t q = 0; q < 9; ++q) view.Cell_Axes[0][3 + q] = view.Cell_Axes_Work[0][3 + q] = rf[q];
  // The first three entries are taken over from the working frame, which makes the two frames
  // agree there as well.
  for (std::size_t q = 0; q < 3; ++q) view.Cell_Axes[0][q] = view.Cell_Axes_Work[0][q];
  Show_Cell_Status(job.Cell[0]);
  busy = false;
}

void Dialog_Field_Changed(const ui::Message& m) {
  Omnira_State& s = State();
  const int field = m.current;
  const int cells = std::clamp(Visualiser_Job().Num_Cells, 0, 3);
  bool busy = false;
  // A change is assigned by its window or by its field number, so a grid is recognised even when
  // the message does not name the dialog's window.
  if (m.window == kDialogCellGrid || field == detail::kPlotCellGrid || field == detail::kMoveCellGrid ||
      field == detail::kRangeGrid) {
    if (field == detail::kPlotCellGrid || field == detail::kMoveCellGrid) {
      // Both grids have the same layout and differ only in the array they fill. Flags of cells the
      // job does not have are left alone.
      auto& flags = field == detail::kPlotCellGrid ? s.Plot_Cell : s.Move_Cell;
      for (int c = 1; c <= cells; ++c)
        flags[static_cast<std::size_t>(c - 1)] = ui::WGridGetCellCheckBox(field, c, 1).value_or(false);
    } else if (field == detail::kRangeGrid) {
      Read_Cell_Ranges();
    }
  } else if (m.window == kDialogEdPlanes || field == detail::kEdGrid) {
    ui::Dialog* d = ui::modeless_dialog(kDialogEdPlanes);
    const int planes = std::clamp(ED_Planes().Num_Planes, 0, kMaxPlanes);
    if (field == 1047 && d != nullptr && d->get_check_box(1047).value_or(false)) {
      // The boxes 1047 (all planes) and 1048 (one plane) exclude each other, so ticking one clears
      // the other.
      d->put_check_box(1048, false);
      for (int i = 1; i <= planes; ++i) ui::WGridPutCellCheckBox(detail::kEdGrid, 3, i, true);
      Read_ED_Planes_Grid();
    } else if (field == 1048 && d != nullptr && d->get_check_box(1048).value_or(false)) {
      d->put_check_box(1047, false);
      for (int i = 1; i <= planes; ++i) ui::WGridPutCellCheckBox(detail::kEdGrid, 3, i, false);
      // A blank or unreadable plane number gives 0, which is outside the range, and then every
      // plane is hidden.
      const int keep = d->get_integer(1049).value_or(0);
      if (keep >= 1 && keep <= planes) ui::WGridPutCellCheckBox(detail::kEdGrid, 3, keep, true);
      Read_ED_Planes_Grid();
    } else if (field == detail::kEdGrid) {
      Read_ED_Planes_Grid();
    }
  } else if (m.window == kDialogDynamicCell || field == detail::kDynGroupField ||
             std::find(detail::kDynBar.begin(), detail::kDynBar.end(), field) != detail::kDynBar.end()) {
    const auto bar = std::find(detail::kDynBar.begin(), detail::kDynBar.end(), field);
    const auto fine = std::find(detail::kDynFine.begin(), detail::kDynFine.end(), field);
    const std::string& c = s.Dyn_Crystal_System;
    const bool tri = c == "Triclinic", mono = c == "Monoclinic", ortho = c == "Orthorhombic";
    const bool tetra_hex = c == "Tetragonal" || c == "Trigonal" || c == "Hexagonal", cubic = c == "Cubic";
    if (field == detail::kDynGroupField) {
      Set_Dynamic_Cell_Fields();
      Apply_Dynamic_Cell(busy);
    } else if (bar != detail::kDynBar.end()) {
      const int p = static_cast<int>(bar - detail::kDynBar.begin());
      const auto pp = static_cast<std::size_t>(p);
      const int pos = ui::WGetValue(field).value_or(0);
      // The bar scales the start value: position 10 with scale 100 and start 5.0 gives 5.5, while
      // the finer scale of 1000 gives 5.05. Each movement is computed from the start value, so
      // errors do not add up.
      const float v = clamp_parameter(p, (static_cast<float>(pos) / s.Dyn_Cell_Scale[pp] + 1.0f) * s.Dyn_Cell_Start[pp]);
      bool acts = false;
      // These cases repeat the E pattern of Set_Dynamic_Cell_Fields; a change to one needs the
      // same change in the other.
      if (p == 0) acts = tri || mono || ortho || tetra_hex || cubic;
      if (p == 1) acts = tri || mono || ortho;
      if (p == 2) acts = tri || mono || ortho || tetra_hex;
      if (p == 3 || p == 5) acts = tri;
      if (p == 4) acts = tri || mono;
      if (acts) {
        put_value(p, v);
        if (p == 0 && (tetra_hex || cubic)) {
          // Lengths tied to the first one follow it, bar and field alike: the second and third for
          // Cubic, only the second for the others.
          for (int q : cubic ? std::vector<int>{1, 2} : std::vector<int>{1}) {
            ui::WPutValue(detail::kDynBar[static_cast<std::size_t>(q)], pos);
            put_value(q, v);
          }
        }
      }
      Apply_Dynamic_Cell(busy);
    } else if (fine != detail::kDynFine.end() && s.Field_Editable[field]) {
      // A "Fine" box of a parameter its crystal system fixes is not editable.
      const int p = static_cast<int>(fine - detail::kDynFine.begin());
      const auto pp = static_cast<std::size_t>(p);
      // The present value becomes the new start and the bar returns to the middle. Without both,
      // changing the scale would make the value jump, since position 10 means 10 percent at scale
      // 100 but 1 percent at 1000.
      s.Dyn_Cell_Start[pp] = s.Dyn_Cell[pp];
      ui::WPutValue(detail::kDynBar[pp], 0);
      ui::Dialog* d = dyn();
      const bool on = d != nullptr && d->get_check_box(field).value_or(false);
      // A larger scale makes each bar step smaller: one step of a length is 0.1 percent of the
      // start value with the box ticked and 1 percent without; for an angle it is 0.5 and 1
      // percent.
      s.Dyn_Cell_Scale[pp] = on ? (p < 3 ? 1000.0f : 200.0f) : 100.0f;
      put_labels(p, on);
    }
    detail::Refresh_Modeless(kDialogDynamicCell);
  }
  // The 3-D view follows; the plane view has no picture to redraw here.
  if (s.Space_View_On) Draw_Lattice_3D();
}

}  // namespace tavelox::visualiser::omnira
