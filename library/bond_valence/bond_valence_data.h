// Row layouts of the constant data behind the bond-valence tables; the rows
// themselves are generated into bond_valence_data.cpp. Labels are stored
// without their blank padding ("B+3"); the fill routines pad them to four
// characters. Internal to the module.
#ifndef TAVELOX_BOND_VALENCE_BOND_VALENCE_DATA_H
#define TAVELOX_BOND_VALENCE_BOND_VALENCE_DATA_H

#include <array>
#include <string_view>

namespace tavelox::bond_valence::detail {

inline constexpr std::size_t kAnionColumns = 14;

struct SpeciesRow {
  int z;
  std::string_view symb;
  int oxid_state, main_oxid_state;
  float mass;
  int quantum_number, group, ion_class;
  float ion_radius, softness;
};

struct ParamRow {
  std::string_view symb;
  std::array<float, kAnionColumns> r0, b0;
  std::array<int, kAnionColumns> reference;
};

struct SoftRow {
  std::string_view symb;
  std::array<float, kAnionColumns> r0, b0, nc, rcut;
  std::array<int, kAnionColumns> reference;
};

// Energy-landscape row; the label may fill five characters ("NH4+1").
struct BVELRow {
  std::string_view species;
  float nc, r0, rcut, d0, rmin, alpha;
  int reference;
};

extern const std::array<SpeciesRow, 183> kSpeciesRows;
extern const std::array<ParamRow, 247> kParamRows;
extern const std::array<SoftRow, 168> kSoftRows;
extern const std::array<BVELRow, 132> kBVELRows;

}  // namespace tavelox::bond_valence::detail

#endif
