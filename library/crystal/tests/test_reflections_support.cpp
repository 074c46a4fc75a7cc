// Test support of the reflections tests: reference groups read from the
// committed python3-cctbx fixture and records built from operators.
#include "test_reflections_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "foundations/core_intrinsics.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry_optext.h"

namespace refltest {

using tavelox::symmetry::SpaceGroup_Type;
using tavelox::symmetry::Symmetry_Op_Type;

namespace {

// Indexed by the table's Laue_Index less one, so the order is fixed by that index: 6 gives "-3 R"
// and 16 gives "m3m". An index outside 1 to 16 would read past the array.
constexpr std::array<std::string_view, 16> kLaue = {"-1",   "2/m",  "mmm", "4/m",   "4/mmm", "-3 R", "-3m R", "-3",
                                                    "-3m1", "-31m", "6/m", "6/mmm", "m-3",   "m-3m", "m3",    "m3m"};

// Each test is the last group number of its system, so the order of the tests matters: 148 passes
// the first four and gives "Trigonal".
std::string_view system_of(int n) {
  if (n <= 2) return "Triclinic";
  if (n <= 15) return "Monoclinic";
  if (n <= 74) return "Orthorhombic";
  if (n <= 142) return "Tetragonal";
  if (n <= 167) return "Trigonal";
  if (n <= 194) return "Hexagonal";
  return "Cubic";
}

// Trigonal and hexagonal groups share the letter h, which is why the step goes from 142 straight
// to 194.
char family_of(int n) {
  if (n <= 2) return 'a';
  if (n <= 15) return 'm';
  if (n <= 74) return 'o';
  if (n <= 142) return 't';
  if (n <= 194) return 'h';
  return 'c';
}

// Turns a translation counted in 24ths into a fraction of the cell, dropping whole cells: 30 wraps
// to 6 and gives 0.25.
Vec3<float> t_of(const Vec3<int>& t24) {
  return {static_cast<float>(tavelox::modulo(t24[0], 24)) / 24.0f,
          static_cast<float>(tavelox::modulo(t24[1], 24)) / 24.0f,
          static_cast<float>(tavelox::modulo(t24[2], 24)) / 24.0f};
}

}  // namespace

// Expands the reduced operators to the full group in a fixed order: the reduced ones, their
// inverses if the code is 2, then a copy of all these for each centring vector. Each row holds
// nine rotation elements by rows, then three translations in 24ths; centring vectors are in 24ths
// too. Four operators with code 2 and one extra centring vector give 4 x 2 x 2 = 16.
SpaceGroup_Type build_group(std::string_view hall, const std::vector<std::array<int, 12>>& reduced, int centric_code,
                            const std::vector<Vec3<int>>& centring) {
  namespace sgt = tavelox::spgtables;
  // The table must be filled before the Hall symbol is looked up and the entry is read.
  if (!sgt::SpaceGroup_Info_Table_Held()) sgt::Set_SpaceGroup_Table();
  SpaceGroup_Type g;
  // Entries count from 1. If the symbol is not found, the descriptive fields keep their defaults
  // and only the operators describe the group.
  const int entry = sgt::Info_Entry_Of_Hall_Exact(hall);
  if (entry > 0) {
    const auto& e = sgt::SpaceGroup_Info_Table[static_cast<std::size_t>(entry - 1)];
    g.Group_Number = e.Number;
    g.HM_Symbol = e.HM.view();
    g.Setting_Choice = e.Choice.view();
    g.Laue_Class = kLaue[static_cast<std::size_t>(e.Laue_Index - 1)];
    g.CrystalSys = system_of(e.Number);
    // Skips the minus sign of a centrosymmetric Hall symbol, so "-P 2y" gives the lattice letter
    // P.
    const std::string_view h = hall.substr(hall[0] == '-' ? 1 : 0);
    const char letter = h[0];
    g.Lattice_Type = std::string_view(&letter, 1);
    const char sym[2] = {family_of(e.Number), letter};
    g.Lattice_Symbol = std::string_view(sym, 2);
    // Groups 143 to 194 use hexagonal axes, except in the setting "R", which has rhombohedral
    // ones.
    g.Hexagonal_Axes = (e.Number >= 143 && e.Number <= 194) && !(e.Choice == "R");
  }
  g.Hall_Symbol = hall;
  std::vector<Symmetry_Op_Type> ops;
  for (const auto& r : reduced) {
    Symmetry_Op_Type op;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) op.Rot[i][j] = r[static_cast<std::size_t>(3 * i + j)];
    op.Trans = t_of({r[9], r[10], r[11]});
    ops.push_back(op);
  }
  // Must be taken before the inverses and centred copies are appended to ops.
  g.Num_Reduced_Ops = static_cast<int>(ops.size());
  g.Centric_Code = centric_code;
  // Adds -R, -t for each operator, an inversion at the origin. Any other code adds nothing. The
  // count n is fixed beforehand because the loop lengthens the vector it reads.
  if (centric_code == 2) {
    const std::size_t n = ops.size();
    for (std::size_t i = 0; i < n; ++i) {
      Symmetry_Op_Type op = ops[i];
      Vec3<int> t{};
      // Rounding back to whole 24ths keeps float error out of the sum: 1/3 is stored inexactly but
      // returns to 8.
      for (std::size_t k = 0; k < 3; ++k) t[k] = -tavelox::nint(24.0f * ops[i].Trans[k]);
      for (auto& row : op.Rot)
        for (int& v : row) v = -v;
      op.Trans = t_of(t);
      ops.push_back(op);
    }
  }
  g.Centring_Vectors.push_back({0.0f, 0.0f, 0.0f});
  // Includes the inverses but no centred copies, so two vectors give three times the operators,
  // not four.
  const std::size_t base = ops.size();
  for (const auto& c : centring) {
    // The zero vector is already in the list; taking it again would double every operator. The
    // other vectors must be distinct, as repeats are not detected.
    if (c == Vec3<int>{0, 0, 0}) continue;
    g.Centring_Vectors.push_back(t_of(c));
    for (std::size_t i = 0; i < base; ++i) {
      Symmetry_Op_Type op = ops[i];
      Vec3<int> t{};
      for (std::size_t k = 0; k < 3; ++k) t[k] = tavelox::nint(24.0f * ops[i].Trans[k]) + c[k];
      op.Trans = t_of(t);
      ops.push_back(op);
    }
  }
  g.Num_Centring = static_cast<int>(g.Centring_Vectors.size());
  g.Multiplicity = static_cast<int>(ops.size());
  g.Ops = ops;
  for (const auto& op : g.Ops) g.Op_Symbols.emplace_back(std::string_view(tavelox::symmetry::Symmetry_Op_Text_I(op)));
  return g;
}

