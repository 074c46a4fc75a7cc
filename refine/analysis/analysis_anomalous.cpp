// Anomalous-difference graphics file of a resonant pattern against its
// non-resonant reference: net intensities without background and
// Lorentz-polarisation factor on the common abscissa 2 sin(theta)/lambda
// (1/d, 1/angstrom), the resonant pattern scaled to the reference's
// calculated sum, linear resampling on an even grid over the overlap, and
// the observed, calculated and residual differences as three curves.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/analysis_internal.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/pattern/pattern.h"

namespace refine::analysis {

namespace tx = tavelox::textio;
using detail::point;

// The pattern's background at the point: the stored BK, or the transformed
// background file with its two coefficients.
float Background_At_Point(int i, int n) noexcept { return pattern::Get_Point_Background(i, n); }

// Works in place: y enters with N ordinates on x and leaves with up to M on the grid. Both x and
// the grid must ascend, because an interval once passed is not looked at again. With x = 0, 1, 2,
// y = 0, 10, 20, x0 = 0.5, step = 0.5 and M = 3, y becomes 5, 10, 15.
void Resample_On_Grid(int N, std::span<const float> x, std::span<float> y, float x0, float step, int M) {
  const int nin = std::max(0, std::min({N, static_cast<int>(x.size()), static_cast<int>(y.size())}));
  const int mout = std::max(0, std::min(M, static_cast<int>(y.size())));
  // Results gather in a scratch vector, since writing straight into y would overwrite ordinates
  // that later grid points still interpolate from.
  std::vector<float> t(static_cast<std::size_t>(std::max(nin, mout)), 0.0f);
  int i = 0;  // running interval, never reset: the grid ascends
  for (int j = 0; j < mout; ++j) {
    const float X = x0 + static_cast<float>(j) * step;
    auto& out = t[static_cast<std::size_t>(j)];
    if (nin == 0) {
      out = 0.0f;
      continue;
    }
    if (X <= x[0]) {
      out = y[0];
      continue;
    }
    bool found = false;
    while (i <= nin - 2) {
      const float xa = x[static_cast<std::size_t>(i)];
      const float xb = x[static_cast<std::size_t>(i + 1)];
      if (xa <= X && X <= xb) {
        const float ya = y[static_cast<std::size_t>(i)];
        const float yb = y[static_cast<std::size_t>(i + 1)];
        // Two equal abscissae would give 0/0, so the right-hand ordinate is taken there.
        out = xb > xa ? ya + (X - xa) * (yb - ya) / (xb - xa) : yb;
        found = true;
        break;
      }
      ++i;
    }
    // Past the last abscissa (rounding at the top of the grid): the last ordinate.
    if (!found) out = y[static_cast<std::size_t>(nin - 1)];
  }
  std::fill(y.begin(), y.end(), 0.0f);
  std::copy_n(t.begin(), mout, y.begin());
}

namespace {

// Element k holds point k + 1 of the pattern; elements past the pattern's own count stay zero.
struct Net_Curves {
  std::vector<float> x, yo, yc;
  double sum = 0.0;
};

// Net intensities of pattern p; false (with the reason) when a point has no
// finite Lorentz-polarisation factor (2theta at Zero or at 180 degrees).
bool net_curves(int p, int np, std::size_t size, Net_Curves& c, std::string& why) {
  const auto& a = job::Job().Arrays;
  const job::Pattern_Control& pc = job::Pattern(p);
  const float zero = job::Global_Slot(p, job::global_slot::kZero).Value;
  const float K = pc.Rpolarz;
  // Both patterns get the common size, not their own count, so that the shorter one has room for
  // the resampled values.
  c.x.assign(size, 0.0f);
  c.yo.assign(size, 0.0f);
  c.yc.assign(size, 0.0f);
  // Written as a negation so that a NaN wavelength is refused too.
  if (!(pc.Lambda1 > 0.0f)) {
    why = "no wavelength of pattern " + tx::fmt_i(p, 0);
    return false;
  }
  float sum = 0.0f;
  for (int i = 1; i <= np; ++i) {
    const float theta = (point(a.TXV, i, p) - zero) / 2.0f;
    const float s = tavelox::maths::Sin_Deg_sp(theta);
    const float co = tavelox::maths::Cos_Deg_sp(theta);
    const float s2 = s * s;
    const float q = 1.0f - 2.0f * s2;
    // K weights the cos²(2theta) term, q being cos(2theta). For theta = 30 and K = 0.5: s2 = 0.25,
    // q = 0.5, lp = 0.625 / 0.433 = 1.44.
    const float lp = (1.0f - K + K * q * q) / (2.0f * co * s2);
    // The intensities are divided by lp, so a zero is refused as well as an infinity or NaN.
    if (!std::isfinite(lp) || lp == 0.0f) {
      why = "point " + tx::fmt_i(i, 0) + " of pattern " + tx::fmt_i(p, 0) + " at 2theta = Zero or 180";
      return false;
    }
    const auto k = static_cast<std::size_t>(i - 1);
    c.x[k] = 2.0f * s / pc.Lambda1;
    c.yo[k] = (point(a.Y, i, p) - Background_At_Point(i, p)) / lp;
    c.yc[k] = point(a.YC, i, p) / lp;
    sum += c.yc[k];
  }
  c.sum = sum;
  return true;
}

void refuse(int n, int m, const std::string& why) {
  job::Write_Screen_Line(" Anomalous difference of patterns " + tx::fmt_i(n, 0) + " and " + tx::fmt_i(m, 0) +
                         " not written: " + why);
}

}  // namespace

// Pattern n is the one scaled and m is subtracted from it, so swapping them changes both the
// curves and the file name. Every refusal comes before the file is opened.
bool Write_Anomalous_Difference_Pgf(int n, int m, int N_n, int N_m) {
  if (n < 1 || n > job::kMaxPatterns || m < 1 || m > job::kMaxPatterns) {
    refuse(n, m, "no such pattern");
    return false;
  }
  // Cuts the caller's counts to what the arrays hold; an unallocated array gives 0 and is refused
  // below.
  N_n = std::min(N_n, detail::held_points(n, N_n));
  N_m = std::min(N_m, detail::held_points(m, N_m));
  // The larger count sets the grid, and at least two points keep the divisor M - 1 of the step
  // above zero.
  const int M = std::max(N_n, N_m);
  if (N_n < 1 || N_m < 1 || M < 2) {
    refuse(n, m, "fewer than two points");
    return false;
  }
  const auto size = static_cast<std::size_t>(M);
  Net_Curves cn, cm;
  std::string why;
  if (!net_curves(n, N_n, size, cn, why) || !net_curves(m, N_m, size, cm, why)) {
    refuse(n, m, why);
    return false;
  }
  if (cn.sum == 0.0 || !std::isfinite(cn.sum) || !std::isfinite(cm.sum)) {
    refuse(n, m, "zero calculated sum of pattern " + tx::fmt_i(n, 0));
    return false;
  }
  // Sums of 200 for n and 500 for m give f = 2.5. Observed and calculated values take the same
  // factor, so they stay comparable.
  const float f = static_cast<float>(cm.sum) / static_cast<float>(cn.sum);
  for (int i = 0; i < N_n; ++i) {
    cn.yo[static_cast<std::size_t>(i)] *= f;
    cn.yc[static_cast<std::size_t>(i)] *= f;
  }
  // The overlap runs from the larger first abscissa to the smaller last one: 0.10 to 1.20 and 0.15
  // to 1.00 give 0.15 to 1.00.
  const float xmin = std::max(cn.x[0], cm.x[0]);
  const float xmax = std::min(cn.x[static_cast<std::size_t>(N_n - 1)], cm.x[static_cast<std::size_t>(N_m - 1)]);
  if (!(xmin < xmax)) {
    refuse(n, m, "no common range of 2sin(theta)/lambda");
    return false;
  }
  const float step = (xmax - xmin) / static_cast<float>(M - 1);
  // The x vectors are left as they were, because yo and yc of a pattern are both resampled from
  // them. Afterwards index j means the same abscissa in both patterns.
  Resample_On_Grid(N_n, cn.x, cn.yo, xmin, step, M);
  Resample_On_Grid(N_m, cm.x, cm.yo, xmin, step, M);
  Resample_On_Grid(N_n, cn.x, cn.yc, xmin, step, M);
  Resample_On_Grid(N_m, cm.x, cm.yc, xmin, step, M);

  std::vector<float> X(size), dobs(size), dcal(size), res(size);
  float lowest_obs = 0.0f, lowest_res = 0.0f, ymax = 0.0f;
  for (std::size_t j = 0; j < size; ++j) {
    X[j] = xmin + static_cast<float>(j) * step;
    dobs[j] = cn.yo[j] - cm.yo[j];
    dcal[j] = cn.yc[j] - cm.yc[j];
    const float r = dobs[j] - dcal[j];
    // The first point seeds the extremes; otherwise the initial zeros would count as data.
    if (j == 0 || dobs[j] < lowest_obs) lowest_obs = dobs[j];
    if (j == 0 || r < lowest_res) lowest_res = r;
    if (j == 0 || dobs[j] > ymax) ymax = dobs[j];
  }
  // Shifts the residual curve below the observed one when that dips under zero: a lowest value of
  // -50 gives g = -60, the level at which a zero residual is drawn.
  const float g = 1.2f * lowest_obs;
  for (std::size_t j = 0; j < size; ++j) res[j] = dobs[j] - dcal[j] + g;

  const std::string names = detail::data_file_name(n) + " minus " + detail::data_file_name(m);
  detail::Graphics_File gf;
  gf.main_legends = {std::string(job::Job().Files.Title.trimmed())};
  gf.x_legend = "2SinTheta/Lambda (1/Angtr.)";
  gf.xmin = xmin;
  gf.xmax = xmax;
  // The lowest drawn residual: g = -60 and lowest_res = -10 give -70.
  gf.ymin = g + lowest_res;
  gf.ymax = ymax;
  // The curves hold spans, not copies, so X, dobs, dcal and res must outlive gf and keep their
  // size until the lines are built.
  gf.curves = {
      {" Observed: " + names, " Delta{Yobs(res)-Yobs(nres)} ", "1.0", "RGB(  0,  0,255)", "0", X, dobs},
      {" Calculated: " + names, " Delta{Ycal(res)-Ycal(nres)}", "0.0", "RGB(  0,  0,  0) ", "1", X, dcal},
      {" Difference: " + names, " Difference {Delta(obs)-Delta(cal)}", "0.0", "RGB(255,  0,  0) ", "1", X, res},
  };
  return detail::Write_Text_File(Pair_File_Name(n, m, ".pgf"), detail::Graphics_File_Lines(gf));
}

}  // namespace refine::analysis
