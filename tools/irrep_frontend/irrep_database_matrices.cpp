// Irrep matrices of arbitrary operators from the store: the listed operator
// with the same rotation, times the matrix of the lattice translation that
// separates the two (cos/sin 2 pi k.t blocks); the rational helpers; the
// multiplication-table check over the operators and three primitive
// translations, and the unitary basis change into a complex basis.
#include <cmath>
#include <cstdlib>

#include "irrep_frontend/irrep_database.h"

namespace tools::irrep_database {

namespace {

// Builds the real matrix of an operator as a product: pir_data_get_irmatrix finds the listed
// operator with the same rotation, takes the lattice translation left over, and multiplies the
// matrix made from the k vectors by the one decoded from the store. The table check runs this path
// over all pairs of operators, and the basis change supplies the unitary matrix that makes the
// translation blocks diagonal. The store must be loaded first, and failures are reported through
// PIR_Error. A letter's position in kLetters is its index into the three tables below.
constexpr std::string_view kLetters = "PABCFIR";

// Rows map a conventional translation onto the primitive lattice vectors.
constexpr std::array<Mat3<int>, 7> kCentringToPrimitive{{
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {{{1, 0, 0}, {0, 1, 1}, {0, -1, 1}}},
    {{{1, 0, 1}, {0, 1, 0}, {-1, 0, 1}}},
    {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}},
    {{{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}},
    {{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}},
    {{{1, 0, 1}, {-1, 1, 1}, {0, -1, 1}}},
}};

// Three primitive translations per letter as numerators over the last entry.
constexpr std::array<std::array<std::array<int, 3>, 3>, 7> kPrimitiveTranslations{{
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {{{2, 0, 0}, {0, 1, -1}, {0, 1, 1}}},
    {{{1, 0, -1}, {0, 2, 0}, {1, 0, 1}}},
    {{{1, -1, 0}, {1, 1, 0}, {0, 0, 2}}},
    {{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}},
    {{{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}},
    {{{2, 1, 1}, {-1, 1, 1}, {-1, -2, 1}}},
}};
// One denominator serves all three translations of a letter: the A row means (1, 0, 0), (0, 1/2,
// -1/2) and (0, 1/2, 1/2), and the R row starts with (2/3, 1/3, 1/3).
constexpr std::array<int, 7> kPrimitiveDenominators{1, 2, 2, 2, 2, 2, 3};

constexpr double kTwoPi = 6.283185307179586;
constexpr int kWork = kMaxDimension * kMaxDimension;

bool fail(std::string_view text) {
  PIR_Error = true;
  PIR_Error_Text = std::string(text);
  return false;
}

const Irrep_Record& rec(int irnumber) { return pir_store().irreps[static_cast<std::size_t>(irnumber - 1)]; }

// Tests against the capacity of the store, not against what is loaded. A record left at its
// defaults has operator_count 0, so a request for one of its operators is refused later.
bool valid_irnumber(int irnumber) noexcept { return irnumber >= 1 && irnumber <= kMaxIrreps; }

// Index 0..6 of the irrep's centring letter, -1 when it is none of P A B C F I R.
int letter_index(const Irrep_Record& r) noexcept {
  // A record left at its defaults has a blank symbol and therefore gives -1, which the callers
  // turn into an error.
  const auto p = kLetters.find(r.space_group_symbol.empty() ? ' ' : r.space_group_symbol[0]);
  return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

template <class T>
void zero(std::span<T> m, int nr) {
  // Clears the full nr x nr area, not just the irrep's part, so the callers check the size of the
  // span first.
  for (std::size_t i = 0; i < static_cast<std::size_t>(nr) * static_cast<std::size_t>(nr); ++i) m[i] = T{};
}

}  // namespace

// ---------------------------------------------------------------------------
// Rational helpers
// ---------------------------------------------------------------------------

void integer_vector_reduce(std::span<int> v) noexcept {
  // No common divisor can exceed the smallest non-zero magnitude, so the search starts there and
  // the first hit going down is the greatest: {4, 6, 0, 10} tries 4 and 3, then divides by 2 to
  // give {2, 3, 0, 5}. Zeros never block a divisor, signs are kept, and an all-zero vector is left
  // alone.
  int m = 0;
  for (const int x : v) {
    const int a = std::abs(x);
    if (a != 0 && (m == 0 || a < m)) m = a;
  }
  for (int n = m; n >= 2; --n) {
    bool all = true;
    for (const int x : v) {
      if (x % n != 0) {
        all = false;
        break;
      }
    }
    if (all) {
      for (int& x : v) x /= n;
      return;
    }
  }
}

void rational_vector_add(const Rational_Vector& a, const Rational_Vector& b, Rational_Vector& c) noexcept {
  // Cross-multiplies to a common denominator: (1, 0, 0, 2) + (1, 0, 0, 3) gives (5, 0, 0, 6).
  // Building the result in r lets c be the same object as a or b, which pir_data_get_irmatrix
  // relies on.
  Rational_Vector r{a[0] * b[3] + b[0] * a[3], a[1] * b[3] + b[1] * a[3], a[2] * b[3] + b[2] * a[3], a[3] * b[3]};
  integer_vector_reduce(r);
  c = r;
}

void rational_vector_subtract(const Rational_Vector& a, const Rational_Vector& b, Rational_Vector& c) noexcept {
  Rational_Vector r{a[0] * b[3] - b[0] * a[3], a[1] * b[3] - b[1] * a[3], a[2] * b[3] - b[2] * a[3], a[3] * b[3]};
  integer_vector_reduce(r);
  c = r;
}

void rational_vector_transform(const Mat3<int>& m, const Rational_Vector& v, Rational_Vector& c) noexcept {
  Rational_Vector r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  r[3] = v[3];
  integer_vector_reduce(r);
  c = r;
}

void operator_matrix_product(const Operator_Matrix& a, const Operator_Matrix& b, Operator_Matrix& c) noexcept {
  // Element [3][3] is the denominator of the whole matrix, so a plain 4 x 4 integer product
  // composes rotation and translation and multiplies the denominators. A translation of 1/2 along
  // x applied twice, stored over 2, gives 4 in each diagonal place and 4 in [0][3], which reduces
  // to the identity with translation 1.
  Operator_Matrix r{};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      for (std::size_t k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
    }
  }
  // All 16 elements are reduced together; reducing row by row would break the common denominator.
  integer_vector_reduce(std::span<int>(&r[0][0], 16));
  c = r;
}

// ---------------------------------------------------------------------------
// Matrices of operators
// ---------------------------------------------------------------------------

bool pir_data_unpack_operatormatrix(int irnumber, int opnumber, Operator_Matrix& op) {
  if (!valid_irnumber(irnumber)) return fail("Error in pir_data_unpack_operatormatrix: invalid value of irnumber");
  const Irrep_Record& r = rec(irnumber);
  if (opnumber < 1 || opnumber > r.operator_count)
    return fail("Error in pir_data_unpack_operatormatrix: invalid value of opnumber");
  // Positions in the store count from 1. The 16 signed bytes that follow hold the operator row by
  // row.
  const auto base = static_cast<std::size_t>(r.operators[static_cast<std::size_t>(opnumber - 1)].operator_position - 1);
  for (std::size_t i = 0; i < 16; ++i) op[i / 4][i % 4] = pir_store().operator_pool[base + i];
  return true;
}

bool irr_data_unpack_irmatrix_pointoperator(int irnumber, int opnumber, std::span<double> matrix, int nr) {
  if (!valid_irnumber(irnumber)) return fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid value of irnumber");
  const Irrep_Record& r = rec(irnumber);
  if (opnumber < 1 || opnumber > r.operator_count)
    return fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid value of opnumber");
  if (r.dimension > nr || matrix.size() < static_cast<std::size_t>(nr) * static_cast<std::size_t>(nr))
    return fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid value of nr");
  const auto base = static_cast<std::size_t>(r.operators[static_cast<std::size_t>(opnumber - 1)].matrix_position - 1);
  const auto d = static_cast<std::size_t>(r.dimension);
  const auto ld = static_cast<std::size_t>(nr);
  // The pool holds the matrix row by row with stride d, while the output is column-major with
  // stride nr. Only the d x d part is written, so a caller with a larger nr must clear the rest
  // itself.
  for (std::size_t row = 0; row < d; ++row) {
    for (std::size_t col = 0; col < d; ++col) {
      const int c = pir_store().code_pool[base + row * d + col];
      // A code outside 1 to 17 decodes to 0.0 and raises no error.
      matrix[row + col * ld] = (c >= 1 && c <= kNumConstants) ? kPirConstants[static_cast<std::size_t>(c - 1)] : 0.0;
    }
  }
  return true;
}

Vec3<double> pir_data_k_vector(int irnumber, int block, const Vec3<double>& parameters) {
  Vec3<double> k{};
  // An invalid irrep or block number yields the zero vector without setting PIR_Error, so the
  // result alone does not show a failure.
  if (!valid_irnumber(irnumber)) return k;
  const Irrep_Record& r = rec(irnumber);
  if (block < 1 || block > r.k_count) return k;
  const std::int8_t* s = pir_store().k_pool.data() + (r.k_position - 1) + 16 * (block - 1);
  // A zero constant denominator is read as 1 (the constant part is then its numerators).
  const double cd = s[3] == 0 ? 1.0 : s[3];
  for (std::size_t i = 0; i < 3; ++i) {
    k[i] = s[i] / cd;
    // Each parameter scales its own group of three numerators and a denominator. With a constant
    // part 1 0 0 2 and a first group 0 1 0 1, parameters (0.11, 0.12, 0.13) give (0.5, 0.11, 0)
    // when the other groups are zero.
    if (!r.k_fixed) {
      for (std::size_t g = 0; g < 3; ++g) {
        const int den = s[4 * (g + 1) + 3];
        if (den != 0) k[i] += parameters[g] * s[4 * (g + 1) + i] / den;
      }
    }
  }
  return k;
}

bool pir_data_get_irmatrix_translation(int irnumber, const Vec3<double>& parameters, const Rational_Vector& tvector,
                                       std::span<double> matrix, int nr) {
  if (!valid_irnumber(irnumber)) return fail("Error in pir_data_get_irmatrix_translation: invalid value of irnumber");
  if (tvector[3] == 0) return fail("Error in pir_data_get_irmatrix_translation: invalid value of tvector(4)");
  const Irrep_Record& r = rec(irnumber);
  if (r.dimension > nr || matrix.size() < static_cast<std::size_t>(nr) * static_cast<std::size_t>(nr))
    return fail("Error in pir_data_get_irmatrix_translation: invalid value of nr");
  zero(matrix, nr);
  // An irrep without k vectors succeeds with a zero matrix; leaving here also avoids the division
  // by k_count below.
  if (r.k_count < 1) return true;
  const std::array<double, 3> t{static_cast<double>(tvector[0]) / tvector[3], static_cast<double>(tvector[1]) / tvector[3],
                                static_cast<double>(tvector[2]) / tvector[3]};
  // Each k vector owns one s x s block on the diagonal, and h splits that block into the two
  // halves that the sine terms connect.
  const int s = r.dimension / r.k_count, h = s / 2;
  const auto ld = static_cast<std::size_t>(nr);
  for (int b = 1; b <= r.k_count; ++b) {
    const Vec3<double> k = pir_data_k_vector(irnumber, b, parameters);
    // For k = (0.25, 0, 0) and t = (1, 0, 0) the phase is a quarter turn, so a 2 x 2 block becomes
    // 0 1 over -1 0. For k = (0.5, 0, 0) it is half a turn and the block is minus the identity.
    const double phi = kTwoPi * (k[0] * t[0] + k[1] * t[1] + k[2] * t[2]);
    const double c = std::cos(phi), sn = std::sin(phi);
    const auto o = static_cast<std::size_t>((b - 1) * s);
    for (std::size_t i = 0; i < static_cast<std::size_t>(s); ++i) matrix[(o + i) + (o + i) * ld] = c;
    // Round-off such as the sine of half a turn is left as an exact zero. A block of size 1 has no
    // second half to couple to.
    if (std::fabs(sn) > 1e-6 && h >= 1) {
      for (std::size_t i = 0; i < static_cast<std::size_t>(h); ++i) {
        const std::size_t a = o + i, z = o + static_cast<std::size_t>(h) + i;
        matrix[a + z * ld] = sn;
        matrix[z + a * ld] = -sn;
      }
    }
  }
  return true;
}

bool pir_data_get_irmatrix(int irnumber, const Vec3<double>& parameters, const Operator_Matrix& op,
                           std::span<double> matrix, int nr) {
  if (!valid_irnumber(irnumber)) return fail("Error in pir_data_unpack_operatormatrix: invalid value of irnumber");
  const Irrep_Record& r = rec(irnumber);
  const int letter = letter_index(r);
  if (letter < 0) return fail("Error in pir_data_get_irmatrix: centering type not found");
  Operator_Matrix m{};
  int matched = 0;
  // A zero denominator skips the search, which would divide by it; the operator is then reported
  // as not found.
  if (op[3][3] != 0) {
    // The loop stops at the first match, so m still holds the matched operator afterwards; the
    // translation difference below depends on that.
    for (int u = 1; u <= r.operator_count && matched == 0; ++u) {
      if (!pir_data_unpack_operatormatrix(irnumber, u, m)) return false;
      bool same = true;
      for (std::size_t i = 0; i < 3 && same; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
          if (op[i][j] / op[3][3] != m[i][j] / m[3][3]) {
            same = false;
            break;
          }
        }
      }
      if (same) matched = u;
    }
  }
  if (r.operator_count < 1) return fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid value of opnumber");
  if (matched == 0) return fail("Error in pir_data_get_irmatrix: operator not found");
  // Translation of op minus that of the matched operator, over the product of their denominators.
  // With 3/2 against 1/2 along x, both stored over 2, the first entry is 2 * 3 - 1 * 2 = 4 over 4,
  // reduced to 1.
  Rational_Vector tau{m[3][3] * op[0][3] - m[0][3] * op[3][3], m[3][3] * op[1][3] - m[1][3] * op[3][3],
                      m[3][3] * op[2][3] - m[2][3] * op[3][3], m[3][3] * op[3][3]};
  integer_vector_reduce(tau);
  Rational_Vector primitive{};
  // In primitive axes a lattice translation has whole components, so its reduced denominator is 1.
  // For an A lattice (0, 1, 1, 2) becomes (0, 2, 0, 2), then (0, 1, 0, 1), and passes; for P it
  // keeps the denominator 2 and is refused.
  rational_vector_transform(kCentringToPrimitive[static_cast<std::size_t>(letter)], tau, primitive);
  if (primitive[3] != 1) return fail("Error in pir_data_get_irmatrix: translational part of operator is invalid");
  // Added only after the lattice test, which judges the difference between the two operators
  // alone. A phase translation with denominator 0 makes the sum's denominator 0 too, and the next
  // step refuses it.
  if (!r.k_fixed) rational_vector_add(tau, r.operators[static_cast<std::size_t>(matched - 1)].phase_translation, tau);

