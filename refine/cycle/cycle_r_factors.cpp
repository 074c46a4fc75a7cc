// Bragg and structure-factor R-factors of every phase in every refined
// powder pattern by Rietveld partition: the net observed intensity of each
// point under a reflection is shared among the reflections in proportion to
// their calculated contributions. The partition is a second pass over the
// reflection terms the cycle stored (positions, widths, intensities, codes),
// with the profile functions of the peak-shape module; a profile-matching
// phase gets its squared structure factors rescaled to the extracted
// intensities. What depends on the point alone is formed once per pattern;
// the reduced distances and the values of a local profile over a
// reflection's extent go in vectors, with the sums in point order. No
// allocation per reflection.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/maths_threads.h"
#include "foundations/textio_format.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_internal.h"
#include "refine/job/job_front_end.h"
#include "refine/pattern/pattern.h"
#include "refine/profiles/profiles_functions.h"
#include "refine/reflections/reflections_laue.h"

namespace refine::cycle {

using namespace detail;

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr long long kPhaseField = 1LL << 27;

int decoded_phase(int code) noexcept {
  const long long q = static_cast<long long>(code) / kPhaseField;
  return static_cast<int>(q < 0 ? 8 - q : q);
}
int sub_index(int code) noexcept { return static_cast<int>((std::llabs(code) >> 24) % 8); }
int index_bytes(int code) noexcept { return static_cast<int>(std::llabs(code) % (1LL << 24)); }

struct Pattern_View {
  int g;
  const job::Dynamic_Arrays& a = job::Job().Arrays;
  float refs(int k, int j) const {
    return a.REFS(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(j - 1), static_cast<std::size_t>(g - 1));
  }
  template <class A>
  auto r(const A& arr, int k) const {
    return arr(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(g - 1));
  }
  float txv(int i) const { return r(a.TXV, i); }
};

// The abscissae of a pattern's first npts points.
std::span<const float> abscissae(const Pattern_View& v, int npts) {
  const auto& txv = v.a.TXV;
  return {txv.data() + static_cast<std::size_t>(v.g - 1) * txv.extent(0), static_cast<std::size_t>(std::max(npts, 0))};
}

// The point index of abscissa x (1-based, not yet clipped); in monotone
// abscissae searched from hint (the index found for the reflection before,
// 0 for none), which takes the index found.
int point_of(const Pattern_View& v, float x, int npts, bool monotone, int& hint) {
  const auto& p = job::Pattern(v.g);
  if (p.Const_Step != 0 && p.Step != 0.0f) return trunc_int((x - p.Thmin) / p.Step + 1.5f);
  const std::span<const float> col = abscissae(v, npts);
  const int i = monotone ? tavelox::maths::Locate_In_Monotone_Table(col, npts, x, hint)
                         : tavelox::maths::Bisect_Table_N(col, npts, x);
  hint = i;
  return i;
}

// The hints of a run of reflections' two point searches.
struct Point_Hints {
  int Low = 0, High = 0;
};

// Shape fields of the phase's peak as the constant-wavelength profile sum
// sets them, into the peak state given (Pearson VII, whose norm is set up in
// the job's tables, only with the job's own).
bool cw_shape(int l, int g, int k, const Pattern_View& v, int npr, job::Current_Profile_Values_Type& cp,
              job::Phase_Shape_Tables& tab) {
  const auto S = [&](int s) { return job::Phase_Slot(l, g, s).Value; };
  const float tt = v.refs(k, 2), H = v.refs(k, 1);
  if (npr == 5 || npr == 11 || npr == 12)
    tab.Shape_Parameter =
        S(job::phase_slot::kShape1) + S(job::phase_slot::kX) * tt + S(job::phase_slot::kLorentzStrain) * H;
  if (npr == 11) {
    tab.Shape_Parameter_Right = S(job::phase_slot::kEtaRight0) + S(job::phase_slot::kXRight) * tt;
    cp.Fwhm_Right = v.r(v.a.HALFL, k);
  }
  if (npr == 6) {
    const float M = S(job::phase_slot::kShape1) + 100.0f * safe_div(S(job::phase_slot::kX), tt) +
                    10000.0f * safe_div(S(job::phase_slot::kY), tt * tt);
    tab.Shape_Parameter = M;
    // Below 0.6 the shape has no finite norm; a non-finite or absurd exponent
    // (beyond 1e4 the peak is a Gaussian to single precision) is refused the
    // same way rather than handed to the norm's recurrence.
    if (!(M >= 0.6f && M <= 1.0e4f)) {
      put(kOut, "(A,F10.4)", {" => Unacceptable M value in calculating Pearson VII function", M});
      job::Stop_Warning_Message(" Pearson VII M-value unacceptable!", 1);
      return false;
    }
    profiles::Pearson_VII_Norm(g);
  }
  if (npr == 7 || npr == 12) {
    if (npr == 7) tab.Shape_Parameter = v.r(v.a.GAM, k);
    cp.S_L = v.r(v.a.SL_I, k) + S(job::phase_slot::kExtraShape1);
    cp.D_L = v.r(v.a.DL_I, k) + S(job::phase_slot::kExtraShape2);
  }
  if (npr == 4) {
    tab.Shape_Parameter = S(job::phase_slot::kShape1);
    cp.Side_Offset = 57.29578f * std::tan(0.5f * tt * kDegToRad) * S(job::phase_slot::kExtraShape1);
    cp.Side_Weight_Plus = S(job::phase_slot::kX);
    cp.Side_Weight_Minus = S(job::phase_slot::kY) + S(job::phase_slot::kExtraShape2) * std::tan(0.5f * tt * kDegToRad);
  }
  return true;
}

struct Sums {
  float Iobs = 0.0f, dI = 0.0f, Fobs = 0.0f, dF = 0.0f;
};

// The reduced distances ((x_i - x) / H)^2 of m points, as safe_div gives
// them (0 for a zero width or a value that is not finite), eight at a time;
// the last ones one by one.
typedef float Oct __attribute__((vector_size(32)));
typedef float Oct_At __attribute__((vector_size(32), aligned(4), may_alias));
typedef int Oct_Mask __attribute__((vector_size(32)));

[[gnu::always_inline]] inline void reduced_body(const float* __restrict xs, int m, float x, float h2,
                                                float* __restrict red) noexcept {
  if (h2 == 0.0f) {
    std::fill(red, red + m, 0.0f);
    return;
  }
  int q = 0;
  const Oct zero{};
  for (; q + 8 <= m; q += 8) {
    const Oct d = *reinterpret_cast<const Oct_At*>(xs + q) - x;
    const Oct r = d * d / h2;
    // r - r is 0 exactly when r is finite.
    const Oct_Mask finite = (r - r) == zero;
    *reinterpret_cast<Oct_At*>(red + q) = finite ? r : zero;
  }
  for (; q < m; ++q) {
    const float d = xs[q] - x;
    red[q] = safe_div(d * d, h2);
  }
}

[[gnu::target("avx2")]] void reduced_avx2(const float* xs, int m, float x, float h2, float* red) noexcept {
  reduced_body(xs, m, x, h2, red);
}
void reduced_baseline(const float* xs, int m, float x, float h2, float* red) noexcept {
  reduced_body(xs, m, x, h2, red);
}
void reduced_distances(const float* xs, int m, float x, float h2, float* red) noexcept {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2)
    reduced_avx2(xs, m, x, h2, red);
  else
    reduced_baseline(xs, m, x, h2, red);
}

