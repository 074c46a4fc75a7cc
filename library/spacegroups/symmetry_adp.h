// Space-group symmetry: which of the six anisotropic displacement components
// (b11, b22, b33, b12, b13, b23) stay free, vanish or follow another under a
// rotation W (invariance W.beta.W^T = beta), exact integer elimination.
// Error state: Symmetry_Error. Reference: Peterse & Palm, Acta Cryst. 20 (1966) 147.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_ADP_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_ADP_H

#include <array>
#include <span>
#include <string_view>

#include "foundations/core_matrix.h"

namespace tavelox::symmetry {

// Component i (0-based) = multiplier[i] * component code[i]-1. code[i] = i+1
// with multiplier 1: free; with multiplier 0: zero. A dependent component
// always refers to a free one. -1 only with Symmetry_Error set.
void Get_Beta_Relations(const Mat3<int>& w, std::array<int, 6>& code, std::array<float, 6>& multiplier);
// The same for every rotation of a site symmetry at once.
void Get_Beta_Relations(std::span<const Mat3<int>> rotations, std::array<int, 6>& code,
                        std::array<float, 6>& multiplier);
// Reads the rotation of an operator text first (its reading error is not reported).
void Get_Beta_Relations_Str(std::string_view op_text, std::array<int, 6>& code, std::array<float, 6>& multiplier);

}  // namespace tavelox::symmetry

#endif
