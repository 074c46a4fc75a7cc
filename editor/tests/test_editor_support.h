// Test support of the editor: the headless backend with a recording process
// runner, a temporary folder of the test's own as the working directory and
// as HOME and ZENTHROP, a fixed local time, the stop handler recording the
// status, and helpers for files and for the job's refinable items.
#ifndef EDITOR_TESTS_TEST_EDITOR_SUPPORT_H
#define EDITOR_TESTS_TEST_EDITOR_SUPPORT_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "foundations/strings_scanner.h"
#include "foundations/textio_units.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/os/os_args.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/os/os_stop.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/codes/codes_walk.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_reset.h"
#include "testing/test_support_resets.h"

namespace editor::test {

// Returns the global state the editor tests touch to its start, from the editor and the job down
// to the backend. Editor_Test calls it on both sides of a test, and it is registered for the
// shared test support as well. It also resets the process runner, the arguments and the backend,
// so whatever a test installs has to be set after this call, as SetUp does.
inline void Reset_Editor_Tests() {
  Reset_Editor();
  refine::job::Reset_Run();
  refine::job::Reset_Front_End();
  tavelox::textio::Reset_Units();
  tavelox::strings::Reset_FindFMT_State();
  platform::os::Reset_Arguments();
  platform::os::Reset_Process_Runner();
  platform::gfx::Reset_Graphics();
  platform::ui::Reset_Services();
  platform::ui::Reset_Widgets();
  platform::ui::Reset_Dialogs();
  platform::ui::Reset_Resources();
  platform::ui::Reset_Backend();
}
// The initialiser does the registering, before main runs. Being inline, the variable is one object
// for all the test files that include this header, so the function is registered once.
inline const bool kEditorResetRegistered = tavelox::test_support::register_reset(&Reset_Editor_Tests);

// Written by record_stop and set back by SetUp; a status of -1 with a count of 0 means that no
// stop was asked for.
inline int g_stops = 0;
inline int g_status = -1;
inline void record_stop(int status) {
  ++g_stops;
  g_status = status;
}

// A file of the editor's fixtures.
inline std::string fixture_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }
// Names a folder, which copy_example walks through, not a single file.
inline std::string example_path(const std::string& name) { return std::string(TAVELOX_EXAMPLES_DIR) + "/" + name; }

// Binary mode keeps line ends as they are, for comparisons to the byte. A file that cannot be
// opened gives a marker, so that it is not mistaken for an empty one.
inline std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
// Replaces the whole file, and the temporary stream closes it within the statement, so the next
// line can read it. Folders are not created: make them first, or nothing is written and no error
// is raised.
inline void write_file(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}
// A final newline adds no empty line: "a\n" gives one line, "a\n\n" two and an empty text none. A
// carriage return stays on its line.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}
// Sets a file's modification time (seconds since 1970).
inline void set_file_time(const std::string& name, std::int64_t seconds) {
  // The file clock may count from another epoch than the system clock, so the time is carried over
  // as a distance from now: a target 60 s before the system's now becomes 60 s before the file
  // clock's now. The clocks are read one after the other, so compare whole seconds, not the full
  // resolution.
  const std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now();
  const auto sys_now = std::chrono::system_clock::now();
  const auto target = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
  std::filesystem::last_write_time(
      name, now + std::chrono::duration_cast<std::filesystem::file_time_type::duration>(target - sys_now));
}

// One refinable item of the job, printable.
struct Item_Value {
  refine::codes::Item_Address Address;
  float Value = 0.0f;
  float Codeword = 0.0f;
  // Compares the floats exactly, so an item counts as unchanged when its numbers are the same, not
  // merely close.
  friend bool operator==(const Item_Value& a, const Item_Value& b) {
    return a.Address == b.Address && a.Value == b.Value && a.Codeword == b.Codeword;
  }
};
inline void PrintTo(const Item_Value& v, std::ostream* os) {
  *os << refine::codes::Describe(v.Address) << " value " << v.Value << " code " << v.Codeword;
}
// The values are copied out as they stand now, so a list taken before an action can be compared
// with one taken after it. Entries keep the order of the walk, which counts in such a comparison.
inline std::vector<Item_Value> job_items() {
  std::vector<Item_Value> v;
  refine::codes::For_Each_Refinable_Item([&](const refine::codes::Refinable_Item& item) {
    v.push_back({item.Address, item.Value(), item.Codeword()});
  });
  return v;
}

