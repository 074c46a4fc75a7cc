// Test support of the console program: a recording job driver in place of
// Run_Job (it keeps the file codes and flags each job saw and can write the
// files a finished job leaves, or fail), a fixture that works in a
// temporary folder of its own with standard output and the log captured
// through the units layer, standard input given as a text, the stop handler
// recording the exit status and the clock fixed.
#ifndef REFINE_CONSOLE_TESTS_TEST_CONSOLE_SUPPORT_H
#define REFINE_CONSOLE_TESTS_TEST_CONSOLE_SUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundations/textio_units.h"
#include "testing/test_support_resets.h"
#include "platform/os/os_args.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/os/os_stop.h"
#include "refine/console/console.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/setup/setup_run.h"

namespace refine::console::testing {

inline void Reset_Console_Tests() {
  Reset_Console();
  cycle::Reset_Cycle_Driver();
  job::Reset_Job();
  setup::Reset_Run_Setup();
  tavelox::textio::Reset_Units();
  platform::os::Reset_Arguments();
}
inline const bool kConsoleResetRegistered = tavelox::test_support::register_reset(&Reset_Console_Tests);

// What one job saw when the driver was called.
struct Job_Seen {
  std::string Control, Data, Extension;
  int Job_Flag = -1;
  int Sequential = -1;
  bool Multi = false;
  int Count = -1;  // Processed_File_Count
  int Message_Unit = 0;
  bool Save_Calc = false;
};

inline int g_stops = 0;
inline int g_status = -1;
inline void record_stop(int status) {
  ++g_stops;
  g_status = status;
}

class Console_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Console_Tests();
    g_stops = 0;
    g_status = -1;
    platform::os::set_stop_handler(record_stop);
    previous_time_ = platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 12, 27, 10, 0, 0, 0});
    previous_runner_ = &platform::os::set_process_runner(runner_);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / ("console_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    ASSERT_EQ(tavelox::textio::open_unit_capture(kOutputUnit), 0);
    Console_Job_Driver() = [this](int flag) { run_recorded(flag); };
    job::set_front_end(console_front_end());
  }
  void TearDown() override {
    tavelox::textio::Reset_Units();
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
    platform::os::set_stop_handler(nullptr);
    platform::os::set_fixed_local_time(previous_time_);
    platform::os::set_process_runner(*previous_runner_);
    Reset_Console_Tests();
  }

  // Back to a fresh program between the cases of one test: console state,
  // the recording driver, the stop count, standard output captured anew.
  void restart() {
    Reset_Console();
    job::set_front_end(console_front_end());
    Console_Job_Driver() = [this](int flag) { run_recorded(flag); };
    jobs_.clear();
    g_stops = 0;
    g_status = -1;
    ASSERT_EQ(tavelox::textio::open_unit_capture(kOutputUnit), 0);
  }

  // The arguments after the program name.
  static void arguments(std::vector<std::string> args) {
    args.insert(args.begin(), "zt2k");
    platform::os::set_arguments(args);
  }
  static void input(std::string text) { ASSERT_EQ(tavelox::textio::open_unit_text(kInputUnit, std::move(text)), 0); }
  static std::string out() { return tavelox::textio::captured_text(kOutputUnit); }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  static std::string last_line(const std::string& text) {
    const auto v = lines(text);
    return v.empty() ? std::string("<none>") : v.back();
  }
  // A file of the temporary folder, after the units are closed (a written
  // file gets its name when its unit closes).
  static std::string file(const std::string& name) {
    tavelox::textio::close_unit(kLogUnit);
    std::ifstream in(name, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void touch(const std::string& name, const std::string& content = "x\n") {
    std::ofstream(name, std::ios::binary) << content;
  }
  static bool exists(const std::string& name) { return std::filesystem::exists(name); }

  void run_recorded(int flag) {
    const auto& j = job::Job();
    Job_Seen s;
    s.Control = std::string(j.Files.Control_Code.trimmed());
    s.Data = std::string(j.Files.Data_File_Names[0].trimmed());
    s.Extension = std::string(j.Files.Data_File_Extensions[0].trimmed());
    s.Job_Flag = flag;
    s.Sequential = j.Front_End.Sequential_Mode;
    s.Multi = j.Front_End.Multi_Pattern;
    s.Count = j.Front_End.Processed_File_Count;
    s.Message_Unit = j.Front_End.Message_Unit;
    s.Save_Calc = j.Front_End.Save_Calc_Files;
    jobs_.push_back(s);
    job::Write_Screen_Line(" => Job of " + s.Control + " on " + s.Data);
    if (job_action_) job_action_();
  }

  std::vector<Job_Seen> jobs_;
  std::function<void()> job_action_;  // what the recorded job does besides recording
  platform::os::RecordingRunner runner_;

 private:
  std::filesystem::path dir_, old_dir_;
  std::optional<platform::os::LocalTime> previous_time_;
  platform::os::ProcessRunner* previous_runner_ = nullptr;
};

}  // namespace refine::console::testing

#endif
