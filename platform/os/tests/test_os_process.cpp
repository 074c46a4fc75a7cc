// Processes from argument vectors: what a started program receives, the
// exit status of a waited start, failed starts, the recording runner, and
// the kept command-line arguments.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/os_args.h"
#include "platform/os/os_process.h"
#include "test_os_support.h"

namespace {

namespace fs = std::filesystem;
using platform::os::StartResult;
using platform::os::Wait;

// The NUL-terminated arguments the child wrote.
std::vector<std::string> read_args(const fs::path& file) {
  // A file that can't be opened gives an empty text and so an empty list, which then fails the
  // caller's comparison with the words it expects.
  std::ifstream in(file, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  std::string cur;
  for (char c : all) {
    if (c == '\0') {
      // A word is added at its terminator, not at its first character, so an empty argument counts
      // too: "a\0\0b\0" gives "a", "", "b". Bytes after the last NUL are dropped.
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  return out;
}

// Gives each test a folder of its own under the temporary directory. The process id keeps runs in
// parallel apart, and the test's name keeps the tests of one process apart.
class OsProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("os_process_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A crashed run with the same process id can leave this folder behind, and old output would
    // then pass for the child's. Removing a path that does not exist is no error.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(OsProcess, ArgumentsArriveVerbatim) {
  // Texts a shell would split, expand or run; none of that may happen.
  const std::vector<std::string> payload = {
      "two words", "it's", "\"quoted\"", "a;b", "$(touch " + (dir_ / "pwned").string() + ")", "`id`", "$HOME",
      "*.vmf", "", "  leading and trailing  ", "back\\slash", "new\nline", "tab\there", "|&>"};
  const fs::path out = dir_ / "args.bin";
  // The child's first argument names the file it writes and the second asks for exit status 0. The
  // payload begins after them, so the expected list holds neither.
  std::vector<std::string> argv = {OS_TEST_CHILD, out.string(), "0"};
  argv.insert(argv.end(), payload.begin(), payload.end());
  const StartResult r = platform::os::start_program(argv, Wait::ForExit);
  // Stops the test here, since the status and the file mean nothing when no child ran.
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(read_args(out), payload);
  // A shell would run the touch before the child sees its arguments, so the absent file shows this
  // apart from the words.
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(OsProcess, WaitingReturnsTheExitStatus) {
  // 0 and 255 are the ends of the range: a POSIX wait hands over the low eight bits of an exit
  // status.
  for (int status : {0, 1, 7, 42, 255}) {
    SCOPED_TRACE(status);
    const StartResult r = platform::os::start_program(
        {OS_TEST_CHILD, (dir_ / "x").string(), std::to_string(status)}, Wait::ForExit);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_status, status);
  }
}

TEST_F(OsProcess, ADetachedStartReturnsAtOnceAndIsReaped) {
  const fs::path out = dir_ / "detached.bin";
  const StartResult r = platform::os::start_program({OS_TEST_CHILD, out.string(), "3", "x y"}, Wait::Detached);
  ASSERT_TRUE(r.started);
  // The child ends with 3, but nobody waited for it, so the result holds -1 in place of a status.
  EXPECT_EQ(r.exit_status, -1);
  // Polls every 10 ms for at most 500 rounds, about five seconds, so a child that hangs fails the
  // next check instead of blocking the suite. The file is read after the child has ended, as it
  // may be incomplete before.
  for (int i = 0; i < 500 && platform::os::reap_detached() > 0; ++i) ::usleep(10000);
  EXPECT_EQ(platform::os::reap_detached(), 0);
  EXPECT_EQ(read_args(out), std::vector<std::string>{"x y"});
}

TEST_F(OsProcess, StartsThatCannotHappenReportAnError) {
  // The process id in the name makes it unlikely that a program on the search path matches. The
  // failure has to show in started and error, not as the exit status of some child.
  const StartResult missing =
      platform::os::start_program({"no-such-program-of-this-suite-" + std::to_string(::getpid())}, Wait::ForExit);
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.error, ENOENT);
  const std::vector<std::string> none;
  // An empty vector and an empty program name both leave nothing to look up, so neither may count
  // as started.
  EXPECT_FALSE(platform::os::start_program(none).started);
  EXPECT_FALSE(platform::os::start_program({""}).started);
}

// A started program's standard output goes to the descriptor given (the file
// an archiver unpacks into), and this program's own output stays where it was.
TEST_F(OsProcess, OutputGoesToTheGivenDescriptorOnly) {
  const fs::path out = dir_ / "stdout.txt";
  // The descriptor belongs to the test: it is opened here and closed here once the start has
  // returned.
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // The bar in the format marks where one argument ends, so the text shows that the blank did not
  // split the first word and that $HOME was not expanded.
  const std::vector<std::string> argv = {"printf", "%s|%s", "two words", "$HOME"};
  const StartResult r = platform::os::start_program_with_output(argv, fd);
  ::close(fd);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_status, 0);
  std::ifstream in(out, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "two words|$HOME");
  // A failing program reports its status; a closed descriptor starts nothing.
  const std::vector<std::string> fails = {OS_TEST_CHILD, (dir_ / "x").string(), "7"};
  const int fd2 = ::open((dir_ / "y").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(platform::os::start_program_with_output(fails, fd2).exit_status, 7);
  ::close(fd2);
  // -1 is never an open descriptor. The same argv started above, so the refusal comes from the
  // descriptor alone.
  EXPECT_FALSE(platform::os::start_program_with_output(argv, -1).started);
}

// A program started in a folder works there; this program's directory stays.
TEST_F(OsProcess, AProgramStartedInAFolderReportsItAsItsWorkingDirectory) {
  // The blank, the semicolon and the $(x) would break a change of folder made through a shell
  // command.
  const fs::path work = dir_ / "work folder; $(x)";
  fs::create_directories(work);
  // Taken before the starts and compared after them: changing the directory of this process, even
  // for a moment that is not undone, would show as a difference.
  const std::string before = fs::current_path().string();
  const fs::path out = dir_ / "cwd.bin";
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    const StartResult r = platform::os::start_program_with_options(
        std::vector<std::string>{OS_TEST_CHILD, out.string(), "cwd"}, {work.string(), hidden, Wait::ForExit});
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_status, 0);
    const std::vector<std::string> got = read_args(out);
    ASSERT_EQ(got.size(), 1u);
    // The system reports a working directory with its symbolic links resolved, while the temporary
    // directory may be reached through one, so the expected path is resolved too.
    EXPECT_EQ(fs::path(got[0]), fs::canonical(work));
  }
  EXPECT_EQ(fs::current_path().string(), before);
  // A folder that does not exist starts nothing.
  const StartResult missing = platform::os::start_program_with_options(
      std::vector<std::string>{OS_TEST_CHILD, out.string(), "cwd"}, {(dir_ / "none").string(), false, Wait::ForExit});
  // A missing folder gives the same ENOENT as a missing program, so the error number alone does
  // not tell a caller which of the two was absent.
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.error, ENOENT);
}

