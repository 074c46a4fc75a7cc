// The magnetic atom kinds (moment components, dependent contributions,
// form-factor type) with their vector flags, and the form-factor, SASH and
// model sub-blocks with their records.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/control/tests/test_control_support.h"

namespace refine::control::test {
namespace {

// Short atom blocks, given inline or as fixtures, go through the control-file reader, and the
// tests check where each number lands. A test declares a phase with its number, its atom kind and
// its atom count, sets Nvk where the case needs it, and only then calls read_block. Results are
// read back from the atom records, the value and code slots, the vector flags of the phase and the
// job-wide tables of Orbital and Sash records. Atoms and model records are numbered across the
// whole job, so a later phase continues the count of an earlier one.
struct Slot_Value {
  int atom;
  char what;  // 'P' value, 'C' code
  int slot;
  float value;
};

// Any kind other than 'P' is looked up as a code. The rows share one EXPECT line, so the trace,
// such as "P(9) of atom 1", is what tells a failing row from the others; the rows after it are
// still checked.
void expect_slots(const std::vector<Slot_Value>& expected) {
  for (const Slot_Value& v : expected) {
    SCOPED_TRACE(std::string(1, v.what) + "(" + std::to_string(v.slot) + ") of atom " + std::to_string(v.atom));
    EXPECT_FLOAT_EQ(v.what == 'P' ? P(v.atom, v.slot) : C(v.atom, v.slot), v.value);
  }
}

TEST(Moment_Atoms, SecondLineFillsSlotsNineToFifteenInItsOwnOrder) {
  phase(1, 1, 2).Nvk = 3;
  read_block(1, fixture("moment_atoms.blk"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(atom(1).Label, "Mn1");
  EXPECT_EQ(atom(1).Species, "MMN2");
  EXPECT_EQ(atom(1).N_t, 1);
  EXPECT_EQ(atom(1).Mag, 1);
  EXPECT_EQ(atom(1).Vek, 2);
  EXPECT_EQ(atom(1).Remark, "# moment");
  // Slot 12 stands last on purpose: its code 151 follows the 141 of slot 15, so a reader that
  // filled the slots in ascending order would fail here.
  expect_slots({{1, 'P', 1, 0.125f}, {1, 'P', 6, 1.0f},   {1, 'P', 8, 3.0f},   {1, 'P', 9, 4.0f},
                {1, 'P', 11, 6.0f},  {1, 'P', 13, 0.01f}, {1, 'P', 15, 0.03f}, {1, 'P', 12, 0.25f},
                {1, 'C', 1, 11.0f},  {1, 'C', 8, 81.0f},  {1, 'C', 9, 91.0f},  {1, 'C', 11, 111.0f},
                {1, 'C', 13, 121.0f}, {1, 'C', 15, 141.0f}, {1, 'C', 12, 151.0f}, {2, 'P', 3, 0.875f}});
  // The flags are indexed by the vector number itself, not from zero: Vek 2 of the first atom sets
  // entry 2.
  const auto& flags = job::Phase(1).Magnetic_Vector_Flags;
  EXPECT_EQ(flags[2], 1);
  EXPECT_EQ(flags[3], 0);  // Mn2 has Mag 0
  EXPECT_EQ(flags[1], 0);
}

TEST(Moment_Atoms, WithoutPropagationVectorsVekIsZeroAndFlagsVectorOne) {
  phase(1, 5, 1).Nvk = 0;
  // The line asks for vector 2, but with Nvk 0 the stored Vek becomes 0 and the flag goes to entry
  // 1, leaving entry 2 clear.
  read_block(1, "Fe1 MFE3 1 2 0 0 0 0.5 1 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n");
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(atom(1).Vek, 0);
  EXPECT_EQ(job::Phase(1).Magnetic_Vector_Flags[1], 1);
  EXPECT_EQ(job::Phase(1).Magnetic_Vector_Flags[2], 0);
}

// A negative Vek names vector |Vek| together with its opposite (the
// structure factor counts the atom for both): it reads, flagging |Vek|.
TEST(Moment_Atoms, NegativeVekNamesItsVectorAndTheOpposite) {
  phase(1, 1, 1).Nvk = -1;
  read_block(1, "Fe1 MFE3 1 -1 0 0 0 0.5 1 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n");
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(atom(1).Vek, -1);
  EXPECT_EQ(job::Phase(1).Magnetic_Vector_Flags[1], 1);
}

TEST(Moment_Atoms, FourCharacterLabelReads) {
  phase(1, 1, 1).Nvk = 1;
  read_block(1, "Fe12 MFE3 0 0 0 0 0 0.5 1 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n");
  EXPECT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(atom(1).Label, "Fe12");
}

// Magnetic atoms take labels of up to six characters, as nuclear atoms do,
// on the first line of each kind; a seventh character is refused.
TEST(Magnetic_Atom_Labels, UpToSixCharactersOnEveryKind) {
  struct Kind {
    const char* name;
    int jbt;
    const char* rest;  // the atom's lines after the label
  };
  // Each rest begins with a blank, which separates the label from the species. The moment kind
  // needs ten numbers on its first line and three lines after it; the other two kinds need nine
  // numbers and one line.
  const Kind kinds[] = {
      {"moments", 1, " MFE3 0 0 0 0 0 0.5 1 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n"},
      {"dependent", 15, " MFE3 0 0 0 0 0 0.5 1 0 0\n0 0 0 0 0\n"},
      {"form_factor_type", 10, " MFE3 0 0 0 0 0 0.5 1 0 0\n0 0 0 0 0\n"},
  };
  for (const Kind& k : kinds) {
    for (const std::string label : {"Fe12", "Fe1_a", "Fe1_ab", "Fe1_abc"}) {
      SCOPED_TRACE(std::string(k.name) + " " + label);
      // Every round declares phase 1 again, and the seven-character label leaves an error set.
      // Without the reset, the first label of the next kind would start with that error.
      tavelox::test_support::run_resets();
      phase(1, k.jbt, 1).Nvk = 1;
      read_block(1, label + k.rest);
      if (label.size() <= 6) {
        ASSERT_EQ(error_code(), 0) << joined_messages();
        EXPECT_EQ(atom(1).Label, label);
        EXPECT_EQ(atom(1).Species, "MFE3");
      } else {
        EXPECT_NE(error_code(), 0);
      }
    }
  }
}

TEST(Dependent_Atoms, MomentPairThenContributionsAndTheirFlags) {
  phase(1, -15, 2).Nvk = 3;
  read_block(1, fixture("dependent_atoms.blk"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(atom(1).N_t, 1);
  EXPECT_EQ(atom(1).Nki, 2);
  // Dep and Dvek count contributions from zero. Contribution 1 has Dep 1 and Dvek 2, which sets
  // nuclear flag 2 below; contribution 2 names vector 3 with Dep 0 and leaves flag 3 clear.
  EXPECT_EQ(atom(1).Dep[0], 1);
  EXPECT_EQ(atom(1).Dvek[0], 2);
  EXPECT_EQ(atom(1).Dep[1], 0);
  EXPECT_EQ(atom(1).Dvek[1], 3);
  expect_slots({{1, 'P', 6, 1.5f},   {1, 'P', 12, 0.125f}, {1, 'C', 6, 41.0f},  {1, 'C', 12, 71.0f},
                {1, 'P', 19, 0.01f}, {1, 'P', 25, 0.07f},  {1, 'C', 19, 81.0f}, {1, 'C', 25, 91.0f},
                {1, 'P', 26, 0.11f}, {1, 'P', 32, 0.17f},  {1, 'C', 32, 101.0f}, {2, 'P', 13, 0.001f},
                {2, 'C', 13, 111.0f}});
  const auto& phase1 = job::Phase(1);
  EXPECT_EQ(phase1.Nuclear_Vector_Flags[0], 1);
  EXPECT_EQ(phase1.Nuclear_Vector_Flags[2], 1);
  EXPECT_EQ(phase1.Nuclear_Vector_Flags[3], 0);  // Dep = 0 sets no flag
  EXPECT_EQ(phase1.Magnetic_Vector_Flags[2], 1);
}

// Entry 0 of the nuclear flags stands for the fundamental reflections. It is set here with no atom
// read, so it must not depend on the atom loop.
TEST(Dependent_Atoms, PhaseWithoutAtomsStillFlagsTheFundamentalReflections) {
  phase(1, 15, 0);
  read_block(1, "");
  ASSERT_EQ(error_code(), 0);
  EXPECT_EQ(job::Phase(1).Nuclear_Vector_Flags[0], 1);
}

TEST(Dependent_Atoms, SixContributionsFillSlotsUpToSixty) {
  phase(1, 15, 1).Nvk = 1;
  std::string block = "Fe1 MFE3 0 0 0 0 0 0.5 1 0 6\n0 0 0 0 0\n";
  // A contribution takes seven slots from 19 on, so number s ends at slot 18 + 7s: 25 for the
  // first and 60 for the sixth. The seventh value, s.5, and the seventh code, s, land in that last
  // slot.
  for (int s = 1; s <= 6; ++s) block += "0 0 0 0 0 0 " + std::to_string(s) + ".5 0 0\n0 0 0 0 0 0 " + std::to_string(s) + "\n";
  read_block(1, block);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_FLOAT_EQ(P(1, 25), 1.5f);
  EXPECT_FLOAT_EQ(P(1, 60), 6.5f);
  EXPECT_FLOAT_EQ(C(1, 60), 6.0f);
}

// Model pairs fill seven slots each from 19 on, so the last slot shows how many pairs were read:
// 39 for three, 53 for five, 32 for two. Slot 33 of atom 6 must therefore stay zero.
TEST(Form_Factor_Type_Atoms, SubBlocksByNTypeAndSpecies) {
  phase(1, 10, 7).Nvk = 1;
  read_block(1, fixture("form_factor_type_atoms.blk"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  // N_type 3: the moment pair, then the beta pair with six codes taken.
  expect_slots({{1, 'P', 6, 1.0f},   {1, 'P', 12, 0.5f},  {1, 'C', 6, 11.0f},  {1, 'C', 12, 41.0f},
                {1, 'P', 13, 0.01f}, {1, 'P', 15, 0.03f}, {1, 'C', 13, 51.0f}, {1, 'C', 18, 0.0f}});
  EXPECT_EQ(job::Phase(1).Magnetic_Vector_Flags[1], 1);  // Vek 0 counts as vector 1
  // N_type 6 reads nothing more; HXAP three pairs, MULT five, DIPO and QUAD two.
  expect_slots({{3, 'P', 39, 3.7f}, {3, 'C', 39, 61.0f}, {4, 'P', 53, 5.7f}, {4, 'C', 53, 71.0f},
                {4, 'P', 13, 0.01f}, {4, 'C', 13, 81.0f}, {5, 'P', 32, 2.7f}, {6, 'P', 32, 2.7f},
                {6, 'P', 33, 0.0f}});
  const auto& models = job::Job().Phase_Areas.Models;
  // Spc is the one-based number of the atom's record, so atom 3 with Spc 1 owns Orbital[0]. The
  // count is asserted first because the checks below index the table.
  ASSERT_EQ(models.Orbital_Count, 4);
  EXPECT_EQ(atom(3).Spc, 1);
  EXPECT_EQ(atom(4).Spc, 2);
  EXPECT_EQ(atom(5).Spc, 3);
  EXPECT_EQ(atom(6).Spc, 4);
  EXPECT_EQ(models.Orbital[0].Integers, (std::array<int, 6>{1, 2, 0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(models.Orbital[0].Angle, 30.0f);
  EXPECT_EQ(models.Orbital[0].Axis, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));  // zero axis made z
  EXPECT_FALSE(models.Orbital[0].Explicit_Frame);
  EXPECT_EQ(models.Orbital[1].Integers, (std::array<int, 6>{4, 4, 4, 4, 6, 6}));
  EXPECT_EQ(models.Orbital[1].Axis, (std::array<float, 3>{1.0f, 1.0f, 0.0f}));
  // DIPO with a frame line of two integers and four labels.
  EXPECT_TRUE(models.Orbital[2].Explicit_Frame);
  EXPECT_EQ(models.Orbital[2].Frame_Text, "    1 2 O1 O2 O3 O4");
  // The frame line replaces the angle and axis, which keep 0 and the z direction.
  EXPECT_FLOAT_EQ(models.Orbital[2].Angle, 0.0f);
  EXPECT_EQ(models.Orbital[2].Axis, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
  EXPECT_FLOAT_EQ(models.Orbital[3].Angle, 10.0f);
  // SASH in this kind: KLJ lower-cased, pairs into the first two integers.
  ASSERT_EQ(models.Sash_Count, 1);
  // SASH records have their own numbering: this atom gets 1 although four Orbital records come
  // before it.
  EXPECT_EQ(atom(7).Spc, 1);
  const auto& sash = models.Sash[0];
  EXPECT_EQ(sash.Model_Type, "klj");
  EXPECT_EQ(sash.H, 3);
  EXPECT_EQ(sash.Indices[0], (std::array<int, 3>{4, 1, 0}));
  EXPECT_EQ(sash.Indices[1], (std::array<int, 3>{6, 1, 0}));
  EXPECT_EQ(sash.Indices[2], (std::array<int, 3>{6, 2, 0}));
  EXPECT_EQ(sash.Indices[3], (std::array<int, 3>{0, 0, 0}));
  // Sum 0.9 truncates to 0: the diagonal becomes 1, the off-diagonal zeros stay.
  EXPECT_EQ(sash.Matrix, (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_TRUE(written().empty());
}

// type_line and indices are input; type, matrix and triples are the expected record. Empty indices
// stand for a case without harmonics.
struct Sash_Case {
  std::string name;
  std::string type_line;  // model type, H and the nine matrix values
  std::string indices;
  std::string type;
  std::array<float, 9> matrix;
  std::vector<std::array<int, 3>> triples;
};
// GoogleTest finds this overload through the type's namespace and shows the case name in place of
// a dump of the struct.
void PrintTo(const Sash_Case& c, std::ostream* os) { *os << c.name; }

std::vector<Sash_Case> sash_cases() {
  return {
      {"zero_matrix_is_identity", "ylmp 2 0 0 0 0 0 0 0 0 0", "2 0 1 4 -2 1", "ylmp", {1, 0, 0, 0, 1, 0, 0, 0, 1},
       {{2, 0, 1}, {4, -2, 1}}},
      {"upper_case_type", "YLMP 1 0.5 0.5 0 0 1 0 0 0 1", "3 1 0", "ylmp", {0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 1},
       {{3, 1, 0}}},
      {"storage_order", "klj 1 1 2 3 4 5 6 7 8 9", "4 1", "klj", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {{4, 1, 0}}},
      {"no_harmonics", "ylmp 0 1 0 0 0 1 0 0 0 1", "", "ylmp", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {}},
  };
}

class Sash_Lines : public ::testing::TestWithParam<Sash_Case> {};

TEST_P(Sash_Lines, FillTheRecordOfTheAtom) {
  const Sash_Case& c = GetParam();
  phase(1, 0, 1);
  // The lines of the atom itself are the same in every case. A case without indices still sends a
  // line holding 0, so the block keeps its length.
  read_block(1, "S1 SASH 0 0 0 0.5 1 0 0 4 0\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n"
                "0 0 0 0 0 0 0\n" +
                    c.type_line + "\n" + (c.indices.empty() ? "0\n" : c.indices + "\n"));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const auto& r = job::Job().Phase_Areas.Models.Sash[0];
  EXPECT_EQ(r.Model_Type, c.type);
  EXPECT_EQ(r.Matrix, c.matrix);
  // All twelve triples are compared, so entries past those of the case must be zero.
  for (std::size_t t = 0; t < 12; ++t) {
    const std::array<int, 3> want = t < c.triples.size() ? c.triples[t] : std::array<int, 3>{0, 0, 0};
    EXPECT_EQ(r.Indices[t], want) << t;
  }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Records, Sash_Lines, ::testing::ValuesIn(sash_cases()),
                         [](const auto& test_case) { return test_case.param.name; });

// The parameterised suite runs as Records/Sash_Lines, which is why a plain TEST can use the same
// suite name.
TEST(Sash_Lines, RecordsAreNumberedAcrossPhasesInFileOrder) {
  const std::string atom_lines = "0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n";
  // h serves both as H and as the first index, so a record shows which atom it came from. One
  // triple is written even when h is 2 or 3.
  auto sash = [&](const std::string& label, int h) {
    return label + " SASH 0 0 0 0.5 1 0 0 4 0\n" + atom_lines + "ylmp " + std::to_string(h) +
           " 0 0 0 0 0 0 0 0 0\n" + std::to_string(h) + " 0 0\n";
  };
  phase(1, 0, 2);
  phase(2, 0, 1);
  read_block(1, sash("S1", 1) + sash("S2", 2));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  read_block(2, sash("S3", 3));
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const auto& models = job::Job().Phase_Areas.Models;
  EXPECT_EQ(models.Sash_Count, 3);
  EXPECT_EQ(atom(1).Spc, 1);
  EXPECT_EQ(atom(2).Spc, 2);
  // S3 is the first atom of phase 2, yet it is atom 3 with record 3: neither count restarts with a
  // phase.
  EXPECT_EQ(atom(3).Spc, 3);
  EXPECT_EQ(models.Sash[2].H, 3);
  EXPECT_EQ(models.Sash[2].Indices[0][0], 3);
}

TEST(Model_Lines, FiftiethModelAtomReadsAndTheNextFails) {
  const std::string pairs = "0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n1 1\n0 0 0 1\n";
  std::string block;
  // Each atom takes eight lines: its label line and the seven of pairs.
  for (int i = 1; i <= 51; ++i) block += "Q" + std::to_string(i) + " QUAD 0 0 0 0 0 0.5 1 4 0\n" + pairs;
  phase(1, 10, 51).Nvk = 1;
  read_block(1, block);
  EXPECT_EQ(error_code(), 100);
  EXPECT_EQ(messages().front(), " Too many form-factor model atoms ! Maximum number:     50");
  EXPECT_EQ(messages().back(), tavelox::textio::trim_right(check_line(50 * 8 + 6)));
  // The refused atom must not raise the count.
  EXPECT_EQ(job::Job().Phase_Areas.Models.Orbital_Count, 50);
  EXPECT_EQ(atom(50).Spc, 50);
}

}  // namespace
}  // namespace refine::control::test
