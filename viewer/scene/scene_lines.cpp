// The structure-viewer file lines of the atom objects, bond groups and
// polyhedra, the dialog's bond list, and the number fields they use.
#include <cmath>
#include <cstdio>

#include "viewer/scene/scene_objects.h"
#include "viewer/scene/scene_text.h"

namespace zenthrop::viewer {

namespace {

// Words for NaN and the infinities are chosen here, so the callers see plain text for each value.
// A finite double has at most 309 digits before the point, and snprintf cuts the text at the
// buffer's end if decimals is very large.
std::string plain_real(double value, int decimals) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// The text of value in at most width characters, or empty when it cannot be.
std::string fitted_real(double value, int width, int decimals) {
  std::string s = plain_real(value, decimals);
  if (static_cast<int>(s.size()) > width) {
    // The zero before the point is given up only when the text is too long: 0.25 with width 3 and
    // 2 decimals becomes ".25", and -0.25 with width 4 becomes "-.25".
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  }
  // NaN and the infinities are refused even where their words would fit, so Real_Field shows them
  // as stars.
  if (static_cast<int>(s.size()) > width || !std::isfinite(value)) return {};
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

std::string trim(const std::string& t) { return Trimmed(t); }

}  // namespace

// Strips blanks only; tabs and line ends stay. A text of nothing but blanks gives an empty string.
std::string Trimmed(std::string_view t) {
  const auto b = t.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const auto e = t.find_last_not_of(' ');
  return std::string(t.substr(b, e - b + 1));
}

// Keeps the column width at any cost: 12345.678 in width 6 gives six stars. Use it for tables,
// where alignment matters more than the digits.
std::string Real_Field(double value, int width, int decimals) {
  std::string s = fitted_real(value, width, decimals);
  return s.empty() ? std::string(static_cast<std::size_t>(width), '*') : s;
}

std::string Real_Field_Wide(double value, int width, int decimals) {
  const std::string s = plain_real(value, decimals);
  if (static_cast<int>(s.size()) < width) return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
  return " " + s;
}

std::string Int_Field(long value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

std::string Int_Field_Wide(long value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) >= width) return " " + s;
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

void Scene_Objects::Write_Atom_Lines(std::ostream& out) const {
  for (const Atom_Object_Type& o : atoms_) {
    const Scene_Atom_Type& a = o.Atom;
    std::string line = "ATOM " + Label_Field(a.Label) + Padded(a.Symbol, 2);
    for (const double x : a.Position) line += Real_Field_Wide(x, 9, 5);
    // A colour taken from the table is left out of the line; only one set for this atom is
    // written.
    if (!a.Colour_From_Table) {
      line += " COLOR";
      for (const float c : a.Colour_) line += Real_Field_Wide(c, 6, 3);
    }
    line += " RADIUS" + Real_Field_Wide(a.Radius, 6, 3);
    line += o.Hidden ? " NODISPLAY" : "          ";
    out << line << '\n';
  }
}

void Scene_Objects::Write_Bond_Lines(std::ostream& out) const {
  for (const Bond_Group_Type& g : bonds_) {
    const int w = g.Colour_Given ? 7 : 6;
    std::string line = (g.By_Species ? "CONN " : "BOND ") + Label_Field(g.Label1) + Label_Field(g.Label2);
    line += Real_Field_Wide(g.Dmin, w, 3) + Real_Field_Wide(g.Dmax, w, 3);
    line += " RADIUS" + Real_Field_Wide(g.Radius, w, 3);
    if (g.Colour_Given) {
      line += " COLOR";
      // The group's colour is the first colour of its first set; a group without sets counts as
      // opaque white, as in Get_Bond_Group.
      const Colour c = g.Sets.empty() ? Colour{1, 1, 1, 1} : g.Sets.front().First_Colour;
      for (const float v : c) line += Real_Field_Wide(v, 6, 3);
    }
    line += g.Hidden ? " NODISPLAY" : "          ";
    out << line << '\n';
  }
}

void Scene_Objects::Write_Poly_Lines(std::ostream& out) const {
  for (const Polyhedra_Object_Type& node : polyhedra_) {
    // Each polyhedron gets its own line, all with the label and the hidden flag of their node.
    for (const Polyhedron_Type& rec : node.Polyhedra) {
      std::string line = "POLY " + Label_Field(node.Label) + " COLOR";
      for (const float v : rec.Colour_) line += Real_Field_Wide(v, 6, 3);
      line += node.Hidden ? " NODISPLAY" : "          ";
      out << line << '\n';
    }
  }
}

std::vector<std::string> Scene_Objects::Bond_List_Entries() const {
  std::vector<std::string> out;
  out.reserve(bonds_.size() + 1);
  // The entries keep the order of bonds_, so entry n, counted from 1, is the group that
  // Get_Bond_Group(n) returns.
  for (const Bond_Group_Type& g : bonds_) out.push_back(Padded(trim(g.Label1) + "--" + trim(g.Label2), 22));
  out.push_back(Padded("-New bond-", 22));
  return out;
}

Bond_Group_Fields Scene_Objects::Get_Bond_Group(int n) const {
  Bond_Group_Fields f;
  if (n < 1 || n > static_cast<int>(bonds_.size())) {
    f.Label1 = f.Label2 = Padded("???", 10);
    return f;
  }
  const Bond_Group_Type& g = bonds_[static_cast<std::size_t>(n - 1)];
  f.Label1 = g.Label1;
  f.Label2 = g.Label2;
  f.Dmin = g.Dmin;
  f.Dmax = g.Dmax;
  f.Radius = g.Radius;
  f.By_Species = g.By_Species;
  f.Colour_Given = g.Colour_Given;
  f.Hidden = g.Hidden;
  f.Colour_ = g.Sets.empty() ? Colour{1, 1, 1, 1} : g.Sets.front().First_Colour;
  return f;
}

}  // namespace zenthrop::viewer
