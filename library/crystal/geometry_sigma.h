// The value(esd) text of the CIF geometry rows, fitted to its column.
#ifndef LIBRARY_CRYSTAL_GEOMETRY_SIGMA_H
#define LIBRARY_CRYSTAL_GEOMETRY_SIGMA_H

#include <cstddef>
#include <string>

namespace tavelox::geometry {

// The value(esd) text of v and s (a leading blank for a value that is not
// negative) in at most width characters: when the full text is longer, the
// value and its esd lose decimals together (the esd rounded, at least 1 in
// the new last decimal), so a parenthesis is never cut. Without an esd the
// value text is cut like any other text.
std::string Fit_Value_Std_Text(float v, float s, std::size_t width);

}  // namespace tavelox::geometry

#endif
