// Space-group symmetry: subgroup enumeration. Candidates are built from
// generator texts by the group builder, compared as sets of operator texts with
// the subgroups already found, and named from the information table.
#include "spacegroups/symmetry_subgroups.h"

#include <algorithm>
#include <string>
#include <vector>

#include "spacegroups/symmetry_build.h"

namespace tavelox::symmetry {

namespace {

constexpr int kMaxSubgroupGenerators = 192;
constexpr std::size_t kGeneratorLength = 30;

std::string cut(std::string_view s) { return std::string(textio::trim_right(s.substr(0, std::min(s.size(), kGeneratorLength)))); }

// The operator texts of a group, sorted: two groups are the same when these
// agree (the texts of one group are distinct), which costs a sort per group
// instead of a quadratic set comparison per pair.
std::vector<std::string> sorted_texts(const SpaceGroup_Type& g) {
  std::vector<std::string> t;
  const int m = std::min(g.Multiplicity, static_cast<int>(g.Op_Symbols.size()));
  for (int i = 0; i < m; ++i) t.emplace_back(g.Op_Symbols[static_cast<std::size_t>(i)].trimmed());
  std::sort(t.begin(), t.end());
  return t;
}

}  // namespace

void Enumerate_Subgroups(const SpaceGroup_Type& spg, std::span<SpaceGroup_Type> subgroups, int& n,
                         Matrix<int>* membership) {
  for (SpaceGroup_Type& s : subgroups) s = {};
  n = 0;
  const int capacity = static_cast<int>(subgroups.size());
  const int nops = std::min(spg.Multiplicity, static_cast<int>(spg.Op_Symbols.size()));
  const int g = std::min(spg.Centric_Code == 1 ? spg.Num_Reduced_Ops : 2 * spg.Num_Reduced_Ops, nops);
  const int nc = std::max(spg.Num_Centring - 1, 0);
  // Room for the centring texts, two operators and the inversion.
  if (nc + 3 > kMaxSubgroupGenerators || g * (nc + 1) > nops || g < 1) {
    detail::set_symmetry_error(" Enumerate_Subgroups: the group's operator list is out of limits");
    return;
  }
  std::vector<std::string> gens;
  for (int k = 2; k <= spg.Num_Centring; ++k) gens.push_back(cut(spg.Op_Symbols[static_cast<std::size_t>((k - 1) * g)].view()));
  const bool centric = spg.Centric_Code != 1;
  const std::string inversion = centric ? cut(spg.Op_Symbols[static_cast<std::size_t>(spg.Num_Reduced_Ops)].view()) : "";
  int d = 0;
  bool full = false;
  std::vector<std::vector<std::string>> found;  // sorted texts of subgroups 1..d

  // One generator combination and, for a centric parent, its variant with the inversion.
  const auto trial = [&](std::vector<std::string> list) {
    for (int pass = 0; pass < (centric ? 2 : 1); ++pass) {
      if (pass == 1) list.push_back(inversion);
      // Every trial, the lattice ones included, checks the capacity: the
      // array is never written past its end.
      if (d + 1 > capacity) {
        full = true;
        return;
      }
      SpaceGroup_Type& slot = subgroups[static_cast<std::size_t>(d)];
      slot = {};
      Set_SpaceGroup(" ", slot, list, static_cast<int>(list.size()), "gen");
      // A failed build (multiplicity 0) is never a duplicate.
      std::vector<std::string> texts = sorted_texts(slot);
      if (slot.Multiplicity > 0 && std::find(found.begin(), found.end(), texts) != found.end()) {
        slot = {};
        return;
      }
      Get_Hall_From_Operators(slot);
      found.push_back(std::move(texts));
      ++d;
    }
  };

  trial(gens);
  for (int i = 2; i <= g && !full; ++i) {
    std::vector<std::string> list = gens;
    list.push_back(cut(spg.Op_Symbols[static_cast<std::size_t>(i - 1)].view()));
    trial(list);
  }
  for (int i = 2; i <= g - 1 && !full; ++i) {
    for (int j = i + 1; j <= g && !full; ++j) {
      std::vector<std::string> list = gens;
      list.push_back(cut(spg.Op_Symbols[static_cast<std::size_t>(i - 1)].view()));
      list.push_back(cut(spg.Op_Symbols[static_cast<std::size_t>(j - 1)].view()));
      trial(list);
    }
  }
  n = d;
  if (full) {
    detail::set_symmetry_error(" Enumerate_Subgroups: more subgroups than room for them");
    return;
  }
  if (membership == nullptr) return;
  membership->assign(static_cast<std::size_t>(std::max(spg.Multiplicity, 0)), static_cast<std::size_t>(d), 0);
  for (int j = 0; j < d; ++j) {
    const SpaceGroup_Type& sub = subgroups[static_cast<std::size_t>(j)];
    const int m = std::min(sub.Multiplicity, static_cast<int>(sub.Op_Symbols.size()));
    // The whole list is searched: a subgroup need not list its operators in
    // the parent's order.
    for (int i = 0; i < nops; ++i) {
      for (int p = 0; p < m; ++p) {
        if (sub.Op_Symbols[static_cast<std::size_t>(p)] == spg.Op_Symbols[static_cast<std::size_t>(i)]) {
          (*membership)(static_cast<std::size_t>(i), static_cast<std::size_t>(j)) = 1;
          break;
        }
      }
    }
  }
}

}  // namespace tavelox::symmetry
