// The run reset: registered routines called in name order, a name
// registered again replaced, the driver's start resetting only after a job
// has started, and the job's own part keeping what the front end gave the
// job while clearing what the last job left.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "refine/job/job_run_reset.h"
#include "refine/job/tests/test_job_support.h"

namespace refine::job::test {
namespace {

std::vector<std::string>& calls() {
  static std::vector<std::string> c;
  return c;
}
void reset_b() { calls().push_back("b"); }
void reset_a() { calls().push_back("a"); }
void reset_a_again() { calls().push_back("a2"); }

// Registered once for the test program: the later test names sort after
// every module's, and the routines only note their calls.
[[maybe_unused]] const bool kRegistered =
    Register_Run_Reset("zz_test.b", &reset_b) && Register_Run_Reset("zz_test.a", &reset_a);

std::vector<std::string> test_calls() {
  std::vector<std::string> out;
  for (const std::string& c : calls()) out.push_back(c);
  return out;
}

TEST(Run_Reset_Registry, CallsEveryRoutineInNameOrder) {
  calls().clear();
  Reset_Run();
  EXPECT_EQ(test_calls(), (std::vector<std::string>{"a", "b"}));
  const std::vector<std::string> names = Run_Reset_Names();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(Run_Reset_Of("zz_test.a"), &reset_a);
  EXPECT_EQ(Run_Reset_Of("no.such_reset"), nullptr);
}

TEST(Run_Reset_Registry, ANameRegisteredAgainIsReplaced) {
  Register_Run_Reset("zz_test.a", &reset_a_again);
  calls().clear();
  Reset_Run();
  Register_Run_Reset("zz_test.a", &reset_a);
  EXPECT_EQ(test_calls(), (std::vector<std::string>{"a2", "b"}));
  const std::vector<std::string> names = Run_Reset_Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "zz_test.a"), 1);
}

TEST(Run_Reset_Registry, TheDriverResetsOnlyAfterAJobHasStarted) {
  Reset_Run();
  calls().clear();
  Start_Job_Run();  // a fresh state: nothing to clear
  EXPECT_TRUE(test_calls().empty());
  Start_Job_Run();  // the second job of the process
  EXPECT_EQ(test_calls(), (std::vector<std::string>{"a", "b"}));
  calls().clear();
  Start_Job_Run();
  EXPECT_EQ(test_calls().size(), 2u);
}

TEST(Run_Reset_Job, KeepsWhatTheFrontEndGaveAndClearsTheLastJob) {
  Job_Data& j = Job();
  j.Files.Control_Code = "next";
  j.Files.Data_File_Names[0] = "series_001";
  j.Files.Data_File_Extensions[0] = ".xy";
  j.Front_End.Message_Unit = 34;
  j.Front_End.Sequential_Mode = 1;
  j.Front_End.Processed_File_Count = 4;
  // What the last job left.
  j.Files.Data_File_Names[1] = "second";
  j.Files.Int[0] = true;
  j.Files.Title = "last job";
  j.Front_End.Per_Pattern_Naming = true;
  j.Front_End.Run_Error_Flag = true;
  j.Front_End.Run_Error_Text = "stopped";
  j.Sizes.NPATT = 3;
  j.Control.Nph = 2;
  Phase_Slot(2, 3, 7).Value = 1.5f;
  Atom(4).P[0] = 0.25f;
  j.Arrays.VALX.assign({10, 1, 1}, 40, 0.0f);
  recording_front_end().stop_warning_message("a stop", 1);
  Reset_Run();
  EXPECT_EQ(j.Files.Control_Code.trimmed(), "next");
  EXPECT_EQ(j.Files.Data_File_Names[0].trimmed(), "series_001");
  EXPECT_EQ(j.Files.Data_File_Extensions[0].trimmed(), ".xy");
  EXPECT_EQ(j.Front_End.Message_Unit, 34);
  EXPECT_EQ(j.Front_End.Sequential_Mode, 1);
  EXPECT_EQ(j.Front_End.Processed_File_Count, 4);
  EXPECT_TRUE(j.Files.Data_File_Names[1].blank());
  EXPECT_FALSE(j.Files.Int[0]);
  EXPECT_TRUE(j.Files.Title.blank());
  EXPECT_FALSE(j.Front_End.Per_Pattern_Naming);
  EXPECT_FALSE(j.Front_End.Run_Error_Flag);
  EXPECT_TRUE(j.Front_End.Run_Error_Text.blank());
  EXPECT_EQ(j.Sizes.NPATT, 1);
  EXPECT_EQ(j.Control.Nph, 0);
  EXPECT_EQ(Phase_Slot(2, 3, 7).Value, 0.0f);
  EXPECT_EQ(Atom(4).P[0], 0.0f);
  EXPECT_FALSE(j.Arrays.VALX.allocated());
  EXPECT_EQ(j.Allocated_Memory, 0);
  EXPECT_FALSE(recording_front_end().stop_requested());
}

