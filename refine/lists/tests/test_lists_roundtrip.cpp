// Edits of a job read from a control file through the control-file reader,
// written back by the writer and read again: deleting pattern 2 of three (an
// X-ray doublet, a neutron pattern with background points, a time-of-flight
// pattern whose phase line has a shift) writes the file edited by hand; a
// copy of pattern 1 reads back as pattern 4 equal to pattern 1 but for its
// refined-parameter numbers, its ties kept inside and cut to the source.
// A deleted phase or pattern leaves no hole in the numbers of the others.
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "refine/codes/codes_walk.h"
#include "refine/control/control_read.h"
#include "refine/control/control_write.h"
#include "refine/lists/tests/test_lists_support.h"

namespace refine::lists::test {
namespace {

using job::Job;

constexpr const char* kTitle = "An X-ray doublet, a neutron and a time-of-flight pattern";

// The numbers the job's refinable items name, and the refinement's test of
// the normal matrix: every number 1..count named, none above it.
std::set<int> numbers_named() {
  std::set<int> out;
  codes::For_Each_Refinable_Item([&out](const codes::Refinable_Item& item) {
    if (item.Parameter_Number() > 0) out.insert(item.Parameter_Number());
  });
  return out;
}
void expect_no_hole() {
  const int count = Job().Control.Refined_Parameter_Count;
  std::set<int> all;
  for (int p = 1; p <= count; ++p) all.insert(p);
  EXPECT_EQ(numbers_named(), all) << "count " << count;
}

// The fixture's job as one that only calculates: its count 0, its codewords
// kept for a later refinement.
std::string calculated(const std::string& text) {
  return control::test::replaced(text, "      13    !Number of refined parameters",
                                 "       0    !Number of refined parameters");
}

// A copy refused for its numbers: the line names the highest it would take.
std::string past_max_param(const char* what, int top, int max_param) {
  return std::string(" => Error copying the ") + what + ". Its refined parameters would be numbered up to " +
         std::to_string(top) + ", past MaxPARAM = " + std::to_string(max_param);
}

class Pattern_Round_Trip : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    for (const char* f : {"xray.dat", "neutron.dat", "tof.dat"}) write_file(f, "data\n");
  }
  // The text read as the job's control file (code "job").
  static void read_job(const std::string& text) {
    Job().Files.Control_Code = "job";
    control::test::control_text(text);
    control::Read_Control_File();
    Job().Files.Title = kTitle;
    ASSERT_EQ(control::test::error_code(), 0) << control::test::joined_messages();
  }
  static std::string write_job() {
    control::Write_Control_File();
    EXPECT_EQ(control::test::error_code(), 0) << control::test::joined_messages();
    return read_file(control::Control_Output_Name());
  }
};

// A copy takes numbers above the file's and raises the count for them; when
// the copy goes again (deleted, or the last one dropped by its count, as the
// editor does) the file written is the file read, so that it runs again.
TEST_F(Pattern_Round_Trip, ACopyThatGoesAgainLeavesTheFileAsItWas) {
  const std::string original = control::test::fixture("three_patterns.vmf");
  for (int source = 1; source <= 3; ++source) {
    for (bool by_count : {false, true}) {
      SCOPED_TRACE("copy of pattern " + std::to_string(source) + (by_count ? ", count lowered" : ", deleted"));
      tavelox::test_support::run_resets();
      read_job(original);
      ASSERT_EQ(Copy_Pattern(source), Edit_Status::Done);
      Job().Sizes.NPATT = 4;
      if (by_count) {
        ASSERT_EQ(Decrease_Patterns(4), Edit_Status::Done);
      } else {
        ASSERT_EQ(Delete_Pattern(4), Edit_Status::Done);
      }
      Job().Sizes.NPATT = 3;
      EXPECT_EQ(write_job(), original);
    }
  }
}

