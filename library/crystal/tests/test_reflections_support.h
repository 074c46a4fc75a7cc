// Test support of the reflections tests: the reference groups of
// tests/data/reflections/refl_reference.txt (python3-cctbx, see
// scripts/crystal/reflections_fixtures.py) as space-group records with their cells, limits,
// absences, conditions and unique reflection lists, and small helpers.
#ifndef TAVELOX_CRYSTAL_TESTS_TEST_REFLECTIONS_SUPPORT_H
#define TAVELOX_CRYSTAL_TESTS_TEST_REFLECTIONS_SUPPORT_H

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry_record.h"
#include "test_cell_support.h"
#include "testing/test_support_resets.h"

// The module reset and printers for the records that assertions compare
// (found by argument-dependent look-up).
namespace tavelox::reflections {
inline const bool kReflectionsResetRegistered = tavelox::test_support::register_reset(&Reset_Reflections);

inline void PrintTo(const Hkl_Entry_Type& e, std::ostream* os) {
  *os << "(" << e.H[0] << "," << e.H[1] << "," << e.H[2] << ") mult " << e.Mult << " s " << e.S;
}
inline void PrintTo(const Reflection_Type& r, std::ostream* os) {
  *os << "(" << r.H[0] << "," << r.H[1] << "," << r.H[2] << ") mult " << r.Mult << " s " << r.S << " Fo " << r.Fo
      << " Fc " << r.Fc << " SFo " << r.SFo;
}
}  // namespace tavelox::reflections

namespace refltest {

using tavelox::Mat3;
using tavelox::Vec3;

struct Ref_Hkl {
  Vec3<int> h{};
  int mult = 0;
};

struct Ref_Group {
  std::string hall;
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::cell::Cell_Type cell;
  float s_max = 0.0f;
  std::string absent;              // 729 flags, h k l from -4 to 4, l fastest
  std::vector<int> conditions;     // numbers of the conditions that hold
  std::vector<Ref_Hkl> unique;     // build_set, anomalous flag false
  std::vector<Ref_Hkl> anomalous;  // build_set, anomalous flag true
};

const std::vector<Ref_Group>& reference_groups();
const Ref_Group& reference_group(std::string_view hall);

// A record from the reduced set (identity first, rotation rows then the
// translation in 24ths), the centric code and centring vectors in 24ths, with
// number, setting, Laue class, crystal system and lattice symbol taken from the
// library's information table for the Hall symbol.
tavelox::symmetry::SpaceGroup_Type build_group(std::string_view hall, const std::vector<std::array<int, 12>>& reduced,
                                               int centric_code, const std::vector<Vec3<int>>& centring);

// A record from operator texts "x,y,z" (the reduced set), as above.
tavelox::symmetry::SpaceGroup_Type group_from_texts(std::string_view hall, const std::vector<std::string>& reduced,
                                                    int centric_code, const std::vector<Vec3<int>>& centring = {});

tavelox::cell::Cell_Type make_cell(float a, float b, float c, float alpha, float beta, float gamma);

// The greatest member, in (h, k, l) order, of the class of h under the rotations
// of the group (with the negatives when friedel): a label of the class that
// does not depend on any asymmetric-unit convention.
Vec3<int> class_label(const Vec3<int>& h, const tavelox::symmetry::SpaceGroup_Type& spg, bool friedel);

// The number of a condition line "     #nn: text" of the condition search, else 0.
inline int condition_number(std::string_view line) {
  if (line.size() < 10 || line.substr(0, 6) != "     #" || line.substr(8, 2) != ": ") return 0;
  const char a = line[6], b = line[7];
  if (b < '0' || b > '9' || (a != ' ' && (a < '0' || a > '9'))) return 0;
  return (a == ' ' ? 0 : 10 * (a - '0')) + (b - '0');
}

// What a unit received while f ran.
template <typename F>
std::string capture(int unit, const F& f) {
  tavelox::textio::open_unit_capture(unit);
  f();
  std::string text = tavelox::textio::captured_text(unit);
  tavelox::textio::close_unit(unit);
  return text;
}

}  // namespace refltest

#endif
