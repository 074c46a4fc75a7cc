// Tests of the console form of the message module: the lines each routine
// writes on standard output or a unit (captured), the answers read from
// standard input (a memory text), and the fatal stop observed through the
// stop handler.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "foundations/messages.h"
#include "foundations/textio_units.h"
#include "platform/os/os_stop.h"
#include "platform/ui/ui_message_box.h"

namespace tavelox::messages {
namespace {

using textio::kStdIn;
using textio::kStdOut;

constexpr int kUnit = 41;

int g_stops = 0;
int g_stop_status = -1;
void record_stop(int status) {
  ++g_stops;
  g_stop_status = status;
}

class Console_Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    textio::Reset_Units();
    Reset_Messages_State();
    platform::os::set_stop_handler(record_stop);
    g_stops = 0;
    g_stop_status = -1;
    ASSERT_EQ(textio::open_unit_capture(kStdOut), 0);
    ASSERT_EQ(textio::open_unit_capture(kUnit), 0);
  }
  void TearDown() override {
    platform::os::set_stop_handler(nullptr);
    textio::Reset_Units();
  }
  static void answers(std::string text) { ASSERT_EQ(textio::open_unit_text(kStdIn, std::move(text)), 0); }
  static std::string out() { return textio::captured_text(kStdOut); }
  static std::string unit() { return textio::captured_text(kUnit); }
  // What is left of standard input after the call.
  static std::string rest() {
    std::string r;
    return textio::read_record(kStdIn, r) == 0 ? r : "<end>";
  }
};

struct Line_Case {
  const char* name;
  const char* text;
  const char* expected;  // what Write_Message_Line writes (with its line end)
};
void PrintTo(const Line_Case& c, std::ostream* os) { *os << c.name << " \"" << c.text << "\""; }

class Message_Line : public Console_Messages, public ::testing::WithParamInterface<Line_Case> {};

TEST_P(Message_Line, PrefixAndTrimming) {
  Write_Message_Line(GetParam().text);
  EXPECT_EQ(out(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Console, Message_Line,
    ::testing::Values(Line_Case{"Blank", "     ", "  \n"}, Line_Case{"Empty", "", "  \n"},
                      Line_Case{"EqualsFirst", "=> done   ", "=> done\n"},
                      Line_Case{"EqualsSecond", " => done", " => done\n"},
                      // No blank is added after "=>": a text that wants one starts with it.
                      Line_Case{"LeadingBlank", " text  ", " => text\n"}, Line_Case{"Plain", "text", " =>text\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Console_Messages, InfoMessageKeepsTrailingBlanks) {
  // A 40-character message holding 10 characters of text.
  const std::string message = std::string("0123456789") + std::string(30, ' ');
  Write_Info_Message(message);
  EXPECT_EQ(out(), " => " + message + "\n");
  Write_Info_Message("on the unit", kUnit);
  EXPECT_EQ(unit(), " => on the unit\n");
}

TEST_F(Console_Messages, PlainLineAndInfoWindowHaveNoPrefix) {
  Write_Plain_Line("  indented line   ");
  Write_Info_Window("window line  ", 1);
  EXPECT_EQ(out(), "  indented line\nwindow line\n");
  Close_Info_Window();
  EXPECT_FALSE(Info_Window_Open);
}

TEST_F(Console_Messages, WaitEnterWritesABlankLineThenThePrompt) {
  answers("typed\nnext\n");
  Wait_Enter_Message();
  EXPECT_EQ(out(), " \n");
  EXPECT_EQ(rest(), "next");
  ASSERT_EQ(textio::open_unit_capture(kStdOut), 0);
  answers("\n");
  Wait_Enter_Message(" Press <Enter> ");
  // The prompt keeps its blanks and ends no line.
  EXPECT_EQ(out(), " \n Press <Enter> ");
  // At the end of input the wait returns.
  answers("");
  Wait_Enter_Message("x");
  EXPECT_EQ(g_stops, 0);
}

TEST_F(Console_Messages, ErrorWithoutStopWritesOneLineAndReturns) {
  Error_Stop_Message(" Wrong form factor   ");
  EXPECT_EQ(out(), " => Message Error:  Wrong form factor\n");
  EXPECT_EQ(g_stops, 0);
  Error_Stop_Message("Bad", kUnit, "Read_Table  ", false);
  EXPECT_EQ(unit(), " => Error in Subroutine: Read_Table\n => Message Error: Bad\n");
  EXPECT_EQ(g_stops, 0);
}

TEST_F(Console_Messages, FatalErrorPromptsOnStandardOutputAndEndsWithAFailure) {
  answers("\nleft\n");
  Error_Stop_Message("Singular matrix", kUnit, "Invert", true);
  EXPECT_EQ(unit(),
            " => Error in Subroutine: Invert\n => Message Error: Singular matrix\n"
            " => Fatal error: the program stops here.\n");
  EXPECT_EQ(out(), "\n => Press <enter> to finish \n");
  EXPECT_EQ(rest(), "left");
  EXPECT_EQ(g_stops, 1);
  EXPECT_NE(g_stop_status, 0);
}

TEST_F(Console_Messages, WarningAndQuestions) {
  Warning_Box("Low counts  ");
  EXPECT_EQ(out(), " ****\n **** WARNING: Low counts\n ****\n");
  ASSERT_EQ(textio::open_unit_capture(kStdOut), 0);
  answers(" y\nN\n");
  EXPECT_EQ(Question_Box("Overwrite?", "Files"), platform::ui::kAnswerYes);
  EXPECT_EQ(Alert_Box("Stop now?"), platform::ui::kAnswerNo);
  // End of input answers no.
  EXPECT_EQ(Question_Box("Again?"), platform::ui::kAnswerNo);
  EXPECT_EQ(out(), " => Files\n => Overwrite? (y/n):  => Stop now? (y/n):  => Again? (y/n): ");
}

}  // namespace
}  // namespace tavelox::messages
