// Test support of the molecule conversions: the reset of the molecule and
// geometry error states and of the geometry tolerance before every test,
// molecules built from position lists, cells, the committed reference tables
// (scripts/molecules/molecules_reference.py) and small comparisons.
#ifndef TAVELOX_MOLECULES_TESTS_TEST_MOLECULES_SUPPORT_H
#define TAVELOX_MOLECULES_TESTS_TEST_MOLECULES_SUPPORT_H

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "crystal/cell.h"
#include "molecules/molecules.h"
#include "testing/test_support_resets.h"

namespace tavelox::molecules::test {

void Reset_Molecule_Tests();
inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Molecule_Tests);

struct Atom {
  std::string label;
  std::string symbol;
  Vec3<float> xyz;
};

// A molecule of the given letter with these atoms (labels, symbols, triples),
// every other per-atom value distinct so that a test sees where it travels.
Molecule_Type molecule_of(const std::vector<Atom>& atoms, char letter = 'C');
Molecule_Type molecule_of(const std::vector<Vec3<float>>& xyz, char letter = 'C');

cell::Cell_Type cell_of(float a, float b, float c, float alpha, float beta, float gamma);

// The error state as one text, "" when clear; a failure left by an earlier
// call ("an earlier failure").
std::string error_text();
void set_earlier_failure();

// Position of the atom with this label (fails the test when absent).
Vec3<float> position_of(const Molecule_Type& m, const std::string& label);
float distance(const Vec3<float>& a, const Vec3<float>& b);

// Reference tables.
struct Reference_Molecule {
  std::string name;
  std::vector<Atom> atoms;
  std::map<std::pair<std::string, std::string>, double> distances;  // label pair (file order) -> distance
  std::vector<std::pair<std::string, std::string>> pairs;           // partner pairs
};
struct Reference_Cell {
  std::string name;
  Vec3<float> lengths, angles;
  Mat3<double> orth, frac;
};
struct Placement {
  int id = 0;
  std::string molecule, cell, kind;
  Vec3<float> angles, centre;
  std::map<std::string, Vec3<double>> fractional;
};
inline void PrintTo(const Placement& c, std::ostream* os) {
  *os << c.molecule << " in " << c.cell << " (" << c.kind << ")";
}
const std::vector<Reference_Molecule>& reference_molecules();
const Reference_Molecule& reference_molecule(const std::string& name);
const std::vector<Reference_Cell>& reference_cells();
const Reference_Cell& reference_cell(const std::string& name);
const std::vector<Placement>& placements();

}  // namespace tavelox::molecules::test

namespace tavelox::molecule_record {
// Printer for assertion messages (found by argument-dependent look-up).
void PrintTo(const Molecule_Type& m, std::ostream* os);
}  // namespace tavelox::molecule_record

#endif
