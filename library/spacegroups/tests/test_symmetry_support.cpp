// Test support of the symmetry tests (see the header).
#include "test_symmetry_support.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "testing/test_support_fixture_table.h"

namespace symtest {

using namespace tavelox;
using namespace tavelox::symmetry;

namespace {
// The % of C++ keeps the sign of the left side, so a second step is needed: -6 stays -6, then
// becomes 18. The result is in 0 to 23 for negative values too.
int mod24(int v) { return ((v % 24) + 24) % 24; }

std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }
}  // namespace

// Writes the rotation row by row, then a bar and the translation in 24ths, so a quarter shows as
// 6.
std::string show(const Op& op) {
  std::string s;
  for (const auto& row : op.r)
    for (const int v : row) s += std::to_string(v) + " ";
  s += "| " + std::to_string(op.t[0]) + " " + std::to_string(op.t[1]) + " " + std::to_string(op.t[2]);
  return s;
}

// Takes nine rotation entries row by row and three translations in 24ths, which are brought into
// the cell. Field k goes to row k / 3, column k % 3: field 5 is r[1][2]. Any other number of
// fields throws, and so does a field that std::stoi cannot read.
Op parse_numeric(std::string_view s) {
  const auto f = split(s, ' ');
  if (f.size() != 12) throw std::runtime_error("bad operator field: " + std::string(s));
  Op op;
  for (std::size_t k = 0; k < 9; ++k) op.r[k / 3][k % 3] = std::stoi(f[k]);
  for (std::size_t k = 0; k < 3; ++k) op.t[k] = mod24(std::stoi(f[9 + k]));
  return op;
}

std::array<int, 3> vec24(const Vec3<float>& t) {
  return {mod24(static_cast<int>(std::lround(24.0 * static_cast<double>(t[0])))),
          mod24(static_cast<int>(std::lround(24.0 * static_cast<double>(t[1])))),
          mod24(static_cast<int>(std::lround(24.0 * static_cast<double>(t[2]))))};
}

Op to24(const Mat3<int>& r, const Vec3<float>& t) { return {r, vec24(t)}; }

// The way back from 24ths; as parsed translations run from 0 to 23, the result lies in [0, 1).
Vec3<float> trans_of(const Op& op) {
  return {static_cast<float>(op.t[0]) / 24.0f, static_cast<float>(op.t[1]) / 24.0f, static_cast<float>(op.t[2]) / 24.0f};
}

Op op_of(const Symmetry_Op_Type& op) { return to24(op.Rot, op.Trans); }

// Builds the full operator list from a reduced set: the set, its products with the inversion if
// there is a centre, and all that once for each centring vector. The zero vector must be among the
// centrings, as the unshifted block is not added by itself and an empty list gives an empty
// result. trans needs at least as many entries as rot. Repeated operators are kept.
std::vector<Op> expand(std::span<const Mat3<int>> rot, std::span<const Vec3<float>> trans, int centric_code,
                       const Vec3<float>& centre, std::span<const Vec3<float>> centrings) {
  std::vector<Op> block;
  for (std::size_t k = 0; k < rot.size(); ++k) block.push_back(to24(rot[k], trans[k]));
  if (centric_code == 0 || centric_code == 2) {
    // The inversion (-1, 2c) times each operator.
    const auto c = vec24(centre);
    Op inv;
    for (std::size_t i = 0; i < 3; ++i) {
      inv.r[i][i] = -1;
      // An inversion through c takes x to 2c - x. A centre at 1/4 is 6 in 24ths, so the
      // translation is 12, or one half. With code 2 the centre is the origin and the argument is
      // ignored.
      inv.t[i] = centric_code == 0 ? mod24(2 * c[i]) : 0;
    }
    // The size is fixed before the loop because the loop lengthens block; testing block.size()
    // instead would never end.
    const std::size_t n = block.size();
    for (std::size_t k = 0; k < n; ++k) block.push_back(sgtest::compose(inv, block[k]));
  }
  std::vector<std::array<int, 3>> c24;
  for (const auto& L : centrings) c24.push_back(vec24(L));
  std::vector<Op> all;
  for (const auto& l : c24) {
    // Each operator is copied before it is shifted, so that the next centring vector starts from
    // the unshifted block again.
    for (Op o : block) {
      for (std::size_t j = 0; j < 3; ++j) o.t[j] = mod24(o.t[j] + l[j]);
      all.push_back(o);
    }
  }
  std::sort(all.begin(), all.end());
  return all;
}

