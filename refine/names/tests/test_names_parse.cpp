// The name parser: the parser's edge cases and of the mended
// faults (whole-label match, further names before fixed stems), numbers
// outside the job's ranges and unreadable numbers, and the round trip
// parse(build(slot)) over every slot of a job of 16 phases and 80 patterns
// with every family of names.
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "refine/names/tests/test_names_support.h"

namespace refine::names::test {
namespace {

using job::Job;
using job::Phase;
using job::Phase_Pattern;
using R = Parameter_Name_Record;

// Phase 1: atoms Ri1, O1, O11 (global 1..3), two vectors, per-reflection
// parameters (2) in pattern 1, no further parameters. Phase 2: no atoms, the
// further names Mix and Occ_ratio. Phase 3: atoms RGB_1 and O1 (4, 5), the
// further names Scale_mag, A and B, two reflections in pattern 1, the
// conical description. Three patterns.
void parse_job() {
  small_job(3, 3);
  // Atom numbers run on through the phases and add_atom takes no phase, so these counts decide
  // which atoms belong where: phase 3 starts at 3 + 0 + 1 = 4.
  Phase(1).Nat = 3;
  add_atom(1, "Ri1");
  add_atom(2, "O1");
  add_atom(3, "O11");
  Phase(1).Nvk = 2;
  // Set for pattern 1 only, so the same DHG2_ref1 name is recognised there and refused in pattern
  // 2.
  Phase_Pattern(1, 1).Nsp_Ref = 2;
  Phase(2).Furth = 2;
  Phase(2).Form_Factor_Names[0] = "Mix";
  Phase(2).Form_Factor_Names[1] = "Occ_ratio";
  Phase(3).Nat = 2;
  Phase(3).Jbt = 5;
  add_atom(4, "RGB_1");
  add_atom(5, "O1");
  Phase(3).Furth = 3;
  // Begins with the fixed stem Scale, so a parser that tried the fixed stems first would not reach
  // slot 98.
  Phase(3).Form_Factor_Names[0] = "Scale_mag";
  Phase(3).Form_Factor_Names[1] = "A";
  Phase(3).Form_Factor_Names[2] = "B";
  Phase_Pattern(3, 1).Nsp_Ref = 2;
}

struct Parse_Case {
  const char* id;
  std::string name;
  R expected;  // {Kind, Slot, Atom, Vector, Phase, Pattern}
  // Cases that leave this out expect the name to be recognised.
  int status = 0;
};
void PrintTo(const Parse_Case& c, std::ostream* os) { *os << c.id << " (" << c.name << ")"; }

// What the record must hold after any name that gives no item, whether it is unknown or has an
// unreadable number.
constexpr R kCleared{};
// Status of a name that is not recognised.
constexpr int kNo = 1;
// Marks a case whose status is the code of a failed read (neither 0 nor 1).
constexpr int kReadFailure = -1000;

// Kinds are 1 pattern, 2 atom, 3 phase and 4 propagation vector. Further names take the phase
// slots from 98 on, and the per-reflection parameters follow them in groups of five. DYG2 is the
// fifth of its group, so for reflection 2 it has slot 98 + 0 + 5 + 4 = 107 in phase 1 and 98 + 3 +
// 5 + 4 = 110 in phase 3, which has three further names.
std::vector<Parse_Case> parse_cases() {
  // Several cases sit on the edge of a range. Bck_n is pattern slot 14 + n, so Bck_286 is the last
  // slot, 300, and Bck_287 is refused. FFn is atom slot 18 + n, so FF47 would be 65, past the 64
  // atom slots. A number that reads well but lies outside the job gives status 1; text that is no
  // number, or one too large to read, gives the code of the failed read.
  return {
      // Phase parameters.
      {"Scale_ph1_pat2", "Scale_ph1_pat2", {3, 1, 0, 0, 1, 2}},
      {"Scale12_IsSlot25", "Scale12_ph1_pat1", {3, 25, 0, 0, 1, 1}},
      {"Beta0t_IsSlot61", "Beta0t_ph1_pat1", {3, 61, 0, 0, 1, 1}},
      {"U-Cagl_CaseDoesNotMatter", "U-Cagl_ph2_pat1", {3, 3, 0, 0, 2, 1}},
      {"LowerCaseStem", "scale_ph1_pat1", {3, 1, 0, 0, 1, 1}},
      {"LeadingBlanks", "  Scale_ph1_pat1", {3, 1, 0, 0, 1, 1}},
      {"TextPast30CharactersIgnored", "Scale_ph1_pat1                 junk", {3, 1, 0, 0, 1, 1}},
      {"DHG2_ref1_Furth0", "DHG2_ref1_ph1_pat1", {3, 98, 0, 0, 1, 1}},
      {"Shft_ref1_NotShf", "Shft_ref1_ph1_pat1", {3, 100, 0, 0, 1, 1}},
      {"DUS1_ref2", "DUS1_ref2_ph1_pat1", {3, 106, 0, 0, 1, 1}},
      {"DYG2_ref2", "DYG2_ref2_ph1_pat1", {3, 107, 0, 0, 1, 1}},
      {"DHG2_ref1_Furth3", "DHG2_ref1_ph3_pat1", {3, 101, 0, 0, 3, 1}},
      {"DYG2_ref2_Furth3", "DYG2_ref2_ph3_pat1", {3, 110, 0, 0, 3, 1}},
      {"PerReflectionWithoutReflections", "DHG2_ref1_ph2_pat1", kCleared, kNo},
      {"PerReflectionInAnotherPattern", "DHG2_ref1_ph1_pat2", kCleared, kNo},
      {"PerReflectionBeyondTheReflections", "DHG2_ref3_ph1_pat1", kCleared, kNo},
      {"Mix", "Mix_ph2_pat1", {3, 98, 0, 0, 2, 1}},
      {"Occ_ratio", "Occ_ratio_ph2_pat1", {3, 99, 0, 0, 2, 1}},
      {"FurtherNameOfAnotherPhase", "Mix_ph3_pat1", kCleared, kNo},
      {"FurtherNameBeforeFixedStem", "Scale_mag_ph3_pat1", {3, 98, 0, 0, 3, 1}},
      {"Shf7_FamilyFirstSlot", "Shf7_ph1_pat1", {3, 64, 0, 0, 1, 1}},
      {"D2_Shf3_FamilyFirstSlot", "D2_Shf3_ph1_pat1", {3, 64, 0, 0, 1, 1}},
      {"D4_Shf9_FamilyFirstSlot", "D4_Shf9_ph1_pat1", {3, 70, 0, 0, 1, 1}},
      {"PO_MDol_3_FamilyFirstSlot", "PO_MDol_3_ph1_pat1", {3, 85, 0, 0, 1, 1}},
      {"phSySin", "phSySin_ph1_pat3", {3, 97, 0, 0, 1, 3}},
      {"Dom_x3_NotInTable", "Dom_x3_ph1_pat1", kCleared, kNo},
      {"Chir_frac_NotInTable", "Chir_frac_ph1_pat1", kCleared, kNo},
      {"x-Lamb1_2_NotInTable", "x-Lamb1_2_ph1_pat1", kCleared, kNo},
      {"PAR_unknown", "PAR_unknown_ph1_pat1", kCleared, kNo},
      // Pattern parameters.
      {"Zero_pat3", "Zero_pat3", {1, 1, 0, 0, 0, 3}},
      {"Dtt1t_IsSlot5", "Dtt1t_pat1", {1, 5, 0, 0, 0, 1}},
      {"Lambda_rat_IsSlot13", "Lambda_rat_pat2", {1, 13, 0, 0, 0, 2}},
      {"TOF_2Theta", "TOF_2Theta_pat1", {1, 9, 0, 0, 0, 1}},
      {"Bck_0", "Bck_0_pat1", {1, 14, 0, 0, 0, 1}},
      {"Bck_5", "Bck_5_pat1", {1, 19, 0, 0, 0, 1}},
      {"Bck_286", "Bck_286_pat2", {1, 300, 0, 0, 0, 2}},
      {"Laue_flux_NotInTable", "Laue_flux_1_pat1", kCleared, kNo},
      {"GLB_unknown_NotInTable", "GLB_unknown_pat1", kCleared, kNo},
      // Atom parameters.
      {"X_RGB_Ri1_IsSlot12", "X_RGB_Ri1_ph1", {2, 12, 1, 0, 1, 0}},
      {"X_Ri1", "X_Ri1_ph1", {2, 1, 1, 0, 1, 0}},
      {"FF3_O1", "FF3_O1_ph1", {2, 21, 2, 0, 1, 0}},
      {"FF12_O11", "FF12_O11_ph1", {2, 30, 3, 0, 1, 0}},
      {"Occ_O1_NotO11", "Occ_O1_ph1", {2, 5, 2, 0, 1, 0}},
      {"Occ_O11_NotO1", "Occ_O11_ph1", {2, 5, 3, 0, 1, 0}},
      {"LabelOfAnotherCase", "Biso_o11_ph1", {2, 4, 3, 0, 1, 0}},
      {"SameLabelInPhase3", "Occ_O1_ph3", {2, 5, 5, 0, 3, 0}},
      {"LabelLikeAStem_X", "X_RGB_1_ph3", {2, 1, 4, 0, 3, 0}},
      {"LabelLikeAStem_X_RGB", "X_RGB_RGB_1_ph3", {2, 12, 4, 0, 3, 0}},
      {"Conical_Mphas_IsSlot8", "Mphas_O1_ph3", {2, 8, 5, 0, 3, 0}},
      {"Conical_PhCon", "PhCon_O1_ph3", {2, 9, 5, 0, 3, 0}},
      {"Conical_ThCon", "ThCon_O1_ph3", {2, 10, 5, 0, 3, 0}},
      {"Components_Mphas_IsSlot12", "Mphas_O1_ph1", {2, 12, 2, 0, 1, 0}},
      {"NoSuchAtom", "Occ_O2_ph1", kCleared, kNo},
      {"LabelInsideName_O1InO11X", "X_O11X_ph1", kCleared, kNo},
      {"PhaseWithoutAtoms", "X_O1_ph2", kCleared, kNo},
      {"DomainPopulation_NotInTable", "Pop_MagD_1_ph1", kCleared, kNo},
      {"AtomNameWithoutPhase", "X_O1", kCleared, kNo},
      // Propagation vectors.
      {"Kx_2_ph1", "Kx_2_ph1", {4, 1, 0, 2, 1, 0}},
      {"Kz_1_ph1", "Kz_1_ph1", {4, 3, 0, 1, 1, 0}},
      {"LowerCaseK_TriedAsAtom", "kx_2_ph1", kCleared, kNo},
      {"VectorWithoutPhase", "Ky_2", kCleared, kNo},
      // Blank names.
      {"Empty", "", kCleared, kNo},
      {"Blanks", "      ", kCleared, kNo},
      // Numbers outside the job.
      {"Phase0", "Scale_ph0_pat1", kCleared, kNo},
      {"Phase4OfThree", "Scale_ph4_pat1", kCleared, kNo},
      {"Phase17", "Scale_ph17_pat1", kCleared, kNo},
      {"NegativePhase", "Scale_ph-1_pat1", kCleared, kNo},
      {"Pattern4OfThree", "Scale_ph1_pat4", kCleared, kNo},
      {"Pattern81", "Zero_pat81", kCleared, kNo},
      {"Pattern0", "Zero_pat0", kCleared, kNo},
      {"Bck_287_PastSlot300", "Bck_287_pat1", kCleared, kNo},
      {"Bck_NegativeIndex", "Bck_-1_pat1", kCleared, kNo},
      {"AtomPhase17", "X_O1_ph17", kCleared, kNo},
      {"FF47_PastSlot64", "FF47_O1_ph1", kCleared, kNo},
      {"FF0", "FF0_O1_ph1", kCleared, kNo},
      {"Vector3OfTwo", "Kx_3_ph1", kCleared, kNo},
      {"Vector0", "Kx_0_ph1", kCleared, kNo},
      {"VectorOfPhaseWithoutVectors", "Kx_1_ph2", kCleared, kNo},
      {"VectorPhase17", "Ky_1_ph17", kCleared, kNo},
      // Numbers that cannot be read.
      {"PhaseNumberMissing", "Scale_ph_pat1", kCleared, kReadFailure},
      {"PatternNumberMissing", "Scale_ph1_pat", kCleared, kReadFailure},
      {"VectorNumberNotANumber", "Kx_a_ph1", kCleared, kReadFailure},
      {"FormFactorNumberNotANumber", "FFx_O1_ph1", kCleared, kReadFailure},
      {"BackgroundIndexMissing", "Bck__pat1", kCleared, kReadFailure},
      {"PhaseNumberTooLarge", "Scale_ph99999999999_pat1", kCleared, kReadFailure},
      {"PatternBeforePhase", "Scale_pat1_ph1", kCleared, kReadFailure},
      {"ReflectionNumberMissing", "DHG2_ref_ph1_pat1", kCleared, kReadFailure},
  };
}

class Parse : public ::testing::TestWithParam<Parse_Case> {};

TEST_P(Parse, AnswersTheItemOrClearsTheRecord) {
  parse_job();
  const Parse_Case& c = GetParam();
  // Both outputs start from values no case expects, so a parser that left either one untouched
  // would be caught.
  R record{9, 9, 9, 9, 9, 9};
  int status = -7;
  Parse_Parameter_Name(c.name, record, status);
  // The test leaves the exact code of a failed read open and asks only that it differ from success
  // and from "not recognised".
  if (c.status == kReadFailure) {
    EXPECT_NE(status, 0);
    EXPECT_NE(status, 1);
  } else {
    EXPECT_EQ(status, c.status);
  }
  // Checked for failures too: a failed read must not leave a half-filled record behind.
  EXPECT_EQ(record, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Names, Parse, ::testing::ValuesIn(parse_cases()),
                         [](const ::testing::TestParamInfo<Parse_Case>& param_info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and needs them unique, so two ids must not differ only in
                           // characters that case_id replaces.
                           return case_id(param_info.param.id);
                         });

// ---------------------------------------------------------------------------
// Round trip over a synthetic job: 16 phases of every description, 80
// patterns of every kind, every atom, vector, phase and pattern slot.
// ---------------------------------------------------------------------------

struct Description {
  int jbt, isy, hel;
};
// Entry p - 1 describes phase p. The order matters, because round_trip_job gives further names to
// phase 7 and mode amplitude names to phase 14, which have to keep the descriptions that go with
// them.
constexpr std::array<Description, 16> kDescriptions = {{{0, 0, 0},
                                                        {1, 0, 0},
                                                        {-1, 0, 0},
                                                        {10, 0, 0},
                                                        {-10, 0, 0},
                                                        {5, 0, 0},
                                                        {4, 0, 0},
                                                        {-4, 0, 0},
                                                        {1, -2, 0},
                                                        {1, 0, 2},
                                                        {-1, 0, 2},
                                                        {2, 0, 0},
                                                        {-3, 0, 0},
                                                        {6, 0, 0},
                                                        {15, 0, 0},
                                                        {10, -2, 2}}};
// Picked by q % 4, so patterns 3, 7, 11 and so on get Uni 10, whose pattern names the parser does
// not know.
constexpr std::array<int, 4> kUni = {0, 1, 2, 10};
constexpr std::array<int, 6> kNpr = {5, 6, 7, 11, 12, 9};

void round_trip_job() {
  small_job(16, 80);
  // Runs on through the phases, so phase p owns atoms 3p - 2 to 3p.
  int g = 0;
  for (int p = 1; p <= 16; ++p) {
    const Description& d = kDescriptions[static_cast<std::size_t>(p - 1)];
    Phase(p).Jbt = d.jbt;
    Phase(p).Isy = d.isy;
    Phase(p).Hel = d.hel;
    Phase(p).Nat = 3;
    // Labels contained in one another and one that begins like a stem.
    for (const char* label : {"O1", "O11", "RGB_1"}) add_atom(++g, label);
    // Gives 0, 1 or 2 vectors. The vector loop of the round trip repeats p % 3, so the two must
    // change together.
    Phase(p).Nvk = p % 3;
    Phase(p).N_Domains = p % 4 == 3 ? 2 : 0;
    // phase_answer compares the size of ModS with 100, and these two values put phases on either
    // side of it.
    job::Microstructure(p).ModS = p % 3 == 1 ? -101 : 2;
  }
  Phase(7).Furth = 3;  // further parameters of a rigid-body phase
  Phase(7).Form_Factor_Names[0] = "Mix";
  Phase(7).Form_Factor_Names[1] = "Occ_ratio";
  Phase(7).Form_Factor_Names[2] = "Scale_mag";
  Phase(14).Furth = 2;  // symmetry-mode amplitudes
  Phase(14).Mode_Amplitude_Names[0] = "GM4-_1";
  Phase(14).Mode_Amplitude_Names[1] = "X5+_1";
  for (int q = 1; q <= 80; ++q) {
    job::Pattern(q).Uni = kUni[static_cast<std::size_t>(q % 4)];
    for (int p = 1; p <= 16; ++p) {
      job::Phase_Pattern_Control& pp = Phase_Pattern(p, q);
      // The remainders 5, 6 and 7 used for Irf, Npr and Nsp_Ref share no factor, which mixes the
      // settings over the phase and pattern pairs instead of repeating a few fixed combinations.
      pp.Irf = (p + q) % 5 == 0 ? 4 : 0;
      pp.Npr = kNpr[static_cast<std::size_t>((p + q) % 6)];
      // True in each pattern for phases 7 and 14, and in every seventh pattern for the others.
      // Phases 7 and 14 also have further names, so the shifted per-reflection slots are covered.
      pp.Nsp_Ref = (p * q) % 7 == 0 ? 2 : 0;
    }
  }
}

// The expected exceptions of the round trip for phase slot s of
// phase p in pattern q: names its tables do not hold, family stems that give
// the family's first slot, and per-reflection names past the phase's
// reflections.
enum class Phase_Answer { Slot, First_Of_Family, Not_Recognised };
// Mirrors the parser's expected answers, so a change to its name tables has to be followed here.
// family_slot is meant to be read only when the answer is First_Of_Family.
Phase_Answer phase_answer(int p, int q, int s, int& family_slot) {
  const job::Phase_Pattern_Control& pp = Phase_Pattern(p, q);
  const bool ii = pp.Irf == 4;
  // In a phase with domains these slots carry domain fraction names. This comes before the other
  // tests because it depends on the phase, not on the slot alone.
  if (ii && Phase(p).N_Domains != 0) {
    const bool fraction = (s >= 2 && s <= 5) || s == 12 || (s >= 20 && s <= 34) || (s >= 36 && s <= 38);
    if (fraction) return Phase_Answer::Not_Recognised;  // Dom_x
  }
  if (ii && s == 39) return Phase_Answer::Not_Recognised;                              // Chir_frac
  if (ii && s == 35 && job::Pattern(q).Uni != 1) return Phase_Answer::Not_Recognised;  // x-Lamb1_2
  if (s >= 65 && s <= 84) {
    // The names here do not tell the slots of a family apart, so the parser gives its first slot.
    // When ModS reaches 100 in size there are two families, 64 to 69 and 70 to 84; otherwise there
    // is one from 64. Slot 75 thus comes back as 70 in phase 1 (ModS -101) and as 64 in phase 2
    // (ModS 2).
    family_slot = std::abs(job::Microstructure(p).ModS) >= 100 ? (s <= 69 ? 64 : 70) : 64;
    // Slot 70 is the first of the second family, so there it comes back as itself and falls
    // through to the plain answer.
    if (s != 70 || family_slot != 70) return Phase_Answer::First_Of_Family;
  }
  if (s >= 87 && s <= 94) {
    // Two interleaved families: the odd slots 87 to 93 come back as 85 and the even slots 88 to 94
    // as 86.
    family_slot = (s - 84) % 2 == 1 ? 85 : 86;
    return Phase_Answer::First_Of_Family;
  }
  const int furth = Phase(p).Furth;
  if (s > 97 + furth) {
    // Undoes the groups of five to get the reflection. With three further names, slot 110 gives
    // (110 - 101) / 5 + 1 = 2, which is recognised only if the pattern has two reflections.
    const int r = (s - 98 - furth) / 5 + 1;
    if (r > pp.Nsp_Ref) return Phase_Answer::Not_Recognised;
  }
  return Phase_Answer::Slot;
}

TEST(RoundTrip, EverySlotOfSixteenPhasesAndEightyPatterns) {
  round_trip_job();
  std::string b(kNameLength, ' ');
  R r;
  int status = 0;
  long long checked = 0, exceptions = 0, blank = 0, overflow = 0;
  auto parse = [&](const std::string& name) {
    // Parses whatever the last builder left in the shared buffer b and overwrites r and status, so
    // each name must be checked before the next one is built. The parser gets the full width; the
    // trimmed copy serves the messages and the overflow test.
    Parse_Parameter_Name(name, r, status);
    return trimmed(name);
  };
  // Atoms, vectors and domains.
  int before = 0;
  for (int p = 1; p <= 16; ++p) {
    // before holds the number of atoms in the earlier phases, which turns the three atoms of this
    // phase into global numbers.
    for (int a = before + 1; a <= before + 3; ++a)
      for (int s = 1; s <= 64; ++s) {
        Atom_Parameter_Names(a, s, p, b);
        const std::string name = parse(b);
        // ASSERT stops at the first wrong name; with this many slots, EXPECT could bury it under
        // thousands of repeats.
        ASSERT_EQ(status, 0) << name;
        ASSERT_EQ(r, (R{kAtomParameter, s, a, 0, p, 0})) << name;
        ++checked;
      }
    before += 3;
    for (int v = 1; v <= p % 3; ++v)
      for (int c = 1; c <= 3; ++c) {
        Propagation_Vector_Parameter_Names(p, v, c, b);
        const std::string name = parse(b);
        // Status needs no check of its own here, since a name that was not recognised would leave
        // a cleared record and fail the comparison.
        ASSERT_EQ(r, (R{kPropagationVector, c, 0, v, p, 0})) << name;
        ++checked;
      }
    // The names are built for two domains in every phase, whatever its N_Domains, because the
    // parser must refuse them all.
    for (int d = 1; d <= 2; ++d)
      for (int item = 1; item <= 2; ++item) {
        Magnetic_Domain_Parameter_Names(p, item, d, b);
        const std::string name = parse(b);
        ASSERT_EQ(status, 1) << name;  // domain populations: not in the tables
        ++exceptions;
      }
  }
  for (int q = 1; q <= 80; ++q) {
    // Pattern parameters; the Laue names are not in the pattern table.
    for (int s = 1; s <= 300; ++s) {
      Pattern_Parameter_Names(s, q, b);
      const std::string name = parse(b);
      if (job::Pattern(q).Uni == 10) {
        ASSERT_EQ(status, 1) << name;
        ++exceptions;
      } else {
        ASSERT_EQ(r, (R{kPatternParameter, s, 0, 0, 0, q})) << name;
        ++checked;
      }
    }
    for (int p = 1; p <= 16; ++p)
      for (int s = 1; s <= job::kPhaseSlots; ++s) {
        Phase_Parameter_Names(p, s, q, b);
        // Slots for which the builder gives no name have nothing to parse and are only counted.
        if (tavelox::textio::is_blank(b)) {
          ++blank;
          continue;
        }
        const std::string name = parse(b);
        // Has to come before phase_answer, which knows nothing of names cut short. Such a name
        // must fail, but the status may be 1 or a read error, depending on where the cut fell.
        if (name.ends_with(kOverflowMarker)) {  // did not fit 20 characters
          ASSERT_NE(status, 0) << name;
          ++overflow;
          continue;
        }
        int family = 0;
        switch (phase_answer(p, q, s, family)) {
          case Phase_Answer::Slot:
            ASSERT_EQ(r, (R{kPhaseParameter, s, 0, 0, p, q})) << name;
            ++checked;
            break;
          case Phase_Answer::First_Of_Family:
            // The phase and pattern must still be right; only the slot is allowed to differ from
            // the one the name was built for.
            ASSERT_EQ(r, (R{kPhaseParameter, family, 0, 0, p, q})) << name;
            ++exceptions;
            break;
          case Phase_Answer::Not_Recognised:
            ASSERT_EQ(status, 1) << name;
            ++exceptions;
            break;
        }
      }
  }
  // Every family took part.
  EXPECT_GT(checked, 100000);
  // The loops before the phase slots give 6000 exceptions from the patterns with Uni 10 and 64
  // from the domains, so this bound can be passed only if the phase slots add thousands of their
  // own. It guards against a job change that quietly empties a branch.
  EXPECT_GT(exceptions, 10000);
  EXPECT_GT(blank, 0);
  EXPECT_GT(overflow, 0);
}

}  // namespace
}  // namespace refine::names::test
