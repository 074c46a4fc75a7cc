// The naming walk: its tie-breaks (atoms before vectors, domains and any
// phase or pattern parameter, lower phase and atom first, pattern 1 first),
// numbers from codewords while they are not translated, entries no item
// carries left untouched; and the full list of slot names with its capacity.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "refine/codes/codes.h"
#include "refine/codes/codes_walk.h"
#include "refine/names/tests/test_names_support.h"

namespace refine::names::test {
namespace {

using job::Job;

// Parameter numbers start at 1 while NAMPAR is indexed from 0, so nampar(4) reads NAMPAR(3).
// Trimming removes the blank padding, so the tests compare plain strings and an entry never filled
// reads as "".
std::string nampar(int n) { return std::string(Job().Arrays.NAMPAR(static_cast<std::size_t>(n - 1)).trimmed()); }

// Two phases of two atoms each (Fe1, O1 | Ni1, O2), two vectors in phase 1,
// two domains in phase 2, two patterns; codewords translated.
void walk_job() {
  small_job(2, 2);
  // Atoms are numbered through all phases in one list, so Nat = 2 in phase 1 makes atoms 3 and 4
  // the first and second of phase 2; the cases below rely on this when they give atom 4 and expect
  // "_ph2".
  job::Phase(1).Nat = 2;
  job::Phase(2).Nat = 2;
  add_atom(1, "Fe1");
  add_atom(2, "O1");
  add_atom(3, "Ni1");
  add_atom(4, "O2");
  job::Phase(1).Nvk = 2;
  codes::Phase_Areas(2).Domains.N_Domains = 2;
}

// Parameter n with multiplier 1 on an item: number, multiplier and codeword.
float codeword(int n) { return codes::Encode_Code(n, 1.0f); }
// Number and Code are written together so that both give the same n, whichever of them a reader of
// the slot takes.
void refine_slot(job::Parameter_Slot& s, int n) { s.Number = n, s.Multiplier = 1.0f, s.Code = codeword(n); }
// Slots are 1-based like the names: 1 to 3 are X, Y and Z, 4 is Biso and 5 is Occ, kept in
// elements 0 to 4 of N, M and C.
void atom_number(int g, int slot, int n) {
  const auto i = static_cast<std::size_t>(slot - 1);
  job::Atom(g).N[i] = n, job::Atom(g).M[i] = 1.0f, job::Atom(g).C[i] = codeword(n);
}
void phase_number(int p, int q, int slot, int n) { refine_slot(Job().Phase_Parameters.slot(p, q, slot), n); }
void global_number(int q, int slot, int n) { refine_slot(job::Global_Slot(q, slot), n); }
void laue_absorption_number(int q, int slot, int n) { refine_slot(codes::Laue_Absorption_Slot(q, slot), n); }
void vector_number(int p, int v, int c, int n) { refine_slot(codes::Vector(p, v).K[static_cast<std::size_t>(c - 1)], n); }
// A population keeps its number as a real, hence the cast and the separate writer instead of
// refine_slot. Item 2 of domain 2 in phase 2 is the one named Pop_Chir_MagD_2_ph2.
void domain_number(int p, int d, int item, int n) {
  codes::Domain_Population& pop =
      codes::Phase_Areas(p).Domains.Pop[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(item - 1)];
  pop.Number = static_cast<float>(n), pop.Multiplier = 1.0f, pop.Code = codeword(n);
}

struct Tie_Case {
  const char* id;
  // Runs after walk_job, since it writes into the phases, atoms and slots set up there.
  std::function<void()> numbers;  // items carrying parameter 1
  std::string expected;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the id of a failing case
// instead of the raw bytes of the struct.
void PrintTo(const Tie_Case& c, std::ostream* os) { *os << c.id; }

std::vector<Tie_Case> tie_cases() {
  // Where two items share the number, the one that must lose is set first and the expected one
  // second. Global slot 14 is Bck_0, so slot 300 in the Laue case is Bck_286 (300 - 14). Vector 2
  // of phase 1 wins over atom 3 because that atom belongs to phase 2.
  return {
      {"AtomBeforePhaseParameter", [] { phase_number(1, 1, 1, 1), atom_number(2, 1, 1); }, "X_O1_ph1"},
      {"LowerPhaseAtomsFirst", [] { atom_number(3, 2, 1), atom_number(2, 3, 1); }, "Z_O1_ph1"},
      {"LowerAtomFirst", [] { atom_number(2, 1, 1), atom_number(1, 1, 1); }, "X_Fe1_ph1"},
      {"LowerSlotOfAnAtomFirst", [] { atom_number(1, 4, 1), atom_number(1, 2, 1); }, "Y_Fe1_ph1"},
      {"AtomBeforeVectorOfItsPhase", [] { vector_number(1, 1, 1, 1), atom_number(2, 5, 1); }, "Occ_O1_ph1"},
      {"VectorBeforeLaterPhasesAtoms", [] { atom_number(3, 1, 1), vector_number(1, 2, 3, 1); }, "Kz_2_ph1"},
      {"AtomBeforeDomainOfItsPhase", [] { domain_number(2, 1, 1, 1), atom_number(4, 1, 1); }, "X_O2_ph2"},
      {"DomainPopulations", [] { domain_number(2, 2, 2, 1); }, "Pop_Chir_MagD_2_ph2"},
      {"AllAtomsBeforeAnyPhaseParameter", [] { phase_number(1, 1, 1, 1), atom_number(4, 4, 1); }, "Biso_O2_ph2"},
      {"Pattern1First", [] { phase_number(1, 2, 1, 1), phase_number(1, 1, 1, 1); }, "Scale_ph1_pat1"},
      {"LowerPhaseOfAPattern", [] { phase_number(2, 1, 6, 1), phase_number(1, 1, 7, 1); }, "Cell_B_ph1_pat1"},
      {"PhaseSlotBeforeGlobalSlotOfItsPattern", [] { global_number(1, 1, 1), phase_number(2, 1, 2, 1); },
       "Bover_ph2_pat1"},
      {"GlobalSlotOfPattern1BeforePattern2", [] { phase_number(1, 2, 1, 1), global_number(1, 14, 1); }, "Bck_0_pat1"},
      {"GlobalSlotOfPattern2", [] { global_number(2, 1, 1); }, "Zero_pat2"},
      {"LaueAbsorptionAfterGlobalSlots", [] { laue_absorption_number(2, 5, 1), global_number(2, 300, 1); },
       "Bck_286_pat2"},
      {"LaueAbsorptionBlock", [] { laue_absorption_number(2, 23, 1); }, "Laue_Abs_23_pat2"},
  };
}

class Tie_Break : public ::testing::TestWithParam<Tie_Case> {};

TEST_P(Tie_Break, FirstItemOfTheWalkNamesTheNumber) {
  walk_job();
  GetParam().numbers();
  // A count of 1 is enough, as every item of a case carries parameter 1.
  Build_Parameter_Names(1);
  EXPECT_EQ(nampar(1), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Walk, Tie_Break, ::testing::ValuesIn(tie_cases()),
                         [](const ::testing::TestParamInfo<Tie_Case>& param_info) {
                           // The id becomes the suffix of the test name, so ids have to stay
                           // unique within the table.
                           return case_id(param_info.param.id);
                         });

TEST(Walk, EntriesNoItemCarriesAreLeftUntouched) {
  walk_job();
  // Indices 1 and 3 are the entries of parameters 2 and 4: the first lies within the count but on
  // no item, the second lies past the count of 3 passed below.
  Job().Arrays.NAMPAR(1) = "kept";
  Job().Arrays.NAMPAR(3) = "also kept";
  atom_number(1, 1, 1);
  global_number(2, 2, 3);
  Build_Parameter_Names(3);
  EXPECT_EQ(nampar(1), "X_Fe1_ph1");
  EXPECT_EQ(nampar(2), "kept");
  EXPECT_EQ(nampar(3), "SyCos_pat2");
  EXPECT_EQ(nampar(4), "also kept");  // beyond NPAR
}

TEST(Walk, NumbersFromCodewordsWhileNotTranslated) {
  walk_job();
  auto code = [](int g, int slot, float c) { job::Atom(g).C[static_cast<std::size_t>(slot - 1)] = c; };
  // The tens of a codeword give the number and the rest the multiplier: 31.50 is number 3 with
  // 1.5, and the minus of -21.00 belongs to the multiplier, leaving number 2. A value below 10
  // holds no number.
  code(1, 1, 31.50f);     // number 3
  code(1, 2, -21.00f);    // number 2
  code(1, 3, 5.00f);      // not refined
  code(1, 4, 41.0f);      // number 4 > NPAR: names nothing
  job::Atom(1).N[0] = 1;  // stored numbers are not read
  // Marks the entry of parameter 1: if the stored N[0] were read, it would become X_Fe1_ph1.
  Job().Arrays.NAMPAR(0) = "untouched";
  Build_Parameter_Names(3);
  EXPECT_EQ(nampar(1), "untouched");
  EXPECT_EQ(nampar(2), "Y_Fe1_ph1");
  EXPECT_EQ(nampar(3), "X_Fe1_ph1");
  EXPECT_EQ(nampar(4), "");
}

TEST(Walk, DomainNumberHeldAsARealTakesItsIntegerPart) {
  walk_job();
  // 2.9 tells truncation from rounding: rounded it would be number 3, past the count of 2 used
  // below, and entry 2 would get no name from it. The codeword 21.0 agrees with number 2.
  codes::Phase_Areas(2).Domains.Pop[0][0].Number = 2.9f;
  codes::Phase_Areas(2).Domains.Pop[0][0].Code = 21.0f;
  const auto item = codes::Item_At(codes::Item_Address::Domain_Item(2, 1, 1));
  // ASSERT rather than EXPECT, because the next line dereferences the optional.
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->Stored_Number(), 2);
  Build_Parameter_Names(2);
  EXPECT_EQ(nampar(2), "Pop_MagD_1_ph2");
}

TEST(Walk, CountBeyondTheNameListNamesOnlyItsEntries) {
  walk_job();
  global_number(1, 1, 500);  // the last entry of the list
  // The count is far larger than the list, so the walk has to be bounded by the length of the list
  // as well as by the count.
  Build_Parameter_Names(100000);
  EXPECT_EQ(nampar(500), "Zero_pat1");
  Job().Arrays.NAMPAR.release();
  Build_Parameter_Names(5);  // no list: nothing happens
}

// ---- The full list.

std::string full(std::size_t i) { return std::string(All_Parameter_Names().at(i).trimmed()); }

TEST(FullList, ProfileJobListsPatternsAtomsVectorsAndEveryPhaseSlot) {
  small_job(1, 1);
  job::Phase(1).Nat = 1;
  add_atom(1, "Fe1");
  job::Phase(1).Nvk = 1;
  job::Pattern(1).Nba = 0;  // six polynomial coefficients
  // Starts at a value no listing can give, so the check proves that the call sets the count.
  int count = -1;
  Build_All_Parameter_Names(count);
  // 13 + 6 pattern names, 5 atom names, 3 vector names, 1800 phase slots.
  EXPECT_EQ(count, 19 + 5 + 3 + 1800);
  EXPECT_EQ(All_Parameter_Names().size(), static_cast<std::size_t>(count));
  // The blocks follow each other: patterns at 0 to 18, the atom at 19 to 23, the vector at 24 to
  // 26, phase slots from 27 to 1826.
  EXPECT_EQ(full(0), "Zero_pat1");
  EXPECT_EQ(full(18), "Bck_5_pat1");
  EXPECT_EQ(full(19), "X_Fe1_ph1");
  EXPECT_EQ(full(23), "Occ_Fe1_ph1");
  EXPECT_EQ(full(24), "Kx_1_ph1");
  EXPECT_EQ(full(27), "Scale_ph1_pat1");
  EXPECT_EQ(full(27 + 1799), "");  // slot 1800: no name
}

TEST(FullList, BackgroundCoefficientsOfEachModel) {
  struct Model {
    int nba, sign, names;
  };
  // The sign picks the model as much as the number does: 5 positive is a list of five points with
  // one height each, 5 negative a computed background with 24 names. With 2 negative only the 13
  // fixed pattern names remain.
  for (const Model m : {Model{0, 1, 6}, Model{5, 1, 5}, Model{1, 1, 4}, Model{1, -1, 18}, Model{3, -1, 12},
                        Model{4, -1, 18}, Model{5, -1, 24}, Model{2, -1, 0}}) {
    SCOPED_TRACE(m.nba * m.sign);
    // All models run in one test body, so each one starts from reset state; with no phase in the
    // job the count holds pattern names alone.
    tavelox::test_support::run_resets();
    small_job(0, 1);
    job::Pattern(1).Nba = m.nba;
    job::Pattern(1).Nba_Sign = m.sign;
    int count = 0;
    Build_All_Parameter_Names(count);
    EXPECT_EQ(count, 13 + m.names);
  }
}

TEST(FullList, AtomSlotsFollowTheFormFactorKind) {
  small_job(1, 1);
  Job().Control.Cry = 3;  // search job: no patterns, vectors or slots past 19
  job::Phase(1).Nat = 4;
  // Atom 2 has kind 7 and takes its length from atom 1, so the order of this array matters. The
  // atoms fill 12 + 12 + 18 + 5 = 47 entries, which puts the first phase slot at index 47 and the
  // nineteenth at 65.
  const int kinds[] = {1, 7, 2, 0};  // 12, the 12 of the atom before, 18, 5
  for (int g = 1; g <= 4; ++g) {
    add_atom(g, "A" + std::to_string(g));
    job::Atom(g).N_t = kinds[g - 1];
  }
  int count = 0;
  Build_All_Parameter_Names(count);
  EXPECT_EQ(count, 12 + 12 + 18 + 5 + 19);
  EXPECT_EQ(full(23), "X_RGB_A2_ph1");
  EXPECT_EQ(full(24), "X_A3_ph1");
  EXPECT_EQ(full(47), "Scale_ph1_pat1");
  EXPECT_EQ(full(65), "Strain2_ph1_pat1");
}

TEST(FullList, RigidBodyAtomOfKindZeroListsFifteen) {
  small_job(1, 1);
  Job().Control.Cry = 2;
  job::Phase(1).Nat = 1;
  // Jbt 4 raises the list of an atom of kind 0 from 5 names to 15, so the last atom name stands at
  // index 14.
  job::Phase(1).Jbt = 4;
  add_atom(1, "Ri1");
  int count = 0;
  Build_All_Parameter_Names(count);
  EXPECT_EQ(count, 15 + 19);
  EXPECT_EQ(full(14), "ChRGB_Ri1_ph1");
}

TEST(FullList, AugmentedVectorsAllFitTheList) {
  // Nvk given negative: the stored list holds k and -k; every stored vector
  // is listed and the list has room for all of them.
  small_job(1, 1);
  job::Phase(1).Nvk = 4;
  job::Phase(1).Nvk_Negative = 'Y';
  int count = 0;
  Build_All_Parameter_Names(count);
  EXPECT_EQ(count, 19 + 12 + 1800);
  // Four vectors of three components follow the 19 pattern names, so index 30 is the last
  // component of the last vector.
  EXPECT_EQ(full(19 + 11), "Kz_4_ph1");
}

TEST(FullList, NothingToListAndTheReset) {
  small_job(0, 0);
  int count = -1;
  Build_All_Parameter_Names(count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(All_Parameter_Names().empty());
  small_job(1, 1);
  // Fills the list again so that the reset below has something to empty.
  Build_All_Parameter_Names(count);
  EXPECT_GT(count, 0);
  Reset_Names();
  EXPECT_TRUE(All_Parameter_Names().empty());
}

}  // namespace
}  // namespace refine::names::test
