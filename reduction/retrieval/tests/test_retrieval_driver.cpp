// The whole run in process: command lines, the numor loop over the KP2
// fixtures (absent, unreadable and compressed numors), the information file,
// the output files read back through the pattern readers, the archiver
// (faked, missing, and once for real) and failed outputs in the exit status.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "reduction/retrieval/tests/retrieval_test_support.h"

namespace {

using namespace retrieval_test;
namespace patterns = tavelox::patterns;

// The quotes keep a folder with spaces in its path as one word when words splits the command.
std::string quoted_dir(const std::string& sub) { return "\"" + data_path(sub) + "\""; }

// Splits a command line at spaces outside double quotes. The quotes themselves stay in the word,
// so the program under test receives them: -dir "a b" gives the two words -dir and "a b", quotes
// included. Runs of spaces give no empty words.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> w;
  std::string cur;
  bool quote = false;
  for (char c : text) {
    if (c == '"') quote = !quote;
    if (c == ' ' && !quote) {
      if (!cur.empty()) w.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last word has no space after it that would push it.
  if (!cur.empty()) w.push_back(cur);
  return w;
}

// group -> sums per point, from the fixture script.
const std::map<std::string, std::vector<double>>& expected_sums() {
  // Built on the first call and kept, so the fixture is read once per run of the test program. A
  // data line holds name, point, x and sum. The sums are appended as they come, so the order of
  // the lines is taken as the order of the points; point and x are read just to get past them.
  static const std::map<std::string, std::vector<double>> sums = [] {
    std::map<std::string, std::vector<double>> m;
    std::istringstream in(slurp(data_path("expected_sums.tsv")));
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream f(line);
      std::string name;
      int point = 0;
      double x = 0.0, sum = 0.0;
      f >> name >> point >> x >> sum;
      m[name].push_back(sum);
    }
    return m;
  }();
  return sums;
}

// The file read back with the XYSigma reader has the group's summed counts
// and, as variances, the same sums.
void expect_sums(const fs::path& file, const std::string& group) {
  SCOPED_TRACE(file.string());
  // A failed ASSERT leaves this helper, not the test that called it, so the caller goes on to its
  // next file.
  ASSERT_TRUE(fs::exists(file));
  patterns::Diffraction_Pattern_Type p;
  patterns::Read_Diffraction_Pattern(file.string(), p, "XYSIGMA");
  ASSERT_FALSE(patterns::DiffPatt_Error) << patterns::DiffPatt_Error_Text.trimmed();
  // For a group that the table lacks, at throws, so a misspelt name fails the test instead of
  // comparing with nothing.
  const std::vector<double>& sums = expected_sums().at(group);
  ASSERT_EQ(p.Npts, static_cast<int>(sums.size()));
  for (std::size_t i = 0; i < sums.size(); ++i) {
    // The tolerance is relative, one part in a thousand: a sum of 5000 may be off by 5.
    EXPECT_NEAR(p.Y[i], sums[i], 1e-3 * sums[i]);
    // The pattern says in Sigma_Is_Variance whether it holds variances or standard deviations;
    // deviations are squared, so that both can be compared with the sum, which is the variance of
    // a Poisson count.
    const double variance = p.Sigma_Is_Variance ? p.Sigma[i] : static_cast<double>(p.Sigma[i]) * p.Sigma[i];
    EXPECT_NEAR(variance, sums[i], 1e-3 * sums[i]);
  }
}

// The newline that run_in scripts by default answers the closing prompt. A run without arguments
// counts as a success and must leave no log in the working folder.
TEST(RetrievalRun, NoArgumentsGiveTheUsageAndNoLog) {
  const fs::path dir = scratch("noargs");
  const Run_Result r = run_in(dir, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.console, "  HARVOLIN PROGRAM\n  ================\n"));
  EXPECT_TRUE(contains(r.console, " => Press <enter> to finish "));
  EXPECT_FALSE(fs::exists(dir / "harvolin.log"));
}

