// Reflection records and per-reflection operations: asymmetric-unit tests and
// their choice, equivalence, multiplicities (with the counts of distinct
// images), equivalent lists, phases, estimates and metrics.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "test_reflections_support.h"

namespace {

using namespace tavelox::reflections;
using tavelox::Mat3;
using tavelox::Vec3;
using tavelox::symmetry::SpaceGroup_Type;

// Table-driven and direct checks of the routines that act on one index h k l at a time. The
// asymmetric-unit cases call the class tests directly with h and a class text, then go through
// Hkl_Asym_Unit_Test, which has to choose the class from a group record. Later tests compare
// counts, image lists and equivalence for the same groups, because these must agree on what counts
// as a distinct image of h. Phases, estimates and metrics are checked against values worked out by
// hand. A zero vector from an asymmetric-unit test means that neither h nor its mate was accepted.
struct Asu_Case {
  std::string name;
  std::function<Vec3<int>(const Vec3<int>&)> test;
  Vec3<int> h;
  Vec3<int> expected;
};

std::vector<Asu_Case> asu_cases() {
  // These closures fix the axis or class text so that tests with different signatures fit the one
  // std::function type of the table. The captured view does not own its characters; it stays valid
  // because the table passes string literals. A std::string temporary here would leave it
  // dangling.
  const auto mono = [](std::optional<std::string_view> axis) {
    return [axis](const Vec3<int>& h) { return Asu_Hkl_Monoclinic(h, axis); };
  };
  const auto tetra = [](std::string_view t) { return [t](const Vec3<int>& h) { return Asu_Hkl_Tetragonal(h, t); }; };
  const auto trig = [](std::string_view t) { return [t](const Vec3<int>& h) { return Asu_Hkl_Trigonal(h, t); }; };
  const auto hexa = [](std::string_view t) { return [t](const Vec3<int>& h) { return Asu_Hkl_Hexagonal(h, t); }; };
  const auto cubic = [](std::string_view t) { return [t](const Vec3<int>& h) { return Asu_Hkl_Cubic(h, t); }; };
  // Each expected value is h itself, its Friedel mate -h, or zero when neither lies in the unit.
  // With unique axis b, -2 -1 0 is answered by its mate 2 1 0, while 2 -1 0 and -2 1 0 are mates
  // of each other and both give zero. Entries such as " B", " 4/MMM" and "M-3M" fix that leading
  // blanks and letter case do not matter; a text that names no class or axis gives zero.
  return {
      // Friedel mates in 2/m, unique axis b.
      {"2/m b 210", mono(std::nullopt), {2, 1, 0}, {2, 1, 0}},
      {"2/m b -2-10", mono("b"), {-2, -1, 0}, {2, 1, 0}},
      {"2/m b 2-10", mono("b"), {2, -1, 0}, {0, 0, 0}},
      {"2/m b -210", mono(" B"), {-2, 1, 0}, {0, 0, 0}},
      {"2/m c -1-10", mono("c"), {-1, -1, 0}, {1, 1, 0}},
      {"2/m a -1 1 1", mono("a"), {-1, 1, 1}, {0, 0, 0}},
      {"2/m bad axis", mono("x"), {1, 1, 1}, {0, 0, 0}},
      {"2/m blank axis is b", mono("   "), {-2, -1, 0}, {2, 1, 0}},
      {"-1 l first", Asu_Hkl_Triclinic, {3, 2, -1}, {-3, -2, 1}},
      {"-1 then h", Asu_Hkl_Triclinic, {-3, 2, 0}, {3, -2, 0}},
      {"mmm", Asu_Hkl_Orthorhombic, {-1, -2, -3}, {1, 2, 3}},
      {"mmm rejects", Asu_Hkl_Orthorhombic, {1, -2, 3}, {0, 0, 0}},
      {"4/mmm 213", tetra("4/mmm"), {2, 1, 3}, {2, 1, 3}},
      {"4/mmm 123", tetra("4/mmm"), {1, 2, 3}, {0, 0, 0}},
      {"4/mmm -2-1-3", tetra(" 4/MMM"), {-2, -1, -3}, {2, 1, 3}},
      {"4/m 0k0", tetra("4/m"), {0, -2, 0}, {0, 2, 0}},
      {"4/m h0l rejected", tetra("4/m"), {2, 0, 1}, {0, 0, 0}},
      {"unknown tetragonal text", tetra("4/mm"), {2, 1, 3}, {0, 0, 0}},
      {"m-3 331", cubic("m-3"), {3, 3, 1}, {3, 3, 1}},
      {"m-3 211", cubic("m-3"), {2, 1, 1}, {2, 1, 1}},
      {"m-3 121", cubic("m-3"), {1, 2, 1}, {0, 0, 0}},
      {"m-3m", cubic("M-3M"), {-3, -2, -1}, {3, 2, 1}},
      {"-3m 320", trig("-3m"), {3, 2, 0}, {3, 2, 0}},
      {"-3m 230", trig("-3m"), {2, 3, 0}, {0, 0, 0}},
      {"-3m 231", trig("-3m"), {2, 3, 1}, {2, 3, 1}},
      {"-3m 321", trig("-3m"), {3, 2, 1}, {3, 2, 1}},
      {"-3m negative index", trig("-3m"), {3, -1, 1}, {0, 0, 0}},
      {"-3 hk0", trig("-3"), {1, 0, 0}, {1, 0, 0}},
      {"-3 h+k", trig("-3"), {2, -1, 1}, {2, -1, 1}},
      {"-3 -1 2 1", trig("-3"), {-1, 2, 1}, {0, 0, 0}},
      {"-31m", trig("-31m"), {2, 1, -3}, {2, 1, -3}},
      {"-3m1 is no class text", trig("-3m1"), {3, 2, 0}, {0, 0, 0}},
      // Rhombohedral axes.
      {"-3 R 10-1", trig("-3 R"), {1, 0, -1}, {1, 0, -1}},
      {"-3 R 1-10", trig("-3 r"), {1, -1, 0}, {0, 0, 0}},
      {"-3 R Friedel mate", trig("-3 R"), {-1, 0, 1}, {1, 0, -1}},
      {"-3m R 21-1", trig("-3m R"), {2, 1, -1}, {2, 1, -1}},
      {"-3m R 2-11", trig("-3m R"), {2, -1, 1}, {0, 0, 0}},
      {"-3m R 10-1", trig("-3m R"), {1, 0, -1}, {1, 0, -1}},
      {"6/m", hexa("6/m"), {0, 1, 2}, {0, 1, 2}},
      {"6/m rejects", hexa("6/m"), {1, 0, 2}, {0, 0, 0}},
      {"6/mmm", hexa("6/mmm"), {-2, -1, -1}, {2, 1, 1}},
  };
}

TEST(ReflectionsAsu, PerClassTests) {
  for (const auto& c : asu_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.test(c.h), c.expected);
    // Zero is the answer for 0 0 0 under every class, so a caller cannot tell this input from a
    // rejected index by the result alone.
    EXPECT_EQ(c.test({0, 0, 0}), (Vec3<int>{0, 0, 0}));
  }
}

