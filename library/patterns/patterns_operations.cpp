// Operations on measured points: the full width at half maximum of one peak
// (linear interpolation of the two half-height crossings), the average of
// several patterns on a common grid (cubic splines through each), and the
// replacement of isolated spikes that counting statistics cannot explain.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "foundations/maths_spline.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "patterns/patterns_internal.h"

namespace tavelox::patterns {

namespace {

// Measures a peak's width, averages patterns onto one grid and replaces isolated spikes. The three
// entries are independent of each other, and each begins by clearing the shared error state
// through which it reports failure; the width also returns -1 then. Positions from Bisect_Table_N
// are 1-based while the arrays are read 0-based, so indices shift by one on access. Averaging
// builds its result in a fresh pattern, whereas spike correction works on a copy of Y and writes
// it back at the end.
constexpr std::string_view kBracketError = "The index for X(i1) <= x < X(i1+1) was zero!";

// The x where the segment from point a to point b (0-based) reaches h.
float crossing(const Diffraction_Pattern_Type& pat, std::size_t a, std::size_t b, float h) {
  const float dy = pat.Y[b] - pat.Y[a];
  // A flat segment would divide by zero below, so its first x stands for the crossing.
  if (dy == 0.0f) return pat.X[a];
  // With points (1.0, 10) and (1.1, 30) and h = 25 this gives 1.0 + 0.1 * 15 / 20 = 1.075.
  return pat.X[a] + (pat.X[b] - pat.X[a]) * (h - pat.Y[a]) / dy;
}

}  // namespace

// Walks outwards from the table position of x until Y falls below half height on each side, then
// interpolates in the two segments found. X must ascend, since the range test compares x with the
// first and last points.
float Calc_FWHM_Peak(const Diffraction_Pattern_Type& pat, float x, float peak, float bgr, std::optional<float> rlim) {
  Clear_Error_DiffPatt();
  const int n = std::min({pat.Npts, static_cast<int>(pat.X.size()), static_cast<int>(pat.Y.size())});
  // A peak outside the pattern has no crossings to find.
  if (n < 2 || x < pat.X[0] || x > pat.X[static_cast<std::size_t>(n - 1)]) {
    detail::fail(kBracketError);
    return -1.0f;
  }
  // Half height is counted from the background, not from zero: a peak of 110 over a background of
  // 10 gives h = 60.
  const float h = bgr + 0.5f * (peak - bgr);
  const float s = pat.X[1] - pat.X[0];
  // The search window in points, taken from the first step alone: rlim 0.5 with a step of 0.02
  // looks at up to 25 points on either side. A zero first step leaves only point i itself.
  const int w = s != 0.0f ? nint(rlim.value_or(0.5f) / s) : 0;
  const int i = maths::Bisect_Table_N(pat.X, n, x);
  if (i <= 0 || i > n) {
    detail::fail(kBracketError);
    return -1.0f;
  }
  // These starting values stand when no point below h is found. Both then name the segment i-1 ..
  // i, so the two crossings coincide and the width is 0.
  int j1 = i - 1;
  bool left = false;
  for (int j = i; j >= std::max(i - w, 1); --j)
    if (pat.Y[static_cast<std::size_t>(j - 1)] < h) {
      j1 = j;
      left = true;
      break;
    }
  int j2 = i;
  bool right = false;
  for (int j = i; j <= std::min(i + w, n); ++j)
    if (pat.Y[static_cast<std::size_t>(j - 1)] < h) {
      j2 = j;
      right = true;
      break;
    }
  // One crossing alone gives no width (the difference of a crossing and a
  // point inside the peak can even be negative).
  if (left != right) {
    detail::fail("Calc_FWHM_Peak: half height not reached on one side within the search window");
    return -1.0f;
  }
  // Both crossing segments must lie inside the pattern (1-based j1 .. j1+1
  // and j2-1 .. j2).
  if (j1 < 1 || j1 + 1 > n || j2 - 1 < 1 || j2 > n) {
    detail::fail(kBracketError);
    return -1.0f;
  }
  const float x1 = crossing(pat, static_cast<std::size_t>(j1 - 1), static_cast<std::size_t>(j1), h);
  const float x2 = crossing(pat, static_cast<std::size_t>(j2 - 2), static_cast<std::size_t>(j2 - 1), h);
  return x2 - x1;
}

// newpat is emptied before the inputs are read, so it must not be an element of pats. With nothing
// selected it stays empty and no error is set.
void Average_Diffraction_Patterns(std::span<const Diffraction_Pattern_Type> pats, int n,
                                  const std::vector<bool>& active, Diffraction_Pattern_Type& newpat,
                                  std::optional<float> ymax) {
  newpat = {};
  Clear_Error_DiffPatt();
  // A negative n is raised to 0 before the cast, which would otherwise turn it into a huge
  // unsigned count.
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(n, 0)), pats.size());
  std::vector<std::size_t> sel;
  for (std::size_t p = 0; p < count; ++p)
    if (p < active.size() && active[p]) sel.push_back(p);
  if (sel.empty()) return;
  float xmin = pats[sel[0]].X_Min;
  float xmax = pats[sel[0]].X_Max;
  float step = pats[sel[0]].Step;
  float top = pats[sel[0]].Y_Max;
  int most = 0;
  // The new grid spans the union of the selected ranges at the finest step among them.
  for (const std::size_t p : sel) {
    xmin = std::min(xmin, pats[p].X_Min);
    xmax = std::max(xmax, pats[p].X_Max);
    step = std::min(step, pats[p].Step);
    top = std::max(top, pats[p].Y_Max);
    most = std::max(most, pats[p].Npts);
  }
  if (most < 1) {
    detail::fail("Number of Points in the new Pattern was zero! ");
    return;
  }
  if (std::abs(step) <= 1.0e-5f) {
    detail::fail("Step size in the new Pattern was close to zero! ");
    return;
  }
  // Indexed by the pattern's own number p, not by its place in sel, so unselected patterns keep an
  // empty slot.
  std::vector<std::vector<float>> curv(count);
  for (const std::size_t p : sel) {
    const Diffraction_Pattern_Type& q = pats[p];
    const int np = std::min({q.Npts, static_cast<int>(q.X.size()), static_cast<int>(q.Y.size())});
    curv[p].assign(static_cast<std::size_t>(std::max(np, 0)), 0.0f);
    if (np >= 2) maths::Spline_Curvatures_Secant(q.X, q.Y, np, curv[p]);
  }
  const float quotient = (xmax - xmin) / step;
  // Rounding absorbs float error in the division: 10 to 20 in steps of 0.05 gives 200 + 1 = 201
  // points. An oversized quotient becomes -1 before nint could be given a value too large for an
  // int.
  const int npts = std::abs(quotient) > static_cast<float>(kMaxPatternPoints) ? -1 : nint(quotient) + 1;
  const float m = ymax.value_or(top);
  newpat.Monitor = m;
  newpat.X_Min = xmin;
  newpat.X_Max = xmax;
  newpat.Step = step;
  Allocate_Diffraction_Pattern(newpat, npts);
  if (DiffPatt_Error) {
    newpat.Y_Min = std::numeric_limits<float>::max();
    newpat.Y_Max = -std::numeric_limits<float>::max();
    return;
  }
  for (std::size_t k = 0; k < static_cast<std::size_t>(npts); ++k) {
    // Multiplying from xmin keeps rounding errors from adding up along the grid, as repeated
    // addition of step would.
    const float xk = xmin + static_cast<float>(k) * step;
    newpat.X[k] = xk;
    int c = 0;
    for (const std::size_t p : sel) {
      const Diffraction_Pattern_Type& q = pats[p];
      const int np = static_cast<int>(curv[p].size());
      if (np < 1) continue;
      const int j = maths::Bisect_Table_N(q.X, np, xk);
      // A pattern with no table position for xk is left out of c as well, so the mean is taken
      // over the real contributors only.
      if (j < 1) continue;
      float v = q.Y[0];
      maths::Spline_Value(q.X, q.Y, curv[p], np, xk, v);
      // Intensity and variance take the same scale (the variance its square).
      const float f = q.Y_Max != 0.0f ? m / q.Y_Max : 1.0f;
      ++c;
      newpat.Y[k] += f * v;
      // The variance is that of table point j, not interpolated; a pattern without Sigma adds 0.
      const float var = static_cast<std::size_t>(j - 1) < q.Sigma.size() ? q.Sigma[static_cast<std::size_t>(j - 1)] : 0.0f;
      newpat.Sigma[k] += f * f * var;
    }
    if (c > 0) {
      newpat.Y[k] /= static_cast<float>(c);
      // The variance of a mean of c values is their summed variance over c squared: 400 and 100
      // give 500 / 4 = 125.
      newpat.Sigma[k] = std::abs(newpat.Sigma[k]) / static_cast<float>(c * c);
      newpat.N_Contrib[k] = c;
    } else {
      newpat.Y[k] = 0.0f;
      newpat.Sigma[k] = 1.0f;
      newpat.N_Contrib[k] = 0;
    }
  }
  detail::set_y_range(newpat);
}