TEST(RetrievalRun, CommandLinesOfTheDriver) {
  struct Driver_Case {
    std::string name;
    std::string command;
    int status;
    std::string console;  // expected part
    bool log;
  };
  // The log flag separates runs that end before a log exists from later refusals. In
  // redirection_dropped the words from > on are ignored, so -foo is not refused as an option. In
  // fil_inside_a_word the letters -fil within my-files are taken for the option, and the run ends
  // at an instruction file that is not found. Five numbers after -num are refused with the log
  // already there, and the command is shown back to the user.
  const std::vector<Driver_Case> cases = {
      {"redirection_dropped", "-ins kp2 -num 100 -dir " + quoted_dir("kp2") + " > -foo", 0, "Writing file: kp2_000100.xys",
       true},
      {"fil_inside_a_word", "-ins kp2 -num 100 -dir c:\\my-files\\", 1,
       " => Message Error:  File with instructions to run the program not found!", false},
      {"fil_without_a_name", "-fil", 1, " => Message Error:  Need the name of the file for Instructions!!", false},
      {"refused_option_shows_the_command", "-ins kp2 -num 1 5 10 15 20 -dir " + quoted_dir("kp2"), 1,
       " => The input cmdline was: -ins kp2 -num 1 5 10 15 20", true},
  };
  for (const Driver_Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder per case, so a log left by one case cannot satisfy the next.
    const fs::path dir = scratch("cmd");
    const Run_Result r = run_in(dir, words(c.command));
    EXPECT_EQ(r.status, c.status) << r.console;
    EXPECT_TRUE(contains(r.console, c.console)) << r.console;
    EXPECT_EQ(fs::exists(dir / "harvolin.log"), c.log);
  }
}

TEST(RetrievalRun, FailuresAreToldAndCounted) {
  struct Failure_Case {
    std::string name;
    std::string command;
    int status;
    std::string console;  // expected part
  };
  const std::string kp2 = " -dir " + quoted_dir("kp2");
  // Missing numors are no failure while one of the selection can be read: 100 is written, 101 is
  // passed over, status 0. With none left the status is 1, checked for numors taken singly, in
  // blocks and by temperature. A numor in the wrong format and an output format without a writer
  // fail as well.
  const std::vector<Failure_Case> cases = {
      {"some_numors_missing", "-ins kp2 -num 100 101" + kp2, 0, " => Writing file: kp2_000100.xys"},
      {"unreadable_numor_names_its_file", "-ins kp2 -num 500" + kp2, 1,
       "This numor does not correspond with KP2 Format (file " + data_path("kp2")},
      {"all_numors_missing", "-ins kp2 -num 900 902" + kp2, 1,
       " => Message Error:  No numor of the selection could be read: no file written"},
      {"all_missing_in_blocks", "-ins kp2 -num 900 902 -add N 3" + kp2, 1,
       " => Message Error:  No numor of the selection could be read: no file written"},
      {"all_missing_by_temperature", "-ins kp2 -num 900 902 -add T 1" + kp2, 1,
       " => Message Error:  No numor of the selection could be read: no file written"},
      {"format_without_writer", "-ins kp2 -num 100 -fmt 7" + kp2, 1,
       " => Message Error:  The output format 7 has no writer: nothing written in kp2_000100"},
  };
  for (const Failure_Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = scratch("failures");
    const Run_Result r = run_in(dir, words(c.command));
    EXPECT_EQ(r.status, c.status) << r.console;
    EXPECT_TRUE(contains(r.console, c.console)) << r.console;
    // The closing line and the exit status must agree: the words "finished normally" appear
    // exactly when status 0 is expected.
    EXPECT_EQ(contains(r.console, " => Program Harvolin finished normally"), c.status == 0) << r.console;
  }
}