  std::array<double, kWork> t{}, p{};
  if (!pir_data_get_irmatrix_translation(irnumber, parameters, tau, t, kMaxDimension)) return false;
  if (!irr_data_unpack_irmatrix_pointoperator(irnumber, matched, p, kMaxDimension)) return false;
  if (matrix.size() < static_cast<std::size_t>(nr) * static_cast<std::size_t>(nr) || nr < r.dimension)
    return fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid value of nr");
  // The output is first touched here, after the last check, so a failed call leaves the caller's
  // matrix as it was. Elements beyond the irrep's dimension end up 0.
  zero(matrix, nr);
  // The translation matrix stands on the left because op is the matched operator followed by the
  // translation.
  real_matrix_product(t, p, matrix, r.dimension, r.dimension, r.dimension, kMaxDimension, kMaxDimension, nr);
  return true;
}

// ---------------------------------------------------------------------------
// Products
// ---------------------------------------------------------------------------

namespace {
template <class T>
void matrix_product(std::span<const T> a, std::span<const T> b, std::span<T> c, int n, int l, int m, int lda, int ldb,
                    int ldc) {
  // Scratch kept between calls: the table check forms thousands of products.
  static thread_local std::vector<T> tmp;
  // Sizes the scratch for this product and clears the sums of the previous one.
  tmp.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(m), T{});
  for (int j = 0; j < m; ++j) {
    for (int k = 0; k < l; ++k) {
      const T bkj = b[static_cast<std::size_t>(k + j * ldb)];
      // The inner loop runs down a column, which is contiguous in column-major storage. No bounds
      // are checked here: the spans must cover their leading dimension times the columns used.
      for (int i = 0; i < n; ++i) tmp[static_cast<std::size_t>(i + j * n)] += a[static_cast<std::size_t>(i + k * lda)] * bkj;
    }
  }
  // Copying only after the sums are complete is what allows c to be the same storage as a or b.
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i < n; ++i) c[static_cast<std::size_t>(i + j * ldc)] = tmp[static_cast<std::size_t>(i + j * n)];
  }
}
}  // namespace

