// Reflection list generation: limits, ranges, capacities and their report,
// Friedel's law, loop order, list records and their reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "spacegroups/symmetry_build.h"
#include "test_reflections_support.h"

namespace {

using namespace tavelox::reflections;
using tavelox::Vec3;

// Runs the list generators on reference groups and checks which reflections come out, in which
// order, and what is reported when a request cannot be met. Most calls write into a buffer owned
// by the test and return the number of valid entries through an int; whatever lies beyond that
// count is left over and must not be read. Failures do not throw but show in the global
// Reflections_Error and its text, which a later generator call replaces, so they are checked
// straight after the call they belong to. The last test takes the unsorted list as its reference
// and requires the sorted forms to match it after a stable sort by s.
std::set<Vec3<int>> indices(std::span<const Hkl_Entry_Type> e, int n) {
  std::set<Vec3<int>> out;
  for (int i = 0; i < n; ++i) out.insert(e[static_cast<std::size_t>(i)].H);
  return out;
}

// The text is copied out of the global before another call can change it. Trimming leaves the
// leading blank in place, which is why the expected messages begin with one.
std::string error_text() { return std::string(Reflections_Error_Text.trimmed()); }

TEST(ReflectionsLists, LimitsInEitherOrderAndBothKept) {
  const auto& g = refltest::reference_group("-P 2ybc");
  std::vector<Hkl_Entry_Type> a(2000), b(2000);
  int na = 0, nb = 0;
  Unique_Hkl_List(g.cell, g.spg, true, 0.1f, 0.3f, "S", na, a);
  Unique_Hkl_List(g.cell, g.spg, true, 0.3f, 0.1f, "S", nb, b);
  ASSERT_GT(na, 0);
  // The comparison is by set, so it covers which indices are found and says nothing about their
  // order.
  EXPECT_EQ(indices(a, na), indices(b, nb));
  Generate_Hkl_S_Range(g.cell, g.spg, 0.3f, 0.1f, na, a);
  Generate_Hkl_S_Range(g.cell, g.spg, 0.1f, 0.3f, nb, b);
  ASSERT_GT(na, 0);
  EXPECT_EQ(indices(a, na), indices(b, nb));
  // Both limits belong to the shell: an entry exactly at 0.1 or 0.3 is allowed.
  for (int i = 0; i < na; ++i) {
    EXPECT_GE(a[static_cast<std::size_t>(i)].S, 0.1f);
    EXPECT_LE(a[static_cast<std::size_t>(i)].S, 0.3f);
  }
  // A shell of zero width at the s of 2 0 0 keeps it (and only its class).
  const auto& pa3 = refltest::reference_group("-P 2ac 2ab 3");
  const float s = SinTheta_Over_Lambda_I({2, 0, 0}, pa3.cell);
  // With equal limits an entry survives only if the generator's s equals the one from
  // SinTheta_Over_Lambda_I to the last bit. Rounding differently in either place would empty this
  // shell.
  Unique_Hkl_List(pa3.cell, pa3.spg, true, s, s, "S", na, a);
  ASSERT_EQ(na, 1);
  EXPECT_EQ(a[0].H, (Vec3<int>{2, 0, 0}));
  EXPECT_EQ(a[0].Mult, 6);
  // The full list names every member of the class, so the six images that were one entry with Mult
  // 6 above are now six entries.
  Generate_Hkl_S_Range(pa3.cell, pa3.spg, s, s, na, a);
  EXPECT_EQ(na, 6);
}

TEST(ReflectionsLists, TriclinicWithAndWithoutFriedel) {
  const auto& g = refltest::reference_group("P 1");
  std::vector<Hkl_Entry_Type> out(4000);
  int n = 0;
  // The final true asks for the order of the search, without sorting by s.
  Unique_Hkl_List(g.cell, g.spg, true, 0.0f, g.s_max, "S", n, out, true);
  ASSERT_GT(n, 0);
  for (int i = 0; i < n; ++i) {
    const Vec3<int> h = out[static_cast<std::size_t>(i)].H;
    // Exactly one of h and -h meets this condition for any index but 0 0 0: l decides first, then
    // h, then k. That is why each entry stands for two reflections.
    EXPECT_TRUE(h[2] > 0 || (h[2] == 0 && h[0] > 0) || (h[2] == 0 && h[0] == 0 && h[1] > 0));
    EXPECT_EQ(out[static_cast<std::size_t>(i)].Mult, 2);
  }
  Reflection_List_Type all;
  int total = 0;
  Generate_Reflection_List(g.cell, g.spg, 0.0f, g.s_max, total, all);
  EXPECT_EQ(total, 2 * n);
  // This call overwrites n, so the size of the full sphere has to be kept in total. Without
  // Friedel's law P 1 relates no two reflections, and the unique list is the whole sphere with
  // multiplicity 1.
  Unique_Hkl_List(g.cell, g.spg, false, 0.0f, g.s_max, "S", n, out);
  ASSERT_EQ(n, total);
  std::set<Vec3<int>> listed;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(out[static_cast<std::size_t>(i)].Mult, 1);
    listed.insert(out[static_cast<std::size_t>(i)].H);
  }
  // Each index must appear once; a duplicate would make the set smaller than n.
  EXPECT_EQ(listed.size(), static_cast<std::size_t>(n));
}

