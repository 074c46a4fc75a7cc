// The refinement run: whether it has its data, its argument vectors, the
// data-file choice, the follow-up programs and a failed refinement.
#include "toolbar_fixture.h"

namespace toolbar_test {
namespace {

using Argv = std::vector<std::string>;

// Gives each test LaMnO3 as the current code without writing LaMnO3.vmf. A test that needs the
// control file writes its own text, and one about a missing file simply leaves it out.
class Refinement : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    fs::create_directories(dir_ / "suite");
    suite_ = (dir_ / "suite").string() + "/";
    os::set_env("ZENTHROP", (dir_ / "suite").string());
    tb::Set_System(tb::System::Linux);
    tb::Read_Toolbar_Settings();
    tb::Init_Current_File({"LaMnO3.vmf"});
  }
  // Ends in a slash, unlike the value given to ZENTHROP, so a test gets a program's full path by
  // plain concatenation, as in suite_ + "zt2k".
  std::string suite_;
};

// One control file and the expected answer. The name becomes the end of the test's name, so it
// must be unique and hold only characters that GoogleTest accepts there.
struct ControlCase {
  const char* name;
  const char* text;
  bool has_data;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ControlCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

// Refinement already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ControlFiles : public Refinement, public ::testing::WithParamInterface<ControlCase> {};

// No data file is written here, so the answer depends on the control file's text alone.
TEST_P(ControlFiles, DataTestOfTheFirstFiveLines) {
  write_file(work() / "LaMnO3.vmf", GetParam().text);
  EXPECT_EQ(tb::Refinement_Has_Data("LaMnO3"), GetParam().has_data);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ControlFiles,
    ::testing::Values(ControlCase{"NpattOnLine4", "title\nline 2\nline 3\nNPATT 2 1 1\nmore\n", true},
                      ControlCase{"NpattOnLine6", "1\n2\n3\n4\n5\nNPATT 2\n", false},
                      ControlCase{"NpattPastColumn20", "                     NPATT\n", false},
                      ControlCase{"JobMinus3", "COMM x\n!Job Npr Nph\n  -3   5   1\n", true},
                      ControlCase{"JobPlus1", "COMM x\n!Job Npr Nph\n   1   5   1\n", false},
                      ControlCase{"JobPlus2", "!Job\n2\n", true},
                      ControlCase{"JobNotANumber", "!Job\nabc 4\n", false},
                      ControlCase{"JobAtTheEnd", "!Job\n", false},
                      ControlCase{"Empty", "", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The control file's text settles nothing by itself, so a true answer can come only from the data
// file beside it.
TEST_F(Refinement, ADataFileMeansTheRunHasItsData) {
  write_file(work() / "LaMnO3.vmf", "nothing\n");
  for (const char* e : {".dat", ".xys", ".uxd", ".udf", ".csv", ".xrdml", ".int"}) {
    SCOPED_TRACE(e);
    write_file(work() / ("LaMnO3" + std::string(e)), "d\n");
    EXPECT_TRUE(tb::Refinement_Has_Data("LaMnO3"));
    // Removed before the next round, otherwise the following extension would pass on the strength
    // of this file.
    fs::remove(work() / ("LaMnO3" + std::string(e)));
  }
  EXPECT_FALSE(tb::Refinement_Has_Data("LaMnO3"));
}

TEST_F(Refinement, NpattStartsAtOnceWithTheCodeAsOneArgument) {
  write_file(work() / "LaMnO3.vmf", "title\nline 2\nline 3\nNPATT 2 1 1\n");
  FakeRunner runner;
  // Puts the fake in place of the real process runner for this scope. The fake is declared first
  // and so outlives the object that refers to it.
  os::ScopedProcessRunner use(runner);
  tb::Dispatch_Command(40104);
  ASSERT_EQ(runner.starts.size(), 1u);
  EXPECT_EQ(runner.starts[0].argv, (Argv{"wzt2k", "LaMnO3"}));
  EXPECT_EQ(runner.starts[0].options.wait, os::Wait::ForExit);
  EXPECT_FALSE(runner.starts[0].options.hidden);
  EXPECT_TRUE(lines_with("selector").empty());
  // The console program behind the prefix.
  tb::State().settings.r_zt2k = true;
  tb::State().settings.refinement_program = "zt2k";
  tb::Dispatch_Command(40104);
  ASSERT_EQ(runner.starts.size(), 2u);
  // The console form takes code, data file and lprompt. With no data file chosen the code fills
  // the second place too, which is why LaMnO3 stands there twice.
  EXPECT_EQ(runner.starts[1].argv, (Argv{"xterm", "-e", suite_ + "zt2k", "LaMnO3", "LaMnO3", "lprompt"}));
}

TEST_F(Refinement, JobOneOpensTheDataSelectorAndTheChoiceIsPassed) {
  write_file(work() / "LaMnO3.vmf", "!Job\n 1\n");
  fs::create_directories(dir_ / "data");
  write_file(dir_ / "data" / "run1.xy", "1 2\n");
  FakeRunner runner;
  os::ScopedProcessRunner use(runner);
  // Answers are queued before the command, because the selector opens and is answered while
  // Dispatch_Command is still running.
  headless_.push_file_answer((dir_ / "data" / "run1.xy").string());
  tb::Dispatch_Command(40104);
  const std::vector<std::string> sel = lines_with("selector");
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_NE(sel[0].find("\"Select data file\" filter \"Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; "
                        "*.csv; *.xrdml|\""),
            std::string::npos);
  EXPECT_EQ(sel[0].find("change-directory"), std::string::npos);
  ASSERT_EQ(runner.starts.size(), 1u);
  // A folder beside the working directory: the data file by its absolute
  // path, the refinement started where its control file is.
  EXPECT_EQ(runner.starts[0].argv, (Argv{"wzt2k", "LaMnO3", (dir_ / "data" / "run1.xy").string()}));
  EXPECT_EQ(tb::State().data_file, (dir_ / "data" / "run1.xy").string());
  EXPECT_EQ(fs::current_path(), work());
  // Cancelled: nothing is started.
  headless_.push_file_answer(std::nullopt);
  tb::Dispatch_Command(40104);
  // The runner was not cleared, so the count of 1 is still the start from the first command.
  EXPECT_EQ(runner.starts.size(), 1u);
}

// The console form is switched on, yet without LaMnO3.vmf the program starts bare, without xterm
// or arguments, and is not waited for. The .prf file gives a viewer something to open, so the
// single start shows that the follow-ups were skipped. The current code ends up blank.
TEST_F(Refinement, MissingControlFileUsesTheWindowedFormAndNoFollowUp) {
  tb::State().settings.r_zt2k = true;
  tb::State().settings.refinement_program = "zt2k";
  tb::State().settings.r_vel = tb::State().settings.r_qvb = true;
  write_file(work() / "LaMnO3.prf", "p\n");
  FakeRunner runner;
  os::ScopedProcessRunner use(runner);
  tb::Dispatch_Command(40104);
  ASSERT_EQ(runner.starts.size(), 1u);
  EXPECT_EQ(runner.starts[0].argv, Argv{"zt2k"});
  EXPECT_EQ(runner.starts[0].options.wait, os::Wait::Detached);
  EXPECT_EQ(tb::State().code, "");
}

// Start 0 is the refinement, 1 and 2 are the Fourier runs, and 3 to 5 are the viewers.
TEST_F(Refinement, FourierMapsRunHiddenInOrderBeforeAnyViewer) {
  write_file(work() / "LaMnO3.vmf", "NPATT 1\n");
  // The numbers 2 and 5 leave gaps on purpose: the numbered inputs need neither start at 1 nor
  // follow on from each other.
  write_file(work() / "LaMnO3_2.inp", "f\n");
  write_file(work() / "LaMnO3_5.inp", "f\n");
  write_file(work() / "LaMnO3.prf", "p\n");
  write_file(work() / "LaMnO3.tvl", "t\n");
  tb::Toolbar_Settings& s = tb::State().settings;
  s.r_fourier = s.r_vel = s.r_qvb = s.r_v2006 = true;
  FakeRunner runner;
  os::ScopedProcessRunner use(runner);
  tb::Dispatch_Command(40104);
  ASSERT_EQ(runner.starts.size(), 6u);
  EXPECT_EQ(runner.starts[1].argv, (Argv{"fourier", "LaMnO3_2.inp"}));
  EXPECT_EQ(runner.starts[2].argv, (Argv{"fourier", "LaMnO3_5.inp"}));
  // Both are waited for, so the maps are finished before the first viewer starts.
  for (int i : {1, 2}) {
    EXPECT_TRUE(runner.starts[static_cast<std::size_t>(i)].options.hidden);
    EXPECT_EQ(runner.starts[static_cast<std::size_t>(i)].options.wait, os::Wait::ForExit);
  }
  EXPECT_EQ(runner.starts[3].argv, (Argv{"vellumar-2006", "LaMnO3.prf"}));
  EXPECT_EQ(runner.starts[4].argv, (Argv{"vellumar", "LaMnO3.prf"}));
  EXPECT_EQ(runner.starts[5].argv, (Argv{"zt_studio", "LaMnO3.tvl"}));
  // With LaMnO3.inp present only that one runs.
  write_file(work() / "LaMnO3.inp", "f\n");
  runner.starts.clear();
  // s refers to the live settings, so this acts on the next command. With the viewers off, the two
  // starts expected are the refinement and one Fourier run, although the _2 and _5 files still
  // exist.
  s.r_vel = s.r_qvb = s.r_v2006 = false;
  tb::Dispatch_Command(40104);
  ASSERT_EQ(runner.starts.size(), 2u);
  EXPECT_EQ(runner.starts[1].argv, (Argv{"fourier", "LaMnO3.inp"}));
  EXPECT_TRUE(lines_with("box").empty());  // automatic forms say nothing
}

TEST_F(Refinement, AFailedRefinementShowsItsStatusAndRunsNoFollowUp) {
  write_file(work() / "LaMnO3.vmf", "NPATT 1\n");
  // Gives the Fourier step an input, so that only the exit status can be what stops it.
  write_file(work() / "LaMnO3_1.inp", "f\n");
  tb::State().settings.r_fourier = true;
  FakeRunner runner;
  runner.push_exit_status(1);
  os::ScopedProcessRunner use(runner);
  tb::Dispatch_Command(40104);
  ASSERT_EQ(runner.starts.size(), 1u);
  const std::vector<std::string> boxes = lines_with("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("ended with the status 1"), std::string::npos);
  // A refinement program that cannot start: its message, no follow-up.
  FakeRunner missing;
  missing.set_missing("wzt2k");
  // Takes over from the first runner, which is still in scope, so the starts below are counted
  // from zero.
  os::ScopedProcessRunner use_missing(missing);
  tb::Dispatch_Command(40104);
  // The attempt is recorded even though the program cannot be started.
  ASSERT_EQ(missing.starts.size(), 1u);
  // The transcript keeps growing through the test: one box from the failed status, one from the
  // program that did not start.
  EXPECT_EQ(lines_with("box").size(), 2u);
  EXPECT_NE(lines_with("box").back().find("The program wzt2k cannot be started"), std::string::npos);
}

TEST_F(Refinement, BlankCodeStartsTheProgramWithoutArgument) {
  // Clears the code that SetUp took from LaMnO3.vmf. LaMnO3.inp and the Fourier setting are in
  // place, yet nothing follows the detached start.
  tb::Dispatch_Command(40055);
  tb::State().settings.r_fourier = true;
  write_file(work() / "LaMnO3.inp", "f\n");
  FakeRunner runner;
  os::ScopedProcessRunner use(runner);
  tb::Dispatch_Command(40104);
  ASSERT_EQ(runner.starts.size(), 1u);
  EXPECT_EQ(runner.starts[0].argv, Argv{"wzt2k"});
  EXPECT_EQ(runner.starts[0].options.wait, os::Wait::Detached);
}

}  // namespace
}  // namespace toolbar_test

namespace toolbar_test {
namespace {

// The console refinement started for real: a stand-in zt2k in the suite
// folder writes its folder and its arguments, one a line in brackets. Codes
// and data files with blanks, quotes, shell characters, a leading dash and
// non-ASCII letters reach it as one argument each, unchanged, in the
// working directory; its exit status decides the follow-ups. A data file
// chosen elsewhere reaches it by a path from the working directory.
class Real_Refinement : public ToolbarTest {
 protected:
  // The blank in the folder's name also tests the path to the program itself. With an empty prefix
  // zt2k is started directly rather than through xterm -e.
  void SetUp() override {
    ToolbarTest::SetUp();
    fs::create_directories(dir_ / "my suite");
    os::set_env("ZENTHROP", (dir_ / "my suite").string());
    tb::Set_System(tb::System::Linux);
    tb::Read_Toolbar_Settings();
    tb::State().settings.prefix = "";
    tb::State().settings.r_zt2k = true;
    tb::State().settings.refinement_program = "zt2k";
  }
  // The quoted "$@" keeps each argument whole and the brackets show where it begins and ends, so a
  // split or altered name is visible. The temporary stream closes at the end of its statement,
  // before the script is made executable and run.
  void stand_in(int status) const {
    const fs::path p = dir_ / "my suite" / "zt2k";
    std::ofstream(p, std::ios::binary)
        << "#!/bin/sh\n{ pwd -P; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" << out().string()
        << "'\nexit " << status << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  fs::path out() const { return dir_ / "args.txt"; }
};

TEST_F(Real_Refinement, AwkwardNamesReachTheProgramWhole) {
  stand_in(0);
  const std::string folder = fs::canonical(work()).string();
  for (const std::string code : {"La Mn O3", "it's \"best\"", "a;b&c|d", "$HOME $(id) `x`", "-n", "--help run",
                                 "Fe\xe2\x82\x82O\xe2\x82\x83_\xc3\xbc"}) {
    SCOPED_TRACE(code);
    fs::current_path(work());
    tb::Init_Current_File({code + ".vmf"});
    ASSERT_EQ(tb::State().code, code);
    write_file(work() / (code + ".vmf"), "title\nNPATT 1\n");
    // Without this, output left by the previous run could satisfy the check when the program never
    // started.
    fs::remove(out());
    tb::Run_Refinement();
    EXPECT_EQ(read_file(out()), folder + "\n[" + code + "]\n[" + code + "]\n[lprompt]\n");
    // The data file chosen in a folder of its own: its absolute path, the
    // program started in the working directory.
    write_file(work() / (code + ".vmf"), "!Job\n 1\n");
    fs::create_directories(dir_ / "data; 1");
    const fs::path data = dir_ / "data; 1" / (code + " 'x'.xy");
    write_file(data, "1 2\n");
    headless_.push_file_answer(data.string());
    fs::remove(out());
    tb::Run_Refinement();
    // For the code -n the lines after the folder are [-n], the full path of "-n 'x'.xy" below
    // "data; 1", and [lprompt].
    EXPECT_EQ(read_file(out()), folder + "\n[" + code + "]\n[" + data.string() + "]\n[lprompt]\n");
  }
  EXPECT_TRUE(lines_with("box").empty());
}

struct DataPlace {
  const char* name;
  const char* chosen;    // the selector's answer, below the test's folder
  const char* argument;  // what the refinement gets
  bool absolute;         // the argument below the test's folder
};

void PrintTo(const DataPlace& c, std::ostream* os) { *os << c.name << ": " << c.chosen; }

class Data_Places : public Real_Refinement, public ::testing::WithParamInterface<DataPlace> {};

// Wherever the data file lies, the refinement starts in the working
// directory beside its control file, and its data argument, taken from
// there, names the chosen file.
TEST_P(Data_Places, TheDataFileIsReachedFromTheWorkingDirectory) {
  const DataPlace& c = GetParam();
  stand_in(0);
  // A second way into the working directory: link/sub/run.xy is the same file as work/sub/run.xy
  // and is expected as sub/run.xy.
  fs::create_directory_symlink(work(), dir_ / "link");
  tb::Init_Current_File({"LaMnO3.vmf"});
  write_file(work() / "LaMnO3.vmf", "!Job\n 1\n");
  const fs::path chosen = dir_ / c.chosen;
  write_file(chosen, "1 2\n");
  headless_.push_file_answer(chosen.string());
  tb::Run_Refinement();
  const std::string argument = c.absolute ? (dir_ / c.argument).string() : c.argument;
  const std::string folder = fs::canonical(work()).string();
  EXPECT_EQ(read_file(out()), folder + "\n[LaMnO3]\n[" + argument + "]\n[lprompt]\n");
  EXPECT_TRUE(fs::exists(fs::path(folder) / "LaMnO3.vmf"));
  // Joining an absolute argument to folder yields the argument itself, so one check serves both
  // kinds. equivalent compares the files rather than the spelling of their paths, so links and
  // dot-dot do not matter.
  EXPECT_TRUE(fs::equivalent(fs::path(folder) / argument, chosen));
  EXPECT_EQ(fs::current_path(), work());
  EXPECT_TRUE(lines_with("box").empty());
}

// A file inside the working directory is passed relative to it, however its path was spelled. One
// outside is passed by its absolute path.
INSTANTIATE_TEST_SUITE_P(Folders, Data_Places,
                         ::testing::Values(DataPlace{"InTheWorkingDirectory", "work/run.xy", "run.xy", false},
                                           DataPlace{"BelowIt", "work/sub dir/run 1.xy", "sub dir/run 1.xy", false},
                                           DataPlace{"BelowItThroughDotDot", "work/../work/sub/run.xy", "sub/run.xy",
                                                     false},
                                           DataPlace{"BelowItThroughALink", "link/sub/run.xy", "sub/run.xy", false},
                                           DataPlace{"BesideIt", "data/run.xy", "data/run.xy", true},
                                           DataPlace{"BesideItWithBlanksAndQuotes", "data/my \"best\" run's.xy",
                                                     "data/my \"best\" run's.xy", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Real_Refinement, AFailedRunIsToldAndStartsNoFollowUp) {
  stand_in(2);
  tb::Init_Current_File({"job.vmf"});
  write_file(work() / "job.vmf", "NPATT 1\n");
  write_file(work() / "job.inp", "f\n");
  tb::State().settings.r_fourier = true;
  tb::Run_Refinement();
  // Shows that the program did run, so the box below is about its exit status and not about a
  // failed start.
  ASSERT_TRUE(fs::exists(out()));
  const std::vector<std::string> boxes = lines_with("box");
  ASSERT_EQ(boxes.size(), 1u) << headless_.transcript_text();
  EXPECT_NE(boxes[0].find("The refinement program zt2k ended with the status 2"), std::string::npos) << boxes[0];
}

}  // namespace
}  // namespace toolbar_test
