// Two jobs in one process: for every ordered pair (A, B) of the fixture jobs
// (the shipped examples, a divergence stop, a magnetic job, a single-crystal
// flipping-ratio simulation, the viewer files of every cycle and a
// multi-pattern job with a time-of-flight pattern that stops in its first
// cycle), reading and running A and then B in this process leaves the same
// files, the same stop and the same data areas as B run alone in a process
// of its own. B alone is this test program started again as a child with
// only the reference case selected; each job runs in a temporary folder of
// its own, with the recording front end and a fixed clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "foundations/textio_units.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_process.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/search/search_assembly.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(TAVELOX_SOURCE_DIR);

// A job: its name in the table, its control-file code and its inputs
// (source below the top of the tree, name in the job's folder).
struct Fixture_Job {
  const char* name;
  const char* code;
  std::vector<std::pair<std::string, std::string>> inputs;
};

const std::string kConsoleData = "refine/console/tests/data/console/";
const std::string kControlData = "refine/control/tests/data/control/";

const std::vector<Fixture_Job>& fixture_jobs() {
  static const std::vector<Fixture_Job> jobs = {
      {"xray_hexagonal", "xray_hexagonal",
       {{"examples/xray_hexagonal/xray_hexagonal.vmf", ""}, {"examples/xray_hexagonal/xray_hexagonal.dat", ""}}},
      {"neutron_orthorhombic", "neutron_orthorhombic",
       {{"examples/neutron_orthorhombic/neutron_orthorhombic.vmf", ""},
        {"examples/neutron_orthorhombic/neutron_orthorhombic.dat", ""}}},
      {"two_phases", "two_phases",
       {{"examples/two_phases/two_phases.vmf", ""}, {"examples/two_phases/two_phases.dat", ""}}},
      {"far_start", "far_start", {{"examples/far_start/far_start.vmf", ""}, {"examples/far_start/far_start.dat", ""}}},
      {"two_stage_all", "two_stage_all",
       {{"examples/two_stage/two_stage_all.vmf", ""}, {"examples/two_stage/two_stage.dat", "two_stage_all.dat"}}},
      {"impossible_start", "impossible",
       {{kConsoleData + "examples_impossible_start.vmf", "impossible.vmf"},
        {"examples/xray_hexagonal/xray_hexagonal.dat", ""}}},
      {"magnetic_phases", "magnetic_phases",
       {{kControlData + "magnetic_phases.vmf", ""},
        {"examples/neutron_orthorhombic/neutron_orthorhombic.dat", "magnetic_phases.dat"}}},
      {"flipping_simulation", "flipping_simulation",
       {{kConsoleData + "flipping_simulation.vmf", ""}, {kConsoleData + "flipping_simulation.int", ""}}},
      {"viewer_cycles", "viewer_cycles",
       {{"refine/windowed/tests/data/windowed/viewer_cycles.vmf", ""},
        {"examples/xray_hexagonal/xray_hexagonal.dat", ""}}},
      {"tof_multi", "two_jobs_tof_multi",
       {{kConsoleData + "two_jobs_tof_multi.vmf", ""},
        {"examples/neutron_orthorhombic/neutron_orthorhombic.dat", "neutron.dat"}}},
  };
  return jobs;
}

const Fixture_Job& job_named(const std::string& name) {
  for (const Fixture_Job& j : fixture_jobs())
    if (name == j.name) return j;
  ADD_FAILURE() << "no fixture job " << name;
  return fixture_jobs().front();
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The time-of-flight pattern of tof_multi: a flat background with one peak,
// 3801 channels from 1000 to 20000 in steps of 5 (its range line).
std::string tof_pattern() {
  std::string s = "  1000.0  5.0  20000.0  TOF pattern of the two-jobs fixture\n";
  char buf[16];
  for (int i = 0; i < 3801; ++i) {
    const double t = 1000.0 + 5.0 * i;
    const double d = (t - 8000.0) / 30.0;
    std::snprintf(buf, sizeof buf, "%9.1f", 100.0 + 50.0 * std::exp(-d * d));
    s += buf;
    if (i % 10 == 9 || i == 3800) s += '\n';
  }
  return s;
}

// FNV-1a over bytes.
struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, std::size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
  }
  template <class T>
  void value(const T& v) {
    static_assert(std::is_arithmetic_v<T>);
    bytes(&v, sizeof v);
  }
  void text(std::string_view s) { bytes(s.data(), s.size()); }
};