TEST(ReflectionsLists, CentrosymmetricMonoclinicListsOneHemisphere) {
  const auto g = refltest::group_from_texts("-P 2y", {"x,y,z", "-x,y,-z"}, 2);
  // Later checks rely on this being P 2/m with unique axis b, so a wrongly recognised group stops
  // the test here.
  ASSERT_EQ(g.Group_Number, 10);
  const auto cell = refltest::make_cell(5.1f, 6.2f, 7.3f, 90.0f, 103.0f, 90.0f);
  std::vector<Hkl_Entry_Type> out(2000);
  for (const bool friedel : {true, false}) {
    SCOPED_TRACE(friedel ? "Friedel" : "no Friedel");
    int n = 0;
    Unique_Hkl_List(cell, g, friedel, 0.0f, 0.3f, "S", n, out);
    std::map<Vec3<int>, int> mult;
    // A map from index to multiplicity lets both presence and value be looked up in any order.
    for (int i = 0; i < n; ++i) mult[out[static_cast<std::size_t>(i)].H] = out[static_cast<std::size_t>(i)].Mult;
    const Vec3<int> h100{1, 0, 0}, h210{2, 1, 0};
    // Looking up a missing index enters it with the value 0, so an absent 1 0 0 fails this
    // comparison. Its images are only itself and -1 0 0, hence 2; 2 1 0 also has -2 1 0 and the
    // two mates, hence 4.
    EXPECT_EQ(mult[h100], 2);
    EXPECT_EQ(mult.count(Vec3<int>{-1, 0, 0}), 0u);
    EXPECT_EQ(mult[h210], 4);
    EXPECT_EQ(mult.count(Vec3<int>{-2, 1, 0}), 0u);
    // The inversion makes Friedel mates equivalent whatever the caller assumes.
    for (const auto& [h, m] : mult) EXPECT_EQ(mult.count(Vec3<int>{-h[0], -h[1], -h[2]}), 0u);
  }
}

