// Whole-table sweeps of the reflections module against python3-cctbx
// (tests/data/reflections/refl_reference.txt, scripts/crystal/reflections_fixtures.py):
// unique lists with and without Friedel's law, multiplicities, absences,
// full lists and reflection conditions, for groups of every Laue class; and
// every setting of the information table built from its Hermann-Mauguin key:
// absences against python3-gemmi (tests/data/reflections/refl_setting_absences.tsv,
// scripts/crystal/reflections_setting_absences.py), unique lists and
// asymmetric-unit representatives against the classes of the group's rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry_build.h"
#include "test_reflections_support.h"
#include "testing/test_support_fixture_table.h"

namespace {

using namespace tavelox::reflections;
using refltest::class_label;
using refltest::Ref_Group;
using refltest::Ref_Hkl;
using tavelox::Vec3;
using tavelox::symmetry::SpaceGroup_Type;

// Class label -> multiplicity, with every label met once.
std::map<Vec3<int>, int> labelled(const std::vector<Ref_Hkl>& list, const Ref_Group& g, bool friedel) {
  std::map<Vec3<int>, int> out;
  for (const auto& r : list) {
    const auto [it, fresh] = out.emplace(class_label(r.h, g.spg, friedel), r.mult);
    EXPECT_TRUE(fresh) << "class listed twice: " << r.h[0] << " " << r.h[1] << " " << r.h[2];
  }
  return out;
}

std::vector<Ref_Hkl> as_ref(std::span<const Hkl_Entry_Type> entries) {
  std::vector<Ref_Hkl> out;
  for (const auto& e : entries) out.push_back({e.H, e.Mult});
  return out;
}

TEST(ReflectionsReference, UniqueListsWithFriedelMatchTheReference) {
  for (const auto& g : refltest::reference_groups()) {
    SCOPED_TRACE(g.hall);
    std::vector<Hkl_Entry_Type> out(4000);
    int n = -1;
    Unique_Hkl_List(g.cell, g.spg, true, 0.0f, g.s_max, "S", n, out);
    EXPECT_FALSE(Reflections_Error);
    ASSERT_EQ(n, static_cast<int>(g.unique.size()));
    const auto mine = labelled(as_ref(std::span(out).first(static_cast<std::size_t>(n))), g, true);
    EXPECT_EQ(mine, labelled(g.unique, g, true));
    for (int i = 1; i < n; ++i) EXPECT_LE(out[static_cast<std::size_t>(i - 1)].S, out[static_cast<std::size_t>(i)].S);
  }
}

TEST(ReflectionsReference, UniqueListsWithoutFriedelListBijvoetMates) {
  for (const auto& g : refltest::reference_groups()) {
    SCOPED_TRACE(g.hall);
    std::vector<Hkl_Entry_Type> out(4000);
    int n = -1;
    Unique_Hkl_List(g.cell, g.spg, false, g.s_max, 0.0f, "s", n, out);
    ASSERT_EQ(n, static_cast<int>(g.anomalous.size()));
    const auto mine = labelled(as_ref(std::span(out).first(static_cast<std::size_t>(n))), g, false);
    EXPECT_EQ(mine, labelled(g.anomalous, g, false));
  }
}

TEST(ReflectionsReference, RangeGeneratorGivesOneReflectionPerLaueClass) {
  for (const auto& g : refltest::reference_groups()) {
    SCOPED_TRACE(g.hall);
    std::vector<Hkl_Entry_Type> out(4000);
    int n = -1;
    Generate_Unique_Hkl_S_Range(g.cell, g.spg, true, 0.0f, g.s_max, n, out);
    ASSERT_EQ(n, static_cast<int>(g.unique.size()));
    EXPECT_EQ(labelled(as_ref(std::span(out).first(static_cast<std::size_t>(n))), g, true),
              labelled(g.unique, g, true));
  }
}

TEST(ReflectionsReference, MultiplicitiesMatchTheReference) {
  for (const auto& g : refltest::reference_groups()) {
    SCOPED_TRACE(g.hall);
    for (const auto& r : g.unique) {
      EXPECT_EQ(Reflection_Multiplicity(r.h, g.spg, true), r.mult) << r.h[0] << " " << r.h[1] << " " << r.h[2];
      const Vec3<float> hr{static_cast<float>(r.h[0]), static_cast<float>(r.h[1]), static_cast<float>(r.h[2])};
      EXPECT_EQ(Reflection_Multiplicity_R(hr, g.spg, true), r.mult);
    }
    for (const auto& r : g.anomalous)
      EXPECT_EQ(Reflection_Multiplicity(r.h, g.spg, false), r.mult) << r.h[0] << " " << r.h[1] << " " << r.h[2];
  }
}

TEST(ReflectionsReference, AbsencesMatchTheReference) {
  for (const auto& g : refltest::reference_groups()) {
    SCOPED_TRACE(g.hall);
    ASSERT_EQ(g.absent.size(), 729u);
    std::size_t i = 0;
    for (int h = -4; h <= 4; ++h)
      for (int k = -4; k <= 4; ++k)
        for (int l = -4; l <= 4; ++l, ++i) {
          const bool absent = g.absent[i] == '1';
          EXPECT_EQ(Is_Extinct_Hkl_I({h, k, l}, g.spg), absent) << h << " " << k << " " << l;
          EXPECT_EQ(Is_Extinct_Hkl_R({static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)}, g.spg),
                    absent);
        }
  }
}