// Reads the operators as text and turns them into the integer rows of build_group, so both ways of
// building share one expansion. A translation of 1/2 becomes 12.
SpaceGroup_Type group_from_texts(std::string_view hall, const std::vector<std::string>& reduced, int centric_code,
                                 const std::vector<Vec3<int>>& centring) {
  std::vector<std::array<int, 12>> rows;
  for (const auto& text : reduced) {
    Symmetry_Op_Type op;
    tavelox::symmetry::Read_Symmetry_Op(text, op);
    std::array<int, 12> r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[static_cast<std::size_t>(3 * i + j)] = op.Rot[i][j];
    for (int k = 0; k < 3; ++k) r[static_cast<std::size_t>(9 + k)] = tavelox::nint(24.0f * op.Trans[k]);
    rows.push_back(r);
  }
  return build_group(hall, rows, centric_code, centring);
}

tavelox::cell::Cell_Type make_cell(float a, float b, float c, float alpha, float beta, float gamma) {
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Set_Unit_Cell({a, b, c}, {alpha, beta, gamma}, cell);
  return cell;
}

// Labels a class by its greatest member, so two reflections share a label exactly when they are
// equivalent; this needs the full operator list. With the identity alone and Friedel's law,
// (-1,2,0) and (1,-2,0) both give (1,-2,0).
Vec3<int> class_label(const Vec3<int>& h, const SpaceGroup_Type& spg, bool friedel) {
  Vec3<int> best = h;
  const auto consider = [&](const Vec3<int>& k) {
    if (k > best) best = k;  // std::array compares in (h, k, l) order
  };
  for (int i = 0; i < spg.Multiplicity; ++i) {
    const Mat3<int>& r = spg.Ops[static_cast<std::size_t>(i)].Rot;
    Vec3<int> k{};
    // The indices multiply the rotation from the left, as a row vector.
    for (int j = 0; j < 3; ++j) k[j] = h[0] * r[0][j] + h[1] * r[1][j] + h[2] * r[2][j];
    consider(k);
    if (friedel) consider({-k[0], -k[1], -k[2]});
  }
  return best;
}

// The file is parsed at the first call and kept, so references to the groups stay valid for the
// whole run.
const std::vector<Ref_Group>& reference_groups() {
  static const std::vector<Ref_Group> groups = [] {
    std::vector<Ref_Group> out;
    std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/refl_reference.txt");
    // An empty list would let every loop over the groups pass without checking anything.
    if (!in) throw std::runtime_error("reference file missing");
    std::string line, hall;
    std::vector<std::array<int, 12>> reduced;
    std::vector<Vec3<int>> centring;
    int cc = 1;
    Ref_Group g;
    std::array<float, 6> cell{};
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream ss(line);
      std::string tag;
      ss >> tag;
      // Starts a fresh record. The centric code and cell are not reset here, so each group needs
      // its own lines for them.
      if (tag == "group") {
        g = Ref_Group{};
        // Takes the rest of the line, because a Hall symbol contains blanks.
        g.hall = line.substr(6);
        reduced.clear();
        centring.clear();
      } else if (tag == "op") {
        std::array<int, 12> r{};
        for (int& v : r) ss >> v;
        reduced.push_back(r);
      } else if (tag == "centric") {
        ss >> cc;
      } else if (tag == "centring") {
        Vec3<int> c{};
        ss >> c[0] >> c[1] >> c[2];
        centring.push_back(c);
      } else if (tag == "cell") {
        for (float& v : cell) ss >> v;
      } else if (tag == "smax") {
        ss >> g.s_max;
      } else if (tag == "absent") {
        ss >> g.absent;
      } else if (tag == "conditions") {
        int n = 0;
        while (ss >> n) g.conditions.push_back(n);
      } else if (tag == "u" || tag == "a") {
        Ref_Hkl r;
        ss >> r.h[0] >> r.h[1] >> r.h[2] >> r.mult;
        (tag == "u" ? g.unique : g.anomalous).push_back(r);
      } else if (tag == "end") {
        // The group is built only here, once all its operators and centring vectors are read; a
        // record without an end line is not stored.
        g.spg = build_group(g.hall, reduced, cc, centring);
        g.cell = make_cell(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
        out.push_back(std::move(g));
      }
    }
    return out;
  }();
  return groups;
}

// The Hall symbol must match the file's text exactly, blanks included; an unknown one throws.
const Ref_Group& reference_group(std::string_view hall) {
  for (const auto& g : reference_groups())
    if (g.hall == hall) return g;
  throw std::runtime_error("no reference group " + std::string(hall));
}

}  // namespace refltest
