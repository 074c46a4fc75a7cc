// vellumar's multi-pattern graphs on 500 profiles of 5000 points: building
// the contour matrix, drawing the contour map (fine lines and custom fill),
// the 3-D line graph (redrawn on every mouse move while turning), and one
// OSMesa frame of the model of the matrix.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "platform/gfx/gfx_kit.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/views/contour/contour_data.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"
#ifdef VELLUMAR_BENCH_MODEL3D
#include "platform/gl/gl_context.h"
#include "plot/views/model3d/model3d.h"
#endif

namespace {

namespace pt = plot::profile_tools;
namespace vc = plot::views::contour;

// The synthetic profiles are loaded once per process and shared by the benchmarks through the
// global profile table. build() turns them into the contour matrix, which the map and model
// benchmarks need before they draw, while the 3-D line graph is called straight after loading.
// Work that a benchmark does not mean to measure stands before its loop. The model benchmarks
// exist only when VELLUMAR_BENCH_MODEL3D is defined.
constexpr int kProfiles = 500;
constexpr int kPoints = 5000;

void load_profiles() {
  // Later benchmarks find the table filled and return here, so a benchmark that changed the
  // profiles would change the input of those that run after it.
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
      // The peak moves four points per profile: profile 1 has it at point 1004 (x = 25.08) and
      // profile 500 at point 3000 (x = 65). It therefore runs as a slanted ridge across the matrix
      // instead of a straight wall.
      const float d = static_cast<float>(i) - 1000.0f - 4.0f * static_cast<float>(j);
      m.Y[static_cast<std::size_t>(i)] = 50.0f + 1000.0f * std::exp(-d * d / 200.0f);
    }
    m.X_Allocated = m.Y_Allocated = true;
    // The sample temperature rises by one per profile, from 11 to 510, so no two profiles share a
    // value.
    m.T_Sample = 10.0f + static_cast<float>(j);
  }
  plot::views::Plot().Pixel_Width = 1200;
  plot::views::Plot().Pixel_Height = 800;
}

void build() {
  // The flag starts as true, so a build counts as good only when the callee clears it; a failure
  // becomes an exception and stops the run instead of timing an unusable matrix.
  bool failed = true;
  std::string message;
  vc::Build_Contour_Data(0.0f, 200.0f, 1, kProfiles, failed, message);
  if (failed) throw std::runtime_error(message);
}

void BM_Build_Contour_Data(benchmark::State& state) {
  load_profiles();
  for (auto _ : state) {
    build();
    benchmark::DoNotOptimize(vc::Contour_Data().Contour_Z.data());
  }
}
BENCHMARK(BM_Build_Contour_Data)->Unit(benchmark::kMillisecond);

void BM_Contour_Map(benchmark::State& state) {
  load_profiles();
  build();
  // The argument of the registration below selects the contour type, 1, 4 or 5. It is written to
  // shared preferences and stays set after the benchmark.
  vc::Multi_Prefs().Contour_Type = static_cast<int>(state.range(0));
  for (auto _ : state) vc::Plot_Graph2DContour(0.0f, 200.0f, 1, kProfiles);
}
BENCHMARK(BM_Contour_Map)->Arg(1)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_Graph3D_Turn(benchmark::State& state) {
  load_profiles();
  float rotation = 0;
  for (auto _ : state) {
    vc::Plot_Graph3D(kProfiles, 5.0f, 105.0f, 0.0f, 1100.0f, rotation, 22.0f);
    // The angle runs 0, 2, ... 358 and then returns to 0, so it stays below 360 however many
    // iterations are run.
    rotation = rotation >= 358.0f ? 0.0f : rotation + 2.0f;  // a full turn in 180 frames
  }
  // The aim while turning is at least 30 redraws a second.
  state.counters["redraws_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Graph3D_Turn)->Unit(benchmark::kMillisecond);

#ifdef VELLUMAR_BENCH_MODEL3D
namespace m3 = plot::views::model3d;

void BM_Model3D_Build(benchmark::State& state) {
  load_profiles();
  build();
  // The model takes its data from the contour matrix, so this must follow build(). It is done
  // once; the loop times the mesh and its conversion into the object.
  m3::Model3D_Take_Contour_Data();
  platform::gl::Model3d object;
  for (auto _ : state) m3::Model3D_To_Object(m3::Build_Model3D_Mesh(), object);
}
BENCHMARK(BM_Model3D_Build)->Unit(benchmark::kMillisecond);

void BM_Model3D_Frame(benchmark::State& state) {
  load_profiles();
  build();
  m3::Model3D_Take_Contour_Data();
  m3::Reset_Model3D_View();
  m3::Model3D().render_method = static_cast<int>(state.range(0));
  platform::gl::OffscreenContext ctx(800, 600);
  // Without a current context there is nothing to render into, so the benchmark reports the
  // context's error and leaves before the loop.
  if (!ctx.make_current()) {
    state.SkipWithError(ctx.error().c_str());
    return;
  }
  platform::gl::Model3d object;
  // The mesh is converted once here, so the loop pays only for the timer tick and the rendering.
  m3::Model3D_To_Object(m3::Build_Model3D_Mesh(), object);
  for (auto _ : state) {
    m3::Model3D_Timer_Tick();  // turning: a new view every frame
    m3::Render_Model3D(object, 800, 600);
  }
}
BENCHMARK(BM_Model3D_Frame)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
