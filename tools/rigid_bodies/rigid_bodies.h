// Lindrath: molecules of a tvl structure file turned into rigid-body blocks
// for the control file. Fractional coordinates, angstrom, angles in degrees;
// units 21 (input) and 22 (output .tvmf), 5 and 6 for the console. Failures
// are console lines with " => " and a non-zero status of Run_Lindrath; the
// library's errors (molecules, cell, geometry) are read, never kept here.
#ifndef TOOLS_RIGID_BODIES_RIGID_BODIES_H
#define TOOLS_RIGID_BODIES_RIGID_BODIES_H

#include <array>
#include <span>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "foundations/core_matrix.h"
#include "molecules/molecule_record.h"

namespace tools::rigid_bodies {

using tavelox::Mat3;
using tavelox::Vec3;
using tavelox::cell::Cell_Type;
using tavelox::molecule_record::Molecule_Type;

inline constexpr int kMaxMolecules = 10;
inline constexpr int kInputUnit = 21;
inline constexpr int kOutputUnit = 22;

// The program-wide data of one run.
struct Lindrath_Run {
  std::string Input_Name;
  std::string Output_Name;
  bool Name_Error = false;
  std::vector<Molecule_Type> Molecules;                  // N records, N <= 10
  std::array<bool, kMaxMolecules> Frame_Given{};
  std::array<std::array<Vec3<float>, 3>, kMaxMolecules> Frame_Points{};  // P1, P2, P3
  Cell_Type Cell;
  bool Cell_Given = false;
};

// The four descriptions of the current molecule, shared by the conversion
// and the block writer.
struct Molecule_Forms {
  Molecule_Type mol_frac;
  Molecule_Type mol_cart;
  Molecule_Type mol_spher;
  Molecule_Type mol_zmat;
  Mat3<float> frame_matrix{};
};

// Names from the arguments after the program name (none: asked on units 6/5).
void get_file_names(std::span<const std::string> args, Lindrath_Run& run);

// Reads the molecules, their frames and the cell from the input file, which
// must be open on unit 21. Returns the reader's message for a first molecule
// that cannot be read ("" otherwise).
std::string read_molecule(Lindrath_Run& run);

// Converts and reports every molecule to unit 22 (and the console).
void convert_molecules(Lindrath_Run& run, Molecule_Forms& forms);

// The spherical, Cartesian and Z-matrix blocks of the current molecule on
// unit 22; failed_form 2, 3 or 4 leaves out the spherical, Cartesian or
// Z-matrix block.
void write_rigid_bodies(const Molecule_Forms& forms, int failed_form, const Cell_Type& cell);

// The lines of one block (without its leading empty line and title), for
// the writer and the tests. kind: 0 spherical, 1 Cartesian, 3 Z-matrix.
std::vector<std::string> rigid_body_block_lines(const Molecule_Type& form, const Molecule_Type& frac, int kind);

// The whole program; args without the program name. 0 on success.
int Run_Lindrath(std::span<const std::string> args);

}  // namespace tools::rigid_bodies

#endif
