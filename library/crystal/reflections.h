// The reflections module: reflection records and lists, reciprocal asymmetric
// units, equivalence, multiplicities, absences, list generation, the search of
// reflection conditions and reports. Indices are rows acted on from the right
// (h.Rot, integers); s = 0.5*sqrt(h.GR.h). Errors: Reflections_Error(_Text).
#ifndef TAVELOX_CRYSTAL_REFLECTIONS_H
#define TAVELOX_CRYSTAL_REFLECTIONS_H

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::reflections {

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------

inline thread_local bool Reflections_Error = false;
inline thread_local ErrorText Reflections_Error_Text;

inline void Clear_Error_Reflections() noexcept { clear_error(Reflections_Error, Reflections_Error_Text); }

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// The packed code of a powder reflection, shared by the refinement program's
// reflection table, its profile files and the plotting program's readers:
// code = s (p' 2^27 + w 2^24 + (h+128) 2^16 + (k+128) 2^8 + (l+128)), p' = p
// and s = +1 for phases 1..8, p' = p - 8 and s = -1 for phases 9..16 (so a
// phase above 8 is -(((p - 8) 8 + w) 2^24 + index part)). Indices outside
// -128..127 are not representable (the callers skip them).
int Reflection_Code(int phase, int wave, int h, int k, int l) noexcept;
struct Decoded_Reflection {
  int Phase = 0;
  int Wave = 0;
  std::array<int, 3> H{};
  friend bool operator==(const Decoded_Reflection&, const Decoded_Reflection&) = default;
};
Decoded_Reflection Decode_Reflection_Code(int code) noexcept;

// Comparison of real indices and test of integral values.
inline constexpr float kHkl_Tolerance = 2.0e-4f;
// Largest number of distinct equivalents of a reflection (order of m-3m).
inline constexpr int kMax_Equiv_Hkl = 48;
// Largest index magnitude the generators accept: a larger sphere is refused
// (its loops would run for hours and its records fill the memory).
inline constexpr int kMax_Hkl_Index = 8192;

struct Reflection_Type {
  Vec3<int> H{};
  int Mult = 0;
  float Fo = 0.0f;
  float Fc = 0.0f;
  float SFo = 0.0f;
  float S = 0.0f;
  float W = 0.0f;
  float Phase = 0.0f;
  float A = 0.0f;
  float B = 0.0f;
  // Two further reals the library leaves zero: the density-map synthesis keeps
  // its Fourier coefficient in them, the visualiser Fo - Fc in Coef_Re.
  float Coef_Re = 0.0f;
  float Coef_Im = 0.0f;

  friend bool operator==(const Reflection_Type&, const Reflection_Type&) = default;
};

// Reflection n (1..NRef) is Ref[n-1]; the array holds exactly NRef records
// (none when NRef <= 0).
struct Reflection_List_Type {
  int NRef = 0;
  std::vector<Reflection_Type> Ref;

  friend bool operator==(const Reflection_List_Type&, const Reflection_List_Type&) = default;
};

struct Hkl_Entry_Type {
  Vec3<int> H{};
  int Mult = 0;
  float S = 0.0f;

  friend bool operator==(const Hkl_Entry_Type&, const Hkl_Entry_Type&) = default;
};

// Vectors(i, j): component i of vector j; a fourth row, when present, is a sign.
struct Lattice_Vectors_Type {
  int Num_Vectors = 0;
  bool Active = false;
  Matrix<float> Vectors;
};

using Hkl_Equiv_List_I_Type = std::array<Vec3<int>, kMax_Equiv_Hkl>;
using Hkl_Equiv_List_R_Type = std::array<Vec3<float>, kMax_Equiv_Hkl>;

// ---------------------------------------------------------------------------
// Reciprocal asymmetric units
// ---------------------------------------------------------------------------

// h or -h when it lies in the asymmetric unit of the group's Laue class, else
// 000. The class follows from Group_Number (1..230) or else from Laue_Class;
// the unique axis of monoclinic groups and the rhombohedral or hexagonal axes
// of trigonal groups are read off the operators (the record's texts when the
// operators do not tell).
Vec3<int> Hkl_Asym_Unit_Test(const Vec3<int>& h, const symmetry::SpaceGroup_Type& spg) noexcept;

// The per-class tests. Class and axis texts are read left-adjusted and in
// lower case; "-3 R" and "-3m R" select the classes on rhombohedral axes.
Vec3<int> Asu_Hkl_Triclinic(const Vec3<int>& h) noexcept;
Vec3<int> Asu_Hkl_Monoclinic(const Vec3<int>& h, std::optional<std::string_view> axis = std::nullopt) noexcept;
Vec3<int> Asu_Hkl_Orthorhombic(const Vec3<int>& h) noexcept;
Vec3<int> Asu_Hkl_Tetragonal(const Vec3<int>& h, std::string_view laue) noexcept;
Vec3<int> Asu_Hkl_Trigonal(const Vec3<int>& h, std::string_view laue) noexcept;
Vec3<int> Asu_Hkl_Hexagonal(const Vec3<int>& h, std::string_view laue) noexcept;
Vec3<int> Asu_Hkl_Cubic(const Vec3<int>& h, std::string_view laue) noexcept;

// The member of h's class in the asymmetric unit.
Vec3<int> Hkl_Equiv_In_Asym_Unit(const Vec3<int>& h, const symmetry::SpaceGroup_Type& spg) noexcept;

// ---------------------------------------------------------------------------
// Equality, equivalence, multiplicity, absences
// ---------------------------------------------------------------------------

bool Same_Hkl_I(const Vec3<int>& h1, const Vec3<int>& h2) noexcept;
bool Same_Vector3_R(const Vec3<float>& a, const Vec3<float>& b) noexcept;

// h2 = h1.R for a rotation of the group (or h2 = -h1.R with the Friedel flag).
bool Equivalent_Hkl_I(const Vec3<int>& h1, const Vec3<int>& h2, const symmetry::SpaceGroup_Type& spg,
                      std::optional<bool> friedel = std::nullopt) noexcept;
bool Equivalent_Hkl_R(const Vec3<float>& h1, const Vec3<float>& h2, const symmetry::SpaceGroup_Type& spg,
                      std::optional<bool> friedel = std::nullopt) noexcept;

// Number of distinct images h.R over the rotations of the group, together
// with their negatives when the Friedel flag is true.
int Reflection_Multiplicity(const Vec3<int>& h, const symmetry::SpaceGroup_Type& spg, bool friedel) noexcept;
int Reflection_Multiplicity_R(const Vec3<float>& h, const symmetry::SpaceGroup_Type& spg, bool friedel) noexcept;

// The distinct equivalents of h (h first); with the Friedel flag or an
// inversion at the origin their negatives follow in the same order.
void Hkl_Equiv_List_I(const Vec3<int>& h, const symmetry::SpaceGroup_Type& spg, bool friedel, int& count,
                      Hkl_Equiv_List_I_Type& list) noexcept;
void Hkl_Equiv_List_R(const Vec3<float>& h, const symmetry::SpaceGroup_Type& spg, bool friedel, int& count,
                      Hkl_Equiv_List_R_Type& list) noexcept;

// Systematically absent: some operator of the full list has h.Rot = h and a
// non-integral phase shift h.t (centring translations included).
bool Is_Extinct_Hkl_I(const Vec3<int>& h, const symmetry::SpaceGroup_Type& spg) noexcept;
bool Is_Extinct_Hkl_R(const Vec3<float>& h, const symmetry::SpaceGroup_Type& spg) noexcept;

bool Hkl_Lattice_Vector_Test(const Vec3<int>& h, const Lattice_Vectors_Type& lattice) noexcept;

// ---------------------------------------------------------------------------
// Index transformation, metrics and phases
// ---------------------------------------------------------------------------

Vec3<int> Hkl_Times_Matrix_I(const Vec3<int>& h, const Mat3<int>& m) noexcept;
Vec3<float> Hkl_Times_Matrix_R(const Vec3<float>& h, const Mat3<int>& m) noexcept;

float SinTheta_Over_Lambda_I(const Vec3<int>& h, const cell::Cell_Type& cell) noexcept;
float SinTheta_Over_Lambda_R(const Vec3<float>& h, const cell::Cell_Type& cell) noexcept;

// Unit vector along the reciprocal vector of h in the cell's Cartesian frame;
// 000 gives the zero vector.
Vec3<float> Hkl_To_Cartesian_I(const Vec3<int>& h, const cell::Cell_Type& cell) noexcept;
Vec3<float> Hkl_To_Cartesian(const Vec3<float>& h, const cell::Cell_Type& cell) noexcept;

// k = h.Rot and the phase (degrees) of k: phase - 360 h.t, reduced into (-360, 360).
void Equiv_Hkl_Phase(const Vec3<int>& h, float phase, const symmetry::Symmetry_Op_Type& op, Vec3<int>& k,
                     float& new_phase) noexcept;
void Equiv_Hkl_Phase_R(const Vec3<float>& h, float phase, const symmetry::Symmetry_Op_Type& op, Vec3<float>& k,
                       float& new_phase) noexcept;

// Reflections in the shell s_min..s_max of a cell of the given volume (5 %
// margin on the outer sphere); with a multiplicity, the unique ones (2n/mult).
int Estimate_Num_Reflections(float s_max, float volume, std::optional<float> s_min = std::nullopt,
                             std::optional<int> mult = std::nullopt) noexcept;

// ---------------------------------------------------------------------------
// Reflection lists. Limits are sin(theta)/lambda in either order, both kept.
// The generators clear the error state on entry and set it when the output
// cannot hold every reflection found (the count is then the capacity) or
// when the limits are unusable (the count is then 0).
// ---------------------------------------------------------------------------

// One reflection per class of the Laue class, in loop order.
void Generate_Unique_Hkl_S_Range(const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg, bool friedel,
                                 float limit1, float limit2, int& count, std::span<Hkl_Entry_Type> out);

// Every reflection that is not absent. order: the index (1-3) of the innermost,
// middle and outermost loop, default {3, 2, 1}; limits: lower h k l, upper h k l.
void Generate_Hkl_S_Range(const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg, float s_min, float s_max,
                          int& count, std::span<Hkl_Entry_Type> out,
                          const std::optional<Vec3<int>>& order = std::nullopt,
                          const std::optional<std::array<int, 6>>& limits = std::nullopt);
void Generate_Reflection_List(const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg, float s_min,
                              float s_max, int& count, Reflection_List_Type& list,
                              const std::optional<Vec3<int>>& order = std::nullopt,
                              const std::optional<std::array<int, 6>>& limits = std::nullopt);

// Unique reflections sorted by increasing s unless no_sort is true. mode "r"
// or "R": the values are d-spacings (positive, angstrom). Without the Friedel
// flag an acentric group also lists the Bijvoet mate of every acentric reflection.
void Unique_Hkl_List(const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg, bool friedel, float value1,
                     float value2, std::string_view mode, int& count, std::span<Hkl_Entry_Type> out,
                     std::optional<bool> no_sort = std::nullopt);
// The same into the caller's records; only H, Mult and S are written.
void Unique_Hkl_List_Ref(const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg, bool friedel, float value1,
                         float value2, std::string_view mode, int& count, std::span<Reflection_Type> out,
                         std::optional<bool> no_sort = std::nullopt);
// count: in, the largest number wanted; out, the number listed.
void Unique_Reflection_List(const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg, bool friedel,
                            float value1, float value2, std::string_view mode, int& count, Reflection_List_Type& list,
                            std::optional<bool> no_sort = std::nullopt);

// Empties the list; with n > 0 it holds n zeroed records, with n <= 0 NRef = n.
void Reset_Reflection_List(Reflection_List_Type& list, std::optional<int> n = std::nullopt);

// ---------------------------------------------------------------------------
// Search of reflection conditions
// ---------------------------------------------------------------------------

inline constexpr int kNum_Integral_Conditions = 6;
inline constexpr int kNum_Zonal_Conditions = 33;
inline constexpr int kNum_Serial_Conditions = 19;
// Heading lines plus every condition of the three searches.
inline constexpr int kMax_Condition_Lines = 70;

// Condition n (1-58) is element n-1 of the three tables joined; 80 characters each.
inline thread_local bool Reflection_Condition_Texts_Set = false;
void Init_Reflection_Condition_Texts() noexcept;
const std::array<textio::FixedText<80>, kNum_Integral_Conditions>& Integral_Condition_Texts() noexcept;
const std::array<textio::FixedText<80>, kNum_Zonal_Conditions>& Zonal_Condition_Texts() noexcept;
const std::array<textio::FixedText<80>, kNum_Serial_Conditions>& Serial_Condition_Texts() noexcept;

// The module's state between calls: the error state and the texts flag.
inline void Reset_Reflections() noexcept {
  Clear_Error_Reflections();
  Reflection_Condition_Texts_Set = false;
}

// Each search tests its conditions; without a unit nothing is written.
void Write_Reflection_Conditions(const symmetry::SpaceGroup_Type& spg, int unit);
void Write_Integral_Conditions(const symmetry::SpaceGroup_Type& spg, std::optional<int> unit = std::nullopt);
void Write_Zonal_Conditions(const symmetry::SpaceGroup_Type& spg, std::optional<int> unit = std::nullopt);
void Write_Serial_Conditions(const symmetry::SpaceGroup_Type& spg, std::optional<int> unit = std::nullopt);

// The whole report as lines, trailing blanks removed, each cut or blank-padded
// to the length (size) of its element; an element of size 0 takes the line as
// it is. A short array keeps the lines that fit and sets the error state.
void Find_Reflection_Conditions(const symmetry::SpaceGroup_Type& spg, int& count, std::span<std::string> lines);

// ---------------------------------------------------------------------------
// Reports (unit 6 when no unit is given)
// ---------------------------------------------------------------------------

// Two lines: the heading and the asymmetric unit of the group's Laue class.
// An unrecognised class writes nothing and sets " SpaceGroup Laue Wrong".
void Write_Asym_Unit_Reciprocal(const symmetry::SpaceGroup_Type& spg, std::optional<int> unit = std::nullopt);

// The listing of H, Mult, S, Fo, SFo, Fc and Fo-Fc with the index limits;
// radiation "NUC" or "nuc" gives the neutron title.
void Write_Reflection_List(const Reflection_List_Type& list, std::optional<int> unit = std::nullopt,
                           std::optional<std::string_view> radiation = std::nullopt);

}  // namespace tavelox::reflections

#endif
