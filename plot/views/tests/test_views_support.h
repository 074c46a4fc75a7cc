// Test support of the views: one reset of the plot state, the x-space, the
// profile table and the kit beneath them, and builders of small profiles.
#ifndef PLOT_VIEWS_TESTS_TEST_VIEWS_SUPPORT_H
#define PLOT_VIEWS_TESTS_TEST_VIEWS_SUPPORT_H

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"
#include "testing/test_support_resets.h"

namespace plot::views::test {

inline void Reset_Views_State() {
  platform::gfx::Reset_Graphics();
  platform::ui::Reset_Backend();
  platform::ui::Reset_Dialogs();
  platform::ui::Reset_Resources();
  plot::profile_tools::Reset_Profile_Table();
  Plot() = Plot_State{};
  Reset_Plot_State();
}

inline const bool kViewsResetRegistered = tavelox::test_support::register_reset(&Reset_Views_State);

// Appends a profile of n points x = x0 + i*dx with y = f(i) to the table.
template <class F>
int add_profile(int n, float x0, float dx, F f, std::string_view kind = "RAW", std::string_view scat = "2theta") {
  namespace pt = plot::profile_tools;
  const int slot = pt::Append_Profile_Slot();
  auto& m = pt::Profile_Table().Mono(slot);
  auto& p = pt::Profile_Table().Prf(slot);
  m.Npts = n;
  m.X.resize(static_cast<std::size_t>(n));
  m.Y.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    m.X[static_cast<std::size_t>(i)] = x0 + dx * static_cast<float>(i);
    m.Y[static_cast<std::size_t>(i)] = f(i);
  }
  m.X_Allocated = m.Y_Allocated = true;
  m.X_Min = m.X.front();
  m.X_Max = m.X.back();
  m.Y_Min = *std::min_element(m.Y.begin(), m.Y.end());
  m.Y_Max = *std::max_element(m.Y.begin(), m.Y.end());
  m.Scattering_Variable = scat;
  p.Kind = kind;
  p.Filename = "profile" + std::to_string(slot) + ".dat";
  return slot;
}

// The picture r against the golden raster at path golden, pixel for pixel;
// with VIEWS_UPDATE_GOLDEN set the golden raster is written instead.
inline void Expect_Golden_Raster(const platform::gfx::Raster& r, const std::string& golden) {
  if (std::getenv("VIEWS_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(platform::gfx::write_png(r, golden));
    GTEST_SKIP() << "golden raster written";
  }
  std::string error;
  const auto want = platform::gfx::read_png(golden, &error);
  ASSERT_TRUE(want) << error;
  const platform::gfx::RasterDifference d = platform::gfx::compare_rasters(r, *want, 0);
  EXPECT_EQ(d.differing, 0) << "largest channel difference " << d.largest;
}

}  // namespace plot::views::test

#endif
