// The console bodies of the front end: message lines and value lines as the
// console writes them, the stop flags seen through the stop handler (only
// " => END" ends with status 0), answers from standard input, the file-open
// error text, and the elapsed time across midnight and a month end with the
// clock fixed.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "refine/console/tests/test_console_support.h"
#include "refine/job/job_run_files.h"

namespace refine::console::testing {
namespace {

namespace tio = tavelox::textio;

// One composed line: `text` goes in, with `iv` or `rv` where the kind takes a value, and
// `expected` is the written line without its newline. Kind 1 appends the integer, 2 the real, 3
// both.
struct Line_Case {
  const char* name;
  const char* text;
  int iv;
  float rv;
  int kind;  // 0: Write_Screen_Line; else the value kind (9: a kind without a value)
  const char* expected;
};
// GoogleTest finds this overload by argument-dependent lookup, so a failing case prints its text
// and kind instead of raw bytes.
void PrintTo(const Line_Case& c, std::ostream* os) { *os << c.name << " \"" << c.text << "\" kind " << c.kind; }

class Screen_Lines : public Console_Test, public ::testing::WithParamInterface<Line_Case> {};

TEST_P(Screen_Lines, ComposedAsTheConsoleWritesThem) {
  const Line_Case& c = GetParam();
  if (c.kind == 0)
    job::Write_Screen_Line(c.text);
  else
    job::Write_Screen_Line_Value(c.text, c.iv, c.rv, c.kind);
  EXPECT_EQ(out(), std::string(c.expected) + "\n");
}

// Trailing blanks are dropped and a missing arrow is supplied. A plain message gets " => ", so
// "END " becomes " => END", while a value line gets " =>" with no blank, so "Chi2" follows the
// arrow directly. Integers are right-aligned in 8 columns and reals in 16 with four decimals;
// 1.0e15 would need 21 characters, so its field is filled with asterisks.
INSTANTIATE_TEST_SUITE_P(
    Console, Screen_Lines,
    ::testing::Values(
        Line_Case{"ArrowFirst", "=> Reading  ", 0, 0, 0, "=> Reading"},
        Line_Case{"ArrowSecond", " => Reading", 0, 0, 0, " => Reading"},
        Line_Case{"TwoBlanks", "  Cycle", 0, 0, 0, " =>   Cycle"},
        Line_Case{"Plain", "END ", 0, 0, 0, " => END"},
        Line_Case{"Blank", "    ", 0, 0, 0, "  "},
        Line_Case{"Empty", "", 0, 0, 0, "  "},
        Line_Case{"IntegerAfterBlank", " Cycles:", 12, 0, 1, " => Cycles:      12"},
        Line_Case{"Real", "Chi2", 0, 3.14159f, 2, " =>Chi2          3.1416"},
        Line_Case{"Both", "N", 7, -2.5f, 3, " =>N       7and          -2.5000"},
        Line_Case{"EqualsKeepsThreeBlanks", "==> Points", 400, 0, 1, "   ==> Points     400"},
        Line_Case{"RealTooWide", "x", 0, 1.0e15f, 2, " =>x****************"},
        Line_Case{"OtherKind", " Only text  ", 5, 1.0f, 9, " => Only text"}),
    [](const auto& p) { return std::string(p.param.name); });

// The stop handler here only records and returns, so execution continues after a stop and one test
// can check several.
TEST_F(Console_Test, StopFlagsAndTheirStatus) {
  struct Case {
    const char* text;
    int flag;
    int stops, status;
    const char* line;
  };
  const Case cases[] = {
      {"Warning only", 0, 0, -1, " => Warning only"},
      {"END ", 1, 1, 0, " => END"},
      {" => Error opening file: abc.vmf Unit: 1", 1, 1, 1, " => Error opening file: abc.vmf Unit: 1"},
      {"  Program interrupted", 2, 1, 1, " =>   Program interrupted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reset_Console();
    job::set_front_end(console_front_end());
    g_stops = 0;
    // No expected exit status is -1, so it still being there shows that the handler was not
    // called.
    g_status = -1;
    // The comparison below expects exactly one line, so each case needs a fresh capture.
    ASSERT_EQ(tio::open_unit_capture(kOutputUnit), 0);
    job::Stop_Warning_Message(c.text, c.flag);
    EXPECT_EQ(out(), std::string(c.line) + "\n");
    EXPECT_EQ(g_stops, c.stops);
    EXPECT_EQ(g_status, c.status);
    EXPECT_EQ(Console_State().Stopped, c.stops == 1);
  }
  // The core's program stop (an allocation failure) is a failure too.
  Reset_Console();
  job::set_front_end(console_front_end());
  g_stops = 0;
  job::Stop_Program();
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(g_status, 1);
}

TEST_F(Console_Test, MessagesGoToTheMessageUnit) {
  ASSERT_EQ(tio::open_unit_capture(kLogUnit), 0);
  // Redirecting the unit moves both plain messages and the stop message; standard output must stay
  // empty.
  job::Job().Front_End.Message_Unit = kLogUnit;
  job::Write_Screen_Line("into the log");
  job::Stop_Warning_Message("stopped", 1);
  EXPECT_EQ(tio::captured_text(kLogUnit), " => into the log\n => stopped\n");
  EXPECT_EQ(out(), "");
}

TEST_F(Console_Test, AnswersAreCutOrPaddedToTheirLength) {
  input("a longer answer\nab\n");
  // The string's length on entry sets the answer's width, and the x's show that old characters are
  // overwritten, not kept.
  std::string answer(8, 'x');
  job::Read_Answer_Line(answer);
  EXPECT_EQ(answer, "a longer");
  // The rest of the first record, " answer", is discarded: this read starts at "ab" and pads it
  // with six blanks.
  job::Read_Answer_Line(answer);
  EXPECT_EQ(answer, "ab      ");
  // The end of input reads as a blank answer.
  job::Read_Answer_Line(answer);
  EXPECT_EQ(answer, "        ");
}

TEST_F(Console_Test, FileOpenErrorText) {
  // The trailing blanks must be gone from the name before " Unit: 1" is appended.
  job::Job().Front_End.Run_File_Name = "data/abc.vmf   ";
  job::Open_File_Error(1);
  EXPECT_TRUE(job::Job().Front_End.Run_Error_Flag);
  EXPECT_EQ(job::Job().Front_End.Run_Error_Text.trimmed(), " => Error opening file: data/abc.vmf Unit: 1");
  // The opener records only; nothing is written.
  EXPECT_EQ(out(), "");
}

TEST_F(Console_Test, ElapsedTimeSurvivesMidnightAndMonthEnds) {
  struct Case {
    const char* name;
    platform::os::LocalTime start, end;
    const char* seconds;
    const char* minutes;
  };
  // YearEnd runs from 59.500 s to 0.250 s of the next minute, 0.750 s or 0.0125 min, printed as
  // 0.013. LeapDay counts 29 February: two days are 172800 s, which fills the ten-column field.
  const Case cases[] = {
      {"Midnight", {2026, 12, 27, 23, 59, 0, 0}, {2026, 12, 28, 0, 1, 0, 0}, "   120.000", "     2.000"},
      {"MonthEnd", {2027, 1, 31, 23, 59, 0, 0}, {2027, 2, 1, 0, 1, 0, 0}, "   120.000", "     2.000"},
      {"YearEnd", {2026, 12, 31, 23, 59, 59, 500}, {2027, 1, 1, 0, 0, 0, 250}, "     0.750", "     0.013"},
      {"LeapDay", {2028, 2, 28, 12, 0, 0, 0}, {2028, 3, 1, 12, 0, 0, 0}, "172800.000", "  2880.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(tio::open_unit_capture(kOutputUnit), 0);
    ASSERT_EQ(tio::open_unit_capture(job::kListingUnit), 0);
    ASSERT_EQ(tio::open_unit_capture(job::kSummaryUnit), 0);
    // The clock must be set before each call: flag 1 takes the start reading, flag 2 takes the end
    // reading and reports the difference.
    platform::os::set_fixed_local_time(c.start);
    job::Write_CPU_Time(1);
    platform::os::set_fixed_local_time(c.end);
    job::Write_CPU_Time(2);
    const std::string cpu = std::string("              CPU Time:") + c.seconds + " seconds";
    // The 23 blanks equal the width of the "CPU Time:" label with its indent, so both figures line
    // up.
    const std::string minutes = std::string(23, ' ') + c.minutes + " minutes";
    // On the console the lines carry the message arrow and blank messages become two blanks; the
    // listing and summary get the bare text.
    EXPECT_EQ(out(), "  \n  \n => " + cpu + "\n => " + minutes + "\n");
    for (int unit : {job::kListingUnit, job::kSummaryUnit})
      EXPECT_EQ(tio::captured_text(unit), "\n \n" + cpu + "\n" + minutes + "\n");
    // The date of the end reading is kept.
    EXPECT_EQ(job::Job().Files.Date_Values[0], c.end.year);
    EXPECT_EQ(job::Job().Files.Date_Values[2], c.end.day);
  }
  // Times of day are in milliseconds: 86340000 is 23:59:00 and 60000 is 00:01:00, two minutes
  // apart across the month end.
  EXPECT_DOUBLE_EQ(elapsed_seconds(2027, 1, 31, 86340000, 2027, 2, 1, 60000), 120.0);
}

TEST_F(Console_Test, DateTextsAndTheCycleHooks) {
  platform::os::set_fixed_local_time(platform::os::LocalTime{2027, 3, 4, 5, 6, 7, 89});
  std::string date(10, ' '), time(10, ' ');
  job::Date_Time_Strings(date, time);
  // The ten-character string comes back with eight, so the date is not blank-padded to its old
  // length.
  EXPECT_EQ(date, "20270304");
  // Milliseconds are zero-padded to three digits: 89 gives ".089".
  EXPECT_EQ(time, "050607.089");
  EXPECT_EQ(job::Job().Files.Date_Line.trimmed(), "    Date: 04/03/2027  Time: 05:06:07.089");
  // A stop request file never stops a console run; the on-line plot is none.
  touch("stop_request.inf", "STOP\n");
  int cycle = 3;
  job::Check_Stop_Request(cycle);
  job::Update_Online_Plot(1);
  // The cycle number is passed as a variable and must come back unchanged although the request
  // file exists.
  EXPECT_EQ(cycle, 3);
  EXPECT_EQ(g_stops, 0);
  EXPECT_EQ(out(), "");
}

}  // namespace
}  // namespace refine::console::testing
