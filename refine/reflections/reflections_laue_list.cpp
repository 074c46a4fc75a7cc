// Agreement factors and listings of a phase of a Laue pattern: every cycle
// the sums (chi2 with the weights the refinement minimises, RF2w, RF, RF2,
// their fundamental and satellite parts) and the on-line plot; at the end the
// observed/calculated list (.out), the worst-fitting reflections
// (_bad_refl.hkl), the phase's profile file, the Fourier reflection lines of
// layouts 1-5 (.fou), the R-factor block (.out, .sum), the correction list
// "correction_file.inf" and the merging. Factors whose sums are zero, or with
// no more observations than refined atom parameters, are listed as undefined.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "foundations/maths_sort.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/codes/codes_walk.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/reflections/reflections.h"
#include "refine/reflections/reflections_integrated.h"
#include "refine/reflections/reflections_laue.h"
#include "refine/reflections/reflections_laue_detail.h"

namespace refine::reflections {

namespace tio = tavelox::textio;

// Turns the calculated intensities of one phase of a Laue pattern into agreement factors and, on
// the final call, into listings. Laue_Reflection_List checks the indices and runs a Laue_Listing,
// whose Run opens the files, walks the rows, writes the sorted records and then forms the factors
// from the sums. Rows add their intensity to G until one with an observation closes the group, so
// their order matters. Max_Dif_Sigma and Chi2_Intens outlive the object: the final call uses the
// largest residual of the last cycle, and the chi2 of one call can scale the variances of the
// next.
float& Laue_Max_Dif_Sigma() noexcept { return detail::laue_state().Max_Dif_Sigma; }
float Laue_RF_Factor(int p, int n) noexcept {
  if (p < 1 || p > job::kMaxPhases || n < 1 || n > job::kMaxPatterns) return 0.0f;
  // The phase runs fastest: phase p of pattern n is at (p - 1) + kMaxPhases (n - 1), the same
  // formula with which agreement_factors stores it.
  return detail::laue_state().RF[static_cast<std::size_t>(p - 1) + static_cast<std::size_t>(job::kMaxPhases) * static_cast<std::size_t>(n - 1)];
}

namespace {

// These units are not opened in this code. The Fourier unit is tested for being open before it is
// written; the other two are written without a test.
constexpr int kListing = 7, kSummary = 8, kFourier = 9;

// One observed group, kept in memory because the profile file is sorted after the last row. h
// holds the three indices and then ivk.
struct Profile_Record {
  float s = 0, obs = 0, cal = 0, sig = 0, r = 0;
  std::array<int, 4> h{};
  std::string text;
};

// Refined atom parameters of phase p (distinct numbers of its atoms' items).
int refined_atom_parameters(int p) {
  std::vector<int> nums;
  codes::For_Each_Atom_Item(p, [&nums](const codes::Refinable_Item& item) {
    if (const int v = item.Stored_Number(); v > 0) nums.push_back(v);
  });
  // Tied items repeat a number, and unique removes adjacent repeats alone, hence the sort: 7, 3, 7
  // counts as 2.
  std::sort(nums.begin(), nums.end());
  return static_cast<int>(std::unique(nums.begin(), nums.end()) - nums.begin());
}

std::string value_or_undefined(std::optional<float> v) {
  // The word is padded to the ten characters of the number's field, so the columns stay aligned.
  return v ? tio::fmt_g(*v, 10, 3) : std::string(" undefined");
}

std::string extra_text(int row, int n) {
  std::string t(tio::trim_right(Extra_SX_Text(row, n)));
  return t;
}

// The listing of one phase of a Laue pattern: the steps share the files
// opened, the sums over the rows and the records of the profile file.
class Laue_Listing {
 public:
  // The indices are used at once to bind the references, so they must have been checked, as
  // Laue_Reflection_List does. Mode 1 is the final call.
  Laue_Listing(int pattern, int phase, int mode)
      : n(pattern),
        p(phase),
        j(job::Job()),
        a(j.Arrays),
        st(detail::laue_state()),
        pc(job::Pattern(pattern)),
        pp(job::Phase_Pattern(phase, pattern)),
        ph(job::Phase(phase)),
        final_call(mode == 1),
        cry(j.Control.Cry),
        fou(std::abs(pc.Fou)),
        fourier(final_call && pc.Fou != 0 && cry != 0 && tio::unit_is_open(kFourier)) {}

