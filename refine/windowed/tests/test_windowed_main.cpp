// The start-up and the message loop: the window fraction, the directory
// file (read without arguments, never emptied, written at Run, Exit, a
// closed window and before a stop), the control-file argument in its forms
// (extensions, quotes, absolute paths), the first-ten-lines scan, the data
// argument, the Mode menu, Edit, and Run without a job.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "refine/search/search_assembly.h"
#include "refine/windowed/tests/test_windowed_support.h"

namespace refine::windowed::testing {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

// Most tests here run the whole program on the headless backend: files, arguments and queued
// events are prepared first, then Main_Program does the start-up and the message loop and returns.
// The results are read afterwards from the backend's transcript, the recorded jobs, the front-end
// state and the directory file. Message_Loop_Entry_Hook gives a look at the state between start-up
// and the first message. The last two tests run no program and check only what
// Install_Windowed_Program puts into the service tables.
struct Fraction_Case {
  const char* name;
  const char* dim;  // nullptr: no dimensions file
  const char* size;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const Fraction_Case& c, std::ostream* os) { *os << c.name; }
class Window_Fraction : public Windowed_Test, public ::testing::WithParamInterface<Fraction_Case> {};

TEST_P(Window_Fraction, SizesTheMainWindow) {
  const Fraction_Case& c = GetParam();
  // A null dim leaves the folder without the file, which is a different case from a file that has
  // no usable line.
  if (c.dim != nullptr) touch("zenthrop.dim", c.dim);
  Main_Program();
  ASSERT_GE(backend_.transcript().size(), 1u);
  // Index 0 requires the main window to be the first thing the backend records. A fraction of 0.5
  // gives 960x540 on the default screen. The cases without a usable fraction expect 1344x756,
  // which is 0.7 of each side; a first shorten line without an equals sign counts as unusable even
  // when a good one follows.
  EXPECT_EQ(backend_.transcript()[0], std::string("main window \"Zenthrop Program\" ") + c.size + " flags 7");
}

// The default screen of the headless backend is 1920 x 1080.
INSTANTIATE_TEST_SUITE_P(
    Cases, Window_Fraction,
    ::testing::Values(Fraction_Case{"NoFile", nullptr, "1344x756"},
                      Fraction_Case{"Shorten", "MaxPOINT = 1000\nshorten = 0.5\n", "960x540"},
                      Fraction_Case{"FirstShortenLineOnly", "shorten=0.25 \nshorten = 0.5\n", "480x270"},
                      Fraction_Case{"HalfRoundsAway", "shorten = 0.60025\n", "1152x648"},
                      Fraction_Case{"NoEquals", "shorten 0.5\nshorten = 0.4\n", "1344x756"},
                      Fraction_Case{"NotANumber", "shorten = abc\n", "1344x756"},
                      Fraction_Case{"LargerThanTheScreen", "shorten = 1.5\n", "1344x756"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Windowed_Test, WithoutArgumentsTheDirectoryFileGivesTheWorkingDirectory) {
  fs::create_directories("work");
  // The directory is given without a closing separator and with an old code, so the checks below
  // show that the separator is added and that old_code is not carried into the rewritten file.
  touch(".zenthrop_dir", dir() + "/work\nold_code\n");
  std::string seen;
  // The working directory is taken at loop entry, which proves that the start-up changed it and
  // not a later step.
  Message_Loop_Entry_Hook() = [&] { seen = platform::os::current_directory(); };
  Main_Program();
  EXPECT_EQ(seen, dir() + "/work");
  EXPECT_EQ(std::string(job::Job().Front_End.Working_Directory.trimmed()), dir() + "/work/");
  // The closed window wrote the file: the directory with its separator and
  // the (blank) code.
  EXPECT_EQ(file(dir() + "/.zenthrop_dir"), dir() + "/work/\n\n");
}

TEST_F(Windowed_Test, WithoutArgumentsAMissingDirectoryFileIsCreated) {
  // The starting value cannot come from an empty file, so a hook that never ran fails the first
  // check below.
  std::string at_loop = "<none>";
  Message_Loop_Entry_Hook() = [&] { at_loop = file(dir() + "/.zenthrop_dir"); };
  Main_Program();
  EXPECT_EQ(at_loop, "");
  // After the loop the file holds two blank records, directory and code, since no job was named.
  EXPECT_EQ(file(dir() + "/.zenthrop_dir"), "\n\n");
}

TEST_F(Windowed_Test, AStartWithArgumentsKeepsTheDirectoryFileUntilRunOrExit) {
  touch(".zenthrop_dir", "/some/where/\nother\n");
  // A control file with an NPATT line needs no data file, so no data file has to be created and no
  // selector answered.
  touch("abc.vmf", "title\nNPATT 1 1\n");
  arguments({"abc"});
  std::string at_loop;
  Message_Loop_Entry_Hook() = [&] { at_loop = file(dir() + "/.zenthrop_dir"); };
  // The close is queued before the start, because Main_Program does not return until its loop has
  // ended.
  backend_.push_event(ui::Message::close());
  Main_Program();
  // Naming a job on the command line does not touch the file by itself: at loop entry the old
  // content still stands, and the new directory and code appear only after the close.
  EXPECT_EQ(at_loop, "/some/where/\nother\n");
  EXPECT_EQ(file(dir() + "/.zenthrop_dir"), dir() + "/\nabc\n");
  // Rewriting must leave no file in the folder whose name begins with .zenthrop_dir.tmp.
  EXPECT_EQ(platform::os::list_files(dir(), ".zenthrop_dir.tmp*"), std::vector<std::string>{});
}

// One command line with the files it finds and the job expected from it. The code, data and
// extension fields are expected results; an empty data or extension means that none was settled
// before the job started.
struct Argument_Case {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> files;  // created before the start
  std::string code, data, extension;
  bool multi;
};
void PrintTo(const Argument_Case& c, std::ostream* os) { *os << c.name; }
class Command_Line : public Windowed_Test, public ::testing::WithParamInterface<Argument_Case> {};

// The first number under the !Job line is 0 here, which makes a single-pattern job. The cases with
// 2 or -3 in that place expect Multi to be true.
const std::string kSingle = "title\n!Job Npr Nba\n   0   5   0\n";
const std::string kNonAscii = "Fe\xe2\x82\x82O\xe2\x82\x83_\xc3\xbc";  // Fe₂O₃_ü

TEST_P(Command_Line, NamesTheJob) {
  const Argument_Case& c = GetParam();
  // The folder has to exist before the files are created, since some cases place theirs in it.
  fs::create_directories("sub");
  for (const auto& [name, content] : c.files) touch(name, content);
  std::vector<std::string> args = c.args;
  // The test folder is known only at run time, so the table writes a five-character mark for it:
  // "<dir>/sub/x.vmf" becomes dir() followed by "/sub/x.vmf".
  for (std::string& a : args)
    if (a.rfind("<dir>", 0) == 0) a = dir() + a.substr(5);
  arguments(args);
  Main_Program();
  // No Run command is queued, so the one job recorded comes from the arguments alone. The
  // assertion must stop the test on an empty list, because jobs_[0] is read next.
  ASSERT_EQ(jobs_.size(), 1u) << backend_.transcript_text();
  EXPECT_EQ(jobs_[0].Control, c.code);
  EXPECT_EQ(jobs_[0].Data, c.data);
  EXPECT_EQ(jobs_[0].Extension, c.extension);
  EXPECT_EQ(jobs_[0].Multi, c.multi);
  EXPECT_EQ(jobs_[0].Start_Mode, 0);
  EXPECT_EQ(jobs_[0].Plot, std::optional<int>(1));
  EXPECT_EQ(jobs_[0].Sequential, 0);
  EXPECT_EQ(jobs_[0].Count, 0);
  EXPECT_TRUE(job::Job().Front_End.Job_Loaded);
  EXPECT_TRUE(job::Job().Front_End.Run_Done);
}

// The endings .vmf, .VMF, .Vmf and .VMf are cut from the argument, while .vMf stays part of the
// code, so that case needs a file called x.vMf.vmf. Quotes around a whole argument are dropped,
// but quotes inside a name are kept. A folder in the path does not enter the code. When the named
// data file y.xy is missing, the search falls back to the control code and finds x1.int.
INSTANTIATE_TEST_SUITE_P(
    Cases, Command_Line,
    ::testing::Values(
        Argument_Case{"LowerExtension", {"x.vmf"}, {{"x.vmf", kSingle}, {"x.dat", ""}}, "x", "x", ".dat", false},
        Argument_Case{"UpperExtension", {"x.VMF"}, {{"x.vmf", kSingle}, {"x.dat", ""}}, "x", "x", ".dat", false},
        Argument_Case{"CapitalV", {"x.Vmf"}, {{"x.vmf", kSingle}, {"x.dat", ""}}, "x", "x", ".dat", false},
        Argument_Case{"CapitalVM", {"x.VMf"}, {{"x.vmf", kSingle}, {"x.dat", ""}}, "x", "x", ".dat", false},
        Argument_Case{
            "OtherMixKept", {"x.vMf"}, {{"x.vMf.vmf", kSingle}, {"x.vMf.dat", ""}}, "x.vMf", "x.vMf", ".dat", false},
        Argument_Case{"Quoted", {"\"x.vmf\""}, {{"x.vmf", kSingle}, {"x.dat", ""}}, "x", "x", ".dat", false},
        Argument_Case{"Subfolder", {"sub/x"}, {{"sub/x.vmf", kSingle}, {"sub/x.uxd", ""}}, "x", "x", ".uxd", false},
        Argument_Case{
            "AbsolutePath", {"<dir>/sub/x.vmf"}, {{"sub/x.vmf", kSingle}, {"sub/x.xys", ""}}, "x", "x", ".xys", false},
        Argument_Case{"DataArgument", {"x", "y.xy"}, {{"x.vmf", kSingle}, {"y.xy", ""}}, "x", "y", ".xy", false},
        Argument_Case{
            "DataArgumentWithoutDot", {"x", "y"}, {{"x.vmf", kSingle}, {"y.dat", ""}}, "x", "y", ".dat", false},
        Argument_Case{
            "DataArgumentMissingSearch", {"x", "y.xy"}, {{"x.vmf", kSingle}, {"x1.int", ""}}, "x", "x", ".int", false},
        Argument_Case{"Npatt", {"x"}, {{"x.vmf", "title\nNPATT 2 1 1\n"}}, "x", "", "", true},
        Argument_Case{"JobTwo", {"x"}, {{"x.vmf", "title\n!Job Npr\n   2   5\n"}}, "x", "x", "", true},
        Argument_Case{"JobMinusThree", {"x"}, {{"x.vmf", "title\n!Job Npr\n  -3   5\n"}}, "x", "x", "", true},
        // A control file with Windows line ends: the job line alone on its line.
        Argument_Case{"JobTwoWindowsLineEnds", {"x"}, {{"x.vmf", "title\r\n!Job\r\n2\r\n"}}, "x", "x", "", true},
        // Codes as the tool bar hands them over, one argument each.
        Argument_Case{"ShellCharacters",
                      {"a b;c&d $x `y`"},
                      {{"a b;c&d $x `y`.vmf", kSingle}, {"a b;c&d $x `y`.dat", ""}},
                      "a b;c&d $x `y`",
                      "a b;c&d $x `y`",
                      ".dat",
                      false},
        Argument_Case{
            "LeadingDash", {"-n", "--x.xy"}, {{"-n.vmf", kSingle}, {"--x.xy", ""}}, "-n", "--x", ".xy", false},
        Argument_Case{"NonAscii",
                      {kNonAscii},
                      {{kNonAscii + ".vmf", kSingle}, {kNonAscii + ".uxd", ""}},
                      kNonAscii,
                      kNonAscii,
                      ".uxd",
                      false},
        Argument_Case{"QuotesInTheName",
                      {"it's \"best\"", "run \"1\".xy"},
                      {{"it's \"best\".vmf", kSingle}, {"run \"1\".xy", ""}},
                      "it's \"best\"",
                      "run \"1\"",
                      ".xy",
                      false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Windowed_Test, MissingControlFileShowsTheBoxAndStillRuns) {
  arguments({"nothing"});
  // The answer has to be queued before the program starts, as the selector opens during
  // Main_Program; nullopt stands for a cancelled choice.
  backend_.push_file_answer(std::nullopt);  // the data-file selector: cancelled
  Main_Program();
  const std::string t = backend_.transcript_text();
  EXPECT_NE(t.find("box \"Error Message\" icon exclamation buttons 0: \"! Error opening the nothing.vmf file !\""),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("Select data file"), std::string::npos);
  // Neither the missing control file nor the cancelled selector holds the job back: it is still
  // handed over, with an empty data name.
  ASSERT_EQ(jobs_.size(), 1u);
  EXPECT_EQ(jobs_[0].Data, "");
}

TEST_F(Windowed_Test, ModeMenuEditAndExit) {
  touch("abc.vmf", "title\nNPATT 1 1\n");
  // No argument names abc, so the control file in the folder does not count as a job when Edit is
  // served.
  backend_.push_events({ui::Message::menu(kCommandEdit), ui::Message::menu(kCommandSequential)});
  Main_Program();
  // Before any job Edit starts nothing; Sequential checks its entry.
  const std::string t = backend_.transcript_text();
  EXPECT_EQ(t.find("start "), std::string::npos) << t;
  // The two modes exclude each other: checking one entry is followed at once by unchecking the
  // other, and the search text spans both lines to hold that order.
  EXPECT_NE(t.find("menu 40005 checked on\nmenu 40006 checked off\n"), std::string::npos) << t;
  EXPECT_EQ(job::Job().Front_End.Sequential_Mode, 1);
}

TEST_F(Windowed_Test, EditStartsTheEditorOnTheControlFile) {
  touch("my job.vmf", "title\nNPATT 1 1\n");
  arguments({"my job.vmf"});
  backend_.push_events({ui::Message::menu(kCommandEdit)});
  Main_Program();
  // The transcript quotes each argument separately, so this text shows that a name with a blank
  // reaches the editor as one argument.
  EXPECT_NE(backend_.transcript_text().find("start detached [\"tesmo\" \"my job.vmf\"]"), std::string::npos)
      << backend_.transcript_text();
}

TEST_F(Windowed_Test, RunWithoutAJobStopsThroughTheBoxAndKeepsTheDirectoryFile) {
  Install_Windowed_Program();
  // The clock is set after the installation, so that the test's clock is the one in place when the
  // program starts.
  Windowed_Clock() = [] { return g_clock; };
  backend_.push_events({ui::Message::menu(kCommandRun), ui::Message::menu(kCommandExit)});
  Main_Program();
  // The stop handler of the tests counts and returns instead of ending the process, which is why
  // the checks after a stop can run at all.
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(g_status, 1);
  EXPECT_NE(backend_.transcript_text().find("box \"Stop/Warning Box\" icon stop"), std::string::npos);
  // Exit was never served: the stop ended the loop.
  EXPECT_EQ(backend_.transcript_text().find("message menu 40004"), std::string::npos);
  // The stop writes the directory file before it ends the loop; with no job, both records are
  // blank.
  EXPECT_EQ(file(dir() + "/.zenthrop_dir"), "\n\n");
}

}  // namespace
}  // namespace refine::windowed::testing

namespace refine::windowed::testing {
namespace {

// The windowed program installs the same services of the core as the
// console program: the structure files of the final writing, the searches
// and the test of flipping-ratio data among them.
TEST_F(Windowed_Test, InstallsTheCoreServicesAsTheConsoleProgramDoes) {
  Install_Windowed_Program();
  const auto& sv = cycle::Cycle_Services();
  // These checks ask only whether an entry is filled; apart from the flipping-ratio test below, no
  // service is called.
  EXPECT_TRUE(sv.Final_Calculations_Output);
  EXPECT_TRUE(sv.Write_QVB_Files);
  EXPECT_TRUE(sv.Monte_Carlo_Search);
  EXPECT_TRUE(sv.Simulated_Annealing_Run);
  EXPECT_TRUE(sv.Simulate_SX_Intensities);
  // This entry is called in the next lines, so an empty one has to end the test here.
  ASSERT_TRUE(sv.Flipping_Ratio_Data);
  // The answer follows the pattern data: type 2 for phase 1 of pattern 1 makes the service answer
  // true, and type 0 false.
  job::Phase_Pattern(1, 1).Itypdata = 2;
  EXPECT_TRUE(sv.Flipping_Ratio_Data(1));
  job::Phase_Pattern(1, 1).Itypdata = 0;
  EXPECT_FALSE(sv.Flipping_Ratio_Data(1));
  EXPECT_NE(results::Final_Writers().Write_QVB_Files, nullptr);
  // The addresses are compared, so the installed front end must be this very object and not merely
  // an equal one.
  EXPECT_EQ(&job::front_end(), &windowed_front_end());
  EXPECT_EQ(job::front_end().program_name(), "wzt2k");
}

// Every member of the three service tables is filled by the installation.
TEST_F(Windowed_Test, NoMemberOfTheCoreServicesIsEmpty) {
  Install_Windowed_Program();
  std::string missing;
  // The names are joined into one string, so a failure lists every empty member at once instead of
  // the first alone.
  for (const std::string& m : search::Missing_Core_Services()) missing += " " + m;
  EXPECT_EQ(missing, "");
}

}  // namespace
}  // namespace refine::windowed::testing
