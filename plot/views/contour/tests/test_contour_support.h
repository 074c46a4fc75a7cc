// Reset and a fixed set of profiles for the contour tests.
#ifndef PLOT_VIEWS_CONTOUR_TESTS_TEST_CONTOUR_SUPPORT_H
#define PLOT_VIEWS_CONTOUR_TESTS_TEST_CONTOUR_SUPPORT_H

#include <cmath>

#include "plot/views/contour/contour_data.h"
#include "plot/views/tests/test_views_support.h"

namespace plot::views::contour::test {

inline void Reset_Contour_Tests() {
  plot::views::test::Reset_Views_State();
  Reset_Contour_Data();
  Set_Xspace("2theta");
}
inline const bool kContourResetRegistered = tavelox::test_support::register_reset(&Reset_Contour_Tests);

// Profile j (1-based) of n points on x = 10 + 0.5 i: a peak moving with j.
inline int add_peak_profile(int j, int n = 40, float temperature = 0.0f) {
  const int slot = plot::views::test::add_profile(n, 10.0f, 0.5f, [j](int i) {
    const float d = static_cast<float>(i) - 8.0f - 5.0f * static_cast<float>(j);
    return 10.0f + 100.0f * std::exp(-d * d / 8.0f) + static_cast<float>(j);
  });
  plot::profile_tools::Profile_Table().Mono(slot).T_Sample = temperature;
  return slot;
}

}  // namespace plot::views::contour::test

#endif
