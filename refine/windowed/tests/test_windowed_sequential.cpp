// The sequential mode: the command line and dialog 101, the naming probe
// (plain numbers, zero-padded ones, 0 as one digit, numbers that outgrow the
// width), the log with its header, the summary lines, the copies and the
// "_init_save" file, the calculated-pattern flag of each sequence, the
// failures, and a finish request that ends one job after its cycle and
// leaves the next job whole (real jobs on the shipped example).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "refine/windowed/tests/test_windowed_support.h"

namespace refine::windowed::testing {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

// Joins name and extension as the recording driver saw them, in the order the jobs ran, so one
// comparison checks names, order and number of jobs. The extension carries its own dot: "run3" and
// ".xy" give "run3.xy".
std::vector<std::string> data_of(const std::vector<Job_Seen>& jobs) {
  std::vector<std::string> v;
  for (const Job_Seen& j : jobs) v.push_back(j.Data + j.Extension);
  return v;
}

// Runs the sequential mode over the recording job driver of the base, so a job here is an entry in
// jobs_ followed by job_action_, which leaves files as a refinement would. The folder starts with
// the control file and no data files; each test adds those it needs.
class Sequential : public Windowed_Test {
 protected:
  // The base goes first: it makes the temporary folder and enters it, and touch writes relative
  // names, which would otherwise land in the directory the tests were started from.
  void SetUp() override {
    Windowed_Test::SetUp();
    touch("code.vmf", "starting control file\n");
    // Each job leaves the files named after the control file.
    job_action_ = [] {
      // Written again by every job, so that copying or deleting them after one job leaves the next
      // with a full set. Each file holds its own name as content.
      for (const char* f : {"code.prf", "code1.hkl", "code.out", "code.sum", "code_1.dis"}) touch(f, f);
      // One phase, to agree with the single numbered files code1.hkl and code_1.dis above; their
      // copies take the form run00_1.hkl.
      job::Job().Control.Nph = 1;
    };
  }
  // Compares whole lines, not parts of them, so an expected line must match to the last blank. A
  // result of 1 also shows that the line was not written twice, and 0 that it is absent.
  static int count_of(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
  }
};

// One probe of the folder: the files put there, the two numbers as typed on the command line, and
// the data files that must run, in order. The list of files must not be empty, as the test picks
// its template from the first.
struct Naming_Case {
  // Also the last part of the test's name, so it must be unique in the suite and made of letters
  // and digits.
  const char* name;
  std::vector<std::string> files;
  std::string first, last;
  std::vector<std::string> expected;
};
// GoogleTest finds this by argument lookup and shows the case's name in a failure instead of the
// bytes of the struct.
void PrintTo(const Naming_Case& c, std::ostream* os) { *os << c.name; }

class Sequential_Naming : public Sequential, public ::testing::WithParamInterface<Naming_Case> {};

TEST_P(Sequential_Naming, RunsTheFilesTheProbeFinds) {
  const Naming_Case& c = GetParam();
  // Made for every case, since touch does not create folders and its write would fail without a
  // word.
  fs::create_directories("d.1");
  for (const std::string& f : c.files) touch(f);
  // The folder case gives no extension, so the dot in "d.1" must not be taken for the start of
  // one, and ".dat" has to be found. The other cases give theirs, as in "run.xy".
  const std::string tmpl = c.files[0].rfind("d.1/", 0) == 0 ? "d.1/run" : "run.xy";
  arguments({"seq", "code", tmpl, c.first, c.last});
  Main_Program();
  EXPECT_EQ(g_stops, 0);
  // The list is compared as a whole, so a number that has no file must leave no entry, and a
  // descending range must run downwards.
  EXPECT_EQ(data_of(jobs_), c.expected);
  // What a sequential job is started with: mode 0, no plot argument, and its messages sent to the
  // log's unit.
  for (const Job_Seen& j : jobs_) {
    EXPECT_EQ(j.Start_Mode, 0);
    EXPECT_FALSE(j.Plot.has_value());
    EXPECT_EQ(j.Message_Unit, kLogUnit);
    EXPECT_EQ(j.Sequential, 1);
  }
}

// The width of the numbers comes from the files, not from what was typed: "0" finds run0.xy in one
// case and run00.xy in another. In NumbersOutgrowTheWidth, 99 is found as 099, which makes the
// width three, and 1000 is then written with its four digits; the 900 numbers between have no file
// and are passed over.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sequential_Naming,
    ::testing::Values(
        Naming_Case{"Descending", {"run3.xy", "run2.xy", "run1.xy"}, "3", "1", {"run3.xy", "run2.xy", "run1.xy"}},
        Naming_Case{"PlainFromZero", {"run0.xy", "run1.xy", "run2.xy"}, "0", "2", {"run0.xy", "run1.xy", "run2.xy"}},
        Naming_Case{
            "PaddedFromZero", {"run00.xy", "run01.xy", "run02.xy"}, "0", "2", {"run00.xy", "run01.xy", "run02.xy"}},
        Naming_Case{"FourDigits",
                    {"run0001.xy", "run0002.xy", "run0010.xy"},
                    "1",
                    "10",
                    {"run0001.xy", "run0002.xy", "run0010.xy"}},
        Naming_Case{"NumbersOutgrowTheWidth", {"run099.xy", "run1000.xy"}, "99", "1000", {"run099.xy", "run1000.xy"}},
        Naming_Case{
            "TemplateInADottedFolder", {"d.1/run1.dat", "d.1/run2.dat"}, "1", "2", {"d.1/run1.dat", "d.1/run2.dat"}},
        Naming_Case{"MissingNumbersSkipped", {"run1.xy", "run3.xy"}, "1", "3", {"run1.xy", "run3.xy"}},
        // The eight digits of the field: its widest padding, 0 padded to
        // it, and the largest number it holds.
        Naming_Case{
            "WidestPadding", {"run00000007.xy", "run00000008.xy"}, "7", "8", {"run00000007.xy", "run00000008.xy"}},
        Naming_Case{"ZeroInTheWidestPadding",
                    {"run00000000.xy", "run00000001.xy"},
                    "0",
                    "1",
                    {"run00000000.xy", "run00000001.xy"}},
        Naming_Case{"LargestNumber",
                    {"run99999999.xy", "run99999998.xy"},
                    "99999999",
                    "99999998",
                    {"run99999999.xy", "run99999998.xy"}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Sequential, CommandLineWritesLogSummaryCopiesAndInitialSave) {
  for (const char* f : {"run00.dat", "run01.dat", "run02.dat"}) touch(f);
  // The first two answers ask for the .prf and .hkl copies and show that both cases of the letter
  // count as yes; the fifth sets Save_Calc. The numbers are typed with one digit although the
  // files have two.
  arguments({"seq", "code", "run", "0", "2", "y", "Y", "n", "n", "y"});
  Main_Program();
  // Fatal on failure, because the lines below index the jobs up to the third.
  ASSERT_EQ(jobs_.size(), 3u);
  EXPECT_EQ(file("code_init_save.vmf"), "starting control file\n");
  for (const Job_Seen& j : jobs_) EXPECT_TRUE(j.Save_Calc);
  // The count a job sees is that of the files done before it: 0 for the first, 2 for the third.
  // The pane's closing line then gives 3.
  EXPECT_EQ(jobs_[0].Count, 0);
  EXPECT_EQ(jobs_[2].Count, 2);
  // Copies of options 1 and 2; the run's listing and summary deleted.
  for (const char* f : {"run00.prf", "run01.prf", "run02.prf", "run00_1.hkl", "run02_1.hkl"}) EXPECT_TRUE(exists(f)) << f;
  // Every job left code.out and code.sum, so their absence shows a deletion; the .dis file was
  // there to copy but its answer was no.
  for (const char* f : {"run00_1.dis", "code.out", "code.sum"}) EXPECT_FALSE(exists(f)) << f;
  const std::vector<std::string> log = lines(file("code.log"));
  ASSERT_GE(log.size(), 15u);
  EXPECT_EQ(log[0], "");
  EXPECT_EQ(log[3], "        **             PROGRAM wzt2k (Zenthrop 1.0)             **");
  EXPECT_EQ(log[7], "             (Multi_Pattern: Windows-version - Sequential mode)");
  EXPECT_EQ(log[9], "                     L O G   F I L E");
  EXPECT_EQ(log[12], " => Analysis of data files of code: run");
  EXPECT_EQ(log[13], "    between  numbers    0 and    2");
  EXPECT_EQ(log[14], " => The code of the starting *.vmf file is:code");
  EXPECT_EQ(log[15], " => Job of code on run00");
  EXPECT_EQ(count_of(log, std::string(80, '-')), 3);
    // T6 and T60: the text from column 6, ": Chi2 = " from column 60.
  const std::vector<std::string> p = pane();
  std::string line = "      ## Zenthrop processing run01.dat";
  // Pads the 38 characters to 59, so that the colon falls in column 60, counted without the " =>"
  // that goes before the line.
  line.resize(59, ' ');
  line += ": Chi2 = " + std::string("    0.00    ");
  // The number's field ends in blanks that the pane does not keep, and count_of would take them
  // for a difference, so they are cut first.
  EXPECT_EQ(count_of(p, " =>" + std::string(tavelox::textio::trim_right(line))), 1) << ::testing::PrintToString(p);
  EXPECT_EQ(count_of(p, " => Number of processed files:       3"), 1);
  EXPECT_EQ(count_of(p, " => Normal end...Details in code.log file"), 1);
  // The echo leaves out the mode word "seq" and keeps the answers as typed, capital included.
  EXPECT_EQ(count_of(p, " =>  Command line: code run 0 2 y Y n n y"), 1);
}

TEST_F(Sequential, DialogPathMakesTheInitialSaveToo) {
  for (const char* f : {"run00.dat", "run01.dat", "run02.dat"}) touch(f);
  // The mode word alone, with no codes or numbers after it, leads to the dialog.
  arguments({"seq"});
  // Queued before the program starts, since nobody is there to answer once it runs. The extension
  // is typed without a dot, and the jobs still get run00.dat.
  backend_.push_dialog_answer({kSequentialDialog,
                               {{kFieldControlCode, std::string("code")},
                                {kFieldDataCode, std::string("run")},
                                {kFieldExtension, std::string("dat")},
                                {kFieldFirst, 0},
                                {kFieldLast, 2},
                                {1017, true}},
                               ui::kButtonOk});
  Main_Program();
  EXPECT_EQ(data_of(jobs_), (std::vector<std::string>{"run00.dat", "run01.dat", "run02.dat"}));
  EXPECT_EQ(file("code_init_save.vmf"), "starting control file\n");
  // With 1017 the one option ticked, the .prf copy is made and the .hkl copy is not.
  EXPECT_TRUE(exists("run01.prf"));
  EXPECT_FALSE(exists("run01_1.hkl"));
  for (const Job_Seen& j : jobs_) EXPECT_FALSE(j.Save_Calc);
  EXPECT_NE(backend_.transcript_text().find("dialog 101"), std::string::npos) << backend_.transcript_text();
  const std::vector<std::string> log = lines(file("code.log"));
  ASSERT_GE(log.size(), 15u);
  EXPECT_EQ(log[12], " => Analysis of data files of code: run");
  EXPECT_EQ(log[13], "    between  numbers    0 and    2");
  EXPECT_EQ(count_of(log, std::string(80, '-')), 3);
  std::string line = "      ## Zenthrop processing run02.dat";
  line.resize(59, ' ');
  // Written without the blanks after the number, so no trimming is needed as in the command line's
  // test.
  line += ": Chi2 =     0.00";
  EXPECT_EQ(count_of(pane(), " =>" + line), 1) << ::testing::PrintToString(pane());
  // Without a command line no "Command line:" line is shown.
  EXPECT_EQ(backend_.transcript_text().find("Command line:"), std::string::npos);
}

TEST_F(Sequential, DialogCancelWritesTheLineAndRunsNothing) {
  arguments({"seq"});
  // No fields are filled in, as the button alone decides. The outcome is a line in the pane and an
  // empty job list.
  backend_.push_dialog_answer({kSequentialDialog, {}, ui::kButtonCancel});
  Main_Program();
  EXPECT_TRUE(jobs_.empty());
  EXPECT_EQ(count_of(pane(), " =>  Sequential run of Zenthrop cancelled!"), 1);
}

TEST_F(Sequential, CalculatedFilesOnlyForTheSequenceThatAsksForThem) {
  for (const char* f : {"run1.dat", "run2.dat"}) touch(f);
  // The fifth answer alone is yes, which ties Save_Calc to it and not to the copies.
  arguments({"seq", "code", "run", "1", "2", "n", "n", "n", "n", "y"});
  // The command line's sequence runs first; the menu event waits in the queue and then opens the
  // dialog for a second sequence in the same program run.
  backend_.push_events({ui::Message::menu(kCommandLoad)});
  backend_.push_dialog_answer({kSequentialDialog,
                               {{kFieldControlCode, std::string("code")},
                                {kFieldDataCode, std::string("run")},
                                {kFieldFirst, 1},
                                {kFieldLast, 2}},
                               ui::kButtonOk});
  Main_Program();
  // Two jobs from each sequence: entries 0 and 1 belong to the command line, 2 and 3 to the
  // dialog. The dialog leaves the option out, so the flag must have gone back to false between
  // them.
  ASSERT_EQ(jobs_.size(), 4u);
  EXPECT_TRUE(jobs_[0].Save_Calc);
  EXPECT_TRUE(jobs_[1].Save_Calc);
  EXPECT_FALSE(jobs_[2].Save_Calc);
  EXPECT_FALSE(jobs_[3].Save_Calc);
  // The same code: the second sequence's lines follow the first's in the log.
  const std::vector<std::string> log = lines(file("code.log"));
  EXPECT_EQ(count_of(log, "                     L O G   F I L E"), 2);
  EXPECT_EQ(count_of(log, std::string(80, '-')), 4);
}

TEST_F(Sequential, StartValueCountsOnInTheMultiPatternSummary) {
  // No data file is made here: with "multi_pattern" as the data code the jobs run by number. The
  // last argument is the start value of the count, so the two jobs see 100 and 101.
  arguments({"seq", "code", "multi_pattern", "1", "2", "n", "n", "n", "n", "n", "100"});
  Main_Program();
  ASSERT_EQ(jobs_.size(), 2u);
  EXPECT_EQ(jobs_[0].Count, 100);
  EXPECT_TRUE(jobs_[0].Multi);
  std::string line = "      ## Zenthrop processing sequential multi_pattern file number: 101";
  // This text is 70 characters long and already past column 60, so the value starts at column 72
  // instead, one blank further on.
  line.resize(71, ' ');
  line += ": Chi2 = " + std::string("    0.00");
  EXPECT_EQ(count_of(pane(), " =>" + line), 1) << backend_.transcript_text();
  // The start value is part of the total: 100 and two jobs make 102.
  EXPECT_EQ(count_of(pane(), " => Number of processed files:     102"), 1);
}

// A run that ends before its first job, in one of two ways: a stop with status 1 after a bad
// command line, or an error box and a return when the command line is good but no file is found.
struct Failure_Case {
  const char* name;
  std::vector<std::string> args;
  bool stop;
  const char* pane_line;
};
void PrintTo(const Failure_Case& c, std::ostream* os) { *os << c.name; }
class Sequential_Failure : public Sequential, public ::testing::WithParamInterface<Failure_Case> {};

TEST_P(Sequential_Failure, EndsWithTheMessage) {
  const Failure_Case& c = GetParam();
  arguments(c.args);
  Main_Program();
  EXPECT_TRUE(jobs_.empty());
  EXPECT_EQ(g_stops, c.stop ? 1 : 0);
  // Without a stop the status keeps the -1 that SetUp gave it.
  EXPECT_EQ(g_status, c.stop ? 1 : -1);
  EXPECT_EQ(count_of(pane(), c.pane_line), 1) << ::testing::PrintToString(pane());
  if (c.stop) {
    EXPECT_NE(backend_.transcript_text().find("box \"Stop/Warning Box\" icon stop buttons 0: \"Zenthrop stopped!\""),
              std::string::npos);
  } else {
    // The box's text is fixed to run07, so a further case without a stop must also begin at number
    // 7 of "run". The pane names the plain form, run7.dat.
    EXPECT_NE(backend_.transcript_text().find(
                  "box \"Error Message\" icon exclamation buttons 0: \"Abnormal end... Illegal format of data files' "
                  "names!: run07\""),
              std::string::npos)
        << backend_.transcript_text();
  }
}

// 100000000 has nine digits, one more than the field holds, and is the first number refused after
// the 99999999 accepted by the naming cases. NoFile has a valid range, 7 to 9, with nothing in the
// folder to match it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sequential_Failure,
    ::testing::Values(
        Failure_Case{
            "OneNumber", {"seq", "code", "run", "1"}, true, " =>  ==> Error in command line! cmd_line=code run 1"},
        Failure_Case{"NotANumber",
                     {"seq", "code", "run", "1", "x"},
                     true,
                     " =>  ==> Error in command line! cmd_line=code run 1 x"},
        Failure_Case{"NegativeNumber",
                     {"seq", "code", "run", "-1", "3"},
                     true,
                     " =>  ==> Error in command line! cmd_line=code run -1 3"},
        Failure_Case{"NumberPastTheField",
                     {"seq", "code", "run", "1", "100000000"},
                     true,
                     " =>  ==> Error in command line! cmd_line=code run 1 100000000"},
        Failure_Case{"NoFile", {"seq", "code", "run", "7", "9"}, false, " =>  Initial file name: run7.dat"}),
    [](const auto& i) { return std::string(i.param.name); });

// The jobs write their messages to the log alone: a log that cannot be
// written (a folder holds its name) is told by name, and no job runs whose
// messages would be lost behind a "Details in code.log" line.
TEST_F(Sequential, LogThatCannotBeWrittenIsToldAndNothingRuns) {
  for (const char* f : {"run0.dat", "run1.dat"}) touch(f);
  // A folder of that name makes opening for writing fail whatever the user's permissions are, so
  // the test also works for an administrator.
  fs::create_directories("code.log");
  arguments({"seq", "code", "run", "0", "1"});
  Main_Program();
  EXPECT_TRUE(jobs_.empty());
  // The program reports the failure in a box and returns; it does not go through the stop handler.
  EXPECT_EQ(g_stops, 0);
  EXPECT_NE(backend_.transcript_text().find(
                "box \"Error Message\" icon exclamation buttons 0: \"! Error opening the code.log file !\""),
            std::string::npos)
      << backend_.transcript_text();
  EXPECT_EQ(count_of(pane(), " => Normal end...Details in code.log file"), 0) << ::testing::PrintToString(pane());
}

// Real jobs on the example: the request file appears while the second job
// starts; that job stops after its first cycle, the third runs whole.
TEST_F(Sequential, FinishRequestEndsOneJobAfterItsCycle) {
  // Puts the real job driver in place of the recording one, so jobs_ stays empty here and the
  // checks read the log and the pane.
  Install_Windowed_Program();
  const fs::path example = fs::path(TAVELOX_EXAMPLES_DIR) / "xray_hexagonal";
  std::ifstream in(example / "xray_hexagonal.vmf", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string output_line = "   0   0   1   0   4   0  -3  10   0   0   1  !-> Patt#: 1";
  // Must hold before the replacement below, which would throw on a position that was not found.
  // The new line is as long as the old one, so its columns stay where they were.
  ASSERT_NE(text.find(output_line), std::string::npos);
  text.replace(text.find(output_line), output_line.size(), "   0   0   1   0  -4   0  -3  10   0   0   1  !-> Patt#: 1");
  std::ofstream("seq.vmf", std::ios::binary) << text;
  for (const char* f : {"scan00.dat", "scan01.dat", "scan02.dat"}) fs::copy_file(example / "xray_hexagonal.dat", f);
  // Static, so that the clock below can count without a capture. The separate assignment sets it
  // back when the test is repeated in one process, where the initialiser does not run again.
  static int starts = 0;
  starts = 0;
  Windowed_Clock() = [] {
    // Calls: start and end of each job.
    if (++starts == 3) touch("zenthrop.tmp", "ZENTHROP FINISH REQUIRED\n");
    // A constant time is enough, as the calls are counted and not the seconds. Job one takes calls
    // 1 and 2, so call 3 is the start of job two.
    return 10.0;
  };
  arguments({"seq", "seq", "scan", "0", "2"});
  Main_Program();
  ASSERT_EQ(g_stops, 0) << backend_.transcript_text();
  // The request is used up by the job it ends; a file left in place would end the third job as
  // well.
  EXPECT_FALSE(exists("zenthrop.tmp"));
  const std::string log = file("seq.log");
  const std::vector<std::string> l = lines(log);
  // The log's three job sections, each closed by a line of dashes.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < l.size(); ++i)
    if (l[i] == std::string(80, '-')) ends.push_back(i);
  // Fatal on failure, because section_has indexes this list without a check.
  ASSERT_EQ(ends.size(), 3u) << log;
  // Section k runs from the dashes that close the one before up to its own, so section 1 lies
  // between ends[0] and ends[1]. Section 0 starts at the top and includes the log's header.
  auto section_has = [&](int k, const std::string& what) {
    const std::size_t from = k == 0 ? 0 : ends[static_cast<std::size_t>(k - 1)];
    for (std::size_t i = from; i < ends[static_cast<std::size_t>(k)]; ++i)
      if (l[i].find(what) != std::string::npos) return true;
    return false;
  };
  EXPECT_FALSE(section_has(0, "Termination forced by user"));
  EXPECT_TRUE(section_has(1, "Termination forced by user at cycle"));
  EXPECT_TRUE(section_has(1, "The program proceeds with final calculations"));
  EXPECT_FALSE(section_has(2, "Termination forced by user"));
  EXPECT_TRUE(section_has(2, "Convergence reached"));
  // The job cut short counts as processed too.
  EXPECT_EQ(count_of(pane(), " => Number of processed files:       3"), 1);
}

}  // namespace
}  // namespace refine::windowed::testing
