// Strings module: readers of the symbolic notation of matrices and setting
// changes: a row '-x+1/2' or 'a-b' over three symbol letters, a matrix
// 'a-b,a+b,c' (row i = expression i, column j = symbol j) and a transformation
// 'a,b,c;1/2,0,0'. Failures set Strings_Error / Strings_Error_Text.
#ifndef TAVELOX_FOUNDATIONS_STRINGS_MATRICES_H
#define TAVELOX_FOUNDATIONS_STRINGS_MATRICES_H

#include <span>
#include <string_view>

#include "foundations/core_matrix.h"

namespace tavelox::strings {

// The number a coefficient text stands for: blank or "+" gives 1, "-" gives -1,
// otherwise a real number or a fraction 'p/q'. An unreadable text (or a zero
// denominator) gives 0 with " The provided symbol is illegal: " + the text.
// Sets the error state without clearing it.
void Read_Coefficient(std::string_view text, float& value) noexcept;

// Positions (from 1) of the separator's first character outside double-quoted
// stretches. At most positions.size() are stored; when there are more, count
// stays at that capacity and Strings_Error is set. Does not clear the state.
void Locate_Separators(std::string_view text, char separator, std::span<int> positions, int& count) noexcept;

// row(j) = the coefficient of symbol j (symbols[0..2], letter case significant)
// in a linear expression such as '-x+1/2' or '2a/3'. More than three signs give
// a zero row; a symbol in two terms sets the error. Does not clear the state.
void Read_Symbolic_Row(std::string_view text, Vec3<float>& row, std::string_view symbols) noexcept;

// Rows of a matrix from three comma-separated expressions ('a-b,a+b,c'). With
// fewer than two commas the missing rows are zero; more than two commas are an
// error. Clears the error state on entry.
void Read_Symbolic_Matrix(std::string_view text, Mat3<float>& matrix, std::string_view symbols) noexcept;

// A row of a matrix text (rows split at commas) may hold its symbols and
// numbers only: a letter of none of the symbols ('d' in '2a+d', which the row
// reader would pass over as a constant) sets the error state with " The
// provided symbol is illegal: " and that row, and gives false.
bool Check_Matrix_Symbols(std::string_view text, std::string_view symbols) noexcept;

// Matrix and origin shift of a setting transformation: '(a,b,c;0,0,1/2)' or
// '0,0,1/2;a,b,c'. symbol_set: three (lower-case) symbols and the separator.
// Clears the error state on entry.
void Read_Transformation_Text(std::string_view text, Mat3<float>& matrix, Vec3<float>& origin,
                              std::string_view symbol_set = "abc;") noexcept;

}  // namespace tavelox::strings

#endif