TEST(RetrievalRun, NumorsTriedByStepAndSkip) {
  struct Select_Case {
    std::string num;
    std::vector<int> tried;
  };
  // Three numbers are first, last and step: 1 10 3 tries 1, 4, 7 and 10. A negative step leaves
  // numors out instead: 100 106 -3 drops every third one, 102 and 105. Four numbers are two
  // ranges, and 5 6 1 2 is tried in ascending order as 1, 2, 5, 6.
  for (const Select_Case& c : {Select_Case{"1 10 3", {1, 4, 7, 10}}, Select_Case{"100 106 -3", {100, 101, 103, 104, 106}},
                               Select_Case{"5 6 1 2", {1, 2, 5, 6}}}) {
    SCOPED_TRACE(c.num);
    const fs::path dir = scratch("select");
    const Run_Result r = run_in(dir, words("-ins kp2 -num " + c.num + " -dir " + quoted_dir("none")));
    std::vector<int> tried;
    // The numors tried are read off the paths in the messages. A path that ends in /000004 gives
    // the six characters after the slash, and stoi makes 4 of them. This needs numors below 100000
    // and no other "/0" in the console text.
    for (std::size_t at = r.console.find("/0"); at != std::string::npos; at = r.console.find("/0", at + 1))
      tried.push_back(std::stoi(r.console.substr(at + 1, 6)));
    EXPECT_EQ(tried, c.tried) << r.console;
  }
}

TEST(RetrievalRun, InstructionFileThatEndsAtOnce) {
  struct End_Case {
    std::string name;
    std::string text;
    int status;
    std::string console;
  };
  // A file with a comment alone is a valid run of zero commands, whereas a file without a single
  // line is an error.
  for (const End_Case& c : {End_Case{"comment_first", "! nothing to do\n", 0, " => Number of processed lines:  0"},
                            End_Case{"empty", "", 1, " => Message Error:  Problems reading the instructions to run the program!"}}) {
    SCOPED_TRACE(c.name);
    const fs::path dir = scratch("filend");
    put(dir / "run", c.text);
    const Run_Result r = run_in(dir, {"-fil", "run"});
    EXPECT_EQ(r.status, c.status) << r.console;
    EXPECT_TRUE(contains(r.console, c.console)) << r.console;
  }
}

TEST(RetrievalRun, InformationFileOverMissingNumors) {
  const fs::path dir = scratch("inf");
  const Run_Result r = run_in(dir, words("-inf -ins kp2 -num 100 105 -dir " + quoted_dir("kp2")));
  EXPECT_EQ(r.status, 0) << r.console;
  const std::string inf = slurp(dir / "info_data_kp2.inf");
  std::istringstream in(inf);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Four heading lines come first, then a line per numor that could be read. Eight lines for the
  // six numors 100 to 105 mean that two are absent, 101 among them, and their absence leaves the
  // exit status at 0.
  ASSERT_EQ(lines.size(), 8u) << inf;
  EXPECT_EQ(lines[0], "  INFORMATION ABOUT NUMORS 000100 TO 000105 FROM KP2");
  EXPECT_EQ(lines[1], "  " + std::string(62, '='));
  EXPECT_EQ(lines[3].size(), 132u);
  EXPECT_EQ(lines[4],
            "     100  Synthetic KP2 numor 100           exp-0042     27-Dec-26 10:00:00   120.00      5000.0  300.00  "
            "300.00  300.00     2.40000");
  // Numor lines have the fixed width of 132 characters that the column heading has too, so the
  // columns stay aligned.
  for (std::size_t i = 4; i < 8; ++i) EXPECT_EQ(lines[i].size(), 132u);
  EXPECT_TRUE(contains(r.console, "The Numor " + data_path("kp2") + "/000101 doesn't exist"));
  EXPECT_TRUE(contains(r.console, " => The information about read Numors are in file: info_data_kp2.inf"));
}

TEST(RetrievalRun, YearAndCycleInTheInformationHeader) {
  const fs::path dir = scratch("infyc");
  // The option -yc takes the year and then the cycle, while the header prints the cycle first,
  // both filled with zeros to six digits.
  run_in(dir, words("-inf -ins kp2 -num 100 -yc 2014 3 -dir " + quoted_dir("kp2")));
  const std::string inf = slurp(dir / "info_data_kp2.inf");
  EXPECT_EQ(inf.substr(0, inf.find('\n')),
            "  INFORMATION ABOUT NUMORS 000100 TO 000100 OF CYCLE000003 AND YEAR 002014 FROM KP2");
}

