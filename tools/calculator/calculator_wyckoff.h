// The calculator's check of the library's table of special (Wyckoff)
// positions: the positions derived afresh from the loci of fixed points of a
// group's operators, compared by number with the group's own list; the lists
// of every group whose counts differ go to Wyckoff_Positions.inf. No menu
// reaches the two screens.
#ifndef TOOLS_CALCULATOR_CALCULATOR_WYCKOFF_H
#define TOOLS_CALCULATOR_CALCULATOR_WYCKOFF_H

#include <string>
#include <string_view>

#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::calculator {

inline constexpr std::string_view kWyckoffReportFile = "Wyckoff_Positions.inf";
inline constexpr std::string_view kWyckoffBatchFile = "itgen.spg";

// Free coordinates get coefficient 1 and constant 0; a single free
// coordinate is named by its own position. Returns the number of fixed ones.
int Mark_Free_Coordinates(Vec3<float>& x0, Vec3<float>& s, Vec3<int>& v);
// A point text ("x,1/4,0") read back into a locus.
void Triplet_Dependence(std::string_view text, Vec3<float>& x0, Vec3<float>& s, Vec3<int>& v);

// The special positions derived for spg. False with message set when more
// than 26 positions or 48 points of one position would be needed.
bool Derive_Wyckoff_Positions(const symmetry::SpaceGroup_Type& spg, symmetry::Wyckoff_Type& derived,
                              std::string& message);

// Writes the group's own list and the derived one to an open unit when their
// counts differ; true when they differ.
bool Write_Wyckoff_Comparison(int unit, const symmetry::SpaceGroup_Type& spg,
                              const symmetry::Wyckoff_Type& derived);

void Wyckoff_Information_Screen();
void Wyckoff_Batch_Screen();

}  // namespace tavelox::calculator

#endif