// The phase table clears every slot the last job wrote, whatever its bits
// (a negative zero, a NaN, a multiplier alone), slots of every corner of the
// table included; a copy holds the same slots.
TEST(Run_Reset_Job, ThePhaseTableClearsEverySlotBitForBit) {
  Phase_Parameter_Table& t = Job().Phase_Parameters;
  const Parameter_Slot kinds[] = {{-0.0f, 0.0f, 0, 0.0f}, {0.0f, -0.0f, 0, 0.0f}, {std::nanf(""), 0.0f, 0, 0.0f},
                                  {0.0f, 0.0f, 7, 0.0f},   {0.0f, 0.0f, 0, -0.5f}};
  struct Place {
    int phase, pattern, slot;
  };
  const Place places[] = {{1, 1, 1}, {16, 80, 1800}, {3, 41, 900}, {16, 1, 1}, {1, 80, 1800}};
  for (std::size_t k = 0; k < std::size(kinds); ++k) {
    const Place& p = places[k];
    t.slot(p.phase, p.pattern, p.slot) = kinds[k];
  }
  const Phase_Parameter_Table copy = t;
  for (std::size_t k = 0; k < std::size(kinds); ++k) {
    const Place& p = places[k];
    EXPECT_EQ(std::memcmp(&copy.slot(p.phase, p.pattern, p.slot), &kinds[k], sizeof(Parameter_Slot)), 0) << k;
  }
  t.reset();
  const Parameter_Slot clear{};
  for (const Place& p : places) {
    SCOPED_TRACE(std::to_string(p.phase) + " " + std::to_string(p.pattern) + " " + std::to_string(p.slot));
    EXPECT_EQ(std::memcmp(&t.slot(p.phase, p.pattern, p.slot), &clear, sizeof(Parameter_Slot)), 0);
  }
}

// A block of the phase table written without its accessor (by address from
// a block the accessor reached, as the list views reach the whole table) is
// cleared once the table is marked whole; a copy onto a table clears the
// blocks that only the target had written.
TEST(Run_Reset_Job, ThePhaseTableClearsBlocksReachedByAddressAndOnCopies) {
  Phase_Parameter_Table& t = Job().Phase_Parameters;
  Parameter_Slot* first = &t.slot(1, 1, 1);
  const std::size_t far = (static_cast<std::size_t>(15) * kMaxPatterns + 79) * kPhaseSlots + 1799;  // (16, 80, 1800)
  first[far].Value = 4.0f;
  EXPECT_EQ(std::as_const(t).slot(16, 80, 1800).Value, 4.0f);
  t.Mark_All();
  t.reset();
  EXPECT_EQ(std::as_const(t).slot(16, 80, 1800).Value, 0.0f);

  Phase_Parameter_Table other;
  other.slot(2, 3, 4).Value = 1.0f;
  t.slot(5, 6, 7).Value = 2.0f;
  t = other;
  EXPECT_EQ(std::as_const(t).slot(2, 3, 4).Value, 1.0f);
  EXPECT_EQ(std::as_const(t).slot(5, 6, 7).Value, 0.0f);
  Phase_Parameter_Table moved = std::move(other);
  EXPECT_EQ(std::as_const(moved).slot(2, 3, 4).Value, 1.0f);
  t.reset();
  EXPECT_EQ(std::as_const(t).slot(2, 3, 4).Value, 0.0f);
}

}  // namespace
}  // namespace refine::job::test
