// Benchmarks of the symmetry-mode and modulated structure factors with
// their derivatives, 5000 reflections each, beside the crystal structure
// factor on the equivalent structures: a 40-atom mode phase in P 21 21 21
// (30 refined amplitudes over 120 polarisation vectors) against the crystal
// sum at its mode positions with x, y, z refined; a 40-atom modulated phase
// with two waves per atom (k = (1/2,1/2,0), (0,0,1/3): a 2 x 2 x 3 supercell,
// every wave item refined) against the crystal sum of the 480 atoms of its
// supercell at the supercell indices. Counter ns_per_reflection.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/scattering/scattering.h"
#include "spacegroups/symmetry_build.h"

namespace sc = refine::scattering;
namespace job = refine::job;

namespace {

// Compares the cost of four structure factor sums on phases that live side by side in one global
// job. The first call of setup builds all four phases, with their own atom ranges and parameter
// numbers, and the two reflection lists; later calls return the same lists. The run function picks
// the list and the sum by Kind, and each iteration goes once through 5000 reflections with
// derivatives on. The mode phase has to be complete before its crystal counterpart, whose atoms
// are copied from the computed mode positions.
constexpr int kAtoms = 40;
constexpr int kAmplitudes = 30;
constexpr int kReflections = 5000;
constexpr int kCells = 12;
constexpr double kCell[3] = {5.1, 6.3, 7.7};
// Phases and their first atoms (0-based offsets) and parameter numbers.
constexpr int kModePhase = 1, kModeCrystal = 2, kModulated = 3, kSuperCrystal = 4;
// Indexed by phase number, so entry 0 is only a filler. Atoms 1 to 40 belong to phase 1, 41 to 80
// to phase 2, 81 to 120 to phase 3 and 121 to 600 to phase 4.
constexpr int kOffset[5] = {0, 0, kAtoms, 2 * kAtoms, 3 * kAtoms};

// Also maps negative values into the cell: -0.25 becomes 0.75.
double frac(double v) { return v - std::floor(v); }

// Entries with the same index describe one reflection. hs is filled for the satellites only and
// stays empty in the main list.
struct Reflections {
  std::vector<std::array<float, 3>> h, hs;  // basic-cell and supercell indices
  std::vector<float> s2;
};

struct Setup {
  int nsym = 0;
  Reflections main, satellites;
};

// Gives phase p the common group and scale factors. All four phases go through here, which is why
// one operator count serves every sum.
void phase_group(int p, int nat) {
  auto& spg = refine::codes::Phase_Areas(p).Space_Group;
  tavelox::symmetry::Set_SpaceGroup("P 21 21 21", spg);
  auto& phase = job::Phase(p);
  phase.Sym_Factor = 1.0f;
  phase.Sym_Factor2 = 1;
  phase.Nat = nat;
}

Setup& setup() {
  static Setup s = [] {
    Setup r;
    auto& jd = job::Job();
    auto& t = job::Species_Table(1);
    t.Species_Record[0] = {11.7695f, 4.7611f, 7.3573f, 0.3072f, 3.5222f, 15.3535f, 2.3045f, 76.8805f, 1.0369f};
    t.Species_F_Prime[0] = -1.1336f;
    t.Species_F_Double_Prime[0] = 3.1974f;
    // Counts through all phases so that no two share a derivative column: 1 to 30 for the
    // amplitudes, 31 to 150 for the mode crystal, 151 to 830 for the modulated phase and 831 to
    // 2270 for the supercell.
    int number = 0;
    // The mode phase and its vectors: amplitude m moves atoms m, m+10, m+20, m+30 (mod 40).
    phase_group(kModePhase, kAtoms);
    auto& pc = job::Phase(kModePhase);
    pc.Jbt = 6;
    pc.N_amp = kAmplitudes;
    auto& table = jd.Phase_Areas.Vector_Modes;
    table.create(4 * kAmplitudes, 1);
    pc.N_vector_modes = 4 * kAmplitudes;
    for (int i = 0; i < kAtoms; ++i) {
      const int g = kOffset[kModePhase] + i + 1;
      std::array<double, 3> x;
      for (std::size_t c = 0; c < 3; ++c) x[c] = frac(0.1234 + 0.618034 * (i + 1) * static_cast<double>(c + 1) / 3.1);
      t.Atom_Species[static_cast<std::size_t>(g - 1)] = 1;
      auto& a = job::Atom(g);
      for (std::size_t c = 0; c < 3; ++c) a.P[c] = static_cast<float>(x[c]);
      a.P[3] = 0.4f, a.P[4] = 1.0f;
      // The polarisation vectors below refer to their atoms by this label, so the two spellings
      // must agree.
      a.Label = "A" + std::to_string(i + 1);
    }
    for (int m = 1; m <= kAmplitudes; ++m) {
      for (int j = 0; j < 4; ++j) {
        // Rows count from 1, four for each amplitude: m = 1 fills 1 to 4, m = 30 fills 117 to 120,
        // the size given to create.
        auto& v = table.at(4 * (m - 1) + j + 1, kModePhase);
        v.Nm = m;
        // The remainder wraps past atom 40: m = 30, j = 3 gives 59 % 40 + 1 = 20. Over all
        // amplitudes every atom receives exactly three vectors.
        v.Atm = "A" + std::to_string((m - 1 + 10 * j) % kAtoms + 1);
        v.Irrep = "GM1";
        v.Coeff = 0.5f;
        v.Vx = 0.01f * static_cast<float>(j + 1), v.Vy = -0.008f, v.Vz = 0.005f * static_cast<float>(m % 3);
      }
      auto& slot = jd.Phase_Parameters.slot(kModePhase, 1, job::kDefaultSpRefBase + m);
      // Cycles through seven values from -0.3 to 0.3; m = 1 gives -0.2.
      slot.Value = 0.1f * static_cast<float>(m % 7) - 0.3f;
      slot.Number = ++number;
      slot.Multiplier = 1.0f;
    }
    // The crystal at the mode positions, x, y, z refined.
    phase_group(kModeCrystal, kAtoms);
    // Needs the atoms, vectors and amplitudes set above, and must run before the loop below reads
    // Mode_Positions. The crystal keeps this copy, so later changes of the amplitudes would not
    // reach it.
    sc::Build_Mode_Positions(kModePhase, kAtoms, 0);
    for (int i = 0; i < kAtoms; ++i) {
      const int g = kOffset[kModeCrystal] + i + 1;
      t.Atom_Species[static_cast<std::size_t>(g - 1)] = 1;
      auto& a = job::Atom(g);
      for (std::size_t c = 0; c < 3; ++c) {
        a.P[c] = static_cast<float>(sc::Mode_Positions().Position[static_cast<std::size_t>(i)][c]);
        a.N[c] = ++number;
        a.M[c] = 1.0f;
      }
      a.P[3] = 0.4f, a.P[4] = 1.0f;
    }
    // The modulated phase: two waves per atom, every wave item and x, y, z refined.
    phase_group(kModulated, kAtoms);
    auto& pm = job::Phase(kModulated);
    pm.Jbt = 15;
    pm.Nvk = 2;
    const float k1[3] = {0.5f, 0.5f, 0.0f}, k2[3] = {0.0f, 0.0f, 1.0f / 3.0f};
    for (std::size_t c = 0; c < 3; ++c) {
      refine::codes::Vector(kModulated, 1).K[c].Value = k1[c];
      refine::codes::Vector(kModulated, 2).K[c].Value = k2[c];
    }
    auto& cells = job::Microstructure(kModulated).Phase_Cell_Table[0];
    cells = {static_cast<float>(kCell[0]), static_cast<float>(kCell[1]), static_cast<float>(kCell[2]), 90, 90, 90};
    for (int i = 0; i < kAtoms; ++i) {
      const int g = kOffset[kModulated] + i + 1;
      t.Atom_Species[static_cast<std::size_t>(g - 1)] = 1;
      auto& a = job::Atom(g);
      for (std::size_t c = 0; c < 3; ++c) {
        a.P[c] = static_cast<float>(frac(0.2345 + 0.618034 * (i + 1) * static_cast<double>(c + 1) / 2.9));
        a.N[c] = ++number;
        a.M[c] = 1.0f;
      }
      a.P[3] = 0.4f, a.P[4] = 1.0f;
      a.Nki = 2;
      for (int j = 0; j < 2; ++j) {
        // Wave j uses propagation vector j + 1, as the vectors are numbered from 1.
        a.Dvek[static_cast<std::size_t>(j)] = j + 1;
        a.Dep[static_cast<std::size_t>(j)] = 0;
        for (int q = 0; q < 7; ++q) {
          // Seven entries per wave: 18 to 24 for the first, 25 to 31 for the second. The first six
          // lie between -0.04 and 0.04, the seventh between 0 and 0.4. With x, y and z this makes
          // 17 refined parameters per atom.
          const auto it = static_cast<std::size_t>(18 + 7 * j + q);
          a.P[it] = q == 6 ? 0.1f * static_cast<float>(i % 5) : 0.02f * static_cast<float>((i + q) % 5 - 2);
          a.N[it] = ++number;
          a.M[it] = 1.0f;
        }
      }
    }
    // Its explicit supercell as a crystal of 480 atoms (the same count of terms).
    phase_group(kSuperCrystal, kAtoms * kCells);
    for (int i = 0; i < kAtoms * kCells; ++i) {
      const int g = kOffset[kSuperCrystal] + i + 1;
      t.Atom_Species[static_cast<std::size_t>(g - 1)] = 1;
      auto& a = job::Atom(g);
      for (std::size_t c = 0; c < 3; ++c) {
        // Positions come from a formula of their own and not from the waves, so the times of the
        // two phases can be compared but not their intensities.
        a.P[c] = static_cast<float>(frac(0.3456 + 0.618034 * (i + 1) * static_cast<double>(c + 1) / 2.7));
        a.N[c] = ++number;
        a.M[c] = 1.0f;
      }
      a.P[3] = 0.4f, a.P[4] = 1.0f;
    }
    r.nsym = refine::codes::Phase_Areas(kModePhase).Space_Group.Num_Reduced_Ops;
    // Main reflections, and satellites of the two vectors (basic and supercell indices).
    const int n[3] = {2, 2, 3};
    // The ranges offer 19^3 - 1 = 6858 indices, enough for 5000 in each list. Both lists grow in
    // the same pass and fill up together, at h = 4.
    for (int h = -9; h <= 9; ++h)
      for (int k = -9; k <= 9; ++k)
        for (int l = -9; l <= 9; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          const double s2 = 0.25 * (h * h / (kCell[0] * kCell[0]) + k * k / (kCell[1] * kCell[1]) + l * l / (kCell[2] * kCell[2]));
          if (static_cast<int>(r.main.h.size()) < kReflections) {
            r.main.h.push_back({static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)});
            r.main.s2.push_back(static_cast<float>(s2));
          }
          if (static_cast<int>(r.satellites.h.size()) < kReflections) {
            const int sel = (h + 2 * k + 3 * l + 30) % 3;
            const double hd = h, kd = k, ld = l;
            // For (1, 0, 0) sel is 31 % 3 = 1, giving (1.5, 0.5, 0); for (0, 1, 0) it is 2, giving
            // (0, 1, 1/3).
            const std::array<double, 3> q = sel == 0   ? std::array<double, 3>{hd, kd, ld}
                                            : sel == 1 ? std::array<double, 3>{hd + 0.5, kd + 0.5, ld}
                                                       : std::array<double, 3>{hd, kd, ld + 1.0 / 3};
            const double s2q = 0.25 * (q[0] * q[0] / (kCell[0] * kCell[0]) + q[1] * q[1] / (kCell[1] * kCell[1]) +
                                       q[2] * q[2] / (kCell[2] * kCell[2]));
            r.satellites.h.push_back({static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])});
            // Multiplying by the supercell size makes the indices whole: (1.5, 0.5, 0) becomes (3,
            // 1, 0). The third is rounded because 1/3 has no exact binary value. The scattering
            // vector itself is unchanged, so s2 holds for both index sets.
            r.satellites.hs.push_back({static_cast<float>(q[0] * n[0]), static_cast<float>(q[1] * n[1]),
                                       static_cast<float>(std::round(q[2] * n[2]))});
            r.satellites.s2.push_back(static_cast<float>(s2q));
          }
        }
    auto& arrays = jd.Arrays;
    arrays.ASFA.assign({static_cast<std::size_t>(kReflections), 1, 1}, 0, 0.0f);
    arrays.BSFA.assign({static_cast<std::size_t>(kReflections), 1, 1}, 0, 0.0f);
    arrays.FHASEN.assign({static_cast<std::size_t>(kReflections), 1, 1}, 0, 0.0f);
    // Sized only now, when number has reached its final value of 2270; a parameter added above is
    // covered automatically.
    arrays.DERIV.assign({static_cast<std::size_t>(number), 1, 1}, 0, 0.0f);
    jd.Cycle.Derivative_Switch = true;
    ++jd.Cycle.Cycle_Number;
    return r;
  }();
  return s;
}

