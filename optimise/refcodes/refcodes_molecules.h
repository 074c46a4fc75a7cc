// Refinement codes: what the molecular-crystal and the molecule members share
// (site-symmetry coordinates of molecule atoms, rigid-body groups, the
// 132-column reading loop with its keys).
#ifndef TAVELOX_OPTIMISE_REFCODES_MOLECULES_H
#define TAVELOX_OPTIMISE_REFCODES_MOLECULES_H

#include <string>
#include <string_view>
#include <vector>

#include "optimise/refcodes/refcodes_internal.h"

namespace tavelox::refcodes::detail {

// Bounds, step and condition of a new parameter.
struct Code_Bounds {
  float low = 0.0f, high = 0.0f, step = 0.0f;
  int cond = 0;
  void set(int k, float v, int iv) {
    if (k == 0) low = high = v;
    else if (k == 1) high = v;
    else if (k == 2) step = v;
    else if (k == 3) cond = iv;
  }
};

// Fractional position of atom i (0-based) of a molecule for its site: the
// stored coordinates of a fractional molecule, else those of a converted copy
// (needs the cell); in a group of one operator any position will do. False
// with the error set when no fractional position can be had.
bool molecule_site_position(const molecule_record::Molecule_Type& m, std::size_t i,
                            const symmetry::SpaceGroup_Type& spg, const cell::Cell_Type* cell, Vec3<float>& x);

// VARY of coordinate k (0..2) through the site of position `site`: values are
// the stored coordinates, codes and multipliers updated; the numbers of
// coordinates that ended fixed or tied are given back, the survivors
// registered in order under code name + label with owner.
void vary_site_coordinate(const Vec3<float>& site, const Vec3<float>& values, Vec3<int>& codes, Vec3<float>& mult,
                          std::size_t k, std::string_view label, const Code_Bounds& b, int owner,
                          const symmetry::SpaceGroup_Type& spg);

// Key of the first four characters of a piece (molecule keys): 1 xyz, 2 occ,
// 3 biso, 4 bani, 5 all, 6 cent, 7 orie, 8 ther, 0 none.
int molecule_piece_key(std::string_view piece);

// The words of a text (30 of at most 48 characters) and which are numbers.
struct Words {
  std::array<std::string, 30> w;
  std::array<bool, 30> number{};
  int n = 0;
  bool any_term = false;
  explicit Words(std::string_view text);
  std::string_view operator[](int i) const { return textio::trim(w[static_cast<std::size_t>(i)]); }
  // Bounds from the numbers after word i up to the next term.
  Code_Bounds bounds_after(int i) const;
};

// Bounds of a text of numbers only; false for a count other than 1..4.
bool bounds_of_numbers(std::string_view text, Code_Bounds& b);

// The six characters after the first "_" (the first six of a word without
// one), trailing blanks dropped.
std::string_view label_part(std::string_view word);

}  // namespace tavelox::refcodes::detail

#endif