// A thread's room for the reduced distances and values of one extent.
struct Extent_Scratch {
  std::vector<float> Reduced, Values;
  std::vector<int> Points;
};
Extent_Scratch& extent_scratch(int m) {
  thread_local Extent_Scratch sc;
  const auto n = static_cast<std::size_t>(std::max(m, 0));
  if (sc.Reduced.size() < n) {
    sc.Reduced.resize(n);
    sc.Values.resize(n);
    sc.Points.resize(n);
  }
  return sc;
}

std::atomic<bool> g_plain_loop{false};
bool Plain_R_Factor_Loop() noexcept { return g_plain_loop.load(std::memory_order_relaxed); }

// A point's part of every reflection's sums over it.
struct Point_Row {
  float Step = 0.0f, Yc = 0.0f, Net = 0.0f;
  bool Used = false, Divided = false;
};

// The cycle's lines of phase l of Laue pattern g: the factors its Laue
// listing of the cycle found.
void laue_factors(int l, int g) {
  const auto& pp = job::Phase_Pattern(l, g);
  const float RF = reflections::Laue_RF_Factor(l, g);
  const bool with_rf = std::abs(pp.iPow) < 2;
  job::Write_Screen_Line_Value(" => Phase:", l, 0.0f, 1);
  job::Write_Screen_Line_Value(" =>    RF2 -factor : ", 0, pp.R_Bragg, 2);
  if (with_rf) job::Write_Screen_Line_Value(" =>    RF  -factor : ", 0, RF, 2);
  job::Write_Screen_Line_Value(" =>    Chi2(Intens): ", 0, pp.Chi2_Intens, 2);
  put(kOut, "(A,I3)", {" => Phase:", l});
  put(kOut, "(A,G10.3)", {" =>    RF2 -factor : ", pp.R_Bragg});
  if (with_rf) put(kOut, "(A,G10.3)", {" =>    RF  -factor : ", RF});
  put(kOut, "(A,G10.3)", {" =>    Chi2(Intens): ", pp.Chi2_Intens});
}

}  // namespace