TEST(RetrievalRun, GroupsWrittenAndReadBack) {
  struct Write_Case {
    std::string name;
    std::string command;
    std::vector<std::pair<std::string, std::string>> files;  // file, group of expected_sums
    std::vector<std::string> absent;
  };
  // Plain -add sums the whole selection into one file. In blocks of three the seven numors 200 to
  // 206 give two files, and 206, which fills no block, is left out, hence no test_0003.xys. The
  // four numors 300 to 303 fall into three temperature windows. The word after -cod replaces the
  // instrument name at the head of the file name, which ends in a running number for sums and in
  // the numor for a single file.
  const std::vector<Write_Case> cases = {
      {"all_added", "-ins kp2 -num 100 105 -add", {{"kp2_0001.xys", "all_100_105"}}, {}},
      {"blocks_of_three", "-ins kp2 -num 200 206 -add N 3 -cod test",
       {{"test_0001.xys", "block_200_202"}, {"test_0002.xys", "block_203_205"}}, {"test_0003.xys"}},
      {"temperature_windows", "-ins kp2 -num 300 303 -add T 1 -cod tw",
       {{"tw_0001.xys", "t_10"}, {"tw_0002.xys", "t_12"}, {"tw_0003.xys", "t_14"}}, {"tw_0004.xys"}},
      {"each_alone", "-ins kp2 -num 100", {{"kp2_000100.xys", "single_100"}}, {}},
  };
  for (const Write_Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = scratch("write");
    const Run_Result r = run_in(dir, words(c.command + " -dir " + quoted_dir("kp2")));
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(contains(r.console, " => Program Harvolin finished normally")) << r.console;
    for (const auto& [file, group] : c.files) expect_sums(dir / file, group);
    for (const std::string& file : c.absent) EXPECT_FALSE(fs::exists(dir / file));
  }
}

TEST(RetrievalRun, BlockLogAndListFile) {
  const fs::path dir = scratch("log");
  const Run_Result r = run_in(dir, words("-ins kp2 -num 200 206 -add N 3 -cod test -dir " + quoted_dir("kp2")));
  // Seven numors in blocks of 3 give 7 / 3 = 2 files; the odd one is not counted as a file.
  EXPECT_TRUE(contains(r.log, " => Number of files to be created by adding:      3 numors at a time:     2")) << r.log;
  EXPECT_TRUE(contains(r.log, "            Harvolin (Zenthrop 1.0)            \n"));
  // The list file belongs to numors written one by one, not to added blocks. It holds the names of
  // the files in the order of the numors, one to a line.
  EXPECT_FALSE(fs::exists(dir / "test.buf"));
  const fs::path many = scratch("buf");
  run_in(many, words("-ins kp2 -num 200 206 -cod six -dir " + quoted_dir("kp2")));
  EXPECT_EQ(slurp(many / "six.buf"),
            "six_000200.xys\nsix_000201.xys\nsix_000202.xys\nsix_000203.xys\nsix_000204.xys\nsix_000205.xys\n"
            "six_000206.xys\n");
}

TEST(RetrievalRun, NumorOnAWindowBoundaryStopsTheRun) {
  const fs::path dir = scratch("boundary");
  const Run_Result r = run_in(dir, words("-ins kp2 -num 310 311 -add T 1 -dir " + quoted_dir("kp2")));
  EXPECT_EQ(r.status, 1);
  // Numor 311 lies on the limit between two windows and gets interval 0, which is none of them.
  // The run then stops before a sum is written, so numor 310 leaves no file either.
  EXPECT_TRUE(contains(r.console, "    Numor: 000311  Interval:     0")) << r.console;
  EXPECT_FALSE(fs::exists(dir / "kp2_0001.xys"));
}

TEST(RetrievalRun, UnreadableNumorAndFailedWriterGiveAFailureStatus) {
  const fs::path dir = scratch("fail");
  Run_Result r = run_in(dir, words("-ins kp2 -num 499 500 -dir " + quoted_dir("kp2")));
  EXPECT_EQ(r.status, 1);
  // The one failure is numor 500, which has the wrong format; 499 adds none to the count.
  EXPECT_TRUE(contains(r.console, " => Program Harvolin finished with 1 failure(s)")) << r.console;
  // An output folder that does not exist: the writer's message, counted.
  r = run_in(dir, words("-ins kp2 -num 100 102 -cod no_such_folder/x -dir " + quoted_dir("kp2")));
  EXPECT_EQ(r.status, 1);
  // The selection covers 100, 101 and 102. Numor 101 is absent, which is not counted, so the two
  // failures are the files of 100 and 102. The log lies in the working folder itself and is
  // written all the same.
  EXPECT_TRUE(contains(r.console, " => Program Harvolin finished with 2 failure(s)")) << r.console;
  EXPECT_TRUE(contains(r.log, " => Program Harvolin finished with 2 failure(s)")) << r.log;
}