// Base of the editor's test fixtures. SetUp saves what it replaces in the process (folder,
// environment, clock, runner) and TearDown puts it back, so each test starts alike and leaves
// nothing to the next.
class Editor_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Editor_Tests();
    g_stops = 0;
    g_status = -1;
    platform::os::set_stop_handler(record_stop);
    previous_time_ = platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 3, 7, 9, 5, 4, 0});
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test programs running side by side apart, and the test's name keeps the
    // tests of one process apart. Names of table tests hold slashes, which would turn into nested
    // folders.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / ("editor_" + std::to_string(::getpid()) + "_" + name);
    // Clears what an earlier process with the same id may have left.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Has to be taken before the change of folder, or TearDown would return to the folder it is
    // about to remove.
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    for (const char* v : {"ZENTHROP", "HOME"}) {
      const char* old = std::getenv(v);
      // An unset variable is kept as nullopt, apart from one set to an empty text, so that
      // TearDown can hand back the difference.
      saved_env_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
      platform::os::set_env(v, dir_.string());
    }
    platform::ui::set_backend(backend_);
    // Comes after the reset above, which would undo it. The address of the runner in force before
    // is kept for TearDown.
    previous_runner_ = &platform::os::set_process_runner(runner_);
    Install_Editor_Front_End();
  }
  void TearDown() override {
    // The text units are reset ahead of the rest, while the test's folder still exists.
    tavelox::textio::Reset_Units();
    Reset_Editor_Tests();
    // The process leaves the folder before it is removed; otherwise its working directory would be
    // gone.
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
    for (const auto& [v, old] : saved_env_) platform::os::set_env(v, old);
    platform::os::set_stop_handler(nullptr);
    platform::os::set_fixed_local_time(previous_time_);
    // runner_ is destroyed with the fixture, so the process must not go on pointing at it.
    platform::os::set_process_runner(*previous_runner_);
  }

  // Takes the arguments without the program's name, which is put in front here.
  static void arguments(std::vector<std::string> args) {
    args.insert(args.begin(), "tesmo");
    platform::os::set_arguments(args);
  }
  // The editor's window and settings as the start opens them, without the loop.
  void open_editor() {
    // The settings come first, because the tools inserted below are read from them. Zero patterns
    // and phases stand for no job, and the job menu and buttons are switched off to match.
    Read_Editor_Settings();
    refine::job::Job().Sizes.NPATT = 0;
    refine::job::Job().Control.Nph = 0;
    Open_Main_Window();
    Insert_User_Tools();
    Set_Job_Menu_State(false);
    Set_Main_Buttons_State(false);
  }
  // The example's files copied into folder (made when missing).
  void copy_example(const std::string& name, const std::string& folder = ".") {
    // Existing files are overwritten, so a second copy brings back the example's originals.
    std::filesystem::create_directories(folder);
    for (const auto& e : std::filesystem::directory_iterator(example_path(name)))
      std::filesystem::copy_file(e.path(), std::filesystem::path(folder) / e.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  // Loads the control file of code (path without ".vmf").
  void load(const std::string& code) {
    // Returns nothing: a failed read shows in Editor_State().Load_Failed, which tests check before
    // they go on.
    Editor_State().Control_File_Code = code;
    Load_Job();
  }
  // The transcript lines holding text.
  std::vector<std::string> transcript_with(const std::string& text) const {
    // Matches anywhere in a line and keeps the order, counting from the last clear_transcript.
    std::vector<std::string> out;
    for (const std::string& l : backend_.transcript())
      if (l.find(text) != std::string::npos) out.push_back(l);
    return out;
  }
  std::string dir() const { return dir_.string(); }

  platform::ui::HeadlessBackend backend_;
  platform::os::RecordingRunner runner_;

 private:
  std::filesystem::path dir_, old_dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
  std::optional<platform::os::LocalTime> previous_time_;
  platform::os::ProcessRunner* previous_runner_ = nullptr;
};

}  // namespace editor::test

#endif