// A record without operators: only the number, the class and the setting speak.
SpaceGroup_Type bare(int number, std::string_view laue, std::string_view choice = "") {
  SpaceGroup_Type g;
  g.Group_Number = number;
  g.Laue_Class = laue;
  g.Setting_Choice = choice;
  return g;
}

TEST(ReflectionsAsu, ChoiceByNumberAndByLaueClass) {
  // (-1,1,1) and (1,-1,0) tell the three unique axes apart.
  const auto axis_of = [](const SpaceGroup_Type& g) {
    // A probe counts as accepted when it or its mate is in the unit. Axis b accepts the first
    // alone, axis a the second alone, axis c both. If neither is accepted the result is '?', which
    // matches no expected value and so shows up as a failure.
    const bool first = Hkl_Asym_Unit_Test({-1, 1, 1}, g) != Vec3<int>{};
    const bool second = Hkl_Asym_Unit_Test({1, -1, 0}, g) != Vec3<int>{};
    return first ? (second ? 'c' : 'b') : (second ? '?' : 'a');
  };
  // A leading sign or blank is skipped and case is ignored, so "-c2" means c and " a" means a.
  // Text that names no axis, such as "x" or an empty string, falls back to b.
  for (const auto& [choice, axis] : std::vector<std::pair<std::string, char>>{{"b1", 'b'},
                                                                              {"-b1", 'b'},
                                                                              {" b", 'b'},
                                                                              {"B", 'b'},
                                                                              {"x", 'b'},
                                                                              {"", 'b'},
                                                                              {"c1", 'c'},
                                                                              {"-c2", 'c'},
                                                                              {"a3", 'a'},
                                                                              {" a", 'a'}}) {
    SCOPED_TRACE("setting '" + choice + "'");
    EXPECT_EQ(axis_of(bare(5, "2/m", choice)), axis);
  }
  // The operators of C 1 1 2 show the unique axis c whatever the setting text says.
  SpaceGroup_Type c112 = refltest::group_from_texts("C 2", {"x,y,z", "-x,-y,z"}, 1, {{12, 12, 0}});
  // Number and setting are overwritten after the group is built, so that the setting claims b
  // while the operator -x,-y,z still turns about c.
  c112.Group_Number = 5;
  c112.Setting_Choice = "b1";
  EXPECT_EQ(axis_of(c112), 'c');

  // Outside 1..230 the class text decides.
  EXPECT_EQ(Hkl_Asym_Unit_Test({1, -1, 1}, bare(0, "mmm")), (Vec3<int>{0, 0, 0}));
  EXPECT_EQ(Hkl_Asym_Unit_Test({-1, -1, -1}, bare(0, "mmm")), (Vec3<int>{1, 1, 1}));
  // 999 and -4 leave the valid range at either end, so the class text with its R suffix is used.
  // Neither 1 -2 0 nor -1 2 0 is in that unit; -2 0 1 is outside too, but its mate 2 0 -1 is
  // inside and is returned.
  EXPECT_EQ(Hkl_Asym_Unit_Test({1, -2, 0}, bare(999, "-3m R")), (Vec3<int>{0, 0, 0}));
  EXPECT_EQ(Hkl_Asym_Unit_Test({-2, 0, 1}, bare(-4, "-3m R")), (Vec3<int>{2, 0, -1}));
  // An unknown class text rejects whatever index it is given. The text -3m1 is different:
  // Asu_Hkl_Trigonal refuses it, as the table above shows, but here it must act like -3m.
  for (const Vec3<int>& h : {Vec3<int>{1, 0, 0}, Vec3<int>{-1, 2, 3}, Vec3<int>{0, 0, -1}}) {
    EXPECT_EQ(Hkl_Asym_Unit_Test(h, bare(0, "xyz")), (Vec3<int>{0, 0, 0}));
    // The builder's own text of the class -3m on hexagonal axes.
    EXPECT_EQ(Hkl_Asym_Unit_Test(h, bare(0, "-3m1")), Hkl_Asym_Unit_Test(h, bare(0, "-3m")));
  }
  // Number 148 without operators: the setting R means rhombohedral axes.
  EXPECT_EQ(Hkl_Asym_Unit_Test({1, 0, -1}, bare(148, "-3 R", "R")), (Vec3<int>{1, 0, -1}));
  // On hexagonal axes neither 1 0 -1 nor -1 0 1 lies in the unit, so the same index that R accepts
  // is rejected here and the two settings are told apart.
  EXPECT_EQ(Hkl_Asym_Unit_Test({1, 0, -1}, bare(148, "-3", "H")), (Vec3<int>{0, 0, 0}));
}

