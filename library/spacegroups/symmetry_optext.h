// Space-group symmetry: operator texts in x,y,z notation ("-x+1/2,y,z+1/4"),
// moment rotations ("u,-v,w,+1"), symmetry codes of atom labels ("O1_3.465"),
// change-of-basis and translation texts, the lattice letter of centring vectors.
// The readers clear and set Symmetry_Error; the writers touch no error state.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_OPTEXT_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_OPTEXT_H

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::symmetry {

// Reads an operator from position start (1-based) of text. Blanks anywhere;
// numbers are integers, decimals or fractions p/q of any length, several in a
// field add up ("1/2-x", "x+1/12"). trans may be null. The determinant check
// (rotation not singular) runs unless check is false.
void Read_Symmetry_Op(std::string_view text, int start, Mat3<int>& rot, Vec3<float>* trans = nullptr,
                      std::optional<bool> check = std::nullopt);
inline void Read_Symmetry_Op(std::string_view text, Symmetry_Op_Type& op, std::optional<bool> check = std::nullopt) {
  Read_Symmetry_Op(text, 1, op.Rot, &op.Trans, check);
}

// "-x+1/2,y,z+1/4" for an integer rotation; fractions p/q up to 24.
void Symmetry_Op_Text_I(const Mat3<int>& rot, const Vec3<float>& trans, std::string& text);
std::string Symmetry_Op_Text_I(const Mat3<int>& rot, const Vec3<float>& trans);
inline std::string Symmetry_Op_Text_I(const Symmetry_Op_Type& op) { return Symmetry_Op_Text_I(op.Rot, op.Trans); }

// "x/2+y/2,-x/2+y/2,z" for a real matrix; an all-zero row gives "0".
void Symmetry_Op_Text_R(const Mat3<float>& mat, const Vec3<float>& trans, std::string& text);
std::string Symmetry_Op_Text_R(const Mat3<float>& mat, const Vec3<float>& trans);

// Reads "u,-v,w,-1" (optionally after "msym " or "dsym "): the moment rotation
// and the time-inversion number. The determinant check runs only when check is true.
void Read_Magnetic_Rotation(std::string_view text, Mat3<int>& rot, int& time_inversion,
                            std::optional<bool> check = std::nullopt);

// "Fe1_2.465": operator 2 and lattice translation (-1, 1, 0). Defaults 1 and 0.
void Read_Symmetry_Code(std::string_view text, int& op_number, Vec3<float>& translation);

// "(0,1/2,0; a,b,c)", or with basis_first "(a,b,c; 0,1/2,0)".
void Basis_Change_Text(const Mat3<int>& mat, const Vec3<float>& origin, std::string& text, bool basis_first = false);

// "( 1/2, 1/4,0)": each component's fraction with its "+" as a blank.
void Translation_Text(const Vec3<float>& v, std::string& text);

// The letter P A B C I R F of a list of centring vectors (compared as 12ths).
void Lattice_Symbol_From_Centring(int n, std::span<const Vec3<float>> vectors, char& letter);

namespace detail {
// Fraction_Text_Wide of x with every blank removed.
std::string fraction_wide(float x);
}  // namespace detail

}  // namespace tavelox::symmetry

#endif
