// Symvaro's dialog fields as its files put and get them.
#ifndef TOOLS_SPACE_GROUP_EXPLORER_SYMVARO_INTERNAL_H
#define TOOLS_SPACE_GROUP_EXPLORER_SYMVARO_INTERNAL_H

#include <string>
#include <string_view>

#include "foundations/core_matrix.h"

namespace symvaro {

using tavelox::Mat3;
using tavelox::Vec3;

void Put_Text(int field, std::string_view text);
void Put_Integer(int field, int value);
std::string Get_Text(int field);
// Shows the dialog's current values on screen (the dialog is shown again).
void Refresh_Dialog();

namespace detail {
std::string trim(std::string_view text);
}  // namespace detail

}  // namespace symvaro

#endif
