// Module data of the least-squares module, the weighted chi-square, the limit
// on relative parameter changes and the final listing of a fit with its
// correlations (computed in place in LSQ_Correlation).
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "patterns/lsq/lsq.h"
#include "patterns/lsq/lsq_internal.h"

namespace tavelox::lsq {

namespace detail {

namespace {
// Each thread owns its module data, so fits on different threads do not share names, matrices or
// shifts. Results must be read on the thread that ran the fit.
thread_local std::unique_ptr<Module_Data> module_data;
}

// The data come into being at first use. After Reset_LSQ has emptied the pointer, the next access
// builds a fresh default state.
Module_Data& data() {
  if (!module_data) module_data = std::make_unique<Module_Data>();
  return *module_data;
}

// The matrices grow but never shrink. After a fit of order 10, a fit of order 3 works in the
// leading 3 x 3 block, so readers must go by the number of free parameters and not by rows().
void ensure_order(int n) {
  Module_Data& d = data();
  const auto un = static_cast<std::size_t>(std::max(n, 0));
  if (d.curvature.rows() < un) d.curvature.assign(un, un, 0.0f);
  if (d.correlation.rows() < un) d.correlation.assign(un, un, 0.0f);
}

std::string progress_line(std::string_view text) {
  // A progress line is always 180 characters long: longer text is cut and shorter text is padded
  // with blanks.
  std::string line(text.substr(0, std::min<std::size_t>(text.size(), 180)));
  line.resize(180, ' ');
  return line;
}

}  // namespace detail

// These accessors return references into the calling thread's data, not copies. A reference kept
// across Reset_LSQ dangles, because the reset destroys the object behind it.
std::vector<Name_Text>& LSQ_Free_Names() { return detail::data().free_names; }
Matrix<float>& LSQ_Curvature() { return detail::data().curvature; }
Matrix<float>& LSQ_Correlation() { return detail::data().correlation; }
std::vector<float>& LSQ_Par_Values() { return detail::data().par_values; }
std::vector<float>& LSQ_Par_Shifts() { return detail::data().par_shifts; }
std::vector<float>& LSQ_Free_Values() { return detail::data().free_values; }
std::vector<float>& LSQ_Free_Sigmas() { return detail::data().free_sigmas; }
std::vector<float>& LSQ_Step_Weights() { return detail::data().step_weights; }

void Reset_LSQ() noexcept {
  Clear_Error_LSQ();
  detail::module_data.reset();
}

// The divisor nu comes from the caller and is independent of the number of points. For a = 1, 3, b
// = 0, 1 and w = 1, 0.5 the sum is 1 + 0.5 * 4 = 3, and nu = 2 gives 1.5.
float Weighted_Chi2(int nu, int n, std::span<const float> a, std::span<const float> w, std::span<const float> b) {
  if (n <= 0) return 0.0f;
  const auto un = std::min({static_cast<std::size_t>(n), a.size(), w.size(), b.size()});
  float sum = 0.0f;
  for (std::size_t i = 0; i < un; ++i) {
    const float r = a[i] - b[i];
    sum += w[i] * r * r;
  }
  return sum / static_cast<float>(nu);
}

void Limit_Parameter_Changes(std::span<float> free_values, std::span<float> free_aux, int& reset,
                             const LSQ_Fit_Controls_Type& controls, const LSQ_Parameter_Vector_Type& params) {
  // The result is 0 when no change exceeded the limit and -1 as soon as one parameter was put
  // back.
  reset = 0;
  const float p = controls.max_change_pct * 0.01f;
  detail::Module_Data& d = detail::data();
  // The index k runs over the free parameters and i over the whole list. The two part at the first
  // fixed parameter, so free_values and free_names are read with k, but params, par_values and
  // par_shifts with i.
  std::size_t k = 0;
  const int n_par = std::clamp(params.n_par, 0, LSQ_Max_Params);
  for (int i = 0; i < n_par; ++i) {
    if (params.codes[static_cast<std::size_t>(i)] == 0) continue;
    if (k >= free_values.size() || k >= free_aux.size()) break;
    // The comparison needs the value before the step, so params.values must not have been updated
    // yet.
    const float old = params.values[static_cast<std::size_t>(i)];
    // The division keeps the sign of old: a negative parameter is never put back.
    if (std::abs(old) > 1.0e-7f && std::abs(free_values[k] - old) / old > p) {
      // With a limit of 20 percent, a move from 2 to 2.5 is a change of 0.25 and goes back to 2
      // with a shift of 0. A start within 1e-7 of zero is exempt, as a relative change has no
      // meaning there.
      reset = -1;
      free_values[k] = old;
      free_aux[k] = 0.0f;
      d.par_values[static_cast<std::size_t>(i)] = old;
      d.par_shifts[static_cast<std::size_t>(i)] = 0.0f;
      std::string name(d.free_names[k].trimmed());
      // The mark goes into the stored name, so later tables that use LSQ_Free_Names show which
      // parameter was held.
      name += "-*";
      d.free_names[k] = name;
    }
    ++k;
  }
}

namespace {

// Turns the inverse of the normalised curvature into percent correlations,
// in place over the leading n x n block; a zero curvature diagonal gives NaN
// entries, which are never listed.
void correlations_in_place(int n) {
  detail::ensure_order(n);
  Matrix<float>& c = LSQ_Curvature();
  Matrix<float>& v = LSQ_Correlation();
  const auto un = static_cast<std::size_t>(n);
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  for (std::size_t i = 0; i < un; ++i) {
    for (std::size_t j = i; j < un; ++j) {
      // The matrix that was inverted had been divided by sqrt(c(i, i) * c(j, j)). Dividing its
      // inverse by the same factor gives the inverse of the curvature itself, which is the
      // covariance without the chi-square factor.
      const float cc = c(i, i) * c(j, j);
      const float e = cc > 0.0f ? v(i, j) / std::sqrt(cc) : kNaN;
      v(i, j) = e;
      v(j, i) = e;
    }
  }
  for (std::size_t i = 0; i < un; ++i) {
    // The root must be taken before the inner loop, whose first pass replaces v(i, i) by 100. The
    // later diagonals are still covariances at that point. Variances 4 and 9 with covariance 2
    // give 100 * 2 / (2 * 3) = 33.3.
    const float s = std::sqrt(v(i, i));
    for (std::size_t j = i; j < un; ++j) {
      const float e = 100.0f * v(i, j) / (s * std::sqrt(v(j, j)));
      v(i, j) = e;
      v(j, i) = e;
    }
  }
}

// The text with its trailing blanks moved in front.
std::string right_justified(const std::string& s) {
  // The length is kept: "ab  " becomes "  ab".
  const std::size_t used = textio::len_trim(s);
  return std::string(s.size() - used, ' ') + s.substr(0, used);
}

void put_blank(int unit) { textio::write_record(unit, ""); }

void write_list_headings(int unit) {
  put_blank(unit);
  put_blank(unit);
  textio::write_record(unit, "      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS");
  textio::write_record(unit, "      --------------------------------------------------------");
  put_blank(unit);
  put_blank(unit);
}

// Sections 1 to 5 of the report: correlations and the list's headings.
template <typename NameOf>
void write_correlations(int unit, const LSQ_Fit_Controls_Type& controls, NameOf name_of) {
  const int n = std::clamp(controls.n_free, 0, LSQ_Max_Params);
  put_blank(unit);
  textio::write_record(unit, " => Correlation Matrix: ");
  put_blank(unit);
  const std::string threshold = textio::fmt_i(controls.corr_threshold, 2);
  if (controls.undamped_failed) {
    // The matrix holds the factors of a failed inversion, not a covariance.
    textio::write_record(unit, " => Not available: the final matrix could not be inverted");
    // The headings are written on this path too, since both callers go straight on to their
    // parameter list.
    write_list_headings(unit);
    return;
  }
  // This consumes the inverse: afterwards LSQ_Correlation holds percentages, so another listing
  // needs a new inversion first.
  correlations_in_place(n);
  const Matrix<float>& r = LSQ_Correlation();
  int count = 0;
  // Visiting the upper triangle alone lists a pair once. With no or one free parameter there are
  // no pairs.
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const float rij = r(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
      // The negated test also skips NaN, for which any comparison is false.
      if (!(rij > static_cast<float>(controls.corr_threshold))) continue;
      ++count;
      std::string line = "    Correlation:";
      // Rounding in 32 bits can lift a full correlation slightly above 100, hence the cap.
      textio::put_i(line, nint(std::min(rij, 100.0f)), 4);
      line += " > ";
      line += threshold;
      line += "% for parameters:   ";
      line += right_justified(name_of(i));
      line += " & ";
      line += name_of(j);
      textio::write_record(unit, line);
    }
  }
  put_blank(unit);
  if (count == 0) {
    textio::write_record(unit, " => There is no correlations greater than " + threshold + "% ");
  } else {
    textio::write_record(unit, " => There are " + textio::fmt_i(count, 3) + " values of Correlation > " + threshold +
                                   "%");
  }
  write_list_headings(unit);
}

void write_final_chi2(int unit, float chi2) {
  put_blank(unit);
  textio::write_record(unit, " => Final value of Chi2: " + textio::fmt_g(chi2, 13, 5));
}

}  // namespace