// A job that refines nothing stays so: copy and the copy gone again, the
// count is still 0 and the file is the file read.
TEST_F(Pattern_Round_Trip, ACalculationStaysOneThroughACopyThatGoesAgain) {
  const std::string original = calculated(control::test::fixture("three_patterns.vmf"));
  for (bool by_count : {false, true}) {
    SCOPED_TRACE(by_count ? "count lowered" : "deleted");
    tavelox::test_support::run_resets();
    read_job(original);
    ASSERT_EQ(Copy_Pattern(1), Edit_Status::Done);
    EXPECT_EQ(Job().Control.Refined_Parameter_Count, 0);
    Job().Sizes.NPATT = 4;
    ASSERT_EQ(by_count ? Decrease_Patterns(4) : Delete_Pattern(4), Edit_Status::Done);
    Job().Sizes.NPATT = 3;
    EXPECT_EQ(write_job(), original);
  }
}

// A copy dropped by its count (as the editor does) and a copy made again:
// the second takes the numbers the first had, the file is the file of one
// copy, and its numbers run 1..count without a hole.
TEST_F(Pattern_Round_Trip, ACopyAfterADroppedCopyLeavesNoHole) {
  const std::string original = control::test::fixture("three_patterns.vmf");
  read_job(original);
  ASSERT_EQ(Copy_Pattern(1), Edit_Status::Done);
  Job().Sizes.NPATT = 4;
  const std::string once = write_job();
  tavelox::test_support::run_resets();
  read_job(original);
  ASSERT_EQ(Copy_Pattern(1), Edit_Status::Done);
  Job().Sizes.NPATT = 4;
  ASSERT_EQ(Decrease_Patterns(4), Edit_Status::Done);
  Job().Sizes.NPATT = 3;
  ASSERT_EQ(Copy_Pattern(1), Edit_Status::Done);
  Job().Sizes.NPATT = 4;
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 19);  // the file's 13 and the copy's six
  EXPECT_EQ(write_job(), once);
  tavelox::test_support::run_resets();
  read_job(once);
  expect_no_hole();
}

// Pattern 1's six numbers after the file's 13 reach 19: refused below it,
// with nothing changed, and taken at it.
TEST_F(Pattern_Round_Trip, ACopyPastMaxParamIsRefused) {
  const std::string original = control::test::fixture("three_patterns.vmf");
  for (const int max_param : {18, 19}) {
    SCOPED_TRACE("MaxPARAM " + std::to_string(max_param));
    tavelox::test_support::run_resets();
    read_job(original);
    Job().Sizes.MaxPARAM = max_param;
    job::recording_front_end().clear();
    if (max_param < 19) {
      EXPECT_EQ(Copy_Pattern(1), Edit_Status::Refused);
      EXPECT_EQ(screen_lines(), std::vector<std::string>{past_max_param("Pattern", 19, max_param)});
      EXPECT_EQ(write_job(), original);
    } else {
      EXPECT_EQ(Copy_Pattern(1), Edit_Status::Done);
      EXPECT_EQ(Job().Control.Refined_Parameter_Count, 19);
    }
  }
}

TEST_F(Pattern_Round_Trip, TheFixtureIsWhatTheWriterWrites) {
  read_job(control::test::fixture("three_patterns.vmf"));
  EXPECT_EQ(write_job(), control::test::fixture("three_patterns.vmf"));
}

TEST_F(Pattern_Round_Trip, DeletingPatternTwoWritesTheFileEditedByHand) {
  read_job(control::test::fixture("three_patterns.vmf"));
  ASSERT_EQ(Delete_Pattern(2), Edit_Status::Done);
  Job().Sizes.NPATT = 2;
  const std::string written = write_job();
  EXPECT_EQ(written, control::test::fixture("three_patterns_without_2.vmf"));
  // And it reads back.
  tavelox::test_support::run_resets();
  read_job(written);
  EXPECT_EQ(Job().Sizes.NPATT, 2);
  EXPECT_EQ(Job().Phase_Areas.Phase_Patterns[16].Ph_Shift, 1);  // phase 1 in pattern 2
}

// The refined-parameter number a slot's code names (0: not refined).
int number_of(float code) { return static_cast<int>(std::fabs(code) / 10.0f); }

