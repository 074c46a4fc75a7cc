// vellumar's 3-D model window and generic window over the wxWidgets kit
// (label gui: under xvfb-run; skipped without a display).
// - The model window is one window: the GL canvas fills the kit's model
//   window (no second top-level window), the screen inside it shows the
//   model (far from the plain background), and a resize of the window
//   resizes the canvas and the model's frame.
// - A close of the main window (the frame's own close, as the window
//   manager's button gives it) while the model or the generic window is
//   open ends the program's loop; the model window's own close button ends
//   the model window only.
// - The light and observer dialogs show their track bars by their labels.
// PLOT_VELLUMAR_CAPTURE names a folder for the screen captures looked at.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "platform/gfx/gfx_file.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/gl/gl_wx_canvas.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "plot/profile_tools/records/profile_tools_records.h"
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

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace plot::shell {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace pt = plot::profile_tools;
namespace glwx = platform::gl::wx;

bool model_toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "plot_vellumar_model_gui_tests";
  static char* argv[] = {name, nullptr};
  return ui::wx::start_toolkit(1, argv);
}

ui::wx::WxBackend* g_kit = nullptr;
std::unique_ptr<glwx::CanvasContext> g_model_canvas;
int g_model_paints = 0;

// As vellumar's own: the canvas stands in for the model window's area.
platform::gl::Context* model_canvas_for(int window, int width, int height) {
  glwx::CanvasSpec spec;
  spec.placement = glwx::Placement::InWindow;
  spec.kit = g_kit;
  spec.window = window;
  spec.window_width = spec.width = width;
  spec.window_height = spec.height = height;
  g_model_canvas = std::make_unique<glwx::CanvasContext>(spec);
  if (!g_model_canvas->valid()) {
    ADD_FAILURE() << g_model_canvas->error();
    g_model_canvas.reset();
    return nullptr;
  }
  g_model_canvas->on_paint([] {
    views::model3d::Model3D_Render();
    ++g_model_paints;
  });
  g_model_canvas->on_mouse(window, [](const ui::Message& m) {
    if (g_kit != nullptr) g_kit->queue_message(m);
  });
  g_model_canvas->on_close([window] {
    if (g_kit != nullptr) g_kit->queue_message(ui::Message::close(window));
  });
  return g_model_canvas.get();
}
void model_canvas_release(int) { g_model_canvas.reset(); }

