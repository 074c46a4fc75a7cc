// Codewords and parameter numbering: the listed cases as a table of small
// jobs, the failure lines, the mended faults (an automatic number past
// MaxPARAM, the helix rule's guards) and the round trip of decoding and
// building again.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "refine/codes/tests/test_codes_support.h"
#include "refine/testing/testing_job.h"

namespace refine::codes::test {
namespace {

using job::Job;

// One phase, one pattern, the parameter arrays allocated for max_param.
void small_job(int max_param = 500, int atoms = 1) { testkit::Test_Job().max_param(max_param).atoms(atoms).build(); }

// VALX is indexed by the parameter number itself, so valx(1) is the first refined parameter. n
// must not be negative, because the cast would turn it into a huge index.
float valx(int n) { return Job().Arrays.VALX(static_cast<std::size_t>(n)); }
// Returns a reference to a slot of phase 1 in pattern 1, so the tests both set codewords and read
// back the decoded fields through it.
job::Parameter_Slot& slot(int s) { return Job().Phase_Parameters.slot(1, 1, s); }

TEST(Decoding, FixedMultiplierWithoutAutGoesBackAsZero) {
  small_job();
  // A codeword is 10 times the parameter number plus the multiplier, with one sign for the whole:
  // 21.0 is number 2 with multiplier 1, and 0.5 is number 0 with multiplier 0.5.
  slot(2) = {0.3f, 0.5f, 0};
  Codewords_To_Parameters();
  // Without automatic numbering an item without a number is not refined:
  // multiplier and codeword 0, as the file is written.
  EXPECT_EQ(slot(2).Number, 0);
  EXPECT_FLOAT_EQ(slot(2).Multiplier, 0.0f);
  EXPECT_FLOAT_EQ(slot(2).Code, 0.0f);
}

TEST(Decoding, HolesTakeAutomaticItemsThenTheTop) {
  small_job();
  Job().Control.Aut = true;
  // Numbers 1..9 carried except 4 and 7; then codewords 1.0, 1.5, 2.0 in order.
  int s = 20;
  // Slots 20 to 26 carry the codewords 10n + 1, that is 11, 21, 31, 51, 61, 81 and 91, which
  // leaves 4 and 7 free below the highest number, 9.
  for (int n : {1, 2, 3, 5, 6, 8, 9}) slot(s++) = {0.1f * static_cast<float>(n), static_cast<float>(10 * n + 1), 0};
  // Slot order decides who gets a hole: slot 30 takes 4, slot 31 takes 7, and slot 32 finds none
  // left and goes on top as 10.
  slot(30) = {3.0f, 1.0f, 0};
  slot(31) = {4.0f, 1.5f, 0};
  slot(32) = {-5.0f, 2.0f, 0};
  Codewords_To_Parameters();
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 10);
  EXPECT_FLOAT_EQ(valx(4), 3.0f);
  EXPECT_FLOAT_EQ(valx(7), 4.0f);
  EXPECT_FLOAT_EQ(valx(10), -5.0f);
  EXPECT_FLOAT_EQ(slot(30).Code, 41.0f);
  // 70.5 is number 7 with multiplier 0.5, and 101.0 is number 10 with multiplier 1, so the
  // automatic codewords 1.5 and 2.0 come back with a multiplier that is 1 lower.
  EXPECT_FLOAT_EQ(slot(31).Code, 70.5f);
  EXPECT_FLOAT_EQ(slot(32).Code, 101.0f);
}

TEST(Decoding, NegativeAutomaticMultiplierSetsValx) {
  small_job();
  Job().Control.Aut = true;
  slot(3) = {0.25f, -0.5f, 0};
  Codewords_To_Parameters();
  EXPECT_EQ(slot(3).Number, 1);
  EXPECT_FLOAT_EQ(slot(3).Multiplier, -0.5f);
  EXPECT_FLOAT_EQ(slot(3).Code, -10.5f);  // the codeword with its automatic number
  // The parameter vector takes the slot's value as it is: the multiplier -0.5 neither scales it
  // nor turns its sign.
  EXPECT_FLOAT_EQ(valx(1), 0.25f);
}

TEST(Decoding, FirstPositiveItemGivesTheValue) {
  small_job();
  slot(3) = {0.7f, 21.0f, 0};
  // Both slots carry number 2, with multipliers 1 and 0.5. The parameter takes 0.7 from slot 3,
  // the first of them, and not 0.9.
  slot(4) = {0.9f, 20.5f, 0};
  Codewords_To_Parameters();
  EXPECT_FLOAT_EQ(valx(2), 0.7f);
  // A second decoding leaves the element that is already filled: VALX stays at 0.7 though the
  // slot's value is now 0.1.
  slot(3).Value = 0.1f;
  Codewords_To_Parameters();
  EXPECT_FLOAT_EQ(valx(2), 0.7f);
}

TEST(Decoding, ExcludedPatternIsRenumberedWithoutGaps) {
  small_job();
  Job().Sizes.NPATT = 2;
  job::Phase_Pattern(1, 2).Contribution = 1;
  Job().Control.Refined_Parameter_Count = 4;
  Job().Phase_Parameters.slot(1, 1, 1) = {1.0f, 11.0f, 0};
  Job().Phase_Parameters.slot(1, 2, 1) = {2.0f, 21.0f, 0};
  Job().Phase_Parameters.slot(1, 2, 2) = {2.5f, 31.0f, 0};
  job::Global_Slot(1, 1) = {0.05f, 41.0f, 0};
  // Pattern_Flag counts from 0, so this switches pattern 2 off. Numbers 2 and 3, carried only
  // there, drop out and the rest close up: 1 stays 1, and the global slot's 4 becomes 2 and brings
  // its value 0.05 to VALX(2).
  Job().Sizes.Pattern_Flag[1] = 0;
  Codewords_To_Parameters();
  // Aut was not set by the test; closing the gaps leaves automatic numbering switched on.
  EXPECT_TRUE(Job().Control.Aut);
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 2);
  EXPECT_EQ(Job().Phase_Parameters.slot(1, 2, 1).Number, 0);
  EXPECT_EQ(Job().Phase_Parameters.slot(1, 1, 1).Number, 1);
  EXPECT_EQ(job::Global_Slot(1, 1).Number, 2);
  EXPECT_FLOAT_EQ(valx(2), 0.05f);
}

