// The main window of the plotting program on the headless kit: title, bars,
// the split with the plot in its child, the title screen put there, a
// profile's graph after Plot_ReMake, and a refused graph kind's message in
// the pane.
#include <string>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_toolbars.h"
#include "plot/shell/shell_window.h"
#include "plot/views/views_state.h"

namespace plot::shell {
namespace {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;

class PlotWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Reset_Widgets();
    platform::gfx::Reset_Graphics();
    pt::Reset_Profile_Table();
    views::Reset_Plot_State();
    Reset_Shell_State();
  }
  void TearDown() override {
    ui::Reset_Widgets();
    platform::gfx::Reset_Graphics();
  }
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

void add_wave() {
  const int s = pt::Append_Profile_Slot();
  auto& m = pt::Profile_Table().Mono(s);
  for (int i = 0; i < 500; ++i) {
    m.X.push_back(10.0f + 0.1f * static_cast<float>(i));
    m.Y.push_back(100.0f + static_cast<float>((i * 13) % 50));
  }
  m.Npts = 500;
  m.X_Min = m.X.front();
  m.X_Max = m.X.back();
  m.Y_Min = 100.0f;
  m.Y_Max = 149.0f;
  m.Scattering_Variable = "2theta";
  pt::Profile_Table().Prf(s).Kind = "RAW";
  pt::Profile_Table().Prf(s).Filename = "wave.dat";
}

TEST_F(PlotWindow, OpensWithBarsAndTheTitleScreenInItsChild) {
  const Plot_Window w = Open_Plot_Window(900, 600);
  EXPECT_TRUE(w.error.empty()) << w.error;
  EXPECT_EQ(w.main, ui::kMainWindow);
  ASSERT_GT(w.picture, 0);
  const std::string t = kit_.transcript_text();
  EXPECT_NE(t.find(ui::quoted(Main_Window_Title())), std::string::npos) << t;
  EXPECT_EQ(Main_Window_Title(), "Vellumar-2006 Version: 0.50-2012");
  EXPECT_EQ(Shown_Toolbars().first, kToolbarNone);
  EXPECT_EQ(Status_Text(5), "none");
  // The title screen fills the child: its picture is the plot's.
  const ui::HeadlessWindow* child = kit_.window(w.picture);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(views::Plot().Window, w.picture);
  EXPECT_EQ(views::Plot().Pixel_Width, child->size.width);
  EXPECT_EQ(views::Plot().Pixel_Height, child->size.height);
  ASSERT_EQ(child->rgba.size(), static_cast<std::size_t>(child->size.width * child->size.height * 4));
  EXPECT_EQ(child->rgba[0], 130);  // the title screen's green (130, 200, 130)
  EXPECT_EQ(child->rgba[1], 200);
}

TEST_F(PlotWindow, GraphAfterLoadingAndRefusedKindInThePane) {
  const Plot_Window w = Open_Plot_Window(900, 600);
  add_wave();
  views::Plot_ReMake();
  EXPECT_EQ(Shown_Toolbars().first, kToolbarSingle);
  EXPECT_EQ(Shown_Toolbars().fourth, kToolbarProfile);
  EXPECT_EQ(Status_Text(5), "single");
  const ui::HeadlessWindow* child = kit_.window(w.picture);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->rgba[0], 150);  // the frame's margin (150, 200, 150)
  Set_Graph_3D();
  views::Plot_Redraw();
  Show_Plot_Messages(w);
  const ui::HeadlessWindow* pane = kit_.window(w.pane);
  ASSERT_NE(pane, nullptr);
  EXPECT_NE(pane->text.find("graph3d"), std::string::npos) << pane->text;
  EXPECT_TRUE(views::Plot().Messages.empty());
}

}  // namespace
}  // namespace plot::shell
