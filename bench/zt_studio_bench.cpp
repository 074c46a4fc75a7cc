// zt_studio's redraw of the viewer's benchmark scene (P m -3 m, a = 12 A,
// 20 atoms of the asymmetric unit, box 0 to 4 on each axis) into an OSMesa
// area of 256 x 256 pixels: one frame through the whole program path (the
// loop's message dispatch, Draw_Scene and the buffer swap), one drag step of
// a rotation (coarse primitives), and beside them the scene's frame alone,
// as the scene's own benchmark times it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/gl/gl_context.h"
#include "platform/ui/ui_backend.h"
#include "viewer/scene/scene_objects.h"
#include "viewer/studio/studio_window.h"

using namespace zenthrop::viewer;
namespace gl = platform::gl;
namespace ui = platform::ui;

namespace {

constexpr int kSide = 256;

constexpr const char* kSymbols[] = {"Fe", "O ", "O ", "Si", "C "};

Vec3 site(int i) {
  Vec3 x{};
  for (int k = 1; k <= 3; ++k) {
    const double v = 0.1234 + 0.618034 * i * k / 3.1;
    x[static_cast<std::size_t>(k - 1)] = v - std::floor(v);
  }
  return x;
}

void fill(Scene& model, Scene_Objects& objects) {
  model.Set_Scene_Cell({12, 12, 12}, {90, 90, 90});
  model.Set_Scene_Space_Group("P m -3 m");
  model.Set_Scene_Box(0, 4, 0, 4, 0, 4);
  for (int i = 1; i <= 20; ++i)
    objects.Add_Atom("A" + std::to_string(i), kSymbols[(i - 1) % 5], site(i), 0.5f, 0.5f, false);
}

std::unique_ptr<gl::Context> area() { return std::make_unique<gl::OffscreenContext>(kSide, kSide); }

void BM_StudioRedraw(benchmark::State& state) {
  studio::Studio s(area);
  s.Start("");
  fill(s.Model(), s.Objects());
  s.Redraw();  // builds the lists and clears the flags
  const ui::Message expose = ui::Message::expose(ui::kMainWindow);
  for (auto _ : state) {
    if (!s.Handle(expose)) state.SkipWithError("the program ended");
  }
  state.counters["atoms"] = static_cast<double>(s.Objects().Atoms().size());
}
BENCHMARK(BM_StudioRedraw)->Unit(benchmark::kMillisecond);

void BM_StudioDragStep(benchmark::State& state) {
  studio::Studio s(area);
  s.Start("");
  fill(s.Model(), s.Objects());
  s.Redraw();
  s.Handle(ui::Message::press(ui::kMainWindow, 1, kSide / 2, kSide / 2));
  int x = kSide / 2;
  for (auto _ : state) {
    x = x >= kSide - 2 ? kSide / 4 : x + 2;
    s.Handle(ui::Message::move(ui::kMainWindow, x, kSide / 2));
  }
  s.Handle(ui::Message::release(ui::kMainWindow, 1, x, kSide / 2));
}
BENCHMARK(BM_StudioDragStep)->Unit(benchmark::kMillisecond);

void BM_StudioSceneFrame(benchmark::State& state) {
  gl::OffscreenContext ctx(kSide, kSide);
  if (!ctx.valid() || !ctx.make_current()) {
    state.SkipWithError("no OSMesa context");
    return;
  }
  Scene model;
  Scene_Objects objects(model, ctx.backend());
  objects.Init_Graphics();
  objects.View.Area_Width = objects.View.Area_Height = kSide;
  fill(model, objects);
  objects.Draw_Scene();
  for (auto _ : state) {
    objects.Draw_Scene();
    ctx.swap_buffers();
  }
  objects.Release_All_Lists();
}
BENCHMARK(BM_StudioSceneFrame)->Unit(benchmark::kMillisecond);

}  // namespace
