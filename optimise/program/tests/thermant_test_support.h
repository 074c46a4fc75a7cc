// Test support of the Thermant program tests: the program is run as a
// process (argument vector, standard input from a file, standard output to
// a file) in a folder of its own, as a user runs it.
#ifndef OPTIMISE_PROGRAM_TESTS_THERMANT_TEST_SUPPORT_H
#define OPTIMISE_PROGRAM_TESTS_THERMANT_TEST_SUPPORT_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace thermant_test {

namespace fs = std::filesystem;

struct Run_Result {
  int status = -1;
  std::string console;
};

inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_text(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in{std::string(text)};
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The folders of the tests, removed at the end of a run without failures
// (kept for a look otherwise).
class Folder_Cleanup : public ::testing::Environment {
 public:
  static std::vector<fs::path>& folders() {
    static std::vector<fs::path> f;
    return f;
  }
  void TearDown() override {
    if (::testing::UnitTest::GetInstance()->failed_test_count() != 0) return;
    std::error_code ec;
    for (const auto& d : folders()) fs::remove_all(d, ec);
  }
};
inline ::testing::Environment* const kFolderCleanup = ::testing::AddGlobalTestEnvironment(new Folder_Cleanup);

// A fresh folder named after the running test.
inline fs::path test_folder(std::string_view tag = {}) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("thermant_") + info->test_suite_name() + "_" + info->name();
  if (!tag.empty()) name += "_" + std::string(tag);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Folder_Cleanup::folders().push_back(dir);
  return dir;
}

// Runs Thermant in dir with the arguments after the program name and the
// given standard input.
inline Run_Result run_thermant(const fs::path& dir, const std::vector<std::string>& args, std::string_view input) {
  write_text(dir / "stdin.txt", input);
  std::vector<std::string> argv_s{THERMANT_PROGRAM};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, "stdin.txt", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = 0;
  Run_Result r;
  const int rc = posix_spawn(&pid, argv_s[0].c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv_s[0];
    return r;
  }
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.console = read_text(dir / "console.txt");
  return r;
}

inline fs::path data_path(std::string_view file) { return fs::path(THERMANT_TEST_DATA) / std::string(file); }
inline fs::path example_path(std::string_view file) { return fs::path(THERMANT_EXAMPLES) / std::string(file); }

// The listing without its processor-time lines.
inline std::string without_times(std::string_view text) {
  std::string out;
  for (const auto& l : lines_of(text))
    if (l.find("CPU-Time") == std::string::npos) out += l + "\n";
  return out;
}

// The lines from the first holding start up to (not including) the first
// later one holding stop.
inline std::string block(std::string_view text, std::string_view start, std::string_view stop) {
  const auto ls = lines_of(text);
  std::string out;
  bool in = false;
  for (const auto& l : ls) {
    if (!in && l.find(start) != std::string::npos) in = true;
    else if (in && l.find(stop) != std::string::npos) break;
    if (in) out += l + "\n";
  }
  return out;
}

}  // namespace thermant_test

#endif
