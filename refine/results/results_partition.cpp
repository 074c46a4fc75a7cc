// Observed intensities of the reflections of a powder pattern by Rietveld
// partition of the observed counts in the ratio of the calculated profiles,
// with R-Bragg, RF, the chi-square of the intensities, the weight fractions
// of Hill and Howard and the reflection listing in its twelve layouts. One
// visit of each reflection's window; the listing line is built in one reused
// buffer (no allocation per reflection).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/job/job_front_end.h"
#include "refine/pattern/pattern.h"
#include "refine/profiles/profiles_functions.h"
#include "refine/results/results_cif.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final.h"
#include "refine/results/results_final_internal.h"

namespace refine::results {

using namespace detail;

namespace {

// Used where an angle in degrees feeds sin, cos or tan; partition_observed divides by its own,
// slightly longer constant instead.
constexpr float kDegToRad = 1.0f / 57.2958f;
// The phase number sits above bit 26 of a reflection code; the 27 bits below hold a 3-bit class
// and three 8-bit indices, which reflection_items unpacks.
constexpr long long kPhaseField = 1LL << 27;

// Division truncates toward zero, so the low 27 bits drop out for either sign. A positive code
// gives its quotient as the phase, and a negative one counts on from 8: -(3 * 2^27 + 5) gives q =
// -3 and phase 11. A code smaller in size than 2^27 gives 0, which matches no phase.
int decoded_phase(int code) noexcept {
  const long long q = static_cast<long long>(code) / kPhaseField;
  return static_cast<int>(q < 0 ? 8 - q : q);
}

// The header records of the twelve layouts (A, B, C by 1, 2, 3; the TOF
// forms of group A apart).
constexpr std::string_view kHeaderA1 =
    "   No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF      Icalc       Iobs      Sigma     HwG       HwL       "
    "ETA       H1        H2        H3        d-hkl     CORR";
constexpr std::string_view kHeaderA2 =
    "   No.  Code     H   K   L  Mult     Hw     2theta/TOF      Icalc       Imag       Iobs      Sigma     HwG       HwL "
    "     ETA        d-hkl    CORR";
constexpr std::string_view kHeaderA3Tof =
    "   No.  Code     H   K   L  Mult     Hw     2theta/TOF      Icalc       Iobs      Sigma    HwG     HwL     ETA     "
    "d-hkl  TOF_alpha  TOF_beta     CORR";
constexpr std::string_view kHeaderA3 =
    "   No.  Code     H   K   L  Mult     Hw         2theta      Icalc       Iobs      Sigma      HwG     HwL       ETA    "
    "   d-hkl        CORR";
constexpr std::string_view kHeaderB1 =
    "   No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF      Icalc       Iobs      Sigma    HwL     HwR     ETAL   "
    "  ETAR     H1      H2      H3      d-hkl     CORR";
constexpr std::string_view kHeaderB2 =
    "   No.  Code     H   K   L  Mult    Hw    2theta/TOF      Icalc       Imag       Iobs      Sigma    HwL     HwR     "
    "ETAL     ETAR      d-hkl     CORR";
constexpr std::string_view kHeaderB3 =
    "   No.  Code     H   K   L  Mult    Hw    2theta/TOF      Icalc       Iobs      Sigma    HwL     HwR     ETAL    ETAR "
    "      d-hkl     CORR";
constexpr std::string_view kHeaderC1 =
    "   No.  Code     H   K   L  IVK  Mult      Hw      ETA/M    2theta/TOF     Icalc       Iobs      Sigma      H1     "
    "H2    H3      d-hkl     CORR";
constexpr std::string_view kHeaderC2 =
    "   No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF     Icalc       Imag       Iobs      Sigma      "
    "d-hkl     CORR";
constexpr std::string_view kHeaderC3 =
    "   No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF     Icalc       Iobs      Sigma     StrFactor^2    "
    "d-hkl       CORR";

// The T forms differ from their partners in number widths and, for A3T, in the columns too; A1T
// and A2T share the header of A1 and A2, while A3T has its own.
enum class Layout { A1, A1T, A2, A2T, A3, A3T, B1, B2, B3, C1, C2, C3 };

// The profile number picks the group and the phase type the number within it. Propagation vectors
// win over |Jbt| = 10, so a phase with both gets form 1. Only group A looks at the unit: npr 9,
// nvk 0, jbt -10, uni 1 gives A2T, while npr 11 with the same values gives B2.
Layout choose_layout(int npr, int nvk, int jbt, int uni) noexcept {
  const int which = nvk != 0 ? 1 : (std::abs(jbt) == 10 ? 2 : 3);
  const bool tof = uni == 1;
  if (npr == 7 || npr == 9 || npr == 10 || npr == 13) {
    if (which == 1) return tof ? Layout::A1T : Layout::A1;
    if (which == 2) return tof ? Layout::A2T : Layout::A2;
    return tof ? Layout::A3T : Layout::A3;
  }
  if (npr == 11) return which == 1 ? Layout::B1 : (which == 2 ? Layout::B2 : Layout::B3);
  return which == 1 ? Layout::C1 : (which == 2 ? Layout::C2 : Layout::C3);
}

std::string_view header_of(Layout l) noexcept {
  switch (l) {
    case Layout::A1: case Layout::A1T: return kHeaderA1;
    case Layout::A2: case Layout::A2T: return kHeaderA2;
    case Layout::A3T: return kHeaderA3Tof;
    case Layout::A3: return kHeaderA3;
    case Layout::B1: return kHeaderB1;
    case Layout::B2: return kHeaderB2;
    case Layout::B3: return kHeaderB3;
    case Layout::C1: return kHeaderC1;
    case Layout::C2: return kHeaderC2;
    case Layout::C3: return kHeaderC3;
  }
  // Reached only by a value outside the enumerators; it keeps a return on each path.
  return kHeaderC3;
}

// What a listing line needs besides the partition values.
struct Line_Items {
  // No stays 0 until reflection_outputs numbers the line, because reflections left out of the
  // listing must not use up a number.
  int No = 0, c = 0, h = 0, k = 0, l = 0, ivk = 0, mlt = 0;
  float H = 0.0f, x0 = 0.0f, d = 0.0f, corr = 0.0f, G0 = 0.0f, F2 = 0.0f, HalfL = 0.0f, EtaR = 0.0f;
  float alpha = 0.0f, beta = 0.0f;
  std::array<float, 3> Hr{};
};

// Clearing the string keeps its capacity, which is what lets one buffer serve each line. The
// number, class and indices are common to all layouts; the switch adds the rest in the order of
// the header text, so a column moved here has to move in the matching header too.
void build_line(std::string& s, Layout lay, const Line_Items& it, const Reflection_Values& v) {
  namespace t = tavelox::textio;
  s.clear();
  s += ' ';
  t::put_i(s, it.No, 6);
  t::put_i(s, it.c, 4);
  s += "   ";
  t::put_i(s, it.h, 4);
  t::put_i(s, it.k, 4);
  t::put_i(s, it.l, 4);
  // The extra column goes between the calculated and the observed intensity, and only the form 2
  // layouts ask for it.
  const auto ic_io_sig = [&](bool imag) {
    t::put_f(s, v.Icalc, 11, 1);
    if (imag) t::put_f(s, v.Imag, 11, 1);
    t::put_f(s, v.Iobs, 11, 1);
    t::put_f(s, v.Sigma, 11, 3);
  };
  const auto hr = [&](int w, int d) {
    for (float x : it.Hr) t::put_f(s, x, w, d);
  };
  const auto tail = [&]() {
    t::put_f(s, it.d, 10, 6);
    t::put_f(s, it.corr, 14, 6);
  };
  switch (lay) {
    case Layout::A1T:
    case Layout::A1: {
      const bool tof = lay == Layout::A1T;
      t::put_i(s, it.ivk, 5);
      t::put_i(s, it.mlt, 6);
      t::put_f(s, it.H, tof ? 8 : 10, tof ? 3 : 6);
      t::put_f(s, it.x0, 12, 3);
      ic_io_sig(false);
      for (float x : {v.HwG, v.HwL, v.Eta}) t::put_f(s, x, tof ? 8 : 10, tof ? 3 : 6);
      hr(tof ? 8 : 10, 4);
      tail();
      break;
    }
    case Layout::A2T:
    case Layout::A2: {
      const bool tof = lay == Layout::A2T;
      t::put_i(s, it.mlt, 6);
      t::put_f(s, it.H, 10, tof ? 3 : 6);
      t::put_f(s, it.x0, 12, 3);
      ic_io_sig(true);
      for (float x : {v.HwG, v.HwL, v.Eta}) t::put_f(s, x, tof ? 8 : 10, tof ? 3 : 6);
      tail();
      break;
    }
    case Layout::A3T:
      t::put_i(s, it.mlt, 6);
      t::put_f(s, it.H, 10, 3);
      t::put_f(s, it.x0, 12, 3);
      ic_io_sig(false);
      for (float x : {v.HwG, v.HwL, v.Eta}) t::put_f(s, x, 8, 3);
      t::put_f(s, it.d, 10, 6);
      t::put_f(s, it.alpha, 10, 6);
      t::put_f(s, it.beta, 10, 6);
      break;
    case Layout::A3:
      t::put_i(s, it.mlt, 6);
      t::put_f(s, it.H, 10, 6);
      t::put_f(s, it.x0, 12, 3);
      ic_io_sig(false);
      for (float x : {v.HwG, v.HwL, v.Eta}) t::put_f(s, x, 10, 6);
      t::put_f(s, it.d, 10, 6);
      // This layout lists the correction multiplied by G0, so it can't use tail(), which prints
      // the correction alone.
      t::put_f(s, it.corr * it.G0, 14, 6);
      break;
    case Layout::B1:
    case Layout::B2:
    case Layout::B3: {
      const bool one = lay == Layout::B1;
      // Form 1 takes four decimals and the others three, in the same width of 8.
      const int w = 8, d = one ? 4 : 3;
      if (one) t::put_i(s, it.ivk, 5);
      t::put_i(s, it.mlt, 6);
      // The two sides have their own widths, so the first width column shows their mean: 0.10 and
      // 0.14 give 0.12. The separate values follow after the intensities.
      t::put_f(s, 0.5f * (it.H + it.HalfL), w, d);
      t::put_f(s, it.x0, 12, 3);
      ic_io_sig(lay == Layout::B2);
      for (float x : {it.H, it.HalfL, v.Eta, it.EtaR}) t::put_f(s, x, w, d);
      if (one) hr(8, 4);
      tail();
      break;
    }
    case Layout::C1:
    case Layout::C2:
    case Layout::C3:
      if (lay == Layout::C1) t::put_i(s, it.ivk, 5);
      t::put_i(s, it.mlt, 6);
      t::put_f(s, it.H, 10, 6);
      t::put_f(s, v.Eta, 10, 6);
      t::put_f(s, it.x0, 12, 3);
      ic_io_sig(lay == Layout::C2);
      if (lay == Layout::C1) hr(8, 4);
      if (lay == Layout::C3) t::put_f(s, it.F2, 16, 4);
      tail();
      break;
  }
}

// Shape terms of the phase's peak that Profile_Function_Value reads, as the
// profile sums set them; false when a Pearson VII exponent stops the run.
bool set_shape(int S, int n, int npr, float x0, float halfl, int j, float& eta) {
  auto& jb = job::Job();
  auto& cp = job::Current_Profile();
  auto& tab = job::Shape_Tables(S, n);
  const float e0 = job::Phase_Slot(S, n, job::phase_slot::kShape1).Value,
              e1 = job::Phase_Slot(S, n, job::phase_slot::kX).Value,
              e2 = job::Phase_Slot(S, n, job::phase_slot::kY).Value;
  // The constant term is the default; the cases below replace it for the profile types whose shape
  // varies with position or is held per reflection.
  eta = e0;
  if (npr == 5 || npr == 11 || npr == 12) eta = e1 * x0 + e0;
  if (npr == 11) {
    // Type 11 has a second straight line in x0 for the right side, so the right shape and width
    // must be set for each reflection along with the left ones.
    tab.Shape_Parameter_Right = job::Phase_Slot(S, n, job::phase_slot::kEtaRight0).Value +
                                job::Phase_Slot(S, n, job::phase_slot::kXRight).Value * x0;
    cp.Fwhm_Right = halfl;
  }
  if (npr == 6) {
    // The exponent is a polynomial in 100/x0. With e0 = 1.5, e1 = 0.2, e2 = 0.1 and x0 = 50 it is
    // 1.5 + 0.4 + 0.4 = 2.3.
    eta = e1 * safe_div(100.0f, x0) + e0 + e2 * safe_div(10000.0f, x0 * x0);
    // Stored before the range test and before the norm is computed, which is why the general store
    // at the end leaves type 6 out.
    tab.Shape_Parameter = eta;
    // Written as a negated range so that a NaN also ends here. The false return travels through
    // set_reflection_profile and ends the treatment of the phase.
    if (!(eta >= 0.6f && eta <= 1.0e4f)) {
      put(kOut, "(A,F10.4)", {" => Unacceptable M value in calculating Pearson VII function", eta});
      job::Stop_Warning_Message(" Pearson VII M-value unacceptable!", 1);
      return false;
    }
    profiles::Pearson_VII_Norm(n);
  }
  const auto& a = jb.Arrays;
  // These types take the shape that is already stored for the reflection, overriding the phase's
  // constant.
  if (npr == 7 || npr == 9 || npr == 10) eta = col(a.GAM, j, n);
  if (npr == 7 || npr == 12) {
    // The per-reflection array may have fewer pattern columns than n; the extent is tested first,
    // and without a column only the phase's own parameter counts.
    cp.S_L = (a.SL_I.extent(1) >= static_cast<std::size_t>(n) ? col(a.SL_I, j, n) : 0.0f) +
             job::Phase_Slot(S, n, job::phase_slot::kSL).Value;
    cp.D_L = (a.DL_I.extent(1) >= static_cast<std::size_t>(n) ? col(a.DL_I, j, n) : 0.0f) +
             job::Phase_Slot(S, n, job::phase_slot::kDL).Value;
  }
  if (npr == 4) {
    // The offset grows with the tangent of half the angle and is turned back into degrees: at x0 =
    // 90 the tangent is 1 and the offset is 57.3 times the parameter.
    cp.Side_Offset = 57.29578f * std::tan(0.5f * x0 * kDegToRad) * job::Phase_Slot(S, n, job::phase_slot::kSL).Value;
    cp.Side_Weight_Plus = job::Phase_Slot(S, n, job::phase_slot::kX).Value;
    cp.Side_Weight_Minus = job::Phase_Slot(S, n, job::phase_slot::kY).Value +
                           job::Phase_Slot(S, n, job::phase_slot::kDL).Value * std::tan(0.5f * x0 * kDegToRad);
  }
  if (npr != 6) tab.Shape_Parameter = eta;
  return true;
}

}  // namespace

// Two passes: the first collects each phase's raw weight and relative variance, the second scales
// by the total. Raw weights 3 and 1 give 75 and 25 percent. With relative variances of 0.01 each,
// T is 0.10, the variances become 0.00125 and 0.01125, and both deviations come out as 2.65, as
// they must for two fractions that add up to 100.
void Weight_Fractions(int n, std::span<float> w, std::span<float> sw) {
  const int nph = phase_total();
  std::array<float, job::kMaxPhases> raw{}, rel{};
  double sum = 0.0, T = 0.0;
  for (int m = 1; m <= nph; ++m) {
    if (phase_without_pattern(m)) continue;
    const int jbt = std::abs(job::Phase(m).Jbt);
    // These types get no weight, and they are skipped before the Brindley default below, so their
    // stored factor stays as it is.
    if (jbt == 1 || jbt == 5) continue;
    auto& pp = job::Phase_Pattern(m, n);
    // The default is written back through the reference: it keeps the division below from a
    // near-zero factor, and Write_Bragg_Summary prints the same value.
    if (pp.Brind < 1.0e-4f) pp.Brind = 1.0f;
    if (pp.Contribution == 1 && (job::Phase(m).Jbt == 0 || jbt == 3 || jbt == 4 || jbt == 6 || jbt == 10)) {
      const float s = job::Phase_Slot(m, n, job::phase_slot::kScale).Value;
      const cycle::Volume_Data vd = phase_volume(m, n);
      const float V = vd[0];
      const float wi = s * V * job::Phase(m).ATZ / pp.Brind;
      // Relative variances of the two factors add, since the weight is a product of scale and
      // volume; the mass term is taken as exact.
      const float ri = safe_div(vd[2], s * s) + safe_div(vd[1], V * V);
      raw[static_cast<std::size_t>(m - 1)] = wi;
      rel[static_cast<std::size_t>(m - 1)] = ri;
      sum += wi;
      T += static_cast<double>(wi) * wi * ri;
    }
  }
  // With no contributing phase the total is 0; dividing by 1 instead makes each fraction 0 rather
  // than NaN.
  if (sum < 1.0e-11) sum = 1.0;
  for (int m = 1; m <= nph; ++m) {
    const auto i = static_cast<std::size_t>(m - 1);
    const double W = 100.0 * raw[i] / sum;
    // The covariance term -2 w r/S: S holds every w, so a phase's own
    // uncertainty is partly cancelled by its weight in the total (one phase: 0).
    const double v = rel[i] + T / (sum * sum) - 2.0 * raw[i] * rel[i] / sum;
    // The caller's spans may be shorter than the number of phases; entries beyond their end are
    // dropped.
    if (i < w.size()) w[i] = static_cast<float>(W);
    if (i < sw.size()) sw[i] = static_cast<float>(W * std::sqrt(std::fabs(v)));
  }
}

void Write_Phase_Banner(int n, int S) {
  const std::string dashes = " " + std::string(110, '-');
  // Only the first 30 characters of the name are printed; a shorter name is taken whole.
  std::string name(codes::Phase_Areas(S).Phase_Name_Line.view().substr(0, 30));
  line(kOut, "");
  line(kOut, dashes);
  put(kOut, "(A,I3,A,I3,A,A)", {" Pattern#", n, " Phase No: ", S, " Phase name: ", name});
  line(kOut, dashes);
}

namespace {

// What the reflection treatment of phase S in pattern n reads for every
// reflection, taken once per phase.
struct Phase_Pass {
  // Binds references to the job's own records, so the object must not outlive them. The remaining
  // members hold neutral values until Phase_Reflection_Treatment fills them, before its loop.
  Phase_Pass(int pattern, int phase)
      : n(pattern), S(phase), pat(job::Pattern(pattern)), pp(job::Phase_Pattern(phase, pattern)), ph(job::Phase(phase)) {}
  int n = 0, S = 0;
  const job::Pattern_Control& pat;
  // Not const like its neighbours, because phase_trailer stores the Bragg R of the phase through
  // it.
  job::Phase_Pattern_Control& pp;
  const job::Phase_Control& ph;
  int npr = 0, npts = 0, maxreflx = 0;
  bool obs = false;
  float s = 0.0f, Z1 = 0.0f, Gd = 0.0f, Gt = 0.0f, f = 0.0f;
  Layout lay = Layout::A1;
  bool sf_store = false, pm = false, extract = false, have_corr = false, tof_table = false, micro = false;
  float t = 0.0f, wdt2 = 0.0f;
  // A view counted from 0 onto a table counted from 1: point i is at txv[i - 1]. It stays empty
  // when the pattern has no points.
  std::span<const float> txv;
};

// 1. The items of reflection j from its code and its rows, with the
// propagation vector added to the indices.
Line_Items reflection_items(const Phase_Pass& c, int j) {
  auto& a = job::Job().Arrays;
  const int n = c.n;
  const int code = col(a.IREFS, j, n);
  const long long aa = std::llabs(static_cast<long long>(code));
  Line_Items it;
  // Each index is stored with 128 added, which leaves the range -128 to 127. The reflection 1 -2 3
  // is held as 129, 126, 131, and subtracting 128 gives the indices back. The sign of the whole
  // code belongs to the phase number, hence the absolute value.
  it.h = static_cast<int>((aa >> 16) & 255) - 128;
  it.k = static_cast<int>((aa >> 8) & 255) - 128;
  it.l = static_cast<int>(aa & 255) - 128;
  it.c = static_cast<int>((aa >> 24) & 7);
  // Without a column for this pattern the vector number is 0, and the indices below stay whole.
  it.ivk = a.IHKL.extent(1) >= static_cast<std::size_t>(n) ? col(a.IHKL, j, n) : 0;
  const auto refs = [&](int q) {
    return a.REFS(static_cast<std::size_t>(j - 1), static_cast<std::size_t>(q - 1), static_cast<std::size_t>(n - 1));
  };
  it.H = refs(1);
  it.x0 = refs(2);
  it.G0 = refs(3);
  it.d = refs(4);
  it.alpha = refs(5);
  it.beta = refs(6);
  it.HalfL = col(a.HALFL, j, n);
  it.F2 = col(a.FF, j, n);
  // A factor of 1 stands in when the pattern has no correction column, so the products further on
  // need no special case.
  it.corr = c.have_corr ? col(a.CORR, j, n) : 1.0f;
  it.mlt = col(a.MLT, j, n);
  it.Hr = {static_cast<float>(it.h), static_cast<float>(it.k), static_cast<float>(it.l)};
  // The number is checked against both ends before it is used as an index. Only the real-valued Hr
  // moves: h = 1 with a component of 0.25 gives 1.25, while the integer h is still listed as 1.
  if (c.ph.Nvk != 0 && it.ivk > 0 && it.ivk <= codes::kMaxVectors) {
    const auto& K = codes::Vector(c.S, it.ivk).K;
    for (int q = 0; q < 3; ++q) it.Hr[static_cast<std::size_t>(q)] += K[static_cast<std::size_t>(q)].Value;
  }
  return it;
}

// 2. The half-windows left and right of the peak.
void half_windows(const Phase_Pass& c, Line_Items& it, float& L, float& R) {
  const auto& pat = c.pat;
  // The reach is the window factor times the width: a factor of 5 and a width of 0.1 reach 0.5 to
  // each side.
  L = pat.Wdt * it.H, R = L;
  if (c.npr == 11) {
    // Type 11 has its own width on the right. EtaR is worked out here for the listing only;
    // set_shape computes the same line for the profile itself.
    R = pat.Wdt * it.HalfL;
    it.EtaR = job::Phase_Slot(c.S, c.n, job::phase_slot::kXRight).Value * it.x0 +
              job::Phase_Slot(c.S, c.n, job::phase_slot::kEtaRight0).Value;
  }
  if (pat.Uni == 1 && c.npr != 7) {
    // The tails lengthen the window: beta acts on the right and alpha on the left, and a smaller
    // value gives a longer side. Type 7 keeps the symmetric window.
    R = pat.Wdt * (it.H + safe_div(1.3862944f, it.beta));
    L = pat.Wdt * (it.H + safe_div(1.3862944f, it.alpha));
    // The left side is overwritten with the right one, so alpha has no part in the window of this
    // type.
    if (c.npr == 13) L = R;
  }
}

// 3. The corrected position into v.x, the asymmetry switch; false for a
// reflection beyond the range or in an excluded region.
bool corrected_position(const Phase_Pass& c, const Line_Items& it, float L, float R, Reflection_Values& v, bool& asym) {
  const auto& pat = c.pat;
  float delta = 0.0f;
  // The shift depends on the unit of the pattern: angle terms for 0, a term in the square of d for
  // 1 and in its inverse for 2. Asymmetry can be switched on for unit 0 only, and the caller's
  // false stands otherwise.
  if (pat.Uni == 0) {
    const float r2 = it.x0 * kDegToRad;
    const float cs = pat.Shift_Form_Flag ? std::cos(r2) : std::cos(0.5f * r2);
    delta = (c.Gt + job::Phase_Slot(c.S, c.n, job::phase_slot::kPhaseSySin).Value) * std::sin(r2) +
            job::Phase_Slot(c.S, c.n, job::phase_slot::kPhaseZero).Value +
            (c.Gd + job::Phase_Slot(c.S, c.n, job::phase_slot::kPhaseSyCos).Value) * cs;
    asym = it.x0 <= pat.AsyLim;
  } else if (pat.Uni == 1) {
    // For type 10 the shift cancels the zero added below, so the position stays at x0.
    delta = c.npr == 10 ? -c.Z1 : pat.Dtt2_Eff * it.d * it.d;
  } else if (pat.Uni == 2) {
    delta = safe_div(pat.Dtt2_Eff, it.d * it.d);
  }
  v.x = it.x0 + delta + c.Z1;
  // The negated test turns away a NaN position as well as one beyond the upper limit.
  if (!(v.x <= pat.Thmax)) return false;
  bool excluded = false;
  // The factor f decides what counts as excluded. With 0 only the peak position itself matters;
  // with 1 the region grows by the window, so a region from 30 to 32 with L = R = 0.5 rejects
  // positions from 29.5 to 32.5.
  for (int e = 0; e < std::clamp(pat.Nex, 0, 30); ++e)
    if (v.x >= pat.Excl_Low[static_cast<std::size_t>(e)] - c.f * L && v.x <= pat.Excl_High[static_cast<std::size_t>(e)] + c.f * R)
      excluded = true;
  return !excluded;
}

// 4. The points of the window around x.
void point_window(const Phase_Pass& c, float x, float L, float R, int& first, int& last) {
  const auto& pat = c.pat;
  first = 0, last = 0;
  if (c.npts <= 0) return;
  // An even step allows the index to be computed; otherwise, or with a step of 0, the position
  // table is searched.
  if (pat.Const_Step == 1 && pat.Step != 0.0f) {
    const auto idx = [&](float y) {
      // Adding 1.5 and cutting off the fraction gives the nearest point, counted from 1: with
      // Thmin 10, a step of 0.1 and y = 10.27, 2.7 + 1.5 = 4.2 gives point 4, which lies at 10.3.
      const double q = static_cast<double>((y - pat.Thmin) / pat.Step) + 1.5;
      // Clamped before the cast, because converting a double outside the range of int is
      // undefined.
      return static_cast<int>(std::clamp(q, -1.0e9, 1.0e9));
    };
    first = idx(x - L);
    last = idx(x + R);
  } else {
    first = tavelox::maths::Bisect_Table_N(c.txv, c.npts, x - L);
    last = tavelox::maths::Bisect_Table_N(c.txv, c.npts, x + R);
  }
  // The first point is held within 1 and npts, the last only from above. A window that lies wholly
  // before the pattern keeps last below first, and the loops over it run zero times.
  first = std::min(std::max(first, 1), c.npts);
  last = std::min(last, c.npts);
}

// 5. The current profile's reflection terms and the shape; false after a
// stop.
bool set_reflection_profile(const Phase_Pass& c, int j, const Line_Items& it, bool asym, Reflection_Values& v) {
  auto& a = job::Job().Arrays;
  auto& cp = job::Current_Profile();
  const int n = c.n, S = c.S, npr = c.npr;
  // The current profile is shared state that the profile functions read, so this must be done for
  // each reflection before partition_observed evaluates a point.
  cp.Phase = S;
  cp.Asymmetry_On = asym;
  // Time-of-flight patterns bypass set_shape; the shape goes straight into the phase's table, from
  // the reflection for types 7, 9 and 10 and from the phase parameter for the others.
  if (c.pat.Uni == 1) {
    cp.Tof_Alpha = it.alpha;
    cp.Tof_Beta = it.beta;
    cp.Tof_Fwhm = it.H;
    cp.Tof_Eta = col(a.GAM, j, n);
    cp.Tof_Lambda_Factor = it.d;
    cp.Tof_Temperature = job::Phase_Slot(c.S, c.n, job::phase_slot::kBeta1).Value + job::Resolution(n).Beta1_i;
    v.Eta = (npr == 9 || npr == 10 || npr == 7) ? col(a.GAM, j, n)
                                                : job::Phase_Slot(c.S, c.n, job::phase_slot::kShape1).Value;
    job::Shape_Tables(S, n).Shape_Parameter = v.Eta;
  } else if (!set_shape(S, n, npr, it.x0, it.HalfL, j, v.Eta)) {
    return false;
  }
  if (npr == 7 || npr == 9 || npr == 10) {
    v.HwG = col(a.HALFG, j, n);
    v.HwL = it.HalfL;
  }
  return true;
}

// 6. The observed intensity of the reflection partitioned over the points
// of its window, its sigma and structure factors; the phase sums.
void partition_observed(const Phase_Pass& c, const Line_Items& it, int first, int last, bool asym, float m_mag, float G,
                        Reflection_Values& v, Phase_Sums& sum) {
  auto& a = job::Job().Arrays;
  auto& cp = job::Current_Profile();
  const int n = c.n, npr = c.npr, npts = c.npts;
  const float s = c.s;
  // Replaced in place, so the listing and the other outputs show the converted width: a stored 4
  // becomes the root of 22.18, about 4.71.
  if (c.pat.Uni == 1) v.HwG = std::sqrt(std::fabs(5.5451775f * v.HwG));
  const float tanth = std::tan(0.5f * it.x0 / 57.295776f), tan2th = std::tan(it.x0 / 57.295776f);
  // Three sums over the window: a6 the profile weighted by observed over calculated, a7 the plain
  // profile, a8 the variance of a6.
  float a6 = 0.0f, a7 = 0.0f, a8 = 0.0f;
  cp.Peak_Position = v.x;
  cp.Fwhm = it.H;
  // A point's share: the profile's value there (omega) by its step, the
  // asymmetry, then the sums.
  const auto add_point = [&](int i, float xi, float dx, float omega) {
    // The last point takes the step before it.
    const float step = i < npts ? c.txv[static_cast<std::size_t>(i)] - xi
                                : (npts > 1 ? xi - c.txv[static_cast<std::size_t>(i - 2)] : 0.0f);
    // Points are counted from 1 and the view from 0, so txv[i] above is the next point;
    // multiplying by the step makes the sum an integral even where the spacing varies.
    float p = omega * step;
    if (asym) {
      float Fa = 0.0f, Fb = 0.0f;
      profiles::Gauss_Deriv_Terms(safe_div(dx, it.H), Fa, Fb);
      float A = 1.0f -
                safe_div(job::Phase_Slot(c.S, c.n, job::phase_slot::kAsym1).Value * Fa +
                             job::Phase_Slot(c.S, c.n, job::phase_slot::kAsym2).Value * Fb,
                         tanth) -
                safe_div(job::Phase_Slot(c.S, c.n, job::phase_slot::kAsym3).Value * Fa +
                             job::Phase_Slot(c.S, c.n, job::phase_slot::kAsym4).Value * Fb,
                         tan2th);
      // A factor of zero or less would give the point an empty or negative share, so it is held at
      // a small positive value.
      if (A <= 0.0f) A = 1.0e-4f;
      p *= A;
    }
    const float b = pattern::Get_Point_Background(i, n);
    const float D = col(a.YC, i, n) - b;
    float u = 1.0f, w = 0.0f;
    // Where the calculated pattern hardly rises above the background the ratio is meaningless; the
    // point then counts with ratio 1 and no variance. Otherwise, with Y = 130, YC = 110, b = 10
    // and p = 0.05, D is 100 and u is 1.2: a6 grows by 0.06 and a7 by 0.05.
    if (!(std::fabs(D) < c.t)) {
      u = (col(a.Y, i, n) - b) / D;
      w = p / D;
    }
    a6 += p * u;
    a7 += p;
    a8 += w * w * col(a.VAR, i, n);
  };
  // The points the window takes.
  const auto taken = [&](int i, float& xi, float& dx, float& red) {
    const int kr = col(a.KR, i, n);
    if (kr == 0 || kr == c.maxreflx) return false;
    xi = c.txv[static_cast<std::size_t>(i - 1)];
    dx = xi - v.x;
    // For type 11 the distance is measured in the width of the side the point lies on.
    const float W = npr == 11 && dx > 0.0f ? it.HalfL : it.H;
    // Squared distance in units of the width, compared with the squared window factor: dx = 0.3
    // and a width of 0.1 give 9, which a factor of 5 (limit 25) accepts.
    red = safe_div(dx * dx, W * W);
    return !(red > c.wdt2);
  };
  if (c.pat.Uni == 1 && (npr == 9 || npr == 10 || npr == 13)) {
    // The time-of-flight kernels' values of the window's points side by
    // side (each as the single value gives it), then the shares in point
    // order; the peak state left as one point after another leaves it.
    thread_local std::vector<float> deltas, values;
    thread_local std::vector<int> points;
    const auto room = static_cast<std::size_t>(std::max(last - first + 1, 0));
    // The three buffers grow together and do not shrink, so one size test covers them all; m, not
    // their size, says how many entries are valid.
    if (deltas.size() < room) deltas.resize(room), values.resize(room), points.resize(room);
    int m = 0;
    for (int i = first; i <= last; ++i) {
      float xi = 0.0f, dx = 0.0f, red = 0.0f;
      if (!taken(i, xi, dx, red)) continue;
      deltas[static_cast<std::size_t>(m)] = dx;
      points[static_cast<std::size_t>(m)] = i;
      ++m;
    }
    if (m > 0) {
      const int i_last = points[static_cast<std::size_t>(m - 1)];
      cp.Delta = deltas[static_cast<std::size_t>(m - 1)];
      cp.Point_Position = c.txv[static_cast<std::size_t>(i_last - 1)];
      profiles::Tof_Profile_Values(n, npr, deltas.data(), values.data(), m, cp);
    }
    for (int q = 0; q < m; ++q) {
      const int i = points[static_cast<std::size_t>(q)];
      add_point(i, c.txv[static_cast<std::size_t>(i - 1)], deltas[static_cast<std::size_t>(q)],
                values[static_cast<std::size_t>(q)]);
    }
  } else {
    for (int i = first; i <= last; ++i) {
      float xi = 0.0f, dx = 0.0f, red = 0.0f;
      if (!taken(i, xi, dx, red)) continue;
      cp.Delta = dx;
      cp.Point_Position = xi;
      add_point(i, xi, dx, profiles::Profile_Function_Value(n, npr, red, v.x));
    }
  }
  // Floors keep the ratio and the root below finite when the window holds no usable points.
  a7 = std::max(a7, 1.0e-8f);
  a8 = std::fabs(a8);
  // Also catches a negative or NaN sum, as counts below the background can produce. The reflection
  // is then treated as having no observed intensity and a correction ratio of 1.
  if (!(a6 > 1.0e-8f)) {
    v.dl = 1.0f;
    a6 = 1.0e-8f;
    v.rel = std::sqrt(a8);
  } else {
    // The root of calculated over observed; later steps divide the structure factor by it.
    v.dl = std::sqrt(a7 / a6);
    v.rel = std::sqrt(a8) * 0.5f / (a6 * v.dl);
  }
  v.a6 = a6;
  v.a7 = a7;
  v.a8 = a8;
  v.Ic = std::fabs(G * it.F2 * it.corr);
  // Both intensities scale the same Ic, so they differ only through the two sums: Ic = 1000 with
  // a6 = 1.08 and a7 = 0.96 gives 1080 observed and 960 calculated.
  v.Iobs = a6 * v.Ic;
  v.Icalc = a7 * v.Ic;
  // G is the product of the scale and G0, so a nonzero value means that neither divisor below is
  // 0.
  if (G != 0.0f) {
    v.Fo = std::sqrt(std::fabs(v.Iobs / it.G0 / s));
    v.Fc = std::sqrt(std::fabs(v.Icalc / it.G0 / s));
    // The change in Fc when its square grows by the scaled variance: Fc = 10 and a term of 21 give
    // 11 - 10 = 1.
    v.SigmaF = std::sqrt(std::fabs(v.Fc * v.Fc + a8 / it.G0 / s)) - v.Fc;
  }
  const float dI = v.Iobs - v.Icalc;
  // Misfit and counting variance are combined. With a6 = 1.08, dI = 120, a8 = 0.0004 and Icalc =
  // 960 the terms are 16796 and 369, and sigma is about 131.
  v.Sigma = std::sqrt(a6 * a6 * dI * dI + a8 * v.Icalc * v.Icalc);
  v.Imag = m_mag * s * a7 * it.G0 * it.corr;
  sum.Sum_Iobs += v.Iobs;
  // A vanishing sigma would blow up the quotient, so such a reflection is left out of this sum but
  // still enters the others.
  if (v.Sigma > 1.0e-6f) sum.Sum_Chi2 += (dI / v.Sigma) * (dI / v.Sigma);
  sum.Sum_dF += std::fabs(v.Fo - v.Fc);
  sum.Sum_Fo += v.Fo;
  sum.Sum_dI += std::fabs(dI);
}

// 6'. A simulated pattern: the calculated values stand for the observed ones.
void simulated_values(const Phase_Pass& c, const Line_Items& it, float m_mag, float G, Reflection_Values& v,
                      Phase_Sums& sum) {
  v.Ic = G * it.F2 * it.corr;
  v.Iobs = v.Icalc = v.Ic;
  v.Fo = v.Fc = G != 0.0f ? std::sqrt(std::fabs(it.F2)) : 0.0f;
  v.SigmaF = G != 0.0f ? 0.5f * std::sqrt(std::fabs(it.F2)) : 0.0f;
  v.rel = 0.5f * std::sqrt(std::fabs(v.Iobs));
  v.dl = 1.0f;
  v.Imag = m_mag * c.s * it.G0 * it.corr;
  // The sums are set, not accumulated: with no differences and denominators of 1, phase_trailer
  // arrives at 0 for both R factors.
  sum.Sum_Iobs = 1.0f;
  sum.Sum_Fo = 1.0f;
  sum.Sum_dF = 0.0f;
  sum.Sum_dI = 0.0f;
}

// 7. The reflection's outputs, in their order: the Fourier and hkl lines,
// the stored structure factor, the extracted intensity, the phase's
// reflection and sav lines, the listing line with its look-up table and
// microstructure lines.
void reflection_outputs(const Phase_Pass& c, int j, Line_Items& it, const Reflection_Values& v, Phase_Sums& sum) {
  auto& jb = job::Job();
  auto& a = jb.Arrays;
  auto& st = state();
  const int n = c.n, S = c.S;
  static thread_local std::string buf;
  Write_Fou_Line(n, S, j, v);
  Write_Hkl_Line(n, S, j, v);
  // The factor between a structure factor squared and an intensity; dividing an intensity or its
  // sigma by it brings it back to the scale of F2.
  const float Gc = it.G0 * c.s * it.corr;
  if (c.sf_store && a.BSFA.extent(1) >= static_cast<std::size_t>(n)) col(a.BSFA, j, n) = safe_div(v.Iobs, Gc);
  if (c.extract && it.c == 1) {
    // Counts each qualifying reflection, even one beyond the end of the arrays; the test below
    // only guards the storing, so Extracted can exceed what was kept.
    const int k = ++sum.Extracted;
    if (k <= static_cast<int>(a.FOBS.extent(0)) && a.FHASEN.extent(1) >= static_cast<std::size_t>(n)) {
      col(a.FHASEN, k, n) = static_cast<float>(j);
      // Dividing by dl moves the value by the root of observed over calculated: a ratio of 1.44
      // gives dl = 0.833 and raises F2 by the factor 1.2. The lower limit keeps the root and the
      // quotient in the cases below valid.
      const float F2dl = std::max(it.F2 / v.dl, 1.0e-4f);
      const float sg = std::max(safe_div(v.Sigma, Gc), 2.0e-4f);
      float& fo = col(a.FOBS, k, n);
      float& sm = col(a.SIGM, k, n);
      if (c.pp.Jtyp == -1) {
        fo = F2dl;
        sm = sg;
      } else if (c.ph.Jvi == -11) {
        // The sigma of a root is half the sigma of the square over the root: 100 with sigma 4
        // becomes 10 with sigma 0.2.
        fo = std::sqrt(F2dl);
        sm = sg * 0.5f / fo;
      } else if (std::abs(c.ph.Jvi) == 12) {
        fo = F2dl * static_cast<float>(it.mlt);
        sm = sg * static_cast<float>(it.mlt);
      } else {
        // In the remaining case the intensity itself is kept, on the scale of the pattern.
        fo = std::max(v.Ic / v.dl, 1.0e-4f);
        sm = std::max(v.Sigma, 2.0e-4f);
      }
    }
  }
  if (c.pm && it.c == 1) {
    Write_Phase_Reflection_Line(n, S, j, v);
    if (jb.Control.Rpa == 2) Write_Sav_Line(n, S, j, v);
  }
  // Class 2 reflections are listed only from Ioc = 2 on. Leaving before the count keeps the line
  // numbers consecutive; the file lines above are already written by then.
  if (it.c == 2 && c.pat.Ioc < 2) return;
  const int before = sum.Listed++;
  if (c.pat.Ioc != 0) {
    it.No = sum.Listed;
    if (before % 60 == 0) {
      line(kOut, "");
      line(kOut, header_of(c.lay));
      line(kOut, "");
    }
    build_line(buf, c.lay, it, v);
    line(kOut, buf);
    if (c.lay == Layout::A3T && c.tof_table) Write_TOF_Irf_Line(st.Tof_Unit, n, S, j);
    if (c.micro) Write_Microstructure_Line(n, j, v.Icalc, v.Iobs, st.Micro);
    // Indexed by reflection here but by extraction count above; the test on pm keeps the two uses
    // of FOBS from overwriting each other.
    if (!c.pm) col(a.FOBS, j, n) = it.F2 / v.dl;
  }
}

// 8. The phase trailer: Bragg R, chi2 of the intensities, the sum of the
// observed intensities and RF into the agreement tables.
void phase_trailer(Phase_Pass& c, Phase_Sums& sum) {
  auto& st = state();
  const int n = c.n, S = c.S;
  // The sum is raised to 1 after the message, and that 1 is also what the agreement table records.
  if (std::fabs(sum.Sum_Iobs) < 1.0e-6f) {
    job::Write_Screen_Line_Value("Sum(Iobs)=0 for one of the phases: have you really reflections?", 0, 0.0f, 0);
    sum.Sum_Iobs = 1.0f;
  }
  auto& ag = st.Agreement;
  // Sum of absolute differences over the observed sum, in percent: 120 over 4000 gives 3. The
  // denominator is at least 1, so very small sums cannot inflate the result.
  const float RB = 100.0f * sum.Sum_dI / std::max(1.0f, sum.Sum_Iobs);
  ag.at(ag.R_Bragg, S, n) = RB;
  c.pp.R_Bragg = RB;
  ag.at(ag.Chi2_Int, S, n) = sum.Sum_Chi2;
  ag.at(ag.Sum_Iobs, S, n) = sum.Sum_Iobs;
  ag.at(ag.RF, S, n) = 100.0f * sum.Sum_dF / std::max(1.0f, sum.Sum_Fo);
}

}  // namespace

// Each reflection passes from its items to the window, the corrected position, the points, the
// profile state, the intensities and the outputs; each step reads what the one before set. A
// reflection out of range or excluded leaves no output and adds nothing to the sums. After a stop
// the sums so far are returned with Stopped set, and the agreement tables stay unchanged.
Phase_Sums Phase_Reflection_Treatment(int n, int S) {
  auto& jb = job::Job();
  auto& a = jb.Arrays;
  auto& st = state();
  Phase_Pass c(n, S);
  const auto& pat = c.pat;
  const auto& pp = c.pp;
  const auto& ph = c.ph;
  c.npr = pp.Npr;
  c.npts = point_count(n);
  c.maxreflx = jb.Sizes.MaxREFLX;
  c.obs = !simulated(n);
  c.s = job::Phase_Slot(c.S, c.n, job::phase_slot::kScale).Value;
  c.Z1 = job::Global_Slot(n, job::global_slot::kZero).Value, c.Gd = job::Global_Slot(n, job::global_slot::kSyCos).Value,
  c.Gt = job::Global_Slot(n, job::global_slot::kSySin).Value;
  c.f = jb.Control.Dum == 3 ? 1.0f : 0.0f;
  c.lay = choose_layout(c.npr, ph.Nvk, ph.Jbt, pat.Uni);
  c.sf_store = ph.Isy != 0 && pp.Irf < 1 && pp.Irf != -4;
  c.pm = std::abs(ph.Jbt) == 2;
  c.extract = c.pm && (std::abs(ph.Jvi) == 11 || std::abs(ph.Jvi) == 12);
  c.have_corr = a.CORR.extent(1) >= static_cast<std::size_t>(n);
  // The limit for a usable calculated height is relative to the pattern's largest intensity, so it
  // works for weak and strong patterns alike.
  c.t = 1.0e-6f * st.Max_Intensity[static_cast<std::size_t>(n - 1)];
  c.wdt2 = pat.Wdt * pat.Wdt;
  // The address of the first element is taken only when there is one.
  if (c.npts > 0) c.txv = std::span<const float>(&col(a.TXV, 1, n), static_cast<std::size_t>(c.npts));
  c.tof_table = st.TOF_Flags[static_cast<std::size_t>(n - 1)] && st.Tof_Unit != 0;
  c.micro = (c.npr == 7 || c.npr == 9 || c.npr == 10 || c.npr == 13) && pat.Res != 0;
  Phase_Sums sum;
  job::Shape_Tables(S, n).Shape_Parameter = job::Phase_Slot(c.S, c.n, job::phase_slot::kShape1).Value;
  const int N = reflection_count(n);
  for (int j = 1; j <= N; ++j) {
    // The list holds the reflections of all phases of the pattern, so each call walks it whole and
    // picks its own.
    if (decoded_phase(col(a.IREFS, j, n)) != S) continue;
    Line_Items it = reflection_items(c, j);
    float L = 0.0f, R = 0.0f;
    half_windows(c, it, L, R);
    Reflection_Values v;
    bool asym = false;
    if (!corrected_position(c, it, L, R, v, asym)) continue;
    int first = 0, last = 0;
    point_window(c, v.x, L, R, first, last);
    if (!set_reflection_profile(c, j, it, asym, v)) {
      sum.Stopped = true;
      return sum;
    }
    const float m_mag = job::Reflection_Magnetic(j, n);
    const float G = c.s * it.G0;
    if (c.obs)
      partition_observed(c, it, first, last, asym, m_mag, G, v, sum);
    else
      simulated_values(c, it, m_mag, G, v, sum);
    reflection_outputs(c, j, it, v, sum);
  }
  phase_trailer(c, sum);
  return sum;
}

// When no positive volume is available, the cell volume stands in with both variances 0, so
// Weight_Fractions gives that phase a weight but no uncertainty of its own.
cycle::Volume_Data detail::phase_volume(int m, int n) {
  const cycle::Volume_Data vd = cycle::Phase_Volume_Data(m, n);
  if (vd[0] > 0.0f) return vd;
  return {Cif_Phase_Cell(m, n).Cell_Volume, 0.0f, 0.0f};
}

// Prints what phase_trailer left in the agreement tables and what Weight_Fractions returned, so
// both have to run for the pattern first.
void Write_Bragg_Summary(int n, std::span<const float> w, std::span<const float> sw) {
  const std::string dash = "     -----------------------------------------------------";
  for (int u : {kOut, kSum}) {
    line(u, "");
    line(u, dash);
    put(u, "(A,I3)", {"     BRAGG R-Factors and weight fractions for Pattern #", n});
    line(u, dash);
  }
  auto& ag = state().Agreement;
  for (int S = 1; S <= phase_total(); ++S) {
    const auto& pp = job::Phase_Pattern(S, n);
    if (std::abs(pp.Irf) == 4) continue;
    const auto i = static_cast<std::size_t>(S - 1);
    const float RB = ag.at(ag.R_Bragg, S, n), RF = ag.at(ag.RF, S, n);
    // Phases beyond the end of the spans are printed with a fraction of 0.
    const float W = i < w.size() ? w[i] : 0.0f, sW = i < sw.size() ? sw[i] : 0.0f;
    const cycle::Volume_Data vd = phase_volume(S, n);
    const float V = vd[0], sV = std::sqrt(std::fabs(vd[1]));
    const float ATZ = job::Phase(S).ATZ;
    const std::string name = phase_name(S);
    const int jbt = std::abs(job::Phase(S).Jbt);
    for (int u : {kOut, kSum}) {
      line(u, "");
      put(u, "(A,I3,5X,A)", {" => Phase:", S, name});
      // The types that Weight_Fractions passes over get only their R factor here, without volume
      // or fraction.
      if (jbt == 1 || jbt == 5) {
        put(u, "(A,G10.3)", {" => Magnetic R-factor: ", RB});
      } else {
        put(u, "(A,G10.3,A,F9.3,A,F6.3,A,F7.2,A,F5.2,A)",
            {" => Bragg R-factor: ", RB, "   Vol:", V, "(", sV, ")  Fract(%): ", W, "(", sW, ")"});
        put(u, "(A,G10.3,A,F16.3,A,F7.4)", {" => Rf-factor=", RF, "         ATZ:", ATZ, "   Brindley: ", pp.Brind});
      }
    }
    if (job::Job().Control.Rpa > 0)
      put(kRpa, "(A,I1,2F9.3,4F12.3)", {"BRAG", S, RB, RF, V, W, ATZ, pp.Brind});
  }
}

}  // namespace refine::results
