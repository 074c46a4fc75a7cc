// Internals of the least-squares module shared by its sources: the module
// data, the MINPACK adapter (32-bit model, double minimiser) and the double
// inversion of a normalised curvature.
#ifndef TAVELOX_PATTERNS_LSQ_INTERNAL_H
#define TAVELOX_PATTERNS_LSQ_INTERNAL_H

#include <span>
#include <string>
#include <vector>

#include "patterns/lsq/lsq.h"

namespace tavelox::lsq::detail {

struct Module_Data {
  std::vector<Name_Text> free_names = std::vector<Name_Text>(LSQ_Max_Params);
  Matrix<float> curvature;
  Matrix<float> correlation;
  std::vector<float> par_values = std::vector<float>(LSQ_Max_Params, 0.0f);
  std::vector<float> par_shifts = std::vector<float>(LSQ_Max_Params, 0.0f);
  std::vector<float> free_values = std::vector<float>(LSQ_Max_Params, 0.0f);
  std::vector<float> free_sigmas = std::vector<float>(LSQ_Max_Params, 0.0f);
  std::vector<float> step_weights;
};

Module_Data& data();

// Makes both module matrices at least n x n, keeping them when they are; a
// new fit only ever writes and reads its leading n x n block.
void ensure_order(int n);

// What a MINPACK run left: the outcome, the final x and fvec (as the 32-bit
// model saw them), the Jacobian array column-major (ldfjac = m) and the
// 1-based pivots, and whether a QR factor of a complete Jacobian is in it.
struct Minpack_Run {
  int info = 0;
  int nfev = 0;
  bool factor_formed = false;
  std::vector<double> fjac;
  std::vector<int> ipvt;
};

struct Minpack_Settings {
  double ftol = 0.0;
  double xtol = 0.0;
  int maxfev = 0;
  int nprint = 0;
};

Minpack_Run run_lmder(const LSQ_Model_Der& model, int m, int n, std::span<float> x, std::span<float> fvec,
                      const Minpack_Settings& s);
Minpack_Run run_lmdif(const LSQ_Model_Dif& model, int m, int n, std::span<float> x, std::span<float> fvec,
                      const Minpack_Settings& s);

// chi2 from the residual norm: r^2 / max(1, m - n), or r itself from 1e15.
float chi2_of(int m, int n, std::span<const float> fvec);

// LSQ_Curvature(ipvt(i), ipvt(j)) = (R^T R)(i, j) from the run's factor.
void curvature_from_factor(const Minpack_Run& run, int m, int n);

// LSQ_Correlation := LSQ_Curvature / sqrt(d_i d_j) with d_i the diagonal
// (1 where <= 0) and the given diagonal; d receives the d_i.
void normalise_curvature(int n, float diagonal, std::vector<double>& d);

// Inverts the leading n x n block of LSQ_Correlation in place, in double
// with partial pivoting and a pivot test relative to the matrix's largest
// element. On failure the block holds the LU factors (pivots on the
// diagonal) and the result is the 0-based column whose pivot failed.
// Returns -1 on success.
int invert_correlation(int n);

// The outcome line of a fit from MINPACK's info; blanks = 4 or 5 before the
// "Convergence reached" texts of outcomes 3, 4 and 8.
void outcome_message(int info, float chi2_0, float tolerance, int max_evals, int blanks, bool& converged,
                     std::string& message);
std::string improper_input_message(int n, int m, float tolerance);

// Fills the module's free names and the free vector from the record; false
// when the codes do not describe exactly n free parameters.
bool free_vector(const LSQ_Parameter_Vector_Type& params, int n, std::vector<float>& x);
// Writes x and sigma back (compact or flag mode) from the entry values.
void back_to_parameters(LSQ_Parameter_Vector_Type& params, std::span<const float> x0,
                        std::span<const float> values0, std::span<const float> x, std::span<const float> sigma);

// Formats a progress line of the Marquardt fit as 180 blank-padded characters.
std::string progress_line(std::string_view text);

}  // namespace tavelox::lsq::detail

#endif