// The zero index has no direction and no spacing, so each routine needs a defined answer for it:
// not extinct, s exactly 0, and zero vectors.
TEST(ReflectionsCore, ZeroIndices) {
  const auto& f = refltest::reference_group("-F 4vw 2vw 3");
  EXPECT_FALSE(Is_Extinct_Hkl_I({0, 0, 0}, f.spg));
  EXPECT_EQ(SinTheta_Over_Lambda_I({0, 0, 0}, f.cell), 0.0f);
  for (const auto& g : refltest::reference_groups()) EXPECT_EQ(Hkl_Asym_Unit_Test({0, 0, 0}, g.spg), (Vec3<int>{}));
  // The direction is normally scaled to unit length. Dividing by the zero length would give NaN,
  // which compares unequal to 0 and would fail here.
  EXPECT_EQ(Hkl_To_Cartesian_I({0, 0, 0}, f.cell), (Vec3<float>{}));
}

// The two counts are equal when the group itself already turns h into -h; otherwise the mates are
// all new and the second count is twice the first.
struct Mult_Case {
  std::string hall;
  Vec3<int> h;
  int without_friedel;
  int with_friedel;
};

// Distinct images: (1,0,1) in P2 has two without Friedel's law (the true
// value, not 1); P n n n origin 1 has its inversion off the origin (8, not 4).
TEST(ReflectionsCore, MultiplicityCountsDistinctImages) {
  // In P 3* the images of 1 0 -1 are its three cyclic shifts 1 0 -1, -1 1 0 and 0 -1 1. None is
  // the mate -1 0 1, so Friedel's law raises 3 to 6. In -F 4 2 3 the index 2 0 0 lies on symmetry
  // axes, and 48 operations leave just the 6 images with ±2 in one position.
  const std::vector<Mult_Case> cases = {
      {"P 1", {1, 2, 3}, 1, 2},          {"P 2y", {1, 0, 1}, 2, 2},           {"P 2y", {1, 1, 1}, 2, 4},
      {"P 2y", {0, 1, 0}, 1, 2},         {"P 2 2 -1n", {1, 2, 3}, 8, 8},      {"P 2 2 -1n", {1, 2, 0}, 4, 4},
      {"I 4bw -1bw", {1, 2, 3}, 8, 8},   {"-P 2ybc", {1, 2, 3}, 4, 4},        {"-F 4 2 3", {1, 2, 3}, 48, 48},
      {"-F 4 2 3", {2, 0, 0}, 6, 6},     {"P 3*", {1, 0, -1}, 3, 6},          {"P 6c", {1, 2, 3}, 6, 12},
      {"P 4acd 2ab 3", {1, 1, 1}, 8, 8}, {"P 4acd 2ab 3", {1, 2, 3}, 24, 48}, {"P 3 2\"", {1, 0, 0}, 6, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hall);
    const auto& g = refltest::reference_group(c.hall);
    EXPECT_EQ(Reflection_Multiplicity(c.h, g.spg, false), c.without_friedel);
    EXPECT_EQ(Reflection_Multiplicity(c.h, g.spg, true), c.with_friedel);
    int n = 0;
    Hkl_Equiv_List_I_Type list;
    // The list must hold as many entries as the multiplicity says, since both count distinct
    // images of h, mates included. A change to how duplicates are dropped in one has to be made in
    // the other.
    Hkl_Equiv_List_I(c.h, g.spg, true, n, list);
    EXPECT_EQ(n, c.with_friedel);
  }
  // No operators at all: 1, or 2 with the mate.
  EXPECT_EQ(Reflection_Multiplicity({1, 2, 3}, SpaceGroup_Type{}, false), 1);
  EXPECT_EQ(Reflection_Multiplicity({1, 2, 3}, SpaceGroup_Type{}, true), 2);
}

