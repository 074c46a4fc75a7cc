// Agreement statistics of a pattern that depend on the number of refined
// parameters (expected R-factors, chi2, deviance, Durbin-Watson expectation,
// N-sigma of the goodness of fit) and their listing, summary, short-results
// and screen lines. The refined parameters charged to one pattern are
// NPar div NPATT. A zero denominator (no points, N - P = 0, Rexp = 0) gives
// 0 in the field it feeds, never NaN.
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "refine/analysis/analysis.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/cycle_internal.h"
#include "refine/job/job_front_end.h"
#include "refine/pattern/pattern.h"

namespace refine::cycle {

using namespace detail;

namespace {

// Integer division drops the remainder: 25 refined parameters over 3 patterns charge 8 to each. A
// pattern count of zero or less is taken as 1, so the division is always defined.
int charged_parameters() noexcept {
  const auto& j = job::Job();
  const int npatt = j.Sizes.NPATT > 0 ? j.Sizes.NPATT : 1;
  return refined_count() / npatt;
}

// Derives the count-dependent fields from sums already in the block: Rwp, SumwYobsSQ, Deviance and
// Deviance_Offset must be set beforehand. N_Minus_P comes first because Rexp, Dev_Star, DW_Exp and
// GoF_Sigma all use it, and Rexp must precede Chi2.
void fill(Agreement_Block& b, int points, int pn) {
  // The absolute value keeps the square roots below real when parameters outnumber points: 5
  // points and 8 parameters give 3.
  b.N_Minus_P = static_cast<float>(std::abs(points - pn));
  b.Rexp = 100.0f * safe_sqrt(safe_div(b.N_Minus_P, b.SumwYobsSQ));
  b.Dev_Star = safe_div(b.Deviance, b.Deviance_Offset + b.N_Minus_P);
  const auto N = static_cast<float>(points);
  // For 98 points and 1 parameter this is 2 * (97/97 - 3.0902/10) = 1.382. The test on N_Minus_P
  // guards the plain division.
  b.DW_Exp = points > 0 && b.N_Minus_P > 0.0f ? 2.0f * ((N - 1.0f) / b.N_Minus_P - 3.0902f / std::sqrt(N + 2.0f)) : 0.0f;
  // Both R-factors are percentages, so the factor 100 cancels: Rwp 12 and Rexp 8 give r = 1.5 and
  // Chi2 = 2.25.
  const float r = safe_div(b.Rwp, b.Rexp);
  b.Chi2 = r * r;
  // With Chi2 = 2.25 and N_Minus_P = 200 this is 1.25 * 10 = 12.5. Without the test on Rexp, a
  // Chi2 of 0 that only means "no value" would give a negative N-sigma.
  b.GoF_Sigma = b.Rexp != 0.0f ? (b.Chi2 - 1.0f) * std::sqrt(b.N_Minus_P / 2.0f) : 0.0f;
}

std::string r_factors_line(const Agreement_Block& b, int n) {
  return tx::write("(A,2G10.3,A,G10.3,A,F8.4,A,I3)",
                   {" => R-Factors: ", b.Rp, b.Rwp, " Chi2:", b.Chi2, " DW-Stat.:", b.DW_Stat, "   Patt#:", n});
}
// The 26X skip sets DW_Exp roughly beneath the DW_Stat of r_factors_line, as the padded label does
// for Rexp beneath Rwp; change the two layouts together.
std::string expected_line(const Agreement_Block& b) {
  return tx::write("(A,G10.3,26X,F8.4)", {" => Expected :          ", b.Rexp, b.DW_Exp});
}

// What differs in wording between the two blocks. nsigma_layout serves both listing and summary,
// and the rpa strings are the tags that open the kRpa rows.
struct Block_Texts {
  const char* out_heading;
  const char* nsigma_layout;
  const char* rpa_r;
  const char* rpa_c;
  const char* rpa_d;
};

// One block (all points or Bragg points), steps 1 to 8 of the listing order;
// the screen lines only for the all-point block.
void write_block(const Agreement_Block& b, int points, int pn, int n, bool to_out, bool to_sum, int cycle,
                 const std::string& label, bool screen, const Block_Texts& t, Agreement_Block& stored) {
  const auto& c = job::Job().Control;
  if (to_out) {
    put(kOut, "(/,A,I3,/)", {t.out_heading, n});
    line(kOut, r_factors_line(b, n));
    line(kOut, expected_line(b));
    put(kOut, "(A,G10.3,A,G11.4)", {" => Deviance :", b.Deviance, "     Dev*: ", b.Dev_Star});
    // Divides by the number of points, not by N - P, so it is not the square root of Chi2.
    put(kOut, "(A,G9.2,A)",
        {" => GoF-index:", safe_sqrt(safe_div(b.Residual, static_cast<float>(points))), "     Sqrt(Residual/N)"});
  }
  // Screen output depends on this flag alone and appears even when both file flags are off.
  if (screen) {
    job::Write_Screen_Line(r_factors_line(b, n));
    job::Write_Screen_Line(expected_line(b));
  }
  if (to_sum) {
    put(kSum, "(/,A,I3,/)", {t.out_heading, n});
    if (screen) put(kSum, "(A,I3,A,I3)", {"  => Cycle:", cycle, " => MaxCycle:", c.NCY});
  }
  // Signed, unlike N_Minus_P: 5 points and 8 parameters print -3 here, while Rexp was formed with
  // 3.
  const int npc = points - pn;
  if (to_out) put(kOut, "(A,I5)", {" => N-P+C: ", npc});
  if (to_sum) put(kSum, "(A,I5)", {" => N-P+C: ", npc});
  if (to_out)
    put(kOut, "(/,A,/,1X,6G14.4,/)",
        {" =>    SumYdif       SumYobs      SumYcal      SumwYobsSQ     Residual    Condition", b.SumYdif, b.SumYobs,
         b.SumYcal, b.SumwYobsSQ, b.Residual, Run_Statistics().Condition_Number});
  // Computed whatever the output flags, so the field is refreshed even when nothing is printed. It
  // goes to stored because b is read-only; the lines below must therefore read stored.Rexp_Conv,
  // as b may still hold the previous value.
  stored.Rexp_Conv = 100.0f * safe_sqrt(safe_div(b.N_Minus_P, b.SumwYnetSQ));
  const float rc = safe_div(b.Rwp_Conv, stored.Rexp_Conv);
  const float chi2_conv = rc * rc;
  if (to_out) {
    put(kOut, "(/,A,3G10.3,G11.4)",
        {" => Conventional Rietveld Rp,Rwp,Re and Chi2: ", b.Rp_Conv, b.Rwp_Conv, stored.Rexp_Conv, chi2_conv});
    line(kOut, " => (Values obtained using Ynet, but true sigma(y))");
    put(kOut, "(A,2G14.4,/)", {" =>  SumYnet, Sum(w Ynet**2): ", b.SumYnet, b.SumwYnetSQ});
  }
  const char* rline = "(A,G10.3,A,G10.3,A,F8.2,A,G10.3,A,A,A)";
  if (screen) {
    job::Write_Screen_Line_Value(" Conventional Rietveld R-factors for Pattern:", n, 0.0f, 1);
    job::Write_Screen_Line(tx::write("(A,G10.3,A,G10.3,A,F8.2,A,G10.3)",
                                     {" => Rp:", b.Rp_Conv, " Rwp:", b.Rwp_Conv, " Rexp:", stored.Rexp_Conv,
                                      "                        Chi2:", chi2_conv}));
  }
  if (to_sum) {
    put(kSum, "(A,I3)", {" =>  R-factors (not corrected for background) for Pattern:", n});
    put(kSum, rline, {" => Rp:", b.Rp, " Rwp:", b.Rwp, " Rexp:", b.Rexp, " Chi2:", b.Chi2, "  ", label, " refinement"});
    put(kSum, "(A,I3)", {" => Conventional Rietveld R-factors for Pattern:", n});
    put(kSum, "(A,G10.3,A,G10.3,A,F8.2,A,G10.3)",
        {" => Rp:", b.Rp_Conv, " Rwp:", b.Rwp_Conv, " Rexp:", stored.Rexp_Conv, " Chi2:", chi2_conv});
    put(kSum, "(A,G10.3,A,G11.4,/,A,F9.4,A,F10.4)",
        {" => Deviance: ", b.Deviance, "     Dev*  : ", b.Dev_Star, " => DW-Stat.: ", b.DW_Stat, "     DW-exp: ",
         b.DW_Exp});
    // These rows need both the summary flag and a positive Rpa.
    if (c.Rpa > 0) {
      put(kRpa, "(A,4G11.4)", {t.rpa_r, b.Rp, b.Rwp, b.Rexp, b.Chi2});
      put(kRpa, "(A,4G11.4,I8)", {t.rpa_c, b.Rp_Conv, b.Rwp_Conv, stored.Rexp_Conv, chi2_conv, npc});
      put(kRpa, "(A,4G11.4)", {t.rpa_d, b.Deviance, b.Dev_Star, b.DW_Stat, b.DW_Exp});
    }
    if (to_out) put(kOut, t.nsigma_layout, {" => N-sigma of the GoF: ", b.GoF_Sigma});
    put(kSum, t.nsigma_layout, {" => N-sigma of the GoF: ", b.GoF_Sigma});
  }
}

}  // namespace

// Needs the cycle's sums and point counts for pattern n. Both blocks are charged the same
// parameter count, and publishing comes last because it copies the Chi2 and N_Minus_P formed by
// fill.
void Pattern_Agreement_Stats(int n) {
  auto& st = Pattern_Statistics(n);
  const int pn = charged_parameters();
  fill(st.All, st.Points_Refined, pn);
  fill(st.Bragg, st.Points_With_Reflections, pn);
  Publish_Analysis_Statistics(n);
}

void Publish_Analysis_Statistics(int n) {
  // An out-of-range pattern number returns before any statistics are looked up, leaving the
  // analysis data as they were.
  if (n < 1 || n > job::kMaxPatterns) return;
  const auto& st = Pattern_Statistics(n);
  // The analysis counts the points the cycle counted: every non-excluded
  // point when the background model makes points without reflections count,
  // else the points with Bragg contributions.
  const bool all_points = pattern::Pattern_Background_Flags(n).Analytical;
  analysis::Analysis_Items(n).All_Points = all_points;
  const Agreement_Block& b = all_points ? st.All : st.Bragg;
  analysis::Pattern_Statistics_Type& out = analysis::Pattern_Statistics(n);
  out.Rp = b.Rp;
  out.cRp = b.Rp_Conv;
  out.Chi2 = b.Chi2;
  out.Sum_Yobs = b.SumYobs;
  out.Sum_Yobs_Net = b.SumYnet;
  out.SCOR_Berar = Scor(n);
  out.N_B = st.Points_With_Reflections;
  // Taken from the Bragg block, like N_B, even when the R-factors and sums above come from all
  // points.
  out.Degrees_Of_Freedom = st.Bragg.N_Minus_P;
}

// Prints the fields fill derived without recomputing them, so Pattern_Agreement_Stats must have
// run for this pattern first. n counts from 1 and labels needs at least n entries.
void Write_Reliability_Factors(int n, bool to_out, bool to_sum, int cycle, const Method_Labels& labels) {
  auto& st = Pattern_Statistics(n);
  const int pn = charged_parameters();
  const std::string& label = labels[static_cast<std::size_t>(n - 1)];
  // A copy, so that writing Rexp_Conv into st.All cannot alter the values being printed.
  const Agreement_Block all = st.All;
  write_block(all, st.Points_Refined, pn, n, to_out, to_sum, cycle, label, true,
              {" ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:", "(A,F8.3)", "RFAR ", "RFAC ",
               "DEVA "},
              st.All);
  const Agreement_Block bragg = st.Bragg;
  write_block(bragg, st.Points_With_Reflections, pn, n, to_out, to_sum, cycle, label, false,
              {" ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:", "(A,F12.3)", "RFBR ",
               "RFBC ", "DEVB "},
              st.Bragg);
}

}  // namespace refine::cycle
