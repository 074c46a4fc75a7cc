// Test support of the atoms tests: space-group records filled from the
// committed operator fixtures (tests/data/atoms, python3-cctbx), a cubic and a
// general cell, and the text captured from a unit.
#ifndef TAVELOX_CRYSTAL_TESTS_TEST_ATOMS_SUPPORT_H
#define TAVELOX_CRYSTAL_TESTS_TEST_ATOMS_SUPPORT_H

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "spacegroups/symmetry_record.h"
#include "test_cell_support.h"
#include "testing/test_support_resets.h"

namespace tavelox::atoms {

inline const bool kAtomsResetRegistered = tavelox::test_support::register_reset(&Reset_Atoms);

// Label, species, position and occupancy: what tells two atoms apart.
inline void PrintTo(const Atom_Type& a, std::ostream* os) {
  *os << "atom '" << a.Lab.view() << "' " << a.Chem_Symb.view() << " x (" << a.X[0] << "," << a.X[1] << "," << a.X[2]
      << ") occ " << a.Occ << " Biso " << a.Biso << " Wyck '" << a.Wyck.view() << "'";
}

}  // namespace tavelox::atoms

namespace atomstest {

using tavelox::Vec3;

struct Fixture_Group {
  int number = 0;
  std::string hall;
  tavelox::symmetry::SpaceGroup_Type spg;
};

struct Fixture_Site {
  int number = 0;
  std::string letter;
  int mult = 0;
  Vec3<float> x{};
  int site_ops = 0;
  int n_adp = 0;
};

// The 230 groups (entry n-1 is number n) and all their Wyckoff positions.
const std::vector<Fixture_Group>& groups();
const std::vector<Fixture_Site>& sites();
const tavelox::symmetry::SpaceGroup_Type& group(int number);

// A record from operator texts: the reduced set (identity first), the centric
// code (2 adds the inversion products) and the lattice letter (adds centring copies).
tavelox::symmetry::SpaceGroup_Type group_from_texts(const std::vector<std::string>& reduced, int centric_code,
                                                    char lattice);

tavelox::cell::Cell_Type cubic_cell(float a);
tavelox::cell::Cell_Type cell_of(float a, float b, float c, float alpha, float beta, float gamma);

// Runs f with unit capturing its output and returns the text.
template <typename F>
std::string capture(int unit, F f);

std::string capture_text_begin(int unit);
std::string capture_text_end(int unit);

template <typename F>
std::string capture(int unit, F f) {
  capture_text_begin(unit);
  f();
  return capture_text_end(unit);
}

}  // namespace atomstest

#endif