void Use_Plain_R_Factor_Loop(bool on) noexcept { g_plain_loop.store(on, std::memory_order_relaxed); }

void Phase_R_Factors(bool to_out, int cycle) {
  auto& j = job::Job();
  const int npatt = std::clamp(j.Sizes.NPATT, 0, job::kMaxPatterns);
  const int nph = std::clamp(j.Control.Nph, 0, job::kMaxPhases);
  const int maxreflx = j.Sizes.MaxREFLX;
  auto& a = j.Arrays;
  auto& cp = job::Current_Profile();
  for (int g = 1; g <= npatt; ++g) {
    if (j.Sizes.Pattern_Flag[static_cast<std::size_t>(g - 1)] != 1) continue;
    if (to_out) put(kOut, "(/,A,I3)", {" => ---------> Pattern#", g});
    job::Write_Screen_Line_Value(" => ---------> Pattern#", g, 0.0f, 1);
    const auto& pat = job::Pattern(g);
    const Pattern_View v{g};
    const float tg = 1.0e-6f * pat.Pattern_Ymax;
    // TXV holds one row more than the point arrays: the count is held to the
    // rows of every array the sum reads.
    const int rows = static_cast<int>(
        std::min({a.TXV.extent(0), a.KR.extent(0), a.Y.extent(0), a.YC.extent(0), a.BK.extent(0)}));
    const int npts = std::min(j.Sizes.NPTS[static_cast<std::size_t>(g - 1)], rows);
    // Searches in the points' abscissae go from the index found for the
    // reflection before when these run one way.
    const bool monotone =
        !(pat.Const_Step != 0 && pat.Step != 0.0f) && tavelox::maths::Table_Is_Monotone(abscissae(v, npts), npts);
    // The pattern's columns of the arrays the point loop reads.
    const auto column = [g](const auto& arr) { return arr.data() + static_cast<std::size_t>(g - 1) * arr.extent(0); };
    const float* const txv_col = column(a.TXV);
    const float* const yc_col = column(a.YC);
    const float* const y_col = column(a.Y);
    const auto* const kr_col = column(a.KR);
    // What a point gives every reflection over it, formed once: whether it
    // lies under reflections, its step (the last point takes the previous
    // one) and its net observed count (where the calculated one is not
    // negligible).
    thread_local std::vector<Point_Row> point_rows;
    point_rows.assign(static_cast<std::size_t>(std::max(npts, 0)) + 1, Point_Row{});
    Point_Row* const pr = point_rows.data();
    constexpr int kTaskPoints = 2048;
    tavelox::maths::Parallel_For(
        tavelox::maths::Task_Count(static_cast<std::size_t>(std::max(npts, 0)), kTaskPoints), [&, pr](int t) {
          const int p0 = 1 + t * kTaskPoints, p1 = std::min(npts, p0 + kTaskPoints - 1);
          for (int i = p0; i <= p1; ++i) {
            Point_Row& r = pr[i];
            const int kr = kr_col[i - 1];
            r.Used = kr != 0 && kr != maxreflx;
            const float xi = txv_col[i - 1];
            r.Step = i < npts ? txv_col[i] - xi : (npts > 1 ? xi - txv_col[i - 2] : 0.0f);
            r.Yc = yc_col[i - 1];
            r.Divided = std::fabs(r.Yc) > tg;
            if (r.Divided) r.Net = y_col[i - 1] - Point_Background(i, g);
          }
        });
    int K = 0;
    for (int l = 1; l <= nph; ++l) K += job::Phase_Pattern(l, g).Nrefl;
    K = std::min(K, static_cast<int>(a.IREFS.extent(0)));
    const float zero = job::Global_Slot(g, job::global_slot::kZero).Value,
                sycos = job::Global_Slot(g, job::global_slot::kSyCos).Value,
                sysin = job::Global_Slot(g, job::global_slot::kSySin).Value;
    for (int l = 1; l <= nph; ++l) {
      const auto& pp = job::Phase_Pattern(l, g);
      // Integrated-intensity data have their own agreement factors. Those of
      // a Laue pattern (observation groups, the weights the refinement
      // minimises) were formed by the Laue listing of this cycle: they are
      // shown as it left them, not recomputed row by row.
      if (pat.Uni == 10) {
        if (pp.Contribution == 1) laue_factors(l, g);
        continue;
      }
      if (j.Control.Cry == 4 || (std::abs(pp.Irf) == 4 && pp.Contribution == 1)) {
        if (state().SX_Reflections != nullptr) state().SX_Reflections(g, l, 0, cycle);
        continue;
      }
      if (pp.Contribution != 1) continue;
      const auto S = [&](int s) { return j.Phase_Parameters.slot(l, g, s).Value; };
      const int npr = pp.Npr;
      const float scale = S(job::phase_slot::kScale);
      const float asym1 = S(job::phase_slot::kAsym1), asym2 = S(job::phase_slot::kAsym2),
                  asym3 = S(job::phase_slot::kAsym3), asym4 = S(job::phase_slot::kAsym4);
      Sums sum;
      const bool pm = std::abs(job::Phase(l).Jbt) == 2;
      // One reflection's observed and calculated intensities and moduli,
      // the peak state written into pk and tab (the job's own, or a task's
      // copies (own) with the profile functions given the state); false
      // when the reflection is left out (excluded region) or the run stops.
      struct Reflection_R {
        float Iobs = 0.0f, Icalc = 0.0f, Fo = 0.0f, Fc = 0.0f, q = 1.0f;
        bool used = false;
      };
      bool stop = false;
      auto reflection_r = [&](int k, job::Current_Profile_Values_Type& pk, job::Phase_Shape_Tables& tab, bool own,
                              Point_Hints& hints, Reflection_R& out) {
        out = Reflection_R{};
        const float H = v.refs(k, 1);
        const float tt = v.refs(k, 2);
        float x = tt;
        bool asym = false;
        pk.Phase = l;
        if (pat.Uni == 1) {
          const float d = v.refs(k, 4);
          if (npr != 10) x = tt + zero + pat.Dtt2_Eff * d * d + job::Resolution(g).Zero_i;
          pk.Tof_Alpha = v.refs(k, 5);
          pk.Tof_Beta = v.refs(k, 6);
          pk.Tof_Fwhm = H;
          pk.Tof_Eta = v.r(a.GAM, k);
          // The moderator pulse: the d-spacing and kappa = Beta1 + Kappa_i.
          pk.Tof_Lambda_Factor = d;
          pk.Tof_Temperature = S(job::phase_slot::kAsym4) + job::Resolution(g).Beta1_i;
        } else if (pat.Uni == 2) {
          const float d = v.refs(k, 4);
          x = tt + zero + safe_div(pat.Dtt2_Eff, d * d);
        } else {
          const float r2 = tt * kDegToRad;
          const float c = pat.Shift_Form_Flag ? std::cos(r2) : std::cos(0.5f * r2);
          x = tt + zero + (sysin + S(job::phase_slot::kPhaseSySin)) * std::sin(r2) + S(job::phase_slot::kPhaseZero) +
              (sycos + S(job::phase_slot::kPhaseSyCos)) * c;
          asym = tt <= pat.AsyLim;
          pk.Asymmetry_On = asym;
          if (!cw_shape(l, g, k, v, npr, pk, tab)) {
            stop = true;
            return false;
          }
        }
        // Extents of the peak on both sides.
        float L = H * pat.Wdt, R = L;
        const float Hright = v.r(a.HALFL, k);
        if (npr == 11) R = Hright * pat.Wdt;
        if (pat.Uni == 1 && npr != 7) {
          L = pat.Wdt * (H + safe_div(1.3862944f, v.refs(k, 5)));
          R = pat.Wdt * (H + safe_div(1.3862944f, v.refs(k, 6)));
        }
        const float f = j.Control.Dum == 3 ? 1.0f : 0.0f;
        bool excluded = false;
        for (int e = 0; e < std::clamp(pat.Nex, 0, 30); ++e)
          if (x >= pat.Excl_Low[static_cast<std::size_t>(e)] - f * L &&
              x <= pat.Excl_High[static_cast<std::size_t>(e)] + f * R)
            excluded = true;
        if (excluded) return false;
        const int i1 = std::min(std::max(point_of(v, x - L, npts, monotone, hints.Low), 1), npts);
        // A peak end far below the first point gives the least int: the
        // extent's count below must not subtract from it.
        const int i2 = std::clamp(point_of(v, x + R, npts, monotone, hints.High), 0, std::max(npts, 0));
        float Scalc = 0.0f, Sobs = 0.0f;
        const float tanth = std::tan(0.5f * tt * kDegToRad), tan2th = std::tan(tt * kDegToRad);
        const bool asym_term = asym && pat.Uni == 0 && npr != 7 && npr != 12;
        // A local function's value needs only the width and eta: the peak
        // state is not written point by point.
        const bool local = own && pattern::Profile_Function_Is_Local(npr);
        // The time-of-flight kernels' values of a reflection's points side by
        // side, but in the plain loop (the reference the tests compare).
        const bool tof_values = pat.Uni == 1 && (npr == 9 || npr == 10 || npr == 13) && !Plain_R_Factor_Loop();
        const float eta = local ? tab.Shape_Parameter : 0.0f;
        const float wdt2 = pat.Wdt * pat.Wdt;
        // The low-angle asymmetry's factor of a point at delta from the peak.
        const auto asymmetry = [&](float delta) {
          const float z = safe_div(delta, H);
          const float Fa = 2.0f * z * std::exp(-z * z), Fb = (4.0f * z * z - 3.0f) * Fa;
          const float e = 1.0f - safe_div(asym1 * Fa + asym2 * Fb, tanth) - safe_div(asym3 * Fa + asym4 * Fb, tan2th);
          return e <= 0.0f ? 1.0e-4f : e;
        };
        if (local) {
          // The reduced distances and the values of the whole extent in
          // vectors (each as the single value gives it); then the
          // asymmetry and the sums in point order as below.
          const int m = npts > 0 ? std::max(i2 - i1 + 1, 0) : 0;
          Extent_Scratch& sc = extent_scratch(m);
          if (m > 0) {
            reduced_distances(txv_col + (i1 - 1), m, x, H * H, sc.Reduced.data());
            profiles::Local_Profile_Values(npr, sc.Reduced.data(), sc.Values.data(), m, eta, H);
          }
          for (int q = 0; q < m; ++q) {
            const Point_Row& r = pr[i1 + q];
            if (!r.Used || sc.Reduced[static_cast<std::size_t>(q)] > wdt2) continue;
            float omega = sc.Values[static_cast<std::size_t>(q)];
            if (asym_term) omega *= asymmetry(txv_col[i1 + q - 1] - x);
            const float si = omega * r.Step;
            Scalc += si;
            if (r.Divided)
              Sobs += si * r.Net / r.Yc;
            else
              Sobs += si;
          }
        } else if (tof_values) {
          // The points the loop below would take, then their values side by
          // side (each as the single value gives it), then the sums in point
          // order; the peak state left as the loop leaves it.
          Extent_Scratch& sc = extent_scratch(npts > 0 ? std::max(i2 - i1 + 1, 0) : 0);
          int m = 0;
          for (int i = i1; i <= i2 && npts > 0; ++i) {
            const Point_Row& r = pr[i];
            if (!r.Used) continue;
            const float delta = txv_col[i - 1] - x;
            if (safe_div(delta * delta, H * H) > wdt2) continue;
            sc.Reduced[static_cast<std::size_t>(m)] = delta;
            sc.Points[static_cast<std::size_t>(m)] = i;
            ++m;
          }
          if (m > 0) {
            const int last_point = sc.Points[static_cast<std::size_t>(m - 1)];
            pk.Delta = sc.Reduced[static_cast<std::size_t>(m - 1)];
            pk.Point_Position = txv_col[last_point - 1];
            pk.Peak_Position = x;
            pk.Fwhm = H;
            profiles::Tof_Profile_Values(g, npr, sc.Reduced.data(), sc.Values.data(), m, pk);
          }
          for (int q = 0; q < m; ++q) {
            const Point_Row& r = pr[sc.Points[static_cast<std::size_t>(q)]];
            const float si = sc.Values[static_cast<std::size_t>(q)] * r.Step;
            Scalc += si;
            if (r.Divided)
              Sobs += si * r.Net / r.Yc;
            else
              Sobs += si;
          }
        } else {
          for (int i = i1; i <= i2 && npts > 0; ++i) {
            const Point_Row& r = pr[i];
            if (!r.Used) continue;
            const float xi = txv_col[i - 1];
            const float delta = xi - x;
            const float Hs = npr == 11 && delta > 0.0f ? Hright : H;
            const float red = safe_div(delta * delta, Hs * Hs);
            if (red > wdt2) continue;
            pk.Delta = delta;
            pk.Point_Position = xi;
            pk.Peak_Position = x;
            pk.Fwhm = H;
            float omega = own ? profiles::Profile_Function_Value(g, npr, red, 0.0f, pk, &tab, nullptr)
                              : profiles::Profile_Function_Value(g, npr, red, 0.0f);
            if (asym_term) omega *= asymmetry(delta);
            const float si = omega * r.Step;
            Scalc += si;
            if (r.Divided)
              Sobs += si * r.Net / r.Yc;
            else
              Sobs += si;
          }
        }
        const float r3 = v.refs(k, 3);
        const float J = v.r(a.FF, k) * v.r(a.CORR, k) * scale * r3;
        float Icalc = J * Scalc;
        const float Iobs = std::max(1.0e-8f, J * Sobs);
        float q = 1.0f;
        if (Icalc <= 1.0e-8f)
          Icalc = 1.0e-8f;
        else
          q = Iobs / Icalc;
        out.Iobs = Iobs;
        out.Icalc = Icalc;
        out.q = q;
        out.Fo = safe_sqrt(std::fabs(safe_div(safe_div(Iobs, r3), scale)));
        out.Fc = safe_sqrt(std::fabs(safe_div(safe_div(Icalc, r3), scale)));
        out.used = true;
        return true;
      };
      auto add = [&](const Reflection_R& r) {
        sum.Iobs += r.Iobs;
        sum.dI += std::fabs(r.Iobs - r.Icalc);
        sum.Fobs += r.Fo;
        sum.dF += std::fabs(r.Fo - r.Fc);
      };
      // A profile-matching phase's squared structure factor of reflection k
      // rescaled to its extracted intensity (q), or taken from the row of
      // the same indices before it (a second wavelength), in reflection order.
      auto rescale = [&](int k, const Reflection_R& r) {
        const int code = v.r(a.IREFS, k);
        auto& ff = a.FF(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(g - 1));
        if (pat.Uni == 0 && sub_index(code) > 1) {
          for (int b = k - 1; b >= 1; --b) {
            const int cb = v.r(a.IREFS, b);
            if (decoded_phase(cb) == l && index_bytes(cb) == index_bytes(code) && v.r(a.IHKL, b) == v.r(a.IHKL, k)) {
              ff = v.r(a.FF, b);
              return;
            }
          }
        }
        ff *= r.q;
      };
      // Over the cores: every profile function of the route whose peak
      // state a task can hold (all but Pearson VII, whose norm is set up in
      // the job's tables, and functions the route does not have, which stop
      // the run). A reflection reads nothing another one writes: its own
      // FF only, and the peak state it sets up itself. Each task starts from
      // copies of the job's peak state; each reflection's terms go into its
      // own entry and join the sums (and the rescaling of profile matching)
      // in reflection order; the phase's last reflection runs last on the
      // job's own peak state, which it leaves as the plain loop does.
      const bool over_cores = pattern::Route_Has_Profile_Function(pat.Uni, npr) && npr != 6 && !Plain_R_Factor_Loop();
      if (over_cores) {
        int last = 0;
        for (int k = K; k >= 1 && last == 0; --k)
          if (decoded_phase(v.r(a.IREFS, k)) == l) last = k;
        thread_local std::vector<Reflection_R> terms;
        terms.assign(static_cast<std::size_t>(std::max(K, 0)) + 1, Reflection_R{});
        Reflection_R* const t_out = terms.data();
        const job::Current_Profile_Values_Type cp0 = cp;
        const job::Phase_Shape_Tables tab0 = job::Shape_Tables(l, g);
        constexpr int kTaskReflections = 16;
        const int tasks = tavelox::maths::Task_Count(static_cast<std::size_t>(std::max(last - 1, 0)), kTaskReflections);
        tavelox::maths::Parallel_For(tasks, [&, t_out](int t) {
          job::Current_Profile_Values_Type own_cp = cp0;
          job::Phase_Shape_Tables own_tab = tab0;
          Point_Hints hints;
          const int k0 = 1 + t * kTaskReflections, k1 = std::min(last - 1, k0 + kTaskReflections - 1);
          for (int k = k0; k <= k1; ++k)
            if (decoded_phase(v.r(a.IREFS, k)) == l) reflection_r(k, own_cp, own_tab, true, hints, t_out[k]);
        });
        Point_Hints last_hints;
        if (last >= 1) reflection_r(last, cp, job::Shape_Tables(l, g), false, last_hints, t_out[last]);
        if (stop) return;
        for (int k = 1; k <= last; ++k) {
          if (!t_out[k].used) continue;
          add(t_out[k]);
          if (pm) rescale(k, t_out[k]);
        }
      } else {
        Point_Hints hints;
        for (int k = 1; k <= K; ++k) {
          const int code = v.r(a.IREFS, k);
          if (decoded_phase(code) != l) continue;
          Reflection_R r;
          if (!reflection_r(k, cp, job::Shape_Tables(l, g), false, hints, r)) {
            if (stop) return;
            continue;
          }
          add(r);
          if (pm) rescale(k, r);
        }
      }
      const float RB = 100.0f * sum.dI / std::max(1.0f, sum.Iobs);
      const float RF = 100.0f * sum.dF / std::max(1.0f, sum.Fobs);
      Pattern_Statistics(g).Bragg_R_Factor[static_cast<std::size_t>(l - 1)] = RB;
      Pattern_Statistics(g).RF_Factor[static_cast<std::size_t>(l - 1)] = RF;
      job::Phase_Pattern(l, g).R_Bragg = RB;
      const int jb = std::abs(job::Phase(l).Jbt);
      if (jb == 1 || jb == 5) {
        if (to_out) put(kOut, "(A,I3,/,A,G10.3)", {" => Phase:", l, " => Magnetic R-factor:", RB});
        job::Write_Screen_Line_Value(" => Phase:", l, 0.0f, 1);
        job::Write_Screen_Line_Value(" => Magnetic R-factor:", 0, RB, 2);
      } else {
        if (to_out)
          put(kOut, "(A,I3,/,A,G10.3,/,A,G10.3)",
              {" => Phase:", l, " =>    Bragg R-factor:", RB, " =>    RF-factor     :", RF});
        job::Write_Screen_Line_Value(" => Phase:", l, 0.0f, 1);
        job::Write_Screen_Line_Value(" =>    Bragg R-factor:", 0, RB, 2);
        job::Write_Screen_Line_Value(" =>    RF-factor     :", 0, RF, 2);
      }
    }
  }
}

}  // namespace refine::cycle
