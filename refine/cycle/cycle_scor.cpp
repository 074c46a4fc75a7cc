// The agreement sums of a pattern after its calculated pattern is complete
// (profile R-factors with and without background, the same over the points
// with Bragg intensity, the Poisson deviance, the Durbin-Watson statistic)
// and the serial-correlation factor Scor of the last pass (J.-F. Berar and
// P. Lelann, J. Appl. Cryst. 24 (1991) 1-5). The weight of a point is the
// one its weighting scheme gives the normal equations, so that the Residual
// listed is the sum minimised. Sums run in double and are stored in single
// precision; a zero denominator gives 0.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <tuple>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/maths_threads.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/cycle_driver_detail.h"
#include "refine/cycle/cycle_internal.h"
#include "refine/job/job_run_files.h"
#include "refine/pattern/pattern.h"

namespace refine::cycle {

namespace {

std::size_t ix(int i) noexcept { return static_cast<std::size_t>(i - 1); }
double inverse(double v) { return v > 0.0 && std::isfinite(v) ? 1.0 / v : 0.0; }

struct Sums {
  double ydif = 0, resid = 0, ycal = 0, yobs = 0, wyobs2 = 0, ynet = 0, wynet2 = 0, dev = 0, invcal = 0;
  void add(double d, double w, double yc, double y, double yn, double e, double inv) {
    ydif += std::fabs(d);
    resid += w * d * d;
    ycal += yc;
    yobs += y;
    wyobs2 += w * y * y;
    ynet += yn;
    wynet2 += w * yn * yn;
    dev += e;
    invcal += inv;
  }
};

using Point_Terms = detail::Agreement_Point_Terms;
constexpr int kTaskPoints = 1024;

int point_count(int n) {
  const auto& j = job::Job();
  return std::clamp(j.Sizes.NPTS[ix(n)], 0, static_cast<int>(j.Arrays.Y.extent(0)));
}

bool in_regions(const detail::Agreement_Terms& at, int i) {
  for (int r = 0; r < at.Regions_Count; ++r)
    if (at.Regions[static_cast<std::size_t>(r)][0] <= i && i <= at.Regions[static_cast<std::size_t>(r)][1]) return true;
  return false;
}

float ratio(double a, double b) { return b != 0.0 && std::isfinite(a / b) ? static_cast<float>(a / b) : 0.0f; }
float root_ratio(double a, double b) {
  const double r = b != 0.0 ? a / b : 0.0;
  return r > 0.0 && std::isfinite(r) ? static_cast<float>(std::sqrt(r)) : 0.0f;
}

void store(Agreement_Block& b, const Sums& s, double dw_num) {
  b.SumYdif = static_cast<float>(s.ydif);
  b.Residual = static_cast<float>(s.resid);
  b.SumYcal = static_cast<float>(s.ycal);
  b.SumYobs = static_cast<float>(s.yobs);
  b.SumwYobsSQ = static_cast<float>(s.wyobs2);
  b.SumYnet = static_cast<float>(s.ynet);
  b.SumwYnetSQ = static_cast<float>(s.wynet2);
  b.Deviance = static_cast<float>(2.0 * s.dev);
  b.Deviance_Offset = static_cast<float>(s.invcal / 6.0);
  b.DW_Stat = ratio(dw_num, s.resid);
  b.Rp = 100.0f * ratio(s.ydif, s.yobs);
  b.Rwp = 100.0f * root_ratio(s.resid, s.wyobs2);
  b.Rp_Conv = 100.0f * ratio(s.ydif, s.ynet);
  b.Rwp_Conv = 100.0f * root_ratio(s.resid, s.wynet2);
}

// The terms the serial correlation over a pattern's Bragg points takes
// from points i0 .. i1 (point 1 never enters): each point's from its own
// difference and variance and from those of the Bragg point before it
// (none: a difference of 0 and a variance of 1), the very operations of
// the sum's own recurrence.
constexpr double kTwoPi = 6.283185307179586;
bool correlated(const Point_Terms& t) noexcept { return !t.excluded && t.bragg; }
double variance(const Point_Terms& t) noexcept { return t.w > 0.0 ? 1.0 / t.w : 0.0; }

void correlation_terms(detail::Agreement_Terms& at, int i0, int i1) {
  const Point_Terms* const pt = at.Points.data();
  double L = 0.0, S = 1.0;
  for (int k = i0 - 1; k >= 2; --k)
    if (correlated(pt[k])) {
      L = pt[k].net_difference;
      S = variance(pt[k]);
      break;
    }
  for (int i = i0; i <= i1; ++i) {
    const Point_Terms& t = pt[i];
    if (!correlated(t)) continue;
    detail::Correlation_Point_Terms& c = at.Correlation[static_cast<std::size_t>(i)];
    const double d = t.net_difference;
    const double v = variance(t);
    c.In_Run = L * d > 0.0;
    if (c.In_Run) {
      const double aa = S > 0.0 ? L * L / S : 0.0;
      const double s = std::sqrt(kTwoPi * ((v > 0.0 ? d * d / v : 0.0) + aa));
      const double rho = s / (2.0 + s);
      c.W = std::sqrt(aa) * rho;
      c.G = aa * (1.0 - rho * rho);
    } else {
      c.W = S > 0.0 ? std::fabs(L) / std::sqrt(S) : 0.0;
      c.G = 0.0;
    }
    L = d;
    S = v;
  }
}

}  // namespace

double Point_Weight(int i, int n) noexcept {
  const auto& a = job::Job().Arrays;
  const auto& pc = job::Pattern(n);
  const double var = a.VAR(ix(i), ix(n));
  switch (pc.Iwg) {
    case 1:
      // The tail has already set VAR from the calculated intensity.
      return a.IWW(ix(i), ix(n)) != 0 ? inverse(var) : 0.0;
    case 2: {
      const double y = a.Y(ix(i), ix(n));
      const double yc = static_cast<double>(a.YC(ix(i), ix(n))) + pattern::Get_Point_Background(i, n);
      const double s = (2.0 * yc + y) * 0.2 / 3.0;
      return inverse(s * s + var);
    }
    case 3: {
      const auto& v = a.WGHT.allocated() && a.WGHT.size() >= static_cast<std::size_t>(n) ? a.WGHT(ix(n)).Values
                                                                                      : job::Weight_Record{}.Values;
      const double y = a.Y(ix(i), ix(n));
      const double yc = static_cast<double>(a.YC(ix(i), ix(n))) + pattern::Get_Point_Background(i, n);
      const double s = v[5] * y + (1.0 - v[5]) * yc;
      return inverse(v[0] * s * v[0] * s + var + v[1] * s + v[3]);
    }
    default:
      return inverse(var);
  }
}

float Scor(int n) noexcept {
  return n >= 1 && n <= job::kMaxPatterns ? detail::driver_state().Scor[ix(n)] : 0.0f;
}

int Agreement_Term_Tasks(int n) {
  auto& j = job::Job();
  auto& a = j.Arrays;
  const auto& pc = job::Pattern(n);
  detail::Agreement_Terms& at = detail::driver_state().Agreement[ix(n)];
  const int npts = point_count(n);
  at.Point_Count = npts;
  // The excluded regions as point-index ranges.
  at.Regions_Count = std::clamp(pc.Nex, 0, 30);
  const std::span<const float> txv(a.TXV.data() + ix(n) * a.TXV.extent(0), static_cast<std::size_t>(npts));
  for (int r = 0; r < at.Regions_Count; ++r) {
    const float lim[2] = {pc.Excl_Low[static_cast<std::size_t>(r)], pc.Excl_High[static_cast<std::size_t>(r)]};
    std::array<int, 2>& k = at.Regions[static_cast<std::size_t>(r)];
    if (pc.Const_Step != 0 && pc.Step != 0.0f) {
      for (int e = 0; e < 2; ++e)
        k[static_cast<std::size_t>(e)] = detail::trunc_int(static_cast<double>((lim[e] - pc.Thmin) / pc.Step) + 1.5);
    } else {
      // The points with lim[0] <= x <= lim[1], as the point ordering and the profile file exclude them.
      std::tie(k[0], k[1]) = tavelox::maths::Table_Range_Within(txv, lim[0], lim[1]);
    }
  }
  // Every task writes each of its points' terms (an excluded point its
  // mark alone, which the sums test first): no clearing.
  at.Points.resize(static_cast<std::size_t>(npts) + 1);
  at.Formed = true;
  return tavelox::maths::Task_Count(static_cast<std::size_t>(npts), kTaskPoints);
}

void Agreement_Term_Task(int n, int task) {
  const auto& a = job::Job().Arrays;
  const int maxr = job::Job().Sizes.MaxREFLX;
  detail::Agreement_Terms& at = detail::driver_state().Agreement[ix(n)];
  const int npts = at.Point_Count;
  const int i0 = 1 + task * kTaskPoints, i1 = std::min(npts, i0 + kTaskPoints - 1);
  for (int i = i0; i <= i1; ++i) {
    Point_Terms& t = at.Points[static_cast<std::size_t>(i)];
    t.excluded = in_regions(at, i);
    if (t.excluded) continue;
    const float y = a.Y(ix(i), ix(n)), b = pattern::Get_Point_Background(i, n), yc = a.YC(ix(i), ix(n));
    t.y = y;
    t.b = b;
    t.yc = t.b + yc;
    t.net_difference = y - b - yc;
    t.not_finite = !std::isfinite(t.y) || !std::isfinite(t.yc) || !std::isfinite(a.VAR(ix(i), ix(n)));
    t.w = Point_Weight(i, n);
    t.e = std::fabs(t.yc) <= 1e-10 || std::fabs(t.y) <= 1e-10 ? 0.0 : t.y * std::log(std::fabs(t.y / t.yc)) - (t.y - t.yc);
    t.inv = t.yc != 0.0 ? 1.0 / t.yc : 0.0;
    const int K = a.KR(ix(i), ix(n));
    t.bragg = K != 0 && K != maxr;
  }
}

void Calc_Scor(int n, int cycle, int final_code) {
  auto& j = job::Job();
  auto& st = Pattern_Statistics(n);
  detail::Agreement_Terms& at = detail::driver_state().Agreement[ix(n)];
  // The point terms, over the cores unless formed ahead.
  if (!at.Formed || at.Point_Count != point_count(n))
    tavelox::maths::Parallel_For(Agreement_Term_Tasks(n), [n](int task) { Agreement_Term_Task(n, task); });
  at.Formed = false;
  const int npts = at.Point_Count;
  const Point_Terms* const pt = at.Points.data();
  Sums all, no_bragg;
  double dw = 0.0, dw_bragg = 0.0;
  bool have_prev = false, have_prev_bragg = false;
  double r_prev = 0.0, r_prev_bragg = 0.0;
  bool not_finite = false;
  for (int i = 1; i <= npts; ++i) {
    const Point_Terms& t = pt[i];
    if (t.excluded) continue;
    // A point the normal equations could not weigh (an intensity or a
    // variance that is not finite) makes the residual not finite: the
    // cycle driver then ends as a divergence instead of skipping it.
    if (t.not_finite) not_finite = true;
    const double d = t.y - t.yc;
    const double r = d * std::sqrt(t.w);
    if (have_prev) dw += (r - r_prev) * (r - r_prev);
    r_prev = r;
    have_prev = true;
    all.add(d, t.w, t.yc, t.y, t.y - t.b, t.e, t.inv);
    if (!t.bragg) {
      no_bragg.add(d, t.w, t.yc, t.y, t.y - t.b, t.e, t.inv);
    } else {
      if (have_prev_bragg) dw_bragg += (r - r_prev_bragg) * (r - r_prev_bragg);
      r_prev_bragg = r;
      have_prev_bragg = true;
    }
  }
  Sums br;
  br.ydif = all.ydif - no_bragg.ydif;
  br.resid = all.resid - no_bragg.resid;
  br.ycal = all.ycal - no_bragg.ycal;
  br.yobs = all.yobs - no_bragg.yobs;
  br.wyobs2 = all.wyobs2 - no_bragg.wyobs2;
  br.ynet = all.ynet - no_bragg.ynet;
  br.wynet2 = all.wynet2 - no_bragg.wynet2;
  br.dev = all.dev - no_bragg.dev;
  br.invcal = all.invcal - no_bragg.invcal;
  store(st.All, all, dw);
  store(st.Bragg, br, dw_bragg);
  if (not_finite) st.All.Residual = st.Bragg.Residual = std::nanf("");

  if (!(cycle == j.Control.NCY || final_code == 123)) return;
  // Serial correlation over the Bragg points (point 1 never enters): each
  // point's terms over the cores, then the runs' sums in point order.
  at.Correlation.resize(static_cast<std::size_t>(std::max(npts, 0)) + 1);
  tavelox::maths::Parallel_For(tavelox::maths::Task_Count(static_cast<std::size_t>(std::max(npts - 1, 0)), kTaskPoints),
                               [&at, npts](int task) {
                                 const int i0 = 2 + task * kTaskPoints;
                                 correlation_terms(at, i0, std::min(npts, i0 + kTaskPoints - 1));
                               });
  const detail::Correlation_Point_Terms* const ct = at.Correlation.data();
  double G = 0.0, W = 0.0;
  bool in_run = false;
  for (int i = 2; i <= npts; ++i) {
    if (!correlated(pt[i])) continue;
    const detail::Correlation_Point_Terms& c = ct[i];
    if (c.In_Run) {
      if (!in_run) {
        G += W * W;
        W = 0.0;
        in_run = true;
      }
      W += c.W;
      G += c.G;
    } else {
      G += W * W;
      W = c.W;
      in_run = false;
    }
  }
  const float scor = root_ratio(G + W * W, br.resid);
  detail::driver_state().Scor[ix(n)] = scor;
  namespace tx = tavelox::textio;
  tx::write_record(job::kSummaryUnit, tx::write("(A,F7.4)", {" => Scor:", scor}));
  tx::write_record(job::kListingUnit, " ");
  tx::write_record(job::kListingUnit, " ");
  tx::write_record(job::kListingUnit, tx::write("(A,F7.4)", {"   Standard deviations have to be multiplied by:", scor}));
  tx::write_record(job::kListingUnit, "   (correlated residuals) See references:");
  tx::write_record(job::kListingUnit, "   -> J.F. Berar and P. Lelann, J. Appl. Cryst. 24, 1-5 (1991)");
  tx::write_record(job::kListingUnit, "   -> J.F. Berar, Acc. in Pow. Diff. II, NIST Sp. Pub. 846, 63 (1992)");
  tx::write_record(job::kListingUnit, " ");
}

}  // namespace refine::cycle
