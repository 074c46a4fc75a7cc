// The CIF writers on their large cases: the magnetic CIF in P1 of an
// 8 x 8 x 8 F-centred magnetic cell (F m -3 m, 24 listed operators with the
// inversion, 10 atoms: about 10^6 generated atoms through the duplicate
// grid hash), the expansion alone, and the powder-profile CIF of a 7e4-point
// pattern with 2e4 reflections. Files go to a temporary folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "crystal/cell.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/results/results_cif.h"
#include "spacegroups/symmetry_build.h"

namespace {

using namespace refine;

// Times the CIF writers and the magnetic expansion on jobs built in memory, without reading any
// input. Each benchmark fills the global job through magnetic_job() or profile_job(), both of
// which reset it first, so no benchmark depends on the one before. Those that write files first
// enter a temporary folder, which lasts until the function returns and is then deleted.
constexpr int kPoints = 70000;
constexpr int kReflections = 20000;

struct Temp_Folder {
  // The initialisers run before the constructor body, so this keeps the working folder as it was
  // before the change. The process number in the next name keeps runs at the same time apart.
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("results_cif_bench_" + std::to_string(::getpid()));
  Temp_Folder() {
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~Temp_Folder() {
    // Going back comes first, so that the process is not left standing in a deleted folder.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
};

void magnetic_job() {
  job::Reset_Job();
  codes::Reset_Codes();
  auto& j = job::Job();
  j.Files.Control_Code = "bench";
  j.Control.Nph = 1;
  auto& pc = job::Phase(1);
  auto& ca = codes::Phase_Areas(1);
  tavelox::symmetry::Set_SpaceGroup("F m -3 m", ca.Space_Group);
  tavelox::cell::Set_Unit_Cell({8.4f, 8.4f, 8.4f}, {90, 90, 90}, ca.Cell);
  pc.Spg_Symbol = "F m -3 m";
  pc.Nsym = ca.Space_Group.Num_Reduced_Ops;
  pc.Cen = 2;
  pc.Jbt = 1;
  pc.Nvk = 1;
  pc.Nat = 10;
  // A vector of (1/8, 1/8, 1/8) repeats after 8 cells along each axis, 512 cells in all. With 10
  // atoms, 24 operators, the inversion and 4 centring vectors this makes 512 x 1920 = 983040
  // generated atoms.
  for (int c = 0; c < 3; ++c) codes::Vector(1, 1).K[static_cast<std::size_t>(c)].Value = 0.125f;
  // The cell is held here a second time, lengths in slots 6 to 8 and angles in 9 to 11. It has to
  // agree with the cell given to Set_Unit_Cell.
  for (int i = 0; i < 6; ++i) j.Phase_Parameters.slot(1, 1, 6 + i).Value = i < 3 ? 8.4f : 90.0f;
  auto& sd = j.Phase_Areas.Symmetry[0];
  sd.Ops.assign(static_cast<std::size_t>(2 * pc.Nsym + 1), job::Operator_Entry{});
  for (auto& e : sd.Ops) e.Mag_Rot_Index.fill(1);
  for (int a = 1; a <= 10; ++a) {
    auto& at = job::Atom(a);
    at.Label = "Fe" + std::to_string(a);
    at.Species = "FE";
    at.Mag = 1;
    // Atom 5 falls at (0.065, 0.245, 0.255), where y + z = 1/2. The operator (x, -z, -y) with the
    // centring (0, 1/2, 1/2) maps it onto itself, so its images coincide in pairs.
    at.P[0] = 0.013f * static_cast<float>(a);
    at.P[1] = 0.029f * static_cast<float>(a) + 0.1f;
    at.P[2] = 0.041f * static_cast<float>(a) + 0.05f;
    at.P[5] = 2.0f;
    at.P[7] = 1.0f;
  }
}

void profile_job() {
  job::Reset_Job();
  codes::Reset_Codes();
  auto& j = job::Job();
  j.Sizes.MaxPOINT = kPoints;
  j.Sizes.MaxREFLX = kReflections;
  j.Sizes.NPATT = 1;
  j.Sizes.NPTS[0] = kPoints;
  j.Control.Nph = 2;
  j.Files.Data_File_Names[0] = "bench_data";
  auto& a = j.Arrays;
  const auto p = static_cast<std::size_t>(kPoints), r = static_cast<std::size_t>(kReflections);
  for (auto* arr : {&a.TXV, &a.Y, &a.VAR, &a.YC, &a.BK}) arr->assign({p, 1, 1}, 0, 0.0f);
  for (auto* arr : {&a.IREFS, &a.IHKL, &a.MLT, &a.ICOD}) arr->assign({r, 1, 1}, 0, 0);
  a.REFS.assign({r, 6, 1}, 0, 0.0f);
  for (auto* arr : {&a.FF, &a.FOBS, &a.FHASEN, &a.CORR}) arr->assign({r, 1, 1}, 0, 1.0f);
  auto& pat = job::Pattern(1);
  pat.Thmin = 5.0f;
  pat.Step = 0.002f;
  pat.Thmax = 5.0f + 0.002f * (kPoints - 1);
  pat.Nex = 1;
  pat.Excl_Low[0] = 0.0f;
  // The excluded range up to 6 takes in about the first 500 points of the pattern, which starts at
  // 5 in steps of 0.002.
  pat.Excl_High[0] = 6.0f;
  for (std::size_t i = 0; i < p; ++i) {
    a.TXV(i) = 5.0f + 0.002f * static_cast<float>(i);
    a.BK(i) = 50.0f;
    a.YC(i) = 100.0f + 20.0f * std::sin(0.01f * static_cast<float>(i));
    a.Y(i) = a.YC(i) + 3.0f;
    a.VAR(i) = a.Y(i);
  }
  // The two counts have to add up to the rows filled below, where the first 10000 belong to phase
  // 1 and the rest to phase 2.
  for (int ph = 1; ph <= 2; ++ph) job::Phase_Pattern(ph, 1).Nrefl = kReflections / 2;
  for (int k = 0; k < kReflections; ++k) {
    const auto K = static_cast<std::size_t>(k);
    const int ph = k < kReflections / 2 ? 1 : 2;
    const int h = k % 20, kk = (k / 20) % 20, l = (k / 400) % 20;
    // The phase sits from bit 27 up and each index takes one byte, offset by 128 so that negative
    // values would fit too. Row 421 gives h = k = l = 1, stored as 129 three times. An index
    // outside -128 to 127 would spill into its neighbour.
    a.IREFS(K) = (ph << 27) | (1 << 24) | ((h + 128) << 16) | ((kk + 128) << 8) | (l + 128);
    a.MLT(K) = 8;
    a.REFS(K, 1, 0) = 5.0f + 140.0f * static_cast<float>(k) / kReflections;
    a.REFS(K, 3, 0) = 1.0f + 0.001f * static_cast<float>(k);
    a.FOBS(K) = 1000.0f + static_cast<float>(k);
    a.FF(K) = 990.0f + static_cast<float>(k);
  }
}

void BM_Magnetic_CIF_F_Cell_8x8x8(benchmark::State& state) {
  Temp_Folder t;
  magnetic_job();
  for (auto _ : state) benchmark::DoNotOptimize(results::Write_Magnetic_CIF_P1(1, 0));
  // This further expansion runs after the timed loop, only to fill the counters.
  const auto st = results::Magnetic_P1_Expansion(1, 0);
  state.counters["generated"] = st.Generated;
  state.counters["sites"] = static_cast<double>(st.Sites.size());
}
BENCHMARK(BM_Magnetic_CIF_F_Cell_8x8x8)->Unit(benchmark::kMillisecond);

void BM_Magnetic_Expansion_F_Cell_8x8x8(benchmark::State& state) {
  magnetic_job();
  for (auto _ : state) benchmark::DoNotOptimize(results::Magnetic_P1_Expansion(1, 0).Sites.size());
}
BENCHMARK(BM_Magnetic_Expansion_F_Cell_8x8x8)->Unit(benchmark::kMillisecond);

void BM_Profile_CIF_70000_Points(benchmark::State& state) {
  Temp_Folder t;
  profile_job();
  for (auto _ : state) {
    // The reset is inside the timed loop, so each pass starts from the same writer state and its
    // cost is counted.
    results::Reset_Cif_Writers();
    benchmark::DoNotOptimize(results::Write_Powder_Profile_CIF("bench_prof.cif", 1));
  }
}
BENCHMARK(BM_Profile_CIF_70000_Points)->Unit(benchmark::kMillisecond);

}  // namespace
