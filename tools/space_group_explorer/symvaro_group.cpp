// Symvaro's group and cell: the group from a symbol or number, from
// generators, the setting applied (the exact standard setting leaves the
// group as it is; any other transformation, origin shifts too, is applied,
// with integral rotations only), the display of the group in the dialog and
// its grid, and the cell with its optional transformation.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "foundations/messages.h"
#include "foundations/strings_matrices.h"
#include "foundations/strings_numtext.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_settings.h"
#include "tools/space_group_explorer/symvaro.h"
#include "tools/space_group_explorer/symvaro_internal.h"

namespace symvaro {

namespace ui = platform::ui;
namespace msg = tavelox::messages;
namespace sym = tavelox::symmetry;
namespace textio = tavelox::textio;

// The function-local static is built on the first call and lives until the program ends. Callers
// hold the reference across steps, so a change made through one is seen by the others.
Symvaro_State_Type& Symvaro_State() noexcept {
  static Symvaro_State_Type state;
  return state;
}

namespace detail {

// Narrows b and e from both ends over blanks, tabs, CR and LF, and leaves blanks inside the text
// alone. A text of blanks only lets b reach e and comes back empty, which callers use as their
// test for a blank field.
std::string trim(std::string_view t) {
  std::size_t b = 0, e = t.size();
  while (b < e && (t[b] == ' ' || t[b] == '\t' || t[b] == '\r' || t[b] == '\n')) ++b;
  while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t' || t[e - 1] == '\r' || t[e - 1] == '\n')) --e;
  return std::string(t.substr(b, e - b));
}

}  // namespace detail

namespace {

// The setting of 1043 as its blank-free text; a blank field becomes the
// standard setting, written back.
std::string setting_text() {
  // The cut to 90 characters comes before the inner blanks are removed, so those blanks count
  // towards the limit.
  std::string text = detail::trim(Get_Text(kSettingField)).substr(0, 90);
  if (text.empty()) {
    text = std::string(kStandardSetting);
    Put_Text(kSettingField, text);
  }
  // Removing the inner blanks lets the dialog's initial text "a,b,c ;  0,0,0" compare equal to the
  // standard setting in is_standard.
  return detail::trim(tavelox::strings::Remove_Blanks(text));
}

// The exact standard setting only: "a,b,c;0,0,0" with nothing after it.
bool is_standard(const std::string& blank_free) { return blank_free == kStandardSetting; }

// The Wyckoff positions of the standard group in the new setting: each
// representative x = R.p + t becomes Q.(x - o) (Q the inverse of the basis
// matrix's transpose); multiplicities scale with the cell's volume.
void transform_wyckoff(const sym::SpaceGroup_Type& old_group, const Mat3<float>& basis, const Vec3<float>& origin,
                       sym::SpaceGroup_Type& group) {
  // Cleared first, so that either early return below leaves the group with no orbits instead of
  // orbits that belong to another cell.
  group.Wyckoff = sym::Wyckoff_Type{};
  if (old_group.Multiplicity <= 0) return;
  // x = M^T x' + o with the basis vectors as the rows of M.
  Mat3<double> mt{};
  // The indices are swapped on purpose: each new basis vector, a row of basis, becomes a column of
  // mt. For a-b,a+b,c the first column is (1,-1,0) and the second (1,1,0).
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) mt[i][j] = basis[j][i];
  // Expanded along the first row, the determinant is the ratio of the new cell's volume to the old
  // one's. For a-b,a+b,c it is 1*1 - 1*(-1) = 2.
  const double det = mt[0][0] * (mt[1][1] * mt[2][2] - mt[1][2] * mt[2][1]) -
                     mt[0][1] * (mt[1][0] * mt[2][2] - mt[1][2] * mt[2][0]) +
                     mt[0][2] * (mt[1][0] * mt[2][1] - mt[1][1] * mt[2][0]);
  // A basis this close to flat has no usable inverse, and the divisions by det below rely on this
  // exit.
  if (std::fabs(det) < 1e-6) return;
  Mat3<double> q{};
  // The inverse is written out as transposed cofactors over the determinant. For a-b,a+b,c the
  // rows of q are (1/2,-1/2,0), (1/2,1/2,0) and (0,0,1), so the old position x,0,0 becomes
  // x/2,x/2,0.
  q[0][0] = (mt[1][1] * mt[2][2] - mt[1][2] * mt[2][1]) / det;
  q[0][1] = (mt[0][2] * mt[2][1] - mt[0][1] * mt[2][2]) / det;
  q[0][2] = (mt[0][1] * mt[1][2] - mt[0][2] * mt[1][1]) / det;
  q[1][0] = (mt[1][2] * mt[2][0] - mt[1][0] * mt[2][2]) / det;
  q[1][1] = (mt[0][0] * mt[2][2] - mt[0][2] * mt[2][0]) / det;
  q[1][2] = (mt[0][2] * mt[1][0] - mt[0][0] * mt[1][2]) / det;
  q[2][0] = (mt[1][0] * mt[2][1] - mt[1][1] * mt[2][0]) / det;
  q[2][1] = (mt[0][1] * mt[2][0] - mt[0][0] * mt[2][1]) / det;
  q[2][2] = (mt[0][0] * mt[1][1] - mt[0][1] * mt[1][0]) / det;
  // Needs the new group's multiplicity already filled in; the old one is above zero by the check
  // at the top. In I 4/m m m taken to a-b,a+b,c the scale is 2, so an orbit of 2 points becomes
  // one of 4.
  const double scale = static_cast<double>(group.Multiplicity) / static_cast<double>(old_group.Multiplicity);
  group.Wyckoff.Num_Orbits = old_group.Wyckoff.Num_Orbits;
  for (int k = 0; k < old_group.Wyckoff.Num_Orbits; ++k) {
    const sym::Wyckoff_Orbit_Type& from = old_group.Wyckoff.Orbits[static_cast<std::size_t>(k)];
    sym::Wyckoff_Orbit_Type& to = group.Wyckoff.Orbits[static_cast<std::size_t>(k)];
    // Rounded, not truncated, so that a product lying just under a whole number does not lose one.
    to.Multp = static_cast<int>(std::lround(from.Multp * scale));
    to.Site = from.Site;
    to.Num_Points = from.Num_Points;
    for (int p = 0; p < from.Num_Points; ++p) {
      Mat3<int> r{};
      Vec3<float> t{};
      // The error flag is shared by the symmetry calls, so it is cleared before each
      // representative is read.
      sym::Symmetry_Error = false;
      sym::Read_Symmetry_Op(from.Orbit_Points[static_cast<std::size_t>(p)], 1, r, &t, false);
      Mat3<float> rn{};
      Vec3<float> tn{};
      for (std::size_t i = 0; i < 3; ++i) {
        double s = 0.0;
        for (std::size_t j = 0; j < 3; ++j) {
          // Element (i,j) of Q.R. The free parameters x, y, z keep their meaning from the old
          // setting; only their coefficients change, so the origin does not enter here.
          double v = 0.0;
          for (std::size_t m = 0; m < 3; ++m) v += q[i][m] * r[m][j];
          rn[i][j] = static_cast<float>(v);
          // The origin is subtracted before Q is applied because it is given in the old cell's
          // axes, like t.
          s += q[i][j] * (t[j] - origin[j]);
        }
        // Brings the translation into the range 0 to 1. With the origin 1/4,1/4,0 the point 0,0,0
        // gives -1/4,-1/4,0 and then 3/4,3/4,0. The 1e-6 inside the floor takes 0.9999999 to about
        // 0 instead of leaving it as nearly 1.
        tn[i] = static_cast<float>(s - std::floor(s + 1e-6));
      }
      std::string text = sym::Symmetry_Op_Text_R(rn, tn);
      // Pads short texts to 40 characters; the maximum keeps resize from cutting a longer one.
      text.resize(std::max<std::size_t>(text.size(), 40), ' ');
      to.Orbit_Points[static_cast<std::size_t>(p)] = text;
    }
    // Repeats the first representative, or stays empty for an orbit without points.
    to.Orbit_Text0 = to.Num_Points > 0 ? to.Orbit_Points[0] : std::string();
  }
  // Left clear so that a later check of the flag sees only its own call's result.
  sym::Symmetry_Error = false;
}

// Applies the setting of 1043 to the current group; then shows the group.
void apply_setting() {
  // Expects the freshly built group in the state already. The change is worked out in local
  // objects and moved into the state only after each step has succeeded, so a failure keeps the
  // group that was stored before this call.
  Symvaro_State_Type& s = Symvaro_State();
  const std::string text = setting_text();
  if (!is_standard(text)) {
    Mat3<float> basis{};
    Vec3<float> origin{};
    tavelox::strings::Read_Transformation_Text(text, basis, origin);
    if (tavelox::strings::Strings_Error) {
      msg::Error_Stop_Message(tavelox::strings::Strings_Error_Text.trimmed());
    } else {
      // The setting change delivers its result in the N-type, which has to be converted before it
      // can be stored as the state's group.
      sym::SpaceGroupN_Type transformed;
      sym::Symmetry_Error = false;
      sym::Setting_Change_NonConv(basis, origin, s.group, transformed);
      if (sym::Symmetry_Error) {
        // The change itself refuses a setting whose rotations are not
        // integral in the new cell (one that does not keep the lattice).
        msg::Error_Stop_Message("The setting " + text + " is refused (" +
                                std::string(sym::Symmetry_Error_Text.trimmed()) + "): the group stays as it was");
      } else {
        sym::SpaceGroup_Type copy;
        sym::Copy_SpgN_To_Spg(transformed, copy);
        if (sym::Symmetry_Error) {
          msg::Error_Stop_Message(sym::Symmetry_Error_Text.trimmed());
        } else {
          // Must come before the move below: it reads the old orbits and old multiplicity from
          // s.group, and the new multiplicity from copy.
          transform_wyckoff(s.group, basis, origin, copy);
          s.group = std::move(copy);
        }
      }
    }
  }
  // Reached after errors too, so a refused setting still shows the new group as its symbol or
  // generators gave it.
  Display_Group();
}

}  // namespace

