// The database of physically irreducible representations (irreps) of the 230
// space groups: one process-wide store filled from "PIR_data.txt", the irrep
// matrices of arbitrary operators, the FULL_GROUP_IR block of the
// irreducible-representation input and the multiplication-table check.
// Failures return false and leave their message in PIR_Error_Text; nothing
// here ends the process. Matrices handed to callers are column-major with a
// leading dimension nr (element (r, c), 0-based, at r + c * nr).
#ifndef TOOLS_IRREP_FRONTEND_IRREP_DATABASE_H
#define TOOLS_IRREP_FRONTEND_IRREP_DATABASE_H

#include <array>
#include <complex>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_matrix.h"

namespace tools::irrep_database {

using tavelox::Mat3;
using tavelox::Vec3;

// ---------------------------------------------------------------------------
// Capacities of the store
// ---------------------------------------------------------------------------
inline constexpr int kMaxIrreps = 10294;
inline constexpr int kMaxOperators = 48;
inline constexpr int kMaxDimension = 48;
inline constexpr std::size_t kKPoolSize = 350000;
inline constexpr std::size_t kOperatorPoolSize = 2000000;
inline constexpr std::size_t kCodePoolSize = 9000000;
inline constexpr int kNumConstants = 17;
inline constexpr int kNumSpaceGroups = 230;

// The 17 values a stored matrix element can take (code 1..17 is index
// code - 1): single-precision roundings of sqrt(3)/2, sqrt(2)/2, sqrt(3)/4,
// (sqrt(3)+1)/4 and (sqrt(3)-1)/4 held as doubles, as the database file has them.
extern const std::array<double, kNumConstants> kPirConstants;

// space_group_symbols: entry n-1 for group n, 10 characters, blank-padded
// ("P2_1/c    "). space_group_irreps: first and last irrep number per group.
extern const std::array<std::string_view, kNumSpaceGroups> space_group_symbols;
extern const std::array<int, kNumSpaceGroups> space_group_irrep_counts;
struct Irrep_Range {
  int first = 0;
  int last = 0;
};
Irrep_Range space_group_irreps(int group_number) noexcept;

// ---------------------------------------------------------------------------
// The store. Per-irrep arrays are indexed by irrep number - 1; pool positions
// are 1-based as in the file layout's description.
// ---------------------------------------------------------------------------
struct Irrep_Operator_Slot {
  int operator_position = 0;
  int matrix_position = 0;
  std::array<int, 4> phase_translation{};
  friend bool operator==(const Irrep_Operator_Slot&, const Irrep_Operator_Slot&) = default;
};

struct Irrep_Record {
  int space_group_number = 0;
  std::string space_group_symbol = std::string(10, ' ');
  std::string irrep_label = std::string(8, ' ');
  int dimension = 0;
  int type_code = 0;
  int star_arms = 0;
  int k_count = 0;
  int operator_count = 0;
  int k_position = 0;
  bool k_fixed = true;
  std::array<Irrep_Operator_Slot, kMaxOperators> operators{};
  friend bool operator==(const Irrep_Record&, const Irrep_Record&) = default;
};

struct PIR_Store {
  std::vector<Irrep_Record> irreps;       // kMaxIrreps
  std::vector<std::int8_t> k_pool;        // kKPoolSize
  std::vector<std::int8_t> operator_pool; // kOperatorPoolSize
  std::vector<std::uint8_t> code_pool;    // kCodePoolSize
  std::string file_name;
};

// The process-wide store (allocated on first use).
const PIR_Store& pir_store();

inline thread_local bool PIR_Error = false;
inline thread_local std::string PIR_Error_Text;
void Clear_Error_PIR() noexcept;
// Empties the store and clears the error state and the block writer's state.
void Reset_PIR_Database();

// ---------------------------------------------------------------------------
// File and constants
// ---------------------------------------------------------------------------

// The installation directory ($ZENTHROP) followed by the path separator, the
// directory argument for pir_data_read; nothing when the variable is unset.
std::optional<std::string> pir_data_installation_directory();

// Loads the store from dir + "PIR_data.txt" ("PIR_data.txt" without dir).
// A missing or unreadable file, a record beyond the capacities, a truncated
// or unreadable record or an element outside the constant table rejects the
// whole file: false, the message names the file and line, the store is empty.
bool pir_data_read(std::optional<std::string_view> dir = std::nullopt);

// mode 1: x = constant of code; otherwise code = first code whose constant
// lies within 0.0001 of x. False with "Error in pir_data_constant: value of
// x not found." when there is none (or the code is outside 1..17).
bool pir_data_constant(int mode, std::int8_t& code, double& x);

// Writes the store in the loader's layout to path ("PIR_data2.txt" in the
// current directory by default) through a temporary file renamed at the end.
bool pir_data_write(std::string_view path = "PIR_data2.txt");

// The dump's rendering of one decoded matrix (row by row) as the lines written.
std::vector<std::string> pir_data_matrix_lines(std::span<const double> elements);

// ---------------------------------------------------------------------------
// Irrep matrices of operators
// ---------------------------------------------------------------------------
using Operator_Matrix = std::array<std::array<int, 4>, 4>;  // [row][column]
using Rational_Vector = std::array<int, 4>;                 // n1, n2, n3, d

bool pir_data_unpack_operatormatrix(int irnumber, int opnumber, Operator_Matrix& op);
bool irr_data_unpack_irmatrix_pointoperator(int irnumber, int opnumber, std::span<double> matrix, int nr);
bool pir_data_get_irmatrix_translation(int irnumber, const Vec3<double>& parameters, const Rational_Vector& tvector,
                                       std::span<double> matrix, int nr);
bool pir_data_get_irmatrix(int irnumber, const Vec3<double>& parameters, const Operator_Matrix& op,
                           std::span<double> matrix, int nr);
// k vector b (1-based) of an irrep as the matrices use it (parameters only when
// the irrep's k is not fixed; a zero denominator adds nothing).
Vec3<double> pir_data_k_vector(int irnumber, int block, const Vec3<double>& parameters);

void integer_vector_reduce(std::span<int> v) noexcept;
void rational_vector_add(const Rational_Vector& a, const Rational_Vector& b, Rational_Vector& c) noexcept;
void rational_vector_subtract(const Rational_Vector& a, const Rational_Vector& b, Rational_Vector& c) noexcept;
void rational_vector_transform(const Mat3<int>& m, const Rational_Vector& v, Rational_Vector& c) noexcept;
void operator_matrix_product(const Operator_Matrix& a, const Operator_Matrix& b, Operator_Matrix& c) noexcept;

// ---------------------------------------------------------------------------
// Multiplication-table check, basis transformation, products
// ---------------------------------------------------------------------------
inline constexpr Vec3<double> kTestParameters{static_cast<double>(0.11f), static_cast<double>(0.12f),
                                              static_cast<double>(0.13f)};
bool pir_data_test_multiplication_table(int irnumber);
// u and uinv: nr x nr, column-major; the leading dimension x dimension parts.
bool pir_data_get_basis_transformation(int irnumber, std::span<std::complex<double>> u,
                                       std::span<std::complex<double>> uinv, int nr);
// c(1:n, 1:m) = a(1:n, 1:l) * b(1:l, 1:m), column-major; c may alias a or b.
void real_matrix_product(std::span<const double> a, std::span<const double> b, std::span<double> c, int n, int l,
                         int m, int lda, int ldb, int ldc);
void complex_matrix_product(std::span<const std::complex<double>> a, std::span<const std::complex<double>> b,
                            std::span<std::complex<double>> c, int n, int l, int m, int lda, int ldb, int ldc);

// ---------------------------------------------------------------------------
// FULL_GROUP_IR block
// ---------------------------------------------------------------------------

// The space-group number of a Hermann-Mauguin text by the table's spelling
// ("P 21/c" -> 14), 0 when nothing matches.
int pir_data_symbol_to_number(std::string_view spg);

// Loads the database when loaded is false (and sets it), selects the irreps
// of spg at kvec and writes the block to the open unit. ok is false when
// nothing was written; PIR_Error is then set for a failure (loading, a check
// of the matrices, more than 24 irreps or k vectors) and clear when the group
// or k simply selects nothing. The block is written whole or not at all.
void pir_data_write_full_group_ir(int unit, std::optional<std::string_view> dir, std::string_view spg,
                                  const Vec3<float>& kvec, bool& loaded, bool& ok);

}  // namespace tools::irrep_database

#endif
