// Molecule records: a crystal of free atoms and molecules
// (Molecular_Crystal_Type) with its reset, the rigid molecule of
// molecules/molecule_record.h, the molecule and free-atom readers, their
// reports, and molecules as atom lists with their formulae. Atom and line
// numbers count from 1, vector indices from 0; lengths in angstrom, angles in
// degrees.
// Errors: Molecules_Error / Molecules_Error_Text.
#ifndef TAVELOX_STRUCTURE_IO_STRUCTURE_IO_MOLECULES_H
#define TAVELOX_STRUCTURE_IO_STRUCTURE_IO_MOLECULES_H

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
using atoms::Atom_List_Type;
using atoms::Atom_Type;
using cell::Cell_Type;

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

// Reads the free atoms of a crystal from an open unit, from its current
// record: the first record whose first word begins with ATOM gives the count N,
// then N atom records "label symbol x y z [Biso [Occ]] [VARY]" follow; one
// with "VARY" before its comment is followed by a codes record of three or
// five numbers. Comment and blank records among them are skipped. Writes Lab,
// Chem_Symb, X, Biso, Occ and, with a codes record, X_Mult, Biso_Mult and
// Occ_Mult of Atm[0..N-1]; other fields keep the caller's values. A count
// beyond Atm.size() is refused (N = 0). Clears the molecule error state on
// entry and sets it on failure, the message followed by the line at fault
// (counted from the first record read) and the unit's file name.
void Read_Free_Atoms_Unit(int Unit, std::span<Atom_Type> Atm, int& N);

// ---------------------------------------------------------------------------
// Reports on a unit (standard output when absent); they change nothing and
// set no error state.
// ---------------------------------------------------------------------------

// The table of the first N atoms (bounded by Atm.size()).
void Write_Free_Atoms(std::span<const Atom_Type> Atm, int N, std::optional<int> Unit = std::nullopt);
void Write_Molecule_Report(const Molecule_Type& Mol, std::optional<int> Unit = std::nullopt);
void Write_MolCrystal_Report(const Molecular_Crystal_Type& Molcrys, std::optional<int> Unit = std::nullopt);

// ---------------------------------------------------------------------------
// Molecules as atom lists, formulae and single-atom Z-matrix geometry
// ---------------------------------------------------------------------------

// The atoms of Mol, converted on a work copy to the kind named by the first
// non-blank character of Type ("F" when absent; "C", "F", "S", "Z" convert,
// any other letter takes the coordinates as they stand). A conversion to or
// from fractional coordinates needs Cell ("You need the Cell_Type on this
// routine"). Every atom has Mult 1, Utype "none", ThType "isotr" and the
// chemical symbol of its type. Failures leave List empty; the molecule error
// state is never cleared here, so an error already set reads as a failure.
void Molecule_To_Atom_List(const Molecule_Type& Mol, Atom_List_Type& List,
                           std::optional<std::string_view> Type = std::nullopt, const Cell_Type* Cell = nullptr);
// The free atoms, then the atoms of each molecule in the crystal (In_Crystal
// true) in fractional coordinates. A failing molecule ends the loop; the list
// keeps its full size.
void MolCrystal_To_Atom_List(const Molecular_Crystal_Type& Molcrys, Atom_List_Type& List);

// Chemical formula ("C2Fe1": elements by atomic number, every count written)
// and, when asked for, the formula weight. Formula of size() > 0 receives the
// text cut or blank-padded to its size; of size() 0 the text as it is. The
// element table is released on return.
void Get_Formula_Atom_List(const Atom_List_Type& List, std::string& Formula, float* Weight = nullptr);
void Get_Formula_MolCrystal(const Molecular_Crystal_Type& Molcrys, std::string& Formula, float* Weight = nullptr);
void Get_Formula_Molecule(const Molecule_Type& Mol, std::string& Formula, float* Weight = nullptr);

// Cartesian position Cn of an atom at distance Dist from Ca, bond angle Ang
// (Cn-Ca-Cb) and torsion Tor (Cn-Ca-Cb-Cc), angles in degrees.
void Zmatrix_Atom_To_Cartesian(float Dist, float Ang, float Tor, Vec3<float>& Cn, const Vec3<float>& Ca,
                               const Vec3<float>& Cb, const Vec3<float>& Cc);
// The inverse: distance, bond angle and torsion of Cn against Ca, Cb, Cc (a
// torsion within 0.001 of -180 is 180).
void Cartesian_Atom_To_Zmatrix(float& Dist, float& Ang, float& Tor, const Vec3<float>& Cn, const Vec3<float>& Ca,
                               const Vec3<float>& Cb, const Vec3<float>& Cc);

}  // namespace tavelox::structure_io

#endif
