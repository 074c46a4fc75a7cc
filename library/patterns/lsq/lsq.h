// The least-squares module: Levenberg-Marquardt fits of a caller's model
// through MINPACK (analytic or forward-difference Jacobian), the classic
// cycle-based Marquardt fit, and their reports. Interfaces are 32-bit reals;
// MINPACK runs in double behind one adapter. Errors: LSQ_Error / _Text.
// Reference: J. J. More, "The Levenberg-Marquardt algorithm: implementation
// and theory", Lecture Notes in Mathematics 630 (1978) 105-116.
#ifndef TAVELOX_PATTERNS_LSQ_H
#define TAVELOX_PATTERNS_LSQ_H

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"

namespace tavelox::lsq {

// Capacity of every per-parameter array, model and free parameters alike.
inline constexpr int LSQ_Max_Params = 3000;

using Name_Text = textio::FixedText<40>;

struct LSQ_Fit_Controls_Type {
  bool limit_shifts = false;
  bool converged = false;
  int corr_threshold = 0;   // percent
  int n_evals = 0;          // left to the caller's model routine
  int n_jac_evals = 0;      // likewise
  int max_evals = 0;        // LM fits: evaluations; Marquardt fits: cycles
  int n_free = 0;
  int weight_mode = 0;      // Marquardt step: 1 = weights 1/yc
  int print_interval = 0;
  float tolerance = 0.0f;
  float max_change_pct = 0.0f;
  // Set by the Marquardt fits when the last, undamped matrix could not be
  // inverted: the deviations are then those of the last damped cycle and
  // the final report forms no correlations.
  bool undamped_failed = false;
};

// codes: flag mode (compact_codes false) marks refined parameters by a
// non-zero code, numbered in parameter order; compact mode gives each
// parameter the number (1..n_free) of the free parameter driving it, with
// values(i) = start(i) + multipliers(i) * (x(k) - x0(k)).
struct LSQ_Parameter_Vector_Type {
  int n_par = 0;
  bool compact_codes = false;
  std::vector<float> multipliers = std::vector<float>(LSQ_Max_Params, 0.0f);
  std::vector<float> values = std::vector<float>(LSQ_Max_Params, 0.0f);
  std::vector<float> std_devs = std::vector<float>(LSQ_Max_Params, 0.0f);
  std::vector<float> derivs = std::vector<float>(LSQ_Max_Params, 0.0f);
  std::vector<std::int16_t> codes = std::vector<std::int16_t>(LSQ_Max_Params, 0);
  std::vector<Name_Text> names = std::vector<Name_Text>(LSQ_Max_Params);
};

// Observations of the cycle-based Marquardt fit; arrays of n_obs entries.
struct LSQ_Point_Data_Type {
  int n_obs = 0;
  std::vector<float> x;
  std::vector<float> y;
  std::vector<float> weights;
  std::vector<float> y_calc;
};

// Model routine with derivatives: iflag 1 fills fvec(0..m-1), iflag 2 the
// Jacobian fjac(i, j) = d fvec(i) / d x(j) (an m x n matrix), iflag 0 (only
// with a positive print interval) asks for nothing; a negative iflag ends
// the fit.
using LSQ_Model_Der = std::function<void(int m, int n, std::span<const float> x, std::span<float> fvec,
                                         Matrix<float>& fjac, int& iflag)>;
// Model routine without derivatives: iflag 1 and 2 both ask for fvec (2
// while a Jacobian is formed by differences).
using LSQ_Model_Dif = std::function<void(int m, int n, std::span<const float> x, std::span<float> fvec, int& iflag)>;

// Marquardt models. i is the 0-based observation. First form: yc from the
// free values a; with a non-empty d also d(j) = d yc / d a(j). Second form:
// yc from the record's values; with deriv set also derivs(k) for every
// refined parameter k.
using Marquardt_Model = std::function<void(int i, float x, float& yc, std::span<const float> a, std::span<float> d)>;
using Marquardt_Model_State =
    std::function<void(int i, float x, float& yc, LSQ_Parameter_Vector_Type& vs, std::optional<bool> deriv)>;

// ---------------------------------------------------------------------------
// Module data. The error state is cleared by every fitting routine on entry;
// the rest (allocated on first use) describes the last fit until the next.
// Only the leading n x n blocks of the matrices are meaningful; they are
// sized on demand up to LSQ_Max_Params.
// ---------------------------------------------------------------------------
inline thread_local bool LSQ_Error = false;
inline thread_local ErrorText LSQ_Error_Text;
inline void Clear_Error_LSQ() noexcept { clear_error(LSQ_Error, LSQ_Error_Text); }

std::vector<Name_Text>& LSQ_Free_Names();   // 3000 names, free order
Matrix<float>& LSQ_Curvature();             // J^T J (or alpha), free order
Matrix<float>& LSQ_Correlation();           // inverse of the normalised curvature, or % correlations
std::vector<float>& LSQ_Par_Values();       // 3000, per model parameter
std::vector<float>& LSQ_Par_Shifts();       // 3000, per model parameter
std::vector<float>& LSQ_Free_Values();      // 3000, free order (Marquardt_Fit)
std::vector<float>& LSQ_Free_Sigmas();      // 3000, free order (Marquardt_Fit)
// The weights the last Marquardt step used (the caller's, or with weight
// mode 1 the work copy of 1/yc), observation order.
std::vector<float>& LSQ_Step_Weights();

// Clears the error state and releases the module data (tests, a new job).
void Reset_LSQ() noexcept;

// ---------------------------------------------------------------------------
// Records, chi-square, change limit and the final listing.
// ---------------------------------------------------------------------------

// Sum of w(i) (a(i) - b(i))^2 over i < n, divided by nu; 0 when n <= 0.
float Weighted_Chi2(int nu, int n, std::span<const float> a, std::span<const float> w, std::span<const float> b);

// Puts back the free parameters (flag mode) whose relative change exceeds
// max_change_pct; reset = -1 when any was, else 0.
void Limit_Parameter_Changes(std::span<float> free_values, std::span<float> free_aux, int& reset,
                             const LSQ_Fit_Controls_Type& controls, const LSQ_Parameter_Vector_Type& params);

// Final report of a fit (correlations above the threshold, the refined
// parameters, chi2) on an open text unit; converts LSQ_Correlation in place
// into percent correlations (a second call prints the same).
void Write_LSQ_Final_Model(float chi2, int unit, const LSQ_Fit_Controls_Type& controls,
                           const LSQ_Parameter_Vector_Type& params);
void Write_LSQ_Final_List(float chi2, int unit, const LSQ_Fit_Controls_Type& controls, std::span<const float> values,
                          std::span<const float> std_devs, std::span<const std::string> names);

// ---------------------------------------------------------------------------
// Levenberg-Marquardt fits. message receives the one-line outcome ("" when
// none applies). A singular final matrix sets LSQ_Error, converged false and
// a message naming the parameter. A model that sets iflag negative stops the
// fit, at the starting values too (a pattern it cannot form there): the fit
// then takes no step, converged is false and message stays "".
// ---------------------------------------------------------------------------
void LM_Der_State(const LSQ_Model_Der& model, int m, LSQ_Fit_Controls_Type& controls,
                  LSQ_Parameter_Vector_Type& params, float& chi2, bool flag, std::string& message,
                  std::span<float> residuals = {});

// Forward-difference Jacobian; diagnostics_unit, when given, receives the
// pseudo-Jacobian, the curvature diagonal and the variances.
void LM_Der_Numeric(const LSQ_Model_Dif& model, int m, LSQ_Fit_Controls_Type& controls,
                    LSQ_Parameter_Vector_Type& params, float& chi2, std::string& message,
                    std::span<float> residuals = {}, std::optional<int> diagnostics_unit = std::nullopt);

// Free values in a plain array x(0..n-1), standard deviations in sx (zeroed whole).
void LM_Der_Arrays(const LSQ_Model_Der& model, int m, LSQ_Fit_Controls_Type& controls, std::span<float> x,
                   std::span<float> sx, float& chi2, bool flag, std::string& message,
                   std::span<float> residuals = {});

// MINPACK's simple-driver settings with a print interval; fjac is m x n as
// MINPACK leaves it (R in the upper n x n triangle), ipvt 1-based.
void LM_Der_Basic(const LSQ_Model_Der& model, int m, int n, std::span<float> x, std::span<float> fvec,
                  Matrix<float>& fjac, float tol, int nprint, int& info, std::span<int> ipvt);
void LM_Dif_Basic(const LSQ_Model_Dif& model, int m, int n, std::span<float> x, std::span<float> fvec, float tol,
                  int nprint, int& info, std::span<int> ipvt);

// ---------------------------------------------------------------------------
// Cycle-based Marquardt fit.
// ---------------------------------------------------------------------------

// One Marquardt step at a(0..n-1): ifail 0 accepted (or no step asked for
// with lambda < 1e-20), 1 no improving trial, 2 singular matrix. sa comes
// from the undamped curvature.
void Marquardt_Step(const Marquardt_Model& model, std::span<const float> x, std::span<const float> y,
                    std::span<const float> weights, int n_obs, const LSQ_Fit_Controls_Type& controls,
                    std::span<float> a, std::span<float> sa, float& lambda, std::span<float> yc, float& chi2,
                    int& ifail, int& n_trials);
void Marquardt_Step_State(const Marquardt_Model_State& model, LSQ_Point_Data_Type& data,
                          const LSQ_Fit_Controls_Type& controls, LSQ_Parameter_Vector_Type& params, float& lambda,
                          float& chi2, int& ifail, int& n_trials);

// Up to max_evals cycles; progress lines into texts (180 characters each,
// never more than its size) or, without it, to standard output.
void Marquardt_Fit(const Marquardt_Model& model, std::span<const float> x, std::span<const float> y,
                   std::span<const float> weights, std::span<float> yc, int n_obs, LSQ_Fit_Controls_Type& controls,
                   LSQ_Parameter_Vector_Type& params, int unit, float& chi2,
                   std::optional<std::span<std::string>> texts = std::nullopt);
void Marquardt_Fit_State(const Marquardt_Model_State& model, LSQ_Point_Data_Type& data,
                         LSQ_Fit_Controls_Type& controls, LSQ_Parameter_Vector_Type& params, int unit, float& chi2,
                         std::optional<std::span<std::string>> texts = std::nullopt);

// Reports of the Marquardt fit.
void Write_Marquardt_Cycle(int cycle, int unit, float chi2, const LSQ_Parameter_Vector_Type& params);
// write_file asks for "LM_fit.xy" in the current directory; a failure to
// write it sets LSQ_Error.
void Write_Marquardt_Final(float chi2, float lambda, int n_obs, std::span<const float> x, std::span<const float> y,
                           std::span<const float> yc, std::span<const float> weights, int unit,
                           const LSQ_Fit_Controls_Type& controls, const LSQ_Parameter_Vector_Type& params,
                           bool write_file = false);

}  // namespace tavelox::lsq

#endif