// Hidden and waited starts give the exit status; a hidden program's standard
// streams are /dev/null, an ordinary one's are this program's.
TEST_F(OsProcess, HiddenAndWaitedStartsGiveTheirExitStatus) {
  // 200 lies above 127: a status kept in a signed byte would come back as 200 - 256 = -56.
  for (const int status : {0, 3, 200}) {
    SCOPED_TRACE(status);
    for (const bool hidden : {false, true}) {
      const StartResult r = platform::os::start_program_with_options(
          std::vector<std::string>{OS_TEST_CHILD, (dir_ / "x").string(), std::to_string(status)},
          {"", hidden, Wait::ForExit});
      ASSERT_TRUE(r.started);
      EXPECT_EQ(r.exit_status, status) << "hidden " << hidden;
    }
  }
  const fs::path out = dir_ / "streams.bin";
  const std::vector<std::string> argv = {OS_TEST_CHILD, out.string(), "streams"};
  ASSERT_EQ(platform::os::start_program_with_options(argv, {"", true, Wait::ForExit}).exit_status, 0);
  // The child writes one word for each standard stream. The parentheses around the vector keep its
  // commas from splitting the macro's arguments.
  EXPECT_EQ(read_args(out), (std::vector<std::string>{"null", "null", "null"}));
  // Detached and hidden: it still runs and ends.
  const fs::path late = dir_ / "late.bin";
  ASSERT_TRUE(platform::os::start_program_with_options(std::vector<std::string>{OS_TEST_CHILD, late.string(), "0", "w"},
                                                       {dir_.string(), true, Wait::Detached})
                  .started);
  // The same bounded wait as for the plain detached start; the file is read once no detached child
  // is left.
  for (int i = 0; i < 500 && platform::os::reap_detached() > 0; ++i) ::usleep(10000);
  EXPECT_EQ(read_args(late), std::vector<std::string>{"w"});
}

