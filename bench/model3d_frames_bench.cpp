// Frames of vellumar's 3-D model on the benchmark grid (500 profiles x 5000
// points: a 2.5 M-facet surface), as the model window draws them while the
// model turns: one OSMesa frame of 800 x 600 per iteration, a new view each
// time, for every render method (the counter "frames/s"); the first frame
// after a change of the model (which makes the drawing: vertex normals and
// the triangles of each material); and the build of the mesh itself.
#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_model.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/views/contour/contour_data.h"
#include "plot/views/model3d/model3d.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace {

namespace pt = plot::profile_tools;
namespace m3 = plot::views::model3d;

constexpr int kProfiles = 500;
constexpr int kPoints = 5000;

// The grid of the contour benchmarks: a peak moving across the profiles.
void model_grid() {
  static bool done = false;
  if (done) return;
  done = true;
  pt::Reset_Profile_Table();
  plot::views::Set_Xspace("2theta");
  for (int j = 1; j <= kProfiles; ++j) {
    const int slot = pt::Append_Profile_Slot();
    auto& m = pt::Profile_Table().Mono(slot);
    m.Npts = kPoints;
    m.X.resize(kPoints);
    m.Y.resize(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      m.X[static_cast<std::size_t>(i)] = 5.0f + 0.02f * static_cast<float>(i);
      const float d = static_cast<float>(i) - 1000.0f - 4.0f * static_cast<float>(j);
      m.Y[static_cast<std::size_t>(i)] = 50.0f + 1000.0f * std::exp(-d * d / 200.0f);
    }
    m.X_Allocated = m.Y_Allocated = true;
    m.T_Sample = 10.0f + static_cast<float>(j);
  }
  plot::views::Plot().Pixel_Width = 1200;
  plot::views::Plot().Pixel_Height = 800;
  bool failed = true;
  std::string message;
  plot::views::contour::Build_Contour_Data(0.0f, 200.0f, 1, kProfiles, failed, message);
  if (failed) throw std::runtime_error(message);
  m3::Model3D_Take_Contour_Data();
}

platform::gl::Model3d& model_object() {
  static platform::gl::Model3d object;
  static bool built = false;
  if (!built) {
    model_grid();
    m3::Model3D_To_Object(m3::Build_Model3D_Mesh(), object);
    built = true;
  }
  return object;
}

void BM_Model3D_Mesh_Build(benchmark::State& state) {
  model_grid();
  platform::gl::Model3d object;
  for (auto _ : state) m3::Model3D_To_Object(m3::Build_Model3D_Mesh(), object);
}
BENCHMARK(BM_Model3D_Mesh_Build)->Unit(benchmark::kMillisecond);

// Turning frames: the drawing is kept from frame to frame.
void BM_Model3D_Turning_Frame(benchmark::State& state) {
  platform::gl::Model3d& object = model_object();
  m3::Reset_Model3D_View();
  m3::Model3D().render_method = static_cast<int>(state.range(0));
  platform::gl::OffscreenContext ctx(800, 600);
  if (!ctx.make_current()) {
    state.SkipWithError(ctx.error().c_str());
    return;
  }
  m3::Render_Model3D(object, 800, 600);  // the first frame makes the drawing
  for (auto _ : state) {
    m3::Model3D_Timer_Tick();
    m3::Render_Model3D(object, 800, 600);
    ctx.backend().finish();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Model3D_Turning_Frame)
    ->ArgName("method")
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first frame after a change of the model (scale, filter or colour):
// the drawing is made anew.
void BM_Model3D_First_Frame(benchmark::State& state) {
  model_grid();
  m3::Reset_Model3D_View();
  m3::Model3D().render_method = 4;
  platform::gl::OffscreenContext ctx(800, 600);
  if (!ctx.make_current()) {
    state.SkipWithError(ctx.error().c_str());
    return;
  }
  platform::gl::Model3d object;
  for (auto _ : state) {
    state.PauseTiming();
    m3::Model3D_To_Object(m3::Build_Model3D_Mesh(), object);
    state.ResumeTiming();
    m3::Render_Model3D(object, 800, 600);
    ctx.backend().finish();
  }
}
BENCHMARK(BM_Model3D_First_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