TEST(RetrievalRun, InstructionFileRunsEveryCommand) {
  const fs::path dir = scratch("fil");
  // An & at the end of a line carries the command on to the next, so these three lines are two
  // commands, the number checked below.
  put(dir / "run_kp2", "-ins kp2 -num 100 -zer 0.5 &\n -cod first -dir " + quoted_dir("kp2") +
                           "\n-ins kp2 -num 102 -cod second -dir " + quoted_dir("kp2") + "\n");
  const Run_Result r = run_in(dir, {"-fil", "run_kp2"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(contains(r.console, " => Number of processed lines:  2")) << r.console;
  EXPECT_TRUE(contains(r.console, " => No more lines in run_kp2 to process"));
  ASSERT_TRUE(fs::exists(dir / "second_000102.xys"));
  // The zero shift of the first command holds for the second.
  patterns::Diffraction_Pattern_Type p;
  patterns::Read_Diffraction_Pattern((dir / "second_000102.xys").string(), p, "XYSIGMA");
  ASSERT_GT(p.Npts, 0);
  // A first angle of 8.0 plus the shift of 0.5 makes 8.5, although the second command has no -zer
  // of its own.
  EXPECT_NEAR(p.X[0], 8.5f, 1e-4);
}

// Stands in for the archiver: records what it is started with and puts the
// unpacked numor where the real one would.
class Fake_Archiver final : public platform::os::ProcessRunner {
 public:
  // With present false the object plays an archiver that is not installed.
  explicit Fake_Archiver(bool present) : present_(present) {}
  platform::os::StartResult run(std::span<const std::string> argv, platform::os::Wait) override {
    return start(argv);
  }
  platform::os::StartResult run_with_options(std::span<const std::string> argv,
                                             const platform::os::StartOptions& options) override {
    // Kept so that a test can check that the program asked for a hidden start.
    hidden = options.hidden;
    return start(argv);
  }
  std::vector<std::vector<std::string>> started;
  bool hidden = false;

 private:
  platform::os::StartResult start(std::span<const std::string> argv) {
    // Noted before the test of present_, so an attempt that fails is recorded too.
    started.emplace_back(argv.begin(), argv.end());
    platform::os::StartResult r;
    if (!present_) {
      // ENOENT is the system's error for a file that does not exist, here the archiver's own
      // program file.
      r.error = ENOENT;
      return r;
    }
    // The copy goes to the current folder, which In_Folder has made the folder of the run. It is
    // numor 100 under the name 000400, so a test can tell whether the program goes by the name of
    // the file or by the numor inside it.
    fs::copy_file(data_path("kp2/000100"), fs::current_path() / "000400", fs::copy_options::overwrite_existing);
    r.started = true;
    r.exit_status = 0;
    return r;
  }
  bool present_;
};

TEST(RetrievalArchiver, FakeArchiverGetsTheCompressedPathAsOneArgument) {
  const fs::path dir = scratch("fake");
  const fs::path store = dir / "raw data store";
  fs::create_directories(store);
  fs::copy_file(data_path("packed/000400.Z"), store / "000400.Z");
  Fake_Archiver fake(true);
  // Declared after fake and so destroyed before it, which keeps the fake alive for as long as it
  // is installed.
  platform::os::ScopedProcessRunner use(fake);
  const Run_Result r = run_in(dir, {"-ins", "kp2", "-num", "400", "-dir", store.string()});
  EXPECT_EQ(r.status, 0) << r.console;
  ASSERT_EQ(fake.started.size(), 1u);
  // The folder name contains spaces, and the path must still arrive as a single element without
  // quotes. For 7z the command e unpacks without subfolders, and -y answers its questions with
  // yes, so it does not wait for input.
  const std::vector<std::string> expected{"7z", "e", "-y", (store / "000400.Z").string()};
  EXPECT_EQ(fake.started[0], expected);
  EXPECT_TRUE(fake.hidden);
  // The output is named after numor 100, found in the unpacked file, and not after the 400 that
  // was asked for.
  EXPECT_TRUE(fs::exists(dir / "kp2_000100.xys"));
  EXPECT_FALSE(fs::exists(dir / "000400")) << "the unpacked copy is removed";
}

TEST(RetrievalArchiver, FileOfTheNumorsNameInTheWorkingFolderIsKept) {
  const fs::path dir = scratch("keep");
  const fs::path store = dir / "store";
  fs::create_directories(store);
  fs::copy_file(data_path("packed/000400.Z"), store / "000400.Z");
  // Unpacking with -y would overwrite this file without a question. The program therefore has to
  // refuse before it starts the archiver: nothing in started, the text unchanged and status 1.
  put(dir / "000400", "the user's own file\n");
  Fake_Archiver fake(true);
  platform::os::ScopedProcessRunner use(fake);
  const Run_Result r = run_in(dir, {"-ins", "kp2", "-num", "400", "-dir", store.string()});
  EXPECT_EQ(r.status, 1) << r.console;
  EXPECT_TRUE(fake.started.empty());
  EXPECT_EQ(slurp(dir / "000400"), "the user's own file\n");
  EXPECT_TRUE(contains(r.console, " The file 000400 of the working folder would be replaced by unpacking: "))
      << r.console;
}

TEST(RetrievalArchiver, MissingArchiverIsToldAndCounted) {
  const fs::path dir = scratch("noarch");
  fs::copy_file(data_path("packed/000400.Z"), dir / "000400.Z");
  Fake_Archiver absent(false);
  platform::os::ScopedProcessRunner use(absent);
  const Run_Result r = run_in(dir, words("-ins kp2 -num 400 -dir " + dir.string()));
  // An archiver that cannot be started costs the numor, and unlike a numor that is simply absent
  // this counts as a failure.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.console, " The archiver 7z could not be started (is it installed?) to unpack: ")) << r.console;
  EXPECT_TRUE(contains(r.console, " => Program Harvolin finished with 1 failure(s)"));
}

TEST(RetrievalArchiver, RealArchiverUnpacksTheCompressedNumor) {
  // The path is fixed, so a system that keeps 7z elsewhere skips the test as well; a skip is not a
  // failure.
  if (!fs::exists("/usr/bin/7z")) GTEST_SKIP() << "7z (p7zip-full) is not installed";
  const fs::path dir = scratch("real");
  const fs::path store = dir / "packed numors";
  fs::create_directories(store);
  fs::copy_file(data_path("packed/000400.Z"), store / "000400.Z");
  // No fake is installed here, so the real 7z has to cope with the space in the folder name.
  const Run_Result r = run_in(dir, {"-ins", "kp2", "-num", "400", "-dir", store.string()});
  EXPECT_EQ(r.status, 0) << r.console;
  // The packed fixture holds numor 400 itself, hence a name that differs from the one the fake
  // leads to.
  expect_sums(dir / "kp2_000400.xys", "packed_400");
  EXPECT_FALSE(fs::exists(dir / "000400"));
}

}  // namespace

namespace {

TEST(RetrievalSingleCrystal, VolumeOfAKX2Numor) {
  struct Volume_Case {
    std::string name;
    std::string extra;
    std::string answers;
    int status;
    std::string console;
    bool file;
  };
  // The answers are the lower limits, the upper limits and the divisions, in the order of the
  // questions. With empty input the first question ends the dialogue, with status 1 and no file.
  // The matrix case ends in the same way, but after the cell is printed: 0.2 on the diagonal of UB
  // gives axes of 1 / 0.2 = 5 and right angles.
  const std::vector<Volume_Case> cases = {
      {"answered", "", "-1 -1 -1\n1 1 1\n4 4 4\n\n", 0, " => Intensity volume written in file: Z_hkl_000600_000600.bin",
       true},
      {"end_of_input", "", "", 1, " => End of input: the intensity volume is not built", false},
      {"matrix_file_without_wavelength", " -mat ub.raf", "", 1,
       " => Cell parameters:     5.0000    5.0000    5.0000   90.00   90.00   90.00", false},
  };
  for (const Volume_Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = scratch("kx2");
    // Written for each case, though one alone names it. The relative name in -mat works because
    // run_in changes into dir.
    put(dir / "ub.raf", "0.2 0 0\n0 0.2 0\n0 0 0.2\n");
    const Run_Result r = run_in(dir, words("-ins kx2 -num 600 -dir " + quoted_dir("kx2") + c.extra), c.answers);
    EXPECT_EQ(r.status, c.status) << r.console;
    EXPECT_TRUE(contains(r.console, " => Now we have to construct I(qh,qk,ql)")) << r.console;
    EXPECT_TRUE(contains(r.console, c.console)) << r.console;
    EXPECT_EQ(fs::exists(dir / "Z_hkl_000600_000600.bin"), c.file);
  }
}

TEST(RetrievalSingleCrystal, InstrumentWithoutBuilderWritesNothing) {
  const fs::path dir = scratch("ka2");
  // The KP2 numors are read as KP2, then a code the dispatch does not know
  // cannot arise; an unknown instrument leaves no numor and no group.
  const Run_Result r = run_in(dir, words("-ins kq9 -num 100 -dir " + quoted_dir("kp2")));
  // The name typed in lower case comes back in capitals in the message.
  EXPECT_TRUE(contains(r.console, " Not Implemented for the Powder Instrument name: KQ9")) << r.console;
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir / "kq9_000100.xys"));
}

}  // namespace

