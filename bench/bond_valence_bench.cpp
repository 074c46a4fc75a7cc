// Benchmarks of the bond-valence module on a 200-atom structure: a 5 x 5 x 1
// supercell of rock-salt MgO (a = 4.2112 A) in P 1 with every atom moved by a
// fixed pattern of up to 0.05 A, neighbours within 3.2 A from the optimiser's
// cut-off search. Timed: the two cost functions (calls per second) and the
// bond-valence sums of every atom, alone (one discrepancy pass) and with their
// listing and summary file (Calc_BVS). bench/bond_valence_peer.py builds the
// same structure for pymatgen and compares.
// The maps: the bond-valence-sum map and the energy landscape of Li(+) on a
// 64^3 grid with an 8 A cut-off, in a 3 x 2 x 1 rock-salt cell (a = 4.2112 A,
// 24 cations of which 4 Li, 24 O, the same displacement pattern), so the other
// ions number 44; bench/bond_valence_maps_peer.py computes the same sums with
// scipy's cKDTree and compares.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bond_valence/bond_valence.h"
#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry_record.h"
#include "structure_io/structure_io.h"

namespace bv = tavelox::bond_valence;
namespace geo = tavelox::geometry;

namespace {

constexpr int kCells = 5;
constexpr float kA = 4.2112f;
constexpr float kDmax = 3.2f;

namespace fs = std::filesystem;

// The files the benchmarks write: in a folder of this run's own, taken away
// when the program ends; with TAVELOX_BV_MAP_FILES set, the maps' files are
// written at that prefix instead and kept (for bench/bond_valence_maps_peer.py).
struct Run_Folder {
  fs::path path;
  ~Run_Folder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};
Run_Folder run_folder;

std::string file_prefix(const char* name) {
  if (run_folder.path.empty()) {
    run_folder.path = fs::temp_directory_path() / ("bond_valence_bench_" + std::to_string(::getpid()));
    fs::create_directories(run_folder.path);
  }
  return (run_folder.path / name).string();
}

std::string map_prefix() {
  const char* kept = std::getenv("TAVELOX_BV_MAP_FILES");
  return kept != nullptr ? std::string(kept) : file_prefix("bond_valence_bench_map");
}

// The displacement of atom i along axis k, in angstrom (the peer script uses
// the same formula).
float shift(int i, int k) { return 0.05f * static_cast<float>(std::sin(1.7 * i + 2.3 * k)); }

struct Setup {
  tavelox::cell::Cell_Type cell;
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::atoms::Atom_List_Type atoms;
  bv::BV_Atom_Config_Type conf;
};

Setup& setup() {
  static Setup s = [] {
    Setup r;
    tavelox::cell::Set_Unit_Cell({kA * kCells, kA * kCells, kA}, {90.0f, 90.0f, 90.0f}, r.cell);
    tavelox::structure_io::Build_SpaceGroup("P 1", r.spg);
    const float base[8][3] = {{0, 0, 0},     {0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f},
                              {0.5f, 0, 0},  {0, 0.5f, 0},    {0, 0, 0.5f},    {0.5f, 0.5f, 0.5f}};
    for (int u = 0; u < kCells; ++u) {
      for (int v = 0; v < kCells; ++v) {
        for (int b = 0; b < 8; ++b) {
          tavelox::atoms::Atom_Type a;
          tavelox::atoms::Init_Atom_Record(a);
          const int i = static_cast<int>(r.atoms.Atom.size());
          const bool mg = b < 4;
          a.Lab = (mg ? "Mg" : "O") + std::to_string(i + 1);
          a.Chem_Symb = mg ? "Mg" : "O";
          a.Charge = mg ? 2.0f : -2.0f;
          a.Occ = 1.0f;
          a.Mult = 1;
          a.X = {(static_cast<float>(u) + base[b][0]) / kCells + shift(i, 0) / (kA * kCells),
                 (static_cast<float>(v) + base[b][1]) / kCells + shift(i, 1) / (kA * kCells),
                 base[b][2] + shift(i, 2) / kA};
          r.atoms.Atom.push_back(a);
        }
      }
    }
    r.atoms.Num_Atoms = static_cast<int>(r.atoms.Atom.size());
    bv::Init_Atom_Conf_List(r.atoms, r.conf);
    for (std::size_t i = 0; i < r.conf.Atom.size(); ++i) r.conf.Atom[i] = r.atoms.Atom[i];
    bv::Species_On_Conf_List(r.conf);
    bv::Set_BV_Table(r.conf);
    int capacity = 0;
    geo::Allocate_Coordination_Info(r.atoms.Num_Atoms, 40, kDmax, capacity);
    geo::Coordination_Within_Cutoff(40, kDmax, r.cell, r.spg, r.atoms);
    return r;
  }();
  return s;
}

void BM_Discrepancy_Cost(benchmark::State& state) {
  Setup& s = setup();
  double cost = 0.0, repulsion = 0.0;
  for (auto _ : state) {
    bv::BVS_Discrepancy_Cost(s.conf, cost, &repulsion);
    benchmark::DoNotOptimize(cost);
  }
  state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["cost"] = cost;
}
BENCHMARK(BM_Discrepancy_Cost);

void BM_Coulomb_Cost(benchmark::State& state) {
  Setup& s = setup();
  double cost = 0.0, coulomb = 0.0;
  for (auto _ : state) {
    bv::BVS_Coulomb_Cost(s.conf, cost, coulomb);
    benchmark::DoNotOptimize(coulomb);
  }
  state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Coulomb_Cost);

// The sums of all 200 atoms with the full listing (to memory) and summary file.
void BM_Calc_BVS_All_Atoms(benchmark::State& state) {
  Setup& s = setup();
  const int unit = 77;
  const std::string summary = file_prefix("bond_valence_bench");
  for (auto _ : state) {
    tavelox::textio::open_unit_capture(unit);
    bv::Calc_BVS(s.conf, unit, std::nullopt, {}, summary);
    tavelox::textio::close_unit(unit);
  }
  state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Calc_BVS_All_Atoms)->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------------ maps

constexpr int kGrid = 64;
constexpr float kMapCutoff = 8.0f;

struct MapSetup {
  tavelox::cell::Cell_Type cell;
  tavelox::symmetry::SpaceGroup_Type spg;
  bv::BV_Atom_Config_Type conf;
};

MapSetup& map_setup() {
  static MapSetup s = [] {
    MapSetup r;
    tavelox::cell::Set_Unit_Cell({kA * 3, kA * 2, kA}, {90.0f, 90.0f, 90.0f}, r.cell);
    tavelox::structure_io::Build_SpaceGroup("P 1", r.spg);
    const float base[8][3] = {{0, 0, 0},     {0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f},
                              {0.5f, 0, 0},  {0, 0.5f, 0},    {0, 0, 0.5f},    {0.5f, 0.5f, 0.5f}};
    tavelox::atoms::Atom_List_Type list;
    for (int u = 0; u < 3; ++u) {
      for (int v = 0; v < 2; ++v) {
        for (int b = 0; b < 8; ++b) {
          tavelox::atoms::Atom_Type a;
          tavelox::atoms::Init_Atom_Record(a);
          const int i = static_cast<int>(list.Atom.size());
          const bool cation = b < 4;
          // Every sixth cation is lithium.
          const bool li = cation && (i % 6 == 0);
          a.Lab = (li ? "Li" : cation ? "Mg" : "O") + std::to_string(i + 1);
          a.Chem_Symb = li ? "Li" : cation ? "Mg" : "O";
          a.Charge = li ? 1.0f : cation ? 2.0f : -2.0f;
          a.Occ = 1.0f;
          a.Mult = 1;
          a.X = {(static_cast<float>(u) + base[b][0]) / 3.0f + shift(i, 0) / (kA * 3),
                 (static_cast<float>(v) + base[b][1]) / 2.0f + shift(i, 1) / (kA * 2), base[b][2] + shift(i, 2) / kA};
          list.Atom.push_back(a);
        }
      }
    }
    list.Num_Atoms = static_cast<int>(list.Atom.size());
    bv::Init_Atom_Conf_List(list, r.conf);
    for (std::size_t i = 0; i < r.conf.Atom.size(); ++i) r.conf.Atom[i] = list.Atom[i];
    bv::Species_On_Conf_List(r.conf);
    return r;
  }();
  return s;
}

void BM_Calc_BVS_Map(benchmark::State& state) {
  MapSetup& s = map_setup();
  bv::Set_BV_Table(s.conf);
  const float cutoff = state.range(0) != 0 ? kMapCutoff : 0.0f;
  const std::string files = map_prefix();
  for (auto _ : state) {
    bv::Calc_BVS_Map(s.conf, s.spg, s.cell, files, kGrid, kGrid, kGrid, "LI+1", cutoff);
  }
  if (bv::BVS_Error) state.SkipWithError(std::string(bv::BVS_Error_Text.trimmed()).c_str());
}
// Argument 0: no ion within the cut-off, so what remains is the set-up and
// the two files (the text map alone holds 262144 formatted values).
BENCHMARK(BM_Calc_BVS_Map)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Calc_BVEL_Map(benchmark::State& state) {
  MapSetup& s = map_setup();
  bv::Set_BVEL_Table(s.conf);
  const float cutoff = state.range(0) != 0 ? kMapCutoff : 0.0f;
  const std::string files = map_prefix();
  for (auto _ : state) {
    bv::Calc_BVEL_Map(s.conf, s.spg, s.cell, files, kGrid, kGrid, kGrid, "LI+1", cutoff);
  }
  if (bv::BVS_Error) state.SkipWithError(std::string(bv::BVS_Error_Text.trimmed()).c_str());
}
// The grid file only (no Map_Output); argument 0 as above.
BENCHMARK(BM_Calc_BVEL_Map)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