TEST_F(Pattern_Round_Trip, ACopyOfPatternOneReadsBackWithNumbersOfItsOwn) {
  read_job(control::test::fixture("three_patterns.vmf"));
  const int highest = Highest_Parameter_Number();
  ASSERT_EQ(Copy_Pattern(1), Edit_Status::Done);
  Job().Sizes.NPATT = 4;
  const std::string written = write_job();
  tavelox::test_support::run_resets();
  read_job(written);
  ASSERT_EQ(Job().Sizes.NPATT, 4);
  const job::Pattern_Control& a = job::Pattern(1);
  const job::Pattern_Control& b = job::Pattern(4);
  EXPECT_EQ(b.Job, a.Job);
  EXPECT_EQ(b.Lambda1, a.Lambda1);
  EXPECT_EQ(b.Lambda2, a.Lambda2);
  EXPECT_EQ(b.Ratio, a.Ratio);
  EXPECT_EQ(b.Nex, a.Nex);
  EXPECT_EQ(b.Excl_Low, a.Excl_Low);
  EXPECT_EQ(b.Excl_High, a.Excl_High);
  EXPECT_EQ(b.Thmin, a.Thmin);
  EXPECT_EQ(b.Thmax, a.Thmax);
  EXPECT_EQ(Job().Files.Data_File_Names[3], Job().Files.Data_File_Names[0]);
  // Values equal; each refined slot of the copy names a number above the
  // job's highest, the same for slots tied in pattern 1, none of pattern 1's.
  std::set<std::pair<int, int>> ties;  // (number in pattern 1, number in the copy)
  auto compare = [&](const job::Parameter_Slot& x, const job::Parameter_Slot& y, const std::string& what) {
    EXPECT_EQ(y.Value, x.Value) << what;
    const int n = number_of(x.Code), m = number_of(y.Code);
    EXPECT_EQ(n == 0, m == 0) << what;
    if (n == 0) return;
    EXPECT_GT(m, highest) << what;
    EXPECT_NEAR(std::fabs(y.Code) - 10.0f * static_cast<float>(m), std::fabs(x.Code) - 10.0f * static_cast<float>(n),
                1e-3)
        << what;
    ties.insert({n, m});
  };
  for (int s = 1; s <= job::kGlobalPatternSlots; ++s)
    compare(job::Global_Slot(1, s), job::Global_Slot(4, s), "global slot " + std::to_string(s));
  for (int s = 1; s <= job::kPhaseSlots; ++s)
    compare(Job().Phase_Parameters.slot(1, 1, s), Job().Phase_Parameters.slot(1, 4, s),
            "phase slot " + std::to_string(s));
  // Pattern 1 refines zero (2), background (3), scale (1), a = b (8), c (9)
  // and the preferred orientation (10): six numbers, each mapped once.
  EXPECT_EQ(ties.size(), 6u);
  std::set<int> from, to;
  for (const auto& [n, m] : ties) from.insert(n), to.insert(m);
  EXPECT_EQ(from.size(), ties.size());
  EXPECT_EQ(to.size(), ties.size());
}

// A job as read holds its numbers only in the codewords: the highest is the
// file's 13, and the copy of pattern 1 refines none of pattern 1's numbers,
// so that each of its parameters gets a value, an esd and a name of its own.
TEST_F(Pattern_Round_Trip, ACopyOfAJobAsReadIsRefinedApartFromItsSource) {
  read_job(control::test::fixture("three_patterns.vmf"));
  ASSERT_EQ(Highest_Parameter_Number(), 13);
  ASSERT_EQ(Copy_Pattern(1), Edit_Status::Done);
  std::set<int> source, copy;
  for (int s = 1; s <= job::kGlobalPatternSlots; ++s) {
    source.insert(number_of(job::Global_Slot(1, s).Code));
    copy.insert(number_of(job::Global_Slot(4, s).Code));
  }
  for (int s = 1; s <= job::kPhaseSlots; ++s) {
    source.insert(number_of(Job().Phase_Parameters.slot(1, 1, s).Code));
    copy.insert(number_of(Job().Phase_Parameters.slot(1, 4, s).Code));
  }
  source.erase(0);
  copy.erase(0);
  // Zero, background, scale, a = b, c and the preferred orientation: the six
  // numbers after the file's 13.
  EXPECT_EQ(copy, (std::set<int>{14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(source.size(), 6u);
  EXPECT_LE(*source.rbegin(), 13);
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 19);
}

}  // namespace
}  // namespace refine::lists::test

