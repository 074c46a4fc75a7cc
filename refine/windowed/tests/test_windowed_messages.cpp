// The message writer in the pane and on a file unit, the value lines of the
// four kinds, the stop/warning and error boxes, blank answers, the run clock
// and the stop and finish requests of the request file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "refine/windowed/tests/test_windowed_support.h"

namespace refine::windowed::testing {
namespace {

namespace tio = tavelox::textio;

// The checks follow a message from the call that writes it to the place where it lands.
// Message_Unit decides between the pane, seen as the last transcript entry, and a captured log
// unit, whose text is read back whole. Boxes and stops are read from the transcript and from the
// counters of the test's stop handler, while the clock and request tests drive the job module,
// which reaches the windowed code through the installed front end. The functions are called
// directly, without Main_Program, so each test sets the state it needs.
struct Line_Case {
  const char* name;
  const char* text;
  const char* pane;  // what the pane receives (before CR LF)
  const char* file;  // the record on the log unit
};
void PrintTo(const Line_Case& c, std::ostream* os) { *os << c.name << " \"" << c.text << "\""; }

class Screen_Line : public Windowed_Test, public ::testing::WithParamInterface<Line_Case> {};

TEST_P(Screen_Line, PaneAndLogFollowTheRule) {
  const Line_Case& c = GetParam();
  Write_Screen_Line(c.text);
  const platform::ui::HeadlessWindow* w = backend_.window(platform::ui::kMainWindow);
  // No window is open: the text goes to the selected (main) window's model.
  ASSERT_NE(backend_.transcript().size(), 0u);
  // The pane ends its lines with CR LF, while the log record checked below ends with a single line
  // feed.
  EXPECT_EQ(backend_.transcript().back(), "text 0: " + platform::ui::quoted(std::string(c.pane) + "\r\n"));
  (void)w;
  // The capture must be open before Message_Unit points to it, or the next line would have no unit
  // to go to.
  ASSERT_EQ(tio::open_unit_capture(kLogUnit), 0);
  job::Job().Front_End.Message_Unit = kLogUnit;
  // The count is taken after the pane line and before the log line, so any growth would mean that
  // the second call also wrote to the window.
  const std::size_t before = backend_.transcript().size();
  Write_Screen_Line(c.text);
  EXPECT_EQ(tio::captured_text(kLogUnit), std::string(c.file) + "\n");
  // While the log is the message unit no line reaches the window.
  EXPECT_EQ(backend_.transcript().size(), before);
}

// Text with an equals sign in column 1 or 2 is written as it stands; other text gets " =>" in
// front, so "  = x", with its sign in column 3, becomes " =>  = x". Trailing blanks are cut. A
// blank text is an empty line in the pane but a record of two blanks in the log.
INSTANTIATE_TEST_SUITE_P(
    Cases, Screen_Line,
    ::testing::Values(Line_Case{"Blank", "     ", "", "  "}, Line_Case{"Empty", "", "", "  "},
                      Line_Case{"Plain", " Program interrupted   ", " => Program interrupted", " => Program interrupted"},
                      Line_Case{"EqualsInColumn1", "=> x", "=> x", "=> x"},
                      Line_Case{"EqualsInColumn2", " => Reading control file *.VMF ...",
                                " => Reading control file *.VMF ...", " => Reading control file *.VMF ..."},
                      Line_Case{"EqualsInColumn3", "  = x", " =>  = x", " =>  = x"}),
    [](const auto& i) { return std::string(i.param.name); });

struct Value_Case {
  const char* name;
  const char* text;
  int iv;
  float rv;
  // Kind 1 appends iv, kind 2 appends rv and kind 3 appends both with "and" between them; another
  // kind, 9 in the table, writes the text alone.
  int kind;
  // One expected line serves both destinations, which differ only in their line ends. A text with
  // its equals sign in column 2 gets three blanks here instead of the arrow, and a nine-digit
  // number overflows its eight columns into eight asterisks.
  const char* line;
};
void PrintTo(const Value_Case& c, std::ostream* os) { *os << c.name << " kind " << c.kind; }

class Screen_Line_Value : public Windowed_Test, public ::testing::WithParamInterface<Value_Case> {};

TEST_P(Screen_Line_Value, ComposesPrefixTextAndNumbers) {
  const Value_Case& c = GetParam();
  ASSERT_EQ(tio::open_unit_capture(kLogUnit), 0);
  job::Job().Front_End.Message_Unit = kLogUnit;
  Write_Screen_Line_Value(c.text, c.iv, c.rv, c.kind);
  EXPECT_EQ(tio::captured_text(kLogUnit), std::string(c.line) + "\n");
  // The same call is repeated with the pane as destination, so both routes are held to the same
  // composed line.
  job::Job().Front_End.Message_Unit = kPaneUnit;
  Write_Screen_Line_Value(c.text, c.iv, c.rv, c.kind);
  EXPECT_EQ(backend_.transcript().back(), "text 0: " + platform::ui::quoted(std::string(c.line) + "\r\n"));
}

// I8 and G14.6 as the edit lists define them (G: fixed with six significant
// digits and four trailing blanks, which the trimmed line drops).
INSTANTIATE_TEST_SUITE_P(
    Cases, Screen_Line_Value,
    ::testing::Values(
        Value_Case{"Kind1", " Termination forced by user at cycle", 7, 0.0f, 1,
                   " => Termination forced by user at cycle       7"},
        Value_Case{"Kind2", " Chi2:", 0, 2.5f, 2, " => Chi2:   2.50000"},
        Value_Case{"Kind3", " Cycle", 12, 1234.5f, 3, " => Cycle      12and    1234.50"},
        Value_Case{"OtherKind", " Only the text   ", 5, 1.0f, 9, " => Only the text"},
        Value_Case{"EqualsGetsBlanks", " = Cycle", 3, 0.0f, 1, "    = Cycle       3"},
        Value_Case{"EmptyText", "", 42, 0.0f, 1, " =>      42"},
        Value_Case{"TooWide", " n", 123456789, 0.0f, 1, " => n********"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Windowed_Test, StopWithFlagZeroShowsTheBoxAndReturns) {
  Stop_Warning_Message(" Warning!!, something   ", 0);
  EXPECT_EQ(g_stops, 0);
  EXPECT_FALSE(Windowed_State().Stopped);
  // Trailing blanks of the message are cut but the leading one stays.
  EXPECT_EQ(backend_.transcript().back(),
            "box \"Stop/Warning Box\" icon stop buttons 0: \" Warning!!, something\" -> 1");
}

TEST_F(Windowed_Test, StopWithFlagOneEndsAfterOkAndKeepsTheDirectoryFile) {
  // The start-up normally settles these values. Without it, the test supplies the file's path, the
  // flag that allows writing it, and the directory and code that make up its two records.
  Windowed_State().Directory_File = dir() + "/.zenthrop_dir";
  Windowed_State().Directory_File_Usable = true;
  job::Job().Front_End.Working_Directory = dir() + "/";
  job::Job().Files.Control_Code = "abc";
  Stop_Warning_Message(" Program interrupted", 1);
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(g_status, 1);
  EXPECT_TRUE(Windowed_State().Stopped);
  const auto& t = backend_.transcript();
  ASSERT_GE(t.size(), 1u);
  // The box has to be the first entry: the message is shown before anything else the stop does in
  // the window.
  EXPECT_EQ(t[0], "box \"Stop/Warning Box\" icon stop buttons 0: \" Program interrupted\" -> 1");
  EXPECT_EQ(file(dir() + "/.zenthrop_dir"), dir() + "/\nabc\n");
  // A second stop asked for while stopping is not a second stop.
  Stop_Warning_Message("again", 1);
  EXPECT_EQ(g_stops, 1);
}

struct Box_Case {
  const char* name;
  // Without a value the box is called in its one-argument form, which supplies the default title.
  std::optional<std::string> title;
  std::string shown;
};
void PrintTo(const Box_Case& c, std::ostream* os) { *os << c.name; }

class Error_Box : public Windowed_Test, public ::testing::WithParamInterface<Box_Case> {};

TEST_P(Error_Box, TitleAndIcon) {
  const Box_Case& c = GetParam();
  if (c.title.has_value())
    Error_Message_Box("! Error opening the x.vmf file !   ", std::string_view(*c.title));
  else
    Error_Message_Box("! Error opening the x.vmf file !   ");
  EXPECT_EQ(backend_.transcript().back(), "box \"" + c.shown +
                                              "\" icon exclamation buttons 0: \"! Error opening the x.vmf file !\" -> 1");
  EXPECT_EQ(g_stops, 0);
}

// Trailing blanks of a title are cut, and a title of 90 characters is shortened to 80.
INSTANTIATE_TEST_SUITE_P(Cases, Error_Box,
                         ::testing::Values(Box_Case{"Default", std::nullopt, "Error Message"},
                                           Box_Case{"Given", std::string("Load  "), "Load"},
                                           Box_Case{"CutTo80", std::string(90, 'T'), std::string(80, 'T')}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Windowed_Test, AnswersAreBlankAtTheirLength) {
  std::string a = "something";
  // The caller's string is treated as a field of fixed length: its nine characters become nine
  // blanks, and it is neither emptied nor resized.
  job::Read_Answer_Line(a);
  EXPECT_EQ(a, std::string(9, ' '));
}

TEST_F(Windowed_Test, RunClockReportsMonotonicSecondsAndMinutes) {
  ASSERT_EQ(tio::open_unit_capture(kLogUnit), 0);
  ASSERT_EQ(tio::open_unit_capture(job::kListingUnit), 0);
  job::Job().Front_End.Message_Unit = kLogUnit;
  g_clock = 1000.0;
  // Code 1 notes the start time, code 2 reports the time since then, and code 3 writes nothing.
  job::Write_CPU_Time(1);
  // The wall clock crosses a month's end (31 December to 1 January): the
  // monotonic clock alone gives the time.
  platform::os::set_fixed_local_time(platform::os::LocalTime{2027, 1, 1, 0, 0, 5, 0});
  g_clock = 1090.5;
  job::Write_CPU_Time(3);  // nothing
  job::Write_CPU_Time(2);
  // The elapsed time is 1090.5 - 1000.0 = 90.5 seconds, or 1.508 minutes. The log copy follows the
  // screen-line rule, with two blanks for an empty line and the arrow before text.
  EXPECT_EQ(tio::captured_text(kLogUnit),
            "  \n  \n =>              CPU Time:    90.500 seconds\n =>" + std::string(23, ' ') + "     1.508 minutes\n");
  // The listing receives the same report without the arrow.
  EXPECT_EQ(tio::captured_text(job::kListingUnit),
            "\n \n              CPU Time:    90.500 seconds\n" + std::string(23, ' ') + "     1.508 minutes\n");
}

struct Request_Case {
  const char* name;
  const char* content;
  bool finish;     // the cycle becomes NCY + 1
  bool stop;       // the program stops
  bool removed;    // the request file is gone afterwards
};
void PrintTo(const Request_Case& c, std::ostream* os) { *os << c.name; }

class Stop_Request : public Windowed_Test, public ::testing::WithParamInterface<Request_Case> {};

TEST_P(Stop_Request, ActsOnExactRequestsAndRemovesThem) {
  const Request_Case& c = GetParam();
  touch("zenthrop.tmp", c.content);
  // With NCY at 5, a finish request moves the cycle from 3 to 6, past the last one, so a cycle
  // loop bounded by NCY ends by itself.
  job::Job().Control.NCY = 5;
  int cycle = 3;
  job::Check_Stop_Request(cycle);
  EXPECT_EQ(cycle, c.finish ? 6 : 3);
  EXPECT_EQ(g_stops, c.stop ? 1 : 0);
  // A text that is not an exact request is left in place, so the file stays for whoever wrote it.
  EXPECT_EQ(exists("zenthrop.tmp"), !c.removed);
  if (c.stop) {
    EXPECT_EQ(backend_.transcript().front(),
              "box \"Stop/Warning Box\" icon stop buttons 0: \"ZENTHROP INTERRUPTED\" -> 1");
  }
  // A second poll finds nothing left to act on.
  cycle = 3;
  job::Check_Stop_Request(cycle);
  // The listed cases all expect 3 here: an accepted request is gone with its file, and a refused
  // one is refused again.
  EXPECT_EQ(cycle, c.removed ? 3 : (c.finish ? 6 : 3));
}

// Blanks around the request and a Windows line end are accepted, but small letters or an added
// word make it no request.
INSTANTIATE_TEST_SUITE_P(
    Cases, Stop_Request,
    ::testing::Values(Request_Case{"Finish", "ZENTHROP FINISH REQUIRED\n", true, false, true},
                      Request_Case{"FinishAfterBlanks", "   ZENTHROP FINISH REQUIRED  \r\n", true, false, true},
                      Request_Case{"Stop", "ZENTHROP STOP REQUIRED\n", false, true, true},
                      Request_Case{"SmallLetters", "zenthrop finish required\n", false, false, false},
                      Request_Case{"ExtraWords", "ZENTHROP FINISH REQUIRED NOW\n", false, false, false},
                      Request_Case{"Blank", "\n", false, false, false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Windowed_Test, RequestFileFollowsZenthrop) {
  EXPECT_EQ(Request_File_Name(), dir() + "/zenthrop.tmp");
  // Without the variable the name has no folder, so the file is looked for in the current
  // directory.
  platform::os::set_env("ZENTHROP", std::nullopt);
  EXPECT_EQ(Request_File_Name(), "zenthrop.tmp");
  int cycle = 1;
  job::Check_Stop_Request(cycle);  // no file: nothing
  EXPECT_EQ(cycle, 1);
}

struct Format_Case {
  int n;
  const char* format;
  int digits;
};
void PrintTo(const Format_Case& c, std::ostream* os) { *os << c.n; }
// The function depends on its argument alone, so this suite does without the windowed fixture.
class Integer_Format : public ::testing::TestWithParam<Format_Case> {};
TEST_P(Integer_Format, DigitsOfTheNumber) {
  std::string f;
  int d = 0;
  Select_Integer_Format(GetParam().n, f, &d);
  EXPECT_EQ(f, GetParam().format);
  EXPECT_EQ(d, GetParam().digits);
}
// Numbers from 1 to 99999999 get a field of exactly their own width, so 10 gives i2. Zero,
// negative numbers and larger ones all take the widest field, i9, and report 9 digits.
INSTANTIATE_TEST_SUITE_P(Cases, Integer_Format,
                         ::testing::Values(Format_Case{1, "(a,i1)", 1}, Format_Case{9, "(a,i1)", 1},
                                           Format_Case{10, "(a,i2)", 2}, Format_Case{99999999, "(a,i8)", 8},
                                           Format_Case{100000000, "(a,i9)", 9}, Format_Case{0, "(a,i9)", 9},
                                           Format_Case{-4, "(a,i9)", 9}));

}  // namespace
}  // namespace refine::windowed::testing