  void Run(int plot) {
    // 1.
    pp.SumF2w_Obs = pp.SumF2w_Obs_Fund = pp.SumF2w_Obs_Sat = 0.0f;
    // Cycle calls collect the maximum anew; the final call keeps it as the threshold of the
    // bad-reflection list.
    if (!final_call) st.Max_Dif_Sigma = 0.0f;
    // When the profile file cannot be opened nothing is summed and the factors of the previous
    // call remain, apart from the weighted sums just cleared.
    if (final_call && !open_files()) return;
    rows();
    if (profile) write_profile_file();
    // 8. On-line plot (at most MaxPOINT points).
    if (plotting) {
      // The count must be stored before the plot is updated.
      j.Sizes.NPTS[static_cast<std::size_t>(n - 1)] = static_cast<int>(points);
      job::Update_Online_Plot(plot);
    }
    if (final_call) close_files();
    // Needs the sums completed by rows; report then prints the results from the members set here.
    agreement_factors();
    if (final_call) {
      report();
      write_correction_list();
    }
  }

 private:
  bool open_files();
  double scale_of(int code) const;
  void rows();
  void row(int r);
  void weigh(double Y, double sig, double s, double& delta, double& v, double& q, std::string& flag, int ivk);
  void fourier_lines(int row, double Y, double sig);
  void write_profile_file();
  void close_files();
  void agreement_factors();
  void report();
  void write_correction_list();

