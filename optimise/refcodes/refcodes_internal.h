// Refinement codes: helpers shared by the module's sources (the 132-column
// work line, label matching, parameter registration, the restraint capacities).
#ifndef TAVELOX_OPTIMISE_REFCODES_INTERNAL_H
#define TAVELOX_OPTIMISE_REFCODES_INTERNAL_H

#include <algorithm>
#include <array>
#include <string>
#include <vector>
#include <string_view>

#include "optimise/refcodes/refcodes.h"

namespace tavelox::refcodes::detail {

inline thread_local std::array<int, 3> restraint_capacity{};  // distances, angles, torsions

// The line left-adjusted and cut to 132 characters, trailing blanks dropped.
std::string work_line(std::string_view line);
bool equal_nocase(std::string_view a, std::string_view b) noexcept;
// 1-based number of the first atom whose whole label matches (case ignored); 0 when none.
int find_atom(std::string_view label, const atoms::Atom_List_Type& atoms) noexcept;
// 1-based number of the code name that the word's part up to its first "_" names; 0 when none.
int code_name_number(std::string_view word) noexcept;
// True when the word reads as exactly one number (value in v, integer form in iv).
bool one_number(std::string_view word, float& v, int& iv);
// Raises Refinable_Count by one and fills the new entry; false (error set) when
// the store cannot take it.
bool register_parameter(float value, std::string_view code_name, std::string_view label, float low, float high,
                        float step, int cond, int owner);
// Makes room for parameter number n (grows the vectors); false with the error set when it cannot.
bool ensure_capacity(int n);

// The constant part of a coordinate that its site ties to another of the
// atom's (y = x + 1/2 on the locus x,x+1/2,z; z = -y + 1/4 on 1/8,y,-y+1/4):
// multiplier times value alone would move such an atom off its site, so
// value mode adds it. Kept per atom (from 0) and coordinate with the partner
// coordinate and the multiplier it was found for: a later relation that
// codes the coordinate otherwise leaves it unused.
struct Locus_Offset {
  float offset = 0.0f;
  float mult = 0.0f;
  int partner = -1;  // -1: none
};
inline thread_local std::vector<std::array<Locus_Offset, 3>> locus_offsets;
// Records the offsets of atom na's (from 1) tied coordinates from its
// current position and parameter values.
void note_locus_offsets(const atoms::Atom_Type& a, int na);

// Every (code, multiplier) pair of a record, in the record's own order.
template <typename F>
void for_each_code(atoms::Atom_Type& a, F&& f) {
  for (std::size_t k = 0; k < 3; ++k) f(a.X_Code[k], a.X_Mult[k]);
  f(a.Biso_Code, a.Biso_Mult);
  f(a.Occ_Code, a.Occ_Mult);
  for (std::size_t k = 0; k < 6; ++k) f(a.U_Code[k], a.U_Mult[k]);
}

template <typename F>
void for_each_code(atoms::Atom_List_Type& list, F&& f) {
  const std::size_t n = std::min(list.Atom.size(), static_cast<std::size_t>(std::max(list.Num_Atoms, 0)));
  for (std::size_t i = 0; i < n; ++i) for_each_code(list.Atom[i], f);
}

// Every Fourier component of each atom: a code can stand in any component
// (an EQUAL term is tied in its father's component, an atom without
// components is coded in the first), and zero codes are left as they are.
template <typename F>
void for_each_code(atoms::MAtom_List_Type& list, F&& f) {
  const std::size_t n = std::min(list.Atom.size(), static_cast<std::size_t>(std::max(list.Natoms, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    auto& a = list.Atom[i];
    for (std::size_t s = 0; s < static_cast<std::size_t>(atoms::kMax_Fourier_Sets); ++s) {
      for (std::size_t k = 0; k < 3; ++k) f(a.SkR_Code[k][s], a.SkR_Mult[k][s]);
      for (std::size_t k = 0; k < 3; ++k) f(a.SkI_Code[k][s], a.SkI_Mult[k][s]);
      f(a.Mphas_Code[s], a.Mphas_Mult[s]);
      for (std::size_t k = 0; k < 12; ++k) f(a.Cbas_Code[k][s], a.Cbas_Mult[k][s]);
    }
  }
}

template <typename F>
void for_each_code(magnetic::Magnetic_Domain_Type& d, F&& f) {
  const auto nd = static_cast<std::size_t>(std::clamp(d.Num_Domains, 0, magnetic::kMax_Domains));
  for (std::size_t i = 0; i < nd; ++i)
    for (std::size_t j = 0; j < (d.Chirality ? 2u : 1u); ++j) f(d.Pop_Code[j][i], d.Pop_Mult[j][i]);
}

template <typename F>
void for_each_code(NonAtomic_Parameter_List_Type& list, F&& f) {
  const std::size_t n = std::min(list.Par.size(), static_cast<std::size_t>(std::max(list.Npar, 0)));
  for (std::size_t i = 0; i < n; ++i) f(list.Par[i].Code, list.Par[i].Mult);
}

// The rigid-body codes (centre, orientation, T, L, S by rows).
template <typename F>
void for_each_rigid_code(molecule_record::Molecule_Type& m, F&& f) {
  for (std::size_t k = 0; k < 3; ++k) f(m.XCentre_Code[k], m.XCentre_Mult[k]);
  for (std::size_t k = 0; k < 3; ++k) f(m.Orient_Code[k], m.Orient_Mult[k]);
  for (std::size_t k = 0; k < 6; ++k) f(m.T_TLS_Code[k], m.T_TLS_Mult[k]);
  for (std::size_t k = 0; k < 6; ++k) f(m.L_TLS_Code[k], m.L_TLS_Mult[k]);
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) f(m.S_TLS_Code[r][c], m.S_TLS_Mult[r][c]);
}

// Number of atoms whose every per-atom vector is there.
inline std::size_t molecule_atom_count(const molecule_record::Molecule_Type& m) {
  return std::min({static_cast<std::size_t>(std::max(m.N_Atoms, 0)), m.Atom_Label.size(), m.Atom_Coor.size(),
                   m.Atom_Coor_Mult.size(), m.Atom_Coor_Code.size(), m.Atom_Biso.size(), m.Atom_Biso_Mult.size(),
                   m.Atom_Biso_Code.size(), m.Atom_Occ.size(), m.Atom_Occ_Mult.size(), m.Atom_Occ_Code.size()});
}

template <typename F>
void for_each_atom_code(molecule_record::Molecule_Type& m, F&& f) {
  const std::size_t n = molecule_atom_count(m);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < 3; ++k) f(m.Atom_Coor_Code[i][k], m.Atom_Coor_Mult[i][k]);
    f(m.Atom_Biso_Code[i], m.Atom_Biso_Mult[i]);
    f(m.Atom_Occ_Code[i], m.Atom_Occ_Mult[i]);
  }
}

