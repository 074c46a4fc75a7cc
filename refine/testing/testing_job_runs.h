// Test support of the tests that run a program of the suite (zt2k) as a
// child process on a job in a temporary folder of their own: the folder,
// the run with its output to console.txt and no input, files read whole,
// and the listing's last table of refined parameters.
#ifndef REFINE_TESTING_TESTING_JOB_RUNS_H
#define REFINE_TESTING_TESTING_JOB_RUNS_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/os_process.h"

namespace refine::testkit {

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The program with its arguments in the current folder, its output to
// console.txt, its input empty; the exit status (-2 when it did not start).
inline int run_program(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = dup(1), saved_err = dup(2), saved_in = dup(0);
  const int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = open("/dev/null", O_RDONLY);
  dup2(out, 1);
  dup2(out, 2);
  dup2(in, 0);
  const platform::os::StartResult r = platform::os::start_program(argv, platform::os::Wait::ForExit);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  dup2(saved_in, 0);
  for (int fd : {saved_out, saved_err, saved_in, out, in}) close(fd);
  return r.started ? r.exit_status : -2;
}
inline int run_program(const std::string& program, const std::string& argument) {
  return run_program(program, std::vector<std::string>{argument});
}

struct Refined {
  int number = 0;
  double value = 0.0, sigma = 0.0;
};

// The listing's last table of refined parameters, by name.
inline std::map<std::string, Refined> refined_parameters(const std::string& listing) {
  std::map<std::string, Refined> out;
  const std::size_t table = listing.rfind("SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS");
  if (table == std::string::npos) return out;
  static const std::regex row(R"(Parameter number\s+(\d+) :\s+(\S+)\s+(\S+?)\s*\( \+/-\s+(\S+)\s*\))");
  std::istringstream in(listing.substr(table));
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_search(l, m, row)) out[m[2]] = {std::stoi(m[1]), std::stod(m[3]), std::stod(m[4])};
  }
  return out;
}

// The listed inverse of the least-squares matrix (Mat 3: n rows of n values
// of width 11 after the row number), empty when it is missing.
inline std::vector<std::vector<double>> inverse_matrix(const std::string& listing, int n) {
  std::vector<std::vector<double>> r;
  const std::size_t at = listing.find(" ==> Inverse of the LSQ matrix and final list of shifts:");
  if (at == std::string::npos) return r;
  std::istringstream in(listing.substr(at));
  std::string l;
  for (int skip = 0; skip < 3; ++skip) std::getline(in, l);
  for (int m = 0; m < n && std::getline(in, l); ++m) {
    std::vector<double> v;
    for (int b = 0; b < n; ++b) v.push_back(std::stod(l.substr(4 + 11 * static_cast<std::size_t>(b), 11)));
    r.push_back(v);
  }
  return r;
}

// "name value" lines of a fixture, '#' lines skipped.
inline std::vector<std::pair<std::string, double>> named_values(const std::filesystem::path& p) {
  std::vector<std::pair<std::string, double>> out;
  std::istringstream in(read_file(p));
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream f(l);
    std::string name;
    double value = 0.0;
    if (f >> name >> value) out.emplace_back(name, value);
  }
  return out;
}

// Each test in a fresh temporary folder of its own, the current folder while
// it runs, taken away with all it holds afterwards.
class Run_Folder_Test : public ::testing::Test {
 protected:
  std::filesystem::path home_, folder_;
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::string t = (std::filesystem::temp_directory_path() / "tavelox_run_XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    folder_ = t;
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
};

}  // namespace refine::testkit

#endif  // REFINE_TESTING_TESTING_JOB_RUNS_H
