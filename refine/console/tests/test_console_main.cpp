// The console main routine over the recording job driver: the command-line
// forms (one code, code and data file with or without extension, lprompt,
// a log-file word, quoted codes, the sequential words), the dialogue with
// its answers and the end of input, refused arguments, failing jobs, and
// the exit status of every end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "refine/console/tests/test_console_support.h"

namespace refine::console::testing {
namespace {

struct Expected_Job {
  std::string Control, Data, Extension;
};

struct Main_Case {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::vector<Expected_Job> jobs;
  int status;
  std::string last_out;              // the last line on standard output
  std::vector<std::string> out_has;  // lines standard output must hold
  std::string log;                   // the log file ("" none)
  std::string rest_of_input;         // what the program left unread ("<end>": everything read)
};
void PrintTo(const Main_Case& c, std::ostream* os) {
  *os << c.name << " [";
  for (const auto& a : c.args) *os << " '" << a << "'";
  *os << " ]";
}

class Command_Lines : public Console_Test, public ::testing::WithParamInterface<Main_Case> {};

TEST_P(Command_Lines, RunTheNamedJobs) {
  const Main_Case& c = GetParam();
  arguments(c.args);
  input(c.input);
  Console_Main();
  ASSERT_EQ(jobs_.size(), c.jobs.size());
  for (std::size_t k = 0; k < jobs_.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(jobs_[k].Control, c.jobs[k].Control);
    EXPECT_EQ(jobs_[k].Data, c.jobs[k].Data);
    EXPECT_EQ(jobs_[k].Extension, c.jobs[k].Extension);
    EXPECT_EQ(jobs_[k].Job_Flag, 0);
    EXPECT_EQ(jobs_[k].Sequential, 0);
  }
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(g_status, c.status);
  const std::string o = out();
  EXPECT_EQ(last_line(o), c.last_out) << o;
  const auto ol = lines(o);
  for (const auto& want : c.out_has)
    EXPECT_NE(std::find(ol.begin(), ol.end(), want), ol.end()) << "missing: '" << want << "'\n" << o;
  if (!c.log.empty()) {
    const std::string log = file(c.log);
    ASSERT_NE(log, "<missing>");
    EXPECT_EQ(last_line(log), " => END");
    const auto ll = lines(log);
    // The banner again, then the job's own lines.
    EXPECT_NE(std::find(ll.begin(), ll.end(), " =>         **             PROGRAM zt2k (Zenthrop 1.0)              **"),
              ll.end());
    EXPECT_NE(std::find(ll.begin(), ll.end(), " => Job of abc on abc"), ll.end());
  }
  std::string r;
  EXPECT_EQ(tavelox::textio::read_record(kInputUnit, r) == 0 ? r : "<end>", c.rest_of_input);
}

const std::string kEnd = " => END";
// The prompt ends no line: the answer typed in a terminal does.
const std::string kAfterAnswer = "         (s:same, a:another problem):  => END";
const std::string kLinux = " =>                      (Multi_Pattern: Linux-version)";

INSTANTIATE_TEST_SUITE_P(
    Console, Command_Lines,
    ::testing::Values(
        Main_Case{"ExtensionRemoved", {"abc.vmf"}, "left\n", {{"abc", "abc", ""}}, 0, kEnd,
                  {kLinux, " => Data Files :", " =>             - abc", " => VMF  File  : abc"}, "", "left"},
        Main_Case{"DataExtension", {"abc", "data.xy"}, "", {{"abc", "data", ".xy"}}, 0, kEnd,
                  {" =>             - data.xy"}, "", "<end>"},
        Main_Case{"DataWithoutExtension", {"abc", "data"}, "", {{"abc", "data", ""}}, 0, kEnd, {}, "", "<end>"},
        Main_Case{"LastDotOfTheCodes", {"my.run.vmf", "scan.2.xrdml"}, "", {{"my.run", "scan.2", ".xrdml"}}, 0,
                  kEnd, {}, "", "<end>"},
        Main_Case{"LogFile",
                  {"abc", "abc", "run1"},
                  "",
                  {{"abc", "abc", ""}},
                  0,
                  "    Zenthrop log-output in file: run1.log",
                  {"                       VMF file: abc.vmf", "                       DAT file: abc.dat"},
                  "run1.log",
                  "<end>"},
        Main_Case{"LogFileHeaderNamesTheDataFile",
                  {"abc", "data", "run2"},
                  "",
                  {{"abc", "data", ""}},
                  0,
                  "    Zenthrop log-output in file: run2.log",
                  {"                       DAT file: data.dat"},
                  "",
                  "<end>"},
        Main_Case{"Lprompt", {"abc", "abc", "lprompt"}, "\nafter\n", {{"abc", "abc", ""}}, 0,
                  "  ==> Please press <Enter> to finish ...   => END", {}, "", "after"},
        Main_Case{"LpromptInCapitalsIsALogName", {"abc", "abc", "LPROMPT"}, "kept\n", {{"abc", "abc", ""}}, 0,
                  "    Zenthrop log-output in file: LPROMPT.log", {}, "LPROMPT.log", "kept"},
        // A "." in a folder name is no extension.
        Main_Case{"DotsInFolderNames", {"dir.old/abc", "scans.v2/d1"}, "", {{"dir.old/abc", "scans.v2/d1", ""}}, 0,
                  kEnd, {}, "", "<end>"},
        Main_Case{"QuotedCodeWithBlank", {"my dir/abc.vmf", "data.dat"}, "", {{"my dir/abc", "data", ".dat"}}, 0,
                  kEnd, {}, "", "<end>"},
        // A quoted data code leaves the control code alone.
        Main_Case{"QuotedDataCode", {"abc", "scan dir/d1.xy"}, "", {{"abc", "scan dir/d1", ".xy"}}, 0, kEnd, {},
                  "", "<end>"},
        // The sequential words: the rest of the line from its fifth character
        // is the sequential command line ("ence.vmf", "o"), malformed here.
        Main_Case{"SequenceSelectsTheSequentialMode", {"Sequence.vmf"}, "", {}, 1,
                  "  ==> Error in command line! cmd_line=ence.vmf", {}, "", "<end>"},
        Main_Case{"CycloSelectsTheSequentialMode", {"cyclo"}, "", {}, 1, "  ==> Error in command line! cmd_line=o",
                  {}, "", "<end>"},
        // The dialogue: s runs the same job again, A asks for a new code
        // after the banner, an empty answer ends the program.
        Main_Case{"DialogueSameAnotherEmpty",
                  {},
                  "abc\ns\nA\nxyz.vmf\n\nleft\n",
                  {{"abc", "", ""}, {"abc", "", ""}, {"xyz.vmf", "", ""}},
                  0,
                  kAfterAnswer,
                  {" => Do you want to continue (<cr>=N)? "},
                  "",
                  "left"},
        Main_Case{"DialogueEndOfInputAfterAJob", {}, "abc\n", {{"abc", "", ""}}, 0, kAfterAnswer, {}, "", "<end>"},
        Main_Case{"DialogueEndOfInputIsNoCode", {}, "", {}, 1,
                  "  ==> Give the code of the files (xx for xx.vmf):  =>   No input file has been provided!", {}, "",
                  "<end>"},
        Main_Case{"DialogueSeqAsksTheSequentialQuestions", {}, "seq\n", {}, 1,
                  "  ==> Give the code of the files (xx for xx.vmf):   ==> Code of the starting *.vmf file (xx for "
                  "xx.vmf):  =>   No input file has been provided!",
                  {}, "", "<end>"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Console_Test, BannerOncePerJobStartOnTheConsole) {
  arguments({"abc"});
  Console_Main();
  const auto o = lines(out());
  EXPECT_EQ(std::count(o.begin(), o.end(), " =>         **             PROGRAM zt2k (Zenthrop 1.0)              **"), 1);
  // The banner's last line is a blank message; no line keeps trailing blanks.
  for (const auto& l : o) {
    if (l != "  ") {
      EXPECT_NE(l.back(), ' ') << "'" << l << "'";
    }
  }
}

TEST_F(Console_Test, AFailingJobEndsWithItsReasonAndAFailureStatus) {
  arguments({"abc", "abc", "run1"});
  job_action_ = [] { job::Stop_Warning_Message(" => Error opening file: abc.dat Unit:11", 1); };
  Console_Main();
  EXPECT_EQ(jobs_.size(), 1u);
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(g_status, 1);
  const std::string log = file("run1.log");
  EXPECT_EQ(last_line(log), " => Error opening file: abc.dat Unit:11");
  EXPECT_EQ(log.find("END"), std::string::npos);
}

TEST_F(Console_Test, TooLongArgumentsAndCodesAreRefusedNotCut) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    const char* message_start;
  };
  const std::string code600(600, 'c');
  const std::string code300(300, 'd');
  const Case cases[] = {
      {"Argument", {code600}, "", " =>  The argument is longer than 512 characters: "},
      {"CommandLine", {code300}, "", " =>  The command line is longer than 256 characters: "},
      {"Extension", {"abc", "data.toolong"}, "", " =>  The data-file extension is longer than 6 characters: .toolong"},
      {"TypedCode", {}, code600 + "\n", " =>  The control-file code is longer than 512 characters: "},
      // No code at all: the usage line, and no job with a blank code.
      {"ExtensionAlone", {".vmf"}, "", " =>  Usage: zt2k code [data-file] [log-name | lprompt]"},
      {"QuotesAlone", {"\"\""}, "", " =>  Usage: zt2k code [data-file] [log-name | lprompt]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    arguments(c.args);
    input(c.input);
    Console_Main();
    EXPECT_TRUE(jobs_.empty());
    EXPECT_EQ(g_stops, 1);
    EXPECT_EQ(g_status, 1);
    // The refusal closes the last line (after a prompt when the code was typed).
    const std::string last = last_line(out());
    const std::size_t at = last.find(c.message_start);
    ASSERT_NE(at, std::string::npos) << last;
    EXPECT_TRUE(at == 0 || last.rfind("  ==> Give the code", 0) == 0) << last;
  }
}

TEST_F(Console_Test, UnopenableLogFileIsNamedAndFails) {
  arguments({"abc", "abc", "no_such_dir/run"});
  Console_Main();
  EXPECT_TRUE(jobs_.empty());
  EXPECT_EQ(g_status, 1);
  EXPECT_EQ(last_line(out()), " =>  The log file could not be opened: no_such_dir/run.log");
}

TEST_F(Console_Test, SystemTags) {
  EXPECT_EQ(System_Tag_Of("WIND"), "WIN");
  EXPECT_EQ(System_Tag_Of("LINU"), "LIN");
  EXPECT_EQ(System_Tag_Of("MACO"), "MAC");
  EXPECT_EQ(Banner_System_Line("WIN"), "                 (Multi_Pattern: WindowsConsole-version)");
  EXPECT_EQ(Banner_System_Line("SOL"), "                     (Multi_Pattern: Solaris-version)");
  EXPECT_EQ(Banner_System_Line(System_Tag_Of("UNIX")), "                     (Multi_Pattern: generic-version)");
}

}  // namespace
}  // namespace refine::console::testing