// Each equivalent of a listed reflection (Friedel mates included) maps back to
// it, and each class of the box meets exactly one member of the asymmetric unit.
TEST(ReflectionsReference, EquivalentsMapBackToTheListedReflection) {
  for (const auto& g : refltest::reference_groups()) {
    SCOPED_TRACE(g.hall);
    std::vector<Hkl_Entry_Type> out(4000);
    int n = 0;
    Unique_Hkl_List(g.cell, g.spg, true, 0.0f, g.s_max, "S", n, out);
    for (int i = 0; i < n; ++i) {
      const Vec3<int> r = out[static_cast<std::size_t>(i)].H;
      EXPECT_EQ(Hkl_Asym_Unit_Test(r, g.spg), r);
      for (int j = 0; j < g.spg.Multiplicity; ++j) {
        const Vec3<int> k = Hkl_Times_Matrix_I(r, g.spg.Ops[static_cast<std::size_t>(j)].Rot);
        EXPECT_EQ(Hkl_Equiv_In_Asym_Unit(k, g.spg), r) << k[0] << " " << k[1] << " " << k[2];
        EXPECT_EQ(Hkl_Equiv_In_Asym_Unit({-k[0], -k[1], -k[2]}, g.spg), r);
        EXPECT_TRUE(Equivalent_Hkl_I(r, k, g.spg));
      }
    }
    for (int h = -5; h <= 5; ++h)
      for (int k = -5; k <= 5; ++k)
        for (int l = -5; l <= 5; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          std::set<Vec3<int>> accepted;
          for (int j = 0; j < g.spg.Multiplicity; ++j) {
            const Vec3<int> m = Hkl_Times_Matrix_I({h, k, l}, g.spg.Ops[static_cast<std::size_t>(j)].Rot);
            for (const Vec3<int>& x : {m, Vec3<int>{-m[0], -m[1], -m[2]}}) {
              const Vec3<int> a = Hkl_Asym_Unit_Test(x, g.spg);
              if (a != Vec3<int>{}) accepted.insert(a);
            }
          }
          EXPECT_EQ(accepted.size(), 1u) << h << " " << k << " " << l;
        }
  }
}

TEST(ReflectionsReference, FullListHoldsEveryReflectionOfTheSphereOnce) {
  for (const auto& g : refltest::reference_groups()) {
    SCOPED_TRACE(g.hall);
    Reflection_List_Type list;
    int n = -1;
    Generate_Reflection_List(g.cell, g.spg, 0.0f, g.s_max, n, list);
    EXPECT_FALSE(Reflections_Error);
    int total = 0;
    for (const auto& r : g.anomalous) total += r.mult;
    ASSERT_EQ(n, total);
    ASSERT_EQ(list.NRef, n);
    ASSERT_EQ(list.Ref.size(), static_cast<std::size_t>(n));
    const auto reference = labelled(g.anomalous, g, false);
    std::set<Vec3<int>> seen;
    for (const auto& r : list.Ref) {
      EXPECT_TRUE(seen.insert(r.H).second);
      const auto it = reference.find(class_label(r.H, g.spg, false));
      ASSERT_NE(it, reference.end()) << r.H[0] << " " << r.H[1] << " " << r.H[2];
      EXPECT_EQ(r.Mult, it->second);
      EXPECT_EQ(r.Fo, 0.0f);
      EXPECT_EQ(r.Coef_Im, 0.0f);
    }
  }
}

TEST(ReflectionsReference, ConditionSearchFindsTheReferenceConditions) {
  for (const auto& g : refltest::reference_groups()) {
    SCOPED_TRACE(g.hall);
    std::vector<std::string> lines(kMax_Condition_Lines, std::string(100, ' '));
    int n = 0;
    Find_Reflection_Conditions(g.spg, n, lines);
    EXPECT_FALSE(Reflections_Error);
    std::vector<int> found;
    for (int i = 0; i < n; ++i) {
      const int c = refltest::condition_number(lines[static_cast<std::size_t>(i)]);
      if (c > 0) found.push_back(c);
    }
    EXPECT_EQ(found, g.conditions);
  }
}

