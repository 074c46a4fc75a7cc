// Space-group symmetry: site multiplicities, orbits, stabilisers and the
// multiplication table. Images are Rot.x + Trans reduced into [0,1); positions
// count as one when they differ by a lattice translation of the stated lattice.
#include "spacegroups/symmetry_sites.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "spacegroups/symmetry_primitives.h"

namespace tavelox::symmetry {

namespace {

std::size_t uz(int i) noexcept { return static_cast<std::size_t>(i); }

// Operators a routine may read: Multiplicity, bounded by what Ops holds.
int usable_ops(const SpaceGroup_Type& spg) noexcept {
  return std::clamp(spg.Multiplicity, 0, static_cast<int>(spg.Ops.size()));
}

Vec3<float> diff(const Vec3<float>& a, const Vec3<float>& b) noexcept { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

bool same_in_group_lattice(const Vec3<float>& v, const SpaceGroup_Type& spg) { return Test_Lattice_Translation(v, spg); }

bool same_in_letter(const Vec3<float>& v, const SpaceGroup_Type& spg, bool primitive) {
  return primitive ? Test_Lattice_Translation(v, "P") : Test_Lattice_Translation(v, spg);
}

// Distinct reduced images of x modulo the group's lattice under the current tolerance.
int count_distinct_images(const Vec3<float>& x, const SpaceGroup_Type& spg) {
  std::vector<Vec3<float>> listed{x};
  const int m = usable_ops(spg);
  for (int j = 1; j < m; ++j) {
    const Vec3<float> y = maths::Reduce_To_Unit_Cell_Vec(Apply_Symmetry_Op(spg.Ops[uz(j)], x));
    const bool seen = std::any_of(listed.begin(), listed.end(),
                                  [&](const Vec3<float>& p) { return same_in_group_lattice(diff(p, y), spg); });
    if (!seen) listed.push_back(y);
  }
  return static_cast<int>(listed.size());
}

}  // namespace

int Get_Site_Multiplicity(const Vec3<float>& x, const SpaceGroup_Type& spg) {
  const maths::Tolerance_Scope scope(kSiteTolerance);  // the caller's tolerance comes back
  return count_distinct_images(x, spg) * spg.Num_Centring;
}

float Get_Site_Occupancy_Factor(const Vec3<float>& x, const SpaceGroup_Type& spg) {
  if (spg.Multiplicity <= 0) return 0.0f;
  const maths::Tolerance_Scope scope(kSiteTolerance);  // the caller's tolerance comes back
  const int count = count_distinct_images(x, spg) * spg.Num_Centring;
  return static_cast<float>(count) / static_cast<float>(spg.Multiplicity);
}

void Orbit_Of_Point(const Vec3<float>& x, const SpaceGroup_Type& spg, int& n, std::span<Vec3<float>> orbit,
                    std::span<int> op_numbers, bool centring, bool shift) {
  n = 0;
  if (orbit.empty()) return;
  std::vector<Vec3<float>> listed{x};
  std::vector<int> numbers{1};
  const int m = usable_ops(spg);
  for (int j = 1; j < m && listed.size() < orbit.size(); ++j) {
    const Vec3<float> y = maths::Reduce_To_Unit_Cell_Vec(Apply_Symmetry_Op(spg.Ops[uz(j)], x));
    const bool seen = std::any_of(listed.begin(), listed.end(), [&](const Vec3<float>& p) {
      const Vec3<float> d = diff(p, y);
      return same_in_group_lattice(d, spg) && same_in_letter(d, spg, !centring);
    });
    if (seen) continue;
    listed.push_back(y);
    numbers.push_back(j + 1);
  }
  n = static_cast<int>(listed.size());
  for (int i = 0; i < n; ++i) {
    Vec3<float> p = listed[uz(i)];
    if (shift) {
      for (float& c : p) {
        if (c >= 0.5f) c -= 1.0f;
      }
    }
    orbit[uz(i)] = p;
    if (uz(i) < op_numbers.size()) op_numbers[uz(i)] = numbers[uz(i)];
  }
}

void Orbit_And_Suborbits(const Vec3<float>& x, const SpaceGroup_Type& spg, std::span<const int> subgroup_ops, int& n,
                         std::span<Vec3<float>> orbit, std::span<int> labels, bool primitive) {
  n = 0;
  if (orbit.empty()) return;
  std::vector<Vec3<float>> listed{x};
  const int m = usable_ops(spg);
  for (int j = 1; j < m && listed.size() < orbit.size(); ++j) {
    const Vec3<float> y = maths::Reduce_To_Unit_Cell_Vec(Apply_Symmetry_Op(spg.Ops[uz(j)], x));
    const bool seen = std::any_of(listed.begin(), listed.end(),
                                  [&](const Vec3<float>& p) { return same_in_letter(diff(p, y), spg, primitive); });
    if (!seen) listed.push_back(y);
  }
  n = static_cast<int>(listed.size());
  std::copy(listed.begin(), listed.end(), orbit.begin());
  std::vector<int> label(listed.size(), 0);
  int current = 1;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (label[i] != 0) continue;
    const Vec3<float> z = listed[i];
    for (std::size_t s = 0; s < subgroup_ops.size() && s < uz(m); ++s) {
      const int op = subgroup_ops[s];
      if (op == 0) break;
      if (op < 1 || op > m) continue;  // a number outside the group names no operator
      const Vec3<float> w = maths::Reduce_To_Unit_Cell_Vec(Apply_Symmetry_Op(spg.Ops[uz(op - 1)], z));
      for (std::size_t q = 0; q < listed.size(); ++q) {
        if (label[q] == 0 && same_in_letter(diff(listed[q], w), spg, primitive)) {
          label[q] = current;
          break;
        }
      }
    }
    ++current;
  }
  std::fill(labels.begin(), labels.end(), 0);
  for (std::size_t i = 0; i < label.size() && i < labels.size(); ++i) labels[i] = label[i];
}

void Site_Stabilizer_Ops(const Vec3<float>& x, const SpaceGroup_Type& spg, int& count, std::span<int> ops,
                         std::span<Vec3<float>> translations) {
  std::fill(ops.begin(), ops.end(), 0);
  std::fill(translations.begin(), translations.end(), Vec3<float>{});
  count = 0;
  if (ops.empty()) return;
  count = 1;
  ops[0] = 1;
  const int m = usable_ops(spg);
  // An operator keeps the site when its image is the point itself by the
  // very test the site multiplicity takes (the reduced image against the
  // point, integral within kSiteTolerance): a point typed 0.333, 0.667
  // counts as on the three-fold axis for both, so its constraints are those
  // of the site it is counted on. L is the translation that brings the
  // image back.
  const maths::Tolerance_Scope scope(kSiteTolerance);  // the caller's tolerance comes back
  const auto keeps = [&x](const Vec3<float>& y, const Vec3<float>& L) {
    const Vec3<float> r = maths::Reduce_To_Unit_Cell_Vec(y);
    const Vec3<float> d{x[0] - r[0], x[1] - r[1], x[2] - r[2]};
    if (!maths::Is_Integer_Vec(std::span<const float>(d))) return false;
    for (std::size_t i = 0; i < 3; ++i)
      if (std::round(x[i] - y[i]) != L[i]) return false;
    return true;
  };
  for (int l1 = -1; l1 <= 1; ++l1) {
    for (int l2 = -1; l2 <= 1; ++l2) {
      for (int l3 = -1; l3 <= 1; ++l3) {
        const Vec3<float> L{static_cast<float>(l1), static_cast<float>(l2), static_cast<float>(l3)};
        for (int j = 1; j < m; ++j) {
          const Vec3<float> y = Apply_Symmetry_Op(spg.Ops[uz(j)], x);
          if (!keeps(y, L)) continue;
          if (uz(count) >= ops.size()) return;
          ops[uz(count)] = j + 1;
          if (uz(count) < translations.size()) translations[uz(count)] = L;
          ++count;
        }
      }
    }
  }
  // A point given outside the cell may need a translation beyond -1..1 to come
  // back onto itself; such operators follow the others rather than being lost.
  for (int j = 1; j < m; ++j) {
    const Vec3<float> y = Apply_Symmetry_Op(spg.Ops[uz(j)], x);
    Vec3<float> L{};
    bool beyond = false;
    for (std::size_t i = 0; i < 3; ++i) {
      L[i] = std::round(x[i] - y[i]);
      beyond = beyond || std::fabs(L[i]) > 1.5f;
    }
    if (!beyond || !keeps(y, L)) continue;
    if (uz(count) >= ops.size()) return;
    ops[uz(count)] = j + 1;
    if (uz(count) < translations.size()) translations[uz(count)] = L;
    ++count;
  }
}

void Group_Multiplication_Table(const SpaceGroup_Type& spg, Matrix<int>& table, std::optional<bool> full) {
  const bool all = full.value_or(false);
  int n = spg.Centric_Code == 1 ? spg.Num_Reduced_Ops : 2 * spg.Num_Reduced_Ops;
  if (all) n = spg.Multiplicity;
  n = std::clamp(n, 0, static_cast<int>(spg.Ops.size()));
  table.assign(uz(n), uz(n), 0);
  if (n < 1) return;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const Symmetry_Op_Type p = Symmetry_Op_Product(spg.Ops[uz(i)], spg.Ops[uz(j)]);
      int found = 0;
      for (int k = 0; k < n && found == 0; ++k) {
        const Symmetry_Op_Type& o = spg.Ops[uz(k)];
        if (o.Rot == p.Rot && same_in_letter(diff(p.Trans, o.Trans), spg, all)) found = k + 1;
      }
      if (found == 0) {
        detail::set_symmetry_error(" Problems constructing the multiplication Table of the space group: ",
                                    textio::trim_right(spg.HM_Symbol.view()));
        return;
      }
      table(uz(i), uz(j)) = found;
    }
  }
}

void Allocate_Point_List(Point_List_Type& list, int count, std::optional<bool> four_rows) {
  list = {};
  list.Rows = four_rows.value_or(false) ? 4 : 3;
  list.Items.assign(uz(std::max(count, 0)) * uz(list.Rows), 0.0f);
  list.Num_Items = count;
  list.Item_Tag = 0;
}

}  // namespace tavelox::symmetry