void real_matrix_product(std::span<const double> a, std::span<const double> b, std::span<double> c, int n, int l,
                         int m, int lda, int ldb, int ldc) {
  matrix_product<double>(a, b, c, n, l, m, lda, ldb, ldc);
}

void complex_matrix_product(std::span<const std::complex<double>> a, std::span<const std::complex<double>> b,
                            std::span<std::complex<double>> c, int n, int l, int m, int lda, int ldb, int ldc) {
  matrix_product<std::complex<double>>(a, b, c, n, l, m, lda, ldb, ldc);
}

// ---------------------------------------------------------------------------
// Multiplication table and basis transformation
// ---------------------------------------------------------------------------

bool pir_data_test_multiplication_table(int irnumber) {
  if (!valid_irnumber(irnumber)) return fail("Error in pir_data_unpack_operatormatrix: invalid value of irnumber");
  const Irrep_Record& r = rec(irnumber);
  std::array<Operator_Matrix, kMaxOperators + 3> ops{};
  for (int m = 1; m <= r.operator_count; ++m) {
    if (!pir_data_unpack_operatormatrix(irnumber, m, ops[static_cast<std::size_t>(m - 1)])) return false;
  }
  const int letter = letter_index(r);
  if (letter < 0) return fail("Error in pir_data_get_test_multiplication_table:centering type not found");
  const int d = kPrimitiveDenominators[static_cast<std::size_t>(letter)];
  for (std::size_t a = 0; a < 3; ++a) {
    // The three translations follow the listed operators in ops, each as d times the identity with
    // its numerators in the last column. The second one of an A lattice is 2 on the diagonal with
    // 0, 1, -1 over 2.
    Operator_Matrix& t = ops[static_cast<std::size_t>(r.operator_count) + a];
    t = {};
    for (std::size_t i = 0; i < 3; ++i) {
      t[i][i] = d;
      t[i][3] = kPrimitiveTranslations[static_cast<std::size_t>(letter)][a][i];
    }
    t[3][3] = d;
    integer_vector_reduce(std::span<int>(&t[0][0], 16));
  }
  const int n = r.operator_count + 3;
  const int dim = r.dimension;
  // Each matrix takes 2304 doubles, so the up to 51 of them come to about 0.9 MB and are kept in a
  // vector rather than on the stack.
  std::vector<std::array<double, kWork>> dm(static_cast<std::size_t>(n));
  for (int f = 0; f < n; ++f) {
    if (!pir_data_get_irmatrix(irnumber, kTestParameters, ops[static_cast<std::size_t>(f)], dm[static_cast<std::size_t>(f)],
                               kMaxDimension))
      return false;
  }
  std::array<double, kWork> dgh{}, prod{};
  Operator_Matrix gh{};
  for (int g = 0; g < n; ++g) {
    for (int h = 0; h < n; ++h) {
      // The matrix of the product g h must equal the product of the matrices in the same order.
      // With 48 operators and 3 translations this makes 51 * 51 = 2601 comparisons, and the first
      // mismatch ends the check.
      operator_matrix_product(ops[static_cast<std::size_t>(g)], ops[static_cast<std::size_t>(h)], gh);
      if (!pir_data_get_irmatrix(irnumber, kTestParameters, gh, dgh, kMaxDimension)) return false;
      real_matrix_product(dm[static_cast<std::size_t>(g)], dm[static_cast<std::size_t>(h)], prod, dim, dim, dim,
                          kMaxDimension, kMaxDimension, kMaxDimension);
      for (int j = 0; j < dim; ++j) {
        for (int i = 0; i < dim; ++i) {
          const auto e = static_cast<std::size_t>(i + j * kMaxDimension);
          // The stored constants are single-precision roundings, so products cannot be expected to
          // agree exactly.
          if (std::fabs(prod[e] - dgh[e]) > 1e-6)
            return fail(
                "Error in pir_data_test_multiplication_table: IR matrices do not have the same multiplication \n"
                " table as the operators");
        }
      }
    }
  }
  return true;
}

