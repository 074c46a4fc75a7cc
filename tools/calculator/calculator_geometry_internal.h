// Input helpers shared by the geometry screens: whole-line answers of 80
// characters read in free format, and numbers read from the console that
// skip empty lines (the end of input gives no number).
#ifndef TOOLS_CALCULATOR_CALCULATOR_GEOMETRY_INTERNAL_H
#define TOOLS_CALCULATOR_CALCULATOR_GEOMETRY_INTERNAL_H

#include <optional>
#include <string>
#include <string_view>

#include "crystal/cell.h"
#include "foundations/core_matrix.h"

namespace tavelox::calculator::geometry_detail {

// The next answer cut to 80 characters; nullopt when it is blank.
std::optional<std::string> Read_Line_80();
// n reals (n integers) from a line in free format; false when not all read.
bool Reals_From(std::string_view line, float* out, int n);
bool Integers_From(std::string_view line, Vec3<int>& out);
// One number from the console, skipping empty lines.
std::optional<float> Console_Real();
std::optional<int> Console_Integer();
// The shared dialogue pieces.
bool Require_Cell();
float Ask_Tolerance();
std::string Vec_I(const Vec3<int>& v, int w);
std::string Vec_F(const Vec3<float>& v, int w, int d);
// Why the cell module's answer for these lengths is no cell, or empty when it
// is one (the geometry and reflection screens refuse such a cell with it).
std::string No_Cell_Reason(const Vec3<float>& lengths, const cell::Cell_Type& c);

}  // namespace tavelox::calculator::geometry_detail

#endif
