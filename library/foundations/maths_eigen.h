// Eigenvalues and eigenvectors of real symmetric and complex Hermitian matrices
// in single precision: Householder tridiagonalisation and implicit-shift QL
// (Martin, Reinsch and Wilkinson, Numer. Math. 11 (1968) 181; Bowdler et al.,
// ibid. 293), the Hermitian case on its real form of twice the order. Maths_Error.
#ifndef TAVELOX_FOUNDATIONS_MATHS_EIGEN_H
#define TAVELOX_FOUNDATIONS_MATHS_EIGEN_H

#include <complex>
#include <span>

#include "foundations/maths_state.h"
#include "foundations/core_matrix.h"

namespace tavelox::maths {

// Zero tests of the reduction and of the QL iteration.
inline constexpr float kEigen_Eps = 1.0e-12f;
// QL iterations allowed for one eigenvalue.
inline constexpr int kEigen_Max_Iter = 40;

// Eigenvalues of the leading n x n block of A (only the diagonal and the lower
// triangle are read) into E(0..n-1) in descending order; every other entry of
// E is set to 0. When R is given, its column j receives the unit eigenvector
// of E(j) (R is resized to n x n when smaller). Clears the error state; sets it
// when n exceeds an extent of A or of E, or when the QL iteration fails (E and
// R are then still returned, untrustworthy).
void Diagonalize_SYMM(const Matrix<float>& A, int n, std::span<float> E, Matrix<float>* R = nullptr);

// The same for a Hermitian A (the real parts of the lower triangle and all
// imaginary parts are read). The eigenvectors are orthonormal under the
// complex inner product, also within a degenerate eigenspace.
void Diagonalize_HERM(const Matrix<std::complex<float>>& A, int n, std::span<float> E,
                      Matrix<std::complex<float>>* R = nullptr);

// Householder reduction of the symmetric N x N matrix a (lower triangle read,
// a destroyed) to the tridiagonal form d (diagonal) and e, e(i) coupling rows
// i-1 and i, e(0) = 0. d and e need N entries.
void Householder_Tridiag1(Matrix<float>& a, int N, std::span<float> d, std::span<float> e);

// As Householder_Tridiag1, and a is replaced by the orthogonal matrix Q of the
// reduction.
void Householder_Tridiag2(Matrix<float>& a, int N, std::span<float> d, std::span<float> e);

// QL iteration with implicit shifts: d becomes the eigenvalues of the
// tridiagonal form (d, e) as the Householder routines leave it, in no
// particular order; e is destroyed. Clears the error state and sets it after
// more than 40 iterations for one eigenvalue (the others are still found).
void TQLI1(std::span<float> d, std::span<float> e, int N);

// As TQLI1; z (Q on entry) becomes the matrix whose columns are the
// eigenvectors matching d.
// Arguments shorter than N set Maths_Error (" ROUTINE: Error in dimension of
// arguments") and change nothing.
void TQLI2(std::span<float> d, std::span<float> e, int N, Matrix<float>& z);

}  // namespace tavelox::maths

#endif
