// Turning a 3-D model redraws it on every mouse move: one OSMesa frame of a
// lit 10^5-facet mesh at 1000 x 1000 (Gouraud through vertex arrays, Flat,
// and replayed from a display list), with and without reading the frame
// back; filled contour bands of a 500 x 5000 grid on a 1000 x 1000 picture
// (sampled per pixel, and as band polygons); PostScript and SVG text of 10^5
// line segments, and the files written.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_hardcopy.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_scene.h"
#include "platform/plot/plot_contour.h"
#include "platform/plot/plot_graph.h"

namespace {

using namespace platform;

// A wavy sheet of 250 x 200 cells: 100000 triangles.
gl::Mesh wavy_mesh() {
  gl::Mesh m;
  // These count vertices, one more than the cells each way, so dividing by nx - 1 and ny - 1 puts
  // the last vertex on the far edge: i = 250 gives x = 1.5.
  const int nx = 251;
  const int ny = 201;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const double x = -1.5 + 3.0 * i / (nx - 1);
      const double y = -1.2 + 2.4 * j / (ny - 1);
      // Vertices go in row by row, three floats each, so vertex (i, j) has the index j * nx + i
      // that the triangle loop relies on.
      m.xyz.push_back(static_cast<float>(x));
      m.xyz.push_back(static_cast<float>(y));
      m.xyz.push_back(static_cast<float>(0.25 * std::sin(4 * x) * std::cos(3 * y)));
    }
  }
  for (int j = 0; j + 1 < ny; ++j) {
    for (int i = 0; i + 1 < nx; ++i) {
      // The corners run a, b, c, d around the cell, with a to c as the shared diagonal. The first
      // cell has a = 0, b = 1, c = 252, d = 251 and gives triangles 0-1-252 and 0-252-251. Both
      // turn counter-clockwise in the xy plane, so neighbouring facets face the same way.
      const unsigned a = static_cast<unsigned>(j * nx + i);
      const unsigned b = a + 1;
      const unsigned c = a + static_cast<unsigned>(nx) + 1;
      const unsigned d = a + static_cast<unsigned>(nx);
      m.triangles.insert(m.triangles.end(), {a, b, c, a, c, d});
    }
  }
  // Called last, once both the vertices and the triangles are in place.
  m.compute_normals();
  return m;
}

// Shared body of the four frame benchmarks. Context, light, material and any display list are
// prepared before the timed loop, so an iteration costs one frame plus the optional read-back.
void mesh_frame(benchmark::State& state, gl::RenderMethod method, bool read_back, bool listed = false) {
  // Static, so the mesh is built once and shared by all four benchmarks; the library may also call
  // this function several times while it looks for an iteration count.
  static const gl::Mesh mesh = wavy_mesh();
  gl::OffscreenContext ctx(1000, 1000);
  // SkipWithError only marks the run as failed, so the return is needed to keep the scene from
  // being set up without a current context.
  if (!ctx.make_current()) {
    state.SkipWithError(ctx.error().c_str());
    return;
  }
  gl::Scene s(ctx.backend());
  s.set_render_method(method);
  s.set_viewpoint({0, -3.5, 3.0}, {0, 0, 0}, {0, 0, 1});
  gl::Light l;
  // In OpenGL a fourth component of 0 makes this a direction, not a point in space.
  l.position = {-1, -1, 2, 0};
  s.set_light(0, l);
  gl::Material m;
  m.diffuse = {0.3f, 0.6f, 0.9f, 1};
  m.specular = {0.5f, 0.5f, 0.5f, 1};
  m.shininess = 30;
  double angle = 0;
  unsigned list = 0;
  // The list is compiled before the timed loop, so its cost is not counted. The material is
  // recorded inside it, which is why the replay branch below does not set it again.
  if (listed) {
    s.begin_frame(1000, 1000);
    list = s.start_list();
    s.use_material(m);
    s.mesh(mesh);
    s.end_list();
  }
  for (auto _ : state) {
    s.begin_frame(1000, 1000);
    // The angle passed grows by 1 each iteration, so consecutive frames are not given the same
    // rotation.
    s.rotate(angle, {0, 0, 1});
    if (listed) {
      s.call_list(list);
    } else {
      s.use_material(m);
      s.mesh(mesh);
    }
    s.end_frame();
    // The two Gouraud benchmarks without a list differ only in this call, so the gap between their
    // times is the price of fetching the pixels.
    if (read_back) benchmark::DoNotOptimize(ctx.read_back());
    angle += 1.0;
  }
  state.counters["facets"] = static_cast<double>(mesh.facet_count());
}

void BM_OsmesaFrameGouraud(benchmark::State& s) { mesh_frame(s, gl::RenderMethod::Gouraud, false); }
void BM_OsmesaFrameGouraudReadBack(benchmark::State& s) { mesh_frame(s, gl::RenderMethod::Gouraud, true); }
void BM_OsmesaFrameFlat(benchmark::State& s) { mesh_frame(s, gl::RenderMethod::Flat, false); }
// The model compiled once into a display list, each frame replays it.
void BM_OsmesaFrameDisplayList(benchmark::State& s) { mesh_frame(s, gl::RenderMethod::Gouraud, false, true); }
BENCHMARK(BM_OsmesaFrameDisplayList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OsmesaFrameGouraud)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OsmesaFrameGouraudReadBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OsmesaFrameFlat)->Unit(benchmark::kMillisecond);

