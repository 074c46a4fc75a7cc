// Test support of the molecule conversions: resets, builders, fixture tables.
#include "molecules/tests/test_molecules_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "crystal/geometry.h"
#include "foundations/small_geometry_vectors.h"
#include "testing/test_support_fixture_table.h"

namespace tavelox::molecules::test {

// Keeps tests independent of each other and gives them inputs and expected values. The header
// registers this reset as a hook; it clears the error states and tolerance that the conversions
// share. Builders turn short atom lists into full molecules, while the loaders parse tab-separated
// fixtures into lists that the accessors at the end cache and search by name. A bad fixture name
// or number surfaces as an exception, whereas a missing atom label is recorded as a test failure.
void Reset_Molecule_Tests() {
  Clear_Error_Molecules();
  geometry::Clear_Error_Geometry();
  small_geometry::Reset_Tolerance_Geom();
}

Molecule_Type molecule_of(const std::vector<Atom>& atoms, char letter) {
  Molecule_Type m;
  // Sizing comes first because the loop below assigns by index and never grows an array.
  Reset_Molecule(m, static_cast<int>(atoms.size()));
  m.Molecule_Name = "test molecule";
  m.Coordinates_Type[0] = letter;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    // Counting from 1 keeps the occupancy 1/f finite for the first atom. The second atom has f =
    // 2, giving occupancy 0.5, Biso 1.2 and multipliers {2, -2, 1}.
    const float f = static_cast<float>(i + 1);
    m.Atom_Label[i] = atoms[i].label;
    m.Atom_Symbol[i] = atoms[i].symbol;
    m.Atom_Coor[i] = atoms[i].xyz;
    m.Atom_Species[i] = static_cast<int>(i) + 1;
    m.Atom_Refs[i] = {static_cast<int>(i) + 10, static_cast<int>(i) + 20};
    m.Atom_Coor_Mult[i] = {f, -f, 0.5f * f};
    m.Atom_Coor_Code[i] = {static_cast<int>(i), 0, 1};
    m.Atom_Biso[i] = 1.0f + 0.1f * f;
    m.Atom_Biso_Mult[i] = 0.25f * f;
    m.Atom_Biso_Code[i] = static_cast<int>(i) * 2;
    m.Atom_Occ[i] = 1.0f / f;
    m.Atom_Occ_Mult[i] = -f;
    m.Atom_Occ_Code[i] = static_cast<int>(i) * 3;
    // This count repeats every four atoms, so atoms 1 and 5 both get 0; the neighbouring values
    // tell them apart.
    m.Aux_Count[i] = static_cast<int>(i % 4);
    m.Aux_Index[i][0] = static_cast<int>(i) + 100;
    m.Aux_Value[i][9] = 2.0f * f;
  }
  return m;
}

Molecule_Type molecule_of(const std::vector<Vec3<float>>& xyz, char letter) {
  std::vector<Atom> atoms;
  // Labels follow list order (A1, A2, ...), so a test can still identify an atom after a
  // conversion has reordered the molecule.
  for (std::size_t i = 0; i < xyz.size(); ++i) atoms.push_back({"A" + std::to_string(i + 1), "C", xyz[i]});
  return molecule_of(atoms, letter);
}

cell::Cell_Type cell_of(float a, float b, float c, float alpha, float beta, float gamma) {
  cell::Cell_Type cell;
  cell::Set_Unit_Cell({a, b, c}, {alpha, beta, gamma}, cell, "A");
  return cell;
}

void set_earlier_failure() { set_error(Molecules_Error, Molecules_Error_Text, "an earlier failure"); }

// The flag decides, not the text: a message left behind while the flag is down reads as "".
std::string error_text() { return Molecules_Error ? std::string(Molecules_Error_Text.trimmed()) : std::string(); }

Vec3<float> position_of(const Molecule_Type& m, const std::string& label) {
  for (std::size_t i = 0; i < m.Atom_Label.size(); ++i)
    if (m.Atom_Label[i].trimmed() == label) return m.Atom_Coor[i];
  // ADD_FAILURE does not stop the test, so the caller carries on with the value returned below.
  ADD_FAILURE() << "no atom " << label;
  return {};
}

