// Reset of the molecular crystal: empty molecules and atoms set by
// Init_Atom_Record. No error state is touched.
#include <cstddef>

#include "structure_io/structure_io_molecules.h"

namespace tavelox::structure_io {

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
