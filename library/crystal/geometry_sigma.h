// The value(esd) text of the CIF geometry rows, fitted to its column, and the
// standard deviations of distances and angles between atom images.
#ifndef LIBRARY_CRYSTAL_GEOMETRY_SIGMA_H
#define LIBRARY_CRYSTAL_GEOMETRY_SIGMA_H

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::geometry {

// The value(esd) text of v and s (a leading blank for a value that is not
// negative) in at most width characters: when the full text is longer, the
// value and its esd lose decimals together (the esd rounded, at least 1 in
// the new last decimal), so a parenthesis is never cut. Without an esd the
// value text is cut like any other text.
std::string Fit_Value_Std_Text(float v, float s, std::size_t width);

// A point of a distance or an angle: the image rot X + t of the coordinates X
// of atom `atom` (0-based in the atom list), at the fractional position x.
struct Site_Image {
  int atom = 0;
  Mat3<int> rot{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Vec3<float> x{};
};

// The free coordinates of an atom on a special position: the displacements
// its site symmetry allows are sums of the vectors Basis[0..Count-1], each
// with a 1 at its coordinate Pivot (and 0 at the other vectors' pivots), so
// that the vector's parameter carries that coordinate's deviation: (x, x, x)
// is one vector (1, 1, 1) with pivot x, (x, 1/2-x, 1/4) one (1, -1, 0), a
// general position the three axes.
struct Coordinate_Tie {
  int Count = 3;
  std::array<Vec3<double>, 3> Basis{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
  std::array<int, 3> Pivot{0, 1, 2};
};

// The ties of each atom of the list from the operators of the group that
// leave its position in place (Site_Stabilizer_Ops).
std::vector<Coordinate_Tie> Coordinate_Ties(const symmetry::SpaceGroup_Type& spg, const atoms::Atom_List_Type& atoms);

// Standard deviations of the distance p0-p1 (angstrom) and of the angle at
// p0 between p1 and p2 (degrees), propagated through their exact gradient
// from each distinct atom's three coordinate deviations (X_Std) and the
// cell's six, all taken as independent. The images of one atom share its
// coordinates, so a distance or an angle that symmetry fixes gets 0 from
// them. At an angle of 0 or 180 degrees, where the angle has no gradient,
// the deviation is the mean of the two bending directions' ones. derivs:
// Cartesian_Matrix_Derivatives of the cell in frame "A", one matrix per
// parameter with a deviation of its own (List_Distances_Angles_Sigma adds
// those of the lengths and angles its group ties, as a = b, into the first).
// ties, when given (one per atom), make the tied coordinates of an atom on a
// special position one parameter each, as the refinement constrains them,
// so that the deviations do not hang on the setting (List_Distances_Angles_
// Sigma passes Coordinate_Ties of its group).
float Image_Distance_Std(const cell::Cell_Type& cell, const cell::Cell_Derivatives_Type& derivs,
                         const atoms::Atom_List_Type& atoms, const Site_Image& p0, const Site_Image& p1,
                         std::span<const Coordinate_Tie> ties = {}) noexcept;
float Image_Angle_Std(const cell::Cell_Type& cell, const cell::Cell_Derivatives_Type& derivs,
                      const atoms::Atom_List_Type& atoms, const Site_Image& p0, const Site_Image& p1,
                      const Site_Image& p2, std::span<const Coordinate_Tie> ties = {}) noexcept;

}  // namespace tavelox::geometry

#endif
