// libFuzzer harness of the pattern routes over job data as a control file
// may leave them: the bytes choose the route (time of flight, energy, fast,
// TCH, general), the profile function (any number), the widths, pulse and
// cross-over items (zero, negative, huge), the conversion constants, the
// reflections' indices, vector indices past the table, special-reflection
// codes past the slots and the instrumental values. Every input must end in
// a pattern or a reported stop, never in a crash or an access past a list.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/pattern/pattern.h"
#include "refine/reflections/reflections.h"
#include "scattering/peaks_axial.h"

namespace {

namespace job = refine::job;
namespace pat = refine::pattern;

constexpr int kPoints = 200;
constexpr int kRefl = 6;

// Hands out the input one byte at a time and zeros once it is used up, so an input of any length,
// even empty, gives a complete job. range folds a byte by modulo: 200 in range(-3, 3) gives -3 +
// 200 % 7 = 1. real reads it as signed, from -4 to just under 4 times scale. Adding or moving a
// call shifts the meaning of all later bytes, and stored inputs then build other jobs.
struct Bytes {
  const std::uint8_t* p;
  std::size_t n, i = 0;
  int next() { return i < n ? p[i++] : 0; }
  int range(int lo, int hi) { return lo + next() % (hi - lo + 1); }
  float real(float scale) { return scale * static_cast<float>(static_cast<std::int8_t>(next())) / 32.0f; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes b{data, size};
  // The job, the codes and the pattern state outlive a call, so they are reset for each input;
  // otherwise a result would depend on the inputs run before it.
  job::set_front_end(job::recording_front_end());
  job::recording_front_end().clear();
  job::Reset_Job();
  refine::codes::Reset_Codes();
  pat::Reset_Pattern();
  job::Job_Data& j = job::Job();
  j.Sizes.MaxPOINT = kPoints;
  // KR equal to MaxREFLX marks an excluded point, so the limit is kept one above the largest
  // reflection number.
  j.Sizes.MaxREFLX = kRefl + 1;
  j.Sizes.MaxPARAM = 24;
  j.Sizes.MaxOVERL = 8;
  j.Sizes.NPATT = 1;
  if (!job::Allocate_Dynamic_Arrays()) return 0;
  j.Sizes.NPTS[0] = kPoints;
  j.Control.Nph = 1;
  const int route = b.range(0, 4);
  job::Pattern_Control& pc = job::Pattern(1);
  // Routes 2, 3 and 4 are all constant wavelength with Uni 0 and differ only in the pair of stages
  // chosen below.
  pc.Uni = route == 0 ? 1 : route == 1 ? 2 : 0;
  pc.Job = b.range(-3, 3);
  pc.W_PAT = 1.0f;
  pc.Lambda1 = 1.5406f + b.real(0.5f);
  pc.Lambda2 = pc.Lambda1;
  pc.Ratio = {1.0f, 0.5f};
  pc.Wdt = 1.0f + static_cast<float>(b.range(0, 30));
  pc.AsyLim = b.real(200.0f);
  pc.Nba = 0;
  pc.Nba_Sign = 1;
  pc.Const_Step = 1;
  pc.Dtt1_Eff = b.real(5000.0f);
  pc.Dtt2_Eff = b.real(10.0f);
  pc.Dtt1t_Eff = b.real(5000.0f);
  pc.Dtt2t_Eff = b.real(10.0f);
  job::Phase(1).Jbt = b.next() % 2 == 0 ? 2 : 3;
  job::Phase(1).Nsym = 1;
  job::Phase(1).Cen = 1;
  job::Phase(1).Nvk = b.range(0, 2);
  job::Phase_Pattern(1, 1).Contribution = 1;
  job::Phase_Pattern(1, 1).Npr = b.range(-1, 14);
  // Functions 7 and 12 carry the axial divergence terms, and their integration points have to
  // exist before a stage runs.
  if (job::Phase_Pattern(1, 1).Npr == 7 || job::Phase_Pattern(1, 1).Npr == 12) tavelox::peaks::Init_Gauss_Legendre_Points();
  auto& ps = j.Phase_Parameters;
  const std::array<float, 6> metric = {0.0297f, 0.0269f, 0.0237f, 0.0010f, 0.0015f, 0.0008f};
  // The offset runs from -0.04 to just under 0.04, more than the base values, so the metric can
  // turn negative: 0.0297 - 0.04 = -0.0103.
  for (int c = 0; c < 6; ++c) ps.slot(1, 1, 6 + c).Value = metric[static_cast<std::size_t>(c)] + b.real(0.01f);
  for (int s : {1, 3, 4, 5, 14, 15, 16, 17, 33, 34, 35, 36, 37, 41, 42, 46, 47, 48, 49, 60, 61, 62, 63})
    ps.slot(1, 1, s).Value = b.real(static_cast<float>(b.range(0, 100)));
  for (int s = 1; s <= 9; ++s) refine::job::Global_Slot(1, s).Value = b.real(static_cast<float>(b.range(0, 200)));
  for (int v = 1; v <= 2; ++v)
    for (auto& k : refine::codes::Vector(1, v).K) k.Value = b.real(0.5f);
  auto& a = j.Arrays;
  for (int r = 0; r < kRefl; ++r) {
    const auto ur = static_cast<std::size_t>(r);
    a.IREFS(ur, 0) = refine::reflections::Reflection_Code(1, b.range(1, 2), b.range(-5, 5), b.range(-5, 5), b.range(-5, 5));
    a.FF(ur, 0) = b.real(100.0f);
    a.REFS(ur, 2, 0) = 1.0f;
    a.IHKL(ur, 0) = b.range(-2, 30);
    a.SPEC_REF(ur, 0) = b.range(0, 1);
    a.ICOD(ur, 0) = b.range(-5, 300);
    a.ALFI(ur, 0) = b.real(1.0f);
    a.BETI(ur, 0) = b.real(1.0f);
    a.GGI(ur, 0) = b.real(1.0f);
    a.CCI(ur, 0) = b.real(1.0f);
  }
  refine::reflections::Nrefl(1, 1) = kRefl;
  int number = 0;
  for (int s : {1, 3, 5, 6, 14, 35, 47, 17}) {
    auto& slot = ps.slot(1, 1, s);
    // Numbers are given without gaps and 0 means not refined. At most eight slots and the global
    // one below are numbered, 9 in all, within MaxPARAM = 24.
    slot.Number = b.next() % 2 == 0 ? ++number : 0;
    slot.Multiplier = b.real(2.0f);
  }
  // Refined for every input, so the parameter count is at least 1.
  refine::job::Global_Slot(1, 1).Number = ++number;
  refine::job::Global_Slot(1, 1).Multiplier = 1.0f;
  j.Control.Refined_Parameter_Count = number;
  j.Cycle.Derivative_Switch = true;

  pat::Reflection_Stage rs = &pat::Reflection_Terms_CW;
  pat::Point_Stage pt = &pat::Profile_Sum_CW;
  switch (route) {
    case 0: rs = &pat::Reflection_Terms_TOF, pt = &pat::Profile_Sum_TOF; break;
    case 1: rs = &pat::Reflection_Terms_Energy, pt = &pat::Profile_Sum_Energy; break;
    case 2: rs = &pat::Reflection_Terms_CW_Opt, pt = &pat::Profile_Sum_CW_Opt; break;
    case 3: rs = &pat::Reflection_Terms_CW_TCH, pt = &pat::Profile_Sum_CW_TCH; break;
    default: break;
  }
  // Builds the column table from the parameter numbers, so it has to follow their assignment and
  // precede the first reflection stage.
  pat::Prepare_Pattern_Cycle(1);
  bool ng = false, nl = false;
  // This first pass is there for the positions it leaves in REFS, from which the abscissae are
  // laid out; the point loop runs the stage again.
  for (int k = 1; k <= kRefl && !job::recording_front_end().stop_requested(); ++k) rs(k, 1, ng, nl);
  if (job::recording_front_end().stop_requested()) return 0;
  // Abscissae over the span of the positions.
  float lo = 1e30f, hi = -1e30f;
  for (int k = 0; k < kRefl; ++k) {
    const float x = a.REFS(static_cast<std::size_t>(k), 1, 0);
    if (std::isfinite(x)) lo = std::fmin(lo, x), hi = std::fmax(hi, x);
  }
  // Written as a negation to catch both equal positions and the case where none was finite and lo
  // and hi kept their start values. The points then run from -1 to 101 in steps of 102 / 199.
  if (!(hi > lo)) lo = 0.0f, hi = 100.0f;
  pc.Thmin = lo - 1.0f;
  pc.Thmax = hi + 1.0f;
  pc.Step = (pc.Thmax - pc.Thmin) / static_cast<float>(kPoints - 1);
  pc.Bkpos = 0.5f * (lo + hi);
  for (int i = 0; i < kPoints; ++i) {
    a.TXV(static_cast<std::size_t>(i), 0) = pc.Thmin + pc.Step * static_cast<float>(i);
    a.Y(static_cast<std::size_t>(i), 0) = 10.0f;
    a.VAR(static_cast<std::size_t>(i), 0) = 10.0f;
    a.IWW(static_cast<std::size_t>(i), 0) = 1;
  }
  // Needs both the positions and the abscissae, and fills the reflection ranges that the point
  // loop reads.
  pat::Order_Point_Reflections(1, kPoints);
  if (job::recording_front_end().stop_requested()) return 0;
  pat::Clear_Normal_Equations();
  pat::Calc_Pattern_Points(1, rs, pt, ng, nl);
  // Rows are gathered in batches of about 64, so those still waiting after the last point reach
  // the matrix only here.
  pat::Flush_Normal_Equations();
  return 0;
}
