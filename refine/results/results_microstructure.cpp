// The microstructure file (.mic) of a phase refined with an instrumental
// resolution: per reflection the observed and instrumental Gaussian and
// Lorentzian widths, the sample integral breadths (Gaussian, Lorentzian and
// the Voigt breadth of de Keijser et al., J. Appl. Cryst. 15 (1982) 308), the
// apparent size by the Scherrer formula and the maximum strain, and at the end
// the averages over the directions. Widths in degrees 2theta, breadths in
// 1/angstrom x 1000, sizes in angstroms, strains x 10000.
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/profiles/profiles_broadening.h"
#include "refine/profiles/profiles_functions.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final_internal.h"

namespace refine::results {

using namespace detail;

namespace {

namespace t = tavelox::textio;

constexpr float kPi = 3.1415927f;
// The square root of pi / ln 2. Half of it, about 1.0645, is the ratio of integral breadth to full
// width at half maximum for a Gaussian.
constexpr float kSqrtPiOverLn2 = 2.1289341f;
constexpr float kDeg = 0.017453292f;

// The phase's anisotropic broadening matrix from its items 6..11 (the
// metric coefficients A, B, C, D, E, F), both triangles filled.
profiles::Metric_Coefficients broadening_matrix(int S, int n) noexcept {
  profiles::Metric_Coefficients v{};
  v[0][0] = job::Phase_Slot(S, n, job::phase_slot::kCellA).Value;
  v[1][1] = job::Phase_Slot(S, n, job::phase_slot::kCellB).Value;
  v[2][2] = job::Phase_Slot(S, n, job::phase_slot::kCellC).Value;
  // The off-diagonal coefficients go in by index pair: D to (1,2), E to (0,2) and F to (0,1), each
  // mirrored so that the matrix is symmetric.
  v[1][2] = v[2][1] = job::Phase_Slot(S, n, job::phase_slot::kCellD).Value;
  v[0][2] = v[2][0] = job::Phase_Slot(S, n, job::phase_slot::kCellE).Value;
  v[0][1] = v[1][0] = job::Phase_Slot(S, n, job::phase_slot::kCellF).Value;
  return v;
}

}  // namespace

// Integral breadth of a pseudo-Voigt of full width h and Lorentzian fraction eta, in the unit of
// h. The limits check the formula: eta = 0 gives about 1.0645 h, the Gaussian ratio, and eta = 1
// gives pi / 2 h, the Lorentzian one.
float Pseudo_Voigt_Breadth(float h, float eta) noexcept {
  return 0.5f * h / (eta / kPi + (1.0f - eta) / kSqrtPiOverLn2);
}

float De_Keijser_Breadth(float beta_g, float beta_l) noexcept {
  // Without a usable Gaussian part, NaN included, the ratio k below cannot be formed and the
  // profile counts as purely Lorentzian.
  if (!(beta_g > 1.0e-8f)) return beta_l;
  const float k = std::fabs(beta_l / (1.7724539f * beta_g));
  // With k = 0 the denominator is 0.5 * sqrt(4) = 1 and the result is beta_g. For growing k the
  // linear term nearly cancels the square root and the result tends to beta_l, so the formula
  // joins both pure cases.
  return beta_g / ((-0.88622695f - 0.234f * std::exp(-2.176f * k)) * k + 0.5f * std::sqrt(kPi * k * k + 4.0f));
}

bool Open_Microstructure_File(int n, int S) {
  const bool opened = job::Open_Run_File_Keeping_Error(24, n, S);
  auto& fe = job::Job().Front_End;
  // Both the returned flag and the state of the unit must agree before records are written. On
  // failure the stored run error text is shown as a warning, and the caller learns from the false
  // result that there is no file.
  if (!opened || !t::unit_is_open(kMicUnit)) {
    job::Stop_Warning_Message(fe.Run_Error_Text.trimmed(), 1);
    return false;
  }
  return true;
}

// Uni selects the heading: 1 gets a single notice, 0 the full explanation and the column titles,
// and other values write nothing at all.
void Write_Microstructure_Header(int n, int S) {
  const int uni = job::Pattern(n).Uni;
  const int u = kMicUnit;
  if (uni == 1) {
    line(u, "!   Microstructural analysis not available at present for T.O.F.");
    return;
  }
  if (uni != 0) return;
  // Cut and then padded to exactly 30 characters, so the field has the same width for short and
  // long names.
  std::string name(codes::Phase_Areas(S).Phase_Name_Line.view().substr(0, 30));
  name.resize(30, ' ');
  line(u, "!  MICRO-STRUCTURAL ANALYSIS FROM ZENTHROP (still under development!)");
  line(u, "!  ==================================================================");
  put(u, "(A,I3,A,I3,1X,A)", {"!  Pattern No:", n, " Phase No: ", S, name});
  line(u, "!  Code of VMF-file: " + std::string(job::Job().Files.Control_Code.view()));
  line(u, "!  Date and Time   : " + std::string(job::Job().Files.Date_Line.view()));
  static constexpr std::string_view kTexts[] = {
      "!  Micro-structural analysis based in the parameters used in the input control file VMF",
      "!  The values are given for each individual reflection in order to take into account eventual anisotropic "
      "broadening",
      "!  In some cases the comment \"<- Resolution limited\" appears, this means that the reflection is not broadened",
      "!  In such a case the items are: s, HGo, HGi, HLo, HLi, HG^2, HL, h, k, l, ivk",
      "!  If negative values for HG^2 or HL are calculated, the resolution may be wrong",
      "!   ",
      "!  A summary of Micro-structural model is given at the end of the file.",
      "!  FWHM (HG, HL, ...) are given in the same unit as that of the scattering variable",
      "!  Integral breadths (Beta) are given in reciprocal lattice units (1/angstroms) x 1000",
      "!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)",
      "!  Strains are given in %% (x 10000) (Strain= e = 1/2 * beta * d)",
      "!  The strain here correspond to 1/4 of the apparent strain defined by Stokes and Wilson",
      "!  It is the so-called Maximum (upper limit) strain, related by a constant factor to the ",
      "!  root-mean-square-strain (RMSS). In case of Gaussian distribution; e(RMS)=SQRT(2/pi) e ",
      "!",
      "!  An apparent size equal to 99999 means no size broadening",
      "!  The following items are output:",
      "!     s=1/d : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM    ",
      "!                                    HLo, HLi: observed and instrumental Lorentzian FWHM    ",
      "!     betaG, betaL, beta: Gaussian, Lorentzian and total Sample Integral Breadth   ",
      "!      ",
      "!     \"beta\" is calculated using the De Keijser formula (J.Appl.Cryst. 1982, 15, 308-31)  ",
      "!     For internal calculations we use beta_TCH  (see below)  ",
      "!      ",
      "!     betaVo, HpVo,  eta: Integral Breadth, FWHM and eta values of the total observed pseudo-Voigt profile ",
      "!      ",
      "!     The apparent sizes/strains are calculated for each reflection using the formula:  ",
      "!      ",
      "!      App-size (Angstroms) =  1/(Beta-size)",
      "!      Max-strain (%%) =  1/2 (Beta-strain) * d(hkl) = 1/4 eta(app-strain Stokes-Wilson)",
      "!      ",
      "!      (Beta-size) is obtained from the size parameters contributing to the FWHM:",
      "!              FWHM^2 (G-size) = Hgz^2 = IG/cos^2(theta)",
      "!              FWHM   (L-size) = Hlz   = ( Y + F(Sz))/cos(theta) ",
      "!     (Beta-strain) is obtained from the strain parameters contributing to the FWHM: ",
      "!              FWHM^2 (G-strain) = Hgs^2 =   = (U+[(1-z)DST]^2) tan^2(theta) ",
      "!              FWHM   (L-strain) = Hls   = (X+ z DST) tan(theta) ",
      "!      ",
      "!       In both cases (H,eta) are calculated from TCH formula and then Beta-pV is calculated",
      "!                beta-pV= 0.5*H/( eta/pi+(1.0-eta)/sqrt(pi/Ln2))",
      "!      ",
      "!      The standard deviations appearing in the global average apparent size and strain is",
      "!      calculated using the different reciprocal lattice directions. ",
      "!      It is a measure of the degree of anisotropy, not of the estimated error!",
      "!      ",
      "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain    h "
      "    k     l     twtet/TOF       HpVo     eta     Icalc     Iobs   Beta_TCH",
  };
  for (std::string_view s : kTexts) line(u, s);
}

void Write_Microstructure_Line(int n, int j, float icalc, float iobs, double& sum_size, double& sum_strain,
                               double& sum_size2, double& sum_strain2, bool& no_size, bool& no_strain) {
  no_size = no_strain = false;
  const Reflection_Items r = Reflection_Items_Of(n, j);
  const int S = r.Phase;
  if (S < 1 || S > job::kMaxPhases) return;
  const auto& pat = job::Pattern(n);
  const int uni = pat.Uni;
  const int u = kMicUnit;
  const float d = r.d;
  const float s = safe_div(1.0f, d);
  float HGo = r.HalfG, HLo = r.HalfL, HGi = 0.0f, HLi = 0.0f;
  if (uni == 0) {
    // For Uni 0 the instrumental Gaussian term is held as a squared width and needs the root,
    // while the Lorentzian one is already a width. HGo and HLo are used as stored.
    HGi = std::sqrt(std::fabs(r.GGI));
    HLi = r.CCI;
  } else if (uni == 1) {
    const auto& res = job::Resolution(n);
    // For Uni 1 HalfG is a variance. The factor 2.35482 is 2 sqrt(2 ln 2), which turns a standard
    // deviation into a full width at half maximum; the instrumental variance is a polynomial in d
    // squared, and the Lorentzian width one in d.
    HGo = 2.35482f * std::sqrt(std::fabs(HGo));
    HGi = 2.35482f * std::sqrt(std::fabs(res.Sig0_i + d * d * (res.Sig1_i + res.Sig2_i * d * d)));
    HLi = res.Gamma0_i + res.Gamma1_i * d + res.Gamma2_i * d * d;
  }
  // Gaussian widths combine in quadrature and Lorentzian widths add linearly, so the sample's part
  // is a difference of squares for the first and a plain difference for the second. HG2 therefore
  // stays a squared width.
  const float HG2 = HGo * HGo - HGi * HGi;
  const float HL = HLo - HLi;
  // Satellite reflections have non-integer indices, so the full record prints Hr with two decimals
  // for them instead of the integers h, k and l.
  const bool vec = job::Phase(S).Nvk != 0 && r.ivk != 0;
  // The buffer keeps its capacity from one reflection to the next; each branch clears it before
  // building its record.
  static thread_local std::string b;
  // An observed width below the instrumental one leaves no sample broadening to analyse. HGo =
  // 0.10 with HGi = 0.12 gives HG2 = 0.0100 - 0.0144 = -0.0044: the short record is written and
  // both flags are raised, which keeps the reflection out of the averages.
  if (HG2 < 0.0f || HL < 0.0f) {
    b.clear();
    for (float x : {s, HGo, HGi, HLo, HLi, HG2, HL}) t::put_f(b, x, 8, 4);
    t::put_i(b, r.h, 6);
    t::put_i(b, r.k, 6);
    t::put_i(b, r.l, 6);
    t::put_i(b, r.ivk, 6);
    b += " <- Resolution limited";
    line(u, b);
    no_size = no_strain = true;
    return;
  }
  const float betaVo_deg = Pseudo_Voigt_Breadth(r.H, r.Gam);
  float Hs = 0.0f, eta_s = 0.0f;
  profiles::TCH_FWHM_Eta(std::sqrt(std::fabs(HG2)), HL, Hs, eta_s);
  const float betaTCH_deg = Pseudo_Voigt_Breadth(Hs, eta_s);
  const auto v = broadening_matrix(S, n);
  const float m = s * s;
  float dst2 = 0.0f, fsz = 0.0f;
  const std::array<float, 3>& hr = r.Hr;
  // These two calls fill dst2 and fsz, the anisotropic strain and size terms of this reflection.
  // dst2 is a squared quantity: the Lorentzian strain width below takes its root, while the
  // Gaussian one uses it inside a root.
  profiles::STRAIN(n, j, hr[0], hr[1], hr[2], S, dst2, m, v);
  profiles::Size_Broadening_Refl(n, j, 1, hr[0], hr[1], hr[2], S, fsz, m, v);
  if (uni != 0) return;
  float gS = 0.0f, lS = 0.0f;
  // A special reflection has two extra terms of its own in the phase's slots. The bound tests the
  // higher of the two, Icod + 4, so both reads stay inside the block; other reflections keep
  // zeros.
  if (r.Special && r.Icod >= 1 &&
      r.Icod + 4 <= job::kPhaseSlots) {            // slot-literal-ok: offset in the special reflection's block
    gS = job::Phase_Slot(S, n, r.Icod + 3).Value;  // slot-literal-ok: offset in the special reflection's block
    lS = job::Phase_Slot(S, n, r.Icod + 4).Value;  // slot-literal-ok: offset in the special reflection's block
  }
  // Position is the full scattering angle in degrees, so half of it, in radians, is theta.
  const float th = 0.5f * r.Position * kDeg;
  const float c = std::cos(th), tn = std::tan(th);
  const float U = job::Phase_Slot(S, n, job::phase_slot::kU).Value,
              X = job::Phase_Slot(S, n, job::phase_slot::kX).Value,
              Y = job::Phase_Slot(S, n, job::phase_slot::kY).Value,
              z = job::Phase_Slot(S, n, job::phase_slot::kLorentzStrain).Value,
              IG = job::Phase_Slot(S, n, job::phase_slot::kGaussSize).Value;
  // Size widths vary as 1 / cos(theta) and strain widths as tan(theta), which is how the two
  // effects are separated. z shares the anisotropic strain: z goes to the Lorentzian width and 1 -
  // z to the Gaussian one.
  const float Hlz = safe_div(Y + fsz + lS, c);
  const float Hls = (X + z * std::sqrt(std::fabs(dst2))) * tn;
  const float Hgs = tn * std::sqrt(std::fabs(gS + dst2 * (1.0f - z) * (1.0f - z) + U));
  const float Hgz = safe_div(std::sqrt(std::fabs(IG)), c);
  float He = 0.0f, eta_e = 0.0f, Hz = 0.0f, eta_z = 0.0f;
  // When both widths are practically zero the combination is skipped. The total width then stays
  // 0, the breadth derived from it is 0 too, and the effect is reported as absent.
  if (std::fabs(Hgs) + std::fabs(Hls) >= 1.0e-6f) profiles::TCH_FWHM_Eta(Hgs, Hls, He, eta_e);
  if (std::fabs(Hgz) + std::fabs(Hlz) >= 1.0e-6f) profiles::TCH_FWHM_Eta(Hgz, Hlz, Hz, eta_z);
  // Converts a breadth on the 2theta scale in radians to reciprocal length: from s = 2 sin(theta)
  // / lambda follows ds = cos(theta) d(2theta) / lambda.
  const float q = safe_div(c, pat.Lambda1);
  // 0.018578455 is the Gaussian breadth ratio 1.0645 times degrees to radians; 0.027415568 below
  // is pi / 2 times the same conversion. The breadths thus come straight from widths in degrees.
  const float g1 = 0.018578455f * HGo, g2 = 0.018578455f * HGi;
  float betaG = q * std::sqrt(std::fabs(g1 * g1 - g2 * g2));
  float betaL = 0.027415568f * HL * q;
  float betaVo = betaVo_deg * kDeg * q;
  float betaTCH = betaTCH_deg * kDeg * q;
  float beta = De_Keijser_Breadth(betaG, betaL);
  const float beta_z = Hz > 0.0f ? Pseudo_Voigt_Breadth(Hz, eta_z) * kDeg * q : 0.0f;
  float size = 99999.0f;
  // Below this limit the size stays at 99999, the printed mark for no size broadening, and is left
  // out of the sums so that it cannot swamp the average. A breadth of 0.002 gives 1 / 0.002 = 500
  // angstroms.
  if (beta_z < 1.0e-5f) {
    no_size = true;
  } else {
    size = 1.0f / beta_z;
    sum_size += size;
    sum_size2 += static_cast<double>(size) * size;
  }
  const float beta_e = He > 0.0f ? Pseudo_Voigt_Breadth(He, eta_e) * kDeg * q : 0.0f;
  float strain = 0.0f;
  if (beta_e < 1.0e-5f) {
    no_strain = true;
  } else {
    // Half the breadth times d, scaled by 10000 for printing: a breadth of 0.001 at d = 2 gives
    // 0.5 * 0.001 * 2 * 10000 = 10.
    strain = 0.5f * beta_e * d * 10000.0f;
    sum_strain += strain;
    sum_strain2 += static_cast<double>(strain) * strain;
  }
  // The factor 1000 is for the printed columns only. It comes after the size, the strain and the
  // De Keijser breadth, which need the values in 1/angstrom.
  betaG *= 1000.0f;
  betaL *= 1000.0f;
  beta *= 1000.0f;
  betaVo *= 1000.0f;
  betaTCH *= 1000.0f;
  b.clear();
  for (float x : {s, HGo, HGi, HLo, HLi, betaG, betaL, beta, betaVo}) t::put_f(b, x, 10, 4);
  t::put_f(b, size, 10, 2);
  t::put_f(b, strain, 10, 4);
  if (vec) {
    for (float x : hr) t::put_f(b, x, 6, 2);
  } else {
    t::put_i(b, r.h, 6);
    t::put_i(b, r.k, 6);
    t::put_i(b, r.l, 6);
  }
  b += "  ";
  for (float x : {r.Position, r.H, r.Gam}) t::put_f(b, x, 8, 4);
  t::put_f(b, icalc, 10, 2);
  t::put_f(b, iobs, 10, 2);
  t::put_f(b, betaTCH, 10, 4);
  line(u, b);
}

// Size and strain have separate counts because a reflection can show one effect and not the other.
// Each count is the divisor for its own sums in the summary.
void Write_Microstructure_Line(int n, int j, float icalc, float iobs, Microstructure_Sums& sums) {
  bool no_size = false, no_strain = false;
  Write_Microstructure_Line(n, j, icalc, iobs, sums.Size, sums.Strain, sums.Size2, sums.Strain2, no_size, no_strain);
  if (!no_size) ++sums.Ns;
  if (!no_strain) ++sums.Ne;
}

void Write_Microstructure_Summary(int n, int S, const Microstructure_Sums& sums) {
  const int u = kMicUnit;
  if (!t::unit_is_open(u)) return;
  // The averages are written only for profile function 7. For another one the file is still closed
  // at the end.
  if (job::Phase_Pattern(S, n).Npr == 7) {
    line(u, "");
    if (sums.Ns < 1) {
      line(u, "  Average apparent size cannot be calculated (no size broadening)! ");
      line(u, "  Possible reasons: (1) The broadening of reflections is resolution limited");
      line(u, "                    (2) No size parameter has been refined");
      line(u, "                    (3) The resolution function is not properly given");
    } else {
      const double N = sums.Ns, m = sums.Size / N;
      const auto mean = static_cast<float>(m);
      // Spread about the mean from the running sums, so the reflections need not be kept. Sizes
      // 400 and 600 give a mean of 500 and sqrt(260000 - 250000) = 100. For equal values rounding
      // can make the difference slightly negative, hence the fabs.
      const auto sg = static_cast<float>(std::sqrt(std::fabs(sums.Size2 / N - m * m)));
      put(u, "(A,F9.2,A,F9.2,A)", {"  Average apparent size   and standard deviation (anisotropy): ", mean, " (", sg, ")"});
    }
    if (sums.Ne < 1) {
      line(u, "");
      line(u, "  Average apparent strain cannot be calculated! ");
      line(u, "  Possible reasons: (1) The broadening of reflections is resolution limited");
      line(u, "                    (2) No strain parameter has been refined");
      line(u, "                    (3) The resolution function is not properly given");
    } else {
      const double N = sums.Ne, m = sums.Strain / N;
      const auto mean = static_cast<float>(m);
      const auto sg = static_cast<float>(std::sqrt(std::fabs(sums.Strain2 / N - m * m)));
      put(u, "(A,F9.4,A,F9.4,A)", {"  Average maximum strain and standard deviation (anisotropy): ", mean, " (", sg, ")"});
    }
  }
  // The unit is closed here on both paths, with or without averages, so the summary has to be the
  // last thing written for the phase.
  job::Close_Result_Unit(u);
}

}  // namespace refine::results
