// Ordering tools of the maths module: index sorts (positions from 1), a stable
// counting-sort pass, a text sort, eigenvalue ordering and exchanges. The
// index sorts report through Maths_Error / Maths_Error_Text, the rest do not.
// Reference: R. Sedgewick, Implementing Quicksort programs, CACM 21 (1978) 847.
#ifndef TAVELOX_FOUNDATIONS_MATHS_SORT_H
#define TAVELOX_FOUNDATIONS_MATHS_SORT_H

#include <span>
#include <string>

#include "foundations/core_matrix.h"
#include "foundations/maths_state.h"

namespace tavelox::maths {

// Pending sub-range stack of the index sorts: 25 (lower, upper) pairs.
inline constexpr int NSTACK = 50;

// index(1..n) such that values(index(1)) <= ... <= values(index(n)). Clears the
// maths error state on entry. n <= 0 leaves index untouched. n larger than
// either array is rejected through the error state.
void SORT_I(std::span<const int> values, int n, std::span<int> index) noexcept;
void SORT_R(std::span<const float> values, int n, std::span<int> index) noexcept;
inline void SORT(std::span<const int> values, int n, std::span<int> index) noexcept { SORT_I(values, n, index); }
inline void SORT(std::span<const float> values, int n, std::span<int> index) noexcept { SORT_R(values, n, index); }

// order_out(1..n): the indices of order_in(1..n) (1-based into keys) by
// ascending key, equal keys in their order_in order. Several passes, least
// significant key first, order by all keys.
void Sort_Index_By_Key(std::span<const int> keys, int n, std::span<const int> order_in,
                       std::span<int> order_out);

// d(1..n) into descending order; with flag = 1 the columns of v follow.
void Sort_Eigenvalues(std::span<float> d, Matrix<float>& v, int n, int flag) noexcept;

// Texts of one length, compared blank-padded by character code.
void Order_Text_Array(std::span<std::string> texts);
// One partition step with the first text as pivot; split counts from 1.
void Partition_Text_Array(std::span<std::string> texts, int& split);

// Exchanges. The array forms work on the common extent of the two operands.
void Exchange_dp(double& a, double& b) noexcept;
void Exchange_dp_Vector(std::span<double> a, std::span<double> b) noexcept;
void Exchange_dp_Matrix(Matrix<double>& a, Matrix<double>& b) noexcept;
void Exchange_I(int& a, int& b) noexcept;
void Exchange_I_Vector(std::span<int> a, std::span<int> b) noexcept;
void Exchange_I_Matrix(Matrix<int>& a, Matrix<int>& b) noexcept;
void Exchange_R(float& a, float& b) noexcept;
void Exchange_R_Vector(std::span<float> a, std::span<float> b) noexcept;
void Exchange_R_Matrix(Matrix<float>& a, Matrix<float>& b) noexcept;
void Masked_Exchange_I(int& a, int& b, bool mask) noexcept;
void Masked_Exchange_I_Vector(std::span<int> a, std::span<int> b, std::span<const bool> mask) noexcept;
// The matrix mask is row-major like Matrix, one flag per element.
void Masked_Exchange_I_Matrix(Matrix<int>& a, Matrix<int>& b, std::span<const bool> mask) noexcept;

inline void Exchange(double& a, double& b) noexcept { Exchange_dp(a, b); }
inline void Exchange(std::span<double> a, std::span<double> b) noexcept { Exchange_dp_Vector(a, b); }
inline void Exchange(Matrix<double>& a, Matrix<double>& b) noexcept { Exchange_dp_Matrix(a, b); }
inline void Exchange(int& a, int& b) noexcept { Exchange_I(a, b); }
inline void Exchange(std::span<int> a, std::span<int> b) noexcept { Exchange_I_Vector(a, b); }
inline void Exchange(Matrix<int>& a, Matrix<int>& b) noexcept { Exchange_I_Matrix(a, b); }
inline void Exchange(float& a, float& b) noexcept { Exchange_R(a, b); }
inline void Exchange(std::span<float> a, std::span<float> b) noexcept { Exchange_R_Vector(a, b); }
inline void Exchange(Matrix<float>& a, Matrix<float>& b) noexcept { Exchange_R_Matrix(a, b); }
inline void Exchange(int& a, int& b, bool mask) noexcept { Masked_Exchange_I(a, b, mask); }
inline void Exchange(std::span<int> a, std::span<int> b, std::span<const bool> mask) noexcept {
  Masked_Exchange_I_Vector(a, b, mask);
}
inline void Exchange(Matrix<int>& a, Matrix<int>& b, std::span<const bool> mask) noexcept {
  Masked_Exchange_I_Matrix(a, b, mask);
}

}  // namespace tavelox::maths

#endif
