// Locale-independent number reading for every reader of outside input. Accepts
// what files written by the suite and by Fortran programs hold: a leading '+',
// D/d/Q/q exponents ("1.5D-3"), "1." and ".5"; surrounding blanks are ignored.
// Returns nothing for anything else (empty, trailing garbage, overflow); a
// value too small for the type reads as a (signed) zero, as Fortran reads it.
#ifndef TAVELOX_FOUNDATIONS_NUMPARSE_H
#define TAVELOX_FOUNDATIONS_NUMPARSE_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavelox::textio {

std::optional<double> parse_double(std::string_view text) noexcept;
std::optional<float> parse_float(std::string_view text) noexcept;

// Decimal integers with an optional sign; values outside the type's range give nothing.
std::optional<int> parse_int(std::string_view text) noexcept;
std::optional<std::int64_t> parse_int64(std::string_view text) noexcept;

}  // namespace tavelox::textio

#endif
