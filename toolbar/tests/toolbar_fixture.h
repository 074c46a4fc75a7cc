// The tool bar's tests share one fixture: a fresh state, the headless kit
// with the tool bar's resources, a scratch directory as the current one and
// as HOME, ZENTHROP unset, and a fake runner that records every start (and
// notes it in the headless transcript) and answers waited starts with
// scripted exit statuses.
#ifndef TOOLBAR_TESTS_TOOLBAR_FIXTURE_H
#define TOOLBAR_TESTS_TOOLBAR_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "foundations/messages.h"
#include "platform/os/os_args.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "toolbar/toolbar.h"

namespace toolbar_test {

namespace fs = std::filesystem;
namespace tb = tavelox::toolbar;
namespace ui = platform::ui;
namespace os = platform::os;

// Isolates each tool bar test from the process-wide state and records what the test causes. SetUp
// resets the shared modules, remembers the directory and environment, moves into a scratch tree
// and installs the headless backend; TearDown puts these back before the fixture's members are
// destroyed. FakeRunner is not installed by the fixture, so a test that starts programs sets it
// itself. Given the headless backend, it notes starts in the same transcript as the boxes, where
// lines_with finds them.
struct Start {
  std::vector<std::string> argv;
  os::StartOptions options;
};

// Records every start; a program named in missing_ does not start (ENOENT).
class FakeRunner final : public os::ProcessRunner {
 public:
  // The backend is not owned and must outlive the runner; with null, starts are kept in the vector
  // only.
  explicit FakeRunner(ui::HeadlessBackend* transcript = nullptr) : transcript_(transcript) {}
  os::StartResult run(std::span<const std::string> argv, os::Wait wait) override {
    os::StartOptions o;
    o.wait = wait;
    return run_with_options(argv, o);
  }
  os::StartResult run_with_options(std::span<const std::string> argv, const os::StartOptions& o) override {
    // Copies the arguments, because the span only views the caller's storage and the record is
    // read after the call.
    Start s{{argv.begin(), argv.end()}, o};
    std::string line = o.wait == os::Wait::ForExit ? (o.hidden ? "start hidden waited [" : "start waited [")
                                                   : "start detached [";
    for (std::size_t i = 0; i < argv.size(); ++i) line += (i == 0 ? "" : " ") + ui::quoted(argv[i]);
    line += "]";
    os::StartResult r;
    // Compares argv[0] exactly. The early return still records the start but leaves the scripted
    // statuses untouched; an empty argv counts as started.
    if (!argv.empty() && missing_.count(argv[0]) != 0) {
      r.error = ENOENT;
      if (transcript_ != nullptr) transcript_->note(line + " -> not found");
      starts.push_back(std::move(s));
      return r;
    }
    r.started = true;
    // Only waited starts use up statuses, oldest first, then get 0. After push_exit_status(3), a
    // detached start takes nothing, the next waited one gets 3 and the one after it 0.
    if (o.wait == os::Wait::ForExit) {
      r.exit_status = 0;
      if (!statuses_.empty()) {
        r.exit_status = statuses_.front();
        statuses_.pop_front();
      }
      line += " -> " + std::to_string(r.exit_status);
    }
    if (transcript_ != nullptr) transcript_->note(line);
    starts.push_back(std::move(s));
    return r;
  }
  void push_exit_status(int s) { statuses_.push_back(s); }
  void set_missing(const std::string& program) { missing_.insert(program); }
  std::vector<Start> starts;

 private:
  ui::HeadlessBackend* transcript_;
  std::deque<int> statuses_;
  std::set<std::string> missing_;
};

class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Reset_Backend();
    ui::Reset_Resources();
    ui::Reset_Dialogs();
    ui::Reset_Widgets();
    ui::Reset_Services();
    os::Reset_Process_Runner();
    os::Reset_Arguments();
    tavelox::messages::Reset_Messages_State();
    tb::Reset_Toolbar();
    // Must be saved before the move into the scratch directory, or TearDown could not return.
    old_dir_ = fs::current_path();
    const char* home = std::getenv("HOME");
    // Copied at once, since changing HOME below may invalidate the pointer. An unset variable
    // leaves the optional empty, and TearDown then unsets it again.
    if (home != nullptr) old_home_ = home;
    const char* z = std::getenv("ZENTHROP");
    if (z != nullptr) old_zenthrop_ = z;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Names of parameterised tests hold slashes, which would otherwise make nested folders. The
    // process number in the path keeps parallel runs apart.
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / ("toolbar_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "work");
    fs::current_path(dir_ / "work");
    os::set_env("HOME", (dir_ / "home").string());
    os::set_env("ZENTHROP", std::nullopt);
    ui::set_backend(headless_);
    headless_.reset();
    // Has to follow Reset_Resources, which would otherwise clear what is installed here.
    tb::Install_Resources();
  }
  void TearDown() override {
    // Leaves the scratch tree first, since some systems refuse to delete the current directory.
    fs::current_path(old_dir_);
    os::set_env("HOME", old_home_);
    os::set_env("ZENTHROP", old_zenthrop_);
    ui::Reset_Backend();
    os::Reset_Process_Runner();
    tb::Reset_Toolbar();  // with the tool bar's pictures, when a test opened the window
    std::error_code ec;
    // With the error code, a failed clean-up does not throw and so does not fail the test.
    fs::remove_all(dir_, ec);
  }

  static void write_file(const fs::path& p, const std::string& text) {
    // A bare file name has an empty parent, which create_directories would not accept, so "." is
    // used.
    fs::create_directories(p.parent_path().empty() ? fs::path(".") : p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so check that it exists where this
    // matters.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The lines of the transcript that start with prefix.
  std::vector<std::string> lines_with(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : headless_.transcript())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  fs::path work() const { return dir_ / "work"; }
  fs::path home() const { return dir_ / "home"; }

  ui::HeadlessBackend headless_;
  fs::path dir_;

 private:
  fs::path old_dir_;
  std::optional<std::string> old_home_;
  std::optional<std::string> old_zenthrop_;
};

}  // namespace toolbar_test

#endif
