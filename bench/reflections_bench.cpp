// Benchmarks of the powder reflections: generation of a 30 A cell to about
// 10^4 rows and, with two propagation vectors, 2 10^4 rows (the duplicate
// test's hash at work); ordering of 2 10^4 rows with ties; preferred
// orientation model 3 (Fm-3m, five axes, 20 azimuth steps) over 3000
// reflections. Run from a Release build: refine/reflections/bench/reflections_bench.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>

#include "crystal/cell.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "spacegroups/symmetry_build.h"

namespace {

using namespace refine;

// Has to run before phase and pattern, which write into what it resets and allocates. The sizes
// must be set before the allocation, and rows is the capacity of the reflection table.
void job_with_table(int rows) {
  job::Reset_Job();
  codes::Reset_Codes();
  job::Reset_Front_End();
  reflections::Reset_Reflections();
  job::Job_Data& j = job::Job();
  j.Sizes.MaxREFLX = rows;
  j.Sizes.NPATT = 1;
  j.Sizes.MaxPOINT = 100;
  j.Sizes.MaxPARAM = 40;
  j.Sizes.MaxOVERL = 10;
  (void)job::Allocate_Dynamic_Arrays();
  j.Control.Nph = 1;
}

// The cell is stored twice, as the six plain numbers and as the cell object derived from them;
// both have to come from the same c.
void phase(const char* group, const std::array<float, 6>& c) {
  job::Microstructure(1).Phase_Cell_Table[0] = c;
  auto& pa = codes::Phase_Areas(1);
  tavelox::cell::Set_Unit_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, pa.Cell);
  tavelox::symmetry::Set_SpaceGroup(group, pa.Space_Group);
  job::Job().Phase_Parameters.slot(1, 1, 1).Value = 1.0f;
}

// The upper angle is the only argument, since it decides how many reflections fit into the
// pattern. The profile number is written for the pattern and for the phase and must be the same in
// both.
void pattern(float thmax) {
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Uni = 0;
  pc.Job = 1;
  pc.Lambda1 = 1.5406f;
  pc.Thmin = 2.0f;
  pc.Thmax = thmax;
  pc.Step = 0.02f;
  pc.Wdt = 4.0f;
  pc.Npr = 5;
  job::Phase_Pattern(1, 1).Npr = 5;
}

void BM_Generate_30A(benchmark::State& state) {
  const bool with_k = state.range(0) != 0;
  job_with_table(40000);
  phase("P 1 21/c 1", {30.0f, 30.0f, 30.0f, 90.0f, 100.0f, 90.0f});
  // The propagation vectors add satellites to the reflections, so the angle limit is lowered to
  // keep the list well inside the 40000 rows.
  pattern(with_k ? 51.0f : 65.0f);
  if (with_k) {
    // Two vectors, (0.5, 0, 0) and (0, 0.31, 0.12). The count must agree with the entries filled
    // below; components not written keep their reset value.
    job::Phase(1).Nvk = 2;
    codes::Vector(1, 1).K[0].Value = 0.5f;
    codes::Vector(1, 2).K[1].Value = 0.31f;
    codes::Vector(1, 2).K[2].Value = 0.12f;
  }
  for (auto _ : state) {
    // Cleared in every pass, so that each generation starts from an empty list as the first one
    // did.
    reflections::Nrefl(1, 1) = 0;
    reflections::Generate_Phase_Reflections(1, 40000, 1);
    benchmark::DoNotOptimize(reflections::Nrefl(1, 1));
  }
  state.counters["rows"] = reflections::Nrefl(1, 1);
}
BENCHMARK(BM_Generate_30A)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Order_20000_With_Ties(benchmark::State& state) {
  const int n = 20000;
  job_with_table(n);
  // The rows are divided between two phases of 10000 each, which together make the n passed to the
  // sort.
  job::Job().Control.Nph = 2;
  reflections::Nrefl(1, 1) = n / 2;
  reflections::Nrefl(2, 1) = n / 2;
  std::mt19937 rng(7);
  std::vector<float> keys(static_cast<std::size_t>(n));
  // Only 4000 different keys, from 0 to 99.975, for 20000 rows: about five rows share each value.
  // The fixed seed repeats the same keys in each run.
  for (auto& k : keys) k = static_cast<float>(rng() % 4000) * 0.025f;
  for (auto _ : state) {
    // The sort leaves the rows ordered, so the keys are written back before each pass, outside the
    // timing. Without this, later passes would time a list already in order.
    state.PauseTiming();
    for (int r = 1; r <= n; ++r) reflections::REFS(r, 2, 1) = keys[static_cast<std::size_t>(r - 1)];
    state.ResumeTiming();
    reflections::Sort_Pattern_Reflections(1, n, 1000);
  }
}
BENCHMARK(BM_Order_20000_With_Ties)->Unit(benchmark::kMillisecond);

void BM_Wright_Fm3m_Five_Axes(benchmark::State& state) {
  job_with_table(3000);
  phase("F m -3 m", {8.0f, 8.0f, 8.0f, 90.0f, 90.0f, 90.0f});
  pattern(150.0f);
  job::Pattern(1).Nor = 3;
  auto& pp = job::Phase_Pattern(1, 1);
  pp.naxes = 5;
  pp.N_Int_steps = 20;
  const std::array<std::array<float, 3>, 5> axes{{{0, 0, 1}, {1, 1, 0}, {1, 1, 1}, {1, 2, 0}, {1, 2, 3}}};
  // Read after phase has set the cell.
  const auto M = reflections::Phase_Form_Matrix(1);
  for (std::size_t a = 0; a < 5; ++a) {
    const auto& v = axes[a];
    // Four numbers an axis: the three components, then the squared length from M[0][0] alone,
    // which is enough because the cell is cubic. For (1, 2, 3) that is 14 times M[0][0].
    for (std::size_t c = 0; c < 3; ++c) pp.PO_Axes[4 * a + c] = v[c];
    pp.PO_Axes[4 * a + 3] = M[0][0] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Each axis has two neighbouring parameters: axis 2 uses slots 89 and 90, with the values 1.0
    // and 0.2.
    job::Job().Phase_Parameters.slot(1, 1, 85 + 2 * static_cast<int>(a)).Value = 0.8f + 0.1f * static_cast<float>(a);
    job::Job().Phase_Parameters.slot(1, 1, 86 + 2 * static_cast<int>(a)).Value = 0.2f;
  }
  std::vector<std::array<float, 3>> hkl;
  // With h >= k >= l >= 0 and indices all even or all odd, each cubic family allowed by the F
  // lattice appears once: 111, 200, 220, 222 and so on. The list size ends all three loops, at
  // exactly the 3000 rows of the table.
  for (int h = 0; hkl.size() < 3000; ++h)
    for (int k = 0; k <= h && hkl.size() < 3000; ++k)
      for (int l = 0; l <= k && hkl.size() < 3000; ++l)
        if ((h + k) % 2 == 0 && (k + l) % 2 == 0 && h > 0)
          hkl.push_back({static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)});
  for (auto _ : state) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < hkl.size(); ++i) {
      const auto& h = hkl[i];
      const float q = M[0][0] * (h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
      // Set to 1 for each reflection, so that the sum adds this reflection's value and not a
      // running product.
      float I = 1.0f;
      reflections::Pref_Orientation_CW(1, 1, static_cast<int>(i) + 1, 1, q, q / 4.0f, h, M, 0.3f, I, false);
      sum += I;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(hkl.size()));
}
BENCHMARK(BM_Wright_Fm3m_Five_Axes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