// A Laue pattern's absorption block is numbered after the pattern's global
// slots, and its values reach the parameter vector.
TEST(Decoding, LaueAbsorptionBlockIsNumbered) {
  small_job();
  Job().Control.Refined_Parameter_Count = 2;
  job::Global_Slot(1, 41) = {3.0f, 11.0f, 0};
  // Number 2 is carried only by the absorption block, so a filled valx(2) shows that the block
  // took part in the decoding.
  Laue_Absorption_Slot(1, kLaueVerticalFirst) = {0.25f, 21.0f, 0};
  Codewords_To_Parameters();
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 2);
  EXPECT_EQ(job::Global_Slot(1, 41).Number, 1);
  EXPECT_EQ(Laue_Absorption_Slot(1, kLaueVerticalFirst).Number, 2);
  EXPECT_FLOAT_EQ(valx(2), 0.25f);
  EXPECT_FLOAT_EQ(Laue_Absorption_Slot(1, kLaueVerticalFirst).Code, 21.0f);
}

TEST(Decoding, KeepZeroRuleRestoresAut) {
  small_job();
  Job().Sizes.NPATT = 2;
  Job().Sizes.Pattern_Flag[1] = 0;
  // The one codeword lies in the switched-off pattern, so no parameter is left: the count is 0 and
  // Aut ends false. In the excluded-pattern test above, where two parameters remain, it ends true.
  Job().Phase_Parameters.slot(1, 2, 1) = {2.0f, 21.0f, 0};
  Codewords_To_Parameters();
  EXPECT_FALSE(Job().Control.Aut);
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 0);
}

