// Numerical rank from the singular value decomposition, and the test of
// whether a vector depends linearly on the rows or the columns of a matrix
// (complex, integer and real data, all tested in double precision). The rank
// tolerance of the tests is an absolute 1e-6. Errors: Maths_Error(_Text).
#ifndef TAVELOX_FOUNDATIONS_MATHS_RANK_H
#define TAVELOX_FOUNDATIONS_MATHS_RANK_H

#include <complex>
#include <span>

#include "foundations/maths_state.h"
#include "foundations/core_matrix.h"

namespace tavelox::maths {

// A singular value counts towards the rank of the dependence tests only when
// strictly greater than this.
inline constexpr double kRank_Tol = 1.0e-6;

// rank = the number of singular values of m strictly greater than tol (NaNs
// do not count); m is not changed. A failed decomposition gives 0 and leaves
// its message in the error state; a matrix with no columns gives 0.
void Matrix_Rank_dp(const Matrix<double>& m, double tol, int& rank);
void Matrix_Rank_sp(const Matrix<float>& a, float tol, int& rank);

// info = false when the first na elements of a are linearly independent of the
// nb rows (na = mb; this case wins when also na = nb) or of the mb columns
// (na = nb) of the leading nb x mb block of b; true otherwise and after every
// failure. Rows (or columns) of b that are dependent among themselves make
// every vector dependent. Clear the error state on entry; a count beyond the
// extents of a or b (or negative), or an na equal to neither mb nor nb, sets it.
// Linear_DependentC tests dependence over the complex numbers.
void Linear_DependentC(std::span<const std::complex<float>> a, int na, const Matrix<std::complex<float>>& b,
                       int nb, int mb, bool& info);
void Linear_DependentI(std::span<const int> a, int na, const Matrix<int>& b, int nb, int mb, bool& info);
void Linear_DependentR(std::span<const float> a, int na, const Matrix<float>& b, int nb, int mb, bool& info);

}  // namespace tavelox::maths

#endif
