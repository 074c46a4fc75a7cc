// Plot_ReMake and the limits: the band of Bragg ticks of a refinement
// profile, mixed x-spaces, x limits cut by excluded regions, the graph kind
// by the number of profiles, "Focus" and its PRF band.
#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "test_views_support.h"

namespace plot::views {
namespace {

namespace pt = plot::profile_tools;
using test::add_profile;

// Builds small profiles with known points, runs Plot_ReMake or Calc_Graph_Y_Limits on them, and
// compares the limits, tick band, menu states and mark tables left in the shared state with values
// worked out by hand. The tests set fields through Plot() and the profile table before the call
// and read results back through Plot() and Menu_States(). Order matters within a test: the profile
// and its phase count or excluded regions come first, then Plot_ReMake, and only then a narrower
// window for Calc_Graph_Y_Limits.
float ramp(int i) { return 10.0f + static_cast<float>(i % 50); }

// A command with no entry, or with its enabled state unset, reads as false, so
// EXPECT_FALSE(enabled(c)) also passes for an item that was never touched.
bool enabled(int cmd) {
  auto it = Menu_States().find(cmd);
  return it != Menu_States().end() && it->second.enabled.value_or(false);
}

TEST(PlotReMake, ThreePhaseBandAndTicks) {
  const int s = add_profile(200, 10.0f, 0.1f, ramp, "PRF");
  pt::Profile_Table().Prf(s).Nphases = 3;
  Plot_ReMake();
  const Plot_State& p = Plot();
  // ramp runs over 10..59 in 200 points, so R = 59 - 10 = 49; Win_Ymin is then 10 - 9.8 = 0.2 and
  // PRF_Base 10 - 6.86 = 3.14.
  const float R = 49.0f, ymin = 10.0f;
  EXPECT_TRUE(p.PRF_Present);
  EXPECT_EQ(p.ProfilePRFactive, 1);
  EXPECT_FLOAT_EQ(p.Win_Ymin, ymin - 0.2f * R);
  EXPECT_FLOAT_EQ(p.Win_Ymax, ymin + R + 0.05f * R);
  EXPECT_FLOAT_EQ(p.PRF_Base, ymin - 0.14f * R);
  // The band of 0.14 R is divided into 20 + 8 * phases steps: 44 for three phases, 36 for the two
  // phases further down.
  const float step = 0.14f * R / 44.0f;
  EXPECT_FLOAT_EQ(p.Tick_Step, step);
  // Measured from the base, phase 1 spans steps 27 to 34 (44 - 17 and 44 - 10); two phases further
  // down, 27 - 16 = 11 is the low end of phase 3.
  EXPECT_NEAR(p.PRF_Base + p.Tick_Low[1], p.PRF_Base + 0.14f * R - 17 * step, 1e-4);
  EXPECT_NEAR(p.PRF_Base + p.Tick_High[1], p.PRF_Base + 0.14f * R - 10 * step, 1e-4);
  // Last phase ends 11 steps above the base; phases 8 steps apart.
  EXPECT_NEAR(p.Tick_Low[3], 11 * step, 1e-4);
  EXPECT_NEAR(p.Tick_High[1] - p.Tick_High[2], 8 * step, 1e-4);
  EXPECT_EQ(p.Graph_Kind.trimmed(), "single");
  for (int c : {kCmdCalc40024, kCmdFitEnable, kCmdFitDisabled, kCmdHklGen, kCmdCalc40215}) EXPECT_FALSE(enabled(c));
  EXPECT_TRUE(enabled(kCmdOpenPrf));
  EXPECT_GE(p.Graph_Calls, 1);
}

TEST(PlotReMake, MixedXspacesDisableBothItems) {
  add_profile(20, 10.0f, 1.0f, ramp, "RAW", "2theta");
  add_profile(20, 1000.0f, 10.0f, ramp, "RAW", "TOF");
  Plot_ReMake();
  EXPECT_TRUE(Plot().Xspace_Mixed);
  EXPECT_FALSE(enabled(kCmd2Theta));
  EXPECT_FALSE(enabled(kCmdTof));
  EXPECT_EQ(Plot().Graph_Kind.trimmed(), "multi");
  // The range is the union of both profiles: 10..29 and 1000..1190.
  EXPECT_FLOAT_EQ(Plot().Data_Xmin, 10.0f);
  EXPECT_FLOAT_EQ(Plot().Data_Xmax, 1190.0f);
}

TEST(PlotReMake, AgreeingXspacesEnableTheirItem) {
  struct Case {
    const char* scat;
    bool two_theta, tof;
  };
  for (const Case c : {Case{"2theta", true, false}, Case{"TOF", false, true}, Case{"Energy", false, false}}) {
    SCOPED_TRACE(c.scat);
    // The cases share one test body, so the table and the graph kind are put back by hand;
    // otherwise the second case would still hold the first one's profiles and be mixed.
    pt::Empty_Profile_Table();
    Plot().Graph_Kind = "none";
    add_profile(20, 10.0f, 1.0f, ramp, "RAW", c.scat);
    add_profile(20, 12.0f, 1.0f, ramp, "RAW", c.scat);
    Plot_ReMake();
    EXPECT_FALSE(Plot().Xspace_Mixed);
    EXPECT_EQ(enabled(kCmd2Theta), c.two_theta);
    EXPECT_EQ(enabled(kCmdTof), c.tof);
  }
}

TEST(PlotReMake, ExcludedRegionsCutTheXRange) {
  Graph_Prefs().Cut_X_By_Excluded = true;
  const int s = add_profile(100, 5.0f, 1.0f, ramp);  // 5 .. 104
  auto& prf = pt::Profile_Table().Prf(s);
  prf.Nexcl = 3;
  prf.Excl_Min[0] = 0.0f;  // starts at 0: always counts
  prf.Excl_Max[0] = 8.0f;
  // 7 lies above the data's start at 5, so this region counts only because the first one has
  // already moved the lower limit to 8; it then moves it to 12.
  prf.Excl_Min[1] = 7.0f;  // starts below the cut lower limit
  prf.Excl_Max[1] = 12.0f;
  prf.Excl_Min[2] = 95.0f;
  prf.Excl_Max[2] = 200.0f;
  Plot_ReMake();
  EXPECT_FLOAT_EQ(Plot().Data_Xmin, 12.0f);
  EXPECT_FLOAT_EQ(Plot().Data_Xmax, 95.0f);
  // The start values are all wrong on purpose of the check: they differ from the expected 12, 95
  // and false, so the call must write each of them.
  float lo = 0, hi = 0;
  bool empty = true;
  Calc_Excluded_X_Limits(lo, hi, empty);
  EXPECT_FLOAT_EQ(lo, 12.0f);
  EXPECT_FLOAT_EQ(hi, 95.0f);
  EXPECT_FALSE(empty);
  // Regions over everything: the uncut range stays.
  prf.Excl_Min[2] = 10.0f;
  Plot().Graph_Kind = "none";
  Plot_ReMake();
  EXPECT_FLOAT_EQ(Plot().Data_Xmin, 5.0f);
  EXPECT_FLOAT_EQ(Plot().Data_Xmax, 104.0f);
}

TEST(PlotReMake, OneProfileLeftEmptiesMarkTables) {
  add_profile(20, 10.0f, 1.0f, ramp);
  add_profile(20, 10.0f, 1.0f, ramp);
  Plot_ReMake();
  Set_Graph_Calculation(3);
  Plot().Background_Points = {{1, 2}, {3, 4}};
  Plot().Peak_Marks = {{1, 2, 3}};
  Plot().HKLGen_Refl = {{1, 2}};
  Plot().Fit_Peaks[0].in_use = true;
  // Slots count from 1, so this removes the second profile and leaves the first.
  const int two[] = {2};
  pt::Delete_Profiles(two);
  Plot().Graph_Kind = "single";
  Plot_ReMake();
  EXPECT_EQ(Plot().Graph_Kind.trimmed(), "single");
  EXPECT_EQ(Plot().Calc_Mode, 0);
  EXPECT_TRUE(Plot().Background_Points.empty());
  EXPECT_TRUE(Plot().Peak_Marks.empty());
  EXPECT_TRUE(Plot().HKLGen_Refl.empty());
  EXPECT_FALSE(Plot().Fit_Peaks[0].in_use);
}

TEST(PlotReMake, InvalidKindIsAFault) {
  add_profile(20, 10.0f, 1.0f, ramp);
  Plot().Graph_Kind = "calculation";
  EXPECT_THROW(Plot_ReMake(), std::logic_error);
}

TEST(PlotReMake, NothingLoadedShowsTitleScreen) {
  Plot_ReMake();
  ASSERT_NE(Plot().Plot_Bitmap, 0);
  const auto* r = platform::gfx::picture_raster(Plot().Plot_Bitmap);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->at(5, 5), static_cast<platform::gfx::Colour>(colour_of(130, 200, 130)));
}

TEST(FocusLimits, EmptyWindowKeepsLimits) {
  add_profile(50, 10.0f, 1.0f, ramp);
  Plot_ReMake();
  // The points lie at x = 10..59, so no point falls in 100..200 and there is no y range to take.
  Plot().Win_Xmin = 100.0f;
  Plot().Win_Xmax = 200.0f;
  const float y0 = Plot().Win_Ymin, y1 = Plot().Win_Ymax;
  Calc_Graph_Y_Limits();
  EXPECT_FLOAT_EQ(Plot().Win_Ymin, y0);
  EXPECT_FLOAT_EQ(Plot().Win_Ymax, y1);
}

TEST(FocusLimits, VisiblePointsAndBand) {
  // y = i on x = i: the window 10 < x < 20 holds y 11..19.
  const int s = add_profile(50, 0.0f, 1.0f, [](int i) { return static_cast<float>(i); }, "PRF");
  pt::Profile_Table().Prf(s).Nphases = 2;
  Plot_ReMake();
  Plot().Win_Xmin = 10.0f;
  Plot().Win_Xmax = 20.0f;
  struct Case {
    bool diff, ticks;
  };
  for (const Case c : {Case{true, true}, Case{false, false}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message() << c.diff << c.ticks);
    Plot().Show_Diff = c.diff;
    Plot().Show_Ticks = c.ticks;
    Calc_Graph_Y_Limits();
    // The 0.4 is 5% of the visible range 19 - 11. Unlike the Plot_ReMake figures above, the band
    // is taken from the padded range: 0.14 * (19.4 - 10.6) = 1.232.
    const float ymin5 = 11.0f - 0.4f, ymax = 19.0f + 0.4f;
    const float band = 0.14f * (ymax - ymin5);
    EXPECT_FLOAT_EQ(Plot().Win_Ymax, ymax);
    EXPECT_NEAR(Plot().PRF_Base, ymin5 - band, 1e-5);
    EXPECT_NEAR(Plot().Tick_Step, band / 36.0f, 1e-6);
    // With the difference curve the window reaches down to 10.6 - 1.76 = 8.84; with ticks alone it
    // stops at the low end of the last phase, 11 of 36 steps above the base, about 9.74; with
    // neither it stops at 10.6.
    const float expected = c.diff ? ymin5 - 0.2f * (ymax - ymin5)
                           : c.ticks ? ymin5 - band + (band - 25.0f * band / 36.0f)
                                     : ymin5;
    EXPECT_NEAR(Plot().Win_Ymin, expected, 1e-4);
  }
}

TEST(FocusLimits, NoPhaseTicksStopAtTheBase) {
  add_profile(50, 0.0f, 1.0f, [](int i) { return static_cast<float>(i); }, "PRF");
  Plot_ReMake();
  Plot().Show_Diff = false;
  Plot().Show_Ticks = true;
  Calc_Graph_Y_Limits();
  EXPECT_FLOAT_EQ(Plot().Win_Ymin, Plot().PRF_Base);
}

TEST(CharSizes, FromTextSize) {
  for (int s : {5, 10, 15, 20}) {
    EXPECT_FLOAT_EQ(Char_Width_From_Size(s), static_cast<float>(s) / 1000.0f);
    EXPECT_FLOAT_EQ(Char_Height_From_Size(s), 2.0f * static_cast<float>(s) / 1000.0f);
  }
}

}  // namespace
}  // namespace plot::views
