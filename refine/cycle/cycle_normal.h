// The solution of the normal equations of a cycle: Gauss-Jordan elimination
// in double precision on the single-precision matrix, with row equilibration
// and partial pivoting through an index list (rows are never moved); the
// matrix is inverted in place and the vector becomes the shifts. The
// condition estimate is the product of the maximum absolute row sums of the
// matrix and of its inverse (the infinity-norm condition number). The
// elimination of a larger matrix goes over the cores, with the same result
// for any thread count.
#ifndef REFINE_CYCLE_CYCLE_NORMAL_H
#define REFINE_CYCLE_CYCLE_NORMAL_H

namespace refine::cycle {

enum class Solution_Status {
  Solved,
  Singular,    // a pivot below 1e-37: the messages written and the run stopped
  Not_Finite,  // a matrix or vector element, a pivot or a result not finite: nothing stopped
};

// A: n x n of a column-major matrix of leading dimension lda >= n, symmetric
// on entry, its inverse on return, each element then multiplied by scale
// (the covariance's factor; the condition is the inverse's own); b: n
// values, the solution on return. n = 1 takes the reciprocal (condition 1);
// n < 1 gives condition 0.
Solution_Status Invert_Normal_Matrix(float* A, int lda, float* b, int n, float& condition, float scale = 1.0f);

// The same on the job's RJAC and VX.
Solution_Status Invert_Normal_Matrix(int n, float& condition, float scale = 1.0f);

// For the tests: the kernels of the elimination, the processor's best
// (AVX-512, else AVX2, else neither), AVX2 at most, or neither even where
// the processor has them; the same bits whichever runs.
enum class Normal_Kernels { Best, Avx2, Baseline };
void Use_Normal_Kernels(Normal_Kernels kernels) noexcept;

}  // namespace refine::cycle

#endif