  // Members are initialised in the order of declaration, not of the constructor's list: j comes
  // before cry, and final_call, pc and cry before fourier, which reads them.
  const int n, p;
  job::Job_Data& j;
  job::Dynamic_Arrays& a;
  detail::Laue_State& st;
  job::Pattern_Control& pc;
  job::Phase_Pattern_Control& pp;
  const job::Phase_Control& ph;
  const bool final_call;
  const int cry, fou;
  const bool fourier;
  bool profile = false, bad = false;
  // The rows.
  bool plotting = false;
  std::size_t plot_cap = 0, points = 0;
  std::vector<Profile_Record> records;
  // t is the observation threshold in sigmas, mx the largest |Dif/sigma| known when the walk
  // starts.
  float t = 0.0f, mx = 0.0f;
  // chi sums the weighted squared residuals, sdF and sdI the absolute differences in F and in
  // intensity. The suffix _f marks rows with ivk = 0, _s the others.
  double chi = 0.0, sdF = 0.0, sdI = 0.0, chi_f = 0.0, chi_s = 0.0, sdF_f = 0.0, sdF_s = 0.0, sdI_f = 0.0, sdI_s = 0.0;
  // Weighted sums of squared observations, the denominators of the RF2w factors.
  double sw = 0.0, sw_f = 0.0, sw_s = 0.0;
  // Calculated intensity of the group being collected; zero between groups.
  double G = 0.0;
  // Highest row of the group when it began with a row without observation, 0 otherwise.
  int start = 0;
  const std::array<float, 6>* w6 = nullptr;
  bool chi_scale = false;
  float chi_factor = 1.0f;  // the chi2 of the previous call, which scales the variances
  // The factors.
  std::optional<float> chi2, RF2w, RF, RF2;
  // In the order RF2, RF, RF2w. They start at zero rather than empty, so a part with too small a
  // sum is listed as 0 and not as undefined.
  std::array<std::optional<float>, 3> fund{0.0f, 0.0f, 0.0f}, sat{0.0f, 0.0f, 0.0f};
};

// 2. The profile file, the Fourier phase lines, the listing's header and
// the list of the worst-fitting reflections; false when the profile file
// cannot be opened (the run stopped).
bool Laue_Listing::open_files() {
  if (pc.Prf != 0) {
    if (!job::Open_Run_File_Keeping_Error(11, n, -p) || !tio::unit_is_open(kLaueProfileUnit)) {
      job::Stop_Warning_Message(j.Front_End.Run_Error_Text.trimmed(), 1);
      return false;
    }
    profile = true;
    std::string title(j.Files.Title.trimmed());
    // A leading COMM keyword is cut from the title; the blank after it stays.
    if (title.rfind("COMM", 0) == 0) title = std::string(tio::trim_right(title.substr(4)));
    tio::write_record(kLaueProfileUnit, title);
    tio::write_record(kLaueProfileUnit,
                      " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv"
                      "        Additional information            ");
  }
  if (fou >= 1 && fou <= 2 && cry != 0 && tio::unit_is_open(kFourier)) {
    tio::write_record(kFourier, " Phase no.: " + tio::fmt_i(p, 3));
    tio::write_record(kFourier, " " + std::string(codes::Phase_Areas(p).Phase_Name_Line.trimmed()));
  }
  tio::write_record(kListing, " => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2");
  tio::write_record(kListing, "   h   k   l ivk   cod      Iobs         Ical       Ical(mag)"
                              "     Dif/sig  Flux.Ext.Abs.Eff    Sinthet/lamb     Lambda ");
  // With cry = 4 row() replaces the observations by calculated values, so no list of bad fits is
  // opened.
  if (cry != 4) {
    const std::string code(j.Files.Control_Code.trimmed());
    // A failed opening leaves bad false, and the list is omitted without stopping the run.
    if (tio::open_unit(kLaueBadUnit, code + "_bad_refl.hkl", tio::OpenMode::Write) == 0) {
      bad = true;
      tio::write_record(kLaueBadUnit, "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)");
      tio::write_record(kLaueBadUnit, "  ------------------------------------------------------------");
      tio::write_record(kLaueBadUnit, "  => VMF-file:" + code + ".vmf");
      tio::write_record(kLaueBadUnit, "  => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2");
      tio::write_record(kLaueBadUnit, "   h   k   l ivk   cod       Iobs          Ical       Dif/sig   ");
    }
  }
  return true;
}

// Scales of the data sets (or the domain populations).
double Laue_Listing::scale_of(int code) const {
  const int d = std::abs(code);
  auto& P = j.Phase_Parameters;
  const int N = ph.N_Domains;
  if (N <= 0) return P.slot(p, n, Laue_Scale_Index_Table(d)).Value;
  double pop = 1.0;
  if (d == N) {
    // The last domain has no population of its own: it takes what the others leave. With three
    // domains at 0.2 and 0.3, the third gets 0.5, and an overall scale of 10 gives 5.
    for (int q = 1; q < N; ++q) pop -= P.slot(p, n, Laue_Scale_Index_Table(q + 1)).Value;
  } else if (d >= 1 && d <= 23) {
    // Domain d reads table entry d + 1. Any code not handled here or above leaves pop = 1, the
    // full overall scale.
    pop = P.slot(p, n, Laue_Scale_Index_Table(d + 1)).Value;
  }
  return P.slot(p, n, 1).Value * pop;
}

// 3. to 6. over the phase's rows, from the last.
void Laue_Listing::rows() {
  // One pattern is plotted; a Plot_Pattern below 1 means the first.
  plotting = pc.Ls2 == 4 && pc.Ipr >= 0 && n == std::max(j.Control.Plot_Pattern, 1);
  // Points are bounded by MaxPOINT and by the column length of Y; the bound is 0 when Y has no
  // column n.
  plot_cap = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(j.Sizes.MaxPOINT, 0)),
      a.Y.allocated() && a.Y.extent(1) >= static_cast<std::size_t>(n) ? a.Y.extent(0) : 0);
  t = pp.Rmub;
  mx = st.Max_Dif_Sigma;
  // Static, because w6 keeps a pointer to its values after this method returns. Zero weights stand
  // in for a missing record.
  static const job::Weight_Record kNoWeights{};
  w6 = a.WGHT.allocated() && a.WGHT.size() >= static_cast<std::size_t>(n) ? &a.WGHT(static_cast<std::size_t>(n - 1)).Values
                                                                         : &kNoWeights.Values;
  // The lower limit on the previous chi2 keeps a first or nearly perfect cycle from shrinking the
  // variances to nothing.
  chi_scale = pp.Rmuc > 0.9f && pp.Chi2_Intens > 0.1f;
  chi_factor = pp.Chi2_Intens;
  const int b0 = Integrated_Block_Offset(p, n);
  // Downwards, so that the rows without observation, which have the higher numbers, are in G when
  // the row holding their observation is met. With FOBS negative in rows 3 and 2, row 1 closes a
  // group of three.
  for (int r = b0 + std::max(0, Nrefl_Int(p, n)); r > b0; --r) row(r);
}