// The data areas of the job, area by area: the parameter slots, the atoms,
// the patterns' and phases' items that the reader and the cycles fill, and
// every dynamic array whose elements are numbers or texts.
std::map<std::string, std::uint64_t> data_areas() {
  using namespace refine;
  std::map<std::string, std::uint64_t> out;
  const job::Job_Data& j = job::Job();
  {
    Hash h;
    for (int p = 1; p <= job::kMaxPhases; ++p)
      for (int n = 1; n <= job::kMaxPatterns; ++n)
        for (int s = 1; s <= job::kPhaseSlots; ++s) {
          const job::Parameter_Slot& x = j.Phase_Parameters.slot(p, n, s);
          h.value(x.Value), h.value(x.Code), h.value(x.Number), h.value(x.Multiplier);
        }
    out["Phase_Parameters"] = h.h;
  }
  {
    Hash h;
    for (int n = 1; n <= job::kMaxPatterns; ++n)
      for (int s = 1; s <= job::kGlobalPatternSlots; ++s) {
        const job::Parameter_Slot& x = j.Global_Parameters.slot(n, s);
        h.value(x.Value), h.value(x.Code), h.value(x.Number), h.value(x.Multiplier);
      }
    out["Global_Parameters"] = h.h;
  }
  {
    Hash h;
    for (int g = 1; g <= job::kMaxAtoms; ++g) {
      const job::Atom_Record& a = job::Job().Phase_Areas.Atom_Data[static_cast<std::size_t>(g - 1)];
      h.text(a.Label.view()), h.text(a.Species.view());
      for (float v : a.P) h.value(v);
      for (float v : a.C) h.value(v);
      for (int v : a.N) h.value(v);
      for (float v : a.M) h.value(v);
      for (int v : {a.In, a.Fin, a.N_t, a.Spc, a.Mag, a.Vek, a.Nki}) h.value(v);
    }
    out["Atoms"] = h.h;
  }
  {
    Hash h;
    const job::Run_Control& c = j.Control;
    for (int v : {c.Nph, c.Nre, c.Cry, c.Refined_Parameter_Count, c.Vmf, c.NCY, c.Rpa, c.Seed_Random})
      h.value(v);
    h.value(c.Global_Chi2), h.value(c.Eps), h.value(c.Aut);
    h.value(j.Sizes.NPATT), h.value(j.Sizes.MaxPOINT), h.value(j.Sizes.MaxREFLX), h.value(j.Sizes.MaxPARAM);
    for (int v : j.Sizes.NPTS) h.value(v);
    h.text(j.Files.Title.view());
    for (bool v : j.Files.Int) h.value(v);
    h.value(j.Front_End.Per_Pattern_Naming), h.value(j.Front_End.Run_Error_Flag);
    h.value(j.Allocated_Memory);
    out["Control_Sizes_Files"] = h.h;
  }
  job::for_each_dynamic_array(job::Job().Arrays, [&](std::string_view name, auto& array) {
    using T = std::remove_cvref_t<decltype(*array.data())>;
    Hash h;
    h.value(array.allocated());
    for (int d = 0; d < 3; ++d) h.value(array.extent(d));
    if constexpr (std::is_arithmetic_v<T>) {
      for (std::size_t i = 0; i < array.size(); ++i) h.value(array(i));
    } else if constexpr (requires(const T& t) { t.view(); }) {
      for (std::size_t i = 0; i < array.size(); ++i) h.text(array(i).view());
    }
    out[std::string(name)] = h.h;
  });
  return out;
}

