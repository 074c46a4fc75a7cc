// Reset of the molecule record. Reset leaves blank texts and zero numbers;
// sizing allocates all per-atom vectors together so that they never disagree
// with N_Atoms. No error state is touched.
#include "molecules/molecule_record.h"

#include <cstddef>

namespace tavelox::molecule_record {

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

bool Atom_Arrays_Consistent(const Molecule_Type& Mol) noexcept {
  if (Mol.N_Atoms < 0) return false;
  const auto n = static_cast<std::size_t>(Mol.N_Atoms);
  return Mol.Atom_Label.size() == n && Mol.Atom_Symbol.size() == n && Mol.Atom_Species.size() == n &&
         Mol.Atom_Refs.size() == n && Mol.Atom_Coor.size() == n && Mol.Atom_Coor_Mult.size() == n &&
         Mol.Atom_Coor_Code.size() == n && Mol.Atom_Biso.size() == n && Mol.Atom_Biso_Mult.size() == n &&
         Mol.Atom_Biso_Code.size() == n && Mol.Atom_Occ.size() == n && Mol.Atom_Occ_Mult.size() == n &&
         Mol.Atom_Occ_Code.size() == n && Mol.Aux_Count.size() == n && Mol.Aux_Index.size() == n &&
         Mol.Aux_Value.size() == n && Mol.Conn.size() == n;
}

}  // namespace tavelox::molecule_record