// The variance of an observation (the weights the refinement minimises),
// its residual and its sums.
void Laue_Listing::weigh(double Y, double sig, double s, double& delta, double& v, double& q, std::string& flag,
                         int ivk) {
  const std::array<float, 6>& w = *w6;
  // Y is not negative, since row() returns earlier for negative observations; G can be, hence the
  // absolute value under the root.
  const double dF = std::fabs(std::sqrt(Y) - std::sqrt(std::fabs(G))), dI = std::fabs(delta);
  sdF += dF;
  sdI += dI;
  (ivk == 0 ? sdF_f : sdF_s) += dF;
  (ivk == 0 ? sdI_f : sdI_s) += dI;
  if (pc.Iwg == 1) {
    v = pp.Mean_Variance_Int;
  } else if (pc.Iwg == 2) {
    // The weight the refinement minimises, so that the chi2 listed is the one minimised.
    const double P = (2.0 * G + Y) / 3.0;
    // For G = 90, Y = 120 and sig = 5, P = 100 and v = 25 + 100 = 125.
    v = sig * sig + 0.01 * P * P;
  } else if (pc.Iwg == 3) {
    const double x = s;
    // A negative w[2] lowers the weight of small s, down to zero at s = 0; a positive one raises
    // it with s. Within 1e-4 of zero q stays 1.
    if (w[2] < -1.0e-4f) q = 1.0 - std::exp(w[2] * x * x);
    else if (w[2] > 1.0e-4f) q = std::exp(w[2] * x * x);
    const double P = w[5] * Y + (1.0 - w[5]) * G;
    // With w[0] = 0.1, w[5] = 1/3 and the other weights zero this equals the variance of scheme 2.
    v = sig * sig + w[3] + w[4] * x + (w[0] * P) * (w[0] * P) + w[1] * P;
  } else {
    v = sig * sig;
  }
  if (chi_scale) v *= chi_factor;
  // The floor keeps the divisions below, and the one in row(), finite.
  v = std::max(v, 1.0e-10);
  // With Y = 120, delta = 30, v = 125 and q = 1, c2 = 7.2 and f2 = 115.2; alone they would give
  // RF2w = 25 %.
  const double c2 = q * delta * delta / v, f2 = q * Y * Y / v;
  chi += c2;
  sw += f2;
  (ivk == 0 ? chi_f : chi_s) += c2;
  (ivk == 0 ? sw_f : sw_s) += f2;
  // Five blanks mark an observation that entered the sums; row() compares with this exact text
  // before keeping a profile record.
  flag = "     ";
}

