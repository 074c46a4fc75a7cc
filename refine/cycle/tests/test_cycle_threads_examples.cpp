// The shipped examples with 1, 2 and 8 threads: each example (every control
// file of examples/xray_hexagonal, neutron_orthorhombic, two_phases,
// far_start and two_stage) runs in this process through the job driver, in
// a folder of its own with the recording front end and a fixed clock, once
// per thread count, up to the final writing (which belongs to a later
// stage; scripts/refine/check_outputs.sh compares the programs' files with
// their golden copies). The listings the cycles write (CPU times masked),
// the stop and the job's arrays and parameter values after the cycles are
// the same byte for byte. Every one of these jobs takes the threaded point
// loop (point stages, normal-matrix blocks, structure factors computed
// ahead, R factors, the solution), so its threaded paths are the ones
// compared even though the jobs are small. The hexagonal example runs also
// with other profile functions of the pattern and phase (7 and 12 on the
// general route; 7 with the optimisations on, which takes the TCH route),
// whose point stages keep their peak state per thread. A solution of the
// normal equations large enough for its elimination to go over the cores
// gives the same bits on 1, 2 and 8 threads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundations/maths_threads.h"
#include "platform/os/os_clock.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/cycle_normal.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(TAVELOX_SOURCE_DIR);

struct Example_Job {
  const char* name;
  const char* folder;  // below examples/
  const char* code;    // the control file's code
  int npr = 0;         // the profile function of the pattern and its phases (0: as shipped)
  bool optimise = false;  // the optimisations for routine tasks on (Opt = 1)
};

std::ostream& operator<<(std::ostream& os, const Example_Job& j) {
  os << j.folder << "/" << j.code;
  if (j.npr != 0) os << " with function " << j.npr;
  if (j.optimise) os << ", optimised";
  return os;
}

const Example_Job kExamples[] = {
    {"xray_hexagonal", "xray_hexagonal", "xray_hexagonal"},
    {"neutron_orthorhombic", "neutron_orthorhombic", "neutron_orthorhombic"},
    {"two_phases", "two_phases", "two_phases"},
    {"far_start", "far_start", "far_start"},
    {"two_stage", "two_stage", "two_stage"},
    {"two_stage_all", "two_stage", "two_stage_all"},
    {"xray_hexagonal_function_7", "xray_hexagonal", "xray_hexagonal", 7},
    {"xray_hexagonal_function_12", "xray_hexagonal", "xray_hexagonal", 12},
    {"xray_hexagonal_tch_route", "xray_hexagonal", "xray_hexagonal", 7, true},
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The line after the comment line that starts with heading, its fields
// (blank-separated) rewritten by edit.
void edit_line_after(std::string& text, std::string_view heading,
                     const std::function<void(std::vector<std::string>&)>& edit) {
  for (std::size_t at = text.find(heading); at != std::string::npos; at = text.find(heading, at + 1)) {
    if (at != 0 && text[at - 1] != '\n') continue;
    const std::size_t b = text.find('\n', at);
    if (b == std::string::npos) return;
    const std::size_t e = text.find('\n', b + 1);
    const std::string line = text.substr(b + 1, (e == std::string::npos ? text.size() : e) - b - 1);
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    edit(fields);
    std::string out;
    for (const std::string& f : fields) out += "   " + f;
    text.replace(b + 1, line.size(), out);
  }
}

// The job's control file with its profile function and optimisations set.
void edit_control_file(const Example_Job& job, const fs::path& file) {
  if (job.npr == 0 && !job.optimise) return;
  std::string text = read_file(file);
  if (job.npr != 0) {
    edit_line_after(text, "!Job Npr", [&](std::vector<std::string>& f) { f.at(1) = std::to_string(job.npr); });
    edit_line_after(text, "!Irf Npr", [&](std::vector<std::string>& f) { f.at(1) = std::to_string(job.npr); });
  }
  if (job.optimise) edit_line_after(text, "!Nph Dum Ias", [&](std::vector<std::string>& f) { f.at(5) = "1"; });
  std::ofstream(file, std::ios::binary) << text;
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
  std::map<std::string, std::uint64_t> areas;
  bool final_called = false;
};

// FNV-1a over the bytes of a value or an array.
std::uint64_t hash_bytes(const void* p, std::size_t n, std::uint64_t h = 1469598103934665603ull) {
  const auto* c = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
  return h;
}

// The job's numeric arrays and its parameter values after the cycles.
std::map<std::string, std::uint64_t> data_areas() {
  using namespace refine;
  std::map<std::string, std::uint64_t> out;
  job::for_each_dynamic_array(job::Job().Arrays, [&](std::string_view name, auto& array) {
    using T = std::remove_cvref_t<decltype(*array.data())>;
    if constexpr (std::is_arithmetic_v<T>) {
      std::uint64_t h = hash_bytes(&array, 0);
      if (array.allocated()) h = hash_bytes(array.data(), array.size() * sizeof(T), h);
      out[std::string(name)] = h;
    }
  });
  std::uint64_t h = 1469598103934665603ull;
  for (int p = 1; p <= job::kMaxPhases; ++p)
    for (int n = 1; n <= 2; ++n)
      for (int s = 1; s <= job::kPhaseSlots; ++s) {
        const float v = job::Job().Phase_Parameters.slot(p, n, s).Value;
        h = hash_bytes(&v, sizeof v, h);
      }
  for (int s = 1; s <= job::kGlobalPatternSlots; ++s) {
    const float v = job::Global_Slot(1, s).Value;
    h = hash_bytes(&v, sizeof v, h);
  }
  for (int g = 1; g <= job::kMaxAtoms; ++g)
    for (float v : job::Job().Phase_Areas.Atom_Data[static_cast<std::size_t>(g - 1)].P) h = hash_bytes(&v, sizeof v, h);
  out["parameter values"] = h;
  return out;
}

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
  edit_control_file(job, folder / (std::string(job.code) + ".vmf"));
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  auto& files = job::Job().Files;
  files.Control_Code = job.code;
  files.Data_File_Names[0] = job.code;
  files.Data_File_Extensions[0] = "";
  Run_Result r;
  cycle::Cycle_Services().Final_Calculations_Output = [&r](int) { r.final_called = true; };
  cycle::Run_Job(0);
  r.areas = data_areas();
  fs::current_path(previous);
  job::Reset_Run_Files();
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
    previous_time_ = platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 12, 27, 10, 0, 0, 0});
    tavelox::maths::Set_Thread_Count(0);
  }
  void TearDown() override {
    refine::job::Reset_Run_Files();
    platform::os::set_fixed_local_time(previous_time_);
    tavelox::maths::Set_Thread_Count(0);
  }
  std::optional<platform::os::LocalTime> previous_time_;
};

