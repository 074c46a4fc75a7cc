// Space-group symmetry: the symmetry element of an operator with its location,
// in the notation of the symmetry-operation tables ("4+ 0,0,z",
// "2 (0,0,1/2) 1/4,0,z", "n (1/2,1/2,0) x,y,1/4", "-3+ 0,0,z; 0,0,0"), and the
// locus text of a point, line or plane. Clears Symmetry_Error and never sets it.
// Reference: International Tables for Crystallography, Volume A, Section 11.2.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_ELEMENTS_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_ELEMENTS_H

#include <string>
#include <string_view>

#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::symmetry {

// Locus x0 + s * parameter, parameter v(i) (1 x, 2 y, 3 z; 0 fixed): "0,0,z", "x,2x,0".
void Element_Location_Text(const Vec3<float>& x0, const Vec3<float>& s, const Vec3<int>& v, std::string& text);
std::string Element_Location_Text(const Vec3<float>& x0, const Vec3<float>& s, const Vec3<int>& v);

// Symbol of the element of x' = W.x + t; blank for a non-crystallographic W.
void Symmetry_Element_Symbol(const Mat3<int>& w, const Vec3<float>& t, std::string& symbol);
std::string Symmetry_Element_Symbol(const Mat3<int>& w, const Vec3<float>& t);
void Element_Symbol_Of_Op(const Symmetry_Op_Type& op, std::string& symbol);
// Reads the operator text first (start position 1).
void Element_Symbol_From_Text(std::string_view text, std::string& symbol);

}  // namespace tavelox::symmetry

#endif