// One row: its calculated intensity into the group's sum; an observation
// closes the group (its residual, sums, listing lines and Fourier lines).
void Laue_Listing::row(int r) {
  const std::size_t ri = Row_Index(r, n);
  // 3.
  const auto H = Decode_Reflection_Code(a.IREFS(ri)).H;
  const int ivk = a.IHKL(ri), code = a.ICOD(ri);
  const double sr = scale_of(code);
  // An excluded row, code 0, adds nothing to its group.
  const double Ical = code != 0 ? sr * a.FF(ri) * a.CORR(ri) : 0.0;
  const double Imag = code != 0 ? sr * job::Reflection_Magnetic(r, n) * a.CORR(ri) : 0.0;
  std::string flag = code != 0 ? "     " : " Excl";
  // The row then closes its own group unless Ical is negative, and its residual is no more than
  // rounding.
  if (cry == 4 && code != 0) a.FOBS(ri) = static_cast<float>(Ical);
  G += Ical;
  const float s = REFS(r, 4, n), lam = REFS(r, 5, n);
  // 4.
  if (a.FOBS(ri) < 0.0f) {
    // A negative FOBS marks a row without its own observation. Rows come in descending order, so
    // the first one met is the group's highest.
    if (start == 0) start = r;
    if (final_call)
      tio::write(kListing, "(4i4,i6,13x,f13.4,f14.4,14x,f12.5,a,2f14.5,a)",
                 {H[0], H[1], H[2], ivk, code, static_cast<float>(Ical), static_cast<float>(Imag), a.CORR(ri), flag, s,
                  lam, "  " + extra_text(r, n)});
    // G and start are kept for the row that closes the group.
    return;
  }
  // 5.
  const double Y = a.FOBS(ri), sig = a.SIGM(ri);
  // These values hold for a rejected observation, where delta is set to 0 and rr becomes 0.
  double delta = Y - G, v = 1.0e20, q = 1.0;
  flag = " Excl";
  // With t = 3 and sig = 5, Y = 12 is below 15 and stays out of the sums, the plot and the profile
  // file, though it is still listed.
  if (Y < t * sig || code == 0) {
    delta = 0.0;
  } else {
    if (plotting && points < plot_cap) {
      // A full plot buffer drops the point from the plot; the sums still receive the observation.
      a.TXV(points, static_cast<std::size_t>(n - 1)) = s;
      a.Y(points, static_cast<std::size_t>(n - 1)) = static_cast<float>(Y);
      a.YC(points, static_cast<std::size_t>(n - 1)) = static_cast<float>(G);
      ++points;
    }
    weigh(Y, sig, s, delta, v, q, flag, ivk);
  }
  // Signed residual in units of the weighted sigma: delta = 30 with v = 125 and q = 1 gives 2.68.
  const double rr = delta * std::sqrt(q / v);
  if (!final_call) st.Max_Dif_Sigma = std::max(st.Max_Dif_Sigma, static_cast<float>(std::fabs(rr)));
  if (final_call) {
    if (profile && flag == "     ") {
      Profile_Record rec;
      rec.s = s;
      rec.obs = static_cast<float>(Y);
      rec.cal = static_cast<float>(G);
      rec.sig = static_cast<float>(sig);
      rec.r = static_cast<float>(rr);
      rec.h = {H[0], H[1], H[2], ivk};
      // Cut to 60 characters.
      rec.text = ("  " + extra_text(r, n)).substr(0, 60);
      records.push_back(std::move(rec));
    }
    // This layout takes two lines: the row's own Ical first, then the observation against the
    // whole group's sum G. The other layout puts everything on one line and prints the row's Ical,
    // while Dif/sig comes from G.
    if (pp.iPow == 1) {
      tio::write(kListing, "(4i4,i6,13x,f13.4,f14.4,14x,f12.5,a,2f14.5)",
                 {H[0], H[1], H[2], ivk, code, static_cast<float>(Ical), static_cast<float>(Imag), a.CORR(ri), flag, s, lam});
      tio::write(kListing, "(22x,2f13.4,14x,f14.4)", {static_cast<float>(Y), static_cast<float>(G), static_cast<float>(rr)});
    } else {
      tio::write(kListing, "(4i4,i6,2f13.4,2f14.4,f12.5,a,2f14.5)",
                 {H[0], H[1], H[2], ivk, code, static_cast<float>(Y), static_cast<float>(Ical), static_cast<float>(Imag),
                  static_cast<float>(rr), a.CORR(ri), flag, s, lam});
      // With a maximum of 5, residuals above 3 in size are listed.
      if (bad && std::fabs(rr) > 0.60 * mx)
        tio::write(kLaueBadUnit, "(4i4,i6,2f13.4,f14.4)",
                   {H[0], H[1], H[2], ivk, code, static_cast<float>(Y), static_cast<float>(Ical), static_cast<float>(rr)});
    }
    // Must come before the reset below, since the lines need the group's G and start.
    if (fourier) fourier_lines(r, Y, sig);
  }
  // Also done after a rejected observation, or its intensity would leak into the next group.
  G = 0.0;
  start = 0;
}

