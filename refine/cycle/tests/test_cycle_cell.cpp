// Cell constants and their standard deviations from the metric coefficients:
// every crystal system against cctbx's cell of the same reciprocal metric and
// numpy's propagation through a finite-difference Jacobian
// (scripts/cycle/cycle_cell_reference.py), the cubic closed form, the given-
// block form with its variance factor and the sigma of a linear function.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/cycle/cycle.h"
#include "refine/cycle/tests/test_cycle_support.h"
#include "testing/test_support_fixture_table.h"

namespace refine::cycle {
namespace {

const std::string kData = TAVELOX_TEST_DATA;

// One row of the reference table: x holds the metric coefficients, k their parameter numbers (0
// for a coefficient that is not refined), m their multipliers, and rjac the nk by nk matrix stored
// row by row.
struct Cell_Case {
  std::string name;
  Cell6 x{};
  std::array<int, 6> k{};
  Cell6 m{};
  int nk = 0;
  std::vector<double> rjac;
  std::array<double, 6> cell{}, sigma{};
};
void PrintTo(const Cell_Case& c, std::ostream* os) { *os << c.name; }

std::vector<Cell_Case> load_cases() {
  std::vector<Cell_Case> out;
  // Columns: 0 the name, 1 to 6 x, 7 to 12 k, 13 to 18 m, 19 nk, 20 the matrix, 21 to 26 the cell,
  // 27 to 32 the sigmas.
  for (const auto& r : tavelox::test_support::read_fixture_rows(kData + "/cell_reference.tsv")) {
    Cell_Case c;
    c.name = r[0];
    for (std::size_t i = 0; i < 6; ++i) {
      c.x[i] = std::stof(r[1 + i]);
      c.k[i] = std::stoi(r[7 + i]);
      c.m[i] = std::stof(r[13 + i]);
      c.cell[i] = std::stod(r[21 + i]);
      c.sigma[i] = std::stod(r[27 + i]);
    }
    c.nk = std::stoi(r[19]);
    // A lone dash stands for no matrix; otherwise the elements are split at semicolons.
    if (r[20] != "-")
      for (const auto& f : tavelox::test_support::split_fields(r[20], ';')) c.rjac.push_back(std::stod(f));
    out.push_back(c);
  }
  return out;
}

class CellParamCovariance : public ::testing::TestWithParam<Cell_Case> {};

TEST_P(CellParamCovariance, EqualsCctbxCellAndNumpyPropagation) {
  const auto& c = GetParam();
  test::allocate_arrays(8, 6);
  for (int i = 0; i < c.nk; ++i)
    for (int j = 0; j < c.nk; ++j)
      job::Job().Arrays.RJAC(static_cast<std::size_t>(i), static_cast<std::size_t>(j)) =
          static_cast<float>(c.rjac[static_cast<std::size_t>(i * c.nk + j)]);
  for (std::size_t i = 0; i < 6; ++i) {
    // Slots 6 to 11 of the phase hold the six coefficients.
    auto& s = job::Job().Phase_Parameters.slot(1, 1, 6 + static_cast<int>(i));
    s = {c.x[i], c.m[i], c.k[i], c.m[i]};
  }
  Matrix6 W{};
  Cell6 cell{};
  Cell_Param_Covariance(1, W, cell, 1);
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE("constant " + std::to_string(i + 1));
    EXPECT_NEAR(cell[i], c.cell[i], 2e-5 * std::fabs(c.cell[i]));
    // On return the diagonal of W holds standard deviations, not variances. The absolute 1e-9
    // leaves room where the expected sigma is 0.
    EXPECT_NEAR(W[i][i], c.sigma[i], 2e-3 * c.sigma[i] + 1e-9);
  }
  // Off-diagonal: the covariances of the coefficients.
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j) {
      if (i == j) continue;
      // Numbers count from 1, so k = 2 and 3 with nk = 3 pick element (2 - 1) * 3 + 3 - 1 = 5. A
      // coefficient without a number has no covariance. The product is formed in float because the
      // comparison is exact.
      const float expect = c.k[i] && c.k[j]
                               ? c.m[i] * c.m[j] *
                                     static_cast<float>(c.rjac[static_cast<std::size_t>((c.k[i] - 1) * c.nk + c.k[j] - 1)])
                               : 0.0f;
      EXPECT_EQ(W[i][j], expect) << i << "," << j;
    }
}

