// zt_studio's dialogs: what fills them from the scene, what a changed field
// or a push button does to the scene. Every number a field gives is checked
// before it is used: a text that is not a number or a value outside the
// field's range is refused with a message naming the field, and the scene
// stays as it was.
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_services.h"
#include "spacegroups/symmetry_build.h"
#include "viewer/studio/studio_window.h"

namespace zenthrop::viewer::studio {

namespace ui = platform::ui;
namespace symmetry = tavelox::symmetry;

namespace {

// The buffer holds the largest radius a field accepts: kLargestReal has 39 digits before the
// point, so with four decimals it takes 44 of the 63 characters available. snprintf would cut
// anything longer.
std::string fixed(double v, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// Inverse of component: 0.5 gives 50. The cast drops the fraction, and a value outside 0 to 1
// lands outside 0 to 100, which is why the atom and bond colours are clamped by their callers.
int percent(float c) { return static_cast<int>(100.0f * c); }
// A track bar's whole percentage as a colour component.
float component(int v) { return static_cast<float>(v) / 100.0f; }

// Strips blanks only, not tabs. A text of blanks alone becomes empty, which atom_insert and
// symmetry_ok use to recognise an unfilled field.
std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// Upper limit for radii: they are read as double and stored as float, so a larger value would not
// fit the cast.
constexpr double kLargestReal = std::numeric_limits<float>::max();

}  // namespace

// Brings dialog 102 in line with the model. The grid 1012 is a widget that may not exist, so each
// step on it is guarded; the text fields are written either way once the model has a space group.
void Studio::Fill_Symmetry() {
  ui::Dialog& d = Dialog(102);
  const bool grid = ui::find_widget(1012) != nullptr;
  if (!model_.Has_Space_Group()) {
    if (!grid) return;
    ui::WGridRows(1012, 0);
    return;
  }
  const symmetry::SpaceGroup_Type& g = model_.Group();
  if (g.Multiplicity != 0) {
    if (grid) ui::WGridRows(1012, g.Multiplicity);
    for (int i = 0; grid && i < g.Multiplicity; ++i) {
      char lab[16];
      std::snprintf(lab, sizeof lab, "%3d", i + 1);
      ui::WGridLabelRow(1012, i + 1, lab);
      // Grid rows count from 1, Op_Symbols from 0. A group with fewer symbols than its
      // multiplicity leaves the remaining rows blank instead of reading past the end.
      const std::string op = i < static_cast<int>(g.Op_Symbols.size()) ? std::string(g.Op_Symbols[i].trimmed()) : "";
      ui::WGridPutCellString(1012, 1, i + 1, trim(op));
    }
    // The grid is closed to input while the group is given by symbol, the state the two boxes
    // below record. field_changed and symmetry_ok keep the same rule.
    if (grid) ui::WFieldEnable(1012, false);
    d.put_check_box(1009, true);
    d.put_check_box(1010, false);
    const std::string hm(g.HM_Symbol.trimmed());
    d.put_string(1008, !trim(hm).empty() ? hm : std::string(g.Hall_Symbol.trimmed()));
    d.put_string(1061, std::string(g.HM_Symbol.trimmed()));
    d.put_string(1057, std::string(g.Hall_Symbol.trimmed()));
    d.put_string(1059, std::string(g.CrystalSys.trimmed()));
  } else {
    d.put_string(1008, "--Non valid--");
    for (int f : {1061, 1057, 1059}) d.put_string(f, "-NA-");
    if (grid) {
      ui::WGridRows(1012, 1);
      ui::WGridPutCellString(1012, 1, 1, "X,Y,Z");
    }
  }
}

void Studio::fill_atom_list() {
  if (ui::find_widget(1069) == nullptr) return;
  const std::vector<std::string> entries = objects_->Atom_List_Entries();
  ui::WListItems(1069, entries);
  // Selects the last entry but one: 4 entries select 3. The cast to int before the subtraction and
  // the lower bound of 1 keep an empty or one-entry list at entry 1.
  ui::WListSelect(1069, std::max(1, static_cast<int>(entries.size()) - 1));
}

void Studio::fill_bond_list() {
  if (ui::find_widget(1139) == nullptr) return;
  const std::vector<std::string> entries = objects_->Bond_List_Entries();
  ui::WListItems(1139, entries);
  ui::WListSelect(1139, std::max(1, static_cast<int>(entries.size()) - 1));
}

// Pushes the state of model_ and objects_ into the dialogs. Without a cell or a box the fields of
// that dialog keep what they show. Each list is refilled before its selected entry is shown,
// because refilling moves the selection.
void Studio::Fill_Dialogs() {
  status(file_name_);
  Fill_Symmetry();
  if (const auto& c = model_.Cell()) {
    ui::Dialog& d = Dialog(105);
    const int f[6] = {1029, 1031, 1033, 1035, 1037, 1039};
    for (int i = 0; i < 3; ++i) d.put_string(f[i], fixed(c->Lengths[i], 4));
    for (int i = 0; i < 3; ++i) d.put_string(f[3 + i], fixed(c->Angles[i], 4));
  }
  if (const auto& b = model_.Box()) {
    ui::Dialog& d = Dialog(103);
    const double v[6] = {b->xmin, b->xmax, b->ymin, b->ymax, b->zmin, b->zmax};
    const int f[6] = {1015, 1017, 1019, 1021, 1023, 1025};
    for (int i = 0; i < 6; ++i) d.put_string(f[i], fixed(v[i], 2));
  }
  fill_atom_list();
  Show_Selected_Atom();
  fill_bond_list();
  Show_Selected_Bond();
  static constexpr char kLetters[] = "PABCIRF";
  // The index in kLetters plus one is the entry in combo box 1110, so the box must list the
  // lattices in this order: 'I' at index 4 selects entry 5. A letter that is zero or not in the
  // string leaves the selection alone.
  if (const char l = objects_->Magnetic_Symmetry().Lattice; l != 0 && ui::find_widget(1110) != nullptr) {
    for (int i = 0; i < 7; ++i)
      if (kLetters[i] == l) ui::WListSelect(1110, i + 1);
  }
  Fill_K_Vector_List();
  ui::Dialog& g = Dialog(117);
  g.put_integer(1171, objects_->Settings().Stored_Sphere);
  g.put_integer(1175, objects_->View.Shininess);
  for (int i = 0; i < 3; ++i) g.put_integer(1181 + i, percent(objects_->View.Specular[i]));
  ui::Dialog& l = Dialog(118);
  for (int i = 0; i < 3; ++i) l.put_string(1189 + i, fixed(objects_->View.Lamp_Position[i], 4));
  for (int i = 0; i < 3; ++i) l.put_integer(1196 + i, percent(objects_->View.Lamp_Colour[i]));
  ui::Dialog& m = Dialog(120);
  const Arrow_Settings& a = objects_->Settings();
  // The dialog shows the head's share of the arrow while the settings hold the shaft's: a
  // Shaft_Fraction of 0.3 gives 70. Rounding matters, as a difference held just under 0.7 would
  // otherwise be cut to 69.
  m.put_integer(1202, static_cast<int>(std::lround(100.0 * (1.0 - a.Shaft_Fraction))));
  m.put_integer(1203, static_cast<int>(std::lround(100.0 * a.Head_Radius)));
  m.put_integer(1207, static_cast<int>(std::lround(100.0 * a.Shaft_Radius)));
  // Only dialogs already on the screen are shown again with their new values; a refill does not
  // open a closed one.
  for (int id : {102, 103, 105, 107, 112, 117, 118, 120})
    if (Shown(id)) show(id);
}

// Works on a copy of the atom and writes fields only. Changes travel the other way through
// field_changed and atom_insert.
void Studio::Show_Selected_Atom() {
  const int n = atom_entry();
  const Atom_Object_Type o = objects_->Get_Atom(n);
  ui::Dialog& d = Dialog(107);
  d.put_string(1080, trim(o.Atom.Label));
  d.put_string(1081, trim(o.Atom.Symbol));
  for (int i = 0; i < 3; ++i) d.put_string(1082 + i, fixed(o.Atom.Position[i], 4));
  d.put_integer(1085, o.Atom.Multiplicity);
  d.put_check_box(1101, !o.Hidden);
  d.put_string(1103, fixed(o.Atom.Radius, 4));
  const int fields[4] = {1124, 1125, 1126, 1105};
  // The track bars run from 0 to 100, so a component of 1.2, which would give 120, is shown as
  // 100.
  for (int i = 0; i < 4; ++i) d.put_integer(fields[i], std::clamp(percent(o.Atom.Colour_[i]), 0, 100));
  d.put_check_box(1108, !o.Atom.Colour_From_Table);
  d.put_check_box(1107, o.Atom.Colour_From_Table);
}

void Studio::Show_Selected_Bond() {
  const int n = bond_entry();
  const Bond_Group_Fields g = objects_->Get_Bond_Group(n);
  ui::Dialog& d = Dialog(112);
  // Each yes/no value fills a pair of boxes with opposite states, the same pairs that
  // field_changed keeps exclusive.
  d.put_check_box(1144, g.By_Species);
  d.put_check_box(1145, !g.By_Species);
  d.put_string(1168, trim(g.Label1));
  d.put_string(1169, trim(g.Label2));
  d.put_string(1149, fixed(g.Dmin, 4));
  d.put_string(1150, fixed(g.Dmax, 4));
  d.put_check_box(1154, !g.Hidden);
  d.put_string(1156, fixed(g.Radius, 4));
  const int fields[4] = {1163, 1164, 1165, 1166};
  for (int i = 0; i < 4; ++i) d.put_integer(fields[i], std::clamp(percent(g.Colour_[i]), 0, 100));
  d.put_check_box(1158, g.Colour_Given);
  d.put_check_box(1157, !g.Colour_Given);
}

void Studio::Fill_K_Vector_List() {
  if (ui::find_widget(1113) == nullptr) return;
  const auto& k = objects_->Magnetic_Symmetry().Propagation_Vectors;
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < k.size(); ++i) {
    char line[96];
    // A first vector of 0.5, 0, 0 reads " 1-   0.500  0.000  0.000"; the number is the entry that
    // selected(1113) returns.
    std::snprintf(line, sizeof line, "%2zu- %7.3f%7.3f%7.3f", i + 1, k[i][0], k[i][1], k[i][2]);
    entries.emplace_back(line);
  }
  entries.emplace_back("-New k vector-");
  ui::WListItems(1113, entries);
  // Selects the entry for a new vector, whose number is one above the vector count. The next
  // Insert therefore adds a vector unless the user first picks a stored one to replace.
  ui::WListSelect(1113, static_cast<int>(entries.size()));
}

// ---------------------------------------------------------------------------
// Field changes
// ---------------------------------------------------------------------------

void Studio::field_changed(int dialog, int field) {
  context_->make_current();
  ui::Dialog& d = Dialog(dialog);
  switch (dialog) {
    case kMainDialog: {
      ui::Dialog& m = Dialog(kMainDialog);
      // The radio group: the field entered is the one on.
      if (field >= 1002 && field <= 1004) {
        for (int f = 1002; f <= 1004; ++f) {
          m.put_check_box(f, f == field);
          if (Shown(kMainDialog)) ui::refresh_modeless_field(kMainDialog, f);  // the others go off on the screen
        }
      }
      // Reads the group back as a mode: 1003 (zoom) gives 2, 1004 (translate) gives 3, and
      // anything else gives 1, so the mode is defined even when no box reads as on.
      objects_->View.Mouse_Mode = m.get_check_box(1003).value_or(false) ? 2 : m.get_check_box(1004).value_or(false) ? 3 : 1;
      const bool on = m.get_check_box(kReadContinuousBox).value_or(false);
      // This branch runs for any field of the main dialog, so the timer is touched only when the
      // box differs from the remembered state. Otherwise choosing a mouse mode would restart the
      // polling and clear the stamp.
      if (on != read_continuous_) {
        read_continuous_ = on;
        if (on) {
          seen_stamp_.reset();
          ui::start_timer(kPollTimer, kPollMilliseconds);
        } else {
          ui::stop_timer(kPollTimer);
        }
      }
      status(on ? std::string("READ CONTINUOUS") : file_name_);
      return;
    }
    case 102: {
      const bool by_symbol = d.get_check_box(1009).value_or(false);
      if (ui::find_widget(1012) != nullptr) ui::WFieldEnable(1012, !by_symbol);
      return;
    }
    case 103: apply_box(); return;
    case 107:
      switch (field) {
        case 1069: Show_Selected_Atom(); return;
        case 1101:
          // An entry above the atom count has no atom to change, so nothing happens yet;
          // atom_insert reads the fields when that entry is inserted. The radius and colour fields
          // below use the same test.
          if (const auto n = selected(1069); n && *n <= static_cast<int>(objects_->Atoms().size())) {
            Scene_Objects::Atom_Changes c;
            c.Hidden = !d.get_check_box(1101).value_or(true);
            objects_->Set_Atom(*n, c);
            changed_ = true;
          }
          return;
        case 1103:
          if (const auto n = selected(1069); n && *n <= static_cast<int>(objects_->Atoms().size())) {
            const std::optional<double> r = read_real(107, 1103, 0.0, kLargestReal);
            if (!r) return;
            Scene_Objects::Atom_Changes c;
            c.Radius = static_cast<float>(*r);
            objects_->Set_Atom(*n, c);
            changed_ = true;
          }
          return;
        case 1124: case 1125: case 1126: case 1105:
          if (const auto n = selected(1069); n && *n <= static_cast<int>(objects_->Atoms().size())) {
            Scene_Objects::Atom_Changes c;
            // The colour is replaced as a whole, so moving one bar reads all four. A bar without a
            // value counts as 0, the fourth as 100, which are also their initial values in the
            // resources.
            c.Colour_ = Colour{component(d.get_integer(1124).value_or(0)), component(d.get_integer(1125).value_or(0)),
                               component(d.get_integer(1126).value_or(0)), component(d.get_integer(1105).value_or(100))};
            objects_->Set_Atom(*n, c);
            changed_ = true;
          }
          return;
        case 1107:
          d.put_check_box(1107, true);
          d.put_check_box(1108, false);
          if (const auto n = selected(1069); n && *n <= static_cast<int>(objects_->Atoms().size())) {
            Scene_Objects::Atom_Changes c;
            c.Colour_From_Table = true;
            objects_->Set_Atom(*n, c);
            changed_ = true;
          }
          // Puts the colour the atom now has back into the four bars.
          Show_Selected_Atom();
          return;
        case 1108:
          // Only the choice is marked here; the atom takes a colour of its own when one of the
          // bars is moved.
          d.put_check_box(1107, false);
          d.put_check_box(1108, true);
          return;
        default: return;
      }
    case 110:
      if (field == 1113) {
        const auto& k = objects_->Magnetic_Symmetry().Propagation_Vectors;
        // Picking a stored vector copies it into the fields, ready to be edited. The entry for a
        // new vector lies beyond k.size() and leaves them as they are.
        if (const auto n = selected(1113); n && *n <= static_cast<int>(k.size())) {
          for (int i = 0; i < 3; ++i) d.put_string(1117 + i, fixed(k[*n - 1][i], 4));
        }
      }
      return;
    case 112:
      if (field == 1139) Show_Selected_Bond();
      // bond_insert reads 1144 alone, so the two boxes must stay opposite.
      if (field == 1144 || field == 1145) {
        d.put_check_box(1144, field == 1144);
        d.put_check_box(1145, field == 1145);
      }
      if (field == 1157 || field == 1158) {
        d.put_check_box(1157, field == 1157);
        d.put_check_box(1158, field == 1158);
      }
      return;
    case 117:
      if (field == 1171) {
        objects_->Set_Primitive_Quality(d.get_integer(1171).value_or(0));
      } else if (field == 1175) {
        // Without a value the present shininess stays, unlike the neighbouring fields, which fall
        // back to fixed numbers.
        objects_->View.Shininess = d.get_integer(1175).value_or(objects_->View.Shininess);
      } else if (field >= 1181 && field <= 1183) {
        objects_->View.Specular[field - 1181] = component(d.get_integer(field).value_or(100));
      }
      return;
    case 118:
      if (field >= 1189 && field <= 1191) {
        // The field number gives the axis: 1189 is index 0 and 1191 is index 2. A refused number
        // leaves that axis as it was.
        if (const std::optional<double> v = read_real(118, field, -1.0e6, 1.0e6))
          objects_->View.Lamp_Position[field - 1189] = static_cast<float>(*v);
      } else if (field >= 1196 && field <= 1198) {
        objects_->View.Lamp_Colour[field - 1196] = component(d.get_integer(field).value_or(90));
      }
      return;
    case 120: {
      const int v = d.get_integer(field).value_or(0);
      if (field == 1202) objects_->Set_Arrow_Head_Length(v);
      if (field == 1203) objects_->Set_Arrow_Head_Radius(v);
      if (field == 1207) objects_->Set_Arrow_Shaft_Radius(v);
      return;
    }
    default: return;
  }
}

// ---------------------------------------------------------------------------
// Push buttons
// ---------------------------------------------------------------------------

void Studio::apply_box() {
  const int f[6] = {1015, 1017, 1019, 1021, 1023, 1025};
  double v[6];
  for (int i = 0; i < 6; ++i) {
    // All six limits are read before the scene is touched, so a refusal at the fifth field leaves
    // no half-set box.
    const std::optional<double> x = read_real(103, f[i], -50.0, 50.0);
    if (!x) return;
    v[i] = *x;
  }
  // Equal limits pass, for example zmin and zmax both 0; xmin 1 with xmax 0 is refused.
  if (v[0] > v[1] || v[2] > v[3] || v[4] > v[5]) {
    error_box("Box limits: each minimum must not exceed its maximum", "Box limits...");
    return;
  }
  context_->make_current();
  // The model can still refuse limits that passed the checks above; its own message is shown and
  // changed_ is not set.
  if (!model_.Set_Scene_Box(v[0], v[1], v[2], v[3], v[4], v[5])) {
    error_box(model_.Message(), "Box limits...");
    return;
  }
  changed_ = true;
}

void Studio::apply_cell() {
  const int f[6] = {1029, 1031, 1033, 1035, 1037, 1039};
  double v[6];
  for (int i = 0; i < 6; ++i) {
    // The first three fields are lengths from 0.01 to 1000, the last three angles from 1 to 179,
    // which keeps out the degenerate values 0 and 180.
    const std::optional<double> x = read_real(105, f[i], i < 3 ? 0.01 : 1.0, i < 3 ? 1000.0 : 179.0);
    if (!x) return;
    v[i] = *x;
  }
  context_->make_current();
  // Must be read before Set_Scene_Cell supplies a cell. Only a first cell takes the default
  // colour; new parameters for an existing one keep the colour it has.
  const bool had_cell = model_.Cell().has_value();
  model_.Set_Scene_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]});
  if (!had_cell) model_.Set_Cell_Colour(default_cell_colour_);
  objects_->Rebuild_Atom_Lists();
  objects_->Rebuild_Bond_Lists();
  changed_ = true;
}