void Write_LSQ_Final_Model(float chi2, int unit, const LSQ_Fit_Controls_Type& controls,
                           const LSQ_Parameter_Vector_Type& params) {
  const std::vector<Name_Text>& names = LSQ_Free_Names();
  // The correlation lines take the names from the module's free list, while the parameter rows
  // below take theirs from params. A mark added by Limit_Parameter_Changes therefore appears in
  // the correlation lines only.
  write_correlations(unit, controls, [&](int i) { return std::string(names[static_cast<std::size_t>(i)].view()); });
  textio::write_record(
      unit, "    #   Parameter name                       No.(Model)         Final-Value   Standard Deviation");
  put_blank(unit);
  int k = 0;
  const int n_par = std::clamp(params.n_par, 0, LSQ_Max_Params);
  for (int i = 0; i < n_par; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    if (params.codes[ui] == 0) continue;
    // k numbers the refined parameters and i + 1 gives the place in the model, so a fixed first
    // parameter makes the first row read 1 and 2.
    ++k;
    std::string line;
    textio::put_i(line, k, 5);
    line += "    ";
    line += params.names[ui].view();
    textio::put_i(line, i + 1, 6);
    textio::put_f(line, params.values[ui], 20, 5);
    textio::put_f(line, params.std_devs[ui], 20, 5);
    textio::write_record(unit, line);
  }
  write_final_chi2(unit, chi2);
}

