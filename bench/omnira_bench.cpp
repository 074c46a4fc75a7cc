// Omnira's redraws: the plane view with 5 x 10^4 observed reflections (the
// intensity classes found through the hkl index), and the 3-D view of
// 10^5 points drawn at 1000 x 1000 (frames per second), alone and with the
// turn of every point that a mouse move makes before it.
#include <benchmark/benchmark.h>

#include <random>

#include "crystal/cell.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "spacegroups/symmetry_build.h"
#include "visualiser/omnira.h"
#include "visualiser/omnira_internal.h"

namespace {

namespace om = tavelox::visualiser::omnira;
namespace vis = tavelox::visualiser;
namespace ui = platform::ui;
namespace gfx = platform::gfx;

// A cubic cell of edge a in P 1, written into the shared job that the drawing code reads. The
// plane benchmark passes 50 and the point benchmarks pass 5.
void set_crystal(float a) {
  auto& job = vis::Visualiser_Job();
  tavelox::cell::Set_Unit_Cell({a, a, a}, {90.0f, 90.0f, 90.0f}, job.Cell[0]);
  tavelox::symmetry::Set_SpaceGroup("P 1", job.SpG);
  job.Num_Cells = 1;
}

void BM_PlaneRedraw50kReflections(benchmark::State& state) {
  ui::HeadlessBackend h;
  // The guard is built on h, so h is declared first and, by the reverse order of destruction,
  // outlives it.
  ui::ScopedBackend use(h);
  om::Open_Main_Window();
  set_crystal(50.0f);
  auto& job = vis::Visualiser_Job();
  // With a = 50 the farthest index, (-50, -50, 2), has d = 50 / sqrt(5004), about 0.71, so every
  // generated reflection lies within this limit.
  job.D_Min = 0.4f;
  // 5 layers of 100 x 100 reflections with random intensities.
  std::mt19937 rng(7);
  // The generator has a fixed seed, so every run draws the same intensities.
  std::uniform_real_distribution<float> u(0.0f, 1000.0f);
  job.Reflections.Ref.clear();
  for (int l = -2; l <= 2; ++l)
    for (int hh = -50; hh < 50; ++hh)
      for (int k = -50; k < 50; ++k) {
        tavelox::reflections::Reflection_Type r;
        r.H = {hh, k, l};
        r.Fo = u(rng);
        r.Fc = u(rng);
        job.Reflections.Ref.push_back(r);
      }
  // The count is kept apart from the vector and has to be set again after the list is refilled.
  job.Reflections.NRef = static_cast<int>(job.Reflections.Ref.size());
  om::Omnira_State& s = om::State();
  s.Plane_View_On = true;
  s.View_Axis = 3;
  // The two basis vectors span the h k plane, and the same pair goes to Build_Plane below.
  s.Plane_Basis = {tavelox::Vec3<float>{1, 0, 0}, tavelox::Vec3<float>{0, 1, 0}};
  s.Show_Intensities = true;
  // The plane is built and fitted once, ahead of the loop, so a pass times the redraw without this
  // preparation.
  om::Build_Plane(s.Plane_Basis[0], s.Plane_Basis[1], job.D_Min);
  om::Fit_View_To_Window();
  for (auto _ : state) {
    om::Draw_Reciprocal_Plane();
    // Cleared on every pass so that the backend's record of one redraw does not pile up over the
    // iterations.
    h.clear_transcript();
  }
  state.counters["reflections"] = static_cast<double>(job.Reflections.NRef);
  state.counters["nodes"] = static_cast<double>(vis::View_Data().View_Reflections.NRef);
  // The state is global and outlives the benchmark, so it is put back to its defaults before
  // another one runs.
  om::State() = om::Omnira_State{};
  om::Reset_Visualiser_State();
  gfx::Reset_Graphics();
}
BENCHMARK(BM_PlaneRedraw50kReflections)->Unit(benchmark::kMillisecond);

// 10^5 points in a ball of radius 1, random intensities; a 1000 x 1000 picture.
void set_points(int picture) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f), w(0.0f, 500.0f);
  auto& spots = vis::Spots();
  spots.Spot_Coords.clear();
  while (spots.Spot_Coords.size() < 100000) {
    const float x = u(rng), y = u(rng), z = u(rng);
    // Rejects points outside the ball. The ball fills pi / 6, about 52%, of the cube, so about
    // 191000 draws give the 100000 points.
    if (x * x + y * y + z * z > 1.0f) continue;
    spots.Spot_Coords.push_back({x, y, z, w(rng), 2.0f});
  }
  // One flag per point, so this has to follow the filling of Spot_Coords.
  spots.Spot_Active.assign(spots.Spot_Coords.size(), true);
  spots.Num_Spots = static_cast<int>(spots.Spot_Coords.size());
  om::Omnira_State& s = om::State();
  s.Space_View_On = true;
  s.Show_Intensities = true;
  s.View_Scale = 450.0f;
  // From -500 to 499 inclusive there are 1000 whole units per side, as many as the picture has
  // pixels.
  s.Plot_Units = {-500.0, -500.0, 499.0, 499.0};
  s.Plot_Bitmap = picture;
  set_crystal(5.0f);
  vis::Visualiser_Job().D_Min = 1.0f;
  vis::Cell_Axes_In_View();
}

void BM_Space3DRedraw100kPoints(benchmark::State& state) {
  ui::HeadlessBackend h;
  ui::ScopedBackend use(h);
  const int picture = gfx::WBitmapCreate(1000, 1000);
  set_points(picture);
  for (auto _ : state) {
    gfx::IGrSelect(gfx::kTargetPicture, picture);
    om::Draw_Lattice_3D_On_Canvas();
  }
  // kIsRate divides the number of passes by the elapsed time, which is CPU time here because
  // UseRealTime is not requested.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  om::State() = om::Omnira_State{};
  om::Reset_Visualiser_State();
  gfx::Reset_Graphics();
}
BENCHMARK(BM_Space3DRedraw100kPoints)->Unit(benchmark::kMillisecond);

// One rotation drag step: every point and frame turned, z-sorted and drawn.
void BM_Space3DDragStep100kPoints(benchmark::State& state) {
  ui::HeadlessBackend h;
  ui::ScopedBackend use(h);
  om::Open_Main_Window();
  const ui::WindowSize size = ui::window_size(om::detail::Draw_Window());
  set_points(0);
  om::State().Plot_Bitmap = 0;  // Draw_Lattice_3D makes one of the window's size
  // These two flags put the view in the middle of a rotation drag directly, with no button press
  // sent first.
  om::State().Rotate_XY_Mode = true;
  om::State().Dragging = true;
  int x = 0;
  for (auto _ : state) {
    // The pointer moves one pixel per pass and starts again at the left edge once x reaches the
    // window's width.
    ui::Message m = ui::Message::move(om::detail::Draw_Window(), x % size.width, 300);
    m.value = 4;
    // The previous position is set two pixels to the left, so each pass is the same small
    // horizontal drag: at x = 10 the pointer goes from 8 to 10.
    om::State().Drag_Pixel = {x % size.width - 2, 300};
    om::Mouse_Move(m, 4);
    h.clear_transcript();
    ++x;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  om::State() = om::Omnira_State{};
  om::Reset_Visualiser_State();
  gfx::Reset_Graphics();
}
BENCHMARK(BM_Space3DDragStep100kPoints)->Unit(benchmark::kMillisecond);

}  // namespace
