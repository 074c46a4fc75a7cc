// Test support of the cell tests, shared by the tests of the crystal modules
// built on cells: the module resets registered with the shared listener (the
// cell's error state, and the maths and small-geometry tolerances the cell
// routines read), a cell from its six parameters, and a printer for cells.
#ifndef TAVELOX_CRYSTAL_TESTS_TEST_CELL_SUPPORT_H
#define TAVELOX_CRYSTAL_TESTS_TEST_CELL_SUPPORT_H

#include <optional>
#include <ostream>
#include <string_view>

#include "crystal/cell.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"
#include "testing/test_support_resets.h"

namespace tavelox::cell {

inline const bool kCellResetRegistered = tavelox::test_support::register_reset(&Reset_Cell) &&
                                         tavelox::test_support::register_reset(&maths::Reset_Tolerance) &&
                                         tavelox::test_support::register_reset(&small_geometry::Reset_Tolerance_Geom);

// Parameters and volume: what tells two cells apart in a failure message.
inline void PrintTo(const Cell_Type& c, std::ostream* os) {
  *os << "cell " << c.Cell_Lengths[0] << " " << c.Cell_Lengths[1] << " " << c.Cell_Lengths[2] << " " << c.Cell_Angles[0]
      << " " << c.Cell_Angles[1] << " " << c.Cell_Angles[2] << " V " << c.Cell_Volume << " frame '"
      << c.Cart_Frame.view() << "'";
}

namespace testing {

// A cell built by Set_Unit_Cell from its six parameters (and frame letter).
inline Cell_Type cell_of(const Vec3<float>& lengths, const Vec3<float>& angles,
                         std::optional<std::string_view> frame = std::nullopt) {
  Cell_Type c;
  Set_Unit_Cell(lengths, angles, c, frame);
  return c;
}

}  // namespace testing

}  // namespace tavelox::cell

#endif
