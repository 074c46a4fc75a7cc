// The calculation set-up of `supercell`: the atom list as given or a random
// supercell of N1 x N2 x N3 cells in P 1 whose atoms are displaced inside a
// box around their ideal positions, the reflection list up to Smax, and the
// structure factor of each reflection (powder mode, X-rays or neutrons).
// Failures come back as the message for the error box.
#ifndef TAVELOX_TOOLS_POWDER_PATTERN_POWDER_SUPERCELL_H
#define TAVELOX_TOOLS_POWDER_PATTERN_POWDER_SUPERCELL_H

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "foundations/textio_fixed_text.h"
#include "powder_pattern/powder_core.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::powder_pattern {

// What the profile summation and the report need of one calculation.
struct Powder_Calculation {
  atoms::Atom_List_Type Atoms;  // the input atoms, or every supercell atom
  cell::Cell_Type Cell;         // the job's cell, or the supercell cell
  symmetry::SpaceGroup_Type Spg;  // the job's group, or P 1
  reflections::Reflection_List_Type Refl;
  std::array<float, 3> Half_Box{};  // (dx, dy, dz): half the box side over a, b, c
  int Num_Expanded = 0;             // atoms of the expanded asymmetric unit
};

// Fills list with N1 N2 N3 n atoms: for each cell (i, j, k), k fastest, and
// each expanded atom l, label symbol_iijjkk (asterisks beyond 99), Occ 1,
// position ((i, j, k) + d + x_l) / N with d uniform in [-half, half] per
// axis, three draws per atom in x, y, z order. The seed fixes the draws; a
// calculation passes one taken from the clock. Returns the atom count; a
// count the atom list cannot hold gives 0 and an empty list.
int Generate_Supercell_Atoms(std::span<const textio::FixedText<4>> symbols, std::span<const Vec3<float>> positions,
                             std::span<const float> biso, const std::array<int, 3>& n_cells,
                             const std::array<float, 3>& half_box, atoms::Atom_List_Type& list, std::uint64_t seed);

// Builds the calculation of the job: atoms, cell, group, reflections and
// their structure factors; sets job.PPC.Scale to the reciprocal volume of
// the calculation cell. A job whose space group was not set up, whose
// wavelength is not positive or whose cell is none, or a failure of the atom
// list, the reflection list or the structure-factor module, gives false and
// the message. The seed defaults to one from the clock.
bool Calculate_Structure(Powder_Job& job, Powder_Calculation& calc, std::string& message,
                         std::optional<std::uint64_t> seed = std::nullopt);

}  // namespace tavelox::powder_pattern

#endif  // TAVELOX_TOOLS_POWDER_PATTERN_POWDER_SUPERCELL_H
