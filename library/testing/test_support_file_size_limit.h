// Writes refused past a size, as a full disk refuses them, for the tests of
// what a program leaves when a file cannot be written whole.
#ifndef TAVELOX_TESTING_TEST_SUPPORT_FILE_SIZE_LIMIT_H
#define TAVELOX_TESTING_TEST_SUPPORT_FILE_SIZE_LIMIT_H

#include <sys/resource.h>

#include <csignal>

namespace tavelox::test_support {

// While the owner lives, the soft limit on the size of the files the
// process writes (RLIMIT_FSIZE) is bytes, and SIGXFSZ is ignored so that a
// write past the limit fails (EFBIG) instead of ending the process; both
// are put back as they were at destruction. Nothing should be printed while
// it stands: a test log may be a file.
class File_Size_Limit {
 public:
  explicit File_Size_Limit(rlim_t bytes) : previous_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0) return;
    rlimit lowered = previous_;
    lowered.rlim_cur = bytes;
    in_force_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~File_Size_Limit() {
    if (in_force_) ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  File_Size_Limit(const File_Size_Limit&) = delete;
  File_Size_Limit& operator=(const File_Size_Limit&) = delete;

  // Whether the limit could be set: a test asserts it before it counts on it.
  bool in_force() const noexcept { return in_force_; }

 private:
  void (*previous_handler_)(int);
  rlimit previous_{};
  bool in_force_ = false;
};

}  // namespace tavelox::test_support

#endif
