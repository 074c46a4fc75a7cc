// The atom block of the control-file writer against the atom-block reader:
// each atom fixture read, written, read again (atoms, model records, modes
// and transformation field by field) and written again (line for line);
// golden atom lines of each kind checked by hand against their layouts; the
// A_MODES forms that read back to the same flags, over every vector of a
// few amplitudes with flags -2 to 2 and over long lines up to the largest
// count.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/strings_scanner.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes.h"
#include "refine/control/control_write_detail.h"
#include "refine/control/tests/test_control_support.h"
#include "refine/job/job_dimensions.h"
#include "spacegroups/symmetry_record.h"

namespace refine::control::test {
namespace {

void Reset_Atom_Writer_State() {
  codes::Reset_Codes();
  tavelox::symmetry::Reset_Symmetry_State();
}
const bool kAtomWriterResetRegistered = tavelox::test_support::register_reset(&Reset_Atom_Writer_State);

struct Block_Case {
  const char* name;
  const char* fixture;
  int jbt;
  int nat;
  int nvk;
  int jdi;
  const char* extra;  // lines after the atoms
};

std::string PrintToString(const Block_Case& c) { return c.name; }

const Block_Case kBlocks[] = {
    {"Nuclear", "nuclear_kinds.blk", 0, 6, 0, 0, ""},
    {"NuclearWithModes", "nuclear_kinds.blk", 6, 6, 0, 0,
     "V_MODES 2\n 1 Fe1 GM1+ 0 0 1 1.0\n 2 O1 GM4- 1 0 0 0.5\nA_MODES 3 1 0 1\nA1 0.1 0\nA2 -0.2 11\nA3 0.3 0\n"},
    {"Moments", "moment_atoms.blk", 1, 2, 3, 0, ""},
    {"DependentContributions", "dependent_atoms.blk", -15, 2, 3, 0, ""},
    {"FormFactorTypes", "form_factor_type_atoms.blk", 10, 7, 1, 0, ""},
    // Labels of five and six characters on every magnetic kind, written back whole.
    {"MomentsLongLabels", "moment_atoms_long_labels.blk", 1, 2, 3, 0, ""},
    {"DependentContributionsLongLabels", "dependent_atoms_long_labels.blk", -15, 2, 3, 0, ""},
    {"FormFactorTypesLongLabels", "form_factor_type_atoms_long_labels.blk", 10, 7, 1, 0, ""},
    {"TransformationWithoutAtoms", "transformation_only.blk", 0, 0, 0, -2, ""},
    {"TransformationAfterAtoms", "nuclear_kinds.blk", 0, 6, 0, 2,
     " 0.0 1.0 0.0 0.5\n -1.0 0.0 0.0 0.0\n 0.0 0.0 2.0 0.25\n"},
};

void set_up_phase(const Block_Case& c) {
  job::Phase_Control& p = phase(1, c.jbt, c.nat);
  p.Nvk = c.nvk;
  p.Jdi = c.jdi;
}

// The atom block as the writer writes it for phase 1.
std::string written_block() {
  detail::Line_Sink w;
  job::Job().Phase_Areas.Models.Sash_Count = 0;
  job::Job().Phase_Areas.Models.Orbital_Count = 0;
  detail::write_phase_atoms(w, 1);
  EXPECT_TRUE(w.ok()) << w.message();
  return w.joined();
}

struct Atom_Fields {
  std::vector<std::string> texts;
  std::vector<double> numbers;
};

Atom_Fields atom_fields(int nat) {
  Atom_Fields f;
  for (int i = 1; i <= nat; ++i) {
    const job::Atom_Record& a = atom(i);
    f.texts.emplace_back(a.Label.view());
    f.texts.emplace_back(a.Species.view());
    f.texts.emplace_back(a.Remark.trimmed());
    for (int k = 0; k < job::kAtomSlots; ++k) {
      f.numbers.push_back(a.P[static_cast<std::size_t>(k)]);
      f.numbers.push_back(a.C[static_cast<std::size_t>(k)]);
    }
    for (int v : {a.In, a.Fin, a.N_t, a.Spc, a.Mag, a.Vek, a.Nki}) f.numbers.push_back(v);
    for (int k = 0; k < job::kMaxDependentContributions; ++k) {
      f.numbers.push_back(a.Dep[static_cast<std::size_t>(k)]);
      f.numbers.push_back(a.Dvek[static_cast<std::size_t>(k)]);
    }
  }
  const auto& m = job::Job().Phase_Areas.Models;
  f.numbers.push_back(m.Sash_Count);
  f.numbers.push_back(m.Orbital_Count);
  for (int k = 0; k < m.Sash_Count; ++k) {
    const auto& r = m.Sash[static_cast<std::size_t>(k)];
    f.texts.emplace_back(r.Model_Type.view());
    f.numbers.push_back(r.H);
    for (const auto& t : r.Indices)
      for (int x : t) f.numbers.push_back(x);
    for (float x : r.Matrix) f.numbers.push_back(x);
  }
  for (int k = 0; k < m.Orbital_Count; ++k) {
    const auto& r = m.Orbital[static_cast<std::size_t>(k)];
    f.numbers.push_back(r.Explicit_Frame);
    f.texts.emplace_back(r.Frame_Text.trimmed());
    for (int x : r.Integers) f.numbers.push_back(x);
    f.numbers.push_back(r.Angle);
    for (float x : r.Axis) f.numbers.push_back(x);
  }
  const job::Phase_Control& p = job::Phase(1);
  for (const auto& row : p.Multiple_Cell_Transformation.M)
    for (float x : row) f.numbers.push_back(x);
  for (float x : p.Multiple_Cell_Transformation.T) f.numbers.push_back(x);
  f.numbers.push_back(p.N_vector_modes);
  f.numbers.push_back(p.N_amp);
  for (int k = 0; k < p.N_amp; ++k) {
    f.numbers.push_back(p.Mode_Amplitude_Flags[static_cast<std::size_t>(k)]);
    f.texts.emplace_back(p.Mode_Amplitude_Names[static_cast<std::size_t>(k)].trimmed());
    f.numbers.push_back(job::Job().Phase_Parameters.slot(1, 1, 98 + k).Value);
    f.numbers.push_back(job::Job().Phase_Parameters.slot(1, 1, 98 + k).Code);
  }
  const auto& t = job::Job().Phase_Areas.Vector_Modes;
  for (int k = 1; k <= p.N_vector_modes && t.allocated; ++k) {
    auto& v = const_cast<job::Vector_Mode_Table&>(t).at(k, 1);
    f.texts.emplace_back(v.Atm.view());
    f.texts.emplace_back(v.Irrep.view());
    for (float x : {v.Vx, v.Vy, v.Vz, v.Coeff}) f.numbers.push_back(x);
    f.numbers.push_back(v.Nm);
  }
  return f;
}

class Atom_Block_Round_Trip : public ::testing::TestWithParam<Block_Case> {};

TEST_P(Atom_Block_Round_Trip, ReadWriteReadGivesTheSameAtomsAndLines) {
  const Block_Case& c = GetParam();
  set_up_phase(c);
  read_block(1, fixture(c.fixture) + c.extra);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const Atom_Fields first = atom_fields(c.nat);
  const std::string text = written_block();

  tavelox::test_support::run_resets();
  set_up_phase(c);
  read_block(1, text);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << text;
  const Atom_Fields second = atom_fields(c.nat);
  EXPECT_EQ(first.texts, second.texts) << text;
  ASSERT_EQ(first.numbers.size(), second.numbers.size());
  for (std::size_t k = 0; k < first.numbers.size(); ++k)
    EXPECT_NEAR(first.numbers[k], second.numbers[k], 6e-3) << "field " << k << "\n" << text;
  EXPECT_EQ(written_block(), text);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Atom_Block_Round_Trip, ::testing::ValuesIn(kBlocks),
                         [](const ::testing::TestParamInfo<Block_Case>& i) { return std::string(i.param.name); });

// Golden atom lines, checked by hand against the layouts: the nuclear line
// "(a,1x,a,2x,4f9.5,f10.5,3i4,i5,2x,a/13x,4f9.2,f10.2)", the beta lines with
// 4X, 5F9.5, F10.5, and a layer axis that scales z by c.
TEST(Atom_Lines, NuclearAtomWithBetasAndLayerAxis) {
  job::Phase_Control& p = phase(1, 0, 1);
  p.Layer_Axis = 3;
  p.Atom_Data_Level = 1;
  job::Microstructure(1).Phase_Cell_Table[0] = {4.0f, 4.0f, 20.0f, 90.0f, 90.0f, 90.0f};
  job::Atom_Record& a = job::Atom(1);
  a.Label = "O1";
  a.Species = "O";
  a.Remark = "# apical";
  a.P[0] = 0.5f, a.P[1] = 0.0f, a.P[2] = 0.25f, a.P[3] = 0.4f, a.P[4] = 1.0f;
  a.C[0] = 11.0f, a.C[3] = -21.0f;
  a.N_t = 2;
  for (int k = 0; k < 6; ++k) a.P[static_cast<std::size_t>(12 + k)] = 0.001f * static_cast<float>(k + 1);
  a.C[12] = 31.0f;
  const std::string expected =
      "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
      "!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes\n"
      "O1     O       0.50000  0.00000  5.00000  0.40000   1.00000   0   0   2    0  # apical\n"
      "                 11.00     0.00     0.00   -21.00      0.00\n"
      "      0.00100  0.00200  0.00300  0.00400  0.00500   0.00600\n"
      "        31.00     0.00     0.00     0.00     0.00      0.00\n";
  EXPECT_EQ(written_block(), expected);
  // The job data keep z as a fraction.
  EXPECT_FLOAT_EQ(job::Atom(1).P[2], 0.25f);
}

// A_MODES: flags of every listed pattern give a line that the reader
// decodes to the same flags.
struct Modes_Case {
  const char* name;
  std::vector<int> flags;
  const char* line;  // the A_MODES line written
};

std::string PrintToString(const Modes_Case& c) { return c.name; }

const Modes_Case kModes[] = {
    {"AllRefined", {1, 1, 1}, "A_MODES    3        3"},
    {"AllFixed", {0, 0, 0}, "A_MODES    3       -3"},
    {"Mixed", {1, 0, 1}, "A_MODES    3     1 0 1"},
    // The documented list (2, 1, -3, 4) would read back as the flags 2, 1, -3, 4:
    // a first flag of size 2 or less keeps the line as given.
    {"WithSpecial", {1, -1, 0, 1}, "A_MODES    4      1 -1  0  1"},
    {"AllOff", {-1, -1, -1, -1}, "A_MODES    4    -3"},
    // -3 is -N for three amplitudes, which reads as all fixed.
    {"AllOffThree", {-1, -1, -1}, "A_MODES    3     -1 -1 -1"},
    // The documented form writes the 2 alone, which loses the other flags.
    {"FirstTwo", {2, 1, 0}, "A_MODES    3     2 1 0"},
    // Zeros alone would be the reader's "no flags" marker: a number past the
    // count follows them.
    {"OneFixed", {0}, "A_MODES    1      0 -1"},
    {"TwoFixed", {0, 0}, "A_MODES    2      0  0 -1"},
    {"OffThenMinusTwo", {-1, -2}, "A_MODES    2     -1 -2"},
    {"FixedThenMinusTwo", {0, -2}, "A_MODES    2      0 -2"},
};

class A_Modes : public ::testing::TestWithParam<Modes_Case> {};

TEST_P(A_Modes, LineReadsBackToTheSameFlags) {
  const Modes_Case& c = GetParam();
  job::Phase_Control& p = phase(1, 6, 0);
  const int n = static_cast<int>(c.flags.size());
  p.N_vector_modes = 1;
  p.N_amp = n;
  for (int k = 0; k < n; ++k) {
    p.Mode_Amplitude_Flags[static_cast<std::size_t>(k)] = c.flags[static_cast<std::size_t>(k)];
    p.Mode_Amplitude_Names[static_cast<std::size_t>(k)] = "A" + std::to_string(k + 1);
  }
  job::Job().Phase_Areas.Vector_Modes.create(1, 1);
  job::Vector_Mode_Record& v = job::Job().Phase_Areas.Vector_Modes.at(1, 1);
  v = {1, "Fe1", "GM1+", 1.0f, 0.0f, 0.0f, 1.0f};
  const std::string text = written_block();
  EXPECT_NE(text.find(std::string("\n") + c.line + "\n"), std::string::npos) << text;
  tavelox::test_support::run_resets();
  phase(1, 6, 0);
  read_block(1, text);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << text;
  for (int k = 0; k < n; ++k)
    EXPECT_EQ(job::Phase(1).Mode_Amplitude_Flags[static_cast<std::size_t>(k)], c.flags[static_cast<std::size_t>(k)])
        << "amplitude " << k + 1 << "\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Flags, A_Modes, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Modes_Case>& i) { return std::string(i.param.name); });

// The flags of a mode phase written by the atom-block writer and read back
// by the atom-block reader, with the A_MODES line that carried them.
struct Flags_Read_Back {
  std::vector<int> flags;
  std::string line;
  int error = 0;
  std::string messages;
  std::string text;
};

// The full resets run before each test; between the write and the read only
// the units and the line scanner are reset and every flag is spoilt, so that
// a sweep of thousands of vectors stays quick and no flag survives unread.
Flags_Read_Back write_and_read_flags(const std::vector<int>& flags) {
  job::Phase_Control& p = phase(1, 6, 0);
  const int n = static_cast<int>(flags.size());
  p.N_vector_modes = 1;
  p.N_amp = n;
  for (int k = 0; k < n; ++k) {
    p.Mode_Amplitude_Flags[static_cast<std::size_t>(k)] = flags[static_cast<std::size_t>(k)];
    p.Mode_Amplitude_Names[static_cast<std::size_t>(k)] = "A" + std::to_string(k + 1);
  }
  job::Job().Phase_Areas.Vector_Modes.create(1, 1);
  job::Job().Phase_Areas.Vector_Modes.at(1, 1) = {1, "Fe1", "GM1+", 1.0f, 0.0f, 0.0f, 1.0f};
  Flags_Read_Back r;
  r.text = written_block();
  const std::size_t at = r.text.find("\nA_MODES ");
  if (at != std::string::npos) r.line = r.text.substr(at + 1, r.text.find('\n', at + 1) - at - 1);
  tavelox::textio::Reset_Units();
  tavelox::strings::Reset_FindFMT_State();
  p.Mode_Amplitude_Flags.fill(9);
  p.N_amp = -1;
  read_block(1, r.text);
  r.error = error_code();
  r.messages = joined_messages();
  EXPECT_EQ(p.N_amp, n) << r.line;
  r.flags.assign(p.Mode_Amplitude_Flags.begin(), p.Mode_Amplitude_Flags.begin() + n);
  return r;
}

std::string flags_text(const std::vector<int>& flags) {
  std::string s = "(";
  for (std::size_t k = 0; k < flags.size(); ++k) s += (k ? "," : "") + std::to_string(flags[k]);
  return s + ")";
}

// Every flag vector of N amplitudes with flags -2 to 2 reads back as written.
class A_Modes_Every_Flag_Vector : public ::testing::TestWithParam<int> {};

TEST_P(A_Modes_Every_Flag_Vector, ReadsBackToTheSameFlags) {
  const int n = GetParam();
  std::vector<int> flags(static_cast<std::size_t>(n), -2);
  int failures = 0;
  for (;;) {
    const Flags_Read_Back r = write_and_read_flags(flags);
    const bool same = r.error == 0 && r.flags == flags;
    EXPECT_TRUE(same) << flags_text(flags) << " written \"" << r.line << "\" reads back as " << flags_text(r.flags)
                      << " (code " << r.error << ")\n"
                      << r.messages;
    if (!same && ++failures >= 20) break;
    // The next vector, counting in base 5 over -2 .. 2.
    std::size_t k = 0;
    while (k < flags.size() && flags[k] == 2) flags[k++] = -2;
    if (k == flags.size()) break;
    ++flags[k];
  }
}

INSTANTIATE_TEST_SUITE_P(Amplitudes, A_Modes_Every_Flag_Vector, ::testing::Values(1, 2, 3, 4, 5, 6),
                         [](const ::testing::TestParamInfo<int>& i) { return "N" + std::to_string(i.param); });

// Longer lines: counts around the hundred numbers the reader takes from the
// line and up to the largest count, for the flag patterns that some line
// expresses (past the hundredth amplitude only the whole-line forms, fixed
// flags after a kept first hundred, or at most 99 amplitudes named over -1
// in the 512 characters of a line).
struct Long_Modes_Case {
  const char* name;
  int n;
  int (*flag)(int k, int n);  // flag of amplitude k (1-based)
};

std::string PrintToString(const Long_Modes_Case& c) { return c.name; }

int cycle_of_five(int k, int) { return (k * 3 + k / 7) % 5 - 2; }
int cycle_then_fixed(int k, int) { return k <= 100 ? cycle_of_five(k, 0) : 0; }
int all_refined(int, int) { return 1; }
int all_fixed(int, int) { return 0; }
int all_off(int, int) { return -1; }
int all_two(int, int) { return 2; }
int all_minus_two(int, int) { return -2; }
int alternating(int k, int) { return k % 2; }
int fixed_but_last_refined(int k, int n) { return k == n ? 1 : 0; }
int refined_but_first_fixed(int k, int) { return k == 1 ? 0 : 1; }
int first_off_then_refined(int k, int) { return k == 1 ? -1 : 1; }
// Over -1: every seventh amplitude, 0 and 1 in turn, at most 99 of them.
int sparse_over_off(int k, int) { return k % 7 == 0 && k / 7 <= 99 ? (k / 7) % 2 : -1; }
// Over -1: the last 99 amplitudes.
int last_99_over_off(int k, int n) { return k > n - 99 ? k % 2 : -1; }
// Over -1: 80 amplitudes of four digits (six characters each on the line).
int high_80_over_off(int k, int) { return k >= 1601 && k <= 1680 ? k % 2 : -1; }
int only_last_fixed_over_off(int k, int n) { return k == n ? 0 : -1; }

const Long_Modes_Case kLongModes[] = {
    {"Six_Cycle", 6, cycle_of_five},
    {"Seven_FixedButLast", 7, fixed_but_last_refined},
    {"NinetyNine_Cycle", 99, cycle_of_five},
    {"NinetyNine_AllFixed", 99, all_fixed},
    {"Hundred_Cycle", 100, cycle_of_five},
    {"Hundred_AllFixed", 100, all_fixed},
    {"Hundred_AllMinusTwo", 100, all_minus_two},
    {"Hundred_AllTwo", 100, all_two},
    {"Hundred_RefinedButFirstFixed", 100, refined_but_first_fixed},
    {"Hundred_FirstOffThenRefined", 100, first_off_then_refined},
    {"HundredOne_AllRefined", 101, all_refined},
    {"HundredOne_AllFixed", 101, all_fixed},
    {"HundredOne_AllOff", 101, all_off},
    {"HundredOne_CycleThenFixed", 101, cycle_then_fixed},
    {"HundredOne_LastRefinedOverOff", 101, last_99_over_off},
    {"HundredFifty_CycleThenFixed", 150, cycle_then_fixed},
    {"HundredFifty_Sparse", 150, sparse_over_off},
    {"ThousandEleven_Sparse", 1011, sparse_over_off},
    {"ThousandEleven_Last99", 1011, last_99_over_off},
    {"Max_AllRefined", 1703, all_refined},
    {"Max_AllFixed", 1703, all_fixed},
    {"Max_AllOff", 1703, all_off},
    {"Max_CycleThenFixed", 1703, cycle_then_fixed},
    {"Max_HighEighty", 1703, high_80_over_off},
    {"Max_OnlyLastFixed", 1703, only_last_fixed_over_off},
    {"Max_Sparse", 1703, sparse_over_off},
};

class A_Modes_Long : public ::testing::TestWithParam<Long_Modes_Case> {};

TEST_P(A_Modes_Long, ReadsBackToTheSameFlags) {
  const Long_Modes_Case& c = GetParam();
  std::vector<int> flags;
  for (int k = 1; k <= c.n; ++k) flags.push_back(c.flag(k, c.n));
  const Flags_Read_Back r = write_and_read_flags(flags);
  ASSERT_EQ(r.error, 0) << r.messages << "\n" << r.line;
  EXPECT_LE(r.line.size(), 512u) << r.line;
  for (std::size_t k = 0; k < flags.size(); ++k)
    ASSERT_EQ(r.flags[k], flags[k]) << "amplitude " << k + 1 << "\n" << r.line;
}

INSTANTIATE_TEST_SUITE_P(Counts, A_Modes_Long, ::testing::ValuesIn(kLongModes),
                         [](const ::testing::TestParamInfo<Long_Modes_Case>& i) { return std::string(i.param.name); });

// Flags that no line expresses (more than a hundred amplitudes, refined ones
// past the hundredth among fixed ones): the first hundred read back as given
// and the rest fixed, so that nothing past them is refined by surprise.
TEST(A_Modes_Long_Fallback, FirstHundredKeptAndTheRestFixed) {
  const struct {
    int n;
    int (*flag)(int k, int n);
  } cases[] = {{150, alternating}, {150, fixed_but_last_refined}, {1703, cycle_of_five}, {1703, all_two}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<int> flags;
    for (int k = 1; k <= c.n; ++k) flags.push_back(c.flag(k, c.n));
    const Flags_Read_Back r = write_and_read_flags(flags);
    ASSERT_EQ(r.error, 0) << r.messages << "\n" << r.line;
    for (std::size_t k = 0; k < flags.size(); ++k)
      ASSERT_EQ(r.flags[k], k < 100 ? flags[k] : 0) << "amplitude " << k + 1 << "\n" << r.line;
  }
}

// Rigid groups (Jbt 4): a group start with DEG 1 and KIND 0, a member and a
// free atom. The run holds the angles in radians; the writer writes them in
// degrees and keeps them so in the job.
const char* const kRigidBlock =
    "C1     C      0.1 0.2 0.3 0.5 1.0 0.0 30.0 45.0 0   # start\n"
    "   11.0 0 0 0 0 0 21.0 0\n"
    "   1.5 109.5 120.0 0.25 0.25 0.25 60.0 0.0 1 0\n"
    "   0 0 0 0 0 0 0\n"
    "C2     C      0.0 0.0 0.0 0.5 1.0 1 0 0 0\n"
    "   0 0 0 0 0 0 0 0\n"
    "   1.4 110.0 -60.0\n"
    "   31.0 0 0\n"
    "Ow     O      0.5 0.5 0.5 1.0 1.0 0.0 0.0 0.0 0\n"
    "   0 0 0 0 41.0 0\n";

// The angles as the run holds them: radians.
void angles_to_radians() {
  const double f = 1.0 / 57.29577951308232;
  auto rad = [&](float& x) { x = static_cast<float>(static_cast<double>(x) * f); };
  job::Atom_Record& start = job::Atom(1);
  rad(start.P[6]), rad(start.P[7]), rad(start.P[14]);
  for (int i : {1, 2}) rad(job::Atom(i).P[9]), rad(job::Atom(i).P[10]);
}

// The three atoms of a rigid-group block read again from the text written:
// the same labels and species, the same numbers to the written decimals.
void expect_group_reads_back(const Atom_Fields& first, const std::string& text) {
  tavelox::test_support::run_resets();
  phase(1, 4, 3);
  read_block(1, text);
  ASSERT_EQ(error_code(), 0) << joined_messages() << "\n" << text;
  const Atom_Fields second = atom_fields(3);
  EXPECT_EQ(first.texts, second.texts);
  ASSERT_EQ(first.numbers.size(), second.numbers.size());
  for (std::size_t k = 0; k < first.numbers.size(); ++k)
    EXPECT_NEAR(first.numbers[k], second.numbers[k], 6e-3) << "field " << k << "\n" << text;
}

TEST(Rigid_Group_Lines, WrittenInDegreesAndReadBack) {
  phase(1, 4, 3);
  read_block(1, kRigidBlock);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const Atom_Fields first = atom_fields(3);
  angles_to_radians();
  const std::string text = written_block();
  // Hand-checked: the group start's four lines (DEG 1, KIND 0: THETA, PHI
  // and CHI in F9.3), the member line with its rounded connectivity and the
  // free atom with N_t, 0, 0 and Spc in 4I3.
  // The 2X before an empty remark leaves two blanks at the end of the line.
  EXPECT_EQ(text,
            "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc\n"
            "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND\n"
            "C1     C       0.10000  0.20000  0.30000  0.50000  1.00000  0.00000   30.000   45.000  0  # start\n"
            "                 11.00     0.00     0.00     0.00     0.00     0.00    21.00     0.00\n"
            "      1.50000  109.500  120.000  0.25000  0.25000  0.25000   60.000    0.000     1     0\n"
            "         0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
            "C2     C       0.00000  0.00000  0.00000  0.50000  1.00000           1   0   0         0  \n"
            "                  0.00     0.00     0.00     0.00     0.00\n"
            "      1.40000  110.000  -60.000\n"
            "        31.00     0.00     0.00\n"
            "Ow     O       0.50000  0.50000  0.50000  1.00000  1.00000                      0  0  0  0  \n"
            "                  0.00     0.00     0.00     0.00    41.00\n");
  EXPECT_NEAR(job::Atom(1).P[6], 30.0f, 1e-4f);
  expect_group_reads_back(first, text);
}

// A group whose KIND no layout names (-5, kept as read) is written whole, in
// the run's own layout: the group start's four lines and its member's, read
// back to the same atoms.
TEST(Rigid_Group_Lines, AKindWithoutItsOwnLayoutIsWrittenWhole) {
  std::string block = kRigidBlock;
  const std::string kind0 = "60.0 0.0 1 0\n";
  block.replace(block.find(kind0), kind0.size(), "60.0 0.0 1 -5\n");
  phase(1, 4, 3);
  read_block(1, block);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  ASSERT_EQ(job::Atom(1).Mag, -5);
  const Atom_Fields first = atom_fields(3);
  // The run holds the group's orientation in radians; the internal triple
  // of a KIND it does not convert stays as read.
  job::Atom_Record& start = job::Atom(1);
  for (const int k : {6, 7, 14}) start.P[static_cast<std::size_t>(k)] /= 57.29577951308232f;
  const std::string text = written_block();
  expect_group_reads_back(first, text);
}

// The set-up converts the limits, values and step of the orientation angles it
// lists to radians in a least-squares job as in a simulated-annealing one;
// the writer turns them back once, with the atom angles, in both.
TEST(Rigid_Group_Lines, LimitsOfGroupAnglesInDegreesOnceInEveryKindOfRun) {
  for (const int cry : {0, 3}) {
  SCOPED_TRACE("Cry " + std::to_string(cry));
  tavelox::test_support::run_resets();
  phase(1, 4, 3);
  read_block(1, kRigidBlock);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  angles_to_radians();
  job::Job_Data& j = job::Job();
  j.Control.Cry = cry;
  j.Control.Nre = 2;
  job::Allocate_Dynamic_Arrays();
  auto& a = j.Arrays;
  a.ILI(0) = 7, a.ILI(1) = 8;
  a.NAMPAR(6) = "ThRGB_C1";
  a.NAMPAR(7) = "Occ_C1";
  for (std::size_t p : {6u, 7u}) a.VLIM1(p) = 0.0f, a.VLIM2(p) = 1.0f;
  a.DVX(0) = a.DVX(1) = 0.1f;
  a.VL_Ch(0) = a.VL_Ch(1) = 1;
  (void)written_block();
  EXPECT_NEAR(a.VLIM2(6), 57.29578f, 1e-4f);
  EXPECT_NEAR(a.DVX(0), 5.729578f, 1e-5f);
  EXPECT_EQ(a.VL_Ch(0), 0);
  // Not an orientation angle: unchanged.
  EXPECT_FLOAT_EQ(a.VLIM2(7), 1.0f);
  EXPECT_EQ(a.VL_Ch(1), 1);
  // A second block written converts the atoms again but not the limits.
  (void)written_block();
  EXPECT_NEAR(a.VLIM2(6), 57.29578f, 1e-4f);
  }
}

}  // namespace
}  // namespace refine::control::test