// Dates and times of day masked (the clock is fixed, the CPU time is not).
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

// What a job left: its files (every file but an input left as it was),
// its stop, its data areas.
struct Job_Result {
  std::map<std::string, std::string> files;
  std::string stop;
  std::map<std::string, std::uint64_t> areas;
};

// Copies the job's inputs into folder (created afresh).
void prepare(const Fixture_Job& job, const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& [source, target] : job.inputs)
    fs::copy_file(kRoot / source, folder / (target.empty() ? fs::path(source).filename().string() : target));
  if (std::string(job.name) == "tof_multi") write_file(folder / "tof.int", tof_pattern());
}

// The job run in folder by the job driver, as zt2k runs the job named on
// its command line (no reset here: the driver's own).
void run(const Fixture_Job& job, const fs::path& folder) {
  using namespace refine;
  prepare(job, folder);
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  auto& files = job::Job().Files;
  files.Control_Code = job.code;
  files.Data_File_Names[0] = job.code;
  files.Data_File_Extensions[0] = "";
  cycle::Run_Job(0);
  fs::current_path(previous);
}

// The result of the job last run in folder; every unit of the run closed
// first, so that each file has its final name and content.
Job_Result result_of(const Fixture_Job& job, const fs::path& folder) {
  refine::job::Reset_Run_Files();
  Job_Result r;
  std::set<std::string> inputs;
  for (const auto& [source, target] : job.inputs)
    inputs.insert(target.empty() ? fs::path(source).filename().string() : target);
  for (const auto& f : fs::directory_iterator(folder)) {
    const std::string name = f.path().filename().string();
    const std::string text = read_file(f.path());
    if (inputs.count(name)) {
      const auto it = std::find_if(job.inputs.begin(), job.inputs.end(), [&](const auto& in) {
        return (in.second.empty() ? fs::path(in.first).filename().string() : in.second) == name;
      });
      if (text == read_file(kRoot / it->first)) continue;
    }
    if (name == "tof.int" && text == tof_pattern()) continue;
    r.files[name] = masked(text);
  }
  const auto& fe = refine::job::recording_front_end();
  r.stop = fe.stop_requested() ? "stopped:" + fe.stop_text() : "ran";
  r.areas = data_areas();
  return r;
}

// The result written to a folder and read back (the child's report).
void save(const Job_Result& r, const fs::path& folder) {
  fs::create_directories(folder);
  for (const auto& [name, text] : r.files) write_file(folder / name, text);
  std::ostringstream s;
  s << r.stop << '\n';
  for (const auto& [name, h] : r.areas) s << name << ' ' << h << '\n';
  write_file(folder / "areas.txt", s.str());
}

Job_Result load(const fs::path& folder) {
  Job_Result r;
  for (const auto& f : fs::directory_iterator(folder)) {
    const std::string name = f.path().filename().string();
    if (name != "areas.txt") r.files[name] = read_file(f.path());
  }
  std::istringstream in(read_file(folder / "areas.txt"));
  std::getline(in, r.stop);
  std::string name;
  std::uint64_t h = 0;
  while (in >> name >> h) r.areas[name] = h;
  return r;
}

fs::path scratch() { return fs::temp_directory_path() / ("two_jobs_" + std::to_string(::getpid())); }

// The program's state as zt2k has it when its first job starts.
class Two_Jobs_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    refine::job::Reset_Front_End();
    refine::search::Install_Refinement_Core();
    previous_time_ = platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 12, 27, 10, 0, 0, 0});
  }
  void TearDown() override {
    refine::job::Reset_Run_Files();
    platform::os::set_fixed_local_time(previous_time_);
    // The reports of the reference runs are kept in memory once read (see
    // alone()): their folder goes with the runs of the case.
    std::error_code ec;
    fs::remove_all(scratch(), ec);
  }
  std::optional<platform::os::LocalTime> previous_time_;
};

