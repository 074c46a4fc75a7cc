// The parameter listings of a finished job in the run listing (unit 7): the
// inverse of the least-squares matrix with the last shifts, the pairs of
// parameters correlated above 50 %, and the final values with their
// standard deviations. The matrix rows are built field by field, so any
// parameter count is listed.
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "refine/results/results_final.h"
#include "refine/results/results_final_internal.h"

namespace refine::results {

using namespace detail;

namespace {

// Looks up an inverse-matrix element by 1-based parameter numbers. An index outside the allocated
// extents gives 0, so the loops below may run to any n, even when no matrix is held.
float rjac(int m, int b) noexcept {
  const auto& R = job::Job().Arrays.RJAC;
  if (m < 1 || b < 1 || static_cast<std::size_t>(m) > R.extent(0) || static_cast<std::size_t>(b) > R.extent(1)) return 0.0f;
  return R(static_cast<std::size_t>(m - 1), static_cast<std::size_t>(b - 1));
}
template <class A>
float at(const A& arr, std::size_t i) noexcept {
  return i < arr.size() ? arr(i) : 0.0f;
}

// The name of parameter k right-adjusted in its 20 characters.
std::string right_adjusted(int k) {
  const auto& names = job::Job().Arrays.NAMPAR;
  std::string_view t;
  if (k >= 1 && static_cast<std::size_t>(k) <= names.size()) t = names(static_cast<std::size_t>(k - 1)).trimmed();
  // Names longer than 20 characters are cut at 20 and shorter ones get leading blanks; an
  // out-of-range k leaves t empty and yields 20 blanks.
  std::string s(20 - std::min<std::size_t>(t.size(), 20), ' ');
  s += t.substr(0, 20);
  return s;
}

}  // namespace

void Write_Inverse_Matrix(int n) {
  namespace t = tavelox::textio;
  const auto& a = job::Job().Arrays;
  line(kOut, "");
  line(kOut, " ==> Inverse of the LSQ matrix and final list of shifts:");
  line(kOut, "");
  std::string rec;
  for (int k = 1; k <= n; ++k) {
    if (rec.empty()) rec = "    ";
    t::put_i(rec, k, 11);
    // The column numbers wrap after 50 per record and the last, partial record is flushed at k ==
    // n. With n = 120 the heading takes three records of 50, 50 and 20 numbers, while each matrix
    // row below stays one record.
    if (k % 50 == 0 || k == n) {
      line(kOut, rec);
      rec.clear();
    }
  }
  for (int m = 1; m <= n; ++m) {
    rec.clear();
    t::put_i(rec, m, 4);
    for (int b = 1; b <= n; ++b) t::put_g(rec, rjac(m, b), 11, 3);
    // VX holds the shift of parameter m at index m - 1, whereas VALX and SVALX in
    // Write_Final_Values are indexed by the parameter number itself.
    t::put_g(rec, at(a.VX, static_cast<std::size_t>(m - 1)), 14, 3);
    line(kOut, rec);
  }
}

void Write_Correlations(int n) {
  line(kOut, "");
  line(kOut, "");
  line(kOut, " => Parameters with Correlation greater that 50% ==>");
  for (int m = 1; m < n; ++m) {
    for (int b = m + 1; b <= n; ++b) {
      const double dd = static_cast<double>(rjac(m, m)) * rjac(b, b);
      const double s = dd < 0.0 ? -1.0 : 1.0;
      const double den = std::sqrt(std::fabs(dd));
      // Written as a negated test so that a NaN is skipped along with a zero diagonal, before the
      // division.
      if (!(den > 0.0)) continue;
      const double c = 100.0 * rjac(m, b) * s / den;
      if (!std::isfinite(c)) continue;
      // Rounds half away from zero before the cast truncates. Diagonals 4 and 9 with an
      // off-diagonal 3.6 give 100 * 3.6 / 6 = 60; a value of 50.4 becomes 50 and is not listed,
      // 50.5 becomes 51 and is.
      const double r = c + (c >= 0.0 ? 0.5 : -0.5);
      // Clamped first because converting a double outside the range of int is undefined.
      const int C = static_cast<int>(std::clamp(r, -1.0e6, 1.0e6));
      if (C > 50)
        put(kOut, "(A,A,A,A,A,I4,A)",
            {" -> Correlation of parameter: ", right_adjusted(m), "      with: ", right_adjusted(b), "  -> ", C, "%"});
    }
  }
}

void Write_Final_Values(int n) {
  namespace t = tavelox::textio;
  const auto& a = job::Job().Arrays;
  const bool sa = std::abs(job::Job().Control.Cry) == 3;
  const std::string dashes = "     " + std::string(sa ? 87 : 65, '-');
  line(kOut, "");
  line(kOut, dashes);
  line(kOut, sa ? "      SYMBOLIC NAMES AND AVERAGE VALUES AND SIGMA OF PARAMETERS USED IN SIMULATED ANNEALING:"
                : "      SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:");
  line(kOut, dashes);
  line(kOut, "");
  std::string rec;
  for (int i = 1; i <= n; ++i) {
    rec = "      ->  Parameter number ";
    t::put_i(rec, i, 4);
    rec += " : ";
    rec += right_adjusted(i);
    t::put_g(rec, at(a.VALX, static_cast<std::size_t>(i)), 18, 8);
    rec += "( +/-";
    t::put_g(rec, at(a.SVALX, static_cast<std::size_t>(i)), 18, 8);
    rec += " )";
    line(kOut, rec);
  }
}

}  // namespace refine::results