// The row's name becomes part of the test name, so googletest needs it unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Systems, CellParamCovariance, ::testing::ValuesIn(load_cases()),
                         [](const auto& i) { return i.param.name; });

TEST(CellParamCovarianceForms, CubicClosedForm) {
  test::allocate_arrays(2, 1);
  const float A = 1.0f / 16.0f;
  // All three axes share parameter 1, so they move together and the cell stays cubic.
  for (int s = 6; s <= 8; ++s) job::Job().Phase_Parameters.slot(2, 1, s) = {A, 1.0f, 1, 1.0f};
  test::solve(1, 0.0f, 4.0e-10f);
  Matrix6 W{};
  Cell6 cell{};
  Cell_Param_Covariance(1, W, cell, 2);
  // From a = A^(-1/2), sigma(a) = sigma(A) / (2 A^1.5). With A = 1/16 and sigma(A) = 2e-5 this is
  // 2e-5 / (2/64) = 6.4e-4, and a = 4.
  const float sa = std::sqrt(4.0e-10f) / (2.0f * std::pow(A, 1.5f));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(cell[i], 4.0f, 1e-5f);
    EXPECT_NEAR(W[i][i], sa, 1e-4f * sa);
    EXPECT_EQ(cell[3 + i], 90.0f);
    EXPECT_EQ(W[3 + i][3 + i], 0.0f);
  }
}

TEST(CellParamCovarianceForms, GivenBlockScalesEveryVariance) {
  Matrix6 W{};
  W[0][0] = W[1][1] = W[2][2] = 1.0e-10f;
  Cell6 cell{1.0f / 25.0f, 1.0f / 36.0f, 1.0f / 49.0f, 0.0f, 0.0f, 0.0f};
  // Both arguments are overwritten with results, so the second call needs its own copies taken
  // before the first.
  Matrix6 W4 = W;
  Cell6 cell4 = cell;
  Cell_Param_Covariance_Given(W, cell, 1.0f);
  Cell_Param_Covariance_Given(W4, cell4, 4.0f);
  EXPECT_NEAR(cell[0], 5.0f, 1e-5f);
  EXPECT_NEAR(cell[2], 7.0f, 1e-5f);
  // The factor multiplies variances and the diagonal returns sigmas, so a factor of 4 doubles
  // them.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(W4[i][i], 2.0f * W[i][i], 1e-6f * W[i][i] + 1e-12f);
}

TEST(CellParamCovarianceForms, LinearFunctionSigma) {
  Matrix6 W{};
  W[0][0] = 4.0f;
  W[1][1] = 9.0f;
  W[0][1] = W[1][0] = 1.0f;
  const Cell6 g{1.0f, 1.0f, 0, 0, 0, 0};
  // g'Wg = 4 + 9 + 2*1 = 15.
  EXPECT_NEAR(Linear_Function_Sigma(W, g, 1.0f), std::sqrt(15.0f), 1e-6f);
  // The factor stands under the root: sqrt(2 * 15).
  EXPECT_NEAR(Linear_Function_Sigma(W, g, 2.0f), std::sqrt(30.0f), 1e-5f);
  // Here the form is 4 + 9 - 20 = -7, whose plain root would be NaN.
  W[0][1] = W[1][0] = -10.0f;  // negative form taken as 0
  EXPECT_EQ(Linear_Function_Sigma(W, g, 1.0f), 0.0f);
}

}  // namespace
}  // namespace refine::cycle
