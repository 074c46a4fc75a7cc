// The sequential mode in a temporary folder over the recording job driver:
// the naming probe (zero-padded or own digit counts), the order of the
// numbers, gaps, the flag characters and the copies they ask for, the start
// count, the temperature file, the deletion of each step's listings, copies
// that fail, steps whose cycles end abnormally, malformed command lines, the
// multi-pattern variant, and the digit-count format.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "refine/console/tests/test_console_support.h"
#include "refine/cycle/cycle_driver_detail.h"

namespace refine::console::testing {
namespace {

namespace fs = std::filesystem;

// Joins the data code and the extension of the recorded jobs in run order, so one comparison with
// a list of names checks order, gaps and repeats together.
std::vector<std::string> datas(const std::vector<Job_Seen>& jobs) {
  std::vector<std::string> v;
  for (const auto& j : jobs) v.push_back(j.Data + j.Extension);
  return v;
}

// Fixture that stands in for the refinement. SetUp stores an action that leaves the files a job
// would leave, and run() starts the main routine with a command line. The action captures this and
// reads extra_files_, phases_ and failing_job_ when a job runs, so a test may set them after SetUp
// but must do so before the run.
class Sequential : public Console_Test {
 protected:
  void SetUp() override {
    Console_Test::SetUp();
    // The files a finished job leaves: its listings and result files.
    job_action_ = [this] {
      const std::string code(job::Job().Files.Control_Code.trimmed());
      // Both listings are written before the failure test below, so a failing job leaves them too.
      touch(code + ".out");
      touch(code + ".sum");
      // A failing job's cycles end abnormally: no result file is written.
      const bool fails = jobs_.size() == failing_job_;
      // Set for successful jobs as well as failing ones, so a failure in step 2 is cleared when
      // step 3 ends. The running job is already in jobs_ at this point: size 2 means the second
      // job, and a failing_job_ of 0 never matches.
      cycle::detail::driver_state().Driver.Final_Writing_Skipped = fails;
      if (fails) return;
      // The suffix is joined to the control code without a separator: for control code abc,
      // "1.hkl" makes abc1.hkl and "_1.dis" makes abc_1.dis.
      for (const char* suffix : extra_files_) touch(code + suffix);
      job::Job().Control.Nph = phases_;
      // 1.25 has an exact binary value, so the text "1.25" expected in the step lines does not
      // depend on rounding.
      cycle::Pattern_Statistics(1).All.Chi2 = 1.25f;
    };
  }
  // Runs "seq <line>" through the main routine.
  void run(const std::string& line) {
    // The line is split at blanks with no quoting, as an unquoted shell line would be: a file name
    // with a blank in it reaches the program as two arguments.
    std::vector<std::string> args{"seq"};
    std::string rest = line;
    // Cuts off the text before the next blank until none is left. "abc yy 1" gives abc, then yy,
    // and leaves "1" for the line after the loop. With b equal to 0 there is a leading or doubled
    // blank, which is dropped without adding an empty argument.
    for (std::size_t b; (b = rest.find(' ')) != std::string::npos; rest.erase(0, b + 1))
      if (b > 0) args.push_back(rest.substr(0, b));
    if (!rest.empty()) args.push_back(rest);
    arguments(args);
    Console_Main();
  }
  std::vector<const char*> extra_files_;
  int phases_ = 1;
  std::size_t failing_job_ = 0;  // the job (from 1) whose cycles end abnormally; 0: none
};

// Files yy001 to yy010 exist, so the numbers 1 and 10 must both be written with three digits. A
// run that used plain digit counts would look for yy1.dat and find nothing.
TEST_F(Sequential, ZeroPaddedNamesAreProbedFromWidthEightDown) {
  for (int n = 1; n <= 10; ++n) touch("yy" + Numbered_Text(n, 3) + ".dat");
  run("abc yy 1 10");
  std::vector<std::string> want;
  for (int n = 1; n <= 10; ++n) want.push_back("yy" + Numbered_Text(n, 3) + ".dat");
  EXPECT_EQ(datas(jobs_), want);
  for (const auto& j : jobs_) {
    EXPECT_EQ(j.Control, "abc");
    EXPECT_EQ(j.Sequential, 1);
    EXPECT_EQ(j.Message_Unit, kLogUnit);
  }
  // Count holds the files processed before the job, starting from 0 here, so the tenth job sees 9
  // while the closing message reports 10.
  EXPECT_EQ(jobs_.back().Count, 9);
  EXPECT_EQ(g_status, 0);
  const std::string o = out();
  EXPECT_NE(o.find(" => Number of processed files:    10\n"), std::string::npos) << o;
  // The step line: the name from column 6, ": Chi2 = " from column 60.
  const std::string step = "      ## Zenthrop processing yy001.dat";
  // The step text is 38 characters long, so 21 blanks fill it to 59 and the colon falls in column
  // 60. A longer name in this test must still keep the text within 59 characters.
  const std::string want_line = step + std::string(59 - step.size(), ' ') + ": Chi2 = " + "    1.25    ";
  EXPECT_NE(o.find(want_line + "\n"), std::string::npos) << o;
  const std::string log = file("abc.log");
  EXPECT_EQ(last_line(log), " => END");
  EXPECT_NE(log.find(" => Analysis of data files of code: yy\n    between  numbers    1 and   10\n"),
            std::string::npos);
  EXPECT_NE(log.find(" => The code of the starting *.vmf file is:abc\n"), std::string::npos);
  EXPECT_NE(log.find("                       L O G   F I L E\n"), std::string::npos);
}

// The first run crosses from two digits to one on its way down (yy10, then yy9), so the width has
// to follow the number. The second run uses files made before restart(), which clears the recorded
// jobs but leaves the folder's files.
TEST_F(Sequential, NumbersInTheirOwnDigitCountsAndDownwards) {
  for (int n = 1; n <= 10; ++n) touch("yy" + std::to_string(n) + ".uxd");
  run("abc yy.uxd 10 8");
  EXPECT_EQ(datas(jobs_), (std::vector<std::string>{"yy10.uxd", "yy9.uxd", "yy8.uxd"}));
  restart();
  run("abc yy.uxd 5 1");
  EXPECT_EQ(datas(jobs_), (std::vector<std::string>{"yy5.uxd", "yy4.uxd", "yy3.uxd", "yy2.uxd", "yy1.uxd"}));
}

TEST_F(Sequential, NumberZeroAndNumbersWiderThanTheProbe) {
  touch("yy0.dat");
  touch("yy1.dat");
  touch("yy999.dat");
  touch("yy1000.dat");
  run("abc yy 0 1");
  EXPECT_EQ(datas(jobs_), (std::vector<std::string>{"yy0.dat", "yy1.dat"}));
  restart();
  run("abc yy 999 1000");
  EXPECT_EQ(datas(jobs_), (std::vector<std::string>{"yy999.dat", "yy1000.dat"}));
  // The width is a minimum: 1000 at width 3 keeps its four digits, 7 is padded to 007, and 0 at
  // width 0 still gives one digit.
  EXPECT_EQ(Numbered_Text(1000, 3), "1000");
  EXPECT_EQ(Numbered_Text(7, 3), "007");
  EXPECT_EQ(Numbered_Text(0, 0), "0");
}

// Number 3 has no file. The run goes on to 4, and the two totals, 3 processed and 1 skipped, add
// up to the four numbers asked for.
TEST_F(Sequential, AGapIsSkippedAndCounted) {
  touch("yy1.dat");
  touch("yy2.dat");
  touch("yy4.dat");
  run("abc yy 1 4");
  EXPECT_EQ(datas(jobs_), (std::vector<std::string>{"yy1.dat", "yy2.dat", "yy4.dat"}));
  const std::string o = out();
  EXPECT_NE(o.find(" => Number of processed files:     3\n"), std::string::npos);
  EXPECT_NE(o.find(" => Numbers without a data file (skipped):     1\n"), std::string::npos) << o;
}

// The second flag is the one "n", so the .hkl copy is the one that must be absent. No fifth flag
// is given, and Save_Calc stays false.
TEST_F(Sequential, FlagsChooseTheCopiesAndListingsAreDeleted) {
  touch("yy1.dat");
  touch("yy2.dat");
  // The sources "1.hkl" and "1.mic" have no underscore before the phase number, but their copies
  // do: abc1.mic becomes yy1_1.mic.
  extra_files_ = {".prf", "1.hkl", "1.mic", "_strain_1.str", "_size_1.siz", "_1.dis"};
  run("abc yy 1 2 y n y y");
  ASSERT_EQ(jobs_.size(), 2u);
  for (const char* n : {"yy1", "yy2"}) {
    const std::string d = n;
    EXPECT_TRUE(exists(d + ".prf"));
    EXPECT_FALSE(exists(d + "_1.hkl"));
    EXPECT_TRUE(exists(d + "_1.mic"));
    EXPECT_TRUE(exists(d + "_strain_1.str"));
    EXPECT_TRUE(exists(d + "_size_1.siz"));
    EXPECT_TRUE(exists(d + "_1.dis"));
  }
  EXPECT_FALSE(exists("abc.out"));
  EXPECT_FALSE(exists("abc.sum"));
  EXPECT_FALSE(jobs_[0].Save_Calc);
  // Deleting and copying are file operations: no program is started.
  EXPECT_TRUE(runner_.started().empty());
  // The flags written together mean the same.
  restart();
  // The first run left this copy behind. Unless it is removed, the check after the second run
  // would pass even if nothing had been copied.
  fs::remove("yy1_1.mic");
  run("abc yy 1 1 ynyy");
  EXPECT_TRUE(exists("yy1_1.mic"));
  EXPECT_FALSE(exists("yy1_1.hkl"));
}

// After the two numbers come five "y" flags, an "n" that turns off the closing pause, the start
// count 12 and the temperature file. The file name arrives as two arguments and must be put
// together again with its blank.
TEST_F(Sequential, EveryOptionOfTheCommandLine) {
  touch("yy1.dat");
  touch("yy2.dat");
  extra_files_ = {".prf", "12.hkl"};
  // With 12 phases the per-phase file of the last one has a two-digit number, matching the
  // "12.hkl" suffix above.
  phases_ = 12;
  run("abc yy 1 2 yyyyy n 12 -temp my temps.dat");
  ASSERT_EQ(jobs_.size(), 2u);
  EXPECT_EQ(jobs_[0].Count, 12);
  EXPECT_EQ(jobs_[1].Count, 13);
  EXPECT_TRUE(jobs_[0].Save_Calc);
  const auto& s = Console_State();
  EXPECT_TRUE(s.Save_Prf_Flag && s.Save_Hkl_Flag && s.Save_Mic_Flag && s.Save_Dis_Flag);
  EXPECT_FALSE(s.Close_Pause_Flag);
  EXPECT_TRUE(setup::Run_State().Temperature_File_Given);
  EXPECT_EQ(setup::Run_State().Temperature_File, "my temps.dat");
  // Phase 12 keeps both digits in the copied name.
  EXPECT_TRUE(exists("yy1_12.hkl"));
  EXPECT_TRUE(exists("yy2_12.hkl"));
  // No pause: standard input is not read at the end.
  const std::string o = out();
  EXPECT_EQ(o.find("Press <Enter>"), std::string::npos);
  // The total includes the start count: 12 plus the two files of this run gives 14.
  EXPECT_NE(o.find(" => Number of processed files:    14\n"), std::string::npos) << o;
}

// No flags are given, so the pause is on. It must take the empty first line and no more, which the
// later read of "left" from the same unit proves.
TEST_F(Sequential, ThePauseReadsOneLine) {
  touch("yy1.dat");
  input("\nleft\n");
  run("abc yy 1 1");
  EXPECT_EQ(last_line(out()), " => Press <Enter> to close this session ....");
  std::string r;
  ASSERT_EQ(tavelox::textio::read_record(kInputUnit, r), 0);
  EXPECT_EQ(r, "left");
}

// The log is written under its own name as the series goes: while the
// second step runs it already holds the first step's messages, and an
// earlier run's log is gone.
TEST_F(Sequential, TheLogHoldsEachStepOnceItEnds) {
  touch("abc.log", "An earlier run's log\n");
  for (int n = 1; n <= 2; ++n) touch("yy" + std::to_string(n) + ".dat");
  std::string during_second;
  // The fixture's own action is kept and called at the end of the replacement, so the steps still
  // leave their listings and Chi2 as usual.
  const auto finish = job_action_;
  job_action_ = [&] {
    // A size of 2 means that the second job has been recorded and is running, so the log is read
    // after the first step has ended and before the second one has.
    if (jobs_.size() == 2) {
      std::ifstream in("abc.log", std::ios::binary);
      during_second.assign(std::istreambuf_iterator<char>(in), {});
    }
    finish();
  };
  run("abc yy 1 2");
  EXPECT_EQ(g_status, 0);
  EXPECT_EQ(during_second.find("An earlier run's log"), std::string::npos) << during_second;
  EXPECT_NE(during_second.find(" => Job of abc on yy1\n" + std::string(80, '-') + "\n"), std::string::npos)
      << during_second;
  // The second step's message must not be there yet, because its job has not returned.
  EXPECT_EQ(during_second.find("on yy2"), std::string::npos) << during_second;
}

TEST_F(Sequential, FailedCopiesAreNamedInTheLogAndCounted) {
  touch("yy1.dat");
  extra_files_ = {".prf", "_1.dis"};
  // A folder in place of the target: the copy cannot replace it.
  fs::create_directories("yy1.prf");
  run("abc yy 1 1 y n n y");
  ASSERT_EQ(jobs_.size(), 1u);
  EXPECT_TRUE(exists("yy1_1.dis"));
  const std::string o = out();
  // The total is 1 although two copies were asked for: the .dis copy is still made after the .prf
  // copy fails.
  EXPECT_NE(o.find(" => File deletions and copies that failed:     1\n"), std::string::npos) << o;
  const std::string log = file("abc.log");
  EXPECT_NE(log.find(" => The file abc.prf could not be copied to yy1.prf\n"), std::string::npos) << log;
}

TEST_F(Sequential, ReadOnlyTargetFolder) {
  fs::create_directories("ro");
  touch("ro/yy1.dat");
  extra_files_ = {".prf"};
  // Without write permission the folder can be searched and yy1.dat found, but no new file can be
  // made in it. The listings lie outside it and are not affected.
  fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec);
  // The superuser writes anyway: then the copy succeeds and nothing fails.
  const bool writable = [] {
    std::ofstream probe("ro/probe");
    return static_cast<bool>(probe);
  }();
  run("abc ro/yy 1 1 y");
  // Permissions come back before the first assertion that can leave the test, so the folder can be
  // removed however the test ends.
  fs::permissions("ro", fs::perms::owner_all);
  ASSERT_EQ(jobs_.size(), 1u);
  const std::string log = file("abc.log");
  if (writable) {
    EXPECT_TRUE(exists("ro/yy1.prf"));
  } else {
    EXPECT_NE(log.find(" => The file abc.prf could not be copied to ro/yy1.prf\n"), std::string::npos) << log;
    EXPECT_NE(out().find(" => File deletions and copies that failed:     1\n"), std::string::npos);
  }
}

TEST_F(Sequential, TheDataCodeSplitsAtAPointOfItsFileNameOnly) {
  struct Case {
    const char* code;
    const char* folder;
    std::vector<std::string> files;  // the data files, in the order of the run
  };
  // A point of a folder ("in.d") is no extension: a bare code in it takes
  // ".dat", as a bare code anywhere does.
  const Case cases[] = {
      {"in.d/yy", "in.d", {"in.d/yy1.dat", "in.d/yy2.dat"}},
      {"in.d/yy.uxd", "in.d", {"in.d/yy1.uxd", "in.d/yy2.uxd"}},
      {"plain/yy", "plain", {"plain/yy1.dat", "plain/yy2.dat"}},
      {"plain/yy.uxd", "plain", {"plain/yy1.uxd", "plain/yy2.uxd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The recorded jobs must be cleared for each case, or the list of names would include those of
    // the cases before it.
    restart();
    fs::create_directories(c.folder);
    for (const std::string& f : c.files) touch(f);
    run(std::string("abc ") + c.code + " 1 2");
    EXPECT_EQ(datas(jobs_), c.files);
    EXPECT_EQ(g_status, 0) << out();
    // Neighbouring cases share a folder and differ in extension, so the files are removed to let
    // the next case find its own alone.
    fs::remove_all(c.folder);
  }
}

TEST_F(Sequential, AStepWhoseCyclesEndAbnormallyIsCountedAndTheSequenceGoesOn) {
  for (int n = 1; n <= 3; ++n) touch("yy" + std::to_string(n) + ".dat");
  extra_files_ = {".prf"};
  failing_job_ = 2;
  // One flag is "y", so the .prf copies show which steps were treated as successful.
  run("abc yy 1 3 y n n n n n");
  EXPECT_EQ(datas(jobs_), (std::vector<std::string>{"yy1.dat", "yy2.dat", "yy3.dat"}));
  // The failed step is no processed file: the third job counts one before it.
  ASSERT_EQ(jobs_.size(), 3u);
  // Jobs 1, 2 and 3 run, but the failed second one does not raise the count: the third sees 1, not
  // 2.
  EXPECT_EQ(jobs_[2].Count, 1);
  EXPECT_TRUE(exists("yy1.prf"));
  EXPECT_FALSE(exists("yy2.prf"));
  EXPECT_TRUE(exists("yy3.prf"));
  EXPECT_EQ(g_stops, 1);
  // One failed file makes the exit status 1 even though the sequence reached its last number.
  EXPECT_EQ(g_status, 1);
  const std::string failed = " => yy2.dat: the cycles ended abnormally and no result was written\n";
  auto step = [](const std::string& name) {
    std::string line = "      ## Zenthrop processing " + name;
    line.resize(59, ' ');
    return line + ": Chi2 = " + "    1.25    \n";
  };
  const std::string o = out();
  const std::size_t first = o.find(step("yy1.dat")), second = o.find(failed), third = o.find(step("yy3.dat"));
  ASSERT_NE(first, std::string::npos) << o;
  ASSERT_NE(second, std::string::npos) << o;
  ASSERT_NE(third, std::string::npos) << o;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  // The failed step gets its own message in place of a Chi2 line, since the value left from the
  // step before would otherwise be shown for it.
  EXPECT_EQ(o.find(step("yy2.dat")), std::string::npos) << o;
  EXPECT_NE(o.find(" => Number of processed files:     2\n => Files whose refinement failed:     1\n"),
            std::string::npos)
      << o;
  EXPECT_EQ(o.find("Normal end"), std::string::npos) << o;
  const std::string log = file("abc.log");
  EXPECT_NE(log.find(failed), std::string::npos) << log;
  EXPECT_NE(log.find(" => Files whose refinement failed:     1\n"), std::string::npos) << log;
  EXPECT_EQ(last_line(log), " =>  The refinement failed for 1 of the data files");
}

// Differs from the test above, where the sequence goes on after a failure: of the three numbers
// asked for, the first succeeds, the second fails and the third is never started.
TEST_F(Sequential, AFailedMultiPatternStepEndsTheSequence) {
  // The next step's data codes come from the control file the failed step
  // did not write: the later numbers are not run.
  failing_job_ = 2;
  arguments({"seq", "abc", "yy", "1", "3", "n", "n", "n", "n", "n", "n", "multi_pattern"});
  Console_Main();
  EXPECT_EQ(jobs_.size(), 2u);
  EXPECT_EQ(g_status, 1);
  const std::string o = out();
  EXPECT_NE(o.find(" => sequential multi_pattern file number 2: the cycles ended abnormally and no result was "
                   "written\n"),
            std::string::npos)
      << o;
  EXPECT_NE(o.find(" => Number of processed files:     1\n => Files whose refinement failed:     1\n"),
            std::string::npos)
      << o;
}

TEST_F(Sequential, MalformedCommandLinesStopWithAFailure) {
  struct Case {
    const char* line;
    const char* message;
  };
  // The message repeats the part of the line that could not be used: "x 3" for a first number that
  // is no number, "-1 3" for a negative one. The extension limit counts the point, so .abcdefgh
  // has 9 characters against 6.
  const Case cases[] = {
      {"abc", "  ==> Error in command line! cmd_line=abc"},
      {"abc yy", "  ==> Error in command line! cmd_line=yy"},
      {"abc yy x 3", "  ==> Error in command line! cmd_line=x 3"},
      {"abc yy 1", "  ==> Error in command line! cmd_line=1"},
      {"abc yy -1 3", "  ==> Error in command line! cmd_line=-1 3"},
      {"abc yy.abcdefgh 1 3", " =>  The data-file extension is longer than 6 characters: .abcdefgh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Starts each case with no jobs and no stops, which the exact count of one stop below relies
    // on.
    restart();
    run(c.line);
    EXPECT_TRUE(jobs_.empty());
    EXPECT_EQ(g_stops, 1);
    EXPECT_EQ(g_status, 1);
    EXPECT_EQ(last_line(out()), c.message);
    // These errors are found before the log is opened, so a mistyped command line leaves no log
    // file.
    EXPECT_FALSE(exists("abc.log"));
  }
}

// A file of another data code is present but must not be taken. Unlike a malformed line, this end
// comes after the log is opened, so the reason is found there too.
TEST_F(Sequential, NoFirstFileIsAnAbnormalEnd) {
  touch("zz1.dat");
  run("abc yy 1 3");
  EXPECT_TRUE(jobs_.empty());
  EXPECT_EQ(g_status, 1);
  const std::string o = out();
  EXPECT_NE(o.find(" => Abnormal end... Illegal format of names of data files! \n"), std::string::npos) << o;
  const std::string log = file("abc.log");
  EXPECT_EQ(last_line(log), " =>  The sequential mode processed no data file");
}

// No data file is made here, and still the three numbers run: this variant does not probe for
// files. The data code takes the plain number, as in yy3.
TEST_F(Sequential, MultiPatternRunsEveryNumberWithoutDataFiles) {
  arguments({"seq", "abc", "yy", "1", "3", "n", "n", "n", "n", "n", "n", "multi_pattern"});
  Console_Main();
  ASSERT_EQ(jobs_.size(), 3u);
  EXPECT_TRUE(jobs_[0].Multi);
  EXPECT_EQ(jobs_[2].Data, "yy3");
  const std::string o = out();
  std::string line = "      ## Zenthrop processing sequential multi_pattern file number:   3";
  // This text is longer than a file name's, so Chi2 starts at column 72 here, not 60.
  line.resize(71, ' ');
  EXPECT_NE(o.find(line + ": Chi2 = " + "    1.25    \n"), std::string::npos) << o;
}

// With no arguments the program asks for everything. The answers are the mode, the control code,
// the data code, the two numbers and then the flags: an empty answer counts as no, and a capital Y
// counts as yes.
TEST_F(Sequential, DialogueAsksEveryQuestion) {
  touch("scan001.dat");
  touch("scan002.dat");
  arguments({});
  // Sends the jobs to the fixture's recorder, which fills jobs_.
  Console_Job_Driver() = [this](int flag) { run_recorded(flag); };
  // The answers must be in the input unit before the main routine starts to ask.
  ASSERT_EQ(tavelox::textio::open_unit_text(kInputUnit, "seq\nstart\nscan\n1\n2\ny\n\n\nY\n\n"), 0);
  Console_Main();
  EXPECT_EQ(datas(jobs_), (std::vector<std::string>{"scan001.dat", "scan002.dat"}));
  const auto& s = Console_State();
  EXPECT_TRUE(s.Save_Prf_Flag);
  EXPECT_FALSE(s.Save_Hkl_Flag);
  EXPECT_FALSE(s.Save_Mic_Flag);
  EXPECT_TRUE(s.Save_Dis_Flag);
  const std::string o = out();
  // A later question offers the control code already given, "start", as the answer for an empty
  // line.
  EXPECT_NE(o.find("                               (<cr> =start            ): "), std::string::npos) << o;
  EXPECT_EQ(g_status, 0);
}

TEST(Console_Digits, FormatByDigitCount) {
  struct Case {
    int n;
    const char* format;
    int digits;
  };
  // The pairs lie on both sides of the steps in digit count, such as 9 and 10 or 99 and 100. Zero
  // and negative numbers match no digit count and get the widest field, 9.
  const Case cases[] = {{1, "(a,i1)", 1},         {9, "(a,i1)", 1},        {10, "(a,i2)", 2},
                        {99, "(a,i2)", 2},        {100, "(a,i3)", 3},      {9999, "(a,i4)", 4},
                        {10000, "(a,i5)", 5},     {999999, "(a,i6)", 6},   {1000000, "(a,i7)", 7},
                        {99999999, "(a,i8)", 8},  {100000000, "(a,i9)", 9}, {0, "(a,i9)", 9},
                        {-5, "(a,i9)", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::string f;
    int d = 0;
    Digit_Count_Format(c.n, f, &d);
    EXPECT_EQ(f, c.format);
    EXPECT_EQ(d, c.digits);
  }
}

}  // namespace
}  // namespace refine::console::testing