namespace {

// The report file "NoisyPoints.inf"; every failure to write it is kept.
struct Noisy_Report {
  int unit = -1;
  bool failed = false;
  // Does nothing without a unit or after the first failed write, so callers need no checks and the
  // failure is not lost.
  void line(std::string_view text) {
    if (unit >= 1 && !failed) failed = textio::write_record(unit, text) != 0;
  }
};

constexpr std::string_view kReportName = "NoisyPoints.inf";

void report_head(Noisy_Report& rep, const Diffraction_Pattern_Type& pat) {
  rep.line(" => Analysis of Noisy points of Pattern " + std::string(pat.Title.trimmed()));
  rep.line("");
  rep.line("");
  rep.line(" => A Noisy point means the following:");
  rep.line("");
  rep.line("        NoMono .and. Iosci = .true. ");
  rep.line("");
  rep.line(" where:");
  rep.line("");
  for (const std::string_view s :
       {"     ci2 : counts at          left-left position", "     ci1 : counts at               left position",
        "     cc  : counts at            current position", "     cd1 : counts at              right position",
        "     cd2 : counts at              right position", "     sc  : 8.0*sqrt((ci1+ci2+cd1+cd2)/4.0)",
        "     dif1: cc -2.0*ci1+ci2", "     dif2: cc -2.0*cd1+cd2", "    Iosci: .not.(dif1 < sc .or. dif2 < sc)",
        "   NoMono: Non monotonic ci2,ci1,cc,cd1,cd2"})
    rep.line(s);
  rep.line("  cc(new): 0.5*(ci1+cd1)");
  rep.line("");
}

}  // namespace

