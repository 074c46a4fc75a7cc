// Reflections of groups built by Set_SpaceGroup whose inversion centre lies off
// the origin (every setting of the table named ":1") against python3-cctbx
// (tests/data/reflections/refl_origin_choice.tsv,
// scripts/crystal/reflections_origin_choice_fixtures.py): multiplicities,
// equivalent lists, equivalence and absences; reflections exactly on a limit of
// sin(theta)/lambda; and the lists of the generators against the same search
// run in its first form (absence test before the asymmetric unit, over every
// operator of the group).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "foundations/core_intrinsics.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry_build.h"
#include "test_reflections_support.h"
#include "testing/test_support_fixture_table.h"

namespace {

using namespace tavelox::reflections;
using tavelox::Vec3;
using tavelox::symmetry::SpaceGroup_Type;

struct Centric_Row {
  Vec3<int> h{};
  int mult = 0;
  bool absent = false;
  std::set<Vec3<int>> equivalents;
};

struct Centric_Setting {
  std::string setting;
  std::vector<Centric_Row> rows;
};

void PrintTo(const Centric_Setting& c, std::ostream* os) {
  *os << c.setting << " (" << c.rows.size() << " reflections)";
}

Vec3<int> triple(const std::string& text) {
  Vec3<int> v{};
  std::size_t p = 0;
  for (int k = 0; k < 3; ++k) {
    std::size_t used = 0;
    v[static_cast<std::size_t>(k)] = std::stoi(text.substr(p), &used);
    p += used + 1;
  }
  return v;
}

std::vector<Centric_Setting> centric_settings() {
  const tavelox::test_support::Fixture_Table t(std::string(TAVELOX_TEST_DATA) + "/refl_origin_choice.tsv");
  std::vector<Centric_Setting> out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string& name = t.at(i, "setting");
    if (out.empty() || out.back().setting != name) out.push_back({name, {}});
    Centric_Row r;
    r.h = {std::stoi(t.at(i, "h")), std::stoi(t.at(i, "k")), std::stoi(t.at(i, "l"))};
    r.mult = std::stoi(t.at(i, "mult"));
    r.absent = t.at(i, "absent") == "1";
    for (const auto& e : tavelox::test_support::split_fields(t.at(i, "equivalents"), ';'))
      r.equivalents.insert(triple(e));
    out.back().rows.push_back(std::move(r));
  }
  return out;
}

std::string test_name(const ::testing::TestParamInfo<Centric_Setting>& info) {
  std::string n;
  for (const char c : info.param.setting) {
    if (c == '/') {
      n += "_";
    } else if (c == '-') {
      n += "bar";
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      n += c;
    } else if (c == ':') {
      n += "_origin";
    }
  }
  return n;
}

class OriginChoiceOne : public ::testing::TestWithParam<Centric_Setting> {};

// Without Friedel's law a centric group still holds -h among the images of h,
// wherever its centre lies; F d d d :1 gave 4 for (-6,-6,-6) instead of 8.
TEST_P(OriginChoiceOne, MultiplicitiesEquivalentsAndAbsencesMatchTheReference) {
  const Centric_Setting& c = GetParam();
  SpaceGroup_Type spg;
  tavelox::symmetry::Set_SpaceGroup(c.setting, spg);
  ASSERT_EQ(spg.Multiplicity % 2, 0);
  for (const auto& r : c.rows) {
    SCOPED_TRACE(testing::PrintToString(r.h));
    EXPECT_EQ(Reflection_Multiplicity(r.h, spg, false), r.mult);
    EXPECT_EQ(Reflection_Multiplicity(r.h, spg, true), r.mult);
    for (const bool friedel : {false, true}) {
      int n = 0;
      Hkl_Equiv_List_I_Type list{};
      Hkl_Equiv_List_I(r.h, spg, friedel, n, list);
      ASSERT_EQ(n, r.mult);
      const std::set<Vec3<int>> mine(list.begin(), list.begin() + n);
      EXPECT_EQ(mine, r.equivalents);
    }
    for (const auto& e : r.equivalents) EXPECT_TRUE(Equivalent_Hkl_I(r.h, e, spg)) << testing::PrintToString(e);
    EXPECT_EQ(Is_Extinct_Hkl_I(r.h, spg), r.absent);
  }
}

