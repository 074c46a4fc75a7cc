// Processes through posix_spawnp with the caller's argument vector and the
// program's environment. The vector goes to the child as it is: blanks,
// quotes, ";" and "$(...)" are ordinary characters in an argument.
#include "platform/os/os_process.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>

// Starts programs and reports how they ended. The start_program functions hand the request to the
// runner that active() points at, a SpawnRunner until set_process_runner puts another in its
// place. SpawnRunner goes through spawn(), which either waits for the child or notes its process
// number in a mutex-guarded list that reap_detached() clears of ended children. RecordingRunner
// starts nothing: it notes each request and answers from a queue of statuses.
extern char** environ;

namespace platform::os {
namespace {

std::mutex& detached_mutex() {
  static std::mutex m;
  return m;
}

// Read and changed only with detached_mutex held.
std::vector<pid_t>& detached_children() {
  static std::vector<pid_t> pids;
  return pids;
}

ProcessRunner& default_runner() noexcept {
  static SpawnRunner spawn;
  return spawn;
}

ProcessRunner*& active() noexcept {
  static ProcessRunner* current = &default_runner();
  return current;
}

// Blocks until the child ends; a wait cut short by a signal is taken up again. An exit gives its
// own status, a death by signal 128 plus the signal number (signal 9 gives 137), a failed wait -1.
int wait_status(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

// Polls without blocking, drops the children that have ended and returns how many remain. ECHILD
// counts as ended, since there is no such child left to wait for. It takes the mutex itself, so a
// caller must not hold it.
int reap_detached() noexcept {
  std::lock_guard<std::mutex> lock(detached_mutex());
  auto& pids = detached_children();
  std::erase_if(pids, [](pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
  return static_cast<int>(pids.size());
}

namespace {

// posix_spawnp with default signal handling in the child; out_fd >= 0 becomes
// the child's standard output; a folder becomes its working directory;
// hidden sends its standard streams to /dev/null.
StartResult spawn(std::span<const std::string> argv, Wait wait, int out_fd, const std::string& folder = {},
                  bool hidden = false) {
  StartResult result;
  if (argv.empty() || argv.front().empty()) {
    result.error = EINVAL;
    return result;
  }
  reap_detached();
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawnp takes char* const[] but does not write through it.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The vector of pointers must end with a null. The pointers before it lead into argv's own
  // strings, which have to stay unchanged until the spawn call returns.
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  if (::posix_spawnattr_init(&attr) != 0) {
    result.error = ENOMEM;
    return result;
  }
  // The child starts with default signal handling whatever this program set.
  sigset_t all;
  sigfillset(&all);
  ::posix_spawnattr_setsigdefault(&attr, &all);
  // A signal mask is inherited through exec, so a signal blocked in the calling thread would stay
  // blocked in the child without this empty one.
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigmask(&attr, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  // A session of its own takes a detached child off the program's terminal, so a Ctrl-C typed
  // there does not reach it.
  if (wait == Wait::Detached) flags = static_cast<short>(flags | POSIX_SPAWN_SETSID);
  ::posix_spawnattr_setflags(&attr, flags);

  posix_spawn_file_actions_t actions;
  const bool redirect = out_fd >= 0 || !folder.empty() || hidden;
  bool actions_ok = !redirect || ::posix_spawn_file_actions_init(&actions) == 0;
  if (redirect && actions_ok) {
    if (hidden) {
      actions_ok = ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
                   ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0;
      // A given out_fd wins over hidden for standard output; the other two streams still go to
      // /dev/null.
      if (actions_ok && out_fd < 0)
        actions_ok = ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0;
    }
    if (actions_ok && out_fd >= 0)
      actions_ok = ::posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO) == 0;
    // The actions run in the child before exec, so a relative program path with a slash is looked
    // up from the new folder.
    if (actions_ok && !folder.empty())
      actions_ok = ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0;
    if (!actions_ok) ::posix_spawn_file_actions_destroy(&actions);
  }
  if (!actions_ok) {
    ::posix_spawnattr_destroy(&attr);
    result.error = ENOMEM;
    return result;
  }
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], redirect ? &actions : nullptr, &attr, args.data(), environ);
  if (redirect) ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  // posix_spawnp returns the error number itself instead of setting errno.
  if (rc != 0) {
    result.error = rc;
    return result;
  }
  result.started = true;
  if (wait == Wait::ForExit) {
    result.exit_status = wait_status(pid);
  } else {
    std::lock_guard<std::mutex> lock(detached_mutex());
    detached_children().push_back(pid);
  }
  return result;
}

}  // namespace

StartResult ProcessRunner::run_with_output(std::span<const std::string>, int) {
  StartResult result;
  result.error = ENOSYS;
  return result;
}

// A request that needs no more than a plain start goes to run(); a folder or hidden streams are
// refused with ENOSYS rather than silently dropped.
StartResult ProcessRunner::run_with_options(std::span<const std::string> argv, const StartOptions& options) {
  if (options.folder.empty() && !options.hidden) return run(argv, options.wait);
  StartResult result;
  result.error = ENOSYS;
  return result;
}

StartResult SpawnRunner::run(std::span<const std::string> argv, Wait wait) { return spawn(argv, wait, -1); }

StartResult SpawnRunner::run_with_options(std::span<const std::string> argv, const StartOptions& options) {
  // Checked here: a chdir that fails inside the child would show only as
  // its exit status 127, as if the program had failed.
  struct stat st {};
  if (!options.folder.empty() && (::stat(options.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    StartResult result;
    result.error = ENOENT;
    return result;
  }
  return spawn(argv, options.wait, -1, options.folder, options.hidden);
}

StartResult SpawnRunner::run_with_output(std::span<const std::string> argv, int out_fd) {
  // spawn() takes a negative descriptor as "no redirection", so it is refused before it gets
  // there.
  if (out_fd < 0) {
    StartResult result;
    result.error = EBADF;
    return result;
  }
  return spawn(argv, Wait::ForExit, out_fd);
}

StartResult RecordingRunner::run_with_output(std::span<const std::string> argv, int) {
  return run(argv, Wait::ForExit);
}

StartResult RecordingRunner::run_with_options(std::span<const std::string> argv, const StartOptions& options) {
  StartResult result = run(argv, options.wait);
  // run() has just added an entry with default options, which this overwrites. A refused request
  // added none, hence the test.
  if (result.started) options_.back() = options;
  return result;
}

// started_ and options_ grow together, so equal indexes belong to the same start. Only waited
// starts use up a queued status: with 3 queued, the first gives 3 and the next 0.
StartResult RecordingRunner::run(std::span<const std::string> argv, Wait wait) {
  StartResult result;
  if (argv.empty() || argv.front().empty()) {
    result.error = EINVAL;
    return result;
  }
  started_.push_back(StartedProgram{std::vector<std::string>(argv.begin(), argv.end()), wait});
  options_.push_back(StartOptions{{}, false, wait});
  result.started = true;
  if (wait == Wait::ForExit) {
    result.exit_status = 0;
    if (!statuses_.empty()) {
      result.exit_status = statuses_.front();
      statuses_.pop_front();
    }
  }
  return result;
}

ProcessRunner& process_runner() noexcept { return *active(); }

// Keeps only the address of r, which must outlive its time as the runner; the returned one lets a
// caller put the former back.
ProcessRunner& set_process_runner(ProcessRunner& r) noexcept {
  ProcessRunner& previous = *active();
  active() = &r;
  return previous;
}

void Reset_Process_Runner() noexcept { active() = &default_runner(); }

StartResult start_program(std::span<const std::string> argv, Wait wait) { return process_runner().run(argv, wait); }

StartResult start_program(std::initializer_list<std::string> argv, Wait wait) {
  return process_runner().run(std::span<const std::string>(argv.begin(), argv.size()), wait);
}

StartResult start_program_with_output(std::span<const std::string> argv, int out_fd) {
  return process_runner().run_with_output(argv, out_fd);
}

StartResult start_program_with_options(std::span<const std::string> argv, const StartOptions& options) {
  return process_runner().run_with_options(argv, options);
}

// Quotes group and are dropped, with no escape for them: a "b c"d "" gives three words, a, b cd
// and an empty one. A quote left open runs to the end of the text.
std::vector<std::string> split_command_words(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;  // a word has begun (a quote begins one, even an empty one)
  bool quoted = false;
  for (const char c : command) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) {
        words.push_back(std::move(word));
        // A moved-from string has unspecified contents, so it is emptied before the next word.
        word.clear();
        in_word = false;
      }
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

}  // namespace platform::os