// Operators as sorted keys in 24ths, so that two groups compare equal whatever order their
// operators are in. Both the multiplicity and the list size limit the loop, as a group under test
// may have them disagree.
std::vector<Op> keys_of(const SpaceGroup_Type& spg) {
  std::vector<Op> keys;
  for (int i = 0; i < spg.Multiplicity && static_cast<std::size_t>(i) < spg.Ops.size(); ++i)
    keys.push_back(op_of(spg.Ops[static_cast<std::size_t>(i)]));
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Sorting puts equal operators side by side, so comparing neighbours is enough. The keys are taken
// modulo the cell, so x+1,y,z counts as a duplicate of x,y,z.
bool no_duplicates(const SpaceGroup_Type& spg) {
  const auto k = keys_of(spg);
  return std::adjacent_find(k.begin(), k.end()) == k.end();
}

const std::vector<RefGroup>& reference_groups() {
  // The table is read on the first call only and then kept until the program ends, so references
  // and pointers into it stay valid.
  static const std::vector<RefGroup> groups = [] {
    std::vector<RefGroup> out;
    for (const auto& f : read_fixture("build/groups.tsv")) {
      RefGroup g;
      g.hall = f.at(0);
      g.number = std::stoi(f.at(1));
      g.order = std::stoi(f.at(2));
      g.system = f.at(3);
      g.laue = f.at(4);
      g.pg = f.at(5);
      g.bravais = f.at(6);
      g.centric = std::stoi(f.at(7));
      g.entry = std::stoi(f.at(8));
      // The operators are sorted like those of expand and keys_of, which lets the lists be
      // compared directly. A missing column throws through at() and does not pass as an empty
      // value.
      for (const auto& op : split(f.at(9), ';')) g.ops.push_back(parse_numeric(op));
      std::sort(g.ops.begin(), g.ops.end());
      out.push_back(std::move(g));
    }
    return out;
  }();
  return groups;
}

// The Hall symbol must match character for character, blanks included. The result is null if there
// is none; otherwise it points into the table and must not be deleted.
const RefGroup* find_reference(std::string_view hall) {
  for (const auto& g : reference_groups())
    if (g.hall == hall) return &g;
  return nullptr;
}

namespace {

// Must come last, once Ops is complete, since the multiplicity and the texts are taken from the
// list as it is then.
void finish(SpaceGroup_Type& g) {
  g.Multiplicity = static_cast<int>(g.Ops.size());
  g.Op_Symbols.resize(g.Ops.size());
  for (std::size_t i = 0; i < g.Ops.size(); ++i) g.Op_Symbols[i] = Symmetry_Op_Text_I(g.Ops[i]);
}

Vec3<float> from24(const std::array<int, 3>& t) {
  return {static_cast<float>(t[0]) / 24.0f, static_cast<float>(t[1]) / 24.0f, static_cast<float>(t[2]) / 24.0f};
}

}  // namespace

SpaceGroup_Type group_from_hall(std::string_view hall, std::string_view hm) {
  SpaceGroup_Type g;
  // Has to run before the lattice letter and vectors are read below, because those come from the
  // module's current centring and not from r.
  const Reduced_Operator_Set r = Hall_Operators(hall);
  const auto& rot = r.Rot;
  const auto& trans = r.Trans;
  const int n = r.Num_Ops;
  const int centric = r.Centric_Code;
  const int system = r.Crystal_System;
  const Vec3<float>& centre = r.Inversion_Centre;
  const textio::FixedText<2>& bravais = r.Bravais;
  // On failure the group goes back with multiplicity 0 and no operators, and the error flag stays
  // set for the caller to see.
  if (Symmetry_Error || n < 1) return g;
  g.HM_Symbol = hm.empty() ? hall : hm;
  g.Hall_Symbol = hall;
  g.Lattice_Type = std::string(1, Current_Lattice_Centring.Lattice_Letter);
  g.Lattice_Symbol = bravais.view();
  g.Num_Centring = Current_Lattice_Centring.Num_Lattice_Vectors;
  for (int c = 0; c < g.Num_Centring; ++c)
    g.Centring_Vectors.push_back(Current_Lattice_Centring.Lattice_Vectors[static_cast<std::size_t>(c)]);
  g.Centric_Code = centric;
  // Only code 0 has a centre away from the origin; otherwise it is set to zero, which also makes
  // the inversion below free of translation for code 2.
  g.Inversion_Centre = centric == 0 ? centre : Vec3<float>{};
  g.Num_Reduced_Ops = n;
  g.Hexagonal_Axes = system == 5 || system == 6;
  // The builder's layout: reduced set, inversion products, centring blocks,
  // with the reference arithmetic in 24ths.
  std::vector<Op> block;
  for (int i = 0; i < n; ++i) block.push_back(to24(rot[static_cast<std::size_t>(i)], trans[static_cast<std::size_t>(i)]));
  if (centric != 1) {
    Op inv;
    // The centre is doubled before it is rounded to 24ths, so a centre at an odd number of 48ths
    // would still come out exact.
    const auto c2 = vec24({2 * g.Inversion_Centre[0], 2 * g.Inversion_Centre[1], 2 * g.Inversion_Centre[2]});
    for (std::size_t i = 0; i < 3; ++i) {
      inv.r[i][i] = -1;
      inv.t[i] = c2[i];
    }
    for (int i = 0; i < n; ++i) block.push_back(sgtest::compose(inv, block[static_cast<std::size_t>(i)]));
  }
  // The centring is the outer loop, so operator i of the block stands at c * block.size() + i.
  // Tests that compare by position depend on this order.
  for (int c = 0; c < g.Num_Centring; ++c) {
    const auto cv = vec24(g.Centring_Vectors[static_cast<std::size_t>(c)]);
    for (const Op& op : block) {
      const std::array<int, 3> t = {mod24(op.t[0] + cv[0]), mod24(op.t[1] + cv[1]), mod24(op.t[2] + cv[2])};
      g.Ops.push_back({op.r, from24(t)});
    }
  }
  finish(g);
  return g;
}

// Takes the operators just as listed, adding none. The group is labelled P and without a centre
// whatever the texts hold, so an inversion among them is an operator like any other and the whole
// list counts as the reduced set.
SpaceGroup_Type group_from_texts(const std::vector<std::string>& texts) {
  SpaceGroup_Type g;
  for (const std::string& t : texts) {
    Symmetry_Op_Type op;
    Read_Symmetry_Op(t, op);
    g.Ops.push_back(op);
  }
  g.HM_Symbol = "P 1 FIX";
  g.Lattice_Type = "P";
  g.Num_Centring = 1;
  g.Centring_Vectors = {Vec3<float>{}};
  g.Centric_Code = 1;
  g.Num_Reduced_Ops = static_cast<int>(texts.size());
  finish(g);
  return g;
}

// Parameterised test names in GoogleTest may hold only letters, digits and underscores and may not
// be empty. "-P 4/n" becomes "mP_4dn". All other characters turn into an underscore, so texts that
// differ only in these give the same name, while GoogleTest needs each name to be unique.
std::string test_name_of(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
    else if (c == '-') out += 'm';
    else if (c == '+') out += 'p';
    else if (c == '/') out += 'd';
    else out += '_';
  }
  return out.empty() ? std::string("empty") : out;
}

