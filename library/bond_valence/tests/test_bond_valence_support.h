// Shared by the bond-valence tests: the module reset before every case, and
// the element part of a species label ("FE+3" -> "FE", "O-2 " -> "O").
#ifndef TAVELOX_BOND_VALENCE_TESTS_SUPPORT_H
#define TAVELOX_BOND_VALENCE_TESTS_SUPPORT_H

#include <string>
#include <string_view>

#include "bond_valence/bond_valence.h"
#include "testing/test_support_resets.h"

namespace tavelox::bond_valence::testing {

inline const bool kResetRegistered = tavelox::test_support::register_reset(&Reset_Bond_Valence);

inline std::string element_of(std::string_view label) {
  const std::size_t p = label.find_first_of("+-");
  return std::string(label.substr(0, p));
}

// The signed number after the element part ("AR-0" -> 0, "O-2 " -> -2).
inline int charge_of(std::string_view label) {
  const std::size_t p = label.find_first_of("+-");
  const int digit = label[p + 1] - '0';
  return label[p] == '-' ? -digit : digit;
}

}  // namespace tavelox::bond_valence::testing

#endif