void six_gui_profiles(std::string_view = {}) {
  for (int j = 1; j <= 6; ++j) {
    const int slot = pt::Append_Profile_Slot();
    auto& m = pt::Profile_Table().Mono(slot);
    m.Npts = 200;
    m.X.resize(200);
    m.Y.resize(200);
    for (int i = 0; i < 200; ++i) {
      const float d = static_cast<float>(i) - 40.0f - 20.0f * static_cast<float>(j);
      m.X[static_cast<std::size_t>(i)] = 10.0f + 0.25f * static_cast<float>(i);
      m.Y[static_cast<std::size_t>(i)] = 10.0f + 100.0f * std::exp(-d * d / 50.0f);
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

// The screen inside rect, by ImageMagick's import (written under the
// capture folder when one is named).
platform::gfx::Raster capture_screen(const ui::wx::ScreenRect& at, int screen_w, int screen_h, const std::string& name) {
  const std::string file = (fs::temp_directory_path() / ("vellumar_model_gui_" + std::to_string(::getpid()) + ".rgb")).string();
  const platform::os::StartResult r = platform::os::start_program(
      {"import", "-window", "root", "-depth", "8", "rgb:" + file}, platform::os::Wait::ForExit);
  EXPECT_TRUE(r.started) << "ImageMagick's import is missing";
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> shot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(file);
  platform::gfx::Raster out(std::max(at.width, 1), std::max(at.height, 1));
  if (shot.size() != static_cast<std::size_t>(screen_w) * static_cast<std::size_t>(screen_h) * 3u) {
    ADD_FAILURE() << "capture of " << shot.size() << " bytes";
    return out;
  }
  platform::gfx::Raster screen(screen_w, screen_h);
  for (int y = 0; y < screen_h; ++y)
    for (int x = 0; x < screen_w; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(screen_w) + static_cast<std::size_t>(x)) * 3u;
      screen.set(x, y, platform::gfx::rgb(shot[i], shot[i + 1], shot[i + 2]));
    }
  for (int y = 0; y < at.height; ++y)
    for (int x = 0; x < at.width; ++x) out.set(x, y, screen.at(at.x + x, at.y + y));
  if (const char* dir = std::getenv("PLOT_VELLUMAR_CAPTURE")) {
    platform::gfx::write_png(screen, std::string(dir) + "/" + name + ".png");
  }
  return out;
}

// Pixels far from the model window's grey background (192, 192, 192).
long model_pixels(const platform::gfx::Raster& r) {
  long n = 0;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) {
      const platform::gfx::Colour c = r.at(x, y);
      const int red = static_cast<int>(c & 255u), green = static_cast<int>((c >> 8) & 255u),
                blue = static_cast<int>((c >> 16) & 255u);
      if (std::abs(red - 192) + std::abs(green - 192) + std::abs(blue - 192) > 60) ++n;
    }
  return n;
}

int shown_top_level_windows() {
  int n = 0;
  for (wxWindow* w : wxTopLevelWindows)
    if (w->IsShown()) ++n;
  return n;
}

class VellumarModelGui : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!model_toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
    old_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("vellumar_model_gui_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home" / ".zts");
    const char* home = std::getenv("HOME");
    saved_home_ = home ? home : "";
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    fs::current_path(root_);
    ui::Reset_Widgets();
    ui::Reset_Dialogs();
    ui::Reset_Resources();
    platform::gfx::Reset_Graphics();
    pt::Reset_Profile_Table();
    views::Reset_Plot_State();
    Reset_Preferences();
    Reset_Shell_State();
    Reset_Program_State();
    views::model3d::Reset_Model3D();
    views::generic::Reset_Generic_Graphics();
    g_model_paints = 0;
    // A preferences file, so that no modal box waits at start.
    Set_Default_Preferences();
    int status = -1;
    std::string message;
    Write_Preferences_File_To((root_ / "home" / ".zts" / "vlmar050.set").string(), status, message);
    ASSERT_EQ(status, 0) << message;
    Reset_Preferences();
  }
  void TearDown() override {
    if (root_.empty()) return;
    Set_Model_Canvas(nullptr, nullptr);
    Set_Data_File_Opener(nullptr);
    g_kit = nullptr;
    fs::current_path(old_);
    ::setenv("HOME", saved_home_.c_str(), 1);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path old_, root_;
  std::string saved_home_;
};

TEST_F(VellumarModelGui, ModelFillsItsOwnWindowAndFollowsItsResize) {
  ui::wx::WxBackend b;
  g_kit = &b;
  ui::ScopedBackend use(b);
  Set_Model_Canvas(&model_canvas_for, &model_canvas_release);
  Set_Data_File_Opener(&six_gui_profiles);
  const int screen_w = b.screen_info(ui::kScreenWidth);
  const int screen_h = b.screen_info(ui::kScreenHeight);
  int windows_shown = 0;
  ui::wx::ScreenRect area, canvas_at, resized_area;
  long drawn = 0, drawn_resized = 0;
  int canvas_w = 0, canvas_h = 0, paints_before_resize = 0, paints_after_resize = 0;
  b.post_command_after(kCmdModel3D, 800);
  b.run_after(2300, [&] {
    const int w = views::model3d::Model3D().window;
    windows_shown = shown_top_level_windows();
    area = b.screen_rect(w);
    if (g_model_canvas) canvas_at = g_model_canvas->screen_rect();
    drawn = model_pixels(capture_screen(canvas_at, screen_w, screen_h, "model_window"));
    paints_before_resize = g_model_paints;
    if (auto* host = static_cast<wxWindow*>(b.native_window(w))) host->SetClientSize(640, 480);
  });
  b.run_after(3600, [&] {
    resized_area = b.screen_rect(views::model3d::Model3D().window);
    if (g_model_canvas) {
      canvas_w = g_model_canvas->width();
      canvas_h = g_model_canvas->height();
      drawn_resized = model_pixels(capture_screen(g_model_canvas->screen_rect(), screen_w, screen_h, "model_resized"));
    }
    paints_after_resize = g_model_paints;
  });
  b.post_command_after(views::model3d::kCmdExit, 4200);
  b.post_command_after(40005, 5000);  // Exit of the main window
  const std::vector<std::string> args{"six.dat"};
  EXPECT_EQ(Plotting_Main(args), 0);
  // The main window and the model window: no window of the canvas's own.
  EXPECT_EQ(windows_shown, 2);
  EXPECT_EQ(area.width, 800);
  EXPECT_EQ(area.height, 600);
  EXPECT_EQ(canvas_at.x, area.x);
  EXPECT_EQ(canvas_at.y, area.y);
  EXPECT_EQ(canvas_at.width, area.width);
  EXPECT_EQ(canvas_at.height, area.height);
  EXPECT_GT(drawn, 800L * 600L / 50L) << "the model is not on the screen";
  EXPECT_EQ(resized_area.width, 640);
  EXPECT_EQ(resized_area.height, 480);
  EXPECT_EQ(canvas_w, 640);
  EXPECT_EQ(canvas_h, 480);
  EXPECT_GT(paints_after_resize, paints_before_resize);
  EXPECT_GT(drawn_resized, 640L * 480L / 50L);
  EXPECT_EQ(g_model_canvas, nullptr);
  EXPECT_EQ(views::model3d::Model3D().window, 0);
}

