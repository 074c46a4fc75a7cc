// The cell module: unit-cell record, vector and tensor conversions, Niggli reduction, lattice symmetry, binary
// block and metrics report. Angstrom and degrees, single precision, m[i][j] = row i, column j, tensors
// 11,22,33,12,13,23; errors in Cell_Error / Cell_Error_Text. Busing & Levy, Acta Cryst. 22 (1967) 457; Krivy & Gruber,
// Acta Cryst. A32 (1976) 297 (reduction); Le Page, J. Appl. Cryst. 15 (1982) 255 (two-fold axes).
#ifndef TAVELOX_CRYSTAL_CELL_H
#define TAVELOX_CRYSTAL_CELL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"

namespace tavelox::cell {

// ---------------------------------------------------------------------------
// Unit cell record
// ---------------------------------------------------------------------------

inline thread_local bool Cell_Error = false;
inline thread_local ErrorText Cell_Error_Text;

void Clear_Error_Cell() noexcept;
// The module's whole state between calls is its error state; this resets it.
inline void Reset_Cell() noexcept { Clear_Error_Cell(); }

struct Cell_Type {
  Vec3<float> Cell_Lengths{};
  Vec3<float> Cell_Angles{};
  std::array<float, 6> Cell_Aux{};  // six auxiliary slots, read by no routine
  Vec3<float> Cell_Lengths_Std{};
  Vec3<float> Cell_Angles_Std{};
  Vec3<float> Recip_Lengths{};
  Vec3<float> Recip_Angles{};
  Mat3<float> GD{};
  Mat3<float> GR{};
  Mat3<float> Cr_Orth_cel{};
  Mat3<float> Orth_Cr_cel{};
  Mat3<float> BL_M{};
  Mat3<float> BL_Minv{};
  float Cell_Volume = 0.0f;
  float Recip_Volume = 0.0f;
  textio::FixedText<1> Cart_Frame;

  friend bool operator==(const Cell_Type&, const Cell_Type&) = default;
};

// Derivatives of Cr_Orth_cel: d/da, d/db, d/dc, d/dalpha, d/dbeta, d/dgamma
// (angles per radian), each at the element it differentiates.
struct Cell_Derivatives_Type {
  std::array<Mat3<float>, 6> Der{};
};

// Builds the whole record; clears the error state first. The frame letter "A"
// or "a" puts x along a, anything else (or none) z along c. The standard
// deviations are used only when both are given. An angle triple that cannot
// close a cell, or a singular matrix, sets the error state.
void Set_Unit_Cell(const Vec3<float>& lengths, const Vec3<float>& angles, Cell_Type& cell,
                   std::optional<std::string_view> frame = std::nullopt,
                   const std::optional<Vec3<float>>& length_std = std::nullopt,
                   const std::optional<Vec3<float>>& angle_std = std::nullopt) noexcept;

Mat3<float> Cartesian_Matrix_From_Params(const Vec3<float>& lengths, const Vec3<float>& angles,
                                         std::optional<std::string_view> frame = std::nullopt) noexcept;

void Reciprocal_Cell_From_Params(const Vec3<float>& lengths, const Vec3<float>& angles, Vec3<float>& recip_lengths,
                                 Vec3<float>& recip_angles, float& volume, float& recip_volume) noexcept;

void Cell_Volume_Sigma(const Vec3<float>& lengths, const Vec3<float>& angles, const Vec3<float>& length_std,
                       const Vec3<float>& angle_std, float& volume, float& volume_std) noexcept;

float Volume_Std_Of_Cell(const Cell_Type& cell) noexcept;

void Cartesian_Matrix_Derivatives(const Cell_Type& cell, Cell_Derivatives_Type& derivs,
                                  std::optional<std::string_view> frame = std::nullopt) noexcept;

// ---------------------------------------------------------------------------
// Vector and tensor conversions (pure; the error state is not touched)
// ---------------------------------------------------------------------------

struct Lattice_Plane_Type {
  int code = 0;     // set to 0 by Plane_Basis_From_Hkl
  Vec3<int> hkl{};  // the triple given
  Vec3<int> v1{};   // first basis vector
  Vec3<int> v2{};   // second basis vector