TEST(Decoding, ExcludedPhaseKeepsItsDomains) {
  small_job();
  // The phase contributes to its only pattern no longer, which excludes it; its atom and vector
  // codewords then lose their numbers.
  job::Phase_Pattern(1, 1).Contribution = 0;
  job::Atom(1).C = {};
  job::Atom(1).C[0] = 11.0f;
  job::Phase(1).Nvk = 1;
  Vector(1, 1).K[0] = {0.5f, 21.0f, 0};
  auto& dom = Phase_Areas(1).Domains;
  dom.N_Domains = 3;
  // The populations get 31, 41 and 51. Numbers 3 and 4 are kept as they are and not moved down to
  // 1 and 2, although the atom and vector numbers are gone.
  for (int d = 0; d < 3; ++d) dom.Pop[static_cast<std::size_t>(d)][0] = {0.3f, static_cast<float>(31 + 10 * d), 0};
  Codewords_To_Parameters();
  EXPECT_TRUE(job::Phase(1).Phase_Excluded);
  EXPECT_EQ(job::Atom(1).N[0], 0);
  EXPECT_EQ(Vector(1, 1).K[0].Number, 0);
  // Non-chiral domains: the last population follows the others.
  EXPECT_FLOAT_EQ(dom.Pop[0][0].Number, 3.0f);
  EXPECT_FLOAT_EQ(dom.Pop[1][0].Number, 4.0f);
  EXPECT_FLOAT_EQ(dom.Pop[2][0].Number, 0.0f);
  EXPECT_FLOAT_EQ(dom.Pop[2][0].Code, 0.0f);
}

struct Limit_Case {
  const char* name;
  float code;
  bool fails;
};
void PrintTo(const Limit_Case& c, std::ostream* os) { *os << c.name << " (code " << c.code << ")"; }

class Limit : public ::testing::TestWithParam<Limit_Case> {};

TEST_P(Limit, NumbersUpToMaxParamOnly) {
  small_job(500);
  // With 500 parameters allowed, 5001 is number 500 with multiplier 1, just within the limit, and
  // 5010 is number 501, the first one past it.
  slot(1) = {1.0f, GetParam().code, 0};
  Codewords_To_Parameters();
  if (!GetParam().fails) {
    EXPECT_EQ(tavelox::strings::FindFMT_Error_Code, 0);
    EXPECT_EQ(slot(1).Number, 500);
    return;
  }
  EXPECT_EQ(tavelox::strings::FindFMT_Error_Code, 100);
  // The count is asserted before the lines are read. The expected texts keep their leading blanks,
  // which trimmed() leaves in place.
  ASSERT_EQ(tavelox::strings::FindFMT_Messages.count, 2);
  EXPECT_EQ(tavelox::strings::FindFMT_Messages.line[0].trimmed(), "                        Error in a code:      5010.00");
  EXPECT_EQ(tavelox::strings::FindFMT_Messages.line[1].trimmed(), "    The maximum number of parameters is:  500");
  EXPECT_FLOAT_EQ(slot(1).Code, 5010.0f);  // the codeword is not lost
}

const Limit_Case kLimits[] = {{"TenMaxParamPlusOne", 5001.0f, false}, {"TenTimesMaxParamPlusOne", 5010.0f, true}};
INSTANTIATE_TEST_SUITE_P(Codes, Limit, ::testing::ValuesIn(kLimits),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Decoding, AutomaticNumberPastMaxParamFails) {
  small_job(3);
  Job().Control.Aut = true;
  // Four automatic items meet room for three. The fourth would get number 4, and the message shows
  // the codeword built for it, 10 * 4 + 1 = 41.00, not the 1.0 that was given.
  for (int s = 1; s <= 4; ++s) slot(s) = {1.0f, 1.0f, 0};
  Codewords_To_Parameters();
  EXPECT_EQ(tavelox::strings::FindFMT_Error_Code, 100);
  EXPECT_EQ(tavelox::strings::FindFMT_Messages.line[0].trimmed(), "                        Error in a code:        41.00");
  EXPECT_EQ(tavelox::strings::FindFMT_Messages.line[1].trimmed(), "    The maximum number of parameters is:    3");
}

