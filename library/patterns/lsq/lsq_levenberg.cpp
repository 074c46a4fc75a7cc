// Levenberg-Marquardt fits over MINPACK: the parameter record's free vector,
// chi-square before and after, the curvature J^T J from the factor R and the
// pivots, its normalised inverse for the standard deviations (not scaled by
// chi2), and the outcome line. Every fit clears LSQ_Error on entry.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "patterns/lsq/lsq.h"
#include "patterns/lsq/lsq_internal.h"

namespace tavelox::lsq {

namespace detail {

std::string improper_input_message(int n, int m, float tolerance) {
  std::string s = "Improper input parameters in LM-optimization (n,m,tol):";
  s += " nb of free (refined) parameters: ";
  textio::put_i(s, n, 5);
  s += ", number of observations: ";
  textio::put_i(s, m, 5);
  s += ", tolerance: ";
  textio::put_f(s, tolerance, 10, 7);
  return s;
}

// Turns MINPACK's outcome code into the converged flag and the message. The initial chi2 appears
// in the convergence texts alone; outcomes 5 to 7 give the limit or the tolerance that ended the
// run instead.
void outcome_message(int info, float chi2_0, float tolerance, int max_evals, int blanks, bool& converged,
                     std::string& message) {
  const std::string pad(static_cast<std::size_t>(blanks), ' ');
  const std::string start = "Initial Chi2:" + textio::fmt_g(chi2_0, 12, 5);
  const std::string tol = textio::fmt_e(tolerance, 12, 5);
  switch (info) {
    case 1:
      converged = true;
      message = start + "     Convergence reached: The relative error in the sum of squares is at most " + tol;
      break;
    case 2:
      converged = true;
      message = start + "     Convergence reached: The relative error between x and the solution is at most " + tol;
      break;
    case 3:
      converged = true;
      message = start + pad +
                "Convergence reached: The relative error in the sum of squares and the difference between x and the "
                "solution are both at most " +
                tol;
      break;
    // 8 is MINPACK's report that the orthogonality test cannot be met more tightly, so it counts
    // as convergence just as 4 does; the two Basic drivers fold 8 into 4 in the same way.
    case 4:
    case 8:
      converged = true;
      message = start + pad +
                "Convergence reached: Residuals vector is orthogonal to the columns of the Jacobian to machine "
                "precision";
      break;
    // The limit printed is the one the run used: the fits that raise a small max_evals store the
    // new value in controls before they start.
    case 5:
      converged = false;
      message = "Convergence NOT reached: Number of calls to model function with iflag=1 has reached " +
                textio::fmt_i(max_evals, 6);
      break;
    case 6:
      converged = false;
      message = "Convergence NOT reached: Provided tolerance " + tol +
                " is too small! No further reduction in the sum of squares is possible";
      break;
    case 7:
      converged = false;
      message = "Convergence NOT reached: Provided tolerance " + tol +
                " is too small! No further improvement in the approximate solution x is possible";
      break;
    // A singular final matrix also arrives here, because its handling sets info to 0. The message
    // naming the parameter, written earlier in the fit, therefore survives.
    default:
      converged = false;  // 0 or a stop by the model: the text stays
      break;
  }
}

// In flag mode free numbers follow parameter order; in compact mode the code itself is the number.
// With compact codes 2, 0, 1, 2 and n = 2, x(1) comes from the third parameter, x(2) from the
// first, and the fourth is passed over as a repeat, so the count is 2 and the record is accepted.
// A refusal may leave x and the free names partly filled.
bool free_vector(const LSQ_Parameter_Vector_Type& params, int n, std::vector<float>& x) {
  if (params.n_par < 0 || params.n_par > LSQ_Max_Params) return false;
  std::vector<Name_Text>& names = LSQ_Free_Names();
  x.assign(static_cast<std::size_t>(n), 0.0f);
  std::vector<bool> carried(static_cast<std::size_t>(n), false);
  int count = 0;
  for (int i = 0; i < params.n_par; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const int code = params.codes[ui];
    if (code == 0) continue;
    if (params.compact_codes) {
      // The code indexes x and the names directly, so it must lie in 1..n. Flag mode has no such
      // rule: any non-zero code, negative ones too, marks a refined parameter.
      if (code < 0 || code > n) return false;
      const auto k = static_cast<std::size_t>(code - 1);
      if (carried[k]) continue;  // the first parameter of a free number gives its start and name
      carried[k] = true;
      ++count;
      x[k] = params.values[ui];
      names[k] = params.names[ui];
    } else {
      // One more refined parameter than n would write past the end of x, so the record is refused
      // before the store.
      if (count >= n) return false;
      const auto k = static_cast<std::size_t>(count++);
      x[k] = params.values[ui];
      names[k] = params.names[ui];
    }
  }
  // Too few free parameters are caught here, including a gap in compact numbering: codes 1 and 3
  // with n = 3 count 2 and are refused.
  return count == n;
}

void back_to_parameters(LSQ_Parameter_Vector_Type& params, std::span<const float> x0,
                        std::span<const float> values0, std::span<const float> x, std::span<const float> sigma) {
  std::size_t k_flag = 0;
  for (int i = 0; i < params.n_par; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const int code = params.codes[ui];
    // A fixed parameter keeps its value, but its deviation is cleared so that none from a former
    // fit remains.
    if (code == 0) {
      params.std_devs[ui] = 0.0f;
      continue;
    }
    if (params.compact_codes) {
      const auto k = static_cast<std::size_t>(code - 1);
      const float mult = params.multipliers[ui];
      params.values[ui] = values0[ui] + mult * (x[k] - x0[k]);
      // A deviation is a magnitude, whatever the sign of the multiplier.
      params.std_devs[ui] = std::abs(mult) * sigma[k];
    } else {
      // Flag mode takes the fitted value itself, with no multiplier; k_flag advances on refined
      // parameters in the order free_vector counted them.
      params.values[ui] = x[k_flag];
      params.std_devs[ui] = sigma[k_flag];
      ++k_flag;
    }
  }
}

}  // namespace detail

namespace {

// ensure_order keeps matrices that are already large enough, with their old contents, so the
// leading block has to be zeroed by hand. Elements outside it are left alone.
void clear_module_blocks(int n) {
  detail::ensure_order(n);
  const auto un = static_cast<std::size_t>(n);
  for (std::size_t i = 0; i < un; ++i) {
    for (std::size_t j = 0; j < un; ++j) {
      LSQ_Curvature()(i, j) = 0.0f;
      LSQ_Correlation()(i, j) = 0.0f;
    }
  }
}

// k is the 0-based column from invert_correlation and is shown 1-based. It counts free parameters,
// so with fixed ones in between it differs from the position in the record.
std::string singular_parameter_message(int k) {
  return "Final Singular Matrix!, problem with parameter #" + textio::fmt_i(k + 1, 3);
}

// Standard deviations from the normalised inverse; false (sigma zero, the
// module error set, message and info naming the parameter) when singular.
bool sigmas_from_inverse(int n, std::vector<float>& sigma, const std::vector<double>& d, int& info,
                         std::string& message, std::string_view error_text) {
  const int failed = detail::invert_correlation(n);
  if (failed >= 0) {
    message = singular_parameter_message(failed);
    // Whatever convergence MINPACK reported is overridden: with 0, outcome_message sets converged
    // to false and keeps the message written above.
    info = 0;
    set_error(LSQ_Error, LSQ_Error_Text, error_text);
    return false;
  }
  const Matrix<float>& inv = LSQ_Correlation();
  for (std::size_t k = 0; k < sigma.size(); ++k) {
    // The inverted matrix was scaled by 1 / sqrt(d_i d_j), so dividing its diagonal by d(k) gives
    // back the variance in the parameter's own units: an inverse element of 1 with d = 4 gives
    // sigma 0.5. The absolute value keeps a negative diagonal element from turning into a NaN.
    sigma[k] = static_cast<float>(std::sqrt(std::abs(static_cast<double>(inv(k, k)) / d[k])));
  }
  return true;
}

// G10.3 values, at most 100 on a line.
void write_g_rows(int unit, const std::vector<float>& v) {
  std::string line;
  for (std::size_t i = 0; i < v.size(); ++i) {
    textio::put_g(line, v[i], 10, 3);
    // The second test flushes the last, shorter line: 250 values give lines of 100, 100 and 50,
    // while 200 give two lines and no empty third.
    if ((i + 1) % 100 == 0 || i + 1 == v.size()) {
      textio::write_record(unit, line);
      line.clear();
    }
  }
  if (v.empty()) textio::write_record(unit, "");
}

void write_heading(int unit, std::string_view before, int n, std::string_view after) {
  textio::write_record(unit, "");
  textio::write_record(unit, std::string(before) + textio::fmt_i(n, 5) + std::string(after));
  textio::write_record(unit, "");
}

// What the caller finds in chi2 when open_fit refuses the input; a fit that goes ahead replaces it
// with the computed value.
constexpr float kChi2Unset = 1.0e35f;

// The opening every fit shares: its error, outcome, chi2 and message
// cleared; false, with the improper-input message, when n, m or the
// tolerance make no fit or the free vector cannot be formed (vector_ok runs
// only on sound sizes).
template <typename VectorOk>
bool open_fit(int m, LSQ_Fit_Controls_Type& controls, float& chi2, std::string& message, VectorOk&& vector_ok) {
  // Old results are cleared before any test, so a refused fit cannot show those of the previous
  // one. A refusal is told by the message and by converged being false; LSQ_Error stays clear.
  Clear_Error_LSQ();
  controls.converged = false;
  chi2 = kChi2Unset;
  message.clear();
  const int n = controls.n_free;
  // vector_ok stands last because it converts n to an unsigned size and may allocate with it; a
  // negative n must have been turned away by then. MINPACK itself needs at least as many residuals
  // as unknowns, hence m < n.
  if (n < 1 || m < n || controls.tolerance < 0.0f || n > LSQ_Max_Params || !vector_ok(n)) {
    message = detail::improper_input_message(n, m, controls.tolerance);
    return false;
  }
  return true;
}

detail::Minpack_Settings minpack_settings(float tolerance, int max_evals, int print_interval) {
  detail::Minpack_Settings s;
  s.ftol = s.xtol = static_cast<double>(tolerance);
  s.maxfev = max_evals;
  s.nprint = print_interval;
  return s;
}

// The run of a fit whose model stopped it at the starting values: no step.
detail::Minpack_Run stopped_at_start(int iflag) {
  detail::Minpack_Run run;
  // The negative value makes the fit skip the standard deviations, and outcome_message then leaves
  // the message empty and converged false.
  run.info = iflag;
  return run;
}

// The closing every fit shares: the outcome message and the residuals.
void close_fit(int info, float chi2_0, int kind, LSQ_Fit_Controls_Type& controls, std::string& message,
               const std::vector<float>& fvec, std::span<float> residuals) {
  detail::outcome_message(info, chi2_0, controls.tolerance, controls.max_evals, kind, controls.converged, message);
  // A shorter residuals span receives the first values; the tail of a longer one is not touched.
  if (!residuals.empty()) std::copy_n(fvec.begin(), std::min(fvec.size(), residuals.size()), residuals.begin());
}

}  // namespace

// Fits the free parameters of the record: free_vector gathers them, MINPACK moves them, the factor
// it leaves gives the deviations, and back_to_parameters stores both. The last two steps also run
// after a stop or a singular matrix, with zero deviations.
void LM_Der_State(const LSQ_Model_Der& model, int m, LSQ_Fit_Controls_Type& controls,
                  LSQ_Parameter_Vector_Type& params, float& chi2, bool /*flag*/, std::string& message,
                  std::span<float> residuals) {
  std::vector<float> x;
  if (!open_fit(m, controls, chi2, message, [&](int free) { return detail::free_vector(params, free, x); })) return;
  const int n = controls.n_free;
  // The minimiser works on x in place, so the start is copied first; compact codes need both it
  // and the entry values to turn a shift of x into a shift of each parameter.
  const std::vector<float> x0 = x;
  const std::vector<float> values0(params.values.begin(), params.values.begin() + params.n_par);
  const auto um = static_cast<std::size_t>(m);
  const auto un = static_cast<std::size_t>(n);

  std::vector<float> fvec(um, 0.0f);
  Matrix<float> fjac(um, un, 0.0f);
  int iflag = 1;
  // This call serves the initial chi2 and lets the model refuse the starting point. It is made
  // outside MINPACK and does not count towards max_evals.
  model(m, n, x, fvec, fjac, iflag);
  const float chi2_0 = detail::chi2_of(m, n, fvec);

  const detail::Minpack_Settings s = minpack_settings(controls.tolerance, controls.max_evals, controls.print_interval);
  detail::Minpack_Run run = iflag < 0 ? stopped_at_start(iflag) : detail::run_lmder(model, m, n, x, fvec, s);
  // The run leaves the residuals of the final point in fvec. After a stop at the start they are
  // still those of the first call, so chi2 equals chi2_0.
  chi2 = detail::chi2_of(m, n, fvec);

  std::vector<float> sigma(un, 0.0f);
  int info = run.info;
  if (info >= 0 && run.factor_formed) {
    detail::curvature_from_factor(run, m, n);
    std::vector<double> d;
    // A diagonal slightly above 1 adds about 1e-5 to every eigenvalue of the normalised matrix.
    // For two fully correlated parameters the determinant becomes 1.00001^2 - 1, about 2e-5,
    // instead of 0.
    detail::normalise_curvature(n, 1.00001f, d);
    sigmas_from_inverse(n, sigma, d, info, message,
                        " Singular Matrix at the end of LM_Der for calculating std deviations ...");
  } else {
    clear_module_blocks(n);  // no factor to read: the report sees zeros, not a former fit
  }
  detail::back_to_parameters(params, x0, values0, x, sigma);
  close_fit(info, chi2_0, 5, controls, message, fvec, residuals);
}

// Follows the path of LM_Der_State with a Jacobian formed by differences. It differs in raising a
// small max_evals, in giving indicative deviations when the matrix is singular, and in the
// optional diagnostics.
void LM_Der_Numeric(const LSQ_Model_Dif& model, int m, LSQ_Fit_Controls_Type& controls,
                    LSQ_Parameter_Vector_Type& params, float& chi2, std::string& message,
                    std::span<float> residuals, std::optional<int> diagnostics_unit) {
  std::vector<float> x;
  if (!open_fit(m, controls, chi2, message, [&](int free) { return detail::free_vector(params, free, x); })) return;
  const int n = controls.n_free;
  const std::vector<float> x0 = x;
  const std::vector<float> values0(params.values.begin(), params.values.begin() + params.n_par);
  const auto um = static_cast<std::size_t>(m);
  const auto un = static_cast<std::size_t>(n);

  std::vector<float> fvec(um, 0.0f);
  int iflag = 1;
  model(m, n, x, fvec, iflag);
  const float chi2_0 = detail::chi2_of(m, n, fvec);
  // Each difference Jacobian costs n model calls, so a limit below 5n is replaced: with n = 10,
  // anything under 50 becomes 2200. The caller sees the change in controls.
  if (controls.max_evals < 5 * n) controls.max_evals = 200 * (n + 1);

  const detail::Minpack_Settings s = minpack_settings(controls.tolerance, controls.max_evals, controls.print_interval);
  detail::Minpack_Run run = iflag < 0 ? stopped_at_start(iflag) : detail::run_lmdif(model, m, n, x, fvec, s);
  chi2 = detail::chi2_of(m, n, fvec);

  std::vector<float> sigma(un, 0.0f);
  int info = run.info;
  if (info >= 0 && run.factor_formed) {
    detail::curvature_from_factor(run, m, n);
    std::vector<double> d;
    // The diagonal excess is ten times that of the analytic fits: two fully correlated parameters
    // get a determinant of about 2e-4.
    detail::normalise_curvature(n, 1.0001f, d);
    const Matrix<float>& curv = LSQ_Curvature();
    Matrix<float>& corr = LSQ_Correlation();
    if (diagnostics_unit) {
      const int u = *diagnostics_unit;
      write_heading(u, "  Output pseudo-Jacobian for ", n, " free parameters");
      for (std::size_t i = 0; i < un; ++i) {
        std::vector<float> row(un);
        // MINPACK's array is column-major with m rows, so element (i, j) is at j * m + i: with m =
        // 5, element (1, 1) is at 6. The first n rows are written, the ones that hold R in their
        // upper triangle.
        for (std::size_t j = 0; j < un; ++j) row[j] = static_cast<float>(run.fjac[j * um + i]);
        write_g_rows(u, row);
      }
      std::vector<float> diag(un);
      for (std::size_t i = 0; i < un; ++i) diag[i] = curv(i, i);
      write_heading(u, "  Diagonal of the calculated Curvature matrix for ", n, " free parameters");
      write_g_rows(u, diag);
      // Extremes over the block of this fit only (the rest of the storage
      // belongs to no fit).
      float hi = corr(0, 0);
      float lo = corr(0, 0);
      for (std::size_t i = 0; i < un; ++i) {
        for (std::size_t j = 0; j < un; ++j) {
          hi = std::max(hi, corr(i, j));
          lo = std::min(lo, corr(i, j));
        }
      }
      textio::write_record(u, "  Maxvalue of Correl before inversion: " + textio::fmt_g(hi, 14, 4));
      textio::write_record(u, "  Minvalue of Correl before inversion: " + textio::fmt_g(lo, 14, 4));
    }
    // The inversion overwrites the block, so the extremes above had to be taken before it.
    const int failed = detail::invert_correlation(n);
    if (failed >= 0) {
      // The block holds the LU factors: their pivots over the curvature give
      // an indication, flagged as dubious.
      for (std::size_t k = 0; k < un; ++k) {
        sigma[k] = curv(k, k) <= 0.0f ? 99999.9f : std::sqrt(std::abs(corr(k, k) / curv(k, k)));
        // A tiny curvature can make the quotient overflow; such a sigma gets the same marker as a
        // curvature that is not positive.
        if (!std::isfinite(sigma[k])) sigma[k] = 99999.9f;
      }
      set_error(LSQ_Error, LSQ_Error_Text,
                " => Singular Matrix at the end of LM_Der for calculating std deviations ... provided sigmas are "
                "dubious!");
      message = singular_parameter_message(failed);
      info = 0;
    } else {
      for (std::size_t k = 0; k < un; ++k) {
        sigma[k] = static_cast<float>(std::sqrt(std::abs(static_cast<double>(corr(k, k)) / d[k])));
      }
    }
    if (diagnostics_unit) {
      const int u = *diagnostics_unit;
      std::vector<float> diag(un), var(un);
      for (std::size_t i = 0; i < un; ++i) {
        diag[i] = corr(i, i);
        var[i] = corr(i, i) / curv(i, i);
      }
      write_heading(u, "  Diagonal of the Inverse Correlation matrix for ", n, " free parameters");
      write_g_rows(u, diag);
      write_heading(u, "  Variances for ", n, " free parameters");
      write_g_rows(u, var);
    }
  } else {
    clear_module_blocks(n);
  }
  detail::back_to_parameters(params, x0, values0, x, sigma);
  close_fit(info, chi2_0, 4, controls, message, fvec, residuals);
}

// x is the free vector itself, changed in place, so there are no codes to decode and the module's
// free names are not filled. Entries of x past n are not passed to the model or the minimiser.
void LM_Der_Arrays(const LSQ_Model_Der& model, int m, LSQ_Fit_Controls_Type& controls, std::span<float> x,
                   std::span<float> sx, float& chi2, bool /*flag*/, std::string& message, std::span<float> residuals) {
  if (!open_fit(m, controls, chi2, message, [&](int free) { return x.size() >= static_cast<std::size_t>(free); }))
    return;
  const int n = controls.n_free;
  const auto um = static_cast<std::size_t>(m);
  const auto un = static_cast<std::size_t>(n);
  std::vector<float> fvec(um, 0.0f);
  Matrix<float> fjac(um, un, 0.0f);
  int iflag = 1;
  model(m, n, x.first(un), fvec, fjac, iflag);
  const float chi2_0 = detail::chi2_of(m, n, fvec);
  // Half the allowance of the difference fit, as the model supplies the derivatives without extra
  // residual calls: n = 10 and a limit under 50 give 1100.
  if (controls.max_evals < 5 * n) controls.max_evals = 100 * (n + 1);

  const detail::Minpack_Settings s = minpack_settings(controls.tolerance, controls.max_evals, controls.print_interval);
  detail::Minpack_Run run = iflag < 0 ? stopped_at_start(iflag) : detail::run_lmder(model, m, n, x.first(un), fvec, s);
  chi2 = detail::chi2_of(m, n, fvec);

  // Zeroed before the outcome is known, so a stopped or singular fit leaves no old deviations, and
  // entries past n read 0.
  std::fill(sx.begin(), sx.end(), 0.0f);
  int info = run.info;
  if (info >= 0 && run.factor_formed) {
    detail::curvature_from_factor(run, m, n);
    std::vector<double> d;
    detail::normalise_curvature(n, 1.00001f, d);
    std::vector<float> sigma(un, 0.0f);
    if (sigmas_from_inverse(n, sigma, d, info, message,
                            " Singular Matrix at the end of LM_Der for calculating std deviations ...")) {
      std::copy_n(sigma.begin(), std::min(un, sx.size()), sx.begin());
    }
  } else {
    clear_module_blocks(n);
  }
  close_fit(info, chi2_0, 5, controls, message, fvec, residuals);
}

void LM_Der_Basic(const LSQ_Model_Der& model, int m, int n, std::span<float> x, std::span<float> fvec,
                  Matrix<float>& fjac, float tol, int nprint, int& info, std::span<int> ipvt) {
  // info is how this driver reports its outcome. Refused input returns with 0 and leaves x, fvec,
  // fjac and ipvt as they came.
  info = 0;
  if (n <= 0 || m < n || tol < 0.0f || x.size() < static_cast<std::size_t>(n) ||
      fvec.size() < static_cast<std::size_t>(m)) {
    return;
  }
  const detail::Minpack_Settings s = minpack_settings(tol, 100 * (n + 1), nprint);
  const auto um = static_cast<std::size_t>(m);
  const auto un = static_cast<std::size_t>(n);
  const detail::Minpack_Run run = detail::run_lmder(model, m, n, x.first(un), fvec.first(um), s);
  // The caller's matrix is resized to m x n whatever its shape was, then filled from the
  // column-major array.
  fjac.assign(um, un, 0.0f);
  for (std::size_t i = 0; i < um; ++i) {
    for (std::size_t j = 0; j < un; ++j) fjac(i, j) = static_cast<float>(run.fjac[j * um + i]);
  }
  std::copy_n(run.ipvt.begin(), std::min(un, ipvt.size()), ipvt.begin());
  info = run.info == 8 ? 4 : run.info;
}

void LM_Dif_Basic(const LSQ_Model_Dif& model, int m, int n, std::span<float> x, std::span<float> fvec, float tol,
                  int nprint, int& info, std::span<int> ipvt) {
  info = 0;
  if (n <= 0 || m < n || tol < 0.0f || x.size() < static_cast<std::size_t>(n) ||
      fvec.size() < static_cast<std::size_t>(m)) {
    return;
  }
  // Twice the evaluations of LM_Der_Basic, since differences spend n of them on each Jacobian. The
  // Jacobian array is not handed back here, just the pivots.
  const detail::Minpack_Settings s = minpack_settings(tol, 200 * (n + 1), nprint);
  const auto un = static_cast<std::size_t>(n);
  const detail::Minpack_Run run =
      detail::run_lmdif(model, m, n, x.first(un), fvec.first(static_cast<std::size_t>(m)), s);
  std::copy_n(run.ipvt.begin(), std::min(un, ipvt.size()), ipvt.begin());
  info = run.info == 8 ? 4 : run.info;
}

}  // namespace tavelox::lsq
