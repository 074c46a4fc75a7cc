// The classic Marquardt step (weighted normal equations scaled to unit
// diagonal, damping lambda tried upwards tenfold) and its two drivers over
// cycles. Sums run in double; the matrices stay in the module's storage for
// the final report. Reference: D. W. Marquardt, J. SIAM 11 (1963) 431-441.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "patterns/lsq/lsq.h"
#include "patterns/lsq/lsq_internal.h"

namespace tavelox::lsq {

namespace {

// The part of a step that does not depend on the form of the model: the
// trial loop over the scaled matrix, from alpha and beta already summed.
struct Step_Core {
  // Number of free parameters, which is also the row length of alpha. Element (j, k) is at j * n +
  // k, and every index here counts free parameters only, not positions in the full parameter
  // vector.
  int n = 0;
  int n_obs = 0;
  std::vector<double> alpha;  // n x n, full
  std::vector<double> beta;
  // Kept for the whole step so that chi2_0 and each trial chi-square are summed with the same
  // weights. If mode 1 recomputed them from each trial's yc, the acceptance test would compare
  // sums on different scales.
  std::vector<float> w;       // the weights of this step
  double chi2_0 = 0.0;
};

// j is the zero-based free index; the message shows it one-based. The name comes from
// LSQ_Free_Names, so set_free_names has to run before any step for the text to name the right
// parameter. The drivers later read this text back through LSQ_Error_Text.
void singular_message(int j) {
  const std::vector<Name_Text>& names = LSQ_Free_Names();
  set_error(LSQ_Error, LSQ_Error_Text, " => Singular matrix!!, problem with parameter no.:" + textio::fmt_i(j + 1, 5) +
                                           " -> " + std::string(names[static_cast<std::size_t>(j)].trimmed()));
}

// Reduced chi-square divides by this. The lower bound of 1 keeps the division finite when there
// are no more observations than parameters: 5 points and 5 parameters give 1, not 0.
double dof(int n_obs, int n) { return static_cast<double>(std::max(1, n_obs - n)); }

// LSQ_Correlation := alpha scaled to unit off-diagonal form with the given
// diagonal; then inverted. Returns the failing column or -1.
int scaled_inverse(const Step_Core& s, float diagonal) {
  Matrix<float>& a = LSQ_Correlation();
  const auto un = static_cast<std::size_t>(s.n);
  for (std::size_t j = 0; j < un; ++j) {
    for (std::size_t k = 0; k < un; ++k) {
      // With alpha = {4, 3; 3, 9} the off-diagonal element becomes 3 / sqrt(36) = 0.5. The square
      // root needs positive diagonal elements, which normal_equations ensures by reporting any
      // column below 1e-30 before the trials start.
      a(j, k) = j == k ? diagonal
                       : static_cast<float>(s.alpha[j * un + k] / std::sqrt(s.alpha[j * un + j] * s.alpha[k * un + k]));
    }
  }
  // The inverse replaces the scaled matrix in LSQ_Correlation, so each call destroys the previous
  // result. A caller that may still need the old inverse has to copy it first.
  return detail::invert_correlation(s.n);
}

// Fills alpha, beta and chi2_0 from the derivatives D (n_obs x n) and yc; the
// weight copy (1/yc in weight mode 1, kept from going negative or infinite)
// goes to the module's step weights. Returns the first parameter without
// curvature, or -1.
int normal_equations(Step_Core& s, std::span<const float> y, std::span<const float> weights,
                     std::span<const float> yc, const std::vector<float>& deriv, int weight_mode) {
  const auto un = static_cast<std::size_t>(s.n);
  const auto uo = static_cast<std::size_t>(s.n_obs);
  s.w.assign(weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(uo));
  if (weight_mode == 1) {
    float peak = 0.0f;
    for (std::size_t i = 0; i < uo; ++i) peak = std::max(peak, std::abs(yc[i]));
    // When every calculated value is zero there is no scale for a floor, and the caller's weights
    // stay in use. Otherwise the floor is a millionth of the peak: with a peak of 1000 a point
    // calculated as 0 gets weight 1 / 0.001 = 1000, not infinity.
    if (peak > 0.0f) {
      const float floor = 1.0e-6f * peak;
      for (std::size_t i = 0; i < uo; ++i) s.w[i] = 1.0f / std::max(std::abs(yc[i]), floor);
    }
  }
  // Published for the drivers, which pass these weights to the final report in weight mode 1
  // because the caller's array does not contain them.
  LSQ_Step_Weights() = s.w;
  s.alpha.assign(un * un, 0.0);
  s.beta.assign(un, 0.0);
  double sum = 0.0;
  for (std::size_t i = 0; i < uo; ++i) {
    const double wi = s.w[i];
    const double diff = static_cast<double>(y[i]) - static_cast<double>(yc[i]);
    const double r = diff * wi;
    sum += wi * diff * diff;
    const float* d = deriv.data() + i * un;
    for (std::size_t j = 0; j < un; ++j) {
      const double dj = d[j];
      s.beta[j] += r * dj;
      const double wdj = wi * dj;
      double* row = s.alpha.data() + j * un;
      // Only the lower triangle is summed, which nearly halves the work per observation. The loop
      // after the sums mirrors it, since scaled_inverse and the curvature copy read the full
      // square.
      for (std::size_t k = 0; k <= j; ++k) row[k] += wdj * d[k];
    }
  }
  for (std::size_t j = 0; j < un; ++j) {
    for (std::size_t k = 0; k < j; ++k) s.alpha[k * un + j] = s.alpha[j * un + k];
  }
  s.chi2_0 = sum / dof(s.n_obs, s.n);
  detail::ensure_order(s.n);
  // The float copy is stored before the curvature test below, so that failure_ending can list the
  // diagonal of this very matrix even when the step stops here.
  Matrix<float>& c = LSQ_Curvature();
  for (std::size_t j = 0; j < un; ++j) {
    for (std::size_t k = 0; k < un; ++k) c(j, k) = static_cast<float>(s.alpha[j * un + k]);
  }
  for (std::size_t j = 0; j < un; ++j) {
    // A parameter that does not influence the model has zero derivatives and so a zero diagonal
    // element. Stopping here avoids dividing by its square root. The limit also keeps products of
    // two diagonal elements at 1e-60 or more, well within double range.
    if (s.alpha[j * un + j] < 1.0e-30) return static_cast<int>(j);
  }
  return -1;
}

// The trials. trial_chi2(b) evaluates the model at b without derivatives
// and returns the reduced chi-square with the step's weights; reject() is
// called after every rejected trial. On return b holds the last trial
// (a itself when no step was taken), sigma the standard deviations from
// the undamped curvature (the damped ones when that alone inverts).
template <typename TrialChi2, typename Reject>
void run_trials(Step_Core& s, std::span<const float> a, std::vector<float>& b, std::vector<float>& sigma,
                float& lambda, float& chi2, int& ifail, int& n_trials, bool& accepted, TrialChi2 trial_chi2,
                Reject reject) {
  const auto un = static_cast<std::size_t>(s.n);
  // The cap on trials is halved for large data sets, since each trial evaluates the model at every
  // observation. Starting from lambda 0.001, trial 20 runs at about 1e16, so there the cap acts
  // first; with the cap of 40 the bound of 1e20 on lambda acts first.
  const int limit = s.n_obs <= 2000 ? 40 : 20;
  accepted = false;
  b.assign(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(un));
  int t = 1;
  float diagonal = 1.0f;
  while (true) {
    diagonal = 1.0f + lambda;
    // Only the diagonal changes between trials; alpha and beta stay as summed. A repeated trial
    // therefore costs one inversion and one model pass without derivatives.
    const int failed = scaled_inverse(s, diagonal);
    if (failed >= 0) {
      singular_message(failed);
      // Code 2 means a matrix that could not be inverted. The return skips sigma and the final
      // division of lambda, so callers must test for 2 before they read sigma or b as results.
      ifail = 2;
      n_trials = t;
      return;
    }
    // A lambda of practically zero asks for no step: b stays equal to a and chi2 is the value at
    // the starting point. The test comes after the inversion because the deviations and the
    // correlation matrix are still wanted.
    if (lambda < 1.0e-20f) {
      chi2 = static_cast<float>(s.chi2_0);
      break;
    }
    const Matrix<float>& inv = LSQ_Correlation();
    for (std::size_t j = 0; j < un; ++j) {
      double shift = 0.0;
      for (std::size_t k = 0; k < un; ++k) {
        // beta is not scaled while the inverse belongs to the scaled matrix, so dividing by the
        // two square roots turns it back into the inverse of the damped alpha. For one parameter
        // with alpha 4, beta 2 and lambda 0 this formula would give 1 * 2 / 4 = 0.5.
        shift += static_cast<double>(inv(j, k)) * s.beta[k] / std::sqrt(s.alpha[j * un + j] * s.alpha[k * un + k]);
      }
      b[j] = static_cast<float>(static_cast<double>(a[j]) + shift);
    }
    const double chi2_t = trial_chi2(b);
    chi2 = static_cast<float>(chi2_t);
    // Code 1 means that the trials ran out. This test precedes the acceptance test, so a trial
    // that meets it is never marked accepted, whatever its chi-square.
    if (t == limit || lambda > 1.0e20f) {
      ifail = 1;
      break;
    }
    // Both sides are the double values, not the rounded float chi2. An equal chi-square counts as
    // success, which lets a fit already at its minimum finish. A NaN from the model compares false
    // and is rejected, so the next trial is damped more strongly.
    if (chi2_t <= s.chi2_0) {
      accepted = true;
      break;
    }
    lambda = 10.0f * lambda;
    reject();
    ++t;
  }
  n_trials = t;
  // Deviations from the undamped matrix: the damped inverse would shrink
  // them by the factor 1 + lambda.
  if (diagonal != 1.0f) {
    // This must be a copy, not a reference, because scaled_inverse overwrites the same storage. If
    // the undamped matrix fails to invert, the copy is written back, and that failure does not
    // change ifail.
    const Matrix<float> damped = LSQ_Correlation();
    if (scaled_inverse(s, 1.0f) >= 0) {
      Matrix<float>& c = LSQ_Correlation();
      for (std::size_t j = 0; j < un; ++j) {
        for (std::size_t k = 0; k < un; ++k) c(j, k) = damped(j, k);
      }
    }
  }
  const Matrix<float>& inv = LSQ_Correlation();
  sigma.assign(un, 0.0f);
  for (std::size_t j = 0; j < un; ++j) {
    // With alpha = {4, 3; 3, 9} the scaled inverse has 1.3333 on its diagonal, so the first
    // deviation is sqrt(1.3333 / 4) = 0.577. The correlation of 0.5 has raised it from 0.5. No
    // chi-square factor is applied here.
    sigma[j] = static_cast<float>(std::sqrt(std::abs(static_cast<double>(inv(j, j)) / s.alpha[j * un + j])));
  }
  // The next cycle starts one decade below the value that ended this one. Success at the first
  // trial with 0.001 returns 0.0001; success at the third, with 0.1, returns 0.01. The division
  // also applies after code 1.
  lambda = lambda / 10.0f;
}

}  // namespace

void Marquardt_Step(const Marquardt_Model& model, std::span<const float> x, std::span<const float> y,
                    std::span<const float> weights, int n_obs, const LSQ_Fit_Controls_Type& controls,
                    std::span<float> a, std::span<float> sa, float& lambda, std::span<float> yc, float& chi2,
                    int& ifail, int& n_trials) {
  ifail = 0;
  n_trials = 0;
  Step_Core s;
  s.n = std::clamp(controls.n_free, 0, LSQ_Max_Params);
  s.n_obs = n_obs;
  const auto un = static_cast<std::size_t>(s.n);
  const auto uo = static_cast<std::size_t>(std::max(n_obs, 0));
  // All lengths are checked before anything is written to the arrays, so a call refused here
  // leaves a, sa and yc as they were.
  if (s.n == 0 || a.size() < un || sa.size() < un || x.size() < uo || y.size() < uo || weights.size() < uo ||
      yc.size() < uo) {
    set_error(LSQ_Error, LSQ_Error_Text, " => Marquardt_Step: arrays shorter than the observations or parameters");
    ifail = 2;
    return;
  }
  std::vector<float> deriv(uo * un, 0.0f);
  const std::span<const float> ac(a.data(), un);
  for (std::size_t i = 0; i < uo; ++i) {
    // Row i of deriv takes the derivatives at observation i, one per free parameter, in the layout
    // that normal_equations reads. The same pass fills yc at the starting values.
    model(static_cast<int>(i), x[i], yc[i], ac, std::span<float>(deriv.data() + i * un, un));
  }
  const int no_curvature = normal_equations(s, y, weights, yc, deriv, controls.weight_mode);
  if (no_curvature >= 0) {
    singular_message(no_curvature);
    ifail = 2;
    return;
  }
  std::vector<float> b, sigma;
  bool accepted = false;
  auto trial = [&](const std::vector<float>& bt) {
    double sum = 0.0;
    for (std::size_t i = 0; i < uo; ++i) {
      // The empty span tells the model that no derivatives are wanted. yc is overwritten by each
      // trial, so on return it belongs to the last trial, which is the accepted one when the step
      // succeeds.
      model(static_cast<int>(i), x[i], yc[i], bt, {});
      const double diff = static_cast<double>(y[i]) - static_cast<double>(yc[i]);
      sum += static_cast<double>(s.w[i]) * diff * diff;
    }
    return sum / dof(s.n_obs, s.n);
  };
  run_trials(s, ac, b, sigma, lambda, chi2, ifail, n_trials, accepted, trial, [] {});
  // With code 2 both a and sa keep their previous contents. Marquardt_Fit depends on this after
  // its closing undamped step, where the deviations of the last damped cycle must survive.
  if (ifail == 2) return;
  std::copy(sigma.begin(), sigma.end(), sa.begin());
  // With code 1 or a zero lambda the deviations are written but a stays at the starting values.
  if (accepted) std::copy(b.begin(), b.end(), a.begin());
}

void Marquardt_Step_State(const Marquardt_Model_State& model, LSQ_Point_Data_Type& data,
                          const LSQ_Fit_Controls_Type& controls, LSQ_Parameter_Vector_Type& params, float& lambda,
                          float& chi2, int& ifail, int& n_trials) {
  ifail = 0;
  n_trials = 0;
  // Read at entry because run_trials changes lambda. It separates the closing call, which accepts
  // no trial on purpose, from a step whose trials all failed.
  const bool no_step = lambda < 1.0e-20f;
  const int n_par = std::clamp(params.n_par, 0, LSQ_Max_Params);
  // Maps the free index j to the position in the full parameter vector. With codes {1, 0, 2} it
  // holds {0, 2}, so free parameter 1 is model parameter 2. The ascending order matches
  // set_free_names and is needed by the write-back loop at the end.
  std::vector<std::size_t> free;
  for (int k = 0; k < n_par; ++k) {
    if (params.codes[static_cast<std::size_t>(k)] != 0) free.push_back(static_cast<std::size_t>(k));
  }
  Step_Core s;
  s.n = static_cast<int>(free.size());
  s.n_obs = data.n_obs;
  const auto un = free.size();
  const auto uo = static_cast<std::size_t>(std::max(data.n_obs, 0));
  if (s.n == 0 || s.n != controls.n_free || data.x.size() < uo || data.y.size() < uo || data.weights.size() < uo) {
    set_error(LSQ_Error, LSQ_Error_Text,
              " => Marquardt_Step_State: free parameters or observation arrays do not match n_free and n_obs");
    ifail = 2;
    return;
  }
  data.y_calc.resize(std::max(data.y_calc.size(), uo), 0.0f);
  // The model works on a copy, so trial values and whatever else it changes in the vector do not
  // reach params.
  LSQ_Parameter_Vector_Type work = params;
  std::vector<float> deriv(uo * un, 0.0f);
  for (std::size_t i = 0; i < uo; ++i) {
    model(static_cast<int>(i), data.x[i], data.y_calc[i], work, true);
    for (std::size_t j = 0; j < un; ++j) deriv[i * un + j] = work.derivs[free[j]];
  }
  const int no_curvature = normal_equations(s, data.y, data.weights, data.y_calc, deriv, controls.weight_mode);
  if (no_curvature >= 0) {
    singular_message(no_curvature);
    ifail = 2;
    return;
  }
  std::vector<float> a(un);
  for (std::size_t j = 0; j < un; ++j) a[j] = params.values[free[j]];
  std::vector<float> b, sigma;
  bool accepted = false;
  auto trial = [&](const std::vector<float>& bt) {
    for (std::size_t j = 0; j < un; ++j) work.values[free[j]] = bt[j];
    double sum = 0.0;
    for (std::size_t i = 0; i < uo; ++i) {
      model(static_cast<int>(i), data.x[i], data.y_calc[i], work, std::nullopt);
      const double diff = static_cast<double>(data.y[i]) - static_cast<double>(data.y_calc[i]);
      sum += static_cast<double>(s.w[i]) * diff * diff;
    }
    return sum / dof(s.n_obs, s.n);
  };
  // After a rejected trial the copy is renewed from params, so the next trial does not start from
  // anything the model left in it.
  run_trials(s, a, b, sigma, lambda, chi2, ifail, n_trials, accepted, trial, [&] { work = params; });
  if (ifail == 2) return;
  std::vector<float>& pv = LSQ_Par_Values();
  std::vector<float>& ps = LSQ_Par_Shifts();
  std::size_t j = 0;
  for (int k = 0; k < n_par; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    if (j < un && free[j] == uk) {
      // params.values is not changed here: the driver copies pv into it only after a successful
      // cycle. With code 1, pv and ps hold the last rejected trial while the deviations of the
      // free parameters keep their earlier values.
      pv[uk] = b[j];
      ps[uk] = b[j] - params.values[uk];
      // A no-step call gives the deviations at the final values.
      if (accepted || no_step) params.std_devs[uk] = sigma[j];
      ++j;
    } else {
      params.std_devs[uk] = 0.0f;
      pv[uk] = params.values[uk];
      ps[uk] = 0.0f;
    }
  }
}

namespace {

// Progress lines: into the caller's texts while they last, else (without
// texts) to standard output.
class Progress {
 public:
  explicit Progress(std::optional<std::span<std::string>> texts) : texts_(texts) {
    if (texts_) {
      for (std::string& t : *texts_) t = detail::progress_line("");
    }
  }
  void line(std::string_view text, bool to_stdout = true) {
    if (texts_) {
      // Lines beyond the caller's last text are dropped without an error: with 3 texts the fourth
      // line is lost. They do not go to standard output instead.
      if (count_ < texts_->size()) (*texts_)[count_] = detail::progress_line(text);
      ++count_;
    } else if (to_stdout) {
      textio::write_record(textio::kStdOut, textio::trim_right(text));
    }
  }

