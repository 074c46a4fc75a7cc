// The point loop of one pattern on each route whose point stage keeps its
// peak state per thread (general constant wavelength with functions 4, 7
// and 12, TCH, fast with 12, time of flight with 9 and 13, energy with 5
// and 7), at 1, 2, 4, 8 and all threads (argument 0). The job is made in
// memory: one phase of fixed F^2 (every reflection of a triclinic cell near
// 5.8, 6.1 and 6.5 A over the pattern, 700-2,000 reflections), 12,000
// points, peaks cut at 10 FWHM (4 and the tails for time of flight), 12 to
// 15 refined items. Each iteration is the
// cycle's work on the pattern: every reflection's stage, the point stages
// with their derivatives and the normal equations (Calc_Pattern_Points and
// the last block of rows), without the solution. Beside it, one whole
// least-squares cycle of the 212-parameter job of refine/cycle/tests/data/
// cycle (large_iso, 11,501 points) with its profile function changed to 4,
// 7 and 12 on the general route and to 7 on the TCH route.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/maths_threads.h"
#include "platform/os/os_clock.h"
#include "refine/control/control_read.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_run_files.h"
#include "refine/job/job_run_reset.h"
#include "refine/search/search_assembly.h"
#include "refine/setup/setup_run.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/reflections/reflections.h"
#include "scattering/peaks_axial.h"

#include "cycle_bench_job.h"