// The differences are formed in single precision; only the squares, sum and root run in double.
float distance(const Vec3<float>& a, const Vec3<float>& b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

namespace {

std::string path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }
// std::stof throws on text that does not start with a number, so a malformed cell stops the load.
float f(const std::string& s) { return std::stof(s); }

std::vector<Reference_Molecule> load_molecules() {
  std::vector<Reference_Molecule> out;
  const test_support::Fixture_Table atoms(path("molecules.tsv"));
  for (std::size_t r = 0; r < atoms.size(); ++r) {
    const std::string& name = atoms.at(r, "molecule");
    // A new entry starts whenever the name differs from the previous row, so the rows of one
    // molecule must be adjacent: A, A, B gives two entries, but A, B, A gives three.
    if (out.empty() || out.back().name != name) out.push_back({name, {}, {}, {}});
    out.back().atoms.push_back(
        {atoms.at(r, "label"), atoms.at(r, "symbol"), {f(atoms.at(r, "x")), f(atoms.at(r, "y")), f(atoms.at(r, "z"))}});
  }
  // Returns a reference into the list, which stays valid because no molecule is added after the
  // atom rows are read.
  auto find = [&out](const std::string& name) -> Reference_Molecule& {
    for (Reference_Molecule& m : out)
      if (m.name == name) return m;
    throw std::runtime_error("fixture names an unknown molecule " + name);
  };
  const test_support::Fixture_Table d(path("distances.tsv"));
  // The key keeps the label order of the row, so a lookup with the labels swapped finds nothing; a
  // repeated pair overwrites the earlier distance.
  for (std::size_t r = 0; r < d.size(); ++r)
    find(d.at(r, "molecule")).distances[{d.at(r, "label1"), d.at(r, "label2")}] = std::stod(d.at(r, "d"));
  const test_support::Fixture_Table p(path("pairs.tsv"));
  for (std::size_t r = 0; r < p.size(); ++r) find(p.at(r, "molecule")).pairs.emplace_back(p.at(r, "label1"), p.at(r, "label2"));
  return out;
}

std::vector<Reference_Cell> load_cells() {
  std::vector<Reference_Cell> out;
  const test_support::Fixture_Table t(path("cells.tsv"));
  for (std::size_t r = 0; r < t.size(); ++r) {
    Reference_Cell c;
    c.name = t.at(r, "cell");
    c.lengths = {f(t.at(r, "a")), f(t.at(r, "b")), f(t.at(r, "c"))};
    c.angles = {f(t.at(r, "alpha")), f(t.at(r, "beta")), f(t.at(r, "gamma"))};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        // Column names count from 1 and the arrays from 0: i = 2, j = 3 reads "o23" and "f23" into
        // element [1][2].
        const std::string k = std::to_string(i) + std::to_string(j);
        c.orth[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] = std::stod(t.at(r, "o" + k));
        c.frac[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] = std::stod(t.at(r, "f" + k));
      }
    out.push_back(c);
  }
  return out;
}

std::vector<Placement> load_placements() {
  std::vector<Placement> out;
  const test_support::Fixture_Table t(path("placements.tsv"));
  for (std::size_t r = 0; r < t.size(); ++r) {
    Placement p;
    p.id = std::stoi(t.at(r, "placement"));
    p.molecule = t.at(r, "molecule");
    p.cell = t.at(r, "cell");
    p.kind = t.at(r, "kind");
    p.angles = {f(t.at(r, "angle1")), f(t.at(r, "angle2")), f(t.at(r, "angle3"))};
    p.centre = {f(t.at(r, "xc")), f(t.at(r, "yc")), f(t.at(r, "zc"))};
    out.push_back(p);
  }
  // Placements must already be loaded, since each row here is attached by id, one atom per row. A
  // row whose id matches no placement adds nothing.
  const test_support::Fixture_Table x(path("placed.tsv"));
  for (std::size_t r = 0; r < x.size(); ++r) {
    const int id = std::stoi(x.at(r, "placement"));
    for (Placement& p : out)
      if (p.id == id)
        p.fractional[x.at(r, "label")] = {std::stod(x.at(r, "fx")), std::stod(x.at(r, "fy")), std::stod(x.at(r, "fz"))};
  }
  return out;
}

}  // namespace

const std::vector<Reference_Molecule>& reference_molecules() {
  // The table is read on the first call and kept until the program ends, so returned references
  // stay valid. If loading throws, the static remains uninitialised and the next call tries again.
  static const std::vector<Reference_Molecule> m = load_molecules();
  return m;
}
const Reference_Molecule& reference_molecule(const std::string& name) {
  for (const Reference_Molecule& m : reference_molecules())
    if (m.name == name) return m;
  throw std::runtime_error("no reference molecule " + name);
}
const std::vector<Reference_Cell>& reference_cells() {
  static const std::vector<Reference_Cell> c = load_cells();
  return c;
}
const Reference_Cell& reference_cell(const std::string& name) {
  for (const Reference_Cell& c : reference_cells())
    if (c.name == name) return c;
  throw std::runtime_error("no reference cell " + name);
}
const std::vector<Placement>& placements() {
  static const std::vector<Placement> p = load_placements();
  return p;
}

}  // namespace tavelox::molecules::test

namespace tavelox::molecule_record {

void PrintTo(const Molecule_Type& m, std::ostream* os) {
  *os << "molecule '" << m.Molecule_Name.trimmed() << "' " << m.N_Atoms << " atoms, type '"
      << m.Coordinates_Type.view() << "'" << (m.In_Crystal ? " in crystal" : "")
      << (m.Connectivity_Set ? " connectivity set" : "");
  // Capped at 30 atoms to keep assertion messages readable for large molecules.
  for (std::size_t i = 0; i < m.Atom_Coor.size() && i < 30; ++i) {
    *os << "\n  " << m.Atom_Label[i].trimmed() << " (" << m.Atom_Coor[i][0] << ", " << m.Atom_Coor[i][1] << ", "
        << m.Atom_Coor[i][2] << ")";
    // The connectivity may have fewer rows than there are atoms, hence its own bound check.
    if (i < m.Conn.size()) *os << " conn " << m.Conn[i][0] << " " << m.Conn[i][1] << " " << m.Conn[i][2];
  }
}

}  // namespace tavelox::molecule_record