TEST(ReflectionsLists, FullOutputIsReported) {
  const auto& g = refltest::reference_group("-P 2ybc");
  std::vector<Hkl_Entry_Type> out(5);
  // A marker value shows whether a call given an empty span still writes to the buffer behind it.
  out[0].Mult = 77;
  int n = -1;
  Unique_Hkl_List(g.cell, g.spg, true, 0.0f, g.s_max, "S", n, std::span<Hkl_Entry_Type>(out).first(0));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(out[0].Mult, 77);
  EXPECT_TRUE(Reflections_Error);

  // The count returned is the number stored, not the number found, so n alone does not reveal a
  // cut list. Callers have to look at the error flag.
  Unique_Hkl_List(g.cell, g.spg, true, 0.0f, g.s_max, "S", n, out);
  EXPECT_EQ(n, 5);
  EXPECT_TRUE(Reflections_Error);
  EXPECT_EQ(error_text(), " Unique_Hkl_List: the output holds 5 reflections; the others found were dropped");
  Generate_Unique_Hkl_S_Range(g.cell, g.spg, true, 0.0f, g.s_max, n, out);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(error_text(),
            " Generate_Unique_Hkl_S_Range: the output holds 5 reflections; the others found were dropped");
  Generate_Hkl_S_Range(g.cell, g.spg, 0.0f, g.s_max, n, out);
  EXPECT_EQ(n, 5);
  EXPECT_TRUE(Reflections_Error);
  std::vector<Reflection_Type> recs(3);
  Unique_Hkl_List_Ref(g.cell, g.spg, true, 0.0f, g.s_max, "S", n, recs);
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(Reflections_Error);
  Reflection_List_Type list;
  // For Unique_Reflection_List n is also an input: it is the largest number of records to keep.
  // The list holds the first 4 and reports the rest as dropped.
  n = 4;
  Unique_Reflection_List(g.cell, g.spg, true, 0.0f, g.s_max, "S", n, list);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(list.NRef, 4);
  EXPECT_TRUE(Reflections_Error);
  // A list that fits clears the state.
  std::vector<Hkl_Entry_Type> big(2000);
  // No clearing call comes before this one, although the flag is still set from the last case. A
  // successful call must reset it by itself.
  Unique_Hkl_List(g.cell, g.spg, true, 0.0f, g.s_max, "S", n, big);
  EXPECT_FALSE(Reflections_Error);
  EXPECT_EQ(n, static_cast<int>(g.unique.size()));
}

TEST(ReflectionsLists, UnusableLimitsAreRefused) {
  const auto& g = refltest::reference_group("-P 2ybc");
  std::vector<Hkl_Entry_Type> out(10);
  int n = -1;
  // Here n starts at -1, so a refused request must actively set it to 0 and not merely return.
  Unique_Hkl_List(g.cell, g.spg, true, 0.0f, 1.0e4f, "S", n, out);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(error_text(), " Unique_Hkl_List: the sphere needs indices beyond 8192");
  // In mode "r" the limits are d-spacings. A limit of 0 would mean an infinite s and is refused,
  // while the same 0 is a normal lower limit in mode "S".
  Unique_Hkl_List(g.cell, g.spg, true, 0.0f, 2.0f, "r", n, out);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(error_text(), " Unique_Hkl_List: d-spacing limits must be positive");
  // The order 1, 1, 2 names one index twice and leaves out 3, so it is no permutation and no loop
  // can be built from it.
  Generate_Hkl_S_Range(g.cell, g.spg, 0.0f, 0.2f, n, out, Vec3<int>{1, 1, 2});
  EXPECT_EQ(n, 0);
  EXPECT_EQ(error_text(), " Generate_Hkl_S_Range: the index order must name the indices 1, 2 and 3");
  Reflection_List_Type list;
  Generate_Reflection_List(g.cell, g.spg, 0.0f, 1.0e9f, n, list);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(list.NRef, 0);
  EXPECT_TRUE(Reflections_Error);
}

TEST(ReflectionsLists, DSpacingMode) {
  const auto& g = refltest::reference_group("-I 2b 2c");
  std::vector<Hkl_Entry_Type> a(2000), b(2000);
  int na = 0, nb = 0;
  // Since s = 1/(2d), the spacings 1.6 and 50 become 1/3.2 = 0.3125 and 1/100 = 0.01. The smaller
  // spacing is the larger s, so the limits change places on conversion.
  Unique_Hkl_List(g.cell, g.spg, true, 1.6f, 50.0f, "r", na, a);
  Unique_Hkl_List(g.cell, g.spg, true, 1.0f / 100.0f, 1.0f / 3.2f, "S", nb, b);
  ASSERT_GT(na, 0);
  EXPECT_EQ(indices(a, na), indices(b, nb));
}