// 6. Fourier lines of the group's rows.
void Laue_Listing::fourier_lines(int row, double Y, double sig) {
  // The observation is shared among the group's rows in proportion to their calculated
  // intensities, so one factor scales every amplitude. Y = 120 and G = 90 give f = 1.155, and Fc =
  // 10 becomes Fo = 11.55.
  const double f = G > 0.0 ? std::sqrt(Y / G) : 1.0;
  // Covers the group from its highest row down to the one with the observation; a single-row group
  // has start = 0.
  for (int m = start != 0 ? start : row; m >= row; --m) {
    const std::size_t rm = Row_Index(m, n);
    if (a.ICOD(rm) == 0) continue;
    const auto Hm = Decode_Reflection_Code(a.IREFS(rm)).H;
    const double Fc = std::sqrt(std::max(a.FF(rm), 0.0f));
    const double Fo = Fc * f;
    // Radians to degrees.
    const double phi = a.FHASEN(rm) * 57.29578;
    const double den = 2.0 * Y * scale_of(a.ICOD(rm)) * a.CORR(rm);
    // An observation of zero has no relative sigma: the floor holds.
    const double sF = std::max(0.001 * Fo, den > 0.0 ? sig * f / den : 0.0);
    const float x = REFS(m, 4, n);
    const auto fl = [](double z) { return static_cast<float>(z); };
    switch (fou) {
      case 1: tio::write(kFourier, "(3i5,4f10.4)", {Hm[0], Hm[1], Hm[2], fl(Fc), fl(phi), fl(Fo), fl(sF)}); break;
      case 2: tio::write(kFourier, "(3i4,2f8.2)", {Hm[0], Hm[1], Hm[2], fl(Fo), fl(sF)}); break;
      case 3: tio::write(kFourier, "(3i4,3f10.4,f8.5)", {Hm[0], Hm[1], Hm[2], a.ASFA(rm), a.BSFA(rm), fl(Fo), x}); break;
      case 4: tio::write(kFourier, "(3i4,3f12.4)", {Hm[0], Hm[1], Hm[2], fl(Fo), fl(Fc), fl(phi)}); break;
      case 5: tio::write(kFourier, "(3i4,5f14.6)", {Hm[0], Hm[1], Hm[2], fl(Fc), fl(phi), fl(Fo), fl(sF), x}); break;
      default: break;
    }
  }
}