template <typename F>
void for_each_code(molecule_record::Molecule_Type& m, F&& f) {
  for_each_rigid_code(m, f);
  for_each_atom_code(m, f);
}

template <typename F>
void for_each_code(structure_io::Molecular_Crystal_Type& c, F&& f) {
  const std::size_t nf = std::min(c.Atm.size(), static_cast<std::size_t>(std::max(c.N_Free, 0)));
  for (std::size_t i = 0; i < nf; ++i) for_each_code(c.Atm[i], f);
  const std::size_t nm = std::min(c.Mol.size(), static_cast<std::size_t>(std::max(c.N_Mol, 0)));
  for (std::size_t i = 0; i < nm; ++i) for_each_code(c.Mol[i], f);
}

// Removes entry n from the store and renumbers the codes of every attached
// record except `self` (the record whose own deleter has renumbered it).
void remove_parameter(int n, const void* self);
// After a compaction of the store (renumber[c]: new number of old code c, 0
// when dropped; c from 1 to the old count), the attached records but `self`
// follow it.
void renumber_attached(const std::vector<int>& renumber, const void* self);

// Attaches a record for the lifetime of the scope when it is not attached yet.
class Scoped_Attach {
 public:
  template <typename R>
  explicit Scoped_Attach(R& record) : ptr_(&record) {
    if (!Is_Attached(record)) {
      Attach_Codes(record);
      detach_ = [](void* p) { Detach_Codes(*static_cast<R*>(p)); };
    }
  }
  ~Scoped_Attach() {
    if (detach_) detach_(ptr_);
  }
  Scoped_Attach(const Scoped_Attach&) = delete;
  Scoped_Attach& operator=(const Scoped_Attach&) = delete;

 private:
  void* ptr_;
  void (*detach_)(void*) = nullptr;
};

// The first error of a reading stays the one the caller sees, also when a
// later line clears the state.
struct First_Error {
  bool had = false;
  ErrorText text;
  void note() {
    if (RefCodes_Error && !had) {
      had = true;
      text = RefCodes_Error_Text.view();
    }
  }
  void finish() const {
    if (had) {
      RefCodes_Error = true;
      RefCodes_Error_Text = text.view();
    }
  }
};

}  // namespace tavelox::refcodes::detail

#endif
