// The shipped examples with 1, 2 and 8 threads: each example (every control
// file of examples/xray_hexagonal, neutron_orthorhombic, two_phases,
// far_start and two_stage) runs in this process through the job driver, in
// a folder of its own with the recording front end and a fixed clock, once
// per thread count; every file the run leaves (CPU times masked) and its
// stop are the same byte for byte. The normal matrix goes over the cores
// for every block here (the work floor is set to 0), so the threaded path
// is the one compared even though these jobs are small. The files without
// dates or times (profiles, new control files, structure files) are also
// those of the golden copies under scripts/refine/golden.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/foundations_threads.h"
#include "platform/os/os_clock.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/search/search_assembly.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(TAVELOX_SOURCE_DIR);

struct Example_Job {
  const char* name;
  const char* folder;  // below examples/
  const char* code;    // the control file's code
};

std::ostream& operator<<(std::ostream& os, const Example_Job& j) { return os << j.folder << "/" << j.code; }

const Example_Job kExamples[] = {
    {"xray_hexagonal", "xray_hexagonal", "xray_hexagonal"},
    {"neutron_orthorhombic", "neutron_orthorhombic", "neutron_orthorhombic"},
    {"two_phases", "two_phases", "two_phases"},
    {"far_start", "far_start", "far_start"},
    {"two_stage", "two_stage", "two_stage"},
    {"two_stage_all", "two_stage", "two_stage_all"},
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// CPU times and the minutes they are given in masked (the clock is fixed).
std::string masked(std::string text) {
  const std::string key = "CPU Time:";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const std::size_t end = text.find('\n', at);
    text.replace(at, (end == std::string::npos ? text.size() : end) - at, key + " t");
  }
  for (std::size_t at = text.find(" minutes"); at != std::string::npos; at = text.find(" minutes", at + 1)) {
    const std::size_t begin = text.rfind('\n', at);
    const std::size_t b = begin == std::string::npos ? 0 : begin + 1;
    text.replace(b, at - b, "t");
    at = b + 1;
  }
  return text;
}

struct Run_Result {
  std::map<std::string, std::string> files;
  std::string stop;
};

// The example run in folder (every file of its example folder copied in).
Run_Result run_example(const Example_Job& job, const fs::path& folder) {
  using namespace refine;
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::map<std::string, std::string> inputs;
  for (const auto& f : fs::directory_iterator(kRoot / "examples" / job.folder)) {
    if (!f.is_regular_file()) continue;
    fs::copy_file(f.path(), folder / f.path().filename());
    inputs[f.path().filename().string()] = read_file(f.path());
  }
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  auto& files = job::Job().Files;
  files.Control_Code = job.code;
  files.Data_File_Names[0] = job.code;
  files.Data_File_Extensions[0] = "";
  cycle::Run_Job(0);
  fs::current_path(previous);
  job::Reset_Run_Files();
  Run_Result r;
  for (const auto& f : fs::directory_iterator(folder)) {
    const std::string name = f.path().filename().string();
    const std::string text = read_file(f.path());
    const auto in = inputs.find(name);
    if (in != inputs.end() && in->second == text) continue;
    r.files[name] = masked(text);
  }
  const auto& fe = job::recording_front_end();
  r.stop = fe.stop_requested() ? "stopped:" + fe.stop_text() : "ran";
  fs::remove_all(folder);
  return r;
}

class Examples_Threads : public ::testing::TestWithParam<Example_Job> {
 protected:
  void SetUp() override {
    refine::job::Reset_Front_End();
    refine::search::Install_Refinement_Core();
    previous_time_ = platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 12, 27, 10, 0, 0, 0});
    tavelox::threads::Set_Thread_Count(0);
    refine::pattern::detail::Set_Parallel_Floor(0.0);
  }
  void TearDown() override {
    refine::job::Reset_Run_Files();
    platform::os::set_fixed_local_time(previous_time_);
    tavelox::threads::Set_Thread_Count(0);
    refine::pattern::detail::Set_Parallel_Floor(-1.0);
  }
  std::optional<platform::os::LocalTime> previous_time_;
};

TEST_P(Examples_Threads, SameFilesForOneTwoAndEightThreads) {
  const Example_Job& job = GetParam();
  const fs::path base = fs::temp_directory_path() / ("pattern_threads_" + std::to_string(::getpid()));
  std::map<int, Run_Result> runs;
  for (int threads : {1, 2, 8}) {
    tavelox::threads::Set_Thread_Count(threads);
    runs[threads] = run_example(job, base / (std::string(job.name) + "_" + std::to_string(threads)));
  }
  fs::remove_all(base);
  const Run_Result& one = runs[1];
  ASSERT_FALSE(one.files.empty()) << "the example wrote nothing";
  EXPECT_TRUE(one.files.count(std::string(job.code) + ".out")) << "no listing";
  const fs::path golden =
      kRoot / "scripts/refine/golden" / ("example_" + std::string(job.folder) + "_" + std::string(job.code));
  int compared = 0;
  for (const auto& f : fs::directory_iterator(golden)) {
    const std::string name = f.path().filename().string();
    const std::string text = read_file(f.path());
    if (name == "console.txt" || name == "status" || text.find("dd/mm") != std::string::npos ||
        text.find("hh:mm") != std::string::npos || text.find("t.ttt") != std::string::npos)
      continue;
    SCOPED_TRACE("golden " + name);
    const auto it = one.files.find(name);
    ASSERT_TRUE(it != one.files.end()) << "not written";
    EXPECT_TRUE(it->second == text) << "differs from the golden copy";
    ++compared;
  }
  EXPECT_GT(compared, 0) << "no golden file without dates";
  for (int threads : {2, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const Run_Result& r = runs[threads];
    EXPECT_EQ(r.stop, one.stop);
    ASSERT_EQ(r.files.size(), one.files.size());
    for (const auto& [name, text] : one.files) {
      SCOPED_TRACE(name);
      const auto it = r.files.find(name);
      ASSERT_TRUE(it != r.files.end()) << "not written";
      EXPECT_TRUE(it->second == text) << "differs";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, Examples_Threads, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example_Job>& i) { return std::string(i.param.name); });

}  // namespace