// 7. The profile file's records by increasing sin(theta)/lambda.
void Laue_Listing::write_profile_file() {
  std::vector<float> keys(records.size());
  for (std::size_t k = 0; k < records.size(); ++k) keys[k] = records[k].s;
  std::vector<int> idx(records.size());
  // The permutation counts from 1, hence the k - 1 when a record is fetched.
  for (std::size_t k = 0; k < idx.size(); ++k) idx[k] = static_cast<int>(k) + 1;
  if (!records.empty()) tavelox::maths::SORT_R(keys, static_cast<int>(keys.size()), idx);
  for (int k : idx) {
    const Profile_Record& rec = records[static_cast<std::size_t>(k - 1)];
    tio::write(kLaueProfileUnit, "(f12.5,4f12.2,3i4,i5,a)",
               {rec.s, rec.obs, rec.cal, rec.sig, rec.r, rec.h[0], rec.h[1], rec.h[2], rec.h[3], rec.text});
  }
}

// 9. The merging report, the files closed, the merged magnetic intensities.
void Laue_Listing::close_files() {
  // Waits for the last phase, and is written while the Fourier unit is open.
  if (pc.Fou == 5 && cry != 0 && p == j.Control.Nph && tio::unit_is_open(kFourier)) Write_Merging_Report(kFourier, 1);
  if (bad) job::Close_Result_Unit(kLaueBadUnit);
  if (profile) job::Close_Result_Unit(kLaueProfileUnit);
  if ((std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 5) && ph.Mag_Merge) {
    float rf = 0.0f;
    Write_Merged_Intensities(n, p, rf);
  }
}

// 10. Agreement factors.
void Laue_Listing::agreement_factors() {
  const int Nobs = pp.Nobs_Int;
  const int P = refined_atom_parameters(p);
  auto ratio = [](double num, double den) -> std::optional<float> {
    // The negated test also treats a NaN sum as undefined.
    if (!(den > 0.0)) return std::nullopt;
    return static_cast<float>(100.0 * num / den);
  };
  auto root_ratio = [](double num, double den) -> std::optional<float> {
    if (!(den > 0.0)) return std::nullopt;
    return static_cast<float>(100.0 * std::sqrt(num / den));
  };
  pp.SumF2w_Obs = static_cast<float>(sw);
  pp.SumF2w_Obs_Fund = static_cast<float>(sw_f);
  pp.SumF2w_Obs_Sat = static_cast<float>(sw_s);
  // chi = 180 with 100 observations and 10 parameters gives 2.0. Without a positive number of
  // degrees of freedom chi2 stays undefined.
  if (Nobs > P) chi2 = static_cast<float>(chi / (Nobs - P));
  // The chi2 kept for the next call's scaling is that of the variances as
  // given: kept with the variances already scaled, it would divide itself
  // out and the next scaling would swing between two values for ever.
  pp.Chi2_Intens = chi2.value_or(0.0f) * (chi_scale ? chi_factor : 1.0f);
  // chi, sw, sdF and sdI come from this walk, but SumF_Obs and SumF2_Obs are read from the phase
  // record. They must cover the same observations for RF and RF2 to be meaningful.
  RF2w = root_ratio(chi, sw), RF = ratio(sdF, pp.SumF_Obs), RF2 = ratio(sdI, pp.SumF2_Obs);
  // Stored as 0 when undefined, so a reader of R_Bragg cannot tell this from a perfect fit.
  pp.R_Bragg = RF2.value_or(0.0f);
  st.RF[static_cast<std::size_t>(p - 1) + static_cast<std::size_t>(job::kMaxPhases) * static_cast<std::size_t>(n - 1)] = RF.value_or(0.0f);
  if (ph.Nvk != 0) {
    // At or below this sum the initial zeros remain.
    if (pp.SumF_Obs_Fund > 1.0f)
      fund = {ratio(sdI_f, pp.SumF2_Obs_Fund), ratio(sdF_f, pp.SumF_Obs_Fund), root_ratio(chi_f, sw_f)};
    if (pp.SumF_Obs_Sat > 1.0f)
      sat = {ratio(sdI_s, pp.SumF2_Obs_Sat), ratio(sdF_s, pp.SumF_Obs_Sat), root_ratio(chi_s, sw_s)};
  }
}