void Correct_Noisy_Points(Diffraction_Pattern_Type& pat, int& count, bool report) {
  Clear_Error_DiffPatt();
  count = 0;
  const std::size_t npts = std::min(static_cast<std::size_t>(std::max(pat.Npts, 0)), pat.Y.size());
  if (npts < 1) {
    detail::fail("No Pattern points are defined");
    return;
  }
  Noisy_Report rep;
  if (report) {
    rep.unit = strings::Get_Free_Logical_Unit();
    if (rep.unit < 1 || textio::open_unit(rep.unit, kReportName, textio::OpenMode::Write) != 0) {
      // A report that cannot be opened does not stop the correction; the failure is only raised at
      // the end.
      rep.unit = -1;
      rep.failed = true;
    }
    report_head(rep, pat);
  }
  std::vector<float> w(pat.Y.begin(), pat.Y.begin() + static_cast<std::ptrdiff_t>(npts));
  // The first two and last two points are never tested, and fewer than five points skip the loop.
  // Writing i + 2 < npts avoids the unsigned wraparound of npts - 2.
  for (std::size_t i = 2; i + 2 < npts; ++i) {
    const float ci2 = w[i - 2];
    const float ci1 = w[i - 1];
    const float cc = w[i];
    const float cd1 = w[i + 1];
    const float cd2 = w[i + 2];
    if (ci2 <= 0.0f || ci1 <= 0.0f || cc <= 0.0f || cd1 <= 0.0f || cd2 <= 0.0f) continue;
    const bool rising = ci2 < ci1 && ci1 < cc && cc < cd1 && cd1 < cd2;
    const bool falling = ci2 > ci1 && ci1 > cc && cc > cd1 && cd1 > cd2;
    if (rising || falling) continue;
    // Equal to eight times the root of the neighbours' mean. With four neighbours of 100, sc is
    // 80: cc = 200 gives dif1 = dif2 = 100 and is replaced by 100, while cc = 150 gives 50 and
    // stays.
    const float sc = 4.0f * std::sqrt(ci2 + ci1 + cd1 + cd2);
    const float dif1 = cc - 2.0f * ci1 + ci2;
    const float dif2 = cc - 2.0f * cd1 + cd2;
    if (!(dif1 > sc && dif2 > sc)) continue;
    const float replaced = 0.5f * (ci1 + cd1);
    if (report) {
      std::string l = "   Counts-left: ";
      textio::put_i(l, nint(ci2), 6);
      textio::put_i(l, nint(ci1), 6);
      l += " Counts: ";
      textio::put_i(l, nint(cc), 6);
      l += " (";
      textio::put_i(l, nint(replaced), 6);
      l += ")";
      l += " Counts-right: ";
      textio::put_i(l, nint(cd1), 6);
      textio::put_i(l, nint(cd2), 6);
      rep.line(l);
    }
    ++count;
    // Written into the working copy, so the tests of the next two points already see the corrected
    // value.
    w[i] = 0.5f * (w[i - 1] + w[i + 1]);
  }
  if (report) {
    rep.line("");
    if (count == 0) {
      rep.line(" => No noisy points were found for this Pattern!");
    } else if (count == 1) {
      rep.line(" => Only one noisy point was found for this Pattern!");
    } else {
      rep.line(" => A " + textio::fmt_i(count, 3) + " noisy points were found for this Pattern!");
    }
    if (rep.unit >= 1 && textio::close_unit(rep.unit) != 0) rep.failed = true;
  }
  std::copy(w.begin(), w.end(), pat.Y.begin());
  // Raised after Y has been updated, so here an error state goes with corrected data and a valid
  // count.
  if (rep.failed)
    set_error(DiffPatt_Error, DiffPatt_Error_Text, " Error writing the report file: ", kReportName,
              " (the points were corrected)");
}

}  // namespace tavelox::patterns