TEST(Decoding, AtomFailureAbandonsOnlyThePhasesAtoms) {
  small_job(50, 2);
  job::Atom(1).C[0] = 11.0f;
  job::Atom(1).N_t = 2;
  // 9999 is number 999, far past the limit of 50, so decoding fails at the second atom.
  job::Atom(2).C[0] = 9999.0f;
  job::Atom(2).N_t = 4;
  // This slot ends with a valid number 2 even though an atom failed, so a number alone does not
  // mean success; the error code has to be checked.
  slot(1) = {1.0f, 21.0f, 0};
  Codewords_To_Parameters();
  EXPECT_EQ(tavelox::strings::FindFMT_Error_Code, 100);
  // The level reached so far: atom 2's kind is counted before its slots.
  EXPECT_EQ(job::Phase(1).Atom_Data_Level, 3);
  EXPECT_EQ(slot(1).Number, 2);  // the phase slots were still decoded
}

TEST(Decoding, ProfileMatchingAtomsAreNotDecoded) {
  small_job(50);
  job::Phase(1).Jbt = 2;
  job::Phase(1).Atom_Data_Level = 3;
  // The same codeword fails in the test above, so an error code of 0 shows that the atoms were
  // passed over. Atom_Data_Level likewise keeps the 3 it was given instead of being worked out
  // again.
  job::Atom(1).C[0] = 9999.0f;
  Codewords_To_Parameters();
  EXPECT_EQ(tavelox::strings::FindFMT_Error_Code, 0);
  EXPECT_EQ(job::Phase(1).Atom_Data_Level, 3);
}

// The moment holds the real part in slots 6 to 8 and the imaginary part in slots 9 to 11. With jbt
// 1 these are x, y and z components; with -1 they are size, phi and theta, the angles in degrees.
struct Helix_Case {
  const char* name;
  int jbt;
  std::array<float, 6> moment;  // slots 6..11
  std::array<float, 6> expected;
  bool warned;
};
void PrintTo(const Helix_Case& c, std::ostream* os) { *os << c.name; }

class Helix : public ::testing::TestWithParam<Helix_Case> {};

TEST_P(Helix, ImaginaryPartFollowsTheRealOne) {
  const Helix_Case& c = GetParam();
  small_job();
  job::Phase(1).Jbt = c.jbt;
  job::Phase(1).Hel = 1;
  // The axes are orthogonal and equal, so the condition that the two parts are perpendicular is a
  // plain dot product.
  tavelox::cell::Set_Unit_Cell({5, 5, 5}, {90, 90, 90}, Phase_Areas(1).Cell, "A");
  job::Atom_Record& a = job::Atom(1);
  // The warning names the atom by its label, which the text search below relies on.
  a.Label = "Fe1";
  // Slot n lies at index n - 1, so slots 6 to 11 start at index 5.
  std::copy(c.moment.begin(), c.moment.end(), a.P.begin() + 5);
  a.C[6] = 11.0f;  // slot 7
  a.C[7] = 21.0f;  // slot 8
  a.C[9] = 31.0f;
  a.C[10] = 41.0f;
  Codewords_To_Parameters();
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(a.P[5 + k], c.expected[k], 1e-4) << "slot " << 6 + k;
  // The dependent item is Iz (slot 11) for components and the imaginary phi (slot 10) for angles.
  // It loses its codeword and number in every case of the table, also where the rule could not be
  // applied and the value stays.
  const std::size_t fixed = c.jbt == 1 ? 10 : 9;
  EXPECT_EQ(a.N[fixed], 0);
  EXPECT_FLOAT_EQ(a.C[fixed], 0.0f);
  bool warned = false;
  for (const auto& call : job::test::recorder().calls())
    if (call.text.find("Helix constraint not applied to atom Fe1") != std::string::npos) warned = true;
  EXPECT_EQ(warned, c.warned);
}