namespace {

using namespace refine;
using namespace refine::pattern;
namespace ps = job::phase_slot;

enum class Route { General, Tch, Fast, Tof, Energy };

// One case of BM_Route_Points. asymmetry only chooses AsyLim: 40 when set, otherwise 0.
struct Route_Job {
  Route route;
  int fn;
  bool asymmetry;
};

// Coefficients of h², k², l², kl, hl and hk in 1/d². build copies them to the cell slots in this
// order, and q_of selects and sorts reflections with them, so the two agree.
constexpr std::array<float, 6> kMetric = {0.0297f, 0.0269f, 0.0237f, 0.0010f, 0.0015f, 0.0008f};
constexpr int kPoints = 12000;

job::Parameter_Slot& phase_slot(int s) { return job::Job().Phase_Parameters.slot(1, 1, s); }
job::Parameter_Slot& global_slot(int s) { return job::Global_Slot(1, s); }

// Q = 1/d^2 of (h, k, l) in the fixed metric.
float q_of(int ih, int ik, int il) {
  const float h = static_cast<float>(ih), k = static_cast<float>(ik), l = static_cast<float>(il);
  return kMetric[0] * h * h + kMetric[1] * k * k + kMetric[2] * l * l + kMetric[3] * k * l + kMetric[4] * h * l +
         kMetric[5] * h * k;
}

// The job of the route; false when it cannot be made.
bool build(const Route_Job& r) {
  // The job is global and survives from the benchmark before, so it is cleared first.
  job::Reset_Job();
  job::Reset_Front_End();
  Reset_Pattern();
  job::Job_Data& j = job::Job();
  // The reflections over the pattern's range of 1/d^2, in the order of the
  // abscissa.
  float qlo = 0.0f, qhi = 0.0f;
  // Limits d to 1 to 3 A. With 5000 per A the peaks lie near 5000 to 15000, inside the abscissa of
  // 4900 to about 15099 set below.
  if (r.route == Route::Tof) {
    qlo = 1.0f / (3.0f * 3.0f);
    qhi = 1.0f;
  } else if (r.route == Route::Energy) {
    // d runs from 0.62 to 3 A. Position goes as 60 / d, so about 20 to 96.8, inside the abscissa
    // of 19 to about 97.
    qlo = 1.0f / (3.0f * 3.0f);
    qhi = 1.0f / (0.62f * 0.62f);
  } else {
    // For 2theta from 10 to 125 degrees, 1/d² = 4 sin²(theta) / lambda² runs from about 0.0128 to
    // 1.326. The factor 0.017453292 turns degrees into radians.
    const float s0 = std::sin(0.5f * 10.0f * 0.017453292f), s1 = std::sin(0.5f * 125.0f * 0.017453292f);
    qlo = 4.0f * s0 * s0 / (1.5406f * 1.5406f);
    qhi = 4.0f * s1 * s1 / (1.5406f * 1.5406f);
  }
  std::vector<std::array<int, 3>> hkl;
  // The limit of 12 is wide enough: the energy route reaches furthest, to 1/d² = 2.60, where the
  // longest axis of 6.5 A needs indices up to 10. A wider range or larger cell needs a higher
  // limit.
  for (int h = 0; h <= 12; ++h)
    for (int k = -12; k <= 12; ++k)
      for (int l = -12; l <= 12; ++l) {
        // Keeps one of (h, k, l) and (-h, -k, -l), and drops (0, 0, 0): (0, 1, -2) stays and (0,
        // -1, 2) goes.
        if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
        const float q = q_of(h, k, l);
        if (q >= qlo && q <= qhi) hkl.push_back({h, k, l});
      }
  std::sort(hkl.begin(), hkl.end(), [&](const auto& a, const auto& b) {
    const float qa = q_of(a[0], a[1], a[2]), qb = q_of(b[0], b[1], b[2]);
    // Flight time grows with d, so there the largest 1/d² comes first; angle and energy grow as d
    // falls.
    return r.route == Route::Tof ? qa > qb : qa < qb;
  });
  j.Sizes.MaxPOINT = kPoints;
  // Depends on the list, so the reflections are collected before the arrays are allocated.
  j.Sizes.MaxREFLX = static_cast<int>(hkl.size()) + 2;
  j.Sizes.MaxPARAM = 20;
  j.Sizes.MaxOVERL = 2048;
  j.Sizes.NPATT = 1;
  if (!job::Allocate_Dynamic_Arrays()) return false;
  j.Sizes.NPTS[0] = kPoints;
  j.Control.Nph = 1;
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Uni = r.route == Route::Tof ? 1 : r.route == Route::Energy ? 2 : 0;
  pc.Job = r.route == Route::Tof ? -1 : 1;
  pc.W_PAT = 1.0f;
  pc.Lambda1 = 1.5406f;
  pc.Lambda2 = 1.5406f;
  pc.Ratio = {1.0f, 0.0f};
  pc.Const_Step = 1;
  pc.Wdt = 10.0f;
  pc.AsyLim = r.asymmetry ? 40.0f : 0.0f;
  pc.Bkpos = 60.0f;
  job::Phase(1).Jbt = 2;
  job::Phase(1).Nsym = 1;
  job::Phase(1).Cen = 1;
  job::Phase_Pattern(1, 1).Contribution = 1;
  job::Phase_Pattern(1, 1).Npr = r.fn;
  // Relies on the six cell slots being consecutive from kCellA.
  for (int c = 0; c < 6; ++c) phase_slot(ps::kCellA + c).Value = kMetric[static_cast<std::size_t>(c)];
  phase_slot(ps::kScale).Value = 0.01f;
  // Refined on each route; the branches below append their own items, which get their numbers
  // after these seven.
  std::vector<int> items = {ps::kScale, ps::kU, ps::kV, ps::kW, ps::kCellA, ps::kCellB, ps::kCellC};
  if (r.route == Route::Tof) {
    pc.Wdt = 4.0f;  // the pulse's tails count in the window too
    pc.Thmin = 4900.0f;
    pc.Step = 0.85f;
    global_slot(1).Value = 5.0f;
    global_slot(2).Value = 5000.0f;
    global_slot(3).Value = -2.0f;
    global_slot(9).Value = 1.6f;
    phase_slot(3).Value = 2.0f, phase_slot(4).Value = 60.0f, phase_slot(5).Value = 40.0f;
    phase_slot(46).Value = 0.5f, phase_slot(47).Value = 6.0f, phase_slot(48).Value = 1.0f;
    phase_slot(34).Value = 0.3f;
    // Functions 13 and 9 read the same slots with values of different scale.
    if (r.fn == 13) {
      phase_slot(14).Value = 10.0f, phase_slot(36).Value = 8.0f, phase_slot(35).Value = 20.0f;
      phase_slot(37).Value = 300.0f;
    } else {
      phase_slot(14).Value = 0.02f, phase_slot(36).Value = 0.05f, phase_slot(35).Value = 0.1f;
      phase_slot(37).Value = 0.08f;
    }
    items.insert(items.end(), {14, 35, 47, 48});
    // Taken from the slots after those are set, so the effective constants cannot differ from
    // them.
    pc.Dtt1_Eff = global_slot(2).Value;
    pc.Dtt2_Eff = global_slot(3).Value;
  } else if (r.route == Route::Energy) {
    pc.Thmin = 19.0f;
    pc.Step = 0.0065f;
    global_slot(1).Value = 0.02f;
    global_slot(2).Value = 60.0f;
    global_slot(3).Value = 0.05f;
    phase_slot(3).Value = 2.0e-5f, phase_slot(4).Value = 1.0e-4f, phase_slot(5).Value = 0.004f;
    phase_slot(34).Value = 0.001f;
    // Commas join each branch into one statement. Slot 15 is given 0.0002 with function 7 but 0.01
    // with function 5, and only function 7 gets two extra refined items.
    if (r.fn == 7) phase_slot(15).Value = 0.0002f, phase_slot(16).Value = 0.003f, items.insert(items.end(), {ps::kX, ps::kY});
    else phase_slot(17).Value = 0.2f, phase_slot(15).Value = 0.01f, items.push_back(ps::kShape1);
    pc.Dtt1_Eff = global_slot(2).Value;
    pc.Dtt2_Eff = global_slot(3).Value;
  } else {
    pc.Thmin = 10.0f;
    pc.Step = 0.01f;
    phase_slot(ps::kU).Value = 0.01f, phase_slot(ps::kV).Value = -0.005f, phase_slot(ps::kW).Value = 0.008f;
    // The default case serves function 12, used on the general and fast routes; the TCH route
    // comes here with function 7.
    switch (r.fn) {
      case 4:
        phase_slot(15).Value = 0.1f, phase_slot(16).Value = 0.05f, phase_slot(17).Value = 0.4f;
        phase_slot(41).Value = 0.002f, phase_slot(42).Value = 0.05f;
        items.insert(items.end(), {ps::kX, ps::kY, ps::kShape1});
        break;
      case 7:
        phase_slot(15).Value = 0.02f, phase_slot(16).Value = 0.01f, phase_slot(33).Value = 0.3f;
        phase_slot(41).Value = 0.02f, phase_slot(42).Value = 0.01f;
        items.insert(items.end(), {ps::kX, ps::kY, ps::kExtraShape1, ps::kExtraShape2});
        break;
      default:
        phase_slot(15).Value = 0.004f, phase_slot(17).Value = 0.3f, phase_slot(33).Value = 0.2f;
        phase_slot(41).Value = 0.02f, phase_slot(42).Value = 0.01f;
        items.insert(items.end(), {ps::kX, ps::kShape1, ps::kExtraShape1, ps::kExtraShape2});
        break;
    }
    // Set up for functions 7 and 12 of constant wavelength; energy with function 7 does not pass
    // here.
    if (r.fn == 7 || r.fn == 12) tavelox::peaks::Init_Gauss_Legendre_Points();
  }
  // 12,000 points have 11,999 steps: at constant wavelength 10 + 119.99 = 129.99.
  pc.Thmax = pc.Thmin + pc.Step * static_cast<float>(kPoints - 1);
  global_slot(14).Value = 50.0f;
  int m = 0;
  // Numbers run from 1 in the order of items, and global slot 1 takes the last. The total is 9 to
  // 12 depending on the case, within MaxPARAM = 20; new items must keep to that limit.
  for (int s : items) phase_slot(s).Number = ++m, phase_slot(s).Multiplier = 1.0f;
  global_slot(1).Number = ++m, global_slot(1).Multiplier = 1.0f;
  j.Control.Refined_Parameter_Count = m;
  auto& a = j.Arrays;
  int nrefl = 0;
  for (const auto& h : hkl) {
    const std::size_t row = static_cast<std::size_t>(nrefl++);
    a.IREFS(row, 0) = reflections::Reflection_Code(1, 1, h[0], h[1], h[2]);
    // Varied F² without a random generator. With h >= 0 and k, l >= -12 the bracket is at least 4,
    // so the remainder is not negative and values lie in 50 to 109; (1, 0, 0) gives 50 + 107 % 60
    // = 97.
    a.FF(row, 0) = 50.0f + static_cast<float>((h[0] * 7 + h[1] * 3 + h[2] * 5 + 100) % 60);
    a.REFS(row, 2, 0) = 1000.0f;
  }
  reflections::Nrefl(1, 1) = nrefl;
  for (int i = 0; i < kPoints; ++i) {
    const auto u = static_cast<std::size_t>(i);
    a.TXV(u, 0) = pc.Thmin + pc.Step * static_cast<float>(i);
    a.Y(u, 0) = 100.0f;
    a.VAR(u, 0) = 100.0f;
    a.IWW(u, 0) = 1;
  }
  return true;
}

// Sets both pointers from one route, so the stages cannot be mixed; General takes the default.
void stages(Route route, Reflection_Stage& rs, Point_Stage& pt) {
  switch (route) {
    case Route::Tch: rs = &Reflection_Terms_CW_TCH, pt = &Profile_Sum_CW_TCH; break;
    case Route::Fast: rs = &Reflection_Terms_CW_Opt, pt = &Profile_Sum_CW_Opt; break;
    case Route::Tof: rs = &Reflection_Terms_TOF, pt = &Profile_Sum_TOF; break;
    case Route::Energy: rs = &Reflection_Terms_Energy, pt = &Profile_Sum_Energy; break;
    default: rs = &Reflection_Terms_CW, pt = &Profile_Sum_CW; break;
  }
}

// Builds the job and orders its reflections once, untimed, then repeats the pattern's work at the
// given thread count. No parameter shifts are applied, so the iterations do equal work and the
// ordering stays valid.
void BM_Route_Points(benchmark::State& st, Route_Job r) {
  const int threads = static_cast<int>(st.range(0));
  if (!build(r)) {
    st.SkipWithError("the job could not be made");
    return;
  }
  Reflection_Stage rs = nullptr;
  Point_Stage pt = nullptr;
  stages(r.route, rs, pt);
  job::Job_Data& j = job::Job();
  // The first cycle's ordering of the reflections over the points.
  ++j.Cycle.Cycle_Number;
  Prepare_Pattern_Cycle(1);
  Compute_Pattern_Background(1);
  bool ng = false, nl = false;
  // Ordering needs the reflection positions, so the reflection stage runs over the whole list
  // first.
  for (int k = 1; k <= reflections::Nrefl(1, 1); ++k) rs(k, 1, ng, nl);
  Order_Point_Reflections(1, kPoints);
  // Set after the preparation, so it governs the timed loop; the last line of the function sets 0
  // again, so the count does not leak into the next benchmark.
  tavelox::maths::Set_Thread_Count(threads);
  double sum = 0.0;
  for (auto _ : st) {
    ++j.Cycle.Cycle_Number;
    Prepare_Pattern_Cycle(1);
    // Statistics and normal equations are sums over the points, so both start from zero in each
    // iteration.
    Pattern_Statistics(1) = {};
    Clear_Normal_Equations();
    Calc_Pattern_Points(1, rs, pt, ng, nl);
    // Has to follow Calc_Pattern_Points, because rows of the last block may still wait to be added
    // to the matrix.
    detail::Rank_Update();
    // Reading one matrix element keeps the result in use; the check covers an empty matrix.
    sum = detail::State().Matrix.empty() ? 0.0 : detail::State().Matrix[0];
    benchmark::DoNotOptimize(sum);
  }
  // A stop during the loop does not end it, so it is looked for here and reported as an error in
  // place of a time.
  if (job::recording_front_end().stop_requested())
    st.SkipWithError(("the job stopped: " + job::recording_front_end().stop_text()).c_str());
  // Read back instead of copying the argument, since 0 asks for all threads and is not itself a
  // count.
  st.counters["threads"] = tavelox::maths::Thread_Count();
  st.counters["reflections"] = reflections::Nrefl(1, 1);
  st.counters["points_with_peaks"] = Pattern_Statistics(1).Points_With_Reflections;
  tavelox::maths::Set_Thread_Count(0);
}

// Wall-clock time is used because the main thread's CPU time would leave out the work of the other
// threads.
void thread_counts(benchmark::internal::Benchmark* b) {
  for (int t : {1, 2, 4, 8, 0}) b->Arg(t);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The large job with profile function npr (and the optimisations on for
// the TCH route), read as zt2k reads it with one cycle asked for.
namespace fs = std::filesystem;

// Changes one blank-separated field, counted from 0, in the line after each occurrence of heading.
// With field 1 and value 4, "1 7 0" becomes "1 4 0", each field preceded by three blanks, so
// column positions are not kept. It returns at the first occurrence whose next line has no end or
// too few fields, leaving the rest as they are.
void set_field(std::string& text, const std::string& heading, std::size_t field, const std::string& value) {
  for (std::size_t at = text.find(heading); at != std::string::npos; at = text.find(heading, at + 1)) {
    const std::size_t b = text.find('\n', at), e = text.find('\n', b + 1);
    if (b == std::string::npos || e == std::string::npos) return;
    std::istringstream in(text.substr(b + 1, e - b - 1));
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    if (field >= f.size()) return;
    f[field] = value;
    std::string line;
    for (const std::string& w : f) line += "   " + w;
    text.replace(b + 1, e - b - 1, line);
  }
}

bool read_large_job(int npr, bool optimise) {
  const fs::path data = fs::path(TAVELOX_SOURCE_DIR) / "refine/cycle/tests/data/cycle";
  const std::string code = "large_iso";
  // The process number keeps simultaneous runs apart, and the suffix separates the general from
  // the TCH variant of function 7.
  const fs::path folder = fs::temp_directory_path() / ("pattern_routes_bench_" + std::to_string(::getpid())) /
                          (std::to_string(npr) + (optimise ? "_opt" : ""));
  // The edited input is written on the first call for a variant; later calls find it and only read
  // the job again.
  if (!fs::exists(folder / (code + ".vmf"))) {
    fs::create_directories(folder);
    fs::copy_file(data / (code + ".dat"), folder / (code + ".dat"), fs::copy_options::overwrite_existing);
    std::ifstream in(data / (code + ".vmf"), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    // The function number is changed under both headings, so the two places stay in agreement.
    set_field(text, "!Job Npr", 1, std::to_string(npr));
    set_field(text, "!Irf Npr", 1, std::to_string(npr));
    if (optimise) set_field(text, "!Nph Dum Ias", 5, "1");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(folder / (code + ".vmf"), std::ios::binary) << text;
  }
  // Changes the working directory of the whole process, and it is not set back.
  fs::current_path(folder);
  return cycle_bench::Read_Job_Here(code);
}

// The job reader is passed in as a callable, so the timing helper decides when to read. chi2 is
// shown as a counter so that runs with different thread counts can be checked against each other.
void BM_Large_Cycle_Route(benchmark::State& st, int npr, bool optimise) {
  tavelox::maths::Set_Thread_Count(static_cast<int>(st.range(0)));
  const float chi2 = cycle_bench::Time_One_Cycle_Each(st, [&] { return read_large_job(npr, optimise); });
  job::Reset_Run_Files();
  st.counters["threads"] = tavelox::maths::Thread_Count();
  st.counters["parameters"] = job::Job().Control.Refined_Parameter_Count;
  st.counters["chi2"] = chi2;
  tavelox::maths::Set_Thread_Count(0);
}

BENCHMARK_CAPTURE(BM_Large_Cycle_Route, iso_212_function_4, 4, false)->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Large_Cycle_Route, iso_212_function_7, 7, false)->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Large_Cycle_Route, iso_212_function_12, 12, false)->Apply(thread_counts);
// Function 7 as in iso_212_function_7, with the optimisation field switched on as well.
BENCHMARK_CAPTURE(BM_Large_Cycle_Route, iso_212_tch_route, 7, true)->Apply(thread_counts);

// general_function_7 and tch_function_7 build the same job, as do general_function_12 and
// fast_function_12, so each pair compares the stages alone.
BENCHMARK_CAPTURE(BM_Route_Points, general_function_4, Route_Job{Route::General, 4, false})->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Route_Points, general_function_7, Route_Job{Route::General, 7, true})->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Route_Points, general_function_12, Route_Job{Route::General, 12, true})->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Route_Points, tch_function_7, Route_Job{Route::Tch, 7, true})->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Route_Points, fast_function_12, Route_Job{Route::Fast, 12, true})->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Route_Points, tof_function_9, Route_Job{Route::Tof, 9, false})->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Route_Points, tof_function_13, Route_Job{Route::Tof, 13, false})->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Route_Points, energy_function_5, Route_Job{Route::Energy, 5, false})->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Route_Points, energy_function_7, Route_Job{Route::Energy, 7, false})->Apply(thread_counts);

}  // namespace
