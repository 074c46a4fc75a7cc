// The nuclear atom kind, the warnings and remarks shared by every kind, the
// connectivity remarks, the multiple-cell transformation, and the errors of
// broken blocks with their line numbers.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/control/tests/test_control_support.h"

namespace refine::control::test {
namespace {

// One expected number of one atom. Atoms and slots both count from 1, as the P and C helpers take
// them, so {2, 'P', 13, 0.01f} means P(13) of atom 2.
struct Slot_Value {
  int atom;
  char what;  // 'P' value, 'C' code
  int slot;
  float value;
};

// The same block text is read under several values of Jbt. What differs between the cases is the
// expected list, above all its codes.
struct Nuclear_Case {
  std::string name;
  int jbt;
  std::vector<Slot_Value> expected;
};
// googletest finds PrintTo by the argument's namespace and then shows the case name in its reports
// instead of the raw bytes of the struct. It has to stay in the namespace of Nuclear_Case.
void PrintTo(const Nuclear_Case& c, std::ostream* os) { *os << c.name; }

// Values as written in nuclear_kinds.blk: six atoms with N_t 0, 2, 3, -2, 4, 5.
std::vector<Slot_Value> nuclear_values() {
  // The zeros matter as much as the numbers, because they show where a sub-block ends. Atom 5 (N_t
  // 4) has values up to slot 30 and 0 in slots 31 and 32, while atom 6 (N_t 5) reaches slot 32 and
  // fills slots 13 and 18 as well. Atom 4 (N_t -2) keeps 0 in slot 13, where atom 2 (N_t 2) has
  // 0.01.
  return {{1, 'P', 1, 0.125f},  {1, 'P', 3, 0.375f},  {1, 'P', 5, 1.0f},    {2, 'P', 13, 0.01f},
          {2, 'P', 18, 0.006f}, {3, 'P', 4, 0.3f},    {4, 'P', 1, 0.2f},    {4, 'P', 13, 0.0f},
          {5, 'P', 19, 1.1f},   {5, 'P', 25, 1.7f},   {5, 'P', 26, 2.1f},   {5, 'P', 30, 2.5f},
          {5, 'P', 31, 0.0f},   {5, 'P', 32, 0.0f},   {6, 'P', 19, 3.1f},   {6, 'P', 32, 4.7f},
          {6, 'P', 13, 0.011f}, {6, 'P', 18, 0.016f}};
}

// Builds three cases on one list of values: Jbt 0 adds the codes as written, Jbt 6 checks the
// values alone, and Jbt -2 adds a zero for every code it looks at.
std::vector<Nuclear_Case> nuclear_cases() {
  std::vector<Nuclear_Case> cases;
  std::vector<Slot_Value> refined = nuclear_values();
  // The eight codes all differ, so a code that lands in a neighbouring slot or atom fails the
  // comparison instead of matching by chance.
  for (const Slot_Value& c : std::vector<Slot_Value>{{1, 'C', 1, 11.0f},
                                                     {1, 'C', 3, 31.0f},
                                                     {2, 'C', 4, 41.0f},
                                                     {2, 'C', 13, 51.0f},
                                                     {2, 'C', 15, 71.0f},
                                                     {5, 'C', 25, 81.0f},
                                                     {5, 'C', 26, 91.0f},
                                                     {6, 'C', 13, 101.0f}})
    refined.push_back(c);
  cases.push_back({"refined_phase", 0, refined});
  cases.push_back({"mode_phase_atoms", 6, nuclear_values()});
  // |Jbt| = 2: the values as read, every code 0.
  std::vector<Slot_Value> fixed = nuclear_values();
  // Six atoms times eight slots give 48 checks. They take in the code slots that are nonzero under
  // Jbt 0, so a code that is read but not cleared shows up here.
  for (int g = 1; g <= 6; ++g)
    for (int k : {1, 3, 4, 13, 15, 25, 26, 64}) fixed.push_back({g, 'C', k, 0.0f});
  cases.push_back({"fixed_phase", -2, fixed});
  return cases;
}

class Nuclear_Kinds : public ::testing::TestWithParam<Nuclear_Case> {};

// The phase is set up first, since its Jbt decides how the lines are taken. Then the fixture is
// read and the labels, integers, remarks and slots of its atoms are compared.
TEST_P(Nuclear_Kinds, ReadsValuesCodesAndSubBlocksByNt) {
  const Nuclear_Case& c = GetParam();
  phase(1, c.jbt, 6);
  std::string text = fixture("nuclear_kinds.blk");
  // A phase with Jbt 6 goes on to the vector modes and amplitudes after its last atom. The fixture
  // ends with the atoms, so the smallest valid mode lines are appended for this case.
  if (c.jbt == 6) text += "V_MODES 1\n 1 Fe1 GM1+ 0 0 1 1.0\nA_MODES 1 1\nA1 0.1 0\n";
  read_block(1, text);
  // ASSERT ends the test at once. After a failed read the atom checks below would only add
  // misleading failures, and the collected messages give the real reason.
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(atom(1).Label, "Fe1");
  EXPECT_EQ(atom(1).Species, "FE");
  EXPECT_EQ(atom(2).In, 1);
  EXPECT_EQ(atom(2).Fin, 4);
  EXPECT_EQ(atom(2).N_t, 2);
  EXPECT_EQ(atom(2).Remark, "# O site");
  EXPECT_EQ(atom(4).N_t, -2);
  EXPECT_EQ(atom(5).Spc, 7);
  EXPECT_TRUE(atom(1).Remark.blank());
  for (const Slot_Value& v : c.expected) {
    // The expectation sits in a loop and would not say which entry failed. The trace adds, for
    // example, "P(13) of atom 2".
    SCOPED_TRACE(std::string(1, v.what) + "(" + std::to_string(v.slot) + ") of atom " + std::to_string(v.atom));
    EXPECT_FLOAT_EQ(v.what == 'P' ? P(v.atom, v.slot) : C(v.atom, v.slot), v.value);
  }
  // Nothing may be written for a valid block, so every atom of the fixture has to stay within the
  // limits that the warning cases below probe.
  EXPECT_TRUE(written().empty());
}

// The lambda turns the case name into the suffix of the test name. googletest accepts only
// letters, digits and underscores there, and the names within one instantiation must differ.
INSTANTIATE_TEST_SUITE_P(Blocks, Nuclear_Kinds, ::testing::ValuesIn(nuclear_cases()),
                         [](const auto& test_case) { return test_case.param.name; });

// Atoms are numbered through all phases. With 2 atoms in phase 1 and 1 in phase 2, the first atom
// of phase 3 is number 2 + 1 + 1 = 4. Atom 3 belongs to phase 2, which is not read here, and must
// stay blank.
TEST(Atom_Block, AtomsOfLaterPhasesFollowThoseOfEarlierOnes) {
  phase(1, 0, 2);
  phase(2, 0, 1);
  phase(3, 0, 1);
  read_block(3, "Zn1 ZN 0.5 0.5 0.5 0.1 1 0 0 0 0\n0 0 0 0 0\n");
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(atom(4).Label, "Zn1");
  EXPECT_TRUE(atom(3).Label.blank());
}

// The transformation lines do not depend on the atoms: with Nat 0 they are still read, for each of
// these five values of Jbt.
TEST(Atom_Block, TransformationIsReadForAPhaseWithoutAtoms) {
  for (const int jbt : {0, 1, -4, 10, 15}) {
    SCOPED_TRACE(jbt);
    // The loop runs five reads inside one test, so the state is cleared by hand. Otherwise a
    // matrix left by the previous Jbt could make the next pass succeed.
    test::Reset_Control_State();
    job::Phase_Control& p = phase(1, jbt, 0);
    // A negative Jdi counts like a positive one here: -2 asks for the transformation just as 2
    // does.
    p.Jdi = -2;
    // The translation starts with values that the fixture does not hold, so a read that leaves T
    // alone is noticed.
    p.Multiple_Cell_Transformation.T = {9.0f, 9.0f, 9.0f};
    read_block(1, fixture("transformation_only.blk"));
    ASSERT_EQ(error_code(), 0) << joined_messages();
    const auto& t = job::Phase(1).Multiple_Cell_Transformation;
    EXPECT_EQ(t.M[0], (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(t.M[1], (std::array<float, 3>{-1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(t.M[2], (std::array<float, 3>{0.0f, 0.0f, 2.0f}));
    EXPECT_EQ(t.T, (std::array<float, 3>{0.5f, 0.0f, 0.25f}));
  }
}

// Any other Jdi must put the transformation back to its default, not merely skip its lines. The
// phase therefore starts with a changed matrix and translation, and the block is empty because
// nothing has to be read.
TEST(Atom_Block, TransformationIsTheIdentityWithoutJdiTwo) {
  job::Phase_Control& p = phase(1, 0, 0);
  p.Jdi = 1;
  p.Multiple_Cell_Transformation.M[0][1] = 5.0f;
  p.Multiple_Cell_Transformation.T = {1.0f, 2.0f, 3.0f};
  read_block(1, "");
  ASSERT_EQ(error_code(), 0);
  // p refers to the phase itself, so it shows the state after the read. The matrix is compared
  // with that of a freshly constructed transformation.
  EXPECT_EQ(p.Multiple_Cell_Transformation.M, job::Multiple_Cell_Transformation_Type{}.M);
  EXPECT_EQ(p.Multiple_Cell_Transformation.T, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

// ---------------------------------------------------------------------------
// Warnings.
// ---------------------------------------------------------------------------
struct Warning_Case {
  // One short block together with the exact lines it must cause, in order. An empty expected list
  // is a check too: it says that the value is still tolerated.
  std::string name;
  int jbt;
  int layer_axis;
  std::string block;
  std::vector<std::string> expected;
};
void PrintTo(const Warning_Case& c, std::ostream* os) { *os << c.name; }

// The code line that follows each nuclear atom line. With N_t 0 the two lines together are the
// whole atom, which the line numbers in the broken cases rely on.
const std::string kNuclearCodes = "0 0 0 0 0\n";
// The three lines that complete a magnetic atom after its first line. The middle one holds the
// moment components, as -14.5 in moment_kind_one shows.
const std::string kMomentTail = "0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n";

// Most limits are tried from both sides. A coordinate of 1.2 passes and 1.25 warns; an isotropic
// factor of -1.0 passes and -1.5 warns; an occupation of -0.5 passes and -1.5 warns. Signs do not
// hide a large value: -1.3 as a coordinate, -0.7 as a beta and -14.5 as a moment all warn. Each
// offending number gets its own line, so three coordinates give three equal warnings. The moment
// warning comes with Jbt 1, but not with -1 or 5.
std::vector<Warning_Case> warning_cases() {
  // The text has to match letter by letter, including the blanks that pad the label. With Jbt 10
  // the same warning is spelled differently, so that case writes out its own string.
  const std::string coordinate = " Warning!!, Fractional coordidate of atom Fe1    exceeds 1.2!";
  return {
      {"x_above_limit", 0, 0, "Fe1 FE 1.25 0.1 0.1 0.5 1.0 0 0 0 0\n" + kNuclearCodes, {coordinate}},
      {"each_coordinate_apart", 0, 0, "Fe1 FE 1.25 -1.3 2.0 0.5 1.0 0 0 0 0\n" + kNuclearCodes,
       {coordinate, coordinate, coordinate}},
      {"layer_axis_c", 0, 3, "Fe1 FE 1.25 0.1 0.1 0.5 1.0 0 0 0 0\n" + kNuclearCodes, {}},
      {"x_at_limit", 0, 0, "Fe1 FE 1.2 0.1 0.1 0.5 1.0 0 0 0 0\n" + kNuclearCodes, {}},
      {"occ_minus_half", 0, 0, "Fe1 FE 0.1 0.1 0.1 0.5 -0.5 0 0 0 0\n" + kNuclearCodes, {}},
      {"occ_minus_one_and_half", 0, 0, "Fe1 FE 0.1 0.1 0.1 0.5 -1.5 0 0 0 0\n" + kNuclearCodes,
       {" Warning!!, Occupation factor of atom Fe1    is negative !"}},
      {"biso_minus_one", 0, 0, "Fe1 FE 0.1 0.1 0.1 -1.0 1.0 0 0 0 0\n" + kNuclearCodes, {}},
      {"biso_strongly_negative", 0, 0, "Fe1 FE 0.1 0.1 0.1 -1.5 1.0 0 0 0 0\n" + kNuclearCodes,
       {" Warning!!, Isotropic temperature factor of atom Fe1    is strongly negative !"}},
      {"beta_above_half", 0, 0,
       "Fe1 FE 0.1 0.1 0.1 0.5 1.0 0 0 2 0\n" + kNuclearCodes + "0.6 0.01 0.01 0 0 -0.7\n0 0 0 0 0 0\n",
       {" Warning!!, Some anisotropic Beta of atom Fe1    exceeds 0.5!",
        " Warning!!, Some anisotropic Beta of atom Fe1    exceeds 0.5!"}},
      {"form_factor_type_spelling", 10, 0, "Fe1 FE 0 0 1.25 0.1 0.1 0.5 1.0 0 0\n" + kNuclearCodes,
       {" Warning!!, Fractional coordinate of atom Fe1    exceeds 1.2!"}},
      {"moment_kind_one", 1, 0, "Fe1 MFE3 1 1 0.1 0.1 0.1 0.5 1.0 0 0 0\n0 0 0 0 0 0 0 0\n-14.5 0 0 0 0 0 0\n"
                                "0 0 0 0 0 0 0\n",
       {" Warning!!, Some magnetic moment component of atom Fe1    exceeds 14 muB!"}},
      {"moment_kind_minus_one", -1, 0, "Fe1 MFE3 1 1 0.1 0.1 0.1 0.5 1.0 0 0 0\n0 0 0 0 0 0 0 0\n-14.5 0 0 0 0 0 0\n"
                                       "0 0 0 0 0 0 0\n",
       {}},
      {"moment_kind_five", 5, 0, "Fe1 MFE3 1 1 0.1 0.1 0.1 0.5 1.0 0 0 0\n0 0 0 0 0 0 0 0\n-14.5 0 0 0 0 0 0\n"
                                 "0 0 0 0 0 0 0\n",
       {}},
  };
}

class Warnings : public ::testing::TestWithParam<Warning_Case> {};

TEST_P(Warnings, AreWrittenWithTheirOwnSpellingAndReadingGoesOn) {
  const Warning_Case& c = GetParam();
  // phase() returns the phase it has set up, which lets the layer axis be set in the same
  // statement. In layer_axis_c the value 3 silences the warning for an x of 1.25.
  phase(1, c.jbt, 1).Layer_Axis = c.layer_axis;
  // The magnetic atoms of the table name propagation vector 1, so the phase is given one. The
  // nuclear cases run with the same setting.
  job::Phase(1).Nvk = 1;
  read_block(1, c.block);
  // A warning is not an error: the scanner's code stays 0 and the block is read to its end.
  ASSERT_EQ(error_code(), 0) << joined_messages();
  // Comparing whole lists also catches a surplus warning and a wrong order, which a search for
  // single lines would miss.
  EXPECT_EQ(written(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, Warnings, ::testing::ValuesIn(warning_cases()),
                         [](const auto& test_case) { return test_case.param.name; });

// ---------------------------------------------------------------------------
// Remarks and the chemical symbols of "CONN" remarks.
// ---------------------------------------------------------------------------
struct Remark_Case {
  std::string name;
  std::string remark;    // as written after the atom's numbers
  std::string expected;  // the Remark after the block
};
void PrintTo(const Remark_Case& c, std::ostream* os) { *os << c.name; }

// A charge is overwritten with blanks, not removed, so the text behind it keeps its column: "fe+3
// 2.1" becomes "Fe", three blanks and "2.1". Only the first two symbols after CONN change, hence
// mn keeps its case in stops_after_two_symbols. CONN is recognised in either case and with or
// without a blank after the hash, and a remark without it is left alone.
std::vector<Remark_Case> remark_cases() {
  return {
      {"charges_blanked", "# CONN o-2 fe+3 2.1", "# CONN O   Fe   2.1"},
      {"stops_after_two_symbols", "# conn fe o mn 2.0", "# conn Fe O mn 2.0"},
      {"one_letter_symbols", "#CONN c n", "#CONN C N"},
      {"two_letter_at_end", "# CONN na CL", "# CONN Na Cl"},
      {"nothing_after_conn", "# CONN", "# CONN"},
      {"no_conn", "# site fe o", "# site fe o"},
      {"charge_at_end_of_remark", "# CONN o fe+", "# CONN O Fe"},
  };
}

class Remarks : public ::testing::TestWithParam<Remark_Case> {};

TEST_P(Remarks, ConnectivitySymbolsAreNormalisedInPlace) {
  const Remark_Case& c = GetParam();
  phase(1, 0, 1);
  // The remark follows the eleven fields of the atom line. N_t is 1 here and still asks for no
  // further lines, so the codes end the block.
  read_block(1, "O1  O  0.1 0.2 0.3 0.5 1.0 0 0 1 0 " + c.remark + "\n" + kNuclearCodes);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  // Trailing blanks are trimmed before the comparison. In charge_at_end_of_remark the overwritten
  // plus sign would otherwise remain as a blank after "Fe".
  EXPECT_EQ(atom(1).Remark.trimmed(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, Remarks, ::testing::ValuesIn(remark_cases()),
                         [](const auto& test_case) { return test_case.param.name; });

// The hash counts towards the eighty characters, so 79 of the 100 letters survive. The second atom
// has no hash on its line, and the remark it held before the read must not be cleared.
TEST(Atom_Block, RemarkIsCutToEightyCharactersAndKeptWithoutHash) {
  phase(1, 0, 2);
  job::Atom(2).Remark = "# earlier";
  const std::string long_remark = "#" + std::string(100, 'x');
  read_block(1, "A1 C 0 0 0 0 1 0 0 0 0 " + long_remark + "\n" + kNuclearCodes + "A2 C 0 0 0 0 1 0 0 0 0\n" +
                    kNuclearCodes);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(atom(1).Remark.view(), long_remark.substr(0, 80));
  EXPECT_EQ(atom(2).Remark, "# earlier");
}

// ---------------------------------------------------------------------------
// Broken blocks: each error with its code, its message and its line number.
// ---------------------------------------------------------------------------
struct Broken_Case {
  std::string name;
  int jbt;
  int nat;
  int nvk;
  std::string block;
  // The value -99 is a marker of this table and not a code to compare: the test then asks only for
  // a code above 0. Other values, such as -1 at the end of the text, are compared exactly.
  int code;              // 100, or the scanner's code (> 0: any malformed-line code)
  // An empty string means that no particular message is looked for.
  std::string message;   // a message line, exactly
  int line;              // the line named by the check line (0: none expected)
};
void PrintTo(const Broken_Case& c, std::ostream* os) { *os << c.name; }

std::string sash_atom(const std::string& label, const std::string& type, int h, const std::string& indices) {
  return label + " SASH 0 0 0 0.5 1.0 0 0 4 0\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n"
                 "0 0 0 0 0 0 0\n" +
         type + " " + std::to_string(h) + " 0 0 0 0 0 0 0 0 0\n" + indices + "\n";
}

std::string many_sash_atoms(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += sash_atom("S" + std::to_string(i), "ylmp", 1, "1 0 1");
  return s;
}

std::vector<Broken_Case> broken_cases() {
  const std::string moment_atom = "Fe1 MFE3 1 1 0 0 0 0.5 1.0 0 0 0\n" + kMomentTail;
  std::vector<Broken_Case> cases = {
      {"label_of_seven_characters", 0, 1, 0, "Fe12345 FE 0 0 0 0 1 0 0 0 0\n" + kNuclearCodes, -99, "", 1},
      {"magnetic_label_of_seven_characters", 1, 1, 1, "Fe12345 MFE3 1 1 0 0 0 0.5 1.0 0 0 0\n" + kMomentTail, -99, "",
       1},
      {"letter_in_number", 0, 2, 0,
       "Fe1 FE 0 0 0 0 1 0 0 0 0\n" + kNuclearCodes + "! comment\nO1 O 0 0 x 0 1 0 0 0 0\n" + kNuclearCodes, -99, "",
       4},
      {"integer_beyond_range", 0, 1, 0, "Fe1 FE 0 0 0 0 1 99999999999 0 0 0\n" + kNuclearCodes, -124, "", 1},
      {"end_of_file_in_codes", 0, 1, 0, "Fe1 FE 0 0 0 0 1 0 0 0 0\n", -1, "", 0},
      {"sash_type", 0, 1, 0, sash_atom("Fe1", "ylm", 1, "1 0 1"), 100,
       " Error in the type of SASH! allowed types: ylmp or klj !", 7},
      {"sash_harmonics_above_twelve", 0, 1, 0, sash_atom("Fe1", "ylmp", 13, "1 0 1"), 100,
       " Number of harmonics out of range (0 to 12) in the SASH model of atom Fe1", 7},
      {"sash_atoms_above_fifty", 0, 51, 0, many_sash_atoms(51), 100, " Too many SASH atoms ! Maximum number:     50",
       50 * 8 + 6},
      {"dependent_contributions_above_six", 15, 1, 1, "Fe1 FE 1 1 0 0 0 0.5 1 0 7\n" + kNuclearCodes, 100,
       " Too many dependent contributions (maximum 6) for atom Fe1", 1},
      {"member_before_group_start", -4, 1, 0, "C2 C 0 0 0 0.5 1 0 0 0 0\n0 0 0 0 0 0\n", 100,
       " Group member C2 comes before any group start of its phase (a label whose number is 1)", 1},
      {"moment_vector_beyond_table", 1, 1, 1, "Fe1 MFE3 1 385 0 0 0 0.5 1.0 0 0 0\n" + kMomentTail, 100,
       " Propagation vector number out of range (0 to 384) for atom Fe1:    385", 4},
      {"dependent_vector_negative", 15, 1, 1,
       "Fe1 FE 0 0 0 0 0 0.5 1 0 1\n" + kNuclearCodes + "0 0 0 0 0 0 0 1 -2\n0 0 0 0 0 0 0\n", 100,
       " Propagation vector number out of range (0 to 384) for atom Fe1:     -2", 4},
      {"vector_modes_zero", 6, 0, 0, "V_MODES 0\n", 100, " Number of vector modes equal to ZERO !", 1},
      {"amplitudes_above_table", 6, 0, 0, "V_MODES 1\n1 Fe1 GM1+ 0 0 1 1\nA_MODES 1704\n", 100,
       " Too many amplitudes ! Maximum number:   1703", 3},
      {"amplitude_line_missing", 6, 0, 0, "V_MODES 1\n1 Fe1 GM1+ 0 0 1 1\nA_MODES 2 2\nA1 0.1 0\n", -1,
       " Is the number of given amplitudes correct? Reading amplitude #      2", 0},
      // The profile line after a missing amplitude line read as an amplitude
      // named by its first number: refused at that line, not ten lines on.
      {"amplitude_line_missing_before_numbers", 6, 0, 0,
       "V_MODES 1\n1 Fe1 GM1+ 0 0 1 1\nA_MODES 2 2\nA1 0.1 0\n0.00232896 0.40000 0.0\n", 100,
       " Is the number of given amplitudes correct? Reading amplitude #      2", 5},
      {"polarisation_vector_missing", 6, 0, 0, "V_MODES 2\n1 Fe1 GM1+ 0 0 1 1\nA_MODES 1 1\n", -99,
       " Is the number of given polarisation vectors correct? Reading pol.vec. #      2", 0},
      {"frame_line_unreadable", 10, 1, 1,
       "Fe1 DIPO 0 0 0 0 0 0.5 1 4 0\n" + kNuclearCodes +
           "0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n1 2 3 4 5 6\n1.5 2 O1 O2\n",
       -99, "", 8},
      // An atom line that ends early would leave its missing values at zero.
      {"nuclear_line_without_occupancy", 0, 1, 0, "Fe1 FE 0.1 0.2 0.3 0.5\n" + kNuclearCodes, 100,
       " Missing values on the line of atom Fe1: 6 of its 11 fields", 1},
      {"nuclear_line_without_n_t", 0, 2, 0,
       "Fe1 FE 0 0 0 0 1 0 0 0 0\n" + kNuclearCodes + "! comment\nO1 O 0.1 0.2 0.3 0.5 1.0 0 0\n" + kNuclearCodes, 100,
       " Missing values on the line of atom O1: 9 of its 11 fields", 4},
      {"moment_line_without_moment", 1, 1, 1, "Fe1 MFE3 1 1 0 0 0 0.5 1.0\n" + kMomentTail, 100,
       " Missing values on the line of atom Fe1: 9 of its 12 fields", 1},
      {"dependent_line_without_occupancy", 15, 1, 1, "Fe1 FE 1 1 0 0 0 0.5\n" + kNuclearCodes, 100,
       " Missing values on the line of atom Fe1: 8 of its 11 fields", 1},
      {"form_factor_line_without_n_t", 10, 1, 1, "Fe1 DIPO 0 0 0 0 0 0.5 1\n" + kNuclearCodes, 100,
       " Missing values on the line of atom Fe1: 9 of its 11 fields", 1},
      {"group_line_without_occupancy", -4, 1, 0, "C1 C 0 0 0 0.5\n0 0 0 0 0 0\n", 100,
       " Missing values on the line of atom C1: 6 of its 11 fields", 1},
  };
  return cases;
}

class Broken_Blocks : public ::testing::TestWithParam<Broken_Case> {};

TEST_P(Broken_Blocks, StopWithTheirMessageAndLineNumber) {
  const Broken_Case& c = GetParam();
  // Nat is passed on as given, so a case may promise more atoms than its text holds, or none at
  // all when only mode lines are tested.
  phase(1, c.jbt, c.nat).Nvk = c.nvk;
  read_block(1, c.block);
  // The messages are joined once and attached to each check, so any failure shows the full report
  // of the reader.
  const std::string report = joined_messages();
  if (c.code == -99) {
    // A malformed line: the scanner's own code.
    EXPECT_GT(error_code(), 0) << report;
  } else {
    EXPECT_EQ(error_code(), c.code) << report;
  }
  const auto lines = messages();
  if (!c.message.empty()) {
    // The message may stand anywhere in the report, but it must be a complete line. A part of a
    // line does not count.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.message), lines.end()) << report;
  }
  if (c.line > 0) {
    // Taking back() of an empty vector is undefined, so the test has to stop here when no message
    // was written.
    ASSERT_FALSE(lines.empty());
    // The check line has to be the last one written. Trailing blanks are cut from the expected
    // text before the two are compared.
    EXPECT_EQ(lines.back(), tavelox::textio::trim_right(check_line(c.line))) << report;
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, Broken_Blocks, ::testing::ValuesIn(broken_cases()),
                         [](const auto& test_case) { return test_case.param.name; });

// The solution files of the searches and older control files end an atom's
// line at N_t: the missing Spc is 0, and the line is no error.
TEST(Atom_Block, LinesEndingAtNtReadSpcAsZero) {
  // The first atom has ten fields and ends at N_t, the second has all eleven. Reading both in one
  // block shows that the short line does not take its missing number from the line below.
  phase(1, 0, 2);
  read_block(1, "Fe1 FE 0.1 0.2 0.3 0.5 1 0 0 0\n" + kNuclearCodes + "O1 O 0.4 0.5 0.6 0.7 0.5 0 0 0 3\n" +
                    kNuclearCodes);
  EXPECT_EQ(error_code(), 0) << joined_messages();
  EXPECT_EQ(job::Atom(1).Spc, 0);
  // The array of the atom counts from 0, unlike the P helper: P[2] is slot 3, the third
  // coordinate, and P[4] is slot 5, the occupation.
  EXPECT_FLOAT_EQ(job::Atom(1).P[2], 0.3f);
  EXPECT_FLOAT_EQ(job::Atom(1).P[4], 1.0f);
  EXPECT_EQ(job::Atom(2).Spc, 3);
  EXPECT_FLOAT_EQ(job::Atom(2).P[4], 0.5f);
}

// The limit applies to the sum over the phases up to the one being read: 800 + 31 = 831 is
// refused, while 800 + 30 = 830 just fits.
TEST(Atom_Block, PhasesWhoseAtomsPassTheTableAreRefusedBeforeAnyLine) {
  phase(1, 0, 800);
  phase(2, 0, 31);
  read_block(2, "Fe1 FE 0 0 0 0 1 0 0 0 0\n" + kNuclearCodes);
  EXPECT_EQ(error_code(), 100);
  EXPECT_EQ(messages().front(), " Too many atoms ! The atoms of phase  2 pass the maximum number:   830");
  // A line count of 0 proves that the refusal comes before the reader touches the block.
  EXPECT_EQ(tavelox::strings::FindFMT_Line_Count, 0);
  // The error code and the phases of the refused read must be gone before the second half, which
  // expects a code of 0.
  test::Reset_Control_State();
  phase(1, 0, 800);
  phase(2, 0, 30);
  std::string block;
  for (int i = 0; i < 30; ++i) block += "Fe1 FE 0 0 0 0 1 0 0 0 0\n" + kNuclearCodes;
  read_block(2, block);
  EXPECT_EQ(error_code(), 0) << joined_messages();
  // The last atom of phase 2 fills the last place of the table, number 830.
  EXPECT_EQ(atom(830).Label, "Fe1");
}

// A failed read is not rolled back. The text ends where the codes of the second atom should
// follow, yet the first atom is complete and the second already has its label. Callers must look
// at the error code and not at whether atoms are filled.
TEST(Atom_Block, AtomsReadBeforeAFailureStay) {
  phase(1, 0, 2);
  read_block(1, "Fe1 FE 0.1 0 0 0 1 0 0 0 0\n" + kNuclearCodes + "O1 O 0 0 0 0 1 0 0 0 0 0 0\n");
  EXPECT_EQ(error_code(), -1);
  EXPECT_EQ(atom(1).Label, "Fe1");
  EXPECT_FLOAT_EQ(P(1, 1), 0.1f);
  EXPECT_EQ(atom(2).Label, "O1");
}

}  // namespace
}  // namespace refine::control::test
