// The column layouts of the profile file (Prf 3 and -3), the one definition
// of that format: header, one tab-separated line per point (x, Yobs, Ycalc,
// the shifted difference, the shifted background; intensities scaled to stay
// below 10^6) and the reflection marks, one row per phase. The plotting
// program tells the layouts apart by the length of the column-title line
// (46 or 52) and reads the data lines in fixed columns, so every width here
// is part of the format.
#include <algorithm>
#include <array>
#include <cmath>

#include "foundations/textio_format.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/analysis_profile_common.h"
#include "refine/analysis/analysis_profile_files.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_run_files.h"

namespace refine::analysis {

namespace tx = tavelox::textio;
using namespace detail;

namespace {

// True when v keeps to an F8.d field. A small margin keeps values that
// round onto the edge out: the bound is decided before the multiplication
// by the scale that the writer repeats per point.
bool fits_f8(float v, int d) noexcept {
  const double limit = std::pow(10.0, v < 0.0f ? 6 - d : 7 - d) * (1.0 - 1.0e-6);
  return std::fabs(static_cast<double>(v)) < limit;
}

// The first column's title (7 characters with the leading blank).
const char* x_title(int uni) noexcept {
  switch (uni) {
    case 1: return " T.O.F.";
    case 2: return " Energy";
    case 3: return " Q(1/A)";
    case 4: return " S(1/A)";
    default: return " 2Theta";
  }
}

}  // namespace

Profile_Column_Format Profile_Column_Scale(float ymax, float lowest, float highest) noexcept {
  Profile_Column_Format f;
  float s = 1.0f, a = ymax;
  while (a >= 1.0e6f) {
    s /= 10.0f;
    a = ymax * s;
  }
  for (;;) {
    int d = 0;
    if (a < 100.0f) d = 4;
    else if (a < 1000.0f) d = 3;
    else if (a < 10000.0f) d = 2;
    else if (a < 100000.0f) d = 1;
    while (d > 0 && !(fits_f8(lowest * s, d) && fits_f8(highest * s, d))) --d;
    // A shift of a/4 below a maximum near 10^6 passes F8.0 (-1249999.):
    // one more power of ten, the plotting program reads the scale-free file.
    if ((fits_f8(lowest * s, d) && fits_f8(highest * s, d)) || s < 1.0e-30f) {
      f.Decimals = d;
      break;
    }
    s /= 10.0f;
    a = ymax * s;
  }
  f.Scale = s;
  f.Scaled_Max = a;
  const float t = a / 16.0f;
  f.Tick = t < 2.0e9f ? static_cast<int>(t) : 2000000000;
  return f;
}

void Write_Profile_Columns(int n, int nrefl, int nvktot, float ymin, float ymax) {
  if (n < 1 || n > job::kMaxPatterns) return;
  auto& j = job::Job();
  job::Pattern_Control& pc = job::Pattern(n);
  if (pc.Prf != 3 && pc.Prf != -3) return;
  const auto& a = j.Arrays;
  const int npts = pattern_points(n);
  const int nr = pattern_reflection_rows(n, nrefl);
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);

  // Layout switch: more reflections than points cannot sit beside them.
  long long stored = 0;
  for (int ph = 1; ph <= job::kMaxPhases; ++ph) stored += std::max(0, job::Phase_Pattern(ph, n).Nrefl);
  if (pc.Prf == -3 && std::max(stored, static_cast<long long>(nr)) > npts) pc.Prf = 3;
  const bool beside = pc.Prf == -3;

  // Extremes of the unscaled values written, then the format.
  const float diff_shift = ymax / 4.0f;
  float lo = 0.0f, hi = 0.0f;
  for (int i = 0; i < npts; ++i) {
    const float x = at(a.TXV, i, n), yo = at(a.Y, i, n), yc = at(a.YC, i, n);
    const float dif = (in_excluded_region(pc, x) ? 0.0f : yo - yc) - diff_shift;
    const float bk = Background_At_Point(i + 1, n) - ymin / 4.0f;
    lo = std::min({lo, yo, yc, dif, bk});
    hi = std::max({hi, yo, yc, dif, bk});
  }
  const Profile_Column_Format fmt = Profile_Column_Scale(ymax, lo, hi);
  const float s = fmt.Scale;
  const float doff = fmt.Scaled_Max / 4.0f;
  const float boff = s * ymin / 4.0f;
  const int d = fmt.Decimals;

  Record_Writer out;
  out.attach(job::kProfileUnit);
  out.put(profile_title_line(n));

