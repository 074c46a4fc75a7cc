// Singular value decomposition A = U.diag(w).V^T of a real m x n matrix in
// double (_dp) and single (_sp) precision: Householder bidiagonalisation and
// implicit-shift QR (Golub and Reinsch, Numer. Math. 14 (1970) 403). Zero
// tests against the smallest normal number; failures set Maths_Error.
#ifndef TAVELOX_FOUNDATIONS_MATHS_SVD_H
#define TAVELOX_FOUNDATIONS_MATHS_SVD_H

#include <span>

#include "foundations/maths_state.h"
#include "foundations/core_matrix.h"

namespace tavelox::maths {

// QR sweeps allowed for one singular value.
inline constexpr int kSVD_Max_Iter = 500;

// a (m x n) is replaced by U, w (n entries) receives the singular values,
// unsorted and non-negative, v (n x n) receives V itself (not its transpose);
// column j of U and of V belong to w(j). For m >= n the columns of U are
// orthonormal. Clears the error state; sets it, changing nothing, when w or v
// do not have the extents n and n x n, and when 500 sweeps do not converge.
void SVDcmp_dp(Matrix<double>& a, std::span<double> w, Matrix<double>& v);
void SVDcmp_sp(Matrix<float>& a, std::span<float> w, Matrix<float>& v);

// sqrt(p^2 + q^2) without destructive overflow or underflow. Below the
// smallest normal number the result depends on the order of the arguments:
// (1e-310, 2e-310) gives 0, (2e-310, 1e-310) about 2.236e-310.
double Scaled_Hypot_dp(double p, double q);
float Scaled_Hypot_sp(float p, float q);

}  // namespace tavelox::maths

#endif
