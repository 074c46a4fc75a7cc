// Child program of the process tests. Usage: os_test_child <out-file>
// <exit-status> [args...]: writes every argument after the status to
// out-file, each followed by a NUL byte, then exits with the status.
// With "cwd" for the status it writes its working directory instead (and
// exits with 0); with "streams" it writes, for standard input, output and
// error in turn, "null" or "other" by whether the stream is /dev/null, a NUL
// byte after each (and exits with 0).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool is_dev_null(int fd) {
  struct stat a {};
  struct stat b {};
  return ::fstat(fd, &a) == 0 && ::stat("/dev/null", &b) == 0 && S_ISCHR(a.st_mode) && a.st_rdev == b.st_rdev;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) return 101;
  if (std::strcmp(argv[2], "cwd") == 0) {
    char buf[4096];
    if (::getcwd(buf, sizeof buf) == nullptr) return 102;
    std::fwrite(buf, 1, std::strlen(buf) + 1, f);
    std::fclose(f);
    return 0;
  }
  if (std::strcmp(argv[2], "streams") == 0) {
    for (int fd = 0; fd < 3; ++fd) {
      const char* what = is_dev_null(fd) ? "null" : "other";
      std::fwrite(what, 1, std::strlen(what) + 1, f);
    }
    std::fclose(f);
    return 0;
  }
  for (int i = 3; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
  std::fclose(f);
  return std::atoi(argv[2]);
}
