// Digests of the reflection lists of the 230 space-group types, shared by the
// reflections tests and by scripts/crystal/speed_identity_fixtures.cpp, which
// wrote tests/data/reflections/refl_identity.tsv with the build before the
// speed work: count, order, indices, multiplicities and s of every list, and
// the error state, enter one FNV-1a digest per list.
#ifndef TAVELOX_CRYSTAL_TESTS_TEST_REFLECTIONS_IDENTITY_H
#define TAVELOX_CRYSTAL_TESTS_TEST_REFLECTIONS_IDENTITY_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "spacegroups/symmetry_build.h"
#include "test_cell_identity.h"

namespace tavelox::reflections::identity {

// The lists of one group.
enum class List_Kind { Unique_Friedel, Unique_No_Friedel, Unique_Sorted, Full };
inline constexpr std::array<const char*, 4> kListNames = {"unique_friedel", "unique_no_friedel", "unique_sorted",
                                                          "full"};

// A cell of the group's system, large enough that the index box of s <= 1
// (s <= 0.5 for the full sphere) is large beside the square of the group order.
inline cell::Cell_Type cell_for(int number) {
  std::array<float, 6> p{};
  if (number <= 2) {
    p = {8.1f, 9.2f, 10.3f, 81.0f, 97.0f, 104.0f};
  } else if (number <= 15) {
    p = {9.1f, 10.2f, 11.3f, 90.0f, 103.0f, 90.0f};
  } else if (number <= 74) {
    p = {13.1f, 14.2f, 15.3f, 90.0f, 90.0f, 90.0f};
  } else if (number <= 142) {
    p = {20.1f, 20.1f, 21.3f, 90.0f, 90.0f, 90.0f};
  } else if (number <= 194) {
    p = {24.1f, 24.1f, 25.3f, 90.0f, 90.0f, 120.0f};
  } else {
    p = {27.1f, 27.1f, 27.1f, 90.0f, 90.0f, 90.0f};
  }
  cell::Cell_Type c;
  cell::Set_Unit_Cell({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, c);
  return c;
}

// The full sphere is listed for every tenth group and the two largest cubic ones.
inline bool lists_full_sphere(int number) { return number % 10 == 0 || number == 225 || number == 230; }

// The list of one kind for group `number` (1..230, its default setting) into
// out; count receives its length.
inline std::uint64_t list_digest(int number, List_Kind kind, std::span<Hkl_Entry_Type> out, int& count) {
  symmetry::SpaceGroup_Type spg;
  symmetry::Set_SpaceGroup(std::to_string(number), spg);
  const cell::Cell_Type c = cell_for(number);
  count = 0;
  switch (kind) {
    case List_Kind::Unique_Friedel: Generate_Unique_Hkl_S_Range(c, spg, true, 0.0f, 1.0f, count, out); break;
    case List_Kind::Unique_No_Friedel: Generate_Unique_Hkl_S_Range(c, spg, false, 1.0f, 0.0f, count, out); break;
    case List_Kind::Unique_Sorted: Unique_Hkl_List(c, spg, false, 0.05f, 1.0f, "s", count, out); break;
    case List_Kind::Full: Generate_Hkl_S_Range(c, spg, 0.0f, 0.5f, count, out); break;
  }
  cell::identity::Digest d;
  d.value(Reflections_Error);
  d.text(Reflections_Error_Text.trimmed());
  d.value(count);
  for (int i = 0; i < count; ++i) {
    const Hkl_Entry_Type& e = out[static_cast<std::size_t>(i)];
    d.values(e.H);
    d.value(e.Mult);
    d.value(e.S);
  }
  return d.result();
}

}  // namespace tavelox::reflections::identity

#endif