// In a face-centred lattice h, k and l must be all even or all odd, so 1 0 0 is absent while 1 1 1
// and 2 0 0 are present. The full list also keeps -1 -1 -1 as an entry of its own.
TEST(ReflectionsLists, FaceCentredFullListKeepsMatesAndDropsAbsences) {
  const auto& g = refltest::reference_group("-F 4 2 3");
  Reflection_List_Type list;
  int n = 0;
  Generate_Reflection_List(g.cell, g.spg, 0.0f, 0.2f, n, list);
  std::set<Vec3<int>> hs;
  for (const auto& r : list.Ref) hs.insert(r.H);
  EXPECT_TRUE(hs.count({1, 1, 1}));
  EXPECT_TRUE(hs.count({-1, -1, -1}));
  EXPECT_FALSE(hs.count({1, 0, 0}));
  EXPECT_TRUE(hs.count({2, 0, 0}));
  // In the full list Mult is the size of the whole class, repeated on each member and not divided
  // among them.
  for (const auto& r : list.Ref) {
    if (r.H == Vec3<int>{-1, -1, -1}) {
      EXPECT_EQ(r.Mult, 8);
    }
    if (r.H == Vec3<int>{0, -2, 0}) {
      EXPECT_EQ(r.Mult, 6);
    }
  }
}

TEST(ReflectionsLists, LoopOrderWithoutSortingAndIndexOrder) {
  const auto& g = refltest::reference_group("P 2ac 2ab");
  std::vector<Hkl_Entry_Type> out(2000);
  int n = 0;
  Unique_Hkl_List(g.cell, g.spg, true, 0.0f, g.s_max, "S", n, out, true);
  ASSERT_GT(n, 2);
  // The search runs in increasing index order, comparing h first, then k, then l. The strict
  // comparison also rules out duplicates.
  for (int i = 1; i < n; ++i) EXPECT_LT(out[static_cast<std::size_t>(i - 1)].H, out[static_cast<std::size_t>(i)].H);
  Unique_Hkl_List(g.cell, g.spg, true, 0.0f, g.s_max, "S", n, out, false);
  // Sorted lists may hold equal s, so the comparison allows ties.
  for (int i = 1; i < n; ++i) EXPECT_LE(out[static_cast<std::size_t>(i - 1)].S, out[static_cast<std::size_t>(i)].S);

  // Order (1, 2, 3): h varies fastest; limits cut the box.
  Generate_Hkl_S_Range(g.cell, g.spg, 0.0f, 0.3f, n, out, Vec3<int>{1, 2, 3}, std::array<int, 6>{0, 0, -1, 2, 1, 1});
  std::vector<Vec3<int>> expected;
  for (int l = -1; l <= 1; ++l)
    for (int k = 0; k <= 1; ++k)
      for (int h = 0; h <= 2; ++h) {
        const Vec3<int> v{h, k, l};
        // The same three rules as in the generator: 0 0 0 is never listed, systematic absences are
        // left out, and the upper limit itself is still included.
        if (v == Vec3<int>{} || Is_Extinct_Hkl_I(v, g.spg) || SinTheta_Over_Lambda_I(v, g.cell) > 0.3f) continue;
        expected.push_back(v);
      }
  ASSERT_EQ(n, static_cast<int>(expected.size()));
  for (int i = 0; i < n; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)].H, expected[static_cast<std::size_t>(i)]);
  // Limits far beyond the sphere change nothing.
  int m = 0;
  std::vector<Hkl_Entry_Type> wide(4000);
  // Limits this close to the range of int must be cut to the sphere's own box before any loop runs
  // over them; otherwise the search would take practically forever. The nullopt keeps the default
  // index order.
  Generate_Hkl_S_Range(g.cell, g.spg, 0.0f, 0.3f, m, wide, std::nullopt,
                       std::array<int, 6>{-2000000000, -2000000000, -2000000000, 2000000000, 2000000000, 2000000000});
  Generate_Hkl_S_Range(g.cell, g.spg, 0.0f, 0.3f, n, out);
  EXPECT_EQ(m, n);
}