// A symbol that gives no space group leaves the group as it was and says
// so; an empty symbol changes nothing.
void Studio::symmetry_ok() {
  ui::Dialog& d = Dialog(102);
  const bool by_symbol = d.get_check_box(1009).value_or(false);
  if (ui::find_widget(1012) != nullptr) ui::WFieldEnable(1012, !by_symbol);
  const std::string symbol = trim(d.get_string(1008).value_or(""));
  if (symbol.empty()) return;
  // The symbol is tried on a local group first, so the model is not touched until the symbol has
  // proved valid. The error state is shared by the symmetry module and has to be cleared before
  // the attempt, or an earlier error would count against this symbol.
  symmetry::SpaceGroup_Type trial;
  symmetry::Clear_Error_Symmetry();
  symmetry::Set_SpaceGroup(symbol, trial);
  if (symmetry::Symmetry_Error || trial.Multiplicity <= 0) {
    // The text is copied before the error state is cleared, because the message below still needs
    // it.
    const std::string why(symmetry::Symmetry_Error_Text.trimmed());
    symmetry::Clear_Error_Symmetry();
    const std::string kept = model_.Has_Space_Group() ? std::string(model_.Group().HM_Symbol.trimmed()) : "P 1";
    error_box("The symbol \"" + symbol + "\" gives no space group" + (why.empty() ? "" : " (" + why + ")") +
                  "; the group stays " + kept,
              "Symmetry...");
    // Puts the symbol of the kept group back into the field when the model has one.
    Fill_Symmetry();
    return;
  }
  context_->make_current();
  model_.Set_Scene_Space_Group(symbol);
  // The images of every atom follow the new group.
  for (int n = 1; n <= static_cast<int>(objects_->Atoms().size()); ++n) {
    Scene_Objects::Atom_Changes c;
    // The position is handed back unchanged; setting it is what renews the atom's images.
    c.Position = objects_->Atoms()[static_cast<std::size_t>(n - 1)].Atom.Position;
    objects_->Set_Atom(n, c);
  }
  changed_ = true;
  Fill_Symmetry();
  Show_Selected_Atom();
}