// The group of an information-table entry, built the way a user names it: by
// its Hermann-Mauguin key.
SpaceGroup_Type group_of_key(const std::string& hm) {
  SpaceGroup_Type spg;
  tavelox::symmetry::Set_SpaceGroup(hm, spg);
  EXPECT_FALSE(tavelox::symmetry::Symmetry_Error) << tavelox::symmetry::Symmetry_Error_Text.trimmed();
  return spg;
}

// Every setting of the table, ":1" origins, axis permutations, monoclinic cells,
// rhombohedral axes and the older cubic forms included: the absences of the box
// -4..4 are those python3-gemmi finds for the entry's Hall symbol.
TEST(ReflectionsEverySetting, AbsencesMatchTheReference) {
  const tavelox::test_support::Fixture_Table t(std::string(TAVELOX_TEST_DATA) + "/refl_setting_absences.tsv");
  ASSERT_EQ(t.size(), static_cast<std::size_t>(tavelox::spgtables::kInfoEntries));
  for (std::size_t r = 0; r < t.size(); ++r) {
    SCOPED_TRACE(t.at(r, "entry") + " " + t.at(r, "hm") + " / " + t.at(r, "hall"));
    const SpaceGroup_Type spg = group_of_key(t.at(r, "hm"));
    const std::string& bits = t.at(r, "absent");
    ASSERT_EQ(bits.size(), 183u);
    int i = 0, wrong = 0;
    for (int h = -4; h <= 4; ++h)
      for (int k = -4; k <= 4; ++k)
        for (int l = -4; l <= 4; ++l, ++i) {
          const int digit = std::stoi(bits.substr(static_cast<std::size_t>(i / 4), 1), nullptr, 16);
          const bool absent = ((digit >> (3 - i % 4)) & 1) != 0;
          if (Is_Extinct_Hkl_I({h, k, l}, spg) != absent && wrong++ < 5)
            ADD_FAILURE() << h << " " << k << " " << l << (absent ? " is absent" : " is present");
        }
    EXPECT_EQ(wrong, 0);
  }
}

// A cell of the group's metric: a triclinic metric averaged over the
// rotations (R^T G R summed) is kept by every one of them, whatever the
// setting (unique axis, hexagonal or rhombohedral axes).
tavelox::cell::Cell_Type cell_kept_by(const SpaceGroup_Type& spg) {
  const double g0[3][3] = {{30.0, 2.1, -1.3}, {2.1, 41.0, 3.7}, {-1.3, 3.7, 55.0}};
  double g[3][3] = {};
  for (int n = 0; n < spg.Multiplicity; ++n) {
    const auto& r = spg.Ops[static_cast<std::size_t>(n)].Rot;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) g[a][b] += r[i][a] * g0[i][j] * r[j][b] / spg.Multiplicity;
  }
  const double la = std::sqrt(g[0][0]), lb = std::sqrt(g[1][1]), lc = std::sqrt(g[2][2]);
  const auto deg = [](double c) { return static_cast<float>(std::acos(c) * 180.0 / 3.14159265358979323846); };
  return refltest::make_cell(static_cast<float>(la), static_cast<float>(lb), static_cast<float>(lc),
                             deg(g[1][2] / (lb * lc)), deg(g[0][2] / (la * lc)), deg(g[0][1] / (la * lb)));
}

// The class of h under the group's rotations (and their negatives with Friedel's law).
std::set<Vec3<int>> class_of(const Vec3<int>& h, const SpaceGroup_Type& spg, bool friedel) {
  std::set<Vec3<int>> out;
  for (int n = 0; n < spg.Multiplicity; ++n) {
    const Vec3<int> k = Hkl_Times_Matrix_I(h, spg.Ops[static_cast<std::size_t>(n)].Rot);
    out.insert(k);
    if (friedel) out.insert({-k[0], -k[1], -k[2]});
  }
  return out;
}

