// Benchmarks of the optimiser's combined cost (slot 0, F2obs-F2cal): 30 atoms
// in I -4 3 d (48 operators; a = 24 A; X-rays, Cu K-alpha1 anomalous terms)
// and 2000 reflections, the first 2000 (h, k, l) with h, k, l = 1..16 and
// h + k + l even, in the order h, k, l. Atom i (1-based) sits at
// frac(0.1234 + 0.618034 i k / 3.1) for k = 1, 2, 3, species Fe, O, O, Si, C
// in turn, B = 0.3 + 0.01 i; every atom refines x, y, z, Biso and occupancy
// (150 parameters).
// - Full: every call changes three atoms, so each evaluation is complete.
// - Incremental: every call moves one parameter of one atom.
// - Annealing at 10 % and 50 % acceptance: a scripted walk of single moves
//   where a rejected move is restored in the next call together with the
//   next move (two parameters change). Counters: the fraction of the calls
//   that went the incremental way, and the fraction a rule of "exactly one
//   changed parameter" would have allowed.
// bench/optimise_cost_peer.py times cctbx's direct summation on the same
// structure, runs this program and prints both.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "optimise/cost/cost.h"
#include "optimise/refcodes/refcodes.h"
#include "spacegroups/symmetry_build.h"
#include "structure_factors/sfac.h"

namespace cost = tavelox::cost;
namespace atoms = tavelox::atoms;
namespace reflections = tavelox::reflections;
namespace refcodes = tavelox::refcodes;