  // Counts line.
  const job::Resolution_Tables& res = job::Resolution(n);
  const float zero = job::Global_Slot(n, job::global_slot::kZero).Value;
  {
    std::string& l = out.line();
    tx::put_i(l, nph, 3);
    tx::put_i(l, npts, 7);
    const std::array<float, 5> r2t{pc.Lambda1, pc.Lambda2, zero, job::Global_Slot(n, job::global_slot::kSyCos).Value,
                                   job::Global_Slot(n, job::global_slot::kSySin).Value};
    const std::array<float, 5> rtof{pc.Lambda1, pc.Lambda2, zero + res.Zero_i, pc.Dtt1_Eff, pc.Dtt2_Eff};
    for (float v : pc.Uni == 0 ? r2t : rtof) tx::put_f(l, v, 12, 5);
    tx::put_i(l, pc.Uni, 5);
    out.put();
  }
  // Phase counts: one line up to 8 phases, else 8 and the rest.
  std::array<int, job::kMaxPhases> nvk{};
  for (int ph = 1; ph <= nph; ++ph)
    nvk[static_cast<std::size_t>(ph - 1)] = std::clamp(job::Phase(ph).Nvk, 0, codes::kMaxVectors);
  for (int from = 1; from <= std::max(nph, 1); from += 8) {
    const int to = std::min(nph, from + 7);
    std::string& l = out.line();
    for (int ph = from; ph <= to; ++ph) tx::put_i(l, std::max(0, job::Phase_Pattern(ph, n).Nrefl), 6);
    for (int ph = from; ph <= to; ++ph) tx::put_i(l, nvk[static_cast<std::size_t>(ph - 1)], 6);
    if (to == nph) tx::put_i(l, std::clamp(pc.Nex, 0, 30), 6);
    out.put();
  }
  if (nvktot > 0) {
    for (int ph = 1; ph <= nph; ++ph) {
      for (int v = 1; v <= nvk[static_cast<std::size_t>(ph - 1)]; ++v) {
        std::string& l = out.line();
        for (const auto& c : codes::Vector(ph, v).K) tx::put_f(l, c.Value, 10, 5);
        out.put();
      }
    }
  }
  for (int e = 0; e < std::clamp(pc.Nex, 0, 30); ++e) {
    std::string& l = out.line();
    tx::put_f(l, pc.Excl_Low[static_cast<std::size_t>(e)], 14, 5);
    tx::put_f(l, pc.Excl_High[static_cast<std::size_t>(e)], 14, 5);
    out.put();
  }
  {
    std::string& l = out.line();
    l += x_title(pc.Uni);
    l += beside ? "\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK" : "\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK";
    out.put();
  }

  // Per-phase position shifts of the 2theta rule.
  std::array<std::array<float, 3>, job::kMaxPhases> shift{};
  for (int ph = 1; ph <= job::kMaxPhases; ++ph)
    for (int k = 0; k < 3; ++k)
      shift[static_cast<std::size_t>(ph - 1)][static_cast<std::size_t>(k)] =
          j.Phase_Parameters.slot(ph, n, detail::kSlotZero_ph + k).Value;
  const float sycos = job::Global_Slot(n, job::global_slot::kSyCos).Value,
              sysin = job::Global_Slot(n, job::global_slot::kSySin).Value;
  const bool geo = geometry_flag(pc);
  auto position = [&](int r, int phase) {
    const float r2 = refs(r, 2, n), r4 = refs(r, 4, n);
    switch (pc.Uni) {
      case 1:
        return pc.Npr == 10 ? r2 : r2 + (zero + res.Zero_i) + pc.Dtt2_Eff * r4 * r4;
      case 2: {
        const float q = r4 != 0.0f ? pc.Dtt2_Eff / (r4 * r4) : 0.0f;
        return beside ? r2 + zero + q : r2 + q;
      }
      default: {
        const auto& sp = shift[static_cast<std::size_t>(std::clamp(phase, 1, job::kMaxPhases) - 1)];
        const float rad = r2 / kProfileDegrees;
        const float c = geo ? std::cos(rad) : std::cos(rad / 2.0f);
        return r2 + (zero + sp[0]) + (sycos + sp[1]) * c + (sysin + sp[2]) * std::sin(rad);
      }
    }
  };
  auto put_reflection = [&](std::string& l, int r) {
    const Decoded_Code c = decode_code(irefs(r, n));
    tx::put_f(l, position(r, c.phase), 12, 4);
    if (!beside) l += "\t        \t        \t        \t        \t";
    tx::put_i(l, -static_cast<long long>(fmt.Tick) * (c.phase - 1), 8);
    l += "\t(";
    tx::put_i(l, c.h, 3);
    tx::put_i(l, c.k, 3);
    tx::put_i(l, c.l, 3);
    l += ")\t";
    tx::put_i(l, ihkl(r, n), 3);
    tx::put_i(l, c.w, 3);
  };
  for (int i = 0; i < npts; ++i) {
    std::string& l = out.line();
    const float x = at(a.TXV, i, n);
    const float yo = at(a.Y, i, n), yc = at(a.YC, i, n);
    const float dif = in_excluded_region(pc, x) ? 0.0f : (yo - yc) * s;
    tx::put_f(l, x, 12, 4);
    l += '\t';
    tx::put_f(l, yo * s, 8, d);
    l += '\t';
    tx::put_f(l, yc * s, 8, d);
    l += '\t';
    tx::put_f(l, dif - doff, 8, d);
    l += '\t';
    tx::put_f(l, Background_At_Point(i + 1, n) * s - boff, 8, d);
    if (beside && i < nr) {
      l += '\t';
      put_reflection(l, i);
    }
    out.put();
  }
  if (!beside) {
    for (int r = 0; r < nr; ++r) {
      put_reflection(out.line(), r);
      out.put();
    }
  }
  out.finish();
}

}  // namespace refine::analysis
