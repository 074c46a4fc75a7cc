// Refinement codes: helpers shared by the module's sources (the 132-column
// work line, label matching, parameter registration, the restraint capacities).
#ifndef TAVELOX_OPTIMISE_REFCODES_INTERNAL_H
#define TAVELOX_OPTIMISE_REFCODES_INTERNAL_H

#include <array>
#include <string>
#include <string_view>

#include "optimise/refcodes/refcodes.h"

namespace tavelox::refcodes::detail {

inline thread_local std::array<int, 3> restraint_capacity{};  // distances, angles, torsions

// The line left-adjusted and cut to 132 characters, trailing blanks dropped.
std::string work_line(std::string_view line);
bool equal_nocase(std::string_view a, std::string_view b) noexcept;
// 1-based number of the first atom whose whole label matches (case ignored); 0 when none.
int find_atom(std::string_view label, const atoms::Atom_List_Type& atoms) noexcept;
// 1-based number of the code name that the word's part up to its first "_" names; 0 when none.
int code_name_number(std::string_view word) noexcept;
// True when the word reads as exactly one number (value in v, integer form in iv).
bool one_number(std::string_view word, float& v, int& iv);
// Raises Refinable_Count by one and fills the new entry; false (error set) when
// the store cannot take it.
bool register_parameter(float value, std::string_view code_name, std::string_view label, float low, float high,
                        float step, int cond, int owner);
// Makes room for parameter number n (grows the vectors); false with the error set when it cannot.
bool ensure_capacity(int n);

}  // namespace tavelox::refcodes::detail

#endif
