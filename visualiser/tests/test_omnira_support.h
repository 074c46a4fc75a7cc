// Shared set-up of Omnira's tests: a headless backend, a scratch folder
// made current (and HOME, so that the settings file lands there, and TMPDIR,
// so that the program's temporary files do), every module state reset, the
// fixtures copied in, and helpers for transcripts, golden files and the
// rasters of the drawing window.
#ifndef TAVELOX_VISUALISER_TESTS_OMNIRA_SUPPORT_H
#define TAVELOX_VISUALISER_TESTS_OMNIRA_SUPPORT_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/messages.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "structure_factors/sfac.h"
#include "testing/test_support_temp_folder.h"
#include "visualiser/omnira.h"
#include "visualiser/omnira_internal.h"

namespace omnira_test {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace gfx = platform::gfx;
namespace om = tavelox::visualiser::omnira;
namespace vis = tavelox::visualiser;

inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
inline fs::path data_dir() { return fs::path(TAVELOX_TEST_DATA); }

// Every state the program keeps, as at a fresh start.
inline void reset_omnira() {
  ui::Reset_Services();
  ui::Reset_Widgets();
  ui::Reset_Dialogs();
  gfx::Reset_Graphics();
  tavelox::messages::Reset_Messages_State();
  vis::Reset_Visualiser();
  tavelox::structure_factors::Reset_Sfac();
  om::State() = om::Omnira_State{};
  om::Reset_Visualiser_State();
  om::detail::Draw_Window() = ui::kMainWindow;
  om::detail::Drag_Button() = 1;
}

class Omnira_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    home_ = std::getenv("HOME") != nullptr ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    // One test at a time in a process: the process id names the folder, kept
    // short for the settings file's 80-column lines that hold its path.
    dir_ = fs::temp_directory_path() / ("omnira_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "tmp");
    fs::current_path(dir_);
    platform::os::set_env("HOME", (dir_ / "home").string());
    tmp_.emplace(dir_ / "tmp");
    for (const char* f : {"fcubic.tvl", "fcubic.hkl"}) fs::copy_file(data_dir() / f, dir_ / f);
    reset_omnira();
  }
  void TearDown() override {
    fs::current_path(start_);
    platform::os::set_env("HOME", home_);
    tmp_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
    reset_omnira();
  }
  // Opens the main window and runs the loop's start steps.
  void start() {
    om::Open_Main_Window();
    om::Start_Loop();
  }
  // Serves the script's messages as the loop does; false when the loop ended.
  bool run(int messages) {
    for (int i = 0; i < messages; ++i)
      if (!om::Dispatch_Message(ui::wait_message())) return false;
    return true;
  }
  // Open through the menu with the file selector answered.
  void open(const std::string& file) {
    h_.push_file_answer((dir_ / file).string());
    om::Menu_Command(om::kOpen);
  }
  std::vector<std::string> transcript_with(std::string_view text) const {
    std::vector<std::string> out;
    for (const std::string& l : h_.transcript())
      if (l.find(text) != std::string::npos) out.push_back(l);
    return out;
  }
  // The transcript equals the golden file (OMNIRA_WRITE_GOLDEN=1 writes it
  // into the source tree's data folder instead, to be checked by hand).
  void expect_golden(const std::string& name, std::string text) {
    const fs::path p = data_dir() / name;
    const std::string d = dir_.string();
    for (std::size_t q = text.find(d); q != std::string::npos; q = text.find(d, q)) text.replace(q, d.size(), "{dir}");
    // The tool bar's button states repeat the menu states the transcript
    // already has; layers that write them and layers that do not compare alike.
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      end = end == std::string::npos ? text.size() : end + 1;
      const std::string_view line(text.data() + start, end - start);
      if (line.rfind("tool bar 30101 button ", 0) != 0) kept.append(line);
      start = end;
    }
    text = kept;
    if (std::getenv("OMNIRA_WRITE_GOLDEN") != nullptr) {
      write_text(p, text);
      return;
    }
    EXPECT_EQ(text, read_text(p)) << "golden file " << p;
  }
  // The drawing window's raster equals the golden PNG (written instead
  // with OMNIRA_WRITE_GOLDEN=1, to be looked at by hand).
  void expect_golden_png(const std::string& name) {
    const ui::HeadlessWindow* w = drawing();
    ASSERT_NE(w, nullptr);
    gfx::Raster r(w->size.width, w->size.height);
    ASSERT_EQ(r.rgba().size(), w->rgba.size());
    std::copy(w->rgba.begin(), w->rgba.end(), r.rgba().begin());
    const fs::path p = data_dir() / name;
    if (std::getenv("OMNIRA_WRITE_GOLDEN") != nullptr) {
      gfx::write_png(r, p.string());
      return;
    }
    const std::optional<gfx::Raster> g = gfx::read_png(p.string());
    ASSERT_TRUE(g.has_value()) << p;
    EXPECT_TRUE(g->rgba().size() == r.rgba().size() && std::equal(g->rgba().begin(), g->rgba().end(), r.rgba().begin()))
        << "the drawing differs from " << p;
  }
  // The drawing window's raster as the headless backend shows it.
  const ui::HeadlessWindow* drawing() const { return h_.window(om::detail::Draw_Window()); }
  // The colour 0xRRGGBB... of the window pixel (x, y) as the kit's number.
  gfx::Colour pixel(int x, int y) const {
    const ui::HeadlessWindow* w = drawing();
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w->size.width) +
                           static_cast<std::size_t>(x)) * 4u;
    return gfx::rgb(w->rgba[i], w->rgba[i + 1], w->rgba[i + 2]);
  }

  ui::HeadlessBackend h_;
  ui::ScopedBackend use_{h_};
  fs::path start_;
  fs::path dir_;
  std::optional<std::string> home_;
  std::optional<tavelox::test_support::Temp_Dir_Redirect> tmp_;  // TMPDIR at dir_/tmp
};

}  // namespace omnira_test

#endif
