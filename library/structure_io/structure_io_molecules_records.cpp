// Resets of the molecule records. Reset leaves blank texts and zero numbers;
// sizing allocates all per-atom vectors together so that they never disagree
// with N_Atoms. Neither routine touches an error state.
#include <cstddef>

#include "structure_io/structure_io_molecules.h"

namespace tavelox::structure_io {

void Reset_Molecule(Molecule_Type& Mol, std::optional<int> N) {
  Mol = {};
  if (!N || *N <= 0) return;
  const auto n = static_cast<std::size_t>(*N);
  Mol.N_Atoms = *N;
  Mol.Atom_Label.assign(n, {});
  Mol.Atom_Symbol.assign(n, {});
  Mol.Atom_Species.assign(n, 0);
  Mol.Atom_Refs.assign(n, {});
  Mol.Atom_Coor.assign(n, {});
  Mol.Atom_Coor_Mult.assign(n, {});
  Mol.Atom_Coor_Code.assign(n, {});
  Mol.Atom_Biso.assign(n, 0.0f);
  Mol.Atom_Biso_Mult.assign(n, 0.0f);
  Mol.Atom_Biso_Code.assign(n, 0);
  Mol.Atom_Occ.assign(n, 0.0f);
  Mol.Atom_Occ_Mult.assign(n, 0.0f);
  Mol.Atom_Occ_Code.assign(n, 0);
  Mol.Aux_Count.assign(n, 0);
  Mol.Aux_Index.assign(n, {});
  Mol.Aux_Value.assign(n, {});
  Mol.Conn.assign(n, {});
}

void Reset_Molecular_Crystal(Molecular_Crystal_Type& Molcrys, std::optional<int> N_Free, std::optional<int> N_Mol) {
  Molcrys = {};
  if (N_Mol && *N_Mol > 0) {
    Molcrys.N_Mol = *N_Mol;
    Molcrys.Mol.assign(static_cast<std::size_t>(*N_Mol), {});
  }
  if (N_Free && *N_Free > 0) {
    Molcrys.N_Free = *N_Free;
    Molcrys.Atm.assign(static_cast<std::size_t>(*N_Free), {});
    for (atoms::Atom_Type& a : Molcrys.Atm) atoms::Init_Atom_Record(a);
  }
}

}  // namespace tavelox::structure_io
