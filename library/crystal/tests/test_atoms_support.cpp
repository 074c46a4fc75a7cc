// Fixture readers and small builders shared by the atoms tests.
#include "test_atoms_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "foundations/textio_units.h"
#include "spacegroups/symmetry_optext.h"
#include "testing/test_support_fixture_table.h"

namespace atomstest {

namespace {

using tavelox::symmetry::SpaceGroup_Type;
using tavelox::symmetry::Symmetry_Op_Type;

// The name is appended to the directory in the TAVELOX_TEST_DATA macro, so the build must define
// it.
std::vector<std::vector<std::string>> read_rows(const std::string& name) {
  return tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/" + name);
}

// Derives the counts and centring vectors from g.Ops, which must already be complete and ordered
// in blocks of n_smx * f_inv operators, one block per centring vector. With n_smx 4, centric code
// 2 and 32 operators, Num_Centring is 32 / (4 * 2) = 4. Op_Symbols is appended to without being
// cleared, so call this once per record.
void finish_record(SpaceGroup_Type& g, int n_smx, int centric, char lattice) {
  g.Num_Reduced_Ops = n_smx;
  g.Centric_Code = centric;
  g.Multiplicity = static_cast<int>(g.Ops.size());
  g.Lattice_Type = std::string(1, lattice);
  const int f_inv = centric == 1 ? 1 : 2;
  g.Num_Centring = g.Multiplicity / (n_smx * f_inv);
  g.Centring_Vectors.clear();
  // Each block opens with the identity shifted by its centring vector, so that operator's
  // translation is the vector itself. In the 32-operator example these are operators 0, 8, 16 and
  // 24.
  for (int k = 0; k < g.Num_Centring; ++k)
    g.Centring_Vectors.push_back(g.Ops[static_cast<std::size_t>(k * n_smx * f_inv)].Trans);
  for (const auto& op : g.Ops) g.Op_Symbols.emplace_back(tavelox::symmetry::Symmetry_Op_Text_I(op));
}

std::vector<Fixture_Group> load_groups() {
  std::vector<Fixture_Group> out;
  for (const auto& row : read_rows("atoms_groups.tsv")) {
    Fixture_Group fg;
    fg.number = std::stoi(row.at(0));
    fg.hall = row.at(1);
    SpaceGroup_Type& g = fg.spg;
    g.Group_Number = fg.number;
    g.Hall_Symbol = fg.hall;
    // Each operator is twelve integers: nine for the rotation, then three for the translation.
    for (const auto& text : tavelox::test_support::split_fields(row.at(6), ';')) {
      if (text.empty()) continue;
      std::istringstream in(text);
      Symmetry_Op_Type op;
      for (auto& r : op.Rot)
        for (int& v : r) in >> v;
      for (float& t : op.Trans) {
        int n24 = 0;
        in >> n24;
        // Translations are stored as whole 24ths, which keeps halves, thirds, quarters and sixths
        // exact in the text: 8 gives 1/3 and 18 gives 0.75.
        t = static_cast<float>(n24) / 24.0f;
      }
      g.Ops.push_back(op);
    }
    // This has to follow the loop, because the multiplicity is the number of operators read.
    finish_record(g, std::stoi(row.at(4)), std::stoi(row.at(3)), row.at(2).at(0));
    out.push_back(std::move(fg));
  }
  return out;
}

std::vector<Fixture_Site> load_sites() {
  std::vector<Fixture_Site> out;
  for (const auto& row : read_rows("atoms_sites.tsv")) {
    Fixture_Site s;
    s.number = std::stoi(row.at(0));
    s.letter = row.at(1);
    s.mult = std::stoi(row.at(2));
    std::istringstream in(row.at(3));
    in >> s.x[0] >> s.x[1] >> s.x[2];
    s.site_ops = std::stoi(row.at(4));
    s.n_adp = std::stoi(row.at(5));
    out.push_back(s);
  }
  return out;
}

}  // namespace

const std::vector<Fixture_Group>& groups() {
  // The table is read on the first call only, and the returned reference stays valid until the
  // program ends.
  static const std::vector<Fixture_Group> g = load_groups();
  return g;
}

const std::vector<Fixture_Site>& sites() {
  static const std::vector<Fixture_Site> s = load_sites();
  return s;
}

// Looks up by position, not by the stored number. A number of 0 wraps to a huge index, so at()
// throws for it as it does past the end.
const SpaceGroup_Type& group(int number) { return groups().at(static_cast<std::size_t>(number - 1)).spg; }

// Builds the operators in the order finish_record relies on: reduced set, inverted copies, then
// the whole list again for each centring vector. Two texts with code 2 and lattice C give 2 * 2 *
// 2 = 8 operators.
SpaceGroup_Type group_from_texts(const std::vector<std::string>& reduced, int centric_code, char lattice) {
  SpaceGroup_Type g;
  std::vector<Symmetry_Op_Type> red;
  for (const auto& t : reduced) {
    Symmetry_Op_Type op;
    tavelox::symmetry::Read_Symmetry_Op(t, op);
    red.push_back(op);
  }
  std::vector<Symmetry_Op_Type> prim = red;
  if (centric_code == 2)
    for (const auto& op : red) {
      Symmetry_Op_Type m = op;
      for (auto& r : m.Rot)
        for (int& v : r) v = -v;
      // Negates the translation modulo one: 0.25 becomes 0.75, while 0 is kept apart because 1 - 0
      // would leave the range below 1.
      for (float& t : m.Trans) t = t == 0.0f ? 0.0f : 1.0f - t;
      prim.push_back(m);
    }
  // The zero vector comes first so that the first block holds the unshifted operators.
  std::vector<Vec3<float>> centrings{{0, 0, 0}};
  switch (lattice) {
    case 'A': centrings.push_back({0, 0.5f, 0.5f}); break;
    case 'B': centrings.push_back({0.5f, 0, 0.5f}); break;
    case 'C': centrings.push_back({0.5f, 0.5f, 0}); break;
    case 'I': centrings.push_back({0.5f, 0.5f, 0.5f}); break;
    case 'F':
      centrings.push_back({0, 0.5f, 0.5f});
      centrings.push_back({0.5f, 0, 0.5f});
      centrings.push_back({0.5f, 0.5f, 0});
      break;
    default: break;
  }
  for (const auto& c : centrings)
    for (const auto& op : prim) {
      Symmetry_Op_Type m = op;
      for (int i = 0; i < 3; ++i) {
        m.Trans[static_cast<std::size_t>(i)] += c[static_cast<std::size_t>(i)];
        // Both terms are below 1, so one subtraction suffices: 0.75 + 0.5 = 1.25 becomes 0.25.
        if (m.Trans[static_cast<std::size_t>(i)] >= 1.0f) m.Trans[static_cast<std::size_t>(i)] -= 1.0f;
      }
      g.Ops.push_back(m);
    }
  // The count passed is that of the reduced set without inverted copies, since finish_record
  // applies the factor for those itself.
  finish_record(g, static_cast<int>(red.size()), centric_code, lattice);
  return g;
}

tavelox::cell::Cell_Type cubic_cell(float a) { return cell_of(a, a, a, 90, 90, 90); }

tavelox::cell::Cell_Type cell_of(float a, float b, float c, float alpha, float beta, float gamma) {
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Set_Unit_Cell({a, b, c}, {alpha, beta, gamma}, cell);
  return cell;
}

std::string capture_text_begin(int unit) {
  tavelox::textio::open_unit_capture(unit);
  return {};
}

std::string capture_text_end(int unit) {
  // The text is fetched before the unit is closed.
  std::string s = tavelox::textio::captured_text(unit);
  tavelox::textio::close_unit(unit);
  return s;
}

}  // namespace atomstest
