// Reset and a small contour matrix for the model tests.
#ifndef PLOT_VIEWS_MODEL3D_TESTS_TEST_MODEL3D_SUPPORT_H
#define PLOT_VIEWS_MODEL3D_TESTS_TEST_MODEL3D_SUPPORT_H

#include <cmath>
#include <vector>

#include "platform/gfx/gfx_kit.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/views/contour/contour_data.h"
#include "plot/views/model3d/model3d.h"
#include "plot/views/views_xspace.h"
#include "testing/test_support_resets.h"

namespace plot::views::model3d::test {

inline void Reset_Model3D_Tests() {
  platform::gfx::Reset_Graphics();
  plot::profile_tools::Reset_Profile_Table();
  contour::Reset_Contour_Data();
  Reset_Model3D();
  Reset_Xspace();
}
inline const bool kModel3DResetRegistered = tavelox::test_support::register_reset(&Reset_Model3D_Tests);

// An nx x ny matrix over x from x0 to x1 (a bump in the middle), pattern
// numbers 1..ny, and that many profiles counted as loaded.
inline void set_matrix(int nx, int ny, float x0 = 10.0f, float x1 = 50.0f) {
  contour::Contour_Data_Type& d = contour::Contour_Data();
  d.Contour_X.resize(static_cast<std::size_t>(nx));
  d.Contour_Y.resize(static_cast<std::size_t>(ny));
  d.Contour_Z.resize(static_cast<std::size_t>(nx * ny));
  for (int i = 0; i < nx; ++i) d.Contour_X[static_cast<std::size_t>(i)] = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(nx - 1);
  for (int l = 0; l < ny; ++l) {
    d.Contour_Y[static_cast<std::size_t>(l)] = static_cast<float>(l + 1);
    for (int i = 0; i < nx; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(nx - 1) - 0.5f;
      const float v = static_cast<float>(l) / static_cast<float>(ny - 1) - 0.5f;
      d.Contour_Z[static_cast<std::size_t>(l * nx + i)] = 100.0f * std::exp(-10.0f * (u * u + v * v));
    }
  }
  d.Contour_Y_Title = "Pattern";
  d.Built = true;
  plot::profile_tools::Profile_Table().nperfiles = ny;
}

}  // namespace plot::views::model3d::test

#endif
