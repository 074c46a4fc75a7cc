// The front-end interface: the line layouts of the message writer, the
// recording form (a stop is observed, answers come from a script), the date
// texts of a fixed clock and the random seed.
#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/random_continuous.h"
#include "platform/os/os_clock.h"
#include "refine/job/job_front_end.h"
#include "refine/job/tests/test_job_support.h"

namespace refine::job {
namespace {

using test::recorder;

// The three texts are a case's test name, the text given to the writer and the complete line
// expected on the screen. GoogleTest builds test names from the first, so it must be unique in its
// list and hold nothing but letters, digits and underscores.
struct Line_Case {
  const char* name;
  const char* text;
  const char* line;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const Line_Case& c, std::ostream* os) { *os << c.name; }

class Screen_Line_Test : public ::testing::TestWithParam<Line_Case> {};

// The same text goes through the composing function and through the writing call, so the two
// cannot drift apart. The size check must be an ASSERT, because the next line indexes the recorded
// lines; it also relies on a recorder that is empty when the test starts.
TEST_P(Screen_Line_Test, PrefixRule) {
  EXPECT_EQ(compose_screen_line(GetParam().text), GetParam().line);
  Write_Screen_Line(GetParam().text);
  ASSERT_EQ(recorder().lines().size(), 1u);
  EXPECT_EQ(recorder().lines()[0], GetParam().line);
}

// Trailing blanks are cut, then " =>" goes in front unless '=' stands in column one or two. In "
// =x" it stands in column three, so the line becomes " =>  =x". A blank text gives two blanks and
// no arrow.
INSTANTIATE_TEST_SUITE_P(
    Texts, Screen_Line_Test,
    ::testing::ValuesIn(std::vector<Line_Case>{
        {"Empty", "", "  "},
        {"AllBlank", "     ", "  "},
        {"LeadingBlankGetsPrefix", " Program interrupted", " => Program interrupted"},
        {"NoBlankInserted", "Reading", " =>Reading"},
        {"TwoBlanksKept", "  two blanks   ", " =>  two blanks"},
        {"EqualsInColumnTwo", " => Reading control file *.VMF ...  ", " => Reading control file *.VMF ..."},
        {"EqualsInColumnOne", "=>       WARNING: x", "=>       WARNING: x"},
        {"EqualsInColumnThree", "  =x", " =>  =x"},
    }),
    [](const ::testing::TestParamInfo<Line_Case>& p) { return std::string(p.param.name); });

// Kind 1 appends iv, kind 2 appends rv, kind 3 appends both with "and" between them, and another
// number such as 9 appends neither.
struct Value_Case {
  const char* name;
  const char* text;
  int iv;
  float rv;
  int kind;
  const char* line;
};
void PrintTo(const Value_Case& c, std::ostream* os) { *os << c.name; }

class Screen_Line_Value_Test : public ::testing::TestWithParam<Value_Case> {};

// A text with '=' in column two gets three blanks where others get " =>", so " => value" starts
// with four blanks. An integer too wide for its field becomes asterisks: 123456789 has nine digits
// for eight columns.
TEST_P(Screen_Line_Value_Test, Layout) {
  const Value_Case& c = GetParam();
  EXPECT_EQ(compose_screen_line_value(c.text, c.iv, c.rv, c.kind), c.line);
}

// I8 right-aligns in 8 columns; G14.6 writes 0.1 <= |x| < 1e6 as F with six
// significant digits and four trailing blanks, others as E14.6.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Screen_Line_Value_Test,
    ::testing::ValuesIn(std::vector<Value_Case>{
        {"Integer", " Termination forced by user at cycle", 7, 0.0f, 1,
         " => Termination forced by user at cycle       7"},
        {"IntegerTwelve", " cycles  ", 12, 0.0f, 1, " => cycles      12"},
        {"Real", " Chi2:", 0, 1.5f, 2, " => Chi2:   1.50000"},
        {"RealLarge", " Sum:", 0, 123456.7f, 2, " => Sum:   123457."},
        {"RealSmall", " Eps:", 0, 0.00025f, 2, " => Eps:  0.250000E-03"},
        {"Both", " a", 12, 0.25f, 3, " => a      12and   0.250000"},
        {"EqualsGivesBlanks", " => value", 3, 0.0f, 1, "    => value       3"},
        {"OtherKind", " only text   ", 3, 1.0f, 9, " => only text"},
        {"EmptyText", "", 12, 0.0f, 1, " =>      12"},
        {"TooWide", " n", 123456789, 0.0f, 1, " => n********"},
    }),
    [](const ::testing::TestParamInfo<Value_Case>& p) { return std::string(p.param.name); });

// Flag 0 records a line without asking for a stop. After two stops the stop text is still that of
// the first, while the lines hold all three texts, with trailing blanks cut and no arrow added.
TEST(Recording_Front_End, AStopIsObservedAndTheTestGoesOn) {
  Stop_Warning_Message(" Warning only  ", 0);
  EXPECT_FALSE(recorder().stop_requested());
  Stop_Warning_Message(" => Error opening file: x Unit: 7", 1);
  Stop_Warning_Message(" a second stop", 1);
  EXPECT_TRUE(recorder().stop_requested());
  EXPECT_EQ(recorder().stop_text(), " => Error opening file: x Unit: 7");
  const std::vector<std::string> expected{" Warning only", " => Error opening file: x Unit: 7", " a second stop"};
  EXPECT_EQ(recorder().lines(), expected);
  ASSERT_EQ(recorder().calls().size(), 3u);
  EXPECT_EQ(recorder().calls()[1].kind, Front_End_Call_Kind::Stop_Warning);
  EXPECT_EQ(recorder().calls()[1].flag, 1);
}

// A stop without a message still counts as requested, so an empty stop text does not mean that no
// stop took place.
TEST(Recording_Front_End, ProgramStopWithoutBox) {
  Stop_Program();
  EXPECT_TRUE(recorder().stop_requested());
  EXPECT_EQ(recorder().stop_text(), "");
  EXPECT_TRUE(recorder().lines().empty());
}

// The caller sizes the string beforehand and that size is kept: nine scripted characters are cut
// to six, and an exhausted script fills all twelve with blanks.
TEST(Recording_Front_End, AnswersComeFromTheScriptThenBlank) {
  recorder().push_answer("data_file");
  std::string answer(6, 'x');
  Read_Answer_Line(answer);
  EXPECT_EQ(answer, "data_f");  // cut to the answer's length
  answer = std::string(12, 'x');
  Read_Answer_Line(answer);
  EXPECT_EQ(answer, std::string(12, ' '));
}

// The recording form leaves the cycle as it was. The argument of the plot and time calls is kept
// in iv, in the order of the calls.
TEST(Recording_Front_End, HooksAreRecorded) {
  int cycle = 4;
  Check_Stop_Request(cycle);
  EXPECT_EQ(cycle, 4);
  Update_Online_Plot(2);
  Write_CPU_Time(1);
  ASSERT_EQ(recorder().calls().size(), 3u);
  EXPECT_EQ(recorder().calls()[0].kind, Front_End_Call_Kind::Stop_Request);
  EXPECT_EQ(recorder().calls()[1].iv, 2);
  EXPECT_EQ(recorder().calls()[2].kind, Front_End_Call_Kind::Cpu_Time);
  EXPECT_EQ(recorder().calls()[2].iv, 1);
}

// The queued answer must go as well: if it survived, the read below would give "lef" instead of
// three blanks.
TEST(Recording_Front_End, ResetClearsEverything) {
  Stop_Warning_Message("x", 1);
  recorder().push_answer("left over");
  Reset_Front_End();
  EXPECT_FALSE(recorder().stop_requested());
  EXPECT_TRUE(recorder().calls().empty());
  std::string answer(3, 'x');
  Read_Answer_Line(answer);
  EXPECT_EQ(answer, "   ");
}

// A front end of its own receives the core's calls once installed.
class Counting_Front_End final : public Front_End {
 public:
  // The text is copied into a string of its own, since a view may not outlive the call that passed
  // it.
  void write_screen_line(std::string_view text) override { lines.emplace_back(text); }
  void write_screen_line_value(std::string_view, int, float, int) override { ++values; }
  void stop_warning_message(std::string_view, int) override { ++stops; }
  void stop_program() override { ++stops; }
  void read_answer_line(std::string& answer) override { answer.assign(answer.size(), 'y'); }
  void write_cpu_time(int) override {}
  void date_time_strings(std::string&, std::string&) override {}
  // The cycle is a reference, so 99 shows up in the caller's variable and proves that the
  // installed body ran.
  void check_stop_request(int& cycle) override { cycle = 99; }
  void update_online_plot(int) override {}
  std::vector<std::string> lines;
  int values = 0;
  int stops = 0;
};

// Installing returns the body that was active before, here the recording one. The test has no
// ASSERT, as an early return would leave a destroyed local object installed.
TEST(Front_End_Installation, CallsReachTheInstalledBody) {
  Counting_Front_End counting;
  Front_End& previous = set_front_end(counting);
  EXPECT_EQ(&previous, &recording_front_end());
  Write_Screen_Line("one");
  Write_Screen_Line_Value("two", 1, 0.0f, 1);
  Stop_Warning_Message("three", 1);
  int cycle = 1;
  Check_Stop_Request(cycle);
  // This must run before the local front end goes out of scope; later tests need the recording
  // body back.
  set_front_end(previous);
  EXPECT_EQ(counting.lines, std::vector<std::string>{"one"});
  EXPECT_EQ(counting.values, 1);
  EXPECT_EQ(counting.stops, 1);
  EXPECT_EQ(cycle, 99);
  EXPECT_TRUE(recorder().calls().empty());
}

// The fixed time outlives a test body, so it is removed in TearDown, which also runs after a
// failed ASSERT.
class Fixed_Clock_Test : public ::testing::Test {
 protected:
  void TearDown() override { platform::os::set_fixed_local_time(std::nullopt); }
};

TEST_F(Fixed_Clock_Test, DateTimeTextsAndDateLine) {
  platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 3, 7, 9, 5, 2, 45});
  std::string date, time;
  Date_Time_Strings(date, time);
  EXPECT_EQ(date, "20260307");
  EXPECT_EQ(time, "090502.045");
  // The date line puts the day first, unlike the compact date text. Its 40 characters are followed
  // by 30 blanks, 70 in all.
  EXPECT_EQ(Job().Files.Date_Line.view(), "    Date: 07/03/2026  Time: 09:05:02.045" + std::string(30, ' '));
  // Element 3 is 0 and belongs to no clock field set above, so the hour sits at index 4.
  const std::array<int, 8> values{2026, 3, 7, 0, 9, 5, 2, 45};
  EXPECT_EQ(Job().Files.Date_Values, values);
}