// 11. Report.
void Laue_Listing::report() {
  for (int u : {kListing, kSummary}) {
    tio::write_record(u, "");
    tio::write_record(u, "     -----------------------------------------------------");
    tio::write_record(u, "     R-Factors and Chi2 for Integrated Intensity Pattern #" + tio::fmt_i(n, 3));
    tio::write_record(u, "     -----------------------------------------------------");
  }
  for (int u : {kSummary, kListing}) {
    tio::write_record(u, " => Phase:" + tio::fmt_i(p, 3));
    tio::write_record(u, " =>    RF2 -factor : " + value_or_undefined(RF2));
    tio::write_record(u, " =>    RF2w-factor : " + value_or_undefined(RF2w));
    // The factor on F is left out when |iPow| is 2 or more.
    if (std::abs(pp.iPow) < 2) tio::write_record(u, " =>    RF  -factor : " + value_or_undefined(RF));
    tio::write_record(u, " =>    Chi2(Intens): " + value_or_undefined(chi2));
  }
  if (std::abs(pp.iPow) < 2 && ph.Nvk != 0) {
    const auto lines = [&](int u, const char* kind, const std::array<std::optional<float>, 3>& v) {
      const std::string k(kind);
      tio::write_record(u, " =>    RF2 - " + k + " reflections: " + value_or_undefined(v[0]));
      tio::write_record(u, " =>    RF  - " + k + " reflections: " + value_or_undefined(v[1]));
      tio::write_record(u, " =>    RF2w- " + k + " reflections: " + value_or_undefined(v[2]));
    };
    lines(kSummary, "fundamental", fund);
    lines(kListing, "fundamental", fund);
    lines(kSummary, "satellite  ", sat);
    lines(kListing, "satellite  ", sat);
  }
}

// 12. The correction list of the last Laue phase calculated.
void Laue_Listing::write_correction_list() {
  const Laue_Correction_Lists_Type& L = st.Lists;
  int u = -1;
  // Takes the first closed unit from 60 to 98; if none is free u stays -1 and the list is skipped.
  for (int k = 60; k < 99 && u < 0; ++k)
    if (!tio::unit_is_open(k)) u = k;
  if (u > 0 && tio::open_unit(u, "correction_file.inf", tio::OpenMode::Write) == 0) {
    tio::write_record(u, "   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction");
    // Count is bounded by the length of Wavelength alone, so the other columns must be at least as
    // long.
    const int cnt = std::clamp(L.Count, 0, static_cast<int>(L.Wavelength.size()));
    std::vector<int> idx(static_cast<std::size_t>(cnt));
    for (int k = 0; k < cnt; ++k) idx[static_cast<std::size_t>(k)] = k + 1;
    // Lines come by increasing wavelength; idx counts from 1, like the columns that
    // Laue_Corrections fills.
    if (cnt > 0) tavelox::maths::SORT_R(L.Wavelength, cnt, idx);
    for (int k : idx) {
      const std::size_t e = static_cast<std::size_t>(k - 1);
      tio::write(u, "(3i4,5f12.5)",
                 {L.Hkl[e][0], L.Hkl[e][1], L.Hkl[e][2], L.Wavelength[e], L.Flux[e], L.Absorption[e], L.Efficiency[e],
                  L.Extinction[e]});
    }
    job::Close_Result_Unit(u);
  }
}

}  // namespace

// Invalid indices, or an FF without a column for the pattern, return without output and leave the
// stored factors as they were.
void Laue_Reflection_List(int n, int p, int mode, int plot) {
  job::Job_Data& j = job::Job();
  auto& a = j.Arrays;
  if (n < 1 || n > job::kMaxPatterns || p < 1 || p > job::kMaxPhases || !a.FF.allocated() ||
      a.FF.extent(1) < static_cast<std::size_t>(n))
    return;
  Laue_Listing(n, p, mode).Run(plot);
}

}  // namespace refine::reflections