// The light and the observer dialogs of the model window on screen: each
// track bar stands by its label, in the labels' order (light: elevation,
// rotation; observer: rotation, distance, elevation), wide enough to drag
// and whole on the screen; the position picture (300 x 100) is shown whole.
TEST_F(VellumarModelGui, PositionDialogsShowTheirTrackBarsInTheLabelsOrder) {
  ui::wx::WxBackend b;
  g_kit = &b;
  ui::ScopedBackend use(b);
  Set_Model_Canvas(&model_canvas_for, &model_canvas_release);
  Set_Data_File_Opener(&six_gui_profiles);
  const int screen_w = b.screen_info(ui::kScreenWidth);
  const int screen_h = b.screen_info(ui::kScreenHeight);
  std::vector<ui::wx::ScreenRect> light, view;
  ui::wx::ScreenRect light_picture, view_picture;
  const auto bars = [&](std::vector<int> numbers, const std::string& name) {
    std::vector<ui::wx::ScreenRect> out;
    for (int n : numbers) out.push_back(b.control_rect(n));
    capture_screen({0, 0, screen_w, screen_h}, screen_w, screen_h, name);
    return out;
  };
  b.post_command_after(kCmdModel3D, 800);
  b.post_command_after(views::model3d::kCmdLight, 2000);
  b.run_after(3000, [&] {
    light = bars({1258, 1259}, "light_dialog");
    light_picture = b.control_rect(views::model3d::kLightPicture);
    b.press_modeless_button(views::model3d::kDialogLight, ui::kButtonCancel);
  });
  b.post_command_after(views::model3d::kCmdView, 3600);
  b.run_after(4600, [&] {
    view = bars({1265, 1262, 1263}, "observer_dialog");
    view_picture = b.control_rect(views::model3d::kViewPicture);
    b.press_modeless_button(views::model3d::kDialogView, ui::kButtonCancel);
  });
  b.post_command_after(views::model3d::kCmdExit, 5400);
  b.post_command_after(40005, 6200);  // Exit of the main window
  const std::vector<std::string> args{"six.dat"};
  EXPECT_EQ(Plotting_Main(args), 0);
  for (const auto* shown : {&light, &view}) {
    ASSERT_FALSE(shown->empty());
    for (std::size_t k = 0; k < shown->size(); ++k) {
      const ui::wx::ScreenRect& r = (*shown)[k];
      SCOPED_TRACE(k);
      EXPECT_GE(r.width, 150) << "too narrow to drag";
      EXPECT_GT(r.height, 0);
      EXPECT_GE(r.x, 0);
      EXPECT_GE(r.y, 0);
      EXPECT_LE(r.x + r.width, screen_w);
      EXPECT_LE(r.y + r.height, screen_h);
      if (k > 0) {
        EXPECT_GE(r.y, (*shown)[k - 1].y + (*shown)[k - 1].height) << "not in the labels' order";
      }
    }
  }
  for (const ui::wx::ScreenRect& p : {light_picture, view_picture}) {
    EXPECT_GE(p.width, 300);
    EXPECT_GE(p.height, 100) << "the picture's lower part is cut";
  }
  EXPECT_EQ(views::model3d::Model3D().window, 0);
}

