// The on-line plot's drawing cost: 10^5 markers and a 10^5-point line into
// a 1400 x 900 raster through the plot layer, and the raster written as PNG.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/plot/plot_graph.h"

namespace {

constexpr int kPoints = 100000;

struct Pattern {
  std::vector<double> x, y, yc;
  Pattern() : x(kPoints), y(kPoints), yc(kPoints) {
    for (int i = 0; i < kPoints; ++i) {
      // Dividing by kPoints - 1 puts the last point at 120, the right edge of the plot; it needs
      // at least two points.
      const double t = 5.0 + 115.0 * i / (kPoints - 1);
      x[static_cast<std::size_t>(i)] = t;
      // A bell-shaped peak 800 high in every 7.3 units, centred 3.6 into each period, so the first
      // in range is at 10.9. Half a unit from the centre it has dropped to 800 exp(-2), about 108.
      const double peaks = 800.0 * std::exp(-std::pow(std::fmod(t, 7.3) - 3.6, 2) * 8.0);
      yc[static_cast<std::size_t>(i)] = 100.0 + peaks;
      // The ripple of 20 keeps y between 80 and 920, inside the plotted -100 to 1000.
      y[static_cast<std::size_t>(i)] = yc[static_cast<std::size_t>(i)] + 20.0 * std::sin(i * 0.37);
    }
  }
};

const Pattern& pattern() {
  static const Pattern p;
  return p;
}

// Clearing first gives every pass the same empty start; the frame and axes come last and so lie
// over the data.
void draw(platform::gfx::Raster& r) {
  platform::gfx::Canvas c(r);
  c.clear();
  platform::plot::Graph g(c);
  g.set_units(5.0, 120.0, -100.0, 1000.0);
  g.data_set(pattern().x, pattern().y, {platform::plot::DataKind::Markers, platform::gfx::Marker::Plus, 5,
                                        platform::gfx::kRed});
  g.data_set(pattern().x, pattern().yc, {platform::plot::DataKind::Line, platform::gfx::Marker::Plus, 5,
                                         platform::gfx::kBlack});
  g.frame();
  g.axes();
}

void BM_DrawMarkersAndLine(benchmark::State& state) {
  platform::gfx::Raster r(1400, 900);
  for (auto _ : state) {
    draw(r);
    benchmark::DoNotOptimize(r.rgba().data());
  }
}
BENCHMARK(BM_DrawMarkersAndLine)->Unit(benchmark::kMillisecond);

void BM_WritePng(benchmark::State& state) {
  platform::gfx::Raster r(1400, 900);
  // Drawn once before the loop, so the time is that of writing the PNG.
  draw(r);
  // A relative name, so the file goes into the working directory; each pass writes to the same
  // name and it is removed after the loop.
  const std::string path = "platform_bench_plot.png";
  for (auto _ : state) benchmark::DoNotOptimize(platform::gfx::write_png(r, path));
  std::remove(path.c_str());
}
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond);

void BM_DrawAndWritePng(benchmark::State& state) {
  platform::gfx::Raster r(1400, 900);
  const std::string path = "platform_bench_plot.png";
  for (auto _ : state) {
    draw(r);
    benchmark::DoNotOptimize(platform::gfx::write_png(r, path));
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_DrawAndWritePng)->Unit(benchmark::kMillisecond);

}  // namespace
