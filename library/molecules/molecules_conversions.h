// Coordinate conversions of a rigid molecule between its four descriptions:
// "C" Cartesian (angstrom, the molecule's own orthonormal frame), "F"
// fractional, "S" spherical (distance, Theta from +z, Phi from +x towards +y)
// and "Z" Z-matrix (distance to N1, bond angle at N1 towards N2, torsion of
// i-N1-N2-N3, with N1, N2, N3 from Conn), single precision, angles in degrees.
// Errors: Molecules_Error / Molecules_Error_Text (molecules/molecule_record.h).
#ifndef TAVELOX_MOLECULES_CONVERSIONS_H
#define TAVELOX_MOLECULES_CONVERSIONS_H

#include <optional>

#include "crystal/cell.h"
#include "foundations/core_matrix.h"
#include "molecules/molecule_record.h"

namespace tavelox::molecules {

using molecule_record::Clear_Error_Molecules;
using molecule_record::Molecule_Type;
using molecule_record::Molecules_Error;
using molecule_record::Molecules_Error_Text;
using molecule_record::Reset_Molecule;

// Every conversion comes in two forms. The first converts the molecule in
// place; the second leaves it untouched and writes the result into
// Newmolecule, which is emptied on entry (the same record passed twice is
// converted in place). A failure sets the error state and leaves the molecule
// as it was and a given Newmolecule empty; success leaves an error state that
// was already set as it stood. Only Fix_Reference (and so Fix_Orient_Cartesian
// and the path of Fractional_to_Cartesian through it) clears the state on
// entry. Coordinate letters are compared exactly, upper case only. A record
// whose per-atom vectors do not hold N_Atoms atoms is refused, never read.
//
// A molecule in a crystal (In_Crystal) places its atoms p at the fractional
// positions x = XCentre + Orth_Cr_cel * Euler_Matrix * p. When
// Euler_Matrix_Set is false the conversions to and from fractional
// coordinates build Euler_Matrix from TypeAngles and Orient
// (Orientation_Matrix_From_Angles) and store it. A cell whose matrices were
// never built (all zero) is refused.

// "S" -> "C": (d sin Theta cos Phi, d sin Theta sin Phi, d cos Theta).
void Spherical_to_Cartesian(Molecule_Type& Molecule);
void Spherical_to_Cartesian(const Molecule_Type& Molecule, Molecule_Type& Newmolecule);

// "C" -> "S": distance, Theta in [0, 180], Phi in [-180, 180] (0 on the z axis
// within Geom_Tolerance radians).
void Cartesian_to_Spherical(Molecule_Type& Molecule);
void Cartesian_to_Spherical(const Molecule_Type& Molecule, Molecule_Type& Newmolecule);

// "Z" -> "C": atom 1 at the origin, atom 2 on +x, atom 3 in the xy plane
// (only the atoms present are placed). An atom from the fourth on with a 0
// among N1, N2, N3 keeps its Z-matrix triple; one whose N1, N2, N3 name atoms
// outside the molecule, or whose reference atoms coincide or stand in a line
// where the frame is needed, is an error. A positive torsion turns the atom
// towards (N2 - N1) x (N3 - N2).
void Zmatrix_to_Cartesian(Molecule_Type& Molecule);
void Zmatrix_to_Cartesian(const Molecule_Type& Molecule, Molecule_Type& Newmolecule);

// "F" -> "C". In a crystal: p = Euler_Matrix^T * Cr_Orth_cel * (x - XCentre).
// Free: p = Cr_Orth_cel * x, then the standard frame of atoms 1, 2 and 3
// (Fix_Orient_Cartesian), whose failure is passed on.
void Fractional_to_Cartesian(Molecule_Type& Molecule, const cell::Cell_Type& Cell);
void Fractional_to_Cartesian(const Molecule_Type& Molecule, const cell::Cell_Type& Cell,
                             Molecule_Type& Newmolecule);

// "C" -> "F", molecules in a crystal only: x = XCentre + Orth_Cr_cel * (E p).
void Cartesian_to_Fractional(Molecule_Type& Molecule, const cell::Cell_Type& Cell);
void Cartesian_to_Fractional(const Molecule_Type& Molecule, const cell::Cell_Type& Cell,
                             Molecule_Type& Newmolecule);

// "C" -> "Z". Builds the connectivity (Connectivity, limits Dmin and Dmax)
// when Connectivity_Set is false, on the work copy: the result may list the
// atoms in another order. A molecule in a crystal gets the orientation of the
// frame of its atoms 1, 2 and 3 (Euler_Matrix = E F, Orient its polar angles
// with TypeAngles "P") and, with a cell, the centre at its atom 1; without a
// cell atom 1 must already stand at the origin. Needs three atoms.
void Cartesian_to_Zmatrix(Molecule_Type& Molecule, const cell::Cell_Type* Cell = nullptr,
                          std::optional<float> Dmin = std::nullopt, std::optional<float> Dmax = std::nullopt);
void Cartesian_to_Zmatrix(const Molecule_Type& Molecule, Molecule_Type& Newmolecule,
                          const cell::Cell_Type* Cell = nullptr, std::optional<float> Dmin = std::nullopt,
                          std::optional<float> Dmax = std::nullopt);

// "S" -> "Z" through Cartesian coordinates (default connectivity limits).
void Spherical_to_Zmatrix(Molecule_Type& Molecule, const cell::Cell_Type* Cell = nullptr);
void Spherical_to_Zmatrix(const Molecule_Type& Molecule, Molecule_Type& Newmolecule,
                          const cell::Cell_Type* Cell = nullptr);

// Chained conversions through Cartesian coordinates.
void Zmatrix_to_Fractional(Molecule_Type& Molecule, const cell::Cell_Type& Cell);
void Zmatrix_to_Fractional(const Molecule_Type& Molecule, const cell::Cell_Type& Cell, Molecule_Type& Newmolecule);
void Spherical_to_Fractional(Molecule_Type& Molecule, const cell::Cell_Type& Cell);
void Spherical_to_Fractional(const Molecule_Type& Molecule, const cell::Cell_Type& Cell,
                             Molecule_Type& Newmolecule);
void Zmatrix_to_Spherical(Molecule_Type& Molecule);
void Zmatrix_to_Spherical(const Molecule_Type& Molecule, Molecule_Type& Newmolecule);
void Fractional_to_Spherical(Molecule_Type& Molecule, const cell::Cell_Type& Cell);
void Fractional_to_Spherical(const Molecule_Type& Molecule, const cell::Cell_Type& Cell,
                             Molecule_Type& Newmolecule);
void Fractional_to_Zmatrix(Molecule_Type& Molecule, const cell::Cell_Type& Cell);
void Fractional_to_Zmatrix(const Molecule_Type& Molecule, const cell::Cell_Type& Cell, Molecule_Type& Newmolecule);

// Renumbers atoms NO, NX and NXY (defaults 1, 2, 3) as atoms 1, 2 and 3, the
// others following in their old order, every per-atom value with its atom and
// Conn renumbered when Connectivity_Set. Clears the error state on entry. A
// number below 1, or beyond N_Atoms where it would move an atom, is an error.
void Fix_Reference(Molecule_Type& Molecule, std::optional<int> NO = std::nullopt,
                   std::optional<int> NX = std::nullopt, std::optional<int> NXY = std::nullopt);
void Fix_Reference(const Molecule_Type& Molecule, Molecule_Type& Newmolecule, std::optional<int> NO = std::nullopt,
                   std::optional<int> NX = std::nullopt, std::optional<int> NXY = std::nullopt);

// Fix_Reference, then the standard frame of the new atoms 1, 2 and 3: atom 1
// at the origin, atom 2 on +x, atom 3 in the xy plane with y > 0 (one atom:
// the origin; two atoms: the +x axis), a proper rotation. Matrix, when given,
// receives the new axes as its columns: q = q1 + Matrix * p. Coincident or
// collinear reference atoms are an error. Coordinates_Type is not looked at.
void Fix_Orient_Cartesian(Molecule_Type& Molecule, std::optional<int> NO = std::nullopt,
                          std::optional<int> NX = std::nullopt, std::optional<int> NXY = std::nullopt,
                          Mat3<float>* Matrix = nullptr);
void Fix_Orient_Cartesian(const Molecule_Type& Molecule, Molecule_Type& Newmolecule,
                          std::optional<int> NO = std::nullopt, std::optional<int> NX = std::nullopt,
                          std::optional<int> NXY = std::nullopt, Mat3<float>* Matrix = nullptr);

// Z-matrix references of a Cartesian molecule from its distances, in place:
// partners lie within [Dmin, Dmax] (defaults 0.6 and 3.0) and are not both
// "H". When an atom has no partner before it the atoms are reordered so that
// partners come first; atoms without any partner keep their old order at the
// end. Every N1, N2, N3 names an earlier atom (0 where the atom has fewer
// predecessors).
void Connectivity(Molecule_Type& Molecule, std::optional<float> Dmin = std::nullopt,
                  std::optional<float> Dmax = std::nullopt);

}  // namespace tavelox::molecules

#endif