// Puts group, cell and generator flag back to their defaults by assignment. The object itself
// stays, so references taken earlier remain valid.
void Reset_Symvaro() {
  Symvaro_State() = Symvaro_State_Type{};
}

// Turns the radio choice into a number of operators counted from the start of the list: 1 is the
// full list, 2 the reduced set, 3 the list without centring. C 2/c gives 8, 2 and 4. With no
// choice readable the count is 0.
int Shown_Operator_Count() {
  const sym::SpaceGroup_Type& g = Symvaro_State().group;
  switch (ui::WGetValue(kOperatorChoice).value_or(0)) {
    case 1: return g.Multiplicity;
    case 2: return g.Num_Reduced_Ops;
    // Code 1 takes the reduced set once, as for P 21 with 2 operators; other codes double it to
    // add the operators made by the inversion, as for P 21/c with 2 * 2 = 4.
    case 3: return g.Centric_Code == 1 ? g.Num_Reduced_Ops : 2 * g.Num_Reduced_Ops;
    default: return 0;
  }
}

// Copies the stored group into the dialog, the operator grid and the information field without
// changing it, so it can be called again whenever only the operator choice has changed.
void Display_Group() {
  const sym::SpaceGroup_Type& g = Symvaro_State().group;
  Put_Integer(kNumberField, g.Group_Number);
  Put_Text(kHmField, detail::trim(g.HM_Symbol.view()));
  Put_Text(kHallField, detail::trim(g.Hall_Symbol.view()));
  Put_Text(kGeneralSymbolField, detail::trim(g.Generalized_Hall_Symbol.view()));
  Put_Text(kCrystalSystemField, detail::trim(g.CrystalSys.view()));
  Put_Text(kLaueField, detail::trim(g.Laue_Class.view()));
  Put_Text(kPointGroupField, detail::trim(g.Point_Group.view()));
  Put_Text(kLatticeField, detail::trim(g.Lattice_Type.view()));
  Put_Integer(kReducedOpsField, g.Num_Reduced_Ops);
  Put_Integer(kMultiplicityField, g.Multiplicity);
  Put_Text(kCentreField, detail::trim(g.Centrosymmetry_Text.view()));
  // Bounded by the symbols' container as well, because the rows below index it directly.
  const int n = std::min<int>(Shown_Operator_Count(), static_cast<int>(g.Op_Symbols.size()));
  // The grid keeps at least six rows: P -1 fills two and leaves four blank.
  const int rows = std::max(n, 6);
  ui::WGridRows(kOperatorGrid, rows);
  for (int i = 1; i <= rows; ++i) {
    // Both branches set label, text and state, because the grid is reused and a row filled for one
    // group may be blank for the next. Rows count from 1, the symbols from 0.
    if (i <= n) {
      ui::WGridLabelRow(kOperatorGrid, i, textio::fmt_i(i, 3));
      ui::WGridStateCell(kOperatorGrid, 1, i, false);
      ui::WGridPutCellString(kOperatorGrid, 1, i, detail::trim(g.Op_Symbols[static_cast<std::size_t>(i - 1)].view()));
    } else {
      ui::WGridLabelRow(kOperatorGrid, i, "");
      ui::WGridPutCellString(kOperatorGrid, 1, i, "");
      ui::WGridStateCell(kOperatorGrid, 1, i, true);
    }
  }
  std::string info = "Setting: " + detail::trim(g.Setting_Type.view()) + "\r\n\r\n";
  // Starts at 2 because the first vector is the null one. The label is k - 1, so F m -3 m lists
  // vectors 1 to 3, beginning with (1/2,1/2,0).
  for (int k = 2; k <= g.Num_Centring && k <= static_cast<int>(g.Centring_Vectors.size()); ++k) {
    std::string v(40, ' ');
    tavelox::strings::Fraction_Vector_Text_Wide(g.Centring_Vectors[static_cast<std::size_t>(k - 1)], v);
    info += "   Lattice centring vector # " + textio::fmt_i(k - 1, 3) + "   " + detail::trim(v) + "\r\n";
  }
  ui::WTextPut(kInformationField, info);
  // Comes after the fields are put, since it rebuilds the shown controls from the dialog's current
  // values.
  Refresh_Dialog();
}