  friend bool operator==(const Lattice_Plane_Type&, const Lattice_Plane_Type&) = default;
};

// mode "d"/"D" direct components, "r"/"R" reciprocal components, "bl"/"BL"
// reciprocal in the Busing-Levy frame, "bld"/"BLD" direct in that frame
// (trailing blanks ignored). Any other mode gives the zero vector.
Vec3<float> Cartesian_Components(std::string_view mode, const Vec3<float>& v, const Cell_Type& cell) noexcept;
Vec3<float> Cartesian_Unit_Vector(std::string_view mode, const Vec3<float>& v, const Cell_Type& cell) noexcept;

std::array<float, 6> Bij_To_Betaij(const std::array<float, 6>& b, const Cell_Type& cell) noexcept;
std::array<float, 6> Betaij_To_Bij(const std::array<float, 6>& beta, const Cell_Type& cell) noexcept;
std::array<float, 6> Bij_To_Uij(const std::array<float, 6>& b) noexcept;
std::array<float, 6> Uij_To_Bij(const std::array<float, 6>& u) noexcept;
std::array<float, 6> Uij_To_Betaij(const std::array<float, 6>& u, const Cell_Type& cell) noexcept;
std::array<float, 6> Betaij_To_Uij(const std::array<float, 6>& beta, const Cell_Type& cell) noexcept;
std::array<float, 6> Biso_To_Betaij(float b, const Cell_Type& cell) noexcept;
float Uij_To_Uequiv(const Cell_Type& cell, const std::array<float, 6>& u) noexcept;

Mat3<float> Metric_Tensor_From_Params(const Vec3<float>& lengths, const Vec3<float>& angles) noexcept;

// Right-handed rotation by angle (degrees) about a Cartesian axis, or about a
// crystal-axis direction of the given cell.
Mat3<float> Rotation_About_Axis(const Vec3<float>& axis, float angle) noexcept;
Mat3<float> Rotation_About_Axis(const Vec3<float>& axis, float angle, const Cell_Type& cell) noexcept;

// The two shortest independent lattice vectors perpendicular to h: direct
// rows of the plane (hkl) with a length limit in angstrom when direct_space,
// else reciprocal vectors normal to the row [uvw] with a d-spacing limit.
void Plane_Basis_From_Hkl(float limit, const Vec3<int>& h, const Cell_Type& cell, Lattice_Plane_Type& plane, bool& ok,
                          bool direct_space = false) noexcept;

// ---------------------------------------------------------------------------
// Niggli reduction and cell transformations
// ---------------------------------------------------------------------------

// Row 0: A = a.a, B = b.b, C = c.c; row 1: b.c, a.c, a.b.
using Niggli_Matrix = std::array<std::array<float, 3>, 2>;
using Niggli_Point = std::array<float, 5>;

// How a reduction ended: reduced; stopped at the limit of 100 passes; the
// reduced parameters gave no valid cell; or (only should the carried matrix
// fail its check and the search over entries -2..2 find none) no matrix.
enum class Niggli_Status { Reduced, Pass_Limit, Bad_Cell, No_Matrix };

// A reduction as a value: the reduced Niggli matrix (the last pass when the
// limit was hit), its point, and with with_cell the reduced cell, with
// with_trans as well the matrix whose rows are the reduced basis vectors in
// terms of the input ones. The matrix is the product of the steps' integer
// matrices, so it exists for every cell and T.G.T^T is the reduced metric;
// of the matrices that give the reduced cell (T times an automorphism of the
// lattice) it is the one the search over entries -2..2 in counter order would
// meet first, or the one with the smallest entries when that search has none.
// Sets the error state as Niggli_Cell_NiggliMat does.
struct Niggli_Reduction {
  Niggli_Status status = Niggli_Status::Reduced;
  Niggli_Matrix n{};
  Niggli_Point point{};
  Cell_Type cell{};
  Mat3<float> trans{};
};
Niggli_Reduction Niggli_Reduce(const Niggli_Matrix& n, bool with_cell = true, bool with_trans = true) noexcept;

// The named entries over Niggli_Reduce. Rows of trans are the reduced basis
// vectors in terms of the input ones (entries beyond -2..2 where the lattice
// needs them).
void Niggli_Cell_NiggliMat(Niggli_Matrix& n, Niggli_Point* point = nullptr, Cell_Type* cell = nullptr,
                           Mat3<float>* trans = nullptr) noexcept;
void Niggli_Reduce_Cell_Constants(std::array<float, 6>& params, Niggli_Point* point = nullptr,
                                  Cell_Type* cell = nullptr, Mat3<float>* trans = nullptr) noexcept;
void Niggli_Cell_From_Scalars(float& a, float& b, float& c, float& alpha, float& beta, float& gamma,
                              Niggli_Point* point = nullptr, Cell_Type* cell = nullptr,
                              Mat3<float>* trans = nullptr) noexcept;
void Niggli_Cell_Of_Record(Cell_Type& cell, Niggli_Point* point = nullptr, Cell_Type* cell_out = nullptr,
                           Mat3<float>* trans = nullptr) noexcept;
void Niggli_Cell_From_Vectors(const Vec3<float>& u, const Vec3<float>& v, const Vec3<float>& w,
                              Niggli_Point* point = nullptr, Cell_Type* cell = nullptr,
                              Mat3<float>* trans = nullptr) noexcept;

// Rows of m are the new basis vectors; mode "it"/"IT" makes them its columns.
void Transformed_Cell_Parameters(const Cell_Type& cell, const Mat3<float>& m, Cell_Type& cell_out,
                                 std::optional<std::string_view> mode = std::nullopt) noexcept;

void Transformation_Between_Cells(const Cell_Type& cell, const std::array<float, 6>& target, Mat3<float>& trans,
                                  bool& ok, std::optional<float> tol = std::nullopt) noexcept;

void Primitive_Cell_From_Centred(std::string_view lattice, const Cell_Type& cell, Cell_Type& cell_out,
                                 Mat3<float>& trans) noexcept;

// ---------------------------------------------------------------------------
// Lattice symmetry
// ---------------------------------------------------------------------------

inline constexpr int kMaxTwofoldAxes = 12;

struct Lattice_Twofold_List_Type {
  int count = 0;
  float tolerance = 3.0f;                           // degrees
  std::array<Vec3<float>, kMaxTwofoldAxes> axes{};  // Cartesian components
  std::array<Vec3<int>, kMaxTwofoldAxes> direct_rows{};
  std::array<Vec3<int>, kMaxTwofoldAxes> reciprocal_rows{};
  std::array<int, kMaxTwofoldAxes> dot{};          // |u.h|, 1 or 2
  std::array<float, kMaxTwofoldAxes> deviation{};  // degrees
  std::array<float, kMaxTwofoldAxes> length{};     // angstrom
  Vec3<float> a{};
  Vec3<float> b{};
  Vec3<float> c{};
};

void Search_Twofold_Axes(const Cell_Type& cell, float tol, Lattice_Twofold_List_Type& list) noexcept;

// Rows of trans: the conventional a, b, c in terms of the searched basis. The
// Bravais text is left as it was where no branch names the lattice.
void Conventional_Cell_From_Twofold(const Lattice_Twofold_List_Type& list, Cell_Type& cell, Mat3<int>& trans,
                                    std::string& bravais, bool& ok,
                                    std::optional<float> length_tol = std::nullopt) noexcept;

void Crystal_Family_Of_Cell(const std::array<float, 6>& params, std::string& family, std::string& symbol,
                            std::string& system) noexcept;

// ---------------------------------------------------------------------------
// Binary block and metrics report
// ---------------------------------------------------------------------------

inline constexpr std::size_t kCellBinaryBytes = 297;

// Appends the 297-byte little-endian block to out.
void Write_Cell_Binary(const Cell_Type& cell, std::vector<std::uint8_t>& out);
// Reads the block at pos, advancing pos past each item read. ok is false when
// the data end inside the block; the items before the short one are new, the
// short one and those after it keep their contents. Cell_Aux is not touched.
void Read_Cell_Binary(Cell_Type& cell, std::span<const std::uint8_t> data, std::size_t& pos, bool& ok) noexcept;
// The same on a file opened for binary access, at its current position.
void Write_Cell_Binary(const Cell_Type& cell, std::FILE* file) noexcept;
void Read_Cell_Binary(Cell_Type& cell, std::FILE* file, bool& ok) noexcept;

void Write_Cell_Metrics(const Cell_Type& cell, std::optional<int> unit = std::nullopt);

}  // namespace tavelox::cell

#endif