// Drawing advances the shared generator, so two equal results mean that it was seeded alike before
// both calls.
std::array<float, 4> draws() {
  std::array<float, 4> u{};
  for (float& v : u) v = tavelox::random::uniform_deviate();
  return u;
}

TEST_F(Fixed_Clock_Test, RandomSeedFromListOrClock) {
  tavelox::random::put_random_seed({5, 9});
  // The reference comes from seeding the generator directly, without the function under test.
  const auto expected = draws();
  const std::array<std::int32_t, 3> seed{5, 9, 77};
  Init_Random_Seed(seed);
  EXPECT_EQ(draws(), expected);  // the first two elements are the seed
  // First element 0: the clock seeds the generator and the other elements do not count.
  platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 12, 27, 1, 2, 3, 4});
  // The second elements differ on purpose: equal draws then show that nothing after a leading 0
  // matters.
  const std::array<std::int32_t, 2> zero_a{0, 5}, zero_b{0, 7};
  Init_Random_Seed(zero_a);
  const auto from_clock = draws();
  Init_Random_Seed(zero_b);
  EXPECT_EQ(draws(), from_clock);
  EXPECT_NE(from_clock, expected);
  // The time differs by one millisecond, which must be enough to change the seed.
  platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 12, 27, 1, 2, 3, 5});
  Init_Random_Seed(zero_a);
  EXPECT_NE(draws(), from_clock);  // another moment, another seed
}

}  // namespace
}  // namespace refine::job