void Studio::atom_insert() {
  ui::Dialog& d = Dialog(107);
  const int count = static_cast<int>(objects_->Atoms().size());
  const std::optional<int> n = selected(1069);
  if (!n) return;
  // Cutting comes after trimming, so leading blanks do not use up the length. A symbol typed as
  // "Fe3" is kept as "Fe".
  const std::string label = trim(d.get_string(1080).value_or("")).substr(0, 10);
  const std::string symbol = trim(d.get_string(1081).value_or("")).substr(0, 2);
  if (label.empty() || symbol.empty()) {
    error_box("An atom needs a label and a symbol", "Atoms...");
    return;
  }
  Vec3 p{};
  for (int i = 0; i < 3; ++i) {
    const std::optional<double> x = read_real(107, 1082 + i, -1000.0, 1000.0);
    if (!x) return;
    p[i] = *x;
  }
  const std::optional<double> r = read_real(107, 1103, 0.0, kLargestReal);
  if (!r) return;
  // Every field that can be refused has been read by now, so the early returns above leave the
  // scene untouched.
  context_->make_current();
  // With 3 atoms, entry 4 adds an atom, while entries 1 to 3 change the one selected.
  if (*n > count) {
    const bool show = d.get_check_box(1101).value_or(true);
    objects_->Add_Atom(label, symbol, p, 0.5f, static_cast<float>(*r), !show);
  } else {
    Scene_Objects::Atom_Changes c;
    c.Label = label;
    c.Symbol = symbol;
    c.Position = p;
    c.Radius = static_cast<float>(*r);
    c.Colour_From_Table = d.get_check_box(1107).value_or(false);
    objects_->Set_Atom(*n, c);
  }
  changed_ = true;
  fill_atom_list();
  Show_Selected_Atom();
}

