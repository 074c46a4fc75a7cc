// Space groups as the structure readers build them, through the symmetry
// module's Set_SpaceGroup; a group given as its complete operator list is named
// here from the space-group tables (operators compared exactly, translations in
// 24ths, modulo lattice translations). Errors: Symmetry_Error.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/strings_text.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_hall.h"
#include "structure_io/structure_io_internal.h"

namespace tavelox::structure_io {

namespace {

constexpr int kMaxGroupOps = 192;

struct ExactOp {
  Mat3<int> r{};
  std::array<int, 3> t{};  // 24ths, 0..23
  bool operator==(const ExactOp&) const = default;
};

ExactOp exact(const Mat3<int>& rot, const Vec3<float>& trans) {
  ExactOp op;
  op.r = rot;
  for (int k = 0; k < 3; ++k) {
    const float v = std::isfinite(trans[static_cast<std::size_t>(k)]) ? trans[static_cast<std::size_t>(k)] : 0.0f;
    op.t[static_cast<std::size_t>(k)] = modulo(nint(std::fmod(v, 1.0f) * 24.0f), 24);
  }
  return op;
}

ExactOp product(const ExactOp& a, const ExactOp& b) {
  ExactOp c;
  for (std::size_t i = 0; i < 3; ++i) {
    int t = a.t[i];
    for (std::size_t j = 0; j < 3; ++j) {
      int s = 0;
      for (std::size_t k = 0; k < 3; ++k) s += a.r[i][k] * b.r[k][j];
      c.r[i][j] = s;
      t += a.r[i][j] * b.t[j];
    }
    c.t[i] = modulo(t, 24);
  }
  return c;
}

bool entries_bounded(const Mat3<int>& r) {
  for (const auto& row : r)
    for (int v : row)
      if (v < -2 || v > 2) return false;
  return true;
}

std::uint64_t key_of(const ExactOp& op) {
  std::uint64_t k = 0;
  for (const auto& row : op.r)
    for (int v : row) k = k * 5 + static_cast<std::uint64_t>(v + 2);
  for (int t : op.t) k = k * 24 + static_cast<std::uint64_t>(t);
  return k;
}

// Closes the generators into a group (each element times each generator until
// nothing new appears); false when it grows beyond 192 operators (generators
// that are not crystallographic).
bool close_group(std::vector<ExactOp>& ops) {
  ExactOp id;
  id.r = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::vector<ExactOp> gens;
  for (const ExactOp& op : ops)
    if (!(op == id) && std::find(gens.begin(), gens.end(), op) == gens.end()) gens.push_back(op);
  std::vector<ExactOp> g{id};
  std::unordered_set<std::uint64_t> seen{key_of(id)};
  for (std::size_t i = 0; i < g.size(); ++i) {
    for (const ExactOp& s : gens) {
      const ExactOp c = product(g[i], s);
      if (!entries_bounded(c.r)) return false;
      if (seen.insert(key_of(c)).second) {
        if (static_cast<int>(g.size()) >= kMaxGroupOps) return false;
        g.push_back(c);
      }
    }
  }
  ops = std::move(g);
  return true;
}

// Generators from the Hall symbol: the reduced operators, the inversion and the
// lattice centrings that the Hall parser reports.
bool hall_generators(std::string_view hall, std::vector<ExactOp>& gens) {
  symmetry::Clear_Error_Symmetry();
  int system = 0, centric = 0, ibravl = 0, nops = 0, ngen = 0;
  std::array<Mat3<int>, symmetry::kMaxHallOps> rot{};
  std::array<Vec3<float>, symmetry::kMaxHallOps> trans{};
  textio::FixedText<2> bravais;
  Vec3<float> centre{};
  symmetry::Operators_From_Hall_Symbol(system, centric, ibravl, nops, rot, trans, bravais, centre, ngen, hall);
  if (symmetry::Symmetry_Error || nops < 1) return false;
  for (int k = 0; k < std::min(nops, symmetry::kMaxHallOps); ++k)
    gens.push_back(exact(rot[static_cast<std::size_t>(k)], trans[static_cast<std::size_t>(k)]));
  if (centric != 1) {
    const Mat3<int> m{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
    gens.push_back(exact(m, {2.0f * centre[0], 2.0f * centre[1], 2.0f * centre[2]}));
  }
  const auto& lc = symmetry::Current_Lattice_Centring;
  const Mat3<int> id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (int k = 1; k < std::min<int>(lc.Num_Lattice_Vectors, static_cast<int>(lc.Lattice_Vectors.size())); ++k)
    gens.push_back(exact(id, lc.Lattice_Vectors[static_cast<std::size_t>(k)]));
  return true;
}

// Symbol, number and Hall symbol of a table entry.
void name_from_entry(int entry, SpaceGroup_Type& spg) {
  const auto& e = spgtables::SpaceGroup_Info_Table[static_cast<std::size_t>(entry - 1)];
  spg.Group_Number = e.Number;
  spg.Hall_Symbol = e.Hall.view();
  // The table keeps its keys in upper case; symbols are written 'P 1 21/c 1'.
  std::string hm(e.HM.trimmed());
  bool setting = false;
  for (std::size_t k = 1; k < hm.size(); ++k) {
    if (hm[k] == ':') setting = true;
    if (!setting) hm[k] = strings::detail::lower_ascii(hm[k]);
  }
  // Origin choices and hexagonal axes stay visible: 'I 41/a m d:2', 'R -3 m:H'.
  const std::string choice(e.Choice.trimmed());
  if (!setting && (choice == "1" || choice == "2" || choice == "H")) hm += ":" + choice;
  spg.HM_Symbol = hm;
}

// Operator sets of the table's entries (sorted keys), built once on first use.
const std::vector<std::vector<std::uint64_t>>& entry_operator_sets() {
  static const std::vector<std::vector<std::uint64_t>> sets = [] {
    if (!spgtables::SpaceGroup_Info_Table_Held()) spgtables::Set_SpaceGroup_Table();
    std::vector<std::vector<std::uint64_t>> out;
    for (const auto& e : spgtables::SpaceGroup_Info_Table) {
      std::vector<ExactOp> g;
      std::vector<std::uint64_t> keys;
      if (hall_generators(e.Hall.trimmed(), g) && close_group(g))
        for (const ExactOp& op : g) keys.push_back(key_of(op));
      std::sort(keys.begin(), keys.end());
      out.push_back(std::move(keys));
    }
    symmetry::Clear_Error_Symmetry();
    return out;
  }();
  return sets;
}

// Names a group built from operators when its operator set is one of the table's.
void name_from_operators(SpaceGroup_Type& spg) {
  std::vector<std::uint64_t> mine;
  for (const auto& op : spg.Ops) mine.push_back(key_of(exact(op.Rot, op.Trans)));
  std::sort(mine.begin(), mine.end());
  const auto& sets = entry_operator_sets();
  for (std::size_t e = 0; e < sets.size(); ++e) {
    if (sets[e] == mine) {
      name_from_entry(static_cast<int>(e + 1), spg);
      return;
    }
  }
}

}  // namespace

void Build_SpaceGroup(std::string_view text, SpaceGroup_Type& spg, std::span<const std::string> ops, int count,
                      std::string_view mode) {
  if (!mode.empty())
    symmetry::Set_SpaceGroup(text, spg, ops, count, mode);
  else
    symmetry::Set_SpaceGroup(text, spg);
  const std::size_t colon = text.find(':');
  if (symmetry::Symmetry_Error && mode.empty() && colon != std::string_view::npos) {
    // 'I 41/a m d :2', as the CIF setting marks are rewritten, is the table's
    // 'I 41/a m d:2'.
    // The tables keep the choice apart ('I 41/A M D' with choice 2): the
    // group is built from the Hall symbol of that row.
    if (!spgtables::SpaceGroup_Info_Table_Held()) spgtables::Set_SpaceGroup_Table();
    const std::string head = detail::upper(detail::trimmed(text.substr(0, colon)));
    const std::string choice = detail::upper(detail::trimmed(text.substr(colon + 1)));
    for (const auto& row : spgtables::SpaceGroup_Info_Table) {
      const std::string key = detail::upper(row.HM.trimmed());
      if ((key == head && detail::upper(row.Choice.trimmed()) == choice) || key == head + ":" + choice) {
        symmetry::Set_SpaceGroup(row.Hall.trimmed(), spg);
        break;
      }
    }
  }
  // A complete operator list is not looked up by the builder; the tables
  // still name it when its operators are those of one of their settings.
  if (!symmetry::Symmetry_Error && spg.Group_Number == 0 && spg.Multiplicity > 0) name_from_operators(spg);
}

}  // namespace tavelox::structure_io