namespace {

// KP4: nine banks of 64 cells, bank b cell k counting 10 b + k (one numor,
// normalised to its own monitor: the counts as they are).
TEST(RetrievalRun, KP4WholeBankSetOrOneDetector) {
  struct Bank_Case {
    std::string extra;
    std::string file;
    std::vector<float> values;  // the non-zero intensities, in angle order
  };
  // Bank 1 cell 1 counts 11 and bank 9 cell 64 counts 154, with 9 * 64 = 576 values in all. Bank 3
  // alone runs from 31 to 94.
  std::vector<float> all, third;
  for (int b = 1; b <= 9; ++b)
    for (int k = 1; k <= 64; ++k) all.push_back(static_cast<float>(10 * b + k));
  for (int k = 1; k <= 64; ++k) third.push_back(static_cast<float>(30 + k));
  // With -det 3 that bank alone is written and _Det_003 is added to the name; -det 0 must give the
  // same file as no option.
  for (const Bank_Case& c : {Bank_Case{"", "kp4_055001.xys", all}, Bank_Case{" -det 3", "kp4_055001_Det_003.xys", third},
                             Bank_Case{" -det 0", "kp4_055001.xys", all}}) {
    SCOPED_TRACE(c.file + c.extra);
    const fs::path dir = scratch("kp4");
    const Run_Result r = run_in(dir, words("-ins kp4 -num 55001 -dir " + quoted_dir("kp4") + c.extra));
    ASSERT_EQ(r.status, 0) << r.console;
    patterns::Diffraction_Pattern_Type p;
    patterns::Read_Diffraction_Pattern((dir / c.file).string(), p, "XYSIGMA");
    ASSERT_FALSE(patterns::DiffPatt_Error) << patterns::DiffPatt_Error_Text.trimmed();
    std::vector<float> got;
    // Points of zero intensity are dropped before the comparison. No cell is lost by this, as the
    // lowest expected count is 11.
    for (int i = 0; i < p.Npts; ++i)
      if (p.Y[static_cast<std::size_t>(i)] != 0.0f) got.push_back(p.Y[static_cast<std::size_t>(i)]);
    ASSERT_EQ(got.size(), c.values.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.values[i], 1e-3f) << i;
  }
}

}  // namespace

