// LU factorisation with scaled partial pivoting, determinants, the inverse and
// the one-vector solve built on it, and a Gauss-Jordan inverse with full
// pivoting; all single precision (Press et al., Numerical Recipes, 2nd ed.,
// sections 2.1 and 2.3). Shape faults of the caller set Maths_Error.
#ifndef TAVELOX_FOUNDATIONS_MATHS_LU_H
#define TAVELOX_FOUNDATIONS_MATHS_LU_H

#include <complex>
#include <span>

#include "foundations/maths_state.h"
#include "foundations/core_matrix.h"

namespace tavelox::maths {

// Pivots and row maxima at or below this are taken as zero.
inline constexpr float kLU_Tiny = 1.0e-20f;
// The inverse is refused when the determinant of the matrix with every row
// scaled to a largest magnitude of 1 is at or below this.
inline constexpr float kLU_Det_Tiny = 1.0e-36f;

// Factorises the square matrix a in place (order n = a.rows()): below the
// diagonal the multipliers of the unit lower triangle, on and above it U, with
// P.A = L.U. d is the parity (+1 or -1) of the row exchanges. indx, when not
// empty, receives for each column j the 0-based row exchanged with row j; it
// must then hold n entries. On a zero row (largest magnitude <= 1e-20) a is left
// as it was; on a pivot <= 1e-20 in column j, a(j,j) = 1e-20 and the
// factorisation stops there. Either way singular = true. A matrix that is not
// square (or an indx that is too short) sets Maths_Error and singular = true.
void LU_Decomposition_R(Matrix<float>& a, float& d, bool& singular, std::span<int> indx = {});

// Determinant of the leading n x n block of A (0 for a singular factorisation,
// 1 for n <= 0). Formed from a sum of logarithms, so that no running product of
// pivots overflows; a value outside the float range comes out as 0 or infinity.
void Determinant_R(const Matrix<float>& A, int n, float& det);

// Determinant of the 2n x 2n real form of the complex block A(0:n-1, 0:n-1),
// which is |det A|^2 (no square root taken).
void Determinant_C(const Matrix<std::complex<float>>& A, int n, float& det);

// Ainv = inverse of the square matrix A. A and Ainv may be the same object.
// perm, when not empty, receives the pivot rows of the factorisation (0-based,
// n entries needed). When singular is set, Ainv holds the LU factors instead of
// an inverse, so that a caller can find the offending diagonal element there.
// The determinant test is made on the row-equilibrated matrix, so a well-
// conditioned matrix of small scale (1e-10 times the identity) is inverted.
void LU_Inverse_R(const Matrix<float>& A, Matrix<float>& Ainv, bool& singular, std::span<int> perm = {});

// Solves A.x = b in place from the factors and pivot rows that
// LU_Decomposition_R leaves; b needs a.rows() entries. Leading zeros of the
// permuted right-hand side are skipped in the forward substitution.
void LU_Backsubstitution_R(const Matrix<float>& a, std::span<const int> indx, std::span<float> b);

// Replaces the leading n x n block of a by its inverse (Gauss-Jordan, full
// pivoting); the rest of a is untouched, n <= 0 changes nothing. No test of
// singularity: a zero pivot gives infinities or NaNs. An n beyond the extents
// of a sets Maths_Error and changes nothing.
void Gauss_Jordan_Inverse_R(Matrix<float>& a, int n);

}  // namespace tavelox::maths

#endif