TEST(ReflectionsCore, EquivalentListsAndEquivalence) {
  const auto& p2 = refltest::reference_group("P 2y");
  Hkl_Equiv_List_I_Type list;
  // Stale values fill the array so that the check on list[4] can show that unused entries are
  // really overwritten.
  list.fill({9, 9, 9});
  int n = 0;
  // The images come first in operator order, then their mates in the same order: h, its image
  // under the twofold axis along b, -h, and the mate of that image.
  Hkl_Equiv_List_I({1, 1, 1}, p2.spg, true, n, list);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(list[0], (Vec3<int>{1, 1, 1}));
  EXPECT_EQ(list[1], (Vec3<int>{-1, 1, -1}));
  EXPECT_EQ(list[2], (Vec3<int>{-1, -1, -1}));
  EXPECT_EQ(list[3], (Vec3<int>{1, -1, 1}));
  EXPECT_EQ(list[4], (Vec3<int>{0, 0, 0}));  // the rest is cleared
  // The twofold axis turns 1 0 1 into -1 0 -1, which is already its mate. Friedel's law therefore
  // adds nothing, and the count stays 2 in both calls.
  Hkl_Equiv_List_I({1, 0, 1}, p2.spg, false, n, list);
  EXPECT_EQ(n, 2);
  Hkl_Equiv_List_I({1, 0, 1}, p2.spg, true, n, list);
  EXPECT_EQ(n, 2);
  Hkl_Equiv_List_R_Type rlist;
  Hkl_Equiv_List_R({1.0f, 1.0f, 1.0f}, p2.spg, false, n, rlist);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(rlist[1], (Vec3<float>{-1.0f, 1.0f, -1.0f}));

  EXPECT_TRUE(Equivalent_Hkl_I({1, 1, 1}, {-1, 1, -1}, p2.spg));
  // Leaving out the last argument means no Friedel's law, the same as passing false. P 2 has no
  // inversion, so the mate becomes equivalent only when true is passed.
  EXPECT_FALSE(Equivalent_Hkl_I({1, 1, 1}, {-1, -1, -1}, p2.spg));
  EXPECT_FALSE(Equivalent_Hkl_I({1, 1, 1}, {-1, -1, -1}, p2.spg, false));
  EXPECT_TRUE(Equivalent_Hkl_I({1, 1, 1}, {-1, -1, -1}, p2.spg, true));
  // Real indices are compared with a tolerance: a component off by 0.0001 still matches, one off
  // by 0.001 does not.
  EXPECT_TRUE(Equivalent_Hkl_R({1.0f, 1.0f, 1.0f}, {-1.0001f, 1.0f, -0.9999f}, p2.spg));
  EXPECT_FALSE(Equivalent_Hkl_R({1.0f, 1.0f, 1.0f}, {-1.001f, 1.0f, -1.0f}, p2.spg));
  // The inversion at the origin is not in the reduced set but counts.
  const auto& p21c = refltest::reference_group("-P 2ybc");
  EXPECT_TRUE(Equivalent_Hkl_I({1, 2, 3}, {-1, -2, -3}, p21c.spg));
  EXPECT_FALSE(Equivalent_Hkl_I({1, 2, 3}, {1, 2, -3}, SpaceGroup_Type{}));

  EXPECT_TRUE(Same_Hkl_I({1, -2, 3}, {1, -2, 3}));
  EXPECT_FALSE(Same_Hkl_I({1, -2, 3}, {1, 2, 3}));
  // The tolerance applies here to vectors without any symmetry. Two components that are each off
  // by 0.0002 pass, while a single one off by 0.0003 fails.
  EXPECT_TRUE(Same_Vector3_R({0.5f, 0.0f, 1.0f}, {0.5002f, -0.0002f, 1.0f}));
  EXPECT_FALSE(Same_Vector3_R({0.5f, 0.0f, 1.0f}, {0.5003f, 0.0f, 1.0f}));
}