// The model window's own close button ends the model window only.
TEST_F(VellumarModelGui, ModelWindowCloseButtonEndsTheModelWindowOnly) {
  ui::wx::WxBackend b;
  g_kit = &b;
  ui::ScopedBackend use(b);
  Set_Model_Canvas(&model_canvas_for, &model_canvas_release);
  Set_Data_File_Opener(&six_gui_profiles);
  bool model_open = false, model_closed = false, main_open = false;
  b.post_command_after(kCmdModel3D, 800);
  b.run_after(2300, [&] {
    const int w = views::model3d::Model3D().window;
    model_open = w != 0;
    if (auto* frame = static_cast<wxWindow*>(b.native_window(w))) frame->Close();
  });
  b.run_after(3300, [&] {
    model_closed = views::model3d::Model3D().window == 0 && g_model_canvas == nullptr;
    main_open = b.main_window_open() && Program().Running;
  });
  b.post_command_after(40005, 3600);
  // The model window still open long after: end the program so the test ends.
  b.run_after(8000, [&] {
    b.queue_message(ui::Message::close());
    b.queue_message(ui::Message::close());
  });
  const std::vector<std::string> args{"six.dat"};
  EXPECT_EQ(Plotting_Main(args), 0);
  EXPECT_TRUE(model_open);
  EXPECT_TRUE(model_closed);
  EXPECT_TRUE(main_open);
}

struct Gui_Close_Case {
  const char* name;
  int command;
};
void PrintTo(const Gui_Close_Case& c, std::ostream* os) { *os << c.name; }

class VellumarMainCloseGui : public VellumarModelGui, public ::testing::WithParamInterface<Gui_Close_Case> {};

TEST_P(VellumarMainCloseGui, FrameCloseWhileTheWindowIsOpenEndsTheProgram) {
  ui::wx::WxBackend b;
  g_kit = &b;
  ui::ScopedBackend use(b);
  Set_Model_Canvas(&model_canvas_for, &model_canvas_release);
  Set_Data_File_Opener(&six_gui_profiles);
  bool window_open = false, closed_in_time = true;
  b.post_command_after(GetParam().command, 800);
  b.run_after(2300, [&] {
    window_open = views::model3d::Model3D().window != 0 || views::generic::Generic_State().window != 0;
    // The frame's own close, as the window manager's close button.
    if (auto* frame = static_cast<wxWindow*>(b.native_window(ui::kMainWindow))) frame->Close();
  });
  // Still running long after: the close was lost; end it so the test ends.
  b.run_after(8000, [&] {
    closed_in_time = false;
    b.queue_message(ui::Message::close());
    b.queue_message(ui::Message::close());
  });
  const std::vector<std::string> args{"six.dat"};
  EXPECT_EQ(Plotting_Main(args), 0);
  EXPECT_TRUE(window_open);
  EXPECT_TRUE(closed_in_time) << "the program went on after the main window's close";
  EXPECT_FALSE(Program().Running);
  EXPECT_FALSE(b.main_window_open());
  EXPECT_EQ(g_model_canvas, nullptr);
  EXPECT_EQ(views::model3d::Model3D().window, 0);
  EXPECT_EQ(views::generic::Generic_State().window, 0);
  for (const std::string& e : b.errors()) std::printf("kit: %s\n", e.c_str());
}

INSTANTIATE_TEST_SUITE_P(Windows, VellumarMainCloseGui,
                         ::testing::Values(Gui_Close_Case{"Model", kCmdModel3D},
                                           Gui_Close_Case{"Generic", kCmdGenericGraphics}),
                         [](const ::testing::TestParamInfo<Gui_Close_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace plot::shell
