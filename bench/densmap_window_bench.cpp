// gdensmap's map display on a 128^3 map: resampling and redraws run on
// every command and animation frame, so the display grid over a box, an
// oblique section, a plane section and a drag step of a full isosurface
// table (rotation in place and the polygons drawn) are timed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "crystal/cell.h"
#include "densmap/window/densmap_window.h"

namespace {

using namespace densmap::window;

constexpr int kN = 128;

// Resets the window state first, so a benchmark must choose its section mode, limits or layer
// after this call. Only gamma varies: 90 gives perpendicular a and b axes, 120 an oblique pair.
void set_map(float gamma) {
  Reset_Densmap_Window();
  auto& m = Density_Map_Data();
  tavelox::cell::Set_Unit_Cell({12, 12, 14}, {90, 90, gamma}, m.Cell);
  m.Map_Grid = {kN, kN, kN};
  m.Density.resize(static_cast<std::size_t>(kN) * kN * kN);
  // The x index runs fastest, then y, then z: point (1, 2, 0) lands at 1 + 2 * 128 = 257.
  std::size_t idx = 0;
  for (int k = 0; k < kN; ++k)
    for (int j = 0; j < kN; ++j)
      for (int i = 0; i < kN; ++i)
        m.Density[idx++] = std::sin(0.05f * static_cast<float>(i)) + std::cos(0.07f * static_cast<float>(j + 2 * k));
  m.Map_Limits = {0, 1, 0, 1, 0, 1};
  m.Map_Steps = {1.0f / kN, 1.0f / kN, 1.0f / kN};
  // Built once here, outside the timed loops, from limits of one whole cell.
  Build_Display_Grid();
}

void BM_DisplayGridBox(benchmark::State& state) {
  set_map(90);
  auto& m = Density_Map_Data();
  // The y and z ranges run past the cell's 0 to 1, so part of the box lies outside the stored
  // cell. Each step is its range over 128, for example (0.7 - 0.2) / 128 along x.
  m.Map_Limits = {0.2f, 0.7f, -0.1f, 0.9f, 0.3f, 1.3f};
  m.Map_Steps = {0.5f / kN, 1.0f / kN, 1.0f / kN};
  for (auto _ : state) {
    Build_Display_Grid();
    benchmark::DoNotOptimize(m.Extended_Map.data());
  }
}
BENCHMARK(BM_DisplayGridBox)->Unit(benchmark::kMillisecond);

void BM_ObliqueSection(benchmark::State& state) {
  set_map(120);
  Map_Display_State().Layer_Z = 17;
  for (auto _ : state) {
    Build_Map_Section();
    benchmark::DoNotOptimize(Section_Data().Section.data());
  }
}
BENCHMARK(BM_ObliqueSection)->Unit(benchmark::kMillisecond);

void BM_PlaneSectionEleventhDepths(benchmark::State& state) {
  set_map(90);
  auto& d = Map_Display_State();
  d.Plane_Mode = true;
  d.Layer_Sum_Mode = true;
  d.Plane_Depth_Above = d.Plane_Depth_Below = 1.0f;
  d.Rot_Angle_1 = 30, d.Rot_Angle_2 = 40;
  d.Plane_U_Min = -5, d.Plane_U_Max = 5, d.Plane_V_Min = -5, d.Plane_V_Max = 5;
  for (auto _ : state) {
    Build_Map_Section();
    benchmark::DoNotOptimize(Section_Data().Section.data());
  }
}
BENCHMARK(BM_PlaneSectionEleventhDepths)->Unit(benchmark::kMillisecond);

void BM_IsosurfaceDragStep(benchmark::State& state) {
  set_map(90);
  auto& d = Map_Display_State();
  // A full table: 50000 triangles.
  d.Iso_Vertices.resize(kMaxIsoVertices);
  // No vertex is farther than sqrt(25 + 1), about 5.1, from the origin, so turning about it keeps
  // the whole table within the plot limits of 6.
  for (int i = 0; i < kMaxIsoVertices; ++i) {
    const float t = 0.001f * static_cast<float>(i);
    d.Iso_Vertices[static_cast<std::size_t>(i)] = {std::cos(t) * 5, std::sin(t) * 5, std::sin(3 * t), 1};
  }
  d.Iso_Vertex_Count = kMaxIsoVertices;
  d.Plot_Xmin = -6, d.Plot_Xmax = 6, d.Plot_Ymin = -6, d.Plot_Ymax = 6;
  std::vector<Scene_Polygon> polygons;
  // Three vertices make a triangle, so room for the full table is taken before timing starts.
  polygons.reserve(kMaxIsoVertices / 3);
  for (auto _ : state) {
    // Each step turns the vertices left by the one before, so the orientation drifts over the
    // iterations while the vertex count set above stays the load.
    Drag_Scene(0.1f, 0.05f, 1);
    Scene_Polygons(polygons);
    benchmark::DoNotOptimize(polygons.data());
  }
  state.counters["vertices"] = static_cast<double>(d.Iso_Vertex_Count);
}
BENCHMARK(BM_IsosurfaceDragStep)->Unit(benchmark::kMillisecond);

}  // namespace
