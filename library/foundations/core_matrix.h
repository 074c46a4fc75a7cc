// Vectors and matrices of the library. Fixed shapes are std::array (Vec3,
// Mat3 with m[i][j] = row i, column j); shapes known only at run time are
// Matrix<T>, dense and row-major, indexed (i, j) from 0. A routine that takes
// an order n works on the leading n elements or the leading n x n block.
#ifndef TAVELOX_FOUNDATIONS_MATRIX_H
#define TAVELOX_FOUNDATIONS_MATRIX_H

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace tavelox {

template <typename T>
using Vec3 = std::array<T, 3>;
template <typename T>
using Mat3 = std::array<std::array<T, 3>, 3>;

template <typename T>
class Matrix {
 public:
  Matrix() = default;
  Matrix(std::size_t rows, std::size_t cols, T value = T{}) : rows_(rows), cols_(cols), data_(rows * cols, value) {}

  std::size_t rows() const noexcept { return rows_; }
  std::size_t cols() const noexcept { return cols_; }
  bool empty() const noexcept { return data_.empty(); }

  T& operator()(std::size_t i, std::size_t j) noexcept { return data_[i * cols_ + j]; }
  const T& operator()(std::size_t i, std::size_t j) const noexcept { return data_[i * cols_ + j]; }

  std::span<T> row(std::size_t i) noexcept { return {data_.data() + i * cols_, cols_}; }
  std::span<const T> row(std::size_t i) const noexcept { return {data_.data() + i * cols_, cols_}; }

  T* data() noexcept { return data_.data(); }
  const T* data() const noexcept { return data_.data(); }

  // Reshapes, keeping no contents: every element becomes value.
  void assign(std::size_t rows, std::size_t cols, T value = T{}) {
    rows_ = rows;
    cols_ = cols;
    data_.assign(rows * cols, value);
  }
  void fill(T value) { std::fill(data_.begin(), data_.end(), value); }

  friend bool operator==(const Matrix&, const Matrix&) = default;

 private:
  std::size_t rows_ = 0;
  std::size_t cols_ = 0;
  std::vector<T> data_;
};

}  // namespace tavelox

#endif