namespace {

TEST(RetrievalRun, ZeroShiftKeepsTheUnshiftedRange) {
  // The expected numbers fit ten points from 8.0 to 9.8 in steps of 0.2, with the limits kept at
  // these ends. A shift of 0.1 gives 8.1 to 9.9 and cuts 9.9, leaving 9 points; -xmax 20 keeps it.
  // A shift of -0.3 loses 7.7 and 7.9, one of 0.3 loses 9.9 and 10.1. Limits 8.5 and 9.0 leave
  // 8.6, 8.8 and 9.0, and -cex 1 2 takes off the first two points.
  struct Shift_Case {
    std::string extra;
    int points;
    float first;
  };
  // -zer "-0.3" as a shell passes it on: the two words -zer and -0.3.
  for (const Shift_Case& c : {Shift_Case{" -zer 0.1", 9, 8.1f}, Shift_Case{" -zer 0.1 -xmax 20", 10, 8.1f},
                              Shift_Case{" -zer -0.3", 8, 8.1f}, Shift_Case{" -zer 0.3", 8, 8.3f},
                              Shift_Case{" -xmin 8.5 -xmax 9.0", 3, 8.6f}, Shift_Case{" -cex 1 2", 8, 8.4f}}) {
    SCOPED_TRACE(c.extra);
    const fs::path dir = scratch("zer");
    const Run_Result r = run_in(dir, words("-ins kp2 -num 100 -dir " + quoted_dir("kp2") + c.extra));
    ASSERT_EQ(r.status, 0) << r.console;
    patterns::Diffraction_Pattern_Type p;
    patterns::Read_Diffraction_Pattern((dir / "kp2_000100.xys").string(), p, "XYSIGMA");
    ASSERT_FALSE(patterns::DiffPatt_Error) << patterns::DiffPatt_Error_Text.trimmed();
    EXPECT_EQ(p.Npts, c.points);
    ASSERT_GT(p.Npts, 0);
    EXPECT_NEAR(p.X[0], c.first, 1e-4f);
  }
}

}  // namespace

