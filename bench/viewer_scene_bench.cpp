// The viewer scene on P m -3 m (48 operators), a = 12 A, 20 atoms of the
// asymmetric unit at frac(0.1234 + 0.618034 i k / 3.1), k = 1, 2, 3, in a box
// from 0 to 4 on each axis: a full rebuild of the atom lists (images and
// spheres over every translation of the box), the bond search of all atoms
// with all atoms up to 3 A, and one OSMesa frame of 256 x 256 pixels.
// bench/viewer_scene_peer.py times pymatgen's neighbour list on the same
// structure and prints both.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/gl/gl_context.h"
#include "viewer/scene/scene_objects.h"

using namespace zenthrop::viewer;
namespace gl = platform::gl;

namespace {

// Takes the calls and does nothing: the rebuild's own cost.
class Null_Backend final : public gl::Backend {
 public:
  void viewport(int, int, int, int) override {}
  void clear_colour(float, float, float, float) override {}
  void clear(bool, bool) override {}
  void matrix_mode(gl::MatrixMode) override {}
  void load_identity() override {}
  void load_matrix(const double*) override {}
  void mult_matrix(const double*) override {}
  void push_matrix() override {}
  void pop_matrix() override {}
  void translate(double, double, double) override {}
  void rotate(double, double, double, double) override {}
  void scale(double, double, double) override {}
  void ortho(double, double, double, double, double, double) override {}
  void frustum(double, double, double, double, double, double) override {}
  void enable(gl::Capability, bool) override {}
  void light(int, gl::LightParameter, const float*) override {}
  void light_model(const float*, bool, bool, bool) override {}
  void material(gl::MaterialParameter, const float*) override {}
  void colour(float, float, float, float) override {}
  void shade_model(gl::ShadeModel) override {}
  void polygon_mode(gl::PolygonMode) override {}
  void polygon_offset(float, float) override {}
  void line_width(float) override {}
  void begin(gl::Primitive) override {}
  void end() override {}
  void vertex(double, double, double) override {}
  void normal(double, double, double) override {}
  void draw_arrays(gl::Primitive, const float*, const float*, int) override {}
  void draw_elements(gl::Primitive, const float*, const float*, const unsigned*, int) override {}
  unsigned gen_lists(int range) override {
    const unsigned first = next_;
    next_ += static_cast<unsigned>(range);
    return first;
  }
  void new_list(unsigned, bool) override {}
  void end_list() override {}
  void call_list(unsigned) override {}
  void delete_lists(unsigned, int) override {}
  void finish() override {}

 private:
  unsigned next_ = 1;
};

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

void BM_ViewerRebuild(benchmark::State& state) {
  Scene model;
  Null_Backend null;
  Scene_Objects objects(model, null);
  fill(model, objects);
  for (auto _ : state) {
    model.Symmetry_Changed = true;
    objects.Draw_Atoms();
    benchmark::ClobberMemory();
  }
  long images = 0;
  for (const auto& a : objects.Atoms()) images += a.Atom.Multiplicity;
  state.counters["images"] = static_cast<double>(images);
}
BENCHMARK(BM_ViewerRebuild)->Unit(benchmark::kMillisecond);

void BM_ViewerBondSearch(benchmark::State& state) {
  Scene model;
  Null_Backend null;
  Scene_Objects objects(model, null);
  fill(model, objects);
  std::vector<Scene_Atom_Type> all;
  for (const auto& a : objects.Atoms()) all.push_back(a.Atom);
  long bonds = 0;
  for (auto _ : state) {
    // Every pair of atoms of the asymmetric unit, each pair once.
    bonds = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (std::size_t j = 0; j <= i; ++j) {
        const auto sets = model.Search_Bonds(std::span(&all[i], 1), std::span(&all[j], 1), 0.0, 3.0, false);
        for (const auto& s : sets)
          for (const auto& b : s.Bonds) bonds += (b.First != b.Second);
      }
    }
    benchmark::DoNotOptimize(bonds);
  }
  state.counters["bonds"] = static_cast<double>(bonds);
}
BENCHMARK(BM_ViewerBondSearch)->Unit(benchmark::kMillisecond);

void BM_ViewerFrame(benchmark::State& state) {
  gl::OffscreenContext ctx(256, 256);
  if (!ctx.valid() || !ctx.make_current()) {
    state.SkipWithError("no OSMesa context");
    return;
  }
  Scene model;
  Scene_Objects objects(model, ctx.backend());
  objects.Init_Graphics();
  objects.View.Area_Width = objects.View.Area_Height = 256;
  fill(model, objects);
  objects.Draw_Scene();  // builds the lists and clears the flags
  for (auto _ : state) {
    objects.Draw_Scene();
    ctx.swap_buffers();
  }
}
BENCHMARK(BM_ViewerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