namespace refine::lists::test {
namespace {

constexpr const char* kPhasesTitle = "Three phases over a neutron and a time-of-flight pattern";

// Three phases over two patterns: a magnetic phase with its operators and a
// propagation vector, a phase with soft distance and angle constraints, and
// a phase with a distance constraint whose atoms move when phase 2 goes.
class Phase_Round_Trip : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    write_file("neutron.dat", "data\n");
    write_file("tof.dat", "data\n");
  }
  static void read_job(const std::string& text) {
    Job().Files.Control_Code = "job";
    control::test::control_text(text);
    control::Read_Control_File();
    Job().Files.Title = kPhasesTitle;
    ASSERT_EQ(control::test::error_code(), 0) << control::test::joined_messages();
  }
  static std::string write_job() {
    control::Write_Control_File();
    EXPECT_EQ(control::test::error_code(), 0) << control::test::joined_messages();
    return read_file(control::Control_Output_Name());
  }
};

job::Phase_Symmetry_Data& symmetry(int n) { return Job().Phase_Areas.Symmetry[static_cast<std::size_t>(n - 1)]; }

// The constraint atom numbers of phases 1..Nph.
std::vector<std::vector<int>> constraint_atoms() {
  std::vector<std::vector<int>> out;
  for (int n = 1; n <= Job().Control.Nph; ++n) {
    std::vector<int> a;
    for (const auto& d : symmetry(n).Distances) a.insert(a.end(), d.Atoms.begin(), d.Atoms.end());
    for (const auto& g : symmetry(n).Angles) a.insert(a.end(), g.Atoms.begin(), g.Atoms.end());
    out.push_back(a);
  }
  return out;
}

TEST_F(Phase_Round_Trip, TheFixtureIsWhatTheWriterWrites) {
  read_job(control::test::fixture("three_phases.vmf"));
  EXPECT_EQ(write_job(), control::test::fixture("three_phases.vmf"));
}

// As for patterns: a copied phase that goes again leaves the file as read.
TEST_F(Phase_Round_Trip, ACopyThatGoesAgainLeavesTheFileAsItWas) {
  const std::string original = control::test::fixture("three_phases.vmf");
  for (int source = 1; source <= 3; ++source) {
    for (bool by_count : {false, true}) {
      SCOPED_TRACE("copy of phase " + std::to_string(source) + (by_count ? ", count lowered" : ", deleted"));
      tavelox::test_support::run_resets();
      read_job(original);
      ASSERT_EQ(Copy_Phase(source), Edit_Status::Done);
      Job().Control.Nph = 4;
      if (!by_count) {
        ASSERT_EQ(Delete_Phase(4), Edit_Status::Done);
      }
      Job().Control.Nph = 3;
      EXPECT_EQ(write_job(), original);
    }
  }
}

TEST_F(Phase_Round_Trip, ACalculationStaysOneThroughACopyThatGoesAgain) {
  const std::string original = calculated(control::test::fixture("three_phases.vmf"));
  for (bool by_count : {false, true}) {
    SCOPED_TRACE(by_count ? "count lowered" : "deleted");
    tavelox::test_support::run_resets();
    read_job(original);
    ASSERT_EQ(Copy_Phase(1), Edit_Status::Done);
    EXPECT_EQ(Job().Control.Refined_Parameter_Count, 0);
    Job().Control.Nph = 4;
    if (!by_count) {
      ASSERT_EQ(Delete_Phase(4), Edit_Status::Done);
    }
    Job().Control.Nph = 3;
    EXPECT_EQ(write_job(), original);
  }
}

// The fixture names no parameter 3 (a hole of its own, which the file as
// read keeps): the copy's numbers are the four after its 13.
TEST_F(Phase_Round_Trip, ACopyAfterADroppedCopyLeavesNoHole) {
  const std::string original = control::test::fixture("three_phases.vmf");
  read_job(original);
  std::set<int> expected = numbers_named();
  ASSERT_EQ(*expected.rbegin(), 13);
  expected.insert({14, 15, 16, 17});
  ASSERT_EQ(Copy_Phase(2), Edit_Status::Done);
  Job().Control.Nph = 4;
  const std::string once = write_job();
  tavelox::test_support::run_resets();
  read_job(original);
  ASSERT_EQ(Copy_Phase(2), Edit_Status::Done);
  Job().Control.Nph = 4;
  Job().Control.Nph = 3;  // the editor drops the copy by its count
  ASSERT_EQ(Copy_Phase(2), Edit_Status::Done);
  Job().Control.Nph = 4;
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 17);  // the file's 13 and the copy's four
  EXPECT_EQ(write_job(), once);
  tavelox::test_support::run_resets();
  read_job(once);
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 17);
  EXPECT_EQ(numbers_named(), expected);
}

