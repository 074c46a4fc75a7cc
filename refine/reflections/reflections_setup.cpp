// The set-up of one powder reflection row: the limits of a phase in a
// pattern, the position of a wavelength component, the row's codes, special
// marks, instrumental, strain, size and layer terms, widths and intensity
// items, the preferred-orientation correction and the start intensity of a
// profile-matching phase. Single precision; nothing is allocated per row.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/profiles/profiles_broadening.h"
#include "refine/profiles/profiles_functions.h"
#include "refine/profiles/profiles_instrumental.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_internal.h"
#include "scattering/peaks_tof.h"

namespace refine::reflections::detail {

namespace tio = tavelox::textio;
namespace tm = tavelox::maths;

namespace {
// Single-precision pi. Angles in degrees 2theta become theta in radians through kPi / 360, which
// halves and converts in one step.
constexpr float kPi = 3.14159265f;
// 8 ln 2, the ratio between the squared full width at half maximum of a Gaussian and its variance.
// setup_row uses it in both directions for time-of-flight rows.
constexpr float kEightLn2 = 5.5451775f;

// Volume from three lengths and three angles in degrees. With three right angles r is 1 and the
// result is a * b * c. The clamp at 0 keeps the square root real when rounding or an impossible
// set of angles makes r negative; the volume is then 0.
float cell_volume(const std::array<float, 6>& c) {
  const float ca = tm::Cos_Deg_sp(c[3]), cb = tm::Cos_Deg_sp(c[4]), cg = tm::Cos_Deg_sp(c[5]);
  const float r = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  return c[0] * c[1] * c[2] * std::sqrt(std::max(r, 0.0f));
}

// Returns a reference, so the same helper can read or write the element of one row in pattern n.
float& arr(job::Dynamic_Array<float>& a, int row, int n) { return a(Row_Index(row, n)); }
}  // namespace

// A second component counts only if its wavelength is at least 0.001 in size and differs from the
// first by 1e-6 or more. 1.5406 with 1.5444 gives 2; two equal values, or a zero Lambda2, give 1.
int wave_count(int n) noexcept {
  const job::Pattern_Control& pc = job::Pattern(n);
  return std::fabs(pc.Lambda2) >= 0.001f && std::fabs(pc.Lambda2 - pc.Lambda1) >= 1.0e-6f ? 2 : 1;
}

// Units 3 and 4 are accepted only with Ilo = -1. Otherwise a message is issued and false tells the
// caller that the pattern cannot be set up.
bool pattern_unit_has_intensity_factor(int n) {
  const job::Pattern_Control& pc = job::Pattern(n);
  if ((pc.Uni == 3 || pc.Uni == 4) && pc.Ilo != -1) {
    job::Stop_Warning_Message(" Q and S patterns need Ilo = -1 (their intensity factor is not defined otherwise): "
                              "pattern# " + std::to_string(n), 1);
    return false;
  }
  return true;
}

void fixed_items(Phase_Setup& ps) {
  const int n = ps.n, p = ps.p;
  job::Job_Data& j = job::Job();
  const job::Pattern_Control& pc = job::Pattern(n);
  ps.uni = pc.Uni;
  ps.waves = wave_count(n);
  ps.lambda = {pc.Lambda1, pc.Lambda2};
  ps.zero = job::Global_Slot(n, job::global_slot::kZero).Value + job::Resolution(n).Zero_i;
  ps.offset = Phase_Block_Offset(p, n);
  // Special reflections take five codes each, so the block of this phase starts after those of the
  // earlier phases in the same pattern. With 2 and 3 of them in phases 1 and 2, phase 3 gets 5 * 5
  // = 25.
  int sp = 0;
  for (int q = 1; q < p; ++q) sp += job::Phase_Pattern(q, n).Nsp_Ref;
  ps.sp_offset = 5 * sp;
  const float V = cell_volume(job::Microstructure(p).Phase_Cell_Table[static_cast<std::size_t>(n - 1)]);
  // The average step of the pattern's points.
  const int npts = j.Sizes.NPTS[static_cast<std::size_t>(n - 1)];
  // The nominal step stays in force when there are fewer than two points, no position table, or
  // more points than a column holds. Otherwise it is the full span over npts - 1 intervals, read
  // from this pattern's column of MaxPOINT entries.
  float step = pc.Step;
  if (npts >= 2 && j.Arrays.TXV.allocated() && npts <= j.Sizes.MaxPOINT) {
    const std::size_t col = static_cast<std::size_t>(j.Sizes.MaxPOINT) * static_cast<std::size_t>(n - 1);
    step = (j.Arrays.TXV(col + static_cast<std::size_t>(npts - 1)) - j.Arrays.TXV(col)) / static_cast<float>(npts - 1);
  }
  // Only the part of the reflection density that is constant over the pattern is formed here;
  // setup_row multiplies in the dependence on angle, d or energy. A zero divisor gives density 0,
  // and so do units 3 and 4.
  if (ps.uni == 0) {
    ps.density = pc.Lambda1 != 0.0f ? V * 0.8772982f * step / (pc.Lambda1 * pc.Lambda1 * pc.Lambda1) : 0.0f;
  } else if (ps.uni == 1 || ps.uni == 2) {
    ps.density = pc.Dtt1_Eff != 0.0f ? V * 4.0f * kPi * step / pc.Dtt1_Eff : 0.0f;
  } else {
    ps.density = 0.0f;
  }
  ps.layer_term = 0.0f;
}

// Derives the largest s = 1 / (2d) and the position window from the pattern limits. It reads
// ps.uni, so fixed_items has to run first.
void reader_limits(Phase_Setup& ps) {
  const int n = ps.n, p = ps.p;
  const job::Pattern_Control& pc = job::Pattern(n);
  const float dlim = job::Phase_Pattern(p, n).DLIM;
  switch (ps.uni) {
    case 0: {
      // te is theta, half of Thmax, in radians, which is what the width formula below needs.
      const float te = pc.Thmax * kPi / 360.0f, t = std::tan(te);
      const float U = job::Phase_Slot(p, n, job::phase_slot::kU).Value,
                  V = job::Phase_Slot(p, n, job::phase_slot::kV).Value,
                  W = job::Phase_Slot(p, n, job::phase_slot::kW).Value;
      const float he2 = std::fabs(U * t * t + V * t + W);
      // Extends the upper limit by Wdt peak widths, at most 10 degrees 2theta, so that peaks
      // centred just past the end still add their tails. With Thmax 120, a width of 0.2 and Wdt
      // 10, x_hi becomes 122. Phases with Jbt of 2 or -2 get no extension.
      const float e = std::abs(job::Phase(p).Jbt) == 2 ? 0.0f : std::min(std::sqrt(he2) * pc.Wdt, 10.0f) * kPi / 360.0f;
      // The cap holds theta at about 89.5 degrees, so x_hi cannot pass about 179.
      const float tm_ = std::min(te + e, 1.5620697f);
      ps.s_max = std::sin(tm_) / pc.Lambda1;
      ps.x_hi = tm_ * 360.0f / kPi;
      ps.x_lo = pc.Thmin;
      if (dlim > 0.001f && 0.5f / dlim <= ps.s_max) ps.s_max = 0.5f / dlim;
      // At the same angle a shorter second wavelength reaches a larger s, so the limit grows by
      // the ratio of the two to take in its reflections.
      if (pc.Lambda2 > 0.0f && pc.Lambda2 < pc.Lambda1) ps.s_max *= pc.Lambda1 / pc.Lambda2;
      break;
    }
    case 1: {
      const float d0 = pc.Dtt1_Eff != 0.0f ? pc.Thmin / pc.Dtt1_Eff : 0.0f;
      // The smallest d is set below the d of Thmin by a margin that grows with d, again to keep
      // peaks whose tails enter the pattern. A d0 of 0.55 gives 0.47 and s_max of about 1.064. The
      // floor of 0.1 also covers a zero Dtt1_Eff and keeps 0.5 / dl finite.
      float dl = d0 < 0.5f ? d0 - 0.05f : d0 < 0.6f ? d0 - 0.08f : d0 < 0.7f ? d0 - 0.1f : d0 - 0.15f;
      dl = std::max(dl, 0.1f);
      if (dlim > 0.001f && dlim >= dl) dl = dlim;
      ps.s_max = 0.5f / dl;
      ps.x_lo = pc.Dtt1_Eff * dl;
      ps.x_hi = pc.Thmax;
      break;
    }
    case 2:
    case 3:
    case 4:
      // Each form inverts the unit's own relation to s: energy is Dtt1_Eff * 2s, Q is 4 pi s, and
      // the last unit is 2s itself.
      ps.s_max = ps.uni == 2 ? (pc.Dtt1_Eff != 0.0f ? 0.5f * pc.Thmax / pc.Dtt1_Eff : 0.0f)
                 : ps.uni == 3 ? pc.Thmax / (4.0f * kPi)
                               : pc.Thmax / 2.0f;
      ps.x_lo = pc.Thmin;
      ps.x_hi = pc.Thmax;
      break;
    default: ps.s_max = 0.0f, ps.x_lo = ps.x_hi = 0.0f; break;
  }
  ps.s_min = 0.0f;
}

// Moves one edge of an existing window inward to match the user's d limit, so x_lo and x_hi must
// already be set. The reading flag changes only the listing text. Units 3 and 4 get the message
// but keep their window.
void narrow_window_by_dlim(Phase_Setup& ps, bool reading) {
  const job::Pattern_Control& pc = job::Pattern(ps.n);
  const float dlim = job::Phase_Pattern(ps.p, ps.n).DLIM;
  if (dlim <= 0.001f) return;
  const std::string pad(reading ? 32 : 41, ' ');
  listing((reading ? " => Reading of reflections limited by user to d > " + tio::fmt_f(dlim, 14, 6) + " Angtroms"
                   : " => Generation of reflections limited by user to d > dmin: " + tio::fmt_f(dlim, 14, 6) +
                         " Angstroms"));
  if (ps.uni == 0) {
    // Small d lies at high angle, so the upper edge moves. A wavelength of 1.54 with a limit of
    // 1.54 gives an arcsine of 0.5, hence 60 degrees.
    ps.x_hi = std::min(ps.x_hi, 2.0f * tm::ArcSin_Deg_sp(pc.Lambda1 / (2.0f * dlim)));
    listing(pad + "2Theta(max) = " + tio::fmt_f(ps.x_hi, 14, 6) + " degrees ");
  } else if (ps.uni == 1) {
    // Flight time grows with d, so here the lower edge rises instead.
    ps.x_lo = std::max(ps.x_lo, pc.Dtt1_Eff * dlim);
    listing(pad + "T.O.F.(min) = " + tio::fmt_f(ps.x_lo, 14, 6) + " micro-seconds ");
  } else if (ps.uni == 2) {
    ps.x_hi = std::min(ps.x_hi, pc.Dtt1_Eff / dlim);
    listing(pad + "Energy(max) = " + tio::fmt_f(ps.x_hi, 14, 6) + " KeV ");
  }
}

// Computes where a reflection falls for component w, counted from 1. r.x is the position used for
// widths, while r.place adds the zero and the systematic corrections. Callers must test ok before
// using the rest, and s must be greater than 0 because d is 0.5 / s.
Row_Position row_position(Phase_Setup& ps, const std::array<float, 3>& S, float s, int w, int row) {
  const int n = ps.n, p = ps.p;
  const job::Pattern_Control& pc = job::Pattern(n);
  Row_Position r;
  const float q = 4.0f * s * s;  // 1/d^2
  const auto M = Phase_Form_Matrix(p);
  float T = 0.0f, z = ps.zero;
  switch (ps.uni) {
    case 0: {
      const float lam = ps.lambda[static_cast<std::size_t>(w - 1)];
      r.sin2 = s * s * lam * lam;
      // Bragg's law gives sin(theta) = s * lambda. A value of 1 or more cannot diffract and would
      // break the divisions and roots below; the lower bound keeps out a vanishing s. The early
      // return leaves before ok is set. For s = 0.25 and lambda = 1.54, sin2 is 0.148 and 2theta
      // about 45.3.
      if (r.sin2 < 1.0e-10f || r.sin2 >= 1.0f) return r;
      r.tan2 = r.sin2 / (1.0f - r.sin2);
      r.tanth = std::sqrt(r.tan2);
      r.costh = std::sqrt(1.0f - r.sin2);
      r.sinth = std::sqrt(r.sin2);
      r.d = 0.5f / s;
      const float th = std::atan(r.tanth);
      profiles::Hkl_Shift_Refl(n, row, w, S[0], S[1], S[2], p, r.tanth, r.shift, q, M);
      const float c = pc.Shift_Form_Flag ? std::cos(2.0f * th) : r.costh;
      T = job::Global_Slot(n, job::global_slot::kSySin).Value * std::sin(2.0f * th) +
          job::Global_Slot(n, job::global_slot::kSyCos).Value * c;
      // For angles the shift is part of x and so reaches the width formulas. The time-of-flight
      // and energy cases put it in T, where it affects place only.
      r.x = 2.0f * th * 180.0f / kPi + r.shift;
      break;
    }
    case 1: {
      r.d = 0.5f / s;
      profiles::Hkl_Shift_Refl(n, row, w, S[0], S[1], S[2], p, r.d, r.shift, q, M);
      if (pc.Npr == 10) {
        const job::Resolution_Tables& rt = job::Resolution(n);
        // Weight between two calibration curves. It is one half where 1/d equals the crossover
        // value, and stays between 0 and 1 because the complementary error function runs from 0 to
        // 2. setup_row reuses we and wt for the peak-shape terms.
        r.we = 0.5f * tavelox::peaks::Compl_Error_Fn_sp(
                          (job::Global_Slot(n, job::global_slot::kXCross).Value + rt.xcross_i - 1.0f / r.d) *
                          (job::Global_Slot(n, job::global_slot::kWCross).Value + rt.wcross_i));
        r.wt = 1.0f - r.we;
        const float ze = job::Global_Slot(n, job::global_slot::kZero).Value + (ps.generator ? rt.Zero_i : 0.0f);
        const float zt = job::Global_Slot(n, job::global_slot::kZerot).Value + (ps.generator ? rt.Zerot_i : 0.0f);
        r.x = (pc.Dtt1_Eff * r.d + ze) * r.we + (pc.Dtt1t_Eff * r.d + zt - pc.Dtt2t_Eff / r.d) * r.wt;
        T = r.shift;
        // Both zeros are already weighted into r.x, so the common zero is cleared to avoid adding
        // it twice.
        z = 0.0f;
      } else {
        r.x = pc.Dtt1_Eff * r.d;
        T = pc.Dtt2_Eff * r.d * r.d + r.shift;
      }
      break;
    }
    case 2:
      r.d = 0.5f / s;
      profiles::Hkl_Shift_Refl(n, row, w, S[0], S[1], S[2], p, 2.0f * s, r.shift, q, M);
      r.x = pc.Dtt1_Eff * 2.0f * s;
      T = pc.Dtt2_Eff * q + r.shift;
      break;
    case 3:
      r.d = 0.5f / s;
      r.x = 2.0f * kPi * 2.0f * s;
      break;
    case 4:
      r.d = 0.5f / s;
      r.x = 2.0f * s;
      break;
    default: return r;
  }
  r.place = z + T + r.x;
  r.ok = true;
  return r;
}

// Writes codes, widths and intensity items of one row and returns the bare factor f. pos must come
// from a successful row_position for the same s and w. It also leaves layer_term and density_term
// in ps; start_intensity needs the latter, so it must follow for the same row.
float setup_row(Phase_Setup& ps, int row, const Row_Position& pos, const std::array<float, 3>& S, float s,
                const std::array<int, 3>& H, int kv, int mult, int w, float multiplier) {
  const int n = ps.n, p = ps.p;
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  const job::Pattern_Control& pc = job::Pattern(n);
  const job::Phase_Pattern_Control& pp = job::Phase_Pattern(p, n);
  const job::Phase_Control& ph = job::Phase(p);
  const std::size_t ri = Row_Index(row, n);
  float f = 0.0f;
  Lorentz_Absorption_Factor(p, n, pos.d, pos.sinth, pos.costh, pos.x, f, w);
  a.IREFS(ri) = Reflection_Code(p, w, H[0], H[1], H[2]);
  a.MLT(ri) = mult;
  a.IHKL(ri) = kv;
  // Special reflections (a later match overwrites an earlier one).
  a.SPEC_REF(ri) = 0;
  a.ICOD(ri) = 0;
  auto& sr = j.Phase_Areas.Special_Reflection_Indices;
  if (sr.allocated && p <= sr.Phases && n <= sr.Patterns) {
    // The count is held to the table's own size, so a larger Nsp_Ref cannot index past its end.
    const int nsp = std::min(pp.Nsp_Ref, sr.Reflections);
    for (int k = 1; k <= nsp; ++k) {
      const auto& e = sr.at(k, p, n);
      // The sum of absolute differences is 0 only when the three indices and kv all agree.
      if (std::abs(H[0] - e[0]) + std::abs(H[1] - e[1]) + std::abs(H[2] - e[2]) + std::abs(kv - e[3]) == 0) {
        a.SPEC_REF(ri) = -1;
        // Codes run in steps of five from the phase's base. The third entry with a base of 0 and
        // an offset of 25 gets 10 + 0 + 1 + 25 = 36.
        a.ICOD(ri) = 5 * (k - 1) + ph.SpRef_Base + 1 + ps.sp_offset;
      }
    }
  }
  // Instrumental terms.
  for (auto* x : {&a.GGI, &a.CCI, &a.ALFI, &a.BETI, &a.SL_I, &a.DL_I}) (*x)(ri) = 0.0f;
  if (pc.Res != 0) {
    if (ps.uni == 0) {
      profiles::Resolution_Widths_Refl(n, w, row, pos.x, pos.tan2, pos.tanth, pos.costh);
    } else if (ps.uni == 2) {
      // Energy widths are polynomials in x, so x squared and x take the places of tan squared and
      // tan, with 1 for the cosine.
      profiles::Resolution_Widths_Refl(n, w, row, pos.x, pos.x * pos.x, pos.x, 1.0f);
    } else if (ps.uni == 1) {
      const job::Resolution_Tables& rt = job::Resolution(n);
      if (rt.Alpha_Beta_From_List || rt.Sig_Gam_From_List) profiles::Resolution_Table_Interp(n, row, pos.d);
    }
  }
  // Strain and size.
  const float q = 4.0f * s * s;
  const auto M = Phase_Form_Matrix(p);
  // es joins the Gaussian part and ez mostly the Lorentzian part below, so both must be found
  // before the widths.
  float es = 0.0f, ez = 0.0f;
  profiles::STRAIN(n, row, S[0], S[1], S[2], p, es, q, M);
  profiles::Size_Broadening_Refl(n, row, w, S[0], S[1], S[2], p, ez, q, M);
  // Layer term: a row whose indices across the layer axis are both 0 has none.
  float L = 0.0f;
  int N = 1;
  const int axis = ph.Layer_Axis;
  if (axis >= 1 && axis <= 3) {
    const std::size_t ax = static_cast<std::size_t>(axis - 1);
    // The remainder picks the other two axes in turn: axis 3 gives indices 0 and 1.
    const std::size_t o1 = (ax + 1) % 3, o2 = (ax + 2) % 3;
    const bool across_zero = tavelox::nint(S[o1]) == 0 && tavelox::nint(S[o2]) == 0;
    if (!across_zero) {
      const float rl = codes::Phase_Areas(p).Cell.Recip_Lengths[ax];
      L = S[ax] * rl * rl / (2.0f * s);
    } else if (ph.Layer_Order > 0 && tavelox::nint(S[ax]) % ph.Layer_Order == 0) {
      N = ph.Layer_Order;
    }
  }
  ps.layer_term = L;
  // Widths.
  const bool lam2_uvw = pc.Lambda2_UVW_Given == 1 && w == 2;
  const float U = job::Phase_Slot(p, n, lam2_uvw ? job::phase_slot::kULambda2 : job::phase_slot::kU).Value,
              V = job::Phase_Slot(p, n, lam2_uvw ? job::phase_slot::kVLambda2 : job::phase_slot::kV).Value,
              W = job::Phase_Slot(p, n, lam2_uvw ? job::phase_slot::kWLambda2 : job::phase_slot::kW).Value;
  const float X = job::Phase_Slot(p, n, job::phase_slot::kX).Value,
              Y = job::Phase_Slot(p, n, job::phase_slot::kY).Value,
              IG = job::Phase_Slot(p, n, job::phase_slot::kGaussSize).Value;
  const int npr = pp.Npr;
  float H_total = 0.0f, eta = 0.0f, hg = 0.0f, hl = 0.0f;
  float K = 0.0f;
  const float lam = ps.lambda[static_cast<std::size_t>(w - 1)];
  // Not every shape below fills these three, so they start at 0 rather than with values from an
  // earlier use of the row.
  a.HALFG(ri) = a.HALFL(ri) = a.GAM(ri) = 0.0f;
  if (ps.uni == 1) {
    const job::Resolution_Tables& rt = job::Resolution(n);
    const float d = pos.d;
    const float Lp = L * pc.Dtt1_Eff * d;
    const float xi = job::Phase_Slot(p, n, job::phase_slot::kLorentzStrain).Value;
    // For time of flight the U, V and W slots serve as variance coefficients of d^4, d^2 and the
    // constant term. The right-hand slots do the same for the Lorentzian width.
    const float sig2 = job::Phase_Slot(p, n, job::phase_slot::kU).Value + rt.Sig2_i,
                sig1 = job::Phase_Slot(p, n, job::phase_slot::kV).Value + rt.Sig1_i,
                sig0 = job::Phase_Slot(p, n, job::phase_slot::kW).Value + rt.Sig0_i;
    const float gam2 = job::Phase_Slot(p, n, job::phase_slot::kURight).Value + rt.Gamma2_i,
                gam1 = job::Phase_Slot(p, n, job::phase_slot::kVRight).Value + rt.Gamma1_i,
                gam0 = job::Phase_Slot(p, n, job::phase_slot::kWRight).Value + rt.Gamma0_i;
    // The layer width is a full width, so its square is divided by 8 ln 2 to add to a variance. xi
    // divides the strain: with xi = 0.25, 0.5625 es goes here and 0.25 sqrt(es) goes into gamma.
    const float sigma2 = Lp * Lp / kEightLn2 + sig0 + arr(a.GGI, row, n) +
                         ((sig2 + IG) * d * d + sig1 + (1.0f - xi) * (1.0f - xi) * es) * d * d;
    const float gamma =
        (gam2 + ez) * d * d + gam0 +
        (xi * std::sqrt(std::max(es, 0.0f)) + gam1 + job::Phase_Slot(p, n, job::phase_slot::kEtaRight0).Value) * d +
        arr(a.CCI, row, n);
    // HALFG holds a variance for time of flight, but a full width for shape 7 in the other units.
    // Readers of the array must know the unit.
    a.HALFG(ri) = sigma2;
    a.HALFL(ri) = gamma;
    // The Gaussian part is turned into a full width first; a variance of 4 becomes about 4.71. A
    // negative variance counts as 0.
    profiles::TCH_FWHM_Eta(std::sqrt(std::max(kEightLn2 * sigma2, 0.0f)), gamma, H_total, eta);
    REFS(row, 1, n) = H_total;
    a.GAM(ri) = eta;
    REFS(row, 5, n) = 0.0f;
    REFS(row, 6, n) = 0.0f;
    if (npr != 7 && npr >= 8) {
      const float al0 = job::Phase_Slot(p, n, job::phase_slot::kAsym1).Value + rt.Alpha0_i,
                  be0 = job::Phase_Slot(p, n, job::phase_slot::kAsym2).Value + rt.Beta0_i;
      const float al1 = job::Phase_Slot(p, n, job::phase_slot::kAsym3).Value + rt.Alpha1_i,
                  be1 = job::Phase_Slot(p, n, job::phase_slot::kAsym4).Value + rt.Beta1_i;
      const float al0t = job::Phase_Slot(p, n, job::phase_slot::kAlpha0T).Value + rt.Alpha0t_i,
                  be0t = job::Phase_Slot(p, n, job::phase_slot::kBeta0T).Value + rt.Beta0t_i;
      const float al1t = job::Phase_Slot(p, n, job::phase_slot::kAlpha1T).Value + rt.Alpha1t_i,
                  be1t = job::Phase_Slot(p, n, job::phase_slot::kBeta1T).Value + rt.Beta1t_i;
      // The phase's shape number opens this block, but the pattern's number chooses the form.
      // Shape 10 stores reciprocals of the blended terms, shape 9 stores direct values, and shape
      // 13 adds the instrumental terms after taking the reciprocal.
      if (pc.Npr == 10) {
        REFS(row, 5, n) = 1.0f / ((al0 + al1 * d) * pos.we + (al0t - al1t / d) * pos.wt);
        REFS(row, 6, n) = 1.0f / ((be0 + be1 * d) * pos.we + (be0t - be1t / d) * pos.wt);
      } else if (pc.Npr == 9) {
        REFS(row, 5, n) = al0 + arr(a.ALFI, row, n) + al1 / d;
        REFS(row, 6, n) = be0 + be1 / (d * d * d * d) + arr(a.BETI, row, n);
      } else if (pc.Npr == 13) {
        REFS(row, 5, n) =
            1.0f / (al1 * job::Global_Slot(n, job::global_slot::kLambda).Value * d + al0) + arr(a.ALFI, row, n);
        REFS(row, 6, n) = arr(a.BETI, row, n) + 1.0f / be0;
      }
    }
    K = ps.density / (d * d * d * d);
  } else {
    const float Lp = ps.uni == 0 && pos.costh != 0.0f ? L * 114.59156f * lam / pos.costh : 0.0f;
    if (npr == 7) {
      if (ps.uni == 0) {
        // Squared Gaussian width in tan(theta). With U = 0.04, V = -0.02, W = 0.01, tan = 0.5 and
        // the other terms 0, it is 0.01 and hg is 0.1. A negative sum gives width 0.
        const float hg2 = Lp * Lp + arr(a.GGI, row, n) + V * pos.tanth + W + (U + es) * pos.tan2 +
                          IG / (pos.costh * pos.costh);
        hl = X * pos.tanth + arr(a.CCI, row, n) + (ez + Y) / pos.costh;
        hg = hg2 < 0.0f ? 0.0f : std::sqrt(hg2);
      } else if (ps.uni == 2) {
        const float x = pos.x;
        const float hg2 = W + IG + ((U + es) * x + V) * x + arr(a.GGI, row, n);
        hl = ez + Y + X * x + arr(a.CCI, row, n);
        hg = hg2 < 0.0f ? 0.0f : std::sqrt(hg2);
      }
      if (ps.uni == 0 || ps.uni == 2) {
        a.HALFG(ri) = hg;
        a.HALFL(ri) = hl;
        profiles::TCH_FWHM_Eta(hg, hl, H_total, eta);
        REFS(row, 1, n) = H_total;
        a.GAM(ri) = eta;
      } else {
        // Units 3 and 4 have no separate Gaussian and Lorentzian formula for shape 7, so their
        // width is 0.
        REFS(row, 1, n) = 0.0f;
      }
    } else {
      float h2 = 0.0f;
      const float s2x = 2.0f * s;
      if (ps.uni == 0) {
        h2 = Lp * Lp + V * pos.tanth + W + IG / (pos.costh * pos.costh) + (U + es) * pos.tan2;
        // Shape 11 carries two widths: the common one goes to REFS and a second, from the
        // right-hand slots, to HALFL. The extra 1 / tan squared term joins the first up to 90
        // degrees and the second above it.
        if (npr == 11) {
          if (pos.place <= 90.0f && pos.tan2 > 0.0f)
            h2 += job::Phase_Slot(p, n, job::phase_slot::kExtraShape1).Value / pos.tan2;
          float r2 = job::Phase_Slot(p, n, job::phase_slot::kVRight).Value * pos.tanth +
                     job::Phase_Slot(p, n, job::phase_slot::kWRight).Value +
                     job::Phase_Slot(p, n, job::phase_slot::kURight).Value * pos.tan2;
          if (pos.place > 90.0f && pos.tan2 > 0.0f)
            r2 += job::Phase_Slot(p, n, job::phase_slot::kExtraShape2).Value / pos.tan2;
          a.HALFL(ri) = r2 < 0.0f ? 0.0f : std::sqrt(r2);
        }
      } else if (ps.uni == 2) {
        h2 = ez + IG + W + ((es + U) * pos.x + V) * pos.x;
      } else if (ps.uni == 3) {
        // For units 3 and 4 the sum is itself a width, not a square. Squaring it lets the shared
        // root below return its size, so -0.2 gives 0.2.
        const float t = 2.0f * kPi * (ez + IG + W + (es + V + U * s2x) * s2x);
        h2 = t * t;
      } else if (ps.uni == 4) {
        const float t = ez + IG + W + s2x * (U * s2x + es + V);
        h2 = t * t;
      }
      REFS(row, 1, n) = h2 < 0.0f ? 0.0f : std::sqrt(h2);
    }
    // Completes the density begun in fixed_items with the angle or 1/d^2 dependence. Units 3 and 4
    // keep K = 0.
    if (ps.uni == 0) K = pos.costh * ps.density * pos.sin2;
    if (ps.uni == 2) K = ps.density * q;
  }
  REFS(row, 2, n) = pos.x;
  REFS(row, 4, n) = ps.uni == 0 ? pos.sin2 : pos.d;
  // The intensity item includes the caller's multiplier and the layer order, whereas the stored
  // angle factor and the return value are f alone.
  REFS(row, 3, n) = multiplier * static_cast<float>(N) * f;
  Keep_Angle_Factor(row, n, f);
  ps.density_term = K;
  return f;
}

// Picks the orientation correction that fits the unit; units 3 and 4 make no such call. Only the
// angle form needs sin2 from row_position.
void setup_correction(Phase_Setup& ps, int row, const std::array<float, 3>& S, float s, const Row_Position& pos,
                      int w) {
  const auto M = Phase_Form_Matrix(ps.p);
  const float q = 4.0f * s * s;
  float I = 1.0f;
  switch (ps.uni) {
    case 0: Pref_Orientation_CW(ps.n, w, row, ps.p, q, s * s, S, M, pos.sin2, I, false); break;
    case 1: Pref_Orientation_TOF(ps.n, row, ps.p, q, s * s, S, M, I, false); break;
    case 2: Pref_Orientation_Energy(ps.n, row, ps.p, q, s * s, S, M, I, false); break;
    default: break;
  }
}

// Estimates a starting intensity from the observed pattern by undoing the factors that scale a
// calculated peak. It reads the row's width, density_term and CORR, so those must be in place
// first. Without usable data the estimate starts from 0.001.
float start_intensity(Phase_Setup& ps, int row, const Row_Position& pos, float f, int mult, int w, bool with_ratio) {
  job::Job_Data& j = job::Job();
  const int n = ps.n;
  const job::Pattern_Control& pc = job::Pattern(n);
  const int npts = std::min(j.Sizes.NPTS[static_cast<std::size_t>(n - 1)], j.Sizes.MaxPOINT);
  float I0 = 0.001f;
  if (npts >= 1 && j.Arrays.Y.allocated() && j.Arrays.BK.allocated()) {
    const std::size_t col = static_cast<std::size_t>(j.Sizes.MaxPOINT) * static_cast<std::size_t>(n - 1);
    int k = 0;
    if (pc.Const_Step != 0 && pc.Step != 0.0f) {
      // Adding 1.5 before truncation rounds to the nearest point and counts from 1. With Thmin 10,
      // step 0.05 and place 10.12, t is 3.9 and k is 3, the point at 10.10.
      const float t = (pos.place - pc.Thmin) / pc.Step + 1.5f;
      // The clamp comes before the conversion because turning an out-of-range float into an int is
      // undefined. A non-finite t falls back to the first point.
      k = std::isfinite(t) ? static_cast<int>(std::clamp(t, -1.0f, static_cast<float>(npts) + 1.0f)) : 1;
    } else if (j.Arrays.TXV.allocated()) {
      k = tm::Bisect_Table_N(std::span<const float>(j.Arrays.TXV.data() + col, static_cast<std::size_t>(npts)), npts,
                             pos.place);
    }
    // The nearest point of the pattern, held inside it.
    k = std::clamp(k, 1, npts);
    const std::size_t pt = col + static_cast<std::size_t>(k - 1);
    // Height above background times width approximates the peak area. Where more than one
    // reflection is expected per width the area is shared out; max(1, ...) stops a sparse region
    // from enlarging it. The floor keeps the start value above 0.
    I0 = std::max(std::fabs(j.Arrays.Y(pt) - j.Arrays.BK(pt)) * REFS(row, 1, n) / std::max(1.0f, ps.density_term),
                  0.001f);
  }
  const float R = with_ratio && w == 2 ? pc.Ratio[1] : 1.0f;
  const float scale = j.Phase_Parameters.slot(ps.p, n, job::phase_slot::kScale).Value;
  const float den = static_cast<float>(mult) * f * scale * j.Arrays.CORR(Row_Index(row, n));
  // With I0 = 120, multiplicity 8, f = 1.5, scale 0.01 and correction 1, den is 0.12 and the
  // result 1000. A zero or non-finite den skips the division, so the result stays finite for a
  // finite I0 and R.
  return den != 0.0f && std::isfinite(den) ? I0 * R / den : I0 * R;
}

}  // namespace refine::reflections::detail
