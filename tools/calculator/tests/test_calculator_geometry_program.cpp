// The program cristarno run as a child process on scripts of the geometry
// menu: each transcript of standard output equals its golden text
// (data/calculator/golden_geometry_<name>.txt, checked by hand against the
// screens' layouts), and the program ends with status 0, also when the
// script stops in the middle of a screen.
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

namespace test_calculator_geometry_program {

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

class Geometry_Transcript : public ::testing::TestWithParam<Golden_Case> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cristarno_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_P(Geometry_Transcript, EqualsTheGoldenText) {
  const Golden_Case& c = GetParam();
  const Program_Run run = run_cristarno(folder_, c.script);
  EXPECT_EQ(run.status, 0);
  const fs::path golden = calculator_test_support::data_path(std::string("golden_geometry_") + c.name + ".txt");
  ASSERT_TRUE(fs::exists(golden)) << golden;
  EXPECT_EQ(run.out, read_text(golden));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, Geometry_Transcript,
    ::testing::Values(
        Golden_Case{"monoclinic_cell", "5\n1\n1\nA\n5.1 6.2 7.3 90 104.5 90\n\n2\n\n0\n0\n\n"},
        Golden_Case{"bad_cell_line", "5\n1\n1\nC\n5 5 5\n\n2\n\n0\n0\n\n"},
        Golden_Case{"every_entry",
                    "5\n1\n1\nC\n4 4 4 90 90 90\n\n0\n"
                    "2\n1 0 0\n0 1 0\n\n\n"
                    "3\n1 0 0\n1 1 0\n\n\n"
                    "4\n1 0 0\n1 1 1\n\n\n"
                    "5\n0 0 1\n0 0 1\n\n\n"
                    "6\n1 1 0\n\n\n"
                    "7\n1 1 0\n\n\n"
                    "8\n2a+b,c,-b\n\n\n"
                    "9\n0 0 1\n1\n90\n1\n3\n\n\n"
                    "10\n0 0 1\n90\n90\n90\n4.5\n1\n\n\n"
                    "11\n1 0 0\n0 0 1\n0 180\n2\n\n\n"
                    "12\n0 0 90\n0 0 1\n1 0 0\n\n\n"
                    "0\n\n"},
        Golden_Case{"trapezoid_hexagonal",
                    "5\n1\n1\nA\n4 4 6 90 90 120\n\n0\n10\n0 0 1\n60\n60\n120\n7\n1\n\n\n0\n\n"},
        // A parallelogram typed 60, 120, 60: no pair is recorded under the third angle.
        Golden_Case{"parallelogram_hexagonal",
                    "5\n1\n1\nA\n4 4 6 90 90 120\n\n0\n10\n0 0 1\n60\n120\n60\n5\n1\n\n\n0\n\n"},
        Golden_Case{"end_mid_screen", "5\n1\n1\nC\n4 4 4 90 90 90\n\n0\n10\n0 0 1\n90\n"}),
    [](const ::testing::TestParamInfo<Golden_Case>& i) { return std::string(i.param.name); });

}  // namespace test_calculator_geometry_program