// Phase 2's four numbers after the file's 13 reach 17.
TEST_F(Phase_Round_Trip, ACopyPastMaxParamIsRefused) {
  const std::string original = control::test::fixture("three_phases.vmf");
  for (const int max_param : {16, 17}) {
    SCOPED_TRACE("MaxPARAM " + std::to_string(max_param));
    tavelox::test_support::run_resets();
    read_job(original);
    Job().Sizes.MaxPARAM = max_param;
    job::recording_front_end().clear();
    if (max_param < 17) {
      EXPECT_EQ(Copy_Phase(2), Edit_Status::Refused);
      EXPECT_EQ(screen_lines(), std::vector<std::string>{past_max_param("Phase", 17, max_param)});
      EXPECT_EQ(write_job(), original);
    } else {
      EXPECT_EQ(Copy_Phase(2), Edit_Status::Done);
      EXPECT_EQ(Job().Control.Refined_Parameter_Count, 17);
    }
  }
}

// Phase 2 with the atoms O1, O1, Mn1 (phase 1 has none): its constraint
// "O1 Mn1" and angle "O1 Mn1 O1" name the first O1, as read and in a copy
// of the phase behind the job's five atoms.
TEST_F(Phase_Round_Trip, ConstraintsNameTheFirstAtomOfTheirLabel) {
  read_job(control::test::fixture("three_phases_same_labels.vmf"));
  ASSERT_EQ(job::Atom(2).Label.trimmed(), "O1");
  EXPECT_EQ(symmetry(2).Distances.at(0).Atoms, (std::array<int, 2>{1, 3}));
  EXPECT_EQ(symmetry(2).Angles.at(0).Atoms, (std::array<int, 3>{1, 3, 1}));
  ASSERT_EQ(Copy_Phase(2), Edit_Status::Done);
  EXPECT_EQ(symmetry(4).Distances.at(0).Atoms, (std::array<int, 2>{6, 8}));
  EXPECT_EQ(symmetry(4).Angles.at(0).Atoms, (std::array<int, 3>{6, 8, 6}));
}

TEST_F(Phase_Round_Trip, DeletingPhaseTwoWritesTheFileEditedByHand) {
  read_job(control::test::fixture("three_phases.vmf"));
  ASSERT_EQ(Delete_Phase(2), Edit_Status::Done);
  Job().Control.Nph = 2;
  // The rock salt's constraint names its atoms at their new places.
  EXPECT_EQ(symmetry(2).Distances.at(0).Atoms, (std::array<int, 2>{1, 2}));
  const auto edited = constraint_atoms();
  const std::string written = write_job();
  EXPECT_EQ(written, control::test::fixture("three_phases_without_2.vmf"));
  tavelox::test_support::run_resets();
  read_job(written);
  EXPECT_EQ(constraint_atoms(), edited) << "as the reader derives them";
}

struct Copy_Case {
  const char* name;
  int source;
};
void PrintTo(const Copy_Case& c, std::ostream* os) { *os << c.name; }
class Phase_Copy_Round_Trip : public Phase_Round_Trip, public ::testing::WithParamInterface<Copy_Case> {};