TEST_P(Examples_Threads, SameFilesForOneTwoAndEightThreads) {
  const Example_Job& job = GetParam();
  const fs::path base = fs::temp_directory_path() / ("cycle_threads_" + std::to_string(::getpid()));
  std::map<int, Run_Result> runs;
  for (int threads : {1, 2, 8}) {
    tavelox::maths::Set_Thread_Count(threads);
    runs[threads] = run_example(job, base / (std::string(job.name) + "_" + std::to_string(threads)));
  }
  fs::remove_all(base);
  const Run_Result& one = runs[1];
  ASSERT_FALSE(one.files.empty()) << "the example wrote nothing";
  EXPECT_TRUE(one.files.count(std::string(job.code) + ".out")) << "no listing";
  EXPECT_TRUE(one.final_called) << "the cycles did not end normally: " << one.stop;
  ASSERT_FALSE(one.areas.empty());
  for (int threads : {2, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const Run_Result& r = runs[threads];
    EXPECT_EQ(r.stop, one.stop);
    EXPECT_EQ(r.final_called, one.final_called);
    for (const auto& [area, h] : one.areas) {
      const auto it = r.areas.find(area);
      EXPECT_TRUE(it != r.areas.end() && it->second == h) << "data area " << area << " differs";
    }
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

// The grouped elimination: each group's panel on the calling thread, then
// the pieces of the other columns on the workers.
TEST(Solution_Threads, LargeSolveSameBitsForOneTwoAndEightThreads) {
  constexpr int n = 212;
  std::vector<float> a(static_cast<std::size_t>(n * n)), b(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j) {
      const double v = std::sin(0.37 * (i + 1) * (j + 2)) * std::exp(-0.03 * (i - j)) + (i == j ? 1.5 : 0.0);
      a[static_cast<std::size_t>(i + n * j)] = a[static_cast<std::size_t>(j + n * i)] = static_cast<float>(v);
    }
    b[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(0.5 * i));
  }
  std::vector<float> a1, b1;
  float c1 = 0.0f;
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    tavelox::maths::Set_Thread_Count(threads);
    std::vector<float> A = a, B = b;
    float cond = 0.0f;
    EXPECT_EQ(refine::cycle::Invert_Normal_Matrix(A.data(), n, B.data(), n, cond),
              refine::cycle::Solution_Status::Solved);
    if (threads == 1) {
      a1 = A;
      b1 = B;
      c1 = cond;
      continue;
    }
    EXPECT_EQ(std::memcmp(A.data(), a1.data(), A.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(B.data(), b1.data(), B.size() * sizeof(float)), 0);
    EXPECT_EQ(cond, c1);
  }
  tavelox::maths::Set_Thread_Count(0);
}

}  // namespace