void Studio::bond_insert() {
  ui::Dialog& d = Dialog(112);
  const int count = static_cast<int>(objects_->Bond_Groups().size());
  const std::optional<int> n = selected(1139);
  // Only the entry past the last group adds one: with 2 groups entry 3 goes on, while entries 1
  // and 2 return without effect.
  if (!n || *n <= count) return;
  const std::optional<double> radius = read_real(112, 1156, 0.0, kLargestReal);
  if (!radius) return;
  const std::optional<double> dmin = read_real(112, 1149, 0.0, 20.0);
  if (!dmin) return;
  const std::optional<double> dmax = read_real(112, 1150, 0.0, 20.0);
  if (!dmax) return;
  const bool show = d.get_check_box(1154).value_or(true);
  const std::string a1 = trim(d.get_string(1168).value_or("")).substr(0, 10);
  const std::string a2 = trim(d.get_string(1169).value_or("")).substr(0, 10);
  context_->make_current();
  // Box 1144 chooses between matching by symbol and by label; no value counts as symbol, the
  // initial state in the resources.
  const bool added = d.get_check_box(1144).value_or(true)
                         ? objects_->Add_Connection_Group(a1, a2, *dmin, *dmax, static_cast<float>(*radius), !show)
                         : objects_->Add_Bond_Group(a1, a2, *dmin, *dmax, static_cast<float>(*radius), !show);
  if (!added) {
    error_box("No atoms match \"" + a1 + "\" and \"" + a2 + "\": no bond group is made", "Bonds...");
    return;
  }
  changed_ = true;
  fill_bond_list();
  Show_Selected_Bond();
}