// Shared body of the two contour benchmarks. Grid, levels, colours and raster are made once; each
// iteration sets up a new canvas and graph and fills the bands over the previous picture.
void bands(benchmark::State& state, plot::BandDrawing how) {
  const int nx = 500;
  const int ny = 5000;
  // 2.5 million doubles, about 20 MB, stored row by row with x running fastest.
  std::vector<double> z(static_cast<std::size_t>(nx) * ny);
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const double x = -3.0 + 6.0 * i / (nx - 1);
      const double y = -3.0 + 6.0 * j / (ny - 1);
      // The hill reaches 1 at the centre and the ripple adds at most 0.1 either way, so the values
      // cross every level from 0.1 to 0.9.
      z[static_cast<std::size_t>(j) * nx + i] = std::exp(-(x * x + y * y) / 2) + 0.1 * std::sin(5 * x + 3 * y);
    }
  }
  const plot::Grid g{nx, ny, z, -3, 3, -3, 3};
  const std::vector<double> levels = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
  std::vector<gfx::Colour> colours;
  // Nine levels bound ten bands, counting the open ones below 0.1 and above 0.9, hence k from 0 to
  // 9. The colours run from (0, 100, 250) to (225, 100, 25).
  for (int k = 0; k <= 9; ++k) colours.push_back(gfx::rgb(25 * k, 100, 250 - 25 * k));
  gfx::Raster r(1000, 1000);
  for (auto _ : state) {
    gfx::Canvas c(r);
    plot::Graph graph(c);
    graph.set_plot_area(0, 0, 1, 1);
    // The same limits as the grid, so the contours cover the whole plot area.
    graph.set_units(-3, 3, -3, 3);
    plot::fill_bands(graph, g, levels, colours, how);
    benchmark::DoNotOptimize(r.rgba().data());
  }
}

void BM_FilledContoursSampled(benchmark::State& s) { bands(s, plot::BandDrawing::Sampled); }
void BM_FilledContoursPolygons(benchmark::State& s) { bands(s, plot::BandDrawing::Polygons); }
BENCHMARK(BM_FilledContoursSampled)->Unit(benchmark::kMillisecond);
// The count is fixed at 2, so the library does not search for one and the time reported is the
// mean of two fills.
BENCHMARK(BM_FilledContoursPolygons)->Unit(benchmark::kMillisecond)->Iterations(2);

// Drawing callback handed to both record_picture and export_picture, so the text and file
// benchmarks work on the same picture.
void segments(gfx::Canvas& c) {
  c.set_units({0, 0, 1000, 1000});
  for (int k = 0; k < 100000; ++k) {
    // Red changes with every k and green after every 256, so no two consecutive segments share a
    // colour: k = 300 gives (44, 1, 128).
    c.set_colour(gfx::rgb(k % 256, (k / 256) % 256, 128));
    const double t = k * 0.0123;
    // One end moves on a circle of radius 400, the other on a curve that stays within 300 of the
    // centre, so all coordinates lie between 100 and 900 and fit the units set above.
    c.line(500 + 400 * std::cos(t), 500 + 400 * std::sin(t), 500 + 300 * std::cos(3 * t), 500 + 300 * std::sin(2 * t));
  }
}

void BM_PostScriptText100kSegments(benchmark::State& state) {
  // Recorded once before the loop, so only the conversion to text is timed.
  const gfx::VectorPicture v = gfx::record_picture(1000, 1000, segments);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string ps = gfx::postscript_of(v, {1000, 1000});
    bytes = ps.size();
    benchmark::DoNotOptimize(ps.data());
  }
  state.counters["figures"] = static_cast<double>(v.figures().size());
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_SvgText100kSegments(benchmark::State& state) {
  const gfx::VectorPicture v = gfx::record_picture(1000, 1000, segments);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string svg = gfx::svg_of(v, {1000, 1000});
    bytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.counters["figures"] = static_cast<double>(v.figures().size());
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The whole export: drawing, recording, the text and the file (temporary
// name and rename).
void export_file(benchmark::State& state, gfx::PictureKind kind, const char* name) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  for (auto _ : state) {
    // The callback is passed instead of a recorded picture, so drawing is repeated in each
    // iteration. From the second iteration on, the file of the previous one is replaced.
    const gfx::WriteOutcome w = gfx::export_picture(kind, path, 1000, 1000, segments);
    if (!w.ok) state.SkipWithError(w.message.c_str());
  }
  std::filesystem::remove(path);
}

void BM_PostScriptFile100kSegments(benchmark::State& s) {
  export_file(s, gfx::PictureKind::PostScript, "platform_gl_bench.ps");
}
void BM_SvgFile100kSegments(benchmark::State& s) { export_file(s, gfx::PictureKind::Svg, "platform_gl_bench.svg"); }
BENCHMARK(BM_PostScriptText100kSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgText100kSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostScriptFile100kSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgFile100kSegments)->Unit(benchmark::kMillisecond);

}  // namespace
