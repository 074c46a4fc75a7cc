// Fuzz harness of the integrated-intensity stage over job data: row counts
// past MaxREFLX, codes, companions, vector numbers, domains, thresholds,
// weights and non-finite observations, through the calculation (plain and
// domain scales), the simulated ratios and the agreement factors.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "refine/integrated/integrated.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"

namespace {

// Reads the fuzz input front to back. Once it is used up, u8 gives 0, so a short or empty input
// still fills every field below.
struct Bytes {
  const std::uint8_t* d;
  std::size_t n, at = 0;
  std::uint8_t u8() { return at < n ? d[at++] : 0; }
  // Both ends are included and one byte is spent: for i(-4, 4) a byte of 10 gives 10 % 9 = 1,
  // hence -3. Exhausted input gives lo.
  int i(int lo, int hi) { return lo + static_cast<int>(u8() % static_cast<unsigned>(hi - lo + 1)); }
  // Four raw bytes become the float's bit pattern, which is how NaN and infinities arise. With
  // fewer than four left, one byte b gives b - 64, so exhausted input gives -64.
  float f() {
    if (at + 4 > n) return static_cast<float>(u8()) - 64.0f;
    float v;
    std::memcpy(&v, d + at, 4);
    at += 4;
    return v;
  }
};

// The listings write the job's files (code.int, bad reflections): in a
// folder of the process's own, never in the folder the harness is run from.
bool enter_work_folder() {
  std::error_code ec;
  const auto dir =
      std::filesystem::temp_directory_path(ec) / ("fuzz_integrated_rows_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir, ec);
  if (ec) return false;
  std::filesystem::current_path(dir, ec);
  return !ec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace refine;
  // Initialised on the first call only, so the folder is created and entered once per process.
  static const bool in_folder = enter_work_folder();
  if (!in_folder) return 0;
  // The job state is global and outlives a call; without these resets one input's result would
  // depend on the inputs before it.
  job::Reset_Job();
  job::Reset_Front_End();
  integrated::Reset_Integrated();
  job::Job_Data& j = job::Job();
  // The sizes are set before the allocation that follows them. 24 rows are fewer than the 30 a
  // phase may claim below, so the clamping of row ranges is exercised.
  j.Sizes.MaxREFLX = 24;
  j.Sizes.NPATT = 1;
  j.Sizes.MaxPARAM = 8;
  j.Sizes.MaxPOINT = 30;
  j.Sizes.MaxOVERL = 4;
  if (!job::Allocate_Dynamic_Arrays()) return 0;
  Bytes b{data, size};
  j.Control.Nph = b.i(0, 3);
  j.Control.Cry = b.i(0, 7) == 0 ? 4 : 0;
  j.Control.Refined_Parameter_Count = b.i(0, 8);
  j.Cycle.Derivative_Switch = true;
  auto& pat = job::Pattern(1);
  pat.Iwg = b.i(0, 4);
  pat.W_PAT = b.f();
  pat.Ls2 = b.i(3, 4);
  for (int k = 1; k <= j.Control.Nph; ++k) {
    auto& pc = job::Phase(k);
    // Kind 0 is listed twice to be drawn half the time; 10 together with Itypdata = 2 selects
    // flipping ratios.
    const int kinds[] = {0, 0, 3, 10};
    pc.Jbt = kinds[b.i(0, 3)];
    pc.N_Domains = b.i(0, 30);
    pc.Nvk = b.i(0, 2);
    auto& pp = job::Phase_Pattern(k, 1);
    pp.Irf = b.i(0, 1) == 0 ? 4 : 0;
    pp.iPow = b.i(-2, 2);
    pp.Itypdata = b.i(0, 2);
    pp.Rmua = b.f();
    pp.Rmub = b.f();
    pp.Rmuc = b.f();
    pp.Chi2_Intens = b.f();
    pp.Nobs_Int = b.i(-3, 20);
    pp.SumF2_Obs = b.f();
    pp.SumF_Obs = b.f();
    pp.Mean_Variance_Int = b.f();
    reflections::Nrefl_Int(k, 1) = b.i(0, 30);
    for (int s : {1, 2, 3, 13, 35}) {
      auto& slot = j.Phase_Parameters.slot(k, 1, s);
      slot.Value = b.f();
      // Numbers run from -1 to 10 while at most 8 parameters are refined, so some fall outside
      // 1..np and must be skipped by the derivative code.
      slot.Number = b.i(-1, 10);
    }
  }
  auto& a = j.Arrays;
  for (int r = 1; r <= j.Sizes.MaxREFLX; ++r) {
    const std::size_t ri = reflections::Row_Index(r, 1);
    a.IREFS(ri) = reflections::Reflection_Code(1, 1, b.i(-4, 4), b.i(-4, 4), b.i(-4, 4));
    a.ICOD(ri) = b.i(-2, 30);
    if (static_cast<std::size_t>(r) <= a.IWW.extent(0)) a.IWW(static_cast<std::size_t>(r - 1), 0) = b.i(-2, 30);
    a.IHKL(ri) = b.i(-1, 30);
    a.FOBS(ri) = b.f();
    a.SIGM(ri) = b.f();
    a.FF(ri) = b.f();
    a.CORR(ri) = b.f();
  }
  const int np = j.Control.Refined_Parameter_Count;
  integrated::Integrated_Intensities_Calc(1, np, 1);
  integrated::Integrated_Intensities_Calc_Domains(1, np, 2);
  std::array<float, job::kMaxPhases> ratios{};
  integrated::Simulate_Flipping_Ratios(1, ratios);
  // Runs last because the agreement factors use the calculated values stored by the passes above.
  for (int k = 1; k <= j.Control.Nph; ++k)
    for (int mode : {2, 0}) integrated::SX_Reflection_List(1, k, mode, 1);
  return 0;
}
