// The structure-viewer records of a phase as the cycle driver rewrites them
// after every cycle: a nuclear phase of 400 atoms with colour, bond and
// polyhedron instructions, and a combined phase of 400 atoms with its
// magnetic block, written on a captured unit (reopened per iteration). Also
// the atoms file of a centrosymmetric phase of 100 atoms in a cubic group.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "crystal/cell.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/results/results_structure_files.h"
#include "spacegroups/symmetry_build.h"

namespace {

namespace tx = tavelox::textio;
using namespace refine;

void prepare(int nat, int jbt, const char* symbol) {
  job::Reset_Job();
  codes::Reset_Codes();
  auto& pc = job::Phase(1);
  auto& areas = codes::Phase_Areas(1);
  areas.Phase_Name_Line = "benchmark phase VIEW 1 0 0 BKG DEEPPINK";
  pc.Spg_Symbol = symbol;
  tavelox::symmetry::Set_SpaceGroup(symbol, areas.Space_Group);
  tavelox::cell::Set_Unit_Cell({10.0f, 11.0f, 12.0f}, {90.0f, 95.0f, 90.0f}, areas.Cell);
  pc.Cen = areas.Space_Group.Centric_Code == 2 ? 2 : 1;
  pc.Nsym = areas.Space_Group.Num_Reduced_Ops;
  pc.Jbt = jbt;
  pc.Nat = nat;
  pc.Nvk = 1;
  codes::Vector(1, 1).K[2].Value = 0.5f;
  job::Job().Phase_Areas.Symmetry[0].Ops.assign(static_cast<std::size_t>(pc.Nsym) + 1, job::Operator_Entry{});
  for (int i = 1; i <= nat; ++i) {
    auto& a = job::Atom(i);
    a.Label = "Fe" + std::to_string(i);
    a.Species = i % 2 ? "MFE3" : "O";
    a.N_t = i % 2;
    for (int c = 0; c < 3; ++c) a.P[static_cast<std::size_t>(c)] = static_cast<float>((i * (c + 3)) % 97) / 97.0f;
    a.P[5] = 1.0f, a.P[6] = 2.0f, a.P[7] = 3.0f;
    a.Remark = i % 3 ? "# COLOR SEAGREEN BOND Fe O 0 2.2 POLY Fe" : "# ENVELOP 1 0 0";
  }
}

void BM_ViewerRecords(benchmark::State& state) {
  const int layout = static_cast<int>(state.range(0));
  prepare(400, layout == refine::results::kQvbCombined ? 10 : 0, "P 1 21/c 1");
  for (auto _ : state) {
    tx::open_unit_capture(131);
    refine::results::Write_QVB_Files(1, 0, 131, layout);
    benchmark::DoNotOptimize(tx::captured_text(131).size());
    tx::close_unit(131);
  }
  state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_ViewerRecords)->Arg(refine::results::kQvbNuclear)->Arg(refine::results::kQvbCombined);

void BM_AtomsFile(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("results_structure_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  prepare(100, 0, "F m -3 m");
  job::Job().Files.Control_Code = "bench";
  job::Phase(1).Jdi = 2;
  for (auto _ : state) refine::results::Write_Atoms_File(1, 0);
  state.SetItemsProcessed(state.iterations() * 100);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AtomsFile);

}  // namespace
