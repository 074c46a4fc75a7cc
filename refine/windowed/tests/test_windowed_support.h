// Test support of the windowed program: the headless backend installed with
// the program's resources, a temporary folder of the test's own as the
// working directory and as ZENTHROP and HOME (so the directory and request
// files live there), the stop handler recording the status, a fixed date and
// a monotonic clock the test sets, and a recording job driver that keeps
// what each job saw.
#ifndef REFINE_WINDOWED_TESTS_TEST_WINDOWED_SUPPORT_H
#define REFINE_WINDOWED_TESTS_TEST_WINDOWED_SUPPORT_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_args.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/os/os_stop.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/pattern/pattern.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/setup/setup_run.h"
#include "refine/windowed/windowed.h"
#include "testing/test_support_resets.h"

namespace refine::windowed::testing {

// Clears the state that the program and its libraries keep outside the fixture. It runs at both
// ends of a test, so one that stopped halfway cannot colour the next.
inline void Reset_Windowed_Tests() {
  Reset_Windowed();
  job::Reset_Job();
  setup::Reset_Run_Setup();
  cycle::Reset_Cycle_Driver();
  cycle::Reset_Cycle();
  pattern::Reset_Pattern();
  results::Reset_Final_Writing();
  results::Reset_Result_Files();
  tavelox::textio::Reset_Units();
  platform::os::Reset_Arguments();
  platform::gfx::Reset_Graphics();
  platform::ui::Reset_Dialogs();
  platform::ui::Reset_Resources();
  platform::ui::Reset_Backend();
}
// Registers the reset during static initialisation. Being inline, the variable exists once in the
// program, so including this header in several test sources still registers it once.
inline const bool kWindowedResetRegistered = tavelox::test_support::register_reset(&Reset_Windowed_Tests);

// The frame of the plotting area in a plot picture, found from its black
// lines: the outermost columns whose longest run of black pixels spans 40 %
// of the height, and between them the outermost rows whose run spans 40 %
// of the frame's width (the curves inside never run that far straight).
struct Plot_Frame {
  // Pixel positions, both ends included; -1 stands for not found. A single long black line gives
  // left equal to right, which found() refuses.
  int left = -1, right = -1, top = -1, bottom = -1;
  bool found() const noexcept { return left >= 0 && right > left && top >= 0 && bottom > top; }
};
// In a picture 385 by 560 a column needs a black run of at least 224 pixels to count. If the
// columns found span 300 pixels, a row needs 120 between them.
inline Plot_Frame find_plot_frame(const platform::gfx::Raster& r) {
  Plot_Frame f;
  const int w = r.width(), h = r.height();
  for (int x = 0; x < w; ++x) {
    int run = 0, longest = 0;
    for (int y = 0; y < h; ++y) {
      run = r.at(x, y) == platform::gfx::kBlack ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (longest < 0.4 * h) continue;
    // The first column that qualifies fixes the left side and later ones move the right side on,
    // so long lines in between do no harm.
    if (f.left < 0) f.left = x;
    f.right = x;
  }
  // Without columns there is no width to measure rows against, and the loop below would read
  // column -1.
  if (f.left < 0) return f;
  for (int y = 0; y < h; ++y) {
    int run = 0, longest = 0;
    for (int x = f.left; x <= f.right; ++x) {
      run = r.at(x, y) == platform::gfx::kBlack ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (longest < 0.4 * (f.right - f.left + 1)) continue;
    if (f.top < 0) f.top = y;
    f.bottom = y;
  }
  return f;
}

// A copy of the job's settings at the moment its driver was called, needed because the next job
// overwrites them. The defaults such as -1 show up in a failure as values that were not filled in.
struct Job_Seen {
  std::string Control, Data, Extension;
  int Start_Mode = -1;
  std::optional<int> Plot;
  int Sequential = -1;
  bool Multi = false;
  int Count = -1;
  int Message_Unit = 0;
  bool Save_Calc = false;
};

// Globals because the stop handler is a plain function with no fixture to write to. SetUp sets
// them back, and a status of -1 means that no stop occurred.
inline int g_stops = 0;
inline int g_status = -1;
inline void record_stop(int status) {
  ++g_stops;
  g_status = status;
}

// Read at each call of the clock that SetUp installs, so a test can move time on by assigning to
// it.
inline double g_clock = 0.0;

class Windowed_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before everything else, as it would undo the arguments, backend and resources
    // installed below.
    Reset_Windowed_Tests();
    g_stops = 0;
    g_status = -1;
    g_clock = 100.0;
    platform::os::set_stop_handler(record_stop);
    previous_time_ = platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 12, 27, 10, 0, 0, 0});
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Names of parameterised tests contain slashes, which would make nested folders, and TearDown
    // would remove the innermost alone. "Cases/Sequential_Naming" becomes
    // "Cases_Sequential_Naming".
    for (char& c : name)
      if (c == '/') c = '_';
    // The process number keeps test programs that run side by side apart; a folder left over under
    // the same name is emptied first.
    dir_ = std::filesystem::temp_directory_path() / ("windowed_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    for (const char* v : {"ZENTHROP", "HOME"}) {
      const char* old = std::getenv(v);
      // An empty optional records that the variable was not set, which differs from set to
      // nothing; TearDown hands either back to set_env.
      saved_env_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
      platform::os::set_env(v, dir_.string());
    }
    platform::ui::set_backend(backend_);
    previous_runner_ = &platform::os::set_process_runner(backend_.process_runner());
    platform::ui::set_resources(Windowed_Resources());
    job::set_front_end(windowed_front_end());
    Windowed_Clock() = [] { return g_clock; };
    Windowed_Job_Driver() = [this](int mode, std::optional<int> plot) { run_recorded(mode, plot); };
  }
  void TearDown() override {
    // The order matters: open units are closed while their files exist, and the working directory
    // is left before it is deleted, since a process standing in a removed folder can no longer
    // resolve relative names.
    tavelox::textio::Reset_Units();
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
    for (const auto& [v, old] : saved_env_) platform::os::set_env(v, old);
    platform::os::set_stop_handler(nullptr);
    platform::os::set_fixed_local_time(previous_time_);
    platform::os::set_process_runner(*previous_runner_);
    Reset_Windowed_Tests();
  }

  static void arguments(std::vector<std::string> args) {
    // Argument 0 is the program's name, so tests list what follows it.
    args.insert(args.begin(), "wzt2k");
    platform::os::set_arguments(args);
  }
  static std::string file(const std::string& name) {
    // The program may still hold the log open with lines not yet written out; closing the unit
    // puts them in the file. A file that cannot be opened gives "<missing>", which tells it from
    // an empty one.
    tavelox::textio::close_unit(kLogUnit);
    std::ifstream in(name, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A final line end adds no empty entry, and a carriage return before it is dropped: "a\r\n\r\nb"
  // gives "a", "" and "b". Empty text gives an empty list.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      v.push_back(l);
    }
    return v;
  }
  // Replaces whatever the file held. The stream is closed at the end of the statement, so the
  // content is on disk before the program looks.
  static void touch(const std::string& name, const std::string& content = "x\n") {
    std::ofstream(name, std::ios::binary) << content;
  }
  static bool exists(const std::string& name) { return std::filesystem::exists(name); }
  // The main window, pane and plot window as the start-up opens them,
  // without entering the message loop.
  void open_windows(int screen_width = 1000, int screen_height = 800) {
    backend_.set_screen_size(screen_width, screen_height);
    // Rounded, since 0.7 is not exact in binary and a product just below a whole number would lose
    // a pixel if cut. A screen of 1000 by 800 gives 700 by 560.
    const auto w = static_cast<int>(std::lround(0.7 * screen_width));
    const auto h = static_cast<int>(std::lround(0.7 * screen_height));
    platform::ui::WindowOpen({"Zenthrop Program", w, h, kMainMenu, 7});
    const platform::ui::SplitWindows split = platform::ui::WindowSplit({platform::ui::SplitOrientation::SideBySide, 0.45f});
    // pane() looks the window up through this state, so it has to be set here when the start-up
    // did not run.
    Windowed_State().Text_Pane = split.pane;
    Windowed_State().Plot_Window = split.child;
    platform::ui::WEditFile(split.pane);
    platform::ui::WindowSelect(split.pane);
  }
  // The text pane's lines.
  std::vector<std::string> pane() const {
    const platform::ui::HeadlessWindow* w = backend_.window(Windowed_State().Text_Pane);
    return w == nullptr ? std::vector<std::string>{} : lines(w->text);
  }
  // The text is kept in a mutable member so that a const call can return a reference that outlives
  // it.
  const std::string& dir() const { return dir_s_ = dir_.string(), dir_s_; }

  // Stands in for the job driver: it notes the settings first, then writes one line through the
  // job's own output, which shows where messages go, and last runs the test's action, if there is
  // one.
  void run_recorded(int mode, std::optional<int> plot) {
    const auto& j = job::Job();
    Job_Seen s;
    s.Control = std::string(j.Files.Control_Code.trimmed());
    s.Data = std::string(j.Files.Data_File_Names[0].trimmed());
    s.Extension = std::string(j.Files.Data_File_Extensions[0].trimmed());
    s.Start_Mode = mode;
    s.Plot = plot;
    s.Sequential = j.Front_End.Sequential_Mode;
    s.Multi = j.Front_End.Multi_Pattern;
    s.Count = j.Front_End.Processed_File_Count;
    s.Message_Unit = j.Front_End.Message_Unit;
    s.Save_Calc = j.Front_End.Save_Calc_Files;
    jobs_.push_back(s);
    job::Write_Screen_Line(" => Job of " + s.Control + " on " + s.Data);
    if (job_action_) job_action_();
  }

  platform::ui::HeadlessBackend backend_;
  std::vector<Job_Seen> jobs_;
  std::function<void()> job_action_;

 private:
  std::filesystem::path dir_, old_dir_;
  mutable std::string dir_s_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
  std::optional<platform::os::LocalTime> previous_time_;
  platform::os::ProcessRunner* previous_runner_ = nullptr;
};

}  // namespace refine::windowed::testing

#endif
