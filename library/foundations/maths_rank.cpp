// Numerical rank through the singular value decomposition, and the linear
// dependence tests that stack a vector onto a matrix and compare the rank of
// the result with the largest it could have. All work is in double precision
// on a zero-filled square matrix; errors go to Maths_Error / Maths_Error_Text.
#include "foundations/maths_rank.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "foundations/maths_svd.h"

namespace tavelox::maths {

namespace {

using std::size_t;

// Counts the singular values of u. The matrix goes to the decomposition as its working storage, so
// callers hand in a copy or a scratch matrix. The result is 0 when Maths_Error is set after the
// decomposition or when u has no columns.
template <typename T>
int rank_of(Matrix<T>& u, T tol) {
  const size_t c = u.cols();
  thread_local std::vector<T> w;
  thread_local Matrix<T> v;
  w.assign(c, T(0));
  v.assign(c, c);
  if constexpr (sizeof(T) == sizeof(double)) {
    SVDcmp_dp(u, w, v);
  } else {
    SVDcmp_sp(u, w, v);
  }
  if (Maths_Error || c < 1) return 0;
  int rank = 0;
  for (size_t i = 0; i < c; ++i) {
    // The threshold is absolute, not relative to the largest value: with tol = 0.001, singular
    // values 3, 0.5 and 0.0001 give rank 2. A NaN is not counted.
    if (w[i] > tol) ++rank;
  }
  return rank;
}

// Integers pass through single precision first, so magnitudes above 2^24 may be rounded: 16777217
// becomes 16777216.
double to_double(int x) { return static_cast<double>(static_cast<float>(x)); }
double to_double(float x) { return static_cast<double>(x); }

// Common checks of the three tests; true when the counts can be used.
bool counts_valid(size_t alen, int na, size_t brows, size_t bcols, int nb, int mb, const char* message) {
  // The signs are tested before the casts, because a negative count cast to size_t would become
  // huge. Counts smaller than the arrays are accepted and select their leading part.
  if (na < 0 || nb < 0 || mb < 0 || static_cast<size_t>(nb) > brows || static_cast<size_t>(mb) > bcols ||
      static_cast<size_t>(na) > alen) {
    set_error(Maths_Error, Maths_Error_Text, message);
    return false;
  }
  return true;
}

// Tests whether the vectors of b together with a are independent, so a dependent b gives info =
// true whatever a is. info starts as true and stays so on every early return and error; only a
// full rank clears it.
template <typename T>
void dependent_real(std::span<const T> a, int na, const Matrix<T>& b, int nb, int mb, bool& info,
                    const char* dimension_message, const char* incompatible_message) {
  Clear_Error_Maths();
  info = true;
  if (!counts_valid(a.size(), na, b.rows(), b.cols(), nb, mb, dimension_message)) return;
  const size_t rows = static_cast<size_t>(nb);
  const size_t cols = static_cast<size_t>(mb);
  // One more than the larger count leaves room for a as an extra row or column. The unused rows
  // and columns stay zero and do not raise the rank.
  const size_t order = std::max(rows, cols) + 1;
  if (na == mb) {
    // nb + 1 rows of length mb < nb + 1 are dependent without any computation. When na, nb and mb
    // are all equal, this branch is the one taken and returns here.
    if (mb < nb + 1) return;
    Matrix<double> work(order, order, 0.0);
    for (size_t i = 0; i < rows; ++i) {
      for (size_t j = 0; j < cols; ++j) work(i, j) = to_double(b(i, j));
    }
    for (size_t j = 0; j < cols; ++j) work(rows, j) = to_double(a[j]);
    // With nb = 2 and mb = 3, a fills row 2 of a 4 x 4 matrix and rank 3 means independent. A
    // failed decomposition gives rank 0, which never equals nb + 1, so info stays true.
    if (rank_of(work, kRank_Tol) == nb + 1) info = false;
  } else if (na == nb) {
    if (nb < mb + 1) return;
    Matrix<double> work(order, order, 0.0);
    for (size_t i = 0; i < rows; ++i) {
      for (size_t j = 0; j < cols; ++j) work(i, j) = to_double(b(i, j));
      work(i, cols) = to_double(a[i]);
    }
    if (rank_of(work, kRank_Tol) == mb + 1) info = false;
  } else {
    set_error(Maths_Error, Maths_Error_Text, incompatible_message);
  }
}

}  // namespace

// The decomposition runs on a per-thread copy, so m keeps its values.
void Matrix_Rank_dp(const Matrix<double>& m, double tol, int& rank) {
  thread_local Matrix<double> u;
  u = m;
  rank = rank_of(u, tol);
}

// Here the decomposition itself is in single precision, and tol is compared with float singular
// values.
void Matrix_Rank_sp(const Matrix<float>& a, float tol, int& rank) {
  thread_local Matrix<float> u;
  u = a;
  rank = rank_of(u, tol);
}

void Linear_DependentI(std::span<const int> a, int na, const Matrix<int>& b, int nb, int mb, bool& info) {
  dependent_real(a, na, b, nb, mb, info, " Linear_DependentI: Error in dimension of input matrix or vector",
                 " Linear_DependentI: input dimension of vector incompatible with matrix");
}

void Linear_DependentR(std::span<const float> a, int na, const Matrix<float>& b, int nb, int mb, bool& info) {
  dependent_real(a, na, b, nb, mb, info, " Linear_DependentR: Error in dimension of input matrix or vector",
                 " Linear_DependentR: input dimension of vector incompatible with matrix");
}

// A complex row z stands for the two real rows of z and i.z, so complex
// dependence becomes real dependence in twice the dimension.
void Linear_DependentC(std::span<const std::complex<float>> a, int na, const Matrix<std::complex<float>>& b,
                       int nb, int mb, bool& info) {
  Clear_Error_Maths();
  info = true;
  if (!counts_valid(a.size(), na, b.rows(), b.cols(), nb, mb,
                    " Linear_DependentC: Error in dimension of input matrix or vector")) {
    return;
  }
  const size_t rows = static_cast<size_t>(nb);
  const size_t cols = static_cast<size_t>(mb);
  // Each complex vector takes two real rows or columns, so the last index used for a, 2 * rows + 1
  // or 2 * cols + 1, still fits.
  const size_t order = 2 * (std::max(rows, cols) + 1);
  auto re = [](std::complex<float> z) { return static_cast<double>(z.real()); };
  auto im = [](std::complex<float> z) { return static_cast<double>(z.imag()); };
  if (na == mb) {
    if (!(nb < mb)) return;
    Matrix<double> work(order, order, 0.0);
    for (size_t i = 0; i < rows; ++i) {
      for (size_t j = 0; j < cols; ++j) {
        const std::complex<float> z = b(i, j);
        work(i, j) = re(z);
        work(i, cols + j) = im(z);
        // Multiplying by i turns (re, im) into (-im, re): z = 1 + 2i gives the rows (1, 2) and
        // (-2, 1).
        work(rows + i, j) = -im(z);
        work(rows + i, cols + j) = re(z);
      }
    }
    for (size_t j = 0; j < cols; ++j) {
      work(2 * rows, j) = re(a[j]);
      work(2 * rows, cols + j) = im(a[j]);
      work(2 * rows + 1, j) = -im(a[j]);
      work(2 * rows + 1, cols + j) = re(a[j]);
    }
    int rank = 0;
    Matrix_Rank_dp(work, kRank_Tol, rank);
    // Since nb < mb here, the minimum is 2 * nb + 2: for nb = 1 and mb = 2, rank 4 is needed.
    if (rank == std::min(2 * mb, 2 * nb + 2)) info = false;
  } else if (na == nb) {
    if (!(mb < nb)) return;
    Matrix<double> work(order, order, 0.0);
    for (size_t i = 0; i < rows; ++i) {
      for (size_t j = 0; j < cols; ++j) {
        const std::complex<float> z = b(i, j);
        work(i, j) = re(z);
        // The layout is the transpose of the row case: real parts above imaginary parts, with the
        // column of i.z placed cols further right.
        work(rows + i, j) = im(z);
        work(i, cols + j) = -im(z);
        work(rows + i, cols + j) = re(z);
      }
      work(i, 2 * cols) = re(a[i]);
      work(rows + i, 2 * cols) = im(a[i]);
      work(i, 2 * cols + 1) = -im(a[i]);
      work(rows + i, 2 * cols + 1) = re(a[i]);
    }
    int rank = 0;
    Matrix_Rank_dp(work, kRank_Tol, rank);
    if (rank == std::min(2 * nb, 2 * mb + 2)) info = false;
  } else {
    set_error(Maths_Error, Maths_Error_Text, " Linear_DependentC: input dimension of vector incompatible with matrix");
  }
}

}  // namespace tavelox::maths
