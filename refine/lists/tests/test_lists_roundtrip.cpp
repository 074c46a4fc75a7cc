// Edits of a job read from a control file through the control-file reader,
// written back by the writer and read again: deleting pattern 2 of three (an
// X-ray doublet, a neutron pattern with background points, a time-of-flight
// pattern whose phase line has a shift) writes the file edited by hand; a
// copy of pattern 1 reads back as pattern 4 equal to pattern 1 but for its
// refined-parameter numbers, its ties kept inside and cut to the source.
#include <cmath>
#include <set>
#include <string>

#include "refine/control/control_read.h"
#include "refine/control/control_write.h"
#include "refine/lists/tests/test_lists_support.h"

namespace refine::lists::test {
namespace {

using job::Job;

constexpr const char* kTitle = "An X-ray doublet, a neutron and a time-of-flight pattern";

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

TEST_F(Pattern_Round_Trip, TheFixtureIsWhatTheWriterWrites) {
  read_job(control::test::fixture("three_patterns.pcr"));
  EXPECT_EQ(write_job(), control::test::fixture("three_patterns.pcr"));
}

TEST_F(Pattern_Round_Trip, DeletingPatternTwoWritesTheFileEditedByHand) {
  read_job(control::test::fixture("three_patterns.pcr"));
  ASSERT_EQ(Delete_Pattern(2), Edit_Status::Done);
  Job().Sizes.NPATT = 2;
  const std::string written = write_job();
  EXPECT_EQ(written, control::test::fixture("three_patterns_without_2.pcr"));
  // And it reads back.
  tavelox::test_support::run_resets();
  read_job(written);
  EXPECT_EQ(Job().Sizes.NPATT, 2);
  EXPECT_EQ(Job().Phase_Areas.Phase_Patterns[16].Ph_Shift, 1);  // phase 1 in pattern 2
}

// The refined-parameter number a slot's code names (0: not refined).
int number_of(float code) { return static_cast<int>(std::fabs(code) / 10.0f); }

TEST_F(Pattern_Round_Trip, ACopyOfPatternOneReadsBackWithNumbersOfItsOwn) {
  read_job(control::test::fixture("three_patterns.pcr"));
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
    EXPECT_NEAR(std::fabs(y.Code) - 10.0f * static_cast<float>(m), std::fabs(x.Code) - 10.0f * static_cast<float>(n), 1e-3)
        << what;
    ties.insert({n, m});
  };
  for (int s = 1; s <= job::kGlobalPatternSlots; ++s)
    compare(codes::Global_Slot(1, s), codes::Global_Slot(4, s), "global slot " + std::to_string(s));
  for (int s = 1; s <= job::kPhaseSlots; ++s)
    compare(Job().Phase_Parameters.slot(1, 1, s), Job().Phase_Parameters.slot(1, 4, s), "phase slot " + std::to_string(s));
  // Pattern 1 refines zero (2), background (3), scale (1), a = b (8), c (9)
  // and the preferred orientation (10): six numbers, each mapped once.
  EXPECT_EQ(ties.size(), 6u);
  std::set<int> from, to;
  for (const auto& [n, m] : ties) from.insert(n), to.insert(m);
  EXPECT_EQ(from.size(), ties.size());
  EXPECT_EQ(to.size(), ties.size());
}

}  // namespace
}  // namespace refine::lists::test
