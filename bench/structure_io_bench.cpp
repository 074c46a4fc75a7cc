// The grid and model writers on a 256^3 grid (16.8 million points, 64 MiB of
// values; the .vts file holds 256 MiB of points besides), into the system's
// temporary folder, and a PDB model of a cubic structure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "structure_io/structure_io.h"

namespace {

using namespace tavelox;
using namespace tavelox::structure_io;

// A view of the whole cube holds 16,777,216 points, and point (i, j, k) lies at index i + 256 j +
// 65,536 k.
constexpr long long kN = 256;

const std::vector<float>& grid_sp() {
  // Built once, on the first call, and then shared by the benchmarks below; they call it before
  // their timed loops, so the filling is not measured. The modulo keeps the sine's argument
  // between 0 and about 100, where a float still resolves the steps of 0.001.
  static const std::vector<float> v = [] {
    std::vector<float> g(static_cast<std::size_t>(kN * kN * kN));
    for (std::size_t k = 0; k < g.size(); ++k) g[k] = std::sin(0.001f * static_cast<float>(k % 100000));
    return g;
  }();
  return v;
}

Cell_Type cell() {
  Cell_Type c;
  cell::Set_Unit_Cell({10.1f, 11.2f, 12.3f}, {88.0f, 95.0f, 101.0f}, c);
  return c;
}

// Gives a path without an extension. The writers add .vts, .pgrid, .ggrid or .pdb themselves,
// which is why each benchmark appends the ending again when it removes its file.
std::string target(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

void BM_Write_Grid_VTS(benchmark::State& state) {
  const auto g = Grid_View<float>::contiguous(grid_sp(), kN, kN, kN);
  const Cell_Type c = cell();
  const std::string name = target("sio_bench_grid");
  for (auto _ : state) {
    Write_Grid_VTS(g, c, 0, 1, 0, 1, 0, 1, name);
    if (Export_Error) state.SkipWithError("write failed");
  }
  // Counted at 16 bytes a point, so one write stands for 268,435,456 bytes (256 MiB).
  state.SetBytesProcessed(state.iterations() * kN * kN * kN * 16);
  state.SetItemsProcessed(state.iterations() * kN * kN * kN);
  std::filesystem::remove(name + ".vts");
}

void BM_Write_Grid_Stream_sp(benchmark::State& state) {
  const auto g = Grid_View<float>::contiguous(grid_sp(), kN, kN, kN);
  const Cell_Type c = cell();
  const std::string name = target("sio_bench_grid");
  for (auto _ : state) {
    Write_Grid_Stream_sp(g, c, "bench", name, "P");
    if (Export_Error) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * kN * kN * kN * 4);
  state.SetItemsProcessed(state.iterations() * kN * kN * kN);
  std::filesystem::remove(name + ".pgrid");
}

void BM_Write_Grid_Stream_dp(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the conversion to double, 128 MiB of values, then happens only once.
  static const std::vector<double> v(grid_sp().begin(), grid_sp().end());
  const auto g = Grid_View<double>::contiguous(v, kN, kN, kN);
  const Cell_Type c = cell();
  const std::string name = target("sio_bench_grid");
  for (auto _ : state) {
    // The mode letter decides the extension: "G" here gives .ggrid, "P" in the single-precision
    // runs gives .pgrid, and the remove below has to match.
    Write_Grid_Stream_dp(g, c, "bench", name, "G");
    if (Export_Error) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * kN * kN * kN * 8);
  state.SetItemsProcessed(state.iterations() * kN * kN * kN);
  std::filesystem::remove(name + ".ggrid");
}

// A strided section (every second point along i of the same 256^3 data, a
// 128 x 256 x 256 view) takes the element-by-element path.
void BM_Write_Grid_Stream_sp_Section(benchmark::State& state) {
  Grid_View<float> g;
  g.data = grid_sp().data();
  g.extent = {kN / 2, kN, kN};
  // Strides count elements, not bytes: point (i, j, k) is read at 2i + 256j + 65,536k. The last
  // one, (127, 255, 255), falls on 16,777,214, still inside the vector. The view only points into
  // grid_sp()'s static data, which outlives it.
  g.stride = {2, kN, kN * kN};
  const Cell_Type c = cell();
  const std::string name = target("sio_bench_section");
  for (auto _ : state) {
    Write_Grid_Stream_sp(g, c, "bench", name, "P");
    if (Export_Error) state.SkipWithError("write failed");
  }
  // Half the points at 4 bytes each come to 2 bytes per point of the full grid, 32 MiB a write.
  state.SetBytesProcessed(state.iterations() * kN * kN * kN * 2);
  state.SetItemsProcessed(state.iterations() * kN * kN * kN / 2);
  std::filesystem::remove(name + ".pgrid");
}

void BM_Write_PDB_Model(benchmark::State& state) {
  symmetry::SpaceGroup_Type spg;
  Build_SpaceGroup("F m -3 m", spg);
  Atom_List_Type atm;
  atoms::Allocate_Atom_List(200, atm);
  // The list must already be allocated, since its size drives this loop and the item count; 200
  // atoms times 192 operators make 38,400 items a write.
  for (std::size_t k = 0; k < atm.Atom.size(); ++k) {
    atm.Atom[k].Chem_Symb = "O";
    // General positions: x runs over 0.0005 .. 0.1995, off every mirror.
    atm.Atom[k].X = {0.0005f + 0.001f * static_cast<float>(k), 0.13f, 0.27f};
  }
  const Cell_Type c = cell();
  const std::string name = target("sio_bench_model");
  for (auto _ : state) {
    Write_PDB_Model(c, spg, atm, name);
    if (Export_Error) state.SkipWithError("write failed");
  }
  // Items: ATOM records, 192 positions of each general-position atom.
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(atm.Atom.size()) * spg.Multiplicity);
  std::filesystem::remove(name + ".pdb");
}

BENCHMARK(BM_Write_Grid_VTS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Grid_Stream_sp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Grid_Stream_dp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Grid_Stream_sp_Section)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_PDB_Model)->Unit(benchmark::kMillisecond);

}  // namespace