void Group_From_Symbol() {
  const std::string text = detail::trim(Get_Text(kSymbolField)).substr(0, 40);
  // A blank symbol is no error: the group and the display stay as they are.
  if (text.empty()) return;
  sym::SpaceGroup_Type group;
  sym::Symmetry_Error = false;
  // Built in a local group, so a symbol that is refused leaves the stored group untouched.
  sym::Set_SpaceGroup(text, group);
  if (sym::Symmetry_Error) {
    msg::Error_Stop_Message(sym::Symmetry_Error_Text.trimmed());
    return;
  }
  // Stored before the setting is applied, because apply_setting works on the state's group. P 4
  // with the refused setting a,2b,c therefore ends as group 75 with multiplicity 4.
  Symvaro_State().group = std::move(group);
  apply_setting();
}

void Group_From_Generators() {
  Symvaro_State_Type& s = Symvaro_State();
  std::string text = Get_Text(kGeneratorField).substr(0, 512);
  if (detail::trim(text).empty()) {
    msg::Write_Info_Message("You need introduce generators separed by \";\" !");
    return;
  }
  // The blank check above guarantees a character to find, so the search cannot return npos here.
  text = text.substr(text.find_first_not_of(' '));
  std::vector<std::string> generators;
  // Takes ten generators at most and ignores the rest. A blank remainder ends the loop, so a final
  // ";" adds no empty generator.
  while (generators.size() < 10 && !detail::trim(text).empty()) {
    const std::size_t semi = text.find(';');
    if (semi == std::string::npos) {
      generators.push_back(detail::trim(text).substr(0, 60));
      break;
    }
    // Only the stored copy is limited to 60 characters; the text then moves on past the semicolon
    // itself, so the next generator starts in the right place.
    generators.push_back(text.substr(0, std::min<std::size_t>(semi, 60)));
    text = text.substr(semi + 1);
  }
  sym::SpaceGroup_Type group;
  sym::Symmetry_Error = false;
  sym::Set_SpaceGroup(" ", group, generators, static_cast<int>(generators.size()), "gen");
  if (sym::Symmetry_Error) {
    msg::Error_Stop_Message(sym::Symmetry_Error_Text.trimmed());
    // Stays set until a later list of generators succeeds or the state is reset; the stored group
    // is kept.
    s.generator_error = true;
    return;
  }
  s.generator_error = false;
  s.group = std::move(group);
  // Groups from generators pass through the same setting field as groups from symbols.
  apply_setting();
}

