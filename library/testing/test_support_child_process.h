// A test's body run in a child process, for the tests of how a program ends
// (by a signal, or by an exit of its own) and what it leaves behind.
#ifndef TAVELOX_TESTING_TEST_SUPPORT_CHILD_PROCESS_H
#define TAVELOX_TESTING_TEST_SUPPORT_CHILD_PROCESS_H

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace tavelox::test_support {

// Runs body() in a child process of the test (the streams flushed first,
// so that nothing buffered is written twice; the child leaves no core
// file) and returns the child's wait status, -1 when no child could be
// made. The child ends with body's value as its exit status unless body
// ends it first.
template <class Body>
int Run_In_Child(Body&& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const rlimit no_core{0, 0};
    if (::setrlimit(RLIMIT_CORE, &no_core) != 0) ::_exit(120);
    ::_exit(body());
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child ? status : -1;
}

// Whether a wait status is that of a process the signal ended.
inline bool Ended_By_Signal(int status, int signal_number) {
  return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

// Whether a wait status is that of a process that exited with the code.
inline bool Exited_With(int status, int code) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code; }

}  // namespace tavelox::test_support

#endif
