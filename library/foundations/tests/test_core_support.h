// Test support of the header-only core: a printer for Matrix, so that a
// failing assertion shows the entries row by row instead of the object's bytes.
#ifndef TAVELOX_FOUNDATIONS_TESTS_TEST_CORE_SUPPORT_H
#define TAVELOX_FOUNDATIONS_TESTS_TEST_CORE_SUPPORT_H

#include <gtest/gtest.h>

#include <ostream>

#include "foundations/core_matrix.h"

namespace tavelox {

// "2x3 [[1, 2, 3], [4, 5, 6]]"
template <typename T>
void PrintTo(const Matrix<T>& m, std::ostream* os) {
  *os << m.rows() << "x" << m.cols() << " [";
  for (std::size_t i = 0; i < m.rows(); ++i) {
    *os << (i == 0 ? "[" : ", [");
    for (std::size_t j = 0; j < m.cols(); ++j) *os << (j == 0 ? "" : ", ") << ::testing::PrintToString(m(i, j));
    *os << "]";
  }
  *os << "]";
}

}  // namespace tavelox

#endif
