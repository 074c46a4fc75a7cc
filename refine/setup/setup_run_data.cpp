// Observed data of a pattern at set-up: the data file read (or the grid of a
// pattern calculation built), the analytic intensity correction of a type-2
// .cor file with its variance propagated to first order from the sigma of
// every coefficient, var(Y/S) = VAR/S^2 + Y^2 var(S)/S^4, the weighting
// adjustments and the range lines of the listing and the summary.
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "refine/data/data_patterns.h"
#include "refine/setup/setup_run.h"
#include "refine/setup/setup_run_detail.h"

namespace refine::setup {

using namespace run_detail;

// Evaluates the correction S at x and its variance V. Coefficients are numbered from 1, with
// values in Cor_Y and sigmas in Cor_X, and their errors add as squares with no covariance terms.
// Any mode other than 1 or 2 yields S = 1, V = 0, which leaves a point unchanged.
Correction_Value Type2_Correction(int n, double x) {
  const job::Pattern_Control& p = job::Pattern(n);
  const int N = std::clamp(p.Cor_Count, 0, kMaxCorrections);
  auto c = [&](int j) { return static_cast<double>(p.Cor_Y[static_cast<std::size_t>(j - 1)]); };
  auto s = [&](int j) { return static_cast<double>(p.Cor_X[static_cast<std::size_t>(j - 1)]); };
  Correction_Value r{0.0, 0.0};
  // var(S) = sum_j (dS/dc_j sigma_j)^2.
  auto add = [&](double dS, int j) { r.V += (dS * s(j)) * (dS * s(j)); };
  const int mode = Run_State().Correction_Mode[ix(n)];
  if (mode != 1 && mode != 2) return {1.0, 0.0};
  if (mode == 1) {
    double xp = 1.0;
    // Polynomial S = c1 + c2 x + c3 x^2 + ...; xp holds x^(j-1), which is also dS/dc_j. With no
    // coefficients S stays 0, and the caller stops on that.
    for (int j = 1; j <= N; ++j, xp *= x) {
      r.S += c(j) * xp;
      add(xp, j);
    }
    return r;
  }
  // This form needs its first three coefficients and divides by powers of x, so NaN marks the
  // undefined case for the caller's isfinite test.
  if (N < 3 || x == 0.0) return {std::nan(""), 0.0};
  const double x2 = x * x;
  const double g = std::exp(-c(3) / x2) / (x2 * x2 * x);
  r.S = c(1) + c(2) * g;
  add(1.0, 1);
  add(g, 2);
  // c3 sits in the exponent of g = exp(-c3/x^2)/x^5, so its derivative is -c2 g/x^2.
  add(-c(2) * g / x2, 3);
  // Further terms come in pairs c(2k+2) exp(-c(2k+3) x^2). A last coefficient without a partner is
  // ignored: with N = 6, c4 and c5 are used and c6 is not.
  for (int k = 1; 2 * k + 3 <= N; ++k) {
    const double e = std::exp(-c(2 * k + 3) * x2);
    r.S += c(2 * k + 2) * e;
    add(e, 2 * k + 2);
    add(-c(2 * k + 2) * e * x2, 2 * k + 3);
  }
  return r;
}

// Divides the held points by S in place, so a second call would correct them again. A false return
// leaves the points before the failing one already corrected.
bool Apply_Intensity_Corrections(int n) {
  namespace t = tavelox::textio;
  const job::Pattern_Control& p = job::Pattern(n);
  const int m = points_held(n);
  if (p.Cor != 2 || p.Cor_Form != 2 || m < 1) return true;
  for (int i = 1; i <= m; ++i) {
    const Correction_Value cv = Type2_Correction(n, TXV(i, n));
    if (!std::isfinite(cv.S) || cv.S == 0.0)
      return stop(" => The intensity correction of the .cor file is zero or undefined at point " + std::to_string(i) +
                  " of pattern " + std::to_string(n) + " (x = " + std::string(t::trim_left(t::fmt_g(TXV(i, n), 14, 6))) + ")");
    const double y = Yobs(i, n);
    const double S2 = cv.S * cv.S;
    // Y = 100, VAR = 100, S = 2, V = 0.04 gives 100/4 + 10000*0.04/16 = 50, and Y becomes 50.
    VAR(i, n) = static_cast<float>(VAR(i, n) / S2 + y * y * cv.V / (S2 * S2));
    Yobs(i, n) = static_cast<float>(y / cv.S);
  }
  return true;
}

bool Observed_Pattern_Data(int n) {
  namespace t = tavelox::textio;
  job::Job_Data& j = job::Job();
  job::Pattern_Control& p = j.Patterns[ix(n)];
  // A reference, so the range lines below print the count as it stands after the read.
  int& npts = j.Sizes.NPTS[ix(n)];
  if (std::abs(p.Job) <= 1 || p.Job == 4) {
    std::string line = " => Reading intensity file of pattern " + std::to_string(n) + "  " + data_code(n);
    if (!data_ext(n).empty()) line = std::string(t::trim_right(line)) + data_ext(n);
    job::Write_Screen_Line(line);
    data::Read_Pattern_Data(n);
    if (j.Front_End.Run_Error_Flag || job::recording_front_end().stop_requested()) return false;
    const int m = points_held(n);
    if (!Apply_Intensity_Corrections(n)) return false;
    if (p.Const_Step == 0 && p.Prf == 1) p.Prf = -3;
    // Runs after the intensity correction, so unit weights replace the propagated variances.
    if (p.Iwg == 2)
      for (int i = 1; i <= m; ++i) VAR(i, n) = 1.0f;
    else if (p.Iwg == 3)
      Apply_Variance_Correction_File(n, m);
    if (p.Ste > 1) t::write_record(7, " => The number of data points has been reduced by a factor of " + t::fmt_i(p.Ste, 3));
    std::string head, values;
    if (p.Uni == 1) {
      head = " ==> T.O.F. range, and number of points:";
      values = "    TOFmin: " + t::fmt_f(p.Thmin, 12, 3) + "  TOFmax: " + t::fmt_f(p.Thmax, 12, 3) +
               "    No. of points: " + t::fmt_i(npts, 7);
    } else if (p.Uni == 2) {
      head = " ==> Energy range, and number of points:";
      values = "   Emin: " + t::fmt_f(p.Thmin, 10, 4) + "  Emax: " + t::fmt_f(p.Thmax, 10, 4) +
               "    No. of points: " + t::fmt_i(npts, 7);
    } else {
      head = " ==> Angular range, step and number of points:";
      values = "     2Thmin: " + t::fmt_f(p.Thmin, 10, 4) + "  2Thmax: " + t::fmt_f(p.Thmax, 10, 4) +
               "  Step: " + t::fmt_f(p.Step, 10, 5) + "  No. of points: " + t::fmt_i(npts, 7);
    }
    t::write_record(8, head);
    t::write_record(7, head);
    t::write_record(8, values);
    t::write_record(7, values);
    return true;
  }
  // A pattern calculation: the grid Thmin + (i - 1) Step.
  p.Const_Step = 1;
  // Written as a negated test so that a NaN step is refused too.
  if (!(p.Step > 0.0f))
    return stop(" => Pattern " + std::to_string(n) + ": the step of the calculation grid must be positive (Step = " +
                t::fmt_g(p.Step, 14, 6) + ")");
  // Adds 1 to count both ends and 0.5 to round to the nearest step: a span of 1 with step 0.3
  // gives floor(3.33 + 1.5) = 4 points. The count stays a double until it has passed the capacity
  // test, so a huge range cannot overflow an int.
  const double count = std::floor((static_cast<double>(p.Thmax) - p.Thmin) / p.Step + 1.5);
  // Thmax more than half a step below Thmin gives an empty grid, which counts as success.
  if (count <= 0.0) {
    npts = 0;
    return true;
  }
  const auto& txv = j.Arrays.TXV;
  // The smaller of MaxPOINT and the rows really allocated; it is 0 when TXV has no column n, so
  // any grid is then refused before the writes below.
  const double capacity = std::min<double>(j.Sizes.MaxPOINT, txv.allocated() && txv.extent(1) >= static_cast<std::size_t>(n)
                                                                  ? static_cast<double>(txv.extent(0))
                                                                  : 0.0);
  if (count > capacity) {
    job::Write_Screen_Line_Value(" => Number of points of the calculation grid: ", static_cast<int>(std::min(count, 2.0e9)), 0.0f, 1);
    job::Write_Screen_Line_Value(" => Maximum number of points (MaxPOINT): ", j.Sizes.MaxPOINT, 0.0f, 1);
    return stop(" Too many data points ");
  }
  npts = static_cast<int>(count);
  // Each abscissa comes from its index rather than a running sum, so rounding errors do not
  // accumulate along the grid.
  for (int i = 1; i <= npts; ++i) TXV(i, n) = p.Thmin + static_cast<float>(i - 1) * p.Step;
  return true;
}

}  // namespace refine::setup
