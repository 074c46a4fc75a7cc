// A check run as a user that may not write the test's files: in a child
// process, as the program's own user when that is not the superuser (who
// writes any file), else as the unprivileged user "nobody".
#ifndef TAVELOX_TESTING_TEST_SUPPORT_OTHER_USER_H
#define TAVELOX_TESTING_TEST_SUPPORT_OTHER_USER_H

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace tavelox::test_support {

constexpr uid_t kOtherUser = 65534;  // "nobody"

// The files in folder (not below it) made the other user's, so that a check
// run as that user finds them its own, as a user finds the files of a job:
// under the superuser only (another user's files are already the user's).
inline void hand_over_to_other_user(const std::filesystem::path& folder) {
  if (::geteuid() != 0) return;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (::lchown(e.path().c_str(), kOtherUser, kOtherUser) != 0) std::perror(e.path().c_str());
}

// In a child process: the other user's rights taken where the process is
// the superuser's (another user's process is already one that may not
// write the test's read-only files).
inline bool become_other_user() {
  return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0);
}

// Whether a child process may take the other user's rights: a superuser
// kept from changing its user (in some containers) may not, and a test of
// those rights is then left out.
inline bool other_user_available() {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) ::_exit(become_other_user() ? 0 : 3);
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs check in folder (opened to every user and entered before the rights
// are dropped, so that the folders above it may stay closed) and tells
// whether it returned true. What the test made before stays the test's
// user's; a file made 0444 (or 0644) is then one the check may not write.
template <class Check>
bool run_as_other_user(const std::filesystem::path& folder, Check check) {
  if (::chmod(folder.c_str(), 0777) != 0) return false;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(2);
    if (!become_other_user()) ::_exit(3);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tavelox::test_support

#endif