// The four-phase file reads back to the job the copy made: every phase
// parameter, atom and constraint as in memory, the copy's refined
// parameters numbered apart from the source's.
TEST_P(Phase_Copy_Round_Trip, ReadsBackToTheSameJob) {
  const int s = GetParam().source;
  read_job(control::test::fixture("three_phases.vmf"));
  const int highest = Highest_Parameter_Number();
  ASSERT_EQ(Copy_Phase(s), Edit_Status::Done);
  Job().Control.Nph = 4;
  std::vector<job::Parameter_Slot> slots;
  for (int n = 1; n <= 4; ++n)
    for (int p = 1; p <= 2; ++p)
      for (int q = 1; q <= job::kPhaseSlots; ++q) slots.push_back(Job().Phase_Parameters.slot(n, p, q));
  std::vector<job::Atom_Record> atoms(Job().Phase_Areas.Atom_Data.begin(), Job().Phase_Areas.Atom_Data.begin() + 10);
  const auto constraints = constraint_atoms();
  const auto ops = symmetry(4).Ops.size();
  const auto vector = codes::Vector(4, 1).K;
  const std::string written = write_job();
  tavelox::test_support::run_resets();
  read_job(written);
  ASSERT_EQ(Job().Control.Nph, 4);
  EXPECT_EQ(job::Phase(4).Nat, job::Phase(s).Nat);
  std::size_t k = 0, differ = 0;
  for (int n = 1; n <= 4; ++n)
    for (int p = 1; p <= 2; ++p)
      for (int q = 1; q <= job::kPhaseSlots; ++q, ++k) {
        const auto& now = Job().Phase_Parameters.slot(n, p, q);
        if (std::fabs(now.Value - slots[k].Value) > 1e-4f || now.Code != slots[k].Code) {
          if (++differ < 10)
            ADD_FAILURE() << "phase " << n << " pattern " << p << " slot " << q << ": " << now.Value << " " << now.Code
                          << " read back, " << slots[k].Value << " " << slots[k].Code << " written";
        }
      }
  for (std::size_t g = 0; g < atoms.size(); ++g) {
    EXPECT_EQ(Job().Phase_Areas.Atom_Data[g].Label, atoms[g].Label) << g;
    EXPECT_EQ(Job().Phase_Areas.Atom_Data[g].C, atoms[g].C) << g;
  }
  EXPECT_EQ(constraint_atoms(), constraints);
  EXPECT_EQ(symmetry(4).Ops.size(), ops);
  for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(codes::Vector(4, 1).K[c].Code, vector[c].Code);
  // The copy's refined parameters: above the job's highest before the copy.
  int copy_max = 0;
  for (int p = 1; p <= 2; ++p)
    for (int q = 1; q <= job::kPhaseSlots; ++q) {
      const int m = number_of(Job().Phase_Parameters.slot(4, p, q).Code);
      const int src = number_of(Job().Phase_Parameters.slot(s, p, q).Code);
      EXPECT_EQ(m == 0, src == 0) << p << " " << q;
      if (m != 0) {
        EXPECT_GT(m, highest) << p << " " << q;
      }
      copy_max = std::max(copy_max, m);
    }
  EXPECT_GT(copy_max, highest);
}

// The copy of phase 2 of the job as read: fresh numbers after the file's 13
// in the order of the walk (the Biso of Mn1, then the scale and a = b of
// pattern 1, then the scale of pattern 2, whose a = b is the same number as
// in pattern 1), each codeword keeping its multiplier.
TEST_F(Phase_Round_Trip, ACopyOfAJobAsReadIsRefinedApartFromItsSource) {
  read_job(control::test::fixture("three_phases.vmf"));
  ASSERT_EQ(Highest_Parameter_Number(), 13);
  ASSERT_EQ(Copy_Phase(2), Edit_Status::Done);
  // The copy's atoms follow the five of phases 2 and 3.
  EXPECT_FLOAT_EQ(job::Atom(6).C[3], 141.0f);  // Biso of Mn1 (131 in phase 2)
  EXPECT_FLOAT_EQ(job::Atom(1).C[3], 131.0f);
  auto code = [](int n, int p, int slot) { return Job().Phase_Parameters.slot(n, p, slot).Code; };
  EXPECT_FLOAT_EQ(code(4, 1, job::phase_slot::kScale), 151.0f);
  EXPECT_FLOAT_EQ(code(4, 1, job::phase_slot::kCellA), 161.0f);
  EXPECT_FLOAT_EQ(code(4, 1, job::phase_slot::kCellB), 161.0f);
  EXPECT_FLOAT_EQ(code(4, 2, job::phase_slot::kScale), 171.0f);
  EXPECT_FLOAT_EQ(code(4, 2, job::phase_slot::kCellA), 161.0f);
  EXPECT_FLOAT_EQ(code(2, 1, job::phase_slot::kScale), 51.0f);  // the source keeps its own
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 17);
}

