// Row layouts of the constant data behind the chemical-data tables; the rows
// themselves are generated into chem_tables_data.cpp. Internal to the module.
#ifndef TAVELOX_SCATTERING_CHEM_TABLES_DATA_H
#define TAVELOX_SCATTERING_CHEM_TABLES_DATA_H

#include <array>
#include <string_view>

namespace tavelox::chemtables::detail {

// Plain aggregates mirror the public entry types, with text held as views that own no characters.
// The fill routines go through them by index, so row order becomes table order.
struct ElementRow {
  std::string_view symbol;
  std::string_view name;
  int z;
  float atomic_weight, covalent_radius, vdw_radius, atomic_volume;
  std::array<int, 5> oxidation_states;
  std::array<float, 5> ionic_radii;
  float fermi_length, incoherent_xs, absorption_xs;
};

struct AnomalousRow {
  std::string_view symb;
  std::array<float, 5> dfp, dfpp;
};

struct MagneticRow {
  std::string_view label;
  // Three amplitude and exponent pairs, then the constant term.
  std::array<float, 7> coeff;
};

struct XrayRow {
  std::string_view species;
  int z;
  std::array<float, 4> a, b;
  float c;
};

// The length is part of each array's type, so the definition must match it, and the fills size
// their tables from it.
extern const std::array<ElementRow, 108> kElementRows;
extern const std::array<AnomalousRow, 98> kAnomalousRows;
extern const std::array<MagneticRow, 119> kMagneticJ0Rows;
extern const std::array<MagneticRow, 97> kMagneticJ2Rows;
extern const std::array<MagneticRow, 97> kMagneticJ4Rows;
// Its first row belongs to <j0> row 59.
extern const std::array<MagneticRow, 39> kMagneticJ6Rows;
extern const std::array<XrayRow, 214> kXrayRows;

}  // namespace tavelox::chemtables::detail

#endif