 private:
  std::optional<std::span<std::string>> texts_;
  std::size_t count_ = 0;
};

void blank(int unit) { textio::write_record(unit, ""); }

void write_header(int unit, const LSQ_Fit_Controls_Type& controls, int n_obs) {
  blank(unit);
  textio::write_record(unit, " -------------------------------------------------");
  textio::write_record(unit, " => Marquardt Least Squares Fitting for " + textio::fmt_i(controls.max_evals, 3) +
                                 " cycles");
  textio::write_record(unit, " -------------------------------------------------");
  blank(unit);
  textio::write_record(unit, " => Number of observations   : " + textio::fmt_i(n_obs, 6));
}

void write_free_count(int unit, int n, std::span<const float> x, int n_obs) {
  textio::write_record(unit, " => Number of free parameters: " + textio::fmt_i(n, 6));
  // These are the first and last points, not a minimum and maximum, so the printed range is the
  // true one only for ordered x. Without observations both are shown as 0.
  const float first = n_obs > 0 ? x[0] : 0.0f;
  const float last = n_obs > 0 ? x[static_cast<std::size_t>(n_obs - 1)] : 0.0f;
  textio::write_record(unit, " => Range of variable X      : (" + textio::fmt_f(first, 12, 4) + "," +
                                 textio::fmt_f(last, 12, 4) + ")");
}

// The free names from the codes; returns their number.
int set_free_names(const LSQ_Parameter_Vector_Type& params) {
  std::vector<Name_Text>& names = LSQ_Free_Names();
  int j = 0;
  const int n_par = std::clamp(params.n_par, 0, LSQ_Max_Params);
  for (int k = 0; k < n_par; ++k) {
    if (params.codes[static_cast<std::size_t>(k)] != 0) names[static_cast<std::size_t>(j++)] = params.names[static_cast<std::size_t>(k)];
  }
  return j;
}

// No division by a zero chi-square: equal values have converged.
bool chi2_settled(float chi2, float chi2_old, float share) {
  const float diff = std::abs(chi2 - chi2_old);
  // share is a percentage. With 1.0e-4 and chi2 = 2 the change must be below 2e-6, a relative
  // change of 1e-6. The strict comparison alone would never hold for two zero values, hence the
  // separate test for equality.
  return diff == 0.0f || diff * 100.0f < share * chi2;
}

void write_restored(int unit, const LSQ_Fit_Controls_Type& controls) {
  blank(unit);
  textio::write_record(unit, " => Some parameters have been restored to their initial value ");
  textio::write_record(unit, "    because of local divergence (change > " +
                                 textio::fmt_i(nint(controls.max_change_pct), 2) + "%)");
  textio::write_record(unit, "    Look at the above list for parameters having a '*'");
  blank(unit);
}

// The lambda printed is the one returned by the step, already divided by ten: a cycle accepted at
// 0.001 shows 0.000100.
std::string cycle_line(int c, float chi2, float lambda, int n_trials) {
  return " => Cycle No.:" + textio::fmt_i(c, 5) + "  Chi2 =" + textio::fmt_f(chi2, 14, 6) +
         "  Marquardt-Lambda: " + textio::fmt_f(lambda, 14, 6) + "  Ntrials: " + textio::fmt_i(n_trials, 3);
}

// The tolerances in these texts are written out by hand. This one belongs to the share of 1.0e-4
// percent given to chi2_settled, the later one to the factor 0.001 in failure_ending; text and
// number have to be changed together.
constexpr std::string_view kConvergedText = " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)";
constexpr std::string_view kUndampedText =
    " => The final matrix could not be inverted: standard deviations of the last damped cycle, no correlations";
constexpr std::string_view kConvergedFailText =
    " => Convergence reached! : Chi2(old)-Chi2(new) < 0.00001 * Chi2(old)";

// The failure ending: the progress line of the failed step, then either a
// late convergence or the not-reached texts with the curvature diagonal.
// not_reached_line replaces the first form's progress text when given.
// The closing undamped step could not invert its matrix: say so, in the
// listing and on the progress lines, rather than let the convergence stand.
void undamped_ending(int unit, Progress& progress, LSQ_Fit_Controls_Type& controls) {
  // Both flags are set before the drivers hand controls to Write_Marquardt_Final, so the report
  // sees the fit as not converged.
  controls.converged = false;
  controls.undamped_failed = true;
  const std::string error(LSQ_Error_Text.trimmed());
  progress.line(error);
  progress.line(kUndampedText);
  textio::write_record(unit, error);
  textio::write_record(unit, kUndampedText);
  blank(unit);
}

void failure_ending(int unit, Progress& progress, int ifail, float chi2, float chi2_old, int n,
                    LSQ_Fit_Controls_Type& controls, const std::string* not_reached_line) {
  // Without caller texts this line goes to standard output only for codes other than 1.
  progress.line(" => IFAIL /= 0 : " + textio::fmt_i(ifail, 3) + " " + std::string(LSQ_Error_Text.trimmed()),
                ifail != 1);
  // Running out of trials at a minimum is normal, since rounding can prevent any further decrease.
  // The limit is ten times wider than in chi2_settled: for chi2 = 2 a change up to 2e-5 passes.
  // Setting converged here makes the driver still run its closing undamped step.
  if (ifail == 1 && std::abs(chi2 - chi2_old) * 100.0f <= 0.001f * chi2) {
    controls.converged = true;
    progress.line(kConvergedFailText);
    blank(unit);
    textio::write_record(unit, kConvergedFailText);
    blank(unit);
    return;
  }
  if (not_reached_line == nullptr) {
    progress.line(" => Marquardt convergence not reached (F-lambda increased too much, see output file).");
    blank(unit);
    textio::write_record(unit, " => Marquardt convergence not reached (F-lambda increased too much).");
  } else {
    progress.line(*not_reached_line);
    blank(unit);
    textio::write_record(unit, textio::trim_right(*not_reached_line));
  }
  textio::write_record(unit, "    If Chi2 is reasonably low, you may have reached the minimum");
  textio::write_record(unit, "    within the precision of the machine.                       ");
  textio::write_record(unit, "    Otherwise, look at the output file to search for the reason ");
  textio::write_record(unit, "    of anomalous behaviour and try to start from new parameters");
  blank(unit);
  blank(unit);
  textio::write_record(unit, " =>  Diagonal elements of LSQ-matrix before inversion");
  blank(unit);
  const std::vector<Name_Text>& names = LSQ_Free_Names();
  detail::ensure_order(n);
  for (int j = 0; j < n; ++j) {
    const auto uj = static_cast<std::size_t>(j);
    std::string label = "    " + std::string(names[uj].trimmed()) + "  (";
    std::string line = textio::fmt_a(label, 30);
    line += textio::fmt_i(j + 1, 3) + "," + textio::fmt_i(j + 1, 3) + ")" + textio::fmt_f(LSQ_Curvature()(uj, uj), 16, 6);
    textio::write_record(unit, line);
  }
}

}  // namespace

void Marquardt_Fit(const Marquardt_Model& model, std::span<const float> x, std::span<const float> y,
                   std::span<const float> weights, std::span<float> yc, int n_obs, LSQ_Fit_Controls_Type& controls,
                   LSQ_Parameter_Vector_Type& params, int unit, float& chi2,
                   std::optional<std::span<std::string>> texts) {
  Clear_Error_LSQ();
  float lambda = 0.001f;
  controls.converged = false;
  controls.undamped_failed = false;
  write_header(unit, controls, n_obs);
  const int n = set_free_names(params);
  controls.n_free = n;
  write_free_count(unit, n, x, n_obs);
  Progress progress(texts);
  const auto un = static_cast<std::size_t>(n);
  const int n_par = std::clamp(params.n_par, 0, LSQ_Max_Params);
  std::vector<float>& fv = LSQ_Free_Values();
  std::vector<float>& fs = LSQ_Free_Sigmas();
  std::vector<float>& pv = LSQ_Par_Values();
  std::vector<float>& ps = LSQ_Par_Shifts();
  // Free parameter j of model parameter k, in order.
  auto for_each_parameter = [&](auto free_fn, auto fixed_fn) {
    std::size_t j = 0;
    for (int k = 0; k < n_par; ++k) {
      const auto uk = static_cast<std::size_t>(k);
      if (params.codes[uk] != 0) {
        free_fn(uk, j++);
      } else {
        fixed_fn(uk);
      }
    }
  };
  // Large enough that the first cycle cannot pass for converged with an ordinary chi-square, yet
  // small enough that the difference times 100, about 1e32, still fits in a float.
  float chi2_old = 1.0e30f;
  int ifail = 0;
  int n_trials = 0;
  for (int c = 1; c <= controls.max_evals; ++c) {
    for_each_parameter([&](std::size_t k, std::size_t j) { fv[j] = params.values[k]; }, [](std::size_t) {});
    Marquardt_Step(model, x, y, weights, n_obs, controls, std::span<float>(fv.data(), un),
                   std::span<float>(fs.data(), un), lambda, yc, chi2, ifail, n_trials);
    if (ifail != 0) {
      failure_ending(unit, progress, ifail, chi2, chi2_old, n, controls, nullptr);
      break;
    }
    if (chi2_settled(chi2, chi2_old, 1.0e-4f)) {
      progress.line(kConvergedText);
      blank(unit);
      textio::write_record(unit, kConvergedText);
      blank(unit);
      controls.converged = true;
      break;
    }
    chi2_old = chi2;
    controls.converged = false;
    // params.values must still hold the values from before the cycle, because the shifts are
    // differences against them. It is replaced only at the end of the loop body, after the limiter
    // and the cycle listing.
    for_each_parameter(
        [&](std::size_t k, std::size_t j) {
          pv[k] = fv[j];
          params.std_devs[k] = fs[j];
          ps[k] = fv[j] - params.values[k];
        },
        [&](std::size_t k) {
          params.std_devs[k] = 0.0f;
          ps[k] = 0.0f;
          pv[k] = params.values[k];
        });
    if (controls.limit_shifts) {
      int reset = 0;
      Limit_Parameter_Changes(std::span<float>(fv.data(), un), std::span<float>(fs.data(), un), reset, controls,
                              params);
      if (reset != 0) write_restored(unit, controls);
    }
    progress.line(cycle_line(c, chi2, lambda, n_trials));
    // Fits allowed more than 50 cycles omit the parameter list of each cycle; the progress line
    // above is still issued.
    if (controls.max_evals <= 50) Write_Marquardt_Cycle(c, unit, chi2, params);
    for (int k = 0; k < n_par; ++k) params.values[static_cast<std::size_t>(k)] = pv[static_cast<std::size_t>(k)];
  }
  if (controls.converged) {
    // A zero lambda makes this a call without a step. It gives chi-square, deviations and the
    // correlation matrix at the converged values, free of damping.
    lambda = 0.0f;
    Marquardt_Step(model, x, y, weights, n_obs, controls, std::span<float>(fv.data(), un),
                   std::span<float>(fs.data(), un), lambda, yc, chi2, ifail, n_trials);
    if (ifail == 2) undamped_ending(unit, progress, controls);
    set_free_names(params);
    for_each_parameter(
        [&](std::size_t k, std::size_t j) {
          // The converging cycle left the loop before its results were stored, so they are taken
          // over here. fv already contains that cycle's step, and the shift is its last change.
          pv[k] = fv[j];
          params.std_devs[k] = fs[j];
          ps[k] = fv[j] - params.values[k];
          params.values[k] = fv[j];
        },
        [&](std::size_t k) {
          params.std_devs[k] = 0.0f;
          pv[k] = params.values[k];
          ps[k] = 0.0f;
        });
  }
  // In weight mode 1 the report gets the weights actually used by the last step. The size test
  // falls back to the caller's weights if no step has stored enough of them.
  const std::vector<float> used = controls.weight_mode == 1 && LSQ_Step_Weights().size() >= static_cast<std::size_t>(n_obs)
                                      ? LSQ_Step_Weights()
                                      : std::vector<float>(weights.begin(), weights.end());
  Write_Marquardt_Final(chi2, lambda, n_obs, x, y, yc, used, unit, controls, params);
}

void Marquardt_Fit_State(const Marquardt_Model_State& model, LSQ_Point_Data_Type& data,
                         LSQ_Fit_Controls_Type& controls, LSQ_Parameter_Vector_Type& params, int unit, float& chi2,
                         std::optional<std::span<std::string>> texts) {
  Clear_Error_LSQ();
  float lambda = 0.001f;
  controls.converged = false;
  controls.undamped_failed = false;
  const int n_obs = data.n_obs;
  write_header(unit, controls, n_obs);
  const int n = set_free_names(params);
  controls.n_free = n;
  write_free_count(unit, n, data.x, n_obs);
  Progress progress(texts);
  const int n_par = std::clamp(params.n_par, 0, LSQ_Max_Params);
  std::vector<float>& pv = LSQ_Par_Values();
  float chi2_old = 1.0e30f;
  int ifail = 0;
  int n_trials = 0;
  const auto uo = static_cast<std::size_t>(std::max(n_obs, 0));
  data.y_calc.resize(std::max(data.y_calc.size(), uo), 0.0f);
  for (int c = 1; c <= controls.max_evals; ++c) {
    Marquardt_Step_State(model, data, controls, params, lambda, chi2, ifail, n_trials);
    if (ifail != 0) {
      std::string line;
      const std::string* not_reached = nullptr;
      if (!(ifail == 1 && std::abs(chi2 - chi2_old) * 100.0f <= 0.001f * chi2)) {
        // The last chi-square at the values kept, not at the failed trial.
        double sum = 0.0;
        const std::vector<float>& w = controls.weight_mode == 1 && LSQ_Step_Weights().size() >= uo
                                          ? LSQ_Step_Weights()
                                          : data.weights;
        for (std::size_t i = 0; i < uo; ++i) {
          // This pass also refills y_calc at the values kept, so the calculated points no longer
          // belong to the rejected trial.
          model(static_cast<int>(i), data.x[i], data.y_calc[i], params, std::nullopt);
          const double diff = static_cast<double>(data.y[i]) - static_cast<double>(data.y_calc[i]);
          sum += static_cast<double>(w[i]) * diff * diff;
        }
        chi2 = static_cast<float>(sum / static_cast<double>(std::max(1, n_obs - n)));
        line = " => Marquardt convergence not reached! Cycle No.:" + textio::fmt_i(c, 5) + "  Last Chi2 =" +
               textio::fmt_f(chi2, 14, 6) + "  Marquardt-Lambda: " + textio::fmt_f(lambda, 14, 6) +
               "  Ntrials: " + textio::fmt_i(n_trials, 3);
        not_reached = &line;
      }
      failure_ending(unit, progress, ifail, chi2, chi2_old, n, controls, not_reached);
      break;
    }
    if (chi2_settled(chi2, chi2_old, 1.0e-4f)) {
      progress.line(kConvergedText);
      blank(unit);
      textio::write_record(unit, kConvergedText);
      blank(unit);
      controls.converged = true;
      break;
    }
    chi2_old = chi2;
    controls.converged = false;
    if (controls.limit_shifts) {
      // Marquardt_Step_State stores its results by model parameter, while the limiter takes lists
      // of free parameters only, so these are packed in free order first.
      std::vector<float> fv, fs;
      for (int k = 0; k < n_par; ++k) {
        if (params.codes[static_cast<std::size_t>(k)] != 0) {
          fv.push_back(pv[static_cast<std::size_t>(k)]);
          fs.push_back(params.std_devs[static_cast<std::size_t>(k)]);
        }
      }
      int reset = 0;
      Limit_Parameter_Changes(fv, fs, reset, controls, params);
      if (reset != 0) write_restored(unit, controls);
    }
    progress.line(cycle_line(c, chi2, lambda, n_trials));
    if (controls.max_evals <= 50) Write_Marquardt_Cycle(c, unit, chi2, params);
    for (int k = 0; k < n_par; ++k) params.values[static_cast<std::size_t>(k)] = pv[static_cast<std::size_t>(k)];
  }
  if (controls.converged) {
    lambda = 0.0f;
    // Convergence leaves the loop before pv is copied, so params.values still holds the values
    // from which the last cycle started. This call evaluates chi-square, y_calc and deviations at
    // exactly those values, and sets pv equal to them with zero shifts.
    Marquardt_Step_State(model, data, controls, params, lambda, chi2, ifail, n_trials);
    if (ifail == 2) undamped_ending(unit, progress, controls);
  }
  const std::vector<float> used = controls.weight_mode == 1 && LSQ_Step_Weights().size() >= uo
                                      ? LSQ_Step_Weights()
                                      : data.weights;
  Write_Marquardt_Final(chi2, lambda, n_obs, data.x, data.y, data.y_calc, used, unit, controls, params);
}

}  // namespace tavelox::lsq