std::vector<std::string> split(std::string_view text, char sep) { return tavelox::test_support::split_fields(text, sep); }

std::vector<std::vector<std::string>> read_fixture(const std::string& name) {
  return tavelox::test_support::read_fixture_rows(data_path(name));
}

std::vector<std::vector<std::string>> read_rows(const std::string& name) {
  tavelox::test_support::Fixture_File f = tavelox::test_support::read_fixture_file(data_path(name));
  // The header is held apart from the rows by the reader and is put back as row 0, so callers get
  // the first line along with the others.
  f.rows.insert(f.rows.begin(), f.header);
  return f.rows;
}

}  // namespace symtest

namespace tavelox::symmetry {

// GoogleTest finds PrintTo through the namespace of the argument, so these functions must stay in
// tavelox::symmetry to be used in failure messages. The raw translation follows the text because a
// small float difference may not show in the fractions.
void PrintTo(const Symmetry_Op_Type& op, std::ostream* os) {
  *os << Symmetry_Op_Text_I(op) << " {" << op.Trans[0] << "," << op.Trans[1] << "," << op.Trans[2] << "}";
}

void PrintTo(const ExactOp& op, std::ostream* os) { *os << jones_text(op); }

void PrintTo(const Wyckoff_Orbit_Type& orbit, std::ostream* os) {
  *os << orbit.Multp << " ('" << orbit.Orbit_Text0 << "', " << orbit.Num_Points << " points:";
  // The second limit keeps the loop inside the fixed array even when the orbit under test carries
  // a wrong number of points.
  for (int k = 0; k < orbit.Num_Points && k < kMaxOrbitPoints; ++k)
    *os << " " << textio::trim_right(orbit.Orbit_Points[static_cast<std::size_t>(k)]);
  *os << ")";
}

void PrintTo(const Wyckoff_Type& wyckoff, std::ostream* os) {
  *os << wyckoff.Num_Orbits << " orbits";
  for (int j = 0; j < wyckoff.Num_Orbits && j < kMaxWyckoffOrbits; ++j) {
    *os << "; ";
    PrintTo(wyckoff.Orbits[static_cast<std::size_t>(j)], os);
  }
}

void PrintTo(const Lattice_Centring_Type& lattice, std::ostream* os) {
  *os << "lattice '" << lattice.Lattice_Letter << "' code " << lattice.Lattice_Code << ", " << lattice.Num_Lattice_Vectors
      << " vectors";
}

void PrintTo(const SpaceGroup_Type& spg, std::ostream* os) {
  *os << "{" << spg.Group_Number << " '" << spg.HM_Symbol.trimmed() << "' '" << spg.Hall_Symbol.trimmed() << "', "
      << spg.Multiplicity << " operators:";
  // The multiplicity is printed as stored but the operators only as far as the list goes, so a
  // mismatch between the two can be seen in the message.
  for (int i = 0; i < spg.Multiplicity && static_cast<std::size_t>(i) < spg.Ops.size(); ++i)
    *os << " " << Symmetry_Op_Text_I(spg.Ops[static_cast<std::size_t>(i)]);
  *os << "; ";
  PrintTo(spg.Wyckoff, os);
  *os << "}";
}

}  // namespace tavelox::symmetry
