// The harvolin program itself, started as a child process in a folder of its
// own: its exit status, the final prompt read from standard input, and no log
// when there is nothing to do.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reduction/retrieval/tests/retrieval_test_support.h"

namespace {

using namespace retrieval_test;

// Runs the program with this process's own descriptors 0 and 1 pointed at files, which the child
// inherits, and puts them back afterwards. The folder is entered first, so the console file and
// the log land in dir.
Run_Result harvolin(const fs::path& dir, const std::vector<std::string>& args, const std::string& input = "\n") {
  std::vector<std::string> argv{HARVOLIN_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  put(dir / "stdin.txt", input);
  In_Folder here(dir);
  // Text still buffered here would otherwise be written into console.txt once descriptor 1 is
  // redirected.
  std::fflush(stdout);
  const int saved_out = dup(1), saved_in = dup(0);
  const int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = open("stdin.txt", O_RDONLY);
  dup2(out, 1);
  dup2(in, 0);
  const platform::os::StartResult r = platform::os::start_program(argv, platform::os::Wait::ForExit);
  // Restored before returning, so that the expectations print to the real output again.
  dup2(saved_out, 1);
  dup2(saved_in, 0);
  for (int fd : {saved_out, saved_in, out, in}) close(fd);
  Run_Result run;
  // -2 tells a program that could not be started from one that ran and failed.
  run.status = r.started ? r.exit_status : -2;
  run.console = slurp(dir / "console.txt");
  if (fs::exists(dir / "harvolin.log")) run.log = slurp(dir / "harvolin.log");
  return run;
}

TEST(RetrievalProgram, ExitStatusOfTheRuns) {
  struct Program_Case {
    std::string name;
    std::vector<std::string> args;
    int status;
    std::string console;
    bool log;
  };
  const std::vector<Program_Case> cases = {
      {"usage", {}, 0, "  HARVOLIN PROGRAM", false},
      {"written", {"-ins", "kp2", "-num", "100", "102", "-add", "-dir", data_path("kp2")}, 0,
       " => Program Harvolin finished normally, look at the file: harvolin.log for details", true},
      {"unreadable_numor", {"-ins", "kp2", "-num", "500", "-dir", data_path("kp2")}, 1,
       " => Program Harvolin finished with 1 failure(s)", true},
      {"refused_option", {"-ins", "kp2", "-num", "0", "-dir", data_path("kp2")}, 1, "Numors numbers are not valid!", true},
  };
  for (const Program_Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case asks for its folder anew, because a log left by an earlier run would spoil the
    // check that none is written.
    const fs::path dir = scratch("program");
    const Run_Result r = harvolin(dir, c.args);
    EXPECT_EQ(r.status, c.status) << r.console;
    EXPECT_TRUE(contains(r.console, c.console)) << r.console;
    // The prompt is expected after failures too; the default input of one newline answers it.
    EXPECT_TRUE(contains(r.console, " => Press <enter> to finish ")) << r.console;
    EXPECT_EQ(fs::exists(dir / "harvolin.log"), c.log);
  }
}

}  // namespace