void Write_LSQ_Final_List(float chi2, int unit, const LSQ_Fit_Controls_Type& controls, std::span<const float> values,
                          std::span<const float> std_devs, std::span<const std::string> names) {
  // The names share one declared length: that of the longest.
  std::size_t width = 0;
  for (const std::string& s : names) width = std::max(width, s.size());
  // A free parameter without a name gets blanks of the common width, which keeps the columns
  // aligned and avoids reading past the span.
  auto padded = [&](int i) {
    std::string s = static_cast<std::size_t>(i) < names.size() ? names[static_cast<std::size_t>(i)] : std::string();
    s.resize(width, ' ');
    return s;
  };
  write_correlations(unit, controls, padded);
  textio::write_record(unit, "    Parameter name     No.(LSQ)         Final-Value   Standard Deviation");
  put_blank(unit);
  const int n = std::clamp(controls.n_free, 0, LSQ_Max_Params);
  for (int i = 0; i < n; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    std::string line = "    " + padded(i);
    textio::put_i(line, i + 1, 6);
    // Missing values and deviations print as 0, so short spans shorten neither the list nor its
    // numbering.
    textio::put_f(line, ui < values.size() ? values[ui] : 0.0f, 20, 5);
    textio::put_f(line, ui < std_devs.size() ? std_devs[ui] : 0.0f, 20, 5);
    textio::write_record(unit, line);
  }
  write_final_chi2(unit, chi2);
}

}  // namespace tavelox::lsq
