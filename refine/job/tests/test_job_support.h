// Test support of the job module: the resets of the job's state registered
// with the shared test listener (the resolution reader's open file, the run
// units, the data areas, the recording front end), and a fixture that runs a
// test inside a fresh temporary working directory.
#ifndef REFINE_JOB_TESTS_TEST_JOB_SUPPORT_H
#define REFINE_JOB_TESTS_TEST_JOB_SUPPORT_H

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/os_files.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_resolution.h"
#include "refine/job/job_run_files.h"
#include "testing/test_support_resets.h"

namespace refine::job::test {

inline void Reset_Job_State() {
  Reset_Resolution_Reader();
  Reset_Run_Files();
  Reset_Job();
  Reset_Front_End();
}

inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Job_State);

// The recording front end of the current test.
inline Recording_Front_End& recorder() { return recording_front_end(); }

// A test in its own temporary working directory, removed afterwards.
class Temp_Dir_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / ("refine_job_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    previous_ = platform::os::current_directory();
    ASSERT_TRUE(platform::os::change_directory(dir_.string()));
  }
  void TearDown() override {
    // Close (and so finish) every file of the test before the folder goes.
    Reset_Job_State();
    platform::os::change_directory(previous_);
    std::filesystem::remove_all(dir_);
  }
  static void write_file(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
  }
  static std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool exists(const std::string& name) { return std::filesystem::exists(name); }
  std::filesystem::path dir_;
  std::string previous_;
};

inline std::string run_error() { return std::string(Job().Front_End.Run_Error_Text.trimmed()); }

// The sizes of a small job, for the tests that allocate its dynamic arrays.
struct Small_Sizes {
  int patterns = 1, points = 10, reflections = 7, parameters = 3, overlaps = 4;
};
inline void Set_Small_Sizes(const Small_Sizes& z) {
  Run_Sizes& s = Job().Sizes;
  s.NPATT = z.patterns;
  s.MaxPOINT = z.points;
  s.MaxREFLX = z.reflections;
  s.MaxPARAM = z.parameters;
  s.MaxOVERL = z.overlaps;
}

}  // namespace refine::job::test

#endif
