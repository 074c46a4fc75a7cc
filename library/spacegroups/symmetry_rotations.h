// Space-group symmetry: the table of the 36 proper crystallographic rotations
// (1-24 on cubic axes, 25-36 on hexagonal axes), the triplets that name each and
// its product with the inversion (Jones, element symbol, reference number,
// moment, Seitz), and the operator symbols built from them. Error state:
// Symmetry_Error (the three searches by matrix). Reference: International
// Tables for Crystallography, Volume A, Tables 11.2.2.1 and 11.2.2.2.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_ROTATIONS_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_ROTATIONS_H

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::symmetry {

inline constexpr int kRotationTableSize = 36;

// Entry k (1-36) is element k-1.
const std::array<Mat3<int>, kRotationTableSize>& Rotation_Table() noexcept;

// Each operation below that depends on the axes system takes it as hexagonal;
// absent, it reads Hexagonal_Setting_Flag (the axes of the last group built).

// Moment text "(-Mx,-My,-Mz)      " (19 characters) of a rotation (entries 1-36).
// Any entry of either half: the text does not depend on the axes system.
void Moment_Text_Of_Rotation(const Mat3<int>& rot, std::string& text);
// Element symbol "  2 ( 0, 0, z)" (14 characters) of a rotation of the axes system.
void Element_Symbol_Of_Rotation(const Mat3<int>& rot, std::string& text, std::optional<bool> hexagonal = std::nullopt);
// The element symbol, " -> " and the reference number ("  2 ( 0, 0, z) ->  h4").
void Element_Symbol_And_H_Number(const Mat3<int>& rot, std::string& text,
                                 std::optional<bool> hexagonal = std::nullopt);
// "{-x,-y, z| 1/2  0  1/4}" for text index n (1-48 cubic, 1-24 hexagonal).
// Writes only the characters it produces; text grows when it is shorter.
void Jones_Symbol_From_Index(int n, const Vec3<float>& translation, std::string& text,
                             std::optional<bool> hexagonal = std::nullopt);
// "(2z|1/2,0,1/4)" for short-symbol index m, with "'" for time inversion -1.
void Seitz_Symbol_From_Index(int m, int time_inversion, const Vec3<float>& translation, std::string& text,
                             std::optional<bool> hexagonal = std::nullopt);
// "(-x,-y,z+1/2;u,v,-w)", or with op_layout "-x,-y,z+1/2 mx,my,-mz -1".
void Magnetic_Op_Text(const Mat3<int>& rot, const Mat3<int>& moment_rot, const Vec3<float>& translation,
                      std::string& text, bool op_layout = false);

namespace detail {
// Signed index of rot in entries first..last (1-based): +k for entry k, -k for
// minus entry k, the positive pass first; 0 when not found.
int find_rotation(const Mat3<int>& rot, int first, int last) noexcept;
// Text-table index n (1-48 cubic, 1-24 hexagonal) of a signed index.
int text_index_of(int signed_index) noexcept;
}  // namespace detail

}  // namespace tavelox::symmetry

#endif