TEST(ReflectionsCore, PhasesOfEquivalents) {
  tavelox::symmetry::Symmetry_Op_Type op;
  // The operator is a twofold screw axis along b. The rotation moves the index and the translation
  // shifts the phase by -360 h.t degrees.
  op.Rot = Mat3<int>{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  op.Trans = {0.0f, 0.5f, 0.0f};
  Vec3<int> k{};
  float p = 0.0f;
  Equiv_Hkl_Phase({0, 1, 0}, 10.0f, op, k, p);  // h.t = 1/2: 10 - 180 + 3600 = 3430 -> 190
  EXPECT_EQ(k, (Vec3<int>{0, 1, 0}));
  EXPECT_FLOAT_EQ(p, 190.0f);
  // Here h.t = 1, so the phase is -3700 - 360 + 3600 = -460, and the remainder by 360 is -100. The
  // added 3600 does not make every result positive; callers can receive negative phases.
  Equiv_Hkl_Phase({1, 2, 3}, -3700.0f, op, k, p);  // the remainder keeps the sign of the dividend
  EXPECT_EQ(k, (Vec3<int>{-1, 2, -3}));
  EXPECT_FLOAT_EQ(p, -100.0f);
  Vec3<float> kr{};
  // The shift is -270 degrees: 0 - 270 + 3600 = 3330, which leaves 90 after nine full turns. The
  // fractional index must not be rounded before h.t is formed.
  Equiv_Hkl_Phase_R({0.0f, 1.5f, 0.0f}, 0.0f, op, kr, p);  // h.t = 3/4
  EXPECT_EQ(kr, (Vec3<float>{0.0f, 1.5f, 0.0f}));
  EXPECT_FLOAT_EQ(p, 90.0f);
}

TEST(ReflectionsCore, EstimateOfTheNumberOfReflections) {
  // x = 8 * 0.5^3 * 1.05 = 1.05; n = 1.05 * 4 pi * 100 / 3 = 439.8
  EXPECT_EQ(Estimate_Num_Reflections(0.5f, 100.0f), 439);
  // The sphere count is cut to the whole number 439 before it is doubled, hence 878 and not 879. A
  // divisor of 0 is treated as 1, a divisor of 4 gives 878 / 4 = 219, and leaving it out has the
  // effect of 2.
  EXPECT_EQ(Estimate_Num_Reflections(0.5f, 100.0f, std::nullopt, 0), 878);
  EXPECT_EQ(Estimate_Num_Reflections(0.5f, 100.0f, std::nullopt, 1), 878);
  EXPECT_EQ(Estimate_Num_Reflections(0.5f, 100.0f, std::nullopt, 4), 219);
  // The margin applies to the outer sphere only: 1.05 - 0.125 = 0.925 -> 387.5
  EXPECT_EQ(Estimate_Num_Reflections(0.5f, 100.0f, 0.25f), 387);
  // The lower limit lies above the upper one, so the difference 0.0084 - 1 is negative. The result
  // is clamped to 0; the limits are not exchanged.
  EXPECT_EQ(Estimate_Num_Reflections(0.1f, 100.0f, 0.5f), 0);
  // The estimate is far beyond int here. It must be clamped while still floating point, because
  // converting an out-of-range value to int is undefined.
  EXPECT_EQ(Estimate_Num_Reflections(1.0e6f, 1.0e6f, std::nullopt, 1), INT_MAX);
}

TEST(ReflectionsCore, LatticeVectorTest) {
  Lattice_Vectors_Type lv;
  lv.Num_Vectors = 1;
  lv.Vectors = tavelox::Matrix<float>(3, 1);
  lv.Vectors(0, 0) = 0.5f;
  lv.Vectors(1, 0) = 0.5f;
  // A vector is stored, but Active is still unset, so the test must answer false for an odd and an
  // even h + k alike.
  for (const Vec3<int>& h : {Vec3<int>{1, 0, 0}, Vec3<int>{1, 1, 0}}) EXPECT_FALSE(Hkl_Lattice_Vector_Test(h, lv));
  lv.Active = true;
  EXPECT_TRUE(Hkl_Lattice_Vector_Test({1, 0, 0}, lv));   // nint(2 * 1/2) = 1 is odd
  EXPECT_FALSE(Hkl_Lattice_Vector_Test({1, 1, 0}, lv));  // nint(2 * 1) = 2
  // A fourth row changes the meaning of the answer. With it at -1, true means that h.v is a whole
  // number: 1 0 0 gives 1/2 and fails, 1 1 0 gives 1 and passes, the reverse of the three-row
  // results above.
  lv.Vectors = tavelox::Matrix<float>(4, 1);
  lv.Vectors(0, 0) = 0.5f;
  lv.Vectors(1, 0) = 0.5f;
  lv.Vectors(3, 0) = -1.0f;  // a fourth component <= 0: integral test
  EXPECT_FALSE(Hkl_Lattice_Vector_Test({1, 0, 0}, lv));
  EXPECT_TRUE(Hkl_Lattice_Vector_Test({1, 1, 0}, lv));
  // With a positive fourth component 1 0 0 is true again, as it was with three rows.
  lv.Vectors(3, 0) = 1.0f;
  EXPECT_TRUE(Hkl_Lattice_Vector_Test({1, 0, 0}, lv));
  // The matrix still has its column, but Num_Vectors decides how many are read, so nothing is
  // tested and the answer is false.
  lv.Num_Vectors = 0;
  EXPECT_FALSE(Hkl_Lattice_Vector_Test({1, 0, 0}, lv));
}

TEST(ReflectionsCore, MetricsAndIndexArithmetic) {
  const auto cubic = refltest::make_cell(4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f);
  EXPECT_NEAR(SinTheta_Over_Lambda_I({1, 2, 2}, cubic), 0.375f, 1e-6f);  // 3 / (2 * 4)
  EXPECT_NEAR(SinTheta_Over_Lambda_R({0.5f, 0.0f, 0.0f}, cubic), 0.0625f, 1e-7f);
  // Hexagonal: 1/d^2 = 4/3 (h^2 + hk + k^2)/a^2 + l^2/c^2.
  const auto hex = refltest::make_cell(5.0f, 5.0f, 7.0f, 90.0f, 90.0f, 120.0f);
  const float s = SinTheta_Over_Lambda_I({1, 1, 2}, hex);
  // s is 1/(2d), so 4 s^2 is 1/d^2. For 1 1 2 the sum h^2 + hk + k^2 is 3 and l^2 is 4.
  EXPECT_NEAR(4.0f * s * s, 4.0f / 3.0f * 3.0f / 25.0f + 4.0f / 49.0f, 1e-6f);
  // The direction of (1,1,0) in an orthorhombic cell is along (1/a, 1/b, 0).
  const auto ortho = refltest::make_cell(5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f);
  const Vec3<float> u = Hkl_To_Cartesian_I({1, 1, 0}, ortho);
  const float n = std::sqrt(1.0f / 25.0f + 1.0f / 36.0f);
  EXPECT_NEAR(u[0], 0.2f / n, 1e-5f);
  EXPECT_NEAR(u[1], (1.0f / 6.0f) / n, 1e-5f);
  EXPECT_NEAR(u[2], 0.0f, 1e-6f);
  // Whatever the size of the index, the result has length 1; the factor -3 must not survive.
  const Vec3<float> w = Hkl_To_Cartesian({0.0f, 0.0f, -3.0f}, hex);
  EXPECT_NEAR(std::hypot(w[0], w[1], w[2]), 1.0f, 1e-6f);

  // The index is a row vector multiplied from the left: 1 2 3 gives 1 + 2 = 3, then -2, then 3.
  // The matrix is not symmetric, so taking the index as a column would give 1 -1 3 and fail.
  const Mat3<int> m{{{1, 0, 0}, {1, -1, 0}, {0, 0, 1}}};
  EXPECT_EQ(Hkl_Times_Matrix_I({1, 2, 3}, m), (Vec3<int>{3, -2, 3}));
  EXPECT_EQ(Hkl_Times_Matrix_R({0.5f, 1.0f, 0.0f}, m), (Vec3<float>{1.5f, -1.0f, 0.0f}));
  // Sums beyond the range of int saturate instead of overflowing.
  EXPECT_EQ(Hkl_Times_Matrix_I({INT_MAX, INT_MAX, 0}, m)[0], INT_MAX);
  // The mate of INT_MIN would be one larger than INT_MAX, so the negation has to saturate as well.
  EXPECT_EQ(Hkl_Asym_Unit_Test({INT_MIN, 0, 0}, refltest::reference_group("P 1").spg), (Vec3<int>{INT_MAX, 0, 0}));
}

TEST(ReflectionsCore, ErrorStateClears) {
  // The flag and its text are separate globals that outlive a call. Both are set by hand so that
  // this test needs no failing routine, and both must be reset.
  Reflections_Error = true;
  Reflections_Error_Text = "x";
  Clear_Error_Reflections();
  EXPECT_FALSE(Reflections_Error);
  EXPECT_TRUE(Reflections_Error_Text.blank());
}

}  // namespace
