// Molecule records: a crystal of free atoms and molecules
// (Molecular_Crystal_Type) with its reset, the rigid molecule of
// molecules/molecule_record.h, and the molecule block readers. Atom and line
// numbers count from 1, vector indices from 0.
// Errors: Molecules_Error / Molecules_Error_Text.
#ifndef TAVELOX_STRUCTURE_IO_STRUCTURE_IO_MOLECULES_H
#define TAVELOX_STRUCTURE_IO_STRUCTURE_IO_MOLECULES_H

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "molecules/molecule_record.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::structure_io {

// The molecule record, its reset and the molecule error state live in the
// record's own target, which the coordinate conversions share.
using molecule_record::Clear_Error_Molecules;
using molecule_record::Molecule_Type;
using molecule_record::Molecules_Error;
using molecule_record::Molecules_Error_Text;
using molecule_record::Reset_Molecule;

struct Molecular_Crystal_Type {
  int N_Free = 0;
  int N_Mol = 0;
  int Spare_1 = 0;
  int Spare_2 = 0;
  cell::Cell_Type Cell;
  symmetry::SpaceGroup_Type SpG;
  std::vector<atoms::Atom_Type> Atm;  // N_Free records
  std::vector<Molecule_Type> Mol;       // N_Mol records
};

// Empties the crystal; positive counts give N_Mol empty molecules and N_Free
// atoms set by Init_Atom_Record.
void Reset_Molecular_Crystal(Molecular_Crystal_Type& Molcrys, std::optional<int> N_Free = std::nullopt,
                             std::optional<int> N_Mol = std::nullopt);

// Reads one MOLE or MOLEX block from Lines (line k is Lines[k-1]) between line
// Start and line End. On return Start holds the last line read (End + 1 when
// the lines ran out; unchanged when Start was already beyond End). Clears the
// molecule error state on entry and sets it on failure. An End beyond the
// array is taken as its last line.
void Read_Molecule_Lines(std::span<const std::string> Lines, int& Start, int End, Molecule_Type& Mol);
// The same block from an open unit, from its current record; the unit is left
// after the last record read. Z-matrix torsions are brought into -180..180.
void Read_Molecule_Unit(int Unit, Molecule_Type& Mol);

}  // namespace tavelox::structure_io

#endif
