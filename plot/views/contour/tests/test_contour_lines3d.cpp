// The 3-D line graph of many dense profiles, where the points closer than
// two pixels are taken in buckets, against golden rasters: turned several
// ways, edge-on (one bucket spans hundreds of points), over a reversed x
// range, with breaks (a missing intensity, an infinite one, a point outside
// the x range in the middle of a profile), with runs of equal intensities
// and with intensities above the top of the box. The rasters were written by the first, straightforward
// form of the graph (one exact quotient per point and bucket), so a faster
// form must give the same pixels. With VIEWS_UPDATE_GOLDEN set the golden
// rasters are written instead.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "plot/views/contour/tests/test_contour_support.h"

namespace {

namespace gfx = platform::gfx;
namespace pt = plot::profile_tools;
using namespace plot::views::contour;
using plot::views::Plot;

// Profile j of n points on x = 10 + 30 i / n with a peak moving with j,
// taller than the box for the later profiles; breaks where with_breaks.
void add_dense_profile(int j, int n, bool with_breaks) {
  const int slot = plot::views::test::add_profile(n, 10.0f, 30.0f / static_cast<float>(n), [j, n](int i) {
    const float d = static_cast<float>(i) - static_cast<float>(n) * (0.2f + 0.02f * static_cast<float>(j));
    return 5.0f + (60.0f + 4.0f * static_cast<float>(j)) * std::exp(-d * d / (0.0004f * static_cast<float>(n * n))) +
           static_cast<float>(j) + 3.0f * std::sin(0.05f * static_cast<float>(i * j));
  });
  auto& m = pt::Profile_Table().Mono(slot);
  // Whole numbers: runs of equal intensities, where the first lowest and
  // the first highest of a bucket must be the ones taken.
  if (j % 3 == 0)
    for (float& y : m.Y) y = std::round(y);
  if (!with_breaks) return;
  const auto at = [n](double f) { return static_cast<std::size_t>(f * n); };
  if (j % 2 == 1)
    for (std::size_t i = 13; i < m.Y.size(); i += at(0.33)) m.Y[i] = std::numeric_limits<float>::quiet_NaN();
  if (j == 3) m.Y[at(0.5)] = std::numeric_limits<float>::infinity();
  if (j == 5) m.X[at(0.4)] = 50.0f;  // out of order and outside every range drawn
}

struct Dense_Drawing {
  const char* name;
  int profiles, points, width, height;
  float x_from, x_to, rotation, elevation;
};
void PrintTo(const Dense_Drawing& d, std::ostream* os) { *os << d.name; }

const Dense_Drawing kDense[] = {
    {"Lines3DDenseFront", 30, 3000, 600, 400, 12.0f, 37.0f, 0.0f, 22.0f},
    {"Lines3DDenseTurned", 30, 3000, 600, 400, 12.0f, 37.0f, 30.0f, 22.0f},
    {"Lines3DDenseSteep", 30, 3000, 600, 400, 12.0f, 37.0f, -90.0f, 60.0f},
    {"Lines3DDenseEdgeOn", 30, 3000, 600, 400, 12.0f, 37.0f, 90.0f, 45.0f},
    {"Lines3DDenseReversed", 30, 3000, 600, 400, 37.0f, 12.0f, 135.0f, 10.0f},
    {"Lines3DSparseBreaks", 6, 60, 1200, 800, 12.0f, 37.0f, 20.0f, 30.0f},
};

class ContourLines3DGolden : public ::testing::TestWithParam<Dense_Drawing> {};

TEST_P(ContourLines3DGolden, DenseLinesEqualGoldenRaster) {
  const Dense_Drawing& d = GetParam();
  for (int j = 1; j <= d.profiles; ++j) add_dense_profile(j, d.points, true);
  Plot().Pixel_Width = d.width;
  Plot().Pixel_Height = d.height;
  Plot_Graph3D(d.profiles, d.x_from, d.x_to, 0.0f, 100.0f, d.rotation, d.elevation);
  const gfx::Raster* r = gfx::picture_raster(Plot().Plot_Bitmap);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->width(), d.width);
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/" + d.name + ".png";
  plot::views::test::Expect_Golden_Raster(*r, golden);
}

INSTANTIATE_TEST_SUITE_P(Lines, ContourLines3DGolden, ::testing::ValuesIn(kDense),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