namespace {

constexpr int kAtoms = 30;
constexpr int kReflections = 2000;

struct Job {
  tavelox::cell::Cell_Type cell;
  tavelox::symmetry::SpaceGroup_Type spg;
  atoms::Atom_List_Type atm;
  reflections::Reflection_List_Type reflex;
};

double frac(double v) { return v - std::floor(v); }

std::string padded(const std::string& s) { return s + std::string(256 - s.size(), ' '); }

// Builds the job and ties the cost to it (once per benchmark).
Job& job() {
  static Job j;
  static bool ready = false;
  if (ready) return j;
  cost::Reset_Cost();
  refcodes::Reset_RefCodes();
  tavelox::structure_factors::Reset_Sfac();
  tavelox::cell::Set_Unit_Cell({24.0f, 24.0f, 24.0f}, {90.0f, 90.0f, 90.0f}, j.cell);
  tavelox::symmetry::Set_SpaceGroup("I -4 3 d", j.spg);
  const char* species[5] = {"Fe", "O", "O", "Si", "C"};
  atoms::Allocate_Atom_List(kAtoms, j.atm);
  for (int i = 0; i < kAtoms; ++i) {
    auto& a = j.atm.Atom[static_cast<std::size_t>(i)];
    a.Lab = "A" + std::to_string(i + 1);
    a.Sfac_Symb = species[i % 5];
    a.Chem_Symb = species[i % 5];
    for (int k = 0; k < 3; ++k) {
      a.X[static_cast<std::size_t>(k)] = static_cast<float>(frac(0.1234 + 0.618034 * (i + 1) * (k + 1) / 3.1));
    }
    a.Biso = 0.3f + 0.01f * static_cast<float>(i + 1);
    a.Occ = 1.0f;
    a.Mult = 48;
  }
  for (int h = 1; h <= 16 && j.reflex.NRef < kReflections; ++h) {
    for (int k = 1; k <= 16 && j.reflex.NRef < kReflections; ++k) {
      for (int l = 1; l <= 16 && j.reflex.NRef < kReflections; ++l) {
        if ((h + k + l) % 2 != 0) continue;
        reflections::Reflection_Type r;
        r.H = {h, k, l};
        r.S = reflections::SinTheta_Over_Lambda_I(r.H, j.cell);
        r.Fo = 100.0f / (1.0f + static_cast<float>(j.reflex.NRef % 17));
        r.Mult = 1;
        j.reflex.Ref.push_back(r);
        ++j.reflex.NRef;
      }
    }
  }
  tavelox::structure_io::File_Lines_Type lines;
  for (const char* l : {"opti f2obs-f2cal 1.0", "radi xray", "wave 1.54059"}) lines.Line.push_back(padded(l));
  lines.Nlines = static_cast<int>(lines.Line.size());
  cost::Readn_Set_CostFunctPar(lines, j.atm, j.spg);
  double sum = 0.0;
  for (const auto& r : j.reflex.Ref) sum += r.Fo;
  cost::Observation_Data.Sum_Observed = static_cast<float>(sum);
  tavelox::structure_io::File_Lines_Type codes;
  for (int i = 0; i < kAtoms; ++i) {
    const std::string lab = "A" + std::to_string(i + 1);
    codes.Line.push_back(padded("VARY xyz " + lab + " -1.0 2.0 0.01"));
    codes.Line.push_back(padded("VARY biso " + lab + " 0.05 5.0 0.1"));
    codes.Line.push_back(padded("VARY occ " + lab + " 0.05 2.0 0.02"));
  }
  codes.Nlines = static_cast<int>(codes.Line.size());
  refcodes::Allocate_Refinable_Vectors(11 * kAtoms);
  refcodes::Init_Refinement_Codes(&j.atm);
  refcodes::Read_RefCodes_Atoms(codes, 1, codes.Nlines, j.atm, j.spg);
  cost::Set_Cost_Structure(j.cell, j.spg, j.atm, j.reflex);
  ready = true;
  return j;
}

std::vector<float> start_vector() {
  return {refcodes::Param_Value.begin(), refcodes::Param_Value.begin() + refcodes::Refinable_Count};
}

// The cost of the structure as built, for the peer script's check (the
// vector each benchmark starts from is where the one before left it).
float start_cost() {
  static const float c0 = [] {
    job();
    std::vector<float> v = start_vector();
    float c = 0.0f;
    cost::Combined_Cost(v, c);
    return c;
  }();
  return c0;
}

void BM_Combined_Cost_Full(benchmark::State& state) {
  job();
  start_cost();
  std::vector<float> v = start_vector();
  const std::size_t n = v.size();
  float c = 0.0f;
  std::size_t i = 0;
  const auto before = cost::Cost_Counters;
  for (auto _ : state) {
    // Three atoms move (parameters 5 apart): a full evaluation.
    for (std::size_t k = 0; k < 3; ++k) v[(i + 5 * k) % n] += (i & 1) != 0 ? 1.0e-3f : -1.0e-3f;
    ++i;
    cost::Combined_Cost(v, c);
    benchmark::DoNotOptimize(c);
  }
  state.counters["evaluations_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
  state.counters["full_fraction"] =
      static_cast<double>(cost::Cost_Counters.Full - before.Full) / static_cast<double>(state.iterations());
}

void BM_Combined_Cost_Incremental(benchmark::State& state) {
  job();
  std::vector<float> v = start_vector();
  const std::size_t n = v.size();
  float c = 0.0f;
  cost::Combined_Cost(v, c);
  state.counters["start_cost"] = start_cost();
  std::size_t i = 0;
  const auto before = cost::Cost_Counters;
  for (auto _ : state) {
    v[(7 * i) % n] += (i & 1) != 0 ? 1.0e-3f : -1.0e-3f;
    ++i;
    cost::Combined_Cost(v, c);
    benchmark::DoNotOptimize(c);
  }
  state.counters["evaluations_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
  state.counters["incremental_fraction"] = static_cast<double>(cost::Cost_Counters.Incremental - before.Incremental) /
                                           static_cast<double>(state.iterations());
}

// A scripted walk: one random parameter moves per call; the move is kept with
// the given probability, otherwise it is undone in the next call.
void BM_Combined_Cost_Annealing(benchmark::State& state) {
  job();
  const double acceptance = static_cast<double>(state.range(0)) / 100.0;
  std::vector<float> v = start_vector();
  const int n = static_cast<int>(v.size());
  float c = 0.0f;
  cost::Combined_Cost(v, c);
  std::mt19937 rng(2015);
  std::uniform_int_distribution<int> pick(0, n - 1);
  std::uniform_real_distribution<float> step(-1.0f, 1.0f);
  std::bernoulli_distribution accept(acceptance);
  int pending = -1;
  float pending_old = 0.0f;
  long long one_parameter = 0;
  const auto before = cost::Cost_Counters;
  for (auto _ : state) {
    int changed = 0;
    if (pending >= 0) {
      v[static_cast<std::size_t>(pending)] = pending_old;  // restore the rejected move
      ++changed;
    }
    const int p = pick(rng);
    const auto u = static_cast<std::size_t>(p);
    const float old = v[u];
    v[u] = old + refcodes::Param_Bounds[u][2] * step(rng);
    if (pending >= 0 && pending == p) changed = 0;
    ++changed;
    if (changed == 1) ++one_parameter;
    cost::Combined_Cost(v, c);
    benchmark::DoNotOptimize(c);
    if (accept(rng)) {
      pending = -1;
    } else {
      pending = p;
      pending_old = old;
    }
  }
  const auto it = static_cast<double>(state.iterations());
  state.counters["evaluations_per_s"] = benchmark::Counter(it, benchmark::Counter::kIsRate);
  state.counters["incremental_fraction"] =
      static_cast<double>(cost::Cost_Counters.Incremental - before.Incremental) / it;
  state.counters["one_parameter_fraction"] = static_cast<double>(one_parameter) / it;
}

}  // namespace

BENCHMARK(BM_Combined_Cost_Full)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Combined_Cost_Incremental)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Combined_Cost_Annealing)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
