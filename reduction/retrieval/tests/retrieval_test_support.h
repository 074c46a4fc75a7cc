// Shared by the harvolin tests: the resets before every case, the fixture
// folder, scratch folders, console capture (unit 6) with scripted answers
// (unit 5), and a run of the whole program in a folder of its own.
#ifndef REDUCTION_RETRIEVAL_TESTS_SUPPORT_H
#define REDUCTION_RETRIEVAL_TESTS_SUPPORT_H

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "patterns/patterns.h"
#include "platform/os/os_process.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_merge.h"
#include "reduction/retrieval/retrieval.h"
#include "testing/test_support_resets.h"
#include "testing/test_support_temp_folder.h"

namespace retrieval_test {

namespace fs = std::filesystem;

inline const bool kResetsRegistered =
    tavelox::test_support::register_reset(&tavelox::textio::Reset_Units) &&
    tavelox::test_support::register_reset(&tavelox::rawdata::Reset_Rawdata) &&
    tavelox::test_support::register_reset(&tavelox::rawdata::Reset_Rawdata_Merge) &&
    tavelox::test_support::register_reset(&tavelox::patterns::Reset_Patterns) &&
    tavelox::test_support::register_reset(&platform::os::Reset_Process_Runner) &&
    tavelox::test_support::register_reset(&reduction::retrieval::Reset_Retrieval);

inline std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

// A fresh folder of this test program (unique per call), in a folder of the
// run removed with all it holds when the program ends.
inline fs::path scratch(const std::string& name) {
  static const tavelox::test_support::Temp_Folder run(tavelox::test_support::run_folder_name("retrieval_"));
  static int serial = 0;
  const fs::path dir = run.path() / (name + "_" + std::to_string(++serial));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Standard output captured and standard input scripted while it lives.
class Console {
 public:
  explicit Console(const std::string& input = "\n") {
    tavelox::textio::open_unit_text(tavelox::textio::kStdIn, input);
    tavelox::textio::open_unit_capture(tavelox::textio::kStdOut);
  }
  ~Console() {
    tavelox::textio::close_unit(tavelox::textio::kStdOut);
    tavelox::textio::close_unit(tavelox::textio::kStdIn);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  std::string text() const { return tavelox::textio::captured_text(tavelox::textio::kStdOut); }
};

// The working directory changed while it lives.
class In_Folder {
 public:
  explicit In_Folder(const fs::path& dir) : here_(fs::current_path()) { fs::current_path(dir); }
  ~In_Folder() { fs::current_path(here_); }
  In_Folder(const In_Folder&) = delete;
  In_Folder& operator=(const In_Folder&) = delete;

 private:
  fs::path here_;
};

struct Run_Result {
  int status = -1;
  std::string console;
  std::string log;
};

// Run_Harvolin in dir with the arguments and scripted answers.
inline Run_Result run_in(const fs::path& dir, const std::vector<std::string>& args, const std::string& input = "\n") {
  Run_Result r;
  {
    In_Folder f(dir);
    Console c(input);
    r.status = reduction::retrieval::Run_Harvolin(args);
    r.console = c.text();
  }
  tavelox::textio::Reset_Units();
  if (fs::exists(dir / "harvolin.log")) r.log = slurp(dir / "harvolin.log");
  return r;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace retrieval_test

#endif