TEST(OsRecordingRunner, RecordsTheFolderAndHiddenState) {
  platform::os::RecordingRunner rec;
  // Declared after rec and so destroyed before it, which ends the scope of the recorder while the
  // object still exists.
  platform::os::ScopedProcessRunner use(rec);
  rec.push_exit_status(4);
  const std::vector<std::string> argv = {"kestrav", "my job"};
  // No such program has to exist: the recorder answers with the 4 pushed above instead of starting
  // one.
  EXPECT_EQ(platform::os::start_program_with_options(argv, {"/data/run 1", true, Wait::ForExit}).exit_status, 4);
  // A plain start is recorded as well, with an empty folder, not hidden and detached. Both lists
  // therefore have one entry for each start, in the same order.
  EXPECT_TRUE(platform::os::start_program({"morvane"}).started);
  const std::vector<platform::os::StartedProgram> want = {{argv, Wait::ForExit}, {{"morvane"}, Wait::Detached}};
  EXPECT_EQ(rec.started(), want);
  const std::vector<platform::os::StartOptions> options = {{"/data/run 1", true, Wait::ForExit},
                                                           {"", false, Wait::Detached}};
  EXPECT_EQ(rec.start_options(), options);
}

TEST(OsRecordingRunner, RecordsWhatWasStartedAndAnswersFromItsScript) {
  platform::os::RecordingRunner rec;
  platform::os::ScopedProcessRunner use(rec);
  // One status is pushed for three starts. The detached one gives -1 and leaves the script alone,
  // the first waited one takes the 5, and the second finds the script empty and gives 0.
  rec.push_exit_status(5);
  EXPECT_EQ(platform::os::start_program({"tesmo", "my job.vmf"}).exit_status, -1);
  EXPECT_EQ(platform::os::start_program({"zt2k", "a;b"}, Wait::ForExit).exit_status, 5);
  EXPECT_EQ(platform::os::start_program({"zt2k"}, Wait::ForExit).exit_status, 0);
  const std::vector<platform::os::StartedProgram> want = {
      {{"tesmo", "my job.vmf"}, Wait::Detached}, {{"zt2k", "a;b"}, Wait::ForExit}, {{"zt2k"}, Wait::ForExit}};
  EXPECT_EQ(rec.started(), want);
}

TEST(OsRecordingRunner, TheResetGoesBackToTheRealRunner) {
  platform::os::RecordingRunner rec;
  // Installed without a scope object, so the reset below has to run before rec goes out of scope.
  platform::os::set_process_runner(rec);
  EXPECT_EQ(&platform::os::process_runner(), &rec);
  platform::os::Reset_Process_Runner();
  // Checks the type of the runner in place: the cast gives null for a runner of another kind.
  EXPECT_NE(dynamic_cast<platform::os::SpawnRunner*>(&platform::os::process_runner()), nullptr);
}

// Splitting a configured command into words: blanks separate, double quotes
// group, every other character is ordinary.
struct SplitCase {
  // Becomes part of the test's name, so it has to be unique in the table and hold nothing but
  // letters, digits and underscores.
  const char* name;
  const char* command;
  std::vector<std::string> words;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SplitCase. The brackets make blanks at the ends of a command visible.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name << ": [" << c.command << "]"; }

class OsSplitCommandWords : public ::testing::TestWithParam<SplitCase> {};

TEST_P(OsSplitCommandWords, GivesTheWords) {
  EXPECT_EQ(platform::os::split_command_words(GetParam().command), GetParam().words);
}