// Reads axes and angles, builds the cell, applies the setting and writes the report. Up to the
// point where the cell is stored, a blank or bad field returns with the former cell and report in
// place.
void Metrics_Data() {
  Symvaro_State_Type& s = Symvaro_State();
  const std::string axes = detail::trim(Get_Text(kCellAxesField)).substr(0, 40);
  if (axes.empty()) return;
  Vec3<float> lengths{};
  // The cell services take an edge below zero as it is (one of zero they
  // refuse), and the report would show a negative volume.
  if (textio::read_list(axes, {&lengths[0], &lengths[1], &lengths[2]}) != 0 ||
      std::any_of(lengths.begin(), lengths.end(), [](float x) { return x < 0.0f; })) {
    msg::Error_Stop_Message("Bad unit cell parameters!");
    return;
  }
  const std::string angle_text = detail::trim(Get_Text(kCellAnglesField)).substr(0, 40);
  if (angle_text.empty()) return;
  Vec3<float> angles{};
  if (textio::read_list(angle_text, {&angles[0], &angles[1], &angles[2]}) != 0) {
    msg::Error_Stop_Message("Bad unit cell angles!");
    return;
  }
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Cell_Error = false;
  tavelox::cell::Set_Unit_Cell(lengths, angles, cell);
  if (tavelox::cell::Cell_Error) {
    msg::Error_Stop_Message(tavelox::cell::Cell_Error_Text.trimmed());
    return;
  }
  // Stored before the setting is tried, so if the transformation fails, its message is followed by
  // a report of the cell as typed.
  s.cell = cell;
  const std::string text = setting_text();
  if (!is_standard(text)) {
    Mat3<float> basis{};
    Vec3<float> origin{};
    tavelox::strings::Read_Transformation_Text(text, basis, origin);
    if (tavelox::strings::Strings_Error) {
      msg::Error_Stop_Message(tavelox::strings::Strings_Error_Text.trimmed());
    } else {
      tavelox::cell::Cell_Type out;
      tavelox::cell::Cell_Error = false;
      // Only the basis is passed, since moving the origin does not alter edges or angles. The
      // result goes to a separate cell and replaces the stored one only on success.
      tavelox::cell::Transformed_Cell_Parameters(s.cell, basis, out);
      if (tavelox::cell::Cell_Error) {
        msg::Error_Stop_Message(tavelox::cell::Cell_Error_Text.trimmed());
      } else {
        s.cell = out;
      }
    }
  }
  ui::WTextPut(kInformationField, Join_Report(Metrics_Report()));
}

}  // namespace symvaro
