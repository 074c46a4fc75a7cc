// Hot paths of the powder-pattern calculator. BM_SupercellStructureFactors:
// X-ray structure factors (lambda 1.56 A) of every P 1 reflection up to
// sin(theta)/lambda = 0.5 of a 4x4x4 SrTiO3 supercell, undisplaced (box side
// 0), the loop Calculate_Structure runs. BM_PowderProfileSummation: 10^4
// reflections summed over the 2781 points of 1..140 degrees in 0.05 steps.
// bench/supercell_sf_peer.py runs the first beside cctbx; with
// TAVELOX_SUPERCELL_DUMP set to a file name, the reflections with the F^2 of
// the loop are written there for its check.
#include <benchmark/benchmark.h>

#include <complex>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "powder_pattern/powder_core.h"
#include "powder_pattern/powder_supercell.h"
#include "spacegroups/symmetry_build.h"
#include "structure_factors/sfac.h"

namespace {

namespace pw = tavelox::powder_pattern;

// The dump and the timed benchmark both start from this job, so they describe the same structure.
// The cell has one Sr, one Ti and, by the symmetry of P m -3 m, three O, so the 4x4x4 box holds 64
// x 5 = 320 atoms.
pw::Powder_Job srtio3_job() {
  pw::Powder_Job job;
  pw::Set_Default_Conditions(job);
  job.PPC.Job = 0;
  job.PPC.Smax = 0.5f;
  tavelox::cell::Set_Unit_Cell({3.9f, 3.9f, 3.9f}, {90.0f, 90.0f, 90.0f}, job.Cell);
  tavelox::symmetry::Set_SpaceGroup("P m -3 m", job.Spg);
  // The list must have its three entries before the loop below writes to them.
  tavelox::atoms::Allocate_Atom_List(3, job.Atoms);
  const char* sym[] = {"Sr", "Ti", "O"};
  const tavelox::Vec3<float> x[] = {{0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}};
  const float b[] = {0.44f, 0.34f, 0.53f};
  for (std::size_t i = 0; i < 3; ++i) {
    auto& a = job.Atoms.Atom[i];
    a.Lab = sym[i];
    a.Chem_Symb = sym[i];
    a.Sfac_Symb = sym[i];
    a.X = x[i];
    a.Biso = b[i];
    a.Occ = 1.0f;
  }
  job.Supercell = true;
  job.N = {4, 4, 4};
  job.Box_Side = 0.0f;
  return job;
}

void dump_supercell() {
  const char* name = std::getenv("TAVELOX_SUPERCELL_DUMP");
  if (name == nullptr) return;
  pw::Powder_Job job = srtio3_job();
  pw::Powder_Calculation calc;
  std::string msg;
  // The file is opened after this succeeds, so a failed calculation leaves any existing file as it
  // was.
  if (!pw::Calculate_Structure(job, calc, msg, 1u)) return;
  std::FILE* out = std::fopen(name, "w");
  if (out == nullptr) return;
  for (int r = 0; r < calc.Refl.NRef; ++r) {
    const auto& rf = calc.Refl.Ref[static_cast<std::size_t>(r)];
    float sf2 = 0.0f;
    std::complex<float> F{};
    tavelox::structure_factors::Compute_SF_Of_Reflection("P", "X", rf.H, rf.S * rf.S, calc.Atoms, calc.Spg, sf2, {},
                                                         &F);
    // Nine significant digits are enough to recover a float exactly.
    std::fprintf(out, "%d %d %d %.9g\n", rf.H[0], rf.H[1], rf.H[2], static_cast<double>(sf2));
  }
  std::fclose(out);
}
// The comma expression runs the dump while the program's statics are initialised, whichever
// benchmarks are then selected, and yields true for the constant.
const bool kDumped = (dump_supercell(), true);

void BM_SupercellStructureFactors(benchmark::State& state) {
  pw::Powder_Job job = srtio3_job();
  pw::Powder_Calculation calc;
  std::string msg;
  // Run once, untimed, to build the reflection list, the atoms and the space group that the loop
  // reads. The loop then repeats just the structure-factor step.
  if (!pw::Calculate_Structure(job, calc, msg, 1u)) {
    state.SkipWithError(msg.c_str());
    return;
  }
  const int nref = calc.Refl.NRef;
  for (auto _ : state) {
    // Summing in double gives each result a use, so the calls cannot be optimised away.
    double sum = 0.0;
    for (int r = 0; r < nref; ++r) {
      const auto& rf = calc.Refl.Ref[static_cast<std::size_t>(r)];
      float sf2 = 0.0f;
      std::complex<float> F{};
      tavelox::structure_factors::Compute_SF_Of_Reflection("P", "X", rf.H, rf.S * rf.S, calc.Atoms, calc.Spg, sf2,
                                                           {}, &F);
      sum += sf2;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["reflections"] = nref;
  state.counters["atoms"] = calc.Atoms.Num_Atoms;
  // One term for each atom in each reflection. The cast comes first, so the product is formed in
  // double and cannot overflow an int.
  state.counters["terms"] = static_cast<double>(nref) * calc.Atoms.Num_Atoms;
}
BENCHMARK(BM_SupercellStructureFactors)->Unit(benchmark::kMillisecond);

void BM_PowderProfileSummation(benchmark::State& state) {
  pw::Powder_Job job;
  pw::Set_Default_Conditions(job);
  job.PPC.Scale = 1.0f / 59.319f;
  tavelox::reflections::Reflection_List_Type refl;
  const int n = 10000;
  refl.Ref.resize(static_cast<std::size_t>(n));
  // Made-up reflections, not those of a crystal: the indices, multiplicities (2 to 25) and Fc (10
  // to 22) cycle with i, while S rises steadily from 0.01 to just under 0.61, leaving the list in
  // order of angle.
  for (int i = 0; i < n; ++i) {
    auto& r = refl.Ref[static_cast<std::size_t>(i)];
    r.H = {i % 7, i % 5, i % 3};
    r.Mult = 2 + i % 24;
    r.S = 0.01f + 0.6f * static_cast<float>(i) / static_cast<float>(n);  // 2theta 1.8 to 139 degrees
    r.Fc = 10.0f + static_cast<float>(i % 13);
  }
  // Must match the size given to Ref above: the vector holds the entries, NRef says how many there
  // are.
  refl.NRef = n;
  tavelox::patterns::Diffraction_Pattern_Type pat;
  std::string msg;
  for (auto _ : state) {
    if (!pw::Sum_Powder_Profile(pat, refl, job.PPC, msg)) {
      state.SkipWithError(msg.c_str());
      return;
    }
    benchmark::DoNotOptimize(pat.Ycalc.data());
  }
  // Read after the loop, because the summation is what fills the pattern.
  state.counters["points"] = pat.Npts;
  state.counters["reflections"] = n;
}
BENCHMARK(BM_PowderProfileSummation)->Unit(benchmark::kMillisecond);

}  // namespace