// Components gives -(3 * 1 + 1 * 2) / 2 = -2.5. With Rz 0 nothing is divided, Iz stays 7 and a
// warning is written. For angles, cos(dphi) = -cot(theta R) * cot(theta I): 60 and 60 give -1/3,
// so 109.47 is added to phi 30, while 10 and 20 would give about -15.6, outside the range of
// arccos, and the values stay. A real part along the axis (theta 0) instead sets the imaginary
// theta to 90 and its phi to the real one, 30.
const Helix_Case kHelices[] = {
    // Iz = -(Ix Rx + Iy Ry) / Rz in an orthogonal cell.
    {"Components", 1, {1, 2, 2, 3, 1, 0}, {1, 2, 2, 3, 1, -2.5f}, false},
    {"ZeroDenominator", 1, {0, 0, 0, 3, 1, 7}, {0, 0, 0, 3, 1, 7}, true},
    {"AnglesFarApart", -1, {1, 30, 0, 0, 5, 100}, {1, 30, 0, 0, 30, 90}, false},
    {"AnglesArccos", -1, {1, 30, 60, 0, 5, 60}, {1, 30, 60, 0, 30 + 109.47122f, 60}, false},
    {"ArccosOutOfRange", -1, {1, 30, 10, 0, 5, 20}, {1, 30, 10, 0, 5, 20}, true},
};

INSTANTIATE_TEST_SUITE_P(Codes, Helix, ::testing::ValuesIn(kHelices),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Decoding, HighestNumberAndFixedStructures) {
  small_job(500, 2);
  Job().Control.Nph = 2;
  job::Phase(2).Nat = 1;
  job::Phase(2).Jbt = 2;
  // Atoms are counted on through the phases: phase 1 has two, so atom 3 belongs to phase 2. The
  // sign plays no part in the number, and -471 counts as 47.
  job::Atom(3).C[4] = -471.0f;
  // 95.5 is number 9 with multiplier 5.5, so the atom's 47 stays the highest.
  slot(7) = {0, 95.5f, 0};
  EXPECT_EQ(Highest_Codeword_Number(), 47);
  job::Atom(1).C[0] = 11.0f;
  // Decoding comes first, because the flagging goes by the parameter numbers and not by the
  // codewords.
  Codewords_To_Parameters();
  Flag_Fixed_Structure_Phases();
  EXPECT_FALSE(job::Phase(1).Structure_Fixed);
  EXPECT_TRUE(job::Phase(2).Structure_Fixed);  // profile matching: atoms not decoded
}

// A phase whose atoms are not refined keeps its structure refined through a
// further parameter only when it is a rigid-body (|Jbt| 4) or symmetry-mode
// (|Jbt| 6) phase and the parameter is one of its Furth slots from 98 on in
// pattern 1.
struct Further_Case {
  const char* name;
  int jbt;
  int pattern;  // where the numbered slot lies
  int slot;
  bool fixed;
};
void PrintTo(const Further_Case& c, std::ostream* os) { *os << c.name; }

// With Furth 3 the further slots are 98 to 100, so 97 and 101 lie just outside on either side.
const Further_Case kFurtherCases[] = {
    {"RigidBodyFirstFurther", 4, 1, 98, false},    {"RigidBodyLastFurther", -4, 1, 100, false},
    {"ModesFurther", 6, 1, 99, false},              {"BeyondFurth", 4, 1, 101, true},
    {"BelowFurther", 4, 1, 97, true},               {"SecondPattern", 4, 2, 98, true},
    {"AtomPhaseIgnoresFurther", 0, 1, 98, true},
};

class Further_Parameters : public ::testing::TestWithParam<Further_Case> {};