TEST(ReflectionsLists, ListRecordsAndReset) {
  const auto& g = refltest::reference_group("-P 2ybc");
  std::vector<Reflection_Type> recs(2000);
  for (auto& r : recs) r.Fo = 7.0f;
  int n = 0;
  Unique_Hkl_List_Ref(g.cell, g.spg, true, 0.0f, g.s_max, "S", n, recs);
  ASSERT_EQ(n, static_cast<int>(g.unique.size()));
  EXPECT_EQ(recs[0].Fo, 7.0f);  // only H, Mult and S are written
  EXPECT_GT(recs[0].Mult, 0);

  Reflection_List_Type list;
  // A capacity of 0 on input gives an empty list.
  n = 0;
  Unique_Reflection_List(g.cell, g.spg, true, 0.0f, g.s_max, "S", n, list);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(list.NRef, 0);
  EXPECT_TRUE(list.Ref.empty());
  // On input n is an ample capacity, on return the real count, and Ref is cut to that size, so it
  // can be walked without NRef.
  n = 100000;
  Unique_Reflection_List(g.cell, g.spg, true, 0.0f, g.s_max, "S", n, list);
  ASSERT_EQ(n, static_cast<int>(g.unique.size()));
  ASSERT_EQ(list.Ref.size(), static_cast<std::size_t>(n));
  for (const auto& r : list.Ref) {
    // The records are new, so every field that the generator does not fill must read 0.
    EXPECT_EQ(r.Fo + r.Fc + r.SFo + r.W + r.Phase + r.A + r.B + r.Coef_Re + r.Coef_Im, 0.0f);
    // A tolerance of 0 demands equality, not closeness.
    EXPECT_NEAR(r.S, SinTheta_Over_Lambda_I(r.H, g.cell), 0.0f);
  }

  Reset_Reflection_List(list);
  EXPECT_EQ(list.NRef, 0);
  EXPECT_TRUE(list.Ref.empty());
  // A negative size is stored in NRef as given while Ref stays empty. Code that loops must
  // therefore not take NRef as the size of Ref.
  Reset_Reflection_List(list, -3);
  EXPECT_EQ(list.NRef, -3);
  EXPECT_TRUE(list.Ref.empty());
  Reset_Reflection_List(list, 4);
  ASSERT_EQ(list.NRef, 4);
  ASSERT_EQ(list.Ref.size(), 4u);
  EXPECT_EQ(list.Ref[3].H, (Vec3<int>{}));
  // The flag is cleared first, so that the one seen below can only come from the oversized
  // request.
  Clear_Error_Reflections();
  // Two billion records are refused with an error and an empty list, where an unchecked resize
  // could throw.
  Reset_Reflection_List(list, 2000000000);
  EXPECT_EQ(list.NRef, 0);
  EXPECT_TRUE(Reflections_Error);
}

TEST(ReflectionsLists, GroupWithoutAsymmetricUnitGivesNothing) {
  // g is a copy, so the changes below do not reach the reference group. With number 0 the choice
  // falls to the class text, which names no class, and every index is rejected.
  tavelox::symmetry::SpaceGroup_Type g = refltest::reference_group("P 1").spg;
  g.Group_Number = 0;
  g.Laue_Class = "xyz";  // no class text
  std::vector<Hkl_Entry_Type> out(100);
  int n = -1;
  Unique_Hkl_List(refltest::reference_group("P 1").cell, g, true, 0.0f, 0.3f, "S", n, out);
  EXPECT_EQ(n, 0);
  // An empty list is a valid result here, not a failure: the limits were usable and nothing was
  // dropped.
  EXPECT_FALSE(Reflections_Error);
}

}  // namespace

namespace {

// The sorted generators against the unsorted list put through a stable sort
// by s in the test: the same entries in exactly the same order, equal s
// keeping the order of the search. The cells with equal axes give long runs
// of equal s.
struct Sort_Order_Case {
  const char* name;
  const char* hall;
  std::array<float, 6> cell;
  float s_max;
};

// The list is taken by value, so the caller's unsorted list stays as it was. The comparison looks
// at S alone; std::sort would be free to reorder equal entries and could not serve as the
// reference.
std::vector<Hkl_Entry_Type> stable_by_s(std::vector<Hkl_Entry_Type> v) {
  std::stable_sort(v.begin(), v.end(), [](const Hkl_Entry_Type& a, const Hkl_Entry_Type& b) { return a.S < b.S; });
  return v;
}

}  // namespace