enum class Kind { Modes, Mode_Crystal, Modulated, Supercell_Crystal };

void run(benchmark::State& state, Kind kind) {
  const Setup& s = setup();
  // The two sums of a pair get the same reflections, so their times differ by the method alone.
  const Reflections& r = kind == Kind::Modes || kind == Kind::Mode_Crystal ? s.main : s.satellites;
  float sum = 0.0f;
  for (auto _ : state) {
    for (int k = 0; k < kReflections; ++k) {
      const auto uk = static_cast<std::size_t>(k);
      float y = 0.0f;
      switch (kind) {
        case Kind::Modes:
          sc::Nuclear_SF_Symmetry_Modes(1, k + 1, kModePhase, s.nsym, kAtoms, kOffset[kModePhase], 1, r.h[uk], r.s2[uk], y);
          break;
        case Kind::Mode_Crystal:
          sc::Nuclear_SF_Crystal(1, k + 1, kModeCrystal, s.nsym, kAtoms, kOffset[kModeCrystal], 1, r.h[uk], r.s2[uk], y);
          break;
        case Kind::Modulated:
          sc::Nuclear_SF_Modulated(1, k + 1, kModulated, s.nsym, kAtoms, kOffset[kModulated], 1, r.h[uk], r.s2[uk], y);
          break;
        case Kind::Supercell_Crystal:
          // Takes the whole-number supercell indices, while the modulated sum above takes the
          // fractional ones of the basic cell.
          sc::Nuclear_SF_Crystal(1, k + 1, kSuperCrystal, s.nsym, kAtoms * kCells, kOffset[kSuperCrystal], 1, r.hs[uk],
                                 r.s2[uk], y);
          break;
      }
      sum += y;
    }
    benchmark::DoNotOptimize(sum);
  }
  // The factor 1e-9 makes the inverted rate come out in nanoseconds: 10 ms per iteration gives
  // 5000 x 1e-9 / 0.01 = 0.0005, inverted 2000 ns.
  state.counters["ns_per_reflection"] =
      benchmark::Counter(static_cast<double>(kReflections) * static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Symmetry_Modes_Derivatives(benchmark::State& state) { run(state, Kind::Modes); }
void BM_Crystal_At_Mode_Positions_Derivatives(benchmark::State& state) { run(state, Kind::Mode_Crystal); }
void BM_Modulated_Derivatives(benchmark::State& state) { run(state, Kind::Modulated); }
void BM_Crystal_Of_Supercell_Derivatives(benchmark::State& state) { run(state, Kind::Supercell_Crystal); }

}  // namespace

BENCHMARK(BM_Symmetry_Modes_Derivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crystal_At_Mode_Positions_Derivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Modulated_Derivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crystal_Of_Supercell_Derivatives)->Unit(benchmark::kMillisecond);