TEST_P(Further_Parameters, KeepTheStructureRefined) {
  const Further_Case& c = GetParam();
  testkit::Test_Job().phases(1).patterns(2).atoms(1).build();
  job::Phase(1).Jbt = c.jbt;
  job::Phase(1).Furth = 3;
  Job().Phase_Parameters.slot(1, c.pattern, c.slot).Number = 7;
  Flag_Fixed_Structure_Phases();
  EXPECT_EQ(job::Phase(1).Structure_Fixed, c.fixed);
  // The flag is raised only, never cleared: a refined atom item found later
  // leaves a fixed phase fixed.
  job::Atom(1).N[0] = 3;
  Flag_Fixed_Structure_Phases();
  EXPECT_EQ(job::Phase(1).Structure_Fixed, c.fixed);
}

INSTANTIATE_TEST_SUITE_P(Codes, Further_Parameters, ::testing::ValuesIn(kFurtherCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(RoundTrip, DecodeAndBuildReturnTheCodewords) {
  // The codewords of a control file: constraints, negative multipliers, fixed items.
  small_job(500, 3);
  // Number 2 appears with both signs, number 3 with multiplier 0.5, and 13 leaves a gap after 6.
  // The gap has to stay, since the test does not switch automatic numbering on.
  const std::vector<float> atom_codes{11.0f, 21.0f, -21.0f, 30.5f, 0.0f, 131.0f};
  for (int a = 1; a <= 3; ++a)
    for (std::size_t k = 0; k < atom_codes.size(); ++k)
      job::Atom(a).C[k] = atom_codes[k] * (a == 2 ? -1.0f : 1.0f);
  slot(1) = {0.001f, 41.0f, 0};
  for (int s = 6; s <= 11; ++s) slot(s) = {0.02f, s <= 8 ? 51.0f : 0.0f, 0};
  job::Global_Slot(1, 1) = {0.01f, 61.0f, 0};
  std::vector<float> before;
  for (int a = 1; a <= 3; ++a) before.insert(before.end(), job::Atom(a).C.begin(), job::Atom(a).C.end());
  Codewords_To_Parameters();
  std::vector<float> after;
  for (int a = 1; a <= 3; ++a) after.insert(after.end(), job::Atom(a).C.begin(), job::Atom(a).C.end());
  // The setup multiplies atom 2's codewords by -1, which turns its 0.0 into -0.0. The two compare
  // equal, so a sign lost on a zero does not fail this exact comparison.
  EXPECT_EQ(after, before);
  EXPECT_FLOAT_EQ(slot(1).Code, 41.0f);
  EXPECT_FLOAT_EQ(slot(8).Code, 51.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 1).Code, 61.0f);
}

TEST(RoundTrip, AutomaticJobDecodesWithoutGaps) {
  small_job(500, 4);
  Job().Control.Aut = true;
  for (int a = 1; a <= 4; ++a) {
    job::Atom(a).C[0] = 1.0f;
    // Atom 2 carries number 9 here. The other eight items, seven of atoms and one phase slot, are
    // automatic and fill 1 to 8, which makes 9 in all.
    job::Atom(a).C[3] = a == 2 ? 91.0f : 1.0f;
  }
  slot(1) = {0.001f, 1.0f, 0};
  Codewords_To_Parameters();
  // Indexed by parameter number; element 0 gathers the items that are not refined. Its 20 places
  // are enough for the 9 numbers expected.
  std::vector<int> count(20, 0);
  for (int a = 1; a <= 4; ++a)
    for (int n : job::Atom(a).N) ++count[static_cast<std::size_t>(n)];
  ++count[static_cast<std::size_t>(slot(1).Number)];
  const int total = Job().Control.Refined_Parameter_Count;
  EXPECT_EQ(total, 9);
  for (int n = 1; n <= total; ++n) EXPECT_GT(count[static_cast<std::size_t>(n)], 0) << n;
}

}  // namespace
}  // namespace refine::codes::test
