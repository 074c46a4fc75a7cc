// The calculated profile of a resonant pattern with the structure-factor
// terms of its non-resonant reference: reflections matched by their packed
// codes, then for every phase, point and contributing reflection the peak
// set up as the pattern calculation does (shape, widths, position with the
// zero and systematic shifts, cut-off, asymmetry) and its intensity with the
// reference's structure-factor term. Peak shapes are those of the profile
// module; the current profile values are left as the last reflection set them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "refine/analysis/analysis.h"
#include "refine/analysis/analysis_internal.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/profiles/profiles_functions.h"

namespace refine::analysis {

using namespace detail;

namespace {

// Builds the calculated profile of pattern n with the FF terms stored for pattern m.
// Simulate_Nonresonant_Pattern pairs the reflections of n with those of m, works out one peak
// position per reflection, then adds the peaks to y phase by phase. Scale, widths, positions and
// corrections come from n; m supplies codes for the pairing and the FF factor. The profile
// functions read shared job state, so the current profile values and shape tables are filled
// before Profile_Function_Value is called. Pattern, phase and reflection numbers count from 1, and
// the small accessors turn them into array indices.
constexpr float kDegPerRad = 57.29578f;

// Reflections of pattern p in the list: the phases that take part in some
// pattern in use, capped by the rows the arrays hold.
int listed_reflections(int p) noexcept {
  const auto& j = job::Job();
  // Summed in 64 bits with negative counts taken as zero, so the sum cannot wrap before it is
  // capped. Phases with 700 and 500 reflections and 1000 rows give 1000.
  long long k = 0;
  for (int ph = 1; ph <= std::min(j.Control.Nph, job::kMaxPhases); ++ph)
    if (!job::Phase(ph).Phase_Excluded) k += std::max(0, job::Phase_Pattern(ph, p).Nrefl);
  const auto rows = static_cast<long long>(j.Arrays.IREFS.extent(0));
  return static_cast<int>(std::min(k, rows));
}

// r and p count from 1; a zero would wrap to a huge unsigned index, so callers must pass at least
// 1.
int refl_int(const job::Dynamic_Array<int>& a, int r, int p) noexcept {
  return a(static_cast<std::size_t>(r - 1), static_cast<std::size_t>(p - 1));
}
float refl(const job::Dynamic_Array<float>& a, int r, int p) noexcept {
  return a(static_cast<std::size_t>(r - 1), static_cast<std::size_t>(p - 1));
}

// Decides whether the sycos shift follows the cosine of the full angle 2theta or of theta.
bool cos2theta_geometry(const job::Pattern_Control& pc) noexcept {
  return pc.Job == 1 || pc.Job == 3 || pc.Ilo == 3 || pc.Ilo == -2;
}

// Point rows of TXV and KR are not tested here because the caller limits npts by them. Columns 0
// to 5 of REFS are read later, hence the extent of 6, and the per-reflection arrays need as many
// rows as IREFS, which caps the reflection count.
bool arrays_ready(int n, int m) noexcept {
  const auto& a = job::Job().Arrays;
  const auto np = static_cast<std::size_t>(std::max(n, m));
  for (const auto* arr : {&a.TXV})
    if (!arr->allocated() || arr->extent(1) < np) return false;
  if (!a.KR.allocated() || a.KR.extent(1) < np || !a.IREFS.allocated() || a.IREFS.extent(1) < np) return false;
  if (!a.REFS.allocated() || a.REFS.extent(1) < 6 || a.REFS.extent(2) < np) return false;
  for (const auto* arr : {&a.FF, &a.CORR, &a.HALFL, &a.GAM, &a.SL_I, &a.DL_I})
    if (!arr->allocated() || arr->extent(1) < np || arr->extent(0) < a.IREFS.extent(0)) return false;
  return true;
}

}  // namespace

void Simulate_Nonresonant_Pattern(int n, int m, std::span<float> y) {
  // Cleared before the checks, so a refused call leaves zeros and not the old contents.
  std::fill(y.begin(), y.end(), 0.0f);
  if (n < 1 || n > job::kMaxPatterns || m < 1 || m > job::kMaxPatterns || !arrays_ready(n, m)) return;
  auto& j = job::Job();
  const auto& a = j.Arrays;
  const int maxreflx = j.Sizes.MaxREFLX;
  const int npts = std::min({j.Sizes.NPTS[static_cast<std::size_t>(n - 1)], static_cast<int>(y.size()),
                             static_cast<int>(a.TXV.extent(0)), static_cast<int>(a.KR.extent(0))});

  // 1. Matching by code, restarting at most five places back after a match.
  const int kn = listed_reflections(n);
  const int km = listed_reflections(m);
  // Indexed by the reflection number of n, with element 0 unused; a value of 0 means no partner,
  // and such a reflection adds nothing later.
  std::vector<int> match(static_cast<std::size_t>(std::max(kn, 0)) + 1, 0);
  int L = 1;
  for (int k = 1; k <= kn; ++k) {
    const int code = refl_int(a.IREFS, k, n);
    for (int r = L; r <= km; ++r) {
      if (refl_int(a.IREFS, r, m) == code) {
        match[static_cast<std::size_t>(k)] = r;
        // The lists may differ slightly in order. After a match at row 12 the next search starts
        // at row 7; a partner further back than that is not found. A search without a match leaves
        // L as it was.
        L = std::max(1, r - 5);
        break;
      }
    }
  }

  // 2. Accumulation, phases outside, points inside.
  const job::Pattern_Control& pc = j.Patterns[static_cast<std::size_t>(n - 1)];
  const job::Resolution_Tables& res = j.Resolution[static_cast<std::size_t>(n - 1)];
  const float zero = job::Global_Slot(n, job::global_slot::kZero).Value;
  const float sycos = job::Global_Slot(n, job::global_slot::kSyCos).Value;
  const float sysin = job::Global_Slot(n, job::global_slot::kSySin).Value;
  const bool cos2t = cos2theta_geometry(pc);
  // Squared once, so the cut-off compares squares and needs no root per point.
  const float wdt2 = pc.Wdt * pc.Wdt;
  // Peak positions depend on the reflection alone: computed once, so that
  // the point loop tests the cut-off before any set-up.
  std::vector<float> position(static_cast<std::size_t>(std::max(kn, 0)) + 1, 0.0f);
  // The value passed on as Point_Position when Uni is 1 or 2: T itself, or its reciprocal for Uni
  // 2.
  std::vector<float> handed(position.size(), 0.0f);
  for (int k = 1; k <= kn; ++k) {
    const auto rk = static_cast<std::size_t>(k - 1), cn = static_cast<std::size_t>(n - 1);
    const float T = a.REFS(rk, 1, cn);
    const int ph = code_phase(refl_int(a.IREFS, k, n));
    // A code whose phase number is out of range keeps zero phase shifts, and the parameter slots
    // are not read for it.
    float zero_ph = 0.0f, sycos_ph = 0.0f, sysin_ph = 0.0f;
    if (ph >= 1 && ph <= job::kMaxPhases) {
      zero_ph = j.Phase_Parameters.slot(ph, n, kSlotZero_ph).Value;
      sycos_ph = j.Phase_Parameters.slot(ph, n, kSlotSyCos_ph).Value;
      sysin_ph = j.Phase_Parameters.slot(ph, n, kSlotSySin_ph).Value;
    }
    float P = T, xh = T;
    // The quadratic calibration term goes with the d-spacing (item 4), as in
    // the pattern calculation: Dtt2 d^2 in time of flight, Dtt2 / d^2 in energy.
    const float d = a.REFS(rk, 3, cn);
    switch (pc.Uni) {
      case 0: {
        const float tr = T / kDegPerRad;
        // T is 2theta in degrees. At T = 60 the factor is cos 60 = 0.5 with cos2t set, otherwise
        // cos 30 = 0.866.
        const float c = cos2t ? std::cos(tr) : std::cos(0.5f * tr);
        P = T + zero + (sycos + sycos_ph) * c + (sysin + sysin_ph) * std::sin(tr) + zero_ph;
        break;
      }
      // Npr 10 takes T unshifted: neither the zero nor the calibration terms are added.
      case 1: P = pc.Npr == 10 ? T : T + zero + pc.Dtt2_Eff * d * d + res.Zero_i; break;
      case 2:
        xh = T != 0.0f ? 1.0f / T : 0.0f;
        P = d != 0.0f ? T + zero + pc.Dtt2_Eff / (d * d) : T + zero;
        break;
      default:
        break;
    }
    position[static_cast<std::size_t>(k)] = P;
    handed[static_cast<std::size_t>(k)] = xh;
  }
  auto& cp = j.Profiles.Current_Profile_Values;
  const int nph = std::min(j.Control.Nph, job::kMaxPhases);
  for (int ph = 1; ph <= nph; ++ph) {
    const int npr = job::Phase_Pattern(ph, n).Npr;
    auto S = [&](int slot) { return j.Phase_Parameters.slot(ph, n, slot).Value; };
    const float scale = S(kSlotScale);
    const float shape1 = S(kSlotShape1), px = S(kSlotX), py = S(kSlotY);
    const float asy1 = S(kSlotAsy1), asy2 = S(kSlotAsy2), asy3 = S(kSlotAsy3), asy4 = S(kSlotAsy4);
    const float s_l = S(kSlotS_L), d_l = S(kSlotD_L);
    const float etar0 = S(kSlotEtar0), xr = S(kSlotXr);
    auto& tables = job::Shape_Tables(ph, n);
    for (int i = 1; i <= npts; ++i) {
      const int kr = refl_int(a.KR, i, n);
      // KR packs two reflection numbers as first + maxreflx * last. With maxreflx = 1000, 12005
      // means reflections 5 to 12. The test for maxreflx <= 0 must precede the remainder, which
      // would otherwise divide by zero.
      if (kr == maxreflx || maxreflx <= 0) continue;
      const int first = kr % maxreflx;
      const int last = (kr / maxreflx) % maxreflx;
      if (first <= 0 || last <= 0) continue;
      const float tx = refl(a.TXV, i, n);
      // Capped at kn because match, position and handed have no entries beyond it.
      for (int k = first; k <= std::min(last, kn); ++k) {
        const int mk = match[static_cast<std::size_t>(k)];
        if (mk == 0 || code_phase(refl_int(a.IREFS, k, n)) != ph) continue;
        const auto rk = static_cast<std::size_t>(k - 1), cn = static_cast<std::size_t>(n - 1);
        const float H = a.REFS(rk, 0, cn);
        const float T = a.REFS(rk, 1, cn);
        const float P = position[static_cast<std::size_t>(k)];
        const float delta = tx - P;
        const float hl = npr == 11 ? refl(a.HALFL, k, n) : H;
        // Npr 11 has its own width right of the peak. With H = 0.2 and hl = 0.3, a delta of 0.15
        // gives x2 = 0.25, while -0.15 gives 0.5625.
        const float w = (npr == 11 && delta > 0.0f) ? hl : H;
        // Written as a negation so that a NaN width is skipped along with zero and negative ones;
        // the next line divides by w squared.
        if (!(w > 0.0f)) continue;
        const float x2 = delta * delta / (w * w);
        // With Wdt = 5 and w = 0.2, points further than 1.0 from the peak get nothing from it.
        if (x2 > wdt2) continue;
        const float theta = T / kDegPerRad / 2.0f;
        cp.Phase = ph;
        cp.Fwhm = H;
        cp.Asymmetry_On = pc.Uni != 1 && T <= pc.AsyLim;
        cp.Point_Position = pc.Uni == 0 ? tx : handed[static_cast<std::size_t>(k)];
        if (pc.Uni != 0 && pc.Uni != 1 && pc.Uni != 2) cp.Point_Position = tx;
        cp.Peak_Position = P;
        cp.Delta = delta;
        switch (npr) {
          case 4:
            tables.Shape_Parameter = shape1;
            cp.Side_Weight_Plus = px;
            cp.Side_Weight_Minus = d_l * std::tan(theta) + py;
            // kDegPerRad turns the offset from radians into degrees, the unit of delta for Uni 0.
            cp.Side_Offset = s_l * kDegPerRad * std::tan(theta);
            break;
          case 5:
          case 11:
          case 12:
            tables.Shape_Parameter = shape1 + px * T;
            if (npr == 11) {
              tables.Shape_Parameter_Right = etar0 + xr * T;
              cp.Fwhm_Right = hl;
            }
            if (npr == 12) {
              // The value stored for the reflection plus the phase's own term.
              cp.S_L = refl(a.SL_I, k, n) + s_l;
              cp.D_L = refl(a.DL_I, k, n) + d_l;
            }
            break;
          case 6:
            tables.Shape_Parameter = shape1 + 100.0f * px / T + 10000.0f * py / (T * T);
            // The shape changes with T, so the norm is renewed for each peak, after
            // Shape_Parameter is set. At T = 50 the shape is shape1 + 2 px + 4 py.
            profiles::Pearson_VII_Norm(n);
            break;
          case 7:
            tables.Shape_Parameter = refl(a.GAM, k, n);
            cp.S_L = refl(a.SL_I, k, n) + s_l;
            cp.D_L = refl(a.DL_I, k, n) + d_l;
            break;
          case 9:
          case 10:
          case 13:
            cp.Tof_Fwhm = H;
            cp.Tof_Alpha = a.REFS(rk, 4, cn);
            cp.Tof_Beta = a.REFS(rk, 5, cn);
            cp.Tof_Eta = refl(a.GAM, k, n);
            cp.Tof_Temperature = res.Beta1_i + asy4;
            cp.Tof_Lambda_Factor = a.REFS(rk, 3, cn);  // the d-spacing
            break;
          default:
            break;
        }
        float A = 1.0f;
        if (cp.Asymmetry_On) {
          float fa = 0.0f, fb = 0.0f;
          profiles::Gauss_Deriv_Terms(delta / H, fa, fb);
          const float tan2 = std::fabs(T - 90.0f) < 1.0e-5f ? 1.0e37f : std::tan(T / kDegPerRad);
          A = 1.0f - (asy1 * fa + asy2 * fb) / std::tan(theta) - (asy3 * fa + asy4 * fb) / tan2;
          // A strong asymmetry could turn the factor negative; the small floor keeps it from
          // reversing the sign of the peak.
          if (A <= 0.0f) A = 1.0e-4f;
        }
        const float omega = profiles::Profile_Function_Value(n, npr, x2, P);
        // FF is read at row mk of pattern m, while the other factors use row k of pattern n.
        // Overlapping peaks add up in the same point.
        y[static_cast<std::size_t>(i - 1)] += scale * a.REFS(rk, 2, cn) * refl(a.CORR, k, n) *
                                              refl(a.FF, mk, m) * omega * A;
      }
    }
  }
}

}  // namespace refine::analysis
