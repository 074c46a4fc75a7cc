// A close of vellumar's main window while the 3-D model window or the
// generic-graphics window is open (headless kit): the window's loop ends,
// the main window is closed and the program's loop returns, so a command the
// script still holds after the close is never carried out. Each window
// is tried with the close coming to its own loop and to a dialog's loop
// inside it (the model's observer dialog, the generic window's selection
// dialog of a .seq file).
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_mouse.h"
#include "plot/shell/shell_multi.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/views/generic/generic_state.h"
#include "plot/views/generic/generic_window.h"
#include "plot/views/model3d/model3d.h"
#include "plot/views/model3d/model3d_window.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::shell {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace pt = plot::profile_tools;

// The start-up file's opener: six profiles of 60 points with a peak moving
// from one to the next, shown as the multi-pattern graph.
void six_profiles(std::string_view) {
  for (int j = 1; j <= 6; ++j) {
    const int slot = pt::Append_Profile_Slot();
    auto& m = pt::Profile_Table().Mono(slot);
    m.Npts = 60;
    m.X.resize(60);
    m.Y.resize(60);
    for (int i = 0; i < 60; ++i) {
      const float d = static_cast<float>(i) - 10.0f - 6.0f * static_cast<float>(j);
      m.X[static_cast<std::size_t>(i)] = 10.0f + 0.5f * static_cast<float>(i);
      m.Y[static_cast<std::size_t>(i)] = 10.0f + 100.0f * std::exp(-d * d / 8.0f);
    }
    m.X_Allocated = m.Y_Allocated = true;
    m.X_Min = m.X.front();
    m.X_Max = m.X.back();
    m.Y_Min = 10.0f;
    m.Y_Max = 110.0f;
    m.Scattering_Variable = "2theta";
    pt::Profile_Table().Prf(slot).Kind = "DATA";
    pt::Profile_Table().Prf(slot).Filename = "p" + std::to_string(j) + ".dat";
  }
  views::Set_Xspace("2theta");
  Set_Graph_Multi();
}

struct Close_Case {
  const char* name;
  std::vector<ui::Message> before_close;  // after the program's start, up to the close
  const char* window_title;                // a text of the window's opening
};

void PrintTo(const Close_Case& c, std::ostream* os) { *os << c.name; }

class MainCloseWithWindowOpen : public ::testing::TestWithParam<Close_Case> {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("vellumar_multi_close_" + std::to_string(::getpid()) + "_" + GetParam().name);
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    old_home_ = std::getenv("HOME") != nullptr ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    fs::current_path(root_);
    reset();
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    if (old_home_) {
      ::setenv("HOME", old_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void reset() {
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Dialogs();
    ui::Reset_Resources();
    platform::gfx::Reset_Graphics();
    pt::Reset_Profile_Table();
    views::Reset_Plot_State();
    Reset_Preferences();
    Reset_Shell_State();
    Reset_Program_State();
    Reset_Mouse_State();
    views::model3d::Reset_Model3D();
    views::generic::Reset_Generic_Graphics();
    Reset_Multi_State();
    kit_.reset();
  }
  bool has_text(std::string_view text) const { return kit_.transcript_text().find(text) != std::string::npos; }

  fs::path old_cwd_, root_;
  std::optional<std::string> old_home_;
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

TEST_P(MainCloseWithWindowOpen, ProgramLoopReturnsAndLaterCommandsAreNotRun) {
  const Close_Case& c = GetParam();
  Set_Data_File_Opener(&six_profiles);
  for (const ui::Message& m : c.before_close) kit_.push_event(m);
  kit_.push_event(ui::Message::close());
  // Were the program still running, it would draw the 3-D graph.
  kit_.push_event(ui::Message::menu(kCmdGraph3D));
  const std::vector<std::string> args{"six.dat"};
  EXPECT_EQ(Plotting_Main(args), 0);
  const std::string t = kit_.transcript_text();
  EXPECT_TRUE(has_text(c.window_title)) << t;
  // The main window closed after the close; the later command, if read at
  // all, draws nothing.
  const std::size_t close = t.find("message close 0\n");
  ASSERT_NE(close, std::string::npos) << t;
  EXPECT_NE(t.find("close main window\n", close), std::string::npos) << t;
  const std::size_t later = t.find("message menu 40028", close);
  if (later != std::string::npos) {
    EXPECT_EQ(t.find("picture ", later), std::string::npos) << t.substr(later);
  }
  EXPECT_NE(views::Plot().Graph_Kind.trimmed(), "graph3d");
  EXPECT_FALSE(Program().Running);
  EXPECT_EQ(views::model3d::Model3D().window, 0);
  EXPECT_EQ(views::generic::Generic_State().window, 0);
  // The program's own ending: the recent-files list written on the way out.
  EXPECT_TRUE(fs::exists(root_ / "home" / ".zts")) << t;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, MainCloseWithWindowOpen,
    ::testing::Values(Close_Case{"Model", {ui::Message::menu(kCmdModel3D)}, "menu 30002"},
                      Close_Case{"ModelObserverDialog",
                                 {ui::Message::menu(kCmdModel3D), ui::Message::menu(views::model3d::kCmdView)},
                                 "modeless dialog 123"},
                      Close_Case{"Generic", {ui::Message::menu(kCmdGenericGraphics)}, "Generic Graphics on Vellumar"}),
    [](const ::testing::TestParamInfo<Close_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace plot::shell