const SplitCase kSplitCases[] = {
    {"TwoWords", "a b", {"a", "b"}},
    {"QuotedWordThenWord", "\"a b\" c", {"a b", "c"}},
    {"EmptyQuotedMiddleWord", "a \"\" b", {"a", "", "b"}},
    {"OnlyAnEmptyQuotedWord", "\"\"", {""}},
    {"LeadingAndTrailingBlanks", "   xterm -e   ", {"xterm", "-e"}},
    {"TabsSeparateToo", "a\tb \t c", {"a", "b", "c"}},
    {"EmptyText", "", {}},
    {"OnlyBlanks", " \t  ", {}},
    {"SemicolonIsOrdinary", "a;b ;", {"a;b", ";"}},
    {"AmpersandIsOrdinary", "run & x&&y", {"run", "&", "x&&y"}},
    {"PipeIsOrdinary", "a|b | c", {"a|b", "|", "c"}},
    {"DollarParenIsOrdinary", "echo $(rm -rf x)", {"echo", "$(rm", "-rf", "x)"}},
    {"QuotedDollarParenStaysOneWord", "\"$(id)\" `id`", {"$(id)", "`id`"}},
    {"BackslashIsOrdinary", "C:\\Prog\\ed.exe a\\ b", {"C:\\Prog\\ed.exe", "a\\", "b"}},
    {"SingleQuotesAreOrdinary", "'a b'", {"'a", "b'"}},
    {"QuotesJoinTheirWord", "x\"y z\"w v", {"xy zw", "v"}},
    {"QuotedPathWithBlanks", "\"/opt/my editor/ed\" -n \"/home/u/my job.vmf\"",
     {"/opt/my editor/ed", "-n", "/home/u/my job.vmf"}},
    {"OpenQuoteRunsToTheEnd", "a \"b c", {"a", "b c"}},
    {"HighBytesPassThrough", "\xb5m \xc5", {"\xb5m", "\xc5"}},
};

// The lambda names each case after its row, so a failure shows TabsSeparateToo and not an index.
INSTANTIATE_TEST_SUITE_P(Table, OsSplitCommandWords, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& i) { return std::string(i.param.name); });

// The words of a configured command reach a started program as they are.
TEST_F(OsProcess, SplitWordsArriveVerbatimAtAStartedProgram) {
  const fs::path out = dir_ / "split.bin";
  // The two paths are quoted because either may hold blanks. The 0 after them is the exit status
  // asked of the child.
  const std::string command = "\"" + std::string(OS_TEST_CHILD) + "\" \"" + out.string() +
                              "\" 0 a \"\" \"two words\" ;|& $(touch " + (dir_ / "pwned").string() + ")";
  const std::vector<std::string> argv = platform::os::split_command_words(command);
  const StartResult r = platform::os::start_program(argv, Wait::ForExit);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_status, 0);
  // The blank after "$(touch" stands outside quotes and ends that word, while the closing
  // parenthesis stays joined to the path.
  const std::vector<std::string> want = {"a", "", "two words", ";|&", "$(touch", (dir_ / "pwned").string() + ")"};
  EXPECT_EQ(read_args(out), want);
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST(OsArguments, CountAndNthArgument) {
  // Holds in whatever order the tests run as long as the kept arguments are cleared between them,
  // which is what the registered Reset_Arguments is for.
  EXPECT_EQ(platform::os::argument_count(), 0);
  EXPECT_EQ(platform::os::argument(1), "");
  const char* argv[] = {"wzt2k", "seq", "job code", nullptr};
  platform::os::set_arguments(3, argv);
  // The program's name is argument 0 and is not counted: three entries give a count of 2.
  EXPECT_EQ(platform::os::argument_count(), 2);
  EXPECT_EQ(platform::os::argument(0), "wzt2k");
  EXPECT_EQ(platform::os::argument(2), "job code");
  // An index outside the list gives an empty text, just as an empty argument does, so the count is
  // what tells the two apart.
  EXPECT_EQ(platform::os::argument(3), "");
  EXPECT_EQ(platform::os::argument(-1), "");
  const char* short_list[] = {"p", nullptr, "never"};
  platform::os::set_arguments(3, short_list);  // a null entry ends the list
  // The stated 3 is cut to the one entry before the null, the program's name, which leaves 0
  // arguments.
  EXPECT_EQ(platform::os::argument_count(), 0);
}

}  // namespace
