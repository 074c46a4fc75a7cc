// Strings module: numbers as short texts for listings and files: fractions of
// symmetry operators ('+1/2', '(1/2,0,-1/4)'), values with standard deviations
// in the crystallographic form ' 12.35(2)' and reals in a given width.
// Integers and fractions are recognised with the maths tolerance (Set_Tolerance).
// Sets no error state.
#ifndef TAVELOX_FOUNDATIONS_STRINGS_NUMTEXT_H
#define TAVELOX_FOUNDATIONS_STRINGS_NUMTEXT_H

#include <string>

#include "foundations/core_matrix.h"

namespace tavelox::strings {

// x as '+2', '0', '-3', '+1/2', '-3/4', '+3/2' (numerators 1-9, denominators
// 2-9) or a decimal ('+0.123', '-0.1230'); text is blank-padded or cut.
void Fraction_Text(float x, std::string& text);
// The same with numerators and denominators up to 24 ('+13/24', '+7/10').
void Fraction_Text_Wide(float x, std::string& text);

// '(1/2,1/2,0)': each component by the Fraction_Text rules without the '+'.
void Fraction_Vector_Text(const Vec3<float>& v, std::string& text);
// '(1/12,-5/24,0)': each component by the Fraction_Text_Wide rules.
void Fraction_Vector_Text_Wide(const Vec3<float>& v, std::string& text);

// ' 12.35(2)', '-0.500(2)', ' 1.50(15)': the value rounded to the decimals of
// its deviation, the deviation's leading digits in parentheses (two when the
// first is 1). A deviation below 1.0e-7 gives the value alone (' 1.23400'); so
// does a deviation that is not a number or infinite. A negative deviation is
// taken by its magnitude. Non-negative values get one leading blank.
void Value_Std_Text(float value, float std_, std::string& text);

// A text of 40 characters holding x right-justified in its first w columns:
// fixed point with as many decimals as fit, exponent form when the integer part
// does not fit, "NaN" or "INF" for values that are not finite. w is taken
// between 0 and 40; w = 0 gives blanks, a w too small for the value asterisks.
std::string Real_To_Text(float x, int w);

}  // namespace tavelox::strings

#endif
