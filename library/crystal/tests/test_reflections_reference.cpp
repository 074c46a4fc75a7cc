// Whole-table sweeps of the reflections module against python3-cctbx
// (tests/data/reflections/refl_reference.txt, scripts/crystal/reflections_fixtures.py):
// unique lists with and without Friedel's law, multiplicities, absences,
// full lists and reflection conditions, for groups of every Laue class.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "test_reflections_support.h"

namespace {

using namespace tavelox::reflections;
using refltest::class_label;
using refltest::Ref_Group;
using refltest::Ref_Hkl;
using tavelox::Vec3;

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

}  // namespace