bool pir_data_get_basis_transformation(int irnumber, std::span<std::complex<double>> u,
                                       std::span<std::complex<double>> uinv, int nr) {
  using C = std::complex<double>;
  if (!valid_irnumber(irnumber)) return fail("Error in pir_data_unpack_operatormatrix: invalid value of irnumber");
  const Irrep_Record& r = rec(irnumber);
  const auto need = static_cast<std::size_t>(nr) * static_cast<std::size_t>(nr);
  if (nr < r.dimension || u.size() < need || uinv.size() < need)
    return fail("Error in pir_data_get_basis_transformation: invalid value of nr");
  zero(u, nr);
  zero(uinv, nr);
  const int d = r.dimension;
  // An empty irrep succeeds and leaves both outputs zero; this also guards the division by
  // k_count.
  if (d < 1 || r.k_count < 1) return true;
  // Sizes of a k block, its half and its quarter: dimension 8 with two k vectors gives 4, 2 and 1.
  const int s = d / r.k_count, h = s / 2, q = s / 4;
  const bool split = r.k_count != r.star_arms;
  // Turns a row and column counted from 1 into a column-major index: (1, 1) is 0, (2, 1) is 1 and
  // (1, 2) is nr.
  const auto at = [nr](int row, int col) { return static_cast<std::size_t>((row - 1) + (col - 1) * nr); };
  std::vector<C> U(need), V(need), W(need);
  // Exchanges the second and fourth quarters of each k block. The block size must be a multiple of
  // 4 here, or some rows of U would stay zero.
  if (split && r.type_code != 1) {
    constexpr std::array<std::array<int, 4>, 4> pi{{{1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}}};
    for (int b = 1; b <= r.k_count; ++b) {
      const int o = (b - 1) * s;
      for (int rr = 1; rr <= 4; ++rr) {
        for (int cc = 1; cc <= 4; ++cc) {
          for (int i = 1; i <= q; ++i)
            U[at(o + (rr - 1) * q + i, o + (cc - 1) * q + i)] = pi[static_cast<std::size_t>(rr - 1)][static_cast<std::size_t>(cc - 1)];
        }
      }
    }
  } else {
    for (int i = 1; i <= d; ++i) U[at(i, i)] = 1.0;
  }
  // Type 1 with as many k vectors as star arms keeps the identity, so its matrices stay real.
  if (!(r.type_code == 1 && !split)) {
    constexpr double kSqrt2 = 1.4142135623730951;
    // Maps a pair (x, y) from the two halves to (x - iy) / sqrt(2) and (x + iy) / sqrt(2). A
    // translation block cos, sin over -sin, cos becomes diagonal; if no quarters were exchanged,
    // the first half carries cos + i sin and the second its conjugate.
    const std::array<std::array<C, 2>, 2> w{{{C(1, 0), C(0, -1)}, {C(1, 0), C(0, 1)}}};
    for (int b = 1; b <= r.k_count; ++b) {
      const int o = (b - 1) * s;
      for (int j = 1; j <= 2; ++j) {
        for (int p = 1; p <= 2; ++p) {
          for (int i = 1; i <= h; ++i)
            V[at(o + (j - 1) * h + i, o + (p - 1) * h + i)] = w[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(p - 1)] / kSqrt2;
        }
      }
    }
    // Later steps multiply from the left, so U ends as W V U. Passing U as both input and output
    // works because the product is formed in scratch storage.
    complex_matrix_product(V, U, U, d, d, d, nr, nr, nr);
    if (r.type_code != 1) {
      const int halves = 2 * r.k_count;
      for (int j = 1; j <= halves; ++j) {
        // Collects the first halves of all k blocks, then all the second halves: with two k
        // vectors the new order of the halves is 1, 3, 2, 4.
        const int cj = j <= r.k_count ? 2 * j - 1 : 2 * (j - r.k_count);
        for (int i = 1; i <= h; ++i) W[at((j - 1) * h + i, (cj - 1) * h + i)] = 1.0;
      }
      complex_matrix_product(W, U, U, d, d, d, nr, nr, nr);
    }
  }
  for (int row = 1; row <= d; ++row) {
    for (int col = 1; col <= d; ++col) {
      u[at(row, col)] = U[at(row, col)];
      // U is a product of unitary factors, so its conjugate transpose is the inverse and no matrix
      // has to be inverted.
      uinv[at(col, row)] = std::conj(U[at(row, col)]);
    }
  }
  return true;
}

}  // namespace tools::irrep_database
