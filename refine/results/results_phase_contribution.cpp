// The phase contribution file (.sub): the calculated profile of one phase
// alone at every point of a pattern, recomputed from the reflections the
// point ordering recorded for each point, with or without the background,
// in the shape of the pattern's data so that it plots over the observed
// pattern. Only the recorded reflections are visited; those farther than
// Wdt widths are skipped before any profile is formed.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/pattern/pattern.h"
#include "refine/reflections/reflections.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final_internal.h"

namespace refine::results {

using namespace detail;

namespace {

namespace t = tavelox::textio;
constexpr int kSubUnit = 23;
constexpr float kRad = 0.017453292f;

}  // namespace

float Phase_Point_Contribution(int i, int n, int q) {
  const auto& jb = job::Job();
  const auto& a = jb.Arrays;
  if (i < 1 || i > point_count(n) || a.KR.extent(1) < static_cast<std::size_t>(n)) return 0.0f;
  const int B = std::max(1, jb.Sizes.MaxREFLX);
  const int kr = col(a.KR, i, n);
  const int first = kr % B, last = std::min((kr / B) % B, reflection_count(n));
  if (first == 0 || last == 0) return 0.0f;
  const auto& pc = job::Pattern(n);
  const float x = col(a.TXV, i, n);
  const float w = pc.Wdt;
  const float scale = job::Phase_Slot(q, n, job::phase_slot::kScale).Value;
  const int npr = job::Phase_Pattern(q, n).Npr;
  double sum = 0.0;
  for (int j = first; j <= last; ++j) {
    if (reflections::Decode_Reflection_Code(col(a.IREFS, j, n)).Phase != q) continue;
    const float H = a.REFS(static_cast<std::size_t>(j - 1), 0, static_cast<std::size_t>(n - 1));
    const float d = x - Reflection_Peak_Centre(j, n);
    const float Hs = npr == 11 && d > 0.0f ? col(a.HALFL, j, n) : H;
    if (!(Hs > 0.0f)) continue;
    // Each reflection where the calculated pattern takes it: a
    // time-of-flight point sums every reflection of its range (their
    // exponential tails reach past Wdt widths), the others those within Wdt
    // widths of their centre.
    if (pc.Uni != 1 && d * d > w * w * Hs * Hs) continue;
    const float r3 = a.REFS(static_cast<std::size_t>(j - 1), 2, static_cast<std::size_t>(n - 1));
    sum += static_cast<double>(scale) * r3 * col(a.FF, j, n) * col(a.CORR, j, n) * Reflection_Peak_Value(i, j, n);
  }
  return static_cast<float>(sum);
}

bool Write_Phase_Contribution_File(int n, int q) {
  auto& jb = job::Job();
  if (!job::Open_Run_File_Keeping_Error(19, n, q) || !t::unit_is_open(kSubUnit)) {
    job::Stop_Warning_Message(jb.Front_End.Run_Error_Text.trimmed(), 1);
    return false;
  }
  const auto& pc = job::Pattern(n);
  const auto& a = jb.Arrays;
  const float zero = job::Global_Slot(n, job::global_slot::kZero).Value,
              sycos = job::Global_Slot(n, job::global_slot::kSyCos).Value,
              sysin = job::Global_Slot(n, job::global_slot::kSySin).Value;
  std::string name(codes::Phase_Areas(q).Phase_Name_Line.view().substr(0, 30));
  name.resize(30, ' ');
  const bool constant = pc.Const_Step == 1;
  if (constant)
    put(kSubUnit, "(F10.4,F10.6,F10.4,A,I3,1X,A)",
        {pc.Thmin - zero, pc.Step, pc.Thmax - zero, "   ! Phase No: ", q, name});
  else
    put(kSubUnit, "(A,I3,1X,A)", {"! Phase No: ", q, name});
  job::Write_Screen_Line_Value(" Contribution to Yi for phase: ", q, 0.0f, 1);
  const int npts = point_count(n);
  const bool bare = pc.Ipr == 2;
  const bool alt = pc.Job == 1 || pc.Job == 3 || pc.Ilo == 3 || pc.Ilo == -2;
  std::string rec;
  rec.reserve(80);
  for (int i = 1; i <= npts; ++i) {
    float v = Phase_Point_Contribution(i, n, q);
    if (!bare) v += pattern::Get_Point_Background(i, n);
    if (constant) {
      t::put_i(rec, tavelox::nint(v), 8);
      if (i % 10 == 0 || i == npts) {
        line(kSubUnit, rec);
        rec.clear();
      }
      continue;
    }
    const float x = col(a.TXV, i, n);
    if (pc.Uni == 0) {
      const float u = alt ? x : 0.5f * x;
      // The displacement term as the peak positions take it: SySin x sin 2theta.
      const float xc = x - (zero + sycos * std::cos(u * kRad) + sysin * std::sin(x * kRad));
      put(kSubUnit, "(F14.6,F14.4)", {xc, v});
    } else if (pc.Uni == 1) {
      put(kSubUnit, "(F14.6,F14.4)", {x - zero, v});
    }
  }
  job::Close_Result_Unit(kSubUnit);
  return true;
}

}  // namespace refine::results