namespace {

// KP5 with its calibration (efficiencies 1, positions out of order in
// places): which of -ang and -prm reaches the merge, read off the file.
TEST(RetrievalRun, KP5CalibrationOrders) {
  // Maps the name of an order to the points of the merged pattern, pairs of angle and intensity in
  // the order of the fixture's lines.
  std::map<std::string, std::vector<std::pair<float, float>>> expected;
  {
    std::istringstream in(slurp(data_path("kp5_expected.tsv")));
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream f(line);
      std::string order;
      int point = 0;
      float x = 0.0f, y = 0.0f;
      f >> order >> point >> x >> y;
      expected[order].emplace_back(x, y);
    }
  }
  const std::string cal = " -cal \"" + data_path("kp5/calib_kp5.cal") + "\"";
  // Calibration alone keeps the plain steps, -ang turns to the calibrated positions and -prm to
  // the permutation, which wins when both are given. Without a calibration file the two options
  // change nothing, so the last case expects the steps again.
  struct Order_Case {
    std::string extra;
    std::string order;
  };
  for (const Order_Case& c : {Order_Case{cal, "steps"}, Order_Case{cal + " -ang", "positions"},
                              Order_Case{cal + " -prm", "permutation"}, Order_Case{cal + " -ang -prm", "permutation"},
                              Order_Case{" -ang -prm", "steps"}}) {
    SCOPED_TRACE(c.extra);
    const fs::path dir = scratch("kp5");
    const Run_Result r = run_in(dir, words("-ins kp5 -num 210100 -dir " + quoted_dir("kp5") + c.extra));
    ASSERT_EQ(r.status, 0) << r.console;
    // The message about the calibration file must appear exactly in the cases that pass -cal,
    // which shows that the last case really ran without one.
    EXPECT_EQ(contains(r.console, " => Calibration file: "), c.extra.find("-cal") != std::string::npos);
    patterns::Diffraction_Pattern_Type p;
    patterns::Read_Diffraction_Pattern((dir / "kp5_210100.xys").string(), p, "XYSIGMA");
    ASSERT_FALSE(patterns::DiffPatt_Error) << patterns::DiffPatt_Error_Text.trimmed();
    const auto& e = expected.at(c.order);
    ASSERT_EQ(p.Npts, static_cast<int>(e.size()));
    for (std::size_t i = 0; i < e.size(); ++i) {
      EXPECT_NEAR(p.X[i], e[i].first, 1e-4f) << i;
      EXPECT_NEAR(p.Y[i], e[i].second, 1e-3f) << i;
    }
  }
}

}  // namespace