INSTANTIATE_TEST_SUITE_P(Cases, Phase_Copy_Round_Trip,
                         ::testing::Values(Copy_Case{"MagneticPhase", 1}, Copy_Case{"ConstrainedPhase", 2},
                                           Copy_Case{"LastPhase", 3}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::lists::test

namespace refine::lists::test {
namespace {

// What every refined item of the job refines, by its place: kind, phase,
// pattern, atom and slot.
using Place = std::tuple<int, int, int, int, int>;
std::map<Place, float> codes_by_place() {
  std::map<Place, float> out;
  codes::For_Each_Refinable_Item([&out](const codes::Refinable_Item& item) {
    const codes::Item_Address& a = item.Address;
    if (item.Parameter_Number() > 0)
      out[{static_cast<int>(a.Kind), a.Phase, a.Pattern, a.Atom, a.Slot}] = item.Stored_Code();
  });
  return out;
}

// The refined items of the job before a deletion, at the places they take
// after it, against those of the job after it: the same items refined, each
// with its multiplier, and the numbers renamed keeping their order and their
// ties (one number before, one after).
void expect_same_refinement(const std::map<Place, float>& moved, const std::map<Place, float>& now) {
  std::map<int, int> renamed;
  for (const auto& [place, code] : moved) {
    const auto it = now.find(place);
    const auto [kind, phase, pattern, atom, slot] = place;
    const std::string where = codes::Describe({static_cast<codes::Item_Kind>(kind), phase, pattern, atom, slot});
    if (it == now.end()) {
      ADD_FAILURE() << where << " is refined no more";
      continue;
    }
    EXPECT_FLOAT_EQ(codes::Multiplier_Of(it->second), codes::Multiplier_Of(code)) << where;
    const auto at = renamed.emplace(codes::Parameter_Number_Of(code), codes::Parameter_Number_Of(it->second)).first;
    EXPECT_EQ(at->second, codes::Parameter_Number_Of(it->second)) << where << ": a tie cut";
  }
  EXPECT_EQ(now.size(), moved.size());
  int last = 0;
  for (const auto& [before, after] : renamed) {
    EXPECT_GT(after, last) << "parameter " << before << " out of order or tied to another";
    last = after;
  }
}

constexpr const char* kTwoPhasesTitle = "Ceria and zinc oxide, monochromatic X-rays (simulated)";

// The shipped two-phase example (ceria with 5..11, zinc oxide with 12..20
// over the pattern's 1..4) with limits on 6, 13 and 20, the linear
// restraints 7 - 15 and 12 - 14, and the zinc oxide's multipliers 0.25 (Zn
// Biso, 120.25) and -0.5 (O z, -130.50).
class Two_Phase_Round_Trip : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    write_file("two_phases.dat", "data\n");
  }
  static void read_job(const std::string& text) {
    Job().Files.Control_Code = "job";
    control::test::control_text(text);
    control::Read_Control_File();
    Job().Files.Title = kTwoPhasesTitle;
    ASSERT_EQ(control::test::error_code(), 0) << control::test::joined_messages();
  }
  static std::string write_job() {
    control::Write_Control_File();
    EXPECT_EQ(control::test::error_code(), 0) << control::test::joined_messages();
    return read_file(control::Control_Output_Name());
  }
};

// Phase 1 goes: 1..4 stay, zinc oxide's 12..20 become 5..13 with their
// multipliers, the limits of 13 and 20 follow to 6 and 13 (that of 6 goes),
// the restraint 12 - 14 becomes 5 - 7 (7 - 15 goes with parameter 7), and
// the file written reads back with every number 1..13 named.
TEST_F(Two_Phase_Round_Trip, DeletingPhaseOneClosesUpTheNumbers) {
  read_job(control::test::fixture("two_phases_limits.vmf"));
  std::map<Place, float> moved;
  for (const auto& [place, code] : codes_by_place()) {
    auto [kind, phase, pattern, atom, slot] = place;
    if (phase == 1) continue;
    if (phase == 2) phase = 1, atom = atom > 0 ? atom - 2 : 0;
    moved[{kind, phase, pattern, atom, slot}] = code;
  }
  ASSERT_EQ(Delete_Phase(1), Edit_Status::Done);
  Job().Control.Nph = 1;
  EXPECT_EQ(Job().Control.Refined_Parameter_Count, 13);
  EXPECT_FLOAT_EQ(job::Atom(1).C[3], 50.25f);   // Zn Biso, 120.25
  EXPECT_FLOAT_EQ(job::Atom(2).C[2], -60.50f);  // O z, -130.50
  EXPECT_FLOAT_EQ(job::Atom(2).C[3], 71.0f);    // O Biso, 141
  EXPECT_FLOAT_EQ(Job().Phase_Parameters.slot(1, 1, job::phase_slot::kScale).Code, 81.0f);
  EXPECT_FLOAT_EQ(Job().Phase_Parameters.slot(1, 1, job::phase_slot::kCellA).Code, 121.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 1).Code, 11.0f);  // the zero
  expect_no_hole();
  const std::string written = write_job();
  tavelox::test_support::run_resets();
  read_job(written);
  ASSERT_EQ(Job().Control.Nph, 1);
  expect_no_hole();
  expect_same_refinement(moved, codes_by_place());
  const job::Job_Data& j = Job();
  ASSERT_EQ(j.Control.Nre, 2);
  EXPECT_EQ(j.Arrays.ILI(0), 6);
  EXPECT_EQ(j.Arrays.ILI(1), 13);
  EXPECT_FLOAT_EQ(j.Arrays.VLIM1(5), 0.30f);
  EXPECT_FLOAT_EQ(j.Arrays.VLIM2(5), 0.45f);
  EXPECT_EQ(j.Arrays.NAMPAR(5).trimmed(), "Z_O");
  EXPECT_FLOAT_EQ(j.Arrays.VLIM1(12), 5.1f);
  EXPECT_EQ(j.Arrays.NAMPAR(12).trimmed(), "Cell_C");
  ASSERT_EQ(j.Control.NLI, 1);
  const job::Linear_Restraint& r = j.Linear_Restraints[0];
  EXPECT_EQ(r.Name.trimmed(), "BisoZnO");
  ASSERT_EQ(r.N_Coef, 2);
  EXPECT_EQ(r.Par[0], 5);
  EXPECT_EQ(r.Par[1], 7);
  EXPECT_FLOAT_EQ(r.Coef[1], -1.0f);
}

// The zinc oxide holds the example's top numbers: deleting it writes the
// file that dropping it by its count writes.
TEST_F(Two_Phase_Round_Trip, DeletingTheLastPhaseWritesWhatDroppingItWrites) {
  read_job(control::test::fixture("two_phases.vmf"));
  Job().Control.Nph = 1;
  const std::string dropped = write_job();
  tavelox::test_support::run_resets();
  read_job(control::test::fixture("two_phases.vmf"));
  ASSERT_EQ(Delete_Phase(2), Edit_Status::Done);
  Job().Control.Nph = 1;
  EXPECT_EQ(write_job(), dropped);
}

struct Pattern_Case {
  const char* name;
  int pattern;
};
void PrintTo(const Pattern_Case& c, std::ostream* os) { *os << c.name; }
class Pattern_Delete_Numbers : public Pattern_Round_Trip, public ::testing::WithParamInterface<Pattern_Case> {};

// Any pattern of the three goes: the numbers of the other two and of the
// phase close up in their order, ties and multipliers kept, in memory and in
// the file written.
TEST_P(Pattern_Delete_Numbers, CloseUpInTheirOrder) {
  const int k = GetParam().pattern;
  read_job(control::test::fixture("three_patterns.vmf"));
  std::map<Place, float> moved;
  for (const auto& [place, code] : codes_by_place()) {
    auto [kind, phase, pattern, atom, slot] = place;
    if (pattern == k) continue;
    if (pattern > k) --pattern;
    moved[{kind, phase, pattern, atom, slot}] = code;
  }
  ASSERT_EQ(Delete_Pattern(k), Edit_Status::Done);
  Job().Sizes.NPATT = 2;
  expect_no_hole();
  expect_same_refinement(moved, codes_by_place());
  const std::string written = write_job();
  tavelox::test_support::run_resets();
  read_job(written);
  expect_no_hole();
  expect_same_refinement(moved, codes_by_place());
}

INSTANTIATE_TEST_SUITE_P(Cases, Pattern_Delete_Numbers,
                         ::testing::Values(Pattern_Case{"First", 1}, Pattern_Case{"Middle", 2},
                                           Pattern_Case{"Last", 3}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::lists::test