// The full generator stores Reflection_Multiplicity without Friedel's law.
TEST_P(OriginChoiceOne, FullListStoresTheTrueMultiplicity) {
  const Centric_Setting& c = GetParam();
  SpaceGroup_Type spg;
  tavelox::symmetry::Set_SpaceGroup(c.setting, spg);
  const auto cell = refltest::make_cell(10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f);
  std::vector<Hkl_Entry_Type> out(20000);
  int n = 0;
  Generate_Hkl_S_Range(cell, spg, 0.0f, 0.6f, n, out, std::nullopt, std::array<int, 6>{-6, -6, -6, 6, 6, 6});
  ASSERT_FALSE(Reflections_Error);
  std::map<Vec3<int>, int> listed;
  for (int i = 0; i < n; ++i) listed[out[static_cast<std::size_t>(i)].H] = out[static_cast<std::size_t>(i)].Mult;
  for (const auto& r : c.rows) {
    SCOPED_TRACE(testing::PrintToString(r.h));
    const auto it = listed.find(r.h);
    ASSERT_EQ(it != listed.end(), !r.absent);
    if (it != listed.end()) {
      EXPECT_EQ(it->second, r.mult);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, OriginChoiceOne, ::testing::ValuesIn(centric_settings()), test_name);

TEST(OriginChoiceOneTable, EverySettingNamedOneIsInTheFixture) {
  namespace sgt = tavelox::spgtables;
  if (!sgt::SpaceGroup_Info_Table_Held()) sgt::Set_SpaceGroup_Table();
  std::set<std::string> fixture;
  for (const auto& c : centric_settings()) fixture.insert(c.setting);
  std::set<std::string> table;
  for (const auto& e : sgt::SpaceGroup_Info_Table) {
    const std::string hm(tavelox::textio::trim(e.HM.view()));
    if (hm.size() > 2 && hm.substr(hm.size() - 2) == ":1") table.insert(hm);
  }
  EXPECT_EQ(fixture, table);
}

// A reflection exactly on a limit is kept: for F m -3 m with a = 30 A,
// (60,0,0) and (48,36,0) both have s = 1 exactly (60/60 and sqrt(48^2+36^2)/60),
// but the single-precision sum for (48,36,0) rounds above 1.
TEST(ReflectionLimits, ReflectionsOnTheLimitAreKept) {
  SpaceGroup_Type spg;
  tavelox::symmetry::Set_SpaceGroup("F m -3 m", spg);
  const auto cell = refltest::make_cell(30.0f, 30.0f, 30.0f, 90.0f, 90.0f, 90.0f);
  const std::vector<Vec3<int>> on_limit = {{60, 0, 0}, {48, 36, 0}, {36, 48, 0}, {0, 48, 36}};
  const auto holds = [](const std::vector<Hkl_Entry_Type>& out, int n, const Vec3<int>& h) {
    return std::any_of(out.begin(), out.begin() + n, [&](const Hkl_Entry_Type& e) { return e.H == h; });
  };
  std::vector<Hkl_Entry_Type> out(400000);
  int n = 0;
  Generate_Unique_Hkl_S_Range(cell, spg, true, 0.0f, 1.0f, n, out);
  ASSERT_FALSE(Reflections_Error);
  EXPECT_TRUE(holds(out, n, {60, 0, 0}));
  EXPECT_TRUE(holds(out, n, {48, 36, 0}));
  // As a lower limit too.
  Generate_Unique_Hkl_S_Range(cell, spg, true, 1.0f, 1.01f, n, out);
  EXPECT_TRUE(holds(out, n, {60, 0, 0}));
  EXPECT_TRUE(holds(out, n, {48, 36, 0}));
  Generate_Hkl_S_Range(cell, spg, 0.999f, 1.0f, n, out);
  for (const auto& h : on_limit) EXPECT_TRUE(holds(out, n, h)) << testing::PrintToString(h);
  // Just beyond the limit stays out: (60,1,1) has s = 1.000278.
  EXPECT_FALSE(holds(out, n, {60, 2, 0}));
  Unique_Hkl_List(cell, spg, true, 0.999f, 1.0f, "S", n, out);
  EXPECT_TRUE(holds(out, n, {48, 36, 0}));
}

// The search as first written: every operator of the group in the absence
// test, before the asymmetric unit, over the whole index box.
struct Old_Search {
  const tavelox::cell::Cell_Type& cell;
  const SpaceGroup_Type& spg;
  float s_max;

  Vec3<int> box() const {
    Vec3<int> m{};
    for (std::size_t i = 0; i < 3; ++i) m[i] = tavelox::nint(2.0f * s_max * cell.Cell_Lengths[i] + 1.0f);
    return m;
  }
  template <typename Keep>
  std::vector<Hkl_Entry_Type> run(Keep keep) const {
    std::vector<Hkl_Entry_Type> out;
    const Vec3<int> m = box();
    Vec3<int> h{};
    for (h[0] = -m[0]; h[0] <= m[0]; ++h[0])
      for (h[1] = -m[1]; h[1] <= m[1]; ++h[1])
        for (h[2] = -m[2]; h[2] <= m[2]; ++h[2]) {
          if (h == Vec3<int>{}) continue;
          const float s = SinTheta_Over_Lambda_I(h, cell);
          if (s > s_max) continue;
          if (Is_Extinct_Hkl_I(h, spg)) continue;
          int mult = 0;
          if (keep(h, mult)) out.push_back({h, mult, s});
        }
    return out;
  }
};

std::vector<Hkl_Entry_Type> first(const std::vector<Hkl_Entry_Type>& out, int n) {
  return {out.begin(), out.begin() + std::max(0, n)};
}

TEST(ReflectionGenerators, ListsAreThoseOfTheFirstSearch) {
  for (const auto& g : refltest::reference_groups()) {
    SCOPED_TRACE(g.hall);
    const Old_Search old{g.cell, g.spg, g.s_max};
    std::vector<Hkl_Entry_Type> out(20000);
    int n = 0;
    Generate_Hkl_S_Range(g.cell, g.spg, 0.0f, g.s_max, n, out);
    EXPECT_EQ(first(out, n), old.run([&](const Vec3<int>& h, int& mult) {
      mult = Reflection_Multiplicity(h, g.spg, false);
      return true;
    }));
    for (const bool friedel : {true, false}) {
      SCOPED_TRACE(friedel ? "Friedel" : "no Friedel");
      Generate_Unique_Hkl_S_Range(g.cell, g.spg, friedel, 0.0f, g.s_max, n, out);
      EXPECT_EQ(first(out, n), old.run([&](const Vec3<int>& h, int& mult) {
        if (Hkl_Asym_Unit_Test(h, g.spg) != h) return false;
        mult = Reflection_Multiplicity(h, g.spg, friedel);
        return true;
      }));
      // The unique lists keep the Bijvoet mate of an acentric reflection of an
      // acentric group when Friedel's law is not assumed.
      const bool centric_group = Equivalent_Hkl_I({1, 2, 3}, {-1, -2, -3}, g.spg);
      Unique_Hkl_List(g.cell, g.spg, friedel, 0.0f, g.s_max, "S", n, out, true);
      EXPECT_EQ(first(out, n), old.run([&](const Vec3<int>& h, int& mult) {
        const Vec3<int> r = Hkl_Asym_Unit_Test(h, g.spg);
        if (r == Vec3<int>{}) return false;
        if (r != h && (friedel || centric_group || Equivalent_Hkl_I(h, {-h[0], -h[1], -h[2]}, g.spg))) return false;
        mult = Reflection_Multiplicity(h, g.spg, friedel);
        return true;
      }));
    }
  }
}

}  // namespace
