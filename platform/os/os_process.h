// Starting other programs: from an argument vector only, through
// posix_spawnp (the program is looked up on PATH, the arguments reach it
// verbatim; no shell reads them), either detached or waited for with its exit
// status. Library code starts programs through the active ProcessRunner, so
// a test can swap in the recording form and see what would have been started.
#ifndef PLATFORM_OS_PROCESS_H
#define PLATFORM_OS_PROCESS_H

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::os {

enum class Wait { Detached, ForExit };

struct StartResult {
  bool started = false;  // the program was found and its process created
  int exit_status = -1;  // ForExit: 0..255, or 128 + n when signal n ended it; -1 otherwise
  int error = 0;         // errno of a start that failed (ENOENT: no such program)
};

// Where and how a program starts: in a given working folder (empty: this
// program's), and hidden (its standard input, output and error go to
// /dev/null, so it shows nothing on this program's terminal).
struct StartOptions {
  std::string folder;
  bool hidden = false;
  Wait wait = Wait::Detached;
  friend bool operator==(const StartOptions&, const StartOptions&) = default;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // argv[0] names the program; an empty vector or an empty name starts nothing.
  virtual StartResult run(std::span<const std::string> argv, Wait wait) = 0;
  // Starts argv, waits for it, and sends its standard output to out_fd (a
  // descriptor the caller opened, e.g. the file an archiver unpacks into);
  // this program's own output is left alone. A runner that cannot do it
  // starts nothing and answers ENOSYS.
  virtual StartResult run_with_output(std::span<const std::string> argv, int out_fd);
  // Starts argv in options.folder, hidden or not. The default form hands a
  // start with neither on to run(); a runner that cannot do the rest starts
  // nothing and answers ENOSYS.
  virtual StartResult run_with_options(std::span<const std::string> argv, const StartOptions& options);

 protected:
  ProcessRunner() = default;
  ProcessRunner(const ProcessRunner&) = default;
  ProcessRunner& operator=(const ProcessRunner&) = default;
};

// The real form. A detached child gets a session of its own, so it outlives
// the program's terminal; it is reaped at the next start or reap_detached()
// call, so it never stays a zombie for long.
class SpawnRunner final : public ProcessRunner {
 public:
  StartResult run(std::span<const std::string> argv, Wait wait) override;
  StartResult run_with_output(std::span<const std::string> argv, int out_fd) override;
  // A folder that does not exist fails the start with ENOENT, and nothing runs.
  StartResult run_with_options(std::span<const std::string> argv, const StartOptions& options) override;
};

// Reaps detached children that have ended; returns how many are still running.
int reap_detached() noexcept;

struct StartedProgram {
  std::vector<std::string> argv;
  Wait wait = Wait::Detached;
  friend bool operator==(const StartedProgram&, const StartedProgram&) = default;
};

// The recording form: starts nothing, keeps every argument vector and answers
// a waited start with the next scripted exit status (0 once they run out).
class RecordingRunner final : public ProcessRunner {
 public:
  StartResult run(std::span<const std::string> argv, Wait wait) override;
  // Recorded as a waited start; nothing is written to out_fd.
  StartResult run_with_output(std::span<const std::string> argv, int out_fd) override;
  StartResult run_with_options(std::span<const std::string> argv, const StartOptions& options) override;
  void push_exit_status(int status) { statuses_.push_back(status); }
  const std::vector<StartedProgram>& started() const noexcept { return started_; }
  // The options of each start, in the same order (run() and
  // run_with_output() record the defaults with their wait).
  const std::vector<StartOptions>& start_options() const noexcept { return options_; }

 private:
  std::deque<int> statuses_;
  std::vector<StartedProgram> started_;
  std::vector<StartOptions> options_;
};

// The runner library code uses: a SpawnRunner until one is set.
ProcessRunner& process_runner() noexcept;
// Installs r (it must outlive its use) and returns the runner it replaced.
ProcessRunner& set_process_runner(ProcessRunner& r) noexcept;
// Back to the SpawnRunner (the tests' reset).
void Reset_Process_Runner() noexcept;

// Starts argv through the active runner.
StartResult start_program(std::span<const std::string> argv, Wait wait = Wait::Detached);
StartResult start_program(std::initializer_list<std::string> argv, Wait wait = Wait::Detached);
// Starts argv through the active runner, waited for, its standard output to out_fd.
StartResult start_program_with_output(std::span<const std::string> argv, int out_fd);
// Starts argv through the active runner in a folder, hidden or not.
StartResult start_program_with_options(std::span<const std::string> argv, const StartOptions& options);

// Splits a configured command (an editor, a browser, a terminal prefix, a
// viewer, an archiver, a spooler) into the words of an argument vector, once.
// Blanks (spaces and tabs) separate words and double quotes group: a quoted
// part joins the word it stands in, so `a "" b` gives three words with an
// empty middle one and `x"y z"` gives the one word `xy z`. Nothing else is
// special: backslashes, ";", "&", "|", "$(...)" and single quotes are
// ordinary characters. A quote left open runs to the end of the text.
std::vector<std::string> split_command_words(std::string_view command);

class ScopedProcessRunner {
 public:
  explicit ScopedProcessRunner(ProcessRunner& r) noexcept : previous_(set_process_runner(r)) {}
  ~ScopedProcessRunner() { set_process_runner(previous_); }
  ScopedProcessRunner(const ScopedProcessRunner&) = delete;
  ScopedProcessRunner& operator=(const ScopedProcessRunner&) = delete;

 private:
  ProcessRunner& previous_;
};

}  // namespace platform::os

#endif
