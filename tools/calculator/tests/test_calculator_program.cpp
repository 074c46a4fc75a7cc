// The program cristarno run as a child process (from an argument vector, in
// a temporary folder, its standard input a script of answers): each
// transcript of standard output equals its golden text (data/calculator/
// golden_<name>.txt, checked by hand against the screens' layouts), the
// program ends with status 0, also when the script stops in the middle of a
// screen, and the operator list of 225 in symoper.dat equals its golden file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "test_calculator_support.h"

namespace test_calculator_program {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Program_Run {
  int status = -1;
  std::string out;
};

// cristarno with script on its standard input, in folder; its standard
// output (and error, which must stay empty) go to a file there.
Program_Run run_cristarno(const fs::path& folder, const std::string& script) {
  {
    std::ofstream in(folder / "answers.txt", std::ios::binary);
    in << script;
  }
  const std::string previous = platform::os::current_directory();
  platform::os::change_directory(folder.string());
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = dup(1), saved_err = dup(2), saved_in = dup(0);
  const int out = open("transcript.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = open("answers.txt", O_RDONLY);
  dup2(out, 1);
  dup2(err, 2);
  dup2(in, 0);
  const std::vector<std::string> argv{CRISTARNO_PATH};
  const platform::os::StartResult r = platform::os::start_program(argv, platform::os::Wait::ForExit);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  dup2(saved_in, 0);
  for (int fd : {saved_out, saved_err, saved_in, out, err, in}) close(fd);
  platform::os::change_directory(previous);
  Program_Run run;
  run.status = r.started ? r.exit_status : -2;
  run.out = read_text(folder / "transcript.txt");
  EXPECT_EQ(read_text(folder / "errors.txt"), "");
  return run;
}

struct Golden_Case {
  const char* name;
  const char* script;
};
void PrintTo(const Golden_Case& c, std::ostream* os) { *os << c.name; }

class Transcript : public ::testing::TestWithParam<Golden_Case> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cristarno_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_P(Transcript, EqualsTheGoldenText) {
  const Golden_Case& c = GetParam();
  const Program_Run run = run_cristarno(folder_, c.script);
  EXPECT_EQ(run.status, 0);
  const fs::path golden = calculator_test_support::data_path(std::string("golden_") + c.name + ".txt");
  ASSERT_TRUE(fs::exists(golden)) << golden;
  EXPECT_EQ(run.out, read_text(golden));
  const fs::path dat = calculator_test_support::data_path(std::string("golden_") + c.name + ".dat");
  if (fs::exists(dat)) {
    EXPECT_EQ(read_text(folder_ / "symoper.dat"), read_text(dat));
  } else {
    EXPECT_FALSE(fs::exists(folder_ / "symoper.dat"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, Transcript,
    ::testing::Values(
        Golden_Case{"information_p21c", "1\n1\nP 21/c\n\n\n0\n\n"},
        Golden_Case{"operator_list_225", "1\n2\n225\nf\n0\n\n"},
        Golden_Case{"laue_r3m", "1\n6\nR -3 m\n\n\n0\n\n"},
        Golden_Case{"typed_generators", "1\n3\nn\n2\n-x,y+1/2,-z+1/2\n-x,-y,-z\n\n0\n\n"},
        Golden_Case{"hall_62", "1\n4\ny\n62\n\n0\n\n"},
        Golden_Case{"comparison_equal", "1\n5\n2\nn\n2\n-x,y+1/2,-z+1/2\n-x,-y,-z\n14\n\n\n0\n\n"},
        Golden_Case{"comparison_not_equal",
                    "1\n5\n1\nn\n2\n-x,y+1/2,-z+1/2\n-x,-y,-z\nn\n2\n-x,-y,z+1/2\n-x,-y,-z\n\n\n0\n\n"},
        Golden_Case{"conversions_14", "1\n8\n14\n\n\n\n\n\n0\n\n"},
        Golden_Case{"new_basis", "1\n10\nP 4/m m m\n1 1 0\n-1 1 0\n0 0 1\n0 0.5 0\n\n\n0\n\n"},
        Golden_Case{"unknown_symbol", "1\n1\nQ 9 9\n\n\n0\n\n"},
        Golden_Case{"end_mid_screen", "1\n3\nn\n2\n-x,y+1/2,-z+1/2\n"}),
    [](const ::testing::TestParamInfo<Golden_Case>& i) { return std::string(i.param.name); });

}  // namespace test_calculator_program