// Dispatches on the control number alone, and looks at the dialog only for OK and Cancel, which
// many dialogs share. A new button handled here therefore needs a number that no other dialog uses
// for something else.
void Studio::push_button(int dialog, int control) {
  context_->make_current();
  switch (control) {
    case ui::kButtonOk:
      switch (dialog) {
        // Goes through the field handler, which reads the mouse mode and the polling box afresh.
        case kMainDialog: field_changed(kMainDialog, kReadContinuousBox); return;
        case 102: symmetry_ok(); return;
        case 103: apply_box(); return;
        case 105: apply_cell(); return;
        case 118:
          // Each coordinate stands on its own: a refused one keeps its old value while the others
          // are still taken.
          for (int f = 1189; f <= 1191; ++f) {
            if (const std::optional<double> v = read_real(118, f, -1.0e6, 1.0e6))
              objects_->View.Lamp_Position[f - 1189] = static_cast<float>(*v);
          }
          return;
        default: return;
      }
    case ui::kButtonCancel:
      hide(dialog);
      return;
    case 9: help(); return;
    case 1005: objects_->View.Translation = {0, 0}; return;
    case 1070: atom_insert(); return;
    case 1071:
      if (const auto n = selected(1069); n && *n <= static_cast<int>(objects_->Atoms().size())) {
        objects_->Remove_Atom(*n);
        changed_ = true;
        fill_atom_list();
        Show_Selected_Atom();
      }
      return;
    case 1142: bond_insert(); return;
    case 1140:
      if (const auto n = selected(1139); n && *n <= static_cast<int>(objects_->Bond_Groups().size())) {
        objects_->Remove_Bond_Group(*n);
        changed_ = true;
        fill_bond_list();
        Show_Selected_Bond();
      }
      return;
    case 1120: {
      Vec3 k{};
      for (int i = 0; i < 3; ++i) {
        const std::optional<double> x = read_real(110, 1117 + i, -100.0, 100.0);
        if (!x) return;
        k[i] = *x;
      }
      const int count = static_cast<int>(objects_->Magnetic_Symmetry().Propagation_Vectors.size());
      const std::optional<int> n = selected(1113);
      if (!n) return;
      // Entries count from 1, so with 2 vectors entry 3 adds one and entry 2 replaces the second.
      if (*n > count) {
        objects_->Add_Propagation_Vector(k);
      } else {
        objects_->Replace_Propagation_Vector(*n, k);
      }
      changed_ = true;
      Fill_K_Vector_List();
      return;
    }
    case 1112: {
      const int count = static_cast<int>(objects_->Magnetic_Symmetry().Propagation_Vectors.size());
      if (const auto n = selected(1113); n && *n <= count) {
        objects_->Remove_Propagation_Vector(*n);
        changed_ = true;
      }
      // Runs even when nothing was removed, which moves the selection back to the entry for a new
      // vector.
      Fill_K_Vector_List();
      return;
    }
    default: return;
  }
}

}  // namespace zenthrop::viewer::studio
