// The structure-viewer file of the 3-D viewer on P 21/c, a 10 x 11 x 12 A
// cell: 400 atoms at frac(0.1234 + 0.618034 i k / 3.1), one CONN request of
// O with O up to 2.6 A, and a magnetic block with k = (1/2, 0, 0) and 100
// magnetic atoms of two terms. Times the whole read (scene built, display
// lists compiled into a backend that keeps nothing) and the text of a save.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "viewer/files/scene_file.h"

using namespace zenthrop::viewer;
namespace gl = platform::gl;

namespace {

// A scene file is generated as text, written to the working directory and read through Scene_File,
// which fills the Scene and the Scene_Objects. This backend stands where a real OpenGL one would:
// it swallows the drawing calls and hands out list numbers, so no context is needed and rendering
// costs nothing. One benchmark repeats the read; the other reads once and repeats the making of
// the text.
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
  // Returns the first of range consecutive list numbers, as glGenLists does. Counting starts at 1
  // because OpenGL uses 0 to report failure. Two calls with range 3 return 1 and then 4. Numbers
  // are not reused, since delete_lists does nothing.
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

// Taking the floor, not truncating, brings negative values into the cell as well: -0.25 gives
// 0.75.
double frac(double v) { return v - std::floor(v); }

std::string scene_text() {
  std::ostringstream f;
  f << "CELL 10 11 12 90 104.5 90\nSPACEG P 1 21/c 1\nBOX -0.15 1.15 -0.15 1.15 -0.15 1.15\n";
  // Every third atom is Fe, which makes 133 Fe and 267 O. The multiples 1, 2 and 3 of the same
  // step spread the coordinates without a random generator: atom 1 lies at about 0.3228, 0.5221,
  // 0.7215.
  for (int i = 1; i <= 400; ++i)
    f << "ATOM A" << i << ' ' << (i % 3 == 0 ? "Fe" : "O") << ' ' << frac(0.1234 + 0.618034 * i / 3.1) << ' '
      << frac(0.1234 + 0.618034 * i * 2 / 3.1) << ' ' << frac(0.1234 + 0.618034 * i * 3 / 3.1) << '\n';
  f << "CONN O O 0.5 2.6\n{\nLATTICE P\nK 0.5 0 0\n";
  // The four operators are the general positions of P 21/c, each followed by its own magnetic
  // operator line.
  for (const char* op : {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"})
    f << "SYMM " << op << "\nMSYM u,v,w,0.0\n";
  // The magnetic atoms repeat the names and positions of the Fe atoms A3, A6, ... A300, so the
  // formula must stay the same as in the ATOM lines. Each carries two SKP lines, its two terms.
  for (int i = 3; i <= 300; i += 3)
    f << "MATOM A" << i << " Fe " << frac(0.1234 + 0.618034 * i / 3.1) << ' ' << frac(0.1234 + 0.618034 * i * 2 / 3.1)
      << ' ' << frac(0.1234 + 0.618034 * i * 3 / 3.1) << " GROUP\nSKP 1 1 2 0 0 0 1 0 0\nSKP 1 1 0 0 1 0 0 0 0.25\n";
  f << "}\n";
  return f.str();
}

void BM_ViewerFileRead(benchmark::State& state) {
  const std::string path = "viewer_files_bench.qvb";
  // The temporary stream is closed at the end of this statement, so the text is fully on disk
  // before the first load.
  std::ofstream(path) << scene_text();
  Scene model;
  // Objects and file are built on the model and the backend, so these must be declared first;
  // destruction then runs in the reverse order.
  Null_Backend null;
  Scene_Objects objects(model, null);
  Scene_File file(model, objects);
  for (auto _ : state) {
    // The read is given a pointer to the orientation, so each pass starts again from the identity
    // and not from what an earlier read may have left.
    Quaternion q = kIdentityQuaternion;
    file.Load_Scene_File(path, &q);
    benchmark::DoNotOptimize(objects.Atoms().data());
  }
  // The counters are taken after the last read. The text holds 400 ATOM and 100 MATOM lines, which
  // gives the numbers to compare them with, and the messages counter shows whether the reader had
  // something to report.
  state.counters["atoms"] = static_cast<double>(objects.Atoms().size());
  state.counters["magnetic"] = static_cast<double>(objects.Magnetic_Atoms().size());
  state.counters["messages"] = static_cast<double>(file.Messages().size());
  std::remove(path.c_str());
}
BENCHMARK(BM_ViewerFileRead)->Unit(benchmark::kMillisecond);

void BM_ViewerFileText(benchmark::State& state) {
  const std::string path = "viewer_files_bench_text.qvb";
  std::ofstream(path) << scene_text();
  Scene model;
  Null_Backend null;
  Scene_Objects objects(model, null);
  Scene_File file(model, objects);
  file.Load_Scene_File(path);
  // The text is made from the scene in memory, so the file can go before the loop starts.
  std::remove(path.c_str());
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = file.Scene_File_Text(kIdentityQuaternion);
    // The size is kept outside the loop because the string is built and destroyed within each
    // pass, its allocation being part of the time.
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ViewerFileText)->Unit(benchmark::kMillisecond);

}  // namespace
