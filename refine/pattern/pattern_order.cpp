// The reflections that reach each point of a profile pattern: windows of
// Wdt FWHM around each reflection of the position-ordered list, excluded
// regions, and the checks that stop the run (overlap beyond the slots, no
// reflection, asymmetry beyond AsyLim, preferred orientation with nothing to
// refine). KR(i, p) = MaxREFLX * last + first.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/maths_threads.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/job/job_front_end.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/reflections/reflections.h"

namespace refine::pattern {

using namespace detail;
namespace tio = tavelox::textio;

namespace {

// Point index of abscissa v (constant step by arithmetic, else by
// bisection; in abscissae known monotone, searched from the hint when there
// is one, the index found last for a nearby abscissa).
int point_index(const job::Pattern_Control& pc, std::span<const float> txv, int npts, float v, bool monotone = false,
                int hint = 0) {
  if (pc.Const_Step != 0 && pc.Step != 0.0f) {
    const double a = static_cast<double>(v - pc.Thmin) / pc.Step + 1.5;
    if (a >= static_cast<double>(npts) + 1.0) return npts + 1;
    if (a < -1.0) return -1;
    return static_cast<int>(a);
  }
  if (monotone) return tavelox::maths::Locate_In_Monotone_Table(txv, npts, v, hint);
  return tavelox::maths::Bisect_Table_N(txv, npts, v);
}

void list_reflections(int p, int total) {
  job::Job_Data& j = job::Job();
  for (int k = 1; k <= total; ++k) {
    const std::size_t r = RI(k, p);
    const reflections::Decoded_Reflection d = reflections::Decode_Reflection_Code(j.Arrays.IREFS(r));
    const bool vec = d.Phase >= 1 && d.Phase <= job::kMaxPhases && job::Phase(d.Phase).Nvk > 0;
    if ((k - 1) % 100 == 0)
      tio::write_record(kListingUnit, vec ? " No.  Code    H   K   L  IVK   Phase      Hw           2THETA/TOF "
                                          : " No.  Code    H   K   L  Phase      Hw           2THETA/TOF   ");
    std::string line = tio::fmt_i(k, 5) + tio::fmt_i(j.Arrays.IREFS(r), 12) + tio::fmt_i(d.H[0], 4) +
                       tio::fmt_i(d.H[1], 4) + tio::fmt_i(d.H[2], 4);
    if (vec) line += tio::fmt_i(j.Arrays.IHKL(r), 5);
    line += tio::fmt_i(d.Phase, 7);
    for (int item = 1; item <= 6; ++item) line += tio::fmt_f(REFS(k, item, p), 14, 5);
    tio::write_record(kListingUnit, line);
  }
}

void list_points(int p, int npts, const std::vector<int>& first, const std::vector<int>& last) {
  job::Job_Data& j = job::Job();
  const job::Pattern_Control& pc = job::Pattern(p);
  static constexpr const char* kUnits[] = {"  2theta  ", " T.O.F. us", "Energy Kev", "  Q-value ", "  S-value "};
  const std::string unit = pc.Uni >= 0 && pc.Uni <= 4 ? kUnits[pc.Uni] : "          ";
  if (pc.Const_Step != 0)
    tio::write_record(kListingUnit, " Pattern from " + tio::fmt_f(pc.Thmin, 10, 4) + " to" + tio::fmt_f(pc.Thmax, 10, 4) +
                                        " in steps of " + tio::fmt_f(pc.Step, 10, 4) + unit);
  else
    tio::write_record(kListingUnit, "Pattern from " + tio::fmt_f(pc.Thmin, 10, 4) + " to " + tio::fmt_f(pc.Thmax, 10, 4) +
                                        " in" + unit);
  tio::write_record(kListingUnit, "   " + unit + "       Ytotal         Backg" + "         Ynet      Variance  K11  K21");
  for (int i = 1; i <= npts; ++i) {
    const float bg = Get_Point_Background(i, p);
    const float y = j.Arrays.Y(ix(i), ix(p));
    tio::write_record(kListingUnit, tio::fmt_f(TXV(i, p), 13, 4) + tio::fmt_f(y, 14, 2) + tio::fmt_f(bg, 14, 2) +
                                        tio::fmt_f(y - bg, 14, 2) + tio::fmt_f(j.Arrays.VAR(ix(i), ix(p)), 14, 2) +
                                        tio::fmt_i(first[ix(i)], 5) + tio::fmt_i(last[ix(i)], 5));
  }
}

void overlap_stop(int p, int i, int m) {
  const job::Pattern_Control& pc = job::Pattern(p);
  const int maxo = job::Job().Sizes.MaxOVERL;
  job::Write_Screen_Line(" Excessive peak overlap! (see *.OUT)");
  tio::write_record(kListingUnit, " => Excessive peak overlap for pattern " + tio::fmt_i(p, 0));
  tio::write_record(kListingUnit, "    at the " + tio::fmt_i(i, 0) + "th step there are " + tio::fmt_i(m, 0) + " reflections");
  tio::write_record(kListingUnit, " => Solutions: ");
  tio::write_record(kListingUnit, "    Decrease the value of *WDT* which is now " + tio::fmt_f(pc.Wdt, 8, 3));
  tio::write_record(kListingUnit, "    Perhaps the FWHM parameters give too broad peaks");
  tio::write_record(kListingUnit, "    Change the starting values of FWHM parameters!");
  tio::write_record(kListingUnit, "    The maximun allowed number of reflections contributing");
  tio::write_record(kListingUnit, "    to a single point is: " + tio::fmt_i(maxo, 0));
  job::Stop_Warning_Message(" Excessive peak overlap", 1);
}

}  // namespace

void Order_Point_Reflections(int p, int n) {
  job::Job_Data& j = job::Job();
  job::Dynamic_Arrays& a = j.Arrays;
  const job::Pattern_Control& pc = job::Pattern(p);
  const int maxr = j.Sizes.MaxREFLX;
  const int npts = std::clamp(n, 0, std::max(j.Sizes.MaxPOINT, 0));
  job::Write_Screen_Line_Value(" Ordering reflections contributing to each point for pattern:", p, 0.0f, 1);
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  if (nph > 1) reflections::Sort_Pattern_Reflections(p, maxr, 1000);
  int total = 0;
  for (int q = 1; q <= nph; ++q) total += reflections::Nrefl(q, p);
  total = std::clamp(total, 0, maxr);
  thread_local std::vector<int> first, last;
  first.assign(static_cast<std::size_t>(std::max(npts, 1)), 0);
  last.assign(static_cast<std::size_t>(std::max(npts, 1)), 0);
  if (pc.Ls3 != 0) list_reflections(p, total);
  const std::span<const float> txv(a.TXV.data() + a.TXV.extent(0) * ix(p), static_cast<std::size_t>(npts));
  const float w = pc.Wdt;
  const float deg = 57.2958f;
  // Each reflection's window of points (lo > hi for none), the reflections
  // over the cores.
  thread_local std::vector<int> window_lo, window_hi;
  window_lo.assign(static_cast<std::size_t>(total) + 1, 1);
  window_hi.assign(static_cast<std::size_t>(total) + 1, 0);
  int* const wlo = window_lo.data();
  int* const whi = window_hi.data();
  constexpr int kTaskReflections = 64;
  // Each task's reflections lie close together: each end searched from
  // the one found before (abscissae in order).
  const bool monotone = !(pc.Const_Step != 0 && pc.Step != 0.0f) && tavelox::maths::Table_Is_Monotone(txv, npts);
  tavelox::maths::Parallel_For(npts > 0 ? tavelox::maths::Task_Count(static_cast<std::size_t>(total), kTaskReflections) : 0,
                               [&, wlo, whi](int t) {
    const int k0 = 1 + t * kTaskReflections, k1 = std::min(total, k0 + kTaskReflections - 1);
    int hint_a = 0, hint_b = 0;
    for (int k = k0; k <= k1; ++k) {
      const std::size_t r = RI(k, p);
      const int ph = reflections::Decode_Reflection_Code(a.IREFS(r)).Phase;
      const int fn = ph >= 1 && ph <= job::kMaxPhases ? job::Phase_Pattern(ph, p).Npr : 0;
      const float H = REFS(k, 1, p), x0 = REFS(k, 2, p);
      float L = w * H, R = fn == 11 ? w * a.HALFL(r) : w * H;
      float s = 0.0f;
      switch (pc.Uni) {
        case 0: {
          float pz = 0.0f, pcz = 0.0f, psz = 0.0f;
          if (ph >= 1 && ph <= job::kMaxPhases && job::Phase_Pattern(ph, p).Ph_Shift != 0)
            pz = job::Phase_Slot(ph, p, job::phase_slot::kPhaseZero).Value,
            pcz = job::Phase_Slot(ph, p, job::phase_slot::kPhaseSyCos).Value,
            psz = job::Phase_Slot(ph, p, job::phase_slot::kPhaseSySin).Value;
          // The SyCos term as the point stage forms it: cos 2theta with the displacement flag.
          const float half = x0 / deg * 0.5f;
          s = (job::Global_Slot(p, job::global_slot::kZero).Value + pz) +
              (job::Global_Slot(p, job::global_slot::kSyCos).Value + pcz) *
                  (pc.Shift_Form_Flag ? std::cos(2.0f * half) : std::cos(half)) +
              (job::Global_Slot(p, job::global_slot::kSySin).Value + psz) * std::sin(2.0f * half);
          break;
        }
        case 1: {
          if (fn != 7) {
            const float a5 = REFS(k, 5, p), a6 = REFS(k, 6, p);
            if (a5 != 0.0f) L = w * (H + 1.3862944f / a5);
            if (a6 != 0.0f) R = w * (H + 1.3862944f / a6);
          }
          // The cross-over position of function 10 is whole already (Zero in its epithermal part, no Dtt2).
          const float d = REFS(k, 4, p);
          if (fn != 10)
            s = job::Global_Slot(p, job::global_slot::kZero).Value + job::Resolution(p).Zero_i + pc.Dtt2_Eff * d * d;
          break;
        }
        case 2: {
          const float d = REFS(k, 4, p);
          s = job::Global_Slot(p, job::global_slot::kZero).Value + (d != 0.0f ? pc.Dtt2_Eff / (d * d) : 0.0f);
          break;
        }
        default:
          break;
      }
      if (std::isnan(x0 + s - L) || std::isnan(x0 + s + R)) continue;  // a width that is not a number: no window
      const int ia = point_index(pc, txv, npts, x0 + s - L, monotone, hint_a);
      const int ib = point_index(pc, txv, npts, x0 + s + R, monotone, hint_b);
      hint_a = ia;
      hint_b = ib;
      wlo[k] = std::min(npts, std::max(ia, 1));
      whi[k] = std::min(npts, ib);
    }
  });
  // Each point's first and last reflection: the lowest and the highest
  // whose window holds it.
  int* const fst = first.data();
  int* const lst = last.data();
  bool sorted = true;
  for (int k = 2; k <= total && sorted; ++k) sorted = wlo[k - 1] <= wlo[k] && whi[k - 1] <= whi[k];
  if (sorted) {
    // Windows whose both ends go up with the reflections (as a list in
    // order of position gives them): the last reflection whose window
    // starts at or before a point holds the point if any does, as does the
    // first whose window ends at or after it. The points go over the cores
    // in pieces, each piece finding its first point's pair by bisection.
    constexpr int kTaskPoints = 1024;
    tavelox::maths::Parallel_For(tavelox::maths::Task_Count(static_cast<std::size_t>(npts), kTaskPoints),
                                 [=](int t) {
      const int i0 = 1 + t * kTaskPoints, i1 = std::min(npts, i0 + kTaskPoints - 1);
      int K = static_cast<int>(std::upper_bound(wlo + 1, wlo + total + 1, i0 - 1) - (wlo + 1));
      int F = 1 + static_cast<int>(std::lower_bound(whi + 1, whi + total + 1, i0 - 1) - (whi + 1));
      for (int i = i0; i <= i1; ++i) {
        while (K < total && wlo[K + 1] <= i) ++K;
        while (F <= total && whi[F] < i) ++F;
        lst[ix(i)] = K >= 1 && whi[K] >= i ? K : 0;
        fst[ix(i)] = F <= total && wlo[F] <= i ? F : 0;
      }
    });
  } else if (npts > 0) {
    // Any windows: for the highest the reflections go from the last down,
    // each giving its number to the points of its window not given one
    // yet; for the lowest from the first up. The points given one are
    // passed over by links to the nearest point still open (right of them
    // for the highest, left for the lowest; halved on the way), and a
    // window given whole links its far end at once, so that each point is
    // given its number once.
    thread_local std::vector<int> links;
    links.resize(static_cast<std::size_t>(npts) + 2);
    int* const link = links.data();
    auto open_from = [link](int i) {
      while (link[i] != i) {
        link[i] = link[link[i]];
        i = link[i];
      }
      return i;
    };
    // Rightwards from each window's first point; point npts + 1 stays open.
    for (int i = 0; i <= npts + 1; ++i) link[i] = i;
    for (int k = total; k >= 1; --k) {
      const int lo = wlo[k], hi = whi[k];
      if (lo > hi) continue;
      for (int i = open_from(lo); i <= hi; i = open_from(i)) {
        lst[ix(i)] = k;
        link[i] = i + 1;
      }
      link[lo] = std::max(link[lo], hi + 1);
    }
    // Leftwards from each window's last point; point 0 stays open.
    for (int i = 0; i <= npts + 1; ++i) link[i] = i;
    for (int k = 1; k <= total; ++k) {
      const int lo = wlo[k], hi = whi[k];
      if (lo > hi) continue;
      for (int i = open_from(hi); i >= lo; i = open_from(i)) {
        fst[ix(i)] = k;
        link[i] = i - 1;
      }
      link[hi] = std::min(link[hi], lo - 1);
    }
  }
  // Excluded regions after the windows.
  for (int e = 0; e < std::clamp(pc.Nex, 0, 30); ++e) {
    const float u1 = pc.Excl_Low[static_cast<std::size_t>(e)], u2 = pc.Excl_High[static_cast<std::size_t>(e)];
    if (pc.Thmin >= u2 || std::isnan(u1) || std::isnan(u2)) continue;
    int lo = 0, hi = 0;
    if (pc.Const_Step != 0 && pc.Step != 0.0f) {
      lo = std::max(point_index(pc, txv, npts, u1), 1);
      hi = std::min(point_index(pc, txv, npts, u2), npts);
    } else {
      // The points whose abscissae lie within [u1, u2], those on a limit
      // included, as the profile file has them (bisection would put a limit
      // on a point in the interval below it).
      std::tie(lo, hi) = tavelox::maths::Table_Range_Within(txv, u1, u2);
    }
    for (int i = lo; i <= hi; ++i) {
      first[ix(i)] = 0;
      last[ix(i)] = 1;
    }
    if (hi == npts) break;
  }
  for (int i = 1; i <= npts; ++i)
    if (first[ix(i)] > 1) {
      first[ix(i)] = 1;
      break;
    }
  for (int i = 1; i <= npts; ++i) a.KR(ix(i), ix(p)) = maxr * last[ix(i)] + first[ix(i)];
  if (pc.Ls2 == 1) list_points(p, npts, first, last);

  // Overlap: no point may span more than MaxOVERL reflections, and no
  // reflection prepared before a point (the highest so far) may reach the
  // slot of the point's first one.
  const int maxo = j.Sizes.MaxOVERL;
  int highest = 0;
  for (int i = 1; i <= npts; ++i) {
    const int f = first[ix(i)], l = last[ix(i)];
    if (f == 0) continue;
    highest = std::max(highest, l);
    const int m = l - f + 1;
    if (m > maxo || highest - f >= maxo) {
      overlap_stop(p, i, std::max(m, highest - f + 1));
      return;
    }
  }
  // At least one point with reflections.
  int found = 0;
  for (int i = 1; i <= npts && found == 0; ++i) {
    const int kr = a.KR(ix(i), ix(p));
    if (kr != 0 && kr != maxr) found = i;
  }
  if (found == 0) {
    job::Stop_Warning_Message(" NO REFLECTIONS FOUND -> Check your input data", 1);
    return;
  }
  if (pc.Uni == 0 && nph >= 1) {
    const int f = first[ix(found)];
    if (f >= 1 && REFS(f, 2, p) >= pc.AsyLim && job::Phase_Slot(1, p, job::phase_slot::kAsym1).Number != 0) {
      tio::write_record(kListingUnit, " => Asymmetry parameters usage invalid !!");
      job::Write_Screen_Line(" Asymmetry parameters usage invalid !! ... Check RLIM or diminish WDT!");
      job::Stop_Warning_Message(" Asymmetry parameters usage invalid !!", 1);
      return;
    }
  }
  for (int q = 1; q <= nph; ++q) {
    const job::Parameter_Slot &g1 = job::Phase_Slot(q, p, job::phase_slot::kPref1),
                              &g2 = job::Phase_Slot(q, p, job::phase_slot::kPref2);
    if (std::fabs(g1.Value) <= 1e-7f && std::fabs(g2.Value) <= 1e-7f && (g1.Number != 0 || g2.Number != 0)) {
      tio::write_record(kListingUnit, " => Preferred orientation usage invalid !!");
      job::Write_Screen_Line(" Preferred orientation usage invalid !!");
      job::Stop_Warning_Message(" Preferred orientation usage invalid !!", 1);
      return;
    }
  }
}

}  // namespace refine::pattern
