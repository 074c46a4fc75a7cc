// The program cristarno run as a child process on scripts of the
// reflections, atomistics and chemical-information menus: each transcript
// equals its golden text (data/calculator/golden_<name>.txt, checked by hand
// against the screens' layouts), the program ends with status 0, and the
// unique-reflection file equals golden_<name>.dat when there is one. The
// structure fixtures are copied into the run's folder first.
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

namespace test_calculator_structure_program {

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

struct Structure_Golden {
  const char* name;
  const char* script;
};
void PrintTo(const Structure_Golden& c, std::ostream* os) { *os << c.name; }

class StructureTranscript : public ::testing::TestWithParam<Structure_Golden> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cristarno_s_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    fs::copy_file(calculator_test_support::data_path("perovskite.tvl"), folder_ / "perovskite.tvl");
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_P(StructureTranscript, EqualsTheGoldenText) {
  const Structure_Golden& c = GetParam();
  const Program_Run run = run_cristarno(folder_, c.script);
  EXPECT_EQ(run.status, 0);
  const fs::path golden = calculator_test_support::data_path(std::string("golden_") + c.name + ".txt");
  ASSERT_TRUE(fs::exists(golden)) << golden;
  EXPECT_EQ(run.out, read_text(golden));
  const fs::path dat = calculator_test_support::data_path(std::string("golden_") + c.name + ".dat");
  if (fs::exists(dat)) {
    EXPECT_EQ(read_text(folder_ / "unique.hkl"), read_text(dat));
  } else {
    EXPECT_FALSE(fs::exists(folder_ / "unique.hkl"));
  }
}

TEST_F(StructureTranscript, AFoldersNameDoesNotTellTheFilesKind) {
  // A structure file in a folder whose name holds ".cif" is read as the
  // structure file its own name says it is.
  fs::create_directory(folder_ / "set.cif_old");
  fs::copy_file(folder_ / "perovskite.tvl", folder_ / "set.cif_old" / "perovskite.tvl");
  const Program_Run run =
      run_cristarno(folder_, "3\n2\nset.cif_old/perovskite.tvl\n\n3\n\n\n\n1\nF m -3 m\n0 0 0\n\n\n\n4\n\n0\n0\n\n");
  EXPECT_EQ(run.status, 0);
  std::string expected = read_text(calculator_test_support::data_path("golden_atomistics_perovskite.txt"));
  const std::string read = " => File: perovskite.tvl successfully read!";
  const std::size_t k = expected.find(read);
  ASSERT_NE(k, std::string::npos);
  expected.replace(k, read.size(), " => File: set.cif_old/perovskite.tvl successfully read!");
  EXPECT_EQ(run.out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, StructureTranscript,
    ::testing::Values(
        Structure_Golden{"reflection_screens",
                         "2\n1\nP -1\n\n1 2 3\n\n\n"
                         "2\nP 21/c\n1 2 3 30\n\n0 0 0 0\n"
                         "3\nP 21/c\n0 1 0\n\n0 0 0\n"
                         "4\nP -1\n1 2 3 30\n\n0 0 0 0\n"
                         "6\nP 1\n1 0 0\n\n0 0 0\n"
                         "5\nP 21/c\n5.1 6.2 7.3 90 103 90\n0 0.15\nunique.hkl\n0 0\n0\n0\n\n"},
        Structure_Golden{"atomistics_perovskite",
                         "3\n2\nperovskite.tvl\n\n3\n\n\n\n1\nF m -3 m\n0 0 0\n\n\n\n4\n\n0\n0\n\n"},
        Structure_Golden{"missing_structure", "3\n2\nmissing.tvl\n\n\n3\n\n0\n0\n\n"},
        Structure_Golden{"element_lookups", "4\n1\nFe\n\n26\n\nXx\n\n\n0\n0\n\n"}),
    [](const ::testing::TestParamInfo<Structure_Golden>& i) { return std::string(i.param.name); });

}  // namespace test_calculator_structure_program