// The reference case: B alone, run only in the child process that the pair
// cases start (the environment names the job and the report folder).
TEST_F(Two_Jobs_Test, ReferenceJobAloneInAFreshProcess) {
  const char* job = std::getenv("TWO_JOBS_REFERENCE_JOB");
  const char* report = std::getenv("TWO_JOBS_REFERENCE_REPORT");
  if (job == nullptr || report == nullptr) GTEST_SKIP() << "run by the pair cases in a child process";
  const Fixture_Job& b = job_named(job);
  const fs::path folder = fs::path(report).parent_path() / (std::string(job) + "_run");
  run(b, folder);
  save(result_of(b, folder), report);
  fs::remove_all(folder);
}

// B alone, from a child process of this program (once per job).
const Job_Result& alone(const Fixture_Job& b) {
  static std::map<std::string, Job_Result> done;
  const auto it = done.find(b.name);
  if (it != done.end()) return it->second;
  const fs::path report = scratch() / "alone" / b.name;
  fs::remove_all(report);
  fs::create_directories(report.parent_path());
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  ::setenv("TWO_JOBS_REFERENCE_JOB", b.name, 1);
  ::setenv("TWO_JOBS_REFERENCE_REPORT", report.c_str(), 1);
  const int null_fd = ::open("/dev/null", O_WRONLY);
  const std::vector<std::string> argv{self, "--gtest_filter=Two_Jobs_Test.ReferenceJobAloneInAFreshProcess"};
  const platform::os::StartResult started = platform::os::start_program_with_output(argv, null_fd);
  ::close(null_fd);
  ::unsetenv("TWO_JOBS_REFERENCE_JOB");
  ::unsetenv("TWO_JOBS_REFERENCE_REPORT");
  EXPECT_TRUE(started.started && started.exit_status == 0) << "the reference run of " << b.name << " failed";
  return done[b.name] = fs::exists(report / "areas.txt") ? load(report) : Job_Result{};
}

struct Pair_Case {
  std::string a, b;
};
void PrintTo(const Pair_Case& c, std::ostream* os) { *os << c.a << " then " << c.b; }

class Two_Jobs_Pair : public Two_Jobs_Test, public ::testing::WithParamInterface<Pair_Case> {};

TEST_P(Two_Jobs_Pair, SecondJobAsAlone) {
  const Fixture_Job& a = job_named(GetParam().a);
  const Fixture_Job& b = job_named(GetParam().b);
  const Job_Result& reference = alone(b);
  ASSERT_FALSE(reference.areas.empty()) << "no reference of " << b.name;
  const fs::path folder = scratch() / "pairs";
  run(a, folder / "a");
  run(b, folder / "b");
  const Job_Result second = result_of(b, folder / "b");
  fs::remove_all(folder);
  EXPECT_EQ(second.stop, reference.stop);
  std::vector<std::string> names;
  for (const auto& [name, text] : reference.files) names.push_back(name);
  for (const auto& [name, text] : second.files)
    if (!reference.files.count(name)) names.push_back(name);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto r = reference.files.find(name);
    const auto s = second.files.find(name);
    ASSERT_TRUE(r != reference.files.end()) << "written only after " << a.name;
    ASSERT_TRUE(s != second.files.end()) << "not written after " << a.name;
    EXPECT_TRUE(r->second == s->second) << "differs after " << a.name;
  }
  for (const auto& [area, h] : reference.areas) {
    const auto s = second.areas.find(area);
    EXPECT_TRUE(s != second.areas.end() && s->second == h) << "data area " << area << " differs after " << a.name;
  }
}

std::vector<Pair_Case> every_pair() {
  std::vector<Pair_Case> pairs;
  for (const Fixture_Job& a : fixture_jobs())
    for (const Fixture_Job& b : fixture_jobs()) pairs.push_back({a.name, b.name});
  return pairs;
}

INSTANTIATE_TEST_SUITE_P(Every, Two_Jobs_Pair, ::testing::ValuesIn(every_pair()),
                         [](const auto& p) { return p.param.a + "_then_" + p.param.b; });

}  // namespace
