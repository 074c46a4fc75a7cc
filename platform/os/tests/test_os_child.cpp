// Child program of the process tests. Usage: os_test_child <out-file>
// <exit-status> [args...]: writes every argument after the status to
// out-file, each followed by a NUL byte, then exits with the status.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) return 101;
  for (int i = 3; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
  std::fclose(f);
  return std::atoi(argv[2]);
}