// Every setting: the unique list holds each class of the sphere that is not
// absent exactly once, with the size of its class as multiplicity (without
// Friedel's law the Bijvoet classes apart), and every reflection of the box
// has one representative in the asymmetric unit, within its class.
TEST(ReflectionsEverySetting, UniqueListsHoldEachClassOnce) {
  tavelox::spgtables::Set_SpaceGroup_Table();
  constexpr float kSMax = 0.3f;
  for (const auto& e : tavelox::spgtables::SpaceGroup_Info_Table) {
    const std::string hm(e.HM.trimmed());
    SCOPED_TRACE(hm);
    const SpaceGroup_Type spg = group_of_key(hm);
    const tavelox::cell::Cell_Type cell = cell_kept_by(spg);
    for (const bool friedel : {true, false}) {
      SCOPED_TRACE(friedel ? "Friedel" : "no Friedel");
      std::vector<Hkl_Entry_Type> out(4000);
      int n = -1;
      Unique_Hkl_List(cell, spg, friedel, 0.0f, kSMax, "s", n, out);
      ASSERT_FALSE(Reflections_Error);
      std::map<Vec3<int>, int> listed;  // class label -> times listed
      for (int i = 0; i < n; ++i) {
        const Hkl_Entry_Type& x = out[static_cast<std::size_t>(i)];
        ++listed[class_label(x.H, spg, friedel)];
        EXPECT_EQ(x.Mult, static_cast<int>(class_of(x.H, spg, friedel).size()))
            << x.H[0] << " " << x.H[1] << " " << x.H[2];
      }
      std::set<Vec3<int>> wanted, edge;
      for (int h = -12; h <= 12; ++h)
        for (int k = -12; k <= 12; ++k)
          for (int l = -12; l <= 12; ++l) {
            const Vec3<int> v{h, k, l};
            if (v == Vec3<int>{} || Is_Extinct_Hkl_I(v, spg)) continue;
            const float s = SinTheta_Over_Lambda_I(v, cell);
            if (std::fabs(s - kSMax) < 1.0e-4f)
              edge.insert(class_label(v, spg, friedel));
            else if (s < kSMax)
              wanted.insert(class_label(v, spg, friedel));
          }
      int missing = 0, twice = 0, outside = 0;
      for (const auto& w : wanted) missing += listed.count(w) == 0 ? 1 : 0;
      for (const auto& [label, times] : listed) {
        twice += times > 1 ? 1 : 0;
        outside += wanted.count(label) == 0 && edge.count(label) == 0 ? 1 : 0;
      }
      EXPECT_EQ(missing, 0);
      EXPECT_EQ(twice, 0);
      EXPECT_EQ(outside, 0);
    }
    int stray = 0;
    for (int h = -4; h <= 4; ++h)
      for (int k = -4; k <= 4; ++k)
        for (int l = -4; l <= 4; ++l) {
          const Vec3<int> v{h, k, l};
          if (v == Vec3<int>{}) continue;
          const Vec3<int> a = Hkl_Equiv_In_Asym_Unit(v, spg);
          if ((class_of(v, spg, true).count(a) == 0 || Hkl_Asym_Unit_Test(a, spg) != a) && stray++ < 5)
            ADD_FAILURE() << h << " " << k << " " << l << " -> " << a[0] << " " << a[1] << " " << a[2];
        }
    EXPECT_EQ(stray, 0);
  }
}

}  // namespace

// A group off the table (here its table form with the origin moved, so its
// number is 0 and its class text chooses the asymmetric unit) lists as many
// reflections as the table group, in every centrosymmetric class: the
// classes -3m1 and -3m R included, whose texts the group builder writes.
TEST(ReflectionsOffTheTable, ShiftedOriginsListTheTableGroupsReflections) {
  struct Case {
    const char* name;
    const char* hall;
  };
  const Case cases[] = {{"P -1", "-P 1"},        {"P 2/m", "-P 2y"}, {"P m m m", "-P 2 2"},    {"P 4/m", "-P 4"},
                        {"P 4/m m m", "-P 4 2"}, {"P -3", "-P 3"},   {"P -3 m 1", "-P 3 2\""}, {"P -3 1 m", "-P 3 2"},
                        {"R -3 m", "-R 3 2\""},  {"P 6/m", "-P 6"},  {"P 6/m m m", "-P 6 2"},  {"P m -3", "-P 2 2 3"},
                        {"P m -3 m", "-P 4 2 3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SpaceGroup_Type table = group_of_key(c.hall);
    const SpaceGroup_Type shifted = group_of_key(std::string(c.hall) + " (1 2 3)");
    ASSERT_EQ(shifted.Group_Number, 0) << shifted.Laue_Class.view();
    ASSERT_EQ(shifted.Laue_Class.view(), table.Laue_Class.view());
    const tavelox::cell::Cell_Type cell = cell_kept_by(table);
    std::vector<Hkl_Entry_Type> a(4000), b(4000);
    int na = -1, nb = -1;
    Unique_Hkl_List(cell, table, true, 0.0f, 0.3f, "s", na, a);
    Unique_Hkl_List(cell, shifted, true, 0.0f, 0.3f, "s", nb, b);
    ASSERT_FALSE(Reflections_Error);
    EXPECT_GT(na, 10);
    EXPECT_EQ(nb, na);
  }
}
