// Magnetic structure factors of moment descriptions: 5000 satellites of an
// incommensurate vector over 192 operators (the 24 cubic rotations, with and
// without the inversion, times four face-centring translations) and 20
// magnetic atoms, without derivatives and with all twelve derivative columns
// of every atom refined. bench/scattering_magnetic_sf_peer.py times numpy
// evaluating the same sums (vectorised over reflections, operators, atoms).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "crystal/cell.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/scattering/scattering_magnetic_sf.h"
#include "spacegroups/symmetry_rotations.h"

namespace {

namespace sc = refine::scattering;
namespace job = refine::job;

// Builds a reproducible magnetic job in the global job, code and scattering state and times
// Magnetic_SF_Moments over its satellites. Both benchmarks and the dump start from setup, which
// resets that state and fills it again, so none depends on what ran before. The dump runs while
// the program's static objects are initialised, ahead of the benchmarks. Within a pass the
// prepared moments are cleared once and then serve all reflections.
constexpr int kReflections = 5000;
constexpr int kOperators = 192;
constexpr int kAtoms = 20;

struct Workload {
  std::vector<std::array<float, 3>> H;
  std::vector<float> s2;
};

// Only the storage of w is static; the contents are rebuilt on every call. The generator has a
// fixed seed and the derivative branch draws no numbers, so both variants and the dump get the
// same atoms and satellites.
Workload& setup(bool derivatives) {
  static Workload w;
  // The resets come first because everything below writes into the state they clear.
  job::Reset_Job();
  refine::codes::Reset_Codes();
  sc::Reset_Magnetic_SF();
  auto& pc = job::Phase(1);
  pc.Jbt = 1, pc.Nat = kAtoms, pc.Nsym = kOperators, pc.Cen = 1, pc.MagMat = 1, pc.Nvk = 1;
  auto& areas = refine::codes::Phase_Areas(1);
  areas.Space_Group.Lattice_Type = "F";
  areas.Space_Group.Ops.clear();
  auto& sym = job::Job().Phase_Areas.Symmetry[0].Ops;
  sym.clear();
  const auto& table = tavelox::symmetry::Rotation_Table();
  const std::array<std::array<float, 3>, 4> centring = {{{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}}};
  // Appends 4 x 2 x 24 = 192 operators, which must equal kOperators. Each step adds one entry to
  // the space group's list and one to the phase's magnetic list, so the same index means the same
  // operator in both.
  for (const auto& t : centring)
    for (int inv = 1; inv >= -1; inv -= 2)
      for (int r = 1; r <= 24; ++r) {
        tavelox::symmetry::Symmetry_Op_Type op;
        for (std::size_t a = 0; a < 3; ++a)
          for (std::size_t b = 0; b < 3; ++b) op.Rot[a][b] = inv * table[static_cast<std::size_t>(r - 1)][a][b];
        op.Trans = {t[0] + 0.25f * static_cast<float>(r % 2), t[1], t[2]};
        areas.Space_Group.Ops.push_back(op);
        job::Operator_Entry e;
        e.Mag_Rot_Index[0] = r;  // an axial vector: the inversion leaves it
        e.Mag_Phase[0] = 0.05f * static_cast<float>(r % 3);
        sym.push_back(e);
      }
  // The edge 10.2 is entered here, in the cell table below and in the s2 formula at the end;
  // change all of them together.
  tavelox::cell::Set_Unit_Cell({10.2f, 10.2f, 10.2f}, {90.0f, 90.0f, 90.0f}, areas.Cell, "A");
  job::Microstructure(1).Phase_Cell_Table[0] = {10.2f, 10.2f, 10.2f, 90.0f, 90.0f, 90.0f};
  const std::array<float, 3> k{0.13f, 0.21f, 0.37f};
  for (std::size_t q = 0; q < 3; ++q) refine::codes::Vector(1, 1).K[q].Value = k[q];
  auto& t = job::Species_Table(1);
  // Cleared first so that the entries after the seven copied below are zero.
  t.Species_Record[0] = {};
  const std::array<float, 7> j0 = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};
  std::copy(j0.begin(), j0.end(), t.Species_Record[0].begin());
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  int n = 0;
  for (int g = 1; g <= kAtoms; ++g) {
    auto& a = job::Atom(g);
    a.Label = "Fe";
    a.N_t = 1, a.Mag = 1;
    a.P[0] = u(rng), a.P[1] = u(rng), a.P[2] = u(rng), a.P[3] = 0.4f, a.P[4] = 1.0f;
    // Here c is the 0-based index into P (5 to 10, values from -1 to 1), while the derivative loop
    // below counts from 1 and subtracts 1.
    for (int c = 5; c <= 10; ++c) a.P[static_cast<std::size_t>(c)] = 2.0f * u(rng) - 1.0f;
    a.P[11] = 0.1f * u(rng);
    t.Atom_Magnetic_Species[static_cast<std::size_t>(g - 1)] = 1;
    if (derivatives)
      for (int c = 1; c <= 12; ++c) {
        // Numbers run on across atoms: atom 1 has 1 to 12, atom 2 has 13 to 24, atom 20 ends at
        // 240. DERIV is sized from the final n, with one entry when nothing is refined.
        a.N[static_cast<std::size_t>(c - 1)] = ++n;
        a.M[static_cast<std::size_t>(c - 1)] = 1.0f;
      }
  }
  auto& j = job::Job();
  j.Cycle.Derivative_Switch = derivatives;
  j.Arrays.Mhv.assign({3, kReflections, 1}, 0, job::Complex_SP{});
  j.Arrays.IHKL.assign({kReflections, 1, 1}, 0, 1);
  j.Arrays.DERIV.assign({static_cast<std::size_t>(std::max(n, 1)), 1, 1}, 0, 0.0f);
  // w still holds the previous call's list, and the loop below adds nothing to a full one.
  w.H.clear(), w.s2.clear();
  std::uniform_int_distribution<int> hi(-8, 8);
  while (static_cast<int>(w.H.size()) < kReflections) {
    // The same k as stored in the phase's vector above, added to integers from -8 to 8. The braces
    // fix the order of the three draws, and the fractional part keeps the index from being zero. A
    // satellite may occur twice.
    const std::array<float, 3> h{static_cast<float>(hi(rng)) + k[0], static_cast<float>(hi(rng)) + k[1],
                                 static_cast<float>(hi(rng)) + k[2]};
    w.H.push_back(h);
    w.s2.push_back((h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / (4.0f * 10.2f * 10.2f));
  }
  return w;
}

void run(benchmark::State& state, bool derivatives) {
  Workload& w = setup(derivatives);
  float sum = 0.0f;
  for (auto _ : state) {
    sc::Clear_Moments_Prepared();  // the conversion once per cycle, as in a run
    for (int r = 0; r < kReflections; ++r) {
      float I = 0.0f;
      sc::Magnetic_SF_Moments(1, r + 1, 1, kOperators, kAtoms, 0, 1, w.H[static_cast<std::size_t>(r)],
                              w.s2[static_cast<std::size_t>(r)], I);
      sum += I;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["reflections/s"] = benchmark::Counter(
      static_cast<double>(kReflections) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// With TAVELOX_MAGNETIC_DUMP set to a file name, the atoms (x, y, z, the
// real and imaginary moment components, the phase), the satellites and their
// intensities are written there for the peer script's check.
void dump_job() {
  // Without the variable no job is built at all.
  const char* name = std::getenv("TAVELOX_MAGNETIC_DUMP");
  if (name == nullptr) return;
  Workload& w = setup(false);
  std::FILE* out = std::fopen(name, "w");
  if (out == nullptr) return;
  for (int g = 1; g <= kAtoms; ++g) {
    std::fprintf(out, "atom");
    // Skips P[3] and P[4], which are the same for every atom. Nine significant digits are enough
    // to restore a float exactly.
    for (std::size_t c : {0, 1, 2, 5, 6, 7, 8, 9, 10, 11})
      std::fprintf(out, " %.9g", static_cast<double>(job::Atom(g).P[c]));
    std::fprintf(out, "\n");
  }
  sc::Clear_Moments_Prepared();
  for (int r = 0; r < kReflections; ++r) {
    const auto& h = w.H[static_cast<std::size_t>(r)];
    float I = 0.0f;
    sc::Magnetic_SF_Moments(1, r + 1, 1, kOperators, kAtoms, 0, 1, h, w.s2[static_cast<std::size_t>(r)], I);
    std::fprintf(out, "refl %.9g %.9g %.9g %.9g %.9g\n", static_cast<double>(h[0]), static_cast<double>(h[1]),
                 static_cast<double>(h[2]), static_cast<double>(w.s2[static_cast<std::size_t>(r)]),
                 static_cast<double>(I));
  }
  std::fclose(out);
}
// The initialiser calls dump_job once before main; the comma operator drops its void result and
// yields true.
const bool kDumped = (dump_job(), true);

void BM_Magnetic_SF_Moments(benchmark::State& state) { run(state, false); }
void BM_Magnetic_SF_Moments_Derivatives(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_Magnetic_SF_Moments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Magnetic_SF_Moments_Derivatives)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