TEST(ReflectionsLists, SortedListsKeepTheStableOrderOfEqualS) {
  const Sort_Order_Case cases[] = {
      {"P1_triclinic", "P 1", {5.1f, 6.3f, 7.2f, 81.0f, 97.0f, 104.0f}, 0.45f},
      {"P21c", "-P 2ybc", {7.0f, 9.0f, 11.0f, 90.0f, 101.0f, 90.0f}, 0.4f},
      {"P212121_equal_axes", "P 2ac 2ab", {8.0f, 8.0f, 8.0f, 90.0f, 90.0f, 90.0f}, 0.5f},
      {"P4mm", "P 4 -2", {6.0f, 6.0f, 9.0f, 90.0f, 90.0f, 90.0f}, 0.5f},
      {"P6_3mmc", "-P 6c 2c", {4.0f, 4.0f, 6.5f, 90.0f, 90.0f, 120.0f}, 0.6f},
      {"R3_hexagonal", "R 3", {9.0f, 9.0f, 12.0f, 90.0f, 90.0f, 120.0f}, 0.4f},
      {"Fm3m", "-F 4 2 3", {10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f}, 0.8f},
      {"Ia3d", "-I 4bd 2c 3", {12.0f, 12.0f, 12.0f, 90.0f, 90.0f, 90.0f}, 0.6f},
      {"P1_cubic_metric", "P 1", {6.0f, 6.0f, 6.0f, 90.0f, 90.0f, 90.0f}, 0.4f},
  };
  // Counts neighbours with equal s over all cases; a run of five equal values adds four. Without
  // ties any sorting method would pass, and the test would prove nothing about stability.
  std::size_t ties = 0;
  for (const Sort_Order_Case& c : cases) {
    for (const bool friedel : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (friedel ? " Friedel" : " no Friedel"));
      tavelox::symmetry::SpaceGroup_Type spg;
      // The third argument makes the text be read as a Hall symbol.
      tavelox::symmetry::Set_SpaceGroup(c.hall, spg, "HAL");
      const auto cell = refltest::make_cell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
      std::vector<Hkl_Entry_Type> raw(60000), sorted(60000);
      int n_raw = 0, n_sorted = 0;
      Unique_Hkl_List(cell, spg, friedel, 0.0f, c.s_max, "S", n_raw, raw, true);
      Unique_Hkl_List(cell, spg, friedel, 0.0f, c.s_max, "S", n_sorted, sorted);
      // The flag belongs to the second call, but the first used the same limits and buffer size,
      // so an overflow would have shown in both.
      ASSERT_FALSE(Reflections_Error);
      ASSERT_GT(n_raw, 10);
      ASSERT_EQ(n_sorted, n_raw);
      // Both buffers are cut to their valid entries, because the comparison below is over whole
      // vectors.
      raw.resize(static_cast<std::size_t>(n_raw));
      sorted.resize(static_cast<std::size_t>(n_sorted));
      const std::vector<Hkl_Entry_Type> expected = stable_by_s(raw);
      // This compares complete entries, so a multiplicity that became separated from its index
      // during sorting would also fail.
      EXPECT_EQ(sorted, expected);
      for (std::size_t i = 1; i < expected.size(); ++i) ties += expected[i].S == expected[i - 1].S ? 1 : 0;

      // The other two sorted forms give the same order.
      std::vector<Reflection_Type> recs(60000);
      int n_recs = 0;
      Unique_Hkl_List_Ref(cell, spg, friedel, 0.0f, c.s_max, "S", n_recs, recs);
      ASSERT_EQ(n_recs, n_raw);
      Reflection_List_Type list;
      // Passed in as the capacity, so it has to be large; starting from 0 would return an empty
      // list.
      int n_list = 60000;
      Unique_Reflection_List(cell, spg, friedel, 0.0f, c.s_max, "S", n_list, list);
      ASSERT_EQ(n_list, n_raw);
      for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recs[i].H, expected[i].H) << "at " << i;
        EXPECT_EQ(recs[i].S, expected[i].S) << "at " << i;
        EXPECT_EQ(list.Ref[i].H, expected[i].H) << "at " << i;
        EXPECT_EQ(list.Ref[i].Mult, expected[i].Mult) << "at " << i;
      }
    }
  }
  // The cases hold many equal values of s, so the tie order is exercised.
  EXPECT_GT(ties, 1000u);
}
